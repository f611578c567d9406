// The Oracle transaction component: its settings, the sessions with their branch qualifiers,
// and what it hands to the Oracle driver transaction.
#include "dataaccess/oracle/OraTransaction.h"

#include "dataaccess/framework/REZevivoTransaction.h"
#include "dataaccess/oracle/OraSQLMonitor.h"

namespace {

constexpr const Char* SMTSDetachResume = u"Detach/Resume operations are not supported with MTS";

}  // namespace

TOraTransaction::TOraTransaction(TComponent* Owner) : TDATransaction(Owner) { SetDefaultCloseAction(taCommit); }

TClass TOraTransaction::SQLMonitorClass() { return TOraSQLMonitor::StaticClass(); }

// OracleDriver depends on this choice: outside ttMTS the driver transaction is made as a
// TOCITransaction, which its cast then finds.
TClass TOraTransaction::GetITransactionClass() {
    if (TransactionType() == ttMTS) return TDATransaction::GetITransactionClass();
    return TOCITransaction::StaticClass();
}

// The result is null when the type is not ttNative, when no driver transaction exists yet, or when
// it is of another class.
TOCITransaction* TOraTransaction::OracleDriver() const {
    return TransactionType() == ttNative ? dynamic_cast<TOCITransaction*>(ITransaction()) : nullptr;
}

// With no Oracle driver the value goes nowhere from here, but the callers have already kept it in
// a field, from which SetITransaction hands it over later.
void TOraTransaction::Pass(Integer Prop, const Variant& Value) {
    if (TOCITransaction* driver = OracleDriver()) driver->SetProp(Prop, Value);
}

void TOraTransaction::SetITransaction(TCRTransaction* Value) {
    // The base call comes first because OracleDriver reads the driver transaction back through
    // ITransaction().
    TDATransaction::SetITransaction(Value);
    TOCITransaction* driver = OracleDriver();
    if (!driver) return;
    driver->SetProp(prTransactionName, FTransactionName);
    driver->SetProp(prRollbackSegment, FRollbackSegment);
    driver->SetProp(prTransactionResume, FResume);
    driver->SetProp(prInactiveTimeOut, FInactiveTimeOut);
    driver->SetProp(prResumeTimeOut, FResumeTimeOut);
    driver->SetTransactionId(FTransactionId);
    // The qualifier list can be shorter than the connection list, so a connection beyond its end
    // gets an empty qualifier.
    for (Integer i = 0; i < GetConnectionCount(); ++i)
        driver->SetBranchQualifier(i, std::size_t(i) < FBranchQualifiers.size() ? FBranchQualifiers[std::size_t(i)]
                                                                               : TBytes());
}

bool TOraTransaction::GetInTransaction(bool CanActivate) {
    TCRTransaction* driver = ITransaction();
    if (!driver) return false;
    // The old state is read before DetectInTransaction, which may change it. ResetAfterEnd then
    // runs only on the step from active to ended, not on repeated calls while idle.
    const bool wasActive = driver->GetInTransaction();
    const bool active = driver->DetectInTransaction(CanActivate);
    if (wasActive && !active) ResetAfterEnd();
    return active;
}

// --- Settings -------------------------------------------------------------------------------------

void TOraTransaction::SetTransactionName(const String& Value) {
    // The check stands before both writes, so a refused change leaves the field and the driver
    // with the same old name.
    CheckInactive();
    FTransactionName = Value;
    Pass(prTransactionName, Value);
}

void TOraTransaction::SetRollbackSegment(const String& Value) {
    CheckInactive();
    FRollbackSegment = Value;
    Pass(prRollbackSegment, Value);
}

void TOraTransaction::SetInactiveTimeOut(Integer Value) {
    CheckInactive();
    FInactiveTimeOut = Value;
    Pass(prInactiveTimeOut, Value);
}

void TOraTransaction::SetResumeTimeOut(Integer Value) {
    FResumeTimeOut = Value;
    Pass(prResumeTimeOut, Value);
}

void TOraTransaction::SetTransactionId(const TBytes& Value) {
    CheckInactive();
    FTransactionId = Value;
    if (TOCITransaction* driver = OracleDriver()) driver->SetTransactionId(Value);
}

TOraIsolationLevel TOraTransaction::IsolationLevel() const {
    // Read-only has to be tested first: SetIsolationLevel stores it as ilReadCommitted plus the
    // read-only flag, so the level alone would report ilReadCommitted.
    if (ReadOnly()) return TOraIsolationLevel::ilReadOnly;
    switch (TDATransaction::IsolationLevel()) {
        case ilReadCommitted: return TOraIsolationLevel::ilReadCommitted;
        case ilSnapshot: return TOraIsolationLevel::ilSerializable;
        default: Assert(false, u"Unexpected isolation level"); return TOraIsolationLevel::ilReadCommitted;
    }
}

void TOraTransaction::SetIsolationLevel(TOraIsolationLevel Value) {
    CheckInactive();
    ChangeIsolationLevel(Value == TOraIsolationLevel::ilSerializable ? ilSnapshot : ilReadCommitted);
    // The flag is written for each level, so going from ilReadOnly to ilSerializable also clears
    // read-only.
    ChangeReadOnly(Value == TOraIsolationLevel::ilReadOnly);
}

void TOraTransaction::SetGlobalCoordinator(TGlobalCoordinator Value) {
    CheckInactive();
    ChangeTransactionType(Value == gcMTS ? ttMTS : ttNative);
}

// --- Sessions -------------------------------------------------------------------------------------

void TOraTransaction::CheckNotActiveForInternal() {
    // Under gcMTS the session list may change while a transaction runs.
    if (GlobalCoordinator() == gcInternal) CheckInactive();
}

void TOraTransaction::AddSession(TOraSession* Session, const TBytes& BranchQualifier) {
    CheckNotActiveForInternal();
    // For a session already present the new BranchQualifier is dropped too, and the old one stays
    // in force.
    for (Integer i = 0; i < GetConnectionCount(); ++i)
        if (GetConnection(i) == Session) return;
    DoAddConnection(Session);
    const Integer index = GetConnectionCount() - 1;
    // Entry i of FBranchQualifiers belongs to connection i. Resizing to the connection count,
    // rather than appending, fills gaps with empty qualifiers and keeps the two lists in step.
    FBranchQualifiers.resize(std::size_t(GetConnectionCount()));
    FBranchQualifiers[std::size_t(index)] = BranchQualifier;
    if (TOCITransaction* driver = OracleDriver()) driver->SetBranchQualifier(index, BranchQualifier);
}

void TOraTransaction::RemoveSession(TOraSession* Session) {
    CheckNotActiveForInternal();
    for (Integer i = 0; i < GetConnectionCount(); ++i) {
        if (GetConnection(i) != Session) continue;
        DoRemoveConnection(Session);
        // Erasing at the same index moves the later qualifiers down together with their
        // connections. The loop must end here, since the indexes have shifted.
        FBranchQualifiers.erase(FBranchQualifiers.begin() + i);
        FBranchQualifiers.resize(std::size_t(GetConnectionCount()));
        return;
    }
}

void TOraTransaction::ClearSessions() {
    CheckNotActiveForInternal();
    RemoveAllConnections();
    FBranchQualifiers.clear();
}

// --- Start, resume, detach ------------------------------------------------------------------------

void TOraTransaction::StartTransaction(bool Resume) {
    if (GlobalCoordinator() == gcMTS) {
        if (Resume) throw Exception(SMTSDetachResume);
    } else {
        // The flag is set on each start outside MTS, so a plain start after Resume() puts it back
        // to false. It must reach the driver before the base class starts the transaction.
        FResume = Resume;
        Pass(prTransactionResume, Resume);
    }
    TDATransaction::StartTransaction();
}

void TOraTransaction::Detach() {
    if (GlobalCoordinator() == gcMTS) throw Exception(SMTSDetachResume);
    CheckITransaction();
    OracleDriver()->Detach();
    // The component's state is reset after the driver's Detach returns; if that raises, the state
    // is left as it was.
    ResetAfterEnd();
}
