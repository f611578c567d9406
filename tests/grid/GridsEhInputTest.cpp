// The base grid's input driven as a user would: injected keys and mouse on the test clock,
// scroll-bar requests, and the auto-scroll timer.

#include "grid/GridsEh.h"
#include "tests/grid/GridKeysSupport.h"

#include "platform/ui/Forms.h"
#include "platform/win/Input.h"
#include "platform/win/ScrollInfo.h"
#include "platform/win/Timers.h"

#include <gtest/gtest.h>

namespace {

// Drives a bare TCustomGridEh descendant through injected keys, mouse moves, wheel turns and
// scroll messages, and checks the cell, scroll and size state that results. TInputGrid draws
// nothing in its cells and counts clicks. The fixture's Show must run before any input, since it
// gives the grid its size, parent and focus. The helpers turn grid coordinates into screen ones,
// inject, and pump the message queue, so the grid has reacted before the next check. Time stands
// still unless Tick advances the test clock, which makes the timer checks exact.
class TInputGrid : public TCustomGridEh {
    QV_CLASS(TInputGrid, TCustomGridEh)
    explicit TInputGrid(TComponent* AOwner) : TCustomGridEh(AOwner) {}
    Integer clicks = 0;

protected:
    void DrawCell(Integer, Integer, const TRect&, TGridDrawState) override {}
};

class GridInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        UseTestClock(1000);
        form = new TForm(nullptr);
        form->SetBorderStyle(bsNone);
        form->SetBounds(100, 100, 600, 400);
        grid = new TInputGrid(form);
        grid->SetOnClick([this](TObject*) { ++grid->clicks; });
    }
    void TearDown() override {
        // The form owns the grid, so freeing it frees both; only then is the window system reset
        // and the real clock put back.
        form->Free();
        ResetWindowSystem();
        UseSystemClock();
    }
    // Columns of 64 + 1 and rows of 24 + 1 pixels in a client of w by h, focused.
    void Show(Integer cols, Integer rows, Integer w, Integer h, TScrollStyle bars = ssNone) {
        // With no border and no bars the client is exactly w by h, which the pixel sums in the
        // tests rely on.
        grid->WriteBorderStyle(bsNone);
        grid->SetScrollBars(bars);
        grid->SetColCount(cols);
        grid->WriteRowCount(rows);
        grid->SetBounds(0, 0, w, h);
        grid->SetParent(form);
        form->Show();
        grid->SetFocus();
        Pump();
    }
    void Pump() { Application->ProcessMessages(); }
    void Key(WORD vk, std::initializer_list<WORD> mods = {}) {
        InjectKeyWithModifiers(vk, mods);
        Pump();
    }
    TPoint Screen(Integer x, Integer y) { return grid->ClientToScreen({x, y}); }
    void Press(Integer x, Integer y) {
        InjectMouseMove(Screen(x, y));
        InjectMouseButton(VK_LBUTTON, true, Screen(x, y));
        Pump();
    }
    void MoveTo(Integer x, Integer y) {
        InjectMouseMove(Screen(x, y));
        Pump();
    }
    void Release(Integer x, Integer y) {
        InjectMouseButton(VK_LBUTTON, false, Screen(x, y));
        Pump();
    }
    // Moves the clock first and pumps afterwards, since a timer message that has come due reaches
    // the grid through the queue.
    void Tick(UInt64 ms) {
        AdvanceTestClock(ms);
        Pump();
    }
    TForm* form = nullptr;
    TInputGrid* grid = nullptr;
};

TEST_F(GridInputTest, KeyNavigationTable) {
    Show(10, 20, 300, 200);  // 4 whole columns (65..325 cut), 7 whole rows
    struct Case {
        WORD key;
        std::initializer_list<WORD> mods;
        TGridCoord from, to;
    };
    const Case cases[] = {
        {VK_RIGHT, {}, {1, 1}, {2, 1}},
        {VK_LEFT, {}, {1, 1}, {1, 1}},  // clamped at the first scrollable column
        {VK_DOWN, {}, {3, 4}, {3, 5}},
        {VK_UP, {}, {3, 1}, {3, 1}},
        {VK_END, {}, {2, 3}, {9, 3}},
        {VK_HOME, {}, {7, 3}, {1, 3}},
        {VK_END, {VK_CONTROL}, {2, 3}, {9, 19}},
        {VK_HOME, {VK_CONTROL}, {7, 9}, {1, 1}},
        {VK_NEXT, {}, {2, 1}, {2, 7}},  // a page of 6 rows
        {VK_NEXT, {}, {2, 18}, {2, 19}},
    };
    for (const Case& c : cases) {
        // Each case starts from its own cell, so a wrong result in one does not carry over into
        // the next.
        grid->FocusCell(c.from.X, c.from.Y, true, true);
        Key(c.key, c.mods);
        EXPECT_EQ(grid->Current(), c.to) << "key " << c.key << " from " << c.from.X << "," << c.from.Y;
        EXPECT_EQ(grid->Anchor(), c.to);
    }
    // Shift keeps the anchor: the selection grows.
    grid->FocusCell(2, 2, true, true);
    Key(VK_DOWN, {VK_SHIFT});
    Key(VK_RIGHT, {VK_SHIFT});
    EXPECT_EQ(grid->Current(), (TGridCoord{3, 3}));
    EXPECT_EQ(grid->Anchor(), (TGridCoord{2, 2}));
}

TEST_F(GridInputTest, CtrlArrowsScrollAndPageDownMovesTheTopRow) {
    Show(10, 20, 300, 200);
    Key(VK_DOWN, {VK_CONTROL});
    EXPECT_EQ(grid->TopRow(), 2);
    EXPECT_EQ(grid->Current(), (TGridCoord{1, 1}));  // clamped by the row, not moved
    // Puts the first row back on top, so the page starts from 1: seven whole rows less one give a
    // step of 6, and row 7, the last one shown, becomes the top.
    grid->WriteTopRow(1);
    Key(VK_NEXT);
    EXPECT_EQ(grid->TopRow(), 7);
    EXPECT_EQ(grid->Row(), 7);
}

TEST_F(GridInputTest, TabWrapsAndSkipsColumnsWithoutTabStopInBothDirections) {
    grid->SetOptions(grid->Options() + TGridOptions{goTabs});
    Show(5, 4, 400, 200);
    grid->FocusCell(4, 3, true, true);
    Key(VK_TAB);
    EXPECT_EQ(grid->Current(), (TGridCoord{1, 1}));  // last cell wraps to the first
    grid->SetTabStops(2, false);
    Key(VK_TAB);
    EXPECT_EQ(grid->Current(), (TGridCoord{3, 1}));
    Key(VK_TAB, {VK_SHIFT});
    EXPECT_EQ(grid->Current(), (TGridCoord{1, 1}));  // backwards over column 2 as well
    // Shift with Tab only reverses the direction; unlike Shift with an arrow it does not leave the
    // anchor behind.
    EXPECT_EQ(grid->Anchor(), (TGridCoord{1, 1}));
    Key(VK_TAB, {VK_SHIFT});
    EXPECT_EQ(grid->Current(), (TGridCoord{4, 3}));  // first cell wraps to the last
}

TEST_F(GridInputTest, DragSelectsAndAutoScrollsEvery60ms) {
    Show(5, 30, 330, 200);  // rows 1..7 whole
    Press(100, 40);         // cell (1, 1)
    EXPECT_EQ(grid->GridState(), gsSelecting);
    EXPECT_EQ(grid->Current(), (TGridCoord{1, 1}));
    MoveTo(170, 90);  // cell (2, 3)
    EXPECT_EQ(grid->Anchor(), (TGridCoord{2, 3}));
    MoveTo(170, 230);  // below the grid: the timer takes over
    Integer before = grid->Anchor().Y;
    Tick(59);
    EXPECT_EQ(grid->Anchor().Y, before);
    Tick(1);
    EXPECT_EQ(grid->Anchor().Y, before + 1);
    Tick(60);
    Tick(60);
    EXPECT_EQ(grid->Anchor().Y, before + 3);
    for (int i = 0; i < 3; ++i) Tick(60);
    EXPECT_EQ(grid->Anchor().Y, before + 6);
    // Seven whole rows fit, so the top is the anchor less 6: an anchor at row 9 would leave rows 3
    // to 9 in view.
    EXPECT_EQ(grid->TopRow(), before + 6 - 6);  // the anchor was scrolled into view at the bottom
    Release(170, 230);
    EXPECT_EQ(grid->GridState(), gsNormal);
    Integer after = grid->Anchor().Y;
    // Five timer periods pass; a timer still running would have moved the anchor on.
    Tick(300);
    EXPECT_EQ(grid->Anchor().Y, after);  // timer stopped
    EXPECT_EQ(grid->Current(), (TGridCoord{1, 1}));
    EXPECT_EQ(grid->clicks, 1);
}

TEST_F(GridInputTest, AClickAndADoubleClickAreEachReportedOnce) {
    Show(5, 5, 400, 200);
    Integer doubleClicks = 0;
    grid->SetOnDblClick([&](TObject*) { ++doubleClicks; });
    Press(100, 40);
    Release(100, 40);
    EXPECT_EQ(grid->clicks, 1);
    Tick(50);
    Press(100, 40);
    Release(100, 40);
    EXPECT_EQ(doubleClicks, 1);
}

TEST_F(GridInputTest, ColumnSizingHotZoneDragAndTinySizeIgnored) {
    grid->SetOptions(grid->Options() + TGridOptions{goColSizing});
    Show(5, 5, 400, 200);
    // Column 1 ends at 65 + 64 = 129, its line is pixel 129: the zone is 126..133.
    for (Integer x = 120; x <= 140; ++x)
        EXPECT_EQ(grid->HitTestSizing(x, 10), x >= 126 && x <= 133) << x;
    EXPECT_FALSE(grid->HitTestSizing(129, 40));  // not in the title row
    Press(131, 10);
    EXPECT_EQ(grid->GridState(), gsColSizing);
    MoveTo(161, 10);
    Release(161, 10);
    // The drag keeps the 2 pixels between the press at 131 and the line at 129: 161 - 2 - 65 = 94,
    // so the width grows by exactly the 30 pixels moved.
    EXPECT_EQ(grid->GetColWidths(1), 94);
    EXPECT_EQ(grid->GetColWidths(2), 64);
    // Dragged onto the column's start: a size of 1 or less leaves the width alone.
    Press(159, 10);
    // The line now lies at 65 + 94 = 159, and the move to 66 would leave a width of 66 - 65 = 1.
    MoveTo(66, 10);
    Release(66, 10);
    EXPECT_EQ(grid->GetColWidths(1), 94);
    EXPECT_EQ(grid->GridState(), gsNormal);
}

TEST_F(GridInputTest, ContraColumnGrowsWhenItsLeftBorderIsDraggedLeft) {
    grid->SetOptions(grid->Options() + TGridOptions{goColSizing});
    Show(3, 5, 400, 200);
    // Contra columns are numbered after the ordinary ones, so with three columns the first contra
    // column has index 3.
    grid->SetContraColCount(1);
    grid->SetColWidths(3, 30);
    // ContraStart = 400 - 31 - 1 = 368.
    EXPECT_TRUE(grid->HitTestSizing(369, 10));
    Press(369, 10);
    MoveTo(349, 10);
    Release(349, 10);
    // The right end stays at the client edge, so 20 pixels to the left add 20 to the width: 30 +
    // 20.
    EXPECT_EQ(grid->GetColWidths(3), 50);
}

TEST_F(GridInputTest, RowSizingInTheFixedColumn) {
    grid->SetOptions(grid->Options() + TGridOptions{goRowSizing});
    Show(5, 5, 400, 200);
    // Row 1 ends at 25 + 24 = 49.
    Press(20, 50);
    EXPECT_EQ(grid->GridState(), gsRowSizing);
    MoveTo(20, 70);
    Release(20, 70);
    // The press at 50 is 1 pixel below the line at 49, so 70 - 1 - 25 = 44.
    EXPECT_EQ(grid->GetRowHeights(1), 44);
}

TEST_F(GridInputTest, ColumnMoveByDraggingTheTitle) {
    grid->SetOptions(grid->Options() + TGridOptions{goColMoving});
    Show(5, 5, 400, 200);
    // Different widths mark the columns: 60, 64 and 70 show afterwards which column went where.
    grid->SetColWidths(1, 60);
    grid->SetColWidths(3, 70);
    // Titles: col 1 65..125, col 2 126..190, col 3 191..261.
    Press(90, 10);
    EXPECT_EQ(grid->GridState(), gsColMoving);
    MoveTo(220, 40);  // over a data row of column 3
    Release(220, 40);
    EXPECT_EQ(grid->GridState(), gsNormal);
    // Column 1 is taken out and put in at place 3, so 60, 64, 70 become 64, 70, 60.
    EXPECT_EQ(grid->GetColWidths(1), 64);
    EXPECT_EQ(grid->GetColWidths(2), 70);
    EXPECT_EQ(grid->GetColWidths(3), 60);
}

TEST_F(GridInputTest, ColumnDragLeftOfDataScrollsBackWithAdaptiveTimer) {
    grid->SetOptions(grid->Options() + TGridOptions{goColMoving});
    Show(20, 5, 400, 200);
    grid->WriteLeftCol(5);
    Press(100, 10);  // title of column 5
    ASSERT_EQ(grid->GridState(), gsColMoving);
    MoveTo(60, 10);  // 5 pixels left of the fixed end (65)
    Tick(60);        // first tick: one column back, timer re-armed at 60 + 1.5 * 165 = 307.5
    EXPECT_EQ(grid->LeftCol(), 4);
    // The timer due at 307.5 has not fired after 307 ms; one more millisecond passes it.
    Tick(307);
    EXPECT_EQ(grid->LeftCol(), 4);
    Tick(1);
    EXPECT_EQ(grid->LeftCol(), 3);
    Release(60, 10);
    EXPECT_EQ(grid->GridState(), gsNormal);
}

TEST_F(GridInputTest, VerticalThumbMapsToFirstAndLastPage) {
    Show(5, 40, 330, 200, ssVertical);
    // Sent straight to the window, the request is handled before SendMessage returns, so no pump
    // is needed. Thumb position 127 means the last page: rows 33 to 39.
    SendMessage(grid->Handle(), WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 127), 0);
    TGridMetricsEh m;
    grid->CalcDrawInfo(m);
    EXPECT_EQ(m.Vert.LastWholeCell, 39);
    EXPECT_EQ(GetScrollPos(grid->Handle(), SB_VERT), 127);
    SendMessage(grid->Handle(), WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 0), 0);
    EXPECT_EQ(grid->TopRow(), 1);
    // Tracking follows the thumb only with goThumbTracking.
    SendMessage(grid->Handle(), WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 64), 0);
    EXPECT_EQ(grid->TopRow(), 1);
    grid->SetOptions(grid->Options() + TGridOptions{goThumbTracking});
    SendMessage(grid->Handle(), WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 64), 0);
    // 64 is about half of 127 and the top row can go from 1 to 33, so the check asks only for a
    // row clearly past the start.
    EXPECT_GT(grid->TopRow(), 10);
    SendMessage(grid->Handle(), WM_VSCROLL, SB_LINEUP, 0);
    Integer top = grid->TopRow();
    SendMessage(grid->Handle(), WM_VSCROLL, SB_PAGEDOWN, 0);
    EXPECT_EQ(grid->TopRow(), top + 6);
    SendMessage(grid->Handle(), WM_VSCROLL, SB_BOTTOM, 0);
    SendMessage(grid->Handle(), WM_VSCROLL, SB_TOP, 0);
    EXPECT_EQ(grid->TopRow(), 1);
}

TEST_F(GridInputTest, RowSelectScrollsDataByPixels) {
    grid->SetOptions(grid->Options() + TGridOptions{goRowSelect});
    Show(10, 5, 400, 200, ssHorizontal);
    // Data page 400 - 65 = 335 pixels: a step of 16.
    EXPECT_EQ(grid->DataPageWidth(), 335);
    EXPECT_EQ(grid->GridDataWidth(), 9 * 65);
    Key(VK_RIGHT);
    // Column 1 is still the left one, with its first 16 pixels scrolled out of sight.
    EXPECT_EQ(grid->ColDataOffset(), 16);
    EXPECT_EQ(grid->HorzSmoothPos(), 16);
    EXPECT_EQ(GetScrollPos(grid->Handle(), SB_HORZ), 16);
    for (int i = 0; i < 4; ++i) Key(VK_RIGHT);
    EXPECT_EQ(grid->LeftCol(), 2);  // 80 pixels: one column of 65 and 15 more
    EXPECT_EQ(grid->ColDataOffset(), 15);
    // The far edge stops the data at its last pixel.
    SendMessage(grid->Handle(), WM_HSCROLL, SB_BOTTOM, 0);
    // Nine columns of 65 make 585 pixels; less the 335 shown, 250 is the furthest position, and a
    // further page down stays there.
    EXPECT_EQ(grid->HorzSmoothPos(), 9 * 65 - 335);
    SendMessage(grid->Handle(), WM_HSCROLL, SB_PAGEDOWN, 0);
    EXPECT_EQ(grid->HorzSmoothPos(), 9 * 65 - 335);
    SendMessage(grid->Handle(), WM_HSCROLL, SB_TOP, 0);
    EXPECT_EQ(grid->HorzSmoothPos(), 0);
    EXPECT_EQ(grid->LeftCol(), 1);
    Key(VK_LEFT);
    EXPECT_EQ(grid->HorzSmoothPos(), 0);
}

TEST_F(GridInputTest, WheelMovesTheRowAndCancelModeEndsASizing) {
    grid->SetOptions(grid->Options() + TGridOptions{goColSizing});
    Show(5, 5, 400, 200);
    InjectMouseWheel(-120, Screen(100, 60));
    Pump();
    EXPECT_EQ(grid->Row(), 2);
    InjectMouseWheel(120, Screen(100, 60));
    // Two notches up from row 2: the first reaches row 1, the second stops at the title.
    InjectMouseWheel(120, Screen(100, 60));
    Pump();
    EXPECT_EQ(grid->Row(), 1);
    Press(129, 10);
    ASSERT_EQ(grid->GridState(), gsColSizing);
    SendMessage(grid->Handle(), WM_CANCELMODE, 0, 0);
    EXPECT_EQ(grid->GridState(), gsNormal);
    // The button is still down when the mode is cancelled. Its late release at 200 must not count:
    // applied, it would give 64 + 71 = 135.
    Release(200, 10);
    EXPECT_EQ(grid->GetColWidths(1), 64);
}

}  // namespace
