// Unique column names: a server may describe many columns under one long name (a select of
// the same expression again and again), and the record cache renames them all as it opens.
#include "dataaccess/core/MemData.h"
#include "platform/rtl/Strings.h"

#include <benchmark/benchmark.h>

namespace {

// The longest name a column may have, all columns alike.
const String LongName = String(128, u'N');

// Names the columns alike, the last Taken of them as the renaming names the others (_1, _2, ...).
void Name(TFieldDescs& Fields, Integer Taken) {
    const Integer alike = Fields.Count() - Taken;
    for (Integer i = 0; i < Fields.Count(); ++i) {
        TFieldDesc* field = Fields.Items(i);
        field->SetName(i < alike ? LongName : LongName + u"_" + IntToStr(i - alike + 1));
        field->SetReserved(false);
    }
}

void RunMakeNamesUnique(benchmark::State& state, Integer Taken) {
    const auto count = static_cast<Integer>(state.range(0));
    TFieldDescs fields;
    for (Integer i = 0; i < count; ++i) {
        auto* field = new TFieldDesc;
        field->SetFieldNo(i + 1);
        fields.Add(field);
    }
    for (auto _ : state) {
        state.PauseTiming();
        Name(fields, Taken);
        state.ResumeTiming();
        fields.MakeNamesUnique();
    }
    state.SetComplexityN(count);
}

// Every column under the same 128-character name.
void BM_MakeNamesUniqueAlike(benchmark::State& state) { RunMakeNamesUnique(state, 0); }
BENCHMARK(BM_MakeNamesUniqueAlike)->Arg(100)->Arg(1000)->Arg(10000)->Complexity()->Unit(benchmark::kMillisecond);

// The same, with the last tenth already named as the renaming would name the others.
void BM_MakeNamesUniqueAlikeAndTaken(benchmark::State& state) {
    RunMakeNamesUnique(state, static_cast<Integer>(state.range(0) / 10));
}
BENCHMARK(BM_MakeNamesUniqueAlikeAndTaken)->Arg(100)->Arg(1000)->Arg(10000)->Complexity()->Unit(benchmark::kMillisecond);

}  // namespace
