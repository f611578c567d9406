// The grid's column default values as a form stores them and as columns follow them, the
// indicator title's button with its menu under the cell, and a column's drop-down box
// whose lookup settings live in the column's drop-down data list.
#include "tests/grid/DBGridEhGridFixture.h"

#include "grid/DBGridEhLookup.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/TypeInfo.h"
#include "platform/ui/Menus.h"
#include "platform/win/Input.h"
#include "platform/win/Paint.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// A grid that counts its re-layouts and repaints.
class TCountingGridEh : public TDBGridEh {
public:
    using TDBGridEh::TDBGridEh;
    // Calls counted since the test last set both counters to zero.
    Integer layouts = 0;
    Integer repaints = 0;
    void LayoutChanged() override {
        // The base method still runs after the count, so a repaint it asks for through Invalidate
        // is counted in repaints as well.
        ++layouts;
        TDBGridEh::LayoutChanged();
    }
    void Invalidate() override {
        ++repaints;
        TDBGridEh::Invalidate();
    }
};

// A menu that records where it popped up and whether the title was down meanwhile.
class TPopupRecorderEh : public TPopupMenu {
public:
    using TPopupMenu::TPopupMenu;
    std::vector<TPoint> points;
    std::vector<bool> titleDown;
    TCustomDBGridEh* grid = nullptr;
    // The inherited Popup is not called, so no real menu opens and the call returns at once. The
    // title's state has to be read here, because the grid releases the button again after the
    // popup. Without a grid the recorded state is false.
    void Popup(Integer X, Integer Y) override {
        points.push_back(TPoint{X, Y});
        titleDown.push_back(grid && grid->IndicatorTitle()->Down());
    }
};

// Tells whether a form would write the property: it must exist, be marked as stored and differ
// from its declared default. An unknown name fails the test but still returns false, so a misspelt
// property does not crash the run.
bool StoredEh(TObject* Object, const char16_t* Name) {
    const TPropInfo* prop = GetPropInfo(Object, Name);
    EXPECT_NE(prop, nullptr) << StringToUtf8(Name);
    return prop && IsStoredProp(Object, prop) && !IsDefaultPropValue(Object, prop);
}

// Keeps the order GetPropList gives, and the tests compare against that order as well as the
// names.
std::vector<String> PropNamesEh(TObject* Object) {
    std::vector<String> names;
    for (const TPropInfo* p : GetPropList(Object)) names.push_back(p->Name);
    return names;
}

class DefValuesTest : public DBGridEhGridFixture {
protected:
    // The form owns the counting grid, so no matching TearDown is needed. The dataset is opened
    // before the grid is attached, and the final Pump lets pending messages finish before a test
    // starts counting or painting.
    void SetUp() override {
        DBGridEhGridFixture::SetUp();
        counting = new TCountingGridEh(form);
        counting->SetBounds(0, 0, 400, 200);
        counting->SetParent(form);
        Open(3, 3);
        counting->SetDataSource(source);
        Pump();
    }
    // Fetched from the grid on each call, so the lambdas in the tests can use it without holding a
    // pointer.
    TColumnTitleDefValuesEh* TitleDefs() { return counting->ColumnDefValues()->Title(); }
    // Stored columns for the grid's fields.
    void Customize() { counting->Columns()->SetState(csCustomized); }
    TCountingGridEh* counting = nullptr;
};

// A title default has two states. Unassigned, it reads through to the grid's own settings;
// assigned, it keeps its value. Storing depends on a second question, whether the value differs
// from what the unassigned default would read.
TEST_F(DefValuesTest, UnsetTitleDefaultsFollowTheGridAndAreStoredOnlyWhenTheyDiffer) {
    TColumnTitleDefValuesEh* defs = TitleDefs();
    TColumnTitleEh* title = counting->Columns()->Items(1)->Title();
    EXPECT_EQ(defs->Alignment(), taLeftJustify);
    // Nothing is assigned yet, so switching multi-level titles on moves the default from left to
    // centre, and the column's title, which has no alignment of its own either, moves with it.
    counting->SetUseMultiTitle(true);
    EXPECT_EQ(defs->Alignment(), taCenter) << "multi-level titles centre by default";
    EXPECT_EQ(title->Alignment(), taCenter) << "a column's title follows";
    counting->SetUseMultiTitle(false);
    // FixedColor stays aqua from here through the table below, which makes clAqua the unset colour
    // that the cases are measured against.
    counting->WriteFixedColor(clAqua);
    EXPECT_EQ(defs->Color(), clAqua);
    EXPECT_EQ(title->Color(), clAqua);

    struct TStoreCaseEh {
        const char* What;
        TColor Color;
        TAlignment Alignment;
        bool ColorStored;
        bool AlignmentStored;
    };
    // The rows run in order on one defaults object. Aqua and left equal the unset values and are
    // not stored, red and right differ and are stored, and going back to aqua and left drops them
    // from the form again.
    const TStoreCaseEh cases[] = {
        {"equal to the unset values", clAqua, taLeftJustify, false, false},
        {"different", clRed, taRightJustify, true, true},
        {"back to the unset values", clAqua, taLeftJustify, false, false},
    };
    EXPECT_FALSE(StoredEh(defs, u"Color")) << "not assigned";
    for (const TStoreCaseEh& c : cases) {
        defs->SetColor(c.Color);
        defs->SetAlignment(c.Alignment);
        // Holds in the rows that are not stored too: setting a value equal to the unset one still
        // counts as an assignment.
        EXPECT_TRUE(defs->ColorAssigned());
        EXPECT_EQ(StoredEh(defs, u"Color"), c.ColorStored) << c.What;
        EXPECT_EQ(StoredEh(defs, u"Alignment"), c.AlignmentStored) << c.What;
    }
    // Yellow is assigned while FixedColor is aqua, so it would be stored. Once FixedColor becomes
    // yellow as well, the two are equal and it is not. The comparison is therefore made when
    // asked, not when the value is set.
    defs->SetColor(clYellow);
    counting->WriteFixedColor(clYellow);
    EXPECT_FALSE(StoredEh(defs, u"Color")) << "a FixedColor that came to equal it";
    counting->WriteFixedColor(clBtnFace);
    EXPECT_EQ(title->Color(), clYellow) << "an assigned default no longer follows FixedColor";
}

// Values that only change how a cell is drawn cost one repaint, those that can change the title's
// size or arrangement cost one re-layout, and setting the same value again costs neither.
TEST_F(DefValuesTest, SettersRepaintOrReLayOutOnlyWhenTheValueChanges) {
    TColumnDefValuesEh* defs = counting->ColumnDefValues();
    struct TSetterCaseEh {
        const char* What;
        std::function<void()> Set;
        Integer Layouts;
        // A negative number means the repaints are not checked, because a re-layout may itself
        // repaint the grid.
        Integer Repaints;
    };
    // The order matters: a row marked "again" repeats the value set by the row before it, and the
    // checks after the loop read values these rows leave behind.
    const TSetterCaseEh cases[] = {
        {"AlwaysShowEditButton", [&] { defs->SetAlwaysShowEditButton(true); }, 0, 1},
        {"AlwaysShowEditButton again", [&] { defs->SetAlwaysShowEditButton(true); }, 0, 0},
        {"EndEllipsis", [&] { defs->SetEndEllipsis(true); }, 0, 1},
        {"Layout", [&] { defs->SetLayout(tlBottom); }, 0, 1},
        {"HighlightRequired", [&] { defs->SetHighlightRequired(true); }, 0, 1},
        {"AutoDropDown changes no cell", [&] { defs->SetAutoDropDown(true); }, 0, 0},
        {"title Alignment", [&] { TitleDefs()->SetAlignment(taRightJustify); }, 1, -1},
        {"title Alignment again", [&] { TitleDefs()->SetAlignment(taRightJustify); }, 0, 0},
        {"title Color", [&] { TitleDefs()->SetColor(clLime); }, 0, 1},
        {"title EndEllipsis", [&] { TitleDefs()->SetEndEllipsis(true); }, 0, 1},
        {"title Orientation", [&] { TitleDefs()->SetOrientation(tohVertical); }, 1, -1},
        {"title Orientation again", [&] { TitleDefs()->SetOrientation(tohVertical); }, 0, 0},
    };
    for (const TSetterCaseEh& c : cases) {
        // Cleared right before the setter, so work caused by an earlier row is not charged to this
        // one.
        counting->layouts = counting->repaints = 0;
        c.Set();
        EXPECT_EQ(counting->layouts, c.Layouts) << c.What;
        if (c.Repaints >= 0) {
            EXPECT_EQ(counting->repaints, c.Repaints) << c.What;
        }
    }
    // The columns have no values of their own for these two settings, so they read what the table
    // left in the defaults: the button shown and the bottom layout.
    EXPECT_TRUE(counting->Columns()->Items(0)->AlwaysShowEditButton()) << "columns follow the defaults";
    EXPECT_EQ(counting->Columns()->Items(0)->Layout(), tlBottom);
}

// The source gets values of three kinds: general settings that are copied, two that are not
// (Layout and HighlightRequired), and title looks that are copied when the source has assigned
// them.
TEST_F(DefValuesTest, AssignCopiesTheListedDefaultsAndOnlyAssignedTitleLooks) {
    // A free-standing set of defaults without a grid. It hides the fixture's data source of the
    // same name within this test.
    TDBGridEhColumnDefValuesEh source(nullptr);
    source.SetAlwaysShowEditButton(true);
    source.SetEndEllipsis(true);
    source.SetAutoDropDown(true);
    source.SetDblClickNextVal(true);
    source.SetToolTips(true);
    source.SetDropDownSizing(true);
    source.SetDropDownShowTitles(true);
    source.SetLayout(tlCenter);
    source.SetHighlightRequired(true);
    source.Title()->SetColor(clRed);
    source.Title()->SetTitleButton(true);
    source.Title()->SetOrientation(tohVertical);
    // Assigned on the receiving side before the copy, while the source's alignment is left
    // unassigned. A copy that ignored the assigned state would overwrite this right alignment.
    TitleDefs()->SetAlignment(taRightJustify);
    // The setter copies into the grid's own defaults object; the source is a local variable that
    // ends with the test.
    counting->SetColumnDefValues(&source);
    TColumnDefValuesEh* defs = counting->ColumnDefValues();
    EXPECT_TRUE(defs->AlwaysShowEditButton() && defs->EndEllipsis() && defs->AutoDropDown() &&
                defs->DblClickNextVal() && defs->ToolTips() && defs->DropDownSizing() && defs->DropDownShowTitles());
    // The source holds tlCenter, so tlTop here shows that the value was left behind and the grid's
    // own one kept.
    EXPECT_EQ(defs->Layout(), tlTop) << "Layout is not among the copied values";
    EXPECT_FALSE(defs->HighlightRequired());
    EXPECT_EQ(TitleDefs()->Color(), clRed);
    EXPECT_TRUE(TitleDefs()->ColorAssigned());
    EXPECT_EQ(TitleDefs()->Alignment(), taRightJustify) << "the source's alignment was not assigned";
    EXPECT_TRUE(TitleDefs()->TitleButton());
    EXPECT_EQ(TitleDefs()->Orientation(), tohVertical);
    // The copied title button reaches the columns as well, since this column's title has not set
    // its own.
    EXPECT_TRUE(counting->Columns()->Items(2)->Title()->TitleButton());
}

// The published properties decide what a form can store and an editor can show. The lists are
// compared whole, so publishing one more or one fewer fails the test.
TEST_F(DefValuesTest, TheDataGridsDefaultsPublishMoreThanALookupGrids) {
    EXPECT_EQ(PropNamesEh(counting->ColumnDefValues()),
              (std::vector<String>{u"AlwaysShowEditButton", u"AutoDropDown", u"DblClickNextVal",
                                   u"DropDownShowTitles", u"DropDownSizing", u"EndEllipsis", u"Footer",
                                   u"HighlightRequired", u"Layout", u"Title", u"ToolTips"}));
    auto* lookup = new TDBLookupGridEh(form);
    EXPECT_EQ(PropNamesEh(lookup->ColumnDefValues()), (std::vector<String>{u"EndEllipsis", u"Title", u"ToolTips"}));
    TColumnDefValuesEh* defs = counting->ColumnDefValues();
    // The untouched layout equals its default and is not stored; after the change to tlCenter it
    // is.
    EXPECT_FALSE(StoredEh(defs, u"Layout"));
    defs->SetLayout(tlCenter);
    EXPECT_TRUE(StoredEh(defs, u"Layout"));
    // The footer's setting is read and written by property name through the type information, as a
    // form loader would do it. The values 0 and 1 are false and true.
    EXPECT_EQ(GetOrdProp(defs->Footer(), u"ToolTips"), 0);
    SetOrdProp(defs->Footer(), u"ToolTips", 1);
    EXPECT_TRUE(counting->Columns()->Items(0)->Footer()->ToolTips()) << "footers follow the footer defaults";
}

// ---- the indicator title

class IndicatorTitleTest : public DBGridEhGridFixture {
protected:
    // The centre supplies the handler that builds the indicator title's menu, so it has to be
    // attached before a test presses the title.
    void SetUp() override {
        DBGridEhGridFixture::SetUp();
        Open(3, 3);
        grid->SetCenter(&center);
        Pump();
    }
    void TearDown() override {
        // The centre is a member of this fixture and the grid holds a pointer to it. The grid lets
        // go of it first, so that the base teardown runs without that link.
        grid->SetCenter(nullptr);
        DBGridEhGridFixture::TearDown();
    }
    // The middle of the top left cell in screen coordinates, which the injected mouse input
    // expects. A cell from 0 to 12 across and 0 to 18 down gives the client point (6, 9) before
    // the conversion.
    TPoint TitleCentre() {
        const TRect r = grid->CalcCellRect(0, 0);
        return grid->ClientToScreen({(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
    }
    TDBGridEhCenter center;
};

// The button has been pressed but not yet released when the menu is recorded, so the menu opens on
// the press. The checks up to the release show that the grid has already finished with the mouse
// by then.
TEST_F(IndicatorTitleTest, TheButtonIsDownWhileItsMenuPopsUpUnderTheCell) {
    auto* menu = new TPopupRecorderEh(form);
    menu->grid = grid;
    // One item is enough to make the menu worth showing. A menu without items takes the other
    // path, tested below.
    menu->Items()->Add(new TMenuItem(menu));
    // The handler hands its menu back through the reference parameter.
    center.SetOnBuildIndicatorTitleMenu([&](TCustomDBGridEh*, TPopupMenu*& PopupMenu) { PopupMenu = menu; });
    grid->IndicatorTitle()->SetTitleButton(true);
    const TPoint at = TitleCentre();
    InjectMouseMove(at);
    InjectMouseButton(VK_LBUTTON, true, at);
    Pump();
    const TRect cell = grid->CalcCellRect(0, 0);
    ASSERT_EQ(menu->points.size(), 1u);
    EXPECT_EQ(menu->points[0], grid->ClientToScreen({cell.Left, cell.Bottom})) << "the cell's bottom-left corner";
    EXPECT_TRUE(menu->titleDown[0]) << "pressed while the menu is up";
    // The button is up again although the mouse button is still held, because the popup call has
    // returned.
    EXPECT_FALSE(grid->IndicatorTitle()->Down());
    EXPECT_EQ(GetCapture(), nullptr) << "the mouse is let go";
    // The late release reaches a grid that no longer tracks a press and must leave it in the
    // normal state.
    InjectMouseButton(VK_LBUTTON, false, at);
    Pump();
    EXPECT_EQ(grid->DBGridEhState(), dgsNormal);
}

// With nothing to pop up, the press behaves like one on an ordinary title: the grid stays in the
// title-down state with the button down until the mouse is released.
TEST_F(IndicatorTitleTest, AnEmptyMenuTracksThePressUntilTheRelease) {
    // Set by the handler, so a non-null value proves that the grid asked for a menu. It is only
    // compared with null afterwards, since the grid frees the object.
    TPopupMenu* built = nullptr;
    center.SetOnBuildIndicatorTitleMenu([&](TCustomDBGridEh*, TPopupMenu*& PopupMenu) {
        built = new TPopupMenu(nullptr);  // nobody owns it: the grid frees it
        PopupMenu = built;
    });
    grid->IndicatorTitle()->SetTitleButton(true);
    const TPoint at = TitleCentre();
    InjectMouseMove(at);
    InjectMouseButton(VK_LBUTTON, true, at);
    Pump();
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(grid->DBGridEhState(), dgsTitleDown);
    EXPECT_TRUE(grid->IndicatorTitle()->Down());
    // Moving 30 pixels sideways with the button held would be the start of a column drag on an
    // ordinary title. Here the state must stay as it was.
    InjectMouseMove(TPoint{at.X + 30, at.Y});
    Pump();
    EXPECT_EQ(grid->DBGridEhState(), dgsTitleDown) << "a drag from the indicator moves no column";
    InjectMouseButton(VK_LBUTTON, false, at);
    Pump();
    EXPECT_EQ(grid->DBGridEhState(), dgsNormal);
    EXPECT_FALSE(grid->IndicatorTitle()->Down());
}

// The first two parts read pixels from the window surface, once for the pressed frame and once for
// the drop-down sign. The last part checks that the title does not keep a pointer to a freed menu.
TEST_F(IndicatorTitleTest, ADownButtonAndItsSignArePaintedAndAFreedMenuIsForgotten) {
    grid->SetOptionsEh(grid->OptionsEh() + TDBGridEhOptions{dghFixed3D});
    Pump();
    const TRect cell = grid->CalcCellRect(0, 0);
    const TPoint origin = grid->ClientToScreen({0, 0});
    // Takes coordinates within the grid and adds the grid's origin, because the pixels are read
    // through the form's window.
    const auto pixel = [&](Integer X, Integer Y) {
        return GetWindowSurfacePixel(form->Handle(), origin.X + X, origin.Y + Y);
    };
    // Taken before the button goes down, as the reference for the raised frame.
    const COLORREF topLeftUp = pixel(cell.Left, cell.Top);
    grid->IndicatorTitle()->SetDown(true);
    // The repaint is asked for explicitly here. For the sign further down there is no such call,
    // so that setter has to bring about its own repaint.
    grid->InvalidateCell(0, 0);
    Pump();
    EXPECT_NE(pixel(cell.Left, cell.Top), topLeftUp) << "a pressed frame is dark at the top left";
    grid->IndicatorTitle()->SetDown(false);
    std::vector<COLORREF> before;
    // A strip of twelve pixels along the right edge at half the cell's height, from Right - 12 to
    // Right - 1. Comparing the strip avoids depending on the exact shape of the sign.
    for (Integer x = cell.Right - 12; x < cell.Right; ++x) before.push_back(pixel(x, (cell.Top + cell.Bottom) / 2));
    grid->IndicatorTitle()->SetShowDropDownSign(true);
    Pump();
    std::vector<COLORREF> after;
    for (Integer x = cell.Right - 12; x < cell.Right; ++x) after.push_back(pixel(x, (cell.Top + cell.Bottom) / 2));
    EXPECT_NE(before, after) << "the sign shows without another repaint";

    auto* dropdown = new TPopupMenu(form);
    grid->IndicatorTitle()->SetDropdownMenu(dropdown);
    // The title must notice that the menu is going away; otherwise the property would return a
    // dangling pointer.
    dropdown->Free();
    EXPECT_EQ(grid->IndicatorTitle()->DropdownMenu(), nullptr);
}

// ---- the drop-down box

TEST_F(DefValuesTest, ADropDownBoxWithoutALookupGridReadsNoneAndIgnoresWrites) {
    // A box without a column has no drop-down data list behind it. Object properties read null,
    // the options read empty and SortLocal reads false.
    TColumnDropDownBoxEh loose(nullptr);
    EXPECT_EQ(loose.Columns(), nullptr);
    EXPECT_EQ(loose.ColumnDefValues(), nullptr);
    EXPECT_TRUE(loose.Options().Empty());
    EXPECT_FALSE(loose.SortLocal());
    // The writes have nowhere to go and are dropped without an error, as the unchanged readings
    // below show.
    loose.SetOptions(TDBLookupGridEhOptions{dlgRowLinesEh});
    loose.SetSortLocal(true);
    EXPECT_TRUE(loose.Options().Empty());
    EXPECT_FALSE(loose.SortLocal());

    // A column's box does have a place for its settings, but the list is made on demand. Until
    // then the box answers with the values a fresh list would have.
    TColumnEh* column = counting->Columns()->Items(1);
    TColumnDropDownBoxEh* box = column->DropDownBox();
    EXPECT_EQ(box->Options(), (TDBLookupGridEhOptions{dlgColLinesEh})) << "a fresh lookup grid's";
    EXPECT_FALSE(box->SortLocal());
    EXPECT_FALSE(StoredEh(box, u"Columns"));
    EXPECT_FALSE(StoredEh(box, u"Options"));
    EXPECT_FALSE(StoredEh(box, u"ColumnDefValues"));
    // Assigning from a box whose list has not been made must not make one for the sake of copying
    // its defaults.
    TColumnDropDownBoxEh copy(column);
    copy.Assign(box);
    EXPECT_EQ(column->DropDownBoxDataListIfMade(), nullptr) << "reading, storing and copying make no lookup grid";
    // Asking for the columns needs a real collection, so this call makes the list. The checks that
    // nothing was made have to come before it.
    ASSERT_NE(box->Columns(), nullptr) << "its columns are the lookup grid's, made for them";
    EXPECT_EQ(column->DropDownBoxDataListIfMade(), column->DataList());
}

// Options, columns and title colour belong to the data list rather than the column itself, so the
// test saves them through the column and reads them back in another grid.
TEST_F(DefValuesTest, AStoredColumnTakesItsDropDownLookupSettingsBack) {
    // Turns the automatic columns into customised ones before they are saved.
    Customize();
    TColumnEh* column = counting->Columns()->Items(1);
    TColumnDropDownBoxEh* box = column->DropDownBox();
    box->SetOptions(TDBLookupGridEhOptions{dlgRowLinesEh});
    box->Columns()->Add()->SetFieldName(u"NAME");
    box->ColumnDefValues()->Title()->SetColor(clRed);
    TMemoryStream stream;
    counting->Columns()->SaveToStream(&stream);
    // Saving leaves the stream at its end, so it is rewound before loading.
    stream.SetPosition(0);
    // This grid has no data source, so its columns and their settings can only come from the
    // stream.
    auto* other = new TDBGridEh(form);
    other->Columns()->LoadFromStream(&stream);
    TColumnDropDownBoxEh* loaded = other->Columns()->Items(1)->DropDownBox();
    EXPECT_EQ(loaded->Options(), (TDBLookupGridEhOptions{dlgRowLinesEh}));
    ASSERT_EQ(loaded->Columns()->Count(), 1);
    EXPECT_EQ(loaded->Columns()->Items(0)->FieldName(), u"NAME");
    EXPECT_EQ(loaded->ColumnDefValues()->Title()->Color(), clRed);
    // Loading must not make a list for a column that had no drop-down settings to store.
    EXPECT_EQ(other->Columns()->Items(0)->DropDownBoxDataListIfMade(), nullptr) << "a plain column stays plain";
}

// The box holds no copies of these settings. Whatever is written through it shows up in the list,
// and a change made in the list is seen through the box.
TEST_F(DefValuesTest, TheBoxsLookupSettingsLiveInTheColumnsDataList) {
    TColumnEh* column = counting->Columns()->Items(1);
    TColumnDropDownBoxEh* box = column->DropDownBox();
    box->SetOptions(TDBLookupGridEhOptions{dlgColLinesEh, dlgRowLinesEh});
    TPopupDataGridEh* list = column->DataList();
    EXPECT_EQ(list->Options(), (TDBLookupGridEhOptions{dlgColLinesEh, dlgRowLinesEh}));
    EXPECT_TRUE(StoredEh(box, u"Options"));
    box->SetSortLocal(true);
    EXPECT_TRUE(list->SortLocal());
    // The same objects, not equal copies, so either route edits one collection.
    EXPECT_EQ(box->Columns(), list->Columns());
    EXPECT_EQ(box->ColumnDefValues(), list->ColumnDefValues());
    // The list's columns are still the automatic ones and need no storing. Adding one by hand
    // makes them customised, and the box reports that at once.
    EXPECT_FALSE(box->ColumnsStored()) << "default columns";
    list->Columns()->Add()->SetFieldName(u"NAME");
    EXPECT_TRUE(box->ColumnsStored());

    // A second column's box takes the customised columns and the options.
    TColumnEh* other = counting->Columns()->Items(2);
    // The target's list is a different object, so the assignment has to copy the column and the
    // options into it.
    other->DropDownBox()->Assign(box);
    ASSERT_NE(other->DropDownBox()->Columns(), nullptr);
    EXPECT_EQ(other->DropDownBox()->Columns()->Count(), 1);
    EXPECT_EQ(other->DropDownBox()->Columns()->Items(0)->FieldName(), u"NAME");
    EXPECT_EQ(other->DropDownBox()->Options(), (TDBLookupGridEhOptions{dlgColLinesEh, dlgRowLinesEh}));
    // Default columns in the source clear the copy's own.
    list->Columns()->Clear();
    // The source's columns were just cleared, so the one column copied earlier must go: the count
    // drops from 1 to 0.
    other->DropDownBox()->Assign(box);
    EXPECT_EQ(other->DropDownBox()->Columns()->Count(), 0);
}

// The column's four drop-down events are passed on to the data list. Handlers set on the column
// are found on the list, and clearing one on the list clears it for the column.
TEST_F(DefValuesTest, TheColumnsDropDownBoxEventsAreItsDataListsOwn) {
    TColumnEh* column = counting->Columns()->Items(1);
    Integer draws = 0, params = 0, marks = 0, clicks = 0;
    column->SetOnDropDownBoxDrawColumnCell(
        [&](TObject*, const TRect&, Integer, TColumnEh*, TGridDrawState) { ++draws; });
    column->SetOnDropDownBoxGetCellParams([&](TObject*, TColumnEh*, TFont*, TColor&, TGridDrawState) { ++params; });
    column->SetOnDropDownBoxSortMarkingChanged([&](TObject*) { ++marks; });
    column->SetOnDropDownBoxTitleBtnClick([&](TObject*, Integer, TColumnEh*) { ++clicks; });
    TPopupDataGridEh* list = column->DataList();
    // Checked before the direct calls below, since calling an empty handler would throw and end
    // the test early.
    ASSERT_TRUE(list->OnDrawColumnCell() && list->OnGetCellParams() && list->OnSortMarkingChanged() &&
                list->OnTitleBtnClick());
    // The handlers are called directly instead of through painting or clicks. They ignore their
    // arguments, so null columns and an empty rectangle will do.
    list->OnDrawColumnCell()(list, TRect{}, 0, nullptr, TGridDrawState());
    TColor background = clWindow;
    list->OnGetCellParams()(list, nullptr, nullptr, background, TGridDrawState());
    list->OnSortMarkingChanged()(list);
    list->OnTitleBtnClick()(list, 0, nullptr);
    // Four calls, one to each handler, give 1 + 1 + 1 + 1 = 4.
    EXPECT_EQ(draws + params + marks + clicks, 4);
    EXPECT_TRUE(column->OnDropDownBoxTitleBtnClick()) << "reading gives the list's";
    list->SetOnTitleBtnClick(nullptr);
    EXPECT_FALSE(column->OnDropDownBoxTitleBtnClick());
}

// Follows the same route as the events above, with an event that also gives an answer back through
// its Enabled parameter.
TEST_F(DefValuesTest, TheColumnsDropDownBoxButtonCheckIsItsDataListsOwn) {
    TColumnEh* column = counting->Columns()->Items(1);
    std::vector<Integer> asked;
    column->SetOnDropDownBoxCheckButton([&](TObject*, Integer ACol, TColumnEh*, bool& Enabled) {
        asked.push_back(ACol);
        Enabled = false;
    });
    TPopupDataGridEh* list = column->DataList();
    ASSERT_TRUE(list->OnCheckButton());
    // Starts as true so that the handler's false can be told from a value nobody touched. The
    // column number 3 must arrive unchanged in the asked list.
    bool enabled = true;
    list->OnCheckButton()(list, 3, nullptr, enabled);
    EXPECT_FALSE(enabled);
    EXPECT_EQ(asked, (std::vector<Integer>{3}));
    EXPECT_TRUE(column->OnDropDownBoxCheckButton()) << "reading gives the list's";
    list->SetOnCheckButton(nullptr);
    EXPECT_FALSE(column->OnDropDownBoxCheckButton());
}

}  // namespace
