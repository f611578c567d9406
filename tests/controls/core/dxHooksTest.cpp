/*
 * Tests the thread hook controller with real windows and focus moves. A test lists procedures
 * under a hook type, calls SetFocus to raise a CBT event, then reads the shared vectors and
 * counter that the procedures filled. The fixture supplies two sibling windows and a plain system
 * hook further down the chain, and empties the lists afterwards. The last test has no fixture: it
 * shuts the controller down and must start it again for later tests.
 */
#include "controls/core/dxHooks.h"
#include "controls/core/dxTouch.h"

#include "platform/ui/Forms.h"
#include "platform/win/Focus.h"
#include "platform/win/Windows.h"

#include "tests/controls/core/CoreTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> hookCalls;
std::vector<LRESULT> resultsSeen;
int nextHookCalls = 0;

// Other codes are ignored because a CBT hook also reports events such as activation, which would
// add unexpected entries. The stored result shows what earlier procedures left behind.
void Recorder1(Integer ACode, WPARAM, LPARAM, LRESULT& AHookResult) {
    if (ACode != HCBT_SETFOCUS) return;
    hookCalls.push_back("first");
    resultsSeen.push_back(AHookResult);
}

void Refuser2(Integer ACode, WPARAM, LPARAM, LRESULT& AHookResult) {
    if (ACode != HCBT_SETFOCUS) return;
    hookCalls.push_back("second");
    resultsSeen.push_back(AHookResult);
    AHookResult = 1;
}

void Thrower(Integer ACode, WPARAM, LPARAM, LRESULT&) {
    if (ACode == HCBT_SETFOCUS) throw Exception(u"hook failed");
}

// Takes out a procedure still waiting for its turn in the same dispatch, provided this one was
// installed after Recorder1.
void RemovesTheFirst(Integer ACode, WPARAM, LPARAM, LRESULT&) {
    if (ACode != HCBT_SETFOCUS) return;
    hookCalls.push_back("remover");
    RemoveThreadHook(Recorder1);
}

void RemovesItself(Integer ACode, WPARAM, LPARAM, LRESULT&) {
    if (ACode != HCBT_SETFOCUS) return;
    hookCalls.push_back("self");
    RemoveThreadHook(RemovesItself);
}

void MouseWatcher(Integer, WPARAM, LPARAM, LRESULT&) {}

// A plain system hook installed before the controller's, so it is the next one in the chain.
LRESULT NextInChain(int code, WPARAM, LPARAM) {
    if (code == HCBT_SETFOCUS) ++nextHookCalls;
    return 0;
}


class HooksTest : public testing::Test {
protected:
    void SetUp() override {
        hookCalls.clear();
        resultsSeen.clear();
        nextHookCalls = 0;
        WNDCLASSEX wc;
        // A window class stays registered for the whole process, so only the first test registers
        // it.
        if (!GetClassInfoEx(nullptr, u"HooksTestWindow", &wc)) {
            wc.lpfnWndProc = PlainProc;
            wc.lpszClassName = u"HooksTestWindow";
            RegisterClassEx(&wc);
        }
        // Two children of one window: moving the focus between them activates nothing else.
        top = CreateWindowEx(0, u"HooksTestWindow", u"", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
        a = CreateWindowEx(0, u"HooksTestWindow", u"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, top, nullptr, nullptr, nullptr);
        b = CreateWindowEx(0, u"HooksTestWindow", u"", WS_CHILD | WS_VISIBLE, 20, 0, 10, 10, top, nullptr, nullptr, nullptr);
        SetFocus(a);
        // Installed after SetFocus(a), so the fixture's own focus change is not counted. Windows
        // puts newer hooks in front, hence the controller's hook, installed later by a test, runs
        // ahead of this one.
        next = SetWindowsHookEx(WH_CBT, NextInChain, nullptr, 0);
    }
    void TearDown() override {
        // This includes procedures the test never installed, so removing an unlisted one must stay
        // harmless. They leave before DestroyWindow, so focus events from the destruction reach no
        // recorder.
        for (TdxHookProc p : {Recorder1, Refuser2, Thrower, RemovesTheFirst, RemovesItself, MouseWatcher})
            RemoveThreadHook(p);
        UnhookWindowsHookEx(next);
        DestroyWindow(top);
        // A test's handler captures a local of the test body, so it must not stay set for later
        // tests.
        Application->SetOnException(nullptr);
    }

    TdxSystemHook* Hook(TdxHookType AType) { return dxHookController()->Hooks(AType); }

    HWND top = nullptr, a = nullptr, b = nullptr;
    HHOOK next = nullptr;
};

}  // namespace

TEST_F(HooksTest, OneSystemHookPerTypeWhileProceduresAreListed) {
    EXPECT_EQ(Hook(htMouse)->Handle(), nullptr);
    InstallThreadHook(htMouse, MouseWatcher);
    const HHOOK installed = Hook(htMouse)->Handle();
    EXPECT_NE(installed, nullptr);
    InstallThreadHook(htMouse, Recorder1);
    EXPECT_EQ(Hook(htMouse)->Handle(), installed);  // no second system hook
    // A procedure may be listed once per type: the repeat under htMouse asserts, while htCBT below
    // accepts it.
    EXPECT_THROW(InstallThreadHook(htMouse, Recorder1), EAssertionFailed);
    InstallThreadHook(htCBT, Recorder1);
    RemoveThreadHook(Recorder1);  // from both types
    EXPECT_EQ(Hook(htCBT)->Count(), 0);
    EXPECT_EQ(Hook(htCBT)->Handle(), nullptr);
    EXPECT_EQ(Hook(htMouse)->Count(), 1);
    RemoveThreadHook(MouseWatcher);
    EXPECT_EQ(Hook(htMouse)->Handle(), nullptr);
    EXPECT_FALSE(UnhookWindowsHookEx(installed));  // gone from the system too
}

TEST_F(HooksTest, LaterProceduresRunFirstAndTheirResultWins) {
    InstallThreadHook(htCBT, Recorder1);
    InstallThreadHook(htCBT, Refuser2);
    // Refuser2 sees 0 and sets 1; Recorder1 then sees 1 and leaves it, so a keeps the focus.
    EXPECT_EQ(SetFocus(b), nullptr);  // the hook answered 1: focus refused
    EXPECT_EQ(GetFocus(), a);
    EXPECT_EQ(hookCalls, (std::vector<std::string>{"second", "first"}));
    EXPECT_EQ(resultsSeen, (std::vector<LRESULT>{0, 1}));
    EXPECT_EQ(nextHookCalls, 1);  // the chain is always called, its 0 loses to the 1

    RemoveThreadHook(Refuser2);
    EXPECT_EQ(SetFocus(b), a);
    EXPECT_EQ(GetFocus(), b);
}

TEST_F(HooksTest, AFailingProcedureIsReportedAndTheOthersStillRun) {
    int reported = 0;
    Application->SetOnException([&](TObject*, const std::exception&) { ++reported; });
    InstallThreadHook(htCBT, Recorder1);
    InstallThreadHook(htCBT, Thrower);
    // Thrower runs first and leaves the result at 0, so the focus moves although a procedure
    // failed.
    EXPECT_EQ(SetFocus(b), a);
    EXPECT_EQ(reported, 1);
    EXPECT_EQ(hookCalls, (std::vector<std::string>{"first"}));
}

TEST_F(HooksTest, ProceduresRemovedDuringDispatchAreSkipped) {
    InstallThreadHook(htCBT, Recorder1);
    InstallThreadHook(htCBT, RemovesTheFirst);
    SetFocus(b);
    EXPECT_EQ(hookCalls, (std::vector<std::string>{"remover"}));  // the first was removed before its turn
    EXPECT_EQ(Hook(htCBT)->Count(), 1);

    // The last procedure removes itself: the system hook goes in the middle of its own event,
    // and the chain call after it stays safe.
    RemoveThreadHook(RemovesTheFirst);
    hookCalls.clear();
    InstallThreadHook(htCBT, RemovesItself);
    nextHookCalls = 0;
    SetFocus(a);
    EXPECT_EQ(hookCalls, (std::vector<std::string>{"self"}));
    EXPECT_EQ(Hook(htCBT)->Handle(), nullptr);
    EXPECT_EQ(GetFocus(), a);
    SetFocus(b);
    EXPECT_EQ(hookCalls.size(), 1u);
}

TEST(HookController, ShutDownWithAProcedureStillListedIsAnAssertion) {
    dxTouchFinalization();  // the touch unit's own procedure leaves first, as at shut-down
    InstallThreadHook(htKeyboard, MouseWatcher);
    EXPECT_THROW(dxHooksFinalization(), EAssertionFailed);
    ASSERT_NE(dxHookController(), nullptr);  // kept
    RemoveThreadHook(MouseWatcher);
    dxHooksFinalization();
    EXPECT_EQ(dxHookController(), nullptr);
    InstallThreadHook(htKeyboard, MouseWatcher);  // nothing to install into: ignored
    dxHooksInitialization();
    // Zero shows that the install made without a controller was dropped, not saved for the next
    // one.
    EXPECT_EQ(dxHookController()->Hooks(htKeyboard)->Count(), 0);
    // The controller must exist before the touch unit can list its procedure, the one counted
    // under htWndProc.
    dxTouchInitialization();
    EXPECT_EQ(dxHookController()->Hooks(htWndProc)->Count(), 1);
}
