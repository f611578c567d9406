// The library scroll bar: 100 moves of a thumb drag on a shown 400-pixel bar, each move
// repositioning the thumb and repainting the bar through its off-screen bitmap.
#include "controls/lookandfeel/cxLookAndFeelStartUp.h"
#include "controls/lookandfeel/cxScrollBar.h"

#include "platform/ui/Forms.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Plays a thumb drag by calling the bar helper's mouse methods directly, so no input messages are
// queued or dispatched inside the timed loop. The form is shown and its messages processed first,
// which keeps creation and the first layout out of the figures.
struct TStartUp {
    TStartUp() { cxLookAndFeelStartUp(); }
    ~TStartUp() { cxLookAndFeelShutDown(); }
};

// The static is built on the first call, so reruns of a benchmark function share one start-up, and
// shut-down waits for program exit.
void StartUp() { static TStartUp startUp; }

constexpr int ThumbDragMoves = 100;

void BM_ScrollBarThumbDrag(benchmark::State& state) {
    StartUp();
    std::unique_ptr<TForm> form(new TForm(nullptr));
    form->SetBounds(0, 0, 420, 60);
    auto* bar = new TcxScrollBar(form.get());
    bar->SetParent(form.get());
    bar->SetBounds(0, 0, 400, 16);
    bar->SetScrollParams(0, 1000, 0, 100);
    form->Show();
    Application->ProcessMessages();
    TcxScrollBarHelper* helper = bar->Helper();
    for (auto _ : state) {
        const TRect thumb = helper->ViewInfo()->PartBounds(sbpThumbnail);
        const int x = (thumb.Left + thumb.Right) / 2, y = 8;
        helper->MouseDown(mbLeft, {}, x, y);
        for (int i = 1; i <= ThumbDragMoves; ++i) helper->MouseMove({ssLeft}, x + i * 3, y);
        helper->MouseUp(mbLeft, {}, x + ThumbDragMoves * 3, y);
        // Returns the bar to the start of its range, so the next pass measures the same drag.
        bar->SetPosition(0);
    }
    state.counters["per_move"] =
        benchmark::Counter(ThumbDragMoves, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ScrollBarThumbDrag)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
