// Controls and their actions: what the link carries both ways, clicks, and the routing that
// brings an action no handler took to the controls of the active form.

#include "platform/rtl/Strings.h"
#include "platform/ui/ActnList.h"
#include "platform/ui/Clipbrd.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "platform/win/Input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using TLog = std::vector<std::string>;

// The form owns the list, the action and both controls, so freeing it is the whole cleanup. The
// action starts without a control; each test links it where needed.
class ControlActions : public ::testing::Test {
protected:
    void SetUp() override {
        form = new TForm(nullptr);
        form->SetBounds(50, 50, 300, 200);
        list = new TActionList(form);
        save = new TAction(form);
        save->SetName(u"Save");
        save->SetActionList(list);
        save->SetCaption(u"&Guardar");
        save->SetHint(u"Guarda la declaración");
        save->SetHelpContext(347);
        save->SetOnExecute([this](TObject* Sender) {
            // ActionComponent is the component that set the action off, here the clicked panel. It
            // is null when code runs the action directly, hence the check.
            TComponent* from = static_cast<TBasicAction*>(Sender)->ActionComponent();
            log.push_back("save from " + (from ? StringToUtf8(from->Name()) : std::string("code")));
        });
        panel = new TPanel(form);
        panel->SetName(u"Panel1");
        panel->SetParent(form);
        edit = new TEdit(form);
        edit->SetName(u"Edit1");
        edit->SetBounds(10, 100, 100, 21);
        edit->SetParent(form);
    }
    void TearDown() override {
        // The application outlives the fixture, and a handler set by a test may capture this, so
        // it is removed before the form goes.
        Application->SetOnActionExecute(nullptr);
        form->Free();
        ResetWindowSystem();
    }
    // The form is shown before focus is set, since a control in a hidden window cannot take it.
    // Pumping then delivers the messages this causes.
    void ShowAndFocus(TWinControl* Control) {
        form->Show();
        Control->SetFocus();
        Application->ProcessMessages();
    }

    TForm* form = nullptr;
    TActionList* list = nullptr;
    TAction* save = nullptr;
    TPanel* panel = nullptr;
    TEdit* edit = nullptr;
    TLog log;
};

TEST_F(ControlActions, AControlShowsItsActionAndAClickRunsIt) {
    panel->SetAction(save);
    EXPECT_EQ(panel->Caption(), u"&Guardar");
    EXPECT_EQ(panel->Hint(), u"Guarda la declaración");
    EXPECT_EQ(panel->HelpContext(), 347);
    EXPECT_TRUE(panel->ControlStyle().Contains(csActionClient));
    struct TCase {
        const char* name;
        std::function<void()> change;
        std::function<bool()> follows;
    } cases[] = {
        {"caption", [&] { save->SetCaption(u"Guardar &como"); }, [&] { return panel->Caption() == u"Guardar &como"; }},
        {"disabled", [&] { save->SetEnabled(false); }, [&] { return !panel->Enabled(); }},
        {"enabled", [&] { save->SetEnabled(true); }, [&] { return panel->Enabled(); }},
        {"hidden", [&] { save->SetVisible(false); }, [&] { return !panel->Visible(); }},
        {"shown", [&] { save->SetVisible(true); }, [&] { return panel->Visible(); }},
        {"help context", [&] { save->SetHelpContext(12); }, [&] { return panel->HelpContext() == 12; }},
    };
    // The cases run in order on one action: "enabled" undoes "disabled" and "shown" undoes
    // "hidden", so the panel is enabled and visible again for the clicks below.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        EXPECT_TRUE(c.follows());
    }
    panel->Click();
    EXPECT_EQ(log, TLog{"save from Panel1"});
    // The action stays linked, but a handler of the panel's own runs in its place: the second
    // click adds "own click" and no further save entry.
    panel->SetOnClick([this](TObject*) { log.push_back("own click"); });
    panel->Click();
    EXPECT_EQ(log, (TLog{"save from Panel1", "own click"})) << "the control's own OnClick wins";

    // Freeing the action must clear the panel's link and its action-client style, or the panel
    // would keep a pointer to a dead object.
    save->Free();
    EXPECT_EQ(panel->Action(), nullptr);
    EXPECT_FALSE(panel->ControlStyle().Contains(csActionClient));
}

TEST_F(ControlActions, AnUnhandledActionReachesTheFocusedControlThroughTheApplication) {
    auto* copy = new TEditCopy(form);
    copy->SetActionList(list);
    auto* selectAll = new TEditSelectAll(form);
    selectAll->SetActionList(list);
    edit->SetText(u"347");
    ShowAndFocus(edit);
    // Starts with text but no selection, the state in which the edit has nothing to copy and must
    // disable the copy action.
    edit->SetSelLength(0);

    // Update: the focused edit enables the action by what it allows.
    copy->Update();
    EXPECT_FALSE(copy->Enabled()) << "nothing selected";
    // The action has no OnExecute, so Execute returns true because the focused edit took it and
    // selected all three characters.
    EXPECT_TRUE(selectAll->Execute());
    EXPECT_EQ(edit->SelLength(), 3);
    copy->Update();
    EXPECT_TRUE(copy->Enabled());
    EXPECT_TRUE(copy->Execute());
    EXPECT_EQ(Clipboard()->AsText(), u"347");

    // The application's handler comes before the controls.
    Application->SetOnActionExecute([this](TBasicAction* Action, bool& Handled) {
        log.push_back("application takes " + StringToUtf8(Action->ClassName()));
        Handled = true;
    });
    // Clears the selection so that a length still at 0 afterwards proves the edit was not reached,
    // although Execute returns true.
    edit->SetSelLength(0);
    EXPECT_TRUE(selectAll->Execute());
    EXPECT_EQ(edit->SelLength(), 0);
    EXPECT_EQ(log, TLog{"application takes TEditSelectAll"});
    Application->SetOnActionExecute(nullptr);

    // An action nobody takes, without a handler of its own, disables itself on update.
    auto* orphan = new TAction(form);
    // Neither the application nor a control takes a plain TAction here, so Update disables it and
    // Execute reports false.
    orphan->SetActionList(list);
    orphan->Update();
    EXPECT_FALSE(orphan->Enabled());
    EXPECT_FALSE(orphan->Execute());
    auto* kept = new TAction(form);
    kept->SetActionList(list);
    // With this off, Update leaves an action without a handler enabled.
    kept->SetDisableIfNoHandler(false);
    kept->Update();
    EXPECT_TRUE(kept->Enabled());
}

TEST_F(ControlActions, IdleUpdatesLetEveryActionClientRefreshItsAction) {
    bool canSave = false;
    // The handler reads canSave by reference at each update, so changing the variable is enough to
    // alter the next result.
    save->SetOnUpdate([&canSave](TObject* Sender) { static_cast<TAction*>(Sender)->SetEnabled(canSave); });
    panel->SetAction(save);
    // Focus goes to the edit, not the panel, which shows that the panel's action is updated
    // through its link and not through focus.
    ShowAndFocus(edit);
    // Called directly, so the test need not wait for the application to become idle.
    Application->UpdateActions();
    EXPECT_FALSE(panel->Enabled());
    canSave = true;
    Application->UpdateActions();
    EXPECT_TRUE(panel->Enabled());
    // A control its action hid is still updated, so the action can show it again.
    save->SetOnUpdate([](TObject* Sender) { static_cast<TAction*>(Sender)->SetVisible(false); });
    Application->UpdateActions();
    EXPECT_FALSE(panel->Visible());
    save->SetOnUpdate([](TObject* Sender) { static_cast<TAction*>(Sender)->SetVisible(true); });
    Application->UpdateActions();
    EXPECT_TRUE(panel->Visible());
}

}  // namespace
