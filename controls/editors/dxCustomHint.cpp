// The library's hint window, hint style controller and the process-wide hint controller.

#include "controls/editors/dxCustomHint.h"

#include "controls/lookandfeel/cxControls.h"
#include "platform/rtl/Threads.h"
#include "platform/win/Modules.h"
#include "platform/win/SysMetrics.h"

#include <algorithm>

namespace {

// Shows hint windows that may animate and that stay inside the work area, and routes the
// application's hint requests to the style controller in charge of the hinted control. A style
// controller creates its style, takes the window class from that style and registers with the
// single instance held here. The first registration takes over the application's hint event and
// the last removal hands it back. For each request the instance finds a style controller, lets its
// style and events adjust the hint, then calls the saved handler. dxCustomHintInitialization has
// to run first: a style controller built earlier stays unregistered until its style class changes.
TcxHintController* hintController = nullptr;

// The list is created on first use, so style classes can be registered during static
// initialization in whatever order the units start.
std::vector<TcxHintStyleClass>& HintStyleClasses() {
    static std::vector<TcxHintStyleClass> classes;
    return classes;
}

using TAnimateWindowFunc = BOOL (*)(HWND, DWORD, DWORD);

// Bound by name: without the function hints show without animation.
TAnimateWindowFunc AnimateWindowFunc() {
    return reinterpret_cast<TAnimateWindowFunc>(GetProcAddress(GetModuleHandle(u"user32"), "AnimateWindow"));
}

// A failed query counts as off.
bool SystemFlagIsOn(UINT AParameter) {
    BOOL value = FALSE;
    return SystemParametersInfo(AParameter, 0, &value, 0) && value;
}

// Texts of this many characters or more are shown without animation.
constexpr std::size_t hintAnimatedTextLimit = 100;
// Milliseconds that must pass after a hint was last activated before the next one animates, so
// hints in quick succession appear at once.
constexpr Cardinal hintAnimationRest = 250;
constexpr DWORD hintSlideFlag = 0x40000;

}  // namespace

DWORD cxHintAnimationFlags(TcxHintAnimationStyle AStyle) {
    // Indexed by the enum value, so the order must match TcxHintAnimationStyle up to cxhaFadeIn.
    // cxhaSlideDownward is 2 and gives 0x4 | 0x40000 = 0x40004. The two styles after cxhaFadeIn
    // have no entry and must return before the lookup.
    constexpr DWORD styleFlags[] = {0x1, 0x2, 0x4, 0x8, 0x10, 0x10000, 0x20000, 0x80000};
    if (AStyle == cxhaAuto || AStyle == cxhaNone) return 0;
    return styleFlags[AStyle] | hintSlideFlag;
}

// Registering a class twice keeps one entry; SetHintStyleClassName searches this list.
void RegisterHintStyleClass(TcxHintStyleClass AClass) {
    auto& classes = HintStyleClasses();
    if (std::find(classes.begin(), classes.end(), AClass) == classes.end()) classes.push_back(AClass);
}

void UnregisterHintStyleClass(TcxHintStyleClass AClass) {
    auto& classes = HintStyleClasses();
    classes.erase(std::remove(classes.begin(), classes.end(), AClass), classes.end());
}

// ---- TcxBaseHintWindow

TcxBaseHintWindow::TcxBaseHintWindow(TComponent* AOwner)
    : THintWindow(AOwner), FcxCanvas(std::make_unique<TcxCanvas>(Canvas())) {}

// The canvas wrapper was built over the window's own Canvas, so it is released before the base
// class takes that down.
TcxBaseHintWindow::~TcxBaseHintWindow() { FcxCanvas.reset(); }

// Applied when the window handle is created. A border style set later only changes the stored
// field and shows once a new handle is made.
void TcxBaseHintWindow::CreateParams(TCreateParams& Params) {
    THintWindow::CreateParams(Params);
    if (FStandardHint) return;
    if (FBorderStyle == bsNone) Params.Style &= ~WS_BORDER;
    Params.ExStyle |= WS_EX_TOPMOST;
}

void TcxBaseHintWindow::SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) {
    const TRect workArea = GetMonitorWorkAreaAtPoint(TPoint{ALeft, ATop});
    // The inner min pulls the window back from the right edge and the outer max then holds the
    // left edge, so a window wider than the work area keeps its left part visible. With a work
    // area of 0 to 1920 and a width of 300, a left of 1800 becomes 1620.
    ALeft = std::max<Integer>(workArea.Left, std::min<Integer>(ALeft, workArea.Right - AWidth));
    ATop = std::max<Integer>(workArea.Top, std::min<Integer>(ATop, workArea.Bottom - AHeight));
    THintWindow::SetBounds(ALeft, ATop, AWidth, AHeight);
}

// Picks the work area by the mouse position, whereas SetBounds picks it by the window's top-left
// corner.
void TcxBaseHintWindow::FitToWorkArea(TRect& R) { MoveRectIntoWorkArea(R, SafeGetCursorPos()); }

void TcxBaseHintWindow::RemoveWindowRegion() {
    if (!HandleAllocated()) return;
    // GetWindowRgn copies into an existing region, hence the empty probe. ERROR means the window
    // has no region, and then there is nothing to reset. The probe stays ours and must be deleted.
    HRGN probe = CreateRectRgn(0, 0, 0, 0);
    if (GetWindowRgn(Handle(), probe) != ERROR) SetWindowRgn(Handle(), nullptr, TRUE);
    DeleteObject(probe);
}

// Holds for one activation only: ActivateHint clears the bounds when it ends, so this has to be
// called before each hint.
void TcxBaseHintWindow::SetHintAreaBounds(const TRect& R, bool AUseMousePos) {
    FHintAreaBounds = R;
    FUseMousePos = AUseMousePos;
}

void TcxBaseHintWindow::ShowHintWindow() {
    SetDoubleBuffered(IsShaped());
    // Shows the window without taking the focus from the control being hinted.
    ShowWindow(Handle(), SW_SHOWNOACTIVATE);
    Invalidate();
}

TcxHintAnimationStyle TcxBaseHintWindow::AnimationStyleInForce(const String& AHint) {
    // The unsigned difference stays right when the tick count wraps round. All three tests here
    // rule animation out whatever style is set.
    if (GetTickCount() - FLastActive <= hintAnimationRest || AHint.size() >= hintAnimatedTextLimit ||
        !AnimateWindowFunc())
        return cxhaNone;
    if (FAnimationStyle == cxhaNone || !SystemFlagIsOn(SPI_GETTOOLTIPANIMATION)) return cxhaNone;
    // The automatic style follows the system settings: a fade where tooltips fade, otherwise a
    // downward slide.
    if (FAnimationStyle == cxhaAuto) return SystemFlagIsOn(SPI_GETTOOLTIPFADE) ? cxhaFadeIn : cxhaSlideDownward;
    return FAnimationStyle;
}

// Sets the window's region around the optional animation. An animated window needs its final shape
// before the first frame; one that is not animated gets it afterwards, just before ShowHintWindow.
// Unshaped windows drop a region left from earlier use.
void TcxBaseHintWindow::Animate(const String& AHint) {
    const TcxHintAnimationStyle style = AnimationStyleInForce(AHint);
    const bool animated = style != cxhaNone;
    if (animated) {
        if (IsShaped())
            ApplyShape();
        else
            RemoveWindowRegion();
        AnimateWindowFunc()(Handle(), DWORD(FAnimationDelay), cxHintAnimationFlags(style));
    }
    if (!IsShaped())
        RemoveWindowRegion();
    else if (!animated)
        ApplyShape();
}

// A standard hint goes straight to the base class, without animation or a time stamp. Otherwise
// the window is captioned, placed, raised without activation, animated and shown, in that order.
void TcxBaseHintWindow::ActivateHint(TRect Rect, const String& AHint) {
    if (FStandardHint) {
        THintWindow::ActivateHint(Rect, AHint);
        return;
    }
    FActivating = true;
    // Runs on every exit, exceptions included; a flag left set would make WndProc swallow later
    // text changes. The stamp is what AnimationStyleInForce measures the rest period from.
    TScopeGuard finish([this] {
        FLastActive = GetTickCount();
        FActivating = false;
    });
    SetCaption(AHint);
    FitToWorkArea(Rect);
    SetBoundsRect(Rect);
    SetWindowPos(Handle(), HWND_TOPMOST, Left(), Top(), Width(), Height(), SWP_NOOWNERZORDER | SWP_NOACTIVATE);
    Animate(AHint);
    ShowHintWindow();
    FHintAreaBounds = TRect{};
}

void TcxBaseHintWindow::WndProc(TMessage& Message) {
    // SetCaption inside ActivateHint raises this message. It is dropped there because ActivateHint
    // places and paints the window itself.
    if (Message.Msg == CM_TEXTCHANGED && FActivating) return;
    if (Message.Msg == WM_ERASEBKGND && !FNeedEraseBackground && !FStandardHint) {
        // A nonzero result tells Windows that the background has been dealt with, so nothing is
        // erased before painting.
        Message.Result = 1;
        return;
    }
    THintWindow::WndProc(Message);
}

// ---- TcxCustomHintStyleController

TcxCustomHintStyleController::TcxCustomHintStyleController(TComponent* AOwner, TcxHintStyleClass AHintStyleClass)
    : TComponent(AOwner), FHintStyleClass(AHintStyleClass), FLookAndFeel(std::make_unique<TcxLookAndFeel>(this)) {
    CreateHintStyleAndWindow();
}

TcxCustomHintStyleController::~TcxCustomHintStyleController() {
    // Set before the listeners are told: RemoveListener then does nothing, and no change notices
    // go out during the teardown.
    FDestroying = true;
    for (TcxCustomHintStyle* listener : std::vector<TcxCustomHintStyle*>(FListeners))
        listener->ControllerDestroying(this);
    DestroyHintStyleAndWindow();
    FLookAndFeel.reset();
}

void TcxCustomHintStyleController::CreateHintStyleAndWindow() {
    if (FHintStyleClass) {
        // The style comes first, because GetHintWindowClass asks it for the window class. With no
        // style there is no window either.
        FHintStyle.reset(dynamic_cast<TcxCustomHintStyle*>(FHintStyleClass->Create(this)));
        if (FHintStyle) FHintStyle->SetOnChanged([this](TObject*) { NotifyListeners(); });
    }
    if (TClass windowClass = GetHintWindowClass())
        FHintWindow.reset(dynamic_cast<TcxCustomHintWindow*>(windowClass->Create(this)));
    // Comes last, since Register reads the window class from the new style. At design time the
    // application's hints are left alone.
    if (hintController && !ComponentState().Contains(csDesigning)) hintController->Register(this);
}

void TcxCustomHintStyleController::DestroyHintStyleAndWindow() {
    // Unregister still asks this controller for its window class, which comes from the style, so
    // it must run before the style is released.
    if (hintController) hintController->Unregister(this);
    FHintWindow.reset();
    FHintStyle.reset();
}

TClass TcxCustomHintStyleController::GetHintWindowClass() {
    return FHintStyle ? FHintStyle->GetHintWindowClass() : nullptr;
}

// Replaces style and window together. Outside design time the controller also registers anew and
// so moves to the end of the list, where FindController looks first for a global one.
void TcxCustomHintStyleController::SetHintStyleClass(TcxHintStyleClass Value) {
    if (Value == FHintStyleClass) return;
    DestroyHintStyleAndWindow();
    FHintStyleClass = Value;
    CreateHintStyleAndWindow();
    NotifyListeners();
}

void TcxCustomHintStyleController::SetHintStyleClassName(const String& Value) {
    TcxHintStyleClass found = nullptr;
    // With no break, the class registered last wins if several match. With no match found stays
    // null, and the call below removes style and window.
    for (TcxHintStyleClass cls : HintStyleClasses())
        if (cls->ClassNameIs(Value)) found = cls;
    SetHintStyleClass(found);
}

// Copies the values into the existing style; the caller keeps Value. Without a current style the
// call does nothing.
void TcxCustomHintStyleController::SetHintStyle(TcxCustomHintStyle* Value) {
    if (FHintStyle && Value) FHintStyle->Assign(Value);
}

// APause refers to one of the three pause fields, so one routine serves all the setters.
void TcxCustomHintStyleController::SetPause(Integer& APause, Integer AValue) {
    if (APause == AValue) return;
    APause = AValue;
    ApplyPauses();
}

void TcxCustomHintStyleController::ApplyPauses() {
    // The pauses belong to the application, so the controller that applied them last sets them for
    // everyone. EndUpdate and Loaded call this again once a batch or loading is over.
    if (ComponentState().Contains(csDesigning) || FUpdateCount > 0 || !Application) return;
    Application->SetHintShortPause(FHintShortPause);
    Application->SetHintPause(FHintPause);
    Application->SetHintHidePause(FHintHidePause);
}

void TcxCustomHintStyleController::BeginUpdate() { ++FUpdateCount; }

void TcxCustomHintStyleController::EndUpdate() {
    // Nested batches apply the pauses once, at the outermost end. A call without a matching
    // BeginUpdate is ignored.
    if (FUpdateCount > 0 && --FUpdateCount == 0) ApplyPauses();
}

void TcxCustomHintStyleController::Loaded() {
    TComponent::Loaded();
    ApplyPauses();
    NotifyListeners();
}

void TcxCustomHintStyleController::Assign(TPersistent* Source) {
    auto* source = dynamic_cast<TcxCustomHintStyleController*>(Source);
    if (!source) {
        TComponent::Assign(Source);
        return;
    }
    BeginUpdate();
    // Ends the batch even if a step below throws; otherwise the pauses would stay blocked.
    TScopeGuard endUpdate([this] { EndUpdate(); });
    FOnHintStyleChanged = source->FOnHintStyleChanged;
    FOnShowHint = source->FOnShowHint;
    FOnShowHintEx = source->FOnShowHintEx;
    SetHintShortPause(source->FHintShortPause);
    SetHintPause(source->FHintPause);
    SetHintHidePause(source->FHintHidePause);
    // The class must go before the style: changing it creates a new style object, and SetHintStyle
    // copies into whichever object exists by then. The class is looked up by name, so it has to be
    // registered.
    SetHintStyleClassName(source->HintStyleClassName());
    SetHintStyle(source->HintStyle());
    FLookAndFeel->Assign(source->LookAndFeel());
}

// Listeners are not owned, and adding one twice keeps a single entry.
void TcxCustomHintStyleController::AddListener(TcxCustomHintStyle* AItem) {
    if (std::find(FListeners.begin(), FListeners.end(), AItem) == FListeners.end()) FListeners.push_back(AItem);
}

void TcxCustomHintStyleController::RemoveListener(TcxCustomHintStyle* AItem) {
    if (FDestroying) return;
    FListeners.erase(std::remove(FListeners.begin(), FListeners.end(), AItem), FListeners.end());
}

void TcxCustomHintStyleController::NotifyListener(TcxCustomHintStyle* AListener) {
    AListener->HintStyleChanged(this);
    if (FOnHintStyleChanged) FOnHintStyleChanged(this, AListener);
}

void TcxCustomHintStyleController::NotifyListeners() {
    if (FDestroying) return;
    // The controller's own style is not a listener, so it is reported through the event alone.
    if (FHintStyle && FOnHintStyleChanged) FOnHintStyleChanged(this, FHintStyle.get());
    // Works on a copy, so a listener may add or remove entries while it is being told.
    for (TcxCustomHintStyle* listener : std::vector<TcxCustomHintStyle*>(FListeners)) NotifyListener(listener);
}

void TcxCustomHintStyleController::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && FHintStyle) FHintStyle->ComponentRemoved(AComponent);
}

void TcxCustomHintStyleController::ShowHint(Integer X, Integer Y, Integer AMaxWidth, const String& AHint,
                                            const String& ACaption) {
    // Records the control under the point, so that HintedControl answers for hints shown by direct
    // call too.
    if (hintController) hintController->SetHintedControl(FindDragTarget(TPoint{X, Y}, true));
    if (FHintWindow) FHintWindow->ShowHintAt(X, Y, AMaxWidth, AHint, ACaption);
}

void TcxCustomHintStyleController::HideHint() {
    if (hintController) hintController->SetHintedControl(nullptr);
    // The handle is tested first, so that hiding does not create a window just to hide it.
    if (FHintWindow && FHintWindow->HandleAllocated() && IsWindowVisible(FHintWindow->Handle()))
        ShowWindow(FHintWindow->Handle(), SW_HIDE);
}

// ---- TcxHintController

TcxHintController::TcxHintController() : TComponent(nullptr) {}

TcxHintController::~TcxHintController() { SetHintedControl(nullptr); }

void TcxHintController::SetHintedControl(TControl* Value) {
    if (FHintedControl == Value) return;
    if (FHintedControl) FHintedControl->RemoveFreeNotification(this);
    FHintedControl = Value;
    // Asks to be told when the control is freed; Notification then clears the pointer, which would
    // otherwise dangle.
    if (FHintedControl) FHintedControl->FreeNotification(this);
}

void TcxHintController::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FHintedControl) FHintedControl = nullptr;
}

void TcxHintController::Register(TcxCustomHintStyleController* AController) {
    if (std::find(FControllerList.begin(), FControllerList.end(), AController) != FControllerList.end()) return;
    // Only the first controller saves the application's handler and window class. Saving again for
    // a later one would store our own handler as the original, and HandleShowHint would call
    // itself.
    if (FControllerList.empty() && Application) {
        FSavedApplicationOnShowHint = Application->OnShowHint();
        FSavedHintWindowClass = HintWindowClass;
        Application->SetOnShowHint(
            [this](String& HintStr, bool& CanShow, THintInfo& HintInfo) { HandleShowHint(HintStr, CanShow, HintInfo); });
    }
    if (TClass windowClass = AController->GetHintWindowClass()) HintWindowClass = windowClass;
    FControllerList.push_back(AController);
}

void TcxHintController::Unregister(TcxCustomHintStyleController* AController) {
    auto found = std::find(FControllerList.begin(), FControllerList.end(), AController);
    if (found == FControllerList.end()) return;
    // Only the controller registered last can have its class in force. With A and then B
    // registered, removing A leaves B's class, while removing B brings back A's, and removing the
    // remaining one restores the saved class.
    const bool wasLast = found + 1 == FControllerList.end();
    const TClass lastClass = AController->GetHintWindowClass();
    FControllerList.erase(found);
    // If the global class no longer matches, something else has set it since, and it is left
    // alone.
    if (wasLast && lastClass && HintWindowClass == lastClass) {
        TClass nextClass = FControllerList.empty() ? nullptr : FControllerList.back()->GetHintWindowClass();
        HintWindowClass = nextClass ? nextClass : FSavedHintWindowClass;
    }
    if (FControllerList.empty()) {
        if (Application) Application->SetOnShowHint(FSavedApplicationOnShowHint);
        FSavedApplicationOnShowHint = nullptr;
    }
}

// Walks from the control up through its parents and takes the first style controller among their
// components, global or not. Failing that, the global controller registered last is used. A null
// control goes straight to that second search.
TcxCustomHintStyleController* TcxHintController::FindController(TControl* AControl) {
    for (TControl* control = AControl; control; control = control->Parent())
        for (Integer i = 0; i < control->ComponentCount(); ++i)
            if (auto* controller = dynamic_cast<TcxCustomHintStyleController*>(control->Components(i)))
                return controller;
    for (auto it = FControllerList.rbegin(); it != FControllerList.rend(); ++it)
        if ((*it)->Global()) return *it;
    return nullptr;
}

void TcxHintController::HandleShowHint(String& HintStr, bool& CanShow, THintInfo& HintInfo) {
    SetHintedControl(HintInfo.HintControl);
    // Requests without a control fall back to the one holding the mouse capture, then to the one
    // under the pointer.
    TControl* hinted = FHintedControl ? FHintedControl : GetCaptureControl();
    if (!hinted) hinted = FindDragTarget(SafeGetCursorPos(), true);
    if (TcxCustomHintStyleController* controller = FindController(hinted)) {
        if (TClass windowClass = controller->GetHintWindowClass()) HintInfo.HintWindowClass = windowClass;
        if (TcxCustomHintStyle* style = controller->HintStyle()) style->AdjustHintInfo(HintStr, CanShow, HintInfo);
        if (controller->OnShowHint()) controller->OnShowHint()(controller, HintStr, CanShow, HintInfo);
        String caption;
        if (controller->OnShowHintEx()) controller->OnShowHintEx()(controller, caption, HintStr, CanShow, HintInfo);
        // Set even when empty, so that a caption from an earlier hint does not remain.
        if (TcxCustomHintWindow* window = controller->HintWindow()) window->SetCaption(caption);
    }
    // The application's own handler runs last and sees the adjusted hint, so it has the final say
    // on text and visibility.
    if (FSavedApplicationOnShowHint) FSavedApplicationOnShowHint(HintStr, CanShow, HintInfo);
    if (!CanShow || HintStr.empty()) SetHintedControl(nullptr);
}

TcxHintController* cxHintController() { return hintController; }

void dxCustomHintInitialization() {
    if (!hintController) hintController = new TcxHintController();
}

void dxCustomHintFinalization() {
    delete hintController;
    // Style controllers test this pointer, so those destroyed later skip unregistering.
    hintController = nullptr;
}
