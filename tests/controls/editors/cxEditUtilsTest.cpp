// The editors' drawing routines on small bitmaps, the text-flag conversion and the registered
// resource strings.

#include "controls/core/dxCore.h"
#include "controls/editors/cxEditConsts.h"
#include "controls/editors/cxEditUtils.h"
#include "controls/editors/cxFilterConsts.h"
#include "tests/support/ReferenceImage.h"
#include "platform/rtl/ResStrings.h"
#include "platform/win/DrawText.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A white bitmap with a library canvas over it, read back as rows of '#' (AColor) and '.'.
class TPixelSheet {
public:
    // Fills the whole bitmap with white, so a pixel the routine under test leaves alone reads as
    // '.' for each colour asked for here. The 32-bit format keeps colours exact, which the
    // comparison in Rows needs.
    TPixelSheet(Integer AWidth, Integer AHeight) {
        bitmap.SetPixelFormat(pf32bit);
        bitmap.SetSize(AWidth, AHeight);
        bitmap.Canvas()->Brush()->SetColor(clWhite);
        bitmap.Canvas()->FillRect(TRect{0, 0, AWidth, AHeight});
        canvas = std::make_unique<TcxCanvas>(bitmap.Canvas());
    }
    // Rows come from top to bottom, so a pixel is found as Rows(c)[y][x]. The match is exact: a
    // pixel of some other colour is '.' just like the background.
    std::vector<std::string> Rows(TColor AColor) {
        std::vector<std::string> rows;
        for (Integer y = 0; y < bitmap.Height(); ++y) {
            std::string row;
            for (Integer x = 0; x < bitmap.Width(); ++x)
                row += bitmap.Canvas()->Pixels(x, y) == AColor ? '#' : '.';
            rows.push_back(row);
        }
        return rows;
    }
    // Declared before the canvas, which wraps this bitmap's own canvas. Members are destroyed in
    // reverse order, so the wrapper goes first.
    TBitmap bitmap;
    std::unique_ptr<TcxCanvas> canvas;
};

TEST(cxEditUtilsTest, ArrowSizes) {
    struct TSizeCase {
        TSize area;
        TcxArrowDirection direction;
        TSize size;
    };
    // An arrow narrows by one pixel on each side per step until its tip is a single pixel, so its
    // base is twice its height less one: 4 gives 7, 5 gives 9, 3 gives 5 and 1 gives 1. For left
    // and right arrows the two numbers change places. The 17 by 40 area shows that spare height
    // does not enlarge a down arrow.
    const TSizeCase cases[] = {{{16, 16}, adDown, {7, 4}}, {{16, 16}, adUp, {7, 4}},  {{16, 16}, adRight, {4, 7}},
                               {{16, 16}, adLeft, {4, 7}}, {{17, 40}, adDown, {9, 5}}, {{10, 10}, adDown, {5, 3}},
                               {{3, 3}, adDown, {1, 1}}};
    for (const TSizeCase& c : cases) {
        const TSize size = CalculateArrowSize(c.area, c.direction);
        EXPECT_EQ(size.cx, c.size.cx) << c.area.cx << "x" << c.area.cy << " direction " << c.direction;
        EXPECT_EQ(size.cy, c.size.cy) << c.area.cx << "x" << c.area.cy << " direction " << c.direction;
    }
}

TEST(cxEditUtilsTest, ArrowTrianglesPixels) {
    struct TArrowCase {
        const char* name;
        TcxArrowDirection direction;
        bool shifted, doubled;
        std::vector<std::string> rows;
    };
    // Size 3 gives a base of 2 * 3 - 1 = 5 pixels and three steps to the tip. In the 9 by 9 sheet
    // the single down arrow is centred on columns 2 to 6 and rows 3 to 5. Shifted moves it one
    // pixel right and one down. Doubled draws two arrows in a row along the direction, the second
    // 3 pixels after the first: rows 1 to 3 and 4 to 6 for down, columns 1 to 3 and 4 to 6 for
    // right.
    const TArrowCase cases[] = {
        {"down", adDown, false, false,
         {".........", ".........", ".........", "..#####..", "...###...", "....#....", ".........", ".........",
          "........."}},
        {"up", adUp, false, false,
         {".........", ".........", ".........", "....#....", "...###...", "..#####..", ".........", ".........",
          "........."}},
        {"left", adLeft, false, false,
         {".........", ".........", ".....#...", "....##...", "...###...", "....##...", ".....#...", ".........",
          "........."}},
        {"right", adRight, false, false,
         {".........", ".........", "...#.....", "...##....", "...###...", "...##....", "...#.....", ".........",
          "........."}},
        {"down, shifted", adDown, true, false,
         {".........", ".........", ".........", ".........", "...#####.", "....###..", ".....#...", ".........",
          "........."}},
        {"down, double", adDown, false, true,
         {".........", "..#####..", "...###...", "....#....", "..#####..", "...###...", "....#....", ".........",
          "........."}},
        {"right, double", adRight, false, true,
         {".........", ".........", ".#..#....", ".##.##...", ".######..", ".##.##...", ".#..#....", ".........",
          "........."}},
    };
    for (const TArrowCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPixelSheet sheet(9, 9);
        DrawArrowTriangles(sheet.canvas.get(), 3, TRect{0, 0, 9, 9}, clRed, c.shifted, c.doubled, c.direction);
        EXPECT_EQ(sheet.Rows(clRed), c.rows);
    }
}

TEST(cxEditUtilsTest, PixelLinesFilledOrDrawnCoverTheSamePixels) {
    // The lines cover a single segment in both directions, corners, and paths that turn back
    // towards their start without closing. Direction matters because the end of a line is treated
    // differently from its start when it is drawn with GDI.
    const std::vector<std::vector<TPoint>> lines = {
        {{1, 1}, {6, 1}},
        {{6, 1}, {1, 1}},
        {{1, 1}, {1, 6}, {6, 6}},
        {{6, 6}, {6, 1}, {1, 1}, {1, 4}},
        {{2, 5}, {5, 5}, {5, 2}, {2, 2}, {2, 4}},
    };
    for (const auto& points : lines) {
        SCOPED_TRACE(testing::Message() << "line from " << points.front().X << "," << points.front().Y << " with "
                                        << points.size() << " points");
        TPixelSheet drawn(8, 8), filled(8, 8);
        DrawPixelLine(drawn.canvas.get(), points, false, clBlue);
        DrawPixelLine(filled.canvas.get(), points, true, clBlue);
        // Equal sheets would also result if both ways drew nothing, so the two checks below
        // require the first and the last point to be painted.
        EXPECT_EQ(filled.Rows(clBlue), drawn.Rows(clBlue));
        EXPECT_EQ(drawn.Rows(clBlue)[std::size_t(points.front().Y)][std::size_t(points.front().X)], '#');
        // A GDI line leaves out its end point, so the last pixel of a path needs separate care in
        // the drawn variant.
        EXPECT_EQ(drawn.Rows(clBlue)[std::size_t(points.back().Y)][std::size_t(points.back().X)], '#');
    }
}

TEST(cxEditUtilsTest, BorderEdgesDrawTheChosenSidesAndShrinkTheRectangle) {
    struct TEdgesCase {
        TcxBorders borders;
        TRect shrunk;
        std::vector<std::string> rows;
    };
    // Right and bottom are exclusive: {1, 1, 6, 5} covers columns 1 to 5 and rows 1 to 4. Each
    // side drawn takes one pixel off the rectangle on that side only, so all four give {2, 2, 5,
    // 4}, the left one alone gives {2, 1, 6, 5}, and none leaves it as it was.
    const TEdgesCase cases[] = {
        {{bLeft, bTop, bRight, bBottom}, {2, 2, 5, 4}, {"......", ".#####", ".#...#", ".#...#", ".#####", "......"}},
        {{bLeft}, {2, 1, 6, 5}, {"......", ".#....", ".#....", ".#....", ".#....", "......"}},
        {{bRight, bBottom}, {1, 1, 5, 4}, {"......", ".....#", ".....#", ".....#", ".#####", "......"}},
        {{}, {1, 1, 6, 5}, {"......", "......", "......", "......", "......", "......"}},
    };
    for (const TEdgesCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "borders " << c.borders.Bits());
        TPixelSheet sheet(6, 6);
        // Changed by the call, which shrinks it in place, so each case starts from a new one.
        TRect R{1, 1, 6, 5};
        DrawBorderEdges(sheet.canvas.get(), R, c.borders, clGreen);
        EXPECT_EQ(R, c.shrunk);
        EXPECT_EQ(sheet.Rows(clGreen), c.rows);
    }
}

TEST(cxEditUtilsTest, TextFlagsBothWays) {
    struct TFlagCase {
        Cardinal library;
        Cardinal platform;
    };
    // Each pair has to convert both ways, and the last one shows that combined flags convert bit
    // by bit.
    const TFlagCase cases[] = {{cxtfAlignVCenter, DT_VCENTER}, {cxtfAlignRight, DT_RIGHT},     {cxtfSingleLine, DT_SINGLELINE},
                               {cxtfWordBreak, DT_WORDBREAK},  {cxtfExpandTabs, DT_EXPANDTABS}, {cxtfDontClip, DT_CALCRECT},
                               {cxtfAlignVCenter | cxtfSingleLine | cxtfWordBreak, DT_VCENTER | DT_SINGLELINE | DT_WORDBREAK}};
    for (const TFlagCase& c : cases) {
        EXPECT_EQ(TextFlagsToPlatformFlags(c.library), c.platform) << c.library;
        EXPECT_EQ(PlatformFlagsToTextFlags(c.platform), c.library) << c.platform;
    }
    // Flags without a partner are dropped instead of being passed through, in this direction and
    // in the reverse one below. A round trip therefore keeps only the flags in the table.
    EXPECT_EQ(TextFlagsToPlatformFlags(4 | 8 | 64 | 1024), 0u) << "bits without a counterpart";
    EXPECT_EQ(PlatformFlagsToTextFlags(DT_CENTER | DT_BOTTOM), 0u);
}

TEST(cxEditUtilsTest, ContentOffsetsDigitsAndUsableImages) {
    TPixelSheet sheet(1, 1);
    // Only the 3D style shifts the content by 4 pixels; btsDefault does not shift it, and the
    // others use 2.
    const std::pair<TcxEditButtonStyle, Integer> offsets[] = {{btsDefault, 0}, {bts3D, 4},       {btsFlat, 2},
                                                              {btsSimple, 2},  {btsHotFlat, 2},  {btsUltraFlat, 2},
                                                              {btsOffice11, 2}};
    for (auto [style, offset] : offsets)
        EXPECT_EQ(CalculateButtonsContentOffset(sheet.canvas.get(), style, false), offset) << style;
    EXPECT_TRUE(IsAsciiDigit(u'0'));
    EXPECT_TRUE(IsAsciiDigit(u'9'));
    EXPECT_FALSE(IsAsciiDigit(u'a'));
    EXPECT_FALSE(IsAsciiDigit(u'\u0661')) << "other scripts' digits are not ASCII digits";
    // Never given a size, so it has no pixels to draw and counts as unusable, just like a null
    // pointer.
    TBitmap empty;
    EXPECT_FALSE(IsBitmapUsable(nullptr));
    EXPECT_FALSE(IsBitmapUsable(&empty));
    EXPECT_TRUE(IsBitmapUsable(&sheet.bitmap));
    // Holds no images, yet it is usable: the check asks for a list, not for its contents.
    TImageList images(nullptr, 16, 16);
    EXPECT_TRUE(IsImageListUsable(&images));
    EXPECT_FALSE(IsImageListUsable(nullptr));
    EXPECT_EQ(GetHighlightBorderColor(false), clHighlight);
}

TEST(cxEditUtilsTest, FillAroundARectangleLeavesTheInnerOne) {
    TPixelSheet sheet(6, 6);
    // A GDI brush takes a plain RGB value, hence the conversion. The test owns the brush and
    // deletes it after the call, which only draws with it.
    HBRUSH brush = CreateSolidBrush(ColorToRGB(clRed));
    FillRectAroundRectWithBrush(sheet.canvas.get(), TRect{0, 0, 6, 6}, TRect{2, 2, 4, 5}, brush);
    DeleteObject(brush);
    // The inner rectangle {2, 2, 4, 5} leaves columns 2 and 3 of rows 2 to 4 white. Its margins
    // differ, 2 pixels on three sides and 1 at the bottom, so mixed-up edges would show in the
    // rows.
    const std::vector<std::string> rows = {"######", "######", "##..##", "##..##", "##..##", "######"};
    EXPECT_EQ(sheet.Rows(clRed), rows);
}

TEST(cxEditUtilsTest, GlyphEnabledOverItsBackgroundAndDisabledEmbossed) {
    TBitmap glyph;
    glyph.SetPixelFormat(pf24bit);
    glyph.SetSize(12, 12);
    // The whole glyph is first filled with the colour later declared transparent. The navy bar
    // covers columns 2 to 9 of rows 2 to 4, and the yellow stem columns 4 to 7 of rows 5 to 9, so
    // all four corners stay transparent.
    glyph.Canvas()->Brush()->SetColor(clFuchsia);
    glyph.Canvas()->FillRect(TRect{0, 0, 12, 12});
    glyph.Canvas()->Brush()->SetColor(clNavy);
    glyph.Canvas()->FillRect(TRect{2, 2, 10, 5});
    glyph.Canvas()->Brush()->SetColor(clYellow);
    glyph.Canvas()->FillRect(TRect{4, 5, 8, 10});
    glyph.SetTransparentColor(clFuchsia);

    // Room for four 12-pixel glyphs at steps of 16, which leaves 4 pixels between them: enabled
    // with and without a background colour, then disabled with and without one.
    TPixelSheet sheet(64, 16);
    DrawEditGlyph(sheet.canvas.get(), 2, 2, nullptr, clBtnFace, true, &glyph);
    DrawEditGlyph(sheet.canvas.get(), 18, 2, nullptr, clNone, true, &glyph);
    DrawEditGlyph(sheet.canvas.get(), 34, 2, nullptr, clBtnFace, false, &glyph);
    DrawEditGlyph(sheet.canvas.get(), 50, 2, nullptr, clNone, false, &glyph);
    // Sheet pixel (2, 2) is the glyph's corner (0, 0), which has the transparent colour.
    EXPECT_EQ(sheet.bitmap.Canvas()->Pixels(2, 2), ColorToRGB(clBtnFace)) << "the transparent colour shows the background";
    EXPECT_EQ(sheet.bitmap.Canvas()->Pixels(18, 2), clWhite) << "clNone leaves what was there";
    // Sheet pixel (6, 6) is glyph pixel (4, 4), inside the navy bar.
    EXPECT_EQ(sheet.bitmap.Canvas()->Pixels(6, 6), clNavy);
    // The disabled glyphs have no pixel checks of their own; the reference image covers them.
    EXPECT_TRUE(MatchesReference(sheet.bitmap.Handle(), "controls/editors/references/edit-glyphs.png", 0, 0.0));
}

TEST(cxEditUtilsTest, EditorAndFilterStringsAreRegisteredUnderTheirProducts) {
    TdxResourceStringsRepository* repository = GetResourceStringsRepository();
    struct TProductCase {
        const Char* product;
        Integer count;
        const Char* name;
        const Char* text;
    };
    // The count is that of all strings registered for the product, so adding or removing one means
    // changing it here in each row of that product. Texts are compared character for character.
    const TProductCase cases[] = {
        {cxEditStringsProductName, 113, u"cxSEditPostError", u"An error occured during posting edit value"},
        {cxEditStringsProductName, 113, u"scxSEditRepositoryMaskItem", u"MaskEdit|Represents a generic masked edit control."},
        {cxEditStringsProductName, 113, u"scxRegExprCantCreateEmptyEnum", u"Can't create empty enumeration"},
        {cxEditStringsProductName, 113, u"scxSHyperLinkPrefix", u"http://"},
        {cxFilterStringsProductName, 50, u"cxSFilterOperatorLast14Days", u"is last 14 days"},
        {cxFilterStringsProductName, 50, u"cxSFilterBoxNonBlanksCaption", u"(NonBlanks)"},
    };
    for (const TProductCase& c : cases) {
        const Integer index = repository->GetProductIndexByName(c.product);
        // A negative index means the product is unknown, and the next line must not use it. The
        // message gives the length of the name, 15 or 11, which tells the two products apart.
        ASSERT_GE(index, 0) << String(c.product).size();
        EXPECT_EQ(repository->Products(index)->ResStringsCount(), c.count);
        EXPECT_EQ(repository->GetOriginalValue(c.name), c.text);
    }
    EXPECT_EQ(String(cxEditStringsProductName), u"Editors Library");
    EXPECT_EQ(String(cxFilterStringsProductName), u"Data Filter");
    EXPECT_EQ(LoadResString(&sdxBreadcrumbEditInvalidPath), u"Cannot find \"%s\". Check the spelling and try again.");
    EXPECT_EQ(LoadResString(&cxSEditCheckBoxGrayed), u"");
}

}  // namespace
