// Oracle pools: parameters as pool key, the three pool kinds, proxy sessions and the manager.
#include "dataaccess/oracle/OraConnectionPool.h"

#include "dataaccess/core/MemData.h"
#include "dataaccess/oracle/OraError.h"

#include "platform/rtl/Strings.h"

#include <memory>
#include <mutex>

namespace {

// Hands out Oracle connections from pools chosen by comparing connection parameters. A request
// enters through the manager's static GetConnection, which makes the manager on first use;
// MatchingPool then finds or creates the pool, and the pool delivers a connected session, with a
// proxy session put on top when proxy credentials are given. Local pools create connectors for the
// framework to keep, while the other two kinds connect for each request and close on return. A
// session finds its way back through the PutToPool callback set when it was handed out, so its
// pool has to outlive it.
constexpr ub4 OraPoolSessionPoolHandle = 27;  // OCI_HTYPE_SPOOL
constexpr ub4 OraPoolStatementCacheMode = 0x20;  // OCI_SPC_STMTCACHE
// Compared with OCIVersion; a client reporting exactly 9200 is accepted.
constexpr Word OraPoolMinClientVersion = 9200;

// Guards the creation and reading of the manager pointer, not the pools. Both users call this
// before PoolManagerHolder, so the lock is constructed first and destroyed after the holder.
std::recursive_mutex& PoolManagerLock() {
    static std::recursive_mutex lock;
    return lock;
}

// Freed at program end, after every session of a well-behaved program is gone.
struct TOraPoolManagerHolder {
    TOraConnectionPoolManager* Manager = nullptr;
    ~TOraPoolManagerHolder() {
        if (Manager) Manager->Free();
        Manager = nullptr;
    }
};

TOraPoolManagerHolder& PoolManagerHolder() {
    static TOraPoolManagerHolder holder;
    return holder;
}

using TOCIConnectionPtr = std::unique_ptr<TOCIConnection, TFreeDeleter>;

}  // namespace

// --- Parameters -----------------------------------------------------------------------------

bool TOraConnectionParameters::Equals(TCRConnectionParameters* ConnectionParameters) {
    auto* o = dynamic_cast<TOraConnectionParameters*>(ConnectionParameters);
    if (!o) return false;
    // Session pools (type 1) match whatever the user is, since each session logs on with its own
    // credentials. For the other types "SCOTT" and "scott" with the same password share a pool,
    // while passwords "A" and "a" do not.
    const bool sameCredentials =
        PoolingType == 1 || (AnsiSameText(o->Username, Username) && o->Password == Password);
    // Proxy credentials are not compared: callers with different proxy users share a pool, because
    // the proxy session is built on top of the pooled connection.
    return o->MinPoolSize == MinPoolSize && o->MaxPoolSize == MaxPoolSize &&
           o->ConnectionLifeTime == ConnectionLifeTime && o->Validate == Validate && AnsiSameText(o->Server, Server) &&
           o->ConnectMode == ConnectMode && o->UseOCI7 == UseOCI7 && o->PoolingType == PoolingType &&
           o->StatementCache == StatementCache && o->StatementCacheSize == StatementCacheSize &&
           o->ConnectionTimeout == ConnectionTimeout && o->OptimizerMode == OptimizerMode &&
           o->ClientIdentifier == ClientIdentifier && AnsiSameText(o->Schema, Schema) && sameCredentials &&
           o->UseUnicode == UseUnicode;
}

// Takes the Oracle settings by property number and leaves the others to the framework class. A new
// setting needs a case here and a line in Equals, AssignTo and ApplyTo, or it is silently lost at
// that step.
void TOraConnectionParameters::SetProp(Integer Prop, const Variant& Value) {
    switch (Prop) {
        case prDirect: Direct = Value.AsBoolean(); break;
        case prHomeName: HomeName = Value.AsString(); break;
        case prUseUnicode: UseUnicode = Value.AsBoolean(); break;
        case prConnectMode: ConnectMode = TConnectMode(Value.AsInteger()); break;
        case prUseOCI7: UseOCI7 = Value.AsBoolean(); break;
        case prPoolingType: PoolingType = Byte(Value.AsInteger()); break;
        case prStatementCache: StatementCache = Value.AsBoolean(); break;
        case prStatementCacheSize: StatementCacheSize = Value.AsInteger(); break;
        case prConnectionTimeout: ConnectionTimeout = Value.AsInteger(); break;
        case prOptimizerMode: OptimizerMode = TOptimizerMode(Value.AsInteger()); break;
        case prClientIdentifier: ClientIdentifier = Value.AsString(); break;
        case prSchema: Schema = Value.AsString(); break;
        default: TCRConnectionParameters::SetProp(Prop, Value);
    }
}

void TOraConnectionParameters::AssignTo(TPersistent* Dest) {
    // A target of another class skips the Oracle fields and gets only what the framework copies.
    if (auto* target = dynamic_cast<TOraConnectionParameters*>(Dest)) {
        target->Direct = Direct;
        target->HomeName = HomeName;
        target->UseUnicode = UseUnicode;
        target->ConnectMode = ConnectMode;
        target->UseOCI7 = UseOCI7;
        target->PoolingType = PoolingType;
        target->StatementCache = StatementCache;
        target->StatementCacheSize = StatementCacheSize;
        target->ConnectionTimeout = ConnectionTimeout;
        target->OptimizerMode = OptimizerMode;
        target->ClientIdentifier = ClientIdentifier;
        target->Schema = Schema;
    }
    TCRConnectionParameters::AssignTo(Dest);
}

void TOraConnectionParameters::ApplyTo(TOCIConnection* Connection) {
    // The call style concerns the client library only, so it is left alone in direct mode. Without
    // UseOCI7 the connection takes the process-wide style.
    if (!IsDirectMode()) Connection->SetOCICallStyle(UseOCI7 ? OCI73 : ::OCICallStyle);
    Connection->SetProp(prConnectMode, Integer(ConnectMode));
    Connection->SetProp(prDirect, Direct);
    Connection->SetProp(prHomeName, HomeName);
    Connection->SetProp(prUseUnicode, UseUnicode);
    Connection->SetProp(prStatementCache, StatementCache);
    Connection->SetProp(prStatementCacheSize, StatementCacheSize);
    Connection->SetProp(prConnectionTimeout, ConnectionTimeout);
    Connection->SetProp(prOptimizerMode, Integer(OptimizerMode));
    Connection->SetProp(prClientIdentifier, ClientIdentifier);
    Connection->SetProp(prSchema, Schema);
    Connection->SetOnError(OnError);
}

// --- Local pool -----------------------------------------------------------------------------

TCRConnection* TOraLocalConnectionPool::CreateNewConnector() {
    // The cast relies on CreateConnectionPool, which builds these pools from Oracle parameters.
    auto* parameters = static_cast<TOraConnectionParameters*>(FConnectionParameters.get());
    CallStartWaitHook();
    // The stop hook is the application's own, and may raise.
    return ThenClosing(
        [parameters] {
            // The connection stays in an owning pointer until the final release, so a failing
            // connect or a raising stop hook frees it.
            TOCIConnectionPtr connection(new TOCIConnection());
            connection->SetUsername(parameters->Username);
            connection->SetPassword(parameters->Password);
            connection->SetServer(parameters->Server);
            parameters->ApplyTo(connection.get());
            connection->Connect(String());
            return connection;
        },
        [] { CallStopWaitHook(); })
        .release();
}

// --- Pools of the client library ------------------------------------------------------------

TOCIConnection* TOraCountingConnectionPool::NewConnection(const String& Username, const String& Password,
                                                          bool WithServer) {
    TOCIConnectionPtr connection(new TOCIConnection());
    connection->SetUsername(Username);
    connection->SetPassword(Password);
    // Session-pool connections go without a server, because they connect by the pool's name
    // instead.
    if (WithServer) connection->SetServer(Parameters()->Server);
    Parameters()->ApplyTo(connection.get());
    return connection.release();
}

TCRConnection* TOraCountingConnectionPool::HandOut(TOCIConnection* Connection, const String& ConnectString) {
    // Takes ownership at once, so a failing connect frees the connection. The count rises only
    // after the connect has succeeded and therefore never includes a failed attempt.
    TOCIConnectionPtr owned(Connection);
    owned->Connect(ConnectString);
    owned->SetPool(this);
    // The callback holds a plain pointer to this pool, which must still exist when the connection
    // comes back.
    owned->PutToPool = [this](TCRConnection* c) { PutConnection(c); };
    ++FHandedOut;
    return owned.release();
}

void TOraCountingConnectionPool::InternalPutConnection(TCRConnection* Connection) {
    TOCIConnectionPtr owned(static_cast<TOCIConnection*>(Connection));
    // Counted as returned before the disconnect, so an error while closing does not leave the
    // count too high. The owning pointer frees the object either way.
    --FHandedOut;
    owned->Disconnect();
}

TOraOCIConnectionPool::~TOraOCIConnectionPool() {
    if (!hOCISPool) return;
    // The name is set only after the library has created the pool. An empty name means there is a
    // handle to free but no pool to destroy.
    if (!FPoolName.empty()) {
        // The pool belongs to no connection: its calls report on an error handle of their own.
        const TOCICallErrorHandle error;
        OCISessionPoolDestroy(hOCISPool, error, 0);
    }
    OCIHandleFree(hOCISPool, OraPoolSessionPoolHandle);
}

void TOraOCIConnectionPool::CreateOCIPool() {
    CheckOCIStatus(OCIHandleAlloc(GlobalOCIEnv, &hOCISPool, OraPoolSessionPoolHandle, 0, nullptr));
    // Read once, so the server text is encoded and the pool name decoded with the same setting.
    const bool unicode = OCIUnicode;
    TOCIText server(Parameters()->Server, unicode);
    OraText* name = nullptr;
    ub4 nameLength = 0;
    const ub4 mode = Parameters()->StatementCache ? OraPoolStatementCacheMode : 0;
    const TOCICallErrorHandle error;
    // The pool gets no user name or password of its own; each session brings them through
    // GetConnectionAs. The library chooses the pool's name and returns it in name and nameLength.
    CheckOCIStatus(OCISessionPoolCreate(GlobalOCIEnv, error, hOCISPool, &name, &nameLength, server.Data(),
                                        ub4(server.Length()), ub4(Parameters()->MinPoolSize),
                                        ub4(Parameters()->MaxPoolSize), 0, nullptr, 0, nullptr, 0, mode),
                   error);
    FPoolName = OCITextToStringLen(name, Integer(nameLength), unicode);
}

namespace {

// A direct-mode connection would switch the process into direct mode: it is refused before the
// client library is looked for.
void RefuseInDirectMode(TOraConnectionParameters* Parameters, const Char* Message) {
    if (Parameters->Direct) throw Exception(Message);
    EnsureOCIInitialized();
    // Parameters that ask for the client library can still meet a process already in direct mode,
    // so the mode is tested again after initialization.
    if (IsDirectMode()) throw Exception(Message);
}

}  // namespace

TCRConnection* TOraOCIConnectionPool::GetConnection() {
    return GetConnectionAs(Parameters()->Username, Parameters()->Password);
}

TCRConnection* TOraOCIConnectionPool::GetConnectionAs(const String& Username, const String& Password) {
    RefuseInDirectMode(Parameters(), u"OCI pooling is not supported in Direct mode");
    // Must follow RefuseInDirectMode, which initializes the client library before its version is
    // read.
    if (OCIVersion < OraPoolMinClientVersion) throw Exception(u"OCI pooling is supported starting with OCI 9.2");
    // The library's pool is made on the first request, so a pool object that is never used costs
    // no server sessions.
    if (!hOCISPool) CreateOCIPool();
    TOCIConnection* connection = NewConnection(Username, Password, false);
    connection->SetConnectionType(ctOCIPooled);
    return HandOut(connection, FPoolName);
}

TCRConnection* TOraMTSConnectionPool::GetConnection() {
    RefuseInDirectMode(Parameters(), u"MTS pooling is not supported in Direct mode");
    LoadOraMTS();
    // Unlike a session-pool connection, this one carries the server itself, and so connects with
    // an empty connect string.
    TOCIConnection* connection = NewConnection(Parameters()->Username, Parameters()->Password, true);
    connection->SetConnectionType(ctMTSPooled);
    return HandOut(connection, String());
}

// --- Manager --------------------------------------------------------------------------------

TCRConnectionPool* TOraConnectionPoolManager::CreateConnectionPool(TCRConnectionParameters* ConnectionParameters) {
    // Equals compares the pooling type as well, so a request never gets a pool of another kind.
    switch (static_cast<TOraConnectionParameters*>(ConnectionParameters)->PoolingType) {
        case 0: return new TOraLocalConnectionPool(this, ConnectionParameters);
        case 1: return new TOraOCIConnectionPool(this, ConnectionParameters);
        case 2: return new TOraMTSConnectionPool(this, ConnectionParameters);
    }
    Assert(false, u"Unknown pooling type");
    return nullptr;
}

TCRConnection* TOraConnectionPoolManager::TakeFromMatchingPool(TCRConnectionParameters* ConnectionParameters) {
    // Held until the function returns, connecting included, so callers are served one at a time.
    // MatchingPool takes the same lock again, which therefore has to allow re-entry by its thread.
    TLockGuard get(FLockGet);
    auto* parameters = static_cast<TOraConnectionParameters*>(ConnectionParameters);
    TCRConnectionPool* pool = MatchingPool(ConnectionParameters);
    // A session pool may have been created for another user. If scott's request made it and adams
    // matches it, plain GetConnection would log on as scott, so the caller's own credentials are
    // passed on.
    auto* sessionPool = dynamic_cast<TOraOCIConnectionPool*>(pool);
    auto* pooled = static_cast<TOCIConnection*>(
        sessionPool ? sessionPool->GetConnectionAs(parameters->Username, parameters->Password) : pool->GetConnection());
    // One non-empty proxy field is enough to ask for a proxy session.
    if (parameters->ProxyUserName.empty() && parameters->ProxyPassword.empty()) return pooled;
    try {
        TOCIConnectionPtr proxy(new TOCIConnection());
        proxy->SetUsername(parameters->ProxyUserName);
        proxy->SetPassword(parameters->ProxyPassword);
        parameters->ApplyTo(proxy.get());
        proxy->SetProxyConnection(pooled);
        // The proxy reports the pool of the connection beneath it, but its own callback below
        // decides how it is given back.
        proxy->SetPool(pooled->Pool());
        proxy->PutToPool = [](TCRConnection* Connection) {
            auto* session = static_cast<TOCIConnection*>(Connection);
            // The connection beneath is fetched before the proxy is freed, and returned only
            // afterwards, so the pool never gets back a connection that still carries a proxy
            // session.
            TOCIConnection* underlying = session->ProxyConnection();
            session->Free();
            underlying->ReturnToPool();
        };
        proxy->Connect(String());
        return proxy.release();
    } catch (...) {
        // The half-made proxy is already freed by the time this handler runs, so the pooled
        // connection goes back without it.
        try {
            pooled->ReturnToPool();
        } catch (...) {
            // The error that stopped the connect is the one told.
        }
        throw;
    }
}

TCRConnectionPool* TOraConnectionPoolManager::MatchingPool(TCRConnectionParameters* ConnectionParameters) {
    // The lock covers both search and insertion; without it two callers with equal parameters
    // could each create a pool.
    TLockGuard get(FLockGet);
    for (TCRConnectionPool* candidate : PoolsSnapshot())
        if (candidate->ConnectionParameters()->Equals(ConnectionParameters)) return candidate;
    TCRConnectionPool* pool = CreateConnectionPool(ConnectionParameters);
    // This second lock protects the list itself and is taken for the insertion only, after the new
    // pool has been built.
    std::lock_guard<std::mutex> access(FPoolsAccess);
    FPools.push_back(pool);
    return pool;
}

TOraConnectionPoolManager* TOraConnectionPoolManager::Instance() {
    std::lock_guard guard(PoolManagerLock());
    return PoolManagerHolder().Manager;
}

// Only the first call's SQLMonitorClass is used, because later calls find the manager already
// made.
TCRConnection* TOraConnectionPoolManager::GetConnection(TCRConnectionParameters* ConnectionParameters,
                                                        TClass SQLMonitorClass) {
    TOraConnectionPoolManager* manager;
    {
        std::lock_guard guard(PoolManagerLock());
        TOraPoolManagerHolder& holder = PoolManagerHolder();
        if (!holder.Manager) {
            holder.Manager = new TOraConnectionPoolManager();
            holder.Manager->SetSQLMonitorClass(SQLMonitorClass);
        }
        manager = holder.Manager;
    }
    // Runs outside the manager lock, so a slow connect does not hold up Instance, Clear or
    // AsyncClear.
    return manager->TakeFromMatchingPool(ConnectionParameters);
}

void TOraConnectionPoolManager::Clear() {
    if (TOraConnectionPoolManager* manager = Instance()) manager->FreeAllPools();
}

void TOraConnectionPoolManager::AsyncClear() {
    // Does nothing before the first pooled connect, when there is no manager yet.
    if (TOraConnectionPoolManager* manager = Instance()) manager->ClearAllPools();
}
