/*
 * Keeps a small control in one corner of its parent and turns mouse drags on it into a new size
 * for that parent. FPosition decides everything that depends on the corner: placement, cursor,
 * triangular window region, painted lines and which parent edges move. Pressing the button records
 * the mouse position and the parent's sizes, and each later move computes the new bounds from that
 * record. After a resize, the grip puts itself back in its corner; FInternalMove marks such moves
 * so that Dispatch does not answer them with another one.
 */
#include "grid/SizeGripEh.h"

#include "platform/win/Region.h"
#include "platform/win/SysMetrics.h"
#include "platform/win/Windows.h"

TSizeGripEh::TSizeGripEh(TComponent* AOwner) : TCustomControl(AOwner) {
    TControlStyle style = ControlStyle();
    style.Include(csReplicatable);
    style.Include(csCaptureMouse);
    SetControlStyle(style);
    SetBounds(0, 0, GetSystemMetrics(SM_CXVSCROLL), GetSystemMetrics(SM_CYVSCROLL));
    SetColor(clBtnFace);
    SetCursor(crSizeNWSE);
}

void TSizeGripEh::CreateWnd() {
    // The region needs a window handle, so it can only be set after the inherited call; it is set
    // anew for each window created.
    inherited::CreateWnd();
    UpdateWindowRegion();
}

void TSizeGripEh::SetPosition(TSizeGripPostion Value) {
    if (FPosition == Value) return;
    FPosition = Value;
    // A new window passes through CreateWnd, which sets the region for the new corner and places
    // the grip.
    if (HandleAllocated()) RecreateWnd();
    // A grip whose window waits for its parent to show is placed all the same.
    if (!HandleAllocated()) PlaceInCorner();
}

void TSizeGripEh::PlaceInCorner() {
    UpdatePosition();
    // The top-left and bottom-right corners share one diagonal resize cursor, the other two
    // corners the opposite one.
    SetCursor(FPosition == sgpTopLeft || FPosition == sgpBottomRight ? crSizeNWSE : crSizeNESW);
}

void TSizeGripEh::SetTriangleWindow(bool Value) {
    if (FTriangleWindow == Value) return;
    FTriangleWindow = Value;
    if (HandleAllocated()) UpdateWindowRegion();
}

bool TSizeGripEh::Visible() { return HandleAllocated() && IsWindowVisible(Handle()); }

void TSizeGripEh::SetVisible(bool Value) {
    if (Value) {
        // Showing creates the window if need be, while hiding leaves a missing window alone.
        // SW_SHOWNOACTIVATE keeps the activation where it is.
        HandleNeeded();
        ShowWindow(Handle(), SW_SHOWNOACTIVATE);
    } else if (HandleAllocated()) {
        ShowWindow(Handle(), SW_HIDE);
    }
}

void TSizeGripEh::UpdatePosition() {
    if (!Parent()) return;
    // The grip's size stays as it is and only its origin is computed. In a client area of 300 by
    // 200, a 17 by 17 grip at the bottom right goes to (283, 183).
    const Integer w = Width(), h = Height();
    const Integer cw = Parent()->ClientWidth(), ch = Parent()->ClientHeight();
    TPoint at;
    switch (FPosition) {
    case sgpTopLeft: at = {0, 0}; break;
    case sgpTopRight: at = {cw - w, 0}; break;
    case sgpBottomRight: at = {cw - w, ch - h}; break;
    case sgpBottomLeft: at = {0, ch - h}; break;
    }
    // SetBounds can send WM_MOVE before it returns, and Dispatch would then call this method
    // again. The local object clears the flag on leaving, even through an exception.
    FInternalMove = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{FInternalMove};
    SetBounds(at.X, at.Y, w, h);
    Invalidate();
}

void TSizeGripEh::ChangePosition(TSizeGripChangePosition NewPosition) {
    // Only one axis changes, so sgcpToLeft turns bottom right into bottom left. A corner already
    // on the wanted side stays the same, and SetPosition then returns at once.
    TSizeGripPostion p = FPosition;
    switch (NewPosition) {
    case sgcpToLeft:
        if (p == sgpTopRight) p = sgpTopLeft;
        else if (p == sgpBottomRight) p = sgpBottomLeft;
        break;
    case sgcpToRight:
        if (p == sgpTopLeft) p = sgpTopRight;
        else if (p == sgpBottomLeft) p = sgpBottomRight;
        break;
    case sgcpToTop:
        if (p == sgpBottomRight) p = sgpTopRight;
        else if (p == sgpBottomLeft) p = sgpTopLeft;
        break;
    case sgcpToBottom:
        if (p == sgpTopRight) p = sgpBottomRight;
        else if (p == sgpTopLeft) p = sgpBottomLeft;
        break;
    }
    SetPosition(p);
}

void TSizeGripEh::UpdateWindowRegion() {
    if (!HandleAllocated()) return;
    const Integer w = Width(), h = Height();
    if (FTriangleWindow) {
        // The right angle of the triangle lies in the grip's own corner, and the long side faces
        // the middle of the parent.
        TPoint points[3];
        switch (FPosition) {
        case sgpBottomRight: points[0] = {0, h}, points[1] = {w, h}, points[2] = {w, 0}; break;
        case sgpBottomLeft: points[0] = {w, h}, points[1] = {0, h}, points[2] = {0, 0}; break;
        case sgpTopLeft: points[0] = {w - 1, 0}, points[1] = {0, 0}, points[2] = {0, h - 1}; break;
        case sgpTopRight: points[0] = {w, h - 1}, points[1] = {w, 0}, points[2] = {1, 0}; break;
        }
        // After a successful SetWindowRgn the system owns the region, so it must not be deleted or
        // used here.
        SetWindowRgn(Handle(), CreatePolygonRgn(points, 3, WINDING), TRUE);
    } else {
        // A null region gives the window its full rectangle back.
        SetWindowRgn(Handle(), nullptr, TRUE);
    }
    PlaceInCorner();
}

void TSizeGripEh::Dispatch(TMessage& Message) {
    inherited::Dispatch(Message);
    // Any move not made by UpdatePosition is undone by putting the grip back in its corner.
    if (Message.Msg == WM_MOVE && !FInternalMove) UpdatePosition();
}

void TSizeGripEh::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    inherited::MouseDown(Button, Shift, X, Y);
    // Screen coordinates are needed because the grip moves along with the parent during the drag,
    // which shifts its client coordinates.
    FInitScreenMousePos = ClientToScreen({X, Y});
    FOldMouseMovePos = FInitScreenMousePos;
    if (!Parent()) return;
    FParentClientWidth = Parent()->ClientWidth();
    FParentClientHeight = Parent()->ClientHeight();
    FParentWidth = Parent()->Width();
    FParentHeight = Parent()->Height();
}

void TSizeGripEh::MouseMove(TShiftState Shift, Integer X, Integer Y) {
    inherited::MouseMove(Shift, X, Y);
    if (!Shift.Contains(ssLeft) || !MouseCapture() || !Parent()) return;
    TPoint screen = ClientToScreen({X, Y});
    // A move event without a change in screen position is dropped, since the grip can also slide
    // beneath a resting pointer.
    if (screen == FOldMouseMovePos) return;
    DragTo(screen);
}

// Sizes are derived from the whole distance since the button went down, so rounding or clamping in
// one step does not build up in the next.
void TSizeGripEh::DragTo(TPoint ScreenPos) {
    TWinControl* parent = Parent();
    TRect work;
    SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    const Integer oldClientWidth = parent->ClientWidth(), oldClientHeight = parent->ClientHeight();
    const Integer frameWidth = parent->Width() - oldClientWidth, frameHeight = parent->Height() - oldClientHeight;
    Integer left = parent->Left(), top = parent->Top();
    Integer width = parent->Width(), height = parent->Height();
    const Integer dx = ScreenPos.X - FInitScreenMousePos.X, dy = ScreenPos.Y - FInitScreenMousePos.Y;
    if (OnRight()) {
        // Client width at the start, plus the distance, plus the frame: 300 + 20 + 4 gives 324.
        // With the left edge at 1700 and a work area ending at 1920, the next line cuts that by
        // 104 to 220.
        width = FParentClientWidth + dx + frameWidth;
        if (left + width > work.Right) width -= left + width - work.Right;
    } else {
        // The right edge stays fixed while the left one moves. From left 100 and width 300, a
        // distance of -30 gives width 330 and left 70.
        const Integer right = left + width;
        width = FParentWidth - dx;
        if (right - width < work.Left) width = right - work.Left;  // the left edge stops at the work area
        left = right - width;
    }
    if (OnBottom()) {
        height = FParentClientHeight + dy + frameHeight;
        if (top + height > work.Bottom) height -= top + height - work.Bottom;
    } else {
        const Integer bottom = top + height;
        height = FParentHeight - dy;
        if (bottom - height < work.Top) height = bottom - work.Top;
        top = bottom - height;
    }
    parent->SetBounds(left, top, width, height);
    FOldMouseMovePos = ScreenPos;
    // Compared with the client size before this step, so a move that changes nothing, for instance
    // at the edge of the work area, raises no event.
    if ((parent->ClientWidth() != oldClientWidth || parent->ClientHeight() != oldClientHeight) && FOnParentResized)
        FOnParentResized(this);
    UpdatePosition();
}

void TSizeGripEh::Paint() {
    TCanvas* canvas = Canvas();
    const Integer w = Width();
    canvas->Brush()->SetColor(Color());
    canvas->FillRect(ClientRect());
    const TColor colours[4] = {clBtnHighlight, clBtnShadow, clBtnShadow, clBtnFace};
    Integer k = 0;
    // Each pass draws four neighbouring diagonals, and k moves each one closer to the corner. For
    // a width of 17 there are four passes, with k from 0 to 15. Only the width is used, so the
    // pattern assumes a square grip.
    for (Integer i = 1; i < w; i += 4) {
        for (TColor colour : colours) {
            canvas->Pen()->SetColor(colour);
            switch (FPosition) {
            case sgpBottomRight:
                canvas->MoveTo(k, w);
                canvas->LineTo(w, k);
                break;
            case sgpBottomLeft:
                canvas->MoveTo(0, 1 + k);
                canvas->LineTo(w - 1 - k, w);
                break;
            case sgpTopRight:
                canvas->MoveTo(w, w - 1 - k);
                // LineTo leaves out its end point, so aiming at -1 is what gets pixel row 0 drawn.
                canvas->LineTo(k, -1);
                break;
            case sgpTopLeft:
                canvas->MoveTo(w - 1 - k, -1);
                canvas->LineTo(-1, w - 1 - k);
                break;
            }
            ++k;
        }
    }
}
