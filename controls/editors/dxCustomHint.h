#pragma once
// The library's hints: a hint window that may animate and keeps to the work area, the hint
// style and its controller (pauses, window class, events), and the process-wide controller
// that takes over the application's hints while at least one style controller exists.

#include "controls/core/cxClasses.h"
#include "controls/core/cxGraphics.h"
#include "controls/core/cxMessageWindow.h"
#include "controls/lookandfeel/cxControls.h"
#include "controls/lookandfeel/cxLookAndFeels.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Forms.h"

#include <memory>
#include <vector>

class TcxCustomHintStyleController;

enum TcxHintAnimationStyle {
    cxhaSlideFromLeft, cxhaSlideFromRight, cxhaSlideDownward, cxhaSlideUpward, cxhaSlideFromCenter,
    cxhaHide, cxhaActivate, cxhaFadeIn, cxhaAuto, cxhaNone
};

// The animate-window flags of a style, the slide flag included (none for cxhaAuto and cxhaNone).
DWORD cxHintAnimationFlags(TcxHintAnimationStyle AStyle);

class IcxHintWindowHelper : public virtual IInterface {
    QV_INTERFACE(IcxHintWindowHelper, "{BE228118-851E-4C8D-8A31-58E26AA4F88B}")
public:
    virtual void SetHintAreaBounds(const TRect& R, bool AUseMousePos) = 0;
};

class TcxBaseHintWindow : public THintWindow, public IcxHintWindowHelper {
    QV_CLASS(TcxBaseHintWindow, THintWindow)
    explicit TcxBaseHintWindow(TComponent* AOwner);
    ~TcxBaseHintWindow() override;

    void ActivateHint(TRect Rect, const String& AHint) override;
    // Keeps the window inside the work area of the monitor at its top-left corner.
    void SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) override;
    void SetHintAreaBounds(const TRect& R, bool AUseMousePos) override;

    TcxHintAnimationStyle AnimationStyle() const { return FAnimationStyle; }
    void SetAnimationStyle(TcxHintAnimationStyle Value) { FAnimationStyle = Value; }
    Integer AnimationDelay() const { return FAnimationDelay; }
    void SetAnimationDelay(Integer Value) { FAnimationDelay = Value; }
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle Value) { FBorderStyle = Value; }
    TcxCanvas* cxCanvas() const { return FcxCanvas.get(); }
    bool NeedEraseBackground() const { return FNeedEraseBackground; }
    void SetNeedEraseBackground(bool Value) { FNeedEraseBackground = Value; }
    // Behave exactly as the host's hint window.
    bool StandardHint() const { return FStandardHint; }
    void SetStandardHint(bool Value) { FStandardHint = Value; }
    TRect HintAreaBounds() const { return FHintAreaBounds; }
    bool UseMousePos() const { return FUseMousePos; }

protected:
    virtual void FitToWorkArea(TRect& R);
    virtual void RemoveWindowRegion();
    virtual void ApplyShape() {}
    virtual bool IsShaped() { return false; }
    virtual void ShowHintWindow();
    void CreateParams(TCreateParams& Params) override;
    void WndProc(TMessage& Message) override;

private:
    // The style in force for this text now; cxhaNone when nothing is to be animated.
    TcxHintAnimationStyle AnimationStyleInForce(const String& AHint);
    void Animate(const String& AHint);

    bool FActivating = false;
    TcxHintAnimationStyle FAnimationStyle = cxhaAuto;
    Integer FAnimationDelay = 100;
    TBorderStyle FBorderStyle = bsSingle;
    std::unique_ptr<TcxCanvas> FcxCanvas;
    TRect FHintAreaBounds;
    Cardinal FLastActive = 0;
    bool FNeedEraseBackground = true;
    bool FUseMousePos = false;
    bool FStandardHint = false;
};

class TcxCustomHintWindow : public TcxBaseHintWindow {
    QV_CLASS(TcxCustomHintWindow, TcxBaseHintWindow)
    explicit TcxCustomHintWindow(TComponent* AOwner) : TcxBaseHintWindow(AOwner) {}

    const String& Caption() const { return FCaption; }
    void SetCaption(const String& Value) { FCaption = Value; }
    // Descendants draw their own hint here.
    virtual void ShowHintAt(Integer, Integer, Integer, const String&, const String&) {}

private:
    String FCaption;
};

// ==== Hint style

class TcxCustomHintStyle : public TcxInterfacedPersistent {
    QV_CLASS(TcxCustomHintStyle, TcxInterfacedPersistent)
    explicit TcxCustomHintStyle(TPersistent* AOwner) : TcxInterfacedPersistent(AOwner) {}

    virtual void HintStyleChanged(TcxCustomHintStyleController*) {}
    virtual void ControllerDestroying(TcxCustomHintStyleController*) {}
    virtual void AdjustHintInfo(String&, bool&, THintInfo&) {}
    virtual void ComponentRemoved(TComponent*) {}
    // Every concrete style names its window class (a TcxCustomHintWindow descendant).
    virtual TClass GetHintWindowClass() = 0;

    const TNotifyEvent& OnChanged() const { return FOnChanged; }
    void SetOnChanged(TNotifyEvent Value) { FOnChanged = std::move(Value); }

private:
    TNotifyEvent FOnChanged;
};

using TcxHintStyleClass = TClass;
using TcxHintStyleChangedEvent = std::function<void(TObject* Sender, TcxCustomHintStyle* AStyle)>;
using TcxShowHintEvent = std::function<void(TObject* Sender, String& HintStr, bool& CanShow, THintInfo& HintInfo)>;
using TcxShowHintExEvent =
    std::function<void(TObject* Sender, String& Caption, String& HintStr, bool& CanShow, THintInfo& HintInfo)>;

// The hint style classes that can be chosen by name.
void RegisterHintStyleClass(TcxHintStyleClass AClass);
void UnregisterHintStyleClass(TcxHintStyleClass AClass);

// ==== Hint style controller

class TcxCustomHintStyleController : public TComponent {
    QV_CLASS(TcxCustomHintStyleController, TComponent)
    // AHintStyleClass: the style to start with; nil gives no style and no window until one is set.
    explicit TcxCustomHintStyleController(TComponent* AOwner, TcxHintStyleClass AHintStyleClass = nullptr);
    ~TcxCustomHintStyleController() override;

    void Assign(TPersistent* Source) override;
    void Loaded() override;
    void ShowHint(Integer X, Integer Y, Integer AMaxWidth, const String& AHint, const String& ACaption);
    void HideHint();

    virtual TcxHintStyleClass GetHintStyleClass() { return FHintStyleClass; }
    virtual TClass GetHintWindowClass();
    virtual void BeginUpdate();
    virtual void EndUpdate();
    virtual void NotifyListener(TcxCustomHintStyle* AListener);
    virtual void AddListener(TcxCustomHintStyle* AItem);
    virtual void RemoveListener(TcxCustomHintStyle* AItem);

    bool Global() const { return FGlobal; }
    void SetGlobal(bool Value) { FGlobal = Value; }
    Integer HintShortPause() const { return FHintShortPause; }
    void SetHintShortPause(Integer Value) { SetPause(FHintShortPause, Value); }
    Integer HintPause() const { return FHintPause; }
    void SetHintPause(Integer Value) { SetPause(FHintPause, Value); }
    Integer HintHidePause() const { return FHintHidePause; }
    void SetHintHidePause(Integer Value) { SetPause(FHintHidePause, Value); }
    TcxCustomHintStyle* HintStyle() const { return FHintStyle.get(); }
    void SetHintStyle(TcxCustomHintStyle* Value);
    String HintStyleClassName() const { return FHintStyleClass ? FHintStyleClass->ClassName() : String(); }
    // A class name not registered clears the style.
    void SetHintStyleClassName(const String& Value);
    void SetHintStyleClass(TcxHintStyleClass Value);
    TcxCustomHintWindow* HintWindow() const { return FHintWindow.get(); }
    TcxLookAndFeel* LookAndFeel() const { return FLookAndFeel.get(); }
    void SetLookAndFeel(TcxLookAndFeel* Value) { FLookAndFeel->Assign(Value); }
    TcxCustomLookAndFeelPainter* LookAndFeelPainter() const { return FLookAndFeel->Painter(); }
    bool UseHintControlLookAndFeel() const { return FUseHintControlLookAndFeel; }
    void SetUseHintControlLookAndFeel(bool Value) { FUseHintControlLookAndFeel = Value; }
    Integer ListenerCount() const { return static_cast<Integer>(FListeners.size()); }

    const TcxHintStyleChangedEvent& OnHintStyleChanged() const { return FOnHintStyleChanged; }
    void SetOnHintStyleChanged(TcxHintStyleChangedEvent Value) { FOnHintStyleChanged = std::move(Value); }
    const TcxShowHintEvent& OnShowHint() const { return FOnShowHint; }
    void SetOnShowHint(TcxShowHintEvent Value) { FOnShowHint = std::move(Value); }
    const TcxShowHintExEvent& OnShowHintEx() const { return FOnShowHintEx; }
    void SetOnShowHintEx(TcxShowHintExEvent Value) { FOnShowHintEx = std::move(Value); }

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    void SetPause(Integer& APause, Integer AValue);
    void ApplyPauses();
    void CreateHintStyleAndWindow();
    void DestroyHintStyleAndWindow();
    void NotifyListeners();

    bool FGlobal = true;
    Integer FHintShortPause = 50;
    Integer FHintPause = 500;
    Integer FHintHidePause = 2500;
    TcxHintStyleClass FHintStyleClass = nullptr;
    std::unique_ptr<TcxCustomHintWindow> FHintWindow;
    std::vector<TcxCustomHintStyle*> FListeners;
    std::unique_ptr<TcxLookAndFeel> FLookAndFeel;
    Integer FUpdateCount = 0;
    bool FUseHintControlLookAndFeel = false;
    bool FDestroying = false;
    TcxHintStyleChangedEvent FOnHintStyleChanged;
    TcxShowHintEvent FOnShowHint;
    TcxShowHintExEvent FOnShowHintEx;
    std::unique_ptr<TcxCustomHintStyle> FHintStyle;
};

// ==== Process-wide hint controller

class TcxHintController : public TComponent {
    QV_CLASS(TcxHintController, TComponent)
    TcxHintController();
    ~TcxHintController() override;

    void Register(TcxCustomHintStyleController* AController);
    void Unregister(TcxCustomHintStyleController* AController);
    TControl* HintedControl() const { return FHintedControl; }
    void SetHintedControl(TControl* Value);
    Integer ControllerCount() const { return static_cast<Integer>(FControllerList.size()); }
    // The controller in charge of a control's hints, nil for none.
    TcxCustomHintStyleController* FindController(TControl* AControl);

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    void HandleShowHint(String& HintStr, bool& CanShow, THintInfo& HintInfo);

    TControl* FHintedControl = nullptr;
    std::vector<TcxCustomHintStyleController*> FControllerList;
    TShowHintEvent FSavedApplicationOnShowHint;
    TClass FSavedHintWindowClass = nullptr;
};

// ==== In-place hint helpers

// Implemented by an object whose in-place hint decides its own area and behaviour.
class IcxHintableObject : public virtual IInterface {
    QV_INTERFACE(IcxHintableObject, "{228FF1F5-6D0C-40F0-9F7B-8C71CE12CEC8}")
public:
    // P in the hint control's client coordinates.
    virtual bool HasHintPoint(const TPoint& P) = 0;
    // Whether the hint follows the mouse within the object.
    virtual bool IsHintAtMousePos() = 0;
    virtual bool UseHintHidePause() = 0;
};

// Shows the in-place hint of one item of a control (the full text of a truncated item, say):
// decides when it may show, places it over the item's text, hides it after the hide pause or
// when the mouse leaves the item, and does not show the same item again until another one
// was hinted.
class TcxCustomHintHelper : public TcxIUnknownObject, public IcxMouseTrackingArea {
    QV_CLASS(TcxCustomHintHelper, TcxIUnknownObject)
    TcxCustomHintHelper();
    ~TcxCustomHintHelper() override;

    void CancelHint();
    void HideHint();
    void ResetLastHintElement();
    // AHintAreaBounds and ATextRect in the hint control's client coordinates.
    void ShowHint(const TRect& AHintAreaBounds, const TRect& ATextRect, const String& AText, bool AIsHintMultiLine,
                  TObject* AHintObject, TFont* AFont = nullptr);
    virtual void MouseDown();

    TObject* HintableObject() const { return FHintableObject; }
    THintWindow* HintWindow() const { return FHintWindow.get(); }

    // IcxMouseTrackingCaller, IcxMouseTrackingArea
    void MouseLeftArea() override { HandleMouseLeave(); }
    bool IsPointInCaller(const TPoint& APoint) override { return IsPointInHintArea(APoint); }

protected:
    virtual void HandleMouseLeave() { CancelHint(); }
    virtual bool IsPointInHintArea(const TPoint& P);
    virtual bool MayShowHint();
    virtual void AdjustHintWindowRect(TRect& R);
    virtual TWinControl* GetHintControl() { return nullptr; }
    virtual TRect GetHintControlBounds() { return TRect{}; }
    virtual Integer GetHintHidePause();
    virtual TClass GetHintWindowClass();
    virtual TRect CalculateHintWindowRect(const TRect& AHintAreaBounds, const TRect& ATextRect, bool AIsHintMultiLine,
                                          const String& AText);
    virtual TControl* GetHintOwnerControl() { return nullptr; }
    virtual bool ShowsHintAtMouse();
    virtual bool HidesHintOnMouseDown() { return true; }
    virtual bool UsesHidePause();

private:
    IcxHintableObject* HintableInterface();
    // Answers whether the call is done with: the same object, resting, not to be shown again.
    bool HandleSameObject(const String& AText);
    void EnsureHintWindow(TClass AClass);
    void StartTimers();
    void CheckHint();

    TObject* FHintableObject = nullptr;
    TRect FHintAreaBounds;
    std::unique_ptr<TcxTimer> FHintCheckerTimer;
    std::unique_ptr<TcxTimer> FHintHideTimer;
    Integer FHintHidePause = 0;
    TObject* FLastHintableObject = nullptr;
    TPoint FLastHintMousePos;
    String FLastHintText;
    TRect FHintTextRect;
    std::unique_ptr<THintWindow> FHintWindow;
};

// The hint helper of one control.
class TcxControlHintHelper : public TcxCustomHintHelper {
    QV_CLASS(TcxControlHintHelper, TcxCustomHintHelper)
    TcxControlHintHelper() = default;

    virtual TcxControl* GetHintedControl() { return GetServedControl(); }

protected:
    virtual TcxControl* GetServedControl() = 0;
    TWinControl* GetHintControl() override { return GetServedControl(); }
    TControl* GetHintOwnerControl() override { return GetServedControl(); }
    TRect GetHintControlBounds() override;
};

// The process-wide hint controller, nil outside the unit's life.
TcxHintController* cxHintController();
void dxCustomHintInitialization();
void dxCustomHintFinalization();
