// TCustomForm and TDataModule: top-level windows with their showing, modal loop, closing,
// activation and focus; the dialog keys of a form.

#include "platform/ui/Forms.h"

#include "platform/ui/ActnList.h"
#include "platform/ui/Menus.h"

#include "platform/win/SysMetrics.h"

#include <algorithm>

namespace {

// A form or data module tells OnDestroy while it is being freed, and the freeing must go on
// whatever the handler does: its failure is the application's to report, as a message
// handler's is, instead of leaving the object half taken down and never freed.
void TellDestroying(TObject* Sender, const TNotifyEvent& OnDestroy) {
    // Raised only from the destruction path of a form or data module, where an unassigned event
    // simply means there is nothing to tell.
    if (!OnDestroy) return;
    try {
        OnDestroy(Sender);
    } catch (...) {
        // Without an application object nobody can report the failure, so the exception goes on to
        // whoever is freeing the object.
        if (!Application) throw;
        Application->HandleException(Sender);
    }
}

}  // namespace

TCustomForm* GetParentForm(TControl* Control) {
    if (!Control) return nullptr;
    // The climb ends at the control that has no parent. A form without a parent therefore answers
    // itself, and a control on a parentless panel answers null because the cast below fails.
    TControl* top = Control;
    while (top->Parent()) top = top->Parent();
    return dynamic_cast<TCustomForm*>(top);
}

Char GetHotKey(const String& Text) {
    // The bound i + 1 < size() keeps Text[i + 1] inside the string, ignores a trailing '&' and
    // holds for an empty caption, where size() - 1 would wrap around. For "A && &B" the pair at 2
    // and 3 is skipped and 'B' is returned.
    for (std::size_t i = 0; i + 1 < Text.size(); ++i) {
        if (Text[i] != u'&') continue;
        if (Text[i + 1] != u'&') return Text[i + 1];
        // Steps over the second '&' of a pair, which would otherwise be taken as the start of an
        // accelerator.
        ++i;
    }
    return 0;
}

bool IsAccel(Word VK, const String& Str) {
    // Only a to z are folded: 'a' is 97 and becomes 65, 'A', which is also the virtual key code of
    // that letter. Other characters must match exactly.
    auto upper = [](Char c) { return c >= u'a' && c <= u'z' ? static_cast<Char>(c - 32) : c; };
    Char key = GetHotKey(Str);
    // The test for 0 keeps a caption without an accelerator from matching a key code of 0.
    return key != 0 && upper(key) == upper(static_cast<Char>(VK));
}

// ---- TCustomForm

TCustomForm::TCustomForm(TComponent* AOwner) : TWinControl(AOwner) {
    controlStyle_ = {csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
    // While fsCreating is set, ClientRect does not ask for a window, so the settings below cannot
    // create one for a half-built form.
    formState_.Include(fsCreating);
    canvas_ = std::make_unique<TControlCanvas>();
    canvas_->SetControl(this);
    SetVisible(false);
    color_ = clBtnFace;
    parentColor_ = false;
    SetParentFont(false);
    SetBounds(0, 0, 320, 240);
    // Registration makes the form visible to ShowModal, which walks the screen's forms to disable
    // their windows. BeforeDestruction and the destructor take it off again.
    if (Screen) Screen->AddForm(this);
    formState_.Exclude(fsCreating);
}

TCustomForm::~TCustomForm() {
    // Deleted without Free(), the form and what it owns are marked as going before their
    // windows go, as Free() marks them: nothing the windows' last messages reach makes a
    // window for them again. The screen forgets the form after those messages, which may
    // make it the active form again as the focus leaves its controls.
    Destroying();
    if (handle_) DestroyHandle();
    if (Screen) Screen->RemoveForm(this);
    canvas_->SetControl(nullptr);
}

void TCustomForm::Paint() {
    if (onPaint_) onPaint_(this);
}

void TCustomForm::PaintWindow(HDC DC) {
    canvas_->Lock();
    // The DC is only lent for this paint, so the canvas drops it and is unlocked even when an
    // OnPaint handler raises.
    auto done = Finally([&] {
        canvas_->SetHandle(nullptr);
        canvas_->Unlock();
    });
    canvas_->SetHandle(DC);
    Paint();
}

void TCustomForm::AfterConstruction() {
    if (created_) return;
    // Set before the event is raised: an OnCreate handler that calls Show() comes back here and
    // must not raise OnCreate a second time. It stays set if the handler raises.
    created_ = true;
    DoCreate();
}

void TCustomForm::BeforeDestruction() {
    inherited::BeforeDestruction();
    // Leaving modalForms_ is how a running ShowModal learns that its form is gone; it looks there
    // before touching any member of the form again.
    if (Application) std::erase(Application->modalForms_, this);
    // OnDestroy is paired with OnCreate: a form that was never shown nor announced as created gets
    // neither.
    if (created_) DoDestroy();
    // The window goes while the whole form can still hear its last messages.
    if (handle_) DestroyHandle();
    if (Screen) Screen->RemoveForm(this);
}

void TCustomForm::DoCreate() {
    if (onCreate_) onCreate_(this);
}

void TCustomForm::DoDestroy() { TellDestroying(this, onDestroy_); }

void TCustomForm::DoShow() {
    if (onShow_) onShow_(this);
}

void TCustomForm::DoHide() {
    if (onHide_) onHide_(this);
}

void TCustomForm::DoClose(TCloseAction& Action) {
    // Both callers pass caHide in, so a form without a handler is hidden; the handler changes the
    // outcome through the reference.
    if (onClose_) onClose_(this, Action);
}

void TCustomForm::Activate() {
    if (onActivate_) onActivate_(this);
}

void TCustomForm::Deactivate() {
    if (onDeactivate_) onDeactivate_(this);
}

void TCustomForm::CreateParams(TCreateParams& Params) {
    inherited::CreateParams(Params);
    // The inherited parameters describe a child control. These bits are removed and the parent
    // cleared to make a top-level window, whose owner, if any, is chosen further down.
    Params.Style &= ~(WS_CHILD | WS_CLIPSIBLINGS | WS_TABSTOP);
    Params.WndParent = nullptr;
    Params.Style |= WS_CLIPCHILDREN;
    switch (borderStyle_) {
    case bsNone: Params.Style |= WS_POPUP; break;
    case bsSingle: Params.Style |= WS_CAPTION | WS_BORDER; break;
    case bsSizeable: Params.Style |= WS_CAPTION | WS_THICKFRAME; break;
    case bsDialog:
        Params.Style |= WS_POPUP | WS_CAPTION;
        Params.ExStyle |= WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
        break;
    case bsToolWindow:
        Params.Style |= WS_CAPTION;
        Params.ExStyle |= WS_EX_TOOLWINDOW;
        break;
    case bsSizeToolWin:
        Params.Style |= WS_CAPTION | WS_THICKFRAME;
        Params.ExStyle |= WS_EX_TOOLWINDOW;
        break;
    }
    // WS_CAPTION is made of two bits, one of them WS_BORDER, so the whole mask is compared: a
    // plain non-zero test would also accept a window with only a border. Without a caption there
    // is no place for the system menu and its buttons.
    if ((Params.Style & WS_CAPTION) == WS_CAPTION && borderIcons_.Contains(biSystemMenu)) {
        Params.Style |= WS_SYSMENU;
        if (borderStyle_ == bsSingle || borderStyle_ == bsSizeable) {
            if (borderIcons_.Contains(biMinimize)) Params.Style |= WS_MINIMIZEBOX;
            if (borderIcons_.Contains(biMaximize)) Params.Style |= WS_MAXIMIZEBOX;
        }
        // Windows does not show the help button together with minimize or maximize boxes; a
        // bsDialog form is given neither above.
        if (borderStyle_ == bsDialog && borderIcons_.Contains(biHelp)) Params.ExStyle |= WS_EX_CONTEXTHELP;
    }
    if (formStyle_ == fsStayOnTop) Params.ExStyle |= WS_EX_TOPMOST;
    // This only marks the window as layered. Windows keeps such a window invisible until its
    // attributes are set, which CreateWnd does as soon as the window exists.
    if (alphaBlend_ || transparentColor_) Params.ExStyle |= WS_EX_LAYERED;
    // pmExplicit without a PopupParent leaves the window unowned.
    if (popupMode_ == pmExplicit && popupParent_) Params.WndParent = popupParent_->Handle();
    // A window cannot own itself, so the form is excluded when it is the active form while its
    // window is being made.
    if (popupMode_ == pmAuto && Screen && Screen->ActiveForm() && Screen->ActiveForm() != this)
        Params.WndParent = Screen->ActiveForm()->Handle();
    Params.WindowClass.style = CS_DBLCLKS;
}

void TCustomForm::SetAlphaBlend(bool Value) {
    if (alphaBlend_ == Value) return;
    alphaBlend_ = Value;
    ApplyLayeredAttributes();
}

void TCustomForm::SetAlphaBlendValue(Byte Value) {
    if (alphaBlendValue_ == Value) return;
    alphaBlendValue_ = Value;
    ApplyLayeredAttributes();
}

void TCustomForm::SetTransparentColor(bool Value) {
    if (transparentColor_ == Value) return;
    transparentColor_ = Value;
    ApplyLayeredAttributes();
}

void TCustomForm::SetTransparentColorValue(TColor Value) {
    if (transparentColorValue_ == Value) return;
    transparentColorValue_ = Value;
    ApplyLayeredAttributes();
}

void TCustomForm::ApplyLayeredAttributes() {
    // With no window there is nothing to change yet: the new setting is kept in its field, and
    // CreateParams and CreateWnd apply it later.
    if (!handle_) return;
    const DWORD exStyle = static_cast<DWORD>(GetWindowLong(handle_, GWL_EXSTYLE));
    const bool layered = alphaBlend_ || transparentColor_;
    if (!layered) {
        // The style goes only when both settings are off. Turning AlphaBlend off while
        // TransparentColor is on takes the other branch and just drops LWA_ALPHA.
        if (exStyle & WS_EX_LAYERED) SetWindowLong(handle_, GWL_EXSTYLE, static_cast<LONG>(exStyle & ~WS_EX_LAYERED));
    } else {
        // The style has to be on the window first, because SetLayeredWindowAttributes fails for a
        // window that is not layered.
        if (!(exStyle & WS_EX_LAYERED)) SetWindowLong(handle_, GWL_EXSTYLE, static_cast<LONG>(exStyle | WS_EX_LAYERED));
        // The flags decide which of the two values counts. With AlphaBlend alone only LWA_ALPHA is
        // set and the colour passed below is ignored.
        const DWORD flags = (alphaBlend_ ? LWA_ALPHA : 0) | (transparentColor_ ? LWA_COLORKEY : 0);
        SetLayeredWindowAttributes(handle_, static_cast<COLORREF>(ColorToRGB(transparentColorValue_)),
                                   alphaBlendValue_, flags);
    }
}

void TCustomForm::SetPopupParent(TCustomForm* Value) {
    if (popupParent_ == Value) return;
    // The form holds a plain pointer to its popup parent. The free notification lets Notification
    // clear it when the parent is freed, and must be withdrawn from the old parent before the
    // pointer changes.
    if (popupParent_) popupParent_->RemoveFreeNotification(this);
    popupParent_ = Value;
    if (popupParent_) {
        popupParent_->FreeNotification(this);
        // CreateParams reads popupParent_ only in pmExplicit mode. Setting null does not bring the
        // earlier mode back; the window is then simply made without an owner.
        popupMode_ = pmExplicit;
    }
    // The owner is given when the window is made: a window the form has already is made anew.
    if (handle_ && !ComponentState().Contains(csDestroying)) RecreateWnd();
}

void TCustomForm::Notification(TComponent* AComponent, TOperation Operation) {
    inherited::Notification(AComponent, Operation);
    // Clears the pointers registered through FreeNotification, so neither outlives its component.
    if (Operation == opRemove && AComponent == popupParent_) popupParent_ = nullptr;
    if (Operation == opRemove && AComponent == menu_) menu_ = nullptr;
}

void TCustomForm::SetMenu(TMainMenu* Value) {
    if (menu_ == Value) return;
    // Same ownership rule as for the popup parent: the menu is not owned here, only watched.
    if (menu_) menu_->RemoveFreeNotification(this);
    menu_ = Value;
    if (menu_) menu_->FreeNotification(this);
}

namespace {

// The action lists among the components of an owner, and of the components they own, in
// order; the first to run the shortcut ends the walk.
bool DispatchShortCut(TComponent* AOwner, TMessage& Message) {
    for (Integer i = 0; i < AOwner->ComponentCount(); ++i) {
        TComponent* component = AOwner->Components(i);
        if (auto* actions = dynamic_cast<TActionList*>(component)) {
            // An action list answers for its own actions and is not walked further; any other
            // component is searched through the components it owns.
            if (actions->IsShortCut(Message)) return true;
        } else if (DispatchShortCut(component, Message)) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool TCustomForm::IsShortCut(TMessage& Message) {
    bool handled = false;
    if (onShortCut_) onShortCut_(Message, handled);
    if (handled) return true;
    // The menu is asked only while the form has a window.
    if (menu_ && HandleAllocated() && menu_->IsShortCut(Message)) return true;
    return DispatchShortCut(this, Message);
}

void TCustomForm::CreateWnd() {
    inherited::CreateWnd();
    // Completes what CreateParams began with WS_EX_LAYERED. It is needed each time the window is
    // made, since the opacity and the colour key belong to the window and are lost with it.
    if (alphaBlend_ || transparentColor_) ApplyLayeredAttributes();
    // A window made anew has to be given the maximized state again. For an invisible form the
    // command is SW_HIDE, so that making the window does not show it.
    if (windowState_ == wsMaximized)
        ShowWindow(handle_, Visible() ? SW_SHOWMAXIMIZED : SW_HIDE);
}

TRect TCustomForm::ClientRect() {
    // A form's client area depends on its frame, which only its window knows; while the
    // form is being built it has none yet.
    if (!ComponentState().Contains(csDestroying) && !formState_.Contains(fsCreating)) HandleNeeded();
    return inherited::ClientRect();
}

void TCustomForm::SetClientSize(TSize Value) {
    TRect client = ClientRect();
    // The difference between outer and client size is the frame, which is kept. With a width of
    // 320 and a client width of 304, asking for 400 gives 320 - 304 + 400 = 416.
    SetBounds(Left(), Top(), Width() - client.Width() + Value.cx, Height() - client.Height() + Value.cy);
}

void TCustomForm::SetBorderStyle(TFormBorderStyle Value) {
    if (borderStyle_ == Value) return;
    borderStyle_ = Value;
    // The border is read by CreateParams, so an existing window has to be made anew to show it.
    RecreateWnd();
}

void TCustomForm::SetBorderIcons(TBorderIcons Value) {
    if (borderIcons_ == Value) return;
    borderIcons_ = Value;
    RecreateWnd();
}

void TCustomForm::SetFormStyle(TFormStyle Value) {
    if (formStyle_ == Value) return;
    // Checked before the field is written: after the exception the form still has its old style.
    if (Value == fsMDIChild || Value == fsMDIForm) throw EInvalidOperation(u"Multiple-document forms are not supported");
    formStyle_ = Value;
    // SetWindowPos moves an existing window in or out of the topmost group, so it need not be made
    // anew. The flags make it leave position, size and activation alone.
    if (handle_)
        SetWindowPos(handle_, Value == fsStayOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

Integer TCustomForm::PixelsPerInch() const { return Screen ? Screen->PixelsPerInch() : 96; }

void TCustomForm::SetWindowState(TWindowState Value) {
    if (windowState_ == Value) return;
    windowState_ = Value;
    if (handle_ && Showing()) {
        // Indexed by TWindowState, so the order must follow the enum: wsNormal, wsMinimized,
        // wsMaximized. A form that is not showing only remembers the state, and CMShowingChanged
        // applies it.
        static const int commands[] = {SW_SHOWNORMAL, SW_MINIMIZE, SW_SHOWMAXIMIZED};
        ShowWindow(handle_, commands[Value]);
    }
}

void TCustomForm::UpdateShowing() {
    bool show = Visible();
    // The window comes first because CMShowingChanged does nothing without one.
    if (show && !handle_) CreateHandle();
    if (showing_ == show) return;
    showing_ = show;
    try {
        Perform(CM_SHOWINGCHANGED);
    } catch (...) {
        // When a handler such as OnShow raises, the flag returns to its former value, so the next
        // call sees a difference and announces the change again.
        showing_ = !show;
        throw;
    }
}

void TCustomForm::ApplyPosition() {
    if (positioned_) return;
    // Placement happens once. A form hidden and shown again stays where it was left.
    positioned_ = true;
    TRect area = Screen ? Screen->WorkAreaRect() : Rect(0, 0, 1920, 1050);
    auto centerOn = [&](const TRect& r) {
        // In a work area of 1920 by 1050 a form of 320 by 240 goes to x = (1920 - 320) / 2 = 800
        // and y = (1050 - 240) / 2 = 405.
        Integer x = r.Left + (r.Width() - Width()) / 2;
        Integer y = r.Top + (r.Height() - Height()) / 2;
        // A form bigger than the work area keeps its top-left corner on it.
        x = std::max<Integer>(area.Left, std::min<Integer>(x, area.Right - Width()));
        // The upper bound is applied first and the lower bound last, so the top edge wins. A
        // height of 1200 in an area from 0 to 1050 gives -75, then -150, then 0. The limits also
        // hold when centring on a form near the screen's edge.
        y = std::max<Integer>(area.Top, std::min<Integer>(y, area.Bottom - Height()));
        SetBounds(x, y, Width(), Height());
    };
    switch (position_) {
    case poScreenCenter:
    case poDesktopCenter: centerOn(area); break;
    case poMainFormCenter:
    case poOwnerFormCenter: {
        TCustomForm* ref = nullptr;
        // An owner that is not a form leaves ref null, and the main form stands in. If that one is
        // missing, hidden or this very form, the work area is used.
        if (position_ == poOwnerFormCenter) ref = dynamic_cast<TCustomForm*>(Owner());
        if (!ref && Application) ref = Application->MainForm();
        if (ref && ref != this && ref->Visible())
            centerOn(ref->BoundsRect());
        else
            centerOn(area);
        break;
    }
    // The remaining positions leave the bounds as they are.
    default: break;
    }
}

void TCustomForm::CMShowingChanged(TMessage&) {
    if (!handle_) return;
    if (Showing()) {
        // Covers a form made visible without Show(): OnCreate still comes before OnShow. For
        // others the created_ flag makes this call do nothing.
        AfterConstruction();
        ApplyPosition();
        // fsShowing covers just the OnShow handler and is taken back even if it raises. The window
        // is still hidden at that point, so a failing handler leaves nothing on the screen.
        formState_.Include(fsShowing);
        {
            auto done = Finally([this] { formState_.Exclude(fsShowing); });
            DoShow();
        }
        if (!activeControl_) {
            // Only the choice is recorded here; the focus itself moves when the form is activated
            // and SetWindowFocus runs.
            TWinControl* first = FindNextControl(nullptr, true, true, false);
            if (first) activeControl_ = first;
        }
        // Walks a copy of the list, because the handlers reached from UpdateShowing may add or
        // remove children.
        for (TWinControl* child : std::vector<TWinControl*>(winControls_)) child->UpdateShowing();
        ShowWindow(handle_, windowState_ == wsMaximized   ? SW_SHOWMAXIMIZED
                            : windowState_ == wsMinimized ? SW_SHOWMINIMIZED
                                                          : SW_SHOWNORMAL);
        // Activation comes back as WM_ACTIVATE, which leads through WMActivate to OnActivate and
        // the focus.
        SetActiveWindow(handle_);
    } else {
        DoHide();
        // The form stops being the active one before its window disappears, but after OnHide has
        // run.
        if (Screen && Screen->ActiveForm() == this) Screen->SetActiveForm(nullptr);
        ShowWindow(handle_, SW_HIDE);
    }
}

void TCustomForm::Show() {
    // Comes before SetVisible so that OnCreate has run before anything of the form is shown.
    AfterConstruction();
    SetVisible(true);
    if (handle_) BringWindowToTop(handle_);
}

Integer TCustomForm::ShowModal() {
    // Refused before anything is changed, so there is nothing to undo when this raises.
    if (Visible() || !Enabled() || formState_.Contains(fsModal))
        throw EInvalidOperation(u"Cannot make a visible window modal");
    AfterConstruction();
    // A control holding the mouse capture would go on receiving mouse input although its window is
    // about to be disabled; it is told to cancel first.
    if (HWND cap = GetCapture()) {
        SendMessage(cap, WM_CANCELMODE, 0, 0);
        ReleaseCapture();
    }
    formState_.Include(fsModal);
    HWND previousActive = GetActiveWindow();
    // Every other window of the application is disabled while the modal loop runs.
    std::vector<HWND> disabled;
    if (Screen) {
        for (Integer i = 0; i < Screen->FormCount(); ++i) {
            TCustomForm* f = Screen->Forms(i);
            if (f == this || !f->HandleAllocated()) continue;
            HWND h = f->Handle();
            // Only windows this call disables are recorded, which lets modal forms nest. If A has
            // disabled the main form and then B opens, B disables just A; when B ends A is
            // enabled, while the main form waits for A to end.
            if (IsWindowVisible(h) && IsWindowEnabled(h)) {
                EnableWindow(h, FALSE);
                disabled.push_back(h);
            }
        }
    }
    Application->modalForms_.push_back(this);
    bool alive = true;
    // Shows the form and runs messages until it has a modal result, or until it is freed.
    auto runLoop = [&]() -> Integer {
        Show();
        SendMessage(Handle(), CM_ACTIVATE, 0, 0);
        // Cleared after OnShow and OnActivate have run: a result set by those handlers does not
        // end the loop.
        modalResult_ = mrNone;
        do {
            Application->HandleMessage();
            // The message just handled may have freed the form, so this search, which uses only
            // the pointer's value, must come before any member is read.
            if (std::find(Application->modalForms_.begin(), Application->modalForms_.end(), this) ==
                Application->modalForms_.end()) {
                // Freed while modal: the loop ends as if cancelled.
                alive = false;
                return mrCancel;
            }
            // Termination skips CloseModal, so neither OnCloseQuery nor OnClose can hold the
            // application back.
            if (Application->Terminated())
                modalResult_ = mrCancel;
            else if (modalResult_ != mrNone)
                CloseModal();
        } while (modalResult_ == mrNone);
        // Copied before CM_DEACTIVATE, whose handler may change the result.
        Integer answer = modalResult_;
        SendMessage(Handle(), CM_DEACTIVATE, 0, 0);
        return answer;
    };
    // Hiding the form, enabling the other windows and activating the previous one all tell
    // handlers that may raise: each step runs however the one before it ended, and the form
    // leaves its modal state last. It may have been freed inside its loop (caFree): nothing
    // of it is touched afterwards.
    return ThenClosing(
        [&] {
            return ThenClosing(runLoop, [&] {
                if (alive && std::find(Application->modalForms_.begin(), Application->modalForms_.end(), this) !=
                                 Application->modalForms_.end())
                    Hide();
            });
        },
        [&] {
            ThenClosing(
                [&] {
                    // A window recorded earlier may have been destroyed while the loop ran, so
                    // each is checked before it is enabled.
                    for (HWND h : disabled)
                        if (IsWindow(h)) EnableWindow(h, TRUE);
                    // Comes after the enabling, since the window to return to may be one of those
                    // disabled above.
                    if (previousActive && IsWindow(previousActive) && IsWindowVisible(previousActive))
                        SetActiveWindow(previousActive);
                },
                [&] {
                    if (alive) {
                        std::erase(Application->modalForms_, this);
                        formState_.Exclude(fsModal);
                    }
                });
        });
}

void TCustomForm::CloseModal() {
    try {
        // Starting from caNone makes a refusal by CloseQuery and a caNone from OnClose the same
        // case: the result goes back to mrNone and the loop in ShowModal continues.
        TCloseAction action = caNone;
        if (CloseQuery()) {
            action = caHide;
            DoClose(action);
        }
        switch (action) {
        case caNone: modalResult_ = mrNone; break;
        // Release only posts a message, so the result stays set, the loop ends normally and the
        // form is freed when that message is handled. For caHide and caMinimize ShowModal hides
        // the form itself.
        case caFree: Release(); break;
        default: break;
        }
    } catch (...) {
        // A handler that raises counts as a refusal: the form stays open and modal, and the
        // failure is reported here instead of unwinding ShowModal.
        modalResult_ = mrNone;
        Application->HandleException(this);
    }
}

bool TCustomForm::CloseQuery() {
    bool canClose = true;
    if (onCloseQuery_) onCloseQuery_(this, canClose);
    return canClose;
}

void TCustomForm::Close() {
    if (formState_.Contains(fsModal)) {
        // Only the result is set; the modal loop notices it and calls CloseModal, which asks
        // OnCloseQuery and OnClose. Asking here too would raise both twice.
        modalResult_ = mrCancel;
        return;
    }
    if (!CloseQuery()) return;
    TCloseAction action = caHide;
    DoClose(action);
    if (action == caNone) return;
    // Any action but caNone ends the application when this is the main form; it is neither hidden
    // nor released here.
    if (Application && Application->MainForm() == this) {
        Application->Terminate();
        return;
    }
    switch (action) {
    case caHide: Hide(); break;
    case caMinimize: SetWindowState(wsMinimized); break;
    case caFree: Release(); break;
    default: break;
    }
}

void TCustomForm::Release() {
    // Posted rather than freed at once, because Release may be called from a handler of this very
    // form. The message returns through Dispatch to CMRelease.
    PostMessage(Handle(), CM_RELEASE, 0, 0);
}

void TCustomForm::CMRelease(TMessage&) { Free(); }

void TCustomForm::SetActiveControl(TWinControl* Control) {
    if (activeControl_ == Control) return;
    // A form being read is not shown yet: its stored active control takes the focus later.
    const bool loading = ComponentState().Contains(csLoading);
    // Null is accepted and clears the active control. CanFocus is not asked during loading, when
    // the form is still hidden, but the control must belong to this form even then.
    if (Control && (Control == this || ::GetParentForm(Control) != this || (!loading && !Control->CanFocus())))
        throw EInvalidOperation(u"Invalid control");
    activeControl_ = Control;
    // In an inactive form the control is only remembered; SetWindowFocus gives it the focus on the
    // next activation.
    if (Control && active_ && Control->HandleAllocated()) Control->SetFocus();
}

bool TCustomForm::SetFocusedControl(TWinControl* Control) {
    if (!Control || (Control != this && ::GetParentForm(Control) != this)) return false;
    // The control that had the focus (not merely the active control chosen beforehand) is
    // the one that is left.
    TWinControl* previous = focusedControl_;
    focusedControl_ = Control;
    // When the form's own window takes the focus, the active control is kept, so a later
    // activation can return to it.
    if (Control != this) activeControl_ = Control;
    if (Screen) {
        Screen->SetActiveForm(this);
        Screen->SetActiveControl(Control);
    }
    if (previous != Control) {
        // CM_EXIT goes up from the old control to the common parent, CM_ENTER down to the new.
        std::vector<TWinControl*> newChain;
        // Both chains run from the control outwards and stop short of the form. Going from edit A
        // on panel P to edit B on panel Q gives A, P and B, Q: exits go to A then P, enters to Q
        // then B. With both edits on P, only A and B are told.
        for (TWinControl* c = Control; c && c != this; c = c->Parent()) newChain.push_back(c);
        std::vector<TWinControl*> oldChain;
        for (TWinControl* c = previous; c && c != this; c = c->Parent()) oldChain.push_back(c);
        for (TWinControl* c : oldChain) {
            // The first shared parent ends the exits, since every parent above it is shared as
            // well.
            if (std::find(newChain.begin(), newChain.end(), c) != newChain.end()) break;
            c->Perform(CM_EXIT);
        }
        for (auto it = newChain.rbegin(); it != newChain.rend(); ++it)
            if (std::find(oldChain.begin(), oldChain.end(), *it) == oldChain.end()) (*it)->Perform(CM_ENTER);
    }
    // Sent even when the same control gets the focus again, unlike the enter and exit messages.
    Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(Control));
    return true;
}

void TCustomForm::FocusControl(TWinControl* Control) {
    if (!Control->CanFocus()) throw EInvalidOperation(u"Cannot focus a disabled or invisible window");
    ::SetFocus(Control->Handle());
}

void TCustomForm::DefocusControl(TWinControl* Control, bool Removing) {
    // Done before the early return below, because the focused control can lie inside Control when
    // the active one does not.
    if (Removing && focusedControl_ && Control->ContainsControl(focusedControl_)) focusedControl_ = nullptr;
    if (!activeControl_ || !Control->ContainsControl(activeControl_)) return;
    // Has to be found out before activeControl_ is changed, as it compares the system's focus with
    // that control's window.
    bool hadFocus = activeControl_->HandleAllocated() && GetFocus() == activeControl_->Handle();
    if (Removing) {
        activeControl_ = nullptr;
        // The screen keeps a plain pointer too, and it must not remain on a control that is being
        // removed.
        if (Screen && Screen->ActiveControl() && Control->ContainsControl(Screen->ActiveControl()))
            Screen->SetActiveControl(nullptr);
    } else {
        // A control that stays on the form hands the role to its parent; directly on the form
        // there is no such parent and the active control becomes null.
        activeControl_ = Control->Parent() && Control->Parent() != this ? Control->Parent() : nullptr;
    }
    if (hadFocus && handle_) ::SetFocus(handle_);
}

void TCustomForm::SetFocus() {
    if (!CanFocus()) throw EInvalidOperation(u"Cannot focus a disabled or invisible window");
    // Activates the window instead of focusing it directly; WMActivate then passes the focus to
    // the active control.
    SetActiveWindow(Handle());
}

void TCustomForm::SetWindowFocus() {
    // An active control that is disabled or hidden at the moment is passed over in favour of the
    // form's own window, but not forgotten.
    TWinControl* target = activeControl_ && activeControl_->CanFocus() ? activeControl_ : this;
    HWND h = target->Handle();
    if (GetFocus() != h) ::SetFocus(h);
}

void TCustomForm::Dispatch(TMessage& Message) {
    // Hooks see the main form's messages before the form, and one that answers true ends the
    // handling here.
    if (Application && Application->MainForm() == this && Application->CallMainWindowHooks(Message)) return;
    switch (Message.Msg) {
    case WM_ACTIVATE: WMActivate(Message); break;
    case WM_CLOSE: WMClose(Message); break;
    case CM_RELEASE: CMRelease(Message); break;
    case CM_ACTIONEXECUTE: CMActionExecute(Message); break;
    case CM_ACTIONUPDATE: CMActionUpdate(Message); break;
    case CM_ACTIVATE: CMActivate(Message); break;
    case CM_DEACTIVATE: CMDeactivate(Message); break;
    default: inherited::Dispatch(Message); break;
    }
}

void TCustomForm::WMActivate(TMessage& Message) {
    // The high word of WParam tells whether the window is minimized, so only the low word is
    // compared.
    bool activating = LOWORD(Message.WParam) != WA_INACTIVE;
    if (activating == active_) {
        // A repeated activation raises no event and only puts the focus back in place.
        if (activating) SetWindowFocus();
        return;
    }
    // Set before CM_ACTIVATE is performed, because CMActivate moves the focus only when the form
    // is active.
    active_ = activating;
    if (activating) {
        if (Screen) Screen->SetActiveForm(this);
        formState_.Include(fsActivated);
        Perform(CM_ACTIVATE);
    } else {
        Perform(CM_DEACTIVATE);
    }
}

void TCustomForm::CMActivate(TMessage&) {
    // ShowModal sends this message itself, possibly before WM_ACTIVATE has been handled, so the
    // system is asked whether the window is already active.
    if (!active_ && handle_ && GetActiveWindow() == handle_) active_ = true;
    // One OnActivate per activation, however many times the activation is announced.
    if (!activated_) {
        activated_ = true;
        Activate();
    }
    if (active_) SetWindowFocus();
}

void TCustomForm::CMDeactivate(TMessage&) {
    // ShowModal announces the deactivation and hiding the window may do so again; only the first
    // one reaches OnDeactivate.
    if (!activated_) return;
    activated_ = false;
    Deactivate();
}

// The message is not passed on, since the default handling of WM_CLOSE destroys the window without
// asking.
void TCustomForm::WMClose(TMessage&) { Close(); }

void TCustomForm::CMDialogKey(TMessage& Message) {
    // Tab and Shift+Tab move through the tab order; the arrows between the controls of a
    // group. Other keys go to the children (default and cancel buttons).
    bool alt = GetKeyState(VK_MENU) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
    if (!alt && !ctrl) {
        switch (Message.WParam) {
        case VK_TAB:
            // Shift not being down means forward, hence the comparison with >= 0.
            SelectNext(activeControl_, GetKeyState(VK_SHIFT) >= 0, true);
            Message.Result = 1;
            return;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN:
            // Without an active control there is no group to move in, and the arrow goes on to the
            // inherited handling.
            if (activeControl_ && activeControl_->Parent()) {
                bool forward = Message.WParam == VK_RIGHT || Message.WParam == VK_DOWN;
                activeControl_->Parent()->SelectNext(activeControl_, forward, false);
                Message.Result = 1;
                return;
            }
            break;
        default: break;
        }
    }
    inherited::CMDialogKey(Message);
}

// ---- TDataModule

TDataModule::TDataModule(TComponent* AOwner) : TComponent(AOwner) {
    if (Screen) Screen->dataModules_.push_back(this);
}

TDataModule::~TDataModule() {
    // BeforeDestruction has normally removed the entry already; for a module deleted without it
    // this is the removal that counts, and a second erase finds nothing.
    if (Screen) std::erase(Screen->dataModules_, this);
}

void TDataModule::AfterConstruction() {
    if (created_) return;
    // As in a form, set before the event so that OnCreate is raised at most once.
    created_ = true;
    if (onCreate_) onCreate_(this);
}

void TDataModule::BeforeDestruction() {
    inherited::BeforeDestruction();
    // OnDestroy comes only after OnCreate, and while the module is still in the screen's list.
    if (created_) TellDestroying(this, onDestroy_);
    if (Screen) std::erase(Screen->dataModules_, this);
}

namespace {

// What a form stores of itself, as the host's forms do: the control settings a form shows
// (its hint switch among them), its window's look and placement, and its own events.
const bool formPublished = [] {
    // Runs once during static initialization; the bool exists to trigger it. The defaults given
    // for Color and ParentFont repeat what the TCustomForm constructor sets, so they must change
    // together.
    PublishInherited(TForm::StaticClass(),
                     {u"BiDiMode", u"Caption", TInheritedProperty(u"Color").Default(clBtnFace), u"Constraints",
                      u"DoubleBuffered", u"DragKind", u"DragMode", u"Enabled", u"Font",
                      TInheritedProperty(u"ParentFont").Default(false), u"ParentBiDiMode", u"PopupMenu",
                      u"ShowHint", u"Touch", u"OnCanResize", u"OnConstrainedResize", u"OnDragDrop", u"OnDragOver",
                      u"OnEndDock", u"OnGesture", u"OnMouseActivate", u"OnMouseWheel", u"OnMouseWheelDown",
                      u"OnMouseWheelUp", u"OnStartDock"});
    // The defaults below repeat the member initializers in Forms.h, for instance 255 for
    // AlphaBlendValue and bsSizeable for BorderStyle; a change to one side needs the same change
    // on the other.
    return PublishProperties(TForm::StaticClass(), {
        PublishedPropertyOf<TForm>(u"ActiveControl", &TCustomForm::ActiveControl, &TCustomForm::SetActiveControl),
        PublishedPropertyOf<TForm>(u"AlphaBlend", &TCustomForm::AlphaBlend, &TCustomForm::SetAlphaBlend)
            .Default(false),
        PublishedPropertyOf<TForm>(u"AlphaBlendValue", &TCustomForm::AlphaBlendValue,
                                   &TCustomForm::SetAlphaBlendValue)
            .Default(255),
        PublishedPropertyOf<TForm>(u"BorderIcons", &TCustomForm::BorderIcons, &TCustomForm::SetBorderIcons)
            .Default(static_cast<Int64>(TBorderIcons{biSystemMenu, biMinimize, biMaximize}.Bits())),
        PublishedPropertyOf<TForm>(u"BorderStyle", &TCustomForm::BorderStyle, &TCustomForm::SetBorderStyle)
            .Default(bsSizeable),
        PublishedPropertyOf<TForm>(u"DefaultMonitor", &TCustomForm::DefaultMonitor, &TCustomForm::SetDefaultMonitor)
            .Default(dmActiveForm),
        PublishedPropertyOf<TForm>(u"FormStyle", &TCustomForm::FormStyle, &TCustomForm::SetFormStyle)
            .Default(fsNormal),
        PublishedPropertyOf<TForm>(u"KeyPreview", &TCustomForm::KeyPreview, &TCustomForm::SetKeyPreview)
            .Default(false),
        PublishedPropertyOf<TForm>(u"Menu", &TCustomForm::Menu, &TCustomForm::SetMenu),
        PublishedPropertyOf<TForm>(u"PopupMode", &TCustomForm::PopupMode, &TCustomForm::SetPopupMode)
            .Default(pmNone),
        PublishedPropertyOf<TForm>(u"Position", &TCustomForm::Position, &TCustomForm::SetPosition)
            .Default(poDesigned),
        PublishedPropertyOf<TForm>(u"TransparentColor", &TCustomForm::TransparentColor,
                                   &TCustomForm::SetTransparentColor)
            .Default(false),
        PublishedPropertyOf<TForm>(u"TransparentColorValue", &TCustomForm::TransparentColorValue,
                                   &TCustomForm::SetTransparentColorValue)
            .Default(clBlack),
        PublishedPropertyOf<TForm>(u"WindowState", &TCustomForm::WindowState, &TCustomForm::SetWindowState)
            .Default(wsNormal),
        PublishedPropertyOf<TForm>(u"OnActivate", &TCustomForm::OnActivate, &TCustomForm::SetOnActivate),
        PublishedPropertyOf<TForm>(u"OnClose", &TCustomForm::OnClose, &TCustomForm::SetOnClose),
        PublishedPropertyOf<TForm>(u"OnCloseQuery", &TCustomForm::OnCloseQuery, &TCustomForm::SetOnCloseQuery),
        PublishedPropertyOf<TForm>(u"OnCreate", &TCustomForm::OnCreate, &TCustomForm::SetOnCreate),
        PublishedPropertyOf<TForm>(u"OnDeactivate", &TCustomForm::OnDeactivate, &TCustomForm::SetOnDeactivate),
        PublishedPropertyOf<TForm>(u"OnDestroy", &TCustomForm::OnDestroy, &TCustomForm::SetOnDestroy),
        PublishedPropertyOf<TForm>(u"OnHide", &TCustomForm::OnHide, &TCustomForm::SetOnHide),
        PublishedPropertyOf<TForm>(u"OnPaint", &TCustomForm::OnPaint, &TCustomForm::SetOnPaint),
        PublishedPropertyOf<TForm>(u"OnShortCut", &TCustomForm::OnShortCut, &TCustomForm::SetOnShortCut),
        PublishedPropertyOf<TForm>(u"OnShow", &TCustomForm::OnShow, &TCustomForm::SetOnShow),
    });
}();

}  // namespace
