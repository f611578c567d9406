#pragma once
// SQL generator: the statements that apply one record's changes to the server, with their
// parameters. One belongs to each dataset service; the Oracle components derive their own.

#include "dataaccess/framework/CRAccess.h"
#include "dataaccess/framework/REZevivoClauses.h"
#include "platform/db/DB.h"
#include "platform/rtl/Collection.h"

#include <memory>
#include <vector>

class TField;
class TParams;

// The key and data columns of the updating table, as the dataset service collects them.
struct TKeyAndDataFields {
    std::vector<TCRFieldDesc*> KeyFieldDescs;
    std::vector<TCRFieldDesc*> DataFieldDescs;
};

// What the generator reads of its dataset service and the dataset behind it. The service
// implements it.
class ISQLGeneratorHost {
public:
    virtual ~ISQLGeneratorHost() = default;
    // The dataset component, on whose behalf errors are raised.
    virtual TComponent* GeneratorDataSet() = 0;
    virtual bool DataSetActive() = 0;
    virtual bool DataSetDesigning() = 0;
    // The driver record set: field list, null tests and comparisons.
    virtual TMemData* GeneratorRecordSet() = 0;
    // The SQL info of the dataset's driver command, which is created when missing.
    virtual TSQLInfo* GeneratorSQLInfo() = 0;
    virtual bool QuoteNames() = 0;
    virtual bool FullRefresh() = 0;
    virtual bool ReadOnly() = 0;
    virtual bool CachedUpdates() = 0;
    // Cached updates are being applied now.
    virtual bool InCacheProcessing() = 0;
    // The dataset has parameters of its own.
    virtual bool HasDataSetParams() = 0;
    // The old values: the deferred-post old buffer during a deferred post, the old cached
    // buffer while cached updates are applied, otherwise the dataset's old-values buffer.
    virtual void* OldRecBuf() = 0;
    // The new values: the new cached buffer while cached updates are applied, otherwise the
    // dataset's active buffer.
    virtual void* NewRecBuf() = 0;
    // The dataset field of a descriptor (null when none).
    virtual TField* FieldOfDesc(TFieldDesc* FieldDesc) = 0;
    // The dataset field reports a modified blob.
    virtual bool FieldBlobModified(TFieldDesc* FieldDesc) = 0;
    // -1 when the dataset updates no table.
    virtual Integer UpdatingTableIndex() = 0;
    virtual TCRTableInfo* UpdatingTableInfo() = 0;
    // The updating table was named by the user rather than read from the SQL text.
    virtual bool UpdatingTableIsArtificial() = 0;
    // The dataset's SQL reads from more than one table.
    virtual bool SQLReadsManyTables() = 0;
    virtual void GetKeyAndDataFields(TKeyAndDataFields& KeyAndDataFields, bool ForceUseAllFields) = 0;
    virtual TCRFieldDesc* IdentityField() = 0;
    // A field name quoted as the service quotes it.
    virtual String QuoteFieldName(const String& Name) = 0;
    virtual String FinalSQL() = 0;
    virtual String BaseSQL() = 0;
    virtual String BuildSQLWithWhere(const String& SQL, const String& Condition) = 0;
    virtual String ExtractFromClause(const String& SQL) = 0;
    virtual String ExtractWhereClause(const String& SQL) = 0;
    // The statement's rows are those of its FROM list and WHERE condition (no grouping, set
    // operator, hierarchy, DISTINCT or WITH).
    virtual bool RowsComeFromFromAndWhere(const String& SQL) = 0;
};

class TDAParamInfo : public TCollectionItem {
    QV_CLASS(TDAParamInfo, TCollectionItem)
    using TCreateArg = TCollection;

    explicit TDAParamInfo(TCollection* Collection) : TCollectionItem(Collection) {}

    // The dataset field of the column (may be null).
    TField* Field = nullptr;
    // The parameter carries the old value.
    bool Old = false;
    // The batch member, -1 when none.
    Integer ParamIndex = -1;
};

class TDAParamsInfo : public TCollection {
    QV_CLASS(TDAParamsInfo, TCollection)

    explicit TDAParamsInfo(TClass ItemClass = TDAParamInfo::StaticClass()) : TCollection(ItemClass) {}
    TDAParamInfo* Items(Integer Index) const { return static_cast<TDAParamInfo*>(TCollection::Items(Index)); }
};

class TDASQLGenerator : public TObject {
    QV_CLASS(TDASQLGenerator, TObject)

    // Owner is required (assertion otherwise).
    explicit TDASQLGenerator(ISQLGeneratorHost* Owner);
    ~TDASQLGenerator() override;

    virtual void Clear();
    virtual String AssembleSQL(TStatementType StatementType);
    virtual bool IsBlobDataType(Word DataType);
    virtual bool IsObjectDataType(Word DataType);
    virtual bool FieldIsNull(TFieldDesc* FieldDesc, bool Old, TData* RecordSet, void* NewBuf, void* OldBuf);
    bool FieldIsNull(TFieldDesc* FieldDesc, bool Old);
    virtual bool FieldModified(TFieldDesc* FieldDesc, TMemData* Data, void* NewBuf, void* OldBuf);
    bool FieldModified(TFieldDesc* FieldDesc);
    virtual String GetActualFieldName(TCRFieldDesc* FieldDesc, bool ForRefresh);
    virtual String GetFieldAlias(const String& Text);
    // The record-set field index of an alias "_n"; -1 for anything else.
    virtual Integer FieldIndexFromAlias(const String& Alias);
    virtual Integer MaxParamNameLength();
    virtual bool UsePositionalParams();

    // Empty when the dataset updates no table.
    virtual String GenerateSQL(TStatementType StatementType, bool ModifiedFieldsOnly, TParams* Params,
                               Integer Index = -1);
    // EDatabaseError "TableInfo name must be provided", "Bad statement type", "Key fields not
    // found". Params may be null: then placeholders are always named.
    virtual String GenerateSQLforUpdTable(TCRTableInfo* TableInfo, const TKeyAndDataFields& KeyAndDataFields,
                                          TStatementType StatementType, bool ModifiedFieldsOnly, TParams* Params,
                                          Integer Index = -1);
    virtual String GenerateTableSQL(const String& TableName, const String& OrderFields);
    virtual String GenerateSelectValues(const String& ValuesList);

    // One entry per parameter added, of the class GetParamInfoClass answers.
    TDAParamsInfo* ParamsInfo();
    // Design-time generation without data: key conditions never use IS NULL.
    bool DesignMode() const { return FDesignMode; }
    void SetDesignMode(bool Value) { FDesignMode = Value; }

protected:
    virtual void AddParamPlaceholder(String& Builder, TCRFieldDesc* FieldDesc, bool Old, Integer Index,
                                     TParamType ParamType, TStatementType StatementType);
    virtual void AddFieldToInsert(TCRFieldDesc* FieldDesc, Integer Index);
    virtual void AddFieldToUpdate(TCRFieldDesc* FieldDesc, Integer Index);
    virtual void AddFieldToRefresh(TCRFieldDesc* FieldDesc);
    virtual void AddFieldToCondition(String& Builder, TCRFieldDesc* FieldDesc, Integer Index,
                                     TStatementType StatementType);
    virtual void BuildInsertStatement(const TKeyAndDataFields& KeyAndDataFields, bool ModifiedFieldsOnly, Integer Index);
    virtual void BuildUpdateStatement(const TKeyAndDataFields& KeyAndDataFields, bool ModifiedFieldsOnly, Integer Index);
    virtual void BuildDeleteStatement(const TKeyAndDataFields& KeyAndDataFields, bool ModifiedFieldsOnly, Integer Index);
    // No lock statement here; drivers write their own.
    virtual void BuildLockStatement(const TKeyAndDataFields& KeyAndDataFields, Integer Index);
    virtual void BuildRefreshFieldList(const TKeyAndDataFields& KeyAndDataFields);
    virtual void BuildRefreshFrom();
    virtual void BuildRefreshStatement(const TKeyAndDataFields& KeyAndDataFields, bool ModifiedFieldsOnly);
    virtual void BuildRefreshQuickStatement(const TKeyAndDataFields& KeyAndDataFields);
    virtual void BuildRefreshCheckDeletedStatement(const std::vector<TCRFieldDesc*>& KeyFieldDescs);
    virtual void BuildKeyCondition(String& Builder, TStatementType StatementType, Integer Index,
                                   const TKeyAndDataFields& KeyAndDataFields, bool ModifiedFieldsOnly);
    virtual TClass GetParamInfoClass();

    void AddParam(String& Builder, TCRFieldDesc* FieldDesc, bool Old, Integer Index, TStatementType StatementType);
    // A key column of a statement that reads the rows of the dataset's own query (the quick
    // refresh, the check for deleted records). Inside the query's FROM list it is qualified by
    // its table's alias or name, since another table there may have a column of that name;
    // over the whole query as an inline view it is the query's own column name.
    String QueryKeyColumnName(TCRFieldDesc* FieldDesc);
    // The dataset's query as an inline view, all its columns.
    static String WholeQueryView(const String& FinalSQL);
    TSQLInfo* GetSQLInfo() { return FDataSetService->GeneratorSQLInfo(); }
    String NormalizedName(const String& Name);
    void* OldBuf();
    void* NewBuf();

    ISQLGeneratorHost* FDataSetService;
    TComponent* FDataSet;
    String FHeaderSB, FFldSB, FMiddleSB, FFldParamSB, FCondSB, FFooterSB;
    void* FOldRecBuf = nullptr;
    void* FNewRecBuf = nullptr;
    bool FBuffersKnown = false;
    TParams* FParams = nullptr;
    std::unique_ptr<TDAParamsInfo> FParamsInfo;
    TCRTableInfo* FTableInfo = nullptr;
    bool FDesignMode = false;
    // The statement being built reads the dataset's query as a whole, as an inline view: its
    // rows are not those of its FROM list and WHERE condition (a grouping, a set operator, a
    // WITH query).
    bool FOverWholeQuery = false;
};
