/*
 * Pins down how windows behave towards the programs using them: the messages of creation, moving
 * and destruction, answers to stale handles, queue filtering, hooks, calls between threads and the
 * non-client metrics. In the window tests the fixture's procedure logs what it receives and offers
 * it to Handler, which answers a message itself by returning true and filling in the result, or
 * leaves it to the default by returning false. Tests clear Log before a step whose messages they
 * compare. The last two tests change shared metrics and put them back.
 */
#include "WindowsTestSupport.h"

#include "platform/rtl/Threads.h"
#include "platform/win/SysMetrics.h"

#include <thread>

namespace {

using WindowsBasics = WindowsTest;

TEST_F(WindowsBasics, CreationSendsItsMessagesInOrderWithTheCreationParameters) {
    int param = 42;
    void* seen = nullptr;
    Handler = [&](HWND, UINT m, WPARAM, LPARAM l, LRESULT&) {
        // lParam points to the creation structure, which is there for the length of the message,
        // so the pointer it carries is copied out here. Returning false lets the creation go on.
        if (m == WM_CREATE) seen = reinterpret_cast<CREATESTRUCT*>(l)->lpCreateParams;
        return false;
    };
    HWND h = CreateWindowEx(WS_EX_CLIENTEDGE, u"TestWindow", u"Caption", WS_POPUP, 10, 20, 200, 100, nullptr, nullptr,
                            nullptr, &param);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(seen, &param);
    EXPECT_EQ(Messages(h), (std::vector<UINT>{WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE}));
    // The default WM_NCCALCSIZE leaves the client edge out of the client area.
    TRect client, window;
    GetClientRect(h, &client);
    GetWindowRect(h, &window);
    // The client edge takes 2 pixels on each side: 200 - 4 = 196 and 100 - 4 = 96.
    EXPECT_EQ(client, Rect(0, 0, 196, 96));
    EXPECT_EQ(window, Rect(10, 20, 210, 120));
    Char text[32];
    EXPECT_EQ(GetWindowText(h, text, 32), 7);
    EXPECT_EQ(String(text), u"Caption");
}

TEST_F(WindowsBasics, CreationRefusedByTheProcedureLeavesNoWindow) {
    struct Case {
        UINT message;
        LRESULT answer;
    };
    // The two messages refuse in different ways: WM_NCCREATE with FALSE, WM_CREATE with -1. A zero
    // from WM_CREATE would let the window through.
    for (Case c : {Case{WM_NCCREATE, FALSE}, Case{WM_CREATE, -1}}) {
        Handler = [&](HWND, UINT m, WPARAM, LPARAM, LRESULT& r) {
            if (m != c.message) return false;
            r = c.answer;
            return true;
        };
        EXPECT_EQ(Top(0, 0, 10, 10), nullptr) << c.message;
        // A window refused halfway must be taken apart again, not left behind under a lost handle.
        EXPECT_EQ(WindowCount(), 0u) << c.message;
    }
}

TEST_F(WindowsBasics, BadCreationArgumentsAreRefused) {
    HWND stale = Top(0, 0, 10, 10);
    DestroyWindow(stale);
    EXPECT_EQ(CreateWindowEx(0, u"NoSuchClass", nullptr, WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_DOES_NOT_EXIST));
    EXPECT_EQ(Child(nullptr, 0, 0, 1, 1), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TLW_WITH_WSCHILD));
    EXPECT_EQ(Child(stale, 0, 0, 1, 1), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_EQ(WindowCount(), 0u);
}

// WM_DESTROY runs down the tree while the children still exist; WM_NCDESTROY runs back up, so a
// window gets its own after those of its children.
TEST_F(WindowsBasics, DestructionSendsDestroyParentFirstAndNcDestroyChildrenFirst) {
    HWND parent = Top(0, 0, 100, 100);
    HWND a = Child(parent, 0, 0, 10, 10);
    HWND b = Child(a, 0, 0, 5, 5);
    Log.clear();
    EXPECT_TRUE(DestroyWindow(parent));
    std::vector<std::pair<HWND, UINT>> order;
    for (auto& m : Log)
        if (m.message == WM_DESTROY || m.message == WM_NCDESTROY) order.push_back({m.hwnd, m.message});
    EXPECT_EQ(order, (std::vector<std::pair<HWND, UINT>>{{parent, WM_DESTROY},
                                                          {a, WM_DESTROY},
                                                          {b, WM_DESTROY},
                                                          {b, WM_NCDESTROY},
                                                          {a, WM_NCDESTROY},
                                                          {parent, WM_NCDESTROY}}));
    EXPECT_EQ(WindowCount(), 0u);
}

TEST_F(WindowsBasics, OwnedWindowsGoBeforeTheirOwner) {
    HWND owner = Top(0, 0, 100, 100);
    // For a popup the parent argument names the owner, which GetParent then gives back as well.
    HWND owned = CreateWindowEx(0, u"TestWindow", nullptr, WS_POPUP, 0, 0, 10, 10, owner, nullptr, nullptr, nullptr);
    EXPECT_EQ(GetWindow(owned, GW_OWNER), owner);
    EXPECT_EQ(GetParent(owned), owner);
    Log.clear();
    DestroyWindow(owner);
    EXPECT_FALSE(IsWindow(owned));
    EXPECT_EQ(Log.front().hwnd, owned);
}

TEST_F(WindowsBasics, StaleAndForgedHandlesAreRefused) {
    HWND h = Top(0, 0, 10, 10);
    DestroyWindow(h);
    HWND forged = reinterpret_cast<HWND>(NativeUInt(0x12345678));
    // One handle was valid once and the other was never given out; the calls have to answer with
    // their failure values instead of following the handle.
    for (HWND bad : {h, forged}) {
        TRect r;
        TPoint p;
        Char text[8];
        // Zero is also a normal SendMessage result, so only the error code tells a refusal apart,
        // and an old code must not pass for it.
        SetLastError(0);
        EXPECT_EQ(SendMessage(bad, WM_USER, 0, 0), 0);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
        EXPECT_FALSE(IsWindow(bad));
        EXPECT_FALSE(PostMessage(bad, WM_USER, 0, 0));
        EXPECT_FALSE(GetWindowRect(bad, &r));
        EXPECT_FALSE(ClientToScreen(bad, &p));
        EXPECT_FALSE(SetWindowPos(bad, nullptr, 0, 0, 1, 1, 0));
        EXPECT_FALSE(ShowWindow(bad, SW_SHOW));
        EXPECT_FALSE(DestroyWindow(bad));
        EXPECT_EQ(GetWindowLongPtr(bad, GWL_STYLE), 0);
        EXPECT_EQ(SetWindowLongPtr(bad, GWLP_USERDATA, 1), 0);
        EXPECT_EQ(GetWindowText(bad, text, 8), 0);
        EXPECT_EQ(GetDC(bad), nullptr);
        EXPECT_FALSE(InvalidateRect(bad, nullptr, TRUE));
        EXPECT_EQ(SetFocus(bad), nullptr);
        EXPECT_EQ(SetCapture(bad), nullptr);
        EXPECT_EQ(SetTimer(bad, 1, 100, nullptr), 0u);
        EXPECT_EQ(GetParent(bad), nullptr);
        EXPECT_EQ(MapWindowPoints(bad, nullptr, &p, 1), 0);
    }
}

TEST_F(WindowsBasics, SendCallsAtOncePostWaitsForTheLoop) {
    HWND h = Top(0, 0, 10, 10);
    Handler = [](HWND, UINT m, WPARAM w, LPARAM, LRESULT& r) {
        if (m != WM_USER) return false;
        r = static_cast<LRESULT>(w * 2);
        return true;
    };
    Log.clear();
    EXPECT_EQ(SendMessage(h, WM_USER, 21, 0), 42);
    EXPECT_EQ(Messages(h), std::vector<UINT>{WM_USER});
    EXPECT_TRUE(PostMessage(h, WM_USER + 1, 0, 0));
    EXPECT_TRUE(PostMessage(h, WM_USER + 2, 0, 0));
    EXPECT_EQ(Log.size(), 1u);
    Pump();
    // The log was not emptied since the send, so that message leads the list. Only leaves out
    // others that the loop may deliver.
    EXPECT_EQ(Only({WM_USER, WM_USER + 1, WM_USER + 2}, h), (std::vector<UINT>{WM_USER, WM_USER + 1, WM_USER + 2}));
}

TEST_F(WindowsBasics, PeekFiltersByWindowAndRangeAndQuitComesAfterPostedMessages) {
    HWND a = Top(0, 0, 10, 10);
    HWND b = Top(0, 0, 10, 10);
    HWND aChild = Child(a, 0, 0, 5, 5);
    // Clears what creation queued, so the peeks below see just what the test posts.
    Pump();
    // Posted first but handed out last: quitting is a flag looked at when no posted message is
    // left, not an entry in the queue.
    PostQuitMessage(3);
    PostMessage(b, WM_USER + 1, 0, 0);
    PostMessage(aChild, WM_USER + 2, 0, 0);
    PostMessage(nullptr, WM_USER + 3, 0, 0);
    MSG msg;
    // A window filter takes the window's children's messages, not other windows'.
    ASSERT_TRUE(PeekMessage(&msg, a, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_USER + 2u);
    EXPECT_TRUE(PeekMessage(&msg, HWND_THREADMESSAGES, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 3u);
    EXPECT_EQ(msg.hwnd, nullptr);
    // PM_NOREMOVE left this message queued above; the range now takes it out ahead of the older
    // one for b.
    EXPECT_TRUE(PeekMessage(&msg, nullptr, WM_USER + 2, WM_USER + 2, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, aChild);
    EXPECT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 1u);
    // GetMessage answers FALSE for WM_QUIT, with the exit code 3 in wParam; after that the flag is
    // spent, so the next peek finds nothing.
    EXPECT_EQ(GetMessage(&msg, nullptr, 0, 0), FALSE);
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 3u);
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_FALSE(PeekMessage(nullptr, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(WindowsBasics, ProcedureReplacementAndRestoration) {
    // A window procedure is a plain function and cannot capture, so what it needs is static, and
    // seen is emptied by hand.
    static WNDPROC original;
    static std::vector<UINT> seen;
    seen.clear();
    struct Sub {
        static LRESULT Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
            seen.push_back(m);
            if (m == WM_USER) return 7;
            return CallWindowProc(original, h, m, w, l);
        }
    };
    HWND h = Top(0, 0, 10, 10);
    original = reinterpret_cast<WNDPROC>(SetWindowLongPtr(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Sub::Proc)));
    EXPECT_EQ(original, &WindowsTest::CALLBACK_Proc);
    EXPECT_EQ(GetWindowLongPtr(h, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&Sub::Proc));
    Log.clear();
    // Answered by the replacement without passing it on, which is why Log lacks it below.
    EXPECT_EQ(SendMessage(h, WM_USER, 0, 0), 7);
    EXPECT_EQ(SendMessage(h, WM_USER + 1, 0, 0), 0);
    EXPECT_EQ(seen, (std::vector<UINT>{WM_USER, WM_USER + 1}));
    EXPECT_EQ(Messages(h), std::vector<UINT>{WM_USER + 1});  // passed on to the original
    SetWindowLongPtr(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
    seen.clear();
    SendMessage(h, WM_USER, 0, 0);
    EXPECT_TRUE(seen.empty());
    // A null procedure is refused, and the 32-bit form cannot hold a procedure's address.
    EXPECT_EQ(SetWindowLongPtr(h, GWLP_WNDPROC, 0), 0);
    EXPECT_EQ(GetWindowLongPtr(h, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(original));
    EXPECT_EQ(GetWindowLong(h, GWL_WNDPROC), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));
}

TEST_F(WindowsBasics, WindowDataAndStyles) {
    WNDCLASSEX wc;
    wc.lpfnWndProc = CALLBACK_Proc;
    wc.lpszClassName = u"WithExtra";
    wc.cbWndExtra = 16;
    ASSERT_NE(RegisterClassEx(&wc), 0);
    EXPECT_EQ(RegisterClassEx(&wc), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));
    HWND h = Top(0, 0, 10, 10, WS_POPUP, 0, u"WithExtra");
    // The extra bytes start as zero, so the old value is 0. Offset 8 is the last that holds 8
    // bytes within the 16.
    EXPECT_EQ(SetWindowLongPtr(h, 8, 0x1234), 0);
    EXPECT_EQ(GetWindowLongPtr(h, 8), 0x1234);
    EXPECT_EQ(GetWindowLongPtr(h, 9), 0);  // would read past the extra bytes
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));
    // A 32-bit value at 13 would end at byte 17, one past the extra bytes.
    EXPECT_EQ(SetWindowLong(h, 13, 1), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));
    SetWindowLongPtr(h, GWLP_USERDATA, 99);
    EXPECT_EQ(GetWindowLongPtr(h, GWLP_USERDATA), 99);
    Log.clear();
    SetWindowLongPtr(h, GWL_EXSTYLE, WS_EX_TOOLWINDOW);
    EXPECT_EQ(Messages(h), (std::vector<UINT>{WM_STYLECHANGING, WM_STYLECHANGED}));
    EXPECT_EQ(GetWindowLongPtr(h, GWL_EXSTYLE), static_cast<LONG_PTR>(WS_EX_TOOLWINDOW));
    // A class stays registered while a window of it exists; once h is gone, the name is matched
    // without regard to case.
    EXPECT_FALSE(UnregisterClass(u"WithExtra", nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_HAS_WINDOWS));
    DestroyWindow(h);
    EXPECT_TRUE(UnregisterClass(u"withextra", nullptr));
    WNDCLASSEX info;
    EXPECT_FALSE(GetClassInfoEx(nullptr, u"WithExtra", &info));
}

TEST_F(WindowsBasics, TreeRelations) {
    HWND top = Top(0, 0, 100, 100);
    HWND a = Child(top, 0, 0, 10, 10);
    HWND b = Child(top, 0, 0, 10, 10);
    HWND deep = Child(b, 0, 0, 5, 5);
    EXPECT_EQ(GetParent(a), top);
    EXPECT_EQ(GetParent(top), nullptr);
    // A new child goes below its elder siblings, so the walk runs in the order they were made.
    EXPECT_EQ(GetWindow(top, GW_CHILD), a);
    EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
    EXPECT_EQ(GetWindow(b, GW_HWNDPREV), a);
    EXPECT_EQ(GetWindow(a, GW_HWNDLAST), b);
    EXPECT_EQ(GetAncestor(deep, GA_ROOT), top);
    // GA_PARENT goes up to the desktop where GetParent gives null.
    EXPECT_EQ(GetAncestor(top, GA_PARENT), GetDesktopWindow());
    EXPECT_TRUE(IsChild(top, deep));
    EXPECT_FALSE(IsChild(a, deep));
    std::vector<HWND> found;
    // The lambda captures nothing, as a callback must, and gets the vector through the LPARAM. Its
    // TRUE asks for the next window.
    EnumChildWindows(
        top, [](HWND h, LPARAM l) { reinterpret_cast<std::vector<HWND>*>(l)->push_back(h); return TRUE; },
        reinterpret_cast<LPARAM>(&found));
    EXPECT_EQ(found, (std::vector<HWND>{a, b, deep}));
    // A window cannot move under its own descendant.
    EXPECT_EQ(SetParent(b, deep), nullptr);
    EXPECT_EQ(SetParent(deep, a), b);
    EXPECT_EQ(GetParent(deep), a);
    SetWindowText(top, u"Main");
    EXPECT_EQ(FindWindow(u"testwindow", u"Main"), top);
}

TEST_F(WindowsBasics, PositionChangesGoThroughChangingAndChanged) {
    HWND h = Top(0, 0, 100, 100, WS_POPUP);
    Handler = [](HWND, UINT m, WPARAM, LPARAM l, LRESULT&) {
        // The procedure may alter the position on its way.
        if (m == WM_WINDOWPOSCHANGING) reinterpret_cast<WINDOWPOS*>(l)->cx = 50;
        return false;
    };
    Log.clear();
    // The handler cuts the width to 50, so the window becomes 50 x 40 at (10, 20): its right edge
    // is 10 + 50 and its bottom 20 + 40.
    SetWindowPos(h, nullptr, 10, 20, 300, 40, SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(Messages(h), (std::vector<UINT>{WM_WINDOWPOSCHANGING, WM_NCCALCSIZE, WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE}));
    TRect r;
    GetWindowRect(h, &r);
    EXPECT_EQ(r, Rect(10, 20, 60, 60));
    // WM_SIZE comes last and carries the client size, here equal to the window's since the popup
    // has no frame.
    EXPECT_EQ(Log.back().lParam, MAKELPARAM(50, 40));
    Log.clear();
    MoveWindow(h, 30, 20, 50, 40, TRUE);  // a move alone: no WM_SIZE
    EXPECT_EQ(Only({WM_MOVE, WM_SIZE}, h), std::vector<UINT>{WM_MOVE});
}

TEST_F(WindowsBasics, TopmostWindowsStayAboveOthers) {
    HWND topmost = Top(0, 0, 10, 10, WS_POPUP, WS_EX_TOPMOST);
    HWND normal = Top(0, 0, 10, 10, WS_POPUP);
    EXPECT_EQ(GetTopWindow(nullptr), topmost);
    // HWND_TOP raises a window only among those of its own kind, so the topmost one stays above.
    // The zero position and size are ignored because of the flags.
    SetWindowPos(normal, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(GetTopWindow(nullptr), topmost);
    // Moves the window into the topmost group, above the one already there, and sets its style
    // bit; HWND_NOTOPMOST puts it back below that group.
    SetWindowPos(normal, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(GetTopWindow(nullptr), normal);
    EXPECT_TRUE(GetWindowLongPtr(normal, GWL_EXSTYLE) & WS_EX_TOPMOST);
    SetWindowPos(normal, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(GetTopWindow(nullptr), topmost);
}

TEST_F(WindowsBasics, ShowEnableAndTextMessages) {
    HWND top = Top(0, 0, 100, 100, WS_POPUP);
    HWND child = Child(top, 0, 0, 10, 10);
    EXPECT_FALSE(IsWindowVisible(child));  // the parent is hidden
    Log.clear();
    // ShowWindow answers whether the window was visible before, not whether it worked, hence FALSE
    // here and TRUE for the hiding.
    EXPECT_FALSE(ShowWindow(top, SW_SHOWNA));
    EXPECT_EQ(Only({WM_SHOWWINDOW, WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED}, top),
              (std::vector<UINT>{WM_SHOWWINDOW, WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED}));
    EXPECT_TRUE(IsWindowVisible(child));
    EXPECT_TRUE(ShowWindow(top, SW_HIDE));
    EXPECT_FALSE(IsWindowVisible(top));
    Log.clear();
    // Answers whether the window was disabled before: FALSE the first time, TRUE the second.
    EXPECT_FALSE(EnableWindow(child, FALSE));
    EXPECT_EQ(Messages(child), (std::vector<UINT>{WM_CANCELMODE, WM_ENABLE}));
    EXPECT_FALSE(IsWindowEnabled(child));
    EXPECT_TRUE(EnableWindow(child, FALSE));  // already disabled: nothing sent
    EXPECT_EQ(Messages(child).size(), 2u);
    SetWindowText(child, u"abcdef");
    EXPECT_EQ(GetWindowTextLength(child), 6);
    Char small[4];
    EXPECT_EQ(GetWindowText(child, small, 4), 3);
    EXPECT_EQ(String(small), u"abc");
}

TEST_F(WindowsBasics, CoordinatesAndHitTesting) {
    HWND top = Top(100, 50, 200, 200, WS_POPUP | WS_VISIBLE | WS_BORDER);
    HWND child = Child(top, 10, 10, 50, 50, WS_CHILD | WS_VISIBLE, WS_EX_CLIENTEDGE);
    HWND glass = Child(top, 100, 100, 50, 50);
    Handler = [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT& r) {
        if (h != glass || m != WM_NCHITTEST) return false;
        // HTTRANSPARENT makes the search go on to the window underneath, here the parent.
        r = HTTRANSPARENT;
        return true;
    };
    TPoint p{0, 0};
    ClientToScreen(child, &p);
    // The parent's position, its 1-pixel border, the child's offset and its 2-pixel client edge
    // add up to (113, 63).
    EXPECT_EQ(p, (TPoint{100 + 1 + 10 + 2, 50 + 1 + 10 + 2}));
    ScreenToClient(top, &p);
    // The client area of top starts at (101, 51), so the point is (12, 12) there; the mapped (5,
    // 5) becomes (17, 17) by the same offset.
    EXPECT_EQ(p, (TPoint{12, 12}));
    TPoint pts[2] = {{0, 0}, {5, 5}};
    MapWindowPoints(child, top, pts, 2);
    EXPECT_EQ(pts[1], (TPoint{17, 17}));
    // In top's client area this is (24, 24), within the child's 10 to 60.
    EXPECT_EQ(WindowFromPoint({125, 75}), child);
    EXPECT_EQ(WindowFromPoint({220, 170}), top);  // through the transparent child
    EXPECT_EQ(WindowFromPoint({5, 5}), nullptr);
    // This search goes by rectangles and asks no window for a hit test, so it finds the child that
    // WindowFromPoint looked through.
    EXPECT_EQ(ChildWindowFromPointEx(top, {120, 120}, CWP_ALL), glass);
    EXPECT_EQ(ChildWindowFromPointEx(top, {5, 5}, CWP_ALL), top);
    EXPECT_EQ(ChildWindowFromPointEx(top, {500, 5}, CWP_ALL), nullptr);
    EnableWindow(child, FALSE);
    // A disabled window is passed over, so the same point now gives the parent.
    EXPECT_EQ(WindowFromPoint({125, 75}), top);
}

// Hooks

struct HookLog {
    // Static because hook procedures are plain functions. Tests share the list, so they clear it
    // before relying on it.
    static inline std::vector<std::string> entries;
    static inline HHOOK first = nullptr, second = nullptr;
    static LRESULT CallWnd(int code, WPARAM w, LPARAM l) {
        auto* info = reinterpret_cast<CWPSTRUCT*>(l);
        // Leaves out the system's own messages and writes the distance from WM_USER, so WM_USER +
        // 1 reads "call 1".
        if (info->message >= WM_USER) entries.push_back("call " + std::to_string(info->message - WM_USER));
        return CallNextHookEx(first, code, w, l);
    }
    // Runs after the procedure, so the structure holds its result as well.
    static LRESULT CallWndRet(int code, WPARAM w, LPARAM l) {
        auto* info = reinterpret_cast<CWPRETSTRUCT*>(l);
        if (info->message >= WM_USER) entries.push_back("ret " + std::to_string(info->lResult));
        return CallNextHookEx(first, code, w, l);
    }
    static LRESULT GetMsg(int code, WPARAM w, LPARAM l) {
        // Points to the message about to be handed to the loop, so writing to it changes what is
        // dispatched.
        auto* msg = reinterpret_cast<MSG*>(l);
        if (msg->message >= WM_USER) {
            entries.push_back("get " + std::to_string(msg->message - WM_USER));
            msg->wParam = 77;  // a hook may change the message on its way
        }
        return CallNextHookEx(first, code, w, l);
    }
    static LRESULT Newer(int code, WPARAM w, LPARAM l) {
        entries.push_back("newer");
        // Without this call the older hook would not run: a hook decides whether the chain goes
        // on.
        return CallNextHookEx(second, code, w, l);
    }
    static LRESULT Older(int, WPARAM, LPARAM) {
        entries.push_back("older");
        return 0;
    }
    // A nonzero answer to HCBT_CREATEWND prevents the window; other events are let through.
    static LRESULT BlockCreate(int code, WPARAM, LPARAM) { return code == HCBT_CREATEWND ? 1 : 0; }
};

TEST_F(WindowsBasics, HooksSeeSentMessagesAroundTheProcedureAndPostedOnesOnRetrieval) {
    HookLog::entries.clear();
    HWND h = Top(0, 0, 10, 10);
    Handler = [](HWND, UINT m, WPARAM w, LPARAM, LRESULT& r) {
        if (m < WM_USER) return false;
        r = static_cast<LRESULT>(w);
        return true;
    };
    HHOOK a = SetWindowsHookEx(WH_CALLWNDPROC, HookLog::CallWnd, nullptr, 0);
    HHOOK b = SetWindowsHookEx(WH_CALLWNDPROCRET, HookLog::CallWndRet, nullptr, 0);
    HHOOK c = SetWindowsHookEx(WH_GETMESSAGE, HookLog::GetMsg, nullptr, 0);
    SendMessage(h, WM_USER + 1, 5, 0);
    PostMessage(h, WM_USER + 2, 5, 0);
    Log.clear();
    Pump();
    // The posted message gives "get 2" alone: dispatching it is not a send, so neither of the
    // other two hooks sees it.
    EXPECT_EQ(HookLog::entries, (std::vector<std::string>{"call 1", "ret 5", "get 2"}));
    auto posted = std::find_if(Log.begin(), Log.end(), [](const TLogged& m) { return m.message == WM_USER + 2; });
    ASSERT_NE(posted, Log.end());
    EXPECT_EQ(posted->wParam, 77u);
    for (HHOOK hook : {a, b, c}) EXPECT_TRUE(UnhookWindowsHookEx(hook));
    EXPECT_FALSE(UnhookWindowsHookEx(a));
    HookLog::entries.clear();
    SendMessage(h, WM_USER + 1, 5, 0);
    EXPECT_TRUE(HookLog::entries.empty());
}

TEST_F(WindowsBasics, TheNewestHookRunsFirstAndPassesOn) {
    HookLog::entries.clear();
    HookLog::second = SetWindowsHookEx(WH_GETMESSAGE, HookLog::Older, nullptr, 0);
    HookLog::second = SetWindowsHookEx(WH_GETMESSAGE, HookLog::Newer, nullptr, 0);
    // A message without a window passes the hooks too. One retrieval gives one entry from each.
    PostMessage(nullptr, WM_USER, 0, 0);
    Pump();
    EXPECT_EQ(HookLog::entries, (std::vector<std::string>{"newer", "older"}));
    EXPECT_EQ(SetWindowsHookEx(99, HookLog::Older, nullptr, 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HOOK_FILTER));
    EXPECT_EQ(SetWindowsHookEx(WH_CBT, nullptr, nullptr, 0), nullptr);
}

TEST_F(WindowsBasics, ACbtHookCanPreventCreation) {
    HHOOK hook = SetWindowsHookEx(WH_CBT, HookLog::BlockCreate, nullptr, 0);
    EXPECT_EQ(Top(0, 0, 10, 10), nullptr);
    // Blocked before the first message, so the procedure never heard of the window.
    EXPECT_TRUE(Log.empty());
    UnhookWindowsHookEx(hook);
    EXPECT_NE(Top(0, 0, 10, 10), nullptr);
}

TEST_F(WindowsBasics, MessagesSentFromAnotherThreadRunOnTheWindowsThread) {
    HWND h = Top(0, 0, 10, 10);
    Cardinal mine = GetCurrentThreadId();
    Cardinal ranOn = 0;
    Handler = [&](HWND, UINT m, WPARAM, LPARAM, LRESULT& r) {
        if (m != WM_USER) return false;
        // Records which thread ran the procedure; the nonzero result set next ends the waiting
        // loop below.
        ranOn = GetCurrentThreadId();
        r = 5;
        return true;
    };
    LRESULT result = 0;
    std::thread other([&] { result = SendMessage(h, WM_USER, 0, 0); });
    // A message sent from another thread runs here only while this thread looks at its queue. Each
    // peek gives it that chance; joining first would leave both threads waiting for each other.
    MSG msg;
    while (!result) PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
    other.join();
    EXPECT_EQ(result, 5);
    EXPECT_EQ(ranOn, mine);
}

TEST_F(WindowsBasics, NotifyMessagesRunAtOnceHereAndDoNotWaitFromAnotherThread) {
    HWND h = Top(0, 0, 10, 10);
    int handled = 0;
    Handler = [&](HWND, UINT m, WPARAM, LPARAM, LRESULT&) {
        if (m != WM_USER + 1) return false;
        ++handled;
        return true;
    };
    EXPECT_TRUE(SendNotifyMessage(h, WM_USER + 1, 0, 0));
    EXPECT_EQ(handled, 1) << "the calling thread's window gets it at once";
    BOOL sent = FALSE;
    std::thread other([&] { sent = SendNotifyMessage(h, WM_USER + 1, 0, 0); });
    // Joining before any peek would hang if SendNotifyMessage waited for the window's thread. The
    // count stays 1 until the loop below takes the message in.
    other.join();
    EXPECT_TRUE(sent) << "the other thread came back without the window's thread running";
    EXPECT_EQ(handled, 1);
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    EXPECT_EQ(handled, 2);
    EXPECT_FALSE(SendNotifyMessage(reinterpret_cast<HWND>(NativeInt(0x7777)), WM_USER + 1, 0, 0));
}

}  // namespace

namespace {

// The non-client metrics can be set, as the desktop's settings can, and are answered from then
// on; a structure of an unknown size is refused and changes nothing.
TEST(SystemParameters, NonClientMetricsCanBeSet) {
    NONCLIENTMETRICS original;
    ASSERT_TRUE(SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof(original), &original, 0));
    NONCLIENTMETRICS wanted = original;
    wanted.iCaptionHeight = 30;
    wanted.iScrollWidth = 21;
    wanted.lfMessageFont.lfHeight = -16;
    wanted.lfCaptionFont.lfWeight = 400;
    EXPECT_TRUE(SystemParametersInfo(SPI_SETNONCLIENTMETRICS, sizeof(wanted), &wanted, 0));
    NONCLIENTMETRICS got;
    ASSERT_TRUE(SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof(got), &got, 0));
    EXPECT_EQ(got.iCaptionHeight, 30);
    EXPECT_EQ(got.iScrollWidth, 21);
    EXPECT_EQ(got.lfMessageFont.lfHeight, -16);
    EXPECT_EQ(got.lfCaptionFont.lfWeight, 400);
    EXPECT_EQ(got.iMenuHeight, original.iMenuHeight);
    NONCLIENTMETRICS bad = original;
    // The size tells which form of the structure was passed; 12 fits none, so the call fails and
    // the caption height stays 30.
    bad.cbSize = 12;
    SetLastError(0);
    EXPECT_FALSE(SystemParametersInfo(SPI_SETNONCLIENTMETRICS, sizeof(bad), &bad, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    ASSERT_TRUE(SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof(got), &got, 0));
    EXPECT_EQ(got.iCaptionHeight, 30);
    // The metrics outlive this test, so they go back; the next one expects the classic values at
    // its start.
    EXPECT_TRUE(SystemParametersInfo(SPI_SETNONCLIENTMETRICS, sizeof(original), &original, 0));
    ASSERT_TRUE(SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof(got), &got, 0));
    EXPECT_EQ(got.iCaptionHeight, original.iCaptionHeight);
    EXPECT_EQ(got.lfCaptionFont.lfWeight, original.lfCaptionFont.lfWeight);
}

// The sizes the system metrics answer are those of the non-client metrics in force: a caption
// or a menu bar one pixel taller than its buttons, a sizing frame of the border plus the fixed
// frame, scroll bars as wide as set, and the sizes built on those.
TEST(SystemParameters, SystemMetricsFollowTheNonClientMetricsSet) {
    NONCLIENTMETRICS original;
    ASSERT_TRUE(SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof(original), &original, 0));
    // Puts the metrics back however the test ends, including a failed ASSERT, which returns early.
    TScopeGuard restore([&] { SystemParametersInfo(SPI_SETNONCLIENTMETRICS, sizeof(original), &original, 0); });
    struct Case {
        int index;
        // Expected answers before and after the new metrics are set. The sums behind some of them:
        // caption 18 + 1 = 19 and 30 + 1 = 31; sizing frame 1 + 3 = 4 and 2 + 3 = 5; full-screen
        // height 1080 - 30 - 19 = 1031 and 1080 - 30 - 31 = 1019; least height 19 + 2 x 4 = 27 and
        // 31 + 2 x 5 = 41.
        int classic, set;
    };
    // Set: border 2, scroll bars 21 wide and 20 high, caption buttons 25 x 30, small caption
    // buttons 14 x 17, menu buttons 22 x 24. The screen is 1920 x 1080 with a 30-pixel task bar.
    const Case cases[] = {
        {SM_CXVSCROLL, 16, 21},    {SM_CXHSCROLL, 16, 21},   {SM_CXHTHUMB, 16, 21},
        {SM_CYHSCROLL, 16, 20},    {SM_CYVSCROLL, 16, 20},   {SM_CYVTHUMB, 16, 20},
        {SM_CXSIZE, 18, 25},       {SM_CYSIZE, 18, 30},      {SM_CYCAPTION, 19, 31},
        {SM_CXSMSIZE, 12, 14},     {SM_CYSMSIZE, 15, 17},    {SM_CYSMCAPTION, 16, 18},
        {SM_CXMENUSIZE, 18, 22},   {SM_CYMENUSIZE, 18, 24},  {SM_CYMENU, 19, 25},
        {SM_CXFRAME, 4, 5},        {SM_CYFRAME, 4, 5},       {SM_CXDLGFRAME, 3, 3},
        {SM_CYFULLSCREEN, 1031, 1019},
        {SM_CYMIN, 27, 41},        {SM_CYMINTRACK, 27, 41},
        {SM_CXMAXIMIZED, 1928, 1930}, {SM_CYMAXIMIZED, 1058, 1060},
        {SM_CXMAXTRACK, 1932, 1934},  {SM_CYMAXTRACK, 1092, 1094},
    };
    for (const auto& c : cases) EXPECT_EQ(GetSystemMetrics(c.index), c.classic) << "classic, index " << c.index;
    NONCLIENTMETRICS wanted = original;
    wanted.iBorderWidth = 2;
    wanted.iScrollWidth = 21;
    wanted.iScrollHeight = 20;
    wanted.iCaptionWidth = 25;
    wanted.iCaptionHeight = 30;
    wanted.iSmCaptionWidth = 14;
    wanted.iSmCaptionHeight = 17;
    wanted.iMenuWidth = 22;
    wanted.iMenuHeight = 24;
    ASSERT_TRUE(SystemParametersInfo(SPI_SETNONCLIENTMETRICS, sizeof(wanted), &wanted, 0));
    // The same indexes again: no answer may be remembered from the first pass.
    for (const auto& c : cases) EXPECT_EQ(GetSystemMetrics(c.index), c.set) << "set, index " << c.index;
    // What was set is answered back as set, not rebuilt from the metrics.
    NONCLIENTMETRICS got;
    ASSERT_TRUE(SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof(got), &got, 0));
    EXPECT_EQ(got.iCaptionHeight, 30);
    EXPECT_EQ(got.iScrollHeight, 20);
    EXPECT_EQ(got.iBorderWidth, 2);
}

}  // namespace
