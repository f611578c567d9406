// A session's trace on the stand-in: the ALTER SESSION trace settings and events, the
// DBMS_TRACE calls, and the process, session and parameter views the trace file name is read
// from.
#include "testserver/OraEngine.h"
#include "testserver/OraPlsql.h"

#include "tests/testserver/ServerErrorSupport.h"

#include <gtest/gtest.h>

namespace {

// Ties one server engine to one logged-on session. The tests change the trace through SQL text or
// PL/SQL blocks, then read the result either straight from session.Trace() or through the v$
// views. GoogleTest builds a new fixture for each test, so settings and events do not carry over
// from one test to the next.
class OraSessionTraceTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine.CreateSchema("SCOTT", "tiger");
        session.Logon("SCOTT", "tiger");
    }
    // Takes the first column of the rows as text. Because the whole vector is compared, an
    // expected vector with one element also checks that exactly one row came back.
    std::vector<std::string> Column(const std::string& sql) {
        std::vector<std::string> values;
        auto cursor = session.Execute(sql);
        while (cursor->Next()) values.push_back(cursor->Value(size_t(0)).ToText());
        return values;
    }
    // The map is taken by reference because a block also writes to it: an assignment such as :n :=
    // ... leaves its result under N.
    void RunBlock(const std::string& block, std::map<std::string, OraValue>& binds) {
        OraPlsqlBlock(block).Run(session, binds);
    }

    // The session keeps a reference to the engine, so the engine must stay declared first; members
    // are destroyed in reverse order.
    OraEngine engine;
    OraServerSession session{engine};
};

TEST_F(OraSessionTraceTest, TraceSettingsAreTakenAndShownInVParameter) {
    // The doubled quote inside the literal stands for one quote, so the stored identifier is it's.
    session.Run("ALTER SESSION SET tracefile_identifier = 'it''s'");
    // The size is held as text, which lets a number and the word UNLIMITED share one field.
    session.Run("ALTER SESSION SET max_dump_file_size = 5000");
    session.Run("ALTER SESSION SET statistics_level = ALL");
    session.Run("ALTER SESSION SET timed_statistics = FALSE");
    EXPECT_EQ(session.Trace().fileIdentifier, "it's");
    EXPECT_EQ(session.Trace().maxDumpFileSize, "5000");
    EXPECT_EQ(Column("SELECT value FROM v$parameter WHERE name = 'statistics_level'"), std::vector<std::string>{"ALL"});
    EXPECT_EQ(Column("SELECT value FROM v$parameter WHERE name = 'timed_statistics'"),
              std::vector<std::string>{"FALSE"});
    EXPECT_EQ(Column("SELECT value FROM v$parameter WHERE name = 'tracefile_identifier'"),
              std::vector<std::string>{"it's"});
    session.Run("ALTER SESSION SET max_dump_file_size = UNLIMITED");
    EXPECT_EQ(session.Trace().maxDumpFileSize, "UNLIMITED");
}

TEST_F(OraSessionTraceTest, BadTraceSettingsChangeNothing) {
    // The fourth case pairs a valid setting with a bad one: timed_statistics = FALSE must not
    // stick when statistics_level = NONE is refused. The last case differs from a valid event
    // statement by its equals sign, and that gives 2248 instead of the 2194 of a malformed event
    // text.
    const struct {
        const char* sql;
        int code;
    } cases[] = {
        {"ALTER SESSION SET statistics_level = MOST", 96},
        {"ALTER SESSION SET timed_statistics = YES", 96},
        {"ALTER SESSION SET max_dump_file_size = 'lots'", 96},
        {"ALTER SESSION SET timed_statistics = FALSE statistics_level = NONE", 96},
        {"ALTER SESSION SET EVENTS '10046 trace name context sometimes'", 2194},
        {"ALTER SESSION SET EVENTS '10046 trace name context forever, level'", 2194},
        {"ALTER SESSION SET EVENTS 'trace name context off'", 2194},
        {"ALTER SESSION SET EVENTS = '10046 trace name context off'", 2248},
    };
    for (const auto& c : cases) EXPECT_EQ(CodeOf([&] { session.Run(c.sql); }), c.code) << c.sql;
    // Checked once after the whole list, so a single refused statement that left something behind
    // would show here.
    EXPECT_EQ(session.Trace().statisticsLevel, "TYPICAL");
    EXPECT_EQ(session.Trace().timedStatistics, "TRUE");
    EXPECT_TRUE(session.Trace().events.empty());
}

TEST_F(OraSessionTraceTest, EventsGoOnWithTheirLevelAndOff) {
    session.Run("ALTER SESSION SET EVENTS '10046 trace name context forever, level 12'");
    EXPECT_EQ(session.Trace().events, (std::map<int, int>{{10046, 12}}));
    // Without a level the event goes on at level 1, and the keywords are taken in upper case too.
    // The entry for 10046 stays as it was.
    session.Run("ALTER SESSION SET EVENTS '10053 TRACE NAME CONTEXT FOREVER'");
    EXPECT_EQ(session.Trace().events, (std::map<int, int>{{10046, 12}, {10053, 1}}));
    session.Run("ALTER SESSION SET EVENTS '10046 trace name context off'");
    EXPECT_EQ(session.Trace().events, (std::map<int, int>{{10053, 1}}));
}

TEST_F(OraSessionTraceTest, PlsqlTraceRunsPausesAndNumbersItsRuns) {
    // Bind names are stored in upper case without the colon, while the blocks write :level. One
    // map serves the whole test, so later blocks run with entries left by earlier ones.
    std::map<std::string, OraValue> binds{{"LEVEL", OraValue::Integer(33)}};
    RunBlock("BEGIN\r\n  dbms_trace.set_plsql_trace(:level);\r\nEND;", binds);
    EXPECT_EQ(session.Trace().plsqlLevel, 33);
    RunBlock("BEGIN\r\n  dbms_trace.pause_plsql_trace;\r\nEND;", binds);
    EXPECT_TRUE(session.Trace().plsqlPaused);
    RunBlock("BEGIN\r\n  dbms_trace.resume_plsql_trace;\r\nEND;", binds);
    EXPECT_FALSE(session.Trace().plsqlPaused);
    binds["COMMENT"] = OraValue::String("step one");
    RunBlock("BEGIN\r\n  dbms_trace.comment_plsql_trace(:comment);\r\nEND;", binds);
    EXPECT_EQ(session.Trace().plsqlComments, std::vector<std::string>{"step one"});
    binds["LIMIT"] = OraValue::Integer(100);
    RunBlock("BEGIN\r\n  dbms_trace.limit_plsql_trace(:limit);\r\nEND;", binds);
    EXPECT_EQ(session.Trace().plsqlLimit, 100);
    RunBlock("BEGIN\r\n  :n := dbms_trace.get_plsql_trace_runnumber;\r\nEND;", binds);
    // Copied out now, because the later call overwrites N.
    const std::string first = binds["N"].ToText();
    RunBlock("BEGIN\r\n  dbms_trace.clear_plsql_trace;\r\nEND;", binds);
    EXPECT_EQ(session.Trace().plsqlLevel, 0);
    // Another start is another run.
    RunBlock("BEGIN\r\n  dbms_trace.set_plsql_trace(:level);\r\nEND;", binds);
    RunBlock("BEGIN\r\n  :n := dbms_trace.get_plsql_trace_runnumber;\r\nEND;", binds);
    // Compares with the first number plus one, so the test does not depend on where the numbering
    // starts.
    EXPECT_EQ(std::stoll(binds["N"].ToText()), std::stoll(first) + 1);

    // A bad bind value can show up only in Run, since the constructor gets no binds. The missing
    // argument on the last line is refused with 6550 by the constructor alone.
    binds["LEVEL"] = OraValue::String("1.5");
    EXPECT_EQ(CodeOf([&] { RunBlock("BEGIN dbms_trace.set_plsql_trace(:level); END;", binds); }), 6502);
    EXPECT_EQ(CodeOf([&] { OraPlsqlBlock("BEGIN dbms_trace.set_plsql_trace; END;"); }), 6550);
}

TEST_F(OraSessionTraceTest, ProcessOfTheSessionAndTheInstanceParameters) {
    const std::string pid =
        "SELECT a.spid FROM v$process a, v$session b WHERE a.addr = b.paddr AND b.audsid = "
        "sys_context('userenv', 'sessionid')";
    EXPECT_EQ(Column(pid), std::vector<std::string>{std::to_string(4000 + session.Id())});
    // The fixed id replaces the default of 4000 plus the session id, even for a session that is
    // already logged on.
    engine.SetFixedProcessId(123);
    EXPECT_EQ(Column(pid), std::vector<std::string>{"123"});
    EXPECT_EQ(Column("SELECT value FROM v$parameter WHERE name = 'db_name'"), std::vector<std::string>{"ORCL"});
    engine.SetInstanceParameter("user_dump_dest", "C:\\dump");
    EXPECT_EQ(Column("SELECT value FROM v$parameter WHERE name = 'user_dump_dest'"),
              std::vector<std::string>{"C:\\dump"});
}

}  // namespace
