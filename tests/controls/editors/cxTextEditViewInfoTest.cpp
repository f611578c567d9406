// The text editor's view data and view info without a window: the selection colours (the
// aqua rule), the text rectangle of a standalone fixed list, the text flags by alignment and
// for auto-height rows, content sizes and baselines as values, a selection past the text,
// hints for text that does not fit; and what the view info paints, against a reference sheet.

#include "controls/editors/cxTextEditProperties.h"

#include "tests/support/ReferenceImage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Each test builds a view data object from the fixture's properties and style, lets it lay a value
// out into the fixture's one view info, and checks the resulting rectangles, flags, sizes, colours
// or pixels. The small classes ahead of the fixture override single virtual methods, so a test
// switches the editing style or the view data class through a public field and needs no control.
// Painting goes to a bitmap in memory, from which pixels are read back. The view info is reused by
// each calculation within a test, so a value to be compared later has to be copied out first.
class TViewStyledTextProperties : public TcxTextEditProperties {
    QV_CLASS(TViewStyledTextProperties, TcxTextEditProperties)
    explicit TViewStyledTextProperties(TPersistent* AOwner) : TcxTextEditProperties(AOwner) {}
    // Reads the field on each call, so a change also reaches view data that already exists: the
    // combo test switches the style and only recalculates.
    TcxEditEditingStyle ResolveEditingStyle() override { return style; }
    // Null means the stock class. A replacement must derive from TcxCustomTextEditViewData,
    // because the fixture's ViewData casts the created object to it without a check. It matters at
    // creation only, so set it before calling ViewData.
    TClass GetEditViewDataClass() override { return viewDataClass ? viewDataClass : TcxTextEditProperties::GetEditViewDataClass(); }
    TcxEditEditingStyle style = esEdit;
    TClass viewDataClass = nullptr;
};

// A list item's look: the whole content on the selection bar, as the drop-down lists draw
// their highlighted item.
class TSelectionBarViewData : public TcxCustomTextEditViewData {
    QV_CLASS(TSelectionBarViewData, TcxCustomTextEditViewData)
    explicit TSelectionBarViewData(TcxCustomEditProperties* AProperties) : TcxCustomTextEditViewData(AProperties) {}
    // The inherited layout runs first and the flag is set afterwards, so nothing the base
    // calculation writes into the view info can undo it.
    void Calculate(TcxCanvas* ACanvas, const TRect& ABounds, const TPoint& P, TcxMouseButton Button,
                   TShiftState Shift, TcxCustomEditViewInfo* AViewInfo, bool AIsMouseEvent) override {
        TcxCustomTextEditViewData::Calculate(ACanvas, ABounds, P, Button, Shift, AViewInfo, AIsMouseEvent);
        // The cast relies on the caller passing a text view info, which holds here because the
        // fixture's viewInfo is the one handed in.
        static_cast<TcxCustomTextEditViewInfo*>(AViewInfo)->DrawSelectionBar = true;
    }
};

class TComboStyleViewData : public TcxCustomTextEditViewData {
    QV_CLASS(TComboStyleViewData, TcxCustomTextEditViewData)
    explicit TComboStyleViewData(TcxCustomEditProperties* AProperties) : TcxCustomTextEditViewData(AProperties) {}
    // This answer alone moves the view info from the solid background to the combo ones; which of
    // the two combo backgrounds is used then depends on the editing style.
    bool IsComboBoxStyle() override { return true; }
};

// The view data made in a test gets the address of style and comes from properties, so it has to
// go before the fixture does; a local unique_ptr in the test body takes care of that. Members are
// destroyed in reverse order, which puts canvas ahead of the bitmap it draws on.
class cxTextEditViewInfoTest : public ::testing::Test {
protected:
    // Fixes the border, the transparent border and the colour, so that the layouts and the
    // background pixels compared later do not rest on the style's defaults. The white fill gives
    // the reference sheet a known ground between its cells.
    cxTextEditViewInfoTest() : properties(nullptr), style(nullptr, false) {
        style.SetBorderStyle(cbsSingle);
        style.SetTransparentBorder(false);
        style.SetColor(clWindow);
        bitmap.SetPixelFormat(pf32bit);
        bitmap.SetSize(400, 200);
        bitmap.Canvas()->Brush()->SetColor(clWhite);
        bitmap.Canvas()->FillRect(TRect{0, 0, 400, 200});
        // Wraps the bitmap's own canvas, so what PaintEx draws can be read back through
        // bitmap.Canvas()->Pixels.
        canvas = std::make_unique<TcxCanvas>(bitmap.Canvas());
    }
    // Makes a new object on each call and hands its ownership to the caller. Pass true for an
    // editor inside a cell and false for a standalone one; the two differ in offsets for a fixed
    // list. Alignment, echo mode and view data class are set on properties before the call.
    std::unique_ptr<TcxCustomTextEditViewData> ViewData(bool AInplace) {
        return std::unique_ptr<TcxCustomTextEditViewData>(
            static_cast<TcxCustomTextEditViewData*>(properties.CreateViewData(&style, AInplace)));
    }
    // What a grid does for a cell: the text, then the layout at the cell's place.
    void Calculate(TcxCustomTextEditViewData* AViewData, const Variant& AValue, TRect ABounds) {
        // The text goes in before the layout, because the layout depends on it: with auto height
        // the flags differ between a text that needs several rows and one that fits a single row.
        AViewData->EditValueToDrawValue(AValue, &viewInfo);
        // The point (-1, -1) lies outside all bounds used in these tests, and no button or mouse
        // event is passed, so the pointer cannot influence the result.
        AViewData->CalculateEx(canvas.get(), ABounds, TPoint{-1, -1}, cxmbNone, {}, &viewInfo, false);
    }
    // Expected heights are built from this measurement and not from fixed numbers, so they hold
    // for whatever font the style resolves to.
    Integer FontHeight() { return canvas->FontHeight(style.GetVisibleFont()); }
    // A width of -1 leaves the width free, so the text's extent decides it; a width of 0 or more
    // is taken as given. A line count of 0 sets no limit: three lines of text then count as three
    // rows.
    TSize ContentSize(TcxCustomTextEditViewData* AViewData, const String& AText, Integer AWidth,
                      Integer AMaxLineCount = 0) {
        TcxEditSizeProperties sizeProperties;
        sizeProperties.Width = AWidth;
        sizeProperties.MaxLineCount = AMaxLineCount;
        return AViewData->GetEditContentSize(canvas.get(), Variant(AText), sizeProperties);
    }

    TViewStyledTextProperties properties;
    TcxCustomEditStyle style;
    TcxCustomTextEditViewInfo viewInfo;
    TBitmap bitmap;
    std::unique_ptr<TcxCanvas> canvas;
};

// PrepareSelection is called directly, without a layout, so only the selection fields of the view
// info are meaningful here. The selection's start and length must pass through unchanged whatever
// the colours are.
TEST_F(cxTextEditViewInfoTest, SelectionColoursFollowTheAquaRule) {
    struct TColourCase {
        const char* name;
        TColor selText;
        TColor selBackground;
        TColor styleColor;
        TColor expectedBackground;
        TColor expectedText;
    };
    // A missing colour is derived from the given one by inverting it: text 0x0000FF gives
    // background 0xFFFFFF - 0x0000FF = 0xFFFF00, and background 0x00FF00 gives text 0xFF00FF. With
    // neither given the system highlight pair is used, unless the editor itself has the highlight
    // colour, where the selection would not stand out; then it is white on black. With both given
    // nothing is derived.
    const TColourCase cases[] = {
        {"red text: aqua background", TColor(0x0000FF), clDefault, clWindow, TColor(0xFFFF00), TColor(0x0000FF)},
        {"system colours", clDefault, clDefault, clWindow, clHighlight, clHighlightText},
        {"on a highlight-coloured editor", clDefault, clDefault, clHighlight, clBlack, clWhite},
        {"background only: inverse text", clDefault, TColor(0x00FF00), clWindow, TColor(0x00FF00), TColor(0xFF00FF)},
        {"both given", TColor(0x123456), TColor(0x654321), clWindow, TColor(0x654321), TColor(0x123456)},
    };
    for (const TColourCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The third case differs from the second only in this colour, so it has to be set before
        // PrepareSelection compares against it.
        style.SetColor(c.styleColor);
        auto viewData = ViewData(true);
        viewData->SelStart = 1;
        viewData->SelLength = 2;
        viewData->SelTextColor = c.selText;
        viewData->SelBackgroundColor = c.selBackground;
        viewData->PrepareSelection(&viewInfo);
        EXPECT_EQ(viewInfo.SelStart, 1);
        EXPECT_EQ(viewInfo.SelLength, 2);
        EXPECT_EQ(viewInfo.SelBackgroundColor, c.expectedBackground);
        EXPECT_EQ(viewInfo.SelTextColor, c.expectedText);
    }
}

// The same text and bounds are laid out as a plain editor and as a fixed list, and the two text
// rectangles are compared. The list's rectangle is two pixels narrower, one at each side, but
// keeps its height, since top and bottom both move down by one.
TEST_F(cxTextEditViewInfoTest, AStandaloneFixedListKeepsItsTextAPixelOffTheFrame) {
    properties.Alignment()->SetHorz(taRightJustify);
    auto edit = ViewData(false);
    Calculate(edit.get(), Variant(String(u"text")), TRect{0, 0, 120, 40});
    // A copy, not a reference: the next Calculate overwrites viewInfo.TextRect.
    const TRect editRect = viewInfo.TextRect;
    properties.style = esFixedList;
    auto fixedList = ViewData(false);
    Calculate(fixedList.get(), Variant(String(u"text")), TRect{0, 0, 120, 40});
    const TRect listRect = viewInfo.TextRect;
    EXPECT_EQ(listRect.Left, editRect.Left + 1);
    EXPECT_EQ(listRect.Right, editRect.Right - 1) << "further from the right edge";
    EXPECT_EQ(listRect.Top, editRect.Top + 1) << "one pixel lower";
    EXPECT_EQ(listRect.Bottom, editRect.Bottom + 1);
    EXPECT_EQ(viewInfo.EditingStyle, esFixedList);
    // In place there is no extra offset.
    auto inplace = ViewData(true);
    Calculate(inplace.get(), Variant(String(u"text")), TRect{0, 0, 120, 40});
    // In place the text rectangle must be exactly the client rectangle less the four offsets; the
    // added pixel of the standalone list would show up as a difference here.
    const TRect& offsets = inplace->EditContentParams.Offsets;
    EXPECT_EQ(viewInfo.TextRect, (TRect{viewInfo.ClientRect.Left + offsets.Left, viewInfo.ClientRect.Top + offsets.Top,
                                        viewInfo.ClientRect.Right - offsets.Right,
                                        viewInfo.ClientRect.Bottom - offsets.Bottom}));
}

// The expected value is built by combining bits: the horizontal part is 0, 1 or 2 and the vertical
// part 0, 16 or 32, so right and bottom give 2 + 32 = 34, and centre in both directions gives 1 +
// 16 = 17.
TEST_F(cxTextEditViewInfoTest, TextFlagsFollowTheAlignment) {
    struct TFlagCase {
        TAlignment horz;
        TcxEditVertAlignment vert;
        Cardinal alignmentBits;
    };
    const TFlagCase cases[] = {
        {taLeftJustify, taTopJustify, 0},  {taCenter, taTopJustify, 1},       {taRightJustify, taTopJustify, 2},
        {taLeftJustify, taVCenter, 16},    {taRightJustify, taBottomJustify, 34}, {taCenter, taVCenter, 17},
    };
    // These bits are expected in all the cases because the text is a single row and auto height is
    // off; the auto-height test shows 512 giving way to 256.
    const Cardinal always = 512 | 262144 | 524288;  // SingleLine, PreventLeftExceed, PreventTopExceed
    for (const TFlagCase& c : cases) {
        properties.Alignment()->SetHorz(c.horz);
        properties.Alignment()->SetVert(c.vert);
        auto viewData = ViewData(true);
        Calculate(viewData.get(), Variant(String(u"x")), TRect{0, 0, 100, 20});
        EXPECT_EQ(viewInfo.DrawTextFlags, c.alignmentBits | always) << c.horz << " " << c.vert;
        // The options are set on the view data, so a second calculation is needed to carry them
        // over; it may add 2048 and must leave the other bits as they were.
        viewData->PaintOptions = {epoShowEndEllipsis};
        Calculate(viewData.get(), Variant(String(u"x")), TRect{0, 0, 100, 20});
        // The view info's paint options come from the view data's.
        EXPECT_EQ(viewInfo.DrawTextFlags, c.alignmentBits | always | 2048u);
    }
}

// Vertical centring is requested throughout, so a zero in the vertical bits can only come from the
// layout overriding it. The tests mask the flags to look at a few bits at a time.
TEST_F(cxTextEditViewInfoTest, AutoHeightBreaksLongTextAndTopAlignsRowsThatDoNotFit) {
    properties.Alignment()->SetVert(taVCenter);
    auto viewData = ViewData(true);
    viewData->PaintOptions = {epoAutoHeight};
    const String longText = u"one two three four five six seven eight nine ten";
    // One row high: the rows do not fit, so the text starts at the top.
    Calculate(viewData.get(), Variant(longText), TRect{0, 0, 60, FontHeight() + 2});
    // Of the three masked bits 512 must be off and the other two on: the text is broken into rows
    // and no longer treated as a single line.
    EXPECT_EQ(viewInfo.DrawTextFlags & (512u | 256u | 16384u), 256u | 16384u);
    // The mask 0x30 covers the vertical bits 16 and 32. Zero means top, although the properties
    // still ask for the centre.
    EXPECT_EQ(viewInfo.DrawTextFlags & 0x30u, 0u);
    // Room for every row: still broken into rows, vertically centred.
    Calculate(viewData.get(), Variant(String(u"one two")), TRect{0, 0, 30, 10 * FontHeight()});
    // At 30 pixels wide even this short text needs more than one row, and the height of ten rows
    // leaves space for them, so the requested centring stays in force.
    EXPECT_EQ(viewInfo.DrawTextFlags & (512u | 256u), 256u);
    EXPECT_EQ(viewInfo.DrawTextFlags & 0x30u, 16u);
    // A text that fits one row keeps the single-line flags.
    Calculate(viewData.get(), Variant(String(u"a")), TRect{0, 0, 200, 10 * FontHeight()});
    // The height plays no part in this choice: the space for ten rows is there, but one row is
    // enough.
    EXPECT_EQ(viewInfo.DrawTextFlags & (512u | 256u), 512u);
    // Without auto height nothing is broken.
    viewData->PaintOptions = {};
    // The same text and bounds as in the first calculation, so the changed flags are due to the
    // paint option alone.
    Calculate(viewData.get(), Variant(longText), TRect{0, 0, 60, FontHeight() + 2});
    EXPECT_EQ(viewInfo.DrawTextFlags & (512u | 256u), 512u);
}

TEST_F(cxTextEditViewInfoTest, ContentSizesAsValues) {
    auto viewData = ViewData(true);
    // Taken from the view data and added to each expected value, so the test checks how the size
    // is composed without fixing the correction's own amount.
    const TSize correction = viewData->GetEditContentSizeCorrection();
    const Integer H = FontHeight();
    // The canvas measures with its current font, so the style's font has to be assigned before the
    // extent of the sample text is taken.
    canvas->Font()->Assign(style.GetVisibleFont());
    const Integer helloWidth = canvas->TextExtent(u"Hello").cx;
    // With a zero height or width several of the comparisons below would hold without proving
    // anything, so the test stops here in that case.
    ASSERT_GT(H, 0);
    ASSERT_GT(helloWidth, 0);

    // Free width, one row: the text's extent and one row, with the content correction.
    EXPECT_EQ(ContentSize(viewData.get(), u"Hello", -1), (TSize{helloWidth + correction.cx, H + correction.cy}));
    // An empty text has no width of its own but still takes up one row, so an empty cell does not
    // collapse.
    EXPECT_EQ(ContentSize(viewData.get(), u"", -1), (TSize{correction.cx, H + correction.cy}));
    // A given width: that width, and a row per line of text, as many as allowed.
    EXPECT_EQ(ContentSize(viewData.get(), u"a\r\nb\r\nc", 200), (TSize{200, 3 * H + correction.cy}));
    // Three lines of text with a limit of two: the height is 2 * H plus the correction, and the
    // width stays as given.
    EXPECT_EQ(ContentSize(viewData.get(), u"a\r\nb\r\nc", 200, 2), (TSize{200, 2 * H + correction.cy}));
    EXPECT_EQ(ContentSize(viewData.get(), u"", 200), (TSize{200, H + correction.cy}));
    // Too narrow for any text (in place two pixels go to the cell).
    EXPECT_EQ(ContentSize(viewData.get(), u"Hello", 2), (TSize{0, H + correction.cy}));
    // An empty text may be zero high.
    viewData->PaintOptions = {epoAllowZeroHeight};
    // The option drops the height correction as well as the row, so the result is exactly 0. The
    // width is still the given one.
    EXPECT_EQ(ContentSize(viewData.get(), u"", 200), (TSize{200, 0}));
    // Both special cases at once: the width is too small for any text, and the empty text has no
    // height.
    EXPECT_EQ(ContentSize(viewData.get(), u"", 2), (TSize{0, 0}));

    // A standalone fixed list counts its extra pixel.
    auto edit = ViewData(false);
    // Measured standalone, as the list is, so the difference of one comes from the editing style
    // and not from the in-place setting.
    const Integer editWidth = ContentSize(edit.get(), u"Hello", -1).cx;
    properties.style = esFixedList;
    auto fixedList = ViewData(false);
    EXPECT_EQ(ContentSize(fixedList.get(), u"Hello", -1).cx, editWidth + 1);
}

// The expected baselines follow from the font metrics and the text rectangle. With ascent 11,
// descent 3, height 14 and a rectangle from 2 to 38, top gives 2 + 11 + 1 = 14, bottom gives 38 -
// 3 + 1 = 36 and centre gives 2 + (36 - 14) / 2 + 11 + 1 = 25.
TEST_F(cxTextEditViewInfoTest, BaselinesByVerticalAlignment) {
    TEXTMETRIC metrics{};
    canvas->Font()->Assign(style.GetVisibleFont());
    // GetTextMetrics reports on the font selected in the device context at that moment, so a
    // measurement through the canvas comes first to bring the assigned font into use.
    canvas->Canvas()->TextExtent(String());
    GetTextMetrics(canvas->Handle(), &metrics);
    ASSERT_GT(metrics.tmAscent, 0);
    struct TBaselineCase {
        TcxEditVertAlignment vert;
        const char* name;
    };
    for (const TBaselineCase& c : {TBaselineCase{taTopJustify, "top"}, TBaselineCase{taVCenter, "centre"},
                                   TBaselineCase{taBottomJustify, "bottom"}}) {
        SCOPED_TRACE(c.name);
        properties.Alignment()->SetVert(c.vert);
        auto viewData = ViewData(true);
        Calculate(viewData.get(), Variant(String(u"x")), TRect{0, 0, 100, 40});
        const TRect& R = viewInfo.TextRect;
        Integer expected = 0;
        if (c.vert == taTopJustify)
            expected = R.Top + Integer(metrics.tmAscent) + 1;
        else if (c.vert == taBottomJustify)
            expected = R.Bottom - Integer(metrics.tmDescent) + 1;
        else
            expected = R.Top + (R.Height() - Integer(metrics.tmHeight)) / 2 + Integer(metrics.tmAscent) + 1;
        EXPECT_EQ(viewInfo.GetTextBaseLine(), expected);
        EXPECT_GT(viewInfo.GetTextBaseLine(), R.Top);
        // The extra pixel is the limit the bottom formula can reach: with a descent of 0 it gives
        // R.Bottom + 1.
        EXPECT_LE(viewInfo.GetTextBaseLine(), R.Bottom + 1);
    }
}

TEST_F(cxTextEditViewInfoTest, ASelectionPastTheTextDrawsNoHighlight) {
    auto viewData = ViewData(true);
    // The start lies beyond the three characters, so no part of the selection meets the text.
    viewData->SelStart = 10;
    viewData->SelLength = 3;
    Calculate(viewData.get(), Variant(String(u"abc")), TRect{0, 0, 100, 20});
    viewInfo.PaintEx(canvas.get());
    EXPECT_TRUE(viewInfo.TextOutData.Initialized);
    // The out-of-range selection is cut down to an empty one when the text is laid out for
    // painting.
    EXPECT_EQ(viewInfo.TextOutData.SelLength, 0);
    // ColorToRGB turns the system colour into the actual value a pixel has; comparing with
    // clHighlight itself would never match.
    for (Integer y = 0; y < 20; ++y)
        for (Integer x = 0; x < 100; ++x) ASSERT_NE(bitmap.Canvas()->Pixels(x, y), ColorToRGB(clHighlight));
    // A selection running past the end is cut to the text.
    viewData->SelStart = 1;
    // Positions count from zero, so a start of 1 in three characters leaves 3 - 1 = 2 of them,
    // whatever longer length is asked for.
    viewData->SelLength = 30;
    Calculate(viewData.get(), Variant(String(u"abc")), TRect{0, 0, 100, 20});
    viewInfo.PaintEx(canvas.get());
    EXPECT_EQ(viewInfo.TextOutData.SelStart, 1);
    EXPECT_EQ(viewInfo.TextOutData.SelLength, 2);
}

// Painting keeps its row layout in TextOutData. The test paints once to fill it, changes the view
// info behind its back and paints again, so a stale layout would show as the old three characters.
TEST_F(cxTextEditViewInfoTest, TextAndSelectionGivenAfterTheCalculationArePainted) {
    auto viewData = ViewData(true);
    Calculate(viewData.get(), Variant(String(u"abc")), TRect{0, 0, 100, 20});
    viewInfo.PaintEx(canvas.get());
    // The editor shows another text and selection without a new calculation.
    viewData->DisplayValueToDrawValue(Variant(String(u"abcdef")), &viewInfo);
    // These fields are written straight into the view info, past PrepareSelection, so the two
    // colours have to be supplied as well. Start 3 and length 2 select "de".
    viewInfo.SelStart = 3;
    viewInfo.SelLength = 2;
    viewInfo.SelBackgroundColor = clHighlight;
    viewInfo.SelTextColor = clHighlightText;
    viewInfo.PaintEx(canvas.get());
    ASSERT_EQ(viewInfo.TextOutData.RowCount, 1);
    // Six characters in the row show that the second paint laid the text out again.
    EXPECT_EQ(cxGetTextRow(viewInfo.TextOutData.TextRows, 0).TextLength, 6);
    EXPECT_EQ(viewInfo.TextOutData.SelStart, 3);
    EXPECT_EQ(viewInfo.TextOutData.SelLength, 2);
    Integer highlighted = 0;
    for (Integer y = 0; y < 20; ++y)
        for (Integer x = 0; x < 100; ++x) highlighted += bitmap.Canvas()->Pixels(x, y) == ColorToRGB(clHighlight);
    // Some highlight pixels are enough: the glyphs cover part of the bar, so an exact count would
    // depend on the font.
    EXPECT_GT(highlighted, 0);
}

TEST_F(cxTextEditViewInfoTest, OffsetMovesTheTextAndItsRows) {
    auto viewData = ViewData(true);
    Calculate(viewData.get(), Variant(String(u"abc")), TRect{0, 0, 100, 20});
    // The rows exist only after painting, and without them there would be no row origin to
    // compare.
    viewInfo.PaintEx(canvas.get());
    ASSERT_GE(viewInfo.TextOutData.RowCount, 1);
    const TRect textRect = viewInfo.TextRect;
    const Integer originX = cxGetTextRow(viewInfo.TextOutData.TextRows, 0).TextOriginX;
    viewInfo.Offset(5, 7);
    EXPECT_EQ(viewInfo.TextRect, (TRect{textRect.Left + 5, textRect.Top + 7, textRect.Right + 5, textRect.Bottom + 7}));
    // The stored rows must move along with the rectangle, or the next paint would place the text
    // where it was.
    EXPECT_EQ(cxGetTextRow(viewInfo.TextOutData.TextRows, 0).TextOriginX, originX + 5);
}

TEST_F(cxTextEditViewInfoTest, ComboLooksPaintTheirBackgroundByStyle) {
    auto plain = ViewData(true);
    Calculate(plain.get(), Variant(String(u"x")), TRect{0, 0, 100, 20});
    EXPECT_EQ(viewInfo.BackgroundPaintingStyle(), bpsSolid);
    // The class is looked up when view data is created, so this affects combo and leaves plain as
    // it is.
    properties.viewDataClass = TComboStyleViewData::StaticClass();
    auto combo = ViewData(true);
    Calculate(combo.get(), Variant(String(u"x")), TRect{0, 0, 100, 20});
    EXPECT_EQ(viewInfo.BackgroundPaintingStyle(), bpsComboEdit);
    // No new view data is made: the recalculation picks up the changed editing style on the same
    // object.
    properties.style = esFixedList;
    Calculate(combo.get(), Variant(String(u"x")), TRect{0, 0, 100, 20});
    EXPECT_EQ(viewInfo.BackgroundPaintingStyle(), bpsComboListEdit);
}

// The cell is 50 pixels wide and the pointer position (20, 20) lies inside it. The output
// variables are reused in the second call, so they still hold the first answer when it starts.
TEST_F(cxTextEditViewInfoTest, AHintShowsTextThatDoesNotFit) {
    auto viewData = ViewData(true);
    const String longText = u"a text much wider than its cell";
    Calculate(viewData.get(), Variant(longText), TRect{10, 10, 60, 30});
    TRect hintRect;
    bool multiLine = true;
    String hintText;
    EXPECT_TRUE(viewInfo.NeedShowHint(canvas.get(), TPoint{20, 20}, hintRect, multiLine, hintText, TRect{}));
    EXPECT_EQ(hintText, longText);
    // The variable starts as true, so false proves that the call wrote it.
    EXPECT_FALSE(multiLine);
    // TextRect is relative to the view info's own origin while the hint rectangle is in canvas
    // coordinates; the 10 is the left edge of the cell.
    EXPECT_EQ(hintRect.Left, viewInfo.TextRect.Left + 10);
    Calculate(viewData.get(), Variant(String(u"ok")), TRect{10, 10, 60, 30});
    EXPECT_FALSE(viewInfo.NeedShowHint(canvas.get(), TPoint{20, 20}, hintRect, multiLine, hintText, TRect{}));
    // The string held the long text from the call before, so it must be cleared even when no hint
    // is needed.
    EXPECT_TRUE(hintText.empty());
}

// ---- Painting

constexpr Integer cellWidth = 140;
// Each cell takes 24 + 6 = 30 pixels, so the four tops are 4, 34, 64 and 94 and the last cell ends
// at 118. The 200-pixel bitmap has space for two more.
constexpr Integer cellHeight = 24;

TEST_F(cxTextEditViewInfoTest, WhatTheViewInfoPaintsMatchesTheReferenceSheet) {
    std::vector<TReferenceSheetCell> cells;
    Integer top = 4;
    // Lays out and paints one cell, records its name and bounds for the sheet and moves on to the
    // next position. It leaves viewInfo describing the cell just painted, which the checks after a
    // call rely on.
    auto paintCell = [&](const char* ACellName, TcxCustomTextEditViewData* AViewData, const Variant& AValue) {
        const TRect bounds = Bounds(4, top, cellWidth, cellHeight);
        Calculate(AViewData, AValue, bounds);
        viewInfo.PaintEx(canvas.get());
        cells.push_back({ACellName, bounds, true});
        top += cellHeight + 6;
    };

    properties.Alignment()->SetHorz(taRightJustify);
    auto rightAligned = ViewData(true);
    paintCell("right-aligned text", rightAligned.get(), Variant(String(u"1,234.50")));
    // Its text ends near the right edge: the left half of the cell is background.
    for (Integer x = 5; x < 4 + cellWidth / 2; ++x)
        ASSERT_EQ(bitmap.Canvas()->Pixels(x, 4 + cellHeight / 2), ColorToRGB(clWindow)) << x;

    properties.Alignment()->SetHorz(taLeftJustify);
    properties.SetEchoMode(eemPassword);
    auto password = ViewData(true);
    paintCell("password", password.get(), Variant(String(u"secret")));
    // One mask character stands for each of the six typed ones, and the view info holds the masked
    // text, not the value.
    EXPECT_EQ(viewInfo.Text, u"******");
    // Back to normal before the next view data is made, or the following cells would be masked
    // too.
    properties.SetEchoMode(eemNormal);

    auto selection = ViewData(true);
    // Start 2 and length 5 select "ghlig", so plain text is left on both sides of the highlight.
    selection->SelStart = 2;
    selection->SelLength = 5;
    paintCell("selection highlight", selection.get(), Variant(String(u"Highlighted")));

    properties.style = esFixedList;
    properties.viewDataClass = TSelectionBarViewData::StaticClass();
    auto fixedList = ViewData(false);
    // Set before paintCell, because the calculation inside it is what reads the view data's state.
    fixedList->Focused = true;
    paintCell("fixed-list item on the selection bar", fixedList.get(), Variant(String(u"Madrid")));
    // Inside the frame the content is on the highlight colour.
    EXPECT_EQ(bitmap.Canvas()->Pixels(viewInfo.Left + viewInfo.ClientRect.Right - 4,
                                      viewInfo.Top + viewInfo.ClientRect.Top + 3),
              ColorToRGB(clHighlight));

    // All cells are compared with one stored sheet, so a change to the order, size or number of
    // cells needs a new reference image.
    EXPECT_TRUE(SheetMatchesReference(bitmap.Handle(), cells, "text-edit-view-info",
                                      "controls/editors/references/text-edit-view-info.png"));
}

}  // namespace
