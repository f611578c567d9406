// The popup window base: opening beside the owner with an optional message loop of its own,
// closing, the list of open popups and the three thread hooks that close popups when the user
// turns to something else.

#include "controls/editors/cxContainer.h"

#include "controls/core/dxHooks.h"
#include "platform/rtl/Exceptions.h"
#include "platform/win/Focus.h"
#include "platform/win/Input.h"
#include "platform/win/Windows.h"

#include <algorithm>
#include <string>

namespace {

// Keeps popup windows registered in one shared controller from just before they show until they
// close, and lets thread hooks act on that list. Popup sizes and places the window,
// ShowPopupWindow registers and shows it, and CloseUp unregisters it before hiding it, so
// notifications raised by the hiding find it already closed. The hooks do nothing while the list
// is empty. Closing runs handlers that can change the list, so loops over it restart or recheck
// their index after a close. A transition flag, message locks and a deactivation lock count keep
// the popups' own window changes from being taken for the user leaving.
std::unique_ptr<TcxPopupVisibleController> popupVisibleController;
bool popupTransitionInProgress = false;

// Does not return, and the callers rely on that: UnRegister would otherwise pass the end iterator
// to erase.
[[noreturn]] void RaisePopupControllerAssertion(Integer ALine) {
    throw EAssertionFailed(u"Assertion failure (cxContainer, line " + Utf8ToString(std::to_string(ALine)) + u")");
}

// Sets the transition flag for a scope and gives back the value it found.
class TPopupTransitionScope {
public:
    TPopupTransitionScope() : FSaved(popupTransitionInProgress) { popupTransitionInProgress = true; }
    // Restoring the saved value instead of writing false lets scopes nest: an inner scope puts
    // back true, and the flag drops only when the outermost one ends.
    ~TPopupTransitionScope() { popupTransitionInProgress = FSaved; }
    TPopupTransitionScope(const TPopupTransitionScope&) = delete;
    TPopupTransitionScope& operator=(const TPopupTransitionScope&) = delete;

private:
    bool FSaved;
};

// Locks two message numbers in the messages controller for a scope.
class TPopupMessagesLock {
public:
    // The controller is looked up again at unlock instead of being kept, and both ends accept that
    // there is none.
    TPopupMessagesLock(UINT AFirst, UINT ASecond) : FFirst(AFirst), FSecond(ASecond) {
        if (TdxMessagesController* controller = GetMessagesController()) controller->LockMessages({FFirst, FSecond});
    }
    ~TPopupMessagesLock() {
        if (TdxMessagesController* controller = GetMessagesController()) controller->UnlockMessages({FFirst, FSecond});
    }
    TPopupMessagesLock(const TPopupMessagesLock&) = delete;
    TPopupMessagesLock& operator=(const TPopupMessagesLock&) = delete;

private:
    UINT FFirst, FSecond;
};

// Holds the popup's deactivation locked for a scope, unless the popup dies meanwhile.
class TPopupDeactivateLock {
public:
    // The link is what makes the destructor usable after the popup is gone. The popup's own
    // destructor clears its links, so Ref then gives null and the unlock is skipped, while the
    // link itself is still released.
    explicit TPopupDeactivateLock(TcxCustomPopupWindow* APopup) : FLink(AddObjectLink(APopup)) {
        APopup->LockDeactivate(true);
    }
    ~TPopupDeactivateLock() {
        if (auto* popup = static_cast<TcxCustomPopupWindow*>(FLink->Ref())) popup->LockDeactivate(false);
        RemoveObjectLink(FLink);
    }
    TPopupDeactivateLock(const TPopupDeactivateLock&) = delete;
    TPopupDeactivateLock& operator=(const TPopupDeactivateLock&) = delete;

private:
    TcxObjectLink* FLink;
};

// A popup whose window is being recreated counts as not alive, so the WM_DESTROY of its old window
// is not handled as the end of the popup.
bool IsPopupAlive(TcxCustomPopupWindow* APopup) {
    return !APopup->ComponentState().Contains(csDestroying) && !APopup->ControlState().Contains(csRecreating);
}

bool IsControlAlive(TWinControl* AControl) {
    return AControl && !AControl->ComponentState().Contains(csDestroying);
}

bool HasLiveWindow(TWinControl* AControl) { return IsControlAlive(AControl) && AControl->HandleAllocated(); }

// The owner control's window of the popup form that AWnd lies in, zero for none.
HWND PopupOwnerWindowOf(HWND AWnd) {
    // Only the root window's control is asked for the popup interface, so a window nested at any
    // depth in a popup form leads to that form's owner. An owner that is being destroyed or has no
    // window gives zero, which ends the climb in WindowLeadsTo.
    TWinControl* root = FindControl(GetAncestor(AWnd, GA_ROOT));
    TInterfacePtr<IcxPopupWindowOwner> popup;
    if (!root || !Supports<IcxPopupWindowOwner>(static_cast<TObject*>(root), popup)) return nullptr;
    TWinControl* owner = popup->GetOwnerControl();
    return HasLiveWindow(owner) ? owner->Handle() : nullptr;
}

// Matches the popup's own window only. A child window inside a popup gives null.
TcxCustomPopupWindow* RegisteredPopupOfWindow(HWND AWnd) {
    if (!popupVisibleController) return nullptr;
    for (Integer i = 0; i < popupVisibleController->Count(); ++i) {
        TcxCustomPopupWindow* popup = popupVisibleController->Items(i);
        if (popup->HandleAllocated() && popup->Handle() == AWnd) return popup;
    }
    return nullptr;
}

// The mouse hook gets the message number in its WPARAM. Presses and double clicks of the left,
// right and middle buttons count, in client and non-client areas; moves, releases and wheel turns
// fall through to false and close nothing.
bool IsPopupMouseDown(WPARAM AMessage) {
    switch (AMessage) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONDBLCLK:
        case WM_NCLBUTTONDOWN:
        case WM_NCLBUTTONDBLCLK:
        case WM_NCRBUTTONDOWN:
        case WM_NCRBUTTONDBLCLK:
        case WM_NCMBUTTONDOWN:
        case WM_NCMBUTTONDBLCLK: return true;
        default: return false;
    }
}

bool IsTopMostWindow(HWND AWnd) { return (GetWindowLong(AWnd, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }

}  // namespace

// ---- Shared window routines that know popups

bool WindowLeadsTo(HWND A, HWND B) {
    // Equal windows are refused only here, at the start. If A is reached later as an owner, the
    // answer is true: with popup P2 owned by a control in popup P1, and P1 owned by edit E, asking
    // for E and P2 climbs from P2 to the control in P1, then to E, and succeeds.
    if (!A || !B || A == B) return false;
    // Popups opened from popups chain their owners; a bound keeps a cycle from looping.
    for (Integer step = 0; B && step < 64; ++step) {
        if (A == B || IsChild(A, B)) return true;
        B = PopupOwnerWindowOf(B);
    }
    return false;
}

bool IsPointerInControl(TWinControl* AControl) {
    // The pointer counts only while the application is active and the control's window is really
    // shown.
    if (!Application->Active() || !AControl || !AControl->HandleAllocated() || !IsWindowVisible(AControl->Handle()))
        return false;
    TPoint cursor;
    GetCursorPos(&cursor);
    // The window under the pointer must belong to this very control; a child control covering the
    // spot makes the answer false.
    if (FindControl(WindowFromPoint(cursor)) != AControl) return false;
    HWND top = AControl->Handle();
    // Climbs to the outermost window but stops at an MDI child, since that form is the one to
    // compare with the active form, not the main form around it.
    while ((GetWindowLong(top, GWL_STYLE) & WS_CHILD) && GetParent(top)) {
        auto* form = dynamic_cast<TCustomForm*>(FindControl(top));
        if (form && form->FormStyle() == fsMDIChild) break;
        top = GetParent(top);
    }
    auto* topForm = dynamic_cast<TCustomForm*>(FindControl(top));
    if (!topForm || topForm == Screen->ActiveForm() || topForm->FormStyle() == fsMDIForm) return true;
    if (!popupVisibleController || !popupVisibleController->IsAnyVisible()) return false;
    // With an inactive form the control still counts when the first open popup belongs to that
    // form: a popup that took the activation leaves its owner's form inactive although the user is
    // still working there.
    TWinControl* owner = popupVisibleController->Items(0)->OwnerControl();
    return HasLiveWindow(owner) && (owner->Handle() == top || IsChild(top, owner->Handle()));
}

// ---- Visible-popups controller

void TcxPopupVisibleController::Register(TcxCustomPopupWindow* AItem) {
    // The list holds plain pointers without owning them, and a popup may stand in it once only.
    // Null or a second entry throws, so callers such as CreateWnd test IsVisible first.
    if (!AItem || IsVisible(AItem)) RaisePopupControllerAssertion(1026);
    FItems.push_back(AItem);
}

void TcxPopupVisibleController::UnRegister(TcxCustomPopupWindow* AItem) {
    auto it = std::find(FItems.begin(), FItems.end(), AItem);
    // Removing a popup that is not listed throws. CloseUp and the destructor therefore check
    // IsVisible before they come here.
    if (it == FItems.end()) RaisePopupControllerAssertion(1036);
    FItems.erase(it);
}

bool TcxPopupVisibleController::IsVisible(TcxCustomPopupWindow* AItem) const {
    return std::find(FItems.begin(), FItems.end(), AItem) != FItems.end();
}

TcxPopupVisibleController* cxPopupVisibleController() {
    // Made on first use. Other code reads the pointer directly and must allow for null until some
    // popup has registered or created its window.
    if (!popupVisibleController) popupVisibleController = std::make_unique<TcxPopupVisibleController>();
    return popupVisibleController.get();
}

bool PopupTransitionInProgress() { return popupTransitionInProgress; }

// ---- Popup window

namespace {

TcxContainerViewInfo* CreatePopupContainerViewInfo() { return new TcxContainerViewInfo; }

}  // namespace

// The owner is not owned by the popup. FreeNotification makes Notification clear the pointer when
// the owner is destroyed first, which is why the methods below test it each time.
TcxCustomPopupWindow::TcxCustomPopupWindow(TWinControl* AOwnerControl) : FOwnerControl(AOwnerControl) {
    SetFormStyle(fsNormal);
    SetVisible(false);
    SetKeyPreview(true);
    if (FOwnerControl) FOwnerControl->FreeNotification(this);
}

TcxCustomPopupWindow::~TcxCustomPopupWindow() {
    // Cleared first, so a modal loop or a deactivation lock still on the stack sees a null
    // reference and leaves this object alone.
    ClearObjectLinks(this);
    SetPopupMode(pmNone);
    // The list would otherwise keep a dangling pointer for the hooks to follow.
    if (IsVisible()) popupVisibleController->UnRegister(this);
    // The view info was handed the style, so it goes before the style does.
    FViewInfo.reset();
    // The handler captures this popup, so it is taken off before the style is destroyed and cannot
    // call into a half-destroyed object.
    if (FStyle) FStyle->SetOnChanged(nullptr);
    FStyle.reset();
    if (FOwnerControl) FOwnerControl->RemoveFreeNotification(this);
}

TcxContainerViewInfoClass TcxCustomPopupWindow::GetViewInfoClass() { return CreatePopupContainerViewInfo; }

TcxContainerStyle* TcxCustomPopupWindow::Style() {
    // Created on first request instead of in the constructor, where a descendant's choice of style
    // class could not take effect yet. The change handler is attached after the pointer is stored.
    if (!FStyle) {
        FStyle.reset(GetStyleClass()(this, false, nullptr, csNormal));
        FStyle->SetOnChanged([this](TObject* Sender) { HandleStyleChanged(Sender); });
    }
    return FStyle.get();
}

TcxContainerViewInfo* TcxCustomPopupWindow::ViewInfo() {
    if (!FViewInfo) {
        FViewInfo.reset(GetViewInfoClass()());
        // Asking for the style here creates it if need be, so a view info does not exist without
        // one.
        FViewInfo->UpdateStyle(Style());
    }
    return FViewInfo.get();
}

void TcxCustomPopupWindow::Notification(TComponent* AComponent, TOperation Operation) {
    TcxPopupWindow::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    // Both pointers are tested separately because one control can be owner and focused control at
    // once.
    if (AComponent == FOwnerControl) FOwnerControl = nullptr;
    if (AComponent == FFocusedControl) FFocusedControl = nullptr;
}

TCustomForm* TcxCustomPopupWindow::OwnerParentForm() {
    return IsControlAlive(FOwnerControl) ? ::GetParentForm(FOwnerControl) : nullptr;
}

// Means listed as open, not visible on screen: it is already true while DoShowing runs and already
// false while DoClosing runs.
bool TcxCustomPopupWindow::IsVisible() {
    return popupVisibleController && popupVisibleController->IsVisible(this);
}

bool TcxCustomPopupWindow::JustClosed() {
    // Reading the flag clears it, so one closing press is reported once. A second call in the same
    // click gets false.
    bool result = FJustClosed;
    FJustClosed = false;
    return result;
}

void TcxCustomPopupWindow::LockDeactivate(bool ALock) {
    // Locks nest by counting. An unlock without a lock is ignored at zero, so the count never goes
    // negative and a later lock still takes effect.
    if (ALock)
        ++FDeactivateLockCount;
    else if (FDeactivateLockCount > 0)
        --FDeactivateLockCount;
}

bool TcxCustomPopupWindow::HasCapture() { return HandleAllocated() && GetCapture() == Handle(); }

bool TcxCustomPopupWindow::Focused() {
    // A popup that does not capture the focus answers false even when one of its controls holds
    // it.
    if (!IsVisible() || !FCaptureFocus) return false;
    HWND focus = GetFocus();
    return ControlHasWindow(this, focus, true);
}

void TcxCustomPopupWindow::SetCaptureFocus(bool Value) {
    if (FCaptureFocus == Value) return;
    FCaptureFocus = Value;
    CloseAndReopen();
}

void TcxCustomPopupWindow::SetIsTopMost(bool Value) {
    if (FIsTopMost == Value) return;
    FIsTopMost = Value;
    CloseAndReopen();
}

// The window is made anew for the new settings; an open popup opens again in it. It closes
// first so that the old window's end is not taken for a destroyed popup.
void TcxCustomPopupWindow::CloseAndReopen() {
    const bool wasOpen = IsVisible();
    // CloseUp leaves FFocusedControl as it is, so the popup can reopen below with the same
    // control.
    if (wasOpen) CloseUp();
    if (HandleAllocated()) RecreateWnd();
    if (wasOpen) Popup(FFocusedControl);
}

// VK_PRIOR to VK_DOWN covers Page Up, Page Down, End, Home and the four arrows. Alt with one of
// these or with F4 passes GetMessageHook; Alt+F does not.
bool TcxCustomPopupWindow::AcceptsSysKey(WORD AKey) { return (AKey >= VK_PRIOR && AKey <= VK_DOWN) || AKey == VK_F4; }

bool TcxCustomPopupWindow::HandlesOwnerClick(HWND, UINT, const MOUSEHOOKSTRUCT&, TShiftState) { return false; }

void TcxCustomPopupWindow::DoClosed() {
    if (FOnClosed) FOnClosed(this);
}

void TcxCustomPopupWindow::DoClosing() {
    if (FOnClosing) FOnClosing(this);
}

void TcxCustomPopupWindow::DoShowed() {
    if (FOnShowed) FOnShowed(this);
}

void TcxCustomPopupWindow::DoShowing() {
    if (FOnShowing) FOnShowing(this);
}

TRect TcxCustomPopupWindow::ReadOwnerScreenBounds() {
    TRect r = OwnerBounds();
    // OwnerBounds is taken as relative to the parent only for a child window with a parent
    // control; otherwise it is returned unchanged. With the parent's client origin at 100,200 on
    // screen, bounds of 10,20,110,41 become 110,220,210,241.
    if (!HasLiveWindow(FOwnerControl) || !(GetWindowLong(FOwnerControl->Handle(), GWL_STYLE) & WS_CHILD) ||
        !FOwnerControl->Parent())
        return r;
    TWinControl* parent = FOwnerControl->Parent();
    TPoint topLeft = parent->ClientToScreen(r.TopLeft());
    TPoint bottomRight = parent->ClientToScreen(r.BottomRight());
    return {topLeft.X, topLeft.Y, bottomRight.X, bottomRight.Y};
}

void TcxCustomPopupWindow::CorrectBoundsWithDesktopWorkArea(TPoint& APosition) {
    if (!CorrectsToWorkArea()) return;
    // The monitor is chosen by the owner's top left corner, so a popup reaching over to the next
    // monitor is fitted to the owner's one.
    const TRect area = GetMonitorWorkAreaAtPoint(OwnerScreenBounds().TopLeft());
    Integer width = Width(), height = Height();
    // What sticks out to the left or above is cut off, not pushed inside: on an area starting at
    // 0, a popup at X -30 with width 200 ends at X 0 with width 170.
    if (APosition.X < area.Left) {
        width -= area.Left - APosition.X;
        APosition.X = area.Left;
    }
    if (APosition.Y < area.Top) {
        height -= area.Top - APosition.Y;
        APosition.Y = area.Top;
    }
    // The far edges are cut after the near ones, using the moved position. With the area's bottom
    // at 1040 and Y at 900, a height of 300 shrinks to 140.
    height = std::min(height, area.Bottom - APosition.Y);
    width = std::min(width, area.Right - APosition.X);
    // Only the size is applied here. The position goes back through APosition, and ShowPopupWindow
    // applies it.
    SetBounds(Left(), Top(), width, height);
    // Size constraints may refuse the height; a popup pinned to the top edge keeps its bottom.
    if (Height() != height && APosition.Y == area.Top) APosition.Y += height - Height();
}

void TcxCustomPopupWindow::Popup(TWinControl* AFocusedControl) {
    // Opening an open popup does nothing, which also keeps Register from throwing. Without a
    // visible owner window there is nothing to open beside.
    if (IsVisible() || !HasLiveWindow(FOwnerControl) || !IsWindowVisible(FOwnerControl->Handle())) return;
    // Set before anything can show the window, because Dispatch strips the show flag from position
    // changes while this is false.
    FIsPopup = true;
    AdjustPopupSize();
    TPoint position;
    CalculatePopupPosition(position);
    CorrectBoundsWithDesktopWorkArea(position);
    ShowPopupWindow(position, AFocusedControl);
    // A result left from the last opening would end the modal loop on its first turn. It is
    // cleared before DoShowed, so a result set by the OnShowed handler still counts.
    SetModalResult(mrNone);
    DoShowed();
    // In this mode the call returns only after the popup has closed, been destroyed or the
    // application has terminated.
    if (FCaptureFocus && FModalMode) RunModalLoop();
}

void TcxCustomPopupWindow::ShowPopupWindow(const TPoint& APosition, TWinControl* AFocusedControl) {
    TPopupTransitionScope transition;
    // Registered before showing, so that the hooks already see an open popup and block the owner
    // form's WM_NCACTIVATE as the activation moves.
    cxPopupVisibleController()->Register(this);
    DoShowing();
    SetBounds(APosition.X, APosition.Y, Width(), Height());
    if (FCaptureFocus) {
        Show();
    } else {
        // The form takes the activation as it shows; the window that had it gets it back
        // without the move counting as the popup's deactivation.
        const HWND previousActive = GetActiveWindow();
        TPopupDeactivateLock deactivation(this);
        SetVisible(true);
        if (previousActive && previousActive != Handle() && IsWindow(previousActive)) SetActiveWindow(previousActive);
    }
    // Applied a second time, so that the calculated place stands whatever showing the form did to
    // its bounds.
    SetBounds(APosition.X, APosition.Y, Width(), Height());
    ChooseFocusedControl(AFocusedControl);
    TCustomForm* ownerForm = OwnerParentForm();
    // A popup without focus capture goes topmost regardless of its owner. A capturing one follows
    // its owner's form, and is topmost too when there is no form window to follow.
    const bool topMost = !FCaptureFocus || !ownerForm || !ownerForm->HandleAllocated() ||
                         IsTopMostWindow(ownerForm->Handle());
    SetWindowPos(Handle(), topMost ? HWND_TOPMOST : HWND_TOP, 0, 0, 0, 0,
                 SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
}

// Without capture the named control is taken as it is, null included. With capture there is always
// a target: the named control if it can take the focus and is a tab stop, else the first tab stop,
// or the popup itself when none was named.
void TcxCustomPopupWindow::ChooseFocusedControl(TWinControl* AFocusedControl) {
    if (!FCaptureFocus)
        WriteFocusedControl(AFocusedControl);
    else if (!AFocusedControl)
        WriteFocusedControl(this);
    else if (AFocusedControl->CanFocus() && AFocusedControl->TabStop())
        WriteFocusedControl(AFocusedControl);
    else
        WriteFocusedControl(FirstTabStop());
    // A popup that leaves the focus with its owner gives it only to a control named for it.
    TWinControl* target = FFocusedControl ? FFocusedControl : (FCaptureFocus ? this : nullptr);
    if (target && target->CanFocus()) target->SetFocus();
}

TWinControl* TcxCustomPopupWindow::FirstTabStop() {
    std::vector<TWinControl*> tabOrder;
    GetTabOrderList(tabOrder);
    for (TWinControl* control : tabOrder)
        if (control->TabStop() && control->CanFocus()) return control;
    // A popup without a usable tab stop takes the focus itself, so callers never get null.
    return this;
}

bool TcxCustomPopupWindow::SetFocusedControl(TWinControl* Control) {
    // Moving the focus inside the popup must not look like a form gaining or losing activation, so
    // these two messages are locked for the call.
    TPopupMessagesLock activation(CM_ACTIVATE, CM_DEACTIVATE);
    return TcxPopupWindow::SetFocusedControl(Control);
}

bool TcxCustomPopupWindow::IsShortCut(TMessage& Message) {
    if (TcxPopupWindow::IsShortCut(Message)) return true;
    // While the popup has the focus, its owner's form would not see shortcuts, so they are offered
    // there after the popup's own. The test against this form prevents endless recursion.
    TCustomForm* form = OwnerParentForm();
    return form && form != this && form->IsShortCut(Message);
}

void TcxCustomPopupWindow::WriteFocusedControl(TWinControl* Value) {
    if (FFocusedControl == Value) return;
    // The popup needs no free notification about itself, so it is left out on both sides. The old
    // control's notification is withdrawn before the new one is requested, keeping the pair
    // balanced.
    if (FFocusedControl && FFocusedControl != this) FFocusedControl->RemoveFreeNotification(this);
    FFocusedControl = Value;
    if (FFocusedControl && FFocusedControl != this) FFocusedControl->FreeNotification(this);
}

void TcxCustomPopupWindow::RunModalLoop() {
    // Handlers run by the loop may destroy the popup. The link is tested before any member is
    // touched on each turn, and Finally releases it even when a handler throws.
    TcxObjectLink* link = AddObjectLink(this);
    auto removeLink = Finally([link] { RemoveObjectLink(link); });
    while (link->Ref() && Visible() && !Application->Terminated()) {
        MSG msg;
        // Alt alone, Alt+Enter and Alt+Space are taken out of the queue before they can be
        // dispatched, so they do not open a menu while the loop runs. Other system keys stay
        // queued.
        if (PeekMessage(&msg, nullptr, WM_SYSKEYDOWN, WM_SYSKEYDOWN, PM_NOREMOVE) &&
            (msg.wParam == VK_RETURN || msg.wParam == VK_MENU || msg.wParam == VK_SPACE))
            PeekMessage(&msg, nullptr, WM_SYSKEYDOWN, WM_SYSKEYDOWN, PM_REMOVE);
        // A refused close resets the result; otherwise the loop would ask CloseQuery again on
        // every turn without handling messages.
        if (ModalResult() != mrNone) {
            if (CloseQuery())
                CloseByModalResult();
            else
                SetModalResult(mrNone);
            continue;
        }
        Application->HandleMessage();
    }
}

void TcxCustomPopupWindow::CloseUp() {
    // Cleared even when the popup is not open, so later position changes cannot show the window.
    FIsPopup = false;
    if (!IsVisible()) return;
    {
        TPopupMessagesLock activation(CM_ACTIVATE, CM_DEACTIVATE);
        // Leaving the list comes first: hiding leads to DoHide, which calls CloseUp for a popup
        // still listed, and the hooks would also react to the hiding.
        popupVisibleController->UnRegister(this);
        DoClosing();
        if (HandleAllocated()) ShowWindow(Handle(), SW_HIDE);
        Hide();
        DoClosed();
        // The mouse capture is released only if the popup or a child of it holds it; a capture
        // taken elsewhere by a handler is kept.
        HWND capture = GetCapture();
        if (capture && HandleAllocated() && (capture == Handle() || IsChild(Handle(), capture))) ReleaseCapture();
    }
    // Waits for the last popup, because WndProcHook blocks this message for the owner forms of
    // popups still open.
    if (!popupVisibleController->IsAnyVisible()) DrawOwnerFormInactive();
}

void TcxCustomPopupWindow::DrawOwnerFormInactive() {
    TCustomForm* form = OwnerParentForm();
    // While popups were open the hook kept the owner's caption from turning inactive. If the form
    // has not become active again by now, the caption is drawn inactive at last.
    if (form && form->HandleAllocated() && form->FormStyle() != fsMDIForm && !form->Active())
        SendMessage(form->Handle(), WM_NCACTIVATE, FALSE, 0);
}

void TcxCustomPopupWindow::ClosePopup() {
    // Posted, not sent, so the caller's handler can finish before the popup closes; Dispatch does
    // the closing.
    if (HandleAllocated()) PostMessage(Handle(), CM_CLOSEPOPUPWINDOW, 0, 0);
}

void TcxCustomPopupWindow::DoHide() {
    TcxPopupWindow::DoHide();
    // Hidden by other means than CloseUp (the form's Close, say): it is closed all the same.
    if (IsVisible()) CloseUp();
    if (!FCaptureFocus || !HasLiveWindow(FOwnerControl) || !HandleAllocated() || IsWindowVisible(Handle())) return;
    TCustomForm* form = OwnerParentForm();
    // Focus on the form itself, not on one of its controls, means it found no better place after
    // the popup went, so the owner gets it. Focus the user has moved to another control is left
    // there.
    if (form && form->HandleAllocated() && GetFocus() == form->Handle() && FOwnerControl->CanFocus() &&
        !ComponentState().Contains(csDesigning))
        FOwnerControl->SetFocus();
}

void TcxCustomPopupWindow::Deactivate() {
    TForm::Deactivate();
    FDeactivation = false;
    // With no window of ours taking the activation the application itself is being left;
    // the hooks' handling of that decides which popups stay.
    if (FLosingToOtherApplication) return;
    if (IsDeactivateLocked() || !popupVisibleController) return;
    TcxPopupVisibleController* controller = popupVisibleController.get();
    // The window named by WM_ACTIVATE is preferred; outside that message GetActiveWindow has to
    // serve.
    const HWND active = FNewActiveWindow ? FNewActiveWindow : GetActiveWindow();
    // Goes from the newest popup back and stops at the one being activated. With A, B and C open
    // and B activated, C closes while A and B stay.
    for (Integer i = controller->Count() - 1; i >= 0; --i) {
        // Closing one popup can close others through its handlers, so the index may lie past the
        // shortened list.
        if (i >= controller->Count()) continue;
        TcxCustomPopupWindow* popup = controller->Items(i);
        if (popup->HandleAllocated() && popup->Handle() == active) return;
        if (popup->HandleAllocated() && IsWindowEnabled(popup->Handle()) && !popup->IsDeactivateLocked())
            popup->CloseUp();
    }
    // Reached when the activation went to none of the popups but disabled or locked ones remain
    // open; this popup closes in any case.
    if (controller->IsAnyVisible()) CloseUp();
}

void TcxCustomPopupWindow::WMActivate(TMessage& Message) {
    const bool deactivating = LOWORD(Message.WParam) == WA_INACTIVE;
    // On deactivation LParam holds the window gaining the activation, and it is null when that
    // window belongs to another thread or process. The fields are valid only during the inherited
    // call, and Finally clears them afterwards.
    FNewActiveWindow = deactivating ? reinterpret_cast<HWND>(Message.LParam) : nullptr;
    FLosingToOtherApplication = deactivating && !FNewActiveWindow;
    auto forget = Finally([this] {
        FNewActiveWindow = nullptr;
        FLosingToOtherApplication = false;
    });
    TcxPopupWindow::WMActivate(Message);
}

void TcxCustomPopupWindow::CreateParams(TCreateParams& Params) {
    TcxPopupWindow::CreateParams(Params);
    if (FCaptureFocus) {
        TCustomForm* form = OwnerParentForm();
        // Being owned by the form's window keeps the popup above that form and lets it take the
        // activation as a window of its own.
        Params.WndParent = form && form->HandleAllocated() ? form->Handle() : nullptr;
        Params.Style = (Params.Style | WS_POPUP) & ~WS_CHILD;
        if (FIsTopMost && (!form || !form->HandleAllocated() || IsTopMostWindow(form->Handle())))
            Params.ExStyle |= WS_EX_TOPMOST;
    } else {
        // Made as a child of the message window, not of the owner's form. CreateWnd then moves it
        // to the desktop, so it is not clipped by the form.
        Params.WndParent = GetMessageWindow() ? GetMessageWindow()->Handle() : nullptr;
        Params.Style = (Params.Style & ~WS_POPUP) | WS_CHILD;
        Params.ExStyle |= WS_EX_TOOLWINDOW;
    }
    Params.Style |= WS_CLIPCHILDREN;
}

void TcxCustomPopupWindow::CreateWnd() {
    // The hooks take the window being made for an open popup's.
    const bool registerMeanwhile = !IsVisible();
    if (registerMeanwhile) cxPopupVisibleController()->Register(this);
    auto unregister = Finally([this, registerMeanwhile] {
        if (registerMeanwhile) popupVisibleController->UnRegister(this);
    });
    TcxPopupWindow::CreateWnd();
    // A null parent makes the desktop the parent, so the child style window is placed in screen
    // coordinates.
    if (!FCaptureFocus) ::SetParent(Handle(), nullptr);
}

void TcxCustomPopupWindow::KeyDown(Word& Key, TShiftState Shift) {
    // The first Escape only ends a mouse capture, such as a drag in progress. The key is set to
    // zero so that it goes no further; the next Escape reaches the inherited handling.
    if (Key == VK_ESCAPE && IsVisible() && HasCapture()) {
        ReleaseCapture();
        Key = 0;
        return;
    }
    TcxPopupWindow::KeyDown(Key, Shift);
}

void TcxCustomPopupWindow::CMMouseEnter(TMessage& Message) {
    TcxPopupWindow::CMMouseEnter(Message);
    // LParam names the child control the pointer entered; null stands for the popup itself.
    auto* control = reinterpret_cast<TControl*>(Message.LParam);
    NotifyMouseEnter(control ? control : this);
}

void TcxCustomPopupWindow::CMMouseLeave(TMessage& Message) {
    TcxPopupWindow::CMMouseLeave(Message);
    auto* control = reinterpret_cast<TControl*>(Message.LParam);
    NotifyMouseLeave(control ? control : this);
}

void TcxCustomPopupWindow::Paint() { ViewInfo()->Paint(cxCanvas()); }

void TcxCustomPopupWindow::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
        case CM_CLOSEPOPUPWINDOW: {
            {
                // The locks cover only the closing and end before the owner is told of the focus
                // below, so that message's own effects are not suppressed.
                TPopupMessagesLock focusMoves(CM_ENTER, CM_EXIT);
                TPopupDeactivateLock deactivation(this);
                CloseUp();
            }
            // The owner may have been destroyed during the closing, so it is tested again here.
            if (HasLiveWindow(FOwnerControl)) SendMessage(FOwnerControl->Handle(), WM_SETFOCUS, 0, 0);
            return;
        }
        case CM_SHOWPOPUPWINDOW: Popup(FFocusedControl); return;
        case WM_ACTIVATEAPP:
            // The hooks decide which popups an application switch closes.
            DefaultHandler(Message);
            return;
        case WM_WINDOWPOSCHANGING:
            // Keeps the window hidden when something other than Popup tries to show it through a
            // position change.
            if (!FIsPopup && Message.LParam) reinterpret_cast<WINDOWPOS*>(Message.LParam)->flags &= ~SWP_SHOWWINDOW;
            break;
        case WM_ERASEBKGND:
            if (!ErasesBackground()) {
                // A nonzero result tells Windows that the background needs no erasing.
                Message.Result = 1;
                return;
            }
            break;
        default: break;
    }
    TcxPopupWindow::Dispatch(Message);
}

// ---- Hooks

struct TcxPopupWindowHooks {
    // Null for an empty list as well as for no controller, which lets each hook leave at once
    // while no popup is open.
    static TcxPopupVisibleController* OpenPopups() {
        return popupVisibleController && popupVisibleController->IsAnyVisible() ? popupVisibleController.get()
                                                                                : nullptr;
    }

    static void BlockMessageFor(HWND AWnd) {
        TdxMessagesController* controller = GetMessagesController();
        // A block already in progress is left alone and not replaced by this one.
        if (controller && !controller->IsBlocking()) controller->BlockMessage(AWnd);
    }

    static bool IsOwnerFormOfOpenPopup(TcxPopupVisibleController* AOpen, HWND AWnd) {
        for (Integer i = 0; i < AOpen->Count(); ++i) {
            TCustomForm* form = AOpen->Items(i)->OwnerParentForm();
            if (form && form->HandleAllocated() && form->Handle() == AWnd) return true;
        }
        return false;
    }

    static void CloseOnApplicationDeactivation(TcxPopupVisibleController* AOpen) {
        for (Integer i = 0; i < AOpen->Count();) {
            TcxCustomPopupWindow* popup = AOpen->Items(i);
            TCustomForm* form = popup->OwnerParentForm();
            // Posted, so it waits in the queue while the popups here are closed.
            if (form && form->HandleAllocated()) PostMessage(form->Handle(), WM_NCACTIVATE, FALSE, 0);
            const bool activeCapturing = popup->CaptureFocus() && Screen->ActiveForm() == popup;
            // The active capturing popup stays open when the user switches applications, and so
            // does a popup whose window is disabled, for instance by a modal dialog above it.
            if (activeCapturing || (popup->HandleAllocated() && !IsWindowEnabled(popup->Handle()))) {
                ++i;
                continue;
            }
            popup->CloseUp();
            if (auto* container = dynamic_cast<TcxContainer*>(popup->OwnerControl())) container->FocusChanged();
            // The close may have removed more than one entry, so the scan starts over. Popups that
            // stay are stepped over again, and the loop ends once a pass closes nothing.
            i = 0;
        }
    }

    static void CloseOnPopupWindowDestroyed(TcxPopupVisibleController* AOpen, HWND AWnd) {
        TcxCustomPopupWindow* popup = RegisteredPopupOfWindow(AWnd);
        if (!popup || !IsPopupAlive(popup)) return;
        popup->Close();
        // The popup may refuse to close, so the application ends only if it has really left the
        // list.
        if (!AOpen->IsVisible(popup) && IsPopupAlive(popup) && popup->TerminateOnDestroy()) Application->Terminate();
    }

    static void CloseOnPopupWindowClose(TcxPopupVisibleController* AOpen, TcxCustomPopupWindow* APopup) {
        // Found before closing, because the owner may be gone afterwards. The close request is
        // passed on to the owner's top window only if the popup captured the focus and did close.
        HWND topWindow = nullptr;
        if (APopup->CaptureFocus() && HasLiveWindow(APopup->OwnerControl()))
            topWindow = GetAncestor(APopup->OwnerControl()->Handle(), GA_ROOT);
        if (APopup->CloseQuery()) APopup->CloseUp();
        if (!AOpen->IsVisible(APopup) && topWindow) SendMessage(topWindow, WM_CLOSE, 0, 0);
    }

    static void CloseOnOtherWindowClose(TcxPopupVisibleController* AOpen, HWND AWnd) {
        for (Integer i = 0; i < AOpen->Count(); ++i) {
            TcxCustomPopupWindow* popup = AOpen->Items(i);
            if (popup->CaptureFocus() || !IsControlAlive(popup->OwnerControl())) continue;
            TCustomForm* form = popup->OwnerParentForm();
            if (form && form->HandleAllocated() && form->Handle() != AWnd) return;
            popup->CloseUp();
            return;
        }
    }

    static void CloseOnWindowHidden(TcxPopupVisibleController* AOpen, HWND AWnd) {
        for (Integer i = 0; i < AOpen->Count(); ++i) {
            TcxCustomPopupWindow* popup = AOpen->Items(i);
            if (!IsPopupAlive(popup) || !popup->HandleAllocated() || !HasLiveWindow(popup->OwnerControl())) continue;
            // True when the hidden window contains the popup's owner directly or through a chain
            // of popups.
            if (!WindowLeadsTo(AWnd, popup->Handle())) continue;
            // Popups opened later may hang on this one, so they close first, from the newest back
            // to it. The bound is tested each time because one close can remove several.
            for (Integer j = AOpen->Count() - 1; j >= i; --j)
                if (j < AOpen->Count()) AOpen->Items(j)->CloseUp();
            return;
        }
    }

    static void CloseOnOwnerHidden(TcxPopupVisibleController* AOpen, HWND AWnd) {
        for (Integer i = 0; i < AOpen->Count();) {
            TcxCustomPopupWindow* popup = AOpen->Items(i);
            TWinControl* owner = popup->OwnerControl();
            // Unlike CloseOnWindowHidden this looks at the owner's own window, after a position
            // change, and acts only if that window is no longer visible.
            if (IsPopupAlive(popup) && popup->HandleAllocated() && HasLiveWindow(owner) &&
                owner->Handle() == AWnd && !IsWindowVisible(AWnd)) {
                popup->CloseUp();
                i = 0;
            } else {
                ++i;
            }
        }
    }

    static void CloseOnGesture(TcxPopupVisibleController* AOpen, HWND AWnd) {
        for (Integer i = 0; i < AOpen->Count();) {
            TcxCustomPopupWindow* popup = AOpen->Items(i);
            const bool inactiveCapturing = popup->CaptureFocus() && Screen->ActiveForm() != popup;
            // A gesture inside the popup leaves it open. A capturing popup that is not the active
            // form is skipped too, as for mouse presses.
            if (inactiveCapturing || ControlHasWindow(popup, AWnd, true)) {
                ++i;
                continue;
            }
            popup->CloseUp();
            i = 0;
        }
    }

    static void WndProcHook(Integer, WPARAM, LPARAM lParam, LRESULT&) {
        TcxPopupVisibleController* open = OpenPopups();
        if (!open) return;
        auto* info = reinterpret_cast<CWPSTRUCT*>(lParam);
        // The controller works on a copy. If that comes back as WM_NULL while the real message was
        // something else, the message was a locked one and the popups must not react to it.
        UINT message = info->message;
        TdxMessagesController* messages = GetMessagesController();
        if (messages && !messages->IsBlocking()) {
            messages->BlockLockedMessage(info->hwnd, message);
            if (message == WM_NULL && info->message != WM_NULL) return;
        }
        switch (info->message) {
            case WM_NCACTIVATE:
                // A zero WParam asks for an inactive caption. Blocking it keeps the owner's form
                // looking active while its popup has the activation.
                if (!info->wParam && (popupTransitionInProgress || IsOwnerFormOfOpenPopup(open, info->hwnd)))
                    BlockMessageFor(info->hwnd);
                break;
            case WM_ACTIVATEAPP:
                if (!info->wParam) CloseOnApplicationDeactivation(open);
                break;
            case WM_DESTROY: CloseOnPopupWindowDestroyed(open, info->hwnd); break;
            case WM_CLOSE:
                if (TcxCustomPopupWindow* popup = RegisteredPopupOfWindow(info->hwnd))
                    CloseOnPopupWindowClose(open, popup);
                else
                    CloseOnOtherWindowClose(open, info->hwnd);
                break;
            case WM_SHOWWINDOW:
                if (!info->wParam) CloseOnWindowHidden(open, info->hwnd);
                break;
            case WM_WINDOWPOSCHANGED: CloseOnOwnerHidden(open, info->hwnd); break;
            case WM_GESTURE: CloseOnGesture(open, info->hwnd); break;
            default: break;
        }
    }

    static void GetMessageHook(Integer, WPARAM, LPARAM lParam, LRESULT&) {
        TcxPopupVisibleController* open = OpenPopups();
        auto* msg = reinterpret_cast<MSG*>(lParam);
        if (!open || msg->message != WM_SYSKEYDOWN) return;
        // The newest popup decides for all of them. One with its own modal loop gets every system
        // key, since RunModalLoop filters them itself.
        TcxCustomPopupWindow* last = open->Items(open->Count() - 1);
        if ((last->CaptureFocus() && last->ModalMode()) || last->AcceptsSysKey(static_cast<WORD>(msg->wParam)))
            return;
        // The message is already being retrieved, so it cannot be removed; turned into WM_NULL it
        // has no effect.
        msg->message = WM_NULL;
    }

    static void MouseHook(Integer ACode, WPARAM wParam, LPARAM lParam, LRESULT& AHookResult) {
        if (ACode != HC_ACTION || !OpenPopups() || !IsPopupMouseDown(wParam)) return;
        const auto* data = reinterpret_cast<const MOUSEHOOKSTRUCT*>(lParam);
        bool handled = false;
        ClosePopupsOnMouseDown(data->hwnd, *data, static_cast<UINT>(wParam), handled);
        // A nonzero result from a mouse hook keeps the press from reaching its target window.
        if (handled) AHookResult = 1;
    }

    // Whether AWnd lies in the owner's form, or in the foreign window a parentless form is
    // embedded in.
    static bool LiesInOwnerForm(TCustomForm* AForm, HWND AWnd) {
        if (ControlHasWindow(AForm, AWnd, true)) return true;
        if (AForm->Parent() || !AForm->ParentWindow()) return false;
        HWND foreignTop = GetAncestor(AForm->ParentWindow(), GA_ROOT);
        return foreignTop && (foreignTop == AWnd || IsChild(foreignTop, AWnd));
    }

    static bool LiesInMDIParent(TCustomForm* AForm, HWND AWnd) {
        if (AForm->FormStyle() != fsMDIChild || !AForm->HandleAllocated()) return false;
        // An MDI child's parent is the client window, not the main form, so the main form is found
        // as its root. A press anywhere in either counts.
        HWND client = GetParent(AForm->Handle());
        if (!client) return false;
        if (AWnd == client) return true;
        HWND parentForm = GetAncestor(client, GA_ROOT);
        return parentForm && (AWnd == parentForm || IsChild(parentForm, AWnd));
    }

    // Closes one popup for a press; answers whether it was closed.
    static bool CloseForMouseDown(TcxCustomPopupWindow* APopup, HWND AWnd, const MOUSEHOOKSTRUCT& AData,
                                  UINT AMessage, bool& AHandled) {
        TCustomForm* form = APopup->OwnerParentForm();
        TWinControl* owner = APopup->OwnerControl();
        const TShiftState shift = KeyboardStateToShiftState();
        auto* formPopup = dynamic_cast<TcxCustomPopupWindow*>(form);
        // If the owner's form is itself a popup that has already closed, this one closes wherever
        // the press fell.
        if (form && (LiesInOwnerForm(form, AWnd) || (formPopup && !formPopup->IsVisible()))) {
            bool passClick = true;
            const TRect ownerBounds = APopup->OwnerScreenBounds();
            // A left press on the owner itself is not offered as an outside click.
            // HandlesOwnerClick decides here whether the popup reports JustClosed, which the owner
            // can use to avoid opening it again with the same press.
            if (ControlHasWindow(owner, AWnd, true) && (AMessage == WM_LBUTTONDOWN || AMessage == WM_LBUTTONDBLCLK) &&
                PtInRect(&ownerBounds, AData.pt)) {
                passClick = false;
                if (APopup->HandlesOwnerClick(AWnd, AMessage, AData, shift)) APopup->FJustClosed = true;
            }
            TPopupTransitionScope transition;
            TPopupDeactivateLock deactivation(APopup);
            // An earlier popup that handled the press keeps later ones from being offered it, but
            // they still close.
            if (passClick && !AHandled) AHandled = APopup->HandlesOwnerClick(AWnd, AMessage, AData, shift);
            APopup->CloseUp();
            // Read again because closing can destroy the owner, and Notification then clears the
            // pointer. A press on an owner that is gone or hidden is swallowed.
            owner = APopup->OwnerControl();
            if (!passClick && (!IsControlAlive(owner) || !owner->Visible())) AHandled = true;
            return true;
        }
        if (form && LiesInMDIParent(form, AWnd)) {
            AHandled = APopup->HandlesOwnerClick(AWnd, AMessage, AData, shift) || AHandled;
            APopup->CloseUp();
            return true;
        }
        // A press in an unrelated top-level window closes nothing here; the activation change that
        // follows is left to Deactivate.
        return false;
    }
};

void ClosePopupsOnMouseDown(HWND AWnd, const MOUSEHOOKSTRUCT& AMouseData, UINT AMessage, bool& AHandled) {
    AHandled = false;
    TcxPopupVisibleController* open = TcxPopupWindowHooks::OpenPopups();
    for (Integer i = 0; open && i < open->Count();) {
        TcxCustomPopupWindow* popup = open->Items(i);
        // With a chain of capturing popups only the active one is judged by the press; the others
        // are left to the activation changes.
        const bool inactiveCapturing = popup->CaptureFocus() && Screen->ActiveForm() != popup;
        if (inactiveCapturing || ControlHasWindow(popup, AWnd, true) ||
            !TcxPopupWindowHooks::CloseForMouseDown(popup, AWnd, AMouseData, AMessage, AHandled)) {
            ++i;
            continue;
        }
        // A closed popup has shifted the list, so the scan begins again; it ends when a whole pass
        // closes nothing.
        i = 0;
    }
}

void BindContainerScrollBarInfo(bool ABind);

void cxContainerInitialization() {
    BindContainerScrollBarInfo(true);
    InstallThreadHook(htWndProc, &TcxPopupWindowHooks::WndProcHook);
    InstallThreadHook(htGetMessage, &TcxPopupWindowHooks::GetMessageHook);
    InstallThreadHook(htMouse, &TcxPopupWindowHooks::MouseHook);
    // Forms hold style controllers that their editors name.
    RegisterClass(TcxStyleController::StaticClass());
}

void cxContainerFinalization() {
    // The hooks go before the controller they consult. Popups destroyed later find no controller,
    // so IsVisible answers false and they do not try to unregister.
    RemoveThreadHook(&TcxPopupWindowHooks::MouseHook);
    RemoveThreadHook(&TcxPopupWindowHooks::GetMessageHook);
    RemoveThreadHook(&TcxPopupWindowHooks::WndProcHook);
    popupVisibleController.reset();
    BindContainerScrollBarInfo(false);
    UnRegisterClass(TcxStyleController::StaticClass());
}
