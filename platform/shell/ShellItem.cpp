// Shell items over absolute item lists.

#include "platform/shell/ShellItem.h"
#include "platform/rtl/PathBytes.h"

#include "platform/rtl/CodePage.h"
#include "platform/shell/ShellAPI.h"
#include "platform/shell/ShellFolderInternal.h"
#include "platform/shell/ShellIcons.h"
#include "platform/win/GdiObjects.h"
#include "platform/win/Modules.h"

#include <sys/stat.h>

#include <algorithm>

namespace {

// The largest picture an item makes, whatever is asked for.
constexpr LONG MaxImageSide = 2048;

// Copies the text with its closing zero into task memory, which the caller frees with
// CoTaskMemFree. A failed allocation gives null, and GetDisplayName turns that into E_OUTOFMEMORY.
Char* TaskText(const String& text) {
    auto* p = static_cast<Char*>(CoTaskMemAlloc((text.size() + 1) * sizeof(Char)));
    if (!p) return nullptr;
    std::copy(text.begin(), text.end(), p);
    p[text.size()] = 0;
    return p;
}

// One absolute list, held parsed; an empty list stands for the desktop, so methods that need a
// last entry test for that first. Both interfaces share the one reference count of
// TInterfacedObject through the three forwarding overrides.
class TShellItemObject : public TInterfacedObject, public IShellItem, public IShellItemImageFactory {
public:
    explicit TShellItemObject(TShellItems items) : items_(std::move(items)) {}
    HRESULT QueryInterface(const TGUID& IID, void** Obj) override { return TInterfacedObject::QueryInterface(IID, Obj); }
    Integer _AddRef() override { return TInterfacedObject::_AddRef(); }
    Integer _Release() override { return TInterfacedObject::_Release(); }

    HRESULT GetParent(IShellItem** parent) override {
        if (!parent) return E_INVALIDARG;
        *parent = nullptr;
        // This must come before the copy below: end() - 1 is not valid on an empty list.
        if (items_.empty()) return MK_E_NOOBJECT_SHELL;
        auto* made = new TShellItemObject(TShellItems(items_.begin(), items_.end() - 1));
        // The new object's first reference belongs to the caller.
        made->_AddRef();
        *parent = made;
        return S_OK;
    }

    HRESULT GetDisplayName(DWORD sigdn, Char** name) override {
        if (!name) return E_INVALIDARG;
        *name = nullptr;
        String text;
        switch (sigdn) {
        case SIGDN_FILESYSPATH:
        case SIGDN_DESKTOPABSOLUTEPARSING: {
            // Both path forms give the same text here. An item without a path fails rather than
            // giving an empty name.
            auto path = ShellPathOfItems(items_);
            if (!path) return E_INVALIDARG;
            text = PathBytesToText(*path);
            break;
        }
        case SIGDN_NORMALDISPLAY:
        case SIGDN_PARENTRELATIVEPARSING: {
            // The desktop has no parent folder to ask, and Split needs at least one entry.
            if (items_.empty()) {
                text = u"Desktop";
                break;
            }
            TFolderItem item;
            if (!Split(item)) return E_FAIL;
            STRRET s;
            LPCITEMIDLIST child = item.child;
            if (item.folder->GetDisplayNameOf(child, sigdn == SIGDN_NORMALDISPLAY ? SHGDN_NORMAL : SHGDN_INFOLDER | SHGDN_FORPARSING,
                                              &s) != S_OK)
                return E_FAIL;
            // The folder's string is copied first, since its buffer is freed on the next line;
            // TaskText later makes the caller's own copy.
            text = s.pOleStr ? String(s.pOleStr) : String();
            CoTaskMemFree(s.pOleStr);
            break;
        }
        default: return E_INVALIDARG;
        }
        *name = TaskText(text);
        return *name ? S_OK : E_OUTOFMEMORY;
    }

    HRESULT GetAttributes(ULONG mask, ULONG* attributes) override {
        if (!attributes) return E_INVALIDARG;
        *attributes = 0;
        // The desktop's attributes are fixed. As for other items, S_OK means that all bits of the
        // mask are set, so a mask with a bit beyond these three gets S_FALSE.
        if (items_.empty()) {
            *attributes = (SFGAO_FOLDER | SFGAO_FILESYSANCESTOR | SFGAO_HASSUBFOLDER) & mask;
            return *attributes == mask ? S_OK : S_FALSE;
        }
        TFolderItem item;
        if (!Split(item)) return E_FAIL;
        LPCITEMIDLIST child = item.child;
        // The value goes both ways: the bits of interest go in, the bits the item has come out.
        ULONG a = mask;
        HRESULT hr = item.folder->GetAttributesOf(1, &child, &a);
        if (hr != S_OK) return hr;
        *attributes = a & mask;
        return *attributes == mask ? S_OK : S_FALSE;
    }

    HRESULT Compare(IShellItem* other, DWORD, int* order) override {
        if (!other || !order) return E_INVALIDARG;
        // The comparison reads the other object's parsed list, so an IShellItem of another class
        // is refused.
        auto* them = dynamic_cast<TShellItemObject*>(other);
        if (!them) return E_INVALIDARG;
        if (them->items_.size() == items_.size() &&
            std::equal(items_.begin(), items_.end(), them->items_.begin(),
                       [](const TShellItem& a, const TShellItem& b) { return a.kind == b.kind && a.name == b.name; })) {
            *order = 0;
            return S_OK;
        }
        // Otherwise as the desktop orders their absolute lists.
        IShellFolder* desktop = nullptr;
        if (SHGetDesktopFolder(&desktop) != S_OK) return E_FAIL;
        LPITEMIDLIST a = BuildIdList(items_), b = BuildIdList(them->items_);
        HRESULT hr = (a && b) ? desktop->CompareIDs(0, a, b) : E_OUTOFMEMORY;
        ILFree(a);
        ILFree(b);
        desktop->_Release();
        if (hr < 0) return hr;
        *order = static_cast<short>(hr & 0xFFFF);
        return *order == 0 ? S_OK : S_FALSE;
    }

    // Tries a thumbnail first, then the icon. The limit on the sides bounds the memory: 2048 x
    // 2048 pixels at 4 bytes are 16 MB for a bitmap, and IconImage makes two.
    HRESULT GetImage(TSize size, DWORD flags, HBITMAP* bitmap) override {
        if (!bitmap) return E_INVALIDARG;
        *bitmap = nullptr;
        if (size.cx <= 0 || size.cy <= 0 || size.cx > MaxImageSide || size.cy > MaxImageSide) return E_INVALIDARG;
        auto path = ShellPathOfItems(items_);
        // stat follows symbolic links, so a link to a picture counts as a regular file; folders
        // and devices do not.
        struct stat st {};
        bool file = path && ::stat(path->c_str(), &st) == 0 && S_ISREG(st.st_mode);
        if (!(flags & SIIGBF_ICONONLY) && file && ShellHasThumbnail(*path)) {
            // A picture is never enlarged unless a bigger one is welcome.
            *bitmap = ShellThumbnail(*path, size.cx, size.cy, !(flags & SIIGBF_BIGGERSIZEOK));
            // A file that yields no thumbnail after all falls through to its icon, unless the
            // caller wants thumbnails alone.
            if (*bitmap) return S_OK;
        }
        if (flags & SIIGBF_THUMBNAILONLY) return E_FAIL;
        return IconImage(size, bitmap);
    }

private:
    // Owns the child list and frees it on every way out of the caller. It is filled by reference,
    // as a copy would free the same list twice.
    struct TFolderItem {
        TInterfacePtr<IShellFolder2> folder;
        LPITEMIDLIST child = nullptr;
        ~TFolderItem() { ILFree(child); }
    };

    // Splits the list into the folder that holds the item and the item's own one-entry list: A, B,
    // C gives the folder of A, B and the child C. The list must not be empty. False means that the
    // folder or one of the lists could not be made.
    bool Split(TFolderItem& out) const {
        TShellItems parent(items_.begin(), items_.end() - 1);
        LPITEMIDLIST parentList = BuildIdList(parent);
        IShellFolder2* folder = nullptr;
        HRESULT hr = parentList ? ShellFolderOf(parentList, &folder) : E_OUTOFMEMORY;
        ILFree(parentList);
        if (hr != S_OK) return false;
        out.folder = TInterfacePtr<IShellFolder2>::Adopt(folder);
        out.child = BuildIdList({items_.back()});
        return out.child != nullptr;
    }

    // The item's icon from the system image lists.
    HRESULT IconImage(TSize size, HBITMAP* bitmap) const {
        LPITEMIDLIST pidl = BuildIdList(items_);
        SHFILEINFOW info;
        // With SHGFI_PIDL the first argument is read as an item list, not as text, hence the cast.
        DWORD_PTR ok = pidl ? SHGetFileInfoW(reinterpret_cast<const Char*>(pidl), 0, &info, sizeof info, SHGFI_PIDL | SHGFI_SYSICONINDEX)
                            : 0;
        ILFree(pidl);
        if (!ok) return E_FAIL;
        // The largest icon that fits, centred.
        int side = std::min(size.cx, size.cy);
        // For 100 x 60 the side is 60, so the 48-pixel list is taken and the icon is drawn at (26,
        // 6). Below 16 the small list still serves; the offsets turn negative and the icon's edges
        // are cut.
        int kind = side >= 256 ? SHIL_JUMBO : side >= 48 ? SHIL_EXTRALARGE : side >= 32 ? SHIL_LARGE : SHIL_SMALL;
        HIMAGELIST source = ShellSystemImageList(kind);
        int drawn = 0, unused = 0;
        ImageList_GetIconSize(source, &drawn, &unused);
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = size.cx;
        // A negative height makes the rows run from the top down.
        bi.bmiHeader.biHeight = -size.cy;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        bi.bmiHeader.biCompression = BI_RGB;
        // Drawing keeps no alpha: the icon is drawn on black and on white, and how far each
        // pixel follows the background gives its alpha, so the picture is clear around the icon.
        void* bits = nullptr;
        void* whiteBits = nullptr;
        HBITMAP result = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        HBITMAP white = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &whiteBits, nullptr, 0);
        // Either bitmap may exist without the other, so each is deleted on its own.
        if (!result || !white || !bits || !whiteBits) {
            if (result) DeleteObject(result);
            if (white) DeleteObject(white);
            return E_OUTOFMEMORY;
        }
        const std::size_t count = static_cast<std::size_t>(size.cx) * static_cast<std::size_t>(size.cy);
        // The other bitmap is not filled: its black background relies on a new DIB section
        // starting as zeros.
        std::fill_n(static_cast<DWORD*>(whiteBits), count, 0x00FFFFFFu);
        HDC dc = CreateCompatibleDC(nullptr);
        for (HBITMAP target : {result, white}) {
            HGDIOBJ old = SelectObject(dc, target);
            ImageList_Draw(source, info.iIcon, dc, (size.cx - drawn) / 2, (size.cy - drawn) / 2, ILD_TRANSPARENT);
            // The old bitmap goes back before the next one is selected and before the DC is
            // deleted, so neither picture is still held by it.
            SelectObject(dc, old);
        }
        DeleteDC(dc);
        auto* onBlack = static_cast<DWORD*>(bits);
        const auto* onWhite = static_cast<const DWORD*>(whiteBits);
        for (std::size_t k = 0; k < count; ++k) {
            const DWORD b = onBlack[k], w = onWhite[k];
            // The channel that moved least with the background tells the coverage best.
            int shown = 255;
            // A grey of 200 at alpha 128 gives about 100 on black and 227 on white, so 255 - 127 =
            // 128 is found again.
            for (int shift = 0; shift < 24; shift += 8)
                shown = std::min(shown, 255 - (static_cast<int>((w >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
            const int alpha = std::clamp(shown, 0, 255);
            DWORD pixel = static_cast<DWORD>(alpha) << 24;
            // Dividing by alpha takes the black background out of the colour: (100 * 255 + 64) /
            // 128 = 199. The cap at 255 keeps a channel from spilling into the next one. At alpha
            // 0 there is no colour to recover and the pixel stays 0.
            if (alpha > 0)
                for (int shift = 0; shift < 24; shift += 8)
                    pixel |= static_cast<DWORD>(std::min(255, (static_cast<int>((b >> shift) & 0xFF) * 255 + alpha / 2) / alpha))
                             << shift;
            onBlack[k] = pixel;
        }
        DeleteObject(white);
        *bitmap = result;
        return S_OK;
    }

    TShellItems items_;
};

}  // namespace

HRESULT SHCreateItemFromIDList(LPCITEMIDLIST pidl, const TGUID& riid, void** ppv) {
    if (!ppv) return E_INVALIDARG;
    *ppv = nullptr;
    auto items = ParseIdList(pidl, false);
    if (!items) return E_INVALIDARG;
    auto* item = new TShellItemObject(std::move(*items));
    // A reference is held during the query. After the release the caller's reference from
    // QueryInterface remains, or, if the interface is unknown, the object goes away.
    item->_AddRef();
    HRESULT hr = item->QueryInterface(riid, ppv);
    item->_Release();
    return hr;
}

namespace {

// Runs while static objects are set up, so the function is registered under its module name
// without a call from elsewhere; the bool exists just to carry the initializer.
const bool shellItemExports = [] {
    RegisterModuleFunction(u"shell32", "SHCreateItemFromIDList", &SHCreateItemFromIDList);
    return true;
}();

}  // namespace
