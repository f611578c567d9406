/*
 * Switches a server session's SQL trace and PL/SQL trace by running ALTER SESSION statements and
 * dbms_trace blocks over the attached session itself. The session and this component hold pointers
 * to each other, and SetSession keeps both ends in step. FState records which of the two traces
 * has been started, so repeated starts and stops send nothing, and setters reach the server only
 * while the SQL trace runs. Starting and stopping need a connected session, so a stop has to come
 * before the disconnect; the state is cleared afterwards.
 */
#include "dataaccess/oracle/OraTrace.h"

#include "dataaccess/oracle/OraDataSet.h"
#include "dataaccess/oracle/OraDataSetService.h"
#include "dataaccess/oracle/OraSQL.h"
#include "dataaccess/oracle/OraSession.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"

namespace {

// Adds up one weight per flag, indexed by the flag's enum value, so the table must keep the order
// of TPlSqlTraceModeFlag. The weights skip 16, which is why a plain shift by the flag would be
// wrong from pmAllSql on: pmEnabledCalls with pmAllSql gives 2 + 32 = 34.
Integer PlSqlTraceLevel(TPlSqlTraceMode Mode) {
    static const Integer weights[] = {1, 2, 4, 8, 32, 64, 128, 256};
    Integer level = 0;
    for (Integer flag = pmAllCalls; flag <= pmEnabledLines; ++flag)
        if (Mode.Contains(static_cast<TPlSqlTraceModeFlag>(flag))) level += weights[flag];
    return level;
}

// The highest level present wins, so smAllStatistics hides smTypicalStatistics; a mode with
// neither gives BASIC, even if smBasicStatistics is absent.
String StatisticsLevel(TSqlTraceMode Mode) {
    if (Mode.Contains(smAllStatistics)) return u"ALL";
    if (Mode.Contains(smTypicalStatistics)) return u"TYPICAL";
    return u"BASIC";
}

// Binds add 4 and waits add 8, hence 12 for both; with neither flag the event still runs at level
// 1.
String EventLevel(TSqlTraceMode Mode) {
    const bool binds = Mode.Contains(smBindVariables), waits = Mode.Contains(smWaitEvents);
    if (binds && waits) return u"12";
    if (binds) return u"4";
    if (waits) return u"8";
    return u"1";
}

// A dump directory written with "/" and no "\" is a Unix server's; anything else is joined the
// way the other servers write their paths.
String DumpSeparator(const String& Directory) {
    const bool slash = Directory.find(u'/') != String::npos, backslash = Directory.find(u'\\') != String::npos;
    return slash && !backslash ? u"/" : u"\\";
}

// The emptiness test must come before back(). "/u01/udump" and "/u01/udump/" both give
// "/u01/udump/x.trc" for the name "x.trc".
String JoinDumpPath(const String& Directory, const String& Name) {
    const String separator = DumpSeparator(Directory);
    if (!Directory.empty() && Directory.back() == separator[0]) return Directory + Name;
    return Directory + separator + Name;
}

// Lowest values of ServerVersion at which SendMode sets statistics_level and at which
// GetTraceFileName puts the database name in the file name.
constexpr Word TraceStatisticsVersion = 9200;
constexpr Word TraceDbNameVersion = 9000;

}  // namespace

TOraTrace::TOraTrace(TComponent* Owner) : TComponent(Owner) {
    FDesignCreate = ComponentState().Contains(csDesigning);
}

TOraTrace::~TOraTrace() {
    try {
        SetSession(nullptr);
    } catch (...) {
        // A trace that cannot be stopped ends with its server session.
    }
}

void TOraTrace::Loaded() {
    TComponent::Loaded();
    FDesignCreate = false;
}

// The session is going away, so nothing is sent to it; only the pointer and the state are dropped,
// which keeps later calls from using a dead session.
void TOraTrace::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FSession) {
        FSession = nullptr;
        FState = TTraceState();
    }
}

void TOraTrace::SetSession(TOraSession* Value) {
    if (Value == FSession) return;
    if (FSession) {
        TOraSession* old = FSession;
        // Must run while FSession still points to the old session, because the stop statements are
        // sent through it. If it throws, the trace stays attached with its state unchanged.
        if (old->Connected() && !FState.Empty()) StopTracing();
        FSession = nullptr;
        FState = TTraceState();
        // FSession is already nil here, so a call back into SetSession(nullptr) returns at its
        // first test instead of recursing.
        if (old->Trace() == this) old->SetTrace(nullptr);
        old->RemoveFreeNotification(this);
    }
    FSession = Value;
    if (!Value) return;
    Value->FreeNotification(this);
    if (Value->Trace() != this) Value->SetTrace(this);
    if (FEnabled && Value->Connected()) StartTracing();
}

void TOraTrace::SetEnabled(bool Value) {
    if (Value == FEnabled) return;
    // Stored before the connection is looked at, so that a change made while disconnected takes
    // effect at the next connect.
    FEnabled = Value;
    if (!FSession || !FSession->Connected()) return;
    if (Value)
        StartTracing();
    else
        StopTracing();
}

void TOraTrace::SessionConnected() {
    if (FEnabled) StartTracing();
}

void TOraTrace::SessionDisconnecting() {
    // Traces started by hand with Enabled off are not stopped here; they end with the server
    // session.
    if (!FEnabled) return;
    // The server session ends with the disconnect, and its trace with it: a failed stop must
    // not keep the session open.
    try {
        StopTracing();
    } catch (...) {
    }
}

void TOraTrace::StartTracing() {
    SqlTraceStart();
    PlSqlTraceStart();
}

void TOraTrace::StopTracing() {
    PlSqlTraceStop();
    SqlTraceStop();
}

// While the SQL trace is not running the mode is only stored for the next start. On a running
// trace an empty mode stops it, and any other is sent at once.
void TOraTrace::SetSqlTraceMode(TSqlTraceMode Value) {
    if (Value == FSqlTraceMode) return;
    FSqlTraceMode = Value;
    if (!FState.Contains(tsSqlTrace)) return;
    if (Value.Empty())
        SqlTraceStop();
    else
        SendMode();
}

void TOraTrace::SetTraceFileIdentifier(const String& Value) {
    if (Value == FTraceFileIdentifier) return;
    FTraceFileIdentifier = Value;
    // An emptied identifier is sent too, so that the server's file name is the one computed here.
    if (FState.Contains(tsSqlTrace)) SendIdentifier();
}

void TOraTrace::SetMaxTraceFileSize(Integer Value) {
    if (Value == FMaxTraceFileSize) return;
    FMaxTraceFileSize = Value;
    // A change to 0 on a running trace sends nothing, so the limit set earlier stays in force on
    // the server.
    if (FState.Contains(tsSqlTrace) && Value != 0) SendMaxFileSize();
}

void TOraTrace::CheckSession() {
    if (!FSession) throw Exception(u"Session is not defined");
    if (!FSession->Connected()) throw Exception(u"Session is not connected");
}

void TOraTrace::CheckPlSqlTrace() {
    CheckSession();
    if (!FState.Contains(tsPlSqlTrace)) throw Exception(u"PL/SQL Trace is not set");
}

Word TOraTrace::ServerVersion() { return FSession->OCIConnection()->GetOracleVersion(); }

std::unique_ptr<TOraSQL> TOraTrace::NewStatement(const String& SQL) {
    auto statement = std::make_unique<TOraSQL>(nullptr);
    statement->SetSession(FSession);
    statement->SQL()->SetText(SQL);
    return statement;
}

void TOraTrace::Send(const String& SQL) { NewStatement(SQL)->Execute(); }

void TOraTrace::SendInteger(const String& SQL, const String& Name, Integer Value) {
    std::unique_ptr<TOraSQL> statement = NewStatement(SQL);
    TOraParam* param = statement->ParamByName(Name);
    param->SetDataType(ftInteger);
    param->SetAsInteger(Value);
    statement->Execute();
}

// ALTER SESSION takes no bind variables, so the identifier goes into the text as a quoted literal.
void TOraTrace::SendIdentifier() {
    Send(u"ALTER SESSION SET tracefile_identifier = " + OraQuotedLiteral(FTraceFileIdentifier));
}

void TOraTrace::SendMaxFileSize() {
    const String size = FMaxTraceFileSize == -1 ? String(u"UNLIMITED") : IntToStr(FMaxTraceFileSize);
    Send(u"ALTER SESSION SET max_dump_file_size = " + size);
}

// The event goes last, so the statistics settings are in place when tracing begins. The default
// mode sends TYPICAL (from 9200 on), then TRUE, then level 1.
void TOraTrace::SendMode() {
    if (ServerVersion() >= TraceStatisticsVersion)
        Send(u"ALTER SESSION SET statistics_level = " + StatisticsLevel(FSqlTraceMode));
    Send(u"ALTER SESSION SET timed_statistics = " +
         String(FSqlTraceMode.Contains(smTimedStatistics) ? u"TRUE" : u"FALSE"));
    Send(u"ALTER SESSION SET EVENTS '10046 trace name context forever, level " + EventLevel(FSqlTraceMode) + u"'");
}

// The identifier and size limit go before the event so that they already apply when it starts
// writing. The flag is set only after every statement has succeeded; after a failure the next
// start sends them all again.
void TOraTrace::SqlTraceStart() {
    CheckSession();
    if (FState.Contains(tsSqlTrace) || FSqlTraceMode.Empty()) return;
    if (!FTraceFileIdentifier.empty()) SendIdentifier();
    if (FMaxTraceFileSize != 0) SendMaxFileSize();
    SendMode();
    FState.Include(tsSqlTrace);
}

void TOraTrace::SqlTraceStop() {
    CheckSession();
    if (!FState.Contains(tsSqlTrace)) return;
    Send(u"ALTER SESSION SET EVENTS '10046 trace name context off'");
    // Cleared only once the server has accepted the stop, so a failed one can be tried again.
    FState.Exclude(tsSqlTrace);
}

// Does nothing with an empty mode, which is the default. Since SetPlSqlTraceMode only stores its
// value, a mode changed during a running trace is not sent until the trace is stopped and started
// again.
void TOraTrace::PlSqlTraceStart() {
    CheckSession();
    if (FState.Contains(tsPlSqlTrace) || FPlSqlTraceMode.Empty()) return;
    SendInteger(u"BEGIN\r\n  dbms_trace.set_plsql_trace(:level);\r\nEND;", u"level", PlSqlTraceLevel(FPlSqlTraceMode));
    FState.Include(tsPlSqlTrace);
}

void TOraTrace::PlSqlTraceStop() {
    CheckSession();
    if (!FState.Contains(tsPlSqlTrace)) return;
    Send(u"BEGIN\r\n  dbms_trace.clear_plsql_trace;\r\nEND;");
    FState.Exclude(tsPlSqlTrace);
}

void TOraTrace::PlSqlTracePause() {
    CheckPlSqlTrace();
    Send(u"BEGIN\r\n  dbms_trace.pause_plsql_trace;\r\nEND;");
}

void TOraTrace::PlSqlTraceResume() {
    CheckPlSqlTrace();
    Send(u"BEGIN\r\n  dbms_trace.resume_plsql_trace;\r\nEND;");
}

void TOraTrace::PlSqlTraceComment(const String& Comment) {
    CheckPlSqlTrace();
    std::unique_ptr<TOraSQL> statement = NewStatement(u"BEGIN\r\n  dbms_trace.comment_plsql_trace(:comment);\r\nEND;");
    TOraParam* param = statement->Params()->Items(0);
    param->SetDataType(ftString);
    param->SetAsString(Comment);
    statement->Execute();
}

// Unlike pause, resume and comment, this needs only a connected session, not a running PL/SQL
// trace.
void TOraTrace::PlSqlTraceLimit(Integer Limit) {
    CheckSession();
    SendInteger(u"BEGIN\r\n  dbms_trace.limit_plsql_trace(:limit);\r\nEND;", u"limit", Limit);
}

Integer TOraTrace::PlSqlTraceRunNumber() {
    CheckPlSqlTrace();
    std::unique_ptr<TOraSQL> statement = NewStatement(u"BEGIN\r\n  :n := dbms_trace.get_plsql_trace_runnumber;\r\nEND;");
    TOraParam* number = statement->ParamByName(u"N");
    number->SetDataType(ftInteger);
    // The block assigns the parameter, so it is declared as output and read only after Execute.
    number->SetParamType(ptOutput);
    statement->Execute();
    return number->AsInteger();
}

String TOraTrace::SingleValue(const String& SQL) {
    TOraQuery query(nullptr);
    query.SetSession(FSession);
    query.SQL()->SetText(SQL);
    query.Open();
    Integer rows = 0;
    String value;
    // Two rows are enough to tell one from many, so the fetch stops there. No rows leaves 0 and
    // several leave 2, and both fail the assertion below.
    for (; !query.Eof() && rows < 2; query.Next(), ++rows)
        if (rows == 0) value = query.Fields()->Fields(0)->AsString();
    Assert(rows == 1, [&] { return u"The query must return exactly one row: " + SQL; });
    return value;
}

Integer TOraTrace::GetSessionPID() {
    CheckSession();
    return StrToInt(SingleValue(
        u"SELECT a.spid FROM v$process a, v$session b WHERE a.addr = b.paddr AND b.audsid = "
        u"sys_context('userenv', 'sessionid')"));
}

String TOraTrace::GetTraceFileName() {
    // Comes first because it also checks the session, which ServerVersion uses without a test of
    // its own.
    const Integer pid = GetSessionPID();
    const bool named = ServerVersion() >= TraceDbNameVersion;
    const String dbName = named ? SingleValue(u"SELECT value FROM v$parameter WHERE name = 'db_name'") : String();
    const String directory = SingleValue(u"SELECT value FROM v$parameter WHERE name = 'user_dump_dest'");
    // With process 1234, database "orcl" and identifier "T1" the file is "orcl_ora_1234_T1.trc";
    // below version 9000 the number is padded to five digits instead, giving "ora01234_T1.trc".
    String name = named ? dbName + u"_ora_" + IntToStr(pid) : Format(u"ora%.5d", {pid});
    if (!FTraceFileIdentifier.empty()) name += u"_" + FTraceFileIdentifier;
    return JoinDumpPath(directory, name + u".trc");
}
