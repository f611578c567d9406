// Searching the grid's dataset for a text: the grid's entry under the hour-glass,
// the centre's choice between an event, a dataset's own search and the library's,
// the library's cell-by-cell search, and the registry of dataset features.
#include "grid/DBGridEhFind.h"

#include "grid/DBGridEh.h"
#include "grid/PlatformEh.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"
#include "platform/win/Input.h"
#include "platform/win/Messages.h"

#include <algorithm>
#include <vector>

namespace {

std::vector<std::unique_ptr<TDatasetFeaturesEh>>& DatasetFeaturesRegistry() {
    static std::vector<std::unique_ptr<TDatasetFeaturesEh>> registry;
    return registry;
}

// Steps from the dataset's class up to a class of that name; -1 when none is.
Integer ClassDistanceEh(TClass Class, const String& Name) {
    Integer distance = 0;
    for (TClass c = Class; c; c = c->ClassParent(), ++distance)
        if (c->ClassNameIs(Name)) return distance;
    return -1;
}

class TWaitCursorScopeEh {
public:
    TWaitCursorScopeEh() { BeginWaitCursor(); }
    ~TWaitCursorScopeEh() { EndWaitCursor(); }
    TWaitCursorScopeEh(const TWaitCursorScopeEh&) = delete;
    TWaitCursorScopeEh& operator=(const TWaitCursorScopeEh&) = delete;
};

bool TextMatchesEh(const String& Cell, const String& Text, TLocateTextMatchingEh Matching) {
    switch (Matching) {
    case ltmWholeEh: return Cell == Text;
    case ltmFromBegingEh: return Cell.compare(0, Text.size(), Text) == 0 && Cell.size() >= Text.size();
    case ltmAnyPartEh: break;
    }
    return Cell.find(Text) != String::npos;
}

// The text a cell offers to the search: as shown, or the field's own text.
String SearchCellTextEh(TColumnEh* Column, bool MatchFormat) {
    if (MatchFormat) return Column->DisplayText();
    TField* field = Column->Field();
    return field ? field->AsString() : String();
}

bool EscapeWaitingEh(TCustomDBGridEh* Grid) {
    if (!Grid->HandleAllocated()) return false;
    MSG pending{};
    return PeekMessage(&pending, Grid->Handle(), WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE) &&
           pending.wParam == VK_ESCAPE;
}

// The search's position: a record of the dataset and an index into the columns searched.
class TTextSearchWalkEh {
public:
    TTextSearchWalkEh(TDataSet* DataSet, Integer ColumnCount, bool CellByCell, bool Down)
        : dataSet_(DataSet), count_(ColumnCount), cellByCell_(CellByCell), down_(Down) {}
    Integer Column() const { return column_; }
    void SetColumn(Integer Value) { column_ = Value; }
    // False when the dataset cannot go further.
    bool Step() {
        if (cellByCell_ && down_ && column_ < count_ - 1) return ++column_, true;
        if (cellByCell_ && !down_ && column_ > 0) return --column_, true;
        if (down_) {
            dataSet_->Next();
            if (dataSet_->Eof()) return false;
        } else {
            dataSet_->Prior();
            if (dataSet_->Bof()) return false;
        }
        if (cellByCell_) column_ = down_ ? 0 : count_ - 1;
        return true;
    }

private:
    TDataSet* dataSet_;
    Integer count_;
    bool cellByCell_;
    bool down_;
    Integer column_ = 0;
};

// The column a search names: the first of the grid's columns, shown or hidden, with that
// field name (without case).
TColumnEh* NamedSearchColumnEh(TCustomDBGridEh* Grid, const String& FieldName) {
    for (Integer i = 0; i < Grid->Columns()->Count(); ++i)
        if (AnsiSameText(Grid->Columns()->Items(i)->FieldName(), FieldName)) return Grid->Columns()->Items(i);
    throw EInvalidGridOperationEh(Format(u"Field name '%s' not found", {FieldName}));
}

// Where the search starts among the visible columns. A hidden column named by FieldName
// has the place of the first visible column after it (the first one when none follows).
Integer SearchStartColumnEh(TCustomDBGridEh* Grid, const String& FieldName) {
    TColumnsEhList* visible = Grid->VisibleColumns();
    if (!FieldName.empty()) {
        TColumnEh* named = NamedSearchColumnEh(Grid, FieldName);
        for (Integer i = 0; i < visible->Count(); ++i)
            if (visible->Items(i)->Index() >= named->Index()) return i;
        return 0;
    }
    const Integer dataCol = Grid->Options().Contains(dgRowSelect) ? Grid->RawToDataColumn(Grid->LeftCol())
                                                                   : Grid->SelectedIndex();
    if (dataCol < 0 || dataCol >= Grid->Columns()->Count()) return 0;
    return std::max<Integer>(0, visible->IndexOf(Grid->Columns()->Items(dataCol)));
}

}  // namespace

// --- registry -------------------------------------------------------------------------------

bool TDatasetFeaturesEh::LocateText(TCustomDBGridEh* Grid, const String& FieldName, const String& Text,
                                    TLocateTextOptionsEh Options, TLocateTextDirectionEh Direction,
                                    TLocateTextMatchingEh Matching, TLocateTextTreeFindRangeEh TreeFindRange) {
    return LocateTextInGridEh(Grid, FieldName, Text, Options, Direction, Matching, TreeFindRange);
}

void RegisterDatasetFeaturesEh(std::unique_ptr<TDatasetFeaturesEh> Features) {
    DatasetFeaturesRegistry().push_back(std::move(Features));
}

void UnregisterDatasetFeaturesEh(TDatasetFeaturesEh* Features) {
    std::erase_if(DatasetFeaturesRegistry(), [Features](const auto& Entry) { return Entry.get() == Features; });
}

void ClearDatasetFeaturesEh() { DatasetFeaturesRegistry().clear(); }

TDatasetFeaturesEh* FindDatasetFeatures(TDataSet* DataSet) {
    if (!DataSet) return nullptr;
    TDatasetFeaturesEh* nearest = nullptr;
    Integer nearestDistance = -1;
    for (const auto& entry : DatasetFeaturesRegistry()) {
        const Integer distance = ClassDistanceEh(DataSet->ClassType(), entry->DataSetClassName());
        if (distance >= 0 && (nearestDistance < 0 || distance < nearestDistance)) {
            nearest = entry.get();
            nearestDistance = distance;
        }
    }
    return nearest;
}

// --- the library's search -------------------------------------------------------------------

bool LocateTextInGridEh(TCustomDBGridEh* Grid, const String& FieldName, const String& Text,
                        TLocateTextOptionsEh Options, TLocateTextDirectionEh Direction,
                        TLocateTextMatchingEh Matching, TLocateTextTreeFindRangeEh /*TreeFindRange*/) {
    TGridDataLinkEh* link = Grid->DataLink();
    if (!link->Active()) return false;
    TColumnsEhList* visible = Grid->VisibleColumns();
    if (visible->Count() == 0) return false;
    TDataSet* dataSet = link->DataSet();
    const Integer start = SearchStartColumnEh(Grid, FieldName);
    const bool caseInsensitive = Options.Contains(ltoCaseInsensitiveEh);
    const bool cellByCell = Options.Contains(ltoAllFieldsEh);
    // A search in one named column that the grid hides still looks at that column's texts,
    // not at the visible column that holds its place.
    TColumnEh* hiddenNamed = nullptr;
    if (!cellByCell && !FieldName.empty()) {
        TColumnEh* named = NamedSearchColumnEh(Grid, FieldName);
        if (visible->IndexOf(named) < 0) hiddenNamed = named;
    }
    const String wanted = caseInsensitive ? AnsiUpperCase(Text) : Text;

    bool found = false;
    TColumnEh* matched = nullptr;
    Grid->SaveBookmark();
    WithControlsDisabledEh(dataSet, [&] {
        // Every visible column is searched, scrolled into view or not.
        TTextSearchWalkEh walk(dataSet, visible->Count(), cellByCell, Direction != ltdUpEh);
        bool more = true;
        if (Direction == ltdAllEh) {
            dataSet->First();
            walk.SetColumn(cellByCell ? 0 : start);
            more = !dataSet->IsEmpty();
        } else {
            walk.SetColumn(start);
            more = walk.Step();
        }
        while (more) {
            TColumnEh* column = hiddenNamed ? hiddenNamed : visible->Items(walk.Column());
            String cell = SearchCellTextEh(column, Options.Contains(ltoMatchFormatEh));
            if (caseInsensitive) cell = AnsiUpperCase(cell);
            if (TextMatchesEh(cell, wanted, Matching)) {
                found = true;
                matched = column;
                break;
            }
            if (Options.Contains(ltoStopOnEscape) && EscapeWaitingEh(Grid)) break;
            more = walk.Step();
        }
        if (!found) Grid->RestoreBookmark();
    });
    // The matched column becomes the selected one whatever the case rule; a hidden column
    // cannot be the current one.
    if (matched && matched != hiddenNamed) Grid->SetSelectedIndex(matched->Index());
    return found;
}

// --- the centre and the grid ----------------------------------------------------------------

bool TDBGridEhCenter::LocateText(TCustomDBGridEh* Grid, const String& FieldName, const String& Text,
                                 TLocateTextOptionsEh Options, TLocateTextDirectionEh Direction,
                                 TLocateTextMatchingEh Matching, TLocateTextTreeFindRangeEh TreeFindRange) {
    if (FOnLocateText) return FOnLocateText(Grid, FieldName, Text, Options, Direction, Matching, TreeFindRange);
    return DefaultLocateText(Grid, FieldName, Text, Options, Direction, Matching, TreeFindRange);
}

bool TDBGridEhCenter::DefaultLocateText(TCustomDBGridEh* Grid, const String& FieldName, const String& Text,
                                        TLocateTextOptionsEh Options, TLocateTextDirectionEh Direction,
                                        TLocateTextMatchingEh Matching, TLocateTextTreeFindRangeEh TreeFindRange) {
    TDataSource* source = Grid->DataSource();
    if (TDatasetFeaturesEh* features = FindDatasetFeatures(source ? source->DataSet() : nullptr))
        return features->LocateText(Grid, FieldName, Text, Options, Direction, Matching, TreeFindRange);
    return LocateTextInGridEh(Grid, FieldName, Text, Options, Direction, Matching, TreeFindRange);
}

bool TCustomDBGridEh::LocateText(const String& FieldName, const String& Text, TLocateTextOptionsEh Options,
                                 TLocateTextDirectionEh Direction, TLocateTextMatchingEh Matching,
                                 TLocateTextTreeFindRangeEh TreeFindRange) {
    TWaitCursorScopeEh hourGlass;
    TDBGridEhCenter* center = FCenter ? FCenter : DBGridEhDefaultCenter();
    if (center) return center->LocateText(this, FieldName, Text, Options, Direction, Matching, TreeFindRange);
    return LocateTextInGridEh(this, FieldName, Text, Options, Direction, Matching, TreeFindRange);
}
