// Column headers, sorting marks, footers, row indicators, filter elements, layout-view records
// and the month header: the structure every style shares (how a header splits into border,
// content and text area, how a footer panel is clipped), with the borders left to the styles.
#include "controls/lookandfeel/cxLookAndFeelPainters.h"

#include "controls/lookandfeel/cxLookAndFeels.h"
#include "controls/lookandfeel/dxOffice11.h"
#include "platform/rtl/Types.h"

#include <cmath>

namespace {

// Builds the flag word for DrawTexT: one horizontal flag, one vertical flag, then wrapping and
// ellipsis. DrawContent and DrawHeaderControlSectionText both go through here, so a change affects
// plain cells, headers, footers and control sections alike.
Integer ContentTextFlags(TAlignment AAlignmentHorz, TcxAlignmentVert AAlignmentVert, bool AMultiLine,
                         bool AShowEndEllipsis) {
    Integer flags = 0;
    switch (AAlignmentHorz) {
        case taLeftJustify: flags |= tfAlignLeft; break;
        case taRightJustify: flags |= tfAlignRight; break;
        case taCenter: flags |= tfAlignHCenter; break;
    }
    switch (AAlignmentVert) {
        case vaTop: flags |= tfAlignTop; break;
        case vaBottom: flags |= tfAlignBottom; break;
        case vaCenter: flags |= tfAlignVCenter; break;
    }
    // Wrapping and single-line output exclude each other, so exactly one of the two flags is set.
    flags |= AMultiLine ? tfWordBreak : tfSingleLine;
    if (AShowEndEllipsis) flags |= tfEndEllipsis;
    return flags;
}

// Sets the colour on the canvas font and leaves it there, so a caller drawing several passes must
// give a colour for each pass.
void DrawTextInColor(TcxCanvas* ACanvas, const String& AText, const TRect& R, Integer AFlags, TColor AColor) {
    ACanvas->Font()->SetColor(AColor);
    ACanvas->DrawTexT(AText, R, AFlags);
}

}  // namespace

// ---- Content

void TcxCustomLookAndFeelPainter::DrawContent(TcxCanvas* ACanvas, const TRect& ABounds, const TRect& ATextAreaBounds,
                                              TcxButtonState /*AState*/, TAlignment AAlignmentHorz,
                                              TcxAlignmentVert AAlignmentVert, bool AMultiLine,
                                              bool AShowEndEllipsis, const String& AText, TFont* AFont,
                                              TColor ATextColor, TColor ABkColor,
                                              const TcxDrawBackgroundEvent& AOnDrawBackground, bool /*AIsFooter*/) {
    // The handler is asked first and gets the whole content rectangle. Returning true means it has
    // painted the background, which skips only the fill: the text below is still drawn on top. An
    // unset handler counts as not painted.
    const bool painted = AOnDrawBackground && AOnDrawBackground(ACanvas, ABounds);
    if (!painted) {
        ACanvas->Brush()->SetColor(ABkColor);
        ACanvas->FillRect(ABounds);
    }
    // Leaves before the font and the brush style are touched, so an item without text costs no
    // more than its background.
    if (AText.empty()) return;
    // With a clear brush the text is drawn without a box of its own, so a background painted by
    // the handler stays visible between the letters.
    ACanvas->Brush()->SetStyle(bsClear);
    // A null font keeps whatever font the canvas already has. The colour is set after the font,
    // because selecting a font afterwards could replace it.
    if (AFont) ACanvas->SetFont(AFont);
    ACanvas->Font()->SetColor(ATextColor);
    ACanvas->DrawTexT(AText, ATextAreaBounds,
                      ContentTextFlags(AAlignmentHorz, AAlignmentVert, AMultiLine, AShowEndEllipsis));
    // Later fills expect a solid brush. The style is set to solid outright, not put back to what
    // it was on entry.
    ACanvas->Brush()->SetStyle(bsSolid);
}

// ---- Headers

void TcxCustomLookAndFeelPainter::DrawHeader(TcxCanvas* ACanvas, const TRect& ABounds, const TRect& ATextAreaBounds,
                                             TcxNeighbors ANeighbors, TcxBorders ABorders, TcxButtonState AState,
                                             TAlignment AAlignmentHorz, TcxAlignmentVert AAlignmentVert,
                                             bool AMultiLine, bool AShowEndEllipsis, const String& AText,
                                             TFont* AFont, TColor ATextColor, TColor ABkColor,
                                             const TcxDrawBackgroundEvent& AOnDrawBackground, bool /*AIsLast*/,
                                             bool /*AIsGroup*/) {
    // The border gets the full bounds, while the content gets the bounds less the borders listed
    // in ABorders. A style that overrides DrawHeaderBorder must therefore keep HeaderBorderSize in
    // step with what it draws, or the background will cover the border or leave a gap.
    DrawHeaderBorder(ACanvas, ABounds, ANeighbors, ABorders);
    // The text area is passed on as the caller worked it out; it is not inset by the borders here.
    // The final false tells DrawContent that this is not a footer.
    DrawContent(ACanvas, HeaderContentBounds(ABounds, ABorders), ATextAreaBounds, AState, AAlignmentHorz,
                AAlignmentVert, AMultiLine, AShowEndEllipsis, AText, AFont, ATextColor, ABkColor, AOnDrawBackground,
                false);
}

// Takes the same path as DrawHeader with the last-header and group flags both false. It is a
// separate entry point, which DrawIndicatorItemEx uses.
void TcxCustomLookAndFeelPainter::DrawHeaderEx(TcxCanvas* ACanvas, const TRect& ABounds,
                                               const TRect& ATextAreaBounds, TcxNeighbors ANeighbors,
                                               TcxBorders ABorders, TcxButtonState AState, TAlignment AAlignmentHorz,
                                               TcxAlignmentVert AAlignmentVert, bool AMultiLine,
                                               bool AShowEndEllipsis, const String& AText, TFont* AFont,
                                               TColor ATextColor, TColor ABkColor,
                                               const TcxDrawBackgroundEvent& AOnDrawBackground) {
    DrawHeader(ACanvas, ABounds, ATextAreaBounds, ANeighbors, ABorders, AState, AAlignmentHorz, AAlignmentVert,
               AMultiLine, AShowEndEllipsis, AText, AFont, ATextColor, ABkColor, AOnDrawBackground, false, false);
}

// Draws nothing, which agrees with the base HeaderBorderSize of 0: the content then fills the
// whole header.
void TcxCustomLookAndFeelPainter::DrawHeaderBorder(TcxCanvas* /*ACanvas*/, const TRect& /*R*/,
                                                   TcxNeighbors /*ANeighbors*/, TcxBorders /*ABorders*/) {}

// Works on pixels already on the canvas, so it has to run after the header is drawn. Inverting the
// same rectangle a second time brings the normal look back.
void TcxCustomLookAndFeelPainter::DrawHeaderPressed(TcxCanvas* ACanvas, const TRect& ABounds) {
    ACanvas->InvertRect(ABounds);
}

// Parallel to DrawHeader, but with its own border, content and text steps and no background
// handler. The neighbours are not used here.
void TcxCustomLookAndFeelPainter::DrawHeaderControlSection(
    TcxCanvas* ACanvas, const TRect& ABounds, const TRect& ATextAreaBounds, TcxNeighbors /*ANeighbors*/,
    TcxBorders ABorders, TcxButtonState AState, TAlignment AAlignmentHorz, TcxAlignmentVert AAlignmentVert,
    bool AMultiLine, bool AShowEndEllipsis, const String& AText, TFont* AFont, TColor ATextColor, TColor ABkColor) {
    DrawHeaderControlSectionBorder(ACanvas, ABounds, ABorders, AState);
    // The background shrinks by the section border on all four sides, whichever sides ABorders
    // names. The text area goes on unshrunk and is adjusted in the content step.
    DrawHeaderControlSectionContent(ACanvas, HeaderControlSectionContentBounds(ABounds, AState), ATextAreaBounds,
                                    AState, AAlignmentHorz, AAlignmentVert, AMultiLine, AShowEndEllipsis, AText,
                                    AFont, ATextColor, ABkColor);
}

void TcxCustomLookAndFeelPainter::DrawHeaderControlSectionBorder(TcxCanvas* /*ACanvas*/, const TRect& /*R*/,
                                                                 TcxBorders /*ABorders*/,
                                                                 TcxButtonState /*AState*/) {}

// Fills the background without asking any handler, then draws the text in an area that moves by
// one pixel while the section is pressed. The background itself does not move.
void TcxCustomLookAndFeelPainter::DrawHeaderControlSectionContent(
    TcxCanvas* ACanvas, const TRect& ABounds, const TRect& ATextAreaBounds, TcxButtonState AState,
    TAlignment AAlignmentHorz, TcxAlignmentVert AAlignmentVert, bool AMultiLine, bool AShowEndEllipsis,
    const String& AText, TFont* AFont, TColor ATextColor, TColor ABkColor) {
    ACanvas->FillRect(ABounds, ABkColor);
    DrawHeaderControlSectionText(ACanvas, HeaderControlSectionTextAreaBounds(ATextAreaBounds, AState), AState,
                                 AAlignmentHorz, AAlignmentVert, AMultiLine, AShowEndEllipsis, AText, AFont,
                                 ATextColor);
}

// Draws text only, so the background must already be there. A null font keeps the canvas font, as
// in DrawContent.
void TcxCustomLookAndFeelPainter::DrawHeaderControlSectionText(TcxCanvas* ACanvas, const TRect& ATextAreaBounds,
                                                               TcxButtonState AState, TAlignment AAlignmentHorz,
                                                               TcxAlignmentVert AAlignmentVert, bool AMultiLine,
                                                               bool AShowEndEllipsis, const String& AText,
                                                               TFont* AFont, TColor ATextColor) {
    ACanvas->Brush()->SetStyle(bsClear);
    if (!AText.empty()) {
        if (AFont) ACanvas->SetFont(AFont);
        const Integer flags = ContentTextFlags(AAlignmentHorz, AAlignmentVert, AMultiLine, AShowEndEllipsis);
        // Disabled text is embossed in two passes and ignores ATextColor. For a text area starting
        // at (10, 4) the light copy goes to (11, 5) and the dark copy to (10, 4). The light one
        // must come first, so that the dark one lies over it and only a thin light edge shows.
        if (AState == cxbsDisabled) {
            DrawTextInColor(ACanvas, AText, OffsetRectBy(ATextAreaBounds, 1, 1), flags, clBtnHighlight);
            DrawTextInColor(ACanvas, AText, ATextAreaBounds, flags, clBtnShadow);
        } else
            DrawTextInColor(ACanvas, AText, ATextAreaBounds, flags, ATextColor);
    }
    // Outside the text test on purpose of balance: the brush was cleared before the test, so it
    // has to become solid again for empty text too.
    ACanvas->Brush()->SetStyle(bsSolid);
}

// Splits the strip into two ends painted with the view's parameters and a middle in AColor. With
// bounds from 0 to 100 and an indent of 10, the ends cover 0 to 10 and 90 to 100 and the middle
// covers 10 to 90. The strip should be at least two indents wide, or the ends overlap and no
// middle is left.
void TcxCustomLookAndFeelPainter::DrawHeaderSeparator(TcxCanvas* ACanvas, const TRect& ABounds, Integer AIndentSize,
                                                      TColor AColor, const TcxViewParams& AViewParams) {
    ACanvas->FillRect(TRect{ABounds.Left, ABounds.Top, ABounds.Left + AIndentSize, ABounds.Bottom}, AViewParams);
    ACanvas->FillRect(TRect{ABounds.Right - AIndentSize, ABounds.Top, ABounds.Right, ABounds.Bottom}, AViewParams);
    ACanvas->FillRect(InflateRectSides(ABounds, -AIndentSize, 0, -AIndentSize, 0), AColor);
}

void TcxCustomLookAndFeelPainter::DrawSortingMark(TcxCanvas* /*ACanvas*/, const TRect& /*R*/,
                                                  bool /*AAscendingSorting*/) {}
void TcxCustomLookAndFeelPainter::DrawSummarySortingMark(TcxCanvas* /*ACanvas*/, const TRect& /*R*/,
                                                         bool /*AAscendingSorting*/) {}

// The answer says which borders a header draws itself, given the headers around it. The base
// ignores the neighbours and claims all four, so HeaderBounds never has a side to grow.
TcxBorders TcxCustomLookAndFeelPainter::HeaderBorders(TcxNeighbors /*ANeighbors*/) { return cxBordersAll; }
Integer TcxCustomLookAndFeelPainter::HeaderBorderSize() { return 0; }

// Widens the bounds on each side that the caller wants bordered but HeaderBorders leaves out for
// these neighbours. With a border size of 1 and a style that omits the right border, asking for
// left and right turns {10, 0, 50, 20} into {10, 0, 51, 20}.
TRect TcxCustomLookAndFeelPainter::HeaderBounds(const TRect& ABounds, TcxNeighbors ANeighbors, TcxBorders ABorders) {
    const TcxBorders drawn = HeaderBorders(ANeighbors);
    const Integer size = HeaderBorderSize();
    auto grow = [&](TcxBorder ABorder) { return ABorders.Contains(ABorder) && !drawn.Contains(ABorder) ? size : 0; };
    return InflateRectSides(ABounds, grow(bLeft), grow(bTop), grow(bRight), grow(bBottom));
}

// Moves each listed side inwards by the border size and leaves the others alone. With a size of 2
// and only left and top listed, {0, 0, 80, 20} becomes {2, 2, 80, 20}.
TRect TcxCustomLookAndFeelPainter::HeaderContentBounds(const TRect& ABounds, TcxBorders ABorders) {
    const Integer size = HeaderBorderSize();
    auto inset = [&](TcxBorder ABorder) { return ABorders.Contains(ABorder) ? -size : 0; };
    return InflateRectSides(ABounds, inset(bLeft), inset(bTop), inset(bRight), inset(bBottom));
}

bool TcxCustomLookAndFeelPainter::HeaderDrawCellsFirst() { return true; }

Integer TcxCustomLookAndFeelPainter::HeaderHeight(Integer AFontHeight) {
    // Top and bottom borders are both counted, whatever borders a given header draws, so headers
    // in a row come out equally high. A font height of 13 with a border of 1 gives 13 + 2 + 4 = 19
    // before the touch-mode adjustment.
    return CheckTouchModeMinSize(AFontHeight + 2 * HeaderBorderSize() + 4);
}

// One pixel for every state. HeaderControlSectionContentBounds takes this off each side, so a
// style with thicker section borders need only change this value.
Integer TcxCustomLookAndFeelPainter::HeaderControlSectionBorderSize(TcxButtonState /*AState*/) { return 1; }

// The rectangle is taken by value, so the pressed shift of one pixel right and down does not reach
// the caller's copy.
TRect TcxCustomLookAndFeelPainter::HeaderControlSectionTextAreaBounds(TRect ABounds, TcxButtonState AState) {
    if (AState == cxbsPressed) OffsetRect(&ABounds, 1, 1);
    return ABounds;
}

// Insets all sides equally: with a border of 1, {0, 0, 60, 20} becomes {1, 1, 59, 19}.
TRect TcxCustomLookAndFeelPainter::HeaderControlSectionContentBounds(const TRect& ABounds, TcxButtonState AState) {
    TRect R = ABounds;
    InflateRect(&R, -HeaderControlSectionBorderSize(AState), -HeaderControlSectionBorderSize(AState));
    return R;
}

Integer TcxCustomLookAndFeelPainter::HeaderWidth(TcxCanvas* ACanvas, TcxBorders ABorders, const String& AText,
                                                 TFont* AFont) {
    // Each border drawn takes its own pixels, on the right as on the left.
    if (AFont) ACanvas->SetFont(AFont);
    // The font has to be selected before this measurement, and it stays selected afterwards. Text
    // 50 pixels wide with both side borders of 1 gives 50 + 4 + 2 = 56.
    Integer width = ACanvas->TextWidth(AText) + 4;
    if (ABorders.Contains(bLeft)) width += HeaderBorderSize();
    if (ABorders.Contains(bRight)) width += HeaderBorderSize();
    return width;
}

bool TcxCustomLookAndFeelPainter::IsHeaderHotTrack() { return false; }

// Only the width depends on touch mode. The height follows SortingMarkSize, so it is 0 until a
// style supplies a mark size.
TPoint TcxCustomLookAndFeelPainter::SortingMarkAreaSize() {
    return TPoint{RootTouchMode ? 20 : 16, SortingMarkSize().Y};
}

// Zero matches the empty DrawSortingMark. The shape routines below read their width and height
// from these two methods, so a style that uses them has to return its real mark sizes.
TPoint TcxCustomLookAndFeelPainter::SortingMarkSize() { return TPoint{0, 0}; }
TPoint TcxCustomLookAndFeelPainter::SummarySortingMarkSize() { return TPoint{0, 0}; }

// ---- Sorting-mark shapes

namespace {

// Half widths around the centre column of a mark w pixels wide.
struct TSortingMarkColumns {
    // The mark covers columns cx - hl to cx + hr inclusive, and hl + hr + 1 always equals w: 3 + 3
    // + 1 for a width of 7, 3 + 4 + 1 for a width of 8.
    Integer cx, hl, hr;
};

// An even width has no middle column, so cx becomes the left one of the middle pair and the right
// half is one longer. For R from 0 to 20 and w = 8, cx is 9, hl 3 and hr 4: columns 6 to 13, with
// 6 free on either side.
TSortingMarkColumns SortingMarkColumnsOf(const TRect& R, Integer w) {
    const Integer hr = w / 2;
    return {(R.Left + R.Right) / 2 - (w % 2 == 0 ? 1 : 0), w % 2 == 0 ? hr - 1 : hr, hr};
}

// The right edge light, the left edge dark, the base light under an upward triangle and dark
// over a downward one.
void DrawSortingMarkTriangle(TcxCanvas* ACanvas, const TSortingMarkColumns& C, Integer y0, Integer w, Integer h,
                             bool AAscendingSorting, TColor ALightColor, TColor AShadowColor) {
    // y0 is the row of the tip, not the top of the mark. The sign d makes the rows run down from
    // the tip for ascending and up for descending, so one set of strokes serves both.
    const Integer d = AAscendingSorting ? 1 : -1;
    TPen* pen = ACanvas->Pen();
    pen->SetColor(ALightColor);
    // The right edge is drawn twice, from one row short of the base up to the tip and then back
    // down to the base corner, which thickens it. The pen position carries from stroke to stroke,
    // so their order cannot be changed freely.
    ACanvas->MoveTo(C.cx + C.hr, y0 + (h - 2) * d);
    // The right-hand tip column is cx + hr - hl: cx itself for an odd width, cx + 1 for an even
    // one, whose tip is two pixels wide.
    ACanvas->LineTo(C.cx + C.hr - C.hl, y0);
    ACanvas->LineTo(C.cx + C.hr, y0 + (h - 1) * d);
    pen->SetColor(AAscendingSorting ? ALightColor : AShadowColor);
    ACanvas->LineTo(C.cx - C.hl, y0 + (h - 1) * d);
    pen->SetColor(AShadowColor);
    ACanvas->LineTo(C.cx, y0);
    // The left edge is also doubled. The closing stroke aims at the base row for an odd width and
    // one row past it for an even one: with h = 5 pointing up, y0 + 4 or y0 + 5.
    ACanvas->LineTo(C.cx - C.hl, y0 + (h - (w % 2)) * d);
}

}  // namespace

void TcxCustomLookAndFeelPainter::DrawSortingMarkShape(TcxCanvas* ACanvas, const TRect& R, bool AAscendingSorting,
                                                       TColor ALightColor, TColor AShadowColor) {
    const Integer w = SortingMarkSize().X, h = SortingMarkSize().Y;
    // Both directions occupy the same rows, and only the tip changes ends. For R from 0 to 20 and
    // h = 5, ascending starts at row 7 and runs down to 11, while descending starts at 11 and runs
    // up to 7.
    const Integer y0 = AAscendingSorting ? (R.Top + R.Bottom - h) / 2 : (R.Top + R.Bottom + h) / 2 - 1;
    DrawSortingMarkTriangle(ACanvas, SortingMarkColumnsOf(R, w), y0, w, h, AAscendingSorting, ALightColor,
                            AShadowColor);
}

// Draws a bar along the top of R and a triangle below it. Both use the same columns, so they line
// up at either parity of the width.
void TcxCustomLookAndFeelPainter::DrawSummarySortingMarkShape(TcxCanvas* ACanvas, const TRect& R,
                                                              bool AAscendingSorting, TColor ALightColor,
                                                              TColor AShadowColor) {
    const Integer w = SummarySortingMarkSize().X, h = SummarySortingMarkSize().Y;
    const TSortingMarkColumns columns = SortingMarkColumnsOf(R, w);
    // The right side of a rectangle is exclusive, hence the + 1: with cx = 9, hl = 3 and hr = 4
    // the bar runs from 6 to 14 and is 8 pixels wide, like the triangle.
    const TRect bar{columns.cx - columns.hl, R.Top, columns.cx + columns.hr + 1, R.Top + 1};
    ACanvas->FillRect(bar, AShadowColor);
    // A second, light row gives the bar depth. When both colours are the same the mark is meant to
    // be flat, and the bar stays one row high.
    if (ALightColor != AShadowColor) ACanvas->FillRect(OffsetRectBy(bar, 0, 1), ALightColor);
    // Two rows of the mark's height are set aside for the bar, and the triangle gets the rest.
    const Integer th = h - 2;
    // Centres the shorter triangle in R and shifts it two rows down. For R from 0 to 20 and h = 9
    // the triangle is 7 high: ascending has its tip at row 8 and its base at 14, descending the
    // reverse.
    const Integer y0 = AAscendingSorting ? (R.Top + R.Bottom - (h - 2)) / 2 + 2 : (R.Top + R.Bottom + (h - 2)) / 2 + 1;
    DrawSortingMarkTriangle(ACanvas, columns, y0, w, th, AAscendingSorting, ALightColor, AShadowColor);
}

// ---- Grid elements

void TcxCustomLookAndFeelPainter::DrawGroupByBox(TcxCanvas* ACanvas, const TRect& ARect, bool ATransparent,
                                                 TColor ABackgroundColor, TBitmap* ABackgroundBitmap) {
    DrawBackground(ACanvas, ARect, ATransparent, ABackgroundColor, ABackgroundBitmap);
}

Integer TcxCustomLookAndFeelPainter::GridBordersOverlapSize() { return 0; }

TColor TcxCustomLookAndFeelPainter::GridGroupRowStyleOffice11ContentColor(bool AHasData) {
    return AHasData ? clWindow : Office11Colors().GroupRowContent;
}

TColor TcxCustomLookAndFeelPainter::GridGroupRowStyleOffice11SeparatorColor() {
    return Office11Colors().GroupRowSeparator;
}

TColor TcxCustomLookAndFeelPainter::GridGroupRowStyleOffice11TextColor() { return Office11Colors().GroupRowText; }
// Follows the header setting, so a style that changes HeaderDrawCellsFirst changes the grid's
// drawing order with it.
bool TcxCustomLookAndFeelPainter::GridDrawHeaderCellsFirst() { return HeaderDrawCellsFirst(); }
TColor TcxCustomLookAndFeelPainter::PivotGridHeadersAreaColor() { return DefaultHeaderBackgroundColor(); }
TColor TcxCustomLookAndFeelPainter::PivotGridHeadersAreaTextColor() { return DefaultHeaderBackgroundTextColor(); }

// ---- Layout-view records

void TcxCustomLookAndFeelPainter::LayoutViewDrawItem(TcxCanvas* ACanvas, const TRect& ABounds, TcxButtonState AState,
                                                     TcxBorders /*ABorders*/) {
    switch (AState) {
        case cxbsHot:
            ACanvas->FrameRect(ABounds, clBtnShadow, 1, cxBordersAll, true);
            ACanvas->FillRect(ABounds, clGradientInactiveCaption);
            break;
        case cxbsPressed: ACanvas->FillRect(ABounds, DefaultSelectionColor()); break;
        case cxbsDisabled: ACanvas->FillRect(ABounds, clInactiveCaption); break;
        // States without a case of their own, the normal one among them, take the group colour.
        default: ACanvas->FillRect(ABounds, DefaultGroupColor()); break;
    }
}

void TcxCustomLookAndFeelPainter::LayoutViewDrawRecordCaption(TcxCanvas* ACanvas, const TRect& ABounds,
                                                              const TRect& /*ATextRect*/,
                                                              TcxGroupBoxCaptionPosition /*APosition*/,
                                                              TcxButtonState AState) {
    LayoutViewDrawRecordBorder(ACanvas, ABounds, AState, cxBordersAll);
    // Hot takes the selection colour here, the same one the border uses. Pressed has no look of
    // its own and falls through to the group colour, unlike in LayoutViewDrawItem.
    const TColor color = AState == cxbsHot        ? DefaultSelectionColor()
                         : AState == cxbsDisabled ? clInactiveCaption
                                                  : DefaultGroupColor();
    ACanvas->FillRect(ABounds, color);
}

void TcxCustomLookAndFeelPainter::LayoutViewDrawRecordBorder(TcxCanvas* ACanvas, const TRect& ABounds,
                                                             TcxButtonState AState, TcxBorders ABorders) {
    // Only the hot state changes the frame colour. The caption asks for all four borders, while
    // the content passes on the ones its caller chose.
    ACanvas->FrameRect(ABounds, AState == cxbsHot ? DefaultSelectionColor() : clBtnShadow, 1, ABorders, true);
}

void TcxCustomLookAndFeelPainter::LayoutViewDrawRecordContent(TcxCanvas* ACanvas, const TRect& ABounds,
                                                              TcxGroupBoxCaptionPosition /*ACaptionPosition*/,
                                                              TcxButtonState AState, TcxBorders ABorders) {
    LayoutViewDrawRecordBorder(ACanvas, ABounds, AState, ABorders);
    // The fill does not depend on the state, so a hot record's content differs from a normal one
    // only in its frame.
    ACanvas->FillRect(ABounds, DefaultGroupColor());
}

void TcxCustomLookAndFeelPainter::LayoutViewDrawRecordExpandButton(TcxCanvas* ACanvas, const TRect& ABounds,
                                                                   TcxButtonState AState, bool AExpanded) {
    DrawGroupExpandButton(ACanvas, ABounds, AExpanded, AState);
}

TRect TcxCustomLookAndFeelPainter::LayoutViewGetPadding(TcxLayoutElement /*AElement*/) { return cxEmptyRect; }
TRect TcxCustomLookAndFeelPainter::LayoutViewGetSpacing(TcxLayoutElement /*AElement*/) { return cxEmptyRect; }

Integer TcxCustomLookAndFeelPainter::LayoutViewRecordCaptionTailSize(TcxGroupBoxCaptionPosition /*ACaptionPosition*/) {
    return 0;
}

// ---- Footers

TcxBorders TcxCustomLookAndFeelPainter::FooterBorders() { return cxBordersAll; }
// This and the two sizes below are 0 to match the empty footer border methods. A style that draws
// footer borders has to raise them as well.
Integer TcxCustomLookAndFeelPainter::FooterBorderSize() { return 0; }
Integer TcxCustomLookAndFeelPainter::FooterCellBorderSize() { return 0; }
Integer TcxCustomLookAndFeelPainter::FooterCellOffset() { return 0; }
bool TcxCustomLookAndFeelPainter::FooterDrawCellsFirst() { return true; }
TColor TcxCustomLookAndFeelPainter::FooterSeparatorColor() { return clBtnShadow; }
// DrawFooterBorderEx takes this many rows off the top of the footer, so it affects layout as well
// as painting.
Integer TcxCustomLookAndFeelPainter::FooterSeparatorSize() { return 1; }

void TcxCustomLookAndFeelPainter::DrawFooterCell(TcxCanvas* ACanvas, const TRect& ABounds, TAlignment AAlignmentHorz,
                                                 TcxAlignmentVert AAlignmentVert, bool AMultiLine,
                                                 const String& AText, TFont* AFont, TColor ATextColor,
                                                 TColor ABkColor, const TcxDrawBackgroundEvent& AOnDrawBackground) {
    // As with headers, the border comes first and the content goes inside it, here in bounds
    // worked out by FooterCellContentBounds.
    DrawFooterCellBorder(ACanvas, ABounds);
    DrawFooterCellContent(ACanvas, ABounds, AAlignmentHorz, AAlignmentVert, AMultiLine, AText, AFont, ATextColor,
                          ABkColor, AOnDrawBackground);
}

void TcxCustomLookAndFeelPainter::DrawFooterCellContent(TcxCanvas* ACanvas, const TRect& ABounds,
                                                        TAlignment AAlignmentHorz, TcxAlignmentVert AAlignmentVert,
                                                        bool AMultiLine, const String& AText, TFont* AFont,
                                                        TColor ATextColor, TColor ABkColor,
                                                        const TcxDrawBackgroundEvent& AOnDrawBackground) {
    // Background and text get separate rectangles, both derived from the full cell bounds. Footer
    // cells have no button state and never ask for an ellipsis; the final true marks the call as a
    // footer for styles that tell the two apart.
    DrawContent(ACanvas, FooterCellContentBounds(ABounds), FooterCellTextBounds(ABounds), cxbsDefault,
                AAlignmentHorz, AAlignmentVert, AMultiLine, false, AText, AFont, ATextColor, ABkColor,
                AOnDrawBackground, true);
}

void TcxCustomLookAndFeelPainter::DrawFooterBorder(TcxCanvas* /*ACanvas*/, const TRect& /*R*/) {}

// Cuts the separator off the top and leaves the rest to DrawFooterBorder. With a separator of 1,
// {0, 100, 200, 120} splits into rows 100 to 101 and 101 to 120, so the two parts do not overlap.
// ABorders has no effect here.
void TcxCustomLookAndFeelPainter::DrawFooterBorderEx(TcxCanvas* ACanvas, const TRect& R, TcxBorders /*ABorders*/) {
    const Integer separator = FooterSeparatorSize();
    DrawFooterSeparator(ACanvas, TRect{R.Left, R.Top, R.Right, R.Top + separator});
    DrawFooterBorder(ACanvas, TRect{R.Left, R.Top + separator, R.Right, R.Bottom});
}

void TcxCustomLookAndFeelPainter::DrawFooterCellBorder(TcxCanvas* /*ACanvas*/, const TRect& /*R*/) {}

void TcxCustomLookAndFeelPainter::DrawFooterContent(TcxCanvas* ACanvas, const TRect& ARect,
                                                    const TcxViewParams& AViewParams) {
    // An empty area is skipped, so a caller may pass a footer that has shrunk to nothing.
    if (!IsRectEmpty(&ARect)) ACanvas->FillRect(ARect, AViewParams);
}

void TcxCustomLookAndFeelPainter::DrawFooterSeparator(TcxCanvas* ACanvas, const TRect& R) {
    ACanvas->FillRect(R, FooterSeparatorColor());
}

void TcxCustomLookAndFeelPainter::DrawFooterPanel(TcxCanvas* ACanvas, const TRect& ABounds,
                                                  const TcxViewParams& AViewParams, TcxBorders ABorders) {
    // The clip region must be saved before it is narrowed, because the guard puts back exactly
    // what was saved here.
    ACanvas->SaveClipRegion();
    // The guard runs on every way out of the method, an exception in a style's drawing included,
    // so the narrowed clip does not leak into later painting.
    TScopeGuard restoreClip([ACanvas] { ACanvas->RestoreClipRegion(); });
    // Keeps the content and border steps, which styles may replace, from painting outside the
    // panel.
    ACanvas->IntersectClipRect(ABounds);
    // Content goes first, the other way round from DrawHeader: it fills the whole panel, separator
    // row included, and would wipe out the separator and border if it came second.
    DrawFooterContent(ACanvas, ABounds, AViewParams);
    DrawFooterBorderEx(ACanvas, ABounds, ABorders);
}

// ---- Row indicator

void TcxCustomLookAndFeelPainter::DrawIndicatorCustomizationMark(TcxCanvas* ACanvas, const TRect& R, TColor AColor) {
    ACanvas->Pen()->SetColor(AColor);
    const Integer x = R.Left + 3;
    // Five lines two rows apart span 9 rows, which is the 9 in the centring. For R from 0 to 20
    // they fall on rows 5, 7, 9, 11 and 13.
    for (Integer i = 0; i < 5; ++i) {
        const Integer y = (R.Top + R.Bottom - 9) / 2 + 2 * i;
        ACanvas->MoveTo(x + 2, y);
        // With R.Left = 0 and a width of 20, x is 3 and each line runs from 5 to 17. The item must
        // be wider than 8 pixels for the line to have any length.
        ACanvas->LineTo(x + (R.Width() - 6), y);
        // Every other line, the first, third and fifth, gets a one-pixel dot at x, with a column
        // left free between dot and line.
        if (i % 2 == 0) ACanvas->FillRect(TRect{x, y, x + 1, y + 1}, AColor);
    }
}

void TcxCustomLookAndFeelPainter::DrawIndicatorImage(TcxCanvas* ACanvas, const TRect& R, TcxIndicatorKind AKind) {
    TImageList* images = cxIndicatorImages();
    // The image number is the kind's ordinal less one, so the order of the image list has to
    // follow the order of TcxIndicatorKind.
    const Integer index = Integer(AKind) - 1;
    // Draws nothing for ikNone, when there is no image list, or when the list is too short for
    // this kind. The null test has to stand before the call to Count.
    if (AKind == ikNone || !images || index >= images->Count()) return;
    images->Draw(ACanvas->Canvas(), (R.Left + R.Right - images->Width()) / 2,
                 (R.Top + R.Bottom - images->Height()) / 2, index, true);
}

void TcxCustomLookAndFeelPainter::DrawIndicatorItem(TcxCanvas* ACanvas, const TRect& R, TcxIndicatorKind AKind,
                                                    TColor AColor, const TcxDrawBackgroundEvent& AOnDrawBackground) {
    // The item is a header with no text. DrawContent returns before it uses the null font or
    // clNone, so neither takes effect. The borders are those of a header with neighbours above and
    // below, although DrawHeader itself is told of no neighbours.
    DrawHeader(ACanvas, R, R, TcxNeighbors{}, HeaderBorders(TcxNeighbors{nTop, nBottom}), cxbsNormal, taLeftJustify,
               vaTop, false, false, String(), nullptr, clNone, AColor, AOnDrawBackground, false, false);
    // The image comes last, since the header's background would otherwise cover it.
    DrawIndicatorImage(ACanvas, R, AKind);
}

void TcxCustomLookAndFeelPainter::DrawIndicatorItemEx(TcxCanvas* ACanvas, const TRect& R, TcxIndicatorKind AKind,
                                                      TColor AColor,
                                                      const TcxDrawBackgroundEvent& AOnDrawBackground) {
    // Differs from DrawIndicatorItem in always asking for all four borders and in going through
    // DrawHeaderEx, so a style can treat the two kinds of item differently.
    DrawHeaderEx(ACanvas, R, R, TcxNeighbors{}, cxBordersAll, cxbsNormal, taLeftJustify, vaTop, false, false,
                 String(), nullptr, clNone, AColor, AOnDrawBackground);
    DrawIndicatorImage(ACanvas, R, AKind);
}

bool TcxCustomLookAndFeelPainter::IndicatorDrawItemsFirst() { return true; }

// ---- Filter elements

void TcxCustomLookAndFeelPainter::DrawFilterActivateButton(TcxCanvas* ACanvas, TRect R, TcxButtonState AState,
                                                           bool AChecked) {
    DrawCheckButton(ACanvas, R, AState, AChecked);
}

void TcxCustomLookAndFeelPainter::DrawFilterCloseButton(TcxCanvas* ACanvas, TRect R, TcxButtonState AState) {
    DrawSmallButton(ACanvas, R, AState);
    // The cross goes over the finished button face. Its colour and its state both come from
    // AState, so face and symbol change together.
    DrawButtonCross(ACanvas, R, ButtonSymbolColor(AState), ButtonSymbolState(AState));
}

void TcxCustomLookAndFeelPainter::DrawFilterDropDownButton(TcxCanvas* /*ACanvas*/, TRect /*R*/,
                                                           TcxButtonState /*AState*/, bool /*AIsFilterActive*/) {}

void TcxCustomLookAndFeelPainter::DrawFilterPanel(TcxCanvas* ACanvas, const TRect& ARect, bool ATransparent,
                                                  TColor ABackgroundColor, TBitmap* ABackgroundBitmap) {
    DrawBackground(ACanvas, ARect, ATransparent, ABackgroundColor, ABackgroundBitmap);
}

void TcxCustomLookAndFeelPainter::DrawFilterSmartTag(TcxCanvas* ACanvas, TRect R, TcxFilterSmartTagState AState,
                                                     bool AIsFilterActive) {
    // The clear brush makes Rectangle draw an outline only, leaving what lies under the tag
    // visible. It is set back to solid at the end for the fills that follow.
    ACanvas->Brush()->SetStyle(bsClear);
    ACanvas->Pen()->SetColor(FilterGlyphColor(AState, AIsFilterActive));
    ACanvas->Rectangle(R);
    DrawFilterGlyph(ACanvas, R, AState, AIsFilterActive);
    ACanvas->Brush()->SetStyle(bsSolid);
}

TPoint TcxCustomLookAndFeelPainter::FilterActivateButtonSize() { return TPoint{13, 13}; }
TPoint TcxCustomLookAndFeelPainter::FilterCloseButtonSize() { return TPoint{16, 14}; }
// Only the width is fixed here, adjusted for touch mode; Y is 0.
TPoint TcxCustomLookAndFeelPainter::FilterDropDownButtonSize() { return TPoint{CheckTouchModeMinSize(15), 0}; }
TSize TcxCustomLookAndFeelPainter::FilterSmartTagSize() { return TSize{10, 10}; }

// Returns the outline shifted to the middle of R. The shape is 6 by 6 pixels, and its last point
// repeats the first because a polyline does not close itself.
TPointArray TcxCustomLookAndFeelPainter::FilterGlyphPoints(const TRect& R) {
    static constexpr TPoint funnel[] = {{0, 0}, {5, 0}, {5, 2}, {4, 2}, {4, 3}, {3, 3}, {3, 5},
                                        {2, 5}, {2, 3}, {1, 3}, {1, 2}, {0, 2}, {0, 0}};
    // Dividing by 2.0 and flooring rounds the same way on both sides of zero, where integer
    // division would round towards it: a sum of -3 gives -2, not -1, so the glyph does not jump by
    // a pixel when scrolled past the origin. For R from 10 to 20 the offset is 12, and the glyph
    // covers columns 12 to 17.
    const Integer dx = Integer(std::floor((R.Left + R.Right - 6) / 2.0));
    const Integer dy = Integer(std::floor((R.Top + R.Bottom - 6) / 2.0));
    TPointArray points;
    for (const TPoint& p : funnel) points.push_back(TPoint{p.X + dx, p.Y + dy});
    return points;
}

void TcxCustomLookAndFeelPainter::DrawFilterGlyph(TcxCanvas* ACanvas, const TRect& R, TcxFilterSmartTagState AState,
                                                  bool AIsFilterActive) {
    // Sets the pen itself, so the glyph can also be drawn without the frame. DrawFilterSmartTag
    // uses the same colour for both.
    ACanvas->Pen()->SetColor(FilterGlyphColor(AState, AIsFilterActive));
    ACanvas->Polyline(FilterGlyphPoints(R));
}

// The active filter shows only in the default case; hot and pressed look the same whether or not a
// filter is set.
TColor TcxCustomLookAndFeelPainter::FilterGlyphColor(TcxFilterSmartTagState AState, bool AIsFilterActive) {
    switch (AState) {
        // A plain grey: no flag bits in the high byte.
        case fstsHot: return TColor(0x848484);
        case fstsPressed: return TColor(0x303030);
        default: return AIsFilterActive ? TColor(0xFF2600) : TColor(0x909090);
    }
}

// ---- Month header

void TcxCustomLookAndFeelPainter::DrawMonthHeader(TcxCanvas* ACanvas, const TRect& ABounds, const String& AText,
                                                  TcxNeighbors ANeighbors, const TcxViewParams& AViewParams,
                                                  TcxArrowDirections AArrows, Integer /*ASideWidth*/,
                                                  const TcxDrawBackgroundEvent& AOnDrawBackground) {
    // The text is centred over the full header width on a single line, with no room kept for the
    // arrows, so a long caption can reach under them. ASideWidth plays no part here.
    DrawHeader(ACanvas, ABounds, ABounds, ANeighbors, HeaderBorders(ANeighbors), cxbsNormal, taCenter, vaCenter, false,
               false, AText, AViewParams.Font, AViewParams.TextColor, AViewParams.Color, AOnDrawBackground, false,
               false);
    // Drawn after the header, whose background would otherwise cover the arrows.
    DrawMonthHeaderArrows(ACanvas, ABounds, AArrows);
}

void TcxCustomLookAndFeelPainter::DrawMonthHeaderArrows(TcxCanvas* ACanvas, const TRect& ABounds,
                                                        TcxArrowDirections AArrows) {
    // Each arrow gets a square as wide as the header is high. For {0, 0, 180, 20} the left one
    // lies in columns 0 to 20 and the right one in 160 to 180.
    const Integer side = ABounds.Height();
    // The two directions are tested separately, so a header can show both arrows, one or none, as
    // when only the outer months of a row carry them.
    if (AArrows.Contains(adLeft))
        DrawArrow(ACanvas, TRect{ABounds.Left, ABounds.Top, ABounds.Left + side, ABounds.Bottom}, adLeft,
                  clWindowText);
    if (AArrows.Contains(adRight))
        DrawArrow(ACanvas, TRect{ABounds.Right - side, ABounds.Top, ABounds.Right, ABounds.Bottom}, adRight,
                  clWindowText);
}
