#pragma once
// The server trace component: switches the server's SQL trace (event 10046, with the session's
// statistics settings) and the PL/SQL trace on and off for one session, and names the trace
// file the server writes. Attached to a session with Enabled on, it traces from every connect
// to the next disconnect.

#include "platform/rtl/Component.h"
#include "platform/rtl/Types.h"

#include <memory>

class TOraSession;
class TOraSQL;

enum TSqlTraceModeFlag : Byte {
    smBasicStatistics,
    smTypicalStatistics,
    smAllStatistics,
    smBindVariables,
    smWaitEvents,
    smTimedStatistics
};
using TSqlTraceMode = TSet<TSqlTraceModeFlag, 8>;

enum TPlSqlTraceModeFlag : Byte {
    pmAllCalls,
    pmEnabledCalls,
    pmAllExceptions,
    pmEnabledExceptions,
    pmAllSql,
    pmEnabledSql,
    pmAllLines,
    pmEnabledLines
};
using TPlSqlTraceMode = TSet<TPlSqlTraceModeFlag, 8>;

enum TTraceStateFlag : Byte { tsSqlTrace, tsPlSqlTrace };
using TTraceState = TSet<TTraceStateFlag, 8>;

class TOraTrace : public TComponent {
    QV_CLASS(TOraTrace, TComponent)

    explicit TOraTrace(TComponent* Owner);
    ~TOraTrace() override;
    void Loaded() override;

    TOraSession* Session() const { return FSession; }
    // Stops the trace on the old session when it runs there and starts it on the new one when
    // that one is connected and Enabled is on.
    void SetSession(TOraSession* Value);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    TSqlTraceMode SqlTraceMode() const { return FSqlTraceMode; }
    void SetSqlTraceMode(TSqlTraceMode Value);
    TPlSqlTraceMode PlSqlTraceMode() const { return FPlSqlTraceMode; }
    void SetPlSqlTraceMode(TPlSqlTraceMode Value) { FPlSqlTraceMode = Value; }
    const String& TraceFileIdentifier() const { return FTraceFileIdentifier; }
    void SetTraceFileIdentifier(const String& Value);
    // 0 leaves the server's setting, -1 is unlimited.
    Integer MaxTraceFileSize() const { return FMaxTraceFileSize; }
    void SetMaxTraceFileSize(Integer Value);
    TTraceState State() const { return FState; }

    void SqlTraceStart();
    void SqlTraceStop();
    void PlSqlTraceStart();
    void PlSqlTraceStop();
    void PlSqlTracePause();
    void PlSqlTraceResume();
    void PlSqlTraceComment(const String& Comment);
    void PlSqlTraceLimit(Integer Limit);
    Integer PlSqlTraceRunNumber();
    // The server process of the session.
    Integer GetSessionPID();
    // Where the server writes this session's trace, with the separator its dump directory uses.
    String GetTraceFileName();

    // The session's hooks: after its connect, before its disconnect, after its disconnect.
    void SessionConnected();
    void SessionDisconnecting();
    void SessionDisconnected() { FState = TTraceState(); }

    bool DesignCreate() const { return FDesignCreate; }
    void SetDesignCreate(bool Value) { FDesignCreate = Value; }

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    void CheckSession();
    void CheckPlSqlTrace();
    void StartTracing();
    void StopTracing();
    void SendIdentifier();
    void SendMaxFileSize();
    void SendMode();
    std::unique_ptr<TOraSQL> NewStatement(const String& SQL);
    void Send(const String& SQL);
    // SQL with one integer parameter of that name.
    void SendInteger(const String& SQL, const String& Name, Integer Value);
    // The first column of a query that must return exactly one row.
    String SingleValue(const String& SQL);
    Word ServerVersion();

    TOraSession* FSession = nullptr;
    bool FEnabled = true;
    TSqlTraceMode FSqlTraceMode = TSqlTraceMode{smTypicalStatistics, smTimedStatistics};
    TPlSqlTraceMode FPlSqlTraceMode;
    String FTraceFileIdentifier;
    Integer FMaxTraceFileSize = 0;
    TTraceState FState;
    bool FDesignCreate = false;
};
