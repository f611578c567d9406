// Shortcuts pressed in editors on a headless form, keys injected on the test clock: the form's
// OnShortCut, its main menu's items, its action lists and the application's OnShortCut each
// take Ctrl+K from inside an editor and from inside an editor hosted by an open popup, and the
// key then goes no further; KeyPreview gives the form a key before the editor.

#include "controls/editors/cxDropDownEdit.h"
#include "platform/ui/ActnList.h"
#include "platform/ui/Menus.h"
#include "tests/controls/editors/TextEditTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

enum class TShortCutOwner { FormEvent, MainMenu, ActionList, Application };
enum class TKeyPlace { Editor, OpenPopup };

struct TShortCutCase {
    TShortCutOwner owner;
    TKeyPlace place;
    const char* name;
};

const TShortCutCase ShortCutCases[] = {
    {TShortCutOwner::FormEvent, TKeyPlace::Editor, "the form's OnShortCut, from an editor"},
    {TShortCutOwner::MainMenu, TKeyPlace::Editor, "the main menu, from an editor"},
    {TShortCutOwner::ActionList, TKeyPlace::Editor, "an action, from an editor"},
    {TShortCutOwner::Application, TKeyPlace::Editor, "the application's OnShortCut, from an editor"},
    {TShortCutOwner::FormEvent, TKeyPlace::OpenPopup, "the form's OnShortCut, from an open popup"},
    {TShortCutOwner::MainMenu, TKeyPlace::OpenPopup, "the main menu, from an open popup"},
    {TShortCutOwner::ActionList, TKeyPlace::OpenPopup, "an action, from an open popup"},
    {TShortCutOwner::Application, TKeyPlace::OpenPopup, "the application's OnShortCut, from an open popup"},
};

constexpr WORD ShortCutKey = 'K';

bool IsCtrlK(const TMessage& Message) {
    return Message.WParam == ShortCutKey && KeyDataToShiftState(Message.LParam) == TShiftState{ssCtrl};
}

class cxEditShortCutsTest : public TTextEditFormTest {
protected:
    void SetUp() override {
        TTextEditFormTest::SetUp();
        taken = 0;
        keys.clear();
        form->SetBounds(100, 100, 600, 500);
        edit = AddEdit(20);
        edit->SetOnKeyDown([this](TObject*, Word& Key, TShiftState) { Note("editor ", Key); });
        popupEdit = AddEdit<TcxPopupEdit>(60);
        hosted = new TcxTextEdit(form);
        hosted->SetBounds(0, 0, 160, 21);
        hosted->SetParent(form);
        hosted->SetVisible(false);
        hosted->SetOnKeyDown([this](TObject*, Word& Key, TShiftState) { Note("hosted ", Key); });
        popupEdit->Properties()->SetPopupControl(hosted);
        ShowForm();
    }
    void TearDown() override {
        Application->SetOnShortCut(nullptr);
        if (popupEdit->DroppedDown()) popupEdit->SetDroppedDown(false);
        Pump();
        TTextEditFormTest::TearDown();
    }
    static std::string KeyName(Word Key) { return Key == ShortCutKey ? "K" : std::to_string(Key); }
    // The keys a control sees, but for Ctrl itself.
    void Note(const std::string& AWhere, Word AKey) {
        if (AKey != VK_CONTROL) keys.push_back(AWhere + KeyName(AKey));
    }

    // Ctrl+K reaches, through the owner the case names, a handler that counts it.
    void Install(TShortCutOwner AOwner) {
        const TShortCut ctrlK = ShortCut(ShortCutKey, TShiftState{ssCtrl});
        switch (AOwner) {
            case TShortCutOwner::FormEvent:
                form->SetOnShortCut([this](TMessage& Message, bool& Handled) {
                    if (IsCtrlK(Message)) ++taken, Handled = true;
                });
                break;
            case TShortCutOwner::MainMenu: {
                auto* menu = new TMainMenu(form);
                auto* file = new TMenuItem(menu);
                file->SetCaption(u"&File");
                menu->Items()->Add(file);
                auto* item = new TMenuItem(menu);
                item->SetCaption(u"&Keep");
                item->SetShortCut(ctrlK);
                item->SetOnClick([this](TObject*) { ++taken; });
                file->Add(item);
                form->SetMenu(menu);
                break;
            }
            case TShortCutOwner::ActionList: {
                auto* actions = new TActionList(form);
                auto* action = new TAction(form);
                action->SetActionList(actions);
                action->SetShortCut(ctrlK);
                action->SetOnExecute([this](TObject*) { ++taken; });
                break;
            }
            case TShortCutOwner::Application:
                Application->SetOnShortCut([this](TMessage& Message, bool& Handled) {
                    if (IsCtrlK(Message)) ++taken, Handled = true;
                });
                break;
        }
    }
    void StrokeCtrlK() {
        InjectKey(VK_CONTROL, true);
        InjectKeyStroke(ShortCutKey);
        InjectKey(VK_CONTROL, false);
        Pump();
    }

    TcxTextEdit* edit = nullptr;
    TcxPopupEdit* popupEdit = nullptr;
    TcxTextEdit* hosted = nullptr;
    Integer taken = 0;
    std::vector<std::string> keys;
};

TEST_F(cxEditShortCutsTest, EachOwnerTakesItsShortCutFromAnEditorAndFromAnOpenPopup) {
    for (const TShortCutCase& c : ShortCutCases) {
        SCOPED_TRACE(c.name);
        // Each case on a fresh form of its own: the handlers of one case stay out of the next.
        TearDown();
        SetUp();
        Install(c.owner);
        if (c.place == TKeyPlace::Editor) {
            Focus(edit);
        } else {
            Focus(popupEdit);
            popupEdit->SetDroppedDown(true);
            Pump();
            ASSERT_TRUE(popupEdit->DroppedDown());
            ASSERT_TRUE(hosted->Focused()) << "the hosted editor holds the focus inside the popup";
        }
        keys.clear();
        StrokeCtrlK();
        EXPECT_EQ(taken, 1);
        EXPECT_EQ(keys, std::vector<std::string>{}) << "a shortcut taken is no key of the editor";
        if (c.place == TKeyPlace::OpenPopup) EXPECT_TRUE(popupEdit->DroppedDown()) << "the popup stays open";
        // Another key is nobody's shortcut and goes on to the editor.
        InjectKeyStroke('J');
        Pump();
        EXPECT_EQ(taken, 1);
        EXPECT_EQ(keys, std::vector<std::string>{std::string(c.place == TKeyPlace::Editor ? "editor " : "hosted ") +
                                                 std::to_string('J')});
    }
}

// The form's OnShortCut comes before its main menu, and its main menu before its actions.
TEST_F(cxEditShortCutsTest, TheFormsEventThenItsMenuThenItsActions) {
    std::vector<std::string> order;
    Install(TShortCutOwner::MainMenu);
    Install(TShortCutOwner::ActionList);
    form->SetOnShortCut([&order](TMessage& Message, bool&) {
        if (IsCtrlK(Message)) order.push_back("event");
    });
    Focus(edit);
    StrokeCtrlK();
    EXPECT_EQ(order, std::vector<std::string>{"event"});
    EXPECT_EQ(taken, 1) << "the menu item took the key before the action could";
    form->Menu()->Free();
    EXPECT_EQ(form->Menu(), nullptr);
    StrokeCtrlK();
    EXPECT_EQ(taken, 2) << "without the menu the action runs";
}

// With KeyPreview the form's OnKeyDown and OnKeyPress see a key typed in an editor first, and
// a key or character they clear never reaches the editor.
TEST_F(cxEditShortCutsTest, KeyPreviewGivesTheFormTheKeyFirst) {
    form->SetKeyPreview(true);
    form->SetOnKeyDown([this](TObject*, Word& Key, TShiftState) {
        Note("form ", Key);
        if (Key == 'Q') Key = 0;
    });
    form->SetOnKeyPress([](TObject*, Char& Key) {
        if (Key == u'q') Key = 0;
    });
    Focus(edit);
    keys.clear();
    InjectKeyStroke('J');
    InjectKeyStroke('Q');
    Pump();
    EXPECT_EQ(keys, (std::vector<std::string>{"form " + std::to_string('J'), "editor " + std::to_string('J'),
                                              "form " + std::to_string('Q')}));
    EXPECT_EQ(edit->Text(), u"j");
}

}  // namespace
