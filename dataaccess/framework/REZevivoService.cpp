// Dataset service: the updating table, key and data fields, field properties from the server's
// description, and the generator's view of the dataset.
#include "dataaccess/framework/REZevivoService.h"

#include "dataaccess/core/CRXml.h"
#include "dataaccess/framework/REZevivoDataSet.h"
#include "dataaccess/framework/REZevivoMetaData.h"
#include "dataaccess/framework/REZevivoSQLGenerator.h"
#include "dataaccess/framework/REZevivoUpdater.h"
#include "platform/rtl/Strings.h"

#include <algorithm>

// Works out which table a dataset updates, which columns are its key and which can be written,
// then sets up fields and hands these results to the SQL generator. The first question about the
// updating table starts a lazy detection that links the record set's descriptors to tables, finds
// the identity column and sets read-only flags. Key and data lists are built on demand from those
// links and cached in two variants, so a change of updating table must clear them before they are
// read again. The last methods forward the generator's questions to the dataset.
bool KeepFieldDescFlagsWithoutSetFieldsReadOnly = false;

namespace {

bool IsDataDesc(TFieldDesc* Desc) { return Desc->FieldDescKind() == fdkData; }

template <typename T>
bool Contains(const std::vector<T*>& List, const T* Item) {
    return std::find(List.begin(), List.end(), Item) != List.end();
}

}  // namespace

// Virtual calls made while the base constructor runs cannot reach this class, so its own updater
// is made here. In the same way, a derived service that needs another generator must set it from
// its own constructor.
TDADataSetService::TDADataSetService(TMemDataSet* AOwner) : TDataSetService(AOwner) {
    // The base constructor made a plain updater; this service's own kind replaces it.
    TDADataSetService::MakeDataSetUpdater();
    CreateSQLGenerator();
}

TDADataSetService::~TDADataSetService() {
    // The updater and its commands go while the service is still whole.
    FUpdater = nullptr;
    TDataSetService::WriteDataSetUpdater(nullptr);
}

TCustomDADataSet* TDADataSetService::DADataSet() const { return static_cast<TCustomDADataSet*>(FDataset); }

void TDADataSetService::MakeDataSetUpdater() { WriteDataSetUpdater(CreateUpdater()); }

// FUpdater is a typed view of the updater given to the base class. It is null when Value is null
// or of another kind, so code using FUpdater has to test it first.
void TDADataSetService::WriteDataSetUpdater(TDataSetUpdater* Value) {
    TDataSetService::WriteDataSetUpdater(Value);
    FUpdater = dynamic_cast<TDADataSetUpdater*>(Value);
}

void TDADataSetService::CreateSQLGenerator() { SetSQLGenerator(new TDASQLGenerator(this)); }

// Takes ownership of Value and destroys the previous generator, so no pointer to the old one may
// be kept across this call.
void TDADataSetService::SetSQLGenerator(TDASQLGenerator* Value) { FSQLGenerator.reset(Value); }

TCRRecordSet* TDADataSetService::RecordSet() const { return DADataSet()->IRecordSet(); }

// Detection starts only once the record set has fields. Before that the stored index is returned
// as it is, and a later call tries again.
Integer TDADataSetService::UpdatingTableInfoIdx() {
    TCRRecordSet* recordSet = RecordSet();
    if (!FFieldsExtInited && recordSet && recordSet->Fields().Count() > 0) InitExtendedFieldInfo();
    return FUpdatingTableInfoIdx;
}

// Null means that there is no record set or no updating table, and callers must expect it. The
// range test also covers a stored index that no longer fits the table list.
TCRTableInfo* TDADataSetService::GetUpdatingTableInfo() {
    TCRRecordSet* recordSet = RecordSet();
    const Integer index = UpdatingTableInfoIdx();
    if (!recordSet || index < 0 || index >= recordSet->TablesInfo()->Count()) return nullptr;
    return recordSet->TablesInfo()->Items(index);
}

// --- field information ---------------------------------------------------------------------------

void TDADataSetService::InitExtendedFieldInfo() {
    // Runs once until ClearFieldDescRefs resets the flag. Without a record set it leaves the flag
    // unset, so detection can still happen later.
    if (FFieldsExtInited || !RecordSet()) return;
    // The steps below read the updating table themselves: they must not start this again.
    FFieldsExtInited = true;
    try {
        // The order matters: MatchColumns reads FUpdTableIsArtificial, set by the table detection,
        // and SetFieldDescsReadOnly compares each descriptor's table, set by MatchColumns, with
        // the updating table.
        DetectUpdatingTable();
        if (!FieldsOriginKnown()) MatchColumns();
        FIdentityField = DetectIdentityField();
        SetFieldDescsReadOnly();
    } catch (...) {
        // A failure, such as an unknown UpdatingTable name, must not count as finished work. With
        // the flag reset, the next request runs the detection again.
        FFieldsExtInited = false;
        throw;
    }
}

// Picks the updating table by index in the record set's table list. It leaves -1 when there is no
// record set, or when the list is empty and the dataset names no table.
void TDADataSetService::DetectUpdatingTable() {
    TCRRecordSet* recordSet = RecordSet();
    FUpdatingTableInfoIdx = -1;
    FUpdTableIsArtificial = false;
    if (!recordSet) return;
    TCustomDADataSet* dataSet = DADataSet();
    TSQLInfo* info = GeneratorSQLInfo();
    const String name = info->NormalizeName(dataSet->UpdatingTable(), false, false);
    TCRTablesInfo* tables = recordSet->TablesInfo();
    if (tables->Count() > 0) {
        if (name.empty()) {
            // With no name given, the first table of the statement is the one updated: for tables
            // EMP and DEPT, in that order, the index is 0, EMP.
            FUpdatingTableInfoIdx = 0;
            return;
        }
        // Table names are tried before aliases, so a name that is one table's name and another's
        // alias selects the former.
        TCRTableInfo* table = tables->FindByName(name);
        if (!table) table = tables->FindByAlias(name);
        if (!table) DatabaseError(Format(u"Wrong UpdatingTable value - table %s is unknown", {name}), dataSet);
        FUpdatingTableInfoIdx = tables->IndexOf(table);
        return;
    }
    if (!name.empty()) {
        // The statement gave no tables, so the named one is entered as the sole entry. The
        // artificial flag tells MatchColumns not to trust column qualifiers and the generator that
        // the name did not come from the SQL.
        tables->Add()->SetTableName(name);
        FUpdatingTableInfoIdx = 0;
        FUpdTableIsArtificial = true;
    }
}

// Matches the record set's fields to the select list when the driver does not tell each
// column's table.
void TDADataSetService::MatchColumns() {
    TCRRecordSet* recordSet = RecordSet();
    TCRTablesInfo* tables = recordSet->TablesInfo();
    if (tables->Count() == 0) return;
    TSQLInfo* info = GeneratorSQLInfo();
    TCustomDADataSet* dataSet = DADataSet();
    // One split name per table, at the same index as in the table list, so that a qualifier can be
    // compared with the bare table name as well as with the full one.
    TExtTablesInfo ext(static_cast<std::size_t>(tables->Count()));
    for (Integer i = 0; i < tables->Count(); ++i) {
        info->SplitObjectName(tables->Items(i)->TableName(), ext[static_cast<std::size_t>(i)]);
        ext[static_cast<std::size_t>(i)].Table = info->NormalizeName(ext[static_cast<std::size_t>(i)].Table, false, true);
    }
    TColumnsInfo columns;
    info->ParseColumnsInfo(dataSet->FinalSQL(), &columns);
    // "mixed" means that the select list alone cannot tell which table each column comes from. A
    // table named by the user starts that way, since the SQL says nothing about it.
    bool mixed = FUpdTableIsArtificial;
    Integer stars = 0;
    Integer firstStarTable = -1;
    std::unique_ptr<TSQLParser> lexer(dataSet->Macros()->ParserClass()->Create<TSQLParser>());
    for (Integer c = 0; c < columns.Count(); ++c) {
        TColumnInfo* column = columns.Items(c);
        if (!column->Table.empty() && !FUpdTableIsArtificial) {
            const String qualifier = info->NormalizeName(column->Table, false, true);
            // The first matching table wins, because the loop ends once TableIndex is set. A table
            // with an alias matches by that alias alone; one without matches by full or bare name,
            // so both SCOTT.EMP.ENAME and EMP.ENAME find SCOTT.EMP.
            for (Integer t = 0; t < tables->Count() && column->TableIndex < 0; ++t) {
                TCRTableInfo* table = tables->Items(t);
                const bool match = table->TableAlias().empty()
                                       ? AnsiSameText(info->NormalizeName(table->TableName(), false, true), qualifier) ||
                                             AnsiSameText(ext[static_cast<std::size_t>(t)].Table, qualifier)
                                       : AnsiSameText(info->NormalizeName(table->TableAlias(), false, true), qualifier);
                if (match) column->TableIndex = t;
            }
        }
        column->Expr = AnsiUpperCase(column->Expr);
        // Descriptors are matched by alias below, so each column except a star needs one: its
        // name, or its upper-cased expression when it has no name. The expression must therefore
        // be upper-cased first.
        if (column->Name != u"*" && column->Alias.empty()) column->Alias = column->Name.empty() ? column->Expr : column->Name;
        if (column->Name == u"*") {
            ++stars;
            // An unqualified star counts as table 0 and always makes the list mixed. For A.*, B.*
            // the first star records table 0, the second finds table 1 and sets mixed; A.* alone
            // does not.
            const Integer table = column->Table.empty() || FUpdTableIsArtificial ? 0 : column->TableIndex;
            if (column->Table.empty() || (stars > 1 && table != firstStarTable)) mixed = true;
            if (stars == 1) firstStarTable = table;
        } else if (column->Table.empty() && lexer->IsQuasiColumn(column->Name)) {
            // A quasi column without a qualifier goes to the first table and does not make the
            // list mixed, so it causes no request to the server by itself.
            column->TableIndex = 0;
        } else if (column->Table.empty() && !column->Name.empty()) {
            // A plain column without a qualifier could belong to any of the tables, so its origin
            // stays open here.
            mixed = true;
        }
    }
    const TDADataSetOptions* options = dataSet->Options();
    Variant extended;
    recordSet->GetProp(prExtendedFieldsInfo, extended);
    // The column information is needed only if the select list is ambiguous and some option makes
    // use of the answer. Otherwise unresolved columns fall back to the first table below.
    const bool needInfo = mixed && (extended.AsBoolean() || options->DefaultValues() || options->FieldsOrigin());
    // Default values need the request even when every column's table is already clear, so this
    // condition is wider than needInfo.
    if (needInfo || options->DefaultValues()) RequestFieldsInfo(ext, &columns);
    const bool noCase = info->IdentCase() == icMixed;
    for (Integer i = 0; i < recordSet->Fields().Count(); ++i) {
        auto* desc = dynamic_cast<TCRFieldDesc*>(recordSet->Fields().Items(i));
        if (!desc || !IsDataDesc(desc)) continue;
        TColumnInfo* found = nullptr;
        for (Integer c = 0; c < columns.Count() && !found; ++c) {
            TColumnInfo* column = columns.Items(c);
            // Used lets each select column serve one descriptor: if two columns have the alias ID,
            // the first descriptor named ID takes the first and the next takes the second. When
            // information was needed, a column still without a table is passed over.
            if (column->Used || (needInfo && column->TableIndex < 0)) continue;
            if (noCase ? AnsiSameText(column->Alias, desc->ActualName()) : column->Alias == desc->ActualName())
                found = column;
        }
        // A matched column without a name, such as an expression, enters neither branch, and its
        // descriptor keeps its table and name.
        if (found && !found->Name.empty()) {
            found->Used = true;
            const Integer table = found->TableIndex >= 0 ? found->TableIndex : (needInfo ? -1 : 0);
            desc->SetTableInfo(table >= 0 ? tables->Items(table) : nullptr);
            // The descriptor was matched by its alias and now gets the real column name: for EMPNO
            // AS ID, ID becomes EMPNO. Quoted forms made from the old name must go with it, hence
            // the next call.
            desc->SetActualName(found->Name);
            desc->ClearQuotedNames();
            desc->SetDefaultExpr(found->Expr);
        } else if (!found && !needInfo && firstStarTable >= 0 && firstStarTable < tables->Count()) {
            // A descriptor with no column of its own in the select list must have come from a
            // star, so it gets the first star's table. This is skipped when needInfo is set, since
            // the first star is then no reliable answer.
            desc->SetTableInfo(tables->Items(firstStarTable));
        }
    }
}

void TDADataSetService::InitUpdatingTableFields() {
    TCustomDADataSet* dataSet = DADataSet();
    FIsAnyFieldCanBeModified = false;
    // One writable field is enough to set the flag. It reflects the fields' read-only marks at the
    // moment of this call.
    for (Integer i = 0; i < dataSet->FieldCount(); ++i)
        if (!dataSet->Fields()->Fields(i)->ReadOnly()) FIsAnyFieldCanBeModified = true;
    if (RecordSet() && RecordSet()->TablesInfo()->Count() > 0) dataSet->SetOldKeyFields(dataSet->ProviderGetKeyFields());
    if (dataSet->Options()->DefaultValues()) FillDefaultExpressions();
}

// Applies the descriptors' properties to the dataset's fields, and does nothing without a record
// set. Only data fields with a TCRFieldDesc get an origin or auto-increment mark; calculated and
// lookup fields are passed over.
void TDADataSetService::InitFieldsProperties() {
    TCustomDADataSet* dataSet = DADataSet();
    if (!RecordSet()) return;
    InitUpdatingTableFields();
    for (Integer i = 0; i < dataSet->FieldCount(); ++i) {
        TField* field = dataSet->Fields()->Fields(i);
        if (field->FieldKind() != fkData) continue;
        auto* desc = QvObjectAs<TCRFieldDesc>(dataSet->GetFieldDesc(field));
        if (!desc) continue;
        if (dataSet->Options()->FieldsOrigin()) SetFieldOrigin(field, desc);
        if (desc->IsAutoIncrement()) field->SetAutoGenerateValue(arAutoInc);
    }
    // Hidden fields are adjusted only when the dataset created its fields itself. Fields defined
    // by the user keep their own visibility and read-only settings.
    if (dataSet->DefaultFields())
        for (TField* field : GetHiddenFields()) {
            field->SetVisible(false);
            field->SetReadOnly(true);
        }
    FKeyGeneratorField = DetectKeyGeneratorField();
    // A required field left empty is rejected on post, which would stop a new record before its
    // key value is supplied. The mark is therefore taken off this field.
    if (FKeyGeneratorField) FKeyGeneratorField->SetRequired(false);
    if (dataSet->Options()->SetFieldsReadOnly() && !dataSet->ReadOnly()) ApplySetFieldsReadOnly();
}

// To be used when the updating table changes after the fields exist. Both caches go first, because
// their lists depend on the table detected next.
void TDADataSetService::RefreshFieldsInfo() {
    ClearCachedKeyFieldDescs();
    ClearCachedDataFieldDescs();
    DetectUpdatingTable();
    // The read-only marks come before InitUpdatingTableFields, which derives
    // FIsAnyFieldCanBeModified from them.
    if (DADataSet()->Options()->SetFieldsReadOnly() && !DADataSet()->ReadOnly()) ApplySetFieldsReadOnly();
    InitUpdatingTableFields();
}

// Gives the origin as table and column, for example EMP.ENAME, or the column alone when the
// descriptor has no table, as with an expression.
void TDADataSetService::SetFieldOrigin(TField* Field, TCRFieldDesc* FieldDesc) {
    if (FieldDesc->TableInfo())
        Field->SetOrigin(GeneratorSQLInfo()->NormalizeName(FieldDesc->TableInfo()->TableName(), false, false) + u"." +
                         FieldDesc->ActualName());
    else
        Field->SetOrigin(FieldDesc->ActualName());
}

// Copies the default expressions that MatchColumns stored in the descriptors to the data fields.
// Fields without a TCRFieldDesc are left alone.
void TDADataSetService::FillDefaultExpressions() {
    TCustomDADataSet* dataSet = DADataSet();
    for (Integer i = 0; i < dataSet->FieldCount(); ++i) {
        TField* field = dataSet->Fields()->Fields(i);
        if (field->FieldKind() != fkData) continue;
        if (auto* desc = dynamic_cast<TCRFieldDesc*>(dataSet->GetFieldDesc(field)))
            field->SetDefaultExpression(desc->DefaultExpr());
    }
}

void TDADataSetService::ApplySetFieldsReadOnly() {
    TCustomDADataSet* dataSet = DADataSet();
    TCRRecordSet* recordSet = RecordSet();
    if (!recordSet) return;
    std::vector<TCRFieldDesc*> writable;
    // The writable list must be taken before the next loop clears the descriptors' read-only
    // flags: the detection leaves out read-only descriptors, so clearing first would let them in.
    GetDataFieldDescs(writable);
    for (Integer i = 0; i < recordSet->Fields().Count(); ++i) recordSet->Fields().Items(i)->SetReadOnly(false);
    for (Integer i = 0; i < dataSet->FieldCount(); ++i) {
        TField* field = dataSet->Fields()->Fields(i);
        if (field->FieldKind() != fkData) continue;
        TFieldDesc* desc = dataSet->GetFieldDesc(field);
        TFieldDesc* top = desc;
        while (top && top->ParentField()) top = top->ParentField();
        // The list holds top-level descriptors, so an attribute of an object column is found
        // through its outermost parent. A field without a descriptor becomes read-only.
        const bool canWrite = desc && (Contains<TCRFieldDesc>(writable, static_cast<TCRFieldDesc*>(desc)) ||
                                       Contains<TCRFieldDesc>(writable, static_cast<TCRFieldDesc*>(top)));
        field->SetReadOnly(!canWrite);
    }
}

void TDADataSetService::SetFieldDescsReadOnly() {
    TCRRecordSet* recordSet = RecordSet();
    if (!recordSet) return;
    TCRTableInfo* updating = GetUpdatingTableInfo();
    const bool setReadOnly = DADataSet()->Options()->SetFieldsReadOnly();
    // With this global switch on and SetFieldsReadOnly off, the descriptors keep the read-only and
    // required flags they already have.
    if (!setReadOnly && KeepFieldDescFlagsWithoutSetFieldsReadOnly) return;
    for (Integer i = 0; i < recordSet->Fields().Count(); ++i) {
        auto* desc = dynamic_cast<TCRFieldDesc*>(recordSet->Fields().Items(i));
        // Nested attributes are left out; their writability follows from the outermost parent.
        if (!desc || desc->HasParent()) continue;
        const bool ofUpdating = updating && desc->TableInfo() == updating;
        if (setReadOnly) {
            // This branch only adds the read-only flag, so a column of the updating table that is
            // already read-only stays so.
            if (!ofUpdating) desc->SetReadOnly(true);
        } else {
            desc->SetReadOnly(false);
            // A column outside the updating table is not written by the generated statements, so
            // an empty value in it must not block the post.
            if (!ofUpdating) desc->SetRequired(false);
        }
    }
}

// The identity field and the cached lists are raw pointers to the record set's descriptors, so
// this must run before those descriptors are destroyed or rebuilt. Resetting the flag makes the
// next request detect everything anew.
void TDADataSetService::ClearFieldDescRefs() {
    FFieldsExtInited = false;
    FUpdatingTableInfoIdx = -1;
    FIdentityField = nullptr;
    ClearCachedKeyFieldDescs();
    ClearCachedDataFieldDescs();
}

// Besides being neither read-only nor unidirectional, the dataset needs somewhere to send changes:
// local updates, cached updates with an OnUpdateRecord handler, or an update object.
bool TDADataSetService::IsWritable() {
    TCustomDADataSet* dataSet = DADataSet();
    if (dataSet->ReadOnly() || dataSet->UniDirectional()) return false;
    return dataSet->LocalUpdate() || (dataSet->CachedUpdates() && dataSet->OnUpdateRecord()) ||
           dataSet->UpdateObject() != nullptr;
}

bool TDADataSetService::OpenNext() { throw Exception(u"Operation is not supported by the database"); }

// --- key and data fields -------------------------------------------------------------------------

void TDADataSetService::DetectKeyFieldDescs(std::vector<TCRFieldDesc*>& Descs, bool) {
    // Key sources are tried in order: the KeyFields property, the identity column, then a unique
    // index read from the server. The first that applies decides alone. An empty result means that
    // no key was found.
    Descs.clear();
    TCustomDADataSet* dataSet = DADataSet();
    TCRRecordSet* recordSet = RecordSet();
    if (!recordSet) return;
    const String& names = dataSet->KeyFields();
    if (!Trim(names).empty()) {
        Integer pos = 1;
        while (pos <= static_cast<Integer>(names.size())) {
            // ExtractFieldName moves the 1-based position past the next semicolon, which is what
            // ends the loop. Empty parts are skipped, so "ID;;NO" gives ID and NO.
            const String name = Trim(ExtractFieldName(names, pos));
            if (name.empty()) continue;
            auto* desc = dynamic_cast<TCRFieldDesc*>(recordSet->FindField(name));
            // A wrong name in KeyFields is an error rather than a reason to try the next source,
            // since a shortened key could match more rows than intended.
            if (!desc) DatabaseError(Format(u"%s: Key field '%s' not found", {dataSet->Name(), name}));
            Descs.push_back(desc);
        }
        return;
    }
    if (FIdentityField) {
        Descs.push_back(FIdentityField);
        return;
    }
    TCRTableInfo* table = GetUpdatingTableInfo();
    if (!table) return;
    const String list = GetDBKeyList(table->TableName());
    Integer pos = 1;
    while (pos <= static_cast<Integer>(list.size())) {
        const String name = Trim(ExtractFieldName(list, pos));
        if (name.empty()) continue;
        TCRFieldDesc* found = nullptr;
        for (Integer i = 0; i < recordSet->Fields().Count() && !found; ++i) {
            auto* desc = dynamic_cast<TCRFieldDesc*>(recordSet->Fields().Items(i));
            // The table is compared as well as the name, so a column of the same name from a
            // joined table is not mistaken for part of the key.
            if (desc && desc->TableInfo() == table && AnsiSameText(desc->ActualName(), name)) found = desc;
        }
        if (!found) {
            // Part of the key is not selected: no key at all.
            Descs.clear();
            return;
        }
        Descs.push_back(found);
    }
}

void TDADataSetService::DetectDataFieldDescs(std::vector<TCRFieldDesc*>& Descs, bool ForceUseAllFields) {
    Descs.clear();
    TCRRecordSet* recordSet = RecordSet();
    if (!recordSet) return;
    TCustomDADataSet* dataSet = DADataSet();
    TCRTableInfo* updating = GetUpdatingTableInfo();
    // Accepts a top-level data descriptor that is not read-only. It must belong to the updating
    // table unless all fields are forced, and the identity column passes only where the server
    // lets it be written.
    auto qualifies = [&](TCRFieldDesc* desc) {
        if (!desc || desc->HasParent() || !IsDataDesc(desc)) return false;
        if (desc == FIdentityField && !IsIdentityFieldUpdatable()) return false;
        if (!ForceUseAllFields && (!desc->TableInfo() || desc->TableInfo() != updating)) return false;
        return !desc->ReadOnly();
    };
    for (Integer i = 0; i < recordSet->Fields().Count(); ++i) {
        auto* desc = dynamic_cast<TCRFieldDesc*>(recordSet->Fields().Items(i));
        if (!desc) continue;
        // Fields created by the dataset mirror the descriptors, so no search for a matching TField
        // is needed. With user-defined fields, only columns that have one are taken.
        if (dataSet->DefaultFields()) {
            if (qualifies(desc)) Descs.push_back(desc);
            continue;
        }
        if (desc->HasParent()) {
            auto* parent = dynamic_cast<TCRFieldDesc*>(desc->ParentField());
            while (parent && parent->HasParent()) parent = dynamic_cast<TCRFieldDesc*>(parent->ParentField());
            // An attribute of an object column is written through its outermost parent, so the
            // parent is listed, and only once however many of its attributes have fields.
            if (parent && dataSet->FindField(desc->ActualName()) && qualifies(parent) &&
                !Contains<TCRFieldDesc>(Descs, parent))
                Descs.push_back(parent);
            continue;
        }
        // A dcTable column is taken even without a dataset field of its name.
        if (qualifies(desc) && (desc->DataType() == dcTable || dataSet->FindField(desc->ActualName())))
            Descs.push_back(desc);
    }
}

// Slot 1 is used only when all fields are forced and the service allows keys from all tables;
// otherwise both kinds of request share slot 0. The reference points into the cache, so its
// contents change when the cache is cleared.
const std::vector<TCRFieldDesc*>& TDADataSetService::CachedKeyFieldDescs(bool ForceUseAllFields) {
    const std::size_t variant = ForceUseAllFields && KeyFieldsCanUseAllTables() ? 1 : 0;
    if (!FKeyFieldDescsIsCached[variant]) {
        DetectKeyFieldDescs(FCachedKeyFieldDescs[variant], variant == 1);
        // A separate flag marks the slot as filled, so an empty key is remembered too and the
        // server is not asked for the index again on each call.
        FKeyFieldDescsIsCached[variant] = true;
    }
    return FCachedKeyFieldDescs[variant];
}

void TDADataSetService::GetKeyFieldDescs(std::vector<TCRFieldDesc*>& KeyFieldDescs, bool ForceUseAllFields) {
    KeyFieldDescs = CachedKeyFieldDescs(ForceUseAllFields);
}

void TDADataSetService::GetKeyFieldDescs(std::vector<TFieldDesc*>& KeyFieldDescs) {
    std::vector<TCRFieldDesc*> descs;
    GetKeyFieldDescs(descs, false);
    // The vectors have different element types, so each pointer is converted to the base type one
    // by one.
    KeyFieldDescs.assign(descs.begin(), descs.end());
}

void TDADataSetService::GetDataFieldDescs(std::vector<TCRFieldDesc*>& DataFieldDescs, bool ForceUseAllFields) {
    // Unlike the key lists, the forced variant always has its own slot here, because
    // DetectDataFieldDescs gives a different result for it.
    const std::size_t variant = ForceUseAllFields ? 1 : 0;
    if (!FDataFieldDescsIsCached[variant]) {
        DetectDataFieldDescs(FCachedDataFieldDescs[variant], ForceUseAllFields);
        FDataFieldDescsIsCached[variant] = true;
    }
    DataFieldDescs = FCachedDataFieldDescs[variant];
}

void TDADataSetService::GetKeyAndDataFields(TKeyAndDataFields& KeyAndDataFields, bool ForceUseAllFields) {
    GetKeyFieldDescs(KeyAndDataFields.KeyFieldDescs, ForceUseAllFields);
    GetDataFieldDescs(KeyAndDataFields.DataFieldDescs, ForceUseAllFields);
}

void TDADataSetService::ClearCachedKeyFieldDescs() {
    for (std::size_t i = 0; i < 2; ++i) {
        FCachedKeyFieldDescs[i].clear();
        FKeyFieldDescsIsCached[i] = false;
    }
}

void TDADataSetService::ClearCachedDataFieldDescs() {
    for (std::size_t i = 0; i < 2; ++i) {
        FCachedDataFieldDescs[i].clear();
        FDataFieldDescsIsCached[i] = false;
    }
}

// Returns the columns of one unique index, joined by semicolons, or an empty string when the
// server reports none. A name without a schema is looked up in the current schema.
String TDADataSetService::GetDBKeyList(const String& TableName) {
    TCustomDADataSet* dataSet = DADataSet();
    TExtTableInfo name;
    GeneratorSQLInfo()->SplitObjectName(TableName, name);
    if (name.Schema.empty()) name.Schema = GetCurrentSchema();
    // Paired with the EndConnection in the closing lambda below; the metadata query in between
    // runs on the dataset's own connection and transaction.
    dataSet->BeginConnection(true);
    return ThenClosing(
        [&] {
            std::unique_ptr<TDAMetaData> metaData(new TDAMetaData(nullptr));
            metaData->SetConnection(dataSet->UsedConnection());
            metaData->SetTransaction(dataSet->Transaction());
            metaData->SetMetaDataKind(u"indexcolumns");
            const String unquote = GeneratorSQLInfo()->NormalizeName(name.Table, false, true);
            metaData->Restrictions()->SetText(u"table_catalog=" + name.Catalog + u"\r\ntable_schema=" + name.Schema +
                                              u"\r\ntable_name=" + unquote + u"\r\nunique=1");
            metaData->Open();
            String list;
            String firstIndex, firstSchema;
            bool first = true;
            while (!metaData->Eof()) {
                const String index = metaData->FieldByName(u"INDEX_NAME")->AsString();
                const String schema = metaData->FieldByName(u"INDEX_SCHEMA")->AsString();
                if (first) {
                    firstIndex = index;
                    firstSchema = schema;
                    first = false;
                } else if (index != firstIndex || schema != firstSchema) {
                    // Only the first index counts, and its rows must come together. With rows
                    // PK/A, PK/B, UK/C the loop stops at UK and the result is "A;B". The schema is
                    // compared too, as index names can repeat between schemas.
                    break;
                }
                if (!list.empty()) list += u';';
                list += metaData->FieldByName(u"COLUMN_NAME")->AsString();
                metaData->Next();
            }
            metaData->Close();
            return list;
        },
        [dataSet] { dataSet->EndConnection(); });
}

// Quotes when the option asks for it or when the name would not be valid bare; any other name is
// returned unchanged.
String TDADataSetService::QuoteName(const String& Name) {
    TSQLInfo* info = GeneratorSQLInfo();
    if (DADataSet()->Options()->QuoteNames() || info->QuotesNeeded(Name)) return info->Quote(Name);
    return Name;
}

// False means that the updater is missing or could not evaluate the expression, and the field is
// then left untouched.
bool TDADataSetService::ComputeDefaultLocally(TField* Field, const String& Expression) {
    Variant value;
    if (!FUpdater || !FUpdater->GetDefaultExpressionValue(Expression, value)) return false;
    Field->SetValue(value);
    return true;
}

void TDADataSetService::WriteFieldXMLAttributeType(TField* Field, TFieldDesc* FieldDesc, XmlTextWriter* Writer,
                                                   const String& AliasName) {
    TDataSetService::WriteFieldXMLAttributeType(Field, FieldDesc, Writer, AliasName);
    auto* desc = dynamic_cast<TCRFieldDesc*>(FieldDesc);
    // The base table is added after the inherited attributes, and only for a column whose table is
    // known.
    if (desc && desc->TableInfo()) Writer->WriteAttributeString(u"rs:basetable", desc->TableInfo()->TableName());
}

// --- the generator's view ------------------------------------------------------------------------

TComponent* TDADataSetService::GeneratorDataSet() { return DADataSet(); }

bool TDADataSetService::DataSetActive() { return DADataSet()->Active(); }

bool TDADataSetService::DataSetDesigning() { return DADataSet()->ComponentState().Contains(csDesigning); }

TMemData* TDADataSetService::GeneratorRecordSet() { return RecordSet(); }

TSQLInfo* TDADataSetService::GeneratorSQLInfo() {
    TCustomDADataSet* dataSet = DADataSet();
    // The driver command may not exist yet, so CheckIRecordSet is called to have it created. If
    // there is still none, a static default shared by all services is returned, so callers never
    // get null from this fallback and must not delete the result.
    if (!dataSet->ICommand()) dataSet->CheckIRecordSet();
    if (dataSet->ICommand()) return dataSet->ICommand()->SQLInfo();
    static TSQLInfo fallback;
    return &fallback;
}

bool TDADataSetService::QuoteNames() { return DADataSet()->Options()->QuoteNames(); }

bool TDADataSetService::FullRefresh() { return DADataSet()->Options()->FullRefresh(); }

bool TDADataSetService::ReadOnly() { return DADataSet()->ReadOnly(); }

bool TDADataSetService::CachedUpdates() { return DADataSet()->CachedUpdates(); }

bool TDADataSetService::InCacheProcessing() { return DADataSet()->InCacheProcessing(); }

bool TDADataSetService::HasDataSetParams() { return DADataSet()->ParamCount() > 0; }

void* TDADataSetService::OldRecBuf() { return DADataSet()->OldValuesBuffer(); }

void* TDADataSetService::NewRecBuf() { return DADataSet()->NewValuesBuffer(); }

TField* TDADataSetService::FieldOfDesc(TFieldDesc* FieldDesc) { return DADataSet()->GetField(FieldDesc); }

bool TDADataSetService::FieldBlobModified(TFieldDesc* FieldDesc) {
    // The cast gives null both for a descriptor without a dataset field and for a field that is no
    // blob, and either case counts as not modified.
    auto* field = dynamic_cast<TBlobField*>(DADataSet()->GetField(FieldDesc));
    return field && field->Modified();
}

// Tables are counted in the record set's list, so without a record set the answer is false.
bool TDADataSetService::SQLReadsManyTables() { return RecordSet() && RecordSet()->TablesInfo()->Count() > 1; }

String TDADataSetService::FinalSQL() { return DADataSet()->FinalSQL(); }

String TDADataSetService::BaseSQL() { return DADataSet()->BaseSQL(); }

String TDADataSetService::BuildSQLWithWhere(const String& SQL, const String& Condition) {
    return DADataSet()->BuildSQLWithWhere(SQL, Condition);
}

String TDADataSetService::ExtractFromClause(const String& SQL) { return DADataSet()->ExtractFromClause(SQL); }

String TDADataSetService::ExtractWhereClause(const String& SQL) { return DADataSet()->ExtractWhereClause(SQL); }

bool TDADataSetService::RowsComeFromFromAndWhere(const String& SQL) {
    return DADataSet()->RowsComeFromFromAndWhere(SQL);
}
