// TCustomPanel: bevels drawn as lines of the highlight and shadow colours, the border in the
// panel's colour, the caption centred vertically; children are laid out inside all of them.

#include "platform/ui/ExtCtrls.h"

#include "platform/win/DrawText.h"
#include "platform/win/Text.h"

#include <algorithm>

void Frame3D(TCanvas* Canvas, TRect& Rect, TColor TopColor, TColor BottomColor, Integer Width) {
    Canvas->Pen()->SetWidth(1);
    --Rect.Right;
    --Rect.Bottom;
    // Frames go inwards until none is left inside the rectangle; any further ones would only
    // be drawn inside out over those, so the rectangle shrinks past them undrawn.
    Integer i = 0;
    for (; i < Width && Rect.Left <= Rect.Right && Rect.Top <= Rect.Bottom; ++i) {
        Canvas->Pen()->SetColor(TopColor);
        Canvas->MoveTo(Rect.Left, Rect.Bottom);
        Canvas->LineTo(Rect.Left, Rect.Top);
        Canvas->LineTo(Rect.Right, Rect.Top);
        Canvas->Pen()->SetColor(BottomColor);
        Canvas->LineTo(Rect.Right, Rect.Bottom);
        Canvas->LineTo(Rect.Left - 1, Rect.Bottom);
        InflateRect(&Rect, -1, -1);
    }
    if (i < Width) InflateRect(&Rect, -(Width - i), -(Width - i));
    ++Rect.Right;
    ++Rect.Bottom;
}

TCustomPanel::TCustomPanel(TComponent* AOwner) : TCustomControl(AOwner) {
    controlStyle_ = {csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csOpaque, csDoubleClicks,
                     csReplicatable, csParentBackground};
    SetBounds(Left(), Top(), 185, 41);
    color_ = clBtnFace;
    parentColor_ = false;
}

void TCustomPanel::CreateParams(TCreateParams& Params) {
    inherited::CreateParams(Params);
    if (borderStyle_ == bsSingle) Params.ExStyle |= WS_EX_CLIENTEDGE;
}

void TCustomPanel::AdjustClientRect(TRect& Rect) {
    inherited::AdjustClientRect(Rect);
    Integer inset = borderWidth_;
    if (bevelOuter_ != bvNone) inset += bevelWidth_;
    if (bevelInner_ != bvNone) inset += bevelWidth_;
    InflateRect(&Rect, -inset, -inset);
}

void TCustomPanel::Paint() {
    TCanvas* c = Canvas();
    TRect r = ClientRect();
    auto bevel = [&](TBevelCut cut) {
        if (cut == bvNone) return;
        TColor top = cut == bvLowered ? clBtnShadow : cut == bvRaised ? clBtnHighlight : Color();
        TColor bottom = cut == bvLowered ? clBtnHighlight : cut == bvRaised ? clBtnShadow : Color();
        Frame3D(c, r, top, bottom, bevelWidth_);
    };
    bevel(bevelOuter_);
    Frame3D(c, r, Color(), Color(), borderWidth_);
    bevel(bevelInner_);
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(Color());
    c->FillRect(r);
    String caption = Caption();
    if (!showCaption_ || caption.empty()) return;
    static constexpr UINT alignments[] = {DT_LEFT, DT_RIGHT, DT_CENTER};
    c->Font()->Assign(Font());
    c->TextHeight(u"0");  // selects the font into the canvas's DC
    SetBkMode(c->Handle(), TRANSPARENT);
    SetTextColor(c->Handle(), static_cast<COLORREF>(ColorToRGB(Enabled() ? Font()->Color() : clGrayText)));
    DrawText(c->Handle(), caption.c_str(), static_cast<int>(caption.size()), &r,
             DT_SINGLELINE | DT_VCENTER | DT_EXPANDTABS | alignments[alignment_]);
}

void TCustomPanel::CMTextChanged(TMessage& Message) {
    inherited::CMTextChanged(Message);
    Invalidate();
}

void TCustomPanel::BordersChanged() {
    Realign();
    Invalidate();
}

void TCustomPanel::SetAlignment(TAlignment Value) {
    if (alignment_ == Value) return;
    alignment_ = Value;
    Invalidate();
}

void TCustomPanel::SetBevelInner(TBevelCut Value) {
    if (bevelInner_ == Value) return;
    bevelInner_ = Value;
    BordersChanged();
}

void TCustomPanel::SetBevelOuter(TBevelCut Value) {
    if (bevelOuter_ == Value) return;
    bevelOuter_ = Value;
    BordersChanged();
}

// A bevel or border as wide as a control may be at most: the two bevels and the border of a
// panel placed anywhere then stay within an Integer.
void TCustomPanel::SetBevelWidth(TBevelWidth Value) {
    Value = std::clamp(Value, 1, MaxControlCoordinate);
    if (bevelWidth_ == Value) return;
    bevelWidth_ = Value;
    BordersChanged();
}

void TCustomPanel::SetBorderWidth(TBorderWidth Value) {
    Value = std::clamp(Value, 0, MaxControlCoordinate);
    if (borderWidth_ == Value) return;
    borderWidth_ = Value;
    BordersChanged();
}

void TCustomPanel::SetBorderStyle(TBorderStyle Value) {
    if (borderStyle_ == Value) return;
    borderStyle_ = Value;
    RecreateWnd();
}

void TCustomPanel::SetShowCaption(bool Value) {
    if (showCaption_ == Value) return;
    showCaption_ = Value;
    Invalidate();
}

namespace {

const bool panelPublished = PublishProperties(TCustomPanel::StaticClass(), {
    PublishedPropertyOf<TCustomPanel>(u"BevelOuter", &TCustomPanel::BevelOuter, &TCustomPanel::SetBevelOuter).Default(bvRaised),
    PublishedPropertyOf<TCustomPanel>(u"BorderWidth", &TCustomPanel::BorderWidth, &TCustomPanel::SetBorderWidth).Default(0),
    PublishedPropertyOf<TCustomPanel>(u"Caption", &TControl::Caption, &TControl::SetCaption),
    PublishedPropertyOf<TCustomPanel>(u"Color", &TControl::Color, &TControl::SetColor).Default(clBtnFace),
});

}  // namespace
