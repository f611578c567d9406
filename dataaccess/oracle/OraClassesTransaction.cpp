// TOCITransaction: local transactions through SQL and the client's commit and rollback, and
// distributed ones through transaction handles, one branch per connection.
#include "dataaccess/oracle/OraClasses.h"

#include "dataaccess/oracle/OraError.h"
#include "platform/rtl/Strings.h"

#include <cstring>

// Runs Oracle transactions over one or more connections in two ways, chosen by IsLocal at start,
// commit and rollback. A local transaction lives on the first connection: SET TRANSACTION blocks
// open it, and its id is kept so that DetectInTransaction can later tell whether it is still the
// same one. A distributed transaction gives each connection an entry in FTransactionLinks, whose
// state moves from tsActive, sometimes through tsPrepared, to tsFinished; EndDistributed then
// frees the handle. Branch qualifiers must be set before the start, which builds the XIDs from
// them.
TOCITransaction::~TOCITransaction() = default;

TOCIConnection* TOCITransaction::Connection(Integer Index) const {
    return static_cast<TOCIConnection*>(FConnections.Items(Index));
}

bool TOCITransaction::SetProp(Integer Prop, const Variant& Value) {
    switch (Prop) {
        case prInactiveTimeOut: FInactiveTimeOut = Value.AsInteger(); break;
        case prResumeTimeOut: FResumeTimeOut = Value.AsInteger(); break;
        case prTransactionName: FTransactionName = Value.AsString(); break;
        case prTransactionResume: FResume = Value.AsBoolean(); break;
        case prRollbackSegment: FRollbackSegment = Value.AsString(); break;
        default: return TCRTransaction::SetProp(Prop, Value);
    }
    return true;
}

bool TOCITransaction::GetProp(Integer Prop, Variant& Value) { return TCRTransaction::GetProp(Prop, Value); }

void TOCITransaction::SetBranchQualifier(Integer Index, const TBytes& Value) {
    if (Index < 0) throw ERangeError(u"Index of array is not range");
    // The list grows on demand, so qualifiers can be set before the start: index 2 on an empty
    // list gives three entries, the first two with empty qualifiers.
    if (Integer(FTransactionLinks.size()) < Index + 1) FTransactionLinks.resize(std::size_t(Index) + 1);
    FTransactionLinks[std::size_t(Index)].BranchQualifier = Value;
}

void TOCITransaction::Check(sword Status, TOCIConnection* On) {
    if (Status == OCI_SUCCESS) return;
    // With a single connection the error goes through that connection's own handling, whatever On
    // is. With several, it is read from the handle of On, or from the global handle if there is
    // none.
    if (FConnections.Count() == 1) {
        TOCIConnection* connection = Connection(0);
        connection->OraError(connection->GetOCICallStyle(), Status, FComponent, true);
        return;
    }
    OraError(Status, true, On && On->OCIError() ? On->OCIError() : GlobalOCIError);
}

void TOCITransaction::OraError(sword& ErrorCode, bool UseCallback, pOCIError Error) {
    String message;
    const Integer code = GetOCIErrorText(ErrorCode, OCIUnicode, message, Error);
    // A success with information is passed over, except for code 24344, which is raised like a
    // failure.
    if (ErrorCode == OCI_SUCCESS_WITH_INFO && code != 24344) return;
    EOraError error(code, TrimRight(message));
    bool fail = true;
    // The handler may clear fail to suppress the error itself, but the EAbort below still unwinds
    // the caller, so code after a failed Check does not run.
    if (UseCallback && FOnError) FOnError(error, fail);
    if (fail) throw error;
    throw EAbort(u"");
}

String TOCITransaction::GetLocalTransactionId(bool Create) {
    // A question about the transaction, not work in it.
    TUncountedWork question(Connection(0));
    TOCICommand* command = Connection(0)->GetCommand();
    // With (true) the server function opens a transaction if there is none; without it, it only
    // reports, and gives null when none is open. DetectInTransaction relies on that difference.
    String sql = u"begin  :result := sys.dbms_transaction.local_transaction_id";
    if (Create) sql += u"(true)";
    sql += u"; end;";
    command->SetSQL(sql);
    TOraParamDesc* result = command->FindParam(u"result");
    result->SetParamType(pdOutput);
    result->SetDataType(dcAnsiString);
    result->SetSize(4000);
    result->SetNull(true);
    command->Execute(1);
    return result->GetItemAsWideString(1);
}

// --- Start ------------------------------------------------------------------------------------

void TOCITransaction::StartTransaction() {
    if (FConnections.Count() == 0) throw Exception(u"There are no connections in the transaction");
    if (FConnections.Count() > 1 && FTransactionName.empty() && FTransactionId.empty())
        throw Exception(u"Cannot start distributed transaction without transaction name or XID");
    for (Integer k = 0; k < FConnections.Count(); ++k)
        if (!Connection(k)->GetConnected()) throw Exception(u"One of the connections in the transaction is not active");
    if (IsLocal()) StartLocal();
    else StartDistributed();
}

void TOCITransaction::StartLocal() {
    // SET TRANSACTION must be the first statement of a transaction, so work still pending on the
    // connection is committed first if FNativeTransaction is set.
    CommitLocal();
    TOCIConnection* connection = Connection(0);
    const String namePart = FTransactionName.empty() ? String() : u" NAME '" + OraSQLLiteral(FTransactionName) + u"'";
    bool sent = false;
    auto send = [&](const String& statement) {
        connection->ExecSQL(u"begin " + statement + u"; end;");
        sent = true;
    };
    if (!FRollbackSegment.empty())
        send(u"SET TRANSACTION USE ROLLBACK SEGMENT " + OraSQLIdentifier(FRollbackSegment) + namePart);
    if (FReadOnly) {
        send(u"SET TRANSACTION READ ONLY" + namePart);
    } else if (FIsolationLevel == ilIsolated || FIsolationLevel == ilSnapshot) {
        send(u"SET TRANSACTION ISOLATION LEVEL SERIALIZABLE" + namePart);
    } else if (FIsolationLevel != ilReadCommitted) {
        throw Exception(u"Unsupported transaction isolation level");
    }
    // Nothing has been sent yet when the level is read committed and neither read-only mode nor a
    // rollback segment is asked for. A name of LOAD then gives SET TRANSACTION NAME 'LOAD';
    // otherwise the name already went out with namePart.
    if (!sent && !FTransactionName.empty()) send(u"SET TRANSACTION NAME '" + OraSQLLiteral(FTransactionName) + u"'");
    // Asking with true makes the server open the transaction now, so there is an id to compare
    // with before the first change is made.
    FLocalTransactionId = GetLocalTransactionId(true);
    FActive = true;
    FNativeTransaction = true;
}

// Lays out three 4-byte integers (format, global length, branch length), then the two ids without
// a gap. With a 5-byte transaction id and a 3-byte qualifier, the id fills bytes 12 to 16, the
// qualifier bytes 17 to 19, and the rest stays zero. The same buffer serves every link, so it must
// be used before the next call.
void TOCITransaction::FillXID(Integer Link) {
    if (!FXID) FXID = std::make_unique<Byte[]>(XIDSize);
    std::memset(FXID.get(), 0, XIDSize);
    const TBytes& qualifier = FTransactionLinks[std::size_t(Link)].BranchQualifier;
    if (Integer(FTransactionId.size()) > MaxXIDPart)
        throw Exception(u"TransactionId cannot contain more than 64 elements");
    if (Integer(qualifier.size()) > MaxXIDPart)
        throw Exception(u"BranchQualifier cannot contain more than 64 elements");
    const Integer format = 0;
    const Integer global = Integer(FTransactionId.size());
    const Integer branch = Integer(qualifier.size());
    std::memcpy(FXID.get(), &format, 4);
    std::memcpy(FXID.get() + 4, &global, 4);
    std::memcpy(FXID.get() + 8, &branch, 4);
    if (global) std::memcpy(FXID.get() + 12, FTransactionId.data(), std::size_t(global));
    if (branch) std::memcpy(FXID.get() + 12 + global, qualifier.data(), std::size_t(branch));
}

void TOCITransaction::StartDistributed() {
    CheckInactive();
    if (IsDirectMode()) throw Exception(u"Distributed transactions are not supported in Direct mode");
    ::CheckOCI80();
    if (Integer(FTransactionLinks.size()) < FConnections.Count())
        FTransactionLinks.resize(std::size_t(FConnections.Count()));
    if (Integer(FTransactionId.size()) > MaxXIDPart)
        throw Exception(u"TransactionId cannot contain more than 64 elements");
    ub4 flags;
    if (FReadOnly) flags = OCI_TRANS_READONLY;
    else if (FIsolationLevel == ilIsolated || FIsolationLevel == ilSnapshot) flags = OCI_TRANS_SERIALIZABLE;
    else if (FIsolationLevel == ilReadCommitted) flags = OCI_TRANS_READWRITE;
    else throw Exception(u"Unsupported transaction isolation level");
    // Set before the loop because the handler below may call Detach or RollbackDistributed, and
    // both begin with CheckActive.
    FActive = true;
    FLocalTransactionId.clear();
    for (Integer k = 0; k < FConnections.Count(); ++k) {
        TOCIConnection* connection = Connection(k);
        TTransactionLink& link = FTransactionLinks[std::size_t(k)];
        const pOCISvcCtx svc = connection->GetSvcCtx();
        try {
            CheckOCIStatus(OCIHandleAlloc(GlobalOCIEnv, &link.OCITrans, OCI_HTYPE_TRANS, 0, nullptr));
            if (!FTransactionId.empty()) {
                FillXID(k);
                Check(OCIAttrSet1(link.OCITrans, OCI_HTYPE_TRANS, FXID.get(), XIDSize, OCI_ATTR_XID,
                                  connection->OCIError()),
                      connection);
            } else if (!FTransactionName.empty()) {
                TOCIText name(FTransactionName, OCIUnicode);
                Check(OCIAttrSet1(link.OCITrans, OCI_HTYPE_TRANS, name.Data(), ub4(name.Length()),
                                  OCI_ATTR_TRANS_NAME, connection->OCIError()), connection);
            }
            // The handle must be attached to the service context before the start, because
            // OCITransStart works on the transaction attached there.
            Check(OCIAttrSet1(svc, OCI_HTYPE_SVCCTX, link.OCITrans, 0, OCI_ATTR_TRANS, connection->OCIError()),
                  connection);
            // Resuming picks up a branch detached earlier, and FResumeTimeOut is how long to wait
            // for it; for a new branch, FInactiveTimeOut is how long it may stay detached.
            if (FResume)
                Check(OCITransStart(svc, connection->OCIError(), uword(FResumeTimeOut), flags | OCI_TRANS_RESUME),
                      connection);
            else
                Check(OCITransStart(svc, connection->OCIError(), uword(FInactiveTimeOut), flags | OCI_TRANS_NEW),
                      connection);
            link.State = tsActive;
        } catch (...) {
            // The failing link is cleaned up here, since the rollback and the detach skip inactive
            // links. The returned statuses are ignored so that the first error survives.
            if (link.OCITrans) {
                OCIAttrSet1(svc, OCI_HTYPE_SVCCTX, nullptr, 0, OCI_ATTR_TRANS, connection->OCIError());
                OCIHandleFree(link.OCITrans, OCI_HTYPE_TRANS);
                link.OCITrans = nullptr;
            }
            link.State = tsInactive;
            try {
                // If the third of three connections fails, the first two are still active. Resumed
                // branches are detached so that their earlier work survives; new ones are rolled
                // back.
                if (FResume) Detach();
                else RollbackDistributed();
            } catch (...) {
                // The start's own failure is the one to report.
            }
            // Needed when the cleanup itself threw before EndDistributed could clear the flag.
            FActive = false;
            throw;
        }
    }
}

// --- Commit and rollback ----------------------------------------------------------------------

void TOCITransaction::CommitLocal() {
    TOCIConnection* connection = Connection(0);
    connection->NoteTransactionEnd();
    // The state is cleared before the server is called, so it stays cleared even if the commit
    // throws.
    FLocalTransactionId.clear();
    FActive = false;
    if (!FNativeTransaction) return;
    TOCIBusyGuard busy(connection);
    if (connection->GetOCICallStyle() == OCI73)
        connection->Check(ocom(connection->GetLDA()));
    else
        connection->Check(OCITransCommit(connection->GetSvcCtx(), connection->OCIError(), 0));
    FNativeTransaction = true;
}

void TOCITransaction::RollbackLocal() {
    TOCIConnection* connection = Connection(0);
    // Same order as in CommitLocal: the bookkeeping is reset first, then the server is called.
    connection->NoteTransactionEnd();
    FLocalTransactionId.clear();
    FActive = false;
    if (!FNativeTransaction) return;
    TOCIBusyGuard busy(connection);
    if (connection->GetOCICallStyle() == OCI73)
        connection->Check(orol(connection->GetLDA()));
    else
        connection->Check(OCITransRollback(connection->GetSvcCtx(), connection->OCIError(), 0));
    FNativeTransaction = true;
}

void TOCITransaction::Commit() {
    if (IsLocal()) CommitLocal();
    else CommitDistributed();
}

void TOCITransaction::Rollback() {
    if (IsLocal()) RollbackLocal();
    else RollbackDistributed();
}

void TOCITransaction::CommitDistributed() {
    CheckActive();
    // Every active branch is prepared first, and the second loop commits only when no prepare has
    // failed. A single connection needs no such vote and is committed in one step below.
    if (FConnections.Count() > 1) {
        for (Integer k = 0; k < FConnections.Count(); ++k) {
            TTransactionLink& link = FTransactionLinks[std::size_t(k)];
            if (link.State != tsActive) continue;
            sword status = OCITransPrepare(Connection(k)->GetSvcCtx(), Connection(k)->OCIError(), 0);
            // OCI_SUCCESS_WITH_INFO from a prepare means that the branch changed nothing, so it
            // has nothing to commit and skips the second phase.
            if (status == OCI_SUCCESS) link.State = tsPrepared;
            else if (status == OCI_SUCCESS_WITH_INFO) link.State = tsFinished;
            else {
                // The failed prepare's error is read before the rollback replaces it.
                String message;
                const Integer code = GetOCIErrorText(status, OCIUnicode, message, Connection(k)->OCIError());
                try {
                    // Undoes the branches still active as well as those already prepared. Its own
                    // failure is swallowed so that the prepare's error is the one raised.
                    RollbackDistributed();
                } catch (...) {
                }
                EOraError error(code, TrimRight(message));
                bool fail = true;
                if (FOnError) FOnError(error, fail);
                if (fail) throw error;
                throw EAbort(u"");
            }
        }
        for (Integer k = 0; k < FConnections.Count(); ++k) {
            TTransactionLink& link = FTransactionLinks[std::size_t(k)];
            if (link.State != tsPrepared) continue;
            Check(OCITransCommit(Connection(k)->GetSvcCtx(), Connection(k)->OCIError(), OCI_TRANS_TWOPHASE),
                  Connection(k));
            link.State = tsFinished;
        }
    } else if (!FTransactionLinks.empty() && FTransactionLinks[0].State == tsActive) {
        Check(OCITransCommit(Connection(0)->GetSvcCtx(), Connection(0)->OCIError(), 0), Connection(0));
        FTransactionLinks[0].State = tsFinished;
    }
    EndDistributed();
}

void TOCITransaction::RollbackDistributed() {
    CheckActive();
    for (Integer k = 0; k < FConnections.Count() && k < Integer(FTransactionLinks.size()); ++k) {
        TTransactionLink& link = FTransactionLinks[std::size_t(k)];
        if (link.State != tsActive && link.State != tsPrepared) continue;
        Check(OCITransRollback(Connection(k)->GetSvcCtx(), Connection(k)->OCIError(), 0), Connection(k));
        link.State = tsFinished;
    }
    EndDistributed();
}

// Lets go of the branches without ending them, so that a later start with FResume can pick them up
// again. Here tsFinished only tells EndDistributed to release the handle.
void TOCITransaction::Detach() {
    CheckActive();
    for (Integer k = 0; k < FConnections.Count() && k < Integer(FTransactionLinks.size()); ++k) {
        TTransactionLink& link = FTransactionLinks[std::size_t(k)];
        if (link.State != tsActive) continue;
        Check(OCITransDetach(Connection(k)->GetSvcCtx(), Connection(k)->OCIError(), 0), Connection(k));
        link.State = tsFinished;
    }
    EndDistributed();
}

void TOCITransaction::EndDistributed() {
    for (Integer k = 0; k < FConnections.Count(); ++k) Connection(k)->NoteTransactionEnd();
    for (Integer k = 0; k < FConnections.Count() && k < Integer(FTransactionLinks.size()); ++k) {
        TTransactionLink& link = FTransactionLinks[std::size_t(k)];
        if (link.State != tsFinished) continue;
        // The context must stop pointing at the handle before the handle is freed, or later calls
        // on the connection could use freed memory.
        Check(OCIAttrSet1(Connection(k)->GetSvcCtx(), OCI_HTYPE_SVCCTX, nullptr, 0, OCI_ATTR_TRANS,
                          Connection(k)->OCIError()),
              Connection(k));
        Check(OCIHandleFree(link.OCITrans, OCI_HTYPE_TRANS));
        link.OCITrans = nullptr;
        link.State = tsInactive;
    }
    FActive = false;
}

// --- Other operations -------------------------------------------------------------------------

bool TOCITransaction::DetectInTransaction(bool CanActivate) {
    // The transaction counts as active only while the server reports the recorded id: 5.12.340 on
    // record against an empty or different answer means it has ended. An active transaction
    // without an id, such as a distributed one, is not checked.
    if (FActive && !FLocalTransactionId.empty()) {
        const String current = GetLocalTransactionId(false);
        FActive = current == FLocalTransactionId;
        if (!FActive) FLocalTransactionId.clear();
    } else if (!FActive && CanActivate) {
        // Asks without creating, so an empty answer leaves the object inactive; otherwise a
        // transaction already open on the connection is taken over.
        FLocalTransactionId = GetLocalTransactionId(false);
        FActive = !FLocalTransactionId.empty();
    }
    return FActive;
}

void TOCITransaction::AssignConnect(TCRTransaction* Source) {
    TCRTransaction::AssignConnect(Source);
    // The id is taken over so that DetectInTransaction can recognise the same transaction here.
    if (auto* s = dynamic_cast<TOCITransaction*>(Source)) FLocalTransactionId = s->FLocalTransactionId;
}

// Goes through the connections in list order; an exception stops the loop after the earlier ones
// have already run the statement.
void TOCITransaction::ExecOnAll(const String& SQL) {
    for (Integer k = 0; k < FConnections.Count(); ++k) Connection(k)->ExecSQL(SQL);
}

void TOCITransaction::Savepoint(const String& Name) { ExecOnAll(u"SAVEPOINT " + OraSQLIdentifier(Name)); }

void TOCITransaction::RollbackToSavepoint(const String& Name) {
    ExecOnAll(u"ROLLBACK TO SAVEPOINT " + OraSQLIdentifier(Name));
}
