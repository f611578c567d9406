#pragma once
// Shell folders over POSIX: the desktop (Home, "/" and the entries of the XDG desktop folder)
// and every file-system folder, with their items' names, attributes and details. Item lists
// given to a folder are relative to it; the lists it hands out are too, except where noted.

#include "platform/rtl/Variant.h"
#include "platform/shell/ShlObj.h"
#include "platform/win/Gdi.h"
#include "platform/win/Menus.h"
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
inline constexpr UINT STRRET_OFFSET = 1;
inline constexpr UINT STRRET_CSTR = 2;

// Our folders answer STRRET_WSTR; the other forms come from folders of other makers.
struct STRRET {
    UINT uType = STRRET_WSTR;
    Char* pOleStr = nullptr;  // from the task allocator; the caller frees it
    UINT uOffset = 0;         // STRRET_OFFSET: bytes into the item's first identifier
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
    // The folder's own objects: IDropTarget (dropping into the folder).
    virtual HRESULT CreateViewObject(HWND hwndOwner, const TGUID& riid, void** ppv) = 0;
    virtual HRESULT GetAttributesOf(UINT cidl, LPCITEMIDLIST* apidl, ULONG* rgfInOut) = 0;
    // Objects for items of the folder: IDataObject (any number of items: their paths as
    // CF_HDROP and their lists as "Shell IDList Array"), IContextMenu and IContextMenu2 (any
    // number), and for one item IDropTarget (a folder), IQueryInfo (its info tip) and
    // IExtractImage (a PNG, BMP or JPEG picture).
    // E_NOINTERFACE for what the items do not offer.
    virtual HRESULT GetUIObjectOf(HWND hwndOwner, UINT cidl, LPCITEMIDLIST* apidl, const TGUID& riid, UINT* rgfReserved,
                                  void** ppv) = 0;
    virtual HRESULT GetDisplayNameOf(LPCITEMIDLIST pidl, DWORD uFlags, STRRET* pName) = 0;
    // Renames on disk; the new relative list comes back when asked for.
    virtual HRESULT SetNameOf(HWND hwnd, LPCITEMIDLIST pidl, const Char* pszName, DWORD uFlags, LPITEMIDLIST* ppidlOut) = 0;
};

inline constexpr DWORD SHCOLSTATE_TYPE_STR = 0x1;
inline constexpr DWORD SHCOLSTATE_TYPE_INT = 0x2;
inline constexpr DWORD SHCOLSTATE_TYPE_DATE = 0x3;
inline constexpr DWORD SHCOLSTATE_ONBYDEFAULT = 0x10;
inline constexpr DWORD SHCOLSTATE_HIDDEN = 0x100;

// A column named by property set and property number rather than by position.
struct SHCOLUMNID {
    TGUID fmtid{};
    DWORD pid = 0;
};
// The property set of the file-system columns.
inline constexpr TGUID FMTID_Storage = TGUID::Parse("{B725F130-47EF-101A-A5F1-02608C9EEBAC}");

class IShellFolder2 : public IShellFolder {
    QV_INTERFACE(IShellFolder2, "{93F2F68C-1D1B-11D3-A30E-00C04F79ABD1}")
public:
    // Every column is shown by default; the flags give its kind of value.
    virtual HRESULT GetDefaultColumnState(UINT iColumn, DWORD* pcsFlags) = 0;
    // Columns: 0 Name, 1 Size, 2 Type, 3 Date modified; a null list gives the column's title.
    virtual HRESULT GetDetailsOf(LPCITEMIDLIST pidl, UINT iColumn, SHELLDETAILS* psd) = 0;
    // The second way to a column's value: its property key, then the value by that key.
    virtual HRESULT MapColumnToSCID(UINT iColumn, SHCOLUMNID* pscid) = 0;
    virtual HRESULT GetDetailsEx(LPCITEMIDLIST pidl, const SHCOLUMNID* pscid, Variant* pv) = 0;
};

// The older column interface some folders offer instead of IShellFolder2; none of ours does.
class IShellDetails : public virtual IInterface {
    QV_INTERFACE(IShellDetails, "{000214EC-0000-0000-C000-000000000046}")
public:
    virtual HRESULT GetDetailsOf(LPCITEMIDLIST pidl, UINT iColumn, SHELLDETAILS* psd) = 0;
    virtual HRESULT ColumnClick(UINT iColumn) = 0;
};

inline constexpr const Char* CFSTR_SHELLIDLIST = u"Shell IDList Array";
inline constexpr const Char* CFSTR_PREFERREDDROPEFFECT = u"Preferred DropEffect";

// The "Shell IDList Array" block: the folder's absolute list at aoffset[0], then the items'
// relative lists, each offset counted from the start of the block.
struct CIDA {
    UINT cidl;
    UINT aoffset[1];
};

class IQueryInfo : public virtual IInterface {
    QV_INTERFACE(IQueryInfo, "{00021500-0000-0000-C000-000000000046}")
public:
    // The tip comes from the task allocator; the caller frees it.
    virtual HRESULT GetInfoTip(DWORD dwFlags, Char** ppwszTip) = 0;
    virtual HRESULT GetInfoFlags(DWORD* pdwFlags) = 0;
};

inline constexpr DWORD IEIFLAG_ASYNC = 0x0001;
inline constexpr DWORD IEIFLAG_CACHE = 0x0002;
inline constexpr DWORD IEIFLAG_ASPECT = 0x0004;
inline constexpr DWORD IEIFLAG_OFFLINE = 0x0008;
inline constexpr DWORD IEIFLAG_ORIGSIZE = 0x0040;
inline constexpr DWORD IEIFLAG_QUALITY = 0x0200;
inline constexpr DWORD IEIT_PRIORITY_NORMAL = 0x10000000;

class IExtractImage : public virtual IInterface {
    QV_INTERFACE(IExtractImage, "{BB2E617C-0920-11D1-9A0B-00C04FC2D6C1}")
public:
    // Gives the picture's path (cut to the buffer) and remembers the size for Extract, which
    // answers a 32-bit bitmap the caller deletes: the picture scaled to fit the size, keeping
    // its proportions, never larger than it is with IEIFLAG_ORIGSIZE.
    virtual HRESULT GetLocation(Char* pszPathBuffer, DWORD cch, DWORD* pdwPriority, const SIZE* prgSize,
                                DWORD dwRecClrDepth, DWORD* pdwFlags) = 0;
    virtual HRESULT Extract(HBITMAP* phBmpThumbnail) = 0;
};

inline constexpr UINT CMF_NORMAL = 0x0000;
inline constexpr UINT CMF_DEFAULTONLY = 0x0001;
inline constexpr UINT GCS_VERBA = 0x0000;
inline constexpr UINT GCS_HELPTEXTA = 0x0001;
inline constexpr UINT GCS_VERBW = 0x0004;
inline constexpr UINT GCS_HELPTEXTW = 0x0005;

struct CMINVOKECOMMANDINFO {
    DWORD cbSize = sizeof(CMINVOKECOMMANDINFO);
    DWORD fMask = 0;
    HWND hwnd = nullptr;
    // A verb's name, or (below 0x10000) the command's offset from the first id given to
    // QueryContextMenu.
    const char* lpVerb = nullptr;
    const char* lpParameters = nullptr;
    const char* lpDirectory = nullptr;
    int nShow = 0;
    DWORD dwHotKey = 0;
    void* hIcon = nullptr;
};

// The verbs of items: "open" (the desktop's application, the default), "copy" (their paths
// on the clipboard as CF_HDROP with the preferred drop effect copy) and "delete" (into the
// desktop's trash; grayed where the folder cannot be written).
class IContextMenu : public virtual IInterface {
    QV_INTERFACE(IContextMenu, "{000214E4-0000-0000-C000-000000000046}")
public:
    // Inserts the verbs at indexMenu with ids from idCmdFirst (none past idCmdLast); answers
    // the number of ids used as a success code.
    virtual HRESULT QueryContextMenu(HMENU hmenu, UINT indexMenu, UINT idCmdFirst, UINT idCmdLast, UINT uFlags) = 0;
    virtual HRESULT InvokeCommand(CMINVOKECOMMANDINFO* pici) = 0;
    // The verb or help text of a command offset, cut to cchMax characters with the terminator.
    virtual HRESULT GetCommandString(UINT_PTR idCmd, UINT uType, UINT* pReserved, char* pszName, UINT cchMax) = 0;
};

class IContextMenu2 : public IContextMenu {
    QV_INTERFACE(IContextMenu2, "{000214F4-0000-0000-C000-000000000046}")
public:
    // The menu's own messages (drawing, measuring, opening); the verbs are plain text items,
    // so there is nothing to draw.
    virtual HRESULT HandleMenuMsg(UINT uMsg, WPARAM wParam, LPARAM lParam) = 0;
};

// The desktop's trash (the freedesktop layout under $XDG_DATA_HOME/Trash): the file or folder
// moves into "files" with a ".trashinfo" record of where it was and when.
bool MoveToTrash(const std::string& path);

HRESULT SHGetDesktopFolder(IShellFolder** ppshf);
// The folder of an absolute list (the desktop for the empty one).
HRESULT ShellFolderOf(LPCITEMIDLIST pidl, IShellFolder2** ppsf);
