// The in-memory table and its record cache driven by the input's steps (inserts, edits and
// deletes with cached updates on and off, sorts, filters, locates, look-ups, jumps, reopening,
// apply, commit, cancel) against a plain model, checked after every step: any difference, or
// any exception, is a finding. The suite runs the same steps from fixed seeds.
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/TableStepsRun.h"

#include <random>

void FuzzOne(const std::uint8_t* data, std::size_t size) {
    const std::string failure = TableSteps::RunTableSteps(data, size, {.MaxSteps = 400});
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
