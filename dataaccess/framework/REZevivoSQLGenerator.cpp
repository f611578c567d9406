// The SQL generator: INSERT, UPDATE, DELETE, the refresh statements and the check for deleted
// records, each assembled from six text builders, with the parameters that go with it.

#include "dataaccess/framework/REZevivoSQLGenerator.h"

#include "dataaccess/framework/REZevivoClauses.h"
#include "platform/db/DB.h"
#include "platform/rtl/Strings.h"

#include <limits>

namespace {
// Builds the SQL text for changing or re-reading records of one updating table, with the dialect
// taken from the SQL info and the record, options and query text from the dataset service.
// GenerateSQL collects the fields and hands them to GenerateSQLforUpdTable, which resets the
// shared state, runs the builder for the statement type and joins the pieces. When a parameter
// list is given, it is filled along with the text, so placeholders must be added in the order they
// appear in the final statement. Null values and unchanged fields can alter the text, so a
// statement fits the record it was built for. Buffers, flags and the current table live in
// members, so one instance builds one statement at a time.
constexpr const Char* CRLF = u"\r\n";
}

// Both the service and its dataset are required. In this code the dataset is used only as the
// component named in raised errors; all record access goes through the service.
TDASQLGenerator::TDASQLGenerator(ISQLGeneratorHost* Owner) : FDataSetService(Owner), FDataSet(nullptr) {
    Assert(Owner != nullptr, u"SQL generator needs a dataset service");
    FDataSet = Owner->GeneratorDataSet();
    Assert(FDataSet != nullptr, u"SQL generator needs a dataset");
    for (String* sb : {&FHeaderSB, &FFldSB, &FMiddleSB, &FFldParamSB, &FCondSB, &FFooterSB}) sb->reserve(100);
}

TDASQLGenerator::~TDASQLGenerator() = default;

// The list is created on first use, and from then on its item class is fixed to what
// GetParamInfoClass answered at that moment.
TDAParamsInfo* TDASQLGenerator::ParamsInfo() {
    if (!FParamsInfo) FParamsInfo = std::make_unique<TDAParamsInfo>(GetParamInfoClass());
    return FParamsInfo.get();
}

// Another item class has to derive from TDAParamInfo, because AddParamPlaceholder casts each new
// item to that type without a check.
TClass TDASQLGenerator::GetParamInfoClass() { return TDAParamInfo::StaticClass(); }

// Runs before each statement. Dropping the buffer pointers matters as much as emptying the text:
// the dataset may have moved to another record since, and OldBuf fetches them again only while
// FBuffersKnown is false.
void TDASQLGenerator::Clear() {
    for (String* sb : {&FHeaderSB, &FFldSB, &FMiddleSB, &FFldParamSB, &FCondSB, &FFooterSB}) sb->clear();
    FOldRecBuf = FNewRecBuf = nullptr;
    FBuffersKnown = false;
    FOverWholeQuery = false;
}

// The order of the pieces is fixed, whatever order they were filled in. A builder that needs
// another layout puts finished text into FHeaderSB and leaves the rest empty. The field pieces
// come before the condition, and positional parameters rely on that.
String TDASQLGenerator::AssembleSQL(TStatementType) {
    return FHeaderSB + FFldSB + FMiddleSB + FFldParamSB + FCondSB + FFooterSB;
}

bool TDASQLGenerator::IsBlobDataType(Word DataType) {
    return DataType == dcBlob || DataType == dcMemo || DataType == dcWideMemo;
}

// These types hold no value of their own for the null and change tests, which look at their child
// fields instead.
bool TDASQLGenerator::IsObjectDataType(Word DataType) { return DataType == dcObject || DataType == dcArray; }

// Fetches both buffers together on the first request and keeps them until Clear, so all the fields
// of one statement are judged against the same pair. A null buffer is a valid answer and is
// remembered too, which is why a separate flag marks them as known.
void* TDASQLGenerator::OldBuf() {
    if (!FBuffersKnown) {
        FOldRecBuf = FDataSetService->OldRecBuf();
        FNewRecBuf = FDataSetService->NewRecBuf();
        FBuffersKnown = true;
    }
    return FOldRecBuf;
}

void* TDASQLGenerator::NewBuf() {
    // Called for its side effect of loading both buffers; the returned old buffer is not needed
    // here.
    OldBuf();
    return FNewRecBuf;
}

// An object or array field is null when it has children and each child examined is null; the first
// child with a value settles it. Without children it counts as not null. An inactive dataset makes
// every field null.
bool TDASQLGenerator::FieldIsNull(TFieldDesc* FieldDesc, bool Old, TData* RecordSet, void* NewBuf, void* OldBuf) {
    if (!FDataSetService->DataSetActive()) return true;
    if (IsObjectDataType(FieldDesc->DataType())) {
        const TFieldDescs& fields = RecordSet->Fields();
        bool hasChild = false;
        // Children are expected right after their parent in the list, so the walk ends at the
        // first field with another parent. If the field is not in the list, IndexOf gives -1, i
        // starts at 0 and the test i > 0 skips the loop.
        for (Integer i = fields.IndexOf(FieldDesc) + 1; i > 0 && i < fields.Count(); ++i) {
            TFieldDesc* child = fields.Items(i);
            if (child->ParentField() != FieldDesc) break;
            hasChild = true;
            if (!FieldIsNull(child, Old, RecordSet, NewBuf, OldBuf)) return false;
        }
        return hasChild;
    }
    void* buf = Old ? OldBuf : NewBuf;
    // A record that has no such buffer (no old values yet) has no value to compare.
    if (!buf) return true;
    return RecordSet->GetNull(FieldDesc->FieldNo(), buf);
}

bool TDASQLGenerator::FieldIsNull(TFieldDesc* FieldDesc, bool Old) {
    if (!FDataSetService->DataSetActive()) return true;
    return FieldIsNull(FieldDesc, Old, FDataSetService->GeneratorRecordSet(), NewBuf(), OldBuf());
}

// Blobs are judged by object or by their modification state, object fields by their children, and
// the rest by comparing the two buffers. Blobs are handled first because their content is not
// compared here.
bool TDASQLGenerator::FieldModified(TFieldDesc* FieldDesc, TMemData* Data, void* NewBuf, void* OldBuf) {
    if (IsBlobDataType(FieldDesc->DataType())) {
        // While cached updates are being applied, a blob counts as changed when the new and old
        // records refer to different blob objects. Outside that phase the dataset's own modified
        // mark and the blob's ability to roll back decide.
        if (FDataSetService->InCacheProcessing())
            return Data->GetObject(FieldDesc->FieldNo(), NewBuf) != Data->GetObject(FieldDesc->FieldNo(), OldBuf);
        if (FDataSetService->FieldBlobModified(FieldDesc)) return true;
        auto* blob = dynamic_cast<TBlob*>(Data->GetObject(FieldDesc->FieldNo(), NewBuf));
        return blob && blob->CanRollback();
    }
    // One changed child marks the whole object as changed. The call is recursive, so objects
    // nested in objects are covered.
    if (IsObjectDataType(FieldDesc->DataType())) {
        const TFieldDescs& fields = Data->Fields();
        for (Integer i = 0; i < fields.Count(); ++i)
            if (fields.Items(i)->ParentField() == FieldDesc && FieldModified(fields.Items(i), Data, NewBuf, OldBuf))
                return true;
        return false;
    }
    // A record without old values counts every field as changed.
    if (!NewBuf || !OldBuf) return true;
    // An ordinal comparison also sees differences that a collation may ignore: a change from 'abc'
    // to 'ABC' still counts and gets into the UPDATE.
    return Data->CompareFields(NewBuf, OldBuf, FieldDesc, TCompareOptions{coOrdinalCompare}) != 0;
}

bool TDASQLGenerator::FieldModified(TFieldDesc* FieldDesc) {
    return FieldModified(FieldDesc, FDataSetService->GeneratorRecordSet(), NewBuf(), OldBuf());
}

String TDASQLGenerator::NormalizedName(const String& Name) {
    return GetSQLInfo()->NormalizeName(Name, FDataSetService->QuoteNames());
}

// The table prefix is added only for a refresh that runs through the dataset's own query, where
// joined tables may share column names. The alias wins over the table name, since SQL hides the
// name once an alias is given: column ID of a table with alias d becomes d.ID.
String TDASQLGenerator::GetActualFieldName(TCRFieldDesc* FieldDesc, bool ForRefresh) {
    String name = FieldDesc->ActualNameQuoted(GetSQLInfo(), FDataSetService->QuoteNames());
    if (ForRefresh && (FDataSetService->FullRefresh() || FDataSetService->ReadOnly()) &&
        !FDataSetService->UpdatingTableIsArtificial() && FieldDesc->TableInfo()) {
        TCRTableInfo* table = FieldDesc->TableInfo();
        const String& prefix = table->TableAlias().empty() ? table->TableName() : table->TableAlias();
        name = NormalizedName(prefix) + u"." + name;
    }
    return name;
}

// Names a key column for a condition or list added to the dataset's query. Over an inline view the
// bare name is used, because table aliases inside the view cannot be seen from outside. A field
// without table information takes the prefix of the current updating table.
String TDASQLGenerator::QueryKeyColumnName(TCRFieldDesc* FieldDesc) {
    String name = FieldDesc->ActualNameQuoted(GetSQLInfo(), FDataSetService->QuoteNames());
    if (FOverWholeQuery || FDataSetService->UpdatingTableIsArtificial()) return name;
    TCRTableInfo* table = FieldDesc->TableInfo() ? FieldDesc->TableInfo() : FTableInfo;
    if (!table) return name;
    const String& prefix = table->TableAlias().empty() ? table->TableName() : table->TableAlias();
    return NormalizedName(prefix) + u"." + name;
}

// Must stay the inverse of FieldIndexFromAlias: position 3 is written as _3 and read back as 3.
// Change both together.
String TDASQLGenerator::GetFieldAlias(const String& Text) { return u"_" + Text; }

// Answers -1 for whatever is not an alias of this form: an empty text, a lone underscore, _3a, or
// a number too large for Integer.
Integer TDASQLGenerator::FieldIndexFromAlias(const String& Alias) {
    if (Alias.size() <= 1 || Alias[0] != u'_') return -1;
    const String digits = Alias.substr(1);
    // Decimal digits only: the host's integer reading would also take hexadecimal forms.
    for (Char c : digits)
        if (c < u'0' || c > u'9') return -1;
    Integer value = -1;
    return TryStrToInt(digits, value) ? value : -1;
}

// With this limit no name is ever too long, so AddParamPlaceholder keeps the field names. A
// smaller limit makes it fall back to field numbers.
Integer TDASQLGenerator::MaxParamNameLength() { return std::numeric_limits<Integer>::max(); }

bool TDASQLGenerator::UsePositionalParams() { return true; }

// Writes one placeholder and, if a list is being filled, adds the parameter and its info item. The
// name is built from the optional index, the old-value mark and the field name: index 2, old value
// and field ID give P_2_Old_ID, while index -1 gives Old_ID. The index keeps names apart when
// several statements share one batch of parameters.
void TDASQLGenerator::AddParamPlaceholder(String& Builder, TCRFieldDesc* FieldDesc, bool Old, Integer Index,
                                          TParamType ParamType, TStatementType StatementType) {
    String prefix = Old ? u"Old_" : u"";
    if (Index >= 0) prefix = u"P_" + IntToStr(Index) + u"_" + prefix;
    String name = prefix + FieldDesc->Name();
    bool byName = true;
    // The limit covers the prefix as well. For an overlong name the field number replaces the
    // field name, so field number 7 with the same prefix gives P_2_Old_7, which stays distinct
    // within the statement.
    if (static_cast<Int64>(name.size()) > MaxParamNameLength()) {
        name = prefix + IntToStr(static_cast<Integer>(FieldDesc->FieldNo()));
        byName = false;
    }
    TSQLInfo* info = GetSQLInfo();
    // The need for quotes is tested on the field name, but the whole name with its prefix is
    // quoted. A name made from the field number needs quotes only when the dataset quotes
    // everything.
    const String placeholderName =
        FDataSetService->QuoteNames() || (byName && info->QuotesNeeded(FieldDesc->Name())) ? info->Quote(name) : name;

    // Question marks are matched to parameters by order alone, so they are used only when a list
    // is filled in step with the text. Without a list the names are the only link to the fields. A
    // refresh that may contain the dataset query's own parameters also keeps names.
    const bool positional =
        FParams && UsePositionalParams() &&
        !(StatementType == stRefresh && (FDataSetService->HasDataSetParams() || FDataSetService->FullRefresh()));
    Builder += positional ? String(u"?") : u":" + placeholderName;

    if (FParams) {
        // The parameter carries the plain name, as a scan of the placeholder names it.
        FParams->CreateParam(ftUnknown, name, ParamType);
        // Both lists are cleared together and grow together, so item n here tells which field, and
        // which of its old or new values, belongs to parameter n.
        auto* info2 = static_cast<TDAParamInfo*>(ParamsInfo()->Add());
        info2->Field = FDataSetService->FieldOfDesc(FieldDesc);
        info2->Old = Old;
        info2->ParamIndex = Index;
    }
}

// Leaves the parameter's direction as ptUnknown, unlike the field helpers below, which mark theirs
// as input.
void TDASQLGenerator::AddParam(String& Builder, TCRFieldDesc* FieldDesc, bool Old, Integer Index,
                               TStatementType StatementType) {
    AddParamPlaceholder(Builder, FieldDesc, Old, Index, ptUnknown, StatementType);
}

// Column list and value list grow in step, so one emptiness test serves for both separators and
// the n-th placeholder belongs to the n-th column.
void TDASQLGenerator::AddFieldToInsert(TCRFieldDesc* FieldDesc, Integer Index) {
    if (!FFldSB.empty()) {
        FFldSB += u", ";
        FFldParamSB += u", ";
    }
    FFldSB += GetActualFieldName(FieldDesc, false);
    AddParamPlaceholder(FFldParamSB, FieldDesc, false, Index, ptInput, stInsert);
}

void TDASQLGenerator::AddFieldToUpdate(TCRFieldDesc* FieldDesc, Integer Index) {
    if (!FFldSB.empty()) FFldSB += u", ";
    FFldSB += GetActualFieldName(FieldDesc, false) + u" = ";
    AddParamPlaceholder(FFldSB, FieldDesc, false, Index, ptInput, stUpdate);
}

void TDASQLGenerator::AddFieldToRefresh(TCRFieldDesc* FieldDesc) {
    if (!FFldSB.empty()) FFldSB += u", ";
    FFldSB += GetActualFieldName(FieldDesc, true);
    // The alias carries the field's position in the record set, so a returned column can be traced
    // to its field whatever its own name is. At design time the plain column list is written.
    if (!FDataSetService->DataSetDesigning()) {
        const Integer position = FDataSetService->GeneratorRecordSet()->Fields().IndexOf(FieldDesc);
        FFldSB += u" AS " + GetFieldAlias(IntToStr(position));
    }
}

// Adds one comparison, joined by AND to what the builder already holds. A null value becomes IS
// NULL without a parameter, because in SQL a comparison with = NULL is never true and the record
// would not be found. Design mode has no record values to go by and always writes a placeholder.
void TDASQLGenerator::AddFieldToCondition(String& Builder, TCRFieldDesc* FieldDesc, Integer Index,
                                          TStatementType StatementType) {
    if (!Builder.empty()) Builder += u" AND ";
    Builder += StatementType == stRefreshQuick || FOverWholeQuery
                   ? QueryKeyColumnName(FieldDesc)
                   : GetActualFieldName(FieldDesc, StatementType == stRefresh);
    // Changes have to find the row as the server still stores it, so they test and bind the old
    // value: if key 5 was edited to 6, the UPDATE looks for 5.
    const bool checkOld = StatementType != stRefresh;
    if (FDesignMode || !FieldIsNull(FieldDesc, checkOld)) {
        const bool old = StatementType == stRefresh
                             ? FDataSetService->CachedUpdates() && !FDataSetService->InCacheProcessing()
                             : true;
        Builder += u" = ";
        AddParamPlaceholder(Builder, FieldDesc, old, Index, ptInput, StatementType);
    } else {
        Builder += u" IS NULL";
    }
}

// Picks the narrowest way to identify the record: the key fields, else the identity field, else
// all data fields except blobs, which many servers cannot compare with =. If nothing is left an
// error is raised, so a DELETE or UPDATE never goes out without a condition.
void TDASQLGenerator::BuildKeyCondition(String& Builder, TStatementType StatementType, Integer Index,
                                        const TKeyAndDataFields& KeyAndDataFields, bool) {
    if (!KeyAndDataFields.KeyFieldDescs.empty()) {
        for (TCRFieldDesc* field : KeyAndDataFields.KeyFieldDescs) AddFieldToCondition(Builder, field, Index, StatementType);
        return;
    }
    if (TCRFieldDesc* identity = FDataSetService->IdentityField()) {
        AddFieldToCondition(Builder, identity, Index, StatementType);
        return;
    }
    Integer added = 0;
    for (TCRFieldDesc* field : KeyAndDataFields.DataFieldDescs) {
        if (IsBlobDataType(field->DataType())) continue;
        AddFieldToCondition(Builder, field, Index, StatementType);
        ++added;
    }
    if (added == 0) DatabaseError(u"Key fields not found", FDataSet);
}

void TDASQLGenerator::BuildInsertStatement(const TKeyAndDataFields& KeyAndDataFields, bool ModifiedFieldsOnly,
                                           Integer Index) {
    for (TCRFieldDesc* field : KeyAndDataFields.DataFieldDescs) {
        // For an insert, modified means not null. Columns left out get the server's default,
        // whereas a null sent explicitly would override it.
        if (ModifiedFieldsOnly && FieldIsNull(field, false)) continue;
        AddFieldToInsert(field, Index);
    }
    FHeaderSB = u"INSERT INTO " + NormalizedName(FTableInfo->TableNameFull()) + CRLF + u"  (";
    FMiddleSB = String(u")") + CRLF + u"VALUES" + CRLF + u"  (";
    FFooterSB = u")";
}

void TDASQLGenerator::BuildUpdateStatement(const TKeyAndDataFields& KeyAndDataFields, bool ModifiedFieldsOnly,
                                           Integer Index) {
    for (TCRFieldDesc* field : KeyAndDataFields.DataFieldDescs)
        if (!ModifiedFieldsOnly || FieldModified(field)) AddFieldToUpdate(field, Index);
    // With no changed field all the pieces stay empty and so does the statement, which tells the
    // caller that there is nothing to update. The key condition is not built either, so no stray
    // parameters are added.
    if (FFldSB.empty()) return;
    FHeaderSB = u"UPDATE " + NormalizedName(FTableInfo->TableNameFull()) + CRLF + u"SET" + CRLF + u"  ";
    FMiddleSB = String(CRLF) + u"WHERE" + CRLF + u"  ";
    // The condition must come after the SET list is complete. For a changed NAME with key ID the
    // text reads NAME = ? and then ID = ?, and the parameters have to be NAME followed by Old_ID.
    BuildKeyCondition(FCondSB, stUpdate, Index, KeyAndDataFields, ModifiedFieldsOnly);
}

void TDASQLGenerator::BuildDeleteStatement(const TKeyAndDataFields& KeyAndDataFields, bool ModifiedFieldsOnly,
                                           Integer Index) {
    FHeaderSB = u"DELETE FROM " + NormalizedName(FTableInfo->TableNameFull()) + CRLF + u"WHERE" + CRLF + u"  ";
    BuildKeyCondition(FCondSB, stDelete, Index, KeyAndDataFields, ModifiedFieldsOnly);
}

// Adds no text, so stLock yields an empty statement and an empty parameter list here.
void TDASQLGenerator::BuildLockStatement(const TKeyAndDataFields&, Integer) {}

void TDASQLGenerator::BuildRefreshFieldList(const TKeyAndDataFields& KeyAndDataFields) {
    // The key fields stand in when there are no data fields, since a SELECT needs at least one
    // column.
    const auto& fields =
        KeyAndDataFields.DataFieldDescs.empty() ? KeyAndDataFields.KeyFieldDescs : KeyAndDataFields.DataFieldDescs;
    for (TCRFieldDesc* field : fields) AddFieldToRefresh(field);
}

void TDASQLGenerator::BuildRefreshFrom() {
    FMiddleSB = u" FROM " + NormalizedName(FTableInfo->TableName());
    if (!FTableInfo->TableAlias().empty()) FMiddleSB += u" " + NormalizedName(FTableInfo->TableAlias());
    FMiddleSB += String(CRLF) + u"WHERE" + CRLF + u"  ";
}

void TDASQLGenerator::BuildRefreshStatement(const TKeyAndDataFields& KeyAndDataFields, bool ModifiedFieldsOnly) {
    // A grouped, compound or WITH query's record is a row of the whole query: the updating
    // table alone gives a group's rows, or a value the query does not show.
    const String finalSQL = FDataSetService->FinalSQL();
    // Has to be set before the key condition is built, because the condition's column names depend
    // on it.
    FOverWholeQuery = !FDataSetService->RowsComeFromFromAndWhere(finalSQL);
    BuildKeyCondition(FCondSB, stRefresh, -1, KeyAndDataFields, ModifiedFieldsOnly);
    if (FOverWholeQuery) {
        // The condition stays in FCondSB, which AssembleSQL places directly after this WHERE.
        FHeaderSB = WholeQueryView(finalSQL) + CRLF + u"WHERE" + CRLF + u"  ";
        return;
    }
    if (!FDataSetService->FullRefresh() && !FDataSetService->ReadOnly()) {
        FHeaderSB = u"SELECT ";
        BuildRefreshFieldList(KeyAndDataFields);
        BuildRefreshFrom();
        return;
    }
    const String condition = FCondSB;
    // The condition goes into the header text below; left here as well, AssembleSQL would append
    // it a second time.
    FCondSB.clear();
    FHeaderSB = condition.empty()
                    ? FDataSetService->FinalSQL()
                    : FDataSetService->BuildSQLWithWhere(FDataSetService->BaseSQL(), CRLF + (u"  " + condition));
}

// Both statements below read rows of the dataset's own query. Where the query's rows are not
// those of its FROM list and WHERE condition, a condition put into its WHERE would land inside
// its first branch or before its grouping, so the query is read whole, as an inline view.
String TDASQLGenerator::WholeQueryView(const String& FinalSQL) {
    // The line break before the closing parenthesis matters: if the query ends in a line comment,
    // the parenthesis would otherwise become part of that comment.
    return String(u"SELECT * FROM (") + CRLF + FinalSQL + CRLF + u")";
}

void TDASQLGenerator::BuildRefreshQuickStatement(const TKeyAndDataFields& KeyAndDataFields) {
    const String finalSQL = FDataSetService->FinalSQL();
    FOverWholeQuery = !FDataSetService->RowsComeFromFromAndWhere(finalSQL);
    // Built first because its column names follow the flag set above; the text then moves into the
    // header, so FCondSB is emptied as in the full refresh.
    BuildKeyCondition(FCondSB, stRefreshQuick, -1, KeyAndDataFields, false);
    const String condition = FCondSB;
    FCondSB.clear();
    if (FOverWholeQuery) {
        FHeaderSB = WholeQueryView(finalSQL);
        if (!condition.empty()) FHeaderSB += CRLF + (u"WHERE " + condition);
        return;
    }
    FHeaderSB = FDataSetService->BuildSQLWithWhere(finalSQL, condition);
}

// Selects just the keys, sorted by those same keys, so the result can be walked in key order. The
// query's own filter is kept, so a record that no longer meets it is missing from the result just
// like a deleted one.
void TDASQLGenerator::BuildRefreshCheckDeletedStatement(const std::vector<TCRFieldDesc*>& KeyFieldDescs) {
    const String finalSQL = FDataSetService->FinalSQL();
    FOverWholeQuery = !FDataSetService->RowsComeFromFromAndWhere(finalSQL);
    String columns, order;
    for (TCRFieldDesc* field : KeyFieldDescs) {
        const String name = QueryKeyColumnName(field);
        if (!columns.empty()) {
            columns += u", ";
            order += u", ";
        }
        columns += name;
        order += name;
        // A column whose real name differs from the field name, ignoring case, is returned under
        // the field name: CUST_ID shown as field ID becomes CUST_ID AS ID. The sort list keeps the
        // real name.
        if (!AnsiSameText(field->ActualName(), field->Name()))
            columns += u" AS " + FDataSetService->QuoteFieldName(field->Name());
    }
    if (FOverWholeQuery) {
        // The keys of exactly the rows the whole query returns, its parameters bound as its own.
        FHeaderSB = u"SELECT " + columns + u" FROM (" + CRLF + finalSQL + CRLF + u") ORDER BY " + order;
        return;
    }
    FHeaderSB = u"SELECT " + columns + u" FROM " + FDataSetService->ExtractFromClause(finalSQL);
    const String where = FDataSetService->ExtractWhereClause(finalSQL);
    if (!where.empty()) FHeaderSB += u" WHERE " + where;
    FHeaderSB += u" ORDER BY " + order;
}

String TDASQLGenerator::GenerateSQLforUpdTable(TCRTableInfo* TableInfo, const TKeyAndDataFields& KeyAndDataFields,
                                               TStatementType StatementType, bool ModifiedFieldsOnly,
                                               TParams* Params, Integer Index) {
    // Checked before anything is reset, so a failed call leaves the caller's parameter list as it
    // was.
    if (!TableInfo || TableInfo->TableName().empty()) DatabaseError(u"TableInfo name must be provided", FDataSet);
    Clear();
    FTableInfo = TableInfo;
    FParams = Params;
    // The parameters and their descriptions are emptied together to keep them matched by position.
    // Without a list, ParamsInfo keeps the items of an earlier call and says nothing about this
    // statement.
    if (Params) {
        Params->BeginUpdate();
        Params->Clear();
        ParamsInfo()->Clear();
    }
    // The list leaves update mode in every case; the generator forgets it, so that no later
    // call can reach a list its caller has freed.
    auto done = Finally([&] {
        if (Params) Params->EndUpdate();
        FParams = nullptr;
    });
    switch (StatementType) {
        case stInsert:
            BuildInsertStatement(KeyAndDataFields, ModifiedFieldsOnly, Index);
            break;
        case stUpdate:
            BuildUpdateStatement(KeyAndDataFields, ModifiedFieldsOnly, Index);
            break;
        case stDelete:
            BuildDeleteStatement(KeyAndDataFields, ModifiedFieldsOnly, Index);
            break;
        case stLock:
            BuildLockStatement(KeyAndDataFields, Index);
            break;
        case stRefresh:
            BuildRefreshStatement(KeyAndDataFields, ModifiedFieldsOnly);
            break;
        case stRefreshQuick:
            BuildRefreshQuickStatement(KeyAndDataFields);
            break;
        case stRefreshCheckDeleted:
            BuildRefreshCheckDeletedStatement(KeyAndDataFields.KeyFieldDescs);
            break;
        default:
            DatabaseError(u"Bad statement type", FDataSet);
    }
    return AssembleSQL(StatementType);
}

String TDASQLGenerator::GenerateSQL(TStatementType StatementType, bool ModifiedFieldsOnly, TParams* Params,
                                    Integer Index) {
    // Without an updating table the result is an empty string, and the caller's parameter list is
    // neither cleared nor filled.
    if (FDataSetService->UpdatingTableIndex() == -1) return String();
    TKeyAndDataFields fields;
    // The fields of all tables are requested only when a full refresh re-reads a query over
    // several tables; otherwise those of the updating table are enough.
    const bool allFields =
        StatementType == stRefresh && FDataSetService->FullRefresh() && FDataSetService->SQLReadsManyTables();
    FDataSetService->GetKeyAndDataFields(fields, allFields);
    return GenerateSQLforUpdTable(FDataSetService->UpdatingTableInfo(), fields, StatementType, ModifiedFieldsOnly,
                                  Params, Index);
}

// The table name is normalized, but the order fields go in as given, so the caller has to quote
// them where needed. A blank order text adds no ORDER BY.
String TDASQLGenerator::GenerateTableSQL(const String& TableName, const String& OrderFields) {
    String sql = u"SELECT * FROM " + NormalizedName(TableName) + u"\r";
    const String order = Trim(OrderFields);
    if (!order.empty()) sql += u"ORDER BY " + order + u"\r";
    return sql;
}

String TDASQLGenerator::GenerateSelectValues(const String& ValuesList) { return u"SELECT " + ValuesList; }
