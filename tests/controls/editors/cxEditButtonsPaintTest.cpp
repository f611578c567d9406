// Painting of edit buttons by the edit view info: a reference sheet of kinds, styles and
// states in the classic looks, each look reached through its own step (which a descendant
// replaces), the events that take a step's place, the simple style drawn as the flat one while
// pressed or hot, and the embossed disabled ellipsis.

#include "controls/editors/cxEdit.h"
#include "controls/lookandfeel/cxLookAndFeelPainters.h"
#include "controls/lookandfeel/dxOffice11.h"
#include "tests/support/ReferenceImage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A button of 17 by 21 sits 3 pixels inside its 23 by 27 cell, and Draw puts the editor's border
// rectangle 2 pixels around the button. In the first cell that rectangle covers columns 1 to 21
// and in the next one columns 24 to 44, so neighbouring drawings do not overlap. A change to
// either button size needs the same change to the cell size.
constexpr Integer buttonWidth = 17;
constexpr Integer buttonHeight = 21;
constexpr Integer cellWidth = 23;
constexpr Integer cellHeight = 27;

// Canvas wraps the canvas that belongs to the bitmap, so the member order matters: members are
// destroyed in reverse, and the wrapper has to go before the bitmap. Font is handed to view infos
// by address, so the sheet must also outlive any drawing done with them.
class TButtonSheet {
public:
    TButtonSheet(Integer AWidth, Integer AHeight) {
        // With 32 bits a pixel each channel keeps its full 8 bits, which the exact colour
        // comparisons below rely on.
        bitmap.SetPixelFormat(pf32bit);
        bitmap.SetSize(AWidth, AHeight);
        bitmap.Canvas()->Brush()->SetColor(clWhite);
        bitmap.Canvas()->FillRect(TRect{0, 0, AWidth, AHeight});
        canvas = std::make_unique<TcxCanvas>(bitmap.Canvas());
    }
    // One button at (X, Y) in its own editor rectangle, drawn by the view info given (a plain
    // one when none is).
    void Draw(Integer X, Integer Y, TcxEditButtonKind AKind, TcxEditButtonStyle AStyle, TcxEditButtonState AState,
              bool AHasOuterBorder = true, bool AGradient = false, bool ATransparent = false,
              TcxCustomEditViewInfo* AViewInfo = nullptr) {
        // The plain view info lasts for one call. One passed in keeps whatever the caller set on
        // its button and Draw does not assign, such as NativeStyle, UseSkins and LeftAlignment.
        TcxCustomEditViewInfo plain;
        TcxCustomEditViewInfo& viewInfo = AViewInfo ? *AViewInfo : plain;
        // Callers that set flags on the button beforehand have already made this call with 1;
        // repeating it must leave the existing button and those flags in place.
        viewInfo.SetButtonCount(1);
        TcxEditButtonViewInfo& button = *viewInfo.Buttons(0);
        button.ButtonVisibleIndex = 0;
        button.Data.Gradient = AGradient;
        button.Data.Transparent = ATransparent;
        button.Bounds = Bounds(X, Y, buttonWidth, buttonHeight);
        // Making the visible part equal to the bounds means no clipping here; the clipping test
        // therefore fills in its button itself instead of calling Draw.
        button.VisibleBounds = button.Bounds;
        button.Data.Kind = AKind;
        button.Data.Style = AStyle;
        button.Data.State = AState;
        button.Data.Caption = u"&A";
        button.Data.Rightmost = true;
        // For a button at (3, 3) this gives (1, 1, 22, 26), right and bottom exclusive. The
        // rectangle is set even when AHasOuterBorder is false; then just the border style changes.
        viewInfo.BorderRect = Rect(X - 2, Y - 2, X + buttonWidth + 2, Y + buttonHeight + 2);
        viewInfo.EditBorderStyle = AHasOuterBorder ? ebsSingle : ebsNone;
        viewInfo.Font = &font;
        viewInfo.DrawButton(canvas.get(), 0);
    }
    TColor Pixel(Integer X, Integer Y) { return bitmap.Canvas()->Pixels(X, Y); }
    // The coordinates are the top left corners of two buttons, not of their cells. The 17 by 21
    // button pixels are compared and the margins around them are left out.
    bool SameCells(Integer AX1, Integer AY1, Integer AX2, Integer AY2) {
        for (Integer y = 0; y < buttonHeight; ++y)
            for (Integer x = 0; x < buttonWidth; ++x)
                if (Pixel(AX1 + x, AY1 + y) != Pixel(AX2 + x, AY2 + y)) return false;
        return true;
    }
    TBitmap bitmap;
    TFont font;
    std::unique_ptr<TcxCanvas> canvas;
};

// The order of these three arrays is the layout of the reference image: kinds go down, styles go
// across, and the states run within each style. Adding or moving an entry shifts cells, so the
// reference image has to change with it.
const TcxEditButtonKind sheetKinds[] = {bkEllipsis, bkDown, bkText};
const TcxEditButtonStyle sheetStyles[] = {bts3D, btsFlat, btsSimple, btsHotFlat, btsUltraFlat, btsOffice11};
const TcxEditButtonState sheetStates[] = {ebsNormal, ebsSelected, ebsPressed, ebsDisabled};

TEST(cxEditButtonPaintTest, EveryKindStyleAndStateMatchesTheReferenceSheet) {
    // 6 styles times 4 states give 24 columns, and 3 kinds give 3 rows, so the sheet is 552 by 81
    // pixels.
    const Integer columns = Integer(std::size(sheetStyles) * std::size(sheetStates));
    const Integer rows = Integer(std::size(sheetKinds));
    TButtonSheet sheet(columns * cellWidth, rows * cellHeight);
    std::vector<TReferenceSheetCell> cells;
    for (Integer row = 0; row < rows; ++row) {
        Integer column = 0;
        for (TcxEditButtonStyle style : sheetStyles)
            for (TcxEditButtonState state : sheetStates) {
                // The column is the style's index times 4 plus the state's index. btsSimple with
                // ebsPressed is 2 * 4 + 2 = 10, which puts the button at x = 10 * 23 + 3 = 233.
                const Integer x = column * cellWidth + 3, y = row * cellHeight + 3;
                sheet.Draw(x, y, sheetKinds[row], style, state);
                // The text names the cell by its enum numbers. The last field singles out the
                // bkText row, whose look also depends on how the font draws the caption.
                cells.push_back({"kind " + std::to_string(sheetKinds[row]) + " style " + std::to_string(style) +
                                     " state " + std::to_string(state),
                                 Bounds(x, y, buttonWidth, buttonHeight), sheetKinds[row] == bkText});
                ++column;
            }
    }
    EXPECT_TRUE(SheetMatchesReference(sheet.bitmap.Handle(), cells, "edit-buttons",
                                      "controls/editors/references/edit-buttons.png"));
}

// Sum of the channel distances between two colours.
Integer ColorDistance(TColor A, TColor B) {
    // A system colour such as clBtnFace holds an index and not channels, so both colours are
    // resolved before the channels are taken. From clWhite to clLime the distance is 255 + 0 + 255
    // = 510.
    const TColor a = ColorToRGB(A), b = ColorToRGB(B);
    return std::abs(GetRValue(a) - GetRValue(b)) + std::abs(GetGValue(a) - GetGValue(b)) +
           std::abs(GetBValue(a) - GetBValue(b));
}

TEST(cxEditButtonPaintTest, AnOffice2003GradientButtonRunsItsStatesColoursDownTheEditor) {
    // Taken before the colour table is read and given back in the last line. The test uses EXPECT
    // checks throughout because they carry on after a failure; an ASSERT would return early and
    // skip the release.
    AddOffice11ColorsRef();
    const TdxOffice11Colors& colors = Office11Colors();
    struct TCase {
        TcxEditButtonState state;
        TColor first, second;
    };
    // Each state is paired with the two ends of its own gradient, so a button that used another
    // state's colours would fail the distance checks.
    const TCase cases[] = {{ebsNormal, colors.GradientColor1, colors.GradientColor2},
                           {ebsSelected, colors.HotColor1, colors.HotColor2},
                           {ebsPressed, colors.PressedColor1, colors.PressedColor2}};
    TButtonSheet sheet(4 * cellWidth, 2 * cellHeight);
    for (Integer i = 0; i < 3; ++i) {
        const TCase& c = cases[i];
        SCOPED_TRACE(c.state);
        const Integer x = 3 + i * cellWidth, y = 3;
        sheet.Draw(x, y, bkEllipsis, btsOffice11, c.state, true, true);
        // Inside the frame, away from the dots in the middle.
        const TColor top = sheet.Pixel(x + 3, y + 1), bottom = sheet.Pixel(x + 3, y + buttonHeight - 2);
        // Equal ends have to leave the loop here: the strict comparisons below need two different
        // colours and would fail on a band of one colour.
        if (ColorToRGB(c.first) == ColorToRGB(c.second)) {
            // Without a colour scheme a state may have one colour: the band is that colour.
            EXPECT_EQ(ColorToRGB(top), ColorToRGB(c.first));
            EXPECT_EQ(ColorToRGB(bottom), ColorToRGB(c.first));
            continue;
        }
        EXPECT_NE(ColorToRGB(top), ColorToRGB(bottom));
        // The samples lie at rows 1 and 19 of the button's rows 0 to 20, where the gradient may
        // already have moved off its end colours. Each sample is therefore required to be nearer
        // to its own end than to the other, not equal to it.
        EXPECT_LT(ColorDistance(top, c.first), ColorDistance(top, c.second));
        EXPECT_LT(ColorDistance(bottom, c.second), ColorDistance(bottom, c.first));
        // The two samples are at columns 3 and 13 of 0 to 16, the same distance from either edge,
        // so a gradient running sideways would show up.
        EXPECT_EQ(sheet.Pixel(x + 3, y + 1), sheet.Pixel(x + buttonWidth - 4, y + 1)) << "each row is one colour";
    }
    // Disabled or transparent buttons keep their flat fill; so does a button without Gradient.
    sheet.Draw(3, 3 + cellHeight, bkEllipsis, btsOffice11, ebsDisabled, true, true);
    // These are the same sample points as above for a button at y = 30: rows 31 and 49, three
    // pixels in from the left. With a flat fill the two agree.
    EXPECT_EQ(sheet.Pixel(6, 4 + cellHeight), sheet.Pixel(6, 1 + cellHeight + buttonHeight));
    // The state is normal and the last argument turns Gradient off, so the flat fill here comes
    // from the flag and not from the state.
    sheet.Draw(3 + cellWidth, 3 + cellHeight, bkEllipsis, btsOffice11, ebsNormal, true, false);
    EXPECT_EQ(sheet.Pixel(6 + cellWidth, 4 + cellHeight), sheet.Pixel(6 + cellWidth, 1 + cellHeight + buttonHeight));
    ReleaseOffice11ColorsRef();
}

TEST(cxEditButtonPaintTest, ASimpleButtonPressedOrHotIsDrawnAsAFlatOne) {
    TButtonSheet sheet(4 * cellWidth, 2 * cellHeight);
    const TcxEditButtonState states[] = {ebsPressed, ebsSelected};
    // Each state uses a pair of cells, simple first and flat second. Pressed is drawn at x = 3 and
    // 26, hot at x = 49 and 72.
    for (Integer i = 0; i < 2; ++i) {
        sheet.Draw(3 + 2 * i * cellWidth, 3, bkEllipsis, btsSimple, states[i]);
        sheet.Draw(3 + (2 * i + 1) * cellWidth, 3, bkEllipsis, btsFlat, states[i]);
        EXPECT_TRUE(sheet.SameCells(3 + 2 * i * cellWidth, 3, 3 + (2 * i + 1) * cellWidth, 3)) << states[i];
    }
    // The normal state is the counterpart: without it the test would also pass if the two styles
    // looked alike in every state.
    sheet.Draw(3, 3 + cellHeight, bkEllipsis, btsSimple, ebsNormal);
    sheet.Draw(3 + cellWidth, 3 + cellHeight, bkEllipsis, btsFlat, ebsNormal);
    EXPECT_FALSE(sheet.SameCells(3, 3 + cellHeight, 3 + cellWidth, 3 + cellHeight)) << "normal: each its own look";
}

TEST(cxEditButtonPaintTest, ADisabledEllipsisIsEmbossed) {
    TButtonSheet sheet(2 * cellWidth, cellHeight);
    sheet.Draw(3, 3, bkEllipsis, bts3D, ebsNormal);
    sheet.Draw(3 + cellWidth, 3, bkEllipsis, bts3D, ebsDisabled);
    // The first dot of the normal button inside its bevels: its colour and position.
    Integer dotX = -1, dotY = -1;
    // The scan covers columns 5 to 17 and rows 5 to 21, which leaves out two pixels on each side
    // of the button. It goes row by row, so the first hit is the top left pixel of the first dot.
    // The break leaves just the inner loop; the test on dotX ends the outer one.
    for (Integer y = 5; y < 1 + buttonHeight && dotX < 0; ++y)
        for (Integer x = 5; x < 1 + buttonWidth; ++x)
            if (sheet.Pixel(x, y) == ColorToRGB(clBtnText)) {
                dotX = x;
                dotY = y;
                break;
            }
    // Without a hit dotX stays -1 and the offsets below would point at unrelated pixels, so the
    // test stops here.
    ASSERT_GE(dotX, 0);
    // Both buttons sit at the same place in their cells, so the matching pixel is exactly one cell
    // width, 23 pixels, to the right.
    const Integer disabledX = dotX + cellWidth;
    EXPECT_EQ(sheet.Pixel(disabledX, dotY), ColorToRGB(clBtnShadow)) << "the dot in shadow";
    // The shadow dot covers offsets 0 and 1 in both directions. Its highlight, moved by one,
    // covers 1 and 2, so offset (2, 2) belongs to the highlight alone.
    EXPECT_EQ(sheet.Pixel(disabledX + 2, dotY + 2), ColorToRGB(clBtnHighlight))
        << "its highlight one pixel right and down, past the 2-pixel dot";
}

TEST(cxEditButtonPaintTest, ANonEmptyButtonOutsideTheEditorIsClippedToItsVisiblePart) {
    TButtonSheet sheet(cellWidth * 2, cellHeight);
    TcxCustomEditViewInfo viewInfo;
    viewInfo.SetButtonCount(1);
    TcxEditButtonViewInfo& button = *viewInfo.Buttons(0);
    button.Bounds = Bounds(3, 3, buttonWidth, buttonHeight);
    // 8 of the button's 17 columns are visible, 3 to 10, and the editor's border rectangle ends at
    // 11 as well. Column 5 must be painted, while column 15 lies inside Bounds but past the
    // visible part and must stay white.
    button.VisibleBounds = Bounds(3, 3, 8, buttonHeight);
    button.Data.Style = bts3D;
    viewInfo.BorderRect = Rect(0, 0, 11, cellHeight);
    viewInfo.DrawButton(sheet.canvas.get(), 0);
    EXPECT_NE(sheet.Pixel(5, 10), clWhite);
    EXPECT_EQ(sheet.Pixel(15, 10), clWhite) << "nothing past the visible part";
    // The second drawing moves to the next cell, which is still blank, so the first button's
    // pixels cannot affect the check. Bounds stays full size; the empty VisibleBounds alone has to
    // stop the painting.
    button.VisibleBounds = TRect{};
    button.Bounds = Bounds(3 + cellWidth, 3, buttonWidth, buttonHeight);
    viewInfo.DrawButton(sheet.canvas.get(), 0);
    EXPECT_EQ(sheet.Pixel(3 + cellWidth + 5, 10), clWhite) << "an invisible button paints nothing";
}

// A view info that notes which of its per-look steps drew, and draws one step of its choice
// its own way: a solid marker over the whole button.
constexpr TColor buttonMarkerColor = clFuchsia;

class TLookStepsViewInfo : public TcxCustomEditViewInfo {
public:
    // Names are appended and not cleared between drawings, so a view info used for several
    // drawings lists the steps of all of them in order.
    std::vector<std::string> Steps;
    // The name of the step to replace, spelled as the override passes it. While it matches no
    // step, each override goes on to the inherited drawing.
    std::string Replaced;

    // This and the overrides after it share one pattern: Border or Background notes the step and
    // returns true if it drew the marker itself, otherwise the inherited step runs with the same
    // arguments. The name passed has to match the method, since the tests compare it as text.
    void Draw3DBorder(TcxCanvas* ACanvas, TcxEditButtonViewInfo* AButton, TRect& ARect, TRect& AContentRect,
                      TColor& APenColor, TColor& ABrushColor) override {
        if (!Border("Draw3DBorder", ACanvas, ARect, AContentRect, ABrushColor))
            TcxCustomEditViewInfo::Draw3DBorder(ACanvas, AButton, ARect, AContentRect, APenColor, ABrushColor);
    }
    void DrawFlatBorder(TcxCanvas* ACanvas, TcxEditButtonViewInfo* AButton, TRect& ARect, TRect& AContentRect,
                        TColor& APenColor, TColor& ABrushColor) override {
        if (!Border("DrawFlatBorder", ACanvas, ARect, AContentRect, ABrushColor))
            TcxCustomEditViewInfo::DrawFlatBorder(ACanvas, AButton, ARect, AContentRect, APenColor, ABrushColor);
    }
    void DrawHotFlatBorder(TcxCanvas* ACanvas, TcxEditButtonViewInfo* AButton, TRect& ARect, TRect& AContentRect,
                           TColor& APenColor, TColor& ABrushColor) override {
        if (!Border("DrawHotFlatBorder", ACanvas, ARect, AContentRect, ABrushColor))
            TcxCustomEditViewInfo::DrawHotFlatBorder(ACanvas, AButton, ARect, AContentRect, APenColor, ABrushColor);
    }
    void DrawNativeBorder(TcxCanvas* ACanvas, TcxEditButtonViewInfo* AButton, TRect& ARect, TRect& AContentRect,
                          TColor& APenColor, TColor& ABrushColor) override {
        if (!Border("DrawNativeBorder", ACanvas, ARect, AContentRect, ABrushColor))
            TcxCustomEditViewInfo::DrawNativeBorder(ACanvas, AButton, ARect, AContentRect, APenColor, ABrushColor);
    }
    void DrawSimpleBorder(TcxCanvas* ACanvas, TcxEditButtonViewInfo* AButton, TRect& ARect, TRect& AContentRect,
                          TColor& APenColor, TColor& ABrushColor) override {
        if (!Border("DrawSimpleBorder", ACanvas, ARect, AContentRect, ABrushColor))
            TcxCustomEditViewInfo::DrawSimpleBorder(ACanvas, AButton, ARect, AContentRect, APenColor, ABrushColor);
    }
    void DrawUltraFlatBorder(TcxCanvas* ACanvas, TcxEditButtonViewInfo* AButton, TRect& ARect, TRect& AContentRect,
                             TColor& APenColor, TColor& ABrushColor) override {
        if (!Border("DrawUltraFlatBorder", ACanvas, ARect, AContentRect, ABrushColor))
            TcxCustomEditViewInfo::DrawUltraFlatBorder(ACanvas, AButton, ARect, AContentRect, APenColor,
                                                       ABrushColor);
    }
    // The background steps take their rectangle as const. Unlike a border step, they cannot move
    // what is drawn after them.
    void DrawNativeButtonBackground(TcxCanvas* ACanvas, TcxEditButtonViewInfo* AButton, const TRect& ARect) override {
        if (!Background("DrawNativeButtonBackground", ACanvas, ARect))
            TcxCustomEditViewInfo::DrawNativeButtonBackground(ACanvas, AButton, ARect);
    }
    void DrawButtonFill(TcxCanvas* ACanvas, TcxEditButtonViewInfo* AButton, const TRect& ARect,
                        TColor ABrushColor) override {
        if (!Background("DrawButtonFill", ACanvas, ARect))
            TcxCustomEditViewInfo::DrawButtonFill(ACanvas, AButton, ARect, ABrushColor);
    }

private:
    // A replaced border is a solid frame in the marker colour.
    bool Border(const char* AName, TcxCanvas* ACanvas, TRect& ARect, TRect& AContentRect, TColor& ABrushColor) {
        // Noted before the name is compared, so a replaced step appears in Steps as well and the
        // expected list is the same with and without a replacement.
        Steps.push_back(AName);
        if (Replaced != AName) return false;
        ACanvas->FillRect(ARect, buttonMarkerColor);
        // For a button at (3, 3) the rectangle goes from (3, 3, 20, 24) to (5, 5, 18, 22). Without
        // this the background would cover the marker, and the corner pixels could not show that
        // the border was replaced.
        InflateRect(&ARect, -2, -2);
        AContentRect = ARect;
        ABrushColor = clBtnFace;
        return true;
    }
    bool Background(const char* AName, TcxCanvas* ACanvas, const TRect& ARect) {
        Steps.push_back(AName);
        if (Replaced != AName) return false;
        ACanvas->FillRect(ARect, buttonMarkerColor);
        return true;
    }
};

// One look and the two steps expected for it, border first. The names must be spelled exactly as
// the overrides of TLookStepsViewInfo note them.
struct TButtonLookCase {
    const char* what;
    TcxEditButtonStyle style;
    TcxEditButtonState state;
    bool native;
    const char* border;
    const char* background;
};

// The expected steps depend on more than the style. A hot simple button goes through the flat
// border, btsOffice11 shares the ultra-flat one, and in the last row the native flag wins over
// btsUltraFlat.
const TButtonLookCase buttonLookCases[] = {
    {"default style", btsDefault, ebsNormal, false, "Draw3DBorder", "DrawButtonFill"},
    {"3D", bts3D, ebsPressed, false, "Draw3DBorder", "DrawButtonFill"},
    {"flat", btsFlat, ebsNormal, false, "DrawFlatBorder", "DrawButtonFill"},
    {"simple", btsSimple, ebsNormal, false, "DrawSimpleBorder", "DrawButtonFill"},
    {"simple, hot: as flat", btsSimple, ebsSelected, false, "DrawFlatBorder", "DrawButtonFill"},
    {"hot-flat", btsHotFlat, ebsSelected, false, "DrawHotFlatBorder", "DrawButtonFill"},
    {"ultra-flat", btsUltraFlat, ebsNormal, false, "DrawUltraFlatBorder", "DrawButtonFill"},
    {"ultra-flat, pressed", btsUltraFlat, ebsPressed, false, "DrawUltraFlatBorder", "DrawButtonFill"},
    {"Office 2003", btsOffice11, ebsSelected, false, "DrawUltraFlatBorder", "DrawButtonFill"},
    {"native", btsUltraFlat, ebsNormal, true, "DrawNativeBorder", "DrawNativeButtonBackground"},
};

TEST(cxEditButtonPaintTest, EachLookIsDrawnByItsOwnStepsWhichADescendantReplaces) {
    for (const TButtonLookCase& c : buttonLookCases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::string> expected{c.border, c.background};
        // Untouched: the steps of the look draw what a plain view info draws.
        TButtonSheet sheet(3 * cellWidth, cellHeight);
        // The sheet's three cells hold the noting view info, the plain one and the replacing one.
        // The first two must match pixel for pixel, which shows that overriding the steps and
        // passing them on changes nothing in the drawing.
        TLookStepsViewInfo noting;
        noting.SetButtonCount(1);
        // Set before Draw, which fills in the style and state but does not touch this flag.
        noting.Buttons(0)->Data.NativeStyle = c.native;
        sheet.Draw(3, 3, bkEllipsis, c.style, c.state, true, false, false, &noting);
        EXPECT_EQ(noting.Steps, expected);
        TcxCustomEditViewInfo plain;
        plain.SetButtonCount(1);
        plain.Buttons(0)->Data.NativeStyle = c.native;
        sheet.Draw(3 + cellWidth, 3, bkEllipsis, c.style, c.state, true, false, false, &plain);
        EXPECT_TRUE(sheet.SameCells(3, 3, 3 + cellWidth, 3));
        // Each of the two steps replaced: the button shows the replacement.
        for (const std::string& step : expected) {
            // A new view info for each step starts with an empty Steps list, so the same two names
            // are expected again.
            TLookStepsViewInfo replacing;
            replacing.Replaced = step;
            replacing.SetButtonCount(1);
            replacing.Buttons(0)->Data.NativeStyle = c.native;
            // Both replacements are drawn in the third cell, the second over the first. A marker
            // frame left by the first is 2 pixels wide and does not reach the background samples,
            // which lie 3 rows in from the top and bottom.
            const Integer x = 3 + 2 * cellWidth;
            sheet.Draw(x, 3, bkEllipsis, c.style, c.state, true, false, false, &replacing);
            EXPECT_EQ(replacing.Steps, expected) << step;
            // The border's outer pixels, or the background's above the dots.
            const bool border = step == expected[0];
            // For a border these are two opposite corners, (x, 3) and (x + 16, 23). For a
            // background they are rows 6 and 20 of the middle column x + 8, above and below the
            // dots.
            const TPoint first = border ? TPoint{x, 3} : TPoint{x + buttonWidth / 2, 6};
            const TPoint second = border ? TPoint{x + buttonWidth - 1, 3 + buttonHeight - 1}
                                         : TPoint{x + buttonWidth / 2, 3 + buttonHeight - 4};
            EXPECT_EQ(sheet.Pixel(first.X, first.Y), ColorToRGB(buttonMarkerColor)) << step;
            EXPECT_EQ(sheet.Pixel(second.X, second.Y), ColorToRGB(buttonMarkerColor)) << step;
        }
    }
}

// A skin painter that notes the editor buttons it is asked to draw.
class TNotingSkinPainter : public TcxStandardLookAndFeelPainter {
public:
    std::vector<std::string> Calls;
    // The fill goes over the whole rectangle received, so a corner pixel tells whether the painter
    // was given the full bounds of the button.
    void DrawEditorButton(TcxCanvas* ACanvas, const TRect& ARect, TcxEditBtnKind AButtonKind, TcxButtonState AState,
                          TcxEditBtnPosition APosition) override {
        Calls.push_back(Describe("button", AButtonKind, AState, APosition));
        ACanvas->FillRect(ARect, buttonMarkerColor);
    }
    // Notes the call and paints nothing, which leaves the marker from DrawEditorButton intact.
    void DrawEditorButtonGlyph(TcxCanvas*, const TRect&, TcxEditBtnKind AButtonKind, TcxButtonState AState,
                               TcxEditBtnPosition APosition) override {
        Calls.push_back(Describe("glyph", AButtonKind, AState, APosition));
    }

private:
    // Builds texts such as "button kind K state S left" from the enum numbers. The test puts its
    // expected texts together in the same way, so a change of format has to be made in both
    // places.
    static std::string Describe(const char* AWhat, TcxEditBtnKind AKind, TcxButtonState AState,
                                TcxEditBtnPosition APosition) {
        return std::string(AWhat) + " kind " + std::to_string(AKind) + " state " + std::to_string(AState) +
               (APosition == cxbpLeft ? " left" : " right");
    }
};

TEST(cxEditButtonPaintTest, ASkinnedButtonIsDrawnByTheSkinPainterWithoutTheClassicSteps) {
    struct TCase {
        TcxEditButtonKind kind;
        TcxEditButtonState state;
        bool left;
        TcxEditBtnKind skinKind;
        TcxButtonState skinState;
    };
    // The ellipsis and down kinds map to skin kinds of their own, while bkGlyph and bkText share
    // cxbkEditorBtn. The state ebsSelected becomes cxbsHot. The glyph case is also the one aligned
    // left, which covers the other position.
    const TCase cases[] = {
        {bkEllipsis, ebsNormal, false, cxbkEllipsisBtn, cxbsNormal},
        {bkDown, ebsSelected, false, cxbkComboBtn, cxbsHot},
        {bkGlyph, ebsPressed, true, cxbkEditorBtn, cxbsPressed},
        {bkText, ebsDisabled, false, cxbkEditorBtn, cxbsDisabled},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.kind);
        TNotingSkinPainter painter;
        TButtonSheet sheet(cellWidth, cellHeight);
        TLookStepsViewInfo viewInfo;
        // The view info holds a plain pointer, so the painter is declared before it and is
        // destroyed after it.
        viewInfo.Painter = &painter;
        viewInfo.SetButtonCount(1);
        viewInfo.Buttons(0)->Data.UseSkins = true;
        viewInfo.Buttons(0)->Data.LeftAlignment = c.left;
        sheet.Draw(3, 3, c.kind, btsUltraFlat, c.state, true, false, false, &viewInfo);
        EXPECT_TRUE(viewInfo.Steps.empty()) << "no classic border or fill";
        const std::string side = c.left ? " left" : " right";
        const std::string asked =
            " kind " + std::to_string(c.skinKind) + " state " + std::to_string(c.skinState) + side;
        // The order matters as well as the content: the button fills the whole rectangle, so a
        // glyph drawn before it would be covered.
        EXPECT_EQ(painter.Calls, (std::vector<std::string>{"button" + asked, "glyph" + asked}));
        EXPECT_EQ(sheet.Pixel(3, 3), ColorToRGB(buttonMarkerColor)) << "the skin's button covers the whole bounds";
    }
}

TEST(cxEditButtonPaintTest, TheBorderAndBackgroundEventsTakeThePlaceOfTheLooksSteps) {
    struct TCase {
        const char* what;
        bool border, background;
        std::vector<std::string> steps;
    };
    // The steps listed are those still expected to run. An event that handles its part removes
    // that step alone, and the other part goes on through the look.
    const TCase cases[] = {
        {"border handled", true, false, {"DrawButtonFill"}},
        {"background handled", false, true, {"DrawUltraFlatBorder"}},
        {"both handled", true, true, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TButtonSheet sheet(cellWidth, cellHeight);
        TLookStepsViewInfo viewInfo;
        TRect askedBackground;
        if (c.border)
            viewInfo.OnDrawButtonBorder = [](TcxEditButtonViewInfo*, TcxCanvas* ACanvas, TRect& ABackgroundRect,
                                             TRect& AContentRect, bool& AHandled) {
                ACanvas->FrameRect(ABackgroundRect, clRed);
                // Like a border step, the event hands on the rectangle it leaves. The one-pixel
                // frame turns the 17 by 21 button at (3, 3) into 15 by 19 at (4, 4), the rectangle
                // the background event must then receive.
                InflateRect(&ABackgroundRect, -1, -1);
                AContentRect = ABackgroundRect;
                // Setting this flag is what keeps the look's own border from being drawn; the
                // missing name in Steps confirms it.
                AHandled = true;
            };
        if (c.background)
            viewInfo.OnDrawButtonBackground = [&](TcxEditButtonViewInfo*, TcxCanvas* ACanvas, const TRect& ARect,
                                                  bool& AHandled) {
                // Captured by reference and declared outside the lambda, so the rectangle can be
                // checked after Draw has returned.
                askedBackground = ARect;
                ACanvas->FillRect(ARect, clLime);
                AHandled = true;
            };
        sheet.Draw(3, 3, bkText, btsUltraFlat, ebsNormal, true, false, false, &viewInfo);
        EXPECT_EQ(viewInfo.Steps, c.steps);
        if (c.border) EXPECT_EQ(sheet.Pixel(3, 3), ColorToRGB(clRed)) << "the event's frame";
        if (c.background) {
            EXPECT_EQ(sheet.Pixel(5, 5), ColorToRGB(clLime)) << "the event's fill";
            // The same rectangle is expected whether the border came from the event or from the
            // ultra-flat step, as both take one pixel from each side.
            const TRect inner = Bounds(4, 4, buttonWidth - 2, buttonHeight - 2);
            EXPECT_EQ(askedBackground, inner) << "offered the background the border left";
        }
    }
}

}  // namespace

namespace {

TEST(cxEditButtonFadingTest, ClassicLooksNeverFadeButTheHelperFollowsTheState) {
    TcxEditButtonViewInfo button;
    // A button built on its own needs this call before its fading helper is used. The buttons made
    // by SetButtonCount in the last test are used without it.
    button.AfterConstruction();
    ASSERT_NE(button.FadingHelper(), nullptr);
    button.Bounds = Bounds(0, 0, buttonWidth, buttonHeight);
    button.Data.Style = btsUltraFlat;
    struct TCase {
        const char* what;
        bool native;
        TcxEditButtonState state;
    };
    // The cases run on one button and build on each other: the second checks that the helper
    // returns to normal after the hot state, and the third turns on the native look and makes the
    // button hot again.
    const TCase cases[] = {
        {"classic, hot", false, ebsSelected},
        {"classic, back to normal", false, ebsNormal},
        {"native look without an editor to paint it", true, ebsSelected},
    };
    for (const TCase& c : cases) {
        button.Data.NativeStyle = c.native;
        button.Data.State = c.state;
        // The helper is told of a change in Data by this call. Its State has to follow even though
        // no fading is allowed or active.
        button.FadingHelper()->UpdateState();
        EXPECT_FALSE(button.FadingHelper()->IsFadingAllowed()) << c.what;
        EXPECT_FALSE(button.FadingHelper()->Active()) << c.what;
        EXPECT_EQ(button.FadingHelper()->State(), c.state) << c.what;
    }
}

TEST(cxEditButtonFadingTest, TheFadingImagesShowTheNormalAndHotLooksAndLeaveTheStateAlone) {
    TcxEditButtonViewInfo button;
    button.AfterConstruction();
    // The origin lies outside a 17 by 21 image. Drawn at that position the button would miss the
    // image altogether, so the centre pixels below are right only if the drawing is moved to the
    // image's own corner.
    button.Bounds = Bounds(40, 30, buttonWidth, buttonHeight);
    button.Data.Style = btsUltraFlat;
    // Neither image shows the pressed state, so if the preparation left its own normal or hot
    // state behind, the checks after it would notice.
    button.Data.State = ebsPressed;
    button.Data.NativeState = 3;
    TcxBitmap32 *normal = nullptr, *hot = nullptr;
    button.FadingHelper()->PrepareFadingImages(normal, hot);
    // The images are created by the call and belong to the caller. They are wrapped before the
    // ASSERT checks, which return early on failure and would otherwise leak the image that was
    // created.
    std::unique_ptr<TcxBitmap32> normalImage(normal), hotImage(hot);
    ASSERT_NE(normal, nullptr);
    ASSERT_NE(hot, nullptr);
    EXPECT_EQ(normal->Width(), buttonWidth);
    EXPECT_EQ(hot->Height(), buttonHeight);
    EXPECT_EQ(button.Data.State, ebsPressed) << "restored";
    EXPECT_EQ(button.Data.NativeState, 3);
    EXPECT_EQ(normal->Canvas()->Pixels(buttonWidth / 2, buttonHeight / 2), ColorToRGB(clBtnFace));
    EXPECT_EQ(hot->Canvas()->Pixels(buttonWidth / 2, buttonHeight / 2), ColorToRGB(GetEditButtonHotColor(false, false)))
        << "drawn at the button's own origin";
}

TEST(cxEditButtonFadingTest, TheFadingImagesAreDrawnByTheEditorsViewInfoInItsLook) {
    TLookStepsViewInfo viewInfo;
    // The marker in place of the native background makes the centre of each image show that it
    // went through this view info and not through a plain one.
    viewInfo.Replaced = "DrawNativeButtonBackground";
    viewInfo.SetButtonCount(1);
    TcxEditButtonViewInfo& button = *viewInfo.Buttons(0);
    button.Bounds = Bounds(40, 30, buttonWidth, buttonHeight);
    button.Data.NativeStyle = true;
    TcxBitmap32 *normal = nullptr, *hot = nullptr;
    button.FadingHelper()->PrepareFadingImages(normal, hot);
    std::unique_ptr<TcxBitmap32> normalImage(normal), hotImage(hot);
    ASSERT_NE(normal, nullptr);
    ASSERT_NE(hot, nullptr);
    // The list holds two full drawings in one go, border and background for the normal image and
    // then the same pair for the hot one.
    const std::vector<std::string> expected{"DrawNativeBorder", "DrawNativeButtonBackground", "DrawNativeBorder",
                                            "DrawNativeButtonBackground"};
    EXPECT_EQ(viewInfo.Steps, expected);
    EXPECT_EQ(normal->Canvas()->Pixels(buttonWidth / 2, buttonHeight / 2), ColorToRGB(buttonMarkerColor));
    EXPECT_EQ(hot->Canvas()->Pixels(buttonWidth / 2, buttonHeight / 2), ColorToRGB(buttonMarkerColor));
}

}  // namespace
