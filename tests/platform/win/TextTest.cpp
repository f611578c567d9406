/*
 * Checks how text is measured and drawn by comparing measured extents with the pixels that land on
 * a memory surface. A test typically sets state on the DC, draws a short run, and asks the surface
 * for its ink box, colours or pixel counts. Expected cells are built from Width() and the font's
 * metrics instead of fixed coordinates, so measuring and drawing have to agree. The fixture's
 * surface carries its font, colours and justification from one step to the next, so a test refills
 * it or resets the state before measuring again.
 */
#include "platform/win/Text.h"

#include "platform/rtl/CodePage.h"
#include "tests/platform/win/TextTestSupport.h"

#include <gtest/gtest.h>

#include <climits>

using namespace TextTest;

namespace {

// A surface with Arial -20 selected.
class TextOutTest : public ::testing::Test {
protected:
    // The font must be selected before the metrics are read. tm then describes Arial at -20 for
    // the whole test, even if another font is selected later.
    TextOutTest() : s(220, 120) {
        s.Use(MakeFont(u"Arial", -20));
        tm = Metrics(s.dc());
    }
    // Measures under the DC's present state, so the answer changes with the selected font and with
    // any justification that is set.
    LONG Width(const String& text) { return Extent(s.dc(), text).cx; }

    Surface s;
    TEXTMETRIC tm;
};

// The first answers also pin the defaults of a fresh DC: black text on white, OPAQUE, aligned left
// and top.
TEST(TextStateTest, SettersAnswerThePreviousValue) {
    Surface s(4, 4);
    HDC dc = s.dc();
    EXPECT_EQ(SetTextColor(dc, Red), Black);
    EXPECT_EQ(GetTextColor(dc), Red);
    EXPECT_EQ(SetBkColor(dc, Blue), White);
    EXPECT_EQ(GetBkColor(dc), Blue);
    EXPECT_EQ(SetBkMode(dc, TRANSPARENT), OPAQUE);
    // 3 is not a background mode: the call answers 0 and the next line shows that TRANSPARENT
    // stayed in force.
    EXPECT_EQ(SetBkMode(dc, 3), 0);
    EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
    EXPECT_EQ(SetTextAlign(dc, TA_RIGHT | TA_BASELINE), TA_LEFT | TA_TOP);
    EXPECT_EQ(GetTextAlign(dc), TA_RIGHT | TA_BASELINE);
    // The text state is part of what SaveDC keeps.
    int saved = SaveDC(dc);
    SetTextColor(dc, Blue);
    SetTextAlign(dc, TA_CENTER);
    RestoreDC(dc, saved);
    EXPECT_EQ(GetTextColor(dc), Red);
    EXPECT_EQ(GetTextAlign(dc), TA_RIGHT | TA_BASELINE);
    // A dead DC.
    EXPECT_EQ(SetTextColor(nullptr, Red), CLR_INVALID);
    EXPECT_EQ(GetBkColor(nullptr), CLR_INVALID);
    // The failure value depends on the call: CLR_INVALID for colours, 0 for the mode, GDI_ERROR
    // for the alignment.
    EXPECT_EQ(SetBkMode(nullptr, OPAQUE), 0);
    EXPECT_EQ(SetTextAlign(nullptr, TA_LEFT), GDI_ERROR);
}

TEST_F(TextOutTest, ExtentsAddUpWithoutKerning) {
    EXPECT_EQ(Width(u"AV"), Width(u"A") + Width(u"V"));
    // A pinned width: a change in font choice or in the rounding of advances shows up here first.
    EXPECT_EQ(Width(u"Hello"), 44);
    TSize empty = Extent(s.dc(), u"");
    EXPECT_EQ(empty.cx, 0);
    // Empty text has no width but keeps the line height, so a caller can still lay out a blank
    // line.
    EXPECT_EQ(empty.cy, tm.tmHeight);
    // Partial extents, the fitting count, and a surrogate pair that advances once.
    const String text = u"ab\U0001F600c";
    int partial[5] = {};
    int fit = -1;
    TSize size;
    // The count is in UTF-16 units: a, b, two surrogates and c make 5. INT_MAX as the limit lets
    // the whole run fit.
    ASSERT_TRUE(GetTextExtentExPoint(s.dc(), text.data(), 5, INT_MAX, &fit, partial, &size));
    EXPECT_EQ(fit, 5);
    EXPECT_EQ(partial[0], Width(u"a"));
    EXPECT_EQ(partial[1], Width(u"ab"));
    EXPECT_GT(partial[2], partial[1]);
    // The second surrogate repeats the extent of the first, so the pair takes up room once and
    // still fills two entries.
    EXPECT_EQ(partial[3], partial[2]);
    EXPECT_EQ(partial[4], size.cx);
    EXPECT_EQ(size.cy, tm.tmHeight);
    struct Case { int maxExtent, fit; };
    // A limit equal to the width of "ab" fits both letters, one unit less fits only "a", and a
    // zero or negative limit fits nothing. The partial array may be null.
    for (Case c : {Case{partial[1], 2}, Case{partial[1] - 1, 1}, Case{0, 0}, Case{-5, 0}}) {
        GetTextExtentExPoint(s.dc(), text.data(), 5, c.maxExtent, &fit, nullptr, &size);
        EXPECT_EQ(fit, c.fit) << c.maxExtent;
    }
}

TEST_F(TextOutTest, BadArgumentsFailQuietly) {
    TSize size;
    EXPECT_FALSE(GetTextExtentPoint32(s.dc(), u"x", 1, nullptr));
    EXPECT_FALSE(GetTextExtentPoint32(s.dc(), nullptr, 3, &size));
    EXPECT_FALSE(GetTextExtentPoint32(s.dc(), u"x", -1, &size));
    EXPECT_FALSE(GetTextExtentPoint32(nullptr, u"x", 1, &size));
    EXPECT_FALSE(TextOut(nullptr, 0, 0, u"x", 1));
    EXPECT_FALSE(TextOut(s.dc(), 0, 0, nullptr, 1));
    EXPECT_FALSE(TextOut(s.dc(), 0, 0, u"x", -1));
    // This count is one more than INT_MAX, so it would turn negative if it were taken as a signed
    // int.
    EXPECT_FALSE(ExtTextOut(s.dc(), 0, 0, 0, nullptr, u"x", 0x80000000u, nullptr));
    EXPECT_EQ(TabbedTextOut(s.dc(), 0, 0, nullptr, 2, 0, nullptr, 0), 0);
    EXPECT_EQ(GetTabbedTextExtent(nullptr, u"x", 1, 0, nullptr), 0u);
    // Far away: accepted, nothing drawn.
    EXPECT_TRUE(TextOut(s.dc(), INT_MAX - 5, INT_MIN + 5, u"far", 3));
    // The run starts far left of the surface and ends long before reaching it, which still counts
    // as success.
    EXPECT_TRUE(TextOut(s.dc(), -100000, 50, u"far", 3));
    EXPECT_EQ(s.Colours(), std::vector<COLORREF>{White});
}

// In OPAQUE mode the background fills exactly the text cell, which the alignment places.
TEST_F(TextOutTest, AlignmentPlacesTheCell) {
    const String text = u"Align";
    // The reference point is the middle of the 220 by 120 surface, leaving room for the cell on
    // any side of it.
    const LONG w = Width(text), h = tm.tmHeight, x = 110, y = 60;
    struct Case { UINT align; TRect cell; };
    // Centring halves with integer division and then adds the full width, so an odd width keeps
    // its size: with w = 43 the cell runs from 110 - 21 = 89 to 132.
    const Case cases[] = {
        {TA_LEFT | TA_TOP, Rect(x, y, x + w, y + h)},
        {TA_RIGHT | TA_TOP, Rect(x - w, y, x, y + h)},
        {TA_CENTER | TA_TOP, Rect(x - w / 2, y, x - w / 2 + w, y + h)},
        {TA_LEFT | TA_BOTTOM, Rect(x, y - h, x + w, y)},
        {TA_LEFT | TA_BASELINE, Rect(x, y - tm.tmAscent, x + w, y + tm.tmDescent)},
    };
    for (const auto& c : cases) {
        s.Fill(White);
        SetTextAlign(s.dc(), c.align);
        SetBkMode(s.dc(), OPAQUE);
        SetBkColor(s.dc(), Blue);
        TextOut(s.dc(), x, y, text.data(), static_cast<int>(text.size()));
        // The blue background makes the whole cell count as ink, so the box shows the cell's edges
        // and not just those of the glyphs.
        EXPECT_EQ(s.InkBox(), c.cell) << c.align;
        EXPECT_GT(s.Count(Blue), w * h / 3) << c.align;
    }
}

TEST_F(TextOutTest, OpaqueAndTransparentBackgrounds) {
    const String text = u"Hi there";
    const LONG w = Width(text), h = tm.tmHeight;
    s.Fill(Red);
    SetBkColor(s.dc(), Blue);
    SetTextColor(s.dc(), Black);
    SetBkMode(s.dc(), OPAQUE);
    TextOut(s.dc(), 10, 10, text.data(), static_cast<int>(text.size()));
    // Measured against Red, since the surface was filled with it; the blue cell and black glyphs
    // both differ from it.
    EXPECT_EQ(s.InkBox(Red), Bounds(10, 10, w, h));
    EXPECT_GT(s.Count(Blue), 0);
    EXPECT_GT(s.Count(Black), 0);
    s.Fill(Red);
    SetBkMode(s.dc(), TRANSPARENT);
    TextOut(s.dc(), 10, 10, text.data(), static_cast<int>(text.size()));
    EXPECT_EQ(s.Count(Blue), 0);
    TRect ink = s.InkBox(Red);
    EXPECT_GT(s.Count(Red), s.Width() * s.Height() - w * h);  // the cell keeps its red between glyphs
    EXPECT_GE(ink.Left, 10);
    // Allows one pixel of smoothing or overhang past the advance width.
    EXPECT_LE(ink.Right, 10 + w + 1);
    // Antialiased edges blend with what is underneath.
    bool blended = false;
    for (COLORREF c : s.Colours()) blended |= c != Red && c != Black;
    EXPECT_TRUE(blended);
}

TEST_F(TextOutTest, NonAntialiasedTextHasTwoColours) {
    // Replaces the fixture's font for this test; the surface keeps both handles and frees them at
    // its end.
    s.Use(MakeFont(u"Arial", -20, FW_NORMAL, 0, NONANTIALIASED_QUALITY));
    SetBkMode(s.dc(), TRANSPARENT);
    TextOut(s.dc(), 5, 5, u"Sharp edges", 11);
    auto colours = s.Colours();
    // Colours() lists colours in the order they are met, so sorting gives a fixed order: Black is
    // 0 and comes before White.
    std::sort(colours.begin(), colours.end());
    EXPECT_EQ(colours, (std::vector<COLORREF>{Black, White}));
}

TEST_F(TextOutTest, ExtTextOutOpaqueClippedAndAdvances) {
    SetBkMode(s.dc(), TRANSPARENT);
    SetBkColor(s.dc(), Blue);
    TRect r = Rect(20, 20, 60, 40);
    // ETO_OPAQUE alone fills the rectangle, even without text.
    ExtTextOut(s.dc(), 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
    EXPECT_EQ(s.InkBox(), r);
    // The rectangle spans 20 to 60 and 20 to 40, right and bottom excluded, which makes 800
    // pixels.
    EXPECT_EQ(s.Count(Blue), 40 * 20);
    // ETO_CLIPPED keeps the text inside.
    s.Fill(White);
    // The text starts left of and above the rectangle, so without the clip its ink would cross the
    // left edge.
    ExtTextOut(s.dc(), 10, 15, ETO_CLIPPED, &r, u"Clipped text", 12, nullptr);
    TRect ink = s.InkBox();
    EXPECT_FALSE(IsRectEmpty(&ink));
    EXPECT_GE(ink.Left, r.Left);
    EXPECT_GE(ink.Top, r.Top);
    EXPECT_LE(ink.Right, r.Right);
    EXPECT_LE(ink.Bottom, r.Bottom);
    // Explicit advances replace the font's.
    s.Fill(White);
    const int dx[] = {40, 40, 40};
    ExtTextOut(s.dc(), 10, 10, 0, nullptr, u"lll", 3, dx);
    ink = s.InkBox();
    // The third letter starts at 10 + 40 + 40 = 90. The last advance moves only the end of the
    // run, so the ink stops within one letter's width of 90.
    EXPECT_GE(ink.Right, 10 + 80);
    EXPECT_LE(ink.Right, 10 + 80 + Width(u"l") + 1);
}

TEST_F(TextOutTest, UpdateCurrentPositionContinuesTheLine) {
    // The same six letters drawn in one call are the reference for the two-part drawing below.
    Surface once(220, 120);
    once.Use(MakeFont(u"Arial", -20));
    TextOut(once.dc(), 7, 9, u"abcdef", 6);
    SetTextAlign(s.dc(), TA_UPDATECP);
    MoveToEx(s.dc(), 7, 9, nullptr);
    TextOut(s.dc(), 500, 500, u"abc", 3);  // the coordinates are ignored
    TPoint p;
    // MoveToEx reports the old position only by moving away from it, so the position is put back
    // before the next piece is drawn.
    MoveToEx(s.dc(), 0, 0, &p);
    EXPECT_EQ(p, Point(7 + Width(u"abc"), 9));
    MoveToEx(s.dc(), p.X, p.Y, nullptr);
    TextOut(s.dc(), 0, 0, u"def", 3);
    // Equal pixels need the second piece to start exactly where the first one's advance ended,
    // without a gap or rounding.
    EXPECT_EQ(s.Pixels(), once.Pixels());
    // Right alignment moves the position back over the text.
    SetTextAlign(s.dc(), TA_UPDATECP | TA_RIGHT);
    MoveToEx(s.dc(), 200, 50, nullptr);
    TextOut(s.dc(), 0, 0, u"xyz", 3);
    MoveToEx(s.dc(), 0, 0, &p);
    EXPECT_EQ(p, Point(200 - Width(u"xyz"), 50));
}

TEST_F(TextOutTest, DrawingHonoursTheClipAndTheMapping) {
    IntersectClipRect(s.dc(), 0, 0, 30, 120);
    TextOut(s.dc(), 5, 5, u"Clipped by the region", 21);
    EXPECT_LE(s.InkBox().Right, 30);
    // The lower bound shows that text was cut near the clip's edge, not left out altogether.
    EXPECT_GT(s.InkBox().Right, 20);
    SelectClipRgn(s.dc(), nullptr);
    s.Fill(White);
    SetViewportOrgEx(s.dc(), 50, 40, nullptr);
    SetBkColor(s.dc(), Blue);
    TextOut(s.dc(), 10, 10, u"Moved", 5);
    SetViewportOrgEx(s.dc(), 0, 0, nullptr);
    // The viewport origin adds to the text position: 50 + 10 = 60 and 40 + 10 = 50. The default
    // OPAQUE mode paints the whole cell blue, so the box is the cell.
    EXPECT_EQ(s.InkBox(), Bounds(60, 50, Width(u"Moved"), tm.tmHeight));
}

// Rotated text lands in the cell turned about the reference point.
TEST_F(TextOutTest, EscapementTurnsTheText) {
    const String text = u"Rotate";
    const LONG w = Width(text), h = tm.tmHeight, x = 110, y = 60;
    struct Case { int escapement; TRect cell; };
    // Device y grows downward, so at 900 the run goes up from y to y - w and the cell's height
    // lies to the right of x. An escapement of -900 must land in the same cell as 2700.
    const Case cases[] = {
        {0, Rect(x, y, x + w, y + h)},
        {900, Rect(x, y - w, x + h, y)},
        {1800, Rect(x - w, y - h, x, y)},
        {2700, Rect(x - h, y, x, y + w)},
        {-900, Rect(x - h, y, x, y + w)},
    };
    for (const auto& c : cases) {
        Surface r(220, 120);
        r.Use(MakeFont(u"Arial", -20, FW_NORMAL, c.escapement));
        SetBkMode(r.dc(), TRANSPARENT);
        TextOut(r.dc(), x, y, text.data(), static_cast<int>(text.size()));
        TRect ink = r.InkBox();
        SCOPED_TRACE(c.escapement);
        // One pixel of slack on the four sides allows for smoothed edges of turned glyphs.
        EXPECT_GE(ink.Left, c.cell.Left - 1);
        EXPECT_GE(ink.Top, c.cell.Top - 1);
        EXPECT_LE(ink.Right, c.cell.Right + 1);
        EXPECT_LE(ink.Bottom, c.cell.Bottom + 1);
        // The run covers most of its length.
        EXPECT_GT(std::max(ink.Width(), ink.Height()), w * 8 / 10);
        // The short side of the ink stays below the cell height, which shows that the run was
        // turned whole, not glyph by glyph in a level line.
        EXPECT_LT(std::min(ink.Width(), ink.Height()), h);
        // In OPAQUE mode the turned cell is filled exactly.
        r.Fill(White);
        SetBkMode(r.dc(), OPAQUE);
        SetBkColor(r.dc(), Blue);
        TextOut(r.dc(), x, y, text.data(), static_cast<int>(text.size()));
        EXPECT_EQ(r.InkBox(), c.cell);
    }
    // An angle off the axes stays inside the turned cell's bounds.
    Surface r(220, 120);
    r.Use(MakeFont(u"Arial", -20, FW_NORMAL, 450));
    TextOut(r.dc(), 20, 100, text.data(), static_cast<int>(text.size()));
    TRect ink = r.InkBox();
    double c45 = 0.7071;
    EXPECT_GE(ink.Left, 19);
    // At 45 degrees the cell's far corner lies (w + h) * 0.7071 right of the start, its top w *
    // 0.7071 above and its bottom h * 0.7071 below. With w = 60 and h = 22 the limits are 20 + 57
    // + 2 = 79, 100 - 42 - 2 = 56 and 100 + 15 + 2 = 117.
    EXPECT_LE(ink.Right, 20 + static_cast<LONG>((w + h) * c45) + 2);
    EXPECT_GE(ink.Top, 100 - static_cast<LONG>(w * c45) - 2);
    EXPECT_LE(ink.Bottom, 100 + static_cast<LONG>(h * c45) + 2);
}

TEST_F(TextOutTest, UnderlineAndStrikeOutSpanTheRun) {
    struct Case { bool underline; bool strike; };
    for (Case c : {Case{true, false}, Case{false, true}}) {
        Surface u(220, 60);
        // Calls CreateFont directly because MakeFont has no parameter for strike-out.
        u.Use(CreateFont(-20, 0, 0, 0, FW_NORMAL, 0, c.underline, c.strike, DEFAULT_CHARSET, 0, 0, 0, 0, u"Arial"));
        SetBkMode(u.dc(), TRANSPARENT);
        TextOut(u.dc(), 10, 10, u"a a a", 5);
        LONG w = Width(u"a a a");
        // Some row is black across the whole run, spaces included.
        bool fullRow = false;
        // Searches from the top of the cell and stops at the first full row, so y is the top row
        // of the line.
        for (int y = 10; y < 10 + tm.tmHeight && !fullRow; ++y) {
            int black = 0;
            for (int x = 10; x < 10 + w; ++x) black += u.At(x, y) == Black;
            // Glyphs alone can't fill a row because the spaces would leave gaps; only a line
            // through the whole run gives w black pixels.
            fullRow = black == w;
            if (fullRow) {
                int baseline = 10 + tm.tmAscent;
                // The baseline separates the two styles: an underline starts on or below it, a
                // strike-out above it.
                if (c.underline) EXPECT_GE(y, baseline);
                else EXPECT_LT(y, baseline);
            }
        }
        EXPECT_TRUE(fullRow);
    }
}

TEST_F(TextOutTest, JustificationWidensTheBreaks) {
    const LONG plain = Width(u"a b c"), a = Width(u"a"), space = Width(u" ");
    // Spreads 11 extra units over 2 breaks, which gives 6 and 5.
    SetTextJustification(s.dc(), 11, 2);
    EXPECT_EQ(Width(u"a b c"), plain + 11);
    int partial[5];
    TSize size;
    // With no fit count asked for, the limit of 0 does not cut the measuring short, and the
    // partial extents are still filled in.
    GetTextExtentExPoint(s.dc(), u"a b c", 5, 0, nullptr, partial, &size);
    EXPECT_EQ(partial[1], a + space + 6);  // the odd unit goes to the first break
    SetBkMode(s.dc(), TRANSPARENT);
    TextOut(s.dc(), 0, 0, u"a b c", 5);
    LONG justified = s.InkBox().Right;
    // The extra width stays on the DC until it is cleared, so the plain measurements below depend
    // on this reset.
    SetTextJustification(s.dc(), 0, 0);
    EXPECT_EQ(Width(u"a b c"), plain);
    s.Fill(White);
    TextOut(s.dc(), 0, 0, u"a b c", 5);
    // Both runs end in the same letter, so their last ink columns differ by exactly the added 11
    // units.
    EXPECT_EQ(justified, s.InkBox().Right + 11);
}

TEST_F(TextOutTest, TabStops) {
    const LONG ave = tm.tmAveCharWidth, x = Width(u"x");
    const int one[] = {40};
    const int list[] = {30, 70};
    struct Case { const Char* text; int positions; const int* stops; LONG width; };
    // With no stops given, tabs go to multiples of 8 average characters. A single stop repeats: if
    // the eleven letters measured 110, the tab would go to (110 / 40 + 1) * 40 = 120. A longer
    // list is used stop by stop.
    const Case cases[] = {
        {u"a\tx", 0, nullptr, 8 * ave + x},
        {u"\tx", 1, one, 40 + x},
        {u"aaaaaaaaaaa\tx", 1, one, ((Width(u"aaaaaaaaaaa") / 40) + 1) * 40 + x},
        {u"\t\tx", 2, list, 70 + x},
        {u"\t\t\tx", 2, list, 70 + Width(u" ") + x},  // past the last stop: a space
    };
    for (const auto& c : cases) {
        int n = static_cast<int>(std::char_traits<Char>::length(c.text));
        DWORD extent = GetTabbedTextExtent(s.dc(), c.text, n, c.positions, c.stops);
        // The result packs the width into the low 16 bits and the height into the high 16 bits.
        EXPECT_EQ(static_cast<LONG>(extent & 0xFFFF), c.width) << n;
        EXPECT_EQ(static_cast<LONG>(extent >> 16), tm.tmHeight);
        LONG drawn = TabbedTextOut(s.dc(), 10, 10, c.text, n, c.positions, c.stops, 10);
        EXPECT_EQ(drawn, static_cast<LONG>(extent)) << n;
    }
    // The stops count from the tab origin, not from where the text starts.
    LONG shifted = TabbedTextOut(s.dc(), 25, 10, u"\tx", 2, 1, one, 10);
    // With the origin at 10 the stop lies at 50. The text starts at 25, so the tab covers 40 - 15
    // = 25 units before the x.
    EXPECT_EQ(shifted & 0xFFFF, 40 - 15 + x);
    // Only x lands on the surface: tabs draw nothing in transparent mode.
    s.Fill(White);
    SetBkMode(s.dc(), TRANSPARENT);
    TabbedTextOut(s.dc(), 0, 0, u"\tx", 2, 1, one, 0);
    EXPECT_GE(s.InkBox().Left, 40);
}

// A list row or DrawText without DT_NOCLIP clips to the text's cell: an accented capital must
// keep its accent inside the cell at the small sizes hinting pushes it up at, and still show it
// above the capital without the accent.
TEST(TextCellTest, AccentedCapitalsKeepTheirAccentInsideTheCell) {
    // The two strings pair up by index, so they must keep the same length and order; U stands
    // twice because two accented forms of it are tested.
    const String accented = u"\u00D1\u00C1\u00C9\u00CD\u00D3\u00DA\u00DC", plain = u"NAEIOUU";
    const int top = 10;
    for (const Char* face : {u"Arial", u"Tahoma", u"MS Sans Serif"}) {
        // A negative height asks for a character height without the internal leading, so the
        // accent has to fit in the space the font adds above.
        for (int height = -8; height >= -24; --height) {
            for (std::size_t i = 0; i < accented.size(); ++i) {
                SCOPED_TRACE(StringToUtf8(String(face) + u" " + accented.substr(i, 1)) + " at " + std::to_string(height));
                // A fresh surface for each letter keeps their ink boxes apart. The metrics come
                // from the same font as the drawing and are filled only when asked for.
                auto inkOf = [&](Char letter, TEXTMETRIC* metrics) {
                    Surface s(60, 60);
                    s.Use(MakeFont(face, height));
                    if (metrics) *metrics = Metrics(s.dc());
                    SetBkMode(s.dc(), TRANSPARENT);
                    TextOut(s.dc(), 10, top, &letter, 1);
                    return s.InkBox();
                };
                TEXTMETRIC tm{};
                const TRect withAccent = inkOf(accented[i], &tm), without = inkOf(plain[i], nullptr);
                EXPECT_GE(withAccent.Top, top);
                EXPECT_LE(withAccent.Bottom, top + tm.tmHeight);
                // Smaller y is higher up, so the accent must add at least one row of ink above the
                // plain capital.
                EXPECT_LT(withAccent.Top, without.Top);
            }
        }
    }
}

}  // namespace
