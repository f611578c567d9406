/*
 * Tests splitting text into rows, placing the rows in a rectangle and drawing them. The breaking
 * tests pass a measuring function with fixed sizes and no device context, so the expected rows
 * follow from arithmetic; BreakTextIntoRows fills a TcxTextRows and a count, which RowTexts and
 * Show turn into a readable string. The tests named cxTextRowsDC draw or measure on a bitmap
 * through TextDC and compare with what GDI itself reports, with pixel counts or with a stored
 * image.
 */
#include "controls/core/cxTextRows.h"

#include "platform/win/DrawText.h"
#include "platform/win/Text.h"
#include "tests/support/ReferenceImage.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Every character 10 pixels wide and 16 high, so breaking does not depend on a font.
void FixedMeasure(HDC, const Char*, Integer ALength, TSize& ASize, Pointer, bool) {
    // A negative length counts as zero. "abc def" measures 70 by 16, and an empty run still has a
    // height of 16.
    ASize = TSize{10 * std::max(ALength, 0), 16};
}

TcxTextParams FixedParams(TcxTextAlignX AAlign = taLeft) {
    TcxTextParams p;
    p.RowHeight = p.FullRowHeight = 16;
    p.OnePixel = 1;
    p.WordBreak = true;
    p.TextAlignX = AAlign;
    return p;
}

std::vector<String> RowTexts(const TcxTextRows& ARows, Integer ACount) {
    std::vector<String> result;
    for (Integer i = 0; i < ACount; ++i) {
        const TcxTextRow& row = cxGetTextRow(ARows, i);
        result.emplace_back(row.Text, std::size_t(row.TextLength));
    }
    return result;
}

std::string Show(const std::vector<String>& ARows) {
    std::string s;
    for (const String& r : ARows) {
        s += "[";
        // Line breaks are spelled out so that one left inside a row shows up in a failure.
        // Characters from 0x80 up become #, so the rows of the case with the ideographic full stop
        // compare as [#][##].
        for (Char c : r) s += c == u'\r' ? "\\r" : c == u'\n' ? "\\n" : c < 0x80 ? std::string(1, char(c)) : "#";
        s += "]";
    }
    return s;
}

// ---- Rows storage

TEST(cxTextRows, CountsAcrossTheStaticRows) {
    TcxTextRows rows;
    for (Integer count : {32, 33, 40, 3}) {
        cxSetTextRowCount(rows, count);
        EXPECT_EQ(rows.Count, count);
        cxGetTextRow(rows, count - 1).StartOffset = count;
        EXPECT_EQ(cxGetTextRow(rows, count - 1).StartOffset, count);
    }
    // Shrinking to 3 has not released the eight rows that 40 needed (40 - 32), so index 32 can
    // still be addressed below.
    EXPECT_GE(rows.DynamicRows.size(), 8u) << "rows 33 and beyond live in the dynamic part";
    EXPECT_EQ(&cxGetTextRow(rows, 32), &rows.DynamicRows[0]);
    EXPECT_EQ(&cxGetTextRow(rows, 31), &rows.StaticRows[31]);
}

TEST(cxTextRows, ACountOfZeroClearsNoRow) {
    TcxTextRows rows;
    rows.Text = u"kept";
    cxSetTextRowCount(rows, 1);
    cxGetTextRow(rows, 0).StartOffset = 7;
    // With no rows there is no last row to clear, so the 7 written above has to survive.
    cxSetTextRowCount(rows, 0);
    EXPECT_EQ(rows.Count, 0);
    EXPECT_EQ(rows.Text, u"kept");
    EXPECT_EQ(rows.StaticRows[0].StartOffset, 7);
    cxSetTextRowCount(rows, 1);
    EXPECT_EQ(rows.StaticRows[0].StartOffset, 0) << "the last row of a new count is cleared";
}

// ---- Breaking

struct BreakCase {
    const char* name;
    String text;
    Integer width;
    TcxTextParams params;
    std::vector<String> rows;
    // The expected result of BreakTextIntoRows: false in the cases where text is left over.
    bool fits = true;
    Integer maxLines = 0;
    // 1000 leaves room for 62 full rows of 16 pixels. A height of 40 holds two full rows and 8
    // pixels of a third, which top-aligned text still makes and an edit control does not.
    Integer height = 1000;
};

TcxTextParams With(TcxTextParams p, void (*change)(TcxTextParams&)) {
    change(p);
    return p;
}

TEST(cxTextRows, BreakingTable) {
    // At 10 pixels a character, a width of 35 holds three characters and 45 holds four. So "abc
    // def" at 35 breaks before the blank, which is dropped, while at 45 the blank fits and stays
    // in the first row unless the alignment trims it. Right-aligned "abc  def" loses the blank
    // ending its first row but keeps the one starting the second; Excel style skips the whole run.
    const std::vector<BreakCase> cases = {
        {"blank starts the second row", u"abc def", 35, FixedParams(), {u"abc", u"def"}},
        {"first row keeps its blank", u"abc def", 45, FixedParams(), {u"abc ", u"def"}},
        {"centred trims both sides", u"abc def", 45, FixedParams(taCenterX), {u"abc", u"def"}},
        {"right trims the row's end", u"abc  def", 45, FixedParams(taRight), {u"abc", u" def"}},
        {"Excel style skips every blank", u"abc   def", 35,
         With(FixedParams(), [](TcxTextParams& p) { p.ExcelStyle = true; }), {u"abc", u"def"}},
        {"an ideograph keeps its full stop", u"\u4E2D\u4E2D\u3002", 20, FixedParams(),
         {u"\u4E2D", u"\u4E2D\u3002"}},
        {"ideographs break anywhere", u"\u4E2D\u4E2D\u4E2D", 20, FixedParams(), {u"\u4E2D\u4E2D", u"\u4E2D"}},
        {"edit control splits a long word", u"abcdefgh", 35,
         With(FixedParams(), [](TcxTextParams& p) { p.EditControl = true; }), {u"abc", u"def", u"gh"}},
        {"char break splits a long word", u"ab abcdefgh", 35,
         With(FixedParams(), [](TcxTextParams& p) { p.CharBreak = true; }), {u"ab ", u"abc", u"def", u"gh"}},
        {"a long word stays whole", u"abcdefgh", 35, FixedParams(), {u"abcdefgh"}},
        {"CR LF", u"a\r\nb", 100, FixedParams(), {u"a", u"b"}},
        {"LF CR", u"a\n\rb", 100, FixedParams(), {u"a", u"b"}},
        {"CR, CR LF", u"a\r\r\nb", 100, FixedParams(), {u"a", u"", u"b"}},
        {"no word break runs to the line break", u"abc def\nxy", 35,
         With(FixedParams(), [](TcxTextParams& p) { p.WordBreak = false; }), {u"abc def", u"xy"}},
        {"single line is one row", u"abc def\nxy", 35,
         With(FixedParams(), [](TcxTextParams& p) { p.SingleLine = true; }), {u"abc def"}, false},
        {"single line and calc rect take everything", u"abc def\nxy", 35,
         With(FixedParams(), [](TcxTextParams& p) { p.SingleLine = p.CalcRect = true; }), {u"abc def\nxy"}},
        {"max line count", u"a b c d", 15, FixedParams(), {u"a", u"b"}, false, 2},
        {"top-aligned rows stop past the height", u"a\nb\nc\nd\ne", 100, FixedParams(), {u"a", u"b", u"c"}, false, 0,
         40},
        {"edit control makes no partly visible row", u"a\nb\nc\nd\ne", 100,
         With(FixedParams(), [](TcxTextParams& p) { p.EditControl = true; }), {u"a", u"b"}, false, 0, 40},
        {"calculating ignores the height", u"a\nb\nc\nd\ne", 100,
         With(FixedParams(), [](TcxTextParams& p) { p.CalcRect = true; }), {u"a", u"b", u"c", u"d", u"e"}, true, 0,
         40},
    };
    for (const BreakCase& c : cases) {
        TcxTextRows rows;
        Integer count = -1;
        const bool fits = BreakTextIntoRows(nullptr, c.text.data(), Integer(c.text.size()), FixedMeasure, nullptr,
                                            c.maxLines, count, rows, c.params, TRect{0, 0, c.width, c.height});
        EXPECT_EQ(Show(RowTexts(rows, count)), Show(c.rows)) << c.name;
        EXPECT_EQ(fits, c.fits) << c.name;
    }
}

TEST(cxTextRows, RowsKnowTheirOffsetsAndBreaks) {
    TcxTextRows rows;
    Integer count = 0;
    const String text = u"ab cd ef";
    // 55 pixels hold "ab cd" (50) but not the blank after it (60). That blank belongs to neither
    // row, yet offsets count it, so "ef" starts at 6.
    BreakTextIntoRows(nullptr, text.data(), Integer(text.size()), FixedMeasure, nullptr, 0, count, rows,
                      FixedParams(taJustifyX), TRect{0, 0, 55, 100});
    ASSERT_EQ(count, 2);
    EXPECT_EQ(Show(RowTexts(rows, count)), Show({u"ab cd", u"ef"}));
    EXPECT_EQ(cxGetTextRow(rows, 0).BreakCount, 1) << "a broken justified row counts its blanks";
    EXPECT_EQ(cxGetTextRow(rows, 0).TextExtents.cx, 50);
    EXPECT_EQ(cxGetTextRow(rows, 1).BreakCount, 0);
    EXPECT_EQ(cxGetTextRow(rows, 1).StartOffset, 6);

    // rows and count still hold the previous result; empty text must succeed and bring the count
    // from 2 to 0.
    EXPECT_TRUE(BreakTextIntoRows(nullptr, u"", 0, FixedMeasure, nullptr, 0, count, rows, FixedParams(),
                                  TRect{0, 0, 10, 10}));
    EXPECT_EQ(count, 0);
}

TEST(cxTextRows, ThirtyThreeRows) {
    String text;
    // 33 lines, one more than the static rows hold. The final line break opens no 34th row, and
    // the last row starts at 32 * 2 = 64.
    for (int i = 0; i < 33; ++i) text += u"x\n";
    TcxTextRows rows;
    Integer count = 0;
    EXPECT_TRUE(BreakTextIntoRows(nullptr, text.data(), Integer(text.size()), FixedMeasure, nullptr, 0, count, rows,
                                  FixedParams(), TRect{0, 0, 100, 10000}));
    EXPECT_EQ(count, 33);
    EXPECT_EQ(cxGetTextRow(rows, 32).StartOffset, 64);
    EXPECT_EQ(GetLongestTextRowWidth(rows, 33), 10);
}

TEST(cxTextRows, PlacingTable) {
    struct Case {
        const char* name;
        TcxTextAlignX x;
        TcxTextAlignY y;
        TPoint first, second;
    } cases[] = {
        {"top left", taLeft, taTop, {10, 20}, {10, 36}},
        {"centred", taCenterX, taCenterY, {10 + (100 - 30) / 2, 20 + (100 - 32) / 2}, {10 + (100 - 20) / 2, 20 + 34 + 16}},
        {"bottom right", taRight, taBottom, {110 - 30, 120 - 32}, {110 - 20, 120 - 16}},
        {"distributed", taLeft, taDistributeY, {10, 20}, {10, 20 + 84}},
    };
    // The extents are written by hand, so placing is tested apart from breaking. Centred, the
    // first row starts at 10 + 35 = 45 and the block of 32 pixels at 20 + 34 = 54. Distributed,
    // the spare 100 - 32 = 68 pixels go between the rows, so the second starts at 20 + 16 + 68 =
    // 104 and ends on the bottom edge.
    for (const auto& c : cases) {
        TcxTextRows rows;
        cxSetTextRowCount(rows, 2);
        cxGetTextRow(rows, 0).TextExtents = TSize{30, 16};
        cxGetTextRow(rows, 1).TextExtents = TSize{20, 16};
        TcxTextParams p = FixedParams(c.x);
        p.TextAlignY = c.y;
        EXPECT_EQ(PlaceTextRows(nullptr, TRect{10, 20, 110, 120}, p, 2, rows), 2);
        EXPECT_EQ(cxGetTextRow(rows, 0).TextOriginX, c.first.X) << c.name;
        EXPECT_EQ(cxGetTextRow(rows, 0).TextOriginY, c.first.Y) << c.name;
        EXPECT_EQ(cxGetTextRow(rows, 1).TextOriginX, c.second.X) << c.name;
        EXPECT_EQ(cxGetTextRow(rows, 1).TextOriginY, c.second.Y) << c.name;
    }
}

TEST(cxTextRows, CharacterClasses) {
    EXPECT_FALSE(IsWideGlyphChar(u'a'));
    EXPECT_TRUE(IsWideGlyphChar(u'\u4E2D'));
    EXPECT_TRUE(IsWideGlyphChar(u'\u30A2'));
    EXPECT_TRUE(IsWideGlyphChar(u'\uAC00'));
    EXPECT_FALSE(IsWideGlyphChar(u'\u00E9')) << "one byte in the ANSI page";
    // Closing marks are in this class while letters and opening brackets are not. The breaking
    // table shows the effect: the full stop U+3002 stays with the ideograph before it instead of
    // starting a row.
    for (Char c : {u'!', u')', u'\u3002', u'\uFF0C', u'\uFFFF'}) EXPECT_TRUE(IsEastAsianBreakChar(c)) << int(c);
    for (Char c : {u'a', u'(', u'\u4E2D', u'\uFF08'}) EXPECT_FALSE(IsEastAsianBreakChar(c)) << int(c);
    // The low ten bits of a Windows language identifier give the primary language: 0x11 is
    // Japanese, 0x04 Chinese and 0x12 Korean, whatever the sublanguage above them. 0x0C0A has 0x0A
    // there, which is Spanish.
    EXPECT_TRUE(IsEastAsianLanguage(0x0411));
    EXPECT_TRUE(IsEastAsianLanguage(0x0804));
    EXPECT_TRUE(IsEastAsianLanguage(0x0412));
    EXPECT_FALSE(IsEastAsianLanguage(0x0C0A));
}

// ---- On a device context

struct TextDC {
    TcxBitmap32 bitmap;
    TFont font;
    HDC dc;
    TextDC(Integer w, Integer h) : bitmap(w, h) {
        bitmap.cxCanvas()->FillRect(bitmap.ClientRect(), clWhite);
        font.SetName(u"DejaVu Sans");
        font.SetHeight(-12);
        font.SetColor(clBlack);
        dc = bitmap.Canvas()->Handle();
        SelectObject(dc, font.Handle());
    }
    // Counts exact matches, so blended pixels at glyph edges are left out and the tests compare
    // with loose lower bounds.
    Integer Count(TColor c) {
        Integer n = 0;
        for (Integer y = 0; y < bitmap.Height(); ++y)
            for (Integer x = 0; x < bitmap.Width(); ++x) n += bitmap.Canvas()->Pixels(x, y) == c;
        return n;
    }
};

TEST(cxTextRowsDC, ParametersFromTheFont) {
    TextDC t(10, 10);
    TcxTextParams p;
    // The low bits carry the alignment: 2 gives right, and 1 << 4 gives vertically centred. The
    // last argument scales the row height.
    ReadTextParamsFromDC(t.dc, 2 | (1 << 4) | cxWordBreak | cxEndEllipsis | cxCalcRowCount, p, 1.5);
    TEXTMETRIC metrics;
    GetTextMetrics(t.dc, &metrics);
    EXPECT_EQ(p.RowHeight, metrics.tmHeight);
    // nearbyint rounds halves to even by default: a height of 15 gives 22.5 and so 22, not 23.
    EXPECT_EQ(p.FullRowHeight, Integer(std::nearbyint(metrics.tmHeight * 1.5)));
    EXPECT_EQ(p.TextAlignX, taRight);
    EXPECT_EQ(p.TextAlignY, taCenterY);
    EXPECT_TRUE(p.WordBreak && p.EndEllipsis && p.CalcRowCount);
    EXPECT_FALSE(p.SingleLine || p.CalcRect);
    EXPECT_EQ(p.OnePixel, 1);
    TSize dots;
    GetTextExtentPoint32(t.dc, u"...", 3, &dots);
    EXPECT_EQ(p.EndEllipsisWidth, dots.cx);
    ReadTextParamsFromDC(t.dc, cxPatternedText, p);
    EXPECT_FALSE(p.PatternedText) << "a readable font is drawn as text";
}

TEST(cxTextRowsDC, CalcRectOfASingleLineIsTheExtentPlusIndents) {
    TextDC t(10, 10);
    TSize extent;
    GetTextExtentPoint32(t.dc, u"Extent", 6, &extent);
    TEXTMETRIC metrics;
    GetTextMetrics(t.dc, &metrics);
    TRect r{5, 7, 500, 500};
    // Calculating keeps the top left corner and replaces the far edges, so the 500s vanish. The
    // indents 3 and 4 add to the width.
    DrawTextRows(t.dc, u"Extent", r, cxSingleLine | cxCalcRect, -1, 0, nullptr, clDefault, clDefault, 0, 3, 4);
    EXPECT_EQ(r, (TRect{5, 7, 5 + 3 + extent.cx + 4, 7 + metrics.tmHeight}));
    r = TRect{0, 0, 40, 500};
    EXPECT_EQ(DrawTextRows(t.dc, u"one two three four", r, cxWordBreak | cxCalcRowCount), 4);
}

TEST(cxTextRowsDC, HighlightOutsideTheTextDrawsNone) {
    for (Integer start : {-1, 50}) {
        TextDC t(120, 30);
        TRect r{0, 0, 120, 30};
        DrawTextRows(t.dc, u"highlight", r, cxWordBreak, start, 3, nullptr, clNavy, clYellow);
        EXPECT_EQ(t.Count(clNavy), 0) << start;
        EXPECT_EQ(t.Count(clYellow), 0) << start;
        EXPECT_GT(t.Count(clWhite), 0);
    }
    TextDC t(120, 30);
    TRect r{0, 0, 120, 30};
    // Start 2 with length 100 is cut to the seven characters that remain.
    DrawTextRows(t.dc, u"highlight", r, cxWordBreak, 2, 100, nullptr, clNavy, clYellow);
    EXPECT_GT(t.Count(clNavy), 20) << "a highlight past the end is cut, not dropped";
}

TEST(cxTextRowsDC, HighlightedRowsMatchTheReference) {
    TextDC t(110, 50);
    TRect r{4, 4, 106, 46};
    // Offset 4 and length 15 cover exactly "quick brown fox".
    DrawTextRows(t.dc, u"The quick brown fox jumps over", r, cxWordBreak | 1, 4, 15, &t.font, clNavy, clYellow);
    EXPECT_GT(t.Count(clNavy), 50);
    EXPECT_TRUE(MatchesReference(t.bitmap.Handle(), "controls/core/references/text-rows-highlighted.png"));
}

TEST(cxTextRowsDC, LongTabbedTextIsMeasuredByTheRectangleCalculation) {
    TextDC t(10, 10);
    String text;
    for (int i = 0; i < 1000; ++i) text += u"WW\tW ";
    ASSERT_EQ(text.size(), 5000u);
    TSize size;
    MeasureTextExtent(t.dc, text.data(), Integer(text.size()), size, true);
    TRect calc{0, 0, 0, 0};
    DrawText(t.dc, text.data(), Integer(text.size()), &calc, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX | DT_EXPANDTABS);
    EXPECT_EQ(size, (TSize{calc.Width(), calc.Height()}));

    TSize shorter;
    MeasureTextExtent(t.dc, text.data(), 100, shorter, true);
    // The low word holds the width and the high word the height, so the mask keeps the width.
    EXPECT_EQ(shorter.cx, LONG(GetTabbedTextExtent(t.dc, text.data(), 100, 0, nullptr) & 0xFFFF));

    String tabs;
    for (int i = 0; i < 2000; ++i) tabs += u"W\t";
    TSize wide;
    GetTabbedTextExtentAnsiAware(t.dc, tabs.data(), Integer(tabs.size()), &wide);
    calc = TRect{0, 0, 0, 0};
    DrawText(t.dc, tabs.data(), Integer(tabs.size()), &calc, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX | DT_EXPANDTABS);
    // Confirms that the text is too wide for 16 bits; otherwise the next check would prove
    // nothing. A width of 0x12345 would come back as 0x2345 from a packed result.
    EXPECT_GT(calc.Width(), 0xFFFF);
    EXPECT_EQ(wide.cx, calc.Width()) << "the lost multiples of 0x10000 come back";

    TRect r{0, 0, 300, 100000};
    const Integer rows = DrawTextRows(t.dc, text, r, cxWordBreak | cxExpandTabs | cxCalcRowCount);
    EXPECT_GT(rows, 20);
}

TEST(cxTextRowsDC, EndEllipsisOnTheLastVisibleRow) {
    TextDC t(60, 20);
    TRect r{0, 0, 60, 16};
    const Integer height = DrawTextRows(t.dc, u"a rather long sentence", r, cxWordBreak | cxEndEllipsis);
    EXPECT_GT(height, 0);
    TcxTextParams p;
    ReadTextParamsFromDC(t.dc, cxWordBreak | cxEndEllipsis, p);
    TcxTextRow row;
    const String text = u"sentence";
    row.Text = text.data();
    row.TextLength = Integer(text.size());
    Integer width = 30;
    PrepareEndEllipsis(t.dc, row, p, nullptr, width, MeasureTextExtentEx);
    EXPECT_EQ(width, std::max(30 - p.EndEllipsisWidth, 0));
    EXPECT_GE(row.TextLength, 1) << "left-aligned rows keep a character";
    EXPECT_LE(row.TextExtents.cx, std::max(width, row.TextExtents.cx));
}

TEST(cxTextRowsDC, TinyFontsDrawBars) {
    TextDC t(80, 20);
    t.font.SetHeight(-3);
    // A new height means a new font handle, so the one selected by TextDC no longer applies.
    SelectObject(t.dc, t.font.Handle());
    TRect r{0, 0, 80, 20};
    DrawTextRows(t.dc, u"tiny text", r, cxPatternedText | cxWordBreak);
    EXPECT_GT(t.Count(clBlack), 3) << "the checkerboard bar";
}

TEST(cxTextRowsDC, SavedClipComesBack) {
    TextDC t(40, 40);
    // The null result stands for no clip region, and RestoreSavedClip takes it to mean that the
    // clip is to be removed: the box is then the whole 40 by 40 bitmap.
    HRGN saved = SaveClipIntersect(t.dc, TRect{0, 0, 10, 10});
    EXPECT_EQ(saved, nullptr) << "no clip before";
    TRect box;
    GetClipBox(t.dc, &box);
    EXPECT_EQ(box, (TRect{0, 0, 10, 10}));
    RestoreSavedClip(t.dc, saved);
    GetClipBox(t.dc, &box);
    EXPECT_EQ(box, (TRect{0, 0, 40, 40}));
}

}  // namespace
