// Starts the editor units the connection form stands on before the first test and stops them
// after the last, as the program does around its message loop.
#include "controls/editors/cxEditorsStartUp.h"

#include <gtest/gtest.h>

namespace {

class TAppUnitsEnvironment : public ::testing::Environment {
public:
    void SetUp() override { cxEditorsStartUp(); }
    void TearDown() override { cxEditorsShutDown(); }
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new TAppUnitsEnvironment);

}  // namespace
