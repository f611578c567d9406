#pragma once
// Shell folders over POSIX: the desktop (Home, "/" and the entries of the XDG desktop folder)
// and every file-system folder, with their items' names, attributes and details. Item lists
// given to a folder are relative to it; the lists it hands out are too, except where noted.

#include "platform/shell/ShlObj.h"
#include "platform/win/Messages.h"

inline constexpr DWORD SHCONTF_FOLDERS = 0x0020;
inline constexpr DWORD SHCONTF_NONFOLDERS = 0x0040;
inline constexpr DWORD SHCONTF_INCLUDEHIDDEN = 0x0080;

inline constexpr DWORD SHGDN_NORMAL = 0x0000;
inline constexpr DWORD SHGDN_INFOLDER = 0x0001;
inline constexpr DWORD SHGDN_FOREDITING = 0x1000;
inline constexpr DWORD SHGDN_FORADDRESSBAR = 0x4000;
inline constexpr DWORD SHGDN_FORPARSING = 0x8000;

inline constexpr ULONG SFGAO_CANCOPY = 0x00000001;
inline constexpr ULONG SFGAO_CANMOVE = 0x00000002;
inline constexpr ULONG SFGAO_CANLINK = 0x00000004;
inline constexpr ULONG SFGAO_CANRENAME = 0x00000010;
inline constexpr ULONG SFGAO_CANDELETE = 0x00000020;
inline constexpr ULONG SFGAO_DROPTARGET = 0x00000100;
inline constexpr ULONG SFGAO_LINK = 0x00010000;
inline constexpr ULONG SFGAO_READONLY = 0x00040000;
inline constexpr ULONG SFGAO_HIDDEN = 0x00080000;
inline constexpr ULONG SFGAO_STREAM = 0x00400000;
inline constexpr ULONG SFGAO_FILESYSANCESTOR = 0x10000000;
inline constexpr ULONG SFGAO_FOLDER = 0x20000000;
inline constexpr ULONG SFGAO_FILESYSTEM = 0x40000000;
inline constexpr ULONG SFGAO_HASSUBFOLDER = 0x80000000;

inline constexpr UINT STRRET_WSTR = 0;
inline constexpr UINT STRRET_CSTR = 2;

struct STRRET {
    UINT uType = STRRET_WSTR;
    Char* pOleStr = nullptr;  // from the task allocator; the caller frees it
    char cStr[MAX_PATH] = {};
};

inline constexpr int LVCFMT_LEFT_SHELL = 0;
inline constexpr int LVCFMT_RIGHT_SHELL = 1;

struct SHELLDETAILS {
    int fmt = 0;
    int cxChar = 0;
    STRRET str;
};

class IEnumIDList : public virtual IInterface {
    QV_INTERFACE(IEnumIDList, "{000214F2-0000-0000-C000-000000000046}")
public:
    virtual HRESULT Next(ULONG celt, LPITEMIDLIST* rgelt, ULONG* pceltFetched) = 0;
    virtual HRESULT Skip(ULONG celt) = 0;
    virtual HRESULT Reset() = 0;
};

class IShellFolder : public virtual IInterface {
    QV_INTERFACE(IShellFolder, "{000214E6-0000-0000-C000-000000000046}")
public:
    virtual HRESULT ParseDisplayName(HWND hwnd, void* pbc, const Char* pszDisplayName, ULONG* pchEaten,
                                     LPITEMIDLIST* ppidl, ULONG* pdwAttributes) = 0;
    virtual HRESULT EnumObjects(HWND hwnd, DWORD grfFlags, IEnumIDList** ppenumIDList) = 0;
    virtual HRESULT BindToObject(LPCITEMIDLIST pidl, void* pbc, const TGUID& riid, void** ppv) = 0;
    // Column in the low word; folders before other items, then names by collation.
    virtual HRESULT CompareIDs(LPARAM lParam, LPCITEMIDLIST pidl1, LPCITEMIDLIST pidl2) = 0;
    virtual HRESULT GetAttributesOf(UINT cidl, LPCITEMIDLIST* apidl, ULONG* rgfInOut) = 0;
    virtual HRESULT GetDisplayNameOf(LPCITEMIDLIST pidl, DWORD uFlags, STRRET* pName) = 0;
    // Renames on disk; the new relative list comes back when asked for.
    virtual HRESULT SetNameOf(HWND hwnd, LPCITEMIDLIST pidl, const Char* pszName, DWORD uFlags, LPITEMIDLIST* ppidlOut) = 0;
};

class IShellFolder2 : public IShellFolder {
    QV_INTERFACE(IShellFolder2, "{93F2F68C-1D1B-11D3-A30E-00C04F79ABD1}")
public:
    // Columns: 0 Name, 1 Size, 2 Type, 3 Date modified; a null list gives the column's title.
    virtual HRESULT GetDetailsOf(LPCITEMIDLIST pidl, UINT iColumn, SHELLDETAILS* psd) = 0;
};

HRESULT SHGetDesktopFolder(IShellFolder** ppshf);
// The folder of an absolute list (the desktop for the empty one).
HRESULT ShellFolderOf(LPCITEMIDLIST pidl, IShellFolder2** ppsf);
