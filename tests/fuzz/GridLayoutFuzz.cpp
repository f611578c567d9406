// The data grid's layout read back from a storage section (RestoreGridLayout): the
// words of each column's value and the row height. Any text restores what it can and
// leaves every column with a sensible width and index; what was restored, saved and
// restored into a fresh grid saves the same values again.
#include "tests/fuzz/FuzzSupport.h"

#include "grid/DBGridEh.h"
#include "platform/rtl/StringList.h"

#include <memory>

namespace {

const TDBGridEhRestoreParams kAllGridLayoutParts{grpColIndexEh,  grpColWidthsEh,    grpSortMarkerEh,   grpColVisibleEh,
                                                 grpRowHeightEh, grpDropDownRowsEh, grpDropDownWidthEh};

std::unique_ptr<TDBGridEh> MakeLayoutFuzzGrid() {
    auto grid = std::make_unique<TDBGridEh>(nullptr);
    grid->SetName(u"Grid1");
    for (const char16_t* name : {u"ID", u"NAME", u"NAME", u"AMOUNT"}) grid->Columns()->Add()->SetFieldName(name);
    grid->Columns()->Add();
    return grid;
}

String SavedGridLayoutText(TDBGridEh& Grid) {
    TMemIniFile ini(String{});
    Grid.SaveGridLayout(&ini, u"L");
    TStringList lines;
    ini.GetStrings(&lines);
    return lines.Text();
}

void RestoreGridLayoutText(TDBGridEh& Grid, const String& Text) {
    TMemIniFile ini(String{});
    TStringList lines;
    lines.SetText(Text);
    ini.SetStrings(&lines);
    Grid.RestoreGridLayout(&ini, u"L", kAllGridLayoutParts);
}

}  // namespace

void FuzzOne(const std::uint8_t* data, std::size_t size) {
    auto grid = MakeLayoutFuzzGrid();
    RestoreGridLayoutText(*grid, u"[L]\n" + FuzzText(data, size));
    FuzzCheck(grid->Columns()->Count() == 5, "restoring changed the number of columns");
    for (Integer i = 0; i < grid->Columns()->Count(); ++i) {
        TColumnEh* column = grid->Columns()->Items(i);
        FuzzCheck(column->Width() >= 0 && column->DropDownRows() >= 0 && column->DropDownWidth() >= 0,
                  "a restored size is negative");
    }
    FuzzCheck(grid->RowHeight() >= 0 && grid->RowLines() >= 0, "a restored row size is negative");
    const String first = SavedGridLayoutText(*grid);
    auto again = MakeLayoutFuzzGrid();
    RestoreGridLayoutText(*again, first);
    FuzzCheck(SavedGridLayoutText(*again) == first, "a layout saved, restored and saved again differs");
}

std::vector<FuzzInput> FuzzSeeds() {
    auto grid = MakeLayoutFuzzGrid();
    grid->Columns()->Items(3)->SetWidth(91);
    grid->Columns()->Items(1)->SetVisible(false);
    grid->Columns()->Items(2)->Title()->SetSortMarker(smUpEh);
    grid->SetRowHeight(7);
    String text = SavedGridLayoutText(*grid);
    text = text.substr(text.find(u'\n') + 1);  // without the section line
    return {FuzzBytes(text), FuzzBytes(std::string_view("Grid1.ID=3 x,-5,,9\n(Default)=1 2 3\n"))};
}
