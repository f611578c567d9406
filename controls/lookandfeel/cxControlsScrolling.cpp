// Scrolling a control from outside its scroll bars: by direction (the wheel and middle-button
// auto-scroll), by touch panning, and through the pixel positions of a scrolling control.

#include "controls/lookandfeel/cxControls.h"

#include "platform/ui/Forms.h"
#include "platform/win/Cursors.h"
#include "platform/win/GdiShapes.h"
#include "platform/win/Input.h"
#include "platform/win/Region.h"
#include "platform/win/Timers.h"

#include <algorithm>
#include <cstdlib>

// ---- By direction

void TcxControl::ScrollContent(TcxDirection ADirection) {
    if (ADirection == dirNone) return;
    // A control that doesn't use scroll bars can still scroll in the directions its
    // CanScrollWithoutScrollBars accepts.
    if (!UsesScrollBars() && !CanScrollWithoutScrollBars(ADirection)) return;
    bool horizontal = ADirection == dirLeft || ADirection == dirRight;
    TScrollBarKind kind = horizontal ? sbHorizontal : sbVertical;
    // Left and up share one line code, right and down the other; the axis travels separately in
    // kind. The step length is left to HandleScroll.
    WORD code = ADirection == dirLeft || ADirection == dirUp ? scLineUp : scLineDown;
    IcxControlScrollBar* bar = horizontal ? GetHorzScrollBar() : GetVertScrollBar();
    Integer position = bar ? bar->GetPosition() : 0;
    HandleScroll(kind, code, position);
    // Painting at once shows each step on its own when the wheel or the auto-scroll timer calls
    // this repeatedly.
    Update();
}

// Answers vertical or none, so a control with just a horizontal bar doesn't react to the wheel on
// this answer. DoMouseWheel and IsPrimaryPanDirection also cater for mwskHorizontal.
TcxMouseWheelScrollingKind TcxControl::ReadMouseWheelScrollingKind() {
    return IsVertScrollBarVisible() ? mwskVertical : mwskNone;
}

bool TcxControl::DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) {
    if (TCustomControl::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
    TcxMouseWheelScrollingKind kind = ReadMouseWheelScrollingKind();
    // False leaves the message unhandled, so the wheel can still serve something else.
    if (kind == mwskNone) return false;
    TcxDirection direction;
    // Just the sign of WheelDelta counts: zero or more goes left or up, less goes right or down.
    // With a setting of 3 lines, deltas of 120 and 240 both give three ScrollContent calls.
    if (kind == mwskHorizontal)
        direction = WheelDelta >= 0 ? dirLeft : dirRight;
    else
        direction = WheelDelta >= 0 ? dirUp : dirDown;
    // One notch or many in one message: the same number of lines.
    for (Integer i = 0; i < Mouse()->WheelScrollLines(); ++i) ScrollContent(direction);
    return true;
}

// ---- Middle-button auto-scroll

TcxAutoScrollState::TcxAutoScrollState(const TPoint& AOrigin, bool AHasHorzScrollBar, bool AHasVertScrollBar,
                                       Integer AAnchorWidth, const TSize& AScreenSize)
    : FOrigin(AOrigin), FHasHorz(AHasHorzScrollBar), FHasVert(AHasVertScrollBar), FAnchorWidth(AAnchorWidth),
      FScreenSize(AScreenSize) {}

// Both axes must be within their half extent. An axis without a bar gets the whole screen size, so
// movement along it practically never leaves the zone. With both bars and an anchor of 28, an
// offset of 14 pixels is still neutral and 15 is not.
bool TcxAutoScrollState::IsInNeutralZone(const TPoint& P) const {
    Integer halfWidth = FHasHorz ? FAnchorWidth / 2 : FScreenSize.cx;
    Integer halfHeight = FHasVert ? FAnchorWidth / 2 : FScreenSize.cy;
    return std::abs(P.X - FOrigin.X) <= halfWidth && std::abs(P.Y - FOrigin.Y) <= halfHeight;
}

void TcxAutoScrollState::MoveTo(const TPoint& P) {
    // Coming back to the anchor pauses the scrolling without ending it, and FLeftNeutralZone stays
    // set.
    if (IsInNeutralZone(P)) {
        FDirection = dirNone;
        FSpeed = 0;
        return;
    }
    // Set once and not cleared here: AutoScrollContent uses it to tell a click from a drag when
    // the middle button is released.
    FLeftNeutralZone = true;
    Integer dx = P.X - FOrigin.X;
    Integer dy = P.Y - FOrigin.Y;
    // With both bars the longer offset picks the axis, and a tie goes to vertical. With one bar
    // that bar's axis is taken whatever the offsets are.
    bool vertical = !FHasHorz || (FHasVert && std::abs(dy) >= std::abs(dx));
    Integer distance = vertical ? std::abs(dy) : std::abs(dx);
    if (vertical)
        FDirection = dy < 0 ? dirUp : dirDown;
    else
        FDirection = dx < 0 ? dirLeft : dirRight;
    // Speed grows by one for every 5 pixels beyond the anchor's half width. With an anchor of 28,
    // a distance of 15 gives 1/5 + 1 = 1 and 24 gives 10/5 + 1 = 3. The lower bound matters when
    // the zone was left along the axis without a bar, where the distance can be 0 and the formula
    // negative.
    FSpeed = std::clamp<Integer>((distance - FAnchorWidth / 2) / 5 + 1, 1, kMaxSpeed);
}

// Tells whether the current timer tick should scroll one line. At kMaxSpeed the divisor is 1 and
// every tick scrolls; at speed 1 it is every kMaxSpeed-th tick. The divisor can't reach 0 because
// MoveTo caps the speed at kMaxSpeed.
bool TcxAutoScrollState::Tick() {
    ++FTickCount;
    // Speed 0 (the neutral zone) never scrolls: 13 ticks apart would still scroll.
    return FSpeed > 0 && FTickCount % (kMaxSpeed + 1 - FSpeed) == 0;
}

TCursor TcxAutoScrollState::Cursor() const {
    switch (FDirection) {
    case dirUp: return crcxUpScroll;
    case dirRight: return crcxRightScroll;
    case dirDown: return crcxDownScroll;
    case dirLeft: return crcxLeftScroll;
    default: break;
    }
    // No direction means the pointer is in the neutral zone, so the cursor shows which axes can
    // scroll instead.
    if (FHasHorz && FHasVert) return crcxFullScroll;
    return FHasHorz ? crcxHorScroll : crcxVerScroll;
}

namespace {

// Serves both as the size of the anchor window and as the width of the neutral zone, so scrolling
// starts about where the disc ends.
constexpr Integer kAutoScrollAnchorSize = 28;
// Milliseconds between ticks; together with the speed it sets the pace, since a tick scrolls one
// line at most.
constexpr UINT kAutoScrollTimerInterval = 20;

// Our own anchor picture: a disc with an arrow head for each direction that can scroll.
void DrawAutoScrollAnchor(HDC DC, bool AHasHorz, bool AHasVert) {
    const Integer size = kAutoScrollAnchorSize;
    HBRUSH face = CreateSolidBrush(ColorToRGB(clBtnFace));
    HBRUSH mark = CreateSolidBrush(ColorToRGB(clWindowText));
    TRect all{0, 0, size + 1, size + 1};
    FillRect(DC, &all, face);
    // The hollow brush lets Ellipse draw just the outline over the face colour already filled in.
    HGDIOBJ oldBrush = SelectObject(DC, GetStockObject(NULL_BRUSH));
    HPEN pen = CreatePen(PS_SOLID, 1, ColorToRGB(clWindowText));
    HGDIOBJ oldPen = SelectObject(DC, pen);
    Ellipse(DC, 0, 0, size, size);
    SelectObject(DC, mark);
    // With a size of 28 the centre is 14, so opposite arrows have their tips at 4 and 24 and their
    // bases at 9 and 19.
    const Integer c = size / 2, tip = 4, base = 9, half = 3;
    auto arrow = [&](TPoint a, TPoint b, TPoint d) {
        TPoint points[3] = {a, b, d};
        Polygon(DC, points, 3);
    };
    if (AHasVert) {
        arrow({c, tip}, {c - half, base}, {c + half, base});
        arrow({c, size - tip}, {c - half, size - base}, {c + half, size - base});
    }
    if (AHasHorz) {
        arrow({tip, c}, {base, c - half}, {base, c + half});
        arrow({size - tip, c}, {size - base, c - half}, {size - base, c + half});
    }
    TRect dot{c - 1, c - 1, c + 2, c + 2};
    FillRect(DC, &dot, mark);
    // The old objects go back first, because a pen or brush must not be deleted while it is
    // selected into a device context.
    SelectObject(DC, oldPen);
    SelectObject(DC, oldBrush);
    DeleteObject(pen);
    DeleteObject(mark);
    DeleteObject(face);
}

// Whether a message of the loop ends it; mouse buttons other than the middle one end it unseen.
bool IsAutoScrollEndingButton(UINT AMsg) {
    // The range covers presses, releases, double clicks and both wheels. A second middle press
    // therefore ends the loop too, while a middle release is left for the loop to judge.
    return AMsg >= WM_LBUTTONDOWN && AMsg <= WM_MOUSEHWHEEL && AMsg != WM_MOUSEMOVE && AMsg != WM_MBUTTONUP;
}

}  // namespace

// Returns a popup centred on the origin, or null if it can't be created, in which case auto-scroll
// runs without a picture. The caller has to destroy the window. An origin of (500, 300) puts its
// corner at (486, 286).
HWND TcxControl::CreateAutoScrollAnchor(const TPoint& AOrigin) {
    const Integer size = kAutoScrollAnchorSize;
    HWND anchor = CreateWindowEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, u"STATIC", nullptr, WS_POPUP, AOrigin.X - size / 2,
                                 AOrigin.Y - size / 2, size, size, Handle(), nullptr, nullptr, nullptr);
    if (!anchor) return nullptr;
    // The system owns the region once it has been set, so it isn't deleted here.
    SetWindowRgn(anchor, CreateEllipticRgn(0, 0, size + 1, size + 1), FALSE);
    // Shown without activation, so the focus stays where it was and key messages keep their
    // target.
    ShowWindow(anchor, SW_SHOWNOACTIVATE);
    HDC dc = GetDC(anchor);
    // The picture is drawn once, straight onto the window. It lasts because AutoScrollContent
    // keeps the anchor's paint messages from the STATIC class.
    DrawAutoScrollAnchor(dc, IsHorzScrollBarVisible(), IsVertScrollBarVisible());
    ReleaseDC(anchor, dc);
    return anchor;
}

// A middle press doesn't return until auto-scroll has ended, and the control may have been
// destroyed by then. Nothing may touch the object after that call.
void TcxControl::AfterMouseButtonDown(TMouseButton Button, Integer X, Integer Y) {
    if (Button == mbLeft) StartFrameworkDragOnPress(X, Y);
    if (Button == mbMiddle && UsesScrollBars() && (IsHorzScrollBarVisible() || IsVertScrollBarVisible()))
        AutoScrollContent();
}

// Runs its own message loop until the capture is lost, a button, wheel or Escape ends it, or the
// control goes away. Moves update the state, and timer ticks turn it into ScrollContent calls.
void TcxControl::AutoScrollContent() {
    FIsScrollingContent = true;
    TPoint origin = SafeGetCursorPos();
    TcxAutoScrollState state(origin, IsHorzScrollBarVisible(), IsVertScrollBarVisible(), kAutoScrollAnchorSize,
                             {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)});
    HWND anchor = CreateAutoScrollAnchor(origin);
    // A timer without a window posts its messages with a null window and the returned id, which is
    // what the loop checks for.
    UINT_PTR timer = SetTimer(nullptr, 0, kAutoScrollTimerInterval, nullptr);
    // The link's Ref turns null when the control is destroyed, which makes it the one way to ask
    // whether the members may still be used.
    TcxObjectLink* link = AddObjectLink(this);
    // Runs on every way out. The link is read before it is removed, the timer and anchor are
    // released even if the control is gone, and members are touched only while it lives.
    auto finish = Finally([&] {
        bool alive = link->Ref() != nullptr;
        RemoveObjectLink(link);
        KillTimer(nullptr, timer);
        if (anchor) DestroyWindow(anchor);
        if (!alive) return;
        if (HandleAllocated() && GetCapture() == handle_) ReleaseCapture();
        FIsScrollingContent = false;
    });
    ::SetCursor(Screen->Cursors(state.Cursor()));
    // Capture brings mouse messages from outside the window as well, and it doubles as the loop's
    // running condition: whoever takes it away stops the scrolling.
    SetCapture(Handle());
    TPoint lastPoint = origin;
    MSG msg;
    // The link must be tested first, since the other two conditions read the control.
    while (link->Ref() && HandleAllocated() && GetCapture() == handle_) {
        BOOL got = GetMessage(&msg, nullptr, 0, 0);
        if (got == -1) break;
        if (got == 0) {
            // WM_QUIT was taken from the queue here, so it is posted again for the outer message
            // loop to end on.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (msg.message == WM_PAINT && anchor && msg.hwnd == anchor) {
            // Marking the window as painted stops WM_PAINT from coming back endlessly, and
            // skipping dispatch keeps the drawn anchor intact.
            ValidateRect(anchor, nullptr);
            continue;
        }
        // Checked before dispatch, so the click or wheel turn that ends the scrolling does nothing
        // else.
        if (IsAutoScrollEndingButton(msg.message)) break;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
        // A dispatched handler may have destroyed the control, and the branches below call its
        // methods.
        if (!link->Ref()) break;
        if ((msg.message == WM_KEYDOWN || msg.message == WM_KEYUP) && msg.wParam == VK_ESCAPE) break;
        if (msg.message == WM_TIMER && msg.hwnd == nullptr && msg.wParam == timer) {
            if (state.Tick()) ScrollContent(state.Direction());
        } else if (msg.message == WM_MOUSEMOVE && (msg.pt.X != lastPoint.X || msg.pt.Y != lastPoint.Y)) {
            // Windows can send move messages without any movement, so the state is updated only
            // when the screen position differs.
            lastPoint = msg.pt;
            state.MoveTo(lastPoint);
            ::SetCursor(Screen->Cursors(state.Cursor()));
        } else if (msg.message == WM_MBUTTONUP && state.LeftNeutralZone()) {
            // A release before the pointer has ever left the zone counts as a click, and scrolling
            // goes on without the button held. After leaving the zone once, the release ends it.
            break;
        }
    }
}

// ---- Touch panning

void TcxControl::ScrollByGesture(Integer DeltaX, Integer DeltaY) {
    // Controls with pixel positions pan by exact pixels; the rest convert pixels to scroll bar
    // positions, axis by axis.
    if (auto* scrolling = dynamic_cast<IdxScrollingControl*>(this)) {
        TdxScrollHelper::GestureScroll(scrolling, DeltaX, DeltaY);
        return;
    }
    for (TScrollBarKind kind : {sbHorizontal, sbVertical}) {
        Integer delta = kind == sbHorizontal ? DeltaX : DeltaY;
        if (!CanPanByScrollBar(kind)) {
            PanWithoutScrollBar(kind, delta);
            continue;
        }
        IcxControlScrollBar* bar = kind == sbHorizontal ? GetHorzScrollBar() : GetVertScrollBar();
        if (!bar) continue;
        // Hidden or disabled bars can still be panned if the control pans by scroll data and that
        // data is valid.
        bool usable = (bar->GetVisible() && bar->GetEnabled()) ||
                      (UseScrollDataForGestures() && bar->GetData()->FIsValid);
        if (!usable) continue;
        (kind == sbHorizontal ? FGestureAccumulatedDelta.X : FGestureAccumulatedDelta.Y) += delta;
        DoGestureScrollStep(kind, DeltaX, DeltaY);
    }
}

// Turns the pixels gathered for one axis into whole scroll positions. The caller must already have
// added its delta to FGestureAccumulatedDelta and checked that the bar exists.
void TcxControl::DoGestureScrollStep(TScrollBarKind Kind, Integer DeltaX, Integer DeltaY) {
    IcxControlScrollBar* bar = Kind == sbHorizontal ? GetHorzScrollBar() : GetVertScrollBar();
    Integer minPos, maxPos, pageSize, position;
    if (UseScrollDataForGestures()) {
        const TcxScrollBarData& data = *bar->GetData();
        minPos = data.FMin, maxPos = data.FMax, pageSize = data.FPageSize, position = data.FPosition;
    } else {
        minPos = bar->GetMin(), maxPos = bar->GetMax(), pageSize = bar->GetPageSize(), position = bar->GetPosition();
    }
    Int64 largest64 = static_cast<Int64>(maxPos) + 1 - minPos - pageSize;
    // Content that fits on one page would give a limit below minPos. Raising it to minPos pins the
    // position there and keeps the later clamp's bounds in order.
    Integer largest = static_cast<Integer>(std::clamp<Int64>(largest64, minPos, INT32_MAX));
    TRect client = ClientBounds();
    Integer extent = Kind == sbHorizontal ? client.Width() : client.Height();
    // An extent of 300 pixels with a page of 20 gives 15 pixels per position; a page of 5 would
    // give 60 and is held to 30.
    constexpr Integer kMaxPixelsPerPosition = 30;
    // A page larger than the client extent would give 0: one pixel per position at least.
    Integer pixelsPerPosition =
        pageSize == 0 ? kMaxPixelsPerPosition : std::clamp<Integer>(extent / pageSize, 1, kMaxPixelsPerPosition);
    Integer& accumulated = Kind == sbHorizontal ? FGestureAccumulatedDelta.X : FGestureAccumulatedDelta.Y;
    Integer steps = accumulated / pixelsPerPosition;
    if (steps == 0) return;
    // The remainder stays for the next gesture message, so slow pans aren't lost. At 15 pixels per
    // position, 47 gives 3 steps and leaves 2; -47 gives -3 and leaves -2.
    accumulated %= pixelsPerPosition;
    // Subtracted because the content follows the finger: a pan to the right or down lowers the
    // position. The 64-bit step keeps the difference from overflowing.
    Integer newPosition = static_cast<Integer>(std::clamp<Int64>(static_cast<Int64>(position) - steps, INT32_MIN, INT32_MAX));
    // Has to come before the clamp, which would hide how far the pan went past the ends.
    CheckGestureOverpan(Kind, newPosition, minPos, largest, DeltaX, DeltaY);
    newPosition = std::clamp(newPosition, minPos, largest);
    SetGestureScrollPos(Kind, newPosition);
    Update();
}

bool TcxControl::IsPrimaryPanDirection(TScrollBarKind Kind) {
    TcxMouseWheelScrollingKind wheel = ReadMouseWheelScrollingKind();
    // When panning by scroll data, any wheel kind other than vertical makes the horizontal axis
    // primary, including none.
    if (UseScrollDataForGestures()) return (Kind == sbVertical) == (wheel == mwskVertical);
    bool visible = Kind == sbHorizontal ? IsHorzScrollBarVisible() : IsVertScrollBarVisible();
    if (!visible) return false;
    bool otherVisible = Kind == sbHorizontal ? IsVertScrollBarVisible() : IsHorzScrollBarVisible();
    TcxMouseWheelScrollingKind own = Kind == sbHorizontal ? mwskHorizontal : mwskVertical;
    // A visible bar is primary if the wheel drives its axis or if it is the only one showing.
    return wheel == own || !otherVisible;
}

// ---- Pixel-position scrolling

namespace {
constexpr Integer kScrollHelperLineStep = 10;
}

bool TdxScrollHelper::IsScrollDataValid(IdxScrollingControl* AControl) {
    return AControl->ReadControl()->HandleAllocated();
}

TSize TdxScrollHelper::GetClientSize(IdxScrollingControl* AControl) {
    TRect r = AControl->ReadControl()->ClientBounds();
    return {r.Width(), r.Height()};
}

void TdxScrollHelper::InitScrollBarsParameters(IdxScrollingControl* AControl) {
    TSize content = AControl->ReadContentSize();
    TSize client = GetClientSize(AControl);
    TcxControl* control = AControl->ReadControl();
    // Positions are pixels and the page is the client size. Content of 1000 in a client of 300
    // gives the range 0 to 999 with a last position of 700, the same limit ClampScrollHelperPos
    // uses.
    control->SetScrollBarInfo(sbHorizontal, 0, content.cx - 1, kScrollHelperLineStep, client.cx,
                              AControl->ReadLeftPos(), true, true);
    control->SetScrollBarInfo(sbVertical, 0, content.cy - 1, kScrollHelperLineStep, client.cy,
                              AControl->ReadTopPos(), true, true);
}

// AScrollPos is read for scTrack only, but is always set to the position that results.
void TdxScrollHelper::Scroll(IdxScrollingControl* AControl, TScrollBarKind AScrollBarKind, WORD AScrollCode,
                             Integer& AScrollPos) {
    bool horizontal = AScrollBarKind == sbHorizontal;
    TSize client = GetClientSize(AControl);
    Integer page = horizontal ? client.cx : client.cy;
    Integer current = horizontal ? AControl->ReadLeftPos() : AControl->ReadTopPos();
    Integer target;
    switch (AScrollCode) {
    case scLineUp: target = current - kScrollHelperLineStep; break;
    case scLineDown: target = current + kScrollHelperLineStep; break;
    case scPageUp: target = current - page; break;
    case scPageDown: target = current + page; break;
    case scTrack: target = AScrollPos; break;
    default: AScrollPos = current; return;
    }
    if (horizontal)
        SetLeftPos(AControl, target);
    else
        SetTopPos(AControl, target);
    // Read back because the setters clamp: from 695 with a limit of 700, a line down reports 700
    // and not 705.
    AScrollPos = horizontal ? AControl->ReadLeftPos() : AControl->ReadTopPos();
}

namespace {
Integer ClampScrollHelperPos(Integer AValue, Integer AContent, Integer AClient) {
    // The outer max matters when the content is smaller than the client: 200 in 300 gives -100,
    // which becomes 0.
    return std::max(0, std::min(AValue, AContent - AClient));
}
}  // namespace

void TdxScrollHelper::Refresh(IdxScrollingControl* AControl) {
    if (!IsScrollDataValid(AControl)) return;
    TcxControl* control = AControl->ReadControl();
    control->UpdateScrollBars();
    // Updating the bars can change the client size and with it the limits. This calls Refresh
    // again only if a position had to move, so the recursion ends once both fit.
    CheckPositions(AControl);
    control->Invalidate();
    control->Update();
}

bool TdxScrollHelper::WritePos(IdxScrollingControl* AControl, TScrollBarKind AKind, Integer AValue) {
    TSize content = AControl->ReadContentSize();
    TSize client = GetClientSize(AControl);
    bool horizontal = AKind == sbHorizontal;
    AValue = horizontal ? ClampScrollHelperPos(AValue, content.cx, client.cx)
                        : ClampScrollHelperPos(AValue, content.cy, client.cy);
    // Compared after clamping, so pushing against an end counts as no change and causes no
    // repaint.
    if (AValue == (horizontal ? AControl->ReadLeftPos() : AControl->ReadTopPos())) return false;
    if (horizontal)
        AControl->WriteLeftPos(AValue);
    else
        AControl->WriteTopPos(AValue);
    return true;
}

void TdxScrollHelper::SetPos(IdxScrollingControl* AControl, Integer X, Integer Y) {
    bool changed = WritePos(AControl, sbHorizontal, X);
    // WritePos stands to the left of the || so that it runs even when X has changed already. Both
    // axes are written before the single Refresh.
    changed = WritePos(AControl, sbVertical, Y) || changed;
    if (changed) Refresh(AControl);
}

void TdxScrollHelper::SetLeftPos(IdxScrollingControl* AControl, Integer AValue) {
    if (WritePos(AControl, sbHorizontal, AValue)) Refresh(AControl);
}

void TdxScrollHelper::SetTopPos(IdxScrollingControl* AControl, Integer AValue) {
    if (WritePos(AControl, sbVertical, AValue)) Refresh(AControl);
}

void TdxScrollHelper::CheckPositions(IdxScrollingControl* AControl) {
    // Writing the current positions back clamps them to the present sizes: at 700, content shrunk
    // to 800 in a client of 300 moves it to 500.
    SetPos(AControl, AControl->ReadLeftPos(), AControl->ReadTopPos());
}

void TdxScrollHelper::GestureScroll(IdxScrollingControl* AControl, Integer ADeltaX, Integer ADeltaY) {
    TcxControl* control = AControl->ReadControl();
    auto counts = [](IcxControlScrollBar* bar) { return bar && bar->GetVisible() && bar->GetEnabled(); };
    Integer dx = counts(control->HScrollBar()) ? ADeltaX : 0;
    Integer dy = counts(control->VScrollBar()) ? ADeltaY : 0;
    // Positions are pixels already, so no remainder has to be kept between messages.
    Integer x = AControl->ReadLeftPos() - dx;
    Integer y = AControl->ReadTopPos() - dy;
    TSize content = AControl->ReadContentSize();
    TSize client = GetClientSize(AControl);
    // Overpan is judged on the unclamped target; SetPos does the clamping afterwards.
    if (dx != 0) control->CheckGestureOverpan(sbHorizontal, x, 0, content.cx - client.cx, ADeltaX, ADeltaY);
    if (dy != 0) control->CheckGestureOverpan(sbVertical, y, 0, content.cy - client.cy, ADeltaX, ADeltaY);
    SetPos(AControl, x, y);
}
