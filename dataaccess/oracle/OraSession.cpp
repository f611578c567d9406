// The Oracle session component: driver connection set-up, the mode switch, the session list,
// connect strings, homes and the session's setters; the option groups it owns.
#include "dataaccess/oracle/OraSession.h"

#include "dataaccess/framework/REZevivoCommand.h"
#include "dataaccess/framework/REZevivoConnection.h"
#include "dataaccess/framework/REZevivoDataSet.h"
#include "dataaccess/framework/REZevivoMetaData.h"
#include "dataaccess/framework/REZevivoParams.h"
#include "dataaccess/framework/REZevivoTransaction.h"
#include "dataaccess/framework/REZevivoUtils.h"
#include "dataaccess/oracle/OraChangeNotification.h"
#include "dataaccess/oracle/OraConnectionPool.h"
#include "dataaccess/oracle/OraDataSet.h"
#include "dataaccess/oracle/OraMetaData.h"
#include "dataaccess/oracle/OraParser.h"
#include "dataaccess/oracle/OraSQLMonitor.h"
#include "dataaccess/oracle/OraTrace.h"
#include "dataaccess/oracle/OraTransaction.h"
#include "platform/rtl/Strings.h"

#include <memory>

namespace {

constexpr const Char* SSessionPoolingNotAllowed = u"Operation is not allowed when Pooling is True";
constexpr const Char* SProxyClosed = u"Operation is not allowed when the proxy connection is closed";
constexpr const Char* SProxyDirect = u"The ProxySession feature not supported in Direct mode";
constexpr const Char* SSessionClosed = u"Operation is not allowed when the connection is closed";
// Ping compares both the client's and the server's version with this number before it uses
// OCIPing.
constexpr Word SessionPingMinVersion = 10200;

// Created at unit initialisation, freed at finalisation; sessions freed later find none.
struct TSessionListHolder {
    // The list exists from static initialisation on, so a session constructed later in the run can
    // register itself without a creation race between threads.
    TSessionList* List = new TSessionList();
    ~TSessionListHolder() {
        delete List;
        // OraSessions() hands out this pointer, and its callers test it: a session destroyed after
        // finalisation then skips the list instead of touching freed memory.
        List = nullptr;
        DefaultSession = nullptr;
    }
};
TSessionListHolder SessionListHolder;

// A user name or password as the connect string shows it: kept when quoted or plain.
String ConnectStringPart(const String& Value) {
    // A value that already carries quotes goes out unchanged, so it is not quoted twice.
    if (IsQuoted(Value)) return Value;
    if (Value.find_first_of(u" /@") == String::npos) return Value;
    // Space, slash and at sign separate the parts of a connect string, so a value holding one has
    // to be quoted. Oracle folds an unquoted name to upper case but takes a quoted one literally,
    // hence the upper-casing: the user name ann lee becomes "ANN LEE".
    return u"\"" + AnsiUpperCase(Value) + u"\"";
}

const Char* ConnectModeSuffix(TConnectMode Mode) {
    switch (Mode) {
        case cmSysOper: return u" AS SYSOPER";
        case cmSysDBA: return u" AS SYSDBA";
        case cmSysASM: return u" AS SYSASM";
        default: return u"";
    }
}

// The length in characters of the blank value that GetCompileErrors binds to Res, which fixes the
// room for the returned list.
constexpr std::size_t CompileErrorsMaxLength = 4000;
const Char* const CompileErrorsBlock =
    u"declare\rCURSOR Cur IS\rSELECT Line,Position,Text\rFROM All_Errors\rWHERE Name = :Name and Type = :Type\r"
    u"ORDER BY Sequence;\rRec User_Errors%ROWTYPE;\rStartPos INTEGER;\rEndPos INTEGER;\rbegin\r:Res := '';\r"
    u"for Rec in Cur loop\rif Rec.Line <> 0 or Rec.Position <> 0 then\r"
    u":Res := :Res || RPad(Rec.Line || '/' || Rec.Position, 8);\rend if;\rStartPos := 1;\rEndPos := 1;\r"
    u"while EndPos > 0 and StartPos <= Length(Rec.Text) loop\rEndPos := InStr(Rec.Text, Chr(10), StartPos);\r"
    u"if EndPos > 0 then\rif EndPos <> StartPos then\rif StartPos > 1 then\r:Res := :Res || RPad(' ', 10);\r"
    u"end if;\r:Res := :Res || LTrim(SubStr(Rec.Text, StartPos, EndPos - StartPos)) || Chr(13);\rend if;\r"
    u"else\rif StartPos > 1 then\r:Res := :Res || RPad(' ', 10);\rend if;\r"
    u":Res := :Res || LTrim(SubStr(Rec.Text, StartPos)) || Chr(13);\rend if;\rStartPos := EndPos + 1;\r"
    u"end loop;\rend loop;\rend;";

}  // namespace

// Set by the first session constructed while there is none, and passed to the first listed session
// when its holder is destroyed. Both changes happen under the session list's lock.
TOraSession* DefaultSession = nullptr;
bool UseDefaultSession = true;

// Null once the holder has been destroyed at finalisation, so callers must test the result.
TSessionList* OraSessions() { return SessionListHolder.List; }

// The lock covers just the reading of the number. Another thread may add or remove a session
// before the caller uses it, so the result must not bound a walk of the list; a walk has to hold
// the lock itself.
Integer TSessionList::Count() {
    const Integer count = LockList()->Count();
    UnlockList();
    return count;
}

// Finds which object a CREATE or ALTER statement compiles, in the form All_Errors names it.
// "create or replace package body hr.pay" gives the type PACKAGE BODY and the name taken from pay,
// without the schema. False means that the statement is of another kind or that no name was found;
// an unknown object kind leaves Type empty.
bool CompiledObjectOf(const String& SQL, String& Name, String& Type) {
    Name.clear();
    Type.clear();
    TOraParser parser(SQL);
    // With blanks and comments left out, each call of next yields a meaningful lexem, so a comment
    // between CREATE and the object kind does not disturb the matching below.
    parser.SetOmitBlank(true);
    parser.SetOmitComment(true);
    String lexem;
    // Returns the upper-case form for keyword comparison, while lexem keeps the original spelling,
    // which the object name needs.
    auto next = [&] {
        parser.GetNext(lexem);
        return UpperCase(lexem);
    };
    String word = next();
    if (word == u"CREATE") {
        word = next();
        if (word == u"OR") {
            if (next() != u"REPLACE") return false;
            word = next();
        }
        if (word == u"FORCE") word = next();
    } else if (word == u"ALTER") {
        word = next();
    } else {
        return false;
    }
    // The keyword must stand exactly here. Any other word, such as TABLE or a modifier not handled
    // above, leaves Type empty and the function returns false.
    for (const Char* known : {u"FUNCTION", u"PROCEDURE", u"PACKAGE", u"TRIGGER", u"TYPE", u"VIEW"})
        if (word == known) Type = known;
    if (Type.empty() || word != Type) {
        Type.clear();
        return false;
    }
    next();
    // PACKAGE alone means the specification. BODY is part of the type as the dictionary spells it,
    // so one more step is needed to reach the name.
    if (Type == u"PACKAGE" && UpperCase(lexem) == u"BODY") {
        Type = u"PACKAGE BODY";
        next();
    }
    // The name is saved before looking further, because the next step overwrites lexem. If a dot
    // follows, this was the schema and the lexem after the dot replaces it.
    String name = lexem;
    if (next() == u".") {
        next();
        name = lexem;
    }
    Name = TOCISQLInfo().NormalizeName(name, false, true);
    return !Name.empty();
}

// Translates the event code of the OCI failover callback. The codes are matched as whole values,
// not as bit flags: 8 is fsBegin, while a combination such as 9 becomes fsUnknownState.
TFailoverState FailoverStateOf(Cardinal Code) {
    switch (Code) {
        case 1: return fsEnd;
        case 2: return fsAbort;
        case 4: return fsReauth;
        case 8: return fsBegin;
        case 16: return fsError;
        default: return fsUnknownState;
    }
}

// The same kind of mapping for the failover type; 4, for example, is ftSelect, and a value outside
// the four cases is ftUnknownType.
TFailoverType FailoverTypeOf(Cardinal Code) {
    switch (Code) {
        case 1: return ftNone;
        case 2: return ftSession;
        case 4: return ftSelect;
        case 8: return ftTransaction;
        default: return ftUnknownType;
    }
}

// --- Session options --------------------------------------------------------------------------

TOraSessionOptions::TOraSessionOptions(TCustomDAConnection* Owner) : TDAConnectionOptions(Owner) {
    FDefaultSortType = stBinary;
}

// Null when the options have no owner or belong to a connection of another class. The setters rely
// on this and then just keep their value.
TOraSession* TOraSessionOptions::Session() const { return dynamic_cast<TOraSession*>(FOwner); }

// There is no driver connection until CreateIConnection has run. Values set before that stay in
// the fields and reach the driver when it is created.
TOCIConnection* TOraSessionOptions::Driver() const {
    TOraSession* session = Session();
    return session ? session->OCIConnection() : nullptr;
}

// Does nothing without a driver, so the field beside each call is the lasting copy and must be set
// as well.
void TOraSessionOptions::Pass(Integer Prop, const Variant& Value) {
    if (TOCIConnection* driver = Driver()) driver->SetProp(Prop, Value);
}

// Data sets cache field definitions whose types depend on the Enable options. Marking them as not
// updated makes the data sets build them anew instead of using the old type mapping.
void TOraSessionOptions::FieldDefsOutOfDate() {
    if (!FOwner) return;
    for (Integer i = 0; i < FOwner->DataSetCount(); ++i)
        if (TDataSet* dataSet = FOwner->DataSets(i)) dataSet->FieldDefs()->SetUpdated(false);
}

void TOraSessionOptions::SetCharLength(Integer Value) {
    // The driver comes first: if it raises, the field keeps its earlier value and the two do not
    // drift apart. Several setters below keep this order.
    Pass(prCharLength, Value);
    FCharLength = Value;
}

void TOraSessionOptions::SetCharset(const String& Value) {
    const String name = Trim(Value);
    if (TOCIConnection* driver = Driver()) {
        try {
            driver->SetProp(prCharset, name);
        } catch (...) {
            // The driver refused the name. The field takes what the driver really holds now, and
            // the error still reaches the caller.
            Variant current;
            driver->GetProp(prCharset, current);
            FCharset = current.AsString();
            throw;
        }
    }
    FCharset = name;
}

void TOraSessionOptions::SetUseUnicode(bool Value) {
    Pass(prUseUnicode, Value);
    FUseUnicode = Value;
}

// The value lives in the owning connection and has no copy here; without an owner it reads as
// false and setting it has no effect.
bool TOraSessionOptions::ConvertEOL() const { return FOwner && FOwner->ConvertEOL(); }

void TOraSessionOptions::SetConvertEOL(bool Value) {
    if (FOwner) FOwner->SetConvertEOL(Value);
}

// While connected the driver's value is the true one and refreshes the field, so after a
// disconnect the last value seen is still returned.
String TOraSessionOptions::DateFormat() {
    TOCIConnection* driver = Driver();
    if (driver && driver->GetConnected()) {
        Variant value;
        driver->GetProp(prDateFormat, value);
        FDateFormat = value.AsString();
    }
    return FDateFormat;
}

void TOraSessionOptions::SetDateFormat(const String& Value) {
    Pass(prDateFormat, Value);
    FDateFormat = Value;
    // Tells a format set through this setter from one merely read back from the driver. Assign
    // copies the format only in the first case; setting an empty value clears the mark.
    FDateFormatStored = !Value.empty();
}

String TOraSessionOptions::DateLanguage() {
    TOCIConnection* driver = Driver();
    if (driver && driver->GetConnected()) {
        Variant value;
        driver->GetProp(prDateLanguage, value);
        FDateLanguage = value.AsString();
    }
    return FDateLanguage;
}

void TOraSessionOptions::SetDateLanguage(const String& Value) {
    Pass(prDateLanguage, Value);
    FDateLanguage = Value;
    // Same rule as for the date format: a language read from the driver is not treated as a chosen
    // one.
    FDateLanguageStored = !Value.empty();
}

void TOraSessionOptions::SetEnableIntegers(bool Value) {
    if (Value == FEnableIntegers) return;
    FEnableIntegers = Value;
    Pass(prEnableIntegers, Value);
    FieldDefsOutOfDate();
}

void TOraSessionOptions::SetEnableLargeint(bool Value) {
    if (Value == FEnableLargeint) return;
    FEnableLargeint = Value;
    Pass(prEnableLargeint, Value);
    FieldDefsOutOfDate();
}

void TOraSessionOptions::SetEnableNumbers(bool Value) {
    if (Value == FEnableNumbers) return;
    FEnableNumbers = Value;
    Pass(prEnableNumbers, Value);
    FieldDefsOutOfDate();
}

void TOraSessionOptions::SetEnableOraTimestamp(bool Value) {
    if (Value == FEnableOraTimestamp) return;
    FEnableOraTimestamp = Value;
    // The driver's property has the opposite sense: enabling Oracle timestamps turns the
    // SQLTimeStamp mapping off. PassCommonValues inverts it in the same way, and the two must
    // agree.
    Pass(prEnableSQLTimeStamp, !Value);
    FieldDefsOutOfDate();
}

void TOraSessionOptions::SetUseOCI7(bool Value) {
    if (Value == FUseOCI7) return;
    // The call style belongs to an open logon, so the session is closed before the style changes.
    if (FOwner) FOwner->Disconnect();
    FUseOCI7 = Value;
    // Turning the option off returns to the process-wide ::OCICallStyle, not to the style this
    // session had before. In direct mode the style is left alone, as no OCI client is in use.
    if (TOraSession* session = Session(); session && !FDirect)
        session->SetOCICallStyle(Value ? OCI73 : ::OCICallStyle);
}

void TOraSessionOptions::SetOptimizerMode(TOptimizerMode Value) {
    if (Value == FOptimizerMode) return;
    Pass(prOptimizerMode, Integer(Value));
    FOptimizerMode = Value;
}

void TOraSessionOptions::SetConnectionTimeout(Integer Value) {
    if (Value == FConnectionTimeout) return;
    Pass(prConnectionTimeout, Value);
    FConnectionTimeout = Value;
}

void TOraSessionOptions::SetStatementCache(bool Value) {
    if (Value == FStatementCache) return;
    Pass(prStatementCache, Value);
    FStatementCache = Value;
}

void TOraSessionOptions::SetStatementCacheSize(Integer Value) {
    if (Value == FStatementCacheSize) return;
    Pass(prStatementCacheSize, Value);
    FStatementCacheSize = Value;
}

void TOraSessionOptions::SetClientIdentifier(const String& Value) {
    if (Value == FClientIdentifier) return;
    Pass(prClientIdentifier, Value);
    FClientIdentifier = Value;
}

namespace {

// The process's mode as the connect lock guards it: another thread's connect may be switching it.
bool ProcessInDirectMode() {
    std::lock_guard guard(ConnectionLock());
    return IsDirectMode();
}

}  // namespace

void TOraSessionOptions::SetDirect(bool Value) {
    // The same value is not enough to return early, because the mode is process-wide and another
    // session may have switched it. With FDirect true and the process in client mode, setting true
    // again still disconnects and passes the value on.
    if (Value == FDirect && ProcessInDirectMode() == Value) return;
    if (FOwner) FOwner->Disconnect();
    Pass(prDirect, Value);
    FDirect = Value;
}

void TOraSessionOptions::Assign(TPersistent* Source) {
    auto* source = dynamic_cast<TOraSessionOptions*>(Source);
    if (!source) {
        TDAConnectionOptions::Assign(Source);
        return;
    }
    // The setters are used instead of copying fields, so that a live driver receives the values
    // and the options that need a disconnect cause one.
    SetCharLength(source->FCharLength);
    SetCharset(source->FCharset);
    SetUseUnicode(source->FUseUnicode);
    SetConvertEOL(source->ConvertEOL());
    // A format that the source merely read from its own server is not carried over; the target
    // gets an empty value and stays marked as having none chosen.
    SetDateFormat(source->FDateFormatStored ? source->FDateFormat : String());
    SetDateLanguage(source->FDateLanguageStored ? source->FDateLanguage : String());
    SetEnableIntegers(source->FEnableIntegers);
    SetEnableLargeint(source->FEnableLargeint);
    SetEnableNumbers(source->FEnableNumbers);
    SetEnableOraTimestamp(source->FEnableOraTimestamp);
    SetNeverConnect(source->NeverConnect());
    SetUseOCI7(source->FUseOCI7);
    SetOptimizerMode(source->FOptimizerMode);
    SetConnectionTimeout(source->FConnectionTimeout);
    SetStatementCache(source->FStatementCache);
    SetStatementCacheSize(source->FStatementCacheSize);
    SetOptimizerMode(source->FOptimizerMode);
    SetClientIdentifier(source->FClientIdentifier);
    SetDirect(source->FDirect);
    TDAConnectionOptions::Assign(Source);
}

// --- Pooling options --------------------------------------------------------------------------

void TOraPoolingOptions::Assign(TPersistent* Source) {
    TPoolingOptions::Assign(Source);
    if (auto* source = dynamic_cast<TOraPoolingOptions*>(Source)) {
        SetPoolType(source->FPoolType);
        SetProxyUsername(source->FProxyUsername);
        SetProxyPassword(source->FProxyPassword);
    }
}

void TOraPoolingOptions::SetPoolType(TOraPoolingType Value) {
    if (Value == FPoolType) return;
    // Pool type and proxy credentials are part of the parameters a pooled connection is requested
    // with. A connection taken under the old ones is let go before the value changes.
    if (FOwner) FOwner->Disconnect();
    FPoolType = Value;
}

void TOraPoolingOptions::SetProxyUsername(const String& Value) {
    if (Value == FProxyUsername) return;
    // An equal value has returned above, so assigning the same name again does not close an open
    // session.
    if (FOwner) FOwner->Disconnect();
    FProxyUsername = Value;
}

void TOraPoolingOptions::SetProxyPassword(const String& Value) {
    if (Value == FProxyPassword) return;
    if (FOwner) FOwner->Disconnect();
    FProxyPassword = Value;
}

// --- Construction and the session list ----------------------------------------------------------

TOraSession::TOraSession(TComponent* Owner) : TCustomDAConnection(Owner) {
    // The options exist before the session is listed: a session created on another thread
    // reads the first listed one's options, and a lazy creation there would race this one's.
    Options();
    PoolingOptions();
    TSessionList* list = OraSessions();
    if (!list) return;
    // Choosing the default session, copying from the first one and joining the list form one step
    // under the lock, so two sessions constructed at once cannot both become the default.
    TList* items = list->LockList();
    auto unlock = Finally([list] { list->UnlockList(); });
    if (!DefaultSession) DefaultSession = this;
    if (items->Count() > 0) {
        auto* first = static_cast<TOraSession*>(items->Items(0));
        FHomeName = first->FHomeName;
        // Client home and direct mode are process-wide, so a new session starts with those of the
        // first listed one. The field is written directly because SetDirect could disconnect and
        // would take the connect lock while the list is locked.
        Options()->FDirect = first->Options()->FDirect.load();
    }
    items->Add(this);
}

// A session deleted rather than freed lets go of its server session here, while its own
// steps can still run.
TOraSession::~TOraSession() { BeforeDestructionWhenDeleted(); }

void TOraSession::ReleaseChangeNotifications() {
    // A copy is walked, so the loop stays valid even if detaching a notification changes the
    // member list.
    const std::vector<TOraChangeNotification*> attached = FChangeNotifications;
    for (TOraChangeNotification* notification : attached) {
        try {
            if (notification->Active()) notification->RemoveRegistration(this);
        } catch (...) {
            // The server drops a registration whose session is gone when it times out.
        }
        // Outside the try block on purpose: the notification must lose its pointer to this session
        // even when removing the registration failed.
        notification->AttachToSession(nullptr);
    }
}

void TOraSession::BeforeDestruction() {
    // Off the list before anything else: a walk of the list (DisconnectAllSessions on another
    // thread) calls the listed sessions under the list's lock, so it never meets one that is
    // being destroyed. The default session is settled below, once this one is disconnected.
    if (TSessionList* list = OraSessions()) list->Remove(this);
    // Read now because the decision about leaving direct mode is made after the base class has
    // torn the connection down.
    const bool direct = Options()->Direct();
    // Registrations are removed before the disconnect, while the session can still reach the
    // server.
    ReleaseChangeNotifications();
    // Closes the session if it runs through a proxy and withdraws the free notification, so the
    // proxy no longer refers to this object.
    SetProxySession(nullptr);
    TCustomDAConnection::BeforeDestruction();
    SetTrace(nullptr);
    TSessionList* list = OraSessions();
    if (!list) {
        DefaultSession = nullptr;
        return;
    }
    // The lock is held to the end of the method, including the mode switch below, so no session
    // can join the list in between. The connect lock is taken inside it; code elsewhere must not
    // take the two in the opposite order.
    TList* items = list->LockList();
    auto unlock = Finally([list] { list->UnlockList(); });
    items->Remove(this);
    if (DefaultSession != this) return;
    if (items->Count() > 0) {
        // The earliest remaining session becomes the default.
        DefaultSession = static_cast<TOraSession*>(items->Items(0));
        return;
    }
    DefaultSession = nullptr;
    // Reached by the last listed session only. Direct mode is left when this session used it and
    // the process is still in it.
    if (!direct || !ProcessInDirectMode()) return;
    // Idle pooled sessions were opened through the direct client: they close while it is there.
    try {
        TOraConnectionPoolManager::Clear();
    } catch (...) {
        // A pooled session that cannot close cleanly is dropped all the same.
    }
    // Under the connect lock: a connection of another thread that has just counted itself
    // must not lose direct mode (and its function table) in the middle of its connect.
    std::lock_guard guard(ConnectionLock());
    // An open or just starting connection still needs the direct client, so the mode stays as it
    // is.
    if (ActiveConnectionCount > 0) return;
    TOCICallStyle unused = None;
    ApplyDirectMode(false, OracleHomeName, unused);
}

void TOraSession::Notification(TComponent* AComponent, TOperation Operation) {
    // The proxy is being freed. SetProxySession asked for this notice, and without it the pointer
    // would dangle.
    if (Operation == opRemove && AComponent == FProxySession) FProxySession = nullptr;
    TCustomDAConnection::Notification(AComponent, Operation);
}

void TOraSession::DisconnectAllSessions() {
    // The walk holds the list's lock: a session leaves the list before it is destroyed, so
    // every session called here is alive.
    if (TSessionList* list = OraSessions()) {
        TList* items = list->LockList();
        auto unlock = Finally([list] { list->UnlockList(); });
        for (Integer i = 0; i < items->Count(); ++i) {
            // The try block is inside the loop so that one failing session does not keep the
            // others open.
            try {
                static_cast<TOraSession*>(items->Items(i))->Disconnect();
            } catch (...) {
                // A session that cannot close cleanly is dropped all the same.
            }
        }
    }
    try {
        // After the walk, because sessions that used pooling may have given their connections back
        // to the pools while disconnecting.
        TOraConnectionPoolManager::Clear();
    } catch (...) {
        // The pools go with the mode they were made in.
    }
}

// --- Driver connection ----------------------------------------------------------------------

void TOraSession::Pass(Integer Prop, const Variant& Value) {
    if (TOCIConnection* driver = OCIConnection()) driver->SetProp(Prop, Value);
}

// Describes the wanted connection completely and lets the pool manager supply it. The parameter
// object still belongs to this method and is freed on return.
TOCIConnection* TOraSession::CreatePooledConnection() {
    TOraPoolingOptions* pooling = PoolingOptions();
    TOraSessionOptions* options = Options();
    std::unique_ptr<TOraConnectionParameters, TFreeDeleter> parameters(new TOraConnectionParameters());
    parameters->PoolingType = Byte(pooling->PoolType());
    parameters->MinPoolSize = pooling->MinPoolSize;
    parameters->MaxPoolSize = pooling->MaxPoolSize;
    parameters->ConnectionLifeTime = pooling->ConnectionLifetime;
    parameters->Validate = pooling->Validate;
    // With pool proxy credentials the roles swap: the pool logs on as the proxy account, and the
    // session's own user travels in the fields named Proxy. Pool proxy GATE and session user APP
    // give Username GATE and ProxyUserName APP. One non-empty value of the two is enough to choose
    // this branch.
    if (!pooling->ProxyUsername().empty() || !pooling->ProxyPassword().empty()) {
        parameters->Username = pooling->ProxyUsername();
        parameters->Password = pooling->ProxyPassword();
        parameters->ProxyUserName = Username();
        parameters->ProxyPassword = Password();
    } else {
        parameters->Username = Username();
        parameters->Password = Password();
    }
    parameters->Server = Server();
    parameters->StatementCache = options->StatementCache();
    parameters->StatementCacheSize = options->StatementCacheSize();
    parameters->ConnectionTimeout = options->ConnectionTimeout();
    parameters->OptimizerMode = options->OptimizerMode();
    parameters->ClientIdentifier = options->ClientIdentifier();
    parameters->Schema = FSchema;
    parameters->OnError = [this](Exception& E, bool& Fail, bool& Reconnect, bool& Reexecute, Integer Attempt,
                                 TConnLostCause& Cause) {
        ProcessComponentError(E, Fail, Reconnect, Reexecute, Attempt, Cause);
    };
    parameters->Direct = options->Direct();
    parameters->HomeName = FHomeName;
    parameters->UseUnicode = options->UseUnicode();
    parameters->ConnectMode = FConnectMode;
    parameters->UseOCI7 = options->UseOCI7();
    auto* connection = static_cast<TOCIConnection*>(
        TOraConnectionPoolManager::GetConnection(parameters.get(), SQLMonitorClass()));
    // The supplied connection decides the call style, so the session adopts it instead of imposing
    // its own.
    FOCICallStyle = connection->GetOCICallStyle();
    return connection;
}

// Makes a driver connection that belongs to this session alone. The logon settings are handed over
// here, before the connect; for a pooled connection the parameters carry them.
TOCIConnection* TOraSession::CreateOwnConnection() {
    TOraSessionOptions* options = Options();
    TOCIConnection* connection = GetIConnectionClass()->Create<TOCIConnection>();
    connection->SetProp(prConnectMode, Integer(FConnectMode));
    connection->SetProp(prDirect, options->Direct());
    connection->SetProp(prHomeName, FHomeName);
    // The UseOCI7 option wins over the style stored in the session.
    connection->SetOCICallStyle(options->UseOCI7() ? OCI73 : FOCICallStyle);
    if (FProxySession) connection->SetProxyConnection(FProxySession->OCIConnection());
    connection->SetProp(prStatementCache, options->StatementCache());
    connection->SetProp(prStatementCacheSize, options->StatementCacheSize());
    connection->SetProp(prConnectionTimeout, options->ConnectionTimeout());
    connection->SetProp(prOptimizerMode, Integer(options->OptimizerMode()));
    connection->SetProp(prClientIdentifier, options->ClientIdentifier());
    connection->SetProp(prSchema, FSchema);
    connection->SetProp(prUseUnicode, options->UseUnicode());
    return connection;
}

// Settings that both kinds of connection need. They are passed on each creation, since a
// connection from the pool may still carry the values of its previous user.
void TOraSession::PassCommonValues(TOCIConnection* Connection) {
    TOraSessionOptions* options = Options();
    Connection->SetProp(prThreadSafety, FThreadSafety);
    Connection->SetProp(prInternalName, FInternalName);
    Connection->SetProp(prCharLength, options->CharLength());
    Connection->SetProp(prCharset, options->Charset());
    // The raw fields are passed, not the getters, which would ask a connected driver for its own
    // value.
    Connection->SetProp(prDateFormat, options->FDateFormat);
    Connection->SetProp(prDateLanguage, options->FDateLanguage);
    Connection->SetProp(prEnableIntegers, options->EnableIntegers());
    Connection->SetProp(prEnableLargeint, options->EnableLargeint());
    Connection->SetProp(prEnableNumbers, options->EnableNumbers());
    Connection->SetProp(prEnableBCD, options->EnableBCD());
    Connection->SetProp(prEnableFMTBCD, options->EnableFMTBCD());
    Connection->SetProp(prEnableSQLTimeStamp, !options->EnableOraTimestamp());
    Connection->SetProp(prDisconnectedMode, options->DisconnectedMode());
    Connection->SetProp(prAutoCommit, AutoCommit());
    Connection->SetProp(prConvertEOL, ConvertEOL());
    Connection->SetProp(prDefaultSortType, Integer(options->DefaultSortType()));
    // Both handlers capture this session, so they may run only while it is alive.
    Connection->SetOnFailover(
        [this](Cardinal State, Cardinal Type, bool& Retry) { DoFailover(State, Type, Retry); });
    Connection->SetOnInfoMessage([this](EOraError& Error) {
        // The event is looked up at the time of the message, so a handler assigned or removed
        // after the connection was created is respected.
        if (FOnInfoMessage) FOnInfoMessage(this, Error);
    });
}

void TOraSession::CreateIConnection() {
    // Makes the method safe to repeat: an existing driver connection is kept with its state.
    if (FIConnection) return;
    // Owned here until SetIConnection takes it over, so a failure in between does not lose it.
    std::unique_ptr<TOCIConnection, TFreeDeleter> connection(Pooling() ? CreatePooledConnection()
                                                                        : CreateOwnConnection());
    try {
        PassCommonValues(connection.get());
    } catch (...) {
        if (connection->Pool()) {
            try {
                // A pooled connection goes back to its pool and is not freed. Ownership is
                // released first, or the smart pointer would free an object that the pool holds
                // again.
                connection.release()->ReturnToPool();
            } catch (...) {
                // The error that stopped the connect is the one told.
            }
        }
        // The inner handler has finished, so this rethrows the error from PassCommonValues and not
        // one from the return to the pool.
        throw;
    }
    SetIConnection(connection.release());
}

// --- Connect and disconnect -------------------------------------------------------------------

void TOraSession::SwitchDirectMode() {
    // Read under the connect lock, and only while connections are open: with none open the
    // connect itself switches the mode, and a session of this mode connecting on another
    // thread (the mode not yet switched) must not be closed.
    bool otherMode = false;
    {
        std::lock_guard guard(ConnectionLock());
        otherMode = ActiveConnectionCount > 0 && IsDirectMode() != Options()->Direct();
    }
    // Called after the connect lock is released. The walk takes the list's lock, and
    // BeforeDestruction takes the connect lock while holding that one; nesting them the other way
    // round here could deadlock two threads.
    if (otherMode) DisconnectAllSessions();
}

void TOraSession::LinkProxy() {
    if (!FProxySession) {
        // The driver connection outlives a disconnect, so a link from an earlier proxy must be
        // cleared explicitly.
        if (OCIConnection()) OCIConnection()->SetProxyConnection(nullptr);
        return;
    }
    // The conditions are checked on each connect, because pooling, the proxy's state and direct
    // mode may have changed since the proxy was set.
    if (Pooling() || FProxySession->Pooling()) throw Exception(SSessionPoolingNotAllowed);
    if (!FProxySession->Connected()) throw Exception(SProxyClosed);
    if (Options()->Direct()) throw Exception(SProxyDirect);
    // Without a driver connection yet there is nothing to link; CreateOwnConnection sets the link
    // when it makes one.
    if (OCIConnection()) OCIConnection()->SetProxyConnection(FProxySession->OCIConnection());
}

void TOraSession::DoConnect() {
    // Closing sessions of the other mode comes before the home and proxy steps, since it may close
    // the proxy too, which LinkProxy then reports.
    SwitchDirectMode();
    // Another session may have moved the process to its own home: this one's comes back.
    if (!Options()->Direct()) SetHomeName(FHomeName);
    LinkProxy();
    TCustomDAConnection::DoConnect();
    // Trace and event follow a successful connect; if the base class raises, neither is told.
    if (FTrace) FTrace->SessionConnected();
    ConnectChanged(true);
}

void TOraSession::DoDisconnect() {
    // The trace hears of the disconnect twice: before it, while the server session still exists,
    // and after it is gone.
    if (FTrace) FTrace->SessionDisconnecting();
    TCustomDAConnection::DoDisconnect();
    if (FTrace) FTrace->SessionDisconnected();
    ConnectChanged(false);
}

TClass TOraSession::SQLMonitorClass() { return TOraSQLMonitor::StaticClass(); }

TDAMetaData* TOraSession::CreateMetaData() {
    // Created without an owner, so the caller has to free it.
    auto* metaData = new TOraMetaData(nullptr);
    metaData->SetSession(this);
    return metaData;
}

void TOraSession::SetTrace(TOraTrace* Value) {
    if (Value == FTrace) return;
    TOraTrace* old = FTrace;
    // The field changes before the two traces are told. If Value->SetSession calls back into this
    // setter, the equality test at the top ends the recursion.
    FTrace = Value;
    if (old && old->Session() == this) old->SetSession(nullptr);
    if (Value && Value->Session() != this) Value->SetSession(this);
}

void TOraSession::ConnectChanged(bool Connected) {
    if (FOnConnectChange) FOnConnectChange(this, Connected);
}

void TOraSession::DoFailover(Cardinal FailoverState, Cardinal FailoverType, bool& Retry) {
    // State 1 is the end of a failover. Within a transaction, the prepared record sets are
    // unprepared so that they are prepared anew before their next use; other data sets are passed
    // over.
    if (FailoverState == 1 && InTransaction()) {
        for (Integer i = 0; i < DataSetCount(); ++i)
            if (auto* dataSet = dynamic_cast<TCustomDADataSet*>(DataSets(i)))
                if (auto* recordSet = dynamic_cast<TOCIRecordSet*>(TREZevivoUtils::GetIRecordSet(dataSet)))
                    if (recordSet->Prepared()) TOraClassesUtils::InternalUnPrepare(recordSet);
    }
    // Retry is left as the driver passed it when no handler is assigned.
    if (FOnFailover) FOnFailover(this, FailoverStateOf(FailoverState), FailoverTypeOf(FailoverType), Retry);
}

// --- Transactions -------------------------------------------------------------------------------

TDATransaction* TOraSession::CreateTransaction() {
    auto* transaction = new TOraTransaction(nullptr);
    transaction->SetDefaultSession(this);
    return transaction;
}

void TOraSession::StartTransaction() { StartTransaction(TOraIsolationLevel::ilReadCommitted); }

void TOraSession::StartTransaction(TOraIsolationLevel IsolationLevel, const String& RollbackSegment,
                                   const String& Name) {
    // The effective transaction may be one assigned from outside, so its class is checked before
    // the Oracle settings are applied.
    auto* transaction = dynamic_cast<TOraTransaction*>(EffectiveTransaction());
    Assert(transaction != nullptr, u"The session's transaction is not an Oracle transaction");
    // Isolation level, rollback segment and name describe how the transaction begins, so they are
    // set before the start. They overwrite what the transaction object held.
    transaction->SetIsolationLevel(IsolationLevel);
    transaction->SetRollbackSegment(RollbackSegment);
    transaction->SetTransactionName(Name);
    transaction->StartTransaction();
}

// --- Services ------------------------------------------------------------------------------------

void TOraSession::Ping() {
    // Opens the session if needed; the closing step below pairs with it and runs even when the
    // ping raises.
    InternalConnect();
    // The disconnect tells the session's listeners and may meet the server: either may raise.
    ThenClosing(
        [this] {
            TOCIConnection* driver = OCIConnection();
            // OCIPing needs the client library and at least version 10200 on both sides. A client
            // of 11200 with a server of 9200 therefore runs the empty block, which also makes a
            // round trip to the server.
            if (IsDirectMode() || OCIVersion < SessionPingMinVersion ||
                driver->GetOracleVersion() < SessionPingMinVersion) {
                ExecSQL(u"Begin Null; End;");
                return;
            }
            CheckOCIStatus(OCIPing(driver->GetSvcCtx(), driver->OCIError(), 0), driver->OCIError());
        },
        [this] { InternalDisconnect(); });
}

void TOraSession::ClearStatementCache() {
    if (!Connected()) DatabaseError(SSessionClosed);
    TOCIConnection* driver = OCIConnection();
    // A size of 0 empties the cache; the second call restores the configured size for later
    // statements.
    driver->SetProp(prStatementCacheSize, 0);
    driver->SetProp(prStatementCacheSize, Options()->StatementCacheSize());
}

void TOraSession::ChangePassword(const String& NewPassword) {
    // The change also works on a closed session, so a driver connection must exist first.
    CreateIConnection();
    TOCIConnection* driver = OCIConnection();
    // An unconnected driver has not been given the logon data yet, and it needs them to reach the
    // server with the old password.
    if (!driver->GetConnected()) {
        driver->SetUsername(Username());
        driver->SetPassword(Password());
        driver->SetServer(Server());
    }
    // The server is asked first. If it refuses, the exception leaves the stored password and the
    // driver's copy unchanged.
    driver->ChangePassword(NewPassword);
    StorePassword(NewPassword);
    driver->SetPassword(NewPassword);
    // The session was not connected, so the pooled connection was borrowed for this change alone.
    // Transactions are detached before it goes back, and the session forgets it afterwards.
    if (!Connected() && driver->Pool()) {
        DetachTransactions();
        GiveBackToPool(driver);
        SetIConnection(nullptr);
    }
}

void TOraSession::StorePassword(const String& Value) {
    // The password setter closes the session; the server has the new password already, so the
    // open session stays.
    TCustomDAConnection carrier(nullptr);
    carrier.SetUsername(Username());
    carrier.SetPassword(Value);
    carrier.SetServer(Server());
    // The qualified call goes straight to the base class and skips this class's override with its
    // direct mode and schema steps.
    TCustomDAConnection::AssignConnectParams(&carrier);
}

TCustomDASQL* TOraSession::CreateSQL() {
    auto* command = new TOraSQL(nullptr);
    command->SetConnection(this);
    return command;
}

TCustomDADataSet* TOraSession::CreateDataSet() {
    auto* dataSet = new TOraQuery(nullptr);
    dataSet->SetConnection(this);
    return dataSet;
}

// Returns an empty string when the statement is not one CompiledObjectOf recognises, "No errors"
// when the dictionary lists none, and otherwise the formatted list.
String TOraSession::GetCompileErrors(const String& SQL) {
    String name, type;
    if (!CompiledObjectOf(SQL, name, type)) return String();
    TCustomDASQL* command = InternalCommand();
    // The internal command is shared by the session, so its debug flag is saved, switched off for
    // this helper query and restored even if execution raises.
    const bool debug = command->Debug();
    command->SetDebug(false);
    auto restore = Finally([&] { command->SetDebug(debug); });
    command->SQL()->SetText(CompileErrorsBlock);
    command->ParamByName(u"Name")->SetAsString(name);
    command->ParamByName(u"Type")->SetAsString(type);
    // The generic command sizes a text buffer by the value it is given: a value of the largest
    // answer leaves room for the list (the block empties it first).
    TDAParam* result = command->ParamByName(u"Res");
    // Input as well as output, because the value passed in determines the buffer size.
    result->SetParamType(ptInputOutput);
    result->SetAsString(String(CompileErrorsMaxLength, u' '));
    command->Execute();
    const String errors = result->AsString();
    return errors.empty() ? String(u"No errors") : errors;
}

// --- Connect string ------------------------------------------------------------------------------

String TOraSession::ReadConnectString() {
    String text = ConnectStringPart(Username());
    if (!Password().empty()) text += u"/" + ConnectStringPart(Password());
    if (!Server().empty()) {
        TOCISQLInfo info;
        text += u"@" + (Server().find(u' ') != String::npos ? info.Quote(Server()) : Server());
    }
    // With no user, password or server, a lone slash stands for logon through the operating
    // system, giving for example "/ AS SYSDBA".
    if (text.empty() && FConnectMode != cmNormal) text = u"/";
    return text + ConnectModeSuffix(FConnectMode);
}

void TOraSession::WriteConnectString(const String& Value) {
    // Writing back the string just read leaves an open session undisturbed.
    if (Value == ReadConnectString()) return;
    Disconnect();
    String user, password, server;
    // Starts as normal, the mode to use when the string names none, so an earlier SYSDBA setting
    // does not linger.
    TConnectMode mode = cmNormal;
    ParseConnectString(Value, user, password, server, mode);
    SetUsername(user);
    SetPassword(password);
    SetServer(server);
    SetConnectMode(mode);
}

void TOraSession::AssignConnectParams(TCustomDAConnection* Source) {
    TCustomDAConnection::AssignConnectParams(Source);
    if (auto* source = dynamic_cast<TOraSession*>(Source)) {
        // Direct mode and schema are Oracle settings the base class does not know; a source of
        // another class leaves both unchanged.
        Options()->SetDirect(source->Options()->Direct());
        SetSchema(source->FSchema);
    }
}

void TOraSession::AssignTo(TPersistent* Dest) {
    auto* target = dynamic_cast<TOraSession*>(Dest);
    if (!target) {
        TCustomDAConnection::AssignTo(Dest);
        return;
    }
    // The connection's own settings first, then the Oracle ones.
    target->AssignConnectParams(this);
    target->SetAutoCommit(AutoCommit());
    target->SetLoginPrompt(LoginPrompt());
    target->SetPooling(Pooling());
    target->SetDebug(Debug());
    target->SetConvertEOL(ConvertEOL());
    target->SetOptions(Options());
    target->SetPoolingOptions(PoolingOptions());
    target->SetHomeName(FHomeName);
    target->SetSchema(FSchema);
    target->SetThreadSafety(FThreadSafety);
    target->SetConnectMode(FConnectMode);
    target->SetInternalName(FInternalName);
}

// --- Setters --------------------------------------------------------------------------------------

void TOraSession::SetThreadSafety(bool Value) {
    FThreadSafety = Value;
    Pass(prThreadSafety, Value);
}

void TOraSession::SetConnectMode(TConnectMode Value) {
    FConnectMode = Value;
    // A pooled connection gets its mode through the pool parameters when it is requested, so it is
    // not altered afterwards. The new mode is used from the next connect on.
    if (!Pooling()) Pass(prConnectMode, Integer(Value));
}

void TOraSession::SetInternalName(const String& Value) {
    FInternalName = Value;
    Pass(prInternalName, Value);
}

String TOraSession::Schema() {
    // A running connected session asks the driver for the schema in force, which may differ from
    // the stored one. At design time or while closed, the stored value is returned.
    if (Connected() && !ComponentState().Contains(csDesigning)) return OCIConnection()->GetCurrentSchema();
    return FSchema;
}

void TOraSession::SetSchema(const String& Value) {
    if (Value == FSchema) return;
    Pass(prSchema, Value);
    FSchema = Value;
}

void TOraSession::SetHomeName(const String& Value) {
    // OracleHomeName is process-wide and one client library serves all sessions, so a change of
    // home closes them all and unloads the library before the name changes.
    if (Value != OracleHomeName) {
        // Remembered before Disconnect, so that a component still being loaded keeps its request
        // to connect once loading ends.
        const bool streamed = StreamedConnected();
        Disconnect();
        DisconnectAllSessions();
        // In direct mode no client library is in use, so there is none to unload.
        if (!Options()->Direct()) FreeOCILibrary();
        OracleHomeName = Value;
        if (ComponentState().Contains(csReading)) SetStreamedConnected(streamed);
    }
    // Tested apart from the process-wide name: the session may need its own value updated although
    // the process is already in that home, and the reverse holds in DoConnect.
    if (Value != FHomeName) {
        Pass(prHomeName, Value);
        FHomeName = Value;
    }
}

// Reports the home the process uses now, not this session's own FHomeName. The position in the
// list gives the value: index 2 is ohHome0 + 2. A home listed beyond ohHome5, or a name not found,
// reads as ohDefault.
TOraHome TOraSession::Home() {
    if (OracleHomeCount == 0) LoadOracleHomes();
    for (Integer i = 0; i < OracleHomeCount && i <= Integer(ohHome5) - Integer(ohHome0); ++i)
        if (SameText(OracleHomes[i].Name, OracleHomeName)) return TOraHome(Integer(ohHome0) + i);
    return ohDefault;
}

void TOraSession::SetHome(TOraHome Value) {
    if (Value == ohDefault) {
        SetHomeName(String());
        return;
    }
    if (OracleHomeCount == 0) LoadOracleHomes();
    const Integer index = Integer(Value) - Integer(ohHome0);
    // A home number beyond the installed ones is ignored without an error, and the present home
    // stays.
    if (index < OracleHomeCount) SetHomeName(OracleHomes[index].Name);
}

TOCICallStyle TOraSession::OCICallStyle() {
    // The driver knows the style really in use. Storing it keeps the answer available when there
    // is no driver connection.
    if (TOCIConnection* driver = OCIConnection()) FOCICallStyle = driver->GetOCICallStyle();
    return FOCICallStyle;
}

void TOraSession::SetOCICallStyle(TOCICallStyle Value) {
    // Direct mode makes no OCI calls through a client library, so a call style has no meaning
    // there.
    if (IsDirectMode()) return;
    if (Value != OCICallStyle()) Disconnect();
    FOCICallStyle = Value;
    // The driver connection outlives a disconnect: the next connect must use the new style.
    if (TOCIConnection* driver = OCIConnection()) driver->SetOCICallStyle(Value);
}

void TOraSession::SetProxySession(TOraSession* Value) {
    if (Value == FProxySession) return;
    // Checked before the disconnect, so a refused proxy leaves the open session and the old link
    // as they were.
    if (Value && (Pooling() || Value->Pooling())) throw Exception(SSessionPoolingNotAllowed);
    Disconnect();
    if (FProxySession) FProxySession->RemoveFreeNotification(this);
    FProxySession = Value;
    // Asks the new proxy to report its destruction, which Notification uses to clear the pointer.
    // The request to the old proxy was withdrawn above.
    if (Value) Value->FreeNotification(this);
}

// A service context exists in the OCI80 style only; in another style, or without a driver, the
// result is null.
pOCISvcCtx TOraSession::OCISvcCtx() {
    TOCIConnection* driver = OCIConnection();
    return driver && driver->GetOCICallStyle() == OCI80 ? driver->GetSvcCtx() : nullptr;
}

// Puts the session on a service context that the caller supplies. Null just disconnects, and a
// pooled session refuses, because its connection belongs to the pool.
void TOraSession::SetOCISvcCtx(pOCISvcCtx Value) {
    if (Pooling()) throw Exception(SSessionPoolingNotAllowed);
    Disconnect();
    if (!Value) return;
    CreateIConnection();
    // The client must be initialised before the set of possible call styles is consulted on the
    // next lines.
    EnsureOCIInitialized();
    TOCIConnection* driver = OCIConnection();
    // Falls back to the process-wide style when the driver's own is not among the possible ones.
    if (!PossibleOCICallStyles.Contains(driver->GetOCICallStyle())) driver->SetOCICallStyle(::OCICallStyle);
    driver->SetSvcCtx(Value);
}

// The logon data area belongs to the older OCI interface, so direct mode has none and returns
// null.
pLda TOraSession::LDA() {
    TOCIConnection* driver = OCIConnection();
    return IsDirectMode() || !driver ? nullptr : driver->GetLDA();
}

void TOraSession::GetSequenceNames(TStrings* List, bool AllSequences) {
    List->Clear();
    // CreateMetaData gives an object without an owner; the smart pointer frees it even if the
    // query raises.
    std::unique_ptr<TDAMetaData, TFreeDeleter> metaData(CreateMetaData());
    metaData->SetMetaDataKind(u"sequences");
    if (!AllSequences) metaData->Restrictions()->Add(u"SCOPE=LOCAL");
    metaData->Open();
    for (metaData->First(); !metaData->Eof(); metaData->Next()) {
        String name = metaData->FieldByName(u"SEQUENCE_NAME")->AsString();
        if (AllSequences) {
            const String schema = metaData->FieldByName(u"SEQUENCE_SCHEMA")->AsString();
            // Names from all schemas are qualified to tell equal ones apart: ORD_SEQ of HR is
            // listed as HR.ORD_SEQ. Local names stay bare.
            if (!schema.empty()) name = schema + u"." + name;
        }
        List->Add(name);
    }
    metaData->Close();
}

// Reads 0 when there is no driver connection, so 0 does not prove that a statement succeeded.
Integer TOraSession::LastError() {
    TOCIConnection* driver = OCIConnection();
    return driver ? driver->GetLastError() : 0;
}

void TOraSession::SetLastError(Integer Value) {
    // Without a driver connection the value is dropped, as the session keeps no copy.
    if (TOCIConnection* driver = OCIConnection()) driver->SetLastError(Value);
}

// Empty until a driver connection exists; this call does not open one.
String TOraSession::OracleVersion() {
    TOCIConnection* driver = OCIConnection();
    return driver ? driver->GetServerVersion() : String();
}
