// Starts the editor units the tests stand on before the first test and stops them after the
// last, as the program does around its message loop.
#include "controls/editors/cxContainer.h"
#include "controls/editors/cxDataStorage.h"
#include "controls/editors/cxEdit.h"
#include "controls/editors/cxEditConsts.h"
#include "controls/editors/cxFilterConsts.h"
#include "controls/editors/dxCustomHint.h"
#include "controls/lookandfeel/cxLookAndFeelStartUp.h"

#include <gtest/gtest.h>

namespace {

class TEditorsUnitsEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        cxLookAndFeelStartUp();
        cxContainerInitialization();
        cxDataStorageInitialization();
        cxEditConstsInitialization();
        cxEditInitialization();
        cxFilterConstsInitialization();
        dxCustomHintInitialization();
    }
    void TearDown() override {
        dxCustomHintFinalization();
        cxFilterConstsFinalization();
        cxEditFinalization();
        cxEditConstsFinalization();
        cxDataStorageFinalization();
        cxContainerFinalization();
        cxLookAndFeelShutDown();
    }
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new TEditorsUnitsEnvironment);

}  // namespace
