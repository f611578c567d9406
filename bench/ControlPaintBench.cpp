// The base control's paint: one full paint of a 400 x 300 bordered control through the
// memory-bitmap buffer every control uses (background into the buffer, border, copy to the
// window), with and without both scroll bars and the size grip.
#include "controls/lookandfeel/cxControls.h"
#include "controls/lookandfeel/cxLookAndFeelStartUp.h"
#include "platform/ui/Forms.h"

#include <benchmark/benchmark.h>

namespace {

struct TStartUp {
    TStartUp() { cxLookAndFeelStartUp(); }
    ~TStartUp() { cxLookAndFeelShutDown(); }
};

void StartUp() { static TStartUp startUp; }

// Content larger than the control on both axes: both bars and the grip show.
class TBenchScrolledControl : public TcxControl {
public:
    explicit TBenchScrolledControl(TComponent* AOwner) : TcxControl(AOwner) {}

protected:
    void ComputeScrollBarsParameters() override {
        TRect client = ClientBounds();
        SetScrollBarInfo(sbHorizontal, 0, 999, 1, client.Width(), 0, true, true);
        SetScrollBarInfo(sbVertical, 0, 999, 1, client.Height(), 0, true, true);
    }
};

// One full paint of a 400 x 300 control of class T on a shown form, its bar windows included.
template <typename T>
void PaintBorderedControl400x300(benchmark::State& state, bool AExpectBars) {
    StartUp();
    auto* form = new TForm(nullptr);
    form->SetBorderStyle(bsNone);
    form->SetBounds(0, 0, 420, 320);
    auto* control = new T(form);
    control->SetBounds(10, 10, 400, 300);
    control->SetParent(form);
    form->Show();
    Application->ProcessMessages();
    if (AExpectBars && !(control->IsHorzScrollBarVisible() && control->IsVertScrollBarVisible()))
        state.SkipWithError("the bars did not show");
    for (auto _ : state) {
        control->InvalidateWithChildren();
        control->UpdateWithChildren();
    }
    form->Free();
}

void BM_BorderedControlPaint400x300(benchmark::State& state) { PaintBorderedControl400x300<TcxControl>(state, false); }
BENCHMARK(BM_BorderedControlPaint400x300)->Unit(benchmark::kMicrosecond);

void BM_BorderedControlWithBothBarsPaint400x300(benchmark::State& state) {
    PaintBorderedControl400x300<TBenchScrolledControl>(state, true);
}
BENCHMARK(BM_BorderedControlWithBothBarsPaint400x300)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
