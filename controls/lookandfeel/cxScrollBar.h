#pragma once
// The library's own scroll bars. TcxScrollBarHelper is a scroll bar without a window: it keeps
// the range, the position and the geometry, and hands layout and hit testing to its view info,
// the mouse (thumb dragging, auto-repeat) to its controller and drawing to its painter, which
// draws through the owner's look-and-feel painter and fades the arrows and the thumb. The
// owner (IcxScrollBarOwner) supplies the window it lives in and the look-and-feel. TcxScrollBar
// is the stand-alone windowed control built on one helper.

#include "controls/core/cxClasses.h"
#include "controls/core/cxGraphics.h"
#include "controls/core/cxMessageWindow.h"
#include "controls/core/dxThemeManager.h"
#include "controls/lookandfeel/cxLookAndFeelPainters.h"
#include "controls/lookandfeel/cxLookAndFeels.h"
#include "controls/lookandfeel/dxFading.h"
#include "platform/ui/Controls.h"
#include "platform/ui/ScrollBar.h"

#include <array>
#include <memory>
#include <optional>

class TcxScrollBarHelper;
class TcxScrollBarViewInfo;

class IcxScrollBarOwner : public virtual IInterface {
    QV_INTERFACE(IcxScrollBarOwner, "{6F3A1C52-8D47-4B9E-A2F0-5C1D7E3B9A64}")
public:
    // The window that shows the bar: its handle, capture, coordinates and repaint are used.
    virtual TWinControl* GetOwnerControl() = 0;
    // The look-and-feel whose painter draws the bar.
    virtual TcxLookAndFeel* GetOwnerLookAndFeel() = 0;
};

// Fades one part between its normal and hot look.
class TcxScrollBarPartFadingHelper : public TdxFadingObjectHelper {
    QV_CLASS(TcxScrollBarPartFadingHelper, TdxFadingObjectHelper)
    explicit TcxScrollBarPartFadingHelper(class TcxScrollBarPartViewInfo* AOwner) : FOwner(AOwner) {}

    bool IsFadingAllowed() override;
    void FadeImageChanged() override;
    void PrepareFadingImages(TcxBitmap32*& AImage1, TcxBitmap32*& AImage2) override;

    // Starts a fade when the part's state differs from the one seen last.
    void UpdateState();
    TcxButtonState LastState() const { return FState; }

private:
    TcxScrollBarPartViewInfo* FOwner;
    TcxButtonState FState = cxbsDefault;
};

class TcxScrollBarPartViewInfo : public TObject {
    QV_CLASS(TcxScrollBarPartViewInfo, TObject)
    TcxScrollBarPartViewInfo(TcxScrollBarViewInfo* AOwner, TcxScrollBarPart APart);
    ~TcxScrollBarPartViewInfo() override;

    const TRect& Bounds() const { return FBounds; }
    void SetBounds(const TRect& Value) { FBounds = Value; }
    TcxScrollBarPart Part() const { return FPart; }
    TcxButtonState State() const;
    // Null for the page parts, which never fade.
    TcxScrollBarPartFadingHelper* FadingHelper() const { return FFadingHelper.get(); }
    TcxScrollBarViewInfo* Owner() const { return FOwner; }

private:
    TcxScrollBarViewInfo* FOwner;
    TRect FBounds{};
    TcxScrollBarPart FPart;
    std::unique_ptr<TcxScrollBarPartFadingHelper> FFadingHelper;
};

// The rectangles of the five parts and the hit test.
class TcxScrollBarViewInfo : public TObject {
    QV_CLASS(TcxScrollBarViewInfo, TObject)
    using TCreateArg = TcxScrollBarHelper;
    explicit TcxScrollBarViewInfo(TcxScrollBarHelper* AScrollBar);
    ~TcxScrollBarViewInfo() override;

    virtual void Calculate();
    void AdjustPageRects();
    void CalculateThumbnailRect();
    // Moves the thumb's leading edge to APos, keeping its size.
    void SetThumbnailPos(Integer APos);
    TcxScrollBarPart HitTest(const TPoint& P) const;

    TRect Bounds() const;
    TcxScrollBarHelper* ScrollBar() const { return FScrollBar; }
    TScrollBarKind Kind() const { return FKind; }
    Integer Length() const { return FLength; }
    Integer ArrowButtonLength() const { return FArrowButtonLength; }
    Integer MinThumbnailSize() const { return FMinThumbnailSize; }
    TcxScrollBarPartViewInfo* PartInfo(TcxScrollBarPart APart) const;
    TRect PartBounds(TcxScrollBarPart APart) const { return PartInfo(APart)->Bounds(); }
    TcxScrollBarPart HotPart() const { return FHotPart; }
    void SetHotPart(TcxScrollBarPart Value) { FHotPart = Value; }
    TcxScrollBarPart PressedPart() const { return FPressedPart; }
    void SetPressedPart(TcxScrollBarPart Value) { FPressedPart = Value; }

protected:
    virtual Integer CalculateArrowButtonLength();

private:
    void CalculateArrowRects();
    TRect ThumbRectAt(Integer AOffset, Integer ASize) const;
    void SetPartBounds(TcxScrollBarPart APart, const TRect& R) { PartInfo(APart)->SetBounds(R); }

    TcxScrollBarHelper* FScrollBar;
    TScrollBarKind FKind = sbHorizontal;
    Integer FLength = 0;
    Integer FArrowButtonLength = 0;
    Integer FMinThumbnailSize = 0;
    std::array<std::unique_ptr<TcxScrollBarPartViewInfo>, 5> FPartInfos;
    TcxScrollBarPart FHotPart = sbpNone;
    TcxScrollBarPart FPressedPart = sbpNone;
};

// Presses, thumb dragging and auto-repeat.
class TcxScrollBarController : public TObject {
    QV_CLASS(TcxScrollBarController, TObject)
    using TCreateArg = TcxScrollBarHelper;
    explicit TcxScrollBarController(TcxScrollBarHelper* AScrollBar);
    ~TcxScrollBarController() override;

    void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) { DoMouseDown(Button, Shift, X, Y); }
    void MouseEnter(TControl* AControl) { DoMouseEnter(AControl); }
    void MouseLeave(TControl* AControl) { DoMouseLeave(AControl); }
    void MouseMove(TShiftState Shift, Integer X, Integer Y) { DoMouseMove(Shift, X, Y); }
    void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) { DoMouseUp(Button, Shift, X, Y); }

    // One scroll request: moves the position, lets OnScroll adjust it and stores it.
    void DoScroll(TScrollCode AScrollCode);
    // Ends a press; the thumb snaps to the final position.
    void EndPress(TcxScrollBarPart ANewHotPart);
    // The position the thumb's place stands for; the current one when the thumb fills the track.
    Integer PositionFromThumbnail() const;

    TcxTimer* Timer() const { return FTimer.get(); }

protected:
    virtual void DoMouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y);
    virtual void DoMouseEnter(TControl* AControl);
    virtual void DoMouseLeave(TControl* AControl);
    virtual void DoMouseMove(TShiftState Shift, Integer X, Integer Y);
    virtual void DoMouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y);

private:
    TcxScrollBarViewInfo* ViewInfo() const;
    bool IsRepeatingPartPressed() const;
    void TimerHandler(TObject* Sender);
    void DragThumbnail(Integer X, Integer Y);
    bool IsOutsideTrackingArea(Integer X, Integer Y) const;

    TcxScrollBarHelper* FScrollBar;
    std::unique_ptr<TcxTimer> FTimer;
    TPoint FDownMousePos{};
    TPoint FLastMousePos{};
    Integer FSavePosition = 0;
    TPoint FSaveThumbnailPos{};
};

// Draws the bar through the look-and-feel painter.
class TcxScrollBarPainter : public TObject {
    QV_CLASS(TcxScrollBarPainter, TObject)
    using TCreateArg = TcxScrollBarHelper;
    explicit TcxScrollBarPainter(TcxScrollBarHelper* AScrollBar) : FScrollBar(AScrollBar) {}

    virtual void DrawPartState(TcxCanvas* ACanvas, const TRect& R, TcxButtonState AState, TcxScrollBarPart APart);
    virtual void DrawBackground(TcxCanvas* ACanvas, const TRect& R);
    virtual void DrawPart(TcxCanvas* ACanvas, TcxScrollBarPart APart);
    virtual bool CanFadeParts();
    virtual Integer GetMinThumbnailSize();
    virtual bool IsButtonHotTrack();
    virtual void Paint(TcxCanvas* ACanvas);

    TcxScrollBarHelper* ScrollBar() const { return FScrollBar; }

private:
    TcxCustomLookAndFeelPainter* LookAndFeelPainter() const;
    TcxScrollBarHelper* FScrollBar;
};

// A scroll bar without a window of its own. The owner must support IcxScrollBarOwner.
class TcxScrollBarHelper : public TcxIUnknownObject {
    QV_CLASS(TcxScrollBarHelper, TcxIUnknownObject)
    using TCreateArg = TObject;
    explicit TcxScrollBarHelper(TObject* AOwner);
    ~TcxScrollBarHelper() override;

    virtual void Calculate();
    // Ends a press as if the mouse were released over no part.
    virtual void CancelMode();
    virtual void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y);
    virtual void MouseEnter(TControl* AControl);
    virtual void MouseLeave(TControl* AControl);
    virtual void MouseMove(TShiftState Shift, Integer X, Integer Y);
    virtual void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y);
    virtual void Paint(TcxCanvas* ACanvas);
    // Through an off-screen bitmap of the bar's size, copied to DC at BoundsRect.
    virtual void Paint(HDC DC);
    virtual void Repaint();
    // EInvalidOperation "Scrollbar property out of range" when AMax < AMin or the page does not
    // fit the range; nothing changes then.
    void SetScrollParams(Integer AMin, Integer AMax, Integer APosition, Integer APageSize, bool ARedraw = true);

    const TRect& BoundsRect() const { return FBoundsRect; }
    void SetBoundsRect(const TRect& Value) { FBoundsRect = Value; }
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    bool IsNonClient() const { return FIsNonClient; }
    void SetIsNonClient(bool Value) { FIsNonClient = Value; }
    TScrollBarKind Kind() const { return FKind; }
    void SetKind(TScrollBarKind Value) { FKind = Value; }
    TScrollBarInc LargeChange() const { return FLargeChange; }
    void SetLargeChange(TScrollBarInc Value) { FLargeChange = Value; }
    TScrollBarInc SmallChange() const { return FSmallChange; }
    void SetSmallChange(TScrollBarInc Value) { FSmallChange = Value; }
    TcxLookAndFeel* LookAndFeel() const;
    Integer Max() const { return FMax; }
    void SetMax(Integer Value) { SetScrollParams(FMin, Value, FPosition, FPageSize); }
    Integer Min() const { return FMin; }
    void SetMin(Integer Value) { SetScrollParams(Value, FMax, FPosition, FPageSize); }
    Integer PageSize() const { return FPageSize; }
    void SetPageSize(Integer Value) { SetScrollParams(FMin, FMax, FPosition, Value); }
    Integer Position() const { return FPosition; }
    void SetPosition(Integer Value) { SetScrollParams(FMin, FMax, Value, FPageSize); }
    bool UnlimitedTracking() const { return FUnlimitedTracking; }
    void SetUnlimitedTracking(bool Value) { FUnlimitedTracking = Value; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    const TNotifyEvent& OnChange() const { return FOnChange; }
    void SetOnChange(TNotifyEvent Value) { FOnChange = std::move(Value); }
    const TScrollEvent& OnScroll() const { return FOnScroll; }
    void SetOnScroll(TScrollEvent Value) { FOnScroll = std::move(Value); }

    IcxScrollBarOwner* Owner() const { return FOwner; }
    TWinControl* OwnerControl() const;
    // Made on first use from the Get*Class answers, view info first.
    TcxScrollBarViewInfo* ViewInfo();
    TcxScrollBarController* Controller();
    TcxScrollBarPainter* Painter();
    TcxCustomLookAndFeelPainter* LookAndFeelPainter() const;
    bool IsHorizontal() const { return FKind == sbHorizontal; }
    // Visits every part: each fading helper compares the part's state with the one it saw last.
    void UpdatePartsFadingStates();
    // Stores a position without checks or notification (thumb tracking).
    void SetInternalPosition(Integer Value) { FPosition = Value; }

    virtual void Change();
    virtual void DoPaint(TcxCanvas* ACanvas);
    virtual TClass GetControllerClass();
    virtual TClass GetPainterClass();
    virtual TClass GetViewInfoClass();
    virtual void Invalidate();
    virtual void InvalidateRect(const TRect& R, bool AEraseBackground);
    virtual bool IsCaptured();
    virtual TPoint ScreenToClient(const TPoint& P);
    virtual void Scroll(TScrollCode AScrollCode, Integer& AScrollPos);

private:
    void CreateCompanions();
    bool OwnerHandleAllocated() const;
    void RedrawFrame(const TRect& R);

    IcxScrollBarOwner* FOwner;
    std::unique_ptr<TcxScrollBarViewInfo> FViewInfo;
    std::unique_ptr<TcxScrollBarController> FController;
    std::unique_ptr<TcxScrollBarPainter> FPainter;
    TRect FBoundsRect;
    TScrollBarKind FKind = sbHorizontal;
    bool FEnabled = true;
    bool FVisible = false;
    bool FIsNonClient = false;
    Integer FMin = 0;
    Integer FMax = 100;
    Integer FPageSize = 0;
    Integer FPosition = 0;
    TScrollBarInc FSmallChange = 1;
    TScrollBarInc FLargeChange = 1;
    bool FUnlimitedTracking = false;
    TNotifyEvent FOnChange;
    TScrollEvent FOnScroll;
};

// The stand-alone windowed scroll bar.
class TcxScrollBar : public TCustomControl, public IcxScrollBarOwner, public IdxSkinSupport {
    QV_CLASS(TcxScrollBar, TCustomControl)
    explicit TcxScrollBar(TComponent* AOwner);
    ~TcxScrollBar() override;

    void SetScrollParams(Integer AMin, Integer AMax, Integer APosition, Integer APageSize, bool ARedraw = true);
    void SetParams(Integer APosition, Integer AMin, Integer AMax);

    bool Ctl3D() const;
    void SetCtl3D(bool Value);
    bool ParentCtl3D() const { return FParentCtl3D; }
    // Ctl3D is stored only when it is not the parent's.
    bool IsCtl3DStored() const { return !FParentCtl3D; }
    void SetParentCtl3D(bool Value);
    // The 3-D frame the window shows now.
    bool WindowCtl3D() const { return FWindowCtl3D; }
    TScrollBarKind Kind() const { return FHelper->Kind(); }
    void SetKind(TScrollBarKind Value);
    TScrollBarInc LargeChange() const { return FHelper->LargeChange(); }
    void SetLargeChange(TScrollBarInc Value) { FHelper->SetLargeChange(Value); }
    TScrollBarInc SmallChange() const { return FHelper->SmallChange(); }
    void SetSmallChange(TScrollBarInc Value) { FHelper->SetSmallChange(Value); }
    TcxLookAndFeel* LookAndFeel() const { return FLookAndFeel.get(); }
    void SetLookAndFeel(TcxLookAndFeel* Value) { FLookAndFeel->Assign(Value); }
    // While the control is read from a form stream the range is checked once, when it is whole.
    Integer Max() const { return FHelper->Max(); }
    void SetMax(Integer Value) { SetScrollParam(&TScrollParams::Max, Value); }
    Integer Min() const { return FHelper->Min(); }
    void SetMin(Integer Value) { SetScrollParam(&TScrollParams::Min, Value); }
    Integer PageSize() const { return FHelper->PageSize(); }
    void SetPageSize(Integer Value) { SetScrollParam(&TScrollParams::PageSize, Value); }
    Integer Position() const { return FHelper->Position(); }
    void SetPosition(Integer Value) { SetScrollParam(&TScrollParams::Position, Value); }
    bool UnlimitedTracking() const { return FHelper->UnlimitedTracking(); }
    void SetUnlimitedTracking(bool Value) { FHelper->SetUnlimitedTracking(Value); }
    const TNotifyEvent& OnChange() const { return FOnChange; }
    void SetOnChange(TNotifyEvent Value) { FOnChange = std::move(Value); }
    const TScrollEvent& OnScroll() const { return FOnScroll; }
    void SetOnScroll(TScrollEvent Value) { FOnScroll = std::move(Value); }
    TcxScrollBarHelper* Helper() const { return FHelper.get(); }

    // IcxScrollBarOwner
    TWinControl* GetOwnerControl() override { return this; }
    TcxLookAndFeel* GetOwnerLookAndFeel() override { return FLookAndFeel.get(); }
    // IdxSkinSupport
    bool IsSkinnable() override { return true; }

protected:
    // For descendants whose GetHelperClass answers another class: they pass that class here.
    TcxScrollBar(TComponent* AOwner, TClass AHelperClass);

    virtual void Change();
    virtual TClass GetHelperClass();
    virtual void LookAndFeelChanged(TcxLookAndFeel* Sender, TcxLookAndFeelValues AChangedValues);
    virtual void DrawScrollBar(TcxCanvas* ACanvas);
    virtual void Scroll(TScrollCode AScrollCode, Integer& AScrollPos);
    virtual void MouseEnter(TControl* AControl);
    virtual void MouseLeave(TControl* AControl);

    void Loaded() override;
    void Paint() override;
    void Dispatch(TMessage& Message) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void Resize() override;
    // The events are raised by the overloads that name the control.
    void MouseEnter() override {}
    void MouseLeave() override {}

private:
    struct TScrollParams {
        Integer Min, Max, Position, PageSize;
    };
    void SetScrollParam(Integer TScrollParams::*AParam, Integer Value);
    void ApplyWindowCtl3D(bool Value);
    void ThemeChanged();

    std::unique_ptr<TcxLookAndFeel> FLookAndFeel;
    std::unique_ptr<TcxScrollBarHelper> FHelper;
    std::unique_ptr<TdxThemeChangedNotificator> FThemeChangedNotificator;
    bool FRealCtl3D = true;
    bool FWindowCtl3D = true;
    bool FParentCtl3D = true;
    // The range read so far from a form stream.
    std::optional<TScrollParams> FLoadingParams;
    TNotifyEvent FOnChange;
    TScrollEvent FOnScroll;
};
