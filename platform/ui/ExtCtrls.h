#pragma once
// TTimer: a component that raises OnTimer every Interval milliseconds while it is enabled,
// through a window timer, so it runs in the application's message loop.

#include "platform/ui/Controls.h"

class TTimer : public TComponent {
    QV_CLASS(TTimer, TComponent)
    explicit TTimer(TComponent* AOwner);
    ~TTimer() override;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool Value);
    // Milliseconds; 0 stops the timer.
    Cardinal Interval() const { return interval_; }
    void SetInterval(Cardinal Value);
    // A timer without a handler does not run.
    const TNotifyEvent& OnTimer() const { return onTimer_; }
    void SetOnTimer(TNotifyEvent Value);

protected:
    virtual void Timer();

private:
    void UpdateTimer();
    void WndProc(TMessage& Message);

    HWND window_ = nullptr;
    bool enabled_ = true;
    bool running_ = false;
    Cardinal interval_ = 1000;
    TNotifyEvent onTimer_;
};

// ---- Panels: a container with up to two bevels (outer, then inner), a border of the
// panel's colour between them and a caption in the middle.

enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };
QV_ENUM_NAMES(TBevelCut, u"bvNone", u"bvLowered", u"bvRaised", u"bvSpace")
using TBevelWidth = Integer;
using TBorderWidth = Integer;

// Draws Width rectangles shrinking inwards: top and left edges in TopColor, bottom and right
// in BottomColor; Rect ends as the area inside them.
void Frame3D(TCanvas* Canvas, TRect& Rect, TColor TopColor, TColor BottomColor, Integer Width);

class TCustomPanel : public TCustomControl {
    QV_CLASS(TCustomPanel, TCustomControl)
    explicit TCustomPanel(TComponent* AOwner);

    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment Value);
    TBevelCut BevelInner() const { return bevelInner_; }
    void SetBevelInner(TBevelCut Value);
    TBevelCut BevelOuter() const { return bevelOuter_; }
    void SetBevelOuter(TBevelCut Value);
    TBevelWidth BevelWidth() const { return bevelWidth_; }
    // At least 1.
    void SetBevelWidth(TBevelWidth Value);
    TBorderWidth BorderWidth() const { return borderWidth_; }
    // Never negative.
    void SetBorderWidth(TBorderWidth Value);
    TBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TBorderStyle Value);
    bool ShowCaption() const { return showCaption_; }
    void SetShowCaption(bool Value);
    // Whether a resize repaints the whole panel.
    bool FullRepaint() const { return fullRepaint_; }
    void SetFullRepaint(bool Value) { fullRepaint_ = Value; }
    // A locked panel keeps its place when the designer would move it; kept for the forms
    // that set it.
    bool Locked() const { return locked_; }
    void SetLocked(bool Value) { locked_ = Value; }

protected:
    void CreateParams(TCreateParams& Params) override;
    void AdjustClientRect(TRect& Rect) override;
    void Paint() override;
    void CMTextChanged(TMessage& Message) override;

private:
    void BordersChanged();

    TAlignment alignment_ = taCenter;
    TBevelCut bevelInner_ = bvNone;
    TBevelCut bevelOuter_ = bvRaised;
    TBevelWidth bevelWidth_ = 1;
    TBorderWidth borderWidth_ = 0;
    TBorderStyle borderStyle_ = bsNone;
    bool showCaption_ = true;
    bool fullRepaint_ = true;
    bool locked_ = false;
};

class TPanel : public TCustomPanel {
    QV_CLASS(TPanel, TCustomPanel)
    explicit TPanel(TComponent* AOwner) : TCustomPanel(AOwner) {}
};

// ---- Shapes: a rectangle, square, rounded rectangle or square, ellipse or circle drawn with
// the shape's pen and brush. Squares and circles take the shorter side and are centred.

enum TShapeType { stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle };
QV_ENUM_NAMES(TShapeType, u"stRectangle", u"stSquare", u"stRoundRect", u"stRoundSquare", u"stEllipse", u"stCircle")

class TShape : public TGraphicControl {
    QV_CLASS(TShape, TGraphicControl)
    explicit TShape(TComponent* AOwner);
    ~TShape() override;

    TShapeType Shape() const { return shape_; }
    void SetShape(TShapeType Value);
    TPen* Pen() const { return pen_.get(); }
    void SetPen(TPen* Value) { pen_->Assign(Value); }
    TBrush* Brush() const { return brush_.get(); }
    void SetBrush(TBrush* Value) { brush_->Assign(Value); }

protected:
    void Paint() override;

private:
    TShapeType shape_ = stRectangle;
    std::unique_ptr<TPen> pen_;
    std::unique_ptr<TBrush> brush_;
};
