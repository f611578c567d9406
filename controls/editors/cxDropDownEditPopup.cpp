// The editor popup window: its border, shadow and panel band, its size from the editor's
// settings and content, its place beside the editor with the grip away from it, and sizing
// with the mouse, live or through a frame, within what the editor's list accepts.

#include "controls/editors/cxDropDownEdit.h"

#include "controls/core/dxCore.h"
#include "platform/win/Focus.h"
#include "platform/win/Input.h"
#include "platform/win/Windows.h"

#include <algorithm>

namespace {

// The layout, the painted shadow, the window region and the shift of a popup opened above its
// editor all use this size, so they stay in step when it changes.
constexpr Integer kShadowSize = 3;
// Room is taken on the right and bottom only: a 200 by 100 window keeps 197 by 97 for the popup
// itself.
const TRect kShadowExtent{0, 0, kShadowSize, kShadowSize};

bool IsTopCorner(TdxCorner ACorner) { return ACorner == coTopLeft || ACorner == coTopRight; }
bool IsRightCorner(TdxCorner ACorner) { return ACorner == coTopRight || ACorner == coBottomRight; }

// The result is not clamped. An extent wider than the rectangle gives one whose Right lies left of
// its Left.
TRect Shrunk(TRect R, const TRect& AExtent) {
    R.Left += AExtent.Left;
    R.Top += AExtent.Top;
    R.Right -= AExtent.Right;
    R.Bottom -= AExtent.Bottom;
    return R;
}

TRect Around(Integer AWidth) { return TRect{AWidth, AWidth, AWidth, AWidth}; }

// PtInRect counts the left and top edges as inside and the right and bottom edges as outside, so
// rectangles that touch never both claim a point.
bool Contains(const TRect& R, const TPoint& P) { return PtInRect(&R, P) != 0; }

}  // namespace

// ==== View info

Integer TcxCustomEditPopupWindowViewInfo::GetBorderWidth() {
    // The custom border handler serves for measuring as well as drawing. Here it gets a null
    // canvas and an empty rectangle, so a handler must test the canvas before painting and still
    // report its width. If it leaves handled false, the painter's width is used.
    if (FOnCustomDrawBorder) {
        bool handled = false;
        Integer width = 0;
        FOnCustomDrawBorder(this, nullptr, TRect{}, handled, width);
        if (handled) return width;
    }
    return Painter->GetEditPopupWindowBorderWidth(BorderStyle);
}

Integer TcxCustomEditPopupWindowViewInfo::GetClientEdgeWidth() {
    return ClientEdge ? Painter->GetEditPopupWindowClientEdgeWidth(BorderStyle) : 0;
}

Integer TcxCustomEditPopupWindowViewInfo::GetSysPanelHeight() {
    // MinSysPanelHeight is a floor, so content that needs a taller band than the painter's gets
    // it.
    return std::max(SysPanelStyle ? Painter->PopupPanelSize() : 0, MinSysPanelHeight);
}

// Adds up what surrounds the client area on each side: border and client edge all round, shadow on
// the right and bottom, and the panel band on the side of the grip. With a border of 1, no edge, a
// shadow and a 20 high band at the bottom, the result is 1, 1, 4, 24.
void TcxCustomEditPopupWindowViewInfo::GetBorderExtent(TRect& AExtent) {
    AExtent = Around(GetBorderWidth() + GetClientEdgeWidth());
    if (Shadow) {
        AExtent.Right += kShadowExtent.Right;
        AExtent.Bottom += kShadowExtent.Bottom;
    }
    if (SysPanelStyle) {
        // Measuring also refreshes the stored height, so the result depends on SizeGripCorner and
        // the style flags being set beforehand.
        SysPanelHeight = GetSysPanelHeight();
        (IsTopCorner(SizeGripCorner) ? AExtent.Top : AExtent.Bottom) += SysPanelHeight;
    } else {
        SysPanelHeight = 0;
    }
}

TRect TcxCustomEditPopupWindowViewInfo::GetSysPanelBorders() {
    // Without a native style, a single border or a skin, the band has no dividing line.
    if (!NativeStyle && BorderStyle != epbsSingle && !UseSkins) return TRect{};
    // The one pixel line goes on the side of the band that faces the content: its bottom when the
    // band is at the top, its top when the band is at the bottom.
    return IsTopCorner(SizeGripCorner) ? TRect{0, 0, 0, 1} : TRect{0, 1, 0, 0};
}

// Leaves R as the area inside the border when a handler draws it, shrinking by the width the
// handler reports. That width has to match the one it gives when measuring, or the painted border
// and the laid out client area drift apart.
void TcxCustomEditPopupWindowViewInfo::DrawBorder(TcxCanvas* ACanvas, TRect& R) {
    if (FOnCustomDrawBorder) {
        bool handled = false;
        Integer width = 0;
        FOnCustomDrawBorder(this, ACanvas, R, handled, width);
        if (handled) {
            InflateRect(&R, -width, -width);
            return;
        }
    }
    Painter->DrawEditPopupWindowBorder(ACanvas, R, BorderStyle, ClientEdge);
}

void TcxCustomEditPopupWindowViewInfo::PaintContent(TcxCanvas* ACanvas) {
    TRect R = Bounds;
    if (Shadow) {
        // The shadow strip is cut off first, so that the border is drawn around the popup itself
        // and not around the whole window.
        R = Shrunk(R, kShadowExtent);
        PaintContainerShadow(ACanvas, R);
    }
    // The popup's own border, not the container's of the same name.
    void (TcxCustomEditPopupWindowViewInfo::*drawBorder)(TcxCanvas*, TRect&) = &TcxCustomEditPopupWindowViewInfo::DrawBorder;
    (this->*drawBorder)(ACanvas, R);
    if (ClientEdge) {
        TRect edge = ClientRect;
        const Integer width = GetClientEdgeWidth();
        // ClientRect already excludes the edge, so the rectangle grows outwards by the edge width
        // to find where the edge is drawn.
        InflateRect(&edge, width, width);
        ACanvas->DrawEdge(edge, true, true);
        // The second, inner line is left out only for a flat border without the native style.
        if (BorderStyle != epbsFlat || NativeStyle) {
            InflateRect(&edge, -1, -1);
            ACanvas->DrawEdge(edge, true, false);
        }
    }
    if (SysPanelStyle)
        Painter->DrawPopupPanelBand(ACanvas, SysPanelBounds, SizeGripRect, CloseButtonRect, SizeGripCorner,
                                    CloseButtonState, GetSysPanelBorders(), Painter->GetContainerBorderColor(false),
                                    Sizeable, ShowCloseButton);
    Painter->DrawWindowContent(ACanvas, ClientRect);
}

// ==== Popup window

namespace {

TcxContainerViewInfo* CreateEditPopupWindowViewInfo() { return new TcxCustomEditPopupWindowViewInfo; }

}  // namespace

TcxCustomEditPopupWindow::TcxCustomEditPopupWindow(TWinControl* AOwnerControl)
    : TcxCustomPopupWindow(AOwnerControl) {}

// The frame has this window as its popup parent, so it is destroyed here, before the base class is
// taken down.
TcxCustomEditPopupWindow::~TcxCustomEditPopupWindow() { FSizeFrame.reset(); }

TcxContainerViewInfoClass TcxCustomEditPopupWindow::GetViewInfoClass() { return CreateEditPopupWindowViewInfo; }

// The owner is cast across to the editor interface. The result is null when there is no owner or
// the owner is not such an editor, which is why callers test it.
IcxDropDownEditPopupOwner* TcxCustomEditPopupWindow::Edit() {
    return dynamic_cast<IcxDropDownEditPopupOwner*>(OwnerControl());
}

// The style settings are held twice, in the window and in its view info. Sizing and hit testing
// read the window's fields while painting reads the view info's, so a change has to go through
// these setters.
void TcxCustomEditPopupWindow::SetBorderStyle(TcxEditPopupBorderStyle Value) {
    FBorderStyle = Value;
    ViewInfo()->BorderStyle = Value;
}

void TcxCustomEditPopupWindow::SetClientEdge(bool Value) {
    FClientEdge = Value;
    ViewInfo()->ClientEdge = Value;
}

void TcxCustomEditPopupWindow::SetCloseButton(bool Value) {
    FCloseButton = Value;
    ViewInfo()->ShowCloseButton = Value;
}

void TcxCustomEditPopupWindow::SetNativeStyle(bool Value) {
    FNativeStyle = Value;
    ViewInfo()->NativeStyle = Value;
}

void TcxCustomEditPopupWindow::SetShadow(bool Value) {
    FShadow = Value;
    ViewInfo()->Shadow = Value;
}

void TcxCustomEditPopupWindow::SetSizeable(bool Value) {
    FSizeable = Value;
    ViewInfo()->Sizeable = Value;
}

void TcxCustomEditPopupWindow::SetSysPanelStyle(bool Value) {
    FSysPanelStyle = Value;
    ViewInfo()->SysPanelStyle = Value;
}

void TcxCustomEditPopupWindow::Popup(TWinControl* AFocusedControl) {
    TWinControl* owner = OwnerControl();
    if (!owner || !owner->HandleAllocated() || !IsWindowVisible(owner->Handle()))
        if (IcxDropDownEditPopupOwner* edit = Edit()) edit->DoFinalizePopup();
    TcxCustomPopupWindow::Popup(AFocusedControl);
}

bool TcxCustomEditPopupWindow::CorrectsToWorkArea() {
    IcxDropDownEditPopupOwner* edit = Edit();
    return edit && edit->PopupWindowAdjustedToWorkArea();
}

// Aligned child controls are kept inside the border, edge, shadow and band by taking the client
// extent off the rectangle.
void TcxCustomEditPopupWindow::AdjustClientRect(TRect& Rect) {
    TRect extent;
    ViewInfo()->GetClientExtent(extent);
    Rect = Shrunk(Rect, extent);
}

void TcxCustomEditPopupWindow::CreateParams(TCreateParams& Params) {
    TcxCustomPopupWindow::CreateParams(Params);
    IcxDropDownEditPopupOwner* edit = Edit();
    // The system drop shadow is a window class style, so it has to be in the parameters before the
    // window is created. The base call comes first because it fills them in.
    if (edit && edit->AreVisualStylesUsed() && IsWinVistaOrLater) Params.WindowClass.style |= CS_DROPSHADOW;
}

void TcxCustomEditPopupWindow::DoClosing() {
    TcxCustomPopupWindow::DoClosing();
    // A popup can close in the middle of a drag. The drag is dropped without applying its size,
    // and the frame must not stay on the screen.
    FSizingCapture = false;
    if (FSizeFrame) FSizeFrame->Hide();
}

// Closing goes through the editor so that it learns the reason: mrOk counts as Enter, mrCancel as
// Cancel, and other results as unknown. With no editor the window closes itself.
void TcxCustomEditPopupWindow::CloseByModalResult() {
    IcxDropDownEditPopupOwner* edit = Edit();
    if (!edit) {
        CloseUp();
        return;
    }
    switch (ModalResult()) {
        case mrOk: edit->CloseUp(crEnter); break;
        case mrCancel: edit->CloseUp(crCancel); break;
        default: edit->CloseUp(crUnknown); break;
    }
}

void TcxCustomEditPopupWindow::ForwardChar(WPARAM ACharCode) {
    // The character goes to whichever window has the focus now, which may be a control inside the
    // popup.
    if (HWND focus = GetFocus()) SendMessage(focus, WM_CHAR, ACharCode, 0);
}

void TcxCustomEditPopupWindow::Dispatch(TMessage& Message) {
    // The message may arrive after the popup has closed. It is then swallowed, so the character
    // does not reach an unrelated window.
    if (Message.Msg == CM_POPUPFORWARDCHAR) {
        if (IsVisible()) ForwardChar(Message.WParam);
        return;
    }
    TcxCustomPopupWindow::Dispatch(Message);
}

// ---- Geometry

void TcxCustomEditPopupWindow::UpdateOwnerBounds() {
    if (IcxDropDownEditPopupOwner* edit = Edit()) SetOwnerBounds(edit->GetPopupOwnerRect());
}

// The owner bounds are refreshed before they are read, since the editor may have moved since the
// last time.
TRect TcxCustomEditPopupWindow::EditorScreenRect() {
    UpdateOwnerBounds();
    return OwnerScreenBounds();
}

// Lays out from the outside in: shadow, border with panel band, then client edge, each taken off
// ClientRect in turn. The order matters because each step starts from the rectangle the previous
// one left.
void TcxCustomEditPopupWindow::CalculateViewInfo() {
    TcxCustomEditPopupWindowViewInfo* info = ViewInfo();
    info->UpdateStyle(Style());
    info->Bounds = TRect{0, 0, Width(), Height()};
    info->ClientRect = info->Bounds;
    if (FShadow) info->ClientRect = Shrunk(info->ClientRect, kShadowExtent);
    const Integer borderWidth = info->GetBorderWidth();
    if (FSysPanelStyle) {
        info->SysPanelHeight = info->GetSysPanelHeight();
        info->Painter->CalculatePopupPanelClientRect(info->ClientRect, info->SysPanelBounds, info->SizeGripRect,
                                                     info->CloseButtonRect, info->SizeGripCorner, Around(borderWidth),
                                                     info->GetSysPanelBorders(), info->SysPanelHeight,
                                                     info->ShowCloseButton, info->Sizeable);
        // The area that reacts to the mouse is larger than the painted grip: it is stretched to
        // the two outer sides of the band at the grip's corner, so that the very corner can be
        // caught as well.
        info->SizeGripSizingRect = info->SizeGripRect;
        if (info->Sizeable) {
            const TRect& panel = info->SysPanelBounds;
            TRect& sizing = info->SizeGripSizingRect;
            (IsRightCorner(info->SizeGripCorner) ? sizing.Right : sizing.Left) =
                IsRightCorner(info->SizeGripCorner) ? panel.Right : panel.Left;
            (IsTopCorner(info->SizeGripCorner) ? sizing.Top : sizing.Bottom) =
                IsTopCorner(info->SizeGripCorner) ? panel.Top : panel.Bottom;
        }
    } else {
        info->ClientRect = Shrunk(info->ClientRect, Around(borderWidth));
        // Without the band these are emptied, because GetHitTest would otherwise still find the
        // button or grip of an earlier layout.
        info->SysPanelBounds = info->SizeGripRect = info->CloseButtonRect = info->SizeGripSizingRect = TRect{};
    }
    info->ClientRect = Shrunk(info->ClientRect, Around(info->GetClientEdgeWidth()));
    if (HandleAllocated()) {
        TPoint cursor;
        GetCursorPos(&cursor);
        // The rectangles may have moved under a mouse that stands still, so the button state and
        // cursor are worked out again from the real position.
        UpdateMouseState(ScreenToClient(cursor), false);
    }
}

// The smallest window is one whose client area is empty. With a sizeable band it must also fit the
// close button and the grip side by side, with 10 pixels to spare.
void TcxCustomEditPopupWindow::GetMinSize(TSize& ASize) {
    TRect extent;
    ViewInfo()->GetClientExtent(extent);
    ASize = TSize{extent.Left + extent.Right, extent.Top + extent.Bottom};
    if (FSizeable && FSysPanelStyle) {
        // The button's and the grip's widths do not depend on the window's size; they are
        // laid out once when nothing has laid them out yet.
        if (IsRectEmpty(&ViewInfo()->CloseButtonRect) && IsRectEmpty(&ViewInfo()->SizeGripSizingRect))
            CalculateViewInfo();
        ASize.cx += ViewInfo()->CloseButtonRect.Width() + ViewInfo()->SizeGripSizingRect.Width() + 10;
    }
}

// Finds the largest client area that fits beside the editor. A vertical popup may use the full
// work area width and the taller of the rooms above and below. With a work area from 0 to 1040, an
// editor from 300 to 320 and a shadow, that is the larger of 303 and 720, so 720, less the extent.
TSize TcxCustomEditPopupWindow::GetMaxVisualAreaSize() {
    TRect extent;
    ViewInfo()->GetClientExtent(extent);
    const TRect R = EditorScreenRect();
    const TRect W = GetMonitorWorkAreaAtPoint(R.TopLeft());
    const Integer s = FShadow ? kShadowSize : 0;
    TSize size;
    if (Direction() == pdVertical) {
        size.cx = W.Right - W.Left;
        // The shadow's height is added to the room above because CalculatePopupPosition moves a
        // popup opened upwards down over the editor by that much.
        size.cy = std::max(R.Top + s - W.Top, W.Bottom - R.Bottom);
    } else {
        size.cx = std::max(R.Left + s - W.Left, W.Right - R.Right) + 1;
        size.cy = W.Bottom - W.Top;
    }
    size.cx -= extent.Left + extent.Right;
    size.cy -= extent.Top + extent.Bottom;
    return size;
}

void TcxCustomEditPopupWindow::AdjustPopupSize() {
    // The side is not known until the popup is placed, so sizing starts from the default corner.
    // CalculatePopupPosition sets the real one.
    ViewInfo()->SizeGripCorner = coBottomRight;
    UpdateOwnerBounds();
    TRect E;
    ViewInfo()->GetClientExtent(E);
    TSize M;
    GetMinSize(M);
    TSize S{0, 0};
    if (IcxDropDownEditPopupOwner* edit = Edit()) edit->GetPopupContentPreferredSize(S);
    Integer width, height;
    if (FPopupAutoSize)
        width = S.cx + E.Left + E.Right;
    else
        width = FPopupWidth != 0 ? FPopupWidth : OwnerBounds().Width();
    if (FSizeable && FMinWidth > 0) width = std::max(width, FMinWidth);
    if (FPopupAutoSize)
        height = S.cy + E.Top + E.Bottom;
    else
        height = FPopupHeight > 0 ? FPopupHeight : std::max(FMinHeight, M.cy);
    if (FSizeable && FMinHeight > 0) height = std::max(height, FMinHeight);
    // The lock makes CanResize accept these bounds as they are, so the size from the settings is
    // not passed through the list's snapping.
    LockCheckSize(true);
    SetBounds(Left(), Top(), std::max(width, M.cx), std::max(height, M.cy));
    LockCheckSize(false);
}

void TcxCustomEditPopupWindow::CalculatePopupPosition(TPoint& APosition) {
    UpdateOwnerBounds();
    TcxCustomPopupWindow::CalculatePopupPosition(APosition);
    const TRect O = OwnerScreenBounds();
    const TRect W = GetMonitorWorkAreaAtPoint(APosition);
    // The position is copied before the shadow shift below, since the comparisons need the edges
    // to meet exactly.
    const Integer x = APosition.X, y = APosition.Y, w = Width(), h = Height();
    // The popup extends to the left when it is right aligned with the editor, ends at the editor's
    // left side, or was pushed against the right of the work area. With an editor from 500 to 600,
    // a right aligned popup 200 wide starts at 400 and gets its grip on the left.
    const bool toLeft = (AlignHorz() == pahRight && x + w == O.Right && x > W.Left) || x + w == O.Left ||
                        (x + w == W.Right && x < O.Right);
    const bool upward = (AlignVert() == pavBottom && y + h == O.Bottom && y > W.Top) || y + h == O.Top ||
                        (y + h == W.Bottom && y < O.Bottom);
    ViewInfo()->SizeGripCorner = toLeft ? (upward ? coTopLeft : coBottomLeft) : (upward ? coTopRight : coBottomRight);
    // The shadow strip at the bottom would leave a gap above the editor, so the popup moves down
    // over it. RefreshShadowRegion deals with the overlap.
    if (FShadow && upward) APosition.Y += kShadowSize;
}

// A size is refused by writing the present one back into the arguments, not by the result, which
// is true on each path. Callers therefore have to compare the sizes afterwards.
bool TcxCustomEditPopupWindow::CanResize(Integer& NewWidth, Integer& NewHeight) {
    if (!FSizeable || (NewWidth == Width() && NewHeight == Height()) || FLockCheckSizeCount > 0) return true;
    TSize minSize;
    GetMinSize(minSize);
    const Integer minWidth = std::max(FMinWidth, minSize.cx), minHeight = std::max(FMinHeight, minSize.cy);
    NewWidth = std::max(NewWidth, minWidth);
    NewHeight = std::max(NewHeight, minHeight);
    if (NewWidth == Width() && NewHeight == Height()) return true;
    IcxDropDownEditPopupOwner* edit = Edit();
    IcxTextEditLookupData* lookupData = edit ? edit->GetPopupLookupData() : nullptr;
    if (!lookupData) return true;
    TRect E;
    ViewInfo()->GetClientExtent(E);
    // The list works with the client area, so the extent is taken off before asking it and put
    // back on its answer. The limit is passed height first.
    TSize content{NewWidth - E.Left - E.Right, NewHeight - E.Top - E.Bottom};
    const TSize limit = GetMaxVisualAreaSize();
    if (lookupData->CanResizeVisualArea(content, limit.cy, limit.cx)) {
        // The list's answer is the size: it snaps to whole rows and stops at the room there is.
        NewWidth = std::max(minWidth, content.cx + E.Left + E.Right);
        NewHeight = std::max(minHeight, content.cy + E.Top + E.Bottom);
    } else {
        NewWidth = Width();
        NewHeight = Height();
    }
    return true;
}

void TcxCustomEditPopupWindow::RefreshShadowRegion() {
    if (!HandleAllocated()) return;
    TcxCustomEditPopupWindowViewInfo* info = ViewInfo();
    TRect cutOut;
    if (!info->NativeStyle && FShadow && IsTopCorner(info->SizeGripCorner)) {
        // Opened above the editor: the shadow leaves the strip over the editor alone.
        const TRect O = OwnerScreenBounds();
        // The strip is in window coordinates. In a window 200 high it covers rows 197 to 200 and
        // stops short of the editor's right side by the shadow's width.
        cutOut = TRect{O.Left - Left(), Height() - kShadowSize, O.Right - kShadowSize - Left(), Height()};
    }
    ApplyShadowRegion(Handle(), TRect{0, 0, Width(), Height()}, kShadowExtent, cutOut, FShadow, info->NativeStyle);
}

void TcxCustomEditPopupWindow::Resize() {
    TcxCustomPopupWindow::Resize();
    // The region is made for one exact size, so it has to be rebuilt whenever the window's size
    // changes.
    if (HandleAllocated()) RefreshShadowRegion();
}

// ---- Mouse

Integer TcxCustomEditPopupWindow::GetHitTest(const TPoint& P) {
    TcxCustomEditPopupWindowViewInfo* info = ViewInfo();
    if (Contains(info->CloseButtonRect, P)) return htCloseButton;
    if (!FSizeable) return htNone;
    const TdxCorner corner = info->SizeGripCorner;
    // Opposite corners share a diagonal, so top left and bottom right give one code and the other
    // two corners the other.
    const Integer gripCode = corner == coTopLeft || corner == coBottomRight ? htGripNWSE : htGripNESW;
    if (Contains(info->SizeGripSizingRect, P)) return gripCode;
    if (FSysPanelStyle || !Contains(info->Bounds, P) || Contains(info->ClientRect, P)) return htNone;
    const TRect& b = info->Bounds;
    // Without a band there is no grip to catch, so a 10 pixel square at the grip's corner stands
    // in for it, counted only where it lies on the border.
    const TRect square{IsRightCorner(corner) ? b.Right - 10 : b.Left, IsTopCorner(corner) ? b.Top : b.Bottom - 10,
                       IsRightCorner(corner) ? b.Right : b.Left + 10, IsTopCorner(corner) ? b.Top + 10 : b.Bottom};
    if (Contains(square, P)) return gripCode;
    const TRect& c = info->ClientRect;
    // Only the borders on the grip's side can be dragged. The opposite ones lie towards the editor
    // and stay put.
    if ((P.Y < c.Top && IsTopCorner(corner)) || (P.Y >= c.Bottom && !IsTopCorner(corner))) return htEdgeNS;
    if ((P.X < c.Left && !IsRightCorner(corner)) || (P.X >= c.Right && IsRightCorner(corner))) return htEdgeWE;
    return htNone;
}

void TcxCustomEditPopupWindow::SetCloseButtonState(TcxButtonState AState) {
    TcxCustomEditPopupWindowViewInfo* info = ViewInfo();
    // Mouse moves come in large numbers, so an unchanged state must not cause a repaint.
    if (info->CloseButtonState == AState) return;
    info->CloseButtonState = AState;
    if (HandleAllocated()) InvalidateRect(Handle(), &info->CloseButtonRect, FALSE);
}

void TcxCustomEditPopupWindow::UpdateMouseState(const TPoint& P, bool ALeftButtonDown) {
    const Integer code = GetHitTest(P);
    if (code != htCloseButton)
        SetCloseButtonState(cxbsNormal);
    else
        SetCloseButtonState(ALeftButtonDown ? cxbsPressed : cxbsHot);
    // The table is indexed by hit code, so its order has to follow the numbering of the codes from
    // the grips to the edges.
    static const TCursor cursors[] = {crDefault, crSizeNWSE, crSizeNESW, crSizeNS, crSizeWE};
    SetCursor(code <= htCloseButton ? crDefault : cursors[code]);
}

void TcxCustomEditPopupWindow::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    TcxCustomPopupWindow::MouseDown(Button, Shift, X, Y);
    const TPoint P{X, Y};
    if (!FSizingCapture) UpdateMouseState(P, Shift.Contains(ssLeft));
    const Integer code = GetHitTest(P);
    // A drag needs the left button, a sizing code and the mouse capture, without which moves
    // outside the window would be lost.
    if (Button != mbLeft || code < htGripNWSE || !HasCapture()) return;
    FCapturePoint = P;
    // This has to be set before DrawSizeFrame is called, which otherwise returns without creating
    // a frame.
    FSizingCapture = true;
    FSizingHitTest = code;
    FSizeFrameBounds = FLastSizeFrameBounds = BoundsRect();
    if (!FShowContentWhileResize) DrawSizeFrame(BoundsRect());
}

void TcxCustomEditPopupWindow::MouseMove(TShiftState Shift, Integer X, Integer Y) {
    TcxCustomPopupWindow::MouseMove(Shift, X, Y);
    if (FSizingCapture)
        DoSizingStep(TPoint{X, Y});
    else
        UpdateMouseState(TPoint{X, Y}, Shift.Contains(ssLeft));
}

// The step is measured from where the drag started, in screen coordinates, against the size
// the drag is at (the frame's, or the window's when it follows live), so that a live window
// that moves under the mouse or a size the list snapped does not shift the drag.
void TcxCustomEditPopupWindow::DoSizingStep(const TPoint& P) {
    const TRect current = FShowContentWhileResize ? BoundsRect() : FSizeFrameBounds;
    const TRect start = FLastSizeFrameBounds;
    const TPoint pressed{start.Left + FCapturePoint.X, start.Top + FCapturePoint.Y};
    const TPoint screen = ClientToScreen(P);
    const TPoint d{screen.X - pressed.X, screen.Y - pressed.Y};
    const TdxCorner corner = ViewInfo()->SizeGripCorner;
    // The signs turn mouse movement into growth. At a right corner m is -1, so moving 15 to the
    // right from a width of 200 gives 200 - 15 * -1 = 215. At a left corner the same movement
    // gives 185.
    const Integer m = IsRightCorner(corner) ? -1 : 1;
    const Integer n = IsTopCorner(corner) ? 1 : -1;
    const Integer code = FSizingHitTest;
    Integer width = code == htGripNWSE || code == htGripNESW || code == htEdgeWE ? start.Width() - d.X * m : current.Width();
    Integer height = code >= htGripNWSE && code <= htEdgeNS ? start.Height() - d.Y * n : current.Height();
    // A mouse dragged past the fixed side would give a negative size, so it stops at 0 before the
    // minimums are applied.
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (!CanResize(width, height)) return;
    if (width == current.Width() && height == current.Height()) return;
    TRect bounds = current;
    // The side away from the grip stays where it is, and only the grip's side moves.
    if (IsRightCorner(corner))
        bounds.Right = bounds.Left + width;
    else
        bounds.Left = bounds.Right - width;
    if (IsTopCorner(corner))
        bounds.Top = bounds.Bottom - height;
    else
        bounds.Bottom = bounds.Top + height;
    const TRect O = OwnerScreenBounds();
    // The popup keeps at least one pixel column in common with the editor's horizontal span,
    // however narrow it gets.
    bounds.Left = std::min(bounds.Left, O.Right - 1);
    bounds.Right = std::max(bounds.Right, O.Left + 1);
    if (bounds == current) return;
    if (FShowContentWhileResize)
        ApplyBounds(bounds);
    else
        DrawSizeFrame(bounds);
}

void TcxCustomEditPopupWindow::DrawSizeFrame(const TRect& R) {
    FSizeFrameBounds = R;
    if (IsRectEmpty(&R)) {
        FSizeFrame.reset();
        return;
    }
    FLastSizeFrameBounds = R;
    if (!FSizingCapture) return;
    if (!FSizeFrame) {
        // The frame is created on first use and is at least 2 pixels thick, so that it can be seen
        // even when the popup has no border.
        FSizeFrame = std::make_unique<TcxSizeFrame>(std::max(ViewInfo()->GetBorderWidth(), 2));
        FSizeFrame->SetPopupParent(this);
        FSizeFrame->Show();
    }
    FSizeFrame->DrawSizeFrame(R);
}

// The order matters. The layout needs the new window size, the content needs the new ClientRect,
// and the size is stored once everything is in place.
void TcxCustomEditPopupWindow::ApplyBounds(const TRect& ABounds) {
    IcxDropDownEditPopupOwner* edit = Edit();
    if (edit) edit->SetPopupSizeChanged(true);
    SetBounds(ABounds.Left, ABounds.Top, ABounds.Width(), ABounds.Height());
    UpdateOwnerBounds();
    CalculateViewInfo();
    if (edit) edit->PositionPopupContent(ViewInfo()->ClientRect);
    if (HandleAllocated()) {
        InvalidateRect(Handle(), nullptr, TRUE);
        Update();
    }
    if (edit) edit->StorePopupSize();
}

void TcxCustomEditPopupWindow::EndSizing(bool AApply) {
    if (HasCapture()) ReleaseCapture();
    FSizingCapture = false;
    if (FSizeFrame) FSizeFrame->Hide();
    // Only frame sizing has something left to apply, as a live window already has its size. A
    // click on the grip without a move leaves the bounds equal and changes nothing.
    if (AApply && !FShowContentWhileResize && !IsRectEmpty(&FLastSizeFrameBounds) &&
        FLastSizeFrameBounds != BoundsRect())
        ApplyBounds(FLastSizeFrameBounds);
}

void TcxCustomEditPopupWindow::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    TcxCustomPopupWindow::MouseUp(Button, Shift, X, Y);
    const TPoint P{X, Y};
    if (Button == mbLeft && FSizingCapture) {
        EndSizing(true);
    } else if (Button == mbLeft && ViewInfo()->CloseButtonState == cxbsPressed) {
        UpdateMouseState(P, false);
        if (GetHitTest(P) == htCloseButton && CloseQuery())
            if (IcxDropDownEditPopupOwner* edit = Edit()) edit->CloseUp(crUnknown);
        // The popup may be closed by now, so the mouse state is not touched again.
        return;
    }
    if (!FSizingCapture) UpdateMouseState(P, false);
}

void TcxCustomEditPopupWindow::NotifyMouseLeave(TControl* AControl) {
    TcxCustomPopupWindow::NotifyMouseLeave(AControl);
    if (FSizingCapture || !HandleAllocated()) return;
    TPoint cursor;
    // Leaving one control may mean entering another part of the popup, so the real cursor position
    // decides the state.
    GetCursorPos(&cursor);
    UpdateMouseState(ScreenToClient(cursor), false);
}

void TcxCustomEditPopupWindow::KeyDown(Word& Key, TShiftState Shift) {
    // Escape ends the drag without applying the frame's size. The key still goes on to the base
    // class, which then sees no drag under way.
    if (Key == VK_ESCAPE && FSizingCapture) EndSizing(false);
    TcxCustomPopupWindow::KeyDown(Key, Shift);
}
