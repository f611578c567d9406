/*
 * Records drawing calls as a path and checks what comes of it when it is filled, stroked, widened
 * or turned into a region or clip. The order is BeginPath, drawing calls, EndPath and then one
 * call that uses the finished path up; WidenPath is the exception, as it leaves a path that can
 * still be filled. Pens and brushes matter when the path is used, not when it is recorded. The
 * results are compared with typed pictures, with direct drawing or with plain regions.
 */
#include "platform/win/GdiPath.h"

#include "GdiTestSupport.h"

#include "platform/win/GdiBrush.h"
#include "platform/win/GdiShapes.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

using TestColors::White;
using TestColors::Black;
using TestColors::Red;

// A white surface with a red brush selected.
class PathCanvas : public TTestSurface {
public:
    // With this brush fills show as 'r', apart from the '#' of strokes made with the DC's initial
    // black pen. The brush goes to Own and is not deleted here.
    PathCanvas(int width, int height) : TTestSurface(width, height) { SelectObject(dc(), Own(CreateSolidBrush(Red))); }
    void Clear() { Fill(White); }
    char At(int x, int y) const { return Code(x, y); }
};

TEST(GdiPathTest, RecordingDrawsNothingAndFillingFillsTheFigures) {
    PathCanvas s(6, 5);
    ASSERT_TRUE(BeginPath(s.dc()));
    Rectangle(s.dc(), 1, 1, 5, 4);
    MoveToEx(s.dc(), 0, 0, nullptr);
    LineTo(s.dc(), 5, 0);
    EXPECT_EQ(s.Picture(), "......\n......\n......\n......\n......\n");
    ASSERT_TRUE(EndPath(s.dc()));
    ASSERT_TRUE(FillPath(s.dc()));
    // The rectangle covers the pixels inside its corners; the open line encloses nothing.
    EXPECT_EQ(s.Picture(), "......\n.rrrr.\n.rrrr.\n.rrrr.\n......\n");
    EXPECT_FALSE(FillPath(s.dc()));  // the path is gone
}

TEST(GdiPathTest, StrokingMatchesDirectDrawing) {
    using TDraw = void (*)(HDC);
    // Each function runs twice, once straight onto a surface and once into a path that is then
    // stroked; both must give the same pixels.
    const std::pair<const char*, TDraw> drawings[] = {
        {"lines", [](HDC dc) {
             MoveToEx(dc, 1, 1, nullptr);
             LineTo(dc, 8, 3);
             LineTo(dc, 2, 7);
         }},
        {"polyline", [](HDC dc) {
             const TPoint p[] = {{0, 8}, {4, 1}, {9, 8}};
             Polyline(dc, p, 3);
         }},
        {"wide polyline", [](HDC dc) {
             HPEN pen = CreatePen(PS_SOLID, 3, RGB(0, 0, 0));
             HGDIOBJ old = SelectObject(dc, pen);
             const TPoint p[] = {{1, 1}, {8, 2}, {5, 8}};
             Polyline(dc, p, 3);
             SelectObject(dc, old);
             DeleteObject(pen);
         }},
    };
    for (auto& [name, draw] : drawings) {
        PathCanvas direct(10, 10), path(10, 10);
        draw(direct.dc());
        BeginPath(path.dc());
        draw(path.dc());
        EndPath(path.dc());
        if (std::string(name) == "wide polyline") {
            // The path holds only the geometry, and the pen that the drawing function selected is
            // already deleted. StrokePath uses the pen selected now, so an equal one has to be
            // made again.
            HPEN pen = CreatePen(PS_SOLID, 3, Black);
            HGDIOBJ old = SelectObject(path.dc(), pen);
            StrokePath(path.dc());
            SelectObject(path.dc(), old);
            DeleteObject(pen);
        } else {
            StrokePath(path.dc());
        }
        EXPECT_EQ(path.Picture(), direct.Picture()) << name;
    }
}

TEST(GdiPathTest, CloseFigureAndStrokeAndFill) {
    PathCanvas s(6, 6);
    BeginPath(s.dc());
    MoveToEx(s.dc(), 1, 1, nullptr);
    LineTo(s.dc(), 4, 1);
    LineTo(s.dc(), 4, 4);
    LineTo(s.dc(), 1, 4);
    // Adds the missing side from (1, 4) back to (1, 1); without it column 1 would have no outline
    // in rows 2 and 3.
    EXPECT_TRUE(CloseFigure(s.dc()));
    EndPath(s.dc());
    // The fill alone covers pixels (1, 1) to (3, 3). The outline goes over its top row and left
    // column, so red is left only from (2, 2) to (3, 3).
    EXPECT_TRUE(StrokeAndFillPath(s.dc()));
    EXPECT_EQ(s.Picture(), "......\n.####.\n.#rr#.\n.#rr#.\n.####.\n......\n");
}

TEST(GdiPathTest, PathsBecomeRegionsAndClips) {
    PathCanvas s(12, 12);
    BeginPath(s.dc());
    // Right and bottom are exclusive for the path as they are for the region, so the same four
    // numbers must give equal regions.
    Rectangle(s.dc(), 2, 3, 9, 7);
    EndPath(s.dc());
    HRGN rgn = PathToRegion(s.dc());
    ASSERT_NE(rgn, nullptr);
    HRGN expected = CreateRectRgn(2, 3, 9, 7);
    EXPECT_TRUE(EqualRgn(rgn, expected));
    DeleteObject(rgn);
    DeleteObject(expected);
    EXPECT_EQ(PathToRegion(s.dc()), nullptr);  // consumed
    // An ellipse path gives a region inside its box that holds its middle.
    BeginPath(s.dc());
    // The curve is checked loosely: its box may not leave the given one, the middle (6, 5) belongs
    // to it and the corner (1, 1) does not.
    Ellipse(s.dc(), 1, 1, 11, 9);
    EndPath(s.dc());
    rgn = PathToRegion(s.dc());
    TRect box;
    GetRgnBox(rgn, &box);
    EXPECT_GE(box.Left, 1);
    EXPECT_LE(box.Right, 11);
    EXPECT_GE(box.Top, 1);
    EXPECT_LE(box.Bottom, 9);
    EXPECT_TRUE(PtInRegion(rgn, 6, 5));
    EXPECT_FALSE(PtInRegion(rgn, 1, 1));
    DeleteObject(rgn);
    // The path as a clip: only its inside is painted.
    PathCanvas c(6, 4);
    BeginPath(c.dc());
    Rectangle(c.dc(), 1, 1, 3, 3);
    EndPath(c.dc());
    // RGN_COPY replaces the clip with the path's inside, pixels (1, 1) to (2, 2), so a fill of the
    // whole surface leaves a 2x2 square.
    ASSERT_TRUE(SelectClipPath(c.dc(), RGN_COPY));
    TRect all = Rect(0, 0, 6, 4);
    HBRUSH black = CreateSolidBrush(Black);
    FillRect(c.dc(), &all, black);
    DeleteObject(black);
    SelectClipRgn(c.dc(), nullptr);
    EXPECT_EQ(c.Picture(), "......\n.##...\n.##...\n......\n");
}

TEST(GdiPathTest, WidenedPathFillsWhatThePenWouldStroke) {
    for (int width : {1, 4}) {
        PathCanvas stroked(12, 12), widened(12, 12);
        for (HDC dc : {stroked.dc(), widened.dc()}) {
            HPEN pen = CreatePen(PS_SOLID, width, Black);
            // SelectObject returns the pen that was selected before, here the DC's initial stock
            // pen, which DeleteObject does not destroy.
            DeleteObject(SelectObject(dc, pen));
            BeginPath(dc);
            MoveToEx(dc, 2, 2, nullptr);
            LineTo(dc, 9, 4);
            LineTo(dc, 3, 9);
            EndPath(dc);
        }
        StrokePath(stroked.dc());
        // Replaces the path with the outline of the stroke that the selected pen would make, so
        // the pen must be selected by now. Filling that outline in the pen's colour should give
        // the stroked picture.
        ASSERT_TRUE(WidenPath(widened.dc()));
        HBRUSH black = CreateSolidBrush(Black);
        SelectObject(widened.dc(), black);
        FillPath(widened.dc());
        SelectObject(widened.dc(), GetStockObject(WHITE_BRUSH));
        DeleteObject(black);
        EXPECT_EQ(widened.Picture(), stroked.Picture()) << width;
        // Selecting the stock pen returns the test's own pen, which is then out of the DC and can
        // be deleted.
        for (HDC dc : {stroked.dc(), widened.dc()}) DeleteObject(SelectObject(dc, GetStockObject(BLACK_PEN)));
    }
}

TEST(GdiPathTest, PathStatesAndBadInput) {
    PathCanvas s(4, 4);
    EXPECT_FALSE(EndPath(s.dc()));  // nothing open
    EXPECT_FALSE(CloseFigure(s.dc()));
    EXPECT_FALSE(StrokePath(s.dc()));
    BeginPath(s.dc());
    // The failed call leaves the recording open, and the shapes below still go into it.
    EXPECT_FALSE(FillPath(s.dc()));  // still open
    // From INT_MIN to INT_MAX is 4,294,967,295, more than a 32-bit int holds, so differences and
    // sums of these coordinates need a wider type.
    const TPoint far[] = {{INT_MIN, INT_MIN}, {INT_MAX, 0}, {0, INT_MAX}};
    Polygon(s.dc(), far, 3);
    Ellipse(s.dc(), INT_MIN, INT_MIN, INT_MAX, INT_MAX);
    // Throws away the open path together with what was recorded, so there is nothing for the next
    // EndPath to close.
    EXPECT_TRUE(AbortPath(s.dc()));
    EXPECT_FALSE(EndPath(s.dc()));
    BeginPath(s.dc());
    Polygon(s.dc(), far, 3);
    Ellipse(s.dc(), INT_MIN, INT_MIN, INT_MAX, INT_MAX);
    EndPath(s.dc());
    HRGN rgn = PathToRegion(s.dc());  // bounded work, no crash
    EXPECT_NE(rgn, nullptr);
    DeleteObject(rgn);
    BeginPath(s.dc());
    MoveToEx(s.dc(), -2000000000, 0, nullptr);
    LineTo(s.dc(), 2000000000, 3);
    EndPath(s.dc());
    // The widened path takes the place of the recorded one and FillPath then consumes it, which
    // leaves SelectClipPath without a path.
    EXPECT_TRUE(WidenPath(s.dc()));
    EXPECT_TRUE(FillPath(s.dc()));
    EXPECT_FALSE(SelectClipPath(s.dc(), RGN_AND));  // no path
    EXPECT_FALSE(BeginPath(nullptr));
}

}  // namespace
