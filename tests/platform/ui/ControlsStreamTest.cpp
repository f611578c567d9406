// What controls store in form streams: the base classes describe the common control
// properties without publishing them, and a control class publishes the ones it names.

#include "platform/rtl/Filer.h"
#include "platform/ui/Controls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string_view>

namespace {

// A windowed control that publishes every common property the base classes describe.
class TStreamedControl : public TCustomControl {
    QV_CLASS(TStreamedControl, TCustomControl)
    using TCustomControl::TCustomControl;

    int gestures = 0;
    void GestureHandled(TObject*, const TGestureEventInfo&, bool& Handled) {
        ++gestures;
        Handled = true;
    }
};

const bool streamedPublished = [] {
    PublishInherited(TStreamedControl::StaticClass(),
                     {u"Align", u"Anchors", u"BiDiMode", u"Caption", u"Color", u"Constraints", u"Cursor",
                      u"DoubleBuffered", u"DragCursor", u"DragKind", u"DragMode", u"Enabled", u"Font", u"Hint",
                      u"ImeMode", u"ImeName", u"ParentBackground", u"ParentBiDiMode", u"ParentColor",
                      u"ParentFont", u"ParentShowHint", u"PopupMenu", u"ShowHint", u"TabOrder", u"TabStop",
                      u"Touch", u"Visible", u"OnCanResize", u"OnDragDrop", u"OnDragOver", u"OnEndDock",
                      u"OnEndDrag", u"OnGesture", u"OnMouseWheel", u"OnMouseWheelDown", u"OnMouseWheelUp",
                      u"OnStartDock", u"OnStartDrag"});
    PublishMethods(TStreamedControl::StaticClass(),
                   {PublishedMethod<TGestureEvent>(u"GestureHandled", &TStreamedControl::GestureHandled)});
    RegisterClasses({TStreamedControl::StaticClass(), TPopupMenu::StaticClass()});
    return true;
}();

std::set<String> Names(TClass cls) {
    std::set<String> names;
    for (const TPropInfo* p : GetPropList(cls)) names.insert(p->Name);
    return names;
}

TEST(ControlsStreamTest, BaseClassesPublishWhatTheyDidAndDescribeTheRest) {
    // Every control keeps its bounds, cursor, hint and help settings, as the host's does.
    const std::set<String> control{u"Left",        u"Top",          u"Width",        u"Height",
                                   u"Cursor",      u"Hint",         u"HelpType",     u"HelpKeyword",
                                   u"HelpContext", u"OnClick",      u"OnDblClick",   u"OnMouseDown",
                                   u"OnMouseMove", u"OnMouseUp",    u"OnMouseEnter", u"OnMouseLeave",
                                   u"OnResize",    u"OnContextPopup"};
    std::set<String> winControl = control;
    winControl.insert({u"OnEnter", u"OnExit", u"OnKeyDown", u"OnKeyPress", u"OnKeyUp"});
    EXPECT_EQ(Names(TControl::StaticClass()), control);
    EXPECT_EQ(Names(TWinControl::StaticClass()), winControl);
    EXPECT_EQ(Names(TCustomControl::StaticClass()), winControl);
    for (const Char* declared :
         {u"Align", u"Enabled", u"Visible", u"Touch", u"OnGesture", u"OnMouseActivate", u"OnConstrainedResize"}) {
        EXPECT_EQ(GetPropInfo(TControl::StaticClass(), declared), nullptr);
        EXPECT_NE(FindDeclaredProperty(TControl::StaticClass(), declared), nullptr);
    }
    for (const Char* declared : {u"TabOrder", u"TabStop", u"ImeMode", u"ImeName"}) {
        EXPECT_EQ(FindDeclaredProperty(TControl::StaticClass(), declared), nullptr);
        EXPECT_NE(FindDeclaredProperty(TWinControl::StaticClass(), declared), nullptr);
    }
}

// Three children in reverse tab order, every published common property away from its
// default on the first.
std::unique_ptr<TStreamedControl> MakeForm() {
    auto form = std::make_unique<TStreamedControl>(nullptr);
    form->SetName(u"Form");
    auto* menu = new TPopupMenu(form.get());
    menu->SetName(u"Menu");
    TStreamedControl* children[3];
    for (int i = 0; i < 3; ++i) {
        children[i] = new TStreamedControl(form.get());
        children[i]->SetName(String(u"Child") + Char(u'0' + i));
        children[i]->SetParent(form.get());
    }
    for (int i = 0; i < 3; ++i) children[i]->SetTabOrder(2 - i);
    TStreamedControl* c = children[0];
    c->SetBounds(3, 4, 50, 60);
    c->SetAlign(alLeft);
    c->SetAnchors({akRight, akBottom});
    c->SetBiDiMode(bdRightToLeft);
    c->SetCaption(u"Título");
    c->SetParentColor(false);
    c->SetColor(clRed);
    c->Constraints()->SetMinWidth(10);
    c->Constraints()->SetMaxHeight(400);
    c->SetCursor(crHandPoint);
    c->SetDoubleBuffered(true);
    c->SetDragCursor(crNoDrop);
    c->SetDragKind(dkDock);
    c->SetDragMode(dmAutomatic);
    c->SetEnabled(false);
    c->SetParentFont(false);
    c->Font()->SetSize(14);
    c->SetHint(u"pista");
    c->SetImeMode(imClose);
    c->SetImeName(u"Entrada");
    c->SetParentBackground(true);
    c->SetParentShowHint(false);
    c->SetShowHint(true);
    c->SetPopupMenu(menu);
    c->SetTabStop(true);
    c->Touch()->SetInteractiveGestures({igPan});
    c->Touch()->SetInteractiveGestureOptions({igoParentPassthrough});
    c->SetVisible(false);
    c->SetOnGesture(MethodOf<TGestureEvent>(form.get(), u"GestureHandled"));
    return form;
}

TBytes Store(TComponent* root) {
    TBytesStream s;
    WriteComponentToStream(s, root);
    TBytes b = s.Bytes();
    b.resize(static_cast<std::size_t>(s.Size()));
    return b;
}

TEST(ControlsStreamTest, CommonPropertiesRoundTripThroughAFormStream) {
    auto source = MakeForm();
    TBytes bytes = Store(source.get());
    TStreamedControl target(nullptr);
    TBytesStream in(bytes);
    ReadComponentFromStream(in, &target);

    // Every published property of every child reads back equal.
    for (int i = 0; i < 3; ++i) {
        const String name = String(u"Child") + Char(u'0' + i);
        auto* a = static_cast<TStreamedControl*>(source->FindComponent(name));
        auto* b = dynamic_cast<TStreamedControl*>(target.FindComponent(name));
        ASSERT_NE(b, nullptr);
        for (const TPropInfo* p : GetPropList(a)) {
            SCOPED_TRACE(std::string(p->Name.begin(), p->Name.end()) + " of child " + std::to_string(i));
            if (p->GetOrd) EXPECT_EQ(p->GetOrd(b), p->GetOrd(a));
            if (p->GetStr) EXPECT_EQ(p->GetStr(b), p->GetStr(a));
            if (p->GetMethod) EXPECT_EQ(p->GetMethod(b).Name, p->GetMethod(a).Name);
        }
    }
    auto* first = static_cast<TStreamedControl*>(target.FindComponent(u"Child0"));
    EXPECT_EQ(first->PopupMenu(), target.FindComponent(u"Menu"));
    EXPECT_EQ(first->Constraints()->MinWidth(), 10);
    EXPECT_EQ(first->Constraints()->MaxHeight(), 400);
    EXPECT_EQ(first->Font()->Size(), 14);
    EXPECT_EQ(first->Touch()->InteractiveGestures(), TInteractiveGestures{igPan});
    EXPECT_EQ(first->Touch()->InteractiveGestureOptions(), TInteractiveGestureOptions{igoParentPassthrough});
    bool handled = false;
    first->OnGesture()(first, TGestureEventInfo{}, handled);
    EXPECT_TRUE(handled);
    EXPECT_EQ(target.gestures, 1);
    // The tab order is the stored one, not the reading order.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(static_cast<TWinControl*>(target.FindComponent(String(u"Child") + Char(u'0' + i)))->TabOrder(), 2 - i);
}

TEST(ControlsStreamTest, DefaultsAndParentTakenValuesAreNotWritten) {
    // A control left as created writes only its bounds and tab order.
    TStreamedControl form(nullptr);
    form.SetName(u"Form");
    auto* child = new TStreamedControl(&form);
    child->SetName(u"Child");
    child->SetParent(&form);
    child->SetColor(clRed);  // taken from the parent: ParentColor stays on only when asked
    child->SetParentColor(true);
    child->SetShowHint(true);
    child->SetParentShowHint(true);
    TBytes bytes = Store(&form);
    auto contains = [&](std::u16string_view name) {
        // Names are stored as UTF-16 after a length; look for the characters at either parity.
        for (std::size_t shift = 0; shift < 2; ++shift) {
            std::u16string units((bytes.size() - shift) / 2, u'\0');
            std::memcpy(units.data(), bytes.data() + shift, units.size() * 2);
            if (units.find(name) != std::u16string::npos) return true;
        }
        return false;
    };
    for (std::u16string_view absent : {u"Color", u"ShowHint", u"Touch", u"Enabled", u"Visible", u"Anchors",
                                       u"ImeMode", u"DragCursor", u"Constraints"})
        EXPECT_FALSE(contains(absent)) << std::string(absent.begin(), absent.end());
    EXPECT_TRUE(contains(u"TabOrder"));
}


// A control read from a stream takes what it follows from its parent only after its own
// children were read and took their values from it: the setting must still reach them, down
// to the grandchild of the form that owns it.
TEST(ControlsStreamTest, ASettingFollowedFromTheFormReachesEveryLevelOfTheReadForm) {
    struct TFollowed {
        const char* Name;
        std::function<void(TControl*)> SetOnForm;
        std::function<bool(TControl*)> TakenFromForm;
    };
    const TFollowed followed[] = {
        {"ShowHint", [](TControl* c) { c->SetShowHint(true); }, [](TControl* c) { return c->ShowHint(); }},
        {"Color", [](TControl* c) { c->SetColor(clRed); }, [](TControl* c) { return c->Color() == clRed; }},
        {"Font", [](TControl* c) { c->Font()->SetSize(17); }, [](TControl* c) { return c->Font()->Size() == 17; }},
        {"BiDiMode", [](TControl* c) { c->SetBiDiMode(bdRightToLeft); },
         [](TControl* c) { return c->BiDiMode() == bdRightToLeft; }},
    };
    for (const TFollowed& row : followed) {
        SCOPED_TRACE(row.Name);
        TStreamedControl form(nullptr);
        form.SetName(u"Form");
        row.SetOnForm(&form);
        auto* middle = new TStreamedControl(&form);
        middle->SetName(u"Middle");
        middle->SetParent(&form);
        auto* inner = new TStreamedControl(&form);
        inner->SetName(u"Inner");
        inner->SetParent(middle);
        ASSERT_TRUE(row.TakenFromForm(inner));
        TBytes bytes = Store(&form);

        TStreamedControl read(nullptr);
        TBytesStream in(bytes);
        ReadComponentFromStream(in, &read);
        for (const char* name : {"Middle", "Inner"}) {
            auto* back = dynamic_cast<TControl*>(read.FindComponent(String(name, name + std::strlen(name))));
            ASSERT_NE(back, nullptr);
            EXPECT_TRUE(row.TakenFromForm(back)) << name;
        }
    }
}


// A control class that publishes nothing of its own, as most library controls leave the
// host's settings to the host.
class TPlainControl : public TCustomControl {
    QV_CLASS(TPlainControl, TCustomControl)
    using TCustomControl::TCustomControl;
};

const bool plainRegistered = (RegisterClasses({TPlainControl::StaticClass(), TButton::StaticClass()}), true);

TEST(ControlsStreamTest, EveryControlKeepsItsCursorHintAndHelpSettings) {
    TStreamedControl written(nullptr);
    written.SetName(u"Form");
    auto* plain = new TPlainControl(&written);
    plain->SetName(u"Plain");
    plain->SetParent(&written);
    TBytes fresh = Store(&written);
    for (const char* name : {"Cursor", "Hint", "HelpType", "HelpKeyword", "HelpContext"}) {
        std::string needle;
        for (const char* c = name; *c; ++c) needle += {*c, '\0'};
        EXPECT_EQ(std::string(fresh.begin(), fresh.end()).find(needle), std::string::npos)
            << name << " written at its default";
    }
    plain->SetCursor(crHandPoint);
    plain->SetHint(u"Teléfono de contacto|Nueve cifras");
    plain->SetHelpType(htKeyword);
    plain->SetHelpKeyword(u"telefono");
    plain->SetHelpContext(1205);
    TBytes bytes = Store(&written);

    TStreamedControl read(nullptr);
    TBytesStream in(bytes);
    ReadComponentFromStream(in, &read);
    auto* back = dynamic_cast<TPlainControl*>(read.FindComponent(u"Plain"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Cursor(), crHandPoint);
    EXPECT_EQ(back->Hint(), u"Teléfono de contacto|Nueve cifras");
    EXPECT_EQ(back->HelpType(), htKeyword);
    EXPECT_EQ(back->HelpKeyword(), u"telefono");
    EXPECT_EQ(back->HelpContext(), 1205);
}

// A stored tab order takes its place whatever the siblings that stored none had when read.
TEST(ControlsStreamTest, AStoredTabOrderWinsOverSiblingsThatStoredNone) {
    struct Case {
        const char* Name;
        Integer Order;  // of the control that stores its order, among two plain buttons
    } cases[] = {{"first", 0}, {"middle", 1}, {"last", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TStreamedControl written(nullptr);
        written.SetName(u"Form");
        for (const Char* name : {u"Ok", u"Cancel"}) {
            auto* button = new TButton(&written);
            button->SetName(name);
            button->SetParent(&written);
        }
        auto* stored = new TStreamedControl(&written);
        stored->SetName(u"Stored");
        stored->SetParent(&written);
        stored->SetTabOrder(c.Order);
        ASSERT_EQ(stored->TabOrder(), c.Order);
        TBytes bytes = Store(&written);

        TStreamedControl read(nullptr);
        TBytesStream in(bytes);
        ReadComponentFromStream(in, &read);
        auto* back = dynamic_cast<TWinControl*>(read.FindComponent(u"Stored"));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->TabOrder(), c.Order);
        // The buttons keep their order between them.
        auto* ok = dynamic_cast<TWinControl*>(read.FindComponent(u"Ok"));
        auto* cancel = dynamic_cast<TWinControl*>(read.FindComponent(u"Cancel"));
        ASSERT_TRUE(ok && cancel);
        EXPECT_LT(ok->TabOrder(), cancel->TabOrder());
    }
}

}  // namespace

namespace {

// Replaces the only stored name AFrom (UTF-16, as a form stream holds names) by ATo, of the
// same length.
void RenameStored(TBytes& ABytes, std::u16string_view AFrom, std::u16string_view ATo) {
    TBytes from, to;
    for (Char c : AFrom) from.insert(from.end(), {Byte(c), Byte(c >> 8)});
    for (Char c : ATo) to.insert(to.end(), {Byte(c), Byte(c >> 8)});
    auto at = std::search(ABytes.begin(), ABytes.end(), from.begin(), from.end());
    ASSERT_NE(at, ABytes.end());
    ASSERT_EQ(std::search(at + 1, ABytes.end(), from.begin(), from.end()), ABytes.end()) << "stored once";
    std::copy(to.begin(), to.end(), at);
}

// A damaged form: a control nested in a container carries the name of a control read before it
// at the form's level, which the reader takes and moves into the container, and the container
// holds a property no class has (on that control, or on a sibling read after it). The failed
// read frees the container, and the control with it, and then nothing twice.
TEST(ControlsStreamTest, AControlNamedTwiceInADamagedStreamIsFreedOnce) {
    for (const Char* damaged : {u"EditoX", u"Otro"}) {
        SCOPED_TRACE(std::string(damaged, damaged + std::char_traits<Char>::length(damaged)));
        TStreamedControl source(nullptr);
        source.SetName(u"Form");
        auto* editor = new TStreamedControl(&source);
        editor->SetName(u"Editor");
        editor->SetParent(&source);
        auto* box = new TStreamedControl(&source);
        box->SetName(u"Casilla");
        box->SetParent(&source);
        for (const Char* name : {u"EditoX", u"Otro"}) {
            auto* nested = new TStreamedControl(&source);
            nested->SetName(name);
            nested->SetParent(box);
        }
        static_cast<TControl*>(source.FindComponent(damaged))->SetHint(u"pista");
        TBytes bytes = Store(&source);
        RenameStored(bytes, u"EditoX", u"Editor");
        RenameStored(bytes, u"Hint", u"Hinx");

        TStreamedControl target(nullptr);
        TBytesStream in(bytes);
        try {
            ReadComponentFromStream(in, &target);
            ADD_FAILURE() << "read";
        } catch (const EReadError& e) {
            EXPECT_EQ(e.Message(), u"Property Hinx does not exist");
        }
        EXPECT_EQ(target.ComponentCount(), 0);
        EXPECT_EQ(target.ControlCount(), 0);
        EXPECT_FALSE(target.ComponentState().Contains(csLoading));
    }
}

// A damaged form whose panel or list box holds a bound, a border width, a column
// count or a tab width near either end of an Integer: the read and what the form then does
// (showing, aligning, painting) keep every sum in range. Bounds and widths come back at the
// end of the range a control's geometry keeps to (an edge at most 2^23 pixels from the parent's
// origin either way, a size or border at most 2^23 and not below 0); a column count
// or tab width, which only divide or scale, is kept (a negative one is refused as ever).
TEST(ControlsStreamTest, DamagedGeometryNearTheEndsOfAnIntegerStaysInRange) {
    constexpr Integer edge = 1 << 23;
    const Integer marker = 0x5A5A5A;  // stored as four bytes, found once
    struct TRow {
        const char* Name;
        std::function<void(TForm&)> Make;  // a control named Damaged holding the marker
        std::function<Integer(TControl*)> Read;
        Integer AtMax, AtMin;  // what comes back from the largest and the smallest Integer
    };
    auto panel = [&](std::function<void(TPanel*)> ASet) {
        return [ASet](TForm& AForm) {
            auto* p = new TPanel(&AForm);
            p->SetName(u"Damaged");
            p->SetParent(&AForm);
            p->SetCaption(u"Panel");
            ASet(p);
        };
    };
    auto list = [&](std::function<void(TListBox*)> ASet) {
        return [ASet](TForm& AForm) {
            auto* l = new TListBox(&AForm);
            l->SetName(u"Damaged");
            l->SetParent(&AForm);
            l->Items()->Add(u"uno\tdos");
            l->Items()->Add(u"tres");
            ASet(l);
        };
    };
    auto asPanel = [](TControl* C) { return static_cast<TPanel*>(C); };
    auto asList = [](TControl* C) { return static_cast<TListBox*>(C); };
    const TRow rows[] = {
        {"left", panel([&](TPanel* P) { P->SetLeft(marker); }), [](TControl* C) { return C->Left(); }, edge, -edge},
        {"top", panel([&](TPanel* P) { P->SetTop(marker); }), [](TControl* C) { return C->Top(); }, edge, -edge},
        {"width", panel([&](TPanel* P) { P->SetWidth(marker); }), [](TControl* C) { return C->Width(); }, edge, 0},
        {"height", panel([&](TPanel* P) { P->SetHeight(marker); }), [](TControl* C) { return C->Height(); }, edge, 0},
        {"border width", panel([&](TPanel* P) { P->SetBorderWidth(marker); }),
         [&](TControl* C) { return asPanel(C)->BorderWidth(); }, edge, 0},
        {"columns", list([&](TListBox* L) { L->SetColumns(marker); }),
         [&](TControl* C) { return asList(C)->Columns(); }, INT_MAX, 0},
        {"tab width", list([&](TListBox* L) { L->SetTabWidth(marker); }),
         [&](TControl* C) { return asList(C)->TabWidth(); }, INT_MAX, 0},
    };
    for (const TRow& row : rows) {
        for (const Integer damaged : {INT_MAX, INT_MIN}) {
            SCOPED_TRACE(std::string(row.Name) + " " + std::to_string(damaged));
            TForm written(nullptr);
            written.SetName(u"Geometria");
            row.Make(written);
            TBytes bytes = Store(&written);
            const Byte* m = reinterpret_cast<const Byte*>(&marker);
            auto at = std::search(bytes.begin(), bytes.end(), m, m + sizeof marker);
            ASSERT_NE(at, bytes.end());
            std::memcpy(&*at, &damaged, sizeof damaged);

            TForm read(nullptr);
            TBytesStream in(bytes);
            ReadComponentFromStream(in, &read);
            auto* control = dynamic_cast<TControl*>(read.FindComponent(u"Damaged"));
            ASSERT_NE(control, nullptr);
            EXPECT_EQ(row.Read(control), damaged > 0 ? row.AtMax : row.AtMin);
            read.Show();
            read.Repaint();
            Application->ProcessMessages();
            EXPECT_EQ(row.Read(control), damaged > 0 ? row.AtMax : row.AtMin) << "after showing";
        }
    }
}

}  // namespace
