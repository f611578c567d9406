#include "controls/lookandfeel/cxLookAndFeelStartUp.h"

#include "controls/core/cxCoreStartUp.h"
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
}

void cxLookAndFeelShutDown() {
    if (!started) return;
    started = false;
    dxSkinsCoreFinalization();
    dxOffice11Finalization();
    cxCoreShutDown();
}
