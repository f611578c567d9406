#include "controls/core/cxCoreStartUp.h"

#include "controls/core/cxDataConsts.h"
#include "controls/core/cxLibraryStrs.h"
#include "controls/core/cxMessageWindow.h"
#include "controls/core/dxCore.h"
#include "controls/core/dxHooks.h"
#include "controls/core/dxMultithreading.h"
#include "controls/core/dxTouch.h"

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
    {dxHooksInitialization, dxHooksFinalization},
    {dxTouchInitialization, dxTouchFinalization},
    {cxLibraryStrsInitialization, cxLibraryStrsFinalization},
    {cxMessageWindowInitialization, cxMessageWindowFinalization},
    {cxDataConstsInitialization, cxDataConstsFinalization},
};

bool started = false;

}  // namespace

void cxCoreStartUp() {
    if (started) return;
    started = true;
    for (const TUnitSteps& unit : units) unit.StartUp();
}

void cxCoreShutDown() {
    if (!started) return;
    started = false;
    for (auto it = std::rbegin(units); it != std::rend(units); ++it) it->ShutDown();
}
