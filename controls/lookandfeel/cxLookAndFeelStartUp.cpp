#include "controls/lookandfeel/cxLookAndFeelStartUp.h"

#include "controls/core/cxCoreStartUp.h"
#include "controls/lookandfeel/cxControls.h"
#include "controls/lookandfeel/cxLookAndFeelPainters.h"
#include "controls/lookandfeel/cxLookAndFeels.h"
#include "controls/lookandfeel/dxFading.h"
#include "controls/lookandfeel/dxOffice11.h"
#include "controls/lookandfeel/dxSkinsCore.h"

namespace {
bool started = false;
}  // namespace

void cxLookAndFeelStartUp() {
    if (started) return;
    started = true;
    cxCoreStartUp();
    dxOffice11Initialization();
    dxSkinsCoreInitialization();
    cxLookAndFeelPaintersInitialization();
    cxLookAndFeelsInitialization();
    cxSolidBrushCacheInitialization();
    dxFadingInitialization();
    cxControlsInitialization();
}

void cxLookAndFeelShutDown() {
    if (!started) return;
    started = false;
    cxControlsFinalization();
    dxFadingFinalization();
    cxSolidBrushCacheFinalization();
    cxLookAndFeelsFinalization();
    cxLookAndFeelPaintersFinalization();
    dxSkinsCoreFinalization();
    dxOffice11Finalization();
    cxCoreShutDown();
}
