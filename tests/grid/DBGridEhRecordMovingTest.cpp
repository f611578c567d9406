// Records dragged by their indicator cells: where a drag may start, the destination the
// grid proposes while the mouse moves (only where the mover accepts), scrolling past the
// data rows, and the one move asked for on release; over an in-memory tree the level
// follows the mouse across the first column.
#include "tests/grid/DBGridEhGridFixture.h"
#include "tests/grid/MemTableDoubleEh.h"

#include "platform/win/Input.h"
#include "platform/win/Paint.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The gesture helpers inject real mouse input and pump messages after each step, so the grid has
// handled one step before a test checks its state or makes the next. Tests read the outcome from
// three places: the grid's drag state, the calls logged by RecordCalls, and the table's order as
// returned by Ids.
class RecordMovingTest : public DBGridEhGridFixture {
protected:
    void SetUp() override {
        DBGridEhGridFixture::SetUp();
        // The option is added to the set already there, so whatever else the grid has switched on
        // stays on. The base SetUp has to run first because this line already uses the grid.
        grid->SetOptionsEh(grid->OptionsEh() + TDBGridEhOptions{dghRecordMoving});
    }
    // DataRow counts from 0 below the title rows, so in an unscrolled grid IndicatorOf(1) is the
    // cell of record 2. Column 0 holds the indicators, and the result is in screen coordinates, as
    // the injected mouse expects.
    TPoint IndicatorOf(Integer DataRow) {
        const TRect r = grid->CalcCellRect(0, grid->TopDataOffset() + DataRow);
        return grid->ClientToScreen({(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
    }
    void Press(TPoint p) {
        // A second of test time separates one press from the last, longer than the default
        // double-click time of 500 ms. This matters where a test presses the same cell twice.
        AdvanceTestClock(1000);
        InjectMouseMove(p);
        InjectMouseButton(VK_LBUTTON, true, p);
        Pump();
    }
    void MoveTo(TPoint p) {
        InjectMouseMove(p);
        Pump();
    }
    void Release(TPoint p) {
        InjectMouseButton(VK_LBUTTON, false, p);
        Pump();
    }
    // Reads the order by walking the whole table, then returns to the bookmarked record so that
    // checking the order does not change the current one.
    std::vector<Integer> Ids() {
        std::vector<Integer> ids;
        const TBookmark kept = table->Bookmark();
        for (table->First(); !table->Eof(); table->Next()) ids.push_back(CurrentNumber());
        table->SetBookmark(kept);
        return ids;
    }
    // Moves the listed records, as an application's handler would: each goes before the
    // record numbered ToRecNo when moving up, after it when moving down.
    bool MoveInTable(TBMListEh* List, Integer ToRecNo) {
        for (Integer i = 0; i < List->Count(); ++i) {
            table->SetBookmark(List->GetItem(i));
            const Integer from = table->RecNo();
            const Integer id = CurrentNumber();
            const String name = table->FieldByName(u"NAME")->AsString();
            GoTo(ToRecNo);
            // The target is remembered by its ID because the Delete below shifts the numbers of
            // the records after it. ToRecNo must not be the moved record's own number, or the
            // target would be deleted too and Locate would find nothing.
            const Integer target = CurrentNumber();
            // GoTo left the table on the target, so the cursor has to return to the moved record
            // before Delete.
            table->SetBookmark(List->GetItem(i));
            table->Delete();
            table->Locate(u"ID", target, TLocateOptions());
            // Insert places a row before the current one, so a downward move first steps past the
            // target. Moving record 2 to 5 deletes 2, locates ID 5, steps to ID 6 and inserts
            // there, giving 1, 3, 4, 5, 2, 6.
            if (from < ToRecNo) table->Next();
            // If the target is the last record, Next finds no record to insert before, so the row
            // is appended instead.
            if (from < ToRecNo && table->Eof())
                table->Append();
            else
                table->Insert();
            // The move is a delete and a new row, so only the fields copied here survive it: ID
            // and NAME.
            table->FieldByName(u"ID")->SetAsInteger(id);
            table->FieldByName(u"NAME")->SetAsString(name);
            table->Post();
        }
        return true;
    }
    // One call of the move handler with its arguments. CheckOnly tells a question about a possible
    // destination from the request to really move.
    struct TMoveCallEh {
        Integer Count;
        Integer ToRecNo;
        Integer Level;
        bool CheckOnly;
    };
    // Filled in call order by the handler from RecordCalls, so back() is the latest call. It stays
    // empty while no drag has asked anything.
    std::vector<TMoveCallEh> calls;
    // Each call is logged before it is answered, so refused ones are kept too. An accepted
    // question returns true without touching the table; only a call with CheckOnly false goes on
    // to MoveInTable.
    void RecordCalls(bool Accept) {
        grid->SetOnMoveRecords([this, Accept](TObject*, TBMListEh* List, Integer ToRecNo, Integer Level, bool CheckOnly) {
            calls.push_back({List->Count(), ToRecNo, Level, CheckOnly});
            if (!Accept) return false;
            return CheckOnly || MoveInTable(List, ToRecNo);
        });
    }
    // Counts the calls that asked for a real move, leaving out the questions asked while the mouse
    // was moving.
    Integer FinalCalls() {
        Integer n = 0;
        for (const TMoveCallEh& c : calls) n += c.CheckOnly ? 0 : 1;
        return n;
    }
};

// Data row 1 is record 2 and data row 4 is record 5, so a downward drag puts record 2 right after
// record 5. The timer and the marker must both live exactly as long as the drag.
TEST_F(RecordMovingTest, AHandlerMovesTheDraggedRecordToTheMarkedRow) {
    Open(8, 8);
    RecordCalls(true);
    Press(IndicatorOf(1));
    ASSERT_EQ(grid->DBGridEhState(), dgsRowMoving);
    EXPECT_TRUE(grid->TimerActive());
    EXPECT_EQ(grid->TimerInterval(), 60);
    EXPECT_TRUE(grid->MoveMarkerShown());
    MoveTo(IndicatorOf(3));
    MoveTo(IndicatorOf(4));
    EXPECT_EQ(grid->MoveRowDest(), grid->TopDataOffset() + 4);
    // Stops the test here if nothing was logged, since back() on an empty vector is undefined.
    ASSERT_FALSE(calls.empty());
    EXPECT_TRUE(calls.back().CheckOnly) << "moving the mouse only asks";
    EXPECT_EQ(FinalCalls(), 0);
    Release(IndicatorOf(4));
    EXPECT_EQ(grid->DBGridEhState(), dgsNormal);
    EXPECT_FALSE(grid->TimerActive());
    EXPECT_FALSE(grid->MoveMarkerShown());
    ASSERT_EQ(FinalCalls(), 1);
    // The grid's destination is a row counted from 0, while the handler gets a record number
    // counted from 1: data row 4 becomes 5.
    EXPECT_EQ(calls.back().ToRecNo, 5);
    EXPECT_EQ(calls.back().Count, 1) << "no selection: the dragged record alone";
    // A flat table has no levels, and the handler is told so with -1.
    EXPECT_EQ(calls.back().Level, -1);
    EXPECT_EQ(Ids(), (std::vector<Integer>{1, 3, 4, 5, 2, 6, 7, 8}));
}

TEST_F(RecordMovingTest, ReleasingOnTheSourceRowMovesNothing) {
    Open(8, 8);
    RecordCalls(true);
    Press(IndicatorOf(2));
    MoveTo(IndicatorOf(4));
    // The drag first goes to another row and then returns, so the destination has really changed
    // before it is the source again. A press and release without movement would not show that.
    MoveTo(IndicatorOf(2));
    Release(IndicatorOf(2));
    EXPECT_EQ(FinalCalls(), 0);
    EXPECT_EQ(Ids(), (std::vector<Integer>{1, 2, 3, 4, 5, 6, 7, 8}));
}

// The drag itself still starts; it is the destinations that are refused. The rows tried lie both
// below and above the source, and the marker must not follow the mouse to any of them.
TEST_F(RecordMovingTest, WithoutAHandlerEveryRowIsRefusedAndTheMarkerStaysAtTheSource) {
    Open(8, 8);
    Press(IndicatorOf(1));
    ASSERT_EQ(grid->DBGridEhState(), dgsRowMoving);
    const Integer source = grid->MoveRowSour();
    for (Integer row : {3, 5, 0}) {
        MoveTo(IndicatorOf(row));
        EXPECT_EQ(grid->MoveRowDest(), source) << "row " << row;
    }
    Release(IndicatorOf(0));
    EXPECT_EQ(Ids(), (std::vector<Integer>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(grid->DBGridEhState(), dgsNormal);
}

TEST_F(RecordMovingTest, ARefusingHandlerKeepsTheLastAcceptedRow) {
    Open(8, 8);
    // Refuses record 6 alone, which is data row 5. For other rows it answers true without moving
    // anything, so the table keeps its order even after the release.
    grid->SetOnMoveRecords([](TObject*, TBMListEh*, Integer ToRecNo, Integer, bool) { return ToRecNo != 6; });
    Press(IndicatorOf(1));
    MoveTo(IndicatorOf(3));
    EXPECT_EQ(grid->MoveRowDest(), grid->TopDataOffset() + 3);
    MoveTo(IndicatorOf(5));
    // The destination stays at data row 3, the last one accepted. It neither follows the mouse to
    // row 5 nor falls back to the source.
    EXPECT_EQ(grid->MoveRowDest(), grid->TopDataOffset() + 3) << "record 6 is refused";
    Release(IndicatorOf(5));
}

TEST_F(RecordMovingTest, WithRecordSelectionOnlyASelectedRecordWithoutModifiersStartsADrag) {
    Open(8, 8);
    grid->SetOptions(grid->Options() + TDBGridOptions{dgMultiSelect});
    ASSERT_TRUE(grid->SelectionTypeAllowed(gstRecordBookmarks));
    const TPoint third = IndicatorOf(2);
    const TPoint client = grid->ScreenToClient(third);
    // StartDataRowMoving is asked directly here, in client coordinates, so the conditions can be
    // checked without a drag beginning.
    EXPECT_FALSE(grid->StartDataRowMoving(client.X, client.Y, true)) << "an unselected record";
    GoTo(3);
    grid->SelectedRows()->SetCurrentRowSelected(true);
    // Makes another record current, so the next check passes because record 3 is selected and not
    // because it is the current one.
    GoTo(1);
    EXPECT_TRUE(grid->StartDataRowMoving(client.X, client.Y, true));
    InjectKey(VK_CONTROL, true);
    Pump();
    EXPECT_FALSE(grid->StartDataRowMoving(client.X, client.Y, true)) << "Ctrl held";
    // The key is let go before the real press below, which would otherwise be refused like the
    // check above.
    InjectKey(VK_CONTROL, false);
    Pump();
    RecordCalls(true);
    Press(third);
    EXPECT_EQ(grid->DBGridEhState(), dgsRowMoving);
    MoveTo(IndicatorOf(6));
    Release(IndicatorOf(6));
    ASSERT_EQ(FinalCalls(), 1);
    EXPECT_EQ(calls.back().Count, 1) << "the selected records move";
    // Record 3 is dropped on data row 6, which shows record 7, and so lands between 7 and 8.
    EXPECT_EQ(Ids(), (std::vector<Integer>{1, 2, 4, 5, 6, 7, 3, 8}));
}

TEST_F(RecordMovingTest, APressOnAnUnselectedRecordSelectsItAndTheNextPressDragsIt) {
    Open(8, 8);
    grid->SetOptions(grid->Options() + TDBGridOptions{dgMultiSelect});
    RecordCalls(true);
    Press(IndicatorOf(3));
    EXPECT_NE(grid->DBGridEhState(), dgsRowMoving) << "an unselected record starts no drag";
    Release(IndicatorOf(3));
    EXPECT_EQ(grid->SelectedRows()->Count(), 1);
    EXPECT_EQ(CurrentNumber(), 4);
    EXPECT_TRUE(grid->SelectedRows()->CurrentRowSelected()) << "the press selected it";
    // No drag began, so the handler was not even asked about a destination.
    EXPECT_TRUE(calls.empty());
    Press(IndicatorOf(3));
    ASSERT_EQ(grid->DBGridEhState(), dgsRowMoving) << "now selected, it drags";
    MoveTo(IndicatorOf(1));
    Release(IndicatorOf(1));
    ASSERT_EQ(FinalCalls(), 1);
    EXPECT_EQ(calls.back().ToRecNo, 2);
    // Upward moves go before the target: record 4, dropped on data row 1, takes the place in front
    // of record 2.
    EXPECT_EQ(Ids(), (std::vector<Integer>{1, 4, 2, 3, 5, 6, 7, 8}));
}

TEST_F(RecordMovingTest, ADragOnlyStartsOnAnIndicatorWithTheOption) {
    Open(8, 8);
    const TRect data = grid->CalcCellRect(1, grid->TopDataOffset() + 2);
    EXPECT_FALSE(grid->StartDataRowMoving(data.Left + 3, data.Top + 3, true)) << "a data cell";
    const TRect title = grid->CalcCellRect(0, 0);
    EXPECT_FALSE(grid->StartDataRowMoving(title.Left + 3, title.Top + 3, true)) << "the indicator title";
    const TRect indicator = grid->CalcCellRect(0, grid->TopDataOffset() + 2);
    EXPECT_TRUE(grid->StartDataRowMoving(indicator.Left + 3, indicator.Top + 3, true));
    // The same point that was accepted one line earlier is refused once the option is gone, so the
    // option alone makes the difference.
    grid->SetOptionsEh(grid->OptionsEh() - TDBGridEhOptions{dghRecordMoving});
    EXPECT_FALSE(grid->StartDataRowMoving(indicator.Left + 3, indicator.Top + 3, true));
    EXPECT_EQ(grid->DBGridEhState(), dgsNormal) << "asking starts nothing";
}

TEST_F(RecordMovingTest, TheMouseBelowTheRowsScrollsOneRecordAndMarksTheLastRow) {
    Open(40, 5);
    RecordCalls(true);
    const Integer shown = grid->DataLink()->RecordCount();
    // There must be records below the last shown row, or the grid would have nothing to scroll to.
    ASSERT_LT(shown, 40);
    Press(IndicatorOf(0));
    const TRect last = grid->CalcCellRect(0, grid->TopDataOffset() + shown - 1);
    // Four pixels under the last data row, so the mouse is past the rows but still in line with
    // the indicator column.
    const TPoint below = grid->ClientToScreen({last.Left + 3, last.Bottom + 4});
    MoveTo(below);
    EXPECT_EQ(grid->MoveRowDest(), grid->TopDataOffset() + shown - 1);
    EXPECT_EQ(grid->DataRowToRecNo(shown - 1), shown + 1) << "the rows scrolled one record";
    // One timer interval passes, so exactly one more record scrolls in. With 5 rows shown, the
    // last row goes from record 5 to 6 on the move and to 7 on this tick.
    AdvanceTestClock(60);
    Pump();
    EXPECT_EQ(grid->DataRowToRecNo(shown - 1), shown + 2) << "timer 1 goes on scrolling";
    grid->Perform(WM_CANCELMODE, 0, 0);
    EXPECT_EQ(grid->DBGridEhState(), dgsNormal);
    EXPECT_FALSE(grid->TimerActive());
    // The button is still down after the cancel, and letting it go must not complete the move that
    // was given up.
    Release(below);
    EXPECT_EQ(FinalCalls(), 0) << "a cancelled drag moves nothing";
}

TEST_F(RecordMovingTest, DataRowsNameTheRecordNumbersTheyShow) {
    Open(30, 6);
    EXPECT_EQ(grid->DataRowToRecNo(0), 1);
    EXPECT_EQ(grid->DataRowToRecNo(3), 4);
    GoTo(20);
    Pump();
    // The first shown record is the current number less the current row within the window: record
    // 20 in data row 5 would mean that data row 0 shows record 15.
    const Integer first = table->RecNo() - grid->DataLink()->ActiveRecord();
    EXPECT_EQ(grid->DataRowToRecNo(0), first);
    EXPECT_EQ(grid->DataRowToRecNo(2), first + 2);
    EXPECT_EQ(CurrentNumber(), 20) << "reading leaves the current record";
    table->Close();
    // Record numbers begin at 1, so 0 cannot be mistaken for a record when the table is closed.
    EXPECT_EQ(grid->DataRowToRecNo(0), 0);
}

TEST_F(RecordMovingTest, TheMarkerIsDrawnOverTheRowsEdgeAndErasedWithoutARepaint) {
    Open(8, 8);
    RecordCalls(true);
    Pump();
    const TRect source = grid->CalcCellRect(1, grid->TopDataOffset() + 1);
    // Samples twenty neighbouring pixels along one horizontal line. Y is in the grid's client
    // coordinates and is shifted by the grid's origin before reading the form's surface.
    const auto edgePixels = [&](Integer Y) {
        std::vector<COLORREF> pixels;
        const TPoint origin = grid->ClientToScreen({0, 0});
        for (Integer x = source.Left + 20; x < source.Left + 40; ++x)
            pixels.push_back(GetWindowSurfacePixel(form->Handle(), origin.X + x, origin.Y + Y));
        return pixels;
    };
    // The picture without a marker, taken after pumping so that the grid is fully painted. Later
    // samples are compared with it to tell whether the marker is there.
    const std::vector<COLORREF> before = edgePixels(source.Top);
    Press(IndicatorOf(1));
    EXPECT_NE(edgePixels(source.Top), before) << "the marker lies over the source row's top edge";
    const TRect dest = grid->CalcCellRect(1, grid->TopDataOffset() + 4);
    // Has to be read before the mouse moves, while the marker is still at the source; otherwise
    // the comparison after the cancel would have no clean picture to match.
    const std::vector<COLORREF> destBefore = edgePixels(dest.Bottom);
    MoveTo(IndicatorOf(4));
    EXPECT_EQ(edgePixels(source.Top), before) << "moved away: the old place is as it was";
    EXPECT_NE(edgePixels(dest.Bottom), destBefore) << "moving down: the destination's bottom edge";
    grid->Perform(WM_CANCELMODE, 0, 0);
    EXPECT_EQ(edgePixels(dest.Bottom), destBefore);
    Release(IndicatorOf(4));
}

// ---- over an in-memory tree

class RecordMovingTreeTest : public RecordMovingTest {
protected:
    // Builds Europe > Spain > Madrid, with Asia as a second root, and expands everything, so data
    // rows 0 to 3 show the nodes in that order. The base fixture's grid and source are then
    // switched over to this table.
    void SetUp() override {
        RecordMovingTest::SetUp();
        memTable = new TMemTableDoubleEh(form);
        memTable->Open();
        memTable->AddNode(1, 0, u"Europe");
        memTable->AddNode(2, 1, u"Spain");
        memTable->AddNode(3, 2, u"Madrid");
        memTable->AddNode(4, 0, u"Asia");
        memTable->ExpandAll();
        memTable->SetTreeList(true);
        source->SetDataSet(memTable);
        grid->SetDataSource(source);
        grid->LayoutChanged();
        Pump();
    }
    // Column indexes do not count the indicator column, so the index is converted to a raw grid
    // column before its cell is measured.
    Integer FirstColLeft() {
        const Integer col = grid->DataToRawColumn(grid->VisibleColumns()->Items(0)->Index());
        return grid->CalcCellRect(col, grid->TopDataOffset()).Left;
    }
    // Created with the form as owner, so the tests do not free it.
    TMemTableDoubleEh* memTable = nullptr;
};

TEST_F(RecordMovingTreeTest, TheDestinationLevelFollowsTheMouseAtMostOneBelowTheRecordAbove) {
    ASSERT_NE(grid->IntMemTable(), nullptr);
    const Integer top = grid->TopDataOffset();
    struct TLevelCaseEh {
        Integer DataRow;
        Integer XOffset;
        Integer Level;
    };
    // Each level is 18 pixels wide. At offset 40 there are two full steps, which gives level 3; at
    // 80 there are four, which would give 5 but is held to 4, one below Madrid.
    const TLevelCaseEh cases[] = {
        {0, 5, 1},  {0, 40, 1},            // nothing above: level 1 only
        {3, 5, 1},  {3, 20, 2}, {3, 40, 3}, {3, 60, 4}, {3, 80, 4},  // below Madrid (level 3)
        {1, 30, 2}, {1, 70, 2},            // below Europe (level 1)
    };
    for (const TLevelCaseEh& c : cases) {
        Integer level = 0;
        // The row is passed separately, so the point's Y can stay 0. The level comes back through
        // the last argument, and the result is the x where that level begins, for example 54
        // pixels in for level 4.
        const Integer left = grid->CalcDataRowMoveTarget(top + c.DataRow, TPoint{FirstColLeft() + c.XOffset, 0}, level);
        EXPECT_EQ(level, c.Level) << "row " << c.DataRow << " at " << c.XOffset;
        EXPECT_EQ(left, FirstColLeft() + (c.Level - 1) * 18);
    }
}

// No handler is set, yet the move is carried out, unlike in the flat table. Madrid in data row 2
// is dragged onto Asia in data row 3, and the request reaches the table itself.
TEST_F(RecordMovingTreeTest, WithoutAHandlerTheTableMovesTheRecords) {
    const TRect r = grid->CalcCellRect(0, grid->TopDataOffset() + 2);
    const TPoint p = grid->ClientToScreen({(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
    Press(p);
    ASSERT_EQ(grid->DBGridEhState(), dgsRowMoving);
    const TRect dest = grid->CalcCellRect(0, grid->TopDataOffset() + 3);
    const TPoint q = grid->ClientToScreen({(dest.Left + dest.Right) / 2, (dest.Top + dest.Bottom) / 2});
    MoveTo(q);
    Release(q);
    ASSERT_FALSE(memTable->MoveCalls.empty());
    const auto& last = memTable->MoveCalls.back();
    EXPECT_FALSE(last.CheckOnly);
    EXPECT_EQ(last.ToRecNo, 4) << "a table's record number is its row + 1";
    EXPECT_EQ(last.Bookmarks.size(), 1u);
}

}  // namespace
