// The grid's layout kept between runs: one value a column with its index, width,
// sort marker, visibility, sort index and drop-down sizes, and for the grid layout
// the row height and lines, in a registry key or an INI file. What is read back is
// checked word by word: a word that is no number or no sensible value for its place
// keeps the column's current value, so a damaged section restores what it can.
#include "grid/DBGridEh.h"

#include "platform/rtl/Strings.h"

#include <functional>
#include <vector>

// Where a layout goes: named string values of one section and the section's default
// value, over either kind of storage.
struct TCustomDBGridEh::TLayoutStorageEh {
    // Gives an empty string when the value is missing, which the restoring code takes as nothing
    // stored.
    std::function<String(const String& Name)> Read;
    std::function<void(const String& Name, const String& Value)> Write;
    std::function<void()> Erase;
    std::function<String()> ReadDefault;
    std::function<void(const String& Value)> WriteDefault;
};

namespace {

// The number of words SaveColumnsTo writes for a column. RestoreColumnsFrom picks them by fixed
// position, so a new word belongs at the end.
constexpr Integer kLayoutWordCountEh = 7;
// The INI name of a section's default value; the registry has a nameless value.
const String kIniDefaultValueNameEh = u"(Default)";

TCustomDBGridEh::TLayoutStorageEh RegistryLayoutStorage(TRegIniFile* RegIni, const String& Section) {
    // The closures copy the section name but hold the registry object by pointer, so that object
    // must outlive the storage made from it. The same goes for the INI storage below.
    return {[=](const String& Name) { return RegIni->ReadString(Section, Name, String()); },
            [=](const String& Name, const String& Value) { RegIni->WriteString(Section, Name, Value); },
            [=] { RegIni->EraseSection(Section); },
            [=] { return RegIni->ReadString(Section, String(), String()); },
            [=](const String& Value) { RegIni->WriteString(Section, String(), Value); }};
}

TCustomDBGridEh::TLayoutStorageEh IniLayoutStorage(TCustomIniFile* Ini, const String& Section) {
    return {[=](const String& Name) { return Ini->ReadString(Section, Name, String()); },
            [=](const String& Name, const String& Value) { Ini->WriteString(Section, Name, Value); },
            [=] { Ini->EraseSection(Section); },
            [=] { return Ini->ReadString(Section, kIniDefaultValueNameEh, String()); },
            [=](const String& Value) { Ini->WriteString(Section, kIniDefaultValueNameEh, Value); }};
}

// The words of a stored value, split at spaces and commas.
std::vector<String> LayoutWordsEh(const String& Value) {
    // Runs of separators yield no empty words: "2, 64" and "2,64" both give two words. An empty
    // field therefore vanishes and later words move up, so that in "2,,1" the 1 is word 2.
    std::vector<String> words;
    String word;
    for (Char c : Value) {
        if (c == u' ' || c == u',') {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

// Word Number (1-based) when it is a whole number from Low to High; else Current.
Integer LayoutWordEh(const std::vector<String>& Words, size_t Number, Integer Current, Integer Low, Integer High) {
    // With the words "3" and "abc" and the range 0 to 5, word 1 gives 3, while word 2 and the
    // missing word 3 give Current. A number out of range is refused, not clamped: 9 gives Current
    // too, not 5.
    Integer value = 0;
    if (Number > Words.size() || !TryStrToInt(Words[Number - 1], value)) return Current;
    return value >= Low && value <= High ? value : Current;
}

constexpr Integer kNoLimitEh = 0x7FFFFFFF;

}  // namespace

// --- value names ----------------------------------------------------------------------------

// Columns sharing a name (one field twice, or no field) are numbered in the order they were
// made, which the next run repeats, not in their present order, which the user changes.
String TCustomDBGridEh::ColumnLayoutValueName(Integer Index) {
    // The grid's name leads, so several grids can keep their columns in one section without mixing
    // them up, as long as their names differ.
    const auto baseName = [this](Integer i) { return Name() + u"." + FColumns->Items(i)->FieldName(); };
    const String base = baseName(Index);
    const Integer id = FColumns->Items(Index)->ID();
    Integer taken = 0;
    // Counts the columns of the same name with a lower ID, ignoring case. In Grid1, three columns
    // on the field Price with IDs 4, 7 and 9 get Grid1.Price, Grid1.Price#2 and Grid1.Price#3,
    // wherever they now stand.
    for (Integer i = 0; i < FColumns->Count(); ++i)
        if (i != Index && FColumns->Items(i)->ID() < id && SameText(baseName(i), base)) ++taken;
    return taken == 0 ? base : base + u"#" + IntToStr(taken + 1);
}

// --- saving ---------------------------------------------------------------------------------

void TCustomDBGridEh::SaveColumnsTo(TLayoutStorageEh& Storage) {
    for (Integer i = 0; i < FColumns->Count(); ++i) {
        TColumnEh* column = FColumns->Items(i);
        // The order here is the stored format. The words are read back as index 1, width 2, sort
        // marker 3, visibility 4, sort index 5, drop-down rows 6 and drop-down width 7, so a swap
        // would misread layouts already saved.
        const Integer values[kLayoutWordCountEh] = {column->Index(),
                                                    column->Width(),
                                                    static_cast<Integer>(column->Title()->SortMarker()),
                                                    column->Visible() ? 1 : 0,
                                                    column->Title()->SortIndex(),
                                                    column->DropDownRows(),
                                                    column->DropDownWidth()};
        String text;
        for (Integer w = 0; w < kLayoutWordCountEh; ++w) text += (w == 0 ? u"" : u",") + IntToStr(values[w]);
        Storage.Write(ColumnLayoutValueName(i), text);
    }
}

void TCustomDBGridEh::SaveColumnsLayout(TRegIniFile* ARegIni) {
    TLayoutStorageEh storage = RegistryLayoutStorage(ARegIni, GridDefaultSection(this));
    // The old section goes first, so columns that no longer exist leave no values behind. It also
    // takes the grid's row value with it.
    storage.Erase();
    SaveColumnsTo(storage);
}

void TCustomDBGridEh::SaveColumnsLayout(TCustomIniFile* ACustIni, const String& Section) {
    TLayoutStorageEh storage = IniLayoutStorage(ACustIni, Section);
    // Nothing is erased here, so values of other grids, and of columns since removed, stay in the
    // section. Callers who want it emptied do so beforehand.
    SaveColumnsTo(storage);
}

void TCustomDBGridEh::SaveColumnsLayoutIni(const String& IniFileName, const String& Section, bool DeleteSection) {
    TMemIniFile ini(IniFileName);
    TLayoutStorageEh storage = IniLayoutStorage(&ini, Section);
    if (DeleteSection) storage.Erase();
    SaveColumnsTo(storage);
    // TMemIniFile works in memory, and the file on disk changes only with this call.
    ini.UpdateFile();
}

void TCustomDBGridEh::SaveGridLayout(TRegIniFile* ARegIni) {
    SaveColumnsLayout(ARegIni);
    // Has to follow the column save, which erases the whole section. A row height of 18 with 0
    // extra lines is stored as "18,0".
    ARegIni->WriteString(GridDefaultSection(this), String(), IntToStr(RowHeight()) + u"," + IntToStr(RowLines()));
}

void TCustomDBGridEh::SaveGridLayout(TCustomIniFile* ACustIni, const String& Section) {
    SaveColumnsLayout(ACustIni, Section);
    ACustIni->WriteString(Section, kIniDefaultValueNameEh, IntToStr(RowHeight()) + u"," + IntToStr(RowLines()));
}

void TCustomDBGridEh::SaveGridLayoutIni(const String& IniFileName, const String& Section, bool DeleteSection) {
    TMemIniFile ini(IniFileName);
    // Erased before anything is written, since SaveGridLayout on an INI file does no erasing of
    // its own.
    if (DeleteSection) ini.EraseSection(Section);
    SaveGridLayout(&ini, Section);
    ini.UpdateFile();
}

// --- restoring ------------------------------------------------------------------------------

void TCustomDBGridEh::RestoreColumnsFrom(TLayoutStorageEh& Storage, TColumnEhRestoreParams RestoreParams) {
    BeginUpdate();
    const bool autoFit = FAutoFitColWidths;
    // Fitting is off while widths are set, so the stored ones go in unchanged. Switching it off
    // first puts the remembered widths back, which then serve as the current values for columns
    // with nothing stored.
    if (autoFit) SetAutoFitColWidths(false);
    ThenClosing(
        [&] {
            // Index and sort index are collected here and applied after the loop. Moving a column
            // during the loop would change which column Items(i) gives, so some would be read
            // twice and others not at all.
            struct TRestoredEh {
                TColumnEh* Column;
                Integer Index;
                Integer SortIndex;
            };
            const Integer count = FColumns->Count();
            std::vector<TRestoredEh> restored;
            for (Integer i = 0; i < count; ++i) {
                TColumnEh* column = FColumns->Items(i);
                // Starts from the column's own values, so a column with nothing stored claims the
                // place it has now.
                TRestoredEh entry{column, column->Index(), column->Title()->SortIndex()};
                const std::vector<String> words = LayoutWordsEh(Storage.Read(ColumnLayoutValueName(i)));
                if (!words.empty()) {
                    // An index saved when the grid had more columns can lie beyond the last one;
                    // it is then refused and the present index stays.
                    entry.Index = LayoutWordEh(words, 1, entry.Index, 0, count - 1);
                    if (RestoreParams.Contains(crpColWidthsEh))
                        column->SetWidth(LayoutWordEh(words, 2, column->Width(), 0, kNoLimitEh));
                    if (RestoreParams.Contains(crpSortMarkerEh)) {
                        const Integer marker = static_cast<Integer>(column->Title()->SortMarker());
                        column->Title()->SetSortMarker(
                            static_cast<TSortMarkerEh>(LayoutWordEh(words, 3, marker, 0, 2)));
                        // Here the fallback is 0 and not the present sort index, because the
                        // marker it belonged to has just been set anew.
                        entry.SortIndex = LayoutWordEh(words, 5, 0, 0, kNoLimitEh);
                    }
                    if (RestoreParams.Contains(crpColVisibleEh))
                        column->SetVisible(LayoutWordEh(words, 4, column->Visible() ? 1 : 0, 0, 1) == 1);
                    if (RestoreParams.Contains(crpDropDownRowsEh))
                        column->SetDropDownRows(LayoutWordEh(words, 6, column->DropDownRows(), 0, kNoLimitEh));
                    if (RestoreParams.Contains(crpDropDownWidthEh))
                        column->SetDropDownWidth(LayoutWordEh(words, 7, column->DropDownWidth(), 0, kNoLimitEh));
                }
                restored.push_back(entry);
            }
            // Sort indexes wait until the markers of all columns are set, since a marker change
            // alters the list of marked columns.
            if (RestoreParams.Contains(crpSortMarkerEh))
                for (const TRestoredEh& entry : restored) entry.Column->Title()->SetSortIndex(entry.SortIndex);
            // Leaves just this closure; the closing one below still ends the update and lays out.
            if (!RestoreParams.Contains(crpColIndexEh)) return;
            // Two columns claiming one index: the one first in the old order gets it.
            for (Integer target = 0; target < count; ++target)
                for (const TRestoredEh& entry : restored)
                    if (entry.Index == target) {
                        // Targets are filled from 0 upwards. If A, B and C claim 2, 0 and 1, B
                        // moves to 0 giving B A C, then C moves to 1 giving B C A, and A already
                        // stands at 2.
                        entry.Column->SetIndex(target);
                        break;
                    }
        },
        [this, autoFit] {
            // Switching the fit back on comes after the widths are restored, so they become the
            // remembered widths, except while loading. That call also lays out, hence the separate
            // layout in the other branch.
            EndUpdate();
            if (autoFit)
                SetAutoFitColWidths(true);
            else
                AutoFitIfNeeded();
        });
}

void TCustomDBGridEh::RestoreColumnsLayout(TRegIniFile* ARegIni, TColumnEhRestoreParams RestoreParams) {
    TLayoutStorageEh storage = RegistryLayoutStorage(ARegIni, GridDefaultSection(this));
    RestoreColumnsFrom(storage, RestoreParams);
}

void TCustomDBGridEh::RestoreColumnsLayout(TCustomIniFile* ACustIni, const String& Section,
                                           TColumnEhRestoreParams RestoreParams) {
    TLayoutStorageEh storage = IniLayoutStorage(ACustIni, Section);
    RestoreColumnsFrom(storage, RestoreParams);
}

void TCustomDBGridEh::RestoreColumnsLayoutIni(const String& IniFileName, const String& Section,
                                              TColumnEhRestoreParams RestoreParams) {
    TMemIniFile ini(IniFileName);
    RestoreColumnsLayout(&ini, Section, RestoreParams);
}

namespace {

TColumnEhRestoreParams ColumnParamsOfGridParams(TDBGridEhRestoreParams Params) {
    // grpRowHeightEh has no partner here because it concerns the grid and not a column;
    // RestoreGridValueFrom handles it.
    static const std::pair<TDBGridEhRestoreParam, TColumnEhRestoreParam> kPairs[] = {
        {grpColIndexEh, crpColIndexEh},         {grpColWidthsEh, crpColWidthsEh},
        {grpSortMarkerEh, crpSortMarkerEh},     {grpColVisibleEh, crpColVisibleEh},
        {grpDropDownRowsEh, crpDropDownRowsEh}, {grpDropDownWidthEh, crpDropDownWidthEh}};
    TColumnEhRestoreParams result;
    for (const auto& [grid, column] : kPairs)
        if (Params.Contains(grid)) result.Include(column);
    return result;
}

}  // namespace

void TCustomDBGridEh::RestoreGridValueFrom(TLayoutStorageEh& Storage, TDBGridEhRestoreParams RestoreParams) {
    RestoreColumnsFrom(Storage, ColumnParamsOfGridParams(RestoreParams));
    if (!RestoreParams.Contains(grpRowHeightEh)) return;
    const std::vector<String> words = LayoutWordsEh(Storage.ReadDefault());
    // A missing word sets 0, while a word that is present but unusable keeps the present value.
    // "18" gives height 18 and 0 lines; "18,x" gives height 18 and leaves the lines alone.
    SetRowHeight(LayoutWordEh(words, 1, words.empty() ? 0 : RowHeight(), 0, kNoLimitEh));
    SetRowLines(LayoutWordEh(words, 2, words.size() < 2 ? 0 : RowLines(), 0, kNoLimitEh));
}

void TCustomDBGridEh::RestoreGridLayout(TRegIniFile* ARegIni, TDBGridEhRestoreParams RestoreParams) {
    TLayoutStorageEh storage = RegistryLayoutStorage(ARegIni, GridDefaultSection(this));
    RestoreGridValueFrom(storage, RestoreParams);
}

void TCustomDBGridEh::RestoreGridLayout(TCustomIniFile* ACustIni, const String& Section,
                                        TDBGridEhRestoreParams RestoreParams) {
    TLayoutStorageEh storage = IniLayoutStorage(ACustIni, Section);
    RestoreGridValueFrom(storage, RestoreParams);
}

void TCustomDBGridEh::RestoreGridLayoutIni(const String& IniFileName, const String& Section,
                                           TDBGridEhRestoreParams RestoreParams) {
    // Only read from, so no UpdateFile is needed.
    TMemIniFile ini(IniFileName);
    RestoreGridLayout(&ini, Section, RestoreParams);
}
