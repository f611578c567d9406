// The data grid over an in-memory table shaped like a result table: defaults,
// cell areas, layout nesting, column widths and moves, the editing gate, the
// field map, column binding, sort marking and the highlight colours.
#include "grid/DBGridEh.h"

#include "dataaccess/core/VirtualTable.h"
#include "grid/DropDownIntfEh.h"
#include "platform/rtl/Filer.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/ActnList.h"
#include "platform/ui/Forms.h"
#include "platform/ui/ImgList.h"
#include "platform/ui/Menus.h"
#include "platform/win/SysMetrics.h"
#include "platform/win/Timers.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Tests the grid on a form over a small in-memory table, with a subclass that exposes protected
// methods, counts layouts, fits and data writes, and can make a layout fail. The fixture builds
// form, table, source and grid; a test then calls OpenWithRows to attach data, usually Customize
// to replace the default columns, and reads the counters after resetting or noting them. Grid
// columns start with the indicator, so cell column 1 is Columns item 0. The default style, default
// centre and indicator menu are shared by the process, so tests that change them put them back.
class TTestDBGridEh : public TDBGridEh {
    QV_CLASS(TTestDBGridEh, TDBGridEh)
    explicit TTestDBGridEh(TComponent* AOwner) : TDBGridEh(AOwner) {}
    int layouts = 0;
    // Makes the next layouts throw after they have been counted, so a test can reach the clean-up
    // path of EndLayout.
    bool failLayout = false;
    // Stands in for the measured width of a sort number, which keeps the marker width checks
    // independent of fonts.
    Integer sortTextWidth = 6;
    int updates = 0;
    using TCustomDBGridEh::ColWidthsChanged;
    using TCustomDBGridEh::DoColumnMoved;
    using TCustomDBGridEh::EditorAcceptsKey;
    using TCustomDBGridEh::DoCellClick;
    using TCustomDBGridEh::DoColEnter;
    using TCustomDBGridEh::DoColExit;
    using TCustomDBGridEh::DoDrawColumnCell;
    using TCustomDBGridEh::DoDrawDataCell;
    using TCustomDBGridEh::DoEditButtonClick;
    // The link calls this method to have the grid write its data, and the body calls straight back
    // into the link. Only a guard in the link ends that circle; the counter then shows one write
    // per request.
    void UpdateData() override {
        ++updates;
        DataLink()->UpdateData();  // a post from inside the write asks again
    }
    Integer MeasureSortIndexText(const String&) override { return sortTextWidth; }
    int autoFits = 0;
    // Counts before passing on. Tests use a rise in this number as the sign that a column change
    // was reported to the grid.
    void AutoFitIfNeeded() override {
        ++autoFits;
        TDBGridEh::AutoFitIfNeeded();
    }

protected:
    void InternalLayout() override {
        ++layouts;
        // The counter goes up before the throw, so a failed layout counts as an attempt too.
        if (failLayout) throw Exception(u"layout failed");
        TDBGridEh::InternalLayout();
    }
};

class TRecordingPopupMenu : public TPopupMenu {
public:
    using TPopupMenu::TPopupMenu;
    int popups = 0;
    // Records the request and opens nothing, because a real menu would wait for input.
    void Popup(Integer, Integer) override { ++popups; }
};

class DBGridEhTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The clock is replaced before any window exists, so timers started while the form is
        // built already run on test time.
        UseTestClock(1000);
        form = new TForm(nullptr);
        form->SetBorderStyle(bsNone);
        form->SetBounds(0, 0, 600, 400);
        table = new TVirtualTable(form);
        table->AddField(u"ID", ftInteger);
        table->AddField(u"NAME", ftString, 20);
        table->AddField(u"NOTE", ftMemo);
        table->AddField(u"SECRET", ftString, 10);
        source = new TDataSource(form);
        source->SetDataSet(table);
        grid = new TTestDBGridEh(form);
        grid->SetBounds(0, 0, 500, 300);
        grid->SetParent(form);
        form->Show();
        // Handles the messages that showing the form has queued, so a test starts with them out of
        // the way.
        Application->ProcessMessages();
    }
    void TearDown() override {
        // The form owns the table, source and grid, so this one call frees them. It comes before
        // the window system is reset because the windows must still be able to close themselves.
        form->Free();
        ResetWindowSystem();
        UseSystemClock();
    }
    // Opens the table, fills it and attaches it last. SECRET is hidden before the grid sees the
    // dataset, so the default columns are built without it. Appending leaves the cursor on the
    // last record, and First brings it back to record 1.
    void OpenWithRows(int rows) {
        table->Open();
        table->FieldByName(u"SECRET")->SetVisible(false);
        for (int i = 1; i <= rows; ++i) table->AppendRecord({i, u"row" + IntToStr(i), Null(), u"s"});
        table->First();
        grid->SetDataSource(source);
    }
    // The first Add on a grid with default columns drops them and turns the collection into a
    // customized one. After OpenWithRows has given three default columns, adding two names
    // therefore leaves two columns, not five.
    void Customize(std::initializer_list<String> names) {
        for (const String& name : names) grid->Columns()->Add()->SetFieldName(name);
    }

    TForm* form = nullptr;
    TVirtualTable* table = nullptr;
    TDataSource* source = nullptr;
    TTestDBGridEh* grid = nullptr;
};

// Runs the action and returns the message of an Exception, or "no error" if it came through.
// Comparing strings this way also fails a test whose action did not throw at all.
std::string ErrorText(const std::function<void()>& action) {
    try {
        action();
    } catch (const Exception& e) {
        return StringToUtf8(e.Message());
    }
    return "no error";
}

TEST_F(DBGridEhTest, NewGridDefaults) {
    EXPECT_EQ(grid->Options(), (TDBGridOptions{dgEditing, dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines,
                                               dgTabs, dgConfirmDelete, dgCancelOnExit}));
    EXPECT_EQ(grid->OptionsEh(), (TDBGridEhOptions{dghFixed3D, dghHighlightFocus, dghClearSelection, dghDialogFind,
                                                   dghColumnResize, dghColumnMove}));
    EXPECT_EQ(grid->IndicatorOffset(), 1);
    EXPECT_EQ(grid->VTitleMargin(), 10);
    EXPECT_EQ(grid->Interlinear(), 4);
    EXPECT_EQ(grid->AllowedOperations(), (TDBGridEhAllowedOperations{alopInsertEh, alopUpdateEh, alopDeleteEh, alopAppendEh}));
    EXPECT_EQ(grid->FooterColor(), clWindow);
    EXPECT_EQ(grid->Style(), DBGridEhDefaultStyle());
    EXPECT_TRUE(DBGridEhDefaultStyle()->GridInChangeNotification(grid));
    EXPECT_TRUE(DBGridEhDefaultCenter()->GridInChangeNotification(grid));
    grid->SetColor(clYellow);
    // An unset row colour is looked up in Color when read, so it follows later changes. Setting
    // the odd colour must not fix the even one.
    EXPECT_EQ(grid->EvenRowColor(), clYellow) << "row colours read as Color until set";
    grid->SetOddRowColor(clRed);
    EXPECT_EQ(grid->OddRowColor(), clRed);
    EXPECT_EQ(grid->EvenRowColor(), clYellow);
}

TEST_F(DBGridEhTest, NoStyleMeansTheDefaultStyle) {
    TDBGridEhStyle* standard = DBGridEhDefaultStyle();
    {
        // The style lives in a block of its own so that it is destroyed while the grid still uses
        // it. Without the hand-over checked after the block, the grid would keep a pointer to a
        // dead object.
        TDBGridEhStyle own;
        grid->SetStyle(&own);
        EXPECT_EQ(grid->Style(), &own);
        // A grid is registered with one style at a time. Were it left on the old list, a change of
        // that style would still be reported to a grid that no longer uses it.
        EXPECT_FALSE(standard->GridInChangeNotification(grid));
        grid->SetStyle(nullptr);
        EXPECT_EQ(grid->Style(), standard) << "nil gives the default back";
        EXPECT_TRUE(standard->GridInChangeNotification(grid));
        EXPECT_FALSE(own.GridInChangeNotification(grid));
        grid->SetStyle(&own);
    }
    EXPECT_EQ(grid->Style(), standard) << "a freed style hands its grids to the default";
    EXPECT_TRUE(standard->GridInChangeNotification(grid));
}

TEST_F(DBGridEhTest, GetCellTypeClassifiesEveryArea) {
    OpenWithRows(3);
    grid->STFilter()->SetVisible(true);
    grid->SetFooterRowCount(2);
    // Title and filter row take cell rows 0 and 1, so data starts at 2. Footer rows are numbered
    // on from RowCount and are not part of it.
    ASSERT_EQ(grid->TopDataOffset(), 2);
    const Integer firstFooter = grid->RowCount();
    // The expected area gives the horizontal kind, the vertical kind, and then column and row
    // counted within that area. Cell column 2 becomes data column 1, and the indicator gives -1.
    // The last data row is firstFooter - 1 and loses the two rows above the data: with a RowCount
    // of 5 it would be cell row 4 and data row 2.
    struct Case {
        Integer col, row;
        TCellAreaEh expected;
    } cases[] = {
        {0, 0, {0, 0, -1, 0}},
        {2, 0, {1, 0, 1, 0}},
        {1, 1, {1, 1, 0, 0}},
        {1, 2, {1, 2, 0, 0}},
        {1, firstFooter - 1, {1, 2, 0, firstFooter - 3}},
        {1, firstFooter, {1, 4, 0, 0}},
        {0, firstFooter + 1, {0, 4, -1, 1}},
    };
    for (const auto& c : cases) EXPECT_EQ(grid->GetCellType(c.col, c.row), c.expected) << c.col << "," << c.row;
    // Two footer rows make firstFooter and firstFooter + 1 valid, so + 2 is the first row past the
    // grid. It raises an error instead of being taken for some neighbouring area.
    EXPECT_EQ(ErrorText([&] { grid->GetCellType(1, firstFooter + 2); }), "Algorithm error in TCustomDBGridEh.GetCellType");
    EXPECT_EQ(ErrorText([&] { grid->GetCellType(1, -1); }), "Algorithm error in TCustomDBGridEh.GetCellType");
}

TEST_F(DBGridEhTest, OnlyTheOutermostEndLayoutLaysOut) {
    // Building the form has already laid the grid out, so the count is taken from here.
    grid->layouts = 0;
    grid->BeginLayout();
    grid->BeginLayout();
    grid->EndLayout();
    EXPECT_EQ(grid->layouts, 0);
    grid->EndLayout();
    EXPECT_EQ(grid->layouts, 1);
    // On success this opens a level just as BeginLayout does, so it needs its EndLayout. On false
    // it has opened nothing and must not be paired with one.
    ASSERT_TRUE(grid->TryBeginLayout());
    grid->EndLayout();
    EXPECT_EQ(grid->layouts, 2);
    grid->BeginUpdate();
    EXPECT_FALSE(grid->TryBeginLayout()) << "an update lock blocks a new layout";
    grid->EndUpdate();
}

TEST_F(DBGridEhTest, AnExceptionInTheLayoutReleasesTheCounters) {
    grid->failLayout = true;
    grid->BeginLayout();
    EXPECT_EQ(ErrorText([&] { grid->EndLayout(); }), "layout failed");
    // All three counts must be back at zero although the layout threw. One left standing would
    // lock the grid for good, because nothing else would ever end that level.
    EXPECT_EQ(grid->LayoutLock(), 0);
    EXPECT_EQ(grid->UpdateLock(), 0);
    EXPECT_EQ(grid->Columns()->UpdateCount(), 0);
    grid->failLayout = false;
    // Shows in use what the counters say: a new layout can begin and finish after the failed one.
    EXPECT_TRUE(grid->TryBeginLayout());
    grid->EndLayout();
}

TEST_F(DBGridEhTest, TwoDeferredLayoutsQueueOneMessageOfItsOwnNumber) {
    // The two messages go to the same window and are told apart by number alone.
    ASSERT_NE(WM_DEFERREDLAYOUTEH, WM_SIZEGRIPPOSITION) << "a grip move must not be read as a layout request";
    grid->BeginLayout();
    grid->EndLayoutDeferred();
    grid->EndLayoutDeferred();  // also without a level of its own
    EXPECT_EQ(grid->LayoutLock(), 0);
    // The loop below takes matching messages off the queue without dispatching them. It therefore
    // counts them and also leaves none behind for the second half of the test.
    int queued = 0;
    MSG msg{};
    while (PeekMessage(&msg, grid->Handle(), WM_DEFERREDLAYOUTEH, WM_DEFERREDLAYOUTEH, PM_REMOVE)) ++queued;
    EXPECT_EQ(queued, 1);

    grid->layouts = 0;
    // The earlier message was removed unseen, yet a new request must still lead to a layout. A
    // mark saying that one is already waiting may therefore not outlive the message itself.
    grid->EndLayoutDeferred();
    Application->ProcessMessages();
    EXPECT_EQ(grid->layouts, 1) << "the message lays out later";
}

TEST_F(DBGridEhTest, DefaultColumnsSkipInvisibleFieldsAndCustomizedMapsAreSparse) {
    OpenWithRows(2);
    EXPECT_EQ(grid->Columns()->State(), csDefault);
    ASSERT_EQ(grid->Columns()->Count(), 3) << "SECRET is not visible";
    EXPECT_EQ(grid->Columns()->Items(2)->FieldName(), u"NOTE");
    EXPECT_EQ(grid->DataLink()->FieldCount(), 3);
    // Default columns are made from fields that exist, so their map has no gaps. Customized
    // columns may name a missing field and need the sparse kind.
    EXPECT_FALSE(grid->DataLink()->SparseMap());

    grid->Columns()->Clear();
    Customize({u"ID", u"GONE", u"NAME"});
    EXPECT_EQ(grid->Columns()->State(), csCustomized);
    TGridDataLinkEh* link = grid->DataLink();
    ASSERT_EQ(link->FieldCount(), 3);
    EXPECT_EQ(link->MappedIndex(0), table->FieldByName(u"ID")->Index());
    // GONE keeps its place in the map with index -1, so NAME stays at position 2. Leaving the
    // entry out would shift the later columns onto the wrong fields.
    EXPECT_EQ(link->MappedIndex(1), -1);
    EXPECT_EQ(link->MappedIndex(2), table->FieldByName(u"NAME")->Index());
    EXPECT_EQ(link->MappedField(1), nullptr);
    // Position 7 lies beyond the three entries and gives the same null as an unknown field, so
    // callers need one check for both.
    EXPECT_EQ(link->MappedField(7), nullptr);
    EXPECT_FALSE(link->DefaultFields());
}

TEST_F(DBGridEhTest, DenseMapRejectsAnUnknownName) {
    OpenWithRows(1);
    // Without gaps allowed, an unknown name cannot be recorded as -1 and has to raise an error.
    grid->DataLink()->SetSparseMap(false);
    EXPECT_EQ(ErrorText([&] { grid->DataLink()->AddMapping(u"NOPE"); }), "Field 'NOPE' not found");
}

TEST_F(DBGridEhTest, UpdateDataDoesNotReenter) {
    OpenWithRows(1);
    // UpdateData writes only after a change has been reported. The first call reaches the grid's
    // UpdateData, whose call back into the link is ignored, so the count is 1 and the modified
    // mark is cleared.
    grid->DataLink()->Modified();
    grid->DataLink()->UpdateData();
    EXPECT_EQ(grid->updates, 1);
    EXPECT_FALSE(grid->DataLink()->IsModified());
    grid->DataLink()->UpdateData();
    EXPECT_EQ(grid->updates, 1) << "nothing modified, nothing written";
}

TEST_F(DBGridEhTest, ColWidthsChangedClampsAndRescalesShares) {
    OpenWithRows(2);
    Customize({u"ID", u"NAME", u"NOTE"});
    TColumnEh* id = grid->Columns()->Items(0);
    TColumnEh* name = grid->Columns()->Items(1);
    id->SetMaxWidth(100);
    name->SetMinWidth(30);
    // Cell column 1 is ID because the indicator takes column 0. The request for 150 is cut to the
    // maximum of 100, and the cell width is brought down with it, so grid and column agree.
    grid->SetColWidths(1, 150);
    EXPECT_EQ(id->Width(), 100);
    EXPECT_EQ(grid->GetColWidths(1), 100);
    grid->SetColWidths(2, 10);
    EXPECT_EQ(name->Width(), 30);

    struct Case {
        // Chooses which columns give way when one is resized: only the next one, or the whole part
        // to its right. Both ways divide by old widths, so both are tried with zeros.
        bool wholeRightPart;
        Integer newWidth;
    } cases[] = {{false, 0}, {false, 80}, {true, 0}, {true, 80}};
    for (const auto& c : cases) {
        grid->SetAutoFitColWidths(true);
        grid->SetOptionsEh(c.wholeRightPart ? grid->OptionsEh() + TDBGridEhOptions{dghResizeWholeRightPart}
                                            : grid->OptionsEh() - TDBGridEhOptions{dghResizeWholeRightPart});
        for (Integer i = 0; i < 3; ++i) grid->Columns()->Items(i)->SetInitWidth(0);
        grid->SetColWidths(2, c.newWidth);  // shares of 0 and a width of 0: no division by zero
        for (Integer i = 0; i < 3; ++i)
            EXPECT_GE(grid->Columns()->Items(i)->InitWidth(), 0) << c.wholeRightPart << " " << c.newWidth;
    }
}

TEST_F(DBGridEhTest, AutoFitShareMovesToTheNextColumnOnly) {
    OpenWithRows(1);
    Customize({u"ID", u"NAME", u"NOTE"});
    grid->SetAutoFitColWidths(true);
    grid->SetOptionsEh(grid->OptionsEh() - TDBGridEhOptions{dghResizeWholeRightPart});
    TColumnEh* id = grid->Columns()->Items(0);
    TColumnEh* name = grid->Columns()->Items(1);
    TColumnEh* note = grid->Columns()->Items(2);
    // InitWidth is a column's share in automatic fitting, not its pixel width. The grid works out
    // the widths from the shares, and a resize is turned back into shares.
    id->SetInitWidth(100);
    name->SetInitWidth(50);
    note->SetInitWidth(70);
    // The widths are the fitted ones; doubling the first doubles its share.
    const Integer before = id->Width();
    ASSERT_GT(before, 0);
    grid->SetColWidths(1, 2 * before);
    // Twice the width means twice the share: 100 * 2 * before / before = 200. The gain of 100 is
    // taken from NAME, whose 50 would fall to -50 and stops at 0.
    EXPECT_EQ(id->InitWidth(), 200);
    EXPECT_EQ(name->InitWidth(), 0) << "the neighbour gives up 100, never going below 0";
    EXPECT_EQ(note->InitWidth(), 70) << "columns further right keep their share";
}

TEST_F(DBGridEhTest, AColumnChangeOverACollapsedGridColumnKeepsItsShare) {
    OpenWithRows(1);
    Customize({u"ID", u"NAME"});
    grid->SetAutoFitColWidths(true);
    TColumnEh* id = grid->Columns()->Items(0);
    id->SetInitWidth(40);
    // Under the update lock the cell column can go to zero while the column keeps its share of 40.
    // That state is what the colour change below has to survive.
    grid->BeginUpdate();  // the grid column collapses without the columns following
    grid->SetColWidths(1, 0);
    grid->EndUpdate();
    // MulDiv returns -1 for a zero divisor, so rescaling 40 by a width of 0 without a check would
    // store -1 as the share.
    id->SetColor(clRed);  // the collection rescales the share by the grid column's width
    EXPECT_EQ(id->InitWidth(), 40) << "a zero width must not turn the share into -1";
    EXPECT_GE(grid->Columns()->Items(1)->InitWidth(), 0);
}

TEST_F(DBGridEhTest, ResizingWithTheWholeRightPartSharesTheDifference) {
    OpenWithRows(1);
    Customize({u"ID", u"NAME", u"NOTE"});
    grid->SetAutoFitColWidths(true);
    grid->SetOptionsEh(grid->OptionsEh() + TDBGridEhOptions{dghResizeWholeRightPart});
    TColumnEh* id = grid->Columns()->Items(0);
    TColumnEh* name = grid->Columns()->Items(1);
    TColumnEh* note = grid->Columns()->Items(2);
    id->SetInitWidth(100);
    name->SetInitWidth(50);
    note->SetInitWidth(50);
    // The widths are the fitted ones: the right part gives up what the first column takes.
    const Integer before = id->Width();
    const Integer rightSum = name->Width() + note->Width();
    // The first column is about to take before / 2 from the right part. This makes sure that
    // something is left there, so the formula is tested and not its lower limit.
    ASSERT_GT(rightSum, before / 2);
    grid->SetColWidths(1, before + before / 2);
    EXPECT_EQ(id->InitWidth(), MulDiv(before + before / 2, 100, before));
    // With example widths of 100 for the first column and 200 for the right part, growing to 150
    // leaves 150 of the 200. A share of 50 then becomes 150 * 50 / 200 = 37.5, which MulDiv rounds
    // to 38. The product is formed before the division, so small shares do not vanish in rounding.
    EXPECT_EQ(name->InitWidth(), MulDiv(rightSum - before / 2, 50, rightSum)) << "(S + old - new) * share / S";
    EXPECT_EQ(note->InitWidth(), name->InitWidth());
    // The new width is larger than everything on show, so the formula would give a negative share.
    // It stops at 1, which lets the columns on the right grow back in a later fit.
    grid->SetColWidths(1, 4 * (before + rightSum));
    EXPECT_EQ(name->InitWidth(), 1) << "never below 1";
}

TEST_F(DBGridEhTest, MovingGridColumnThreeToOneReportsColumnIndexes) {
    OpenWithRows(1);
    Customize({u"ID", u"NAME", u"NOTE"});
    Integer from = -1, to = -1;
    grid->SetOnColumnMoved([&](TObject*, Integer f, Integer t) { from = f, to = t; });
    // Both arguments are cell columns and lose the indicator's 1, so the handler hears 2 and 0.
    // The collection is reordered as well, which brings NOTE to the front.
    grid->DoColumnMoved(3, 1);
    EXPECT_EQ(from, 2);
    EXPECT_EQ(to, 0);
    EXPECT_EQ(grid->Columns()->Items(0)->FieldName(), u"NOTE");
    // The handler refers to locals of this test, while the grid lives on until TearDown.
    grid->SetOnColumnMoved(nullptr);
}

TEST_F(DBGridEhTest, StartCellModifyDecidesWhoMayEdit) {
    OpenWithRows(1);
    Customize({u"ID", u"NOTE"});
    // The editor's own read-only setting, once stored, wins over the grid's in both directions. A
    // read-only column refuses by itself. A memo field can be edited only when the grid draws its
    // text, since otherwise the user would be typing into something that is not shown.
    struct Case {
        const char* what;
        bool gridReadOnly, editorStored, editorReadOnly, columnReadOnly;
        Integer column;
        bool drawMemo;
        bool expected;
    } cases[] = {
        {"plain field", false, false, false, false, 0, false, true},
        {"read-only grid", true, false, false, false, 0, false, false},
        {"read-only grid, writable editor setting", true, true, false, false, 0, false, true},
        {"read-only editor setting", false, true, true, false, 0, false, false},
        {"read-only column", false, false, false, true, 0, false, false},
        {"memo without text handler", false, false, false, false, 1, false, false},
        {"memo drawn as text", false, false, false, false, 1, true, true},
    };
    for (const auto& c : cases) {
        // A case that was allowed to edit leaves the table in the edit state, and the next one
        // must not take that state for its own success.
        table->Cancel();
        grid->SetReadOnly(c.gridReadOnly);
        grid->SetEditorReadOnlyOverride(c.editorStored, c.editorReadOnly);
        grid->Columns()->Items(0)->SetReadOnly(c.columnReadOnly);
        grid->SetDrawMemoText(c.drawMemo);
        grid->SetSelectedIndex(c.column);
        // Checked because a selection that did not move would test the wrong column and could
        // still give the expected answer.
        ASSERT_EQ(grid->SelectedIndex(), c.column);
        EXPECT_EQ(grid->StartCellModify(), c.expected) << c.what;
        // Permission and effect must go together: a yes has put the dataset into edit state, and a
        // no has left it alone.
        EXPECT_EQ(table->State() == dsEdit, c.expected) << c.what;
    }
}

TEST(DBGridEhLookup, LookupFieldsAreEditableThroughTheirKeys) {
    TComponent owner(nullptr);
    auto* lookup = new TVirtualTable(&owner);
    lookup->AddField(u"K", ftInteger);
    lookup->AddField(u"TEXT", ftString, 10);
    lookup->Open();
    auto* table = new TVirtualTable(&owner);
    // The fields are made by hand, not with AddField, because the lookup kind and its key settings
    // have to be in place before the table opens.
    auto* id = new TIntegerField(&owner);
    id->SetFieldName(u"ID");
    id->SetDataSet(table);
    auto* lk = new TStringField(&owner);
    lk->SetFieldName(u"LK");
    lk->SetFieldKind(fkLookup);
    lk->SetLookupDataSet(lookup);
    lk->SetLookupKeyFields(u"K");
    lk->SetLookupResultField(u"TEXT");
    lk->SetDataSet(table);
    auto* grid = new TDBGridEh(&owner);
    // A lookup field holds no data of its own. Editing it means writing the key fields, so without
    // them there is nothing to write to, and later one read-only key is enough to refuse.
    EXPECT_FALSE(grid->FieldCanModify(lk)) << "no key fields";
    lk->SetKeyFields(u"ID");
    table->Open();
    EXPECT_TRUE(grid->FieldCanModify(lk)) << "writable key fields";
    id->SetReadOnly(true);
    EXPECT_FALSE(grid->FieldCanModify(lk)) << "a read-only key field";
}

TEST_F(DBGridEhTest, RightClickOnATitlePopsTheColumnMenu) {
    OpenWithRows(1);
    Customize({u"ID", u"NAME"});
    auto* menu = new TRecordingPopupMenu(form);
    grid->Columns()->Items(0)->SetPopupMenu(menu);
    const TRect title = grid->CalcCellRect(1, 0);
    const TRect indicator = grid->CalcCellRect(0, 0);
    // Two pixels inside the corner keep the point within the cell and clear of its border.
    // SendMessage returns only after the grid has handled the click, so the count can be read at
    // once.
    SendMessage(grid->Handle(), WM_RBUTTONUP, 0, MAKELPARAM(indicator.Left + 2, indicator.Top + 2));
    EXPECT_EQ(menu->popups, 0) << "the indicator column has no column menu";
    SendMessage(grid->Handle(), WM_RBUTTONUP, 0, MAKELPARAM(title.Left + 2, title.Top + 2));
    EXPECT_EQ(menu->popups, 1);
    // A handler of the menu finds the grid here. One menu may serve several grids, and this tells
    // it which was clicked.
    EXPECT_EQ(menu->PopupComponent(), grid);
}

TEST_F(DBGridEhTest, ColumnsBindLazilyWithTheFieldsSpelling) {
    // Puts the grid into the state it has while a form is being read, when properties arrive one
    // after another and a column may be named before its dataset is ready.
    grid->SetComponentStateFlag(csLoading, true);
    grid->SetDataSource(source);
    TColumnEh* column = grid->Columns()->Add();
    column->SetFieldName(u"name");
    grid->SetComponentStateFlag(csLoading, false);
    EXPECT_EQ(column->FieldName(), u"name") << "nothing to bind while the dataset is closed";
    table->Open();
    // Opening the table is enough to bind the column, without any call to the grid. The lookup
    // ignores case, and the column then takes over the field's own spelling.
    EXPECT_EQ(column->Field(), table->FieldByName(u"NAME"));
    EXPECT_EQ(column->FieldName(), u"NAME");

    table->Close();
    // Closing and opening may replace the field objects, so a column that kept its old pointer
    // would refer to one that is gone.
    table->Open();
    EXPECT_EQ(column->Field(), table->FieldByName(u"NAME")) << "reopening binds the new field object";
}

TEST_F(DBGridEhTest, ColumnWidthReadOnlyAndCaptionDefaults) {
    OpenWithRows(1);
    TColumnEh* idDefault = grid->Columns()->Items(0);
    ASSERT_TRUE(idDefault->IsDefaultColumn());
    // A default column is a view of its field, so the caption goes to DisplayLabel and is not
    // flagged as the column's own. The caption read back is simply the field's label again.
    idDefault->Title()->SetCaption(u"Number");
    EXPECT_EQ(table->FieldByName(u"ID")->DisplayLabel(), u"Number") << "a default column writes its field";
    EXPECT_FALSE(idDefault->AssignedValues().Contains(cvTitleCaption));
    EXPECT_EQ(idDefault->Title()->Caption(), u"Number");

    const Integer displayWidth = table->FieldByName(u"NAME")->DisplayWidth();
    grid->Columns()->Items(1)->SetWidth(300);
    EXPECT_NE(table->FieldByName(u"NAME")->DisplayWidth(), displayWidth) << "a default column's width goes to the field";

    grid->Columns()->Clear();
    Customize({u"ID", u"NAME"});
    TColumnEh* id = grid->Columns()->Items(0);
    const Integer before = id->Width();
    // -1 stands for no stored width, so neither the value nor its flag may change.
    id->SetWidth(-1);
    EXPECT_EQ(id->Width(), before) << "-1 stores nothing";
    EXPECT_FALSE(id->AssignedValues().Contains(cvWidth));
    id->SetMinWidth(20);
    id->SetMaxWidth(10);
    // The limits contradict each other on purpose. 15 is first cut to the maximum of 10 and then
    // raised to the minimum of 20, so the order of the two steps decides the result.
    id->SetWidth(15);
    EXPECT_EQ(id->Width(), 20) << "MinWidth wins over MaxWidth";

    EXPECT_FALSE(id->ReadOnly());
    table->FieldByName(u"ID")->SetReadOnly(true);
    EXPECT_TRUE(id->ReadOnly()) << "unassigned ReadOnly follows the field";
    // Assigning false is not the same as leaving the value alone. The flag makes the column stop
    // asking its field, which is read-only by now.
    id->SetReadOnly(false);
    EXPECT_FALSE(id->ReadOnly()) << "an assigned one keeps its own value";
    EXPECT_EQ(grid->Columns()->Items(1)->Title()->Caption(), u"NAME");
}

TEST_F(DBGridEhTest, WidthMinusOneStoresNothingButNotifies) {
    OpenWithRows(1);
    Customize({u"ID", u"NAME"});
    TColumnEh* id = grid->Columns()->Items(0);
    grid->SetUseMultiTitle(true);  // a told grid re-lays out its titles
    // Taken after the multi-title setting, which may itself cause a fit, so that only the width
    // call can raise the number.
    const int before = grid->autoFits;
    id->SetWidth(-1);
    EXPECT_FALSE(id->AssignedValues().Contains(cvWidth));
    EXPECT_GT(grid->autoFits, before) << "the grid was told";
}

TEST_F(DBGridEhTest, ColumnListsAndLookupSettings) {
    OpenWithRows(1);
    Customize({u"ID", u"NAME"});
    TColumnEh* name = grid->Columns()->Items(1);
    TStringList lines;
    lines.Add(u"one");
    lines.Add(u"two");
    name->SetPickList(&lines);
    name->SetKeyList(&lines);
    // Added to the caller's list after both assignments; a column that merely kept the pointer
    // would now show three lines.
    lines.Add(u"three");
    EXPECT_EQ(name->PickList()->Count(), 2) << "the lines are copied, not shared";
    name->SetPickList(nullptr);
    EXPECT_EQ(name->PickList()->Count(), 0) << "nil frees; the next read makes an empty list";

    // The value equals what the column would read anyway, so no flag is set and the column goes on
    // following its field.
    name->SetLookupDisplayFields(u"");
    EXPECT_FALSE(name->AssignedValues().Contains(cvLookupDisplayFields)) << "the field's own value is not stored";
    name->SetLookupDisplayFields(u"OTHER");
    EXPECT_EQ(name->LookupDisplayFields(), u"OTHER");

    EXPECT_FALSE(name->Checkboxes()) << "text is no check box";
    name->SetDisplayFormat(u"0.00");
    name->SetIncrement(2.5);
    name->SetNotInKeyListIndex(1);
    TColumnEh* copy = grid->Columns()->Add();
    // Copies the lists' contents and the flagged values, and leaves unflagged ones to follow the
    // copy's own field. Format, increment and list index have no such flag here and are carried
    // over as plain values.
    copy->Assign(name);
    EXPECT_EQ(copy->KeyList()->Count(), 2);
    EXPECT_TRUE(copy->AssignedValues().Contains(cvLookupDisplayFields));
    EXPECT_FALSE(copy->AssignedValues().Contains(cvCheckboxes)) << "the source left it to the field";
    EXPECT_EQ(copy->DisplayFormat(), u"0.00");
    EXPECT_EQ(copy->Increment(), 2.5);
    EXPECT_EQ(copy->NotInKeyListIndex(), 1);

    name->RestoreDefaults();
    EXPECT_EQ(name->KeyList()->Count(), 0) << "restoring the defaults drops the lists";
    EXPECT_EQ(name->LookupDisplayFields(), u"");
}

TEST_F(DBGridEhTest, EditButtonsAndTheDropDownRowTellTheGrid) {
    OpenWithRows(1);
    Customize({u"ID", u"NAME"});
    TColumnEh* name = grid->Columns()->Items(1);
    grid->SetUseMultiTitle(true);  // a told grid re-lays out its titles
    // Noted again before the second change, so the two notifications are told apart and the first
    // cannot cover for the second.
    int before = grid->autoFits;
    name->EditButtons()->Add();
    EXPECT_GT(grid->autoFits, before) << "a new edit button";
    before = grid->autoFits;
    name->DropDownSpecRow()->SetVisible(true);
    EXPECT_GT(grid->autoFits, before) << "the drop-down's special row";

    name->MRUList()->Add(u"recent");
    TColumnEh* copy = grid->Columns()->Add();
    // The buttons, the special row and the recent list are objects that belong to a column. The
    // checks below see that the copy's own ones have been filled.
    copy->Assign(name);
    EXPECT_EQ(copy->EditButtons()->Count(), 1);
    EXPECT_TRUE(copy->DropDownSpecRow()->Visible());
    EXPECT_EQ(copy->MRUList()->Items()->Count(), 1);
}

TEST(DBGridEhCheckboxes, BooleanFieldsShowCheckBoxesUntilAssigned) {
    TComponent owner(nullptr);
    auto* table = new TVirtualTable(&owner);
    table->AddField(u"DONE", ftBoolean);
    table->Open();
    auto* source = new TDataSource(&owner);
    source->SetDataSet(table);
    auto* grid = new TDBGridEh(&owner);
    grid->SetDataSource(source);
    TColumnEh* done = grid->Columns()->Add();
    done->SetFieldName(u"DONE");
    EXPECT_TRUE(done->Checkboxes());
    // True is what the field gives already, yet the call sets the flag. From then on the column no
    // longer depends on the field's type.
    done->SetCheckboxes(true);
    EXPECT_TRUE(done->AssignedValues().Contains(cvCheckboxes)) << "flagged even at its default, and so always stored";
    done->SetCheckboxes(false);
    EXPECT_FALSE(done->Checkboxes());
}

TEST_F(DBGridEhTest, AFreedImageListLeavesNoColumnPointingAtIt) {
    Customize({u"ID"});
    auto* images = new TImageList(form);
    grid->Columns()->Items(0)->SetImageList(images);
    TColumnEh* copy = grid->Columns()->Add();
    copy->Assign(grid->Columns()->Items(0));
    EXPECT_EQ(copy->ImageList(), images);
    // The list is freed while two columns point at it. Both must drop the pointer, including the
    // copy, which got it through Assign and not through its own setter.
    images->Free();
    EXPECT_EQ(grid->Columns()->Items(0)->ImageList(), nullptr);
    EXPECT_EQ(copy->ImageList(), nullptr);
    // A column of a collection that belongs to no grid hears of the freeing too.
    auto columns = std::make_unique<TDBGridColumnsEh>(nullptr, TColumnEh::StaticClass());
    TColumnEh* loose = columns->Add();
    images = new TImageList(form);
    loose->SetImageList(images);
    // The image list alone decides the type here. Once it is gone the column falls back to the
    // common type, which keeps drawing code from looking for images.
    ASSERT_EQ(loose->GetColumnType(), ctKeyImageList);
    images->Free();
    EXPECT_EQ(loose->ImageList(), nullptr);
    EXPECT_EQ(loose->GetColumnType(), ctCommon);
    // Destroyed after the list on purpose: a column still holding the pointer would try to detach
    // from freed memory at this moment.
    columns.reset();  // and lets go of no freed list
}

// Columns added inside one update of the collection are laid out once, at its end: the
// grid then has a cell column for each, at its width.
TEST_F(DBGridEhTest, ColumnsAddedInOneUpdateAreLaidOutAtItsEnd) {
    OpenWithRows(2);
    // Without the outer update the grid could be laid out after the first Add, when the other
    // columns and the widths do not exist yet.
    grid->Columns()->BeginUpdate();
    for (Integer width : {40, 50, 60}) {
        TColumnEh* column = grid->Columns()->Add();
        column->SetFieldName(u"ID");
        column->SetWidth(width);
    }
    grid->Columns()->EndUpdate();
    ASSERT_EQ(grid->Columns()->Count(), 3);
    const Integer indicator = grid->IndicatorOffset();
    EXPECT_EQ(grid->ColCount(), 3 + indicator);
    // Cell column i + 1 must show the width of column i, so the loop expects 40, 50 and 60.
    for (Integer i = 0; i < 3; ++i) EXPECT_EQ(grid->GetColWidths(i + indicator), 40 + 10 * i) << i;
}

TEST_F(DBGridEhTest, BehaviourFlagsFollowTheGridDefaultsUntilAssigned) {
    OpenWithRows(1);
    Customize({u"ID", u"NAME"});
    TColumnEh* id = grid->Columns()->Items(0);
    TColumnEh* name = grid->Columns()->Items(1);
    grid->ColumnDefValues()->SetAutoDropDown(true);
    grid->ColumnDefValues()->SetLayout(tlCenter);
    EXPECT_TRUE(id->AutoDropDown());
    EXPECT_EQ(id->Layout(), tlCenter);
    id->SetAutoDropDown(false);
    // The default is set once more after the column received its own value, which shows that a
    // change of the defaults does not run over assigned columns.
    grid->ColumnDefValues()->SetAutoDropDown(true);
    EXPECT_FALSE(id->AutoDropDown()) << "an assigned value keeps its own";
    EXPECT_FALSE(id->WordWrap()) << "numbers do not wrap";
    EXPECT_TRUE(name->WordWrap()) << "text wraps";
    // Word wrap differs from AutoDropDown: a value equal to the default sets no flag, so the
    // column keeps following. Only the differing false below is stored.
    name->SetWordWrap(true);
    EXPECT_FALSE(name->AssignedValues().Contains(cvWordWrap)) << "the default is not stored";
    name->SetWordWrap(false);
    EXPECT_FALSE(name->WordWrap());
}

TEST_F(DBGridEhTest, SortMarkersKeepIndexesAndTheList) {
    OpenWithRows(1);
    Customize({u"ID", u"NAME", u"NOTE"});
    // Fetches the title anew by index at each use, so the checks name columns by position.
    auto title = [&](Integer i) { return grid->Columns()->Items(i)->Title(); };
    auto marked = [&] {
        std::vector<Integer> order;
        for (Integer i = 0; i < grid->SortMarkedColumns()->Count(); ++i)
            order.push_back(grid->SortMarkedColumns()->Items(i)->Index());
        return order;
    };
    grid->SetOptionsEh(grid->OptionsEh() + TDBGridEhOptions{dghMultiSortMarking});
    // Several markers may stand side by side now, and the titles are numbered 1, 2 and 3 in the
    // order they were marked.
    for (Integer i = 0; i < 3; ++i) title(i)->SetSortMarker(smDownEh);
    EXPECT_EQ(marked(), (std::vector<Integer>{0, 1, 2}));
    // Taking out the middle one closes the gap: the third title drops from 3 to 2 and the list
    // shrinks to two columns. Indexes therefore run from 1 without holes.
    title(1)->SetSortMarker(smNoneEh);
    EXPECT_EQ(title(0)->SortIndex(), 1);
    EXPECT_EQ(title(2)->SortIndex(), 2);
    EXPECT_EQ(marked(), (std::vector<Integer>{0, 2}));
    title(0)->SetSortMarker(smUpEh);
    EXPECT_EQ(title(0)->SortIndex(), 1) << "down to up keeps the index";

    // The title trades places with the one that holds the index: the first goes from 1 to 2 and
    // the third from 2 to 1. The list is ordered by index, so it now reads 2, 0.
    title(0)->SetSortIndex(2);
    EXPECT_EQ(title(0)->SortIndex(), 2);
    EXPECT_EQ(title(2)->SortIndex(), 1);
    EXPECT_EQ(marked(), (std::vector<Integer>{2, 0}));
    title(0)->SetSortIndex(5);
    EXPECT_EQ(title(0)->SortIndex(), 2) << "no title has 5";

    grid->SetOptionsEh(grid->OptionsEh() - TDBGridEhOptions{dghMultiSortMarking});
    // Without multiple marking a new marker clears the others, and the new title starts again at
    // index 1.
    title(1)->SetSortMarker(smDownEh);
    EXPECT_EQ(title(0)->SortMarker(), smNoneEh);
    EXPECT_EQ(title(2)->SortMarker(), smNoneEh);
    EXPECT_EQ(title(1)->SortIndex(), 1);
    EXPECT_EQ(marked(), (std::vector<Integer>{1}));

    // During an update the numbering and clearing of other titles is put off, so the index reads 0
    // although the marker is already set.
    grid->Columns()->BeginUpdate();
    title(0)->SetSortMarker(smUpEh);
    EXPECT_EQ(title(0)->SortIndex(), 0) << "inside an update only the marker changes";
    grid->Columns()->EndUpdate();

    // The second title is marked down at this point. False asks for the plain cycle, which turns
    // it up and then down again and never removes the marker.
    title(1)->SetNextSortMarkerValue(false);
    EXPECT_EQ(title(1)->SortMarker(), smUpEh);
    title(1)->SetNextSortMarkerValue(false);
    EXPECT_EQ(title(1)->SortMarker(), smDownEh) << "a plain click cycles down, up, down";
}

TEST_F(DBGridEhTest, SortMarkerAreaWidth) {
    OpenWithRows(1);
    Customize({u"ID", u"NAME"});
    TColumnEh* id = grid->Columns()->Items(0);
    grid->SetOptionsEh(grid->OptionsEh() + TDBGridEhOptions{dghMultiSortMarking});
    id->Title()->SetSortMarker(smDownEh);
    // Wide enough for the glyph. With one marked column no number is drawn, since there is no
    // order to tell.
    id->SetWidth(30);
    EXPECT_EQ(id->Title()->SortMarkerAreaWidth(), 16) << "one marked column: the glyph";
    grid->Columns()->Items(1)->Title()->SetSortMarker(smDownEh);
    // A second marked column brings the number in, and at 15 there is no longer room for both. The
    // column width stays fixed from here and only the measured text changes: 6 gives 8, 10 gives
    // 0.
    id->SetWidth(15);
    grid->sortTextWidth = 6;
    EXPECT_EQ(id->Title()->SortMarkerAreaWidth(), 8) << "the number without the glyph";
    grid->sortTextWidth = 10;
    EXPECT_EQ(id->Title()->SortMarkerAreaWidth(), 0) << "not even the number fits";
}

TEST_F(DBGridEhTest, TitleFontFollowsTheGridTitleFontUntilAssigned) {
    Customize({u"ID", u"NAME"});
    TColumnTitleEh* title = grid->Columns()->Items(0)->Title();
    grid->TitleFont()->SetSize(14);
    EXPECT_EQ(title->Font()->Size(), 14);
    EXPECT_FALSE(grid->Columns()->Items(0)->AssignedValues().Contains(cvTitleFont)) << "following is not assigning";

    // Changing any part of the font makes the whole font the title's own. It starts from the
    // current one, so the size of 14 is kept, and the later change to 20 passes it by while the
    // second column still follows.
    title->Font()->SetStyle({fsBold});
    EXPECT_TRUE(grid->Columns()->Items(0)->AssignedValues().Contains(cvTitleFont));
    grid->TitleFont()->SetSize(20);
    EXPECT_EQ(title->Font()->Size(), 14) << "an assigned font keeps its own size";
    EXPECT_EQ(grid->Columns()->Items(1)->Title()->Font()->Size(), 20);

    // Dropping the flag is not enough: the font must also be filled again from the grid's, or it
    // would keep size 14 and bold.
    title->RestoreDefaults();
    EXPECT_FALSE(grid->Columns()->Items(0)->AssignedValues().Contains(cvTitleFont));
    EXPECT_EQ(title->Font()->Size(), 20);
    EXPECT_FALSE(title->Font()->Style().Contains(fsBold));
}

TEST(DBGridEhTitleWithoutGrid, TitleFontFollowsTheColumnFont) {
    // With no collection and no grid above it, the title takes its font from the column and its
    // other settings from fixed defaults. A lookup that assumed a grid would fail here.
    TColumnEh column(nullptr);
    column.Font()->SetSize(17);
    EXPECT_EQ(column.Title()->Font()->Size(), 17);
    EXPECT_FALSE(column.AssignedValues().Contains(cvTitleFont));
    EXPECT_EQ(column.Title()->Orientation(), tohHorizontal);
    EXPECT_FALSE(column.Title()->ToolTips());
    EXPECT_FALSE(column.Title()->EndEllipsis());
}

TEST_F(DBGridEhTest, TitleFlagsFollowTheGridTitleDefaultsUntilAssigned) {
    Customize({u"ID"});
    TColumnEh* column = grid->Columns()->Items(0);
    TColumnTitleEh* title = column->Title();
    TColumnTitleDefValuesEh* defaults = grid->ColumnDefValues()->Title();
    defaults->SetEndEllipsis(true);
    defaults->SetToolTips(true);
    defaults->SetOrientation(tohVertical);
    EXPECT_TRUE(title->EndEllipsis());
    EXPECT_TRUE(title->ToolTips());
    EXPECT_EQ(title->Orientation(), tohVertical);

    // The values set are those the defaults give at this moment, so only the flags can show that
    // they were assigned. Turning the defaults the other way afterwards proves that the flags are
    // honoured.
    title->SetEndEllipsis(true);
    title->SetToolTips(true);
    title->SetOrientation(tohVertical);
    for (TColumnEhValue flag : {cvTitleEndEllipsis, cvTitleToolTips, cvTitleOrientation})
        EXPECT_TRUE(column->AssignedValues().Contains(flag)) << "a setter flags even the default value: " << int(flag);
    defaults->SetEndEllipsis(false);
    defaults->SetToolTips(false);
    defaults->SetOrientation(tohHorizontal);
    EXPECT_TRUE(title->EndEllipsis());
    EXPECT_TRUE(title->ToolTips());
    EXPECT_EQ(title->Orientation(), tohVertical) << "assigned values stay";
}

TEST_F(DBGridEhTest, TitleAssignCopiesAssignedLooksAndAlwaysTheRest) {
    Customize({u"ID", u"NAME", u"NOTE"});
    TColumnEh* source = grid->Columns()->Items(0);
    TColumnEh* target = grid->Columns()->Items(1);
    source->Title()->SetColor(clRed);
    source->Title()->Font()->SetSize(19);
    source->Title()->SetHint(u"hint");
    source->Title()->SetImageIndex(3);
    source->Title()->SetToolTips(true);
    target->Title()->SetCaption(u"Kept");
    // The source has no caption, alignment or button of its own. The caption the target had
    // survives that, because an unassigned source value does not clear it.
    target->Title()->Assign(source->Title());
    struct Case {
        TColumnEhValue flag;
        bool expected;
    } cases[] = {
        {cvTitleColor, true},       {cvTitleFont, true},         {cvTitleCaption, true},  // the target's own, kept
        {cvTitleAlignment, false},  // the source's was not assigned
        {cvTitleButton, true},      {cvTitleEndEllipsis, true},  {cvTitleToolTips, true},
        {cvTitleOrientation, true},
    };
    for (const auto& c : cases) EXPECT_EQ(target->AssignedValues().Contains(c.flag), c.expected) << int(c.flag);
    EXPECT_EQ(target->Title()->Color(), clRed);
    EXPECT_EQ(target->Title()->Font()->Size(), 19);
    EXPECT_EQ(target->Title()->Caption(), u"Kept");
    EXPECT_EQ(target->Title()->Hint(), u"hint");
    EXPECT_EQ(target->Title()->ImageIndex(), 3);
    EXPECT_TRUE(target->Title()->ToolTips());
}

class TCountingStyleEh : public TDBGridEhStyle {
public:
    int reads = 0;
    bool fail = false;
    void ReadScreenColors() override {
        ++reads;
        // Thrown before the inherited read, so the colours already held are not half replaced.
        if (fail) throw Exception(u"no screen");
        TDBGridEhStyle::ReadScreenColors();
    }
};

TEST_F(DBGridEhTest, SystemColourChangesRereadTheScreenAndSurviveAFailure) {
    TCountingStyleEh style;
    // The style needs a window of its own because the system announces colour changes by message,
    // and a style has no control through which to hear them.
    ASSERT_NE(style.WindowHandle(), nullptr);
    SendMessage(style.WindowHandle(), WM_SYSCOLORCHANGE, 0, 0);
    EXPECT_EQ(style.reads, 1);
    SendMessage(style.WindowHandle(), WM_SETTINGCHANGE, 0, 0);
    EXPECT_EQ(style.reads, 1) << "other messages go to the default procedure";

    std::string handled;
    // An exception may not leave a window procedure, as the code that called it is not prepared
    // for it. It is caught there and handed to the application, whose handler is watched here.
    Application->SetOnException([&](TObject*, const std::exception& e) { handled = e.what(); });
    style.fail = true;
    EXPECT_NO_THROW(SendMessage(style.WindowHandle(), WM_SYSCOLORCHANGE, 0, 0));
    // The handler refers to a local string, so it is taken off before the test ends.
    Application->SetOnException(nullptr);
    EXPECT_EQ(style.reads, 2);
    EXPECT_FALSE(handled.empty()) << "the failure reached the application's handler";
}

TEST_F(DBGridEhTest, IndicatorTitlePressGoesThroughTheCentreToTheGrid) {
    TDBGridEhCenter center;
    grid->SetCenter(&center);
    auto* menu = new TRecordingPopupMenu(form);
    // The menu comes back through a reference parameter, which lets the handler replace it. The
    // recording menu stands in for the one the grid would build.
    center.SetOnBuildIndicatorTitleMenu([&](TCustomDBGridEh*, TPopupMenu*& PopupMenu) { PopupMenu = menu; });
    grid->IndicatorTitle()->SetTitleButton(false);
    center.IndicatorTitleMouseDown(grid, TGridCoord{0, 0}, mbLeft, {}, 1, 1);
    EXPECT_EQ(menu->popups, 0) << "an empty menu";
    // From here the menu has something to show. The calls before and after it differ in one
    // condition each, so a popup needs both an item and the title button.
    menu->Items()->Add(new TMenuItem(menu));
    center.IndicatorTitleMouseDown(grid, TGridCoord{0, 0}, mbLeft, {}, 1, 1);
    EXPECT_EQ(menu->popups, 0) << "no title button, no menu";
    grid->IndicatorTitle()->SetTitleButton(true);
    center.IndicatorTitleMouseDown(grid, TGridCoord{0, 0}, mbLeft, {}, 1, 1);
    EXPECT_EQ(menu->popups, 1);

    int gridEvents = 0, centreEvents = 0;
    // Once the grid has a handler, the popup is left to it. That is why the menu count stays at 1
    // from here on.
    grid->SetOnIndicatorTitleMouseDown([&](TCustomGridEh*, TGridCoord, TMouseButton, TShiftState, Integer, Integer) {
        ++gridEvents;
    });
    center.IndicatorTitleMouseDown(grid, TGridCoord{0, 0}, mbLeft, {}, 1, 1);
    EXPECT_EQ(gridEvents, 1);
    EXPECT_EQ(menu->popups, 1) << "the grid's event replaces its default";
    // The centre is asked first. With a handler of its own it does not pass the press on, so the
    // grid's count stays at 1.
    center.SetOnIndicatorTitleMouseDown([&](TCustomGridEh*, TGridCoord, TMouseButton, TShiftState, Integer, Integer) {
        ++centreEvents;
    });
    center.IndicatorTitleMouseDown(grid, TGridCoord{0, 0}, mbLeft, {}, 1, 1);
    EXPECT_EQ(centreEvents, 1);
    EXPECT_EQ(gridEvents, 1) << "the centre's event replaces the grid's handling";
    // The centre is a local of this test and the grid outlives it, so the grid has to let go of it
    // before it is destroyed.
    grid->SetCenter(nullptr);
}

TEST_F(DBGridEhTest, CentreDatasetOperationsChangeNothingWithoutFeatures) {
    OpenWithRows(3);
    TDBGridEhCenter center;
    grid->SetCenter(&center);
    // The cursor stands on the middle record, so a move in either direction by sorting, filtering
    // or moving records would be seen.
    table->SetRecNo(2);
    center.ApplySorting(grid);
    center.ApplyFilter(grid);
    EXPECT_FALSE(center.MoveRecords(grid, {table->GetBookmark()}, false, 0));
    EXPECT_EQ(table->RecNo(), 2);
    EXPECT_EQ(table->FieldByName(u"ID")->AsInteger(), 2);

    std::vector<TObject*> senders;
    // The handler receives the grid as sender and not the centre, since one centre can serve many
    // grids.
    center.SetOnApplySorting([&](TObject* Sender) { senders.push_back(Sender); });
    center.SetOnApplyFilter([&](TObject* Sender) { senders.push_back(Sender); });
    center.ApplySorting(grid);
    center.ApplyFilter(grid);
    EXPECT_EQ(senders, (std::vector<TObject*>{grid, grid}));

    // The find dialog is a hook shared by the whole process. Its present value is kept and put
    // back after the two calls, so that other tests find it as it was.
    const TShowFindDialogProcEh installed = DBGridEhShowFindDialogProc();
    DBGridEhShowFindDialogProc() = nullptr;
    center.ShowFindDialog(grid, u"row", true, u"NAME");  // none installed: nothing
    String asked;
    DBGridEhShowFindDialogProc() = [&](TCustomDBGridEh*, const String& Text, const String&, bool) { asked = Text; };
    center.ShowFindDialog(grid, u"row", true, u"NAME");
    DBGridEhShowFindDialogProc() = installed;
    EXPECT_EQ(asked, u"row");
    grid->SetCenter(nullptr);
}

TEST_F(DBGridEhTest, EditorAcceptsKeysTheFieldAccepts) {
    OpenWithRows(1);
    Customize({u"ID", u"NAME"});
    grid->SetSelectedIndex(0);
    EXPECT_TRUE(grid->EditorAcceptsKey(u'5'));
    EXPECT_FALSE(grid->EditorAcceptsKey(u'x')) << "a number field takes no letters";
    // In a key-list column the typed text is matched against the list and does not go into the
    // field directly, so the field's own rule on characters no longer applies.
    grid->Columns()->Items(0)->KeyList()->Add(u"1");
    EXPECT_TRUE(grid->EditorAcceptsKey(u'x')) << "a key-list column takes any text to pick its entry";
    grid->SetSelectedIndex(1);
    EXPECT_TRUE(grid->EditorAcceptsKey(u'x'));

    grid->SetOptions(grid->Options() + TDBGridOptions{dgEditing});
    // The checks so far asked the field alone. Once the editor exists, its read-only state has a
    // say as well.
    grid->ShowEditor();
    ASSERT_NE(grid->InplaceEditor(), nullptr);
    grid->InplaceEditor()->SetReadOnly(true);
    EXPECT_FALSE(grid->EditorAcceptsKey(u'x')) << "a read-only editor takes nothing";
    // The column now names a missing field, so there is no field rule left to ask and the editor's
    // state alone decides.
    grid->Columns()->Items(1)->SetFieldName(u"NOSUCH");
    // The editor shown again for the changed column takes the column's read-only state.
    grid->InplaceEditor()->SetReadOnly(true);
    EXPECT_FALSE(grid->EditorAcceptsKey(u'x')) << "nor does one without a field";
    grid->InplaceEditor()->SetReadOnly(false);
    EXPECT_TRUE(grid->EditorAcceptsKey(u'x'));
}

TEST_F(DBGridEhTest, EditButtonsTakeTheScrollBarOrFlatWidth) {
    ASSERT_TRUE(grid->HandleAllocated());
    EXPECT_EQ(grid->InplaceEditorButtonWidth(), GetSystemMetrics(SM_CXVSCROLL));
    // The rule behind the next check: a button fills the row when one and a half times its width
    // reaches the row height. A width of 16 gives 24, so rows up to 24 high are filled. This line
    // makes sure that the case applies.
    ASSERT_GE(grid->InplaceEditorButtonWidth() * 3 / 2, grid->DefaultRowHeight()) << "the pinned desktop's bar";
    EXPECT_EQ(grid->InplaceEditorButtonHeight(), grid->DefaultRowHeight()) << "a wide button fills the row";

    auto* flat = new TTestDBGridEh(form);
    flat->WriteFlat(true);
    flat->SetParent(form);
    // The flat setting is written before the window exists; the handle is then forced so that the
    // measurements are taken from a live control.
    flat->HandleNeeded();
    EXPECT_EQ(flat->InplaceEditorButtonWidth(), FlatButtonWidth());
    EXPECT_LE(flat->InplaceEditorButtonHeight(), flat->DefaultRowHeight()) << "never higher than a row";
}

TEST_F(DBGridEhTest, CellAndColumnEventsCarryTheirArgumentsOnlyWhenAssigned) {
    OpenWithRows(1);
    Customize({u"ID"});
    TColumnEh* id = grid->Columns()->Items(0);
    const TRect rect{1, 2, 30, 40};
    // Nothing assigned: every step is silent.
    grid->DoCellClick(id);
    grid->DoColEnter();
    grid->DoColExit();
    grid->DoEditButtonClick();
    grid->DoDrawDataCell(rect, id->Field(), {});
    grid->DoDrawColumnCell(rect, 0, id, {});

    std::vector<std::string> heard;
    grid->SetOnCellClick([&](TColumnEh* Column) { heard.push_back("click " + StringToUtf8(Column->FieldName())); });
    grid->SetOnColEnter([&](TObject* Sender) { heard.push_back(Sender == grid ? "enter" : "?"); });
    grid->SetOnColExit([&](TObject* Sender) { heard.push_back(Sender == grid ? "exit" : "?"); });
    grid->SetOnEditButtonClick([&](TObject*) { heard.push_back("button"); });
    // Right is 30 and Bottom is 40 in the test rectangle. Reporting a different side in each
    // drawing event shows which one was called and that the rectangle arrived unchanged.
    grid->SetOnDrawDataCell([&](TObject*, const TRect& R, TField* F, TGridDrawState) {
        heard.push_back("data " + StringToUtf8(F->FieldName()) + " " + std::to_string(R.Right));
    });
    grid->SetOnDrawColumnCell([&](TObject*, const TRect& R, Integer DataCol, TColumnEh* C, TGridDrawState) {
        heard.push_back("column " + std::to_string(DataCol) + " " + StringToUtf8(C->FieldName()) + " " +
                        std::to_string(R.Bottom));
    });
    grid->DoCellClick(id);
    grid->DoColEnter();
    grid->DoColExit();
    grid->DoEditButtonClick();
    grid->DoDrawDataCell(rect, id->Field(), {});
    grid->DoDrawColumnCell(rect, 0, id, {});
    EXPECT_EQ(heard, (std::vector<std::string>{"click ID", "enter", "exit", "button", "data ID 30", "column 0 ID 40"}));
}

TEST_F(DBGridEhTest, AssignCopiesTheColumnsButtonAndListHandlers) {
    OpenWithRows(1);
    Customize({u"ID", u"NAME"});
    std::vector<std::string> heard;
    TColumnEh* source = grid->Columns()->Items(1);
    source->SetOnEditButtonClick([&](TObject*, bool&) { heard.push_back("click"); });
    source->SetOnEditButtonDown([&](TObject*, bool TopButton, bool&, bool&) {
        heard.push_back(TopButton ? "down top" : "down bottom");
    });
    source->SetOnNotInList(
        [&](TObject*, const String& NewText, bool&) { heard.push_back("not in list " + StringToUtf8(NewText)); });
    TColumnEh* target = grid->Columns()->Items(0);
    // Makes sure the target starts without handlers, so the ones found later can only have come
    // from Assign.
    ASSERT_FALSE(target->OnEditButtonClick() || target->OnEditButtonDown() || target->OnNotInList());
    target->Assign(source);
    ASSERT_TRUE(target->OnEditButtonClick() && target->OnEditButtonDown() && target->OnNotInList());
    bool handled = false, autoRepeat = false, recheck = false;
    // The copied handlers are called directly, without a click. False for the top button and the
    // text zeta must reach the handler, so the arguments are checked as well as the copying.
    target->OnEditButtonClick()(target, handled);
    target->OnEditButtonDown()(target, false, autoRepeat, handled);
    target->OnNotInList()(target, u"zeta", recheck);
    EXPECT_EQ(heard, (std::vector<std::string>{"click", "down bottom", "not in list zeta"}));
}

// The title image and a footer font re-lay the grid out from inside a column
// assignment; while the columns are being updated that must wait for the end
// of the update, or the re-layout rebuilds (and frees) the default columns the
// assignment is still working on.
TEST_F(DBGridEhTest, AssigningOneDefaultColumnOntoAnotherRebuildsAfterwards) {
    OpenWithRows(2);
    struct Case {
        // The pairs copy forwards, backwards and onto the last column, because the rebuild may
        // free the source as well as the target.
        int target;
        int source;
    } cases[] = {{0, 1}, {1, 0}, {2, 0}};
    for (const auto& c : cases) {
        ASSERT_EQ(grid->Columns()->State(), csDefault);
        // Fetched anew in each pass: the assignment at the end of the pass before has rebuilt the
        // default columns, and old pointers would be stale.
        TColumnEh* source = grid->Columns()->Items(c.source);
        source->Title()->SetImageIndex(2);
        source->Footer()->Font()->SetSize(15);
        // The copy includes the field name, so the target no longer fits its place among the
        // default columns. They are then rebuilt, and the grid is back to ID, NAME, NOTE, bound to
        // the right fields.
        grid->Columns()->Items(c.target)->Assign(source);
        // The target now names another field: the default columns are built anew.
        ASSERT_EQ(grid->Columns()->Count(), 3) << c.target << " from " << c.source;
        const char16_t* names[] = {u"ID", u"NAME", u"NOTE"};
        for (int i = 0; i < 3; ++i) {
            TColumnEh* column = grid->Columns()->Items(i);
            EXPECT_TRUE(column->IsDefaultColumn());
            EXPECT_EQ(column->FieldName(), names[i]);
            EXPECT_EQ(column->Field(), table->FieldByName(names[i]));
        }
        // Both counts at zero show that the delayed rebuild ended the levels it opened.
        EXPECT_EQ(grid->Columns()->UpdateCount(), 0);
        EXPECT_EQ(grid->LayoutLock(), 0);
    }
}

TEST_F(DBGridEhTest, RelayoutRequestsWaitForTheColumnsUpdate) {
    OpenWithRows(2);
    TColumnEh* name = grid->Columns()->Items(1);
    struct Case {
        const char* what;
        // The changes add 1 to the current value and do not set a fixed one, since each is run
        // twice and a repeated equal value might not count as a change.
        std::function<void()> change;
    } cases[] = {
        {"title image", [&] { name->Title()->SetImageIndex(name->Title()->ImageIndex() + 1); }},
        {"footer font", [&] { name->Footer()->Font()->SetSize(name->Footer()->Font()->Size() + 1); }},
        {"grid title height", [&] { grid->SetTitleHeight(grid->TitleHeight() + 1); }},
    };
    for (const auto& c : cases) {
        // Reset for each case, so the expected numbers are 0 during the update, 1 at its end and 2
        // after the direct change.
        grid->layouts = 0;
        grid->Columns()->BeginUpdate();
        c.change();
        EXPECT_EQ(grid->layouts, 0) << c.what;
        grid->Columns()->EndUpdate();
        EXPECT_EQ(grid->layouts, 1) << c.what << ": the end of the update lays out once";
        c.change();
        EXPECT_EQ(grid->layouts, 2) << c.what << ": outside an update at once";
    }
}

TEST_F(DBGridEhTest, LightenColor) {
    TDBGridEhStyle* style = DBGridEhDefaultStyle();
    // The last argument chooses between two ways of lightening. With false even white comes out
    // below 255, and black is lifted well above 0.
    EXPECT_EQ(style->LightenColor(clWhite, clWhite, false), static_cast<TColor>(RGB(237, 237, 237)));
    const TColor ungray = style->LightenColor(clWhite, clWhite, true);
    EXPECT_EQ(GetRValue(ungray), 255) << "limited to 255";
    EXPECT_EQ(style->LightenColor(clBlack, clBlack, false), static_cast<TColor>(RGB(135, 135, 135)));
}

TEST_F(DBGridEhTest, HighlightColoursFollowFocusAndColourDepth) {
    OpenWithRows(3);
    TDBGridEhStyle* style = DBGridEhDefaultStyle();
    TFont font;
    // The second record's row. The call below names the same cell twice, as cell column 1 with
    // this row and as data column 0 with data row 1, and the two must agree.
    const Integer dataRow = grid->TopDataOffset() + 1;
    // Without this option an unfocused grid need not show its selection, and the last two checks
    // would have no colour to compare.
    grid->SetOptions(grid->Options() + TDBGridOptions{dgAlwaysShowSelection});
    auto colourOf = [&](Integer numColors) {
        // Overrides the colour depth the style believes the screen has. 256 gives plain system
        // colours, and -1 gives the blended ones.
        style->SetScreenNumColorsForTest(numColors);
        TColor background = clWindow;
        const bool highlighted =
            style->HighlightDataCellColor(grid, 1, dataRow, 0, 1, &font, background, TGridDrawState{gdSelected});
        // A cell that is not highlighted gives clNone, which equals none of the expected colours,
        // so a missing highlight fails the check and is not mistaken for a background.
        return highlighted ? background : clNone;
    };
    grid->SetFocus();
    ASSERT_TRUE(grid->GridOrEditorFocused());
    EXPECT_EQ(colourOf(-1), DBGridEhDefaultStyle()->LightenColor(clWindow, clHighlight, true)) << "focused, true colour";
    EXPECT_EQ(colourOf(256), clHighlight) << "focused, 256 colours";
    ::SetFocus(nullptr);
    ASSERT_FALSE(grid->GridOrEditorFocused());
    EXPECT_EQ(colourOf(256), clBtnFace) << "unfocused, 256 colours";
    EXPECT_EQ(colourOf(-1), DBGridEhDefaultStyle()->LightenColor(clWindow, clBtnShadow, false)) << "unfocused, true colour";
    // This is the default style that all grids without their own share, so the override must not
    // outlive the test.
    style->SetScreenNumColorsForTest(-1);
}

}  // namespace

namespace {

// The columns a customized grid stores: names, own widths, hidden state, limits.
void CustomizeForStreaming(TCustomDBGridEh* grid) {
    grid->Columns()->Add()->SetFieldName(u"ID");
    TColumnEh* name = grid->Columns()->Add();
    name->SetFieldName(u"NAME");
    name->SetWidth(120);
    name->SetMaxWidth(200);
    name->SetTag(7);
    name->SetColor(clRed);
    name->Title()->SetCaption(u"Name");
    name->Title()->SetColor(name->Title()->DefaultColor());  // flagged, but what the default gives
    name->Title()->Font()->SetSize(15);
    name->Title()->SetSortMarker(smUpEh);
    name->Title()->SetImageIndex(2);
    grid->Columns()->Items(0)->SetColor(grid->Columns()->Items(0)->DefaultColor());
    grid->Columns()->Add()->SetFieldName(u"NOTE");
    grid->Columns()->Items(2)->SetVisible(false);
}

// Shared by the stream, file and form tests. The ASSERT on the count leaves only this function,
// but it keeps the lines after it from reading columns that are not there.
void ExpectStreamedColumns(TCustomDBGridEh* grid) {
    ASSERT_EQ(grid->Columns()->Count(), 3);
    EXPECT_EQ(grid->Columns()->State(), csCustomized);
    TColumnEh* name = grid->Columns()->Items(1);
    EXPECT_EQ(name->FieldName(), u"NAME");
    EXPECT_EQ(name->Width(), 120);
    EXPECT_TRUE(name->AssignedValues().Contains(cvWidth));
    EXPECT_EQ(name->MaxWidth(), 200);
    EXPECT_EQ(name->Tag(), 7);
    EXPECT_FALSE(grid->Columns()->Items(0)->AssignedValues().Contains(cvWidth)) << "an unassigned width stays unstored";
    EXPECT_FALSE(grid->Columns()->Items(2)->Visible());
    EXPECT_EQ(name->Color(), clRed);
    EXPECT_EQ(name->Title()->Caption(), u"Name");
    EXPECT_TRUE(name->AssignedValues().Contains(cvTitleFont));
    EXPECT_EQ(name->Title()->Font()->Size(), 15);
    EXPECT_EQ(name->Title()->SortMarker(), smUpEh);
    // The index was never set by the test; it is 1 because this is the only marked column.
    EXPECT_EQ(name->Title()->SortIndex(), 1);
    EXPECT_EQ(name->Title()->ImageIndex(), 2);
    EXPECT_FALSE(name->AssignedValues().Contains(cvTitleColor)) << "a flagged value equal to its default is not stored";
    EXPECT_FALSE(grid->Columns()->Items(0)->AssignedValues().Contains(cvColor));
}

TEST(DBGridEhColumnsStreaming, SaveToStreamAndFileRoundTrip) {
    TComponent owner(nullptr);
    auto* source = new TDBGridEh(&owner);
    CustomizeForStreaming(source);
    TMemoryStream stream;
    source->Columns()->SaveToStream(&stream);
    // Writing leaves the position at the end, and a read from there would find nothing.
    stream.SetPosition(0);
    auto* target = new TDBGridEh(&owner);
    // An existing column that loading must replace. Were the stored ones added to it, the count
    // would be 4 instead of 3.
    target->Columns()->Add()->SetFieldName(u"OLD");
    target->Columns()->LoadFromStream(&stream);
    ExpectStreamedColumns(target);

    const String path = Utf8ToString(::testing::TempDir()) + u"dbgrideh_columns.bin";
    source->Columns()->SaveToFile(path);
    auto* fromFile = new TDBGridEh(&owner);
    fromFile->Columns()->LoadFromFile(path);
    ExpectStreamedColumns(fromFile);
    DeleteFile(path);
}

TEST(DBGridEhColumnsStreaming, FormStreamingCarriesColumns) {
    // The source is given a name that its stream carries along. With separate owners the reading
    // grid does not become a sibling of a component with the same name.
    TComponent owner(nullptr), sourceOwner(nullptr);
    auto* source = new TDBGridEh(&sourceOwner);
    source->SetName(u"Grid");
    CustomizeForStreaming(source);
    TMemoryStream stream;
    // The writer is a temporary and is destroyed at the end of the statement, so it has finished
    // with the stream before the position is set back.
    TWriter(&stream).WriteRootComponent(source);
    stream.SetPosition(0);
    auto* target = new TDBGridEh(&owner);
    TReader(&stream).ReadRootComponent(target);
    ExpectStreamedColumns(target);

    auto* plain = new TDBGridEh(&owner);
    TMemoryStream empty;
    TWriter(&empty).WriteRootComponent(plain);
    empty.SetPosition(0);
    auto* plainTarget = new TDBGridEh(&owner);
    plainTarget->Columns()->Add()->SetFieldName(u"KEPT");
    TReader(&empty).ReadRootComponent(plainTarget);
    EXPECT_EQ(plainTarget->Columns()->Count(), 1) << "default columns are not written, so nothing is read over them";
}

TEST(DBGridEhColumnsAssign, CopiesOnlyWhatTheSourceAssigned) {
    TComponent owner(nullptr);
    auto* grid = new TDBGridEh(&owner);
    TColumnEh* source = grid->Columns()->Add();
    TColumnEh* target = grid->Columns()->Add();
    source->SetFieldName(u"A");
    source->SetColor(clRed);
    // Assigned although false. The copy must carry the flag, since an assigned false overrides a
    // read-only field and an unassigned one does not.
    source->SetReadOnly(false);
    source->Title()->SetCaption(u"Caption");
    source->SetVisible(false);
    // The target's own width is there to be lost: the source has none, so after the assignment the
    // flag is gone and the width follows the default again.
    target->SetWidth(99);
    target->Assign(source);
    // The flags fall into three groups. Colour, read-only and caption are copied because the
    // source assigned them. Width, alignment and font stay unset because it did not. The behaviour
    // flags are set even though the source left them alone, since they are copied through setters
    // that flag any value.
    struct Case {
        TColumnEhValue flag;
        bool expected;
    } cases[] = {
        {cvColor, true},           {cvReadOnly, true},        {cvTitleCaption, true},
        {cvWidth, false},          {cvAlignment, false},      {cvFont, false},
        {cvWordWrap, false},  // equal to the target's default: left to follow it
        {cvAutoDropDown, true},    {cvDblClickNextVal, true}, {cvToolTips, true},
        {cvDropDownSizing, true},  {cvDropDownShowTitles, true}, {cvAlwaysShowEditButton, true},
        {cvEndEllipsis, true},
    };
    for (const auto& c : cases) EXPECT_EQ(target->AssignedValues().Contains(c.flag), c.expected) << int(c.flag);
    EXPECT_EQ(target->Color(), clRed);
    EXPECT_EQ(target->Title()->Caption(), u"Caption");
    EXPECT_FALSE(target->Visible());
    EXPECT_EQ(target->FieldName(), u"A");
}

}  // namespace

namespace {

TEST_F(DBGridEhTest, SelectedFixedAndFooterCellColours) {
    OpenWithRows(1);
    TDBGridEhStyle* style = DBGridEhDefaultStyle();
    const TColor darkGrey = static_cast<TColor>(RGB(64, 64, 64));
    struct Case {
        const char* what;
        // Named as in GetCellType: horizontal kind, vertical kind, column and row. Vertical kind 4
        // is the footer, the one area here whose result depends on its own colour and on the
        // focus.
        TCellAreaEh area;
        TColor footerColor;
        bool focused;
        Integer numColors;
        TColor expected;
    } cases[] = {
        {"indicator", {0, 2, -1, 0}, clWindow, true, -1, darkGrey},
        {"title", {1, 0, 0, 0}, clWindow, true, -1, darkGrey},
        {"filter row", {1, 1, 0, 0}, clWindow, false, 256, darkGrey},
        {"footer like the fixed cells", {1, 4, 0, 0}, clBtnFace, true, -1, darkGrey},
        {"footer of its own colour, focused", {1, 4, 0, 0}, clWindow, true, 256, clHighlight},
        {"footer of its own colour, unfocused", {1, 4, 0, 0}, clWindow, false, 256, clBtnFace},
    };
    for (const auto& c : cases) {
        grid->SetFooterColor(c.footerColor);
        if (c.focused)
            grid->SetFocus();
        else
            ::SetFocus(nullptr);
        // The footer cases use 256 colours, where the result is a plain system colour. The fixed
        // areas give the same dark grey at either depth.
        style->SetScreenNumColorsForTest(c.numColors);
        TFont font;
        TColor background = clWindow;
        EXPECT_TRUE(style->GetSelectedCellColors(grid, &font, background, true, c.area)) << c.what;
        EXPECT_EQ(background, c.expected) << c.what;
    }
    TFont font;
    TColor untouched = clWindow;
    // An unselected cell reports false and leaves the background alone, so the caller can go on
    // with the colour it had.
    EXPECT_FALSE(style->GetSelectedCellColors(grid, &font, untouched, false, {1, 0, 0, 0}));
    EXPECT_EQ(untouched, clWindow);
    style->SetScreenNumColorsForTest(-1);
}

TEST_F(DBGridEhTest, IndicatorTitleMenuForCopyPlusADropDownMenu) {
    OpenWithRows(2);
    TDBGridEhCenter* center = DBGridEhDefaultCenter();
    // The default centre serves the whole process, so its menu set is kept and put back at the end
    // of the test.
    const auto savedMenus = center->IndicatorTitleMenus();
    center->SetIndicatorTitleMenus({itmCopy});
    auto* dropdown = new TPopupMenu(form);
    for (const Char* caption : {u"First", u"Second"}) {
        auto* item = new TMenuItem(dropdown);
        item->SetCaption(caption);
        dropdown->Items()->Add(item);
    }
    dropdown->Items()->Items(1)->SetChecked(true);
    // Copy has something to copy: a selected record.
    grid->SetOptions(grid->Options() + TDBGridOptions{dgMultiSelect});
    grid->SelectedRows()->SetCurrentRowSelected(true);

    // Copy is enabled only if the grid allows copying and the dataset holds records. The empty
    // dataset comes last because the table is cleared for it and not filled again.
    struct Case {
        bool copyAllowed;
        bool datasetEmpty;
        bool enabled;
    } cases[] = {{true, false, true}, {false, false, false}, {true, true, false}};
    for (const auto& c : cases) {
        grid->SetEditActions(c.copyAllowed ? TDBGridEhEditActions{geaCopyEh} : TDBGridEhEditActions{});
        if (c.datasetEmpty) table->Clear();
        TPopupMenu* menu = nullptr;
        grid->DefaultBuildIndicatorTitleMenu(menu);
        // The build returns one shared popup menu and does not make a new one. Its items must
        // therefore be replaced at each build, which the count of 1 in every pass confirms.
        ASSERT_EQ(menu, DBGridEhIndicatorTitlePopupMenu());
        EXPECT_EQ(menu->Name(), u"DBGridEhIndicatorTitlePopupMenu");
        ASSERT_EQ(menu->Items()->Count(), 1) << "only Copy";
        EXPECT_EQ(menu->Items()->Items(0)->Caption(), u"Copy");
        EXPECT_EQ(menu->Items()->Items(0)->Enabled(), c.enabled) << c.copyAllowed << c.datasetEmpty;
    }

    grid->IndicatorTitle()->SetDropdownMenu(dropdown);
    TPopupMenu* menu = nullptr;
    grid->DefaultBuildIndicatorTitleMenu(menu);
    // Copy, a separator, First and Second make four. The separator stands only between two groups
    // that both have items.
    ASSERT_EQ(menu->Items()->Count(), 4);
    EXPECT_EQ(menu->Items()->Items(1)->Caption(), u"-");
    EXPECT_EQ(menu->Items()->Items(2)->Caption(), u"First");
    EXPECT_EQ(menu->Items()->Items(3)->Caption(), u"Second");
    EXPECT_TRUE(menu->Items()->Items(3)->Checked());

    grid->IndicatorTitle()->SetUseGlobalMenu(false);
    grid->DefaultBuildIndicatorTitleMenu(menu);
    ASSERT_EQ(menu->Items()->Count(), 2) << "no global items, no separator";

    center->SetIndicatorTitleMenus({itmVisibleColumnsEh});
    grid->IndicatorTitle()->SetUseGlobalMenu(true);
    grid->IndicatorTitle()->SetDropdownMenu(nullptr);
    // Built twice on purpose: the submenu is reused, and without clearing it the second build
    // would leave six items instead of three.
    for (int build = 0; build < 2; ++build) grid->DefaultBuildIndicatorTitleMenu(menu);
    TMenuItem* columns = menu->Items()->Items(0);
    EXPECT_EQ(columns->Caption(), u"Visible columns");
    ASSERT_EQ(columns->Count(), 3) << "one item per captioned column, rebuilt without piling up";
    // Clicking an item turns its column's visibility over. NAME was visible, so it is hidden now.
    columns->Items(1)->Click();
    EXPECT_FALSE(grid->Columns()->Items(1)->Visible());
    center->SetIndicatorTitleMenus(savedMenus);
}

// Each item of the grid's drop-down menu shows in the indicator title menu as a copy that
// keeps every setting the user gave it: one item per setting, each set away from a fresh
// item's value, its copy read back against the value the row names.
TEST_F(DBGridEhTest, IndicatorTitleMenuCopiesEveryDropDownItemSetting) {
    OpenWithRows(1);
    auto* action = new TAction(form);
    action->SetCaption(u"Exportar");
    TBitmap picture;
    auto* images = new TImageList(form);
    // Each handler below adds to a counter of its own, so a copy that got another event's handler
    // would be found out.
    int clicks = 0, draws = 0, advancedDraws = 0, measures = 0;
    // One row of the table: how to give an item a setting and how to recognise it on the copy.
    // Keeping both together means a new setting needs one entry and no other code.
    struct Setting {
        const char* name;
        std::function<void(TMenuItem*)> set;
        std::function<void(TMenuItem*)> expect;
    };
    const std::vector<Setting> settings = {
        {"Action", [&](TMenuItem* I) { I->SetAction(action); },
         [&](TMenuItem* I) { EXPECT_EQ(I->Action(), action); }},
        {"AutoCheck", [](TMenuItem* I) { I->SetAutoCheck(true); }, [](TMenuItem* I) { EXPECT_TRUE(I->AutoCheck()); }},
        {"AutoHotkeys", [](TMenuItem* I) { I->SetAutoHotkeys(maManual); },
         [](TMenuItem* I) { EXPECT_EQ(I->AutoHotkeys(), maManual); }},
        {"AutoLineReduction", [](TMenuItem* I) { I->SetAutoLineReduction(maAutomatic); },
         [](TMenuItem* I) { EXPECT_EQ(I->AutoLineReduction(), maAutomatic); }},
        {"Bitmap", [&](TMenuItem* I) { I->SetBitmap(&picture); },
         [&](TMenuItem* I) { EXPECT_EQ(I->Bitmap(), &picture); }},
        {"Break", [](TMenuItem* I) { I->SetBreak(mbBarBreak); }, [](TMenuItem* I) { EXPECT_EQ(I->Break(), mbBarBreak); }},
        {"Caption", [](TMenuItem* I) { I->SetCaption(u"Imprimir"); },
         [](TMenuItem* I) { EXPECT_EQ(I->Caption(), u"Imprimir"); }},
        {"Checked", [](TMenuItem* I) { I->SetChecked(true); }, [](TMenuItem* I) { EXPECT_TRUE(I->Checked()); }},
        {"SubMenuImages", [&](TMenuItem* I) { I->SetSubMenuImages(images); },
         [&](TMenuItem* I) { EXPECT_EQ(I->SubMenuImages(), images); }},
        {"Default", [](TMenuItem* I) { I->SetDefault(true); }, [](TMenuItem* I) { EXPECT_TRUE(I->Default()); }},
        {"Enabled", [](TMenuItem* I) { I->SetEnabled(false); }, [](TMenuItem* I) { EXPECT_FALSE(I->Enabled()); }},
        {"GroupIndex", [](TMenuItem* I) { I->SetGroupIndex(3); }, [](TMenuItem* I) { EXPECT_EQ(I->GroupIndex(), 3); }},
        {"HelpContext", [](TMenuItem* I) { I->SetHelpContext(347); },
         [](TMenuItem* I) { EXPECT_EQ(I->HelpContext(), 347); }},
        {"Hint", [](TMenuItem* I) { I->SetHint(u"Imprime la seleccion"); },
         [](TMenuItem* I) { EXPECT_EQ(I->Hint(), u"Imprime la seleccion"); }},
        {"ImageIndex", [](TMenuItem* I) { I->SetImageIndex(4); }, [](TMenuItem* I) { EXPECT_EQ(I->ImageIndex(), 4); }},
        {"RadioItem", [](TMenuItem* I) { I->SetRadioItem(true); }, [](TMenuItem* I) { EXPECT_TRUE(I->RadioItem()); }},
        {"ShortCut", [](TMenuItem* I) { I->SetShortCut(0x4000 | 'P'); },
         [](TMenuItem* I) { EXPECT_EQ(I->ShortCut(), 0x4000 | 'P'); }},
        {"Visible", [](TMenuItem* I) { I->SetVisible(false); }, [](TMenuItem* I) { EXPECT_FALSE(I->Visible()); }},
        {"OnClick", [&](TMenuItem* I) { I->SetOnClick([&](TObject*) { ++clicks; }); },
         [&](TMenuItem* I) {
             // The copied handler is called once through the copy, so the count must be exactly 1.
             // ASSERT comes first because calling an empty function would throw.
             ASSERT_TRUE(I->OnClick());
             I->OnClick()(I);
             EXPECT_EQ(clicks, 1);
         }},
        {"OnDrawItem", [&](TMenuItem* I) { I->SetOnDrawItem([&](TObject*, TCanvas*, const TRect&, bool) { ++draws; }); },
         [&](TMenuItem* I) {
             ASSERT_TRUE(I->OnDrawItem());
             I->OnDrawItem()(I, nullptr, TRect{}, false);
             EXPECT_EQ(draws, 1);
         }},
        {"OnAdvancedDrawItem",
         [&](TMenuItem* I) {
             I->SetOnAdvancedDrawItem([&](TObject*, TCanvas*, const TRect&, TOwnerDrawState) { ++advancedDraws; });
         },
         [&](TMenuItem* I) {
             ASSERT_TRUE(I->OnAdvancedDrawItem());
             I->OnAdvancedDrawItem()(I, nullptr, TRect{}, TOwnerDrawState{});
             EXPECT_EQ(advancedDraws, 1);
         }},
        {"OnMeasureItem",
         [&](TMenuItem* I) { I->SetOnMeasureItem([&](TObject*, TCanvas*, Integer&, Integer&) { ++measures; }); },
         [&](TMenuItem* I) {
             ASSERT_TRUE(I->OnMeasureItem());
             Integer width = 0, height = 0;
             I->OnMeasureItem()(I, nullptr, width, height);
             EXPECT_EQ(measures, 1);
         }},
    };
    // Fixes the number of settings covered. Whoever adds or removes a row has to change it here
    // too, so none drops out unnoticed.
    ASSERT_EQ(settings.size(), 22u);
    auto* dropdown = new TPopupMenu(form);
    for (const Setting& setting : settings) {
        auto* item = new TMenuItem(dropdown);
        setting.set(item);
        // Added in table order, because the checks below pair the copy at index i with
        // settings[i].
        dropdown->Items()->Add(item);
    }
    // Only the drop-down's items: no shared edit items and no separator before them.
    grid->IndicatorTitle()->SetUseGlobalMenu(false);
    grid->IndicatorTitle()->SetDropdownMenu(dropdown);
    TPopupMenu* menu = nullptr;
    grid->DefaultBuildIndicatorTitleMenu(menu);
    ASSERT_NE(menu, nullptr);
    // The hidden item counts as well: it is copied with Visible off and not left out.
    ASSERT_EQ(menu->Items()->Count(), static_cast<Integer>(settings.size()));
    for (std::size_t i = 0; i < settings.size(); ++i) {
        SCOPED_TRACE(settings[i].name);
        TMenuItem* copy = menu->Items()->Items(static_cast<Integer>(i));
        EXPECT_NE(copy, dropdown->Items()->Items(static_cast<Integer>(i))) << "a copy, not the item itself";
        settings[i].expect(copy);
    }
    // The menu is the process's: it gives up the copies, which point at this test's locals.
    grid->IndicatorTitle()->SetDropdownMenu(nullptr);
    // Building again with no drop-down and no global items empties the shared menu, so no handler
    // that refers to this test's counters stays behind.
    grid->DefaultBuildIndicatorTitleMenu(menu);
}

}  // namespace

namespace {

TEST(DBGridEhSumList, TheHookedDatasetMayGoFirst) {
    TComponent gridOwner(nullptr);
    // The table gets an owner of its own so that it can be destroyed before the grid, which is the
    // order under test.
    auto* tableOwner = new TComponent(nullptr);
    auto* table = new TVirtualTable(tableOwner);
    table->AddField(u"AMOUNT", ftFloat);
    table->Open();
    table->AppendRecord({2.5});
    auto* source = new TDataSource(&gridOwner);
    source->SetDataSet(table);
    auto* grid = new TDBGridEh(&gridOwner);
    grid->SumList()->SumCollection()->Add()->SetFieldName(u"AMOUNT");
    grid->SetDataSource(source);
    grid->SumList()->SetActive(true);
    // The sum is kept as a whole number of ten-thousandths, so 2.5 is 25000. The check also proves
    // that the list was active and attached before the dataset goes.
    ASSERT_EQ(grid->SumList()->SumCollection()->Items(0)->SumValue.Raw(), 25000);
    table->Close();  // closed: the data link reports nothing when the dataset goes
    // Frees the table with its owner. Since the data link is silent for a closed dataset, the sum
    // list has to hear of the freeing by itself, or it would later try to put back the events of a
    // dead object.
    delete tableOwner;
    EXPECT_EQ(grid->SumList()->DataSet(), nullptr) << "the aggregator let go of the freed dataset";
    EXPECT_FALSE(grid->SumList()->EventsOverloaded());
}

}  // namespace
