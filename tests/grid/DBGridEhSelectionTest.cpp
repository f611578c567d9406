// The grid's selection: rectangles between two cells, columns chosen plainly, with Ctrl
// and with Shift, everything from the indicator title, the allowed kinds, the walks
// over records, the cells it reports as selected, what it repaints and the auto-scroll.
#include "tests/grid/DBGridEhGridFixture.h"
#include "tests/grid/GridCellPixelsSupport.h"

#include "grid/PlatformEh.h"

#include "platform/win/Gdi.h"
#include "platform/win/Input.h"
#include "platform/win/Paint.h"
#include "platform/win/Region.h"

namespace {

// Fixture of the selection tests in this namespace. The tests change the selection through the
// grid or its parts, then read it back as a short string of column indexes or record numbers, so
// one comparison checks membership, order and duplicates together.
class SelectionTest : public DBGridEhGridFixture {
protected:
    // The base SetUp must run first: the grid used in the next lines comes from it. Multi-select
    // is added to the options already set instead of replacing them; without it the grid allows no
    // selection kind but gstNon, as AllowedKinds shows. The handler captures this, so it counts
    // into the member below.
    void SetUp() override {
        DBGridEhGridFixture::SetUp();
        grid->SetOptions(grid->Options() + TDBGridOptions{dgMultiSelect});
        grid->SetOnSelectionChanged([this](TObject*) { ++changes; });
    }
    TDBGridEhSelection* selection() { return grid->Selection(); }
    // Looks the column up by its present index at each call. After a column is deleted the same
    // number names a different column: with index 1 gone, the former column 4 is column(3).
    TColumnEh* column(Integer Index) { return grid->Columns()->Items(Index); }
    // The selected columns by index, as "0,2".
    std::string selectedColumns() {
        std::string out;
        // The items are written in the order the selection holds them and are not sorted here, so
        // "1,3" also proves the order. An empty selection gives an empty string.
        TDBGridEhSelectionCols* cols = selection()->Columns();
        for (Integer i = 0; i < cols->Count(); ++i) out += (i ? "," : "") + std::to_string(cols->Items(i)->Index());
        return out;
    }
    // The selected records by number, as "2,3".
    std::string selectedRecords() {
        std::string out;
        // A record's number can only be read while the table stands on it, so the loop moves the
        // table from bookmark to bookmark. The position is put back afterwards, because several
        // tests check the current record right after this call.
        const TBookmark kept = table->Bookmark();
        for (Integer i = 0; i < grid->SelectedRows()->Count(); ++i) {
            table->SetBookmark(grid->SelectedRows()->GetItem(i));
            out += (i ? "," : "") + std::to_string(CurrentNumber());
        }
        table->SetBookmark(kept);
        return out;
    }
    // Adds three more columns so that column selections have room.
    void OpenWithSixColumns(Integer Rows, Integer Shown) {
        // The three fields are used twice, which gives the indexes 0 to 5: 0 and 3 show ID, 1 and
        // 4 NAME, 2 and 5 AMOUNT. The tests tell columns apart by index, never by field name.
        for (const Char* name : {u"ID", u"NAME", u"AMOUNT", u"ID", u"NAME", u"AMOUNT"})
            grid->Columns()->Add()->SetFieldName(name);
        Open(Rows, Shown);
    }
    // Raised once per OnSelectionChanged call. A test that measures one action sets it to 0 just
    // before, since the preparation counts too.
    int changes = 0;
};

// --- rectangles -----------------------------------------------------------------------------

struct RectStep {
    // Zero-based index among the data columns; the indicator is not counted. The record number
    // below starts at 1.
    Integer col;
    Integer record;
    // False drops the block and starts a new one at this cell, the anchor; true keeps the anchor
    // and moves the opposite corner here.
    bool addSel;
};

// A list of cell selections applied in order, with the kind and bounds expected after the last
// one. The bounds are inclusive and ordered, whichever way the corners were given.
struct RectCase {
    const char* name;
    std::vector<RectStep> steps;
    TDBGridEhSelectionType kind;
    Integer left, right, top, bottom;  // record numbers for top and bottom
};

// GoogleTest finds this overload through the argument's namespace and prints the case name in
// messages instead of the bytes of the struct.
void PrintTo(const RectCase& c, std::ostream* os) { *os << c.name; }

// Adds the case parameter to the fixture, so each RectCase runs as a test with a grid and table of
// its own.
class RectSelectTest : public SelectionTest, public ::testing::WithParamInterface<RectCase> {};

// Only the end state is checked, after the whole list of steps. Ten records cover the highest
// record number used in the cases, 8.
TEST_P(RectSelectTest, AnchorAndShiftCellMakeTheBlock) {
    const RectCase& c = GetParam();
    Open(10, 10);
    for (const RectStep& step : c.steps) selection()->Rect()->Select(step.col, BookmarkOf(step.record), step.addSel);
    EXPECT_EQ(selection()->SelectionType(), c.kind);
    // The bounds are read even when the kind is gstNon: a single cell is no rectangle, yet it
    // still gives its own column and record as all four bounds.
    TDBGridEhSelectionRect* rect = selection()->Rect();
    EXPECT_EQ(rect->LeftCol(), c.left);
    EXPECT_EQ(rect->RightCol(), c.right);
    // The row bounds are bookmarks, not numbers, so the table has to go to each of them before its
    // number can be compared.
    table->SetBookmark(rect->TopRow());
    EXPECT_EQ(CurrentNumber(), c.top);
    table->SetBookmark(rect->BottomRow());
    EXPECT_EQ(CurrentNumber(), c.bottom);
}

// In UpAndLeftOrdersTheBounds the anchor is column 2, record 6 and the other corner column 0,
// record 4, which gives columns 0 to 2 and records 4 to 6. BackOntoTheAnchor shrinks a real block
// to one cell, so the kind falls back to gstNon. In the last case the third step has no addSel:
// 1,7 becomes the new anchor and nothing of the block at 0,2 remains.
INSTANTIATE_TEST_SUITE_P(
    Steps, RectSelectTest,
    ::testing::Values(RectCase{"OneCellIsNoRectangle", {{1, 3, false}}, gstNon, 1, 1, 3, 3},
                      RectCase{"DownAndRight", {{0, 2, false}, {2, 5, true}}, gstRectangle, 0, 2, 2, 5},
                      RectCase{"UpAndLeftOrdersTheBounds", {{2, 6, false}, {0, 4, true}}, gstRectangle, 0, 2, 4, 6},
                      RectCase{"SameColumnOtherRecord", {{1, 2, false}, {1, 3, true}}, gstRectangle, 1, 1, 2, 3},
                      RectCase{"SameRecordOtherColumn", {{0, 2, false}, {1, 2, true}}, gstRectangle, 0, 1, 2, 2},
                      RectCase{"BackOntoTheAnchor", {{0, 2, false}, {2, 5, true}, {0, 2, true}}, gstNon, 0, 0, 2, 2},
                      RectCase{"WithoutAddSelStartsAgain", {{0, 2, false}, {2, 5, true}, {1, 7, false}, {1, 8, true}},
                               gstRectangle, 1, 1, 7, 8}));

TEST_F(SelectionTest, RectangleMembershipAndGridRect) {
    Open(100, 5);
    const Integer shown = grid->DataLink()->RecordCount();  // as many as the grid's window holds
    ASSERT_GE(shown, 5);
    // The anchor is the upper right corner and the second cell the lower left one, so the block is
    // columns 1 to 2, records 2 to 4.
    selection()->Rect()->Select(2, BookmarkOf(2), false);
    selection()->Rect()->Select(1, BookmarkOf(4), true);
    const Integer top = grid->TopDataOffset();
    // Two opposite corners and a cell on the left edge are inside. The others lie one step
    // outside: column 0 to the left, record 1 above, record 5 below. Column -1 must not count as
    // selected either.
    const struct {
        Integer col, record;
        bool selected;
    } cells[] = {{1, 2, true}, {2, 4, true}, {1, 3, true}, {0, 3, false}, {1, 1, false}, {2, 5, false}, {-1, 3, false}};
    for (auto c : cells)
        EXPECT_EQ(selection()->DataCellSelected(c.col, BookmarkOf(c.record)), c.selected) << c.col << "," << c.record;
    // Grid coordinates count the indicator as column 0, so data columns 1 and 2 become 2 and 3.
    // Record 1 stands in row top, so records 2 to 4 become rows top + 1 to top + 3.
    EXPECT_EQ(selection()->SelectionToGridRect(), (TCellRectEh{2, top + 1, 3, top + 3}));

    // Moves the lower corner past the last row on screen while the anchor stays at record 2. With
    // 5 rows shown the block would reach record 9, but the rectangle ends at row top + 4, the last
    // one shown.
    selection()->Rect()->Select(1, BookmarkOf(shown + 4), true);
    EXPECT_EQ(selection()->SelectionToGridRect(), (TCellRectEh{2, top + 1, 3, top + shown - 1}))
        << "cut to the shown rows";
    // A new block that lies wholly below the shown rows. Four times -1 stands for "no cells",
    // which cannot be mistaken for a real rectangle.
    selection()->Rect()->Select(0, BookmarkOf(shown + 2), false);
    selection()->Rect()->Select(0, BookmarkOf(shown + 4), true);
    EXPECT_EQ(selection()->SelectionToGridRect(), (TCellRectEh{-1, -1, -1, -1})) << "nothing of it is shown";
}

TEST_F(SelectionTest, RectangleBoundsNeedAnActiveDataset) {
    Open(3, 3);
    // A real two-cell-wide block is made first, so that the last check can show that closing
    // removed it.
    selection()->Rect()->Select(0, BookmarkOf(1), false);
    selection()->Rect()->Select(1, BookmarkOf(2), true);
    table->Close();
    // Turns the outcome of a call into text: the message of the grid's own exception, or "no
    // error". An exception of another type is not caught here and fails the test.
    auto message = [](const std::function<void()>& f) -> std::string {
        try {
            f();
        } catch (const EInvalidGridOperationEh& e) {
            return StringToUtf8(e.Message());
        }
        return "no error";
    };
    TDBGridEhSelectionRect* rect = selection()->Rect();
    // For BottomRow and DataCellSelected the exact message is part of the check; for the other
    // three bounds it is enough that the grid's exception is thrown.
    EXPECT_EQ(message([&] { rect->BottomRow(); }), "Error in TDBGridEhSelectionRect.GetBottomRow");
    EXPECT_EQ(message([&] { rect->DataCellSelected(0, TBookmark{}); }),
              "Error in function TDBGridEhSelectionRect.CellSelected");
    EXPECT_NE(message([&] { rect->TopRow(); }), "no error");
    EXPECT_NE(message([&] { rect->LeftCol(); }), "no error");
    EXPECT_NE(message([&] { rect->RightCol(); }), "no error");
    EXPECT_EQ(selection()->SelectionType(), gstNon) << "closing the dataset cleared the selection";
}

TEST_F(SelectionTest, ARectangleChangeRepaintsOnlyTheChangedStrip) {
    Open(10, 8);
    selection()->Rect()->Select(0, BookmarkOf(2), false);
    selection()->Rect()->Select(1, BookmarkOf(4), true);
    const TBookmark fifth = BookmarkOf(5);  // moving the dataset repaints the grid
    Application->ProcessMessages();
    // Empties the update region after the pending paints have run. Whatever GetUpdateRgn reports
    // later was therefore invalidated by the one Select call below.
    ValidateRect(grid->Handle(), nullptr);

    // The block grows from records 2 to 4 to records 2 to 5 in columns 0 and 1, so the strip to
    // repaint is just these two cells of record 5.
    selection()->Rect()->Select(1, fifth, true);
    // GetUpdateRgn copies into a region that must already exist, hence the empty one. The test
    // owns it and deletes it at the end.
    HRGN update = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(GetUpdateRgn(grid->Handle(), update, FALSE), NULLREGION);
    const Integer top = grid->TopDataOffset();
    // Client coordinates of the middle of a cell. Record 1 is in row top, hence top + record - 1.
    // The middle is used because invalidated areas may touch the borders of neighbouring cells.
    auto centre = [&](Integer dataCol, Integer record) {
        const TRect r = grid->CalcCellRect(grid->DataToRawColumn(dataCol), top + record - 1);
        return TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    };
    for (Integer record : {2, 3, 4})
        for (Integer col : {0, 1}) {
            const TPoint p = centre(col, record);
            EXPECT_FALSE(PtInRegion(update, p.X, p.Y)) << "unchanged cell " << col << "," << record;
        }
    for (Integer col : {0, 1}) {
        const TPoint p = centre(col, 5);
        EXPECT_TRUE(PtInRegion(update, p.X, p.Y)) << "new cell " << col;
    }
    // Column 2 of the same record is outside the block, so repainting the whole row would fail
    // here.
    const TPoint outside = centre(2, 5);
    EXPECT_FALSE(PtInRegion(update, outside.X, outside.Y));
    DeleteObject(update);
}

// --- columns --------------------------------------------------------------------------------

TEST_F(SelectionTest, ColumnSelectInvertAndShift) {
    OpenWithSixColumns(5, 5);
    TDBGridEhSelectionCols* cols = selection()->Columns();
    // Select with false replaces the selection, with true adds to it. Column 3 is chosen before
    // column 1 on purpose: the result must follow the column order, not the order of choosing.
    cols->Select(column(3), false);
    cols->Select(column(1), true);
    EXPECT_EQ(selectedColumns(), "1,3") << "kept in column order";
    EXPECT_EQ(selection()->SelectionType(), gstColumns);
    cols->Select(column(2), false);
    EXPECT_EQ(selectedColumns(), "2");

    // InvertSelect toggles one column and leaves the others alone: 4 joins 2, then both are taken
    // out again. With none left the kind must go back to gstNon instead of staying an empty
    // gstColumns.
    cols->InvertSelect(column(4));
    EXPECT_EQ(selectedColumns(), "2,4");
    cols->InvertSelect(column(4));
    cols->InvertSelect(column(2));
    EXPECT_EQ(selectedColumns(), "");
    EXPECT_EQ(selection()->SelectionType(), gstNon) << "the last column inverted away";
}

TEST_F(SelectionTest, ShiftBackOverTheAnchorRemovesOnlyWhatShiftAdded) {
    OpenWithSixColumns(5, 5);
    TDBGridEhSelectionCols* cols = selection()->Columns();
    cols->Select(column(0), false);
    cols->InvertSelect(column(3));  // Ctrl: anchor 3, column 0 chosen by hand
    // The steps run on the same selection, each measured from anchor 3. Shift to 5 adds 4 and 5.
    // Shift to 1 drops these two and adds 1 and 2, while column 0 stays because no Shift added it.
    // Shift to 4 drops 1 and 2 and adds 4; back on 3 only "0,3" is left, and Shift to 2 adds 2.
    const struct {
        Integer to;
        const char* expected;
    } steps[] = {{5, "0,3,4,5"}, {1, "0,1,2,3"}, {4, "0,3,4"}, {3, "0,3"}, {2, "0,2,3"}};
    for (auto step : steps) {
        cols->SelectShift(column(step.to));
        EXPECT_EQ(selectedColumns(), step.expected) << "Shift to " << step.to;
    }
    EXPECT_EQ(selection()->SelectionType(), gstColumns);
}

TEST_F(SelectionTest, ShiftFromADeselectedAnchorRemovesInsteadOfAdding) {
    OpenWithSixColumns(5, 5);
    TDBGridEhSelectionCols* cols = selection()->Columns();
    cols->Select(column(0), false);
    cols->SelectShift(column(5));
    ASSERT_EQ(selectedColumns(), "0,1,2,3,4,5");
    // The anchor is now column 2, and it is deselected, so the walk takes columns out. Shift to 4
    // removes 3 and 4 and leaves "0,1,5". Going back to 3 shortens the walk, and column 4 returns
    // because it was selected before the walk began.
    cols->InvertSelect(column(2));  // Ctrl takes the anchor's column out
    cols->SelectShift(column(4));
    EXPECT_EQ(selectedColumns(), "0,1,5");
    cols->SelectShift(column(3));
    EXPECT_EQ(selectedColumns(), "0,1,4,5") << "going back restores what this Shift walk removed";
}

TEST_F(SelectionTest, ShiftWithoutAnchorSelectsAndHiddenColumnsAreNotAdded) {
    OpenWithSixColumns(5, 5);
    column(2)->SetVisible(false);
    TDBGridEhSelectionCols* cols = selection()->Columns();
    // With no anchor yet, Shift selects just the given column, which then serves as the anchor.
    // The next walk covers 1 to 4 but leaves out hidden column 2, which still keeps its index.
    cols->SelectShift(column(1));
    EXPECT_EQ(selectedColumns(), "1");
    cols->SelectShift(column(4));
    EXPECT_EQ(selectedColumns(), "1,3,4");
}

TEST_F(SelectionTest, ColumnsSelectTheirTitleAndFooterCells) {
    OpenWithSixColumns(5, 5);
    selection()->Columns()->Select(column(1), false);
    selection()->Columns()->Select(column(4), true);
    // This is the bounding rectangle of the selected columns: data columns 1 and 4 are grid
    // columns 2 and 5. It also spans the unselected columns 2 and 3, so it can't tell whether one
    // cell is selected; IsDataCellSelected answers that below.
    EXPECT_EQ(selection()->SelectionToGridRect(), (TCellRectEh{2, 0, 5, grid->RowCount()}));
    const Integer top = grid->TopDataOffset();
    const TBookmark any = BookmarkOf(2);
    // The arguments are grid column, grid row, record bookmark and data column. A title belongs to
    // no record, so its bookmark is empty; data column -1 means the indicator.
    EXPECT_TRUE(grid->IsDataCellSelected(2, 0, TBookmark{}, 1)) << "title of a selected column";
    EXPECT_FALSE(grid->IsDataCellSelected(3, 0, TBookmark{}, 2));
    EXPECT_TRUE(grid->IsDataCellSelected(5, top + 1, any, 4));
    EXPECT_FALSE(grid->IsDataCellSelected(0, top + 1, any, -1)) << "the indicator is no column";
}

TEST_F(SelectionTest, RemovedColumnsLeaveTheSelection) {
    OpenWithSixColumns(5, 5);
    selection()->Columns()->Select(column(1), false);
    selection()->Columns()->Select(column(4), true);
    // Deleting the column object must also take it out of the selection. The columns behind it
    // move up by one, so the selected column 4 is now found at index 3.
    delete column(1);
    EXPECT_EQ(selection()->Columns()->Count(), 1);
    EXPECT_EQ(selection()->Columns()->Items(0), column(3));
    // The anchor was the column now at index 3, so Shift to 4 extends from there.
    selection()->Columns()->SelectShift(column(4));
    EXPECT_EQ(selectedColumns(), "3,4") << "no deleted column is read";
}

// --- records and everything -----------------------------------------------------------------

TEST_F(SelectionTest, IndicatorTitleTogglesBetweenNothingAndAll) {
    Open(5, 5);
    // Calls the mouse handler directly with cell 0,0, the indicator title, so no real mouse input
    // is needed.
    auto click = [&] { DBGridEhDefaultCenter()->IndicatorTitleMouseDown(grid, TGridCoord{0, 0}, mbLeft, {}, 2, 2); };
    click();
    EXPECT_EQ(selection()->SelectionType(), gstAll);
    EXPECT_TRUE(grid->IsDataCellSelected(0, 0, TBookmark{}, -1));
    click();
    EXPECT_EQ(selection()->SelectionType(), gstNon);
    GoTo(2);
    // Starts from a selected record instead of nothing. The click then only clears; selecting
    // everything would take another click.
    grid->SelectedRows()->SetCurrentRowSelected(true);
    click();
    EXPECT_EQ(selection()->SelectionType(), gstNon) << "a selection of another kind is cleared first";
    EXPECT_EQ(grid->SelectedRows()->Count(), 0);

    // Nothing is selected at this point, so the click would choose everything if gstAll were still
    // allowed.
    grid->SetAllowedSelections({gstRecordBookmarks});
    click();
    EXPECT_EQ(selection()->SelectionType(), gstNon) << "all is not allowed";
}

TEST_F(SelectionTest, AllowedKinds) {
    struct Case {
        bool multiSelect, rowSelect;
        TDBGridEhAllowedSelections allowed;
        TDBGridEhSelectionType kind;
        bool expected;
    };
    const TDBGridEhAllowedSelections every{gstRecordBookmarks, gstRectangle, gstColumns, gstAll};
    // gstNon is allowed even with multi-select off and an empty set. Without multi-select a listed
    // kind is still refused. Row select rules out rectangles and columns but keeps records and
    // all. The last case fails only because gstColumns is not in the set.
    const Case cases[] = {
        {false, false, {}, gstNon, true},           {false, false, every, gstAll, false},
        {true, false, every, gstRectangle, true},   {true, true, every, gstRectangle, false},
        {true, true, every, gstColumns, false},     {true, true, every, gstRecordBookmarks, true},
        {true, true, every, gstAll, true},          {true, false, {gstAll}, gstColumns, false},
    };
    for (const Case& c : cases) {
        // Both flags are taken out before the case's own are put in; otherwise those of the
        // previous case would carry over.
        TDBGridOptions options = grid->Options() - TDBGridOptions{dgMultiSelect, dgRowSelect};
        if (c.multiSelect) options.Include(dgMultiSelect);
        if (c.rowSelect) options.Include(dgRowSelect);
        grid->SetOptions(options);
        grid->SetAllowedSelections(c.allowed);
        EXPECT_EQ(grid->SelectionTypeAllowed(c.kind), c.expected) << c.multiSelect << c.rowSelect << c.kind;
    }
}

TEST_F(SelectionTest, NarrowingAllowedSelectionsClearsWideningKeeps) {
    Open(5, 5);
    selection()->Rect()->Select(0, BookmarkOf(1), false);
    selection()->Rect()->Select(1, BookmarkOf(3), true);
    // What counts is whether the kind now selected is still in the new set, not whether the set
    // changed. The block survives both sets that contain gstRectangle and is cleared by the one
    // that lacks it.
    grid->SetAllowedSelections({gstRectangle, gstAll});
    EXPECT_EQ(selection()->SelectionType(), gstRectangle) << "still allowed";
    grid->SetAllowedSelections({gstRectangle, gstAll, gstColumns});
    EXPECT_EQ(selection()->SelectionType(), gstRectangle) << "widening keeps";
    grid->SetAllowedSelections({gstRecordBookmarks});
    EXPECT_EQ(selection()->SelectionType(), gstNon);
}

TEST_F(SelectionTest, SelectedRecordsShowInTheIndicatorAndTheirCells) {
    Open(5, 5);
    GoTo(3);
    grid->SelectedRows()->SetCurrentRowSelected(true);
    const Integer top = grid->TopDataOffset();
    // Record 3 stands in row top + 2. Both its indicator cell and a data cell must count as
    // selected, while record 2, one row higher, must not.
    EXPECT_TRUE(grid->IsDataCellSelected(0, top + 2, BookmarkOf(3), -1));
    EXPECT_TRUE(grid->IsDataCellSelected(2, top + 2, BookmarkOf(3), 1));
    EXPECT_FALSE(grid->IsDataCellSelected(2, top + 1, BookmarkOf(2), 1));
    // The row decides here: even with the bookmark of a selected record, row 0 is not reported as
    // selected.
    EXPECT_FALSE(grid->IsDataCellSelected(0, 0, BookmarkOf(3), -1)) << "the indicator title is no data row";
    // A selected record covers the full width, from the indicator in column 0 to the last column,
    // and here just one row.
    EXPECT_EQ(selection()->SelectionToGridRect(), (TCellRectEh{0, top + 2, grid->ColCount() - 1, top + 2}));
}

TEST_F(SelectionTest, ClearEndsAtNoneAndSelectAllOnlyOnce) {
    Open(5, 5);
    selection()->SelectAll();
    // The first SelectAll has already raised the counter, so it starts again for the second call,
    // which must not notify.
    changes = 0;
    selection()->SelectAll();
    EXPECT_EQ(changes, 0) << "already all";
    selection()->Clear();
    EXPECT_EQ(selection()->SelectionType(), gstNon);

    // Two records are selected one by one first, to show that SelectAll replaces a selection of
    // another kind instead of keeping both.
    GoTo(1);
    grid->SelectedRows()->SetCurrentRowSelected(true);
    GoTo(2);
    grid->SelectedRows()->SetCurrentRowSelected(true);
    selection()->SelectAll();
    EXPECT_EQ(selection()->SelectionType(), gstAll);
    EXPECT_EQ(grid->SelectedRows()->Count(), 0) << "the records gave way to all";
}

TEST_F(SelectionTest, DeletedRecordsDropOutOnRefresh) {
    Open(5, 5);
    for (Integer n : {2, 4}) {
        GoTo(n);
        grid->SelectedRows()->SetCurrentRowSelected(true);
    }
    GoTo(4);
    table->Delete();
    // Asked before Refresh, when record 4 is gone from the table but the selection has not been
    // checked yet. The question is about record 1, which was never selected.
    EXPECT_FALSE(grid->IsDataCellSelected(1, grid->TopDataOffset(), BookmarkOf(1), 0)) << "asking is safe";
    selection()->Refresh();
    EXPECT_EQ(selectedRecords(), "2");
    // Deletes the last selected record too. After Refresh an empty record list must also mean the
    // kind gstNon.
    GoTo(2);
    table->Delete();
    selection()->Refresh();
    EXPECT_EQ(selection()->SelectionType(), gstNon);
}

// A table that finds out whether a bookmark is valid by going to it, as some server
// cursors do: its cursor is left on the last bookmark asked about.
class TSeekingTableEh : public TVirtualTable {
public:
    using TVirtualTable::TVirtualTable;
    // The base class decides, and its answer is returned unchanged. The only difference is the
    // moved cursor, and a bookmark that is not valid leaves it where it was.
    bool BookmarkValid(const TBookmark& Bookmark) override {
        const bool valid = TVirtualTable::BookmarkValid(Bookmark);
        if (valid) InternalGotoBookmark(Bookmark);
        return valid;
    }
};

// Checking the selected records may leave the dataset's cursor elsewhere; what acts on
// the current record afterwards (here a delete) still acts on that one.
TEST_F(SelectionTest, RefreshLeavesTheCursorOnTheCurrentRecord) {
    // The new table gets its fields and is attached to the source before Open, so the records
    // selected below are bookmarks of this table.
    table = new TSeekingTableEh(form);
    table->AddField(u"ID", ftInteger);
    table->AddField(u"NAME", ftString, 20);
    table->AddField(u"AMOUNT", ftFloat);
    source->SetDataSet(table);
    Open(5, 5);
    for (Integer n : {2, 4}) {
        GoTo(n);
        grid->SelectedRows()->SetCurrentRowSelected(true);
    }
    // Record 3 is not selected and lies between the two that are. Checking 2 and 4 moves the
    // cursor away from it, so Refresh has to bring it back.
    GoTo(3);
    selection()->Refresh();
    EXPECT_EQ(CurrentNumber(), 3);
    // The delete shows which record the table really acts on. Had the cursor stayed on record 4,
    // "1235" would be left instead of "1245".
    table->Delete();
    std::string left;
    for (table->First(); !table->Eof(); table->Next()) left += std::to_string(CurrentNumber());
    EXPECT_EQ(left, "1245") << "the current record is the one deleted";
}

TEST_F(SelectionTest, SelectedRecordsStayFoundAfterTheTableIsSorted) {
    Open(10, 10);
    for (Integer n : {2, 5, 6, 9}) {
        GoTo(n);
        grid->SelectedRows()->SetCurrentRowSelected(true);
    }
    // The bookmarks are collected before the sort, so the lookups below check that those taken in
    // the old order are still recognised in the new one. The unselected ones guard against false
    // matches.
    std::vector<TBookmark> selected, unselected;
    for (Integer n : {2, 5, 6, 9}) selected.push_back(BookmarkOf(n));
    for (Integer n : {1, 3, 4, 7, 8, 10}) unselected.push_back(BookmarkOf(n));
    table->SetIndexFieldNames(u"ID DESC");
    for (const TBookmark& bookmark : selected) EXPECT_GE(grid->SelectedRows()->IndexOf(bookmark), 0);
    for (const TBookmark& bookmark : unselected) EXPECT_LT(grid->SelectedRows()->IndexOf(bookmark), 0);
    // Each neighbouring pair must compare as strictly smaller, which proves both that the list
    // follows the table's present order and that no record is in it twice.
    for (Integer i = 1; i < grid->SelectedRows()->Count(); ++i)
        EXPECT_LT(DataSetCompareBookmarks(table, grid->SelectedRows()->GetItem(i - 1),
                                          grid->SelectedRows()->GetItem(i)), 0);
    EXPECT_EQ(selectedRecords(), "9,6,5,2") << "in the table's new order";
}

// --- walks ----------------------------------------------------------------------------------

TEST_F(SelectionTest, RowWalkSelectsAndUnselectsBackTowardsTheAnchor) {
    Open(10, 10);
    // The walk starts at record 4, its anchor. Three down marks 4 to 7; two up stops at 5 and
    // unmarks 6 and 7; three up stops at 2, unmarks 5 and marks 3 and 2. The anchor itself stays
    // marked throughout.
    GoTo(4);
    grid->MoveAndSelectRows(3, true);
    EXPECT_EQ(selectedRecords(), "4,5,6,7");
    grid->MoveAndSelectRows(-2, true);
    EXPECT_EQ(selectedRecords(), "4,5") << "back towards the anchor unmarks";
    EXPECT_EQ(CurrentNumber(), 5);
    grid->MoveAndSelectRows(-3, true);
    EXPECT_EQ(selectedRecords(), "2,3,4") << "past the anchor marks the other side";
    grid->MoveAndSelectRows(-100, true);
    EXPECT_EQ(selectedRecords(), "1,2,3,4") << "to the first record and no further";
    EXPECT_EQ(CurrentNumber(), 1);
}

TEST_F(SelectionTest, AntiSelectionWalkInvertsFromTheAnchorsState) {
    Open(10, 10);
    for (Integer n : {3, 4, 5, 6}) {
        GoTo(n);
        grid->SelectedRows()->SetCurrentRowSelected(true);
    }
    GoTo(4);
    // Ends any walk still going on, so the next one takes the current record 4 as its anchor
    // together with that record's state at the time.
    grid->EndSelectionWalk();
    grid->SetAntiSelection(true);
    // Record 4 is selected, so two steps down unselect 4, 5 and 6 and leave only 3. One step back
    // to 5 takes record 6 out of the walk, and it is selected again.
    grid->MoveAndSelectRows(2, true);
    EXPECT_EQ(selectedRecords(), "3") << "the anchor was selected: the walk unselects";
    grid->MoveAndSelectRows(-1, true);
    EXPECT_EQ(selectedRecords(), "3,6") << "back towards the anchor restores the anchor's earlier state";
}

// Ctrl+Shift+End on a grid of whole records walks record by record under the grid's paint
// lock: the window's pixels must not be scrolled at each step (a mark drawn into a row
// stays put until the one repaint at the end; each scroll would lift it by a row), the records from the start to the last
// one are selected, and the screen afterwards is what a fresh paint shows.
TEST_F(SelectionTest, CtrlShiftEndSelectsToTheEndWithoutScrollingTheWindowAtEachStep) {
    Open(40, 10);
    grid->SetAllowedSelections({gstRecordBookmarks, gstAll});
    GoTo(3);
    grid->SetFocus();
    Pump();
    const Integer shown = grid->DataLink()->RecordCount();
    // If the rows on screen reached record 40, the walk would not have to scroll and the check of
    // the mark would prove nothing.
    ASSERT_LT(shown + 3, 40) << "the walk must pass the rows on screen";
    // The second to last row shown. The mark goes a few pixels inside its upper left corner.
    const TRect markedRow = grid->CalcCellRect(1, grid->TopDataOffset() + shown - 2);
    const TPoint marked{markedRow.Left + 4, markedRow.Top + 2};
    const COLORREF mark = RGB(1, 254, 3);
    // Distance from one row to the next: the cell's height plus one pixel for the line between
    // rows. It turns a shift in pixels into a number of rows.
    const Integer rowStep = markedRow.Height() + 1;
    DrawGridMark(grid, marked, mark);
    ASSERT_EQ(GridMarkRowsUp(form, grid, marked, mark, rowStep), 0) << "the mark is on the screen";

    // WM_KEYDOWN for End carries no modifiers, so Ctrl and Shift must be down in the keyboard
    // state before it is sent.
    InjectKey(VK_CONTROL, true);
    InjectKey(VK_SHIFT, true);
    Pump();
    grid->Perform(WM_KEYDOWN, VK_END, 0);  // handled at once, before any paint
    EXPECT_EQ(GridMarkRowsUp(form, grid, marked, mark, rowStep), 0)
        << "rows the window was scrolled during the locked walk (-1: out of sight)";
    // The keys are released again, or they would still count as held in the input that follows.
    // The Pump after this lets the pending paint run.
    InjectKey(VK_SHIFT, false);
    InjectKey(VK_CONTROL, false);
    Pump();

    std::string expected;
    for (Integer n = 3; n <= 40; ++n) expected += (n > 3 ? "," : "") + std::to_string(n);
    EXPECT_EQ(selectedRecords(), expected);
    EXPECT_EQ(CurrentNumber(), 40);
    // The picture must be taken before Invalidate, which forces a full paint to compare it with. A
    // row left stale by the walk would differ between the two.
    const std::vector<DWORD> after = GridClientPixels(form, grid);
    EXPECT_EQ(GridMarkRowsUp(form, grid, marked, mark, rowStep), -1) << "the grid was painted again at the end";
    grid->Invalidate();
    Pump();
    EXPECT_TRUE(after == GridClientPixels(form, grid)) << "the screen after the walk is the grid's own picture";
}

TEST_F(SelectionTest, WalkingWithoutSelectingOnlyMoves) {
    Open(10, 10);
    grid->SetAllowedSelections({gstRectangle, gstAll});
    GoTo(2);
    // Asks for selecting, but records are not among the allowed kinds. The move from 2 to 5 still
    // takes place.
    grid->MoveAndSelectRows(3, true);
    EXPECT_EQ(CurrentNumber(), 5);
    EXPECT_EQ(grid->SelectedRows()->Count(), 0) << "records may not be selected";
}

TEST_F(SelectionTest, RectangleWalkExtendsFromTheCurrentCell) {
    Open(10, 10);
    GoTo(3);
    grid->SetSelectedIndex(1);
    // The current cell, column 1 of record 3, becomes the anchor, and two steps down give records
    // 3 to 5 in that one column.
    grid->MoveAndSelectRect(2);
    EXPECT_EQ(selection()->SelectionType(), gstRectangle);
    EXPECT_TRUE(selection()->DataCellSelected(1, BookmarkOf(3)));
    EXPECT_TRUE(selection()->DataCellSelected(1, BookmarkOf(5)));
    EXPECT_FALSE(selection()->DataCellSelected(1, BookmarkOf(6)));
    EXPECT_FALSE(selection()->DataCellSelected(0, BookmarkOf(4)));
    // Four up from record 5 is record 1. The block turns over the anchor and now covers records 1
    // to 3 instead of growing to 1 to 5.
    grid->MoveAndSelectRect(-4);
    table->SetBookmark(selection()->Rect()->TopRow());
    EXPECT_EQ(CurrentNumber(), 1) << "the anchor stays at record 3, the corner moved up";
    table->SetBookmark(selection()->Rect()->BottomRow());
    EXPECT_EQ(CurrentNumber(), 3);
}

// --- auto-scroll ----------------------------------------------------------------------------

TEST_F(SelectionTest, AutoScrollIntervalsFollowTheDistance) {
    Open(40, 10);
    TGridMetricsEh metrics;
    grid->CalcDrawInfo(metrics);
    const Integer bottom = metrics.Vert.ScrollEnd, top = metrics.Vert.FixedEnd;
    const Integer midX = (metrics.Horz.FixedEnd + metrics.Horz.ScrollEnd) / 2;
    const Integer midY = (top + bottom) / 2;
    struct Case {
        TDBGridEhState state;
        TPoint mouse;
        Integer interval;  // -1: stopped
    };
    // Rows lose 15 per pixel outside, and the bottom edge itself counts as one pixel out: bottom +
    // 9 is 10 out, 200 - 150 = 50. Above the rows, top - 4 is 4 out and gives 140. At bottom + 30
    // the result would be 200 - 465, so it is held at 0. Columns lose 10 per pixel, and there the
    // right edge counts as 0: 7 out gives 130.
    const Case cases[] = {
        {dgsRowSelecting, {midX, bottom + 9}, 200 - 15 * 10},
        {dgsRowSelecting, {midX, top - 4}, 200 - 15 * 4},
        {dgsRectSelecting, {midX, bottom + 30}, 0},
        {dgsRowSelecting, {midX, midY}, -1},
        {dgsColSelecting, {metrics.Horz.ScrollEnd + 7, midY}, 200 - 10 * 7},
        {dgsColSelecting, {metrics.Horz.FixedEnd - 3, midY}, 200 - 10 * 3},
    };
    for (const Case& c : cases) {
        // TimerScrollAt may move the current record, so each case starts again from record 5.
        GoTo(5);
        grid->SetDBGridEhState(c.state);
        // Column scrolling extends a column selection, so one column is selected to start from.
        if (c.state == dgsColSelecting) selection()->Columns()->Select(grid->Columns()->Items(0), false);
        grid->TimerScrollAt(c.mouse, true);
        EXPECT_EQ(grid->TimerInterval(), c.interval) << c.state << " at " << c.mouse.X << "," << c.mouse.Y;
        // An interval of 0 is still a running timer; only -1 means stopped.
        EXPECT_EQ(grid->TimerActive(), c.interval >= 0);
        grid->StopGridTimer();
    }
}

TEST_F(SelectionTest, AutoScrollBelowTheRowsWalksAndSelects) {
    Open(40, 10);
    TGridMetricsEh metrics;
    grid->CalcDrawInfo(metrics);
    GoTo(5);
    grid->SetDBGridEhState(dgsRowSelecting);
    // True stands for a held mouse button: the three records passed are selected along with record
    // 5, where the walk began.
    grid->TimerScrollAt(TPoint{metrics.Horz.FixedEnd + 5, metrics.Vert.ScrollEnd + 17}, true);
    EXPECT_EQ(CurrentNumber(), 8) << "18 pixels out: three records a tick";
    EXPECT_EQ(selectedRecords(), "5,6,7,8");
    // 101 pixels out, yet the step is held at eight records: 8 + 8 = 16. The table has 40 records,
    // so its end does not limit the step.
    grid->TimerScrollAt(TPoint{metrics.Horz.FixedEnd + 5, metrics.Vert.ScrollEnd + 100}, false);
    EXPECT_EQ(CurrentNumber(), 16) << "at most eight records a tick";
    EXPECT_EQ(selectedRecords(), "5,6,7,8") << "without the button it only moves";
    grid->StopGridTimer();
}

TEST_F(SelectionTest, TimerOneTicksTheAutoScroll) {
    Open(40, 10);
    TGridMetricsEh metrics;
    grid->CalcDrawInfo(metrics);
    GoTo(5);
    grid->SetDBGridEhState(dgsRowSelecting);
    grid->StartGridTimer(60);
    // The tick takes the mouse position from the system, so the real cursor is moved, in screen
    // coordinates, to a point below the rows.
    SetCursorPos(grid->ClientToScreen(TPoint{metrics.Horz.FixedEnd + 5, metrics.Vert.ScrollEnd + 40}).X,
                 grid->ClientToScreen(TPoint{metrics.Horz.FixedEnd + 5, metrics.Vert.ScrollEnd + 40}).Y);
    // The clock is moved 70 on, past the interval of 60, so the timer is due when the messages are
    // processed, without real waiting.
    AdvanceTestClock(70);
    Application->ProcessMessages();
    EXPECT_GT(CurrentNumber(), 5) << "the tick walked down";
    EXPECT_EQ(grid->TimerInterval(), 0) << "41 pixels out: 200 - 15 x 41 is below 0";
    // With the interval at 0 the timer would go on ticking, so it is stopped before the test ends.
    grid->StopGridTimer();
}

}  // namespace
