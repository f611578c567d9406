// Actions and their menu items: properties flowing through the link, clicks executing the
// action, updates before the item is offered, action lists and the lifetimes of both ends.

#include "platform/rtl/Strings.h"
#include "platform/ui/ActnList.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Forms.h"
#include "platform/win/Input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class Actions : public ::testing::Test {
protected:
    void SetUp() override {
        owner = new TComponent(nullptr);
        list = new TActionList(owner);
        save = new TAction(owner);
        save->SetActionList(list);
        save->SetCaption(u"&Guardar");
        save->SetShortCut(scCtrl | u'S');
        save->SetHint(u"Guarda|Guarda la declaración");
        save->SetOnExecute([this](TObject* sender) {
            auto* action = static_cast<TBasicAction*>(sender);
            log.push_back("save from " + (action->ActionComponent() ? StringToUtf8(action->ActionComponent()->Name())
                                                                      : std::string("code")));
        });
        menu = new TPopupMenu(owner);
        item = new TMenuItem(menu);
        item->SetName(u"ItemGuardar");
        menu->Items()->Add(item);
    }
    void TearDown() override {
        owner->Free();
        ResetWindowSystem();
    }

    TComponent* owner = nullptr;
    TActionList* list = nullptr;
    TAction* save = nullptr;
    TPopupMenu* menu = nullptr;
    TMenuItem* item = nullptr;
    std::vector<std::string> log;
};

TEST_F(Actions, ItemTakesTheActionsPropertiesAndFollowsThem) {
    item->SetAction(save);
    EXPECT_EQ(item->Action(), save);
    EXPECT_EQ(item->Caption(), u"&Guardar");
    EXPECT_EQ(item->ShortCut(), scCtrl | u'S');
    EXPECT_EQ(item->Hint(), u"Guarda|Guarda la declaración");
    save->SetCaption(u"Guardar &como");
    save->SetEnabled(false);
    save->SetVisible(false);
    EXPECT_EQ(item->Caption(), u"Guardar &como");
    EXPECT_FALSE(item->Enabled());
    EXPECT_FALSE(item->Visible());
    // Streaming in defaults mode leaves what the item already has.
    auto* other = new TMenuItem(menu);
    other->SetCaption(u"Propio");
    other->SetShortCut(scNone);
    other->SetAction(save);  // not loading: everything is taken
    EXPECT_EQ(other->Caption(), u"Guardar &como");
    // The link reports a property linked while the item shows the action's value.
    auto* link = dynamic_cast<TActionLink*>(item->ActionLink());
    ASSERT_NE(link, nullptr);
    EXPECT_TRUE(link->IsCaptionLinked());
    item->SetCaption(u"Otro");
    EXPECT_FALSE(link->IsCaptionLinked());
    EXPECT_TRUE(link->IsShortCutLinked());
}

TEST_F(Actions, ClicksExecuteTheActionUnlessTheItemHasItsOwnHandler) {
    item->SetAction(save);
    item->Click();
    EXPECT_EQ(log, std::vector<std::string>{"save from ItemGuardar"});
    EXPECT_EQ(save->ActionComponent(), nullptr);  // only while it runs
    save->Execute();
    EXPECT_EQ(log.back(), "save from code");
    item->SetOnClick([this](TObject*) { log.push_back("own"); });
    item->Click();
    EXPECT_EQ(log.back(), "own");
    // A disabled action does not run, whoever asks.
    item->SetOnClick(nullptr);
    save->SetEnabled(false);
    log.clear();
    item->Click();
    EXPECT_FALSE(save->Execute());
    EXPECT_TRUE(log.empty());
}

TEST_F(Actions, AutoCheckAndGroupsReachTheItems) {
    auto* a = new TAction(owner);
    auto* b = new TAction(owner);
    for (TAction* action : {a, b}) {
        action->SetActionList(list);
        action->SetGroupIndex(3);
        action->SetAutoCheck(true);
        action->SetOnExecute([](TObject*) {});
    }
    auto* itemA = new TMenuItem(menu);
    auto* itemB = new TMenuItem(menu);
    itemA->SetAction(a);
    itemB->SetAction(b);
    itemA->Click();
    EXPECT_TRUE(a->Checked());
    EXPECT_TRUE(itemA->Checked());
    itemB->Click();
    EXPECT_TRUE(b->Checked());
    EXPECT_FALSE(a->Checked());
    EXPECT_FALSE(itemA->Checked());
    EXPECT_TRUE(itemB->Checked());
    itemB->Click();  // a checked action of a group stays checked
    EXPECT_TRUE(itemB->Checked());
}

TEST_F(Actions, UpdatesComeBeforeTheItemIsOffered) {
    item->SetAction(save);
    bool allowed = false;
    save->SetOnUpdate([&](TObject*) { save->SetEnabled(allowed); });
    TMessage key{WM_KEYDOWN, u'S', 0, 0};
    // The shortcut needs Ctrl held in the state the thread's messages left: a focused form
    // hears it.
    ResetWindowSystem();
    auto* form = new TForm(owner);
    form->Show();
    InjectKey(VK_CONTROL, true);
    Application->ProcessMessages();
    EXPECT_FALSE(menu->IsShortCut(key));
    allowed = true;
    save->SetEnabled(false);
    // The item is disabled now, so the shortcut search passes it by; an update makes it
    // enabled again once it is offered in the menu.
    item->InitiateAction();
    EXPECT_TRUE(item->Enabled());
    EXPECT_TRUE(menu->IsShortCut(key));
    InjectKey(VK_CONTROL, false);
    Application->ProcessMessages();
    EXPECT_EQ(log, std::vector<std::string>{"save from ItemGuardar"});
}

// A list runs the first action with the pressed shortcut, once its update leaves it enabled;
// a disabled action, or none with that shortcut, leaves the key to others.
TEST_F(Actions, AListRunsTheEnabledActionOfAShortCut) {
    auto* refresh = new TAction(owner);
    refresh->SetActionList(list);
    refresh->SetShortCut(VK_F5);
    refresh->SetOnExecute([this](TObject*) { log.push_back("refresh"); });
    bool allowed = true;
    refresh->SetOnUpdate([&](TObject*) { refresh->SetEnabled(allowed); });
    struct TCase {
        const char* what;
        WORD key;
        bool enabled;
        bool taken;
    };
    const TCase cases[] = {
        {"F5, enabled", VK_F5, true, true},
        {"F5, disabled by its update", VK_F5, false, false},
        {"F6, nobody's", VK_F6, true, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        allowed = c.enabled;
        TMessage key{WM_KEYDOWN, c.key, 0, 0};
        EXPECT_EQ(list->IsShortCut(key), c.taken);
        EXPECT_EQ(log, c.taken ? std::vector<std::string>{"refresh"} : std::vector<std::string>{});
    }
}

TEST_F(Actions, ListsHandleFirstAndEitherEndMayGoFirst) {
    bool handled = true;
    list->SetOnExecute([&](TBasicAction* action, bool& h) {
        log.push_back("list " + StringToUtf8(static_cast<TCustomAction*>(action)->Caption()));
        h = handled;
    });
    EXPECT_TRUE(save->Execute());
    EXPECT_EQ(log, std::vector<std::string>{"list &Guardar"});
    handled = false;
    save->Execute();
    EXPECT_EQ(log.back(), "save from code");
    EXPECT_EQ(list->ActionCount(), 1);
    EXPECT_EQ(list->Actions(0), save);
    EXPECT_THROW(list->Actions(1), EListError);
    // The action goes first: the item keeps its properties and loses the link.
    item->SetAction(save);
    save->Free();
    EXPECT_EQ(item->Action(), nullptr);
    EXPECT_EQ(list->ActionCount(), 0);
    EXPECT_EQ(item->Caption(), u"&Guardar");
    item->Click();  // nothing to run
    // The item goes first: the action forgets the link.
    auto* again = new TAction(owner);
    auto* loose = new TMenuItem(nullptr);
    loose->SetAction(again);
    loose->Free();
    again->SetCaption(u"x");  // would reach a freed link otherwise (ASan)
}

}  // namespace
