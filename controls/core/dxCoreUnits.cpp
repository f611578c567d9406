// The operating-system facts and the units loader of the core unit, with its start-up and
// shut-down.
#include "controls/core/dxCore.h"

#include "platform/win/Modules.h"
#include "platform/win/SystemInfo.h"

#include <algorithm>

void dxFreeResourceStringsRepository();

// These flags are all false until dxCoreInitialization has run, so code that executes earlier must
// not rely on them.
bool IsWin9X, IsWin95, IsWin98, IsWinME;
bool IsWinNT, IsWin2K, IsWin2KOrLater, IsWinXP, IsWinXPOrLater, IsWin2KOrXP;
bool IsWinVista, IsWinVistaOrLater, IsWin7, IsWin7OrLater, IsWin8, IsWin8OrLater;
bool IsWin64;

namespace {

bool RunningUnderWow64() {
    using TIsWow64Process = BOOL (*)(HANDLE, BOOL*);
    HMODULE kernel = LoadLibrary(u"kernel32.dll");
    if (!kernel) return false;
    // The function is looked up by name because old systems do not export it; a missing one simply
    // answers false. The answer is true only for a 32-bit process on 64-bit Windows.
    auto isWow64Process = reinterpret_cast<TIsWow64Process>(GetProcAddress(kernel, "IsWow64Process"));
    BOOL wow64 = FALSE;
    const bool result = isWow64Process && isWow64Process(GetCurrentProcess(), &wow64) && wow64;
    FreeLibrary(kernel);
    return result;
}

void ComputePlatformFacts() {
    OSVERSIONINFO info;
    GetVersionEx(&info);
    const DWORD major = info.dwMajorVersion;
    const DWORD minor = info.dwMinorVersion;
    IsWin9X = info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS;
    IsWin95 = IsWin9X && minor == 0;
    IsWin98 = IsWin9X && minor == 10;
    IsWinME = IsWin9X && minor == 90;
    IsWinNT = info.dwPlatformId == VER_PLATFORM_WIN32_NT;
    IsWin2K = IsWinNT && major == 5 && minor == 0;
    IsWin2KOrLater = IsWinNT && major >= 5;
    // Any 5.x above 5.0 counts, so 5.2 is reported as XP too.
    IsWinXP = IsWinNT && major == 5 && minor > 0;
    IsWinXPOrLater = IsWinNT && major >= 5 && !IsWin2K;
    IsWin2KOrXP = IsWin2K || IsWinXP;
    IsWinVista = IsWinNT && major == 6 && minor == 0;
    IsWinVistaOrLater = IsWinNT && major >= 6;
    IsWin7 = IsWinNT && major == 6 && minor == 1;
    // The later flags build on the ones above, so the order matters. Version 6.1 sets this one but
    // not IsWin8OrLater; 6.3 sets IsWin8OrLater while IsWin8 stays false.
    IsWin7OrLater = IsWinVistaOrLater && !IsWinVista;
    IsWin8 = IsWinNT && major == 6 && minor == 2;
    IsWin8OrLater = IsWin7OrLater && !IsWin7;
    IsWin64 = RunningUnderWow64();
}

std::unique_ptr<TdxUnitsLoader>& LoaderHolder() {
    static std::unique_ptr<TdxUnitsLoader> holder;
    return holder;
}

}  // namespace

// ---- TdxUnitsLoader

TdxUnitsLoader::~TdxUnitsLoader() { Finalize(); }

void TdxUnitsLoader::AddUnit(TdxUnitProc AInitializeProc, TdxUnitProc AFinalizeProc) {
    if (AInitializeProc) {
        if (deferStartUp_) {
            initializeList_.push_back(AInitializeProc);
        } else {
            // Set before the call, so a unit removed from within its start-up already gets its
            // shut-down step run.
            initialized_ = true;
            AInitializeProc();
        }
    }
    // Stored after an immediate start-up has run: units registered by that start-up stand earlier
    // in the list and are therefore shut down later than this one.
    if (AFinalizeProc) finalizeList_.push_back(AFinalizeProc);
}

void TdxUnitsLoader::RemoveUnit(TdxUnitProc AFinalizeProc) {
    auto it = std::find(finalizeList_.begin(), finalizeList_.end(), AFinalizeProc);
    // A step that is not listed is ignored, which includes the time after Finalize has emptied the
    // list. Erasing before the call keeps Finalize from running the step again.
    if (it == finalizeList_.end()) return;
    finalizeList_.erase(it);
    if (initialized_) AFinalizeProc();
}

void TdxUnitsLoader::Initialize() {
    // A start-up step may register further units; take the list as it grows.
    for (std::size_t i = 0; i < initializeList_.size(); ++i) initializeList_[i]();
    // Emptied so that a second Initialize does not repeat the steps. The loop goes by index
    // because a growing vector invalidates iterators.
    initializeList_.clear();
    initialized_ = true;
}

void TdxUnitsLoader::Finalize() {
    if (initialized_) {
        std::vector<TdxUnitProc> procs;
        // The steps run from a private copy, last registered first, so one that calls AddUnit or
        // RemoveUnit cannot disturb the loop. Without a prior initialization the list is dropped
        // unrun.
        procs.swap(finalizeList_);
        for (auto it = procs.rbegin(); it != procs.rend(); ++it) (*it)();
    }
    initialized_ = false;
    finalizeList_.clear();
}

TdxUnitsLoader* GetUnitsLoader() {
    auto& holder = LoaderHolder();
    // Only an executable reaches this code: the library is linked statically.
    if (!holder) holder = std::make_unique<TdxUnitsLoader>(false);
    return holder.get();
}

// The loader held before is destroyed here, and its destructor runs the shut-down steps it still
// has.
void SetUnitsLoaderForTest(std::unique_ptr<TdxUnitsLoader> ALoader) { LoaderHolder() = std::move(ALoader); }

void dxInitialize() { GetUnitsLoader()->Initialize(); }
void dxFinalize() { GetUnitsLoader()->Finalize(); }

// ---- The core unit

void dxCoreInitialization() { ComputePlatformFacts(); }

void dxCoreFinalization() {
    dxFreeResourceStringsRepository();
    // Taken out of the holder directly, since GetUnitsLoader would create a loader just to destroy
    // it. The local one is destroyed on leaving, which finalizes it.
    std::unique_ptr<TdxUnitsLoader> loader = std::move(LoaderHolder());
    if (loader && loader->DeferStartUp() && !loader->FinalizeList().empty())
        throw EdxException(u"Need call dxFinalize before free library!");
}
