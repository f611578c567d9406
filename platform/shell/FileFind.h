#pragma once
// The kernel's file search and file times over opendir and lstat, for the shell's detail
// texts: a name that begins with a dot is hidden, an entry the process may not write to is
// read-only, and a link is reported as itself (not as what it points to).

#include "platform/rtl/DateTime.h"
#include "platform/shell/ShellAPI.h"
#include "platform/win/Sync.h"
#include "platform/win/WinTypes.h"

// 100-nanosecond ticks since 1601-01-01 UTC.
struct FILETIME {
    DWORD dwLowDateTime = 0;
    DWORD dwHighDateTime = 0;
};

inline constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x00000002;
inline constexpr DWORD FILE_ATTRIBUTE_REPARSE_POINT = 0x00000400;

struct WIN32_FIND_DATAW {
    DWORD dwFileAttributes = 0;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh = 0;
    DWORD nFileSizeLow = 0;
    DWORD dwReserved0 = 0;
    DWORD dwReserved1 = 0;
    Char cFileName[260] = {};
    Char cAlternateFileName[14] = {};
};

// The file time of a POSIX time in seconds, and back (whole seconds).
FILETIME UnixTimeToFileTime(Int64 seconds);
Int64 FileTimeToUnixTime(const FILETIME& time);

// The pattern is a folder, "/" and a name of '*' and '?' ("*.*" matches every name); a name
// without wildcards finds that one entry. INVALID_HANDLE_VALUE when nothing matches or the
// folder cannot be read; FindClose releases a search.
HANDLE FindFirstFileW(const Char* fileName, WIN32_FIND_DATAW* findData);
BOOL FindNextFileW(HANDLE findFile, WIN32_FIND_DATAW* findData);
BOOL FindClose(HANDLE findFile);

// Local time by the C library's zone; FALSE when the time cannot be converted.
BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, FILETIME* localFileTime);
// FALSE for a time outside the DOS range (1980 to 2107).
BOOL FileTimeToDosDateTime(const FILETIME* fileTime, WORD* fatDate, WORD* fatTime);
