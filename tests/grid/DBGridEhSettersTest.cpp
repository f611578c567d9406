// What the data grid's layout properties do when set: the options become the base
// grid's, the column-resize switches of both option sets stay in step, sort markers
// and negative counts.
#include "tests/grid/DBGridEhGridFixture.h"

#include <gtest/gtest.h>

namespace {

using SettersTest = DBGridEhGridFixture;

// The data grid has an Options() of its own that hides the base grid's. Calling through the base
// type reaches the set the base grid actually works with.
TGridOptions BaseOptions(TCustomDBGridEh* Grid) { return static_cast<TCustomGridEh*>(Grid)->Options(); }

TEST_F(SettersTest, EachOptionBecomesItsBaseGridOptions) {
    struct Case {
        TDBGridOption option;
        TGridOptions base;
    };
    // The expected base set is complete, not a minimum, so an option that brought in an extra one
    // would fail. dgTitles and dgMultiSelect have no counterpart in the base grid and leave its
    // set empty.
    const Case cases[] = {
        {dgColLines, {goFixedVertLine, goVertLine}}, {dgRowLines, {goFixedHorzLine, goHorzLine}},
        {dgTabs, {goTabs}},                         {dgEditing, {goEditing}},
        {dgAlwaysShowEditor, {goAlwaysShowEditor}}, {dgRowSelect, {goRowSelect}},
        {dgTitles, {}},                             {dgMultiSelect, {}},
    };
    // Sizing and moving columns also depend on the second option set, which this test leaves
    // alone, so both are taken out before comparing.
    const TGridOptions sizing{goColSizing, goColMoving};
    for (const Case& c : cases) {
        grid->SetOptions(TDBGridOptions{c.option});
        EXPECT_EQ(BaseOptions(grid) - sizing, c.base) << "option " << static_cast<int>(c.option);
    }
    // Row sizing has its own switch and no member in the option set used here. The base options
    // are rebuilt when that set is assigned, and goRowSizing must survive it.
    grid->SetRowSizingAllowed(true);
    grid->SetOptions(TDBGridOptions{dgTabs});
    EXPECT_EQ(BaseOptions(grid) - sizing, (TGridOptions{goTabs, goRowSizing})) << "row sizing stays";
    grid->SetRowSizingAllowed(false);
    EXPECT_FALSE(BaseOptions(grid).Contains(goRowSizing));
}

TEST_F(SettersTest, SelectingWholeRowsDropsEditing) {
    // dgRowSelect wins over both editing options. They are removed from the grid's own set too, so
    // they do not return when row selection is later switched off.
    grid->SetOptions(TDBGridOptions{dgRowSelect, dgEditing, dgAlwaysShowEditor, dgTitles});
    EXPECT_EQ(grid->Options(), (TDBGridOptions{dgRowSelect, dgTitles}));
    EXPECT_FALSE(BaseOptions(grid).Contains(goEditing));
    EXPECT_FALSE(BaseOptions(grid).Contains(goAlwaysShowEditor));
}

TEST_F(SettersTest, ColumnResizeOptionsStayInStep) {
    const TDBGridEhOptions both{dghColumnResize, dghColumnMove};
    ASSERT_TRUE(grid->Options().Contains(dgColumnResize));
    // For these sets <= means "is contained in", so both options must be on at the start.
    ASSERT_TRUE(both <= grid->OptionsEh());

    grid->SetOptions(grid->Options() - TDBGridOptions{dgColumnResize});
    // The * operator gives the intersection, and an empty one means neither option is left.
    EXPECT_TRUE((grid->OptionsEh() * both).Empty()) << "switching it off switches both off";
    EXPECT_FALSE(BaseOptions(grid).Contains(goColSizing));
    EXPECT_FALSE(BaseOptions(grid).Contains(goColMoving));

    // The base grid follows the two options separately: goColSizing goes with dghColumnResize and
    // goColMoving with dghColumnMove. dgColumnResize stands for the pair and is on only while both
    // are.
    grid->SetOptionsEh(grid->OptionsEh() + TDBGridEhOptions{dghColumnResize});
    EXPECT_FALSE(grid->Options().Contains(dgColumnResize)) << "one of the two is not enough";
    EXPECT_TRUE(BaseOptions(grid).Contains(goColSizing));
    EXPECT_FALSE(BaseOptions(grid).Contains(goColMoving));

    grid->SetOptionsEh(grid->OptionsEh() + TDBGridEhOptions{dghColumnMove});
    EXPECT_TRUE(grid->Options().Contains(dgColumnResize)) << "both switch it on";
    EXPECT_TRUE(BaseOptions(grid).Contains(goColMoving));

    grid->SetOptionsEh(grid->OptionsEh() - TDBGridEhOptions{dghColumnMove});
    EXPECT_FALSE(grid->Options().Contains(dgColumnResize)) << "losing one switches it off";
    EXPECT_TRUE(grid->OptionsEh().Contains(dghColumnResize)) << "the other stays as set";

    grid->SetOptions(grid->Options() + TDBGridOptions{dgColumnResize});
    EXPECT_TRUE(both <= grid->OptionsEh()) << "switching it on switches both on";
}

TEST_F(SettersTest, SwitchingMultiSortMarkingOffKeepsTheFirstMarker) {
    Open(3, 3);
    grid->SetOptionsEh(grid->OptionsEh() + TDBGridEhOptions{dghMultiSortMarking});
    const TSortMarkerEh markers[] = {smUpEh, smDownEh, smUpEh};
    for (Integer i = 0; i < 3; ++i) {
        // The positions run against the column order: column 2 gets position 1, column 1 gets 2
        // and column 0 gets 3. A grid that kept the leftmost marker instead of the first in sort
        // order would keep column 0 and fail.
        TColumnEh* column = grid->Columns()->Items(2 - i);
        column->Title()->SetSortMarker(markers[i]);
        column->Title()->SetSortIndex(i + 1);
    }
    // The list of marked columns is rebuilt from the markers and positions just set. Switching the
    // option off then has three entries to cut down to one.
    grid->SetSortMarkedColumns();
    ASSERT_EQ(grid->SortMarkedColumns()->Count(), 3);
    grid->SetOptionsEh(grid->OptionsEh() - TDBGridEhOptions{dghMultiSortMarking});
    EXPECT_EQ(grid->Columns()->Items(2)->Title()->SortMarker(), smUpEh) << "the first in sort order";
    EXPECT_EQ(grid->Columns()->Items(1)->Title()->SortMarker(), smNoneEh);
    EXPECT_EQ(grid->Columns()->Items(0)->Title()->SortMarker(), smNoneEh);
}

TEST_F(SettersTest, NegativeCountsAreIgnored) {
    // Valid values go in first, so that an ignored negative can be told from one stored as zero.
    // The row height below follows another rule: it is not ignored but raised to 0.
    grid->SetFrozenCols(1);
    grid->SetFooterRowCount(2);
    grid->SetFrozenCols(-1);
    grid->SetFooterRowCount(-1);
    EXPECT_EQ(grid->FrozenCols(), 1);
    EXPECT_EQ(grid->FooterRowCount(), 2);
    grid->SetRowHeight(-5);
    EXPECT_EQ(grid->RowHeight(), 0) << "a negative row height is stored as 0";
}

TEST_F(SettersTest, MultiSelectSwitchedOffClearsTheSelection) {
    Open(4, 4);
    grid->SetOptions(grid->Options() + TDBGridOptions{dgMultiSelect});
    GoTo(2);
    grid->SelectedRows()->SetCurrentRowSelected(true);
    // The selection must exist before the option goes, otherwise the empty selection at the end
    // would prove nothing.
    ASSERT_EQ(grid->Selection()->SelectionType(), gstRecordBookmarks);
    grid->SetOptions(grid->Options() - TDBGridOptions{dgMultiSelect});
    EXPECT_EQ(grid->Selection()->SelectionType(), gstNon);
    EXPECT_EQ(grid->SelectedRows()->Count(), 0);
}

TEST_F(SettersTest, AnotherDataSourceClearsTheSelection) {
    Open(4, 4);
    grid->SetOptions(grid->Options() + TDBGridOptions{dgMultiSelect});
    grid->Selection()->SelectAll();
    ASSERT_EQ(grid->Selection()->SelectionType(), gstAll);
    auto* other = new TDataSource(form);
    // The new source leads to the same dataset. The selection is therefore cleared because the
    // source changed, even though its records are still the same ones.
    other->SetDataSet(table);
    grid->SetDataSource(other);
    EXPECT_EQ(grid->Selection()->SelectionType(), gstNon);
    EXPECT_EQ(grid->SumList()->DataSet(), table) << "the footers follow the dataset";
}

TEST_F(SettersTest, AutoFitSwitchesKeepTheWidthsToScaleFrom) {
    Open(3, 3);
    TColumnEh* name = grid->Columns()->Items(1);
    // The width of 90 is the one to follow: fitting keeps it as InitWidth() while Width() changes,
    // and switching the fitting off puts it back. The horizontal scroll bar goes and returns with
    // the switch.
    name->SetWidth(90);
    grid->SetAutoFitColWidths(true);
    EXPECT_EQ(name->InitWidth(), 90) << "the width before fitting";
    EXPECT_EQ(grid->ScrollBars(), ssNone);
    EXPECT_NE(name->Width(), 90) << "fitted to the client width";
    grid->SetAutoFitColWidths(false);
    EXPECT_EQ(name->Width(), 90) << "back to the width it had";
    EXPECT_EQ(grid->ScrollBars(), ssHorizontal);
}

TEST_F(SettersTest, ATitleFontChangeLeavesTheParentsFontAndLaysOut) {
    Open(3, 3);
    const Integer before = grid->TitleRowHeight();
    // The grid must be following its parent's font first, or the check that the title font change
    // ends this would hold from the start.
    grid->SetParentFont(true);
    grid->TitleFont()->SetSize(grid->TitleFont()->Size() * 2);
    EXPECT_FALSE(grid->ParentFont());
    EXPECT_GT(grid->TitleRowHeight(), before);
}

}  // namespace
