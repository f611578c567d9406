// Windows and their frames: popup and hint backgrounds, edit popup and container borders, tabs,
// scroll-bar parts, the size grip and the band of resizable popups, small and editor buttons,
// the splitter grip and the track-bar thumb.
#include "controls/lookandfeel/cxLookAndFeelPainters.h"

#include "platform/rtl/Types.h"
#include "platform/win/DrawControls.h"
#include "platform/win/Paint.h"
#include "platform/win/SysMetrics.h"
#include "platform/win/Windows.h"

#include <algorithm>
#include <cmath>

namespace {

// One-pixel dashes along a line with one-pixel gaps at m - 5, m - 2, m + 1 and m + 4.
void DrawSplitterDashes(TcxCanvas* ACanvas, bool AHorizontal, Integer AAcross, Integer AStart, Integer AEnd,
                        TColor AColor) {
    // The ranges are half-open and hang on the midpoint. For a line from 0 to 17, m is 8 and the
    // dashes are 0-3, 4-6, 7-9, 10-12 and 13-17, so the two end dashes take up whatever length the
    // fixed middle ones leave.
    const Integer m = (AStart + AEnd) / 2;
    const Integer dashes[][2] = {{AStart, m - 5}, {m - 4, m - 2}, {m - 1, m + 1}, {m + 2, m + 4}, {m + 5, AEnd}};
    for (const auto& dash : dashes) {
        // On a short line the end dashes turn empty or reversed. From 0 to 8, m is 4, which gives
        // 0 to -1 and 9 to 8, and both are skipped.
        if (dash[1] <= dash[0]) continue;
        ACanvas->FillRect(AHorizontal ? TRect{dash[0], AAcross, dash[1], AAcross + 1}
                                      : TRect{AAcross, dash[0], AAcross + 1, dash[1]},
                          AColor);
    }
}

bool IsTopCorner(TdxCorner ACorner) { return ACorner == coTopLeft || ACorner == coTopRight; }
bool IsRightCorner(TdxCorner ACorner) { return ACorner == coTopRight || ACorner == coBottomRight; }

}  // namespace

// ---- Windows, popups, hints and screen tips

TColor TcxCustomLookAndFeelPainter::GetWindowContentTextColor() { return clBtnText; }

// Supplies the plain background for the popup band, and for the off-screen grip bitmap in
// DrawPopupPanelBand.
void TcxCustomLookAndFeelPainter::DrawWindowContent(TcxCanvas* ACanvas, const TRect& ARect) {
    ACanvas->FillRect(ARect, clBtnFace);
}

// Paints the border ring by ring from the outside in. R is the caller's own rectangle and shrinks
// along the way, so on return it holds the area inside the border.
void TcxCustomLookAndFeelPainter::DrawEditPopupWindowBorder(TcxCanvas* ACanvas, TRect& R,
                                                            TcxEditPopupBorderStyle ABorderStyle, bool AClientEdge) {
    auto inset = [&R] { InflateRect(&R, -1, -1); };
    switch (ABorderStyle) {
        case epbsDefault: break;
        case epbsSingle: ACanvas->FrameRect(R, clBtnText); break;
        case epbsFlat:
        case epbsFrame3D:
            ACanvas->DrawEdge(R, false, true);
            inset();
            ACanvas->DrawEdge(R, false, false);
            // This leaves the switch but not the method, so the closing inset still runs. Flat
            // therefore takes 2 pixels off each side and Frame3D takes 4.
            if (ABorderStyle == epbsFlat) break;
            inset();
            ACanvas->FrameRect(R, AClientEdge ? clInactiveBorder : clBtnFace);
            inset();
            // With a client edge the innermost ring is a flat frame in the face color, otherwise
            // it is a drawn edge.
            if (AClientEdge)
                ACanvas->FrameRect(R, clBtnFace);
            else
                ACanvas->DrawEdge(R, true, true);
            break;
    }
    inset();
}

Integer TcxCustomLookAndFeelPainter::GetEditPopupWindowBorderWidth(TcxEditPopupBorderStyle AStyle) {
    // Indexed directly by the style's numeric value with no range check, so the entries must stay
    // in the order of the enum. A change to the rings in DrawEditPopupWindowBorder needs a
    // matching change here.
    static constexpr Integer widths[] = {0, 1, 4, 2};
    return widths[AStyle];
}

Integer TcxCustomLookAndFeelPainter::GetEditPopupWindowClientEdgeWidth(TcxEditPopupBorderStyle AStyle) {
    // Uses the same index order as the border widths above and must change together with the enum.
    static constexpr Integer widths[] = {0, 2, 2, 1};
    return widths[AStyle];
}

TcxPopupBorderStyle TcxCustomLookAndFeelPainter::PopupBorderStyle() { return pbsUltraFlat; }
TColor TcxCustomLookAndFeelPainter::GetHintBorderColor() { return clDefault; }

void TcxCustomLookAndFeelPainter::DrawHintBackground(TcxCanvas* ACanvas, const TRect& ARect, TColor AColor) {
    // clDefault stands for the system hint color. ScreenTipDrawBackground relies on this by
    // passing clDefault.
    ACanvas->FillRect(ARect, AColor == clDefault ? clInfoBk : AColor);
}

TColor TcxCustomLookAndFeelPainter::ScreenTipGetDescriptionTextColor() { return clDefault; }
TColor TcxCustomLookAndFeelPainter::ScreenTipGetTitleTextColor() { return clDefault; }
// One pixel more than the two rows that ScreenTipDrawFooterLine paints.
Integer TcxCustomLookAndFeelPainter::ScreenTipGetFooterLineSize() { return 3; }

// Fills the area one pixel inside the bounds first, then draws the rounded outline over the outer
// edge.
void TcxCustomLookAndFeelPainter::ScreenTipDrawBackground(TcxCanvas* ACanvas, TRect ARect) {
    TRect inner = ARect;
    InflateRect(&inner, -1, -1);
    DrawHintBackground(ACanvas, inner, clDefault);
    // Without a clear brush, RoundRect would also fill its interior and cover the background just
    // painted.
    ACanvas->Brush()->SetStyle(bsClear);
    ACanvas->Pen()->SetColor(clWindowFrame);
    ACanvas->RoundRect(ARect.Left, ARect.Top, ARect.Right, ARect.Bottom, 2, 2);
    // Puts the brush back to solid so that later drawing on this canvas does not inherit the clear
    // style.
    ACanvas->Brush()->SetStyle(bsSolid);
}

void TcxCustomLookAndFeelPainter::ScreenTipDrawFooterLine(TcxCanvas* ACanvas, const TRect& ARect) {
    // A dark row with a white row directly below it gives the line an etched look. The height of
    // ARect is not used, just its top.
    ACanvas->FillRect(TRect{ARect.Left, ARect.Top, ARect.Right, ARect.Top + 1}, clWindowFrame);
    ACanvas->FillRect(TRect{ARect.Left, ARect.Top + 1, ARect.Right, ARect.Top + 2}, clWhite);
}

// ---- Container border and editor buttons

void TcxCustomLookAndFeelPainter::DrawContainerBorder(TcxCanvas* ACanvas, const TRect& R,
                                                      TcxContainerBorderStyle AStyle, Integer AWidth, TColor AColor,
                                                      TcxBorders ABorders) {
    // The second ring of the two-pixel styles, one pixel inside R. The single and thick styles
    // ignore it and draw their whole AWidth from R.
    TRect inner = R;
    InflateRect(&inner, -1, -1);
    switch (AStyle) {
        case cbsSingle:
        case cbsThick: ACanvas->FrameRect(R, AColor, AWidth); break;
        case cbsFlat:
            ACanvas->DrawEdge(R, true, true, ABorders);
            ACanvas->FrameRect(inner, clBtnFace);
            break;
        case cbs3D:
            ACanvas->DrawEdge(R, true, true, ABorders);
            ACanvas->DrawComplexFrame(inner, cl3DDkShadow, cl3DLight, ABorders);
            break;
        default: break;
    }
}

Integer TcxCustomLookAndFeelPainter::GetContainerBorderWidth(TcxContainerBorderStyle ABorderStyle) {
    // Indexed by the style's numeric value without a range check. A new style needs its entry at
    // the matching place.
    static constexpr Integer widths[] = {0, 1, 2, 2, 2, 1, 1};
    return widths[ABorderStyle];
}

TColor TcxCustomLookAndFeelPainter::GetContainerBorderColor(bool /*AIsHighlightBorder*/) { return clBtnText; }

// Editor buttons have no look at this level: both drawing methods are empty, and the size and text
// offset below are zero to match.
void TcxCustomLookAndFeelPainter::DrawEditorButton(TcxCanvas* /*ACanvas*/, const TRect& /*ARect*/,
                                                   TcxEditBtnKind /*AButtonKind*/, TcxButtonState /*AState*/,
                                                   TcxEditBtnPosition /*APosition*/) {}
void TcxCustomLookAndFeelPainter::DrawEditorButtonGlyph(TcxCanvas* /*ACanvas*/, const TRect& /*ARect*/,
                                                        TcxEditBtnKind /*AButtonKind*/, TcxButtonState /*AState*/,
                                                        TcxEditBtnPosition /*APosition*/) {}
Integer TcxCustomLookAndFeelPainter::EditButtonTextOffset() { return 0; }
TSize TcxCustomLookAndFeelPainter::EditButtonSize() { return TSize{0, 0}; }
TColor TcxCustomLookAndFeelPainter::EditButtonTextColor() { return clDefault; }

// ---- Tabs

void TcxCustomLookAndFeelPainter::DrawTab(TcxCanvas* /*ACanvas*/, TRect /*R*/, TcxBorders /*ABorders*/,
                                          const String& /*AText*/, TcxButtonState /*AState*/, bool /*AVertical*/,
                                          TFont* /*AFont*/, TColor /*ATextColor*/, TColor /*ABkColor*/,
                                          bool /*AShowPrefix*/) {}
void TcxCustomLookAndFeelPainter::DrawTabBorder(TcxCanvas* /*ACanvas*/, TRect /*R*/, TcxBorder /*ABorder*/,
                                                TcxBorders /*ABorders*/, bool /*AVertical*/) {}
void TcxCustomLookAndFeelPainter::DrawTabsRoot(TcxCanvas* /*ACanvas*/, const TRect& /*R*/, TcxBorders /*ABorders*/,
                                               bool /*AVertical*/) {}
// Agrees with the empty tab methods above: a painter that gives DrawTab a real body has to change
// this answer as well.
bool TcxCustomLookAndFeelPainter::IsDrawTabImplemented(bool /*AVertical*/) { return false; }
bool TcxCustomLookAndFeelPainter::IsTabHotTrack(bool /*AVertical*/) { return false; }
Integer TcxCustomLookAndFeelPainter::TabBorderSize(bool /*AVertical*/) { return 0; }

// ---- Scroll bars, size grip and small buttons

Integer TcxCustomLookAndFeelPainter::ScrollBarMinimalThumbSize(bool /*AVertical*/) { return 8; }

// Has no drawing of its own. The background is painted as a page-up part in its normal state, so
// it follows whatever DrawScrollBarPart does.
void TcxCustomLookAndFeelPainter::DrawScrollBarBackground(TcxCanvas* ACanvas, const TRect& R, bool AHorizontal) {
    DrawScrollBarPart(ACanvas, AHorizontal, R, sbpPageUp, cxbsNormal);
}

// Empty here, which means that DrawScrollBarBackground and DrawSliderButton also paint nothing
// until a painter supplies this method.
void TcxCustomLookAndFeelPainter::DrawScrollBarPart(TcxCanvas* /*ACanvas*/, bool /*AHorizontal*/, TRect /*R*/,
                                                    TcxScrollBarPart /*APart*/, TcxButtonState /*AState*/) {}

// The box where a vertical and a horizontal scroll bar meet: as wide as the first and as high as
// the second. Slider buttons and the popup band take their measurements from it too.
TSize TcxCustomLookAndFeelPainter::SizeGripSize() {
    return TSize{GetSystemMetrics(SM_CXVSCROLL), GetSystemMetrics(SM_CYHSCROLL)};
}

void TcxCustomLookAndFeelPainter::DoDrawSizeGrip(TcxCanvas* ACanvas, const TRect& ARect) {
    // DrawFrameControl takes a pointer to a rectangle that is not const, hence the copy. It draws
    // the system grip for a lower right corner; this method gets no corner argument, so other
    // corners have to be dealt with by its caller.
    TRect R = ARect;
    DrawFrameControl(ACanvas->Handle(), &R, DFC_SCROLL, DFCS_SCROLLSIZEGRIP);
}

void TcxCustomLookAndFeelPainter::DrawSizeGrip(TcxCanvas* ACanvas, const TRect& ARect, TColor ABackgroundColor,
                                               TdxCorner ACorner) {
    // Hands over the painter itself along with the corner, so the shared helper can work with this
    // painter.
    cxLookAndFeelDrawSizeGrip(ACanvas, ARect, ABackgroundColor, this, ACorner);
}

TSize TcxCustomLookAndFeelPainter::SliderButtonSize(TcxArrowDirection /*ADirection*/) { return SizeGripSize(); }

void TcxCustomLookAndFeelPainter::DrawSliderButton(TcxCanvas* ACanvas, const TRect& ARect,
                                                   TcxArrowDirection ADirection, TcxButtonState AState) {
    const bool horizontal = ADirection == adLeft || ADirection == adRight;
    // Right and down both count as the "line down" end of a scroll bar, left and up as the "line
    // up" end. adRight, for example, becomes a horizontal sbpLineDown part.
    const bool lineDown = ADirection == adDown || ADirection == adRight;
    DrawScrollBarPart(ACanvas, horizontal, ARect, lineDown ? sbpLineDown : sbpLineUp, AState);
}

TSize TcxCustomLookAndFeelPainter::SmallCloseButtonSize() { return TSize{14, 15}; }

void TcxCustomLookAndFeelPainter::DrawSmallButton(TcxCanvas* ACanvas, TRect R, TcxButtonState AState) {
    DrawButtonBorder(ACanvas, R, AState);
    // The inset uses the border size of the normal state whatever AState is, so the filled area
    // keeps its size when the button turns hot or pressed. R is a copy, so the caller's rectangle
    // stays as it was.
    InflateRect(&R, -ButtonBorderSize(cxbsNormal), -ButtonBorderSize(cxbsNormal));
    ACanvas->FillRect(R, ButtonColor(AState));
}

void TcxCustomLookAndFeelPainter::DrawSmallCloseButton(TcxCanvas* ACanvas, TRect R, TcxButtonState AState) {
    DrawFilterCloseButton(ACanvas, R, AState);
}

// ---- The band of resizable popups

Integer TcxCustomLookAndFeelPainter::PopupPanelSize() {
    // The band must hold the tallest of its contents with some margin. With a 17-pixel scroll bar
    // and grip and the 15-pixel close button the candidates are 20, 21 and 21, so the band is 21
    // high.
    return std::max({GetSystemMetrics(SM_CYHSCROLL) + 3, SizeGripSize().cy + 4, SmallCloseButtonSize().cy + 6});
}

// Splits the popup into client area and band, then places the grip at ACorner and the close button
// at the opposite end. ABorders and APanelBorders hold a width for each side, not positions. For a
// client rectangle of 0,0,200,100 with borders of 1, a bottom right corner and a height of 21, the
// band becomes 1,78,199,99 and the client area 1,1,199,78.
void TcxCustomLookAndFeelPainter::CalculatePopupPanelClientRect(TRect& AClientRect, TRect& APanelRect,
                                                                TRect& AGripRect, TRect& ACloseButtonRect,
                                                                TdxCorner ACorner, const TRect& ABorders,
                                                                const TRect& APanelBorders, Integer APanelHeight,
                                                                bool AShowCloseButton, bool AShowGripSize) {
    // Zero asks for the default height.
    if (APanelHeight == 0) APanelHeight = PopupPanelSize();
    AClientRect = InflateRectSides(AClientRect, -ABorders.Left, -ABorders.Top, -ABorders.Right, -ABorders.Bottom);
    APanelRect = AClientRect;
    // The band lies on the same side as the resizing corner, and the client area gives up exactly
    // that strip.
    if (IsTopCorner(ACorner)) {
        APanelRect.Bottom = APanelRect.Top + APanelHeight;
        AClientRect.Top = APanelRect.Bottom;
    } else {
        APanelRect.Top = APanelRect.Bottom - APanelHeight;
        AClientRect.Bottom = APanelRect.Top;
    }

    // A hidden grip yields an empty rectangle, which DrawPopupPanelBand tests for before it
    // creates a bitmap.
    AGripRect = cxEmptyRect;
    if (AShowGripSize) {
        const TSize grip = SizeGripSize();
        // Keeps 2 pixels between the grip and the band's edges. In the example above a 17 by 17
        // grip lands at 199 - 2 - 17 = 180 and 99 - 2 - 17 = 80.
        const Integer left = IsRightCorner(ACorner) ? APanelRect.Right - 2 - grip.cx : APanelRect.Left + 2;
        const Integer top = IsTopCorner(ACorner) ? APanelRect.Top + 2 : APanelRect.Bottom - 2 - grip.cy;
        AGripRect = Bounds(left, top, grip.cx, grip.cy);
    }

    ACloseButtonRect = cxEmptyRect;
    if (AShowCloseButton) {
        // Cuts a square as high as the band's interior from the end away from the grip and centers
        // the button in it. With a top band border of 1 in the same example, the square is
        // 1,79,21,99 and the 14-pixel-wide button starts at 4.
        TRect square = InflateRectSides(APanelRect, -APanelBorders.Left, -APanelBorders.Top, -APanelBorders.Right,
                                        -APanelBorders.Bottom);
        if (IsRightCorner(ACorner))
            square.Right = square.Left + square.Height();
        else
            square.Left = square.Right - square.Height();
        const TSize close = SmallCloseButtonSize();
        ACloseButtonRect = CenterRectOfSize(square, close.cx, close.cy);
    }
}

// Paints the border and band outside the client area. ACloseButtonRect and AGripRect must come in
// screen coordinates, because the window's screen position is subtracted from them below.
void TcxCustomLookAndFeelPainter::DrawPopupNCPanel(HWND AHandle, bool AMouseAboveCloseButton,
                                                   bool ACloseButtonIsTracking, TdxCorner ACorner,
                                                   TRect ACloseButtonRect, TRect AGripRect, TColor ABorderColor) {
    // This DC covers the entire window, frame included, and has its origin at the window's top
    // left corner. Everything drawn below must be relative to that point.
    HDC dc = GetWindowDC(AHandle);
    TcxPaintCanvas* canvas = GetPaintCanvas();
    if (!dc || !canvas) {
        // The guard below does not exist yet, so a DC obtained without a canvas has to be released
        // by hand.
        if (dc) ReleaseDC(AHandle, dc);
        return;
    }
    canvas->BeginPaint(dc);
    // Ends painting before the DC it uses is released, on whichever path the method is left.
    TScopeGuard endPaint([&] {
        canvas->EndPaint();
        ReleaseDC(AHandle, dc);
    });

    TRect windowRect;
    GetWindowRect(AHandle, &windowRect);
    const TRect bounds = OffsetRectBy(windowRect, -windowRect.Left, -windowRect.Top);
    TRect client;
    GetClientRect(AHandle, &client);
    // Passing 2 converts the rectangle as two corner points, and the null target means the screen.
    // Subtracting the window's origin then gives window coordinates.
    MapWindowPoints(AHandle, nullptr, reinterpret_cast<TPoint*>(&client), 2);
    client = OffsetRectBy(client, -windowRect.Left, -windowRect.Top);
    // The left offset of the client area serves as the border width on all four sides, so the
    // frame is taken to be equally wide all round.
    const Integer border = client.Left;

    // The band is what remains between the border and the client area on the side of the resizing
    // corner. For a 200 by 100 window with a border of 1 and a client area ending at 78, it is
    // 1,78,199,99.
    TRect band = bounds;
    InflateRect(&band, -border, -border);
    if (IsTopCorner(ACorner))
        band.Bottom = client.Top;
    else
        band.Top = client.Bottom;
    ACloseButtonRect = OffsetRectBy(ACloseButtonRect, -windowRect.Left, -windowRect.Top);
    AGripRect = OffsetRectBy(AGripRect, -windowRect.Left, -windowRect.Top);

    canvas->FrameRect(bounds, ABorderColor, border);
    TcxButtonState closeState = cxbsNormal;
    // Pressed needs both the mouse over the button and tracking. With one of the two, as when the
    // mouse is dragged off while tracking, the button looks hot.
    if (AMouseAboveCloseButton && ACloseButtonIsTracking)
        closeState = cxbsPressed;
    else if (AMouseAboveCloseButton || ACloseButtonIsTracking)
        closeState = cxbsHot;
    // A one-pixel separator on the side of the band that faces the client area.
    const TRect bandBorders = IsTopCorner(ACorner) ? TRect{0, 0, 0, 1} : TRect{0, 1, 0, 0};
    DrawPopupPanelBand(canvas, band, AGripRect, ACloseButtonRect, ACorner, closeState, bandBorders, ABorderColor, true,
                       true);
}

// Paints from the details to the background: border, grip, button, then the rest. Finished pieces
// are cut out of the clip region, so the final fill cannot cover them and no area is painted
// twice.
void TcxCustomLookAndFeelPainter::DrawPopupPanelBand(TcxCanvas* ACanvas, const TRect& ABounds,
                                                     const TRect& AGripRect, const TRect& ACloseButtonRect,
                                                     TdxCorner AGripCorner, TcxButtonState ACloseButtonState,
                                                     const TRect& ABorders, TColor ABorderColor, bool AShowGripSize,
                                                     bool AShowCloseButton) {
    const TRect inner =
        InflateRectSides(ABounds, -ABorders.Left, -ABorders.Top, -ABorders.Right, -ABorders.Bottom);
    // With the interior excluded, filling the full bounds colors just the border strips. The
    // region must be restored before the next step, or the grip, button and background would be
    // clipped away as well.
    ACanvas->SaveClipRegion();
    {
        TScopeGuard restoreClip([ACanvas] { ACanvas->RestoreClipRegion(); });
        ACanvas->ExcludeClipRect(inner);
        ACanvas->FillRect(ABounds, ABorderColor);
    }
    if (AShowGripSize && AGripRect.Width() > 0 && AGripRect.Height() > 0) {
        // The grip is put together off screen and copied in one step, so its background does not
        // show for a moment without the grip.
        TcxBitmap grip(AGripRect.Width(), AGripRect.Height(), pf32bit);
        DrawWindowContent(grip.cxCanvas(), grip.ClientRect());
        DrawSizeGrip(grip.cxCanvas(), grip.ClientRect(), clNone, AGripCorner);
        BitBltRect(ACanvas->Handle(), AGripRect, grip.Canvas()->Handle(), TPoint{0, 0});
        ACanvas->ExcludeClipRect(AGripRect);
    }
    if (AShowCloseButton) {
        DrawWindowContent(ACanvas, ACloseButtonRect);
        DrawSmallCloseButton(ACanvas, ACloseButtonRect, ACloseButtonState);
        ACanvas->ExcludeClipRect(ACloseButtonRect);
    }
    DrawWindowContent(ACanvas, inner);
    // This exclusion stays in effect after the method returns, so the caller's later drawing on
    // this canvas leaves the band alone.
    ACanvas->ExcludeClipRect(ABounds);
}

// ---- Splitter

TSize TcxCustomLookAndFeelPainter::GetSplitterSize(bool AHorizontal) {
    // 17 pixels long and 2 thick, with the axes swapped for a vertical splitter. DrawSplitter
    // draws its second line because the thickness is above 1.
    return AHorizontal ? TSize{17, 2} : TSize{2, 17};
}

TColor TcxCustomLookAndFeelPainter::GetSplitterInnerColor(bool /*AHighlighted*/) { return clWhite; }
TColor TcxCustomLookAndFeelPainter::GetSplitterOuterColor(bool /*AHighlighted*/) { return clBtnShadow; }

void TcxCustomLookAndFeelPainter::DrawSplitter(TcxCanvas* ACanvas, const TRect& ARect, bool AHighlighted,
                                               bool /*AClicked*/, bool AHorizontal) {
    const TSize size = GetSplitterSize(AHorizontal);
    const bool thick = (AHorizontal ? size.cy : size.cx) > 1;
    Integer across, start, end;
    if (AHorizontal) {
        // Floor rounds down for negative coordinates too, where integer division would round
        // toward zero: a sum of -3 gives -2, not -1. For a top of 0 and a bottom of 2 the first
        // line is row 0 and the second row 1.
        across = Integer(std::floor((ARect.Top + ARect.Bottom - 1) / 2.0));
        start = ARect.Left;
        end = thick ? ARect.Right : ARect.Right - 1;
    } else {
        across = Integer(std::floor((ARect.Left + ARect.Right - 1) / 2.0));
        start = ARect.Top;
        end = ARect.Bottom - 1;
    }
    DrawSplitterDashes(ACanvas, AHorizontal, across, start, end, GetSplitterOuterColor(AHighlighted));
    // The inner color is drawn one pixel further down and to the right, which makes the dashes
    // look raised or engraved.
    if (thick)
        DrawSplitterDashes(ACanvas, AHorizontal, across + 1, start + 1, end + 1, GetSplitterInnerColor(AHighlighted));
}

// ---- Track bar

void TcxCustomLookAndFeelPainter::CorrectThumbRect(TcxCanvas* /*ACanvas*/, TRect& ARect, bool /*AHorizontal*/,
                                                   TcxTrackBarTicksAlign /*ATicks*/) {
    // Changes the caller's rectangle in place, by one pixel on the right and bottom, whatever the
    // direction and tick position.
    ++ARect.Right;
    ++ARect.Bottom;
}

void TcxCustomLookAndFeelPainter::DrawTrackBarTrack(TcxCanvas* ACanvas, const TRect& ARect,
                                                    const TRect& /*ASelection*/, bool /*AShowSelection*/,
                                                    bool /*AEnabled*/, bool /*AHorizontal*/, TColor ATrackColor) {
    // The track gets one color throughout, as the selection and enabled state are ignored. The
    // bounds come second so that they lie on top of the fill.
    ACanvas->FillRect(ARect, ATrackColor);
    DrawTrackBarTrackBounds(ACanvas, ARect);
}

void TcxCustomLookAndFeelPainter::DrawTrackBarTrackBounds(TcxCanvas* /*ACanvas*/, const TRect& /*ARect*/) {}

// Builds the thumb whose tip points up, or left when the track is vertical. The four lists are the
// filled polygon and three border lines, and their order must match the fields of TcxThumbPoints.
TcxCustomLookAndFeelPainter::TcxThumbPoints TcxCustomLookAndFeelPainter::CalculateThumbPointsTicksUp(
    const TRect& R, bool AHorizontal) {
    const Integer L = R.Left, T = R.Top, Rt = R.Right, B = R.Bottom;
    if (AHorizontal) {
        // k is half the width and also sets the height of the tip, which keeps its slopes near 45
        // degrees. For 0,0,11,21, k is 5, the tip is at 5,0 and the shoulders are at y = 4.
        const Integer k = (Rt - L) / 2, a = L + k, y = T + k - 1;
        return {{{Rt - 1, B - 2}, {L + 1, B - 2}, {L + 1, y}, {a, T}, {Rt - 1, y}},
                {{L, B - 1}, {L, y}, {a, T - 1}},
                {{a, T}, {Rt - 1, y}, {Rt - 1, B - 2}, {L, B - 2}},
                {{a, T - 1}, {Rt, y}, {Rt, B - 1}, {L, B - 1}}};
    }
    // The same shape with the axes swapped. For 0,0,21,11 the tip is at 0,5 and the shoulders are
    // at x = 4. The last line runs one pixel outside the third.
    const Integer k = (B - T) / 2, a = T + k, x = L + k - 1;
    return {{{Rt - 2, B - 1}, {Rt - 2, T + 1}, {x, T + 1}, {L, a}, {x, B - 1}},
            {{Rt - 1, T}, {x, T}, {L - 1, a}},
            {{L, a}, {x, B - 1}, {Rt - 2, B - 1}, {Rt - 2, T}},
            {{L - 1, a}, {x, B}, {Rt - 1, B}, {Rt - 1, T}}};
}

// The counterpart with the tip pointing down, or right when the track is vertical. The lists have
// the same order as in CalculateThumbPointsTicksUp.
TcxCustomLookAndFeelPainter::TcxThumbPoints TcxCustomLookAndFeelPainter::CalculateThumbPointsTicksDown(
    const TRect& R, bool AHorizontal) {
    const Integer L = R.Left, T = R.Top, Rt = R.Right, B = R.Bottom;
    if (AHorizontal) {
        // The shoulders are measured from the far edge here. For 0,0,11,21 they are at y = 16 and
        // the tip is at 5,20, the last row inside the rectangle.
        const Integer k = (Rt - L) / 2, a = L + k, y = B - k;
        return {{{Rt - 1, T + 1}, {L + 1, T + 1}, {L + 1, y}, {a, B - 1}, {Rt - 1, y}},
                {{Rt, T}, {L, T}, {L, y}, {a, B}},
                {{a, B - 1}, {Rt - 1, y}, {Rt - 1, T}},
                {{a, B}, {Rt, y}, {Rt, T}}};
    }
    // For 0,0,21,11 this gives shoulders at x = 16 and the tip at 20,5.
    const Integer k = (B - T) / 2, a = T + k, x = Rt - k;
    return {{{L + 1, B - 1}, {L + 1, T + 1}, {x, T + 1}, {Rt - 1, a}, {x, B - 1}},
            {{L, B}, {L, T}, {x, T}, {Rt, a}},
            {{Rt - 1, a}, {x, B - 1}, {L, B - 1}},
            {{Rt, a}, {x, B}, {L, B}}};
}

void TcxCustomLookAndFeelPainter::DrawTrackBarThumb(TcxCanvas* ACanvas, const TRect& ARect,
                                                    TcxButtonState /*AState*/, bool AHorizontal,
                                                    TcxTrackBarTicksAlign ATicks, TColor AThumbColor) {
    // Polygon outlines with the pen and fills with the brush, so both get the thumb color and no
    // separate outline shows.
    ACanvas->Pen()->SetColor(AThumbColor);
    ACanvas->Brush()->SetStyle(bsSolid);
    ACanvas->Brush()->SetColor(AThumbColor);
    // With ticks on both sides the thumb has no tip and is a plain rectangle with its own border
    // method.
    if (ATicks == tbtaBoth) {
        ACanvas->FillRect(ARect);
        DrawTrackBarThumbBorderBoth(ACanvas, ARect);
        return;
    }
    // Every remaining value except tbtaUp is treated as ticks down.
    const TcxThumbPoints points = ATicks == tbtaUp ? CalculateThumbPointsTicksUp(ARect, AHorizontal)
                                                   : CalculateThumbPointsTicksDown(ARect, AHorizontal);
    ACanvas->Polygon(points.Polygon);
    // The border lines go on after the fill, since the polygon would otherwise paint over them.
    DrawTrackBarThumbBorderUpDown(ACanvas, points.Light, points.Shadow, points.Dark);
}

// Both thumb border methods are empty here, so this painter shows the bare fill, and the thumb and
// track sizes below are zero.
void TcxCustomLookAndFeelPainter::DrawTrackBarThumbBorderUpDown(TcxCanvas* /*ACanvas*/,
                                                                const TPointArray& /*ALightPolyLine*/,
                                                                const TPointArray& /*AShadowPolyLine*/,
                                                                const TPointArray& /*ADarkPolyLine*/) {}
void TcxCustomLookAndFeelPainter::DrawTrackBarThumbBorderBoth(TcxCanvas* /*ACanvas*/, const TRect& /*ARect*/) {}
TSize TcxCustomLookAndFeelPainter::TrackBarThumbSize(bool /*AHorizontal*/) { return TSize{0, 0}; }
TColor TcxCustomLookAndFeelPainter::TrackBarTicksColor(bool /*AText*/) { return clDefault; }
Integer TcxCustomLookAndFeelPainter::TrackBarTrackSize() { return 0; }
