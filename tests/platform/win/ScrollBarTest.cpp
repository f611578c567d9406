#include "WindowsTestSupport.h"

#include "platform/win/SysColors.h"

namespace {

struct TScrollRequest {
    UINT message;
    WORD request;
    WORD pos;
    bool operator==(const TScrollRequest&) const = default;
};

std::ostream& operator<<(std::ostream& os, const TScrollRequest& r) {
    return os << (r.message == WM_VSCROLL ? "V" : "H") << "(" << r.request << ", " << r.pos << ")";
}

// A 200 x 200 window without a border and with one bar: the vertical bar is x 184..200 with
// its arrows at y 0..16 and 184..200, the horizontal one y 184..200 with its arrows at x 0..16
// and 184..200.
class WindowsScrollBars : public WindowsTest {
protected:
    HWND Scroller(DWORD bars, int max = 99, UINT page = 10) {
        HWND h = Top(0, 0, 200, 200, WS_POPUP | WS_VISIBLE | bars);
        SCROLLINFO si;
        si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        si.nMin = 0;
        si.nMax = max;
        si.nPage = page;
        for (int bar : {SB_HORZ, SB_VERT})
            if (bars & (bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL)) SetScrollInfo(h, bar, &si, TRUE);
        Pump();
        Log.clear();
        return h;
    }
    // Scrolls as a window does on the requests it gets: lines by 1, pages by 10.
    static void ScrollLikeAWindow() {
        Handler = [](HWND h, UINT m, WPARAM wParam, LPARAM, LRESULT& r) {
            if (m != WM_VSCROLL && m != WM_HSCROLL) return false;
            int bar = m == WM_VSCROLL ? SB_VERT : SB_HORZ;
            int step = 0;
            switch (LOWORD(wParam)) {
            case SB_LINEUP: step = -1; break;
            case SB_LINEDOWN: step = 1; break;
            case SB_PAGEUP: step = -10; break;
            case SB_PAGEDOWN: step = 10; break;
            default: break;
            }
            if (step) SetScrollPos(h, bar, GetScrollPos(h, bar) + step, TRUE);
            r = 0;
            return true;
        };
    }
    static std::vector<TScrollRequest> Requests() {
        std::vector<TScrollRequest> out;
        for (auto& m : Log)
            if (m.message == WM_VSCROLL || m.message == WM_HSCROLL) {
                EXPECT_EQ(m.lParam, 0);  // the standard bars name no control
                out.push_back({m.message, LOWORD(m.wParam), HIWORD(m.wParam)});
            }
        return out;
    }
    static void Press(TPoint p) {
        InjectMouseButton(VK_LBUTTON, true, p);
        Pump();
    }
    static void Release(TPoint p) {
        InjectMouseButton(VK_LBUTTON, false, p);
        Pump();
    }
    static void Move(TPoint p) {
        InjectMouseMove(p);
        Pump();
    }
    static void Wait(UInt64 ms) {
        AdvanceTestClock(ms);
        Pump();
    }
};

TEST_F(WindowsScrollBars, AHeldArrowRepeatsAfterTheDelayWhileThePointerStaysOnIt) {
    struct Case {
        DWORD bars;
        TPoint arrow;
        TPoint off;  // a point of the same bar off the arrow
        UINT message;
        WORD request;
    };
    for (Case c : {Case{WS_VSCROLL, {192, 192}, {192, 100}, WM_VSCROLL, SB_LINEDOWN},
                   Case{WS_VSCROLL, {192, 8}, {192, 100}, WM_VSCROLL, SB_LINEUP},
                   Case{WS_HSCROLL, {192, 192}, {100, 192}, WM_HSCROLL, SB_LINERIGHT},
                   Case{WS_HSCROLL, {8, 192}, {100, 192}, WM_HSCROLL, SB_LINELEFT}}) {
        HWND h = Scroller(c.bars);
        ScrollLikeAWindow();
        if (c.request == SB_LINEUP) SetScrollPos(h, c.message == WM_VSCROLL ? SB_VERT : SB_HORZ, 50, TRUE);
        Pump();
        Log.clear();
        TScrollRequest line{c.message, c.request, 0};
        Press(c.arrow);
        EXPECT_EQ(GetCapture(), h);
        EXPECT_EQ(Requests(), std::vector<TScrollRequest>{line});
        Wait(SCROLL_FIRST_REPEAT_MS - 1);
        EXPECT_EQ(Requests().size(), 1u) << "no repeat before the delay";
        Wait(1);
        EXPECT_EQ(Requests().size(), 2u);
        Wait(SCROLL_REPEAT_MS - 1);
        EXPECT_EQ(Requests().size(), 2u);
        Wait(1);
        EXPECT_EQ(Requests().size(), 3u);
        // Off the arrow the press waits; back on it, it goes on.
        Move(c.off);
        Wait(SCROLL_REPEAT_MS * 3);
        EXPECT_EQ(Requests().size(), 3u);
        Move(c.arrow);
        Wait(SCROLL_REPEAT_MS);
        EXPECT_EQ(Requests().size(), 4u);
        Release(c.arrow);
        Wait(1000);
        EXPECT_EQ(GetCapture(), nullptr);
        EXPECT_EQ(Requests(), (std::vector<TScrollRequest>{line, line, line, line, {c.message, SB_ENDSCROLL, 0}}));
        DestroyWindow(h);
    }
}

TEST_F(WindowsScrollBars, ThePressedArrowPaintsPressedOnlyWhileHeldOverIt) {
    HWND h = Scroller(WS_VSCROLL);
    // The arrow's outer top-left pixel: raised normally, flat and dark while pressed.
    COLORREF raised = GetWindowSurfacePixel(h, 184, 184);
    EXPECT_NE(raised, GetSysColor(COLOR_BTNSHADOW));
    Press({192, 192});
    EXPECT_EQ(GetWindowSurfacePixel(h, 184, 184), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(GetWindowSurfacePixel(h, 184, 0), raised) << "the other arrow stays up";
    Move({192, 100});
    EXPECT_EQ(GetWindowSurfacePixel(h, 184, 184), raised);
    Move({192, 192});
    EXPECT_EQ(GetWindowSurfacePixel(h, 184, 184), GetSysColor(COLOR_BTNSHADOW));
    Release({192, 192});
    EXPECT_EQ(GetWindowSurfacePixel(h, 184, 184), raised);
}

TEST_F(WindowsScrollBars, AHeldTrackPressPagesUntilTheThumbReachesThePointer) {
    // Range 0..99 with a page of 10 in a 168-pixel track: a 16-pixel thumb whose top stands
    // at 16 + pos * 152 / 90. From 0 the thumb covers y 120 at pos 60; from 60 it covers y 20
    // at pos 0.
    struct Case {
        int startPos;
        TPoint pointer;
        WORD request;
        int endPos;
    };
    for (Case c : {Case{0, {192, 120}, SB_PAGEDOWN, 60}, Case{60, {192, 20}, SB_PAGEUP, 0}}) {
        HWND h = Scroller(WS_VSCROLL);
        ScrollLikeAWindow();
        SetScrollPos(h, SB_VERT, c.startPos, TRUE);
        Pump();
        Log.clear();
        Press(c.pointer);
        // The pressed part of the track darkens between the thumb and the pointer's end.
        int between = c.request == SB_PAGEDOWN ? 150 : 17;
        EXPECT_EQ(GetWindowSurfacePixel(h, 192, between), GetSysColor(COLOR_3DDKSHADOW));
        Wait(SCROLL_FIRST_REPEAT_MS);
        for (int i = 0; i < 20; ++i) Wait(SCROLL_REPEAT_MS);
        EXPECT_EQ(GetScrollPos(h, SB_VERT), c.endPos);
        std::size_t pages = static_cast<std::size_t>(std::abs(c.endPos - c.startPos) / 10);
        EXPECT_EQ(Requests(), std::vector<TScrollRequest>(pages, TScrollRequest{WM_VSCROLL, c.request, 0}));
        Release(c.pointer);
        EXPECT_EQ(Requests().back(), (TScrollRequest{WM_VSCROLL, SB_ENDSCROLL, 0}));
        EXPECT_EQ(Requests().size(), pages + 1);
        DestroyWindow(h);
    }
}

TEST_F(WindowsScrollBars, DraggingTheThumbTracksFullPositionsThenSetsTheOneLetGo) {
    // 0..199999 with a page of 100000: an 84-pixel thumb that moves over 84 pixels, so each
    // pixel is worth about 1190 positions, well past what wParam's 16 bits can carry.
    HWND h = Scroller(WS_VSCROLL, 199999, 100000);
    std::vector<int> tracked;
    Handler = [&](HWND hwnd, UINT m, WPARAM wParam, LPARAM, LRESULT& r) {
        if (m != WM_VSCROLL) return false;
        SCROLLINFO si;
        si.fMask = SIF_TRACKPOS;
        GetScrollInfo(hwnd, SB_VERT, &si);
        if (LOWORD(wParam) == SB_THUMBTRACK) tracked.push_back(si.nTrackPos);
        if (LOWORD(wParam) == SB_THUMBPOSITION) SetScrollPos(hwnd, SB_VERT, si.nTrackPos, TRUE);
        r = 0;
        return true;
    };
    // The thumb's inner highlight sits one pixel inside its top-left corner.
    EXPECT_EQ(GetWindowSurfacePixel(h, 185, 17), GetSysColor(COLOR_BTNHIGHLIGHT));
    Press({192, 30});  // 14 pixels into the thumb
    EXPECT_TRUE(Requests().empty()) << "pressing the thumb alone moves nothing";
    Move({192, 51});   // the thumb's top 21 pixels down
    Move({192, 72});   // 42
    Move({192, 150});  // past the end: 84
    Move({192, 151});  // no new position, no message
    // The thumb is drawn where it is dragged although the window has not moved the position.
    EXPECT_EQ(GetScrollPos(h, SB_VERT), 0);
    EXPECT_EQ(GetWindowSurfacePixel(h, 185, 101), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_NE(GetWindowSurfacePixel(h, 185, 17), GetSysColor(COLOR_BTNHIGHLIGHT));
    Release({192, 151});
    EXPECT_EQ(tracked, (std::vector<int>{25000, 50000, 100000}));
    EXPECT_EQ(Requests(), (std::vector<TScrollRequest>{{WM_VSCROLL, SB_THUMBTRACK, 25000},
                                                       {WM_VSCROLL, SB_THUMBTRACK, 50000},
                                                       {WM_VSCROLL, SB_THUMBTRACK, 100000 & 0xFFFF},
                                                       {WM_VSCROLL, SB_THUMBPOSITION, 100000 & 0xFFFF},
                                                       {WM_VSCROLL, SB_ENDSCROLL, 0}}));
    EXPECT_EQ(GetScrollPos(h, SB_VERT), 100000);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(WindowsScrollBars, DisabledArrowsSendNothing) {
    struct Case {
        UINT arrows;
        TPoint press;
        bool sends;
    };
    for (Case c : {Case{ESB_DISABLE_UP, {192, 8}, false}, Case{ESB_DISABLE_UP, {192, 192}, true},
                   Case{ESB_DISABLE_DOWN, {192, 192}, false}, Case{ESB_DISABLE_DOWN, {192, 8}, true},
                   Case{ESB_DISABLE_BOTH, {192, 8}, false}, Case{ESB_DISABLE_BOTH, {192, 192}, false},
                   Case{ESB_DISABLE_BOTH, {192, 100}, false}}) {
        HWND h = Scroller(WS_VSCROLL);
        SetScrollPos(h, SB_VERT, 50, TRUE);
        EXPECT_TRUE(EnableScrollBar(h, SB_VERT, c.arrows));
        Pump();
        Log.clear();
        Press(c.press);
        EXPECT_EQ(GetCapture(), c.sends ? h : nullptr) << c.arrows << " " << c.press.Y;
        Wait(SCROLL_FIRST_REPEAT_MS);
        Release(c.press);
        EXPECT_EQ(Requests().size(), c.sends ? 3u : 0u) << c.arrows << " " << c.press.Y;
        DestroyWindow(h);
    }
}

TEST_F(WindowsScrollBars, CancelModeOrLosingTheCaptureEndsTheGesture) {
    enum Cut { CancelMode, CaptureTaken, CaptureReleased, Disabled };
    struct Case {
        TPoint press;
        Cut cut;
        WORD first;  // the request the press sent, SB_ENDSCROLL for none
    };
    for (Case c : {Case{{192, 192}, CancelMode, SB_LINEDOWN}, Case{{192, 192}, CaptureTaken, SB_LINEDOWN},
                   Case{{192, 150}, CaptureReleased, SB_PAGEDOWN}, Case{{192, 20}, CancelMode, SB_ENDSCROLL},
                   Case{{192, 20}, Disabled, SB_ENDSCROLL}}) {
        HWND h = Scroller(WS_VSCROLL);
        HWND other = Top(300, 0, 50, 50);
        Pump();
        Log.clear();
        Press(c.press);
        if (c.press.Y == 20) Move({192, 60});  // a thumb drag under way
        Log.clear();
        switch (c.cut) {
        case CancelMode: SendMessage(h, WM_CANCELMODE, 0, 0); break;
        case CaptureTaken: SetCapture(other); break;
        case CaptureReleased: ReleaseCapture(); break;
        case Disabled: EnableWindow(h, FALSE); break;
        }
        EXPECT_EQ(Requests(), std::vector<TScrollRequest>{(TScrollRequest{WM_VSCROLL, SB_ENDSCROLL, 0})}) << c.cut;
        EXPECT_NE(GetCapture(), h);
        // Nothing repeats and the release that follows belongs to nobody's gesture.
        Wait(2000);
        Release(c.press);
        EXPECT_EQ(Requests().size(), 1u) << c.cut;
        ReleaseCapture();
        DestroyWindow(other);
        DestroyWindow(h);
    }
}

TEST_F(WindowsScrollBars, DestroyingTheWindowMidGestureLeavesNothingRunning) {
    HWND h = Scroller(WS_VSCROLL);
    Handler = [](HWND hwnd, UINT m, WPARAM, LPARAM, LRESULT& r) {
        if (m != WM_VSCROLL) return false;
        DestroyWindow(hwnd);
        r = 0;
        return true;
    };
    Press({192, 192});
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(GetCapture(), nullptr);
    Wait(2000);
    Release({192, 192});
    EXPECT_EQ(Requests().size(), 1u);
}

TEST_F(WindowsScrollBars, ChangingTheScrollPositionRepaintsTheFrameNotTheClientArea) {
    HWND h = Scroller(WS_VSCROLL);
    COLORREF thumbBefore = GetWindowSurfacePixel(h, 185, 17);
    SetScrollPos(h, SB_VERT, 40, TRUE);
    TRect update;
    EXPECT_FALSE(GetUpdateRect(h, &update, FALSE));
    Pump();
    EXPECT_EQ(Only({WM_NCPAINT}, h), std::vector<UINT>{WM_NCPAINT});
    EXPECT_NE(GetWindowSurfacePixel(h, 185, 17), thumbBefore) << "the thumb moved away";
}

}  // namespace
