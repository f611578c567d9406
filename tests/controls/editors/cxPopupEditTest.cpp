// The popup editor on a headless form, keys injected on the test clock: the control of the
// form it hosts moves into the popup and back, the keys that open it, the character typed to
// open it reaching the hosted control, the circular reference it refuses and the reasons it
// reports.

#include "controls/editors/cxDropDownEdit.h"
#include "controls/editors/cxEditConsts.h"
#include "platform/rtl/Filer.h"
#include "platform/rtl/ResStrings.h"
#include "tests/controls/editors/FormStreamBytes.h"
#include "platform/ui/ExtCtrls.h"
#include "tests/controls/editors/TextEditTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A control to host that notes the characters it is sent.
class TCharPanel : public TCustomControl {
    QV_CLASS(TCharPanel, TCustomControl)
    explicit TCharPanel(TComponent* AOwner) : TCustomControl(AOwner) { SetTabStop(true); }
    // Filled by KeyPress, so it shows which characters were delivered to the hosted control
    // instead of the editor.
    String chars;

protected:
    // Notes the character and leaves Key as it came. The inherited handler is not called.
    void KeyPress(Char& Key) override { chars += Key; }
};

// Each test gets a shown form with a focused popup editor and a hidden panel set as its popup
// control. The handlers installed here write one string per notification into events, so a test
// can check both which notifications came and their order.
class cxPopupEditTest : public TTextEditFormTest {
protected:
    void SetUp() override {
        TTextEditFormTest::SetUp();
        form->SetBounds(100, 100, 600, 500);
        edit = AddEdit<TcxPopupEdit>(20);
        panel = new TCharPanel(form);
        panel->SetBounds(300, 200, 160, 90);
        panel->SetAlign(alBottom);
        panel->SetParent(form);
        panel->SetVisible(false);
        // Read back after the parent and the alignment are set, so the later comparison is with
        // the bounds the layout really gave the panel, not with the numbers passed to SetBounds.
        placed = panel->BoundsRect();
        edit->Properties()->SetPopupControl(panel);
        TcxPopupEditProperties* p = edit->Properties();
        p->SetOnInitPopup([this](TObject*) { events.push_back("init"); });
        p->SetOnPopup([this](TObject*) { events.push_back("popup"); });
        p->SetOnFinalizePopup([this](TObject*) { events.push_back("finalize"); });
        p->SetOnClosePopup([this](TcxControl*, TcxEditCloseUpReason R) {
            // The close reason indexes this table directly, so the names must stay in the order of
            // the enumeration values; crEnter is logged as "close crEnter".
            static const char* const names[] = {"crUnknown", "crTab", "crClose", "crCancel", "crEnter"};
            events.push_back(std::string("close ") + names[R]);
        });
        p->SetOnCloseUp([this](TObject*) { events.push_back("closeup"); });
        ShowForm();
        // Focus comes after ShowForm, and the injected keys depend on it to arrive at the editor.
        Focus(edit);
    }
    // Closes a popup that a test left open and pumps the pending messages while the form still
    // exists; the base fixture is torn down last.
    void TearDown() override {
        if (edit->DroppedDown()) edit->SetDroppedDown(false);
        Pump();
        TTextEditFormTest::TearDown();
    }
    // Alt goes down before the key and up after it, so the key is seen with Alt held. Pump then
    // handles the queued input, and callers can check the result at once.
    void StrokeAlt(WORD AKey) {
        InjectKey(VK_MENU, true);
        InjectKeyStroke(AKey);
        InjectKey(VK_MENU, false);
        Pump();
    }

    TcxPopupEdit* edit = nullptr;
    // Created with the form as its owner. A test that deletes it early sets this to null so that
    // no stale pointer is left here.
    TCharPanel* panel = nullptr;
    TRect placed;
};

// SetUp assigns the popup control and the handlers but none of the settings read here, so these
// are the values a new editor starts with.
TEST_F(cxPopupEditTest, SettingsOfAnEditorThatHostsAControl) {
    TcxPopupEditProperties* p = edit->Properties();
    EXPECT_TRUE(p->PopupAutoSize());
    EXPECT_TRUE(p->PopupSizeable());
    EXPECT_EQ(p->PopupWidth(), 250);
    EXPECT_EQ(p->PopupHeight(), 200);
    EXPECT_EQ(p->PopupMinWidth(), 100);
    EXPECT_EQ(p->PopupMinHeight(), 100);
    EXPECT_TRUE(p->ImmediateDropDownWhenActivated());
    EXPECT_TRUE(p->PopupWindowCapturesFocus());
    EXPECT_FALSE(p->IsLookupListInPopup());
}

TEST_F(cxPopupEditTest, HostedControlMovesIntoThePopupAndBack) {
    StrokeAlt(VK_DOWN);
    ASSERT_TRUE(edit->DroppedDown());
    // While open, the panel is a child of the popup window and fills its client area, whatever
    // parent, alignment and visibility it had before.
    EXPECT_EQ(panel->Parent(), edit->PopupWindow());
    EXPECT_TRUE(panel->Visible());
    EXPECT_EQ(panel->Align(), alClient);
    EXPECT_EQ(panel->BoundsRect(), edit->PopupWindow()->ViewInfo()->ClientRect);
    edit->PostCloseUp(crEnter);
    // PostCloseUp defers the closing, so the messages must be pumped before the panel is back in
    // its old place.
    Pump();
    EXPECT_FALSE(edit->DroppedDown());
    EXPECT_EQ(panel->Parent(), form);
    EXPECT_FALSE(panel->Visible()) << "hidden again";
    EXPECT_EQ(panel->Align(), alBottom);
    EXPECT_EQ(panel->BoundsRect(), placed);
    // One list covers opening and closing, because nothing took the events in between. Finalize
    // comes before the reason is reported, and closeup comes last.
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"init", "popup", "finalize", "close crEnter", "closeup"}));
}

TEST_F(cxPopupEditTest, KeyTable) {
    struct TCase {
        const char* what;
        WORD key;
        bool alt;
        bool open;
    };
    const TCase cases[] = {{"Alt+Down opens", VK_DOWN, true, true},
                           {"Alt+Up opens", VK_UP, true, true},
                           {"F4 opens", VK_F4, false, true},
                           {"Alt+F4 does not", VK_F4, true, false},
                           {"a letter opens", 'Q', false, true}};
    // Alt+F4 also asks the form itself to close. Vetoing that keeps the form and the editor alive
    // for the rows that follow.
    form->SetOnCloseQuery([](TObject*, bool& CanClose) { CanClose = false; });
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        // An open popup captures the focus, so the editor needs it back before the next key is
        // sent.
        Focus(edit);
        if (c.alt)
            StrokeAlt(c.key);
        else
            Stroke(c.key);
        EXPECT_EQ(edit->DroppedDown(), c.open);
        if (edit->DroppedDown()) edit->SetDroppedDown(false);
        Pump();
    }
}

TEST_F(cxPopupEditTest, TheLetterThatOpensThePopupReachesTheHostedControl) {
    Stroke('Q');
    ASSERT_TRUE(edit->DroppedDown());
    // The key is injected without Shift, so the virtual key 'Q' arrives as the character "q".
    EXPECT_EQ(panel->chars, u"q");
    EXPECT_EQ(edit->Text(), u"") << "the editor does not keep the letter";
}

TEST_F(cxPopupEditTest, PostCloseUpReportsItsReasonWithoutTakingAValue) {
    edit->SetText(u"kept");
    StrokeAlt(VK_DOWN);
    ASSERT_TRUE(edit->DroppedDown());
    // Drops the notifications from opening, leaving the count below to cover the closing alone.
    TakeEvents();
    edit->PostCloseUp(crCancel);
    EXPECT_TRUE(edit->DroppedDown()) << "closed later";
    Pump();
    EXPECT_FALSE(edit->DroppedDown());
    EXPECT_EQ(Count("close crCancel"), 1);
    EXPECT_EQ(edit->Text(), u"kept");
}

TEST_F(cxPopupEditTest, WithoutAPopupControlItNeverOpens) {
    edit->Properties()->SetPopupControl(nullptr);
    StrokeAlt(VK_DOWN);
    EXPECT_FALSE(edit->DroppedDown());
    // The attempt starts with init and is ended with finalize, but popup, close and closeup stay
    // silent because no window was shown.
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"init", "finalize"}));
}

TEST_F(cxPopupEditTest, CircularReferencesAreRefused) {
    struct TCase {
        const char* what;
        TControl* control;
    };
    // The form is the editor's parent and the editor would be hosting itself. In both cases the
    // popup would end up inside its own content.
    const TCase cases[] = {{"the editor's form", form}, {"the editor itself", edit}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        edit->Properties()->SetPopupControl(c.control);
        try {
            // Opened by a direct call instead of a key, so the exception arrives in this try
            // block.
            edit->SetDroppedDown(true);
            ADD_FAILURE() << "no error";
        } catch (const EcxEditError& E) {
            EXPECT_EQ(E.Message(), u"Circular referencing is not allowed");
        }
        Pump();
        EXPECT_FALSE(edit->DroppedDown());
        // The form has no parent and the editor's parent is the form. Both must be unchanged after
        // the refusal.
        EXPECT_EQ(c.control->Parent(), c.control == form ? nullptr : form) << "nothing was moved";
    }
    // The cycle did not start: a good control afterwards opens and initialises once.
    TakeEvents();
    edit->Properties()->SetPopupControl(panel);
    edit->SetDroppedDown(true);
    Pump();
    EXPECT_TRUE(edit->DroppedDown());
    EXPECT_EQ(Count("init"), 1);
}

TEST_F(cxPopupEditTest, FreeingThePopupControlClearsIt) {
    // The property must drop its pointer when the control dies; otherwise the attempt to open
    // below would reach freed memory.
    delete panel;
    panel = nullptr;
    EXPECT_EQ(edit->Properties()->PopupControl(), nullptr);
    edit->SetDroppedDown(true);
    Pump();
    EXPECT_FALSE(edit->DroppedDown());
}

TEST_F(cxPopupEditTest, AssignCopiesThePopupControl) {
    TcxPopupEditProperties copy(nullptr);
    copy.Assign(edit->Properties());
    // Assign shares the pointer: both property sets now name the same panel, and no second control
    // is made.
    EXPECT_EQ(copy.PopupControl(), panel);
}

TEST_F(cxPopupEditTest, SettingsStreamWithoutTheirDefaults) {
    TMemoryStream stream;
    {
        // The source form lives in this inner scope, so it is gone before the stream is read and
        // the values below can come from the stream alone.
        std::unique_ptr<TForm> source(new TForm(nullptr));
        auto* editor = new TcxPopupEdit(source.get());
        // FindComponent looks the editor up by this name after loading.
        editor->SetName(u"Folder");
        editor->SetParent(source.get());
        editor->Properties()->SetPopupMinWidth(150);
        editor->Properties()->SetPopupWidth(300);
        editor->Properties()->SetPopupSysPanelStyle(true);
        WriteComponentToStream(stream, source.get());
    }
    const std::string bytes = FormStreamBytes(stream);
    EXPECT_NE(bytes.find(FormStreamName("PopupWidth")), std::string::npos);
    EXPECT_EQ(bytes.find(FormStreamName("PopupHeight")), std::string::npos) << "the default 200 is not stored";
    EXPECT_EQ(bytes.find(FormStreamName("ImmediateDropDownWhenActivated")), std::string::npos);
    stream.SetPosition(0);
    std::unique_ptr<TForm> target(new TForm(nullptr));
    ReadComponentFromStream(stream, target.get());
    auto* copy = dynamic_cast<TcxPopupEdit*>(target->FindComponent(u"Folder"));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Properties()->PopupMinWidth(), 150);
    EXPECT_EQ(copy->Properties()->PopupWidth(), 300);
    // Absent from the stream, so this is the value the new editor was constructed with.
    EXPECT_EQ(copy->Properties()->PopupHeight(), 200);
    EXPECT_TRUE(copy->Properties()->PopupSysPanelStyle());
    EXPECT_TRUE(copy->Properties()->ImmediateDropDownWhenActivated());
}

TEST_F(cxPopupEditTest, RegisteredWithItsRegistryText) {
    TcxRegisteredClasses* registry = GetEditPropertiesRegistry();
    EXPECT_EQ(registry->FindByClassName(u"TcxPopupEditProperties"), TcxPopupEditProperties::StaticClass());
    // Description and hint are joined so the text may stand in either; the "|" prevents a match
    // that spans the two.
    const String description = registry->GetDescriptionByClass(TcxPopupEditProperties::StaticClass()) + u"|" +
                               registry->GetHintByClass(TcxPopupEditProperties::StaticClass());
    EXPECT_NE(description.find(u"Represents an edit control with a dropdown list"), String::npos);
}

}  // namespace
