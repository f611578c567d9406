#pragma once
// Connection pool: open driver connections kept for reuse by connection components that pool.
//
// A manager keeps one pool per distinct set of connection parameters. A local pool keeps its
// idle connections in a circular array, limits the connections in use to MaxPoolSize, and is
// maintained by the manager's validation thread: connections idle too long, past their
// lifetime or no longer valid are closed, and a surplus over MinPoolSize shrinks by about an
// eighth per cycle. A driver layer derives the parameters, the pool (CreateNewConnector) and
// the manager (CreateConnectionPool, GetConnection).
//
// Lock order: manager FLockList, manager FLockGet, pool FLockGet, pool FLockTaken, pool
// FLockPooled; FLockVersion alone.

#include "dataaccess/framework/CRAccess.h"

#include "platform/rtl/Component.h"
#include "platform/rtl/Threads.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class TCRConnectionPoolManager;

// The pool key and the recipe for new connections.
class TCRConnectionParameters : public TPersistent {
    QV_CLASS(TCRConnectionParameters, TPersistent)

    TCRConnectionParameters();
    ~TCRConnectionParameters() override;

    // "Username=%s\rServer=%s\r".
    virtual String ConnectParamsText();
    // "MinPoolSize=%d\rMaxPoolSize=%d\rConnectionLifeTime=%d\rValidate=True\r" (or False).
    virtual String PoolParamsText();
    // Same pool: sizes, lifetime and Validate equal, user name and server equal without regard
    // to case, password exactly, the same I/O handler and equal HTTP options.
    virtual bool Equals(TCRConnectionParameters* ConnectionParameters);
    // The base knows no code: every code fails the assertion with its number.
    virtual void SetProp(Integer Prop, const Variant& Value);
    virtual String AsString() { return ConnectParamsText() + PoolParamsText(); }

    THttpOptions* HttpOptions() const { return FHttpOptions.get(); }

    Integer MinPoolSize = 0;
    Integer MaxPoolSize = 100;
    String Username;
    String Server;
    String Password;
    // Milliseconds after connecting beyond which a connection is not reused; 0 = unlimited.
    Integer ConnectionLifeTime = 0;
    bool Validate = false;
    TCRIOHandler* IOHandler = nullptr;
    TErrorProc OnError;

protected:
    void AssignTo(TPersistent* Dest) override;

    std::unique_ptr<THttpOptions> FHttpOptions;
};

class TCRConnectionPool : public TObject {
    QV_CLASS(TCRConnectionPool, TObject)

    // Keeps a private copy of ConnectionParameters, made with its own class.
    TCRConnectionPool(TCRConnectionPoolManager* Manager, TCRConnectionParameters* ConnectionParameters);
    ~TCRConnectionPool() override;

    virtual void Maintain() {}
    virtual void Clear() {}
    virtual void AsyncClear() {}
    virtual Integer GetTotalConnectionsCount();
    // Idle connections kept by the pool (none here).
    virtual Integer IdleConnectionsCount() { return 0; }
    virtual void InternalPutConnection(TCRConnection* Connection) = 0;
    virtual TCRConnection* GetConnection() = 0;
    virtual void Invalidate() {}

    // Takes a connection back from its user. A return runs in a pool that stays alive until
    // it ends: the manager frees no pool while one runs.
    void PutConnection(TCRConnection* Connection);
    // The manager gives the pool up (it is no longer listed): idle connections close now and
    // those in use when they come back; the pool frees itself once it holds no connection and
    // no return runs in it, at once when that is already so. Takes cannot reach it any more.
    void Abandon();
    // No connection taken or idle, and no return running: the manager may free the pool.
    bool Unused();

    TCRConnectionParameters* ConnectionParameters() const { return FConnectionParameters.get(); }
    TCRConnectionPoolManager* Manager() const { return FManager; }
    Integer TotalConnectionsCount() { return GetTotalConnectionsCount(); }
    // The manager's monitor class when the pool was made: an abandoned pool may outlive its
    // manager.
    TClass SQLMonitorClass() const;

protected:
    std::unique_ptr<TCRConnectionParameters, TFreeDeleter> FConnectionParameters;
    TCRConnectionPoolManager* FManager;
    TClass FSQLMonitorClass = nullptr;
    Integer FTakenConnectionsCount = 0;

private:
    // Brackets a return (or the manager's giving up): LeaveCall frees an abandoned pool that
    // the call left empty.
    void EnterCall();
    void LeaveCall();

    std::mutex FCallsLock;
    Integer FCalls = 0;
    bool FAbandoned = false;
};

class TCRLocalConnectionPool : public TCRConnectionPool {
    QV_CLASS(TCRLocalConnectionPool, TCRConnectionPool)

    TCRLocalConnectionPool(TCRConnectionPoolManager* Manager, TCRConnectionParameters* ConnectionParameters);
    ~TCRLocalConnectionPool() override;

    void Maintain() override;
    // Closes every idle connection now.
    void Clear() override;
    // Idle connections are closed when next touched, those in use when they come back.
    void AsyncClear() override;
    // Taken plus idle.
    Integer GetTotalConnectionsCount() override;
    Integer IdleConnectionsCount() override { return PooledConnectionsCount(); }
    void InternalPutConnection(TCRConnection* Connection) override;
    // A connection in use; "Maximum connections reached in pool" when none is free in time.
    TCRConnection* GetConnection() override;
    // Every idle or returned connection is checked with the server before it is used again.
    void Invalidate() override;
    // Creates and connects a new driver connection from the parameters.
    virtual TCRConnection* CreateNewConnector() = 0;

    Integer PooledConnectionsCount();
    Integer TakenConnectionsCount();
    Integer DoomedConnectionsCount() const { return FDoomedConnectionsCount; }

    // How long a take waits for a free slot, in milliseconds.
    Cardinal WaitTimeout = 30000;

protected:
    // Takes the idle connection at the head; with CountAsTaken it counts as in use (nothing
    // is taken when MaxPoolSize are in use).
    bool TakeIdle(TCRConnection*& Connection, Integer& Version, bool CountAsTaken);
    // With UnlessCleared, a connection stamped below the clear version is not put back
    // (answers false), judged under the lock the clearing takes.
    bool ReturnToIdle(TCRConnection* Connection, Integer Version, bool UnlessCleared = false);
    // Frees the connection (errors swallowed); unless KeepTakenCount it leaves the taken count.
    void DestroyConnection(TCRConnection* Connection, bool KeepTakenCount);
    // ConnectionLifeTime 0, or not older than it.
    bool CheckLifeTime(TCRConnection* Connection);
    // The driver's check; a check that raises counts as failed.
    bool CheckWithServer(TCRConnection* Connection);
    // One less in use; a slot is free again.
    void ReleaseTakenSlot();
    void SendMessage(const String& Msg, bool WithCount, bool WithParams = false);

    Integer Size() const { return static_cast<Integer>(FPooledConnections.size()); }

    std::vector<TCRConnection*> FPooledConnections;
    Integer FPooledConnectionsCount = 0;
    Integer FHead = 0;
    Integer FTail = 0;
    std::vector<Integer> FVersions;
    Integer FVersion = 0;
    Integer FStatistics[8] = {};
    Integer FDoomedConnectionsCount = 0;
    std::atomic<Integer> FInvalidateVersion = 0;
    std::atomic<Integer> FClearVersion = 0;
    TEvent hBusy{true, true};
    TCriticalSection FLockPooled;
    TCriticalSection FLockTaken;
    TCriticalSection FLockVersion;
    TCriticalSection FLockGet;
};

class TCRConnectionPoolManager;

// Maintains the manager's pools every ValidatePeriod milliseconds.
class TValidateThread : public TThread {
    QV_CLASS(TValidateThread, TThread)

    explicit TValidateThread(TCRConnectionPoolManager* Manager);
    // Ends the thread's wait early.
    void Wake() { FEvent.SetEvent(); }

protected:
    void Execute() override;

private:
    TCRConnectionPoolManager* FManager;
    TEvent FEvent{true, false};
};

class TCRConnectionPoolManager : public TObject {
    QV_CLASS(TCRConnectionPoolManager, TObject)

    // Starts the validation thread, which runs a pass every ValidatePeriod milliseconds.
    explicit TCRConnectionPoolManager(Cardinal ValidatePeriod = 30000);
    ~TCRConnectionPoolManager() override;
    // Stops the thread (waiting up to 5 s) and frees the pools while overrides still run.
    void BeforeDestruction() override;

    virtual TCRConnectionPool* CreateConnectionPool(TCRConnectionParameters* ConnectionParameters) = 0;
    // A connection of the first pool whose parameters equal these, creating the pool.
    virtual TCRConnection* TakeFromMatchingPool(TCRConnectionParameters* ConnectionParameters);
    virtual TCRConnectionParameters* PrepareParameters(TCRConnectionParameters* ConnectionParameters) {
        return ConnectionParameters;
    }
    // A driver's manager answers from its process-wide instance; "Must be overriden" here.
    static TCRConnection* GetConnection(TCRConnectionParameters* ConnectionParameters, TClass SQLMonitorClass);

    void FreeAllPools();
    void ClearAllPools();
    // One maintenance pass over the pools, last first; empty pools are freed.
    void MaintainPools(const std::function<bool()>& Terminated = nullptr);

    Integer PoolCount();
    TCRConnectionPool* Pools(Integer Index);
    Cardinal ValidatePeriod() const { return FValidatePeriod; }
    TClass SQLMonitorClass() const { return FSQLMonitorClass; }
    void SetSQLMonitorClass(TClass Value) { FSQLMonitorClass = Value; }

protected:
    // The list alone is guarded by FPoolsAccess, held only while it is read or changed; the
    // pools themselves are reached under FLockList and FLockGet as above.
    std::vector<TCRConnectionPool*> PoolsSnapshot();
    void RemovePool(TCRConnectionPool* Pool);

    std::vector<TCRConnectionPool*> FPools;
    std::mutex FPoolsAccess;
    TValidateThread* FValidateThread = nullptr;
    TCriticalSection FLockGet;
    TCriticalSection FLockList;
    TClass FSQLMonitorClass = nullptr;
    const Cardinal FValidatePeriod;
};
