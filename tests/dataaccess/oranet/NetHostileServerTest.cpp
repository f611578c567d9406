// The direct client against servers that misbehave on purpose: every case ends in an error
// with the code and text of the table, after its time-out when the row has one and never in a
// hang, none crashes, spins or grows the heap by 64 MB, and the client connects normally to a
// sound server afterwards.
#include "StatementSupport.h"

#include "tests/support/HangLimit.h"
#include "tests/support/HeapPeak.h"
#include "tests/support/HostileServer.h"

#include "dataaccess/oranet/NetSession.h"
#include "dataaccess/oranet/NetSocketTransport.h"
#include "platform/net/WinSocket.h"
#include "tests/support/AwaitCondition.h"

#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace {

using Step = THostileServer::TStep;
using HS = THostileServer;
using Script = std::vector<Step>;

// A call that has not ended after this long is a hang; the server is then stopped, which
// ends the call, and the row fails.
const int SafetyNetMs = qv::test::HangLimitMs();


// A call that takes this long has hung, whatever a loaded machine adds to its time-out: ten times
// the row's time-out, at least ten seconds.
long long HangBoundMs(Integer TimeoutMs) { return 10LL * std::max<Integer>(TimeoutMs, 1000); }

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

// A whole status message refusing the logon (ORA-01017), in the encodings in force before the
// data-type negotiation, sent in place of a negotiation reply.
const char16_t* const LogonRefused = u"ORA-01017: invalid username/password; logon denied";
HS::TBytes NegotiationRefusal() {
    HS::TBytes p = {4, 0, 0, 0, 0, 0xF9, 0x03};
    p.resize(7 + 41, 0);
    const std::string text = "ORA-01017: invalid username/password; logon denied";
    p.push_back(uint8_t(text.size()));
    p.insert(p.end(), text.begin(), text.end());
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

// A server's DATA packets carrying the bytes, cut where a packet of the agreed 2048 bytes
// is full.
HS::TBytes DataPackets(const HS::TBytes& payload) {
    HS::TBytes out;
    for (std::size_t at = 0; at < payload.size(); at += 2000) {
        const auto from = payload.begin() + std::ptrdiff_t(at);
        const auto to = payload.begin() + std::ptrdiff_t(std::min(payload.size(), at + 2000));
        const HS::TBytes packet = HS::Data(HS::TBytes(from, to));
        out.insert(out.end(), packet.begin(), packet.end());
    }
    return out;
}

// A row header and one row of a NUMBER column (the value 1), as a fetch of one defined
// column gets them after the negotiation.
void WriteOneRow(OraTtcWriter& w) {
    w.UB1(6);
    w.UB1(0);
    w.UB2(0);
    w.UB2(0);
    w.UB2(0);
    w.UB2(0);
    w.UB1(7);
    w.Value(std::vector<Byte>{0xC1, 0x02});
    w.UB2(0);
}

// A fetch's reply of one row whose status claims rowCount rows.
HS::TBytes OneRowCounted(int code, int rowCount) {
    OraTtcWriter w;
    WriteOneRow(w);
    WriteStatus(w, code, rowCount, 3, code ? "ORA-01403: no data found" : "");
    return HS::Data(w.Bytes());
}

// A describe reply of the most columns a select list may have, each a VARCHAR2(10) named A;
// sent again and again it announces a select list without end.
HS::TBytes FullDescribe() {
    HS::TBytes payload = {8, 2, Byte(NetMaxSelectColumns >> 8), Byte(NetMaxSelectColumns & 0xFF)};
    const HS::TBytes column = {1, 0, 0, 0, 1, 10, 0, 0, 0, 0, 0, 1, 1, 0, 1, 1, 1, 'A', 0, 0};
    for (int k = 0; k < NetMaxSelectColumns; ++k)
        payload.insert(payload.end(), column.begin(), column.end());
    return DataPackets(payload);
}

// A VARCHAR2(10) column's description named with Name, as a describe reply carries it after
// the negotiation: the name's length as a UB4, then its bytes in chunks of 250.
HS::TBytes ColumnNamed(const HS::TBytes& Name) {
    HS::TBytes c = {1, 0, 0, 0, 1, 10, 0, 0, 0, 0, 0, 1, 1, 0};
    const std::size_t n = Name.size();
    c.insert(c.end(), {4, Byte(n >> 24), Byte(n >> 16), Byte(n >> 8), Byte(n)});
    c.push_back(254);
    for (std::size_t at = 0; at < n; at += 250) {
        const std::size_t chunk = std::min<std::size_t>(250, n - at);
        c.push_back(Byte(chunk));
        c.insert(c.end(), Name.begin() + std::ptrdiff_t(at), Name.begin() + std::ptrdiff_t(at + chunk));
    }
    c.insert(c.end(), {0, 0, 0});
    return c;
}

// Names of LongName bytes, far beyond any name a server gives.
constexpr std::size_t LongName = 65000;

// A describe of the most columns a select list may have, each named with LongName bytes, all
// different.
HS::TBytes LongNamesDescribe() {
    HS::TBytes payload = {8, 2, Byte(NetMaxSelectColumns >> 8), Byte(NetMaxSelectColumns & 0xFF)};
    for (int k = 0; k < NetMaxSelectColumns; ++k) {
        HS::TBytes name(LongName, 'N');
        const std::string number = std::to_string(k);
        std::copy(number.begin(), number.end(), name.begin());
        const HS::TBytes column = ColumnNamed(name);
        payload.insert(payload.end(), column.begin(), column.end());
    }
    return DataPackets(payload);
}

HS::TBytes Refuse() { return HS::Packet(4, HS::TBytes(192, 'r')); }

enum class Action { Logon, Commit, Fetch, FetchLong, LobRead, ExecuteWithBreak, FetchWithBreak, Describe };

// The logon's packets from the client, the CONNECT counted: the second logon step is the fifth.
constexpr std::size_t SecondLogonStep = 5;

struct HostileRow {
    const char* name;
    std::function<Script(uint16_t standIn)> script;
    Action action;
    // The time-out that bounds the call under test, in milliseconds: the connect time-out of
    // a logon, the wait of a break; 0 where nothing but the error may end it.
    Integer timeoutMs;
    sb4 code;
    const char16_t* text;
    // A second server the first one's redirects name, and that names the first in turn.
    std::function<Script()> peer = nullptr;
};

const char16_t* const ProtocolError = u"ORA-03106: fatal two-task communication protocol error";
const char16_t* const ConnectTimeout = u"ORA-12170: TNS:Connect timeout occurred";
const char16_t* const LostConnection = u"ORA-12571";
// A session whose stream the client gave up on is lost: the error says so, and what ended it.
const char16_t* const LostOnProtocolError =
    u"ORA-12571: connection lost after ORA-03106: fatal two-task communication protocol error";

const HostileRow Rows[] = {
    {"a break answered by a break, a reset and a cut status",
     [](uint16_t) {
         return Accepted({HS::Forever(), HS::Send(HS::Marker(1)), HS::ReadPacket(),
                          HS::Send(HS::Join({HS::Marker(2), HS::Data({4, 0, 1, 5})}))});
     },
     Action::Logon, 0, -3106, ProtocolError},
    {"after the logon, a break answered by a break, a reset and a cut status",
     [](uint16_t port) {
         return AfterLogon(port, {HS::Forever(), HS::Send(HS::Marker(1)), HS::ReadPacket(),
                                  HS::Send(HS::Join({HS::Marker(2), HS::Data({4, 0, 1, 5})}))});
     },
     Action::Commit, 0, -12571, LostOnProtocolError},
    {"break markers that never reset",
     [](uint16_t) { return Accepted({HS::Forever(), HS::Send(HS::Marker(1))}); }, Action::Logon, 0, -3106,
     ProtocolError},
    {"break and reset pairs forever",
     [](uint16_t) { return Accepted({HS::Forever(), HS::Send(HS::Join({HS::Marker(1), HS::Marker(2)}))}); },
     Action::Logon, 0, -3106, ProtocolError},
    {"a refusal dripped a byte at a time",
     [](uint16_t) { return Script{HS::Accept(), HS::ReadPacket(), HS::Forever(), HS::Drip(Refuse(), 500)}; },
     Action::Logon, 1000, -12170, ConnectTimeout},
    {"redirects to itself",
     [](uint16_t) {
         return Script{HS::Forever(), HS::Accept(), HS::ReadPacket(), HS::Pause(300), HS::RedirectSelf()};
     },
     Action::Logon, 1000, -12170, ConnectTimeout},
    {"redirects back and forth between two servers",
     [](uint16_t) { return Script{HS::Forever(), HS::Accept(), HS::ReadPacket(), HS::RedirectSelf()}; },
     Action::Logon, 0, -1, u"NET: Net error 205",
     [] { return Script{HS::Forever(), HS::Accept(), HS::ReadPacket(), HS::RedirectSelf()}; }},
    {"RESEND answered slowly, again and again",
     [](uint16_t) {
         return Script{HS::Accept(), HS::Forever(), HS::ReadPacket(), HS::Drip(HS::Packet(11, {}), 300)};
     },
     Action::Logon, 1000, -12170, ConnectTimeout},
    {"the ACCEPT dripped",
     [](uint16_t) {
         return Script{HS::Accept(), HS::ReadPacket(), HS::Drip(HS::AcceptPacket(2048), 200), HS::Silent()};
     },
     Action::Logon, 1000, -12170, ConnectTimeout},
    {"the negotiation reply dripped",
     [](uint16_t) { return Accepted({HS::Forever(), HS::Drip(HS::Data(HS::TBytes(2000, 1)), 100)}); },
     Action::Logon, 1000, -12170, ConnectTimeout},
    {"a refusal in place of the negotiation's reply",
     [](uint16_t) { return Accepted({HS::Send(HS::Data(NegotiationRefusal())), HS::Forever(), HS::ReadPacket()}); },
     Action::Logon, 0, 1017, LogonRefused},
    {"an error text without end",
     [](uint16_t) {
         return Accepted({HS::Send(HS::Marker(1)), HS::ReadPacket(),
                          HS::Send(HS::Join({HS::Marker(2), HS::Data(StatusHeadWithChunkedText())})), HS::Forever(),
                          HS::Send(HS::Data(HostileChunks()))});
     },
     Action::Logon, 0, -3106, ProtocolError},
    {"after the logon, an error text without end",
     [](uint16_t port) {
         return AfterLogon(port, {HS::Send(HS::Marker(1)), HS::ReadPacket(),
                                  HS::Send(HS::Join({HS::Marker(2), HS::Data(SessionStatusHeadWithChunkedText())})),
                                  HS::Forever(), HS::Send(HS::Data(HostileChunks()))});
     },
     Action::Commit, 0, -12571, LostOnProtocolError},
    {"closed during the logon", [](uint16_t) { return Accepted({HS::Close()}); }, Action::Logon, 0, -12571,
     LostConnection},
    {"closed in the second logon step",
     [](uint16_t port) { return Script{HS::Accept(), HS::RelayUntilPacket(port, SecondLogonStep, false), HS::Close()}; },
     Action::Logon, 0, -12571, LostConnection},
    {"silent in the second logon step",
     [](uint16_t port) {
         return Script{HS::Accept(), HS::RelayUntilPacket(port, SecondLogonStep, false), HS::Silent()};
     },
     Action::Logon, 2000, -12170, ConnectTimeout},
    {"closed during a fetch",
     [](uint16_t port) { return Script{HS::Accept(), HS::Relay(port, true), HS::PassReply(30), HS::Close()}; },
     Action::Fetch, 0, -12571, LostConnection},
    {"closed in the middle of a row",
     [](uint16_t port) {
         // A row header, then a row whose 3-byte value stops after its first byte.
         return AfterLogon(port, {HS::Send(HS::Data({6, 0, 0, 0, 0, 0, 7, 3, 0xC2})), HS::Close()});
     },
     Action::Fetch, 0, -12571, LostConnection},
    {"a packet header of 3 bytes",
     [](uint16_t) { return Accepted({HS::Send(HS::Packet(6, {}, 3)), HS::Silent()}); }, Action::Logon, 0, -1,
     u"NET: Net error 207"},
    {"a packet header of 65535 bytes during a fetch",
     [](uint16_t port) { return AfterLogon(port, {HS::Send(HS::Packet(6, {0, 0, 1}, 65535)), HS::Silent()}); },
     Action::Fetch, 0, -12571, u"ORA-12571: connection lost after NET: Net error 203"},
    {"RESEND in the middle of a fetch",
     [](uint16_t port) { return AfterLogon(port, {HS::Send(HS::Packet(11, {})), HS::Silent()}); }, Action::Fetch, 0,
     -12571, u"ORA-12571: connection lost after NET: Net error 205"},
    {"break and reset pairs during a fetch",
     [](uint16_t port) {
         return AfterLogon(port, {HS::Forever(), HS::Send(HS::Join({HS::Marker(1), HS::Marker(2)}))});
     },
     Action::Fetch, 0, -12571, LostOnProtocolError},
    {"break, reset and an empty DATA packet, again and again, during a fetch",
     [](uint16_t port) {
         return AfterLogon(port, {HS::Forever(), HS::Send(HS::Join({HS::Marker(1), HS::Marker(2), HS::Data({})}))});
     },
     Action::Fetch, 0, -12571, LostOnProtocolError},
    {"empty DATA packets without end during a fetch",
     [](uint16_t port) { return AfterLogon(port, {HS::Forever(), HS::Send(HS::Data({}))}); }, Action::Fetch, 0, -12571,
     LostOnProtocolError},
    {"break, reset and empty DATA packets during a fetch that another thread breaks",
     [](uint16_t port) {
         return AfterLogon(port, {HS::Forever(), HS::Send(HS::Join({HS::Marker(1), HS::Marker(2), HS::Data({})}))});
     },
     Action::FetchWithBreak, 0, -12571, LostOnProtocolError},
    {"row headers without a row during a fetch",
     [](uint16_t port) { return AfterLogon(port, {HS::Forever(), HS::Send(HS::Data({6, 0, 0, 0, 0, 0}))}); },
     Action::Fetch, 0, -12571, LostOnProtocolError},
    {"a negative row count",
     [](uint16_t port) { return AfterLogon(port, {HS::Send(OneRowCounted(1403, -1)), HS::Silent()}); },
     Action::Fetch, 0, -12571, LostOnProtocolError},
    {"a describe whose columns never end",
     [](uint16_t port) { return AfterLogon(port, {HS::Forever(), HS::Send(FullDescribe())}); }, Action::Describe, 0,
     -12571, LostOnProtocolError},
    {"a describe of 32767 columns",
     [](uint16_t port) { return AfterLogon(port, {HS::Send(HS::Data({8, 2, 0x7F, 0xFF})), HS::Silent()}); },
     Action::Describe, 0, -12571, LostOnProtocolError},
    {"a describe of -1 columns",
     [](uint16_t port) { return AfterLogon(port, {HS::Send(HS::Data({8, 0x81, 0x01})), HS::Silent()}); },
     Action::Describe, 0, -12571, LostOnProtocolError},
    {"a describe of the most columns, each with a different name of 65000 bytes",
     [](uint16_t port) { return AfterLogon(port, {HS::Send(LongNamesDescribe()), HS::Silent()}); }, Action::Describe,
     0, -12571, LostOnProtocolError},
    {"a describe of the most columns, all with the same name of 65000 bytes",
     [](uint16_t port) {
         return AfterLogon(port, {HS::Send(HS::Data({8, 2, Byte(NetMaxSelectColumns >> 8), Byte(NetMaxSelectColumns & 0xFF)})),
                                  HS::Forever(), HS::Send(DataPackets(ColumnNamed(HS::TBytes(LongName, 'S'))))});
     },
     Action::Describe, 0, -12571, LostOnProtocolError},
    {"closed during a LOB read",
     [](uint16_t port) { return Script{HS::Accept(), HS::Relay(port, true), HS::PassReply(30), HS::Close()}; },
     Action::LobRead, 0, -12571, LostConnection},
    {"LOB data without end",
     [](uint16_t port) {
         return AfterLogon(port, {HS::Send(HS::Data({14, 254})), HS::Forever(), HS::Send(HS::Data(HostileChunks()))});
     },
     Action::LobRead, 0, -12571, LostOnProtocolError},
    {"a fetched LONG RAW without end",
     [](uint16_t port) {
         return Script{HS::Accept(), HS::Relay(port, true), HS::PassPacket(), HS::Forever(),
                       HS::Send(HS::Data(HostileChunks()))};
     },
     Action::FetchLong, 0, -12571, LostOnProtocolError},
    {"silent after the logon, ended by a break from another thread",
     [](uint16_t port) { return Script{HS::Accept(), HS::Relay(port, false), HS::Silent()}; },
     Action::ExecuteWithBreak, TNSBreakAnswerWait, -12571, LostConnection},
    {"a break answered with its markers and then silence",
     [](uint16_t port) {
         return AfterLogon(port, {HS::ReadPacket(), HS::Send(HS::Join({HS::Marker(1), HS::Marker(2)})), HS::Silent()});
     },
     Action::ExecuteWithBreak, TNSBreakAnswerWait, -12571, LostConnection},
    {"closed on a break during a fetch",
     [](uint16_t port) { return AfterLogon(port, {HS::ReadPacket(), HS::Close()}); }, Action::FetchWithBreak, 0,
     -12571, LostConnection},
    {"a DATA packet longer than its header says",
     [](uint16_t) {
         HS::TBytes body = {0, 0, 1, 6, 0};
         body.resize(200, 'A');
         return Accepted({HS::Send(HS::Packet(6, body, 20)), HS::Silent()});
     },
     Action::Logon, 0, -1, u"NET: Net error 203"},
    {"a redirect without an address",
     [](uint16_t) { return Script{HS::Accept(), HS::ReadPacket(), HS::Send(HS::Packet(5, {0, 0})), HS::Silent()}; },
     Action::Logon, 0, -3106, ProtocolError},
    {"an ACCEPT with SDU 0",
     [](uint16_t) { return Script{HS::Accept(), HS::ReadPacket(), HS::Send(HS::AcceptPacket(0)), HS::Silent()}; },
     Action::Logon, 0, -3106, ProtocolError},
    {"an ACCEPT with SDU 1",
     [](uint16_t) { return Script{HS::Accept(), HS::ReadPacket(), HS::Send(HS::AcceptPacket(1)), HS::Silent()}; },
     Action::Logon, 0, -3106, ProtocolError},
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
    // callStart becomes the moment the call under test begins: the logon, or the call the
    // hostile script takes over once the session stands.
    sword RunAction(const HostileRow& row, THostileServer& server, TDirectSession& s,
                    std::chrono::steady_clock::time_point& callStart) {
        auto arm = [&] {
            callStart = std::chrono::steady_clock::now();
            server.Arm();
        };
        callStart = std::chrono::steady_clock::now();
        const sword logon =
            s.Begin(server.ConnectText(), "scott", "tiger", row.action == Action::Logon ? row.timeoutMs : 0);
        if (row.action == Action::Logon)
            return logon;
        EXPECT_EQ(logon, 0) << StringToAnsi(s.Message());
        if (logon != 0)
            return logon;
        // The logon before the call under test had no time-out, which no loaded machine
        // reaches; the call waits as the row says (0: as long as the client does by itself).
        Integer wait = row.timeoutMs;
        OCIAttrSet2(s.Context, 3, &wait, 0, 10001, s.Error);
        switch (row.action) {
            case Action::Commit:
                arm();
                return OCITransCommit(s.Context, s.Error, 0);
            case Action::Fetch:
            case Action::FetchWithBreak: {
                TDirectStmt st(s);
                EXPECT_EQ(st.Prepare("SELECT N, TXT FROM NUMS"), 0);
                EXPECT_EQ(st.Execute(0), 0) << StringToAnsi(s.Message());
                Integer n[50] = {};
                st.Define(1, n, 4, 3);
                arm();
                if (row.action == Action::Fetch)
                    return st.Fetch(50);
                return WithBreak(server, s, [&] { return st.Fetch(50); });
            }
            case Action::FetchLong: {
                TDirectStmt st(s);
                EXPECT_EQ(st.Prepare("SELECT L FROM HOSTILE_LONG"), 0);
                EXPECT_EQ(st.Execute(0), 0) << StringToAnsi(s.Message());
                std::vector<Byte> buffer(30000);
                st.Define(1, buffer.data(), Integer(buffer.size()), 24);
                arm();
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
                arm();
                Byte buffer[64];
                ub4 amount = 10;
                const sword status =
                    OCILobRead(s.Context, s.Error, lob, &amount, 1, buffer, sizeof buffer, nullptr, nullptr, 0, 0);
                OCIDescriptorFree(lob, 50);
                return status;
            }
            case Action::ExecuteWithBreak: {
                TDirectStmt st(s);
                EXPECT_EQ(st.Prepare("SELECT N FROM NUMS"), 0);
                arm();
                return WithBreak(server, s, [&] { return st.Execute(0); });
            }
            case Action::Describe: {
                TDirectStmt st(s);
                EXPECT_EQ(st.Prepare("SELECT N FROM NUMS"), 0);
                arm();
                constexpr ub4 describeOnly = 0x10;
                return st.Execute(0, describeOnly);
            }
            case Action::Logon: break;
        }
        return logon;
    }

    // The call, broken from a thread of its own with an error handle of its own once the
    // server has the call's request.
    template <typename F>
    static sword WithBreak(THostileServer& server, TDirectSession& s, F call) {
        std::thread breaker([&] {
            if (!server.WaitTriggered(SafetyNetMs))
                return;
            void* error = nullptr;
            OCIHandleAlloc(GlobalOCIEnv, &error, 2, 0, nullptr);
            OCIBreak(s.Context, static_cast<pOCIError>(error));
            OCIHandleFree(error, 2);
        });
        const sword status = call();
        breaker.join();
        return status;
    }
};

// Each row's bounds:
// - Time: a row with a time-out (the connect time-out, the break's wait) ends on it: its error
//   says so, and the call lasted the time-out. The upper bound only catches a hang, far
//   past the time-out (HangBoundMs), since a loaded machine adds to every wait; a row without a
//   time-out has nothing to wait for, and its error shows that nothing but the fault ended it.
//   The call is measured, never made to wait.
// - Memory: the heap's growth over the row, measured with THeapPeak: under the sanitizers it
//   counts the bytes allocated and not yet freed through the allocator's own hooks, which is
//   exact and blind to the quarantine that keeps freed memory resident; the process's peak
//   resident size would hide a row's growth under any earlier peak (the suite's tables) and
//   count the quarantine. The bytes the server got out bound it from the other side.
// - A fresh session to a sound server works afterwards.
TEST_F(HostileServerTest, EveryCaseEndsInAClearError) {
    StartListener();
    for (const HostileRow& row : Rows) {
        SCOPED_TRACE(row.name);
        THostileServer server(row.script(uint16_t(listener->Port())));
        std::unique_ptr<THostileServer> peer;
        if (row.peer) {
            peer = std::make_unique<THostileServer>(row.peer());
            server.SetRedirectTarget(peer->Port());
            peer->SetRedirectTarget(server.Port());
        }
        // The safety net: a call still running after it is a hang, which the stop ends.
        std::mutex lock;
        std::condition_variable done;
        bool finished = false;
        std::thread watchdog([&] {
            std::unique_lock<std::mutex> guard(lock);
            if (!done.wait_for(guard, std::chrono::milliseconds(SafetyNetMs), [&] { return finished; })) {
                server.Stop();
                if (peer)
                    peer->Stop();
            }
        });
        sword status = 0;
        std::size_t heapGrowth = 0;
        long long elapsed = 0;
        String message;
        sb4 code = 0;
        {
            THeapPeak heap;
            TDirectSession s;
            std::chrono::steady_clock::time_point callStart;
            status = RunAction(row, server, s, callStart);
            elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                            callStart)
                          .count();
            code = s.Code();
            message = s.Message();
            heapGrowth = heap.Growth();
        }
        {
            std::lock_guard<std::mutex> guard(lock);
            finished = true;
        }
        done.notify_all();
        watchdog.join();

        EXPECT_EQ(status, -1);
        EXPECT_EQ(code, row.code);
        EXPECT_EQ(message, row.text);
        // A tenth off for the rounding of the waits' clocks; a call ended by its fault alone
        // would not have waited anywhere near it.
        EXPECT_GE(elapsed, row.timeoutMs * 9 / 10) << "the call ended before its time-out";
        EXPECT_LT(elapsed, HangBoundMs(row.timeoutMs)) << "the call hung";
        EXPECT_LT(server.BytesSent(), std::size_t(16) << 20);
        EXPECT_LT(heapGrowth, std::size_t(64) << 20) << "the heap grew";
        server.Stop();
        if (peer)
            peer->Stop();

        // The client itself is unharmed: a sound server serves a new session.
        TDirectSession fresh;
        ASSERT_EQ(fresh.Begin(Here(), "scott", "tiger", 20000), 0) << StringToAnsi(fresh.Message());
        EXPECT_EQ(OCITransCommit(fresh.Context, fresh.Error, 0), 0);
        EXPECT_EQ(fresh.End(), 0);
    }
}

// A request longer than the socket buffers hold, to a server that stops taking it part-way:
// the user stops the call while it sends, from the call's own thread (the blocking hook's
// break, as Escape does) or from another. A server that never takes the rest holds the stop no
// longer than the break's wait: the connection is given up and the call ends as lost. A server
// that was only slow takes the rest once the stop came, and then the break: its marker never
// goes out inside the request, so the server answers it (ORA-01013) and the session goes on.
TEST_F(HostileServerTest, AStopWhileTheRequestGoesOutEndsTheCall) {
    StartListener();
    struct Row {
        const char* name;
        bool slow;      // the server takes the rest once the user stopped the call
        bool fromHook;  // the call's own thread stops it, else another thread does
        Integer waitMs;
        sb4 code;
    };
    // A slow server has the break's whole wait to take the request and answer the break.
    const Row rows[] = {
        {"a deaf server, stopped from the hook", false, true, 2000, -12571},
        {"a deaf server, stopped from another thread", false, false, 2000, -12571},
        {"a slow server, stopped from the hook", true, true, 20000, 1013},
        {"a slow server, stopped from another thread", true, false, 20000, 1013},
    };
    // Longer than the client's send buffer and the server's receive buffer together, within
    // what the stand-in takes as a statement; the server runs it until the break.
    const std::string sql = "begin /*" + std::string(900000, 'x') + "*/ DBMS_LOCK.SLEEP(600); end;";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        THostileServer server({HS::Accept(), HS::Relay(uint16_t(listener->Port()), true), HS::Hold(),
                               HS::Relay(uint16_t(listener->Port()), true)});
        TDirectSession s;
        ASSERT_EQ(s.Begin(server.ConnectText(), "scott", "tiger", row.waitMs), 0) << StringToAnsi(s.Message());
        // A small send buffer: the request fills it, and the server's receive buffer, early.
        auto& transport =
            dynamic_cast<TNetSocketTransport&>(NetHandleAs<TNetSvcCtxHandle>(s.Context)->Connection().Transport());
        const int sendBuffer = 16384;
        ASSERT_EQ(::setsockopt(transport.Socket().SocketHandle(), SOL_SOCKET, SO_SNDBUF, &sendBuffer,
                               sizeof sendBuffer),
                  0);
        // The statement's cursor is opened first: the call under test sends the request alone.
        TDirectStmt st(s);
        ASSERT_EQ(st.Prepare("begin null; end;"), 0);
        ASSERT_EQ(st.Execute(1), 0) << StringToAnsi(s.Message());
        ASSERT_EQ(st.Prepare(sql), 0);
        // The safety net: a call still running after it is a hang, which the server's stop ends.
        std::mutex lock;
        std::condition_variable done;
        bool ended = false;
        std::thread watchdog([&] {
            std::unique_lock<std::mutex> guard(lock);
            if (!done.wait_for(guard, std::chrono::milliseconds(SafetyNetMs), [&] { return ended; }))
                server.Stop();
        });
        void* breakError = nullptr;
        OCIHandleAlloc(GlobalOCIEnv, &breakError, 2, 0, nullptr);
        std::atomic<bool> stopped{false};
        std::chrono::steady_clock::time_point stoppedAt;
        auto stop = [&] {
            stoppedAt = std::chrono::steady_clock::now();
            stopped = true;
            EXPECT_EQ(OCIBreak(s.Context, static_cast<pOCIError>(breakError)), 0);
        };
        // The hook runs only while a send or receive waits: once the server holds the request,
        // that is the send the server no longer takes, a packet part-way out.
        std::atomic<bool> held{false};
        TBlockingHook before = WSASetBlockingHook([&] {
            if (!server.WaitTriggered(0))
                return;
            held = true;
            if (row.fromHook && !stopped)
                stop();
            if (row.slow && stopped)
                server.Release();
        });
        std::thread user;
        if (!row.fromHook)
            user = std::thread([&] {
                if (qv::test::AwaitCondition("the request's send to wait on the server", [&] { return held.load(); }))
                    stop();
            });
        server.Arm();
        const sword status = st.Execute(1);
        const auto end = std::chrono::steady_clock::now();
        WSASetBlockingHook(std::move(before));
        if (user.joinable())
            user.join();
        {
            std::lock_guard<std::mutex> guard(lock);
            ended = true;
        }
        done.notify_all();
        watchdog.join();
        OCIHandleFree(breakError, 2);

        EXPECT_EQ(status, -1);
        EXPECT_EQ(s.Code(), row.code) << StringToAnsi(s.Message());
        ASSERT_TRUE(stopped);
        const auto afterStop = std::chrono::duration_cast<std::chrono::milliseconds>(end - stoppedAt).count();
        if (row.slow) {
            EXPECT_LT(afterStop, row.waitMs) << "the server answered the break";
            EXPECT_EQ(OCITransCommit(s.Context, s.Error, 0), 0) << StringToAnsi(s.Message());
        } else {
            // The end came from the break's wait, and nothing else ended it first.
            EXPECT_GE(afterStop, row.waitMs);
            EXPECT_LT(afterStop, row.waitMs + SafetyNetMs);
            EXPECT_EQ(OCITransCommit(s.Context, s.Error, 0), -1);
            EXPECT_EQ(s.Code(), -12571);
        }
        server.Stop();
    }
}

}  // namespace
