// Check box layout and painting: the glyph-strip cells (the short strips included), the border
// offsets, where the check and caption go, the focus rectangle, a glyph count that is no
// count, the check-mark mask, a grayed check shown unchecked, and the reference sheet of the
// three states in the standard and ultra-flat looks, normal, hot and pressed.

#include "controls/editors/cxCheckBox.h"
#include "controls/lookandfeel/cxLookAndFeels.h"
#include "platform/win/SystemBitmaps.h"
#include "tests/controls/lookandfeel/ControlsTestSupport.h"
#include "tests/support/ReferenceImage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A white 32-bit bitmap to draw on.
class TSheet {
public:
    // The pixel format and size are set before the fill so that the fill reaches the whole bitmap.
    // A colour other than white, such as the red of the border test, lets a test tell a pixel
    // nobody painted from one painted white.
    TSheet(Integer AWidth, Integer AHeight, TColor AColor = clWhite) {
        bitmap.SetPixelFormat(pf32bit);
        bitmap.SetSize(AWidth, AHeight);
        bitmap.Canvas()->Brush()->SetColor(AColor);
        bitmap.Canvas()->FillRect(TRect{0, 0, AWidth, AHeight});
        canvas = std::make_unique<TcxCanvas>(bitmap.Canvas());
    }
    TColor Pixel(Integer X, Integer Y) { return bitmap.Canvas()->Pixels(X, Y); }
    // Compares pixel by pixel and stops at the first difference. Right and Bottom are exclusive,
    // so TRect{0, 0, 20, 20} covers a 20 x 20 sheet exactly, and an empty rectangle counts as the
    // same.
    bool SameArea(TSheet& AOther, const TRect& R) {
        for (Integer y = R.Top; y < R.Bottom; ++y)
            for (Integer x = R.Left; x < R.Right; ++x)
                if (Pixel(x, y) != AOther.Pixel(x, y)) return false;
        return true;
    }
    TBitmap bitmap;
    // Wraps the canvas of bitmap, so it is declared after it: members are destroyed in reverse
    // order, and the wrapper goes before the canvas it draws on.
    std::unique_ptr<TcxCanvas> canvas;
};

// A strip of ACount 13 x 13 cells, cell i filled with the i-th colour.
const TColor cellColors[] = {clRed, clLime, clBlue, clYellow, clFuchsia, clAqua};

// ACount may be at most 6, the number of entries in cellColors, which is indexed without a check.
// The caller owns the strip.
std::unique_ptr<TBitmap> ColouredStrip(Integer ACount) {
    auto strip = std::make_unique<TBitmap>();
    strip->SetPixelFormat(pf32bit);
    strip->SetSize(13 * ACount, 13);
    for (Integer i = 0; i < ACount; ++i) {
        strip->Canvas()->Brush()->SetColor(cellColors[i]);
        // Cell i covers columns 13 * i to 13 * i + 12; cell 4, for example, covers columns 52 to
        // 64.
        strip->Canvas()->FillRect(Bounds(13 * i, 0, 13, 13));
    }
    // Black is none of the cell colours, so no cell can vanish as the transparent part of the
    // glyph.
    strip->SetTransparentColor(clBlack);
    return strip;
}

// The expected cell is the state's column (0 unchecked, 1 checked, 2 grayed), plus one full set of
// columns when pressed. A set has three columns with grayed glyphs and two without, so checked and
// pressed gives 1 + 3 = 4 in a strip of six and 1 + 2 = 3 in a strip of four. Hot shares the cell
// of normal.
TEST(cxCheckGlyphTest, EachStateTakesItsCellOfTheStrip) {
    // The short strips show what happens past the end. Checked and pressed with three cells gives
    // 1 + 2 = 3, which is out of range, and 3 mod 2 = 1 brings back the unpressed checked cell.
    // Two cells with a grayed column give 1 + 3 = 4 and 4 mod 3 = 1. Where even the unpressed
    // column is missing, as for grayed in a strip of two, the cell is 0.
    struct TCase {
        const char* name;
        Integer count;
        bool grayedGlyphs;
        TcxCheckBoxState state;
        TcxEditCheckState checkState;
        Integer cell;
    } cases[] = {
        {"6 cells, unchecked", 6, true, cbsUnchecked, ecsNormal, 0},
        {"6 cells, checked hot", 6, true, cbsChecked, ecsHot, 1},
        {"6 cells, grayed", 6, true, cbsGrayed, ecsNormal, 2},
        {"6 cells, checked pressed", 6, true, cbsChecked, ecsPressed, 4},
        {"6 cells, grayed pressed", 6, true, cbsGrayed, ecsPressed, 5},
        {"4 cells, unchecked", 4, false, cbsUnchecked, ecsNormal, 0},
        {"4 cells, checked", 4, false, cbsChecked, ecsNormal, 1},
        {"4 cells, unchecked pressed", 4, false, cbsUnchecked, ecsPressed, 2},
        {"4 cells, checked pressed", 4, false, cbsChecked, ecsPressed, 3},
        {"4 cells, grayed", 4, false, cbsGrayed, ecsNormal, 2},
        {"4 cells, grayed pressed (4 mod 2)", 4, false, cbsGrayed, ecsPressed, 0},
        {"3 cells, checked pressed", 3, false, cbsChecked, ecsPressed, 1},
        {"1 cell, checked", 1, true, cbsChecked, ecsNormal, 0},
        {"1 cell, grayed pressed", 1, true, cbsGrayed, ecsPressed, 0},
        {"2 cells, grayed with a grayed column", 2, true, cbsGrayed, ecsNormal, 0},
        {"2 cells, checked pressed with a grayed column", 2, true, cbsChecked, ecsPressed, 1},
        {"2 cells, checked without", 2, false, cbsChecked, ecsNormal, 1},
    };
    for (const TCase& c : cases) {
        // The index is checked by itself first, then through the painting, so a failure tells
        // whether the calculation or the drawing went wrong.
        const Integer cell = CalculateCheckGlyphIndex(c.state, c.checkState, c.grayedGlyphs, c.count);
        EXPECT_EQ(cell, c.cell) << c.name;
        // The painted check shows that cell of a strip of coloured cells.
        std::unique_ptr<TBitmap> strip = ColouredStrip(c.count);
        // Each case gets a new sheet, so that no colour left by the case before can pass for this
        // one's.
        TSheet sheet(20, 20);
        PaintEditCheck(sheet.canvas.get(), Bounds(3, 3, 13, 13), c.state, c.checkState, strip.get(), c.count, ebsNone,
                       false, clBlack, clWhite, true, false, false, c.grayedGlyphs, nullptr);
        // The check spans pixels 3 to 15 both ways, so 9,9 is its centre and shows pixel 6,6 of
        // the chosen cell.
        EXPECT_EQ(sheet.Pixel(9, 9), cellColors[c.cell]) << c.name;
    }
}

// A glyph is used when there is a bitmap with a size and a count above zero. Every other
// combination has to measure and paint exactly as if no glyph had been given.
TEST(cxCheckGlyphTest, AGlyphCountThatIsNoCountLeavesTheGlyphUnused) {
    std::unique_ptr<TBitmap> strip = ColouredStrip(6);
    TBitmap empty;
    struct TCase {
        const char* name;
        TBitmap* glyph;
        Integer count;
        bool usable;
    } cases[] = {
        {"six cells", strip.get(), 6, true},  {"zero", strip.get(), 0, false}, {"negative", strip.get(), -3, false},
        {"no glyph", nullptr, 6, false},      {"an empty glyph", &empty, 6, false},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(IsCheckGlyphUsable(c.glyph, c.count), c.usable) << c.name;
        // Starts at zero so that the 13 x 13 expected below can come only from MeasureEditCheck.
        TSize size{0, 0};
        TSheet sheet(20, 20);
        MeasureEditCheck(sheet.canvas.get(), false, c.glyph, nullptr, c.count, size);
        // This holds for the usable strip too: it is 78 pixels wide, and 78 / 6 = 13.
        EXPECT_EQ(size.cx, 13) << c.name;
        EXPECT_EQ(size.cy, 13) << c.name;
        // Unused, the check is the library's own.
        PaintEditCheck(sheet.canvas.get(), Bounds(3, 3, 13, 13), cbsChecked, ecsNormal, c.glyph, c.count, ebs3D, false,
                       clBlack, clWhite, true, false, false, true, nullptr);
        // The sheet to compare with is drawn with no glyph at all and the same remaining
        // arguments, so the glyph is the one thing that can make the two differ.
        TSheet own(20, 20);
        PaintEditCheck(own.canvas.get(), Bounds(3, 3, 13, 13), cbsChecked, ecsNormal, nullptr, 6, ebs3D, false,
                       clBlack, clWhite, true, false, false, true, nullptr);
        // The comparison works both ways: an unusable glyph must give the same picture, and the
        // six-cell strip must give another one, since its cell 1 is plain lime.
        EXPECT_EQ(sheet.SameArea(own, TRect{0, 0, 20, 20}), !c.usable) << c.name;
    }
}

TEST(cxCheckGlyphTest, BorderOffsetsAndThemeStates) {
    // Indexed by the border style's own value, so the entries must stay in the order of
    // TcxEditBorderStyle, from ebsNone to ebsOffice11. A style added or moved in the enumeration
    // needs the same change here.
    const Integer offsets[] = {2, 1, 0, 0, 0, 1, 1};
    for (Integer style = ebsNone; style <= ebsOffice11; ++style)
        EXPECT_EQ(CheckBorderOffsetFor(TcxEditBorderStyle(style), false, false, nullptr), offsets[style]) << style;
    // The next three checks use ebsNone because its plain offset is 2. A result of 0 can then come
    // only from the native flag, the glyph flag or the painter, each of which overrides the border
    // style.
    EXPECT_EQ(CheckBorderOffsetFor(ebsNone, true, false, nullptr), 0) << "native";
    EXPECT_EQ(CheckBorderOffsetFor(ebsNone, false, true, nullptr), 0) << "glyph";
    EXPECT_EQ(CheckBorderOffsetFor(ebsNone, false, false, cxLookAndFeelPaintersManager->GetPainter(lfsStandard)), 0);
    // The ids are those of the Windows theme's check box part: four for each state, in the order
    // unchecked, checked, grayed. Unchecked takes 1 to 4, checked starts at 5, and grayed ends
    // with its disabled id, 2 * 4 + 4 = 12.
    EXPECT_EQ(CheckThemeStateId(cbsUnchecked, ecsNormal), 1);
    EXPECT_EQ(CheckThemeStateId(cbsUnchecked, ecsDisabled), 4);
    EXPECT_EQ(CheckThemeStateId(cbsChecked, ecsNormal), 5);
    EXPECT_EQ(CheckThemeStateId(cbsGrayed, ecsDisabled), 12);
}

// The check's rectangle covers pixels 3 to 15. With ebsNone the offset of 2 leaves the rings at 3
// and 4 unpainted and the content starts at 5,5; with ebsThick the border colour fills those
// rings.
TEST(cxCheckGlyphTest, WithoutABorderTheCheckSitsTwoPixelsInAndAThickBorderFillsIt) {
    struct TCase {
        TcxEditBorderStyle style;
        bool ringUntouched;
    } cases[] = {{ebsNone, true}, {ebsThick, false}};
    for (const TCase& c : cases) {
        // The red background is neither the border colour nor the white content colour passed
        // below, so red means that nothing was painted there.
        TSheet sheet(20, 20, clRed);
        PaintEditCheck(sheet.canvas.get(), Bounds(3, 3, 13, 13), cbsUnchecked, ecsNormal, nullptr, 0, c.style, false,
                       clBlue, clWhite, false, false, false, true, nullptr);
        // The points are the corners of the outer and the second ring, the last pixel inside the
        // rectangle, and the middle of its top edge.
        for (TPoint P : {TPoint{3, 3}, TPoint{4, 4}, TPoint{15, 15}, TPoint{9, 3}})
            EXPECT_EQ(sheet.Pixel(P.X, P.Y) == clRed, c.ringUntouched) << c.style << " at " << P.X << "," << P.Y;
        if (!c.ringUntouched) {
            EXPECT_EQ(sheet.Pixel(3, 3), clBlue);
        }
        EXPECT_NE(sheet.Pixel(5, 5), clRed) << "the content is drawn";
        // One pixel up and left of the rectangle: neither style may paint outside the bounds it is
        // given.
        EXPECT_EQ(sheet.Pixel(2, 2), clRed) << "nothing outside";
    }
}

// Runs through every combination of painter, glyph, border style and check state, because each
// look may draw the grayed state on its own path. With nssUnchecked all of them must treat
// cbsGrayed as cbsUnchecked.
TEST(cxCheckGlyphTest, AGrayedCheckShownUncheckedEqualsTheUncheckedOneInEveryLook) {
    std::unique_ptr<TBitmap> strip = ColouredStrip(6);
    TcxCustomLookAndFeelPainter* painters[] = {nullptr, cxLookAndFeelPaintersManager->GetPainter(lfsStandard),
                                               cxLookAndFeelPaintersManager->GetPainter(lfsUltraFlat)};
    for (TcxCustomLookAndFeelPainter* painter : painters)
        for (TBitmap* glyph : {static_cast<TBitmap*>(nullptr), strip.get()})
            for (Integer style = ebsNone; style <= ebsOffice11; ++style)
                for (Integer checkState = ecsNormal; checkState <= ecsDisabled; ++checkState) {
                    TSheet grayed(20, 20), unchecked(20, 20);
                    // Both sheets get the same call except for the state, so any difference
                    // between them comes from the state.
                    for (auto [sheet, state] : {std::pair{&grayed, cbsGrayed}, std::pair{&unchecked, cbsUnchecked}})
                        PaintEditCheck(sheet->canvas.get(), Bounds(3, 3, 13, 13), state, TcxEditCheckState(checkState),
                                       glyph, 6, TcxEditBorderStyle(style), false, clBlack, clWindow, true, false,
                                       false, true, painter, nssUnchecked);
                    EXPECT_TRUE(grayed.SameArea(unchecked, TRect{0, 0, 20, 20}))
                        << "painter " << (painter != nullptr) << " glyph " << (glyph != nullptr) << " style " << style
                        << " check state " << checkState;
                }
    // Shown grayed, it differs.
    TSheet grayed(20, 20), unchecked(20, 20);
    // The counterpart of the loop above: without it, the equalities would also hold if the
    // painting ignored the state or drew nothing.
    PaintEditCheck(grayed.canvas.get(), Bounds(3, 3, 13, 13), cbsGrayed, ecsNormal, nullptr, 0, ebsUltraFlat, false,
                   clBlack, clWindow, true, false, false, true, nullptr, nssGrayedChecked);
    PaintEditCheck(unchecked.canvas.get(), Bounds(3, 3, 13, 13), cbsUnchecked, ecsNormal, nullptr, 0, ebsUltraFlat,
                   false, clBlack, clWindow, true, false, false, true, nullptr, nssGrayedChecked);
    EXPECT_FALSE(grayed.SameArea(unchecked, TRect{0, 0, 20, 20}));
}

// The flat looks stamp the mark through a mask made from the system's check boxes. A check
// drawn before anything made that mask (the editors' start-up, say, not run yet or shut down
// and not started again) looks as every later one does.
TEST(cxCheckGlyphTest, TheFirstCheckDrawnWithoutAMaskShowsTheSameMark) {
    // Draws one checked box on a new sheet, with nothing varying but the border style. Two results
    // for the same style can therefore differ only through the mask.
    const auto draw = [](TcxEditBorderStyle AStyle) {
        auto sheet = std::make_unique<TSheet>(20, 20);
        PaintEditCheck(sheet->canvas.get(), Bounds(3, 3, 13, 13), cbsChecked, ecsNormal, nullptr, 0, AStyle, false,
                       clBlack, clWindow, true, false, false, true, nullptr, nssGrayedChecked);
        return sheet;
    };
    // The mask is freed again for the second style, so that each of the two looks has to make it
    // from nothing.
    for (TcxEditBorderStyle style : {ebsUltraFlat, ebsOffice11}) {
        SCOPED_TRACE(static_cast<int>(style));
        // This sheet has to be drawn before the mask is freed, as it is the picture the first
        // check without a mask is held against.
        auto usual = draw(style);
        FreeCheckMarkMask();
        auto first = draw(style);
        EXPECT_TRUE(first->SameArea(*usual, TRect{0, 0, 20, 20}));
        EXPECT_NE(CheckMarkMask(), nullptr) << "made on first use and kept";
    }
    // No sheet owns the mask, so it outlasts this test. Building it here leaves one in place for
    // the next test, which asks for it without drawing a check first.
    BuildCheckMarkMask();
}

// Compares the mask with its source, the system's own strip of check boxes. The mask must be black
// where the unchecked cell shows the window colour and the checked cell the text colour, which is
// the mark without its frame.
TEST(cxCheckGlyphTest, TheMaskIsTheMarkOfTheSystemsCheckedBox) {
    TBitmap* mask = CheckMarkMask();
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->Width(), 13);
    EXPECT_EQ(mask->Height(), 13);
    HBITMAP strip = LoadBitmap(nullptr, OBM_CHECKBOXES);
    ASSERT_NE(strip, nullptr);
    // GetPixel reads from a device context, so the strip is selected into one in memory. The
    // object that was there before is kept, to be put back at the end.
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, strip);
    Integer black = 0;
    for (Integer y = 0; y < 13; ++y)
        for (Integer x = 0; x < 13; ++x) {
            const TColor pixel = mask->Canvas()->Pixels(x, y);
            // The mask has just two colours: black for the mark and white for everything else. An
            // in-between shade would make it useless as a stencil.
            ASSERT_TRUE(pixel == clBlack || pixel == clWhite);
            if (pixel != clBlack) continue;
            ++black;
            EXPECT_TRUE(x >= 2 && x < 11 && y >= 2 && y < 11) << "the box's frame is the same in both cells";
            EXPECT_EQ(GetPixel(dc, x, y), ColorToRGB(clWindow)) << "unchecked first";
            // The two cells lie side by side, 13 pixels each, so a black mask pixel at 5,5 is
            // looked up at 5,5 in the unchecked cell and at 18,5 in the checked one. The colours
            // are the current system colours, not fixed black and white.
            EXPECT_EQ(GetPixel(dc, 13 + x, y), ColorToRGB(clWindowText)) << "then checked";
        }
    // The order matters: a bitmap cannot be deleted while it is selected into a device context, so
    // the old object goes back first.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(strip);
    // An all-white mask would pass the loop without a single colour being compared; this makes
    // sure that there was a mark to check.
    EXPECT_GT(black, 10);
}

// ---- Layout of a check box control

class cxCheckBoxLayoutTest : public TControlsFormTest {
protected:
    // AutoSize goes off before the bounds are set, or the control would replace the height asked
    // for with its own. The form owns the check box, so a test does not delete it.
    TcxCheckBox* AddCheckBox(TRect R, const String& ACaption = u"Received") {
        auto* checkBox = new TcxCheckBox(form);
        checkBox->SetAutoSize(false);
        checkBox->SetBounds(R.Left, R.Top, R.Width(), R.Height());
        checkBox->SetCaption(ACaption);
        checkBox->SetParent(form);
        return checkBox;
    }
    // A fresh layout of the check box as it is, the mouse away.
    std::unique_ptr<TcxCustomCheckBoxViewInfo> Layout(TcxCustomCheckBox* ACheckBox, bool AFocused = false) {
        // The view data calculates and the view info receives the result; the info is what
        // outlives this call and goes to the caller.
        std::unique_ptr<TcxCustomEditViewInfo> info(ACheckBox->ActiveProperties()->CreateViewInfo());
        bool created = false;
        std::unique_ptr<TcxCustomEditViewData> data(ACheckBox->CreateOwnerViewData(created));
        // The focus is set by hand in the view data, so the form need not be shown and the control
        // need not really have the focus.
        data->Focused = AFocused;
        info->SetEdit(ACheckBox);
        TcxScreenCanvas canvas;
        data->Calculate(&canvas, TRect{0, 0, ACheckBox->Width(), ACheckBox->Height()}, TPoint{-1, -1}, cxmbNone, {},
                        info.get(), false);
        // Release hands the ownership over to the returned pointer. The cast relies on the
        // properties of a check box making a view info of this type.
        return std::unique_ptr<TcxCustomCheckBoxViewInfo>(static_cast<TcxCustomCheckBoxViewInfo*>(info.release()));
    }
};

// The transparent border takes 2 pixels and 2 more go inside it, so in a width of 120 the left
// check starts at 4 and ends at 17, and the text follows 3 pixels later at 20 and ends at 120 - 4
// = 116. Right alignment mirrors this. Centred, the check starts at (120 - 13) / 2 = 53, and the
// text rectangle keeps the full width.
TEST_F(cxCheckBoxLayoutTest, TheCheckAndCaptionGoWhereTheAlignmentAndWidthSay) {
    struct TCase {
        const char* name;
        Integer width;
        TAlignment alignment;
        TRect check;
        TRect text;
    } cases[] = {
        {"left", 120, taLeftJustify, TRect{4, 4, 17, 17}, TRect{20, 4, 116, 17}},
        {"right", 120, taRightJustify, TRect{103, 4, 116, 17}, TRect{4, 4, 100, 17}},
        {"centred", 120, taCenter, TRect{53, 4, 66, 17}, TRect{4, 4, 116, 17}},
        {"as wide as the check", 17, taLeftJustify, TRect{2, 4, 15, 17}, TRect{4, 4, 4, 17}},
        {"narrower than the check", 10, taLeftJustify, TRect{2, 4, 8, 17}, TRect{4, 4, 4, 17}},
    };
    for (const TCase& c : cases) {
        // The height of 21 puts the check at (21 - 13) / 2 = 4 from the top in every case.
        auto* checkBox = AddCheckBox(TRect{0, 0, c.width, 21});
        checkBox->Properties()->SetHorzAlignment(c.alignment);
        auto info = Layout(checkBox);
        EXPECT_EQ(info->CheckBoxRect, c.check) << c.name;
        EXPECT_EQ(info->TextRect, c.text) << c.name;
        EXPECT_EQ(info->Alignment, c.alignment) << c.name;
        EXPECT_EQ(info->ClientRect, (TRect{2, 2, c.width - 2, 19})) << c.name << ": inside the transparent border";
        EXPECT_EQ(info->CheckBorderOffset, 1) << c.name << ": the default ultra-flat look's border";
    }
}

TEST_F(cxCheckBoxLayoutTest, TheFocusRectangleFramesTheCaption) {
    auto* checkBox = AddCheckBox(TRect{0, 0, 120, 21});
    // The view info is a temporary that lives until the whole expression has been evaluated, so
    // taking the address of its rectangle here is valid.
    EXPECT_TRUE(IsRectEmpty(&Layout(checkBox, false)->FocusRect));
    auto info = Layout(checkBox, true);
    // Measured with the font the layout used, so the expected width does not depend on the fonts
    // of the machine.
    const TSize text = GetFontTextExtent(info->Font, u"Received");
    // The frame lies one pixel outside the text on each side: it starts at 20 - 1 = 19 and is 2
    // wider than the caption.
    EXPECT_EQ(info->FocusRect.Left, 19);
    EXPECT_EQ(info->FocusRect.Width(), text.cx + 2);
    EXPECT_LE(info->FocusRect.Bottom, 20);
    checkBox->Properties()->SetFullFocusRect(true);
    EXPECT_EQ(Layout(checkBox, true)->FocusRect, (TRect{19, 3, 117, 18})) << "the text rectangle and 1 around it";
    checkBox->SetCaption(u"");
    // Without a caption there is nothing to frame, even with the full focus rectangle still
    // switched on.
    EXPECT_TRUE(IsRectEmpty(&Layout(checkBox, true)->FocusRect));
}

// The layout is made from in-place view data, not from the control's own. There is no transparent
// border here: the check starts at (50 - 13) / 2 = 18, and the focus rectangle is the whole cell
// less 1 pixel on each side.
TEST_F(cxCheckBoxLayoutTest, InPlaceWithoutCaptionTheCheckIsCentredAndUnframed) {
    auto* checkBox = AddCheckBox(TRect{0, 0, 50, 21});
    TcxCustomCheckBoxProperties* properties = checkBox->Properties();
    for (bool showFocus : {false, true}) {
        std::unique_ptr<TcxCustomEditViewData> data(properties->CreateViewData(checkBox->Style(), true));
        data->Focused = true;
        // Focus alone is not enough in place: this option must be on as well, or the focus
        // rectangle stays empty.
        if (showFocus) data->PaintOptions.Include(epoShowFocusRectWhenInplace);
        std::unique_ptr<TcxCustomEditViewInfo> info(properties->CreateViewInfo());
        TcxScreenCanvas canvas;
        data->Calculate(&canvas, TRect{0, 0, 50, 21}, TPoint{-1, -1}, cxmbNone, {}, info.get(), false);
        auto* checkInfo = static_cast<TcxCustomCheckBoxViewInfo*>(info.get());
        EXPECT_EQ(checkInfo->Alignment, taCenter);
        EXPECT_EQ(checkInfo->CheckBoxRect, (TRect{18, 4, 31, 17}));
        if (showFocus)
            EXPECT_EQ(checkInfo->FocusRect, (TRect{1, 1, 49, 20}));
        else
            EXPECT_TRUE(IsRectEmpty(&checkInfo->FocusRect));
        // The alignment is kept when asked to.
        properties->SetUseAlignmentWhenInplace(true);
        // New view data is made after the setting has changed, while the same view info is filled
        // again, so checkInfo still points to a living object.
        data.reset(properties->CreateViewData(checkBox->Style(), true));
        data->Calculate(&canvas, TRect{0, 0, 50, 21}, TPoint{-1, -1}, cxmbNone, {}, info.get(), false);
        EXPECT_EQ(checkInfo->Alignment, taLeftJustify);
        EXPECT_EQ(checkInfo->CheckBoxRect.Left, 1);
        // Put back because the loop's second pass uses the same properties and expects the centred
        // layout first.
        properties->SetUseAlignmentWhenInplace(false);
    }
}

TEST_F(cxCheckBoxLayoutTest, AnAutoSizedCheckBoxIsAsTallAsItsCaptionOrCheck) {
    auto* checkBox = new TcxCheckBox(form);
    checkBox->SetCaption(u"Received");
    // The height of 50 is there to be overruled: with AutoSize left on, the control chooses its
    // own height and keeps the width.
    checkBox->SetBounds(0, 0, 120, 50);
    checkBox->SetParent(form);
    const TSize text = GetFontTextExtent(checkBox->Style()->GetVisibleFont(), u"Received");
    // The transparent border's 2 pixels, then 2 more around the taller of caption and check.
    EXPECT_EQ(checkBox->Height(), 2 + 2 + std::max<Integer>(text.cy, 13) + 2 + 2);
    EXPECT_EQ(checkBox->Width(), 120);
    // A caption that wraps makes it taller; on one line it keeps to one row.
    checkBox->SetCaption(u"Received and issued invoices of the period");
    checkBox->Properties()->SetMultiLine(true);
    checkBox->SetWidth(100);
    // A lower bound and not an exact height, since the number of lines the caption breaks into
    // depends on the font.
    EXPECT_GE(checkBox->Height(), 2 + 2 + 2 * text.cy + 2 + 2);
    checkBox->Properties()->SetMultiLine(false);
    checkBox->SetWidth(110);  // sizes are measured again when the bounds change
    EXPECT_EQ(checkBox->Height(), 2 + 2 + std::max<Integer>(text.cy, 13) + 2 + 2);
}

TEST_F(cxCheckBoxLayoutTest, AGlyphCountOfZeroDrawsTheLibrarysCheck) {
    auto* checkBox = AddCheckBox(TRect{0, 0, 120, 21});
    std::unique_ptr<TBitmap> strip = ColouredStrip(6);
    // The strip stays set while the count changes below, so HasGlyph follows from both and not
    // from the bitmap alone.
    checkBox->Properties()->SetGlyph(strip.get());
    auto withGlyph = Layout(checkBox);
    EXPECT_TRUE(withGlyph->HasGlyph);
    checkBox->Properties()->SetGlyphCount(0);
    auto without = Layout(checkBox);
    EXPECT_FALSE(without->HasGlyph);
    EXPECT_EQ(without->CheckBoxSize.cx, 13);
    EXPECT_EQ(without->CheckBoxRect, (TRect{4, 4, 17, 17}));
    checkBox->Properties()->SetGlyphCount(-1);
    EXPECT_FALSE(Layout(checkBox)->HasGlyph);
}

// The same rule as in the painting test above, here through a whole control: the null style comes
// from its properties and the look from its style.
TEST_F(cxCheckBoxLayoutTest, AGrayedCheckBoxShownUncheckedIsTheUncheckedOne) {
    auto* checkBox = AddCheckBox(TRect{0, 0, 100, 21});
    checkBox->Properties()->SetNullStyle(nssUnchecked);
    for (TcxLookAndFeelKind kind : {lfStandard, lfFlat, lfUltraFlat, lfOffice11}) {
        checkBox->Style()->LookAndFeel()->SetKind(kind);
        TSheet grayed(100, 21), unchecked(100, 21);
        for (auto [sheet, state] : {std::pair{&grayed, cbsGrayed}, std::pair{&unchecked, cbsUnchecked}}) {
            // The state is set before the layout is made, as every Layout call calculates a new
            // view info from the control as it is at that moment.
            checkBox->SetState(state);
            Layout(checkBox)->Paint(sheet->canvas.get());
        }
        EXPECT_TRUE(grayed.SameArea(unchecked, TRect{0, 0, 100, 21})) << "look " << kind;
    }
}

// ---- The reference sheet

constexpr Integer cellWidth = 96;
// Each cell leaves 2 pixels free on every side of the control, which is therefore 92 x 21 in a
// cell of 96 x 25.
constexpr Integer cellHeight = 25;

// Each row is a look, and the columns go through the three mouse situations for one state before
// the next state begins. Checked and pressed, for example, is column 1 * 3 + 2 = 5.
TEST_F(cxCheckBoxLayoutTest, TheThreeStatesInTheStandardAndUltraFlatLooksNormalHotAndPressed) {
    const TcxLookAndFeelKind looks[] = {lfStandard, lfUltraFlat};
    const TcxCheckBoxState states[] = {cbsUnchecked, cbsChecked, cbsGrayed};
    struct TMouse {
        const char* name;
        // In the control's own coordinates: 40,10 lies on the caption, to the right of the check,
        // so hot and pressed are shown for the mouse over the control and not just over the check.
        TPoint point;
        TcxMouseButton button;
        TShiftState shift;
    } mice[] = {{"normal", TPoint{-1, -1}, cxmbNone, {}},
                {"hot", TPoint{40, 10}, cxmbNone, {}},
                {"pressed", TPoint{40, 10}, cxmbLeft, {ssLeft}}};
    // Three states by three mouse situations give 9 columns, and two looks give 2 rows, so the
    // sheet is 864 x 50.
    TSheet sheet(Integer(std::size(states) * std::size(mice)) * cellWidth, Integer(std::size(looks)) * cellHeight,
                 clBtnFace);
    std::vector<TReferenceSheetCell> cells;
    auto* checkBox = AddCheckBox(TRect{0, 0, cellWidth - 4, cellHeight - 4}, u"Option");
    for (Integer row = 0; row < Integer(std::size(looks)); ++row) {
        checkBox->Style()->LookAndFeel()->SetKind(looks[row]);
        Integer column = 0;
        for (TcxCheckBoxState state : states)
            for (const TMouse& mouse : mice) {
                checkBox->SetState(state);
                // Built by hand and not through Layout, which always places the mouse outside the
                // control and presses no button.
                std::unique_ptr<TcxCustomEditViewInfo> info(checkBox->ActiveProperties()->CreateViewInfo());
                bool created = false;
                std::unique_ptr<TcxCustomEditViewData> data(checkBox->CreateOwnerViewData(created));
                info->SetEdit(checkBox);
                data->Calculate(sheet.canvas.get(), TRect{0, 0, checkBox->Width(), checkBox->Height()}, mouse.point,
                                mouse.button, mouse.shift, info.get(), true);
                const Integer x = column * cellWidth + 2, y = row * cellHeight + 2;
                // The layout was calculated at 0,0 and is moved to its cell only now, so the same
                // mouse points serve every cell. Column 4 of row 1 lands at 386,27.
                info->SetOrigin(TPoint{x, y});
                info->PaintEx(sheet.canvas.get());
                // The name and rectangle tell which cell is meant when the sheet does not match,
                // for instance "ultra-flat state 1 hot".
                cells.push_back({std::string(row == 0 ? "standard" : "ultra-flat") + " state " +
                                     std::to_string(state) + " " + mouse.name,
                                 Bounds(x, y, checkBox->Width(), checkBox->Height()), true});
                ++column;
            }
    }
    EXPECT_TRUE(SheetMatchesReference(sheet.bitmap.Handle(), cells, "check-box",
                                      "controls/editors/references/check-box.png"));
}

}  // namespace
