/*
 * Lays out a scroll bar, follows the mouse over it and paints it inside a window that belongs to
 * its owner. The helper keeps range, position and bounds and makes the view info, controller and
 * painter on first use; these reach each other through the helper. Mouse calls go to the
 * controller, which hit-tests against the view info's rectangles, marks the hot and pressed part
 * there and turns presses, timer ticks and drags into DoScroll calls. A new position goes back
 * through SetScrollParams, which lays out the thumb again, repaints and raises OnChange; during a
 * drag it is stored directly instead, so that the thumb stays with the pointer. Calculate must run
 * after the bounds, the kind or the look-and-feel change, because the setters here lay out nothing
 * but the thumb.
 */
#include "controls/lookandfeel/cxScrollBar.h"

#include "platform/rtl/Exceptions.h"
#include "platform/win/Focus.h"
#include "platform/win/Gdi.h"
#include "platform/win/Paint.h"
#include "platform/win/SysMetrics.h"
#include "platform/win/Timers.h"

#include <algorithm>

namespace {

// The interval doubles as a flag: TimerHandler knows the first tick of a press by finding this
// value still set, then switches to the shorter one. The two constants must therefore differ.
constexpr Cardinal ScrollBarRepeatFirstDelay = 400;
constexpr Cardinal ScrollBarRepeatDelay = 60;
// How far the pointer may stray from a dragged thumb's bar before the drag snaps back.
constexpr Integer ScrollBarTrackingMarginAlong = 34;
constexpr Integer ScrollBarTrackingMarginAcross = 136;

// a * b / c rounded like MulDiv, for ranges that span the whole 32-bit scale.
Int64 ScrollBarMulDiv(Int64 a, Int64 b, Int64 c) {
    // The product of two 64-bit values needs 128 bits. Rounding is done on magnitudes and the sign
    // is put back afterwards, so halves go away from zero: 7 * 1 / 2 gives (7 + 1) / 2 = 4, and -7
    // * 1 / 2 gives -4. c must not be zero.
    const __int128 product = static_cast<__int128>(a) * b;
    const bool negative = (product < 0) != (c < 0);
    const __int128 p = product < 0 ? -product : product;
    const __int128 d = c < 0 ? -static_cast<__int128>(c) : c;
    const __int128 q = (p + d / 2) / d;
    return static_cast<Int64>(negative ? -q : q);
}

bool ScrollBarPartRepeats(TcxScrollBarPart APart) {
    return APart == sbpLineUp || APart == sbpLineDown || APart == sbpPageUp || APart == sbpPageDown;
}

// Both callers pass only parts for which ScrollBarPartRepeats is true, so the default branch is
// not reached from them.
TScrollCode ScrollBarPartCode(TcxScrollBarPart APart) {
    switch (APart) {
    case sbpLineUp: return scLineUp;
    case sbpLineDown: return scLineDown;
    case sbpPageUp: return scPageUp;
    case sbpPageDown: return scPageDown;
    default: return scTrack;
    }
}

// The right and bottom edges are excluded, so a pixel on the border between two adjoining parts
// belongs to just one of them.
bool ScrollBarRectContains(const TRect& R, const TPoint& P) {
    return P.X >= R.Left && P.X < R.Right && P.Y >= R.Top && P.Y < R.Bottom;
}

bool ScrollBarRectEmpty(const TRect& R) { return R.Right <= R.Left || R.Bottom <= R.Top; }

}  // namespace

// ---- TcxScrollBarPartFadingHelper

bool TcxScrollBarPartFadingHelper::IsFadingAllowed() {
    return FOwner->Owner()->ScrollBar()->Painter()->CanFadeParts();
}

void TcxScrollBarPartFadingHelper::FadeImageChanged() {
    FOwner->Owner()->ScrollBar()->InvalidateRect(FOwner->Bounds(), false);
}

// The images are drawn at the bitmap's own origin, not at the part's place in the bar. Both
// bitmaps are created with new and handed out through the references; nothing here releases them.
void TcxScrollBarPartFadingHelper::PrepareFadingImages(TcxBitmap32*& AImage1, TcxBitmap32*& AImage2) {
    const TRect bounds = FOwner->Bounds();
    TcxScrollBarPainter* painter = FOwner->Owner()->ScrollBar()->Painter();
    auto picture = [&](TcxButtonState AState) {
        auto* image = new TcxBitmap32(bounds.Width(), bounds.Height(), true);
        painter->DrawPartState(image->cxCanvas(), image->ClientRect(), AState, FOwner->Part());
        return image;
    };
    AImage1 = picture(cxbsNormal);
    AImage2 = picture(cxbsHot);
}

// Can be called after anything that might have changed the state, since an unchanged state returns
// at once. The old state must reach CheckStartFading before FState is overwritten, as the pair
// decides whether a fade starts.
void TcxScrollBarPartFadingHelper::UpdateState() {
    const TcxButtonState state = FOwner->State();
    if (state == FState) return;
    CheckStartFading(FState, state);
    FState = state;
}

// ---- TcxScrollBarPartViewInfo

TcxScrollBarPartViewInfo::TcxScrollBarPartViewInfo(TcxScrollBarViewInfo* AOwner, TcxScrollBarPart APart)
    : FOwner(AOwner), FPart(APart) {
    if (APart == sbpLineUp || APart == sbpLineDown || APart == sbpThumbnail)
        FFadingHelper = std::make_unique<TcxScrollBarPartFadingHelper>(this);
}

TcxScrollBarPartViewInfo::~TcxScrollBarPartViewInfo() = default;

// A pressed part looks pressed only while it is also the hot one, so an arrow held down with the
// pointer moved off it looks normal again. While one part is pressed, no other part looks hot.
TcxButtonState TcxScrollBarPartViewInfo::State() const {
    TcxScrollBarHelper* scrollBar = FOwner->ScrollBar();
    if (!scrollBar->Enabled()) return cxbsDisabled;
    if (FPart == sbpThumbnail && !scrollBar->Painter()->IsButtonHotTrack()) return cxbsNormal;
    if (FOwner->HotPart() != FPart) return cxbsNormal;
    if (FOwner->PressedPart() == sbpNone) return cxbsHot;
    return FOwner->PressedPart() == FPart ? cxbsPressed : cxbsNormal;
}

// ---- TcxScrollBarViewInfo

TcxScrollBarViewInfo::TcxScrollBarViewInfo(TcxScrollBarHelper* AScrollBar) : FScrollBar(AScrollBar) {
    // Relies on the five parts having consecutive enum values from sbpLineUp to sbpPageDown; the
    // same offset is the index into FPartInfos everywhere.
    for (Integer part = sbpLineUp; part <= sbpPageDown; ++part)
        FPartInfos[std::size_t(part - sbpLineUp)] =
            std::make_unique<TcxScrollBarPartViewInfo>(this, TcxScrollBarPart(part));
}

TcxScrollBarViewInfo::~TcxScrollBarViewInfo() = default;

TRect TcxScrollBarViewInfo::Bounds() const { return FScrollBar->BoundsRect(); }

// Gives null for sbpNone. PartBounds and SetPartBounds use the result without a check, so they
// must be given one of the five real parts.
TcxScrollBarPartViewInfo* TcxScrollBarViewInfo::PartInfo(TcxScrollBarPart APart) const {
    if (APart < sbpLineUp || APart > sbpPageDown) return nullptr;
    return FPartInfos[std::size_t(APart - sbpLineUp)].get();
}

// The metric is the standard thickness of a bar of this kind, which makes the arrow buttons square
// on a bar of that thickness.
Integer TcxScrollBarViewInfo::CalculateArrowButtonLength() {
    return GetSystemMetrics(FKind == sbHorizontal ? SM_CYHSCROLL : SM_CXVSCROLL);
}

void TcxScrollBarViewInfo::Calculate() {
    FKind = FScrollBar->Kind();
    FMinThumbnailSize = FScrollBar->Painter()->GetMinThumbnailSize();
    const TRect B = Bounds();
    FLength = FKind == sbHorizontal ? B.Width() : B.Height();
    // On a short bar the arrows share the length so that they never overlap: with a length of 21
    // and a metric of 17 each gets 10, which leaves a track of 1.
    FArrowButtonLength = std::min(FLength / 2, CalculateArrowButtonLength());
    CalculateArrowRects();
    CalculateThumbnailRect();
}

void TcxScrollBarViewInfo::CalculateArrowRects() {
    const TRect B = Bounds();
    const Integer arrow = FArrowButtonLength;
    if (FKind == sbHorizontal) {
        SetPartBounds(sbpLineUp, Rect(B.Left, B.Top, B.Left + arrow, B.Bottom));
        SetPartBounds(sbpLineDown, Rect(B.Left + FLength - arrow, B.Top, B.Left + FLength, B.Bottom));
    } else {
        SetPartBounds(sbpLineUp, Rect(B.Left, B.Top, B.Right, B.Top + arrow));
        SetPartBounds(sbpLineDown, Rect(B.Left, B.Top + FLength - arrow, B.Right, B.Top + FLength));
    }
}

TRect TcxScrollBarViewInfo::ThumbRectAt(Integer AOffset, Integer ASize) const {
    const TRect B = Bounds();
    const TRect lineUp = PartBounds(sbpLineUp);
    if (FKind == sbHorizontal) return Rect(lineUp.Right + AOffset, B.Top, lineUp.Right + AOffset + ASize, B.Bottom);
    return Rect(B.Left, lineUp.Bottom + AOffset, B.Right, lineUp.Bottom + AOffset + ASize);
}

void TcxScrollBarViewInfo::CalculateThumbnailRect() {
    // The thumb and both page parts are emptied first, so each early return below leaves a bar
    // with arrows only, and the empty parts are neither hit nor drawn.
    SetPartBounds(sbpThumbnail, cxEmptyRect);
    AdjustPageRects();
    if (!FScrollBar->Enabled()) return;
    // The range is computed in 64 bits because Max - Min can exceed an Integer.
    const Int64 track = FLength - 2 * FArrowButtonLength;
    const Int64 range = Int64(FScrollBar->Max()) - FScrollBar->Min();
    const Int64 position = Int64(FScrollBar->Position()) - FScrollBar->Min();
    const Int64 page = FScrollBar->PageSize();
    Int64 size, offset;
    if (page == 0) {
        size = GetSystemMetrics(FKind == sbHorizontal ? SM_CXHTHUMB : SM_CYVTHUMB);
        // Nothing to scroll: no thumb, as with a page size.
        if (track < size || range == 0) return;
        // With a track of 166, a thumb of 17, a range of 0 to 100 and position 50, the offset is
        // 149 * 50 / 100 = 74.5, rounded to 75.
        offset = track == size ? 0 : ScrollBarMulDiv(track - size, position, range);
    } else {
        // The thumb takes the share of the track that the page takes of the range's range + 1
        // values. For 0 to 100, page 10 and track 166 that is 1660 / 101, rounded to 16, unless
        // the minimum size is larger.
        const Int64 proportional = std::min(ScrollBarMulDiv(page, track, range + 1), track);
        if (track < FMinThumbnailSize || range == 0) return;
        size = std::max<Int64>(FMinThumbnailSize, proportional);
        // The last page starts at Max - page + 1, so the thumb reaches the end of its track there:
        // 91 for 0 to 100 with page 10. Positions beyond it leave the thumb at the end.
        // SetScrollParams refuses a page larger than the range, which keeps span at 1 or more.
        const Int64 span = range - page + 1;
        offset = ScrollBarMulDiv(track - size, std::min(position, span), span);
    }
    SetPartBounds(sbpThumbnail, ThumbRectAt(Integer(offset), Integer(size)));
    AdjustPageRects();
}

// The page parts fill what lies between the arrows and the thumb, so this has to follow each
// change of the thumb's rectangle. Without a thumb there is nothing to page and both become empty.
void TcxScrollBarViewInfo::AdjustPageRects() {
    const TRect thumb = PartBounds(sbpThumbnail);
    if (ScrollBarRectEmpty(thumb)) {
        SetPartBounds(sbpPageUp, cxEmptyRect);
        SetPartBounds(sbpPageDown, cxEmptyRect);
        return;
    }
    const TRect B = Bounds();
    const TRect lineUp = PartBounds(sbpLineUp), lineDown = PartBounds(sbpLineDown);
    if (FKind == sbHorizontal) {
        SetPartBounds(sbpPageUp, Rect(lineUp.Right, B.Top, thumb.Left, B.Bottom));
        SetPartBounds(sbpPageDown, Rect(thumb.Right, B.Top, lineDown.Left, B.Bottom));
    } else {
        SetPartBounds(sbpPageUp, Rect(B.Left, lineUp.Bottom, B.Right, thumb.Top));
        SetPartBounds(sbpPageDown, Rect(B.Left, thumb.Bottom, B.Right, lineDown.Top));
    }
}

void TcxScrollBarViewInfo::SetThumbnailPos(Integer APos) {
    TRect thumb = PartBounds(sbpThumbnail);
    if (FKind == sbHorizontal)
        thumb = Rect(APos, thumb.Top, APos + thumb.Width(), thumb.Bottom);
    else
        thumb = Rect(thumb.Left, APos, thumb.Right, APos + thumb.Height());
    SetPartBounds(sbpThumbnail, thumb);
}

// A point in a track that has no thumb hits nothing, because the page parts are empty then too.
TcxScrollBarPart TcxScrollBarViewInfo::HitTest(const TPoint& P) const {
    for (TcxScrollBarPart part : {sbpLineUp, sbpLineDown, sbpThumbnail, sbpPageUp, sbpPageDown})
        if (ScrollBarRectContains(PartBounds(part), P)) return part;
    return sbpNone;
}

// ---- TcxScrollBarController

TcxScrollBarController::TcxScrollBarController(TcxScrollBarHelper* AScrollBar) : FScrollBar(AScrollBar) {
    FTimer.reset(NewTimerComponent(ScrollBarRepeatFirstDelay, false, [this](TObject* Sender) { TimerHandler(Sender); }));
}

TcxScrollBarController::~TcxScrollBarController() = default;

TcxScrollBarViewInfo* TcxScrollBarController::ViewInfo() const { return FScrollBar->ViewInfo(); }

bool TcxScrollBarController::IsRepeatingPartPressed() const { return ScrollBarPartRepeats(ViewInfo()->PressedPart()); }

// Codes without a case of their own, such as scTrack, scPosition and scEndScroll, start from the
// current position and serve to tell the OnScroll handler what is happening. The sums are made in
// 64 bits, so a step near the end of the Integer range is clamped and does not wrap.
void TcxScrollBarController::DoScroll(TScrollCode AScrollCode) {
    const Int64 min = FScrollBar->Min(), max = FScrollBar->Max();
    Int64 position = FScrollBar->Position();
    switch (AScrollCode) {
    case scLineUp: position -= FScrollBar->SmallChange(); break;
    case scLineDown: position += FScrollBar->SmallChange(); break;
    case scPageUp: position -= FScrollBar->LargeChange(); break;
    case scPageDown: position += FScrollBar->LargeChange(); break;
    case scTop: position = min; break;
    case scBottom: position = max; break;
    default: break;
    }
    Integer scrollPos = Integer(std::clamp(position, min, max));
    FScrollBar->Scroll(AScrollCode, scrollPos);
    // The handler receives scrollPos by reference and may have set it outside the range, hence the
    // second clamp.
    scrollPos = Integer(std::clamp<Int64>(scrollPos, min, max));
    if (scrollPos == FScrollBar->Position()) return;
    // Tracking only stores the position: SetPosition would lay out the thumb again and pull it
    // away from the pointer. It would also raise OnChange, which DragThumbnail does itself.
    if (AScrollCode == scTrack) {
        FScrollBar->SetInternalPosition(scrollPos);
        FScrollBar->Repaint();
    } else
        FScrollBar->SetPosition(scrollPos);
}

// Reverses the offset calculation of CalculateThumbnailRect, so both must use the same span. For 0
// to 100, page 10, free track 150 and an offset of 82 it gives 91 * 82 / 150 = 49.7, rounded to
// 50. Where the range has more values than the track has pixels the way back is not exact: with 0
// to 1000 on 149 free pixels, position 500 puts the thumb at 75, which reads back as 503.
Integer TcxScrollBarController::PositionFromThumbnail() const {
    Int64 range = Int64(FScrollBar->Max()) - FScrollBar->Min();
    if (FScrollBar->PageSize() > 0) range += 1 - FScrollBar->PageSize();
    const bool horizontal = FScrollBar->IsHorizontal();
    const TRect lineUp = ViewInfo()->PartBounds(sbpLineUp), lineDown = ViewInfo()->PartBounds(sbpLineDown);
    const TRect thumb = ViewInfo()->PartBounds(sbpThumbnail);
    const Int64 a = horizontal ? lineUp.Right : lineUp.Bottom;
    const Int64 b = horizontal ? lineDown.Left : lineDown.Top;
    const Int64 t = horizontal ? thumb.Left : thumb.Top;
    const Int64 n = horizontal ? thumb.Width() : thumb.Height();
    const Int64 freeTrack = b - a - n;
    // A thumb that fills its track stands for no particular position.
    if (freeTrack <= 0) return FScrollBar->Position();
    const Int64 position = FScrollBar->Min() + ScrollBarMulDiv(range, t - a, freeTrack);
    return Integer(std::clamp<Int64>(position, FScrollBar->Min(), FScrollBar->Max()));
}

void TcxScrollBarController::DoMouseDown(TMouseButton Button, TShiftState, Integer X, Integer Y) {
    if (Button != mbLeft) return;
    const TcxScrollBarPart part = ViewInfo()->HitTest(Point(X, Y));
    if (part == sbpNone) return;
    if (part == sbpThumbnail) {
        // The start of the drag is recorded before DoScroll, whose handler may already change the
        // position. DragThumbnail and EndPress go back to these values.
        FDownMousePos = FLastMousePos = Point(X, Y);
        FSavePosition = FScrollBar->Position();
        FSaveThumbnailPos = ViewInfo()->PartBounds(sbpThumbnail).TopLeft();
        DoScroll(scTrack);
    }
    // Set before the first scroll step, so that a repaint caused by that step already shows the
    // part pressed.
    ViewInfo()->SetPressedPart(part);
    ViewInfo()->SetHotPart(part);
    if (ScrollBarPartRepeats(part)) {
        DoScroll(ScrollBarPartCode(part));
        FTimer->SetInterval(ScrollBarRepeatFirstDelay);
        FTimer->SetEnabled(true);
    }
    FScrollBar->UpdatePartsFadingStates();
    FScrollBar->Repaint();
}

void TcxScrollBarController::DoMouseMove(TShiftState, Integer X, Integer Y) {
    const TcxScrollBarPart part = ViewInfo()->HitTest(Point(X, Y));
    const TcxScrollBarPart pressed = ViewInfo()->PressedPart();
    // A drag leaves the hot part alone, so the thumb keeps its pressed look even when the pointer
    // runs off the bar.
    if (pressed == sbpThumbnail) {
        DragThumbnail(X, Y);
        return;
    }
    // Auto-repeat pauses while the pointer is off the pressed part and resumes when it returns.
    // For a page part this also stops the paging once the thumb has arrived under the pointer.
    if (pressed != sbpNone) FTimer->SetEnabled(part == pressed);
    if (part == ViewInfo()->HotPart()) return;
    ViewInfo()->SetHotPart(part);
    FScrollBar->UpdatePartsFadingStates();
    if (FScrollBar->Painter()->IsButtonHotTrack()) FScrollBar->Repaint();
}

// The wide margin lies across the bar and the narrow one along it. A horizontal bar of 200 by 17
// at the origin tracks from -34 up to 234 in X and from -136 up to 153 in Y.
bool TcxScrollBarController::IsOutsideTrackingArea(Integer X, Integer Y) const {
    TRect area = FScrollBar->BoundsRect();
    if (FScrollBar->IsHorizontal())
        area = InflateRectSides(area, ScrollBarTrackingMarginAlong, ScrollBarTrackingMarginAcross,
                                ScrollBarTrackingMarginAlong, ScrollBarTrackingMarginAcross);
    else
        area = InflateRectSides(area, ScrollBarTrackingMarginAcross, ScrollBarTrackingMarginAlong,
                                ScrollBarTrackingMarginAcross, ScrollBarTrackingMarginAlong);
    return !ScrollBarRectContains(area, Point(X, Y));
}

void TcxScrollBarController::DragThumbnail(Integer X, Integer Y) {
    if (!FScrollBar->UnlimitedTracking() && IsOutsideTrackingArea(X, Y)) {
        // Back at the place the drag began, so that the next move measures from there.
        FLastMousePos = FDownMousePos;
        if (FScrollBar->Position() != FSavePosition) {
            FScrollBar->SetPosition(FSavePosition);
            DoScroll(scTrack);
        } else if (ViewInfo()->PartBounds(sbpThumbnail).TopLeft() != FSaveThumbnailPos) {
            // Moved by less than one position: the thumb still goes back to where it began.
            ViewInfo()->CalculateThumbnailRect();
            FScrollBar->Repaint();
        }
        return;
    }
    const bool horizontal = FScrollBar->IsHorizontal();
    const Integer coordinate = horizontal ? X : Y;
    // Only movement along the bar counts; FLastMousePos serves for this test alone.
    if (coordinate == (horizontal ? FLastMousePos.X : FLastMousePos.Y)) return;
    FLastMousePos = Point(X, Y);
    const TRect lineUp = ViewInfo()->PartBounds(sbpLineUp), lineDown = ViewInfo()->PartBounds(sbpLineDown);
    const TRect thumb = ViewInfo()->PartBounds(sbpThumbnail);
    const Integer first = horizontal ? lineUp.Right : lineUp.Bottom;
    const Integer last = (horizontal ? lineDown.Left - thumb.Width() : lineDown.Top - thumb.Height());
    const Integer saved = horizontal ? FSaveThumbnailPos.X : FSaveThumbnailPos.Y;
    // Measured from where the button went down, not from the last move, so the pointer keeps its
    // grip on the same spot of the thumb after overshooting an end. With the thumb at 50, pressed
    // at 60 and the pointer now at 75, the thumb goes to 65.
    const Integer delta = coordinate - (horizontal ? FDownMousePos.X : FDownMousePos.Y);
    ViewInfo()->SetThumbnailPos(std::max(first, std::min(saved + delta, last)));
    ViewInfo()->AdjustPageRects();
    FScrollBar->Repaint();
    const Integer position = PositionFromThumbnail();
    if (position == FScrollBar->Position()) return;
    // As the position is already stored, DoScroll finds nothing to change unless the handler picks
    // another value. Neither call raises OnChange on this path, so Change is called here.
    FScrollBar->SetInternalPosition(position);
    DoScroll(scTrack);
    FScrollBar->Change();
}

void TcxScrollBarController::DoMouseUp(TMouseButton, TShiftState, Integer X, Integer Y) {
    EndPress(ViewInfo()->HitTest(Point(X, Y)));
    FScrollBar->UpdatePartsFadingStates();
}

// Also reached from CancelMode and the timer. Without a press it returns at once, so repeated
// calls send no second scEndScroll.
void TcxScrollBarController::EndPress(TcxScrollBarPart ANewHotPart) {
    const TcxScrollBarPart pressed = ViewInfo()->PressedPart();
    if (pressed == sbpNone) return;
    if (pressed == sbpThumbnail) {
        // A thumb back where the drag began keeps the position it began with: reading it back
        // from the pixels could round to a neighbour.
        const TPoint thumb = ViewInfo()->PartBounds(sbpThumbnail).TopLeft();
        FScrollBar->SetInternalPosition(thumb == FSaveThumbnailPos ? FSavePosition : PositionFromThumbnail());
        DoScroll(scPosition);
    }
    FTimer->SetEnabled(false);
    // Cleared before scEndScroll is sent, so that a handler which disables or hides the bar does
    // not end the same press again.
    ViewInfo()->SetPressedPart(sbpNone);
    ViewInfo()->SetHotPart(ANewHotPart);
    DoScroll(scEndScroll);
    // The thumb may have been released between two positions. With a range of 0 to 10 on 149 free
    // pixels, an offset of 20 stands for position 1, whose own offset is 15, so the thumb moves
    // there.
    ViewInfo()->CalculateThumbnailRect();
    FScrollBar->UpdatePartsFadingStates();
    FScrollBar->Invalidate();
}

void TcxScrollBarController::TimerHandler(TObject*) {
    // A press that has lost the mouse capture may get no mouse up, so the tick ends it.
    if (!FScrollBar->IsCaptured() || !IsRepeatingPartPressed()) {
        EndPress(sbpNone);
        return;
    }
    if (FTimer->Interval() == ScrollBarRepeatFirstDelay) FTimer->SetInterval(ScrollBarRepeatDelay);
    const TcxScrollBarPart pressed = ViewInfo()->PressedPart();
    DoScroll(ScrollBarPartCode(pressed));
    TPoint cursor{};
    // The scroll step may have moved the thumb under a resting pointer, which sends no mouse move.
    // The pointer is therefore looked up and tested against the new rectangles.
    GetCursorPos(&cursor);
    FTimer->SetEnabled(ScrollBarRectContains(ViewInfo()->PartBounds(pressed), FScrollBar->ScreenToClient(cursor)));
}

void TcxScrollBarController::DoMouseEnter(TControl*) {
    FScrollBar->UpdatePartsFadingStates();
    if (FScrollBar->Painter()->IsButtonHotTrack() || IsRepeatingPartPressed()) FScrollBar->Repaint();
}

void TcxScrollBarController::DoMouseLeave(TControl*) {
    // The thumb stays hot during a drag, since State needs it hot to show it pressed.
    if (ViewInfo()->PressedPart() != sbpThumbnail) ViewInfo()->SetHotPart(sbpNone);
    if (FScrollBar->Painter()->IsButtonHotTrack() || IsRepeatingPartPressed()) FScrollBar->Invalidate();
    FScrollBar->UpdatePartsFadingStates();
}

// ---- TcxScrollBarPainter

TcxCustomLookAndFeelPainter* TcxScrollBarPainter::LookAndFeelPainter() const { return FScrollBar->LookAndFeelPainter(); }

void TcxScrollBarPainter::DrawPartState(TcxCanvas* ACanvas, const TRect& R, TcxButtonState AState,
                                        TcxScrollBarPart APart) {
    if (auto* painter = LookAndFeelPainter()) painter->DrawScrollBarPart(ACanvas, FScrollBar->IsHorizontal(), R, APart, AState);
}

void TcxScrollBarPainter::DrawBackground(TcxCanvas* ACanvas, const TRect& R) {
    if (auto* painter = LookAndFeelPainter()) painter->DrawScrollBarBackground(ACanvas, R, FScrollBar->IsHorizontal());
}

void TcxScrollBarPainter::DrawPart(TcxCanvas* ACanvas, TcxScrollBarPart APart) {
    TcxScrollBarPartViewInfo* info = FScrollBar->ViewInfo()->PartInfo(APart);
    if (ScrollBarRectEmpty(info->Bounds())) return;
    // While a fade runs its image stands in for the part; the plain state is drawn only when
    // DrawImage reports that it drew nothing.
    if (info->FadingHelper() && info->FadingHelper()->DrawImage(ACanvas->Handle(), info->Bounds())) return;
    DrawPartState(ACanvas, info->Bounds(), info->State(), APart);
}

// Fading needs a painter with hot tracking and the native or skin style; with any other style
// parts change their look at once.
bool TcxScrollBarPainter::CanFadeParts() {
    auto* painter = LookAndFeelPainter();
    if (!painter || !painter->IsButtonHotTrack()) return false;
    const TcxLookAndFeelStyle style = painter->LookAndFeelStyle();
    return style == lfsNative || style == lfsSkin;
}

// The painter is asked with a flag for vertical, the reverse of IsHorizontal. The view info keeps
// the answer until its next Calculate.
Integer TcxScrollBarPainter::GetMinThumbnailSize() {
    auto* painter = LookAndFeelPainter();
    return painter ? painter->ScrollBarMinimalThumbSize(!FScrollBar->IsHorizontal()) : 0;
}

bool TcxScrollBarPainter::IsButtonHotTrack() {
    auto* painter = LookAndFeelPainter();
    return painter && painter->IsButtonHotTrack();
}

void TcxScrollBarPainter::Paint(TcxCanvas* ACanvas) {
    DrawBackground(ACanvas, FScrollBar->BoundsRect());
    for (TcxScrollBarPart part : {sbpLineUp, sbpLineDown, sbpThumbnail, sbpPageUp, sbpPageDown}) DrawPart(ACanvas, part);
}

// ---- TcxScrollBarHelper

TcxScrollBarHelper::TcxScrollBarHelper(TObject* AOwner)
    : FOwner(dynamic_cast<IcxScrollBarOwner*>(AOwner)),
      FBoundsRect(Rect(0, 0, 120, GetSystemMetrics(SM_CYHSCROLL))) {
    // An owner that is null or lacks the interface ends here, so the rest of the class uses FOwner
    // without a check.
    if (!FOwner) RaiseInvalidCast();
}

TcxScrollBarHelper::~TcxScrollBarHelper() {
    // The controller and its timer go before the view info, because ViewInfo() would build a new
    // set of companions once FViewInfo is null.
    FPainter.reset();
    FController.reset();
    FViewInfo.reset();
}

// Not called from the constructor, where the virtual Get*Class calls would not reach a
// descendant's overrides. The accessors test FViewInfo alone, so the controller's and painter's
// constructors may call ViewInfo(), but the view info's own constructor must not: it would start
// over without end.
void TcxScrollBarHelper::CreateCompanions() {
    FViewInfo.reset(GetViewInfoClass()->Create<TcxScrollBarViewInfo>(this));
    FController.reset(GetControllerClass()->Create<TcxScrollBarController>(this));
    FPainter.reset(GetPainterClass()->Create<TcxScrollBarPainter>(this));
}

TcxScrollBarViewInfo* TcxScrollBarHelper::ViewInfo() {
    if (!FViewInfo) CreateCompanions();
    return FViewInfo.get();
}

TcxScrollBarController* TcxScrollBarHelper::Controller() {
    if (!FViewInfo) CreateCompanions();
    return FController.get();
}

TcxScrollBarPainter* TcxScrollBarHelper::Painter() {
    if (!FViewInfo) CreateCompanions();
    return FPainter.get();
}

TClass TcxScrollBarHelper::GetControllerClass() { return TcxScrollBarController::StaticClass(); }
TClass TcxScrollBarHelper::GetPainterClass() { return TcxScrollBarPainter::StaticClass(); }
TClass TcxScrollBarHelper::GetViewInfoClass() { return TcxScrollBarViewInfo::StaticClass(); }

TWinControl* TcxScrollBarHelper::OwnerControl() const { return FOwner->GetOwnerControl(); }

TcxLookAndFeel* TcxScrollBarHelper::LookAndFeel() const { return FOwner->GetOwnerLookAndFeel(); }

TcxCustomLookAndFeelPainter* TcxScrollBarHelper::LookAndFeelPainter() const {
    TcxLookAndFeel* lookAndFeel = LookAndFeel();
    return lookAndFeel ? lookAndFeel->GetAvailablePainter(totScrollBar) : nullptr;
}

bool TcxScrollBarHelper::OwnerHandleAllocated() const {
    TWinControl* control = OwnerControl();
    return control && control->HandleAllocated();
}

void TcxScrollBarHelper::SetEnabled(bool Value) {
    if (FEnabled == Value) return;
    // Stored before CancelMode, so that the layout at the end of the cancelled press already sees
    // a disabled bar and gives it no thumb.
    FEnabled = Value;
    if (!Value) CancelMode();
}

void TcxScrollBarHelper::SetVisible(bool Value) {
    if (FVisible == Value) return;
    FVisible = Value;
    if (!Value) CancelMode();
}

void TcxScrollBarHelper::SetScrollParams(Integer AMin, Integer AMax, Integer APosition, Integer APageSize,
                                         bool ARedraw) {
    // Checked before anything is stored. For 0 to 100 a page of 100 passes and 101 throws. SetMin
    // and SetMax come through here one at a time, so moving 0 to 100 up to 200 to 300 must set the
    // maximum first or pass both together.
    if (AMax < AMin || Int64(AMax) - AMin < APageSize)
        throw EInvalidOperation(u"Scrollbar property out of range");
    // A position outside the range is clamped rather than refused.
    const Integer position = std::clamp(APosition, AMin, AMax);
    if (AMin == FMin && AMax == FMax && APageSize == FPageSize && position == FPosition) return;
    FMin = AMin;
    FMax = AMax;
    FPageSize = APageSize;
    const bool positionChanged = position != FPosition;
    if (positionChanged) FPosition = position;
    ViewInfo()->CalculateThumbnailRect();
    UpdatePartsFadingStates();
    if (ARedraw && OwnerHandleAllocated()) Repaint();
    // Comes last, so that a handler finds the range, position and thumb already in agreement.
    if (positionChanged) Change();
}

void TcxScrollBarHelper::Calculate() { ViewInfo()->Calculate(); }

void TcxScrollBarHelper::CancelMode() { Controller()->EndPress(sbpNone); }

void TcxScrollBarHelper::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    Controller()->MouseDown(Button, Shift, X, Y);
}

void TcxScrollBarHelper::MouseEnter(TControl* AControl) { Controller()->MouseEnter(AControl); }

void TcxScrollBarHelper::MouseLeave(TControl* AControl) { Controller()->MouseLeave(AControl); }

void TcxScrollBarHelper::MouseMove(TShiftState Shift, Integer X, Integer Y) { Controller()->MouseMove(Shift, X, Y); }

void TcxScrollBarHelper::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    Controller()->MouseUp(Button, Shift, X, Y);
}

void TcxScrollBarHelper::Paint(TcxCanvas* ACanvas) { DoPaint(ACanvas); }

void TcxScrollBarHelper::Paint(HDC DC) {
    const TRect B = FBoundsRect;
    if (ScrollBarRectEmpty(B)) return;
    TcxBitmap bitmap(B.Width(), B.Height());
    HDC bitmapDC = bitmap.Canvas()->Handle();
    // The painter draws at the bar's own coordinates, so the origin is moved to put B.Left, B.Top
    // on the bitmap's first pixel. It must be reset before BitBlt, which reads its source point in
    // the same logical coordinates.
    SetWindowOrgEx(bitmapDC, B.Left, B.Top, nullptr);
    Paint(bitmap.cxCanvas());
    SetWindowOrgEx(bitmapDC, 0, 0, nullptr);
    BitBlt(DC, B.Left, B.Top, B.Width(), B.Height(), bitmapDC, 0, 0, SRCCOPY);
}

void TcxScrollBarHelper::DoPaint(TcxCanvas* ACanvas) { Painter()->Paint(ACanvas); }

void TcxScrollBarHelper::Change() {
    if (FOnChange) FOnChange(this);
}

void TcxScrollBarHelper::Scroll(TScrollCode AScrollCode, Integer& AScrollPos) {
    if (FOnScroll) FOnScroll(this, AScrollCode, AScrollPos);
}

void TcxScrollBarHelper::UpdatePartsFadingStates() {
    for (Integer part = sbpLineUp; part <= sbpPageDown; ++part)
        if (auto* fading = ViewInfo()->PartInfo(TcxScrollBarPart(part))->FadingHelper()) fading->UpdateState();
}

void TcxScrollBarHelper::RedrawFrame(const TRect& R) {
    HWND handle = OwnerControl()->Handle();
    TRect window{};
    GetWindowRect(handle, &window);
    TPoint clientOrigin{0, 0};
    ::ClientToScreen(handle, &clientOrigin);
    // A non-client bar has bounds relative to the window's corner, while RedrawWindow expects
    // client coordinates. With the window at 100 and its client area at 104, the shift is -4 and a
    // bar at 300 becomes 296.
    const TRect client = OffsetRectBy(R, window.Left - clientOrigin.X, window.Top - clientOrigin.Y);
    RedrawWindow(handle, &client, nullptr, RDW_FRAME | RDW_INVALIDATE);
}

void TcxScrollBarHelper::Invalidate() { InvalidateRect(FBoundsRect, false); }

void TcxScrollBarHelper::InvalidateRect(const TRect& R, bool AEraseBackground) {
    if (!OwnerHandleAllocated()) return;
    if (FIsNonClient)
        RedrawFrame(R);
    else
        ::InvalidateRect(OwnerControl()->Handle(), &R, AEraseBackground);
}

void TcxScrollBarHelper::Repaint() {
    if (!OwnerHandleAllocated()) return;
    if (FIsNonClient) {
        RedrawFrame(FBoundsRect);
        return;
    }
    Invalidate();
    // Paints now instead of waiting for the message queue to run empty, so the thumb keeps up with
    // a stream of mouse moves.
    OwnerControl()->Update();
}

bool TcxScrollBarHelper::IsCaptured() { return OwnerHandleAllocated() && GetCapture() == OwnerControl()->Handle(); }

// Gives points in the system the bounds use: client coordinates normally, and offsets from the
// window's top left corner for a non-client bar.
TPoint TcxScrollBarHelper::ScreenToClient(const TPoint& P) {
    TWinControl* control = OwnerControl();
    if (!FIsNonClient) return control->ScreenToClient(P);
    TRect window{};
    GetWindowRect(control->Handle(), &window);
    return Point(P.X - window.Left, P.Y - window.Top);
}
