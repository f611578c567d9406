// Cell tool-tips: what the grid answers the host's hint requests over titles, data and
// footers: a title's own hint, the full text of a cell that does not fit placed over the
// cell's text, Ctrl keeping the tool-tips away, the handlers' say and the hint pause.
#include "tests/grid/DBGridEhGridFixture.h"

#include "platform/win/Input.h"

#include <gtest/gtest.h>

namespace {

// Each test sends the grid the messages its host would send and reads the answer back from the
// structure passed along. SetUp makes the name column 60 pixels wide and the amount column 70, so
// a phrase overflows its cell while "row1" or "1.5" fits. Rows are grid rows: 0 is the title,
// DataRow turns a zero-based data index into a grid row, and RowCount() serves as the row of the
// single footer.
class ToolTipsTest : public DBGridEhGridFixture {
protected:
    void SetUp() override {
        DBGridEhGridFixture::SetUp();
        Open(6, 6);
        name()->SetWidth(60);
        amount()->SetWidth(70);
    }
    TColumnEh* name() { return grid->Columns()->Items(1); }
    TColumnEh* amount() { return grid->Columns()->Items(2); }
    // The host's hint request over a point of a cell; XOffset < 0 counts from the right.
    THintInfo HintAt(Integer DataCol, Integer ARow, Integer XOffset = 5) {
        const TRect r = grid->CalcCellRect(grid->DataToRawColumn(DataCol), ARow);
        THintInfo info;
        info.HintControl = grid;
        info.CursorPos = TPoint{XOffset >= 0 ? r.Left + XOffset : r.Right + XOffset, r.Top + 3};
        info.HintPos = grid->ClientToScreen(info.CursorPos);
        info.CursorRect = grid->ClientRect();
        // The starting text is a marker. It comes back when the grid leaves the request alone,
        // whereas a grid that decides on no tip empties it, and the tests rely on telling these
        // two answers apart.
        info.HintStr = u"grid hint";
        grid->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info));
        return info;
    }
    Integer DataRow(Integer Index) { return grid->TopDataOffset() + Index; }
    Integer TextWidth(TFont* Font, const String& Text) {
        grid->Canvas()->Font()->Assign(Font);
        return TextWidthNoPrefix(grid->Canvas(), Text);
    }
    // The key stays down until it is injected as up, so each HoldCtrl(true) needs a
    // HoldCtrl(false) before its test ends.
    void HoldCtrl(bool Down) {
        InjectKey(VK_CONTROL, Down);
        Pump();
    }
};

TEST_F(ToolTipsTest, ATitleHintShowsThePartBeforeTheBarEvenWithCtrl) {
    name()->Title()->SetHint(u"Short|A much longer part for the status line");
    THintInfo info = HintAt(1, 0);
    EXPECT_EQ(info.HintStr, u"Short");
    EXPECT_EQ(info.CursorRect, grid->CalcCellRect(grid->DataToRawColumn(1), 0));
    name()->Title()->SetHint(u"No bar at all");
    EXPECT_EQ(HintAt(1, 0).HintStr, u"No bar at all");
    // A hint set on the title is not a tool-tip for text that does not fit, so the key that
    // suppresses those tips must not touch it.
    HoldCtrl(true);
    EXPECT_EQ(HintAt(1, 0).HintStr, u"No bar at all") << "Ctrl leaves a title's own hint";
    HoldCtrl(false);
}

TEST_F(ToolTipsTest, ATextThatDoesNotFitShowsWholeOverTheCellAndOneThatFitsShowsNothing) {
    name()->SetToolTips(true);
    GoTo(2);
    table->Edit();
    table->FieldByName(u"NAME")->SetAsString(u"a name much too long");
    table->Post();
    THintInfo info = HintAt(1, DataRow(1));
    EXPECT_EQ(info.HintStr, u"a name much too long");
    const TRect cell = grid->CalcCellRect(grid->DataToRawColumn(1), DataRow(1));
    EXPECT_EQ(info.CursorRect, cell);
    EXPECT_EQ(info.HintPos, grid->ClientToScreen({cell.Left - 1, cell.Top - 1})) << "left-aligned: over the text";
    EXPECT_EQ(info.HintWindowClass, TToolTipsWindow::StaticClass());
    EXPECT_EQ(info.HintData, grid->HintFont());
    EXPECT_EQ(HintAt(1, DataRow(0)).HintStr, u"") << "\"row1\" fits";
    name()->SetToolTips(false);
    EXPECT_EQ(HintAt(1, DataRow(1)).HintStr, u"") << "without ToolTips a data cell shows no hint";
}

TEST_F(ToolTipsTest, AFittingRightAlignedNumberInACutCellStillGetsItsToolTip) {
    amount()->SetToolTips(true);
    amount()->SetAlignment(taRightJustify);
    const Integer raw = grid->DataToRawColumn(2);
    EXPECT_EQ(HintAt(2, DataRow(0), -5).HintStr, u"") << "a whole cell shows its number";
    // The grid ends inside the column: the cell is cut by more than 2 pixels.
    const TRect whole = grid->CalcCellRect(raw, DataRow(0));
    // Width() - ClientWidth() is what the frame takes, so the new client width is whole.Right - 20
    // and the cell loses its last 20 pixels. Were whole.Right 150 and the frame 4, the grid would
    // become 134 wide with 130 inside.
    grid->SetBounds(0, 0, grid->Width() - grid->ClientWidth() + whole.Right - 20, grid->Height());
    Pump();
    const TRect cut = grid->CalcCellRect(raw, DataRow(0));
    ASSERT_LT(cut.Right, cut.Left + amount()->Width() - 2);
    THintInfo info = HintAt(2, DataRow(0), 3);
    EXPECT_EQ(info.HintStr, u"1.5");
    const Integer width = TextWidth(amount()->Font(), u"1.5");
    // The place is worked out from the full column width, not from the cut cell: a number 18
    // pixels wide starts at cut.Left + 70 - 18 - 6, which is cut.Left + 46.
    EXPECT_EQ(info.HintPos, grid->ClientToScreen({cut.Left + amount()->Width() - width - 6, cut.Top - 1}))
        << "right-aligned: the text's end at the column's right edge";
}

TEST_F(ToolTipsTest, PlacementFollowsTheAlignmentAndTheFlatLook) {
    name()->SetToolTips(true);
    GoTo(1);
    table->Edit();
    table->FieldByName(u"NAME")->SetAsString(u"wider than this cell");
    table->Post();
    const TRect cell = grid->CalcCellRect(grid->DataToRawColumn(1), DataRow(0));
    const Integer width = TextWidth(name()->Font(), u"wider than this cell");
    const Integer right = cell.Left + name()->Width();
    struct TPlaceCaseEh {
        TAlignment Alignment;
        bool Flat;
        Integer X;
        Integer Y;
    };
    // For a column 60 wide and a text 100 wide, right alignment gives right - 106, or 46 pixels
    // left of the cell, and centring gives right + 50 - 100 - 28 - 5, or 23 pixels left of it. The
    // divisions drop remainders, so regrouping the terms can shift the result by a pixel.
    const TPlaceCaseEh cases[] = {
        {taLeftJustify, false, cell.Left - 1, cell.Top - 1},
        {taLeftJustify, true, cell.Left - 1, cell.Top - 2},
        {taRightJustify, false, right - width - 6, cell.Top - 1},
        {taCenter, false, right + width / 2 - width - (right - cell.Left - 4) / 2 - 5, cell.Top - 1},
    };
    for (const TPlaceCaseEh& c : cases) {
        name()->SetAlignment(c.Alignment);
        grid->WriteFlat(c.Flat);
        Pump();
        const TRect now = grid->CalcCellRect(grid->DataToRawColumn(1), DataRow(0));
        const THintInfo info = HintAt(1, DataRow(0));
        // The expected points were measured before the look changed, so the cell's own shift since
        // then is added to them.
        EXPECT_EQ(info.HintPos, grid->ClientToScreen({c.X + now.Left - cell.Left, c.Y + now.Top - cell.Top}))
            << "alignment " << static_cast<int>(c.Alignment) << (c.Flat ? " flat" : "");
    }
}

TEST_F(ToolTipsTest, CtrlKeepsTitleDataAndFooterToolTipsAway) {
    name()->SetToolTips(true);
    name()->Title()->SetToolTips(true);
    name()->Title()->SetCaption(u"A caption far wider than sixty pixels");
    grid->SetFooterRowCount(1);
    name()->Footer()->SetValueType(fvtStaticText);
    name()->Footer()->SetValue(u"A footer far wider than sixty pixels");
    name()->Footer()->SetToolTips(true);
    GoTo(1);
    table->Edit();
    table->FieldByName(u"NAME")->SetAsString(u"a name much too long");
    table->Post();
    Pump();
    const Integer footerRow = grid->RowCount();
    // All three places must tip without Ctrl first, otherwise the silence checked below could have
    // another cause.
    EXPECT_EQ(HintAt(1, 0).HintStr, u"A caption far wider than sixty pixels");
    EXPECT_EQ(HintAt(1, DataRow(0)).HintStr, u"a name much too long");
    EXPECT_EQ(HintAt(1, footerRow).HintStr, u"A footer far wider than sixty pixels");
    HoldCtrl(true);
    for (Integer row : {0, DataRow(0), footerRow}) {
        const THintInfo info = HintAt(1, row);
        // With Ctrl down the grid leaves the request alone: the text HintAt put in survives and no
        // window class is chosen. This differs from the empty text given for a cell whose text
        // fits.
        EXPECT_EQ(info.HintStr, u"grid hint") << "row " << row;
        EXPECT_EQ(info.HintWindowClass, nullptr) << "row " << row;
    }
    HoldCtrl(false);
}

TEST_F(ToolTipsTest, TheGridsHandlerComesFirstAndCanReplaceTheText) {
    name()->SetToolTips(true);
    Integer columnCalls = 0;
    // Sets the text but leaves Processed alone, so the default step still runs afterwards, finds
    // that the short name fits and empties the text again.
    name()->SetOnDataHintShow([&](TCustomDBGridEh*, TPoint, TGridCoord, TPoint, TColumnEh*,
                                  TDBGridEhDataHintParams& Params, bool&) {
        ++columnCalls;
        Params.HintStr = u"from the column";
    });
    EXPECT_EQ(HintAt(1, DataRow(2)).HintStr, u"") << "the column's text fits, so the default empties it";
    EXPECT_EQ(columnCalls, 1);
    // Setting Processed ends the chain here: the column's handler is not called and the default
    // step does not empty this text.
    grid->SetOnDataHintShow([&](TCustomDBGridEh*, TPoint, TGridCoord Cell, TPoint InCell, TColumnEh* Column,
                                TDBGridEhDataHintParams& Params, bool& Processed) {
        EXPECT_EQ(Column, name());
        EXPECT_EQ(Cell.Y, DataRow(2));
        EXPECT_EQ(InCell.X, 5);
        EXPECT_EQ(table->FieldByName(u"ID")->AsInteger(), 3) << "the hovered record is current";
        Params.HintStr = u"from the grid";
        Processed = true;
    });
    EXPECT_EQ(HintAt(1, DataRow(2)).HintStr, u"from the grid");
    EXPECT_EQ(columnCalls, 1) << "a processed hint goes no further";
    // The handler saw record 3 as current. Afterwards the table must be back on record 1, or
    // merely hovering would move the user's position.
    EXPECT_EQ(CurrentNumber(), 1);
}

TEST_F(ToolTipsTest, TheHintPauseIsNothingWhereATipMayShowAndTheApplicationsElsewhere) {
    grid->SetFooterRowCount(1);
    name()->SetToolTips(true);
    amount()->Footer()->SetToolTips(true);
    amount()->Title()->SetToolTips(true);
    name()->Title()->SetToolTips(true);
    name()->Title()->SetHint(u"its own hint");
    Pump();
    // 500 differs from both the 0 of a tool-tip and the 2500 each request in the loop starts with,
    // so the three outcomes cannot be mistaken for one another.
    Application->SetHintPause(500);
    struct TPauseCaseEh {
        const char* What;
        Integer DataCol;
        Integer Row;
        Integer Pause;
    };
    // Data, title and footer each have their own switch, so name and amount are set opposite ways
    // for data and footer. The last case has ToolTips on as well, yet its own hint makes it wait
    // like an ordinary one.
    const TPauseCaseEh cases[] = {
        {"data cell with ToolTips", 1, DataRow(0), 0},
        {"data cell without", 2, DataRow(0), 500},
        {"footer with ToolTips", 2, grid->RowCount(), 0},
        {"footer without", 1, grid->RowCount(), 500},
        {"title with ToolTips", 2, 0, 0},
        {"title with its own hint", 1, 0, 500},
    };
    for (const TPauseCaseEh& c : cases) {
        const TRect r = grid->CalcCellRect(grid->DataToRawColumn(c.DataCol), c.Row);
        // The message carries only the pause and no point, so the grid must take the cell from
        // where the mouse is. The move has to be handled before the question is asked.
        InjectMouseMove(grid->ClientToScreen({r.Left + 4, r.Top + 3}));
        Pump();
        Integer pause = 2500;
        grid->Perform(CM_HINTSHOWPAUSE, 0, reinterpret_cast<LPARAM>(&pause));
        EXPECT_EQ(pause, c.Pause) << c.What;
    }
    // This data cell got 500 in the cases above, so 77 can come only from the handler.
    amount()->SetOnHintShowPause([](TCustomDBGridEh*, TPoint, TGridCoord, TPoint, TColumnEh*, Integer& Pause,
                                    bool& Processed) {
        Pause = 77;
        Processed = true;
    });
    const TRect r = grid->CalcCellRect(grid->DataToRawColumn(2), DataRow(0));
    InjectMouseMove(grid->ClientToScreen({r.Left + 4, r.Top + 3}));
    Pump();
    Integer pause = 0;
    grid->Perform(CM_HINTSHOWPAUSE, 0, reinterpret_cast<LPARAM>(&pause));
    EXPECT_EQ(pause, 77);
}

TEST_F(ToolTipsTest, ASortMarkerNarrowsATitlesTipAndAMultiLevelTitleTipsOnlyItsLeaf) {
    name()->Title()->SetToolTips(true);
    name()->Title()->SetCaption(u"A caption far wider than sixty pixels");
    const TRect cell = grid->CalcCellRect(grid->DataToRawColumn(1), 0);
    EXPECT_EQ(HintAt(1, 0).CursorRect, cell);
    name()->Title()->SetSortMarker(smDownEh);
    Pump();
    const Integer marker = name()->Title()->SortMarkerAreaWidth();
    ASSERT_GT(marker, 2);
    const THintInfo marked = HintAt(1, 0);
    EXPECT_EQ(marked.HintStr, u"A caption far wider than sixty pixels");
    // Two pixels of the marker's area still belong to the tip: a marker area of 14 moves the right
    // edge in by 12.
    EXPECT_EQ(marked.CursorRect.Right, cell.Right - (marker - 2)) << "the marker's room is not the text's";
    name()->Title()->SetSortMarker(smNoneEh);

    // A word wider than the column: wrapping cannot make the leaf hold it.
    name()->Title()->SetCaption(u"Person|Aleafcaptionfarwiderthansixty");
    // Both captions start with "Person", so in multi-title mode the two columns share that header
    // and each keeps its last part as its leaf.
    grid->Columns()->Items(0)->Title()->SetCaption(u"Person|ID");
    grid->SetUseMultiTitle(true);
    grid->UpdateHeadTree();
    Pump();
    const TRect title = grid->CalcCellRect(grid->DataToRawColumn(1), 0);
    // A title whose bottom is at 40 with a leaf 20 high has its leaf start at 21.
    const Integer leafTop = title.Bottom - grid->LeafFieldArr()[1]->Height + 1;
    ASSERT_GT(leafTop, title.Top + 3) << "the shared header lies above the leaf";
    THintInfo info;
    // HintAt points 3 pixels below the cell's top, which lies in the shared header here. This
    // request is built by hand to point 3 pixels above the bottom, inside the leaf.
    info.HintControl = grid;
    info.CursorPos = TPoint{title.Left + 5, title.Bottom - 3};
    info.HintPos = grid->ClientToScreen(info.CursorPos);
    grid->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.HintStr, u"Aleafcaptionfarwiderthansixty");
    EXPECT_EQ(info.CursorRect.Top, leafTop);
    EXPECT_EQ(HintAt(1, 0, 5).HintStr, u"") << "over the shared header: no tip";
}

TEST_F(ToolTipsTest, ImageCellsAlwaysTipTheirPickTextAndEditButtonsHaveNone) {
    TColumnEh* id = grid->Columns()->Items(0);
    id->SetToolTips(true);
    auto* images = new TImageList(form);
    id->SetImageList(images);
    // The stored value is looked up among the keys, and the pick list line at the same place is
    // its text: ID 2 is the second key, hence "two".
    id->KeyList()->SetText(u"1\n2");
    id->PickList()->SetText(u"one\ntwo");
    ASSERT_EQ(id->GetColumnType(), ctKeyImageList);
    const TRect cell = grid->CalcCellRect(grid->DataToRawColumn(0), DataRow(1));
    const THintInfo image = HintAt(0, DataRow(1));
    EXPECT_EQ(image.HintStr, u"two") << "a picture never shows its text: the tip always does";
    EXPECT_EQ(image.HintPos, grid->ClientToScreen({cell.Left - 1, cell.Top - 1}));

    name()->SetToolTips(true);
    name()->SetButtonStyle(cbsEllipsis);
    name()->SetAlwaysShowEditButton(true);
    GoTo(2);
    table->Edit();
    table->FieldByName(u"NAME")->SetAsString(u"a name much too long");
    table->Post();
    Pump();
    const TRect text = grid->CalcCellRect(grid->DataToRawColumn(1), DataRow(1));
    const THintInfo beside = HintAt(1, DataRow(1), 3);
    EXPECT_EQ(beside.HintStr, u"a name much too long");
    EXPECT_EQ(beside.CursorRect.Right, text.Right - name()->EditButtonsWidth()) << "the text ends before the button";
    EXPECT_EQ(HintAt(1, DataRow(1), -2).HintStr, u"") << "over the button itself";
}

TEST_F(ToolTipsTest, AnImageBesideTheTextMovesTheTipPastIt) {
    name()->SetToolTips(true);
    auto* images = new TImageList(form);
    images->SetWidth(12);
    name()->SetImageList(images);
    name()->SetShowImageAndText(true);
    GoTo(2);
    table->Edit();
    table->FieldByName(u"NAME")->SetAsString(u"a name much too long");
    table->Post();
    Pump();
    const TRect cell = grid->CalcCellRect(grid->DataToRawColumn(1), DataRow(1));
    // 20 lies past the image's 12 pixels and the 5 beside it, so the point is over the text area,
    // which starts 17 pixels into the cell. The tip itself starts one pixel earlier, at 16.
    const THintInfo info = HintAt(1, DataRow(1), 20);
    EXPECT_EQ(info.HintStr, u"a name much too long");
    EXPECT_EQ(info.CursorRect.Left, cell.Left + 12 + 5);
    EXPECT_EQ(info.HintPos, grid->ClientToScreen({cell.Left + 12 + 5 - 1, cell.Top - 1}));
}

}  // namespace
