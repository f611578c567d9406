#pragma once
// Metadata component: a read-only dataset listing server metadata of a named kind ("tables",
// "columns", "indexcolumns", ...) through the driver's metadata object, narrowed by
// restrictions given as NAME=VALUE lines.

#include "dataaccess/core/MemDS.h"
#include "dataaccess/framework/CRAccess.h"
#include "platform/rtl/StringList.h"

#include <exception>
#include <functional>
#include <memory>

class TCustomDAConnection;
class TDATransaction;

class TDAMetaData : public TMemDataSet {
    QV_CLASS(TDAMetaData, TMemDataSet)

    explicit TDAMetaData(TComponent* Owner);
    ~TDAMetaData() override;

    TCustomDAConnection* Connection() const { return FConnection; }
    // A different connection closes the dataset.
    void SetConnection(TCustomDAConnection* Value);
    TDATransaction* Transaction() const { return FTransaction; }
    void SetTransaction(TDATransaction* Value);
    const String& MetaDataKind() const { return FMetaDataKind; }
    // A different text closes the dataset (not while it is being loaded).
    void SetMetaDataKind(const String& Value);
    // Any change closes the dataset (not while it is being loaded).
    TStrings* Restrictions() const { return FRestrictions.get(); }
    void SetRestrictions(TStrings* Value);

    // The kinds the driver knows, and the restrictions of one kind.
    void GetMetaDataKinds(TStrings* List);
    void GetRestrictions(TStrings* List, const String& MetaDataKind);

    virtual TCustomDAConnection* UsedConnection() { return FConnection; }
    // With several transactions its own; otherwise, or without one, the connection's default.
    virtual TDATransaction* UsedTransaction();
    TCRMetaData* IMetaData() const { return FIMetaData.get(); }
    // The connection's client callback; a transaction that ends calls it too.
    void ConnectChange(TObject* Sender, bool Connecting);
    void Loaded() override;

protected:
    bool GetCanModify() override { return false; }
    void OpenCursor(bool InfoQuery = false) override;
    void CloseCursor() override;
    // The answer belongs to the driver metadata object: the dataset never frees it.
    void SetData(TData* Value) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    // The driver metadata object of the connection's class. Assertion without a connection.
    void CheckIMetaData();
    // The nested connect and the transaction for one read; EDatabaseError "Connection is not
    // defined", "Transaction not assigned".
    void BeginConnection();
    // Answers the lost connection the release met.
    std::exception_ptr EndConnection();

private:
    friend class TREZevivoUtils;
    friend std::function<std::exception_ptr()> TakeConnectionUse(TDAMetaData* MetaData);
    void RestrictionsChanged();
    void ReadMetaData();
    void CloseUnlessLoading();

    TCustomDAConnection* FConnection = nullptr;
    TDATransaction* FTransaction = nullptr;
    String FMetaDataKind;
    std::unique_ptr<TStringList> FRestrictions;
    std::unique_ptr<TCRMetaData, TFreeDeleter> FIMetaData;
    bool FDesignCreate = false;
};
