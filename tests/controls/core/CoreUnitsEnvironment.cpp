// Starts the library's core units before the first test and stops them after the last, as
// the program does around its message loop.
#include "controls/core/cxCoreStartUp.h"

#include <gtest/gtest.h>

namespace {

class TCoreUnitsEnvironment : public ::testing::Environment {
public:
    void SetUp() override { cxCoreStartUp(); }
    void TearDown() override { cxCoreShutDown(); }
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new TCoreUnitsEnvironment);

}  // namespace
