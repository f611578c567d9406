/*
 * Draws one of six outlines with a pen and brush the control owns. Changing either object, or
 * choosing another shape, invalidates the control, and Paint then copies both to the canvas and
 * works out the figure from the current size.
 */
#include "platform/ui/ExtCtrls.h"

#include <algorithm>

TShape::TShape(TComponent* AOwner)
    : TGraphicControl(AOwner), pen_(std::make_unique<TPen>()), brush_(std::make_unique<TBrush>()) {
    SetBounds(Left(), Top(), 65, 65);
    TControlStyle style = ControlStyle();
    style.Include(csReplicatable);
    SetControlStyle(style);
    pen_->SetOnChange([this](TObject*) { Invalidate(); });
    brush_->SetOnChange([this](TObject*) { Invalidate(); });
}

TShape::~TShape() = default;

void TShape::SetShape(TShapeType Value) {
    if (shape_ == Value) return;
    shape_ = Value;
    Invalidate();
}

void TShape::Paint() {
    TCanvas* canvas = Canvas();
    canvas->Pen()->Assign(pen_.get());
    canvas->Brush()->Assign(brush_.get());
    // The pen stays inside the control.
    const Integer half = pen_->Width() / 2;
    // In a control 65 wide, a pen of 3 gives x = 1 and w = 63.
    Integer x = half, y = half;
    Integer w = Width() - pen_->Width() + 1, h = Height() - pen_->Width() + 1;
    // A pen of width 0 is treated like one of width 1: 65 - 0 + 1 is 66, reduced here to 65.
    if (pen_->Width() == 0) {
        --w;
        --h;
    }
    if (shape_ == stSquare || shape_ == stRoundSquare || shape_ == stCircle) {
        const Integer side = std::min(w, h);
        x += (w - side) / 2;
        y += (h - side) / 2;
        w = h = side;
    }
    switch (shape_) {
    case stRectangle:
    case stSquare: canvas->Rectangle(x, y, x + w, y + h); break;
    case stRoundRect:
    case stRoundSquare: {
        const Integer corner = std::min(w, h) / 4;
        canvas->RoundRect(x, y, x + w, y + h, corner, corner);
        break;
    }
    case stEllipse:
    case stCircle: canvas->Ellipse(x, y, x + w, y + h); break;
    }
}
