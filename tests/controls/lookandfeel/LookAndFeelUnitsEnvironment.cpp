// Starts the core and look-and-feel units before the first test and stops them after the last,
// as the program does around its message loop.
#include "controls/lookandfeel/cxLookAndFeelStartUp.h"

#include <gtest/gtest.h>

namespace {

class TLookAndFeelUnitsEnvironment : public ::testing::Environment {
public:
    void SetUp() override { cxLookAndFeelStartUp(); }
    void TearDown() override { cxLookAndFeelShutDown(); }
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new TLookAndFeelUnitsEnvironment);

}  // namespace
