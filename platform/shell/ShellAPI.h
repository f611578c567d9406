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

// --- file information -------------------------------------------------------------------------

using DWORD_PTR = NativeUInt;

inline constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x00000001;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x00000010;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080;

inline constexpr UINT SHGFI_LARGEICON = 0x000000;
inline constexpr UINT SHGFI_SMALLICON = 0x000001;
inline constexpr UINT SHGFI_OPENICON = 0x000002;
inline constexpr UINT SHGFI_SHELLICONSIZE = 0x000004;
inline constexpr UINT SHGFI_PIDL = 0x000008;
inline constexpr UINT SHGFI_USEFILEATTRIBUTES = 0x000010;
inline constexpr UINT SHGFI_ADDOVERLAYS = 0x000020;
inline constexpr UINT SHGFI_OVERLAYINDEX = 0x000040;
inline constexpr UINT SHGFI_ICON = 0x000100;
inline constexpr UINT SHGFI_DISPLAYNAME = 0x000200;
inline constexpr UINT SHGFI_TYPENAME = 0x000400;
inline constexpr UINT SHGFI_ATTRIBUTES = 0x000800;
inline constexpr UINT SHGFI_SYSICONINDEX = 0x004000;
inline constexpr UINT SHGFI_LINKOVERLAY = 0x008000;
inline constexpr UINT SHGFI_ATTR_SPECIFIED = 0x020000;

struct SHFILEINFOW {
    HICON hIcon = nullptr;
    int iIcon = 0;
    DWORD dwAttributes = 0;
    Char szDisplayName[MAX_PATH] = {};
    Char szTypeName[80] = {};
};

// What the shell knows of a file, a folder or (with SHGFI_PIDL) an absolute item list. Paths
// written with a drive letter and backslashes ("C:\x") name the file system from its root.
// With SHGFI_USEFILEATTRIBUTES the path is not looked at on disk: its name gives the type and
// FILE_ATTRIBUTE_DIRECTORY makes it a folder. With SHGFI_SYSICONINDEX the answer is the
// system image list of the size asked for (SHGFI_SMALLICON: 16 pixels, else 32) and iIcon the
// index in it; with SHGFI_ICON the caller destroys the icon (a link's carries the link overlay
// with SHGFI_LINKOVERLAY or SHGFI_ADDOVERLAYS); SHGFI_OVERLAYINDEX puts the
// overlay (1 for links) in the top 8 bits of iIcon. Otherwise the answer is nonzero on success.
// cbFileInfo must cover SHFILEINFOW; a missing item, a bad list or a short buffer answer 0.
DWORD_PTR SHGetFileInfoW(const Char* pszPath, DWORD dwFileAttributes, SHFILEINFOW* psfi, UINT cbFileInfo, UINT uFlags);

// Verbs "open" (or none) only. Files and URLs are passed as given; a missing local file
// fails with SE_ERR_FNF before anything is started.
BOOL ShellExecuteExW(SHELLEXECUTEINFOW* info);
