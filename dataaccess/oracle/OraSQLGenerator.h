#pragma once
// The update statements of Oracle datasets: LOB columns written through EMPTY_BLOB() and
// EMPTY_CLOB() with a RETURNING INTO clause, key values taken from a sequence, the ROWID as the
// identity of a row, named parameters only, FOR UPDATE NOWAIT locks; and the updater that runs
// them.

#include "dataaccess/framework/REZevivoClauses.h"
#include "dataaccess/framework/REZevivoParams.h"
#include "dataaccess/framework/REZevivoSQLGenerator.h"
#include "dataaccess/framework/REZevivoUpdater.h"
#include "dataaccess/oracle/OraClasses.h"

class TCustomOraDataSetService;
class TOraDataSet;

class TCustomOraSQLGenerator : public TDASQLGenerator {
    QV_CLASS(TCustomOraSQLGenerator, TDASQLGenerator)

    explicit TCustomOraSQLGenerator(TCustomOraDataSetService* Service);

    bool IsBlobDataType(Word DataType) override;
    bool IsObjectDataType(Word DataType) override;
    bool FieldIsNull(TFieldDesc* FieldDesc, bool Old, TData* RecordSet, void* NewBuf, void* OldBuf) override;
    using TDASQLGenerator::FieldIsNull;
    String GetFieldAlias(const String& Text) override;
    Integer FieldIndexFromAlias(const String& Alias) override;
    Integer MaxParamNameLength() override { return 30; }
    bool UsePositionalParams() override { return false; }
    String GenerateSQL(TStatementType StatementType, bool ModifiedFieldsOnly, TParams* Params,
                       Integer Index = -1) override;
    String GenerateTableSQL(const String& TableName, const String& OrderFields) override;
    String GenerateSelectValues(const String& ValuesList) override;

protected:
    void AddParamPlaceholder(String& Builder, TCRFieldDesc* FieldDesc, bool Old, Integer Index, TParamType ParamType,
                             TStatementType StatementType) override;
    void AddFieldToInsert(TCRFieldDesc* FieldDesc, Integer Index) override;
    void AddFieldToUpdate(TCRFieldDesc* FieldDesc, Integer Index) override;
    void BuildInsertStatement(const TKeyAndDataFields& KeyAndDataFields, bool ModifiedFieldsOnly,
                              Integer Index) override;
    void BuildUpdateStatement(const TKeyAndDataFields& KeyAndDataFields, bool ModifiedFieldsOnly,
                              Integer Index) override;
    void BuildLockStatement(const TKeyAndDataFields& KeyAndDataFields, Integer Index) override;
    void BuildRefreshStatement(const TKeyAndDataFields& KeyAndDataFields, bool ModifiedFieldsOnly) override;

private:
    bool TemporaryLobUpdate();
    bool IsLobDataType(Word DataType) const;
    bool IsLongDataType(Word DataType) const;
    // Some field of the list is written through EMPTY_BLOB()/EMPTY_CLOB() and RETURNING.
    bool NeedsLobWriting(const std::vector<TCRFieldDesc*>& Fields);
    void AddReturning(TCRFieldDesc* FieldDesc, Integer Index, String& Names, String& Params);
    void AppendReturningFooter(const String& Names, const String& Params);

    TCustomOraDataSetService* FOraService;
    TCRFieldDesc* FSequenceField = nullptr;
    bool FSequenceReturning = false;
    // While an update is built: only the changed fields are written.
    bool FChangedOnly = false;
};

class TCustomOraDataSetUpdater : public TDADataSetUpdater {
    QV_CLASS(TCustomOraDataSetUpdater, TDADataSetUpdater)

    explicit TCustomOraDataSetUpdater(TCustomOraDataSetService* Service);

    bool PerformAppend() override;

    // Reads the next value of the key sequence into the key field of the record being inserted.
    void FetchSequenceValue();

protected:
    bool NeedConnectionForInsert() override;
    bool NeedConnectionForEdit() override;
    bool GetIdentityFieldValue(Variant& Value) override;
    void PrepareUpdateCommand(TStatementType StatementType) override;
    void ExecuteUpdateCommand(TStatementTypes StatementTypes) override;
    void PrepareNewRecord() override;
    String PrepareBatchSQL(const String& Text) override;
    bool GetDefaultExpressionValue(const String& DefExpr, Variant& Value) override;
    bool PerformSQL(const String& SQL, TStatementTypes StatementTypes) override;

private:
    TOraDataSet* OraDataSet() const;
    TOCICommand* UpdateCommand() const;
    // A text parameter without a size that is also read back is sized for its column.
    void SizeReturnedText(TDAParam* Param);
    void CopyCommandProps();
    bool HasObjectFields();

    TCustomOraDataSetService* FOraService;
};
