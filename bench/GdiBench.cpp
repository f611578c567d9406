// Drawing on a full-HD surface: rectangle fills and a few shapes.
#include "platform/win/GdiBrush.h"
#include "platform/win/GdiShapes.h"

#include "platform/win/Caret.h"
#include "platform/win/Gdi.h"
#include "platform/win/Windows.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

// Times fills, shapes, a screen copy and caret moves against memory bitmaps or a window. Most
// cases draw on a device context with its own full-HD bitmap, made before the timed loop and
// released after it. Two cases use a surface whose pixels can also be reached by pointer, so that
// a hand-written loop can do the same work on the same memory. Those two report manual time, which
// covers the GDI call alone, with the loop's time kept in counters.
class Screen {
public:
    Screen() : dc_(CreateCompatibleDC(nullptr)), bitmap_(CreateCompatibleBitmap(dc_, 1920, 1080)) {
        old_ = SelectObject(dc_, bitmap_);
    }
    ~Screen() {
        // A bitmap cannot be deleted while it is selected into a device context, so the old one is
        // put back first.
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    HDC dc() const { return dc_; }

private:
    // Must stay declared before bitmap_: members are initialised in declaration order, and the
    // bitmap is created from this context.
    HDC dc_;
    HBITMAP bitmap_;
    HGDIOBJ old_;
};

void BM_FillRectFullScreen(benchmark::State& state) {
    Screen s;
    HBRUSH brush = CreateSolidBrush(RGB(192, 192, 192));
    TRect all = Rect(0, 0, 1920, 1080);
    for (auto _ : state) FillRect(s.dc(), &all, brush);
    DeleteObject(brush);
    // Items are pixels here, 2,073,600 per iteration.
    state.SetItemsProcessed(state.iterations() * 1920 * 1080);
}
BENCHMARK(BM_FillRectFullScreen);

void BM_FillRectSmall(benchmark::State& state) {
    Screen s;
    HBRUSH brush = CreateSolidBrush(RGB(0, 0, 128));
    int i = 0;
    for (auto _ : state) {
        // Scatters the rectangles without leaving the surface: left stays below 1800 and top below
        // 1000, so right is at most 1899 and bottom at most 1019. For i = 50 the corner is (50,
        // 650).
        TRect r = Bounds((i * 37) % 1800, (i * 53) % 1000, 100, 20);
        FillRect(s.dc(), &r, brush);
        ++i;
    }
    DeleteObject(brush);
}
BENCHMARK(BM_FillRectSmall);

void BM_HatchFillFullScreen(benchmark::State& state) {
    Screen s;
    HBRUSH brush = CreateHatchBrush(HS_DIAGCROSS, RGB(0, 0, 0));
    TRect all = Rect(0, 0, 1920, 1080);
    for (auto _ : state) FillRect(s.dc(), &all, brush);
    DeleteObject(brush);
}
BENCHMARK(BM_HatchFillFullScreen);

void BM_Ellipse(benchmark::State& state) {
    Screen s;
    for (auto _ : state) Ellipse(s.dc(), 100, 100, 900, 700);
}
BENCHMARK(BM_Ellipse);

void BM_WidePolygon(benchmark::State& state) {
    Screen s;
    HPEN pen = CreatePen(PS_SOLID, 5, RGB(0, 0, 0));
    SelectObject(s.dc(), pen);
    // The fifth point pulls the left side inwards, which makes the shape concave; Polygon joins it
    // back to the first.
    const TPoint points[] = {{100, 100}, {1800, 200}, {1500, 1000}, {300, 900}, {900, 500}};
    for (auto _ : state) Polygon(s.dc(), points, 5);
    // The pen has to leave the context before it can be deleted; the stock pen takes its place.
    SelectObject(s.dc(), GetStockObject(BLACK_PEN));
    DeleteObject(pen);
}
BENCHMARK(BM_WidePolygon);

void BM_Pie(benchmark::State& state) {
    Screen s;
    // The box is centred on (600, 500), and the two end points lie due east and due north of it,
    // so the counter-clockwise sweep gives the upper right quarter.
    for (auto _ : state) Pie(s.dc(), 200, 100, 1000, 900, 1000, 500, 600, 100);
}
BENCHMARK(BM_Pie);

// A hatched fill and InvertRect over the whole screen against a plain loop writing the same
// pixels into the same bits, timed in the same iteration; "ratio" is fill / loop.
class DibScreen {
public:
    DibScreen() : dc_(CreateCompatibleDC(nullptr)) {
        BITMAPINFO info{};
        info.bmiHeader.biWidth = Width;
        // A negative height makes the rows run top-down, so that Row(0) is the top line of the
        // screen.
        info.bmiHeader.biHeight = -Height;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        bits_ = static_cast<DWORD*>(bits);
        old_ = SelectObject(dc_, bitmap_);
    }
    ~DibScreen() {
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    HDC dc() const { return dc_; }
    // Pixels of 32 bits need no padding, so a row is exactly Width DWORDs: Row(2) starts at pixel
    // 3840. y must be from 0 to Height - 1; it is not checked.
    DWORD* Row(int y) const { return bits_ + static_cast<std::size_t>(y) * Width; }
    static constexpr int Width = 1920, Height = 1080;

private:
    HDC dc_;
    HBITMAP bitmap_;
    HGDIOBJ old_;
    // Belongs to bitmap_ and is valid only until that is deleted.
    DWORD* bits_ = nullptr;
};

// Runs fill and then the row loop in every iteration, so both meet the same machine conditions.
// Only fill's time goes to SetIterationTime, which is why benchmarks built on this must be
// registered with UseManualTime.
template <typename Fill, typename Loop>
void AgainstPlainLoop(benchmark::State& state, DibScreen& s, Fill fill, Loop loop) {
    using Clock = std::chrono::steady_clock;
    double fillTime = 0, loopTime = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        fill();
        const double f = std::chrono::duration<double>(Clock::now() - start).count();
        start = Clock::now();
        for (int y = 0; y < DibScreen::Height; ++y) loop(s.Row(y), y);
        // Makes the compiler finish the loop's writes before the clock is read.
        benchmark::ClobberMemory();
        loopTime += std::chrono::duration<double>(Clock::now() - start).count();
        fillTime += f;
        state.SetIterationTime(f);
    }
    // The times are sums in seconds, so this is the loop's mean in milliseconds; the ratio below
    // needs no division by iterations, since both sums cover the same ones.
    state.counters["loop_ms"] = loopTime * 1000 / static_cast<double>(state.iterations());
    state.counters["ratio"] = fillTime / loopTime;
}

void BM_HatchFillVsPlainLoop(benchmark::State& state) {
    DibScreen s;
    HBRUSH brush = CreateHatchBrush(HS_DIAGCROSS, RGB(0, 0, 0));
    TRect all = Rect(0, 0, DibScreen::Width, DibScreen::Height);
    // The loop writes the same diagonal-cross pixels: black on the lines, white between.
    AgainstPlainLoop(
        state, s, [&] { FillRect(s.dc(), &all, brush); },
        [](DWORD* row, int y) {
            // The pattern repeats every 8 pixels both ways. In row 2, and again in row 10, the
            // black columns within each group of eight are 2 and 5.
            const int cy = y & 7;
            for (int x = 0; x < DibScreen::Width; ++x) {
                const int cx = x & 7;
                row[x] = (cx == cy || cx + cy == 7) ? 0 : 0x00FFFFFF;
            }
        });
    DeleteObject(brush);
}
BENCHMARK(BM_HatchFillVsPlainLoop)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_InvertRectVsPlainLoop(benchmark::State& state) {
    DibScreen s;
    TRect all = Rect(0, 0, DibScreen::Width, DibScreen::Height);
    AgainstPlainLoop(
        state, s, [&] { InvertRect(s.dc(), &all); },
        [](DWORD* row, int) {
            // The mask keeps the unused top byte at zero: white 0x00FFFFFF becomes 0, and 0
            // becomes white again.
            for (int x = 0; x < DibScreen::Width; ++x) row[x] = ~row[x] & 0x00FFFFFF;
        });
}
BENCHMARK(BM_InvertRectVsPlainLoop)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// A plain copy of a full-HD image between memory DCs, as double-buffered painting does for
// every frame.
void BM_BitBltCopyFullScreen(benchmark::State& state) {
    Screen from, to;
    for (auto _ : state) BitBlt(to.dc(), 0, 0, 1920, 1080, from.dc(), 0, 0, SRCCOPY);
    state.SetItemsProcessed(state.iterations() * 1920 * 1080);
}
BENCHMARK(BM_BitBltCopyFullScreen)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// The caret moving in a 800 by 600 window: each move takes a DC over the window's client area
// to invert the caret's old place.
void BM_CaretMove(benchmark::State& state) {
    WNDCLASSEX wc;
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = u"CaretBench";
    RegisterClassEx(&wc);
    HWND h = CreateWindowEx(0, u"CaretBench", u"", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr, nullptr,
                            nullptr);
    CreateCaret(h, nullptr, 1, 16);
    ShowCaret(h);
    int x = 0;
    for (auto _ : state) {
        // Steps through 100 positions, 7, 14 up to 693 and then 0, all inside the window.
        x = (x + 7) % 700;
        SetCaretPos(x, 10);
        ShowCaret(h);
        // Paired with the ShowCaret after it, so each iteration ends with the caret shown and the
        // next move has an old place to erase.
        HideCaret(h);
        ShowCaret(h);
    }
    DestroyCaret();
    DestroyWindow(h);
    // A class cannot be unregistered while one of its windows exists, so this follows
    // DestroyWindow. The benchmark function may be run several times, and each run registers the
    // class again.
    UnregisterClass(u"CaretBench", nullptr);
}
BENCHMARK(BM_CaretMove)->Unit(benchmark::kMicrosecond);

}  // namespace
