/*
 * Draws focus rectangles, edges, buttons and scroll arrows on small in-memory canvases and checks
 * single pixels, pixel counts or a dump of the whole surface. Canvases start in a marker colour,
 * so a pixel that still has it was not drawn on. Expected colours come from GetSysColor, which
 * ties the tests to the roles of the colours and not to a fixed scheme. Rectangles passed by
 * pointer are checked as well, since the adjusting flags write the remaining inner area back into
 * them.
 */
#include "platform/win/DrawControls.h"

#include "GdiTestSupport.h"

#include "platform/win/SysColors.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

using TestColors::White;
using TestColors::Black;
// These are set during static initialisation, before a test runs, so GetSysColor must already work
// at that point.
const COLORREF Face = GetSysColor(COLOR_BTNFACE);
const COLORREF Shadow = GetSysColor(COLOR_BTNSHADOW);
const COLORREF Light = GetSysColor(COLOR_3DLIGHT);
const COLORREF Highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
const COLORREF DarkShadow = GetSysColor(COLOR_3DDKSHADOW);

class ControlCanvas : public TTestSurface {
public:
    // The default fill is the "not drawn" marker. Several tests repeat the literal RGB(10, 200,
    // 30), so changing it here means changing it there, and it must differ from the system
    // colours.
    ControlCanvas(int width, int height, COLORREF fill = RGB(10, 200, 30)) : TTestSurface(width, height, fill) {}
    // Writes one text line per pixel row, so that two whole surfaces can be compared as strings
    // and a mismatch shows the rows concerned.
    std::string Dump() const {
        std::string out;
        for (int y = 0; y < height(); ++y)
            for (int x = 0; x < width(); ++x) out += std::to_string(At(x, y)) + (x + 1 == width() ? "\n" : " ");
        return out;
    }
};

// A focus rectangle is XORed onto the surface, so drawing the same one again must restore what was
// there before.
TEST(DrawControlsTest, FocusRectTwiceLeavesTheSurface) {
    // After an ordinary rectangle come the full surface, one a single pixel wide, an empty one,
    // one whose width of 2^32 - 1 overflows a 32-bit int, and one partly off the surface.
    const TRect rects[] = {Rect(1, 1, 9, 7), Rect(0, 0, 10, 8), Rect(3, 2, 4, 6), Rect(2, 2, 2, 5),
                           Rect(INT_MIN, INT_MIN, INT_MAX, INT_MAX), Rect(-5, -5, 3, 3)};
    for (const auto& r : rects) {
        ControlCanvas s(10, 8);
        // Puts differently coloured pixels on a diagonal that wraps to row 0 at x = 8, so the
        // second draw has to bring back varied colours and not just the fill.
        for (int i = 0; i < 10; ++i) SetPixel(s.dc(), i, i % 8, RGB(i * 20, 5, 90));
        std::string before = s.Dump();
        EXPECT_TRUE(DrawFocusRect(s.dc(), &r));
        // Only the first rectangle has Left == 1, and the fixed pixel positions below are worked
        // out for it alone.
        if (r.Right > r.Left && r.Left == 1) {
            EXPECT_NE(s.Dump(), before);
            EXPECT_EQ(s.At(4, 3), RGB(10, 200, 30));  // the inside is untouched
            EXPECT_NE(s.At(1, 1), RGB(10, 200, 30));  // dotted: every other pixel
            EXPECT_EQ(s.At(2, 1), RGB(10, 200, 30));
        }
        EXPECT_TRUE(DrawFocusRect(s.dc(), &r));
        EXPECT_EQ(s.Dump(), before) << r.Left << "," << r.Top;
    }
    EXPECT_FALSE(DrawFocusRect(nullptr, rects));
    ControlCanvas s(2, 2);
    EXPECT_FALSE(DrawFocusRect(s.dc(), nullptr));
}

TEST(DrawControlsTest, EdgeColoursPerSide) {
    // On a 6x6 box: the outer border's top, left, bottom and right pixels, then the inner one's.
    struct Case {
        const char* name;
        UINT edge, flags;
        COLORREF outerTop, outerLeft, outerBottom, outerRight, innerTop, innerBottom;
    };
    // The rows show how flags change the colours: BF_SOFT swaps Light and Highlight between the
    // two top borders, BF_FLAT and BF_MONO give one colour to all sides of a border.
    const Case cases[] = {
        {"raised", EDGE_RAISED, BF_RECT, Light, Light, DarkShadow, DarkShadow, Highlight, Shadow},
        {"sunken", EDGE_SUNKEN, BF_RECT, Shadow, Shadow, Highlight, Highlight, DarkShadow, Light},
        {"etched", EDGE_ETCHED, BF_RECT, Shadow, Shadow, Highlight, Highlight, Highlight, Shadow},
        {"bump", EDGE_BUMP, BF_RECT, Light, Light, DarkShadow, DarkShadow, DarkShadow, Light},
        {"raised soft", EDGE_RAISED, BF_RECT | BF_SOFT, Highlight, Highlight, DarkShadow, DarkShadow, Light, Shadow},
        {"flat", EDGE_SUNKEN, BF_RECT | BF_FLAT, Shadow, Shadow, Shadow, Shadow, Face, Face},
        {"mono", EDGE_RAISED, BF_RECT | BF_MONO, Black, Black, Black, Black, White, White},
    };
    const COLORREF none = RGB(10, 200, 30);
    for (const auto& c : cases) {
        ControlCanvas s(6, 6);
        TRect r = Rect(0, 0, 6, 6);
        ASSERT_TRUE(DrawEdge(s.dc(), &r, c.edge, c.flags));
        // Samples sit at coordinate 2 along each side, clear of the corners where two sides meet.
        // The outer border lies at 0 and 5, the inner one at 1 and 4.
        EXPECT_EQ(s.At(2, 0), c.outerTop) << c.name;
        EXPECT_EQ(s.At(0, 2), c.outerLeft) << c.name;
        EXPECT_EQ(s.At(2, 5), c.outerBottom) << c.name;
        EXPECT_EQ(s.At(5, 2), c.outerRight) << c.name;
        EXPECT_EQ(s.At(2, 1), c.innerTop) << c.name;
        EXPECT_EQ(s.At(2, 4), c.innerBottom) << c.name;
        EXPECT_EQ(s.At(2, 2), none) << c.name;  // no BF_MIDDLE
        EXPECT_EQ(r, Rect(0, 0, 6, 6)) << c.name;  // no BF_ADJUST
    }
    // Only the sides asked for; BF_MIDDLE fills and BF_ADJUST shrinks past the borders drawn.
    ControlCanvas s(6, 6);
    TRect r = Rect(0, 0, 6, 6);
    DrawEdge(s.dc(), &r, EDGE_RAISED, BF_TOP | BF_RIGHT | BF_MIDDLE | BF_ADJUST);
    // Two one-pixel borders were drawn on top and right only, so Top goes from 0 to 2 and Right
    // from 6 to 4, while Left and Bottom stay.
    EXPECT_EQ(r, Rect(0, 2, 4, 6));
    EXPECT_EQ(s.At(0, 0), Light);
    // With no left border, the middle fill reaches column 0.
    EXPECT_EQ(s.At(0, 3), Face);
    EXPECT_EQ(s.At(5, 3), DarkShadow);
    EXPECT_EQ(s.At(0, 5), Face);  // no bottom border
    // A single border.
    ControlCanvas o(4, 4);
    TRect q = Rect(0, 0, 4, 4);
    DrawEdge(o.dc(), &q, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
    // One border takes one pixel from each side, where the two-border edges take two.
    EXPECT_EQ(q, Rect(1, 1, 3, 3));
    EXPECT_EQ(o.At(1, 1), none);
    EXPECT_FALSE(DrawEdge(o.dc(), nullptr, EDGE_RAISED, BF_RECT));
}

// Pushing a button swaps its light and dark outer sides. The returned rectangle must be the same
// in all four states: 10x8 less two pixels per side gives (2, 2, 8, 6).
TEST(DrawControlsTest, PushButtonsAndAdjustedRects) {
    struct Case { UINT state; COLORREF topLeft, bottomRight; };
    const Case cases[] = {
        {DFCS_BUTTONPUSH, Highlight, DarkShadow},
        {DFCS_BUTTONPUSH | DFCS_PUSHED, DarkShadow, Highlight},
        {DFCS_BUTTONPUSH | DFCS_FLAT, Shadow, Shadow},
        {DFCS_BUTTONPUSH | DFCS_MONO, Black, Black},
    };
    for (const auto& c : cases) {
        ControlCanvas s(10, 8);
        TRect r = Rect(0, 0, 10, 8);
        ASSERT_TRUE(DrawFrameControl(s.dc(), &r, DFC_BUTTON, c.state | DFCS_ADJUSTRECT));
        EXPECT_EQ(s.At(3, 0), c.topLeft) << c.state;
        EXPECT_EQ(s.At(3, 7), c.bottomRight) << c.state;
        EXPECT_EQ(r, Rect(2, 2, 8, 6)) << c.state;
        EXPECT_EQ(s.At(5, 4), c.state & DFCS_MONO ? White : Face) << c.state;
    }
}

TEST(DrawControlsTest, CheckBoxesAndRadios) {
    const COLORREF Text = GetSysColor(COLOR_WINDOWTEXT), Gray = GetSysColor(COLOR_GRAYTEXT);
    struct Case { UINT state; int marks; COLORREF mark; COLORREF inside; };
    // Inactive changes both the mark and the background, while pushed changes only the background.
    const Case cases[] = {
        {DFCS_BUTTONCHECK, 0, Text, White},
        {DFCS_BUTTONCHECK | DFCS_CHECKED, 21, Text, White},
        {DFCS_BUTTONCHECK | DFCS_CHECKED | DFCS_INACTIVE, 21, Gray, Face},
        {DFCS_BUTTONCHECK | DFCS_PUSHED, 0, Text, Face},
    };
    for (const auto& c : cases) {
        ControlCanvas s(13, 13);
        TRect r = Rect(0, 0, 13, 13);
        ASSERT_TRUE(DrawFrameControl(s.dc(), &r, DFC_BUTTON, c.state));
        EXPECT_EQ(s.At(0, 0), Shadow) << c.state;  // the sunken edge
        EXPECT_EQ(s.At(2, 2), c.inside) << c.state;
        // A check mark is seven columns of three pixels, inside the box.
        int marked = 0;
        // Columns and rows 2 to 10 leave out the two-pixel edge, so an edge pixel that shares the
        // mark's colour cannot add to the count.
        for (int y = 2; y < 11; ++y)
            for (int x = 2; x < 11; ++x) marked += s.At(x, y) == c.mark;
        EXPECT_EQ(marked, c.marks) << c.state;
    }
    // The radio mask is black inside the circle and white around it.
    ControlCanvas m(13, 13);
    // The three radio calls share this rectangle. None passes DFCS_ADJUSTRECT, so each is expected
    // to draw in the same 13x13 box, centred on (6, 6).
    TRect r = Rect(0, 0, 13, 13);
    ASSERT_TRUE(DrawFrameControl(m.dc(), &r, DFC_BUTTON, DFCS_FLAT | DFCS_BUTTONRADIOMASK));
    EXPECT_EQ(m.At(6, 6), Black);
    EXPECT_EQ(m.At(0, 0), White);
    EXPECT_EQ(m.At(12, 12), White);
    // A checked radio image has the text-coloured dot in the middle, inside a white circle.
    ControlCanvas i(13, 13);
    ASSERT_TRUE(DrawFrameControl(i.dc(), &r, DFC_BUTTON, DFCS_FLAT | DFCS_CHECKED | DFCS_BUTTONRADIOIMAGE));
    EXPECT_EQ(i.At(6, 6), Text);
    // Row 2 lies between the rim at row 0 and the dot at the centre.
    EXPECT_EQ(i.At(6, 2), White);
    EXPECT_EQ(i.At(6, 0), Shadow);
    EXPECT_EQ(i.At(0, 0), RGB(10, 200, 30));  // the corners are left alone
    ControlCanvas u(13, 13);
    DrawFrameControl(u.dc(), &r, DFC_BUTTON, DFCS_BUTTONRADIO);
    EXPECT_EQ(u.At(6, 0), Shadow);   // outer rim, top
    EXPECT_EQ(u.At(6, 12), Highlight);  // outer rim, bottom
    EXPECT_EQ(u.At(6, 6), White);
}

TEST(DrawControlsTest, ScrollArrowsPointTheirWay) {
    const COLORREF Text = GetSysColor(COLOR_BTNTEXT);
    // vertical picks the axis the arrow points along; tipFirst says the tip lies at the low end of
    // it, at the top or the left.
    struct Case { UINT part; bool vertical; bool tipFirst; };
    const Case cases[] = {{DFCS_SCROLLUP, true, true}, {DFCS_SCROLLDOWN, true, false}, {DFCS_SCROLLCOMBOBOX, true, false},
                          {DFCS_SCROLLLEFT, false, true}, {DFCS_SCROLLRIGHT, false, false}};
    for (const auto& c : cases) {
        for (UINT state : {0u, DFCS_PUSHED, DFCS_INACTIVE}) {
            ControlCanvas s(16, 16);
            TRect r = Rect(0, 0, 16, 16);
            ASSERT_TRUE(DrawFrameControl(s.dc(), &r, DFC_SCROLL, c.part | state));
            // An inactive arrow is inked in Shadow, a colour the button's edge uses too, which is
            // why the count below has to stay off the edge.
            COLORREF ink = state & DFCS_INACTIVE ? Shadow : Text;
            // Count the arrow's pixels per line along its axis: they grow from the tip.
            std::vector<int> widths;
            for (int a = 0; a < 16; ++a) {
                int n = 0;
                // a runs along the axis and b across it, both limited to 2..13. Lines at the edge
                // keep n at 0 and are dropped.
                for (int b = 2; b < 14 && a > 1 && a < 14; ++b) n += s.At(c.vertical ? b : a, c.vertical ? a : b) == ink;
                // Skipping empty lines makes front and back the two ends of the arrow wherever it
                // sits in the box. Widths of 1, 3, 5 from the top would give 1 < 5, a tip at the
                // top.
                if (n) widths.push_back(n);
            }
            // Must stay fatal: front() and back() on an empty vector are undefined.
            ASSERT_GE(widths.size(), 3u) << c.part << " " << state;
            EXPECT_EQ(widths.front() < widths.back(), c.tipFirst) << c.part;
        }
    }
    ControlCanvas g(12, 12);
    TRect r = Rect(0, 0, 12, 12);
    ASSERT_TRUE(DrawFrameControl(g.dc(), &r, DFC_SCROLL, DFCS_SCROLLSIZEGRIP));
    EXPECT_EQ(g.At(0, 0), Face);
    // Lower bounds only, so the exact pattern of the grip's ridges can change without breaking the
    // test.
    EXPECT_GT(g.Count(Shadow), 10);
    EXPECT_GT(g.Count(Highlight), 5);
    // Menu controls, an unknown control type and a null rectangle must all be refused with FALSE.
    EXPECT_FALSE(DrawFrameControl(g.dc(), &r, DFC_MENU, 0));
    EXPECT_FALSE(DrawFrameControl(g.dc(), &r, 77, 0));
    EXPECT_FALSE(DrawFrameControl(g.dc(), nullptr, DFC_BUTTON, 0));
    // Width and height do not fit in a 32-bit int. DrawFrameControl has to refuse such a box,
    // whereas DrawEdge must still succeed, even when filling and adjusting.
    TRect huge = Rect(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
    EXPECT_FALSE(DrawFrameControl(g.dc(), &huge, DFC_BUTTON, DFCS_BUTTONRADIO | DFCS_CHECKED));
    EXPECT_FALSE(DrawFrameControl(g.dc(), &huge, DFC_SCROLL, DFCS_SCROLLUP));
    EXPECT_TRUE(DrawEdge(g.dc(), &huge, EDGE_SUNKEN, BF_RECT | BF_MIDDLE | BF_ADJUST));
}

}  // namespace
