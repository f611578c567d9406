// Drawing on a full-HD surface: rectangle fills and a few shapes.
#include "platform/win/GdiBrush.h"
#include "platform/win/GdiShapes.h"

#include <benchmark/benchmark.h>

namespace {

class Screen {
public:
    Screen() : dc_(CreateCompatibleDC(nullptr)), bitmap_(CreateCompatibleBitmap(dc_, 1920, 1080)) {
        old_ = SelectObject(dc_, bitmap_);
    }
    ~Screen() {
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    HDC dc() const { return dc_; }

private:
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
    state.SetItemsProcessed(state.iterations() * 1920 * 1080);
}
BENCHMARK(BM_FillRectFullScreen);

void BM_FillRectSmall(benchmark::State& state) {
    Screen s;
    HBRUSH brush = CreateSolidBrush(RGB(0, 0, 128));
    int i = 0;
    for (auto _ : state) {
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
    const TPoint points[] = {{100, 100}, {1800, 200}, {1500, 1000}, {300, 900}, {900, 500}};
    for (auto _ : state) Polygon(s.dc(), points, 5);
    SelectObject(s.dc(), GetStockObject(BLACK_PEN));
    DeleteObject(pen);
}
BENCHMARK(BM_WidePolygon);

void BM_Pie(benchmark::State& state) {
    Screen s;
    for (auto _ : state) Pie(s.dc(), 200, 100, 1000, 900, 1000, 500, 600, 100);
}
BENCHMARK(BM_Pie);

}  // namespace
