/*
 * Turns mouse presses and drags into scroll requests, and scroll requests into a clamped position
 * shown as a thumb. Dispatch finds the part under the pointer and Notify sends the request; the
 * mouse moves the position only once the request comes back to CNScroll. Range, page and position
 * changes all pass through SetParams, which clamps, updates the window through UpdateInfo and then
 * fires OnChange. ThumbExtent and PositionAt map position to pixels and back, so their track, page
 * and step arithmetic must change together.
 */
#include "platform/ui/ScrollBar.h"

#include "platform/win/DrawControls.h"
#include "platform/win/Input.h"
#include "platform/win/Paint.h"
#include "platform/win/ScrollInfo.h"
#include "platform/win/SysColors.h"
#include "platform/win/SysMetrics.h"
#include "platform/win/Windows.h"

#include <algorithm>

TScrollBar::TScrollBar(TComponent* AOwner) : TWinControl(AOwner) {
    SetBounds(0, 0, 121, GetSystemMetrics(SM_CYHSCROLL));
    SetTabStop(true);
    TControlStyle style = ControlStyle();
    // Capture keeps mouse messages coming when a drag leaves the bar; without it the button-up
    // could be missed and dragging_ would stay set.
    style.Include(csCaptureMouse);
    SetControlStyle(style);
}

void TScrollBar::SetKind(TScrollBarKind Value) {
    if (kind_ == Value) return;
    kind_ = Value;
    // A stream holds the bounds of the bar as it was, already turned.
    if (!ComponentState().Contains(csLoading)) SetBounds(Left(), Top(), Height(), Width());
    Invalidate();
}

void TScrollBar::SetPageSize(Integer Value) {
    if (pageSize_ == Value || Value < 0) return;
    pageSize_ = Value;
    // A larger page lowers the last reachable position: in 0..100, raising the page from 1 to 11
    // at position 100 moves it to 90.
    SetParams(position_, min_, max_);
}

void TScrollBar::SetParams(Integer APosition, Integer AMin, Integer AMax) {
    // A reversed range collapses to the single value AMin instead of being refused.
    if (AMax < AMin) AMax = AMin;
    min_ = AMin;
    max_ = AMax;
    // With 0..100 and a page of 10 the last position is 91; pages 0 and 1 both allow 100. The
    // outer max covers a page larger than the range, since std::clamp needs its upper bound not
    // below the lower one.
    const Integer last = std::max(min_, max_ - std::max(pageSize_ - 1, 0));
    APosition = std::clamp(APosition, min_, last);
    const bool moved = APosition != position_;
    position_ = APosition;
    UpdateInfo();
    // Fired last, so a handler reads the new position; a change of range alone raises nothing.
    if (moved && onChange_) onChange_(this);
}

void TScrollBar::UpdateInfo() {
    // Values set before the window exists stay in the fields until CreateWnd pushes them.
    if (!HandleAllocated()) return;
    SCROLLINFO info;
    info.fMask = SIF_ALL;
    info.nMin = min_;
    info.nMax = max_;
    info.nPage = static_cast<UINT>(pageSize_);
    info.nPos = position_;
    SetScrollInfo(Handle(), SB_CTL, &info, TRUE);
    Invalidate();
}

void TScrollBar::CreateWnd() {
    inherited::CreateWnd();
    UpdateInfo();
}

Integer TScrollBar::Length() { return kind_ == sbVertical ? Height() : Width(); }

Integer TScrollBar::ArrowLength() {
    const Integer thickness = kind_ == sbVertical ? Width() : Height();
    // On a short bar the arrows share the length: 17 thick and 20 long gives two arrows of 10 and
    // no track.
    return std::min(thickness, Length() / 2);
}

void TScrollBar::ThumbExtent(Integer& Start, Integer& Length) {
    const Integer arrow = ArrowLength();
    const Integer track = std::max(0, this->Length() - 2 * arrow);
    const Integer range = max_ - min_ + 1;
    // Length 121 with arrows of 17 leaves a track of 87; range 0..100 with page 25 gives 87 * 25 /
    // 101 = 21. Without a page the thumb is as long as an arrow.
    Length = pageSize_ > 0 ? std::max(8, track * pageSize_ / std::max(range, 1)) : arrow;
    Length = std::min(Length, track);
    const Integer steps = std::max(1, range - std::max(pageSize_, 1));
    // Continuing that example, there are 76 steps, and position 76 starts at 17 + 66 = 83, so the
    // thumb ends at 104, exactly where the last arrow begins.
    Start = arrow + (track - Length) * (position_ - min_) / steps;
}

Integer TScrollBar::PositionAt(Integer Pixel) {
    Integer start, length;
    ThumbExtent(start, length);
    const Integer arrow = ArrowLength();
    const Integer free = std::max(1, this->Length() - 2 * arrow - length);
    const Integer steps = std::max(0, max_ - min_ + 1 - std::max(pageSize_, 1));
    // In the same example pixel 50 gives 33 * 76 / 66 = 38. A free length of at least 1 avoids
    // dividing by zero when the thumb fills the track.
    return min_ + std::clamp(Pixel - arrow, 0, free) * steps / free;
}

void TScrollBar::Notify(WORD Code, Integer Pos) {
    HWND parent = HandleAllocated() ? GetParent(Handle()) : nullptr;
    const UINT msg = kind_ == sbVertical ? WM_VSCROLL : WM_HSCROLL;
    // The position travels in 16 bits; CNScroll reads it back as signed, so -5 survives.
    const WPARAM wParam = MAKEWPARAM(Code, static_cast<WORD>(Pos));
    if (parent)
        SendMessage(parent, msg, wParam, reinterpret_cast<LPARAM>(Handle()));
    else
        Perform(CN_BASE + msg, wParam, reinterpret_cast<LPARAM>(Handle()));
}

void TScrollBar::CNScroll(TMessage& Message) {
    const WORD code = LOWORD(Message.WParam);
    Integer pos = position_;
    switch (code) {
    case SB_LINEUP: pos -= smallChange_; break;
    case SB_LINEDOWN: pos += smallChange_; break;
    case SB_PAGEUP: pos -= largeChange_; break;
    case SB_PAGEDOWN: pos += largeChange_; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: pos = static_cast<SmallInt>(HIWORD(Message.WParam)); break;
    case SB_TOP: pos = min_; break;
    case SB_BOTTOM: pos = max_; break;
    default: break;
    }
    // The handler gets the position before clamping and may change it: a line up from 0 offers -1,
    // which SetPosition then brings back into range. On SB_ENDSCROLL its change is not applied.
    if (onScroll_) onScroll_(this, code, pos);
    if (code != SB_ENDSCROLL) SetPosition(pos);
}

void TScrollBar::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case CN_HSCROLL:
    case CN_VSCROLL: CNScroll(Message); return;
    case WM_LBUTTONDOWN: {
        inherited::Dispatch(Message);
        const TPoint p = MessagePoint(Message);
        const Integer along = kind_ == sbVertical ? p.Y : p.X;
        Integer start, length;
        ThumbExtent(start, length);
        if (along < ArrowLength())
            Notify(SB_LINEUP, position_);
        else if (along >= Length() - ArrowLength())
            Notify(SB_LINEDOWN, position_);
        else if (along < start)
            Notify(SB_PAGEUP, position_);
        else if (along >= start + length)
            Notify(SB_PAGEDOWN, position_);
        else {
            dragging_ = true;
            // Remembers where the thumb was grabbed so it doesn't jump to the pointer: start 83
            // pressed at 90 gives 7, and a move to 80 asks for pixel 73.
            dragOffset_ = along - start;
        }
        return;
    }
    case WM_MOUSEMOVE:
        inherited::Dispatch(Message);
        if (dragging_) {
            const TPoint p = MessagePoint(Message);
            Notify(SB_THUMBTRACK, PositionAt((kind_ == sbVertical ? p.Y : p.X) - dragOffset_));
        }
        return;
    case WM_LBUTTONUP:
        inherited::Dispatch(Message);
        if (dragging_) {
            // Cleared before notifying, so a mouse move handled inside the handler no longer
            // drags.
            dragging_ = false;
            const TPoint p = MessagePoint(Message);
            Notify(SB_THUMBPOSITION, PositionAt((kind_ == sbVertical ? p.Y : p.X) - dragOffset_));
        }
        Notify(SB_ENDSCROLL, position_);
        return;
    default: inherited::Dispatch(Message); return;
    }
}

void TScrollBar::PaintWindow(HDC DC) {
    const bool vertical = kind_ == sbVertical;
    const Integer arrow = ArrowLength();
    const Integer w = Width(), h = Height();
    TRect track{0, 0, w, h};
    FillRect(DC, &track, GetSysColorBrush(COLOR_SCROLLBAR));
    TRect first = vertical ? TRect{0, 0, w, arrow} : TRect{0, 0, arrow, h};
    TRect last = vertical ? TRect{0, h - arrow, w, h} : TRect{w - arrow, 0, w, h};
    DrawFrameControl(DC, &first, DFC_SCROLL, vertical ? DFCS_SCROLLUP : DFCS_SCROLLLEFT);
    DrawFrameControl(DC, &last, DFC_SCROLL, vertical ? DFCS_SCROLLDOWN : DFCS_SCROLLRIGHT);
    Integer start, length;
    ThumbExtent(start, length);
    // No thumb when the arrows leave no track or the range holds a single value.
    if (length <= 0 || max_ <= min_) return;
    TRect thumb = vertical ? TRect{0, start, w, start + length} : TRect{start, 0, start + length, h};
    DrawEdge(DC, &thumb, EDGE_RAISED, BF_RECT | BF_MIDDLE);
}
