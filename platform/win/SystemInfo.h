#pragma once
// What the system says about itself: its version (a pinned NT 6.1 for every caller, so the
// painters take the paths of that version reproducibly) and its processors.

#include "platform/win/Sync.h"

constexpr DWORD VER_PLATFORM_WIN32s = 0;
constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
constexpr DWORD VER_PLATFORM_WIN32_NT = 2;

struct OSVERSIONINFO {
    DWORD dwOSVersionInfoSize = sizeof(OSVERSIONINFO);
    DWORD dwMajorVersion = 0;
    DWORD dwMinorVersion = 0;
    DWORD dwBuildNumber = 0;
    DWORD dwPlatformId = 0;
    Char szCSDVersion[128] = {};
};

// FALSE with ERROR_INVALID_PARAMETER unless dwOSVersionInfoSize is sizeof(OSVERSIONINFO).
BOOL GetVersionEx(OSVERSIONINFO* info);
// Makes GetVersionEx answer another platform and version, so that what callers derive from it
// can be tested for other systems; ResetVersionForTest goes back to the pinned NT 6.1.
void SetVersionForTest(DWORD platformId, DWORD major, DWORD minor);
void ResetVersionForTest();

constexpr WORD PROCESSOR_ARCHITECTURE_AMD64 = 9;

struct SYSTEM_INFO {
    WORD wProcessorArchitecture = 0;
    WORD wReserved = 0;
    DWORD dwPageSize = 0;
    LPVOID lpMinimumApplicationAddress = nullptr;
    LPVOID lpMaximumApplicationAddress = nullptr;
    NativeUInt dwActiveProcessorMask = 0;
    DWORD dwNumberOfProcessors = 0;
    DWORD dwProcessorType = 0;
    DWORD dwAllocationGranularity = 0;
    WORD wProcessorLevel = 0;
    WORD wProcessorRevision = 0;
};

// The processor count is the number of processors the process may run on, unless a test
// set another (SetProcessorCountForTest; 0 goes back to the real count).
void GetSystemInfo(SYSTEM_INFO* info);
void SetProcessorCountForTest(DWORD count);
