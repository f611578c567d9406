/*
 * Keeps track of what each window has to repaint, sends the erase, frame and paint messages, and
 * draws and hit-tests the default frame. Invalidation ends in Redraw: Mark records the damage in a
 * window and the children it includes, as an update region in client coordinates plus the erase,
 * ncPaint and internalPaint flags, and PaintNow paints at once if asked. Otherwise NextPaintWindow
 * finds a window with something pending, and BeginPaint takes over its update region and clears
 * it. BorderInsets is the base for hit testing, scroll bar placement and AdjustWindowRectEx, and
 * PaintFrame has to draw to the same measures.
 */
#include "platform/win/Paint.h"

#include "platform/win/DrawControls.h"
#include "platform/win/DrawText.h"
#include "platform/win/Font.h"
#include "platform/win/Focus.h"
#include "platform/win/SysColors.h"
#include "platform/win/SysMetrics.h"
#include "platform/win/WindowsInternal.h"

#include <algorithm>

using namespace WinInternal;

namespace {

// The classic frame colours the default non-client painting uses.

TRegionRects FromHandle(HRGN rgn) {
    // A handle that names no region gives an empty one, so RedrawWindow looks the handle up itself
    // before it calls this.
    auto region = GdiFind<TGdiRegion>(rgn);
    return region ? region->Rects : TRegionRects();
}

// The whole window in client coordinates (the frame lies at negative or beyond-client positions).
TRect WindowAreaInClient(const TWindow& w) { return Bounds(-w.client.Left, -w.client.Top, w.rect.Width(), w.rect.Height()); }

bool HasFrame(const TWindow& w) { return WindowAreaInClient(w) != ClientRectOf(w); }

// The region is in the window's client coordinates; null stands for the whole window. Invalidating
// wins when a call carries both RDW_INVALIDATE and RDW_VALIDATE.
void MarkOne(TWindow& w, const TRegionRects* region, UINT flags) {
    TRect client = ClientRectOf(w);
    if (flags & RDW_INVALIDATE) {
        TRegionRects area = region ? region->Combined(TRegionRects(client), RGN_AND) : TRegionRects(client);
        // A region that misses the client area leaves the update region and the erase flag alone,
        // so damage to the frame by itself causes no erase.
        if (!area.Empty()) {
            w.update = w.update.Combined(area, RGN_OR);
            if (flags & RDW_ERASE) w.erase = true;
        }
        if ((flags & RDW_FRAME) && HasFrame(w)) {
            // The frame is hit if something of the region is left after clipping it to the window
            // and taking the client area away. With the client 4 pixels in from the left, a strip
            // from x -4 to 0 touches the frame, one from 0 to 10 inside the client does not.
            bool touched = !region || !region->Combined(TRegionRects(WindowAreaInClient(w)), RGN_AND)
                                           .Combined(TRegionRects(client), RGN_DIFF)
                                           .Empty();
            if (touched) w.ncPaint = true;
        }
        if (flags & RDW_INTERNALPAINT) w.internalPaint = true;
    } else if (flags & RDW_VALIDATE) {
        w.update = region ? w.update.Combined(*region, RGN_DIFF) : TRegionRects();
        if (flags & RDW_NOERASE) w.erase = false;
        // One flag stands for the whole frame, so validating a region cannot clear it; that takes
        // a call without a region.
        if ((flags & RDW_NOFRAME) && !region) w.ncPaint = false;
        if (flags & RDW_NOINTERNALPAINT) w.internalPaint = false;
        // With nothing left to update there is nothing to erase; a leftover flag would make
        // EraseNow send WM_ERASEBKGND for an empty region.
        if (w.update.Empty()) w.erase = false;
    }
}

// RDW_ALLCHILDREN overrides the other conditions. Without it, RDW_NOCHILDREN or a parent with
// WS_CLIPCHILDREN leaves the children out, the latter because the parent's painting is then kept
// off them.
bool IncludesChildren(const TWindow& w, UINT flags) {
    return (flags & RDW_ALLCHILDREN) || (!(flags & RDW_NOCHILDREN) && !(w.style & WS_CLIPCHILDREN));
}

// Records damage in w and then, recursively, in the children it includes, translating the region
// on the way down. A window that is hidden, itself or through a parent, takes no damage.
void Mark(const PWindow& w, const TRegionRects* region, UINT flags) {
    if (!VisibleChain(*w)) return;
    MarkOne(*w, region, flags);
    if (!IncludesChildren(*w, flags)) return;
    for (auto& c : Children(*w)) {
        if (!(c->style & WS_VISIBLE)) continue;
        // The child's rect is in the parent's client coordinates and its client rectangle is
        // relative to the child's own corner, so the sum is the child's client origin as the
        // parent sees it. With rect.Left 10 and client.Left 2, x 30 in the parent becomes 18 in
        // the child.
        TPoint shift{c->rect.Left + c->client.Left, c->rect.Top + c->client.Top};
        // A child's frame lies in the parent's client area, so damage there can hit it even when
        // the parent's own frame was not asked for.
        UINT childFlags = (flags | ((flags & RDW_INVALIDATE) ? RDW_FRAME : 0)) & ~RDW_NOCHILDREN;
        if (region) {
            TRegionRects inChild = *region;
            inChild.Offset(-shift.X, -shift.Y);
            // More than a shortcut: MarkOne sets internalPaint without looking at the region, so
            // under RDW_INTERNALPAINT a child outside it would get a needless WM_PAINT.
            if (inChild.Combined(TRegionRects(WindowAreaInClient(*c)), RGN_AND).Empty()) continue;
            Mark(c, &inChild, childFlags);
        } else {
            Mark(c, nullptr, childFlags);
        }
    }
}

void SendNcPaint(const PWindow& w) {
    if (!w->ncPaint) return;
    // Cleared before the call, so that a frame the handler invalidates again stays marked. The
    // wParam of 1 stands for the whole frame.
    w->ncPaint = false;
    CallProc(w, WM_NCPAINT, 1, 0);
}

// Erases now what is waiting to be erased, with a DC limited to the update region.
void EraseNow(const PWindow& w) {
    SendNcPaint(w);
    // Read after the frame message, because its handler may have destroyed the window or changed
    // what is waiting.
    if (!w->erase || w->destroyed) return;
    w->erase = false;
    TRegionRects update = w->update;
    HDC dc = MakeWindowDC(w, false, (w->style & WS_CLIPCHILDREN) != 0, (w->style & WS_CLIPSIBLINGS) != 0, &update);
    if (!dc) return;
    LRESULT erased = CallProc(w, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    // An answer of 0 means the handler did not erase, so the flag is raised again and BeginPaint
    // will ask once more. The update region stays as it is, since erasing does not replace
    // painting.
    if (!erased) w->erase = true;
    ReleaseDC(w->handle, dc);
}

// With RDW_UPDATENOW a window gets WM_PAINT, in which BeginPaint sees to the frame and the
// background; without it just those two steps are run. A parent comes before its children, so that
// they draw on top of it.
void PaintNow(const PWindow& w, UINT flags) {
    if (w->destroyed || !VisibleChain(*w)) return;
    if (flags & RDW_UPDATENOW) {
        if (NeedsPaint(*w)) {
            // Lowered here as well as in BeginPaint, because a handler that does not call
            // BeginPaint would otherwise leave the window pending.
            w->internalPaint = false;
            CallProc(w, WM_PAINT, 0, 0);
        }
    } else {
        EraseNow(w);
    }
    if (!IncludesChildren(*w, flags)) return;
    for (auto& c : Children(*w)) PaintNow(c, flags & ~RDW_NOCHILDREN);
}

// Fills with a system colour's shared brush.
void FillDcSysColor(HDC dc, const TRect& r, int sysColor) {
    if (r.Width() <= 0 || r.Height() <= 0) return;
    FillRect(dc, &r, GetSysColorBrush(sysColor));
}

void RaisedBox(HDC dc, TRect r) {
    FillDcSysColor(dc, r, COLOR_BTNFACE);
    DrawEdge(dc, &r, EDGE_RAISED, BF_RECT);
}

void ScrollArrow(HDC dc, TRect box, UINT direction, bool disabled, bool pressed) {
    UINT state = direction | (disabled ? DFCS_INACTIVE : 0) | (pressed ? DFCS_PUSHED | DFCS_FLAT : 0);
    DrawFrameControl(dc, &box, DFC_SCROLL, state);
}

void PaintScrollBar(HDC dc, const TWindow& w, int bar, const TRect& r) {
    FillDcSysColor(dc, r, COLOR_SCROLLBAR);
    const auto& sb = w.scroll[bar];
    int trackPos = sb.info.nPos;
    // While the thumb is held it is drawn at the tracked position, which can differ from nPos
    // until the program sets the new position.
    TNcPart pressed = PressedNcPart(w, bar, &trackPos);
    TScrollBarParts parts = ScrollBarPartsOf(w, bar, r, pressed == TNcPart::Thumb ? trackPos : sb.info.nPos);
    ScrollArrow(dc, parts.first, parts.vertical ? DFCS_SCROLLUP : DFCS_SCROLLLEFT, sb.disabled & ESB_DISABLE_LTUP,
                pressed == TNcPart::LineUp);
    ScrollArrow(dc, parts.second, parts.vertical ? DFCS_SCROLLDOWN : DFCS_SCROLLRIGHT, sb.disabled & ESB_DISABLE_RTDN,
                pressed == TNcPart::LineDown);
    // Without a thumb the track has no page areas that could be darkened.
    if (IsRectEmpty(&parts.thumb)) return;
    // The pressed part of the track darkens while the pointer holds it.
    const TRect& t = parts.track;
    const TRect& th = parts.thumb;
    if (pressed == TNcPart::PageUp)
        FillDcSysColor(dc, parts.vertical ? Rect(t.Left, t.Top, t.Right, th.Top) : Rect(t.Left, t.Top, th.Left, t.Bottom), COLOR_3DDKSHADOW);
    if (pressed == TNcPart::PageDown)
        FillDcSysColor(dc, parts.vertical ? Rect(t.Left, th.Bottom, t.Right, t.Bottom) : Rect(th.Right, t.Top, t.Right, t.Bottom),
             COLOR_3DDKSHADOW);
    RaisedBox(dc, th);
}

// The caption's close button: a raised (pressed: sunken) box with a cross, greyed when the
// class forbids closing.
void PaintCloseButton(HDC dc, const TWindow& w, TRect box, bool pressed) {
    FillDcSysColor(dc, box, COLOR_BTNFACE);
    TRect inside = box;
    DrawEdge(dc, &inside, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_ADJUST);
    // Inside a box of 12 by 10 the side is 7 and the cross starts 2 pixels in and 1 down. Being
    // two pixels wide it covers 8 columns, which leaves 2 free on either side. A pressed button
    // shifts it by one pixel right and down.
    int side = std::min(inside.Width(), inside.Height()) - 3;
    if (side < 3) return;
    int nudge = pressed ? 1 : 0;
    int x = inside.Left + (inside.Width() - side - 1) / 2 + nudge;
    int y = inside.Top + (inside.Height() - side) / 2 + nudge;
    bool disabled = w.cls && (w.cls->info.style & CS_NOCLOSE);
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
    HGDIOBJ old = SelectObject(dc, pen);
    // Two pixels wide: each diagonal is drawn twice, one pixel apart.
    for (int dx : {0, 1}) {
        // LineTo leaves out its end point, so each end lies one pixel beyond the last one drawn:
        // the first stroke covers side pixels, from x + dx to x + dx + side - 1.
        MoveToEx(dc, x + dx, y, nullptr);
        LineTo(dc, x + dx + side, y + side);
        MoveToEx(dc, x + dx + side - 1, y, nullptr);
        LineTo(dc, x + dx - 1, y + side);
    }
    // The old pen goes back in first, because GDI does not delete a pen that is still selected
    // into a DC.
    SelectObject(dc, old);
    DeleteObject(pen);
}

void PaintCaptionText(HDC dc, const TWindow& w, const TRect& bar, const TRect& close, bool active) {
    if (w.text.empty()) return;
    // The text keeps 2 pixels from the left end and from the close button, or from the right end
    // of the bar when there is no button. Longer text ends in an ellipsis.
    TRect area = Rect(bar.Left + 2, bar.Top, (IsRectEmpty(&close) ? bar.Right : close.Left) - 2, bar.Bottom);
    if (area.Width() <= 0) return;
    NONCLIENTMETRICS ncm;
    if (!SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof(ncm), &ncm, 0)) return;
    HFONT font = CreateFontIndirect((w.exStyle & WS_EX_TOOLWINDOW) ? &ncm.lfSmCaptionFont : &ncm.lfCaptionFont);
    if (!font) return;
    HGDIOBJ oldFont = SelectObject(dc, font);
    COLORREF oldColor = SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
    int oldMode = SetBkMode(dc, TRANSPARENT);
    DrawText(dc, w.text.c_str(), static_cast<int>(w.text.size()), &area,
             DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    // The DC belongs to the caller, which goes on drawing with it, so its settings are put back.
    // The font must be out of the DC before it is deleted.
    SetBkMode(dc, oldMode);
    SetTextColor(dc, oldColor);
    SelectObject(dc, oldFont);
    DeleteObject(font);
}

// The width of the outer frame (sizing, dialog or thin border), without the client edges.
int NonClientFrameWidth(const TWindow& w) {
    // The widest kind of frame is tested first. WS_CAPTION includes the WS_DLGFRAME bit, so a
    // captioned window without a sizing frame gets the dialog width and not that of WS_BORDER.
    if (w.style & WS_THICKFRAME) return GetSystemMetrics(SM_CXFRAME);
    if ((w.style & WS_DLGFRAME) || (w.exStyle & WS_EX_DLGMODALFRAME)) return GetSystemMetrics(SM_CXDLGFRAME);
    if (w.style & WS_BORDER) return GetSystemMetrics(SM_CXBORDER);
    return 0;
}

int CaptionHeight(const TWindow& w) {
    return GetSystemMetrics((w.exStyle & WS_EX_TOOLWINDOW) ? SM_CYSMCAPTION : SM_CYCAPTION);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Shared steps

namespace WinInternal {

// Measures the space between the window's edges and its inner area, without scroll bars. With a
// frame of 4, a caption of 19 and a client edge of 2 the insets are 6 on the left, right and
// bottom and 25 at the top.
TRect BorderInsets(const TWindow& w) {
    int b = NonClientFrameWidth(w);
    TRect insets = Rect(b, b, b, b);
    // WS_CAPTION is made of two bits, and WS_BORDER is one of them. Comparing with the full mask
    // keeps a window with just a border from being given a caption.
    if ((w.style & WS_CAPTION) == WS_CAPTION) insets.Top += CaptionHeight(w);
    int edge = (w.exStyle & WS_EX_CLIENTEDGE) ? GetSystemMetrics(SM_CXEDGE) : 0;
    if (w.exStyle & WS_EX_STATICEDGE) edge += GetSystemMetrics(SM_CXBORDER);
    insets.Left += edge;
    insets.Top += edge;
    insets.Right += edge;
    insets.Bottom += edge;
    return insets;
}

// Adds the scroll bars to the borders. They sit at the right and the bottom, so the left and top
// insets stay those of BorderInsets.
TRect FrameInsets(const TWindow& w) {
    TRect insets = BorderInsets(w);
    if (w.style & WS_VSCROLL) insets.Right += GetSystemMetrics(SM_CXVSCROLL);
    if (w.style & WS_HSCROLL) insets.Bottom += GetSystemMetrics(SM_CYHSCROLL);
    return insets;
}

// Works from the inside out: client area, scroll bars, sizing frame, close button, caption, and
// the border for what is left. The point is first made relative to the window's corner, and a
// window region can turn points inside the rectangle into HTNOWHERE.
LRESULT DefaultHitTest(const PWindow& w, TPoint screen) {
    TPoint o = WindowOrigin(*w);
    TPoint p{screen.X - o.X, screen.Y - o.Y};
    TRect all = Rect(0, 0, w->rect.Width(), w->rect.Height());
    if (!PtInRect(&all, p) || (w->hasRegion && !w->region.Contains(p))) return HTNOWHERE;
    if (PtInRect(&w->client, p)) return HTCLIENT;
    TRect b = BorderInsets(*w);
    TRect inner = Rect(b.Left, b.Top, all.Right - b.Right, all.Bottom - b.Bottom);
    int vs = (w->style & WS_VSCROLL) ? GetSystemMetrics(SM_CXVSCROLL) : 0;
    int hs = (w->style & WS_HSCROLL) ? GetSystemMetrics(SM_CYHSCROLL) : 0;
    if (PtInRect(&inner, p)) {
        // The square where both bars meet belongs to neither, so it is tested before them. It
        // resizes a window that has a sizing frame.
        if (vs && hs && p.X >= inner.Right - vs && p.Y >= inner.Bottom - hs)
            return (w->style & WS_THICKFRAME) ? HTBOTTOMRIGHT : HTGROWBOX;
        if (vs && p.X >= inner.Right - vs) return HTVSCROLL;
        if (hs && p.Y >= inner.Bottom - hs) return HTHSCROLL;
        return HTCLIENT;
    }
    int frame = (w->style & WS_THICKFRAME) ? GetSystemMetrics(SM_CXFRAME) : 0;
    if (frame) {
        // Corners are tested before sides, since a corner point lies in two bands at once. With a
        // frame of 4, the point (2, 2) gives HTTOPLEFT and (2, 50) in a window 100 high gives
        // HTLEFT.
        bool left = p.X < frame, right = p.X >= all.Right - frame, top = p.Y < frame, bottom = p.Y >= all.Bottom - frame;
        if (top && left) return HTTOPLEFT;
        if (top && right) return HTTOPRIGHT;
        if (bottom && left) return HTBOTTOMLEFT;
        if (bottom && right) return HTBOTTOMRIGHT;
        if (left) return HTLEFT;
        if (right) return HTRIGHT;
        if (top) return HTTOP;
        if (bottom) return HTBOTTOM;
    }
    if ((w->style & WS_CAPTION) == WS_CAPTION) {
        TRect close = CloseButtonRect(*w);
        // The button lies within the caption's band, so it has to be tested before HTCAPTION.
        if (PtInRect(&close, p)) return HTCLOSE;
        int border = NonClientFrameWidth(*w);
        // Just the height is compared, so the dialog or thin border beside the caption counts as
        // caption too; a sizing frame has been answered above.
        if (p.Y >= border && p.Y < border + CaptionHeight(*w)) return HTCAPTION;
    }
    return HTBORDER;
}

// The result is in window coordinates, empty for a bar the window lacks or has no room for. Each
// bar stops short of the other: in an inner area of 100 by 80 with bars 16 thick, the vertical one
// spans (84, 0) to (100, 64) and the horizontal one (0, 64) to (84, 80).
TRect ScrollBarRect(const TWindow& w, int bar) {
    DWORD bit = bar == SB_VERT ? WS_VSCROLL : bar == SB_HORZ ? WS_HSCROLL : 0;
    if (!bit || !(w.style & bit)) return TRect{};
    TRect b = BorderInsets(w);
    TRect inner = Rect(b.Left, b.Top, w.rect.Width() - b.Right, w.rect.Height() - b.Bottom);
    int vs = (w.style & WS_VSCROLL) ? GetSystemMetrics(SM_CXVSCROLL) : 0;
    int hs = (w.style & WS_HSCROLL) ? GetSystemMetrics(SM_CYHSCROLL) : 0;
    TRect r = bar == SB_VERT ? Rect(inner.Right - vs, inner.Top, inner.Right, inner.Bottom - hs)
                             : Rect(inner.Left, inner.Bottom - hs, inner.Right - vs, inner.Bottom);
    return r.Width() > 0 && r.Height() > 0 ? r : TRect{};
}

// The bar is one pixel lower than the caption metric; PaintFrame fills that last row with the
// button face colour. With a frame of 4 and a caption of 19 it runs from y 4 to 22.
TRect CaptionBarRect(const TWindow& w) {
    if ((w.style & WS_CAPTION) != WS_CAPTION) return TRect{};
    int b = NonClientFrameWidth(w);
    TRect r = Rect(b, b, w.rect.Width() - b, b + CaptionHeight(w) - 1);
    return r.Width() > 0 && r.Height() > 0 ? r : TRect{};
}

// Hit testing and painting both take the button from here, so they agree on its place. It needs
// WS_SYSMENU as well as a caption. With a button metric of 18 by 18 and a bar 18 high that ends at
// x 196, the button runs from x 178 to 194 and starts 2 pixels below the bar's top.
TRect CloseButtonRect(const TWindow& w) {
    if (!(w.style & WS_SYSMENU)) return TRect{};
    TRect bar = CaptionBarRect(w);
    if (IsRectEmpty(&bar)) return TRect{};
    bool tool = w.exStyle & WS_EX_TOOLWINDOW;
    // The platform's caption buttons: two pixels narrower and four lower than the caption
    // button metrics, two pixels in from the bar's right end, centred in its height.
    int width = GetSystemMetrics(tool ? SM_CXSMSIZE : SM_CXSIZE) - 2;
    int height = std::min(GetSystemMetrics(tool ? SM_CYSMSIZE : SM_CYSIZE) - 4, bar.Height());
    // A bar without room for the button and 2 pixels on both sides gets none.
    if (width <= 0 || height <= 0 || width + 4 > bar.Width()) return TRect{};
    int top = bar.Top + (bar.Height() - height) / 2;
    return Rect(bar.Right - 2 - width, top, bar.Right - 2, top + height);
}

// Splits the bar rectangle r into arrows, track and thumb for the given position. The thumb stays
// empty when there is nothing to scroll, and callers take that as the sign to leave it out.
TScrollBarParts ScrollBarPartsOf(const TWindow& w, int bar, const TRect& r, int pos) {
    TScrollBarParts parts;
    parts.vertical = bar == SB_VERT;
    bool vertical = parts.vertical;
    int length = vertical ? r.Height() : r.Width();
    // In a short bar the arrows shrink to half the length each: at length 20 with a metric of 16
    // both become 10 and no track remains.
    int arrow = std::max(0, std::min(GetSystemMetrics(vertical ? SM_CYVSCROLL : SM_CXHSCROLL), length / 2));
    parts.first = vertical ? Rect(r.Left, r.Top, r.Right, r.Top + arrow) : Rect(r.Left, r.Top, r.Left + arrow, r.Bottom);
    parts.second = vertical ? Rect(r.Left, r.Bottom - arrow, r.Right, r.Bottom) : Rect(r.Right - arrow, r.Top, r.Right, r.Bottom);
    parts.track = vertical ? Rect(r.Left, r.Top + arrow, r.Right, r.Bottom - arrow) : Rect(r.Left + arrow, r.Top, r.Right - arrow, r.Bottom);
    // Other bar codes have no entry in w.scroll, so they get arrows and track but no thumb.
    if (bar < SB_HORZ || bar > SB_VERT) return parts;
    const auto& sb = w.scroll[bar];
    const SCROLLINFO& si = sb.info;
    // Computed in 64 bits, because the distance between nMin and nMax can exceed an int.
    long long range = static_cast<long long>(si.nMax) - si.nMin + 1;
    int track = length - 2 * arrow;
    if (range <= 0 || sb.disabled == ESB_DISABLE_BOTH || (si.nPage && si.nPage >= range) || track <= 0) return parts;
    // The thumb covers the same share of the track as the page does of the range, but at least 8
    // pixels. For 0 to 99 with a page of 25 on a track of 200 it is 50 long. Without a page size
    // it takes the system's fixed length.
    int thumb = si.nPage ? static_cast<int>(std::max<long long>(8, track * static_cast<long long>(si.nPage) / range))
                         : GetSystemMetrics(vertical ? SM_CYVTHUMB : SM_CXHTHUMB);
    thumb = std::min(thumb, track);
    // The positions the thumb can take: nMin .. nMax - max(nPage, 1) + 1.
    long long positions = range - std::max<long long>(static_cast<long long>(si.nPage), 1) + 1;
    // In the same example there are 76 positions, so position 30 lies 30 * 150 / 75 = 60 pixels
    // into the track. A single position would divide by zero and is put at the start.
    long long offset = positions > 1 ? (static_cast<long long>(pos) - si.nMin) * (track - thumb) / (positions - 1) : 0;
    // Keeps the thumb on the track even if pos lies outside the scroll range.
    offset = std::clamp<long long>(offset, 0, track - thumb);
    int start = (vertical ? parts.track.Top : parts.track.Left) + static_cast<int>(offset);
    parts.thumb = vertical ? Rect(r.Left, start, r.Right, start + thumb) : Rect(start, r.Top, start + thumb, r.Bottom);
    return parts;
}

// The inverse of the placement in ScrollBarPartsOf; both must count positions alike, or the thumb
// would jump when released. The offset is measured from the start of the track, and a thumb that
// cannot move gives nMin.
int ScrollPosFromThumbOffset(const TWindow& w, int bar, const TScrollBarParts& parts, int offset) {
    if (bar < SB_HORZ || bar > SB_VERT) return 0;
    const SCROLLINFO& si = w.scroll[bar].info;
    int track = parts.vertical ? parts.track.Height() : parts.track.Width();
    int thumb = parts.vertical ? parts.thumb.Height() : parts.thumb.Width();
    long long space = track - thumb;
    long long range = static_cast<long long>(si.nMax) - si.nMin + 1;
    long long positions = range - std::max<long long>(static_cast<long long>(si.nPage), 1) + 1;
    if (space <= 0 || positions <= 1) return si.nMin;
    long long o = std::clamp<long long>(offset, 0, space);
    // Adding half of space rounds to the nearest position. With 150 pixels of space and 76
    // positions, offset 60 gives 30 and offset 61 gives 31.
    return static_cast<int>(si.nMin + (o * (positions - 1) + space / 2) / space);
}

// The region passed on is the window without its client area, so the frame gets marked while the
// update region stays unchanged.
void InvalidateFrame(const PWindow& w) {
    if (!HasFrame(*w)) return;
    TRegionRects frame = TRegionRects(WindowAreaInClient(*w)).Combined(TRegionRects(ClientRectOf(*w)), RGN_DIFF);
    Redraw(w, &frame, RDW_INVALIDATE | RDW_FRAME | RDW_NOCHILDREN);
}

void DefaultNcPaint(const PWindow& w) {
    if (!HasFrame(*w) || !VisibleChain(*w)) return;
    HDC dc = GetDCEx(w->handle, nullptr, DCX_WINDOW | DCX_CLIPSIBLINGS);
    if (!dc) return;
    auto release = Finally([&] { ReleaseDC(w->handle, dc); });
    // PaintFrame fills the whole window rectangle in some styles, so without this exclusion it
    // would wipe out the client area.
    ExcludeClipRect(dc, w->client.Left, w->client.Top, w->client.Right, w->client.Bottom);
    PaintFrame(w, dc);
}

// Draws from the outside in, with r shrinking to what each step leaves free, so the order must
// stay as it is. The DC's origin is the window's corner, and the caller has to exclude the client
// area beforehand.
void PaintFrame(const PWindow& w, HDC dc) {
    TRect r = Rect(0, 0, w->rect.Width(), w->rect.Height());
    if (w->style & (WS_THICKFRAME | WS_DLGFRAME) || (w->exStyle & WS_EX_DLGMODALFRAME)) {
        int b = (w->style & WS_THICKFRAME) ? GetSystemMetrics(SM_CXFRAME) : GetSystemMetrics(SM_CXDLGFRAME);
        FillDcSysColor(dc, r, COLOR_BTNFACE);
        TRect edge = r;
        DrawEdge(dc, &edge, EDGE_RAISED, BF_RECT);
        InflateRect(&r, -b, -b);
    } else if (w->style & WS_BORDER) {
        FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
        InflateRect(&r, -1, -1);
    }
    if ((w->style & WS_CAPTION) == WS_CAPTION) {
        int caption = CaptionHeight(*w);
        TRect bar = Rect(r.Left, r.Top, r.Right, r.Top + caption - 1);
        auto top = TopLevelOf(w);
        // The top-level window decides, so a captioned child looks active while its top-level
        // window is.
        bool active = top && GetActiveWindow() == top->handle;
        FillDcSysColor(dc, bar, active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
        FillDcSysColor(dc, Rect(r.Left, r.Top + caption - 1, r.Right, r.Top + caption), COLOR_BTNFACE);
        TRect close = CloseButtonRect(*w);
        if (!IsRectEmpty(&close)) PaintCloseButton(dc, *w, close, PressedNcPart(*w, -1, nullptr) == TNcPart::Close);
        PaintCaptionText(dc, *w, bar, close, active);
        r.Top += caption;
    }
    // BF_ADJUST shrinks r by the edge drawn, so a static edge lands inside the client edge,
    // matching the sum in BorderInsets.
    if (w->exStyle & WS_EX_CLIENTEDGE) DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    if (w->exStyle & WS_EX_STATICEDGE) DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
    TRect vertical = ScrollBarRect(*w, SB_VERT), horizontal = ScrollBarRect(*w, SB_HORZ);
    if (!IsRectEmpty(&vertical)) PaintScrollBar(dc, *w, SB_VERT, vertical);
    if (!IsRectEmpty(&horizontal)) PaintScrollBar(dc, *w, SB_HORZ, horizontal);
    // Neither bar covers the square between their ends, so it is filled separately.
    if (!IsRectEmpty(&vertical) && !IsRectEmpty(&horizontal))
        FillDcSysColor(dc, Rect(vertical.Left, horizontal.Top, vertical.Right, horizontal.Bottom), COLOR_BTNFACE);
}

// Draws the window into a DC of the caller's, in the order frame, background, client, children.
// With PRF_NONCLIENT the DC's origin stands for the window's corner, otherwise for the client's.
LRESULT DefaultPrint(const PWindow& w, HDC dc, LPARAM options) {
    if (!dc || w->destroyed) return 0;
    if ((options & PRF_CHECKVISIBLE) && !VisibleChain(*w)) return 0;
    const bool nonClient = (options & PRF_NONCLIENT) != 0;
    if (nonClient && HasFrame(*w)) {
        int saved = SaveDC(dc);
        ExcludeClipRect(dc, w->client.Left, w->client.Top, w->client.Right, w->client.Bottom);
        PaintFrame(w, dc);
        // The client area must be back in the clip region before the parts below draw into it.
        RestoreDC(dc, saved);
    }
    if (!(options & (PRF_ERASEBKGND | PRF_CLIENT | PRF_CHILDREN))) return 0;
    int saved = SaveDC(dc);
    auto restore = Finally([&] { RestoreDC(dc, saved); });
    // Moves the origin from the window's corner to the client's: with client.Left 4, client x 0
    // lands at x 4. It has to come before the clipping, which is given in client coordinates.
    if (nonClient) OffsetWindowOrgEx(dc, -w->client.Left, -w->client.Top, nullptr);
    IntersectClipRect(dc, 0, 0, w->client.Width(), w->client.Height());
    if (options & PRF_ERASEBKGND) CallProc(w, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    if (options & PRF_CLIENT) CallProc(w, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), options);
    if (options & PRF_CHILDREN) {
        // Bottom of the z-order first, so the top child ends up above the others.
        auto children = Children(*w);
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            const PWindow& child = *it;
            if (!(child->style & WS_VISIBLE) || child->destroyed) continue;
            int childSaved = SaveDC(dc);
            OffsetWindowOrgEx(dc, -child->rect.Left, -child->rect.Top, nullptr);
            // The offset above puts the origin at the child's window corner, and PRF_NONCLIENT
            // tells the child so; it also makes the child print its own frame.
            CallProc(child, WM_PRINT, reinterpret_cast<WPARAM>(dc), options | PRF_NONCLIENT);
            RestoreDC(dc, childSaved);
        }
    }
    return 0;
}

LRESULT DefaultEraseBackground(const PWindow& w, HDC dc) {
    HBRUSH brush = w->cls->info.hbrBackground;
    // An answer of 0 says that nothing was erased. BeginPaint passes this on as fErase, and
    // EraseNow leaves the erase flag up.
    if (!brush || !dc) return 0;
    TRect client = ClientRectOf(*w);
    auto value = reinterpret_cast<NativeUInt>(brush);
    // A class may store a small number in place of a brush handle, so it must not be used as one.
    // A value of 6 means system colour 5.
    if (value <= 31) {
        // COLOR_x + 1: a system colour.
        HBRUSH solid = CreateSolidBrush(GetSysColor(static_cast<int>(value) - 1));
        FillRect(dc, &client, solid);
        DeleteObject(solid);
        return 1;
    }
    return FillRect(dc, &client, brush) ? 1 : 0;
}

// A waiting erase does not count by itself, as MarkOne raises that flag together with a non-empty
// update region.
bool NeedsPaint(const TWindow& w) {
    return !w.destroyed && VisibleChain(w) && (!w.update.Empty() || w.ncPaint || w.internalPaint);
}

// Searches the thread's visible top-level windows and returns the first match, with a window
// placed before its descendants. Nothing is cleared here, so the same window comes up again until
// it is painted or validated.
PWindow NextPaintWindow(Cardinal thread, HWND filter) {
    // This filter asks for messages posted to the thread itself, and painting belongs to windows.
    if (filter == HWND_THREADMESSAGES) return nullptr;
    for (auto& top : Children(*Desktop())) {
        if (top->thread != thread || !(top->style & WS_VISIBLE)) continue;
        std::vector<PWindow> order{top};
        auto rest = Descendants(*top);
        order.insert(order.end(), rest.begin(), rest.end());
        for (auto& w : order) {
            if (!NeedsPaint(*w)) continue;
            // A filter window lets its descendants through as well.
            if (filter && w->handle != filter && !IsChild(filter, w->handle)) continue;
            return w;
        }
    }
    return nullptr;
}

// Marks first and paints afterwards, so that painting at once also covers the damage just added.
// Without RDW_UPDATENOW or RDW_ERASENOW the damage just waits.
void Redraw(const PWindow& w, const TRegionRects* region, UINT flags) {
    Mark(w, region, flags);
    if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) PaintNow(w, flags);
}

void WindowShown(const PWindow& w) { Redraw(w, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN); }

void WindowHidden(const PWindow& w, const TRect& oldScreenRect) {
    // Only a child uncovers something that its parent has to paint.
    if (IsTopLevel(*w)) return;
    auto parent = ParentOf(*w);
    if (!parent) return;
    TPoint o = ClientOrigin(*parent);
    TRect r = oldScreenRect;
    OffsetRect(&r, -o.X, -o.Y);
    TRegionRects region(r);
    // RDW_ALLCHILDREN brings in the siblings underneath even when the parent has WS_CLIPCHILDREN.
    Redraw(parent, &region, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
}

void WindowMoved(const PWindow& w, const TRect& oldRect, bool sizeChanged, bool redraw) {
    if (!redraw) return;
    bool moved = oldRect.Left != w->rect.Left || oldRect.Top != w->rect.Top;
    if (!IsTopLevel(*w) && (moved || sizeChanged)) {
        if (auto parent = ParentOf(*w)) {
            // Both rectangles are in the parent's client coordinates. A child 50 wide that moves
            // 10 to the right uncovers a strip 10 wide at its old left edge; an overlap with the
            // new place is left out.
            TRegionRects uncovered = TRegionRects(oldRect).Combined(TRegionRects(w->rect), RGN_DIFF);
            if (!uncovered.Empty()) Redraw(parent, &uncovered, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
        }
    }
    // A child that moved is repainted whole at its new place. A top-level window that just moved
    // passes on and returns at the size test.
    if (moved && !IsTopLevel(*w)) {
        Redraw(w, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
        return;
    }
    if (!sizeChanged) return;
    bool horizontal = oldRect.Width() != w->rect.Width(), vertical = oldRect.Height() != w->rect.Height();
    UINT classStyle = w->cls->info.style;
    // A class with these styles lays out its content by the size, so keeping the old pixels would
    // show a stale picture.
    if ((horizontal && (classStyle & CS_HREDRAW)) || (vertical && (classStyle & CS_VREDRAW))) {
        Redraw(w, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
        return;
    }
    // Only what the growth uncovered, and the frame, which moved with the edges.
    TRect oldClient = Rect(0, 0, oldRect.Width() - (w->rect.Width() - w->client.Width()),
                           oldRect.Height() - (w->rect.Height() - w->client.Height()));
    // The old client size is the old window size less the present frame. If the width grows from
    // 100 to 120 with a client of 112, the frame takes 8, the old client was 92 wide and the strip
    // from 92 to 112 is new. Shrinking gives an empty region.
    TRegionRects grown = TRegionRects(ClientRectOf(*w)).Combined(TRegionRects(oldClient), RGN_DIFF);
    if (!grown.Empty()) Redraw(w, &grown, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    if (HasFrame(*w)) Redraw(w, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_NOCHILDREN);
}

}  // namespace WinInternal

// ---------------------------------------------------------------------------------------------
// Invalidation

BOOL RedrawWindow(HWND hwnd, const TRect* update, HRGN updateRgn, UINT flags) {
    // Applies to the desktop's children one by one; a rectangle or region is then read in the
    // client coordinates of each of them.
    if (!hwnd) {
        for (auto& top : Children(*Desktop())) RedrawWindow(top->handle, update, updateRgn, flags);
        return TRUE;
    }
    auto w = Find(hwnd);
    if (!w) return FALSE;
    if (IsDesktop(*w)) return TRUE;
    // A region takes precedence over a rectangle when both are given.
    if (updateRgn) {
        // Checked here because FromHandle would turn a bad handle into an empty region, and the
        // call would succeed without marking anything.
        if (!GdiFind<TGdiRegion>(updateRgn)) {
            SetLastError(static_cast<DWORD>(ERROR_INVALID_HANDLE));
            return FALSE;
        }
        TRegionRects region = FromHandle(updateRgn);
        Redraw(w, &region, flags);
    } else if (update) {
        TRegionRects region(*update);
        Redraw(w, &region, flags);
    } else if (flags & RDW_FRAME) {
        // The whole window, frame included.
        TRegionRects region(WindowAreaInClient(*w));
        Redraw(w, &region, flags);
    } else {
        Redraw(w, nullptr, flags);
    }
    return TRUE;
}

BOOL InvalidateRect(HWND hwnd, const TRect* rect, BOOL erase) {
    // Without a window the rectangle and the erase argument are ignored: the top-level windows and
    // their children are redrawn whole, with background and frame.
    if (!hwnd) return RedrawWindow(nullptr, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    return RedrawWindow(hwnd, rect, nullptr, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
}

BOOL InvalidateRgn(HWND hwnd, HRGN rgn, BOOL erase) {
    // Keeps a null handle away from RedrawWindow, which would take it for the desktop's children.
    // A null region still means the whole client area.
    if (!Find(hwnd)) return FALSE;
    return RedrawWindow(hwnd, nullptr, rgn, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
}

BOOL ValidateRect(HWND hwnd, const TRect* rect) {
    // As in InvalidateRgn, a null handle has to fail here instead of validating the windows of the
    // whole desktop.
    if (!Find(hwnd)) return FALSE;
    return RedrawWindow(hwnd, rect, nullptr, RDW_VALIDATE);
}

BOOL ValidateRgn(HWND hwnd, HRGN rgn) {
    if (!Find(hwnd)) return FALSE;
    return RedrawWindow(hwnd, nullptr, rgn, RDW_VALIDATE);
}

BOOL GetUpdateRect(HWND hwnd, TRect* rect, BOOL erase) {
    auto w = Find(hwnd);
    if (!w) return FALSE;
    // Erasing comes first, because the handlers it calls can change the update region that is then
    // reported. The region is not cleared by asking for it.
    if (erase) EraseNow(w);
    if (rect) *rect = w->update.Empty() ? TRect{} : w->update.Box();
    return w->update.Empty() ? FALSE : TRUE;
}

int GetUpdateRgn(HWND hwnd, HRGN rgn, BOOL erase) {
    auto w = Find(hwnd);
    auto region = GdiFind<TGdiRegion>(rgn);
    if (!w || !region) return ERROR;
    if (erase) EraseNow(w);
    // The caller's region object keeps its handle and has its contents replaced by a copy, in
    // client coordinates.
    region->Rects = w->update;
    return w->update.Empty() ? NULLREGION : w->update.Complexity();
}

BOOL UpdateWindow(HWND hwnd) {
    if (!Find(hwnd)) return FALSE;
    // Neither invalidates nor validates, so Mark changes nothing and PaintNow sends WM_PAINT just
    // to windows that already need it.
    return RedrawWindow(hwnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

// Hands the pending damage over to the caller as a DC limited to it. The caret is hidden first so
// that drawing does not run over it, and EndPaint brings it back.
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
    auto w = Find(hwnd);
    if (!w || !ps) return nullptr;
    w->internalPaint = false;
    HideCaretForPaint(hwnd);
    SendNcPaint(w);
    // The frame message can run a handler that destroys the window.
    if (w->destroyed) return nullptr;
    TRegionRects update = w->update;
    bool erase = w->erase;
    // Cleared before the background is erased and the caller draws, so damage added meanwhile is
    // kept for the next WM_PAINT. If it stayed, the window would be asked to paint again and
    // again.
    w->update = TRegionRects();
    w->erase = false;
    HDC dc = MakeWindowDC(w, false, (w->style & WS_CLIPCHILDREN) != 0, (w->style & WS_CLIPSIBLINGS) != 0, &update);
    if (!dc) return nullptr;
    *ps = PAINTSTRUCT{};
    ps->hdc = dc;
    ps->rcPaint = update.Empty() ? TRect{} : update.Box();
    // TRUE tells the caller that the background is still to be erased, because the handler
    // answered 0.
    if (erase) ps->fErase = CallProc(w, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
    return dc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
    if (!ps) return FALSE;
    // The DC goes back before the caret returns, so the caret appears on top of the finished
    // picture.
    BOOL released = ReleaseDC(hwnd, ps->hdc) ? TRUE : FALSE;
    RestoreCaretAfterPaint(hwnd);
    return released;
}

// ---------------------------------------------------------------------------------------------
// Scrolling

int ScrollWindowEx(HWND hwnd, int dx, int dy, const TRect* scroll, const TRect* clip, HRGN updateRgn, TRect* update,
                   UINT flags) {
    // Moves pixels within the client area and returns the kind of region this uncovered. It works
    // directly on the surface of the top-level window, which its children share, and then carries
    // the pending damage and the child windows along.
    auto w = Find(hwnd);
    if (!w || IsDesktop(*w)) return ERROR;
    auto top = TopLevelOf(w);
    TRect client = ClientRectOf(*w);
    TRect area = client, clipArea = client;
    // Both rectangles are cut to the client area; one that misses it becomes empty, so no pixel
    // moves.
    if (scroll && !IntersectRect(&area, scroll, &client)) area = TRect{};
    if (clip && !IntersectRect(&clipArea, clip, &client)) clipArea = TRect{};
    bool children = flags & SW_SCROLLCHILDREN;
    TRegionRects uncovered;
    auto topSurface = top ? SurfaceOf(*top) : nullptr;
    // A window that is not visible has no pixels to move and uncovers nothing, but its children
    // are still shifted below.
    if (topSurface && VisibleChain(*w)) {
        FlushWindowDCs(top.get());
        auto& surface = *topSurface;
        TPoint so = SurfaceOrigin(*w);
        TPoint co{so.X + w->client.Left, so.Y + w->client.Top};
        // Clipped children are left out of the visible region unless they scroll along, for then
        // their pixels have to move too.
        TRegionRects vis = VisibleRegion(*w, true, !children && (w->style & WS_CLIPCHILDREN), (w->style & WS_CLIPSIBLINGS) != 0);
        vis.Offset(-co.X, -co.Y);
        // Cuts off what lies beyond the surface's right and bottom edges, so that the pixel loops
        // stay within it.
        vis = vis.Combined(TRegionRects(Rect(0, 0, surface.Width() - co.X, surface.Height() - co.Y)), RGN_AND);
        TRegionRects source = vis.Combined(TRegionRects(area), RGN_AND);
        TRegionRects target = TRegionRects(area).Combined(TRegionRects(clipArea), RGN_AND).Combined(vis, RGN_AND);
        TRegionRects moved = source;
        moved.Offset(dx, dy);
        // Keeps the shifted pixels that land inside the scroll area, the clip and the visible
        // part. In a client 100 wide with dx -10, they cover x 0 to 90.
        moved = moved.Combined(target, RGN_AND);
        // Read every source pixel first: source and destination overlap.
        if (!moved.Empty()) {
            TRect box = source.Box();
            std::vector<DWORD> copy(static_cast<std::size_t>(box.Width()) * static_cast<std::size_t>(box.Height()));
            for (LONG y = box.Top; y < box.Bottom; ++y)
                for (LONG x = box.Left; x < box.Right; ++x)
                    copy[static_cast<std::size_t>(y - box.Top) * box.Width() + static_cast<std::size_t>(x - box.Left)] =
                        surface.Pixel(x + co.X, y + co.Y);
            for (auto& r : moved.Rects())
                for (LONG y = r.Top; y < r.Bottom; ++y)
                    for (LONG x = r.Left; x < r.Right; ++x) {
                        // Goes back from the destination to the pixel it came from; moved is the
                        // shifted source, so this lies inside the copied box.
                        LONG sx = x - dx, sy = y - dy;
                        surface.SetPixel(x + co.X, y + co.Y,
                                         copy[static_cast<std::size_t>(sy - box.Top) * box.Width() + static_cast<std::size_t>(sx - box.Left)]);
                    }
        }
        // What may be drawn on but received no pixel: x 90 to 100 in the example, and also spots
        // whose source was hidden or off the surface.
        uncovered = target.Combined(moved, RGN_DIFF);
        // The part of the update region inside the area moves with the pixels.
        TRegionRects inArea = w->update.Combined(TRegionRects(area), RGN_AND);
        if (!inArea.Empty()) {
            inArea.Offset(dx, dy);
            // Damage within the area is replaced by its shifted copy, cut to the area. With dx -10
            // a stale strip at x 50 to 60 is now at 40 to 50, and repainting the old place would
            // miss it.
            w->update = w->update.Combined(TRegionRects(area), RGN_DIFF).Combined(inArea.Combined(TRegionRects(area), RGN_AND), RGN_OR);
        }
        RefreshWindowDCs(top.get());
    }
    if (children) {
        for (auto& c : Children(*w)) {
            TRect common;
            // With a scroll rectangle, children that do not touch the area stay where they are;
            // without one they are moved whatever their place.
            if (scroll && !IntersectRect(&common, &c->rect, &area)) continue;
            // SWP_NOREDRAW, because the children's pixels have already moved with the surface.
            SetWindowPos(c->handle, nullptr, c->rect.Left + dx, c->rect.Top + dy, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
        }
    }
    if (updateRgn)
        if (auto region = GdiFind<TGdiRegion>(updateRgn)) region->Rects = uncovered;
    if (update) *update = uncovered.Empty() ? TRect{} : uncovered.Box();
    if ((flags & SW_INVALIDATE) && !uncovered.Empty())
        Redraw(w, &uncovered, RDW_INVALIDATE | ((flags & SW_ERASE) ? RDW_ERASE : 0) | (children ? RDW_ALLCHILDREN : 0));
    return uncovered.Empty() ? NULLREGION : uncovered.Complexity();
}

BOOL ScrollWindow(HWND hwnd, int dx, int dy, const TRect* scroll, const TRect* clip) {
    // Children go along only when the whole client area scrolls.
    UINT flags = SW_INVALIDATE | SW_ERASE | (scroll ? 0 : SW_SCROLLCHILDREN);
    return ScrollWindowEx(hwnd, dx, dy, scroll, clip, nullptr, nullptr, flags) != ERROR;
}

BOOL AdjustWindowRectEx(TRect* rect, DWORD style, BOOL, DWORD exStyle) {
    if (!rect) return FALSE;
    // A window object with nothing but the styles is enough for BorderInsets, so the result fits
    // the real layout. A client of 200 by 100 at the origin with insets of 6, 25, 6 and 6 becomes
    // (-6, -25) to (206, 106). Scroll bars are not included, so the caller has to add them.
    TWindow probe;
    probe.style = style;
    probe.exStyle = exStyle;
    const TRect insets = BorderInsets(probe);
    rect->Left -= insets.Left;
    rect->Top -= insets.Top;
    rect->Right += insets.Right;
    rect->Bottom += insets.Bottom;
    return TRUE;
}
