/*
 * Exercises TNetSocketTransport against scripted peers on loopback, first alone and then beneath
 * TTNSConnection. The tests open a connection with or without a connect time-out, move bytes both
 * ways, then end it by close, reset, silence or refusal, and check both the answer and the state
 * left behind. The packet tests run the peer in a server thread that reads a request before it
 * answers, so the two sides advance in turn. Results written by such a thread are compared after
 * its join, and where the peer waits for the client's close, the close must come before the join.
 * Codes and texts matter here, because they tell a refusal, a time-out, a cancel and a reset
 * apart.
 */
#include "dataaccess/oranet/NetSocketTransport.h"
#include "dataaccess/oranet/TNSConnection.h"

#include "tests/platform/net/LoopbackListener.h"
#include "tests/support/AwaitCondition.h"

#include "platform/rtl/CodePage.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cerrno>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

using loopback::ElapsedMs;
using loopback::Listener;
using loopback::Peer;

namespace {

// A time-out far above what any machine needs to connect or fail on loopback: a call that
// ends before it ended early, not by running the time-out out. The checks never bound how
// fast a call must be below that; how fast the calls are is measured in bench/.
constexpr Integer FarTimeOutMs = 60000;

// Raises what a test chooses from ConnectTo, as a failing connect inside the thread would.
class TThrowingTransport : public TNetSocketTransport {
public:
    // Must be set before Open is called: invoking an empty std::function would raise
    // std::bad_function_call in place of the failure the test wants.
    std::function<void()> Fail;
    // No socket is made here, so Connected() must stay false whatever Fail does.
    void ConnectTo(const AnsiString&, Integer) override { Fail(); }
};

// The server side of one TNS packet: header and body.
std::vector<uint8_t> ReceivePacket(Peer& p) {
    // The first two header bytes hold the packet's length, high byte first, and that length counts
    // the header too: 00 1E means 30 bytes, of which 22 are still to be read.
    std::vector<uint8_t> packet = p.Receive(8);
    const std::size_t length = (std::size_t(packet[0]) << 8) | packet[1];
    // A packet of 8 bytes is all header. The test also keeps the unsigned subtraction below from
    // wrapping to a huge count when the length is smaller than the header.
    if (length > 8) {
        std::vector<uint8_t> body = p.Receive(length - 8);
        packet.insert(packet.end(), body.begin(), body.end());
    }
    return packet;
}

// Builds a packet with its type at offset 4. The length includes the 8 header bytes, so a body of
// 4 bytes gives 00 0C. The field has 16 bits, so a body may have at most 65527 bytes.
std::vector<uint8_t> Packet(uint8_t type, const std::vector<uint8_t>& body) {
    const std::size_t length = 8 + body.size();
    std::vector<uint8_t> p = {uint8_t(length >> 8), uint8_t(length & 0xFF), 0, 0, type, 0, 0, 0};
    p.insert(p.end(), body.begin(), body.end());
    return p;
}

// Two zero flag bytes go before the payload, which therefore starts at offset 10 of the packet:
// "pong" makes a packet of 14 bytes.
std::vector<uint8_t> DataPacket(const std::string& payload) {
    std::vector<uint8_t> body = {0, 0};
    body.insert(body.end(), payload.begin(), payload.end());
    return Packet(TNS_DATA, body);
}

}  // namespace

// --- Connect ---------------------------------------------------------------------------------

TEST(NetSocketTransport, OpenWithoutTimeOutsConnectsAndLeavesTheOptions) {
    Listener l;
    TNetSocketTransport t;
    EXPECT_FALSE(t.Connected());
    t.Open("127.0.0.1", l.Port(), 0, 0);
    EXPECT_TRUE(t.Connected());
    EXPECT_EQ(t.Socket().SendTimeout(), 0);
    EXPECT_EQ(t.Socket().ReceiveTimeout(), 0);
    // Accepting after Open works on one thread because the kernel completes the handshake for a
    // listening socket; the connection waits in the queue until it is taken.
    Peer p = l.Accept();
    ASSERT_TRUE(p.Valid());
    t.Close();
    EXPECT_FALSE(t.Connected());
    EXPECT_TRUE(p.WaitClosedByClient());
}

// A request longer than one packet goes out whole at once, not its last packet after the
// server's delayed acknowledgement of the first.
TEST(NetSocketTransport, OpenSendsEveryPacketAtOnce) {
    Listener l;
    // Zero and 5000 take Open through its unbounded and its bounded connect, and the option has to
    // be set on both ways.
    for (Integer connectTimeout : {0, 5000}) {
        TNetSocketTransport t;
        t.Open("127.0.0.1", l.Port(), 0, connectTimeout);
        // Starts at zero, the value of an option that is off, so the check below passes only on
        // what the system reports.
        int value = 0;
        socklen_t length = sizeof value;
        ASSERT_EQ(::getsockopt(t.Socket().SocketHandle(), IPPROTO_TCP, TCP_NODELAY, &value, &length), 0);
        EXPECT_NE(value, 0) << "connect time-out " << connectTimeout;
        Peer p = l.Accept();
    }
}

// The third argument of Open bounds sends and receives alike, while the fourth bounds the connect
// alone.
TEST(NetSocketTransport, IoTimeOutSetsBothOptions) {
    Listener l;
    TNetSocketTransport t;
    t.Open("localhost", l.Port(), 250, 0);
    EXPECT_EQ(t.Socket().SendTimeout(), 250);
    EXPECT_EQ(t.Socket().ReceiveTimeout(), 250);
    // A negative time-out is no time-out, not an endless one in disguise.
    TNetSocketTransport u;
    u.Open("127.0.0.1", l.Port(), -1, -1);
    EXPECT_TRUE(u.Connected());
    EXPECT_EQ(u.Socket().ReceiveTimeout(), 0);
}

TEST(NetSocketTransport, ClearTimeoutsSetsBothOptionsBackToNone) {
    Listener l;
    TNetSocketTransport t;
    t.Open("127.0.0.1", l.Port(), 250, 0);
    t.ClearTimeouts();
    EXPECT_EQ(t.Socket().SendTimeout(), 0);
    EXPECT_EQ(t.Socket().ReceiveTimeout(), 0);
    // A reply slower than the old time-out now arrives.
    std::thread server([&] {
        Peer p = l.Accept();
        if (!p.Valid())
            return;
        // The pause of 400 ms outlasts the 250 ms given to Open, so a receive time-out still in
        // force would raise before these bytes arrive.
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        p.Send(std::vector<uint8_t>{1, 2, 3});
        p.WaitClosedByClient();
    });
    Byte got[3] = {};
    EXPECT_EQ(t.Receive(got, 3), 3);
    EXPECT_EQ(got[2], 3);
    // Has to come before the join: the server thread is waiting for this close, and joining first
    // would leave both sides waiting.
    t.Close();
    server.join();
}

TEST(NetSocketTransport, ConnectWithTimeOutSucceedsWithinOnePoll) {
    Listener l;
    TNetSocketTransport t;
    long long ms = ElapsedMs([&] { t.Open("127.0.0.1", l.Port(), 0, FarTimeOutMs); });
    EXPECT_TRUE(t.Connected());
    EXPECT_LT(ms, FarTimeOutMs);  // the poll notices the finished thread, not the time-out
    Peer p = l.Accept();
    ASSERT_TRUE(p.Valid());
    // Traffic in both directions shows that a socket connected under a time-out is fully usable
    // from the thread that called Open.
    EXPECT_EQ(t.Send(reinterpret_cast<const Byte*>("ok"), 2), 2);
    EXPECT_EQ(p.Receive(2)[1], 'k');
}

TEST(NetSocketTransport, RefusedConnectWithTimeOutEndsEarly) {
    TNetSocketTransport t;
    // Taken before the clock starts, so that finding a port does not count towards the measured
    // time.
    const uint16_t port = loopback::RefusingPort();
    long long ms = ElapsedMs([&] {
        try {
            t.Open("127.0.0.1", port, 0, FarTimeOutMs);
            ADD_FAILURE() << "connected";
        } catch (const ESocketError& e) {
            EXPECT_EQ(e.ErrorCode(), 10061);
            EXPECT_NE(e.Message().find(u"(10061)"), String::npos);
            EXPECT_NE(e.Message().find(u"on API 'connect'"), String::npos);
        }
    });
    // Loopback refuses almost at once, so a wait of at least 90 ms comes from the interval at
    // which Open looks at its connect thread, not from the connect itself.
    EXPECT_GE(ms, 90);
    EXPECT_LT(ms, FarTimeOutMs);
    EXPECT_FALSE(t.Connected());
}

TEST(NetSocketTransport, RefusedConnectWithoutTimeOutRaisesAtOnce) {
    TNetSocketTransport t;
    try {
        t.Open("127.0.0.1", loopback::RefusingPort(), 0, 0);
        ADD_FAILURE() << "connected";
    } catch (const ESocketError& e) {
        EXPECT_EQ(e.ErrorCode(), 10061);
    }
    EXPECT_FALSE(t.Connected());
}

TEST(NetSocketTransport, SlowPeerTimesOutAfterTheConnectTimeOut) {
    // The saturated listener leaves a further connect pending, neither accepted nor refused, so
    // the time-out is what has to end it.
    Listener l(0);
    ASSERT_TRUE(l.Saturate());
    TNetSocketTransport t;
    long long ms = ElapsedMs([&] {
        try {
            t.Open("127.0.0.1", l.Port(), 0, 1000);
            ADD_FAILURE() << "connected";
        } catch (const ESocketError& e) {
            // The text is the bare code with no API name, unlike the refusal above: Open's own
            // wait gave up here, no socket call reported a failure.
            EXPECT_EQ(e.Message(), u"(10060)");
            EXPECT_EQ(e.ErrorCode(), 10060);
        }
    });
    EXPECT_GE(ms, 1000);
    // Not a bound on the machine's speed: it only shows the wait ended at all.
    EXPECT_LT(ms, FarTimeOutMs);
    EXPECT_FALSE(t.Connected());
    // The socket of the abandoned attempt must be gone as well, or the next Open on this transport
    // would start with a stale handle.
    EXPECT_EQ(t.Socket().SocketHandle(), -1);

    // The transport is whole afterwards.
    Listener good;
    // Reuses the same object on purpose: an attempt that timed out must not disturb a later one.
    t.Open("127.0.0.1", good.Port(), 0, 1000);
    EXPECT_TRUE(t.Connected());
}

// The bounded connect's wait is a blocking call: the thread's hook runs while it waits, and a
// cancel from it ends the connect at once with "(10004)", long before the time-out.
TEST(NetSocketTransport, BoundedConnectRunsTheBlockingHookAndCanBeCancelled) {
    Listener l(0);
    ASSERT_TRUE(l.Saturate());
    TNetSocketTransport t;
    int calls = 0;
    // The hook captures the local counter by reference, so it must be taken out before the counter
    // dies. The guard declared after it does that on every way out of the test and puts the
    // previous hook back.
    TBlockingHook previous = WSASetBlockingHook([&] {
        // The first run lets the wait go on and the second cancels it, which shows that the hook
        // is run repeatedly and that merely running it ends nothing.
        if (++calls == 2) EXPECT_EQ(WSACancelBlockingCall(), 0);
    });
    auto restore = Finally([&] { WSASetBlockingHook(std::move(previous)); });
    long long ms = ElapsedMs([&] {
        try {
            t.Open("127.0.0.1", l.Port(), 0, FarTimeOutMs);
            ADD_FAILURE() << "connected";
        } catch (const ESocketError& e) {
            EXPECT_EQ(e.Message(), u"(10004)");
            EXPECT_EQ(e.ErrorCode(), WSAEINTR);
        }
    });
    // Exactly two: after the cancel the wait must not run the hook again.
    EXPECT_EQ(calls, 2);
    EXPECT_LT(ms, FarTimeOutMs) << "the cancel, not the time-out, ended it";
    EXPECT_FALSE(t.Connected());
    EXPECT_EQ(t.Socket().SocketHandle(), -1);
}

TEST(NetSocketTransport, ShortConnectTimeOutIsOneSleep) {
    Listener l(0);
    ASSERT_TRUE(l.Saturate());
    TNetSocketTransport t;
    long long ms = ElapsedMs([&] {
        try {
            t.Open("127.0.0.1", l.Port(), 0, 50);
            ADD_FAILURE() << "connected";
        } catch (const ESocketError& e) {
            EXPECT_EQ(e.Message(), u"(10060)");
        }
    });
    // Even a very short time-out is waited out in full before the failure is raised.
    EXPECT_GE(ms, 50);
    EXPECT_LT(ms, FarTimeOutMs);
}

TEST(NetSocketTransport, ConnectThreadKeepsTheFailureText) {
    TNetSocketTransport t;
    // Drives the connect thread without Open around it. It is created suspended, so nothing
    // happens before Start, and it does not free itself: the guard below does, after WaitFor has
    // seen it end.
    auto* thread = new TNetConnectThread(&t, "127.0.0.1", loopback::RefusingPort());
    auto guard = Finally([thread] { thread->Free(); });
    EXPECT_TRUE(thread->Suspended());
    thread->Start();
    thread->WaitFor();
    EXPECT_TRUE(thread->Terminated());
    EXPECT_NE(thread->ErrorText().find("(10061)"), AnsiString::npos);
    // The code is kept beside the text, so whoever waits for the thread can raise the same error
    // without parsing the message.
    EXPECT_EQ(thread->ErrorCode(), 10061);
    EXPECT_EQ(thread->ClassName(), u"TNetConnectThread");

    Listener l;
    auto* ok = new TNetConnectThread(&t, "127.0.0.1", l.Port());
    auto okGuard = Finally([ok] { ok->Free(); });
    ok->Start();
    ok->WaitFor();
    // Terminated is true after a success just as after a failure. The empty error text is what
    // marks the connection as made.
    EXPECT_TRUE(ok->Terminated());
    EXPECT_TRUE(ok->ErrorText().empty());
    EXPECT_TRUE(t.Connected());
}

TEST(NetSocketTransport, OtherRunTimeFailuresInTheThreadBecomeSocketErrors) {
    TThrowingTransport t;
    // This exception is not a socket error. It must reach the caller of Open as an ESocketError
    // with its text unchanged, so that callers need to catch just one type.
    t.Fail = [] { throw EConvertError(u"'x' is not a valid integer value"); };
    try {
        t.Open("127.0.0.1", 1521, 0, 2000);
        ADD_FAILURE() << "no error";
    } catch (const ESocketError& e) {
        EXPECT_EQ(e.Message(), u"'x' is not a valid integer value");
    }
    // Even without a text the failure is a failure, not a connection.
    t.Fail = [] { throw EInternalError(); };
    try {
        t.Open("127.0.0.1", 1521, 0, 2000);
        ADD_FAILURE() << "no error";
    } catch (const ESocketError& e) {
        // With no message to pass on, the class name takes its place. An empty text would look
        // like the success checked in the test before.
        EXPECT_EQ(e.Message(), u"EInternalError");
    }
    EXPECT_FALSE(t.Connected());
}

TEST(NetSocketTransport, ForeignFailureInTheThreadIsNotReportedAsSuccessOrTimeOut) {
    TThrowingTransport t;
    t.Fail = [] { throw std::logic_error("broken"); };
    // An exception from outside the run-time library crosses from the thread to the caller with
    // its own type, not turned into an ESocketError. The far time-out makes a swallowed failure
    // show up as a long wait.
    long long ms = ElapsedMs([&] { EXPECT_THROW(t.Open("127.0.0.1", 1521, 0, FarTimeOutMs), std::logic_error); });
    EXPECT_LT(ms, FarTimeOutMs);
    EXPECT_FALSE(t.Connected());
}

// --- Send and receive -----------------------------------------------------------------------

TEST(NetSocketTransport, ReceiveExactJoinsPartialArrivals) {
    Listener l;
    TNetSocketTransport t;
    // The receive time-out of 2000 ms makes a lost byte fail the test instead of hanging it.
    t.Open("127.0.0.1", l.Port(), 2000, 0);
    Peer p = l.Accept();
    std::thread server([&] {
        p.Send("abcd");
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        p.Send("efgh");
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        // Two bytes more than the first call asks for. They may arrive in the same read as "ijkl",
        // and must then be kept for the next call.
        p.Send("ijklXY");
    });
    Byte buf[20] = {};
    // Asks for 12 bytes at offset 4, which fills buf[4] to buf[15]. The zeros checked at buf[3]
    // and buf[16] show that nothing is written on either side.
    EXPECT_EQ(t.ReceiveExact(buf, 4, 12), 12);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf + 4), 12), "abcdefghijkl");
    EXPECT_EQ(buf[3], 0);
    EXPECT_EQ(buf[16], 0);
    EXPECT_EQ(t.Receive(buf, 2), 2);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 2), "XY");
    server.join();
    // Asking for nothing answers 0 without waiting, although the connection is open and has no
    // data left.
    EXPECT_EQ(t.ReceiveExact(buf, 0, 0), 0);
}

// Bytes that arrived together are served across calls, but never after the transport was
// closed, nor on the next connection.
TEST(NetSocketTransport, BytesReceivedAheadStayWithTheirConnection) {
    Listener l;
    TNetSocketTransport t;
    t.Open("127.0.0.1", l.Port(), 2000, 0);
    Peer first = l.Accept();
    first.Send("abcdefgh");
    Byte buf[8] = {};
    // Takes two of eight bytes, so "cdefgh" may already be held inside the transport when it is
    // closed.
    ASSERT_EQ(t.ReceiveExact(buf, 0, 2), 2);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 2), "ab");
    t.Close();
    // Held bytes must go with the close: the answer is -1, not a late "cd".
    EXPECT_EQ(t.ReceiveExact(buf, 0, 2), -1);
    t.Open("127.0.0.1", l.Port(), 2000, 0);
    Peer second = l.Accept();
    second.Send("zz");
    ASSERT_EQ(t.ReceiveExact(buf, 0, 2), 2);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 2), "zz");
}

TEST(NetSocketTransport, SendAndSendRawReachThePeer) {
    Listener l;
    TNetSocketTransport t;
    t.Open("127.0.0.1", l.Port(), 0, 0);
    Peer p = l.Accept();
    std::vector<Byte> big(200000);
    // A period of 251 does not fit blocks of a power of two: byte 256 holds 5, not 0. A block that
    // was lost, doubled or swapped therefore breaks the comparison.
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = Byte(i % 251);
    std::vector<uint8_t> got;
    // The peer reads in its own thread while the client sends. With both on one thread, a send
    // larger than the socket buffers could block with nobody to drain them.
    std::thread server([&] { got = p.Receive(big.size() + 3); });
    EXPECT_EQ(t.Send(big.data(), Integer(big.size())), Integer(big.size()));
    EXPECT_EQ(t.SendRaw(reinterpret_cast<const Byte*>("raw"), 3), 3);
    server.join();
    ASSERT_EQ(got.size(), big.size() + 3);
    EXPECT_TRUE(std::equal(big.begin(), big.end(), got.begin()));
    EXPECT_EQ(std::string(got.end() - 3, got.end()), "raw");
}

// Neither direction raises on a transport that was never opened, but the answers differ: sending
// reports 0 bytes and receiving reports -1.
TEST(NetSocketTransport, ClosedTransportSendsNothing) {
    TNetSocketTransport t;
    const Byte b[2] = {1, 2};
    EXPECT_EQ(t.SendRaw(b, 2), 0);
    EXPECT_EQ(t.Send(b, 2), 0);
    Byte r[2];
    EXPECT_EQ(t.ReceiveExact(r, 0, 2), -1);
}

TEST(NetSocketTransport, PeerClosingMidReceiveEndsWithMinusOne) {
    Listener l;
    TNetSocketTransport t;
    t.Open("127.0.0.1", l.Port(), 0, 0);
    Peer p = l.Accept();
    p.Send("1234");
    p.Close();
    Byte buf[10];
    // Four of ten bytes arrived before the orderly end. The answer is -1 and not 4, so a caller
    // cannot take a partial read for a complete one.
    EXPECT_EQ(t.ReceiveExact(buf, 0, 10), -1);
    // It never waits again on the ended connection.
    long long ms = ElapsedMs([&] { EXPECT_EQ(t.ReceiveExact(buf, 0, 10), -1); });
    EXPECT_LT(ms, FarTimeOutMs);
}

TEST(NetSocketTransport, ReceiveTimeOutRaises10060AndCloses) {
    Listener l;
    TNetSocketTransport t;
    t.Open("127.0.0.1", l.Port(), 200, 0);
    Peer p = l.Accept();
    Byte buf[8];
    long long ms = ElapsedMs([&] {
        try {
            t.ReceiveExact(buf, 0, 8);
            ADD_FAILURE() << "no time-out";
        } catch (const ESocketError& e) {
            EXPECT_EQ(e.ErrorCode(), 10060);
            // The API name tells this time-out from that of the connect, whose text is just
            // "(10060)".
            EXPECT_NE(e.Message().find(u"(10060), on API 'recv'"), String::npos);
        }
    });
    // The kernel counts the wait in its own ticks, which a loaded machine may end a little
    // early against this clock: the error code shows the end came from the time-out, the
    // floor only that the call did wait.
    EXPECT_GE(ms, 100);
    EXPECT_LT(ms, FarTimeOutMs);
    // Closing after a time-out keeps a late reply from being read as the answer to the next
    // request.
    EXPECT_FALSE(t.Connected());
    EXPECT_EQ(t.ReceiveExact(buf, 0, 8), -1);
}

TEST(NetSocketTransport, ResetMidReceiveRaises10054) {
    Listener l;
    TNetSocketTransport t;
    t.Open("127.0.0.1", l.Port(), 0, 0);
    Peer p = l.Accept();
    p.Send("12");
    // Gives the two bytes time to arrive first, so the reset meets a receive that has already been
    // partly served.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    p.Reset();
    Byte buf[10];
    try {
        Integer r = t.ReceiveExact(buf, 0, 10);
        ADD_FAILURE() << "answered " << r;
    } catch (const ESocketError& e) {
        // A reset raises, where the orderly close two tests earlier answered -1: the caller can
        // tell a broken connection from an ended one.
        EXPECT_EQ(e.ErrorCode(), 10054);
    }
    EXPECT_FALSE(t.Connected());
}

TEST(NetSocketTransport, SendRawToAResetPeerClosesAndRaises) {
    Listener l;
    TNetSocketTransport t;
    t.Open("127.0.0.1", l.Port(), 0, 0);
    Peer p = l.Accept();
    p.Reset();
    // The reset reaches this end when it does: send until a send raises.
    bool raised = false;
    // Sends made before the reset arrives still succeed with 1. The one that meets it raises, sets
    // the flag and so ends the repetition.
    ASSERT_TRUE(qv::test::AwaitCondition("a send to meet the reset", [&] {
        try {
            EXPECT_EQ(t.SendRaw(reinterpret_cast<const Byte*>("x"), 1), 1);
        } catch (const ESocketError& e) {
            raised = true;
            EXPECT_EQ(e.ErrorCode(), 10054);
            EXPECT_NE(e.Message().find(u"on API 'send'"), String::npos);
        }
        return raised;
    }));
    EXPECT_FALSE(t.Connected());
    // The raise happens once. Further sends find the transport closed and answer 0.
    EXPECT_EQ(t.SendRaw(reinterpret_cast<const Byte*>("x"), 1), 0);
}

// --- The packet layer over the socket --------------------------------------------------------

TEST(NetSocketTransport, TnsConnectAcceptAndDataOverLoopback) {
    Listener l;
    const uint16_t port = l.Port();
    std::string descriptor, request;
    std::thread server([&] {
        Peer p = l.Accept();
        if (!p.Valid())
            return;
        std::vector<uint8_t> connect = ReceivePacket(p);
        // The connect descriptor starts at offset 34 of the packet. The size check keeps the start
        // of the copied range from lying beyond its end.
        if (connect[4] == TNS_CONNECT && connect.size() >= 34)
            descriptor.assign(connect.begin() + 34, connect.end());
        p.Send(Packet(TNS_ACCEPT, {1, 0x34, 0, 0}));
        std::vector<uint8_t> data = ReceivePacket(p);
        // Skips 8 header bytes and 2 flag bytes, so the four bytes of "ping" are what remains of a
        // 14-byte packet.
        if (data[4] == TNS_DATA)
            request.assign(data.begin() + 10, data.end());
        p.Send(DataPacket("pong"));
        // The end-of-file DATA packet of the disconnect, then the close.
        std::vector<uint8_t> eof = ReceivePacket(p);
        // Offsets 8 and 9 are the two flag bytes. The value 0x40 in the second marks the end of
        // file, where an ordinary DATA packet built here has zero.
        if (eof[4] == TNS_DATA && eof[8] == 0 && eof[9] == 0x40)
            request += "|eof";
        p.WaitClosedByClient();
    });
    TTNSConnection c(std::make_unique<TNetSocketTransport>());
    c.Connect("127.0.0.1", port, 2000, "orcl");
    EXPECT_TRUE(c.Connected());
    const Byte ping[] = {'p', 'i', 'n', 'g'};
    c.Write(ping, 0, 4);
    Byte answer[4] = {};
    EXPECT_EQ(c.Read(answer, 0, 4), 4);  // flushes the pending request first
    EXPECT_EQ(std::string(reinterpret_cast<char*>(answer), 4), "pong");
    c.Disconnect();
    EXPECT_FALSE(c.Connected());
    // The server thread fills both strings without a lock, so they may be read only after this
    // join.
    server.join();
    EXPECT_EQ(descriptor, "(DESCRIPTION=(ADDRESS=(PROTOCOL=tcp)(HOST=127.0.0.1)(PORT=" + std::to_string(port) +
                              "))(CONNECT_DATA=(SID=orcl)))");
    EXPECT_EQ(request, "ping|eof");
}

TEST(NetSocketTransport, TnsRedirectFollowsToAnotherListener) {
    Listener first, second;
    std::string secondDescriptor;
    std::thread server([&] {
        Peer p = first.Accept();
        if (!p.Valid())
            return;
        ReceivePacket(p);
        const std::string to = "(ADDRESS=(PROTOCOL=tcp)(HOST=127.0.0.1)(PORT=" + std::to_string(second.Port()) + "))";
        // The address is preceded by its length in two bytes, the first fixed at zero, so the text
        // must stay below 256 bytes. With a five-digit port it has 52.
        std::vector<uint8_t> body = {0, uint8_t(to.size())};
        body.insert(body.end(), to.begin(), to.end());
        p.Send(Packet(TNS_REDIRECT, body));
        // The same thread now plays the second listener. The client's connect there waits in the
        // queue until this call, so no second thread is needed.
        Peer q = second.Accept();
        if (!q.Valid())
            return;
        std::vector<uint8_t> connect = ReceivePacket(q);
        secondDescriptor.assign(connect.begin() + 34, connect.end());
        q.Send(Packet(TNS_ACCEPT, {1, 0x34, 0, 0}));
        q.WaitClosedByClient();
    });
    TTNSConnection c(std::make_unique<TNetSocketTransport>());
    c.Connect("127.0.0.1", first.Port(), 2000, "orcl");
    // After a redirect the connection reports the port it ended up on, not the one it was given.
    EXPECT_EQ(c.Port(), second.Port());
    // Closes the socket directly instead of calling Disconnect, because this server reads no
    // end-of-file packet and just waits for the close.
    c.Transport().Close();
    server.join();
    // The descriptor is built anew for the redirected connect: it must name the second port, not
    // repeat the first.
    EXPECT_NE(secondDescriptor.find("(PORT=" + std::to_string(second.Port()) + ")"), std::string::npos);
}

TEST(NetSocketTransport, TnsRefuseClosesTheSocket) {
    Listener l;
    bool closed = false;
    std::thread server([&] {
        Peer p = l.Accept();
        if (!p.Valid())
            return;
        ReceivePacket(p);
        p.Send(Packet(TNS_REFUSE, {0, 0, 0, 0}));
        // The connection object is still alive when the thread is joined, so this close has to
        // come from the refused Connect itself, not from a destructor.
        closed = p.WaitClosedByClient();
    });
    TTNSConnection c(std::make_unique<TNetSocketTransport>());
    try {
        c.Connect("127.0.0.1", l.Port(), 2000, "nosuch");
        ADD_FAILURE() << "accepted";
    } catch (const ENetError& e) {
        // A refusal by the listener is an ENetError, since the TCP connection itself worked. A
        // port with nobody listening gives an ESocketError, as the next test shows.
        EXPECT_EQ(e.Code(), 206);
    }
    server.join();
    EXPECT_TRUE(closed);
    EXPECT_FALSE(c.Connected());
}

TEST(NetSocketTransport, TnsConnectToAClosedPortRaisesTheRefusal) {
    TTNSConnection c(std::make_unique<TNetSocketTransport>());
    try {
        c.Connect("127.0.0.1", loopback::RefusingPort(), 1000, "orcl");
        ADD_FAILURE() << "connected";
    } catch (const ESocketError& e) {
        EXPECT_EQ(e.ErrorCode(), 10061);
    }
}

TEST(NetSocketTransport, TnsConnectionLostInsideAPacketRaisesNetError0) {
    Listener l;
    std::thread server([&] {
        Peer p = l.Accept();
        if (!p.Valid())
            return;
        ReceivePacket(p);
        p.Send(Packet(TNS_ACCEPT, {1, 0x34, 0, 0}));
        ReceivePacket(p);
        // A DATA packet announced as 30 bytes of which 14 arrive, then the end.
        std::vector<uint8_t> cut = DataPacket(std::string(20, 'd'));
        // The full packet has 8 + 2 + 20 = 30 bytes. Cutting it to 14 leaves the announced length
        // in place with just 4 bytes of payload behind it.
        cut.resize(14);
        p.Send(cut);
    });
    TTNSConnection c(std::make_unique<TNetSocketTransport>());
    c.Connect("127.0.0.1", l.Port(), 2000, "orcl");
    // Leaves a byte pending for Read to flush as a packet. The server waits for that packet before
    // it answers, so without this line neither side would have anything to read.
    c.WriteUB1(3);
    Byte buf[20];
    try {
        c.Read(buf, 0, 20);
        ADD_FAILURE() << "read a cut packet";
    } catch (const ENetError& e) {
        // An orderly end inside a packet becomes an ENetError of the packet layer, while the reset
        // in the next test keeps its ESocketError.
        EXPECT_EQ(e.Code(), 0);
    }
    server.join();
}

TEST(NetSocketTransport, TnsConnectionResetRaisesTheSocketError) {
    Listener l;
    std::thread server([&] {
        Peer p = l.Accept();
        if (!p.Valid())
            return;
        ReceivePacket(p);
        p.Send(Packet(TNS_ACCEPT, {1, 0x34, 0, 0}));
        ReceivePacket(p);
        p.Reset();
    });
    TTNSConnection c(std::make_unique<TNetSocketTransport>());
    c.Connect("127.0.0.1", l.Port(), 2000, "orcl");
    c.WriteUB1(3);
    Byte buf[4];
    try {
        c.Read(buf, 0, 4);
        ADD_FAILURE() << "read after a reset";
    } catch (const ESocketError& e) {
        EXPECT_EQ(e.ErrorCode(), 10054);
    }
    server.join();
    EXPECT_FALSE(c.Connected());
}

TEST(NetSocketTransport, TnsSilentServerTimesOutWithTheConnectTimeOut) {
    Listener l;
    std::thread server([&] {
        Peer p = l.Accept();
        if (!p.Valid())
            return;
        ReceivePacket(p);  // and never answers
        p.WaitClosedByClient();
    });
    TTNSConnection c(std::make_unique<TNetSocketTransport>());
    long long ms = ElapsedMs([&] {
        try {
            // The TCP connect succeeds at once, so the 300 ms must also bound the wait for the
            // listener's answer.
            c.Connect("127.0.0.1", l.Port(), 300, "orcl");
            ADD_FAILURE() << "accepted";
        } catch (const ESocketError& e) {
            EXPECT_EQ(e.ErrorCode(), 10060);
        }
    });
    // Returns only because the failed Connect closed its socket: the server thread is waiting for
    // that close while the connection object still exists.
    server.join();
    EXPECT_GE(ms, 150);  // the kernel's ticks may end the wait a little early: the code tells the time-out
    EXPECT_LT(ms, FarTimeOutMs);
}
