// The listener under breaks, malformed input and its fault hooks.
#include "TtcScriptClient.h"

#include "testserver/OraListener.h"

#include "dataaccess/oranet/NetSocketTransport.h"

#include "platform/net/WinSocket.h"

#include "tests/support/AwaitCondition.h"
#include "tests/support/HangLimit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <vector>
#include <stdexcept>
#include <thread>

namespace {

class ListenerFaultTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        engine = new OraEngine;
        engine->CreateSchema("SCOTT", "tiger");
        engine->CreateTable("SCOTT", TableDef{"T", {{"N", OraType::Number, 6, 0}, {"S", OraType::Varchar2, 20}}});
        OraTableWriter w(*engine, "SCOTT", "T");
        for (int k = 1; k <= 12; ++k) w.Append({OraValue::Integer(k), OraValue::String("row " + std::to_string(k))});
    }
    static void TearDownTestSuite() {
        delete engine;
        engine = nullptr;
    }
    void SetUp() override {
        listener = std::make_unique<OraListener>(*engine);
        listener->Start();
    }

    // Whether the server still serves a whole logon and query.
    void ExpectStillServing() {
        TtcScriptClient client;
        client.Open(listener->Port(), "scott", "tiger");
        Cardinal cursor = client.OpenCursor();
        ASSERT_EQ(client.Execute(cursor, "SELECT N FROM T WHERE N = 12").code, 0);
        std::vector<TtcRow> rows;
        client.Fetch(cursor, {{1, 10}}, 5, rows);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0][0].Text(), "12");
    }

    static OraEngine* engine;
    std::unique_ptr<OraListener> listener;
};

OraEngine* ListenerFaultTest::engine = nullptr;

// The status a call's break brings: it must come after the server's marker (the plain read
// meets the marker and raises), never as an ordinary answer.
TtcStatus StatusAnsweringTheBreak(TtcScriptClient& client) {
    try {
        client.ReadStatusMessage();
        ADD_FAILURE() << "the cancel did not come as the answer to a break";
        return {};
    } catch (const EInternalError&) {
        return client.ReadStatusBody();
    }
}

// What a step ended in, in a form a table can name.
std::string Outcome(const std::function<void()>& step) {
    try {
        step();
        return "ok";
    } catch (const ENetError& e) {
        return "net error " + std::to_string(e.Code());
    } catch (const ESocketError& e) {
        return "socket error " + std::to_string(e.ErrorCode());
    } catch (const std::runtime_error& e) {
        return e.what();
    }
}

// After bad input: the fatal status and then the close, or the close alone.
std::string Ending(TtcScriptClient& client) {
    std::string ending;
    try {
        TtcStatus s = client.ReadStatusMessage();
        ending = "status " + std::to_string(s.code) + ", ";
    } catch (const ENetError&) {
        return "close";
    } catch (const ESocketError&) {
        return "close";
    }
    std::string after = Outcome([&] { client.Connection().ReadUB1(); });
    return ending + (after.rfind("net error", 0) == 0 || after.rfind("socket error", 0) == 0 ? "close" : after);
}

TEST_F(ListenerFaultTest, BreakEndsTheCallWithItsStatus) {
    TtcScriptClient client;
    client.Open(listener->Port(), "scott", "tiger");
    Cardinal cursor = client.OpenCursor();
    OraFaults slow;
    slow.replyDelayMs = 20000;  // the break comes long before

    // In a call: the interrupted call ends with ORA-01013.
    listener->SetFaults(slow);
    client.SendExecute(cursor, "SELECT N FROM T");
    client.Connection().FlushData(0);
    client.Connection().SendBreak();
    TtcStatus s = StatusAnsweringTheBreak(client);
    EXPECT_EQ(s.code, 1013);
    EXPECT_EQ(s.text, "ORA-01013: user requested cancel of current operation");

    // In a fetch: ORA-01403, which the client reads as the end of the data, after the rows the
    // status counts.
    listener->SetFaults({});
    ASSERT_EQ(client.Execute(cursor, "SELECT N FROM T ORDER BY N").code, 0);
    std::vector<TtcRow> rows;
    ASSERT_EQ(client.Fetch(cursor, {{1, 10}}, 2, rows).code, 0);
    listener->SetFaults(slow);
    client.SendFetch(cursor, {{1, 10}}, 3);
    client.Connection().FlushData(0);
    client.Connection().SendBreak();
    s = client.ReadFetchReply(1, rows);
    EXPECT_EQ(s.code, 1403);
    EXPECT_EQ(s.rowCount, 5);
    EXPECT_EQ(rows.size(), 5u);

    // Between calls: the break stops nothing. The marker exchange answers it, and the next
    // call, which nobody stopped, is served as it was sent.
    listener->SetFaults({});
    client.Connection().SendBreak();
    client.SendCall(14);
    EXPECT_EQ(client.Connection().ReadUB1(), 9);
    // A break that comes after the next request, before the client's reset, stops that call.
    client.Connection().SendBreak();
    client.SendCall(14);
    client.Connection().FlushData(0);
    client.Connection().SendBreak();
    s = StatusAnsweringTheBreak(client);
    EXPECT_EQ(s.code, 1013);
    // The session goes on.
    EXPECT_NE(client.OpenCursor(), 0u);
}

// A fetch far longer than the socket can hold, under way when the break comes, its rows each
// longer than a packet so that the break lands inside one: the server still notices the break
// and drops the rest, and the client, reading on as it does after a break, gets whole rows and
// then the end of the data, the rows it got counted.
TEST_F(ListenerFaultTest, BreakDuringALongStreamingFetchEndsItAfterWholeRows) {
    TtcScriptClient client;
    // A reply that never ends fails the test rather than hanging it.
    client.Connect(listener->Port(), "ORCL", qv::test::HangLimitMs());
    client.Negotiate();
    ASSERT_EQ(client.Logon("scott", "tiger").code, 0);
    Cardinal cursor = client.OpenCursor();
    // 12^5 rows of 3,000 bytes: some 750 MB, far beyond what loopback buffers hold.
    constexpr Cardinal kRows = 12 * 12 * 12 * 12 * 12;
    const std::string text(3000, 'x');
    const std::string wide = "SELECT '" + text + "' FROM T A, T B, T C, T D, T E";
    ASSERT_EQ(client.Execute(cursor, wide).code, 0);
    client.SendFetch(cursor, {{1, 4000}}, kRows);
    client.Connection().FlushData(0);
    // The server looks for a break only once it has streamed for a while.
    client.Connection().SendBreak();
    std::vector<TtcRow> rows;
    TtcStatus s;
    ASSERT_NO_THROW(s = client.ReadFetchReply(1, rows));
    EXPECT_EQ(s.code, 1403);
    ASSERT_GT(rows.size(), 0u);
    EXPECT_LT(rows.size(), size_t(kRows));
    EXPECT_EQ(s.rowCount, Int64(rows.size()));
    for (size_t k = 0; k < rows.size(); ++k) {
        ASSERT_EQ(rows[k].size(), 1u);
        ASSERT_EQ(rows[k][0].Text(), text) << "row " << k << " of " << rows.size();
    }
    // The session goes on.
    rows.clear();
    ASSERT_EQ(client.Execute(cursor, "SELECT N FROM T WHERE N = 7").code, 0);
    client.Fetch(cursor, {{1, 10}}, 5, rows);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0].Text(), "7");
}

// A fetch's answer comes in two packets, and a break from another thread lands while this
// thread has read the first and not yet asked for the second: the call is still under way, so
// the marker goes, and the break waits for the end of the answer, not for its next packet. The
// server had sent the whole answer before the marker came: it takes the break as one between
// calls, and the next call, which nobody stopped, is served after the marker exchange.
TEST_F(ListenerFaultTest, ABreakBetweenThePacketsOfAnAnswerWaitsForItsEnd) {
    TtcScriptClient client;
    client.Open(listener->Port(), "scott", "tiger");
    Cardinal cursor = client.OpenCursor();
    const std::string text(1500, 'x');
    ASSERT_EQ(client.Execute(cursor, "SELECT '" + text + "' FROM T WHERE N <= 2").code, 0);
    client.SendFetch(cursor, {{1, 4000}}, 2);
    TTNSConnection& c = client.Connection();
    c.ReadUB1();
    ASSERT_EQ(c.PacketLength(), 2048) << "the answer fills its first packet";
    c.ReadRaw(c.PacketLength() - c.ReadPosition());

    std::atomic<bool> returned = false;
    std::thread breaker([&] {
        c.SendBreakAndWait(qv::test::HangLimitMs());
        returned = true;
    });
    auto breaksTaken = [&] {
        const std::vector<OraSessionRecord> sessions = listener->Sessions();
        return sessions.empty() ? 0 : sessions.back().breaks;
    };
    EXPECT_TRUE(qv::test::AwaitCondition("the server to take the break, or the break to return",
                                         [&] { return returned || breaksTaken() == 1; }));
    EXPECT_FALSE(returned) << "the break returned while the answer was half read";
    // The rest of the answer, up to its end, which its reader tells the connection.
    c.ReadUB1();
    c.ReadRaw(c.PacketLength() - c.ReadPosition());
    EXPECT_FALSE(returned) << "the break returned before the answer's end";
    c.EndCall();
    breaker.join();
    EXPECT_EQ(breaksTaken(), 1);
    // The commit meets the server's answer to the break, the marker exchange, and then its own.
    EXPECT_EQ(client.SimpleCall(14).code, 0);
    ExpectStillServing();
}

// A call the client breaks while the server holds it (slow to answer, or stalled until the
// break) is answered as cancelled, and nothing of it stays: an insert or update cancelled is not
// stored by the commit that follows, a commit cancelled leaves the transaction open for the
// rollback that follows. The session goes on.
TEST_F(ListenerFaultTest, ACallAnsweredAsCancelledLeavesNothingOfItsWork) {
    engine->CreateTable("SCOTT", TableDef{"HELD", {{"N", OraType::Number, 6, 0}}});
    enum class Held { Slow, Stalled };
    struct Case {
        const char* what;
        Held held;
        // Run and committed before the held call; the held call; what ends the transaction
        // after the cancel (14 commit, 15 rollback).
        const char* before;
        const char* call;  // nullptr: the commit call
        Byte after;
    } const cases[] = {
        {"an insert, slow", Held::Slow, nullptr, "INSERT INTO HELD VALUES (1)", 14},
        {"an insert, stalled", Held::Stalled, nullptr, "INSERT INTO HELD VALUES (1)", 14},
        {"an update, slow", Held::Slow, "INSERT INTO HELD VALUES (1)", "UPDATE HELD SET N = 2", 14},
        {"a delete, stalled", Held::Stalled, "INSERT INTO HELD VALUES (1)", "DELETE FROM HELD", 14},
        {"a COMMIT statement, stalled", Held::Stalled, nullptr, "COMMIT", 15},
        {"the commit call, slow", Held::Slow, nullptr, nullptr, 15},
        {"the commit call, stalled", Held::Stalled, nullptr, nullptr, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        listener->SetFaults({});
        TtcScriptClient client;
        client.Connect(listener->Port(), "ORCL", qv::test::HangLimitMs());
        client.Negotiate();
        ASSERT_EQ(client.Logon("scott", "tiger").code, 0);
        const Cardinal cursor = client.OpenCursor();
        ASSERT_EQ(client.Execute(cursor, "DELETE FROM HELD").code, 0);
        if (c.before) ASSERT_EQ(client.Execute(cursor, c.before).code, 0);
        ASSERT_EQ(client.SimpleCall(14).code, 0);
        // The commit call's transaction: a row the cancelled commit must leave uncommitted.
        if (!c.call) ASSERT_EQ(client.Execute(cursor, "INSERT INTO HELD VALUES (3)").code, 0);
        if (!c.call || std::string(c.call) == "COMMIT")
            ASSERT_EQ(client.Execute(cursor, "INSERT INTO HELD VALUES (4)").code, 0);
        // What the table holds for good unless the held call's work stayed.
        auto values = [&] {
            std::vector<TtcRow> rows;
            EXPECT_EQ(client.Execute(cursor, "SELECT N FROM HELD ORDER BY N").code, 0);
            client.Fetch(cursor, {{1, 10}}, 10, rows);
            std::vector<std::string> texts;
            for (const TtcRow& r : rows) texts.push_back(r[0].Text());
            return texts;
        };
        OraFaults fault;
        if (c.held == Held::Slow) fault.replyDelayMs = qv::test::HangLimitMs();
        else fault.stallAtReply = 1;
        listener->SetFaults(fault);
        if (c.call) client.SendExecute(cursor, c.call);
        else client.SendCall(14);
        client.Connection().FlushData(0);
        client.Connection().SendBreak();
        TtcStatus s = StatusAnsweringTheBreak(client);
        EXPECT_EQ(s.code, 1013);
        listener->SetFaults({});
        ASSERT_EQ(client.SimpleCall(c.after).code, 0);
        const std::vector<std::string> expected =
            c.before ? std::vector<std::string>{"1"} : std::vector<std::string>{};
        EXPECT_EQ(values(), expected);
    }
    // Under the engine's lock: a connection whose client has gone may still be letting its
    // cursors go.
    listener->WithEngine([](OraEngine& e) { e.DropTable("SCOTT", "HELD"); });
}

// A held reply whose break never comes ends once the hold's limit has passed, with a status that
// names the hold, instead of holding the test until the runner's time-out; the connection then
// closes and the listener serves on.
TEST_F(ListenerFaultTest, AHoldWhoseBreakNeverComesEndsWithAMessage) {
    struct Case {
        const char* hold;
        int OraFaults::*reply;
    } const cases[] = {{"crossAtReply", &OraFaults::crossAtReply}, {"stallAtReply", &OraFaults::stallAtReply}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hold);
        TtcScriptClient client;
        client.Open(listener->Port(), "scott", "tiger");
        OraFaults fault;
        fault.*c.reply = 1;
        // The test is about the limit: a short one, that no break can beat since none is sent.
        fault.holdLimit = std::chrono::milliseconds(50);
        listener->SetFaults(fault);
        const TtcStatus s = client.SimpleCall(14);
        listener->SetFaults({});
        EXPECT_EQ(s.code, 600);
        EXPECT_NE(s.text.find(std::string("the reply ") + c.hold + " held waited 50 ms for the client's break, which never came"),
                  std::string::npos)
            << s.text;
    }
    ExpectStillServing();
}

TEST_F(ListenerFaultTest, MalformedInputEndsInAStatusOrAClose) {
    auto bytes = [](std::initializer_list<int> list) {
        std::vector<Byte> b;
        for (int v : list) b.push_back(Byte(v));
        return b;
    };
    struct Case {
        const char* name;
        std::function<void(TtcScriptClient&)> send;
        const char* ending;
    } cases[] = {
        {"unknown function", [](TtcScriptClient& c) { c.SendCall(0x77); }, "status 3106, close"},
        {"unknown message", [](TtcScriptClient& c) { c.Connection().WriteUB1(0x42); }, "status 3106, close"},
        {"32-bit value with 9 bytes",
         [](TtcScriptClient& c) {
             c.SendCall(8);
             c.Connection().WriteUB1(9);
         },
         "status 3106, close"},
        {"text longer than announced",
         [](TtcScriptClient& c) {
             c.SendCall(98);
             c.Connection().WriteUB1(7);
             c.Connection().WriteUB4(1);
             c.Connection().WritePointer(true);
             c.Connection().WriteUB4(5);
             c.Connection().WriteUB4(2);
             c.Connection().WriteBool(true);
             c.Connection().WriteBool(true);
             c.Connection().WriteText("SELECT 1 FROM DUAL");
         },
         "status 3106, close"},
        {"chunk length 253",
         [](TtcScriptClient& c) {
             c.SendCall(98);
             for (int v : {7, 1, 1, 1, 100, 1, 2, 1, 1, 254, 253}) c.Connection().WriteUB1(Byte(v));
         },
         "status 3106, close"},
        {"binds beyond any statement",
         [](TtcScriptClient& c) {
             c.SendCall(71);
             for (int v : {0x21, 1, 0, 0, 0, 0, 1, 7, 1, 2, 0, 0, 0, 1}) c.Connection().WriteUB1(Byte(v));
             c.Connection().WriteUB4(50000);
         },
         "status 3106, close"},
        {"65535 executions of 1000 binds",
         [](TtcScriptClient& c) {
             TTNSConnection& t = c.Connection();
             const std::string sql = "INSERT INTO EMP (EMPNO) VALUES (:1)";
             c.SendCall(71);
             t.WriteUB4(0x8029);
             t.WriteUB4(1);
             t.WritePointer(true);
             t.WriteUB4(Cardinal(sql.size()));
             t.WritePointer(false);
             t.WriteUB4(0);
             t.WritePointer(true);
             t.WriteUB4(7);
             t.WriteBool(true);
             t.WriteUB4(2);
             t.WriteBool(false);
             t.WritePointer(false);
             t.WriteUB4(0);
             t.WritePointer(true);
             t.WriteUB4(1000);
             t.WriteText(sql);
             const Cardinal array[7] = {1, 65535, 0, 0, 0, 0, 0};
             t.WriteUB4Array(array);
             for (int k = 0; k < 1000; ++k) {
                 for (int v : {1, 1, 0, 0}) t.WriteUB1(Byte(v));
                 t.WriteUB4(10);
                 t.WriteUB4(0);
                 t.WriteUB4(0);
                 t.WriteArrayLength(0);
                 t.WriteUB2(0);
                 t.WriteUB4(0);
                 t.WriteUB1(1);
             }
         },
         "status 3106, close"},
        {"LOB locator longer than any locator",
         [](TtcScriptClient& c) {
             TTNSConnection& t = c.Connection();
             c.SendCall(96);
             t.WritePointer(true);
             t.WriteUB4(70000);
             t.WritePointer(false);
             t.WriteUB4(0);
             t.WriteUB4(1);
             t.WriteUB4(0);
             t.WritePointer(false);
             t.WritePointer(true);
             t.WritePointer(false);
             t.WriteUB4(1);
             t.WriteBool(false);
             t.WriteUB1(0);
         },
         "status 3106, close"},
        {"truncated message, then the end of the stream",
         [](TtcScriptClient& c) {
             c.SendCall(71);
             c.Connection().WriteUB4(0x21);
             c.Connection().FlushData(0x0040);
         },
         "close"},
        {"packet length below its header",
         [&](TtcScriptClient& c) {
             auto p = bytes({0, 4, 0, 0, 6, 0, 0, 0});
             c.Connection().Transport().Send(p.data(), Integer(p.size()));
         },
         "status 3106, close"},
        {"packet length past anything allowed",
         [&](TtcScriptClient& c) {
             auto p = bytes({0xFF, 0xFF, 0, 0, 6, 0, 0, 0, 0, 0, 3, 14, 0});
             c.Connection().Transport().Send(p.data(), Integer(p.size()));
         },
         "status 3106, close"},
        {"DATA packet without its data flags",
         [&](TtcScriptClient& c) {
             auto p = bytes({0, 9, 0, 0, 6, 0, 0, 0, 3});
             c.Connection().Transport().Send(p.data(), Integer(p.size()));
         },
         "status 3106, close"},
        {"packet of an unknown type",
         [&](TtcScriptClient& c) {
             auto p = bytes({0, 10, 0, 0, 3, 0, 0, 0, 0, 0});
             c.Connection().Transport().Send(p.data(), Integer(p.size()));
         },
         "status 3106, close"},
    };
    for (const Case& c : cases) {
        TtcScriptClient client;
        client.Open(listener->Port(), "scott", "tiger");
        c.send(client);
        EXPECT_EQ(Ending(client), c.ending) << c.name;
    }

    // Before the connect is accepted there is no status to give: only the close.
    auto connectWith = [&](const std::vector<Byte>& packet) {
        TNetSocketTransport transport;
        transport.Open("127.0.0.1", listener->Port(), 2000, 0);
        transport.Send(packet.data(), Integer(packet.size()));
        Byte b;
        return transport.ReceiveExact(&b, 0, 1);
    };
    std::vector<Byte> connect = bytes({0, 40, 0, 0, 1, 0, 0, 0, 1, 0x34, 1, 0x2C, 0, 0, 8, 0, 0x7F, 0xFF,
                                       0x4F, 0x98, 0, 0, 0, 1, 0, 60, 0, 34, 0, 0, 0, 0, 4, 4, 'x', 'x', 'x',
                                       'x', 'x', 'x'});
    EXPECT_EQ(connectWith(connect), -1) << "descriptor past the packet";
    EXPECT_EQ(connectWith(bytes({'G', 'E', 'T', ' ', '/', ' ', 'H', 'T', 'T', 'P', '\r', '\n'})), -1) << "no TNS at all";

    ExpectStillServing();
    listener->Stop();
    for (const OraSessionRecord& r : listener->Sessions()) EXPECT_TRUE(r.ended) << r.id;
}

TEST_F(ListenerFaultTest, EachFaultHookOnTheWire) {
    enum Stage { Negotiate, Commit, Fetch };
    struct Case {
        const char* name;
        std::function<void(OraFaults&)> arm;
        Stage stage;
        std::string outcome;
    } cases[] = {
        {"packet over the SDU", [](OraFaults& f) { f.oversizedPacket = true; }, Negotiate, "net error 203"},
        {"header promising missing bytes", [](OraFaults& f) { f.truncatedPacket = true; }, Negotiate, "net error 0"},
        {"packet type 20", [](OraFaults& f) { f.packetType20 = true; }, Negotiate, "net error 204"},
        {"short national-charset block", [](OraFaults& f) { f.shortNCharsetBlock = true; }, Negotiate,
         "script client: national charset block too short"},
        {"delayed reply", [](OraFaults& f) { f.replyDelayMs = 1500; }, Negotiate, "socket error 10060"},
        {"unknown message byte", [](OraFaults& f) { f.unknownMessage = true; }, Commit,
         "script client: call reply expected"},
        {"close after rows", [](OraFaults& f) { f.closeAfterRows = 3; }, Fetch, "net error 0"},
        {"reset after rows",
         [](OraFaults& f) {
             f.closeAfterRows = 3;
             f.resetOnClose = true;
         },
         Fetch, "socket error 10054"},
    };
    for (const Case& c : cases) {
        OraFaults faults;
        c.arm(faults);
        TtcScriptClient client;
        std::vector<TtcRow> rows;
        std::string outcome = Outcome([&] {
            if (c.stage == Negotiate) {
                listener->SetFaults(faults);
                client.Connect(listener->Port(), "ORCL", 300);
                client.Negotiate();
                return;
            }
            client.Open(listener->Port(), "scott", "tiger");
            Cardinal cursor = client.OpenCursor();
            listener->SetFaults(faults);
            if (c.stage == Commit) {
                client.SimpleCall(14);
                return;
            }
            client.Execute(cursor, "SELECT N, S FROM T ORDER BY N");
            client.Fetch(cursor, {{1, 10}, {1, 20}}, 10, rows);
        });
        EXPECT_EQ(outcome, c.outcome) << c.name;
        if (std::string(c.name) == "close after rows") {
            EXPECT_EQ(rows.size(), 3u) << "the rows before the close arrive";
        }
        listener->SetFaults({});
    }

    // Silence after CONNECT: the client's connect times out.
    OraFaults silent;
    silent.silenceAfterConnect = true;
    listener->SetFaults(silent);
    TtcScriptClient waiting;
    EXPECT_EQ(Outcome([&] { waiting.Connect(listener->Port(), "ORCL", 200); }), "socket error 10060");

    // A rewritten reply: the cursor number the client receives is the one written in.
    TtcScriptClient client;
    client.Open(listener->Port(), "scott", "tiger");
    OraFaults rewrite;
    rewrite.rewriteReply = [](std::vector<Byte>& reply) {
        ASSERT_EQ(reply.size(), 4u);  // 8, UB4 1, 9
        reply[2] = 42;
    };
    listener->SetFaults(rewrite);
    EXPECT_EQ(client.OpenCursor(), 42u);
    EXPECT_NE(client.OpenCursor(), 42u);  // one reply only

    ExpectStillServing();
}

TEST_F(ListenerFaultTest, FuzzEntryTakesAnyBytes) {
    // A recorded CONNECT and protocol message, then the same cut at every length and with
    // each byte flipped: every run must simply end.
    std::vector<Byte> connect{0, 34 + 10, 0, 0, 1, 0, 0, 0, 1, 0x34, 1, 0x2C, 0, 0, 8, 0, 0x7F, 0xFF, 0x4F,
                              0x98, 0, 0, 0, 1, 0, 10, 0, 34, 0, 0, 0, 0, 4, 4};
    std::string descriptor = "(SID=ORCL)";
    connect.insert(connect.end(), descriptor.begin(), descriptor.end());
    std::vector<Byte> data{0, 30, 0, 0, 6, 0, 0, 0, 0, 0, 1, 6, 5, 4, 0};
    for (char ch : std::string("NET_TTC-8.1.0")) data.push_back(Byte(ch));
    data.push_back(0);
    data[1] = Byte(data.size());
    std::vector<Byte> input = connect;
    input.insert(input.end(), data.begin(), data.end());
    for (size_t cut = 0; cut <= input.size(); ++cut) EXPECT_EQ(OraServerFuzzInput(input.data(), cut), 0);
    for (size_t k = 0; k < input.size(); ++k) {
        std::vector<Byte> flipped = input;
        flipped[k] ^= 0xA5;
        EXPECT_EQ(OraServerFuzzInput(flipped.data(), flipped.size()), 0);
    }
}

}  // namespace

namespace {

// Told to stay silent, the listener takes every connection and never answers what comes in,
// while connections made after the silence is lifted are served; stopping it ends the held
// connections without a byte sent.
TEST_F(ListenerFaultTest, SilentListenerTakesConnectionsAndNeverAnswers) {
    OraFaults silent;
    silent.silent = true;
    listener->SetFaults(silent);
    const std::string request = "(CONNECT_DATA=(SID=ORCL))";
    TClientWinSocket held[2];
    for (std::size_t k = 0; k < 2; ++k) {
        held[k].Open("", "127.0.0.1", listener->Port());
        ASSERT_EQ(held[k].SendBuf(request.data(), Integer(request.size())), Integer(request.size()));
        ASSERT_TRUE(listener->AwaitSessions([k](const std::vector<OraSessionRecord>& s) { return s.size() == k + 1; },
                                            qv::test::HangLimit()))
            << "connection " << k << " accepted";
    }
    listener->SetFaults({});
    ExpectStillServing();

    listener->Stop();
    for (TClientWinSocket& s : held) {
        char reply[16];
        EXPECT_EQ(s.ReceiveBuf(reply, sizeof reply), 0) << "the end of the stream, and nothing before it";
    }
    EXPECT_EQ(listener->Sessions()[0].connectPackets, 0) << "nothing was even read as a request";
}

}  // namespace
