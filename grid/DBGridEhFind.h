#pragma once
// Text search in a data grid, and the registry of what dataset classes do better themselves.

#include "platform/db/DB.h"
#include "platform/rtl/Object.h"
#include "platform/rtl/Types.h"

#include <functional>
#include <memory>
#include <vector>

class TColumnEh;
class TCustomDBGridEh;

enum TLocateTextOptionEh { ltoCaseInsensitiveEh, ltoAllFieldsEh, ltoMatchFormatEh, ltoIgnoteCurrentPosEh, ltoStopOnEscape };
using TLocateTextOptionsEh = TSet<TLocateTextOptionEh, 8>;
enum TLocateTextDirectionEh { ltdUpEh, ltdDownEh, ltdAllEh };
enum TLocateTextMatchingEh { ltmAnyPartEh, ltmWholeEh, ltmFromBegingEh };
enum TLocateTextTreeFindRangeEh { lttInAllNodesEh, lttInExpandedNodesEh, lttInCurrentLevelEh, lttInCurrentNodeEh };

using TLocateTextEventEh = std::function<bool(TObject* Sender, const String& FieldName, const String& Text,
                                              TLocateTextOptionsEh Options, TLocateTextDirectionEh Direction,
                                              TLocateTextMatchingEh Matching,
                                              TLocateTextTreeFindRangeEh TreeFindRange)>;

// A column and the caption to offer it under, for a caller's own "Find in" list.
struct TColumnFieldItemEh {
    TColumnEh* Column = nullptr;
    String Caption;
};
using TColumnFieldsArrEh = std::vector<TColumnFieldItemEh>;

// The library's own search: cell by cell through the grid's visible columns from the
// current cell (from the first record with ltdAllEh). True when a cell matched; the
// dataset then stands on its record and the matched column is the selected one.
// Without a match the position is what it was. A FieldName no column has raises
// "Field name '%s' not found".
bool LocateTextInGridEh(TCustomDBGridEh* Grid, const String& FieldName, const String& Text,
                        TLocateTextOptionsEh Options, TLocateTextDirectionEh Direction,
                        TLocateTextMatchingEh Matching, TLocateTextTreeFindRangeEh TreeFindRange);

// What a dataset class may do better than the grid: its own text search. An entry
// names the class it serves; it serves that class and its descendants.
class TDatasetFeaturesEh : public TObject {
    QV_CLASS(TDatasetFeaturesEh, TObject)
    explicit TDatasetFeaturesEh(const String& DataSetClassName = String()) : FDataSetClassName(DataSetClassName) {}
    const String& DataSetClassName() const { return FDataSetClassName; }
    virtual bool LocateText(TCustomDBGridEh* Grid, const String& FieldName, const String& Text,
                            TLocateTextOptionsEh Options, TLocateTextDirectionEh Direction,
                            TLocateTextMatchingEh Matching, TLocateTextTreeFindRangeEh TreeFindRange);

private:
    String FDataSetClassName;
};

// The process-wide registry; nothing in the system registers an entry.
void RegisterDatasetFeaturesEh(std::unique_ptr<TDatasetFeaturesEh> Features);
void UnregisterDatasetFeaturesEh(TDatasetFeaturesEh* Features);
// Frees every entry (the unit's shut-down).
void ClearDatasetFeaturesEh();
// The entry whose class is nearest up the dataset's class chain (first on ties), or null.
TDatasetFeaturesEh* FindDatasetFeatures(TDataSet* DataSet);
