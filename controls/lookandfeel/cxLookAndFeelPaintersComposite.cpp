// Elements of the larger controls: progress-bar text, the analogue clock, zoom and back
// buttons, date-navigator and data-navigator buttons, scheduler navigation buttons, groups and
// milestones, group boxes and panels, print-preview pages, calculator colours, the message box,
// the breadcrumb edit, the drop-down list box, alert windows and galleries.
#include "controls/lookandfeel/cxLookAndFeelPainters.h"

#include "controls/core/cxColorSpaces.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Types.h"
#include "platform/win/GdiPath.h"
#include "platform/win/SysMetrics.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Under the default floating-point mode nearbyint sends halves to the even neighbour: 2.5 gives 2
// and 3.5 gives 4. A plain cast would cut the fraction off and pull points towards zero.
Integer RoundToEven(double AValue) { return Integer(std::nearbyint(AValue)); }

// Where the system writes text that starts at the rectangle: its top-left corner, or its
// top-right corner for text turned to run downwards.
TPoint ProgressTextOrigin(const TRect& ATextRect, bool AVertical) {
    // Turned text grows leftwards from its origin, so starting at the right edge keeps it inside.
    // For a rectangle from (10, 20) to (30, 100), vertical text starts at (30, 20) and horizontal
    // text at (10, 20).
    return AVertical ? TPoint{ATextRect.Right, ATextRect.Top} : ATextRect.TopLeft();
}

// Width is in pixels, while tip and tail are fractions of the clock's radii, so a larger clock
// gets longer hands but not thicker ones. The angle is in radians, zero at three o'clock and
// growing clockwise because y runs downwards.
struct TClockHand {
    double width, tip, tail, angle;
};

// Builds a kite from the tip, one side, the tail and the other side, in that order so the outline
// does not cross itself. With centre (65, 65), radii 63, width 9, tip 0.75, tail 0.15 and angle 0,
// the corners are (112, 65), (65, 70), (56, 65) and (65, 60).
void DrawClockHand(TcxCanvas* ACanvas, double cx, double cy, double rx, double ry, const TClockHand& AHand) {
    const double f = AHand.angle, halfWidth = AHand.width / 2, pi = std::numbers::pi;
    auto at = [](double x, double y) { return TPoint{RoundToEven(x), RoundToEven(y)}; };
    const TPointArray corners = {
        at(cx + AHand.tip * rx * std::cos(f), cy + AHand.tip * ry * std::sin(f)),
        at(cx + halfWidth * std::cos(f + pi / 2), cy + halfWidth * std::sin(f + pi / 2)),
        at(cx + AHand.tail * rx * std::cos(f + pi), cy + AHand.tail * ry * std::sin(f + pi)),
        at(cx + halfWidth * std::cos(f + 3 * pi / 2), cy + halfWidth * std::sin(f + 3 * pi / 2))};
    ACanvas->Brush()->SetStyle(bsSolid);
    ACanvas->Brush()->SetColor(clTeal);
    // Between BeginPath and EndPath the polygon is recorded and not painted. FillPath then fills
    // it with the teal brush and draws no outline, so the current pen has no effect on the hand.
    ACanvas->BeginPath();
    ACanvas->Polygon(corners);
    ACanvas->EndPath();
    FillPath(ACanvas->Handle());
}

}  // namespace

// ---- Progress bar

void TcxCustomLookAndFeelPainter::DrawProgressBarBorder(TcxCanvas* /*ACanvas*/, TRect /*ARect*/, bool /*AVertical*/) {}
// Border and chunk are blank hooks for styles to fill in; the base draws the text alone.
void TcxCustomLookAndFeelPainter::DrawProgressBarChunk(TcxCanvas* /*ACanvas*/, TRect /*ARect*/, bool /*AVertical*/) {}

// Writes the text in one of three ways: once in a single colour when ASolid is set, by inverting
// the pixels beneath when the style names no colour for the filled part, or in two colours split
// at the chunk's edge.
void TcxCustomLookAndFeelPainter::DrawProgressBarText(TcxCanvas* ACanvas, bool AVertical, bool ASolid,
                                                      const String& AText, const TRect& ATextRect,
                                                      const TRect& /*AProgressBarRect*/,
                                                      const TRect& AProgressChunkRect, TColor ATextColor) {
    ACanvas->SaveState();
    // Runs on every way out, early returns included, so the turned font, the clear brush and the
    // narrowed clip set below are left to RestoreState and need no undoing at each return.
    TScopeGuard restoreState([ACanvas] { ACanvas->RestoreState(); });
    // Font orientation counts tenths of a degree anticlockwise, so 2700 is 270 degrees and the
    // text reads downwards.
    if (AVertical) ACanvas->Font()->SetOrientation(2700);
    // ATextColor counts only for solid text. Otherwise, or when it is clDefault, the painter's own
    // unfilled colour is used.
    const TColor color = ATextColor == clDefault || !ASolid ? ProgressBarTextColor() : ATextColor;
    ACanvas->Font()->SetColor(color);
    ACanvas->Brush()->SetStyle(bsClear);
    const TPoint origin = ProgressTextOrigin(ATextRect, AVertical);
    auto writeText = [&] { ACanvas->TextOut(origin.X, origin.Y, AText); };
    if (ASolid) {
        writeText();
        return;
    }
    // clDefault for the filled area is what selects inversion, and it is what the base
    // ProgressBarTextColorEx returns. A style that returns a real colour there moves on to the
    // two-colour drawing below.
    if (ProgressBarTextColorEx(true) == clDefault) {
        // The text inverts what lies under it, so it reads on the chunk and beside it alike.
        TcxBitmap mask(ATextRect.Width(), ATextRect.Height(), pf32bit);
        // The mask is later combined by exclusive or: black is all zero bits and leaves the target
        // as it was, white flips every colour bit. Over a white bar the text therefore comes out
        // black.
        mask.cxCanvas()->FillRect(mask.ClientRect(), clBlack);
        TCanvas* maskCanvas = mask.Canvas();
        // Assign brings the size and the turned orientation along with the colour, so white has to
        // be set after it.
        maskCanvas->Font()->Assign(ACanvas->Font());
        maskCanvas->Font()->SetColor(clWhite);
        maskCanvas->Brush()->SetStyle(bsClear);
        // The mask starts at (0, 0), so the origin is worked out again from its own rectangle and
        // not from ATextRect.
        const TPoint maskOrigin = ProgressTextOrigin(mask.ClientRect(), AVertical);
        maskCanvas->TextOut(maskOrigin.X, maskOrigin.Y, AText);
        const TCopyMode copyMode = ACanvas->CopyMode();
        ACanvas->SetCopyMode(cmSrcInvert);
        ACanvas->Draw(ATextRect.Left, ATextRect.Top, &mask);
        ACanvas->SetCopyMode(copyMode);
        return;
    }
    TRect overlap;
    // With no overlap the text lies wholly off the chunk, and one pass in the unfilled colour set
    // above is enough.
    if (!IntersectRects(overlap, ATextRect, AProgressChunkRect)) {
        writeText();
        return;
    }
    // The pixels under the overlap must be saved before any text is written. The first pass writes
    // the whole text in the unfilled colour, the saved pixels then wipe it from the overlap, and
    // the second pass writes there in the filled colour. Without the wipe, smoothed edges of the
    // first pass would show through. With text over columns 10 to 60 and a chunk over 0 to 40, the
    // first colour survives from 40 to 60.
    std::unique_ptr<TcxBitmap32> saved = CopyDCAreaToBitmap(ACanvas->Handle(), overlap);
    ACanvas->Font()->SetColor(ProgressBarTextColorEx(false));
    writeText();
    BitBltRect(ACanvas->Handle(), overlap, saved->Canvas()->Handle(), TPoint{0, 0});
    // Clipping has to wait until the first pass is done, or the part of the text beyond the chunk
    // would never be drawn.
    ACanvas->IntersectClipRect(overlap);
    ACanvas->Font()->SetColor(ProgressBarTextColorEx(true));
    writeText();
}

TRect TcxCustomLookAndFeelPainter::ProgressBarBorderSize(bool /*AVertical*/) { return cxEmptyRect; }
// Forwards to the Ex form, so a style that overrides that form also changes the plain text colour.
TColor TcxCustomLookAndFeelPainter::ProgressBarTextColor() { return ProgressBarTextColorEx(false); }

// The clDefault answer is a signal and not a colour: it makes DrawProgressBarText invert the
// pixels under the text.
TColor TcxCustomLookAndFeelPainter::ProgressBarTextColorEx(bool AIsFilledArea) {
    return AIsFilledArea ? clDefault : clWindowText;
}

// ---- Clock

TSize TcxCustomLookAndFeelPainter::ClockSize() { return TSize{130, 130}; }

// Draws the hour marks first, shuts them out of the clip, fills the background around them and
// puts the hands on top. The marks stay excluded, so neither the fill nor a hand can cover them.
void TcxCustomLookAndFeelPainter::DrawClock(TcxCanvas* ACanvas, const TRect& ARect, TDateTime ADateTime,
                                            TColor ABackgroundColor) {
    const Integer cx = (ARect.Left + ARect.Right) / 2, cy = (ARect.Top + ARect.Bottom) / 2;
    // The two-pixel inset keeps the three-pixel marks inside the rectangle. At the default width
    // of 130 the radius is 63, so the rightmost mark is centred on column 128 and covers 127 to
    // 129.
    const double rx = ARect.Width() / 2.0 - 2, ry = ARect.Height() / 2.0 - 2;
    const double pi = std::numbers::pi;
    // Counts minutes in fives, which gives twelve marks 30 degrees apart.
    for (Integer i = 0; i < 60; i += 5) {
        const double a = i * 2 * pi / 60;
        const Integer x = RoundToEven(rx * std::cos(a) + cx), y = RoundToEven(ry * std::sin(a) + cy);
        ACanvas->SetPixels(x, y, clTeal);
        ACanvas->Pen()->SetColor(clAqua);
        // Light lines to the left and top and dark ones to the bottom and right make the mark look
        // raised.
        ACanvas->Polyline({TPoint{x - 1, y + 1}, TPoint{x - 1, y - 1}, TPoint{x, y - 1}});
        ACanvas->Pen()->SetColor(clBtnText);
        ACanvas->Polyline({TPoint{x, y + 1}, TPoint{x + 1, y + 1}, TPoint{x + 1, y - 1}});
        // Right and bottom are exclusive, so adding 2 shuts out exactly the three-by-three block
        // around the mark.
        ACanvas->ExcludeClipRect(TRect{x - 1, y - 1, x + 2, y + 2});
    }
    ACanvas->FillRect(ARect, ABackgroundColor);

    Word h, m, s, ms;
    DecodeTime(ADateTime, h, m, s, ms);
    // Seconds since twelve, less the 10800 seconds of three hours because angle zero points to
    // three o'clock, as a share of the 43200 seconds in a full turn. At 18:00 this is (21600 -
    // 10800) / 43200, a quarter turn from three o'clock, so the hand points straight down.
    const double hourAngle = ((h % 12) * 3600.0 + m * 60.0 + s - 10800) * 2 * pi / 43200;
    // The same shift in one hour's scale: 900 seconds are the fifteen minutes between twelve and
    // three. Seconds are counted in, so the hand creeps between the minutes.
    const double minuteAngle = (m * 60.0 + s - 900) * 2 * pi / 3600;
    // Milliseconds are left out, so the hand jumps from second to second. At 0 seconds the angle
    // is minus a quarter turn, straight up.
    const double secondAngle = (s - 15.0) * 2 * pi / 60;
    // The order sets the stacking: the hour hand lies lowest, the minute hand over it and the red
    // second hand on top.
    DrawClockHand(ACanvas, cx, cy, rx, ry, {9, 0.75, 0.15, hourAngle});
    DrawClockHand(ACanvas, cx, cy, rx, ry, {7, 0.85, 0.2, minuteAngle});
    ACanvas->Pen()->SetColor(clRed);
    ACanvas->MoveTo(cx, cy);
    ACanvas->LineTo(RoundToEven(cx + 0.9 * rx * std::cos(secondAngle)),
                    RoundToEven(cy + 0.9 * ry * std::sin(secondAngle)));
}

// ---- Zoom and back buttons

TSize TcxCustomLookAndFeelPainter::GetZoomInButtonSize() { return TSize{15, 15}; }
TSize TcxCustomLookAndFeelPainter::GetZoomOutButtonSize() { return TSize{15, 15}; }

// The face is filled one pixel in, so the border drawn first survives. On a 15-pixel button the
// bar lies on row 7 and covers columns 3 to 11, since LineTo leaves out its end point, which
// centres it exactly.
void TcxCustomLookAndFeelPainter::DrawZoomOutButton(TcxCanvas* ACanvas, TRect R, TcxButtonState AState) {
    DrawButtonBorder(ACanvas, R, AState);
    TRect inner = R;
    InflateRect(&inner, -1, -1);
    ACanvas->FillRect(inner, ButtonColor(AState));
    // A disabled bar takes clBtnShadow directly, without asking ButtonSymbolColor.
    ACanvas->Pen()->SetColor(AState == cxbsDisabled ? clBtnShadow : ButtonSymbolColor(AState));
    const Integer middle = (R.Top + R.Bottom) / 2;
    ACanvas->MoveTo(R.Left + 3, middle);
    ACanvas->LineTo(R.Right - 3, middle);
}

// Turns the minus into a plus by adding an upright bar. It sets no pen colour and relies on the
// one DrawZoomOutButton leaves behind, so a style that changes that method must still leave the
// pen in the symbol's colour.
void TcxCustomLookAndFeelPainter::DrawZoomInButton(TcxCanvas* ACanvas, TRect R, TcxButtonState AState) {
    DrawZoomOutButton(ACanvas, R, AState);
    const Integer centre = (R.Left + R.Right) / 2;
    ACanvas->MoveTo(centre, R.Top + 3);
    ACanvas->LineTo(centre, R.Bottom - 3);
}

// The image holds four frames stacked from top to bottom, so one button is a quarter of its
// height.
TSize TcxCustomLookAndFeelPainter::GetBackButtonSize() {
    TdxSmartImage* image = BackButtonImage();
    return TSize{image->Width(), image->Height() / 4};
}

void TcxCustomLookAndFeelPainter::DrawBackButton(TcxCanvas* ACanvas, const TRect& R, TcxButtonState AState) {
    TdxSmartImage* image = BackButtonImage();
    // Without an image nothing is drawn, and the canvas keeps what it had.
    if (image->Empty()) return;
    // Indexed by the button state's numeric value, so the entries must stay in the order of
    // TcxButtonState. Default and normal share the first frame.
    static constexpr Integer quarters[] = {0, 0, 1, 2, 3};  // default, normal, hot, pressed, disabled
    const Integer height = image->Height() / 4;
    // For an image 80 high each frame is 20, and a pressed button takes frame 2, the rows from 40
    // to 59.
    image->StretchDraw(ACanvas->Handle(), R, Bounds(0, quarters[AState] * height, image->Width(), height), 255);
}

// ---- Date navigator and navigator

void TcxCustomLookAndFeelPainter::DrawDateNavigatorDateHeader(TcxCanvas* ACanvas, TRect& R) {
    ACanvas->FillRect(R, DefaultDateNavigatorHeaderColor());
    ACanvas->DrawEdge(R, false, false);
    // R is passed by reference, so the caller gets back the area inside the edge and can place the
    // header's content there.
    InflateRect(&R, -1, -1);
}

void TcxCustomLookAndFeelPainter::DrawNavigatorBorder(TcxCanvas* /*ACanvas*/, TRect /*R*/, bool /*ASelected*/) {}

void TcxCustomLookAndFeelPainter::DrawNavigatorButton(TcxCanvas* ACanvas, TRect R, TcxButtonState AState,
                                                      TColor /*ABackgroundColor*/) {
    DrawButton(ACanvas, R, String(), AState, true, clDefault, clDefault, false, false);
}

// Glyph and bounds are the same rectangle here, so the caller has to have taken off any padding
// already. Disabled buttons use the greyed drawing mode, and AUserGlyphs makes no difference.
void TcxCustomLookAndFeelPainter::DrawNavigatorButtonGlyph(TcxCanvas* ACanvas, TCustomImageList* AImageList,
                                                           Integer AImageIndex, const TRect& AGlyphRect,
                                                           bool AEnabled, bool /*AUserGlyphs*/) {
    DrawGlyphOrImage(ACanvas->Handle(), AGlyphRect, AGlyphRect, nullptr, AImageList, AImageIndex,
                     AEnabled ? idmNormal : idmDisabled, false, nullptr, clNone, true);
}

bool TcxCustomLookAndFeelPainter::NavigatorBorderOverlap() { return false; }
Integer TcxCustomLookAndFeelPainter::NavigatorBorderSize() { return 0; }
// Padding and glyph size add up to NavigatorButtonMinSize: 3 + 11 + 3 is 17 across and 4 + 11 + 4
// is 19 down. Change the three together.
TRect TcxCustomLookAndFeelPainter::NavigatorButtonGlyphPadding() { return TRect{3, 4, 3, 4}; }
TSize TcxCustomLookAndFeelPainter::NavigatorButtonGlyphSize() { return TSize{11, 11}; }
TPoint TcxCustomLookAndFeelPainter::NavigatorButtonPressedGlyphOffset() { return TPoint{1, 1}; }
TSize TcxCustomLookAndFeelPainter::NavigatorButtonMinSize() { return TSize{17, 19}; }

// ---- Scheduler

void TcxCustomLookAndFeelPainter::SchedulerNavigationButtonSizes(bool AIsNextButton, TRect& ABorders,
                                                                 TSize& AArrowSize, bool& AHasTextArea) {
    // The border is zero on the side the button leaves open: right for the next button, left for
    // the previous one. DrawSchedulerNavigationButtonContent omits the frame on the same side.
    ABorders = AIsNextButton ? TRect{2, 6, 0, 6} : TRect{0, 6, 2, 6};
    AArrowSize = TSize{7, 7};
    AHasTextArea = true;
}

// Places the arrow and the sideways text within ABounds and may change ABounds itself: a button
// without text shrinks around its middle, and one whose text does not fit grows upwards and
// downwards.
void TcxCustomLookAndFeelPainter::CalculateSchedulerNavigationButtonRects(bool AIsNextButton, bool ACollapsed,
                                                                          const TSize& APrevButtonTextSize,
                                                                          const TSize& ANextButtonTextSize,
                                                                          TRect& ABounds, TRect& ATextRect,
                                                                          TRect& AArrowRect) {
    TRect borders;
    TSize arrow;
    bool hasText;
    SchedulerNavigationButtonSizes(AIsNextButton, borders, arrow, hasText);
    // The arrow's strip is three arrow heights tall, 21 pixels for the default arrow of 7.
    const Integer b = 3 * arrow.cy;
    if (ACollapsed || !hasText) {
        // An empty text rectangle is also what tells DrawSchedulerNavigationButton to write no
        // text.
        ATextRect = cxEmptyRect;
        const Integer height = borders.Top + borders.Bottom + b;
        // Keeps the button's centre while setting its height. The default height is 6 + 6 + 21 =
        // 33, so bounds from 0 to 100 become 33 to 66. The bottom is derived from the new top, so
        // the order of these two lines matters.
        ABounds.Top = (ABounds.Top + ABounds.Bottom - height) / 2;
        ABounds.Bottom = ABounds.Top + height;
        AArrowRect = CenterRectOfSize(ABounds, arrow.cx, arrow.cy);
        return;
    }
    const TRect arrowArea{ABounds.Left + borders.Left, ABounds.Top + borders.Top, ABounds.Right - borders.Right,
                          ABounds.Top + borders.Top + b};
    AArrowRect = CenterRectOfSize(arrowArea, arrow.cx, arrow.cy);
    // Text begins 5 pixels under the arrow's strip and stops two arrow heights above the bottom
    // border; the sum for the needed height below counts the same gaps.
    ATextRect = TRect{ABounds.Left + borders.Left, ABounds.Top + borders.Top + b + 5, ABounds.Right - borders.Right,
                      ABounds.Bottom - borders.Bottom - 2 * arrow.cy};
    // The text is turned by 90 degrees, so its width takes up height. Taking the wider of both
    // captions gives the two buttons equal heights. Widths 80 and 60 need 80 + 14 + 21 + 5 = 120;
    // bounds 100 high offer 88 between the borders, so d is 32.
    const Integer needed = std::max(APrevButtonTextSize.cx, ANextButtonTextSize.cx) + 2 * arrow.cy + b + 5;
    const Integer available = (ABounds.Bottom - borders.Bottom) - (ABounds.Top + borders.Top);
    const Integer d = needed - available;
    // Top and bottom each move by the whole of d, so bounds from 0 to 100 with d at 32 become -32
    // to 132. The arrow is shifted up by the same amount to keep its distance from the top edge.
    // With d at zero or less everything already fits.
    if (d >= 1) {
        OffsetRect(&AArrowRect, 0, -d);
        ATextRect.Top -= d;
        ATextRect.Bottom += d;
        ABounds.Top -= d;
        ABounds.Bottom += d;
    }
}

void TcxCustomLookAndFeelPainter::DrawSchedulerNavigationButton(TcxCanvas* ACanvas, const TRect& ARect,
                                                                bool AIsNextButton, TcxButtonState AState,
                                                                const String& AText, const TRect& ATextRect,
                                                                const TRect& AArrowRect) {
    DrawSchedulerNavigationButtonContent(ACanvas, ARect, AState, AIsNextButton, AArrowRect);
    // A style can suppress the text by answering clNone. The test passes clDefault, while the real
    // query below passes the font's current colour for the style to fall back on.
    if (IsRectEmpty(&ATextRect) || SchedulerNavigationButtonTextColor(AIsNextButton, AState, clDefault) == clNone)
        return;
    ACanvas->Font()->SetColor(SchedulerNavigationButtonTextColor(AIsNextButton, AState, ACanvas->Font()->Color()));
    ACanvas->Brush()->SetStyle(bsClear);
    ACanvas->DrawTexT(AText, ATextRect, tfAlignHCenter | tfAlignVCenter | tfSingleLine, true, raPlus90);
    // Puts the brush back to solid after the transparent text, so that later drawing with it fills
    // again.
    ACanvas->Brush()->SetStyle(bsSolid);
}

void TcxCustomLookAndFeelPainter::DrawSchedulerNavigationButtonContent(TcxCanvas* ACanvas, const TRect& ARect,
                                                                       TcxButtonState AState, bool AIsNextButton,
                                                                       const TRect& AArrowRect) {
    ACanvas->FillRect(ARect, clBtnFace);
    // The side left out is the open one, to the right of the next button and to the left of the
    // previous one.
    const TcxBorders sides = AIsNextButton ? TcxBorders{bLeft, bTop, bBottom} : TcxBorders{bTop, bRight, bBottom};
    ACanvas->FrameRect(ARect, clBtnShadow, 1, sides);
    TRect inner = ARect;
    // Steps in by one pixel on the three framed sides but not on the open one, so the inner frame
    // sits just inside the outer and still runs to the open edge.
    InflateRect(&inner, 0, -1);
    if (AIsNextButton)
        ++inner.Left;
    else
        --inner.Right;
    const bool pressed = AState == cxbsPressed;
    // Pressing puts the shadow colour first and the highlight second, which turns the raised look
    // into a sunken one.
    ACanvas->DrawComplexFrame(inner, pressed ? clBtnShadow : clBtnHighlight, pressed ? clBtnHighlight : clBtnFace,
                              sides);
    DrawSchedulerNavigationButtonArrow(ACanvas, AArrowRect, AIsNextButton, ButtonSymbolColor(AState));
}

// Draws two slanted strokes that meet in the middle row, and a vertical bar on the side they point
// to. Each step paints a two-pixel dash from the top and one from the bottom, then moves both
// inwards by a row and sideways by a column.
void TcxCustomLookAndFeelPainter::DrawSchedulerNavigationButtonArrow(TcxCanvas* ACanvas, const TRect& ARect,
                                                                     bool AIsNextButton, TColor AColor) {
    ACanvas->Brush()->SetColor(AColor);
    // Rounding up makes both strokes reach the middle row when the height is odd: a height of 7
    // takes 4 steps, and the last dashes both land on row 3.
    const Integer steps = (ARect.Height() + 1) / 2;
    const Integer startLeft = AIsNextButton ? ARect.Left : ARect.Right - 2;
    const Integer outward = AIsNextButton ? 1 : -1;
    TRect top{startLeft, ARect.Top, startLeft + 2, ARect.Top + 1};
    TRect bottom{startLeft, ARect.Bottom - 1, startLeft + 2, ARect.Bottom};
    for (Integer i = 0; i < steps; ++i) {
        ACanvas->FillRect(top);
        ACanvas->FillRect(bottom);
        OffsetRect(&top, outward, 1);
        OffsetRect(&bottom, outward, -1);
    }
    // The bar stands in the last column for the next button and in the first for the previous one,
    // beyond the point of the arrow.
    const Integer barColumn = AIsNextButton ? ARect.Right - 1 : ARect.Left;
    ACanvas->FillRect(TRect{barColumn, ARect.Top, barColumn + 1, ARect.Bottom});
}

TColor TcxCustomLookAndFeelPainter::SchedulerNavigationButtonTextColor(bool /*AIsNextButton*/, TcxButtonState AState,
                                                                       TColor ADefaultColor) {
    return ButtonSymbolColor(AState, ADefaultColor);
}

void TcxCustomLookAndFeelPainter::DrawSchedulerNavigatorButton(TcxCanvas* ACanvas, TRect R, TcxButtonState AState) {
    DrawButton(ACanvas, R, String(), AState, true, clDefault, clDefault, false, false);
}

void TcxCustomLookAndFeelPainter::DrawSchedulerBorder(TcxCanvas* ACanvas, TRect R) { DrawBorder(ACanvas, R); }

void TcxCustomLookAndFeelPainter::DrawSchedulerSplitterBorder(TcxCanvas* /*ACanvas*/, TRect /*R*/,
                                                              const TcxViewParams& /*AViewParams*/,
                                                              bool /*AIsHorizontal*/) {}

// When transparent, just the outline is drawn and the background stays as it is; otherwise
// AViewParams governs the box. The progress is painted last so that it lies on top.
void TcxCustomLookAndFeelPainter::DrawSchedulerEventProgress(TcxCanvas* ACanvas, const TRect& ABounds,
                                                             const TRect& AProgress, const TcxViewParams& AViewParams,
                                                             bool ATransparent) {
    if (ATransparent)
        ACanvas->FrameRect(ABounds, clGray);
    else
        ACanvas->Rectangle(ABounds, AViewParams, cxBordersAll, clGray);
    ACanvas->FillRect(AProgress, clNavy);
}

TRect TcxCustomLookAndFeelPainter::SchedulerEventProgressOffsets() { return TRect{2, 2, 2, 2}; }

// A bar with a point hanging from each end. For a rectangle from (0, 0) to (40, 12) the top is 2,
// the bottom 10 and h is 4, giving (0, 2), (39, 2), (39, 10), (35, 6), (4, 6) and (0, 10).
TPointArray TcxCustomLookAndFeelPainter::CalculateSchedulerGroupPolygon(const TRect& R) {
    const Integer L = R.Left, T = R.Top + 2, Rt = R.Right, B = R.Bottom - 2;
    const Integer h = (B - T) / 2;
    return {{L, T}, {Rt - 1, T}, {Rt - 1, B}, {Rt - h - 1, B - h}, {L + h, B - h}, {L, B}};
}

// The largest upright diamond that fits, centred in R. For 21 by 15 the side is 15 and the corner
// (3, 0); the side then drops to 14, giving (3, 7), (10, 0), (17, 7) and (10, 14).
TPointArray TcxCustomLookAndFeelPainter::CalculateMilestonePolygon(const TRect& R) {
    Integer s = std::min(R.Width(), R.Height());
    // Floor rounds the same way on both sides of zero. Integer division would cut towards zero and
    // could shift the shape by a pixel at negative coordinates.
    const Integer x0 = Integer(std::floor((R.Left + R.Right - s) / 2.0));
    const Integer y0 = Integer(std::floor((R.Top + R.Bottom - s) / 2.0));
    // An even side makes s / 2 exact, so the points lie at equal distances from the centre.
    s &= ~1;
    return {{x0, y0 + s / 2}, {x0 + s / 2, y0}, {x0 + s, y0 + s / 2}, {x0 + s / 2, y0 + s}};
}

void TcxCustomLookAndFeelPainter::DrawSchedulerGroup(TcxCanvas* ACanvas, const TRect& R, TColor AColor) {
    ACanvas->Pen()->SetColor(clBlack);
    ACanvas->Brush()->SetStyle(bsSolid);
    ACanvas->Brush()->SetColor(AColor);
    ACanvas->Polygon(CalculateSchedulerGroupPolygon(R));
}

// Borrows the header drawing with empty text, so a style's own header look carries over to
// separators.
void TcxCustomLookAndFeelPainter::DrawSchedulerGroupSeparator(TcxCanvas* ACanvas, const TRect& ABounds,
                                                              TColor ABackgroundColor,
                                                              const TcxDrawBackgroundEvent& AOnDrawBackground) {
    DrawHeader(ACanvas, ABounds, ABounds, TcxNeighbors{nLeft, nRight}, cxBordersAll, cxbsNormal, taLeftJustify,
               vaCenter, false, false, String(), nullptr, clNone, ABackgroundColor, AOnDrawBackground, false, false);
}

void TcxCustomLookAndFeelPainter::DrawSchedulerMilestone(TcxCanvas* ACanvas, const TRect& R) {
    ACanvas->Pen()->SetColor(clBlack);
    ACanvas->Brush()->SetStyle(bsSolid);
    ACanvas->Brush()->SetColor(clGray);
    ACanvas->Polygon(CalculateMilestonePolygon(R));
}

// ---- Group box and panel

void TcxCustomLookAndFeelPainter::DrawGroupBoxBackground(TcxCanvas* /*ACanvas*/, TRect /*ABounds*/,
                                                         TRect /*ARect*/) {}
void TcxCustomLookAndFeelPainter::DrawGroupBoxCaption(TcxCanvas* /*ACanvas*/, const TRect& /*ACaptionRect*/,
                                                      const TRect& /*ATextRect*/,
                                                      TcxGroupBoxCaptionPosition /*ACaptionPosition*/) {}
void TcxCustomLookAndFeelPainter::DrawGroupBoxContent(TcxCanvas* /*ACanvas*/, TRect /*ABorderRect*/,
                                                      TcxGroupBoxCaptionPosition /*ACaptionPosition*/,
                                                      TcxBorders /*ABorders*/) {}

void TcxCustomLookAndFeelPainter::DrawGroupBoxExpandButton(TcxCanvas* ACanvas, const TRect& R, TcxButtonState AState,
                                                           bool AExpanded, TcxRotationAngle ARotationAngle) {
    DrawExpandButtonEx(ACanvas, R, AState, AExpanded, ARotationAngle);
}

void TcxCustomLookAndFeelPainter::DrawGroupBoxFrame(TcxCanvas* /*ACanvas*/, TRect /*R*/, bool /*AEnabled*/,
                                                    TcxGroupBoxCaptionPosition /*ACaptionPosition*/,
                                                    TcxBorders /*ABorders*/) {}

// Reserves no room, in keeping with DrawGroupBoxFrame, which draws nothing; a style that draws a
// frame should override both.
TRect TcxCustomLookAndFeelPainter::GroupBoxBorderSize(bool /*ACaption*/,
                                                      TcxGroupBoxCaptionPosition /*ACaptionPosition*/) {
    return cxEmptyRect;
}

Integer TcxCustomLookAndFeelPainter::GroupBoxCaptionTailSize(TcxGroupBoxCaptionPosition /*ACaptionPosition*/) {
    return 0;
}

TColor TcxCustomLookAndFeelPainter::GroupBoxTextColor(bool AEnabled, TcxGroupBoxCaptionPosition /*ACaptionPosition*/) {
    return AEnabled ? clWindowText : clBtnShadow;
}

bool TcxCustomLookAndFeelPainter::IsGroupBoxTransparent(bool /*AIsCaption*/,
                                                        TcxGroupBoxCaptionPosition /*ACaptionPosition*/) {
    return false;
}

// Panels reuse the group box background, so an override of that hook shows on both. The control
// and the two gradient colours are not used here.
void TcxCustomLookAndFeelPainter::DrawPanelBackground(TcxCanvas* ACanvas, TWinControl* /*AControl*/, TRect ABounds,
                                                      TColor /*AColorFrom*/, TColor /*AColorTo*/) {
    DrawGroupBoxBackground(ACanvas, ABounds, ABounds);
}

void TcxCustomLookAndFeelPainter::DrawPanelBorders(TcxCanvas* /*ACanvas*/, const TRect& /*ABorderRect*/) {}

// A panel caption has no text rectangle of its own, so the group box hook is given an empty one
// and must cope with it.
void TcxCustomLookAndFeelPainter::DrawPanelCaption(TcxCanvas* ACanvas, const TRect& ACaptionRect,
                                                   TcxGroupBoxCaptionPosition ACaptionPosition) {
    DrawGroupBoxCaption(ACanvas, ACaptionRect, cxEmptyRect, ACaptionPosition);
}

void TcxCustomLookAndFeelPainter::DrawPanelContent(TcxCanvas* ACanvas, const TRect& ABorderRect, bool /*ABorder*/) {
    ACanvas->FillRect(ABorderRect, clBtnFace);
}

TRect TcxCustomLookAndFeelPainter::PanelBorderSize() { return cxEmptyRect; }
TColor TcxCustomLookAndFeelPainter::PanelTextColor() { return GroupBoxTextColor(true, cxgpTop); }

// ---- Layout control, scroll box, print preview, calculator and message box

TColor TcxCustomLookAndFeelPainter::LayoutControlEmptyAreaColor() { return clBtnFace; }

void TcxCustomLookAndFeelPainter::DrawLayoutControlBackground(TcxCanvas* ACanvas, const TRect& R) {
    ACanvas->FillRect(R, LayoutControlEmptyAreaColor());
}

void TcxCustomLookAndFeelPainter::DrawScrollBoxBackground(TcxCanvas* ACanvas, const TRect& R, TColor AColor) {
    ACanvas->FillRect(R, AColor);
}

// Right and bottom are two pixels wider than left and top, to hold the shadow that
// DrawPrintPreviewPageBackground casts two pixels down and to the right.
TRect TcxCustomLookAndFeelPainter::PrintPreviewPageBordersWidth() { return TRect{2, 2, 4, 4}; }

void TcxCustomLookAndFeelPainter::DrawPrintPreviewBackground(TcxCanvas* ACanvas, const TRect& R) {
    ACanvas->FillRect(R, clBtnShadow);
}

// Works from the inside out: content, frame, shadow. Each finished area is shut out of the clip,
// so the next, larger fill shows only around it, and changing the order would paint over earlier
// parts.
void TcxCustomLookAndFeelPainter::DrawPrintPreviewPageBackground(TcxCanvas* ACanvas, const TRect& ABorderRect,
                                                                 const TRect& AContentRect, bool ASelected,
                                                                 bool ADrawContent) {
    ACanvas->SaveClipRegion();
    TScopeGuard restoreClip([ACanvas] { ACanvas->RestoreClipRegion(); });
    TRect page{ABorderRect.Left, ABorderRect.Top, ABorderRect.Right - 2, ABorderRect.Bottom - 2};
    // Has to come before the content is excluded from the clip, or the fill would have no effect.
    if (ADrawContent) ACanvas->FillRect(AContentRect, clWindow);
    // A page that is not selected gets a frame one pixel thinner, in the text colour instead of
    // the highlight colour.
    if (!ASelected) InflateRect(&page, -1, -1);
    ACanvas->ExcludeClipRect(AContentRect);
    ACanvas->FillRect(page, ASelected ? clHighlight : clWindowText);
    ACanvas->ExcludeClipRect(page);
    ACanvas->FillRect(OffsetRectBy(page, 2, 2), clWindowText);
}

// Groups the calculator's keys by colour: maroon for erasing, red for memory, arithmetic and
// equals, navy for root, percent and reciprocal. Any kind not listed falls to blue, so a newly
// added kind turns blue until it is given a case.
TColor TcxCustomLookAndFeelPainter::CalcEditButtonTextColor(TcxCalcButtonKind AButtonKind) {
    switch (AButtonKind) {
        case cbBack:
        case cbCancel:
        case cbClear: return clMaroon;
        case cbMC:
        case cbMR:
        case cbMS:
        case cbMP:
        case cbDiv:
        case cbMul:
        case cbSub:
        case cbAdd:
        case cbEqual: return clRed;
        case cbSqrt:
        case cbPercent:
        case cbRev: return clNavy;
        default: return clBlue;
    }
}

TColor TcxCustomLookAndFeelPainter::GetCustomizationFormListBackgroundColor() { return clBtnFace; }

void TcxCustomLookAndFeelPainter::DrawMessageBox(TcxCanvas* ACanvas, const TRect& ABounds, const String& AMessage,
                                                 TFont* AFont, TColor AColor) {
    ACanvas->FrameRect(ABounds, DefaultGridLineColor(), 1, cxBordersAll, true);
    // clNone stands for "no colour given" and falls back to the group colour.
    ACanvas->FillRect(ABounds, AColor == clNone ? DefaultGroupColor() : AColor);
    // A null font is allowed and keeps the one the canvas already has.
    if (AFont) ACanvas->SetFont(AFont);
    ACanvas->Brush()->SetStyle(bsClear);
    ACanvas->DrawTexT(AMessage, ABounds, tfAlignHCenter | tfAlignVCenter | tfSingleLine);
    ACanvas->Brush()->SetStyle(bsSolid);
}

// ---- Breadcrumb edit

TColor TcxCustomLookAndFeelPainter::BreadcrumbEditBackgroundColor(TdxBreadcrumbEditState /*AState*/) {
    return clBtnFace;
}

TRect TcxCustomLookAndFeelPainter::BreadcrumbEditBordersSize() { return TRect{1, 1, 1, 1}; }
// Two pixels are set aside although the base separator paints nothing there, so a style can draw
// one without changing the layout.
Integer TcxCustomLookAndFeelPainter::BreadcrumbEditButtonAreaSeparatorSize() { return 2; }

TRect TcxCustomLookAndFeelPainter::BreadcrumbEditButtonContentOffsets(bool /*AIsFirst*/, bool /*AIsLast*/) {
    return ScaleRectByCurrentDPI(TRect{3, 3, 3, 3});
}

Integer TcxCustomLookAndFeelPainter::BreadcrumbEditDropDownButtonOriginalWidth() {
    return GetSystemMetrics(SM_CXHSCROLL);
}

// Kept apart from the original width so that a style can replace the raw size and still have it
// pass through the touch-mode minimum.
Integer TcxCustomLookAndFeelPainter::BreadcrumbEditDropDownButtonWidth() {
    return CheckTouchModeMinSize(BreadcrumbEditDropDownButtonOriginalWidth());
}

bool TcxCustomLookAndFeelPainter::BreadcrumbEditIsFadingSupports() { return false; }
Integer TcxCustomLookAndFeelPainter::BreadcrumbEditNodeDelimiterSize() { return ScaleByCurrentDPI(16); }

// Only the disabled state is told apart; hot and pressed nodes keep the normal text colour. The
// drop-down glyph, by contrast, maps every state.
TColor TcxCustomLookAndFeelPainter::BreadcrumbEditNodeTextColor(TdxBreadcrumbEditButtonState AState) {
    return ButtonSymbolColor(AState == dxbcbsDisabled ? cxbsDisabled : cxbsNormal, clDefault);
}

TRect TcxCustomLookAndFeelPainter::BreadcrumbEditNodeTextOffsets() { return ScaleRectByCurrentDPI(TRect{4, 4, 4, 4}); }
TSize TcxCustomLookAndFeelPainter::BreadcrumbEditProgressChunkOverlaySize() { return TSize{0, 0}; }
TRect TcxCustomLookAndFeelPainter::BreadcrumbEditProgressChunkPadding() { return TRect{1, 1, 1, 1}; }

void TcxCustomLookAndFeelPainter::DrawBreadcrumbEditBorders(TcxCanvas* ACanvas, const TRect& ARect,
                                                            TcxBorders ABorders, TdxBreadcrumbEditState /*AState*/) {
    ACanvas->DrawComplexFrame(ARect, clBtnShadow, clBtnHighlight, ABorders);
}

void TcxCustomLookAndFeelPainter::DrawBreadcrumbEditButtonAreaSeparator(TcxCanvas* /*ACanvas*/,
                                                                        const TRect& /*ARect*/,
                                                                        TdxBreadcrumbEditState /*AState*/) {}

// Buttons are flat: normal and disabled draw nothing and leave the background visible, while other
// states get a full button face.
void TcxCustomLookAndFeelPainter::DrawBreadcrumbEditButton(TcxCanvas* ACanvas, const TRect& ARect,
                                                           TdxBreadcrumbEditButtonState AState, bool /*AIsFirst*/,
                                                           bool /*AIsLast*/) {
    if (AState == dxbcbsNormal || AState == dxbcbsDisabled) return;
    DrawButton(ACanvas, ARect, String(), BreadcrumbButtonStateOf(AState), true, clDefault, clDefault, false, false);
}

// Inside an editor the button has a face in every state; elsewhere it goes through
// DrawBreadcrumbEditButton and stays flat until hot or pressed.
void TcxCustomLookAndFeelPainter::DrawBreadcrumbEditDropDownButton(TcxCanvas* ACanvas, const TRect& ARect,
                                                                   TdxBreadcrumbEditButtonState AState,
                                                                   bool AIsInEditor) {
    if (AIsInEditor)
        DrawButton(ACanvas, ARect, String(), BreadcrumbButtonStateOf(AState), true, clDefault, clDefault, false,
                   false);
    else
        DrawBreadcrumbEditButton(ACanvas, ARect, AState, true, true);
}

void TcxCustomLookAndFeelPainter::DrawBreadcrumbEditDropDownButtonGlyph(TcxCanvas* ACanvas, const TRect& ARect,
                                                                        TdxBreadcrumbEditButtonState AState,
                                                                        bool /*AIsInEditor*/) {
    TRect R = ARect;
    InflateRect(&R, -2, -2);
    DrawDropDownTriangle(ACanvas, R, ButtonSymbolColor(BreadcrumbButtonStateOf(AState)));
}

// A node with a delimiter after it is passed on as the last button. The base ignores that flag,
// but a style's override of DrawBreadcrumbEditButton can use it.
void TcxCustomLookAndFeelPainter::DrawBreadcrumbEditNode(TcxCanvas* ACanvas, const TRect& R,
                                                         TdxBreadcrumbEditButtonState AState, bool AHasDelimiter) {
    DrawBreadcrumbEditButton(ACanvas, R, AState, false, AHasDelimiter);
}

void TcxCustomLookAndFeelPainter::DrawBreadcrumbEditNodeDelimiter(TcxCanvas* ACanvas, const TRect& R,
                                                                  TdxBreadcrumbEditButtonState AState) {
    DrawBreadcrumbEditButton(ACanvas, R, AState, false, false);
}

// The arrow takes the node's text colour, so overriding BreadcrumbEditNodeTextColor recolours
// text, delimiter and "more" glyph together.
void TcxCustomLookAndFeelPainter::DrawBreadcrumbEditNodeDelimiterGlyph(TcxCanvas* ACanvas, const TRect& R,
                                                                       TdxBreadcrumbEditButtonState AState) {
    DrawArrow(ACanvas, R, adDown, BreadcrumbEditNodeTextColor(AState));
}

void TcxCustomLookAndFeelPainter::DrawBreadcrumbEditNodeMoreButtonGlyph(TcxCanvas* ACanvas, const TRect& R,
                                                                        TdxBreadcrumbEditButtonState AState) {
    DrawBreadcrumbEditNodeDelimiterGlyph(ACanvas, R, AState);
}

void TcxCustomLookAndFeelPainter::DrawBreadcrumbEditProgressChunk(TcxCanvas* ACanvas, const TRect& R) {
    ACanvas->FillRect(R, TColor(0xAAA8A4));
}

void TcxCustomLookAndFeelPainter::DrawBreadcrumbEditProgressChunkOverlay(TcxCanvas* /*ACanvas*/,
                                                                         const TRect& /*R*/) {}

// ---- Drop-down list box

void TcxCustomLookAndFeelPainter::DrawDropDownListBoxBackground(TcxCanvas* ACanvas, const TRect& ARect,
                                                                bool AHasBorders) {
    TRect R = ARect;
    // Two one-pixel frames nest here, R shrinking after each, so the menu fill starts two pixels
    // in and does not cover them. Without borders the fill takes the whole rectangle.
    if (AHasBorders) {
        ACanvas->DrawComplexFrame(R, cl3DLight, cl3DDkShadow);
        InflateRect(&R, -1, -1);
        ACanvas->DrawComplexFrame(R, clBtnHighlight, clBtnShadow);
        InflateRect(&R, -1, -1);
    }
    ACanvas->FillRect(R, clMenu);
}

void TcxCustomLookAndFeelPainter::DrawDropDownListBoxGutterBackground(TcxCanvas* /*ACanvas*/,
                                                                      const TRect& /*ARect*/) {}

void TcxCustomLookAndFeelPainter::DrawDropDownListBoxSelection(TcxCanvas* ACanvas, const TRect& ARect,
                                                               const TRect& /*AGutterRect*/) {
    ACanvas->FillRect(ARect, clMenuHighlight);
}

void TcxCustomLookAndFeelPainter::DrawDropDownListBoxSeparator(TcxCanvas* ACanvas, const TRect& ARect,
                                                               const TRect& /*AGutterRect*/) {
    // Centres a two-row groove, dark above light. For rows 0 to 8 the top is 3, so rows 3 and 4
    // are painted with three rows free on each side. Floor keeps the rounding the same at negative
    // coordinates.
    const Integer top = Integer(std::floor((ARect.Top + ARect.Bottom - 2) / 2.0));
    ACanvas->FillRect(TRect{ARect.Left, top, ARect.Right, top + 1}, clBtnShadow);
    ACanvas->FillRect(TRect{ARect.Left, top + 1, ARect.Right, top + 2}, clBtnHighlight);
}

// One more than the two pixels of frame drawn by DrawDropDownListBoxBackground, which leaves a
// pixel of menu colour between frame and items.
Integer TcxCustomLookAndFeelPainter::DropDownListBoxBordersSize() { return 3; }
TRect TcxCustomLookAndFeelPainter::DropDownListBoxItemImageOffsets() { return ScaleRectByCurrentDPI(TRect{5, 3, 5, 3}); }

TColor TcxCustomLookAndFeelPainter::DropDownListBoxItemTextColor(bool ASelected) {
    return ASelected ? clHighlightText : clMenuText;
}

TRect TcxCustomLookAndFeelPainter::DropDownListBoxItemTextOffsets() { return ScaleRectByCurrentDPI(TRect{5, 2, 5, 2}); }
Integer TcxCustomLookAndFeelPainter::DropDownListBoxSeparatorSize() { return ScaleByCurrentDPI(8); }

// ---- Alert window

TRect TcxCustomLookAndFeelPainter::AlertWindowButtonContentOffsets(TdxAlertWindowButtonKind /*AKind*/) {
    return TRect{3, 3, 3, 3};
}

// Custom buttons keep the size they come with, and the built-in kinds all get 10 by 10.
TSize TcxCustomLookAndFeelPainter::AlertWindowButtonGlyphSize(TdxAlertWindowButtonKind AKind, TSize AInitial) {
    return AKind == awbkCustom ? AInitial : TSize{10, 10};
}

TRect TcxCustomLookAndFeelPainter::AlertWindowContentOffsets() { return TRect{4, 4, 4, 4}; }
Integer TcxCustomLookAndFeelPainter::AlertWindowCornerRadius() { return 0; }
TColor TcxCustomLookAndFeelPainter::AlertWindowNavigationPanelTextColor() { return AlertWindowTextColor(); }
TColor TcxCustomLookAndFeelPainter::AlertWindowTextColor() { return clBtnText; }

void TcxCustomLookAndFeelPainter::DrawAlertWindowBackground(TcxCanvas* ACanvas, const TRect& ABounds) {
    ACanvas->FillRect(ABounds, clBtnFace);
    // Asks the painter for the radius, so a style gets rounded corners by overriding
    // AlertWindowCornerRadius alone; zero gives square ones.
    const Integer radius = AlertWindowCornerRadius();
    ACanvas->RoundRect(ABounds.Left, ABounds.Top, ABounds.Right, ABounds.Bottom, radius, radius);
}

void TcxCustomLookAndFeelPainter::DrawAlertWindowButton(TcxCanvas* ACanvas, const TRect& ABounds,
                                                        TcxButtonState AState, TdxAlertWindowButtonKind AKind,
                                                        bool ADown) {
    // A button held down looks pressed whatever AState says, and the face and the symbol must both
    // use this combined state.
    const TcxButtonState state = ADown ? cxbsPressed : AState;
    DrawButton(ACanvas, ABounds, String(), state, true, clDefault, clDefault, false, false);
    const TRect offsets = AlertWindowButtonContentOffsets(AKind);
    // Negative amounts shrink the rectangle. With offsets of 3, a 16-pixel button leaves 10
    // pixels, the size AlertWindowButtonGlyphSize gives the built-in glyphs.
    const TRect content =
        InflateRectSides(ABounds, -offsets.Left, -offsets.Top, -offsets.Right, -offsets.Bottom);
    const TColor color = ButtonSymbolColor(state);
    switch (AKind) {
        case awbkClose: DrawButtonCross(ACanvas, content, color, state); break;
        case awbkPin: DrawPin(ACanvas, content, color, ADown); break;
        case awbkDropdown: DrawArrow(ACanvas, content, adDown, color); break;
        case awbkPrevious: DrawArrow(ACanvas, content, adLeft, color); break;
        case awbkNext: DrawArrow(ACanvas, content, adRight, color); break;
        // A custom button gets its face here but no symbol.
        case awbkCustom: break;
    }
}

void TcxCustomLookAndFeelPainter::DrawAlertWindowNavigationPanel(TcxCanvas* ACanvas, const TRect& ABounds) {
    ACanvas->FrameRect(ABounds, clBtnShadow);
}

// ---- Gallery

TRect TcxCustomLookAndFeelPainter::GetGalleryGroupHeaderContentOffsets() { return TRect{7, 2, 7, 2}; }
TColor TcxCustomLookAndFeelPainter::GetGalleryGroupTextColor() { return clDefault; }

TColor TcxCustomLookAndFeelPainter::GetGalleryItemCaptionTextColor(const TdxGalleryItemViewState& /*AState*/) {
    return clWindowText;
}

TColor TcxCustomLookAndFeelPainter::GetGalleryItemDescriptionTextColor(const TdxGalleryItemViewState& /*AState*/) {
    return clGrayText;
}

TColor TcxCustomLookAndFeelPainter::GetGalleryItemImageFrameColor() { return clBtnShadow; }

void TcxCustomLookAndFeelPainter::DrawGalleryBackground(TcxCanvas* ACanvas, const TRect& ABounds) {
    ACanvas->FillRect(ABounds, clWhite);
}

// Passes an empty text rectangle and no text, so the header contributes its face and borders
// alone.
void TcxCustomLookAndFeelPainter::DrawGalleryGroupHeader(TcxCanvas* ACanvas, const TRect& ABounds) {
    DrawHeader(ACanvas, ABounds, cxEmptyRect, TcxNeighbors{}, cxBordersAll, cxbsNormal, taLeftJustify, vaCenter, false,
               true, String(), nullptr, clNone, DefaultHeaderColor(), nullptr, false, false);
}

bool TcxCustomLookAndFeelPainter::DrawGalleryItemSelectionFirst() { return false; }

// Lays a translucent tint over the item and then frames it. For the tint, pressed outranks hover
// and a checked item is always stronger than an unchecked one: 128, 96 and 16 against 64, 32 and
// 0.
void TcxCustomLookAndFeelPainter::DrawGalleryItemSelection(TcxCanvas* ACanvas, const TRect& R,
                                                           TdxGalleryItemViewState& AViewState) {
    Byte alpha;
    if (AViewState.Checked)
        alpha = AViewState.Pressed ? 128 : AViewState.Hover ? 96 : 16;
    else
        alpha = AViewState.Pressed ? 64 : AViewState.Hover ? 32 : 0;
    if (alpha != 0) GpFillRectOnDC(ACanvas->Handle(), R, TColor(0x582801), alpha);

    constexpr TColor frameBase = TColor(0xCEA27D);
    TColor frame = clNone;
    // Focus outranks the other states for the frame, although the tint ignores it. A checked,
    // hovered item without focus gets a tint of 96 and a frame brightened by 10; an item in none
    // of the states keeps clNone and has no frame.
    if (AViewState.Focused)
        frame = frameBase;
    else if (AViewState.Checked)
        frame = AdjustColorBrightness(frameBase, AViewState.Pressed ? -20 : AViewState.Hover ? 10 : 80);
    else if (AViewState.Pressed)
        frame = AdjustColorBrightness(frameBase, 20);
    else if (AViewState.Hover)
        frame = TColor(0xFBD6B8);
    if (frame != clNone) ACanvas->FrameRect(R, frame, 2);
}

void TcxCustomLookAndFeelPainter::DrawGalleryItemImageFrame(TcxCanvas* ACanvas, const TRect& R) {
    ACanvas->FrameRect(R, GetGalleryItemImageFrameColor());
}

TColor TcxCustomLookAndFeelPainter::GetColorGalleryGlyphFrameColor() { return TColor(0xE2E4E6); }

// An idle item draws nothing. Otherwise two one-pixel rings are drawn: the outer colour is chosen
// by checked, then pressed, then hover or focus, and the inner ring is the same for all.
void TcxCustomLookAndFeelPainter::DrawColorGalleryItemSelection(TcxCanvas* ACanvas, const TRect& R,
                                                                TdxGalleryItemViewState& AViewState) {
    if (!AViewState.Checked && !AViewState.Hover && !AViewState.Pressed && !AViewState.Focused) return;
    const TColor outer = AViewState.Checked   ? TColor(0x1048EF)
                         : AViewState.Pressed ? TColor(0x0022EF)
                                              : TColor(0x3694F2);
    ACanvas->FrameRect(R, outer);
    TRect inner = R;
    InflateRect(&inner, -1, -1);
    ACanvas->FrameRect(inner, TColor(0x94E2FF));
}

// Translates breadcrumb states so that the shared button drawing can be reused. Any state without
// a case of its own, normal included, becomes cxbsNormal.
TcxButtonState BreadcrumbButtonStateOf(TdxBreadcrumbEditButtonState AState) {
    switch (AState) {
        case dxbcbsHot: return cxbsHot;
        case dxbcbsPressed: return cxbsPressed;
        case dxbcbsDisabled: return cxbsDisabled;
        default: return cxbsNormal;
    }
}
