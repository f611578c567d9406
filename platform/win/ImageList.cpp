// Image list storage: the handle table, adding, replacing, removing and copying images, the
// strip handed out by GetImageInfo, and loading from bitmap resources.

#include "platform/win/ImageList.h"

#include "platform/win/GdiInternal.h"
#include "platform/win/GdiObjects.h"
#include "platform/win/ImageListInternal.h"
#include "platform/win/Modules.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace ImageListInternal {

namespace {

// Keeps image lists behind numbered handles and carries out changes to them. A call turns its
// handle into a list with Find, which also resolves aliases; incoming bitmaps are cut into cells
// of separate pixels and mask bytes. GetImageInfo joins those cells into one cached strip, so code
// that changes the images has to call DropStrip afterwards. The table mutex covers handle lookups
// and table changes, not work on a list. The last block registers functions by name under comctl32
// at start-up.
std::mutex imageTableLock;
std::map<NativeUInt, std::shared_ptr<TImageList>> table;
std::map<NativeUInt, NativeUInt> aliases;
NativeUInt nextHandle = 0x7100;

}  // namespace

// Mask 0 means opaque, so a blank pixel is black rather than see-through. The cast comes first so
// that the product is not computed in int.
TImage TImageList::Blank() const {
    TImage image;
    image.pixels.assign(static_cast<std::size_t>(cx) * cy, 0);
    image.mask.assign(static_cast<std::size_t>(cx) * cy, 0);
    return image;
}

// Makes the next GetImageInfo build the strip from the current images. Bitmap handles that call
// gave out earlier are dead after this.
void TImageList::DropStrip() {
    if (stripImage) DeleteObject(stripImage);
    if (stripMask) DeleteObject(stripMask);
    stripImage = stripMask = nullptr;
}

// Follows one alias step only. An unknown handle, or an alias whose target has been removed, gives
// an empty reference.
TListRef Find(HIMAGELIST himl) {
    std::shared_ptr<TImageList> list;
    {
        std::lock_guard guard(imageTableLock);
        NativeUInt handle = reinterpret_cast<NativeUInt>(himl);
        if (auto alias = aliases.find(handle); alias != aliases.end()) handle = alias->second;
        auto it = table.find(handle);
        // Copied under the lock, so a Remove on another thread cannot free the list between lookup
        // and return.
        if (it != table.end()) list = it->second;
    }
    return TListRef(std::move(list));
}

void AddAlias(HIMAGELIST alias, HIMAGELIST target) {
    std::lock_guard guard(imageTableLock);
    aliases[reinterpret_cast<NativeUInt>(alias)] = reinterpret_cast<NativeUInt>(target);
}

void RemoveAlias(HIMAGELIST alias) {
    std::lock_guard guard(imageTableLock);
    aliases.erase(reinterpret_cast<NativeUInt>(alias));
}

HIMAGELIST Add(std::shared_ptr<TImageList> list) {
    std::lock_guard guard(imageTableLock);
    NativeUInt handle = nextHandle;
    nextHandle += 4;
    table.emplace(handle, std::move(list));
    return reinterpret_cast<HIMAGELIST>(handle);
}

// Looks in the table without resolving aliases, so an alias cannot destroy the list it names.
bool Remove(HIMAGELIST himl) {
    std::shared_ptr<TImageList> list;
    {
        std::lock_guard guard(imageTableLock);
        auto it = table.find(reinterpret_cast<NativeUInt>(himl));
        if (it == table.end()) return false;
        // Moved out so that, if this was the last reference, the list is destroyed after the table
        // lock is released.
        list = std::move(it->second);
        table.erase(it);
    }
    return true;
}

}  // namespace ImageListInternal

using namespace ImageListInternal;

namespace {

bool ValidCell(int cx, int cy) { return cx > 0 && cy > 0 && cx <= MaxCellSide && cy <= MaxCellSide; }

// Widened to long long before multiplying. Three 16 by 16 images plus one more count as 4 * 16 *
// 16 = 1024 pixels.
bool RoomFor(const TImageList& list, std::size_t extra) {
    return static_cast<long long>(list.images.size() + extra) * list.cx * list.cy <= MaxListPixels;
}

// The cell at column `cell` of the bitmap (the part beyond the bitmap stays clear), with the
// mask from the mask bitmap's white pixels.
TImage CutCell(const TImageList& list, TGdiBitmap& bitmap, TGdiBitmap* mask, int cell) {
    TImage image = list.Blank();
    // Alpha survives only from a 32-bit bitmap into a list that keeps alpha; otherwise the top
    // byte is zeroed below.
    const bool alpha = bitmap.BitsPerPixel() == 32 && list.KeepsAlpha();
    const LONG left = static_cast<LONG>(cell) * list.cx;
    // With cx 16 and a bitmap 10 wide, columns 10 to 15 are not visited and keep Blank's zeros.
    for (int y = 0; y < list.cy && y < bitmap.Height(); ++y)
        for (int x = 0; x < list.cx && left + x < bitmap.Width(); ++x) {
            DWORD p = bitmap.Pixel(left + x, y);
            if (!alpha) p &= 0x00FFFFFF;
            image.pixels[static_cast<std::size_t>(y) * list.cx + x] = p;
            if (alpha && (p >> 24) != 0) image.hasAlpha = true;
            // The mask bitmap may be smaller than the image; pixels it does not cover stay
            // unmasked.
            if (mask && left + x < mask->Width() && y < mask->Height())
                image.mask[static_cast<std::size_t>(y) * list.cx + x] = (mask->Pixel(left + x, y) & 0x00FFFFFF) == 0x00FFFFFF;
        }
    // Without a mask of its own, an image with alpha is see-through where it is fully clear.
    if (!mask && image.hasAlpha)
        for (std::size_t k = 0; k < image.pixels.size(); ++k) image.mask[k] = (image.pixels[k] >> 24) == 0;
    return image;
}

// On success the result holds at least one image, which ImageList_Replace relies on when it takes
// the front.
std::vector<TImage> CutBitmap(const TImageList& list, HBITMAP imageHandle, HBITMAP maskHandle, bool& ok) {
    ok = false;
    auto bitmap = GdiFind<TGdiBitmap>(imageHandle);
    if (!bitmap) return {};
    std::shared_ptr<TGdiBitmap> mask = maskHandle ? GdiFind<TGdiBitmap>(maskHandle) : nullptr;
    if (maskHandle && !mask) return {};
    // Width 40 with cx 16 gives 2 cells and drops the last 8 columns; width 10 gives 0, raised to
    // 1.
    int cells = std::max(1, static_cast<int>(bitmap->Width() / list.cx));
    if (!RoomFor(list, cells)) return {};
    std::vector<TImage> images;
    // An unmasked list passes no mask on even if the caller gave one, so CutCell may still derive
    // mask bytes from alpha.
    for (int c = 0; c < cells; ++c) images.push_back(CutCell(list, *bitmap, list.Masked() ? mask.get() : nullptr, c));
    ok = true;
    return images;
}

// Masking by colour: matching pixels become mask and turn black, as the masked drawing expects.
void MaskByColour(std::vector<TImage>& images, COLORREF maskColor) {
    // COLORREF has red in the low byte, stored pixels have it in bits 16 to 23: RGB(255, 0, 128)
    // is 0x008000FF and gives the key 0x00FF0080.
    DWORD key = (GetRValue(maskColor) << 16) | (GetGValue(maskColor) << 8) | GetBValue(maskColor);
    for (auto& image : images)
        for (std::size_t k = 0; k < image.pixels.size(); ++k)
            if ((image.pixels[k] & 0x00FFFFFF) == key) {
                image.mask[k] = 1;
                image.pixels[k] = 0;
            }
}

TBitmapLoader bitmapLoader = nullptr;

}  // namespace

// The initial count is not used, and a grow below 1 is stored as 1.
HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int /*initial*/, int grow) {
    if (!ValidCell(cx, cy)) return nullptr;
    auto list = std::make_shared<TImageList>();
    list->cx = cx;
    list->cy = cy;
    list->flags = flags;
    list->grow = std::max(grow, 1);
    return ImageListInternal::Add(std::move(list));
}

BOOL ImageList_Destroy(HIMAGELIST himl) { return Remove(himl) ? TRUE : FALSE; }

// The strip handles are not copied, or both lists would delete the same bitmaps in DropStrip. The
// copy builds its own on demand.
HIMAGELIST ImageList_Duplicate(HIMAGELIST himl) {
    auto list = Find(himl);
    if (!list) return nullptr;
    auto copy = std::make_shared<TImageList>();
    copy->cx = list->cx;
    copy->cy = list->cy;
    copy->flags = list->flags;
    copy->grow = list->grow;
    copy->bkColor = list->bkColor;
    copy->images = list->images;
    copy->overlays = list->overlays;
    return ImageListInternal::Add(std::move(copy));
}

int ImageList_GetImageCount(HIMAGELIST himl) {
    auto list = Find(himl);
    return list ? static_cast<int>(list->images.size()) : 0;
}

BOOL ImageList_SetImageCount(HIMAGELIST himl, UINT newCount) {
    auto list = Find(himl);
    if (!list) return FALSE;
    // The size test must come first, since the unsigned difference would wrap to a huge number
    // when shrinking.
    if (newCount > list->images.size() && !RoomFor(*list, newCount - list->images.size())) return FALSE;
    list->images.resize(newCount, list->Blank());
    list->DropStrip();
    return TRUE;
}

BOOL ImageList_GetIconSize(HIMAGELIST himl, int* cx, int* cy) {
    auto list = Find(himl);
    if (!list || !cx || !cy) return FALSE;
    *cx = list->cx;
    *cy = list->cy;
    return TRUE;
}

BOOL ImageList_SetIconSize(HIMAGELIST himl, int cx, int cy) {
    auto list = Find(himl);
    if (!list || !ValidCell(cx, cy)) return FALSE;
    list->cx = cx;
    list->cy = cy;
    // Stored pixels are indexed by y * cx + x, so images cut for the old size cannot be kept.
    // Setting the current size again clears them too.
    list->images.clear();
    list->DropStrip();
    return TRUE;
}

// CLR_NONE answers a bad handle but can also be the old colour. The strip holds no background, so
// it stays.
COLORREF ImageList_SetBkColor(HIMAGELIST himl, COLORREF bk) {
    auto list = Find(himl);
    if (!list) return CLR_NONE;
    COLORREF old = list->bkColor;
    list->bkColor = bk;
    return old;
}

COLORREF ImageList_GetBkColor(HIMAGELIST himl) {
    auto list = Find(himl);
    return list ? list->bkColor : CLR_NONE;
}

int ImageList_Add(HIMAGELIST himl, HBITMAP image, HBITMAP mask) {
    auto list = Find(himl);
    if (!list) return -1;
    bool ok = false;
    auto images = CutBitmap(*list, image, mask, ok);
    if (!ok) return -1;
    // With 3 images present and 2 cut, the answer is 3 and the new ones are 3 and 4. A failure
    // above leaves the list unchanged.
    int first = static_cast<int>(list->images.size());
    list->images.insert(list->images.end(), images.begin(), images.end());
    list->DropStrip();
    return first;
}

int ImageList_AddMasked(HIMAGELIST himl, HBITMAP image, COLORREF maskColor) {
    auto list = Find(himl);
    if (!list) return -1;
    bool ok = false;
    auto images = CutBitmap(*list, image, nullptr, ok);
    if (!ok) return -1;
    // An unmasked list or CLR_NONE skips the colour match, and the images go in as cut.
    if (list->Masked() && maskColor != CLR_NONE) MaskByColour(images, maskColor);
    int first = static_cast<int>(list->images.size());
    list->images.insert(list->images.end(), images.begin(), images.end());
    list->DropStrip();
    return first;
}

BOOL ImageList_Replace(HIMAGELIST himl, int i, HBITMAP image, HBITMAP mask) {
    auto list = Find(himl);
    if (!list || !list->ValidIndex(i)) return FALSE;
    bool ok = false;
    auto images = CutBitmap(*list, image, mask, ok);
    if (!ok) return FALSE;
    // Only the first cell is used; a wider bitmap's other cells are dropped.
    list->images[static_cast<std::size_t>(i)] = std::move(images.front());
    list->DropStrip();
    return TRUE;
}

BOOL ImageList_Remove(HIMAGELIST himl, int i) {
    auto list = Find(himl);
    if (!list) return FALSE;
    if (i == -1) {
        list->images.clear();
    } else {
        if (!list->ValidIndex(i)) return FALSE;
        // Removing image 2 turns an overlay on 2 into -1 and one on 5 into 4, while one on 1
        // stays.
        list->images.erase(list->images.begin() + i);
        // Overlays keep naming the same images, and lose the one removed.
        for (auto& o : list->overlays)
            if (o == i) o = -1;
            else if (o > i) --o;
    }
    list->DropStrip();
    return TRUE;
}

BOOL ImageList_Copy(HIMAGELIST dst, int iDst, HIMAGELIST src, int iSrc, UINT flags) {
    if (dst != src) return FALSE;
    auto list = Find(dst);
    if (!list || !list->ValidIndex(iDst) || !list->ValidIndex(iSrc)) return FALSE;
    auto& a = list->images[static_cast<std::size_t>(iDst)];
    auto& b = list->images[static_cast<std::size_t>(iSrc)];
    // ILCF_MOVE is 0, so it has no bit to test and is what happens without ILCF_SWAP.
    if (flags & ILCF_SWAP) std::swap(a, b);
    else a = b;
    list->DropStrip();
    return TRUE;
}

BOOL ImageList_GetImageInfo(HIMAGELIST himl, int i, IMAGEINFO* info) {
    auto list = Find(himl);
    if (!list || !info || !list->ValidIndex(i)) return FALSE;
    // Both strip bitmaps are made and dropped together, so testing one is enough.
    if (!list->stripImage) {
        LONG width = static_cast<LONG>(list->images.size()) * list->cx;
        list->stripImage = GdiInternal::NewBitmap(width, list->cy, 32, true);
        list->stripMask = GdiInternal::NewBitmap(width, list->cy, 32, true);
        auto image = GdiFind<TGdiBitmap>(list->stripImage);
        auto mask = GdiFind<TGdiBitmap>(list->stripMask);
        if (!image || !mask) {
            // Frees whichever of the two was made, so the next call starts afresh.
            list->DropStrip();
            return FALSE;
        }
        for (std::size_t n = 0; n < list->images.size(); ++n)
            for (int y = 0; y < list->cy; ++y)
                for (int x = 0; x < list->cx; ++x) {
                    std::size_t k = static_cast<std::size_t>(y) * list->cx + x;
                    // Column 5 of image 2 with cx 16 lands at 2 * 16 + 5 = 37, inside the cell
                    // from 32 to 48 that rcImage reports.
                    LONG sx = static_cast<LONG>(n) * list->cx + x;
                    image->SetPixel(sx, y, list->images[n].pixels[k]);
                    mask->SetPixel(sx, y, list->images[n].mask[k] ? 0x00FFFFFF : 0);
                }
    }
    info->hbmImage = list->stripImage;
    info->hbmMask = list->Masked() ? list->stripMask : nullptr;
    info->rcImage = Rect(i * list->cx, 0, (i + 1) * list->cx, list->cy);
    return TRUE;
}

BOOL ImageList_SetOverlayImage(HIMAGELIST himl, int i, int overlay) {
    auto list = Find(himl);
    // The number must fit the four bits of ILD_OVERLAYMASK: 15 << 8 is 0x0F00, and 16 would spill
    // over.
    if (!list || overlay < 1 || overlay > 15 || !list->ValidIndex(i)) return FALSE;
    list->overlays[static_cast<std::size_t>(overlay)] = i;
    return TRUE;
}

void SetImageListBitmapLoader(TBitmapLoader loader) { bitmapLoader = loader; }

HIMAGELIST ImageList_LoadImage(HINSTANCE, LPCWSTR name, int cx, int grow, COLORREF maskColor, UINT type, UINT flags) {
    if (type != IMAGE_BITMAP || !bitmapLoader || !name) return nullptr;
    HBITMAP bitmap = bitmapLoader(name, (flags & LR_LOADFROMFILE) != 0);
    if (!bitmap) return nullptr;
    HIMAGELIST himl = nullptr;
    if (auto b = GdiFind<TGdiBitmap>(bitmap)) {
        // Cells are square by default: a 64 by 16 bitmap with cx 0 becomes four 16 by 16 images.
        if (cx <= 0) cx = b->Height();
        UINT listFlags = maskColor == CLR_NONE ? ILC_COLOR32 : (ILC_COLOR32 | ILC_MASK);
        if (maskColor == CLR_DEFAULT) {
            // The pixel has red high and COLORREF has it low, hence the rebuild with RGB. The
            // result has a zero top byte, so ImageList_AddMasked cannot take it for CLR_NONE.
            DWORD p = b->Pixel(0, b->Height() - 1);
            maskColor = RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
        }
        himl = ImageList_Create(cx, b->Height(), listFlags, 0, grow);
        if (himl && ImageList_AddMasked(himl, bitmap, maskColor) < 0) {
            // The caller has not seen this handle yet, so the list must be destroyed here.
            ImageList_Destroy(himl);
            himl = nullptr;
        }
    }
    // The list holds its own copies of the pixels, so the loaded bitmap goes on success and
    // failure alike.
    DeleteObject(bitmap);
    return himl;
}

HRESULT ComCtl32DllGetVersion(DLLVERSIONINFO* info) {
    // The caller must have set cbSize; a larger value is accepted, a smaller one is refused before
    // anything is written.
    if (!info || info->cbSize < sizeof(DLLVERSIONINFO)) return E_INVALIDARG;
    info->dwMajorVersion = 6;
    info->dwMinorVersion = 0;
    info->dwBuildNumber = 0;
    info->dwPlatformID = 2;
    return S_OK;
}

namespace {

// The lambda runs during static initialisation, and the bool is there to give it something to
// initialise. A new function needs its own line here; ImageList_LoadImage is registered under its
// name with a W ending.
const bool imageListExported = [] {
    RegisterModuleFunction(u"comctl32", "DllGetVersion", &ComCtl32DllGetVersion);
    RegisterModuleFunction(u"comctl32", "ImageList_Create", &ImageList_Create);
    RegisterModuleFunction(u"comctl32", "ImageList_Destroy", &ImageList_Destroy);
    RegisterModuleFunction(u"comctl32", "ImageList_Add", &ImageList_Add);
    RegisterModuleFunction(u"comctl32", "ImageList_AddMasked", &ImageList_AddMasked);
    RegisterModuleFunction(u"comctl32", "ImageList_Replace", &ImageList_Replace);
    RegisterModuleFunction(u"comctl32", "ImageList_Remove", &ImageList_Remove);
    RegisterModuleFunction(u"comctl32", "ImageList_Copy", &ImageList_Copy);
    RegisterModuleFunction(u"comctl32", "ImageList_GetImageCount", &ImageList_GetImageCount);
    RegisterModuleFunction(u"comctl32", "ImageList_GetImageInfo", &ImageList_GetImageInfo);
    RegisterModuleFunction(u"comctl32", "ImageList_Draw", &ImageList_Draw);
    RegisterModuleFunction(u"comctl32", "ImageList_DrawEx", &ImageList_DrawEx);
    RegisterModuleFunction(u"comctl32", "ImageList_Read", &ImageList_Read);
    RegisterModuleFunction(u"comctl32", "ImageList_Write", &ImageList_Write);
    RegisterModuleFunction(u"comctl32", "ImageList_BeginDrag", &ImageList_BeginDrag);
    RegisterModuleFunction(u"comctl32", "ImageList_EndDrag", &ImageList_EndDrag);
    RegisterModuleFunction(u"comctl32", "ImageList_DragEnter", &ImageList_DragEnter);
    RegisterModuleFunction(u"comctl32", "ImageList_DragLeave", &ImageList_DragLeave);
    RegisterModuleFunction(u"comctl32", "ImageList_DragMove", &ImageList_DragMove);
    RegisterModuleFunction(u"comctl32", "ImageList_DragShowNolock", &ImageList_DragShowNolock);
    RegisterModuleFunction(u"comctl32", "ImageList_SetDragCursorImage", &ImageList_SetDragCursorImage);
    RegisterModuleFunction(u"comctl32", "ImageList_GetDragImage", &ImageList_GetDragImage);
    RegisterModuleFunction(u"comctl32", "ImageList_Duplicate", &ImageList_Duplicate);
    RegisterModuleFunction(u"comctl32", "ImageList_SetImageCount", &ImageList_SetImageCount);
    RegisterModuleFunction(u"comctl32", "ImageList_GetIconSize", &ImageList_GetIconSize);
    RegisterModuleFunction(u"comctl32", "ImageList_SetIconSize", &ImageList_SetIconSize);
    RegisterModuleFunction(u"comctl32", "ImageList_SetBkColor", &ImageList_SetBkColor);
    RegisterModuleFunction(u"comctl32", "ImageList_GetBkColor", &ImageList_GetBkColor);
    RegisterModuleFunction(u"comctl32", "ImageList_SetOverlayImage", &ImageList_SetOverlayImage);
    RegisterModuleFunction(u"comctl32", "ImageList_LoadImageW", &ImageList_LoadImage);
    return true;
}();

}  // namespace
