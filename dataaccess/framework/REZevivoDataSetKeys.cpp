// Dataset component: key fields, key lookup, staying on the record through filter and refresh.
#include "dataaccess/core/MemUtils.h"
#include "dataaccess/framework/REZevivo.h"
#include "dataaccess/framework/REZevivoConnection.h"
#include "dataaccess/framework/REZevivoDataSet.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Strings.h"

#include <algorithm>

// --- keys ------------------------------------------------------------------------------------------

namespace {

// Types a condition can compare.
bool ComparableType(Word DataType) {
    switch (DataType) {
        case dcBlob:
        case dcMemo:
        case dcWideMemo:
        case dcObject:
        case dcReference:
        case dcArray:
        case dcTable:
        case dcCursor:
        case dcVariant: return false;
        default: return true;
    }
}

// Joins the names in list order, so name i belongs to value i of the array that GetCurrentKeys and
// FindKey build. Descriptors ID and LINE give "ID;LINE"; an empty list gives an empty string.
String NamesOf(const std::vector<TFieldDesc*>& Descs) {
    String names;
    for (TFieldDesc* desc : Descs) {
        if (!names.empty()) names += u';';
        names += desc->Name();
    }
    return names;
}

}  // namespace

// Key descriptors worked out from the earlier text no longer fit, so they are dropped together
// with it.
void TCustomDADataSet::SetKeyFields(const String& Value) {
    FKeyFields = Value;
    DADataSetService()->ClearKeyFieldDescs();
}

// Fills both outputs in the same order. Values is a bare value for one key, a variant array for
// several, and an unassigned Variant when there is no key at all, so callers must test
// KeyFieldDescs before they locate by it.
void TCustomDADataSet::GetCurrentKeys(std::vector<TFieldDesc*>& KeyFieldDescs, Variant& Values) {
    DADataSetService()->GetKeyFieldDescs(KeyFieldDescs);
    // Without key fields the record is identified by its content: each top-level data field of a
    // comparable type joins the key. Two rows that agree in all those fields cannot be told apart
    // this way.
    if (KeyFieldDescs.empty() && FData)
        for (Integer i = 0; i < FData->Fields().Count(); ++i) {
            TFieldDesc* desc = FData->Fields().Items(i);
            if (desc->FieldDescKind() == fdkData && !desc->HasParent() && ComparableType(desc->DataType()))
                KeyFieldDescs.push_back(desc);
        }
    Values = Variant();
    // Without a current record the descriptors still come back, but each value is unassigned. That
    // is why SetFiltered and InternalRefresh note separately whether there was a record.
    const bool hasRecord = Active() && !IsEmpty() && GetActiveRecBuf();
    std::vector<Variant> values;
    for (TFieldDesc* desc : KeyFieldDescs) {
        TField* field = GetField(desc);
        values.push_back(hasRecord && field ? field->Value() : Variant());
    }
    if (values.size() == 1)
        Values = values.front();
    else if (!values.empty())
        Values = VarArrayOf(values);
}

namespace {

// Turns one constant of the argument list into a Variant. A nil pointer stands for an unassigned
// value; any other pointer or an unlisted type raises an error that names the zero-based position,
// as no field is known here.
Variant KeyConstant(const TVarRec& Value, Integer Index) {
    switch (Value.VType()) {
        case TVarRec::vtInteger: return Value.VInteger();
        case TVarRec::vtBoolean: return Value.VBoolean();
        case TVarRec::vtWideChar:
        case TVarRec::vtPWideChar:
        case TVarRec::vtUnicodeString: return String(Value.Text());
        case TVarRec::vtExtended: return static_cast<Double>(Value.VExtended());
        case TVarRec::vtCurrency: return Value.VCurrency().ToDouble();
        case TVarRec::vtInt64: return Value.VInt64();
        case TVarRec::vtPointer:
            if (!Value.VPointer()) return Variant();
            break;
        default: break;
    }
    DatabaseError(Format(u"Invalid value for field '%s'", {IntToStr(Index)}));
    return Variant();
}

}  // namespace

// Unlike GetCurrentKeys, this does not fall back to all fields: missing key fields are an error.
bool TCustomDADataSet::FindKey(std::span<const TVarRec> KeyValues) {
    CheckBrowseMode();
    std::vector<TFieldDesc*> keys;
    DADataSetService()->GetKeyFieldDescs(keys);
    if (keys.empty()) DatabaseError(u"Key fields required to call FindKey or FindNearest", this);
    std::vector<Variant> values;
    // The value list always gets the length of the key. With keys ID;LINE, a call with the single
    // value 7 looks for 7 and an unassigned LINE; values beyond the last key are ignored.
    for (std::size_t i = 0; i < keys.size(); ++i)
        values.push_back(i < KeyValues.size() ? KeyConstant(KeyValues[i], static_cast<Integer>(i)) : Variant());
    const Variant value = keys.size() == 1 ? values.front() : VarArrayOf(values);
    return LocateEx(NamesOf(keys), value, FFindKeyOptions);
}

void TCustomDADataSet::FindNearest(std::span<const TVarRec> KeyValues) {
    FFindKeyOptions.Include(lxNearest);
    // The option lives in a member that FindKey reads, so it must be taken out again even when
    // FindKey throws, or later FindKey calls would search for the nearest record too.
    auto clear = Finally([this] { FFindKeyOptions.Exclude(lxNearest); });
    FindKey(KeyValues);
}

// The key comes from the other dataset and is matched here by field name.
void TCustomDADataSet::GotoCurrent(TCustomDADataSet* DataSet) {
    std::vector<TFieldDesc*> keys;
    Variant values;
    DataSet->GetCurrentKeys(keys, values);
    bool found = false;
    if (!keys.empty()) {
        std::vector<TField*> fields;
        for (TFieldDesc* desc : keys)
            if (TField* field = FindField(desc->Name())) fields.push_back(field);
        // A partial key could stop on the wrong record, so the search runs only if each key name
        // has a field here. Otherwise, or when nothing matches, the cursor goes to the first
        // record.
        if (fields.size() == keys.size()) found = Locate(NamesOf(keys), values, TLocateOptions{});
    }
    if (!found) First();
}

void TCustomDADataSet::SetFiltered(bool Value) {
    // No position needs keeping when nothing changes or no data is open.
    if (Value == Filtered() || !Active()) {
        TMemDataSet::SetFiltered(Value);
        return;
    }
    std::vector<TFieldDesc*> keys;
    Variant values;
    // The key must be read before the filter changes, because switching it moves the cursor. If
    // the new filter hides the record, Locate finds nothing and its result is ignored.
    GetCurrentKeys(keys, values);
    const bool hadRecord = !IsEmpty();
    TMemDataSet::SetFiltered(Value);
    if (hadRecord && !keys.empty() && !IsEmpty()) Locate(NamesOf(keys), values, TLocateOptions{});
}

void TCustomDADataSet::InternalRefresh() {
    TCustomDAConnection* connection = UsedConnection();
    std::vector<TFieldDesc*> keys;
    Variant values;
    // Captured outside the attempt, so that a repeated attempt does not read the key from a cache
    // that a failed Refetch has already disturbed.
    GetCurrentKeys(keys, values);
    const String keyNames = NamesOf(keys);
    const bool hadRecord = !IsEmpty();
    auto attempt = [&] {
        Integer messageID = 0;
        // The count is asked from the server only when the option wants it and not all rows are
        // fetched anyway; otherwise it restarts at 0.
        FRecordCount = FOptions->QueryRecCount() && !FFetchAll ? DADataSetService()->GetRecCount() : 0;
        TraceSQL(tkExecute, true, messageID, u"Refresh");
        CallStartWaitHook();
        FCommand->WriteParams(true);
        Refetch();
        TraceSQL(tkExecute, false, messageID, u"Refresh");
    };
    // The attempt may run again after a lost connection; the callbacks before it bracket the
    // operation and restore transactions after a reconnect. Each tests connection, which may be
    // null.
    WithConnectionUse(this, [&] {
        RunFailoverOperation(
            [&] {
                if (connection) connection->BeginFailoverOperation(clRefresh, connection->CanFailover());
            },
            [&] {
                if (connection) connection->EndFailoverOperation();
            },
            RepeatOnAnyCause,
            [&] {
                if (connection) connection->RestoreTransactionsAfterReconnect();
            },
            attempt);
        FRowsAffected = -1;
        // The host resynchronises around the cache's current record: the captured one, else the first.
        if (!Active()) return;
        if (!(hadRecord && !keys.empty() && LocateRecordByNames(keyNames, values, TLocateExOptions{}, false)))
            FData->SetToBegin();
    });
}

