// Editors and actions: a check box and a text editor bound to the actions of one list, with
// execution, updates, the enabled and the checked state going both ways; actions the editor
// or its inner edit do not handle themselves reach the editor's data binding.

#include "controls/editors/cxCheckBox.h"
#include "controls/editors/cxTextEdit.h"
#include "platform/rtl/Filer.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/ActnList.h"
#include "platform/ui/Clipbrd.h"
#include "tests/controls/editors/FormStreamBytes.h"
#include "tests/controls/lookandfeel/ControlsTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using TLog = std::vector<std::string>;

// A binding that takes one action, as a binding to a data source takes the dataset actions.
class TActionTakingBinding : public TcxEditDataBinding {
    QV_CLASS(TActionTakingBinding, TcxEditDataBinding)
    explicit TActionTakingBinding(TcxCustomEdit* AEdit) : TcxEditDataBinding(AEdit) {}

    bool ExecuteAction(TBasicAction* Action) override {
        if (Action != taken) return false;
        log.push_back("binding runs " + StringToUtf8(Action->Name()));
        return true;
    }
    bool UpdateAction(TBasicAction* Action) override {
        if (Action != taken) return false;
        log.push_back("binding updates " + StringToUtf8(Action->Name()));
        return true;
    }

    static inline TBasicAction* taken = nullptr;
    static inline TLog log;
};

class TBoundTextEdit : public TcxCustomTextEdit {
    QV_CLASS(TBoundTextEdit, TcxCustomTextEdit)
    explicit TBoundTextEdit(TComponent* AOwner) : TcxCustomTextEdit(AOwner) { InitializeEdit(); }

    TClass GetPropertiesClass() override { return TcxTextEditProperties::StaticClass(); }

protected:
    TClass GetDataBindingClass() override { return TActionTakingBinding::StaticClass(); }
};

class cxEditActionsTest : public TControlsFormTest {
protected:
    void SetUp() override {
        TControlsFormTest::SetUp();
        list = new TActionList(form);
        received = NewAction<TAction>(u"Received");
        received->SetCaption(u"&Recibido");
        received->SetAutoCheck(true);
        received->SetOnExecute([this](TObject*) { log.push_back("received runs"); });
        TActionTakingBinding::taken = nullptr;
        TActionTakingBinding::log.clear();
    }
    template <typename T>
    T* NewAction(const String& AName) {
        auto* action = new T(form);
        action->SetName(AName);
        action->SetActionList(list);
        return action;
    }
    TcxCheckBox* AddCheckBox(const String& AName = u"ReceivedBox") {
        auto* box = Child<TcxCheckBox>(form, TRect{10, 10, 130, 31});
        box->SetName(AName);
        box->Properties()->SetOnChange([this](TObject*) { log.push_back("box change"); });
        return box;
    }
    TBoundTextEdit* AddEdit(const String& AText) {
        auto* edit = Child<TBoundTextEdit>(form, TRect{10, 40, 130, 61});
        edit->SetName(u"Amount");
        edit->SetEditValue(Variant(AText));
        return edit;
    }
    TLog Take() {
        TLog result;
        result.swap(log);
        return result;
    }

    TActionList* list = nullptr;
    TAction* received = nullptr;
    TLog log;
};

TEST_F(cxEditActionsTest, CheckBoxAndActionShareCheckedAndEnabledBothWays) {
    received->SetChecked(true);
    auto* box = AddCheckBox();
    box->SetAction(received);
    EXPECT_TRUE(box->Checked()) << "the box takes the action's state";
    EXPECT_EQ(box->Caption(), u"&Recibido");
    EXPECT_TRUE(box->ControlStyle().Contains(csActionClient));
    Take();

    // From the action to the box: quietly, without the box's change events.
    received->SetChecked(false);
    EXPECT_FALSE(box->Checked());
    EXPECT_EQ(Take(), TLog{}) << "a state the action gives is no user's change";
    received->SetEnabled(false);
    EXPECT_FALSE(box->Enabled());
    received->SetEnabled(true);
    EXPECT_TRUE(box->Enabled());

    // From the box to the action: a user's toggle runs the action, whose AutoCheck follows.
    box->Toggle();
    EXPECT_TRUE(box->Checked());
    EXPECT_TRUE(received->Checked()) << "the action follows the box it was executed from";
    EXPECT_EQ(Take(), (TLog{"received runs", "box change"})) << "the change is told when the toggle ends";
    box->Toggle();
    EXPECT_FALSE(box->Checked());
    EXPECT_FALSE(received->Checked());
    Take();

    // An update: the action's OnUpdate decides, the box follows.
    bool paid = true;
    received->SetOnUpdate([&paid](TObject* Sender) { static_cast<TAction*>(Sender)->SetChecked(paid); });
    box->InitiateAction();
    EXPECT_TRUE(box->Checked());
    paid = false;
    box->InitiateAction();
    EXPECT_FALSE(box->Checked());

    received->SetOnUpdate(nullptr);
    received->SetAutoCheck(false);

    // A box that leaves the action stops following it; a freed action leaves the box.
    box->SetState(cbsChecked);
    box->SetAction(nullptr);
    received->SetChecked(false);
    EXPECT_TRUE(box->Checked());
    box->SetAction(received);
    received->Free();
    EXPECT_EQ(box->Action(), nullptr);
    EXPECT_FALSE(box->ControlStyle().Contains(csActionClient));
}

TEST_F(cxEditActionsTest, AStateTheActionGivesIsNotWrittenAndAStreamedStateWinsOverTheAction) {
    struct TCase {
        const char* name;
        bool actionChecked;
        TcxCheckBoxState boxState;
        bool stored;
    } cases[] = {
        {"the action's checked state", true, cbsChecked, false},
        {"the action's unchecked state", false, cbsUnchecked, false},
        {"a state of the box's own", false, cbsChecked, true},
    };
    // A state set in code is a click, which runs the action: without AutoCheck it keeps its own.
    received->SetAutoCheck(false);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        received->SetChecked(c.actionChecked);
        auto* box = AddCheckBox();
        box->SetAction(received);
        box->Properties()->SetAllowGrayed(true);
        box->SetState(c.boxState);
        EXPECT_EQ(box->IsStateStored(), c.stored);
        TMemoryStream stream;
        WriteComponentToStream(stream, box);
        EXPECT_EQ(FormStreamBytes(stream).find(FormStreamName("State")) != std::string::npos, c.stored);
        box->Free();
    }

    // Loading: a state the stream gave wins over the action named in the same stream.
    received->SetChecked(false);
    auto* box = AddCheckBox(u"LoadedBox");
    box->SetComponentStateFlag(csLoading, true);
    box->SetState(cbsChecked);
    box->SetAction(received);
    static_cast<TComponent*>(box)->Loaded();
    EXPECT_TRUE(box->Checked()) << "the state the stream gave";
    EXPECT_EQ(box->Action(), received);
    // Without a streamed state the box takes the action's.
    received->SetChecked(true);
    auto* plain = AddCheckBox(u"PlainBox");
    plain->SetComponentStateFlag(csLoading, true);
    plain->SetAction(received);
    static_cast<TComponent*>(plain)->Loaded();
    EXPECT_TRUE(plain->Checked());
}

TEST_F(cxEditActionsTest, AnEditorShowsItsActionAndAClickRunsIt) {
    auto* amount = AddEdit(u"347");
    auto* check = NewAction<TAction>(u"Check");
    check->SetOnExecute([this](TObject* Sender) {
        auto* on = static_cast<TBasicAction*>(Sender)->ActionComponent();
        log.push_back("check runs from " + (on ? StringToUtf8(on->Name()) : std::string("code")));
    });
    ShowForm();
    amount->SetFocus();
    Pump();

    // Action to editor: enabled state, hint, help context; a click runs the action.
    check->SetHint(u"Comprueba el importe");
    check->SetHelpContext(347);
    amount->SetAction(check);
    EXPECT_EQ(amount->Hint(), u"Comprueba el importe");
    EXPECT_EQ(amount->HelpContext(), 347);
    check->SetEnabled(false);
    EXPECT_FALSE(amount->Enabled());
    check->SetEnabled(true);
    EXPECT_TRUE(amount->Enabled());
    static_cast<TControl*>(amount)->Click();
    EXPECT_EQ(Take(), TLog{"check runs from Amount"});
    amount->SetAction(nullptr);
    EXPECT_FALSE(amount->ControlStyle().Contains(csActionClient));
}

TEST_F(cxEditActionsTest, ActionsTheEditorDoesNotTakeReachItsDataBinding) {
    auto* amount = AddEdit(u"10");
    auto* next = NewAction<TAction>(u"NextRecord");
    TActionTakingBinding::taken = next;
    struct TCase {
        const char* name;
        TControl* control;
    } cases[] = {
        {"the editor", amount},
        {"its inner edit", amount->InnerControl()},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TActionTakingBinding::log.clear();
        EXPECT_TRUE(c.control->ExecuteAction(next));
        EXPECT_TRUE(c.control->UpdateAction(next));
        EXPECT_EQ(TActionTakingBinding::log, (TLog{"binding runs NextRecord", "binding updates NextRecord"}));
        EXPECT_FALSE(c.control->ExecuteAction(received)) << "another action is not the binding's";
    }

    // Offered through the routing: an action without a handler of its own reaches the
    // binding of the focused editor.
    ShowForm();
    amount->SetFocus();
    Pump();
    TActionTakingBinding::log.clear();
    EXPECT_TRUE(next->Execute());
    EXPECT_EQ(TActionTakingBinding::log, (TLog{"binding updates NextRecord", "binding runs NextRecord"}));
}

// The standard edit actions, offered by the routing with nothing else taking them, work on
// the focused editor's text: the focus is in its inner edit, which is the edit they serve. An
// action of the editor's own leaves its text alone: the text is no caption to take.
TEST_F(cxEditActionsTest, StandardEditActionsWorkOnTheFocusedEditorsText) {
    auto* amount = Child<TcxTextEdit>(form, TRect{10, 40, 130, 61});
    amount->SetName(u"Amount");
    amount->SetText(u"347");
    auto* check = NewAction<TAction>(u"Check");
    check->SetCaption(u"&Comprobar");
    check->SetOnExecute([this](TObject*) { log.push_back("check runs"); });
    amount->SetAction(check);
    EXPECT_EQ(amount->Text(), u"347") << "binding the action";
    check->SetCaption(u"");
    EXPECT_EQ(amount->Text(), u"347") << "the action's caption changing";
    auto* other = Child<TcxTextEdit>(form, TRect{10, 70, 130, 91});
    other->SetName(u"Other");
    other->SetText(u"otro");
    auto* selectAll = NewAction<TEditSelectAll>(u"SelectAll");
    auto* copy = NewAction<TEditCopy>(u"Copy");
    auto* cut = NewAction<TEditCut>(u"Cut");
    auto* paste = NewAction<TEditPaste>(u"Paste");
    auto* undo = NewAction<TEditUndo>(u"Undo");
    ShowForm();
    amount->SetFocus();
    Pump();
    amount->SetSelStart(3);
    Clipboard()->SetAsText(u"12");

    struct TStep {
        const char* name;
        bool caretAtStart;   // the selection dropped before the step
        TEditAction* action;
        const Char* text;    // the editor's text after the action
        Integer selLength;   // -1: not looked at
        const Char* clipboard;
    } const steps[] = {
        {"select all", false, selectAll, u"347", 3, u"12"},
        {"paste over the selection", false, paste, u"12", 0, u"12"},
        {"undo of the paste", false, undo, u"347", -1, u"12"},
        {"select all again", true, selectAll, u"347", 3, u"12"},
        {"copy", false, copy, u"347", 3, u"347"},
        {"cut", false, cut, u"", 0, u"347"},
    };
    for (const TStep& s : steps) {
        SCOPED_TRACE(s.name);
        if (s.caretAtStart) {
            amount->SetSelStart(0);
            amount->SetSelLength(0);
        }
        s.action->Update();
        EXPECT_TRUE(s.action->Enabled()) << "an update finds the command possible";
        EXPECT_TRUE(s.action->Execute());
        EXPECT_EQ(amount->Text(), s.text);
        if (s.selLength >= 0) EXPECT_EQ(amount->SelLength(), s.selLength);
        EXPECT_EQ(Clipboard()->AsText(), s.clipboard);
        EXPECT_EQ(other->Text(), u"otro") << "the editor without the focus is not touched";
    }
    // Updated with nothing to copy, cut or undo, those actions disable themselves.
    auto* inner = dynamic_cast<TCustomEdit*>(amount->InnerControl());
    ASSERT_NE(inner, nullptr);
    amount->SetText(u"347");
    amount->SetSelLength(0);
    inner->ClearUndo();
    for (TEditAction* action : {static_cast<TEditAction*>(copy), static_cast<TEditAction*>(cut),
                                static_cast<TEditAction*>(undo)}) {
        action->Update();
        EXPECT_FALSE(action->Enabled()) << StringToUtf8(action->Name());
    }
    // An action bound to one editor leaves the focused other alone.
    other->SetFocus();
    Pump();
    selectAll->SetControl(inner);
    other->SetSelLength(0);
    EXPECT_FALSE(selectAll->Execute());
    EXPECT_EQ(other->SelLength(), 0);
}

}  // namespace
