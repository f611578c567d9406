// Image lists and icons: images taken out as icons and icons put in, and the list as a
// component object.

#include "platform/win/ImageList.h"

#include "platform/win/GdiObjects.h"
#include "platform/win/ImageListInternal.h"
#include "platform/win/Icons.h"

#include <map>
#include <mutex>

using namespace ImageListInternal;

namespace {

// Nearest-pixel scaling keeps an icon of another size usable; lists are filled with icons of
// their own size, so this is the rare path.
DWORD SamplePixel(TGdiBitmap& bitmap, int x, int y, int cx, int cy) {
    // Scales by integer division: a 32 pixel wide bitmap read for a 16 pixel cell takes column 10
    // for x = 5. The product is formed in 64 bits, and x below cx keeps the result below the
    // width.
    LONG sx = static_cast<LONG>(static_cast<long long>(x) * bitmap.Width() / cx);
    LONG sy = static_cast<LONG>(static_cast<long long>(y) * bitmap.Height() / cy);
    return bitmap.Pixel(sx, sy);
}

// Builds a list image from an icon's two bitmaps. It answers false when either of them cannot be
// found, and image is then left as it was.
bool IconImage(const TImageList& list, HICON icon, TImage& image) {
    ICONINFO info;
    if (!GetIconInfo(icon, &info)) return false;
    auto color = GdiFind<TGdiBitmap>(info.hbmColor);
    auto mask = GdiFind<TGdiBitmap>(info.hbmMask);
    bool ok = color && mask;
    if (ok) {
        image = list.Blank();
        for (int y = 0; y < list.cy; ++y)
            for (int x = 0; x < list.cx; ++x) {
                std::size_t k = static_cast<std::size_t>(y) * list.cx + x;
                DWORD p = SamplePixel(*color, x, y, list.cx, list.cy);
                // White in the icon's mask marks a clear pixel. ImageList_GetIcon writes its masks
                // by the same rule.
                bool clear = (SamplePixel(*mask, x, y, list.cx, list.cy) & 0x00FFFFFF) == 0x00FFFFFF;
                // Only a 32-bit list keeps the alpha byte. One pixel with a non-zero alpha is
                // enough to set hasAlpha; if they are all zero it stays false and the mask decides
                // what shows, otherwise such an icon would vanish.
                if (!list.KeepsAlpha()) p &= 0x00FFFFFF;
                else if (p >> 24) image.hasAlpha = true;
                image.pixels[k] = p;
                image.mask[k] = clear;
            }
    }
    // GetIconInfo hands its caller both bitmaps to own, so they are deleted on success and on
    // failure alike.
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return ok;
}

// Wraps a list handle as IImageList by passing calls on to the ImageList functions and turning
// their answers into HRESULTs. It holds the handle, not the list, so it does not keep the list
// alive.
class TImageListObject : public TInterfacedObject, public IImageList {
public:
    explicit TImageListObject(HIMAGELIST himl) : himl_(himl) {}
    ~TImageListObject() override;

    HRESULT QueryInterface(const TGUID& IID, void** Obj) override { return TInterfacedObject::QueryInterface(IID, Obj); }
    Integer _AddRef() override { return TInterfacedObject::_AddRef(); }
    Integer _Release() override;

    HRESULT Add(HBITMAP image, HBITMAP mask, int* pi) override { return Index(ImageList_Add(himl_, image, mask), pi); }
    HRESULT ReplaceIcon(int i, HICON icon, int* pi) override { return Index(ImageList_ReplaceIcon(himl_, i, icon), pi); }
    HRESULT SetOverlayImage(int iImage, int iOverlay) override { return Result(ImageList_SetOverlayImage(himl_, iImage, iOverlay)); }
    HRESULT Replace(int i, HBITMAP image, HBITMAP mask) override { return Result(ImageList_Replace(himl_, i, image, mask)); }
    HRESULT AddMasked(HBITMAP image, COLORREF mask, int* pi) override { return Index(ImageList_AddMasked(himl_, image, mask), pi); }
    HRESULT Draw(IMAGELISTDRAWPARAMS* p) override {
        if (!p) return E_INVALIDARG;
        return Result(ImageList_DrawEx(himl_, p->i, p->hdcDst, p->x, p->y, p->cx, p->cy, p->rgbBk, p->rgbFg, p->fStyle));
    }
    HRESULT Remove(int i) override { return Result(ImageList_Remove(himl_, i)); }
    HRESULT GetIcon(int i, UINT flags, HICON* picon) override {
        if (!picon) return E_INVALIDARG;
        *picon = ImageList_GetIcon(himl_, i, flags);
        return *picon ? S_OK : E_INVALIDARG;
    }
    HRESULT GetImageInfo(int i, IMAGEINFO* info) override { return Result(ImageList_GetImageInfo(himl_, i, info)); }
    HRESULT GetIconSize(int* cx, int* cy) override { return Result(ImageList_GetIconSize(himl_, cx, cy)); }
    HRESULT GetImageCount(int* pi) override {
        // The handle is looked up first, so a list that is gone gives E_INVALIDARG and leaves *pi
        // untouched.
        if (!pi || !Find(himl_)) return E_INVALIDARG;
        *pi = ImageList_GetImageCount(himl_);
        return S_OK;
    }
    HRESULT SetBkColor(COLORREF bk, COLORREF* old) override {
        if (!Find(himl_)) return E_INVALIDARG;
        COLORREF previous = ImageList_SetBkColor(himl_, bk);
        if (old) *old = previous;
        return S_OK;
    }
    HRESULT GetBkColor(COLORREF* bk) override {
        if (!bk || !Find(himl_)) return E_INVALIDARG;
        *bk = ImageList_GetBkColor(himl_);
        return S_OK;
    }

private:
    static HRESULT Result(BOOL ok) { return ok ? S_OK : E_INVALIDARG; }
    // The index is stored even on failure, so the caller then finds the negative value in *pi.
    static HRESULT Index(int index, int* pi) {
        if (pi) *pi = index;
        return index >= 0 ? S_OK : E_INVALIDARG;
    }
    HIMAGELIST himl_;
};

// Guards objects, the table through which repeated queries for one handle get the same object. Its
// pointers hold no reference: _Release must take an entry out when the last reference goes.
std::mutex objectsLock;
std::map<HIMAGELIST, TImageListObject*> objects;

// The cast to IImageList must match the one made when the alias was added. The class has two
// bases, so the address of the object itself could differ and the alias would stay behind.
TImageListObject::~TImageListObject() { RemoveAlias(reinterpret_cast<HIMAGELIST>(static_cast<IImageList*>(this))); }

Integer TImageListObject::_Release() {
    // The table must not hand out an object whose last reference is going.
    std::lock_guard guard(objectsLock);
    HIMAGELIST himl = himl_;  // the object is gone once its count reaches zero
    // The count drops under the lock, so HIMAGELIST_QueryInterface cannot find the entry between
    // the last release and the erase. The destructor, and with it RemoveAlias, then runs under
    // objectsLock too.
    Integer left = TInterfacedObject::_Release();
    if (left == 0) objects.erase(himl);
    return left;
}

}  // namespace

// One pixel of an image as straight colour and coverage (0 where the background shows).
void PixelOf(const TImageList& list, const TImage& image, std::size_t k, DWORD& colour, unsigned& coverage) {
    colour = image.pixels[k] & 0x00FFFFFF;
    if (image.hasAlpha) coverage = image.pixels[k] >> 24;
    else coverage = (list.Masked() && image.mask[k]) ? 0 : 255;
}

// Builds a new icon, which the caller owns, from one image and, if the flags name one, an overlay.
// The list stays locked while its pixels are read.
HICON ImageList_GetIcon(HIMAGELIST himl, int i, UINT flags) {
    auto list = Find(himl);
    if (!list || !list->ValidIndex(i)) return nullptr;
    const TImage& image = list->images[static_cast<std::size_t>(i)];
    // An overlay the flags name is composed over the image, as drawing would put it.
    std::size_t overlay = (flags & ILD_OVERLAYMASK) >> 8;
    // Overlay 0 means none and becomes -1, which ValidIndex rejects just like an unset overlay.
    int overlayIndex = overlay ? list->overlays[overlay] : -1;
    const TImage* over = list->ValidIndex(overlayIndex) ? &list->images[static_cast<std::size_t>(overlayIndex)] : nullptr;
    std::vector<DWORD> color(image.pixels.size()), mask(image.pixels.size());
    for (std::size_t k = 0; k < color.size(); ++k) {
        DWORD c;
        unsigned a;
        PixelOf(*list, image, k, c, a);
        if (over) {
            DWORD oc;
            unsigned oa;
            PixelOf(*list, *over, k, oc, oa);
            // The image adds coverage only where the overlay leaves room: an overlay of 128 over
            // an image of 100 gives 128 + 100 * 127 / 255 = 177.
            unsigned total = oa + a * (255 - oa) / 255;
            // Where both are clear there is no colour to work out, and dividing by total would
            // fail.
            if (total) {
                DWORD mixed = 0;
                for (int shift = 0; shift <= 16; shift += 8) {
                    unsigned top = (oc >> shift) & 0xFF, below = (c >> shift) & 0xFF;
                    mixed |= DWORD((top * oa + below * a * (255 - oa) / 255) / total) << shift;
                }
                c = mixed;
            }
            a = total;
        }
        // A clear pixel gets colour 0 and a white mask entry; one with any coverage gets a black
        // mask entry and carries its coverage as alpha.
        color[k] = a ? (c | (DWORD(a) << 24)) : 0;
        mask[k] = a ? 0 : 0x00FFFFFF;
    }
    ICONINFO info;
    info.hbmColor = CreateBitmap(list->cx, list->cy, 1, 32, color.data());
    info.hbmMask = CreateBitmap(list->cx, list->cy, 1, 32, mask.data());
    HICON icon = CreateIconIndirect(&info);
    // CreateIconIndirect makes its own copies, so both bitmaps are still ours to delete.
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return icon;
}

// Replaces image i, or appends when i is -1, and answers the index used or -1 on failure. The new
// image is built completely before the list is touched, so a bad icon changes nothing.
int ImageList_ReplaceIcon(HIMAGELIST himl, int i, HICON icon) {
    auto list = Find(himl);
    if (!list || (i != -1 && !list->ValidIndex(i))) return -1;
    TImage image;
    if (!IconImage(*list, icon, image)) return -1;
    if (i == -1) {
        // Counts the image about to be added: with cells of 4096 by 4096, four images reach the
        // limit exactly and a fifth is refused.
        if (static_cast<long long>(list->images.size() + 1) * list->cx * list->cy > MaxListPixels) return -1;
        list->images.push_back(std::move(image));
        i = static_cast<int>(list->images.size()) - 1;
    } else {
        list->images[static_cast<std::size_t>(i)] = std::move(image);
    }
    // The strip was made from the old images, so it has to be made anew when next asked for.
    list->DropStrip();
    return i;
}

HRESULT HIMAGELIST_QueryInterface(HIMAGELIST himl, const TGUID& riid, void** ppv) {
    if (!ppv) return E_INVALIDARG;
    *ppv = nullptr;
    // This reference is a temporary, so the list's lock is released again before objectsLock is
    // taken.
    if (!Find(himl)) return E_INVALIDARG;
    // Declared outside the guarded block because giving up its reference calls _Release, which
    // takes objectsLock; a std::mutex must not be locked twice by one thread.
    TInterfacePtr<IImageList> object;
    {
        std::lock_guard guard(objectsLock);
        auto it = objects.find(himl);
        if (it == objects.end()) {
            auto* made = new TImageListObject(himl);
            // From here on the interface pointer itself works as a handle for the list, until the
            // object's destructor removes it.
            AddAlias(reinterpret_cast<HIMAGELIST>(static_cast<IImageList*>(made)), himl);
            it = objects.emplace(himl, made).first;
        }
        object = TInterfacePtr<IImageList>(it->second);
    }
    // The caller's reference comes from this call; the one in object only keeps the object alive
    // until then.
    return object->QueryInterface(riid, ppv);
}
