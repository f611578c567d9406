// The library's base windowed control: creation and destruction, the window procedure, mouse,
// focus, keys, context menu, cursor and the library drag state.
#include "controls/lookandfeel/cxControls.h"

#include "platform/ui/Forms.h"

#include <algorithm>

// ---- TcxDragAndDropObject

TcxDragAndDropObject::TcxDragAndDropObject(TcxControl* AControl)
    : FCanvas(AControl ? AControl->Canvas() : nullptr), FControl(AControl) {}

// The flag is stored before DirtyStateChanged runs, so an override of that hook reads the new
// value. Setting the same value again does not call it.
void TcxDragAndDropObject::SetDirty(bool Value) {
    if (FDirty == Value) return;
    FDirty = Value;
    DirtyStateChanged();
}

TPoint TcxDragAndDropObject::ReadClientCursorPos() { return FControl->ScreenToClient(SafeGetCursorPos()); }

TCursor TcxDragAndDropObject::ReadDragCursor(bool Accepted) { return Accepted ? crDrag : crNoDrop; }

// Accepted is taken as the caller left it and only picks the cursor. MouseMove starts each step
// with false, so without an override that sets it the cursor is crNoDrop.
void TcxDragAndDropObject::DragAndDropMoved(const TPoint&, bool& Accepted) {
    SetDirty(false);
    Screen->SetCursor(ReadDragCursor(Accepted));
}

void TcxDragAndDropObject::DragAndDropEnded(bool) { SetDirty(true); }

void TcxDragAndDropObject::DoBeginDragAndDrop() {
    CurMousePos = ReadClientCursorPos();
    // Both positions start equal, so a distance taken from the previous position begins at the
    // point where the drag started.
    PrevMousePos = CurMousePos;
    DragAndDropStarted();
}

void TcxDragAndDropObject::DoDragAndDrop(const TPoint& P, bool& Accepted) {
    // The old position must be saved before it is overwritten. After a start at (10, 10), a move
    // to (14, 12) leaves PrevMousePos at (10, 10) and CurMousePos at (14, 12) when
    // DragAndDropMoved runs.
    PrevMousePos = CurMousePos;
    CurMousePos = P;
    DragAndDropMoved(P, Accepted);
}

// Ending has two steps: DragAndDropEnded, whose base version marks the object dirty again, and
// then DragAndDropFinished, which can rely on that having been done.
void TcxDragAndDropObject::DoEndDragAndDrop(bool Accepted) {
    DragAndDropEnded(Accepted);
    DragAndDropFinished(Accepted);
}

// ---- Creation and destruction

TcxControl::TcxControl(TComponent* AOwner) : TCustomControl(AOwner) {
    FCanvas = std::make_unique<TcxControlCanvas>(TCustomControl::Canvas());
    FLookAndFeel = std::make_unique<TcxLookAndFeel>(this);
    FLookAndFeel->SetOnChanged(
        [this](TcxLookAndFeel* Sender, TcxLookAndFeelValues AChangedValues) {
            LookAndFeelChangeHandler(Sender, AChangedValues);
        });
    // The shared system info and the string repository below may be null, so both are tested. Each
    // registration made here is paired with a removal in the destructor.
    if (TdxSystemInfo* info = GetSystemInfo()) info->AddListener(this);
    SetTabStop(WantsFocus());
    FGestureHelper = std::make_unique<TdxGestureHelper>(this);
    FScrollBarsManager = std::make_unique<TcxControlScrollBarsManager>(this);
    Touch()->SetInteractiveGestures(ReadDefaultInteractiveGestures());
    Touch()->SetInteractiveGestureOptions(ReadDefaultInteractiveGestureOptions());
    if (TdxResourceStringsRepository* repository = GetResourceStringsRepository()) repository->AddListener(this);
}

TcxControl::~TcxControl() {
    if (TdxResourceStringsRepository* repository = GetResourceStringsRepository())
        repository->RemoveListener(this);
    FGestureHelper.reset();
    // A drag still running is dropped as not accepted while the canvas exists, because the drag
    // object took its canvas from this control. This also frees the drag object.
    FinishDragAndDrop(false);
    // The bars follow this control's look-and-feel: they go before it.
    DestroyMainScrollBars();
    FScrollBarsManager.reset();
    if (TdxSystemInfo* info = GetSystemInfo()) info->RemoveListener(this);
    FFontListenerList.clear();
    FActiveCanvas.reset();
    FCanvas.reset();
    FLookAndFeel.reset();
    // A child another owner frees later must not reach back to this control.
    for (TcxControlChildComponent* child : std::vector<TcxControlChildComponent*>(FChildComponents))
        RemoveChildComponent(child);
    // Clearing the links is what tells WndProc, MouseDown and the other callers still on the stack
    // that the control is gone: their Ref() tests fail from here on.
    ClearObjectLinks(this);
}

void TcxControl::CreateParams(TCreateParams& Params) {
    TCustomControl::CreateParams(Params);
    // With this style Windows leaves the areas of child windows out when this window paints, so
    // the control does not draw over its children.
    Params.Style |= WS_CLIPCHILDREN;
}

void TcxControl::DestroyWindowHandle() {
    TCustomControl::DestroyWindowHandle();
    // A window destroyed between press and release gets no button-up message, so the clicked state
    // is cleared here and does not carry over to the next window.
    controlState_.Exclude(csClicked);
}

void TcxControl::Notification(TComponent* AComponent, TOperation Operation) {
    TCustomControl::Notification(AComponent, Operation);
    // The menu belongs to someone else and may be freed first. The FreeNotification call in
    // SetPopupMenu brings that news here, and the pointer is dropped before it can dangle.
    if (Operation == opRemove && AComponent == FPopupMenu) FPopupMenu = nullptr;
}

// ---- Properties

TcxCanvas* TcxControl::ActiveCanvas() {
    if (HandleAllocated()) {
        FActiveCanvas.reset();
        return FCanvas.get();
    }
    if (!FActiveCanvas) FActiveCanvas = std::make_unique<TcxScreenCanvas>();
    return FActiveCanvas.get();
}

void TcxControl::SetBorderStyle(TcxControlBorderStyle Value) {
    if (FBorderStyle == Value) return;
    FBorderStyle = Value;
    BoundsChanged();
}

void TcxControl::SetKeys(TcxKeys Value) {
    if (FKeys != Value) FKeys = Value;
}

void TcxControl::SetPopupMenu(TComponent* Value) {
    // An unsupported component counts as null, so assigning one clears the present menu. This
    // comes before the equality test, which then compares what would really be stored.
    if (!SupportsPopupMenu(Value)) Value = nullptr;
    if (FPopupMenu == Value) return;
    // The free notification moves with the pointer: it is taken off the old menu before the field
    // changes and put on the new one after.
    if (FPopupMenu) FPopupMenu->RemoveFreeNotification(this);
    FPopupMenu = Value;
    if (FPopupMenu) FPopupMenu->FreeNotification(this);
    // The framework sees a host menu as the control's own (shortcuts of the parent chain).
    TCustomControl::SetPopupMenu(dynamic_cast<TPopupMenu*>(Value));
}

void TcxControl::SetMouseCaptureObject(TObject* Value) {
    if (FMouseCaptureObject == Value) return;
    // The previous object is told to cancel while it is still the registered one, before the field
    // and the capture change hands.
    if (auto* previous = dynamic_cast<IcxMouseCaptureObject*>(FMouseCaptureObject)) previous->DoCancelMode();
    // The capture must be read before SetMouseCapture below changes it, otherwise its loss could
    // not be noticed.
    bool hadCapture = MouseCapture();
    FMouseCaptureObject = Value;
    SetMouseCapture(Value != nullptr);
    // A press that was only waiting to become a drag cannot go on once the capture is lost.
    // WM_CANCELMODE makes WMCancelMode drop the pending drag, provided CancelDragOnCaptureLoss
    // agrees.
    if (hadCapture && !MouseCapture() && FDragAndDropState == ddsStarting && CancelDragOnCaptureLoss())
        Perform(WM_CANCELMODE);
}

// Duplicates are not filtered: a listener added twice is called twice per font change, and
// RemoveFontListener takes out one entry per call.
void TcxControl::AddFontListener(IcxFontListener* AListener) { FFontListenerList.push_back(AListener); }

void TcxControl::RemoveFontListener(IcxFontListener* AListener) {
    auto it = std::find(FFontListenerList.begin(), FFontListenerList.end(), AListener);
    if (it != FFontListenerList.end()) FFontListenerList.erase(it);
}

void TcxControl::AddChildComponent(TcxControlChildComponent* AComponent) {
    // A child belongs to one control at a time, so it leaves its former control first. Adding it
    // again to the same control changes nothing in the list.
    if (AComponent->Control() && AComponent->Control() != this) AComponent->Control()->RemoveChildComponent(AComponent);
    if (std::find(FChildComponents.begin(), FChildComponents.end(), AComponent) == FChildComponents.end())
        FChildComponents.push_back(AComponent);
    AComponent->WriteControl(this);
}

void TcxControl::RemoveChildComponent(TcxControlChildComponent* AComponent) {
    auto it = std::find(FChildComponents.begin(), FChildComponents.end(), AComponent);
    if (it != FChildComponents.end()) FChildComponents.erase(it);
    // The back pointer is cleared even when the child was not in the list.
    AComponent->WriteControl(nullptr);
}

// ---- Public operations

bool TcxControl::CanFocusEx() {
    if (!CanFocus()) return false;
    TCustomForm* form = GetParentForm();
    // Besides the control itself, the parent form must be focusable, enabled and visible. A
    // control without a form is judged by CanFocus alone.
    return !form || (form->CanFocus() && form->Enabled() && form->Visible());
}

bool TcxControl::AcceptMousePosForClick(Integer X, Integer Y) {
    // Under manual drag mode any release position counts as a click. Otherwise the mouse must
    // still be within the drag threshold of the point stored by MouseDown.
    return DragMode() == dmManual || IsMouseInPressedArea(X, Y);
}

bool TcxControl::IsMouseInPressedArea(Integer X, Integer Y) { return IsInDragThreshold(FMouseDownPos, X, Y); }

void TcxControl::InvalidateRect(const TRect& R, bool EraseBackground) {
    if (HandleAllocated()) ::InvalidateRect(handle_, &R, EraseBackground);
}

void TcxControl::InvalidateRgn(TcxRegion* ARegion, bool EraseBackground) {
    // The region is tested first because Windows takes a null region handle to mean the whole
    // client area.
    if (HandleAllocated() && ARegion && !ARegion->IsEmpty()) ::InvalidateRgn(handle_, ARegion->Handle(), EraseBackground);
}

void TcxControl::InvalidateWithChildren() {
    // This only marks the window and its children for repainting. UpdateWithChildren is the
    // counterpart that paints at once what has been marked.
    if (HandleAllocated()) RedrawWindow(handle_, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_NOERASE);
}

void TcxControl::UpdateWithChildren() {
    if (HandleAllocated()) RedrawWindow(handle_, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void TcxControl::PostMouseMove() {
    if (HandleAllocated()) PostMouseMove(ScreenToClient(SafeGetCursorPos()));
}

void TcxControl::PostMouseMove(TPoint AMousePos) {
    // Nothing is posted while a window holds the capture, since the real mouse messages belong to
    // it then. The zero WParam reports no buttons or modifier keys as pressed.
    if (HandleAllocated() && !GetCapture()) PostMessage(handle_, WM_MOUSEMOVE, 0, PointToLParam(AMousePos));
}

void TcxControl::ScrollWindow(Integer DX, Integer DY, const TRect& AScrollRect) {
    // Only a drag still running: the object seen last may be gone with its drag.
    TDragObject* drag = GetDragObject() == ActiveDragObject() ? GetDragObject() : nullptr;
    // The drag image lies over the window, so it is hidden before the pixels move, or it would be
    // scrolled along with them. The Finally object shows it again on every way out.
    if (drag) drag->HideDragImage();
    auto show = Finally([drag] {
        if (drag) drag->ShowDragImage();
    });
    ScrollWindowEx(Handle(), DX, DY, &AScrollRect, nullptr, nullptr, nullptr, SW_INVALIDATE | SW_ERASE);
}

void TcxControl::SystemInfoChanged(Cardinal) {
    // The notice is handled in Dispatch, which calls RecheckScrollBarsSize. SendNotifyMessage does
    // not wait if the window belongs to another thread.
    if (HandleAllocated()) SendNotifyMessage(handle_, DXM_RECALCSCROLLBARS, 0, 0);
}

// ---- Gestures

void TcxControl::CheckGestureOverpan(TScrollBarKind Kind, Integer NewPos, Integer MinPos, Integer MaxPos,
                                     Integer DeltaX, Integer DeltaY) {
    FGestureHelper->CheckOverpan(Kind, NewPos, MinPos, MaxPos, DeltaX, DeltaY);
}

// A pan is passed on as if the user were dragging the scroll bar thumb, so HandleScroll serves
// both.
void TcxControl::SetGestureScrollPos(TScrollBarKind Kind, Integer Pos) { HandleScroll(Kind, SB_THUMBTRACK, Pos); }

TInteractiveGestures TcxControl::ReadDefaultInteractiveGestures() {
    TInteractiveGestures result;
    // Only ids that IsDefaultGesture accepts enter the set. IsTouchPropertyStored compares against
    // the same result, so a change here also changes which touch settings are stored.
    for (DWORD id : {4u, 3u, 5u, 6u, 7u})
        if (IsDefaultGesture(static_cast<Integer>(id))) result.Include(dxGestureIdToInteractiveGesture(id));
    return result;
}

TInteractiveGestureOptions TcxControl::ReadDefaultInteractiveGestureOptions() {
    TInteractiveGestureOptions result = dxPanFlagsToGestureOptions(static_cast<DWORD>(ReadPanOptions()));
    // Passing gestures on to the parent is part of the default whatever the pan options say.
    result.Include(igoParentPassthrough);
    return result;
}

bool TcxControl::IsGestureAllowed(Integer GestureId) {
    return Touch()->InteractiveGestures().Contains(dxGestureIdToInteractiveGesture(static_cast<DWORD>(GestureId)));
}

Integer TcxControl::ReadGesturePanOptions() {
    DWORD flags = dxGestureOptionsToPanFlags(Touch()->InteractiveGestureOptions());
    // Whether panning is on comes from the gesture set, not from the options, so its flag is added
    // separately.
    if (Touch()->InteractiveGestures().Contains(igPan)) flags |= 1;
    return static_cast<Integer>(flags);
}

bool TcxControl::IsPanArea(const TPoint& APoint) {
    TRect clientBounds = ClientBounds();
    return PtInRect(&clientBounds, APoint) && !IsPointOnScrollBars(APoint);
}

void TcxControl::DoGesture(const TGestureEventInfo& EventInfo, bool& Handled) {
    FGestureHelper->DoGesture(EventInfo, Handled);
}

void TcxControl::DoGetGestureOptions(TInteractiveGestures& Gestures, TInteractiveGestureOptions& Options) {
    TCustomControl::DoGetGestureOptions(Gestures, Options);
    // The destructor frees the helper before the rest of the control, so a request for options can
    // still arrive when it is null.
    if (FGestureHelper) FGestureHelper->CheckGestureOptions(Gestures, Options);
}

// A touch property is stored only when it differs from the computed default; other touch
// properties always report true. The cast is needed because the functions that read the defaults
// are not const.
bool TcxControl::IsTouchPropertyStored(TTouchProperty AProperty) const {
    auto* self = const_cast<TcxControl*>(this);
    switch (AProperty) {
    case tpInteractiveGestures: return Touch()->InteractiveGestures() != self->ReadDefaultInteractiveGestures();
    case tpInteractiveGestureOptions:
        return Touch()->InteractiveGestureOptions() != self->ReadDefaultInteractiveGestureOptions();
    }
    return true;
}

// What every library control can store of the base: its descendants publish these by name.
// The control base itself shows its touch settings and gesture event in every descendant.
[[maybe_unused]] const bool controlDeclared = DeclareProperties(TcxControl::StaticClass(), {
    PublishedPropertyOf<TcxControl>(u"LookAndFeel", &TcxControl::LookAndFeel, &TcxControl::SetLookAndFeel),
    PublishedPropertyOf<TcxControl>(u"PopupMenu", &TcxControl::PopupMenu, &TcxControl::SetPopupMenu),
    PublishedPropertyOf<TcxControl>(u"OnFocusChanged", &TcxControl::OnFocusChanged, &TcxControl::SetOnFocusChanged),
    PublishedPropertyOf<TcxControl>(u"OnMouseEnter", &TcxControl::OnMouseEnter, &TcxControl::SetOnMouseEnter),
    PublishedPropertyOf<TcxControl>(u"OnMouseLeave", &TcxControl::OnMouseLeave, &TcxControl::SetOnMouseLeave),
}) && PublishInherited(TcxControl::StaticClass(), {u"Touch", u"OnGesture"});

// ---- Window procedure

namespace {

// Windows sends the double-click message in place of the second button-down, so both have to count
// as a press.
bool IsLeftPressMessage(UINT AMsg) { return AMsg == WM_LBUTTONDOWN || AMsg == WM_LBUTTONDBLCLK; }

}  // namespace

TPoint TcxControl::MousePosOf(const TMessage& Message) {
    constexpr Integer kLargestPackedCoordinate = 32768;
    // Mouse messages pack each coordinate into a signed 16-bit half, which ends at 32767. On a
    // wider control, X = 40000 would arrive as -25536, so the real cursor position is read
    // instead. A size of exactly 32768 still fits, as its last pixel is 32767.
    if (HandleAllocated() && (Width() > kLargestPackedCoordinate || Height() > kLargestPackedCoordinate))
        return ScreenToClient(SafeGetCursorPos());
    return MessagePoint(Message);
}

bool TcxControl::BypassesFrameworkPress(const TMessage& Message) {
    if (!IsLeftPressMessage(Message.Msg)) return false;
    // At design time a press bypasses the framework only where AllowDesignHitTest claims the spot,
    // such as on a scroll bar. At run time only automatic drag mode needs the bypass.
    if (IsDesigning()) {
        TPoint p = MousePosOf(Message);
        return AllowDesignHitTest(p.X, p.Y, TShiftState{ssLeft});
    }
    return DragMode() == dmAutomatic;
}

// The press goes to the control's own handlers, past the framework's drag start on presses.
void TcxControl::DispatchPressDirectly(TMessage& Message) {
    TControl* graphicChild = ControlAtPos(MessagePoint(Message), false);
    // A child without its own window gets its mouse messages through the parent's framework
    // procedure, so a press over one must take that route.
    if (graphicChild && !graphicChild->InheritsFrom(TWinControl::StaticClass())) {
        TCustomControl::WndProc(Message);
        return;
    }
    controlState_.Include(csLButtonDown);
    Dispatch(Message);
    controlState_.Exclude(csLButtonDown);
}

void TcxControl::NotifyAfterMessage(const TMessage& Message) {
    TPoint p = MousePosOf(Message);
    switch (Message.Msg) {
    case WM_SETFOCUS:
        // The specific hook runs before FocusChanged, so FocusEntered and FocusLeft have finished
        // their work when OnFocusChanged fires.
        FocusEntered();
        FocusChanged();
        break;
    case WM_KILLFOCUS:
        FocusLeft();
        FocusChanged();
        break;
    case WM_LBUTTONDOWN: AfterMouseButtonDown(mbLeft, p.X, p.Y); break;
    case WM_RBUTTONDOWN: AfterMouseButtonDown(mbRight, p.X, p.Y); break;
    case WM_MBUTTONDOWN: AfterMouseButtonDown(mbMiddle, p.X, p.Y); break;
    default: break;
    }
}

void TcxControl::WndProc(TMessage& Message) {
    // The gesture helper and the scroll bars see each message first. What they take goes no
    // further: neither the handlers nor NotifyAfterMessage run for it. Both pointers are tested
    // because the destructor resets them while messages can still arrive.
    if (FGestureHelper && HandleGestureMessage(Message)) return;
    if (FScrollBarsManager && FScrollBarsManager->HandleMessage(Message)) return;
    // Destruction during dispatch (an event handler that frees the form) is noticed through
    // the link, and nothing of the control is touched afterwards.
    TcxObjectLink* link = AddObjectLink(this);
    auto release = Finally([link] { RemoveObjectLink(link); });
    if (BypassesFrameworkPress(Message))
        DispatchPressDirectly(Message);
    else
        TCustomControl::WndProc(Message);
    // The link is tested first, because IsDestroying would itself read a control that may already
    // be freed.
    if (link->Ref() && !IsDestroying()) NotifyAfterMessage(Message);
    // The non-client area may have changed the room the bars get.
    if (Message.Msg == WM_NCCALCSIZE && link->Ref() && HandleAllocated())
        PostMessage(handle_, DXM_RECALCSCROLLBARS, 0, 0);
}

void TcxControl::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case WM_GETDLGCODE: WMGetDlgCode(Message); break;
    case WM_NCPAINT: WMNCPaint(Message); break;
    case WM_PRINT: WMPrint(Message); break;
    case CM_CURSORCHANGED: CMCursorChanged(Message); break;
    case CM_DESIGNHITTEST: CMDesignHitTest(Message); break;
    // This message comes from SystemInfoChanged and, after WM_NCCALCSIZE, from WndProc. It is
    // private to the library, so it is not passed on to the framework.
    case DXM_RECALCSCROLLBARS: RecheckScrollBarsSize(); break;
    default: TCustomControl::Dispatch(Message); break;
    }
}

// ---- Mouse

bool TcxControl::CanFocusOnClick() { return !IsDesigning() && FFocusOnClick && WantsFocus() && CanFocus(); }

// False when the press must stop: the control went away, or it could not take the focus.
bool TcxControl::FocusOnMouseDown(Integer& X, Integer& Y) {
    // Taking the focus can make a parent scroll and move this control, so the old bounds are kept
    // to correct the press position below.
    TRect oldBounds = BoundsRect();
    TcxObjectLink* link = AddObjectLink(this);
    auto release = Finally([link] { RemoveObjectLink(link); });
    SetFocus();
    if (!link->Ref()) return false;
    TCustomForm* form = GetParentForm();
    // The form can already list this control as active while its window lacks the system focus. In
    // that case the focus is asked of Windows directly.
    if (form && form->ActiveControl() == this && !Focused() && HandleAllocated()) ::SetFocus(handle_);
    if (!Focused() && !ProceedWithoutFocus()) {
        ReleaseCapture();
        return false;
    }
    if (CorrectMouseDownPos()) {
        // The press is shifted so that it stays at the same spot on the screen. If Left goes from
        // 100 to 60, an X of 50 becomes 50 + 100 - 60 = 90. X and Y are references, so MouseDown
        // continues with the corrected values.
        X += oldBounds.Left - Left();
        Y += oldBounds.Top - Top();
    }
    return true;
}

void TcxControl::StartLibraryDragOnPress(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    // Code run by an ending drag may lead to a new press, and that press must not start or end a
    // drag in the meantime.
    if (FFinishingDragAndDrop) return;
    if (Button == mbLeft && !Shift.Contains(ssDouble) && CanStartDragAndDrop({X, Y})) {
        // An object with ImmediateStart drags from the press itself. Otherwise the state waits at
        // ddsStarting until MouseMove sees the mouse leave the threshold.
        if (DragAndDropObject()->ImmediateStart())
            BeginDragAndDrop();
        else
            SetDragAndDropState(ddsStarting);
    } else {
        // Any other press, such as a second button or a double-click, gives up a drag that is
        // pending or running.
        FinishDragAndDrop(false);
    }
}

void TcxControl::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    FMouseDownPos = {X, Y};
    TcxObjectLink* link = AddObjectLink(this);
    auto release = Finally([link] { RemoveObjectLink(link); });
    // A double-click skips the focus step, as the first press has already been through it.
    if (CanFocusOnMouseDown(X, Y) && !Shift.Contains(ssDouble) && !FocusOnMouseDown(X, Y)) return;
    StartLibraryDragOnPress(Button, Shift, X, Y);
    // The drag object and MouseDownStep can run code that frees this control, so the link is
    // checked after each before going on.
    if (!link->Ref()) return;
    MouseDownStep(Button, Shift, X, Y);
    if (!link->Ref()) return;
    TCustomControl::MouseDown(Button, Shift, X, Y);
    // The button counts as pressed only if the capture was obtained. AllowDesignHitTest then keeps
    // claiming the mouse until the release.
    if (link->Ref() && MouseCapture()) FMouseButtonPressed = true;
}

void TcxControl::MouseMove(TShiftState Shift, Integer X, Integer Y) {
    TCustomControl::MouseMove(Shift, X, Y);
    // The two tests follow each other without an else, so the move that leaves the threshold both
    // begins the drag and makes its first step.
    if (FDragAndDropState == ddsStarting && !IsMouseInPressedArea(X, Y)) BeginDragAndDrop();
    if (FDragAndDropState == ddsInProcess) {
        bool accepted = false;
        DragAndDropStep({X, Y}, accepted);
    }
}

void TcxControl::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    FMouseButtonPressed = false;
    TcxObjectLink* link = AddObjectLink(this);
    auto release = Finally([link] { RemoveObjectLink(link); });
    // The drag and the capture are finished first, so the framework's release handling and its
    // event find the control without a drag. That may free the control, hence the link.
    FinishMouseAction();
    if (link->Ref()) TCustomControl::MouseUp(Button, Shift, X, Y);
}

void TcxControl::FinishMouseAction() {
    // True accepts only a drag in progress. A press that never left the threshold is simply reset
    // to ddsNone.
    FinishDragAndDrop(true);
    SetMouseCaptureObject(nullptr);
}

TCursor TcxControl::ReadCursorAt(Integer X, Integer Y) { return IsPointOnScrollBars({X, Y}) ? crArrow : Cursor(); }

void TcxControl::CancelMouseOperation() {
    FMouseButtonPressed = false;
    SetMouseCaptureObject(nullptr);
}

bool TcxControl::AllowDesignHitTest(Integer X, Integer Y, TShiftState) {
    // True keeps the mouse with the control instead of the designer. During a drag or a press this
    // holds at any position, so an action begun on the control can also end there.
    return FDragAndDropState != ddsNone || FMouseButtonPressed || IsPointOnScrollBars({X, Y});
}

void TcxControl::WMCancelMode(TMessage& Message) {
    TCustomControl::WMCancelMode(Message);
    // The drag is ended as not accepted before the capture object is let go, so this order does
    // not depend on who sent the message.
    FinishDragAndDrop(false);
    CancelMouseOperation();
}

void TcxControl::DoMouseEnter(TControl*) { CallNotifyEventIfAssigned(FOnMouseEnter, this); }

void TcxControl::DoMouseLeave(TControl*) { CallNotifyEventIfAssigned(FOnMouseLeave, this); }

void TcxControl::CMMouseEnter(TMessage& Message) {
    TCustomControl::CMMouseEnter(Message);
    auto* control = reinterpret_cast<TControl*>(Message.LParam);
    // A zero LParam stands for the control itself. The event is raised with this control as sender
    // in either case, since DoMouseEnter ignores its argument.
    DoMouseEnter(control ? control : this);
}

void TcxControl::CMMouseLeave(TMessage& Message) {
    TCustomControl::CMMouseLeave(Message);
    auto* control = reinterpret_cast<TControl*>(Message.LParam);
    DoMouseLeave(control ? control : this);
}

void TcxControl::CMDesignHitTest(TMessage& Message) {
    TCustomControl::Dispatch(Message);
    // A spot the framework has already claimed is left alone; only a refusal is put to
    // AllowDesignHitTest.
    if (Message.Result != 0) return;
    TPoint p = MessagePoint(Message);
    Message.Result = AllowDesignHitTest(p.X, p.Y, KeysToShiftState(Message.WParam)) ? 1 : 0;
}

void TcxControl::WMSetCursor(TMessage& Message) {
    // During a drag, or while the application shows a screen-wide cursor, the choice is not this
    // control's, and the framework handles the message.
    if (FDragAndDropState == ddsNone && Screen->Cursor() == crDefault && HandleAllocated()) {
        TPoint p = ScreenToClient(SafeGetCursorPos());
        TCursor cursor = ReadCursorAt(p.X, p.Y);
        if (cursor != crDefault) {
            ::SetCursor(Screen->Cursors(cursor));
            // A nonzero result tells Windows the cursor is set, so default handling does not
            // replace it.
            Message.Result = 1;
            return;
        }
    }
    TCustomControl::WMSetCursor(Message);
}

// ---- Library drag and drop

TcxDragAndDropObject* TcxControl::DragAndDropObject() {
    // The object is created on first use and kept until FinishDragAndDrop frees it, so each drag
    // gets a fresh one.
    if (!FDragAndDropObject) FDragAndDropObject.reset(CreateDragAndDropObject());
    return FDragAndDropObject.get();
}

TcxDragAndDropObject* TcxControl::CreateDragAndDropObject() {
    return ReadDragAndDropObjectClass()->Create<TcxDragAndDropObject>(this);
}

TcxDragAndDropObjectClass TcxControl::ReadDragAndDropObjectClass() {
    return FDragAndDropObjectClass ? FDragAndDropObjectClass : TcxDragAndDropObject::StaticClass();
}

void TcxControl::SetDragAndDropState(TcxDragAndDropState Value) {
    if (FDragAndDropState == Value) return;
    FDragAndDropState = Value;
    // A drop to ddsNone from outside FinishDragAndDrop must also release the mouse. Inside it this
    // is skipped, because EndDragAndDrop releases the capture itself.
    if (Value == ddsNone && !FFinishingDragAndDrop) CancelMouseOperation();
}

void TcxControl::BeginDragAndDrop() {
    DragAndDropObject()->DoBeginDragAndDrop();
    SetMouseCapture(true);
    // The cursor is saved before the first step, in which DragAndDropMoved replaces it, so that
    // EndDragAndDrop can restore it.
    FDragAndDropPrevCursor = Screen->Cursor();
    SetDragAndDropState(ddsInProcess);
}

void TcxControl::DragAndDropStep(const TPoint& P, bool& Accepted) { DragAndDropObject()->DoDragAndDrop(P, Accepted); }

void TcxControl::EndDragAndDrop(bool Accepted) {
    // The state is cleared first, so code that reacts to the loss of capture below no longer sees
    // a running drag.
    SetDragAndDropState(ddsNone);
    Screen->SetCursor(FDragAndDropPrevCursor);
    SetMouseCapture(false);
    SetMouseCaptureObject(nullptr);
    // The object is told last, when cursor and capture are already back to normal. It still exists
    // here because FinishDragAndDrop frees it only on its way out.
    DragAndDropObject()->DoEndDragAndDrop(Accepted);
}

void TcxControl::FinishDragAndDrop(bool Accepted) {
    // Releasing the capture or ending the drag can lead back here; the flag turns the nested call
    // into a no-op, so a drag ends once.
    if (FFinishingDragAndDrop) return;
    FFinishingDragAndDrop = true;
    auto done = Finally([this] {
        FFinishingDragAndDrop = false;
        FDragAndDropObject.reset();
    });
    // Only a started drag has a cursor and capture to restore and an object to notify. In
    // ddsStarting resetting the state is enough.
    if (FDragAndDropState == ddsInProcess)
        EndDragAndDrop(Accepted);
    else
        SetDragAndDropState(ddsNone);
}

// ---- Focus and change notifications

void TcxControl::FocusChanged() { CallNotifyEventIfAssigned(FOnFocusChanged, this); }

void TcxControl::BoundsChanged() {
    UpdateScrollBars();
    if (NeedsFullRepaint()) Invalidate();
}

void TcxControl::Resize() {
    TCustomControl::Resize();
    BoundsChanged();
}

void TcxControl::FontChanged() {
    // The loop runs over a copy, so a listener may add or remove entries during Changed without
    // upsetting the iteration.
    for (IcxFontListener* listener : std::vector<IcxFontListener*>(FFontListenerList)) listener->Changed(this, Font());
    Invalidate();
}

void TcxControl::CMColorChanged(TMessage& Message) {
    // ColorChanged and CursorChanged run before the framework handles the message, while
    // FontChanged, TextChanged and VisibleChanged run after it. Overrides can depend on that
    // order.
    ColorChanged();
    TCustomControl::CMColorChanged(Message);
}

void TcxControl::CMCursorChanged(TMessage& Message) {
    CursorChanged();
    TCustomControl::Dispatch(Message);
}

void TcxControl::CMFontChanged(TMessage& Message) {
    TCustomControl::CMFontChanged(Message);
    FontChanged();
}

void TcxControl::CMTextChanged(TMessage& Message) {
    TCustomControl::CMTextChanged(Message);
    TextChanged();
}

void TcxControl::CMVisibleChanged(TMessage& Message) {
    TCustomControl::CMVisibleChanged(Message);
    VisibleChanged();
}

void TcxControl::LookAndFeelChangeHandler(TcxLookAndFeel* Sender, TcxLookAndFeelValues AChangedValues) {
    // While the control or the whole application is being destroyed, look-and-feel changes are
    // dropped, so overrides do not work on parts that are already gone.
    if (IsDestroying() || (Application && Application->ComponentState().Contains(csDestroying))) return;
    LookAndFeelChanged(Sender, AChangedValues);
}

void TcxControl::NotifyDesignerModified() { NotifyDesignerOfChange(this); }

// ---- Keys

void TcxControl::WMGetDlgCode(TMessage& Message) {
    LRESULT code = 0;
    if (FKeys.Contains(kAll)) code |= DLGC_WANTALLKEYS;
    if (FKeys.Contains(kArrows)) code |= DLGC_WANTARROWS;
    if (FKeys.Contains(kChars)) code |= DLGC_WANTCHARS;
    // Ctrl+Tab stays with the dialog (it moves between pages).
    if (FKeys.Contains(kTab) && GetKeyState(VK_CONTROL) >= 0) code |= DLGC_WANTTAB;
    Message.Result = code;
}

bool TcxControl::IsShortCutKey(TMessage& Message) {
    // The search goes from this control up through its parents, then to the form and last to the
    // application. At design time only the application is asked.
    if (!IsDesigning()) {
        for (TControl* control = this; control; control = control->Parent()) {
            if (control->PopupMenu() && control->PopupMenu()->IsShortCut(Message)) return true;
            // The library's menu is tested separately because it need not be a TPopupMenu, in
            // which case SetPopupMenu left the framework's own menu empty.
            auto* libraryControl = dynamic_cast<TcxControl*>(control);
            if (libraryControl && libraryControl->PopupMenu() &&
                IsPopupMenuShortCut(libraryControl->PopupMenu(), Message))
                return true;
        }
        TCustomForm* form = GetParentForm();
        if (form && form->IsShortCut(Message)) return true;
    }
    return SendAppMessage(CM_APPKEYDOWN, Message.WParam, Message.LParam) != 0;
}

bool TcxControl::IsChildKeyTaken(TMessage& Message) {
    return Perform(CM_CHILDKEY, Message.WParam, reinterpret_cast<LPARAM>(this)) != 0;
}

bool TcxControl::SendDialogKeyToForm(TMessage& Message) {
    TCustomForm* form = GetParentForm();
    return form && form->Perform(CM_DIALOGKEY, Message.WParam, Message.LParam) != 0;
}

void TcxControl::CNKeyDown(TMessage& Message) {
    if (Message.Msg == CN_SYSKEYDOWN) return CNSysKeyDown(Message);
    // The result starts as handled, so every early return below consumes the key. Paths that leave
    // the key to the control set it back to 0.
    Message.Result = 1;
    if (IsShortCutKey(Message)) return;
    if (FDragAndDropState != ddsNone) {
        // Any key that is not a shortcut cancels the drag, pending or running, and is consumed by
        // doing so.
        FinishDragAndDrop(false);
        return;
    }
    if (IsDesigning()) {
        Message.Result = 0;
        return;
    }
    if (IsChildKeyTaken(Message)) return;
    // The mask is the dialog code the control must report to keep this key. For other keys, such
    // as letters, it stays 0 and the form is not asked.
    LRESULT mask = 0;
    switch (Message.WParam) {
    case VK_CANCEL:
    case VK_RETURN:
    case VK_ESCAPE:
    case VK_EXECUTE: mask = DLGC_WANTALLKEYS; break;
    case VK_TAB: mask = DLGC_WANTTAB; break;
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN: mask = DLGC_WANTARROWS; break;
    default: break;
    }
    // The form gets the key only if neither CM_WANTSPECIALKEY nor the dialog code claims it. With
    // kTab set, WMGetDlgCode reports DLGC_WANTTAB, so Tab stays here. Each group has its own bit:
    // kAll alone keeps Enter and Escape but not Tab or the arrows.
    if (mask != 0 && Perform(CM_WANTSPECIALKEY, Message.WParam, Message.LParam) == 0 &&
        (Perform(WM_GETDLGCODE) & mask) == 0 && SendDialogKeyToForm(Message))
        return;
    Message.Result = 0;
}

void TcxControl::CNSysKeyDown(TMessage& Message) {
    Message.Result = 1;
    if (IsShortCutKey(Message)) return;
    // System keys have no dialog code to claim them, so the parents and the form are asked
    // directly. At design time both are skipped and only shortcuts count.
    if (!IsDesigning() && (IsChildKeyTaken(Message) || SendDialogKeyToForm(Message))) return;
    Message.Result = 0;
}

// ---- Context menu

bool TcxControl::ShowPopupMenu(TComponent* AMenu, Integer X, Integer Y) { return ShowPopupMenuAt(this, AMenu, X, Y); }

void TcxControl::WMContextMenu(TMessage& Message) {
    // While a scroll bar holds the capture, or when the click lies on one, the request is consumed
    // so that no menu opens over the bars.
    bool swallowed = ScrollBarsHoldCapture();
    TPoint screen{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
    // Windows sends (-1, -1) when the menu is requested from the keyboard. The pair is passed on
    // unconverted, because ScreenToClient would turn it into an ordinary point.
    bool fromKeyboard = screen.X == -1 && screen.Y == -1;
    if (!swallowed && !fromKeyboard) swallowed = IsPointOnScrollBars(ScreenToClient(screen));
    if (swallowed) {
        Message.Result = 1;
        return;
    }
    bool handled = false;
    DoContextPopup(fromKeyboard ? TPoint{-1, -1} : ScreenToClient(screen), handled);
    Message.Result = handled ? 1 : 0;
    // An unhandled request climbs to the parent with its original parameters. These are screen
    // coordinates, so each parent can convert them for itself.
    if (!handled && Parent()) Message.Result = Parent()->Perform(Message.Msg, Message.WParam, Message.LParam);
}

void TcxControl::DoContextPopup(TPoint MousePos, bool& Handled) {
    // The event comes first and can set Handled, which keeps the control's own menu from opening.
    if (OnContextPopup()) OnContextPopup()(this, MousePos, Handled);
    if (Handled) return;
    // A keyboard request has no mouse position, so the menu opens at the client area's top left
    // corner, (0, 0), before conversion to screen coordinates.
    TPoint p = (MousePos.X == -1 && MousePos.Y == -1) ? TPoint{0, 0} : MousePos;
    p = ClientToScreen(p);
    Handled = ShowPopupMenu(FPopupMenu, p.X, p.Y);
}
