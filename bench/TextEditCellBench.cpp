// In-place text cells as a grid paints them: 10,000 cells sharing one properties object, each
// laid out (CalculateEx) and painted (PaintEx) into a bitmap. Reported per cell.

#include "controls/editors/cxEditorsStartUp.h"
#include "controls/editors/cxTextEditProperties.h"
#include "platform/rtl/Strings.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr Integer cellCount = 10000;
constexpr Integer cellWidth = 90;
constexpr Integer cellHeight = 18;
constexpr Integer columns = 10;

// The editor units live from the first run to the program's end, stopped before the statics
// they stand on go.
struct TStartUp {
    TStartUp() { cxEditorsStartUp(); }
    ~TStartUp() { cxEditorsShutDown(); }
};
void StartUp() { static TStartUp startUp; }

void CalculateAndPaintTextCells(benchmark::State& state) {
    StartUp();
    const bool password = state.range(0) != 0;
    TcxTextEditProperties properties(nullptr);
    properties.Alignment()->SetHorz(taRightJustify);
    if (password) properties.SetEchoMode(eemPassword);
    TcxCustomEditStyle style(nullptr, false);
    style.SetColor(clWindow);
    std::unique_ptr<TcxCustomEditViewData> viewData(properties.CreateViewData(&style, true));
    std::unique_ptr<TcxCustomEditViewInfo> viewInfo(properties.CreateViewInfo());
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf32bit);
    bitmap.SetSize(columns * cellWidth, 40 * cellHeight);
    TcxCanvas canvas(bitmap.Canvas());
    std::vector<Variant> values;
    values.reserve(cellCount);
    for (Integer i = 0; i < cellCount; ++i) values.push_back(Variant(String(u"Cell ") + IntToStr(i * 37)));

    for (auto _ : state) {
        for (Integer i = 0; i < cellCount; ++i) {
            const Integer row = (i / columns) % 40, column = i % columns;
            const TRect bounds = Bounds(column * cellWidth, row * cellHeight, cellWidth, cellHeight);
            viewData->EditValueToDrawValue(values[std::size_t(i)], viewInfo.get());
            viewData->CalculateEx(&canvas, bounds, TPoint{-1, -1}, cxmbNone, {}, viewInfo.get(), false);
            viewInfo->PaintEx(&canvas);
        }
    }
    // Seconds per cell, shown in microseconds.
    state.counters["per_cell"] =
        benchmark::Counter(double(cellCount) * double(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(CalculateAndPaintTextCells)->Arg(0)->Arg(1)->ArgName("password")->Unit(benchmark::kMillisecond);

}  // namespace
