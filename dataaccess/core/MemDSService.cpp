// MemDS: the data type map, the dataset updater and the dataset service.
#include "dataaccess/core/MemDS.h"

#include <cmath>

// Translates between descriptor data types and host field types, and carries a dataset's row
// changes through an updater that its service owns. The updater takes its dataset from the
// service, so the service must know its dataset before it builds one. Changes enter through
// wrappers that preserve the Modified flag and pass the work to the Perform methods; direct
// inserts, updates and deletes stop there in local-update mode. Applying a single record consults
// the event handlers as well, and may leave that record suspended until a batch is flushed.
bool DefaultExpressionOldBehavior = false;
bool LocateExOldBehavior = false;
// When true, a uaFail answer from OnUpdateRecord raises nothing and becomes the record's resulting
// action.
bool DoNotRaiseExcetionOnUaFail = false;
bool SendDataSetChangeEventAfterOpen = true;

// --- TDataTypesMap -------------------------------------------------------------------------------

TFieldType TDataTypesMap::GetFieldType(Word DataType) {
    // Several descriptor types share one field type, so the mapping cannot be reversed exactly:
    // dcInt8 and dcInt16 both give ftSmallint. dcUInt32 widens to ftLargeint because a signed
    // 32-bit field stops at 2147483647.
    switch (DataType) {
        case dcUnknown: return ftUnknown;
        case dcAnsiString:
        case dcAnsiStringRef: return ftString;
        case dcInt8:
        case dcInt16: return ftSmallint;
        case dcInt32: return ftInteger;
        case dcFloat: return ftFloat;
        case dcDate: return ftDate;
        case dcTime: return ftTime;
        case dcDateTime: return ftDateTime;
        case dcUInt16: return ftWord;
        case dcBoolean: return ftBoolean;
        case dcInt64:
        case dcUInt32: return ftLargeint;
        case dcCurrency: return ftCurrency;
        case dcBlob: return ftBlob;
        case dcMemo: return ftMemo;
        case dcObject: return ftADT;
        case dcReference: return ftReference;
        case dcArray: return ftArray;
        case dcTable: return ftDataSet;
        case dcVariant: return ftVariant;
        case dcBytes: return ftBytes;
        case dcVarBytes:
        case dcVarBytesRef: return ftVarBytes;
        case dcWideString:
        case dcWideStringRef: return ftWideString;
        case dcBCD: return ftBCD;
        case dcFMTBCD: return ftFMTBcd;
        case dcGuid: return ftGuid;
        case dcWideMemo: return ftWideMemo;
        case dcCursor: return ftCursor;
        default: Assert(false, u"Unknown data type"); return ftUnknown;
    }
}

Integer TDataTypesMap::GetDataType(TFieldType FieldType) {
    // Indexed by the host type's ordinal, ftUnknown .. ftSingle.
    static constexpr Word Map[FieldTypeCount] = {
        0,  1,  3,  4,  9,  10, 5, 12, 27, 6, 7, 8,  21, 22, 4,  13, 14, 0, 0, 0,  0,  0, 32, 1, 25, 11,
        15, 17, 16, 18, 0,  0,  19, 0, 0,  29, 0, 28, 25, 30, 0,  0,  24, 2, 3, 5,  0,  0, 0,  0, 0,  5};
    // A table shorter than the array would be padded with zeros without complaint. This stops the
    // build when the number of field types changes, so the table gets extended along with it.
    static_assert(FieldTypeCount == 52);
    // Keeps an ordinal beyond the table from reading past its end; it yields 0, like the types
    // whose entry is 0.
    if (FieldType >= FieldTypeCount) return 0;
    return Map[FieldType];
}

// --- TDataSetUpdater -----------------------------------------------------------------------------

TDataSetUpdater::TDataSetUpdater(TDataSetService* AOwner) : FDataSet(nullptr), FDataSetService(AOwner) {
    Assert(AOwner != nullptr, u"TDataSetUpdater without a service");
    FDataSet = AOwner->DataSet();
}

// Looks only at the last field, which relies on cached fields standing after the others. With no
// data object or no fields the count is 0 and nothing is recalculated.
void TDataSetUpdater::RecalcCachedPart(void* RecBuf) {
    TData* data = FDataSet->Data();
    const Integer count = data ? data->Fields().Count() : 0;
    if (count > 0 && data->Fields().Items(count - 1)->FieldDescKind() == fdkCached)
        FDataSet->GetCachedBuffer(RecBuf, nullptr);
}

namespace {

// Keeps the dataset's Modified flag across a step that may disturb it.
struct TModifiedKeeper {
    TDataSet* ds;
    bool modified;
    explicit TModifiedKeeper(TDataSet* d) : ds(d), modified(d->Modified()) {}
    // Running in the destructor, the restore also happens when the guarded step throws or returns
    // early.
    ~TModifiedKeeper() { ds->SetModified(modified); }
};

}  // namespace

void TDataSetUpdater::DoAppend() {
    TModifiedKeeper keep(FDataSet);
    if (FDataSet->LocalUpdate()) return;
    // Within a deferred post the append is carried out as an update.
    if (FDataSet->FInDeferredPost)
        PerformUpdate();
    else
        PerformAppend();
}

void TDataSetUpdater::DoDelete() {
    TModifiedKeeper keep(FDataSet);
    if (!FDataSet->LocalUpdate()) PerformDelete();
}

void TDataSetUpdater::DoUpdate() {
    TModifiedKeeper keep(FDataSet);
    if (!FDataSet->LocalUpdate()) PerformUpdate();
}

// The three cache notifications do not test LocalUpdate, unlike the row operations above.
void TDataSetUpdater::DoCacheChanged() {
    TModifiedKeeper keep(FDataSet);
    PerformCacheChanged();
}

void TDataSetUpdater::DoCacheApplied() {
    TModifiedKeeper keep(FDataSet);
    PerformCacheApplied();
}

void TDataSetUpdater::DoCacheCanceled() {
    TModifiedKeeper keep(FDataSet);
    PerformCacheCanceled();
}

// Decides the fate of one record: the OnUpdateRecord handler may settle it, otherwise the matching
// Perform method runs. Database errors from either path reach OnUpdateError, whose answer can
// replace the failure with another outcome.
void TDataSetUpdater::DoApplyRecord(TUpdateRecKind UpdateKind, TUpdateRecAction& Action, bool LastItem) {
    TModifiedKeeper keep(FDataSet);
    TUpdateAction result = uaApplied;
    try {
        bool perform = true;
        if (FDataSet->OnUpdateRecord()) {
            // Starting from uaFail means a handler that leaves the answer untouched is treated as
            // having failed.
            TUpdateAction answer = uaFail;
            FDataSet->OnUpdateRecord()(FDataSet, UpdateKind, answer);
            // Raised inside the try block, so this failure is offered to OnUpdateError too.
            if (answer == uaFail && !DoNotRaiseExcetionOnUaFail) DatabaseError(u"Update failed");
            // Abort raises an exception that is not an EDatabaseError, so it bypasses the handler
            // below and ends the operation.
            if (answer == uaAbort) Abort();
            // 10 asks the updater to do the work as if no handler were there.
            if (static_cast<Integer>(answer) != 10) {
                result = answer;
                perform = false;
            }
        }
        if (perform) {
            switch (UpdateKind) {
                case ukModify: PerformUpdate(); break;
                case ukInsert: PerformAppend(); break;
                case ukDelete: PerformDelete(); break;
            }
            if (IsBatchUpdate()) {
                // A record that is neither last nor able to trigger a flush stays suspended. The
                // last one forces the flush, so no queued work is left behind at the end of the
                // run.
                if (!LastItem && !CanFlushBatch()) {
                    Action = urSuspended;
                    return;
                }
                FlushBatch();
            }
        }
    } catch (EDatabaseError& E) {
        // Without an error handler, or when it answers uaFail, the original exception travels on
        // unchanged.
        if (!FDataSet->OnUpdateError()) throw;
        TUpdateAction answer = uaFail;
        FDataSet->OnUpdateError()(FDataSet, E, UpdateKind, answer);
        if (answer == uaFail) throw;
        if (answer == uaAbort) Abort();
        result = answer;
    }
    // The cast carries the ordinal over, so the shared values of both enumerations must keep the
    // same order.
    Action = static_cast<TUpdateRecAction>(result);
}

// --- TDataSetService -----------------------------------------------------------------------------

TDataSetService::TDataSetService(TMemDataSet* AOwner) : FDataset(AOwner) { TDataSetService::MakeDataSetUpdater(); }

TDataSetService::~TDataSetService() = default;

// A service needing another updater installs it through WriteDataSetUpdater. The constructor calls
// this exact version, so an override in a derived class is not reached from there.
void TDataSetService::MakeDataSetUpdater() { WriteDataSetUpdater(new TDataSetUpdater(this)); }

// Takes ownership of Value and releases the updater held before.
void TDataSetService::WriteDataSetUpdater(TDataSetUpdater* Value) { FUpdater.reset(Value); }

// Derives a field's limits from the declared number of digits. Other types, absent fields, and
// lengths outside the accepted range keep the limits they had.
void TDataSetService::SetNumberRange(TFieldDef* FieldDef) {
    const TFieldType type = FieldDef->DataType();
    if (type != ftSmallint && type != ftInteger && type != ftFloat && type != ftLargeint) return;
    TField* field = FDataset->FindField(FieldDef->Name());
    if (!field) return;
    FDataset->CheckFieldCompatibility(field, FieldDef);
    TFieldDesc* desc = FDataset->GetFieldDesc(field);
    if (!desc) return;
    const Integer L = desc->Length(), S = desc->Scale();
    if (auto* large = dynamic_cast<TLargeintField*>(field)) {
        // Eighteen digits is the most for which every value fits in Int64. A length of 3 gives max
        // = 1000 and so the range -999 to 999.
        if (L < 1 || L > 18) return;
        Int64 max = 1;
        for (Integer i = 0; i < L; ++i) max *= 10;
        large->SetLargeMaxValue(max - 1);
        large->SetLargeMinValue(-(max - 1));
    } else if (auto* integer = dynamic_cast<TIntegerField*>(field)) {
        // Nine digits is the same bound for a 32-bit Integer, since 9999999999 would overflow it.
        if (L < 1 || L > 9) return;
        Integer max = 1;
        for (Integer i = 0; i < L; ++i) max *= 10;
        integer->SetMaxValue(max - 1);
        integer->SetMinValue(-(max - 1));
    } else if (auto* flt = dynamic_cast<TFloatField*>(field)) {
        // A double holds 15 decimal digits reliably, so longer declarations get no range.
        if (L < 1 || L > 15) return;
        flt->SetPrecision(L);
        // The largest number with L digits, S of them after the point: L = 5 and S = 2 give 1000 -
        // 0.01 = 999.99.
        const Double max = std::pow(10.0, L - S) - std::pow(10.0, -S);
        flt->SetMaxValue(max);
        flt->SetMinValue(-max);
    }
}

TClass TDataSetService::GetFieldClass(TFieldType FieldType) { return DefaultFieldClass(FieldType); }

// This level knows no properties: whatever number arrives here asserts, and false is the answer if
// the assert lets control pass.
bool TDataSetService::SetProp(Integer Prop, const Variant&) {
    Assert(false, Format(u"Unknown property %d", {Prop}));
    return false;
}

bool TDataSetService::GetProp(Integer Prop, Variant&) {
    Assert(false, Format(u"Unknown property %d", {Prop}));
    return false;
}
