// Searching the grid for a text: the library's cell-by-cell search (matching, case,
// format, direction, Esc, columns out of view or hidden), the dataset-features
// registry and the centre's choice, and the find dialog driven by clicks and keys.
#include "grid/DBGridEhFindDlgs.h"

#include "platform/win/Input.h"
#include "platform/win/Messages.h"
#include "tests/grid/DBGridEhGridFixture.h"

namespace {

// Tests here share one grid over one table. OpenRows fills the table and connects the grid, so it
// has to run before a search or before the dialog is opened. Locate drives the library search and
// OpenDialog with Click drives the dialog.
class FindTest : public DBGridEhGridFixture {
protected:
    // The dialog belongs to the process and not to the form, so it is deleted here; otherwise its
    // kept texts and its last search would reach the next test.
    void TearDown() override {
        delete DBGridEhFindDlg();
        DBGridEhGridFixture::TearDown();
    }
    // ID, NAME, AMOUNT rows; the first current.
    void OpenRows(std::initializer_list<std::pair<const Char*, Double>> Rows) {
        table->Open();
        // The ID is raised before use, so records are numbered from 1 in list order, which leaves
        // 0 free to mean "not found" in the case tables.
        Integer id = 0;
        for (auto [name, amount] : Rows) table->AppendRecord({++id, String(name), amount});
        table->First();
        grid->SetDataSource(source);
        // The link gets as many buffers as there are rows, five for kFindRows, before the layout
        // is worked out again.
        grid->DataLink()->SetBufferCount(static_cast<Integer>(Rows.size()));
        grid->LayoutChanged();
    }
    // Goes straight to LocateTextInGridEh; the registry and centre tests further down call
    // grid->LocateText instead. The defaults search all records for the text in any part of the
    // field.
    bool Locate(const String& FieldName, const String& Text, TLocateTextOptionsEh Options,
                TLocateTextDirectionEh Direction = ltdAllEh, TLocateTextMatchingEh Matching = ltmAnyPartEh) {
        return LocateTextInGridEh(grid, FieldName, Text, Options, Direction, Matching, lttInAllNodesEh);
    }
    // Aims at the middle of the control: for the Find button, 82 by 23 pixels, that is the client
    // point (41, 11). Press and release are injected, and their effect can be checked only once
    // ProcessMessages has handled them.
    void Click(TControl* Control) {
        const TPoint at = Control->ClientToScreen(TPoint{Control->Width() / 2, Control->Height() / 2});
        InjectMouseButton(VK_LBUTTON, true, at);
        InjectMouseButton(VK_LBUTTON, false, at);
        Application->ProcessMessages();
    }
    // The last argument asks for a modeless dialog, so the call returns while the dialog is still
    // open and the test can go on to click it.
    TDBGridEhFindDlg* OpenDialog(const String& Text) {
        ShowFindDialogEh(grid, Text, String(), {}, false);
        Application->ProcessMessages();
        return DBGridEhFindDlg();
    }
};

// The names differ just enough to tell the matchings apart: records 1 and 2 begin alike but for
// case, record 4 has ABC after another letter, and "three" occurs in record 3 alone.
const std::initializer_list<std::pair<const Char*, Double>> kFindRows = {
    {u"ABC", 1234.5}, {u"abcd", 2}, {u"Row three", 3}, {u"xABC", 4}, {u"last one", 5}};

// --- the library's search -------------------------------------------------------------------

TEST_F(FindTest, WholeFieldAgainstCaseAndTheOtherMatchings) {
    OpenRows(kFindRows);
    struct Case {
        const Char* text;
        TLocateTextMatchingEh matching;
        bool caseInsensitive;
        Integer found;  // record number, 0 for none
    };
    // Examples: "BC" with case kept stops at "ABC", record 1, while "bc" passes it and stops at
    // "abcd", record 2. "BC" begins no name, and "abcde" is longer than the "abcd" it would have
    // to begin.
    const Case cases[] = {
        {u"abc", ltmWholeEh, true, 1},     {u"abc", ltmWholeEh, false, 0},  {u"ABC", ltmWholeEh, false, 1},
        {u"abcd", ltmWholeEh, false, 2},   {u"BC", ltmAnyPartEh, false, 1}, {u"bc", ltmAnyPartEh, false, 2},
        {u"three", ltmAnyPartEh, true, 3}, {u"ab", ltmFromBegingEh, true, 1}, {u"ab", ltmFromBegingEh, false, 2},
        {u"BC", ltmFromBegingEh, true, 0}, {u"abcde", ltmFromBegingEh, true, 0},
    };
    for (const Case& c : cases) {
        // Each case starts on the last record, which none of the cases expects as its match, so
        // staying on 5 means that no match moved the grid.
        GoTo(5);
        TLocateTextOptionsEh options;
        if (c.caseInsensitive) options.Include(ltoCaseInsensitiveEh);
        const bool found = Locate(u"NAME", c.text, options, ltdAllEh, c.matching);
        EXPECT_EQ(found ? CurrentNumber() : 0, c.found) << StringToUtf8(c.text) << " " << c.matching;
        if (!found) { EXPECT_EQ(CurrentNumber(), 5) << "no match stays put"; }
    }
}

TEST_F(FindTest, MatchFormatChoosesBetweenShownAndStoredText) {
    OpenRows(kFindRows);
    // This format turns the stored 1234.5 into 1,234.50, so the shown and the stored text differ
    // and each whole-field search can match just one of them.
    static_cast<TFloatField*>(table->FieldByName(u"AMOUNT"))->SetDisplayFormat(u"#,##0.00");
    const TLocateTextOptionsEh shown{ltoMatchFormatEh};
    EXPECT_TRUE(Locate(u"AMOUNT", u"1,234.50", shown, ltdAllEh, ltmWholeEh));
    EXPECT_FALSE(Locate(u"AMOUNT", u"1234.5", shown, ltdAllEh, ltmWholeEh));
    EXPECT_TRUE(Locate(u"AMOUNT", u"1234.5", {}, ltdAllEh, ltmWholeEh)) << "the stored text";
    EXPECT_EQ(CurrentNumber(), 1);
    // The column's own format is what the grid shows, so it is what a formatted search reads.
    grid->Columns()->Items(2)->SetDisplayFormat(u"0.0 EUR");
    EXPECT_TRUE(Locate(u"AMOUNT", u"1234.5 EUR", shown, ltdAllEh, ltmWholeEh));
    // The cell now reads "1234.5 EUR", so the text made by the field's format no longer matches
    // although that format is still set.
    EXPECT_FALSE(Locate(u"AMOUNT", u"1,234.50", shown, ltdAllEh, ltmWholeEh));
}

// All four names are equal, so the start and the direction alone decide the result. Down from 2
// gives 3 and up from 3 gives 2: the current record itself is skipped. A search of all records
// ignores the position and gives 1.
TEST_F(FindTest, DirectionsStepFromTheCurrentCell) {
    OpenRows({{u"row", 1}, {u"row", 2}, {u"row", 3}, {u"row", 4}});
    GoTo(2);
    EXPECT_TRUE(Locate(u"NAME", u"row", {}, ltdDownEh));
    EXPECT_EQ(CurrentNumber(), 3);
    EXPECT_TRUE(Locate(u"NAME", u"row", {}, ltdUpEh));
    EXPECT_EQ(CurrentNumber(), 2);
    EXPECT_TRUE(Locate(u"NAME", u"row", {}, ltdAllEh));
    EXPECT_EQ(CurrentNumber(), 1) << "all starts at the first record";
    EXPECT_FALSE(Locate(u"NAME", u"row", {}, ltdUpEh)) << "nothing before the first";
    EXPECT_EQ(CurrentNumber(), 1);
}

TEST_F(FindTest, AQueuedEscapeStopsTheSearch) {
    OpenRows(kFindRows);
    // The key is posted and not sent, so it waits in the queue until the search looks for it.
    PostMessage(grid->Handle(), WM_KEYDOWN, VK_ESCAPE, 0);
    // "last" is found in record 5 only, so there are records to pass before the match, and the
    // waiting Esc has to end the search before it gets there.
    EXPECT_FALSE(Locate(u"NAME", u"last", {ltoStopOnEscape}));
    EXPECT_EQ(CurrentNumber(), 1) << "back where it was";
    EXPECT_TRUE(Locate(u"NAME", u"last", {})) << "without the option Esc is not looked at";
    MSG m{};
    // PM_REMOVE takes the key out at last. That it is still there after two searches shows that
    // neither of them removed it.
    EXPECT_TRUE(PeekMessage(&m, grid->Handle(), WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE)) << "the key was only peeked at";
}

TEST_F(FindTest, AHiddenStartColumnStartsAtTheFirstVisibleOne) {
    OpenRows(kFindRows);
    grid->Columns()->Items(0)->SetVisible(false);  // ID
    GoTo(2);
    // The search is told to start in ID, which is hidden, and "three" stands only in NAME. It can
    // be found because ltoAllFieldsEh lets the search go on to the other columns.
    EXPECT_TRUE(Locate(u"ID", u"three", {ltoAllFieldsEh, ltoCaseInsensitiveEh}, ltdDownEh));
    EXPECT_EQ(CurrentNumber(), 3);
    try {
        // An unknown field name must raise an error and not just return false; the next line is
        // reached only if it did not.
        Locate(u"NOPE", u"x", {});
        ADD_FAILURE() << "no error";
    } catch (const EInvalidGridOperationEh& e) {
        EXPECT_EQ(e.Message(), u"Field name 'NOPE' not found");
    }
}

// A search in one named column reads that column's texts even when the grid hides it; the
// visible column that holds its place is not searched instead.
TEST_F(FindTest, ASearchInAHiddenColumnReadsThatColumn) {
    // In each case the hidden column holds the text, and the last case looks for one that no row
    // has. Whole-field matching keeps "4" from matching inside a longer text such as 1234.5.
    OpenRows(kFindRows);
    struct Case {
        Integer hidden;
        const Char* field;
        const Char* text;
        TLocateTextDirectionEh direction;
        Integer found;  // record number, 0 for none
    } cases[] = {
        {0, u"ID", u"4", ltdAllEh, 4},         {0, u"ID", u"4", ltdDownEh, 4},
        {1, u"NAME", u"last one", ltdAllEh, 5},   {2, u"AMOUNT", u"1234.5", ltdAllEh, 1},
        {2, u"AMOUNT", u"1234.5", ltdUpEh, 1}, {1, u"NAME", u"row2", ltdAllEh, 0},
    };
    for (const Case& c : cases) {
        // Sets all three columns anew, so exactly one is hidden in each case and the column hidden
        // by the case before is shown again.
        for (Integer i = 0; i < 3; ++i) grid->Columns()->Items(i)->SetVisible(i != c.hidden);
        // An upward search needs records above it, so it starts at 5 to reach the match in record
        // 1. The others start at 2, from where the downward case finds ID 4.
        GoTo(c.direction == ltdUpEh ? 5 : 2);
        const Integer before = CurrentNumber();
        const bool found = Locate(c.field, c.text, {ltoCaseInsensitiveEh}, c.direction, ltmWholeEh);
        EXPECT_EQ(found ? CurrentNumber() : 0, c.found) << StringToUtf8(c.field) << " " << StringToUtf8(c.text);
        if (!found) EXPECT_EQ(CurrentNumber(), before);
        // Searching a hidden column must not leave that column selected, even though the match was
        // found there.
        EXPECT_TRUE(grid->Columns()->Items(grid->SelectedIndex())->Visible()) << "the current column is shown";
    }
}

TEST_F(FindTest, AllColumnsCoverColumnsScrolledOutOfView) {
    // The columns are added by hand, in another order than the fields, so that their widths can be
    // set before the rows are opened.
    for (const Char* name : {u"NAME", u"ID", u"AMOUNT"}) {
        TColumnEh* column = grid->Columns()->Add();
        column->SetFieldName(name);
        column->SetWidth(200);
    }
    // Three columns of 200 need 600 pixels and the grid is 260 wide, so they cannot all be in
    // view.
    grid->SetBounds(0, 0, 260, 200);
    OpenRows(kFindRows);
    ASSERT_LT(grid->VisibleColCount(), grid->VisibleColumns()->Count()) << "a column lies out of view";
    // Starting from the first column makes the final index of 2 proof that the search itself moved
    // the selection to AMOUNT.
    grid->SetSelectedIndex(0);
    EXPECT_TRUE(Locate(String(), u"1234.5", {ltoAllFieldsEh}, ltdAllEh, ltmWholeEh));
    EXPECT_EQ(CurrentNumber(), 1) << "found in the AMOUNT column";
    EXPECT_EQ(grid->SelectedIndex(), 2);
}

TEST_F(FindTest, AMatchSelectsItsColumnWhateverTheCase) {
    OpenRows(kFindRows);
    for (TLocateTextOptionsEh options : {TLocateTextOptionsEh{ltoAllFieldsEh},
                                         TLocateTextOptionsEh{ltoAllFieldsEh, ltoCaseInsensitiveEh}}) {
        // The first pass leaves column 1 selected; without going back to 0 the second pass would
        // succeed even if the search selected no column.
        grid->SetSelectedIndex(0);
        EXPECT_TRUE(Locate(String(), u"three", options, ltdAllEh)) << options.Contains(ltoCaseInsensitiveEh);
        EXPECT_EQ(grid->SelectedIndex(), 1);
    }
}

TEST_F(FindTest, AClosedDatasetFindsNothing) {
    OpenRows(kFindRows);
    // The grid stays connected to the table after it closes, so the search meets a dataset without
    // open records and has to answer false, though "ABC" was in the first row.
    table->Close();
    EXPECT_FALSE(Locate(u"NAME", u"ABC", {}));
}

// --- the registry and the centre ------------------------------------------------------------

class TCountingFeaturesEh : public TDatasetFeaturesEh {
public:
    using TDatasetFeaturesEh::TDatasetFeaturesEh;
    // Notes the text and reports a match without searching. A true result for "zzz", which no row
    // holds, therefore shows that the call came through the registry.
    bool LocateText(TCustomDBGridEh*, const String&, const String& Text, TLocateTextOptionsEh,
                    TLocateTextDirectionEh, TLocateTextMatchingEh, TLocateTextTreeFindRangeEh) override {
        texts.push_back(Text);
        return true;
    }
    std::vector<String> texts;
};

TEST_F(FindTest, TheNearestRegisteredClassServesTheSearch) {
    OpenRows(kFindRows);
    EXPECT_EQ(FindDatasetFeatures(table), nullptr) << "nothing is registered";
    // Three entries compete: one for an ancestor class and two for the table's own class, whose
    // names differ only in case. The lower-case one is registered before its twin and is expected
    // to win.
    auto base = std::make_unique<TCountingFeaturesEh>(u"TDataSet");
    auto own = std::make_unique<TCountingFeaturesEh>(u"tvirtualtable");
    auto twin = std::make_unique<TCountingFeaturesEh>(u"TVirtualTable");
    // Plain pointers are taken before the unique_ptrs are moved into the registry, since
    // afterwards the local owners are empty and could not be compared with what
    // FindDatasetFeatures returns.
    TCountingFeaturesEh* basePtr = base.get();
    TCountingFeaturesEh* ownPtr = own.get();
    RegisterDatasetFeaturesEh(std::move(base));
    EXPECT_EQ(FindDatasetFeatures(table), basePtr) << "an ancestor's entry serves descendants";
    RegisterDatasetFeaturesEh(std::move(own));
    RegisterDatasetFeaturesEh(std::move(twin));
    EXPECT_EQ(FindDatasetFeatures(table), ownPtr) << "the nearest class, the first of equals, any case";

    EXPECT_TRUE(grid->LocateText(u"NAME", u"zzz", {}, ltdAllEh, ltmAnyPartEh, lttInAllNodesEh));
    EXPECT_EQ(ownPtr->texts, std::vector<String>{u"zzz"});
    // The noted texts are checked before this, and ownPtr is not read again after it leaves the
    // registry. The twin and the ancestor's entry remain, so a lookup still finds one.
    UnregisterDatasetFeaturesEh(ownPtr);
    EXPECT_NE(FindDatasetFeatures(table), nullptr);
    // Empties the registry for the tests that follow too, as this one relies on finding nothing
    // registered at its start.
    ClearDatasetFeaturesEh();
    EXPECT_EQ(FindDatasetFeatures(table), nullptr);
    EXPECT_FALSE(grid->LocateText(u"NAME", u"zzz", {}, ltdAllEh, ltmAnyPartEh, lttInAllNodesEh));
}

TEST_F(FindTest, TheCentresEventComesFirstAndTheHourGlassShowsMeanwhile) {
    OpenRows(kFindRows);
    TDBGridEhCenter center;
    grid->SetCenter(&center);
    Screen->SetCursor(crDefault);
    TCursor during = crDefault;
    // Starts with a value other than the one passed below, so ltdDownEh can only have come through
    // the event. The cursor variable starts at crDefault for the same reason.
    TLocateTextDirectionEh direction = ltdUpEh;
    center.SetOnLocateText([&](TObject*, const String&, const String&, TLocateTextOptionsEh,
                               TLocateTextDirectionEh Direction, TLocateTextMatchingEh, TLocateTextTreeFindRangeEh) {
        during = Screen->Cursor();
        direction = Direction;
        return false;
    });
    // The handler's false is the result expected here, although "xABC" in record 4 lies further
    // down and contains the text.
    EXPECT_FALSE(grid->LocateText(u"NAME", u"ABC", {}, ltdDownEh, ltmAnyPartEh, lttInAllNodesEh));
    EXPECT_EQ(during, crHourGlass);
    EXPECT_EQ(direction, ltdDownEh);
    EXPECT_EQ(Screen->Cursor(), crDefault);
    // The centre is a local object and the grid lives on until TearDown, so the grid must let go
    // of it before this function ends.
    grid->SetCenter(nullptr);
}

// --- the dialog -----------------------------------------------------------------------------

TEST_F(FindTest, TheDialogIsLaidOutAsDesigned) {
    OpenRows(kFindRows);
    TDBGridEhFindDlg* dialog = OpenDialog(u"row");
    EXPECT_EQ(dialog->Caption(), u"Find text");
    EXPECT_EQ(dialog->ClientWidth(), 505);
    EXPECT_EQ(dialog->ClientHeight(), dialog->dbcTreeFindRange->Top()) << "no tree: the tree range is cut off";
    EXPECT_FALSE(dialog->dbcTreeFindRange->Visible());
    EXPECT_EQ(dialog->cbText->BoundsRect().TopLeft(), (TPoint{88, 9}));
    EXPECT_EQ(dialog->cbText->Width(), 316);
    // The text box ends at 88 + 316 = 404, nine pixels before the button, and the button ends ten
    // pixels before the client width of 505.
    EXPECT_EQ(dialog->bFind->BoundsRect(), (TRect{413, 9, 495, 32}));
    EXPECT_EQ(dialog->cbFindDirection->Text(), u"All");
    EXPECT_EQ(dialog->cbMatchinType->Text(), u"From any part of field");
    EXPECT_FALSE(dialog->cbCharCase->Checked());
    EXPECT_TRUE(dialog->cbUseFormat->Checked());
    EXPECT_EQ(dialog->cbFindIn->Items()->CommaText(), u"ID,NAME,AMOUNT,<All>");
    EXPECT_EQ(dialog->cbText->Text(), u"row");
}

// All the names contain both "row" and "ro", so the record reached depends only on where a search
// starts, not on which text is looked for.
TEST_F(FindTest, AllStartsAtTheFirstRecordFindNextGoesOnANewTextRestarts) {
    OpenRows({{u"row a", 1}, {u"row b", 2}, {u"row c", 3}, {u"row d", 4}});
    GoTo(3);
    grid->SetSelectedIndex(1);
    TDBGridEhFindDlg* dialog = OpenDialog(u"row");
    EXPECT_EQ(dialog->cbFindIn->Text(), u"NAME");
    Click(dialog->bFind);
    EXPECT_EQ(CurrentNumber(), 1);
    Click(dialog->bFind);
    EXPECT_EQ(CurrentNumber(), 2) << "find next continues downwards";
    Click(dialog->bFind);
    EXPECT_EQ(CurrentNumber(), 3);
    // The last search stopped at record 3. Going on from there would give 4, so landing on 1 shows
    // that the changed text counts as a new search.
    dialog->cbText->SetText(u"ro");
    Click(dialog->bFind);
    EXPECT_EQ(CurrentNumber(), 1) << "a new text starts from the first record again";
    EXPECT_GE(dialog->cbText->Items()->IndexOf(u"row"), 0) << "searched texts are kept";
}

TEST_F(FindTest, CtrlWithDownSearchesUp) {
    OpenRows({{u"row a", 1}, {u"row b", 2}, {u"row c", 3}, {u"row d", 4}});
    GoTo(3);
    grid->SetSelectedIndex(1);
    TDBGridEhFindDlg* dialog = OpenDialog(u"row");
    dialog->cbFindDirection->SetItemIndex(1);  // Down
    // Ctrl has to be down while the click is handled, and Click handles its messages before it
    // returns. It is released and the queue emptied before the next click, which would otherwise
    // search up again.
    InjectKey(VK_CONTROL, true);
    Click(dialog->bFind);
    InjectKey(VK_CONTROL, false);
    Application->ProcessMessages();
    EXPECT_EQ(CurrentNumber(), 2);
    Click(dialog->bFind);
    EXPECT_EQ(CurrentNumber(), 3) << "without Ctrl it searches down";
}

TEST_F(FindTest, EnterFindsAndEscapeClosesAModelessDialog) {
    OpenRows(kFindRows);
    // The match, record 3, lies above the current one, so Enter can reach it only because a first
    // search in direction All starts from the top.
    GoTo(4);
    grid->SetSelectedIndex(1);
    TDBGridEhFindDlg* dialog = OpenDialog(u"three");
    InjectKeyStroke(VK_RETURN);
    Application->ProcessMessages();
    EXPECT_EQ(CurrentNumber(), 3);
    EXPECT_FALSE(dialog->IsFirstTry());
    InjectKeyStroke(VK_ESCAPE);
    Application->ProcessMessages();
    EXPECT_FALSE(dialog->Visible());
}

TEST_F(FindTest, ASelectedColumnNotListedPicksAll) {
    OpenRows(kFindRows);
    grid->SetSelectedIndex(2);
    grid->BeginLayout();  // hidden, and the grid not yet moved off it
    grid->Columns()->Items(2)->SetVisible(false);
    // The test depends on the selection still being on the hidden column when the dialog opens; if
    // the grid had moved already, there would be nothing to check.
    ASSERT_EQ(grid->SelectedIndex(), 2);
    TDBGridEhFindDlg* dialog = OpenDialog(u"4");
    grid->EndLayout();
    EXPECT_EQ(dialog->cbFindIn->Text(), u"<All>");
    EXPECT_EQ(dialog->FindColumnsList()->Count(), 2);
    // With AMOUNT hidden the entries are ID, NAME and <All>, so index 1 is NAME and the list of
    // columns to search shrinks from two to that one.
    dialog->cbFindIn->SetItemIndex(1);
    EXPECT_EQ(dialog->FindColumnsList()->Count(), 1);
    EXPECT_EQ(dialog->FindColumnsList()->Items(0), grid->Columns()->Items(1));
}

TEST_F(FindTest, TheCentreOpensTheDialogModallyAndEscapeCancelsIt) {
    OpenRows(kFindRows);
    // The dialog has to exist before the modal call, so that the handler below can be attached to
    // it.
    ShowFindDialogEh(grid, u"ABC", String(), {}, false);  // made once, kept between uses
    TDBGridEhFindDlg* dialog = DBGridEhFindDlg();
    dialog->Close();
    Application->ProcessMessages();
    bool activated = false;
    // The modal call returns only when the dialog closes, so Esc has to come from inside it.
    // Without this handler the test would wait for ever.
    dialog->SetOnActivate([&](TObject*) {
        activated = true;
        InjectKeyStroke(VK_ESCAPE);
    });
    DBGridEhDefaultCenter()->ShowFindDialog(grid, u"abcd", true, String());
    EXPECT_TRUE(activated);
    EXPECT_EQ(DBGridEhFindDlg(), dialog) << "one dialog for the process";
    EXPECT_EQ(dialog->ModalResult(), mrCancel);
    EXPECT_FALSE(dialog->Visible());
    EXPECT_EQ(dialog->cbText->Text(), u"abcd");
}

TEST_F(FindTest, TheDialogForgetsAFreedGrid) {
    OpenRows(kFindRows);
    TDBGridEhFindDlg* dialog = OpenDialog(u"ABC");
    delete grid;
    // The fixture's pointer is cleared along with the grid, so that later code does not use the
    // freed object.
    grid = nullptr;
    EXPECT_EQ(dialog->Grid(), nullptr);
    Click(dialog->bFind);  // nothing to search, nothing read
    EXPECT_EQ(dialog->FindColumnsList()->Count(), 0);
}

// The dialog outlives grids: after it was used, a freed grid's form or a rebuilt set of
// columns leaves it holding columns that no longer exist, and it must not read them.
TEST_F(FindTest, AUsedDialogOutlivesTheGridsForm) {
    OpenRows(kFindRows);
    grid->SetSelectedIndex(1);
    TDBGridEhFindDlg* dialog = OpenDialog(u"x");
    dialog->Close();
    Application->ProcessMessages();
    // Runs when Ctrl+F opens the dialog again: it types a letter, searches and closes. The first
    // name with an r in either case is "Row three", hence record 3 below.
    dialog->SetOnActivate([&](TObject*) {
        InjectKeyStroke('R');
        InjectKeyStroke(VK_RETURN);
        InjectKeyStroke(VK_ESCAPE);
    });
    // The grid needs the focus for Ctrl+F to reach it.
    grid->SetFocus();
    Application->ProcessMessages();
    InjectKeyWithModifiers('F', {VK_CONTROL});
    Application->ProcessMessages();
    EXPECT_EQ(CurrentNumber(), 3) << "the search ran";
    EXPECT_FALSE(dialog->Visible());
    dialog->SetOnActivate(nullptr);
    // Freeing the form takes the grid with it, while the dialog stays and must have dropped both
    // the grid and its columns by the next checks.
    form->Free();
    form = nullptr;
    EXPECT_EQ(dialog->Grid(), nullptr);
    EXPECT_EQ(dialog->FindColumnsList()->Count(), 0);
}

TEST_F(FindTest, FindNextAfterTheColumnsWereRebuiltSearchesTheNewColumns) {
    struct Case {
        const char* what;
        Integer chosen;  // the "Find in" entry, -1 for <All>
        Integer found;
    };
    const Case cases[] = {{"one column", 1, 4}, {"all columns", -1, 4}};
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The second case needs a new form and a new dialog, so the fixture is taken down and set
        // up by hand. The first case already has the one made by the test framework.
        if (!first) TearDown(), SetUp();
        first = false;
        OpenRows(kFindRows);
        grid->SetSelectedIndex(1);
        TDBGridEhFindDlg* dialog = OpenDialog(u"xABC");
        // The <All> entry is the last one, index 3 of four here. The other case keeps the entry
        // chosen from the selected column, NAME.
        if (c.chosen < 0) dialog->cbFindIn->SetItemIndex(dialog->cbFindIn->Items()->Count() - 1);
        grid->Columns()->RebuildColumns();
        Click(dialog->bFind);
        EXPECT_EQ(CurrentNumber(), c.found);
        for (Integer i = 0; i < dialog->FindColumnsList()->Count(); ++i) {
            bool live = false;
            // Only the addresses are compared; a column left over from before the rebuild would
            // show up as not live without being read.
            for (Integer k = 0; k < grid->Columns()->Count(); ++k)
                live = live || grid->Columns()->Items(k) == dialog->FindColumnsList()->Items(i);
            EXPECT_TRUE(live) << "only the grid's present columns";
        }
    }
}

}  // namespace
