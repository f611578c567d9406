// Connections failing on several threads at once: each reads its own error code and text
// from its own error handle, and a lost session's fatal error reaches only its own
// connection's error handler.
#include "tests/dataaccess/oracle/OraDirectSupport.h"
#include "tests/threads/ThreadsSupport.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr int FailingThreads = 6;
constexpr int FailingRounds = 100;

// The failure a thread provokes in a round, and how to recognise it: even threads name a
// column that does not exist (the name is in the text), odd threads a missing table.
struct TExpectedFailure {
    String sql;
    Integer code;
    String text;
};

TExpectedFailure FailureOf(int Thread, int Round) {
    if (Thread % 2 == 0) {
        const std::string name = "BAD_T" + std::to_string(Thread) + "_R" + std::to_string(Round);
        return {Utf8ToString("SELECT " + name + " FROM DUAL"), 904,
                Utf8ToString("ORA-00904: \"" + name + "\": invalid identifier")};
    }
    return {Utf8ToString("SELECT 1 FROM NO_TABLE_" + std::to_string(Thread)), 942,
            u"ORA-00942: table or view does not exist"};
}

std::string Describe(Integer code, const String& text) {
    return std::to_string(code) + " '" + StringToUtf8(text) + "'";
}

// What one connection's error handler was given.
struct THandled {
    std::mutex lock;
    std::vector<Integer> codes;
};

}  // namespace

class ErrorHandleTest : public OraDirectTest {};

TEST_F(ErrorHandleTest, SixConnectionsFailingAtOnceReadTheirOwnErrors) {
    StartListener();
    // One more server whose sessions are lost at their first row: its connection's fatal error
    // must stay its own. It has an engine of its own, as every stand-in has.
    OraEngine lostEngine;
    lostEngine.CreateSchema("SCOTT", "tiger");
    lostEngine.CreateTable("SCOTT", TableDef{"DEPT", {{"DNAME", OraType::Varchar2, 14}}});
    OraTableWriter(lostEngine, "SCOTT", "DEPT").Append({OraValue::String("ACCOUNTING")});
    OraListener lost(lostEngine, OraServerOptions{});
    lost.Start();
    std::vector<TOCIConnection*> connections;
    std::vector<std::unique_ptr<THandled>> handled;
    for (int t = 0; t <= FailingThreads; ++t) {
        TOCIConnection* c = NewConnection();
        if (t == FailingThreads) c->SetServer(Utf8ToString("127.0.0.1:" + std::to_string(lost.Port()) + ":ORCL"));
        handled.push_back(std::make_unique<THandled>());
        THandled* mine = handled.back().get();
        c->SetOnError([mine](Exception& E, bool&, bool&, bool&, Integer, TConnLostCause&) {
            if (auto* e = dynamic_cast<EOraError*>(&E)) {
                std::lock_guard hold(mine->lock);
                mine->codes.push_back(e->ErrorCode());
            }
        });
        c->Connect(String());
        connections.push_back(c);
    }
    OraFaults faults;
    faults.closeAfterRows = 0;
    lost.SetFaults(faults);

    const std::vector<std::string> reports = RunTogether(FailingThreads + 1, [&](int thread) -> std::string {
        TOCIConnection* c = connections[std::size_t(thread)];
        if (thread == FailingThreads) {
            try {
                QueryTexts(c, u"SELECT DNAME FROM DEPT");
            } catch (const EOraError& e) {
                return e.IsFatalError() ? std::string() : "not fatal: " + Describe(e.ErrorCode(), e.Message());
            }
            return "the lost session answered";
        }
        for (int round = 0; round < FailingRounds; ++round) {
            const TExpectedFailure expected = FailureOf(thread, round);
            TCommandPtr command(c->CreateCommand());
            command->SetSQL(expected.sql);
            try {
                command->Execute(1);
                return "round " + std::to_string(round) + ": no error";
            } catch (const EOraError& e) {
                if (e.ErrorCode() != expected.code || e.Message() != expected.text)
                    return "round " + std::to_string(round) + ": " + Describe(e.ErrorCode(), e.Message()) +
                           " for " + Describe(expected.code, expected.text);
            }
        }
        return std::string();
    });
    // The handlers' records go with this test; the closing logoffs report to nobody.
    for (TOCIConnection* c : connections) c->SetOnError(nullptr);
    EXPECT_EQ(Failures(reports), "");
    for (int t = 0; t < FailingThreads; ++t) {
        const std::vector<Integer> expected(std::size_t(FailingRounds), FailureOf(t, 0).code);
        EXPECT_EQ(handled[std::size_t(t)]->codes, expected) << "connection " << t;
    }
    ASSERT_FALSE(handled.back()->codes.empty());
    for (Integer code : handled.back()->codes) EXPECT_TRUE(EOraError(code, String()).IsFatalError()) << code;
}
