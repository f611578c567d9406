// Button faces: the painters of each style and the cache of faces drawn so far.

#include "grid/EditButtonsEh.h"

#include "grid/GridRoutinesEh.h"
#include "platform/win/DrawControls.h"
#include "platform/win/Font.h"
#include "platform/win/GdiBlt.h"
#include "platform/win/Region.h"
#include "platform/win/SysColors.h"
#include "platform/win/SysMetrics.h"

#include <algorithm>
#include <cmath>

namespace {

// A negative D enlarges the rectangle; the flat painters below rely on this.
TRect Inset(TRect R, Integer D) { return TRect{R.Left + D, R.Top + D, R.Right - D, R.Bottom - D}; }

void FillSolid(HDC DC, const TRect& R, COLORREF Color) {
    HBRUSH brush = CreateSolidBrush(Color);
    FillRect(DC, &R, brush);
    DeleteObject(brush);
}

void FrameSolid(HDC DC, const TRect& R, COLORREF Color) {
    HBRUSH brush = CreateSolidBrush(Color);
    FrameRect(DC, &R, brush);
    DeleteObject(brush);
}

// Keeps the clipping region of a context and puts it back when done.
class TClipKeeper {
public:
    // GetClipRgn copies into a region that already exists, hence the empty one made here. It
    // answers 1 only when the context has a clipping region.
    explicit TClipKeeper(HDC DC) : dc_(DC), saved_(CreateRectRgn(0, 0, 0, 0)) {
        hadClip_ = GetClipRgn(dc_, saved_) == 1;
    }
    ~TClipKeeper() {
        // Selecting a null region removes clipping, which is the right state to return to when
        // there was none at the start. SelectClipRgn works with a copy, so the saved region can be
        // deleted right after.
        SelectClipRgn(dc_, hadClip_ ? saved_ : nullptr);
        DeleteObject(saved_);
    }
    // A copy would delete the same region a second time.
    TClipKeeper(const TClipKeeper&) = delete;
    TClipKeeper& operator=(const TClipKeeper&) = delete;

private:
    HDC dc_;
    HRGN saved_;
    bool hadClip_ = false;
};

// A mark of the content (dots, bars) in the button-text colour, or embossed when disabled.
void FillMark(HDC DC, const TRect& R, bool Enabled) {
    if (Enabled) {
        FillSolid(DC, R, GetSysColor(COLOR_BTNTEXT));
        return;
    }
    // The highlight goes one pixel down and right and has to be drawn first: the shadow mark then
    // covers the overlap, leaving a light rim at the lower right.
    TRect shifted{R.Left + 1, R.Top + 1, R.Right + 1, R.Bottom + 1};
    FillSolid(DC, shifted, GetSysColor(COLOR_BTNHIGHLIGHT));
    FillSolid(DC, R, GetSysColor(COLOR_BTNSHADOW));
}

// The frame of the ellipsis, plus and minus buttons; answers the content rectangle.
TRect DrawPlainButtonFrame(HDC DC, TRect R, bool Flat, bool Pressed) {
    if (Flat) {
        FillSolid(DC, R, GetSysColor(COLOR_BTNFACE));
        return Inset(R, 1);
    }
    // BF_MIDDLE fills the interior as well. Without BF_ADJUST the call leaves R as it was, so the
    // two-pixel edge is taken off by hand below.
    DrawEdge(DC, &R, Pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_MIDDLE);
    return Inset(R, 2);
}

void DrawEllipsisContent(HDC DC, const TRect& C, bool Pressed, bool Enabled) {
    const Integer w = C.Width(), h = C.Height();
    const Integer dot = w < 8 ? 1 : 2;
    const Integer gap = w < 12 ? 1 : 2;
    const Integer p = Pressed ? 1 : 0;
    // The middle dot is centred and the others stand one gap plus one dot to each side. For a
    // content 14 wide starting at 0, dot and gap are 2 and x is 7 - 1 = 6, so the dots start at 2,
    // 6 and 10 with 2 pixels free at both ends. A pressed face moves them one pixel right and
    // down.
    const Integer x = C.Left + w / 2 - dot / 2 + p;
    const Integer y = C.Top + h / 2 - dot / 2 + p;
    for (Integer dx : {-(gap + dot), 0, gap + dot}) FillMark(DC, TRect{x + dx, y, x + dx + dot, y + dot}, Enabled);
}

void DrawPlusMinusContent(HDC DC, const TRect& C, bool Plus, bool Flat, bool Pressed, bool Enabled) {
    const Integer w = C.Width(), h = C.Height();
    const Integer m = std::min(w, h);
    if (m <= 0) return;
    Integer len = std::max(1, m * 4 / 7);
    const Integer thick = std::max(1, len / 3);
    if (Flat) len -= 1;
    // The bar gets the parity of the smaller side so that it can be centred exactly. A plus also
    // needs length and thickness of equal parity, or its bars would cross off centre; that rule
    // comes last and wins. For a raised plus with m = 13, len is 52 / 7 = 7 and thick 2, so len
    // drops to 6; both bars then span 3 to 9 and are 5 to 7 across.
    if ((len & 1) != (m & 1)) len += 1;
    if (Plus && (len & 1) != (thick & 1)) len += m < 12 ? 1 : -1;
    // A flat minus in a content 2 pixels high gets here with length 0: 1 from the minimum, less 1
    // for flat.
    if (len <= 0) return;
    const Integer p = Pressed ? 1 : 0;
    const Integer x = C.Left + (w - len) / 2 + p;
    const Integer y = C.Top + (h - thick) / 2 + p;
    FillMark(DC, TRect{x, y, x + len, y + thick}, Enabled);
    if (Plus) {
        // Moves from the left end of the horizontal bar to its middle, and up by the same amount,
        // so the vertical bar shares its centre.
        const Integer shift = len / 2 - thick / 2;
        FillMark(DC, TRect{x + shift, y - shift, x + shift + thick, y - shift + len}, Enabled);
    }
}

void DrawStylePainter(HDC DC, TRect R, TDrawButtonControlStyleEh Style, bool Flat, bool Pressed, bool Enabled,
                      bool DownDirect) {
    // These flags reach only the system-drawn arrows; the other styles show the pressed, flat and
    // disabled states through their own frame and marks.
    const UINT flags = (Pressed ? DFCS_PUSHED : 0) | (Flat ? DFCS_FLAT : 0) | (Enabled ? 0 : DFCS_INACTIVE);
    switch (Style) {
    case bcsDropDownEh: DrawFrameControl(DC, &R, DFC_SCROLL, DFCS_SCROLLCOMBOBOX | flags); break;
    case bcsUpDownEh: DrawFrameControl(DC, &R, DFC_SCROLL, (DownDirect ? DFCS_SCROLLDOWN : DFCS_SCROLLUP) | flags); break;
    case bcsEllipsisEh: DrawEllipsisContent(DC, DrawPlainButtonFrame(DC, R, Flat, Pressed), Pressed, Enabled); break;
    case bcsPlusEh:
    case bcsMinusEh: {
        TRect content = DrawPlainButtonFrame(DC, R, Flat, Pressed);
        FillSolid(DC, content, GetSysColor(COLOR_BTNFACE));
        DrawPlusMinusContent(DC, content, Style == bcsPlusEh, Flat, Pressed, Enabled);
        break;
    }
    default: break;
    }
}

void PaintSingleEditButton(HDC DC, const TRect& R, const TButtonBitmapInfoEh& Info) {
    const bool themes = ThemesEnabledEh();
    // The outermost pixel ring is kept free for a thin edge when a flat button is active and
    // themes are off.
    const bool edged = Info.Active && Info.Flat && !themes;
    {
        std::unique_ptr<TClipKeeper> keeper;
        if (edged) {
            keeper = std::make_unique<TClipKeeper>(DC);
            TRect clip = Inset(R, 1);
            IntersectClipRect(DC, clip.Left, clip.Top, clip.Right, clip.Bottom);
        }
        // A flat face pushes the painter's 3-D border outside the bitmap.
        TRect drawn = Info.Flat && !themes ? Inset(R, Info.Active ? -1 : -2) : R;
        // With themes off, a flat 20 by 20 face is painted into -2..22 when inactive and -1..21
        // when active, so one border pixel remains in the active case and the clip above hides it.
        DrawStylePainter(DC, drawn, Info.BitmapType, Info.Flat, Info.Pressed, Info.Enabled, Info.DownDirect);
    }
    if (edged) {
        // Drawn after the block has ended, because the clip set there excludes exactly the pixels
        // this edge occupies.
        TRect edge = R;
        DrawEdge(DC, &edge, Info.Pressed ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
    }
}

void PaintCheckBoxGlyph(HDC DC, const TRect& R, const TButtonBitmapInfoEh& Info) {
    UINT state = DFCS_BUTTONCHECK;
    if (Info.CheckState == cbChecked) state |= DFCS_CHECKED;
    // The grayed state is a checked box with the three-state flag added, not a flag of its own.
    if (Info.CheckState == cbGrayed) state |= DFCS_CHECKED | DFCS_BUTTON3STATE;
    if (!Info.Enabled) state |= DFCS_INACTIVE;
    if (Info.Pressed) state |= DFCS_PUSHED;
    if (!Info.Flat) {
        TRect r = R;
        DrawFrameControl(DC, &r, DFC_BUTTON, state);
        return;
    }
    const TRect inner = Inset(R, 1);
    {
        TClipKeeper keeper(DC);
        IntersectClipRect(DC, inner.Left, inner.Top, inner.Right, inner.Bottom);
        // The box is drawn one pixel larger than the bitmap and clipped one pixel inside it, which
        // cuts off its 3-D border. The frame below then takes the outer ring of what the clip let
        // through.
        TRect larger = Inset(R, -1);
        DrawFrameControl(DC, &larger, DFC_BUTTON, state);
    }
    FrameSolid(DC, inner, GetSysColor(Info.Active ? COLOR_BTNFACE : COLOR_BTNSHADOW));
}

void CopyFace(HDC DC, const TRect& R, const TButtonBitmapInfoEh& Info) {
    // Returns before the lookup, so an empty rectangle adds no entry to the cache.
    if (R.Width() <= 0 || R.Height() <= 0) return;
    TBitmap* face = ButtonsBitmapCache().GetButtonBitmap(Info);
    if (face->Empty()) return;
    StretchBlt(DC, R.Left, R.Top, R.Width(), R.Height(), face->Canvas()->Handle(), 0, 0, face->Width(), face->Height(),
               SRCCOPY);
}

}  // namespace

TDrawButtonControlStyleEh EditButtonStyleToDrawStyle(TEditButtonStyleEh Style) {
    switch (Style) {
    case ebsEllipsisEh: return bcsEllipsisEh;
    case ebsUpDownEh: return bcsUpDownEh;
    case ebsPlusEh: return bcsPlusEh;
    case ebsMinusEh: return bcsMinusEh;
    // ebsGlyphEh lands here together with ebsDropDownEh, so the result alone does not tell a glyph
    // button from an arrow.
    default: return bcsDropDownEh;
    }
}

// ---- Cache

TBitmap* TButtonsBitmapCache::GetButtonBitmap(TButtonBitmapInfoEh Info) {
    // Clamped before the search, so that widths of -3 and 0 find the same entry.
    Info.Size.X = std::max(Info.Size.X, 0);
    Info.Size.Y = std::max(Info.Size.Y, 0);
    // Every field of the key takes part in the comparison, also those the style does not use, so
    // callers leave these at their defaults to avoid duplicate faces. System colours and the theme
    // state are not in the key: a face keeps the look it was drawn with until the cache is
    // flushed.
    for (const auto& entry : entries_)
        if (entry->BitmapInfo == Info) return entry->Bitmap.get();
    auto entry = std::make_unique<TButtonBitmapInfoBitmapEh>();
    entry->BitmapInfo = Info;
    entry->Bitmap = std::make_unique<TBitmap>();
    entry->Bitmap->SetPixelFormat(pf32bit);
    entry->Bitmap->SetSize(Info.Size.X, Info.Size.Y);
    // A face without area is still stored, just never painted.
    if (!entry->Bitmap->Empty()) {
        HDC dc = entry->Bitmap->Canvas()->Handle();
        const TRect whole{0, 0, Info.Size.X, Info.Size.Y};
        switch (Info.BitmapType) {
        case bcsCheckboxEh: PaintCheckBoxGlyph(dc, whole, Info); break;
        case bcsDropDownEh:
        case bcsEllipsisEh:
        case bcsUpDownEh:
        case bcsPlusEh:
        case bcsMinusEh: PaintSingleEditButton(dc, whole, Info); break;
        default: break;  // a style nobody knows stays blank
        }
    }
    entries_.push_back(std::move(entry));
    // The bitmap stays at its address when the vector grows, as the entries are held by pointer.
    // The cache owns it, and it lives until Clear.
    return entries_.back()->Bitmap.get();
}

// Bitmaps handed out earlier are destroyed here, so callers must fetch a face again for each
// painting.
void TButtonsBitmapCache::Clear() { entries_.clear(); }

TButtonsBitmapCache& ButtonsBitmapCache() {
    // Never destroyed: faces may be drawn until the process ends, after other statics.
    static auto* cache = new TButtonsBitmapCache();
    return *cache;
}

void FlushButtonBitmapCache() { ButtonsBitmapCache().Clear(); }

// ---- Sizes

Integer CalcFlatButtonWidth() {
    HDC dc = GetDC(nullptr);
    TEXTMETRIC metrics{};
    GetTextMetrics(dc, &metrics);
    ReleaseDC(nullptr, dc);
    // Rounded half to even, as the default rounding mode does.
    Integer width = static_cast<Integer>(std::nearbyint(metrics.tmHeight / 3.0 * 2));
    // A height of 16 gives 10.67, rounded to 11; a height of 18 gives 12, raised to 13. The scroll
    // bar limit is applied last and may make the result even again.
    if (width % 2 == 0) ++width;
    return std::min(width, static_cast<Integer>(GetSystemMetrics(SM_CXVSCROLL)));
}

Integer CalcEditButtonHeight(Integer Width, bool Flat) {
    if (!Flat) return Width;
    // Halves go to the even neighbour: a width of 11 gives 16.5 and so 16, a width of 13 gives
    // 19.5 and so 20.
    return static_cast<Integer>(std::nearbyint(Width * 3 / 2.0));
}

Integer FlatButtonWidth() {
    // Later changes of the font or of the scroll bar width are not picked up, while
    // CalcFlatButtonWidth measures anew on each call.
    static const Integer width = CalcFlatButtonWidth();
    return width;
}

// ---- Faces

void DrawEditButtonFace(HDC DC, const TRect& ARect, TColor Color, TDrawButtonControlStyleEh Style, Integer DownButton,
                        bool Flat, bool Active, bool Enabled, TCheckBoxState CheckState) {
    const bool themes = ThemesEnabledEh();
    // Brushes need a real RGB value, while Color may be a system colour constant.
    const COLORREF editorColor = static_cast<COLORREF>(ColorToRGB(Color));
    TButtonBitmapInfoEh info;
    info.BitmapType = Style;
    info.Flat = Flat;
    info.Active = Active;
    info.Enabled = Enabled;
    if (Style == bcsCheckboxEh) {
        if (themes) info.Flat = false;
        TRect square = ARect;
        const Integer w = square.Width(), h = square.Height();
        // Centres the largest square that fits: in an area 20 wide and 13 high, Left moves by 3
        // and the box is 13 by 13.
        if (w > h) {
            square.Left += (w - h) / 2;
            square.Right = square.Left + h;
        } else if (h > w) {
            square.Top += (h - w) / 2;
            square.Bottom = square.Top + w;
        }
        // Leaves one pixel around a flat box for the edge or frame drawn after the face.
        if (info.Flat) square = Inset(square, 1);
        info.Size = {square.Width(), square.Height()};
        info.Pressed = DownButton != 0;
        info.CheckState = CheckState;
        CopyFace(DC, square, info);
        if (info.Flat) {
            square = Inset(square, -1);
            if (Active)
                DrawEdge(DC, &square, BDR_SUNKENOUTER, BF_RECT);
            else
                FrameSolid(DC, square, editorColor);
        }
        return;
    }
    // A flat button at rest gives up its outer pixel ring, which is painted in the editor's colour
    // at the end.
    const bool flatInactive = Flat && !Active && !themes;
    TRect r = flatInactive ? Inset(ARect, 1) : ARect;
    if (Style == bcsUpDownEh) {
        const Integer h = ARect.Height();
        // Both halves get h / 2 rows, so an odd height leaves one between them: with h = 21 they
        // cover 0..10 and 11..21.
        TRect top{ARect.Left, ARect.Top, ARect.Right, ARect.Top + h / 2};
        TRect bottom{ARect.Left, ARect.Bottom - h / 2, ARect.Right, ARect.Bottom};
        if (flatInactive) {
            top = Inset(top, 1);
            bottom = Inset(bottom, 1);
        }
        info.Size = {top.Width(), top.Height()};
        info.Pressed = DownButton == 1;
        CopyFace(DC, top, info);
        info.Size = {bottom.Width(), bottom.Height()};
        info.Pressed = DownButton == 2;
        // The same key serves both halves, so the upper one must be copied before this is set.
        info.DownDirect = true;
        CopyFace(DC, bottom, info);
        if (h % 2 != 0 || flatInactive) {
            TRect band{ARect.Left, ARect.Top + h / 2, ARect.Right, ARect.Bottom - h / 2};
            // Insetting the halves widened the gap by a row on each side. With h = 21 the band
            // grows from 10..11 to 9..12; its left and right pixels are left to the outer frame.
            if (flatInactive) band = TRect{band.Left + 1, band.Top - 1, band.Right - 1, band.Bottom + 1};
            FillSolid(DC, band, editorColor);
        }
    } else {
        info.Size = {r.Width(), r.Height()};
        info.Pressed = DownButton != 0;
        CopyFace(DC, r, info);
    }
    if (flatInactive) FrameSolid(DC, ARect, editorColor);
}
