#pragma once
// What the component suites need of a driver, so that one set of suites runs over every
// driver: a connection component for a fresh server, raw access beside the driver to set up
// and read back data, and the server's switches (break the sessions, stop, refuse connects,
// reject a password) with its connect and statement counters.
#include "dataaccess/framework/REZevivoConnection.h"
#include "dataaccess/framework/REZevivoDataSet.h"
#include "dataaccess/framework/REZevivoTransaction.h"

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class TDAComponentFixture {
public:
    virtual ~TDAComponentFixture() = default;

    // A connection component of the driver, owned by Owner, for server Server (0 or 1), with
    // its credentials set and LoginPrompt off.
    virtual TCustomDAConnection* CreateConnection(TComponent* Owner, Integer Server = 0) = 0;
    // A transaction component of the driver.
    virtual TDATransaction* CreateTransaction(TComponent* Owner) = 0;
    // What the active instance of the components' monitor class was told, one line per
    // event: "<entry point> before|after[: text]".
    virtual std::vector<String> MonitorEvents() = 0;
    virtual void ClearMonitorEvents() = 0;
    // The statements executed with a caption (updates, locks, refreshes), as
    // "<caption>: <text>"; cleared with the events.
    virtual std::vector<String> MonitorStatements() = 0;
    // Runs SQL on the server outside the components.
    virtual void ExecRaw(const String& SQL, Integer Server = 0) = 0;
    // The first column of the first row read outside the components; Null without a row.
    virtual Variant QueryRaw(const String& SQL, Integer Server = 0) = 0;
    // Every open session is lost: its next call raises a fatal error.
    virtual void BreakSessions(Integer Server = 0) = 0;
    // Breaks the sessions and refuses every connect until StartServer.
    virtual void StopServer(Integer Server = 0) = 0;
    virtual void StartServer(Integer Server = 0) = 0;
    virtual void RefuseConnects(Integer Count, Integer Server = 0) = 0;
    virtual void RejectPassword(const String& Password, Integer Server = 0) = 0;
    // Connects asked for (refused ones too), and those that opened a session.
    virtual Integer ConnectAttemptCount(Integer Server = 0) = 0;
    virtual Integer ConnectCount(Integer Server = 0) = 0;
    virtual Integer StatementCount(Integer Server = 0) = 0;
    // Blocks of rows fetched by the driver's record sets.
    virtual Integer FetchCount(Integer Server = 0) = 0;
    // While on, the driver's commands report that they are executing.
    virtual void SetReportExecuting(bool Value, Integer Server = 0) = 0;
    // While on, the driver's commands execute on a worker thread and post their end back.
    virtual void SetNonBlocking(bool Value, Integer Server = 0) = 0;
    // A worker does not run its statement while the test holds this lock.
    virtual std::mutex& ExecutionGate(Integer Server = 0) = 0;
    // While on, the server cannot set savepoints.
    virtual void SetNoSavepoints(bool Value, Integer Server = 0) = 0;
    // A dataset component of the driver.
    virtual TCustomDADataSet* CreateDataSet(TComponent* Owner) = 0;

    // Runs SQL through the connection's driver connection with a driver command, inside the
    // driver transaction the connection uses.
    static void ExecThrough(TCustomDAConnection* Connection, const String& SQL);
};

using TDAComponentFixtureFactory = std::function<std::unique_ptr<TDAComponentFixture>()>;

// Two fresh database files in a temporary folder, removed with the fixture.
std::unique_ptr<TDAComponentFixture> MakeSQLiteFixture();
