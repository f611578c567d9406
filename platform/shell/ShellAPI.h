#pragma once
// Opening items with the desktop's default application: ShellExecuteExW hands the file (or
// the path of an item list) to "xdg-open". Tests put a launcher of their own in its place.

#include "platform/shell/ShlObj.h"
#include "platform/win/Messages.h"

#include <functional>
#include <string>
#include <vector>

inline constexpr ULONG SEE_MASK_DEFAULT = 0x00000000;
inline constexpr ULONG SEE_MASK_IDLIST = 0x00000004;
inline constexpr ULONG SEE_MASK_NOCLOSEPROCESS = 0x00000040;
inline constexpr ULONG SEE_MASK_FLAG_NO_UI = 0x00000400;

// Values of hInstApp; above 32 is success.
inline constexpr NativeUInt SE_ERR_FNF = 2;
inline constexpr NativeUInt SE_ERR_NOASSOC = 31;
inline constexpr NativeUInt SE_ERR_SUCCESS = 42;

struct SHELLEXECUTEINFOW {
    DWORD cbSize = sizeof(SHELLEXECUTEINFOW);
    ULONG fMask = 0;
    HWND hwnd = nullptr;
    const Char* lpVerb = nullptr;
    const Char* lpFile = nullptr;
    const Char* lpParameters = nullptr;
    const Char* lpDirectory = nullptr;
    int nShow = 0;
    HINSTANCE hInstApp = nullptr;
    void* lpIDList = nullptr;
    const Char* lpClass = nullptr;
    void* hkeyClass = nullptr;
    DWORD dwHotKey = 0;
    void* hIcon = nullptr;
    void* hProcess = nullptr;
};

// Runs the command line (program first); false when it could not be started.
using TShellLauncher = std::function<bool(const std::vector<std::string>& argv)>;
// Null puts the default back: xdg-open, waited for (it hands the file on and ends).
void SetShellLauncher(TShellLauncher launcher);

// Verbs "open" (or none) only. Files and URLs are passed as given; a missing local file
// fails with SE_ERR_FNF before anything is started.
BOOL ShellExecuteExW(SHELLEXECUTEINFOW* info);
