#pragma once
// Shell items: one absolute item list as an object, with its names and attributes and the
// pictures it gives through IShellItemImageFactory: a thumbnail of PNG, BMP and JPEG files,
// else the item's icon from the system image lists.

#include "platform/shell/ShellFolder.h"

inline constexpr DWORD SIGDN_NORMALDISPLAY = 0x00000000;
inline constexpr DWORD SIGDN_PARENTRELATIVEPARSING = 0x80018001;
inline constexpr DWORD SIGDN_DESKTOPABSOLUTEPARSING = 0x80028000;
inline constexpr DWORD SIGDN_FILESYSPATH = 0x80058000;

inline constexpr DWORD SICHINT_DISPLAY = 0x00000000;

class IShellItem : public virtual IInterface {
    QV_INTERFACE(IShellItem, "{43826D1E-E718-42EE-BC55-A1E261C37BFE}")
public:
    // MK_E_NOOBJECT_SHELL for the desktop, which has no parent.
    virtual HRESULT GetParent(IShellItem** ppsi) = 0;
    // The name comes from the task allocator; SIGDN_FILESYSPATH fails for virtual items.
    virtual HRESULT GetDisplayName(DWORD sigdnName, Char** ppszName) = 0;
    virtual HRESULT GetAttributes(ULONG sfgaoMask, ULONG* psfgaoAttribs) = 0;
    // *piOrder as the parent folder's CompareIDs orders them (0 for the same item).
    virtual HRESULT Compare(IShellItem* psi, DWORD hint, int* piOrder) = 0;
};

inline constexpr HRESULT MK_E_NOOBJECT_SHELL = static_cast<HRESULT>(0x800401E5u);

inline constexpr DWORD SIIGBF_RESIZETOFIT = 0x00;
inline constexpr DWORD SIIGBF_BIGGERSIZEOK = 0x01;
inline constexpr DWORD SIIGBF_MEMORYONLY = 0x02;
inline constexpr DWORD SIIGBF_ICONONLY = 0x04;
inline constexpr DWORD SIIGBF_THUMBNAILONLY = 0x08;
inline constexpr DWORD SIIGBF_INCACHEONLY = 0x10;

class IShellItemImageFactory : public virtual IInterface {
    QV_INTERFACE(IShellItemImageFactory, "{BCC18B79-BA16-442F-80C4-8A59C30C463B}")
public:
    // A 32-bit bitmap the caller deletes, fitting the size with the picture's proportions.
    // E_FAIL with SIIGBF_THUMBNAILONLY for an item without a thumbnail.
    virtual HRESULT GetImage(TSize size, DWORD flags, HBITMAP* phbm) = 0;
};

// The item of an absolute list (copied), asked for the interface riid.
HRESULT SHCreateItemFromIDList(LPCITEMIDLIST pidl, const TGUID& riid, void** ppv);
