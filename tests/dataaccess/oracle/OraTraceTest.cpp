// The server trace component over the stand-in: the statements it sends on connect, on
// disconnect and on each call, read back from the stand-in's statement record, and the trace
// file name it computes from the server's views.
#include "OraSessionSupport.h"

#include "dataaccess/framework/REZevivoMonitor.h"
#include "dataaccess/oracle/OraSQLMonitor.h"
#include "dataaccess/oracle/OraTrace.h"

namespace {

using TTracePtr = std::unique_ptr<TOraTrace, TFreeDeleter>;

class OraTraceTest : public OraSessionTest {
protected:
    // The trace goes before the session it is linked to. The engine outlives a single test, so the
    // process id and dump directory set by the file name test are put back for the tests that
    // follow.
    void TearDown() override {
        trace.reset();
        engine->SetFixedProcessId(0);
        engine->SetInstanceParameter("user_dump_dest", "/u01/app/oracle/admin/orcl/udump");
        OraSessionTest::TearDown();
    }
    // A stand-in that reports the server version given.
    void ServerVersion(const std::string& version) {
        OraServerOptions options;
        options.versionText = version;
        StartListener(options);
    }
    // The trace's statements sent from the mark on (the session's own set-up left out).
    std::vector<std::string> TraceSentSince(std::size_t mark) const {
        std::vector<std::string> sent;
        // Keeps a statement only if it starts with one of the four prefixes; rfind with position 0
        // looks nowhere but at the start. A test that makes the trace send another kind of
        // statement needs its prefix added here, or the statement drops out of the comparison.
        for (const std::string& s : SentSince(mark))
            if (s.rfind("ALTER SESSION", 0) == 0 || s.rfind("BEGIN", 0) == 0 || s.rfind("SELECT a.spid", 0) == 0 ||
                s.rfind("SELECT value FROM v$parameter", 0) == 0)
                sent.push_back(s);
        return sent;
    }
    // Replaces the trace of an earlier call. Enabled is set before the session is attached, and
    // the session is not yet connected, so a test can still change the modes before anything is
    // sent.
    TOraSession* TracedSession(bool enabled = true) {
        TOraSession* session = NewSession();
        trace.reset(new TOraTrace(nullptr));
        trace->SetEnabled(enabled);
        trace->SetSession(session);
        return session;
    }

    TTracePtr trace;
};

using Texts = std::vector<std::string>;

const std::string kTraceOff = "ALTER SESSION SET EVENTS '10046 trace name context off'";

TEST_F(OraTraceTest, DefaultsOnA10_2ServerTraceFromConnectToDisconnect) {
    ServerVersion("10.2.0.1.0");
    TOraSession* session = TracedSession();
    EXPECT_EQ(session->Trace(), trace.get());
    session->Connect();
    EXPECT_EQ(TraceSentSince(0), (Texts{"ALTER SESSION SET statistics_level = TYPICAL",
                                       "ALTER SESSION SET timed_statistics = TRUE",
                                       "ALTER SESSION SET EVENTS '10046 trace name context forever, level 1'"}));
    // No PL/SQL trace with an empty mode.
    EXPECT_EQ(trace->State(), TTraceState{tsSqlTrace});
    // Statements are compared from a mark on, so the ones sent on connect do not count towards the
    // disconnect.
    const std::size_t mark = Statements().size();
    session->Disconnect();
    EXPECT_EQ(TraceSentSince(mark), Texts{kTraceOff});
    EXPECT_TRUE(trace->State().Empty());
    // The next connect traces again.
    session->Connect();
    EXPECT_EQ(trace->State(), TTraceState{tsSqlTrace});
}

TEST_F(OraTraceTest, ModeStatementsByModeAndServer) {
    // The event level is 1 on its own, 4 with bind variables, 8 with wait events and 12 with both.
    // The ALL statistics level wins over TYPICAL, and neither gives BASIC. Timed statistics are
    // switched off explicitly when not asked for, and an empty mode sends nothing at all.
    const struct {
        const char* version;
        TSqlTraceMode mode;
        Texts sent;
    } cases[] = {
        {"10.2.0.1.0",
         {smBindVariables, smWaitEvents},
         {"ALTER SESSION SET statistics_level = BASIC", "ALTER SESSION SET timed_statistics = FALSE",
          "ALTER SESSION SET EVENTS '10046 trace name context forever, level 12'"}},
        {"10.2.0.1.0",
         {smAllStatistics, smTypicalStatistics, smBindVariables, smTimedStatistics},
         {"ALTER SESSION SET statistics_level = ALL", "ALTER SESSION SET timed_statistics = TRUE",
          "ALTER SESSION SET EVENTS '10046 trace name context forever, level 4'"}},
        {"9.2.0.1.0",
         {smTypicalStatistics, smWaitEvents},
         {"ALTER SESSION SET statistics_level = TYPICAL", "ALTER SESSION SET timed_statistics = FALSE",
          "ALTER SESSION SET EVENTS '10046 trace name context forever, level 8'"}},
        // Before 9.2 the server has no statistics level.
        {"9.0.1.0.0",
         {smAllStatistics, smTimedStatistics},
         {"ALTER SESSION SET timed_statistics = TRUE",
          "ALTER SESSION SET EVENTS '10046 trace name context forever, level 1'"}},
        {"10.2.0.1.0", {}, {}},
    };
    for (const auto& c : cases) {
        ServerVersion(c.version);
        TOraSession* session = TracedSession();
        // Set before the connect, so that the connect sends the whole set of statements once, for
        // this mode.
        trace->SetSqlTraceMode(c.mode);
        session->Connect();
        EXPECT_EQ(TraceSentSince(0), c.sent) << c.version << " " << c.mode.Bits();
        EXPECT_EQ(trace->State().Contains(tsSqlTrace), !c.mode.Empty());
        session->Disconnect();
    }
}

TEST_F(OraTraceTest, IdentifierWithAnApostropheAndTheDumpFileSize) {
    TOraSession* session = TracedSession();
    trace->SetTraceFileIdentifier(u"it's");
    trace->SetMaxTraceFileSize(-1);
    session->Connect();
    const Texts sent = TraceSentSince(0);
    // A fatal check, because the lines below index the first two elements.
    ASSERT_GE(sent.size(), 2u);
    // The apostrophe is doubled inside the SQL literal, and the query below shows that the server
    // reads back the single one. Identifier and file size go ahead of the trace statements on
    // connect.
    EXPECT_EQ(sent[0], "ALTER SESSION SET tracefile_identifier = 'it''s'");
    // A size of -1 is sent as the word UNLIMITED, any other size here as its number.
    EXPECT_EQ(sent[1], "ALTER SESSION SET max_dump_file_size = UNLIMITED");
    // The server took the identifier as written.
    EXPECT_EQ(QueryTexts(session->OCIConnection(), u"SELECT value FROM v$parameter WHERE name = 'tracefile_identifier'"),
              std::vector<String>{u"it's"});

    // While tracing, a change is sent at once; an emptied mode stops the trace.
    std::size_t mark = Statements().size();
    trace->SetMaxTraceFileSize(5000);
    trace->SetTraceFileIdentifier(u"run2");
    EXPECT_EQ(TraceSentSince(mark), (Texts{"ALTER SESSION SET max_dump_file_size = 5000",
                                          "ALTER SESSION SET tracefile_identifier = 'run2'"}));
    mark = Statements().size();
    // A new mode while tracing sends the complete set again, without switching the event off
    // first, so that settings of the old mode do not linger.
    trace->SetSqlTraceMode({smWaitEvents});
    EXPECT_EQ(TraceSentSince(mark), (Texts{"ALTER SESSION SET statistics_level = BASIC",
                                          "ALTER SESSION SET timed_statistics = FALSE",
                                          "ALTER SESSION SET EVENTS '10046 trace name context forever, level 8'"}));
    mark = Statements().size();
    trace->SetSqlTraceMode({});
    EXPECT_EQ(TraceSentSince(mark), Texts{kTraceOff});
    EXPECT_TRUE(trace->State().Empty());
}

TEST_F(OraTraceTest, PlsqlTraceCalls) {
    TOraSession* session = TracedSession();
    // An empty SQL trace mode keeps the ALTER SESSION statements out of the record, which leaves
    // only the PL/SQL blocks to compare.
    trace->SetSqlTraceMode({});
    session->Connect();
    // Nothing to trace with an empty mode.
    trace->PlSqlTraceStart();
    EXPECT_TRUE(trace->State().Empty());
    // Each of these calls must check for a running PL/SQL trace before it reaches the server. They
    // are wrapped as functions so that one loop checks the same message for all four.
    for (const auto& call : std::vector<std::function<void()>>{[&] { trace->PlSqlTracePause(); },
                                                               [&] { trace->PlSqlTraceResume(); },
                                                               [&] { trace->PlSqlTraceComment(u"x"); },
                                                               [&] { trace->PlSqlTraceRunNumber(); }}) {
        try {
            call();
            ADD_FAILURE() << "a PL/SQL trace call ran without the trace";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), u"PL/SQL Trace is not set");
        }
    }

    const std::size_t mark = Statements().size();
    // Setting the mode sends nothing by itself; the first block recorded after the mark belongs to
    // PlSqlTraceStart.
    trace->SetPlSqlTraceMode({pmAllCalls, pmAllSql, pmEnabledLines});
    trace->PlSqlTraceStart();
    EXPECT_EQ(trace->State(), TTraceState{tsPlSqlTrace});
    trace->PlSqlTracePause();
    trace->PlSqlTraceResume();
    // The comment travels as a bind value, so its quotes need no doubling and the block's text is
    // the same for any comment.
    trace->PlSqlTraceComment(u"step 'one'");
    trace->PlSqlTraceLimit(500);
    // The number depends on the runs the server has counted so far, so it is kept and later
    // compared with the next run instead of with a constant.
    const Integer run = trace->PlSqlTraceRunNumber();
    EXPECT_GT(run, 0);
    trace->PlSqlTraceStop();
    EXPECT_TRUE(trace->State().Empty());
    // The blocks as the server received them: the session sends line ends as LF.
    EXPECT_EQ(TraceSentSince(mark), (Texts{"BEGIN\n  dbms_trace.set_plsql_trace(:level);\nEND;",
                                          "BEGIN\n  dbms_trace.pause_plsql_trace;\nEND;",
                                          "BEGIN\n  dbms_trace.resume_plsql_trace;\nEND;",
                                          "BEGIN\n  dbms_trace.comment_plsql_trace(:comment);\nEND;",
                                          "BEGIN\n  dbms_trace.limit_plsql_trace(:limit);\nEND;",
                                          "BEGIN\n  :n := dbms_trace.get_plsql_trace_runnumber;\nEND;",
                                          "BEGIN\n  dbms_trace.clear_plsql_trace;\nEND;"}));
    // A new start is a new run on the server.
    trace->PlSqlTraceStart();
    EXPECT_EQ(trace->PlSqlTraceRunNumber(), run + 1);
}

TEST_F(OraTraceTest, PlsqlTraceLevelIsTheSumOfTheModeWeights) {
    // The weights are added up, so each set of modes has its own level. The four groups give 1,
    // 14, 96 and 384, and all modes together 1 + 14 + 96 + 384 = 495.
    const struct {
        TPlSqlTraceMode mode;
        const char16_t* level;
    } cases[] = {
        {{pmAllCalls}, u"1"},
        {{pmEnabledCalls, pmAllExceptions, pmEnabledExceptions}, u"14"},
        {{pmAllSql, pmEnabledSql}, u"96"},
        {{pmAllLines, pmEnabledLines}, u"384"},
        {{pmAllCalls, pmEnabledCalls, pmAllExceptions, pmEnabledExceptions, pmAllSql, pmEnabledSql, pmAllLines,
          pmEnabledLines},
         u"495"},
    };
    // The monitor reports the value bound to :level.
    std::unique_ptr<TOraSQLMonitor, TFreeDeleter> monitor(new TOraSQLMonitor(nullptr));
    monitor->SetOptions({moCustom});
    std::vector<String> executed;
    monitor->SetOnSQL([&](TObject*, const String& Text, TDATraceFlag Flag) {
        // Only executions are collected; other events the monitor reports would upset the count of
        // one checked below.
        if (Flag == tfQExecute) executed.push_back(Text);
    });
    // The trace is not enabled, so the connect starts nothing, yet PlSqlTraceStart still works
    // when called directly.
    TOraSession* session = TracedSession(false);
    session->Connect();
    for (const auto& c : cases) {
        // Drops what the stop of the previous case added to the list.
        executed.clear();
        trace->SetPlSqlTraceMode(c.mode);
        trace->PlSqlTraceStart();
        ASSERT_EQ(executed.size(), 1u);
        // The monitor shows the block with the CR LF line ends it was written with, unlike the
        // server's record, where they are LF. The bound value follows on a line of its own.
        EXPECT_EQ(executed[0], u"BEGIN\r\n  dbms_trace.set_plsql_trace(:level);\r\nEND;\r\n:level(INTEGER)=" +
                                   String(c.level));
        trace->PlSqlTraceStop();
    }
}

TEST_F(OraTraceTest, EnabledAndSessionChangesStartAndStop) {
    TOraSession* first = TracedSession(false);
    first->Connect();
    EXPECT_TRUE(TraceSentSince(0).empty());
    // On a connected session the switch acts at once, without waiting for the next connect.
    trace->SetEnabled(true);
    EXPECT_EQ(trace->State(), TTraceState{tsSqlTrace});
    std::size_t mark = Statements().size();
    trace->SetEnabled(false);
    EXPECT_EQ(TraceSentSince(mark), Texts{kTraceOff});

    // Switched on again so that the move to the second session finds a running trace to stop.
    trace->SetEnabled(true);
    TOraSession* second = NewSession();
    second->Connect();
    trace->SetSession(second);
    // The old session stopped tracing and the new one started.
    const std::vector<OraSessionRecord> records = listener->Sessions();
    // The records come in the order the sessions connected, so 0 is the first session and 1 the
    // second. A fatal check guards the indexing.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].statements.back(), kTraceOff);
    EXPECT_EQ(records[1].statements.back(), "ALTER SESSION SET EVENTS '10046 trace name context forever, level 1'");
    // A session and its trace point at each other, so moving the trace must also clear the old
    // session's pointer.
    EXPECT_EQ(first->Trace(), nullptr);
    EXPECT_EQ(second->Trace(), trace.get());

    // The session's side of the link moves the trace too.
    first->SetTrace(trace.get());
    EXPECT_EQ(trace->Session(), first);
    EXPECT_EQ(second->Trace(), nullptr);
}

TEST_F(OraTraceTest, ChecksAndDetaching) {
    trace.reset(new TOraTrace(nullptr));
    // Runs a step and answers the message of its error, or a fixed text if it did not throw. The
    // fixed text is built as a String because both returns of the lambda must have the same type.
    auto messageOf = [](const std::function<void()>& step) {
        try {
            step();
        } catch (const Exception& e) {
            return e.Message();
        }
        return String(u"no error");
    };
    // The missing session is reported first; the connection is checked only once there is a
    // session, as the next group shows.
    EXPECT_EQ(messageOf([&] { trace->SqlTraceStart(); }), u"Session is not defined");
    EXPECT_EQ(messageOf([&] { trace->GetSessionPID(); }), u"Session is not defined");
    TOraSession* session = NewSession();
    trace->SetSession(session);
    EXPECT_EQ(messageOf([&] { trace->SqlTraceStop(); }), u"Session is not connected");
    EXPECT_EQ(messageOf([&] { trace->PlSqlTraceLimit(10); }), u"Session is not connected");
    EXPECT_EQ(messageOf([&] { trace->GetTraceFileName(); }), u"Session is not connected");

    // Destroying either side unlinks the other.
    sessions.clear();
    EXPECT_EQ(trace->Session(), nullptr);
    // The first session is gone, so a new one is needed to try the other direction, in which the
    // trace dies first and the session must drop its pointer.
    session = NewSession();
    trace->SetSession(session);
    trace.reset();
    EXPECT_EQ(session->Trace(), nullptr);
}

TEST_F(OraTraceTest, TraceFileNameFollowsTheServer) {
    // The 8.1.7 server names the file by the process id alone, padded to five digits: 123 gives
    // ora00123.trc. The later ones put the database name in front, leave the id unpadded and add
    // the identifier if there is one, as in ORCL_ora_123_x.trc. In the file name an apostrophe is
    // not doubled.
    const struct {
        const char* version;
        bool named;  // the database name is read first
        const char* dumpDirectory;
        const char16_t* identifier;
        const char16_t* name;
    } cases[] = {
        {"8.1.7.0.0", false, "C:\\dump", u"", u"C:\\dump\\ora00123.trc"},
        {"8.1.7.0.0", false, "/u01/dump", u"", u"/u01/dump/ora00123.trc"},
        {"9.2.0.1.0", true, "C:\\oracle\\udump", u"x", u"C:\\oracle\\udump\\ORCL_ora_123_x.trc"},
        {"10.2.0.1.0", true, "/u01/app/oracle/udump", u"it's", u"/u01/app/oracle/udump/ORCL_ora_123_it's.trc"},
        // A directory given with its separator is not given a second one.
        {"10.2.0.1.0", true, "/u01/dump/", u"", u"/u01/dump/ORCL_ora_123.trc"},
        // Both separators: the server's own form is not told by the slash.
        {"10.2.0.1.0", true, "C:\\app/dump", u"", u"C:\\app/dump\\ORCL_ora_123.trc"},
    };
    // A fixed process id makes the expected names constant.
    engine->SetFixedProcessId(123);
    for (const auto& c : cases) {
        engine->SetInstanceParameter("user_dump_dest", c.dumpDirectory);
        ServerVersion(c.version);
        // The name is worked out from the server's views, so no trace has to be running.
        TOraSession* session = TracedSession(false);
        trace->SetTraceFileIdentifier(c.identifier);
        session->Connect();
        EXPECT_EQ(trace->GetSessionPID(), 123);
        // Taken after GetSessionPID, so that its query is not counted among those of
        // GetTraceFileName.
        const std::size_t mark = Statements().size();
        EXPECT_EQ(StringToUtf8(trace->GetTraceFileName()), StringToUtf8(c.name)) << c.version << " " << c.dumpDirectory;
        const Texts sent = TraceSentSince(mark);
        // Two queries suffice where the name has no database part; the third reads the database
        // name. The dump directory comes last in both cases.
        ASSERT_EQ(sent.size(), c.named ? 3u : 2u);
        EXPECT_EQ(sent.back(), "SELECT value FROM v$parameter WHERE name = 'user_dump_dest'");
        session->Disconnect();
    }
}

}  // namespace
