// The Office 2003 painter: the UltraFlat shapes in the Office 2003 colours, with gradients under
// headers and captions, and the native painter's scroll bars.
#include "controls/core/dxThemeManager.h"
#include "controls/lookandfeel/cxLookAndFeelPainters.h"
#include "controls/lookandfeel/dxOffice11.h"

namespace {

// Colours are fetched from the shared table each time a method needs one, so the methods below
// return and paint whatever the table holds at that moment.
const TdxOffice11Colors& Office11() { return Office11Colors(); }

// Null when the painters manager does not exist. Each caller tests the result and falls back to
// the UltraFlat painter, so a new use needs the same fallback.
TcxCustomLookAndFeelPainter* Office11NativePainter() {
    return cxLookAndFeelPaintersManager ? cxLookAndFeelPaintersManager->GetPainter(lfsNative) : nullptr;
}

// The native painter only while buttons are themed.
TcxCustomLookAndFeelPainter* Office11ThemedButtonsPainter() {
    // The theme check runs again on each call, so group boxes change painter as soon as theming of
    // buttons goes on or off. Scroll bars and the scheduler navigator button use
    // Office11NativePainter directly and skip this check.
    return AreVisualStylesAvailable(totButton) ? Office11NativePainter() : nullptr;
}

// Rectangles exclude their right and bottom edges, so a rectangle one wide and one high covers
// exactly the pixel at X, Y.
void Office11Pixel(TcxCanvas* ACanvas, Integer X, Integer Y, TColor AColor) {
    ACanvas->FillRect(TRect{X, Y, X + 1, Y + 1}, AColor);
}

// ABottom is the row after the last one painted. The test matters for low headers:
// DrawHeaderBorder asks for Top + 2 to Bottom - 3, which is empty at a height of 5 and upside down
// below that, and then nothing is painted.
void Office11Column(TcxCanvas* ACanvas, Integer X, Integer ATop, Integer ABottom, TColor AColor) {
    if (ABottom > ATop) ACanvas->FillRect(TRect{X, ATop, X + 1, ABottom}, AColor);
}

}  // namespace

// The constructor takes a reference on the shared colours and the destructor gives it back. The
// two calls have to stay paired, one for each painter object.
TcxOffice11LookAndFeelPainter::TcxOffice11LookAndFeelPainter() { AddOffice11ColorsRef(); }
TcxOffice11LookAndFeelPainter::~TcxOffice11LookAndFeelPainter() { ReleaseOffice11ColorsRef(); }

String TcxOffice11LookAndFeelPainter::LookAndFeelName() { return u"Office11"; }
TcxLookAndFeelStyle TcxOffice11LookAndFeelPainter::LookAndFeelStyle() { return lfsOffice11; }
// The gradients follow the size.
bool TcxOffice11LookAndFeelPainter::NeedRedrawOnResize() { return true; }

TColor TcxOffice11LookAndFeelPainter::HeaderBottomColor() { return Office11().GradientColor2; }
TColor TcxOffice11LookAndFeelPainter::HeaderDarkEdgeColor() { return Office11().SeparatorDark; }
TColor TcxOffice11LookAndFeelPainter::HeaderLightEdgeColor() { return Office11().SeparatorLight; }
// An even mix of the two gradient colours. A header therefore runs only from the midpoint to
// GradientColor2, while DrawLayoutControlBackground uses the full range from GradientColor1. The
// same colour serves as the flat header colour and as the breadcrumb background.
TColor TcxOffice11LookAndFeelPainter::HeaderTopColor() {
    return Office11BlendColors(Office11().GradientColor1, Office11().GradientColor2, 50);
}

// ---- Colours

TColor TcxOffice11LookAndFeelPainter::DefaultHighlightTextColor() { return clHighlightText; }
TColor TcxOffice11LookAndFeelPainter::DefaultDateNavigatorHeaderColor() { return Office11().Background; }
TColor TcxOffice11LookAndFeelPainter::DefaultFooterColor() { return Office11().Background; }
TColor TcxOffice11LookAndFeelPainter::DefaultTimeGridMinorScaleColor() { return Office11().Background; }
TColor TcxOffice11LookAndFeelPainter::DefaultDateNavigatorSelectionColor() { return Office11().DateNavigatorSelection; }
TColor TcxOffice11LookAndFeelPainter::DefaultDateNavigatorSelectionTextColor() { return clWindowText; }
TColor TcxOffice11LookAndFeelPainter::DefaultFilterBoxColor() { return Office11().FilterBox; }
TColor TcxOffice11LookAndFeelPainter::DefaultFilterBoxTextColor() { return Office11().FilterBoxText; }
TColor TcxOffice11LookAndFeelPainter::DefaultFooterTextColor() { return DefaultHeaderTextColor(); }
TColor TcxOffice11LookAndFeelPainter::DefaultGroupColor() { return Office11().Group; }
TColor TcxOffice11LookAndFeelPainter::DefaultGroupByBoxColor() { return Office11().GroupByBox; }
TColor TcxOffice11LookAndFeelPainter::DefaultGroupByBoxTextColor() { return Office11().GradientColor1; }
TColor TcxOffice11LookAndFeelPainter::DefaultHeaderColor() { return HeaderTopColor(); }
// Tied to the group-by box colour, so the area behind the headers changes together with that box.
TColor TcxOffice11LookAndFeelPainter::DefaultHeaderBackgroundColor() { return DefaultGroupByBoxColor(); }
TColor TcxOffice11LookAndFeelPainter::DefaultSchedulerBorderColor() { return Office11().SchedulerBorder; }
TColor TcxOffice11LookAndFeelPainter::DefaultSchedulerControlColor() { return Office11().SchedulerControl; }
TColor TcxOffice11LookAndFeelPainter::DefaultTabColor() { return Office11().Tab; }
TColor TcxOffice11LookAndFeelPainter::DefaultTabsBackgroundColor() { return DefaultTabColor(); }
TColor TcxOffice11LookAndFeelPainter::DefaultTimeGridSelectionBarColor() { return DefaultSchedulerControlColor(); }
TColor TcxOffice11LookAndFeelPainter::BorderHighlightColor() { return Office11().HighlightBorder; }
TColor TcxOffice11LookAndFeelPainter::BorderColor() { return HeaderDarkEdgeColor(); }

// Only cxbsNormal gets the dark edge; the default, hot, pressed and disabled states all share the
// highlight border. DrawButtonBorder does not use this method and picks its own colours per state.
TColor TcxOffice11LookAndFeelPainter::ButtonBorderColor(TcxButtonState AState) {
    return AState == cxbsNormal ? HeaderDarkEdgeColor() : Office11().HighlightBorder;
}

TColor TcxOffice11LookAndFeelPainter::ButtonColor(TcxButtonState AState) {
    switch (AState) {
        case cxbsHot: return Office11().HotColor1;
        case cxbsPressed: return Office11().PressedColor1;
        case cxbsDisabled: return clBtnFace;
        // Reached by both cxbsNormal and cxbsDefault, so a default button differs from a normal
        // one in its border and not in its fill.
        default: return Office11().Background;
    }
}

TColor TcxOffice11LookAndFeelPainter::ButtonSymbolColor(TcxButtonState AState, TColor /*ADefaultColor*/) {
    // Without an active Office 11 scheme a pressed symbol takes the system highlight text colour.
    // With a scheme it keeps the same symbol colour as the normal and hot states. The caller's
    // default colour plays no part in either case.
    if (AState == cxbsPressed && !IsOffice11SchemeActive()) return clHighlightText;
    return AState == cxbsDisabled ? Office11().DisabledSymbol : Office11().Symbol;
}

TColor TcxOffice11LookAndFeelPainter::CheckButtonColor(TcxButtonState AState, TcxCheckBoxState ACheckState) {
    // In these three states the box is coloured like a button and the check state has no
    // influence. Only the remaining states pass ACheckState on to the UltraFlat painter.
    if (AState == cxbsHot || AState == cxbsPressed || AState == cxbsDisabled) return ButtonColor(AState);
    return TcxUltraFlatLookAndFeelPainter::CheckButtonColor(AState, ACheckState);
}

TColor TcxOffice11LookAndFeelPainter::RadioButtonBodyColor(TcxButtonState AState) {
    // Only cxbsNormal gives the window colour. cxbsDefault goes through ButtonColor and ends up
    // with the Background colour.
    return AState == cxbsNormal ? clWindow : ButtonColor(AState);
}

TColor TcxOffice11LookAndFeelPainter::FooterSeparatorColor() { return HeaderDarkEdgeColor(); }

// Both parameters are outputs, and their order counts: the dark colour comes first and the light
// one second.
void TcxOffice11LookAndFeelPainter::GetBevelShapeColors(TColor& AColor1, TColor& AColor2) {
    AColor1 = Office11().SeparatorDark;
    AColor2 = Office11().SeparatorLight;
}

TColor TcxOffice11LookAndFeelPainter::GetSplitterInnerColor(bool /*AHighlighted*/) { return Office11().SeparatorLight; }

TColor TcxOffice11LookAndFeelPainter::GetSplitterOuterColor(bool AHighlighted) {
    return AHighlighted ? Office11().HighlightBorder : Office11().SeparatorDark;
}

TColor TcxOffice11LookAndFeelPainter::BreadcrumbEditBackgroundColor(TdxBreadcrumbEditState /*AState*/) {
    return HeaderTopColor();
}

TColor TcxOffice11LookAndFeelPainter::GroupBoxTextColor(bool AEnabled, TcxGroupBoxCaptionPosition ACaptionPosition) {
    // DrawGroupBoxFrame chooses its painter by the same test, so the caption text and the frame
    // come from the same painter. Change both together, or a native frame could get UltraFlat
    // text.
    if (TcxCustomLookAndFeelPainter* native = Office11ThemedButtonsPainter())
        return native->GroupBoxTextColor(AEnabled, ACaptionPosition);
    return TcxUltraFlatLookAndFeelPainter::GroupBoxTextColor(AEnabled, ACaptionPosition);
}

// ---- Metrics

Integer TcxOffice11LookAndFeelPainter::SeparatorSize() { return 2; }
TSize TcxOffice11LookAndFeelPainter::GetBevelMinimalShapeSize(TdxBevelShape /*AShape*/) { return TSize{2, 2}; }
// This is the side of the plus and minus bitmaps. DrawExpandButton addresses their corners as
// pixels 0 and 10, so the number cannot change without the bitmaps and those coordinates.
Integer TcxOffice11LookAndFeelPainter::ExpandButtonSize() { return 11; }
// The same as the normal size because DrawSmallExpandButton draws the same bitmap.
Integer TcxOffice11LookAndFeelPainter::SmallExpandButtonSize() { return 11; }
bool TcxOffice11LookAndFeelPainter::DrawExpandButtonFirst() { return false; }
// All four sides are reported whatever the neighbours are. The neighbours matter only later, when
// DrawHeaderBorder chooses between a shortened inner edge and an outer one.
TcxBorders TcxOffice11LookAndFeelPainter::HeaderBorders(TcxNeighbors /*ANeighbors*/) { return cxBordersAll; }
// Matches DrawHeaderBorder, which paints each side one pixel thick.
Integer TcxOffice11LookAndFeelPainter::HeaderBorderSize() { return 1; }
bool TcxOffice11LookAndFeelPainter::IsHeaderHotTrack() { return true; }
Integer TcxOffice11LookAndFeelPainter::GridBordersOverlapSize() { return 0; }
Integer TcxOffice11LookAndFeelPainter::NavigatorBorderSize() { return 1; }

Integer TcxOffice11LookAndFeelPainter::ScrollBarMinimalThumbSize(bool AVertical) {
    // The thumb size has to come from the painter that also draws the parts, so this makes the
    // same choice as DrawScrollBarPart.
    if (TcxCustomLookAndFeelPainter* native = Office11NativePainter())
        return native->ScrollBarMinimalThumbSize(AVertical);
    return TcxUltraFlatLookAndFeelPainter::ScrollBarMinimalThumbSize(AVertical);
}

// ---- Borders and separators

void TcxOffice11LookAndFeelPainter::DrawBorder(TcxCanvas* ACanvas, TRect R) {
    ACanvas->FrameRect(R, Office11().ControlBorder);
}

void TcxOffice11LookAndFeelPainter::DoDrawSeparator(TcxCanvas* ACanvas, TRect R, bool /*AIsVertical*/) {
    // The dark line is one pixel short on the right and at the bottom, and the light one is the
    // same rectangle moved by one pixel each way. For {0, 0, 2, 20} the dark line is {0, 0, 1, 19}
    // and the light one {1, 1, 2, 20}; for {0, 0, 20, 2} the same sums give a horizontal pair,
    // which is why the direction is not needed.
    const TRect line{R.Left, R.Top, R.Right - 1, R.Bottom - 1};
    ACanvas->FillRect(line, Office11().SeparatorDark);
    // Painted second on purpose: in a rectangle more than two pixels thick the two fills overlap,
    // and the light one then covers all but the top and left edge of the dark one.
    ACanvas->FillRect(TRect{line.Left + 1, line.Top + 1, line.Right + 1, line.Bottom + 1}, Office11().SeparatorLight);
}

void TcxOffice11LookAndFeelPainter::DrawButtonBorder(TcxCanvas* ACanvas, TRect R, TcxButtonState AState) {
    switch (AState) {
        case cxbsDefault: return TcxUltraFlatLookAndFeelPainter::DrawButtonBorder(ACanvas, R, AState);
        case cxbsNormal: return ACanvas->FrameRect(R, clBtnText);
        case cxbsDisabled: return ACanvas->FrameRect(R, Office11().DisabledSymbol);
        // Hot and pressed buttons end up here.
        default: return ACanvas->FrameRect(R, Office11().HighlightBorder);
    }
}

void TcxOffice11LookAndFeelPainter::DrawSchedulerBorder(TcxCanvas* ACanvas, TRect R) {
    ACanvas->FrameRect(R, DefaultSchedulerBorderColor());
}

void TcxOffice11LookAndFeelPainter::DrawBreadcrumbEditBorders(TcxCanvas* ACanvas, const TRect& ARect,
                                                              TcxBorders ABorders, TdxBreadcrumbEditState /*AState*/) {
    ACanvas->FrameRect(ARect, Office11().ControlBorder, 1, ABorders);
}

void TcxOffice11LookAndFeelPainter::DrawTrackBarTrackBounds(TcxCanvas* ACanvas, const TRect& ARect) {
    ACanvas->FrameRect(ARect, clBtnText);
}

void TcxOffice11LookAndFeelPainter::DrawTrackBarThumbBorderBoth(TcxCanvas* ACanvas, const TRect& ARect) {
    ACanvas->FrameRect(ARect, clBtnText);
}

void TcxOffice11LookAndFeelPainter::DrawTrackBarThumbBorderUpDown(TcxCanvas* ACanvas, const TPointArray& ALightPolyLine,
                                                                  const TPointArray& /*AShadowPolyLine*/,
                                                                  const TPointArray& ADarkPolyLine) {
    // The light and the dark line are drawn in one colour and the shadow line is left out, which
    // gives a flat outline instead of a raised one. The pen keeps this colour afterwards.
    ACanvas->Pen()->SetColor(clBtnText);
    ACanvas->Polyline(ALightPolyLine);
    ACanvas->Polyline(ADarkPolyLine);
}

// ---- Expand buttons

void TcxOffice11LookAndFeelPainter::DrawExpandButton(TcxCanvas* ACanvas, const TRect& R, bool AExpanded,
                                                     TColor /*AColor*/) {
    // The bitmap is borrowed and must not be freed here. Without one, nothing is drawn.
    TBitmap* bitmap = AExpanded ? Office11ExpandButtonMinusBitmap() : Office11ExpandButtonPlusBitmap();
    if (!bitmap) return;
    // The corners blend into whatever lies under the button.
    HDC dc = bitmap->Canvas()->Handle();
    // Both samples must be taken before the bitmap is drawn, because Draw covers these pixels. The
    // caller must also have painted the background already, as its colour is read back from the
    // canvas.
    const TColor topLeft = TColor(GetPixel(ACanvas->Handle(), R.Left, R.Top));
    const TColor bottomRight = TColor(GetPixel(ACanvas->Handle(), R.Right - 1, R.Bottom - 1));
    // The corners are written into the bitmap itself, so they last beyond this call. That is why
    // all four are set again before each Draw: the next button may lie on another background.
    SetPixel(dc, 0, 0, COLORREF(Office11BlendColors(Office11ExpandButtonColor1, topLeft, 25)));
    // One blend serves three corners: the bottom left and top right reuse the sample from the
    // bottom right, and only the top left has its own.
    const COLORREF corner = COLORREF(Office11BlendColors(Office11ExpandButtonColor2, bottomRight, 25));
    SetPixel(dc, 10, 10, corner);
    SetPixel(dc, 0, 10, corner);
    SetPixel(dc, 10, 0, corner);
    // Only the top left of R sets the position. The sample at R.Right - 1 matches bitmap pixel 10
    // only if R is 11 wide and high, as ExpandButtonSize reports.
    ACanvas->Draw(R.Left, R.Top, bitmap);
}

void TcxOffice11LookAndFeelPainter::DrawSmallExpandButton(TcxCanvas* ACanvas, TRect R, bool AExpanded,
                                                          TColor /*ABorderColor*/, TColor AColor) {
    DrawExpandButton(ACanvas, R, AExpanded, AColor);
}

// ---- Headers

void TcxOffice11LookAndFeelPainter::DrawHeader(TcxCanvas* ACanvas, const TRect& ABounds, const TRect& ATextAreaBounds,
                                               TcxNeighbors ANeighbors, TcxBorders ABorders, TcxButtonState AState,
                                               TAlignment AAlignmentHorz, TcxAlignmentVert AAlignmentVert,
                                               bool AMultiLine, bool AShowEndEllipsis, const String& AText,
                                               TFont* AFont, TColor ATextColor, TColor ABkColor,
                                               const TcxDrawBackgroundEvent& /*AOnDrawBackground*/, bool AIsLast,
                                               bool /*AIsGroup*/) {
    // The caller's background handler and group flag are not passed on: the UltraFlat painter gets
    // nullptr and false in their place. A handler given to this method is therefore not called.
    TcxUltraFlatLookAndFeelPainter::DrawHeader(ACanvas, ABounds, ATextAreaBounds, ANeighbors, ABorders, AState,
                                               AAlignmentHorz, AAlignmentVert, AMultiLine, AShowEndEllipsis, AText,
                                               AFont, ATextColor, ABkColor, nullptr, AIsLast, false);
}

void TcxOffice11LookAndFeelPainter::DrawHeaderControlSection(TcxCanvas* ACanvas, const TRect& ABounds,
                                                             const TRect& ATextAreaBounds, TcxNeighbors ANeighbors,
                                                             TcxBorders ABorders, TcxButtonState AState,
                                                             TAlignment AAlignmentHorz,
                                                             TcxAlignmentVert AAlignmentVert, bool AMultiLine,
                                                             bool AShowEndEllipsis, const String& AText, TFont* AFont,
                                                             TColor ATextColor, TColor ABkColor) {
    DrawHeader(ACanvas, ABounds, ATextAreaBounds, ANeighbors, ABorders, AState, AAlignmentHorz, AAlignmentVert,
               AMultiLine, AShowEndEllipsis, AText, AFont, ATextColor, ABkColor, nullptr, false, false);
    // Has to follow DrawHeader, since the pressed look is laid over the finished header.
    if (AState == cxbsPressed) DrawHeaderPressed(ACanvas, ABounds);
}

void TcxOffice11LookAndFeelPainter::DrawSortingMark(TcxCanvas* ACanvas, const TRect& R, bool AAscendingSorting) {
    DrawSortingMarkShape(ACanvas, R, AAscendingSorting, HeaderLightEdgeColor(), HeaderDarkEdgeColor());
}

void TcxOffice11LookAndFeelPainter::DrawSummarySortingMark(TcxCanvas* ACanvas, const TRect& R, bool AAscendingSorting) {
    DrawSummarySortingMarkShape(ACanvas, R, AAscendingSorting, HeaderLightEdgeColor(), HeaderDarkEdgeColor());
}

void TcxOffice11LookAndFeelPainter::DrawHeaderBorder(TcxCanvas* ACanvas, const TRect& R, TcxNeighbors ANeighbors,
                                                     TcxBorders ABorders) {
    const TColor T = HeaderTopColor(), B = HeaderBottomColor(), D = HeaderDarkEdgeColor(), L = HeaderLightEdgeColor();
    const TColor topToBottom = Office11BlendColors(T, B, 25);
    // The top row comes before the sides because an outer right edge later replaces its last pixel
    // with a blend of T and D.
    if (ABorders.Contains(bTop)) ACanvas->FillRect(TRect{R.Left, R.Top, R.Right, R.Top + 1}, T);
    if (ABorders.Contains(bBottom)) ACanvas->FillRect(TRect{R.Left, R.Bottom - 1, R.Right, R.Bottom}, D);
    if (ABorders.Contains(bLeft)) {
        Office11Pixel(ACanvas, R.Left, R.Top + 1, T);
        // A left neighbour makes this an inner edge, which fades out before the bottom. In a
        // header with rows 0 to 19 the light column fills rows 2 to 16, row 17 gets the blend and
        // row 18 the bottom colour. Next to the dark right column of the neighbouring header it
        // forms a two-pixel separator.
        if (ANeighbors.Contains(nLeft)) {
            Office11Pixel(ACanvas, R.Left, R.Top + 2, T);
            Office11Pixel(ACanvas, R.Left, R.Bottom - 3, topToBottom);
            Office11Pixel(ACanvas, R.Left, R.Bottom - 2, B);
            Office11Column(ACanvas, R.Left, R.Top + 2, R.Bottom - 3, L);
        } else {
            Office11Pixel(ACanvas, R.Left, R.Bottom - 2, B);
            // An outer edge runs longer than an inner one: with rows 0 to 19 the light column
            // covers rows 1 to 17 and only row 18 takes the bottom colour.
            Office11Column(ACanvas, R.Left, R.Top + 1, R.Bottom - 2, L);
        }
    }
    if (ABorders.Contains(bRight)) {
        const Integer x = R.Right - 1;
        if (ANeighbors.Contains(nRight)) {
            Office11Pixel(ACanvas, x, R.Top + 1, T);
            Office11Pixel(ACanvas, x, R.Top + 2, T);
            Office11Pixel(ACanvas, x, R.Bottom - 3, topToBottom);
            Office11Pixel(ACanvas, x, R.Bottom - 2, B);
            // Spans the same rows as the light column of an inner left edge, so the dark and light
            // halves of the separator between two headers line up. Keep both ranges equal.
            Office11Column(ACanvas, x, R.Top + 2, R.Bottom - 3, D);
        } else {
            // At an outer right edge the dark line is softened at its ends. With rows 0 to 19, row
            // 0 and row 18 are half blends and rows 1 to 17 are fully dark; this pixel replaces
            // the end of the top border.
            Office11Pixel(ACanvas, x, R.Top, Office11BlendColors(T, D, 50));
            Office11Pixel(ACanvas, x, R.Bottom - 2, Office11BlendColors(B, D, 50));
            Office11Column(ACanvas, x, R.Top + 1, R.Bottom - 2, D);
        }
    }
}

void TcxOffice11LookAndFeelPainter::DrawContent(TcxCanvas* ACanvas, const TRect& ABounds, const TRect& ATextAreaBounds,
                                                TcxButtonState AState, TAlignment AAlignmentHorz,
                                                TcxAlignmentVert AAlignmentVert, bool AMultiLine,
                                                bool AShowEndEllipsis, const String& AText, TFont* AFont,
                                                TColor ATextColor, TColor ABkColor,
                                                const TcxDrawBackgroundEvent& AOnDrawBackground, bool AIsFooter) {
    const bool hot = AState == cxbsHot;
    // A handler that returns true has painted the background itself, so the fill and gradient are
    // skipped. An empty handler, or one that returns false, leaves the job to this block.
    if (!(AOnDrawBackground && AOnDrawBackground(ACanvas, ABounds))) {
        // When hot, both ends get the same colour, so the gradient below turns into a flat fill.
        const TColor first = hot ? Office11().GradientColor1 : HeaderTopColor();
        const TColor second = hot ? Office11().GradientColor1 : HeaderBottomColor();
        if (AIsFooter) {
            // Footers stay flat and have no gradient strip at the bottom.
            ACanvas->FillRect(ABounds, first);
        } else {
            // The gradient takes only the last four rows. With rows 0 to 19 the flat fill covers 0
            // to 16 and the strip 16 to 19; they share row 16, so no unpainted row can remain
            // between them.
            ACanvas->FillRect(TRect{ABounds.Left, ABounds.Top, ABounds.Right, ABounds.Bottom - 3}, first);
            FillGradientRect(ACanvas->Handle(), TRect{ABounds.Left, ABounds.Bottom - 4, ABounds.Right, ABounds.Bottom},
                             first, false, second);
        }
    }
    // The base drawing's text, over the background painted above.
    TcxCustomLookAndFeelPainter::DrawContent(ACanvas, ABounds, ATextAreaBounds, AState, AAlignmentHorz, AAlignmentVert,
                                             AMultiLine, AShowEndEllipsis, AText, AFont, ATextColor, ABkColor,
                                             [](TcxCanvas*, const TRect&) { return true; }, AIsFooter);
    // The hot strip comes last, over the text and over a background painted by the handler. It
    // reaches one pixel beyond the bounds on the left and at the bottom: for {10, 0, 110, 20} it
    // is {9, 18, 110, 21}, so it also covers the border there.
    if (hot)
        FillGradientRect(ACanvas->Handle(),
                         TRect{ABounds.Left - 1, ABounds.Bottom - 2, ABounds.Right, ABounds.Bottom + 1},
                         Office11().HotColor1, false, Office11().HotColor2);
}

void TcxOffice11LookAndFeelPainter::LayoutViewDrawRecordCaption(TcxCanvas* ACanvas, const TRect& ABounds,
                                                                const TRect& /*ATextRect*/,
                                                                TcxGroupBoxCaptionPosition APosition,
                                                                TcxButtonState AState) {
    LayoutViewDrawRecordBorder(ACanvas, ABounds, AState, cxBordersAll);
    // The last argument is the footer flag, used here to choose the fill: a caption at the top is
    // painted flat, and one in another position gets the gradient strip.
    DrawContent(ACanvas, ABounds, TRect{}, AState, taLeftJustify, vaTop, false, false, String(), nullptr, clDefault,
                clDefault, nullptr, APosition == cxgpTop);
}

// ---- Scheduler and month header

void TcxOffice11LookAndFeelPainter::DrawSchedulerNavigationButtonContent(TcxCanvas* ACanvas, const TRect& ARect,
                                                                         TcxButtonState AState, bool AIsNextButton,
                                                                         const TRect& AArrowRect) {
    // Disabled and default buttons share the plain Background fill with normal ones; a disabled
    // button shows its state through the arrow colour chosen below.
    const TColor fill = AState == cxbsHot       ? Office11().HotColor1
                        : AState == cxbsPressed ? Office11().PressedColor1
                                                : Office11().Background;
    ACanvas->FillRect(ARect, fill);
    // Each button leaves one side open: the next button has no right border and the previous one
    // no left border.
    ACanvas->FrameRect(ARect, Office11().SchedulerBorder, 1,
                       AIsNextButton ? TcxBorders{bLeft, bTop, bBottom} : TcxBorders{bTop, bRight, bBottom});
    DrawSchedulerNavigationButtonArrow(ACanvas, AArrowRect, AIsNextButton, ButtonSymbolColor(AState));
}

void TcxOffice11LookAndFeelPainter::DrawSchedulerNavigatorButton(TcxCanvas* ACanvas, TRect R, TcxButtonState AState) {
    if (TcxCustomLookAndFeelPainter* native = Office11NativePainter())
        native->DrawSchedulerNavigatorButton(ACanvas, R, AState);
    else
        TcxUltraFlatLookAndFeelPainter::DrawSchedulerNavigatorButton(ACanvas, R, AState);
}

void TcxOffice11LookAndFeelPainter::DrawMonthHeader(TcxCanvas* ACanvas, const TRect& ABounds, const String& AText,
                                                    TcxNeighbors /*ANeighbors*/, const TcxViewParams& AViewParams,
                                                    TcxArrowDirections AArrows, Integer /*ASideWidth*/,
                                                    const TcxDrawBackgroundEvent& AOnDrawBackground) {
    // Background and text stay one pixel inside the bounds. The handler also gets this smaller
    // rectangle, while the arrows are laid out in the full bounds.
    TRect R = ABounds;
    InflateRect(&R, -1, -1);
    if (!(AOnDrawBackground && AOnDrawBackground(ACanvas, R))) ACanvas->FillRect(R, AViewParams);
    if (!AText.empty()) {
        // A clear brush keeps the text output from filling its box over the background just
        // painted. Afterwards the style is set to solid, whatever it was before.
        ACanvas->Brush()->SetStyle(bsClear);
        // Without a font in the view parameters the canvas keeps its current one. The text colour
        // is set after the font so that the colour from the view parameters is the one in force.
        if (AViewParams.Font) ACanvas->SetFont(AViewParams.Font);
        ACanvas->Font()->SetColor(AViewParams.TextColor);
        ACanvas->DrawTexT(AText, R, tfAlignHCenter | tfAlignVCenter | tfSingleLine);
        ACanvas->Brush()->SetStyle(bsSolid);
    }
    // The arrows are drawn even when there is no text, and on top of everything else.
    DrawMonthHeaderArrows(ACanvas, ABounds, AArrows);
}

// ---- Scroll bar, size grip, group box, panels

void TcxOffice11LookAndFeelPainter::DrawScrollBarPart(TcxCanvas* ACanvas, bool AHorizontal, TRect R,
                                                      TcxScrollBarPart APart, TcxButtonState AState) {
    if (TcxCustomLookAndFeelPainter* native = Office11NativePainter())
        native->DrawScrollBarPart(ACanvas, AHorizontal, R, APart, AState);
    else
        TcxUltraFlatLookAndFeelPainter::DrawScrollBarPart(ACanvas, AHorizontal, R, APart, AState);
}

void TcxOffice11LookAndFeelPainter::DoDrawSizeGrip(TcxCanvas* ACanvas, const TRect& ARect) {
    DrawOffice11SizeGrip(ACanvas->Handle(), ARect, clDefault, clDefault);
}

void TcxOffice11LookAndFeelPainter::DrawGroupBoxFrame(TcxCanvas* ACanvas, TRect R, bool AEnabled,
                                                      TcxGroupBoxCaptionPosition ACaptionPosition,
                                                      TcxBorders ABorders) {
    if (TcxCustomLookAndFeelPainter* native = Office11ThemedButtonsPainter())
        native->DrawGroupBoxFrame(ACanvas, R, AEnabled, ACaptionPosition, ABorders);
    else
        TcxUltraFlatLookAndFeelPainter::DrawGroupBoxFrame(ACanvas, R, AEnabled, ACaptionPosition, ABorders);
}

void TcxOffice11LookAndFeelPainter::DrawPanelBackground(TcxCanvas* ACanvas, TWinControl* AControl, TRect ABounds,
                                                        TColor AColorFrom, TColor AColorTo) {
    // AColorFrom decides first: clDefault means the parent's background shows through and AColorTo
    // is ignored. Without a control there is no parent to ask, so nothing is painted.
    if (AColorFrom == clDefault) {
        if (AControl) PaintParentImage(AControl, ACanvas->Canvas(), ABounds, true);
    } else if (AColorTo == clDefault) {
        // One given colour means a flat fill; a gradient needs both.
        ACanvas->FillRect(ABounds, AColorFrom);
    } else {
        FillGradientRect(ACanvas->Handle(), ABounds, AColorFrom, false, AColorTo);
    }
}

void TcxOffice11LookAndFeelPainter::DrawLayoutControlBackground(TcxCanvas* ACanvas, const TRect& R) {
    FillGradientRect(ACanvas->Handle(), R, Office11().GradientColor1, false, Office11().GradientColor2);
}

void TcxOffice11LookAndFeelPainter::DrawDateNavigatorDateHeader(TcxCanvas* ACanvas, TRect& R) {
    ACanvas->FillRect(R, DefaultDateNavigatorHeaderColor());
}

// ---- Drop-down list box, alert window, breadcrumb

void TcxOffice11LookAndFeelPainter::DrawDropDownListBoxBackground(TcxCanvas* ACanvas, const TRect& ARect,
                                                                  bool AHasBorders) {
    TRect R = ARect;
    // Each border takes one pixel on every side, and R shrinks after each so that the next step
    // cannot paint over it. A box of 100 by 50 leaves 96 by 46 for the menu colour; without
    // borders the whole rectangle is filled.
    if (AHasBorders) {
        ACanvas->FrameRect(R, Office11().Border);
        InflateRect(&R, -1, -1);
        ACanvas->FrameRect(R, Office11().MenuInnerBorder);
        InflateRect(&R, -1, -1);
    }
    ACanvas->FillRect(R, Office11().Menu);
}

void TcxOffice11LookAndFeelPainter::DrawDropDownListBoxSelection(TcxCanvas* ACanvas, const TRect& ARect,
                                                                 const TRect& /*AGutterRect*/) {
    // The selection spans the full item and does not stop at the gutter. The fill goes first
    // because the frame is drawn in the same rectangle.
    ACanvas->FillRect(ARect, Office11().HotColor1);
    FrameOffice11Selection(ACanvas->Handle(), ARect);
}

void TcxOffice11LookAndFeelPainter::DrawDropDownListBoxSeparator(TcxCanvas* ACanvas, const TRect& ARect,
                                                                 const TRect& AGutterRect) {
    // Subtracting one gives the middle of the rows really covered: for Top 10 and Bottom 17 it is
    // row 13, the centre of rows 10 to 16. With an even height it is the upper of the two middle
    // rows.
    const Integer y = (ARect.Top + ARect.Bottom - 1) / 2;
    // The line starts 8 pixels after the gutter, so with a gutter ending at 24 it begins at 32 and
    // leaves the gutter unbroken.
    ACanvas->FillRect(TRect{AGutterRect.Right + 8, y, ARect.Right, y + 1}, Office11().SeparatorDark);
}

void TcxOffice11LookAndFeelPainter::DrawDropDownListBoxGutterBackground(TcxCanvas* ACanvas, const TRect& ARect) {
    FillOffice11GradientRect(ACanvas->Handle(), ARect, Office11().GutterColor1, true, Office11().GutterColor2);
}

void TcxOffice11LookAndFeelPainter::DrawAlertWindowBackground(TcxCanvas* ACanvas, const TRect& ABounds) {
    ACanvas->FrameRect(ABounds, Office11().ControlBorder);
    TRect R = ABounds;
    // The gradient is kept inside the one-pixel frame drawn before it, which it would otherwise
    // cover.
    InflateRect(&R, -1, -1);
    FillGradientRect(ACanvas->Handle(), R, Office11().Tab, false, Office11().Background);
}

void TcxOffice11LookAndFeelPainter::DrawBreadcrumbEditButtonFrame(TcxCanvas* ACanvas, const TRect& R,
                                                                  TcxBorders ABorders,
                                                                  TdxBreadcrumbEditButtonState AState) {
    if (IsRectEmpty(&R)) return;
    // The starting value is the colour that BreadcrumbEditBackgroundColor returns, so a button in
    // a state not listed below blends into the edit.
    TColor first = HeaderTopColor(), second = HeaderTopColor();
    switch (AState) {
        // A focused button is flat, as both ends are equal; hot and pressed ones get a real
        // gradient.
        case dxbcbsFocused: first = second = Office11().HotColor1; break;
        case dxbcbsHot: first = Office11().HotColor1, second = Office11().HotColor2; break;
        case dxbcbsPressed: first = Office11().Checked, second = Office11().HotColor1; break;
        default: break;
    }
    FillOffice11GradientRect(ACanvas->Handle(), R, first, false, second);
    // The frame follows the fill because both use the same rectangle, and ABorders limits it to
    // the sides the caller wants.
    ACanvas->FrameRect(R, Office11().Border, 1, ABorders);
}
