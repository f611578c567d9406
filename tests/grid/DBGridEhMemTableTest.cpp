// The grid over a table that offers the in-memory table services: one row per record of
// the whole table with heights of their own, rows that follow what the table reports,
// and the records drawn as a tree whose nodes open and close by click and by key.
#include "MemTableDoubleEh.h"

#include "grid/DBGridEh.h"
#include "grid/DBGridEhInplaceEdit.h"

#include "platform/rtl/Strings.h"
#include "platform/ui/Forms.h"
#include "platform/win/Input.h"
#include "platform/win/Timers.h"
#include "platform/win/Windows.h"
#include "tests/grid/GridCellPixelsSupport.h"
#include "tests/grid/GridKeysSupport.h"
#include "tests/grid/GridScrollSupport.h"
#include "tests/support/ReferenceImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <map>
#include <vector>

namespace {

// Sets up a shown but unbound grid. Tests put records into the table first and then call Attach,
// directly or through OpenFlat and OpenTree, so the grid's first layout already sees them.
// Handlers and options that must affect that first layout are set before the call.
class MemTableGridTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test clock is in place before the form and grid exist, so they run on it from the
        // start, and ClickAt can move it forward as needed.
        UseTestClock(1000);
        // The form owns the table, the source and the grid. TearDown therefore frees just the
        // form, and a test that frees one of the others early sets its pointer to null.
        form = new TForm(nullptr);
        form->SetBorderStyle(bsNone);
        form->SetBounds(0, 0, formSize.X, formSize.Y);
        table = new TMemTableDoubleEh(form);
        source = new TDataSource(form);
        source->SetDataSet(table);
        grid = new TDBGridEh(form);
        grid->SetBounds(0, 0, gridSize.X, gridSize.Y);
        grid->SetParent(form);
        form->Show();
        Application->ProcessMessages();
    }
    void TearDown() override {
        // The form goes first, while the window system and the clock it was created under are
        // still in place.
        form->Free();
        ResetWindowSystem();
        UseSystemClock();
    }
    // Count flat records ID 1..Count, the first current.
    void OpenFlat(Integer Count) {
        table->Open();
        for (Integer i = 1; i <= Count; ++i) table->AddNode(i, 0, u"row" + IntToStr(i), i * 1.5);
        // Rewinding before Attach lets the grid bind with ID 1 current, the position from which
        // the tests count.
        table->First();
        Attach();
    }
    void Attach() {
        grid->SetDataSource(source);
        grid->LayoutChanged();
        Pump();
    }
    void Pump() { Application->ProcessMessages(); }
    // Grid row of the first data row. A zero-based data row i lies at Top() + i, and the record
    // with number n at Top() + n - 1.
    Integer Top() { return grid->TopDataOffset(); }
    Integer CurrentId() { return table->FieldByName(u"ID")->AsInteger(); }
    // XOffset counts from the cell's left edge, which lets the tree tests aim at one level of the
    // tree area; vertically the point is the middle of the row.
    TPoint ScreenOfCell(Integer ACol, Integer ARow, Integer XOffset) {
        const TRect r = grid->CalcCellRect(ACol, ARow);
        return grid->ClientToScreen({r.Left + XOffset, (r.Top + r.Bottom) / 2});
    }
    void ClickAt(TPoint p) {
        // Time passes before each click, so two clicks on the same spot stay two single clicks
        // instead of becoming a double click.
        AdvanceTestClock(1000);
        InjectMouseMove(p);
        InjectMouseButton(VK_LBUTTON, true, p);
        InjectMouseButton(VK_LBUTTON, false, p);
        Pump();
    }

    // The sizes are fields because SetUp reads them: a derived fixture changes them in its
    // constructor, which runs before SetUp.
    TPoint formSize{400, 300};
    TPoint gridSize{380, 200};
    TForm* form = nullptr;
    TMemTableDoubleEh* table = nullptr;
    TDataSource* source = nullptr;
    TDBGridEh* grid = nullptr;
};

TEST_F(MemTableGridTest, EveryRecordOfTheTableHasAGridRowAndTheCurrentOneIsScrolledIntoView) {
    OpenFlat(60);
    ASSERT_NE(grid->IntMemTable(), nullptr);
    EXPECT_EQ(grid->RowCount(), 60 + Top()) << "the whole table, not a window of buffered records";
    EXPECT_EQ(grid->DataRecordCount(), 60);
    // Record 45 is data row 44. The checks below place it between the top row and the end of the
    // shown rows, and the top row must have left the first data row to make that possible.
    table->SetRecNo(45);
    Pump();
    EXPECT_EQ(grid->Row(), Top() + 44);
    EXPECT_GE(44 + Top(), grid->TopRow());
    EXPECT_LT(44 + Top(), grid->TopRow() + grid->VisibleRowCount()) << "the current record is shown";
    EXPECT_GT(grid->TopRow(), Top()) << "the grid scrolled its own top row";
    table->First();
    Pump();
    EXPECT_EQ(grid->Row(), Top());
    EXPECT_EQ(grid->TopRow(), Top());
}

TEST_F(MemTableGridTest, APaintedRowShowsItsOwnRecordAndTheDatasetStaysWhereItWas) {
    OpenFlat(30);
    table->SetRecNo(20);
    Pump();
    std::map<Integer, Integer> shown;
    grid->SetOnDrawColumnCell([&](TObject*, const TRect& R, Integer DataCol, TColumnEh* Column, TGridDrawState) {
        // The handler is not told which grid row it paints, so the row is found from a point one
        // pixel inside the cell. The field is read during painting and must give the painted
        // record's value, although record 20 is the current one.
        if (DataCol == 0) shown[grid->MouseCoord(R.Left + 1, R.Top + 1).Y] = Column->Field()->AsInteger();
    });
    grid->Invalidate();
    // UpdateWindow paints before it returns, so the map is filled when the checks read it.
    UpdateWindow(grid->Handle());
    ASSERT_FALSE(shown.empty());
    for (const auto& [row, id] : shown) EXPECT_EQ(id, row - Top() + 1) << "grid row " << row;
    EXPECT_EQ(CurrentId(), 20);
    EXPECT_EQ(table->RecNo(), 20);
    EXPECT_EQ(table->State(), dsBrowse);
}

TEST_F(MemTableGridTest, RowsTakeTheHeightTheirRecordAsksFor) {
    // The handler reads the ID through the table, so it gives the right height only if the grid
    // has made the measured record the active one. It is set before OpenFlat so that the first
    // layout uses it.
    grid->SetOnGetRowHeight([&](TObject*, Integer& Height) {
        if (table->FieldByName(u"ID")->AsInteger() % 3 == 0) Height = 40;
    });
    OpenFlat(9);
    const Integer standard = grid->DefaultRowHeight();
    // Data row i holds ID i + 1, so indexes 2, 5 and 8 are the rows of height 40.
    for (Integer i = 0; i < 9; ++i)
        EXPECT_EQ(grid->GetRowHeights(Top() + i), (i + 1) % 3 == 0 ? 40 : standard) << "record " << i + 1;
    EXPECT_EQ(CurrentId(), 1) << "measuring every record leaves the position";
}

TEST_F(MemTableGridTest, AWrappedLongTextMakesItsRowTallerWithAutoFit) {
    grid->SetOptionsEh(grid->OptionsEh() + TDBGridEhOptions{dghAutoFitRowHeight});
    table->Open();
    table->AddNode(1, 0, u"short");
    table->AddNode(2, 0, u"a rather long name that wraps over lines");
    table->AddNode(3, 0, u"short");
    table->First();
    Attach();
    TColumnEh* name = grid->Columns()->Items(2);
    name->SetWordWrap(true);
    name->SetWidth(60);
    // Wrapping and width were changed after the grid was bound, so the heights are measured again
    // explicitly before they are read. Item 2 is the NAME column, and at 60 pixels the long name
    // needs several lines.
    grid->UpdateAllDataRowHeights();
    EXPECT_EQ(grid->GetRowHeights(Top()), grid->DefaultRowHeight());
    EXPECT_GT(grid->GetRowHeights(Top() + 1), 2 * grid->DefaultRowHeight());
    EXPECT_EQ(grid->GetRowHeights(Top() + 2), grid->DefaultRowHeight());
}

TEST_F(MemTableGridTest, RowHeightsTravelWithTheirRecordsWhenTheTableReportsChanges) {
    grid->SetOnGetRowHeight([&](TObject*, Integer& Height) {
        if (table->FieldByName(u"NAME")->AsString() == u"tall") Height = 44;
    });
    // No record is called "tall" yet, so all five rows start at the standard height and a later
    // height of 44 can come only from a reported change.
    OpenFlat(5);
    const Integer standard = grid->DefaultRowHeight();
    // Record 3 becomes tall: only its row changes.
    table->SetRecNo(3);
    table->Edit();
    table->FieldByName(u"NAME")->SetAsString(u"tall");
    table->Post();
    Pump();
    EXPECT_EQ(grid->GetRowHeights(Top() + 2), 44);
    EXPECT_EQ(grid->GetRowHeights(Top() + 1), standard);
    // A record inserted before it pushes the tall row down by one.
    table->SetRecNo(2);
    // Insert puts the new record at the position of record 2, above the tall one, which moves from
    // data row 2 to data row 3.
    table->Insert();
    table->FieldByName(u"ID")->SetAsInteger(99);
    table->FieldByName(u"NAME")->SetAsString(u"new");
    table->Post();
    Pump();
    ASSERT_EQ(grid->RowCount(), 6 + Top());
    // Locate also moves the table to the tall record, whose one-based RecNo becomes a zero-based
    // data row. The value -1 stands for not found and fails the next check.
    const Integer tall = table->Locate(u"NAME", u"tall", TLocateOptions()) ? table->RecNo() - 1 : -1;
    ASSERT_GE(tall, 0);
    EXPECT_EQ(grid->GetRowHeights(Top() + tall), 44);
    for (Integer i = 0; i < 6; ++i) {
        if (i != tall) {
            EXPECT_EQ(grid->GetRowHeights(Top() + i), standard) << "record index " << i;
        }
    }
    // Deleting the record above it pulls it up again.
    table->SetRecNo(tall);
    // A zero-based index used as a RecNo names the record just above: with the tall row at index
    // 3, record 3 is deleted and the tall row moves up to index 2.
    table->Delete();
    Pump();
    EXPECT_EQ(grid->RowCount(), 5 + Top());
    EXPECT_EQ(grid->GetRowHeights(Top() + tall - 1), 44);
}

TEST_F(MemTableGridTest, MovedAndReloadedReportsRearrangeTheRows) {
    grid->SetOnGetRowHeight([&](TObject*, Integer& Height) {
        if (table->FieldByName(u"ID")->AsInteger() == 1) Height = 33;
    });
    OpenFlat(4);
    ASSERT_EQ(grid->GetRowHeights(Top()), 33);
    // The height of 33 has to go from data row 0 to data row 3 on the strength of the report
    // alone, with no message processing in between.
    table->Notify(3, mtveRecordMovedEh, 0);
    EXPECT_EQ(grid->GetRowHeights(Top() + 3), 33);
    EXPECT_EQ(grid->GetRowHeights(Top()), grid->DefaultRowHeight());
    // After the reload the tall row is first again, because ID 1 is still the table's first
    // record. The heights must come from the records and not from the rearranged list.
    table->Notify(0, mtveDataReloadedEh);
    EXPECT_EQ(grid->RowCount(), 4 + Top());
    EXPECT_EQ(grid->GetRowHeights(Top()), 33) << "every height measured again from the records";
}

TEST_F(MemTableGridTest, AViewReachingPastTheLoadedRecordsAsksTheTableForMore) {
    OpenFlat(3);
    // Binding the grid has already caused requests, so the test compares with the count reached so
    // far.
    const Integer calls = table->FetchCalls;
    grid->LayoutChanged();
    EXPECT_GT(table->FetchCalls, calls);
    // Height left under the third and last row. It limits what one request may ask for: with 100
    // free pixels and rows of 20, 100 / 20 + 1 = 6 rows, the extra one being a row that is only
    // partly visible.
    const Integer free = grid->ClientHeight() - grid->CalcCellRect(1, Top() + 2).Bottom - grid->RowLineWidth();
    EXPECT_GE(table->FetchAsked, 1);
    // The limit is multiplied by the number of calls, since binding and the second layout may each
    // have asked.
    EXPECT_LE(table->FetchAsked, (table->FetchCalls) * (free / grid->DefaultRowHeight() + 1));
}

TEST_F(MemTableGridTest, TheGridRegistersWithItsTableWhileItUsesItAndLeavesAfterwards) {
    OpenFlat(3);
    ASSERT_EQ(table->Receivers.size(), 1u);
    // The receiver list follows the grid's use of the table services: switching them off or
    // closing the table empties it, and switching them on or opening the table again fills it with
    // exactly one entry, so no registration is doubled.
    grid->SetTryUseMemTableInt(false);
    EXPECT_EQ(grid->IntMemTable(), nullptr);
    EXPECT_TRUE(table->Receivers.empty());
    EXPECT_EQ(grid->RowCount(), grid->DataLink()->RecordCount() + Top()) << "back to the window of buffered records";
    grid->SetTryUseMemTableInt(true);
    EXPECT_EQ(table->Receivers.size(), 1u);
    table->Close();
    EXPECT_TRUE(table->Receivers.empty());
    EXPECT_EQ(grid->IntMemTable(), nullptr);
    table->Open();
    EXPECT_EQ(table->Receivers.size(), 1u);
    grid->Free();
    // The form no longer owns the freed grid, so TearDown does not free it a second time; the
    // pointer is cleared because it now dangles.
    grid = nullptr;
    EXPECT_TRUE(table->Receivers.empty()) << "a freed grid leaves no receiver behind";
}

TEST_F(MemTableGridTest, AFreedTableLeavesTheGridInTheOrdinaryMode) {
    OpenFlat(3);
    // The table goes while the source and the grid are still bound to it. The grid has to drop its
    // table interface by itself, as nothing here detaches it first.
    table->Free();
    table = nullptr;
    Pump();
    EXPECT_EQ(grid->IntMemTable(), nullptr);
    EXPECT_FALSE(grid->DataLink()->Active());
}

// ---- the tree

class MemTableTreeTest : public MemTableGridTest {
protected:
    // 1 (2 (3, 4), 5), 6 (7), 8 in table order.
    void OpenTree(bool Expanded) {
        table->Open();
        table->AddNode(1, 0, u"Europe");
        table->AddNode(2, 1, u"Spain");
        table->AddNode(3, 2, u"Madrid");
        table->AddNode(4, 2, u"Teruel");
        table->AddNode(5, 1, u"France");
        table->AddNode(6, 0, u"Asia");
        table->AddNode(7, 6, u"Japan");
        table->AddNode(8, 0, u"Oceania");
        // Nodes are opened before tree view is switched on and the grid is bound, so the first
        // layout already has its final row count: eight rows when expanded, otherwise just the
        // roots 1, 6 and 8.
        if (Expanded) table->ExpandAll();
        table->SetTreeList(true);
        Attach();
    }
    // Walks the table itself, which skips the children of closed nodes, so the result is what the
    // grid should show. The walk moves the current record; the bookmark puts it back, so a caller
    // can check CurrentId afterwards.
    std::vector<Integer> ShownIds() {
        std::vector<Integer> ids;
        const TBookmark kept = table->Bookmark();
        for (table->First(); !table->Eof(); table->Next()) ids.push_back(CurrentId());
        table->SetBookmark(kept);
        return ids;
    }
    // The width depends on the level of the active record, so the wanted row is made active for
    // the measurement. The restoring call must follow, or later field reads would still come from
    // that row.
    Integer TreeWidthOf(Integer DataRow) {
        grid->SetDataRowActive(DataRow);
        const Integer width = grid->GetCellTreeElmentsAreaWidth();
        grid->RestoreDataRowActive();
        return width;
    }
    // The grid column of the first visible column.
    Integer FirstCol() { return grid->DataToRawColumn(grid->VisibleColumns()->Items(0)->Index()); }
};

TEST_F(MemTableTreeTest, TheTreeAreaIsEighteenPixelsALevelAndOnlyInTreeView) {
    OpenTree(true);
    ASSERT_EQ(ShownIds(), (std::vector<Integer>{1, 2, 3, 4, 5, 6, 7, 8}));
    // Data rows 0, 1, 2 and 4 hold records 1, 2, 3 and 5 on levels 1, 2, 3 and 2, which at 18
    // pixels a level gives 18, 36, 54 and 36.
    EXPECT_EQ(TreeWidthOf(0), 18);
    EXPECT_EQ(TreeWidthOf(1), 36);
    EXPECT_EQ(TreeWidthOf(2), 54);
    EXPECT_EQ(TreeWidthOf(4), 36);
    table->SetTreeList(false);
    EXPECT_EQ(TreeWidthOf(2), 0) << "a flat table draws no tree";
}

TEST_F(MemTableTreeTest, AClickOnTheButtonClosesAndOpensTheNode) {
    OpenTree(true);
    const Integer col = FirstCol();
    // Record 2 is on level 2: its button is in the second 18 pixels.
    ClickAt(ScreenOfCell(col, Top() + 1, 18 + 9));
    EXPECT_FALSE(table->NodeExpanded(2));
    // Closing node 2 hides its children 3 and 4, so eight rows become six.
    EXPECT_EQ(ShownIds(), (std::vector<Integer>{1, 2, 5, 6, 7, 8}));
    EXPECT_EQ(grid->RowCount(), 6 + Top()) << "rows follow the records the table shows";
    EXPECT_EQ(CurrentId(), 2) << "the grid goes to the record the table names";
    // Record 2 stays on data row 1 when its children vanish, so the same point hits its button
    // again.
    ClickAt(ScreenOfCell(col, Top() + 1, 18 + 9));
    EXPECT_TRUE(table->NodeExpanded(2));
    EXPECT_EQ(grid->RowCount(), 8 + Top());
}

TEST_F(MemTableTreeTest, AClickOnAnOuterLevelOrOnTheTextTogglesNothing) {
    OpenTree(true);
    const Integer col = FirstCol();
    ClickAt(ScreenOfCell(col, Top() + 2, 9));  // record 3's first level: a line, not its button
    EXPECT_TRUE(table->NodeExpanded(2));
    EXPECT_TRUE(table->NodeExpanded(1));
    // A true result means only that the point lies in the tree area: the click above hit the same
    // level and toggled nothing. Record 3 is on level 3, so its area is 54 pixels wide; 9 is
    // inside it and 60 is past it.
    EXPECT_TRUE(grid->CheckTreeNodeClick(grid->CalcCellRect(col, Top() + 2).Left + 9,
                                         grid->CalcCellRect(col, Top() + 2).Top + 3, true));
    EXPECT_FALSE(grid->CheckTreeNodeClick(grid->CalcCellRect(col, Top() + 2).Left + 60,
                                          grid->CalcCellRect(col, Top() + 2).Top + 3, true))
        << "beyond the tree area is the cell's text";
    EXPECT_FALSE(grid->CheckTreeNodeClick(grid->CalcCellRect(col + 1, Top() + 2).Left + 5,
                                          grid->CalcCellRect(col + 1, Top() + 2).Top + 3, true))
        << "only the first visible column has a tree area";
}

TEST_F(MemTableTreeTest, StarPlusAndMinusToggleOpenAndCloseTheCurrentNode) {
    OpenTree(false);
    grid->SetFocus();
    Pump();
    ASSERT_EQ(ShownIds(), (std::vector<Integer>{1, 6, 8}));
    struct TKeyCaseEh {
        WORD Vk;
        std::initializer_list<WORD> Mods;
        bool Expanded;
    };
    // The cases run on one table and each starts from the state the previous one left. Plus and
    // minus come twice to show that repeating them changes nothing, while the star flips the node
    // each time. The last case leaves it closed, so the roots are listed again at the end.
    const TKeyCaseEh cases[] = {
        {VK_ADD, {}, true}, {VK_ADD, {}, true}, {VK_SUBTRACT, {}, false}, {VK_SUBTRACT, {}, false},
        {VK_MULTIPLY, {}, true}, {VK_MULTIPLY, {}, false},
    };
    for (const TKeyCaseEh& c : cases) {
        InjectKeyWithModifiers(c.Vk, c.Mods);
        Pump();
        EXPECT_EQ(table->NodeExpanded(1), c.Expanded) << "key " << c.Vk;
        EXPECT_EQ(CurrentId(), 1);
    }
    EXPECT_EQ(ShownIds(), (std::vector<Integer>{1, 6, 8}));
}

class MemTableTreePaintTest : public MemTableTreeTest {
protected:
    // The sizes must be set here and not in a test body, because SetUp has already created the
    // windows when the body runs.
    MemTableTreePaintTest() {
        formSize = {270, 200};
        gridSize = {260, 190};
    }
};

TEST_F(MemTableTreePaintTest, LinesAndButtonsOfAnOpenTree) {
    // Bound while hidden: a grid bound while shown keeps a window DC open, which makes the
    // pixel capture crawl.
    form->Hide();
    OpenTree(true);
    grid->SetReadOnly(true);
    // With ID and PARENT hidden, NAME is the first visible column and therefore the one that
    // carries the tree.
    grid->Columns()->Items(0)->SetVisible(false);
    grid->Columns()->Items(1)->SetVisible(false);
    grid->Columns()->Items(2)->SetWidth(150);
    grid->Columns()->Items(3)->SetWidth(60);
    table->SetRecNo(3);
    form->Show();
    Pump();
    HBITMAP shot = CaptureWindow(form->Handle());
    EXPECT_TRUE(MatchesReference(shot, "grid/references/dbgrid-tree.png"));
    // The bitmap handle belongs to the test once it is captured and has to be released here.
    DeleteObject(shot);
}


// The cell editor over the tree column keeps the record's lines and button in view, drawn as
// the grid draws them, and shows the arrow over them: the text cursor is for the text.
TEST_F(MemTableTreePaintTest, TheCellEditorShowsTheTreeAreaAndTheArrowOverIt) {
    form->Hide();
    OpenTree(true);
    grid->Columns()->Items(0)->SetVisible(false);
    grid->Columns()->Items(1)->SetVisible(false);
    grid->Columns()->Items(2)->SetWidth(150);
    form->Show();
    Pump();
    const Integer col = FirstCol();
    const Integer row = Top() + 2;  // record 3, on the third level
    const Integer treeWidth = TreeWidthOf(2);
    ASSERT_EQ(treeWidth, 54);
    const Integer cellWidth = grid->CalcCellRect(col, row).Width();
    // Keeps the left part of a cell picture. The pixels lie line by line, so i % cellWidth is the
    // x position, and x from 0 to 53 is kept on each line. This holds only while the picture is
    // exactly cellWidth pixels wide.
    auto treeArea = [&](const std::vector<DWORD>& Cell) {
        std::vector<DWORD> area;
        for (size_t i = 0; i < Cell.size(); ++i)
            if (static_cast<Integer>(i % cellWidth) < treeWidth) area.push_back(Cell[i]);
        return area;
    };
    // Taken before the table goes to record 3 and the editor opens, so it shows the tree area as
    // the grid alone draws it.
    const std::vector<DWORD> drawnByTheGrid = treeArea(GridCellPixels(form, grid, col, row));

    table->SetRecNo(3);
    grid->SetFocus();
    Pump();
    InjectKeyStroke(VK_F2);
    Pump();
    ASSERT_TRUE(grid->EditorVisible());
    TDBGridInplaceEdit* editor = grid->DBInplaceEditor();
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(editor->CalcTextRect().Left, 2 + treeWidth + 1);
    EXPECT_EQ(DifferingPixels(treeArea(GridCellPixels(form, grid, col, row)), drawnByTheGrid), 0u)
        << "the editor shows the tree area as the cell does";

    struct Case {
        const char* Name;
        Integer X;
        LPCWSTR Cursor;
    };
    // The tree area is 54 pixels wide, so x = 45 falls in its third level, while x = 76 lies
    // beyond the text's left edge at 57.
    const Case cases[] = {{"tree", treeWidth - 9, IDC_ARROW}, {"text", 2 + treeWidth + 20, IDC_IBEAM}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        InjectMouseMove(editor->ClientToScreen({c.X, editor->Height() / 2}));
        Pump();
        // The message carries no coordinates, so the editor has to choose the cursor from the
        // mouse position, which is why the mouse is moved and the move processed first.
        SendMessage(editor->Handle(), WM_SETCURSOR, reinterpret_cast<WPARAM>(editor->Handle()), HTCLIENT);
        // LoadCursor without an instance returns the shared handle of a system cursor, so
        // comparing handles is enough.
        EXPECT_EQ(GetCursor(), LoadCursor(nullptr, c.Cursor));
    }
}


// ---- scrolling the whole table

class MemTableScrollTest : public MemTableGridTest {
protected:
    SCROLLINFO BarInfo() {
        SCROLLINFO info{};
        info.fMask = SIF_ALL;
        GetScrollInfo(grid->Handle(), SB_VERT, &info);
        return info;
    }
    // The position part of the message is zero, so this suits the line, page and end codes but not
    // the thumb codes, which need a position.
    void Scroll(WORD Code) { SendMessage(grid->Handle(), WM_VSCROLL, MAKEWPARAM(Code, 0), 0); }
    // The modifier keys stay down until the wheel message has been processed, since releasing them
    // earlier could turn it into a plain wheel turn. One notch is 120, negative for scrolling
    // down.
    void Wheel(bool Down, std::initializer_list<WORD> Mods) {
        const TPoint at = grid->ClientToScreen({50, 50});
        for (WORD m : Mods) InjectKey(m, true);
        InjectMouseMove(at);
        InjectMouseWheel(Down ? -120 : 120, at);
        Pump();
        for (WORD m : Mods) InjectKey(m, false);
        Pump();
    }
    // Top row as a data-row index.
    Integer TopIndex() { return grid->TopRow() - Top(); }
};

TEST_F(MemTableScrollTest, TheBarMovesTheTopRowAndLeavesTheDataset) {
    OpenFlat(100);
    grid->SetFocus();
    const Integer page = grid->VisibleRowCount();
    ASSERT_GT(page, 3);
    // A row past the end is asked for, so the result is limited to the top row of the last screen,
    // here turned into a data row index.
    const Integer maxTop = grid->SafeMoveTop(grid->RowCount(), true) - Top();
    struct TScrollCaseEh {
        const char* What;
        Integer FromTop;
        WORD Code;
        Integer ExpectedTop;
    };
    // Paging by the bar keeps one row in common with the previous screen: with a page of 10, page
    // down goes from 10 to 19 and page up from 40 to 31. The first and last screens stop any
    // further movement.
    const TScrollCaseEh cases[] = {
        {"line down", 0, SB_LINEDOWN, 1},
        {"line up", 10, SB_LINEUP, 9},
        {"line up at the first row", 0, SB_LINEUP, 0},
        {"page down: the last shown row comes to the top", 10, SB_PAGEDOWN, 10 + page - 1},
        {"page up: the top row goes to the bottom", 40, SB_PAGEUP, 40 - (page - 1)},
        {"bottom: the last screen", 0, SB_BOTTOM, maxTop},
        {"top", 50, SB_TOP, 0},
        {"line down at the last screen", maxTop, SB_LINEDOWN, maxTop},
    };
    for (const TScrollCaseEh& c : cases) {
        // Each case places the top row itself, so no case depends on where the one before ended.
        grid->SafeMoveTop(Top() + c.FromTop, false);
        Scroll(c.Code);
        EXPECT_EQ(TopIndex(), c.ExpectedTop) << c.What;
        EXPECT_EQ(CurrentId(), 1) << c.What << ": the dataset stays";
        const SCROLLINFO info = BarInfo();
        // The bar counts from 1 and the index from 0, so top index 9 is position 10.
        EXPECT_EQ(info.nPos, TopIndex() + 1) << c.What;
    }
}

TEST_F(MemTableScrollTest, TheBarSpansTheRowsWithAPageOfTheShownOnes) {
    OpenFlat(100);
    const SCROLLINFO info = BarInfo();
    EXPECT_EQ(info.nMin, 1);
    EXPECT_EQ(info.nMax, 100);
    EXPECT_EQ(static_cast<Integer>(info.nPage), grid->VisibleRowCount());
    EXPECT_EQ(info.nPos, 1);
    grid->SetOptionsEh(grid->OptionsEh() + TDBGridEhOptions{dghAutoFitRowHeight});
    grid->LayoutChanged();
    const SCROLLINFO fitted = BarInfo();
    // A bar with a page stops at nMax - nPage + 1, while one without a page reaches nMax. For 100
    // rows and a page of 10 the first form ends at 91; with a greatest top index of 90 the second
    // form ends at 90 + 1, the same place.
    EXPECT_EQ(fitted.nMax, grid->SafeMoveTop(grid->RowCount(), true) - Top() + 1)
        << "rows of their own height: the range ends at the greatest top row";
    EXPECT_EQ(fitted.nPage, 0u);
}

TEST_F(MemTableScrollTest, TheThumbPutsItsPositionAtTheTopAndTracksOnlyWhenAsked) {
    OpenFlat(100);
    grid->SetFocus();
    Pump();
    std::vector<Integer> tops;
    // The callback runs during the drag, so the list holds the top rows seen before the release.
    // Thumb position 30 counts from 1 and leaves top index 29.
    DragGridVertThumbTo(grid, 30, [&] { tops.push_back(TopIndex()); });
    ASSERT_FALSE(tops.empty());
    for (Integer top : tops) EXPECT_EQ(top, 0) << "without Tracking the drag waits for the release";
    EXPECT_EQ(TopIndex(), 29);
    grid->VertScrollBar()->SetTracking(true);
    std::vector<Integer> tracked;
    tops.clear();
    DragGridVertThumbTo(grid, 45, [&] {
        // One is added so that the zero-based top index can be compared directly with the bar's
        // track position.
        tops.push_back(TopIndex() + 1);
        tracked.push_back(GridVertTrackPos(grid));
    });
    EXPECT_EQ(tops, tracked) << "with Tracking the rows follow the thumb";
    EXPECT_EQ(TopIndex(), 44);
    EXPECT_EQ(CurrentId(), 1) << "the dataset never moved";
}

TEST_F(MemTableScrollTest, TheWheelScrollsRowsAndWithShiftMovesTheDataset) {
    OpenFlat(100);
    grid->SetFocus();
    Pump();
    const Integer page = grid->VisibleRowCount();
    Wheel(true, {});
    EXPECT_EQ(TopIndex(), 1);
    EXPECT_EQ(CurrentId(), 1) << "no modifier scrolls a row";
    // Ctrl with the wheel moves by the full page, unlike the page codes of the bar, which keep one
    // row.
    Wheel(true, {VK_CONTROL});
    EXPECT_EQ(TopIndex(), 1 + page) << "Ctrl scrolls a screen";
    Wheel(false, {});
    EXPECT_EQ(TopIndex(), page);
    // Picks the third shown row: with top index 10, record 13 is data row 12. It is already in
    // view, so the grid need not scroll before Shift moves on from it.
    table->SetRecNo(TopIndex() + 3);
    Pump();
    const Integer before = CurrentId();
    Wheel(true, {VK_SHIFT});
    EXPECT_EQ(CurrentId(), before + 1) << "Shift moves one record";
    Wheel(true, {VK_SHIFT, VK_CONTROL});
    EXPECT_EQ(CurrentId(), before + 1 + page) << "Shift and Ctrl move a screen of records";
    Integer asked = 0;
    grid->SetOnMouseWheelUp([&](TObject*, TShiftState, bool& Handled, TPoint) {
        ++asked;
        // Marking the event as handled has to keep the grid from scrolling; the call count shows
        // that the handler did run.
        Handled = true;
    });
    const Integer top = TopIndex();
    Wheel(false, {});
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(TopIndex(), top) << "a handler that handled it stops the grid";
}

TEST_F(MemTableScrollTest, FewerRecordsPullTheTopRowBackToTheLastScreen) {
    OpenFlat(100);
    grid->SafeMoveTop(grid->RowCount(), false);
    ASSERT_GT(TopIndex(), 80);
    // The top row is beyond index 80 and only 20 records remain, so the grid must pull it back:
    // with a page of 10, to index 10 at most.
    table->SetFilter(u"ID <= 20");
    table->SetFiltered(true);
    Pump();
    EXPECT_EQ(grid->RowCount(), 20 + Top());
    EXPECT_EQ(grid->TopRow(), grid->SafeMoveTop(grid->RowCount(), true));
    EXPECT_LE(TopIndex(), 20 - grid->VisibleRowCount());
}

}  // namespace

namespace {

// ---- the filter row's values from the table

TEST_F(MemTableGridTest, TheFilterRowListsTheTablesOwnValuesOfTheColumnAskedOnce) {
    table->FieldValues[u"NAME"] = {u"alpha", u"beta"};
    OpenFlat(5);
    grid->STFilter()->SetVisible(true);
    const Integer name = 2, amount = 3;  // ID, PARENT, NAME, AMOUNT
    TSTColumnFilterEh* filter = grid->Columns()->Items(name)->STFilter();
    ASSERT_EQ(filter->ListSource(), nullptr);
    EXPECT_TRUE(filter->HasValueList()) << "the table's list stands in for a list source";
    const auto texts = [&](Integer DataCol) {
        std::vector<String> out;
        for (const auto& item : grid->FilterListItems(DataCol)) out.push_back(item.Text);
        return out;
    };
    // The table's own values come first and the fixed entries follow them.
    EXPECT_EQ(texts(name), (std::vector<String>{u"alpha", u"beta", u"(Empty)", u"(Not empty)", u"(All)",
                                                u"(Clear filter)"}));
    // The column is listed a second time so that the count below can show that the table was asked
    // just once.
    texts(name);
    EXPECT_EQ(std::count(table->FieldValueListAsked.begin(), table->FieldValueListAsked.end(), String(u"NAME")), 1)
        << "the column keeps the table's list";
    EXPECT_EQ(texts(amount).front(), u"(Empty)") << "a field the table lists nothing for";
    TColumnEh* column = grid->Columns()->Items(name);
    // Keys and pick-list texts pair up by index: "beta" is key 0 and is shown as pick-list item 0.
    column->KeyList()->Add(u"beta");
    column->PickList()->Add(u"Beta shown");
    EXPECT_EQ(texts(name)[1], u"Beta shown") << "a key shows its pick-list text";

    grid->StartFilterEdit(name);
    ASSERT_NE(grid->FilterEdit(), nullptr);
    EXPECT_TRUE(grid->FilterEdit()->DropDownBox()->Sizable()) << "the editor drops the values down";
    EXPECT_EQ(grid->FilterEdit()->DropDownBox()->Rows(), 17);
    grid->StopFilterEdit();
}

// ---- a tree measures the rows scrolling brings into view

TEST_F(MemTableTreeTest, RowsScrolledIntoViewTakeTheirOwnHeights) {
    table->Open();
    for (Integer i = 1; i <= 40; ++i) table->AddNode(i, 0, u"node" + IntToStr(i));
    table->ExpandAll();
    table->SetTreeList(true);
    grid->SetOnGetRowHeight([this](TObject*, Integer& Height) {
        if (CurrentId() % 2 == 0) Height = 30;
    });
    Attach();
    const Integer standard = grid->DefaultRowHeight();
    // If the standard height were also 30, the checks below could not tell a measured row from an
    // unmeasured one.
    ASSERT_NE(standard, 30);
    const Integer far = Top() + 25;  // record 26
    EXPECT_EQ(grid->GetRowHeights(far), standard) << "a tree is not measured as a whole";
    const Integer page = grid->VisibleRowCount();
    // Puts data row 25 second from the top, so it is surely in view. It holds record 26, an even
    // ID, for which the handler asks 30.
    grid->SafeMoveTop(far - 1, false);
    Pump();
    EXPECT_EQ(grid->GetRowHeights(far), 30) << "scrolled into view, its record's own height";
    EXPECT_EQ(grid->GetRowHeights(far + 1), standard) << "an odd record asks for nothing";
    // The last row holds record 40, whose even ID would give 30 if it had been measured, so the
    // standard height proves that it was not.
    EXPECT_EQ(grid->GetRowHeights(grid->RowCount() - 1), standard) << "past the view nothing is measured";
    EXPECT_LE(grid->VisibleRowCount(), page);
    grid->SafeMoveTop(Top(), false);
    // The row is out of view again, but the height once measured is kept.
    EXPECT_EQ(grid->GetRowHeights(far), 30);
}

TEST_F(MemTableTreeTest, ADataTipStartsPastTheTreeArea) {
    table->Open();
    table->AddNode(1, 0, u"Europe");
    table->AddNode(2, 1, u"A region name far too long for it");
    table->ExpandAll();
    table->SetTreeList(true);
    Attach();
    TColumnEh* first = grid->VisibleColumns()->Items(0);
    first->SetWidth(80);
    TColumnEh* name = grid->Columns()->Items(2);
    // NAME becomes the first column so that it carries the tree area which the tip has to leave
    // out.
    static_cast<TCollectionItem*>(name)->SetIndex(0);
    name->SetWidth(120);
    name->SetToolTips(true);
    Pump();
    ASSERT_EQ(grid->VisibleColumns()->Items(0), name);
    const TRect cell = grid->CalcCellRect(FirstCol(), Top() + 1);
    THintInfo info;
    info.HintControl = grid;
    // 50 pixels from the edge is past the 36 pixels of a second-level tree area, so the point is
    // over the text.
    info.CursorPos = TPoint{cell.Left + 50, cell.Top + 3};
    info.HintPos = grid->ClientToScreen(info.CursorPos);
    // The hint request is sent directly and answered in the same structure, without waiting for a
    // hint to pop up.
    grid->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.HintStr, u"A region name far too long for it");
    EXPECT_EQ(info.CursorRect.Left, cell.Left + 2 * 18) << "a second-level record's tree takes two levels";
}

}  // namespace

// A search over the whole table puts the found row in the middle of the shown rows, as far
// as the table's ends allow.
TEST_F(MemTableGridTest, IncrementalSearchCentresTheFoundRow) {
    OpenFlat(60);
    grid->SetSelectedIndex(2);  // NAME: row1 .. row60
    const Integer shown = grid->VisibleRowCount();
    ASSERT_GT(shown, 4);
    const Integer lastTop = grid->SafeMoveTop(grid->RowCount(), true);
    struct Case {
        const char* Name;
        const char16_t* Text;
        Integer Id;
        Integer ExpectedTop;
    };
    // The top row is the found row less half a screen. With 10 shown rows, record 45 gives 44 - 5
    // = 39; record 3 gives -3 and is held at the first row; record 60 gives 54, past the last
    // screen's 50, and is held there.
    const Case cases[] = {
        {"row45", u"row45", 45, Top() + 44 - shown / 2},
        {"row3", u"row3", 3, Top()},  // the middle would be above the first row
        {"row60", u"row60", 60, lastTop},  // and past the last screen
        {"row30", u"row30", 30, Top() + 29 - shown / 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        grid->StopInplaceSearch();
        // The text "row3" also begins row30 to row39, yet record 3 is expected although record 45
        // is current when that search starts.
        grid->StartInplaceSearch(c.Text, -1, ltdAllEh);
        Pump();
        EXPECT_EQ(CurrentId(), c.Id);
        EXPECT_EQ(grid->Row(), Top() + c.Id - 1);
        EXPECT_EQ(grid->TopRow(), c.ExpectedTop);
    }
}
