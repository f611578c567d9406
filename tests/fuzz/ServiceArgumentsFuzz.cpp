// The service start parameters, split like a command line (TCRNetManager::ServiceStart), over
// a service manager module of our own that checks what arrives.
#include "dataaccess/framework/REZevivoNetManager.h"
#include "platform/win/Modules.h"
#include "platform/win/NetServices.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstring>

namespace {

// Only the address matters: it serves as a non-null handle for both the manager and the service,
// so both opens look successful.
SC_HANDLE__ fuzzServiceHandle;

SC_HANDLE FuzzOpenSCManagerA(LPCSTR, LPCSTR, DWORD) { return &fuzzServiceHandle; }
SC_HANDLE FuzzOpenServiceA(SC_HANDLE, LPCSTR, DWORD) { return &fuzzServiceHandle; }
BOOL FuzzCloseServiceHandle(SC_HANDLE) { return TRUE; }

// The quotes that group blanks never reach the service.
BOOL FuzzStartServiceA(SC_HANDLE, DWORD count, LPCSTR* args) {
    // A null vector is accepted only with a count of zero, in which case the loop below reads
    // nothing.
    FuzzCheck(count == 0 || args != nullptr, "arguments without a vector");
    for (DWORD i = 0; i < count; ++i) FuzzCheck(std::strchr(args[i], '"') == nullptr, "a quote reached the service");
    return TRUE;
}

// Runs its body once per process, through the static's initializer. The replacements are
// registered between finalization and initialization, so the unit starts up again with them
// already in place.
void BindFuzzServiceManager() {
    static const bool bound = [] {
        CRNetManagerFinalization();
        RegisterModuleFunction(u"advapi32", "OpenSCManagerA", &FuzzOpenSCManagerA);
        RegisterModuleFunction(u"advapi32", "OpenServiceA", &FuzzOpenServiceA);
        RegisterModuleFunction(u"advapi32", "CloseServiceHandle", &FuzzCloseServiceHandle);
        RegisterModuleFunction(u"advapi32", "StartServiceA", &FuzzStartServiceA);
        CRNetManagerInitialization();
        return true;
    }();
    (void)bound;
}

}  // namespace

// The whole input is the parameter text; there is no mode byte.
void FuzzOne(const std::uint8_t* data, std::size_t size) {
    BindFuzzServiceManager();
    TCRNetManager::ServiceStart(u"localhost", u"S", FuzzText(data, size));
}

// Covers quoted blanks, empty quotes, quotes inside a word, a quote left open and a text of
// nothing but white space.
std::vector<FuzzInput> FuzzSeeds() {
    return {FuzzBytes("-a b"), FuzzBytes("\"with blank\" \"\" \"\"x pre\"fix mid\"post"), FuzzBytes("\"open"),
            FuzzBytes("  \t\r\n ")};
}
