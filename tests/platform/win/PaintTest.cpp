#include "WindowsTestSupport.h"

#include "platform/win/DrawText.h"
#include "platform/win/Font.h"
#include "platform/win/GdiObjects.h"
#include "platform/win/SysColors.h"
#include "platform/win/SysMetrics.h"
#include "tests/platform/win/TestColors.h"

namespace {

using TestColors::Red;
using TestColors::Blue;
using TestColors::Green;

class WindowsPaint : public WindowsTest {
protected:
    void SetUp() override {
        WindowsTest::SetUp();
        red_ = CreateSolidBrush(Red);
        Register(u"TestRed", 0, red_);
    }
    void TearDown() override {
        WindowsTest::TearDown();
        DeleteObject(red_);
    }
    static TRegionRects UpdateOf(HWND h) {
        HRGN rgn = CreateRectRgn(0, 0, 0, 0);
        GetUpdateRgn(h, rgn, FALSE);
        TRegionRects r = TRegionRects::FromRects(GetRegionRects(rgn));
        DeleteObject(rgn);
        return r;
    }
    static void FillWith(HWND h, COLORREF color) {
        HDC dc = GetDC(h);
        TRect all = Rect(-100, -100, 10000, 10000);
        HBRUSH b = CreateSolidBrush(color);
        FillRect(dc, &all, b);
        DeleteObject(b);
        ReleaseDC(h, dc);
    }
    HBRUSH red_ = nullptr;
};

TEST_F(WindowsPaint, HiddenWindowsKeepNoUpdateRegionAndShowingInvalidatesEverything) {
    HWND h = Top(0, 0, 40, 30, WS_POPUP);
    InvalidateRect(h, nullptr, TRUE);
    EXPECT_TRUE(UpdateOf(h).Empty());
    ShowWindow(h, SW_SHOWNA);
    EXPECT_EQ(UpdateOf(h), TRegionRects(Rect(0, 0, 40, 30)));
    ValidateRect(h, nullptr);
    EXPECT_TRUE(UpdateOf(h).Empty());
    TRect a = Rect(0, 0, 10, 10), b = Rect(20, 20, 30, 30);
    InvalidateRect(h, &a, FALSE);
    InvalidateRect(h, &b, FALSE);
    TRect box;
    EXPECT_TRUE(GetUpdateRect(h, &box, FALSE));
    EXPECT_EQ(box, Rect(0, 0, 30, 30));
    EXPECT_EQ(UpdateOf(h), TRegionRects::FromRects({a, b}));
    HRGN part = CreateRectRgn(0, 0, 5, 5);
    ValidateRgn(h, part);
    DeleteObject(part);
    EXPECT_EQ(UpdateOf(h), TRegionRects::FromRects({a, b}).Combined(TRegionRects(Rect(0, 0, 5, 5)), RGN_DIFF));
    // Outside the client area nothing is recorded.
    ValidateRect(h, nullptr);
    TRect outside = Rect(100, 100, 200, 200);
    InvalidateRect(h, &outside, FALSE);
    EXPECT_FALSE(GetUpdateRect(h, &box, FALSE));
}

TEST_F(WindowsPaint, InvalidationReachesChildrenUnlessTheParentClipsThem) {
    struct Case {
        DWORD parentStyle;
        UINT flags;
        bool childInvalid;
    };
    for (Case c : {Case{0, RDW_INVALIDATE, true}, Case{WS_CLIPCHILDREN, RDW_INVALIDATE, false},
                   Case{WS_CLIPCHILDREN, RDW_INVALIDATE | RDW_ALLCHILDREN, true},
                   Case{0, RDW_INVALIDATE | RDW_NOCHILDREN, false}}) {
        HWND top = Top(0, 0, 100, 100, WS_POPUP | WS_VISIBLE | c.parentStyle);
        HWND child = Child(top, 10, 10, 20, 20);
        ValidateRect(top, nullptr);
        ValidateRect(child, nullptr);
        TRect r = Rect(15, 15, 50, 50);
        RedrawWindow(top, &r, nullptr, c.flags);
        EXPECT_EQ(UpdateOf(child).Empty(), !c.childInvalid) << c.parentStyle << " " << c.flags;
        if (c.childInvalid) {
            EXPECT_EQ(UpdateOf(child), TRegionRects(Rect(5, 5, 20, 20)));
        }
        DestroyWindow(top);
    }
}

TEST_F(WindowsPaint, PaintComesWhenTheQueueIsEmptyWithFrameAndBackgroundFirst) {
    HWND h = Top(0, 0, 50, 40, WS_POPUP | WS_VISIBLE | WS_BORDER, 0, u"TestRed");
    TRect painted;
    BOOL fErase = TRUE;
    Handler = [&](HWND hwnd, UINT m, WPARAM, LPARAM, LRESULT&) {
        if (m != WM_PAINT) return false;
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        painted = ps.rcPaint;
        fErase = ps.fErase;
        EndPaint(hwnd, &ps);
        return true;
    };
    PostMessage(h, WM_USER, 0, 0);
    Log.clear();
    Pump();
    EXPECT_EQ(Only({WM_USER, WM_PAINT, WM_NCPAINT, WM_ERASEBKGND}, h),
              (std::vector<UINT>{WM_USER, WM_PAINT, WM_NCPAINT, WM_ERASEBKGND}));
    EXPECT_EQ(painted, Rect(0, 0, 48, 38));
    EXPECT_FALSE(fErase);  // the class brush erased it
    EXPECT_EQ(GetWindowSurfacePixel(h, 0, 0), RGB(0, 0, 0));  // border
    EXPECT_EQ(GetWindowSurfacePixel(h, 1, 1), Red);           // background
    EXPECT_EQ(GetWindowSurfacePixel(h, 48, 38), Red);
    Log.clear();
    EXPECT_EQ(Pump(), 0);  // validated: no more WM_PAINT
    TRect part = Rect(5, 5, 10, 10);
    InvalidateRect(h, &part, FALSE);
    Pump();
    EXPECT_EQ(Only({WM_PAINT, WM_NCPAINT, WM_ERASEBKGND}, h), std::vector<UINT>{WM_PAINT});
    EXPECT_EQ(painted, part);
}

TEST_F(WindowsPaint, UpdateWindowPaintsAtOnceParentBeforeChild) {
    HWND top = Top(0, 0, 100, 100);
    HWND child = Child(top, 10, 10, 20, 20);
    Log.clear();
    UpdateWindow(top);
    EXPECT_EQ(Only({WM_PAINT}), (std::vector<UINT>{WM_PAINT, WM_PAINT}));
    EXPECT_EQ(Log[0].hwnd, top);
    EXPECT_EQ(Only({WM_PAINT}, child).size(), 1u);
    MSG msg;
    EXPECT_FALSE(PeekMessage(&msg, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE));
}

TEST_F(WindowsPaint, AChildDrawsIntoItsPartOfTheSurfaceClippedToIt) {
    HWND top = Top(0, 0, 60, 60);
    HWND child = Child(top, 10, 20, 20, 10, WS_CHILD | WS_VISIBLE, WS_EX_CLIENTEDGE);
    Pump();
    FillWith(top, Blue);
    FillWith(child, Red);
    EXPECT_EQ(GetWindowSurfacePixel(top, 12, 22), Red);  // client starts inside the 2-pixel edge
    EXPECT_EQ(GetWindowSurfacePixel(top, 27, 27), Red);
    EXPECT_EQ(GetWindowSurfacePixel(top, 28, 27), Blue);  // the parent's fill covered the edge
    EXPECT_EQ(GetWindowSurfacePixel(top, 9, 22), Blue);
    // A drawing call in child coordinates lands at the child's place, and SetPixel reads back.
    HDC dc = GetDC(child);
    SetPixel(dc, 0, 0, Green);
    EXPECT_EQ(GetPixel(dc, 0, 0), Green);
    ReleaseDC(child, dc);
    EXPECT_EQ(GetWindowSurfacePixel(top, 12, 22), Green);
    EXPECT_EQ(ReleaseDC(child, dc), 0);  // released already
}

TEST_F(WindowsPaint, ClipChildrenKeepsTheParentsDrawingOffItsChildren) {
    for (DWORD style : {DWORD(0), WS_CLIPCHILDREN}) {
        HWND top = Top(0, 0, 40, 40, WS_POPUP | WS_VISIBLE | style);
        HWND child = Child(top, 10, 10, 10, 10);
        Pump();
        FillWith(child, Red);
        FillWith(top, Blue);
        EXPECT_EQ(GetWindowSurfacePixel(top, 15, 15), style ? Red : Blue) << style;
        EXPECT_EQ(GetWindowSurfacePixel(top, 5, 5), Blue);
        TRect box;
        HDC dc = GetDC(top);
        EXPECT_EQ(GetClipBox(dc, &box), style ? COMPLEXREGION : SIMPLEREGION);
        ReleaseDC(top, dc);
        DestroyWindow(top);
    }
}

TEST_F(WindowsPaint, SiblingsAboveAreLeftAloneWithClipSiblings) {
    HWND top = Top(0, 0, 40, 40);
    // The elder sibling stays on top.
    HWND above = Child(top, 10, 10, 20, 20, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS);
    HWND below = Child(top, 0, 0, 20, 20, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS);
    Pump();
    FillWith(above, Red);
    FillWith(below, Blue);
    EXPECT_EQ(GetWindowSurfacePixel(top, 15, 15), Red);
    EXPECT_EQ(GetWindowSurfacePixel(top, 5, 5), Blue);
}

// Window DCs take their buffers over from DCs released before, of any window: what a DC reads
// is the surface's, within the pixels it may change and beside them, and what it did not draw
// never reaches the surface, whatever the buffer held.
// A pixel as a copy from the DC reads it: a copy's source is not clipped.
COLORREF CopiedPixel(HDC dc, TPoint p) {
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP pixel = CreateCompatibleBitmap(dc, 1, 1);
    HGDIOBJ old = SelectObject(memory, pixel);
    BitBlt(memory, 0, 0, 1, 1, dc, p.X, p.Y, SRCCOPY);
    COLORREF result = GetPixel(memory, 0, 0);
    SelectObject(memory, old);
    DeleteObject(pixel);
    DeleteDC(memory);
    return result;
}

TEST_F(WindowsPaint, AWindowDCShowsTheSurfaceAndWritesOnlyWhatItDrew) {
    HWND top = Top(0, 0, 60, 40);
    HWND other = Top(100, 0, 80, 50);
    HWND child = Child(top, 30, 0, 30, 40);
    Pump();
    FillWith(top, Blue);
    FillWith(child, Green);
    const std::size_t objects = GdiObjectCount();
    struct TCase {
        const char* name;
        HWND paint;
        TRect invalid;    // client coordinates of the painted window
        bool draw;        // the paint fills its whole client area red
        TPoint inside;    // a pixel of the invalid part, in the painted window's client
        TPoint outside;   // a pixel of the window outside it
    };
    const TCase cases[] = {
        {"a paint that draws nothing", top, Rect(10, 10, 20, 20), false, {15, 15}, {5, 5}},
        {"a paint that fills everything it may", top, Rect(10, 10, 20, 20), true, {15, 15}, {5, 35}},
        {"a child's paint", child, Rect(0, 20, 10, 30), true, {5, 25}, {20, 5}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        FillWith(top, Blue);
        FillWith(child, Green);
        FillWith(other, Red);  // its buffer, all red, is the next DC's
        const COLORREF before = c.paint == top ? Blue : Green;
        InvalidateRect(c.paint, &c.invalid, FALSE);
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(c.paint, &ps);
        ASSERT_NE(dc, nullptr);
        EXPECT_EQ(GetPixel(dc, c.inside.X, c.inside.Y), before) << "the surface under the invalid part";
        EXPECT_EQ(CopiedPixel(dc, c.outside), before) << "the surface beside the invalid part";
        if (c.draw) {
            TRect all = Rect(-100, -100, 1000, 1000);
            HBRUSH red = CreateSolidBrush(Red);
            FillRect(dc, &all, red);
            DeleteObject(red);
        }
        EndPaint(c.paint, &ps);
        TPoint origin;
        ClientToScreen(c.paint, &origin);
        TPoint topOrigin;
        ClientToScreen(top, &topOrigin);
        const int dx = origin.X - topOrigin.X, dy = origin.Y - topOrigin.Y;
        EXPECT_EQ(GetWindowSurfacePixel(top, dx + c.inside.X, dy + c.inside.Y), c.draw ? Red : before);
        // Outside the invalid part nothing moved: the rest of the window, and the other window.
        EXPECT_EQ(GetWindowSurfacePixel(top, 5, 5), Blue);
        EXPECT_EQ(GetWindowSurfacePixel(top, 25, 35), Blue);
        EXPECT_EQ(GetWindowSurfacePixel(top, 45, 5), Green);
        EXPECT_EQ(GetWindowSurfacePixel(top, 45, 39), Green);
        EXPECT_EQ(GetWindowSurfacePixel(other, 79, 49), Red);
    }
    EXPECT_EQ(GdiObjectCount(), objects) << "kept buffers hold no handles";
}

// A copy from a paint DC outside its paint box reads the window as it stands at the copy, not
// as it stood when the paint began: another DC may have drawn there since, and a copy of the
// whole window (a fade, a drag image) must show that.
TEST_F(WindowsPaint, ACopyFromAPaintDCBesideItsBoxReadsTheWindowAsItStands) {
    HWND top = Top(0, 0, 60, 40);
    Pump();
    FillWith(top, Blue);
    const TRect invalid = Rect(10, 10, 20, 20);
    InvalidateRect(top, &invalid, FALSE);
    PAINTSTRUCT ps;
    HDC paint = BeginPaint(top, &ps);
    ASSERT_NE(paint, nullptr);
    EXPECT_EQ(CopiedPixel(paint, {40, 30}), Blue);
    FillWith(top, Green);  // through a DC of its own, outside the paint box too
    EXPECT_EQ(CopiedPixel(paint, {40, 30}), Green) << "beside the paint box";
    EXPECT_EQ(CopiedPixel(paint, {5, 15}), Green) << "on the paint box's rows";
    EndPaint(top, &ps);
}

// A top-level surface follows the window's size when it is next read: drawing of a DC that was
// open across the resize, and what the surface held, keep their places.
TEST_F(WindowsPaint, TheSurfaceFollowsResizesWithWhatItHeldAndWhatOpenDCsDrew) {
    HWND top = Top(0, 0, 30, 20);
    Pump();
    FillWith(top, Blue);
    HDC dc = GetDC(top);
    SetPixel(dc, 5, 5, Red);
    for (int size : {40, 25, 60}) SetWindowPos(top, nullptr, 0, 0, size, size, SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW);
    SetPixel(dc, 6, 6, Green);
    ReleaseDC(top, dc);
    auto surface = GetWindowSurface(top);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->Width(), 60);
    EXPECT_EQ(surface->Height(), 60);
    EXPECT_EQ(GetWindowSurfacePixel(top, 5, 5), Red);
    EXPECT_EQ(GetWindowSurfacePixel(top, 6, 6), Green);
    EXPECT_EQ(GetWindowSurfacePixel(top, 20, 15), Blue);
    // A hidden window sized many times has a surface of its last size.
    HWND hidden = Top(0, 0, 10, 10, WS_POPUP);
    for (int size : {300, 20, 120}) SetWindowPos(hidden, nullptr, 0, 0, size, size / 2, SWP_NOMOVE | SWP_NOZORDER);
    surface = GetWindowSurface(hidden);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->Width(), 120);
    EXPECT_EQ(surface->Height(), 60);
}

TEST_F(WindowsPaint, ScrollWindowExMovesPixelsAndInvalidatesOnlyWhatItUncovers) {
    HWND h = Top(0, 0, 30, 20);
    Pump();
    FillWith(h, Blue);
    HDC dc = GetDC(h);
    SetPixel(dc, 5, 5, Red);
    ReleaseDC(h, dc);
    HRGN uncovered = CreateRectRgn(0, 0, 0, 0);
    TRect box;
    EXPECT_EQ(ScrollWindowEx(h, 3, -2, nullptr, nullptr, uncovered, &box, SW_INVALIDATE), COMPLEXREGION);
    EXPECT_EQ(GetWindowSurfacePixel(h, 8, 3), Red);
    EXPECT_EQ(GetWindowSurfacePixel(h, 5, 5), Blue);
    TRegionRects expected = TRegionRects(Rect(0, 0, 30, 20)).Combined(TRegionRects(Rect(3, 0, 30, 18)), RGN_DIFF);
    EXPECT_EQ(TRegionRects::FromRects(GetRegionRects(uncovered)), expected);
    EXPECT_EQ(box, Rect(0, 0, 30, 20));
    EXPECT_EQ(UpdateOf(h), expected);
    DeleteObject(uncovered);
}

TEST_F(WindowsPaint, ScrollingMovesThePendingUpdateRegionAndStaysInsideTheRectangle) {
    HWND h = Top(0, 0, 40, 40);
    Pump();
    TRect pending = Rect(10, 10, 12, 12);
    InvalidateRect(h, &pending, FALSE);
    TRect area = Rect(0, 0, 20, 40);
    EXPECT_EQ(ScrollWindowEx(h, 0, 5, &area, &area, nullptr, nullptr, 0), SIMPLEREGION);
    // Without SW_INVALIDATE only the old update region, moved along, is invalid.
    EXPECT_EQ(UpdateOf(h), TRegionRects(Rect(10, 15, 12, 17)));
    EXPECT_EQ(ScrollWindowEx(h, 0, 0, &area, nullptr, nullptr, nullptr, 0), NULLREGION);
    EXPECT_EQ(ScrollWindowEx(nullptr, 0, 1, nullptr, nullptr, nullptr, nullptr, 0), ERROR);
}

TEST_F(WindowsPaint, PixelsFromUnderAnotherWindowAreNotCopiedButRepainted) {
    HWND top = Top(0, 0, 40, 40);
    HWND cover = Child(top, 0, 0, 40, 10, WS_CHILD | WS_VISIBLE);
    HWND scroller = Child(top, 0, 0, 40, 40, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS);
    SetWindowPos(cover, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    Pump();
    HRGN uncovered = CreateRectRgn(0, 0, 0, 0);
    ScrollWindowEx(scroller, 0, 5, nullptr, nullptr, uncovered, nullptr, 0);
    // Rows 10..15 would come from under the cover: they are part of what must be repainted.
    EXPECT_TRUE(PtInRegion(uncovered, 5, 12));
    EXPECT_FALSE(PtInRegion(uncovered, 5, 16));
    DeleteObject(uncovered);
}

TEST_F(WindowsPaint, MovingAChildRepaintsWhatItUncovered) {
    HWND top = Top(0, 0, 100, 100);
    HWND child = Child(top, 0, 0, 20, 20);
    Pump();
    MoveWindow(child, 50, 0, 20, 20, TRUE);
    EXPECT_TRUE(UpdateOf(top).Contains({5, 5}));
    EXPECT_FALSE(UpdateOf(top).Contains({80, 80}));
    EXPECT_EQ(UpdateOf(child), TRegionRects(Rect(0, 0, 20, 20)));
    Pump();
    // Growing without CS_HREDRAW repaints only the new strip.
    MoveWindow(child, 50, 0, 30, 20, TRUE);
    EXPECT_EQ(UpdateOf(child), TRegionRects(Rect(20, 0, 30, 20)));
}

TEST_F(WindowsPaint, TheClientEdgeIsPaintedInTheFrame) {
    HWND h = Top(0, 0, 20, 20, WS_POPUP | WS_VISIBLE, WS_EX_CLIENTEDGE, u"TestRed");
    Pump();
    // The sunken edge takes its colours from the system-colour table, per side.
    EXPECT_EQ(GetWindowSurfacePixel(h, 0, 0), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(GetWindowSurfacePixel(h, 19, 19), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(GetWindowSurfacePixel(h, 1, 1), GetSysColor(COLOR_3DDKSHADOW));
    EXPECT_EQ(GetWindowSurfacePixel(h, 18, 18), GetSysColor(COLOR_3DLIGHT));
    EXPECT_EQ(GetWindowSurfacePixel(h, 2, 2), Red);
    EXPECT_EQ(GetWindowSurfacePixel(h, 20, 0), CLR_INVALID);
}

TEST_F(WindowsPaint, WindowRegionsShapeHitTestingAndPainting) {
    HWND h = Top(0, 0, 20, 20, WS_POPUP | WS_VISIBLE, 0, u"TestRed");
    Pump();
    FillWith(h, Blue);
    EXPECT_EQ(SetWindowRgn(h, CreateRectRgn(0, 0, 10, 10), TRUE), 1);
    Pump();
    FillWith(h, Green);
    EXPECT_EQ(GetWindowSurfacePixel(h, 5, 5), Green);
    EXPECT_EQ(GetWindowSurfacePixel(h, 15, 15), Blue);
    EXPECT_EQ(WindowFromPoint({15, 15}), nullptr);
    EXPECT_EQ(WindowFromPoint({5, 5}), h);
    HRGN copy = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetWindowRgn(h, copy), SIMPLEREGION);
    TRect box;
    GetRgnBox(copy, &box);
    EXPECT_EQ(box, Rect(0, 0, 10, 10));
    DeleteObject(copy);
}

// A 300 x 60 captioned window: a 3-pixel dialog frame, the caption bar y 3..21 from x 3 to 297,
// and with WS_SYSMENU the close button x 279..295, y 5..19.
class WindowsCaption : public WindowsPaint {
protected:
    static constexpr TRect Bar = {3, 3, 297, 21};
    static constexpr TRect Close = {279, 5, 295, 19};
    // The columns of the caption bar, left of the close button, that hold something other than
    // the bar's colour; and whether any lies outside the text's room.
    struct TInk {
        int pixels = 0;
        int left = INT32_MAX;
        int right = -1;
    };
    static TInk InkOf(HWND h, COLORREF background, int endX) {
        TInk ink;
        for (int y = Bar.Top; y < Bar.Bottom; ++y)
            for (int x = Bar.Left; x < endX; ++x)
                if (GetWindowSurfacePixel(h, x, y) != background) {
                    ++ink.pixels;
                    ink.left = std::min(ink.left, x);
                    ink.right = std::max(ink.right, x);
                }
        return ink;
    }
    static int TextWidth(const String& text, LONG weight) {
        NONCLIENTMETRICS ncm;
        EXPECT_TRUE(SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof(ncm), &ncm, 0));
        LOGFONT lf = ncm.lfCaptionFont;
        lf.lfWeight = weight;
        HDC dc = GetDC(nullptr);
        HFONT font = CreateFontIndirect(&lf);
        HGDIOBJ old = SelectObject(dc, font);
        TSize size{};
        GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &size);
        SelectObject(dc, old);
        DeleteObject(font);
        ReleaseDC(nullptr, dc);
        return size.cx;
    }
};

TEST_F(WindowsCaption, TheTitleIsWrittenInTheBoldCaptionFontInsideTheBar) {
    NONCLIENTMETRICS ncm;
    ASSERT_TRUE(SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof(ncm), &ncm, 0));
    EXPECT_GE(ncm.lfCaptionFont.lfWeight, 700);
    struct Case {
        bool active;
        int background;
        int text;
    };
    for (Case c : {Case{true, COLOR_ACTIVECAPTION, COLOR_CAPTIONTEXT}, Case{false, COLOR_INACTIVECAPTION, COLOR_INACTIVECAPTIONTEXT}}) {
        HWND h = Top(0, 0, 300, 60, WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU, 0, u"TestRed");
        HWND other = Top(400, 0, 50, 50);
        if (c.active) SetActiveWindow(h);
        SetWindowText(h, u"Mill");
        Pump();
        ASSERT_EQ(GetActiveWindow() == h, c.active);
        COLORREF background = GetSysColor(c.background);
        EXPECT_EQ(GetWindowSurfacePixel(h, 150, 12), background) << "the bar right of the title is plain";
        TInk ink = InkOf(h, background, Close.Left);
        ASSERT_GT(ink.pixels, 20) << c.active;
        // Left-aligned just inside the bar, as wide as the bold font makes the title.
        EXPECT_LE(ink.left, Bar.Left + 4);
        int bold = TextWidth(u"Mill", 700), regular = TextWidth(u"Mill", 400);
        ASSERT_GT(bold, regular);
        EXPECT_NEAR(ink.right - Bar.Left - 2 + 1, bold, 2);
        // The text's own colour is in it, and nothing leaked under the bar.
        bool textColour = false;
        for (int y = Bar.Top; y < Bar.Bottom; ++y)
            for (int x = ink.left; x <= ink.right; ++x) textColour |= GetWindowSurfacePixel(h, x, y) == GetSysColor(c.text);
        EXPECT_TRUE(textColour);
        for (int x = Bar.Left; x < Bar.Right; ++x) ASSERT_EQ(GetWindowSurfacePixel(h, x, 21), GetSysColor(COLOR_BTNFACE)) << x;
        EXPECT_EQ(GetWindowSurfacePixel(h, 10, 30), Red);
        DestroyWindow(other);
        DestroyWindow(h);
    }
}

TEST_F(WindowsCaption, ATitleTooLongEndsInAnEllipsisBeforeTheCloseButton) {
    struct Case {
        DWORD style;
        int room;  // where the text must stop
    };
    for (Case c : {Case{WS_SYSMENU, Close.Left - 2}, Case{0, Bar.Right - 2}}) {
        HWND h = Top(0, 0, 300, 60, WS_POPUP | WS_VISIBLE | WS_CAPTION | c.style, 0, u"TestRed");
        String title(80, u'W');
        SetWindowText(h, title.c_str());
        Pump();
        COLORREF background = GetSysColor(COLOR_ACTIVECAPTION);
        TInk ink = InkOf(h, background, c.room);
        // The text runs up to its room; its end is the three dots, not a cut letter.
        EXPECT_GT(ink.right, c.room - 15);
        TInk beyond = InkOf(h, background, c.room + 2);
        EXPECT_EQ(beyond.right, ink.right) << "ink between the title's room and the button";
        int dotsColumnInk = 0;
        for (int x = ink.right - 1; x <= ink.right; ++x)
            for (int y = Bar.Top; y < Bar.Bottom; ++y) dotsColumnInk += GetWindowSurfacePixel(h, x, y) != background;
        EXPECT_LE(dotsColumnInk, 6) << "a dot is short; a W is tall";
        DestroyWindow(h);
    }
}

TEST_F(WindowsCaption, TheCloseButtonHitTestsAsCloseAndAClickOnItClosesTheWindow) {
    struct Case {
        const Char* cls;
        TPoint release;  // window coordinates
        bool closes;
    };
    Register(u"TestNoClose", CS_NOCLOSE, nullptr);
    for (Case c : {Case{u"TestWindow", {287, 12}, true}, Case{u"TestWindow", {250, 12}, false},
                   Case{u"TestNoClose", {287, 12}, false}}) {
        HWND h = Top(100, 100, 300, 60, WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU, 0, c.cls);
        Pump();
        EXPECT_EQ(SendMessage(h, WM_NCHITTEST, 0, MAKELPARAM(100 + 287, 100 + 12)), HTCLOSE);
        EXPECT_EQ(SendMessage(h, WM_NCHITTEST, 0, MAKELPARAM(100 + Close.Left - 1, 100 + 12)), HTCAPTION);
        EXPECT_EQ(SendMessage(h, WM_NCHITTEST, 0, MAKELPARAM(100 + 287, 100 + 4)), HTCAPTION);
        // Raised at rest: light outer corner; sunken while held.
        EXPECT_EQ(GetWindowSurfacePixel(h, Close.Left, Close.Top), GetSysColor(COLOR_3DLIGHT));
        EXPECT_EQ(GetWindowSurfacePixel(h, Close.Right - 1, Close.Bottom - 1), GetSysColor(COLOR_3DDKSHADOW));
        Log.clear();
        InjectMouseButton(VK_LBUTTON, true, {100 + 287, 100 + 12});
        Pump();
        EXPECT_EQ(GetCapture(), h);
        EXPECT_EQ(GetWindowSurfacePixel(h, Close.Left, Close.Top), GetSysColor(COLOR_BTNSHADOW));
        InjectMouseButton(VK_LBUTTON, false, {100 + c.release.X, 100 + c.release.Y});
        Pump();
        EXPECT_EQ(GetCapture(), nullptr);
        std::vector<WPARAM> commands;
        for (auto& m : Log)
            if (m.message == WM_SYSCOMMAND) commands.push_back(m.wParam);
        EXPECT_EQ(commands, c.closes ? std::vector<WPARAM>{SC_CLOSE} : std::vector<WPARAM>{});
        EXPECT_EQ(IsWindow(h), c.closes ? FALSE : TRUE);
        if (IsWindow(h)) {
            EXPECT_EQ(GetWindowSurfacePixel(h, Close.Left, Close.Top), GetSysColor(COLOR_3DLIGHT));
            DestroyWindow(h);
        }
    }
    // Without the system menu there is no button: the place is caption.
    HWND plain = Top(100, 100, 300, 60, WS_POPUP | WS_VISIBLE | WS_CAPTION);
    EXPECT_EQ(SendMessage(plain, WM_NCHITTEST, 0, MAKELPARAM(100 + 287, 100 + 12)), HTCAPTION);
}

}  // namespace

namespace {

TEST_F(WindowsTest, AClassBrushNamingASystemColourErasesInThatColour) {
    Register(u"TestSysColour", 0, reinterpret_cast<HBRUSH>(static_cast<NativeUInt>(COLOR_WINDOW + 1)));
    HWND h = Top(0, 0, 10, 10, WS_POPUP | WS_VISIBLE, 0, u"TestSysColour");
    Pump();
    EXPECT_EQ(GetWindowSurfacePixel(h, 5, 5), GetSysColor(COLOR_WINDOW));
}

}  // namespace

namespace {

// A bitmap and its DC to print windows into.
struct TPrintTarget {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap;
    HGDIOBJ old;
    TPrintTarget(int w, int h) : bitmap(CreateBitmap(w, h, 1, 32, nullptr)), old(SelectObject(dc, bitmap)) {
        TRect all = Rect(0, 0, w, h);
        HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
        FillRect(dc, &all, white);
        DeleteObject(white);
    }
    ~TPrintTarget() {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
};

}  // namespace

TEST_F(WindowsPaint, PrintDrawsTheAskedPartsIntoTheGivenDC) {
    HWND top = Top(0, 0, 40, 30, WS_POPUP | WS_VISIBLE | WS_BORDER);
    HWND child = Child(top, 10, 5, 10, 10);
    Pump();
    // The client paints blue, the child green, through WM_PRINTCLIENT.
    Handler = [&](HWND h, UINT m, WPARAM w, LPARAM, LRESULT& result) {
        if (m != WM_PRINTCLIENT) return false;
        TRect r = Rect(0, 0, 100, 100);
        HBRUSH b = CreateSolidBrush(h == child ? Green : Blue);
        FillRect(reinterpret_cast<HDC>(w), &r, b);
        DeleteObject(b);
        result = 0;
        return true;
    };
    struct Case {
        const char* what;
        LPARAM options;
        COLORREF corner, client, childPixel;
    } cases[] = {
        {"client only, at the DC's origin", PRF_CLIENT, Blue, Blue, Blue},
        {"frame and client, the client one pixel in", PRF_NONCLIENT | PRF_CLIENT, RGB(0, 0, 0), Blue, Blue},
        {"frame only", PRF_NONCLIENT, RGB(0, 0, 0), RGB(255, 255, 255), RGB(255, 255, 255)},
        {"children too", PRF_NONCLIENT | PRF_CLIENT | PRF_CHILDREN, RGB(0, 0, 0), Blue, Green},
    };
    for (const auto& c : cases) {
        TPrintTarget target(40, 30);
        Log.clear();
        SendMessage(top, WM_PRINT, reinterpret_cast<WPARAM>(target.dc), c.options);
        EXPECT_EQ(GetPixel(target.dc, 0, 0), c.corner) << c.what;
        EXPECT_EQ(GetPixel(target.dc, 5, 20), c.client) << c.what;
        // Child at (10, 5) of the client, which starts at (1, 1) inside the border.
        EXPECT_EQ(GetPixel(target.dc, 15, 10), c.childPixel) << c.what;
        TPoint origin;
        GetWindowOrgEx(target.dc, &origin);
        EXPECT_EQ(origin, (TPoint{0, 0})) << c.what;
    }
    // The client part stays inside the client: nothing beyond it.
    TPrintTarget target(60, 60);
    SendMessage(top, WM_PRINT, reinterpret_cast<WPARAM>(target.dc), PRF_CLIENT);
    EXPECT_EQ(GetPixel(target.dc, 45, 45), RGB(255, 255, 255));
    // Erasing goes to WM_ERASEBKGND with the same DC, before WM_PRINTCLIENT.
    Log.clear();
    SendMessage(top, WM_PRINT, reinterpret_cast<WPARAM>(target.dc), PRF_ERASEBKGND | PRF_CLIENT);
    std::vector<UINT> order;
    for (const auto& l : Log)
        if (l.hwnd == top && (l.message == WM_ERASEBKGND || l.message == WM_PRINTCLIENT)) {
            order.push_back(l.message);
            EXPECT_EQ(l.wParam, reinterpret_cast<WPARAM>(target.dc));
        }
    EXPECT_EQ(order, (std::vector<UINT>{WM_ERASEBKGND, WM_PRINTCLIENT}));
    // A hidden window is skipped when asked to check.
    ShowWindow(top, SW_HIDE);
    Log.clear();
    SendMessage(top, WM_PRINT, reinterpret_cast<WPARAM>(target.dc), PRF_CHECKVISIBLE | PRF_CLIENT);
    EXPECT_TRUE(std::none_of(Log.begin(), Log.end(), [](const TLogged& l) { return l.message == WM_PRINTCLIENT; }));
}
