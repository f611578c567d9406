// Starts the control library's core and editor units, binds the shell's entry points and builds the
// special-folder table before the first test, and undoes them after the last, as the program
// does around its message loop.
#include "controls/core/cxCoreStartUp.h"
#include "controls/editors/cxEditorsStartUp.h"
#include "controls/shell/cxShellCommon.h"
#include "controls/shell/cxShellListView.h"

#include <gtest/gtest.h>

namespace {

class TShellUnitsEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        cxCoreStartUp();
        cxEditorsStartUp();
        LoadShellEntryPoints();
        BuildSpecialFolderTable();
    }
    void TearDown() override {
        FreeSpecialFolderTable();
        UnloadShellEntryPoints();
        cxEditorsShutDown();
        cxCoreShutDown();
    }
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new TShellUnitsEnvironment);

}  // namespace
