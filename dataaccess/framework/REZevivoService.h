#pragma once
// Dataset service: which table a dataset updates, its key, the fields that may be written, where
// each field comes from and which the server fills. Owns the SQL generator and the updater.

#include "dataaccess/core/MemDS.h"
#include "dataaccess/framework/CRAccess.h"
#include "dataaccess/framework/REZevivoSQLGenerator.h"
#include "dataaccess/framework/REZevivoUpdater.h"

#include <memory>
#include <vector>

class TCustomDADataSet;

// Process-wide switch, never set by the program: without SetFieldsReadOnly the descriptors'
// read-only and required flags are left alone.
extern bool KeepFieldDescFlagsWithoutSetFieldsReadOnly;

class TDADataSetService : public TDataSetService, public ISQLGeneratorHost {
    QV_CLASS(TDADataSetService, TDataSetService)
    using TCreateArg = TMemDataSet;

    explicit TDADataSetService(TMemDataSet* AOwner);
    ~TDADataSetService() override;
    TCustomDADataSet* DADataSet() const;

    void MakeDataSetUpdater() override;
    void WriteDataSetUpdater(TDataSetUpdater* Value) override;
    void InitExtendedFieldInfo() override;
    void WriteFieldXMLAttributeType(TField* Field, TFieldDesc* FieldDesc, XmlTextWriter* Writer,
                                    const String& AliasName) override;

    virtual TDADataSetUpdater* CreateUpdater() { return new TDADataSetUpdater(this); }
    virtual void CreateSQLGenerator();
    void SetSQLGenerator(TDASQLGenerator* Value);
    // After the dataset's fields exist.
    virtual void InitFieldsProperties();
    virtual void DetectUpdatingTable();
    virtual void InitUpdatingTableFields();
    virtual void RefreshFieldsInfo();
    virtual void SetFieldOrigin(TField* Field, TCRFieldDesc* FieldDesc);
    virtual void FillDefaultExpressions();
    virtual void SetFieldDescsReadOnly();
    // Whether the driver already told each field's table (no column matching needed).
    virtual bool FieldsOriginKnown() { return true; }
    virtual void RequestFieldsInfo(TExtTablesInfo& ExtTablesInfo, TColumnsInfo* ColumnsInfo) {
        (void)ExtTablesInfo;
        (void)ColumnsInfo;
    }
    virtual TCRFieldDesc* DetectIdentityField() { return nullptr; }
    virtual TField* DetectKeyGeneratorField() { return nullptr; }
    virtual std::vector<TField*> GetHiddenFields() { return {}; }
    virtual bool IsWritable();
    virtual bool KeyFieldsCanUseAllTables() { return false; }
    virtual bool IsIdentityFieldUpdatable() { return false; }
    // EDatabaseError "%s: Key field '%s' not found" for a KeyFields name that is not selected.
    virtual void DetectKeyFieldDescs(std::vector<TCRFieldDesc*>& Descs, bool ForceUseAllFields);
    virtual void DetectDataFieldDescs(std::vector<TCRFieldDesc*>& Descs, bool ForceUseAllFields);
    // The number of rows the statement will return, found without fetching them; 0 here.
    virtual Integer GetRecCount() { return 0; }
    virtual String GetCurrentSchema() { return String(); }
    virtual bool GetPSKeyFields(String& KeyFields) {
        (void)KeyFields;
        return false;
    }
    virtual void ClearFieldDescRefs();
    // The columns of the table's first unique index, joined with ";".
    virtual String GetDBKeyList(const String& TableName);
    // Exception "Operation is not supported by the database".
    virtual bool OpenNext();
    virtual bool NeedParamValuesOnPrepare() { return false; }

    void GetKeyFieldDescs(std::vector<TCRFieldDesc*>& KeyFieldDescs, bool ForceUseAllFields = false);
    // The same key as the cache holds it, for a caller that only reads it before anything
    // can clear the cache.
    const std::vector<TCRFieldDesc*>& CachedKeyFieldDescs(bool ForceUseAllFields = false);
    // The key as host descriptors (the dataset's key lookups use these).
    void GetKeyFieldDescs(std::vector<TFieldDesc*>& KeyFieldDescs);
    void GetDataFieldDescs(std::vector<TCRFieldDesc*>& DataFieldDescs, bool ForceUseAllFields = false);
    void ClearCachedKeyFieldDescs();
    void ClearCachedDataFieldDescs();
    // KeyFields changed.
    void ClearKeyFieldDescs() { ClearCachedKeyFieldDescs(); }
    String QuoteName(const String& Name);
    // A statement selecting the given expressions.
    String SelectValuesSQL(const String& ValuesList) { return SQLGenerator()->GenerateSelectValues(ValuesList); }
    // A default expression the updater can compute itself.
    bool ComputeDefaultLocally(TField* Field, const String& Expression);

    TDADataSetUpdater* Updater() const { return FUpdater; }
    TDASQLGenerator* SQLGenerator() const { return FSQLGenerator.get(); }
    // The field information is completed first when a refetch dropped it.
    Integer UpdatingTableInfoIdx();
    TCRTableInfo* GetUpdatingTableInfo();
    TCRFieldDesc* GetIdentityField() const { return FIdentityField; }
    TField* KeyGeneratorField() const { return FKeyGeneratorField; }
    bool IsAnyFieldCanBeModified() const { return FIsAnyFieldCanBeModified; }
    bool FieldsExtInited() const { return FFieldsExtInited; }

    // ISQLGeneratorHost
    TComponent* GeneratorDataSet() override;
    bool DataSetActive() override;
    bool DataSetDesigning() override;
    TMemData* GeneratorRecordSet() override;
    TSQLInfo* GeneratorSQLInfo() override;
    bool QuoteNames() override;
    bool FullRefresh() override;
    bool ReadOnly() override;
    bool CachedUpdates() override;
    bool InCacheProcessing() override;
    bool HasDataSetParams() override;
    void* OldRecBuf() override;
    void* NewRecBuf() override;
    TField* FieldOfDesc(TFieldDesc* FieldDesc) override;
    bool FieldBlobModified(TFieldDesc* FieldDesc) override;
    Integer UpdatingTableIndex() override { return UpdatingTableInfoIdx(); }
    TCRTableInfo* UpdatingTableInfo() override { return GetUpdatingTableInfo(); }
    bool UpdatingTableIsArtificial() override { return FUpdTableIsArtificial; }
    bool SQLReadsManyTables() override;
    void GetKeyAndDataFields(TKeyAndDataFields& KeyAndDataFields, bool ForceUseAllFields) override;
    TCRFieldDesc* IdentityField() override { return FIdentityField; }
    String QuoteFieldName(const String& Name) override { return QuoteName(Name); }
    String FinalSQL() override;
    String BaseSQL() override;
    String BuildSQLWithWhere(const String& SQL, const String& Condition) override;
    String ExtractFromClause(const String& SQL) override;
    String ExtractWhereClause(const String& SQL) override;
    bool RowsComeFromFromAndWhere(const String& SQL) override;

protected:
    void ApplySetFieldsReadOnly();
    void MatchColumns();
    TCRRecordSet* RecordSet() const;

    TDADataSetUpdater* FUpdater = nullptr;
    std::unique_ptr<TDASQLGenerator> FSQLGenerator;
    Integer FUpdatingTableInfoIdx = -1;
    bool FUpdTableIsArtificial = false;
    bool FFieldsExtInited = false;
    TCRFieldDesc* FIdentityField = nullptr;
    TField* FKeyGeneratorField = nullptr;
    bool FIsAnyFieldCanBeModified = false;
    std::vector<TCRFieldDesc*> FCachedKeyFieldDescs[2];
    std::vector<TCRFieldDesc*> FCachedDataFieldDescs[2];
    bool FKeyFieldDescsIsCached[2] = {};
    bool FDataFieldDescsIsCached[2] = {};
};
