// The library's popup window, the drag image that follows the mouse and the size frame.
#include "controls/lookandfeel/cxControls.h"

#include <algorithm>

// ---- TcxPopupWindow

TcxPopupWindow::TcxPopupWindow() : TForm(nullptr) {
    // Named with its class because the plain name finds the popup's own SetBorderStyle, which
    // takes another type.
    TForm::SetBorderStyle(bsNone);
    SetDefaultMonitor(dmDesktop);
    SetFormStyle(fsStayOnTop);
    FCanvas = std::make_unique<TcxCanvas>(TForm::Canvas());
}

TcxPopupWindow::~TcxPopupWindow() = default;

void TcxPopupWindow::Popup() {
    InitPopup();
    // The position depends on Width and Height, so the size has to be settled first. The window is
    // shown last, once it is in place.
    AdjustPopupSize();
    TPoint position;
    CalculatePopupPosition(position);
    SetBounds(position.X, position.Y, Width(), Height());
    Show();
}

void TcxPopupWindow::CloseUp() { TForm::Hide(); }

void TcxPopupWindow::InitPopup() {
    if (FOwnerParent) Font()->Assign(FOwnerParent->Font());
}

TRect TcxPopupWindow::ReadOwnerScreenBounds() {
    // Needs FOwnerParent to be set, because FOwnerBounds is in that control's client coordinates.
    TPoint topLeft = FOwnerParent->ClientToScreen(FOwnerBounds.TopLeft());
    TPoint bottomRight = FOwnerParent->ClientToScreen(FOwnerBounds.BottomRight());
    return {topLeft.X, topLeft.Y, bottomRight.X, bottomRight.Y};
}

Integer TcxPopupWindow::ReadPopupBorderWidth(TcxBorder) {
    // The width is the same on all sides and has to match what DrawPopupFrame draws: one line for
    // the flat styles, two nested edges for pbs3D.
    switch (FBorderStyle) {
    case pbsUltraFlat:
    case pbsFlat: return 1;
    case pbs3D: return 2;
    default: return 0;
    }
}

// The distance from the window's edge to its content: pbs3D with a space of 3 gives 5.
Integer TcxPopupWindow::ReadBorderOffset(TcxBorder ASide) { return ReadPopupBorderWidth(ASide) + FBorderSpace; }

TRect TcxPopupWindow::ReadPopupClientBounds() {
    TRect r = ClientRect();
    r.Left += ReadBorderOffset(bLeft);
    r.Top += ReadBorderOffset(bTop);
    r.Right -= ReadBorderOffset(bRight);
    r.Bottom -= ReadBorderOffset(bBottom);
    return r;
}

void TcxPopupWindow::MoveChildren(Integer DX, Integer DY) {
    for (Integer i = 0; i < ControlCount(); ++i) {
        TControl* child = Controls(i);
        child->SetBounds(child->Left() + DX, child->Top() + DY, child->Width(), child->Height());
    }
}

void TcxPopupWindow::SetBorderSpace(Integer Value) {
    if (FBorderSpace == Value) return;
    // Moves the children back by the old offset, so it must run before the field changes;
    // afterwards ReadBorderOffset would return the new one.
    MoveChildren(-ReadBorderOffset(bLeft), -ReadBorderOffset(bTop));
    FBorderSpace = Value;
}

void TcxPopupWindow::SetBorderStyle(TcxPopupBorderStyle Value) {
    if (FBorderStyle == Value) return;
    // The border width follows from the style, so here too the old offset has to be used before
    // the assignment.
    MoveChildren(-ReadBorderOffset(bLeft), -ReadBorderOffset(bTop));
    FBorderStyle = Value;
}

void TcxPopupWindow::AdjustPopupSize() {
    // A popup that is not adjustable keeps its size and its children's places.
    if (!FAdjustable) return;
    const Integer left = ReadBorderOffset(bLeft), top = ReadBorderOffset(bTop);
    Integer maxRight = 0, maxBottom = 0;
    for (Integer i = 0; i < ControlCount(); ++i) {
        TControl* child = Controls(i);
        maxRight = std::max(maxRight, child->BoundsRect().Right);
        maxBottom = std::max(maxBottom, child->BoundsRect().Bottom);
    }
    MoveChildren(left, top);
    if (ControlCount() > 0 || maxRight != 0) {
        // The extent was measured before the children moved, so the left offset is added here: an
        // extent of 100 with offsets of 5 gives a width of 110.
        SetWidth(left + maxRight + ReadBorderOffset(bRight));
        SetHeight(top + maxBottom + ReadBorderOffset(bBottom));
    }
}

namespace {

// Works out a popup position in screen coordinates. The two Place methods set it from the
// alignment, Flip may change the alignment and place again, and Clamp shifts the result into the
// work area. Reference is a point at the owner or the popup that selects the monitor.
struct TcxPopupPlacement {
    TRect Owner;
    Integer Width, Height;
    TcxPopupDirection Direction;
    TcxPopupAlignHorz Horz;
    TcxPopupAlignVert Vert;
    TPoint Position;
    TPoint Reference;

    void PlaceHorizontally() {
        if (Horz == pahCenter) {
            Position.X = (Owner.Left + Owner.Right - Width) / 2;
            Reference.X = Position.X;
        } else if (Direction == pdHorizontal) {
            // Opens beside the owner: for an owner from 100 to 200 and a width of 80, left gives
            // 20 and right gives 200.
            Position.X = Horz == pahLeft ? Owner.Left - Width : Owner.Right;
            Reference.X = Horz == pahLeft ? Owner.Left : Owner.Right;
        } else {
            // Opens above or below, so the edges line up instead: the same owner and width give
            // 100 for left and 120 for right.
            Position.X = Horz == pahLeft ? Owner.Left : Owner.Right - Width;
            Reference.X = Horz == pahLeft ? Owner.Left : Owner.Right;
        }
    }
    void PlaceVertically() {
        if (Vert == pavCenter) {
            Position.Y = (Owner.Top + Owner.Bottom - Height) / 2;
            Reference.Y = Position.Y;
        } else if (Direction == pdHorizontal) {
            Position.Y = Vert == pavTop ? Owner.Top : Owner.Bottom - Height;
            Reference.Y = Vert == pavTop ? Owner.Top : Owner.Bottom;
        } else {
            // For an owner from 50 to 70 and a height of 40, top gives 10 and bottom gives 70.
            Position.Y = Vert == pavTop ? Owner.Top - Height : Owner.Bottom;
            Reference.Y = Vert == pavTop ? Owner.Top : Owner.Bottom;
        }
    }
    // Flips to the other side of the owner along the direction's axis when the popup leaves the
    // work area there and the other side has more room.
    void Flip(const TRect& AArea) {
        if (Direction == pdHorizontal) {
            // Flipping needs both an overflow and more room opposite. In an area from 0 to 1000
            // with the owner at 900 to 950, a popup 80 wide on the right would end at 1030; the
            // left has 900 free against 50, so it moves to 820.
            bool moreRoomLeft = Owner.Left - AArea.Left > AArea.Right - Owner.Right;
            if (Horz == pahLeft && Position.X < AArea.Left && !moreRoomLeft) Horz = pahRight;
            else if (Horz == pahRight && Position.X + Width > AArea.Right && moreRoomLeft) Horz = pahLeft;
            PlaceHorizontally();
        } else {
            bool moreRoomAbove = Owner.Top - AArea.Top > AArea.Bottom - Owner.Bottom;
            if (Vert == pavTop && Position.Y < AArea.Top && !moreRoomAbove) Vert = pavBottom;
            else if (Vert == pavBottom && Position.Y + Height > AArea.Bottom && moreRoomAbove) Vert = pavTop;
            PlaceVertically();
        }
    }
    static Integer ClampInto(Integer APos, Integer ASize, Integer ALow, Integer AHigh) {
        // The low limit is applied last, so a popup larger than the area keeps its left or top
        // edge in view: size 120 at 10 in 0 to 100 becomes -20, then 0.
        if (APos + ASize > AHigh) APos = AHigh - ASize;
        return std::max(APos, ALow);
    }
    void Clamp(const TRect& AArea) {
        // A popup beside the owner is not shifted along the opening axis, as that would push it
        // over the owner. A centred one has no side to keep and is shifted.
        if (Direction == pdVertical || Horz == pahCenter)
            Position.X = ClampInto(Position.X, Width, AArea.Left, AArea.Right);
        if (Direction == pdHorizontal || Vert == pavCenter)
            Position.Y = ClampInto(Position.Y, Height, AArea.Top, AArea.Bottom);
    }
};

}  // namespace

void TcxPopupWindow::CalculatePopupPosition(TPoint& APosition) {
    TcxPopupPlacement placement{OwnerScreenBounds(), Width(), Height(), FDirection, FAlignHorz, FAlignVert, {}, {}};
    placement.PlaceHorizontally();
    placement.PlaceVertically();
    // Uses the reference point because the unadjusted position may already lie on another monitor.
    // Both Place calls have to come first.
    TRect area = GetMonitorWorkAreaAtPoint(placement.Reference);
    placement.Flip(area);
    placement.Clamp(area);
    APosition = placement.Position;
}

void TcxPopupWindow::Paint() {
    TForm::Paint();
    DrawPopupFrame();
}

void TcxPopupWindow::DrawPopupFrame() {
    TRect r{0, 0, Width(), Height()};
    switch (FBorderStyle) {
    case pbsUltraFlat: FCanvas->FrameRect(r, FFrameColor); break;
    case pbsFlat: FCanvas->DrawEdge(r, false, false); break;
    case pbs3D:
        FCanvas->DrawEdge(r, false, true);
        // The second edge goes one pixel further in, which makes up the border width of 2 for this
        // style.
        InflateRect(&r, -1, -1);
        FCanvas->DrawEdge(r, false, false);
        break;
    default: break;
    }
}

void TcxPopupWindow::Deactivate() {
    TForm::Deactivate();
    CloseUp();
}

void TcxPopupWindow::WMActivate(TMessage& Message) {
    TForm::WMActivate(Message);
    // The low word holds the activation state; the high word tells whether the window is
    // minimised.
    if (LOWORD(Message.WParam) == WA_INACTIVE) return;
    // The window that gave the activation keeps its caption active while the popup shows.
    FPrevActiveWindow = reinterpret_cast<HWND>(Message.LParam);
    // WM_NCACTIVATE changes just the look of the caption, not the activation. The handle can be
    // null, for instance when the other window belongs to another program.
    if (FPrevActiveWindow) SendMessage(FPrevActiveWindow, WM_NCACTIVATE, TRUE, 0);
}

void TcxPopupWindow::Dispatch(TMessage& Message) {
    if (Message.Msg != WM_ACTIVATEAPP) return TForm::Dispatch(Message);
    DefaultHandler(Message);
    // Nonzero means the application is being activated, which leaves the popup as it is.
    if (Message.WParam != 0) return;
    // The window may have been destroyed since its handle was stored. Its caption was kept active
    // by WMActivate and has to be turned off now that the whole application loses activation.
    if (FPrevActiveWindow && IsWindow(FPrevActiveWindow)) SendMessage(FPrevActiveWindow, WM_NCACTIVATE, FALSE, 0);
    CloseUp();
}

void TcxPopupWindow::CMVisibleChanged(TMessage& Message) {
    TForm::CMVisibleChanged(Message);
    PopupVisibilityChanged();
}

// ---- TcxCustomDragImage

TcxCustomDragImage::TcxCustomDragImage() {
    TForm::SetBounds(0, 0, 0, 0);
    SetAlphaBlend(true);
    // 180 of 255 makes the image about 70 percent opaque.
    SetAlphaBlendValue(180);
    SetPopupMode(pmExplicit);
}

TcxCustomDragImage::~TcxCustomDragImage() { SetPopupMode(pmNone); }

void TcxCustomDragImage::Init(const TRect& ASourceBounds, const TPoint& ASourcePoint) {
    SetBounds(Left(), Top(), ASourceBounds.Width(), ASourceBounds.Height());
    // Remembers where inside the source the pointer took hold. A source at (100, 50) held at (110,
    // 58) gives (10, 8), and MoveTo(300, 200) then puts the window at (290, 192).
    FPositionOffset = {ASourcePoint.X - ASourceBounds.Left, ASourcePoint.Y - ASourceBounds.Top};
}

void TcxCustomDragImage::MoveTo(const TPoint& APosition) {
    // The handle comes first because TcxSizeFrame::SetBounds applies its region only when there is
    // one.
    HandleNeeded();
    SetBounds(APosition.X - FPositionOffset.X, APosition.Y - FPositionOffset.Y, Width(), Height());
}

void TcxCustomDragImage::Show(Integer ACmdShow) {
    ShowWindow(Handle(), ACmdShow);
    // Paints at once instead of waiting for the next paint message.
    Update();
}

void TcxCustomDragImage::Hide() {
    if (HandleAllocated()) ShowWindow(Handle(), SW_HIDE);
}

bool TcxCustomDragImage::AlphaBlended() const { return AlphaBlend(); }

bool TcxCustomDragImage::IsVisible() { return HandleAllocated() && IsWindowVisible(Handle()); }

// SW_SHOWNA shows the window without activating it, so the focus stays where it is.
void TcxCustomDragImage::SetVisible(bool Value) {
    if (Value)
        Show(SW_SHOWNA);
    else
        Hide();
}

void TcxCustomDragImage::CreateParams(TCreateParams& Params) {
    TcxPopupWindow::CreateParams(Params);
    // The window set here becomes the owner, and an owned window stays above its owner. The image
    // itself is ruled out as its own owner.
    if (PopupParent())
        Params.WndParent = PopupParent()->Handle();
    else if (Screen->ActiveForm() && Screen->ActiveForm() != this)
        Params.WndParent = Screen->ActiveForm()->Handle();
}

void TcxCustomDragImage::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    // Reports the background as erased without filling it, which avoids flicker while the image
    // moves.
    case WM_ERASEBKGND: Message.Result = 1; break;
    // Lets mouse hit tests pass through to this thread's windows below, so the image does not hide
    // what is under the pointer.
    case WM_NCHITTEST: Message.Result = HTTRANSPARENT; break;
    default: TcxPopupWindow::Dispatch(Message); break;
    }
}

// ---- TcxSizeFrame

namespace {

// Black and white pixels in turn: the hatch a resize frame is drawn with.
std::unique_ptr<TBitmap> MakeCheckerPattern() {
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetSize(8, 8);
    // The pattern repeats every two pixels and the side is even, so neighbouring tiles join
    // without a seam.
    for (Integer y = 0; y < 8; ++y)
        for (Integer x = 0; x < 8; ++x) bitmap->Canvas()->SetPixels(x, y, (x + y) % 2 ? clWhite : clBlack);
    return bitmap;
}

}  // namespace

TcxSizeFrame::TcxSizeFrame(Integer AFrameWidth)
    : FFrameWidth(AFrameWidth), FRegion(std::make_unique<TcxRegion>()), FHatch(MakeCheckerPattern()) {
    // Turns off the blending the base constructor switched on; the hatch is drawn solid.
    SetAlphaBlend(false);
    TForm::Canvas()->Brush()->SetBitmap(FHatch.get());
}

// The brush refers to a bitmap that FHatch owns, so it is detached here, before the members are
// destroyed.
TcxSizeFrame::~TcxSizeFrame() { TForm::Canvas()->Brush()->SetBitmap(nullptr); }

void TcxSizeFrame::DrawSizeFrame(const TRect& ARect) {
    // The region is in window coordinates, starting at 0. It must be set before the bounds,
    // because SetBounds carves and applies it.
    FRegion = std::make_unique<TcxRegion>(0, 0, ARect.Width(), ARect.Height());
    SetBoundsRect(ARect);
}

void TcxSizeFrame::DrawSizeFrame(const TRect& ARect, TcxRegion* ARegion) {
    FRegion = std::make_unique<TcxRegion>();
    // Copies the region, so the caller keeps its own and MakeRing can change this one.
    FRegion->Combine(ARegion, roSet, false);
    SetBoundsRect(ARect);
}

void TcxSizeFrame::MakeRing() {
    const Integer w = FFrameWidth;
    TcxRegion inner;
    inner.Combine(FRegion.get(), roSet, false);
    // Each pass keeps what the region shares with its shifted copy, which trims one side by w. A
    // 100 x 60 rectangle with w = 4 shrinks to 4 to 96 by 4 to 56, and subtracting that leaves a
    // ring 4 wide. Regions of other shapes work the same way.
    for (TPoint shift : {TPoint{w, 0}, TPoint{0, w}, TPoint{-w, 0}, TPoint{0, -w}}) {
        TcxRegion shifted;
        shifted.Combine(&inner, roSet, false);
        shifted.Offset(shift);
        inner.Combine(&shifted, roIntersect, false);
    }
    FRegion->Combine(&inner, roSubtract, false);
}

void TcxSizeFrame::ApplyRegion() {
    TcxRegion current;
    GetWindowRgn(Handle(), current.Handle());
    // Setting a window region causes a repaint, so an unchanged one is left alone.
    if (current.IsEqual(FRegion.get())) return;
    // SetWindowRgn takes ownership of the handle it gets, so it receives a copy and FRegion keeps
    // its own.
    HRGN copy = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(copy, FRegion->Handle(), nullptr, RGN_COPY);
    SetWindowRgn(Handle(), copy, TRUE);
}

void TcxSizeFrame::SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) {
    TcxCustomDragImage::SetBounds(ALeft, ATop, AWidth, AHeight);
    // Without a handle there is nothing to apply the region to. When the two sides meet, as with a
    // frame of 4 on a width of 8, no hole would be left to cut.
    if (!HandleAllocated() || 2 * FFrameWidth >= AWidth || 2 * FFrameWidth >= AHeight) return;
    // With FFillSelection set the region stays whole and the hatch covers all of it.
    if (!FFillSelection) MakeRing();
    ApplyRegion();
}

void TcxSizeFrame::Paint() {
    TRect r = ClientRect();
    // Fills the entire client area; the window region cuts it down to the ring.
    FillRect(TForm::Canvas()->Handle(), &r, TForm::Canvas()->Brush()->Handle());
}
