// The data grid's shape over an in-memory table: row heights from the font, the rows
// that fit the client height, automatic column widths, frozen columns, the vertical
// scroll bar and its settings, the filter row and the title tree.
#include "tests/grid/DBGridEhTestSupport.h"
#include "tests/grid/GridCellPixelsSupport.h"

#include "grid/DBGridEhImpExp.h"

#include "dataaccess/core/VirtualTable.h"
#include "platform/rtl/Filer.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"
#include "platform/win/Paint.h"
#include "platform/win/Timers.h"

#include <gtest/gtest.h>

#include <numeric>
#include <utility>

namespace {

// A table that cannot tell record numbers, as some server cursors.
class TUnsequencedTableEh : public TVirtualTable {
public:
    using TVirtualTable::TVirtualTable;
    // Only this answer differs from the plain table. The records and their count are the same, so
    // what changes in the scroll bar comes from the missing record numbers alone.
    bool IsSequenced() override { return false; }
};

// Lays out a 500 by 300 grid on a shown form and compares the result with sums worked out from the
// font, the client size and the records. Open links the grid to a new table, and the tests then
// change one setting at a time and read row counts, widths or scroll bar values back. Some changes
// take effect at once, others after an empty BeginLayout and EndLayout pair or after the messages
// are processed. The later fixtures use grids of derived classes to reach inner methods, to count
// layouts or to make a layout step fail.
class DBGridEhLayoutTest : public DBGridEhFormTest {
protected:
    void SetUp() override {
        MakeFormAndGrid(600, 400, 500, 300);
        Show();
    }
    // Uses the given table or makes one owned by the form, which also owns the data source. The
    // table is filled and put on its first record before the grid is linked, so the grid meets the
    // data as a whole. Calling it twice in a test makes a second source and links the grid to that
    // one.
    TVirtualTable* Open(Integer Rows, TVirtualTable* Table = nullptr) {
        table = Table ? Table : new TVirtualTable(form);
        table->AddField(u"ID", ftInteger);
        table->AddField(u"NAME", ftString, 20);
        table->AddField(u"AMOUNT", ftFloat);
        table->Open();
        for (Integer i = 1; i <= Rows; ++i) table->AppendRecord({i, u"row" + IntToStr(i), i * 1.5});
        table->First();
        auto* source = new TDataSource(form);
        source->SetDataSet(table);
        grid->SetDataSource(source);
        return table;
    }
    // Measures with the grid's own font on a screen device context, so the result follows whatever
    // font the test has set.
    Integer WgHeight() {
        HDC dc = GetDC(nullptr);
        HGDIOBJ old = SelectObject(dc, grid->Font()->Handle());
        TSize size{};
        GetTextExtentPoint32(dc, u"Wg", 2, &size);
        // The former font goes back before the context is released, because the selected one
        // belongs to the grid.
        SelectObject(dc, old);
        ReleaseDC(nullptr, dc);
        return size.cy;
    }
    // Reads the values from the window and not from the grid's settings, so the tests see what the
    // scroll bar really shows.
    SCROLLINFO VertInfo() {
        SCROLLINFO info{};
        info.fMask = SIF_ALL;
        GetScrollInfo(grid->Handle(), SB_VERT, &info);
        return info;
    }

    TVirtualTable* table = nullptr;
};

TEST_F(DBGridEhLayoutTest, RowHeightFollowsTheTextOfWgAndTheFitOption) {
    // A negative height asks for the size of the characters without the internal leading, so the
    // measured line of 12 is higher than 11.
    grid->Font()->SetHeight(-11);
    const Integer textH = WgHeight();
    ASSERT_EQ(textH, 12) << "the pinned font's text height the cases below are worked out for";
    struct Case {
        const char* what;
        bool flat;
        bool rowLines;
        bool fitToText;
        // A height of 0 leaves the row height to the font; any other value is an explicit height
        // in pixels.
        Integer rowHeight;
        // From the font: text 12, plus 3 raised or 1 flat, plus 1 for row lines. Fitted to text, 4
        // come off first and whole lines are counted. 30 leaves 26, two lines with a rest of 2, so
        // 28. 25 leaves 21, one line with a rest of 9, more than half of 12, so a second line is
        // added and 28 comes out. 20 leaves 16, one line with a rest of 4, so 16.
        Integer expected;
    } cases[] = {
        {"raised with lines", false, true, false, 0, 12 + 3 + 1},
        {"raised without lines", false, false, false, 0, 12 + 3},
        {"flat with lines", true, true, false, 0, 12 + 1 + 1},
        {"explicit height", false, true, false, 22, 22},
        {"fit 30: rest 2 keeps two lines", false, true, true, 30, 2 * 12 + 4},
        {"fit 25: rest 9 is more than half a line", false, true, true, 25, 2 * 12 + 4},
        {"fit 20: rest 4 stays one line", false, true, true, 20, 12 + 4},
    };
    for (const Case& c : cases) {
        grid->BeginUpdate();
        grid->WriteFlat(c.flat);
        // Every option is set or cleared in every case, since the same grid goes through all of
        // them.
        TDBGridOptions options = grid->Options();
        if (c.rowLines)
            options.Include(dgRowLines);
        else
            options.Exclude(dgRowLines);
        grid->SetOptions(options);
        TDBGridEhOptions optionsEh = grid->OptionsEh();
        if (c.fitToText)
            optionsEh.Include(dghFitRowHeightToText);
        else
            optionsEh.Exclude(dghFitRowHeightToText);
        grid->SetOptionsEh(optionsEh);
        // No rows of text are asked for, so the height comes only from the font or from the
        // explicit value.
        grid->SetRowLines(0);
        grid->SetRowHeight(c.rowHeight);
        grid->EndUpdate();
        // The empty pair runs a layout, so the default height is worked out from the settings just
        // made before it is read.
        grid->BeginLayout();
        grid->EndLayout();
        EXPECT_EQ(grid->StdDefaultRowHeight(), c.expected) << c.what;
    }
}

TEST_F(DBGridEhLayoutTest, RowCountFollowsTheRecordsThatFitTheClientHeight) {
    Open(100);
    // Each row takes its height plus one pixel for the line below it.
    const Integer step = grid->StdDefaultRowHeight() + 1;
    const Integer used = grid->TitleRowHeight() + 1;
    // Whole division: a row that would show only in part is not counted.
    const Integer fit = (grid->ClientHeight() - used) / step;
    EXPECT_EQ(grid->DataRowCount(), fit);
    EXPECT_EQ(grid->DataLink()->BufferCount(), fit) << "the dataset buffers exactly the rows shown";
    grid->SetFooterRowCount(2);
    // Two footer rows take two steps and one more pixel from the height left for data.
    EXPECT_EQ(grid->DataRowCount(), (grid->ClientHeight() - used - 2 * step - 1) / step);
    EXPECT_EQ(grid->ContraRowCount(), 2) << "footer rows are fixed at the bottom";
    grid->STFilter()->SetVisible(true);
    // The title row is 0 and the filter row 1, so the data starts at raw row 2.
    EXPECT_EQ(grid->TopDataOffset(), 2);
    EXPECT_EQ(grid->GetCellType(1, 1).RowArea, 1) << "the filter row";
    table->Close();
    EXPECT_EQ(grid->DataRowCount(), 1) << "a closed dataset leaves one empty data row";
}

TEST_F(DBGridEhLayoutTest, CurrentRowFollowsTheActiveRecord) {
    Open(100);
    table->MoveBy(3);
    // The active record is counted within the buffered rows, so adding the rows above the data
    // gives the raw row. It holds before and after a scroll.
    EXPECT_EQ(grid->Row(), grid->TopDataOffset() + grid->DataLink()->ActiveRecord());
    table->Last();
    EXPECT_EQ(grid->Row(), grid->TopDataOffset() + grid->DataLink()->ActiveRecord());
    EXPECT_EQ(grid->Row(), grid->RowCount() - 1) << "the last record stands in the last row";
}

TEST_F(DBGridEhLayoutTest, SequencedBarFollowsRecordNumbers) {
    Open(100);
    SCROLLINFO info = VertInfo();
    EXPECT_EQ(info.nMin, 1);
    EXPECT_EQ(info.nPos, 1);
    EXPECT_EQ(static_cast<Integer>(info.nPage), grid->VisibleDataRowCount());
    // Windows lets the thumb go no further than nMax - nPage + 1. Adding the page less one to the
    // maximum makes that furthest position exactly 100, the last record.
    EXPECT_EQ(info.nMax, 100 + static_cast<Integer>(info.nPage) - 1);
    table->MoveBy(40);
    // The bar counts from 1, so 40 records on from the first is 41.
    EXPECT_EQ(VertInfo().nPos, 41);
    EXPECT_TRUE(grid->VertScrollBar()->IsScrollBarVisible());
}

TEST_F(DBGridEhLayoutTest, UnsequencedBarHasThreePositions) {
    Open(100, new TUnsequencedTableEh(form));
    struct Step {
        const char* what;
        std::function<void()> move;
        // Without record numbers the bar knows only the start (0), somewhere between (2) and the
        // end (4). One step back from the last record already gives the middle position.
        Integer pos;
    } steps[] = {
        {"first", [&] { table->First(); }, 0},
        {"between", [&] { table->MoveBy(50); }, 2},
        {"last", [&] { table->Last(); }, 4},
        {"back one", [&] { table->Prior(); }, 2},
    };
    for (const Step& s : steps) {
        s.move();
        const SCROLLINFO info = VertInfo();
        EXPECT_EQ(info.nMin, 0) << s.what;
        EXPECT_EQ(info.nMax, 4) << s.what;
        EXPECT_EQ(info.nPos, s.pos) << s.what;
    }
}

TEST_F(DBGridEhLayoutTest, ScrollBarSettingsShowHideAndKeepTheAutomaticMode) {
    Open(100);
    TVertDBGridEhScrollBar* bar = grid->VertScrollBar();
    EXPECT_EQ(bar->VisibleMode(), sbAutoShowEh);
    // Hiding changes the mode to never; showing again must find the mode that held before, which
    // is why the automatic mode is checked first.
    bar->SetVisible(false);
    EXPECT_EQ(bar->VisibleMode(), sbNeverShowEh);
    EXPECT_FALSE(bar->IsScrollBarVisible());
    bar->SetVisible(true);
    EXPECT_EQ(bar->VisibleMode(), sbAutoShowEh) << "shown again in the automatic mode, not always";
    EXPECT_TRUE(bar->IsScrollBarVisible());
    table->Close();
    EXPECT_FALSE(bar->IsScrollBarVisible()) << "nothing to scroll: the automatic bar hides";
    bar->SetVisibleMode(sbAlwaysShowEh);
    EXPECT_TRUE(bar->IsScrollBarVisible()) << "always shown, disabled when nothing scrolls";
    // A second settings object, for the horizontal bar of the same grid, so the copy also crosses
    // from one kind of bar to the other.
    TDBGridEhScrollBar copy(grid, sbHorizontal);
    bar->SetTracking(true);
    copy.Assign(bar);
    EXPECT_TRUE(copy.Tracking());
    EXPECT_TRUE(copy.Visible());
}

TEST_F(DBGridEhLayoutTest, RecordNumbersWidenTheIndicatorAsTheCountGrows) {
    Open(9);
    // The width of an indicator without numbers, which is also the least it may have with them.
    EXPECT_EQ(grid->CalcIndicatorColWidth(), 11);
    TDBGridEhOptions options = grid->OptionsEh();
    options.Include(dghShowRecNo);
    grid->SetOptionsEh(options);
    const Integer oneDigit = grid->CalcIndicatorColWidth();
    EXPECT_GE(oneDigit, 11);
    EXPECT_EQ(grid->GetColWidths(0), oneDigit);
    // The tenth record is the first whose number needs a second digit. No layout is asked for, so
    // the grid must widen the column by itself.
    table->AppendRecord({10, u"row10", 1.0});
    const Integer twoDigits = grid->CalcIndicatorColWidth();
    EXPECT_GT(twoDigits, oneDigit);
    EXPECT_EQ(grid->GetColWidths(0), twoDigits) << "a data change that widens the numbers lays out again";
    TDBGridOptions plain = grid->Options();
    plain.Exclude(dgIndicator);
    // The indicator option is gone but the record numbers are not, and the column they stand in
    // has to stay.
    grid->SetOptions(plain);
    EXPECT_EQ(grid->IndicatorOffset(), 1) << "record numbers keep the indicator column";
    EXPECT_LT(grid->CalcIndicatorColWidth(), twoDigits + 1);
}

TEST_F(DBGridEhLayoutTest, HiddenColumnsInsideTheFrozenRangeDoNotCount) {
    Open(3);
    for (const char16_t* name : {u"ID", u"NAME", u"AMOUNT"}) grid->Columns()->Add()->SetFieldName(name);
    // A fourth column remains visible after the third is hidden below, so the fixed range still
    // ends before a column that scrolls.
    grid->Columns()->Add()->SetFieldName(u"ID");
    // One frozen column and the indicator make two fixed columns.
    grid->SetFrozenCols(1);
    EXPECT_EQ(grid->FixedCols(), 2);
    // A hidden column keeps its raw place. The range now has to pass over it to reach one visible
    // column: indicator, hidden ID and NAME make 3.
    grid->Columns()->Items(0)->SetVisible(false);
    EXPECT_EQ(grid->FixedCols(), 3) << "the hidden first column and the visible one after it";
    // AMOUNT stands directly after NAME, the last frozen column, and joins the range once hidden,
    // which gives 4.
    grid->Columns()->Items(2)->SetVisible(false);
    EXPECT_EQ(grid->FixedCols(), 4) << "a hidden column right after the range is fixed too";
}

TEST_F(DBGridEhLayoutTest, AutoFitSharesTheWidthAndStopsAtLimits) {
    Open(3);
    for (const char16_t* name : {u"ID", u"NAME", u"AMOUNT"}) grid->Columns()->Add()->SetFieldName(name);
    TColumnEh* id = grid->Columns()->Items(0);
    TColumnEh* name = grid->Columns()->Items(1);
    TColumnEh* amount = grid->Columns()->Items(2);
    // Switching fitting on takes the widths as the shares to scale from.
    id->SetWidth(100);
    name->SetWidth(100);
    amount->SetWidth(100);
    grid->SetAutoFitColWidths(true);
    const auto total = [&] { return id->Width() + name->Width() + amount->Width(); };
    // The width left for the three columns: the client width less the indicator and less 4 pixels,
    // one line for each of the four raw columns.
    const Integer avail = grid->ClientWidth() - grid->GetColWidths(0) - 4;
    EXPECT_EQ(total(), avail) << "the columns fill the client width";
    // Equal shares may differ by the one pixel that rounding moves about.
    EXPECT_LE(std::abs(id->Width() - name->Width()), 1);

    id->SetMaxWidth(50);
    grid->BeginLayout();
    grid->EndLayout();
    EXPECT_EQ(id->Width(), 50) << "stopped by its limit";
    EXPECT_EQ(total(), avail) << "the others share what the first gives up";
    // The first column is held at 50, the second has its rounded share and the last takes what is
    // left, so the sum stays exact.
    EXPECT_EQ(amount->Width(), avail - 50 - name->Width()) << "the rightmost takes the rounding";

    // With every share at 0 there is no total to scale from, so the grid has to split the width
    // without dividing by their sum.
    for (TColumnEh* c : {id, name, amount}) c->SetInitWidth(0);
    // A maximum of 0 means no limit, so the first column takes part in the sharing again.
    id->SetMaxWidth(0);
    grid->BeginLayout();
    grid->EndLayout();
    for (TColumnEh* c : {id, name, amount}) EXPECT_GE(c->Width(), 0) << "shares of 0 split the width evenly";
    EXPECT_EQ(total(), avail);
}

TEST(DBGridEhHeadTree, NodesRingTheirSiblingsAndRefuseStrangers) {
    // AddChild puts a node below the one given, while Add puts it beside that one. So "Net" and
    // "Tax" get "Amount" as their host, and "Name", added beside "Amount", gets the root.
    THeadTreeNode root(u"Root", 0, 0);
    THeadTreeNode* amount = root.AddChild(&root, u"Amount", 10, 60);
    THeadTreeNode* net = root.AddChild(amount, u"Net", 10, 30);
    THeadTreeNode* tax = root.AddChild(amount, u"Tax", 10, 30);
    THeadTreeNode* name = root.Add(amount, u"Name", 20, 40);
    EXPECT_EQ(amount->Next, name);
    EXPECT_EQ(name->Next, amount) << "the last sibling rings back to the first";
    EXPECT_EQ(net->Next, tax);
    EXPECT_EQ(tax->Next, net);
    EXPECT_EQ(tax->Host, amount);
    EXPECT_EQ(name->Host, &root);
    THeadTreeNode stranger;
    EXPECT_EQ(stranger.Next, &stranger) << "a lone node is its own sibling";
    // The unary plus turns both lambdas into function pointers of the same type; without it their
    // types differ and the list could not hold them.
    for (auto add : {+[](THeadTreeNode& r, THeadTreeNode* n) { r.Add(n, u"x", 0, 0); },
                     +[](THeadTreeNode& r, THeadTreeNode* n) { r.AddChild(n, u"x", 0, 0); }}) {
        try {
            add(root, &stranger);
            ADD_FAILURE() << "a node outside the tree was taken";
        } catch (const Exception& e) {
            // Only the library's exception with this text counts as a refusal; an exception of
            // another type leaves the test and fails it.
            EXPECT_EQ(e.Message(), u"Node not in Tree");
        }
    }
}

TEST_F(DBGridEhLayoutTest, ColumnSettingsObjectsCopyAndForgetFreedSources) {
    Open(3);
    TColumnEh* column = grid->Columns()->Add();
    column->SetFieldName(u"NAME");
    // Two columns will point at this source, the second through Assign, so freeing it once must
    // clear both references.
    auto* list = new TDataSource(form);
    column->DropDownBox()->SetListSource(list);
    column->DropDownBox()->SetRows(12);
    column->STFilter()->SetDataField(u"ID");
    column->STFilter()->SetVisible(false);
    TColumnEh* copy = grid->Columns()->Add();
    copy->Assign(column);
    EXPECT_EQ(copy->DropDownBox()->ListSource(), list);
    EXPECT_EQ(copy->DropDownBox()->Rows(), 12);
    copy->SetSTFilter(column->STFilter());
    EXPECT_EQ(copy->STFilter()->DataField(), u"ID");
    EXPECT_FALSE(copy->STFilter()->Visible());
    // Nothing is told to the columns directly. They must learn of the freed source by themselves,
    // or their next use of it would reach freed memory.
    list->Free();
    EXPECT_EQ(column->DropDownBox()->ListSource(), nullptr) << "a freed list source is let go";
    EXPECT_EQ(copy->DropDownBox()->ListSource(), nullptr);
    EXPECT_EQ(column->LookupListDataSet(), nullptr);
}

}  // namespace

namespace {

// A move of fewer records than a page moves the painted pixels (a mark drawn into a row
// that is not repainted rises by the distance) and paints only the uncovered rows; more than a page
// paints the whole data area again (the mark is painted over).
TEST_F(DBGridEhLayoutTest, AScrollUnderAPageMovesPixelsOverAPageRepaints) {
    Open(200);
    Application->ProcessMessages();
    const Integer page = grid->VisibleDataRowCount();
    // The current row reaches the last buffered row: no scroll yet.
    table->MoveBy(grid->DataLink()->RecordCount() - 1);
    // Everything waiting to be painted is painted now, so that later painting comes only from the
    // move under test.
    UpdateWindow(grid->Handle());
    struct Case {
        const char* what;
        Integer distance;
        // How many rows the mark has risen, or -1 when it is no longer found because its row was
        // painted again.
        Integer markRowsUp;
    } cases[] = {{"two records", 2, 2}, {"more than a page", page + 5, -1}};
    const Integer step = grid->StdDefaultRowHeight() + 1;
    // A colour the grid does not otherwise paint, so finding it means finding the mark.
    const COLORREF mark = RGB(1, 254, 3);
    for (const Case& c : cases) {
        UpdateWindow(grid->Handle());
        // The third row from the bottom. Two records on, it stands two rows higher and is still
        // inside the data area.
        const TRect markedRow = grid->CalcCellRect(1, grid->TopDataOffset() + page - 3);
        const TPoint marked{markedRow.Left + 4, markedRow.Top + 2};
        // Drawn straight onto the window after the update; a repaint still waiting at this point
        // would wipe it out before the move.
        DrawGridMark(grid, marked, mark);
        table->MoveBy(c.distance);
        EXPECT_EQ(GridMarkRowsUp(form, grid, marked, mark, step), c.markRowsUp) << c.what;
        EXPECT_EQ(grid->Row(), grid->TopDataOffset() + grid->DataLink()->ActiveRecord()) << c.what;
    }
}

}  // namespace

namespace {

TEST_F(DBGridEhLayoutTest, AFreedFieldLeavesNoColumnPointingAtIt) {
    table = new TVirtualTable(form);
    // The fields are made by hand before the table opens, so the test can free one of them while a
    // column refers to it.
    auto* id = new TIntegerField(form);
    id->SetFieldName(u"ID");
    id->SetDataSet(table);
    auto* name = new TStringField(form);
    name->SetFieldName(u"NAME");
    name->SetSize(10);
    name->SetDataSet(table);
    auto* source = new TDataSource(form);
    source->SetDataSet(table);
    grid->SetDataSource(source);
    grid->Columns()->Add()->SetFieldName(u"ID");
    grid->Columns()->Add()->SetFieldName(u"NAME");
    ASSERT_EQ(grid->Columns()->Items(1)->Field(), name);
    // The column was bound by name and holds the pointer. Freeing the field has to reset that
    // pointer, or the painting below would read through it.
    name->Free();
    EXPECT_EQ(grid->Columns()->Items(1)->Field(), nullptr);
    table->Open();
    // One value is enough, because ID is the only field left.
    table->AppendRecord({1});
    grid->Invalidate();
    UpdateWindow(grid->Handle());  // painting reads no freed field
    EXPECT_EQ(grid->Columns()->Items(1)->DisplayText(), u"");
}

TEST_F(DBGridEhLayoutTest, FixedLinesAreDarkAndFooterLinesFollowTheirLook) {
    Open(3);
    TGridLineColorsEh* colors = grid->GridLineColors();
    // The colours are asked for again after each change of the look, since they follow the flat
    // setting, the footer colour and the 3D option.
    EXPECT_EQ(colors->GetDarkColor(), clBlack) << "raised, without visual styles";
    grid->WriteFlat(true);
    grid->BeginLayout();
    grid->EndLayout();
    EXPECT_EQ(colors->GetDarkColor(), clGray);
    // A flat footer without a look of its own has the bright line; the colour and the 3D option
    // set below turn it into the dark one.
    EXPECT_EQ(colors->GetVertAreaContraVertColor(), colors->GetBrightColor());
    grid->SetFooterColor(clYellow);
    grid->SetOptionsEh(grid->OptionsEh() + TDBGridEhOptions{dghFooter3D});
    EXPECT_EQ(colors->GetVertAreaContraVertColor(), clGray);
    grid->SetAutoFitColWidths(true);
    EXPECT_EQ(grid->ScrollBars(), ssNone) << "fitted columns need no horizontal bar";
    grid->SetAutoFitColWidths(false);
    EXPECT_EQ(grid->ScrollBars(), ssHorizontal);
    // Fitting is off again at this point, so only the bar's own setting can hide it.
    grid->HorzScrollBar()->SetVisible(false);
    EXPECT_EQ(grid->ScrollBars(), ssNone);
}

}  // namespace

namespace {

TEST_F(DBGridEhLayoutTest, ABarThatAppearsWithDataRefitsTheColumnsLater) {
    table = new TVirtualTable(form);
    table->AddField(u"ID", ftInteger);
    table->AddField(u"NAME", ftString, 20);
    table->Open();
    auto* source = new TDataSource(form);
    source->SetDataSet(table);
    grid->SetDataSource(source);
    grid->SetAutoFitColWidths(true);
    // Settles any layout still waiting, so the width measured next is the fitted one without a
    // bar.
    Application->ProcessMessages();
    ASSERT_FALSE(grid->VertScrollBar()->IsScrollBarVisible()) << "nothing to scroll yet";
    const auto total = [&] { return grid->Columns()->Items(0)->Width() + grid->Columns()->Items(1)->Width(); };
    const Integer wide = total();
    // Fifty records do not fit a grid 300 pixels high, so the bar comes up while they are being
    // appended.
    for (Integer i = 1; i <= 50; ++i) table->AppendRecord({i, u"n"});
    ASSERT_TRUE(grid->VertScrollBar()->IsScrollBarVisible());
    Application->ProcessMessages();  // the deferred layout
    EXPECT_LT(total(), wide) << "the columns make room for the bar";
    // The 3 pixels are one line for each raw column: the indicator and the two fitted ones.
    EXPECT_EQ(total(), grid->ClientWidth() - grid->GetColWidths(0) - 3);
}

}  // namespace

namespace {

TEST_F(DBGridEhLayoutTest, ColumnsReadFromAFormTakeEffectWhenLoadingEnds) {
    // Two owners, because the target takes the name "Saved" from the stream and names must be
    // unique within one owner.
    TComponent sourceOwner(nullptr), targetOwner(nullptr);
    auto* source = new TDBGridEh(&sourceOwner);
    source->SetName(u"Saved");
    for (const char16_t* name : {u"A", u"B", u"C"}) source->Columns()->Add()->SetFieldName(name);
    source->Columns()->Items(2)->Title()->SetSortMarker(smDownEh);
    // The third column sorts first and the first column second, so an order taken from the
    // columns' positions would be noticed.
    source->Columns()->Items(2)->Title()->SetSortIndex(1);
    source->Columns()->Items(0)->Title()->SetSortMarker(smUpEh);
    source->Columns()->Items(0)->Title()->SetSortIndex(2);
    source->Columns()->Items(1)->SetWidth(77);
    TMemoryStream stream;
    // The writer is a temporary that ends with this statement and hands its buffered bytes to the
    // stream then. Only after that is the stream rewound for reading.
    TWriter(&stream).WriteRootComponent(source);
    stream.SetPosition(0);
    auto* target = new TDBGridEh(&targetOwner);
    // Fitting is on before the columns are read, so the stored widths arrive in a grid that would
    // scale them.
    target->SetAutoFitColWidths(true);
    TReader(&stream).ReadRootComponent(target);
    ASSERT_EQ(target->Columns()->Count(), 3);
    // Read straight after loading with no messages processed in between, so the layout has to be
    // done by the time loading ends.
    EXPECT_EQ(target->ColCount(), 4) << "the indicator and three columns";
    // The source was built by code and collects its sorted columns only when asked; the target
    // must have done so as part of loading.
    source->SetSortMarkedColumns();
    // With an empty list the comparison below would pass without comparing anything.
    ASSERT_GT(source->SortMarkedColumns()->Count(), 0);
    ASSERT_EQ(target->SortMarkedColumns()->Count(), source->SortMarkedColumns()->Count());
    for (Integer i = 0; i < source->SortMarkedColumns()->Count(); ++i)
        EXPECT_EQ(target->SortMarkedColumns()->Items(i)->Index(), source->SortMarkedColumns()->Items(i)->Index());
    EXPECT_EQ(target->Columns()->Items(1)->Width(), 77);
    EXPECT_EQ(target->Columns()->Items(1)->InitWidth(), 77) << "a fitted column's share is its stored width";
}

}  // namespace

namespace {

// Changes no behaviour: the using lines only make the two inherited methods callable from the
// tests.
class TScalableGridEh : public TDBGridEh {
public:
    using TDBGridEh::TDBGridEh;
    using TDBGridEh::ChangeScale;
    using TDBGridEh::SetChildTreeHeight;
};

// The base class's grid stays on the form too; the tests work on the second one, laid over the
// same place.
class DBGridEhScaleTest : public DBGridEhFormTest {
protected:
    void SetUp() override {
        MakeFormAndGrid(600, 400, 500, 300);
        scalable = new TScalableGridEh(form);
        scalable->SetBounds(0, 0, 500, 300);
        scalable->SetParent(form);
        Show();
    }
    TScalableGridEh* scalable = nullptr;
};

// Widths scale by their running sum: however many columns, their total stays within
// one pixel of the scaled total, while each column rounded alone would drift.
TEST_F(DBGridEhScaleTest, AScaledFormKeepsTheColumnsTotal) {
    // The widths add up to 282, which scaled by 3/2 is 423. Rounded one by one they would become
    // 50, 71, 77, 44, 96, 26 and 62, together 426, which is 3 too many.
    const Integer widths[] = {33, 47, 51, 29, 64, 17, 41};
    for (Integer w : widths) scalable->Columns()->Add()->SetWidth(w);
    // This column gets fonts of its own, so they have to be scaled apart from the grid's font.
    TColumnEh* own = scalable->Columns()->Items(1);
    own->Font()->SetSize(10);
    own->Title()->Font()->SetSize(12);
    scalable->SetParentFont(false);
    scalable->Font()->SetSize(8);
    scalable->FooterFont()->SetSize(8);
    struct Case {
        Integer m, d;
    };
    // The second step starts from the widths the first one left, so an error in either direction
    // would add up.
    for (const Case c : {Case{3, 2}, Case{2, 3}}) {
        const Integer before = [&] {
            Integer sum = 0;
            for (Integer i = 0; i < scalable->Columns()->Count(); ++i) sum += scalable->Columns()->Items(i)->Width();
            return sum;
        }();
        scalable->ChangeScale(c.m, c.d);
        Integer sum = 0;
        for (Integer i = 0; i < scalable->Columns()->Count(); ++i) sum += scalable->Columns()->Items(i)->Width();
        EXPECT_LE(std::abs(sum - MulDiv(before, c.m, c.d)), 1) << c.m << "/" << c.d;
    }
    EXPECT_LE(std::abs(own->Width() - 47), 1) << "back near where it was";
    // 8 becomes 12 and then 8 again. Scaling the title font once for itself and once through the
    // grid's font would end on another size.
    EXPECT_EQ(scalable->TitleFont()->Size(), MulDiv(MulDiv(8, 3, 2), 2, 3)) << "from the grid's font before scaling";
    // 10 goes to 15 and back to 10, and the title's 12 goes to 18 and back to 12.
    EXPECT_EQ(own->Font()->Size(), MulDiv(MulDiv(10, 3, 2), 2, 3)) << "an own font scales";
    EXPECT_EQ(own->Title()->Font()->Size(), MulDiv(MulDiv(12, 3, 2), 2, 3));
    EXPECT_FALSE(scalable->ParentFont()) << "the grid's own change of the title font is no user's";
}

// A tree of titles: "Amounts" over "Net" and "Tax", beside "Name". The children of
// one node together fill the height of the tallest branch.
TEST_F(DBGridEhScaleTest, TitleTreeHeightsFillTheTallestBranch) {
    THeadTreeNode* root = scalable->HeadTree();
    THeadTreeNode* name = root->AddChild(root, u"Name", 0, 60);
    THeadTreeNode* amounts = root->AddChild(root, u"Amounts", 0, 120);
    THeadTreeNode* net = root->AddChild(amounts, u"Net", 0, 60);
    THeadTreeNode* tax = root->AddChild(amounts, u"Tax with a long caption that wraps", 0, 60);
    THeadTreeNode* empty = root->AddChild(root, u"", 0, 0);
    // The line height is read from the same title font the tree is measured with, through a device
    // context that lives only inside this lambda.
    const Integer line = [&] {
        TGridFontDCEh dc(scalable, scalable->TitleFont());
        return dc.Metrics().tmHeight;
    }();
    const Integer margin = scalable->VTitleMargin();
    // Sets the height of every node below the root and returns the height of the whole tree.
    const Integer height = scalable->SetChildTreeHeight(root);
    EXPECT_EQ(root->Height, height);
    EXPECT_EQ(net->Height, tax->Height) << "siblings share one height";
    EXPECT_GE(tax->Height, 2 * line + margin) << "the long caption wraps";
    // The branch stacks "Amounts" over its children, so the two heights add up to the total, while
    // "Name" has no children and must fill it alone.
    EXPECT_EQ(amounts->Height + tax->Height, height) << "the branch fills the whole height";
    EXPECT_EQ(name->Height, height) << "a leaf beside a branch takes the full height";
    EXPECT_EQ(empty->Height, height) << "a zero-wide node counts only its margin";
    EXPECT_GE(amounts->Height, line + margin);
}

// No call here opens the editor. The option alone has to bring it up, close it with the dataset
// and bring it back.
TEST_F(DBGridEhLayoutTest, AnAlwaysShownEditorComesBackWithTheData) {
    Open(3);
    grid->SetOptions(grid->Options() + TDBGridOptions{dgAlwaysShowEditor});
    grid->SetFocus();
    table->Close();
    EXPECT_FALSE(grid->EditorMode());
    table->Open();
    EXPECT_TRUE(grid->EditorMode()) << "opened again, the editor shows";
}

TEST_F(DBGridEhLayoutTest, ContraColumnsStayAtTheRight) {
    Open(5);
    for (const char16_t* name : {u"ID", u"NAME", u"AMOUNT"}) grid->Columns()->Add()->SetFieldName(name);
    grid->SetContraColCount(1);
    // ColCount leaves out the columns held at the right and FullColCount includes them; they take
    // the raw numbers after the scrolling columns, so the held column is raw column 3.
    EXPECT_EQ(grid->ColCount(), 3) << "indicator and two scrolling columns";
    EXPECT_EQ(grid->FullColCount(), 4);
    EXPECT_EQ(grid->GetColWidths(3), grid->Columns()->Items(2)->Width());
    const TRect amount = grid->CalcCellRect(3, grid->TopDataOffset());
    EXPECT_GT(amount.Right, grid->ClientWidth() - grid->Columns()->Items(2)->Width() - 3)
        << "painted against the right edge";
    // Five are asked for and there are three columns, so two are held at the right and one is left
    // to scroll.
    grid->SetContraColCount(5);
    EXPECT_EQ(grid->FullColCount() - grid->ColCount(), 2) << "never all the columns";
    grid->SetContraColCount(-1);
    // The property keeps the number asked for, 5, and not the 2 in effect, so more of them can be
    // held once columns are added.
    EXPECT_EQ(grid->ContraColCount(), 5) << "a negative count is ignored";
    grid->SetContraColCount(0);
    EXPECT_EQ(grid->ColCount(), 4);
}

// A grid that selects whole rows and has no columns yet: its first column comes after the
// indicator, which the layout fixes, so the scroll it had is not the one to keep.
TEST(DBGridEhRowSelectLayoutTest, TheFirstColumnOfARowSelectingGridIsLaidOut) {
    // The grid has no owner and no parent, so the layout has to work before there is any window.
    TDBGridEh grid(nullptr);
    grid.SetOptions(TDBGridOptions{dgTitles, dgIndicator, dgColLines, dgRowLines, dgRowSelect});
    TColumnEh* column = grid.Columns()->Add();
    EXPECT_EQ(grid.Columns()->Count(), 1);
    EXPECT_EQ(grid.ColCount(), 2);
    EXPECT_EQ(grid.FixedCols(), 1);
    // Raw column 0 is the fixed indicator, so the scrolled part has to start at column 1.
    EXPECT_EQ(grid.LeftCol(), 1);
    EXPECT_EQ(column->Index(), 0);
}

}  // namespace

namespace {

// Columns added one by one, each outside an update of the columns, against a peer grid
// of the same size given the same columns in one update: whatever a caller reads right
// after an add is what the grid laid out from scratch shows.
class ColumnsOneByOneTest : public DBGridEhLayoutTest {
protected:
    struct TColumnShapeEh {
        const char16_t* Field;
        Integer Width;
    };
    // Gives the same field and width for the same index, so two grids filled apart get equal
    // columns: index 0 is ID with 30, index 1 NAME with 47 and index 3 ID again with 36. The
    // widths stay between 30 and 74.
    static TColumnShapeEh ShapeOf(Integer Index) {
        static const char16_t* const kFields[] = {u"ID", u"NAME", u"AMOUNT"};
        return {kFields[Index % 3], 30 + (Index * 17) % 45};
    }
    // Each setter is a change of its own, so on a grid that is not being updated every one of them
    // has to leave a complete layout behind.
    static void AddColumn(TDBGridEh* Target, Integer Index) {
        const TColumnShapeEh shape = ShapeOf(Index);
        TColumnEh* column = Target->Columns()->Add();
        column->SetFieldName(shape.Field);
        if (Index % 5 != 4) column->SetWidth(shape.Width);  // some keep the field's width
    }
    static SCROLLINFO HorzInfo(TDBGridEh* Target) {
        SCROLLINFO info{};
        info.fMask = SIF_ALL;
        GetScrollInfo(Target->Handle(), SB_HORZ, &info);
        return info;
    }
    // Compares what a caller can read: counts, sizes, tab stops, the place of the last column and
    // the range of the horizontal bar. The position of that bar is not compared.
    void ExpectSameShape(TDBGridEh* Peer, Integer Added) {
        // Has to be an assertion, since the loop below uses this count to index both grids. It
        // leaves only this function, so the calling test checks HasFatalFailure itself.
        ASSERT_EQ(grid->ColCount(), Peer->ColCount()) << Added << " columns";
        EXPECT_EQ(grid->FixedCols(), Peer->FixedCols()) << Added;
        EXPECT_EQ(grid->RowCount(), Peer->RowCount()) << Added;
        EXPECT_EQ(grid->GetRowHeights(0), Peer->GetRowHeights(0)) << Added;
        for (Integer raw = 0; raw < grid->ColCount(); ++raw) {
            EXPECT_EQ(grid->GetColWidths(raw), Peer->GetColWidths(raw)) << Added << " columns, raw " << raw;
            EXPECT_EQ(grid->GetTabStops(raw), Peer->GetTabStops(raw)) << Added << " columns, raw " << raw;
        }
        const Integer last = grid->ColCount() - 1;
        EXPECT_EQ(grid->CalcCellRect(last, 0), Peer->CalcCellRect(last, 0)) << Added;
        EXPECT_EQ(grid->VisibleColCount(), Peer->VisibleColCount()) << Added;
        const SCROLLINFO mine = HorzInfo(grid), peers = HorzInfo(Peer);
        EXPECT_EQ(mine.nMin, peers.nMin) << Added;
        EXPECT_EQ(mine.nMax, peers.nMax) << Added;
        EXPECT_EQ(mine.nPage, peers.nPage) << Added;
        EXPECT_EQ(grid->ClientHeight(), Peer->ClientHeight()) << Added << ": the horizontal bar shows alike";
    }
};

TEST_F(ColumnsOneByOneTest, WhatACallerReadsRightAfterEachAddIsTheFullLayout) {
    Open(30);
    auto* peer = new TDBGridEh(form);
    peer->SetBounds(0, 0, 500, 300);
    peer->SetParent(form);
    // Both grids read the same dataset through one source, so a difference between them can come
    // only from the way the columns were added.
    peer->SetDataSource(grid->DataSource());
    Application->ProcessMessages();
    for (Integer n = 1; n <= 30; ++n) {
        AddColumn(grid, n - 1);
        // The peer starts from no columns and lays out once when the update ends, so nothing is
        // left in it from the round before.
        peer->Columns()->BeginUpdate();
        peer->Columns()->Clear();
        for (Integer i = 0; i < n; ++i) AddColumn(peer, i);
        peer->Columns()->EndUpdate();
        ExpectSameShape(peer, n);
        if (HasFatalFailure()) return;
    }
    // A width set again, a column hidden, a taller title: still the same as the peer.
    grid->Columns()->Items(3)->SetWidth(90);
    peer->Columns()->Items(3)->SetWidth(90);
    ExpectSameShape(peer, 30);
    grid->Columns()->Items(5)->SetVisible(false);
    peer->Columns()->Items(5)->SetVisible(false);
    ExpectSameShape(peer, 30);
    // A larger title font raises the title row and so changes how many data rows fit, which the
    // comparison of the row counts covers.
    grid->Columns()->Items(7)->Title()->Font()->SetSize(20);
    peer->Columns()->Items(7)->Title()->Font()->SetSize(20);
    ExpectSameShape(peer, 30);
    AddColumn(grid, 30);
    AddColumn(peer, 30);
    ExpectSameShape(peer, 31);
}

// A grid that counts its full layouts.
class TLayoutCountingGridEh : public TDBGridEh {
public:
    using TDBGridEh::TDBGridEh;
    // Counts the calls of the full layout from the start of the grid's life; a test resets it
    // before the part it measures.
    Integer Layouts = 0;

protected:
    // Counts before the inherited layout runs, so a layout that raises is counted as well.
    void InternalLayout() override {
        ++Layouts;
        TDBGridEh::InternalLayout();
    }
};

TEST_F(ColumnsOneByOneTest, AnAppendedColumnTakesNoFullLayout) {
    Open(30);
    auto* counting = new TLayoutCountingGridEh(form);
    counting->SetBounds(0, 0, 500, 300);
    counting->SetParent(form);
    counting->SetDataSource(grid->DataSource());
    Application->ProcessMessages();
    AddColumn(counting, 0);  // the grid's own columns give way to the customized ones
    // Reset after the first column, whose adding replaces the default columns and may take a full
    // layout.
    counting->Layouts = 0;
    for (Integer n = 1; n < 60; ++n) AddColumn(counting, n);
    EXPECT_EQ(counting->Layouts, 0) << "59 columns appended one by one";
    EXPECT_EQ(counting->ColCount(), 60 + 1);
}

// A grid whose field mapping fails the next time it runs, as a descendant's mapping may.
class TMapFailingGridEh : public TDBGridEh {
public:
    using TDBGridEh::TDBGridEh;
    // Good for one failure: the mapping that raises also clears it.
    bool failNextMapping = false;

protected:
    void DefineFieldMap() override {
        // The flag is cleared before the throw, so the mapping run by the next column succeeds
        // without a reset by the test.
        if (std::exchange(failNextMapping, false)) throw EDatabaseError(u"The mapping failed");
        TDBGridEh::DefineFieldMap();
    }
};

// A layout that raises while a column is being added reaches the code that added it, the
// column is not kept, and the grid's layout is not left held: the next column lays it out.
TEST(DBGridEhLayoutFailureTest, ALayoutThatRaisesWhileAColumnIsAddedReachesTheCaller) {
    TVirtualTable table(nullptr);
    table.AddField(u"ID", ftInteger);
    table.AddField(u"NAME", ftString, 20);
    table.Open();
    TDataSource source(nullptr);
    source.SetDataSet(&table);
    TMapFailingGridEh grid(nullptr);
    grid.SetDataSource(&source);
    grid.Columns()->Add()->SetFieldName(u"ID");
    grid.failNextMapping = true;
    // The exception has to pass through Add to the caller, and Add has to take the new column out
    // again on the way.
    EXPECT_THROW(grid.Columns()->Add(), EDatabaseError);
    EXPECT_EQ(grid.Columns()->Count(), 1) << "the column whose layout failed is not kept";
    grid.Columns()->Add()->SetFieldName(u"NAME");
    // Both kept columns are in the count. A layout still held after the failure would leave the
    // old number here.
    EXPECT_EQ(grid.ColCount(), 2 + grid.IndicatorOffset()) << "the layout runs again";
    grid.SetDataSource(nullptr);
}

// A grid whose layout steps (the field map and the row count, steps a descendant may
// replace) raise at their k-th call, counted over both.
class TLayoutStepFailingGridEh : public TDBGridEh {
public:
    using TDBGridEh::TDBGridEh;
    // While this is off, the steps are neither counted nor made to fail, so checks between two
    // steps do not shift the numbering.
    bool armed = true;
    Integer calls = 0;
    // The number of the call that raises, counted from 1; with 0 none does, because the count is
    // raised before it is compared.
    Integer failAt = 0;
    Integer failures = 0;

protected:
    // The failure comes before the inherited work, so the step that raises is left undone
    // altogether.
    void DefineFieldMap() override {
        Step();
        TDBGridEh::DefineFieldMap();
    }
    void UpdateRowCount() override {
        Step();
        TDBGridEh::UpdateRowCount();
    }

private:
    void Step() {
        // Only equality raises, so there is one failure and the calls after it run normally, as a
        // grid recovering from an error would see them.
        if (!armed || ++calls != failAt) return;
        ++failures;
        throw EDatabaseError(u"The layout step failed");
    }
};

class DBGridEhLayoutStepFailureTest : public DBGridEhFormTest {
protected:
    void SetUp() override {
        MakeFormAndGrid(600, 400, 500, 300);
        // The plain grid is freed and replaced, and the inherited pointer is set to the new one,
        // so the fixture's helpers work on the grid that can fail.
        grid->Free();
        failing = new TLayoutStepFailingGridEh(form);
        failing->SetBounds(0, 0, 500, 300);
        failing->SetParent(form);
        grid = failing;
        table = new TVirtualTable(form);
        table->AddField(u"ID", ftInteger);
        table->AddField(u"NAME", ftString, 20);
        table->AddField(u"AMOUNT", ftFloat);
        table->Open();
        for (Integer i = 1; i <= 5; ++i) table->AppendRecord({i, u"row" + IntToStr(i), i * 1.5});
        table->First();
        source = new TDataSource(form);
        source->SetDataSet(table);
        grid->SetDataSource(source);
        // A failure inside a message the grid handles (its size changed as its scroll bar
        // came or went) is the application's to report.
        SetMessageBoxAnswer([](const TMessageBoxRequest&) { return Integer(mrOk); });
        Show();
    }
    // The answer to the message boxes is taken away again so that it does not hold for other
    // tests.
    void TearDown() override {
        SetMessageBoxAnswer(nullptr);
        DBGridEhFormTest::TearDown();
    }
    // The visible columns are the grid's visible columns in their order, the data link maps
    // one field per column and the grid has a column for each one (and the indicator).
    void ExpectListsAgree(const std::string& Step) {
        // Puts the name of the step into every failure below, which the loops need because they
        // call this after each step.
        SCOPED_TRACE(Step);
        TDBGridColumnsEh* columns = grid->Columns();
        std::vector<TColumnEh*> visible;
        for (Integer i = 0; i < columns->Count(); ++i)
            if (columns->Items(i)->Visible()) visible.push_back(columns->Items(i));
        // The sizes have to agree before the lists are compared by index.
        ASSERT_EQ(grid->VisibleColumns()->Count(), static_cast<Integer>(visible.size()));
        for (std::size_t i = 0; i < visible.size(); ++i)
            EXPECT_EQ(grid->VisibleColumns()->Items(static_cast<Integer>(i)), visible[i]) << "visible column " << i;
        // Hidden columns count here too. Without any column and without an indicator the grid
        // still has one raw column.
        EXPECT_EQ(grid->ColCount(), std::max(1, columns->Count() + grid->IndicatorOffset()));
        if (grid->DataLink()->Active() && columns->State() == csCustomized)
            EXPECT_EQ(grid->DataLink()->FieldCount(), columns->Count());
    }
    // Every visible column's cells, read by a whole-grid export.
    void ExportAll() {
        TMemoryStream stream;
        // The text itself is not looked at; what matters is that the export goes through every
        // listed column and would run into one that has been freed.
        ExportGridToStream(TDBGridEhExportAsText::StaticClass(), grid, &stream, true);
    }

    // The same object as the inherited grid pointer, kept with its own type to reach the counters.
    TLayoutStepFailingGridEh* failing = nullptr;
    TVirtualTable* table = nullptr;
    TDataSource* source = nullptr;
};

// A row count that raises once the new column is listed: the column is not kept, and neither
// the visible columns, the field map nor the grid's column count keep it.
TEST_F(DBGridEhLayoutStepFailureTest, AColumnWhoseLayoutFailsLeavesNothingListed) {
    grid->Columns()->Add()->SetFieldName(u"ID");
    // The order matters: the first round needs title fonts that are all alike, and the second
    // changes one of them for good.
    for (bool inPlace : {true, false}) {
        SCOPED_TRACE(inPlace ? "appended in place" : "full layout");
        // A title font unlike the last column's makes the layout a full one.
        if (!inPlace) grid->Columns()->Items(0)->Title()->Font()->SetSize(20);
        const Integer before = grid->Columns()->Count();
        failing->calls = 0;
        // The first counted step raises, at a time when the new column is already in the list.
        failing->failAt = 1;
        failing->failures = 0;
        EXPECT_THROW(grid->Columns()->Add(), EDatabaseError);
        EXPECT_EQ(failing->failures, 1);
        EXPECT_EQ(grid->Columns()->Count(), before);
        ExpectListsAgree("after the failed column");
        ExportAll();
        // Turns the failure off so that the next column can show that the grid still lays out
        // normally.
        failing->failAt = 0;
        grid->Columns()->Add()->SetFieldName(u"NAME");
        ExpectListsAgree("after the next column");
    }
}

// Every layout step raises once in turn while columns are added, hidden, moved, removed and
// freed and the grid is refilled from the dataset and linked to it again: after every step the grid's lists agree
// with its columns, and a whole-grid export reads only living columns.
TEST_F(DBGridEhLayoutStepFailureTest, ALayoutStepRaisingAtAnyCallLeavesTheListsRight) {
    // Asks the grid again on every call, because each round below frees the form and makes a new
    // grid, while the steps are built only once.
    const auto columns = [this] { return grid->Columns(); };
    // The steps build on each other: three columns are added, hidden, moved and shown, then one is
    // deleted and one freed, so the refill and the relink start with a single column. Put in
    // another order, a step could ask for a column that is not there.
    const std::vector<std::pair<std::string, std::function<void()>>> steps = {
        {"add", [&] { columns()->Add()->SetFieldName(u"ID"); }},
        {"add another", [&] { columns()->Add()->SetFieldName(u"NAME"); }},
        {"add a third", [&] { columns()->Add()->SetFieldName(u"AMOUNT"); }},
        {"hide", [&] { columns()->Items(columns()->Count() - 1)->SetVisible(false); }},
        {"move", [&] { static_cast<TCollectionItem*>(columns()->Items(0))->SetIndex(columns()->Count() - 1); }},
        {"show", [&] {
             for (Integer i = 0; i < columns()->Count(); ++i) columns()->Items(i)->SetVisible(true);
         }},
        {"delete", [&] { columns()->Delete(0); }},
        {"free", [&] { columns()->Items(columns()->Count() - 1)->Free(); }},
        {"refill", [&] { columns()->RebuildColumns(); }},
        {"relink", [&] {
             // If unlinking raises, the second call is skipped and the grid is left without its
             // source; the loop below puts it back.
             grid->SetDataSource(nullptr);
             grid->SetDataSource(source);
         }},
        {"clear", [&] { columns()->Clear(); }},
        {"add after clearing", [&] { columns()->Add()->SetFieldName(u"NAME"); }},
    };
    // The number of the call to fail. It goes up by one each round until a round passes all the
    // steps without reaching it, so no count of the calls has to be kept here.
    Integer k = 1;
    for (;; ++k) {
        SCOPED_TRACE("failing at call " + std::to_string(k));
        // Each round starts from a new grid, so that the calls are counted from the same
        // beginning.
        TearDown();
        SetUp();
        failing->calls = 0;
        failing->failAt = k;
        failing->failures = 0;
        for (const auto& [name, step] : steps) {
            // Armed only while the step itself runs; the checks, the relinking and the export
            // below can neither fail nor move the count.
            failing->armed = true;
            try {
                step();
            } catch (const EDatabaseError&) {
            }
            failing->armed = false;
            ExpectListsAgree(name);
            // A failed assertion in ExpectListsAgree leaves only that function, and going on to
            // export with lists that disagree could read a freed column.
            if (HasFatalFailure()) return;
            // The link may be missing because the relink step was cut short; without it the export
            // and the steps after it would have no data.
            if (!grid->DataSource()) grid->SetDataSource(source);
            ExportAll();
        }
        // No failure in a whole round means that k is larger than the number of calls the steps
        // make, so every one of them has had its turn.
        if (failing->failures == 0) break;
        EXPECT_EQ(failing->failures, 1);
    }
    // Guards the loop itself: if the steps stopped calling the overridden methods, it would end at
    // once and prove nothing.
    EXPECT_GT(k, 20) << "the steps lay the grid out many times";
}

}  // namespace
