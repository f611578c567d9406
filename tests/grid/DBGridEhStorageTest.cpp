// The grid's layout kept in an INI file and in the registry: round trips with
// reordered columns, the default section of a grid on a form or a pane, colliding
// value names, damaged values and a storage that fails.
#include "tests/grid/DBGridEhGridFixture.h"
#include "tests/grid/GridTitleDragSupport.h"

#include "platform/rtl/Registry.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Saves a grid's layout to an INI file or the registry, disturbs the grid, restores it and
// compares the result. The fixture gives a test its own directory for both stores and holds the
// three columns by pointer in creation order, so a check follows a column wherever it has moved.
// Rearrange sets a known layout, Scramble replaces it with different values, and ExpectRearranged
// can then pass only if the restore brought the first layout back. Other tests write the stored
// strings by hand, or build a second grid of the same name to play the next run of the program.
class TMainForm : public TForm {
    QV_CLASS(TMainForm, TForm)
    using TForm::TForm;
};

class StorageTest : public DBGridEhGridFixture {
protected:
    void SetUp() override {
        DBGridEhGridFixture::SetUp();
        // The process number and the test's name go into the path, so tests running side by side
        // in separate processes do not read or delete one another's files.
        dir = fs::temp_directory_path() / ("qv-grid-layout-" + std::to_string(getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
        // HKEY_CURRENT_USER is backed by a file in the test's directory from here on, which keeps
        // the registry tests away from the user's own settings. It needs the directory created
        // just before.
        SetRegistryStoreFile(HKEY_CURRENT_USER, String((dir / "user.reg").u16string()));
        grid->SetName(u"Grid1");
        Open(3, 3);
        // These pointers are taken while the order is still ID, NAME, AMOUNT. Later columns[2]
        // means AMOUNT even when it stands first in the grid.
        for (Integer i = 0; i < 3; ++i) columns.push_back(grid->Columns()->Items(i));
    }
    void TearDown() override {
        // The store is switched away from user.reg while its directory still exists; only then is
        // the directory deleted.
        SetRegistryStoreFile(HKEY_CURRENT_USER, u"");
        fs::remove_all(dir);
        DBGridEhGridFixture::TearDown();
    }
    String IniPath() const { return String((dir / "layout.ini").u16string()); }
    String Order() {
        String names;
        for (Integer i = 0; i < grid->Columns()->Count(); ++i)
            names += (i ? u"," : u"") + grid->Columns()->Items(i)->FieldName();
        return names;
    }
    // Gives the columns a recognisable layout: reordered, resized, sorted, one hidden.
    void Rearrange() {
        // Moving AMOUNT to index 0 pushes ID to 1 and NAME to 2. The lines below go on using
        // creation order, so width 73 belongs to AMOUNT, not to the column now standing third.
        static_cast<TCollectionItem*>(columns[2])->SetIndex(0);  // AMOUNT,ID,NAME
        columns[0]->SetWidth(71);
        columns[1]->SetWidth(72);
        columns[2]->SetWidth(73);
        columns[1]->Title()->SetSortMarker(smDownEh);
        columns[1]->Title()->SetSortIndex(1);
        columns[0]->SetVisible(false);
        columns[2]->SetDropDownRows(12);
        columns[2]->SetDropDownWidth(250);
    }
    // Undoes Rearrange with values that differ from it in each part the tests compare. The indexes
    // are set in ascending order so that a later move does not disturb an earlier one:
    // AMOUNT,ID,NAME becomes ID,AMOUNT,NAME, then ID,NAME,AMOUNT, and the last call finds its
    // column in place.
    void Scramble() {
        static_cast<TCollectionItem*>(columns[0])->SetIndex(0);
        static_cast<TCollectionItem*>(columns[1])->SetIndex(1);
        static_cast<TCollectionItem*>(columns[2])->SetIndex(2);
        for (TColumnEh* column : columns) {
            column->SetWidth(40);
            column->SetVisible(true);
            column->Title()->SetSortMarker(smNoneEh);
            column->Title()->SetSortIndex(0);
            column->SetDropDownRows(7);
            column->SetDropDownWidth(0);
        }
    }
    void ExpectRearranged() {
        EXPECT_EQ(Order(), u"AMOUNT,ID,NAME");
        EXPECT_EQ(columns[0]->Width(), 71);
        EXPECT_EQ(columns[1]->Width(), 72);
        EXPECT_EQ(columns[2]->Width(), 73);
        EXPECT_EQ(columns[1]->Title()->SortMarker(), smDownEh);
        EXPECT_EQ(columns[1]->Title()->SortIndex(), 1);
        EXPECT_FALSE(columns[0]->Visible());
        EXPECT_TRUE(columns[1]->Visible());
        EXPECT_EQ(columns[2]->DropDownRows(), 12);
        EXPECT_EQ(columns[2]->DropDownWidth(), 250);
    }

    const TColumnEhRestoreParams allColumnParams{crpColIndexEh,   crpColWidthsEh,    crpSortMarkerEh,
                                                 crpColVisibleEh, crpDropDownRowsEh, crpDropDownWidthEh};
    // Covers the same parts as the column set plus the row height, which belongs to the grid as a
    // whole and so appears only in the grid layout methods.
    const TDBGridEhRestoreParams allGridParams{grpColIndexEh,   grpColWidthsEh, grpSortMarkerEh,   grpColVisibleEh,
                                               grpRowHeightEh, grpDropDownRowsEh, grpDropDownWidthEh};
    fs::path dir;
    std::vector<TColumnEh*> columns;
};

TEST_F(StorageTest, AnIniRoundTripPutsTheColumnsBack) {
    Rearrange();
    grid->SaveColumnsLayoutIni(IniPath(), u"Layout", true);
    {
        TMemIniFile ini(IniPath());
        // The seven words are index, width, sort marker, visible, sort index, drop-down rows and
        // drop-down width. ID was pushed to index 1, is 71 wide, unsorted and hidden, and keeps 7
        // rows and width 0, hence 1,71,0,0,0,7,0.
        EXPECT_EQ(ini.ReadString(u"Layout", u"Grid1.ID", u""), u"1,71,0,0,0,7,0");
        EXPECT_EQ(ini.ReadString(u"Layout", u"Grid1.AMOUNT", u""), u"0,73,0,1,0,12,250");
    }
    Scramble();
    grid->RestoreColumnsLayoutIni(IniPath(), u"Layout", allColumnParams);
    ExpectRearranged();
    // A restore works under an update lock; a count left above zero would keep the grid from
    // laying out again.
    EXPECT_EQ(grid->UpdateLock(), 0);
}

TEST_F(StorageTest, OnlyTheChosenPartsAreRestored) {
    Rearrange();
    grid->SaveColumnsLayoutIni(IniPath(), u"Layout", true);
    Scramble();
    // The stored string holds the full layout, but only widths are asked for. The order,
    // visibility, marker and drop-down rows must therefore still be the ones Scramble set.
    grid->RestoreColumnsLayoutIni(IniPath(), u"Layout", TColumnEhRestoreParams{crpColWidthsEh});
    EXPECT_EQ(Order(), u"ID,NAME,AMOUNT");
    EXPECT_EQ(columns[2]->Width(), 73);
    EXPECT_TRUE(columns[0]->Visible());
    EXPECT_EQ(columns[1]->Title()->SortMarker(), smNoneEh);
    EXPECT_EQ(columns[2]->DropDownRows(), 7);
}

TEST_F(StorageTest, TheGridLayoutAddsTheRowHeight) {
    Rearrange();
    grid->SetRowHeight(9);
    grid->SetRowLines(2);
    grid->SaveGridLayoutIni(IniPath(), u"Layout", true);
    {
        TMemIniFile ini(IniPath());
        // Row height and row lines share one value, 9 and 2 here, stored beside the column values
        // under a name of its own.
        EXPECT_EQ(ini.ReadString(u"Layout", u"(Default)", u""), u"9,2");
    }
    Scramble();
    grid->SetRowHeight(0);
    grid->SetRowLines(0);
    grid->RestoreGridLayoutIni(IniPath(), u"Layout", allGridParams);
    ExpectRearranged();
    EXPECT_EQ(grid->RowHeight(), 9);
    EXPECT_EQ(grid->RowLines(), 2);
}

TEST_F(StorageTest, TheRegistryKeepsTheLayoutUnderTheFormsSection) {
    // The default section starts with the form's class name, which is why a named form class is
    // needed. A grid owned by the form gives TMainFormGrid1, while one owned by the pane gives
    // TMainFormPane1.Grid1, so two grids called Grid1 do not share a section.
    auto* mainForm = new TMainForm(nullptr);
    auto* pane = new TComponent(mainForm);
    pane->SetName(u"Pane1");
    auto* direct = new TDBGridEh(mainForm);
    direct->SetName(u"Grid1");
    auto* nested = new TDBGridEh(pane);
    nested->SetName(u"Grid1");
    for (TDBGridEh* g : {direct, nested}) {
        g->SetDataSource(source);
        // These grids have no parent window. The empty pair still runs one layout after the data
        // source is set and before the first column is used.
        g->BeginLayout();
        g->EndLayout();
    }
    direct->Columns()->Items(0)->SetWidth(61);
    nested->Columns()->Items(0)->SetWidth(62);
    nested->SetRowHeight(5);
    {
        TRegIniFile reg(u"Software\\Quilvaro\\Grids");
        // A leftover value in the section shows whether saving merges with the old contents or
        // replaces them.
        reg.WriteString(u"TMainFormGrid1", u"Stale", u"1");
        direct->SaveColumnsLayout(&reg);
        nested->SaveGridLayout(&reg);
    }
    // The writing object has gone out of scope before the reload, and the checks below open a new
    // one, so they do not depend on anything the writer still held.
    RegistryReload();
    TRegIniFile reg(u"Software\\Quilvaro\\Grids");
    EXPECT_EQ(reg.ReadString(u"TMainFormGrid1", u"Grid1.ID", u""), u"0,61,0,1,0,7,0");
    EXPECT_EQ(reg.ReadString(u"TMainFormGrid1", u"Stale", u"gone"), u"gone") << "the section is replaced";
    EXPECT_EQ(reg.ReadString(u"TMainFormPane1.Grid1", u"Grid1.ID", u""), u"0,62,0,1,0,7,0");
    EXPECT_EQ(reg.ReadString(u"TMainFormPane1.Grid1", u"", u""), u"5,0") << "the section's default value";
    nested->Columns()->Items(0)->SetWidth(10);
    nested->SetRowHeight(0);
    nested->RestoreGridLayout(&reg, allGridParams);
    EXPECT_EQ(nested->Columns()->Items(0)->Width(), 62);
    EXPECT_EQ(nested->RowHeight(), 5);
    mainForm->Free();
}

// Two columns on one field, or two without a field, would share one value name and
// the second would overwrite the first.
TEST_F(StorageTest, CollidingNamesGetDistinctValues) {
    grid->Columns()->Clear();
    TColumnEh* first = grid->Columns()->Add();
    first->SetFieldName(u"NAME");
    TColumnEh* second = grid->Columns()->Add();
    second->SetFieldName(u"NAME");
    TColumnEh* loose1 = grid->Columns()->Add();
    TColumnEh* loose2 = grid->Columns()->Add();
    EXPECT_EQ(grid->ColumnLayoutValueName(0), u"Grid1.NAME");
    // The first column of a name keeps it bare and the second gets #2. Columns without a field
    // follow the same rule with an empty field part, which gives Grid1. and Grid1.#2.
    EXPECT_EQ(grid->ColumnLayoutValueName(1), u"Grid1.NAME#2");
    EXPECT_EQ(grid->ColumnLayoutValueName(2), u"Grid1.");
    EXPECT_EQ(grid->ColumnLayoutValueName(3), u"Grid1.#2");
    first->SetWidth(31);
    second->SetWidth(32);
    loose1->SetWidth(33);
    loose2->SetWidth(34);
    grid->SaveColumnsLayoutIni(IniPath(), u"L", true);
    // One common width that was never saved makes sure that a column left out by the restore, or
    // given its twin's value, is noticed.
    for (TColumnEh* column : {first, second, loose1, loose2}) column->SetWidth(5);
    grid->RestoreColumnsLayoutIni(IniPath(), u"L", allColumnParams);
    EXPECT_EQ(first->Width(), 31);
    EXPECT_EQ(second->Width(), 32);
    EXPECT_EQ(loose1->Width(), 33);
    EXPECT_EQ(loose2->Width(), 34);
}

TEST_F(StorageTest, TwoColumnsClaimingOneIndexKeepTheirOldOrder) {
    {
        // ID asks for index 2 while NAME and AMOUNT both ask for 0. NAME stood before AMOUNT, so
        // the tie goes to NAME, AMOUNT comes next and ID ends last.
        TMemIniFile ini(IniPath());
        ini.WriteString(u"L", u"Grid1.ID", u"2");
        ini.WriteString(u"L", u"Grid1.NAME", u"0");
        ini.WriteString(u"L", u"Grid1.AMOUNT", u"0");
        ini.UpdateFile();
    }
    grid->RestoreColumnsLayoutIni(IniPath(), u"L", allColumnParams);
    EXPECT_EQ(Order(), u"NAME,AMOUNT,ID") << "NAME came first, AMOUNT follows it";
}

TEST_F(StorageTest, DamagedWordsKeepTheCurrentValues) {
    struct Case {
        const char16_t* value;
        const char* what;
        Integer width;
        TSortMarkerEh marker;
        bool visible;
        Integer dropDownRows;
        Integer dropDownWidth;
    };
    // Words are judged one at a time: a bad one leaves its own setting alone and does not spoil
    // the others. In "1 80" a space separates as well as a comma, so the width becomes 80 and the
    // absent words change nothing. In "99,,," the index is past the last column and the width word
    // is empty, so order and width 40 both stay.
    const Case cases[] = {
        {u"1,80,2,0,1,9,120", "a sound value", 80, smUpEh, false, 9, 120},
        {u"x,y,z,?,!,a,b", "no numbers", 40, smNoneEh, true, 7, 0},
        {u"1,-80,3,2,1,-9,-120", "out of range", 40, smNoneEh, true, 7, 0},
        {u"1 80", "short, with a space", 80, smNoneEh, true, 7, 0},
        {u"", "nothing stored", 40, smNoneEh, true, 7, 0},
        {u"99,,,", "an index beyond the columns", 40, smNoneEh, true, 7, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scramble();
        {
            TMemIniFile ini(IniPath());
            // The file outlives the loop's pass, so the section is emptied first; otherwise the
            // case with nothing stored would read the string of the case before it.
            ini.EraseSection(u"L");
            if (*c.value) ini.WriteString(u"L", u"Grid1.NAME", c.value);
            ini.UpdateFile();
        }
        grid->RestoreColumnsLayoutIni(IniPath(), u"L", allColumnParams);
        EXPECT_EQ(Order(), u"ID,NAME,AMOUNT");
        EXPECT_EQ(columns[1]->Width(), c.width);
        EXPECT_EQ(columns[1]->Title()->SortMarker(), c.marker);
        EXPECT_EQ(columns[1]->Visible(), c.visible);
        EXPECT_EQ(columns[1]->DropDownRows(), c.dropDownRows);
        EXPECT_EQ(columns[1]->DropDownWidth(), c.dropDownWidth);
    }
}

// A storage whose reading fails passes its error on; the grid is not left locked and
// fits its columns again.
class TFailingIniEh : public TMemIniFile {
public:
    using TMemIniFile::TMemIniFile;
    String ReadString(const String&, const String&, const String&) override {
        throw Exception(u"Unable to read the layout");
    }
};

TEST_F(StorageTest, AFailingStorageRaisesAndPutsTheGridBack) {
    // Automatic fitting is switched on beforehand because the check after the failure needs to see
    // it on again, not merely off as it would be in a grid that never used it.
    grid->SetAutoFitColWidths(true);
    TFailingIniEh ini(IniPath());
    try {
        grid->RestoreColumnsLayout(&ini, u"L", allColumnParams);
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"Unable to read the layout");
    }
    EXPECT_EQ(grid->UpdateLock(), 0);
    EXPECT_TRUE(grid->AutoFitColWidths());
    const String unwritable = String((dir / "missing" / "deeper" / "layout.ini").u16string());
    // The directories above the file do not exist, so writing has to fail, and the caller must
    // hear of it instead of losing the layout silently.
    EXPECT_THROW(grid->SaveColumnsLayoutIni(unwritable, u"L", true), Exception);
}

// Columns that share a field (or have none) are told apart by the order the program made
// them in, not by where the user has since moved them: the next run makes them in the
// same order and must get each one's own layout back.
TEST_F(StorageTest, AColumnReorderedByATitleDragComesBackOntoTheSameColumn) {
    const auto build = [](TCustomDBGridEh* Grid) {
        Grid->Columns()->Clear();
        for (const Char* field : {u"NAME", u"NAME", u"", u""}) Grid->Columns()->Add()->SetFieldName(field);
        const Char* captions[] = {u"Name A", u"Name B", u"Loose A", u"Loose B"};
        for (Integer i = 0; i < 4; ++i) Grid->Columns()->Items(i)->Title()->SetCaption(captions[i]);
    };
    const auto captions = [](TCustomDBGridEh* Grid) {
        String out;
        for (Integer i = 0; i < Grid->Columns()->Count(); ++i)
            out += (i ? u"," : u"") + Grid->Columns()->Items(i)->Title()->Caption() + u"=" +
                   IntToStr(Grid->Columns()->Items(i)->Width());
        return out;
    };
    build(grid);
    const Integer widths[] = {61, 62, 63, 64};
    for (Integer i = 0; i < 4; ++i) grid->Columns()->Items(i)->SetWidth(widths[i]);
    grid->SetFocus();
    Pump();
    // The first drag swaps the two NAME columns and the second swaps the two without a field.
    // Widths travel with their columns, so the order of widths becomes 62,61,64,63.
    DragTitleAlongTitleRow(grid, 0, 1);
    DragTitleAlongTitleRow(grid, 3, 2);
    const String arranged = captions(grid);
    ASSERT_EQ(arranged, u"Name B=62,Name A=61,Loose B=64,Loose A=63");
    grid->SaveColumnsLayoutIni(IniPath(), u"L", true);

    TForm* next = new TForm(nullptr);
    // Declared right after the form, so the second form and the grid it owns are freed on whatever
    // way the test is left.
    TScopeGuard freeNext([next] { next->Free(); });
    next->SetBounds(0, 0, 600, 400);
    auto* restored = new TDBGridEh(next);
    // The stored value names begin with the grid's name, so the second grid must be called Grid1
    // too or it would find nothing to restore.
    restored->SetName(u"Grid1");
    restored->SetBounds(0, 0, 500, 300);
    restored->SetParent(next);
    restored->SetDataSource(source);
    // The columns are made in the original order, not the dragged one. If names such as
    // Grid1.NAME#2 were given by position, Name A and Name B would now receive each other's
    // layout.
    build(restored);
    restored->RestoreColumnsLayoutIni(IniPath(), u"L", allColumnParams);
    EXPECT_EQ(captions(restored), arranged);
}

}  // namespace
