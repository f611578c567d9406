// The lookup grid and its drop-down form over orders whose customer name is a lookup field
// into a table of customers: sizes, the key and the special row, keys and the mouse,
// type-ahead, the scroll bar, the errors of binding, and a reference picture of an open
// drop-down.
#include "tests/grid/DBGridEhTestSupport.h"

#include "dataaccess/core/VirtualTable.h"
#include "grid/DBGridEhLookup.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/win/Input.h"
#include "platform/win/Messages.h"
#include "platform/win/ScrollInfo.h"
#include "platform/win/SysMetrics.h"
#include "platform/win/Timers.h"
#include "tests/support/ReferenceImage.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// The order is deliberately unsorted for the tests below: Alba comes before Abeto, so typing "a"
// finds Alba and only "ab" has to move on to the third record.
const char16_t* const kLookupCustomerNames[] = {u"Alba",  u"Bravo", u"Abeto", u"Cerro", u"Delta", u"Eco",
                                                u"Faro",  u"Gamo",  u"Hoja",  u"Isla",  u"Jara",  u"Kilo"};

// Reports that its records have no usable numbers, which forces the grid's scroll bar onto its
// coarse positions. The data behaves as in the base table.
class TUnsequencedLookupTableEh : public TVirtualTable {
public:
    using TVirtualTable::TVirtualTable;
    bool IsSequenced() override { return false; }
};

// Builds two tables. Customers have the keys 10 to 120 in steps of ten. Orders hold CUST_ID plus a
// lookup field that turns it into a name. Order 1 points at customer 30, order 2 at a customer
// that does not exist. The form owns what is created on it, so a test need not free its grids.
class DBGridEhLookupTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The clock stands still unless a test advances it, so the type-ahead and timer tests get
        // exact times. It is switched before any control is made.
        UseTestClock(100000);
        form = new TForm(nullptr);
        form->SetBorderStyle(bsNone);
        form->SetBounds(0, 0, 400, 400);
        customers = new TVirtualTable(form);
        customers->AddField(u"CUST_ID", ftInteger);
        customers->AddField(u"NAME", ftString, 20);
        customers->Open();
        // The key is ten times the record number: Alba is record 1 with key 10, Kilo is record 12
        // with key 120. The tests convert between the two by this rule.
        Integer id = 1;
        for (const char16_t* name : kLookupCustomerNames) customers->AppendRecord({id++ * 10, name});
        customers->First();
        customerSource = new TDataSource(form);
        customerSource->SetDataSet(customers);

        orders = new TVirtualTable(form);
        // The fields of the orders are made by hand, since CUSTNAME needs its lookup properties
        // set. They are attached before the table is opened.
        auto* orderId = new TIntegerField(form);
        orderId->SetFieldName(u"ORDER_ID");
        orderId->SetDataSet(orders);
        custId = new TIntegerField(form);
        custId->SetFieldName(u"CUST_ID");
        custId->SetDataSet(orders);
        // The lookup reads the order's CUST_ID, finds the customer with that CUST_ID and yields
        // its NAME: order 1 has 30, which gives Abeto. The value is derived, so the records
        // appended below give only the two stored fields.
        auto* custName = new TStringField(form);
        custName->SetFieldName(u"CUSTNAME");
        custName->SetFieldKind(fkLookup);
        custName->SetLookupDataSet(customers);
        custName->SetLookupKeyFields(u"CUST_ID");
        custName->SetLookupResultField(u"NAME");
        custName->SetKeyFields(u"CUST_ID");
        custName->SetDataSet(orders);
        orders->Open();
        orders->AppendRecord({1, 30});
        // No customer has the key 999; moving to this order tests a key missing from the list.
        orders->AppendRecord({2, 999});
        orders->First();
        orderSource = new TDataSource(form);
        orderSource->SetDataSet(orders);
    }
    void TearDown() override {
        // Freeing the form destroys its controls, tables and sources while the test's window
        // system and clock are still in place. Only then are those two put back.
        form->Free();
        ResetWindowSystem();
        UseSystemClock();
    }
    // A lookup grid on the form bound to the orders' customer name, shown.
    TDBLookupGridEh* MakeBoundGrid(Integer Rows = 5) {
        TDBLookupGridEh* g = PlacedGrid();
        // Neither list source nor key field is set here: both come from the lookup field, and
        // setting them on such a grid raises an error.
        g->SetDataSource(orderSource);
        g->SetDataField(u"CUSTNAME");
        return ShownWithRows(g, Rows);
    }
    // A grid over the customers alone, the key held by the grid.
    TDBLookupGridEh* MakeListGrid(Integer Rows = 5) {
        TDBLookupGridEh* g = PlacedGrid();
        // With no data source or data field there is no order to write to, so a chosen key stays
        // in the grid and is read through KeyValue.
        g->SetListSource(customerSource);
        g->SetKeyField(u"CUST_ID");
        g->SetListField(u"NAME");
        return ShownWithRows(g, Rows);
    }
    // The height given here is provisional: the grid snaps it to whole rows, and ShownWithRows
    // then sets it again through the row count.
    TDBLookupGridEh* PlacedGrid() {
        auto* g = new TDBLookupGridEh(form);
        g->SetBounds(10, 10, 200, 100);
        g->SetParent(form);
        return g;
    }
    // Messages are pumped after showing and again after the row count, so that work either of them
    // posted is done before a test reads sizes, rows or the current record.
    TDBLookupGridEh* ShownWithRows(TDBLookupGridEh* Grid, Integer Rows) {
        form->Show();
        Application->ProcessMessages();
        Grid->SetRowCount(Rows);
        Application->ProcessMessages();
        return Grid;
    }
    // The messages go straight to the control's window procedure and are handled before the call
    // returns. The queue is bypassed, so the control needs no focus and no character message
    // follows the key.
    static void SendKey(TWinControl* Control, WORD Key) {
        SendMessage(Control->Handle(), WM_KEYDOWN, Key, 0);
        SendMessage(Control->Handle(), WM_KEYUP, Key, 0);
    }
    // The casts keep the low 16 bits, the form in which mouse messages carry coordinates; a
    // negative one survives, as the receiver reads the word back as signed.
    static LPARAM At(Integer X, Integer Y) { return MAKELPARAM(static_cast<WORD>(X), static_cast<WORD>(Y)); }
    // The client point in the middle of data row Row (0 the first record shown).
    static TPoint DataRowPoint(TDBLookupGridEh* Grid, Integer Row) {
        // IndicatorOffset skips an indicator column and TopDataOffset the rows above the data, so
        // Row counts records whether or not titles or the special row are shown.
        const TRect r = Grid->CalcCellRect(Grid->IndicatorOffset(), Grid->TopDataOffset() + Row);
        return TPoint{r.Left + 5, (r.Top + r.Bottom) / 2};
    }
    // The special row lies directly above the first data row. The point is meaningful only while
    // that row is visible; otherwise the index names a title or no row at all.
    static TPoint SpecRowPoint(TDBLookupGridEh* Grid) {
        const TRect r = Grid->CalcCellRect(Grid->IndicatorOffset(), Grid->TopDataOffset() - 1);
        return TPoint{r.Left + 5, (r.Top + r.Bottom) / 2};
    }
    // Reads the list table's own cursor, not the grid, and so shows where a key change has moved
    // the list.
    String CurrentCustomer() { return customers->FieldByName(u"NAME")->AsString(); }

    TForm* form = nullptr;
    TVirtualTable* customers = nullptr;
    TVirtualTable* orders = nullptr;
    TDataSource* customerSource = nullptr;
    TDataSource* orderSource = nullptr;
    // The order's key field, kept so that a test can change the key from the data side and read
    // back what the grid wrote.
    TIntegerField* custId = nullptr;
};

// --- sizes ----------------------------------------------------------------------------------

TEST_F(DBGridEhLookupTest, RowCountIsKeptBetweenOneAndAHundredAndSetsTheHeight) {
    TDBLookupGridEh* grid = MakeListGrid();
    // Not constant because turning on row lines changes the row metrics; the value is read again
    // further down.
    Integer row = grid->StdDefaultRowHeight();
    const Integer border = grid->BorderHeight();
    struct Case {
        Integer asked, rows;
    };
    // Requests are clamped to the range 1 to 100: -3 gives one row, 500 gives a hundred. The
    // height must follow the clamped number, not the one asked for.
    for (const Case& c : {Case{0, 1}, Case{-3, 1}, Case{1, 1}, Case{7, 7}, Case{100, 100}, Case{500, 100}}) {
        grid->SetRowCount(c.asked);
        EXPECT_EQ(grid->RowCount(), c.rows) << c.asked;
        EXPECT_EQ(grid->Height(), c.rows * row + border) << c.asked << ": no titles, no row lines";
    }
    grid->SetShowTitles(true);
    grid->SetOptions(TDBLookupGridEhOptions{dlgColLinesEh, dlgRowLinesEh});
    grid->SetRowCount(4);
    row = grid->StdDefaultRowHeight();  // the row lines' metrics
    const Integer line = grid->GridLineWidth();
    // With row lines on, the title and each data row carry one line below them, so four rows cost
    // one title, five lines and four row heights, plus the border.
    EXPECT_EQ(grid->Height(), grid->TitleRowHeight() + line + 4 * (row + line) + border);
    grid->SpecRow()->SetVisible(true);
    // The count is set again after the special row appears, which recomputes the height. RowCount
    // still means data rows: four of them and the special row make the five in the formula.
    grid->SetRowCount(4);
    EXPECT_EQ(grid->Height(), grid->TitleRowHeight() + line + 5 * (row + line) + border) << "the special row adds one";
    // The buffer is checked once pending messages are handled. It holds four records, because the
    // special row is drawn by the grid and is no record of the list.
    Application->ProcessMessages();
    EXPECT_EQ(grid->DataLink()->RecordCount(), 4) << "the grid buffers the rows it shows";
}

TEST_F(DBGridEhLookupTest, HeightsSnapToWholeRowsNeverBelowOne) {
    TDBLookupGridEh* grid = MakeListGrid();
    const Integer row = grid->StdDefaultRowHeight();
    const Integer border = grid->BorderHeight();
    // One pixel short of four rows: the rest is cut off rather than rounded up, and the grid
    // shrinks its own height to match.
    grid->SetBounds(10, 10, 200, border + 3 * row + row - 1);
    EXPECT_EQ(grid->RowCount(), 3);
    EXPECT_EQ(grid->Height(), border + 3 * row) << "between three and four rows gives three";
    grid->SetBounds(10, 10, 200, border + 4 * row);
    EXPECT_EQ(grid->RowCount(), 4);
    // Three pixels cannot hold a row, so the lower limit of one row applies and the height grows
    // beyond what was asked.
    grid->SetBounds(10, 10, 200, 3);
    EXPECT_EQ(grid->RowCount(), 1);
    EXPECT_EQ(grid->Height(), border + row);
}

// --- binding and the key --------------------------------------------------------------------

TEST_F(DBGridEhLookupTest, ALookupFieldGivesTheListTheKeyAndTheShownText) {
    TDBLookupGridEh* grid = MakeBoundGrid();
    EXPECT_TRUE(grid->LookupMode());
    EXPECT_TRUE(grid->ListActive());
    EXPECT_EQ(grid->ListSource(), nullptr) << "the lookup field names the list";
    EXPECT_EQ(grid->KeyField(), u"");
    EXPECT_EQ(grid->ListLink()->DataSet(), customers);
    // The grid takes the key from the current order, number 1, whose CUST_ID is 30.
    EXPECT_EQ(grid->KeyValue().AsInteger(), 30);
    EXPECT_EQ(grid->SelectedItem(), u"Abeto");
    EXPECT_EQ(CurrentCustomer(), u"Abeto") << "the list stands on the key's record";
    ASSERT_EQ(grid->Columns()->Count(), 1);
    EXPECT_EQ(grid->Columns()->Items(0)->FieldName(), u"NAME") << "the result field is the column";
    EXPECT_TRUE(grid->ShouldDrawRowFocusRect());

    // Moving the orders alone is enough: the grid follows its data source to order 2 and tries to
    // place the list on key 999.
    orders->Next();
    EXPECT_EQ(grid->KeyValue().AsInteger(), 999);
    EXPECT_EQ(CurrentCustomer(), u"Alba") << "a key the list lacks: the list goes to its first record";
    EXPECT_FALSE(grid->ShouldDrawRowFocusRect()) << "and no row is the key's";

    // Clearing the data field ends lookup mode. What was derived from the field has to go with it,
    // the list's data source as well as the key.
    grid->SetDataField(u"");
    EXPECT_FALSE(grid->LookupMode());
    EXPECT_EQ(grid->ListLink()->DataSource(), nullptr) << "the lookup field's list goes with it";
    EXPECT_TRUE(VarIsNull(grid->KeyValue()));
}

TEST_F(DBGridEhLookupTest, AMissingKeyShowsAsTheSpecialRowWhenItMayStandForIt) {
    TDBLookupGridEh* grid = MakeListGrid();
    grid->SpecRow()->SetCellsText(u"(none)");
    // The special row stands for the key -1 here. Without a value of its own it would stand for
    // null, as in the tests that leave this out.
    grid->SpecRow()->SetValue(-1);
    grid->SpecRow()->SetVisible(true);
    struct Case {
        bool showIfNotInKeyList;
        Integer key;
        bool specSelected;
        const char16_t* item;
        const char16_t* listOn;
    };
    // 555 is in no record, so only the ShowIfNotInKeyList flag decides whether the special row
    // stands for it. 40 is found, and the flag changes nothing. -1 is the special row's own value
    // and selects it even with the flag off. A null listOn leaves the list's position unchecked.
    const Case cases[] = {
        {true, 555, true, u"(none)", u"Alba"},
        {false, 555, false, u"", u"Alba"},
        {true, 40, false, u"Cerro", u"Cerro"},
        {false, -1, true, u"(none)", nullptr},
    };
    for (const Case& c : cases) {
        // Resetting to null makes each assignment below a real change. The first two cases both
        // use 555, so without it the second would set the key already held and the new flag might
        // not be applied.
        grid->SetKeyValue(Null());
        grid->SpecRow()->SetShowIfNotInKeyList(c.showIfNotInKeyList);
        grid->SetKeyValue(c.key);
        EXPECT_EQ(grid->SpecRow()->Selected(), c.specSelected) << c.key << " " << c.showIfNotInKeyList;
        if (c.specSelected || c.key == 40) {
            EXPECT_EQ(grid->SelectedItem(), String(c.item)) << c.key;
        }
        if (c.listOn) {
            EXPECT_EQ(CurrentCustomer(), String(c.listOn)) << c.key;
        }
    }
}

TEST_F(DBGridEhLookupTest, UpAndDownPassThroughTheSpecialRowAndWriteTheKey) {
    TDBLookupGridEh* grid = MakeBoundGrid();
    grid->SpecRow()->SetCellsText(u"(none)");
    grid->SpecRow()->SetVisible(true);
    grid->SetKeyValue(Null());
    // The table must be in edit state before its field is written. The new key then travels from
    // the field to the grid, which moves the list to Alba.
    custId->DataSet()->Edit();
    custId->SetAsInteger(10);
    EXPECT_EQ(CurrentCustomer(), u"Alba");
    EXPECT_FALSE(grid->SpecRow()->Selected());

    // From the first record, Up has no record to go to and selects the special row. No value was
    // given to that row, so null is what is written into CUST_ID.
    SendKey(grid, VK_UP);
    EXPECT_TRUE(grid->SpecRow()->Selected()) << "up from the first record";
    EXPECT_TRUE(custId->IsNull()) << "the special row's value went into the order";
    EXPECT_EQ(grid->SelectedItem(), u"(none)");

    SendKey(grid, VK_UP);
    EXPECT_TRUE(grid->SpecRow()->Selected()) << "nothing above the special row";

    SendKey(grid, VK_DOWN);
    EXPECT_FALSE(grid->SpecRow()->Selected());
    EXPECT_EQ(custId->AsInteger(), 10) << "down from the special row takes the first record";
    // Two steps from key 10 pass 20 and stop at 30, and each is written to the order.
    SendKey(grid, VK_DOWN);
    SendKey(grid, VK_DOWN);
    EXPECT_EQ(custId->AsInteger(), 30);
    EXPECT_EQ(grid->SelectedItem(), u"Abeto");
    SendKey(grid, VK_END);
    EXPECT_EQ(custId->AsInteger(), 120);
    // With five rows shown a page moves four records: from 120 back to 80. The row that was at the
    // edge stays in view.
    SendKey(grid, VK_PRIOR);
    EXPECT_EQ(custId->AsInteger(), 120 - 10 * (grid->RowCount() - 1)) << "a page is one row less than shown";
    // Home works in two stages: the first press stops at the first record even though the special
    // row is above it, and the second goes on to that row.
    SendKey(grid, VK_HOME);
    EXPECT_EQ(custId->AsInteger(), 10) << "Home goes to the first record";
    EXPECT_FALSE(grid->SpecRow()->Selected());
    SendKey(grid, VK_HOME);
    EXPECT_TRUE(grid->SpecRow()->Selected()) << "and from there up to the special row";
}

TEST_F(DBGridEhLookupTest, AReadOnlyGridLeavesTheKeyAlone) {
    TDBLookupGridEh* grid = MakeBoundGrid();
    grid->SetReadOnly(true);
    EXPECT_FALSE(grid->CanModifyKey());
    // The key press must have no effect at all: the order still holds 30.
    SendKey(grid, VK_DOWN);
    EXPECT_EQ(custId->AsInteger(), 30);
    grid->SetReadOnly(false);
    // The grid is writable again, so this isolates the other condition. CanModifyKey needs both
    // the grid and the underlying key field to be writable; the field meant is CUST_ID, not the
    // lookup field the grid is bound to.
    custId->SetReadOnly(true);
    EXPECT_FALSE(grid->CanModifyKey()) << "a key field that cannot change";
    custId->SetReadOnly(false);
    EXPECT_TRUE(grid->CanModifyKey());
}

TEST_F(DBGridEhLookupTest, ChoosingARowFiresClickAndSetsTheGridsOwnKey) {
    TDBLookupGridEh* grid = MakeListGrid();
    Integer clicks = 0;
    grid->SetOnClick([&](TObject*) { ++clicks; });
    // Row 3 counts from zero, so this is the fourth record, Cerro with key 40.
    const TPoint p = DataRowPoint(grid, 3);
    SendMessage(grid->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, At(p.X, p.Y));
    SendMessage(grid->Handle(), WM_LBUTTONUP, 0, At(p.X, p.Y));
    EXPECT_EQ(grid->KeyValue().AsInteger(), 40);
    EXPECT_EQ(grid->SelectedItem(), u"Cerro");
    // Only a lower bound is checked: a press and a release may each report a click.
    EXPECT_GE(clicks, 1);
    EXPECT_TRUE(grid->Focused()) << "a grid that is no popup takes the focus";
}

// --- type-ahead -----------------------------------------------------------------------------

TEST_F(DBGridEhLookupTest, TypeAheadRestartsAfterTwoSeconds) {
    TDBLookupGridEh* grid = MakeListGrid();
    grid->ProcessSearchKey(u'a');
    EXPECT_EQ(grid->SearchText(), u"a");
    EXPECT_EQ(grid->SelectedItem(), u"Alba");
    // 1500 ms is inside the two-second limit, so B is added to the "a" already typed. "aB" no
    // longer fits Alba and the search moves on to Abeto.
    AdvanceTestClock(1500);
    grid->ProcessSearchKey(u'B');
    EXPECT_EQ(grid->SearchText(), u"aB") << "case-insensitive, within two seconds";
    EXPECT_EQ(grid->SelectedItem(), u"Abeto");
    // At 2001 ms since the last key the limit has passed and the old text is dropped before the
    // new character is added.
    AdvanceTestClock(2001);
    grid->ProcessSearchKey(u'b');
    EXPECT_EQ(grid->SearchText(), u"b") << "b alone, not abb";
    EXPECT_EQ(grid->SelectedItem(), u"Bravo");
    // The clock has not moved, so x would extend the text to "bx". No customer fits that, and both
    // the text and the selection must stay as they were.
    grid->ProcessSearchKey(u'x');
    EXPECT_EQ(grid->SearchText(), u"b") << "no match keeps the text";
    EXPECT_EQ(grid->SelectedItem(), u"Bravo");
    grid->ProcessSearchKey(VK_ESCAPE);
    EXPECT_EQ(grid->SearchText(), u"");
    // CUST_ID is an integer field. A digit that would fit the shown keys is still ignored, and the
    // search text stays empty.
    grid->SetListField(u"CUST_ID");
    grid->ProcessSearchKey(u'1');
    EXPECT_EQ(grid->SearchText(), u"") << "only a text field searches";
}

// --- the mouse held outside the list --------------------------------------------------------

TEST_F(DBGridEhLookupTest, TrackingBelowTheListMovesOnATimerThatSpeedsUp) {
    TDBLookupGridEh* grid = MakeListGrid(4);
    // The last of the four rows shown, so the next record down lies outside the visible part of
    // the list.
    const TPoint p = DataRowPoint(grid, 3);
    SendMessage(grid->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, At(p.X, p.Y));
    EXPECT_EQ(grid->KeyValue().AsInteger(), 40);
    // Dragging below the client area moves one record at once, from 40 to 50, and starts the timer
    // for the steps that follow.
    SendMessage(grid->Handle(), WM_MOUSEMOVE, MK_LBUTTON, At(p.X, grid->ClientHeight() + 4));
    EXPECT_EQ(grid->KeyValue().AsInteger(), 50) << "one record past the list";
    EXPECT_TRUE(grid->TimerActive());
    // The wait is 200 ms less 15 for each pixel of distance. The first pixel row outside is y =
    // ClientHeight and counts as one, so four further down counts as five: 200 - 75 = 125 ms.
    EXPECT_EQ(grid->TimerInterval(), 200 - 15 * 5);
    // 200 ms covers one interval of 125 ms but not two, so the key advances by a single record, to
    // 60.
    AdvanceTestClock(200);
    Application->ProcessMessages();
    EXPECT_EQ(grid->KeyValue().AsInteger(), 60) << "the timer moved on";
    // At this distance the formula would give 200 - 15 * 41 = -415; the result is held at zero.
    SendMessage(grid->Handle(), WM_MOUSEMOVE, MK_LBUTTON, At(p.X, grid->ClientHeight() + 40));
    EXPECT_EQ(grid->TimerInterval(), 0) << "never below zero";
    SendMessage(grid->Handle(), WM_MOUSEMOVE, MK_LBUTTON, At(p.X, p.Y));
    EXPECT_FALSE(grid->TimerActive()) << "back inside: the timer stops";
    SendMessage(grid->Handle(), WM_LBUTTONUP, 0, At(p.X, p.Y));
}

TEST_F(DBGridEhLookupTest, TheWheelScrollsTheListWithAListOnly) {
    TDBLookupGridEh* grid = MakeListGrid(4);
    customers->First();
    // Unlike the button and move messages, a wheel message carries screen coordinates, so the
    // client point is converted first.
    const TPoint screen = grid->ClientToScreen(DataRowPoint(grid, 1));
    // The wheel distance sits in the high word. A negative one means the wheel was turned towards
    // the user, which scrolls down.
    EXPECT_TRUE(grid->Perform(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)),
                              At(screen.X, screen.Y)) != 0);
    // Records 1 to 4 were shown, so one notch brings in record 5 and makes it current. The
    // opposite notch then brings record 1 back in at the top.
    EXPECT_EQ(customers->RecNo(), 5) << "the record after the last one shown";
    grid->Perform(WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), At(screen.X, screen.Y));
    EXPECT_EQ(customers->RecNo(), 1) << "the record before the first one shown";
    auto* empty = new TDBLookupGridEh(form);
    empty->SetParent(form);
    // A result of zero means the message was not handled; a grid without a list has nothing to
    // scroll.
    EXPECT_EQ(empty->Perform(WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), At(screen.X, screen.Y)), 0);
}

// --- the scroll bar -------------------------------------------------------------------------

TEST_F(DBGridEhLookupTest, TheScrollBarFollowsRecordNumbersOrThreePositions) {
    TDBLookupGridEh* grid = MakeListGrid(4);
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_ALL;
    customers->First();
    // Seven is beyond the four rows, so the list scrolls until record 7 is the last one shown,
    // with records 4 to 7 in view.
    customers->MoveBy(6);
    GetScrollInfo(grid->Handle(), SB_VERT, &info);
    // Positions count from zero, so twelve records give 0 to 11, and the page is the number of
    // rows shown.
    EXPECT_EQ(info.nMax, 11);
    EXPECT_EQ(static_cast<Integer>(info.nPage), 4);
    // The thumb marks the first record shown, not the current one: 7 - 3 - 1 = 3 stands for record
    // 4.
    EXPECT_EQ(info.nPos, customers->RecNo() - grid->DataLink()->ActiveRecord() - 1);
    // Thumb position 2 means record 3 at the top. That is above the present top, so the list
    // scrolls up and the current record ends on the first row.
    SendMessage(grid->Handle(), WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 2), 0);
    EXPECT_EQ(customers->RecNo(), 3) << "moving up: the thumb's record becomes the first shown and current";
    EXPECT_EQ(grid->DataLink()->ActiveRecord(), 0);
    // Position 5 puts records 6 to 9 in view. Scrolling down leaves the current record on the last
    // row, hence 9 and active row 3.
    SendMessage(grid->Handle(), WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 5), 0);
    EXPECT_EQ(customers->RecNo(), 9) << "moving down: the current record is the last shown";
    EXPECT_EQ(grid->DataLink()->ActiveRecord(), 3);
    SendMessage(grid->Handle(), WM_VSCROLL, SB_TOP, 0);
    EXPECT_EQ(customers->RecNo(), 1);
    SendMessage(grid->Handle(), WM_VSCROLL, SB_BOTTOM, 0);
    EXPECT_EQ(customers->RecNo(), 12);
}

// Without record numbers the bar has the range 0 to 4 and no page size. The grid itself reports
// just the start, the middle or the end, as 0, 2 and 4.
TEST_F(DBGridEhLookupTest, AnUnsequencedListHasFivePositions) {
    auto* list = new TUnsequencedLookupTableEh(form);
    list->AddField(u"CUST_ID", ftInteger);
    list->AddField(u"NAME", ftString, 20);
    list->Open();
    for (Integer i = 1; i <= 12; ++i) list->AppendRecord({i, u"n" + IntToStr(i)});
    list->First();
    // The shared list source is pointed at the unsequenced table before the grid is made, so
    // MakeListGrid binds to it unchanged.
    customerSource->SetDataSet(list);
    TDBLookupGridEh* grid = MakeListGrid(4);
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_ALL;
    // Each call also refreshes info, so the range and page checks that follow read the values
    // fetched by the latest call.
    const auto position = [&] {
        GetScrollInfo(grid->Handle(), SB_VERT, &info);
        return info.nPos;
    };
    list->First();
    EXPECT_EQ(position(), 0);
    EXPECT_EQ(info.nMax, 4);
    EXPECT_EQ(info.nPage, 0u);
    // The thumb position is taken as a command, not as a place: 3 means one page down. The list is
    // then neither at its start nor at its end, and the bar settles on 2.
    SendMessage(grid->Handle(), WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 3), 0);
    EXPECT_EQ(position(), 2) << "a page down lands in between";
    SendMessage(grid->Handle(), WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 4), 0);
    EXPECT_EQ(position(), 4);
    // A table without record numbers may answer -1 for the current one, so either sign is
    // accepted.
    EXPECT_TRUE(list->Eof() || list->RecNo() == -1);
    SendMessage(grid->Handle(), WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 0), 0);
    EXPECT_EQ(position(), 0);
}

// --- errors ---------------------------------------------------------------------------------

TEST_F(DBGridEhLookupTest, BindingErrorsAreDatabaseErrors) {
    // Each case acts on a freshly bound grid and names the exact message expected. The failure
    // after the action is reached only if nothing was raised.
    struct Case {
        const char* what;
        std::function<void(TDBLookupGridEh*)> act;
        const char16_t* message;
    };
    const std::vector<Case> cases = {
        {"key field in lookup mode", [](TDBLookupGridEh* g) { g->SetKeyField(u"CUST_ID"); },
         u"Property already defined by lookup field"},
        {"list source in lookup mode", [this](TDBLookupGridEh* g) { g->SetListSource(customerSource); },
         u"Property already defined by lookup field"},
        {"unknown data field", [](TDBLookupGridEh* g) { g->SetDataField(u"NOPE"); }, u"Field 'NOPE' not found"},
    };
    for (const Case& c : cases) {
        TDBLookupGridEh* grid = MakeBoundGrid();
        try {
            c.act(grid);
            ADD_FAILURE() << c.what << ": nothing raised";
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.Message(), String(c.message)) << c.what;
        }
        // Freed inside the loop, so the next case does not share the orders with a grid whose
        // binding has just failed.
        grid->Free();
    }
}

TEST_F(DBGridEhLookupTest, ListErrorsNameWhatWasAsked) {
    auto* grid = new TDBLookupGridEh(form);
    grid->SetParent(form);
    grid->SetListSource(customerSource);
    try {
        // Key fields are separated by semicolons and looked up one by one, so the message names
        // only the missing one. The list must stay inactive although CUST_ID exists.
        grid->SetKeyField(u"CUST_ID;NOPE");
        ADD_FAILURE() << "an unknown key field";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), u"Field 'NOPE' not found");
    }
    EXPECT_FALSE(grid->ListActive());
    // With no key field the list is not opened, so the bad list field can be set below without an
    // error. It comes to light only when the key field is given.
    grid->SetKeyField(u"");
    grid->SetListField(u"NAME;BAD");
    try {
        grid->SetKeyField(u"CUST_ID");
        ADD_FAILURE() << "an unknown list field";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), u"Field 'NAME;BAD' not found") << "the whole ListField text";
    }
    grid->SetListField(u"NAME");
    grid->SetKeyField(u"CUST_ID");
    EXPECT_TRUE(grid->ListActive());
    // Puts the grid in the state of a control inside a DBCtrlGrid, where the bindings are fixed.
    // Both setters must refuse.
    grid->FieldDataLink()->SetDataSourceFixed(true);
    for (const auto& act : std::vector<std::function<void()>>{[grid] { grid->SetKeyField(u"NAME"); },
                                                              [grid] { grid->SetListSource(nullptr); }}) {
        try {
            act();
            ADD_FAILURE() << "a data source fixed by a control grid";
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.Message(), u"Operation not allowed in a DBCtrlGrid");
        }
    }
    // The refusal comes before anything is stored: the key field and the list source are still the
    // earlier ones.
    EXPECT_EQ(grid->KeyField(), u"CUST_ID");
    EXPECT_EQ(grid->ListSource(), customerSource);
}

TEST_F(DBGridEhLookupTest, AListThatIsTheGridsOwnDatasetIsCircular) {
    TDBLookupGridEh* grid = MakeListGrid();
    // Sharing the dataset raises nothing yet. The error comes with the data field, when choosing a
    // row would write into the very table being scrolled.
    grid->SetDataSource(customerSource);
    try {
        grid->SetDataField(u"CUST_ID");
        ADD_FAILURE() << "the key written into the list itself";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), u"Circular datalinks are not allowed");
    }
}

// --- options, special cells and column order ------------------------------------------------

TEST_F(DBGridEhLookupTest, OptionsSetTheGridsLinesResizingAndSortMarking) {
    auto* grid = new TDBLookupGridEh(form);
    EXPECT_EQ(grid->Options(), TDBLookupGridEhOptions{dlgColLinesEh});
    // The lookup grid has its own smaller Options set, which hides the inherited one. Reading
    // through the base class shows what the underlying grid was given.
    const TCustomDBGridEh* base = grid;
    EXPECT_EQ(base->Options(), (TDBGridOptions{dgColLines, dgRowSelect}));
    EXPECT_TRUE(base->OptionsEh().Contains(dghTraceColSizing));
    // The new set replaces the old one: column lines go, while dgRowSelect stays because the
    // lookup options have no say over it.
    grid->SetOptions(TDBLookupGridEhOptions{dlgColumnResizeEh, dlgRowLinesEh, dlgMultiSortMarkingEh});
    EXPECT_EQ(base->Options(), (TDBGridOptions{dgColumnResize, dgRowLines, dgRowSelect})) << "others kept";
    EXPECT_TRUE(base->OptionsEh().Contains(dghMultiSortMarking));
    EXPECT_FALSE(base->OptionsEh().Contains(dghAutoSortMarking));
    grid->SetOptions(TDBLookupGridEhOptions{dlgAutoSortMarkingEh});
    EXPECT_EQ(base->Options(), (TDBGridOptions{dgRowSelect}));
    EXPECT_TRUE(base->OptionsEh().Contains(dghAutoSortMarking));
    EXPECT_FALSE(base->OptionsEh().Contains(dghMultiSortMarking));
    EXPECT_TRUE(base->Flat());
    EXPECT_EQ(grid->VTitleMargin(), 5);
    // Two different properties share this name: the lookup grid's own governs whether the key may
    // change, the base grid's whether cells may be edited.
    EXPECT_FALSE(grid->ReadOnly());
    EXPECT_TRUE(base->ReadOnly()) << "the list itself is never edited";
}

// The title image re-lays the list out from inside a column assignment: that waits for the
// end of the assignment, which then builds the default columns anew from the list fields.
TEST_F(DBGridEhLookupTest, AssigningOneDefaultColumnOntoAnotherRebuildsAfterwards) {
    TDBLookupGridEh* grid = MakeListGrid();
    grid->SetListField(u"CUST_ID;NAME");
    Application->ProcessMessages();
    ASSERT_EQ(grid->Columns()->Count(), 2);
    // Column 1 would now show CUST_ID like its source. As both are default columns, the rebuild
    // restores NAME from the second list field, including its link to the field object.
    grid->Columns()->Items(1)->Assign(grid->Columns()->Items(0));
    ASSERT_EQ(grid->Columns()->Count(), 2);
    EXPECT_EQ(grid->Columns()->Items(0)->FieldName(), u"CUST_ID");
    EXPECT_EQ(grid->Columns()->Items(1)->FieldName(), u"NAME");
    EXPECT_EQ(grid->Columns()->Items(1)->Field(), customers->FieldByName(u"NAME"));
}

TEST_F(DBGridEhLookupTest, SpecialCellsFollowTheSpecialRowUntilAssignedAndMovesKeepThem) {
    TDBLookupGridEh* grid = MakeListGrid();
    grid->SetListField(u"NAME;CUST_ID");
    grid->SetListFieldIndex(0);
    grid->SetListField(u"CUST_ID;NAME");
    grid->SetListField(u"NAME;CUST_ID");
    // The text is split at semicolons and dealt out by column: "(nadie)" to NAME, "-" to CUST_ID.
    grid->SpecRow()->SetCellsText(u"(nadie);-");
    grid->SpecRow()->SetColor(clYellow);
    ASSERT_EQ(grid->Columns()->Count(), 2);
    auto* name = dynamic_cast<TDBLookupGridColumnEh*>(grid->Columns()->Items(0));
    auto* id = dynamic_cast<TDBLookupGridColumnEh*>(grid->Columns()->Items(1));
    ASSERT_TRUE(name && id);
    EXPECT_EQ(name->SpecCell()->Text(), u"(nadie)");
    EXPECT_EQ(id->SpecCell()->Text(), u"-");
    EXPECT_EQ(id->SpecCell()->Color(), clYellow);
    // A text set on the cell cuts only that text loose from the special row. The colour has no
    // value of its own and goes on following.
    id->SpecCell()->SetText(u"n/a");
    EXPECT_EQ(id->SpecCell()->Text(), u"n/a");
    EXPECT_TRUE(id->SpecCell()->TextAssigned());
    EXPECT_FALSE(id->SpecCell()->ColorAssigned());

    // Moving a column reorders the list fields and the row's text with it. The row's text for
    // CUST_ID is still "-": the cell's own "n/a" is not written back into it.
    static_cast<TCollectionItem*>(name)->SetIndex(1);
    EXPECT_EQ(grid->SpecRow()->CellsText(), u"-;(nadie)");
    EXPECT_EQ(grid->ListField(), u"CUST_ID;NAME");
    // The index goes from 0 to 1 so that it keeps naming the same field; SelectedItem therefore
    // still gives a name and not a number.
    EXPECT_EQ(grid->ListFieldIndex(), 1) << "still the NAME field";
    grid->SetKeyValue(20);
    EXPECT_EQ(grid->SelectedItem(), u"Bravo");

    TDBLookupGridColumnEh copy(nullptr);
    copy.Assign(id);
    EXPECT_EQ(copy.SpecCell()->Text(), u"n/a");
    EXPECT_FALSE(copy.SpecCell()->FontAssigned());
}

// --- a column's drop-down data list ---------------------------------------------------------

TEST_F(DBGridEhLookupTest, AColumnsDataListIsMadeOnceFollowsTheColumnAndMayBeFreedByItsParent) {
    auto* grid = new TDBGridEh(form);
    grid->SetParent(form);
    grid->SetDataSource(orderSource);
    TColumnEh* column = grid->Columns()->Add();
    column->SetFieldName(u"CUSTNAME");
    // Set before the list exists, so the list has to pick the text up when DataList first creates
    // it.
    column->DropDownSpecRow()->SetCellsText(u"(ninguno)");
    TPopupDataGridEh* list = column->DataList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Name(), u"DataList");
    EXPECT_EQ(column->DataList(), list) << "made once";
    EXPECT_EQ(list->SpecRow()->CellsText(), u"(ninguno)");
    column->DropDownSpecRow()->SetVisible(true);
    EXPECT_TRUE(list->SpecRow()->Visible()) << "the special row is handed on when it changes";
    list->SetListSource(customerSource);
    list->SetKeyField(u"CUST_ID");
    // The column's display fields become the list's ListField, in the same order.
    column->SetLookupDisplayFields(u"NAME;CUST_ID");
    EXPECT_EQ(list->ListField(), u"NAME;CUST_ID");

    // Giving the list another parent lets something other than the column destroy it. From then on
    // the column must not keep its old pointer, and neither may this test use list.
    auto* holder = new TPanel(form);
    holder->SetParent(form);
    list->SetParent(holder);
    holder->Free();  // a parent frees its children
    TColumnEh* other = grid->Columns()->Add();
    other->SetFieldName(u"CUSTNAME");
    TPopupDataGridEh* fresh = column->DataList();
    // Only non-null is checked: a new object may be placed at the address of the freed one, so
    // comparing the pointers would prove nothing.
    EXPECT_NE(fresh, nullptr) << "the column forgot the freed list and makes another";
    // Called for its effect: the second column must own a list for the deletion below to have one
    // to free.
    other->DataList();
    delete other;  // the column frees its own list
    EXPECT_EQ(grid->Columns()->Count(), 1);
}

// --- the drop-down form ---------------------------------------------------------------------

class DBGridEhPopupLookupTest : public DBGridEhLookupTest {
protected:
    // Prepares a popup over the customers with five rows and a visible special row. The window
    // handle is created before the row count is set, and the handlers record what the popup
    // reports into the fixture.
    TPopupDataGridEh* MakePopup() {
        auto* popup = new TPopupDataGridEh(form);
        popup->SetParent(form);
        popup->SetListSource(customerSource);
        popup->SetKeyField(u"CUST_ID");
        popup->SetListField(u"NAME");
        popup->SpecRow()->SetCellsText(u"(sin cliente)");
        popup->SpecRow()->SetVisible(true);
        popup->SetBounds(40, 60, 160, 100);
        popup->HandleNeeded();
        popup->SetRowCount(5);
        popup->SetOnMouseCloseUp([this](TObject*, bool Accept) { closeUps.push_back(Accept); });
        popup->SetOnUserKeyValueChange([this](TObject*) { ++userChanges; });
        // Shown without activation, so that opening the popup does not take the focus from an
        // editor.
        ShowWindow(popup->Handle(), SW_SHOWNOACTIVATE);
        form->Show();
        Application->ProcessMessages();
        return popup;
    }
    // One entry per close request, in order: true when the choice was accepted, false when it was
    // rejected.
    std::vector<bool> closeUps;
    Integer userChanges = 0;
};

TEST_F(DBGridEhPopupLookupTest, APopupIsATopLevelToolWindowThatNeverTakesTheFocus) {
    TEdit* edit = new TEdit(form);
    edit->SetParent(form);
    TPopupDataGridEh* popup = MakePopup();
    edit->SetFocus();
    // The mask keeps the general window styles in the high word and leaves out visibility and
    // scroll bars, which depend on the moment and on the list.
    const DWORD style = static_cast<DWORD>(GetWindowLong(popup->Handle(), GWL_STYLE));
    const DWORD shownOrScrolled = WS_VISIBLE | WS_VSCROLL | WS_HSCROLL;
    EXPECT_EQ(style & ~shownOrScrolled & 0xFFFF0000u, 0x82000000u) << "a popup, no child";
    EXPECT_EQ(static_cast<DWORD>(GetWindowLong(popup->Handle(), GWL_EXSTYLE)), static_cast<DWORD>(WS_EX_TOOLWINDOW));
    EXPECT_FALSE(popup->CanFocus());
    // The click itself is still delivered after this answer; only the activation of the window is
    // declined.
    EXPECT_EQ(popup->Perform(WM_MOUSEACTIVATE, 0, 0), MA_NOACTIVATE);
    // The popup asks for arrow keys and characters only, so Tab is left to the dialog's own
    // handling.
    EXPECT_EQ(popup->Perform(WM_GETDLGCODE, 0, 0), DLGC_WANTARROWS | DLGC_WANTCHARS);
    const TPoint p = DataRowPoint(popup, 1);
    SendMessage(popup->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, At(p.X, p.Y));
    SendMessage(popup->Handle(), WM_LBUTTONUP, 0, At(p.X, p.Y));
    EXPECT_TRUE(edit->Focused()) << "the editor keeps the focus";
    EXPECT_EQ(popup->KeyValue().AsInteger(), 20);
    ASSERT_EQ(closeUps.size(), 1u);
    EXPECT_TRUE(closeUps[0]) << "a click on a row accepts";
    EXPECT_GE(userChanges, 1);
}

TEST_F(DBGridEhPopupLookupTest, AReleaseOutsideRejectsAndTheSpecialRowAccepts) {
    TPopupDataGridEh* popup = MakePopup();
    const TPoint p = DataRowPoint(popup, 2);
    SendMessage(popup->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, At(p.X, p.Y));
    // The release is below the window but still at the row's X. Where the button comes up decides
    // the outcome, although the press was on a valid row.
    SendMessage(popup->Handle(), WM_LBUTTONUP, 0, At(p.X, popup->Height() + 30));
    ASSERT_EQ(closeUps.size(), 1u);
    EXPECT_FALSE(closeUps[0]) << "released outside the window";

    const TPoint specialRow = SpecRowPoint(popup);
    SendMessage(popup->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, At(specialRow.X, specialRow.Y));
    SendMessage(popup->Handle(), WM_LBUTTONUP, 0, At(specialRow.X, specialRow.Y));
    ASSERT_EQ(closeUps.size(), 2u);
    EXPECT_TRUE(closeUps[1]);
    EXPECT_TRUE(popup->SpecRow()->Selected());
    // The special row was given no value, so accepting it leaves a null key.
    EXPECT_TRUE(VarIsNull(popup->KeyValue()));

    // The previous release used up the press, so this one finds nothing pending and must not add
    // an entry.
    SendMessage(popup->Handle(), WM_LBUTTONUP, 0, At(specialRow.X, specialRow.Y));
    EXPECT_EQ(closeUps.size(), 2u) << "a release no press armed closes nothing";
}

TEST_F(DBGridEhPopupLookupTest, HotTrackingAndKeysAreTheUsersChangesAndCodeIsNot) {
    TPopupDataGridEh* popup = MakePopup();
    popup->SetKeyValue(10);
    EXPECT_EQ(userChanges, 0) << "a key set by code";
    const TPoint p = DataRowPoint(popup, 3);
    // No button is held, so this is plain hovering: it selects the row and counts as a user
    // change, but does not close the popup.
    SendMessage(popup->Handle(), WM_MOUSEMOVE, 0, At(p.X, p.Y));
    EXPECT_EQ(popup->KeyValue().AsInteger(), 40) << "the row under the mouse";
    EXPECT_EQ(userChanges, 1);
    EXPECT_TRUE(closeUps.empty());
    SendKey(popup, VK_DOWN);
    EXPECT_EQ(popup->KeyValue().AsInteger(), 50);
    EXPECT_EQ(userChanges, 2);
    popup->SetReadOnly(true);
    // Row 0 would select another record if tracking were active; the key has to stay at 50.
    SendMessage(popup->Handle(), WM_MOUSEMOVE, 0, At(p.X, DataRowPoint(popup, 0).Y));
    EXPECT_EQ(popup->KeyValue().AsInteger(), 50) << "a read-only popup does not follow the mouse";
}

TEST_F(DBGridEhPopupLookupTest, TheGripMessageMovesOnlyTheGrip) {
    TPopupDataGridEh* popup = MakePopup();
    EXPECT_EQ(popup->SizeGrip()->Position(), sgpBottomRight);
    const Integer rows = popup->RowCount();
    // Each message changes one side only and the changes add up: bottom right, then bottom left,
    // then top left. The messages are pumped before the position is read.
    popup->Perform(WM_SIZEGRIPPOSITION, sgcpToLeft, 0);
    Application->ProcessMessages();
    EXPECT_EQ(popup->SizeGrip()->Position(), sgpBottomLeft) << "a deferred-layout-shaped message moves the grip";
    popup->Perform(WM_SIZEGRIPPOSITION, sgcpToTop, 0);
    Application->ProcessMessages();
    EXPECT_EQ(popup->SizeGrip()->Position(), sgpTopLeft);
    EXPECT_EQ(popup->RowCount(), rows);
    // The flag is cleared first, so finding it set afterwards shows that the change of bounds did
    // it.
    popup->SetSizeGripResized(false);
    popup->SetBounds(40, 60, 2, 2);
    EXPECT_TRUE(popup->SizeGripResized());
    EXPECT_GE(popup->Width(), GetSystemMetrics(SM_CXVSCROLL)) << "never narrower than a scroll bar";
}

TEST_F(DBGridEhPopupLookupTest, AnOpenDropDownWithItsSpecialRowMatchesItsReference) {
    TPopupDataGridEh* popup = MakePopup();
    popup->SetKeyValue(30);
    Application->ProcessMessages();
    // Paints what is still pending at once, so the captured picture shows the new selection.
    UpdateWindow(popup->Handle());
    HBITMAP shot = CaptureWindow(popup->Handle());
    EXPECT_TRUE(MatchesReference(shot, "grid/references/lookup-popup.png"));
    // The captured bitmap belongs to the test and is deleted before the variable is used for the
    // second picture.
    DeleteObject(shot);
    // Null is the value of the special row here, so the second picture shows the popup with that
    // choice instead of Abeto.
    popup->SetKeyValue(Null());
    Application->ProcessMessages();
    UpdateWindow(popup->Handle());
    shot = CaptureWindow(popup->Handle());
    EXPECT_TRUE(MatchesReference(shot, "grid/references/lookup-popup-empty-choice.png"));
    DeleteObject(shot);
}

}  // namespace
