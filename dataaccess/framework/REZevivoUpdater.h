#pragma once
// Dataset updater: carries a dataset's changes to the server. For each posted insert, update or
// delete, each record lock and each record refresh it picks the statement (the update object's,
// the user's, or the generator's), binds the record's values, runs it on an internal update
// command, checks the rows it touched and copies what the server returned into the record.

#include "dataaccess/core/MemDS.h"
#include "dataaccess/framework/CRAccess.h"
#include "dataaccess/framework/REZevivoSQLGenerator.h"

#include <exception>
#include <memory>
#include <utility>
#include <vector>

class TCustomDADataSet;
class TCustomDAUpdateSQL;
class TDADataSetService;
class TDAParams;
class TDATransaction;

// Who started the transaction a lock pinned.
enum TLockTrStarted { ltsNone, ltsOnLock, ltsOnLockCachedUpdates, ltsBeforeLockCachedUpdates };

// Process-wide switches, never set by the program: a REFRESH text beginning with WHERE attaches
// to the base SQL instead of the final SQL; cached-updates datasets never lock.
extern bool RefreshSQLWhereUsesBaseSQL;
extern bool NoLockForCachedUpdates;

class TDADataSetUpdater : public TDataSetUpdater {
    QV_CLASS(TDADataSetUpdater, TDataSetUpdater)

    // AOwner is the dataset's service (assertion otherwise).
    explicit TDADataSetUpdater(TDataSetService* AOwner);
    ~TDADataSetUpdater() override;

    bool PerformAppend() override;
    bool PerformDelete() override;
    bool PerformUpdate() override;
    bool PerformCacheChanged() override;
    bool PerformCacheApplied() override;
    bool PerformCacheCanceled() override;
    bool IsBatchUpdate() override;
    bool CanFlushBatch() override;
    void FlushBatch() override;

    virtual bool UseOutParams() { return false; }
    virtual bool NeedReturnValues();
    virtual bool ReturnValuesAsResultSet() { return false; }
    virtual bool NeedsSeparateRefresh();
    // A driver that answers true holds a counted connect from the start of an insert or edit
    // until the record is posted or cancelled.
    virtual bool NeedConnectionForInsert() { return false; }
    virtual bool NeedConnectionForEdit() { return false; }
    virtual bool NeedConnectionForState();
    // Whether a statement runs inside a lock the session holds on the record: it is then not
    // given a transaction of its own, whose start would end the lock's work (committing the
    // lock away before the statement runs, or rolling it back with a refused one); the lock
    // already proved that its key finds the one row it holds.
    bool InsideRecordLock();
    // Whether the record's change is stored under a lock that another step ended (a commit, a
    // rollback): it is then locked again, and checked, first.
    bool RecordLockEndedByAnotherStep();
    // Locks the record again, checking that its row is still as it was read.
    void RelockAsRead(bool CachedLock);
    virtual bool CanRefreshByLock();
    virtual bool GetIdentityFieldValue(Variant& Value) {
        (void)Value;
        return false;
    }
    virtual bool CanUseSavepoint() { return true; }
    virtual void BeginLockTransaction(const String& SavepointName, bool ForCachedUpdates);
    virtual void EndLockTransaction(const String& SavepointName, bool ForCachedUpdates);
    // The field a parameter name stands for: "OLD_" marks the old value, a number the field of
    // that number; nil when none. ParamName loses its prefixes.
    virtual TField* FindFieldForParam(String& ParamName, bool& Old, Integer& FieldNo);
    virtual String GetUserUpdateSQL(TStatementType StatementType);
    // The user's lock SQL when it is only a FOR clause and the user gave no REFRESH SQL for it to
    // follow, else empty.
    String LockClauseWithoutRefreshSQL();
    virtual void PrepareUpdateCommand(TStatementType StatementType);
    virtual void InitUpdateCommand(TStatementType StatementType) { (void)StatementType; }
    // Picks the update command and its text; ParamsInfo is the generator's information when it
    // filled the parameters, nil otherwise.
    virtual void SetupUpdateStatement(const String& SQL, TStatementTypes StatementTypes, bool AllowGenerate,
                                      TDAParamsInfo*& ParamsInfo);
    virtual void ExecuteUpdateCommand(TStatementTypes StatementTypes);
    virtual bool IsRefreshQuickField(TFieldDesc* FieldDesc) {
        (void)FieldDesc;
        return false;
    }
    virtual void SaveRefreshQuickValue(TFieldDesc* FieldDesc, const Variant& Value) {
        (void)FieldDesc;
        (void)Value;
    }
    // Drivers give a new record its generated key here.
    virtual void PrepareNewRecord() {}
    virtual void PerformLockOnEdit();
    virtual void PerformLockOnDelete();
    virtual void PerformUnLockOnCancel();
    virtual void BeginCachedUpdatesLock();
    virtual void ResetCachedUpdatesLock();
    virtual void EndCachedUpdatesLock();
    virtual void EndCachedUpdatesLockIfChanged();
    // Ends the lock a failed statement had begun; errors of the clean-up are swallowed.
    void UnlockAfterFailure(bool CachedLock);
    // Whether a cached-updates lock holds the transaction it pinned.
    bool HoldsCachedUpdatesLock() const;
    // Ends the cached-updates lock whatever the cache holds: the dataset gives its changes up.
    void EndCachedUpdatesLockDiscarding();
    virtual bool LockRecord();
    virtual bool UnlockRecord();
    virtual bool ExecuteRefreshRecord();
    virtual bool RefreshRecordInUpdate();
    virtual bool PerformRefreshQuick(bool CheckDeleted);
    virtual String PrepareBatchSQL(const String& Text) { return Text; }
    // Equal as variants; dates and time stamps less than about a millisecond apart too.
    virtual bool ValuesEqual(const Variant& A, const Variant& B);
    virtual bool GetDefaultExpressionValue(const String& DefExpr, Variant& Value) {
        (void)DefExpr;
        (void)Value;
        return false;
    }
    // Runs one update statement (empty SQL: looked up or generated); false when there is no
    // statement to run.
    virtual bool PerformSQL(const String& SQL, TStatementTypes StatementTypes);

    // Runs SQL as a query on the custom update command and answers its first value.
    Variant SelectDbValue(const String& OperationName, const String& SQL);
    // One record of a provider's change set through the user's or the update object's statement;
    // false when there is none.
    bool PerformPSUpdateRecord(TUpdateKind UpdateKind, TDataSet* Delta);
    // The update command of one statement kind (nil until used).
    TComponent* UpdateComponent(TStatementType StatementType) const { return FUpdateComponents[StatementType]; }
    TComponent* UpdateQuery() const { return FUpdateQuery; }
    bool CheckOnLock() const { return FCheckOnLock; }
    void SetCheckOnLock(bool Value) { FCheckOnLock = Value; }
    TDATransaction* FixedTransaction() const { return FFixedTransaction; }
    TLockTrStarted LockTrStarted() const { return FLockTrStarted; }
    // The lost connection the last end of a lock met and let go, once (nil when none): a step
    // whose own end is the unlock (a cancel) tells it when it is done.
    std::exception_ptr TakeLossEndingLock() { return std::exchange(FLossEndingLock, nullptr); }
    // The dataset was unprepared: so are the internal update datasets.
    void UnprepareUpdateObjects();
    // "LOCK_" or "LOCK_CU_" and the dataset's name, cut to 30 characters.
    String LockSavepointName(bool ForCachedUpdates) const;

protected:
    TCustomDADataSet* DADataSet() const;
    // The cached-updates state that lets a record be locked.
    bool LockableRecord();
    // The current record's cached change was applied already.
    bool CachedChangeApplied();
    bool LockSwitchedOff();
    // The statement kind a set stands for.
    static TStatementType StatementTypeOf(TStatementTypes StatementTypes);
    // The record that values are read from and copied into.
    void* RecordBuffer();
    void BindParams(TStatementTypes StatementTypes, TDAParamsInfo* ParamsInfo);
    void CopyRecord(TCRRecordSet* Source, void* SourceBuf, TStatementTypes StatementTypes);
    // Puts Blob into the record by reference in place of the record's blob, which is released
    // at once where the record owns it (Owned), otherwise once the record is stored.
    void ShareBlob(TCRRecordSet* Target, void* Buf, TFieldDesc* Desc, TBlob* Blob, bool Null, bool Owned);
    // Whether values can go into the record by reference: it owns them (edit or insert), it
    // goes back into the record set at once (StoreBack), or the cached-updates applier stores it.
    bool CanShareValues(bool StoreBack);
    // The record being edited or inserted owns its objects (the stored record keeps copies for
    // a cancel); a browsing record or the applier's copy of a cached record only points at the
    // stored record's ones.
    bool RecordOwnsValues();
    // Puts Object (a variant holder or a server layer's value) into the record by reference with
    // the given null state. The record's previous object is released at once where the record
    // owns its values (Owned); otherwise it is kept until the record is stored
    // (ReleaseDisplaced), and put back when the statement fails (RestoreDisplaced). False when
    // the record holds no object of Object's class there, and nothing changed.
    bool ShareObject(TCRRecordSet* Target, void* Buf, TFieldDesc* Desc, TSharedObject* Object, bool Null,
                     bool Owned);
    // The record keeps its new objects: the ones they displaced go, at once or (while cached
    // updates are applied) once the applier has stored the record.
    void ReleaseDisplaced();
    // The statement failed: the record takes back the objects it had.
    void RestoreDisplaced();
    void ReleasePendingObjects();
    // Brackets one updater operation: the outermost one ends what ShareObject began, by
    // ReleaseDisplaced on success or RestoreDisplaced on failure.
    class TSharedValuesScope {
    public:
        explicit TSharedValuesScope(TDADataSetUpdater* Updater);
        ~TSharedValuesScope();
        TSharedValuesScope(const TSharedValuesScope&) = delete;
        TSharedValuesScope& operator=(const TSharedValuesScope&) = delete;

    private:
        TDADataSetUpdater* FUpdater;
        int FExceptions;
    };
    void ReadBackParams(TDAParams* Params, TDAParamsInfo* ParamsInfo);
    void CheckDeletedRecords(TCustomDADataSet* Command);
    void MergeQuickRefresh(TCustomDADataSet* Command);
    void ReadFetchedRow(TCustomDADataSet* Command, TStatementTypes StatementTypes);
    void ClearBatch();
    // Run in the handler of an error that ending a lock let go: keeps it for TakeLossEndingLock
    // when it tells a lost connection.
    void KeepLossEndingLock() noexcept;
    // Locks the record a change is about to store (in the cache's lock when cached); a lock that
    // fails gives back what it took before the error leaves.
    void LockForChange(bool CachedLock);
    void EndUpdateLock(bool Performed);
    // The dataset's lock by a savepoint on Transaction, named SavepointName unless another lock
    // of the session stands on that name: the savepoint is set unless the lock
    // stands already (a second record lock outside cached updates joins the first, and one
    // end ends both). Under cached updates each edit's record lock is its own, and a record
    // lock whose change went to the cache is kept until the cached-updates lock ends.
    void SetLockSavepoint(TDATransaction* Transaction, const String& SavepointName, bool ForCachedUpdates);
    // Ends the dataset's lock of that kind; the rollback to its savepoint comes when nothing but
    // locks that ended lies after it (see TSavepointLock). False when the dataset held none.
    bool EndLockSavepoint(TDATransaction* Transaction, bool ForCachedUpdates);
    // Ends the transaction a lock started (see EndLockTransaction).
    void EndStartedLockTransaction(TDATransaction* Transaction);
    // The session the dataset's locks are taken on, nil without one.
    TCRConnection* LockSession() const;
    // Whether the dataset holds a lock of that kind by a savepoint still standing.
    bool HoldsLockSavepoint(bool ForCachedUpdates) const;
    TDAParams* UpdateParams() const;
    // The parameters of a command or a dataset component.
    static TDAParams* ParamsOf(TComponent* Component);
    // A new, empty parameter list of the class the command of Component makes.
    static TDAParams* NewParamsLike(TComponent* Component);
    static String SQLTextOf(TComponent* Component);

    TCustomDADataSet* FDataSet;
    TDADataSetService* FDataSetService;
    TDATransaction* FFixedTransaction = nullptr;
    TLockTrStarted FLockTrStarted = ltsNone;
    // The session's work count as a lock started the transaction it pinned.
    std::uint64_t FWorkBeforeLockTransaction = 0;
    TSavepointLockPtr FRecordSavepointLock;
    TSavepointLockPtr FCachedSavepointLock;
    std::vector<TSavepointLockPtr> FKeptSavepointLocks;
    std::exception_ptr FLossEndingLock;
    TComponent* FUpdateComponents[10] = {};
    bool FOwnsComponent[10] = {};
    TComponent* FUpdateQuery = nullptr;
    String FBatchSQLs;
    std::unique_ptr<TDAParams> FBatchParams;
    Integer FBatchStatements = 0;
    bool FRefreshInUpdate = false;
    bool FCheckOnLock = true;
    // The user's statement text (not generated): its parameters bind by name.
    bool FStatementGenerated = false;
    // An object a record gave up for a shared one while the record does not own its values.
    struct TDisplacedObject {
        TCRRecordSet* Target;
        void* Buf;
        Word FieldNo;
        TSharedObject* Old;
        bool OldNull;
        TSharedObject* New;
    };
    std::vector<TDisplacedObject> FDisplaced;
    // Displaced objects of a record the cached-updates applier has yet to store.
    std::vector<TSharedObject*> FPendingRelease;
    Integer FSharedValuesDepth = 0;
};
