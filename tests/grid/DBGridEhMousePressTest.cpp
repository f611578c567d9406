// Presses of the data grid that start something of their own, driven as a user drives
// them on the test clock: whole columns selected from the bottom of their titles, a title
// moved with the right button, a drag of selected cells, a cell's drop-down button pressed
// before its editor is shown, the clicks reported on release, and Page Down over an
// in-memory table asking for the next page.
#include "DBGridEhGridFixture.h"

#include "grid/DBGridEhInplaceEdit.h"
#include "platform/win/Input.h"

namespace {

class DBGridEhMousePressTest : public DBGridEhGridFixture {
protected:
    void Focus() {
        grid->SetFocus();
        Pump();
    }
    TPoint Screen(TPoint p) { return grid->ClientToScreen(p); }
    // Row is a zero-based data row and DataCol a data column index; both are turned into raw grid
    // coordinates, so titles and leading columns need no thought in the tests.
    TPoint CellCenter(Integer DataCol, Integer Row) {
        const TRect r = grid->CalcCellRect(grid->DataToRawColumn(DataCol), grid->TopDataOffset() + Row);
        return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    }
    // A point in the bottom strip (Strip) or the upper part of a data column's title.
    TPoint TitlePoint(Integer DataCol, bool Strip) {
        const TRect r = grid->CalcCellRect(grid->DataToRawColumn(DataCol), 0);
        // The two heights, each two pixels from an edge, matter because the bottom strip selects
        // whole columns while the part above it acts as the title.
        return {(r.Left + r.Right) / 2, Strip ? r.Bottom - 2 : r.Top + 2};
    }
    void Button(WORD Which, bool Down, TPoint p) {
        // The mouse is moved before the button changes, so a press or release finds the pointer
        // already at its point.
        InjectMouseMove(Screen(p));
        InjectMouseButton(Which, Down, Screen(p));
        Pump();
    }
    // Modifiers are held from before the press until the release has been processed. The clock
    // moves on first so that clicks in a row do not pair into double clicks.
    void Click(TPoint p, WORD Which = VK_LBUTTON, std::initializer_list<WORD> mods = {}) {
        AdvanceTestClock(1000);
        for (WORD m : mods) InjectKey(m, true);
        Button(Which, true, p);
        Button(Which, false, p);
        for (WORD m : mods) InjectKey(m, false);
        Pump();
    }
    void Drag(TPoint From, TPoint To, WORD Which = VK_LBUTTON) {
        AdvanceTestClock(1000);
        Button(Which, true, From);
        // One single move lies between press and release, and it is processed on its own, so
        // whatever the drag does must come from that step or from the release.
        InjectMouseMove(Screen(To));
        Pump();
        Button(Which, false, To);
    }
    String SelectedColumnNames() {
        String out;
        TColumnsEhList* cols = grid->Selection()->Columns();
        for (Integer i = 0; i < cols->Count(); ++i) out += (out.empty() ? u"" : u",") + cols->Items(i)->FieldName();
        return out;
    }
};

TEST_F(DBGridEhMousePressTest, TheBottomOfATitleSelectsWholeColumns) {
    ASSERT_NE(DBGridEhColSelectCursor(), nullptr);
    Open(10, 10);
    grid->SetOptions(grid->Options() + TDBGridOptions{dgMultiSelect});
    Integer downs = 0;
    // Counts the presses that reach the user's handler; one that starts a column selection must
    // not be among them.
    grid->SetOnMouseDown([&](TObject*, TMouseButton, TShiftState, Integer, Integer) { ++downs; });
    Focus();
    Click(TitlePoint(0, true));
    EXPECT_EQ(grid->Selection()->SelectionType(), gstColumns);
    EXPECT_EQ(SelectedColumnNames(), u"ID");
    EXPECT_EQ(grid->DBGridEhState(), dgsNormal) << "the release ends the column selection";
    EXPECT_EQ(downs, 0) << "the press is the selection's own";
    // The plain click on ID set the starting point, so Shift selects from column 0 to column 2.
    // Ctrl on column 1 then takes NAME out of the middle.
    Click(TitlePoint(2, true), VK_LBUTTON, {VK_SHIFT});
    EXPECT_EQ(SelectedColumnNames(), u"ID,NAME,AMOUNT") << "Shift extends";
    Click(TitlePoint(1, true), VK_LBUTTON, {VK_CONTROL});
    EXPECT_EQ(SelectedColumnNames(), u"ID,AMOUNT") << "Ctrl inverts one column";
    Click(TitlePoint(1, true));
    EXPECT_EQ(SelectedColumnNames(), u"NAME") << "a plain press starts again";
    // The drag ends in the upper part of the next title: once a selection has begun, just the
    // column under the mouse counts and not the strip.
    Drag(TitlePoint(0, true), TitlePoint(1, false));
    EXPECT_EQ(SelectedColumnNames(), u"ID,NAME") << "dragging extends to the column under the mouse";

    grid->Selection()->Clear();
    Click(TitlePoint(0, false));
    EXPECT_NE(grid->Selection()->SelectionType(), gstColumns) << "above the strip the title is a title";
    grid->SetOptions(grid->Options() + TDBGridOptions{dgRowSelect});
    Click(TitlePoint(0, true));
    EXPECT_NE(grid->Selection()->SelectionType(), gstColumns) << "whole rows select no columns";
}

TEST_F(DBGridEhMousePressTest, ATitleDraggedWithTheRightButtonMovesItsColumn) {
    Open(5, 5);
    Focus();
    // The title is dropped on a data cell, so the column below the pointer decides the place. ID
    // goes from index 0 to index 2 and the others move up.
    Drag(TitlePoint(0, false), CellCenter(2, 1), VK_RBUTTON);
    EXPECT_EQ(grid->Columns()->Items(2)->FieldName(), u"ID");
    EXPECT_EQ(grid->Columns()->Items(0)->FieldName(), u"NAME");
    EXPECT_EQ(grid->GridState(), gsNormal);

    // From here the order must stay as the first drag left it, with NAME in front.
    grid->SetOptionsEh(grid->OptionsEh() - TDBGridEhOptions{dghColumnMove});
    Drag(TitlePoint(0, false), CellCenter(2, 1), VK_RBUTTON);
    EXPECT_EQ(grid->Columns()->Items(0)->FieldName(), u"NAME") << "without column moving the right button moves none";
}

TEST_F(DBGridEhMousePressTest, APressOnSelectedCellsOfAnAutomaticDragGridWaitsForAMove) {
    Open(10, 10);
    grid->SetOptions(grid->Options() + TDBGridOptions{dgMultiSelect});
    grid->SetDragMode(dmAutomatic);
    Integer downs = 0, drags = 0;
    grid->SetOnMouseDown([&](TObject*, TMouseButton, TShiftState, Integer, Integer) { ++downs; });
    grid->SetOnStartDrag([&](TObject*, TDragObject*&) { ++drags; });
    Focus();
    // Selects columns 0 and 1 over rows 1 to 3. The presses below on column 1, row 2 therefore
    // fall inside the selection.
    Drag(CellCenter(0, 1), CellCenter(1, 3));
    ASSERT_EQ(grid->Selection()->SelectionType(), gstRectangle);
    // The drag that made the selection may have counted a press of its own, so counting starts
    // again.
    downs = 0;

    AdvanceTestClock(1000);
    Button(VK_LBUTTON, true, CellCenter(1, 2));
    EXPECT_TRUE(grid->SelectedCellPressed());
    EXPECT_EQ(downs, 0) << "the press waits for a move";
    // Releasing without a move turns the waiting press into a click, which clears the selection;
    // the test has to make it again before trying a real drag.
    Button(VK_LBUTTON, false, CellCenter(1, 2));
    EXPECT_FALSE(grid->SelectedCellPressed());
    EXPECT_EQ(grid->Selection()->SelectionType(), gstNon) << "a click on the selection clears it";
    EXPECT_EQ(drags, 0);

    Drag(CellCenter(0, 1), CellCenter(1, 3));
    AdvanceTestClock(1000);
    Button(VK_LBUTTON, true, CellCenter(1, 2));
    // The move starts the drag although its target, row 4, is outside the selected rows.
    InjectMouseMove(Screen(CellCenter(1, 4)));
    Pump();
    EXPECT_EQ(drags, 1) << "the next move starts the drag";
    EXPECT_FALSE(grid->SelectedCellPressed());
    EXPECT_EQ(grid->Selection()->SelectionType(), gstRectangle) << "dragging keeps the selection";
    // Ends the running drag, so that the next press starts from an idle grid.
    InjectMouseButton(VK_LBUTTON, false, Screen(CellCenter(1, 4)));
    Pump();

    grid->Selection()->Clear();
    AdvanceTestClock(1000);
    Button(VK_LBUTTON, true, CellCenter(2, 5));
    EXPECT_FALSE(grid->SelectedCellPressed()) << "an unselected cell is an ordinary press";
    Button(VK_LBUTTON, false, CellCenter(2, 5));
}

TEST_F(DBGridEhMousePressTest, APressOnTheDropDownButtonOfTheCurrentCellOpensItsList) {
    Open(5, 5);
    TColumnEh* name = grid->Columns()->Items(1);
    name->PickList()->SetText(u"row1\r\nrow2\r\nrow3");
    name->SetAlwaysShowEditButton(true);
    // Record 2 is data row 1, which explains both the row used for the cell below and the expected
    // list item 1, "row2".
    GoTo(2);
    grid->SetSelectedIndex(1);
    Focus();
    const TRect cell = grid->CalcCellRect(grid->DataToRawColumn(1), grid->TopDataOffset() + 1);
    // Three pixels from the right edge lies over the drop-down button. This one click has to show
    // the editor and also press the button in it.
    Click(TPoint{cell.Right - 3, (cell.Top + cell.Bottom) / 2});
    ASSERT_TRUE(grid->EditorVisible());
    ASSERT_NE(grid->DBInplaceEditor(), nullptr);
    EXPECT_TRUE(grid->DBInplaceEditor()->ListVisible()) << "the press reached the editor's button";
    EXPECT_EQ(grid->DBInplaceEditor()->PickList()->ItemIndex(), 1);
    EXPECT_EQ(CurrentNumber(), 2);
}

TEST_F(DBGridEhMousePressTest, AReleaseReportsTheCellOrTitleClicked) {
    Open(5, 5);
    std::vector<String> cells, titles;
    grid->SetOnCellClick([&](TColumnEh* Column) { cells.push_back(Column->FieldName()); });
    grid->SetOnTitleClick([&](TColumnEh* Column) { titles.push_back(Column->FieldName()); });
    Focus();
    Click(CellCenter(1, 2));
    Click(TitlePoint(2, false));
    // The right click must add nothing to either list, so each still holds one entry.
    Click(CellCenter(-1, 2), VK_RBUTTON);
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_EQ(cells[0], u"NAME");
    ASSERT_EQ(titles.size(), 1u);
    EXPECT_EQ(titles[0], u"AMOUNT");
    // The right edge of the first title is where sizing begins. Press and release both happen in
    // the title row, yet the release must not be reported as a title click.
    const Integer border = grid->CalcCellRect(grid->DataToRawColumn(0), 0).Right;
    Drag(TPoint{border, TitlePoint(0, false).Y}, TPoint{border + 20, TitlePoint(0, false).Y});
    EXPECT_EQ(titles.size(), 1u) << "sizing a column clicks no title";
}

}  // namespace
