#include "platform/win/DrawControls.h"

#include "platform/win/GdiInternal.h"
#include "platform/win/SysColors.h"

using namespace GdiInternal;

namespace {

DWORD Sys(int index) { return ToPixel(GetSysColor(index)); }

void FillSysColor(const TTarget& t, const TRect& r, int colorIndex) { FillArea(t, r, Sys(colorIndex), R2_COPYPEN); }

void Pixel(const TTarget& t, LONG x, LONG y, int colorIndex) { FillSysColor(t, Rect(x, y, x + 1, y + 1), colorIndex); }

// Colours of one border: top-left and bottom-right.
struct TBorder {
    int topLeft, bottomRight;
};

// Draws one border on the chosen sides of a device rectangle and shrinks it past that border.
// The top and left lines come first; the bottom and right lines run over their ends.
void DrawBorder(const TTarget& t, TRect& r, TBorder colours, UINT sides) {
    if (r.Right <= r.Left || r.Bottom <= r.Top) return;
    if (sides & BF_TOP) FillSysColor(t, Rect(r.Left, r.Top, r.Right - 1, r.Top + 1), colours.topLeft);
    if (sides & BF_LEFT) FillSysColor(t, Rect(r.Left, r.Top, r.Left + 1, r.Bottom - 1), colours.topLeft);
    if (sides & BF_BOTTOM) FillSysColor(t, Rect(r.Left, r.Bottom - 1, r.Right, r.Bottom), colours.bottomRight);
    if (sides & BF_RIGHT) FillSysColor(t, Rect(r.Right - 1, r.Top, r.Right, r.Bottom), colours.bottomRight);
    if (sides & BF_TOP) ++r.Top;
    if (sides & BF_LEFT) ++r.Left;
    if (sides & BF_BOTTOM) --r.Bottom;
    if (sides & BF_RIGHT) --r.Right;
}

// Draws the edge into a device rectangle; answers the inside.
TRect Edge(const TTarget& t, TRect r, UINT edge, UINT flags) {
    UINT sides = flags & BF_RECT;
    UINT outer = edge & BDR_OUTER, inner = edge & BDR_INNER;
    TBorder o{}, i{};
    bool haveOuter = outer == BDR_RAISEDOUTER || outer == BDR_SUNKENOUTER;
    bool haveInner = inner == BDR_RAISEDINNER || inner == BDR_SUNKENINNER;
    if (flags & BF_MONO) {
        o = {COLOR_WINDOWFRAME, COLOR_WINDOWFRAME};
        i = {COLOR_WINDOW, COLOR_WINDOW};
    } else if (flags & BF_FLAT) {
        o = {COLOR_BTNSHADOW, COLOR_BTNSHADOW};
        i = {COLOR_BTNFACE, COLOR_BTNFACE};
    } else {
        o = outer == BDR_RAISEDOUTER ? TBorder{COLOR_3DLIGHT, COLOR_3DDKSHADOW} : TBorder{COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT};
        i = inner == BDR_RAISEDINNER ? TBorder{COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW} : TBorder{COLOR_3DDKSHADOW, COLOR_3DLIGHT};
        if (flags & BF_SOFT) std::swap(o.topLeft, i.topLeft);
    }
    if (haveOuter) DrawBorder(t, r, o, sides);
    if (haveInner) DrawBorder(t, r, i, sides);
    if (flags & BF_MIDDLE) FillSysColor(t, r, (flags & BF_MONO) ? COLOR_WINDOW : COLOR_BTNFACE);
    return r;
}

// A filled triangle pointing in a direction, centred in the rectangle, in one colour.
void Arrow(const TTarget& t, const TRect& r, UINT direction, int colorIndex, LONG dx, LONG dy) {
    LONG size = std::min(r.Width(), r.Height());
    // Classic arrows: rows of widths 1, 3, 5... about a third of the button high.
    LONG rows = std::max<LONG>(1, (size - 2) / 3);
    LONG cx = r.Left + r.Width() / 2 + dx, cy = r.Top + r.Height() / 2 + dy;
    for (LONG k = 0; k < rows; ++k) {
        LONG half = k;  // row k spans 2k + 1 pixels
        LONG along = k - rows / 2;  // distance from the middle row, tip first
        switch (direction) {
        case DFCS_SCROLLUP: FillSysColor(t, Rect(cx - half, cy + along, cx + half + 1, cy + along + 1), colorIndex); break;
        case DFCS_SCROLLDOWN:
        case DFCS_SCROLLCOMBOBOX: FillSysColor(t, Rect(cx - half, cy - along, cx + half + 1, cy - along + 1), colorIndex); break;
        case DFCS_SCROLLLEFT: FillSysColor(t, Rect(cx + along, cy - half, cx + along + 1, cy + half + 1), colorIndex); break;
        case DFCS_SCROLLRIGHT: FillSysColor(t, Rect(cx - along, cy - half, cx - along + 1, cy + half + 1), colorIndex); break;
        default: break;
        }
    }
}

TRect PushButton(const TTarget& t, const TRect& r, UINT state) {
    UINT flags = BF_RECT | BF_MIDDLE | BF_SOFT;
    if (state & DFCS_MONO) flags |= BF_MONO;
    else if (state & DFCS_FLAT) flags |= BF_FLAT;
    bool down = state & (DFCS_PUSHED | DFCS_CHECKED);
    return Edge(t, r, down ? EDGE_SUNKEN : EDGE_RAISED, flags);
}

// The square glyph of check boxes and radio buttons, centred in the rectangle.
TRect GlyphBox(const TRect& r) {
    LONG size = std::min(r.Width(), r.Height());
    LONG left = r.Left + (r.Width() - size) / 2, top = r.Top + (r.Height() - size) / 2;
    return Rect(left, top, left + size, top + size);
}

void CheckMark(const TTarget& t, const TRect& inside, int colorIndex) {
    // Seven columns: down three rows, then up four, each stroke three pixels tall.
    LONG cx = inside.Left + inside.Width() / 2, cy = inside.Top + inside.Height() / 2;
    for (LONG i = 0; i < 7; ++i) {
        LONG x = cx - 3 + i;
        LONG y = i <= 2 ? cy - 1 + i : cy + 1 - (i - 2);
        FillSysColor(t, Rect(x, y, x + 1, y + 3), colorIndex);
    }
}

void CheckBox(const TTarget& t, const TRect& r, UINT state) {
    TRect box = GlyphBox(r);
    TRect inside;
    if (state & DFCS_MONO) inside = Edge(t, box, BDR_SUNKENOUTER, BF_RECT | BF_MONO);
    else if (state & DFCS_FLAT) inside = Edge(t, box, BDR_SUNKENOUTER, BF_RECT | BF_FLAT);
    else inside = Edge(t, box, EDGE_SUNKEN, BF_RECT);
    bool grey = (state & (DFCS_PUSHED | DFCS_INACTIVE)) || ((state & DFCS_BUTTON3STATE) && (state & DFCS_CHECKED));
    FillSysColor(t, inside, grey ? COLOR_BTNFACE : COLOR_WINDOW);
    if (state & DFCS_CHECKED) {
        int mark = (state & DFCS_INACTIVE) ? COLOR_GRAYTEXT : (state & DFCS_BUTTON3STATE) ? COLOR_BTNSHADOW : COLOR_WINDOWTEXT;
        CheckMark(t, inside, mark);
    }
}

// The pixels of the circle inscribed in the box and its rim, split at the diagonal that runs
// from the bottom left to the top right.
void Circle(const TTarget& t, const TRect& box, int topLeft, int bottomRight, int inside) {
    TRegionRects all = TRegionRects::Ellipse(box);
    TRegionRects in = all;
    for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
        TRegionRects moved = all;
        moved.Offset(dx, dy);
        in = in.Combined(moved, RGN_AND);
    }
    TRegionRects rim = all.Combined(in, RGN_DIFF);
    double c = (double(box.Left) + box.Right + box.Top + box.Bottom) / 2 - 1;
    for (auto& rr : rim.Rects())
        for (LONG y = rr.Top; y < rr.Bottom; ++y)
            for (LONG x = rr.Left; x < rr.Right; ++x) Pixel(t, x, y, x + y < c ? topLeft : bottomRight);
    if (inside >= 0)
        for (auto& rr : in.Rects()) FillSysColor(t, rr, inside);
}

void Radio(const TTarget& t, const TRect& r, UINT state) {
    TRect box = GlyphBox(r);
    if (state & DFCS_BUTTONRADIOMASK) {
        // The mask: black inside the circle, white around it.
        FillArea(t, box, 0x00FFFFFF, R2_COPYPEN);
        TRegionRects circle = TRegionRects::Ellipse(box);
        for (auto& rr : circle.Rects()) FillArea(t, rr, 0, R2_COPYPEN);
        return;
    }
    bool grey = state & (DFCS_PUSHED | DFCS_INACTIVE);
    int face = grey ? COLOR_BTNFACE : COLOR_WINDOW;
    if (state & (DFCS_FLAT | DFCS_MONO)) {
        int rim = (state & DFCS_MONO) ? COLOR_WINDOWFRAME : COLOR_BTNSHADOW;
        Circle(t, box, rim, rim, face);
    } else {
        Circle(t, box, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT, -1);
        TRect inner = Rect(box.Left + 1, box.Top + 1, box.Right - 1, box.Bottom - 1);
        Circle(t, inner, COLOR_3DDKSHADOW, COLOR_3DLIGHT, face);
    }
    if (state & DFCS_CHECKED) {
        // The dot: a third of the circle, centred.
        LONG size = std::max<LONG>(2, box.Width() / 3);
        LONG left = box.Left + (box.Width() - size) / 2, top = box.Top + (box.Height() - size) / 2;
        TRect dot = Rect(left, top, left + size, top + size);
        TRegionRects circle = TRegionRects::Ellipse(dot);
        for (auto& rr : circle.Rects()) FillSysColor(t, rr, (state & DFCS_INACTIVE) ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT);
    }
}

void SizeGrip(const TTarget& t, const TRect& r, UINT state) {
    if (!(state & DFCS_TRANSPARENT)) FillSysColor(t, r, COLOR_BTNFACE);
    LONG size = std::min(r.Width(), r.Height());
    bool mirrored = state & DFCS_SCROLLSIZEGRIPRIGHT;  // the grip in the bottom-left corner
    // Diagonal lines across the corner, repeating outwards: two in shadow, one in highlight.
    for (LONG d = 3; d < size; d += 4)
        for (auto [offset, colour] : {std::pair{d, COLOR_BTNHIGHLIGHT}, {d - 1, COLOR_BTNSHADOW}, {d - 2, COLOR_BTNSHADOW}})
            for (LONG i = 0; i <= offset; ++i) {
                LONG x = mirrored ? r.Left + offset - i : r.Right - 1 - offset + i;
                Pixel(t, x, r.Bottom - 1 - i, colour);
            }
}

void ScrollPart(const TTarget& t, const TRect& r, UINT state) {
    UINT part = state & 0x1F;
    if (part == DFCS_SCROLLSIZEGRIP || part == DFCS_SCROLLSIZEGRIPRIGHT) return SizeGrip(t, r, state | (part & DFCS_SCROLLSIZEGRIPRIGHT));
    TRect inside;
    if (state & DFCS_PUSHED) {
        // A pressed arrow button is flat, its arrow nudged down and right.
        inside = Edge(t, r, BDR_SUNKENOUTER, BF_RECT | BF_FLAT | BF_MIDDLE);
    } else {
        inside = PushButton(t, r, state & (DFCS_FLAT | DFCS_MONO));
    }
    LONG nudge = (state & DFCS_PUSHED) ? 1 : 0;
    if (state & DFCS_INACTIVE) {
        Arrow(t, inside, part, COLOR_BTNHIGHLIGHT, nudge + 1, nudge + 1);
        Arrow(t, inside, part, COLOR_BTNSHADOW, nudge, nudge);
    } else {
        Arrow(t, inside, part, COLOR_BTNTEXT, nudge, nudge);
    }
}

}  // namespace

BOOL DrawFocusRect(HDC dc, const TRect* r) {
    TTarget t = Resolve(dc);
    if (!t || !r) return FALSE;
    TRect d = t.Device(*r);
    if (d.Right <= d.Left || d.Bottom <= d.Top) return TRUE;
    // Every other pixel by its position on the surface, so the sides meet in step.
    auto invert = [&](const TRect& side) {
        ForEachVisiblePixel(t, side, [&](LONG x, LONG y) {
            if (((x + y) & 1) == 0) t.surface->SetPixel(x, y, t.surface->Pixel(x, y) ^ 0x00FFFFFF);
        });
    };
    invert(Rect(d.Left, d.Top, d.Right, d.Top + 1));
    // A line one pixel thin is inverted once, not once per side.
    if (double(d.Bottom) - d.Top > 1) invert(Rect(d.Left, d.Bottom - 1, d.Right, d.Bottom));
    invert(Rect(d.Left, d.Top + 1, d.Left + 1, d.Bottom - 1));
    if (double(d.Right) - d.Left > 1) invert(Rect(d.Right - 1, d.Top + 1, d.Right, d.Bottom - 1));
    return TRUE;
}

BOOL DrawEdge(HDC dc, TRect* r, UINT edge, UINT flags) {
    TTarget t = Resolve(dc);
    if (!t || !r) return FALSE;
    TRect inside = Edge(t, t.Device(*r), edge, flags);
    if (flags & BF_ADJUST) *r = t.Logical(inside);
    return TRUE;
}

BOOL DrawFrameControl(HDC dc, TRect* r, UINT type, UINT state) {
    TTarget t = Resolve(dc);
    if (!t || !r) return FALSE;
    TRect d = t.Device(*r);
    // Glyphs are laid out from the rectangle's size: one beyond any screen is refused.
    constexpr double MaxControl = 1 << 16;
    if (double(d.Right) - d.Left > MaxControl || double(d.Bottom) - d.Top > MaxControl) return FALSE;
    if (type == DFC_BUTTON) {
        UINT kind = state & 0xFF;
        if (kind & DFCS_BUTTONPUSH) {
            TRect inside = PushButton(t, d, state);
            if (state & DFCS_ADJUSTRECT) *r = t.Logical(inside);
        } else if (kind & (DFCS_BUTTONRADIO | DFCS_BUTTONRADIOIMAGE | DFCS_BUTTONRADIOMASK)) {
            Radio(t, d, state);
        } else {
            CheckBox(t, d, state);
        }
        return TRUE;
    }
    if (type == DFC_SCROLL) {
        UINT part = state & 0x1F;
        if (part > DFCS_SCROLLRIGHT && part != DFCS_SCROLLCOMBOBOX && part != DFCS_SCROLLSIZEGRIP &&
            part != DFCS_SCROLLSIZEGRIPRIGHT)
            return FALSE;
        ScrollPart(t, d, state);
        return TRUE;
    }
    return FALSE;
}
