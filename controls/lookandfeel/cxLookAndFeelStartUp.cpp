/*
 * Brings the look-and-feel units up one after another, the core units first, and takes them down
 * in exactly the reverse order. The flag started pairs the two functions: a second start, or a
 * stop without a start, returns at once, and a start after a stop runs the whole sequence again.
 */
#include "controls/lookandfeel/cxLookAndFeelStartUp.h"

#include "controls/core/cxCoreStartUp.h"
#include "controls/lookandfeel/cxControls.h"
#include "controls/lookandfeel/cxLookAndFeelPainters.h"
#include "controls/lookandfeel/cxLookAndFeels.h"
#include "controls/lookandfeel/dxFading.h"
#include "controls/lookandfeel/dxOffice11.h"
#include "controls/lookandfeel/dxSkinsCore.h"

#include <cstdlib>

namespace {
bool started = false;
}  // namespace

// The exit handler is registered after the initializers have run, so at exit it comes before the
// destruction of function-local statics they built, such as the brush cache's resources.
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
    // Stopped at exit when the program does not stop the units itself.
    static const bool stopsAtExit = std::atexit([] {
        // Nobody is left to hear a unit's error at exit.
        try {
            cxLookAndFeelShutDown();
        } catch (...) {
        }
    }) == 0;
    (void)stopsAtExit;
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
