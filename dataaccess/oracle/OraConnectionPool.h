#pragma once
// Oracle connection pools: the pool key of an Oracle session, the three pool kinds (idle
// connections kept by this process, the client library's session pool, the transaction-server
// pool), proxy sessions on top of pooled connections, and the process-wide manager.

#include "dataaccess/framework/CRConnectionPool.h"
#include "dataaccess/oracle/OraClasses.h"

#include <atomic>

constexpr Integer prPoolingType = 101;

class TOraConnectionParameters : public TCRConnectionParameters {
    QV_CLASS(TOraConnectionParameters, TCRConnectionParameters)

    TOraConnectionParameters() = default;

    // Same pool: sizes, lifetime, Validate, the server without regard to case, every Oracle
    // setting but Direct and HomeName, the client identifier exactly, the schema without
    // regard to case, and the credentials (user name without regard to case, password
    // exactly) unless the client library's session pool serves them.
    bool Equals(TCRConnectionParameters* ConnectionParameters) override;
    void SetProp(Integer Prop, const Variant& Value) override;
    // The Oracle settings, in the order a new connection takes them.
    void ApplyTo(TOCIConnection* Connection);

    bool Direct = false;
    String HomeName;
    bool UseUnicode = false;
    TConnectMode ConnectMode = cmNormal;
    bool UseOCI7 = false;
    Byte PoolingType = 0;
    bool StatementCache = false;
    Integer StatementCacheSize = 0;
    Integer ConnectionTimeout = 0;
    TOptimizerMode OptimizerMode = omDefault;
    String ClientIdentifier;
    String Schema;
    String ProxyUserName;
    String ProxyPassword;

protected:
    // Every Oracle field but the proxy credentials, then the framework's.
    void AssignTo(TPersistent* Dest) override;
};

class TOraLocalConnectionPool : public TCRLocalConnectionPool {
    QV_CLASS(TOraLocalConnectionPool, TCRLocalConnectionPool)

    TOraLocalConnectionPool(TCRConnectionPoolManager* Manager, TCRConnectionParameters* ConnectionParameters)
        : TCRLocalConnectionPool(Manager, ConnectionParameters) {}

    TCRConnection* CreateNewConnector() override;
};

// The pools whose connections the client library keeps: each handed-out connection is
// counted, and a returned one is closed.
class TOraCountingConnectionPool : public TCRConnectionPool {
    QV_CLASS(TOraCountingConnectionPool, TCRConnectionPool)

    TOraCountingConnectionPool(TCRConnectionPoolManager* Manager, TCRConnectionParameters* ConnectionParameters)
        : TCRConnectionPool(Manager, ConnectionParameters) {}

    Integer GetTotalConnectionsCount() override { return FHandedOut.load(); }
    void InternalPutConnection(TCRConnection* Connection) override;

protected:
    TOraConnectionParameters* Parameters() const {
        return static_cast<TOraConnectionParameters*>(FConnectionParameters.get());
    }
    // A new connection with these credentials and the parameters applied.
    TOCIConnection* NewConnection(const String& Username, const String& Password, bool WithServer);
    // Connects it and counts it as handed out; a failing connect leaves nothing behind.
    TCRConnection* HandOut(TOCIConnection* Connection, const String& ConnectString);

    std::atomic<Integer> FHandedOut = 0;
};

class TOraOCIConnectionPool : public TOraCountingConnectionPool {
    QV_CLASS(TOraOCIConnectionPool, TOraCountingConnectionPool)

    TOraOCIConnectionPool(TCRConnectionPoolManager* Manager, TCRConnectionParameters* ConnectionParameters)
        : TOraCountingConnectionPool(Manager, ConnectionParameters) {}
    ~TOraOCIConnectionPool() override;

    // "OCI pooling is not supported in Direct mode"; "OCI pooling is supported starting with
    // OCI 9.2" with an older client.
    TCRConnection* GetConnection() override;
    // The credentials do not choose the pool (the library checks them), so each caller's own
    // go with its session.
    TCRConnection* GetConnectionAs(const String& Username, const String& Password);

    const String& PoolName() const { return FPoolName; }

private:
    void CreateOCIPool();

    pOCISPool hOCISPool = nullptr;
    String FPoolName;
};

class TOraMTSConnectionPool : public TOraCountingConnectionPool {
    QV_CLASS(TOraMTSConnectionPool, TOraCountingConnectionPool)

    TOraMTSConnectionPool(TCRConnectionPoolManager* Manager, TCRConnectionParameters* ConnectionParameters)
        : TOraCountingConnectionPool(Manager, ConnectionParameters) {}

    // "MTS pooling is not supported in Direct mode"; the helper library's own message when it
    // cannot be found.
    TCRConnection* GetConnection() override;
};

class TOraConnectionPoolManager : public TCRConnectionPoolManager {
    QV_CLASS(TOraConnectionPoolManager, TCRConnectionPoolManager)

    TOraConnectionPoolManager() = default;

    TCRConnectionPool* CreateConnectionPool(TCRConnectionParameters* ConnectionParameters) override;
    // With proxy credentials the pooled connection carries a new proxy session, which is what
    // the caller gets; giving that back frees it and pools the connection under it.
    TCRConnection* TakeFromMatchingPool(TCRConnectionParameters* ConnectionParameters) override;
    // The first pool whose parameters equal these, made when there is none.
    TCRConnectionPool* MatchingPool(TCRConnectionParameters* ConnectionParameters);

    // The process-wide manager, made on first use.
    static TCRConnection* GetConnection(TCRConnectionParameters* ConnectionParameters, TClass SQLMonitorClass);
    // Frees every pool (nothing without a manager).
    static void Clear();
    // Every pool drops its idle connections.
    static void AsyncClear();
    // The manager, nil before the first pooled connect.
    static TOraConnectionPoolManager* Instance();
};
