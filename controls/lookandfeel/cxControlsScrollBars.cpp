// The control's own scroll bars: the windowed and drawn bars with their calculated data, the
// size grip, the manager of drawn bars, and the control's layout of its bars.

#include "controls/lookandfeel/cxControls.h"

#include "platform/ui/Forms.h"
#include "platform/win/Input.h"

#include <algorithm>

namespace {

// The bars' line and page steps are 16-bit: a larger page would wrap and scroll backwards.
TScrollBarInc ClampScrollBarIncrement(Integer AValue) {
    // A step of 0 becomes 1, so the bar still moves, and a page of 40000 becomes 32767.
    return static_cast<TScrollBarInc>(std::clamp<Integer>(AValue, 1, 32767));
}

bool IsScrollDataValid(const TcxScrollBarData& AData) {
    // Valid means that there is something to scroll: the page must be smaller than the number of
    // positions. For 0 to 99, a page of 99 is valid and a page of 100 is not. The arithmetic is
    // 64-bit because FMax - FMin + 1 can overflow an Integer. A position above FMax is not
    // rejected here.
    return AData.FMax >= AData.FMin &&
           static_cast<Int64>(AData.FPageSize) < static_cast<Int64>(AData.FMax) - AData.FMin + 1 &&
           AData.FPosition >= AData.FMin;
}

// A framework z-order request of a scroll-bar window: always above the control's own children.
void BringScrollBarWindowToTop(TWinControl* AControl) {
    // Without a handle there is no window to raise, and asking for Handle could create one too
    // early.
    if (AControl->HandleAllocated())
        SetWindowPos(AControl->Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_DEFERERASE);
}

// Range and steps only when there is something to scroll; enabled state and visibility always.
// Answers whether the visibility changed.
bool ApplyScrollBarData(IcxControlScrollBar& ABar, const TcxScrollBarData& AData, bool ARedraw) {
    // A bar shown disabled because its data is invalid keeps the range it had before; only its
    // enabled state and visibility change.
    if (AData.FVisible && AData.FIsValid) {
        ABar.SetScrollParams(AData.FMin, AData.FMax, AData.FPosition, AData.FPageSize, ARedraw);
        ABar.SetSmallChange(AData.FSmallChange);
        ABar.SetLargeChange(AData.FLargeChange);
    }
    ABar.SetEnabled(AData.FEnabled);
    if (ABar.GetVisible() == AData.FVisible) return false;
    ABar.SetVisible(AData.FVisible);
    return true;
}

}  // namespace

// ---- Windowed bar

TcxControlScrollBar::TcxControlScrollBar(TComponent* AOwner) : TcxScrollBar(AOwner) {
    // SetScrollBarInfo writes into this record and the bar itself stays as it is until ApplyData.
    // That lets the visibility be calculated in several passes without flicker.
    FData = std::make_unique<TcxScrollBarData>();
    SetColor(clBtnFace);
    TControlStyle style = ControlStyle();
    style.Exclude(csFramed);
    style.Include(csNoDesignVisible);
    SetControlStyle(style);
    SetTabStop(false);
    // Starts hidden; the first calculation by the control decides whether it is shown.
    SetVisible(false);
    SetParentShowHint(false);
    SetShowHint(true);
}

TcxControlScrollBar::~TcxControlScrollBar() = default;

void TcxControlScrollBar::ApplyData() {
    // The message goes out only when the visibility changed, so applying the same data again does
    // not repeat the window's show or hide handling.
    if (ApplyScrollBarData(*this, *FData, true)) Perform(CM_SHOWINGCHANGED, 0, 0);
}

void TcxControlScrollBar::BringToFront() { BringScrollBarWindowToTop(this); }

void TcxControlScrollBar::FocusParentOnPress() {
    TWinControl* parent = Parent();
    if (!parent) return;
    // A TcxControl decides for itself whether a click on its bar may take the focus. Any other
    // parent is focused whenever it can be.
    if (auto* control = dynamic_cast<TcxControl*>(parent)) {
        if (control->CanFocusOnScrollBarClick(this)) control->SetFocus();
    } else if (parent->CanFocus()) {
        parent->SetFocus();
    }
}

void TcxControlScrollBar::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        // Focusing the parent may free the bar (a form that closes on focus).
        TcxObjectLink* link = AddObjectLink(this);
        auto release = Finally([link] { RemoveObjectLink(link); });
        FocusParentOnPress();
        // The link's reference is empty once the bar has been destroyed, and the press is then
        // dropped. The link is a local variable, so reading it does not touch the bar.
        if (link->Ref()) TcxScrollBar::Dispatch(Message);
        return;
    }
    case CM_DESIGNHITTEST:
    // Both messages are answered with 1 and go no further, so the inherited handling does not see
    // them.
    case CM_HINTSHOW: Message.Result = 1; return;
    default: TcxScrollBar::Dispatch(Message); return;
    }
}

// ---- Drawn bar

TcxControlScrollBarHelper::TcxControlScrollBarHelper(TObject* AOwner) : TcxScrollBarHelper(AOwner) {
    FData = std::make_unique<TcxScrollBarData>();
}

TcxControlScrollBarHelper::~TcxControlScrollBarHelper() = default;

// Visible() is read before the data is applied. A bar that is hidden at that moment therefore
// takes its new range without being redrawn.
void TcxControlScrollBarHelper::ApplyData() { ApplyScrollBarData(*this, *FData, Visible()); }

void TcxControlScrollBarHelper::SetLeft(Integer Value) {
    TRect r = BoundsRect();
    // Moves the rectangle as a whole, keeping its size; SetWidth and SetHeight instead keep the
    // left or top edge and move the opposite one.
    OffsetRect(&r, Value - r.Left, 0);
    SetBoundsRect(r);
}

void TcxControlScrollBarHelper::SetTop(Integer Value) {
    TRect r = BoundsRect();
    OffsetRect(&r, 0, Value - r.Top);
    SetBoundsRect(r);
}

void TcxControlScrollBarHelper::SetWidth(Integer Value) {
    TRect r = BoundsRect();
    r.Right = r.Left + Value;
    SetBoundsRect(r);
}

void TcxControlScrollBarHelper::SetHeight(Integer Value) {
    TRect r = BoundsRect();
    r.Bottom = r.Top + Value;
    SetBoundsRect(r);
}

void TcxControlScrollBarHelper::Repaint() {
    TWinControl* owner = OwnerControl();
    // Draws straight onto the owner's window instead of waiting for a paint message. A bar in the
    // non-client area, or one whose owner has no window yet, is left to the inherited method,
    // since a client device context would not serve there.
    if (IsNonClient() || !owner || !owner->HandleAllocated()) {
        TcxScrollBarHelper::Repaint();
        return;
    }
    HDC dc = GetDC(owner->Handle());
    auto release = Finally([owner, dc] { ReleaseDC(owner->Handle(), dc); });
    Paint(dc);
}

// ---- Size grip

TcxSizeGrip::TcxSizeGrip(TComponent* AOwner) : TCustomControl(AOwner) {
    FLookAndFeel = std::make_unique<TcxLookAndFeel>(this);
    // The callback captures this, and the look-and-feel is a member of the grip, so it does not
    // outlive what it invalidates.
    FLookAndFeel->SetOnChanged([this](TcxLookAndFeel*, TcxLookAndFeelValues) { Invalidate(); });
    SetColor(clBtnFace);
    TControlStyle style = ControlStyle();
    style.Include(csNoDesignVisible);
    SetControlStyle(style);
}

TcxSizeGrip::~TcxSizeGrip() = default;

void TcxSizeGrip::BringToFront() { BringScrollBarWindowToTop(this); }

void TcxSizeGrip::Paint() {
    TCustomControl::Canvas()->Brush()->SetColor(FLookAndFeel->Painter()->DefaultSizeGripAreaColor());
    TCustomControl::Canvas()->FillRect(ClientRect());
}

void TcxSizeGrip::Dispatch(TMessage& Message) {
    if (Message.Msg == WM_ERASEBKGND) {
        // Reports the background as erased without erasing it. Paint fills the whole client area,
        // so a separate erase would only add flicker.
        Message.Result = 1;
        return;
    }
    TCustomControl::Dispatch(Message);
}

// ---- Manager of drawn bars

TcxControlScrollBarsManager::TcxControlScrollBarsManager(TcxControl* AOwner) : FOwner(AOwner) {}

// The manager is registered as the caller of mouse tracking, which must not keep a pointer to it
// after destruction.
TcxControlScrollBarsManager::~TcxControlScrollBarsManager() { EndMouseTracking(this); }

TcxControlScrollBarHelper* TcxControlScrollBarsManager::ScrollBarAt(const TPoint& P) {
    // Searches from the last registered bar back, so that one wins where bars overlap. Hidden and
    // disabled bars are passed over and cannot become hot.
    for (auto it = FScrollBars.rbegin(); it != FScrollBars.rend(); ++it) {
        TRect r = (*it)->BoundsRect();
        if ((*it)->Visible() && (*it)->Enabled() && PtInRect(&r, P)) return *it;
    }
    return nullptr;
}

void TcxControlScrollBarsManager::SetHotScrollBar(TcxControlScrollBarHelper* Value) {
    // The hot bar is the one under the mouse, and mouse events go to it. Setting the same bar
    // again does nothing, so it gets one MouseEnter and one MouseLeave per visit.
    if (FHotScrollBar == Value) return;
    if (FHotScrollBar) {
        FHotScrollBar->MouseLeave(nullptr);
        // Tracking is tied to the rectangle of one bar, so it ends for the old bar before it
        // begins for the new one.
        EndMouseTracking(this);
    }
    FHotScrollBar = Value;
    if (FHotScrollBar) {
        FHotScrollBar->MouseEnter(nullptr);
        BeginMouseTracking(FOwner, FHotScrollBar->BoundsRect(), this);
    }
}

bool TcxControlScrollBarsManager::HandleMouseMove(const TPoint& P, TShiftState Shift) {
    // The control holds the capture for a drag of its own, not for a bar. Its mouse moves must
    // reach it even when they cross a bar.
    if (FOwner->HandleAllocated() && GetCapture() == FOwner->Handle() && !FIsCapture) return false;
    // During a drag the hot bar stays fixed, so the thumb goes on following a mouse that has left
    // the bar's rectangle.
    if (!FIsCapture) SetHotScrollBar(ScrollBarAt(P));
    bool handled;
    if (FHotScrollBar) {
        FHotScrollBar->MouseMove(Shift, P.X, P.Y);
        handled = true;
    } else {
        handled = FOwner->IsPointOnSizeGrip(P);
    }
    if (handled && Application) Application->CancelHint();
    return handled;
}

bool TcxControlScrollBarsManager::HandleMouseDown(const TPoint& P, TMouseButton Button, TShiftState Shift) {
    // A press on the grip is consumed without any action, so the control does not take it for a
    // click on its content.
    if (FOwner->IsPointOnSizeGrip(P)) return true;
    // Relies on an earlier mouse move having chosen the hot bar; the point of the press is not
    // searched again.
    if (!FHotScrollBar) return false;
    if (FHotScrollBar->Enabled() && Button == mbLeft) {
        FHotScrollBar->MouseDown(Button, Shift, P.X, P.Y);
        // Set before SetCapture so that HandleMouseMove recognises the capture as the manager's
        // own and passes moves on to the bar.
        FIsCapture = true;
        SetCapture(FOwner->Handle());
        if (FOwner->CanFocusOnMouseDown(P.X, P.Y)) FOwner->SetFocus();
    }
    // Other buttons over a hot bar are consumed as well, though the bar does not hear of them.
    return true;
}

bool TcxControlScrollBarsManager::HandleMouseUp(const TPoint& P, TMouseButton Button, TShiftState Shift) {
    if (!FIsCapture) return false;
    if (FHotScrollBar) FHotScrollBar->MouseUp(Button, Shift, P.X, P.Y);
    // Cleared before ReleaseCapture, because releasing sends WM_CAPTURECHANGED at once and
    // HandleMessage then runs inside this call.
    FIsCapture = false;
    ReleaseCapture();
    return true;
}

bool TcxControlScrollBarsManager::HandleMessage(TMessage& Message) {
    UINT msg = Message.Msg;
    bool isMouse = (msg >= WM_MOUSEMOVE && msg <= WM_MBUTTONDBLCLK) || msg == WM_CAPTURECHANGED;
    // With no bars registered and no drag running, mouse moves alone go on: they must still find
    // the size grip and drop a stale hot bar.
    if (!isMouse || (FScrollBars.empty() && !FIsCapture && msg != WM_MOUSEMOVE)) return false;
    if (msg == WM_CAPTURECHANGED) {
        // The capture is lost or released, so the drag ends and the bar is told to cancel. The
        // answer is false to let the control handle the message too.
        FIsCapture = false;
        if (FHotScrollBar) FHotScrollBar->CancelMode();
        return false;
    }
    // Past 32,768 pixels the 16-bit coordinates of the message wrap; the cursor does not.
    TPoint p = MessagePoint(Message);
    if (FOwner->Width() > 32768 || FOwner->Height() > 32768) p = FOwner->ScreenToClient(SafeGetCursorPos());
    TShiftState shift = KeysToShiftState(Message.WParam);
    TMouseButton button = mbMiddle;
    if (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK || msg == WM_LBUTTONUP) button = mbLeft;
    if (msg == WM_RBUTTONDOWN || msg == WM_RBUTTONDBLCLK || msg == WM_RBUTTONUP) button = mbRight;
    switch (msg) {
    case WM_MOUSEMOVE: return HandleMouseMove(p, shift);
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: return HandleMouseUp(p, button, shift);
    // The remaining mouse messages are presses and double clicks, so a double click on a bar acts
    // as one more press.
    default: return HandleMouseDown(p, button, shift);
    }
}

bool TcxControlScrollBarsManager::IsScrollBarsArea(const TPoint& APoint) {
    // Unlike ScrollBarAt, this counts disabled bars too: the place still belongs to the bars even
    // when they do not react.
    return std::any_of(FScrollBars.begin(), FScrollBars.end(), [&](TcxControlScrollBarHelper* bar) {
        TRect r = bar->BoundsRect();
        return bar->Visible() && PtInRect(&r, APoint);
    });
}

void TcxControlScrollBarsManager::Paint(TcxCanvas* ACanvas) {
    for (TcxControlScrollBarHelper* bar : FScrollBars) {
        if (!bar->Visible() || !ACanvas->RectVisible(bar->BoundsRect())) continue;
        bar->Paint(ACanvas);
        // Once a bar is drawn its rectangle leaves the clip region, so content painted afterwards
        // on the same canvas cannot cover it.
        ACanvas->ExcludeClipRect(bar->BoundsRect());
    }
}

void TcxControlScrollBarsManager::RegisterScrollBar(TcxControlScrollBarHelper* AScrollBar) {
    // Registering the same bar twice has no effect, so one removal is enough to take it off the
    // list.
    if (std::find(FScrollBars.begin(), FScrollBars.end(), AScrollBar) == FScrollBars.end())
        FScrollBars.push_back(AScrollBar);
}

void TcxControlScrollBarsManager::UnRegisterScrollBar(TcxControlScrollBarHelper* AScrollBar) {
    // The hot bar is let go before it leaves the list; otherwise the next mouse event would go to
    // a pointer that is no longer registered.
    if (FHotScrollBar == AScrollBar) SetHotScrollBar(nullptr);
    std::erase(FScrollBars, AScrollBar);
}

void TcxControlScrollBarsManager::MouseLeftArea() { SetHotScrollBar(nullptr); }

bool TcxControlScrollBarsManager::IsPointInCaller(const TPoint& APoint) {
    // While a bar is dragged every point counts as inside, so tracking does not report that the
    // mouse has left.
    if (FIsCapture) return true;
    if (!FHotScrollBar) return false;
    TRect r = FHotScrollBar->BoundsRect();
    return PtInRect(&r, APoint);
}

// ---- The pair of bars with the grip

TcxControlCustomScrollBars::TcxControlCustomScrollBars(TcxControl* AOwner) : FOwner(AOwner) {}

TcxControlCustomScrollBars::~TcxControlCustomScrollBars() = default;

void TcxControlCustomScrollBars::CreateAllScrollBars() {
    FHScrollBar = CreateScrollBar(sbHorizontal);
    FVScrollBar = CreateScrollBar(sbVertical);
    FSizeGrip = CreateSizeGrip();
}

void TcxControlCustomScrollBars::DestroyAllScrollBars() {
    // Works on the addresses of the fields so that each can be cleared after its object is freed.
    // A second call then finds nothing to do, and a pair that was only partly created is handled
    // as well.
    for (TObject** bar : {&FSizeGrip, &FVScrollBar, &FHScrollBar}) {
        if (*bar) (*bar)->Free();
        *bar = nullptr;
    }
}

IcxControlScrollBar* TcxControlCustomScrollBars::ScrollBarOfKind(TScrollBarKind Kind) {
    return dynamic_cast<IcxControlScrollBar*>(Kind == sbHorizontal ? FHScrollBar : FVScrollBar);
}

void TcxControlCustomScrollBars::ApplyScrollBarsData() {
    for (TScrollBarKind kind : {sbHorizontal, sbVertical})
        if (IcxControlScrollBar* bar = ScrollBarOfKind(kind)) bar->ApplyData();
}

bool TcxControlCustomScrollBars::IsScrollBarVisible(TScrollBarKind Kind) {
    IcxControlScrollBar* bar = ScrollBarOfKind(Kind);
    if (!bar) return false;
    // During a calculation the answer comes from the pending data, so each pass sees the result of
    // the one before it although the bars on screen have not changed. At other times it is the
    // real state of the bar.
    return FCalculating ? bar->GetData()->FVisible : bar->GetVisible();
}

void TcxControlCustomScrollBars::ScrollBarScroll(TObject* Sender, WORD ScrollCode, Integer& ScrollPos) {
    // Turns the event of either bar into one call on the control, with the bar's kind as the
    // direction. ScrollPos is passed by reference, so a position corrected by the control gets
    // back to the bar.
    if (auto* bar = dynamic_cast<IcxControlScrollBar*>(Sender)) FOwner->HandleScroll(bar->GetKind(), ScrollCode, ScrollPos);
}

// ---- Windowed pair

TcxControlWindowedScrollBars::TcxControlWindowedScrollBars(TcxControl* AOwner) : TcxControlCustomScrollBars(AOwner) {
    // Done here and not in the base constructor, where virtual calls would not yet reach the
    // CreateScrollBar and CreateSizeGrip of this class.
    Initialize();
}

// The bars must be freed at this level, while the object is still a windowed pair; by the time the
// base destructor runs, the overrides of this class no longer apply.
TcxControlWindowedScrollBars::~TcxControlWindowedScrollBars() { DestroyAllScrollBars(); }

TObject* TcxControlWindowedScrollBars::CreateScrollBar(TScrollBarKind Kind) {
    // Created without an owner: the pair alone frees the bar, in DestroyAllScrollBars. The scroll
    // handler below captures the pair and therefore relies on the bar not outliving it.
    auto* bar = FOwner->ReadScrollBarClass(Kind)->Create<TcxControlScrollBar>(nullptr);
    bar->SetKind(Kind);
    bar->SetOnScroll([this](TObject* Sender, WORD ScrollCode, Integer& ScrollPos) {
        ScrollBarScroll(Sender, ScrollCode, ScrollPos);
    });
    // The bar follows the control's look-and-feel, so a style change there reaches it without
    // further code.
    bar->LookAndFeel()->SetMasterLookAndFeel(FOwner->ReadScrollBarsLookAndFeel());
    TControlStyle style = bar->ControlStyle();
    style.Include(csReplicatable);
    bar->SetControlStyle(style);
    return bar;
}

TObject* TcxControlWindowedScrollBars::CreateSizeGrip() {
    auto* grip = FOwner->ReadSizeGripClass()->Create<TcxSizeGrip>(nullptr);
    grip->LookAndFeel()->SetMasterLookAndFeel(FOwner->ReadScrollBarsLookAndFeel());
    TControlStyle style = grip->ControlStyle();
    style.Include(csReplicatable);
    grip->SetControlStyle(style);
    return grip;
}

// The owner's look-and-feel, which the bars follow, goes with the owner: the bars go first.
void TcxControlWindowedScrollBars::DestroyAllScrollBars() { TcxControlCustomScrollBars::DestroyAllScrollBars(); }

void TcxControlWindowedScrollBars::InitScrollBarWindows() {
    for (TWinControl* window : {static_cast<TWinControl*>(HScrollBarControl()),
                                static_cast<TWinControl*>(VScrollBarControl()),
                                static_cast<TWinControl*>(SizeGripControl())}) {
        // The parent has to be set first, since a child window cannot be created without a parent
        // window.
        window->SetParent(FOwner);
        window->HandleNeeded();
    }
}

bool TcxControlWindowedScrollBars::CheckScrollBarSize(TScrollBarKind Kind) {
    TcxControlScrollBar* bar = Kind == sbHorizontal ? HScrollBarControl() : VScrollBarControl();
    if (Kind == sbHorizontal) {
        Integer size = GetSystemMetrics(SM_CYHSCROLL);
        // Compares only the thickness, as the length comes from the layout. True tells
        // RecheckScrollBarsSize that the client area has to be computed again.
        if (bar->Height() == size) return false;
        bar->SetHeight(size);
    } else {
        Integer size = GetSystemMetrics(SM_CXVSCROLL);
        if (bar->Width() == size) return false;
        bar->SetWidth(size);
    }
    return true;
}

void TcxControlWindowedScrollBars::SetSizeGripVisible(bool Value) { SizeGripControl()->SetVisible(Value); }

std::vector<TWinControl*> TcxControlWindowedScrollBars::VisibleWindows() {
    std::vector<TWinControl*> result;
    for (TWinControl* window : {static_cast<TWinControl*>(HScrollBarControl()),
                                static_cast<TWinControl*>(VScrollBarControl()),
                                static_cast<TWinControl*>(SizeGripControl())})
        if (window->Visible()) result.push_back(window);
    return result;
}

void TcxControlWindowedScrollBars::ArrangeZOrder() {
    for (TWinControl* window : VisibleWindows()) window->BringToFront();
}

void TcxControlWindowedScrollBars::SetScrollBarsBounds() {
    TRect r;
    if (HScrollBarControl()->Visible()) {
        FOwner->ReadHScrollBarBounds(r);
        // The qualified name calls the TControl version directly, past any override in the bar
        // classes.
        HScrollBarControl()->TControl::SetBoundsRect(r);
    }
    if (VScrollBarControl()->Visible()) {
        FOwner->ReadVScrollBarBounds(r);
        VScrollBarControl()->TControl::SetBoundsRect(r);
    }
    if (SizeGripControl()->Visible()) {
        FOwner->ReadSizeGripBounds(r);
        SizeGripControl()->SetBoundsRect(r);
    }
}

namespace {
// Reaches the framework's protected state update of a window the bars do not descend from.
struct TcxWindowStateAccess : TWinControl {
    using TWinControl::UpdateControlState;
};
}  // namespace

void TcxControlWindowedScrollBars::UpdateWindowsState() {
    // A using-declaration keeps the member in its original class, so the pointer has the type of a
    // TWinControl member and fits each window without a cast to the helper struct.
    for (TWinControl* window : VisibleWindows()) (window->*(&TcxWindowStateAccess::UpdateControlState))();
}

void TcxControlWindowedScrollBars::Invalidate() {
    for (TWinControl* window : VisibleWindows()) window->Invalidate();
}

bool TcxControlWindowedScrollBars::IsOwnControl(TControl* AControl) {
    return AControl && (AControl == HScrollBarControl() || AControl == VScrollBarControl() ||
                        AControl == SizeGripControl());
}

// ---- The control's side

void TcxControl::CreateMainScrollBars() {
    // A window can be created again during a control's life. The existing pair is kept then, with
    // the data already set in it.
    if (FMainScrollBars) return;
    FMainScrollBars.reset(ReadMainScrollBarsClass()->Create<TcxControlCustomScrollBars>(this));
}

void TcxControl::DestroyMainScrollBars() { FMainScrollBars.reset(); }

TClass TcxControl::ReadMainScrollBarsClass() { return TcxControlWindowedScrollBars::StaticClass(); }
TClass TcxControl::ReadScrollBarClass(TScrollBarKind) { return TcxControlScrollBar::StaticClass(); }
TClass TcxControl::ReadSizeGripClass() { return TcxSizeGrip::StaticClass(); }

void TcxControl::CreateWnd() {
    // Asked here rather than at construction, where a descendant's answer is not yet heard.
    if (HasDragImages()) controlStyle_.Include(csDisplayDragImage);
    // The control's own window has to exist before the bars, which are created as its children.
    TCustomControl::CreateWnd();
    InitScrollBarControls();
}

void TcxControl::InitScrollBarControls() {
    // A control that has stopped using bars loses the pair the next time its window is created.
    if (!UsesScrollBars()) {
        DestroyMainScrollBars();
        return;
    }
    CreateMainScrollBars();
    // The order matters: windows first, then their thickness, and the calculation last, because it
    // takes the room for the bars from that thickness.
    FMainScrollBars->InitScrollBarWindows();
    RecheckScrollBarsSize();
    UpdateScrollBars();
}

IcxControlScrollBar* TcxControl::GetHorzScrollBar() {
    return FMainScrollBars ? FMainScrollBars->ScrollBarOfKind(sbHorizontal) : nullptr;
}

IcxControlScrollBar* TcxControl::GetVertScrollBar() {
    return FMainScrollBars ? FMainScrollBars->ScrollBarOfKind(sbVertical) : nullptr;
}

bool TcxControl::IsHorzScrollBarVisible() {
    return FMainScrollBars && FMainScrollBars->IsScrollBarVisible(sbHorizontal);
}

bool TcxControl::IsVertScrollBarVisible() {
    return FMainScrollBars && FMainScrollBars->IsScrollBarVisible(sbVertical);
}

bool TcxControl::IsScrollBarControl(TControl* AControl) {
    return FMainScrollBars && FMainScrollBars->IsOwnControl(AControl);
}

bool TcxControl::IsPointOnScrollBars(const TPoint& P) {
    return (FScrollBarsManager && FScrollBarsManager->IsScrollBarsArea(P)) || IsPointOnSizeGrip(P);
}

bool TcxControl::IsPointOnSizeGrip(const TPoint& P) {
    return FMainScrollBars && FMainScrollBars->IsSizeGripPoint(P);
}

bool TcxControl::ScrollBarsHoldCapture() { return FScrollBarsManager && FScrollBarsManager->IsCapture(); }

void TcxControl::SetScrollBars(TScrollStyle Value) {
    if (FScrollBars == Value) return;
    FScrollBars = Value;
    UpdateScrollBars();
}

void TcxControl::SetScrollBarInfo(TScrollBarKind AScrollBarKind, Integer AMin, Integer AMax, Integer AStep,
                                  Integer APage, Integer APos, bool AAllowShow, bool AAllowHide) {
    IcxControlScrollBar* bar = AScrollBarKind == sbHorizontal ? GetHorzScrollBar() : GetVertScrollBar();
    // Does nothing before the pair exists, so a call made that early leaves no trace and must be
    // repeated later.
    if (!bar) return;
    // Changes the bar's data only; ApplyData carries it to the bar. Without permission to show,
    // the bar is hidden. With something to scroll it is shown enabled. Otherwise it is hidden if
    // that is allowed and shown disabled if not: for 0 to 99 with a page of 100, AAllowHide
    // decides between the two.
    TcxScrollBarData& data = *bar->GetData();
    data.FPageSize = APage;
    data.FMin = AMin;
    data.FMax = AMax;
    data.FSmallChange = ClampScrollBarIncrement(AStep);
    // The step sizes are clamped, but FPageSize above keeps the full page, which the validity test
    // needs.
    data.FLargeChange = ClampScrollBarIncrement(APage);
    data.FPosition = APos;
    data.FIsValid = IsScrollDataValid(data);
    bool allowed = FScrollBars == ssBoth ||
                   FScrollBars == (AScrollBarKind == sbHorizontal ? ssHorizontal : ssVertical);
    data.FAllowShow = allowed && AAllowShow;
    data.FAllowHide = AAllowHide;
    if (!data.FAllowShow) {
        data.FVisible = false;
    } else if (data.FIsValid) {
        data.FEnabled = true;
        data.FVisible = true;
    } else if (AAllowHide) {
        data.FVisible = false;
    } else {
        data.FEnabled = false;
        data.FVisible = true;
    }
}

void TcxControl::LockScrollBars() {
    // Only the outermost lock clears the flag; an inner one would lose an update requested since
    // then.
    if (FScrollBarsLockCount == 0) FScrollBarsUpdateNeeded = false;
    ++FScrollBarsLockCount;
}

void TcxControl::UnlockScrollBars() {
    // An unlock without a matching lock is ignored, so the count cannot fall below zero.
    if (FScrollBarsLockCount == 0) return;
    // Requests made while locked are merged into one update when the last lock goes. Nothing is
    // calculated if none was made.
    if (--FScrollBarsLockCount == 0 && FScrollBarsUpdateNeeded) UpdateScrollBars();
}

void TcxControl::UpdateScrollBars() {
    if (!CanUpdateScrollBars() || !FMainScrollBars) return;
    if (FScrollBarsLockCount > 0)
        FScrollBarsUpdateNeeded = true;
    else
        CalculateScrollBars();
}

void TcxControl::UpdateScrollBarControls() {
    if (FMainScrollBars) FMainScrollBars->UpdateWindowsState();
}

void TcxControl::LayOutScrollBars() {
    if (FMainScrollBars) FMainScrollBars->SetScrollBarsBounds();
}

void TcxControl::BringScrollBarsToFront() {
    if (FMainScrollBars) FMainScrollBars->ArrangeZOrder();
}

void TcxControl::ReadHScrollBarBounds(TRect& R) {
    R = ClientBounds();
    // The bar lies just below the client area and is as wide as it. A client area of (0, 0, 83,
    // 83) and a height of 17 give (0, 83, 83, 100). The vertical bar is placed beside the right
    // edge in the same way.
    R.Top = R.Bottom;
    R.Bottom = R.Top + HScrollBarHeight();
}

void TcxControl::ReadVScrollBarBounds(TRect& R) {
    R = ClientBounds();
    R.Left = R.Right;
    R.Right = R.Left + VScrollBarWidth();
}

void TcxControl::ReadSizeGripBounds(TRect& R) {
    TRect h, v;
    ReadHScrollBarBounds(h);
    ReadVScrollBarBounds(v);
    // The corner between the bars: left and width come from the vertical bar, top and height from
    // the horizontal one. With 17-pixel bars beside a client area of 83 by 83 this is (83, 83,
    // 100, 100).
    R = TRect{v.Left, h.Top, v.Left + v.Width(), h.Top + h.Height()};
}

// Computes until a pass leaves both visibilities as it found them.
void TcxControl::CalculateScrollBarsVisibility() {
    // ComputeScrollBarsParameters may lead back here; the pass already running then continues
    // alone.
    if (FMainScrollBars->Calculating()) return;
    FMainScrollBars->SetCalculating(true);
    auto clear = Finally([this] { FMainScrollBars->SetCalculating(false); });
    // Starts from the largest possible client area, so a bar appears only when it is needed. Take
    // a control of 100 by 100 with 17-pixel bars and content of 100 by 200. The first pass shows
    // the vertical bar, the second finds 83 pixels of width for 100 and shows the horizontal one,
    // and the third changes nothing and ends the loop.
    GetHorzScrollBar()->GetData()->FVisible = false;
    GetVertScrollBar()->GetData()->FVisible = false;
    // A descendant whose ranges answer each other's bars in a cycle would never settle: the
    // passes stop after a few rounds with the last answer.
    constexpr int kMaxVisibilityPasses = 8;
    bool h, v;
    int pass = 0;
    do {
        h = IsHorzScrollBarVisible();
        v = IsVertScrollBarVisible();
        ComputeScrollBarsParameters();
    } while ((h != IsHorzScrollBarVisible() || v != IsVertScrollBarVisible()) && ++pass < kMaxVisibilityPasses);
    ExpandScrollPages();
}

// Two bars shown only because each takes the other's room both go when the pages take that room
// back.
void TcxControl::ExpandScrollPages() {
    TcxScrollBarData* h = GetHorzScrollBar()->GetData();
    TcxScrollBarData* v = GetVertScrollBar()->GetData();
    auto expandable = [](const TcxScrollBarData* d) { return d->FVisible && d->FEnabled && d->FAllowHide; };
    // Both bars must be on display, enabled and allowed to hide; if one has to stay, the other
    // cannot count on its room.
    if (!expandable(h) || !expandable(v)) return;
    auto fits = [](const TcxScrollBarData* d, Integer AExtra) {
        return static_cast<Int64>(AExtra) + d->FPageSize >= static_cast<Int64>(d->FMax) - d->FMin + 1;
    };
    // With 0 to 94, a page of 83 and a bar of 17, the enlarged page of 100 covers all 95 positions
    // and the bar is not needed. Both directions are tested before anything changes, since
    // removing one bar alone would not be justified.
    if (!CanExpandScrollPage(sbHorizontal) || !fits(h, VScrollBarWidth())) return;
    if (!CanExpandScrollPage(sbVertical) || !fits(v, HScrollBarHeight())) return;
    // Both new pages are computed before the first call below, as hiding one bar may change the
    // size reported for it.
    Integer hPage = h->FPageSize + VScrollBarWidth();
    Integer vPage = v->FPageSize + HScrollBarHeight();
    // The enlarged page makes the data invalid, and with FAllowHide set, SetScrollBarInfo then
    // hides the bar.
    SetScrollBarInfo(sbHorizontal, h->FMin, h->FMax, h->FSmallChange, hPage, h->FPosition, h->FAllowShow,
                     h->FAllowHide);
    SetScrollBarInfo(sbVertical, v->FMin, v->FMax, v->FSmallChange, vPage, v->FPosition, v->FAllowShow,
                     v->FAllowHide);
}

void TcxControl::DisableOscillatingScrollBar(IcxControlScrollBar* ABar, bool AInitialVisible) {
    // A bar that already has its initial visibility took no part in the cycle and is left alone.
    if (ABar->GetVisible() == AInitialVisible) return;
    ABar->SetEnabled(false);
    ABar->SetVisible(true);
}

void TcxControl::SettleScrollBarsVisibility(bool ANested) {
    CalculateScrollBarsVisibility();
    // Only a nested pass can have come full circle. If the bars were hidden at first, the outer
    // pass showed one and this pass wants to hide it again, the two would alternate without end.
    FIsInitialScrollBarsParams = ANested &&
                                 GetHorzScrollBar()->GetData()->FVisible == FInitialHScrollBarVisible &&
                                 GetVertScrollBar()->GetData()->FVisible == FInitialVScrollBarVisible;
    if (FIsInitialScrollBarsParams) {
        // Back where the outermost pass began: showing the bar disabled ends the show/hide cycle.
        DisableOscillatingScrollBar(GetHorzScrollBar(), FInitialHScrollBarVisible);
        DisableOscillatingScrollBar(GetVertScrollBar(), FInitialVScrollBarVisible);
    } else {
        FMainScrollBars->ApplyScrollBarsData();
    }
}

void TcxControl::CalculateScrollBars() {
    // A change of visibility changes the client area, which can change the ranges again, so this
    // method runs nested through BoundsChanged. The outermost call records the visibility it began
    // with, and the nested ones compare against it to detect a cycle.
    bool nested = FUpdatingScrollBars;
    if (!nested) {
        FInitialHScrollBarVisible = IsHorzScrollBarVisible();
        FInitialVScrollBarVisible = IsVertScrollBarVisible();
    }
    FUpdatingScrollBars = true;
    auto restore = Finally([this, nested] {
        // A nested call leaves the flag set for the call around it. Only the outermost one ends
        // the update and forgets that a cycle was found.
        FUpdatingScrollBars = nested;
        if (!nested) FIsInitialScrollBarsParams = false;
    });
    bool hBefore = IsHorzScrollBarVisible();
    bool vBefore = IsVertScrollBarVisible();
    // Once a cycle has been ended, further nested calls skip the calculation, which would hide the
    // bar again, and go on to the layout.
    if (!FIsInitialScrollBarsParams) SettleScrollBarsVisibility(nested);
    if (hBefore != IsHorzScrollBarVisible() || vBefore != IsVertScrollBarVisible()) {
        // Runs the next pass nested, with the client area the new visibility leaves.
        BoundsChanged();
        // The nested pass has already placed the bars and the grip for the final client area, so
        // the outer one must not repeat it with older results.
        return;
    }
    FMainScrollBars->SetSizeGripVisible(NeedsSizeGrip());
    LayOutScrollBars();
    if (NeedsScrollBarsOnTop()) BringScrollBarsToFront();
}

void TcxControl::RecheckScrollBarsSize() {
    if (!UsesScrollBars() || !FMainScrollBars) return;
    TScrollStyle toCheck = ReadScrollBarsToCheck();
    bool changed = false;
    if (toCheck == ssHorizontal || toCheck == ssBoth) changed |= FMainScrollBars->CheckScrollBarSize(sbHorizontal);
    if (toCheck == ssVertical || toCheck == ssBoth) changed |= FMainScrollBars->CheckScrollBarSize(sbVertical);
    // One call after both checks, so a change of both thicknesses causes a single new layout.
    if (changed) BoundsChanged();
}

void TcxControl::DrawScrollBars(TcxCanvas* ACanvas) {
    FScrollBarsManager->Paint(ACanvas);
    if (FMainScrollBars) FMainScrollBars->DrawSizeGrip(ACanvas);
}
