// Starts the editor and shell units the forms stand on before the first test and stops them
// after the last, as the program does around its message loop.
#include "controls/editors/cxEditorsStartUp.h"
#include "controls/shell/cxShellCommon.h"
#include "controls/shell/cxShellListView.h"

#include <gtest/gtest.h>

namespace {

class TAppUnitsEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        cxEditorsStartUp();
        LoadShellEntryPoints();
        BuildSpecialFolderTable();
    }
    void TearDown() override {
        FreeSpecialFolderTable();
        UnloadShellEntryPoints();
        cxEditorsShutDown();
    }
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new TAppUnitsEnvironment);

}  // namespace
