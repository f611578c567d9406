#pragma once
// The size grip: a small control in one corner of a drop-down window that resizes that
// window with the mouse. Its corner follows the side to which the drop-down opened.

#include "platform/ui/Controls.h"

enum TSizeGripPostion { sgpTopLeft, sgpTopRight, sgpBottomRight, sgpBottomLeft };
enum TSizeGripChangePosition { sgcpToLeft, sgcpToRight, sgcpToTop, sgcpToBottom };

class TSizeGripEh : public TCustomControl {
    QV_CLASS(TSizeGripEh, TCustomControl)
    explicit TSizeGripEh(TComponent* AOwner);

    // Puts the grip in its corner of the parent's client area.
    void UpdatePosition();
    // Mirrors the corner towards the side the drop-down now extends to.
    void ChangePosition(TSizeGripChangePosition NewPosition);
    void UpdateWindowRegion();

    TSizeGripPostion Position() const { return FPosition; }
    void SetPosition(TSizeGripPostion Value);
    bool TriangleWindow() const { return FTriangleWindow; }
    void SetTriangleWindow(bool Value);
    // The window's own visibility, shown or hidden at once.
    bool Visible();
    void SetVisible(bool Value);
    const TNotifyEvent& OnParentResized() const { return FOnParentResized; }
    void SetOnParentResized(TNotifyEvent Value) { FOnParentResized = std::move(Value); }

protected:
    void CreateWnd() override;
    void Dispatch(TMessage& Message) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
    void Paint() override;

private:
    bool OnRight() const { return FPosition == sgpTopRight || FPosition == sgpBottomRight; }
    bool OnBottom() const { return FPosition == sgpBottomRight || FPosition == sgpBottomLeft; }
    void DragTo(TPoint ScreenPos);
    void PlaceInCorner();

    TSizeGripPostion FPosition = sgpBottomRight;
    bool FTriangleWindow = true;
    TNotifyEvent FOnParentResized;
    TPoint FInitScreenMousePos;
    Integer FParentClientWidth = 0;
    Integer FParentClientHeight = 0;
    Integer FParentWidth = 0;
    Integer FParentHeight = 0;
    TPoint FOldMouseMovePos{-1, -1};
    bool FInternalMove = false;
};
