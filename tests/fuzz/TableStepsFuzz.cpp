// The in-memory table and its record cache driven by the input's steps (inserts, edits and
// deletes with cached updates on and off, sorts with and without ties, filters, locates,
// look-ups, jumps, reopening, apply, commit, cancel, filters that raise) against a plain model,
// checked after every step: any difference, or any exception the step should not raise, is a
// finding. The suite runs the same steps from fixed seeds.
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/TableStepsRun.h"

#include <cstdio>
#include <cstdlib>
#include <random>

namespace {

// The steps of every input run, told when the process ends: a run's depth in steps.
unsigned long long TableStepsTaken = 0;

void TellTableStepsTaken() { std::fprintf(stderr, "TableSteps: %llu steps\n", TableStepsTaken); }

}  // namespace

void FuzzOne(const std::uint8_t* data, std::size_t size) {
    static const bool told = std::atexit(TellTableStepsTaken) == 0;
    (void)told;
    std::size_t steps = 0;
    const std::string failure = TableSteps::RunTableSteps(data, size, {.MaxSteps = 400}, &steps);
    TableStepsTaken += steps;
    FuzzCheck(failure.empty(), failure);
}

std::vector<FuzzInput> FuzzSeeds() {
    std::vector<FuzzInput> seeds;
    for (unsigned seed : {1u, 2u, 3u}) {
        std::mt19937 rng(seed);
        FuzzInput bytes(600);
        for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
        seeds.push_back(bytes);
    }
    return seeds;
}
