/*
 * Runs the theme manager and its uxtheme binding against a small fake library, so that every open
 * and close of a theme handle can be counted. The fixture registers the fake functions first and
 * then starts the binding and the manager, which from then on reach the fake through one global
 * pointer. Tests ask for handles by object type, send the system's change messages to the
 * manager's receiver window, and compare the fake's records with what the manager returned. One
 * test restarts without the fake to see how the calls answer then.
 */
#include "controls/core/dxThemeManager.h"

#include "platform/win/Windows.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// The visual-styles library the tests put in place: it counts opens and closes, keeps the
// class lists asked for, and answers IsThemeActive as told.
struct TFakeUxTheme {
    std::vector<String> opened;  // class lists, in order
    std::vector<HTHEME> closed;
    BOOL active = TRUE;
    // Makes opening fail with null. A refused open is not recorded, so the list of opens holds
    // only those that gave a handle.
    bool refuse = false;
    // Each open takes the next number, so no two opens share a handle and none is null. The tests
    // that compare handles depend on this.
    NativeUInt next = 0x100;
};
// The entry points are plain functions with no context argument, so they find the fixture's
// records here. It must be set before the library is bound and stay set until the last
// finalization has run.
TFakeUxTheme* fake = nullptr;

HTHEME FakeOpenThemeData(HWND, LPCWSTR AClassList) {
    if (fake->refuse) return nullptr;
    fake->opened.push_back(AClassList);
    return reinterpret_cast<HTHEME>(fake->next++);
}
HRESULT FakeCloseThemeData(HTHEME ATheme) {
    fake->closed.push_back(ATheme);
    return S_OK;
}
BOOL FakeIsThemeActive() { return fake->active; }

// Restarts the binding and the manager with or without the fake library, and restarts them
// without it at the end so that other tests see the system as it is.
class ThemeManagerFixture : public ::testing::Test {
protected:
    // Stops in the reverse order of starting: the manager, then the binding, and only then the
    // registered functions, so that whatever the finalizations call is still there. The new
    // functions must be registered before the binding starts, as it looks them up by name.
    void Restart(bool withLibrary) {
        dxThemeManagerFinalization();
        dxUxThemeFinalization();
        // The old scope is destroyed before a new one is built. Assigning the new one directly
        // would construct it while the old registrations still stood.
        scope_.reset();
        if (withLibrary) {
            scope_ = std::make_unique<TModuleExportScope>();
            scope_->RegisterFunction(u"uxtheme", "OpenThemeData", &FakeOpenThemeData);
            scope_->RegisterFunction(u"uxtheme", "CloseThemeData", &FakeCloseThemeData);
            scope_->RegisterFunction(u"uxtheme", "IsThemeActive", &FakeIsThemeActive);
        }
        dxUxThemeInitialization();
        dxThemeManagerInitialization();
    }
    void SetUp() override {
        fake = &library_;
        Restart(true);
    }
    void TearDown() override {
        Restart(false);
        fake = nullptr;
    }
    // Needs the library in place, because without it there is no receiver and the pointer is null.
    LRESULT Send(UINT AMessage) { return SendMessage(dxThemeChangedEventReceiver()->Handle(), AMessage, 0, 0); }

    TFakeUxTheme library_;
    std::unique_ptr<TModuleExportScope> scope_;
};

TEST_F(ThemeManagerFixture, OneOpenServesRepeatedRequestsAndCaseIsIgnored) {
    ASSERT_TRUE(IsVisualStylesLibraryLoaded());
    ASSERT_TRUE(AreVisualStylesAvailable());
    HTHEME first = OpenThemedObject(totButton);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(OpenThemedObject(totButton), first);
    EXPECT_EQ(OpenThemedObject(totButton, u"BUTTON"), first);
    // Three requests gave one open, under the type's default list. "BUTTON" differs from it only
    // in case and so did not cause a second one.
    EXPECT_EQ(library_.opened, std::vector<String>{u"Button"});
    EXPECT_TRUE(library_.closed.empty());
}

TEST_F(ThemeManagerFixture, AnotherClassListClosesAndReopens) {
    HTHEME first = OpenThemedObject(totButton);
    // The first open gave 0x100. A different list closes that handle and opens 0x101, so each type
    // holds one handle at a time.
    HTHEME second = OpenThemedObject(totButton, u"Explorer::Button");
    EXPECT_NE(second, first);
    EXPECT_EQ(library_.closed, std::vector<HTHEME>{first});
    EXPECT_EQ(dxThemeData(totButton).ClassNameList, u"Explorer::Button");
    // No list given now: the stored one answers.
    EXPECT_EQ(OpenThemedObject(totButton), second);
    EXPECT_EQ(library_.opened.size(), 2u);
}

TEST_F(ThemeManagerFixture, ThemeAndColourChangesCloseAllAndReopenWithTheLastLists) {
    for (UINT message : {WM_THEMECHANGED, WM_SYSCOLORCHANGE}) {
        SCOPED_TRACE(message);
        library_.opened.clear();
        library_.closed.clear();
        HTHEME button = OpenThemedObject(totButton, u"Explorer::Button");
        HTHEME scroll = OpenThemedObject(totScrollBar);
        // Switched off before the message is sent, since the message is what makes the manager
        // refresh its flag.
        library_.active = FALSE;
        EXPECT_EQ(Send(message), 0);
        EXPECT_EQ(library_.closed, (std::vector<HTHEME>{button, scroll}));
        EXPECT_EQ(dxThemeData(totButton).Theme, nullptr);
        EXPECT_EQ(dxThemeData(totScrollBar).Theme, nullptr);
        EXPECT_FALSE(IsThemeActiveFlag());
        EXPECT_EQ(OpenThemedObject(totButton), nullptr);  // styles now off

        library_.active = TRUE;
        Send(message);
        ASSERT_NE(OpenThemedObject(totButton), nullptr);
        ASSERT_NE(OpenThemedObject(totScrollBar), nullptr);
        // Two opens came before the change and two after it. The request made while styles were
        // off added none, and the button came back with "Explorer::Button" although no list was
        // passed.
        EXPECT_EQ(library_.opened, (std::vector<String>{u"Explorer::Button", u"ScrollBar", u"Explorer::Button", u"ScrollBar"}));
        // Both are closed so that the second message starts with nothing cached. Otherwise its
        // first two requests would return old handles and the list of opens would be two short.
        CloseThemedObject(totButton);
        CloseThemedObject(totScrollBar);
    }
}

TEST_F(ThemeManagerFixture, NotificatorsAreToldInCreationOrder) {
    std::vector<int> told;
    auto first = std::make_unique<TdxThemeChangedNotificator>();
    auto second = std::make_unique<TdxThemeChangedNotificator>();
    auto third = std::make_unique<TdxThemeChangedNotificator>();
    first->SetOnThemeChanged([&](TObject*) { told.push_back(1); });
    second->SetOnThemeChanged([&](TObject*) {
        told.push_back(2);
        third.reset();  // a listener that frees another is safe
    });
    third->SetOnThemeChanged([&](TObject*) { told.push_back(3); });
    EXPECT_EQ(dxThemeChangedNotificatorCount(), 3);
    Send(WM_THEMECHANGED);
    // The third was destroyed while the second was being told, so the walk over the listeners must
    // cope with a list that shrinks under it.
    EXPECT_EQ(told, (std::vector<int>{1, 2}));
    EXPECT_EQ(dxThemeChangedNotificatorCount(), 2);
}

TEST_F(ThemeManagerFixture, AvailabilityOfTypesNeedsAHandleForEach) {
    EXPECT_TRUE(AreVisualStylesAvailable(TdxThemedObjectTypes{totButton, totHeader}));
    EXPECT_EQ(library_.opened, (std::vector<String>{u"Button", u"Header"}));
    library_.refuse = true;
    EXPECT_FALSE(IsThemedTypeAvailable(totTreeview));
    EXPECT_EQ(dxThemeData(totTreeview).ClassNameList, u"");
    EXPECT_EQ(CloseThemedObject(totTreeview), 0);  // nothing open
    // The handle from the first check answers, so the library's refusal does not matter here.
    EXPECT_TRUE(IsThemedTypeAvailable(totButton));  // still cached
}

TEST_F(ThemeManagerFixture, WithoutTheLibraryEveryTestIsFalse) {
    Restart(false);
    EXPECT_FALSE(IsVisualStylesLibraryLoaded());
    EXPECT_FALSE(AreVisualStylesAvailable());
    EXPECT_FALSE(IsThemedTypeAvailable(totButton));
    EXPECT_EQ(OpenThemedObject(totButton), nullptr);
    // The result is 1 without the library, but 0 when the library is there and nothing is open.
    EXPECT_EQ(CloseThemedObject(totButton), 1);
    EXPECT_EQ(dxThemeChangedEventReceiver(), nullptr);
    TdxThemeChangedNotificator notificator;
    EXPECT_EQ(dxThemeChangedNotificatorCount(), 0);
    EXPECT_FALSE(IsThemeActive());
    EXPECT_FALSE(BeginPanningFeedback(nullptr));
    EXPECT_TRUE(library_.opened.empty());
}

TEST_F(ThemeManagerFixture, TheBindingKnowsAllItsNamesAndLeavesMissingOnesNil) {
    EXPECT_STREQ(UxThemeFunctionNames[0], "CloseThemeData");
    EXPECT_STREQ(UxThemeFunctionNames[UxThemeFunctionCount - 1], "EndPanningFeedback");
    EXPECT_NE(UxThemeFunction("OpenThemeData"), nullptr);
    // The fixture registers only three functions, so this known name has no address.
    EXPECT_EQ(UxThemeFunction("DrawThemeBackground"), nullptr);
    // Wrappers of missing entry points answer without calling through nil.
    SIZE size;
    EXPECT_EQ(GetThemePartSize(nullptr, nullptr, 1, 1, TS_TRUE, size), E_NOTIMPL);
}

}  // namespace
