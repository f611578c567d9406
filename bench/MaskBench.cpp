// The masks of the masked editors: compiling a date pattern, the cost of one keystroke on
// it, and a keystroke on chains of optional blocks of growing length, whose cost must grow
// about linearly with the chain (each pass-through state is opened once per step).

#include "controls/editors/cxRegExpr.h"
#include "controls/editors/cxStandardMask.h"
#include "platform/rtl/CodePage.h"

#include <benchmark/benchmark.h>

namespace {

const String DatePattern = u"\\d\\d/\\d\\d/\\d\\d\\d\\d";

void CompileMaskPattern(TcxRegExpr& AExpr, const String& APattern) {
    const UTF8String utf8 = StringToUtf8(APattern);
    TBytesStream stream(TBytes(utf8.begin(), utf8.end()));
    AExpr.Compile(&stream);
}

void CompileDatePattern(benchmark::State& state) {
    TcxRegExpr expr;
    for (auto _ : state) CompileMaskPattern(expr, DatePattern);
}
BENCHMARK(CompileDatePattern);

// One date typed and taken back, with the forced separators; timed per keystroke.
void KeystrokeOnDatePattern(benchmark::State& state) {
    TcxRegExpr expr;
    expr.SetUpdateOn(true);
    CompileMaskPattern(expr, DatePattern);
    const String digits = u"13052026";
    for (auto _ : state) {
        for (Char c : digits) {
            Char token = c;
            benchmark::DoNotOptimize(expr.Next(token));
        }
        while (expr.Prev()) {
        }
        expr.Reset();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(digits.size() * 2));
}
BENCHMARK(KeystrokeOnDatePattern);

// "(a?)?" repeated: one keystroke from the start and one back.
void KeystrokeOnOptionalChain(benchmark::State& state) {
    String pattern;
    for (int64_t i = 0; i < state.range(0); ++i) pattern += u"(a?)?";
    TcxRegExpr expr;
    CompileMaskPattern(expr, pattern + u"b");
    for (auto _ : state) {
        Char token = u'a';
        benchmark::DoNotOptimize(expr.Next(token));
        expr.Prev();
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(KeystrokeOnOptionalChain)->Arg(10)->Arg(20)->Arg(40)->Complexity();

// A phone number pasted into a picture mask.
void FormatPictureMask(benchmark::State& state) {
    TcxStandardMask mask;
    mask.Compile(u"(999)000-0000;1;_");
    for (auto _ : state) {
        String text = u"5551234567";
        mask.Format(text, true, false);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(FormatPictureMask);

}  // namespace
