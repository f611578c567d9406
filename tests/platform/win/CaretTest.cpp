/*
 * Checks the text caret by reading pixels back from a white test window. The caret is drawn by
 * inverting what lies under it, so on white it shows black, and a second inversion removes it.
 * Blinking runs on a test clock: Blink moves the clock by one interval and then pumps messages so
 * that the change takes effect. The tests cover showing and blinking, counted hiding, painting
 * under the caret and the death of its window. Each starts from a reset window system and one
 * fresh window.
 */
#include "platform/win/Caret.h"
#include "platform/win/Paint.h"
#include "platform/win/SysColors.h"
#include "platform/win/Timers.h"

#include "tests/platform/win/TestColors.h"

#include <gtest/gtest.h>

namespace {

using TestColors::White;
using TestColors::Black;

class CaretTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetWindowSystem();
        UseTestClock(50000);
        WNDCLASSEX wc;
        wc.lpfnWndProc = DefWindowProc;
        wc.lpszClassName = u"CaretTestWindow";
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        RegisterClassEx(&wc);
        wnd_ = CreateWindowEx(0, u"CaretTestWindow", u"", WS_POPUP | WS_VISIBLE, 0, 0, 100, 50, nullptr, nullptr, nullptr,
                              nullptr);
        Pump();
    }
    void TearDown() override {
        ResetWindowSystem();
        UnregisterClass(u"CaretTestWindow", nullptr);
        UseSystemClock();
    }
    static void Pump() {
        MSG msg;
        for (int i = 0; i < 1000 && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE); ++i) DispatchMessage(&msg);
    }
    COLORREF At(int x, int y) { return GetWindowSurfacePixel(wnd_, x, y); }
    void Blink() {
        AdvanceTestClock(GetCaretBlinkTime());
        Pump();
    }

    HWND wnd_ = nullptr;
};

TEST_F(CaretTest, ShowsAsAnInvertedRectangleAndBlinksOnTheClock) {
    // Two wide and ten high at (5, 5) covers x 5 to 6 and y 5 to 14. So (6, 14) is its last pixel
    // and (7, 5) is just outside.
    ASSERT_TRUE(CreateCaret(wnd_, nullptr, 2, 10));
    SetCaretPos(5, 5);
    EXPECT_FALSE(CaretDrawn());  // a new caret is hidden
    EXPECT_EQ(At(5, 5), White);
    ASSERT_TRUE(ShowCaret(wnd_));
    EXPECT_EQ(At(5, 5), Black);
    EXPECT_EQ(At(6, 14), Black);
    EXPECT_EQ(At(7, 5), White);
    EXPECT_EQ(GetCaretBlinkTime(), 530u);
    Blink();
    EXPECT_EQ(At(5, 5), White);
    Blink();
    EXPECT_EQ(At(5, 5), Black);
    // Moving shows it at once at the new place and clears the old one.
    SetCaretPos(20, 5);
    TPoint p;
    GetCaretPos(&p);
    EXPECT_EQ(p.X, 20);
    EXPECT_EQ(At(5, 5), White);
    EXPECT_EQ(At(20, 5), Black);
}

TEST_F(CaretTest, HidingCountsAndOnlyTheOwnerMayShowIt) {
    CreateCaret(wnd_, nullptr, 2, 10);
    ShowCaret(wnd_);
    HideCaret(wnd_);
    // Hides add up, and a null window stands for whichever window owns the caret. After these two
    // hides the first ShowCaret changes nothing visible and the second brings the caret back.
    HideCaret(nullptr);
    EXPECT_EQ(At(0, 0), White);
    ShowCaret(wnd_);
    EXPECT_FALSE(CaretDrawn());
    Blink();
    EXPECT_EQ(At(0, 0), White);  // hidden carets do not blink
    ShowCaret(wnd_);
    EXPECT_EQ(At(0, 0), Black);
    // This window is valid but does not own the caret, so both calls must fail and leave the hide
    // count alone.
    HWND other = CreateWindowEx(0, u"CaretTestWindow", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    EXPECT_FALSE(HideCaret(other));
    EXPECT_FALSE(ShowCaret(other));
    // A new caret replaces the old one, which leaves the surface.
    CreateCaret(other, nullptr, 1, 1);
    EXPECT_EQ(At(0, 0), White);
    EXPECT_TRUE(DestroyCaret());
    EXPECT_FALSE(DestroyCaret());
}

TEST_F(CaretTest, PaintingNeitherCapturesNorErasesIt) {
    CreateCaret(wnd_, nullptr, 3, 8);
    SetCaretPos(10, 10);
    ShowCaret(wnd_);
    // A full repaint with erasing covers the caret's pixels. The caret must be taken off before it
    // and put back after it, or the inversion would no longer match the background.
    InvalidateRect(wnd_, nullptr, TRUE);
    UpdateWindow(wnd_);
    EXPECT_TRUE(CaretDrawn());
    EXPECT_EQ(At(10, 10), Black);
    // Had the paint drawn over the caret, destroying it would now invert the background.
    DestroyCaret();
    EXPECT_EQ(At(10, 10), White);
}

TEST_F(CaretTest, GoesWithItsWindow) {
    // The bitmap value 1 is not a handle but asks for a grey caret. Inverting white with mid grey
    // gives 255 ^ 128 = 127 in each channel.
    CreateCaret(wnd_, reinterpret_cast<HBITMAP>(NativeUInt(1)), 2, 2);
    ShowCaret(wnd_);
    EXPECT_EQ(At(0, 0), RGB(127, 127, 127));
    DestroyWindow(wnd_);
    EXPECT_FALSE(CaretDrawn());
    EXPECT_FALSE(ShowCaret(nullptr));
    EXPECT_FALSE(SetCaretPos(1, 1));
    // wnd_ still holds the old handle, which no longer names a window, so no caret can be made for
    // it.
    EXPECT_FALSE(CreateCaret(wnd_, nullptr, 1, 1));
}

}  // namespace
