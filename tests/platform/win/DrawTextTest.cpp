#include "platform/win/DrawText.h"

#include "tests/platform/win/TextTestSupport.h"

#include <gtest/gtest.h>

#include <climits>

using namespace TextTest;

namespace {

class DrawTextTest : public ::testing::Test {
protected:
    DrawTextTest() : s(240, 120) {
        s.Use(MakeFont(u"Arial", -11));
        tm = Metrics(s.dc());
    }
    LONG W(const String& text) { return Extent(s.dc(), text).cx; }

    // The rectangle DT_CALCRECT gives from (10, 20) with the given width.
    TRect Calc(const String& text, UINT flags, LONG width, int* height = nullptr) {
        TRect r = Rect(10, 20, 10 + width, 20);
        int h = DrawText(s.dc(), text.data(), static_cast<int>(text.size()), &r, flags | DT_CALCRECT);
        if (height) *height = h;
        return r;
    }
    // The line DrawTextEx writes back with DT_MODIFYSTRING, read up to the terminator or the
    // guard characters that follow the text.
    String Modified(const String& text, UINT flags, LONG width) {
        String buffer = text + String(8, u'#');
        TRect r = Rect(0, 0, width, 40);
        DrawTextEx(s.dc(), buffer.data(), static_cast<int>(text.size()), &r, flags | DT_MODIFYSTRING, nullptr);
        EXPECT_EQ(buffer.substr(text.size()), String(8, u'#')) << "written past the text";
        return buffer.substr(0, std::min(buffer.find(u'\0'), text.size()));
    }

    Surface s;
    TEXTMETRIC tm;
};

TEST_F(DrawTextTest, CalculatedRectangles) {
    const LONG h = tm.tmHeight, ave = tm.tmAveCharWidth;
    struct Case {
        String text;
        UINT flags;
        LONG width;
        LONG right, lines;
    };
    const Case cases[] = {
        {u"Hello", DT_SINGLELINE, 1, W(u"Hello"), 1},
        {u"Hello", DT_WORDBREAK, 1, W(u"Hello"), 1},
        {u"one two three", DT_WORDBREAK, W(u"one two"), W(u"one two"), 2},
        {u"one two three", DT_WORDBREAK, W(u"one two") - 1, W(u"three"), 3},
        {u"one two three", 0, 5, W(u"one two three"), 1},
        // A word wider than the rectangle widens it, unless an edit control breaks it.
        {u"Incomprehensibilities ok", DT_WORDBREAK, 30, W(u"Incomprehensibilities"), 2},
        {u"a\r\nb\nc\rd", 0, 50, W(u"a"), 4},
        {u"line\r\n", 0, 50, W(u"line"), 1},
        {u"a\r\nbb", DT_SINGLELINE, 50, W(u"abb"), 1},
        {u"&File", 0, 1, W(u"File"), 1},
        {u"&&Save", 0, 1, W(u"&Save"), 1},
        {u"Tail&", 0, 1, W(u"Tail"), 1},
        {u"&File", DT_NOPREFIX, 1, W(u"&File"), 1},
        {u"&File", DT_HIDEPREFIX, 1, W(u"File"), 1},
        {u"a\tb", DT_EXPANDTABS, 1, 8 * ave + W(u"b"), 1},
        {u"a\tb", 0, 1, W(u"ab"), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()) + " flags " + std::to_string(c.flags));
        int height = 0;
        TRect r = Calc(c.text, c.flags, c.width, &height);
        EXPECT_EQ(r.Left, 10);
        EXPECT_EQ(r.Top, 20);
        EXPECT_EQ(r.Right, 10 + c.right);
        EXPECT_EQ(r.Bottom, 20 + c.lines * h);
        EXPECT_EQ(height, c.lines * h);
    }
    // An edit control breaks the long word at characters, each line within the width.
    TRect r = Calc(u"Incomprehensibilities ok", DT_WORDBREAK | DT_EDITCONTROL, 30);
    EXPECT_LE(r.Right, 10 + 30);
    EXPECT_GT(r.Bottom - r.Top, 3 * h);
    // Empty text measures nothing and leaves the rectangle alone.
    r = Rect(1, 2, 3, 4);
    EXPECT_EQ(DrawText(s.dc(), u"", -1, &r, DT_CALCRECT), 0);
    EXPECT_EQ(r, Rect(1, 2, 3, 4));
}

TEST_F(DrawTextTest, EllipsesShortenTheLine) {
    struct Case {
        String text;
        UINT flags;
        LONG width;
        String shown;
    };
    const Case cases[] = {
        {u"abcdefghij", DT_END_ELLIPSIS, W(u"abcd..."), u"abcd..."},
        {u"abcdefghij", DT_END_ELLIPSIS, W(u"abcd...") + 1, u"abcd..."},
        {u"abc", DT_END_ELLIPSIS, 100, u"abc"},
        {u"alpha beta gamma", DT_WORD_ELLIPSIS, W(u"alpha beta g..."), u"alpha beta..."},
        {u"c:\\dir\\sub\\file.txt", DT_PATH_ELLIPSIS, W(u"c:\\d...\\file.txt"), u"c:\\d...\\file.txt"},
        {u"/usr/share/fonts/liberation.ttf", DT_PATH_ELLIPSIS, W(u"/u.../liberation.ttf"), u"/u.../liberation.ttf"},
        {u"abcdefghij", DT_PATH_ELLIPSIS, W(u"abcd..."), u"abcd..."},
        {u"abcdefghij", DT_END_ELLIPSIS, 0, u"..."},
        // Longer than the text once shortened: cut to the characters the caller gave.
        {u"WWW", DT_END_ELLIPSIS, W(u"WW"), u"W.."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        EXPECT_EQ(Modified(c.text, c.flags | DT_SINGLELINE, c.width), c.shown);
    }
    // Without DT_MODIFYSTRING the text stays as it was.
    String text = u"abcdefghij";
    TRect r = Rect(0, 0, W(u"ab..."), 20);
    DrawTextEx(s.dc(), text.data(), -1, &r, DT_END_ELLIPSIS, nullptr);
    EXPECT_EQ(text, u"abcdefghij");
    // DrawText takes read-only text and never writes to it.
    DrawText(s.dc(), text.data(), -1, &r, DT_END_ELLIPSIS | DT_MODIFYSTRING);
    EXPECT_EQ(text, u"abcdefghij");
    // A measured ellipsis line is no wider than the rectangle.
    r = Calc(u"abcdefghijklmnop", DT_END_ELLIPSIS | DT_SINGLELINE, W(u"abcd..."));
    EXPECT_EQ(r.Right, 10 + W(u"abcd..."));
}

TEST_F(DrawTextTest, EditControlShowsOnlyWholeLines) {
    String text = u"a\nb\nc\nd\ne";
    DRAWTEXTPARAMS params;
    TRect r = Rect(0, 0, 100, 2 * tm.tmHeight + tm.tmHeight / 2);
    DrawTextEx(s.dc(), text.data(), -1, &r, DT_EDITCONTROL, &params);
    EXPECT_EQ(params.uiLengthDrawn, 4u);  // up to "c", which would show only in part
    DrawTextEx(s.dc(), text.data(), -1, &r, 0, &params);
    EXPECT_EQ(params.uiLengthDrawn, 6u);  // the part of "c" shows
    r = Rect(0, 0, 100, 200);
    DrawTextEx(s.dc(), text.data(), -1, &r, 0, &params);
    EXPECT_EQ(params.uiLengthDrawn, 9u);
    // With word breaks and an end ellipsis the last whole line says that more follows.
    String words = u"one two three four five six seven eight nine";
    LONG width = W(u"one two three");
    String buffer = words;
    r = Rect(0, 0, width, 2 * tm.tmHeight);
    DrawTextEx(s.dc(), buffer.data(), static_cast<int>(buffer.size()), &r,
               DT_WORDBREAK | DT_EDITCONTROL | DT_END_ELLIPSIS | DT_MODIFYSTRING, nullptr);
    String line(buffer.c_str());
    EXPECT_EQ(line.substr(0, 4), u"four");
    EXPECT_EQ(line.substr(line.size() - 3), u"...");
    EXPECT_LE(W(line), width);
}

TEST_F(DrawTextTest, AlignmentPlacesTheLine) {
    const String text = u"Centre";
    const LONG w = W(text), h = tm.tmHeight;
    const TRect box = Rect(10, 10, 210, 90);
    struct Case { UINT flags; LONG x, y; int answer; };
    const Case cases[] = {
        {DT_LEFT | DT_TOP, 10, 10, h},
        {DT_CENTER | DT_TOP, 10 + (200 - w) / 2, 10, h},
        {DT_RIGHT | DT_TOP, 210 - w, 10, h},
        {DT_LEFT | DT_VCENTER, 10, 10 + (80 - h) / 2, (80 - h) / 2 + h},
        {DT_RIGHT | DT_BOTTOM, 210 - w, 90 - h, 80},
    };
    SetBkMode(s.dc(), OPAQUE);
    SetBkColor(s.dc(), Blue);
    for (const auto& c : cases) {
        s.Fill(White);
        TRect r = box;
        int answer = DrawText(s.dc(), text.data(), -1, &r, c.flags | DT_SINGLELINE);
        EXPECT_EQ(answer, c.answer) << c.flags;
        EXPECT_EQ(s.InkBox(), Bounds(c.x, c.y, w, h)) << c.flags;
        EXPECT_EQ(r, box);
    }
    // Vertical placement is for single lines only.
    s.Fill(White);
    TRect r = box;
    EXPECT_EQ(DrawText(s.dc(), u"two\nlines", -1, &r, DT_VCENTER), 2 * h);
    EXPECT_EQ(s.InkBox().Top, 10);
    // Wrapped lines are aligned one by one.
    s.Fill(White);
    r = Rect(10, 10, 10 + W(u"wide line"), 90);
    DrawText(s.dc(), u"wide line x", -1, &r, DT_WORDBREAK | DT_RIGHT);
    EXPECT_EQ(s.InkBox(), Rect(10, 10, 10 + W(u"wide line"), 10 + 2 * h));
    EXPECT_EQ(s.At(10 + W(u"wide line") - W(u"x") - 1, 10 + h + 2), White);
}

TEST_F(DrawTextTest, ClipsToTheRectangleUnlessAskedNotTo) {
    SetBkMode(s.dc(), TRANSPARENT);
    TRect r = Rect(10, 10, 40, 40);
    DrawText(s.dc(), u"Clipped text", -1, &r, DT_SINGLELINE);
    TRect ink = s.InkBox();
    EXPECT_LE(ink.Right, 40);
    EXPECT_GE(ink.Right, 35);
    s.Fill(White);
    DrawText(s.dc(), u"Clipped text", -1, &r, DT_SINGLELINE | DT_NOCLIP);
    EXPECT_GT(s.InkBox().Right, 40);
}

TEST_F(DrawTextTest, PrefixesUnderlineTheirCharacter) {
    SetBkMode(s.dc(), TRANSPARENT);
    Surface plain(240, 120);
    plain.Use(MakeFont(u"Arial", -11));
    TRect r = Rect(10, 10, 200, 60);
    DrawText(plain.dc(), u"Open", -1, &r, 0);
    const LONG baseline = 10 + tm.tmAscent;
    struct Case { UINT flags; bool samePixels, glyphs, underline; };
    const Case cases[] = {
        {0, false, true, true},
        {DT_HIDEPREFIX, true, true, false},
        {DT_PREFIXONLY, false, false, true},
    };
    for (const auto& c : cases) {
        s.Fill(White);
        DrawText(s.dc(), u"&Open", -1, &r, c.flags);
        EXPECT_EQ(s.Pixels() == plain.Pixels(), c.samePixels) << c.flags;
        TRect ink = s.InkBox();
        EXPECT_EQ(ink.Top < baseline, c.glyphs) << c.flags;
        // The underline runs under the 'O' only.
        int underline = 0;
        for (int x = 10; x < 10 + W(u"Open"); ++x) underline += s.At(x, baseline + 1) == Black;
        EXPECT_EQ(underline == W(u"O"), c.underline) << c.flags;
    }
    // "&&" draws one '&' without an underline.
    s.Fill(White);
    plain.Fill(White);
    DrawText(s.dc(), u"R&&D", -1, &r, 0);
    DrawText(plain.dc(), u"R&D", -1, &r, DT_NOPREFIX);
    EXPECT_EQ(s.Pixels(), plain.Pixels());
}

TEST_F(DrawTextTest, RightToLeftReadingMovesTheEndPunctuation) {
    Surface ltr(240, 120);
    ltr.Use(MakeFont(u"Arial", -11));
    TRect r = Rect(10, 10, 200, 40);
    DrawText(s.dc(), u"Total: 12.", -1, &r, DT_RTLREADING | DT_SINGLELINE);
    DrawText(ltr.dc(), u".Total: 12", -1, &r, DT_SINGLELINE);
    EXPECT_EQ(s.Pixels(), ltr.Pixels());
}

// Right-to-left text is laid out by the Unicode bidirectional algorithm. Each expected string
// is the visual order (left to right) worked out by hand from the algorithm's rules: runs of
// Hebrew (alef U+05D0, bet U+05D1, gimel U+05D2, dalet U+05D3) and Arabic (alef U+0627, beh
// U+0628) letters read right to left, Latin letters and digits inside them keep their own order,
// neutral characters take the direction of their neighbours or of the paragraph, a bracket pair
// takes the paragraph's direction unless it only holds the other one next to it, and a bracket
// shown right to left is drawn mirrored. Drawn right to left, each text must give the pixels of
// its visual string written plainly from left to right.
TEST(RightToLeftText, DrawnInTheVisualOrderOfTheBidirectionalAlgorithm) {
    struct Case {
        String logical;
        bool rightToLeft;
        String visual;
    };
    const Case cases[] = {
        // Latin in brackets in a right-to-left paragraph: the brackets read right to left.
        {u"(UE)", true, u"(UE)"},
        {u"\u05D0\u05D1 (UE)", true, u"(UE) \u05D1\u05D0"},
        {u"abc (\u05D0\u05D1) def", true, u"def (\u05D1\u05D0) abc"},
        {u"(\u05D0\u05D1)", true, u"(\u05D1\u05D0)"},
        // Digits keep their order after Hebrew letters and after Arabic ones.
        {u"\u05D0\u05D1 123", true, u"123 \u05D1\u05D0"},
        {u"\u0627\u0628 12", true, u"12 \u0628\u0627"},
        // Neutral punctuation between Hebrew words reads with them; between Latin words, with
        // those; at the end of the paragraph, with the paragraph.
        {u"\u05D0\u05D1, \u05D2\u05D3.", true, u".\u05D3\u05D2 ,\u05D1\u05D0"},
        {u"\u05D0\u05D1: abc, def!", true, u"!abc, def :\u05D1\u05D0"},
        {u"Total: 12.", true, u".Total: 12"},
        // A Hebrew word in a left-to-right paragraph still reads right to left.
        {u"ab \u05D0\u05D1\u05D2 cd", false, u"ab \u05D2\u05D1\u05D0 cd"},
    };
    Surface drawn(320, 40), expected(320, 40);
    // A face with Hebrew and Arabic letters, so that each letter leaves its own pixels.
    drawn.Use(MakeFont(u"DejaVu Sans", -15));
    expected.Use(MakeFont(u"DejaVu Sans", -15));
    const String alefBet = u"\u05D0\u05D1", betAlef = u"\u05D1\u05D0";
    ExtTextOut(drawn.dc(), 10, 10, 0, nullptr, alefBet.data(), 2, nullptr);
    ExtTextOut(expected.dc(), 10, 10, 0, nullptr, betAlef.data(), 2, nullptr);
    ASSERT_NE(drawn.Pixels(), expected.Pixels()) << "the face has no distinct Hebrew letters";
    auto plain = [&](const String& visual) {
        expected.Fill(White);
        ExtTextOut(expected.dc(), 10, 10, 0, nullptr, visual.data(), static_cast<UINT>(visual.size()), nullptr);
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE("case " + std::to_string(i));
        plain(c.visual);
        const TRect r = Rect(10, 10, 310, 40);
        drawn.Fill(White);
        TRect box = r;
        DrawText(drawn.dc(), c.logical.data(), -1, &box, DT_SINGLELINE | DT_NOPREFIX | (c.rightToLeft ? DT_RTLREADING : 0));
        EXPECT_EQ(drawn.Pixels(), expected.Pixels()) << "DrawText";
        if (!c.rightToLeft) continue;
        // The same through ExtTextOut, asked for by its option or by the DC's alignment.
        drawn.Fill(White);
        ExtTextOut(drawn.dc(), 10, 10, ETO_RTLREADING, nullptr, c.logical.data(), static_cast<UINT>(c.logical.size()), nullptr);
        EXPECT_EQ(drawn.Pixels(), expected.Pixels()) << "ExtTextOut with ETO_RTLREADING";
        drawn.Fill(White);
        SetTextAlign(drawn.dc(), TA_RTLREADING);
        TextOut(drawn.dc(), 10, 10, c.logical.data(), static_cast<int>(c.logical.size()));
        SetTextAlign(drawn.dc(), TA_LEFT | TA_TOP);
        EXPECT_EQ(drawn.Pixels(), expected.Pixels()) << "TextOut with TA_RTLREADING";
    }
}

// Per-character advances go with their characters when right-to-left reading reorders them.
TEST(RightToLeftText, AdvancesTravelWithTheirCharacters) {
    Surface drawn(240, 40), expected(240, 40);
    drawn.Use(MakeFont(u"DejaVu Sans", -15));
    expected.Use(MakeFont(u"DejaVu Sans", -15));
    const String logical = u"\u05D0\u05D1\u05D2", visual = u"\u05D2\u05D1\u05D0";
    const int logicalDx[] = {10, 20, 30}, visualDx[] = {30, 20, 10};
    ExtTextOut(drawn.dc(), 5, 5, ETO_RTLREADING, nullptr, logical.data(), 3, logicalDx);
    ExtTextOut(expected.dc(), 5, 5, 0, nullptr, visual.data(), 3, visualDx);
    EXPECT_EQ(drawn.Pixels(), expected.Pixels());
}

// The text written back after shortening is the caller's text in reading order, whichever way
// it is read: right-to-left reading changes only where the characters are drawn.
TEST_F(DrawTextTest, RightToLeftReadingWritesBackTheShortenedTextInReadingOrder) {
    const String text = u"(UE) one two three four five";
    const UINT flags = DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX;
    const LONG width = W(u"(UE) one two");
    String leftToRight = Modified(text, flags, width);
    ASSERT_NE(leftToRight, text) << "the text must be shortened";
    EXPECT_EQ(Modified(text, flags | DT_RTLREADING, width), leftToRight);
}

TEST_F(DrawTextTest, ParametersMarginsAndTabs) {
    DRAWTEXTPARAMS params;
    params.iLeftMargin = 5;
    params.iRightMargin = 7;
    String text = u"Hi";
    TRect r = Rect(10, 20, 11, 20);
    EXPECT_EQ(DrawTextEx(s.dc(), text.data(), -1, &r, DT_CALCRECT | DT_SINGLELINE, &params), tm.tmHeight);
    EXPECT_EQ(r.Right, 10 + 5 + W(u"Hi") + 7);
    EXPECT_EQ(params.uiLengthDrawn, 2u);
    SetBkMode(s.dc(), OPAQUE);
    SetBkColor(s.dc(), Blue);
    r = Rect(10, 20, 200, 60);
    DrawTextEx(s.dc(), text.data(), -1, &r, DT_RIGHT | DT_SINGLELINE, &params);
    EXPECT_EQ(s.InkBox(), Bounds(200 - 7 - W(u"Hi"), 20, W(u"Hi"), tm.tmHeight));
    // The tab length counts average character widths.
    params = DRAWTEXTPARAMS{};
    params.iTabLength = 3;
    String tabbed = u"a\tb";
    r = Rect(0, 0, 1, 0);
    DrawTextEx(s.dc(), tabbed.data(), -1, &r, DT_CALCRECT | DT_EXPANDTABS, &params);
    EXPECT_EQ(r.Right, 3 * tm.tmAveCharWidth + W(u"b"));
    // DT_TABSTOP carries the tab size in the flags' second byte (so it cannot go with
    // DT_CALCRECT, whose bit lies there).
    Surface tabbedOut(240, 120);
    tabbedOut.Use(MakeFont(u"Arial", -11));
    SetBkMode(s.dc(), TRANSPARENT);
    SetBkMode(tabbedOut.dc(), TRANSPARENT);
    s.Fill(White);
    r = Rect(0, 0, 200, 40);
    DrawText(s.dc(), tabbed.data(), -1, &r, DT_EXPANDTABS | DT_TABSTOP | (4 << 8));
    const int stop = 4 * tm.tmAveCharWidth;
    TabbedTextOut(tabbedOut.dc(), 0, 0, tabbed.data(), 3, 1, &stop, 0);
    EXPECT_EQ(s.Pixels(), tabbedOut.Pixels());
    // A record of the wrong size is refused.
    params.cbSize = 4;
    EXPECT_EQ(DrawTextEx(s.dc(), tabbed.data(), -1, &r, DT_CALCRECT, &params), 0);
}

TEST_F(DrawTextTest, LineHeightOptions) {
    Surface times(100, 100);
    times.Use(MakeFont(u"Times New Roman", -16));
    TEXTMETRIC t = Metrics(times.dc());
    ASSERT_GT(t.tmExternalLeading, 0);
    TRect r = Rect(0, 0, 100, 0);
    EXPECT_EQ(DrawText(times.dc(), u"a\nb", -1, &r, DT_CALCRECT), 2 * t.tmHeight);
    EXPECT_EQ(DrawText(times.dc(), u"a\nb", -1, &r, DT_CALCRECT | DT_EXTERNALLEADING),
              2 * (t.tmHeight + t.tmExternalLeading));
    // DT_INTERNAL measures with the system font whatever is selected.
    Surface system(4, 4);
    EXPECT_EQ(DrawText(times.dc(), u"a", -1, &r, DT_CALCRECT | DT_INTERNAL), Metrics(system.dc()).tmHeight);
}

TEST_F(DrawTextTest, BadInputDrawsNothing) {
    TRect r = Rect(0, 0, 100, 100);
    EXPECT_EQ(DrawText(s.dc(), u"x", 1, nullptr, 0), 0);
    EXPECT_EQ(DrawText(s.dc(), nullptr, 3, &r, 0), 0);
    EXPECT_EQ(DrawText(s.dc(), u"x", -2, &r, 0), 0);
    EXPECT_EQ(DrawText(nullptr, u"x", 1, &r, 0), 0);
    EXPECT_EQ(DrawText(s.dc(), nullptr, 0, &r, 0), 0);
    EXPECT_EQ(s.Colours(), std::vector<COLORREF>{White});
    // Reversed, empty and far-away rectangles.
    const TRect odd[] = {Rect(100, 100, 0, 0), Rect(5, 5, 5, 5), Rect(INT_MIN, INT_MIN, INT_MAX, INT_MAX),
                         Rect(INT_MAX - 3, INT_MAX - 3, INT_MAX, INT_MAX)};
    for (TRect o : odd) {
        for (UINT flags : {0u, DT_WORDBREAK, DT_WORDBREAK | DT_EDITCONTROL | DT_END_ELLIPSIS,
                           DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_PATH_ELLIPSIS, DT_CALCRECT | DT_WORDBREAK}) {
            TRect q = o;
            DrawText(s.dc(), u"some words\tand\r\nlines", -1, &q, flags | DT_EXPANDTABS);
        }
    }
}

}  // namespace
