#include "controls/editors/cxEditorsStartUp.h"

#include "controls/editors/cxButtonEdit.h"
#include "controls/editors/cxCheckBox.h"
#include "controls/editors/cxContainer.h"
#include "controls/editors/cxDataStorage.h"
#include "controls/editors/cxEdit.h"
#include "controls/editors/cxEditConsts.h"
#include "controls/editors/cxExtEditConsts.h"
#include "controls/editors/cxFilterConsts.h"
#include "controls/editors/cxFilterControlUtils.h"
#include "controls/editors/cxLabel.h"
#include "controls/editors/cxListBox.h"
#include "controls/editors/cxMaskEdit.h"
#include "controls/editors/cxTextEdit.h"
#include "controls/editors/cxTextEditProperties.h"
#include "controls/editors/dxCustomHint.h"
#include "controls/lookandfeel/cxLookAndFeelStartUp.h"

namespace {
bool editorsStarted = false;
}  // namespace

void cxEditorsStartUp() {
    if (editorsStarted) return;
    editorsStarted = true;
    cxLookAndFeelStartUp();
    cxContainerInitialization();
    cxDataStorageInitialization();
    cxEditConstsInitialization();
    cxEditInitialization();
    cxFilterConstsInitialization();
    cxExtEditConstsInitialization();
    cxFilterControlUtilsInitialization();
    dxCustomHintInitialization();
    cxTextEditPropertiesInitialization();
    cxListBoxInitialization();
    cxTextEditInitialization();
    cxMaskEditInitialization();
    cxCheckBoxInitialization();
    cxButtonEditInitialization();
    cxLabelInitialization();
}

void cxEditorsShutDown() {
    if (!editorsStarted) return;
    editorsStarted = false;
    cxLabelFinalization();
    cxButtonEditFinalization();
    cxCheckBoxFinalization();
    cxMaskEditFinalization();
    cxTextEditFinalization();
    cxListBoxFinalization();
    cxTextEditPropertiesFinalization();
    dxCustomHintFinalization();
    cxFilterControlUtilsFinalization();
    cxExtEditConstsFinalization();
    cxFilterConstsFinalization();
    cxEditFinalization();
    cxEditConstsFinalization();
    cxDataStorageFinalization();
    cxContainerFinalization();
    cxLookAndFeelShutDown();
}
