/*
 * Brings the editor units up in one fixed sequence and takes them down in the exact reverse, so a
 * unit is stopped before the ones started ahead of it. Both functions share one flag, which turns
 * a repeated start or a repeated shut-down into a no-op. Starts are not counted: two starts in a
 * row are undone by a single shut-down. After that the flag is down again and the whole sequence
 * can run once more. A unit added here needs its two calls at mirrored places in the two lists.
 */
#include "controls/editors/cxEditorsStartUp.h"

#include "controls/editors/cxCheckBox.h"
#include "controls/editors/cxCheckListBox.h"
#include "controls/editors/cxButtonEdit.h"
#include "controls/editors/cxButtons.h"
#include "controls/editors/cxContainer.h"
#include "controls/editors/cxCurrencyEdit.h"
#include "controls/editors/cxDataStorage.h"
#include "controls/editors/cxDropDownEdit.h"
#include "controls/editors/cxEdit.h"
#include "controls/editors/cxEditConsts.h"
#include "controls/editors/cxExtEditConsts.h"
#include "controls/editors/cxFilterConsts.h"
#include "controls/editors/cxFilterControlUtils.h"
#include "controls/editors/cxLabel.h"
#include "controls/editors/cxListBox.h"
#include "controls/editors/cxMaskEdit.h"
#include "controls/editors/cxSpinEdit.h"
#include "controls/editors/cxTextEdit.h"
#include "controls/editors/cxTextEditProperties.h"
#include "controls/editors/dxCustomHint.h"
#include "controls/lookandfeel/cxLookAndFeelStartUp.h"

#include <cstdlib>

namespace {
// Changed before the first unit is called in either direction, so a nested call to the same
// function returns at once.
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
    cxDropDownEditInitialization();
    cxCheckBoxInitialization();
    cxCheckListBoxInitialization();
    cxButtonEditInitialization();
    cxLabelInitialization();
    cxSpinEditInitialization();
    cxCurrencyEditInitialization();
    cxButtonsInitialization();
    // A program that ends without shutting the units down still stops them, before the
    // objects they were started on are destroyed (those exist by now and go after this).
    static const bool stopsAtExit = std::atexit([] {
        // Nobody is left to hear a unit's error at exit.
        try {
            // Returns immediately when the program has already shut the units down. The static is
            // initialized once per process, so a later restart adds no second handler, and the
            // first one still covers it.
            cxEditorsShutDown();
        } catch (...) {
        }
    }) == 0;
    (void)stopsAtExit;
}

void cxEditorsShutDown() {
    if (!editorsStarted) return;
    // Cleared first, so the exit handler does not finalize a unit twice, even after a finalization
    // has thrown.
    editorsStarted = false;
    cxButtonsFinalization();
    cxCurrencyEditFinalization();
    cxSpinEditFinalization();
    cxLabelFinalization();
    cxButtonEditFinalization();
    cxCheckListBoxFinalization();
    cxCheckBoxFinalization();
    cxDropDownEditFinalization();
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
    // Comes last because the look-and-feel units were started first and have to outlast the
    // editors.
    cxLookAndFeelShutDown();
}
