// Direct-mode sessions connecting, querying with binds and disconnecting on eight threads at
// once: the process-wide mode switch and the direct client's function table stay in place for
// every connection that is counted, and every answer is the one its binds ask for.
#include "tests/dataaccess/oracle/OraDirectSupport.h"
#include "tests/threads/ThreadsSupport.h"

#include "dataaccess/oracle/OraSession.h"

#include <memory>
#include <string>

namespace {

using TSessionPtr = std::unique_ptr<TOraSession, TFreeDeleter>;

constexpr int StressThreads = 8;
constexpr int StressRounds = 40;

// One query with two binds on the connection; empty when the row is the right one.
std::string QueryWithBinds(TOCIConnection* Connection, int Thread, int Round) {
    TCommandPtr command(Connection->CreateCommand());
    command->SetSQL(u"SELECT :A + 1, 'w' || :B FROM DUAL");
    TOraParamDesc* a = command->FindParam(u"A");
    TOraParamDesc* b = command->FindParam(u"B");
    a->SetDataType(dcInt32);
    b->SetDataType(dcAnsiString);
    b->SetSize(40);
    const int value = Thread * 1000 + Round;
    const std::string text = "t" + std::to_string(Thread) + "r" + std::to_string(Round);
    a->SetValue(Variant(value));
    b->SetItemAsAnsiString(1, AnsiString(text));
    command->Prepare();
    command->Execute(1);
    Integer sum = 0;
    sb2 sumIndicator = 0;
    char word[41] = {};
    sb2 wordIndicator = 0;
    command->DefineData(1, dcInt32, dcUnknown, 4, &sum, &sumIndicator);
    command->DefineData(2, dcAnsiString, dcUnknown, 40, word, &wordIndicator);
    if (command->InternalFetch(1) != 1) return "round " + std::to_string(Round) + ": no row";
    if (sum != value + 1 || std::string(word) != "w" + text)
        return "round " + std::to_string(Round) + ": " + std::to_string(sum) + " '" + word + "' for " +
               std::to_string(value + 1) + " 'w" + text + "'";
    return std::string();
}

// A session component in direct mode, connected to the stand-in.
TSessionPtr ConnectedDirectSession(const String& Server) {
    TSessionPtr session(new TOraSession(nullptr));
    session->SetLoginPrompt(false);
    session->SetUsername(u"SCOTT");
    session->SetPassword(u"tiger");
    session->SetServer(Server);
    session->Options()->SetDirect(true);
    session->Connect();
    return session;
}

}  // namespace

class SessionStressTest : public OraDirectTest {};

// One thread opens and frees session components round after round, so that each one it frees
// is the last of the process and leaves direct mode, while seven threads connect and
// disconnect driver connections of their own: no connection may lose the direct client in the
// middle of its work.
TEST_F(SessionStressTest, TheLastSessionComponentLeavesDirectModeOnlyWhenNoConnectionIsOpen) {
    StartListener();
    const String server = Here();
    std::vector<TOCIConnection*> connections;
    for (int t = 0; t < StressThreads; ++t) connections.push_back(NewConnection());
    const std::vector<std::string> reports = RunTogether(StressThreads, [&](int thread) -> std::string {
        for (int round = 0; round < StressRounds; ++round) {
            if (thread == 0) {
                TSessionPtr session = ConnectedDirectSession(server);
                const std::string failure = QueryWithBinds(session->OCIConnection(), thread, round);
                if (!failure.empty()) return failure;
                continue;
            }
            TOCIConnection* c = connections[std::size_t(thread)];
            c->Connect(String());
            const std::string failure = QueryWithBinds(c, thread, round);
            c->Disconnect();
            if (!failure.empty()) return failure;
        }
        return std::string();
    });
    EXPECT_EQ(Failures(reports), "");
}

// Eight session components connect together from outside direct mode, query and are freed,
// round after round: each connect may be the first to switch the process into direct mode
// and each free the last to leave it, so every connect races the switch of another thread.
TEST_F(SessionStressTest, EightSessionComponentsEnterAndLeaveDirectModeTogether) {
    StartListener();
    const String server = Here();
    ASSERT_FALSE(IsDirectMode());
    const std::vector<std::string> reports = RunTogether(StressThreads, [&](int thread) -> std::string {
        for (int round = 0; round < StressRounds; ++round) {
            try {
                TSessionPtr session = ConnectedDirectSession(server);
                const std::string failure = QueryWithBinds(session->OCIConnection(), thread, round);
                if (!failure.empty()) return failure;
            } catch (const Exception& e) {
                return "round " + std::to_string(round) + ": " + StringToUtf8(e.Message());
            }
        }
        return std::string();
    });
    EXPECT_EQ(Failures(reports), "");
    EXPECT_EQ(ActiveConnectionCount.load(), 0);
}

// The same on the connections themselves, one per thread, with and without ThreadSafety.
TEST_F(SessionStressTest, EightConnectionsConnectQueryAndDisconnect) {
    StartListener();
    for (const bool threadSafety : {true, false}) {
        SCOPED_TRACE(threadSafety ? "ThreadSafety" : "no ThreadSafety");
        std::vector<TOCIConnection*> connections;
        for (int t = 0; t < StressThreads; ++t) {
            connections.push_back(NewConnection());
            connections.back()->SetProp(prThreadSafety, threadSafety);
        }
        const std::vector<std::string> reports = RunTogether(StressThreads, [&](int thread) -> std::string {
            TOCIConnection* c = connections[std::size_t(thread)];
            for (int round = 0; round < StressRounds; ++round) {
                c->Connect(String());
                const std::string failure = QueryWithBinds(c, thread, round);
                c->Disconnect();
                if (!failure.empty()) return failure;
            }
            return std::string();
        });
        EXPECT_EQ(Failures(reports), "");
        EXPECT_EQ(ActiveConnectionCount.load(), 0);
    }
}
