#pragma once
// Update-SQL component: the user's own statements, or ready-made components, for the changes of
// a dataset that links it as its UpdateObject.

#include "dataaccess/framework/REZevivoClauses.h"
#include "platform/rtl/Component.h"
#include "platform/rtl/StringList.h"

#include <memory>

class TCustomDADataSet;

class TCustomDAUpdateSQL : public TComponent {
    QV_CLASS(TCustomDAUpdateSQL, TComponent)

    explicit TCustomDAUpdateSQL(TComponent* Owner);
    ~TCustomDAUpdateSQL() override;
    void Loaded() override;

    // The list of a statement kind (nil for kinds without one: only insert, update, delete,
    // lock and refresh have lists).
    TStrings* SQLText(TStatementType StatementType) const;
    void SetSQLText(TStatementType StatementType, TStrings* Value);
    TComponent* UpdateObject(TStatementType StatementType) const;
    // Plain exceptions "Only %s and %s objects are allowed in update properties" and "Circular
    // references are not allowed between TCustomDADataset and TCustomDAUpdateSQL objects"; the
    // old value stays.
    void SetUpdateObject(TStatementType StatementType, TComponent* Value);

    TStrings* InsertSQL() const { return SQLText(stInsert); }
    TStrings* ModifySQL() const { return SQLText(stUpdate); }
    TStrings* DeleteSQL() const { return SQLText(stDelete); }
    TStrings* LockSQL() const { return SQLText(stLock); }
    TStrings* RefreshSQL() const { return SQLText(stRefresh); }
    void SetInsertSQL(TStrings* Value) { SetSQLText(stInsert, Value); }
    void SetModifySQL(TStrings* Value) { SetSQLText(stUpdate, Value); }
    void SetDeleteSQL(TStrings* Value) { SetSQLText(stDelete, Value); }
    void SetLockSQL(TStrings* Value) { SetSQLText(stLock, Value); }
    void SetRefreshSQL(TStrings* Value) { SetSQLText(stRefresh, Value); }
    TComponent* InsertObject() const { return UpdateObject(stInsert); }
    TComponent* ModifyObject() const { return UpdateObject(stUpdate); }
    TComponent* DeleteObject() const { return UpdateObject(stDelete); }
    TComponent* LockObject() const { return UpdateObject(stLock); }
    TComponent* RefreshObject() const { return UpdateObject(stRefresh); }
    void SetInsertObject(TComponent* Value) { SetUpdateObject(stInsert, Value); }
    void SetModifyObject(TComponent* Value) { SetUpdateObject(stUpdate, Value); }
    void SetDeleteObject(TComponent* Value) { SetUpdateObject(stDelete, Value); }
    void SetLockObject(TComponent* Value) { SetUpdateObject(stLock, Value); }
    void SetRefreshObject(TComponent* Value) { SetUpdateObject(stRefresh, Value); }

    // The list of an update kind's statement type.
    virtual TStrings* GetSQL(TUpdateKind UpdateKind);
    virtual TCustomDADataSet* ReadDataSet() { return FDataSet; }
    virtual void WriteDataSet(TCustomDADataSet* Value) { FDataSet = Value; }
    TCustomDADataSet* DataSet() { return ReadDataSet(); }
    void SetDataSet(TCustomDADataSet* Value) { WriteDataSet(Value); }
    virtual TClass GetDataSetClass();
    virtual TClass GetSQLClass();
    // The dataset's updater runs the kind's statement.
    void ExecSQL(TUpdateKind UpdateKind);
    virtual void Apply(TUpdateKind UpdateKind) { ExecSQL(UpdateKind); }

protected:
    void AssignTo(TPersistent* Dest) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    friend class TREZevivoUtils;
    TCustomDADataSet* FDataSet = nullptr;
    std::unique_ptr<TStringList> FSQLText[10];
    TComponent* FUpdateObject[10] = {};
    bool FDesignCreate = false;
};
