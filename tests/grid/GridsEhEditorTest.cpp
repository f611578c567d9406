// The in-place editor driven as a user would: typed characters open it, its keys go back to
// the grid, every change reaches the grid's cell text, and a quick second click on the
// editor the first click opened is a double click.

#include "grid/GridsEh.h"

#include "platform/ui/Forms.h"
#include "platform/win/Edit.h"
#include "platform/win/Input.h"
#include "platform/win/Timers.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

class TTextGrid : public TCustomGridEh {
    QV_CLASS(TTextGrid, TCustomGridEh)
    explicit TTextGrid(TComponent* AOwner) : TCustomGridEh(AOwner) {}
    std::map<std::pair<Integer, Integer>, String> cells;
    std::vector<String> stored;
    Integer doubleClicks = 0;
    bool readOnly = false;

protected:
    void DrawCell(Integer, Integer, const TRect&, TGridDrawState) override {}
    String GetCellEditText(Integer ACol, Integer ARow) override { return cells[{ACol, ARow}]; }
    void SetCellEditText(Integer ACol, Integer ARow, const String& Value) override {
        cells[{ACol, ARow}] = Value;
        stored.push_back(Value);
    }
    Integer GetCellEditLimit() override { return readOnly ? -1 : 0; }
    String GetCellEditMask(Integer ACol, Integer) override { return ACol == 3 ? String(u"00/00/0000;1;_") : String(); }
    void DblClick() override {
        ++doubleClicks;
        inherited::DblClick();
    }
};

class GridEditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        UseTestClock(5000);
        form = new TForm(nullptr);
        form->SetBorderStyle(bsNone);
        form->SetBounds(100, 100, 600, 400);
        grid = new TTextGrid(form);
        grid->cells[{1, 1}] = u"hello";
        grid->cells[{2, 1}] = u"world";
    }
    void TearDown() override {
        form->Free();
        ResetWindowSystem();
        UseSystemClock();
    }
    void Show(TGridOptions extra = {}) {
        grid->SetOptions(grid->Options() + TGridOptions{goEditing} + extra);
        grid->WriteBorderStyle(bsNone);
        grid->SetScrollBars(ssNone);
        grid->SetBounds(0, 0, 400, 200);
        grid->SetParent(form);
        form->Show();
        grid->SetFocus();
        Pump();
    }
    void Pump() { Application->ProcessMessages(); }
    void Key(WORD vk) {
        InjectKeyStroke(vk);
        Pump();
    }
    void Click(Integer x, Integer y) {
        TPoint p = grid->ClientToScreen({x, y});
        InjectMouseMove(p);
        InjectMouseButton(VK_LBUTTON, true, p);
        InjectMouseButton(VK_LBUTTON, false, p);
        Pump();
    }
    TInplaceEdit* Editor() { return grid->InplaceEditor(); }
    std::pair<DWORD, DWORD> Selection() {
        DWORD start = 0, end = 0;
        SendMessage(Editor()->Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        return {start, end};
    }
    TForm* form = nullptr;
    TTextGrid* grid = nullptr;
};

TEST_F(GridEditorTest, ATypedLetterOpensTheEditorAndArrivesInIt) {
    Show();
    EXPECT_EQ(Editor(), nullptr);
    Key('A');
    ASSERT_NE(Editor(), nullptr);
    EXPECT_TRUE(grid->EditorMode());
    EXPECT_TRUE(Editor()->Visible());
    // The cell's text was loaded whole-selected, so the letter replaced it.
    EXPECT_EQ(Editor()->Text(), u"a");
    EXPECT_TRUE(Editor()->PosEqual(grid->CalcCellRect(1, 1)));
    EXPECT_EQ(GetFocus(), Editor()->Handle());
    EXPECT_EQ(form->ActiveControl(), grid);  // the grid stays the form's focused control
    Key('B');
    EXPECT_EQ(Editor()->Text(), u"ab");
    // Every change reached the grid at once, the loading included.
    EXPECT_EQ(grid->stored.back(), u"ab");
    EXPECT_EQ(grid->cells[(std::pair<Integer, Integer>{1, 1})], u"ab");
    EXPECT_NE(std::find(grid->stored.begin(), grid->stored.end(), String(u"a")), grid->stored.end());
}

TEST_F(GridEditorTest, KeysGoBackToTheGridAndMovingHidesTheEditor) {
    Show();
    Key(VK_F2);
    ASSERT_NE(Editor(), nullptr);
    EXPECT_TRUE(Editor()->Visible());
    Key(VK_DOWN);  // forwarded: the cell moves, and without always-show the editor goes
    EXPECT_EQ(grid->Current(), (TGridCoord{1, 2}));
    EXPECT_FALSE(grid->EditorMode());
    EXPECT_FALSE(Editor()->Visible());
    EXPECT_EQ(GetFocus(), grid->Handle());
    Key(VK_F2);
    Key(VK_LEFT);  // not forwarded without always-show: stays in the editor's text
    EXPECT_EQ(grid->Current(), (TGridCoord{1, 2}));
    EXPECT_TRUE(Editor()->Visible());
}

TEST_F(GridEditorTest, EnterTogglesBetweenAllSelectedAndTheCaretAtTheEnd) {
    Show({goAlwaysShowEditor});
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(Selection(), (std::pair<DWORD, DWORD>{0, 5}));
    Key(VK_RETURN);
    EXPECT_EQ(Selection(), (std::pair<DWORD, DWORD>{5, 5}));
    Key(VK_RETURN);
    EXPECT_EQ(Selection(), (std::pair<DWORD, DWORD>{0, 5}));
    EXPECT_EQ(Editor()->Text(), u"hello");
}

TEST_F(GridEditorTest, ArrowsAtTheEndsMoveTheCellWithAlwaysShowEditor) {
    Show({goAlwaysShowEditor});
    ASSERT_NE(Editor(), nullptr);
    Key(VK_RETURN);  // caret at the end of "hello"
    Key(VK_LEFT);    // in the middle now
    EXPECT_EQ(Selection(), (std::pair<DWORD, DWORD>{4, 4}));
    Key(VK_RIGHT);
    EXPECT_EQ(grid->Current(), (TGridCoord{1, 1}));
    Key(VK_RIGHT);  // at the end: the next cell
    EXPECT_EQ(grid->Current(), (TGridCoord{2, 1}));
    EXPECT_EQ(Editor()->Text(), u"world");
    EXPECT_TRUE(Editor()->Visible());
    Key(VK_LEFT);  // all selected counts as both ends
    EXPECT_EQ(grid->Current(), (TGridCoord{1, 1}));
}

TEST_F(GridEditorTest, AQuickClickOnTheNewEditorIsADoubleClick) {
    Show();
    TRect cell = grid->CalcCellRect(1, 1);
    Click(cell.Left + 10, cell.Top + 5);  // on the current cell: the editor opens under the mouse
    ASSERT_NE(Editor(), nullptr);
    EXPECT_TRUE(Editor()->Visible());
    EXPECT_EQ(grid->doubleClicks, 0);
    AdvanceTestClock(100);
    Click(cell.Left + 10, cell.Top + 5);  // lands on the editor now
    EXPECT_EQ(grid->doubleClicks, 1);

    // Too slow: an ordinary click.
    Key(VK_DOWN);
    TRect other = grid->CalcCellRect(1, 2);
    Click(other.Left + 10, other.Top + 5);
    ASSERT_TRUE(Editor()->Visible());
    AdvanceTestClock(GetDoubleClickTime() + 10);
    Click(other.Left + 10, other.Top + 5);
    EXPECT_EQ(grid->doubleClicks, 1);
}

TEST_F(GridEditorTest, AMaskedCellTakesOnlyWhatItsMaskAllows) {
    grid->cells[{3, 1}] = u"01/02/2026";
    Show();
    grid->FocusCell(3, 1, true, true);
    Key(VK_F2);
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(Editor()->EditText(), u"01/02/2026");
    SendMessage(Editor()->Handle(), EM_SETSEL, 0, 0);
    Key('3');
    Key('A');  // no letter in a date
    Key('1');
    EXPECT_EQ(Editor()->EditText(), u"31/02/2026");
    EXPECT_EQ(grid->cells[(std::pair<Integer, Integer>{3, 1})], u"31/02/2026");
}

TEST_F(GridEditorTest, AnUnchangeableCellRefusesTypingButNotNavigation) {
    grid->readOnly = true;
    Show({goAlwaysShowEditor});
    ASSERT_NE(Editor(), nullptr);
    Key('X');
    Key(VK_BACK);
    Key(VK_DELETE);
    EXPECT_EQ(Editor()->Text(), u"hello");
    Key(VK_DOWN);
    EXPECT_EQ(grid->Current(), (TGridCoord{1, 2}));
}

TEST_F(GridEditorTest, FocusLeavingForAnotherControlHidesTheEditor) {
    auto* other = new TTextGrid(form);
    other->SetBounds(0, 250, 100, 50);
    other->SetParent(form);
    Show();
    Key('Q');
    ASSERT_TRUE(Editor()->Visible());
    other->SetFocus();
    Pump();
    EXPECT_FALSE(Editor()->Visible());
    EXPECT_EQ(grid->cells[(std::pair<Integer, Integer>{1, 1})], u"q");  // stored on the way out
}

TEST_F(GridEditorTest, TabFromAFrozenColumnWithoutTabStopsStaysOnTheCell) {
    grid->SetOptions(grid->Options() + TGridOptions{goTabs});
    grid->SetFixedCols(2);
    grid->SetFrozenColCount(1);
    Show();
    for (Integer c = 2; c < grid->ColCount(); ++c) grid->SetTabStops(c, false);
    grid->FocusCell(1, 2, true, true);
    Key(VK_TAB);  // used to walk the scrollable columns for ever
    EXPECT_EQ(grid->Current(), (TGridCoord{1, 2}));
    grid->SetTabStops(3, true);
    Key(VK_TAB);
    EXPECT_EQ(grid->Current(), (TGridCoord{3, 2}));
}

}  // namespace
