// Window device contexts. A window DC draws into a bitmap of its own the size of the window
// (or of its client area), filled from the top-level window's surface where it may draw when
// it is made, and elsewhere only when those pixels are read (a copy from the DC reads the
// window as it stands); what the DC changes within the pixels it may change goes back to the
// surface when it is released (and whenever the surface is read or scrolled), and only within
// those pixels. The drawing code of the graphics units thus works on window DCs unchanged, with the
// DC's coordinates starting at the window's corner and its clip regions in those coordinates.
// A released DC's bitmap is kept for the next DC: painting a form makes a DC for every frame,
// background and client of its windows, and a fresh image for each cost more than the drawing.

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

// A DC's pixels and their copy as last synchronised with the surface.
struct TBackBuffer {
    std::shared_ptr<TGdiBitmap> bitmap;
    TLargeVector<Byte> snapshot;
};

struct TDCRecord {
    HDC dc = nullptr;
    HWND hwnd = nullptr;
    HWND top = nullptr;
    TPoint origin;          // the DC's (0, 0) in the surface
    TRegionRects system;    // the pixels the DC may change, in DC coordinates
    TRect area;             // their box within the bitmap: the pixels synchronised with the surface
    TRect bounds;           // the DC's own part of the bitmap (a kept buffer may be larger)
    HBITMAP bitmapHandle = nullptr;
    TBackBuffer buffer;
    bool screen = false;
};

class TWindowDC : public GdiInternal::TDeviceContext {
public:
    DWORD ObjectType() const override { return OBJ_DC; }
    void PrepareRead(const TRect& area) override;
    std::weak_ptr<TDCRecord> record;
};

// Released DCs' buffers kept for the next DCs. DCs nest only a few deep (a frame, a background
// and a client are painted one after the other), so two serve, and holding more would only
// keep memory.
constexpr std::size_t SpareBuffers = 2;

struct TDCs {
    std::recursive_mutex lock;
    std::vector<std::shared_ptr<TDCRecord>> open;
    std::vector<TBackBuffer> spare;  // outside the GDI object table while spare
};

TDCs& DCs() {
    static auto& dcs = *new TDCs;  // never destroyed: exit handlers may still use it
    return dcs;
}

std::shared_ptr<TGdiBitmap> TopSurfaceOf(HWND top) {
    auto w = Peek(top);
    return w ? SurfaceOf(*w) : nullptr;
}

// Copies the pixels the DC changed since the last synchronisation back to the surface.
void FlushInto(TDCRecord& r, TGdiBitmap* surface) {
    if (!surface || r.screen) return;
    auto& bmp = *r.buffer.bitmap;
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
            Byte* snap = r.buffer.snapshot.data() + static_cast<std::size_t>(y) * bmp.Stride();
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

void Flush(TDCRecord& r) {
    if (r.screen || r.system.Empty()) return;  // a DC of a hidden window makes no surface
    auto surface = TopSurfaceOf(r.top);
    FlushInto(r, surface.get());
}

// Fills columns [from, to) of the bitmap's row y (DC coordinates) from the surface; off the
// surface they are black.
void CopyFromSurface(TDCRecord& r, TGdiBitmap* surface, LONG y, LONG from, LONG to) {
    if (from >= to) return;
    Byte* row = r.buffer.bitmap->Row(y);
    const LONG sy = y + r.origin.Y;
    const LONG onLeft = surface ? std::clamp<LONG>(-r.origin.X, from, to) : to;
    const LONG onRight = surface ? std::clamp<LONG>(surface->Width() - r.origin.X, onLeft, to) : to;
    if (!surface || sy < 0 || sy >= surface->Height() || onLeft >= onRight) {
        std::memset(row + static_cast<std::size_t>(from) * 4, 0, static_cast<std::size_t>(to - from) * 4);
        return;
    }
    std::memset(row + static_cast<std::size_t>(from) * 4, 0, static_cast<std::size_t>(onLeft - from) * 4);
    std::memcpy(row + static_cast<std::size_t>(onLeft) * 4, surface->Row(sy) + static_cast<std::size_t>(onLeft + r.origin.X) * 4,
                static_cast<std::size_t>(onRight - onLeft) * 4);
    std::memset(row + static_cast<std::size_t>(onRight) * 4, 0, static_cast<std::size_t>(to - onRight) * 4);
}

// Fills the box of the pixels the DC may change from the surface and keeps it as the last
// synchronised copy. The rest of the bitmap is filled only when it is read (FillBeside): a DC
// over a large window that draws a little, as the caret's, copies only that little.
void Refresh(TDCRecord& r) {
    if (r.screen || IsRectEmpty(&r.area)) return;
    auto surface = TopSurfaceOf(r.top);
    auto& bmp = *r.buffer.bitmap;
    const std::size_t stride = static_cast<std::size_t>(bmp.Stride());
    const std::size_t areaBytes = static_cast<std::size_t>(r.area.Width()) * 4;
    for (LONG y = r.area.Top; y < r.area.Bottom; ++y) {
        CopyFromSurface(r, surface.get(), y, r.area.Left, r.area.Right);
        const std::size_t at = static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(r.area.Left) * 4;
        std::memcpy(r.buffer.snapshot.data() + at, bmp.Row(y) + static_cast<std::size_t>(r.area.Left) * 4, areaBytes);
    }
}

// Fills the part of `wanted` (DC coordinates) outside the synchronised box from the surface as
// it stands, so that a copy from the DC reads the window there.
void FillBeside(TDCRecord& r, const TRect& wanted) {
    TRect part;
    if (r.screen || !IntersectRect(&part, &wanted, &r.bounds)) return;
    auto surface = TopSurfaceOf(r.top);
    for (LONG y = part.Top; y < part.Bottom; ++y) {
        if (y < r.area.Top || y >= r.area.Bottom) {
            CopyFromSurface(r, surface.get(), y, part.Left, part.Right);
            continue;
        }
        CopyFromSurface(r, surface.get(), y, part.Left, std::min(part.Right, r.area.Left));
        CopyFromSurface(r, surface.get(), y, std::max(part.Left, r.area.Right), part.Right);
    }
}

void TWindowDC::PrepareRead(const TRect& area) {
    auto r = record.lock();
    if (!r) return;
    auto& dcs = DCs();
    std::lock_guard guard(dcs.lock);
    FillBeside(*r, area);
}

// A buffer of the size asked for, a spare one when there is one (its pixels as they were).
TBackBuffer TakeBuffer(LONG width, LONG height) {
    TBackBuffer buffer;
    {
        auto& dcs = DCs();
        std::lock_guard guard(dcs.lock);
        auto& spare = dcs.spare;
        if (!spare.empty()) {
            // The smallest that holds it without growing, else the largest (which grows least).
            const std::size_t wanted = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
            auto room = [](const TBackBuffer& b) { return b.snapshot.capacity(); };
            auto best = std::max_element(spare.begin(), spare.end(),
                                         [&](const TBackBuffer& a, const TBackBuffer& b) { return room(a) < room(b); });
            for (auto it = spare.begin(); it != spare.end(); ++it)
                if (room(*it) >= wanted && room(*it) < room(*best)) best = it;
            buffer = std::move(*best);
            spare.erase(best);
        }
    }
    if (!buffer.bitmap || !buffer.bitmap->Reshape(width, height)) {
        HBITMAP made = GdiInternal::NewBitmap(width, height, 32, true);
        if (!made) return {};
        buffer.bitmap = GdiFind<TGdiBitmap>(made);
        DeleteObject(made);  // the buffer holds the bitmap; a DC gives it a handle while it uses it
    }
    buffer.snapshot.resize(buffer.bitmap->BitsSize());
    return buffer;
}

void GiveBack(TBackBuffer buffer) {
    if (!buffer.bitmap) return;
    auto& dcs = DCs();
    std::lock_guard guard(dcs.lock);
    auto& spare = dcs.spare;
    spare.push_back(std::move(buffer));
    if (spare.size() > SpareBuffers) {
        // The smallest goes: the large ones are the costly ones to make again.
        auto smallest = std::min_element(spare.begin(), spare.end(), [](const TBackBuffer& a, const TBackBuffer& b) {
            return a.snapshot.capacity() < b.snapshot.capacity();
        });
        spare.erase(smallest);
    }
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
    if (!r->screen) GiveBack(std::move(r->buffer));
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
    if (record->screen) {
        // Nothing shows what a screen DC draws: a fresh black bitmap of its own, not kept.
        HBITMAP made = GdiInternal::NewBitmap(width, height, 32, true);
        record->buffer.bitmap = GdiFind<TGdiBitmap>(made);
        DeleteObject(made);
    } else {
        record->buffer = TakeBuffer(width, height);
    }
    if (!record->buffer.bitmap) return nullptr;
    record->bitmapHandle = GdiHandleAs<HBITMAP>(GdiAddObject(record->buffer.bitmap));
    if (!record->screen) {
        const TRect bounds = Rect(0, 0, width, height), changeable = record->system.Empty() ? TRect{} : record->system.Box();
        record->bounds = bounds;
        IntersectRect(&record->area, &bounds, &changeable);
        Refresh(*record);
    }
    auto dc = std::make_shared<TWindowDC>();
    dc->record = record;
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

std::shared_ptr<TGdiBitmap> SurfaceOf(TWindow& w) {
    if (!w.surfaceStale) return w.surface;
    w.surfaceStale = false;
    // What open DCs drew goes to the surface of the size they were made for, then moves over.
    {
        auto& dcs = DCs();
        std::lock_guard guard(dcs.lock);
        for (auto& r : dcs.open)
            if (r->top == w.handle) FlushInto(*r, w.surface.get());
    }
    LONG width = std::clamp<LONG>(w.rect.Width(), 1, MaxSurfaceSide);
    LONG height = std::clamp<LONG>(w.rect.Height(), 1, MaxSurfaceSide);
    if (w.surface && w.surface->Width() == width && w.surface->Height() == height) return w.surface;
    auto fresh = std::make_shared<TGdiBitmap>(width, height, 32, true);
    if (w.surface) {
        LONG cw = std::min(width, w.surface->Width()), ch = std::min(height, w.surface->Height());
        for (LONG y = 0; y < ch; ++y) std::memcpy(fresh->Row(y), w.surface->Row(y), static_cast<std::size_t>(cw) * 4);
    }
    w.surface = fresh;
    return w.surface;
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

void ResizeSurface(TWindow& w) { w.surfaceStale = true; }

void ResetPaint() {
    std::vector<std::shared_ptr<TDCRecord>> all;
    {
        auto& dcs = DCs();
        std::lock_guard guard(dcs.lock);
        all = dcs.open;
    }
    for (auto& r : all) Drop(r);
    auto& dcs = DCs();
    std::lock_guard guard(dcs.lock);
    dcs.spare.clear();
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
    SurfaceOf(*w);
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
