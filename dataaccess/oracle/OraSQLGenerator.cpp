/*
 * Writes the SQL that posts, locks and refreshes the rows of an Oracle dataset, and runs it. The
 * generator lets the common builder fill shared text buffers (header, field list, value list,
 * condition, footer) and adds sequence numbers, empty LOBs and a RETURNING clause around them. The
 * updater then readies the update query's command, sets parameter directions and sizes, executes,
 * and brings sequence values and ROWIDs back to the row. Both halves take the sequence mode, key
 * generator field and identity field from the same dataset service, and both depend on the dataset
 * command's temporary-LOB setting.
 */
#include "dataaccess/oracle/OraSQLGenerator.h"

#include "dataaccess/framework/REZevivoClauses.h"
#include "dataaccess/framework/REZevivoConnection.h"
#include "dataaccess/framework/REZevivoDataSet.h"
#include "dataaccess/framework/REZevivoParams.h"
#include "dataaccess/framework/REZevivoSQLGenerator.h"
#include "dataaccess/framework/REZevivoUpdater.h"
#include "dataaccess/framework/REZevivoUtils.h"
#include "dataaccess/oracle/OraDataSet.h"
#include "dataaccess/oracle/OraDataSetService.h"
#include "dataaccess/oracle/OraSession.h"
#include "platform/rtl/Strings.h"

namespace {

const char16_t* const OraGenCRLF = u"\r\n";

}  // namespace

// --- TCustomOraSQLGenerator ----------------------------------------------------------------------

TCustomOraSQLGenerator::TCustomOraSQLGenerator(TCustomOraDataSetService* Service)
    : TDASQLGenerator(Service), FOraService(Service) {}

// These kinds are written through a locator: the statement stores an empty LOB and returns its
// locator, unless temporary LOBs are used.
bool TCustomOraSQLGenerator::IsLobDataType(Word DataType) const {
    return DataType == dcOraBlob || DataType == dcOraClob || DataType == dcOraWideClob;
}

// LONG kinds are kept apart from LOBs because Oracle cannot give them back in a RETURNING clause.
bool TCustomOraSQLGenerator::IsLongDataType(Word DataType) const {
    return DataType == dcBlob || DataType == dcMemo || DataType == dcWideMemo;
}

bool TCustomOraSQLGenerator::IsBlobDataType(Word DataType) {
    return IsLongDataType(DataType) || IsLobDataType(DataType);
}

bool TCustomOraSQLGenerator::IsObjectDataType(Word DataType) {
    return TDASQLGenerator::IsObjectDataType(DataType) || DataType == dcTable;
}

// While an insert is being built, the sequence field counts as filled although its number is still
// to come from the server. Outside BuildInsertStatement FSequenceField is null and the base
// decides.
bool TCustomOraSQLGenerator::FieldIsNull(TFieldDesc* FieldDesc, bool Old, TData* RecordSet, void* NewBuf,
                                         void* OldBuf) {
    if (FSequenceField && FieldDesc == FSequenceField) return false;
    return TDASQLGenerator::FieldIsNull(FieldDesc, Old, RecordSet, NewBuf, OldBuf);
}

// The quotes are needed because an unquoted Oracle name cannot begin with an underscore. Text "3"
// gives "_3" with the quotes as part of the alias.
String TCustomOraSQLGenerator::GetFieldAlias(const String& Text) { return u"\"_" + Text + u"\""; }

Integer TCustomOraSQLGenerator::FieldIndexFromAlias(const String& Alias) {
    // Undoes the quoting of GetFieldAlias before the base reads the index. The length test keeps a
    // lone quote character, which is both first and last, from being cut.
    if (Alias.size() >= 2 && Alias.front() == u'"' && Alias.back() == u'"')
        return TDASQLGenerator::FieldIndexFromAlias(Alias.substr(1, Alias.size() - 2));
    return TDASQLGenerator::FieldIndexFromAlias(Alias);
}

// False when the dataset has no command or the command does not know the property. When true, LOB
// fields take the base's ordinary parameter path and no locator is asked for.
bool TCustomOraSQLGenerator::TemporaryLobUpdate() {
    Variant value;
    TCRCommand* command = FOraService->DADataSet()->ICommand();
    return command && command->GetProp(prTemporaryLobUpdate, value) && value.AsBoolean();
}

void TCustomOraSQLGenerator::AddParamPlaceholder(String& Builder, TCRFieldDesc* FieldDesc, bool Old, Integer Index,
                                                 TParamType ParamType, TStatementType StatementType) {
    // The row is found by the ROWID it had when it was read.
    if (FieldDesc == FOraService->IdentityField()) Old = true;
    TDASQLGenerator::AddParamPlaceholder(Builder, FieldDesc, Old, Index, ParamType, StatementType);
}

// A field goes in as the base's parameter, as an empty LOB or as the sequence's next value. The
// sequence case applies only when the number can come back through RETURNING; otherwise
// BuildInsertStatement selects it into a parameter first and the field is added the ordinary way.
void TCustomOraSQLGenerator::AddFieldToInsert(TCRFieldDesc* FieldDesc, Integer Index) {
    const Word type = FieldDesc->DataType();
    const bool emptyLob = !TemporaryLobUpdate() && IsLobDataType(type);
    const bool nextValue = FSequenceReturning && FieldDesc == FSequenceField;
    if (!emptyLob && !nextValue) {
        TDASQLGenerator::AddFieldToInsert(FieldDesc, Index);
        return;
    }
    // The column and value lists grow in step, so one test decides the separator for both. A BLOB
    // column DOC adds DOC to the first and EMPTY_BLOB() to the second.
    if (!FFldSB.empty()) {
        FFldSB += u", ";
        FFldParamSB += u", ";
    }
    FFldSB += GetActualFieldName(FieldDesc, false);
    if (nextValue)
        FFldParamSB += FOraService->KeySequence() + u".NEXTVAL";
    else
        FFldParamSB += type == dcOraBlob ? u"EMPTY_BLOB()" : u"EMPTY_CLOB()";
}

void TCustomOraSQLGenerator::AddFieldToUpdate(TCRFieldDesc* FieldDesc, Integer Index) {
    const Word type = FieldDesc->DataType();
    if (TemporaryLobUpdate() || !IsLobDataType(type)) {
        TDASQLGenerator::AddFieldToUpdate(FieldDesc, Index);
        return;
    }
    if (!FFldSB.empty()) FFldSB += u", ";
    FFldSB += GetActualFieldName(FieldDesc, false) + u"=";
    // In a changed-fields update a LOB that is now null is stored as NULL. In a full update even a
    // null LOB becomes an empty one, so that there is a locator to return.
    if (FChangedOnly && FieldIsNull(FieldDesc, false))
        FFldSB += u"NULL";
    else
        FFldSB += type == dcOraBlob ? u"EMPTY_BLOB()" : u"EMPTY_CLOB()";
}

// Tells whether the statement must return locators. It looks at the field kinds alone, so callers
// still test each field for being modified or null.
bool TCustomOraSQLGenerator::NeedsLobWriting(const std::vector<TCRFieldDesc*>& Fields) {
    if (TemporaryLobUpdate()) return false;
    for (TCRFieldDesc* field : Fields)
        if (IsLobDataType(field->DataType())) return true;
    return false;
}

// Names and Params must stay parallel, since RETURNING matches them by position. The base's
// placeholder is called explicitly, which bypasses the override above that would turn the identity
// field's parameter into the old one.
void TCustomOraSQLGenerator::AddReturning(TCRFieldDesc* FieldDesc, Integer Index, String& Names, String& Params) {
    if (!Names.empty()) {
        Names += u", ";
        Params += u", ";
    }
    Names += GetActualFieldName(FieldDesc, false);
    TDASQLGenerator::AddParamPlaceholder(Params, FieldDesc, false, Index, ptOutput, stInsert);
}

// Names "ID, DOC" add a RETURNING line with those columns and an INTO line with their parameters.
// Empty lists add nothing, so a statement that returns nothing keeps its footer.
void TCustomOraSQLGenerator::AppendReturningFooter(const String& Names, const String& Params) {
    if (!Names.empty()) FFooterSB += String(u"\r\nRETURNING\r\n  ") + Names;
    if (!Params.empty()) FFooterSB += String(u"\r\nINTO\r\n  ") + Params;
}

void TCustomOraSQLGenerator::BuildInsertStatement(const TKeyAndDataFields& KeyAndDataFields, bool ModifiedFieldsOnly,
                                                  Integer Index) {
    // Runs on every way out, exceptions included. A field left set here would make FieldIsNull and
    // AddFieldToInsert treat it as a sequence field in a later statement.
    auto forget = Finally([this] {
        FSequenceField = nullptr;
        FSequenceReturning = false;
    });
    TCustomDADataSet* dataSet = FOraService->DADataSet();
    const bool sequenceOnPost = FOraService->KeyGeneratorField() && FOraService->SequenceMode() == smPost;
    String sequenceBlock;
    if (sequenceOnPost) {
        auto* connection = dynamic_cast<TOCIConnection*>(TREZevivoUtils::GetIConnection(dataSet->UsedConnection()));
        // RETURNING is used only with the OCI80 call style and a server version of 8000 or more.
        // Without an OCI connection this is false, and the PL/SQL block below is used instead.
        FSequenceReturning =
            connection && connection->GetOCICallStyle() == OCI80 && connection->GetOracleVersion() > 7999;
        FSequenceField = dynamic_cast<TCRFieldDesc*>(dataSet->GetFieldDesc(FOraService->KeyGeneratorField()));
        if (FSequenceField && !FSequenceReturning) {
            String param;
            // The parameter is input and output because the block selects the new number into it,
            // the insert in the same block can then use it, and it carries the number back to the
            // client.
            TDASQLGenerator::AddParamPlaceholder(param, FSequenceField, false, Index, ptInputOutput, stInsert);
            sequenceBlock = u"begin\r\n  SELECT " + FOraService->KeySequence() + u".NEXTVAL INTO " + param +
                            u" FROM Dual;\r\n\r\n  ";
        }
    }
    const bool lobWriting = NeedsLobWriting(KeyAndDataFields.DataFieldDescs);
    TDASQLGenerator::BuildInsertStatement(KeyAndDataFields, ModifiedFieldsOnly, Index);
    // When the first pass yields no column, for example because nothing was modified, the
    // statement is built again with all fields, since the column list would otherwise be empty.
    if (FFldSB.empty()) {
        FFldSB.clear();
        FFldParamSB.clear();
        TDASQLGenerator::BuildInsertStatement(KeyAndDataFields, false, Index);
    }
    // The block's opening is put in front only after the last build, so the fallback pass cannot
    // affect it.
    FHeaderSB = sequenceBlock + FHeaderSB;
    String names, params;
    if (lobWriting || dataSet->DMLRefresh() || sequenceOnPost) {
        for (TCRFieldDesc* field : KeyAndDataFields.DataFieldDescs) {
            const Word type = field->DataType();
            // A refresh after posting returns everything but LONG fields; otherwise only locators
            // to write through and the sequence number come back. With no refresh, changed fields
            // only, a returned sequence key ID, a text NAME and a filled BLOB DOC, the clause
            // names ID and DOC. A null DOC would be left out, as there is nothing to write.
            const bool returned =
                (dataSet->DMLRefresh() && !IsLongDataType(type)) ||
                (lobWriting && IsLobDataType(type) && !(ModifiedFieldsOnly && FieldIsNull(field, false))) ||
                (FSequenceReturning && field == FSequenceField);
            if (returned) AddReturning(field, Index, names, params);
        }
    }
    AppendReturningFooter(names, params);
    // The semicolon has to follow the RETURNING clause, which is still part of the INSERT inside
    // the block.
    if (!sequenceBlock.empty()) FFooterSB += u";\r\nend;";
}

void TCustomOraSQLGenerator::BuildUpdateStatement(const TKeyAndDataFields& KeyAndDataFields, bool ModifiedFieldsOnly,
                                                  Integer Index) {
    // AddFieldToUpdate has no parameter for this choice, so it travels in a member, which is reset
    // even if building raises.
    FChangedOnly = ModifiedFieldsOnly;
    auto reset = Finally([this] { FChangedOnly = false; });
    TDASQLGenerator::BuildUpdateStatement(KeyAndDataFields, ModifiedFieldsOnly, Index);
    // With no column to set there is no update, and a RETURNING clause must not be left standing
    // alone.
    if (FFldSB.empty()) return;
    TCustomDADataSet* dataSet = FOraService->DADataSet();
    const bool lobWriting = NeedsLobWriting(KeyAndDataFields.DataFieldDescs);
    if (!lobWriting && !dataSet->DMLRefresh()) return;
    String names, params;
    for (TCRFieldDesc* field : KeyAndDataFields.DataFieldDescs) {
        const Word type = field->DataType();
        const bool lob = IsLobDataType(type);
        // Unlike an insert, a refresh alone does not return LOB columns here. A LOB comes back
        // only when its contents are to be written through the locator: always in a full update,
        // otherwise when the field was modified.
        const bool returned = (dataSet->DMLRefresh() && !IsLongDataType(type) && !lob) ||
                              (lobWriting && lob && (!ModifiedFieldsOnly || FieldModified(field)));
        if (returned) AddReturning(field, Index, names, params);
    }
    AppendReturningFooter(names, params);
}

// NOWAIT makes the server raise an error at once when another session holds the row, instead of
// waiting for it.
void TCustomOraSQLGenerator::BuildLockStatement(const TKeyAndDataFields& KeyAndDataFields, Integer Index) {
    FHeaderSB = u"SELECT * FROM " + NormalizedName(FTableInfo->TableNameFull());
    FMiddleSB = u"\r\nWHERE\r\n  ";
    BuildKeyCondition(FCondSB, stLock, Index, KeyAndDataFields, false);
    FFooterSB = u"\r\nFOR UPDATE NOWAIT";
}

void TCustomOraSQLGenerator::BuildRefreshStatement(const TKeyAndDataFields& KeyAndDataFields, bool ModifiedFieldsOnly) {
    // At design time a read-only or fully refreshed dataset gets just the WHERE part with the key
    // condition, without a SELECT before it.
    if (FDesignMode && (FDataSetService->FullRefresh() || FDataSetService->ReadOnly())) {
        BuildKeyCondition(FCondSB, stRefresh, -1, KeyAndDataFields, ModifiedFieldsOnly);
        FHeaderSB = u"WHERE\r\n  ";
        return;
    }
    TDASQLGenerator::BuildRefreshStatement(KeyAndDataFields, ModifiedFieldsOnly);
}

String TCustomOraSQLGenerator::GenerateSQL(TStatementType StatementType, bool ModifiedFieldsOnly, TParams* Params,
                                           Integer Index) {
    // While the service has a statement hook, no text is generated for any statement type and the
    // caller receives an empty string.
    if (FOraService->StatementHook()) return String();
    return TDASQLGenerator::GenerateSQL(StatementType, ModifiedFieldsOnly, Params, Index);
}

String TCustomOraSQLGenerator::GenerateTableSQL(const String& TableName, const String& OrderFields) {
    const String table = NormalizedName(TableName);
    TCustomDADataSet* dataSet = FOraService->DADataSet();
    String keys = dataSet->KeyFields();
    // An updatable dataset without key fields gets them from the database, and they are stored in
    // the dataset as a side effect of building the text.
    if (Trim(keys).empty() && !dataSet->ReadOnly()) {
        keys = FOraService->GetDBKeyList(TableName);
        dataSet->SetKeyFields(keys);
    }
    // Without a key, or with ROWID as the key, the ROWID is selected too, so that the row can be
    // found again. The alias T is needed because Oracle does not accept a bare * next to another
    // column. Keys "ID" give T.* alone.
    String sql = !Trim(keys).empty() && AnsiUpperCase(Trim(keys)) != u"ROWID"
                     ? u"SELECT T.*\r\nFROM " + table + u" T\r\n"
                     : u"SELECT T.RowId, T.*\r\nFROM " + table + u" T\r\n";
    if (!Trim(OrderFields).empty()) {
        String order = OrderFields;
        // Field lists may be separated by semicolons, ORDER BY needs commas: "NAME;ID" becomes
        // "NAME,ID".
        std::replace(order.begin(), order.end(), u';', u',');
        sql += u"ORDER BY " + order + OraGenCRLF;
    }
    return sql;
}

// Dual has one row, so the values come back exactly once.
String TCustomOraSQLGenerator::GenerateSelectValues(const String& ValuesList) {
    return u"SELECT " + ValuesList + u" FROM Dual";
}

// --- TCustomOraDataSetUpdater --------------------------------------------------------------------

TCustomOraDataSetUpdater::TCustomOraDataSetUpdater(TCustomOraDataSetService* Service)
    : TDADataSetUpdater(Service), FOraService(Service) {}

TOraDataSet* TCustomOraDataSetUpdater::OraDataSet() const { return dynamic_cast<TOraDataSet*>(FDataSet); }

// Null when the update query is no dataset or holds no OCI command; callers must test for it.
TOCICommand* TCustomOraDataSetUpdater::UpdateCommand() const {
    auto* command = dynamic_cast<TCustomDADataSet*>(UpdateQuery());
    return command ? dynamic_cast<TOCICommand*>(command->ICommand()) : nullptr;
}

bool TCustomOraDataSetUpdater::HasObjectFields() {
    Variant value;
    TCRRecordSet* recordSet = FDataSet->IRecordSet();
    return recordSet && recordSet->GetProp(prHasObjectFields, value) && value.AsBoolean();
}

// In smInsert mode a connection is needed as soon as a record is entered, because PrepareNewRecord
// then reads the sequence.
bool TCustomOraDataSetUpdater::NeedConnectionForInsert() {
    // A record with object fields keeps the session its objects live in while it is entered,
    // as an edit does; the post or cancel gives back the connect taken here, and only that.
    if (FOraService->SequenceMode() == smInsert) return true;
    TCustomDAConnection* connection = FDataSet->UsedConnection();
    return connection && connection->Options()->DisconnectedMode() && HasObjectFields();
}

// An immediate lock is taken on the server when editing starts, so it needs the connection then.
// Cached updates do without it, unless the record has object fields.
bool TCustomOraDataSetUpdater::NeedConnectionForEdit() {
    if (!FDataSet->CachedUpdates() && FDataSet->LockMode() == lmLockImmediate) return true;
    return HasObjectFields();
}

// Depends on prStoreRowId, which PrepareUpdateCommand turns on for statements that touch a row.
// When there is no ROWID, Value is left as it was.
bool TCustomOraDataSetUpdater::GetIdentityFieldValue(Variant& Value) {
    TOCICommand* command = UpdateCommand();
    if (!command) return false;
    const String rowId = command->GetRowId();
    if (rowId.empty()) return false;
    Value = rowId;
    return true;
}

void TCustomOraDataSetUpdater::PrepareUpdateCommand(TStatementType StatementType) {
    TDADataSetUpdater::PrepareUpdateCommand(StatementType);
    CopyCommandProps();
    // The ROWID of the row a statement touched; a query (lock, refresh) has none to give, and
    // asking the direct client for one fails the query.
    const bool touchesRow = StatementType == stInsert || StatementType == stUpdate || StatementType == stDelete;
    if (TCRCommand* command = dynamic_cast<TCustomDADataSet*>(UpdateQuery())->ICommand())
        command->SetProp(prStoreRowId, touchesRow);
}

// The temporary-LOB setting must agree on both commands: the generator chose between a parameter
// and an empty LOB by the dataset's command, while the update query's command executes the text. A
// property the source does not report is left alone on the target.
void TCustomOraDataSetUpdater::CopyCommandProps() {
    TCRCommand* source = FDataSet->ICommand();
    auto* query = dynamic_cast<TCustomDADataSet*>(UpdateQuery());
    TCRCommand* target = query ? query->ICommand() : nullptr;
    if (!source || !target) return;
    for (Integer prop : {prCacheLobs, prFieldsAsString, prRawAsString, prTemporaryLobUpdate}) {
        Variant value;
        if (source->GetProp(prop, value)) target->SetProp(prop, value);
    }
}

void TCustomOraDataSetUpdater::ExecuteUpdateCommand(TStatementTypes StatementTypes) {
    TDAParams* params = UpdateParams();
    const bool returning = FDataSet->Options()->ReturnParams() || FDataSet->DMLRefresh() ||
                           StatementTypes.Contains(stRefresh);
    // Values can come back only through output directions, so the other parameters become input
    // and output. LOB parameters and pure outputs keep the direction they have.
    if (params && returning)
        for (Integer i = 0; i < params->Count(); ++i) {
            TDAParam* param = params->Items(i);
            if (param->DataType() != ftOraBlob && param->DataType() != ftOraClob &&
                param->ParamType() != ptOutput) {
                param->SetParamType(ptInputOutput);
                SizeReturnedText(param);
            }
        }
    const bool editing = FDataSet->State() == dsEdit || FDataSet->InCacheProcessing();
    // The refresh searches by OLD_ROWID. It is given the identity field's current value, which
    // PerformSQL may have replaced after an update moved the row, and this must happen before the
    // statement runs.
    if (params && StatementTypes.Contains(stRefresh) && editing)
        if (TCRFieldDesc* identity = FOraService->GetIdentityField())
            if (TDAParam* rowId = params->FindParam(u"OLD_ROWID"))
                if (TField* field = FDataSet->GetField(identity)) rowId->SetValue(field->Value());
    TDADataSetUpdater::ExecuteUpdateCommand(StatementTypes);
}

void TCustomOraDataSetUpdater::SizeReturnedText(TDAParam* Param) {
    if (Param->Size() > 0 || (Param->DataType() != ftString && Param->DataType() != ftFixedChar &&
                              Param->DataType() != ftWideString && Param->DataType() != ftFixedWideChar))
        return;
    // A parameter that comes back gets room for its column's value, not just for the value it
    // takes in: a text cut to the length it had (or to one character when it had none) reads
    // back as another value, and a ROWID cut short is no ROWID.
    String name = Param->Name();
    // An old-value parameter is sized by the same column as the new one: "old_NAME" looks up
    // "NAME". The prefix is matched in any case.
    if (AnsiUpperCase(name).rfind(u"OLD_", 0) == 0) name = name.substr(4);
    const TField* field = FDataSet->FindField(name);
    const Integer valueLength = Param->IsNull() ? 0 : Integer(Param->AsString().size());
    // The larger size wins: a column of 30 with a value of 3 characters gives 30, and a value of
    // 40 gives 40. With neither field nor value the size is 0.
    Param->SetSize(std::max(field ? field->Size() : 0, valueLength));
}

// Only smInsert numbers the record on entry. In smPost mode the number is taken when the row is
// posted, by PerformAppend or by the generated insert.
void TCustomOraDataSetUpdater::PrepareNewRecord() {
    if (FOraService->KeyGeneratorField() && FOraService->SequenceMode() == smInsert) FetchSequenceValue();
}

// Reads the next number into the first key field; without key fields it does nothing. ReturnParams
// is forced on because ExecuteUpdateCommand otherwise leaves the parameter's direction unchanged
// and the number might not come back. The user's setting is restored even if the query raises.
void TCustomOraDataSetUpdater::FetchSequenceValue() {
    std::vector<TCRFieldDesc*> keys;
    FOraService->GetKeyFieldDescs(keys);
    if (keys.empty()) return;
    TDADataSetOptions* options = FDataSet->Options();
    const bool returnParams = options->ReturnParams();
    options->SetReturnParams(true);
    auto restore = Finally([&] { options->SetReturnParams(returnParams); });
    PerformSQL(u"begin\r  SELECT " + FOraService->KeySequence() + u".NEXTVAL INTO :" + keys.front()->Name() +
                   u" FROM Dual;" + u"\r" + u"end;",
               TStatementTypes{stCustom});
}

bool TCustomOraDataSetUpdater::PerformAppend() {
    TDADataSetOptions* options = FDataSet->Options();
    const bool returnParams = options->ReturnParams();
    auto restore = Finally([&] { options->SetReturnParams(returnParams); });
    if (FOraService->KeyGeneratorField()) {
        // An insert text supplied by the user, in the dataset or its update object, does not get
        // the generated sequence code. In smPost mode the number is therefore fetched before that
        // text runs. In the other cases ReturnParams is turned on for this append, so that the key
        // can come back from the insert.
        const bool ownInsertSQL =
            !Trim(FDataSet->SQLInsert()->Text()).empty() ||
            (FDataSet->UpdateObject() && FDataSet->UpdateObject()->InsertSQL() &&
             !Trim(FDataSet->UpdateObject()->InsertSQL()->Text()).empty());
        if (ownInsertSQL && FOraService->SequenceMode() == smPost)
            FetchSequenceValue();
        else
            options->SetReturnParams(true);
    }
    return TDADataSetUpdater::PerformAppend();
}

// An anonymous block lets several statements go to the server in one call. Text must end its last
// statement with a semicolon, because END follows directly.
String TCustomOraDataSetUpdater::PrepareBatchSQL(const String& Text) { return u"BEGIN\r\n" + Text + u"\r\nEND;"; }

bool TCustomOraDataSetUpdater::GetDefaultExpressionValue(const String& DefExpr, Variant& Value) {
    const String expression = AnsiUpperCase(Trim(DefExpr));
    // These defaults are answered locally with an empty string, without a query. Case and outer
    // spaces do not matter; any other spelling goes to the base.
    if (expression == u"EMPTY_BLOB()" || expression == u"EMPTY_CLOB()") {
        Value = String();
        return true;
    }
    return TDADataSetUpdater::GetDefaultExpressionValue(DefExpr, Value);
}

bool TCustomOraDataSetUpdater::PerformSQL(const String& SQL, TStatementTypes StatementTypes) {
    const bool result = TDADataSetUpdater::PerformSQL(SQL, StatementTypes);
    TOCICommand* command = UpdateCommand();
    TCRFieldDesc* identity = FOraService->GetIdentityField();
    if (!result || !command || !identity) return result;
    if (StatementTypes.Contains(stUpdate)) {
        // A row of an index-organised table has a logical ROWID that an update may change.
        const String rowId = command->GetRowId();
        // Only a logical ROWID, which begins with "*", is copied into the field. The empty test
        // comes first so that the first character exists.
        if (!rowId.empty() && rowId[0] == u'*')
            if (TField* field = FDataSet->GetField(identity)) {
                // The identity field may be read-only to the user, so the flag is lifted just for
                // this assignment.
                const bool readOnly = field->ReadOnly();
                field->SetReadOnly(false);
                // Putting the flag back tells the dataset's links, which may raise.
                ThenClosing([&] { field->SetValue(rowId); }, [&] { field->SetReadOnly(readOnly); });
            }
    }
    return result;
}
