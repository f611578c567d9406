// The driver's catalogue provider: a fixed set of answer columns per metadata kind, the
// kind and restriction lists, and the helpers drivers use to build catalogue queries.
#include "dataaccess/framework/CRAccess.h"

#include "platform/rtl/Strings.h"

namespace {

// Thrown by GetMetaDataByKind for a name it does not know, and by the base methods for kinds it
// knows but has no answer for here, such as databases.
constexpr const Char* SUnsupportedKind = u"Unsupported metadata kind";

// Built on the first call and shared by later ones. The mixed-case spelling is what a listing
// shows; matching is done on lower-cased copies. Kinds whose base method only throws, such as
// databases or users, are left out of the list.
const std::vector<String>& KindNames() {
    static const std::vector<String> names{u"MetaDataKinds", u"Restrictions", u"Tables",
                                           u"Columns",       u"Procedures",   u"ProcedureParameters",
                                           u"Indexes",       u"IndexColumns", u"Constraints"};
    return names;
}

// Bytes a value of the type takes in a record buffer. Types whose slot holds a pointer
// (blobs, objects, heap text, variants, cursors) take a native pointer.
Cardinal RecordSlotSize(Word dataType, Integer length) {
    switch (dataType) {
        // Text needs room beyond its length: length 50 takes 51 bytes here, and 2 * 50 + 2 = 102
        // bytes as dcWideString. Fixed-size types below ignore the length, so callers may leave it
        // at zero for them.
        case dcAnsiString:
        case dcGuid: return static_cast<Cardinal>(length) + 1;
        case dcWideString: return 2 * static_cast<Cardinal>(length) + 2;
        case dcInt8: return 1;
        case dcInt16:
        case dcUInt16:
        case dcBoolean: return 2;
        case dcInt32:
        case dcUInt32: return 4;
        case dcFloat:
        case dcCurrency:
        case dcDate:
        case dcTime:
        case dcDateTime:
        case dcInt64:
        case dcBCD: return 8;
        case dcFMTBCD: return sizeof(TBcd);
        case dcSQLTimeStamp: return sizeof(TSQLTimeStamp);
        case dcBytes: return static_cast<Cardinal>(length);
        case dcVarBytes: return static_cast<Cardinal>(length) + 2;
        default: return sizeof(Pointer);
    }
}

}  // namespace

// --- TDataHelper ---------------------------------------------------------------------------------

TDataHelper::~TDataHelper() { FreeBuffer(); }

// FOwnsValues tells whether the complex values in the buffer belong to this helper. They are freed
// only while it is true, and the flag is then cleared so that a second call does nothing.
void TDataHelper::FreeOwnedValues() {
    if (FOwnsValues && FRecBuf) FData->FreeComplexFields(FRecBuf, true);
    FOwnsValues = false;
}

// The values go first, because they are reached through the buffer. The null pointer left behind
// makes repeated calls harmless and lets the asserts of the other methods catch use without a
// buffer.
void TDataHelper::FreeBuffer() {
    FreeOwnedValues();
    if (FRecBuf) FData->FreeRecBuf(FRecBuf);
    FRecBuf = nullptr;
}

void TDataHelper::AllocBuffer() {
    FreeBuffer();
    FData->AllocRecBuf(FRecBuf);
}

// Call this before filling each new record. Values still owned from an unfinished record are freed
// before the buffer is initialised, since their pointers would otherwise be overwritten. When the
// data has complex fields, new values are created and owned by the helper until AppendRecord hands
// them over.
void TDataHelper::InitRecord() {
    Assert(FRecBuf != nullptr, u"Data helper has no buffer");
    FreeOwnedValues();
    FData->InitRecord(FRecBuf);
    if (FData->HasComplexFields()) {
        FData->CreateComplexFields(FRecBuf, true);
        FOwnsValues = true;
    }
}

void TDataHelper::SetFieldValue(Integer FieldNo, const Variant& Value) {
    Assert(FRecBuf != nullptr, u"Data helper has no buffer");
    // Field numbers start at 1, matching the numbers AddField gives. The check comes before the
    // cast to Word, which would otherwise turn a negative or too large number into a different
    // field. The message is built in a lambda, so the text is not put together on each successful
    // call.
    Assert(FieldNo >= 1 && FieldNo <= FData->FieldCount(), [&] { return u"Invalid field number " + IntToStr(FieldNo); });
    FData->PutFieldAsVariant(static_cast<Word>(FieldNo), FRecBuf, Value);
}

Variant TDataHelper::GetFieldValue(Integer FieldNo) {
    Assert(FRecBuf != nullptr, u"Data helper has no buffer");
    Assert(FieldNo >= 1 && FieldNo <= FData->FieldCount(), [&] { return u"Invalid field number " + IntToStr(FieldNo); });
    Variant value;
    FData->GetFieldAsVariant(static_cast<Word>(FieldNo), FRecBuf, value);
    return value;
}

// Ownership passes on only after the append has returned. If it throws, FOwnsValues keeps its
// state and the values are still freed with the buffer.
void TDataHelper::AppendRecord() {
    Assert(FRecBuf != nullptr, u"Data helper has no buffer");
    FData->AppendRecord(FRecBuf);
    // The cache holds the record's values now.
    FOwnsValues = false;
}

// Moves first and then reports whether a record was reached, so a loop can call it before reading
// the first row. Values the helper owns are freed before the buffer is refilled; the flag stays
// false afterwards, so values that arrive with a fetched row are not freed by this helper.
bool TDataHelper::NextRecord() {
    Assert(FRecBuf != nullptr, u"Data helper has no buffer");
    FreeOwnedValues();
    FData->GetNextRecord(FRecBuf);
    return !FData->Eof();
}

// --- TCRMetaData ---------------------------------------------------------------------------------

TCRMetaData::TCRMetaData() : FMemData(std::make_unique<TMemData>()) {
    // The Create...Fields methods add the fields and call InitFields themselves, so the automatic
    // initialisation is switched off.
    FMemData->SetAutoInitFields(false);
    FMemDataHelper = std::make_unique<TDataHelper>(FMemData.get());
}

// The helpers go before the data they point to: their destructors free the buffer through FData,
// which must still exist at that time.
TCRMetaData::~TCRMetaData() {
    FRecordSetHelper.reset();
    FMemDataHelper.reset();
    FRecordSet.reset();
    FMemData.reset();
}

// Creates the driver's record set on first use and keeps it, so later requests run on the same
// object and helper. The record set stays owned here; callers must not delete the returned
// pointer.
TCRRecordSet* TCRMetaData::RecordSet() {
    if (!FRecordSet) {
        FRecordSet.reset(CreateRecordSet());
        Assert(FRecordSet != nullptr, u"CreateRecordSet gave no record set");
        FRecordSet->SetProp(prFetchAll, true);
        FRecordSet->SetProp(prFlatBuffers, false);
        FRecordSetHelper = std::make_unique<TDataHelper>(FRecordSet.get());
    }
    return FRecordSet.get();
}

// Appends one answer column. The field number is the current count plus one, so the order of the
// AddField calls fixes the numbers that SetFieldValue takes: the first column added is 1, the
// second 2.
void TCRMetaData::AddField(const String& Name, Word DataType, Integer Length) {
    auto* field = new TFieldDesc;
    field->SetName(Name);
    field->SetActualName(Name);
    field->SetDataType(DataType);
    field->SetSize(RecordSlotSize(DataType, Length));
    // Types without a length, such as dcInt32 and dcMemo, are added with a length that is not
    // positive and keep the descriptor's own setting.
    if (Length > 0) field->SetLength(static_cast<Word>(Length));
    field->SetFieldNo(static_cast<Word>(FMemData->Fields().Count() + 1));
    FMemData->Fields().Add(field);
}

// Must run before a new set of columns is added. The buffer is released while the fields it was
// laid out for still exist, and the data is closed before its fields are cleared.
void TCRMetaData::ResetFields() {
    FMemDataHelper->FreeBuffer();
    FMemData->Close();
    FMemData->ClearFields();
}

// Call this after a Create...Fields method: the record buffer has to match the fields that are now
// in place. The buffer stays allocated after the answer is filled, until the next ResetFields or
// AllocBuffer.
void TCRMetaData::OpenAnswer() {
    FMemData->Open();
    FMemDataHelper->AllocBuffer();
}

// Binds the record set to the caller's connection and transaction before any query can run, then
// dispatches on the trimmed, lower-cased kind, so " Tables " arrives as "tables". Answers built in
// FMemData remain owned by this object and last only until the next such answer resets it.
TData* TCRMetaData::GetMetaData(TCRConnection* Connection, TCRTransaction* Transaction, const String& MetaDataKind,
                                TStrings* Restrictions) {
    RecordSet()->SetConnection(Connection);
    RecordSet()->SetTransaction(Transaction);
    return GetMetaDataByKind(AnsiLowerCase(Trim(MetaDataKind)), Restrictions);
}

// Expects a name already trimmed and in lower case; "Tables" would fall through to the exception.
// An empty name gives the list of kinds. The names from "databases" on reach methods that throw in
// this class.
TData* TCRMetaData::GetMetaDataByKind(const String& MetaDataKind, TStrings* Restrictions) {
    const String& k = MetaDataKind;
    if (k.empty() || k == u"metadatakinds") return GetMetaDataKinds();
    if (k == u"restrictions") return GetRestrictions(Restrictions);
    if (k == u"tables") return GetTables(Restrictions);
    if (k == u"columns") return GetColumns(Restrictions);
    if (k == u"procedures") return GetProcedures(Restrictions);
    if (k == u"procedureparameters") return GetProcedureParameters(Restrictions);
    if (k == u"indexes") return GetIndexes(Restrictions);
    if (k == u"indexcolumns") return GetIndexColumns(Restrictions);
    if (k == u"constraints") return GetConstraints(Restrictions);
    if (k == u"databases") return GetDatabases(Restrictions);
    if (k == u"datatypes") return GetDataTypes(Restrictions);
    if (k == u"users") return GetUsers(Restrictions);
    if (k == u"roles") return GetRoles(Restrictions);
    if (k == u"userdefinedtypes") return GetUserDefinedTypes(Restrictions);
    if (k == u"packages") return GetPackages(Restrictions);
    throw Exception(SUnsupportedKind);
}

void TCRMetaData::CreateMetaDataKindsFields() {
    ResetFields();
    AddField(u"METADATA_NAME", dcAnsiString, 50);
    FMemData->InitFields();
}

void TCRMetaData::FillMetaDataKindNames(TStrings* List) {
    List->Clear();
    for (const String& name : KindNames()) List->Add(name);
}

// Shows the sequence for building an answer: create the fields, open, then initialise, fill and
// append each record. The final SetToBegin lets the caller read from the first row instead of from
// where the appending left off.
TData* TCRMetaData::GetMetaDataKinds() {
    CreateMetaDataKindsFields();
    OpenAnswer();
    TStringList kinds;
    FillMetaDataKindNames(&kinds);
    for (Integer i = 0; i < kinds.Count(); ++i) {
        FMemDataHelper->InitRecord();
        FMemDataHelper->SetFieldValue(1, kinds.Strings(i));
        FMemDataHelper->AppendRecord();
    }
    FMemData->SetToBegin();
    return FMemData.get();
}

void TCRMetaData::CreateRestrictionsFields() {
    ResetFields();
    AddField(u"METADATA_NAME", dcAnsiString, 50);
    AddField(u"RESTRICTION_NAME", dcAnsiString, 50);
    FMemData->InitFields();
}

// The kind must be in lower case. One without restrictions, such as "metadatakinds", or an unknown
// one leaves the list empty and raises no error. Indexes and index columns share one set of names.
void TCRMetaData::FillRestrictionNames(TStrings* List, const String& MetaDataKind) {
    List->Clear();
    const String& k = MetaDataKind;
    std::vector<const Char*> names;
    if (k == u"restrictions")
        names = {u"METADATA_NAME"};
    else if (k == u"tables")
        names = {u"TABLE_CATALOG", u"TABLE_SCHEMA", u"TABLE_NAME", u"TABLE_TYPE"};
    else if (k == u"columns")
        names = {u"TABLE_CATALOG", u"TABLE_SCHEMA", u"TABLE_NAME", u"COLUMN_NAME"};
    else if (k == u"procedures")
        names = {u"PROCEDURE_CATALOG", u"PROCEDURE_SCHEMA", u"PROCEDURE_NAME", u"PROCEDURE_TYPE"};
    else if (k == u"procedureparameters")
        names = {u"PROCEDURE_CATALOG", u"PROCEDURE_SCHEMA", u"PROCEDURE_NAME", u"PARAMETER_NAME"};
    else if (k == u"indexes" || k == u"indexcolumns")
        names = {u"TABLE_CATALOG", u"TABLE_SCHEMA", u"TABLE_NAME", u"INDEX_NAME"};
    else if (k == u"constraints")
        names = {u"TABLE_CATALOG", u"TABLE_SCHEMA", u"TABLE_NAME", u"CONSTRAINT_NAME", u"CONSTRAINT_TYPE"};
    for (const Char* name : names) List->Add(name);
}

TData* TCRMetaData::GetRestrictions(TStrings* Restrictions) {
    CreateRestrictionsFields();
    OpenAnswer();
    // The "restrictions" kind lists METADATA_NAME as its restriction, so that name selects the
    // kind; METAINFO_NAME is read as well, for callers that use the older name.
    String kind;
    if (Restrictions) {
        kind = Restrictions->Values(u"METADATA_NAME");
        // The second name is consulted only when the first is missing or blank. A null
        // Restrictions skips both and so asks for the restrictions of all listed kinds.
        if (Trim(kind).empty()) kind = Restrictions->Values(u"METAINFO_NAME");
    }
    kind = AnsiLowerCase(Trim(kind));

    TStringList names;
    // Adds one row per restriction of a kind, with the kind in field 1 and the restriction in
    // field 2. The names list can be reused between kinds because FillRestrictionNames clears it
    // first.
    auto appendKind = [&](const String& listedKind) {
        FillRestrictionNames(&names, AnsiLowerCase(listedKind));
        for (Integer i = 0; i < names.Count(); ++i) {
            FMemDataHelper->InitRecord();
            FMemDataHelper->SetFieldValue(1, listedKind);
            FMemDataHelper->SetFieldValue(2, names.Strings(i));
            FMemDataHelper->AppendRecord();
        }
    };
    // With the lists above, "tables" gives 4 rows, and no kind gives 30: 1 for Restrictions, 4 for
    // each of six kinds, 5 for Constraints and none for MetaDataKinds.
    if (!kind.empty()) {
        appendKind(kind);
    } else {
        TStringList kinds;
        FillMetaDataKindNames(&kinds);
        for (Integer i = 0; i < kinds.Count(); ++i) appendKind(kinds.Strings(i));
    }
    FMemData->SetToBegin();
    return FMemData.get();
}

void TCRMetaData::CreateTablesFields() {
    ResetFields();
    AddField(u"TABLE_CATALOG", dcAnsiString, 100);
    AddField(u"TABLE_SCHEMA", dcAnsiString, 100);
    AddField(u"TABLE_NAME", dcAnsiString, 100);
    AddField(u"TABLE_TYPE", dcAnsiString, 50);
    FMemData->InitFields();
}

// Code that fills this answer by number depends on this order: COLUMN_NAME is field 4, POSITION 5,
// NULLABLE 10 and DEFAULT_VALUE 11. A column inserted in the middle would shift the later ones.
void TCRMetaData::CreateColumnsFields() {
    ResetFields();
    AddField(u"TABLE_CATALOG", dcAnsiString, 100);
    AddField(u"TABLE_SCHEMA", dcAnsiString, 100);
    AddField(u"TABLE_NAME", dcAnsiString, 100);
    AddField(u"COLUMN_NAME", dcAnsiString, 100);
    AddField(u"POSITION", dcInt32);
    AddField(u"DATA_TYPE", dcAnsiString, 50);
    AddField(u"DATA_LENGTH", dcInt32);
    AddField(u"DATA_PRECISION", dcInt32);
    AddField(u"DATA_SCALE", dcInt32);
    AddField(u"NULLABLE", dcInt32);
    // A memo slot holds just a pointer, so the default's text is not bounded by a declared length
    // as the name columns are.
    AddField(u"DEFAULT_VALUE", dcMemo);
    FMemData->InitFields();
}

void TCRMetaData::CreateProceduresFields() {
    ResetFields();
    AddField(u"PROCEDURE_CATALOG", dcAnsiString, 100);
    AddField(u"PROCEDURE_SCHEMA", dcAnsiString, 100);
    AddField(u"PROCEDURE_NAME", dcAnsiString, 100);
    AddField(u"PROCEDURE_TYPE", dcAnsiString, 50);
    FMemData->InitFields();
}

void TCRMetaData::CreateProcedureParametersFields() {
    ResetFields();
    AddField(u"PROCEDURE_CATALOG", dcAnsiString, 100);
    AddField(u"PROCEDURE_SCHEMA", dcAnsiString, 100);
    AddField(u"PROCEDURE_NAME", dcAnsiString, 100);
    AddField(u"PARAMETER_NAME", dcAnsiString, 100);
    AddField(u"POSITION", dcInt32);
    AddField(u"DIRECTION", dcAnsiString, 10);
    AddField(u"DATA_TYPE", dcAnsiString, 50);
    AddField(u"DATA_LENGTH", dcInt32);
    AddField(u"DATA_PRECISION", dcInt32);
    AddField(u"DATA_SCALE", dcInt32);
    FMemData->InitFields();
}

// The six names take fields 1 to 6 in the order of the loop, which makes UNIQUE field 7.
void TCRMetaData::CreateIndexesFields() {
    ResetFields();
    for (const Char* name :
         {u"TABLE_CATALOG", u"TABLE_SCHEMA", u"TABLE_NAME", u"INDEX_CATALOG", u"INDEX_SCHEMA", u"INDEX_NAME"})
        AddField(name, dcAnsiString, 100);
    AddField(u"UNIQUE", dcInt32);
    FMemData->InitFields();
}

// Follows the index layout for fields 1 to 6, then departs from it: field 7 is COLUMN_NAME, 8
// COLUMN_POSITION and 9 SORT_ORDER.
void TCRMetaData::CreateIndexColumnsFields() {
    ResetFields();
    for (const Char* name : {u"TABLE_CATALOG", u"TABLE_SCHEMA", u"TABLE_NAME", u"INDEX_CATALOG", u"INDEX_SCHEMA",
                             u"INDEX_NAME", u"COLUMN_NAME"})
        AddField(name, dcAnsiString, 100);
    AddField(u"COLUMN_POSITION", dcInt32);
    AddField(u"SORT_ORDER", dcAnsiString, 4);
    FMemData->InitFields();
}

void TCRMetaData::CreateConstraintsFields() {
    ResetFields();
    for (const Char* name : {u"TABLE_CATALOG", u"TABLE_SCHEMA", u"TABLE_NAME", u"CONSTRAINT_NAME",
                             u"CONSTRAINT_TYPE", u"INDEX_CATALOG", u"INDEX_SCHEMA", u"INDEX_NAME"})
        AddField(name, dcAnsiString, 100);
    FMemData->InitFields();
}

void TCRMetaData::CreateDatabasesFields() {
    ResetFields();
    AddField(u"DATABASE_NAME", dcAnsiString, 100);
    FMemData->InitFields();
}

TData* TCRMetaData::GetDatabases(TStrings*) { throw Exception(SUnsupportedKind); }
TData* TCRMetaData::GetDataTypes(TStrings*) { throw Exception(SUnsupportedKind); }
TData* TCRMetaData::GetUsers(TStrings*) { throw Exception(SUnsupportedKind); }
TData* TCRMetaData::GetRoles(TStrings*) { throw Exception(SUnsupportedKind); }
TData* TCRMetaData::GetUserDefinedTypes(TStrings*) { throw Exception(SUnsupportedKind); }
TData* TCRMetaData::GetPackages(TStrings*) { throw Exception(SUnsupportedKind); }

void TCRMetaData::GetMetaDataKindsList(TStrings* List) {
    TStringList names;
    FillMetaDataKindNames(&names);
    List->Assign(&names);
}

// Unlike FillRestrictionNames, this takes the kind in any case and with blanks around it. The
// names are gathered in a local list, so the caller's list changes in a single Assign.
void TCRMetaData::GetRestrictionsList(TStrings* List, const String& MetaDataKind) {
    TStringList names;
    FillRestrictionNames(&names, AnsiLowerCase(Trim(MetaDataKind)));
    List->Assign(&names);
}

// Sets one flag per name, in the order of Names. An empty Value means no restriction and sets them
// all. Otherwise the comma-separated items are compared without regard to case or outer blanks:
// "view, table" against TABLE, VIEW, SYNONYM gives true, true, false. Items that match nothing are
// ignored.
void TCRMetaData::MatchNamesList(const String& Value, const std::vector<String>& Names, std::vector<bool>& Flags) {
    Flags.assign(Names.size(), Value.empty());
    if (Value.empty()) return;
    for (const String& item : SplitString(Value, u",")) {
        const String wanted = UpperCase(Trim(item));
        for (std::size_t i = 0; i < Names.size(); ++i)
            if (UpperCase(Names[i]) == wanted) Flags[i] = true;
    }
}

void TCRMetaData::AppendRestrictionCondition(String& Where, const String& ColumnName, bool AddIfEmpty,
                                             const String& Value) {
    // An empty restriction normally adds nothing, so the query is not narrowed by it. With
    // AddIfEmpty it goes on and becomes an IS NULL condition.
    if (Value.empty() && !AddIfEmpty) return;
    const String normalized = RecordSet()->GetCommand()->SQLInfo()->NormalizeName(Value, false, true);
    if (normalized.empty() && !AddIfEmpty) return;
    // The joining AND is added only when something precedes it. Starting from an empty Where with
    // FOperator "=", the value EMP for T.NAME gives T.NAME = 'EMP', and a further call appends "
    // AND " and its own condition. AnsiQuotedStr doubles quotes inside the value, so they cannot
    // end the literal early.
    if (!Where.empty()) Where += u" AND ";
    if (!Value.empty())
        Where += ColumnName + u" " + FOperator + u" " + AnsiQuotedStr(normalized, u'\'');
    else
        Where += ColumnName + u" IS NULL";
}
