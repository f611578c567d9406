/*
 * Registers an empty InitCommonControls under the module name "comctl32" during static
 * initialisation.
 */
#include "platform/win/CommonControls.h"

#include "platform/win/Modules.h"

void InitCommonControls() {}

namespace {

const bool commonControlsExported = [] {
    RegisterModuleFunction(u"comctl32", "InitCommonControls", &InitCommonControls);
    return true;
}();

}  // namespace
