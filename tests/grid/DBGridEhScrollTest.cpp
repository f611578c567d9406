// The data grid's scroll bars move the dataset: line and page steps, the thumb with
// and without tracking, the five places of a bar without record numbers, the
// visibility settings, an outside bar standing in for the grid's own, and the wheel.
#include "tests/grid/DBGridEhGridFixture.h"
#include "tests/grid/GridScrollSupport.h"

#include "platform/ui/ScrollBar.h"
#include "platform/win/Input.h"
#include "platform/win/SysMetrics.h"

#include <gtest/gtest.h>

namespace {

// Reports that record numbers cannot be relied on, which puts the grid's vertical bar into its
// five-place mode. The rest of the virtual table's behaviour is inherited.
class TUnsequencedScrollTableEh : public TVirtualTable {
public:
    using TVirtualTable::TVirtualTable;
    bool IsSequenced() override { return false; }
};

class ScrollTest : public DBGridEhGridFixture {
protected:
    SCROLLINFO BarInfo() { return GridVertBarInfo(grid); }
    TPoint ThumbCentre() { return GridVertThumbCentre(grid); }
    Integer TrackPos() { return GridVertTrackPos(grid); }
    // OnMove runs while the thumb is being dragged, before the release, so a test can look at the
    // dataset halfway. Left empty, only the final result matters.
    void DragThumbTo(Integer Target, const std::function<void()>& OnMove = {}) {
        DragGridVertThumbTo(grid, Target, OnMove);
    }
    // SendMessage returns after the grid has handled the step, so the result can be read at once.
    // The zero last parameter marks the message as coming from the window's own bar.
    void Scroll(WORD Code) { SendMessage(grid->Handle(), WM_VSCROLL, MAKEWPARAM(Code, 0), 0); }
};

TEST_F(ScrollTest, LineAndPageStepsMoveTheDataset) {
    Open(50, 10);
    grid->SetFocus();
    // The number of records in the link's buffer drives line steps and the number of visible data
    // rows drives page steps; they are read separately because they need not be equal.
    const Integer shown = grid->DataLink()->RecordCount();
    const Integer page = grid->VisibleDataRowCount();
    ASSERT_GT(shown, 3);
    struct Case {
        const char* what;
        Integer from;
        WORD code;
        Integer expected;
    };
    // Line steps are counted from the edge of the view, not from the current record. With 12
    // records shown, line down from record 1 goes to 13; at record 50 the view holds 39 to 50, so
    // line up goes to 38. The last row checks that a step beyond the start stays at 1.
    const Case cases[] = {
        {"line down: the record below the last shown", 1, SB_LINEDOWN, shown + 1},
        {"line up: the record above the first shown", 50, SB_LINEUP, 50 - shown},
        {"page down", 1, SB_PAGEDOWN, 1 + page},
        {"page up", 50, SB_PAGEUP, 50 - page},
        {"bottom", 1, SB_BOTTOM, 50},
        {"top", 50, SB_TOP, 1},
        {"line up at the first record", 1, SB_LINEUP, 1},
    };
    for (const Case& c : cases) {
        // Every case sets its own starting record, so the result does not depend on the case
        // before it.
        GoTo(c.from);
        Scroll(c.code);
        EXPECT_EQ(CurrentNumber(), c.expected) << c.what;
    }
}

TEST_F(ScrollTest, WithoutTrackingOnlyTheReleaseMoves) {
    Open(50, 10);
    grid->SetFocus();
    ASSERT_FALSE(grid->VertScrollBar()->Tracking());
    std::vector<Integer> seen;
    DragThumbTo(20, [&] { seen.push_back(CurrentNumber()); });
    // Without this check the loop below would pass even if the drag had never called back.
    ASSERT_FALSE(seen.empty());
    for (Integer number : seen) EXPECT_EQ(number, 1) << "the dataset waits for the release";
    EXPECT_EQ(CurrentNumber(), 20);
    // For a sequenced dataset the bar's position is the record number itself.
    EXPECT_EQ(BarInfo().nPos, 20);

    grid->VertScrollBar()->SetTracking(true);
    seen.clear();
    std::vector<Integer> tracked;
    // The record and the thumb's track position are noted at the same moment of each move, so
    // equal lists mean the dataset kept up at every step and not just at the end.
    DragThumbTo(35, [&] {
        seen.push_back(CurrentNumber());
        tracked.push_back(TrackPos());
    });
    EXPECT_EQ(seen, tracked) << "with tracking the dataset follows the thumb";
    EXPECT_EQ(CurrentNumber(), 35) << "the release moves nothing more";
}

TEST_F(ScrollTest, WithoutRecordNumbersTheThumbHasFivePlaces) {
    // The fixture's table is replaced before Open, so the fields have to be created again and the
    // source pointed at the new table.
    table = new TUnsequencedScrollTableEh(form);
    table->AddField(u"ID", ftInteger);
    table->AddField(u"NAME", ftString, 20);
    table->AddField(u"AMOUNT", ftFloat);
    source->SetDataSet(table);
    Open(60, 10);
    grid->SetFocus();
    const Integer page = grid->VisibleDataRowCount();
    // Positions 0 to 4 are the five places: first record, a page up, in between, a page down, last
    // record.
    EXPECT_EQ(BarInfo().nMax, 4);
    struct Case {
        Integer place;
        Integer from;
        Integer expected;
        const char* what;
    };
    // Record 30 of 60 is the start because it leaves room for a page in both directions.
    const Case cases[] = {
        {4, 30, 60, "last record"},
        {0, 30, 1, "first record"},
        {3, 30, 30 + page, "a page down"},
        {1, 30, 30 - page, "a page up"},
    };
    for (const Case& c : cases) {
        GoTo(c.from);
        Application->ProcessMessages();
        // The thumb must rest on the middle place before each drag; otherwise a drag to the wanted
        // place might not be a move at all.
        ASSERT_EQ(BarInfo().nPos, 2) << "in between";
        DragThumbTo(c.place);
        EXPECT_EQ(CurrentNumber(), c.expected) << c.what;
    }
    // At the first record the thumb can be dropped on the middle place, which names no record, so
    // the dataset has to stay where it is.
    GoTo(1);
    Application->ProcessMessages();
    DragThumbTo(2);
    EXPECT_EQ(CurrentNumber(), 1) << "the middle place moves nothing";
}

TEST_F(ScrollTest, VisibleFalseThenTrueGivesTheAutomaticMode) {
    Open(50, 10);
    TVertDBGridEhScrollBar* bar = grid->VertScrollBar();
    // Starting from sbAlwaysShowEh shows that SetVisible(true) does not bring back the earlier
    // mode: hiding overwrites it with sbNeverShowEh, and showing then picks sbAutoShowEh.
    bar->SetVisibleMode(sbAlwaysShowEh);
    bar->SetVisible(false);
    EXPECT_EQ(bar->VisibleMode(), sbNeverShowEh);
    EXPECT_FALSE(bar->IsScrollBarVisible());
    bar->SetVisible(true);
    EXPECT_EQ(bar->VisibleMode(), sbAutoShowEh);
    EXPECT_TRUE(bar->IsScrollBarVisible());
}

TEST_F(ScrollTest, AnOutsideBarStandsInForTheGridsOwn) {
    Open(50, 10);
    auto* outside = new TScrollBar(form);
    outside->SetName(u"Bar1");
    outside->SetKind(sbVertical);
    outside->SetBounds(560, 0, 17, 300);
    // The form is the bar's parent, so Windows sends the bar's scroll messages to the form and not
    // to the grid.
    outside->SetParent(form);
    grid->VertScrollBar()->SetExtScrollBar(outside);
    GoTo(5);
    Application->ProcessMessages();
    EXPECT_FALSE(GetWindowLongPtr(grid->Handle(), GWL_STYLE) & WS_VSCROLL) << "the grid's own bar goes";
    EXPECT_EQ(outside->Position(), 5);
    // A Windows scroll bar with a page stops at Max - PageSize + 1. With a page of 10 the maximum
    // is 59 and the furthest position 50, the last record.
    EXPECT_EQ(outside->Max(), 50 + outside->PageSize() - 1);
    EXPECT_TRUE(grid->VertScrollBar()->IsScrollBarVisible());

    // The bar's arrow reaches the grid as the grid's own line step.
    const Integer shown = grid->DataLink()->RecordCount();
    // The current record less its row in the view gives the record in the top row: record 5 in row
    // 4, counted from 0, makes it 1.
    const Integer first = CurrentNumber() - grid->DataLink()->ActiveRecord();
    // Imitates a click on the bar's arrow: the message goes to the parent, with the bar's handle
    // as the last parameter to tell which bar sent it.
    SendMessage(form->Handle(), WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), reinterpret_cast<LPARAM>(outside->Handle()));
    EXPECT_EQ(CurrentNumber(), first + shown);

    auto* other = new TDBGridEh(form);
    other->SetParent(form);
    // A try block is used instead of EXPECT_THROW because the text of the message is checked too.
    try {
        other->VertScrollBar()->SetExtScrollBar(outside);
        ADD_FAILURE() << "a bar serves one grid";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"Possible Bar1 already attached to the other control.");
    }
    // The refused attachment must leave no trace on either side: the second grid has no bar and
    // the first still holds its own.
    EXPECT_EQ(other->VertScrollBar()->ExtScrollBar(), nullptr);
    EXPECT_EQ(grid->VertScrollBar()->ExtScrollBar(), outside) << "the first grid keeps it";

    grid->VertScrollBar()->SetVisible(false);
    EXPECT_FALSE(outside->Visible()) << "the setting shows and hides the outside bar";
    grid->VertScrollBar()->SetVisible(true);
    // The bar is destroyed while still attached; the grid has to drop its pointer, or its next
    // scroll update would use a freed object.
    outside->Free();
    EXPECT_EQ(grid->VertScrollBar()->ExtScrollBar(), nullptr) << "a freed bar is forgotten";
    other->VertScrollBar()->SetExtScrollBar(nullptr);
}

TEST_F(ScrollTest, AnOutsideHorizontalBarFollowsTheFirstColumn) {
    Open(5, 5);
    // Wide columns make sure that there is something to scroll to the side.
    for (Integer i = 0; i < 3; ++i) grid->Columns()->Items(i)->SetWidth(300);
    auto* outside = new TScrollBar(form);
    outside->SetBounds(0, 310, 500, 17);
    outside->SetParent(form);
    grid->HorzScrollBar()->SetExtScrollBar(outside);
    EXPECT_EQ(grid->ScrollBars(), ssNone) << "the grid's own bar gives way";
    // The first scrollable column comes right after the fixed ones, so its index equals their
    // number.
    const Integer first = grid->FixedCols();
    ASSERT_EQ(grid->LeftCol(), first);
    SendMessage(form->Handle(), WM_HSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), reinterpret_cast<LPARAM>(outside->Handle()));
    EXPECT_EQ(grid->LeftCol(), first + 1) << "the bar's arrow scrolls the columns";
    // The outside horizontal bar runs from 0 to 127 whatever the number of columns, so its
    // position is a share of the way and not a column index.
    EXPECT_EQ(outside->Max(), 127);
    EXPECT_GT(outside->Position(), 0);
    SendMessage(form->Handle(), WM_HSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), reinterpret_cast<LPARAM>(outside->Handle()));
    SendMessage(form->Handle(), WM_HSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), reinterpret_cast<LPARAM>(outside->Handle()));
    EXPECT_EQ(outside->Position(), 127) << "the last column shown: the bar's end";
    // The counter shows that the jump back to the first column is reported as one change, not one
    // for each column passed.
    Integer moves = 0;
    grid->SetOnTopLeftChanged([&](TObject*) { ++moves; });
    grid->WriteLeftCol(first);
    EXPECT_EQ(moves, 1);
    EXPECT_EQ(outside->Position(), 0) << "any move of the columns, not only the bar's, is followed";
    grid->HorzScrollBar()->SetExtScrollBar(nullptr);
}

// An outside bar over three wide columns: its thumb at either end, then tracked.
void CheckOutsideThumbInGridUnits(TDBGridEh* grid, TForm* form, bool RowSelect) {
    // Row selection switches the grid from scrolling by whole columns to scrolling by pixels; the
    // rest of the check is shared by both modes.
    if (RowSelect) grid->SetOptions(grid->Options() + TDBGridOptions{dgRowSelect});
    for (Integer i = 0; i < 3; ++i) grid->Columns()->Items(i)->SetWidth(300);
    auto* outside = new TScrollBar(form);
    outside->SetBounds(0, 310, 500, 17);
    outside->SetParent(form);
    grid->HorzScrollBar()->SetExtScrollBar(outside);
    // Packs the code and the thumb position into the first parameter, as Windows does for thumb
    // messages, and sends them to the bar's parent.
    const auto thumb = [&](WORD Code, Integer Pos) {
        SendMessage(form->Handle(), WM_HSCROLL, MAKEWPARAM(Code, Pos), reinterpret_cast<LPARAM>(outside->Handle()));
    };
    const Integer first = grid->FixedCols();
    TGridMetricsEh metrics;
    grid->CalcDrawInfo(metrics);
    // The furthest left column at which the last column is still reached; in cell mode this is
    // where the bar's end must lead.
    const Integer last = grid->CalcMaxTopLeft(TGridCoord{grid->ColCount() - 1, 0}, metrics).X;
    // At least two steps must lie between the ends, or reaching the end would prove little. A
    // failure returns from this helper only.
    ASSERT_GT(last, first + 1);
    // Where the view ends: the last column first in cell mode, the data's last pixel at the
    // right edge when smooth.
    const auto atEnd = [&] {
        if (!RowSelect) return grid->LeftCol() == last;
        // The metrics are computed again on each call because the view has moved since they were
        // last filled.
        grid->CalcDrawInfo(metrics);
        const TRect lastCell = grid->CalcCellRect(grid->ColCount() - 1, 0);
        return lastCell.Right + grid->GridLineWidth() == metrics.Horz.ScrollLimit;
    };
    thumb(SB_THUMBPOSITION, 127);
    EXPECT_TRUE(atEnd()) << "the bar's end shows the last column";
    EXPECT_EQ(outside->Position(), 127);
    thumb(SB_THUMBPOSITION, 0);
    EXPECT_EQ(grid->LeftCol(), first);
    // The left column alone is not enough in pixel mode: it can be the first one while part of it
    // is scrolled out, so the offset must be 0 as well.
    EXPECT_EQ(grid->ColDataOffset(), 0);
    EXPECT_EQ(outside->Position(), 0);
    thumb(SB_THUMBTRACK, 127);
    EXPECT_EQ(grid->LeftCol(), first) << "an untracked thumb waits for its release";
    // The same message is sent again with only the setting changed, so the difference in outcome
    // comes from tracking alone.
    grid->HorzScrollBar()->SetTracking(true);
    thumb(SB_THUMBTRACK, 127);
    EXPECT_TRUE(atEnd()) << "a tracked thumb scrolls at once";
    EXPECT_EQ(outside->Position(), 127);
    grid->HorzScrollBar()->SetExtScrollBar(nullptr);
}

TEST_F(ScrollTest, AnOutsideBarsThumbReachesTheGridInCellUnits) {
    Open(5, 5);
    CheckOutsideThumbInGridUnits(grid, form, false);
}

TEST_F(ScrollTest, AnOutsideBarsThumbReachesASmoothGridInPixels) {
    Open(5, 5);
    CheckOutsideThumbInGridUnits(grid, form, true);
}

// With whole rows the grid scrolls by pixels; an outside bar takes the place of its own.
// The pixel position must follow every scroll all the same: keys move it, and the outside
// bar's ends take the view to the first and the last pixel of the data.
TEST_F(ScrollTest, ASmoothGridKeepsItsPixelPositionWithAnOutsideBar) {
    Open(5, 5);
    grid->SetOptions(grid->Options() + TDBGridOptions{dgRowSelect});
    for (Integer i = 0; i < 3; ++i) grid->Columns()->Items(i)->SetWidth(300);
    auto* outside = new TScrollBar(form);
    outside->SetBounds(0, 310, 500, 17);
    outside->SetParent(form);
    grid->HorzScrollBar()->SetExtScrollBar(outside);
    grid->SetFocus();
    Pump();
    const Integer first = grid->FixedCols();
    Key(VK_RIGHT);
    Key(VK_RIGHT);
    // The two keys must scroll by less than one column. While the first column is still the left
    // one, no whole column has gone by, so the offset within it equals the full pixel position
    // compared below.
    ASSERT_EQ(grid->LeftCol(), first);
    ASSERT_GT(grid->ColDataOffset(), 0);
    EXPECT_EQ(grid->HorzSmoothPos(), grid->ColDataOffset()) << "the keys' scroll";
    const auto barCode = [&](WORD Code) {
        SendMessage(form->Handle(), WM_HSCROLL, MAKEWPARAM(Code, 0), reinterpret_cast<LPARAM>(outside->Handle()));
    };
    barCode(SB_TOP);
    EXPECT_EQ(grid->LeftCol(), first);
    EXPECT_EQ(grid->ColDataOffset(), 0) << "the bar's first end shows the first pixel";
    EXPECT_EQ(grid->HorzSmoothPos(), 0);
    barCode(SB_BOTTOM);
    TGridMetricsEh metrics;
    // Taken after the scroll, so that the last cell's rectangle and the right limit describe the
    // new view.
    grid->CalcDrawInfo(metrics);
    const TRect lastCell = grid->CalcCellRect(grid->ColCount() - 1, 0);
    EXPECT_EQ(lastCell.Right + grid->GridLineWidth(), metrics.Horz.ScrollLimit)
        << "the bar's last end shows the data's last pixel at the right edge";
    EXPECT_EQ(outside->Position(), 127);
    grid->HorzScrollBar()->SetExtScrollBar(nullptr);
}

TEST_F(ScrollTest, TheWheelMovesOneRecord) {
    Open(50, 10);
    grid->SetFocus();
    GoTo(10);
    const TPoint over = grid->ClientToScreen(TPoint{100, 100});
    // A negative delta is one notch towards the user and moves forward: 10 becomes 11. The wheel
    // message goes through the input queue, so messages are processed before the record is read.
    InjectMouseWheel(-WHEEL_DELTA, over);
    Application->ProcessMessages();
    EXPECT_EQ(CurrentNumber(), 11);
    // Two notches are queued before either is handled, and both must count: 11 goes to 9, not 10.
    InjectMouseWheel(WHEEL_DELTA, over);
    InjectMouseWheel(WHEEL_DELTA, over);
    Application->ProcessMessages();
    EXPECT_EQ(CurrentNumber(), 9);
}

}  // namespace
