// Sort marking driven as a user would: title buttons pressed and released with the
// mouse, Ctrl held over several titles, and the handler that sorts the table.
#include "DBGridEhGridFixture.h"
#include "GridCellPixelsSupport.h"

#include "platform/rtl/Filer.h"
#include "platform/win/Input.h"
#include "tests/support/HeapPeak.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

// The tests send pointer and key input through the same path as a user's, so a click here is a
// move, a press and a release in screen coordinates, with messages pumped between them. The
// helpers below also read back markers, positions and record order.
class SortMarkingTest : public DBGridEhGridFixture {
protected:
    void SetUp() override {
        // The base set-up comes first because it creates the form, grid and table that the rest
        // uses. The focus is given to the grid so that injected keys such as Ctrl reach it.
        DBGridEhGridFixture::SetUp();
        Open(5, 5);
        grid->SetFocus();
        Pump();
    }
    // Within this class the name hides the global Screen object.
    TPoint Screen(Integer x, Integer y) { return grid->ClientToScreen({x, y}); }
    // The middle of the title cell of a data column.
    TPoint TitleCenter(Integer DataCol) {
        // Row 0 is the title row. Data columns are counted without the indicator, so the index is
        // converted to a grid column before its rectangle is asked for.
        const TRect r = grid->CalcCellRect(grid->DataToRawColumn(DataCol), 0);
        return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    }
    void Press(TPoint p) {
        // The pointer is moved before the button goes down, so the grid sees it arrive at the
        // title just as with a real mouse.
        InjectMouseMove(Screen(p.X, p.Y));
        InjectMouseButton(VK_LBUTTON, true, Screen(p.X, p.Y));
        Pump();
    }
    void Release(TPoint p) {
        InjectMouseMove(Screen(p.X, p.Y));
        InjectMouseButton(VK_LBUTTON, false, Screen(p.X, p.Y));
        Pump();
    }
    // A click after a pause: two quick ones would make a double click.
    void ClickTitle(Integer DataCol) {
        AdvanceTestClock(1000);
        Press(TitleCenter(DataCol));
        Release(TitleCenter(DataCol));
    }
    // The key stays down until it is released by a second call. Marking several columns depends on
    // this, since the grid applies the markers when Ctrl goes up.
    void Ctrl(bool Down) {
        InjectKey(VK_CONTROL, Down);
        Pump();
    }
    void TitleButtons(bool On) {
        for (Integer i = 0; i < grid->Columns()->Count(); ++i) grid->Columns()->Items(i)->Title()->SetTitleButton(On);
    }
    TSortMarkerEh Marker(Integer DataCol) { return grid->Columns()->Items(DataCol)->Title()->SortMarker(); }
    Integer Position(Integer DataCol) { return grid->Columns()->Items(DataCol)->Title()->SortIndex(); }
    // The IDs in the table's order.
    std::string Order() {
        std::string ids;
        // Walking the table moves its current record, so the position is saved and put back. Tests
        // can then read the order and still check which record is current.
        const TBookmark kept = table->Bookmark();
        for (table->First(); !table->Eof(); table->Next())
            ids += (ids.empty() ? "" : ",") + std::to_string(table->FieldByName(u"ID")->AsInteger());
        table->SetBookmark(kept);
        return ids;
    }
    // Sorts the table by the marked columns, as an application's handler does.
    void SortByMarkers() {
        // An up marker sorts descending and a down marker ascending. Marked columns AMOUNT, up,
        // and ID, down, in that order give "AMOUNT DESC;ID". The list is already in sort order, so
        // the names are joined as they come, and without any marked column the string stays empty.
        String names;
        TColumnsEhList* marked = grid->SortMarkedColumns();
        for (Integer i = 0; i < marked->Count(); ++i) {
            TColumnEh* column = marked->Items(i);
            if (!names.empty()) names += u";";
            names += column->FieldName() + (column->Title()->SortMarker() == smUpEh ? u" DESC" : u"");
        }
        table->SetIndexFieldNames(names);
    }
};

TEST_F(SortMarkingTest, TheMainFormsOptionsWithoutTitleButtonsChangeNoMarker) {
    // Both marking options are on, but no title has its button flag. The click must change no
    // marker and ask for no sort.
    grid->SetOptionsEh(grid->OptionsEh() + TDBGridEhOptions{dghAutoSortMarking, dghMultiSortMarking});
    Integer sorts = 0;
    // The centre is shared by the grids, and the handler refers to a local variable of this test.
    // It is taken off again once the click is done, so no later grid calls it.
    DBGridEhDefaultCenter()->SetOnApplySorting([&](TObject*) { ++sorts; });
    ClickTitle(1);
    DBGridEhDefaultCenter()->SetOnApplySorting(nullptr);
    EXPECT_EQ(Marker(1), smNoneEh);
    EXPECT_EQ(sorts, 0);
    EXPECT_EQ(Order(), "1,2,3,4,5");
}

TEST_F(SortMarkingTest, TitleButtonsWithoutHandlerChangeMarkersButNotRecords) {
    grid->SetOptionsEh(grid->OptionsEh() + TDBGridEhOptions{dghAutoSortMarking});
    TitleButtons(true);
    Integer centreSorts = 0, titleClicks = 0;
    DBGridEhDefaultCenter()->SetOnApplySorting([&](TObject* Sender) {
        EXPECT_EQ(Sender, grid);
        ++centreSorts;
    });
    grid->SetOnTitleBtnClick([&](TObject*, Integer ACol, TColumnEh* Column) {
        EXPECT_EQ(ACol, 0);
        EXPECT_EQ(Column, grid->Columns()->Items(0));
        ++titleClicks;
    });
    // The current record is moved away from the first one, so a grid that jumped back to the top
    // on a title click would be noticed at the end.
    table->Last();
    ClickTitle(0);
    // Without Ctrl the marker goes from none to down, then up, then down again, so three clicks
    // end where the first one did.
    EXPECT_EQ(Marker(0), smDownEh);
    ClickTitle(0);
    EXPECT_EQ(Marker(0), smUpEh);
    ClickTitle(0);
    DBGridEhDefaultCenter()->SetOnApplySorting(nullptr);
    EXPECT_EQ(Marker(0), smDownEh) << "a plain click never leaves the column unmarked";
    EXPECT_EQ(titleClicks, 3);
    EXPECT_EQ(centreSorts, 3) << "without a grid handler the centre is asked each time";
    EXPECT_EQ(Order(), "1,2,3,4,5");
    EXPECT_EQ(CurrentNumber(), 5) << "the current record stays";
}

// A click needs the press and the release on the same title. PressedTitleColumn() holds the data
// column while the button is down and -1 otherwise, and the release on another title clears it
// without marking either.
TEST_F(SortMarkingTest, AReleaseAwayFromThePressedTitleIsNoClick) {
    grid->SetOptionsEh(grid->OptionsEh() + TDBGridEhOptions{dghAutoSortMarking});
    TitleButtons(true);
    Press(TitleCenter(0));
    EXPECT_EQ(grid->PressedTitleColumn(), 0);
    Release(TitleCenter(1));
    EXPECT_EQ(grid->PressedTitleColumn(), -1);
    EXPECT_EQ(Marker(0), smNoneEh);
    EXPECT_EQ(Marker(1), smNoneEh);
}

TEST_F(SortMarkingTest, CtrlClicksMarkPositionsAndApplyOnceWhenCtrlGoesUp) {
    grid->SetOptionsEh(grid->OptionsEh() + TDBGridEhOptions{dghAutoSortMarking, dghMultiSortMarking});
    TitleButtons(true);
    Integer sorts = 0;
    grid->SetOnSortMarkingChanged([&](TObject*) { ++sorts; });
    Ctrl(true);
    // The titles are clicked in the order 2, 0, 1, so the positions can be told from the column
    // order: they count the clicks, 1 for column 2, 2 for column 0 and 3 for column 1.
    ClickTitle(2);
    ClickTitle(0);
    ClickTitle(1);
    EXPECT_TRUE(grid->SortMarking());
    EXPECT_EQ(sorts, 0) << "nothing is applied while Ctrl is held";
    EXPECT_EQ(Position(2), 1);
    EXPECT_EQ(Position(0), 2);
    EXPECT_EQ(Position(1), 3);
    // Down, up, then off: the Ctrl-click that removes the middle one.
    ClickTitle(0);
    ClickTitle(0);
    // Five clicks have changed markers by now, yet the handler runs once, on the key's release,
    // and finds the final state: column 2 first and column 1 second.
    Ctrl(false);
    EXPECT_EQ(sorts, 1);
    EXPECT_FALSE(grid->SortMarking());
    EXPECT_EQ(Marker(0), smNoneEh);
    EXPECT_EQ(Position(0), 0);
    EXPECT_EQ(Position(1), 2) << "the third one moves down";
    ASSERT_EQ(grid->SortMarkedColumns()->Count(), 2);
    EXPECT_EQ(grid->SortMarkedColumns()->Items(0), grid->Columns()->Items(2));
    EXPECT_EQ(grid->SortMarkedColumns()->Items(1), grid->Columns()->Items(1));
    // Ctrl pressed and released without a click in between leaves no marking to apply, so the
    // count stays at 1.
    Ctrl(true);
    Ctrl(false);
    EXPECT_EQ(sorts, 1) << "Ctrl alone applies nothing";
}

TEST_F(SortMarkingTest, APendingCtrlMarkingIsAppliedWhenTheFocusLeaves) {
    grid->SetOptionsEh(grid->OptionsEh() + TDBGridEhOptions{dghAutoSortMarking, dghMultiSortMarking});
    TitleButtons(true);
    Integer sorts = 0;
    grid->SetOnSortMarkingChanged([&](TObject*) { ++sorts; });
    // A second grid serves as the place for the focus to go.
    auto* other = new TDBGridEh(form);
    other->SetBounds(0, 310, 100, 50);
    other->SetParent(form);
    Pump();
    Ctrl(true);
    ClickTitle(1);
    EXPECT_EQ(sorts, 0);
    // Ctrl is still held, so its release would reach the other control. Losing the focus has to
    // apply the marking instead, and the release afterwards must not apply it again.
    other->SetFocus();
    Pump();
    EXPECT_EQ(sorts, 1);
    Ctrl(false);
    EXPECT_EQ(sorts, 1) << "applied once";
}

TEST_F(SortMarkingTest, AHandlersSortShowsTheNewOrder) {
    grid->SetOptionsEh(grid->OptionsEh() + TDBGridEhOptions{dghAutoSortMarking});
    TitleButtons(true);
    grid->SetOnSortMarkingChanged([&](TObject*) { SortByMarkers(); });
    // The first click marks the ID column down, which the handler turns into "ID", and the second
    // turns the marker up, giving "ID DESC".
    ClickTitle(0);
    EXPECT_EQ(Order(), "1,2,3,4,5");
    ClickTitle(0);
    EXPECT_EQ(Order(), "5,4,3,2,1");
    // The data link is pointed at the first row it holds, so the column's text is read from the
    // record shown there. This checks the grid's own rows, where Order() reads the table.
    grid->DataLink()->SetActiveRecord(0);
    EXPECT_EQ(grid->Columns()->Items(0)->DisplayText(), u"5") << "the grid's first row shows the new first record";
}

TEST_F(SortMarkingTest, DraggingAPressedTitleSidewaysMovesTheColumnInsteadOfSorting) {
    grid->SetOptionsEh(grid->OptionsEh() + TDBGridEhOptions{dghAutoSortMarking, dghColumnMove});
    grid->SetOptions(grid->Options());
    TitleButtons(true);
    const TPoint start = TitleCenter(0);
    Press(start);
    // The movement is measured from the point of the press. Two pixels leave the title pressed and
    // five end the press, so the limit lies between them. The release that follows is no longer a
    // click, and no title gets a marker.
    InjectMouseMove(Screen(start.X + 2, start.Y));
    Pump();
    EXPECT_EQ(grid->PressedTitleColumn(), 0) << "two pixels keep the button down";
    InjectMouseMove(Screen(start.X + 5, start.Y));
    Pump();
    EXPECT_EQ(grid->PressedTitleColumn(), -1);
    Release(TPoint{start.X + 5, start.Y});
    for (Integer i = 0; i < grid->Columns()->Count(); ++i) EXPECT_EQ(Marker(i), smNoneEh);
}

TEST_F(SortMarkingTest, WithoutAutoMarkingTheClickFiresOnlyTheEvent) {
    // The button flags are on but dghAutoSortMarking is not set. The click still reaches the
    // application's event, while the markers stay as they are and no sort is asked for.
    TitleButtons(true);
    Integer clicks = 0, sorts = 0;
    grid->SetOnTitleBtnClick([&](TObject*, Integer, TColumnEh*) { ++clicks; });
    grid->SetOnSortMarkingChanged([&](TObject*) { ++sorts; });
    ClickTitle(1);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(sorts, 0);
    EXPECT_EQ(Marker(1), smNoneEh);
}

TEST_F(SortMarkingTest, RebuiltMarkedListKeepsTheSortOrderAndHoldsNoEmptyEntry) {
    grid->SetOptionsEh(grid->OptionsEh() + TDBGridEhOptions{dghMultiSortMarking});
    // The markers and positions are set inside one update, so the columns are not handled in a
    // half-set state, with a marker but not yet its position.
    grid->Columns()->BeginUpdate();
    grid->Columns()->Items(0)->Title()->SetSortMarker(smDownEh);
    grid->Columns()->Items(0)->Title()->SetSortIndex(3);
    grid->Columns()->Items(2)->Title()->SetSortMarker(smUpEh);
    grid->Columns()->Items(2)->Title()->SetSortIndex(1);
    grid->Columns()->EndUpdate();
    grid->SetSortMarkedColumns();
    TColumnsEhList* marked = grid->SortMarkedColumns();
    ASSERT_EQ(marked->Count(), 2) << "position 2 is missing: no empty entry is kept for it";
    EXPECT_EQ(marked->Items(0), grid->Columns()->Items(2));
    EXPECT_EQ(marked->Items(1), grid->Columns()->Items(0));
    // Readers walk the list without meeting a gap; a sort handler reads it whole.
    grid->SetOnSortMarkingChanged([&](TObject*) { SortByMarkers(); });
    grid->SetOptionsEh(grid->OptionsEh() + TDBGridEhOptions{dghAutoSortMarking});
    grid->SortMarkingChanged();
    EXPECT_EQ(Order(), "5,4,3,2,1");
}

// Positions come from streams as written: a columns file or a form may hold any number up to
// the integer's range. The grid orders its marked columns by them without making room for
// every position up to the largest; reading such a stream holds no more memory than a plain
// one does.
TEST(SortPositionsFromStreamsTest, AHugePositionReadFromAStreamCostsNoMemoryAndKeepsTheOrder) {
    const Integer huge = 20'000'000;  // room for every position up to it: 160 MB of pointers
    TMemoryStream columnsStream;
    {
        // These columns belong to no grid. They exist to produce a stream with the positions as
        // given, and both streams below come from it.
        TDBGridColumnsEh columns(nullptr, TDBGridColumnEh::StaticClass());
        columns.BeginUpdate();
        // The three positions cover the cases that matter: one enormous, one 0 for a column
        // without a marker, and a small one that must come first although its column is the last.
        for (const auto& [field, position] : {std::pair{u"ID", huge}, std::pair{u"NAME", 0}, std::pair{u"AMOUNT", 3}}) {
            TColumnEh* column = columns.Add();
            column->SetFieldName(field);
            column->Title()->SetSortMarker(position ? smDownEh : smNoneEh);
            column->Title()->SetSortIndex(position);
        }
        columns.EndUpdate();
        columns.SaveToStream(&columnsStream);
    }
    // The same columns in a form stream, written by a form holding the grid.
    TMemoryStream formStream;
    {
        TForm written(nullptr);
        auto* grid = new TDBGridEh(&written);
        grid->SetName(u"Grid");
        grid->SetParent(&written);
        // Writing left the stream at its end, so it is rewound before it is read.
        columnsStream.SetPosition(0);
        grid->Columns()->LoadFromStream(&columnsStream);
        WriteComponentToStream(formStream, &written);
    }
    // This is 4 MiB. A list with room up to the huge position would need some 160 MB, so the limit
    // separates the two by a wide margin.
    const std::size_t budget = 4 << 20;  // a grid and its three columns, with room to spare
    for (bool viaForm : {false, true}) {
        SCOPED_TRACE(viaForm ? "form stream" : "columns stream");
        TForm form(nullptr);
        TDBGridEh* grid = nullptr;
        std::size_t growth = 0;
        if (viaForm) {
            formStream.SetPosition(0);
            // The measuring starts just before the read, so the empty form is not counted. Reading
            // a form stream creates the grid too, and that share has to fit in the budget as well.
            THeapPeak peak;
            ReadComponentFromStream(formStream, &form);
            growth = peak.Growth();
            grid = dynamic_cast<TDBGridEh*>(form.FindComponent(u"Grid"));
        } else {
            grid = new TDBGridEh(&form);
            grid->SetParent(&form);
            columnsStream.SetPosition(0);
            // Here the grid already exists, and the measured growth is that of loading the columns
            // alone.
            THeapPeak peak;
            grid->Columns()->LoadFromStream(&columnsStream);
            growth = peak.Growth();
        }
        EXPECT_LT(growth, budget);
        // The lookup by name gives null if the form stream did not bring the grid back, so this
        // has to hold before the grid is used.
        ASSERT_NE(grid, nullptr);
        ASSERT_EQ(grid->Columns()->Count(), 3);
        EXPECT_EQ(grid->Columns()->Items(0)->Title()->SortIndex(), huge) << "the position is kept as written";
        TColumnsEhList* marked = grid->SortMarkedColumns();
        ASSERT_EQ(marked->Count(), 2);
        // Position 3 sorts before 20,000,000, so AMOUNT comes first and ID second. NAME has no
        // marker and is not in the list.
        EXPECT_EQ(marked->Items(0), grid->Columns()->Items(2));
        EXPECT_EQ(marked->Items(1), grid->Columns()->Items(0));
    }
}

TEST_F(SortMarkingTest, TheCheckHandlerDecidesWhichTitlesAreButtons) {
    grid->SetOptionsEh(grid->OptionsEh() + TDBGridEhOptions{dghAutoSortMarking});
    TitleButtons(true);
    grid->Columns()->Items(2)->Title()->SetTitleButton(false);
    struct Check {
        Integer ACol;
        TColumnEh* Column;
        bool Enabled;
    };
    std::vector<Check> checks;
    // Enabled comes in with the title's own flag and goes out as the handler's decision. It is
    // recorded before the handler changes it, so the checks below see the value the grid passed
    // in.
    grid->SetOnCheckButton([&](TObject* Sender, Integer ACol, TColumnEh* Column, bool& Enabled) {
        EXPECT_EQ(Sender, grid);
        checks.push_back({ACol, Column, Enabled});
        if (ACol == 1) Enabled = false;  // a button by its flag, refused
        if (ACol == 2) Enabled = true;   // would take it, but its flag is off
    });
    std::vector<Integer> buttonClicks;
    grid->SetOnTitleBtnClick([&](TObject*, Integer ACol, TColumnEh*) { buttonClicks.push_back(ACol); });

    Press(TitleCenter(1));
    EXPECT_EQ(grid->PressedTitleColumn(), -1) << "a refused title is not held down as a button";
    Release(TitleCenter(1));
    EXPECT_EQ(Marker(1), smNoneEh);
    // This title's flag is off, so the press does not ask the handler at all. That is why two
    // checks are counted below for presses on three titles.
    ClickTitle(2);
    EXPECT_EQ(Marker(2), smNoneEh) << "a title without the flag is no button, whatever the handler says";
    ClickTitle(0);
    EXPECT_EQ(Marker(0), smDownEh);
    EXPECT_EQ(buttonClicks, (std::vector<Integer>{0}));
    ASSERT_EQ(checks.size(), 2u) << "asked once per press on a button title";
    EXPECT_EQ(checks[0].ACol, 1);
    EXPECT_EQ(checks[0].Column, grid->Columns()->Items(1));
    EXPECT_TRUE(checks[0].Enabled) << "it starts from the title's flag";
    EXPECT_EQ(checks[1].ACol, 0);
    // Calling the check directly does ask the handler for column 2. It adds the third entry, which
    // came in as false and was answered with true.
    EXPECT_TRUE(grid->CheckTitleButton(2)) << "the check alone follows the handler; a press wants the flag too";
    EXPECT_EQ(checks.back().ACol, 2);
    EXPECT_FALSE(checks.back().Enabled) << "starting from the flag";
    // The list is emptied so that any call made for the two invalid columns, -1 and one past the
    // last, would show up in it.
    checks.clear();
    EXPECT_FALSE(grid->CheckTitleButton(-1));
    EXPECT_FALSE(grid->CheckTitleButton(grid->Columns()->Count())) << "no column, no button";
    EXPECT_TRUE(checks.empty()) << "an invalid column asks nobody";
}

TEST_F(SortMarkingTest, AReleasedTitleButtonAlsoClicksItsTitle) {
    TitleButtons(true);
    std::vector<std::string> heard;
    // Both events write to the same list, which fixes their order as well as their number: the
    // button's event comes first and the title's click second, once each.
    grid->SetOnTitleBtnClick([&](TObject*, Integer ACol, TColumnEh*) { heard.push_back("button " + std::to_string(ACol)); });
    grid->SetOnTitleClick([&](TColumnEh* Column) {
        heard.push_back("title " + std::to_string(Column->Index()));
    });
    Integer ups = 0;
    grid->SetOnMouseUp([&](TObject*, TMouseButton, TShiftState, Integer, Integer) { ++ups; });
    ClickTitle(1);
    EXPECT_EQ(heard, (std::vector<std::string>{"button 1", "title 1"}));
    EXPECT_EQ(ups, 1) << "the release is reported as any other";
}

// The number beside a marker shows once two titles are marked and follows every change of
// the positions: each title whose number changes is drawn again at once.
TEST_F(SortMarkingTest, EveryTitleWhoseSortNumberChangesShowsItsNewNumber) {
    grid->SetOptionsEh(grid->OptionsEh() + TDBGridEhOptions{dghAutoSortMarking, dghMultiSortMarking});
    TitleButtons(true);
    for (Integer i = 0; i < 3; ++i) grid->Columns()->Items(i)->SetWidth(90);
    Pump();
    // The pictures of the three title cells are taken together, so a click on one title can be
    // checked for its effect on the others.
    const auto titles = [this] {
        std::vector<std::vector<DWORD>> shown;
        for (Integer i = 0; i < 3; ++i) shown.push_back(GridCellPixels(form, grid, grid->DataToRawColumn(i), 0));
        return shown;
    };
    // What the titles look like when the whole grid is drawn afresh.
    const auto redrawn = [&] {
        grid->Invalidate();
        return titles();
    };
    struct Step {
        const char* what;
        Integer title;
        std::vector<Integer> positions;
    };
    // The positions follow from the clicks before them. Marking the three titles gives 1, 2, 3.
    // The second click on the first title turns its marker and moves nothing, and the third
    // removes it, so 2 and 3 become 1 and 2.
    const Step steps[] = {
        {"the first title marked alone", 0, {1, 0, 0}},
        {"a second title marked: the first gets its 1", 1, {1, 2, 0}},
        {"a third title", 2, {1, 2, 3}},
        {"the first title turned upwards", 0, {1, 2, 3}},
        {"the first title unmarked: the others move down", 0, {0, 1, 2}},
    };
    // Ctrl is held over all the steps, so each click adds to or changes the existing marking
    // instead of starting a new one.
    Ctrl(true);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        ClickTitle(s.title);
        ASSERT_EQ((std::vector<Integer>{Position(0), Position(1), Position(2)}), s.positions);
        // The titles must be captured before the grid is redrawn. Invalidating it first would
        // repaint a title that still shows an old number, and the two pictures would agree for the
        // wrong reason.
        const auto shown = titles();
        const auto fresh = redrawn();
        for (Integer i = 0; i < 3; ++i) EXPECT_EQ(DifferingPixels(shown[i], fresh[i]), 0u) << "title " << i;
    }
    Ctrl(false);
}

// A title button held down looks pressed until it comes up, and the application's handler
// hears whether it is down and may colour it.
TEST_F(SortMarkingTest, AHeldTitleButtonLooksPressedUntilReleased) {
    struct Case {
        const char* what;
        bool handler;
    };
    const Case cases[] = {{"the grid's own pressed look", false}, {"a handler colouring the held button", true}};
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The fixture is rebuilt for the second case, so it starts with a new grid in which
        // nothing is pressed, just as the first one did.
        if (!first) TearDown(), SetUp();
        first = false;
        TitleButtons(true);
        Pump();
        const Integer raw = grid->DataToRawColumn(1);
        // This picture of the title at rest is the reference for the later ones: equal before the
        // press, different while held, equal again after the release.
        const std::vector<DWORD> up = GridCellPixels(form, grid, raw, 0);
        std::vector<bool> downs;
        if (c.handler)
            grid->SetOnGetBtnParams([&](TObject*, TColumnEh* Column, TFont*, TColor& Background, TSortMarkerEh&,
                                        bool IsDown) {
                // The grid asks about its other titles too, and their answers would mix into the
                // list of down states.
                if (Column != grid->Columns()->Items(1)) return;
                downs.push_back(IsDown);
                if (IsDown) Background = clYellow;
            });
        // The title is drawn anew with the handler installed. As long as the button is up the
        // handler leaves the colours alone, so the picture must not change.
        grid->Invalidate();
        EXPECT_EQ(DifferingPixels(GridCellPixels(form, grid, raw, 0), up), 0u) << "up, it looks as before";
        AdvanceTestClock(1000);
        Press(TitleCenter(1));
        const std::vector<DWORD> held = GridCellPixels(form, grid, raw, 0);
        EXPECT_GT(DifferingPixels(held, up), 0u) << "held down it looks pressed";
        // The captured pixels hold red in the high byte of the three, so yellow is 0xFFFF00 here,
        // while a TColor has red in the low byte.
        const auto yellow = std::count(held.begin(), held.end(), DWORD{0xFFFF00});
        if (c.handler) {
            // Text and edges cover part of the title, so more than half of its pixels is asked for
            // instead of the whole cell.
            EXPECT_GT(yellow, static_cast<long>(held.size() / 2)) << "the handler's colour";
            EXPECT_NE(std::find(downs.begin(), downs.end(), true), downs.end()) << "told it is down";
        } else {
            EXPECT_EQ(yellow, 0);
        }
        Release(TitleCenter(1));
        EXPECT_EQ(DifferingPixels(GridCellPixels(form, grid, raw, 0), up), 0u) << "released, it comes up";
        if (c.handler) {
            ASSERT_FALSE(downs.empty());
            // The last call comes from the repaint after the release, so it must report the button
            // as up.
            EXPECT_FALSE(downs.back()) << "told it is up again";
        }
    }
}

}  // namespace
