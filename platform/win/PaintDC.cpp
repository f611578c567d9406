// Window device contexts. A window DC draws into a bitmap of its own the size of the window
// (or of its client area), filled from the top-level window's surface when it is made;
// what the DC changes goes back to the surface when it is released (and whenever the
// surface is read or scrolled), and only within the pixels the window may change there. The
// drawing code of the graphics units thus works on window DCs unchanged, with the DC's
// coordinates starting at the window's corner and its clip regions in those coordinates.

#include "platform/win/GdiInternal.h"
#include "platform/win/Modules.h"
#include "platform/win/WindowsInternal.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

using namespace WinInternal;

namespace {

// Beyond any screen; a window asking for more gets a surface of this size at most.
constexpr LONG MaxSurfaceSide = 16384;

class TWindowDC : public GdiInternal::TDeviceContext {
public:
    DWORD ObjectType() const override { return OBJ_DC; }
};

struct TDCRecord {
    HDC dc = nullptr;
    HWND hwnd = nullptr;
    HWND top = nullptr;
    TPoint origin;          // the DC's (0, 0) in the surface
    TRegionRects system;    // the pixels the DC may change, in DC coordinates
    HBITMAP bitmapHandle = nullptr;
    std::shared_ptr<TGdiBitmap> bitmap;
    std::vector<Byte> snapshot;  // the bitmap as last synchronised with the surface
    bool screen = false;
};

struct TDCs {
    std::recursive_mutex lock;
    std::vector<std::shared_ptr<TDCRecord>> open;
};

TDCs& DCs() {
    static TDCs dcs;
    return dcs;
}

std::shared_ptr<TGdiBitmap> TopSurfaceOf(HWND top) {
    auto w = Peek(top);
    return w ? w->surface : nullptr;
}

// Copies the pixels the DC changed since the last synchronisation back to the surface.
void Flush(TDCRecord& r) {
    auto surface = TopSurfaceOf(r.top);
    if (!surface || r.screen) return;
    auto& bmp = *r.bitmap;
    for (auto& rect : r.system.Rects()) {
        TRect dcRect;
        TRect bounds = Rect(0, 0, bmp.Width(), bmp.Height());
        if (!IntersectRect(&dcRect, &rect, &bounds)) continue;
        // Only the columns that lie on the surface.
        const LONG left = std::max<LONG>(dcRect.Left, -r.origin.X);
        const LONG right = std::min<LONG>(dcRect.Right, surface->Width() - r.origin.X);
        if (left >= right) continue;
        for (LONG y = dcRect.Top; y < dcRect.Bottom; ++y) {
            LONG sy = y + r.origin.Y;
            if (sy < 0 || sy >= surface->Height()) continue;
            Byte* row = bmp.Row(y);
            Byte* snap = r.snapshot.data() + static_cast<std::size_t>(y) * bmp.Stride();
            Byte* target = surface->Row(sy);
            // Most DCs are flushed far more often than drawn on (every read of the surface
            // flushes them all): an unchanged row costs one comparison, not one per pixel.
            const std::size_t begin = static_cast<std::size_t>(left) * 4, end = static_cast<std::size_t>(right) * 4;
            if (std::memcmp(row + begin, snap + begin, end - begin) == 0) continue;
            for (LONG x = left; x < right; ++x) {
                LONG sx = x + r.origin.X;
                std::size_t o = static_cast<std::size_t>(x) * 4;
                std::uint32_t drawn, synced;
                std::memcpy(&drawn, row + o, 4);
                std::memcpy(&synced, snap + o, 4);
                if (drawn == synced) continue;
                std::memcpy(target + static_cast<std::size_t>(sx) * 4, row + o, 4);
                std::memcpy(snap + o, row + o, 4);
            }
        }
    }
}

// Fills the DC's bitmap from the surface.
void Refresh(TDCRecord& r) {
    auto surface = TopSurfaceOf(r.top);
    if (!surface || r.screen) return;
    auto& bmp = *r.bitmap;
    for (LONG y = 0; y < bmp.Height(); ++y) {
        LONG sy = y + r.origin.Y;
        if (sy < 0 || sy >= surface->Height()) continue;
        LONG x0 = std::max<LONG>(0, -r.origin.X);
        LONG x1 = std::min<LONG>(bmp.Width(), surface->Width() - r.origin.X);
        if (x1 <= x0) continue;
        std::memcpy(bmp.Row(y) + static_cast<std::size_t>(x0) * 4,
                    surface->Row(sy) + static_cast<std::size_t>(x0 + r.origin.X) * 4, static_cast<std::size_t>(x1 - x0) * 4);
    }
    r.snapshot.assign(bmp.Bits(), bmp.Bits() + bmp.BitsSize());
}

std::shared_ptr<TDCRecord> RecordOf(HDC dc) {
    auto& dcs = DCs();
    std::lock_guard guard(dcs.lock);
    for (auto& r : dcs.open)
        if (r->dc == dc) return r;
    return nullptr;
}

void Drop(const std::shared_ptr<TDCRecord>& r) {
    {
        auto& dcs = DCs();
        std::lock_guard guard(dcs.lock);
        auto& open = dcs.open;
        open.erase(std::remove(open.begin(), open.end(), r), open.end());
    }
    DeleteDC(r->dc);
    DeleteObject(r->bitmapHandle);
}

TRegionRects WindowShape(const TWindow& w, TPoint origin) {
    TRegionRects shape(Bounds(origin.X, origin.Y, w.rect.Width(), w.rect.Height()));
    if (w.hasRegion) {
        TRegionRects region = w.region;
        region.Offset(origin.X, origin.Y);
        shape = shape.Combined(region, RGN_AND);
    }
    return shape;
}

}  // namespace

namespace WinInternal {

// The pixels of the surface the window may change: inside every ancestor's client area,
// outside siblings above it (WS_CLIPSIBLINGS at that level) and outside its children when
// asked to. In surface coordinates.
TRegionRects VisibleRegion(const TWindow& w, bool clientOnly, bool clipChildren, bool clipSiblings) {
    if (!VisibleChain(w)) return {};
    TPoint so = SurfaceOrigin(w);
    TRegionRects region = WindowShape(w, so);
    if (clientOnly)
        region = region.Combined(TRegionRects(Bounds(so.X + w.client.Left, so.Y + w.client.Top, w.client.Width(), w.client.Height())),
                                 RGN_AND);
    const TWindow* current = &w;
    PWindow hold;
    bool siblings = clipSiblings;
    while (current && !IsTopLevel(*current) && !IsDesktop(*current)) {
        auto parent = ParentOf(*current);
        if (!parent) return {};
        if (siblings) {
            for (auto& s : Children(*parent)) {
                if (s.get() == current) break;
                if (!(s->style & WS_VISIBLE)) continue;
                region = region.Combined(WindowShape(*s, SurfaceOrigin(*s)), RGN_DIFF);
            }
        }
        TPoint po = SurfaceOrigin(*parent);
        region = region.Combined(
            TRegionRects(Bounds(po.X + parent->client.Left, po.Y + parent->client.Top, parent->client.Width(), parent->client.Height())),
            RGN_AND);
        if (parent->hasRegion) region = region.Combined(WindowShape(*parent, po), RGN_AND);
        hold = parent;
        current = hold.get();
        siblings = current->style & WS_CLIPSIBLINGS;
    }
    if (clipChildren)
        for (auto& c : Children(w))
            if (c->style & WS_VISIBLE) region = region.Combined(WindowShape(*c, SurfaceOrigin(*c)), RGN_DIFF);
    return region;
}

// Makes a DC over the window (client area unless whole), limited to extra (DC coordinates)
// when given.
HDC MakeWindowDC(const PWindow& w, bool whole, bool clipChildren, bool clipSiblings, const TRegionRects* extra) {
    auto record = std::make_shared<TDCRecord>();
    auto top = TopLevelOf(w);
    LONG width = 1, height = 1;
    if (top) {
        record->hwnd = w->handle;
        record->top = top->handle;
        TPoint so = SurfaceOrigin(*w);
        record->origin = whole ? so : TPoint{so.X + w->client.Left, so.Y + w->client.Top};
        width = whole ? w->rect.Width() : w->client.Width();
        height = whole ? w->rect.Height() : w->client.Height();
        TRegionRects vis = VisibleRegion(*w, !whole, clipChildren, clipSiblings);
        vis.Offset(-record->origin.X, -record->origin.Y);
        if (extra) vis = vis.Combined(*extra, RGN_AND);
        record->system = vis;
    } else {
        record->screen = true;
    }
    width = std::clamp<LONG>(width, 1, MaxSurfaceSide);
    height = std::clamp<LONG>(height, 1, MaxSurfaceSide);
    record->bitmapHandle = GdiInternal::NewBitmap(width, height, 32, true);
    record->bitmap = GdiFind<TGdiBitmap>(record->bitmapHandle);
    if (!record->bitmap) return nullptr;
    Refresh(*record);
    if (record->screen) record->snapshot.assign(record->bitmap->Bits(), record->bitmap->Bits() + record->bitmap->BitsSize());
    auto dc = std::make_shared<TWindowDC>();
    dc->State.brush = GetStockObject(WHITE_BRUSH);
    dc->State.pen = GetStockObject(BLACK_PEN);
    dc->State.bitmap = record->bitmapHandle;
    if (!record->screen) {
        dc->State.clipped = true;
        dc->State.clip = record->system;
    }
    record->dc = reinterpret_cast<HDC>(GdiAddObject(dc));
    auto& dcs = DCs();
    std::lock_guard guard(dcs.lock);
    dcs.open.push_back(record);
    return record->dc;
}

void FlushWindowDCs(const TWindow* topLevel) {
    auto& dcs = DCs();
    std::lock_guard guard(dcs.lock);
    for (auto& r : dcs.open)
        if (!topLevel || r->top == topLevel->handle) Flush(*r);
}

void RefreshWindowDCs(const TWindow* topLevel) {
    auto& dcs = DCs();
    std::lock_guard guard(dcs.lock);
    for (auto& r : dcs.open)
        if (!topLevel || r->top == topLevel->handle) Refresh(*r);
}

void ReleaseWindowDCs(HWND hwnd) {
    std::vector<std::shared_ptr<TDCRecord>> doomed;
    {
        auto& dcs = DCs();
        std::lock_guard guard(dcs.lock);
        for (auto& r : dcs.open)
            if (r->hwnd == hwnd) doomed.push_back(r);
    }
    for (auto& r : doomed) Drop(r);
}

void ResizeSurface(TWindow& w) {
    FlushWindowDCs(&w);
    LONG width = std::clamp<LONG>(w.rect.Width(), 1, MaxSurfaceSide);
    LONG height = std::clamp<LONG>(w.rect.Height(), 1, MaxSurfaceSide);
    if (w.surface && w.surface->Width() == width && w.surface->Height() == height) return;
    auto fresh = std::make_shared<TGdiBitmap>(width, height, 32, true);
    if (w.surface) {
        LONG cw = std::min(width, w.surface->Width()), ch = std::min(height, w.surface->Height());
        for (LONG y = 0; y < ch; ++y) std::memcpy(fresh->Row(y), w.surface->Row(y), static_cast<std::size_t>(cw) * 4);
    }
    w.surface = fresh;
}

void ResetPaint() {
    std::vector<std::shared_ptr<TDCRecord>> all;
    {
        auto& dcs = DCs();
        std::lock_guard guard(dcs.lock);
        all = dcs.open;
    }
    for (auto& r : all) Drop(r);
}

}  // namespace WinInternal

HDC GetDCEx(HWND hwnd, HRGN clip, DWORD flags) {
    // The region belongs to the DC from here on, whatever happens.
    auto ownClip = Finally([&] {
        if (clip && (flags & (DCX_INTERSECTRGN | DCX_EXCLUDERGN))) DeleteObject(clip);
    });
    if (!hwnd) return MakeWindowDC(Desktop(), true, false, false, nullptr);
    auto w = Find(hwnd);
    if (!w) return nullptr;
    if (IsDesktop(*w)) return MakeWindowDC(w, true, false, false, nullptr);
    bool whole = flags & DCX_WINDOW;
    bool clipChildren = (flags & DCX_CLIPCHILDREN) || (w->style & WS_CLIPCHILDREN);
    bool clipSiblings = (flags & DCX_CLIPSIBLINGS) || (w->style & WS_CLIPSIBLINGS);
    TPoint dcScreen = whole ? WindowOrigin(*w) : ClientOrigin(*w);
    TPoint clientInDc = whole ? TPoint{w->client.Left, w->client.Top} : TPoint{};
    TRegionRects extra(Rect(-MaxSurfaceSide, -MaxSurfaceSide, MaxSurfaceSide, MaxSurfaceSide));
    bool limited = false;
    if (clip && (flags & (DCX_INTERSECTRGN | DCX_EXCLUDERGN))) {
        if (auto region = GdiFind<TGdiRegion>(clip)) {
            TRegionRects r = region->Rects;
            r.Offset(-dcScreen.X, -dcScreen.Y);
            extra = extra.Combined(r, (flags & DCX_INTERSECTRGN) ? RGN_AND : RGN_DIFF);
            limited = true;
        }
    }
    if (flags & (DCX_INTERSECTUPDATE | DCX_EXCLUDEUPDATE)) {
        TRegionRects update = w->update;
        update.Offset(clientInDc.X, clientInDc.Y);
        extra = extra.Combined(update, (flags & DCX_INTERSECTUPDATE) ? RGN_AND : RGN_DIFF);
        limited = true;
        if ((flags & DCX_VALIDATE) && (flags & DCX_INTERSECTUPDATE)) {
            w->update = TRegionRects();
            w->erase = false;
        }
    }
    return MakeWindowDC(w, whole, clipChildren, clipSiblings, limited ? &extra : nullptr);
}

HDC GetDC(HWND hwnd) { return GetDCEx(hwnd, nullptr, 0); }
HDC GetWindowDC(HWND hwnd) { return GetDCEx(hwnd, nullptr, DCX_WINDOW); }

int ReleaseDC(HWND hwnd, HDC dc) {
    auto r = RecordOf(dc);
    if (!r) return 0;
    if (!r->screen && r->hwnd != hwnd) return 0;
    if (r->screen && hwnd && hwnd != GetDesktopWindow()) return 0;
    Flush(*r);
    Drop(r);
    return 1;
}

HWND WindowFromDC(HDC dc) {
    auto r = RecordOf(dc);
    return r ? (r->screen ? GetDesktopWindow() : r->hwnd) : nullptr;
}

std::shared_ptr<TGdiBitmap> GetWindowSurface(HWND topLevel) {
    auto w = Find(topLevel);
    if (!w || !IsTopLevel(*w)) return nullptr;
    FlushWindowDCs(w.get());
    return w->surface;
}

COLORREF GetWindowSurfacePixel(HWND topLevel, int x, int y) {
    auto surface = GetWindowSurface(topLevel);
    if (!surface || x < 0 || y < 0 || x >= surface->Width() || y >= surface->Height()) return CLR_INVALID;
    return GdiInternal::ToColorRef(surface->Pixel(x, y) & 0x00FFFFFF);
}

namespace {

const bool paintDcExported = [] {
    RegisterModuleFunction(u"user32", "WindowFromDC", &WindowFromDC);
    return true;
}();

}  // namespace
