// The data grid unit's shared pieces: the selected-records list against a shown grid,
// field reading, the nested wait cursor, fonts, canvas mirroring, text measuring,
// storage sections, message discarding, the shared bitmap and the filter-row editor.
#include "tests/grid/DBGridEhGridFixture.h"

#include "platform/win/DrawText.h"
#include "platform/win/Gdi.h"
#include "platform/win/Messages.h"
#include "platform/win/Paint.h"

namespace {

// --- selected records -----------------------------------------------------------------------

class SelectedRowsTest : public DBGridEhGridFixture {
protected:
    // Multiple selection is switched on for every test here, and each selection event adds to the
    // counter that the tests compare.
    void SetUp() override {
        DBGridEhGridFixture::SetUp();
        grid->SetOptions(grid->Options() + TDBGridOptions{dgMultiSelect});
        grid->SetOnSelectionChanged([this](TObject*) { ++changes; });
    }
    // SetCurrentRowSelected acts on the current record, so the wanted one is made current first.
    // The table is left on it afterwards.
    void Select(Integer Number, bool Value) {
        GoTo(Number);
        grid->SelectedRows()->SetCurrentRowSelected(Value);
    }
    // Counts selection events since it was last set to 0. Tests reset it just before the step they
    // measure, so that their own preparation is not counted.
    int changes = 0;
};

TEST_F(SelectedRowsTest, SelectingTurnsTheSelectionIntoRecordsAndTheLastDeselectIntoNone) {
    Open(10, 5);
    // Builds a rectangle over two columns and two records, so there is a selection of another kind
    // for the first selected record to replace.
    grid->Selection()->Rect()->Select(0, BookmarkOf(1), false);
    grid->Selection()->Rect()->Select(1, BookmarkOf(2), true);
    ASSERT_EQ(grid->Selection()->SelectionType(), gstRectangle);

    changes = 0;
    Select(3, true);
    EXPECT_EQ(grid->Selection()->SelectionType(), gstRecordBookmarks) << "a record replaces the rectangle";
    // A column of -1 shows that the rectangle's anchor was dropped, not merely hidden behind the
    // new selection type.
    EXPECT_EQ(grid->Selection()->Rect()->Anchor().Col, -1);
    EXPECT_GE(changes, 1);
    Select(5, true);
    EXPECT_EQ(grid->SelectedRows()->Count(), 2);

    changes = 0;
    Select(3, false);
    // Record 5 is still selected, so the selection keeps its type; only removing the last record
    // turns it into none.
    EXPECT_EQ(grid->Selection()->SelectionType(), gstRecordBookmarks);
    Select(5, false);
    EXPECT_EQ(grid->Selection()->SelectionType(), gstNon);
    EXPECT_EQ(changes, 2) << "every removal is reported";

    Select(2, true);
    // Reset after the Select above, so the count that follows belongs to Clear alone.
    changes = 0;
    grid->SelectedRows()->Clear();
    EXPECT_EQ(grid->Selection()->SelectionType(), gstNon);
    EXPECT_GE(changes, 1) << "emptying is reported";
}

TEST_F(SelectedRowsTest, NothingIsSelectedAtTheAppendPosition) {
    Open(3, 3);
    // The new record has not been posted, so there is no stored record to keep in the list, and
    // the request to select it is ignored.
    table->Append();
    grid->SelectedRows()->SetCurrentRowSelected(true);
    EXPECT_EQ(grid->SelectedRows()->Count(), 0);
    EXPECT_EQ(grid->Selection()->SelectionType(), gstNon);
    table->Cancel();
}

TEST_F(SelectedRowsTest, SelectionToGridRectCoversTheShownSelectedRecords) {
    Open(100, 5);
    const Integer shown = grid->DataLink()->RecordCount();  // as many as the grid's window holds
    ASSERT_GE(shown, 5);
    // The cases below select records up to shown + 4, so the table must be longer than that.
    ASSERT_LT(shown + 4, 100);
    const Integer top = grid->TopDataOffset();
    const Integer lastCol = grid->ColCount() - 1;
    struct Case {
        std::vector<Integer> selected;
        TCellRectEh expected;
    };
    // The rectangle runs from the first to the last selected record on screen, across all columns,
    // so 2 and 4 give data rows 1 to 3 although 3 is not selected. Selected records out of view do
    // not widen it, and with none in view every coordinate is -1.
    const Case cases[] = {
        {{}, {-1, -1, -1, -1}},
        {{2, 4}, {0, top + 1, lastCol, top + 3}},
        {{1}, {0, top, lastCol, top}},
        {{shown, shown + 4}, {0, top + shown - 1, lastCol, top + shown - 1}},
        {{shown + 2, shown + 3}, {-1, -1, -1, -1}},
    };
    for (const Case& c : cases) {
        grid->SelectedRows()->Clear();
        for (Integer number : c.selected) Select(number, true);
        // Selecting records far down scrolls the grid. The expected rows count from record 1 in
        // the first data row, so the view has to come back to the top before measuring.
        GoTo(3);
        const Integer active = grid->DataLink()->ActiveRecord();
        EXPECT_EQ(grid->SelectedRows()->SelectionToGridRect(), c.expected) << c.selected.size();
        EXPECT_EQ(grid->DataLink()->ActiveRecord(), active) << "the link's active record comes back";
    }
    // With the table closed there are no rows to search, and the answer is the same empty
    // rectangle.
    table->Close();
    EXPECT_EQ(grid->SelectedRows()->SelectionToGridRect(), (TCellRectEh{-1, -1, -1, -1}));
}

// --- fields ---------------------------------------------------------------------------------

TEST(FieldAsIntegerDef, WholeNumbersInRangeElseTheDefault) {
    TVirtualTable table(nullptr);
    table.AddField(u"I", ftInteger);
    table.AddField(u"F", ftFloat);
    table.AddField(u"C", ftCurrency);
    table.AddField(u"B", ftBCD);
    table.AddField(u"L", ftLargeint);
    table.AddField(u"S", ftString, 10);
    table.Open();
    struct Case {
        const Char* field;
        Variant value;
        Integer expected;
    };
    // The default passed is -1, so it can be told from a real 0. 3e9 and 5000000000 do not fit a
    // 32-bit Integer and give the default, as does text, even "12". Null gives 0 for the integer
    // and float fields but the default for BCD.
    const Case cases[] = {
        {u"I", Variant(7), 7},         {u"I", Null(), 0},
        {u"F", Variant(42.0), 42},     {u"F", Variant(3e9), -1},
        {u"F", Null(), 0},             {u"C", Variant(12.0), 12},
        {u"C", Variant(-3e9), -1},     {u"B", Variant(5.0), 5},
        {u"B", Null(), -1},            {u"L", Variant(Int64(7)), 7},
        {u"L", Variant(Int64(5000000000)), -1}, {u"S", Variant(u"12"), -1},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh record that is cancelled afterwards, so no value carries over to
        // the next case.
        table.Append();
        table.FieldByName(c.field)->SetValue(c.value);
        EXPECT_EQ(FieldAsIntegerDef(table.FieldByName(c.field), -1), c.expected)
            << StringToUtf8(c.field) << " " << StringToUtf8(VarToStr(c.value));
        table.Cancel();
    }
}

TEST(AllFieldsCanModify, EveryFieldMustAllowIt) {
    TVirtualTable table(nullptr);
    table.AddField(u"A", ftInteger);
    table.AddField(u"B", ftInteger);
    table.Open();
    std::vector<TField*> both{table.FieldByName(u"A"), table.FieldByName(u"B")};
    // An empty list counts as modifiable, since it has no field that forbids it.
    EXPECT_TRUE(AllFieldsCanModify({}));
    EXPECT_TRUE(AllFieldsCanModify(both));
    // Only B is made read-only, so a single field is enough to turn the answer for the whole list.
    table.FieldByName(u"B")->SetReadOnly(true);
    EXPECT_FALSE(AllFieldsCanModify(both));
}

// --- the wait cursor, rectangles, sections --------------------------------------------------

TEST(WaitCursor, NestedPairsRestoreTheCursorFromBeforeTheFirst) {
    // A cursor unlike the default, so a restore to the saved one can be told from a plain reset.
    Screen->SetCursor(crCross);
    BeginWaitCursor();
    BeginWaitCursor();
    EndWaitCursor();
    EXPECT_EQ(Screen->Cursor(), crHourGlass) << "the inner end keeps the hour-glass";
    EndWaitCursor();
    EXPECT_EQ(Screen->Cursor(), crCross);
    // The cursor is changed again before the extra end. If that call restored the saved cursor
    // once more, crCross would come back and the check would fail.
    Screen->SetCursor(crArrow);
    EndWaitCursor();
    EXPECT_EQ(Screen->Cursor(), crArrow) << "an unmatched end changes nothing";
    // Screen is shared by the whole process, so the cursor is put back for the tests that follow.
    Screen->SetCursor(crDefault);
}

TEST(SwapRectExtent, TurnsAboutTheTopLeftCorner) {
    // The top left corner stays and the width and height change places: 100 by 30 at (10, 20)
    // becomes 30 by 100, so the right edge is 40 and the bottom 120. The last case does the same
    // with a negative left edge.
    const std::pair<TRect, TRect> cases[] = {
        {{10, 20, 110, 50}, {10, 20, 40, 120}},
        {{0, 0, 5, 5}, {0, 0, 5, 5}},
        {{-4, 3, 0, 4}, {-4, 3, -3, 7}},
    };
    for (auto [given, expected] : cases) {
        TRect r = given;
        SwapRectExtent(r);
        EXPECT_EQ(r, expected);
    }
}

// A form class of its own gives the section a class name that the test can predict.
class TSectionTestForm : public TForm {
    QV_CLASS(TSectionTestForm, TForm)
    using TForm::TForm;
};

// The form adds its class name with no dot after it, and the names of the owners below it are
// joined by dots. An owner chain that does not end in a form has only the names, as in
// Pane2.Grid3.
TEST(GridDefaultSection, OwnersUpToTheFormBehindItsClassName) {
    TSectionTestForm form(nullptr);
    // The components made with new belong to the form, the pane or loose, and are freed with their
    // owners.
    auto* pane = new TComponent(&form);
    pane->SetName(u"Pane1");
    auto* direct = new TComponent(&form);
    direct->SetName(u"Grid1");
    auto* nested = new TComponent(pane);
    nested->SetName(u"Grid2");
    TComponent loose(nullptr);
    loose.SetName(u"Pane2");
    auto* inLoose = new TComponent(&loose);
    inLoose->SetName(u"Grid3");

    EXPECT_EQ(GridDefaultSection(nullptr), u"");
    EXPECT_EQ(GridDefaultSection(&form), u"TSectionTestForm");
    EXPECT_EQ(GridDefaultSection(direct), u"TSectionTestFormGrid1");
    EXPECT_EQ(GridDefaultSection(nested), u"TSectionTestFormPane1.Grid2");
    EXPECT_EQ(GridDefaultSection(inLoose), u"Pane2.Grid3");
}

// --- fonts, canvas and text -----------------------------------------------------------------

TEST(FontData, RestoreSetsOnlyWhatDiffers) {
    TFont font;
    font.SetName(u"Liberation Sans");
    font.SetHeight(-12);
    font.SetColor(clRed);
    font.SetStyle(TFontStyles{fsBold});
    TFontDataEh saved;
    SaveFontData(&font, saved);
    int changes = 0;
    // Attached after the font is set up and saved, so only later changes are counted.
    font.SetOnChange([&changes](TObject*) { ++changes; });

    RestoreFontData(saved, &font);
    EXPECT_EQ(changes, 0) << "an unchanged font hears nothing";
    font.SetName(u"Liberation Serif");
    font.SetColor(clBlue);
    // The two setters above have already been counted; clearing the counter leaves only what the
    // restore does.
    changes = 0;
    RestoreFontData(saved, &font);
    // Name and colour differ and are each written once. Height and style already match, so they
    // cause no notification.
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(font.Name(), u"Liberation Sans");
    EXPECT_EQ(font.Color(), clRed);
    EXPECT_EQ(font.Height(), -12);
    EXPECT_EQ(font.Style(), TFontStyles{fsBold});
}

TEST(MirrorCanvas, MirroredDrawingLandsOnTheOtherSide) {
    TBitmap bitmap;
    bitmap.SetSize(20, 4);
    bitmap.Canvas()->Brush()->SetColor(clWhite);
    bitmap.Canvas()->FillRect(TRect{0, 0, 20, 4});
    // Mirrored over a width of 20, columns 0 to 2 land on 19 to 17. That is why 16 is the first
    // pixel still white.
    MirrorCanvas(bitmap.Canvas(), true, 20, 4);
    bitmap.Canvas()->Brush()->SetColor(clRed);
    bitmap.Canvas()->FillRect(TRect{0, 0, 3, 4});
    // Mirroring stays in force until it is switched off; without this, the blue column would land
    // at 19 instead of 0.
    MirrorCanvas(bitmap.Canvas(), false, 20, 4);
    bitmap.Canvas()->Brush()->SetColor(clBlue);
    bitmap.Canvas()->FillRect(TRect{0, 0, 1, 4});
    EXPECT_EQ(bitmap.Canvas()->Pixels(19, 1), clRed);
    EXPECT_EQ(bitmap.Canvas()->Pixels(17, 1), clRed);
    EXPECT_EQ(bitmap.Canvas()->Pixels(16, 1), clWhite);
    EXPECT_EQ(bitmap.Canvas()->Pixels(0, 1), clBlue) << "unmirrored again";
}

TEST(TextMeasuring, PrefixCharactersAreTextAndNarrowRectsAreExceeded) {
    TBitmap bitmap;
    bitmap.SetSize(10, 10);
    TCanvas* canvas = bitmap.Canvas();
    canvas->Font()->SetName(u"Liberation Sans");
    canvas->Font()->SetHeight(-12);
    EXPECT_GT(TextWidthNoPrefix(canvas, u"A&&b"), TextWidthNoPrefix(canvas, u"A&b"));
    const Integer width = TextWidthNoPrefix(canvas, u"Total amount");
    // The calls below write their measurements into h and w, and later rectangles are built from
    // h, so the order of the checks matters.
    Integer h = 0, w = 0;
    EXPECT_FALSE(TextExceedsRect(DT_LEFT, canvas, 4, h, w, false, TRect{0, 0, width + 6, 40}, u"Total amount", 0));
    EXPECT_EQ(w, width);
    // One pixel less than the rectangle that just fitted. With these arguments the text needs its
    // own width plus 6, so this pair marks the exact limit.
    EXPECT_TRUE(TextExceedsRect(DT_LEFT, canvas, 4, h, w, false, TRect{0, 0, width + 5, 40}, u"Total amount", 0));
    EXPECT_TRUE(TextExceedsRect(DT_LEFT, canvas, 4, h, w, true, TRect{0, 0, width / 2, h + 1}, u"Total amount", 0))
        << "wrapped into two lines, taller than the rectangle";
    EXPECT_FALSE(TextExceedsRect(DT_LEFT, canvas, 4, h, w, true, TRect{0, 0, width + 6, h - 1}, u"Total amount", 0));
}

// --- messages, bitmaps, input ---------------------------------------------------------------

TEST(DiscardPendingMessage, TakesOneMessageAndPutsAQuitBack) {
    TForm form(nullptr);
    const HWND window = form.Handle();
    constexpr UINT probe = WM_USER + 55;
    // The two messages differ only in wParam, which shows below that the older one was taken and
    // the newer one left in the queue.
    PostMessage(window, probe, 1, 0);
    PostMessage(window, probe, 2, 0);
    DiscardPendingMessage(window, probe);
    MSG m{};
    ASSERT_TRUE(PeekMessage(&m, window, probe, probe, PM_REMOVE));
    EXPECT_EQ(m.wParam, 2u);
    EXPECT_FALSE(PeekMessage(&m, window, probe, probe, PM_REMOVE));

    // A quit taken from the queue and lost would leave the message loop running. The code 7 is
    // checked to show that the exit code survives as well.
    PostQuitMessage(7);
    DiscardPendingMessage(nullptr, WM_QUIT);
    // This read also removes the quit, so it cannot end a message loop in a later test.
    ASSERT_TRUE(PeekMessage(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "the quit is posted again";
    EXPECT_EQ(m.wParam, 7u);
}

TEST(SharedGridBitmap, LivesFromTheFirstAcquireToTheLastRelease) {
    // The use count is shared by the whole process, so the test only makes sense if no earlier
    // user still holds the bitmap.
    ASSERT_EQ(SharedGridBitmap(), nullptr);
    TBitmap* first = AcquireSharedGridBitmap();
    EXPECT_EQ(AcquireSharedGridBitmap(), first);
    // Two acquires are outstanding, so the first release must leave the bitmap alive.
    ReleaseSharedGridBitmap();
    EXPECT_EQ(SharedGridBitmap(), first);
    ReleaseSharedGridBitmap();
    EXPECT_EQ(SharedGridBitmap(), nullptr);
    // A release with no users left has to be ignored. If the count went below zero, the next
    // acquire and release would no longer balance.
    ReleaseSharedGridBitmap();
    EXPECT_NE(AcquireSharedGridBitmap(), nullptr) << "an extra release did not upset the count";
    ReleaseSharedGridBitmap();
}

// Grids are the bitmap's users: it is there while any grid lives and goes with the last one.
// The drawing after the first grid is freed shows under ASan that the bitmap outlived it.
TEST(SharedGridBitmap, LivesWhileAnyGridDoes) {
    ASSERT_EQ(SharedGridBitmap(), nullptr);
    // Neither grid has an owner, so the test frees them itself and thereby chooses the order in
    // which they go.
    auto* first = new TDBGridEh(nullptr);
    TBitmap* bitmap = SharedGridBitmap();
    ASSERT_NE(bitmap, nullptr) << "the first grid makes the bitmap";
    auto* second = new TDBGridEh(nullptr);
    EXPECT_EQ(SharedGridBitmap(), bitmap) << "and the next shares it";
    first->Free();
    ASSERT_EQ(SharedGridBitmap(), bitmap) << "a grid still uses it";
    bitmap->SetWidth(8);
    bitmap->SetHeight(8);
    bitmap->Canvas()->Brush()->SetColor(clRed);
    bitmap->Canvas()->FillRect(TRect{0, 0, 8, 8});
    EXPECT_EQ(bitmap->Canvas()->Pixels(4, 4), clRed);
    second->Free();
    EXPECT_EQ(SharedGridBitmap(), nullptr) << "the last grid frees it";
}

TEST(CurrentShiftState, ReportsTheKeysHeldNow) {
    TForm form(nullptr);
    form.Show();
    // Injected keys reach the key state only when messages are processed, so each change is
    // followed by ProcessMessages before the state is read.
    InjectKey(VK_SHIFT, true);
    InjectKey(VK_CONTROL, true);
    Application->ProcessMessages();
    EXPECT_EQ(CurrentShiftState(), (TShiftState{ssShift, ssCtrl}));
    // The keys must be released again, or they would still count as held in later tests.
    InjectKey(VK_SHIFT, false);
    InjectKey(VK_CONTROL, false);
    Application->ProcessMessages();
    EXPECT_EQ(CurrentShiftState(), TShiftState{});
}

TEST_F(DBGridEhGridFixture, InvalidateGridRowCoversEveryColumnOfTheRow) {
    Open(5, 5);
    Application->ProcessMessages();
    // Pending painting is finished and the update region emptied first, so whatever GetUpdateRect
    // reports next comes from InvalidateGridRow alone.
    ValidateRect(grid->Handle(), nullptr);
    InvalidateGridRow(grid, grid->TopDataOffset() + 2);
    TRect update{};
    ASSERT_TRUE(GetUpdateRect(grid->Handle(), &update, FALSE));
    const TRect row = grid->CellRangeRect(0, grid->TopDataOffset() + 2, grid->ColCount() - 1,
                                          grid->TopDataOffset() + 2);
    EXPECT_LE(update.Left, row.Left);
    EXPECT_GE(update.Right, row.Right);
    EXPECT_EQ(update.Top, row.Top);
    // The invalid area may be one pixel taller than the row but no more, so neighbouring rows are
    // not repainted as a whole.
    EXPECT_LE(update.Bottom - update.Top, row.Bottom - row.Top + 1);
}

// --- the filter-row editor ------------------------------------------------------------------

TEST_F(DBGridEhGridFixture, FilterEditShowsValueAndTextAndEditsBelowTheCellLine) {
    // The plain combo box is the yardstick: both get the same bounds and parent, so any difference
    // between their editing rectangles comes from the filter editor.
    auto* plain = new TDBComboBoxEh(form);
    auto* editor = new TInplaceFilterEditEh(form);
    for (TDBComboBoxEh* combo : {plain, static_cast<TDBComboBoxEh*>(editor)}) {
        combo->SetBounds(10, 10, 120, 21);
        combo->SetParent(form);
    }
    editor->SetGrid(grid);
    EXPECT_EQ(editor->Grid(), grid);
    const TRect mine = editor->GetEditingRect();
    const TRect theirs = plain->GetEditingRect();
    // The editing area begins one pixel lower and ends at the same place, so it is one pixel
    // shorter, not shifted.
    EXPECT_EQ(mine.Top, theirs.Top + 1);
    EXPECT_EQ(mine.Bottom, theirs.Bottom);

    // Value and text are set apart from each other: the number 100 is stored while the editor
    // shows the whole expression, whose five characters SelectAll then covers.
    SetEditValueAndText(editor, Variant(100.0), u"> 100");
    EXPECT_EQ(editor->Text(), u"> 100");
    editor->SelectAll();
    EXPECT_EQ(editor->SelLength(), 5);
}

}  // namespace
