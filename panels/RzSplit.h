#pragma once
// The size panel: a panel docked to one edge of its parent with a size bar along its inner
// edge. Dragging the bar resizes the panel, live or through an inverted drag line applied on
// release, within minimum and maximum margins; an optional hot spot in the bar's middle
// collapses the panel to the bar and restores it on a second click.

#include "panels/RzPanel.h"

enum TSplitterStyle { ssStandard, ssGroove, ssBump, ssGroupBar };
QV_ENUM_NAMES(TSplitterStyle, u"ssStandard", u"ssGroove", u"ssBump", u"ssGroupBar")

// Puts the size panel's cursors "RZSPLIT_HORZ", "RZSPLIT_HORZHOTSPOT", "RZSPLIT_VERT" and
// "RZSPLIT_VERTHOTSPOT" among the program's cursor resources (once).
void AddSizePanelCursorResources();
using TSizeBarWidth = Integer;

class TRzCustomSizePanel : public TRzCustomPanel {
    QV_CLASS(TRzCustomSizePanel, TRzCustomPanel)
    explicit TRzCustomSizePanel(TComponent* AOwner);
    ~TRzCustomSizePanel() override;

    TAlign Align() const { return TControl::Align(); }
    virtual void SetAlign(TAlign Value);
    TSizeBarWidth SizeBarWidth() const { return sizeBarWidth_; }
    // At least 1.
    virtual void SetSizeBarWidth(TSizeBarWidth Value);
    TSplitterStyle SizeBarStyle() const { return sizeBarStyle_; }
    virtual void SetSizeBarStyle(TSplitterStyle Value);
    Integer MarginMin() const { return marginMin_; }
    virtual void SetMarginMin(Integer Value);
    Integer MarginMax() const { return marginMax_; }
    virtual void SetMarginMax(Integer Value);
    bool LockBar() const { return lockBar_; }
    void SetLockBar(bool Value) { lockBar_ = Value; }
    bool RealTimeDrag() const { return realTimeDrag_; }
    void SetRealTimeDrag(bool Value) { realTimeDrag_ = Value; }
    TSide Side() const { return side_; }
    virtual void SetSide(TSide Value);
    bool HotSpotVisible() const { return hotSpotVisible_; }
    virtual void SetHotSpotVisible(bool Value);
    TColor HotSpotHighlight() const { return hotSpotHighlight_; }
    virtual void SetHotSpotHighlight(TColor Value);
    TColor HotSpotColor() const { return hotSpotColor_; }
    void SetHotSpotColor(TColor Value);
    TColor HotSpotDotColor() const { return hotSpotDotColor_; }
    void SetHotSpotDotColor(TColor Value);
    TColor HotSpotFrameColor() const { return hotSpotFrameColor_; }
    void SetHotSpotFrameColor(TColor Value);
    Integer HotSpotSizePercent() const { return hotSpotSizePercent_; }
    virtual void SetHotSpotSizePercent(Integer Value);
    bool HotSpotIgnoreMargins() const { return hotSpotIgnoreMargins_; }
    void SetHotSpotIgnoreMargins(bool Value) { hotSpotIgnoreMargins_ = Value; }
    bool HotSpotClosed() const { return hotSpotClosed_; }
    Integer HotSpotPosition() const { return hotSpotPosition_; }
    Integer GradientColorAdjustment() const { return gradientColorAdjustment_; }
    virtual void SetGradientColorAdjustment(Integer Value);
    TRzGroupBarGradientPath GradientPath() const { return gradientPath_; }
    virtual void SetGradientPath(TRzGroupBarGradientPath Value);
    const TNotifyEvent& OnHotSpotClick() const { return onHotSpotClick_; }
    void SetOnHotSpotClick(TNotifyEvent Value) { onHotSpotClick_ = std::move(Value); }

    void CloseHotSpot();
    void RestoreHotSpot();
    virtual void ResetHotSpot() { hotSpotClosed_ = false; }

    // The edge the bar lies on; false for client alignment (no side).
    bool EffectiveSide(TSide& Side) const;
    virtual bool IsHorizontalBar();
    virtual void GetSizeBarRect(TRect& Rect);
    virtual TRect CalcHotSpotRect(const TRect& BarRect);
    // The parent's client area left by its other aligned children; Exception "No parent
    // specified" without a parent.
    virtual void GetAvailableRect(TRect& Rect);
    virtual void ConstrainBarPosition(Integer& Position);
    virtual Integer GetMaxExtent();
    bool Resizing() const { return resizing_; }

    TRect ClientRect() override;
    void AdjustRectForBorders(TRect& Rect, bool IncludeBorderWidth) override;
    TRect GetControlRect() override;
    void DefineProperties(TFiler* Filer) override;
    IDockManager* CreateDockManager() override;
    // The bar's cursors, loaded from the program's cursor resources.
    HCURSOR HorzCursor() const { return horzCursor_; }
    HCURSOR HorzCursorHotSpot() const { return horzCursorHotSpot_; }
    HCURSOR VertCursor() const { return vertCursor_; }
    HCURSOR VertCursorHotSpot() const { return vertCursorHotSpot_; }
    // Paints the bar (and the hot spot) on Canvas; the dock manager paints it over the site.
    void PaintSizeBarOn(TCanvas* ACanvas);

protected:
    virtual void DrawDragLine(Integer Position);
    virtual void UpdateHotSpotHighlight();
    virtual void DrawHotSpot(bool Highlighted);
    virtual void PaintSizeBar();
    virtual void HotSpotClick();
    void Paint() override;
    void Dispatch(TMessage& Message) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void KeyDown(Word& Key, TShiftState Shift) override;
    void WMWindowPosChanged(TMessage& Message) override;

private:
    void BeginDrawing();
    void EndDrawing();
    // Sets the size along the drag axis.
    void SetExtent(Integer Value);
    Integer Extent() { return IsHorizontalBar() ? Height() : Width(); }
    void OpenHotSpot();
    void CollapseHotSpot();
    bool InHotSpot(TPoint P);
    // The panel's bounds that the bar's position is measured in.
    TRect PositionFrame();

    TSizeBarWidth sizeBarWidth_ = 4;
    TSplitterStyle sizeBarStyle_ = ssStandard;
    Integer marginMin_ = 0, marginMax_ = 0, marginOffset_ = 1;
    bool lockBar_ = false, realTimeDrag_ = false;
    TSide side_ = RzCommon::sdLeft;
    bool hotSpotVisible_ = false;
    TColor hotSpotHighlight_ = clWindow, hotSpotColor_ = clBtnFace, hotSpotDotColor_ = clHighlight,
           hotSpotFrameColor_ = clBtnShadow;
    Integer hotSpotSizePercent_ = 40;
    bool hotSpotIgnoreMargins_ = false, hotSpotClosed_ = false;
    Integer hotSpotPosition_ = 100;
    Integer gradientColorAdjustment_ = 30;
    TRzGroupBarGradientPath gradientPath_ = gpTopToBottom;
    TNotifyEvent onHotSpotClick_;
    TRect hotSpotRect_{};
    bool resizing_ = false, hotSpotting_ = false, outsideHotSpot_ = true, refreshHotSpot_ = false;
    Integer origPos_ = 0, origWidth_ = 0, origHeight_ = 0, centerOffset_ = 0, lastPos_ = 0;
    // Where the panel's client area began on the screen when the drag started: a live drag
    // moves the panel's near edge for a bar on its left or top, so the pointer is measured
    // from here instead of from the moving panel.
    TPoint dragOrigin_{};
    TPoint origPlace_{};  // the panel's Left and Top when the drag started
    HBRUSH brush_ = nullptr;
    HGDIOBJ prevBrush_ = nullptr;
    HDC maskDC_ = nullptr;
    HWND maskWnd_ = nullptr;
    HCURSOR horzCursor_ = nullptr, horzCursorHotSpot_ = nullptr, vertCursor_ = nullptr, vertCursorHotSpot_ = nullptr;
    TCanvas* paintCanvas_ = nullptr;
};

// The size panel's dock manager: the clients' zones lie past the bar, and nothing is painted
// over a collapsed panel.
class TRzSizePanelDockManager : public TRzPanelDockManager {
    QV_CLASS(TRzSizePanelDockManager, TRzPanelDockManager)
    using TCreateArg = TRzCustomSizePanel;
    explicit TRzSizePanelDockManager(TRzCustomSizePanel* DockSite);

    void PaintSite(HDC DC) override;

protected:
    void AdjustDockRect(TControl* Control, TRect& ARect) override;
    void PaintDockFrame(TCanvas* Canvas, TControl* Control, const TRect& ARect) override;

private:
    TRzCustomSizePanel* FSizePanel;
};

class TRzSizePanel : public TRzCustomSizePanel {
    QV_CLASS(TRzSizePanel, TRzCustomSizePanel)
    explicit TRzSizePanel(TComponent* AOwner) : TRzCustomSizePanel(AOwner) {}
};
