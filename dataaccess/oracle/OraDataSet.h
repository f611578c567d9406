#pragma once
// The Oracle dataset and the query component: the framework's SQL dataset over the Oracle
// record set, with the Oracle options, parameters, field classes and SQL-text services.

#include "dataaccess/framework/REZevivoCommand.h"
#include "dataaccess/framework/REZevivoConnection.h"
#include "dataaccess/framework/REZevivoDataSet.h"
#include "dataaccess/framework/REZevivoParams.h"
#include "dataaccess/oracle/OraClasses.h"
#include "dataaccess/oracle/OraFields.h"
#include "dataaccess/oracle/OraParams.h"
#include "dataaccess/oracle/OraSQL.h"

class TOraSession;
class TOraDataSet;
class TOraChangeNotification;
class TOraObject;
class TOraRef;
class TOraArray;
class TOraNestTable;

enum TCheckMode : Byte { cmNone, cmException, cmRefresh };
enum TSequenceMode : Byte { smInsert, smPost };
// A view of RefreshOptions: the roAfterInsert and roAfterUpdate bits as 0..3.
enum TRefreshMode : Byte { rmNone, rmAfterInsert, rmAfterUpdate, rmAlways };
// The Oracle names of the framework's lock modes.
inline constexpr TLockMode lmLockImmediate = lmPessimistic;
inline constexpr TLockMode lmLockDelayed = lmOptimistic;

// Record-set and dataset-service property codes of the dataset.
inline constexpr Integer prKeySequence = 101;
inline constexpr Integer prSequenceMode = 102;

class TOraDataSetOptionsDS : public TDADataSetOptions {
    QV_CLASS(TOraDataSetOptionsDS, TDADataSetOptions)

    explicit TOraDataSetOptionsDS(TCustomDADataSet* Owner) : TDADataSetOptions(Owner) {}

    bool AutoClose() const { return FAutoClose; }
    void SetAutoClose(bool Value);
    bool FieldsAsString() const { return FFieldsAsString; }
    void SetFieldsAsString(bool Value);
    bool DeferredLobRead() const { return FDeferredLobRead; }
    void SetDeferredLobRead(bool Value);
    // These two need a closed dataset.
    bool CacheLobs() const { return FCacheLobs; }
    void SetCacheLobs(bool Value);
    bool ScrollableCursor() const { return FScrollableCursor; }
    void SetScrollableCursor(bool Value);
    bool RawAsString() const { return FRawAsString; }
    void SetRawAsString(bool Value);
    // Writing any value turns AutoPrepare on; reading answers AutoPrepare.
    bool KeepPrepared() const { return AutoPrepare(); }
    void SetKeepPrepared(bool) { SetAutoPrepare(true); }

    void Assign(TPersistent* Source) override;

protected:
    void DriverValue(Integer Prop, bool Value);
    void CommandValue(Integer Prop, const Variant& Value);

    bool FAutoClose = false;
    bool FFieldsAsString = false;
    bool FDeferredLobRead = false;
    bool FCacheLobs = true;
    bool FScrollableCursor = false;
    bool FRawAsString = false;
};

class TOraDataSetOptions : public TOraDataSetOptionsDS {
    QV_CLASS(TOraDataSetOptions, TOraDataSetOptionsDS)

    explicit TOraDataSetOptions(TCustomDADataSet* Owner) : TOraDataSetOptionsDS(Owner) {}

    bool TemporaryLobUpdate() const { return FTemporaryLobUpdate; }
    void SetTemporaryLobUpdate(bool Value);
    bool ReflectChangeNotify() const { return FReflectChangeNotify; }
    void SetReflectChangeNotify(bool Value) { FReflectChangeNotify = Value; }
    bool StatementCache() const { return FStatementCache; }
    void SetStatementCache(bool Value);
    Integer PrefetchRows() const { return FPrefetchRows; }
    void SetPrefetchRows(Integer Value);

    void Assign(TPersistent* Source) override;

private:
    bool FTemporaryLobUpdate = false;
    bool FReflectChangeNotify = false;
    bool FStatementCache = false;
    Integer FPrefetchRows = 1;
};

// One changed row of a change-notification event: the row's ROWID and what happened to it.
enum TOraRowChange : Byte { rcInsert, rcUpdate, rcDelete };
struct TOraChangedRow {
    String RowId;
    TOraRowChange Change = rcUpdate;
};
// The changes of one table: its name (owner.table), a whole-table flag and the rows.
struct TOraTableChange {
    String TableName;
    bool AllRows = false;
    std::vector<TOraChangedRow> Rows;
};

// Installed by a provider unit: makes the provider interface of a dataset, which the dataset
// then owns.
using TOraProviderHook = std::function<TObject*(TOraDataSet* DataSet)>;
extern TOraProviderHook OraProviderHook;

class TOraDataSet : public TCustomDADataSet {
    QV_CLASS(TOraDataSet, TCustomDADataSet)

    explicit TOraDataSet(TComponent* Owner);
    ~TOraDataSet() override;

    // --- factories of the framework ---
    TCustomDASQL* CreateCommand() override;
    TDADataSetOptions* CreateOptions() override;
    TCustomDAConnection* UsedConnection() override;
    TClass GetDataSetServiceClass() override;
    TClass GetDataTypesMapClass() override { return TOraDataTypesMap::StaticClass(); }
    TClass GetFieldClass(TFieldType FieldType) override;
    void SetDataSetService(TDataSetService* Service) override;

    // --- properties ---
    TOraSession* Session() const;
    // Attaches the change notification, when there is one, to the new session.
    void SetSession(TOraSession* Value);
    // Executing the query registers its result set with the component's subscription.
    TOraChangeNotification* ChangeNotification() const { return FChangeNotification; }
    void SetChangeNotification(TOraChangeNotification* Value);
    TOraSQL* OraCommand() const { return static_cast<TOraSQL*>(Command()); }
    TOraParams* Params() const { return static_cast<TOraParams*>(TCustomDADataSet::Params()); }
    TOraParam* ParamByName(const String& Name) const { return Params()->ParamByName(Name); }
    TOraParam* FindParam(const String& Name) const { return Params()->FindParam(Name); }
    TOraDataSetOptions* Options() const { return static_cast<TOraDataSetOptions*>(TCustomDADataSet::Options()); }
    TOraDataSetOptions* OptionsDS() const { return Options(); }
    bool NonBlocking() const { return FOraNonBlocking; }
    void SetNonBlocking(bool Value);
    TCheckMode CheckMode() const { return FCheckMode; }
    // The updater checks a locked record exactly in cmException.
    void SetCheckMode(TCheckMode Value);
    TSequenceMode SequenceMode() const { return FSequenceMode; }
    void SetSequenceMode(TSequenceMode Value);
    const String& KeySequence() const { return FKeySequence; }
    void SetKeySequence(const String& Value);
    TRefreshMode RefreshMode() const;
    void SetRefreshMode(TRefreshMode Value);
    bool StrictUpdate() const { return Options()->StrictUpdate(); }
    void SetStrictUpdate(bool Value) { Options()->SetStrictUpdate(Value); }
    bool ReturnParams() const { return Options()->ReturnParams(); }
    void SetReturnParams(bool Value) { Options()->SetReturnParams(Value); }
    TOCIRecordSet* OCIRecordSet() const { return dynamic_cast<TOCIRecordSet*>(IRecordSet()); }
    TOCICommand* OCICommand() const { return dynamic_cast<TOCICommand*>(ICommand()); }

    // --- execution ---
    void ExecSQL() { Execute(); }
    void BreakExec();
    Integer RowsProcessed();
    Integer SQLType();
    // EDatabaseError "DataSet is not prepared" on an unprepared dataset.
    bool IsPLSQL();
    Integer ErrorOffset();
    // The 1-based line and column of ErrorOffset in the final SQL; 0, 0 without an offset.
    void GetErrorPos(Integer& Row, Integer& Col);
    // The same for any text and offset: each CR, LF or CR LF ends a line.
    static void ErrorPosition(const String& Text, Integer Offset, Integer& Row, Integer& Col);
    void CreateProcCall(const String& Name, Integer Overload = 0);

    // The columns of the table's unique keys (primary and unique constraints), each key's
    // columns joined with ";" and added to List; answers the first key, or empty. Each call
    // reads them from the dictionary.
    String GetKeyList(const String& TableName, TStrings* List = nullptr);

    // Shared value objects of the current record (nil without one); EDatabaseError for a field
    // of another kind.
    TOraLob* GetLob(const String& FieldName);
    TOraLob* GetLobLocator(const String& FieldName) { return GetLob(FieldName); }
    TOraFile* GetFile(const String& FieldName);
    TOraTimeStamp* GetTimeStamp(const String& FieldName);
    TOraInterval* GetInterval(const String& FieldName);
    TOraNumber* GetNumber(const String& FieldName);
    // Object, REF, VARRAY and nested-table fields: "Field type should be Object" otherwise.
    TOraObject* GetObject(const String& FieldName);
    TOraRef* GetRef(const String& FieldName);
    TOraArray* GetArray(const String& FieldName);
    TOraNestTable* GetTable(const String& FieldName);

    TStream* CreateBlobStream(TField* Field, TBlobStreamMode Mode) override;

    // Clause builders over the Oracle lexer.
    String ExtractFromClause(const String& SQL) override;
    String ExtractWhereClause(const String& SQL) override;
    bool RowsComeFromFromAndWhere(const String& SQL) override;
    String BuildSQLWithWhere(const String& SQL, const String& Condition) override;
    String BuildSQLWithoutWhere(const String& SQL) override;
    String BuildSQLWithOrderBy(const String& SQL, const String& Fields) override;
    String ExtractOrderByClause(const String& SQL) override;

    // Lookups and locates: time stamps, intervals and numbers take dates, texts and numbers
    // only; other variants raise EConvertError "Cannot convert type".
    void VariantToFieldValue(const Variant& Value, void*& Buffer, bool ConvertStrings, TFieldDesc* Desc,
                             Word& ValueType) override;

    // The provider interface, made once through the provider hook; EDatabaseError "Provider
    // support is not available" while no provider unit installed one.
    TObject* Provider();
    // With KeyFields: the sort columns of IndexFieldNames, else the final SQL's ORDER BY
    // columns; without: the framework's default.
    String ProviderGetDefaultOrder() override;

    // Time-stamp, interval, number and LOB fields hand their value object to the parameter,
    // which gets a copy of its own; other fields the framework's way.
    void AssignFieldValueToParam(TField* Field, TDAParam* Param, bool Old) override;

    // The table changes of one change-notification event, applied to the cached rows.
    void ReflectChanges(const std::vector<TOraTableChange>& Changes);

protected:
    // A LOB field's contents copied into the parameter's own LOB, national for an NCLOB
    // column; after the statement they go to the locator it returns.
    void AssignLobFieldToParam(TFieldDesc* Desc, TOraParam* Param, TRecordBuffer Buffer);

    void SetIRecordSet(TCRRecordSet* Value) override;
    TCRRecordSet* CreateIRecordSet() override;
    void ExecuteIRecordSet() override;
    void CheckFieldCompatibility(TField* Field, TFieldDef* FieldDef) override;
    void CloseCursor() override;
    void InternalInitRecord(TRecordBuffer Buffer) override;
    void AssignTo(TPersistent* Dest) override;

private:
    friend class TOraDataSetOptionsDS;
    friend class TOraDataSetOptions;
    // The shared value object of a field whose internal type is one of Types; TypeError
    // otherwise.
    TSharedObject* TypedFieldObject(const String& FieldName, std::initializer_list<Word> Types,
                                    const Char* TypeError);
    void PassServiceValues();
    void LinkChangeNotification();
    // Closes the nested tables that follow one of this dataset's fields: they show objects
    // its records hold.
    void CloseNestedTables();
    // A deleted row leaves the cache, an inserted one is fetched by its ROWID and appended, an
    // updated one is refreshed.
    void ReflectChangedRow(const TOraChangedRow& Row);
    bool AppendCachedRow(const String& RowId);

    TOraChangeNotification* FChangeNotification = nullptr;
    std::unique_ptr<TObject, TFreeDeleter> FProvider;
    bool FOraNonBlocking = false;
    TCheckMode FCheckMode = cmNone;
    TSequenceMode FSequenceMode = smPost;
    String FKeySequence;
};

class TCustomOraQuery : public TOraDataSet {
    QV_CLASS(TCustomOraQuery, TOraDataSet)

    explicit TCustomOraQuery(TComponent* Owner) : TOraDataSet(Owner) {}
};

// Process-wide switch, off unless an application sets it: a query without update statements
// of its own silently refuses to insert, edit and delete.
extern bool OraQueryCompatibilityMode;

class TOraQuery : public TCustomOraQuery {
    QV_CLASS(TOraQuery, TCustomOraQuery)

    explicit TOraQuery(TComponent* Owner) : TCustomOraQuery(Owner) {}

protected:
    void DoBeforeInsert() override;
    void DoBeforeEdit() override;
    void DoBeforeDelete() override;
};
