// The Standard, Flat and UltraFlat painters: the classic three-dimensional look with two-pixel
// edges, its lighter one-pixel variant, and the flat hot-tracking look; they share the scroll-bar
// track and, the first two, their headers, footers and tabs.
#include "controls/lookandfeel/cxLookAndFeelPainters.h"

#include "controls/core/cxColorSpaces.h"
#include "platform/win/DrawControls.h"

namespace {

// The two halves of an edge, for drawing the left and top in one call and the right and bottom in
// another. The Standard expand button needs this because its lower right side is thicker than its
// upper left.
const TcxBorders ClassicLeftTop{bLeft, bTop};
const TcxBorders ClassicRightBottom{bRight, bBottom};

// Takes the rectangle by value, so the caller's own stays as it was and calls can be nested to
// step inwards one pixel at a time. It checks no size: a rectangle one pixel wide comes back with
// its left edge past its right one.
TRect ClassicInset(TRect R) {
    InflateRect(&R, -1, -1);
    return R;
}

// A raised inner edge; where a neighbouring cell joins, single pixels smooth the joint.
void DrawClassicHeaderBorder(TcxCanvas* ACanvas, const TRect& R, TcxNeighbors ANeighbors) {
    // The full edge goes down first; the pixels below then overwrite parts of it, so this order
    // can't be turned round.
    ACanvas->DrawEdge(R, false, false);
    // Both pixels lie in the leftmost column, just inside the top and bottom rows. In a cell with
    // rows 0 to 19 they are rows 1 and 18, since Bottom is 20 and is itself outside the cell.
    if (ANeighbors.Contains(nLeft)) {
        ACanvas->SetPixels(R.Left, R.Top + 1, clBtnFace);
        ACanvas->SetPixels(R.Left, R.Bottom - 2, clBtnFace);
    }
    // On this side the corner pixel is made light as well, so the light top line runs on into the
    // next cell instead of ending in the dark right edge. Right is exclusive, hence the last
    // column is Right - 1.
    if (ANeighbors.Contains(nRight)) {
        ACanvas->SetPixels(R.Right - 1, R.Top, clBtnHighlight);
        ACanvas->SetPixels(R.Right - 1, R.Top + 1, clBtnFace);
        ACanvas->SetPixels(R.Right - 1, R.Bottom - 2, clBtnFace);
    }
}

// Paints one side of a tab per call: R is the strip for that side, ABorder says which side it is,
// and ABorders names the sides the tab has in all. The strip is shortened where it would run into
// another side's corner, then filled in one colour.
void DrawClassicTabBorder(TcxCanvas* ACanvas, TRect R, TcxBorder ABorder, TcxBorders ABorders, bool AVertical) {
    TColor color = clBtnHighlight;
    if (!AVertical) {
        // Where there is a top side, a left or right strip starts two rows lower: the top row
        // belongs to the top side and the second row to its corner pixel. A bottom side takes just
        // one row, as the lower corners are not rounded.
        if (ABorder == bLeft || ABorder == bRight) {
            if (ABorders.Contains(bTop)) R.Top += 2;
            if (ABorders.Contains(bBottom)) R.Bottom -= 1;
        } else if (ABorder == bTop) {
            // With a top strip of {0, 0, 50, 1}, the line covers columns 1 to 48 and the two
            // corner pixels land at columns 0 and 49 in row 1. The pixel positions below are
            // worked out from the already shortened strip.
            ++R.Left;
            --R.Right;
            // Rounds the corners.
            ACanvas->SetPixels(R.Left - 1, R.Top + 1, clBtnHighlight);
            ACanvas->SetPixels(R.Right, R.Top + 1, clBtnHighlight);
        }
        // The light comes from the upper left, so with tabs in a row only the right side is in
        // shadow; a bottom strip keeps the highlight colour.
        if (ABorder == bRight) color = clBtnShadow;
    } else {
        // Here the left side is the rounded one. A strip of {0, 0, 1, 20} with both top and bottom
        // sides present shrinks to rows 2 to 17, and the corner pixels go to column 1 in rows 1
        // and 18. Without those sides it still gives up one row at each end.
        if (ABorder == bLeft) {
            R.Top += ABorders.Contains(bTop) ? 2 : 1;
            R.Bottom -= ABorders.Contains(bBottom) ? 2 : 1;
            ACanvas->SetPixels(R.Left + 1, R.Top - 1, clBtnHighlight);
            ACanvas->SetPixels(R.Left + 1, R.Bottom, clBtnHighlight);
        } else if ((ABorder == bTop || ABorder == bBottom) && ABorders.Contains(bLeft))
            ++R.Left;
        // For vertical tabs the shadow falls on the bottom side, not on the right one.
        if (ABorder == bBottom) color = clBtnShadow;
    }
    ACanvas->FillRect(R, color);
}

// Shared by Standard and Flat. The edge turns from raised to sunken when pressed; hot, default and
// disabled look like normal. The face is filled one pixel in so that it doesn't cover the edge,
// and the triangle comes last, blue while the filter is active.
void DrawClassicFilterDropDownButton(TcxCanvas* ACanvas, TRect R, TcxButtonState AState, bool AIsFilterActive) {
    ACanvas->DrawEdge(R, AState == cxbsPressed, AState == cxbsPressed);
    R = ClassicInset(R);
    ACanvas->FillRect(R, clBtnFace);
    TcxCustomLookAndFeelPainter::DrawDropDownTriangleShape(ACanvas, R, AIsFilterActive ? clBlue : clBtnText);
}

// The page area: the checkerboard of the page patterns, the darker one when pressed.
void DrawClassicScrollBarPage(TcxCanvas* ACanvas, const TRect& R, TcxButtonState AState) {
    // Without a pattern bitmap nothing is painted and the area keeps what was there. The pattern
    // is only borrowed here and is not freed.
    if (TBitmap* pattern = cxLookAndFeelPainterPagePattern(AState == cxbsPressed ? 1 : 0)) {
        ACanvas->FillRect(R, pattern);
        // The canvas brush outlives this call, so it is detached from the pattern and made solid
        // again; otherwise a later fill with the same brush could come out as a checkerboard.
        ACanvas->Brush()->SetBitmap(nullptr);
        ACanvas->Brush()->SetStyle(bsSolid);
    }
}

// An empty rectangle needs no drawing, and a disabled scroll bar shows no thumb. The line buttons
// and page areas of a disabled bar are still drawn. All three painters ask this before anything
// else.
bool IsClassicScrollBarPartHidden(const TRect& R, TcxScrollBarPart APart, TcxButtonState AState) {
    return IsRectEmpty(&R) || (APart == sbpThumbnail && AState == cxbsDisabled);
}

// Anything other than sbpLineUp counts as the far end, right or down, so the answer means
// something only for the two line buttons. Callers sort out the thumb and the page areas
// beforehand.
TcxArrowDirection ClassicScrollArrowDirection(bool AHorizontal, TcxScrollBarPart APart) {
    if (AHorizontal) return APart == sbpLineUp ? adLeft : adRight;
    return APart == sbpLineUp ? adUp : adDown;
}

// The outer frame in a colour pair, then one pixel in, the inner pair; a horizontal splitter
// frames rows, a vertical one columns, the frame growing along the splitter each time.
void DrawClassicSplitterLines(TcxCanvas* ACanvas, TRect& R, bool AIsHorizontal, TColor AFirst, TColor ALast) {
    // R is changed for the caller, so that a second call continues inside the first. For a
    // horizontal splitter of {0, 10, 100, 16} this paints rows 10 and 15 and leaves {-1, 11, 101,
    // 15}: one row less at the top and bottom, one column more at each end.
    if (AIsHorizontal) {
        ACanvas->FillRect(TRect{R.Left, R.Top, R.Right, R.Top + 1}, AFirst);
        ACanvas->FillRect(TRect{R.Left, R.Bottom - 1, R.Right, R.Bottom}, ALast);
        R = InflateRectSides(R, 1, -1, 1, -1);
    } else {
        // The same with the axes exchanged: the first and last columns are painted, and R gets
        // narrower and taller.
        ACanvas->FillRect(TRect{R.Left, R.Top, R.Left + 1, R.Bottom}, AFirst);
        ACanvas->FillRect(TRect{R.Right - 1, R.Top, R.Right, R.Bottom}, ALast);
        R = InflateRectSides(R, -1, 1, -1, 1);
    }
}

// An empty array draws nothing and leaves the pen alone. Otherwise the pen keeps AColor
// afterwards, which is why each line passes its own colour rather than relying on the last one.
void DrawClassicPolyline(TcxCanvas* ACanvas, const TPointArray& APoints, TColor AColor) {
    if (APoints.empty()) return;
    ACanvas->Pen()->SetColor(AColor);
    ACanvas->Polyline(APoints);
}

}  // namespace

// ---- Standard

String TcxStandardLookAndFeelPainter::LookAndFeelName() { return u"Standard"; }
TcxLookAndFeelStyle TcxStandardLookAndFeelPainter::LookAndFeelStyle() { return lfsStandard; }
TColor TcxStandardLookAndFeelPainter::DefaultSchedulerViewContentColor() { return clWindow; }
// Has to equal the number of one-pixel frames DrawBorder paints, here two; with a smaller number,
// content laid out by it would cover the inner frame.
Integer TcxStandardLookAndFeelPainter::BorderSize() { return 2; }

// A sunken border: both frames put the dark colour first and the light one second. The outer frame
// uses the softer shadow, and the inner one the deepest, which gives the classic recessed look.
void TcxStandardLookAndFeelPainter::DrawBorder(TcxCanvas* ACanvas, TRect R) {
    ACanvas->DrawComplexFrame(R, clBtnShadow, clBtnHighlight);
    ACanvas->DrawComplexFrame(ClassicInset(R), cl3DDkShadow, cl3DLight);
}

// A default button has an extra black ring outside the two relief frames, so it needs three
// pixels. Pressed stays at two, the black frame and the shadow frame in DrawButtonBorder. The
// scroll bar uses the cxbsNormal value to find the inside of its thumb.
Integer TcxStandardLookAndFeelPainter::ButtonBorderSize(TcxButtonState AState) { return AState == cxbsDefault ? 3 : 2; }
Integer TcxStandardLookAndFeelPainter::ButtonTextOffset() { return 1; }
Integer TcxStandardLookAndFeelPainter::ButtonTextShift() { return 1; }

void TcxStandardLookAndFeelPainter::DrawButtonBorder(TcxCanvas* ACanvas, TRect R, TcxButtonState AState) {
    // Pressed shows no relief: a black outline with a shadow frame inside it, the same colour on
    // all sides. It returns early, so a pressed button never gets the default ring in addition.
    if (AState == cxbsPressed) {
        ACanvas->FrameRect(R, clBlack);
        ACanvas->DrawComplexFrame(ClassicInset(R), clBtnShadow, clBtnShadow);
        return;
    }
    // The ring takes the outermost pixel and R moves in by one, so the two frames below are the
    // same for default and normal buttons, only one pixel further in.
    if (AState == cxbsDefault) {
        ACanvas->FrameRect(R, clBlack);
        R = ClassicInset(R);
    }
    ACanvas->DrawComplexFrame(R, clBtnHighlight, cl3DDkShadow);
    ACanvas->DrawComplexFrame(ClassicInset(R), cl3DLight, clBtnShadow);
}

void TcxStandardLookAndFeelPainter::DrawExpandButton(TcxCanvas* ACanvas, const TRect& R, bool AExpanded,
                                                     TColor AColor) {
    // The left and top get a single line, while the right and bottom get two, an outer one here
    // and an inner one on the inset rectangle. That makes the button lopsided by one pixel, which
    // the face has to allow for.
    ACanvas->DrawEdge(R, false, false, ClassicLeftTop);
    ACanvas->DrawEdge(R, false, true, ClassicRightBottom);
    TRect face = ClassicInset(R);
    ACanvas->DrawEdge(face, false, false, ClassicRightBottom);
    // Takes the second line on the right and bottom off the face. With the 12 pixel size from
    // ExpandButtonSize, the inset gives {1, 1, 11, 11} and this leaves {1, 1, 10, 10}: nine by
    // nine, an odd number, so the plus sign has a true middle pixel.
    --face.Right;
    --face.Bottom;
    // clDefault stands for the ordinary button face; any other colour is used as given.
    ACanvas->FillRect(face, AColor == clDefault ? clBtnFace : AColor);
    DrawPlusMinusSign(ACanvas, face, clBtnText, AExpanded);
    // Must stay last. Once the rectangle is out of the clip region, nothing more can be painted
    // there, so a row background filled afterwards leaves the button intact, but so would any
    // further drawing of the button itself.
    ACanvas->ExcludeClipRect(R);
}

// Standard has no drawing of its own for this button and borrows that of the Flat painter. If
// there is no painters manager, or it has no Flat painter, the common base drawing is used
// instead, so the button is drawn either way.
void TcxStandardLookAndFeelPainter::DrawGroupExpandButton(TcxCanvas* ACanvas, const TRect& R, bool AExpanded,
                                                          TcxButtonState AState) {
    TcxCustomLookAndFeelPainter* flat =
        cxLookAndFeelPaintersManager ? cxLookAndFeelPaintersManager->GetPainter(lfsFlat) : nullptr;
    if (flat)
        flat->DrawGroupExpandButton(ACanvas, R, AExpanded, AState);
    else
        TcxCustomLookAndFeelPainter::DrawGroupExpandButton(ACanvas, R, AExpanded, AState);
}

// DrawExpandButton spends three of these pixels on lines, one on the left or top and two opposite,
// and so keeps an odd face of nine. An even face would put the sign off centre.
Integer TcxStandardLookAndFeelPainter::ExpandButtonSize() { return 12; }
// Goes with the drawing code, which has no separate hot look: DrawButtonBorder treats hot like
// normal, and DrawScrollBarPart turns hot into normal.
bool TcxStandardLookAndFeelPainter::IsButtonHotTrack() { return false; }

// The set of borders is ignored: the edge is drawn on all four sides and neighbours merely change
// single pixels at the joints.
void TcxStandardLookAndFeelPainter::DrawHeaderBorder(TcxCanvas* ACanvas, const TRect& R, TcxNeighbors ANeighbors,
                                                     TcxBorders /*ABorders*/) {
    DrawClassicHeaderBorder(ACanvas, R, ANeighbors);
}

void TcxStandardLookAndFeelPainter::DrawHeaderControlSectionBorder(TcxCanvas* ACanvas, const TRect& R,
                                                                   TcxBorders ABorders, TcxButtonState AState) {
    // Pressed is a single flat frame, the other states are two frames deep.
    // HeaderControlSectionBorderSize gives 1 and 2 for the same cases, so the two methods have to
    // change together.
    if (AState == cxbsPressed) {
        ACanvas->DrawComplexFrame(R, clBtnShadow, clBtnShadow, ABorders);
        return;
    }
    ACanvas->DrawComplexFrame(R, clBtnHighlight, cl3DDkShadow, ABorders);
    // The inner frame is moved in on all four sides, even where ABorders leaves a side out. With
    // no left border, the inner lines therefore still begin one pixel in from the left.
    ACanvas->DrawComplexFrame(ClassicInset(R), cl3DLight, clBtnShadow, ABorders);
}

// One light and one dark colour make the mark look engraved; UltraFlat passes the same colour
// twice to get a plain one.
void TcxStandardLookAndFeelPainter::DrawSortingMark(TcxCanvas* ACanvas, const TRect& R, bool AAscendingSorting) {
    DrawSortingMarkShape(ACanvas, R, AAscendingSorting, clBtnHighlight, clBtnShadow);
}

void TcxStandardLookAndFeelPainter::DrawSummarySortingMark(TcxCanvas* ACanvas, const TRect& R,
                                                           bool AAscendingSorting) {
    DrawSummarySortingMarkShape(ACanvas, R, AAscendingSorting, clBtnHighlight, clBtnShadow);
}

Integer TcxStandardLookAndFeelPainter::HeaderBorderSize() { return 1; }
Integer TcxStandardLookAndFeelPainter::HeaderControlSectionBorderSize(TcxButtonState AState) {
    return AState == cxbsPressed ? 1 : 2;
}
TPoint TcxStandardLookAndFeelPainter::SortingMarkSize() { return TPoint{8, 7}; }
TPoint TcxStandardLookAndFeelPainter::SummarySortingMarkSize() { return TPoint{8, 8}; }
Integer TcxStandardLookAndFeelPainter::FooterBorderSize() { return 1; }
Integer TcxStandardLookAndFeelPainter::FooterCellBorderSize() { return 1; }
Integer TcxStandardLookAndFeelPainter::FooterCellOffset() { return 1; }
// The footer itself is raised and the cells in it are sunken, so the totals look set into the bar.
void TcxStandardLookAndFeelPainter::DrawFooterBorder(TcxCanvas* ACanvas, const TRect& R) {
    ACanvas->DrawEdge(R, false, false);
}
void TcxStandardLookAndFeelPainter::DrawFooterCellBorder(TcxCanvas* ACanvas, const TRect& R) {
    ACanvas->DrawEdge(R, true, true);
}

void TcxStandardLookAndFeelPainter::DrawFilterDropDownButton(TcxCanvas* ACanvas, TRect R, TcxButtonState AState,
                                                             bool AIsFilterActive) {
    DrawClassicFilterDropDownButton(ACanvas, R, AState, AIsFilterActive);
}

void TcxStandardLookAndFeelPainter::DrawTabBorder(TcxCanvas* ACanvas, TRect R, TcxBorder ABorder,
                                                  TcxBorders ABorders, bool AVertical) {
    DrawClassicTabBorder(ACanvas, R, ABorder, ABorders, AVertical);
}

// Draws a raised edge only on the sides asked for, one pixel thick to match TabBorderSize.
void TcxStandardLookAndFeelPainter::DrawTabsRoot(TcxCanvas* ACanvas, const TRect& R, TcxBorders ABorders,
                                                 bool /*AVertical*/) {
    ACanvas->DrawEdge(R, false, false, ABorders);
}

Integer TcxStandardLookAndFeelPainter::TabBorderSize(bool /*AVertical*/) { return 1; }

// Both variants are two pixels thick, so the area inside stays the same when a button goes down.
// Pressed, the outer frame is evenly dark and the inner one melts into the face; otherwise the
// pair gives a raised button.
void TcxStandardLookAndFeelPainter::DrawScrollButtonFrame(TcxCanvas* ACanvas, TRect R, bool APressedLineButton) {
    if (APressedLineButton) {
        ACanvas->DrawComplexFrame(R, clBtnShadow, clBtnShadow);
        ACanvas->DrawComplexFrame(ClassicInset(R), clBtnFace, clBtnFace);
    } else {
        ACanvas->DrawComplexFrame(R, clBtnFace, cl3DDkShadow);
        ACanvas->DrawComplexFrame(ClassicInset(R), clBtnHighlight, clBtnShadow);
    }
}

void TcxStandardLookAndFeelPainter::DrawScrollBarPart(TcxCanvas* ACanvas, bool AHorizontal, TRect R,
                                                      TcxScrollBarPart APart, TcxButtonState AState) {
    if (IsClassicScrollBarPartHidden(R, APart, AState)) return;
    // This style doesn't follow the mouse. Changing the state once here saves each part below from
    // having to deal with hot.
    if (AState == cxbsHot) AState = cxbsNormal;
    switch (APart) {
        case sbpPageUp:
        case sbpPageDown: DrawClassicScrollBarPage(ACanvas, R, AState); break;
        // The thumb is drawn raised even when pressed, because the frame is asked for with false.
        // The fill starts inside the two frame pixels so as not to wipe them out.
        case sbpThumbnail:
            DrawScrollButtonFrame(ACanvas, R, false);
            InflateRect(&R, -ButtonBorderSize(cxbsNormal), -ButtonBorderSize(cxbsNormal));
            ACanvas->FillRect(R, clBtnFace);
            break;
        case sbpLineUp:
        case sbpLineDown: {
            // Indexed by the arrow direction, so the order up, down, left, right has to agree with
            // the values of TcxArrowDirection. Reordering either one alone would turn the arrows
            // the wrong way.
            static constexpr UINT arrowFlags[] = {DFCS_SCROLLUP, DFCS_SCROLLDOWN, DFCS_SCROLLLEFT, DFCS_SCROLLRIGHT};
            const bool pressed = AState == cxbsPressed;
            UINT flags = arrowFlags[ClassicScrollArrowDirection(AHorizontal, APart)];
            if (AState == cxbsDisabled) flags |= DFCS_INACTIVE;
            if (pressed) flags |= DFCS_FLAT;
            TRect arrow = R;
            // The arrow moves one pixel right and down to follow the press, while R stays put for
            // the frame.
            if (pressed) OffsetRect(&arrow, 1, 1);
            DrawFrameControl(ACanvas->Handle(), &arrow, DFC_SCROLL, flags);
            // DrawFrameControl paints a whole button with a border of its own, and this frame
            // replaces that border. In the opposite order the system's border would cover ours.
            DrawScrollButtonFrame(ACanvas, R, pressed);
            break;
        }
        default: break;
    }
}

void TcxStandardLookAndFeelPainter::DrawMonthHeader(TcxCanvas* ACanvas, const TRect& ABounds, const String& AText,
                                                    TcxNeighbors ANeighbors, const TcxViewParams& AViewParams,
                                                    TcxArrowDirections AArrows, Integer /*ASideWidth*/,
                                                    const TcxDrawBackgroundEvent& AOnDrawBackground) {
    // Starts with all four sides and drops the one facing each neighbour. Where two months meet,
    // both leave out the black line and only their header edges touch.
    TcxBorders borders = cxBordersAll;
    if (ANeighbors.Contains(nRight)) borders = borders - TcxBorders{bRight};
    if (ANeighbors.Contains(nLeft)) borders = borders - TcxBorders{bLeft};
    ACanvas->FrameRect(ABounds, clBlack, 1, borders);
    // The header goes into what the black frame leaves free, and the same rectangle serves as its
    // text area.
    const TRect content = HeaderContentBounds(ABounds, borders);
    DrawHeader(ACanvas, content, content, ANeighbors, cxBordersAll, cxbsNormal, taCenter, vaCenter, false, false, AText,
               AViewParams.Font, AViewParams.TextColor, AViewParams.Color, AOnDrawBackground, false, false);
    // Drawn last, since the header paints a background that would cover the arrows, and measured
    // from the full bounds rather than from the content.
    DrawMonthHeaderArrows(ACanvas, ABounds, AArrows);
}

void TcxStandardLookAndFeelPainter::DrawSchedulerSplitterBorder(TcxCanvas* ACanvas, TRect R,
                                                                const TcxViewParams& AViewParams,
                                                                bool AIsHorizontal) {
    // Each call leaves R inside the frame it has drawn, so the order of the two calls decides
    // which pair is outside. A horizontal splitter with rows 10 to 15 gets rows 10 and 15 here,
    // rows 11 and 14 from the next call, and rows 12 and 13 from the final fill.
    DrawClassicSplitterLines(ACanvas, R, AIsHorizontal, clBtnFace, cl3DDkShadow);
    DrawClassicSplitterLines(ACanvas, R, AIsHorizontal, clBtnHighlight, clBtnShadow);
    ACanvas->FillRect(R, AViewParams);
}

void TcxStandardLookAndFeelPainter::DrawGroupBoxFrame(TcxCanvas* ACanvas, TRect R, bool /*AEnabled*/,
                                                      TcxGroupBoxCaptionPosition /*ACaptionPosition*/,
                                                      TcxBorders ABorders) {
    // Etched: the highlight frame one pixel down and right shows only where the shadow is not.
    R = InflateRectSides(R, 0, 0, -1, -1);
    ACanvas->FrameRect(R, clBtnShadow, 1, ABorders, true);
    // A box of {0, 0, 100, 50} has its shadow frame at {0, 0, 99, 49}, and the shift brings the
    // highlight frame to {1, 1, 100, 50}. Having shrunk R first, the pair together fills the box
    // and doesn't reach outside it.
    OffsetRect(&R, 1, 1);
    ACanvas->FrameRect(R, clBtnHighlight, 1, ABorders, true);
}

// Two nested sunken edges, whatever the state; the caller has to show hot or disabled through what
// it paints inside them.
void TcxStandardLookAndFeelPainter::DrawCheckBorder(TcxCanvas* ACanvas, TRect R, TcxButtonState /*AState*/) {
    ACanvas->DrawEdge(R, true, false);
    ACanvas->DrawEdge(ClassicInset(R), true, true);
}

// The same four colours in the same order as DrawBorder, so the track looks recessed just as an
// edit box does.
void TcxStandardLookAndFeelPainter::DrawTrackBarTrackBounds(TcxCanvas* ACanvas, const TRect& ARect) {
    ACanvas->DrawComplexFrame(ARect, clBtnShadow, clBtnHighlight);
    ACanvas->DrawComplexFrame(ClassicInset(ARect), cl3DDkShadow, cl3DLight);
}

// The lines are drawn from light to dark, so where two of them share a point, the darker one wins.
// An empty line is simply skipped.
void TcxStandardLookAndFeelPainter::DrawTrackBarThumbBorderUpDown(TcxCanvas* ACanvas,
                                                                  const TPointArray& ALightPolyLine,
                                                                  const TPointArray& AShadowPolyLine,
                                                                  const TPointArray& ADarkPolyLine) {
    DrawClassicPolyline(ACanvas, ALightPolyLine, clBtnHighlight);
    DrawClassicPolyline(ACanvas, AShadowPolyLine, clBtnShadow);
    DrawClassicPolyline(ACanvas, ADarkPolyLine, cl3DDkShadow);
}

// For a thumb without a point the outline is a plain rectangle, with the same raised relief as a
// normal button.
void TcxStandardLookAndFeelPainter::DrawTrackBarThumbBorderBoth(TcxCanvas* ACanvas, const TRect& ARect) {
    ACanvas->DrawComplexFrame(ARect, clBtnHighlight, cl3DDkShadow);
    ACanvas->DrawComplexFrame(ClassicInset(ARect), cl3DLight, clBtnShadow);
}

// Only an active button gets a frame: raised when hot or focused, sunken when pressed. In the
// normal and disabled states nothing is painted and the edit's own background stays visible. The
// position in the row makes no difference here.
void TcxStandardLookAndFeelPainter::DrawBreadcrumbEditButton(TcxCanvas* ACanvas, const TRect& ARect,
                                                             TdxBreadcrumbEditButtonState AState, bool /*AIsFirst*/,
                                                             bool /*AIsLast*/) {
    if (IsRectEmpty(&ARect)) return;
    if (AState == dxbcbsPressed)
        ACanvas->DrawComplexFrame(ARect, clBtnShadow, clBtnHighlight);
    else if (AState == dxbcbsFocused || AState == dxbcbsHot)
        ACanvas->DrawComplexFrame(ARect, clBtnHighlight, clBtnShadow);
}

// ---- Flat

String TcxFlatLookAndFeelPainter::LookAndFeelName() { return u"Flat"; }
TcxLookAndFeelStyle TcxFlatLookAndFeelPainter::LookAndFeelStyle() { return lfsFlat; }
// One pixel, for the single edge that DrawBorder paints.
Integer TcxFlatLookAndFeelPainter::BorderSize() { return 1; }
Integer TcxFlatLookAndFeelPainter::SeparatorSize() { return 2; }
void TcxFlatLookAndFeelPainter::DrawBorder(TcxCanvas* ACanvas, TRect R) { ACanvas->DrawEdge(R, true, true); }
// One pixel of relief, and one more for the black ring of a default button.
Integer TcxFlatLookAndFeelPainter::ButtonBorderSize(TcxButtonState AState) { return AState == cxbsDefault ? 2 : 1; }
Integer TcxFlatLookAndFeelPainter::ButtonTextOffset() { return 1; }
Integer TcxFlatLookAndFeelPainter::ButtonTextShift() { return 1; }

// Uses one frame where Standard has two. Pressed exchanges the light and dark colours and returns
// before the default ring could be added, so its border is one pixel wide, as ButtonBorderSize
// says.
void TcxFlatLookAndFeelPainter::DrawButtonBorder(TcxCanvas* ACanvas, TRect R, TcxButtonState AState) {
    if (AState == cxbsPressed) {
        ACanvas->DrawComplexFrame(R, clBtnShadow, clBtnHighlight);
        return;
    }
    if (AState == cxbsDefault) {
        ACanvas->FrameRect(R, clBlack);
        R = ClassicInset(R);
    }
    ACanvas->DrawComplexFrame(R, clBtnHighlight, clBtnShadow);
}

// The box is an ordinary Flat button with an empty caption, so it follows any change to the button
// drawing. As in the other styles, the clip exclusion comes after the sign and protects the
// finished box from later painting.
void TcxFlatLookAndFeelPainter::DrawExpandButton(TcxCanvas* ACanvas, const TRect& R, bool AExpanded,
                                                 TColor AColor) {
    DrawButton(ACanvas, R, String(), cxbsNormal, true, AColor, clDefault, false, false);
    DrawPlusMinusSign(ACanvas, ClassicInset(R), clBtnText, AExpanded);
    ACanvas->ExcludeClipRect(R);
}

// One less than in Standard, because the border here is one pixel on each side. The inside is
// again nine by nine, {1, 1, 10, 10} in a box of 11, and the sign can sit in the exact middle.
Integer TcxFlatLookAndFeelPainter::ExpandButtonSize() { return 11; }
bool TcxFlatLookAndFeelPainter::IsButtonHotTrack() { return false; }

// Same drawing as in Standard: neighbours matter, the set of borders doesn't.
void TcxFlatLookAndFeelPainter::DrawHeaderBorder(TcxCanvas* ACanvas, const TRect& R, TcxNeighbors ANeighbors,
                                                 TcxBorders /*ABorders*/) {
    DrawClassicHeaderBorder(ACanvas, R, ANeighbors);
}

// Pressed only exchanges the two colours, so the thickness doesn't depend on the state, unlike in
// Standard.
void TcxFlatLookAndFeelPainter::DrawHeaderControlSectionBorder(TcxCanvas* ACanvas, const TRect& R,
                                                               TcxBorders ABorders, TcxButtonState AState) {
    if (AState == cxbsPressed)
        ACanvas->DrawComplexFrame(R, clBtnShadow, clBtnHighlight, ABorders);
    else
        ACanvas->DrawComplexFrame(R, clBtnHighlight, clBtnShadow, ABorders);
}

void TcxFlatLookAndFeelPainter::DrawSortingMark(TcxCanvas* ACanvas, const TRect& R, bool AAscendingSorting) {
    DrawSortingMarkShape(ACanvas, R, AAscendingSorting, clBtnHighlight, clBtnShadow);
}

void TcxFlatLookAndFeelPainter::DrawSummarySortingMark(TcxCanvas* ACanvas, const TRect& R, bool AAscendingSorting) {
    DrawSummarySortingMarkShape(ACanvas, R, AAscendingSorting, clBtnHighlight, clBtnShadow);
}

Integer TcxFlatLookAndFeelPainter::HeaderBorderSize() { return 1; }
TPoint TcxFlatLookAndFeelPainter::SortingMarkSize() { return TPoint{8, 7}; }
TPoint TcxFlatLookAndFeelPainter::SummarySortingMarkSize() { return TPoint{8, 8}; }
Integer TcxFlatLookAndFeelPainter::FooterBorderSize() { return 1; }
Integer TcxFlatLookAndFeelPainter::FooterCellBorderSize() { return 1; }
Integer TcxFlatLookAndFeelPainter::FooterCellOffset() { return 1; }
// Raised bar with sunken cells, as in Standard; HeaderBorderSize and the two footer sizes are 1
// because each of these edges is a single pixel.
void TcxFlatLookAndFeelPainter::DrawFooterBorder(TcxCanvas* ACanvas, const TRect& R) {
    ACanvas->DrawEdge(R, false, false);
}
void TcxFlatLookAndFeelPainter::DrawFooterCellBorder(TcxCanvas* ACanvas, const TRect& R) {
    ACanvas->DrawEdge(R, true, true);
}

void TcxFlatLookAndFeelPainter::DrawFilterDropDownButton(TcxCanvas* ACanvas, TRect R, TcxButtonState AState,
                                                         bool AIsFilterActive) {
    DrawClassicFilterDropDownButton(ACanvas, R, AState, AIsFilterActive);
}

void TcxFlatLookAndFeelPainter::DrawTabBorder(TcxCanvas* ACanvas, TRect R, TcxBorder ABorder, TcxBorders ABorders,
                                              bool AVertical) {
    DrawClassicTabBorder(ACanvas, R, ABorder, ABorders, AVertical);
}

void TcxFlatLookAndFeelPainter::DrawTabsRoot(TcxCanvas* ACanvas, const TRect& R, TcxBorders ABorders,
                                             bool /*AVertical*/) {
    ACanvas->DrawEdge(R, false, false, ABorders);
}

Integer TcxFlatLookAndFeelPainter::TabBorderSize(bool /*AVertical*/) { return 1; }

void TcxFlatLookAndFeelPainter::DrawScrollBarPart(TcxCanvas* ACanvas, bool AHorizontal, TRect R,
                                                  TcxScrollBarPart APart, TcxButtonState AState) {
    if (IsClassicScrollBarPartHidden(R, APart, AState)) return;
    // Has to come before the parts are drawn, since the state is handed on to DrawButton and to
    // the arrow, which would otherwise see hot.
    if (AState == cxbsHot) AState = cxbsNormal;
    if (APart == sbpPageUp || APart == sbpPageDown) {
        DrawClassicScrollBarPage(ACanvas, R, AState);
        return;
    }
    // Lets through only the thumb and the two line buttons. Any other part is left unpainted, like
    // the default case in Standard.
    if (APart != sbpThumbnail && APart != sbpLineUp && APart != sbpLineDown) return;
    // Thumb and line buttons are the same empty button. The state goes along with it, so a pressed
    // thumb looks pressed here, whereas in Standard it stays raised.
    DrawButton(ACanvas, R, String(), AState, true, clDefault, clDefault, false, false);
    // The arrow gets the area inside the border. The normal size is used for each state, so
    // pressing doesn't change the space the arrow is fitted into.
    InflateRect(&R, -ButtonBorderSize(cxbsNormal), -ButtonBorderSize(cxbsNormal));
    if (APart != sbpThumbnail) DrawScrollBarArrow(ACanvas, R, AState, ClassicScrollArrowDirection(AHorizontal, APart));
}

// A single pass of lines is enough for the lighter look: of rows 10 to 15, rows 10 and 15 become
// lines and the four between them are filled with the view's colours.
void TcxFlatLookAndFeelPainter::DrawSchedulerSplitterBorder(TcxCanvas* ACanvas, TRect R,
                                                            const TcxViewParams& AViewParams, bool AIsHorizontal) {
    DrawClassicSplitterLines(ACanvas, R, AIsHorizontal, clBtnHighlight, clBtnShadow);
    ACanvas->FillRect(R, AViewParams);
}

void TcxFlatLookAndFeelPainter::DrawGroupBoxFrame(TcxCanvas* ACanvas, TRect R, bool /*AEnabled*/,
                                                  TcxGroupBoxCaptionPosition /*ACaptionPosition*/,
                                                  TcxBorders ABorders) {
    // Two complete frames, one inside the other: dark outside and light one pixel in, on each side
    // asked for. Standard shifts its second frame diagonally instead.
    ACanvas->FrameRect(R, clBtnShadow, 1, ABorders, true);
    ACanvas->FrameRect(ClassicInset(R), clBtnHighlight, 1, ABorders, true);
}

void TcxFlatLookAndFeelPainter::DrawCheckBorder(TcxCanvas* ACanvas, TRect R, TcxButtonState AState) {
    ACanvas->DrawEdge(R, true, true);
    // Fills the ring between the edge and the inside in the colour of the inside, so the border
    // takes up two pixels as in Standard although only one shows as an edge. The method isn't told
    // whether the box is checked, so the colour is asked for with cbsChecked.
    ACanvas->FrameRect(ClassicInset(R), CheckButtonColor(AState, cbsChecked));
}

void TcxFlatLookAndFeelPainter::DrawTrackBarTrackBounds(TcxCanvas* ACanvas, const TRect& ARect) {
    ACanvas->DrawComplexFrame(ARect, clBtnShadow, clBtnHighlight);
    // The inner frame is in the face colour, so it can't be seen but still covers the second pixel
    // that Standard uses for its inner relief.
    ACanvas->DrawComplexFrame(ClassicInset(ARect), clBtnFace, clBtnFace);
}

// Only two of the three lines are used: the dark one is drawn in the softer shadow colour and the
// one meant for the shadow is left out, which gives a thumb outline one pixel deep.
void TcxFlatLookAndFeelPainter::DrawTrackBarThumbBorderUpDown(TcxCanvas* ACanvas, const TPointArray& ALightPolyLine,
                                                              const TPointArray& /*AShadowPolyLine*/,
                                                              const TPointArray& ADarkPolyLine) {
    DrawClassicPolyline(ACanvas, ALightPolyLine, clBtnHighlight);
    DrawClassicPolyline(ACanvas, ADarkPolyLine, clBtnShadow);
}

void TcxFlatLookAndFeelPainter::DrawTrackBarThumbBorderBoth(TcxCanvas* ACanvas, const TRect& ARect) {
    ACanvas->DrawComplexFrame(ARect, clBtnHighlight, clBtnShadow);
}

// R is changed for the caller: the last row becomes a dividing line and is then cut off, so the
// date text is laid out above it. A header of 20 rows comes back with 19. The line must be painted
// after the fill, which covers that row too.
void TcxFlatLookAndFeelPainter::DrawDateNavigatorDateHeader(TcxCanvas* ACanvas, TRect& R) {
    ACanvas->FillRect(R, DefaultDateNavigatorHeaderColor());
    ACanvas->FillRect(TRect{R.Left, R.Bottom - 1, R.Right, R.Bottom}, clBtnFace);
    --R.Bottom;
}

// Only the highlighted colour is special to this style; the usual one is left to the base class.
TColor TcxFlatLookAndFeelPainter::GetSplitterOuterColor(bool AHighlighted) {
    return AHighlighted ? cl3DDkShadow : TcxCustomLookAndFeelPainter::GetSplitterOuterColor(AHighlighted);
}

// ---- UltraFlat

String TcxUltraFlatLookAndFeelPainter::LookAndFeelName() { return u"UltraFlat"; }
TcxLookAndFeelStyle TcxUltraFlatLookAndFeelPainter::LookAndFeelStyle() { return lfsUltraFlat; }

// The frame colour of the filter button. Ordinary buttons don't use it: DrawButtonBorder chooses
// its own colours, with a darker line for normal.
TColor TcxUltraFlatLookAndFeelPainter::ButtonBorderColor(TcxButtonState AState) {
    return AState == cxbsNormal ? clBtnShadow : clHighlight;
}

// Fills the button with the colour of the matching ordinary button state, then frames it on the
// given sides. The fill happens in each state, even when there is no frame, so callers that want
// the background kept must not call this at all.
void TcxUltraFlatLookAndFeelPainter::DrawBreadcrumbEditButtonFrame(TcxCanvas* ACanvas, const TRect& R,
                                                                   TcxBorders ABorders,
                                                                   TdxBreadcrumbEditButtonState AState) {
    ACanvas->FillRect(R, ButtonColor(BreadcrumbButtonStateOf(AState)));
    // Indexed directly by the state, so there must be one entry for each value of
    // TdxBreadcrumbEditButtonState, in its order; a further state without an entry would read past
    // the end. clNone means no frame.
    static constexpr TColor frameColors[] = {clNone, clBtnShadow, clHighlight, clHighlight, clNone};
    const TColor frame = frameColors[AState];
    if (frame != clNone) ACanvas->FrameRect(R, frame, 1, ABorders);
}

TColor TcxUltraFlatLookAndFeelPainter::BorderColor() { return clBtnShadow; }
TColor TcxUltraFlatLookAndFeelPainter::BorderDarkColor() { return clBtnText; }
TColor TcxUltraFlatLookAndFeelPainter::BorderHighlightColor() { return clHighlight; }

void TcxUltraFlatLookAndFeelPainter::DrawSchedulerNavigationButtonContent(TcxCanvas* ACanvas, const TRect& ARect,
                                                                          TcxButtonState AState, bool AIsNextButton,
                                                                          const TRect& AArrowRect) {
    ACanvas->FillRect(ARect, clBtnFace);
    // One side stays open: the right one on the next button and the left one on the previous
    // button. The two are thus mirror images of each other.
    const TcxBorders sides = AIsNextButton ? TcxBorders{bLeft, bTop, bBottom} : TcxBorders{bTop, bRight, bBottom};
    // Hot takes the lighter of the two colours here, the other states the dark one. The arrow
    // follows separately through ButtonSymbolColor, so a pressed button gets the arrow colour for
    // text on a selection.
    ACanvas->FrameRect(ARect, AState == cxbsHot ? BorderColor() : BorderDarkColor(), 1, sides);
    DrawSchedulerNavigationButtonArrow(ACanvas, AArrowRect, AIsNextButton, ButtonSymbolColor(AState, clDefault));
}

TColor TcxUltraFlatLookAndFeelPainter::DefaultSchedulerBorderColor() { return clBtnShadow; }
Integer TcxUltraFlatLookAndFeelPainter::BorderSize() { return 1; }
void TcxUltraFlatLookAndFeelPainter::DrawBorder(TcxCanvas* ACanvas, TRect R) { ACanvas->FrameRect(R, clBtnShadow); }
// The whole rectangle is the line, so its direction doesn't matter; the caller's rectangle sets
// the thickness.
void TcxUltraFlatLookAndFeelPainter::DoDrawSeparator(TcxCanvas* ACanvas, TRect R, bool /*AIsVertical*/) {
    ACanvas->FillRect(R, clBtnShadow);
}
// A default button has two nested frames in DrawButtonBorder and the others have one, so the
// numbers have to follow that method.
Integer TcxUltraFlatLookAndFeelPainter::ButtonBorderSize(TcxButtonState AState) {
    return AState == cxbsDefault ? 2 : 1;
}

// The fill behind the filter button, header sections, navigator buttons and breadcrumb buttons, so
// a change here shows in all of them. Default and disabled share the plain button face with
// normal.
TColor TcxUltraFlatLookAndFeelPainter::ButtonColor(TcxButtonState AState) {
    if (AState == cxbsHot) return GetLightPressedSelectionColor();
    if (AState == cxbsPressed) return GetLightSelectionColor();
    return clBtnFace;
}

TRect TcxUltraFlatLookAndFeelPainter::ButtonFocusRect(TcxCanvas* /*ACanvas*/, TRect R) { return InsetFocusRect(R, 3); }

// Pressed overrides even a colour the caller asked for, so that the symbol stands out from the
// pressed fill. In the other states ADefaultColor goes on to the base class.
TColor TcxUltraFlatLookAndFeelPainter::ButtonSymbolColor(TcxButtonState AState, TColor ADefaultColor) {
    if (AState == cxbsPressed) return clHighlightText;
    return TcxCustomLookAndFeelPainter::ButtonSymbolColor(AState, ADefaultColor);
}

Integer TcxUltraFlatLookAndFeelPainter::ButtonTextOffset() { return 2; }
Integer TcxUltraFlatLookAndFeelPainter::ButtonTextShift() { return 0; }
// Answers normal for whatever state comes in, so code that picks a symbol by this answer sees no
// difference between them. Pressing shows through colours instead, and the text shift is 0 as
// well.
TcxButtonState TcxUltraFlatLookAndFeelPainter::ButtonSymbolState(TcxButtonState /*AState*/) { return cxbsNormal; }

void TcxUltraFlatLookAndFeelPainter::DrawButtonBorder(TcxCanvas* ACanvas, TRect R, TcxButtonState AState) {
    // A default button gets its thicker outline from two frames of the same colour, and returns
    // before the single frame that the other states share.
    if (AState == cxbsDefault) {
        ACanvas->FrameRect(R, clWindowFrame);
        ACanvas->FrameRect(ClassicInset(R), clWindowFrame);
        return;
    }
    // Hot and pressed both end at the highlight colour; what tells them apart is the fill from
    // ButtonColor. Default can't get here, having returned above.
    const TColor color = AState == cxbsNormal ? clBtnText : AState == cxbsDisabled ? clBtnShadow : clHighlight;
    ACanvas->FrameRect(R, color);
}

// One even frame on all sides, so a single inset gives the face and there is no correction on the
// right and bottom as in Standard. The clip exclusion again has to be the last step.
void TcxUltraFlatLookAndFeelPainter::DrawExpandButton(TcxCanvas* ACanvas, const TRect& R, bool AExpanded,
                                                      TColor AColor) {
    ACanvas->FrameRect(R, clBtnShadow);
    const TRect face = ClassicInset(R);
    ACanvas->FillRect(face, AColor == clDefault ? clBtnFace : AColor);
    DrawPlusMinusSign(ACanvas, face, clBtnText, AExpanded);
    ACanvas->ExcludeClipRect(R);
}

void TcxUltraFlatLookAndFeelPainter::DrawHeaderEx(TcxCanvas* ACanvas, const TRect& ABounds,
                                                  const TRect& ATextAreaBounds, TcxNeighbors ANeighbors,
                                                  TcxBorders ABorders, TcxButtonState AState,
                                                  TAlignment AAlignmentHorz, TcxAlignmentVert AAlignmentVert,
                                                  bool AMultiLine, bool AShowEndEllipsis, const String& AText,
                                                  TFont* AFont, TColor ATextColor, TColor ABkColor,
                                                  const TcxDrawBackgroundEvent& AOnDrawBackground) {
    // The content paints the background, so it goes first and the border lines are laid over it.
    // The text area is moved in by one pixel to keep the text clear of those lines.
    DrawContent(ACanvas, ABounds, ClassicInset(ATextAreaBounds), AState, AAlignmentHorz, AAlignmentVert, AMultiLine,
                AShowEndEllipsis, AText, AFont, ATextColor, ABkColor, AOnDrawBackground, false);
    DrawHeaderBorder(ACanvas, ClassicInset(ABounds), ANeighbors, ABorders);
}

void TcxUltraFlatLookAndFeelPainter::DrawHeaderBorder(TcxCanvas* ACanvas, const TRect& R,
                                                      TcxNeighbors /*ANeighbors*/, TcxBorders ABorders) {
    // The right and bottom lines are drawn even if ABorders doesn't name them; left and top only
    // on request. Together with HeaderBorders this gives one line between two cells: a cell with a
    // left neighbour leaves its left side out and relies on the neighbour's right line.
    TcxBorders sides{bRight, bBottom};
    if (ABorders.Contains(bLeft)) sides = sides + TcxBorders{bLeft};
    if (ABorders.Contains(bTop)) sides = sides + TcxBorders{bTop};
    ACanvas->FrameRect(R, clBtnText, 1, sides);
}

void TcxUltraFlatLookAndFeelPainter::DrawHeaderControlSectionBorder(TcxCanvas* ACanvas, const TRect& R,
                                                                    TcxBorders ABorders, TcxButtonState AState) {
    ACanvas->FrameRect(R, AState == cxbsDisabled ? clBtnShadow : clBlack, 1, ABorders);
}

void TcxUltraFlatLookAndFeelPainter::DrawHeaderControlSectionContent(
    TcxCanvas* ACanvas, const TRect& ABounds, const TRect& ATextAreaBounds, TcxButtonState AState,
    TAlignment AAlignmentHorz, TcxAlignmentVert AAlignmentVert, bool AMultiLine, bool AShowEndEllipsis,
    const String& AText, TFont* AFont, TColor ATextColor, TColor ABkColor) {
    // Hot, pressed and disabled replace the background the caller passed; only normal and default
    // sections show ABkColor.
    const bool stateColored = AState == cxbsHot || AState == cxbsPressed || AState == cxbsDisabled;
    ACanvas->FillRect(ABounds, stateColored ? ButtonColor(AState) : ABkColor);
    ACanvas->Font()->SetColor(ATextColor);
    DrawHeaderControlSectionText(ACanvas, ATextAreaBounds, AState, AAlignmentHorz, AAlignmentVert, AMultiLine,
                                 AShowEndEllipsis, AText, AFont, ATextColor);
}

// The same colour for both parts of the mark removes the engraved look, in keeping with the flat
// headers.
void TcxUltraFlatLookAndFeelPainter::DrawSortingMark(TcxCanvas* ACanvas, const TRect& R, bool AAscendingSorting) {
    DrawSortingMarkShape(ACanvas, R, AAscendingSorting, clBtnShadow, clBtnShadow);
}

void TcxUltraFlatLookAndFeelPainter::DrawSummarySortingMark(TcxCanvas* ACanvas, const TRect& R,
                                                            bool AAscendingSorting) {
    DrawSummarySortingMarkShape(ACanvas, R, AAscendingSorting, clBtnShadow, clBtnShadow);
}

// Leaves out the sides that a neighbour to the left or above has already drawn: a cell in the
// middle of a grid keeps only its right and bottom. Neighbours to the right or below change
// nothing, because the line on that side is this cell's own.
TcxBorders TcxUltraFlatLookAndFeelPainter::HeaderBorders(TcxNeighbors ANeighbors) {
    TcxBorders borders = cxBordersAll;
    if (ANeighbors.Contains(nLeft)) borders = borders - TcxBorders{bLeft};
    if (ANeighbors.Contains(nTop)) borders = borders - TcxBorders{bTop};
    return borders;
}

Integer TcxUltraFlatLookAndFeelPainter::HeaderBorderSize() { return 1; }
TPoint TcxUltraFlatLookAndFeelPainter::SortingMarkSize() { return TPoint{7, 8}; }
TPoint TcxUltraFlatLookAndFeelPainter::SummarySortingMarkSize() { return TPoint{7, 9}; }
Integer TcxUltraFlatLookAndFeelPainter::GridBordersOverlapSize() { return 1; }
// The same set that DrawFooterBorder passes on. If one changes, the other has to follow, or the
// space kept for lines no longer fits the lines drawn.
TcxBorders TcxUltraFlatLookAndFeelPainter::FooterBorders() { return TcxBorders{bRight, bBottom}; }
Integer TcxUltraFlatLookAndFeelPainter::FooterBorderSize() { return 1; }
Integer TcxUltraFlatLookAndFeelPainter::FooterCellBorderSize() { return 1; }
Integer TcxUltraFlatLookAndFeelPainter::FooterCellOffset() { return 2; }

void TcxUltraFlatLookAndFeelPainter::DrawFooterBorder(TcxCanvas* ACanvas, const TRect& R) {
    DrawFooterBorderEx(ACanvas, R, TcxBorders{bRight, bBottom});
}

// The thickness comes from FooterSeparatorSize, not from FooterBorderSize, so the two have to
// agree for the footer's layout to match its lines.
void TcxUltraFlatLookAndFeelPainter::DrawFooterBorderEx(TcxCanvas* ACanvas, const TRect& R, TcxBorders ABorders) {
    ACanvas->FrameRect(R, FooterSeparatorColor(), FooterSeparatorSize(), ABorders);
}

void TcxUltraFlatLookAndFeelPainter::DrawFooterCellBorder(TcxCanvas* ACanvas, const TRect& R) {
    ACanvas->FrameRect(R, FooterSeparatorColor());
}

void TcxUltraFlatLookAndFeelPainter::DrawFilterDropDownButton(TcxCanvas* ACanvas, TRect R, TcxButtonState AState,
                                                              bool AIsFilterActive) {
    // The frame follows the state through its colour, not through relief. The rectangle is then
    // moved in so the fill can't cover the frame, and the triangle goes on top. Blue for an active
    // filter takes precedence over the symbol colour, even when pressed.
    ACanvas->FrameRect(R, ButtonBorderColor(AState));
    R = ClassicInset(R);
    ACanvas->FillRect(R, ButtonColor(AState));
    DrawDropDownTriangle(ACanvas, R, AIsFilterActive ? clBlue : ButtonSymbolColor(AState, clDefault));
}

// Keeps the common size and adds one row, so a change in the base class carries over.
TPoint TcxUltraFlatLookAndFeelPainter::FilterCloseButtonSize() {
    TPoint size = TcxCustomLookAndFeelPainter::FilterCloseButtonSize();
    ++size.Y;
    return size;
}

void TcxUltraFlatLookAndFeelPainter::DrawTabBorder(TcxCanvas* ACanvas, TRect R, TcxBorder ABorder,
                                                   TcxBorders /*ABorders*/, bool AVertical) {
    // One side is darker to hint at depth: the bottom for vertical tabs, the right for horizontal
    // ones. The dark right strip ends one pixel early, so a strip with rows 0 to 19 is painted
    // down to row 18. Corners aren't rounded, so the other borders needn't be known.
    const bool dark = AVertical ? ABorder == bBottom : ABorder == bRight;
    if (dark && !AVertical) R.Bottom -= TabBorderSize(AVertical);
    ACanvas->FillRect(R, dark ? BorderDarkColor() : BorderColor());
}

// Takes colour and thickness from the same methods as the tabs, so the line under them joins up
// with their sides.
void TcxUltraFlatLookAndFeelPainter::DrawTabsRoot(TcxCanvas* ACanvas, const TRect& R, TcxBorders ABorders,
                                                  bool AVertical) {
    ACanvas->FrameRect(R, BorderColor(), TabBorderSize(AVertical), ABorders);
}

Integer TcxUltraFlatLookAndFeelPainter::TabBorderSize(bool /*AVertical*/) { return 1; }

void TcxUltraFlatLookAndFeelPainter::DrawScrollBarPart(TcxCanvas* ACanvas, bool AHorizontal, TRect R,
                                                       TcxScrollBarPart APart, TcxButtonState AState) {
    // Hot stays hot: this style tracks the mouse.
    if (IsClassicScrollBarPartHidden(R, APart, AState)) return;
    if (APart == sbpPageUp || APart == sbpPageDown) {
        DrawClassicScrollBarPage(ACanvas, R, AState);
        return;
    }
    if (APart != sbpThumbnail && APart != sbpLineUp && APart != sbpLineDown) return;
    // The button draws its own state, hot included, so no state is changed beforehand as in the
    // other two painters.
    DrawButton(ACanvas, R, String(), AState, true, clDefault, clDefault, false, false);
    // Here the arrow is given the full rectangle; Flat takes the button border off first.
    if (APart != sbpThumbnail) DrawScrollBarArrow(ACanvas, R, AState, ClassicScrollArrowDirection(AHorizontal, APart));
}

// The argument that other calls in these painters give as plain true depends on the state here and
// holds only for hot and pressed, so the button lies quietly in its bar until the mouse is on it.
void TcxUltraFlatLookAndFeelPainter::DrawSchedulerNavigatorButton(TcxCanvas* ACanvas, TRect R, TcxButtonState AState) {
    DrawButton(ACanvas, R, String(), AState, AState == cxbsHot || AState == cxbsPressed, clDefault, clDefault, false,
               false);
}

void TcxUltraFlatLookAndFeelPainter::DrawSchedulerSplitterBorder(TcxCanvas* ACanvas, TRect R,
                                                                 const TcxViewParams& AViewParams,
                                                                 bool AIsHorizontal) {
    // Both lines have the same colour, so there is no light or dark side and one pass is enough.
    // The rest is filled with the view's colours, from the rectangle the call has narrowed.
    DrawClassicSplitterLines(ACanvas, R, AIsHorizontal, DefaultSchedulerBorderColor(), DefaultSchedulerBorderColor());
    ACanvas->FillRect(R, AViewParams);
}

// An enabled box is framed in the highlight colour and a disabled one in the shadow colour; there
// is one frame, with no etching.
void TcxUltraFlatLookAndFeelPainter::DrawGroupBoxFrame(TcxCanvas* ACanvas, TRect R, bool AEnabled,
                                                       TcxGroupBoxCaptionPosition /*ACaptionPosition*/,
                                                       TcxBorders ABorders) {
    ACanvas->FrameRect(R, AEnabled ? clHighlight : clBtnShadow, 1, ABorders, true);
}

void TcxUltraFlatLookAndFeelPainter::DrawCheckBorder(TcxCanvas* ACanvas, TRect R, TcxButtonState AState) {
    ACanvas->FrameRect(R, clBtnText);
    // As in Flat, a second ring in the colour of the inside keeps the border two pixels wide while
    // only the outer line can be seen.
    ACanvas->FrameRect(ClassicInset(R), CheckButtonColor(AState, cbsChecked));
}

// Differs from ButtonColor only for normal, where the inside is the window colour as in an edit
// box; default and disabled fall through to the button face.
TColor TcxUltraFlatLookAndFeelPainter::RadioButtonBodyColor(TcxButtonState AState) {
    switch (AState) {
        case cxbsNormal: return clWindow;
        case cxbsHot: return GetLightPressedSelectionColor();
        case cxbsPressed: return GetLightSelectionColor();
        default: return clBtnFace;
    }
}

void TcxUltraFlatLookAndFeelPainter::DrawTrackBarTrackBounds(TcxCanvas* ACanvas, const TRect& ARect) {
    ACanvas->FrameRect(ARect, clWindowText);
}

// The outline needs no light side, so both lines have one colour and the one for the shadow is
// left out. Two calls remain because the outline arrives in separate pieces.
void TcxUltraFlatLookAndFeelPainter::DrawTrackBarThumbBorderUpDown(TcxCanvas* ACanvas,
                                                                   const TPointArray& ALightPolyLine,
                                                                   const TPointArray& /*AShadowPolyLine*/,
                                                                   const TPointArray& ADarkPolyLine) {
    DrawClassicPolyline(ACanvas, ALightPolyLine, clWindowText);
    DrawClassicPolyline(ACanvas, ADarkPolyLine, clWindowText);
}

void TcxUltraFlatLookAndFeelPainter::DrawTrackBarThumbBorderBoth(TcxCanvas* ACanvas, const TRect& ARect) {
    ACanvas->FrameRect(ARect, clWindowText);
}

void TcxUltraFlatLookAndFeelPainter::DrawPrintPreviewBackground(TcxCanvas* ACanvas, const TRect& R) {
    // A system colour such as clBtnShadow is an index, not a mix of red, green and blue, so it has
    // to be resolved before its channels can be read.
    const COLORREF shadow = ColorToRGB(clBtnShadow);
    // Moves a channel a third of the way to white: 128 becomes 128 + 127 / 3 = 170, 0 becomes 85
    // and 255 stays 255. The result can't exceed 255, so the cast back to a byte loses nothing.
    auto lighter = [](Byte AValue) { return Byte(AValue + (255 - AValue) / 3); };
    ACanvas->FillRect(R, TColor(RGB(lighter(GetRValue(shadow)), lighter(GetGValue(shadow)), lighter(GetBValue(shadow)))));
}

TColor TcxUltraFlatLookAndFeelPainter::GetSplitterOuterColor(bool AHighlighted) {
    return AHighlighted ? clHighlight : clBtnShadow;
}

// The length is the base class's; only the thickness is replaced, the height for a horizontal
// splitter and the width for a vertical one.
TSize TcxUltraFlatLookAndFeelPainter::GetSplitterSize(bool AHorizontal) {
    // One pixel thick: only the outer dashes show.
    TSize size = TcxCustomLookAndFeelPainter::GetSplitterSize(AHorizontal);
    (AHorizontal ? size.cy : size.cx) = 1;
    return size;
}

void TcxUltraFlatLookAndFeelPainter::DrawNavigatorButton(TcxCanvas* ACanvas, TRect R, TcxButtonState AState,
                                                         TColor ABackgroundColor) {
    // A quiet button still has its frame, but in the background colour, so it can't be seen. Frame
    // and fill thus keep their places when the mouse arrives and nothing jumps.
    const bool quiet = AState == cxbsNormal || AState == cxbsDisabled;
    ACanvas->FrameRect(R, quiet ? ABackgroundColor : BorderHighlightColor());
    ACanvas->FillRect(ClassicInset(R), ButtonColor(AState));
}

void TcxUltraFlatLookAndFeelPainter::DrawNavigatorBorder(TcxCanvas* ACanvas, TRect R, bool ASelected) {
    ACanvas->FrameRect(R, ASelected ? BorderHighlightColor() : clBtnShadow, 1, cxBordersAll, true);
}

bool TcxUltraFlatLookAndFeelPainter::NavigatorBorderOverlap() { return true; }
// Tied to BorderSize, which is 1, the same width DrawNavigatorBorder asks for.
Integer TcxUltraFlatLookAndFeelPainter::NavigatorBorderSize() { return BorderSize(); }

void TcxUltraFlatLookAndFeelPainter::DrawDropDownListBoxBackground(TcxCanvas* ACanvas, const TRect& ARect,
                                                                   bool AHasBorders) {
    // A working copy, since ARect is read-only here. Each frame takes one pixel off each side, so
    // a bordered list of 100 by 50 has 96 by 46 left for the window colour; without borders the
    // fill covers everything.
    TRect R = ARect;
    if (AHasBorders) {
        ACanvas->FrameRect(R, clBtnShadow);
        R = ClassicInset(R);
        ACanvas->FrameRect(R, clBtnHighlight);
        R = ClassicInset(R);
    }
    ACanvas->FillRect(R, clWindow);
}

// The selection runs across the whole row, gutter included, so the gutter rectangle isn't needed.
// The frame is drawn after the fill, which would hide it.
void TcxUltraFlatLookAndFeelPainter::DrawDropDownListBoxSelection(TcxCanvas* ACanvas, const TRect& ARect,
                                                                  const TRect& /*AGutterRect*/) {
    ACanvas->FillRect(ARect, GetLightColor(-2, 30, 72));
    ACanvas->FrameRect(ARect, clHighlight);
}

void TcxUltraFlatLookAndFeelPainter::DrawDropDownListBoxSeparator(TcxCanvas* ACanvas, const TRect& ARect,
                                                                  const TRect& AGutterRect) {
    // The sum of the first and last rows, Bottom being exclusive; half of it is the middle row.
    // For Top 10 and Bottom 15 the sum is 24 and the row is 12.
    const Integer sum = ARect.Top + ARect.Bottom - 1;
    // Division in C++ rounds towards zero, which would move the line by a row once the item lies
    // above the origin. With Top -6 and Bottom -2 the sum is -9: plain division gives -4, this
    // gives -5, the same distance from the top as for the same item lower down.
    const Integer row = sum >= 0 ? sum / 2 : (sum - 1) / 2;  // rounded down
    // One row high, starting four pixels beyond the gutter and running to the right end of the
    // item, so the gutter stays unbroken.
    ACanvas->FillRect(TRect{AGutterRect.Right + 4, row, ARect.Right, row + 1}, clBtnShadow);
}

void TcxUltraFlatLookAndFeelPainter::DrawDropDownListBoxGutterBackground(TcxCanvas* ACanvas, const TRect& ARect) {
    ACanvas->FillRect(ARect, clBtnFace);
}

TColor TcxUltraFlatLookAndFeelPainter::DropDownListBoxItemTextColor(bool /*ASelected*/) { return clMenuText; }
Integer TcxUltraFlatLookAndFeelPainter::BreadcrumbEditButtonAreaSeparatorSize() { return 1; }

// The result holds four margins, not a position. The outer side of the first and last button is
// one unit smaller, 2 instead of 3, matching DrawBreadcrumbEditButton, which draws no border line
// there. Each margin is scaled to the current DPI separately.
TRect TcxUltraFlatLookAndFeelPainter::BreadcrumbEditButtonContentOffsets(bool AIsFirst, bool AIsLast) {
    return TRect{ScaleByCurrentDPI(AIsFirst ? 2 : 3), ScaleByCurrentDPI(3), ScaleByCurrentDPI(AIsLast ? 2 : 3),
                 ScaleByCurrentDPI(3)};
}

void TcxUltraFlatLookAndFeelPainter::DrawBreadcrumbEditBorders(TcxCanvas* ACanvas, const TRect& ARect,
                                                               TcxBorders ABorders, TdxBreadcrumbEditState AState) {
    const bool quiet = AState == dxbcsNormal || AState == dxbcsDisabled;
    ACanvas->FrameRect(ARect, quiet ? clBtnShadow : clHighlight, 1, ABorders);
}

// The separator is just the left border of its area, so it changes colour together with the outer
// frame of the edit.
void TcxUltraFlatLookAndFeelPainter::DrawBreadcrumbEditButtonAreaSeparator(TcxCanvas* ACanvas, const TRect& ARect,
                                                                           TdxBreadcrumbEditState AState) {
    DrawBreadcrumbEditBorders(ACanvas, ARect, TcxBorders{bLeft}, AState);
}

void TcxUltraFlatLookAndFeelPainter::DrawBreadcrumbEditButton(TcxCanvas* ACanvas, const TRect& ARect,
                                                              TdxBreadcrumbEditButtonState AState, bool AIsFirst,
                                                              bool AIsLast) {
    // At rest a button paints nothing at all, not even a fill, and the edit's background shows
    // through.
    if (AState == dxbcbsNormal || AState == dxbcbsDisabled) return;
    TcxBorders borders;
    // The ends of the row leave out their outer line: the first button has no left one, the last
    // no right one, a middle one has both, and a single button has neither and shows only its
    // fill.
    if (!AIsFirst) borders = borders + TcxBorders{bLeft};
    if (!AIsLast) borders = borders + TcxBorders{bRight};
    DrawBreadcrumbEditButtonFrame(ACanvas, ARect, borders, AState);
}

void TcxUltraFlatLookAndFeelPainter::DrawBreadcrumbEditDropDownButton(TcxCanvas* ACanvas, const TRect& ARect,
                                                                      TdxBreadcrumbEditButtonState AState,
                                                                      bool AIsInEditor) {
    // Inside an editor the button is painted in each state, so it has its own face even at rest;
    // elsewhere only when hot, focused or pressed. Just the left side gets a line, and only if the
    // state has a frame colour.
    if (AIsInEditor || (AState != dxbcbsNormal && AState != dxbcbsDisabled))
        DrawBreadcrumbEditButtonFrame(ACanvas, ARect, TcxBorders{bLeft}, AState);
}

// A bevel is one line in this style, so a single pixel each way is enough for whatever shape is
// asked for.
TSize TcxUltraFlatLookAndFeelPainter::GetBevelMinimalShapeSize(TdxBevelShape /*AShape*/) { return TSize{1, 1}; }

void TcxUltraFlatLookAndFeelPainter::GetBevelShapeColors(TColor& AColor1, TColor& AColor2) {
    // Bevels are single lines.
    AColor1 = clBtnShadow;
    AColor2 = clNone;
}
