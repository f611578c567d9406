/*
 * Answers version and processor queries with mostly fixed values, which tests can override. The
 * version is one structure copied under a lock, and the processor count override is a separate
 * atomic.
 */
#include "platform/win/SystemInfo.h"

#include "platform/rtl/Threads.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <unistd.h>

namespace {

// The initialisers are the pinned answer. SetVersionForTest fills the members by position, so
// their order matters.
struct TVersion {
    DWORD platformId = VER_PLATFORM_WIN32_NT;
    DWORD major = 6;
    DWORD minor = 1;
    DWORD build = 7601;
};

std::mutex versionLock;
TVersion version;

// Copies all four numbers under the lock, so a caller cannot mix two versions.
TVersion CurrentVersion() {
    std::lock_guard guard(versionLock);
    return version;
}

void StoreVersion(const TVersion& v) {
    std::lock_guard guard(versionLock);
    version = v;
}

// 0 means no override, so GetSystemInfo asks for the real count.
std::atomic<DWORD> processorCountForTest{0};

}  // namespace

BOOL GetVersionEx(OSVERSIONINFO* info) {
    if (!info || info->dwOSVersionInfoSize != sizeof(OSVERSIONINFO)) {
        SetLastError(static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        return FALSE;
    }
    const TVersion v = CurrentVersion();
    *info = OSVERSIONINFO{};
    info->dwMajorVersion = v.major;
    info->dwMinorVersion = v.minor;
    info->dwBuildNumber = v.build;
    info->dwPlatformId = v.platformId;
    return TRUE;
}

void SetVersionForTest(DWORD platformId, DWORD major, DWORD minor) {
    // The build number of a test version is 0.
    StoreVersion(TVersion{platformId, major, minor, 0});
}

void ResetVersionForTest() { StoreVersion(TVersion{}); }

void GetSystemInfo(SYSTEM_INFO* info) {
    if (!info) return;
    *info = SYSTEM_INFO{};
    info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_AMD64;
    const long page = sysconf(_SC_PAGESIZE);
    // sysconf answers -1 on failure, hence the fallback.
    info->dwPageSize = page > 0 ? static_cast<DWORD>(page) : 4096;
    info->lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(NativeUInt(0x10000));
    info->lpMaximumApplicationAddress = reinterpret_cast<LPVOID>(NativeUInt(0x7FFFFFFEFFFF));
    const DWORD forTest = processorCountForTest.load();
    const DWORD count = forTest ? forTest : static_cast<DWORD>(std::max(1, CPUCount()));
    info->dwNumberOfProcessors = count;
    // One bit for each processor: 4 give 0xF. Shifting a 64-bit value by 64 or more is undefined,
    // so such counts take the full mask.
    info->dwActiveProcessorMask = count >= 64 ? ~NativeUInt(0) : (NativeUInt(1) << count) - 1;
    info->dwProcessorType = 8664;
    info->dwAllocationGranularity = 0x10000;
    info->wProcessorLevel = 6;
}

void SetProcessorCountForTest(DWORD count) { processorCountForTest.store(count); }
