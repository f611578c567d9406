// Connection pool: parameters, the local pool's idle array and maintenance, the manager and its
// validation thread.
#include "dataaccess/framework/CRConnectionPool.h"

#include "dataaccess/framework/REZevivoMonitor.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"

namespace {

constexpr const Char* SMaxConnectionsReached = u"Maximum connections reached in pool";

// Milliseconds from Start to now on the tick clock, wrap-safe.
Cardinal TicksSince(Cardinal Start) { return GetTickCount() - Start; }

}  // namespace

// --- TCRConnectionParameters -----------------------------------------------------------------

TCRConnectionParameters::TCRConnectionParameters() : FHttpOptions(std::make_unique<THttpOptions>()) {}

TCRConnectionParameters::~TCRConnectionParameters() = default;

void TCRConnectionParameters::AssignTo(TPersistent* Dest) {
    auto* target = dynamic_cast<TCRConnectionParameters*>(Dest);
    if (!target) {
        TPersistent::AssignTo(Dest);
        return;
    }
    target->MinPoolSize = MinPoolSize;
    target->MaxPoolSize = MaxPoolSize;
    target->Username = Username;
    target->Server = Server;
    target->Password = Password;
    target->ConnectionLifeTime = ConnectionLifeTime;
    target->Validate = Validate;
    target->IOHandler = IOHandler;
    target->OnError = OnError;
    target->FHttpOptions->Assign(FHttpOptions.get());
}

String TCRConnectionParameters::ConnectParamsText() {
    return Format(u"Username=%s\rServer=%s\r", {Username, Server});
}

String TCRConnectionParameters::PoolParamsText() {
    return Format(u"MinPoolSize=%d\rMaxPoolSize=%d\rConnectionLifeTime=%d\rValidate=",
                  {MinPoolSize, MaxPoolSize, ConnectionLifeTime}) +
           (Validate ? u"True" : u"False") + u"\r";
}

bool TCRConnectionParameters::Equals(TCRConnectionParameters* ConnectionParameters) {
    const TCRConnectionParameters* other = ConnectionParameters;
    return other != nullptr && other->MinPoolSize == MinPoolSize && other->MaxPoolSize == MaxPoolSize &&
           other->ConnectionLifeTime == ConnectionLifeTime && other->Validate == Validate &&
           AnsiSameText(other->Username, Username) && AnsiSameText(other->Server, Server) &&
           other->Password == Password && other->IOHandler == IOHandler &&
           FHttpOptions->Equals(other->FHttpOptions.get());
}

void TCRConnectionParameters::SetProp(Integer Prop, const Variant&) { RaiseUnknownProp(Prop); }

// --- TCRConnectionPool -------------------------------------------------------------------------

TCRConnectionPool::TCRConnectionPool(TCRConnectionPoolManager* Manager, TCRConnectionParameters* ConnectionParameters)
    : FConnectionParameters(ConnectionParameters->ClassType()->Create<TCRConnectionParameters>()),
      FManager(Manager),
      FSQLMonitorClass(Manager ? Manager->SQLMonitorClass() : nullptr) {
    FConnectionParameters->Assign(ConnectionParameters);
}

TCRConnectionPool::~TCRConnectionPool() = default;

Integer TCRConnectionPool::GetTotalConnectionsCount() { return FTakenConnectionsCount; }

void TCRConnectionPool::EnterCall() {
    std::lock_guard<std::mutex> calls(FCallsLock);
    ++FCalls;
}

void TCRConnectionPool::LeaveCall() {
    for (;;) {
        bool freeNow = false;
        {
            std::lock_guard<std::mutex> calls(FCallsLock);
            // The last call in an abandoned pool closes what went idle meanwhile (still
            // counted, so nobody frees the pool under it), then looks again.
            const bool clearFirst = FAbandoned && FCalls == 1 && IdleConnectionsCount() > 0;
            if (!clearFirst) {
                --FCalls;
                freeNow = FAbandoned && FCalls == 0 && GetTotalConnectionsCount() == 0;
                // Whoever sees the last call end frees the pool, and only that one.
                if (freeNow) FAbandoned = false;
                if (!freeNow) return;
            }
        }
        if (freeNow) {
            Free();
            return;
        }
        try {
            Clear();
        } catch (...) {
            // The connections that could not close are dropped with the pool all the same.
        }
    }
}

void TCRConnectionPool::PutConnection(TCRConnection* Connection) {
    // The connection still counts in the pool here, so the pool is alive until the call is
    // counted; after LeaveCall this thread touches nothing of it.
    EnterCall();
    try {
        InternalPutConnection(Connection);
    } catch (...) {
        LeaveCall();
        throw;
    }
    LeaveCall();
}

void TCRConnectionPool::Abandon() {
    EnterCall();
    {
        std::lock_guard<std::mutex> calls(FCallsLock);
        FAbandoned = true;
    }
    try {
        AsyncClear();
        Clear();
    } catch (...) {
        // The connections that could not close are dropped with the pool all the same.
    }
    LeaveCall();
}

bool TCRConnectionPool::Unused() {
    std::lock_guard<std::mutex> calls(FCallsLock);
    return FCalls == 0 && GetTotalConnectionsCount() == 0;
}

TClass TCRConnectionPool::SQLMonitorClass() const {
    return FSQLMonitorClass ? FSQLMonitorClass : TCustomDASQLMonitor::StaticClass();
}

// --- TCRLocalConnectionPool --------------------------------------------------------------------

TCRLocalConnectionPool::TCRLocalConnectionPool(TCRConnectionPoolManager* Manager,
                                               TCRConnectionParameters* ConnectionParameters)
    : TCRConnectionPool(Manager, ConnectionParameters) {
    // A pool of no connections would divide by zero when its indexes wrap.
    const Integer size = std::max(1, FConnectionParameters->MaxPoolSize);
    FPooledConnections.assign(static_cast<std::size_t>(size), nullptr);
    FVersions.assign(static_cast<std::size_t>(size), 0);
    SendMessage(u"Connection pool created", false, true);
}

TCRLocalConnectionPool::~TCRLocalConnectionPool() {
    TCRLocalConnectionPool::Clear();
    SendMessage(u"Connection pool destroyed", false);
}

void TCRLocalConnectionPool::SendMessage(const String& Msg, bool WithCount, bool WithParams) {
    TCustomDASQLMonitor::PoolMessage(SQLMonitorClass(), this, Msg, WithCount, WithParams);
}

Integer TCRLocalConnectionPool::PooledConnectionsCount() {
    TLockGuard pooled(FLockPooled);
    return FPooledConnectionsCount;
}

Integer TCRLocalConnectionPool::TakenConnectionsCount() {
    TLockGuard taken(FLockTaken);
    return FTakenConnectionsCount;
}

Integer TCRLocalConnectionPool::GetTotalConnectionsCount() {
    TLockGuard taken(FLockTaken);
    TLockGuard pooled(FLockPooled);
    return FTakenConnectionsCount + FPooledConnectionsCount;
}

bool TCRLocalConnectionPool::TakeIdle(TCRConnection*& Connection, Integer& Version, bool CountAsTaken) {
    Connection = nullptr;
    auto take = [&] {
        TLockGuard pooled(FLockPooled);
        if (FPooledConnectionsCount == 0) return false;
        Connection = FPooledConnections[static_cast<std::size_t>(FHead)];
        Version = FVersions[static_cast<std::size_t>(FHead)];
        FPooledConnections[static_cast<std::size_t>(FHead)] = nullptr;
        FHead = (FHead + 1) % Size();
        --FPooledConnectionsCount;
        return true;
    };
    if (!CountAsTaken) return take();

    TLockGuard get(FLockGet);
    TLockGuard taken(FLockTaken);
    if (FTakenConnectionsCount >= FConnectionParameters->MaxPoolSize) return false;
    if (!take()) return false;
    if (++FTakenConnectionsCount >= FConnectionParameters->MaxPoolSize) hBusy.ResetEvent();
    return true;
}

bool TCRLocalConnectionPool::ReturnToIdle(TCRConnection* Connection, Integer Version, bool UnlessCleared) {
    {
        TLockGuard pooled(FLockPooled);
        if (UnlessCleared && Connection->PoolVersion() < FClearVersion) return false;
        FPooledConnections[static_cast<std::size_t>(FTail)] = Connection;
        FVersions[static_cast<std::size_t>(FTail)] = Version;
        FTail = (FTail + 1) % Size();
        ++FPooledConnectionsCount;
    }
    ReleaseTakenSlot();
    return true;
}

void TCRLocalConnectionPool::ReleaseTakenSlot() {
    TLockGuard taken(FLockTaken);
    --FTakenConnectionsCount;
    hBusy.SetEvent();
}

void TCRLocalConnectionPool::DestroyConnection(TCRConnection* Connection, bool KeepTakenCount) {
    try {
        Connection->Free();
    } catch (...) {
        // A connection that cannot close cleanly is dropped all the same.
    }
    if (!KeepTakenCount) ReleaseTakenSlot();
    SendMessage(u"Connection destroyed in pool", true);
}

bool TCRLocalConnectionPool::CheckLifeTime(TCRConnection* Connection) {
    const Integer lifeTime = FConnectionParameters->ConnectionLifeTime;
    return lifeTime == 0 || TicksSince(Connection->ConnectionTime()) <= static_cast<Cardinal>(lifeTime);
}

bool TCRLocalConnectionPool::CheckWithServer(TCRConnection* Connection) {
    bool valid;
    try {
        valid = Connection->CheckIsValid();
    } catch (...) {
        valid = false;
    }
    Connection->SetPoolVersion(FInvalidateVersion);
    return valid;
}

TCRConnection* TCRLocalConnectionPool::GetConnection() {
    const Cardinal start = GetTickCount();
    {
        TLockGuard get(FLockGet);
        const Cardinal spent = TicksSince(start);
        if (spent >= WaitTimeout || hBusy.WaitFor(WaitTimeout - spent) != wrSignaled)
            throw Exception(SMaxConnectionsReached);
        TLockGuard taken(FLockTaken);
        if (FTakenConnectionsCount >= FConnectionParameters->MaxPoolSize) throw Exception(SMaxConnectionsReached);
        if (++FTakenConnectionsCount >= FConnectionParameters->MaxPoolSize) hBusy.ResetEvent();
    }

    // The slot is counted from here: whatever fails below must give it back, or a pool whose
    // connects are refused MaxPoolSize times would refuse every take afterwards.
    TCRConnection* connection = nullptr;
    try {
        Integer version = 0;
        while (TakeIdle(connection, version, false)) {
            const bool cleared = connection->PoolVersion() < FClearVersion;
            const bool mustCheck = FConnectionParameters->Validate || connection->PoolVersion() < FInvalidateVersion;
            if (!cleared && (!mustCheck || CheckWithServer(connection))) break;
            DestroyConnection(connection, true);
            connection = nullptr;
        }
        if (!connection) {
            connection = CreateNewConnector();
            SendMessage(u"Connection created in pool", false);
        }
    } catch (...) {
        ReleaseTakenSlot();
        throw;
    }
    connection->SetPool(this);
    connection->SetPoolVersion(FInvalidateVersion);
    connection->PutToPool = [this](TCRConnection* Connection) { PutConnection(Connection); };
    SendMessage(u"Connection taken from pool", true);
    return connection;
}

void TCRLocalConnectionPool::InternalPutConnection(TCRConnection* Connection) {
    Assert(Connection->Pool() == this, u"Connection does not belong to this pool");
    const bool keep = CheckLifeTime(Connection) && Connection->IsValid() &&
                      Connection->PoolVersion() >= FClearVersion &&
                      (Connection->PoolVersion() >= FInvalidateVersion || CheckWithServer(Connection));
    if (!keep) {
        DestroyConnection(Connection, false);
        return;
    }
    Integer version;
    {
        TLockGuard lock(FLockVersion);
        version = ++FVersion;
    }
    Connection->SetPool(nullptr);
    // A clear since the check above (AsyncClear, or the manager giving the pool up, whose
    // clearing of the idle connections may already be over) closes the connection instead.
    if (!ReturnToIdle(Connection, version, true)) {
        DestroyConnection(Connection, false);
        return;
    }
    SendMessage(u"Connection returned to pool", true);
}

void TCRLocalConnectionPool::Invalidate() { ++FInvalidateVersion; }

void TCRLocalConnectionPool::AsyncClear() {
    ++FInvalidateVersion;
    ++FClearVersion;
}

void TCRLocalConnectionPool::Clear() {
    TCRConnection* connection = nullptr;
    Integer version = 0;
    while (TakeIdle(connection, version, false)) DestroyConnection(connection, true);
}

void TCRLocalConnectionPool::Maintain() {
    Integer previous, oldest, returns;
    {
        TLockGuard lock(FLockVersion);
        returns = FVersion;
    }
    previous = FStatistics[0];
    oldest = FStatistics[7];
    for (Integer i = 7; i > 0; --i) FStatistics[i] = FStatistics[i - 1];
    FStatistics[0] = returns;

    const Integer toClose = (FDoomedConnectionsCount + 6) / 8;
    const Integer idleAtStart = PooledConnectionsCount();
    FDoomedConnectionsCount = idleAtStart - FConnectionParameters->MinPoolSize - toClose;

    // One pass over the connections idle at the start, counted rather than bounded by the
    // head and tail positions, so that a full array is walked once too.
    Integer closed = 0;
    for (Integer i = 0; i < idleAtStart; ++i) {
        TCRConnection* connection = nullptr;
        Integer version = 0;
        if (!TakeIdle(connection, version, true)) break;
        const bool keep = version > oldest && CheckLifeTime(connection) &&
                          connection->PoolVersion() >= FClearVersion &&
                          ((version > previous && connection->PoolVersion() >= FInvalidateVersion) ||
                           CheckWithServer(connection));
        if (keep) {
            ReturnToIdle(connection, version);
        } else {
            DestroyConnection(connection, false);
            ++closed;
        }
    }
    while (closed < toClose) {
        TCRConnection* connection = nullptr;
        Integer version = 0;
        if (!TakeIdle(connection, version, true)) break;
        DestroyConnection(connection, false);
        ++closed;
    }
}

// --- TValidateThread ---------------------------------------------------------------------------

TValidateThread::TValidateThread(TCRConnectionPoolManager* Manager) : TThread(true), FManager(Manager) {}

void TValidateThread::Execute() {
    const Cardinal period = FManager->ValidatePeriod();
    Cardinal elapsed = 0;
    while (!Terminated()) {
        if (elapsed < period && FEvent.WaitFor(period - elapsed) == wrSignaled) return;
        const Cardinal start = GetTickCount();
        FManager->MaintainPools([this] { return Terminated(); });
        elapsed = TicksSince(start);
    }
}

// --- TCRConnectionPoolManager ------------------------------------------------------------------

TCRConnectionPoolManager::TCRConnectionPoolManager(Cardinal ValidatePeriod) : FValidatePeriod(ValidatePeriod) {
    FValidateThread = new TValidateThread(this);
    FValidateThread->Start();
}

TCRConnectionPoolManager::~TCRConnectionPoolManager() = default;

void TCRConnectionPoolManager::BeforeDestruction() {
    if (FValidateThread) {
        FValidateThread->Terminate();
        FValidateThread->Wake();
        // Free waits for the thread; a pass ends at the next pool once terminated.
        FValidateThread->Free();
        FValidateThread = nullptr;
    }
    FreeAllPools();
    TObject::BeforeDestruction();
}

TCRConnection* TCRConnectionPoolManager::TakeFromMatchingPool(TCRConnectionParameters* ConnectionParameters) {
    TLockGuard get(FLockGet);
    TCRConnectionPool* pool = nullptr;
    for (TCRConnectionPool* candidate : PoolsSnapshot())
        if (candidate->ConnectionParameters()->Equals(ConnectionParameters)) {
            pool = candidate;
            break;
        }
    if (!pool) {
        pool = CreateConnectionPool(ConnectionParameters);
        std::lock_guard<std::mutex> access(FPoolsAccess);
        FPools.push_back(pool);
    }
    return pool->GetConnection();
}

TCRConnection* TCRConnectionPoolManager::GetConnection(TCRConnectionParameters*, TClass) {
    Assert(false, u"Must be overriden");
    return nullptr;
}

std::vector<TCRConnectionPool*> TCRConnectionPoolManager::PoolsSnapshot() {
    std::lock_guard<std::mutex> access(FPoolsAccess);
    return FPools;
}

void TCRConnectionPoolManager::RemovePool(TCRConnectionPool* Pool) {
    std::lock_guard<std::mutex> access(FPoolsAccess);
    std::erase(FPools, Pool);
}

void TCRConnectionPoolManager::FreeAllPools() {
    // FLockGet waits for a take running in a pool; a connection it handed out may still come
    // back, so each pool goes when it is empty (Abandon) rather than now.
    TLockGuard list(FLockList);
    TLockGuard get(FLockGet);
    std::vector<TCRConnectionPool*> pools;
    {
        std::lock_guard<std::mutex> access(FPoolsAccess);
        pools.swap(FPools);
    }
    for (auto it = pools.rbegin(); it != pools.rend(); ++it) (*it)->Abandon();
}

void TCRConnectionPoolManager::ClearAllPools() {
    TLockGuard list(FLockList);
    for (TCRConnectionPool* pool : PoolsSnapshot()) pool->AsyncClear();
}

void TCRConnectionPoolManager::MaintainPools(const std::function<bool()>& Terminated) {
    TLockGuard list(FLockList);
    std::vector<TCRConnectionPool*> pools = PoolsSnapshot();
    for (auto it = pools.rbegin(); it != pools.rend(); ++it) {
        if (Terminated && Terminated()) return;
        TCRConnectionPool* pool = *it;
        pool->Maintain();
        // A pool that holds no connection may still have a return running in it (the one
        // that closed its last connection); takes wait on FLockGet and then no longer find it.
        bool unused;
        {
            TLockGuard get(FLockGet);
            unused = pool->Unused();
            if (unused) RemovePool(pool);
        }
        if (unused) pool->Free();
    }
}

Integer TCRConnectionPoolManager::PoolCount() { return static_cast<Integer>(PoolsSnapshot().size()); }

TCRConnectionPool* TCRConnectionPoolManager::Pools(Integer Index) {
    std::lock_guard<std::mutex> access(FPoolsAccess);
    if (Index < 0 || Index >= static_cast<Integer>(FPools.size()))
        throw EListError(Format(u"List index out of bounds (%d)", {Index}));
    return FPools[static_cast<std::size_t>(Index)];
}
