// The base grid: extents arrays, counts and their errors, geometry and hit tests, the
// current cell and scrolling, and the paint pass checked on pixels.

#include "grid/GridsEh.h"

#include "platform/ui/Forms.h"
#include "platform/win/Paint.h"
#include "platform/win/Timers.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Checks the grid without keyboard or mouse: extents arrays, counts and their refusals, hit tests,
// scrolling, moves and deletes, painting, streaming and line colours. TTestGrid draws nothing in
// its cells but records every DrawCell call, so a test can look at the calls of one paint pass
// beside the pixels the base grid left on the form. The geometry and paint tests call Show first,
// which fixes the client size; Paint then empties the record and forces a pass at once. The other
// fixture tests work on a grid that was never shown.
class TTestGrid : public TCustomGridEh {
    QV_CLASS(TTestGrid, TCustomGridEh)
    explicit TTestGrid(TComponent* AOwner) : TCustomGridEh(AOwner) {}
    struct Call {
        Integer col, row;
        TRect rect;
        TGridDrawState state;
    };
    std::vector<Call> calls;
    using TCustomGridEh::CalcMaxTopLeft;

protected:
    void DrawCell(Integer ACol, Integer ARow, const TRect& ARect, TGridDrawState AState) override {
        calls.push_back({ACol, ARow, ARect, AState});
    }
};

class GridsEhTest : public ::testing::Test {
protected:
    void SetUp() override {
        UseTestClock(1000);
        form = new TForm(nullptr);
        form->SetBorderStyle(bsNone);
        form->SetBounds(100, 100, 600, 400);
        grid = new TTestGrid(form);
    }
    void TearDown() override {
        form->Free();
        ResetWindowSystem();
        UseSystemClock();
    }
    // A grid without border or scroll bars, shown, with the given client size.
    void Show(Integer w, Integer h) {
        grid->WriteBorderStyle(bsNone);
        grid->SetScrollBars(ssNone);
        grid->SetBounds(0, 0, w, h);
        grid->SetParent(form);
        form->Show();
        Application->ProcessMessages();
    }
    void Paint() {
        // The record is emptied first so that it holds this pass alone. UpdateWindow has the
        // window paint before it returns, so calls and pixels can be checked straight away.
        grid->calls.clear();
        InvalidateRect(grid->Handle(), nullptr, FALSE);
        UpdateWindow(grid->Handle());
    }
    // Reads the form's surface, not the grid's; the coordinates agree because the form has no
    // border and Show puts the grid at its top left corner.
    COLORREF Pixel(Integer x, Integer y) { return GetWindowSurfacePixel(form->Handle(), x, y); }
    // Runs f and passes only if it throws EInvalidGridOperationEh with exactly this text;
    // returning normally is reported as a failure, and an unrelated kind of exception is not
    // caught here.
    template <typename F>
    void ExpectError(F f, const char16_t* text) {
        try {
            f();
            ADD_FAILURE() << "no error";
        } catch (EInvalidGridOperationEh& e) {
            EXPECT_EQ(e.Message(), String(text));
        }
    }
    TForm* form = nullptr;
    TTestGrid* grid = nullptr;
};

TEST(GridExtents, ResizeMoveAndCompare) {
    TIntegerArray a;
    // Entry 0 holds the count and the sizes follow from entry 1, while the index arguments below
    // count the sizes from 0.
    SetExtentsCount(a, 3, 10);
    EXPECT_EQ(a, (TIntegerArray{3, 10, 10, 10}));
    a[1] = 1, a[2] = 2, a[3] = 3;
    SetExtentsCount(a, 5, 7);  // grown at its end: the old values stay
    EXPECT_EQ(a, (TIntegerArray{5, 1, 2, 3, 7, 7}));
    ResizeExtentsAt(a, 1, 1, 9);  // grown inside: every entry after the index resets
    EXPECT_EQ(a, (TIntegerArray{6, 1, 9, 9, 9, 9, 9}));
    a = {4, 1, 2, 3, 4};
    // The first size is taken out and put in at place 3, and the sizes between move up one: 1, 2,
    // 3, 4 becomes 2, 3, 4, 1.
    MoveExtentEntry(a, 0, 3);
    EXPECT_EQ(a, (TIntegerArray{4, 2, 3, 4, 1}));
    MoveExtentEntry(a, 3, 1);
    EXPECT_EQ(a, (TIntegerArray{4, 2, 1, 3, 4}));
    EXPECT_TRUE(SameExtents({}, {}));
    EXPECT_FALSE(SameExtents({}, {1, 5}));
    EXPECT_FALSE(SameExtents({2, 5, 6}, {2, 5, 7}));
    EXPECT_TRUE(SameExtents({2, 5, 6}, {2, 5, 6}));
    SetExtentsCount(a, 0, 1);
    // No sizes means an empty array, not one holding a zero count.
    EXPECT_TRUE(a.empty());

    // All four run on two sizes. Index 2, just past the last, is accepted as a place to append, so
    // that case fails on the amount and not on the index.
    struct Case { Integer index, amount; const char16_t* text; } cases[] = {
        {-1, 1, u"Grid index out of range"},
        {3, 1, u"Grid index out of range"},
        {0, -3, u"Too many rows or columns deleted"},
        {2, MaxGridExtentsCount, u"Grid too large for operation"},
    };
    for (auto& c : cases) {
        TIntegerArray b{2, 5, 6};
        try {
            ResizeExtentsAt(b, c.index, c.amount, 1);
            ADD_FAILURE() << c.index;
        } catch (EInvalidGridOperationEh& e) {
            EXPECT_EQ(e.Message(), String(c.text));
            EXPECT_EQ(b, (TIntegerArray{2, 5, 6})) << "a refused change leaves the array as it was";
        }
    }
}

TEST_F(GridsEhTest, NewGridStateAndCountErrors) {
    EXPECT_EQ(grid->ColCount(), 5);
    EXPECT_EQ(grid->RowCount(), 5);
    EXPECT_EQ(grid->FixedCols(), 1);
    EXPECT_EQ(grid->Width(), 320);
    EXPECT_EQ(grid->Height(), 120);
    EXPECT_EQ(grid->Current(), (TGridCoord{1, 1}));
    EXPECT_EQ(grid->GetSelection(), (TCellRectEh{1, 1, 1, 1}));
    EXPECT_TRUE(grid->Options().Contains(goRangeSelect));

    ExpectError([&] { grid->SetFixedCols(5); }, u"Fixed column count must be less than column count");
    ExpectError([&] { grid->SetFixedRows(5); }, u"Fixed row count must be less than row count");
    ExpectError([&] { grid->SetFixedCols(-1); }, u"Grid index out of range");
    ExpectError([&] { grid->SetContraColCount(-1); }, u"FContraColCount can not be negative.");
    ExpectError([&] { grid->SetContraRowCount(-2); }, u"FContraRowCount can not be negative.");
    EXPECT_EQ(grid->ContraColCount(), 0);
    ExpectError([&] { grid->SetColWidths(5, 10); }, u"Grid index out of range");
    ExpectError([&] { grid->GetColWidths(-1); }, u"Grid index out of range");
    ExpectError([&] { grid->MoveCurrentCell(5, 1, false, true); }, u"Grid index out of range");
    ExpectError([&] { grid->SetTopLeftCell(0, 1); }, u"Grid index out of range");
    // With a single fixed column a frozen count of 2 is refused.
    ExpectError([&] { grid->SetFrozenColCount(2); }, u"Grid index out of range");
    ExpectError([&] { grid->MoveCol(0, 7); }, u"Grid index out of range");
    ExpectError([&] { grid->DeleteRow(5); }, u"Grid index out of range");

    // A contra count whose arrays cannot grow is refused, and the grid keeps its old state.
    grid->SetColWidths(0, 30);
    ExpectError([&] { grid->SetContraColCount(MaxGridExtentsCount); }, u"Grid too large for operation");
    EXPECT_EQ(grid->ContraColCount(), 0);
    // The count entry and five sizes make 6, so the failed call added nothing.
    EXPECT_EQ(grid->ColWidthsArray().size(), 6u);

    // A count of 0 is raised to 1, and the fixed count falls to 0 because it must stay below the
    // column count.
    grid->SetColCount(0);
    EXPECT_EQ(grid->ColCount(), 1);
    EXPECT_EQ(grid->FixedCols(), 0);
    EXPECT_EQ(grid->Col(), 0);
    EXPECT_EQ(grid->GetColWidths(0), 30);
}

TEST_F(GridsEhTest, HitTestsAndCellRectangles) {
    Show(400, 200);
    grid->SetColWidths(2, 40);
    grid->SetRowHeights(0, 20);
    // Columns: 0 [0,64) line 64; 1 [65,129); 2 [130,170); 3 [171,235); 4 [236,300). Rows: 0 [0,20); 1 [21,45) ...
    struct Case { Integer x, y; TGridCoord cell; } cases[] = {
        {0, 0, {0, 0}},   {63, 19, {0, 0}},  {64, 20, {0, 0}},  {65, 21, {1, 1}},
        {169, 50, {2, 2}}, {170, 50, {2, 2}}, {171, 50, {3, 2}}, {299, 120, {4, 4}},
        {301, 10, {-1, -1}}, {10, 199, {-1, -1}},
    };
    // The line after a cell belongs to that cell: x = 170 is still column 2 and 171 begins column
    // 3. The grid is 301 wide, so x = 301 is the first point outside.
    for (auto& c : cases) EXPECT_EQ(grid->MouseCoord(c.x, c.y), c.cell) << c.x << "," << c.y;
    EXPECT_EQ(grid->CalcCellRect(2, 1), Rect(130, 21, 170, 45));
    EXPECT_EQ(grid->CellRangeRect(1, 1, 3, 2), Rect(65, 21, 235, 70));
    EXPECT_EQ(grid->CalcCellRect(3, 1), Rect(171, 21, 235, 45));
    EXPECT_EQ(grid->GetGridWidth(), 301);
    EXPECT_EQ(grid->GridHeight(), 121);

    // A hidden column is skipped by the hit test.
    grid->SetColWidths(2, -1);
    // A width of -1 takes away the line too, so column 3 now starts at 130 and covers x = 140.
    EXPECT_EQ(grid->MouseCoord(140, 50), (TGridCoord{3, 2}));

    // Contra columns stand at the right edge: 400 - 2 * 31 - 1 = 337.
    grid->SetColWidths(2, 40);
    grid->SetContraColCount(2);
    grid->SetColWidths(5, 30);
    grid->SetColWidths(6, 30);
    TGridMetricsEh m;
    grid->CalcDrawInfo(m);
    EXPECT_EQ(m.Horz.ContraStart, 337);
    // The ordinary columns are 0 to 4, so the contra columns get 5 and 6; column 5 covers 338 to
    // 367, with its line at 368.
    EXPECT_EQ(grid->MouseCoord(350, 30), (TGridCoord{5, 1}));
    EXPECT_EQ(grid->MouseCoord(380, 30), (TGridCoord{6, 1}));
    EXPECT_EQ(grid->CalcCellRect(6, 1), Rect(369, 21, 399, 45));
}

TEST_F(GridsEhTest, ScrollingFollowsTheCurrentCell) {
    Show(300, 200);
    grid->SetColCount(20);
    grid->WriteRowCount(30);
    TGridMetricsEh m;
    grid->CalcDrawInfo(m);
    // 300 pixels: fixed 65, then three whole 65-pixel columns (ends 130, 195, 260).
    EXPECT_EQ(m.Horz.LastWholeCell, 3);
    EXPECT_EQ(grid->VisibleColCount(), 3);
    // The furthest first cell that still shows (19, 29) whole: columns 17 to 19 fill the three
    // places across and rows 23 to 29 the seven down.
    EXPECT_EQ(grid->CalcMaxTopLeft({19, 29}, m), (TGridCoord{17, 23})) << "seven 25-pixel rows fill 175 of the 175 pixels below the title";

    grid->MoveCurrentCell(10, 1, true, true);
    EXPECT_EQ(grid->LeftCol(), 8) << "the cell ends up at the far edge";
    EXPECT_EQ(grid->CalcCellRect(10, 1), Rect(195, 25, 259, 49));
    grid->MoveCurrentCell(5, 1, true, true);
    EXPECT_EQ(grid->LeftCol(), 5) << "a cell before the first shown one becomes the first";
    EXPECT_EQ(grid->CalcCellRect(4, 1), Rect(0, 0, 0, 0)) << "scrolled-out cells have no rectangle";

    // Range selection keeps the anchor; counts shrinking below the current cell pull it in.
    grid->SetAnchorCell({7, 4}, false);
    EXPECT_EQ(grid->GetSelection(), (TCellRectEh{5, 1, 7, 4}));
    grid->WriteRowCount(3);
    EXPECT_EQ(grid->Row(), 1);
    // Rows 0 to 2 remain, so the anchor's row 4 is pulled to 2 while the current cell on row 1
    // stays.
    EXPECT_EQ(grid->GetSelection(), (TCellRectEh{5, 1, 7, 2}));
    grid->SetColCount(4);
    EXPECT_EQ(grid->Current(), (TGridCoord{3, 1}));
    EXPECT_LE(grid->LeftCol(), 3);
}

TEST_F(GridsEhTest, MovesAndDeletesKeepWidthsAndCurrentCellTogether) {
    for (Integer i = 0; i < 5; ++i) grid->SetColWidths(i, 10 + i);
    grid->MoveCurrentCell(3, 2, false, true);
    std::vector<std::pair<Integer, Integer>> moved;
    // The widths go from 10, 11, 12, 13, 14 to 10, 13, 11, 12, 14, and the current cell travels
    // with its column from 3 to 1.
    grid->MoveCol(3, 1);
    EXPECT_EQ(grid->GetColWidths(1), 13);
    EXPECT_EQ(grid->GetColWidths(2), 11);
    EXPECT_EQ(grid->Col(), 1);
    grid->DeleteColumn(1);
    EXPECT_EQ(grid->ColCount(), 4);
    EXPECT_EQ(grid->GetColWidths(1), 11);
    EXPECT_EQ(grid->GetColWidths(3), 14);
    grid->DeleteRow(2);
    EXPECT_EQ(grid->RowCount(), 4);
    // The current row 2 was the one deleted, and the current cell moves up to row 1.
    EXPECT_EQ(grid->Row(), 1);
    EXPECT_FALSE(grid->PaintLocked());
}

TEST_F(GridsEhTest, PaintDrawsLinesCellsAndBackground) {
    Show(400, 150);
    grid->SetColor(clWhite);
    grid->WriteFixedColor(clSilver);
    Paint();
    // Fixed area silver, data white; the line after a 64-pixel column lies at x = 64.
    EXPECT_EQ(Pixel(30, 10) & 0xFFFFFF, ColorToRGB(clSilver) & 0xFFFFFFu);
    // DrawCell paints nothing here, so inside a cell only the background filled by the grid itself
    // is seen.
    EXPECT_EQ(Pixel(100, 60), 0xFFFFFFu);
    EXPECT_EQ(Pixel(129, 60), 0xC0C0C0u) << "data lines take the bright colour";
    EXPECT_EQ(Pixel(100, 49), 0xC0C0C0u);
    EXPECT_EQ(Pixel(350, 60), 0xFFFFFFu) << "the strip right of the columns is filled";
    ASSERT_EQ(grid->calls.size(), 25u);
    EXPECT_EQ(grid->calls[0].col, 0);
    EXPECT_TRUE(grid->calls[0].state.Contains(gdFixed));
    bool sawSelected = false;
    for (auto& c : grid->calls)
        if (c.col == 1 && c.row == 1) {
            sawSelected = c.state.Contains(gdSelected) && !c.state.Contains(gdFixed);
            EXPECT_EQ(c.rect, Rect(65, 25, 129, 49));
        }
    EXPECT_TRUE(sawSelected);

    // With every line option off the lines still take their pixels, in the area colour.
    grid->SetOptions({});
    Paint();
    EXPECT_EQ(Pixel(129, 60), 0xFFFFFFu);
    // Column 1 starts at 64 where it started at 65 with lines, and row 1 at 24 where it started at
    // 25.
    EXPECT_EQ(grid->CalcCellRect(1, 1), Rect(64, 24, 128, 48)) << "without lines the cells close up";

    // While painting is locked nothing is drawn; afterwards it paints again.
    grid->LockPaint();
    Paint();
    EXPECT_TRUE(grid->calls.empty());
    grid->UnlockPaint();
    Paint();
    EXPECT_EQ(grid->calls.size(), 25u);
}

TEST_F(GridsEhTest, ContraRowsPaintAtTheBottomWithoutSelection) {
    Show(400, 200);
    grid->SetColor(clWhite);
    grid->SetContraRowCount(1);
    Paint();
    TGridMetricsEh m;
    grid->CalcDrawInfo(m);
    // The one contra row takes 24 pixels and a line, and one more pixel above it is the separator:
    // 174, with the row's cells from 175.
    EXPECT_EQ(m.Vert.ContraStart, 200 - 25 - 1);
    Integer contraCalls = 0;
    for (auto& c : grid->calls)
        if (c.row == 5) {
            ++contraCalls;
            EXPECT_EQ(c.rect.Top, m.Vert.ContraStart + 1);
            EXPECT_FALSE(c.state.Contains(gdSelected));
        }
    EXPECT_EQ(contraCalls, 5);
    // The separator along ContraStart has the dark colour (grey).
    EXPECT_EQ(Pixel(100, m.Vert.ContraStart), 0x808080u);
}

TEST_F(GridsEhTest, StreamedWidthsComeBack) {
    grid->SetColWidths(2, 33);
    grid->SetRowHeights(1, 17);
    TMemoryStream stream;
    {
        // The writer is destroyed at the end of its block, before the stream is rewound, so
        // anything it still holds has been written by then.
        TWriter w(&stream);
        w.WriteRootComponent(grid);
    }
    stream.SetPosition(0);
    auto* copy = new TTestGrid(form);
    {
        TReader r(&stream);
        r.ReadRootComponent(copy);
    }
    EXPECT_EQ(copy->GetColWidths(2), 33);
    EXPECT_EQ(copy->GetColWidths(1), 64);
    EXPECT_EQ(copy->GetRowHeights(1), 17);
}

TEST(GridLineColors, DefaultsFollowTheGrid) {
    TForm* form = new TForm(nullptr);
    auto* grid = new TTestGrid(form);
    auto* lc = grid->GridLineColors();
    EXPECT_EQ(lc->GetBrightColor(), clSilver);
    EXPECT_EQ(lc->GetDarkColor(), clGray);
    // Only the grid's colour changes here; no colour has been set on lc, and its bright default
    // gives way by itself.
    grid->SetColor(clSilver);
    EXPECT_EQ(lc->GetBrightColor(), clGray) << "silver lines on a silver grid would vanish";
    grid->SetColor(clWhite);
    grid->SetContraRowCount(1);
    EXPECT_EQ(lc->GetCellColor(2, 5), clSilver) << "contra-row cell: the bright colour";
    EXPECT_EQ(lc->GetCellColor(0, 2), clGray);
    lc->SetDataVertColor(clRed);
    EXPECT_EQ(lc->GetDataVertColor(), clRed);
    EXPECT_EQ(lc->GetTopBorderCellColor(1, 5), clGray);
    // This test has no fixture, so it frees the form, and the grid with it, and resets the window
    // system itself.
    form->Free();
    ResetWindowSystem();
}

}  // namespace
