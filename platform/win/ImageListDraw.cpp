// Drawing image lists into device contexts: masks, alpha, background colour, the selected and
// focus blends and overlays.

#include "platform/win/GdiInternal.h"
#include "platform/win/ImageListInternal.h"
#include "platform/win/SysColors.h"

#include <algorithm>

using namespace ImageListInternal;

namespace {

using GdiInternal::ToPixel;

// Blends each of the three colour bytes on its own; the top byte of the result stays 0. weightOfB
// must lie in 0..255: 0 gives a exactly and 255 gives b exactly. The 127 rounds to nearest: a byte
// of 0 mixed with 255 at weight 128 gives (0 + 32640 + 127) / 255 = 128.
DWORD Mix(DWORD a, DWORD b, unsigned weightOfB) {
    DWORD out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        unsigned ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
        out |= DWORD((ca * (255 - weightOfB) + cb * weightOfB + 127) / 255) << shift;
    }
    return out;
}

// One drawing job for DrawListImage. list and image are borrowed, so the caller must hold the
// list's lock until drawing ends. The image may be swapped between two passes, as is done for the
// overlay.
struct TDrawRequest {
    const TImageList* list;
    const TImage* image;
    int dx, dy;
    bool hasBackground;
    DWORD background;
    unsigned blendWeight;  // 0 none, 64 focus, 128 selected
    bool fadeBlend;        // CLR_NONE foreground: lower the opacity instead of tinting
    DWORD blendColour;
    UINT style;
};

// What one pixel of the image contributes: colour and coverage 0..255.
void SourcePixel(const TDrawRequest& r, std::size_t k, DWORD& colour, unsigned& coverage) {
    const TImage& image = *r.image;
    colour = image.pixels[k] & 0x00FFFFFF;
    if (r.style & ILD_IMAGE) coverage = 255;
    else if (image.hasAlpha) coverage = image.pixels[k] >> 24;
    else coverage = (r.list->Masked() && image.mask[k]) ? 0 : 255;
    if (r.blendWeight && coverage) {
        // Fading a coverage of 200 for focus (64) gives 200 * 191 / 255 = 149. The colour stays as
        // it was and more of what lies below shows.
        if (r.fadeBlend) coverage = coverage * (255 - r.blendWeight) / 255;
        else colour = Mix(colour, r.blendColour, r.blendWeight);
    }
}

void DrawListImage(GdiInternal::TTarget& t, TPoint origin, const TDrawRequest& r) {
    const int cx = r.list->cx;
    for (int y = 0; y < r.dy; ++y)
        for (int x = 0; x < r.dx; ++x) {
            LONG px = origin.X + x, py = origin.Y + y;
            if (!t.Visible(px, py)) continue;
            // Rows are cx pixels apart even when only r.dx of them are drawn: with cx 16, pixel
            // (3, 2) is entry 35.
            std::size_t k = static_cast<std::size_t>(y) * cx + x;
            DWORD dst = t.surface->Pixel(px, py) & 0x00FFFFFF;
            DWORD out;
            // With ILD_MASK the shape alone is drawn: white where the image is clear, black
            // elsewhere. Alpha decides when the image has it, and only a fully clear pixel counts
            // as clear.
            if (r.style & ILD_MASK) {
                bool clear = r.image->hasAlpha ? (r.image->pixels[k] >> 24) == 0 : (r.list->Masked() && r.image->mask[k]);
                out = clear ? 0x00FFFFFF : 0;
            } else {
                DWORD colour;
                unsigned coverage;
                SourcePixel(r, k, colour, coverage);
                DWORD below = r.hasBackground ? r.background : dst;
                out = Mix(below, colour, coverage);
            }
            // SetPixel takes the whole value, so the top byte a 32-bit surface already holds is
            // put back.
            DWORD keep = t.surface->BitsPerPixel() == 32 ? (t.surface->Pixel(px, py) & 0xFF000000) : 0;
            t.surface->SetPixel(px, py, out | keep);
        }
}

}  // namespace

BOOL ImageList_DrawEx(HIMAGELIST himl, int i, HDC dc, int x, int y, int dx, int dy, COLORREF bk, COLORREF fg,
                      UINT style) {
    // Holding this reference keeps the list locked, so the image pointers below stay valid through
    // both passes.
    auto list = Find(himl);
    if (!list || !list->ValidIndex(i)) return FALSE;
    auto t = GdiInternal::Resolve(dc);
    if (!t) return FALSE;
    TDrawRequest r{};
    r.list = list.get();
    r.image = &list->images[static_cast<std::size_t>(i)];
    // Zero, negative or too large sizes mean the whole cell, which ImageList_Draw relies on. The
    // limit also keeps the pixel index inside its row.
    r.dx = (dx <= 0 || dx > list->cx) ? list->cx : dx;
    r.dy = (dy <= 0 || dy > list->cy) ? list->cy : dy;
    r.style = style;
    COLORREF background = bk == CLR_DEFAULT ? list->bkColor : bk;
    r.hasBackground = !(style & ILD_TRANSPARENT) && background != CLR_NONE && list->Masked();
    r.background = ToPixel(background);
    r.blendWeight = (style & ILD_BLEND50) ? 128 : (style & ILD_BLEND25) ? 64 : 0;
    r.fadeBlend = fg == CLR_NONE;
    r.blendColour = ToPixel(fg == CLR_DEFAULT ? GetSysColor(COLOR_HIGHLIGHT) : fg);
    TPoint origin = t.Device(TPoint{x, y});
    DrawListImage(t, origin, r);
    UINT overlay = (style & ILD_OVERLAYMASK) >> 8;
    // The flag bits give an overlay number of 1 to 15, with 0 for none, so 0x0200 picks
    // overlays[2].
    if (overlay && !(style & ILD_MASK)) {
        int o = list->overlays[overlay];
        if (list->ValidIndex(o)) {
            r.image = &list->images[static_cast<std::size_t>(o)];
            // Without this the overlay's clear pixels would paint the background over the image
            // just drawn.
            r.hasBackground = false;
            DrawListImage(t, origin, r);
        }
    }
    return TRUE;
}

BOOL ImageList_Draw(HIMAGELIST himl, int i, HDC dc, int x, int y, UINT style) {
    return ImageList_DrawEx(himl, i, dc, x, y, 0, 0, CLR_DEFAULT, CLR_DEFAULT, style);
}
