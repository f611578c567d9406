// The painter's small building blocks: arrows, the push button, expand buttons and their
// chevrons, the close cross, check marks and boxes, radio buttons, label lines, separators,
// bevels and the pin. Composite elements call them virtually, so a style that overrides one
// changes every element built on it.
#include "controls/lookandfeel/cxLookAndFeelPainters.h"

#include "controls/lookandfeel/cxLookAndFeelPaintersResources.h"

#include <algorithm>
#include <cmath>

namespace {

// Half of a sum, rounded to the nearest integer with halves away from zero.
Integer HalfRoundedOfSum(Integer ASum) { return MulDiv(ASum, 1, 2); }

// Half of a sum, rounded down (also below zero).
Integer HalfFloorOfSum(Integer ASum) { return Integer(std::floor(ASum / 2.0)); }

// A GDI polygon is filled with the brush and outlined with the pen, so both get the same colour;
// otherwise the outline would keep the colour of an earlier draw. Both stay changed after the
// call.
void SetSolidBrushAndPen(TcxCanvas* ACanvas, TColor AColor) {
    ACanvas->Brush()->SetStyle(bsSolid);
    ACanvas->Brush()->SetColor(AColor);
    ACanvas->Pen()->SetColor(AColor);
}

void DrawArrowPolygon(TcxCanvas* ACanvas, const TcxArrowPoints& P, TColor AColor) {
    SetSolidBrushAndPen(ACanvas, AColor);
    ACanvas->Polygon({P[0], P[1], P[2]});
}

// Takes the points by value, so the caller's own array keeps the unshifted arrow for a second
// draw.
TcxArrowPoints ShiftedArrowPoints(TcxArrowPoints P, Integer D) {
    for (TPoint& point : P) {
        point.X += D;
        point.Y += D;
    }
    return P;
}

// Rounds to the nearest integer, halves to even.
Integer RoundHalfEven(double AValue) { return Integer(std::nearbyint(AValue)); }

}  // namespace

// ---- Arrows

void TcxCustomLookAndFeelPainter::CalculateArrowPoints(TRect R, TcxArrowPoints& P, TcxArrowDirection AArrowDirection,
                                                       bool AProportional, Integer AArrowSize) {
    // Shrinks the longer side around the centre so that the arrow fits a square: 20 x 10 loses 5
    // on both ends and becomes 10 x 10. The halving truncates, so an odd difference leaves one
    // pixel over: 21 x 10 becomes 11 x 10.
    if (AProportional) {
        const Integer w = R.Width(), h = R.Height();
        if (w > h)
            InflateRect(&R, -(w - h) / 2, 0);
        else if (h > w)
            InflateRect(&R, 0, -(h - w) / 2);
    }
    const bool vertical = AArrowDirection == adUp || AArrowDirection == adDown;
    // The arrow size is the depth from tip to base. Zero derives it from the side that runs along
    // the base: a width of 16 gives 15 / 4 + 1 = 4.
    if (AArrowSize == 0) AArrowSize = ((vertical ? R.Width() : R.Height()) - 1) / 4 + 1;
    // The base measures twice the depth less one, so it is odd, has a single middle pixel for the
    // tip, and gives 45 degree sides. Depth 4 means a base of 7.
    const Integer cx = vertical ? 2 * AArrowSize - 1 : AArrowSize;
    const Integer cy = vertical ? AArrowSize : 2 * AArrowSize - 1;
    const Integer x0 = (R.Left + R.Right - cx) / 2;
    // Rounding up the half keeps the base of a sideways arrow centred on its tip, whose row is
    // (Top + Bottom) / 2. With rows 0 to 16 and cy 7, 4.5 becomes 5, the base covers rows 5 to 11
    // and its middle is row 8, the same as the tip. Truncation would put the middle on row 7.
    const Integer y0 = HalfRoundedOfSum(R.Top + R.Bottom - cy);
    // P[1] is the tip in all four directions; P[0] and P[2] are the ends of the base.
    switch (AArrowDirection) {
        case adUp:
            P[1] = TPoint{(R.Left + R.Right - 1) / 2, y0};
            P[0] = TPoint{x0, y0 + cy - 1};
            P[2] = TPoint{x0 + cx - 1, y0 + cy - 1};
            break;
        case adDown:
            P[2] = TPoint{x0, y0};
            P[0] = TPoint{x0 + cx - 1, y0};
            P[1] = TPoint{(R.Left + R.Right - 1) / 2, y0 + cy - 1};
            break;
        case adLeft:
            P[1] = TPoint{x0, (R.Top + R.Bottom) / 2};
            P[2] = TPoint{x0 + cx - 1, y0};
            P[0] = TPoint{x0 + cx - 1, y0 + cy - 1};
            break;
        case adRight:
            P[0] = TPoint{x0, y0};
            P[1] = TPoint{x0 + cx - 1, (R.Top + R.Bottom) / 2};
            P[2] = TPoint{x0, y0 + cy - 1};
            break;
    }
}

// Draws only the arrow, fitted to the centred square of R; the background is left as it is.
void TcxCustomLookAndFeelPainter::DrawArrow(TcxCanvas* ACanvas, const TRect& R, TcxArrowDirection AArrowDirection,
                                            TColor AColor) {
    TcxArrowPoints P;
    CalculateArrowPoints(R, P, AArrowDirection, true);
    DrawArrowPolygon(ACanvas, P, AColor);
}

// Paints the background first, either through DrawArrowBorder or as a plain fill, and the arrow
// over it. The arrow is sized from the full rectangle here, not from its centred square.
void TcxCustomLookAndFeelPainter::DrawArrow(TcxCanvas* ACanvas, const TRect& R, TcxButtonState AState,
                                            TcxArrowDirection AArrowDirection, bool ADrawBorder) {
    TcxArrowPoints P;
    CalculateArrowPoints(R, P, AArrowDirection, false);
    ACanvas->Brush()->SetStyle(bsSolid);
    if (ADrawBorder)
        DrawArrowBorder(ACanvas, R, AState);
    else
        ACanvas->FillRect(R, ButtonColor(AState));
    DrawArrowPolygon(ACanvas, P, ButtonSymbolColor(AState));
}

// The face fills the whole rectangle before the border goes on top, so the order matters: the fill
// would wipe out the border. The base DrawButtonBorder draws nothing, which leaves just the face.
void TcxCustomLookAndFeelPainter::DrawArrowBorder(TcxCanvas* ACanvas, const TRect& R, TcxButtonState AState) {
    ACanvas->Brush()->SetStyle(bsSolid);
    ACanvas->Brush()->SetColor(ButtonColor(AState));
    ACanvas->FillRect(R);
    DrawButtonBorder(ACanvas, R, AState);
}

// Draws no background, so the caller must have painted the button already. The pressed offset
// comes from ButtonTextShift, which is 0 here, so the arrow moves only in styles that override it.
void TcxCustomLookAndFeelPainter::DrawScrollBarArrow(TcxCanvas* ACanvas, TRect R, TcxButtonState AState,
                                                     TcxArrowDirection AArrowDirection) {
    if (AState == cxbsPressed) OffsetRect(&R, ButtonTextShift(), ButtonTextShift());
    TcxArrowPoints P;
    CalculateArrowPoints(R, P, AArrowDirection, true);
    if (AState == cxbsDisabled) {
        // The disabled look is embossed: a highlight copy one pixel down and right, then the
        // shadow arrow over it. In the reverse order the highlight would cover most of the arrow.
        DrawArrowPolygon(ACanvas, ShiftedArrowPoints(P, 1), clBtnHighlight);
        DrawArrowPolygon(ACanvas, P, clBtnShadow);
    } else
        DrawArrowPolygon(ACanvas, P, ButtonSymbolColor(AState));
}

// Builds two chevrons that point left from small horizontal bars, one pair of bars per step,
// moving away from the centre row as they go right. If the shorter side is under 5, steps is 0 and
// nothing is drawn.
void TcxCustomLookAndFeelPainter::DrawCollapseArrow(TcxCanvas* ACanvas, TRect R, TColor AColor, Integer ALineWidth) {
    const Integer steps = (std::min(R.Width(), R.Height()) - 1) / 4;
    // One chevron is steps + ALineWidth - 1 wide and the second starts 2 * ALineWidth further
    // right, which adds up to this. For a 17 x 17 area and line width 2: steps 4, glyph width 9.
    const Integer glyphWidth = steps + 3 * ALineWidth - 1;
    const Integer left = HalfFloorOfSum(R.Left + R.Right - glyphWidth);
    const Integer centre = (R.Top + R.Bottom) / 2;
    for (Integer chevron = 0; chevron < 2; ++chevron) {
        const Integer x = left + chevron * 2 * ALineWidth;
        for (Integer i = 0; i < steps; ++i) {
            ACanvas->FillRect(TRect{x + i, centre - i, x + i + ALineWidth, centre - i + 1}, AColor);
            ACanvas->FillRect(TRect{x + i, centre + i, x + i + ALineWidth, centre + i + 1}, AColor);
        }
    }
}

// The base is half the width, made odd so that the tip has a middle pixel, and the height follows
// from it. Width 16 gives base 9 and height 5, with corners at x 3 and 11 and the tip at x 7. The
// height of R only centres the shape and does not limit it.
TPointArray TcxCustomLookAndFeelPainter::DropDownTrianglePoints(const TRect& R) {
    Integer w = R.Width() / 2;
    if (w % 2 == 0) ++w;
    const Integer h = w / 2 + 1;
    const TPoint p0{(R.Left + R.Right - w) / 2, HalfRoundedOfSum(R.Top + R.Bottom - h)};
    return {p0, TPoint{p0.X + w - 1, p0.Y}, TPoint{p0.X + w / 2, p0.Y + h - 1}};
}

void TcxCustomLookAndFeelPainter::DrawDropDownTriangleShape(TcxCanvas* ACanvas, const TRect& R, TColor AColor) {
    SetSolidBrushAndPen(ACanvas, AColor);
    ACanvas->Polygon(DropDownTrianglePoints(R));
}

// ---- Borders and separators

Integer TcxCustomLookAndFeelPainter::BorderSize() { return 0; }
// Follows BorderSize, so a style that overrides the border size changes its separators too.
Integer TcxCustomLookAndFeelPainter::SeparatorSize() { return BorderSize(); }
void TcxCustomLookAndFeelPainter::DrawBorder(TcxCanvas* /*ACanvas*/, TRect /*R*/) {}

void TcxCustomLookAndFeelPainter::DrawSeparator(TcxCanvas* ACanvas, const TRect& R, bool AIsVertical) {
    DoDrawSeparator(ACanvas, SeparatorBounds(R, SeparatorSize(), AIsVertical), AIsVertical);
}

void TcxCustomLookAndFeelPainter::DoDrawSeparator(TcxCanvas* ACanvas, TRect R, bool /*AIsVertical*/) {
    // One pixel short on the right and bottom, so that the highlight copy shifted by (1, 1) still
    // ends inside R.
    const TRect shadow{R.Left, R.Top, R.Right - 1, R.Bottom - 1};
    ACanvas->FillRect(shadow, clBtnShadow);
    // Painted second, the highlight covers the overlap and leaves the shadow only on the top row
    // and left column. With a thickness of 2 that is one line of each colour.
    ACanvas->FillRect(OffsetRectBy(shadow, 1, 1), clBtnHighlight);
}

// ---- Buttons

Integer TcxCustomLookAndFeelPainter::ButtonBorderSize(TcxButtonState /*AState*/) { return 0; }
TColor TcxCustomLookAndFeelPainter::ButtonColor(TcxButtonState /*AState*/) { return clBtnFace; }

TColor TcxCustomLookAndFeelPainter::ButtonDescriptionTextColor(TcxButtonState /*AState*/, TColor ADefaultColor) {
    return ADefaultColor;
}

TRect TcxCustomLookAndFeelPainter::ButtonFocusRect(TcxCanvas* /*ACanvas*/, TRect R) { return InsetFocusRect(R, 4); }

// Falls back to the full rectangle when the inset leaves nothing. With an inset of 4, a width of 9
// leaves 1 pixel, while a width of 8 returns R unchanged.
TRect TcxCustomLookAndFeelPainter::InsetFocusRect(const TRect& R, Integer AInset) {
    TRect inner = R;
    InflateRect(&inner, -AInset, -AInset);
    return IsRectEmpty(&inner) ? R : inner;
}

// Disabled wins over a colour passed in by the caller; otherwise clDefault stands for the button
// text colour.
TColor TcxCustomLookAndFeelPainter::ButtonSymbolColor(TcxButtonState AState, TColor ADefaultColor) {
    if (AState == cxbsDisabled) return clBtnShadow;
    return ADefaultColor == clDefault ? clBtnText : ADefaultColor;
}

Integer TcxCustomLookAndFeelPainter::ButtonTextOffset() { return 0; }
Integer TcxCustomLookAndFeelPainter::ButtonTextShift() { return 0; }
TcxButtonState TcxCustomLookAndFeelPainter::ButtonSymbolState(TcxButtonState AState) { return AState; }

// Paints in the order border, face, caption. An empty caption gives a bare button, which the
// expand buttons and the command link background use as their base.
void TcxCustomLookAndFeelPainter::DrawButton(TcxCanvas* ACanvas, TRect R, const String& ACaption,
                                             TcxButtonState AState, bool ADrawBorder, TColor AColor,
                                             TColor ATextColor, bool AWordWrap, bool /*AIsToolButton*/) {
    if (ADrawBorder) {
        DrawButtonBorder(ACanvas, R, AState);
        // Moves inside the border so that the face does not paint over it. A style that overrides
        // DrawButtonBorder must therefore return the matching thickness from ButtonBorderSize.
        InflateRect(&R, -ButtonBorderSize(AState), -ButtonBorderSize(AState));
    }
    ACanvas->Brush()->SetStyle(bsSolid);
    ACanvas->Brush()->SetColor(AColor == clDefault ? ButtonColor(AState) : AColor);
    ACanvas->FillRect(R);
    // An explicit text colour is used as given, even when disabled; the state colour applies only
    // for clDefault.
    ACanvas->Font()->SetColor(ATextColor == clDefault ? ButtonSymbolColor(AState) : ATextColor);
    // A clear brush lets the caption be drawn without a filled box behind its letters.
    ACanvas->Brush()->SetStyle(bsClear);
    // The caption sits one row higher in short buttons, where the font's internal leading
    // would push it below the middle.
    TRect textRect = R;
    // An odd height first loses its bottom row, and the test below sees the reduced value: 19
    // becomes 18 and is not raised, 17 becomes 16 and is.
    if (textRect.Height() % 2 != 0) --textRect.Bottom;
    if (textRect.Height() < 18) --textRect.Top;
    if (AState == cxbsPressed) OffsetRect(&textRect, ButtonTextShift(), ButtonTextShift());
    if (!ACaption.empty())
        ACanvas->DrawTexT(ACaption, textRect,
                          tfAlignHCenter | tfAlignVCenter | tfShowPrefix | (AWordWrap ? tfWordBreak : tfSingleLine),
                          AState != cxbsDisabled);
    // The style must go back to solid, because DrawCheck takes a clear brush as a request to leave
    // out its background.
    ACanvas->Brush()->SetStyle(bsSolid);
}

void TcxCustomLookAndFeelPainter::DrawButtonBorder(TcxCanvas* /*ACanvas*/, TRect /*R*/, TcxButtonState /*AState*/) {}
bool TcxCustomLookAndFeelPainter::IsButtonHotTrack() { return false; }

// ---- Command links

TColor TcxCustomLookAndFeelPainter::DefaultCommandLinkTextColor(TcxButtonState AState, TColor ADefaultColor) {
    return ButtonSymbolColor(AState, ADefaultColor);
}

void TcxCustomLookAndFeelPainter::DrawCommandLinkBackground(TcxCanvas* ACanvas, const TRect& R,
                                                            TcxButtonState AState, TColor AColor) {
    DrawButton(ACanvas, R, String(), AState, true, AColor, clDefault, false, false);
}

// The image holds two frames, one above the other: the hot frame starts at size.cy, and the other
// states use the first. If the resource can't be loaded, nothing is drawn.
void TcxCustomLookAndFeelPainter::DrawCommandLinkGlyph(TcxCanvas* ACanvas, const TPoint& AGlyphPos,
                                                       TcxButtonState AState) {
    TdxGPImage image;
    if (!LoadPainterPngResource(&image, u"CX_COMMANDLINKGLYPH")) return;
    const TSize size = GetCommandLinkGlyphSize();
    const Integer top = AState == cxbsHot ? size.cy : 0;
    image.StretchDraw(ACanvas->Handle(), Bounds(AGlyphPos.X, AGlyphPos.Y, size.cx, size.cy),
                      Bounds(0, top, size.cx, size.cy), 255);
}

// Serves as both the drawn size and the frame size inside the image, so a style that overrides it
// needs an image with frames of that size.
TSize TcxCustomLookAndFeelPainter::GetCommandLinkGlyphSize() { return TSize{20, 20}; }
TRect TcxCustomLookAndFeelPainter::GetCommandLinkMargins() { return TRect{7, 10, 7, 10}; }

// ---- The close cross

void TcxCustomLookAndFeelPainter::DrawButtonCross(TcxCanvas* ACanvas, const TRect& R, TColor AColor,
                                                  TcxButtonState AState) {
    Integer s = FilterCloseButtonSize().X / 2;
    // An odd size lets the two diagonals meet on one pixel: a close button width of 16 gives 8,
    // reduced to 7.
    if (s % 2 == 0) --s;
    ACanvas->Pen()->SetColor(AColor);
    const Integer pressedShift = AState == cxbsPressed ? 1 : 0;
    // The cross is drawn twice, the second time one pixel to the right, which makes the strokes
    // two pixels wide.
    for (Integer dx = 0; dx <= 1; ++dx) {
        const Integer x = dx + (R.Left + R.Right - s) / 2 + pressedShift;
        const Integer y = (R.Top + R.Bottom - s) / 2 + pressedShift;
        ACanvas->MoveTo(x, y);
        // GDI leaves out the last pixel of a line, so the end points lie one step beyond the
        // square: this stroke covers s pixels, and the one going up ends at y - 1 for the same
        // reason.
        ACanvas->LineTo(x + s, y + s);
        ACanvas->MoveTo(x, y + s - 1);
        ACanvas->LineTo(x + s, y - 1);
    }
}

// ---- Expand buttons

void TcxCustomLookAndFeelPainter::DrawExpandButton(TcxCanvas* /*ACanvas*/, const TRect& /*R*/, bool /*AExpanded*/,
                                                   TColor /*AColor*/) {}

// Draws the button straight onto the canvas, but the chevrons go into a bitmap first so that they
// can be rotated.
void TcxCustomLookAndFeelPainter::DrawExpandButtonEx(TcxCanvas* ACanvas, const TRect& R, TcxButtonState AState,
                                                     bool AExpanded, TcxRotationAngle ARotationAngle) {
    DrawButton(ACanvas, R, String(), AState, true, clDefault, clDefault, false, false);
    const bool turned = ARotationAngle == raPlus90 || ARotationAngle == raMinus90;
    // For a quarter turn the bitmap swaps its sides, so that it matches R after the rotation: a 40
    // x 20 button uses a 20 x 40 bitmap.
    TcxBitmap glyph(turned ? R.Height() : R.Width(), turned ? R.Width() : R.Height());
    // The bitmap needs the button's face colour as its background, or the chevrons would stand on
    // a patch of another colour.
    glyph.cxCanvas()->FillRect(glyph.ClientRect(), ButtonColor(AState));
    DrawGroupExpandChevrons(glyph.cxCanvas(), glyph.ClientRect(), AState, AExpanded);
    TcxCanvas::RotateBitmap(&glyph, ARotationAngle);
    DrawGlyphOrImage(ACanvas->Handle(), R, R, &glyph, idmNormal, false, nullptr, clNone, true);
}

bool TcxCustomLookAndFeelPainter::DrawExpandButtonFirst() { return true; }

void TcxCustomLookAndFeelPainter::DrawGroupExpandButton(TcxCanvas* ACanvas, const TRect& R, bool AExpanded,
                                                        TcxButtonState AState) {
    DrawButton(ACanvas, R, String(), AState, true, clDefault, clDefault, false, false);
    DrawGroupExpandChevrons(ACanvas, R, AState, AExpanded);
}

// With clDefault the inside is not filled and what lies beneath shows through; the frame and the
// sign are drawn in either case.
void TcxCustomLookAndFeelPainter::DrawSmallExpandButton(TcxCanvas* ACanvas, TRect R, bool AExpanded,
                                                        TColor ABorderColor, TColor AColor) {
    ACanvas->FrameRect(R, ABorderColor);
    if (AColor != clDefault) {
        TRect inner = R;
        InflateRect(&inner, -1, -1);
        ACanvas->FillRect(inner, AColor);
    }
    DrawPlusMinusSign(ACanvas, R, clBtnText, AExpanded);
}

Integer TcxCustomLookAndFeelPainter::ExpandButtonAreaSize() { return CheckTouchModeMinSize(ExpandButtonSize()); }
Integer TcxCustomLookAndFeelPainter::ExpandButtonSize() { return 0; }
Integer TcxCustomLookAndFeelPainter::GroupExpandButtonSize() { return 15; }

// The whole rectangle counts as the button; PtInRect leaves out the right and bottom edges.
bool TcxCustomLookAndFeelPainter::IsPointOverGroupExpandButton(const TRect& R, const TPoint& P) {
    return PtInRect(&R, P);
}

Integer TcxCustomLookAndFeelPainter::SmallExpandButtonSize() { return 9; }

// Draws the minus, and adds the upright bar for a plus when collapsed. Both arms take their length
// from the width: 9 gives h = 2, a bar of 5 pixels with 2 free on both sides, one of them for the
// frame.
void TcxCustomLookAndFeelPainter::DrawPlusMinusSign(TcxCanvas* ACanvas, const TRect& R, TColor AColor,
                                                    bool AExpanded) {
    const Integer cx = (R.Left + R.Right) / 2, cy = (R.Top + R.Bottom) / 2;
    const Integer h = (R.Width() - 4) / 2;
    ACanvas->FillRect(TRect{cx - h, cy, cx + h + 1, cy + 1}, AColor);
    if (!AExpanded) ACanvas->FillRect(TRect{cx, cy - h, cx + 1, cy + h + 1}, AColor);
}

// Draws two chevrons, pointing up when expanded and down when collapsed, as two stacked polylines
// per chevron to make them thicker.
void TcxCustomLookAndFeelPainter::DrawGroupExpandChevrons(TcxCanvas* ACanvas, const TRect& R,
                                                          TcxButtonState AState, bool AExpanded) {
    ACanvas->Pen()->SetColor(ButtonSymbolColor(AState));
    const Integer x0 = (R.Left + R.Right - 7) / 2;
    const Integer y0 = (R.Top + R.Bottom - 8) / 2;
    const Integer c = AExpanded ? 1 : -1;
    // Rows of the four strokes: two adjacent lines per chevron, with the second chevron 4 rows
    // lower.
    const Integer baseRows[] = {y0, y0 + 1, y0 + 4, y0 + 5};
    for (Integer stroke = 0; stroke < 4; ++stroke) {
        // Expanded strokes start 3 rows lower because they rise to their apex, so both directions
        // cover the same rows.
        const Integer y = baseRows[stroke] + (AExpanded ? 3 : 0);
        const bool secondLine = stroke % 2 == 1;
        // The line on the inner side of the bend is one pixel shorter at both ends: the lower one
        // when expanded, the upper one when collapsed.
        const Integer f = (secondLine == AExpanded) ? 1 : 0;
        // The end point lies one step past the last visible pixel, since a polyline leaves it out.
        // In a 15 x 15 button x0 is 4 and y0 is 3, so the first collapsed stroke runs (5,4),
        // (7,6), (10,3) and its last drawn pixel is (9,4).
        ACanvas->Polyline({TPoint{x0 + f, y - f * c}, TPoint{x0 + 3, y - 3 * c},
                           TPoint{x0 + 6 + (1 - f), y + (1 - f) * c}});
    }
}

// ---- Check boxes

TSize TcxCustomLookAndFeelPainter::CheckButtonSize() { return cxCheckBoxGlyphSize(); }

TSize TcxCustomLookAndFeelPainter::CheckButtonAreaSize() {
    const TSize size = CheckButtonSize();
    return TSize{CheckTouchModeMinSize(size.cx), CheckTouchModeMinSize(size.cy)};
}

// DrawCheckButton insets by this even where DrawCheckBorder draws nothing, so the base style
// leaves a ring of 2 pixels untouched.
Integer TcxCustomLookAndFeelPainter::CheckBorderSize() { return 2; }

// The grayed state changes the background only in the normal state; a hot box gets the window
// colour whatever its check state.
TColor TcxCustomLookAndFeelPainter::CheckButtonColor(TcxButtonState AState, TcxCheckBoxState ACheckState) {
    if (AState == cxbsNormal) return ACheckState == cbsGrayed ? clBtnFace : clWindow;
    return AState == cxbsPressed || AState == cxbsDisabled ? clBtnFace : clWindow;
}

void TcxCustomLookAndFeelPainter::DrawCheckBorder(TcxCanvas* /*ACanvas*/, TRect /*R*/, TcxButtonState /*AState*/) {}

// One line of the tick: a short stroke down to the low point and a long one up to the right.
// AIndex moves it down a row. In a 9 x 9 box, index 0 gives (1,3), (3,5), (8,0); the last point is
// not drawn, so indexes 0 to 2 together fill rows 1 to 7 and leave a margin of one pixel.
TPointArray TcxCustomLookAndFeelPainter::CheckMarkStroke(const TRect& R, Integer AIndex) {
    const Integer w = R.Width() - 2, h = R.Height() - 4;
    const Integer cx = (R.Left + R.Right) / 2 - 1;
    const Integer y = (R.Top + R.Bottom + h) / 2 - 2 + AIndex;
    return {TPoint{cx - (w / 2 - 1), y - h / 2}, TPoint{cx, y}, TPoint{cx + w / 2 + 2, y - h}};
}

void TcxCustomLookAndFeelPainter::DrawCheck(TcxCanvas* ACanvas, const TRect& R, TcxButtonState AState,
                                            bool AChecked, TColor AColor) {
    DrawCheck(ACanvas, R, AState, AChecked ? cbsChecked : cbsUnchecked, AColor);
}

void TcxCustomLookAndFeelPainter::DrawCheck(TcxCanvas* ACanvas, const TRect& R, TcxButtonState AState,
                                            TcxCheckBoxState ACheckState, TColor AColor) {
    // A clear brush asks for a transparent box: the background stays.
    if (ACanvas->Brush()->Style() == bsSolid) ACanvas->FillRect(R, CheckButtonColor(AState, ACheckState));
    // Leaves only after the fill, so an unchecked box still gets its background.
    if (ACheckState == cbsUnchecked) return;
    ACanvas->Pen()->SetColor(AColor);
    for (Integer i = 0; i < 3; ++i) ACanvas->Polyline(CheckMarkStroke(R, i));
}

void TcxCustomLookAndFeelPainter::DrawCheckButton(TcxCanvas* ACanvas, TRect R, TcxButtonState AState,
                                                  bool AChecked) {
    DrawCheckButton(ACanvas, R, AState, AChecked ? cbsChecked : cbsUnchecked);
}

// Does not set a brush style itself, so whether the box is filled depends on the brush the canvas
// has when DrawCheck runs. Grayed boxes get the same tick as checked ones, but in the grey text
// colour.
void TcxCustomLookAndFeelPainter::DrawCheckButton(TcxCanvas* ACanvas, TRect R, TcxButtonState AState,
                                                  TcxCheckBoxState ACheckState) {
    DrawCheckBorder(ACanvas, R, AState);
    InflateRect(&R, -CheckBorderSize(), -CheckBorderSize());
    const bool grey = AState == cxbsDisabled || ACheckState == cbsGrayed;
    DrawCheck(ACanvas, R, AState, ACheckState, grey ? clGrayText : clBtnText);
}

// ---- Label lines

void TcxCustomLookAndFeelPainter::DrawLabelLine(TcxCanvas* ACanvas, const TRect& R, TColor AOuterColor,
                                                TColor AInnerColor, bool AIsVertical) {
    // Only two opposite sides are drawn, which turns the frame into a line of two colours: outer
    // at the top or left, inner at the bottom or right.
    ACanvas->DrawComplexFrame(R, AOuterColor == clDefault ? clBtnShadow : AOuterColor,
                              AInnerColor == clDefault ? clBtnHighlight : AInnerColor,
                              AIsVertical ? TcxBorders{bLeft, bRight} : TcxBorders{bTop, bBottom});
}

Integer TcxCustomLookAndFeelPainter::LabelLineHeight() { return 2; }

// ---- Bevels

TSize TcxCustomLookAndFeelPainter::GetBevelMinimalShapeSize(TdxBevelShape /*AShape*/) { return TSize{2, 2}; }

void TcxCustomLookAndFeelPainter::GetBevelShapeColors(TColor& AColor1, TColor& AColor2) {
    AColor1 = clBtnShadow;
    AColor2 = clBtnHighlight;
}

// A second colour of clNone means a flat frame in one colour. The box style splits the two colours
// between opposite sides, while the frame style draws two full frames for an etched look.
void TcxCustomLookAndFeelPainter::DrawBevelFrame(TcxCanvas* ACanvas, const TRect& R, TColor AColor1, TColor AColor2,
                                                 bool ABoxStyle) {
    if (AColor2 == clNone)
        ACanvas->FrameRect(R, AColor1);
    else if (ABoxStyle)
        ACanvas->DrawComplexFrame(R, AColor1, AColor2);
    else {
        ACanvas->FrameRect(TRect{R.Left + 1, R.Top + 1, R.Right, R.Bottom}, AColor2);
        // Both frames are one pixel smaller than R, so the offset pair fits inside it. The first
        // colour comes last and wins where they cross.
        ACanvas->FrameRect(TRect{R.Left, R.Top, R.Right - 1, R.Bottom - 1}, AColor1);
    }
}

void TcxCustomLookAndFeelPainter::DrawBevelLine(TcxCanvas* ACanvas, const TRect& R, TColor AColor1, TColor AColor2,
                                                bool AIsVertical) {
    if (AColor2 == clNone)
        ACanvas->FillRect(R, AColor1);
    else
        ACanvas->DrawComplexFrame(R, AColor1, AColor2,
                                  AIsVertical ? TcxBorders{bLeft, bRight} : TcxBorders{bTop, bBottom});
}

void TcxCustomLookAndFeelPainter::DrawBevelShape(TcxCanvas* ACanvas, const TRect& R, TdxBevelShape AShape,
                                                 TdxBevelStyle AStyle) {
    const TSize size = GetBevelMinimalShapeSize(AShape);
    TColor color1, color2;
    GetBevelShapeColors(color1, color2);
    // Raised and lowered differ only in which colour comes first.
    if (AStyle == dxbsRaised) std::swap(color1, color2);
    // The drawing helpers test only the second colour for clNone, so a real colour must come
    // first. This has to follow the raised swap, which can move clNone to the front; a style with
    // a single colour thus looks the same raised and lowered.
    if (color1 == clNone) std::swap(color1, color2);
    switch (AShape) {
        case dxbsNone: break;
        case dxbsBox:
        case dxbsFrame: DrawBevelFrame(ACanvas, R, color1, color2, AShape == dxbsBox); break;
        case dxbsLineTop:
            DrawBevelLine(ACanvas, TRect{R.Left, R.Top, R.Right, R.Top + size.cy}, color1, color2, false);
            break;
        case dxbsLineBottom:
            DrawBevelLine(ACanvas, TRect{R.Left, R.Bottom - size.cy, R.Right, R.Bottom}, color1, color2, false);
            break;
        case dxbsLineLeft:
            DrawBevelLine(ACanvas, TRect{R.Left, R.Top, R.Left + size.cx, R.Bottom}, color1, color2, true);
            break;
        case dxbsLineRight:
            DrawBevelLine(ACanvas, TRect{R.Right - size.cx, R.Top, R.Right, R.Bottom}, color1, color2, true);
            break;
        // Centred along the horizontal axis, so the line itself is vertical. With a width of 11
        // and a thickness of 2 it covers columns 4 and 5.
        case dxbsLineCenteredHorz: {
            const Integer left = HalfFloorOfSum(R.Left + R.Right - size.cx);
            DrawBevelLine(ACanvas, TRect{left, R.Top, left + size.cx, R.Bottom}, color1, color2, true);
            break;
        }
        // The counterpart: a horizontal line halfway down the rectangle.
        case dxbsLineCenteredVert: {
            const Integer top = HalfFloorOfSum(R.Top + R.Bottom - size.cy);
            DrawBevelLine(ACanvas, TRect{R.Left, top, R.Right, top + size.cy}, color1, color2, false);
            break;
        }
    }
}

// ---- Pin

void TcxCustomLookAndFeelPainter::DrawPin(TcxCanvas* ACanvas, const TRect& ABounds, TColor AColor, bool APinned) {
    // fx is the part's extent across the pin as a share of the width, fy its length along the pin
    // as a share of the height. The shares keep these sides even when the pin lies flat.
    struct TPinPart {
        double fx, fy;
    };
    static constexpr TPinPart parts[] = {{0.5, 0.5}, {0.9, 0.1}, {0.1, 0.5}};  // head, plate, needle
    const Integer W = ABounds.Width(), H = ABounds.Height();
    // A pinned pin stands upright and is built from the top down; an unpinned one lies on its side
    // and is built from the right edge to the left.
    Integer along = APinned ? ABounds.Top : ABounds.Right;  // where the next part starts
    for (std::size_t i = 0; i < std::size(parts); ++i) {
        // Twice a rounded half plus one is odd, so the three parts share a middle line. A width of
        // 12 gives 7, 11 and 3, centred from columns 2, 0 and 4, with the middle at column 5 for
        // all three.
        const Integer a = 2 * RoundHalfEven(W * parts[i].fx / 2) + 1;
        const Integer b = RoundHalfEven(H * parts[i].fy);
        TRect part, farHalf;
        if (APinned) {
            const Integer left = HalfFloorOfSum(ABounds.Left + ABounds.Right - a);
            // Later parts step back one row to overlap the previous one, so the pin has no gaps.
            // At a height of 12 the lengths are 6, 1 and 6: the head takes rows 0 to 5, the plate
            // row 5, and the needle rows 5 to 10.
            const Integer top = i == 0 ? along : along - 1;
            part = TRect{left, top, left + a, top + b};
            farHalf = TRect{left + a / 2, top, left + a, top + b};
            along = part.Bottom;
        } else {
            const Integer top = HalfFloorOfSum(ABounds.Top + ABounds.Bottom - a);
            // The same overlap sideways: parts grow to the left, so stepping back means one column
            // to the right.
            const Integer right = i == 0 ? along : along + 1;
            part = TRect{right - b, top, right, top + a};
            farHalf = TRect{right - b, top + a / 2, right, top + a};
            along = part.Left;
        }
        // Only the head is hollow: an outline with its right half filled when pinned, or its lower
        // half when unpinned. The filled half includes the middle line, 4 of 7 pixels.
        if (i == 0) {
            ACanvas->FrameRect(part, AColor);
            ACanvas->FillRect(farHalf, AColor);
        } else
            ACanvas->FillRect(part, AColor);
    }
}
