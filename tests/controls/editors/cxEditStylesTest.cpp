// Edit styles: reading, writing and fallbacks per state, values shared through a controller
// and the default controller, in-place styles, copying and the form stream.

#include "controls/editors/cxEdit.h"
#include "controls/editors/cxTextEdit.h"
#include "tests/controls/editors/FormStreamBytes.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Filer.h"
#include "platform/rtl/Streams.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Exercises how an edit style finds a value: its own assignment first, then its controller, else a
// default, with the focused, disabled and hot styles falling back on the normal one. Some values
// live on the normal style only, whichever state they are written through, and that decides which
// property paths turn up in a form stream. Changes are counted through listeners, to show that a
// copy or an initialisation is told once. The default controller is shared by the whole process,
// so the test that alters it restores it on the way out.
class TInplaceContainer : public TcxContainer {
    QV_CLASS(TInplaceContainer, TcxContainer)
    explicit TInplaceContainer(TComponent* AOwner) : TcxContainer(AOwner) {}
    // Answering true is what cuts the styles of this container off from the default controller.
    bool IsInplace() override { return true; }
};

// The controller owns the four styles and the pointers only borrow them. It has to stay the first
// member, because members are initialised in declaration order and the others call into it. A copy
// of this struct would still point at the styles of the original.
struct TEditStyles {
    TcxEditStyleController controller{nullptr};
    TcxEditStyle* normal = controller.Style();
    TcxEditStyle* focused = controller.StyleFocused();
    TcxEditStyle* disabled = controller.StyleDisabled();
    TcxEditStyle* hot = controller.StyleHot();
};

TEST(cxEditStyleTest, ReadingWritingAndFallbacksPerState) {
    struct TCase {
        const char* name;
        std::function<void(TEditStyles&)> check;
    };
    const TCase cases[] = {
        {"fresh styles read the defaults in every state",
         [](TEditStyles& s) {
             for (TcxEditStyle* style : {s.normal, s.focused, s.disabled, s.hot}) {
                 EXPECT_EQ(style->ButtonStyle(), btsDefault);
                 EXPECT_EQ(style->ButtonTransparency(), ebtNone);
                 EXPECT_FALSE(style->Gradient());
                 EXPECT_FALSE(style->GradientButtons());
                 EXPECT_EQ(style->GradientDirection(), dirDown);
                 EXPECT_EQ(style->PopupBorderStyle(), epbsDefault);
                 EXPECT_TRUE(style->PopupCloseButton());
                 // Reading a default does not count as assigning it.
                 EXPECT_FALSE(style->IsValueAssigned(svButtonStyle));
             }
         }},
        {"button transparency written on the focused style lands on the normal one",
         [](TEditStyles& s) {
             // The write is passed on to the normal style. The focused style's own assigned set
             // stays without the value, yet focused and hot both read it back from the normal one.
             s.focused->SetButtonTransparency(ebtAlways);
             EXPECT_EQ(s.normal->ButtonTransparency(), ebtAlways);
             EXPECT_TRUE(s.normal->AssignedValues().Contains(svButtonTransparency));
             EXPECT_FALSE(s.focused->AssignedValues().Contains(svButtonTransparency));
             EXPECT_EQ(s.focused->ButtonTransparency(), ebtAlways) << "the other states follow it";
             EXPECT_EQ(s.hot->ButtonTransparency(), ebtAlways);
         }},
        {"every normal-state value is written there from any state",
         [](TEditStyles& s) {
             s.hot->SetGradient(true);
             s.disabled->SetGradientButtons(true);
             s.focused->SetGradientDirection(dirLeft);
             s.hot->SetPopupBorderStyle(epbsFlat);
             s.disabled->SetPopupCloseButton(false);
             // Five values were written but the set lists four: the popup close button changes
             // without being recorded as assigned.
             EXPECT_EQ(s.normal->AssignedValues(),
                       (TcxContainerStyleValues{svGradient, svGradientButtons, svGradientDirection, svPopupBorderStyle}));
             EXPECT_TRUE(s.focused->Gradient());
             EXPECT_TRUE(s.focused->GradientButtons());
             EXPECT_EQ(s.hot->GradientDirection(), dirLeft);
             EXPECT_EQ(s.disabled->PopupBorderStyle(), epbsFlat);
             EXPECT_FALSE(s.hot->PopupCloseButton());
         }},
        {"button style written on the hot style changes only the hot style",
         [](TEditStyles& s) {
             // Button style is kept per state, unlike the values of the two cases above, so
             // nothing is passed on to the normal style.
             s.hot->SetButtonStyle(btsHotFlat);
             EXPECT_EQ(s.hot->ButtonStyle(), btsHotFlat);
             EXPECT_TRUE(s.hot->AssignedValues().Contains(svButtonStyle));
             EXPECT_EQ(s.normal->ButtonStyle(), btsDefault);
             EXPECT_EQ(s.focused->ButtonStyle(), btsDefault);
         }},
        {"unassigned states follow the normal button style, assigned ones keep theirs",
         [](TEditStyles& s) {
             // The hot style is assigned before the normal one, so this also shows that a later
             // write to the normal style does not overwrite a state holding its own value.
             s.hot->SetButtonStyle(btsHotFlat);
             s.normal->SetButtonStyle(bts3D);
             EXPECT_EQ(s.focused->ButtonStyle(), bts3D);
             EXPECT_EQ(s.disabled->ButtonStyle(), bts3D);
             EXPECT_EQ(s.hot->ButtonStyle(), btsHotFlat);
         }},
        {"writing the value a style holds assigned is no change",
         [](TEditStyles& s) {
             s.normal->SetButtonStyle(btsFlat);
             Integer changes = 0;
             // The listener is attached after the first write, so the count starts with btsFlat
             // already assigned. Writing btsFlat again leaves it at 0, and btsSimple takes it to
             // 1.
             s.controller.SetOnStyleChanged([&](TObject*) { ++changes; });
             s.normal->SetButtonStyle(btsFlat);
             EXPECT_EQ(changes, 0);
             s.normal->SetButtonStyle(btsSimple);
             EXPECT_EQ(changes, 1);
         }},
        {"the value names and the values hidden from the other states",
         [](TEditStyles& s) {
             // Sixteen values means the valid ones run from 0 to 15, of which the edit styles' own
             // are the last six, 10 to 15.
             EXPECT_EQ(s.normal->GetStyleValueCount(), 16);
             // The order has to be that of the enumeration, as the loop pairs names[i] with value
             // 10 + i: i = 3 asks for value 13 and expects GradientButtons, i = 4 asks for 14 and
             // expects Gradient.
             const char16_t* names[] = {u"ButtonStyle", u"ButtonTransparency", u"PopupBorderStyle",
                                        u"GradientButtons", u"Gradient", u"GradientDirection"};
             for (Integer i = 0; i < 6; ++i) {
                 String name;
                 EXPECT_TRUE(s.normal->GetStyleValueName(TcxContainerStyleValue(10 + i), name));
                 EXPECT_EQ(name, names[i]);
             }
             String name;
             EXPECT_TRUE(s.normal->GetStyleValueName(svShadow, name));
             EXPECT_EQ(name, u"Shadow");
             // Value 16 is one past the last, so there is no name to give and the call answers
             // false.
             EXPECT_FALSE(s.normal->GetStyleValueName(TcxContainerStyleValue(16), name));
             EXPECT_TRUE(s.normal->IsExtendedStylePropertyPublished(u"ButtonStyle"));
             EXPECT_TRUE(s.normal->IsExtendedStylePropertyPublished(u"BorderStyle"));
             // The question is put to the normal style, but the answer concerns what the other
             // states publish. A failure prints the length of the name, which is enough to tell
             // the six apart: 18, 16, 15, 8, 17 and 6.
             for (const char16_t* hidden : {u"ButtonTransparency", u"PopupBorderStyle", u"GradientButtons",
                                            u"Gradient", u"GradientDirection", u"Shadow"})
                 EXPECT_FALSE(s.normal->IsExtendedStylePropertyPublished(hidden)) << String(hidden).size();
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets new styles, because the checks leave assignments behind and several of
        // them expect defaults at the start.
        TEditStyles styles;
        c.check(styles);
    }
}

TEST(cxEditStyleTest, AControllerValueReachesEveryStyleThatDidNotAssignIt) {
    TcxEditStyleController shared(nullptr);
    // Neither style has an owner, and the second argument makes them ordinary styles rather than
    // direct ones, so a controller can serve them.
    TcxEditStyle first(nullptr, false), second(nullptr, false);
    first.SetStyleController(&shared);
    second.SetStyleController(&shared);
    shared.Style()->SetGradient(true);
    // Assigned on the hot style only. The two free styles take the values of the controller's
    // normal style, so this one must not show in them.
    shared.StyleHot()->SetButtonStyle(btsUltraFlat);
    shared.Style()->SetButtonStyle(btsOffice11);
    second.SetGradient(false);
    EXPECT_TRUE(first.Gradient());
    // IsValueAssigned also counts a value that comes from the controller, while AssignedValues
    // lists only what the style itself was given.
    EXPECT_TRUE(first.IsValueAssigned(svGradient)) << "assigned through the controller";
    EXPECT_FALSE(first.AssignedValues().Contains(svGradient));
    EXPECT_FALSE(second.Gradient()) << "its own value wins";
    EXPECT_EQ(first.ButtonStyle(), btsOffice11);
    EXPECT_EQ(second.ButtonStyle(), btsOffice11);
    EXPECT_EQ(first.StyleController(), &shared);
}

TEST(cxEditStyleTest, TheDefaultControllerServesEveryStyleButInPlaceAndDirectOnes) {
    TcxEditStyleController* standard = DefaultEditStyleController();
    ASSERT_NE(standard, nullptr);
    standard->Style()->SetButtonStyle(btsFlat);
    standard->Style()->SetGradientDirection(dirUp);
    // Runs when the test ends, also if it leaves early from here on. Without it btsFlat and dirUp
    // would stay in the default controller, and later tests that expect btsDefault and dirDown
    // from free styles would fail. Locals declared below are destroyed first, so the controller is
    // reset after they are gone.
    TScopeGuard restore([standard] { standard->RestoreStyles(); });

    TcxEditStyle free(nullptr, false);
    EXPECT_EQ(free.ButtonStyle(), btsFlat);
    EXPECT_EQ(free.GradientDirection(), dirUp);
    EXPECT_EQ(free.StyleController(), nullptr) << "the default controller is not shown";
    // StyleController gives only a controller that was set explicitly, whereas
    // ActiveStyleController gives the one the values really come from.
    EXPECT_EQ(free.ActiveStyleController(), standard);

    TInplaceContainer inplace(nullptr);
    // The container is declared before the style that refers to it, so it is destroyed after it.
    TcxEditStyle inplaceStyle(&inplace, false);
    EXPECT_EQ(inplaceStyle.ActiveStyleController(), nullptr);
    EXPECT_EQ(inplaceStyle.ButtonStyle(), btsDefault);
    EXPECT_EQ(inplaceStyle.GradientDirection(), dirDown);

    // A direct style reads plain defaults although the default controller holds btsFlat at this
    // point, and it still keeps what is written to it.
    TcxEditStyle direct(nullptr, true);
    EXPECT_EQ(direct.ButtonStyle(), btsDefault);
    direct.SetButtonStyle(btsSimple);
    EXPECT_EQ(direct.ButtonStyle(), btsSimple);
}

TEST(cxEditStyleTest, AssignCopiesTheEditValuesAsTheyAreInOneChange) {
    TEditStyles source, target;
    source.normal->SetButtonStyle(bts3D);
    source.normal->SetGradient(true);
    source.normal->SetPopupCloseButton(false);
    source.normal->SetBorderColor(clRed);
    Integer changes = 0;
    // Attached once the source is filled and before the copy. Four values change in the target,
    // but they are told as a single change when the update ends.
    target.controller.SetOnStyleChanged([&](TObject*) { ++changes; });
    target.normal->Assign(source.normal);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(target.normal->ButtonStyle(), bts3D);
    EXPECT_TRUE(target.normal->Gradient());
    // The close button is not part of the assigned set, so copying the values listed there would
    // miss it; it has to be carried over as well.
    EXPECT_FALSE(target.normal->PopupCloseButton());
    EXPECT_EQ(target.normal->BorderColor(), clRed);
    EXPECT_EQ(target.normal->AssignedValues(), source.normal->AssignedValues());

    TFont font;
    font.SetSize(14);
    TcxViewParams params;
    params.Color = clYellow;
    // The parameters hold only a pointer to the font, so the font has to live at least until Init
    // has returned.
    params.Font = &font;
    params.TextColor = clBlue;
    changes = 0;
    target.normal->Init(params);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(target.normal->Color(), clYellow);
    EXPECT_EQ(target.normal->TextColor(), clBlue);
    EXPECT_EQ(target.normal->Font()->Size(), 14);
}

// A style tells the changes of a copy, a reset or an initialisation once, as its update ends.
// A listener refusing that change has its error reach the caller with the update over, so the
// next change is told again.
TEST(cxEditStyleTest, AListenerRefusingTheChangeAnUpdateTellsReachesTheCallerAndLaterChangesAreTold) {
    // One step that changes a style inside an update. The flag editStyle picks the kind of style
    // the step is given, and a step that casts to TcxEditStyle depends on it being true.
    struct TStyleUpdateCase {
        const char* name;
        bool editStyle;
        std::function<void(TcxContainerStyle*)> step;
    };
    const TStyleUpdateCase cases[] = {
        {"plain style: restore defaults", false, [](TcxContainerStyle* s) { s->RestoreDefaults(); }},
        {"plain style: copy", false,
         [](TcxContainerStyle* s) {
             TcxStyleController source(nullptr);
             source.Style()->SetBorderColor(clRed);
             s->Assign(source.Style());
         }},
        {"edit style: copy", true,
         [](TcxContainerStyle* s) {
             // The source is local to the step and is destroyed when the step ends, also when the
             // listener's exception passes through.
             TEditStyles source;
             source.normal->SetGradient(true);
             s->Assign(source.normal);
         }},
        {"edit style: initialisation", true,
         [](TcxContainerStyle* s) {
             TFont font;
             TcxViewParams params;
             params.Color = clYellow;
             params.Font = &font;
             params.TextColor = clBlue;
             // Valid only because this case sets editStyle, so the loop hands over the normal
             // style of an edit controller.
             static_cast<TcxEditStyle*>(s)->Init(params);
         }},
    };
    for (const TStyleUpdateCase& c : cases) {
        SCOPED_TRACE(c.name);
        Integer changes = 0;
        bool refuse = true;
        TcxStyleController plain(nullptr);
        TEditStyles edit;
        TcxContainerStyle* style = c.editStyle ? edit.normal : plain.Style();
        // Gives the style something to lose, so that restoring the defaults is a real change. It
        // comes before the listener is attached and so is not counted.
        style->SetColor(clGreen);
        style->SetOnChanged([&](TObject*) {
            ++changes;
            if (!refuse) return;
            // Lowered before the throw, so only the first notification is refused and the later
            // write can be told normally.
            refuse = false;
            throw Exception(u"refused by the application");
        });
        EXPECT_THROW(c.step(style), Exception);
        EXPECT_EQ(changes, 1);
        // Red differs from the green set at the start and from the yellow of the initialisation
        // case, so it is a change in every case. A style still inside its update would hold the
        // notification back, and the count would stay at 1.
        style->SetColor(clRed);
        EXPECT_EQ(changes, 2);
    }
}

TEST(cxEditStyleTest, AFormStreamKeepsOnlyAssignedPublishedValues) {
    TMemoryStream stream;
    {
        // The inner block destroys the source before anything is read, so the copy can rest on the
        // stream alone.
        TcxEditStyleController source(nullptr);
        source.Style()->SetButtonStyle(btsFlat);
        source.StyleFocused()->SetButtonTransparency(ebtHideInactive);
        source.StyleHot()->SetButtonStyle(btsHotFlat);
        source.StyleDisabled()->SetGradientDirection(dirRight);
        WriteComponentToStream(stream, &source);
    }
    const std::string bytes = FormStreamBytes(stream);
    // Transparency and gradient direction were written through the focused and disabled styles but
    // are stored under Style, where they really live. The hot button style keeps its own path.
    for (const char* stored :
         {"Style.ButtonStyle", "Style.ButtonTransparency", "Style.GradientDirection", "StyleHot.ButtonStyle"})
        EXPECT_NE(bytes.find(FormStreamName(stored)), std::string::npos) << stored;
    // These paths must be absent for different reasons: a value passed on to the normal style is
    // not stored under the state it was written through, and a value nobody assigned is not stored
    // at all.
    for (const char* unstored : {"StyleFocused.ButtonTransparency", "StyleHot.ButtonTransparency",
                                 "StyleDisabled.GradientDirection", "Style.PopupBorderStyle", "StyleFocused.ButtonStyle"})
        EXPECT_EQ(bytes.find(FormStreamName(unstored)), std::string::npos) << unstored;

    stream.SetPosition(0);
    TcxEditStyleController copy(nullptr);
    ReadComponentFromStream(stream, &copy);
    EXPECT_EQ(copy.Style()->ButtonStyle(), btsFlat);
    EXPECT_EQ(copy.Style()->ButtonTransparency(), ebtHideInactive);
    EXPECT_EQ(copy.Style()->GradientDirection(), dirRight);
    EXPECT_EQ(copy.StyleHot()->ButtonStyle(), btsHotFlat);
    // Nothing was stored for the focused button style, so after reading it follows the normal one
    // again.
    EXPECT_EQ(copy.StyleFocused()->ButtonStyle(), btsFlat);
    EXPECT_EQ(copy.Style()->AssignedValues(),
              (TcxContainerStyleValues{svButtonStyle, svButtonTransparency, svGradientDirection}));
}

TEST(cxEditStyleTest, BorderStyleStreamsInTheEditorsOwnTerms) {
    const TcxEditBorderStyle styles[] = {ebsNone, ebsSingle, ebsThick, ebsFlat, ebs3D, ebsUltraFlat, ebsOffice11};
    // Parallel to the array above: names[i] is the identifier expected in the stream for
    // styles[i].
    const char* names[] = {"ebsNone", "ebsSingle", "ebsThick", "ebsFlat", "ebs3D", "ebsUltraFlat", "ebsOffice11"};
    for (std::size_t i = 0; i < std::size(styles); ++i) {
        SCOPED_TRACE(names[i]);
        TMemoryStream stream;
        {
            TcxEditStyleController source(nullptr);
            source.Style()->SetEditBorderStyle(styles[i]);
            // The editor's border style and the container's share their numbering, so a plain cast
            // converts one into the other.
            EXPECT_EQ(source.Style()->BorderStyle(), TcxContainerBorderStyle(styles[i]));
            WriteComponentToStream(stream, &source);
        }
        const std::string bytes = FormStreamBytes(stream);
        const std::size_t property = bytes.find(FormStreamName("Style.BorderStyle"));
        ASSERT_NE(property, std::string::npos);
        // The position is compared, not just the presence: the value has to start 3 bytes after
        // the end of the property name, which ties it to this property and no other.
        EXPECT_EQ(bytes.find(FormStreamName(names[i])), property + FormStreamName("Style.BorderStyle").size() + 3)
            << "the value follows the name as an identifier (its kind and length between)";
        // The same value also has a name in the container's enumeration, with the prefix cbs. That
        // one must not reach the stream.
        EXPECT_EQ(bytes.find(FormStreamName("cbs")), std::string::npos);

        stream.SetPosition(0);
        TcxEditStyleController copy(nullptr);
        ReadComponentFromStream(stream, &copy);
        EXPECT_EQ(copy.Style()->EditBorderStyle(), styles[i]);
        // An explicit style counts as assigned after reading, even ebsNone.
        EXPECT_TRUE(copy.Style()->IsValueAssigned(svBorderStyle));
    }
}

TEST(cxEditStyleTest, EditIsTheOwningEditorOnly) {
    TcxTextEdit edit(nullptr);
    EXPECT_EQ(edit.Style()->Edit(), &edit);
    EXPECT_EQ(edit.StyleHot()->Edit(), &edit);
    TcxEditStyleController controller(nullptr);
    EXPECT_EQ(controller.Style()->Edit(), nullptr);
    // A container that is not an editor may own a style, but Edit answers null for it instead of
    // returning the container.
    TInplaceContainer container(nullptr);
    TcxEditStyle style(&container, false);
    EXPECT_EQ(style.Edit(), nullptr);
}

}  // namespace
