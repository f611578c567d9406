// The data grid's mouse over records, driven as a user drives it on the test clock:
// presses that move the record and column, right clicks and the rectangle selection,
// Shift-clicks in the indicator, check-box cells, live column sizing, fitting a column by
// a double click on its title border and a row height set by dragging.
#include "DBGridEhGridFixture.h"
#include "GridTitleDragSupport.h"

#include "platform/ui/ExtCtrls.h"
#include "platform/win/Cursors.h"
#include "platform/win/Input.h"

namespace {

// Points passed to the helpers are grid client coordinates, and Button alone turns them into
// screen coordinates for injection. Click, DoubleClick and Drag are built from Button, which pumps
// messages after each event, so the grid has handled a press before the next input or check.
class DBGridEhMouseTest : public DBGridEhGridFixture {
protected:
    void Focus() {
        grid->SetFocus();
        // The focus messages are handled here, so the first press of a test meets a grid that
        // already has the focus.
        Pump();
    }
    TPoint Screen(TPoint p) { return grid->ClientToScreen(p); }
    // The middle of the cell of data column DataCol (-1: the indicator) and record row Row
    // (0 = the first shown record).
    TPoint CellCenter(Integer DataCol, Integer Row) {
        // Row counts shown rows from 0 and TopDataOffset skips the rows above the data. In an
        // unscrolled grid record n is therefore Row n - 1.
        const TRect r = grid->CalcCellRect(grid->DataToRawColumn(DataCol), grid->TopDataOffset() + Row);
        return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    }
    void Button(WORD Which, bool Down, TPoint p) {
        // The mouse travels to the point before the button changes, so the grid sees a move there
        // first, as with a real mouse.
        InjectMouseMove(Screen(p));
        InjectMouseButton(Which, Down, Screen(p));
        Pump();
    }
    void Click(TPoint p, WORD Which = VK_LBUTTON) {
        // Moving the clock on first keeps this press from pairing with an earlier click on the
        // same cell and being taken for a double click.
        AdvanceTestClock(1000);
        Button(Which, true, p);
        Button(Which, false, p);
    }
    void DoubleClick(TPoint p) {
        // The clock moves only before the first press. Both clicks of the loop then fall at the
        // same test time and count as one double click, separate from whatever was clicked before.
        AdvanceTestClock(1000);
        for (int i = 0; i < 2; ++i) {
            Button(VK_LBUTTON, true, p);
            Button(VK_LBUTTON, false, p);
        }
    }
    void Drag(TPoint From, TPoint To) {
        AdvanceTestClock(1000);
        Button(VK_LBUTTON, true, From);
        // The move is pumped while the button is still down, so the grid tracks the drag before
        // the release arrives. One move covers the whole distance; there are no points in between.
        InjectMouseMove(Screen(To));
        Pump();
        Button(VK_LBUTTON, false, To);
    }
    // The x of the right border of a data column's title.
    Integer BorderX(Integer DataCol) { return grid->CalcCellRect(grid->DataToRawColumn(DataCol), 0).Right; }
    // Half the height serves as a client y because the title is row 0 and starts at the top of the
    // client area. With a title 20 pixels high the result is 10.
    Integer TitleMiddleY() { return grid->CalcCellRect(1, 0).Height() / 2; }
};

TEST_F(DBGridEhMouseTest, APressMovesToTheRecordAndColumnUnderIt) {
    Open(10, 10);
    Focus();
    // Row 4 is the fifth shown row, hence record 5. The second click goes back up and to the left,
    // so both directions of both moves are covered.
    Click(CellCenter(2, 4));
    EXPECT_EQ(CurrentNumber(), 5);
    EXPECT_EQ(grid->SelectedIndex(), 2);
    Click(CellCenter(0, 1));
    EXPECT_EQ(CurrentNumber(), 2);
    EXPECT_EQ(grid->SelectedIndex(), 0);
}

TEST_F(DBGridEhMouseTest, ARightClickKeepsARectangleItLiesInAndClearsItOutside) {
    Open(10, 10);
    grid->SetOptions(grid->Options() + TDBGridOptions{dgMultiSelect});
    Focus();
    // The drag spans columns 0 to 1 and rows 1 to 3, which are records 2 to 4. The check on column
    // 1 and record 4 tests the far corner of that block.
    Drag(CellCenter(0, 1), CellCenter(1, 3));
    ASSERT_EQ(grid->Selection()->SelectionType(), gstRectangle);
    EXPECT_TRUE(grid->Selection()->Rect()->DataCellSelected(1, BookmarkOf(4)));
    Click(CellCenter(1, 2), VK_RBUTTON);
    EXPECT_EQ(grid->Selection()->SelectionType(), gstRectangle) << "the click lies inside";
    // Column 2 and record 7 both lie outside the block, whereas the click before it hit column 1
    // and record 3, inside it.
    Click(CellCenter(2, 6), VK_RBUTTON);
    EXPECT_EQ(grid->Selection()->SelectionType(), gstNon) << "the click lies outside";
}

// A right click that lands in any kind of selection keeps it (the context menu acts on
// it); the record under the mouse still becomes the current one.
TEST_F(DBGridEhMouseTest, ARightClickInsideAnySelectionKeepsIt) {
    // Each case names the selection to build, the cell to right-click and whether the selection
    // must survive. The column is a data column index and the number a record number counted from
    // 1.
    struct Case {
        const char* what;
        TDBGridEhSelectionType kind;
        Integer column;
        Integer number;  // the record clicked
        bool kept;
    };
    const Case cases[] = {
        {"all, on another record", gstAll, 1, 7, true},
        {"selected records, on a selected one", gstRecordBookmarks, 2, 5, true},
        {"selected records, on another one", gstRecordBookmarks, 2, 8, false},
        {"selected column, in it", gstColumns, 1, 6, true},
        {"selected column, outside it", gstColumns, 0, 6, false},
    };
    Open(10, 10);
    grid->SetOptions(grid->Options() + TDBGridOptions{dgMultiSelect});
    Focus();
    for (const Case& c : cases) {
        // All cases share one grid, so the selection and the position left by the previous case
        // are reset first.
        grid->Selection()->Clear();
        GoTo(1);
        if (c.kind == gstAll) grid->Selection()->SelectAll();
        if (c.kind == gstRecordBookmarks)
            for (Integer n : {3, 5}) {
                // SetCurrentRowSelected works on the current record, so each record has to be
                // visited to be selected. The selection ends up holding records 3 and 5.
                GoTo(n);
                grid->SelectedRows()->SetCurrentRowSelected(true);
            }
        if (c.kind == gstColumns) grid->Selection()->Columns()->Select(grid->Columns()->Items(1), false);
        // Every case clicks a record other than 1. Starting from record 1 makes the later check of
        // the current record prove that the right click really moved it.
        GoTo(1);
        // Building the selection moved the current record several times; this stops the test if
        // that already changed the kind of selection.
        ASSERT_EQ(grid->Selection()->SelectionType(), c.kind) << c.what;
        Click(CellCenter(c.column, c.number - 1), VK_RBUTTON);
        EXPECT_EQ(CurrentNumber(), c.number) << c.what;
        EXPECT_EQ(grid->Selection()->SelectionType(), c.kept ? c.kind : gstNon) << c.what;
        // The kind alone would still match if the click had replaced the two records by the one
        // under the mouse, so the count is checked as well.
        if (c.kind == gstRecordBookmarks && c.kept) {
            EXPECT_EQ(grid->SelectedRows()->Count(), 2) << c.what;
        }
    }
}

TEST_F(DBGridEhMouseTest, ShiftClickInTheIndicatorExtendsFromTheCurrentRecord) {
    Open(10, 10);
    grid->SetOptions(grid->Options() + TDBGridOptions{dgMultiSelect});
    GoTo(3);
    Focus();
    // Shift stays down through both the press and the release of the click, and is let go only
    // afterwards.
    InjectKey(VK_SHIFT, true);
    // Row 5 is record 6. No earlier press set an anchor, so the range runs from the current record
    // 3 to 6.
    Click(CellCenter(-1, 5));
    InjectKey(VK_SHIFT, false);
    Pump();
    std::vector<Integer> selected;
    // Going through the records by number gives an ascending list, whatever order the grid keeps
    // its bookmarks in. IndexOf is negative for a record that is not selected.
    for (Integer n = 1; n <= 10; ++n)
        if (grid->SelectedRows()->IndexOf(BookmarkOf(n)) >= 0) selected.push_back(n);
    EXPECT_EQ(selected, (std::vector<Integer>{3, 4, 5, 6}));
    EXPECT_EQ(CurrentNumber(), 6);
}

// A press in the indicator, then Shift+presses: the walk keeps the first press's anchor.
TEST_F(DBGridEhMouseTest, ShiftClicksInTheIndicatorExtendFromTheEarlierPress) {
    // All numbers are record numbers. The selected list must be ascending to match the way the
    // result is collected, and shiftClicks must not be empty because its last entry is the
    // expected current record.
    struct Case {
        Integer first;
        std::vector<Integer> shiftClicks;
        std::vector<Integer> selected;
    };
    const Case cases[] = {
        {2, {5}, {2, 3, 4, 5}},
        {6, {3}, {3, 4, 5, 6}},
    };
    Open(10, 10);
    grid->SetOptions(grid->Options() + TDBGridOptions{dgMultiSelect});
    Focus();
    for (const Case& c : cases) {
        grid->SelectedRows()->Clear();
        // The current record is put away from both ends of the range. Were the range to start at
        // record 1 instead of the first press, the first case would give 1 to 5 and not 2 to 5.
        GoTo(1);
        Click(CellCenter(-1, c.first - 1));
        for (Integer row : c.shiftClicks) {
            InjectKey(VK_SHIFT, true);
            Click(CellCenter(-1, row - 1));
            InjectKey(VK_SHIFT, false);
        }
        Pump();
        std::vector<Integer> selected;
        for (Integer n = 1; n <= 10; ++n)
            if (grid->SelectedRows()->IndexOf(BookmarkOf(n)) >= 0) selected.push_back(n);
        EXPECT_EQ(selected, c.selected) << "first press on " << c.first;
        EXPECT_EQ(CurrentNumber(), c.shiftClicks.back());
    }
}

TEST_F(DBGridEhMouseTest, ACheckBoxTogglesOnReleaseOrOnADoubleClickWithDblClickNextVal) {
    // FLAG comes after the three fields the table already has, so it is data column 3, as the four
    // values of each appended record show.
    table->AddField(u"FLAG", ftBoolean);
    table->Open();
    for (Integer i = 1; i <= 3; ++i) table->AppendRecord({i, u"r", 1.0, false});
    table->First();
    grid->SetDataSource(source);
    Focus();
    TField* flag = table->FieldByName(u"FLAG");
    // The table stands on record 1, so this one click has to move to record 2 and toggle its box
    // as well. The field is read from the current record, so the value check depends on that move.
    Click(CellCenter(3, 1));
    EXPECT_EQ(CurrentNumber(), 2);
    EXPECT_TRUE(flag->AsBoolean()) << "a single click toggles on release";
    Click(CellCenter(3, 1));
    EXPECT_FALSE(flag->AsBoolean());

    grid->Columns()->Items(3)->SetDblClickNextVal(true);
    Click(CellCenter(3, 1));
    EXPECT_FALSE(flag->AsBoolean()) << "with DblClickNextVal a single click does not";
    // The value goes from false to true. Had each of the two clicks toggled it, it would be false
    // again.
    DoubleClick(CellCenter(3, 1));
    EXPECT_TRUE(flag->AsBoolean()) << "a double click steps once";
}

TEST_F(DBGridEhMouseTest, TracedSizingFollowsTheMouseAndFiresNoMouseUp) {
    Open(5, 5);
    grid->SetOptionsEh(grid->OptionsEh() + TDBGridEhOptions{dghTraceColSizing});
    Focus();
    Integer ups = 0;
    // The handler counts calls through a reference to the local counter, so a release that ends
    // the sizing and still reached the event would show as 1.
    grid->SetOnMouseUp([&](TObject*, TMouseButton, TShiftState, Integer, Integer) { ++ups; });
    TColumnEh* column = grid->Columns()->Items(0);
    const Integer start = column->Width();
    // The border point is taken before the sizing starts, because the border moves with the width.
    // The later points are measured from this fixed start.
    const TPoint border{BorderX(0), TitleMiddleY()};
    AdvanceTestClock(1000);
    // The gesture is spelled out instead of using Drag because the width must be read between the
    // move and the release.
    Button(VK_LBUTTON, true, border);
    InjectMouseMove(Screen({border.X + 30, border.Y}));
    Pump();
    EXPECT_EQ(column->Width(), start + 30) << "the width follows while the button is down";
    Button(VK_LBUTTON, false, {border.X + 30, border.Y});
    EXPECT_EQ(column->Width(), start + 30);
    EXPECT_EQ(ups, 0);
    EXPECT_EQ(grid->GridState(), gsNormal);
}

TEST_F(DBGridEhMouseTest, ADoubleClickOnATitleBorderFitsTheColumnWithoutOnDblClick) {
    Open(5, 5);
    grid->SetOptionsEh(grid->OptionsEh() + TDBGridEhOptions{dghDblClickOptimizeColWidth});
    Focus();
    Integer dblClicks = 0;
    grid->SetOnDblClick([&](TObject*) { ++dblClicks; });
    TColumnEh* column = grid->Columns()->Items(1);
    // A width of 200 is far from the fitted one, so the double click has to change it. The border
    // is looked up after this, at its new place.
    column->SetWidth(200);
    // The text is measured with the column's own font; otherwise the widths would depend on the
    // font the canvas was last left with.
    grid->Canvas()->Font()->Assign(column->Font());
    // The wider of a cell text and the title decides, plus 4 pixels. If row5 took 26 pixels and
    // NAME 34, the column would become 38 wide.
    const Integer expected = std::max(grid->Canvas()->TextWidth(u"row5"), grid->Canvas()->TextWidth(u"NAME")) + 4;
    DoubleClick({BorderX(1), TitleMiddleY()});
    EXPECT_EQ(column->Width(), expected);
    EXPECT_EQ(dblClicks, 0);
}

TEST_F(DBGridEhMouseTest, ARowSizedWithTheMouseBecomesTheRowHeight) {
    Open(5, 5);
    grid->SetRowSizingAllowed(true);
    grid->SetOptions(grid->Options() + TDBGridOptions{dgIndicator});
    Focus();
    // Raw column 0 is the indicator, and the bottom edge of its first data cell is the border to
    // drag. Both drag points come from this rectangle, so they lie exactly 12 pixels apart.
    const TRect row = grid->CalcCellRect(0, grid->TopDataOffset());
    const Integer before = grid->GetRowHeights(grid->TopDataOffset());
    Drag({row.Left + 3, row.Bottom}, {row.Left + 3, row.Bottom + 12});
    EXPECT_EQ(grid->RowHeight(), before + 12);
    // The dragged height is held in pixels by RowHeight, with no height in text lines beside it.
    EXPECT_EQ(grid->RowLines(), 0);
    EXPECT_EQ(grid->GetRowHeights(grid->TopDataOffset() + 2), grid->GetRowHeights(grid->TopDataOffset()))
        << "every data row takes the height";
}

TEST_F(DBGridEhMouseTest, ATitleDraggedSidewaysAlongTheTitleRowMovesItsColumn) {
    // from and to are data column positions before the drag, and order lists the field names after
    // it. Dragging 0 to 2 turns ID,NAME,AMOUNT into NAME,AMOUNT,ID.
    struct Case {
        const char* what;
        bool titleButton;
        Integer from, to;
        const char* order;
    };
    const Case cases[] = {
        {"a plain title to the right", false, 0, 2, "NAME,AMOUNT,ID"},
        {"a plain title to the left", false, 2, 0, "AMOUNT,ID,NAME"},
        {"a title button to the right", true, 0, 2, "NAME,AMOUNT,ID"},
        {"a title button to the left", true, 2, 1, "ID,AMOUNT,NAME"},
    };
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The framework has already run SetUp for the first case. Later ones rebuild the fixture,
        // since the previous drag left the columns in another order.
        if (!first) TearDown(), SetUp();
        first = false;
        Open(5, 5);
        // Sort marking is switched on along with column moving, so a drag wrongly handled as a
        // title click would leave a sort marker for the last check to find.
        grid->SetOptionsEh(grid->OptionsEh() + TDBGridEhOptions{dghColumnMove, dghAutoSortMarking});
        for (Integer i = 0; i < 3; ++i) grid->Columns()->Items(i)->Title()->SetTitleButton(c.titleButton);
        Focus();
        DragTitleAlongTitleRow(grid, c.from, c.to);
        String order;
        for (Integer i = 0; i < grid->Columns()->Count(); ++i)
            order += (i ? u"," : u"") + grid->Columns()->Items(i)->FieldName();
        // The expected order is plain ASCII and is widened character by character to the grid's
        // string type.
        EXPECT_EQ(order, String(c.order, c.order + strlen(c.order)));
        for (Integer i = 0; i < grid->Columns()->Count(); ++i)
            EXPECT_EQ(grid->Columns()->Items(i)->Title()->SortMarker(), smNoneEh) << "a move sorts nothing";
    }
}

}  // namespace

namespace {

// A window laid over the grid (an editor, a drop-down, any child) asks the grid first
// about the cursor, with its own handle in the message. The grid's sizing and selection
// cursors belong to the grid's own cells: over the child, after the mouse left a title
// border or over a data row's indicator, the child's arrow shows.
TEST_F(DBGridEhMouseTest, AChildWindowOverTheGridKeepsItsOwnCursor) {
    Open(10, 10);
    grid->SetOptions(grid->Options() + TDBGridOptions{dgMultiSelect, dgColumnResize});
    Focus();
    // This is the indicator cell of the third data row, which the second case covers with the
    // child.
    const TRect indicator = grid->CalcCellRect(0, grid->TopDataOffset() + 2);
    struct Case {
        const char* what;
        TPoint before;  // where the mouse was over the grid itself
        TRect child;    // where the child lies over the grid
    };
    const Case cases[] = {
        {"after a title border", {BorderX(0), TitleMiddleY()}, grid->CalcCellRect(2, grid->TopDataOffset() + 4)},
        {"over a data row's indicator", CellCenter(0, 6), indicator},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* child = new TPanel(form);
        // The panel takes exactly the cell's rectangle and becomes a child of the grid, so its
        // coordinates are the grid's client coordinates.
        child->SetBounds(c.child.Left, c.child.Top, c.child.Width(), c.child.Height());
        child->SetParent(grid);
        Pump();
        // The mouse first rests on the grid's own point, so the grid has a sizing or selection
        // cursor in mind when the mouse reaches the child.
        InjectMouseMove(Screen(c.before));
        Pump();
        InjectMouseMove(Screen({(c.child.Left + c.child.Right) / 2, (c.child.Top + c.child.Bottom) / 2}));
        Pump();
        // The grid's last hit test was about its own point, whoever asked it since.
        const TPoint asked = Screen(c.before);
        SendMessage(grid->Handle(), WM_NCHITTEST, 0, MAKELPARAM(asked.X, asked.Y));
        // A child's default handling passes WM_SETCURSOR to its parent first, with the child's
        // handle still in wParam. That handle is how the grid can tell the question is not about
        // its own cells.
        SendMessage(child->Handle(), WM_SETCURSOR, reinterpret_cast<WPARAM>(child->Handle()),
                    MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_ARROW));
        // The panel goes before the next case, or it would still cover part of the grid there.
        child->Free();
        Pump();
    }
}

}  // namespace
