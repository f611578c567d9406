/*
 * Paints a plain panel: a solid face, an outer bevel, a border gap, an inner bevel and an aligned
 * caption. The setters store a changed value and ask for a repaint, and those that alter the
 * frame's thickness call Realign first, because AdjustClientRect derives the children's area from
 * the same widths. Paint walks inward through those widths in the same order, so the two must
 * change together.
 */
#include "panels/CustomPanel.h"

#include <algorithm>

TCustomPanel::TCustomPanel(TComponent* AOwner) : TCustomControl(AOwner) {
    controlStyle_ = {csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csOpaque, csDoubleClicks,
                     csReplicatable, csParentBackground};
    SetBounds(0, 0, 185, 41);
    color_ = clBtnFace;
    parentColor_ = false;
}

void TCustomPanel::SetAlignment(TAlignment Value) {
    if (alignment_ == Value) return;
    alignment_ = Value;
    Invalidate();
}

void TCustomPanel::SetBevelInner(TBevelCut Value) {
    if (bevelInner_ == Value) return;
    bevelInner_ = Value;
    Realign();
    Invalidate();
}

void TCustomPanel::SetBevelOuter(TBevelCut Value) {
    if (bevelOuter_ == Value) return;
    bevelOuter_ = Value;
    Realign();
    Invalidate();
}

void TCustomPanel::SetBevelWidth(Integer Value) {
    Value = std::max(Value, 1);
    if (bevelWidth_ == Value) return;
    bevelWidth_ = Value;
    Realign();
    Invalidate();
}

void TCustomPanel::SetBorderWidth(Integer Value) {
    Value = std::max(Value, 0);
    if (borderWidth_ == Value) return;
    borderWidth_ = Value;
    Realign();
    Invalidate();
}

// The inset is the frame thickness that Paint draws. With a bevel width of 1, an outer bevel, no
// inner one and a border width of 3, children start 1 + 3 = 4 pixels in.
void TCustomPanel::AdjustClientRect(TRect& Rect) {
    Integer inset = borderWidth_;
    if (bevelOuter_ != bvNone) inset += bevelWidth_;
    if (bevelInner_ != bvNone) inset += bevelWidth_;
    InflateRect(&Rect, -inset, -inset);
}

void TCustomPanel::Paint() {
    TCanvas* c = Canvas();
    TRect r = ClientRect();
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(Color());
    c->FillRect(r);
    auto bevel = [&](TBevelCut cut) {
        if (cut == bvNone) return;
        TColor ul = cut == bvLowered ? clBtnShadow : clBtnHighlight;
        TColor lr = cut == bvLowered ? clBtnHighlight : clBtnShadow;
        // The shared r shrinks by one pixel per ring, so the inner bevel and the caption start
        // where the outer rings ended.
        for (Integer i = 0; i < bevelWidth_; ++i) {
            c->Pen()->SetColor(ul);
            c->MoveTo(r.Left, r.Bottom - 1);
            c->LineTo(r.Left, r.Top);
            c->LineTo(r.Right - 1, r.Top);
            c->Pen()->SetColor(lr);
            c->LineTo(r.Right - 1, r.Bottom - 1);
            // LineTo leaves out its end point, so the line aims one pixel past the left edge to
            // cover the corner.
            c->LineTo(r.Left - 1, r.Bottom - 1);
            InflateRect(&r, -1, -1);
        }
    };
    bevel(bevelOuter_);
    InflateRect(&r, -borderWidth_, -borderWidth_);
    bevel(bevelInner_);
    String text = Caption();
    if (text.empty()) return;
    c->Font()->Assign(Font());
    c->Brush()->SetStyle(bsClear);
    TSize size = c->TextExtent(text);
    Integer x = alignment_ == taLeftJustify    ? r.Left
                : alignment_ == taRightJustify ? r.Right - size.cx
                                               : r.Left + (r.Width() - size.cx) / 2;
    c->TextRect(r, x, r.Top + (r.Height() - size.cy) / 2, text);
}
