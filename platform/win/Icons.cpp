// Icon handles over a table of their own.

#include "platform/win/Icons.h"

#include "platform/win/GdiObjects.h"

#include <cstring>
#include <map>
#include <mutex>

namespace {

// Builds icons from colour and mask bitmaps and keeps them in a map from handle numbers to private
// 32-bit copies. Creating an icon copies the caller's bitmaps, asking for its info copies them
// again for the caller, and destroying it deletes the stored pair, so no bitmap is shared with
// callers. One mutex guards the map and the handle counter.
struct TIconData {
    BOOL isIcon;
    DWORD xHotspot, yHotspot;
    HBITMAP mask, color;
};

std::mutex iconsLock;
std::map<NativeUInt, TIconData> icons;
NativeUInt nextIcon = 0x5100;

// A 32-bit top-down copy of any bitmap, or null.
HBITMAP CopyBitmap32(HBITMAP source) {
    auto bitmap = GdiFind<TGdiBitmap>(source);
    if (!bitmap || bitmap->Width() <= 0 || bitmap->Height() <= 0) return nullptr;
    HBITMAP copy = CreateBitmap(bitmap->Width(), bitmap->Height(), 1, 32, nullptr);
    auto target = GdiFind<TGdiBitmap>(copy);
    if (!target) return nullptr;
    for (LONG y = 0; y < bitmap->Height(); ++y)
        for (LONG x = 0; x < bitmap->Width(); ++x) {
            DWORD p = bitmap->Pixel(x, y);
            // Only a 32-bit source keeps its top byte as alpha; from another depth 0xFF123456
            // would be stored as 0x00123456.
            target->SetPixel(x, y, bitmap->BitsPerPixel() == 32 ? p : (p & 0x00FFFFFF));
        }
    return copy;
}

}  // namespace

HICON CreateIconIndirect(ICONINFO* info) {
    if (!info || !info->hbmColor) return nullptr;
    auto color = GdiFind<TGdiBitmap>(info->hbmColor);
    auto mask = info->hbmMask ? GdiFind<TGdiBitmap>(info->hbmMask) : nullptr;
    // A null mask handle is allowed, but one that names no bitmap fails the call.
    if (!color || (info->hbmMask && !mask)) return nullptr;
    if (mask && (mask->Width() != color->Width() || mask->Height() != color->Height())) return nullptr;
    TIconData data{info->fIcon, info->xHotspot, info->yHotspot, nullptr, CopyBitmap32(info->hbmColor)};
    if (!data.color) return nullptr;
    if (info->hbmMask) {
        data.mask = CopyBitmap32(info->hbmMask);
    } else {
        // Without a mask the colour's alpha decides what shows through.
        data.mask = CreateBitmap(color->Width(), color->Height(), 1, 32, nullptr);
        auto made = GdiFind<TGdiBitmap>(data.mask);
        // The made mask is white where alpha is 0 and black elsewhere, so alpha 1 already counts
        // as covered.
        for (LONG y = 0; y < color->Height(); ++y)
            for (LONG x = 0; x < color->Width(); ++x)
                made->SetPixel(x, y, (color->Pixel(x, y) >> 24) == 0 ? 0x00FFFFFF : 0);
    }
    std::lock_guard guard(iconsLock);
    NativeUInt handle = nextIcon;
    // The counter only goes up, so a destroyed icon's handle is not taken by the next one.
    nextIcon += 4;
    icons.emplace(handle, data);
    return reinterpret_cast<HICON>(handle);
}

BOOL GetIconInfo(HICON icon, ICONINFO* info) {
    if (!info) return FALSE;
    TIconData data;
    {
        std::lock_guard guard(iconsLock);
        auto it = icons.find(reinterpret_cast<NativeUInt>(icon));
        if (it == icons.end()) return FALSE;
        data = it->second;
    }
    info->fIcon = data.isIcon;
    info->xHotspot = data.xHotspot;
    info->yHotspot = data.yHotspot;
    // Fresh copies that the caller has to delete; the icon keeps its own pair.
    info->hbmColor = CopyBitmap32(data.color);
    info->hbmMask = CopyBitmap32(data.mask);
    return TRUE;
}

BOOL DestroyIcon(HICON icon) {
    TIconData data;
    {
        std::lock_guard guard(iconsLock);
        auto it = icons.find(reinterpret_cast<NativeUInt>(icon));
        if (it == icons.end()) return FALSE;
        data = it->second;
        // Erasing under the lock lets just one of two competing calls go on to delete the bitmaps.
        icons.erase(it);
    }
    DeleteObject(data.color);
    DeleteObject(data.mask);
    return TRUE;
}

std::size_t IconCount() {
    std::lock_guard guard(iconsLock);
    return icons.size();
}
