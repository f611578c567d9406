#include "controls/core/cxCoreStartUp.h"

#include "controls/core/cxDataConsts.h"
#include "controls/core/cxFormatController.h"
#include "controls/core/cxGraphics.h"
#include "controls/core/cxLibraryStrs.h"
#include "controls/core/cxMessageWindow.h"
#include "controls/core/cxTextRows.h"
#include "controls/core/dxCore.h"
#include "controls/core/dxDWMApi.h"
#include "controls/core/dxGDIPlusAPI.h"
#include "controls/core/dxGDIPlusClasses.h"
#include "controls/core/dxHooks.h"
#include "controls/core/dxMultithreading.h"
#include "controls/core/dxThemeManager.h"
#include "controls/core/dxTouch.h"
#include "controls/core/dxUxTheme.h"

#include <cstdlib>
#include <exception>
#include <iterator>

namespace {

struct TUnitSteps {
    void (*StartUp)();
    void (*ShutDown)();
};

// The order in which the units start; they stop from the last to the first.
const TUnitSteps units[] = {
    {dxCoreInitialization, dxCoreFinalization},
    {dxMultithreadingInitialization, dxMultithreadingFinalization},
    {dxUxThemeInitialization, dxUxThemeFinalization},
    {dxHooksInitialization, dxHooksFinalization},
    {dxTouchInitialization, dxTouchFinalization},
    {dxThemeManagerInitialization, dxThemeManagerFinalization},
    {dxGDIPlusAPIInitialization, dxGDIPlusAPIFinalization},
    {dxGDIPlusClassesInitialization, dxGDIPlusClassesFinalization},
    {cxTextRowsInitialization, cxTextRowsFinalization},
    {cxLibraryStrsInitialization, cxLibraryStrsFinalization},
    {dxDWMApiInitialization, dxDWMApiFinalization},
    {cxMessageWindowInitialization, cxMessageWindowFinalization},
    {cxFormatControllerInitialization, cxFormatControllerFinalization},
    {cxGraphicsInitialization, cxGraphicsFinalization},
    {cxDataConstsInitialization, cxDataConstsFinalization},
};

bool started = false;

}  // namespace

void cxCoreStartUp() {
    if (started) return;
    started = true;
    for (const TUnitSteps& unit : units) unit.StartUp();
    // Stopped at exit when the program does not stop the units itself.
    static const bool stopsAtExit = std::atexit([] {
        // Nobody is left to hear a unit's error at exit.
        try {
            cxCoreShutDown();
        } catch (...) {
        }
    }) == 0;
    (void)stopsAtExit;
}

void cxCoreShutDown() {
    if (!started) return;
    started = false;
    // A unit that refuses to stop does not keep the others from stopping; its error is
    // raised once they all have.
    std::exception_ptr firstError;
    for (auto it = std::rbegin(units); it != std::rend(units); ++it) {
        try {
            it->ShutDown();
        } catch (...) {
            if (!firstError) firstError = std::current_exception();
        }
    }
    if (firstError) std::rethrow_exception(firstError);
}
