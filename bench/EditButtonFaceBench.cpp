// Edit-button faces as a grid paints them, one per visible cell: copied from the face cache
// against drawn afresh each time (the cache flushed), for a screenful of cells.
#include "grid/EditButtonsEh.h"

#include "platform/win/Gdi.h"

#include <benchmark/benchmark.h>

namespace {

class Surface {
public:
    Surface() : dc_(CreateCompatibleDC(nullptr)), bitmap_(CreateCompatibleBitmap(dc_, 400, 800)) {
        old_ = SelectObject(dc_, bitmap_);
    }
    ~Surface() {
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

// 40 rows of cells with a drop-down, a spin pair, an ellipsis and a check box each.
void PaintColumnOfFaces(HDC dc) {
    for (Integer row = 0; row < 40; ++row) {
        const Integer top = row * 20;
        DrawEditButtonFace(dc, TRect{0, top, 17, top + 19}, clWindow, bcsDropDownEh, 0, true, false, true, cbUnchecked);
        DrawEditButtonFace(dc, TRect{20, top, 37, top + 19}, clWindow, bcsUpDownEh, 0, false, false, true, cbUnchecked);
        DrawEditButtonFace(dc, TRect{40, top, 57, top + 19}, clWindow, bcsEllipsisEh, 0, true, false, true, cbUnchecked);
        DrawEditButtonFace(dc, TRect{60, top, 80, top + 19}, clWindow, bcsCheckboxEh, 0, true, false, true,
                           row % 2 ? cbChecked : cbUnchecked);
    }
}

void BM_FacesFromCache(benchmark::State& state) {
    Surface surface;
    FlushButtonBitmapCache();
    for (auto _ : state) PaintColumnOfFaces(surface.dc());
    state.SetItemsProcessed(state.iterations() * 160);
    FlushButtonBitmapCache();
}
BENCHMARK(BM_FacesFromCache);

void BM_FacesDrawnAfresh(benchmark::State& state) {
    Surface surface;
    for (auto _ : state) {
        PaintColumnOfFaces(surface.dc());
        FlushButtonBitmapCache();
    }
    state.SetItemsProcessed(state.iterations() * 160);
}
BENCHMARK(BM_FacesDrawnAfresh);

}  // namespace
