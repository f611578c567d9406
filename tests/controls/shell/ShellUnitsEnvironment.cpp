// Starts the control library's core units and binds the shell's entry points before the first
// test, and undoes both after the last, as the program does around its message loop.
#include "controls/core/cxCoreStartUp.h"
#include "controls/shell/cxShellCommon.h"

#include <gtest/gtest.h>

namespace {

class TShellUnitsEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        cxCoreStartUp();
        LoadShellEntryPoints();
    }
    void TearDown() override {
        UnloadShellEntryPoints();
        cxCoreShutDown();
    }
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new TShellUnitsEnvironment);

}  // namespace
