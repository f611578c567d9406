// The in-memory table and its record cache against the plain model of tests/fuzz/TableStepsRun.h,
// over random steps from fixed seeds: a failure names its seed and lists the steps, and the same
// seed repeats it. The fuzz target TableSteps runs the same steps from its inputs, for longer.
#include "tests/fuzz/TableStepsRun.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// Bytes enough for about this many steps; each seed starts from an empty table.
constexpr std::size_t TableStepsPerSeed = 250;

std::vector<std::uint8_t> TableStepBytes(unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> bytes(TableStepsPerSeed * 6);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
    return bytes;
}

TEST(TableSteps, RandomStepsMatchTheModel) {
    for (unsigned seed = 1; seed <= 20; ++seed) {
        const std::vector<std::uint8_t> bytes = TableStepBytes(seed);
        const std::string failure = TableSteps::RunTableSteps(bytes.data(), bytes.size(), {.MaxSteps = TableStepsPerSeed});
        ASSERT_TRUE(failure.empty()) << "seed " << seed << ": " << failure;
    }
}

}  // namespace
