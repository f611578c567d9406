// TControl: bounds, constraints, anchors, parent font and colour, visibility, mouse events
// and the component messages; TGraphicControl; TControlCanvas; the shift-state helpers.

#include "platform/ui/Controls.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Forms.h"

#include <algorithm>

// The standard controls' published lists stand in a source of their own that no code calls
// into: named here, it is linked with the control base into every program, not only into
// those whose unity batch happens to hold it.
void LinkStandardControlsPublished();
namespace {
// The comma expression calls the function while the program's static objects are initialised and
// leaves true as the value; the constant exists only to make that call happen.
[[maybe_unused]] const bool standardControlsPublishedLinked = (LinkStandardControlsPublished(), true);
}  // namespace

// ---- Shift states

TShiftState KeysToShiftState(WPARAM Keys) {
    TShiftState s;
    // The MK_ bits travel with the mouse message and so describe the moment it was sent. They have
    // no bit for Alt, which is asked of GetKeyState instead; a negative result means the key is
    // down.
    if (Keys & MK_SHIFT) s.Include(ssShift);
    if (Keys & MK_CONTROL) s.Include(ssCtrl);
    if (Keys & MK_LBUTTON) s.Include(ssLeft);
    if (Keys & MK_RBUTTON) s.Include(ssRight);
    if (Keys & MK_MBUTTON) s.Include(ssMiddle);
    if (GetKeyState(VK_MENU) < 0) s.Include(ssAlt);
    return s;
}

TShiftState KeyDataToShiftState(LPARAM KeyData) {
    // Bit 29 of a key message's data: the Alt key was down.
    constexpr LPARAM AltMask = 0x20000000;
    TShiftState s;
    // Key messages carry no Shift or Ctrl state, so these two are read from the keyboard. Mouse
    // buttons are not reported in this set.
    if (GetKeyState(VK_SHIFT) < 0) s.Include(ssShift);
    if (GetKeyState(VK_CONTROL) < 0) s.Include(ssCtrl);
    if (KeyData & AltMask) s.Include(ssAlt);
    return s;
}

TShiftState KeyboardStateToShiftState() {
    TShiftState s;
    // For callers that have no message at hand: keys and mouse buttons alike are read through
    // GetKeyState, whose high bit, and so a negative value, means down.
    if (GetKeyState(VK_SHIFT) < 0) s.Include(ssShift);
    if (GetKeyState(VK_CONTROL) < 0) s.Include(ssCtrl);
    if (GetKeyState(VK_MENU) < 0) s.Include(ssAlt);
    if (GetKeyState(VK_LBUTTON) < 0) s.Include(ssLeft);
    if (GetKeyState(VK_RBUTTON) < 0) s.Include(ssRight);
    if (GetKeyState(VK_MBUTTON) < 0) s.Include(ssMiddle);
    return s;
}

// ---- TSizeConstraints

void TSizeConstraints::Assign(TPersistent* Source) {
    if (auto* src = dynamic_cast<TSizeConstraints*>(Source)) {
        // The fields are copied directly, not through the setters, so that no limit pulls its
        // partner along halfway through and the control is resized once, by the single Change.
        minWidth_ = src->minWidth_;
        minHeight_ = src->minHeight_;
        maxWidth_ = src->maxWidth_;
        maxHeight_ = src->maxHeight_;
        Change();
        return;
    }
    inherited::Assign(Source);
}

void TSizeConstraints::SetMinWidth(Integer Value) {
    // Negative values become 0, which means no limit.
    Value = std::max(Value, 0);
    if (Value == minWidth_) return;
    minWidth_ = Value;
    // The limit set last wins and pulls the other along, which keeps the minimum at or below a
    // maximum that is set. With a maximum of 80, a new minimum of 100 raises the maximum to 100.
    if (maxWidth_ > 0 && maxWidth_ < minWidth_) maxWidth_ = minWidth_;
    Change();
}

void TSizeConstraints::SetMinHeight(Integer Value) {
    Value = std::max(Value, 0);
    if (Value == minHeight_) return;
    minHeight_ = Value;
    // The same rule as for the width: a maximum of 0 is no limit and is left at 0, while a smaller
    // one is raised to the new minimum.
    if (maxHeight_ > 0 && maxHeight_ < minHeight_) maxHeight_ = minHeight_;
    Change();
}

void TSizeConstraints::SetMaxWidth(Integer Value) {
    Value = std::max(Value, 0);
    if (Value == maxWidth_) return;
    maxWidth_ = Value;
    // Here the minimum gives way: with a minimum of 80, a new maximum of 50 lowers it to 50. A
    // maximum of 0 lifts the limit and leaves the minimum as it is.
    if (maxWidth_ > 0 && minWidth_ > maxWidth_) minWidth_ = maxWidth_;
    Change();
}

void TSizeConstraints::SetMaxHeight(Integer Value) {
    Value = std::max(Value, 0);
    if (Value == maxHeight_) return;
    maxHeight_ = Value;
    // Without the test for 0, lifting the maximum height would also wipe out the minimum.
    if (maxHeight_ > 0 && minHeight_ > maxHeight_) minHeight_ = maxHeight_;
    Change();
}

void TSizeConstraints::Change() {
    // The control keeps its bounds within the new limits at once.
    if (control_ && !control_->ComponentState().Contains(csLoading))
        control_->SetBounds(control_->Left(), control_->Top(), control_->Width(), control_->Height());
    // Called during loading too, when the bounds are left alone until TControl::Loaded applies the
    // limits.
    if (onChange_) onChange_(this);
}

// ---- TControlCanvas

TControlCanvas::~TControlCanvas() { FreeHandle(); }

void TControlCanvas::SetControl(TControl* Value) {
    if (control_ == Value) return;
    // The device context belongs to the old control's window, so it is given back before the
    // control changes.
    FreeHandle();
    control_ = Value;
}

void TControlCanvas::FreeHandle() {
    // Only a context that CreateHandle fetched is released here. One lent through SetHandle, as in
    // TGraphicControl::WMPaint, never enters ownDC_ and stays its owner's.
    if (!ownDC_) return;
    HDC dc = ownDC_;
    // The field is cleared and the canvas detached before the release, so the canvas never holds a
    // context that has already gone back to the system.
    ownDC_ = nullptr;
    SetHandle(nullptr);
    ReleaseDC(ownWnd_, dc);
    ownWnd_ = nullptr;
}

void TControlCanvas::CreateHandle() {
    if (!control_) return;
    HWND wnd = nullptr;
    TPoint origin{0, 0};
    // A windowed control draws in its own window. Any other control borrows its parent's window
    // and needs the origin moved to its own top left.
    if (auto* win = dynamic_cast<TWinControl*>(control_)) {
        wnd = win->Handle();
    } else if (control_->Parent()) {
        wnd = control_->Parent()->Handle();
        origin = {control_->Left(), control_->Top()};
    }
    // Without a window, as for a graphic control that has no parent, the canvas is left without a
    // handle.
    if (!wnd) return;
    HDC dc = GetDC(wnd);
    if (!dc) return;
    if (origin.X || origin.Y) {
        // With the window origin at minus the position, a control at (10, 20) drawing at (0, 0)
        // reaches the parent's point (10, 20). The clip rectangle below is given in these shifted
        // coordinates, so it has to come second.
        SetWindowOrgEx(dc, -origin.X, -origin.Y, nullptr);
        IntersectClipRect(dc, 0, 0, control_->Width(), control_->Height());
    }
    // The window is kept with the context because ReleaseDC needs both.
    ownDC_ = dc;
    ownWnd_ = wnd;
    SetHandle(dc);
}

// ---- TControl

TControl::TControl(TComponent* AOwner) : TComponent(AOwner), touch_(this) {
    // The lambda calls WndProc by name at each message, so an override in a derived class is
    // reached once the object is fully built.
    windowProc_ = [this](TMessage& m) { WndProc(m); };
    constraints_ = std::make_unique<TSizeConstraints>(this);
    font_ = std::make_unique<TFont>();
    // From here on a change to the font arrives at FontChanged, which also decides whether the
    // control still follows its parent's font.
    font_->SetOnChange([this](TObject* sender) { FontChanged(sender); });
}

// Defined with the drag: a control that goes ends its drag and stops being a target.
void ForgetDraggedControl(TControl* Control);

TControl::~TControl() {
    ForgetDraggedControl(this);
    // BeforeDestruction makes the same checks. If it has already cleared the capture and the mouse
    // control, neither test matches here and nothing happens twice.
    if (GetCaptureControl() == this) SetCaptureControl(nullptr);
    if (MouseControl() == this) SetMouseControl(nullptr);
    // The parent keeps plain pointers in its list of controls, so the control has to leave it
    // before its memory goes.
    if (parent_) parent_->RemoveControl(this);
    // The font is a member and is destroyed after this body; a late change notice would otherwise
    // call into a control that is already half gone.
    font_->SetOnChange(nullptr);
}

void TControl::BeforeDestruction() {
    inherited::BeforeDestruction();
    ForgetDraggedControl(this);
    if (GetCaptureControl() == this) SetCaptureControl(nullptr);
    if (MouseControl() == this) SetMouseControl(nullptr);
}

// An empty Value puts the control's own WndProc back, so windowProc_ is always callable and
// Perform needs no test.
void TControl::SetWindowProc(TWndMethod Value) {
    if (Value)
        windowProc_ = std::move(Value);
    else
        windowProc_ = [this](TMessage& m) { WndProc(m); };
}

// Calls the window procedure directly and waits for its result; no message queue or window is
// involved, which is how controls without a window receive messages too. A procedure set by
// SetWindowProc sees these messages first.
LRESULT TControl::Perform(UINT Msg, WPARAM WParam, LPARAM LParam) {
    TMessage m{Msg, WParam, LParam, 0};
    windowProc_(m);
    return m.Result;
}

void TControl::WndProc(TMessage& Message) {
    // A mouse press anywhere inside a form makes it the focus of the keyboard's dialog keys;
    // the mouse control follows the pointer.
    if (Message.Msg == WM_MOUSEMOVE) {
        SetMouseControl(this);
        if (Application) Application->HintMouseMessage(this, Message);
    }
    // With automatic dragging the press starts the drag and goes no further: WMLButtonDown does
    // not run, so there is no OnMouseDown and no click is armed. In the designer the press takes
    // the normal path.
    if ((Message.Msg == WM_LBUTTONDOWN || Message.Msg == WM_LBUTTONDBLCLK) && dragMode_ == dmAutomatic &&
        !ComponentState().Contains(csDesigning)) {
        BeginAutoDrag();
        return;
    }
    Dispatch(Message);
}

// Derived classes handle their own messages first and pass the rest to this one, as
// TGraphicControl does with WM_PAINT. What has no case here ends in DefaultHandler.
void TControl::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case WM_LBUTTONDOWN: WMLButtonDown(Message); break;
    case WM_LBUTTONUP: WMLButtonUp(Message); break;
    case WM_LBUTTONDBLCLK: WMLButtonDblClk(Message); break;
    case WM_RBUTTONDOWN: WMRButtonDown(Message); break;
    case WM_RBUTTONUP: WMRButtonUp(Message); break;
    case WM_MBUTTONDOWN: WMMButtonDown(Message); break;
    case WM_MBUTTONUP: WMMButtonUp(Message); break;
    case WM_MOUSEMOVE: WMMouseMove(Message); break;
    case WM_MOUSEWHEEL: WMMouseWheel(Message); break;
    case WM_CANCELMODE: WMCancelMode(Message); break;
    case WM_CONTEXTMENU: WMContextMenu(Message); break;
    case CM_ENABLEDCHANGED: CMEnabledChanged(Message); break;
    case CM_VISIBLECHANGED: CMVisibleChanged(Message); break;
    case CM_FONTCHANGED: CMFontChanged(Message); break;
    case CM_COLORCHANGED: CMColorChanged(Message); break;
    case CM_TEXTCHANGED: CMTextChanged(Message); break;
    case CM_PARENTFONTCHANGED: CMParentFontChanged(Message); break;
    case CM_PARENTCOLORCHANGED: CMParentColorChanged(Message); break;
    case CM_PARENTSHOWHINTCHANGED: CMParentShowHintChanged(Message); break;
    case CM_BIDIMODECHANGED: CMBiDiModeChanged(Message); break;
    case CM_PARENTBIDIMODECHANGED: CMParentBiDiModeChanged(Message); break;
    case CM_MOUSEENTER: CMMouseEnter(Message); break;
    case CM_MOUSELEAVE: CMMouseLeave(Message); break;
    case CM_HITTEST: CMHitTest(Message); break;
    case CM_HINTSHOW: CMHintShow(Message); break;
    case CM_GESTURE: CMGesture(Message); break;
    case CM_DRAG: CMDrag(Message); break;
    default: DefaultHandler(Message); break;
    }
}

void TControl::CMGesture(TMessage& Message) {
    bool handled = false;
    // LParam carries a pointer to the gesture's data, valid only for the duration of the call. A
    // null pointer counts as not handled.
    if (const auto* info = reinterpret_cast<const TGestureEventInfo*>(Message.LParam)) DoGesture(*info, handled);
    Message.Result = handled ? 1 : 0;
}

void TControl::DoGesture(const TGestureEventInfo& EventInfo, bool& Handled) {
    if (onGesture_) onGesture_(this, EventInfo, Handled);
}

bool TControl::IsTouchPropertyStored(TTouchProperty AProperty) const {
    // A touch setting is stored only when it differs from the TTouchManager default. A property
    // without a case of its own is stored.
    switch (AProperty) {
    case tpInteractiveGestures: return touch_.InteractiveGestures() != TTouchManager::DefaultInteractiveGestures;
    case tpInteractiveGestureOptions:
        return touch_.InteractiveGestureOptions() != TTouchManager::DefaultInteractiveGestureOptions;
    }
    return true;
}

void TTouchManager::SetGestureManager(TComponent* Value) {
    if (gestureManager_ == Value) return;
    // The control is the component that hears of the manager's removal; its Notification then
    // calls this setter with null. The old registration is dropped first so that a manager no
    // longer used does not notify.
    if (gestureManager_ && control_) gestureManager_->RemoveFreeNotification(control_);
    gestureManager_ = Value;
    if (gestureManager_ && control_) gestureManager_->FreeNotification(control_);
    if (control_) control_->Perform(CM_GESTUREMANAGERCHANGED);
}

void TTouchManager::Assign(TPersistent* Source) {
    if (auto* source = dynamic_cast<TTouchManager*>(Source)) {
        // Only the gestures and their options are copied. The gesture manager stays as it was, and
        // no message is sent to the control.
        gestures_ = source->gestures_;
        options_ = source->options_;
        return;
    }
    inherited::Assign(Source);
}

void TControl::DefaultHandler(TMessage& Message) {
    // A control without a window keeps its text itself.
    switch (Message.Msg) {
    case WM_GETTEXT: {
        auto* buffer = reinterpret_cast<Char*>(Message.LParam);
        // WParam is the buffer's size in characters with the closing zero included, so a size of 0
        // leaves no room even for that zero.
        if (!buffer || Message.WParam == 0) {
            Message.Result = 0;
            break;
        }
        // One place is kept for the zero. A text of 5 characters and a WParam of 4 gives 3
        // characters, a zero and a result of 3.
        std::size_t n = std::min<std::size_t>(text_.size(), Message.WParam - 1);
        std::copy_n(text_.data(), n, buffer);
        buffer[n] = 0;
        Message.Result = static_cast<LRESULT>(n);
        break;
    }
    case WM_GETTEXTLENGTH: Message.Result = static_cast<LRESULT>(text_.size()); break;
    case WM_SETTEXT: {
        auto* text = reinterpret_cast<const Char*>(Message.LParam);
        // A null pointer sets an empty text. The characters are copied, so the caller's buffer
        // need not outlive the message.
        text_ = text ? String(text) : String();
        Message.Result = 1;
        break;
    }
    default: break;
    }
}

TCustomForm* TControl::GetParentForm() const { return ::GetParentForm(const_cast<TControl*>(this)); }

void TControl::SetParent(TWinControl* AParent) {
    // Both checks come before RemoveControl, so a refused parent leaves the control where it was.
    if (parent_ == AParent) return;
    if (AParent == this) throw EInvalidOperation(u"A control cannot have itself as its parent");
    // Climbs from the new parent to the top. Putting a panel into a button that stands on that
    // panel would close the chain into a ring, and walks along it, such as Showing or
    // ClientOrigin, would never end.
    for (TWinControl* p = AParent; p; p = p->Parent())
        if (p == this) throw EInvalidOperation(u"A control cannot have itself as its parent");
    if (parent_) parent_->RemoveControl(this);
    if (AParent) {
        AParent->InsertControl(this);
        // The rules are measured against the parent's client area, so they can only be taken once
        // the control has been inserted.
        UpdateAnchorRules();
    }
}

void TControl::Notification(TComponent* AComponent, TOperation Operation) {
    inherited::Notification(AComponent, Operation);
    // The field is cleared directly, since the setter would first take back a notification from
    // the menu that is being removed.
    if (Operation == opRemove && AComponent == reinterpret_cast<TComponent*>(popupMenu_)) popupMenu_ = nullptr;
    if (Operation == opRemove && AComponent == touch_.GestureManager()) touch_.SetGestureManager(nullptr);
    // A freed action cuts its links before its free notification arrives.
    if (Operation == opRemove && actionLink_ && (AComponent == Action() || !Action())) SetAction(nullptr);
}

void TControl::SetPopupMenu(TPopupMenu* Value) {
    // The menu is a component: its going is heard through free notification.
    auto* asComponent = reinterpret_cast<TComponent*>(Value);
    if (popupMenu_) RemoveFreeNotification(reinterpret_cast<TComponent*>(popupMenu_));
    popupMenu_ = Value;
    if (asComponent) FreeNotification(asComponent);
}

bool TControl::CanResize(Integer& NewWidth, Integer& NewHeight) {
    bool result = true;
    // The handler can refuse the new size through the result or change it through the references.
    // Without a handler every size is accepted.
    if (onCanResize_) onCanResize_(this, NewWidth, NewHeight, result);
    return result;
}

void TControl::ConstrainedResize(Integer& MinWidth, Integer& MinHeight, Integer& MaxWidth, Integer& MaxHeight) {
    // The handler may change the limits it is given. They are DoConstrainedResize's local copies,
    // so a change holds for this resize only and the stored constraints stay.
    if (onConstrainedResize_) onConstrainedResize_(this, MinWidth, MinHeight, MaxWidth, MaxHeight);
}

TMouseActivate TControl::MouseActivate(TMouseButton Button, TShiftState Shift, Integer X, Integer Y, Integer HitTest) {
    TMouseActivate result = maDefault;
    if (onMouseActivate_) onMouseActivate_(this, Button, Shift, X, Y, HitTest, result);
    return result;
}

void TControl::DoConstrainedResize(Integer& NewWidth, Integer& NewHeight) {
    Integer minW = constraints_->MinWidth(), minH = constraints_->MinHeight();
    Integer maxW = constraints_->MaxWidth(), maxH = constraints_->MaxHeight();
    ConstrainedResize(minW, minH, maxW, maxH);
    // A limit of 0 is skipped. The minimum is applied after the maximum and so wins if a handler
    // lets them cross: with a maximum of 100 and a minimum of 120, a width of 150 becomes 100 and
    // then 120.
    if (maxW > 0 && NewWidth > maxW) NewWidth = maxW;
    if (minW > 0 && NewWidth < minW) NewWidth = minW;
    if (maxH > 0 && NewHeight > maxH) NewHeight = maxH;
    if (minH > 0 && NewHeight < minH) NewHeight = minH;
}

void TControl::KeepBoundsInRange(Integer& ALeft, Integer& ATop, Integer& AWidth, Integer& AHeight) {
    // The position may be negative, the size may not. SetBounds calls this twice, because the
    // resize handler and the limits can move the size out of range again.
    ALeft = std::clamp(ALeft, -MaxControlCoordinate, MaxControlCoordinate);
    ATop = std::clamp(ATop, -MaxControlCoordinate, MaxControlCoordinate);
    AWidth = std::clamp(AWidth, 0, MaxControlCoordinate);
    AHeight = std::clamp(AHeight, 0, MaxControlCoordinate);
}

// The one path for a change of position or size in this class: the setters of Constraints,
// SetClientSize and ChangeScale all come through here. Asking the handler, limiting and clamping
// work on the parameters alone; the fields change only once the final values are known.
void TControl::SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) {
    KeepBoundsInRange(ALeft, ATop, AWidth, AHeight);
    if (!CanResize(AWidth, AHeight)) {
        // A refusal holds for the size only; the control still moves to the new position.
        AWidth = width_;
        AHeight = height_;
    }
    DoConstrainedResize(AWidth, AHeight);
    KeepBoundsInRange(ALeft, ATop, AWidth, AHeight);
    // Nothing left to change means no repaint, no alignment and no OnResize. It also ends the
    // recursion when an alignment sets bounds that are already in place.
    if (ALeft == left_ && ATop == top_ && AWidth == width_ && AHeight == height_) return;
    bool sized = AWidth != width_ || AHeight != height_;
    // The old place is marked for repainting while the fields still describe it; Invalidate below
    // marks the new one.
    InvalidateControl(visible_, false);
    left_ = ALeft;
    top_ = ATop;
    width_ = AWidth;
    height_ = AHeight;
    // The new bounds become the starting point for later anchor moves, and have to be recorded
    // before RequestAlign lets the parent arrange its controls.
    UpdateAnchorRules();
    Invalidate();
    RequestAlign();
    // A plain move does not raise Resize, nor does a size set while the control is loading.
    if (sized && !ComponentState().Contains(csLoading)) Resize();
}

TRect TControl::ClientRect() { return Rect(0, 0, width_, height_); }

void TControl::SetClientSize(TSize Value) {
    TRect client = ClientRect();
    // What the bounds have beyond the client area is kept. With a width of 200 and a client width
    // of 184, a wanted 300 gives 200 - 184 + 300 = 316. The limits in SetBounds may still change
    // the result.
    SetBounds(left_, top_, width_ - client.Width() + Value.cx, height_ - client.Height() + Value.cy);
}

TPoint TControl::ClientOrigin() {
    // A position on the screen needs a chain of parents; without one this throws, and so do
    // ClientToScreen and ScreenToClient, which build on it.
    if (!parent_) throw EInvalidOperation(u"Control '" + Name() + u"' has no parent window");
    TPoint p = parent_->ClientOrigin();
    return {p.X + left_, p.Y + top_};
}

TPoint TControl::ClientToScreen(TPoint P) {
    TPoint o = ClientOrigin();
    return {P.X + o.X, P.Y + o.Y};
}

TPoint TControl::ScreenToClient(TPoint P) {
    TPoint o = ClientOrigin();
    return {P.X - o.X, P.Y - o.Y};
}

TPoint TControl::ClientToParent(TPoint P, TWinControl* AParent) {
    // Null means the direct parent.
    if (!AParent) AParent = parent_;
    if (!AParent) throw EInvalidOperation(u"Control '" + Name() + u"' has no parent window");
    TPoint r = P;
    // Each level adds its own offset. For a control at (5, 5) on a panel at (10, 20), the point
    // (1, 1) becomes (16, 26) in the panel's parent. Reaching the top without meeting AParent is
    // an error.
    for (TControl* c = this; c != AParent; c = c->Parent()) {
        if (!c->Parent()) throw EInvalidOperation(u"'" + AParent->Name() + u"' is not a parent of '" + Name() + u"'");
        r.X += c->left_;
        r.Y += c->top_;
    }
    return r;
}

TPoint TControl::ParentToClient(TPoint P, TWinControl* AParent) {
    // The control's own origin, seen from AParent, is the offset to take away. In the example of
    // ClientToParent it is (15, 25), so (16, 26) gives (1, 1) again.
    TPoint zero = ClientToParent({0, 0}, AParent);
    return {P.X - zero.X, P.Y - zero.Y};
}

// The anchors that belong to an alignment: the side it clings to and the two it stretches between.
// SetAlign applies them, and the stored test of the Anchors property leaves out anchors equal to
// these.
TAnchors AnchorAlign(TAlign Value) {
    switch (Value) {
    case alTop: return {akLeft, akTop, akRight};
    case alBottom: return {akLeft, akRight, akBottom};
    case alLeft: return {akLeft, akTop, akBottom};
    case alRight: return {akRight, akTop, akBottom};
    case alClient: return {akLeft, akTop, akRight, akBottom};
    default: return {akLeft, akTop};
    }
}

void TControl::SetAlign(TAlign Value) {
    if (align_ == Value) return;
    TAlign old = align_;
    align_ = Value;
    // An aligned control keeps the anchors of its side; going back to alNone anchors it to
    // the top left again.
    if ((Value != alNone && Value != alCustom) || (old != alNone && old != alCustom)) anchors_ = AnchorAlign(Value);
    RequestAlign();
}

void TControl::SetAnchors(TAnchors Value) {
    if (anchors_ == Value) return;
    anchors_ = Value;
    UpdateAnchorRules();
}

void TControl::UpdateAnchorRules() {
    // While anchorMove_ is set, the recorded rules must stay the reference for the move. While
    // loading, position and parent may not be final yet.
    if (anchorMove_ || ComponentState().Contains(csLoading)) return;
    // A control held at the top left does not react to the parent's size, so a size of zero is
    // recorded in place of a real one.
    if (anchors_ == TAnchors{akLeft, akTop}) {
        originalParentSize_ = {0, 0};
        return;
    }
    // What is recorded depends on the anchors: both sides keep the width, the right alone keeps
    // the left edge, anything else keeps the centre. For a left of 10 and a width of 80 that is
    // 80, 10 or 50. The vertical rule works the same way.
    if (anchors_.Contains(akRight))
        anchorRules_.X = anchors_.Contains(akLeft) ? width_ : left_;
    else
        anchorRules_.X = left_ + width_ / 2;
    if (anchors_.Contains(akBottom))
        anchorRules_.Y = anchors_.Contains(akTop) ? height_ : top_;
    else
        anchorRules_.Y = top_ + height_ / 2;
    if (parent_) {
        // Taken at the same moment as the rules, so that the two always describe the same layout.
        TRect r = parent_->ClientRect();
        originalParentSize_ = {r.Width(), r.Height()};
    }
}

void TControl::RequestAlign() {
    if (parent_) parent_->AlignControl(this);
}

void TControl::ChangeScale(Integer M, Integer D) {
    if (M == D || D == 0) return;
    // The product is formed in 64 bits, so a large coordinate times M does not overflow before the
    // division.
    auto scale = [&](Integer v) { return static_cast<Integer>((static_cast<Int64>(v) * M) / D); };
    // The edges are scaled and the size is their difference, so controls that touch still touch.
    // At 3/2, a left of 5 and a width of 5 give 7 and 15 - 7 = 8, and a neighbour starting at 10
    // moves to 15. Scaling the width alone would give 7 and leave a gap.
    SetBounds(scale(left_), scale(top_), scale(left_ + width_) - scale(left_), scale(top_ + height_) - scale(top_));
    // A font taken from the parent is left alone. Setting its size would come back through
    // FontChanged and end the control's following of the parent.
    if (!parentFont_) font_->SetSize(scale(font_->Size()));
}

void TControl::Resize() {
    if (onResize_) onResize_(this);
}

void TControl::SetVisible(bool Value) {
    if (visible_ == Value) return;
    // Called while visible_ still holds the old value; the message below is sent when it holds the
    // new one.
    VisibleChanging();
    visible_ = Value;
    Perform(CM_VISIBLECHANGED, Value ? 1 : 0, 0);
    // An aligned control gives up or claims space when its visibility changes, so the parent
    // arranges its controls again.
    RequestAlign();
}

void TControl::Show() {
    // The parents are shown first, from the top down, since a control on a hidden parent would
    // stay out of sight.
    if (parent_) parent_->Show();
    SetVisible(true);
    BringToFront();
}

void TControl::Hide() { SetVisible(false); }

// True only if the whole chain above is showing as well. A control without a parent is not
// showing, whatever visible_ says.
bool TControl::Showing() const { return visible_ && parent_ && parent_->Showing(); }

void TControl::SetEnabled(bool Value) {
    if (enabled_ == Value) return;
    enabled_ = Value;
    Perform(CM_ENABLEDCHANGED);
}

void TControl::FontChanged(TObject*) {
    // A change made on the font itself ends the following of the parent's font. The flag marks the
    // one change that must not: the copy made in CMParentFontChanged.
    if (!fontFromParent_) parentFont_ = false;
    Perform(CM_FONTCHANGED);
}

void TControl::SetParentFont(bool Value) {
    if (parentFont_ == Value) return;
    parentFont_ = Value;
    // Switching on fetches the parent's font at once; switching off sends the same message, but
    // the handler then returns and the current font stays. While reading, ReadState sends the
    // message later.
    if (parent_ && !ComponentState().Contains(csReading)) Perform(CM_PARENTFONTCHANGED);
}

void TControl::SetColor(TColor Value) {
    if (color_ == Value) return;
    color_ = Value;
    // A colour of its own ends the following of the parent. CMParentColorChanged sets the colour
    // through here as well and switches the flag on again afterwards.
    parentColor_ = false;
    Perform(CM_COLORCHANGED);
}

void TControl::SetParentColor(bool Value) {
    if (parentColor_ == Value) return;
    parentColor_ = Value;
    if (parent_ && !ComponentState().Contains(csReading)) Perform(CM_PARENTCOLORCHANGED);
}

String TControl::GetText() {
    // Asked through messages, so that a window can answer with its own text; a control without one
    // answers from text_ in DefaultHandler.
    auto length = Perform(WM_GETTEXTLENGTH);
    if (length <= 0) return String();
    // The extra character is for the closing zero, which WM_GETTEXT counts as part of the buffer.
    // The text is then cut to what was really copied, which can be less than the length announced.
    String s(static_cast<std::size_t>(length) + 1, u'\0');
    auto got = Perform(WM_GETTEXT, s.size(), reinterpret_cast<LPARAM>(s.data()));
    s.resize(static_cast<std::size_t>(std::clamp<LRESULT>(got, 0, length)));
    return s;
}

void TControl::SetText(const String& Value) {
    // An equal text sends neither message, so handlers that write the text back do not go round in
    // circles.
    if (GetText() == Value) return;
    Perform(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Value.c_str()));
    Perform(CM_TEXTCHANGED);
}

void TControl::SetShowHint(bool Value) {
    // Setting the value already in force still counts as a choice of its own while the control
    // follows its parent, so only a control that has stopped following returns here.
    if (showHint_ == Value && !parentShowHint_) return;
    showHint_ = Value;
    parentShowHint_ = false;
    Perform(CM_SHOWHINTCHANGED);
}

void TControl::SetParentShowHint(bool Value) {
    if (parentShowHint_ == Value) return;
    parentShowHint_ = Value;
    if (parent_ && !ComponentState().Contains(csReading)) Perform(CM_PARENTSHOWHINTCHANGED);
}

void TControl::SetBiDiMode(TBiDiMode Value) {
    if (biDiMode_ == Value && !parentBiDiMode_) return;
    // Setting the present mode only ends the following of the parent; the message is sent when the
    // mode itself is different.
    const bool changed = biDiMode_ != Value;
    biDiMode_ = Value;
    parentBiDiMode_ = false;
    if (changed) Perform(CM_BIDIMODECHANGED);
}

void TControl::SetParentBiDiMode(bool Value) {
    if (parentBiDiMode_ == Value) return;
    parentBiDiMode_ = Value;
    if (parent_ && !ComponentState().Contains(csReading)) Perform(CM_PARENTBIDIMODECHANGED);
}

UINT TControl::DrawTextBiDiModeFlags(UINT Flags) const {
    if (UseRightToLeftAlignment()) {
        // DT_LEFT is 0: a text without DT_RIGHT or DT_CENTER is left-aligned.
        if (Flags & DT_RIGHT)
            Flags &= ~UINT(DT_RIGHT);
        else if (!(Flags & DT_CENTER))
            Flags |= DT_RIGHT;
    }
    // The reading order is added whether or not the alignment was mirrored, as the two are decided
    // separately.
    return Flags | DrawTextBiDiModeFlagsReadingOnly();
}

TAlignment TControl::BiDiAlignment(TAlignment Value) const {
    // Left and right change places under right-to-left alignment, and centred text stays centred.
    if (!UseRightToLeftAlignment() || Value == taCenter) return Value;
    return Value == taLeftJustify ? taRightJustify : taLeftJustify;
}

void TControl::CMBiDiModeChanged(TMessage&) { Invalidate(); }

void TControl::CMParentBiDiModeChanged(TMessage&) {
    if (!parentBiDiMode_ || !parent_) return;
    // Taken through the setter so that the children of a windowed control follow; the control
    // keeps following its parent.
    SetBiDiMode(parent_->BiDiMode());
    parentBiDiMode_ = true;
}

void TControl::SetCursor(TCursor Value) {
    if (cursor_ == Value) return;
    cursor_ = Value;
    Perform(CM_CURSORCHANGED);
}

void TControl::InvalidateControl(bool IsVisible, bool IsOpaque) {
    // IsVisible comes from the caller and not from visible_, because a control that has just been
    // hidden must still have its old place repainted. Without an allocated parent window there is
    // nothing to mark, and none is created for it.
    if (!IsVisible || !parent_ || !parent_->HandleAllocated()) return;
    // A windowed control is not drawn by its parent, so the parent's surface is not marked for it
    // here.
    if (dynamic_cast<TWinControl*>(this)) return;
    TRect r = BoundsRect();
    // The last argument asks for the background to be erased; an opaque control covers its whole
    // rectangle, and leaving the erase out avoids flicker.
    InvalidateRect(parent_->Handle(), &r, !(IsOpaque || controlStyle_.Contains(csOpaque)));
}

void TControl::Invalidate() { InvalidateControl(visible_, controlStyle_.Contains(csOpaque)); }

void TControl::Update() {
    if (parent_) parent_->Update();
}

void TControl::Repaint() {
    if (!visible_ || !parent_ || !parent_->HandleAllocated()) return;
    Invalidate();
    // Updating the parent carries out the painting that Invalidate has only requested.
    parent_->Update();
}

void TControl::SetZOrderPosition(bool Top) {
    if (!parent_) return;
    // The order of the parent's list is the stacking order, with the last entry on top. From A, B,
    // C, bringing A to the front gives B, C, A, and sending C to the back gives C, A, B.
    auto& list = parent_->controls_;
    auto it = std::find(list.begin(), list.end(), this);
    if (it == list.end()) return;
    list.erase(it);
    if (Top)
        list.push_back(this);
    else
        list.insert(list.begin(), this);
    Invalidate();
}

void TControl::BringToFront() { SetZOrderPosition(true); }
void TControl::SendToBack() { SetZOrderPosition(false); }

bool TControl::MouseCapture() const { return GetCaptureControl() == this; }

void TControl::SetMouseCapture(bool Value) {
    // Releasing has an effect only for the control that holds the capture, so another control's
    // capture is not taken away by mistake.
    if (MouseCapture() == Value) return;
    SetCaptureControl(Value ? this : nullptr);
}

void TControl::Click() {
    // An OnClick of the control's own wins over its action; without one the action runs.
    if (onClick_ && Action()) onClick_(this);
    else if (actionLink_ && !ComponentState().Contains(csDesigning)) actionLink_->Execute(this);
    else if (onClick_) onClick_(this);
}

void TControl::DblClick() {
    if (onDblClick_) onDblClick_(this);
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    if (onMouseDown_) onMouseDown_(this, Button, Shift, X, Y);
}

void TControl::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    if (onMouseUp_) onMouseUp_(this, Button, Shift, X, Y);
}

void TControl::MouseMove(TShiftState Shift, Integer X, Integer Y) {
    if (onMouseMove_) onMouseMove_(this, Shift, X, Y);
}

// The general handler comes first. If it does not handle the turn, the sign of the delta selects
// the handler for down or up, and a delta of 0 reaches neither. False lets WMMouseWheel ask the
// parent.
bool TControl::DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) {
    bool handled = false;
    if (onMouseWheel_) onMouseWheel_(this, Shift, WheelDelta, MousePos, handled);
    if (handled) return true;
    if (WheelDelta < 0) return DoMouseWheelDown(Shift, MousePos);
    if (WheelDelta > 0) return DoMouseWheelUp(Shift, MousePos);
    return false;
}

bool TControl::DoMouseWheelDown(TShiftState Shift, TPoint MousePos) {
    bool handled = false;
    if (onMouseWheelDown_) onMouseWheelDown_(this, Shift, MousePos, handled);
    return handled;
}

bool TControl::DoMouseWheelUp(TShiftState Shift, TPoint MousePos) {
    bool handled = false;
    if (onMouseWheelUp_) onMouseWheelUp_(this, Shift, MousePos, handled);
    return handled;
}

void TControl::DoMouseDown(TMessage& Message, TMouseButton Button, TShiftState Shift) {
    if (controlStyle_.Contains(csNoStdEvents)) return;
    TPoint p = MessagePoint(Message);
    // Shift adds what the message's key bits cannot tell, such as ssDouble from WMLButtonDblClk.
    MouseDown(Button, KeysToShiftState(Message.WParam) + Shift, p.X, p.Y);
}

void TControl::DoMouseUp(TMessage& Message, TMouseButton Button) {
    if (controlStyle_.Contains(csNoStdEvents)) return;
    TPoint p = MessagePoint(Message);
    MouseUp(Button, KeysToShiftState(Message.WParam), p.X, p.Y);
}

void TControl::WMLButtonDown(TMessage& Message) {
    // The capture brings the release to this control even if the pointer has left it by then,
    // which WMLButtonUp needs to settle the click.
    if (controlStyle_.Contains(csCaptureMouse)) SetMouseCapture(true);
    // The press only arms the click; Click itself runs on release. The state is set before the
    // OnMouseDown handler runs, so that a handler finds it in place.
    if (controlStyle_.Contains(csClickEvents)) controlState_.Include(csClicked);
    controlState_.Include(csLButtonDown);
    DoMouseDown(Message, mbLeft, {});
}

void TControl::WMLButtonDblClk(TMessage& Message) {
    if (controlStyle_.Contains(csCaptureMouse)) SetMouseCapture(true);
    // Windows sends press, release, double-click, release. The click is not armed here, so the
    // second release brings no further Click: the sequence gives one Click and one DblClick.
    if (controlStyle_.Contains(csClickEvents)) DblClick();
    DoMouseDown(Message, mbLeft, {ssDouble});
}

void TControl::WMLButtonUp(TMessage& Message) {
    // Capture and state are settled before any handler runs. Click may open a dialog or change the
    // control, and must not find it still holding the mouse or armed for another click.
    if (controlStyle_.Contains(csCaptureMouse)) SetMouseCapture(false);
    bool clicked = controlState_.Contains(csClicked);
    controlState_.Exclude(csClicked);
    controlState_.Exclude(csLButtonDown);
    if (clicked) {
        TPoint p = MessagePoint(Message);
        TRect r = ClientRect();
        // A release outside the client area cancels the click, but OnMouseUp below is still
        // raised, after OnClick.
        if (PtInRect(&r, p)) Click();
    }
    DoMouseUp(Message, mbLeft);
}

void TControl::WMRButtonDown(TMessage& Message) { DoMouseDown(Message, mbRight, {}); }
void TControl::WMRButtonUp(TMessage& Message) {
    DoMouseUp(Message, mbRight);
    // The release asks for the context menu: a window's default handling sends it, a control
    // without one asks itself.
    if (auto* windowed = dynamic_cast<TWinControl*>(this)) {
        // Handing the message on needs a window; without an allocated one no context menu is asked
        // for.
        if (windowed->HandleAllocated()) windowed->DefaultHandler(Message);
        return;
    }
    // The message holds client coordinates and WM_CONTEXTMENU expects screen coordinates. The
    // macros read the halves as signed numbers, so positions left of or above the origin come out
    // negative, as they should.
    TPoint screen = ClientToScreen({GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)});
    Perform(WM_CONTEXTMENU, 0, MAKELPARAM(screen.X, screen.Y));
}
void TControl::WMMButtonDown(TMessage& Message) { DoMouseDown(Message, mbMiddle, {}); }
void TControl::WMMButtonUp(TMessage& Message) { DoMouseUp(Message, mbMiddle); }

void TControl::WMMouseMove(TMessage& Message) {
    if (controlStyle_.Contains(csNoStdEvents)) return;
    TPoint p = MessagePoint(Message);
    MouseMove(KeysToShiftState(Message.WParam), p.X, p.Y);
}

void TControl::WMMouseWheel(TMessage& Message) {
    // Unlike the button messages, the wheel message gives its position in screen coordinates.
    TPoint screen{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
    // The low word of WParam holds the keys, the high word the signed distance. 0x00780008 is Ctrl
    // with 120, one notch up; one notch down is -120.
    if (DoMouseWheel(KeysToShiftState(LOWORD(Message.WParam)), GET_WHEEL_DELTA_WPARAM(Message.WParam), screen)) {
        Message.Result = 1;
        return;
    }
    // Not handled: the parent may scroll.
    if (parent_) Message.Result = parent_->Perform(Message.Msg, Message.WParam, Message.LParam);
}

void TControl::WMCancelMode(TMessage&) {
    // Windows asks for an end to modal mouse states. Clearing csClicked with the capture means
    // that a release arriving later makes no click.
    if (MouseCapture()) {
        SetMouseCapture(false);
        controlState_.Exclude(csClicked);
        controlState_.Exclude(csLButtonDown);
    }
}

void TControl::WMContextMenu(TMessage& Message) {
    TPoint screen{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
    bool handled = false;
    // (-1, -1) comes from the keyboard: the menu shows at the control's top left.
    bool fromKeyboard = screen.X == -1 && screen.Y == -1;
    if (fromKeyboard) screen = ClientToScreen({0, 0});
    // The handler gets the position in client coordinates, while the menu below needs it in screen
    // coordinates. A handler that sets handled keeps the menu from showing.
    if (onContextPopup_) onContextPopup_(this, ScreenToClient(screen), handled);
    if (!handled && popupMenu_ && popupMenu_->AutoPopup()) {
        // Set before Popup, so that the menu's handlers can find out which control it was opened
        // for.
        popupMenu_->SetPopupComponent(this);
        popupMenu_->Popup(screen.X, screen.Y);
        handled = true;
    }
    Message.Result = handled ? 1 : 0;
    // The message is passed on as it came, not with the converted point. A keyboard request still
    // says (-1, -1), and the parent shows its menu at its own top left. The parent's answer
    // replaces the result.
    if (!handled && parent_) Message.Result = parent_->Perform(Message.Msg, Message.WParam, Message.LParam);
}

void TControl::CMEnabledChanged(TMessage&) { Invalidate(); }
// visible_ has already changed when this arrives, so Invalidate would skip a control just hidden
// and leave its picture on the parent; true forces the repaint.
void TControl::CMVisibleChanged(TMessage&) { InvalidateControl(true, visible_ && controlStyle_.Contains(csOpaque)); }
void TControl::CMFontChanged(TMessage&) { Invalidate(); }
void TControl::CMColorChanged(TMessage&) { Invalidate(); }
void TControl::CMTextChanged(TMessage&) { Invalidate(); }

void TControl::CMParentFontChanged(TMessage&) {
    if (!parentFont_ || !parent_) return;
    // Assign fires FontChanged, which would otherwise take the copy for a change of the control's
    // own and clear parentFont_. The flag is reset on leaving the scope, also when Assign throws.
    fontFromParent_ = true;
    auto reset = Finally([this] { fontFromParent_ = false; });
    font_->Assign(parent_->Font());
}

void TControl::CMParentColorChanged(TMessage& Message) {
    if (!parentColor_) return;
    // A nonzero WParam says that the colour comes with the message in LParam; otherwise it is read
    // from the parent.
    if (Message.WParam != 0)
        SetColor(static_cast<TColor>(Message.LParam));
    else if (parent_)
        SetColor(parent_->Color());
    // SetColor has cleared the flag if the colour was new, so it is set again to keep the control
    // following its parent.
    parentColor_ = true;
}

void TControl::CMParentShowHintChanged(TMessage&) {
    if (!parentShowHint_ || !parent_) return;
    // Through the setter, as the bidirectional mode: a windowed control read from a stream takes
    // its parent's switch after its own children took its unread one, and they must follow.
    SetShowHint(parent_->ShowHint());
    parentShowHint_ = true;
}

void TControl::CMMouseEnter(TMessage& Message) {
    // LParam names the control the pointer entered; null means this very control. On the way up
    // the name is kept, so for a label on a panel only the label raises MouseEnter, while the
    // panel just passes the message on.
    auto* named = reinterpret_cast<TControl*>(Message.LParam);
    if (!named || named == this) MouseEnter();
    if (parent_) parent_->Perform(CM_MOUSEENTER, 0, reinterpret_cast<LPARAM>(named ? named : this));
}

void TControl::CMMouseLeave(TMessage& Message) {
    // Goes up the parents in the same way as the enter message, and only the control named in it
    // raises MouseLeave.
    auto* named = reinterpret_cast<TControl*>(Message.LParam);
    if (!named || named == this) MouseLeave();
    if (parent_) parent_->Perform(CM_MOUSELEAVE, 0, reinterpret_cast<LPARAM>(named ? named : this));
}

// Any point asked about counts as inside the control.
void TControl::CMHitTest(TMessage& Message) { Message.Result = HTCLIENT; }

// ---- TGraphicControl

TGraphicControl::TGraphicControl(TComponent* AOwner) : TControl(AOwner) {
    canvas_ = std::make_unique<TControlCanvas>();
    // From now on the canvas can fetch a context by itself when drawing happens outside WM_PAINT.
    canvas_->SetControl(this);
}

// Gives back a context the canvas may still hold, while the control it was fetched for still
// exists.
TGraphicControl::~TGraphicControl() { canvas_->SetControl(nullptr); }

void TGraphicControl::Dispatch(TMessage& Message) {
    // A control without a window gets this message from whoever paints the surface under it, with
    // the device context in WParam.
    if (Message.Msg == WM_PAINT) {
        WMPaint(Message);
        return;
    }
    inherited::Dispatch(Message);
}

void TGraphicControl::WMPaint(TMessage& Message) {
    auto dc = reinterpret_cast<HDC>(Message.WParam);
    // Without a context there is nothing to paint on, and the canvas does not fetch one of its own
    // here.
    if (!dc) return;
    canvas_->Lock();
    // The context is only lent for this message. It is taken out of the canvas before the lock is
    // released, also when Paint throws, so no later drawing can use it.
    auto done = Finally([&] {
        canvas_->SetHandle(nullptr);
        canvas_->Unlock();
    });
    canvas_->SetHandle(dc);
    Paint();
}

void TControl::SetParentComponent(TComponent* Value) {
    // A value that is not a windowed control, null included, is ignored and leaves the present
    // parent in place.
    if (auto* parent = dynamic_cast<TWinControl*>(Value)) SetParent(parent);
}

namespace {

// What every control stores of itself in a form stream: its bounds, cursor, hint and help
// settings. No control class takes them back, so each control's own list only adds to them.
const bool controlPublished = PublishProperties(TControl::StaticClass(), {
    PublishedPropertyOf<TControl>(u"Left", &TControl::Left, &TControl::SetLeft).NoDefault(),
    PublishedPropertyOf<TControl>(u"Top", &TControl::Top, &TControl::SetTop).NoDefault(),
    PublishedPropertyOf<TControl>(u"Width", &TControl::Width, &TControl::SetWidth).NoDefault(),
    PublishedPropertyOf<TControl>(u"Height", &TControl::Height, &TControl::SetHeight).NoDefault(),
    PublishedPropertyOf<TControl>(u"Cursor", &TControl::Cursor, &TControl::SetCursor).Default(crDefault),
    PublishedPropertyOf<TControl>(u"Hint", &TControl::Hint, &TControl::SetHint).Stored(&TControl::IsHintStored),
    PublishedPropertyOf<TControl>(u"HelpType", &TControl::HelpType, &TControl::SetHelpType).Default(htContext),
    PublishedPropertyOf<TControl>(u"HelpKeyword", &TControl::HelpKeyword, &TControl::SetHelpKeyword),
    PublishedPropertyOf<TControl>(u"HelpContext", &TControl::HelpContext, &TControl::SetHelpContext).Default(0),
    // Events: written by the name of the root's method that handles them.
    PublishedPropertyOf<TControl>(u"OnClick", &TControl::OnClick, &TControl::SetOnClick),
    PublishedPropertyOf<TControl>(u"OnDblClick", &TControl::OnDblClick, &TControl::SetOnDblClick),
    PublishedPropertyOf<TControl>(u"OnMouseDown", &TControl::OnMouseDown, &TControl::SetOnMouseDown),
    PublishedPropertyOf<TControl>(u"OnMouseMove", &TControl::OnMouseMove, &TControl::SetOnMouseMove),
    PublishedPropertyOf<TControl>(u"OnMouseUp", &TControl::OnMouseUp, &TControl::SetOnMouseUp),
    PublishedPropertyOf<TControl>(u"OnMouseEnter", &TControl::OnMouseEnter, &TControl::SetOnMouseEnter),
    PublishedPropertyOf<TControl>(u"OnMouseLeave", &TControl::OnMouseLeave, &TControl::SetOnMouseLeave),
    PublishedPropertyOf<TControl>(u"OnResize", &TControl::OnResize, &TControl::SetOnResize),
    PublishedPropertyOf<TControl>(u"OnContextPopup", &TControl::OnContextPopup, &TControl::SetOnContextPopup),
});

// A stored test on TControl's public state, keeping the property's default.
template <typename F>
TPropInfo StoredIf(TPropInfo AProp, F AStored) {
    // The test is copied into the function and so lives as long as the property entry. Only the
    // stored test is replaced; accessors and default stay as given.
    AProp.StoredFunc = [AStored](TObject* AObject) { return AStored(QvPropTarget<TControl>(AObject)); };
    return AProp;
}

// What a control can store beyond its bounds; each control class publishes the part of it
// that it shows (PublishInherited).
const bool controlDeclared = DeclareProperties(TControl::StaticClass(), {
    PublishedPropertyOf<TControl>(u"Action", &TControl::Action, &TControl::SetAction),
    PublishedPropertyOf<TControl>(u"Align", &TControl::Align, &TControl::SetAlign).Default(alNone),
    // The anchors an alignment gives go without saying.
    StoredIf(PublishedPropertyOf<TControl>(u"Anchors", &TControl::Anchors, &TControl::SetAnchors).NoDefault(),
             [](TControl* c) { return c->Anchors() != AnchorAlign(c->Align()); }),
    PublishedPropertyOf<TControl>(u"BiDiMode", &TControl::BiDiMode, &TControl::SetBiDiMode)
        .Stored(&TControl::IsBiDiModeStored),
    PublishedPropertyOf<TControl>(u"Caption", &TControl::Caption, &TControl::SetCaption)
        .Stored(&TControl::IsCaptionStored),
    StoredIf(PublishedPropertyOf<TControl>(u"Color", &TControl::Color, &TControl::SetColor).Default(clWindow),
             [](TControl* c) { return !c->ParentColor(); }),
    PublishedPropertyOf<TControl>(u"Constraints", &TControl::Constraints),
    PublishedPropertyOf<TControl>(u"DragCursor", &TControl::DragCursor, &TControl::SetDragCursor).Default(crDrag),
    PublishedPropertyOf<TControl>(u"DragKind", &TControl::DragKind, &TControl::SetDragKind).Default(dkDrag),
    PublishedPropertyOf<TControl>(u"DragMode", &TControl::DragMode, &TControl::SetDragMode).Default(dmManual),
    PublishedPropertyOf<TControl>(u"Enabled", &TControl::Enabled, &TControl::SetEnabled)
        .Default(true)
        .Stored(&TControl::IsEnabledStored),
    StoredIf(PublishedPropertyOf<TControl>(u"Font", &TControl::Font, &TControl::SetFont),
             [](TControl* c) { return !c->ParentFont(); }),
    PublishedPropertyOf<TControl>(u"ParentBiDiMode", &TControl::ParentBiDiMode, &TControl::SetParentBiDiMode)
        .Default(true),
    PublishedPropertyOf<TControl>(u"ParentColor", &TControl::ParentColor, &TControl::SetParentColor).Default(true),
    PublishedPropertyOf<TControl>(u"ParentFont", &TControl::ParentFont, &TControl::SetParentFont).Default(true),
    PublishedPropertyOf<TControl>(u"ParentShowHint", &TControl::ParentShowHint, &TControl::SetParentShowHint)
        .Default(true),
    PublishedPropertyOf<TControl>(u"PopupMenu", &TControl::PopupMenu, &TControl::SetPopupMenu),
    StoredIf(PublishedPropertyOf<TControl>(u"ShowHint", &TControl::ShowHint, &TControl::SetShowHint).NoDefault(),
             [](TControl* c) { return !c->ParentShowHint(); }),
    PublishedPropertyOf<TControl>(u"Touch", &TControl::Touch),
    PublishedPropertyOf<TControl>(u"Visible", &TControl::Visible, &TControl::SetVisible)
        .Default(true)
        .Stored(&TControl::IsVisibleStored),
    PublishedPropertyOf<TControl>(u"OnCanResize", &TControl::OnCanResize, &TControl::SetOnCanResize),
    PublishedPropertyOf<TControl>(u"OnDragDrop", &TControl::OnDragDrop, &TControl::SetOnDragDrop),
    PublishedPropertyOf<TControl>(u"OnDragOver", &TControl::OnDragOver, &TControl::SetOnDragOver),
    PublishedPropertyOf<TControl>(u"OnEndDock", &TControl::OnEndDock, &TControl::SetOnEndDock),
    PublishedPropertyOf<TControl>(u"OnEndDrag", &TControl::OnEndDrag, &TControl::SetOnEndDrag),
    PublishedPropertyOf<TControl>(u"OnGesture", &TControl::OnGesture, &TControl::SetOnGesture),
    PublishedPropertyOf<TControl>(u"OnConstrainedResize", &TControl::OnConstrainedResize,
                                  &TControl::SetOnConstrainedResize),
    PublishedPropertyOf<TControl>(u"OnMouseActivate", &TControl::OnMouseActivate, &TControl::SetOnMouseActivate),
    PublishedPropertyOf<TControl>(u"OnMouseWheel", &TControl::OnMouseWheel, &TControl::SetOnMouseWheel),
    PublishedPropertyOf<TControl>(u"OnMouseWheelDown", &TControl::OnMouseWheelDown, &TControl::SetOnMouseWheelDown),
    PublishedPropertyOf<TControl>(u"OnMouseWheelUp", &TControl::OnMouseWheelUp, &TControl::SetOnMouseWheelUp),
    PublishedPropertyOf<TControl>(u"OnStartDock", &TControl::OnStartDock, &TControl::SetOnStartDock),
    PublishedPropertyOf<TControl>(u"OnStartDrag", &TControl::OnStartDrag, &TControl::SetOnStartDrag),
});

// Limits of 0 are left out of the stream. Reading goes through the setters, which change nothing
// in a stored pair: with 100 and 50, the maximum is set against a minimum of 0, and the minimum
// then fits below it.
const bool sizeConstraintsPublished = PublishProperties(TSizeConstraints::StaticClass(), {
    PublishedPropertyOf<TSizeConstraints>(u"MaxHeight", &TSizeConstraints::MaxHeight, &TSizeConstraints::SetMaxHeight)
        .Default(0),
    PublishedPropertyOf<TSizeConstraints>(u"MaxWidth", &TSizeConstraints::MaxWidth, &TSizeConstraints::SetMaxWidth)
        .Default(0),
    PublishedPropertyOf<TSizeConstraints>(u"MinHeight", &TSizeConstraints::MinHeight, &TSizeConstraints::SetMinHeight)
        .Default(0),
    PublishedPropertyOf<TSizeConstraints>(u"MinWidth", &TSizeConstraints::MinWidth, &TSizeConstraints::SetMinWidth)
        .Default(0),
});

// The control decides which touch settings are kept (IsTouchPropertyStored).
template <TTouchProperty P>
bool TouchStored(TObject* AManager) {
    // A touch manager without a control has nobody to ask and stores its settings.
    TControl* control = QvPropTarget<TTouchManager>(AManager)->Control();
    return !control || control->IsTouchPropertyStored(P);
}

// The default is taken away so that AStored alone decides whether the setting is written.
TPropInfo TouchProperty(TPropInfo AProp, bool (*AStored)(TObject*)) {
    AProp.NoDefault();
    AProp.StoredFunc = AStored;
    return AProp;
}

// The template turns each property into a plain function of its own, which is what lets one test
// serve both entries.
const bool touchPublished = PublishProperties(TTouchManager::StaticClass(), {
    TouchProperty(PublishedPropertyOf<TTouchManager>(u"InteractiveGestures", &TTouchManager::InteractiveGestures,
                                                     &TTouchManager::SetInteractiveGestures),
                  &TouchStored<tpInteractiveGestures>),
    TouchProperty(PublishedPropertyOf<TTouchManager>(u"InteractiveGestureOptions",
                                                     &TTouchManager::InteractiveGestureOptions,
                                                     &TTouchManager::SetInteractiveGestureOptions),
                  &TouchStored<tpInteractiveGestureOptions>),
});

// These add to the events published for TControl, so a windowed control stores its focus and key
// handlers without naming them in its own list.
const bool winControlPublished = PublishProperties(TWinControl::StaticClass(), {
    PublishedPropertyOf<TWinControl>(u"OnEnter", &TWinControl::OnEnter, &TWinControl::SetOnEnter),
    PublishedPropertyOf<TWinControl>(u"OnExit", &TWinControl::OnExit, &TWinControl::SetOnExit),
    PublishedPropertyOf<TWinControl>(u"OnKeyDown", &TWinControl::OnKeyDown, &TWinControl::SetOnKeyDown),
    PublishedPropertyOf<TWinControl>(u"OnKeyPress", &TWinControl::OnKeyPress, &TWinControl::SetOnKeyPress),
    PublishedPropertyOf<TWinControl>(u"OnKeyUp", &TWinControl::OnKeyUp, &TWinControl::SetOnKeyUp),
});

// Declared and not published, as with controlDeclared: a windowed class has to name those it wants
// to store.
const bool winControlDeclared = DeclareProperties(TWinControl::StaticClass(), {
    PublishedPropertyOf<TWinControl>(u"DoubleBuffered", &TWinControl::DoubleBuffered, &TWinControl::SetDoubleBuffered)
        .Default(false),
    PublishedPropertyOf<TWinControl>(u"ImeMode", &TWinControl::ImeMode, &TWinControl::SetImeMode).Default(imDontCare),
    PublishedPropertyOf<TWinControl>(u"ImeName", &TWinControl::ImeName, &TWinControl::SetImeName),
    PublishedPropertyOf<TWinControl>(u"ParentBackground", &TWinControl::ParentBackground,
                                     &TWinControl::SetParentBackground)
        .Default(false),
    PublishedPropertyOf<TWinControl>(u"TabOrder", &TWinControl::TabOrder, &TWinControl::SetTabOrder).Default(-1),
    PublishedPropertyOf<TWinControl>(u"TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop).Default(false),
});

}  // namespace
