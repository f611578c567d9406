/*
 * Feeds made-up keys, mouse moves, clicks and wheel turns into the window system and checks which
 * windows hear of them, in what order and with what parameters. Injected input waits in a queue
 * until Pump delivers it, though the cursor shape and the asynchronous key state change at once.
 * Messages reaching the test windows are gathered in Log, which Only filters by message and
 * window, and Handler may answer a message in place of the default processing. Tests therefore
 * pump out what creating windows left behind and clear Log before the step they measure.
 */
#include "WindowsTestSupport.h"

namespace {

using WindowsInput = WindowsTest;

TEST_F(WindowsInput, ActivationAndFocusMessagesInOrder) {
    HWND first = Top(0, 0, 100, 100, WS_POPUP);
    HWND second = Top(200, 0, 100, 100, WS_POPUP);
    ShowWindow(first, SW_SHOW);
    EXPECT_EQ(GetActiveWindow(), first);
    EXPECT_EQ(GetFocus(), first);
    Log.clear();
    ShowWindow(second, SW_SHOW);
    std::vector<std::pair<HWND, UINT>> seen;
    // Showing a window sends many other messages, so only the four about activation and focus are
    // kept, still in the order they came.
    for (auto& m : Log)
        if (m.message == WM_NCACTIVATE || m.message == WM_ACTIVATE || m.message == WM_SETFOCUS || m.message == WM_KILLFOCUS)
            seen.push_back({m.hwnd, m.message});
    // The old window hears that it is inactive before the new one hears that it is active, and the
    // focus moves only after both.
    EXPECT_EQ(seen, (std::vector<std::pair<HWND, UINT>>{{first, WM_NCACTIVATE},
                                                         {first, WM_ACTIVATE},
                                                         {second, WM_NCACTIVATE},
                                                         {second, WM_ACTIVATE},
                                                         {first, WM_KILLFOCUS},
                                                         {second, WM_SETFOCUS}}));
    // Activation also raises the window to the top of the z-order.
    EXPECT_EQ(GetTopWindow(nullptr), second);
    // Destroying the active window hands activation on; the last one leaves the application inactive.
    DestroyWindow(second);
    EXPECT_EQ(GetActiveWindow(), first);
    Log.clear();
    DestroyWindow(first);
    EXPECT_EQ(GetActiveWindow(), nullptr);
    // With no window left to activate, the application as a whole is told once that it goes
    // inactive.
    EXPECT_EQ(Only({WM_ACTIVATEAPP}), std::vector<UINT>{WM_ACTIVATEAPP});
    EXPECT_EQ(Log[0].wParam, 0u);
}

TEST_F(WindowsInput, FocusMovesBetweenChildrenAndLeavesDisabledOrHiddenOnes) {
    HWND top = Top(0, 0, 100, 100);
    HWND a = Child(top, 0, 0, 10, 10);
    HWND b = Child(top, 20, 0, 10, 10);
    // SetFocus returns the window that had the focus before, here the top window, which got it
    // when it was activated.
    EXPECT_EQ(SetFocus(a), top);
    Log.clear();
    EXPECT_EQ(SetFocus(b), a);
    // An ASSERT, because the lines below index Log and must not run if a message is absent.
    ASSERT_EQ(Log.size(), 2u);
    EXPECT_EQ(Log[0].message, WM_KILLFOCUS);
    // Each message names the other side: the loser is told who gains the focus, and the winner who
    // lost it.
    EXPECT_EQ(Log[0].wParam, reinterpret_cast<WPARAM>(b));
    EXPECT_EQ(Log[1].message, WM_SETFOCUS);
    EXPECT_EQ(Log[1].wParam, reinterpret_cast<WPARAM>(a));
    // Disabling the focus window leaves no focus at all, while hiding it, further down, hands the
    // focus to the parent.
    EnableWindow(b, FALSE);
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_EQ(SetFocus(b), nullptr);  // refused
    SetFocus(a);
    ShowWindow(a, SW_HIDE);
    EXPECT_EQ(GetFocus(), top);  // the focus goes to the parent
}

TEST_F(WindowsInput, KeysGoToTheFocusWindowAndTranslateIntoCharacters) {
    HWND top = Top(0, 0, 100, 100);
    HWND edit = Child(top, 0, 0, 10, 10);
    SetFocus(edit);
    Pump();
    Log.clear();
    // Shift stays down around the first key only, so the A arrives as a capital character and the
    // digit is unshifted.
    InjectKey(VK_SHIFT, true);
    InjectKeyStroke('A');
    InjectKey(VK_SHIFT, false);
    InjectKeyStroke('1');
    Pump();
    std::vector<std::pair<UINT, WPARAM>> seen;
    for (auto& m : Log)
        if (m.hwnd == edit) seen.push_back({m.message, m.wParam});
    // Each WM_CHAR comes between its key's down and up, since it is made when the key-down message
    // is translated. Shift alone produces no character.
    EXPECT_EQ(seen, (std::vector<std::pair<UINT, WPARAM>>{{WM_KEYDOWN, VK_SHIFT},
                                                          {WM_KEYDOWN, 'A'},
                                                          {WM_CHAR, 'A'},
                                                          {WM_KEYUP, 'A'},
                                                          {WM_KEYUP, VK_SHIFT},
                                                          {WM_KEYDOWN, '1'},
                                                          {WM_CHAR, '1'},
                                                          {WM_KEYUP, '1'}}));
    // Alt turns keys into system keys; key state follows the retrieved messages.
    InjectKey(VK_MENU, true);
    InjectKey('X', true);
    // A negative value means the key is down. The asynchronous state changes with the injection,
    // while GetKeyState waits until the message has been retrieved.
    EXPECT_LT(GetAsyncKeyState('X'), 0);
    EXPECT_GE(GetKeyState('X'), 0);
    Log.clear();
    Pump();
    EXPECT_LT(GetKeyState('X'), 0);
    // Alt itself gives the first WM_SYSKEYDOWN, and X gives the second along with the one
    // WM_SYSCHAR.
    EXPECT_EQ(Only({WM_SYSKEYDOWN, WM_SYSCHAR}, edit), (std::vector<UINT>{WM_SYSKEYDOWN, WM_SYSKEYDOWN, WM_SYSCHAR}));
    InjectKey('X', false);
    InjectKey(VK_MENU, false);
    Pump();
    EXPECT_GE(GetKeyState('X'), 0);
}

TEST_F(WindowsInput, MouseMessagesCarryClientCoordinatesAndKeyStates) {
    HWND top = Top(100, 100, 100, 100);
    HWND child = Child(top, 10, 10, 50, 50);
    Pump();
    Log.clear();
    InjectMouseButton(VK_LBUTTON, true, {115, 120});
    InjectMouseMove({116, 121});
    InjectMouseButton(VK_LBUTTON, false, {116, 121});
    Pump();
    // The cursor shape is settled as the input arrives; the mouse messages wait in the queue.
    EXPECT_EQ(Only({WM_SETCURSOR}, child).size(), 4u);
    // Pressing at a new position first reports a move there, so the child sees a WM_MOUSEMOVE
    // ahead of the button message.
    EXPECT_EQ(Only({WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP}, child),
              (std::vector<UINT>{WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP}));
    for (auto& m : Log) {
        if (m.hwnd != child) continue;
        if (m.message == WM_LBUTTONDOWN) {
            EXPECT_EQ(m.wParam, MK_LBUTTON);
            // The child starts at 100 + 10 = 110 on the screen in both directions, so the point
            // (115, 120) is (5, 10) in its client area.
            EXPECT_EQ(m.lParam, MAKELPARAM(5, 10));
        }
        // The key state describes the moment after the event, so the released button is no longer
        // in it.
        if (m.message == WM_LBUTTONUP) {
            EXPECT_EQ(m.wParam, 0u);
        }
    }
    TPoint p;
    GetCursorPos(&p);
    EXPECT_EQ(p, (TPoint{116, 121}));
    MSG msg;
    // Nothing is left in the queue: every injected mouse message was delivered by the pump.
    EXPECT_FALSE(PeekMessage(&msg, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_NOREMOVE));
}

TEST_F(WindowsInput, DoubleClicksNeedTheClassStyleTheTimeAndTheDistance) {
    // One pair of clicks and a third: gap is the time between the first two in milliseconds, and
    // dx how far the pointer moves between them.
    struct Case {
        const Char* cls;
        UInt64 gap;
        int dx;
        bool dbl;       // the second click is a double click
        bool thirdDbl;  // the third one pairs with the second
    };
    // The limits are tried from both sides: 500 ms and 2 pixels still make a double click, 501 ms
    // or 3 pixels don't. When the second click fails to pair it counts as a first one, so the
    // third, at the same place and time, completes a double click. TestWindow never gets one.
    for (Case c : {Case{u"TestDblClk", 100, 0, true, false}, Case{u"TestDblClk", 500, 2, true, false},
                   Case{u"TestDblClk", 501, 0, false, true}, Case{u"TestDblClk", 100, 3, false, true},
                   Case{u"TestWindow", 100, 0, false, false}}) {
        HWND h = Top(0, 0, 50, 50, WS_POPUP | WS_VISIBLE, 0, c.cls);
        Pump();
        InjectMouseButton(VK_LBUTTON, true, {10, 10});
        InjectMouseButton(VK_LBUTTON, false, {10, 10});
        // Click times come from the test clock, so the gap is exact and nothing has to wait.
        AdvanceTestClock(c.gap);
        InjectMouseButton(VK_LBUTTON, true, {10 + c.dx, 10});
        InjectMouseButton(VK_LBUTTON, false, {10 + c.dx, 10});
        // A third click right away starts a new pair.
        InjectMouseButton(VK_LBUTTON, true, {10 + c.dx, 10});
        InjectMouseButton(VK_LBUTTON, false, {10 + c.dx, 10});
        // The clicks are still queued at this point, so clearing Log drops only earlier messages
        // and loses none of the buttons.
        Log.clear();
        Pump();
        std::vector<UINT> expected{WM_LBUTTONDOWN, c.dbl ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN,
                                   c.thirdDbl ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN};
        EXPECT_EQ(Only({WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}, h), expected) << c.gap << " " << c.dx;
        DestroyWindow(h);
        // Moves past the double-click time, so the first click of the next case can't pair with
        // the last one of this case.
        AdvanceTestClock(1000);
    }
    EXPECT_EQ(GetDoubleClickTime(), 500u);
}

TEST_F(WindowsInput, CaptureTakesEveryMouseMessageUntilReleased) {
    HWND top = Top(0, 0, 100, 100);
    HWND a = Child(top, 0, 0, 20, 20);
    HWND b = Child(top, 50, 50, 20, 20);
    Pump();
    // SetCapture returns the window that held the capture before, and there was none.
    EXPECT_EQ(SetCapture(a), nullptr);
    EXPECT_EQ(GetCapture(), a);
    Log.clear();
    // The point lies over b, so only the capture can bring the message to a.
    InjectMouseMove({60, 60});
    Pump();
    EXPECT_EQ(Only({WM_MOUSEMOVE}, a), std::vector<UINT>{WM_MOUSEMOVE});
    EXPECT_TRUE(Only({WM_MOUSEMOVE, WM_SETCURSOR}, b).empty());
    // Coordinates stay relative to the capturing window even outside it: a begins at (0, 0) and is
    // 20 wide, yet it is told (60, 60).
    EXPECT_EQ(Log.back().lParam, MAKELPARAM(60, 60));
    Log.clear();
    SetCapture(b);
    EXPECT_EQ(Messages(a), std::vector<UINT>{WM_CAPTURECHANGED});
    // The window losing the capture learns from lParam which window takes it.
    EXPECT_EQ(Log[0].lParam, reinterpret_cast<LPARAM>(b));
    // Disabling sends WM_CANCELMODE, whose default processing gives the capture up.
    EnableWindow(b, FALSE);
    EXPECT_EQ(GetCapture(), nullptr);
    SetCapture(a);
    // Destroying the holder must release the capture too, or later mouse input would go to a
    // window that is gone.
    DestroyWindow(a);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(WindowsInput, AClickActivatesThroughMouseActivate) {
    HWND first = Top(0, 0, 50, 50);
    HWND second = Top(100, 0, 50, 50);
    HWND inFirst = Child(first, 0, 0, 20, 20);
    Pump();
    // The window created last is the active one, so the click on first has something to change.
    EXPECT_EQ(GetActiveWindow(), second);
    // Answers only for the top window. The child's message is left to the default processing,
    // which passes the question on to its parent.
    Handler = [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT& r) {
        if (h != first || m != WM_MOUSEACTIVATE) return false;
        // Activates the window but discards the click, so no WM_LBUTTONDOWN may follow.
        r = MA_ACTIVATEANDEAT;
        return true;
    };
    Log.clear();
    InjectMouseButton(VK_LBUTTON, true, {5, 5});
    Pump();
    EXPECT_EQ(GetActiveWindow(), first);
    // The child asked its parent, which said to eat the click.
    EXPECT_EQ(Only({WM_MOUSEACTIVATE}, inFirst).size(), 1u);
    EXPECT_TRUE(Only({WM_LBUTTONDOWN}, inFirst).empty());
    // The loop below would pass without checking anything if no WM_ACTIVATE had arrived, so its
    // presence is required first.
    ASSERT_FALSE(Only({WM_ACTIVATE}, first).empty());
    for (auto& m : Log) {
        if (m.hwnd == first && m.message == WM_ACTIVATE) {
            // The low word tells activation by a click from activation by a call.
            EXPECT_EQ(LOWORD(m.wParam), WA_CLICKACTIVE);
        }
    }
}

TEST_F(WindowsInput, TheWheelGoesToTheFocusAndBubblesToTheParent) {
    HWND top = Top(0, 0, 100, 100);
    HWND child = Child(top, 0, 0, 20, 20);
    SetFocus(child);
    Pump();
    Log.clear();
    // The pointer at (50, 50) is outside the 20 by 20 child, so the child can only get the message
    // by having the focus.
    InjectMouseWheel(-WHEEL_DELTA, {50, 50});
    Pump();
    // Two messages for one turn: the child gets the first, and its default processing sends it on
    // to the parent.
    EXPECT_EQ(Only({WM_MOUSEWHEEL}), (std::vector<UINT>{WM_MOUSEWHEEL, WM_MOUSEWHEEL}));
    EXPECT_EQ(Only({WM_MOUSEWHEEL}, top).size(), 1u);
    for (auto& m : Log) {
        if (m.message == WM_MOUSEWHEEL) {
            // The delta is the signed high word, and it has to reach the parent unchanged, sign
            // included.
            EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(m.wParam), -WHEEL_DELTA);
        }
    }
}

TEST_F(WindowsInput, SetCursorUsesTheClassCursorAndNonClientHitsGetNonClientMessages) {
    HWND h = Top(0, 0, 100, 100, WS_POPUP | WS_VISIBLE | WS_THICKFRAME);
    Pump();
    // Starting with no cursor proves that the arrow seen next was set by the move.
    SetCursor(nullptr);
    InjectMouseMove({50, 50});
    EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_ARROW));
    // One pixel from the left edge lies on the sizing border, where the horizontal sizing cursor
    // replaces the class cursor.
    InjectMouseMove({1, 50});
    EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_SIZEWE));
    Log.clear();
    Pump();
    EXPECT_EQ(Only({WM_NCMOUSEMOVE}, h), std::vector<UINT>{WM_NCMOUSEMOVE});
    // A non-client message carries the hit-test code in wParam, where a client message would carry
    // the key states.
    EXPECT_EQ(Log.back().wParam, static_cast<WPARAM>(HTLEFT));
    // Only the standard cursor numbers can be loaded without a module. Any other gives null and
    // sets the last error.
    EXPECT_EQ(LoadCursor(nullptr, MAKEINTRESOURCE(1)), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    // The handle leads back to the resource number it was loaded by, which for IDC_HAND is 32649.
    EXPECT_EQ(CursorResourceId(LoadCursor(nullptr, IDC_HAND)), 32649);
}

// A child's default processing offers WM_SETCURSOR to its parents, nearest first; unless one
// of them takes it (answers TRUE), the child shows its own class cursor, not a parent's.
TEST_F(WindowsInput, AChildShowsItsOwnClassCursorUnlessAParentTakesTheMessage) {
    // Each class has a cursor of its own, so the shape shown tells whose class was used.
    Register(u"TestText", 0, nullptr, LoadCursor(nullptr, IDC_IBEAM));
    Register(u"TestHand", 0, nullptr, LoadCursor(nullptr, IDC_HAND));
    Register(u"TestBare", 0, nullptr, nullptr);
    HWND top = Top(0, 0, 300, 200);  // the arrow
    HWND text = Child(top, 10, 10, 100, 100, WS_CHILD | WS_VISIBLE, 0, u"TestText");
    // Lies inside the text child, at 10 + 50 = 60 on the screen, so a point such as (70, 70) is
    // over a grandchild of the top window.
    HWND hand = Child(text, 50, 50, 40, 40, WS_CHILD | WS_VISIBLE, 0, u"TestHand");
    HWND bare = Child(top, 150, 10, 50, 50, WS_CHILD | WS_VISIBLE, 0, u"TestBare");
    // Its left edge is at 150, so the point at x = 151 falls on its sizing border and not in its
    // client area.
    HWND sizable = Child(top, 150, 100, 100, 80, WS_CHILD | WS_VISIBLE | WS_THICKFRAME);
    Pump();
    struct Case {
        const char* name;
        TPoint at;
        HWND over;
        HWND taker;  // the parent that answers TRUE with the cross, if any
        LPCWSTR shown;
        std::vector<HWND> asked;  // the windows WM_SETCURSOR reached, in order
    };
    const Case cases[] = {
        {"a text child", {20, 20}, text, nullptr, IDC_IBEAM, {text, top}},
        {"a grandchild", {70, 70}, hand, nullptr, IDC_HAND, {hand, text, top}},
        {"a class without a cursor keeps the one shown", {160, 20}, bare, nullptr, IDC_WAIT, {bare, top}},
        {"the grandparent takes it", {75, 75}, hand, top, IDC_CROSS, {hand, text, top}},
        {"the parent takes it before the grandparent", {80, 80}, hand, text, IDC_CROSS, {hand, text}},
        {"a child's sizing border", {151, 140}, sizable, nullptr, IDC_SIZEWE, {sizable, top}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Takes the message only in the window named as taker, and only if wParam still names the
        // window under the pointer, which must not change on the way up.
        Handler = [&](HWND h, UINT m, WPARAM w, LPARAM, LRESULT& r) {
            if (m != WM_SETCURSOR || h != c.taker || reinterpret_cast<HWND>(w) != c.over) return false;
            SetCursor(LoadCursor(nullptr, IDC_CROSS));
            r = TRUE;
            return true;
        };
        // A shape that none of these classes uses, so a case that should keep the cursor can be
        // told from one that sets it.
        SetCursor(LoadCursor(nullptr, IDC_WAIT));
        Log.clear();
        // There is no Pump here, because WM_SETCURSOR is sent while the move is injected.
        InjectMouseMove(c.at);
        EXPECT_EQ(GetCursor(), LoadCursor(nullptr, c.shown));
        std::vector<HWND> asked;
        for (auto& m : Log)
            if (m.message == WM_SETCURSOR) {
                EXPECT_EQ(reinterpret_cast<HWND>(m.wParam), c.over) << "the window under the pointer";
                asked.push_back(m.hwnd);
            }
        // The list ends at the window that took the message: when the text child answers, the top
        // window is not asked.
        EXPECT_EQ(asked, c.asked);
    }
    // The handler refers to the loop's case, so it must not stay in place after the loop.
    Handler = nullptr;
}

}  // namespace

TEST_F(WindowsInput, CursorsTellTheirMasksAndHotSpots) {
    ICONINFO info;
    ASSERT_TRUE(GetIconInfo(LoadCursor(nullptr, IDC_IBEAM), &info));
    EXPECT_FALSE(info.fIcon);
    EXPECT_EQ(info.xHotspot, 4u);
    EXPECT_EQ(info.yHotspot, 8u);
    ASSERT_NE(info.hbmColor, nullptr);
    BITMAP mask;
    ASSERT_EQ(GetObject(info.hbmMask, sizeof mask, &mask), int(sizeof mask));
    EXPECT_EQ(mask.bmBitsPixel, 1);
    EXPECT_EQ(mask.bmWidth, 32);
    // A cursor without a colour bitmap instead has a mask of double height, the AND half above the
    // XOR half.
    EXPECT_EQ(mask.bmHeight, 32) << "a colour cursor's mask is the AND mask alone";
    // One bit a pixel makes 32 / 8 = 4 bytes a row, over 32 rows.
    std::vector<Byte> bits(4 * 32);
    ASSERT_EQ(GetBitmapBits(info.hbmMask, LONG(bits.size()), bits.data()), LONG(bits.size()));
    // In an AND mask a 0 bit is covered by the cursor and a 1 bit leaves the screen as it is.
    EXPECT_EQ(bits[0], 0x00) << "the shape's first row is opaque";
    // Row 16 is the last one the shape covers in these first eight columns; row 17 is already
    // clear.
    EXPECT_EQ(bits[4 * 16], 0x00);
    EXPECT_EQ(bits[4 * 17], 0xFF) << "below the shape the screen shows through";
    DeleteObject(info.hbmMask);
    DeleteObject(info.hbmColor);

    // A cursor made from a mask gives copies of it back, and goes when destroyed.
    std::vector<Byte> rows(2 * 32, 0xFF);  // 16 pixels: rows of two bytes
    // Clears the left four pixels of row 5, a mark that can be recognised when the mask is read
    // back.
    rows[2 * 5] = 0x0F;
    HBITMAP made = CreateBitmap(16, 32, 1, 1, rows.data());
    // Without a colour bitmap the 16 by 32 mask describes a 16 by 16 cursor, its AND part in rows
    // 0 to 15 and its XOR part in rows 16 to 31.
    ICONINFO in{FALSE, 3, 2, made, nullptr};
    HCURSOR cursor = CreateIconIndirect(&in);
    ASSERT_NE(cursor, nullptr);
    DeleteObject(made);  // the cursor keeps its own copy
    ICONINFO out;
    ASSERT_TRUE(GetIconInfo(cursor, &out));
    EXPECT_EQ(out.xHotspot, 3u);
    EXPECT_EQ(out.yHotspot, 2u);
    std::vector<Byte> all(2 * 32);
    ASSERT_EQ(GetBitmapBits(out.hbmMask, LONG(all.size()), all.data()), LONG(all.size()));
    EXPECT_EQ(all[2 * 5], 0x0F);
    EXPECT_EQ(all[2 * 5 + 1], 0xFF);
    // GetIconInfo makes new bitmaps on each call, and they belong to the caller.
    DeleteObject(out.hbmMask);
    HCURSOR previous = SetCursor(cursor);
    EXPECT_EQ(GetCursor(), cursor);
    // The cursor is destroyed while it is the current one. The handle stops working at once and no
    // cursor remains set, so the previous one is put back below.
    EXPECT_TRUE(DestroyIcon(cursor));
    EXPECT_FALSE(DestroyIcon(cursor));
    EXPECT_FALSE(GetIconInfo(cursor, &out));
    EXPECT_EQ(GetCursor(), nullptr);
    SetCursor(previous);
    // Standard cursors are shared: destroying them leaves them usable.
    EXPECT_TRUE(DestroyIcon(LoadCursor(nullptr, IDC_ARROW)));
    EXPECT_TRUE(GetIconInfo(LoadCursor(nullptr, IDC_ARROW), &out));
    DeleteObject(out.hbmMask);
    DeleteObject(out.hbmColor);
    // A colour bitmap is no mask.
    HBITMAP colour = CreateBitmap(16, 16, 1, 32, nullptr);
    // A mask must have one bit a pixel, so the 32-bit bitmap is refused, and it still belongs to
    // the test afterwards.
    ICONINFO bad{FALSE, 0, 0, colour, nullptr};
    EXPECT_EQ(CreateIconIndirect(&bad), nullptr);
    DeleteObject(colour);
}
