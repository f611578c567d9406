// Services under the grid's painting and input: which cells get a raised frame, the
// brightened filter colour, the flat border, the indicator glyphs, the keys the grid
// wants, leaving the grid with an inserted record, and the current record's screen
// row kept across a search.
#include "tests/grid/DBGridEhGridFixture.h"
#include "tests/grid/GridCellPixelsSupport.h"
#include "tests/grid/GridStyleSupport.h"

#include "platform/ui/StdCtrls.h"
#include "platform/win/Gdi.h"
#include "platform/win/GdiBlt.h"
#include "platform/win/Imm.h"
#include "platform/win/Input.h"
#include "platform/win/Paint.h"
#include "platform/win/Cursors.h"
#include "platform/win/SysMetrics.h"

#include <gtest/gtest.h>

namespace {

using ServicesTest = DBGridEhGridFixture;

// Grid cells: indicator column 0, the frozen ID column 1, NAME 2 (its filter cell hidden),
// AMOUNT 3; title row 0, filter row 1, data rows from 2, the footer row after them.
TEST_F(ServicesTest, RaisedFramesFollowTheAreaTheFixedStateAndTheOptions) {
    // The cases need a frozen data column, a filter row with one hidden cell and a footer row in
    // the same grid, so all of that is set up once here. After it the loop changes nothing but the
    // options.
    Open(3, 3);
    grid->SetFrozenCols(1);
    grid->STFilter()->SetVisible(true);
    grid->SetFooterRowCount(1);
    // Items(1) is the NAME column, raw column 2. With its filter hidden, cell (2, 1) lies in the
    // filter row but holds no filter, while (3, 1) still does. The last two cases depend on that
    // difference.
    grid->Columns()->Items(1)->STFilter()->SetVisible(false);
    // The footer rows are not part of RowCount(). Rows count from zero, so the count itself is the
    // index of the first footer row.
    const Integer footer = grid->RowCount();
    const TGridDrawState fixed{gdFixed};
    struct Case {
        const char* what;
        TDBGridEhOptions options;
        Integer col, row;
        TGridDrawState state;
        bool framed;
    };
    // The cases come in contrasting pairs: the same cell under another option, or the same option
    // on another cell, so a failure points at the one condition that differs. A title, for
    // example, is framed with dghFixed3D while gdFixed is in its state, and loses the frame when
    // the state is empty.
    const Case cases[] = {
        {"indicator, fixed 3D", {dghFixed3D}, 0, 2, fixed, true},
        {"title, fixed 3D", {dghFixed3D}, 2, 0, fixed, true},
        {"title not drawn as fixed, fixed 3D", {dghFixed3D}, 2, 0, {}, false},
        {"title without options", {}, 2, 0, fixed, false},
        {"frozen title, frozen 3D", {dghFrozen3D}, 1, 0, fixed, true},
        {"other title, frozen 3D", {dghFrozen3D}, 2, 0, fixed, false},
        {"frozen data, frozen 3D", {dghFrozen3D}, 1, 2, {}, true},
        {"frozen data, data 3D", {dghData3D}, 1, 2, {}, true},
        {"data, data 3D", {dghData3D}, 2, 2, {}, true},
        {"data, fixed 3D", {dghFixed3D}, 2, 2, {}, false},
        {"footer, footer 3D", {dghFooter3D}, 2, footer, {}, true},
        {"footer, data 3D", {dghData3D}, 2, footer, {}, false},
        {"footer, fixed 3D", {dghFixed3D}, 2, footer, fixed, false},
        {"filter row without a filter cell, fixed 3D", {dghFixed3D}, 2, 1, fixed, true},
        {"a filtering column's filter cell, fixed 3D", {dghFixed3D}, 3, 1, fixed, false},
    };
    for (const Case& c : cases) {
        // The whole set is replaced, so an option of the previous case cannot carry over into this
        // one.
        grid->SetOptionsEh(c.options);
        const TRect rect = grid->CalcCellRect(c.col, c.row);
        EXPECT_EQ(grid->CellUses3DFrame(c.col, c.row, c.state, rect), c.framed) << c.what;
    }
}

// A channel grows by itself divided by the factor and stops at 255. With factor 8, 80 becomes 80 +
// 10 = 90, 160 becomes 180, and 240 would reach 270 and is held at 255. Factor 1 doubles: 100
// becomes 200, and 0 stays 0. A share that ends in exactly one half goes to the even neighbour,
// which is why 12 gains 2 and 20 also gains 2.
TEST(DBGridEhBrightenColor, EachChannelGrowsByItsShare) {
    struct Case {
        TColor colour;
        Integer factor;
        TColor expected;
    };
    const Case cases[] = {
        {static_cast<TColor>(RGB(80, 160, 240)), 8, static_cast<TColor>(RGB(90, 180, 255))},
        {static_cast<TColor>(RGB(4, 12, 20)), 8, static_cast<TColor>(RGB(4, 14, 22))},    // 0.5 to 0, 1.5 to 2, 2.5 to 2
        {static_cast<TColor>(RGB(0, 255, 100)), 1, static_cast<TColor>(RGB(0, 255, 200))},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BrightenColor(c.colour, c.factor), c.expected) << std::hex << static_cast<Integer>(c.colour);
}

// The thin edge lies outside the client area and is not the system's border: WS_BORDER is off
// while the grid is flat and comes back when the flat look is switched off. BorderWidth() reports
// 1 and 0 to match.
TEST_F(ServicesTest, AFlatGridDrawsAThinSunkenBorder) {
    grid->WriteFlat(true);
    Application->ProcessMessages();
    EXPECT_EQ(grid->BorderWidth(), 1);
    EXPECT_FALSE(GetWindowLongPtr(grid->Handle(), GWL_STYLE) & WS_BORDER);
    const TPoint client = grid->ClientToScreen(TPoint{0, 0});
    TRect window{};
    GetWindowRect(grid->Handle(), &window);
    EXPECT_EQ(client.X - window.Left, 1) << "the client area starts inside the one-pixel edge";
    // What the window has beyond its client width is one pixel of edge on the left, one on the
    // right, and the vertical scroll bar when it is shown. With a bar 17 pixels wide the
    // difference is 2 + 17 = 19.
    EXPECT_EQ(window.Right - window.Left - grid->ClientWidth(), 2 + (grid->VertScrollBar()->IsScrollBarVisible()
                                                                          ? GetSystemMetrics(SM_CXVSCROLL)
                                                                          : 0));
    // The edge is outside the client area, so the device context must be the one for the whole
    // window. In it (0, 0) is the window's corner, and the last column and row are w - 1 and h -
    // 1.
    HDC dc = GetWindowDC(grid->Handle());
    const Integer w = window.Right - window.Left, h = window.Bottom - window.Top;
    // The samples stay five pixels or so from the corners, where a shadow edge meets a highlight
    // edge and the colour would depend on which was drawn last.
    EXPECT_EQ(GetPixel(dc, 5, 0), ColorToRGB(clBtnShadow)) << "top edge";
    EXPECT_EQ(GetPixel(dc, 0, 5), ColorToRGB(clBtnShadow)) << "left edge";
    EXPECT_EQ(GetPixel(dc, 5, h - 1), ColorToRGB(clBtnHighlight)) << "bottom edge";
    EXPECT_EQ(GetPixel(dc, w - 1, h - 5), ColorToRGB(clBtnHighlight)) << "right edge";
    ReleaseDC(grid->Handle(), dc);
    grid->WriteFlat(false);
    Application->ProcessMessages();
    EXPECT_EQ(grid->BorderWidth(), 0);
    EXPECT_TRUE(GetWindowLongPtr(grid->Handle(), GWL_STYLE) & WS_BORDER);
}

// Each glyph kind is its image of the indicator list: 0 arrow, 1 white arrow of a
// selected record, 2 edit, 3 insert, 4 search arrow.
TEST_F(ServicesTest, IndicatorGlyphsComeFromTheirImages) {
    TImageList* list = DBGridEhIndicators();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->Count(), 7);
    const Integer w = list->Width(), h = list->Height();
    // The index is the glyph kind and the value its image in the list. Kind 1 takes image 5 and
    // kind 4 takes image 6, so the two numberings agree for kind 0 alone. Images 3 and 4 belong to
    // none of these kinds.
    const Integer imageOfKind[] = {0, 5, 1, 2, 6};
    // The background has to be white because the ink count below takes every pixel that is not
    // pure white for part of the glyph.
    grid->Canvas()->Brush()->SetColor(clWhite);
    for (Integer kind = 0; kind < 5; ++kind) {
        // The glyph is drawn twice, through the grid at x = 10 and straight from the list at x =
        // 40. The two do not overlap while an image is at most 30 pixels wide, and the 80 by 40
        // fill then clears both before the next kind, provided the height is no more than 30
        // either.
        const TRect drawn{10, 10, 10 + w, 10 + h};
        const TRect direct{40, 10, 40 + w, 10 + h};
        grid->Canvas()->FillRect(TRect{0, 0, 80, 40});
        grid->DrawIndicatorImage(0, 0, drawn, true, kind);
        list->Draw(grid->Canvas(), direct.Left, direct.Top, imageOfKind[kind]);
        HDC dc = grid->Canvas()->Handle();
        Integer differing = 0, ink = 0;
        for (Integer y = 0; y < h; ++y)
            for (Integer x = 0; x < w; ++x) {
                const COLORREF a = GetPixel(dc, drawn.Left + x, drawn.Top + y);
                if (a != GetPixel(dc, direct.Left + x, direct.Top + y)) ++differing;
                if (a != RGB(255, 255, 255)) ++ink;
            }
        // Zero differing pixels would also come out if both drawings were blank, so the ink check
        // below has to hold together with this one.
        EXPECT_EQ(differing, 0) << "kind " << kind;
        EXPECT_GT(ink, 0) << "kind " << kind;
    }
}

TEST_F(ServicesTest, EscIsWantedWhileTheRecordIsModified) {
    Open(3, 3);
    // A nonzero answer to CM_WANTSPECIALKEY means the control wants to handle the key itself, so
    // Esc does not go to the form as a dialog key.
    const auto wantsEsc = [&] { return SendMessage(grid->Handle(), CM_WANTSPECIALKEY, VK_ESCAPE, 0) != 0; };
    EXPECT_FALSE(wantsEsc());
    // Edit() changes the dataset's state but not its data. The grid's answer depends on a modified
    // record, so being in edit state is not enough.
    table->Edit();
    EXPECT_FALSE(wantsEsc()) << "editing, nothing changed yet";
    table->FieldByName(u"NAME")->SetAsString(u"changed");
    EXPECT_TRUE(wantsEsc());
    table->Cancel();
    EXPECT_FALSE(wantsEsc());
}

TEST_F(ServicesTest, LeavingTheGridCancelsAnUntouchedInsert) {
    Open(3, 3);
    // This edit box is there to take the focus away from the grid. The form owns it and frees it.
    auto* other = new TEdit(form);
    other->SetBounds(510, 10, 60, 20);
    other->SetParent(form);
    struct Case {
        const char* what;
        bool cancelOnExit;
        bool touch;
        TDataSetState after;
    };
    const Case cases[] = {
        {"untouched insert", true, false, dsBrowse},
        {"touched insert", true, true, dsInsert},
        {"without the option", false, false, dsInsert},
    };
    // The cases run one after another on the same table, so each must leave it browsing with its
    // three records.
    for (const Case& c : cases) {
        // The change starts from the grid's present options, so dgCancelOnExit is the one option
        // that differs between the cases.
        TDBGridOptions options = grid->Options();
        if (c.cancelOnExit)
            options.Include(dgCancelOnExit);
        else
            options.Exclude(dgCancelOnExit);
        grid->SetOptions(options);
        // The grid must hold the focus before the insert, otherwise moving the focus to the edit
        // box would not be an exit from the grid.
        grid->SetFocus();
        table->Insert();
        // Assigning a field marks the inserted record as modified. That is what separates an
        // insert the user has begun to fill in from one that can be dropped.
        if (c.touch) table->FieldByName(u"NAME")->SetAsString(u"new");
        other->SetFocus();
        Application->ProcessMessages();
        EXPECT_EQ(table->State(), c.after) << c.what;
        // Where the insert survives the exit, it is cancelled here. The record is not posted in
        // any of the cases, so the count of 3 holds whichever side did the cancelling.
        if (table->State() == dsInsert) table->Cancel();
        EXPECT_EQ(table->RecordCount(), 3) << c.what;
    }
}

// Text an input method composes is typed into the current cell: the composition's start
// brings the cell editor up, as a typed key would.
TEST_F(ServicesTest, AnInputMethodCompositionStartShowsTheCellEditor) {
    Open(3, 3);
    grid->SetOptions(grid->Options() + TDBGridOptions{dgEditing});
    grid->SetFocus();
    Pump();
    // The editor must be down before the message is sent. If it were already up, the checks below
    // would pass without the message having done anything.
    ASSERT_FALSE(grid->EditorMode());
    // The message goes straight to the grid's window with no composed text after it, so the start
    // of the composition must be enough to bring up the editor.
    SendMessage(grid->Handle(), WM_IME_STARTCOMPOSITION, 0, 0);
    EXPECT_TRUE(grid->EditorMode());
    ASSERT_NE(grid->InplaceEditor(), nullptr);
    // EditorMode() tells the grid's state. The control itself is checked as well, since the
    // composed text needs an editor that is on the screen.
    EXPECT_TRUE(grid->InplaceEditor()->Visible());
}

// A right-to-left grid draws a filter cell's drop-down button as the mirror image of the
// left-to-right one: at the cell's left end, its separator and edges facing the text.
TEST_F(ServicesTest, ARightToLeftGridMirrorsTheFilterCellsButton) {
    Open(3, 3);
    grid->STFilter()->SetVisible(true);
    grid->Columns()->Items(1)->STFilter()->SetListSource(source);
    for (bool flat : {false, true}) {
        SCOPED_TRACE(flat ? "flat" : "3D");
        grid->WriteFlat(flat);
        // The mode is set in each pass because the flat pass would otherwise start with the
        // right-to-left mode left by the 3D one.
        grid->SetBiDiMode(bdLeftToRight);
        const Integer raw = grid->DataToRawColumn(1);
        const TRect cell = grid->CalcCellRect(raw, 1);
        const std::vector<DWORD> ltr = GridCellPixels(form, grid, raw, 1);
        grid->SetBiDiMode(bdRightToLeft);
        grid->Invalidate();
        const std::vector<DWORD> rtl = GridCellPixels(form, grid, raw, 1);
        ASSERT_EQ(ltr.size(), rtl.size());
        const Integer w = cell.Width();
        std::vector<DWORD> mirrored(ltr.size());
        // The pixels are stored row after row, so index i splits into column i % w and row i / w,
        // and the mirror takes the pixel at column w - 1 - x of the same row. With w = 100, index
        // 203 is column 3 of row 2 and takes its value from index 2 * 100 + 96 = 296.
        for (size_t i = 0; i < ltr.size(); ++i) {
            const Integer x = static_cast<Integer>(i) % w, row = static_cast<Integer>(i) / w;
            mirrored[i] = ltr[static_cast<size_t>(row * w + (w - 1 - x))];
        }
        // The button's end of the cell, and a column of the text area beside it.
        const Integer band = GetSystemMetrics(SM_CXVSCROLL) + 2;
        size_t differing = 0;
        for (size_t i = 0; i < rtl.size(); ++i)
            if (static_cast<Integer>(i) % w < band && rtl[i] != mirrored[i]) ++differing;
        EXPECT_EQ(differing, 0u);
        // This guards the check above: if the grid ignored the mode and the cell had looked
        // symmetrical within the band, the mirror check alone could not tell.
        EXPECT_GT(DifferingPixels(rtl, ltr), 0u) << "the button moved to the other end";
    }
}

TEST_F(ServicesTest, TheSelectionChangesColourWithTheFocus) {
    Open(5, 5);
    const auto plain = MakePlainGridStyleEh();
    grid->SetStyle(plain.get());
    grid->SetOptions(grid->Options() + TDBGridOptions{dgMultiSelect});
    auto* other = new TEdit(form);
    other->SetBounds(510, 10, 60, 20);
    other->SetParent(form);
    // Record 3 is selected and the grid then moves to record 1, so the cell measured below is
    // selected without being the current one, whose colour could have other causes.
    GoTo(3);
    grid->SelectedRows()->SetCurrentRowSelected(true);
    GoTo(1);
    // The third data row shows record 3, and raw column 2 is NAME.
    const TRect cell = grid->CalcCellRect(2, grid->TopDataOffset() + 2);
    // The pending messages and the paint must be done before the pixel is read, or it would show
    // the colour from before the focus changed. The point lies near the top right corner of the
    // cell, two pixels or more inside its edges.
    const auto colour = [&] {
        Application->ProcessMessages();
        UpdateWindow(grid->Handle());
        HDC dc = GetDC(grid->Handle());
        const COLORREF c = GetPixel(dc, cell.Right - 3, cell.Top + 2);
        ReleaseDC(grid->Handle(), dc);
        return c;
    };
    grid->SetFocus();
    EXPECT_TRUE(grid->SelectionActive());
    EXPECT_EQ(colour(), ColorToRGB(clHighlight));
    // Nothing here invalidates the grid, so the new colour appears only if losing the focus makes
    // the grid repaint the selected row itself.
    other->SetFocus();
    EXPECT_FALSE(grid->SelectionActive());
    EXPECT_EQ(colour(), ColorToRGB(clBtnFace)) << "repainted for the lost focus";
}

TEST_F(ServicesTest, ARestoredBookmarkKeepsTheScreenRow) {
    Open(40, 8);
    GoTo(20);
    table->MoveBy(-3);
    table->MoveBy(3);  // record 20, three rows below the top of the shown records
    const Integer row = grid->DataLink()->ActiveRecord();
    // A row other than the first is needed: a restore that merely put the record at the top of the
    // grid would pass the last check if the row were 0.
    ASSERT_GT(row, 0);
    grid->SaveBookmark();
    EXPECT_EQ(CurrentNumber(), 20) << "saving leaves the position";
    EXPECT_EQ(grid->DataLink()->ActiveRecord(), row);
    // Going to the last record moves both the position and the shown records, so the restore has
    // to bring back two things: record 20 and the row it was shown on.
    table->Last();
    grid->RestoreBookmark();
    EXPECT_EQ(CurrentNumber(), 20);
    EXPECT_EQ(grid->DataLink()->ActiveRecord(), row) << "on the same screen row";
}

TEST_F(ServicesTest, AResizeFollowsTheClientHeightUnlessLocked) {
    Open(40, 8);
    // This count is the yardstick for both resizes: the taller grid must exceed it and the lower
    // one must fall below it.
    const Integer rows = grid->DataLink()->BufferCount();
    grid->SetBounds(0, 0, 500, 400);
    EXPECT_GT(grid->DataLink()->BufferCount(), rows) << "more rows fit";
    // While updates are locked a resize is noted as pending instead of being carried out. The work
    // is done when SizeChanged() runs after the lock has gone, and that also clears the pending
    // mark.
    grid->BeginUpdate();
    grid->SetBounds(0, 0, 500, 200);
    EXPECT_TRUE(grid->SizeChangedPending());
    grid->EndUpdate();
    grid->SizeChanged();
    EXPECT_FALSE(grid->SizeChangedPending());
    EXPECT_LT(grid->DataLink()->BufferCount(), rows);
}

}  // namespace

namespace {

// --- sizing zones, cursors, design hits, drags and child commands ------------------------------

class GridSizingTest : public DBGridEhGridFixture {
protected:
    // The border after column Raw in the title row, and the border under data row Row.
    TPoint ColumnBorder(Integer Raw, Integer Row) {
        // The rectangle's right side is the first pixel past the cell, so the point lies on the
        // border. Half the row's height keeps it away from the row borders above and below.
        const TRect r = grid->CalcCellRect(Raw, Row);
        return TPoint{r.Right, (r.Top + r.Bottom) / 2};
    }
    TPoint RowBorder(Integer Raw, Integer Row) {
        // As with the column borders, but at half the cell's width, so no column border is near
        // enough to decide the hit.
        const TRect r = grid->CalcCellRect(Raw, Row);
        return TPoint{(r.Left + r.Right) / 2, r.Bottom};
    }
    // The pointer is moved by injected input, and the messages are pumped so that the grid can
    // answer the move by choosing a cursor. Without the pump GetCursor() would still return the
    // previous one.
    HCURSOR CursorAt(TPoint Client) {
        InjectMouseMove(grid->ClientToScreen(Client));
        Pump();
        return GetCursor();
    }
};

TEST_F(GridSizingTest, ColumnsSizeOverTheTitlesAndRowsOverTheIndicator) {
    Open(10, 5);
    // Row borders can be dragged only when this is allowed. Without it the indicator case below
    // would have nothing to size.
    grid->SetRowSizingAllowed(true);
    grid->SetFrozenCols(1);
    grid->STFilter()->SetVisible(true);
    const Integer data = grid->TopDataOffset();
    struct Case {
        const char* what;
        TPoint at;
        bool sizes;
    };
    // A column border counts in the title row alone and a row border in the indicator column
    // alone. The filter row is row 1 and the data starts at row 2, so the same column border is
    // tried in three kinds of row.
    const Case cases[] = {
        {"a column border in the title", ColumnBorder(2, 0), true},
        {"the same border in the filter row", ColumnBorder(2, 1), false},
        {"the same border among the data", ColumnBorder(2, data + 1), false},
        {"a row border in the indicator", RowBorder(0, data + 1), true},
        {"a row border over a frozen column", RowBorder(1, data + 1), false},
        {"the middle of a title", TPoint{grid->CalcCellRect(2, 0).Left + 20, 5}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(grid->HitTestSizing(c.at.X, c.at.Y), c.sizes) << c.what;
}

TEST_F(GridSizingTest, TheCursorShowsSizingAndSelecting) {
    Open(10, 5);
    grid->SetOptions(grid->Options() + TDBGridOptions{dgMultiSelect});
    const Integer data = grid->TopDataOffset();
    EXPECT_EQ(CursorAt(ColumnBorder(2, 0)), Screen->Cursors(crHSplit)) << "a column border in the title";
    const TRect title = grid->CalcCellRect(2, 0);
    // The two points differ only in height. Three pixels above the title's bottom selects the
    // column, two pixels below its top does not, and both are 20 pixels from the left edge, away
    // from the sizing border.
    EXPECT_EQ(CursorAt(TPoint{title.Left + 20, title.Bottom - 3}), DBGridEhColSelectCursor())
        << "the foot of a title selects its column";
    EXPECT_NE(CursorAt(TPoint{title.Left + 20, title.Top + 2}), DBGridEhColSelectCursor()) << "its top does not";
    const TRect indicator = grid->CalcCellRect(0, data + 2);
    EXPECT_EQ(CursorAt(TPoint{indicator.Left + 3, indicator.Top + 3}), DBGridEhRowSelectCursor());
    grid->SetOptions(grid->Options() - TDBGridOptions{dgMultiSelect});
    EXPECT_NE(CursorAt(TPoint{indicator.Left + 3, indicator.Top + 3}), DBGridEhRowSelectCursor())
        << "nothing to select without dgMultiSelect";
}

TEST_F(GridSizingTest, TheDesignerSizesOnlyColumnsOfItsOwn) {
    Open(10, 5);
    const TPoint border = ColumnBorder(2, 0);
    // The message carries client coordinates packed as in a mouse message, x in the low word and y
    // in the high word.
    const LPARAM at = MAKELPARAM(border.X, border.Y);
    // The first answer is meaningful only for default columns. They are built from the dataset's
    // fields, so there is no column of the grid's own whose width a designer could keep.
    ASSERT_EQ(grid->Columns()->State(), csDefault);
    EXPECT_EQ(grid->Perform(CM_DESIGNHITTEST, 0, at), 0) << "columns that follow the dataset's fields";
    grid->Columns()->SetState(csCustomized);
    EXPECT_EQ(grid->Perform(CM_DESIGNHITTEST, 0, at), 1);
    EXPECT_EQ(grid->Perform(CM_DESIGNHITTEST, 0, MAKELPARAM(border.X - 30, border.Y)), 0) << "not on a border";
}

// During a press the drag mode reads as manual and AutoDrag() tells that it was automatic. Both
// must be back afterwards, also when the application's handler throws, or the next press would
// find the grid in manual mode.
TEST_F(GridSizingTest, AnAutomaticDragPressRunsManualAndComesBackEvenWhenItRaises) {
    Open(10, 5);
    grid->SetDragMode(dmAutomatic);
    TDragMode seen = dmAutomatic;
    bool autoDrag = false;
    bool raise = false;
    // The handler runs in the middle of the press, the one moment when the temporary state can be
    // seen. The checks after the press see the restored one.
    grid->SetOnMouseDown([&](TObject*, TMouseButton, TShiftState, Integer, Integer) {
        seen = grid->DragMode();
        autoDrag = grid->AutoDrag();
        if (raise) throw Exception(u"handler failed");
    });
    const TRect cell = grid->CalcCellRect(2, grid->TopDataOffset() + 1);
    const LPARAM at = MAKELPARAM(cell.Left + 5, cell.Top + 3);
    SendMessage(grid->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessage(grid->Handle(), WM_LBUTTONUP, 0, at);
    EXPECT_EQ(seen, dmManual);
    EXPECT_TRUE(autoDrag);
    EXPECT_EQ(grid->DragMode(), dmAutomatic);
    EXPECT_FALSE(grid->AutoDrag());
    raise = true;
    // Perform() hands the message to the control directly, so the exception can travel back to
    // EXPECT_THROW instead of having to cross the system's message dispatch.
    EXPECT_THROW(grid->Perform(WM_LBUTTONDBLCLK, MK_LBUTTON, at), Exception);
    EXPECT_EQ(grid->DragMode(), dmAutomatic) << "restored although the press raised";
    EXPECT_FALSE(grid->AutoDrag());
    // No button release follows the double click, so a mouse capture taken by the press is given
    // up here.
    ReleaseCapture();
}

TEST_F(GridSizingTest, AChildsCommandIsReflectedToIt) {
    Open(10, 5);
    auto* button = new TButton(form);
    button->SetBounds(5, 5, 40, 20);
    // The grid is the button's parent window, which makes it the receiver of the button's
    // WM_COMMAND notifications.
    button->SetParent(grid);
    Integer clicks = 0;
    button->SetOnClick([&](TObject*) { ++clicks; });
    // The high word carries the notification and the last parameter the button's handle. OnClick
    // fires only if the grid passes the message back to the child with that handle.
    SendMessage(grid->Handle(), WM_COMMAND, MAKEWPARAM(0, BN_CLICKED), reinterpret_cast<LPARAM>(button->Handle()));
    EXPECT_EQ(clicks, 1);
}

}  // namespace
