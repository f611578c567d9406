// TOCIConnection: one Oracle session through the client library or the direct client.
#include "dataaccess/oracle/OraClasses.h"
#include "dataaccess/oracle/OraObjects.h"

#include "dataaccess/oracle/OraError.h"
#include "platform/net/WinSocket.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Strings.h"

#include <cstring>

// Opens, configures, shares and closes Oracle sessions. Connect settles the process-wide client
// mode and counts the session under ConnectionLock, logs on in the way the call style and
// connection type ask for, publishes the handles under FBreakLock and then sends the session
// settings. Disconnect goes the other way: it waits for running calls, logs off, frees the handles
// and clears what was cached about the server. Helper queries share one internal command, so a
// result has to be read before the next helper runs. Sessions adopted through SetLDA, SetSvcCtx or
// AssignConnect are used but not logged off here.
std::atomic<Integer> ActiveConnectionCount{0};

// The mutex is built on the first call, which the language makes thread-safe, so it does not
// depend on the order in which static objects are set up. Being recursive, it may be taken again
// by the thread that holds it.
std::recursive_mutex& ConnectionLock() {
    static std::recursive_mutex lock;
    return lock;
}

namespace {

constexpr Integer LDASize = 64;
constexpr Integer HDASize = 256;

// The position is the index into FNlsParams and has to agree with the bind names listed in
// GetSessionParameters. The last two entries must stay last: servers below version 8000 are asked
// for the first three alone.
const Char* const NlsNames[5] = {u"NLS_DATE_LANGUAGE", u"NLS_DATE_FORMAT", u"NLS_NUMERIC_CHARACTERS",
                                 u"NLS_TIMESTAMP_FORMAT", u"NLS_TIMESTAMP_TZ_FORMAT"};

// Indexed by TOptimizerMode, so the order must follow that enumeration. The empty first entry is
// for the default mode, for which SetOptimizerMode sends nothing.
const Char* const OptimizerModeNames[] = {u"",           u"FIRST_ROWS_1000", u"FIRST_ROWS_100",
                                          u"FIRST_ROWS_10", u"FIRST_ROWS_1",  u"FIRST_ROWS",
                                          u"ALL_ROWS",   u"CHOOSE",          u"RULE"};

// Unquoted identifiers: a letter, then letters, digits, "_", "$" and "#" (either case: the
// server folds them).
bool IsPlainIdentifierChar(Char c, bool first) {
    if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')) return true;
    if (first) return false;
    return (c >= u'0' && c <= u'9') || c == u'_' || c == u'$' || c == u'#';
}

// Texts handed to the OCI 7 entries are ANSI.
AnsiString Ansi(const String& s) { return StringToAnsi(s); }

}  // namespace

// Makes a name fit to be put into SQL text, where it cannot be bound. EMP$1 comes back as it is;
// 1EMP and MY TAB are put in double quotes, and an inner double quote is doubled, so A"B becomes
// "A""B". An empty name yields a pair of quotes.
String OraSQLIdentifier(const String& Name) {
    bool plain = !Name.empty();
    for (std::size_t k = 0; k < Name.size() && plain; ++k) plain = IsPlainIdentifierChar(Name[k], k == 0);
    if (plain) return Name;
    return u"\"" + StringReplace(Name, u"\"", u"\"\"", {rfReplaceAll}) + u"\"";
}

// Doubles the single quotes, so O'Neil becomes O''Neil. The enclosing quotes are left to the
// caller, as in SetSessionParameter.
String OraSQLLiteral(const String& Value) { return StringReplace(Value, u"'", u"''", {rfReplaceAll}); }

// --- Construction -----------------------------------------------------------------------------

TOCIConnection::TOCIConnection() {
    for (Integer k = 0; k < 5; ++k) FNlsParams[k].Name = NlsNames[k];
    // No style is chosen yet; Connect picks the library's default unless one has been set by then.
    FOCICallStyle = None;
}

TOCIConnection::~TOCIConnection() {
    UnregisterChangeNotifications();
    try {
        Disconnect();
    } catch (...) {
        // A destructor cannot report a failed logoff.
    }
    // The kept query and the command were made for this connection, so they are freed after the
    // logoff that may still use them.
    FKeyListQuery.reset();
    FCommand.reset();
}

// Logs off before the destructors start. The destructor calls Disconnect again, which then finds
// FConnected false and returns early.
void TOCIConnection::BeforeDestruction() {
    UnregisterChangeNotifications();
    try {
        Disconnect();
    } catch (...) {
        // The handles are freed whatever the logoff answered.
    }
    TObject::BeforeDestruction();
}

TClass TOCIConnection::GetTransactionClass() { return TOCITransaction::StaticClass(); }

void TOCIConnection::RaiseMessage(const String& Msg) { throw Exception(Msg); }

void TOCIConnection::CheckOCI() {
    if (FOCICallStyle != OCI73 && FOCICallStyle != OCI80) RaiseMessage(SOCINotInitialized);
}

void TOCIConnection::CheckOCI73() {
    if (FOCICallStyle != OCI73) RaiseMessage(u"Need Oracle 7.3 Call Interface");
}

void TOCIConnection::CheckOCI80() {
    if (FOCICallStyle != OCI80) RaiseMessage(u"Need Oracle 8 Call Interface");
}

void TOCIConnection::SetConnectionType(TConnectionType Value) {
    Assert(!FConnected, u"Connection type cannot change while connected");
    FConnectionType = Value;
}

// The old style decides how the session is logged off and which handles are freed, so the
// connection is closed before the style changes.
void TOCIConnection::SetOCICallStyle(TOCICallStyle Value) {
    if (Value == FOCICallStyle) return;
    Disconnect();
    FOCICallStyle = Value;
}

// --- Errors -----------------------------------------------------------------------------------

void TOCIConnection::HandleError(Exception& E, bool& Fail) {
    // The worker's end step hands the error over again, on the user-interface thread.
    if (OnOraWorkerThread()) return;
    // The early return above leaves Fail as the caller set it. OraError and CheckMTS set it to
    // true beforehand, so on a worker thread the error is thrown.
    TCRConnection::HandleError(E, Fail);
}

void TOCIConnection::Check(sword Status) {
    if (Status != OCI_SUCCESS) OraError(FOCICallStyle, Status, FComponent, true);
}

// Turns a status into an exception. The text comes from the logon area in OCI 7 style and from an
// error handle in OCI 8 style; with neither style set, CheckOCI raises instead. With UseCallback
// the error handler may clear the fail flag, and EAbort is then thrown in place of the error, so
// the failed operation still stops.
void TOCIConnection::OraError(TOCICallStyle CallStyle, sword ErrorCode, TObject* Component, bool UseCallback) {
    String message;
    Integer code = 0;
    if (CallStyle == OCI73) {
        // Status -9 is looked up as -1. The code kept is the absolute value, so -1017 is reported
        // as 1017.
        sb2 status = sb2(ErrorCode == -9 ? -1 : ErrorCode);
        char buffer[513] = {};
        if (LDA) oerhms(LDA, status, reinterpret_cast<OraText*>(buffer), 512);
        message = AnsiToString(buffer);
        code = std::abs(Integer(status));
    } else if (CallStyle == OCI80) {
        code = GetOCIErrorText(ErrorCode, FUnicodeEnv, message, hOCIError ? hOCIError : GlobalOCIError);
    } else {
        CheckOCI();
    }
    FLastError = code;
    auto* error = new EOraError(code, dynamic_cast<TComponent*>(Component), TrimRight(message));
    std::unique_ptr<EOraError> owned(error);
    // Success with information goes to the info handler and returns normally, so Check does not
    // stop the caller. Code 24344, the compilation warning, is left out of this and goes on as an
    // error.
    if (CallStyle == OCI80 && ErrorCode == OCI_SUCCESS_WITH_INFO && code != 24344) {
        if (FOnInfoMessage) FOnInfoMessage(*error);
        return;
    }
    bool fail = true;
    if (UseCallback) HandleError(*error, fail);
    // A copy is thrown because the original is freed as the stack unwinds.
    if (fail) throw EOraError(*error);
    throw EAbort(u"");
}

// The counterpart of Check for the MTS calls, where 0 means success. The text is read from the OCI
// error handle; the handler can turn the error into EAbort, and FLastError is not touched.
void TOCIConnection::CheckMTS(ub4 Status) {
    if (Status == 0) return;
    String message;
    const Integer code = GetOCIErrorText(OCI_ERROR, FUnicodeEnv, message, hOCIError ? hOCIError : GlobalOCIError);
    EOraError error(code, TrimRight(message));
    bool fail = true;
    HandleError(error, fail);
    if (fail) throw error;
    throw EAbort(u"");
}

// --- Attributes -------------------------------------------------------------------------------

void TOCIConnection::AllocHandle(void** Handle, ub4 Type) {
    // A handle that exists is kept, so calling this again neither leaks nor replaces it.
    if (*Handle) return;
    Check(OCIHandleAlloc(hOCIEnv, Handle, Type, 0, nullptr));
}

void TOCIConnection::SetAttr(void* Handle, ub4 HandleType, const void* Value, ub4 Size, ub4 Attribute) {
    Check(OCIAttrSet1(Handle, HandleType, const_cast<void*>(Value), Size, Attribute, hOCIError));
}

// The text is converted to the encoding of the environment first, so FUnicodeEnv must be settled
// before the first text attribute is set.
void TOCIConnection::SetTextAttr(void* Handle, ub4 HandleType, const String& Value, ub4 Attribute) {
    TOCIText text(Value, FUnicodeEnv);
    Check(OCIAttrSet1(Handle, HandleType, text.Data(), ub4(text.Length()), Attribute, hOCIError));
}

// Passes the address of the parameter itself, so the library has to take the value during the
// call.
void TOCIConnection::SetIntAttr(void* Handle, ub4 HandleType, Integer Value, ub4 Attribute) {
    Check(OCIAttrSet2(Handle, HandleType, &Value, 0, Attribute, hOCIError));
}

// --- Connect ----------------------------------------------------------------------------------

void TOCIConnection::Connect(const String& ConnectString) {
    if (FConnected) return;
    {
        std::lock_guard guard(ConnectionLock());
        // Home and direct mode hold for the whole process. While another session is counted, a
        // connection that differs in either is refused, since switching the mode would pull the
        // library from under that session.
        if (ActiveConnectionCount > 0) {
            if (!FDirect && FHomeName != OracleHomeName)
                RaiseMessage(u"Connection HomeName differs from already active connections");
            if (FDirect != IsDirectMode())
                RaiseMessage(u"Connection Direct property differs from already active connections");
        }
        ApplyDirectMode(FDirect, FHomeName, FOCICallStyle);
        // Counted before the logon starts, so that no other thread can switch the mode while it
        // runs. A logon that fails is uncounted again below, and FCounted keeps it from being
        // subtracted twice.
        ++ActiveConnectionCount;
        FCounted = true;
    }
    try {
        FOracleVersionSt.clear();
        FOracleVersionFull.clear();
        FOracleVersion = 0;
        if (!OCIEnvironmentReady) EnsureOCIInitialized();
        // A style that was not set, or that the loaded client does not offer, falls back to the
        // client's default. This comes after the initialisation, which finds out what the client
        // offers.
        if (FOCICallStyle == None || !PossibleOCICallStyles.Contains(FOCICallStyle)) FOCICallStyle = OCICallStyle;
        if (FProxyConnection) CheckOCI80();
        // Commands start out with the connection's style; ConnectDefault may lower theirs to OCI 7
        // for an old server.
        FOCICallStyleCommand = FOCICallStyle;
        if (FOCICallStyle == OCI73) {
            ConnectOCI7();
        } else if (FOCICallStyle == OCI80) {
            switch (FConnectionType) {
                case ctDefault: ConnectDefault(); break;
                case ctOCIPooled: ConnectOCIPool(ConnectString); break;
                case ctMTSPooled: ConnectMTSPool(); break;
            }
        } else {
            CheckOCI();
        }
    } catch (...) {
        Uncount();
        throw;
    }
    {
        // A break from another thread uses the session's handles (its service context, server
        // and the transport under them) once it finds the session connected: they are made
        // over to it together with the flag, under the lock it reads them with.
        std::lock_guard guard(FBreakLock);
        FConnected = true;
        FNativeConnection = true;
    }
    try {
        // From here on the session reads as connected, which the settings below need:
        // SetCurrentSchema raises and GetSessionParameters returns at once on a closed connection.
        SetStatementCacheSize();
        SetFailoverCallback();
        for (Integer k = 0; k < 5; ++k)
            if (FNlsParams[k].IsUserDefined) SetSessionParameter(k);
        // Runs after the user's own NLS values have been sent. The values read here fill just the
        // entries the user left open.
        if (!FCharset.empty() || FQueryCharLength) GetSessionParameters();
        SetOptimizerMode();
        // Covers the clients for which ConnectDefault did not put the identifier on the session
        // handle before the logon.
        if (!FClientIdentifier.empty() && (OCIVersion < 9000 || IsDirectMode())) SetClientIdentifier();
        if (!FSchema.empty()) SetCurrentSchema(FSchema);
    } catch (...) {
        // A session whose settings failed is closed again: it is not the session asked for.
        try {
            Disconnect();
        } catch (...) {
        }
        throw;
    }
    TCRConnection::Connect(ConnectString);
}

// Takes this session out of the count once, however often it is called: the failure path of
// Connect and Disconnect both come here.
void TOCIConnection::Uncount() {
    std::lock_guard guard(ConnectionLock());
    if (!FCounted) return;
    FCounted = false;
    --ActiveConnectionCount;
}

// Logs on with the OCI 7 call into two zeroed areas, the logon area and the host area. Both must
// stay in place while the session lives and are dropped again if the logon fails.
void TOCIConnection::ConnectOCI7() {
    NewOwnLDA();
    HDA = std::make_unique<Byte[]>(HDASize);
    std::memset(HDA.get(), 0, HDASize);
    try {
        AnsiString user = Ansi(FUsername), password = Ansi(FPassword), server = Ansi(FServer);
        // A length of -1 tells the library that the text ends with a null character. The converted
        // strings are locals that live until the call is over.
        Check(olog(LDA, HDA.get(), reinterpret_cast<OraText*>(user.data()), -1,
                   reinterpret_cast<OraText*>(password.data()), -1, reinterpret_cast<OraText*>(server.data()), -1,
                   0));
        if (FThreadSafety && !GetOCI7Threaded()) SetOCI7Threaded(true);
    } catch (...) {
        DropLDA();
        HDA.reset();
        throw;
    }
}

// Sets the environment and error handle for a logon. The shared error handle is put in first so
// that Check has somewhere to read from if allocating the session's own handle fails. The own
// handle is allocated once and reused on a later call.
void TOCIConnection::TakeGlobalEnvironment() {
    hOCIEnv = GlobalOCIEnv;
    hOCIError = GlobalOCIError;
    // Each session reads its errors from its own handle: connections failing on several
    // threads at once must each get their own code and text.
    if (!hOwnOCIError) {
        void* own = nullptr;
        Check(OCIHandleAlloc(hOCIEnv, &own, OCI_HTYPE_ERROR, 0, nullptr));
        hOwnOCIError = static_cast<pOCIError>(own);
    }
    hOCIError = hOwnOCIError;
    FUnicodeEnv = IsUnicodeEnv(hOCIEnv, hOCIError);
    // A Unicode environment passes its texts as wide characters, so a connection that was told not
    // to use Unicode is refused.
    if (FUnicodeEnv && !FUseUnicode) RaiseMessage(u"UseUnicode option must be set to True for Unicode OCI environment");
}

// Attaches to the server and starts a session of its own. A proxied session attaches nothing: it
// uses the server and the session of FProxyConnection, which must be connected already and must
// stay connected as long as this one.
void TOCIConnection::ConnectDefault() {
    TakeGlobalEnvironment();
    AllocHandle(&hSvcCtx, OCI_HTYPE_SVCCTX);
    if (!FProxyConnection) AllocHandle(&hServer, OCI_HTYPE_SERVER);
    AllocHandle(&hSession, OCI_HTYPE_SESSION);
    // Tells the failure paths whether there is an attachment to undo. It must be undone before the
    // server handle is freed.
    bool attached = false;
    try {
        // The direct client's session handle has no such attribute: it gets the identifier from
        // the server's package once connected.
        if (OCIVersion >= 9000 && !FClientIdentifier.empty() && !IsDirectMode())
            SetTextAttr(hSession, OCI_HTYPE_SESSION, FClientIdentifier, OCI_ATTR_CLIENT_IDENTIFIER);
        if (!FProxyConnection) {
            TOCIText server(FServer, FUnicodeEnv);
            Check(OCIServerAttach(hServer, hOCIError, server.Data(), server.Length(), 0));
            attached = true;
            if (CanUseOCI7()) SetTextAttr(hServer, OCI_HTYPE_SERVER, FInternalName, OCI_ATTR_INTERNAL_NAME);
        }
        pOCIServer server = FProxyConnection ? FProxyConnection->hServer : hServer;
        SetAttr(hSvcCtx, OCI_HTYPE_SVCCTX, server, 0, OCI_ATTR_SERVER);
        // External credentials are the fallback: with an empty user name and no proxy, neither
        // name nor password is set and the operating system's identity counts.
        ub4 credentials = OCI_CRED_EXT;
        if (FProxyConnection) {
            SetTextAttr(hSession, OCI_HTYPE_SESSION, FUsername, OCI_ATTR_USERNAME);
            if (!FPassword.empty()) SetTextAttr(hSession, OCI_HTYPE_SESSION, FPassword, OCI_ATTR_PASSWORD);
            SetAttr(hSession, OCI_HTYPE_SESSION, FProxyConnection->hSession, 0, OCI_ATTR_PROXY_CREDENTIALS);
            credentials = OCI_CRED_PROXY;
        } else if (!FUsername.empty()) {
            SetTextAttr(hSession, OCI_HTYPE_SESSION, FUsername, OCI_ATTR_USERNAME);
            SetTextAttr(hSession, OCI_HTYPE_SESSION, FPassword, OCI_ATTR_PASSWORD);
            credentials = OCI_CRED_RDBMS;
        }
        ub4 mode = 0;
        switch (FConnectMode) {
            case cmSysOper: mode = OCI_SYSOPER; break;
            case cmSysDBA: mode = OCI_SYSDBA; break;
            case cmSysASM: mode = OCI_SYSASM; break;
            default: break;
        }
        // The mode flag must be part of the logon itself; SetStatementCacheSize then sets the size
        // under the same conditions.
        if (FStatementCache && !IsDirectMode() && OCIVersion > 9200) mode |= OCI_STMT_CACHE;
        // These attributes have to be on the service context before the session begins. A time-out
        // of 15 is passed as 15000. UseUnicode takes precedence, so a character set name is handed
        // over only without it.
        if (IsDirectMode()) {
            // The direct client takes its connect time-out in milliseconds.
            SetIntAttr(hSvcCtx, OCI_HTYPE_SVCCTX, FConnectionTimeout * 1000, OCI_ATTR_CONNECT_TIMEOUT);
            if (FUseUnicode)
                SetIntAttr(hSvcCtx, OCI_HTYPE_SVCCTX, 1000, OCI_ATTR_CHARSET_ID);
            else if (!FCharset.empty())
                SetTextAttr(hSvcCtx, OCI_HTYPE_SVCCTX, FCharset, OCI_ATTR_CHARSET);
        }
        Check(OCISessionBegin(hSvcCtx, hOCIError, hSession, credentials, mode));
        SetAttr(hSvcCtx, OCI_HTYPE_SVCCTX, hSession, 0, OCI_ATTR_SESSION);
        // The version can be asked for now that the session is attached to the service context.
        // For a server below version 8000 commands change to the OCI 7 calls, while the connection
        // itself stays with OCI 8.
        if (CanUseOCI7() && GetOracleVersion() < 8000) FOCICallStyleCommand = OCI73;
    } catch (EFailOver&) {
        // The failover logic has reconnected already.
        if (attached) OCIServerDetach(hServer, hOCIError, 0);
        return;
    } catch (...) {
        if (attached) OCIServerDetach(hServer, hOCIError, 0);
        FreeSessionHandles(true);
        throw;
    }
}

// Takes a session from an existing pool whose name arrives as the connect string. The name is kept
// in FOCIPoolName, and the library fills in hSvcCtx. User and password travel in an authentication
// handle, which is freed here if no session is given.
void TOCIConnection::ConnectOCIPool(const String& PoolName) {
    CheckOCI80();
    FOCIPoolName = PoolName;
    TakeGlobalEnvironment();
    AllocHandle(&hOCIAuthInfo, OCI_HTYPE_AUTHINFO);
    try {
        SetTextAttr(hOCIAuthInfo, OCI_HTYPE_AUTHINFO, FUsername, OCI_ATTR_USERNAME);
        SetTextAttr(hOCIAuthInfo, OCI_HTYPE_AUTHINFO, FPassword, OCI_ATTR_PASSWORD);
        TOCIText pool(FOCIPoolName, FUnicodeEnv);
        OraText* retTag = nullptr;
        ub4 retTagLength = 0;
        boolean found = 0;
        ub4 mode = 1;
        // Statement caching adds bit 4 to the mode: 1 becomes 5.
        if (FStatementCache && !IsDirectMode() && OCIVersion > 9200) mode = 5;
        Check(OCISessionGet(hOCIEnv, hOCIError, &hSvcCtx, hOCIAuthInfo, pool.Data(), ub4(pool.Length()), nullptr, 0,
                            &retTag, &retTagLength, &found, mode));
    } catch (...) {
        OCIHandleFree(hOCIAuthInfo, OCI_HTYPE_AUTHINFO);
        hOCIAuthInfo = nullptr;
        throw;
    }
}

// Brings the session into a distributed transaction. Read-only transactions and isolation levels
// other than read committed are refused before anything is loaded, and enlisting twice fails the
// assertion. What ends up in hMTSSvcCtx marks the connection as enlisted until UnEnlist.
void TOCIConnection::Enlist(TMTSTransaction* Transaction) {
    Variant value;
    Transaction->GetProp(prTransactionReadOnly, value);
    if (value.AsBoolean()) RaiseMessage(u"Readonly transactions are not supported with MTS");
    Transaction->GetProp(prIsolationLevel, value);
    if (value.AsInteger() != Integer(ilReadCommitted))
        RaiseMessage(u"Transaction isolation level is not supported with MTS");
    LoadOraMTS();
    Assert(hMTSSvcCtx == nullptr, u"Connection is already enlisted");
    void* native = Transaction->MTSTransaction();
    // A session from the MTS pool enlists with its own service context. Any other session gets a
    // separate enlistment context, which has to be released on its own; UnEnlist makes the same
    // distinction.
    if (FConnectionType == ctMTSPooled) {
        CheckMTS(OraMTSSvcEnlist(hSvcCtx, hOCIError, native, 0));
        hMTSSvcCtx = hSvcCtx;
        return;
    }
    AnsiString user = Ansi(FUsername), password = Ansi(FPassword), server = Ansi(FServer);
    void* context = nullptr;
    CheckMTS(OraMTSEnlCtxGet(reinterpret_cast<OraText*>(user.data()), reinterpret_cast<OraText*>(password.data()),
                             reinterpret_cast<OraText*>(server.data()), hSvcCtx, hOCIError, 0, &context));
    const ub4 joined = OraMTSJoinTxn(context, native);
    if (joined != 0) {
        // Not joined: the context is given back rather than kept as an enlistment.
        OraMTSEnlCtxRel(context);
        CheckMTS(joined);
    }
    hMTSSvcCtx = static_cast<pOCISvcCtx>(context);
}

// Leaves the transaction by joining none, that is, with a null transaction. It does nothing when
// the connection is not enlisted, so it may be called again.
void TOCIConnection::UnEnlist(TMTSTransaction*) {
    if (!hMTSSvcCtx) return;
    void* context = hMTSSvcCtx;
    // Cleared first: a failure to leave must not leave the connection claiming the context.
    hMTSSvcCtx = nullptr;
    if (FConnectionType == ctMTSPooled) {
        CheckMTS(OraMTSSvcEnlist(static_cast<pOCISvcCtx>(context), hOCIError, nullptr, 0));
        return;
    }
    // Both calls are made before either result is checked, so a failure to leave does not keep the
    // context from being released. The failure to leave is reported first.
    const ub4 left = OraMTSJoinTxn(context, nullptr);
    const ub4 released = OraMTSEnlCtxRel(context);
    CheckMTS(left);
    CheckMTS(released);
}

// The pool supplies both the service context and its environment, so TakeGlobalEnvironment is not
// used. Errors are read through the shared handle, and hOwnOCIError stays empty.
void TOCIConnection::ConnectMTSPool() {
    LoadOraMTS();
    AnsiString user = Ansi(FUsername), password = Ansi(FPassword), server = Ansi(FServer);
    CheckMTS(OraMTSSvcGet(reinterpret_cast<OraText*>(user.data()), reinterpret_cast<OraText*>(password.data()),
                          reinterpret_cast<OraText*>(server.data()), &hSvcCtx, &hOCIEnv, 1));
    hOCIError = GlobalOCIError;
    FUnicodeEnv = IsUnicodeEnv(hOCIEnv, hOCIError);
    if (FUnicodeEnv && !FUseUnicode) RaiseMessage(u"UseUnicode option must be set to True for Unicode OCI environment");
}

// Does nothing unless caching is on and the client is newer than 9200 and neither direct nor OCI
// 7, the same test that requested the cache at logon. It is called on connecting and when the size
// changes on an open connection.
void TOCIConnection::SetStatementCacheSize() {
    if (!FStatementCache || IsDirectMode() || FOCICallStyle != OCI80 || OCIVersion <= 9200) return;
    SetIntAttr(hSvcCtx, OCI_HTYPE_SVCCTX, FStatementCacheSize, OCI_ATTR_STMTCACHESIZE);
}

// Registers OCIFailoverCallback on the server handle, so it is limited to connections that have
// attached a server themselves.
void TOCIConnection::SetFailoverCallback() {
    if (FProxyConnection || IsDirectMode() || FOCICallStyle != OCI80 || FConnectionType != ctDefault) return;
    if (GetOracleVersion() < 8000) return;
    // The library reads two pointers in this order: the function, then the context it passes back.
    // The context is this connection, which must therefore outlive the attachment.
    struct {
        void* callback;
        void* context;
    } failover{reinterpret_cast<void*>(&TOCIConnection::OCIFailoverCallback), this};
    SetAttr(hServer, OCI_HTYPE_SERVER, &failover, 0, OCI_ATTR_FOCBK);
}

// Called by the client library in the course of a failover. Retry starts as false, so without a
// handler, or with one that leaves it alone, the answer is 0.
sb4 TOCIConnection::OCIFailoverCallback(void*, void*, void* Context, ub4 FailoverType, ub4 FailoverEvent) {
    auto* connection = static_cast<TOCIConnection*>(Context);
    if (!connection) return 0;
    try {
        // Settings made with ALTER SESSION belong to one session, so at this event the user's NLS
        // values are sent again.
        if (FailoverEvent == 1)
            for (Integer k = 0; k < 5; ++k)
                if (connection->FNlsParams[k].IsUserDefined) connection->SetSessionParameter(k);
        bool retry = false;
        if (connection->FOnFailover) connection->FOnFailover(FailoverEvent, FailoverType, retry);
        return retry ? OCI_FO_RETRY : 0;
    } catch (...) {
        // The client library cannot take an exception: the failover goes on without the step.
        return 0;
    }
}

// --- Disconnect -------------------------------------------------------------------------------

void TOCIConnection::FreeSessionHandles(bool FreeServiceContext) {
    if (hOCIAuthInfo) OCIHandleFree(hOCIAuthInfo, OCI_HTYPE_AUTHINFO);
    if (hSession) OCIHandleFree(hSession, OCI_HTYPE_SESSION);
    if (hServer) OCIHandleFree(hServer, OCI_HTYPE_SERVER);
    // A service context adopted from outside is not freed, but its pointer is cleared below like
    // the others.
    if (hSvcCtx && FreeServiceContext) OCIHandleFree(hSvcCtx, OCI_HTYPE_SVCCTX);
    // The session's own error handle is freed last of the handles. The shared one is never freed
    // here, hOCIError is merely reset.
    if (hOwnOCIError) OCIHandleFree(hOwnOCIError, OCI_HTYPE_ERROR);
    hOCIAuthInfo = hSession = hServer = hSvcCtx = nullptr;
    hOwnOCIError = nullptr;
    hOCIError = nullptr;
}

// Forgets what was learnt from the server, since the next logon may reach another one. Values the
// user set stay, so that Connect can send them again.
void TOCIConnection::ClearCaches() {
    FOracleVersionSt.clear();
    FOracleVersionFull.clear();
    FOracleVersion = 0;
    FCachedSchema.clear();
    FMaxStringSize = 0;
    FCharsetId = 0;
    // A length set by the user is kept; one that was queried must be queried anew.
    if (FQueryCharLength) FCharLength = 0;
    for (auto& p : FNlsParams)
        if (!p.IsUserDefined) p.Value.clear();
}

// Ends the session in a fixed order: running calls finish, the connection is marked closed, the
// logoff is sent, and then the handles go. On a connection that is not open it returns after
// waiting for the calls, so it can be called freely.
void TOCIConnection::Disconnect() {
    // No session handle may go while a worker's call still uses it.
    EndCallsInside();
    {
        // A break under way on another thread ends before the handles go.
        std::lock_guard guard(FBreakLock);
        if (!FConnected) return;
        FConnected = false;
        // The logoff ends the session's transaction and its savepoints.
        NoteTransactionEnd();
        // Closed for every other use, the session still takes a stop: the logoff waits on the
        // server, and the user must be able to end that wait as any other.
        FLoggingOff = true;
    }
    // A failed logoff is held back until the handles are freed, the caches cleared and the session
    // uncounted, and is rethrown as the last step. The connection is closed in either case.
    std::exception_ptr failure;
    try {
        EndSession();
    } catch (...) {
        failure = std::current_exception();
    }
    {
        // A break that found the logoff under way ends before the handles go; a later one
        // finds the session closed.
        std::lock_guard guard(FBreakLock);
        FLoggingOff = false;
    }
    if (FOCICallStyle == OCI73)
        HDA.reset();
    else
        FreeSessionHandles(FNativeConnection);
    // An adopted logon area keeps its address in LDA here; SetLDA drops it when another area is
    // set.
    if (FNativeConnection) DropLDA();
    // Reset after its last use above: the next Connect makes a session of its own, which must be
    // logged off again.
    FNativeConnection = true;
    ClearCaches();
    Uncount();
    if (failure) std::rethrow_exception(failure);
}

// Tells the server that the session ends, without freeing the connection's handles. Disconnect
// calls it without holding FBreakLock, so that a break can still reach a logoff that hangs.
void TOCIConnection::EndSession() {
    if (FCommand) {
        try {
            FCommand->Finish();
        } catch (...) {
            // The statement goes with the session; a lost session cannot release it cleanly.
        }
    }
    // Comes before the logoff because closing the statement needs the session. It also makes
    // key-list statements that are in use at this moment unfit to be kept.
    DropKeyListQuery();
    if (FOCICallStyle == OCI73) {
        if (FNativeConnection) Check(ologof(LDA));
        return;
    }
    // The session's named types: kept for the next session in disconnected mode, else dropped.
    // A session shared from another connection keeps them: they are its owner's, whose values
    // and workers go on using them.
    if (TObjectTypes* types = TObjectTypes::Instance(); types && FNativeConnection)
        types->ClearTypes(hSvcCtx, FDisconnectedMode);
    // A service context given back to a pool serves its next user at once: a break must not
    // reach it from here on.
    const auto closeToBreaks = [this] {
        std::lock_guard guard(FBreakLock);
        FLoggingOff = false;
    };
    // A pooled session is given back and stays logged on for its next user. A default session is
    // ended and its server detached, unless it was adopted, in which case it goes on for its
    // owner.
    switch (FConnectionType) {
        case ctOCIPooled:
            closeToBreaks();
            Check(OCISessionRelease(hSvcCtx, hOCIError, nullptr, 0, 0));
            break;
        case ctMTSPooled:
            closeToBreaks();
            CheckMTS(OraMTSSvcRel(hSvcCtx));
            break;
        case ctDefault:
            if (FNativeConnection) {
                Check(OCISessionEnd(hSvcCtx, hOCIError, hSession, 0));
                // A proxied session runs on its proxy's server, which stays attached.
                if (hServer) Check(OCIServerDetach(hServer, hOCIError, 0));
            }
            break;
    }
}

// --- Session settings -------------------------------------------------------------------------

TOCICommand* TOCIConnection::CreateCommand() {
    auto* command = new TOCICommand();
    command->SetConnection(this);
    return command;
}

// One command, made on first use, serves all internal statements. SetSQL replaces its text and
// parameters, so a caller must ask anything that may itself use the command, such as
// GetOracleVersion, before setting its own SQL. Automatic commit is off so that these statements
// do not commit the user's work.
TOCICommand* TOCIConnection::GetCommand() {
    if (!FCommand) {
        FCommand.reset(CreateCommand());
        FCommand->SetProp(prAutoCommit, false);
    }
    return FCommand.get();
}

void TOCIConnection::ExecSQL(const String& SQL) {
    TOCICommand* command = GetCommand();
    command->SetSQL(SQL);
    command->Execute(1);
}

// Keeps a value for every later session and sends it at once if one is open. An empty value marks
// the entry as no longer the user's; nothing is sent, and GetProp reads the server's value when
// asked.
void TOCIConnection::SetNlsParam(Integer Index, const String& Value) {
    TNlsSessionParam& p = FNlsParams[Index];
    if (Value == p.Value) return;
    p.Value = Value;
    p.IsUserDefined = !Value.empty();
    if (p.IsUserDefined && FConnected) SetSessionParameter(Index);
}

// ALTER SESSION takes no bind variables, so the value goes into the text with its quotes doubled.
void TOCIConnection::SetSessionParameter(Integer Index) {
    const TNlsSessionParam& p = FNlsParams[Index];
    ExecSQL(u"ALTER SESSION SET " + p.Name + u"='" + OraSQLLiteral(p.Value) + u"'");
}

// Reads the bytes per character, the NLS settings and, when a character set is named, its id, all
// in one PL/SQL block and so in one execution. Without a connection it returns at once, which lets
// properties be set before connecting.
void TOCIConnection::GetSessionParameters() {
    if (!FConnected || OCILiteServer) return;
    FCharsetId = 0;
    // Asked before the shared command gets its text, since finding the version may run a statement
    // on that same command.
    const bool modern = GetOracleVersion() >= 8000;
    const bool withCharset = !FCharset.empty() && modern;
    String sql =
        u"declare  cursor NlsParamsCursor is    SELECT * FROM nls_session_parameters;begin  SELECT "
        u"Nvl(Lengthb(Chr(65536)), Nvl(Lengthb(Chr(256)), 1))    INTO :CharLength FROM dual;  for NlsRecord in "
        u"NlsParamsCursor loop    if NlsRecord.parameter = 'NLS_DATE_LANGUAGE' then      :NlsDateLanguage := "
        u"NlsRecord.value;    elsif NlsRecord.parameter = 'NLS_DATE_FORMAT' then      :NlsDateFormat := "
        u"NlsRecord.value;    elsif NlsRecord.parameter = 'NLS_NUMERIC_CHARACTERS' then      "
        u":NlsNumericCharacters := NlsRecord.value;";
    if (modern)
        sql += u"    elsif NlsRecord.parameter = 'NLS_TIMESTAMP_FORMAT' then      :NlsTimeStampFormat := "
               u"NlsRecord.value;    elsif NlsRecord.parameter = 'NLS_TIMESTAMP_TZ_FORMAT' then      "
               u":NlsTimeStampTZFormat := NlsRecord.value;";
    sql += u"    end if;  end loop;";
    if (withCharset) sql += u"  SELECT NLS_CHARSET_ID(:Charset) INTO :CharsetId FROM dual;";
    sql += u"end;";
    TOCICommand* command = GetCommand();
    command->SetSQL(sql);
    // All parameters start as null output strings of 40 characters; the numeric ones and the input
    // character set are corrected afterwards. Starting as null lets the code below recognise
    // values the block never delivered.
    for (Integer k = 0; k < command->GetParamCount(); ++k) {
        TOraParamDesc* p = command->GetParam(k);
        p->SetParamType(pdOutput);
        p->SetDataType(dcAnsiString);
        p->SetSize(40);
        p->SetNull(true);
    }
    command->FindParam(u"CharLength")->SetDataType(dcInt32);
    if (withCharset) {
        command->FindParam(u"CharsetId")->SetDataType(dcInt32);
        TOraParamDesc* charset = command->FindParam(u"Charset");
        charset->SetParamType(pdInput);
        charset->SetValue(FCharset);
    }
    try {
        command->Execute(1);
    } catch (EOraError&) {
        // A server without the view or the function leaves the defaults.
    }
    if (FQueryCharLength) {
        TOraParamDesc* length = command->FindParam(u"CharLength");
        // One byte per character is assumed when the server gave no answer.
        FCharLength = Word(length->GetNull() ? 1 : length->GetItemAsInteger(1));
    }
    const Char* names[5] = {u"NlsDateLanguage", u"NlsDateFormat", u"NlsNumericCharacters", u"NlsTimeStampFormat",
                            u"NlsTimeStampTZFormat"};
    // Must match the text built above: for an old server the block has no timestamp parameters, so
    // their names must not be looked up.
    for (Integer k = 0; k < (modern ? 5 : 3); ++k)
        if (!FNlsParams[k].IsUserDefined) FNlsParams[k].Value = command->FindParam(names[k])->GetItemAsWideString(1);
    if (withCharset) {
        TOraParamDesc* id = command->FindParam(u"CharsetId");
        // The lookup gives null for a name the server does not know. The exception makes SetProp
        // put the former character set back.
        if (id->GetNull()) RaiseMessage(u"Cannot find charset " + FCharset);
        FCharsetId = Word(id->GetItemAsInteger(1));
    }
}

void TOCIConnection::SetOptimizerMode() {
    if (FOptimizerMode == omDefault || !FConnected) return;
    TOptimizerMode mode = FOptimizerMode;
    // Servers before version 9000 are not sent the modes with a row count: FIRST_ROWS_100 goes out
    // as plain FIRST_ROWS. FOptimizerMode keeps the user's choice for the next server.
    if (GetOracleVersion() < 9000 && mode >= omFirstRows1000 && mode <= omFirstRows1) mode = omFirstRows;
    ExecSQL(String(u"ALTER SESSION SET OPTIMIZER_MODE = ") + OptimizerModeNames[mode]);
}

// Sets the identifier through the server's DBMS_SESSION package. A leading colon is refused even
// when blanks precede it, and servers before version 9000 are left alone.
void TOCIConnection::SetClientIdentifier() {
    const String trimmed = TrimLeft(FClientIdentifier);
    if (!trimmed.empty() && trimmed[0] == u':')
        RaiseMessage(u"The first character of the ClientIdentifier should not be ':'");
    if (GetOracleVersion() < 9000) return;
    TOCICommand* command = GetCommand();
    command->SetSQL(u"BEGIN DBMS_SESSION.SET_IDENTIFIER(:a); END;");
    TOraParamDesc* a = command->FindParam(u"a");
    a->SetParamType(pdInput);
    a->SetDataType(dcAnsiString);
    a->SetSize(Integer(FClientIdentifier.size()));
    a->SetValue(FClientIdentifier);
    try {
        command->Execute(1);
    } catch (EOraError& e) {
        // Error 6550 is a PL/SQL compilation error, here typically a missing right to the package,
        // so the message gains the grant that would help. Other errors pass unchanged.
        if (e.ErrorCode() != 6550) throw;
        throw EOraError(6550, u"Please execute GRANT EXECUTE ON DBMS_SESSION TO " + FUsername + u" as SYS\r\r" +
                                  e.Message());
    }
}

// --- Schemas ----------------------------------------------------------------------------------

void TOCIConnection::SetCurrentSchema(String SchemaName) {
    if (OCILiteServer) RaiseMessage(u"Schema feature is not supported with Oracle Lite servers");
    if (!FConnected) RaiseMessage(u"Operation is not allowed when the connection is closed");
    // An empty name means going back to the user's default schema. The parameter is a copy, so it
    // may be replaced even when the caller passed FSchema.
    if (SchemaName.empty()) SchemaName = GetDefaultSchema();
    try {
        ExecSQL(u"ALTER SESSION SET CURRENT_SCHEMA = " + OraSQLIdentifier(SchemaName));
    } catch (EOraError& e) {
        if (e.ErrorCode() != 1435) throw;
        throw EOraError(1435, dynamic_cast<TComponent*>(FComponent), u"Schema does not exist\n");
    }
    // Reached only when the server accepted the schema. The cached form belongs to the old name
    // and is worked out again on demand.
    FSchema = SchemaName;
    FCachedSchema.clear();
}

namespace {

// The sort order is part of the contract with ReadKeyListRows, which takes adjoining rows of one
// constraint as one key and keeps the columns in the order they come. Primary and unique keys are
// selected alike.
const char16_t* const KeyListSQL =
    u"SELECT\r\n  Column_Name Col, Con.Constraint_Name Con\r\nFROM\r\n  All_Constraints Con, All_Cons_Columns Col\r\n"
    u"WHERE\r\n  Con.Owner = :Owner and\r\n  Col.Owner = :Owner and\r\n  Con.Table_Name = :Name and\r\n"
    u"  Col.Table_Name = :Name and\r\n  Con.Constraint_Type in ('P', 'U') and\r\n"
    u"  Con.Constraint_Name = Col.Constraint_Name\r\nORDER BY\r\n  Con.Constraint_Name,Col.Position";

void SetKeyListName(TOraParamDesc* Param, const String& Value) {
    Param->SetParamType(pdInput);
    Param->SetDataType(dcAnsiString);
    // An empty name still gets a size of 1, so the bound buffer never has length 0.
    Param->SetSize(std::max<Integer>(1, Integer(Value.size())));
    Param->SetValue(Variant(Value));
}

// Frees a key-list statement; its release fails quietly, as a lost session cannot release it.
void FreeKeyListQuery(std::unique_ptr<TOCIRecordSet, TFreeDeleter> Query) {
    if (!Query) return;
    try {
        Query->Close();
        Query->UnPrepare();
    } catch (...) {
        // The statement goes with the session either way.
    }
}

// The open key-list statement's rows: each constraint's columns joined with ";".
std::vector<String> ReadKeyListRows(TOCIRecordSet* Query) {
    void* row = nullptr;
    // One record buffer is reused for all rows and is freed on every way out, an exception
    // included.
    Query->AllocRecBuf(row);
    auto freeRow = Finally([&] { Query->FreeRecBuf(row); });
    std::vector<String> keys;
    String entry, constraint;
    auto flush = [&] {
        if (!entry.empty()) keys.push_back(entry);
        entry.clear();
    };
    Query->SetToBegin();
    for (Query->GetNextRecord(row); !Query->Eof(); Query->GetNextRecord(row)) {
        Variant column, con;
        Query->GetFieldAsVariant(1, row, column);
        Query->GetFieldAsVariant(2, row, con);
        if (VarIsNull(column) || VarIsNull(con)) continue;
        // A new constraint name closes the entry before it. The rows (ID, PK_A), (X, UQ_B), (Y,
        // UQ_B) give "ID" and "X;Y". The first row flushes an empty entry, which adds nothing.
        if (VarToStr(con) != constraint) {
            flush();
            constraint = VarToStr(con);
        }
        entry += (entry.empty() ? String() : String(u";")) + VarToStr(column);
    }
    // The last constraint has no following row to close it.
    flush();
    return keys;
}

std::vector<String> KeyListRows(TOCIRecordSet* Query, const String& Owner, const String& Name,
                                TCRTransaction* Transaction) {
    // A kept statement may come back for another table, so it is closed before its transaction and
    // parameters change. It is prepared once and then just opened again with new values.
    Query->Close();
    Query->SetTransaction(Transaction);
    SetKeyListName(Query->OraCommand()->FindParam(u"Owner"), Owner);
    SetKeyListName(Query->OraCommand()->FindParam(u"Name"), Name);
    if (!Query->Prepared()) Query->Prepare();
    Query->Open();
    // Closing frees the cursor on the server, which may fail.
    return ThenClosing([Query] { return ReadKeyListRows(Query); }, [Query] { Query->Close(); });
}

}  // namespace

// Hands the kept statement to one caller, leaving the slot empty, so two threads never work on the
// same one; a second caller gets a new statement. Session receives the number under which the
// statement was taken, which GiveBackKeyListQuery needs.
TOCIConnection::TKeyListQueryPtr TOCIConnection::TakeKeyListQuery(Cardinal& Session) {
    {
        std::lock_guard guard(FKeyListLock);
        Session = FKeyListSession;
        if (FKeyListQuery) return std::move(FKeyListQuery);
    }
    TKeyListQueryPtr query(new TOCIRecordSet());
    query->SetConnection(this);
    query->SetSQL(KeyListSQL);
    return query;
}

void TOCIConnection::GiveBackKeyListQuery(TKeyListQueryPtr Query, Cardinal Session) {
    {
        std::lock_guard guard(FKeyListLock);
        // The statement is kept only if the session has not ended in the meantime and no other
        // thread has filled the slot. Otherwise it is freed, outside the lock, because closing may
        // have to wait for the server.
        if (Session == FKeyListSession && !FKeyListQuery) {
            FKeyListQuery = std::move(Query);
            return;
        }
    }
    FreeKeyListQuery(std::move(Query));
}

void TOCIConnection::DropKeyListQuery() {
    TKeyListQueryPtr kept;
    {
        std::lock_guard guard(FKeyListLock);
        // Raising the number marks the statements still out with callers as belonging to an ended
        // session: when they come back, their number no longer matches and they are freed.
        ++FKeyListSession;
        kept = std::move(FKeyListQuery);
    }
    FreeKeyListQuery(std::move(kept));
}

// Returns one entry per primary or unique key, its columns joined with ";". The statement is
// borrowed for the lookup and given back after success.
std::vector<String> TOCIConnection::ReadKeyLists(const String& Owner, const String& Name,
                                                 TCRTransaction* Transaction) {
    Cardinal session = 0;
    TKeyListQueryPtr query = TakeKeyListQuery(session);
    std::vector<String> keys;
    try {
        keys = KeyListRows(query.get(), Owner, Name, Transaction);
    } catch (...) {
        // A failed lookup's statement is not kept: its error may have ended the session.
        FreeKeyListQuery(std::move(query));
        throw;
    }
    GiveBackKeyListQuery(std::move(query), session);
    return keys;
}

String TOCIConnection::GetCurrentSchema() {
    if (!FConnected) RaiseMessage(u"Operation is not allowed when the connection is closed");
    // Older servers and Oracle Lite are not asked; the schema set by the user or the default one
    // is the answer. The version test also has to come before GetCommand, whose command it may
    // use.
    if (GetOracleVersion() < 8100 || OCILiteServer) return FSchema.empty() ? GetDefaultSchema() : FSchema;
    TOCICommand* command = GetCommand();
    command->SetSQL(u"begin  :Result := SYS_CONTEXT ('USERENV', 'CURRENT_SCHEMA');end;");
    TOraParamDesc* result = command->FindParam(u"Result");
    result->SetParamType(pdOutput);
    result->SetDataType(dcAnsiString);
    result->SetSize(50);
    result->SetNull(true);
    command->Execute(1);
    return result->GetItemAsWideString(1);
}

String TOCIConnection::GetDefaultSchema() {
    return FConnectMode == cmSysOper || FConnectMode == cmSysDBA ? String(u"SYS") : FUsername;
}

// Gives the schema in the form in which the server stores names: scott becomes SCOTT, while a
// quoted name keeps its case through NormalizeName. The result is kept until the schema changes or
// the connection closes.
String TOCIConnection::GetCachedSchema() {
    if (FCachedSchema.empty()) {
        if (!FSchema.empty()) {
            TSQLInfo info;
            FCachedSchema = info.NormalizeName(FSchema, false, true);
            if (!IsQuoted(FSchema)) FCachedSchema = UpperCase(FSchema);
        } else {
            FCachedSchema = GetCurrentSchema();
        }
    }
    return FCachedSchema;
}

// --- Versions ---------------------------------------------------------------------------------

String TOCIConnection::GetServerVersionFull() {
    if (!FOracleVersionFull.empty()) return FOracleVersionFull;
    // There are three sources: the client's version text for Oracle Lite, the library's own call
    // for OCI 8, and a query for OCI 7 and the direct client. The query also fills
    // FOracleVersionSt, so GetServerVersion then has nothing to parse.
    if (OCILiteServer) {
        FOracleVersionFull = OCIVersionText + u" Lite";
    } else if (FOCICallStyle != OCI73 && !IsDirectMode()) {
        // The buffer is given in wide characters but its size is passed in bytes; the text is read
        // back according to the environment's encoding.
        Char buffer[256] = {};
        Check(OCIServerVersion(hSvcCtx, hOCIError, reinterpret_cast<OraText*>(buffer), sizeof buffer,
                               Byte(OCI_HTYPE_SVCCTX)));
        FOracleVersionFull = OCITextToString(buffer, FUnicodeEnv);
    } else {
        TOCICommand* command = GetCommand();
        command->SetSQL(
            u"begin SELECT Product, Version INTO :Product, :Version FROM SYS.PRODUCT_COMPONENT_VERSION WHERE "
            u"Upper(Product) LIKE '%ORACLE%'; end;");
        for (const Char* name : {u"Product", u"Version"}) {
            TOraParamDesc* p = command->FindParam(name);
            p->SetParamType(pdOutput);
            p->SetDataType(dcAnsiString);
            p->SetSize(100);
            p->SetNull(true);
        }
        try {
            command->Execute(1);
            FOracleVersionSt = command->FindParam(u"Version")->GetItemAsWideString(1);
            FOracleVersionFull = command->FindParam(u"Product")->GetItemAsWideString(1) + FOracleVersionSt;
        } catch (EOraError& e) {
            // When the block does not compile, the version stays empty instead of failing the
            // caller, and the next call asks again.
            if (e.ErrorCode() != 6550) throw;
        }
    }
    return FOracleVersionFull;
}

String TOCIConnection::GetServerVersion() {
    if (!FOracleVersionSt.empty()) return FOracleVersionSt;
    const String full = GetServerVersionFull();
    // Looked at a second time because the call above may have filled it from the query.
    if (!FOracleVersionSt.empty()) return FOracleVersionSt;
    // Cuts the version out of the banner: from the first dot back over the major number and on to
    // the next blank. "Release 8.1.7.0.0 - Production" gives 8.1.7.0.0. With no dot or no blank
    // after it the result is empty and is not cached.
    const std::size_t dot = full.find(u'.', 1);
    if (dot == String::npos) return {};
    std::size_t start = dot - 1;
    // Steps back over one more digit for a two-digit major number, so 10.2.0.1.0 does not turn
    // into 0.2.0.1.0.
    if (start > 0 && full[start - 1] >= u'0' && full[start - 1] <= u'9') --start;
    const std::size_t blank = full.find(u' ', dot);
    if (blank == String::npos) return {};
    FOracleVersionSt = full.substr(start, blank - start);
    return FOracleVersionSt;
}

// The number other methods compare against, such as 8000 or 9000. Zero stands for not yet known,
// and the first call may send a request to the server.
Word TOCIConnection::GetOracleVersion() {
    if (FOracleVersion == 0) FOracleVersion = VersionStrToWord(GetServerVersion());
    return FOracleVersion;
}

String TOCIConnection::GetClientVersion() { return OCIVersionText; }

Word TOCIConnection::GetMaxStringSize() {
    // Zero means not determined yet. A closed connection returns it without storing a guess, and
    // ClearCaches sets it back for the next server.
    if (FMaxStringSize != 0 || !FConnected) return FMaxStringSize;
    FMaxStringSize = 2000;
    if (FOCICallStyle == OCI73) return FMaxStringSize;
    if (CanUseOCI7()) {
        if ((GetOracleVersion() / 1000) % 10 != 7) FMaxStringSize = 4000;
    } else if (IsDirectMode()) {
        // Eight bytes hold the first seven characters of the banner and the end of the text. The
        // seventh is the digit in "Oracle7" or "Oracle8", and a 7 keeps the limit at 2000.
        char buffer[8] = {};
        Check(OCIServerVersion(hSvcCtx, hOCIError, reinterpret_cast<OraText*>(buffer), sizeof buffer,
                               Byte(OCI_HTYPE_SVCCTX)));
        if (buffer[6] != '7') FMaxStringSize = 4000;
    }
    return FMaxStringSize;
}

// --- Properties -------------------------------------------------------------------------------

bool TOCIConnection::SetProp(Integer Prop, const Variant& Value) {
    switch (Prop) {
        case prThreadSafety: FThreadSafety = Value.AsBoolean(); break;
        case prDateFormat: SetNlsParam(nlsDateFormat, Value.AsString()); break;
        case prConnectMode: FConnectMode = TConnectMode(Value.AsInteger()); break;
        case prCharLength: {
            const Word v = Word(Value.AsInteger());
            // Zero asks for the length to be queried from the server. Setting the present value
            // changes nothing, except when it was queried: a queried 3 that is then set to 3
            // becomes the user's fixed value.
            if (v == FCharLength && !(FQueryCharLength && v != 0)) break;
            FCharLength = v;
            FMaxStringSize = 0;
            FQueryCharLength = v == 0;
            if (v == 0) GetSessionParameters();
            break;
        }
        case prEnableIntegers: FEnableIntegers = Value.AsBoolean(); break;
        case prInternalName: FInternalName = Value.AsString(); break;
        case prCharset: {
            const String v = Value.AsString();
            if (v == FCharset) break;
            const String oldName = FCharset;
            const Word oldId = FCharsetId;
            FCharset = v;
            // The new name is in place while the server is asked for its id. If that fails, name
            // and id both go back, so they keep describing the same character set.
            try {
                GetSessionParameters();
            } catch (...) {
                FCharset = oldName;
                FCharsetId = oldId;
                throw;
            }
            break;
        }
        case prDateLanguage: SetNlsParam(nlsDateLanguage, Value.AsString()); break;
        case prTimeStampFormat: SetNlsParam(nlsTimeStampFormat, Value.AsString()); break;
        case prTimeStampTZFormat: SetNlsParam(nlsTimeStampTZFormat, Value.AsString()); break;
        case prNumericCharacters: SetNlsParam(nlsNumericCharacters, Value.AsString()); break;
        case prEnableNumbers: FEnableNumbers = Value.AsBoolean(); break;
        case prUseUnicode: FUseUnicode = Value.AsBoolean(); break;
        case prIntegerPrecision: FIntegerPrecision = Value.AsInteger(); break;
        case prFloatPrecision: FFloatPrecision = Value.AsInteger(); break;
        case prDisconnectMode: FDisconnectMode = Value.AsBoolean(); break;
        case prConnectionTimeout: FConnectionTimeout = Value.AsInteger(); break;
        case prStatementCache: FStatementCache = Value.AsBoolean(); break;
        case prStatementCacheSize:
            FStatementCacheSize = Value.AsInteger();
            if (FConnected) SetStatementCacheSize();
            break;
        case prHomeName: FHomeName = Value.AsString(); break;
        case prDirect:
            FDirect = Value.AsBoolean();
            // Direct mode works with the OCI 8 style alone. If the style changes, SetOCICallStyle
            // closes the connection.
            if (FDirect) SetOCICallStyle(OCI80);
            break;
        case prClientIdentifier: {
            const String v = Value.AsString();
            if (v == FClientIdentifier) break;
            FClientIdentifier = v;
            if (FConnected) SetClientIdentifier();
            break;
        }
        case prOptimizerMode: {
            const auto v = TOptimizerMode(Value.AsInteger());
            if (v == FOptimizerMode) break;
            FOptimizerMode = v;
            if (FConnected) SetOptimizerMode();
            break;
        }
        case prUseOCI7:
            if (FDirect) break;
            SetOCICallStyle(Value.AsBoolean() ? OCI73 : OCICallStyle);
            break;
        case prSchema: {
            const String v = Value.AsString();
            if (v == FSchema) break;
            FSchema = v;
            FCachedSchema.clear();
            if (FConnected) SetCurrentSchema(v);
            break;
        }
        case prEnableSQLTimeStamp: FEnableSQLTimeStamp = Value.AsBoolean(); break;
        case prIntervalAsString: FIntervalAsString = Value.AsBoolean(); break;
        case prSmallintPrecision: FSmallintPrecision = Value.AsInteger(); break;
        case prLargeintPrecision: FLargeIntPrecision = Value.AsInteger(); break;
        case prBCDPrecision: ParsePrecision(Value.AsString(), FBCDPrecision, FBCDScale); break;
        case prFmtBCDPrecision: ParsePrecision(Value.AsString(), FFmtBCDPrecision, FFmtBCDScale); break;
        case prEnableLargeint: FEnableLargeint = Value.AsBoolean(); break;
        case prUnicodeEnvironment: FUnicodeEnv = Value.AsBoolean(); break;
        case prEnableWideOraClob: FEnableWideOraClob = Value.AsBoolean(); break;
        default: return TCRConnection::SetProp(Prop, Value);
    }
    return true;
}

bool TOCIConnection::GetProp(Integer Prop, Variant& Value) {
    auto nls = [&](Integer index) {
        // Values are fetched on first demand. On a closed connection nothing is read and the
        // result is empty.
        if (FNlsParams[index].Value.empty()) GetSessionParameters();
        Value = FNlsParams[index].Value;
    };
    switch (Prop) {
        case prMaxStringSize: Value = Integer(GetMaxStringSize()); break;
        case prDateFormat: nls(nlsDateFormat); break;
        case prDateLanguage: nls(nlsDateLanguage); break;
        case prTimeStampFormat: nls(nlsTimeStampFormat); break;
        case prTimeStampTZFormat: nls(nlsTimeStampTZFormat); break;
        case prNumericCharacters: nls(nlsNumericCharacters); break;
        // While the length is being queried the property reads 0, as it was set, and not the
        // length that was found.
        case prCharLength: Value = Integer(FQueryCharLength ? 0 : FCharLength); break;
        case prCharset: Value = FCharset; break;
        case prUseUnicode: Value = FUseUnicode; break;
        default: return TCRConnection::GetProp(Prop, Value);
    }
    return true;
}

// --- Other operations -------------------------------------------------------------------------

void TOCIConnection::GetTableFields(const String& TableName, TStringList* Fields) {
    Fields->Clear();
    // Leaves the list empty where the describe calls are not to be used; an empty list therefore
    // does not prove that the object has no columns.
    if (FOCICallStyleCommand != OCI80 || !CanUseOCI7() || GetOracleVersion() == 8050) return;
    pOCIDescribe describe = nullptr;
    Check(OCIHandleAlloc(hOCIEnv, &describe, OCI_HTYPE_DESCRIBE, 0, nullptr));
    // The describe handle is reused for each hop and freed on every way out.
    auto free = Finally([&] { OCIHandleFree(describe, OCI_HTYPE_DESCRIBE); });
    Integer publicDescribe = 1;
    Check(OCIAttrSet2(describe, OCI_HTYPE_DESCRIBE, &publicDescribe, 0, 250, hOCIError));
    String name = TableName;
    bool followedLink = false;
    // Each round describes one name. An object that stands for another supplies the next name, and
    // the limit of 32 rounds ends a chain that runs in a circle, with the list left empty.
    for (Integer hop = 0; hop < 32; ++hop) {
        TOCIText text(name, FUnicodeEnv);
        if (OCIDescribeAny(hSvcCtx, hOCIError, text.Data(), ub4(text.Length()), 1, 0, 0, describe) != OCI_SUCCESS)
            return;
        void* param = nullptr;
        Check(OCIAttrGet1(describe, OCI_HTYPE_DESCRIBE, &param, nullptr, 124, hOCIError));
        ub4 kind = 0;
        Check(OCIAttrGet1(param, OCI_DTYPE_PARAM, &kind, nullptr, 123, hOCIError));
        auto text_attr = [&](void* handle, ub4 attribute) {
            void* value = nullptr;
            ub4 size = 0;
            Check(OCIAttrGet1(handle, OCI_DTYPE_PARAM, &value, &size, attribute, hOCIError));
            return OCITextToStringLen(value, Integer(size), FUnicodeEnv);
        };
        if (kind == 1 || kind == 2) {
            ub4 count = 0;
            Check(OCIAttrGet1(param, OCI_DTYPE_PARAM, &count, nullptr, 102, hOCIError));
            void* columns = nullptr;
            Check(OCIAttrGet1(param, OCI_DTYPE_PARAM, &columns, nullptr, 103, hOCIError));
            // Positions in the column list start at 1, so the last column is number count.
            for (ub4 k = 1; k <= count; ++k) {
                void* column = nullptr;
                Check(OCIParamGet(columns, OCI_DTYPE_PARAM, hOCIError, &column, k));
                Fields->Add(text_attr(column, 4));
            }
            return;
        }
        if (kind != 7) throw EOraError(4043, u"Object " + TableName + u" does not exist");
        String target = text_attr(param, 9) + u"." + text_attr(param, 4);
        const String link = text_attr(param, 111);
        if (!link.empty()) {
            // One database link is followed. A second one ends the search with an empty list.
            if (followedLink) return;
            followedLink = true;
            target += u"@" + link;
        }
        name = target;
    }
}

void TOCIConnection::BreakExec() {
    std::unique_lock guard(FBreakLock, std::defer_lock);
    // From the blocking hook of the thread whose call waits: a break under way on another
    // thread may be giving the connection up, which waits for this very call to leave its
    // socket, so waiting here for that break would never end. That break ends the call anyway.
    if (WSAIsBlocking()) {
        if (!guard.try_lock()) return;
    } else {
        guard.lock();
    }
    // A logoff under way can still be broken although FConnected is already false. Otherwise there
    // is no call to break, and the handles may be gone.
    if (!FConnected && !FLoggingOff) return;
    if (FOCICallStyle == OCI73) {
        const sword status = obreak(LDA);
        // The error's text is read from the session's handles, which stay while the lock is held.
        if (status != OCI_SUCCESS) OraError(FOCICallStyle, status, FComponent, false);
        return;
    }
    // The session's error handle belongs to the call being broken, whose thread reads its
    // error from it meanwhile: the break reports into a handle of its own, and its failure
    // goes to its caller alone (the session's last error stays the call's).
    TOCICallErrorHandle error;
    const sword status = OCIBreak(hSvcCtx, error);
    if (status == OCI_SUCCESS || status == OCI_SUCCESS_WITH_INFO) return;
    String message;
    const Integer code = GetOCIErrorText(status, FUnicodeEnv, message, error);
    throw EOraError(code, dynamic_cast<TComponent*>(FComponent), TrimRight(message));
}

void TOCIConnection::ChangePassword(const String& NewPassword) {
    EnsureOCIInitialized();
    if (FOCICallStyle == None) FOCICallStyle = OCICallStyle;
    CheckOCI80();
    // Without an open session a temporary one is put together: handles, server attachment and
    // service context. The password call then logs on with the old password, which allows an
    // expired password to be changed.
    const bool temporary = !FConnected;
    if (temporary) {
        TakeGlobalEnvironment();
        AllocHandle(&hSvcCtx, OCI_HTYPE_SVCCTX);
        AllocHandle(&hServer, OCI_HTYPE_SERVER);
        AllocHandle(&hSession, OCI_HTYPE_SESSION);
    }
    // The results of the logoff and the detach are ignored, so that an error from the change
    // itself is what the caller sees. An open session is left as it was.
    auto cleanup = Finally([&] {
        if (!temporary) return;
        OCISessionEnd(hSvcCtx, hOCIError, hSession, 0);
        OCIServerDetach(hServer, hOCIError, 0);
        FreeSessionHandles(true);
    });
    if (temporary) {
        TOCIText server(FServer, FUnicodeEnv);
        Check(OCIServerAttach(hServer, hOCIError, server.Data(), server.Length(), 0));
        SetAttr(hSvcCtx, OCI_HTYPE_SVCCTX, hServer, 0, OCI_ATTR_SERVER);
        SetAttr(hSvcCtx, OCI_HTYPE_SVCCTX, hSession, 0, OCI_ATTR_SESSION);
    }
    TOCIText user(FUsername, FUnicodeEnv), oldPassword(FPassword, FUnicodeEnv), newPassword(NewPassword, FUnicodeEnv);
    Check(OCIPasswordChange(hSvcCtx, hOCIError, user.Data(), ub4(user.Length()), oldPassword.Data(),
                            ub4(oldPassword.Length()), newPassword.Data(), ub4(newPassword.Length()), OCI_AUTH));
    // Taken over once the server has accepted it, so the next Connect logs on with the password
    // that is valid.
    FPassword = NewPassword;
}

// Gives the OCI 7 calls a logon area. In OCI 8 style the area is made on first use and filled from
// the service context at each call.
pLda TOCIConnection::GetLDA() {
    if (FOCICallStyle == OCI73) return LDA;
    CheckOCI80();
    if (!LDA) NewOwnLDA();
    Check(OCISvcCtxToLda(hSvcCtx, hOCIError, LDA));
    return LDA;
}

// FOwnLDA holds the storage and LDA the address in use. They differ when an area has been adopted,
// and then FOwnLDA is empty.
void TOCIConnection::NewOwnLDA() {
    FOwnLDA = std::make_unique<Byte[]>(LDASize);
    std::memset(FOwnLDA.get(), 0, LDASize);
    LDA = FOwnLDA.get();
}

void TOCIConnection::DropLDA() {
    LDA = nullptr;
    FOwnLDA.reset();
}

// Adopts a session that was logged on elsewhere, or with null just closes the present one. An area
// that is already set is left alone.
void TOCIConnection::SetLDA(pLda Value) {
    if (Value == LDA) return;
    Disconnect();
    // An adopted area belongs to its owner: only its address is kept.
    DropLDA();
    EnsureOCIInitialized();
    FOCICallStyleCommand = FOCICallStyle;
    // The conversion works on a local copy outside the lock, since it can fail. The members change
    // only after it has succeeded.
    pOCISvcCtx context = hSvcCtx;
    if (FOCICallStyle == OCI80 && Value) {
        hOCIError = GlobalOCIError;
        Check(OCILdaToSvcCtx(&context, hOCIError, Value));
    }
    // A break from another thread reads the area and the context once the session reads as
    // connected: all three change under its lock.
    std::lock_guard guard(FBreakLock);
    LDA = static_cast<Byte*>(Value);
    hSvcCtx = context;
    // An adopted session is marked as not native, which keeps EndSession from logging it off and
    // Disconnect from freeing its service context.
    FNativeConnection = Value == nullptr;
    FConnected = Value != nullptr;
}

pOCISvcCtx TOCIConnection::GetSvcCtx() {
    CheckOCI80();
    return hSvcCtx;
}

// The counterpart of SetLDA for an OCI 8 service context. The context stays its owner's, and the
// environment is read from it, as the handles allocated later must belong to the same one.
void TOCIConnection::SetSvcCtx(pOCISvcCtx Value) {
    CheckOCI80();
    if (Value == hSvcCtx) return;
    Disconnect();
    {
        // Made over together under the lock a break from another thread reads them with.
        std::lock_guard guard(FBreakLock);
        hSvcCtx = Value;
        FNativeConnection = Value == nullptr;
        FConnected = Value != nullptr;
    }
    EnsureOCIInitialized();
    hOCIError = GlobalOCIError;
    FOCICallStyleCommand = FOCICallStyle;
    if (Value) {
        Check(OCIAttrGet1(Value, OCI_HTYPE_SVCCTX, &hOCIEnv, nullptr, OCI_ATTR_ENV, hOCIError));
        FUnicodeEnv = IsUnicodeEnv(hOCIEnv, hOCIError);
    }
}

// Copies settings, not the session: no handle is taken over and nothing is sent to the server. A
// source of another class contributes just what the base class copies.
void TOCIConnection::Assign(TCRConnection* Source) {
    TCRConnection::Assign(Source);
    auto* s = dynamic_cast<TOCIConnection*>(Source);
    if (!s) return;
    FThreadSafety = s->FThreadSafety;
    FConnectMode = s->FConnectMode;
    FEnableIntegers = s->FEnableIntegers;
    FEnableLargeint = s->FEnableLargeint;
    FEnableNumbers = s->FEnableNumbers;
    FEnableWideOraClob = s->FEnableWideOraClob;
    FInternalName = s->FInternalName;
    FConnectionTimeout = s->FConnectionTimeout;
    FStatementCache = s->FStatementCache;
    FStatementCacheSize = s->FStatementCacheSize;
    FHomeName = s->FHomeName;
    FDirect = s->FDirect;
    FConnectionType = s->FConnectionType;
    FClientIdentifier = s->FClientIdentifier;
    FOptimizerMode = s->FOptimizerMode;
    FSchema = s->FSchema;
    FEnableSQLTimeStamp = s->FEnableSQLTimeStamp;
    FIntervalAsString = s->FIntervalAsString;
    FSmallintPrecision = s->FSmallintPrecision;
    FIntegerPrecision = s->FIntegerPrecision;
    FLargeIntPrecision = s->FLargeIntPrecision;
    FFloatPrecision = s->FFloatPrecision;
    FBCDPrecision = s->FBCDPrecision;
    FBCDScale = s->FBCDScale;
    FFmtBCDPrecision = s->FFmtBCDPrecision;
    FFmtBCDScale = s->FFmtBCDScale;
    FCharset = s->FCharset;
    FCharLength = s->FCharLength;
    FQueryCharLength = s->FQueryCharLength;
    FUseUnicode = s->FUseUnicode;
    for (Integer k = 0; k < 5; ++k) FNlsParams[k] = s->FNlsParams[k];
}

// Makes this connection work on the session of Source instead of logging on. The session stays
// with Source, whose handles, the error handle included, are used from here on; Source must
// therefore stay connected while this connection uses them.
void TOCIConnection::AssignConnect(TCRConnection* Source) {
    Disconnect();
    auto* s = dynamic_cast<TOCIConnection*>(Source);
    if (!s) {
        DropLDA();
        hSvcCtx = nullptr;
        hOCIError = nullptr;
        return;
    }
    {
        // The mode switch is made under the connect lock, as every connect makes it.
        std::lock_guard guard(ConnectionLock());
        ApplyDirectMode(s->FDirect, s->FHomeName, FOCICallStyle);
    }
    EnsureOCIInitialized();
    // Must come before the session is adopted: SetLDA and SetSvcCtx act according to the style,
    // and SetSvcCtx refuses any but OCI 8.
    FOCICallStyle = s->FOCICallStyle;
    if (FOCICallStyle == OCI73) {
        SetLDA(s->GetLDA());
    } else {
        SetSvcCtx(s->GetSvcCtx());
        hOCIError = s->hOCIError;
    }
    Assign(Source);
    // Copied last, because the Disconnect calls above clear these caches. Both connections look at
    // the same server, so its answers hold for this one too.
    FCachedSchema = s->FCachedSchema;
    FCharsetId = s->FCharsetId;
    FMaxStringSize = s->FMaxStringSize;
    GetInternalTransaction()->AssignConnect(s->GetInternalTransaction());
}

// Makes a round trip to the server and remembers a failure: once FIsValid is false, no further
// attempt is made here.
bool TOCIConnection::CheckIsValid() {
    if (!FIsValid) return false;
    try {
        // Where no ping is available a commit serves as the round trip. It also ends an open
        // transaction, so this check does not belong in the middle of unfinished work.
        if (IsDirectMode() || OCIVersion < 10200 || GetOracleVersion() < 10200)
            GetInternalTransaction()->Commit();
        else
            Check(OCIPing(hSvcCtx, hOCIError, 0));
    } catch (...) {
        FIsValid = false;
    }
    return FIsValid;
}

void TOCIConnection::ReturnToPool() {
    Assert(FPool != nullptr, u"Connection has no pool");
    // The handler belongs to the component that is giving the session back and must not be called
    // for the next one.
    FOnFailover = nullptr;
    // The component that gave the session back hears nothing more of it.
    FOnError = nullptr;
    // The next component takes the session as if it had just logged on: whatever work it still
    // holds (a row locked, a change not committed) ends as a logoff ends it, committed. A
    // session that cannot is closed instead of pooled, and the component learns why once the
    // pool has it.
    std::exception_ptr failed;
    if (FConnected) {
        try {
            CommitAsLogoff();
        } catch (...) {
            FIsValid = false;
            failed = std::current_exception();
        }
    }
    TCRConnection::ReturnToPool();
    if (failed) std::rethrow_exception(failed);
}

void TOCIConnection::CommitAsLogoff() {
    // The commit stands for a logoff, and a server that falls silent holds it no longer than
    // it would hold the logoff: the direct client gives the server up after the wait its logoff
    // has (OCI_ATTR_CONNECT_TIMEOUT), and the commit is then told as a lost connection. A stop
    // reaches it as any call of a connected session. The client library's logoff waits as the
    // library waits, and so does its commit here.
    Integer logoffWait = 0;
    if (IsDirectMode() && FOCICallStyle != OCI73)
        Check(OCIAttrGet2(hSvcCtx, OCI_HTYPE_SVCCTX, &logoffWait, nullptr, OCI_ATTR_CONNECT_TIMEOUT, hOCIError));
    // No limit is known, as in OCI 7 style or with the client library, where the value stays 0, so
    // the commit runs without a time-out.
    if (logoffWait <= 0) {
        GetInternalTransaction()->Commit();
        return;
    }
    SetIntAttr(hSvcCtx, OCI_HTYPE_SVCCTX, logoffWait, OCI_ATTR_CALL_TIMEOUT);
    // The next user's calls wait as long as the server takes, as they did before.
    ThenClosing([this] { GetInternalTransaction()->Commit(); },
                [this] { SetIntAttr(hSvcCtx, OCI_HTYPE_SVCCTX, 0, OCI_ATTR_CALL_TIMEOUT); });
}

// --- Thread safety ----------------------------------------------------------------------------

void TOCIConnection::Busy() {
    // Busy refuses at once where BusyWait waits. Each successful call of either needs one Release,
    // and FThreadSafety must not change in between: Release would then skip an unlock that is due
    // or unlock what was never locked.
    if (!FThreadSafety) return;
    if (!hBusy->try_lock()) throw EOraError(-3127, u"ORA-03127a");
}

void TOCIConnection::BusyWait() {
    if (FThreadSafety) hBusy->lock();
}

void TOCIConnection::Release() {
    if (FThreadSafety) hBusy->unlock();
}

void TOCIConnection::SetNonBlocking(bool Value) {
    // Nothing is remembered for a later session, so the mode has to be set after connecting. In
    // non-blocking mode an execute may come back with the would-block status, which
    // InternalExecute7 returns to its caller.
    if (!FConnected) return;
    pLda lda = GetLDA();
    Check(Value ? onbset(lda) : onbclr(lda));
}
