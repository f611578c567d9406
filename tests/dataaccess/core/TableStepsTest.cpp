// The in-memory table and its record cache against the plain model of tests/fuzz/TableStepsRun.h,
// over random steps from fixed seeds: a failure names its seed and lists the steps, and the same
// seed repeats it. The fuzz target TableSteps runs the same steps from its inputs, for longer.
#include "tests/fuzz/TableStepsRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

// Bytes enough for about this many steps; each seed starts from an empty table.
constexpr std::size_t TableStepsPerSeed = 250;

std::vector<std::uint8_t> TableStepBytes(unsigned seed, std::size_t steps, std::size_t bytesPerStep = 6) {
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> bytes(steps * bytesPerStep);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
    return bytes;
}

// QV_TABLE_STEPS asks for a longer run than CI's (at least that many steps, in more seeds),
// and the run tells how many steps it took.
std::size_t StepsAsked() {
    const char* asked = std::getenv("QV_TABLE_STEPS");
    return asked ? static_cast<std::size_t>(std::strtoull(asked, nullptr, 10)) : 0;
}

TEST(TableSteps, RandomStepsMatchTheModel) {
    const std::size_t asked = StepsAsked();
    std::size_t taken = 0;
    for (unsigned seed = 1; seed <= 20 || taken < asked; ++seed) {
        const std::vector<std::uint8_t> bytes = TableStepBytes(seed, TableStepsPerSeed);
        std::size_t steps = 0;
        const std::string failure =
            TableSteps::RunTableSteps(bytes.data(), bytes.size(), {.MaxSteps = TableStepsPerSeed}, &steps);
        ASSERT_TRUE(failure.empty()) << "seed " << seed << ": " << failure;
        taken += steps;
    }
    if (asked > 0) std::printf("TableSteps: %zu steps matched the model\n", taken);
}

// Runs in which most steps add rows reach a few hundred of them, where the sorted places of
// appends split into chunks, numbers are repaired far from the change and many records tie.
TEST(TableSteps, LongRunsOverHundredsOfRowsMatchTheModel) {
    constexpr std::size_t Steps = 500;
    constexpr std::size_t LeastRows = 200;
    for (unsigned seed = 101; seed <= 102; ++seed) {
        const std::vector<std::uint8_t> bytes = TableStepBytes(seed, Steps, 8);
        TableSteps::TRun run;
        // A sample of the keys looked up after each step keeps a step's check in proportion.
        const std::string failure = run.Run(bytes.data(), bytes.size(),
                                            {.MaxSteps = Steps, .AddedRows = 400, .LookupSample = 20, .ExtraAdds = 70});
        ASSERT_TRUE(failure.empty()) << "seed " << seed << ": " << failure;
        EXPECT_GE(run.MostRows(), LeastRows) << "seed " << seed;
    }
}

}  // namespace
