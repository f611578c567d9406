/*
 * Drives TClientWinSocket over real loopback TCP connections and checks the bytes, error codes and
 * open or closed state it shows. In most of the tests a Listener takes the client's connection and
 * hands back a Peer, which plays the server: it sends, reads, closes, resets or stays silent.
 * Failures of the client's Open, SendBuf and ReceiveBuf are expected as ESocketError with a
 * Windows code, while RawSend hands back the errno and SetSockOpt returns its code. Tests of
 * waiting calls first make sure that the call really waits, then end it by a time-out, a Close
 * from another thread or the thread's blocking hook.
 */
#include "platform/net/WinSocket.h"

#include "tests/platform/net/LoopbackListener.h"
#include "tests/support/AwaitCondition.h"
#include "tests/support/ThreadBlocked.h"

#include "platform/rtl/CodePage.h"

#include <gtest/gtest.h>

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using loopback::ElapsedMs;
using loopback::Listener;
using loopback::Peer;

namespace {

// TCP may split what the peer sent in one piece, so this keeps receiving until count bytes are in.
// It asks for no more than is still missing, which leaves later bytes in the socket. If the
// connection ends first the result is shorter than count, and the caller's comparison fails; an
// ESocketError passes through.
std::string ReceiveAll(TClientWinSocket& s, std::size_t count) {
    std::string out;
    char buf[256];
    while (out.size() < count) {
        Integer n = s.ReceiveBuf(buf, Integer(std::min(sizeof buf, count - out.size())));
        if (n <= 0)
            break;
        out.append(buf, std::size_t(n));
    }
    return out;
}

}  // namespace

TEST(WinSocket, ErrorCodesTakeTheirWindowsValues) {
    EXPECT_EQ(SocketErrorFromErrno(ECONNREFUSED), 10061);
    EXPECT_EQ(SocketErrorFromErrno(ETIMEDOUT), 10060);
    EXPECT_EQ(SocketErrorFromErrno(ECONNRESET), 10054);
    // A write after the connection is gone can fail with EPIPE instead of ECONNRESET. Both take
    // 10054, so callers handle a lost connection in one way.
    EXPECT_EQ(SocketErrorFromErrno(EPIPE), 10054);
    EXPECT_EQ(SocketErrorFromErrno(EADDRNOTAVAIL), 10049);
    EXPECT_EQ(SocketErrorFromErrno(EWOULDBLOCK), 10035);
    EXPECT_EQ(SocketErrorFromErrno(ECANCELED), 10004);
    EXPECT_EQ(SocketErrorFromErrno(EHOSTUNREACH), 10065);
    EXPECT_EQ(SocketErrorFromErrno(0), 0);
    EXPECT_EQ(SocketErrorFromErrno(ENOENT), ENOENT);  // no Windows counterpart
    // Resolver failures have their own range of codes. EAI_SYSTEM says that the reason is in
    // errno, so there the second argument decides: ECONNREFUSED gives 10061, just as it does
    // above.
    EXPECT_EQ(SocketErrorFromResolver(EAI_NONAME, 0), 11001);
    EXPECT_EQ(SocketErrorFromResolver(EAI_AGAIN, 0), 11002);
    EXPECT_EQ(SocketErrorFromResolver(EAI_FAIL, 0), 11003);
    EXPECT_EQ(SocketErrorFromResolver(EAI_SYSTEM, ECONNREFUSED), 10061);
}

TEST(WinSocket, MessageFormat) {
    EXPECT_EQ(SocketErrorMessage(u"Connection refused", 10061, "connect"),
              u"Windows socket error: Connection refused (10061), on API 'connect'");
    // The error keeps both numbers: ErrorCode() is the Windows value and OSError() the errno it
    // came from. The message takes its text from the errno and its number from the Windows value.
    ESocketError e = SocketErrorFromOS(ETIMEDOUT, "recv");
    EXPECT_EQ(e.ErrorCode(), 10060);
    EXPECT_EQ(e.OSError(), ETIMEDOUT);
    EXPECT_EQ(e.Message(), u"Windows socket error: " + SysErrorMessage(ETIMEDOUT) + u" (10060), on API 'recv'");
    EXPECT_EQ(e.ClassName(), u"ESocketError");
}

TEST(WinSocket, ClosedSocketDoesNothing) {
    TClientWinSocket s;
    EXPECT_FALSE(s.Connected());
    EXPECT_EQ(s.SocketHandle(), -1);
    char b[4] = {1, 2, 3, 4};
    EXPECT_EQ(s.SendBuf(b, 4), 0);
    EXPECT_EQ(s.ReceiveBuf(b, 4), 0);
    // Starts at a value that is not success, so that the 0 expected below shows that RawSend
    // writes err even when it has nothing to do.
    int err = -1;
    EXPECT_EQ(s.RawSend(b, 4, err), 0);
    EXPECT_EQ(err, 0);
    // Closing a socket that was never opened, and closing it again, must both be harmless.
    s.Close();
    s.Close();
    EXPECT_FALSE(s.Connected());
}

TEST(WinSocket, ConnectsByAddressAndExchangesBytes) {
    Listener l;
    TClientWinSocket s;
    // With an empty host name the address in the second argument is used. Open can return before
    // Accept is called on this same thread, because the kernel completes the handshake for a
    // listening socket.
    s.Open("", "127.0.0.1", l.Port());
    Peer p = l.Accept();
    ASSERT_TRUE(p.Valid());
    EXPECT_TRUE(s.Connected());
    EXPECT_GE(s.SocketHandle(), 0);

    EXPECT_EQ(s.SendBuf("hello", 5), 5);
    auto got = p.Receive(5);
    EXPECT_EQ(std::string(got.begin(), got.end()), "hello");

    p.Send("world!");
    EXPECT_EQ(ReceiveAll(s, 6), "world!");

    s.Close();
    EXPECT_FALSE(s.Connected());
    EXPECT_EQ(s.SocketHandle(), -1);
    // The peer reads an end of stream, which shows that Close reached the descriptor and did not
    // just change the object's state.
    EXPECT_TRUE(p.WaitClosedByClient());
}

TEST(WinSocket, ConnectsByHostName) {
    Listener l;
    TClientWinSocket s;
    // The other way to name the server: a host name to resolve, with the address left empty.
    s.Open("localhost", "", l.Port());
    EXPECT_TRUE(s.Connected());
    Peer p = l.Accept();
    ASSERT_TRUE(p.Valid());
    EXPECT_EQ(s.SendBuf("x", 1), 1);
    EXPECT_EQ(p.Receive(1)[0], 'x');
}

TEST(WinSocket, RefusedConnectRaises10061) {
    TClientWinSocket s;
    // The port was free a moment ago and nobody listens on it, so the kernel refuses the connect
    // at once.
    const uint16_t port = loopback::RefusingPort();
    try {
        s.Open("", "127.0.0.1", port);
        FAIL() << "connect succeeded";
    } catch (const ESocketError& e) {
        EXPECT_EQ(e.ErrorCode(), 10061);
        EXPECT_EQ(e.OSError(), ECONNREFUSED);
        EXPECT_EQ(e.Message(),
                  u"Windows socket error: " + SysErrorMessage(ECONNREFUSED) + u" (10061), on API 'connect'");
    }
    EXPECT_FALSE(s.Connected());
    EXPECT_EQ(s.SocketHandle(), -1);
}

TEST(WinSocket, BadAddressOrPortRaises10049) {
    TClientWinSocket s;
    // No address at all, a text that is not an address, and a dotted one with a part above 255.
    for (const char* a : {"", "not.an.address", "300.1.1.1"}) {
        try {
            s.Open("", a, 1521);
            ADD_FAILURE() << a;
        } catch (const ESocketError& e) {
            EXPECT_EQ(e.ErrorCode(), 10049) << a;
        }
    }
    // These lie on both sides of the range 1 to 65535. Cut to 16 bits, 70000 would become 4464 and
    // the connect would go to a wrong port, so the range must be checked before the conversion.
    for (Integer port : {0, -1, 65536, 70000}) {
        try {
            s.Open("", "127.0.0.1", port);
            ADD_FAILURE() << port;
        } catch (const ESocketError& e) {
            EXPECT_EQ(e.ErrorCode(), 10049) << port;
        }
    }
    // A name with an embedded zero is not cut at the zero.
    try {
        // The length 14 covers the nine letters, the zero and the four letters after it. Cut at
        // the zero the name would be localhost and would resolve; taken whole it is an unknown
        // host, 11001.
        s.Open(AnsiString("localhost\0evil", 14), "", 1521);
        ADD_FAILURE();
    } catch (const ESocketError& e) {
        EXPECT_EQ(e.ErrorCode(), 11001);
    }
    EXPECT_FALSE(s.Connected());
}

TEST(WinSocket, ReceiveAnswersZeroWhenThePeerCloses) {
    Listener l;
    TClientWinSocket s;
    s.Open("", "127.0.0.1", l.Port());
    Peer p = l.Accept();
    p.Send("ab");
    p.Close();
    // Bytes sent before the close are still delivered; the end of the stream shows after them.
    EXPECT_EQ(ReceiveAll(s, 2), "ab");
    char b[8];
    EXPECT_EQ(s.ReceiveBuf(b, 8), 0);
    // The orderly end is a lasting answer and not an error: asking again gives 0 again.
    EXPECT_EQ(s.ReceiveBuf(b, 8), 0);
}

TEST(WinSocket, ReceiveTimeOutRaises10060AndCloses) {
    Listener l;
    TClientWinSocket s;
    // Set before Open, so the time-out has to be carried over to the descriptor that the connect
    // creates.
    s.SetReceiveTimeout(150);
    s.Open("", "127.0.0.1", l.Port());
    Peer p = l.Accept();
    char b[4];
    long long ms = ElapsedMs([&] {
        try {
            s.ReceiveBuf(b, 4);
            ADD_FAILURE() << "no time-out";
        } catch (const ESocketError& e) {
            EXPECT_EQ(e.ErrorCode(), 10060);
            EXPECT_NE(e.Message().find(u"(10060), on API 'recv'"), String::npos);
        }
    });
    // The kernel counts the wait in its own ticks, which a loaded machine may end a little
    // early against this clock: the error code shows the end came from the time-out.
    EXPECT_GE(ms, 75);
    EXPECT_LT(ms, qv::test::HangLimit().count());  // it ended; how soon is the machine's business
    EXPECT_FALSE(s.Connected());
    // The time-out closed the socket, so a further receive answers 0 at once, as on a socket that
    // was never opened, and does not wait or raise again.
    EXPECT_EQ(s.ReceiveBuf(b, 4), 0);
    EXPECT_TRUE(p.WaitClosedByClient());
}

TEST(WinSocket, ResetRaises10054OnReceive) {
    Listener l;
    TClientWinSocket s;
    s.Open("", "127.0.0.1", l.Port());
    Peer p = l.Accept();
    // Closing with a zero linger time sends a reset, so the receive meets an error here and not
    // the 0 of an orderly close.
    p.Reset();
    char b[4];
    try {
        s.ReceiveBuf(b, 4);
        ADD_FAILURE() << "no error";
    } catch (const ESocketError& e) {
        EXPECT_EQ(e.ErrorCode(), 10054);
        EXPECT_NE(e.Message().find(u"on API 'recv'"), String::npos);
    }
    EXPECT_FALSE(s.Connected());
}

TEST(WinSocket, SendToAVanishedPeerRaisesInsteadOfSignalling) {
    Listener l;
    TClientWinSocket s;
    s.Open("", "127.0.0.1", l.Port());
    Peer p = l.Accept();
    p.Reset();
    // The first sends may still be taken before the reset is seen; the process must survive
    // (no SIGPIPE) and the failure must be the send's error.
    bool raised = false;
    // The condition itself does the sending: each try sends four bytes, and the wait ends with the
    // try that raises. A send that does not raise must have taken all four.
    ASSERT_TRUE(qv::test::AwaitCondition("a send to meet the reset", [&] {
        try {
            EXPECT_EQ(s.SendBuf("data", 4), 4);
        } catch (const ESocketError& e) {
            raised = true;
            EXPECT_EQ(e.ErrorCode(), 10054);
            EXPECT_NE(e.Message().find(u"on API 'send'"), String::npos);
        }
        return raised;
    }));
    EXPECT_FALSE(s.Connected());
}

TEST(WinSocket, RawSendReportsTheErrorWithoutRaisingOrClosing) {
    Listener l;
    TClientWinSocket s;
    s.Open("", "127.0.0.1", l.Port());
    Peer p = l.Accept();
    int err = 0;
    EXPECT_EQ(s.RawSend("abc", 3, err), 3);
    EXPECT_EQ(err, 0);
    // Takes all three bytes, so the third one shows that nothing was lost.
    EXPECT_EQ(p.Receive(3)[2], 'c');
    p.Reset();
    Integer r = 0;
    ASSERT_TRUE(qv::test::AwaitCondition("a send to meet the reset", [&] {
        r = s.RawSend("abc", 3, err);
        return r < 0;
    }));
    EXPECT_EQ(r, -1);
    // RawSend hands over the plain errno, not the Windows value. Which of the two comes depends on
    // how the send meets the reset, so both are accepted.
    EXPECT_TRUE(err == ECONNRESET || err == EPIPE) << err;
    EXPECT_TRUE(s.Connected());  // the caller decides
}

TEST(WinSocket, SendTimeOutRaises10060) {
    Listener l;
    TClientWinSocket s;
    s.SetSendTimeout(200);
    s.Open("", "127.0.0.1", l.Port());
    Peer p = l.Accept();  // never reads
    // Chunks of 1 MiB fill the send and receive buffers quickly when nobody reads. The loop's 256
    // turns offer at most 256 MiB, so it ends even if no time-out comes.
    std::vector<char> chunk(1 << 20, 'z');
    bool raised = false;
    long long ms = ElapsedMs([&] {
        for (int i = 0; i < 256 && !raised; ++i) {
            try {
                s.SendBuf(chunk.data(), Integer(chunk.size()));
            } catch (const ESocketError& e) {
                raised = true;
                EXPECT_EQ(e.ErrorCode(), 10060);
                EXPECT_NE(e.Message().find(u"on API 'send'"), String::npos);
            }
        }
    });
    EXPECT_TRUE(raised);
    EXPECT_LT(ms, qv::test::HangLimit().count());
    EXPECT_FALSE(s.Connected());
}

TEST(WinSocket, LargeTransferArrivesWhole) {
    Listener l;
    TClientWinSocket s;
    s.Open("", "127.0.0.1", l.Port());
    Peer p = l.Accept();
    std::vector<uint8_t> data(3 << 20);
    // The low byte of i * 7 repeats every 256 bytes, and i >> 11 adds one more every 2048, so a
    // lost or moved block shows in the comparison. Byte 0 is 0, while byte 2048 is 14336 + 1,
    // which is 1 in its low byte.
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i * 7 + (i >> 11));
    // The peer sends from its own thread because 3 MiB may not fit in the socket buffers: on this
    // thread its blocking send could wait for ever for the reads below.
    std::thread server([&] { p.Send(data); });
    std::vector<uint8_t> got(data.size());
    std::size_t done = 0;
    while (done < got.size()) {
        Integer n = s.ReceiveBuf(got.data() + done, Integer(got.size() - done));
        if (n <= 0)
            break;
        done += std::size_t(n);
    }
    server.join();
    // Checked apart from the contents, so that a transfer cut short is told from one with wrong
    // bytes.
    EXPECT_EQ(done, data.size());
    EXPECT_TRUE(got == data);
}

// A receive that waits for data and a send that waits for room (the peer never reads), each
// released by a Close from another thread: the call answers 0 and the socket is closed.
TEST(WinSocket, CloseFromAnotherThreadReleasesAWaitingCall) {
    const std::vector<char> chunk(1 << 20, 'z');
    const struct {
        const char* call;
        std::function<Integer(TClientWinSocket&)> run;
    } cases[] = {
        {"receive",
         [](TClientWinSocket& s) {
             char b[4];
             return s.ReceiveBuf(b, 4);
         }},
        {"send",
         [&](TClientWinSocket& s) {
             Integer sent;
             // The first sends go into the buffers. Once these are full a send waits for room, and
             // the Close must make that one answer 0, which ends the loop.
             do sent = s.SendBuf(chunk.data(), Integer(chunk.size()));
             while (sent > 0);
             return sent;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        Listener l;
        TClientWinSocket s;
        s.Open("", "127.0.0.1", l.Port());
        Peer p = l.Accept();
        // -2 stands for a call that has not returned; it is neither a byte count nor one of the
        // answers 0 and -1.
        std::atomic<Integer> result = -2;
        std::atomic<pid_t> tid = 0;
        std::thread caller([&] {
            tid = qv::test::ThisThreadId();
            result = c.run(s);
        });
        // The Close must not come before the call waits. A receive or send on a closed socket
        // answers 0 as well, so the test would pass without having released anything.
        EXPECT_TRUE(qv::test::AwaitCondition("the call to wait on the socket",
                                             [&] { return tid != 0 && qv::test::BlockedOnSocket(tid); }));
        EXPECT_EQ(result.load(), -2);  // still waiting
        long long ms = ElapsedMs([&] { s.Close(); });
        caller.join();
        EXPECT_EQ(result.load(), 0);
        EXPECT_LT(ms, qv::test::HangLimit().count());
        EXPECT_FALSE(s.Connected());
    }
}

TEST(WinSocket, CloseFromAnotherThreadReleasesAHangingConnect) {
    // A backlog of 0 keeps the queue of waiting connections as short as possible, so that Saturate
    // fills it after a few connects and the next one gets no answer.
    Listener l(0);
    ASSERT_TRUE(l.Saturate());
    TClientWinSocket s;
    // -1 while the connect is under way, 0 if it succeeds, otherwise the code of the error it
    // raised.
    std::atomic<Integer> code = -1;
    std::atomic<pid_t> tid = 0;
    std::thread connector([&] {
        tid = qv::test::ThisThreadId();
        try {
            s.Open("", "127.0.0.1", l.Port());
            code = 0;
        } catch (const ESocketError& e) {
            code = e.ErrorCode();
        }
    });
    EXPECT_TRUE(qv::test::AwaitCondition("the connect to hang", [&] { return tid != 0 && qv::test::BlockedOnSocket(tid); }));
    EXPECT_EQ(code.load(), -1);  // the connect hangs
    long long ms = ElapsedMs([&] { s.Close(); });
    connector.join();
    // A cancelled connect raises, unlike a released receive or send, which answers 0: Open has no
    // result in which to say that there is no connection.
    EXPECT_EQ(code.load(), 10004);
    EXPECT_LT(ms, qv::test::HangLimit().count());
    EXPECT_FALSE(s.Connected());
    EXPECT_EQ(s.SocketHandle(), -1);
}

TEST(WinSocket, ReopenClosesThePreviousConnection) {
    Listener l;
    TClientWinSocket s;
    s.Open("", "127.0.0.1", l.Port());
    Peer first = l.Accept();
    // Opened again without a Close between, so Open itself must let go of the first connection.
    s.Open("", "127.0.0.1", l.Port());
    Peer second = l.Accept();
    EXPECT_TRUE(first.WaitClosedByClient());
    // The byte arrives at the second peer, so the socket now works on the new descriptor.
    EXPECT_EQ(s.SendBuf("2", 1), 1);
    EXPECT_EQ(second.Receive(1)[0], '2');
    // A failed open leaves the socket closed, and the old connection is gone too.
    EXPECT_THROW(s.Open("", "127.0.0.1", loopback::RefusingPort()), ESocketError);
    EXPECT_FALSE(s.Connected());
    EXPECT_TRUE(second.WaitClosedByClient());
}

namespace {

// Whether the connected descriptor sends each write at once.
bool SendsAtOnce(const TClientWinSocket& s) {
    // Asks the kernel and not the object's own NoDelay(), so a setting that is remembered but not
    // applied is noticed. A failed query counts as not set.
    int value = 0;
    socklen_t length = sizeof value;
    return ::getsockopt(s.SocketHandle(), IPPROTO_TCP, TCP_NODELAY, &value, &length) == 0 && value != 0;
}

}  // namespace

// The option reaches the descriptor whether it is set before the connect or after it, and
// stays for the next connection.
TEST(WinSocket, NoDelayOption) {
    loopback::Listener l;
    TClientWinSocket s;
    EXPECT_FALSE(s.NoDelay());
    s.Open("", "127.0.0.1", l.Port());
    EXPECT_FALSE(SendsAtOnce(s));
    EXPECT_EQ(s.SetSockOpt(IPPROTO_TCP_WIN, TCP_NODELAY_WIN, 1), 0);
    EXPECT_TRUE(s.NoDelay());
    EXPECT_TRUE(SendsAtOnce(s));
    s.Close();
    // A new descriptor starts without the option, as the first connection showed, so Open must
    // apply the remembered setting again.
    s.Open("", "127.0.0.1", l.Port());
    EXPECT_TRUE(SendsAtOnce(s));
    EXPECT_EQ(s.SetSockOpt(IPPROTO_TCP_WIN, TCP_NODELAY_WIN, 0), 0);
    EXPECT_FALSE(SendsAtOnce(s));
    // An option that is not supported is answered with a code and does not raise.
    EXPECT_EQ(s.SetSockOpt(IPPROTO_TCP_WIN, 0x0002, 1), WSAEINVAL);
}

TEST(WinSocket, TimeOutOptions) {
    TClientWinSocket s;
    EXPECT_EQ(s.SendTimeout(), 0);
    EXPECT_EQ(s.ReceiveTimeout(), 0);
    // The socket was never opened: the values are kept in the object and can be read back without
    // a descriptor.
    EXPECT_EQ(s.SetSockOpt(SOL_SOCKET_WIN, SO_SNDTIMEO_WIN, 1500), 0);
    EXPECT_EQ(s.SetSockOpt(SOL_SOCKET_WIN, SO_RCVTIMEO_WIN, 2500), 0);
    EXPECT_EQ(s.SendTimeout(), 1500);
    EXPECT_EQ(s.ReceiveTimeout(), 2500);
    EXPECT_EQ(s.SetSockOpt(SOL_SOCKET_WIN, 0x1001, 5), WSAEINVAL);
    // The level has to match as well as the option. The rejected call leaves the 2500 set before
    // in place.
    EXPECT_EQ(s.SetSockOpt(6, SO_RCVTIMEO_WIN, 5), WSAEINVAL);
    EXPECT_EQ(s.ReceiveTimeout(), 2500);
    // A negative time-out would otherwise wait for ever in disguise.
    s.SetReceiveTimeout(-5);
    EXPECT_EQ(s.ReceiveTimeout(), 0);
}

// A receive, a send and a connect that wait run the thread's blocking hook while they wait; a
// cancel from the hook ends the call with WSAEINTR and the socket closed, and the next call
// waits again. Without a hook, or outside a call, there is nothing to cancel.
TEST(WinSocket, BlockingHookRunsWhileWaitingAndCancelsTheCall) {
    EXPECT_FALSE(WSAIsBlocking());
    EXPECT_EQ(WSACancelBlockingCall(), WSAEINVAL) << "no call in progress";
    Listener l;
    TClientWinSocket s;
    s.Open("", "127.0.0.1", l.Port());
    Peer peer = l.Accept();

    // The hook cancels once it has run a few times: the call was waiting all along.
    int calls = 0;
    bool blockingInside = false;
    // Setting a hook gives back the one it replaces, which is kept here to be put back at the end.
    TBlockingHook previous = WSASetBlockingHook([&] {
        blockingInside = WSAIsBlocking();
        if (++calls == 3) EXPECT_EQ(WSACancelBlockingCall(), 0);
    });
    // The hooks refer to local variables of this test, so the earlier hook must return on every
    // way out, also when an ASSERT leaves the test early.
    auto restore = Finally([&] { WSASetBlockingHook(std::move(previous)); });
    char buffer[4];
    try {
        s.ReceiveBuf(buffer, sizeof buffer);
        ADD_FAILURE() << "the receive ended without its cancel";
    } catch (const ESocketError& e) {
        EXPECT_EQ(e.ErrorCode(), WSAEINTR);
    }
    // The first two runs let the wait go on and the third cancels it; after the cancel the hook
    // does not run again.
    EXPECT_EQ(calls, 3);
    EXPECT_TRUE(blockingInside);
    EXPECT_FALSE(WSAIsBlocking());
    EXPECT_FALSE(s.Connected());
    EXPECT_TRUE(peer.WaitClosedByClient());

    // A hook that does not cancel leaves the call to its data: it arrives and is taken.
    s.Open("", "127.0.0.1", l.Port());
    Peer second = l.Accept();
    calls = 0;
    // The hook runs on the waiting thread itself, so the data can be sent from inside it: nothing
    // is there on the first run, and the second sends the two bytes.
    WSASetBlockingHook([&] {
        if (++calls == 2) second.Send("ok");
    });
    EXPECT_EQ(s.ReceiveBuf(buffer, 2), 2);
    EXPECT_EQ(std::string(buffer, 2), "ok");
    // A lower bound, since the hook may run again before the wait notices the data.
    EXPECT_GE(calls, 2);

    // A connect that cannot finish (the listener's queue is full) is cancelled the same way.
    Listener full(0);
    ASSERT_TRUE(full.Saturate());
    calls = 0;
    WSASetBlockingHook([&] {
        // Here the first run lets the connect go on waiting and the second cancels it, hence
        // exactly two calls below.
        if (++calls == 2) WSACancelBlockingCall();
    });
    TClientWinSocket waiting;
    try {
        waiting.Open("", "127.0.0.1", full.Port());
        ADD_FAILURE() << "connected to a full queue";
    } catch (const ESocketError& e) {
        EXPECT_EQ(e.ErrorCode(), WSAEINTR);
    }
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(waiting.Connected());
}
