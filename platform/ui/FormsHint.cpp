// The application's hint cycle. Mouse moves tell it which control is under the pointer; a
// timer on the window clock shows that control's hint after a pause and hides it after
// another; the hint control's CM_HINTSHOW and the application's OnShowHint may change or
// suppress what is shown.

#include "platform/ui/Forms.h"

#include "platform/win/Cursors.h"
#include "platform/win/Timers.h"

// Runs the hint cycle as a small state machine on one window timer. HintMouseMessage picks the
// control and arms the timer; when it fires, HintTimerMessage stops it and calls either
// ActivateHint, which lets the control and then the event handler refuse before the hint window
// appears, or HideHint. ActivateHint may arm the same timer again, so hintTimerMode_ tells what
// the pending tick means. hintControl_, hintCursorRect_ and hintActive_ carry the state between
// mouse moves and ticks.
TClass HintWindowClass = THintWindow::StaticClass();

namespace {

constexpr UINT_PTR HintTimerId = 1;

// The hint shows below the pointer's arrow.
constexpr int CursorHeightMargin = 20;

// The control whose hint counts: the nearest one up the parents with ShowHint.
TControl* HintControlOf(TControl* control) {
    while (control && !control->ShowHint()) control = control->Parent();
    return control;
}

}  // namespace

void TApplication::StartHintTimer(Integer Ms, THintTimerMode Mode) {
    StopHintTimer();
    // The window is made on first use, and made again if the system has destroyed it since.
    if (!hintTimerWindow_ || !IsWindow(hintTimerWindow_)) {
        if (hintTimerWindow_) DeallocateHWnd(hintTimerWindow_);
        hintTimerWindow_ = AllocateHWnd([this](TMessage& m) { HintTimerMessage(m); });
    }
    hintTimerMode_ = Mode;
    // A zero or negative delay becomes 1 ms; cast directly, a negative one would turn into a huge
    // unsigned wait.
    SetTimer(hintTimerWindow_, HintTimerId, static_cast<UINT>(std::max(Ms, 1)), nullptr);
}

void TApplication::StopHintTimer() {
    if (hintTimerMode_ == THintTimerMode::None) return;
    hintTimerMode_ = THintTimerMode::None;
    if (hintTimerWindow_ && IsWindow(hintTimerWindow_)) KillTimer(hintTimerWindow_, HintTimerId);
}

void TApplication::HintTimerMessage(TMessage& Message) {
    if (Message.Msg != WM_TIMER) {
        Message.Result = DefWindowProc(hintTimerWindow_, Message.Msg, Message.WParam, Message.LParam);
        return;
    }
    // The mode is read before StopHintTimer resets it to None. A WM_TIMER already queued when the
    // timer was killed therefore finds None and does nothing.
    THintTimerMode mode = hintTimerMode_;
    StopHintTimer();
    TPoint cursor;
    GetCursorPos(&cursor);
    switch (mode) {
    case THintTimerMode::Show:
    case THintTimerMode::Reshow: ActivateHint(cursor); break;
    case THintTimerMode::Hide: HideHint(); break;
    case THintTimerMode::None: break;
    }
}

void TApplication::HintMouseMessage(TControl* Control, TMessage& Message) {
    TControl* target = HintControlOf(Control);
    if (!target || !showHint_) {
        CancelHint();
        return;
    }
    // The message's coordinates are relative to Control, while target may be one of its parents,
    // so the point goes through the screen.
    TPoint at = Control->ClientToScreen({GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)});
    TPoint inTarget = target->ScreenToClient(at);
    // Moves inside the rectangle leave the running timer alone. They also keep a hint that was
    // hidden or refused from coming back until the pointer leaves the rectangle.
    if (target == hintControl_ && PtInRect(&hintCursorRect_, inTarget)) return;
    // A new control, or out of the shown hint's rectangle: the pause starts again, shorter
    // while hints are being shown.
    Integer pause = hintActive_ ? hintShortPause_ : hintPause_;
    if (hintWindow_ && hintWindow_->Showing()) hintWindow_->ReleaseHandle();
    if (hintControl_ != target) {
        if (hintControl_) RemoveFreeNotification(hintControl_);
        hintControl_ = target;
        FreeNotification(target);
    }
    hintCursorRect_ = target->ClientRect();
    StartHintTimer(pause, THintTimerMode::Show);
}

void TApplication::ActivateHint(TPoint CursorPos) {
    StopHintTimer();
    if (!hintControl_ || !showHint_) return;
    THintInfo info;
    info.HintControl = hintControl_;
    info.HintWindowClass = HintWindowClass;
    // With the pointer at (100, 200) the hint is placed at (100, 220).
    info.HintPos = {CursorPos.X, CursorPos.Y + CursorHeightMargin};
    info.HintMaxWidth = Screen ? Screen->Width() : 1024;
    info.HintColor = hintColor_;
    info.CursorRect = hintControl_->ClientRect();
    info.CursorPos = hintControl_->ScreenToClient(CursorPos);
    info.HideTimeout = hintHidePause_;
    info.HintStr = GetShortHint(hintControl_->Hint());
    bool canShow = hintControl_->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info)) == 0;
    if (canShow && onShowHint_) onShowHint_(info.HintStr, canShow, info);
    if (!hintControl_) return;  // a handler freed it
    hintActive_ = canShow && !info.HintStr.empty();
    hintCursorRect_ = info.CursorRect;
    // A refusal or an empty text on a reshow also takes away the hint already on screen.
    if (!hintActive_) {
        HideHint();
        return;
    }
    TClass cls = info.HintWindowClass && info.HintWindowClass->InheritsFrom(THintWindow::StaticClass())
                     ? info.HintWindowClass
                     : THintWindow::StaticClass();
    // The window object is reused between hints and replaced only when the class asked for differs
    // exactly.
    if (hintWindow_ && hintWindow_->ClassType() != cls) {
        hintWindow_->Free();
        hintWindow_ = nullptr;
    }
    if (!hintWindow_) hintWindow_ = cls->Create<THintWindow>(this);
    hintWindow_->SetColor(info.HintColor);
    hintWindow_->SetBiDiMode(hintControl_->BiDiMode());
    TRect r = hintWindow_->CalcHintRect(info.HintMaxWidth, info.HintStr, info.HintData);
    OffsetRect(&r, info.HintPos.X, info.HintPos.Y);
    // Right-to-left text ends near the pointer: a text 80 pixels wide moves the rectangle 85 to
    // the left.
    if (hintWindow_->UseRightToLeftAlignment())
        OffsetRect(&r, -(hintWindow_->MultiLineWidth(info.HintStr) + 5), 0);
    hintWindow_->ActivateHintData(r, info.HintStr, info.HintData);
    // A reshow takes precedence over hiding, and runs ActivateHint afresh. With neither timeout
    // positive, no timer ends the hint.
    if (info.ReshowTimeout > 0) StartHintTimer(info.ReshowTimeout, THintTimerMode::Reshow);
    else if (info.HideTimeout > 0) StartHintTimer(info.HideTimeout, THintTimerMode::Hide);
}

// Leaves hintActive_ set, so after a timed hide the next control still gets the short pause.
void TApplication::HideHint() {
    if (hintWindow_ && hintWindow_->Showing()) hintWindow_->ReleaseHandle();
}

void TApplication::CancelHint() {
    StopHintTimer();
    HideHint();
    if (hintControl_) RemoveFreeNotification(hintControl_);
    // With no control remembered, the next move over the same one starts a new pause.
    hintControl_ = nullptr;
    hintActive_ = false;
}
