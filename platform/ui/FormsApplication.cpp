// TApplication (the message loop, exceptions, message boxes) and TScreen (cursors, forms,
// the desktop's metrics); the two process-wide objects.

#include "platform/ui/Forms.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Strings.h"
#include "platform/win/Cursors.h"
#include "platform/win/SysMetrics.h"

#include <algorithm>

// Runs the program's message loop and keeps track of its forms, cursors and active control. Run
// repeats HandleMessage, which either takes one message through ProcessMessage or, when the queue
// is empty, does an Idle pass that updates actions, presents the display and may sleep. Exceptions
// from either path end in HandleException, which hands them to a handler or shows a message box.
// The screen object keeps the form list with the active form in front, and TCursorGuard changes
// its cursor for the length of a scope. Both globals are created here without an owner, the
// application first.
TApplication* Application = new TApplication(nullptr);
TScreen* Screen = new TScreen(nullptr);

// ---- TApplication

TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner) {}

TApplication::~TApplication() {
    StopHintTimer();
    if (hintTimerWindow_) DeallocateHWnd(hintTimerWindow_);
}

// Drops pointers to components that are being destroyed, so later messages and hints never reach a
// dead object. For the hinted control the timer stops first, as it would otherwise fire for a
// control that is gone.
void TApplication::Notification(TComponent* AComponent, TOperation Operation) {
    inherited::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    if (AComponent == mainForm_) mainForm_ = nullptr;
    if (AComponent == hintWindow_) hintWindow_ = nullptr;
    if (AComponent == hintControl_) {
        StopHintTimer();
        hintControl_ = nullptr;
        hintActive_ = false;
    }
}

// The application owns the new instance. The first form to get through AfterConstruction becomes
// the main form, so a form created by a nested CreateForm inside OnCreate finishes earlier and
// takes that place. A data module never does.
void TApplication::CreateForm(TClass InstanceClass, void* Reference) {
    if (!InstanceClass) throw EInvalidOperation(u"Invalid class");
    TObject* instance = InstanceClass->Create(this);
    auto* component = dynamic_cast<TComponent*>(instance);
    if (!component) {
        delete instance;
        RaiseInvalidCast();
    }
    // The reference is set before OnCreate runs, so handlers may use it.
    if (Reference) *static_cast<void**>(Reference) = instance;
    try {
        if (auto* form = dynamic_cast<TCustomForm*>(component)) {
            form->AfterConstruction();
            if (!mainForm_) {
                mainForm_ = form;
                mainForm_->FreeNotification(this);
            }
        } else if (auto* module = dynamic_cast<TDataModule*>(component)) {
            module->AfterConstruction();
        }
    } catch (...) {
        // The caller's variable is cleared before the instance is freed, so it is not left
        // pointing at a destroyed object while the exception travels on.
        if (Reference) *static_cast<void**>(Reference) = nullptr;
        component->Free();
        throw;
    }
}

// Does nothing without a main form. The flags are reset however the loop ends, so a later Run
// starts with terminated_ false. The try sits inside the loop: a failing handler costs one
// message, not the whole program.
void TApplication::Run() {
    if (!mainForm_) return;
    running_ = true;
    auto done = Finally([this] {
        running_ = false;
        terminated_ = false;
    });
    if (showMainForm_) mainForm_->Show();
    while (!terminated_) {
        try {
            HandleMessage();
        } catch (...) {
            HandleException(this);
        }
    }
}

// Only posts WM_QUIT. The loop ends once ProcessMessage retrieves it and sets terminated_, so
// messages posted earlier are still handled.
void TApplication::Terminate() { PostQuitMessage(0); }

bool TApplication::Active() const {
    HWND active = GetActiveWindow();
    return active && FindControl(active) != nullptr;
}

TCustomForm* TApplication::ModalForm() const { return modalForms_.empty() ? nullptr : modalForms_.back(); }

void TApplication::SetHint(const String& Value) {
    if (hint_ == Value) return;
    hint_ = Value;
    if (onHint_) onHint_(this);
}

LRESULT SendAppMessage(UINT Msg, WPARAM WParam, LPARAM LParam) {
    if (!Application) return 0;
    TMessage message{Msg, WParam, LParam, 0};
    Application->WndProc(message);
    return message.Result;
}

void TApplication::WndProc(TMessage& Message) {
    Message.Result = 0;
    if (Message.Msg == CM_APPKEYDOWN && IsShortCut(Message)) Message.Result = 1;
}

// The application's handler goes first and can claim the key. The main form is asked only while
// its window exists and is enabled, so its shortcuts stay quiet when a modal dialog has disabled
// it.
bool TApplication::IsShortCut(TMessage& Message) {
    bool handled = false;
    if (onShortCut_) onShortCut_(Message, handled);
    if (handled) return true;
    return mainForm_ && mainForm_->HandleAllocated() && IsWindowEnabled(mainForm_->Handle()) &&
           mainForm_->IsShortCut(Message);
}

// Offers a key message to the control before normal dispatch, renumbered by CN_BASE: WM_KEYDOWN,
// 0x100, arrives as CN_BASE + 0x100. A nonzero answer means the key is used up. While a drag holds
// the capture, its window is asked first.
bool TApplication::IsKeyMsg(MSG& Msg) {
    if (Msg.message < WM_KEYFIRST || Msg.message > WM_KEYLAST) return false;
    if (HWND drag = DragCaptureWindow(); drag && GetCapture() == drag &&
        SendMessage(drag, CN_BASE + Msg.message, Msg.wParam, Msg.lParam) != 0)
        return true;
    TWinControl* control = FindControl(Msg.hwnd);
    if (!control) return false;
    try {
        return control->Perform(CN_BASE + Msg.message, Msg.wParam, Msg.lParam) != 0;
    } catch (...) {
        // A key's handler failed (a default button's click, say): reported like any
        // handler's failure, and the key counts as used so nothing else acts on it.
        HandleException(control);
        return true;
    }
}

// Returns true whenever a message was removed, even if it was WM_QUIT or a handler took it; false
// means the queue was empty.
bool TApplication::ProcessMessage(MSG& Msg) {
    if (display_) display_->ProcessEvents();
    if (!PeekMessage(&Msg, nullptr, 0, 0, PM_REMOVE)) return false;
    if (Msg.message == WM_QUIT) {
        terminated_ = true;
        return true;
    }
    bool handled = false;
    if (onMessage_) onMessage_(Msg, handled);
    if (hintWindow_ && hintWindow_->IsHintMsg(Msg)) CancelHint();
    // A key that was used skips TranslateMessage too, so it produces no WM_CHAR afterwards.
    if (!handled && !IsKeyMsg(Msg)) {
        TranslateMessage(&Msg);
        DispatchMessage(&Msg);
    }
    return true;
}

// Drains the queue without idling or waiting. A WM_QUIT met here leaves terminated_ set, which
// ends the Run loop further out.
void TApplication::ProcessMessages() {
    MSG msg;
    while (ProcessMessage(msg)) {
    }
}

void TApplication::Idle() {
    UpdateMouseControl();
    // Sleeping is the default; an idle handler sets this to false to be called again without
    // waiting for input.
    bool done = true;
    try {
        if (onIdle_) onIdle_(this, done);
        UpdateActions();
    } catch (...) {
        HandleException(this);
    }
    // Presents after the actions are updated, so changes they made to controls can show before the
    // thread sleeps.
    if (display_) display_->Present();
    // Input that came in while the picture went out is already read: sleeping now would leave
    // it unhandled until something else arrives.
    if (done && !(display_ && display_->EventsWaiting())) WaitMessage();
}

void TApplication::HandleMessage() {
    MSG msg;
    if (!ProcessMessage(msg)) Idle();
}

Integer TApplication::HookMainWindow(TWindowHook Hook) {
    // New hooks go to the front and so run first: hooks added as A, B, C are called C, B, A. Keys
    // only count up, so removing one hook never changes another's key.
    mainWindowHooks_.emplace(mainWindowHooks_.begin(), ++lastMainWindowHookKey_, std::move(Hook));
    return lastMainWindowHookKey_;
}

void TApplication::UnhookMainWindow(Integer Key) {
    std::erase_if(mainWindowHooks_, [Key](const auto& entry) { return entry.first == Key; });
}

bool TApplication::CallMainWindowHooks(TMessage& Message) {
    // A hook may unhook itself (or another) while it runs: work on a copy.
    const auto hooks = mainWindowHooks_;
    // The first hook to return true ends the round. Because the copy is walked, a hook removed
    // during the round is still called in it.
    for (const auto& [key, hook] : hooks)
        if (hook && hook(Message)) return true;
    return false;
}

// Must be called from inside a catch block, since it picks up the exception in flight; elsewhere
// it finds none and returns. Rethrowing lets the catch clauses sort it by type, and EAbort has to
// stay ahead of the general clause to remain silent.
void TApplication::HandleException(TObject* Sender) {
    std::exception_ptr error = std::current_exception();
    if (!error) return;
    try {
        std::rethrow_exception(error);
    } catch (const EAbort&) {
        // A silent exception: it only unwinds.
    } catch (const std::exception& e) {
        if (onException_)
            onException_(Sender, e);
        else
            ShowException(e);
    } catch (...) {
        Exception unknown(u"Unknown exception");
        if (onException_)
            onException_(Sender, unknown);
        else
            ShowException(unknown);
    }
}

void TApplication::ShowException(const std::exception& E) {
    String text;
    if (auto* ours = dynamic_cast<const Exception*>(&E))
        text = ours->Message();
    else
        text = Utf8ToString(E.what());
    // The box ends the message with a full stop unless it ends in punctuation already.
    if (!text.empty() && text.back() > u'.') text += u'.';
    // Without a title the program's file name serves: Demo.exe gives the caption "Demo".
    String caption = title_.empty() ? ChangeFileExt(ExtractFileName(ParamStr(0)), u"") : title_;
    MessageBox(text, caption, MB_OK | MB_ICONSTOP);
}

Integer TApplication::MessageBox(const String& Text, const String& Caption, UINT Flags) {
    TMessageBoxRequest request;
    request.Text = Text;
    request.Caption = Caption;
    // MB_ICONSTOP has the same value as MB_ICONHAND, so the boxes from ShowException come out as
    // mtError.
    switch (Flags & MB_ICONMASK) {
    case MB_ICONHAND: request.Kind = mtError; break;
    case MB_ICONQUESTION: request.Kind = mtConfirmation; break;
    case MB_ICONEXCLAMATION: request.Kind = mtWarning; break;
    case MB_ICONASTERISK: request.Kind = mtInformation; break;
    default: request.Kind = mtCustom; break;
    }
    switch (Flags & MB_TYPEMASK) {
    case MB_OKCANCEL: request.Buttons = {IDOK, IDCANCEL}; request.CancelButton = IDCANCEL; break;
    case MB_ABORTRETRYIGNORE: request.Buttons = {IDABORT, IDRETRY, IDIGNORE}; break;
    case MB_YESNOCANCEL: request.Buttons = {IDYES, IDNO, IDCANCEL}; request.CancelButton = IDCANCEL; break;
    case MB_YESNO: request.Buttons = {IDYES, IDNO}; break;
    case MB_RETRYCANCEL: request.Buttons = {IDRETRY, IDCANCEL}; request.CancelButton = IDCANCEL; break;
    case MB_CANCELTRYCONTINUE:
        request.Buttons = {IDCANCEL, IDTRYAGAIN, IDCONTINUE};
        request.CancelButton = IDCANCEL;
        break;
    default: request.Buttons = {IDOK}; request.CancelButton = IDOK; break;
    }
    // The default button's number sits in bits 8 to 11. MB_YESNO with MB_DEFBUTTON2 (0x100) gives
    // 1, so IDNO; MB_OK with MB_DEFBUTTON3 gives 2, past the single button, and falls back to the
    // first.
    std::size_t def = (Flags & MB_DEFMASK) >> 8;
    request.DefaultButton = request.Buttons[def < request.Buttons.size() ? def : 0];
    return ShowMessageBoxRequest(request);
}

// ---- TScreen

TScreen::TScreen(TComponent* AOwner) : TComponent(AOwner) {
    menuFont_ = std::make_unique<TFont>();
    hintFont_ = std::make_unique<TFont>();
    hintFont_->SetColor(clInfoText);
    iconFont_ = std::make_unique<TFont>();
}

TScreen::~TScreen() = default;

void TScreen::SetCursor(TCursor Value) {
    if (cursor_ == Value) return;
    cursor_ = Value;
    if (Value != crDefault) {
        ::SetCursor(Cursors(Value));
        return;
    }
    // Back to the controls' own cursors: the window under the pointer chooses again.
    TPoint p;
    GetCursorPos(&p);
    HWND wnd = WindowFromPoint(p);
    if (wnd)
        SendMessage(wnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(wnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    else
        ::SetCursor(Cursors(crArrow));
}

// Registered cursors are searched first, so they can replace a built-in index. An index found in
// neither place, crDefault included, gives the arrow; crNone gives a null handle, which hides the
// pointer.
HCURSOR TScreen::Cursors(Integer Index) const {
    for (auto& [index, handle] : customCursors_)
        if (index == Index) return handle;
    LPCWSTR id = IDC_ARROW;
    switch (Index) {
    case crNone: return nullptr;
    case crCross: id = IDC_CROSS; break;
    case crIBeam: id = IDC_IBEAM; break;
    case crSizeNESW: id = IDC_SIZENESW; break;
    case crSizeNS:
    case crVSplit: id = IDC_SIZENS; break;
    case crSizeNWSE: id = IDC_SIZENWSE; break;
    case crSizeWE:
    case crHSplit: id = IDC_SIZEWE; break;
    case crUpArrow: id = IDC_UPARROW; break;
    case crHourGlass:
    case crSQLWait: id = IDC_WAIT; break;
    case crNo:
    case crNoDrop: id = IDC_NO; break;
    case crAppStart: id = IDC_APPSTARTING; break;
    case crHelp: id = IDC_HELP; break;
    case crHandPoint: id = IDC_HAND; break;
    case crSizeAll: id = IDC_SIZEALL; break;
    default: break;
    }
    return LoadCursor(nullptr, id);
}

// Replaces an existing entry instead of adding a second, as Cursors stops at the first match.
void TScreen::SetCursors(Integer Index, HCURSOR Handle) {
    for (auto& entry : customCursors_)
        if (entry.first == Index) {
            entry.second = Handle;
            return;
        }
    customCursors_.emplace_back(Index, Handle);
}

// An index holds only until the next activation, because SetActiveForm reorders the list.
TCustomForm* TScreen::Forms(Integer Index) const {
    if (Index < 0 || Index >= FormCount()) throw EListError(u"List index out of bounds (" + IntToStr(Index) + u")");
    return forms_[static_cast<std::size_t>(Index)];
}

TDataModule* TScreen::DataModules(Integer Index) const {
    if (Index < 0 || Index >= DataModuleCount())
        throw EListError(u"List index out of bounds (" + IntToStr(Index) + u")");
    return dataModules_[static_cast<std::size_t>(Index)];
}

Integer TScreen::Width() const { return GetSystemMetrics(SM_CXSCREEN); }
Integer TScreen::Height() const { return GetSystemMetrics(SM_CYSCREEN); }

TRect TScreen::WorkAreaRect() const {
    TRect r;
    if (!SystemParametersInfo(SPI_GETWORKAREA, 0, &r, 0)) r = Rect(0, 0, Width(), Height());
    return r;
}

void TScreen::AddForm(TCustomForm* Form) {
    if (std::find(forms_.begin(), forms_.end(), Form) == forms_.end()) forms_.push_back(Form);
}

void TScreen::RemoveForm(TCustomForm* Form) {
    // The form leaves the list before the change handlers run, so they no longer find it there.
    std::erase(forms_, Form);
    if (activeForm_ == Form) SetActiveForm(nullptr);
    if (activeControl_ && GetParentForm(activeControl_) == Form) SetActiveControl(nullptr);
}

void TScreen::SetActiveForm(TCustomForm* Form) {
    if (activeForm_ == Form) return;
    activeForm_ = Form;
    // The active form moves to the front of the list, as the host keeps it in z-order.
    if (Form) {
        // Erasing first keeps the form from appearing twice: with A, B, C in the list, activating
        // C gives C, A, B.
        std::erase(forms_, Form);
        forms_.insert(forms_.begin(), Form);
    }
    if (onActiveFormChange_) onActiveFormChange_(this);
}

void TScreen::SetActiveControl(TWinControl* Control) {
    if (activeControl_ == Control) return;
    activeControl_ = Control;
    if (onActiveControlChange_) onActiveControlChange_(this);
}

// ---- TCursorGuard

TCursorGuard::TCursorGuard(TCursor Cursor) : saved_(Screen->Cursor()) { Screen->SetCursor(Cursor); }

// Puts back the cursor found at construction, also when an exception leaves the scope. Nested
// guards unwind in reverse order, each restoring what the one outside it had set.
TCursorGuard::~TCursorGuard() { Screen->SetCursor(saved_); }
