// The direct client against servers that misbehave on purpose: every case ends in an error
// with the code and text of the table, none crashes, spins or grows without bound, and the
// client connects normally to a sound server afterwards.
#include "StatementSupport.h"

#include "tests/support/HangLimit.h"
#include "tests/support/HostileServer.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include <sys/resource.h>

namespace {

using Step = THostileServer::TStep;
using HS = THostileServer;
using Script = std::vector<Step>;

// A call that has not ended after this long is a hang; the server is then stopped, which
// ends the call, and the row fails.
const int SafetyNetMs = qv::test::HangLimitMs();

// The CONNECT answered and the client's protocol request taken: the server is now expected to
// answer the negotiation.
Script Accepted(Script rest) {
    Script s = {HS::Accept(), HS::ReadPacket(), HS::Send(HS::AcceptPacket(2048)), HS::ReadPacket()};
    s.insert(s.end(), rest.begin(), rest.end());
    return s;
}

// The first bytes of a status message with error 1 in the encodings in force before the
// data-type negotiation (fixed-size integers, UB2 low byte first), up to its message text,
// which starts as a chunked value.
HS::TBytes StatusHeadWithChunkedText() {
    HS::TBytes p = {4, 0, 0, 0, 0, 1, 0};
    p.resize(1 + 47, 0);
    p.push_back(254);
    return p;
}

// Chunks of 64 bytes, as many as one packet holds.
HS::TBytes HostileChunks() {
    HS::TBytes p;
    for (int k = 0; k < 31; ++k) {
        p.push_back(64);
        p.insert(p.end(), 64, 'x');
    }
    return p;
}

// The same after the negotiation, where integers carry a length byte: error 1, then zeros
// up to the text.
HS::TBytes SessionStatusHeadWithChunkedText() {
    HS::TBytes p = {4, 0, 1, 1};
    p.resize(4 + 20, 0);
    p.push_back(254);
    return p;
}

// A session that the real server logged on; the hostile script takes over at the client's
// next call.
Script AfterLogon(uint16_t standIn, Script rest) {
    Script s = {HS::Accept(), HS::Relay(standIn, false)};
    s.insert(s.end(), rest.begin(), rest.end());
    return s;
}

// The process's peak resident memory so far, in bytes: a row that makes it grow by more than
// its bound made the client hold what the server sent, whatever the byte counts say.
std::size_t PeakResidentBytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return std::size_t(usage.ru_maxrss) * 1024;
}

HS::TBytes Refuse() { return HS::Packet(4, HS::TBytes(192, 'r')); }

enum class Action { Logon, Commit, Fetch, FetchLong, LobRead, SilentCall };

struct HostileRow {
    const char* name;
    std::function<Script(uint16_t standIn)> script;
    Action action;
    Integer timeoutMs;  // the client's connect time-out
    sb4 code;
    const char16_t* text;
};

const HostileRow Rows[] = {
    {"a break answered by a break, a reset and a cut status",
     [](uint16_t) {
         return Accepted({HS::Forever(), HS::Send(HS::Marker(1)), HS::ReadPacket(),
                          HS::Send(HS::Join({HS::Marker(2), HS::Data({4, 0, 1, 5})}))});
     },
     Action::Logon, 20000, -3106, u"ORA-03106: fatal two-task communication protocol error"},
    {"after the logon, a break answered by a break, a reset and a cut status",
     [](uint16_t port) {
         return AfterLogon(port, {HS::Forever(), HS::Send(HS::Marker(1)), HS::ReadPacket(),
                                  HS::Send(HS::Join({HS::Marker(2), HS::Data({4, 0, 1, 5})}))});
     },
     Action::Commit, 20000, -3106, u"ORA-03106: fatal two-task communication protocol error"},
    {"break markers that never reset",
     [](uint16_t) { return Accepted({HS::Forever(), HS::Send(HS::Marker(1))}); }, Action::Logon, 20000, -3106,
     u"ORA-03106: fatal two-task communication protocol error"},
    {"break and reset pairs forever",
     [](uint16_t) { return Accepted({HS::Forever(), HS::Send(HS::Join({HS::Marker(1), HS::Marker(2)}))}); },
     Action::Logon, 20000, -3106, u"ORA-03106: fatal two-task communication protocol error"},
    {"a refusal dripped a byte at a time",
     [](uint16_t) { return Script{HS::Accept(), HS::ReadPacket(), HS::Forever(), HS::Drip(Refuse(), 500)}; },
     Action::Logon, 1000, -12170, u"ORA-12170: TNS:Connect timeout occurred"},
    {"redirects to itself",
     [](uint16_t) {
         return Script{HS::Forever(), HS::Accept(), HS::ReadPacket(), HS::Pause(300), HS::RedirectSelf()};
     },
     Action::Logon, 1000, -12170, u"ORA-12170: TNS:Connect timeout occurred"},
    {"the negotiation reply dripped",
     [](uint16_t) { return Accepted({HS::Forever(), HS::Drip(HS::Data(HS::TBytes(2000, 1)), 100)}); },
     Action::Logon, 1000, -12170, u"ORA-12170: TNS:Connect timeout occurred"},
    {"an error text without end",
     [](uint16_t) {
         return Accepted({HS::Send(HS::Marker(1)), HS::ReadPacket(),
                          HS::Send(HS::Join({HS::Marker(2), HS::Data(StatusHeadWithChunkedText())})), HS::Forever(),
                          HS::Send(HS::Data(HostileChunks()))});
     },
     Action::Logon, 20000, -3106, u"ORA-03106: fatal two-task communication protocol error"},
    {"after the logon, an error text without end",
     [](uint16_t port) {
         return AfterLogon(port, {HS::Send(HS::Marker(1)), HS::ReadPacket(),
                                  HS::Send(HS::Join({HS::Marker(2), HS::Data(SessionStatusHeadWithChunkedText())})),
                                  HS::Forever(), HS::Send(HS::Data(HostileChunks()))});
     },
     Action::Commit, 20000, -3106, u"ORA-03106: fatal two-task communication protocol error"},
    {"closed during the logon", [](uint16_t) { return Accepted({HS::Close()}); }, Action::Logon, 20000, -12571,
     u"ORA-12571"},
    {"closed during a fetch",
     [](uint16_t port) { return Script{HS::Accept(), HS::Relay(port, true), HS::PassReply(30), HS::Close()}; },
     Action::Fetch, 20000, -12571, u"ORA-12571"},
    {"closed during a LOB read",
     [](uint16_t port) { return Script{HS::Accept(), HS::Relay(port, true), HS::PassReply(30), HS::Close()}; },
     Action::LobRead, 20000, -12571, u"ORA-12571"},
    {"LOB data without end",
     [](uint16_t port) {
         return AfterLogon(port, {HS::Send(HS::Data({14, 254})), HS::Forever(), HS::Send(HS::Data(HostileChunks()))});
     },
     Action::LobRead, 20000, -3106, u"ORA-03106: fatal two-task communication protocol error"},
    {"a fetched LONG RAW without end",
     [](uint16_t port) {
         return Script{HS::Accept(), HS::Relay(port, true), HS::PassPacket(), HS::Forever(),
                       HS::Send(HS::Data(HostileChunks()))};
     },
     Action::FetchLong, 20000, -3106, u"ORA-03106: fatal two-task communication protocol error"},
    {"silent after the logon, ended by a break from another thread",
     [](uint16_t port) { return Script{HS::Accept(), HS::Relay(port, false), HS::Silent()}; }, Action::SilentCall,
     20000, -1013, u"ORA-01013: user requested cancel of current operation"},
    {"a DATA packet longer than its header says",
     [](uint16_t) {
         HS::TBytes body = {0, 0, 1, 6, 0};
         body.resize(200, 'A');
         return Accepted({HS::Send(HS::Packet(6, body, 20)), HS::Silent()});
     },
     Action::Logon, 20000, -1, u"NET: Net error 203"},
    {"a redirect without an address",
     [](uint16_t) { return Script{HS::Accept(), HS::ReadPacket(), HS::Send(HS::Packet(5, {0, 0})), HS::Silent()}; },
     Action::Logon, 20000, -3106, u"ORA-03106: fatal two-task communication protocol error"},
    {"an ACCEPT with SDU 0",
     [](uint16_t) { return Script{HS::Accept(), HS::ReadPacket(), HS::Send(HS::AcceptPacket(0)), HS::Silent()}; },
     Action::Logon, 20000, -3106, u"ORA-03106: fatal two-task communication protocol error"},
    {"an ACCEPT with SDU 1",
     [](uint16_t) { return Script{HS::Accept(), HS::ReadPacket(), HS::Send(HS::AcceptPacket(1)), HS::Silent()}; },
     Action::Logon, 20000, -3106, u"ORA-03106: fatal two-task communication protocol error"},
};

class HostileServerTest : public StatementTest {
protected:
    static void SetUpTestSuite() {
        StatementTest::SetUpTestSuite();
        engine->CreateTable("SCOTT", TableDef{"HOSTILE_LOB", {{"B", OraType::Blob}}});
        // A value longer than one packet, so the reply's first packet ends inside it.
        engine->CreateTable("SCOTT", TableDef{"HOSTILE_LONG", {{"L", OraType::LongRaw}}});
        engine->InTransaction([] {
            OraTableWriter w(*engine, "SCOTT", "HOSTILE_LONG");
            w.Append({OraValue::Raw(std::string(20000, 'l'))});
        });
    }

    // The call the row names, on a session through the hostile server; answers its status.
    sword RunAction(const HostileRow& row, THostileServer& server, TDirectSession& s) {
        const sword logon = s.Begin(server.ConnectText(), "scott", "tiger", row.timeoutMs);
        if (row.action == Action::Logon)
            return logon;
        EXPECT_EQ(logon, 0) << StringToAnsi(s.Message());
        if (logon != 0)
            return logon;
        switch (row.action) {
            case Action::Commit:
                server.Arm();
                return OCITransCommit(s.Context, s.Error, 0);
            case Action::Fetch: {
                TDirectStmt st(s);
                EXPECT_EQ(st.Prepare("SELECT N, TXT FROM NUMS"), 0);
                EXPECT_EQ(st.Execute(0), 0) << StringToAnsi(s.Message());
                Integer n = 0;
                st.Define(1, &n, 4, 3);
                server.Arm();
                return st.Fetch(50);
            }
            case Action::FetchLong: {
                TDirectStmt st(s);
                EXPECT_EQ(st.Prepare("SELECT L FROM HOSTILE_LONG"), 0);
                EXPECT_EQ(st.Execute(0), 0) << StringToAnsi(s.Message());
                std::vector<Byte> buffer(30000);
                st.Define(1, buffer.data(), Integer(buffer.size()), 24);
                server.Arm();
                return st.Fetch(1);
            }
            case Action::LobRead: {
                void* lob = nullptr;
                EXPECT_EQ(OCIDescriptorAlloc(GlobalOCIEnv, &lob, 50, 0, nullptr), 0);
                {
                    TDirectStmt insert(s);
                    EXPECT_EQ(insert.Prepare("INSERT INTO HOSTILE_LOB VALUES (HEXTORAW('0102030405060708090A'))"), 0);
                    EXPECT_EQ(insert.Execute(1), 0) << StringToAnsi(s.Message());
                }
                TDirectStmt st(s);
                EXPECT_EQ(st.Prepare("SELECT B FROM HOSTILE_LOB"), 0);
                void* handle = lob;
                st.Define(1, &handle, sizeof handle, 113);
                EXPECT_EQ(st.Execute(0), 0) << StringToAnsi(s.Message());
                const sword fetched = st.Fetch(1);
                EXPECT_TRUE(fetched == 0 || fetched == 100) << StringToAnsi(s.Message());
                server.Arm();
                Byte buffer[64];
                ub4 amount = 10;
                const sword status =
                    OCILobRead(s.Context, s.Error, lob, &amount, 1, buffer, sizeof buffer, nullptr, nullptr, 0, 0);
                OCIDescriptorFree(lob, 50);
                return status;
            }
            case Action::SilentCall: {
                TDirectStmt st(s);
                EXPECT_EQ(st.Prepare("SELECT N FROM NUMS"), 0);
                server.Arm();
                // The break comes once the server has the request and keeps silent, from a
                // thread of its own with an error handle of its own.
                std::thread breaker([&] {
                    if (!server.WaitTriggered(SafetyNetMs))
                        return;
                    void* error = nullptr;
                    OCIHandleAlloc(GlobalOCIEnv, &error, 2, 0, nullptr);
                    OCIBreak(s.Context, static_cast<pOCIError>(error));
                    OCIHandleFree(error, 2);
                });
                const sword status = st.Execute(0);
                breaker.join();
                return status;
            }
            case Action::Logon: break;
        }
        return logon;
    }
};

TEST_F(HostileServerTest, EveryCaseEndsInAClearError) {
    StartListener();
    for (const HostileRow& row : Rows) {
        SCOPED_TRACE(row.name);
        THostileServer server(row.script(uint16_t(listener->Port())));
        // The safety net: a call still running after it is a hang, which the stop ends.
        std::mutex lock;
        std::condition_variable done;
        bool finished = false;
        std::thread watchdog([&] {
            std::unique_lock<std::mutex> guard(lock);
            if (!done.wait_for(guard, std::chrono::milliseconds(SafetyNetMs), [&] { return finished; }))
                server.Stop();
        });
        const std::size_t peakBefore = PeakResidentBytes();
        const auto start = std::chrono::steady_clock::now();
        TDirectSession s;
        const sword status = RunAction(row, server, s);
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        {
            std::lock_guard<std::mutex> guard(lock);
            finished = true;
        }
        done.notify_all();
        watchdog.join();

        EXPECT_EQ(status, -1);
        EXPECT_EQ(s.Code(), row.code);
        EXPECT_EQ(s.Message(), row.text);
        EXPECT_LT(elapsed, SafetyNetMs) << "the call hung";
        // Memory stays bounded: the client stops reading long before the server has sent
        // what an unbounded value would need.
        EXPECT_LT(server.BytesSent(), std::size_t(16) << 20);
        EXPECT_LT(PeakResidentBytes() - peakBefore, std::size_t(64) << 20) << "the peak resident memory grew";
        server.Stop();

        // The client itself is unharmed: a sound server serves a new session.
        TDirectSession fresh;
        ASSERT_EQ(fresh.Begin(Here(), "scott", "tiger", 20000), 0) << StringToAnsi(fresh.Message());
        EXPECT_EQ(OCITransCommit(fresh.Context, fresh.Error, 0), 0);
        EXPECT_EQ(fresh.End(), 0);
    }
}

}  // namespace
