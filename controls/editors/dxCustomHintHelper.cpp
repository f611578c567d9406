// In-place hints: when an item's hint may show, where its window goes, and the pauses and
// mouse tracking that end it.

#include "controls/editors/dxCustomHint.h"

#include "controls/editors/cxContainer.h"
#include "platform/win/Input.h"
#include "platform/win/Windows.h"

namespace {

// Wider than any hint: a single-line hint is never wrapped.
constexpr Integer singleLineHintWidth = 107374182;
// Milliseconds between the checks that a visible hint may stay.
constexpr Cardinal hintCheckInterval = 100;

bool AnyMouseButtonDown() {
    // The sign bit of the key state is set while the button is held, which makes the value
    // negative.
    return GetAsyncKeyState(VK_LBUTTON) < 0 || GetAsyncKeyState(VK_RBUTTON) < 0 || GetAsyncKeyState(VK_MBUTTON) < 0;
}

TRect ClientRectToScreen(TControl* AControl, const TRect& R) {
    if (!AControl) return R;
    // Only the corner is converted and the size is kept. A client rectangle 100 by 20 whose corner
    // lands at (310, 205) becomes (310, 205) to (410, 225).
    const TPoint topLeft = AControl->ClientToScreen(R.TopLeft());
    return {topLeft.X, topLeft.Y, topLeft.X + R.Width(), topLeft.Y + R.Height()};
}

}  // namespace

// ---- TcxCustomHintHelper

TcxCustomHintHelper::TcxCustomHintHelper() = default;

TcxCustomHintHelper::~TcxCustomHintHelper() {
    HideHint();
    FHintWindow.reset();
}

IcxHintableObject* TcxCustomHintHelper::HintableInterface() {
    return FHintableObject ? dynamic_cast<IcxHintableObject*>(FHintableObject) : nullptr;
}

// P is in client coordinates. An object with the interface decides for itself; otherwise the area
// given to ShowHint counts, and if that is empty, the control's bounds.
bool TcxCustomHintHelper::IsPointInHintArea(const TPoint& P) {
    if (IcxHintableObject* hintable = HintableInterface()) return hintable->HasHintPoint(P);
    if (!IsRectEmpty(&FHintAreaBounds)) return PtInRect(&FHintAreaBounds, P) != FALSE;
    const TRect controlBounds = GetHintControlBounds();
    return PtInRect(&controlBounds, P) != FALSE;
}

bool TcxCustomHintHelper::ShowsHintAtMouse() {
    IcxHintableObject* hintable = HintableInterface();
    return hintable && hintable->IsHintAtMousePos();
}

// Hints without an object end after the pause. An object has to ask for this through
// IcxHintableObject; one that lacks the interface keeps its hint until the pointer leaves or
// another check ends it.
bool TcxCustomHintHelper::UsesHidePause() {
    if (!FHintableObject) return true;
    IcxHintableObject* hintable = HintableInterface();
    return hintable && hintable->UseHintHidePause();
}

bool TcxCustomHintHelper::MayShowHint() {
    if (HidesHintOnMouseDown() && AnyMouseButtonDown()) return false;
    return IsPointerInControl(GetHintControl());
}

Integer TcxCustomHintHelper::GetHintHidePause() { return Application->HintHidePause(); }

// Uses the window class of the style controller in charge of the control, and the global class
// when there is none or it names no class.
TClass TcxCustomHintHelper::GetHintWindowClass() {
    if (TcxHintController* controller = cxHintController())
        if (TcxCustomHintStyleController* styleController = controller->FindController(GetHintControl()))
            if (TClass windowClass = styleController->GetHintWindowClass()) return windowClass;
    return HintWindowClass;
}

void TcxCustomHintHelper::AdjustHintWindowRect(TRect& R) {
    // The frame the window's styles give it: a window not yet sized reports none.
    FHintWindow->HandleNeeded();
    TRect outer{0, 0, 0, 0};
    const HWND window = FHintWindow->Handle();
    // Adjusting an empty rectangle yields just the frame, with negative left and top. A frame of 1
    // pixel gives -1, so the rectangle grows by 1 + 2 = 3 pixels on each side.
    AdjustWindowRectEx(&outer, DWORD(GetWindowLong(window, GWL_STYLE)), FALSE, DWORD(GetWindowLong(window, GWL_EXSTYLE)));
    InflateRect(&R, -outer.Left + 2, -outer.Top + 2);
}

TRect TcxCustomHintHelper::CalculateHintWindowRect(const TRect&, const TRect& ATextRect, bool AIsHintMultiLine,
                                                   const String& AText) {
    // Multi-line text wraps at the width of the item's text. Say the measured size is 106 by 22
    // and the text starts at (200, 300) on screen: trimming gives 100 by 20, and a frame of 1
    // pixel makes it (197, 297) to (303, 323). If that fits the work area, the last step leaves
    // the bottom at 319.
    TRect r = FHintWindow->CalcHintRect(AIsHintMultiLine ? ATextRect.Width() : singleLineHintWidth, AText, nullptr);
    r.Right -= 6;
    r.Bottom -= 2;
    const TRect textOnScreen = ClientRectToScreen(GetHintControl(), ATextRect);
    OffsetRect(&r, textOnScreen.Left - r.Left, textOnScreen.Top - r.Top);
    AdjustHintWindowRect(r);
    MoveRectIntoWorkArea(r, r.TopLeft());
    r.Bottom -= 4;
    return r;
}

void TcxCustomHintHelper::EnsureHintWindow(TClass AClass) {
    // The window is kept between hints and replaced only when another class is wanted.
    if (FHintWindow && FHintWindow->ClassType() == AClass) return;
    FHintWindow.reset(dynamic_cast<THintWindow*>(AClass->Create(nullptr)));
    if (!FHintWindow) FHintWindow = std::make_unique<THintWindow>(nullptr);
    FHintWindow->SetColor(Application->HintColor());
    // The pointer rests on the item under the hint: the window lets it through, or the hint
    // would find the pointer off its control and cancel itself.
    TWndMethod windowProc = FHintWindow->WindowProc();
    FHintWindow->SetWindowProc([windowProc](TMessage& Message) {
        if (Message.Msg == WM_NCHITTEST)
            Message.Result = HTTRANSPARENT;
        else
            windowProc(Message);
    });
}

// A true result makes ShowHint return at once. For hints that follow the mouse, a move during the
// hide pause returns false, so the hint is placed anew. Once the pause has run out, the item is
// not shown again.
bool TcxCustomHintHelper::HandleSameObject(const String& AText) {
    if (ShowsHintAtMouse()) {
        const TPoint mouse = SafeGetCursorPos();
        if (FHintHideTimer && FHintHideTimer->Enabled() && mouse != FLastHintMousePos) {
            FLastHintMousePos = mouse;
            // Switching off and on starts the pause over, so the hint lasts while the mouse keeps
            // moving.
            FHintHideTimer->SetEnabled(false);
            FHintHideTimer->SetEnabled(true);
            return false;
        }
        return UsesHidePause();
    }
    // Objects without a hide pause go on to ShowHint's own test, which leaves an unchanged visible
    // hint as it is.
    if (!UsesHidePause()) return false;
    // A changed text is shown by the next call.
    if (AText != FLastHintText) FLastHintableObject = nullptr;
    return true;
}

void TcxCustomHintHelper::ShowHint(const TRect& AHintAreaBounds, const TRect& ATextRect, const String& AText,
                                   bool AIsHintMultiLine, TObject* AHintObject, TFont* AFont) {
    // The same test ends a visible hint in CheckHint, so a hint that would be cancelled at the
    // next check is not shown at all.
    if (!MayShowHint()) return;
    // A null object never counts as the same one, so after a hinted object it cancels that hint
    // and starts afresh.
    if (AHintObject && AHintObject == FLastHintableObject) {
        if (HandleSameObject(AText)) return;
    } else if (FLastHintableObject) {
        CancelHint();
    }
    const TClass windowClass = GetHintWindowClass();
    EnsureHintWindow(windowClass);
    // The same text at the same place is already on screen; showing it again would only make it
    // flicker.
    if (FHintWindow->HandleAllocated() && IsWindowVisible(FHintWindow->Handle()) && FHintWindow->Caption() == AText &&
        FHintTextRect == ATextRect)
        return;
    EndMouseTracking(this);
    // Has to precede the measuring below, which depends on the window's font.
    if (AFont) FHintWindow->Canvas()->Font()->Assign(AFont);
    // The window reads and aligns its text as the hinted control does.
    if (TWinControl* hinted = GetHintControl()) FHintWindow->SetBiDiMode(hinted->BiDiMode());
    TRect r = CalculateHintWindowRect(AHintAreaBounds, ATextRect, AIsHintMultiLine, AText);

    TWinControl* control = GetHintControl();
    THintInfo info;
    info.HintControl = GetHintOwnerControl();
    info.HintWindowClass = windowClass;
    info.HintPos = r.TopLeft();
    info.HintMaxWidth = Screen->Width();
    info.HintColor = Application->HintColor();
    info.ReshowTimeout = 0;
    // Zero or less from GetHintHidePause falls back to the application's pause. The handler below
    // may still change the value.
    info.HideTimeout = GetHintHidePause() > 0 ? GetHintHidePause() : Application->HintHidePause();
    info.HintStr = AText;
    info.HintData = AHintObject;
    if (control) {
        info.CursorPos = control->ScreenToClient(SafeGetCursorPos());
        info.CursorRect = control->ClientRect();
    }
    String text = AText;
    bool canShow = true;
    if (Application->OnShowHint()) {
        // The handler may replace the text, window class, position, widest width and hide pause,
        // or refuse the hint.
        Application->OnShowHint()(text, canShow, info);
        if (canShow && !text.empty()) {
            EnsureHintWindow(info.HintWindowClass ? info.HintWindowClass : windowClass);
            // The handler may have asked for another class and so a new window, which needs the
            // reading direction set again.
            if (control) FHintWindow->SetBiDiMode(control->BiDiMode());
            // Measured anew for the final text. Of the earlier rectangle only the top-left corner
            // survives, through HintPos, unless the handler moved it.
            r = FHintWindow->CalcHintRect(info.HintMaxWidth, text, info.HintData);
            OffsetRect(&r, info.HintPos.X - r.Left, info.HintPos.Y - r.Top);
            // Right-to-left hints extend to the left of the position: a text 80 pixels wide moves
            // by 85.
            if (FHintWindow->UseRightToLeftAlignment()) OffsetRect(&r, -(FHintWindow->MultiLineWidth(text) + 5), 0);
        }
    }
    if (!canShow || text.empty()) return;

    FLastHintText = text;
    FHintTextRect = ATextRect;
    FHintAreaBounds = AHintAreaBounds;
    // Must be set before ShowsHintAtMouse and StartTimers, which both ask this object how its hint
    // behaves.
    FHintableObject = FLastHintableObject = AHintObject;
    if (auto* libraryWindow = dynamic_cast<IcxHintWindowHelper*>(FHintWindow.get()))
        libraryWindow->SetHintAreaBounds(ClientRectToScreen(control, AHintAreaBounds), ShowsHintAtMouse());
    FHintWindow->ActivateHint(r, text);
    FHintHidePause = info.HideTimeout;
    // HandleSameObject compares against this position to tell whether the mouse has moved since.
    FLastHintMousePos = SafeGetCursorPos();
    BeginMouseTracking(control, AHintAreaBounds, this);
    StartTimers();
}

void TcxCustomHintHelper::StartTimers() {
    if (!FHintCheckerTimer)
        FHintCheckerTimer.reset(NewTimerComponent(hintCheckInterval, true, [this](TObject*) { CheckHint(); }));
    FHintCheckerTimer->SetEnabled(true);
    // Without a hide pause only the checking timer and the mouse tracking end the hint.
    if (!UsesHidePause() || FHintHidePause <= 0) return;
    if (!FHintHideTimer)
        FHintHideTimer.reset(NewTimerComponent(Cardinal(FHintHidePause), false, [this](TObject*) { HideHint(); }));
    // An existing timer still has the pause of an earlier hint, so the interval is set each time.
    FHintHideTimer->SetInterval(Cardinal(FHintHidePause));
    FHintHideTimer->SetEnabled(true);
}

void TcxCustomHintHelper::CheckHint() {
    if (!MayShowHint()) CancelHint();
}

// The timers are only stopped: either may be the one whose tick is running.
void TcxCustomHintHelper::HideHint() {
    if (FHintCheckerTimer) FHintCheckerTimer->SetEnabled(false);
    if (FHintHideTimer) FHintHideTimer->SetEnabled(false);
    EndMouseTracking(this);
    // Must be read before the object is cleared, because with no object the answer is always true.
    const bool usesHidePause = UsesHidePause();
    FHintableObject = nullptr;
    FHintAreaBounds = TRect{};
    if (FHintWindow && FHintWindow->HandleAllocated() && IsWindowVisible(FHintWindow->Handle()))
        FHintWindow->ReleaseHandle();
    if (!usesHidePause) FLastHintText.clear();
}

void TcxCustomHintHelper::ResetLastHintElement() { FLastHintableObject = nullptr; }

// Unlike HideHint, also forgets the item, so the next ShowHint for it may show at once.
void TcxCustomHintHelper::CancelHint() {
    HideHint();
    ResetLastHintElement();
}

void TcxCustomHintHelper::MouseDown() {
    // The item stays remembered, so one that uses the hide pause does not show its hint again
    // right after the click.
    if (HidesHintOnMouseDown()) HideHint();
}

// ---- TcxControlHintHelper

TRect TcxControlHintHelper::GetHintControlBounds() {
    TcxControl* control = GetServedControl();
    // Without a control the rectangle is empty and contains no point.
    return control ? control->Bounds() : TRect{};
}
