/*
 * Keeps one process-wide binding: the module, a presence flag and a table of entry points parallel
 * to the list of names. Initialization fills it, the queries read it, and finalization frees the
 * module and empties it. Before initialization and after finalization composition is reported as
 * off.
 */
#include "controls/core/dxDWMApi.h"

#include "platform/rtl/Interfaces.h"
#include "platform/win/SystemInfo.h"

#include <array>
#include <cstring>

// The position of a name is also the index of its address in procs, so both loops below depend on
// this order being shared.
const char* const DWMApiFunctionNames[DWMApiFunctionCount] = {
    "DwmDefWindowProc",        "DwmEnableBlurBehindWindow", "DwmEnableComposition",  "DwmEnableMMCSS",
    "DwmExtendFrameIntoClientArea", "DwmGetColorizationColor", "DwmGetWindowAttribute", "DwmIsCompositionEnabled",
    "DwmSetWindowAttribute",   "DwmSetIconicThumbnail",     "DwmSetIconicLivePreviewBitmap", "DwmInvalidateIconicBitmaps",
};

namespace {

struct TDWMApiBinding {
    HMODULE module = nullptr;
    bool present = false;
    std::array<FARPROC, DWMApiFunctionCount> procs{};
};

TDWMApiBinding& DwmBinding() {
    static TDWMApiBinding binding;
    return binding;
}

using TDwmIsCompositionEnabled = HRESULT(BOOL* AEnabled);

}  // namespace

bool IsDWMApiPresent() { return DwmBinding().present; }

FARPROC DWMApiFunction(const char* AName) {
    for (int i = 0; i < DWMApiFunctionCount; ++i)
        if (std::strcmp(DWMApiFunctionNames[i], AName) == 0) return DwmBinding().procs[static_cast<std::size_t>(i)];
    return nullptr;
}

bool IsDesktopCompositionEnabled() {
    if (!IsDWMApiPresent()) return false;
    auto query = reinterpret_cast<TDwmIsCompositionEnabled*>(DWMApiFunction("DwmIsCompositionEnabled"));
    if (!query) return false;
    // A failing query may leave the flag untouched: it starts off, so failure answers false.
    BOOL enabled = FALSE;
    query(&enabled);
    return enabled != FALSE;
}

void dxDWMApiInitialization() {
    auto& binding = DwmBinding();
    binding = TDWMApiBinding{};
    OSVERSIONINFO version;
    // Leaving early keeps the freshly emptied binding, so the queries answer false or null.
    if (!GetVersionEx(&version) || version.dwMajorVersion <= 5) return;
    binding.module = LoadLibrary(u"dwmapi.dll");
    if (!binding.module) return;
    for (int i = 0; i < DWMApiFunctionCount; ++i)
        binding.procs[static_cast<std::size_t>(i)] = GetProcAddress(binding.module, DWMApiFunctionNames[i]);
    // Presence means only that the module loaded. A name it lacks stays null, which is why callers
    // test the pointer as well.
    binding.present = true;
}

void dxDWMApiFinalization() {
    auto& binding = DwmBinding();
    if (binding.module) FreeLibrary(binding.module);
    binding = TDWMApiBinding{};
}
