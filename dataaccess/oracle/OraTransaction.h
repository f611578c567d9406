#pragma once
// The Oracle transaction component: a transaction over one or more sessions with a name, an
// isolation level or read-only mode, a rollback segment, and under the internal coordinator a
// transaction identifier with a branch qualifier per session that can be detached and resumed.

#include "dataaccess/framework/REZevivoTransaction.h"
#include "dataaccess/oracle/OraSession.h"

enum TGlobalCoordinator : Byte { gcInternal, gcMTS };

class TOraTransaction : public TDATransaction {
    QV_CLASS(TOraTransaction, TDATransaction)

    explicit TOraTransaction(TComponent* Owner);

    TClass GetITransactionClass() override;
    // Hands the Oracle settings to the driver transaction under the internal coordinator.
    void SetITransaction(TCRTransaction* Value) override;
    // Asks the driver; a transaction it reports ended is reset here too.
    bool GetInTransaction(bool CanActivate) override;
    TClass SQLMonitorClass() override;

    void StartTransaction() override { StartTransaction(false); }
    // "Detach/Resume operations are not supported with MTS" for a resume under gcMTS.
    void StartTransaction(bool Resume);
    void Resume() { StartTransaction(true); }
    void Detach();

    // A session already in the transaction is ignored.
    void AddSession(TOraSession* Session, const TBytes& BranchQualifier = TBytes());
    void RemoveSession(TOraSession* Session);
    void ClearSessions();
    Integer SessionsCount() const { return GetConnectionCount(); }
    TOraSession* Sessions(Integer Index) const { return static_cast<TOraSession*>(GetConnection(Index)); }
    const std::vector<TBytes>& BranchQualifiers() const { return FBranchQualifiers; }

    TOraSession* DefaultSession() const { return static_cast<TOraSession*>(DefaultConnection()); }
    void SetDefaultSession(TOraSession* Value) { SetDefaultConnection(Value); }
    const String& TransactionName() const { return FTransactionName; }
    void SetTransactionName(const String& Value);
    const String& RollbackSegment() const { return FRollbackSegment; }
    void SetRollbackSegment(const String& Value);
    Integer InactiveTimeOut() const { return FInactiveTimeOut; }
    void SetInactiveTimeOut(Integer Value);
    Integer ResumeTimeOut() const { return FResumeTimeOut; }
    // Allowed while the transaction runs.
    void SetResumeTimeOut(Integer Value);
    const TBytes& TransactionId() const { return FTransactionId; }
    void SetTransactionId(const TBytes& Value);
    TOraIsolationLevel IsolationLevel() const;
    void SetIsolationLevel(TOraIsolationLevel Value);
    TGlobalCoordinator GlobalCoordinator() const {
        return TransactionType() == ttMTS ? gcMTS : gcInternal;
    }
    void SetGlobalCoordinator(TGlobalCoordinator Value);

private:
    // The driver transaction when it is the Oracle one (internal coordinator).
    TOCITransaction* OracleDriver() const;
    void Pass(Integer Prop, const Variant& Value);
    void CheckNotActiveForInternal();

    String FTransactionName;
    String FRollbackSegment;
    Integer FInactiveTimeOut = 0;
    Integer FResumeTimeOut = 0;
    TBytes FTransactionId;
    bool FResume = false;
    std::vector<TBytes> FBranchQualifiers;
};
