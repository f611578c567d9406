#include "MemoryTransport.h"

#include "dataaccess/oranet/TNSConnection.h"
#include "tests/support/AwaitCondition.h"
#include "tests/support/HangLimit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace {

struct Fresh {
    TMemoryTransport* T;
    std::unique_ptr<TTNSConnection> C;
    Fresh() {
        auto t = std::make_unique<TMemoryTransport>();
        T = t.get();
        C = std::make_unique<TTNSConnection>(std::move(t));
    }
};

Integer NetCode(const std::function<void()>& f) {
    try {
        f();
    } catch (const ENetError& e) {
        return e.Code();
    }
    return -1;
}

std::string Descriptor(const TBytes& connectPacket) {
    return std::string(connectPacket.begin() + 34, connectPacket.end());
}

TEST(TNSConnection, ConnectPacketBytes) {
    Fresh f;
    f.T->Feed(TnsPacket(TNS_ACCEPT, {}));
    f.C->Connect("dbhost", 1522, 5000, "PROD");
    ASSERT_EQ(f.T->Opens.size(), 1u);
    EXPECT_EQ(f.T->Opens[0].Host, "dbhost");
    EXPECT_EQ(f.T->Opens[0].Port, 1522);
    EXPECT_EQ(f.T->Opens[0].IoTimeout, 5000);
    EXPECT_EQ(f.T->Opens[0].ConnectTimeout, 5000);
    ASSERT_EQ(f.T->Sent.size(), 1u);
    const TBytes& p = f.T->Sent[0];
    const std::string d = "(DESCRIPTION=(ADDRESS=(PROTOCOL=tcp)(HOST=dbhost)(PORT=1522))(CONNECT_DATA=(SID=PROD)))";
    ASSERT_EQ(p.size(), 34 + d.size());
    const TBytes head = {Byte((34 + d.size()) >> 8), Byte((34 + d.size()) & 0xFF), 0, 0, 1, 0, 0, 0,
                         0x01, 0x34, 0x01, 0x2C, 0, 0, 0x08, 0x00, 0x7F, 0xFF, 0x4F, 0x98, 0, 0, 0, 1,
                         Byte(d.size() >> 8), Byte(d.size() & 0xFF), 0, 34, 0, 0, 0, 0, 4, 4};
    EXPECT_EQ(TBytes(p.begin(), p.begin() + 34), head);
    EXPECT_EQ(Descriptor(p), d);
    EXPECT_TRUE(f.C->Connected());
}

TEST(TNSConnection, AcceptBodyIsNotData) {
    Fresh f;
    f.T->Feed(TnsPacket(TNS_ACCEPT, {1, 0x34, 0, 0, 8, 0, 0x7F, 0xFF, 0x01}));
    f.T->Feed(TnsData({0x42}));
    f.C->Connect("h", 1, 0, "s");
    EXPECT_EQ(f.C->ReadUB1(), 0x42);
}

TEST(TNSConnection, RefuseAndUnexpectedTypes) {
    {
        Fresh f;
        f.T->Feed(TnsPacket(TNS_REFUSE, {0, 0, 0, 0}));
        EXPECT_EQ(NetCode([&] { f.C->Connect("h", 1, 0, "s"); }), 206);
    }
    {
        Fresh f;
        f.T->Feed(TnsData({1}));
        EXPECT_EQ(NetCode([&] { f.C->Connect("h", 1, 0, "s"); }), 205);
        EXPECT_FALSE(f.C->Connected());
    }
    {
        Fresh f;  // the server hangs up instead of answering
        EXPECT_EQ(NetCode([&] { f.C->Connect("h", 1, 0, "s"); }), 0);
    }
}

TEST(TNSConnection, ResendRepeatsConnect) {
    Fresh f;
    for (int i = 0; i < 3; ++i)
        f.T->Feed(TnsPacket(TNS_RESEND, {}));
    f.T->Feed(TnsPacket(TNS_ACCEPT, {}));
    f.C->Connect("h", 1521, 0, "orcl");
    ASSERT_EQ(f.T->Sent.size(), 4u);
    for (const TBytes& p : f.T->Sent)
        EXPECT_EQ(p, f.T->Sent[0]);
}

TEST(TNSConnection, EndlessResendIsGivenUp) {
    Fresh f;
    for (int i = 0; i < TNSMaxConnectRounds + 5; ++i)
        f.T->Feed(TnsPacket(TNS_RESEND, {}));
    EXPECT_EQ(NetCode([&] { f.C->Connect("h", 1, 0, "s"); }), 205);
    EXPECT_EQ(f.T->Sent.size(), std::size_t(TNSMaxConnectRounds));
}

TEST(TNSConnection, RedirectToServiceName) {
    Fresh f;
    const std::string text = "(DESCRIPTION=(ADDRESS=(PROTOCOL=tcp)(HOST=10.0.0.5)(PORT=1526))"
                             "(CONNECT_DATA=(SERVICE_NAME=sales)))";
    TBytes body = {Byte(text.size() >> 8), Byte(text.size() & 0xFF)};
    body.insert(body.end(), text.begin(), text.end());
    f.T->Feed(TnsPacket(TNS_REDIRECT, body));
    f.T->Feed(TnsPacket(TNS_ACCEPT, {}));
    f.C->Connect("first", 1521, 700, "orcl");
    ASSERT_EQ(f.T->Opens.size(), 2u);
    EXPECT_EQ(f.T->Opens[1].Host, "10.0.0.5");
    EXPECT_EQ(f.T->Opens[1].Port, 1526);
    // The redirected exchange gets what remains of the one deadline, never a fresh one.
    EXPECT_EQ(f.T->Opens[0].ConnectTimeout, 700);
    EXPECT_GT(f.T->Opens[1].IoTimeout, 0);
    EXPECT_LE(f.T->Opens[1].IoTimeout, 700);
    EXPECT_EQ(f.T->Opens[1].ConnectTimeout, f.T->Opens[1].IoTimeout);
    EXPECT_EQ(f.T->Deadlines, (std::vector<Integer>{700, f.T->Opens[1].IoTimeout}));
    EXPECT_EQ(f.T->Closes, 1);
    ASSERT_EQ(f.T->Sent.size(), 2u);
    EXPECT_EQ(Descriptor(f.T->Sent[1]),
              "(DESCRIPTION=(ADDRESS=(PROTOCOL=tcp)(HOST=10.0.0.5)(PORT=1526))(CONNECT_DATA=(SID=sales)))");
    EXPECT_EQ(f.C->SID(), "sales");
}

TEST(TNSConnection, RedirectWithoutPortFailsConversion) {
    Fresh f;
    const std::string text = "(ADDRESS=(HOST=x)(SID=y))";
    TBytes body = {0, Byte(text.size())};
    body.insert(body.end(), text.begin(), text.end());
    f.T->Feed(TnsPacket(TNS_REDIRECT, body));
    EXPECT_THROW(f.C->Connect("h", 1, 0, "s"), EConvertError);
}

TEST(TNSConnection, RedirectShorterThanItsHeaderIsRefused) {
    Fresh f;
    f.T->Feed(TnsPacket(TNS_REDIRECT, {0}));
    EXPECT_EQ(NetCode([&] { f.C->Connect("h", 1, 0, "s"); }), 207);
}

TEST(TNSConnection, ApplyRedirectKeys) {
    Fresh f;
    f.C->ApplyRedirect("(HOST=a)(PORT=10)(SID=one)(SERVICE_NAME=two)");
    EXPECT_EQ(f.C->Host(), "a");
    EXPECT_EQ(f.C->Port(), 10);
    EXPECT_EQ(f.C->SID(), "one");
    // A key not followed by "=" counts as absent; an empty SID keeps the old one.
    f.C->ApplyRedirect("(HOST =b)(PORT=11)(SID=)");
    EXPECT_EQ(f.C->Host(), "");
    EXPECT_EQ(f.C->Port(), 11);
    EXPECT_EQ(f.C->SID(), "one");
    // A value runs to the end of the text when no ")" follows.
    f.C->ApplyRedirect("HOST=c PORT=12");
    EXPECT_EQ(f.C->Host(), "c PORT=12");
    f.C->ApplyRedirect("");
    EXPECT_EQ(f.C->Host(), "c PORT=12");
}

TEST(TNSConnection, OverlongDescriptorIsRefused) {
    Fresh f;
    f.T->Feed(TnsPacket(TNS_ACCEPT, {}));
    EXPECT_THROW(f.C->Connect(std::string(4100, 'h'), 1, 0, "s"), Exception);
    EXPECT_TRUE(f.T->Sent.empty());
}

TEST(TNSConnection, FailedConnectExchangeClosesTheTransport) {
    struct Case {
        TBytes answer;
        Integer code;
    };
    const Case cases[] = {
        {TnsPacket(TNS_ACCEPT, TBytes(2041, 0), 2049), 203},
        {TnsPacket(20, {0, 0}), 204},
        {TnsPacket(TNS_ACCEPT, {}, 7), 207},
        {TnsPacket(TNS_REFUSE, {0, 0}), 206},
        {TnsPacket(TNS_DATA, {0, 0}), 205},
    };
    for (const Case& c : cases) {
        Fresh f;
        f.T->Feed(c.answer);
        EXPECT_EQ(NetCode([&] { f.C->Connect("h", 1, 1000, "s"); }), c.code);
        EXPECT_FALSE(f.C->Connected()) << c.code;
        EXPECT_GE(f.T->Closes, 1) << c.code;
    }
}

TEST(TNSConnection, TimeOutsLastUntilCleared) {
    Fresh f;
    f.T->Feed(TnsPacket(TNS_ACCEPT, {}));
    f.C->Connect("h", 1, 1000, "s");
    EXPECT_EQ(f.T->TimeoutClears, 0);
    f.C->ClearTimeouts();
    EXPECT_EQ(f.T->TimeoutClears, 1);
}

TEST(TNSConnection, NoNewMessageWhileTheAnswerIsUnread) {
    TConnectedFixture f;
    f.T->Feed(TnsData({4, 5, 6}));
    EXPECT_EQ(f.C->ReadUB1(), 4);
    // The request would be built over the two bytes still unread.
    EXPECT_THROW(f.C->WriteUB1(3), ENetUnknownError);
    const Byte more[] = {1, 2};
    EXPECT_THROW(f.C->Write(more, 0, 2), ENetUnknownError);
    EXPECT_TRUE(f.T->Sent.empty());
    EXPECT_EQ(f.C->ReadUB1(), 5);
    EXPECT_EQ(f.C->ReadUB1(), 6);
    f.C->WriteUB1(3);
    EXPECT_EQ(f.Flushed(), (TBytes{3}));
    // Dropping the rest of a packet, as a warning does, lets the next message start.
    f.T->Feed(TnsData({7, 8}));
    EXPECT_EQ(f.C->ReadUB1(), 7);
    f.C->SkipRestOfPacket();
    f.C->WriteUB1(9);
    EXPECT_EQ(f.Flushed(), (TBytes{9}));
}

TEST(TNSConnection, HeaderChecks) {
    struct Case {
        TBytes packet;
        Integer code;
    };
    const Case cases[] = {
        {TnsPacket(TNS_DATA, {}, 7), 207},
        {TnsPacket(TNS_DATA, {}, 0), 207},
        {TnsPacket(TNS_DATA, TBytes(2041, 0), 2049), 203},  // over the SDU though the buffer could hold it
        {TnsPacket(TNS_DATA, {}, 4087), 203},
        {TnsPacket(TNS_DATA, {}, 0xFFFF), 203},
        {TnsPacket(20, {0, 0, 1}), 204},
        {TnsPacket(0xFF, {0, 0, 1}), 204},
        {TnsPacket(TNS_DATA, {0, 0, 1, 2}, 14), 0},   // truncated: the peer closes mid-packet
        {TnsPacket(TNS_DATA, {0}), 207},               // DATA without its data-flags word
        {TnsPacket(TNS_ACCEPT, {0, 0, 1}), 205},       // not DATA or MARKER while reading
        {TnsPacket(TNS_MARKER, {1, 0}), 207},          // marker cut before its kind
    };
    for (const Case& c : cases) {
        TConnectedFixture f;
        f.T->Feed(c.packet);
        EXPECT_EQ(NetCode([&] { f.C->ReadUB1(); }), c.code) << c.packet.size();
    }
}

TEST(TNSConnection, PartialReceivesAreJoined) {
    TConnectedFixture f;
    f.T->ReceiveStep = 3;
    f.T->Feed(TnsData({1, 2, 3, 4, 5, 6, 7}));
    TBytes got(7);
    EXPECT_EQ(f.C->Read(got.data(), 0, 7), 7);
    EXPECT_EQ(got, (TBytes{1, 2, 3, 4, 5, 6, 7}));
}

TEST(TNSConnection, ReadSpansPacketsAndSkipsEmptyOnes) {
    TConnectedFixture f;
    f.T->Feed(TnsData({1, 2}));
    f.T->Feed(TnsData({}));
    f.T->Feed(TnsData({3, 4, 5}));
    TBytes got(6, 0xEE);
    f.C->Read(got.data(), 1, 5);
    EXPECT_EQ(got, (TBytes{0xEE, 1, 2, 3, 4, 5}));
}

TEST(TNSConnection, WriteSplitsAtSendPacketSize) {
    TConnectedFixture f;
    TBytes data(5000);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = Byte(i * 7);
    f.C->Write(data.data(), 0, 5000);
    ASSERT_EQ(f.T->Sent.size(), 2u);
    EXPECT_EQ(f.T->Sent[0].size(), 2048u);
    EXPECT_EQ(f.T->Sent[1].size(), 2048u);
    EXPECT_EQ(f.C->WritePosition(), 10 + 5000 - 2 * 2038);
    f.C->FlushData(0);
    ASSERT_EQ(f.T->Sent.size(), 3u);
    EXPECT_EQ(f.T->Sent[2].size(), std::size_t(10 + 5000 - 2 * 2038));
    for (const TBytes& p : f.T->Sent) {
        EXPECT_EQ(p[0] * 256 + p[1], Integer(p.size()));
        EXPECT_EQ(TBytes(p.begin() + 2, p.begin() + 10), (TBytes{0, 0, TNS_DATA, 0, 0, 0, 0, 0}));
    }
    EXPECT_EQ(f.SentPayload(), data);
}

TEST(TNSConnection, ExactlyFullPacketWaitsForMore) {
    TConnectedFixture f;
    TBytes data(2038, 9);
    f.C->Write(data.data(), 0, 2038);
    EXPECT_TRUE(f.T->Sent.empty());
    f.C->WriteUB1(1);
    ASSERT_EQ(f.T->Sent.size(), 1u);
    EXPECT_EQ(f.C->WritePosition(), 11);
}

TEST(TNSConnection, ReadFlushesPendingOutputFirst) {
    TConnectedFixture f;
    f.C->WriteUB1(3);
    f.C->WriteUB1(14);
    f.T->Feed(TnsData({9}));
    EXPECT_EQ(f.C->ReadUB1(), 9);
    ASSERT_EQ(f.T->Sent.size(), 1u);
    EXPECT_EQ(f.T->Sent[0], (TBytes{0, 12, 0, 0, 6, 0, 0, 0, 0, 0, 3, 14}));
}

TEST(TNSConnection, OutgoingHeaderIgnoresChecksumsOfLastIncomingPacket) {
    TConnectedFixture f;
    TBytes in = TnsData({5});
    in[2] = 0xAB;
    in[3] = 0xCD;
    in[6] = 0x12;
    in[7] = 0x34;
    f.T->Feed(in);
    EXPECT_EQ(f.C->ReadUB1(), 5);
    f.C->WriteUB1(1);
    f.C->FlushData(0);
    EXPECT_EQ(f.T->Sent[0], (TBytes{0, 11, 0, 0, 6, 0, 0, 0, 0, 0, 1}));
}

TEST(TNSConnection, DisconnectSendsEndOfFile) {
    TConnectedFixture f;
    f.C->Disconnect();
    ASSERT_EQ(f.T->Sent.size(), 1u);
    EXPECT_EQ(f.T->Sent[0], (TBytes{0, 10, 0, 0, 6, 0, 0, 0, 0x00, 0x40}));
    EXPECT_FALSE(f.C->Connected());
}

TEST(TNSConnection, ShortSendRaises) {
    TConnectedFixture f;
    f.C->WriteUB1(1);
    f.T->ShortSend = 5;
    EXPECT_EQ(NetCode([&] { f.C->FlushData(0); }), 0);
}

TEST(TNSConnection, BreakAndMarkersNeedAConnection) {
    TConnectedFixture f;
    f.C->SendBreak();
    ASSERT_EQ(f.T->Sent.size(), 1u);
    EXPECT_TRUE(f.T->SentRaw[0]);
    EXPECT_EQ(f.T->Sent[0], (TBytes{0, 11, 0, 0, 12, 0, 0, 0, 1, 0, 1}));
    f.T->IsConnected = false;
    EXPECT_EQ(NetCode([&] { f.C->SendBreak(); }), 200);
    EXPECT_EQ(NetCode([&] { f.C->ResetAfterMarker(); }), 200);
}

// A break that finds the connection closed (its session logged off since the caller looked)
// has no call to stop: it ends quietly, as a break that comes after the call's answer does.
// Before, the user's stop failed with "Net error 200" when the logoff closed the connection
// between the caller's look and the break.
TEST(TNSConnection, ABreakOnAConnectionClosedMeanwhileStopsNothing) {
    TConnectedFixture f;
    f.T->IsConnected = false;
    EXPECT_NO_THROW(f.C->SendBreakAndWait(10000));
    EXPECT_TRUE(f.T->Sent.empty());
}

TEST(TNSConnection, BreakDuringFetchEndsWithNoData) {
    TConnectedFixture f;
    f.C->SetRepresentationFlag(1, 1);  // after the negotiation
    f.T->Feed(TnsMarker(TNS_MARKER_BREAK));
    f.T->Feed(TnsData({0xEE}));  // dropped while the reset is pending
    f.T->Feed(TnsMarker(TNS_MARKER_RESET));
    // Status: message 4, row count 0, error code 1403.
    f.T->Feed(TnsData({4, 0, 2, 0x05, 0x7B, 0x77}));
    EXPECT_EQ(f.C->ReadUB1(), 4);
    EXPECT_EQ(f.C->ReadUB4(), 0);
    EXPECT_EQ(f.C->ReadUB2(), 1403);
    // The client answered the break with one reset marker.
    ASSERT_EQ(f.T->Sent.size(), 1u);
    EXPECT_EQ(f.T->Sent[0], (TBytes{0, 11, 0, 0, 12, 0, 0, 0, 1, 0, 2}));
    EXPECT_EQ(f.C->RepresentationFlag(TTNSConnection::FlagResetPending), 0);
}

// A "no data" status after a break exchange ends the data when the break was not ours (a
// server's own marker); after a break this client sent, the data did not end: the status is
// left to the caller, who tells the cancel.
TEST(TNSConnection, NoDataAfterOurOwnBreakIsNoEndOfTheData) {
    for (const bool ours : {false, true}) {
        SCOPED_TRACE(ours ? "our break" : "a marker of the server's own");
        TConnectedFixture f;
        f.C->SetRepresentationFlag(1, 1);
        std::thread breaker;
        if (ours)
            f.T->BeforeReceive = [&] {
                breaker = std::thread([&] { f.C->SendBreakAndWait(qv::test::HangLimitMs()); });
                ASSERT_TRUE(qv::test::AwaitCondition("the break to go", [&] { return f.T->RawSends == 1; }));
            };
        f.T->Feed(TnsMarker(TNS_MARKER_BREAK));
        f.T->Feed(TnsMarker(TNS_MARKER_RESET));
        // Status: message 4, row count 0, error code 1403.
        f.T->Feed(TnsData({4, 0, 2, 0x05, 0x7B, 0x77}));
        f.C->WriteUB1(3);
        if (ours) {
            EXPECT_THROW(f.C->ReadUB1(), EInternalError);
            EXPECT_EQ(f.C->ReadPosition(), 11);
        } else {
            EXPECT_EQ(f.C->ReadUB1(), 4);
        }
        EXPECT_EQ(f.C->StoppedThisCall(), ours);
        EXPECT_EQ(f.C->ReadUB4(), 0);
        EXPECT_EQ(f.C->ReadUB2(), 1403);
        // The status read, its reader ends the call, which a break from another thread waits for.
        f.C->EndCall();
        if (breaker.joinable())
            breaker.join();
    }
}

// A break that reached the server between two calls stopped nothing: the server answers it
// with the marker exchange at the next call and then serves that call, whose answer may be a
// status without error. The caller reads it as the call's own answer, not as a failure.
TEST(TNSConnection, AStatusWithoutErrorAfterAMarkerIsTheCallsOwnAnswer) {
    TConnectedFixture f;
    f.C->SetRepresentationFlag(1, 1);
    f.T->Feed(TnsMarker(TNS_MARKER_BREAK));
    f.T->Feed(TnsMarker(TNS_MARKER_RESET));
    // Status: message 4, row count 3, error code 0.
    f.T->Feed(TnsData({4, 1, 3, 0}));
    f.C->WriteUB1(3);
    EXPECT_EQ(f.C->ReadUB1(), 4);
    EXPECT_EQ(f.C->ReadUB4(), 3);
    EXPECT_EQ(f.C->ReadUB2(), 0);
}

// A break from another thread waits for the end of the call it stopped, never for the thread's
// next call: that one starts as soon as the stopped one has ended, and the server holds its
// answer until the break has returned. The break's wait may not end it (the connection given
// up as lost): it gets its answer.
TEST(TNSConnection, ABreakWaitsForTheCallItStoppedAlone) {
    TConnectedFixture f;
    f.C->SetRepresentationFlag(1, 1);
    std::atomic<bool> returned = false;
    std::thread breaker;
    f.T->BeforeReceive = [&] {
        breaker = std::thread([&] {
            f.C->SendBreakAndWait(10000);
            returned = true;
        });
        ASSERT_TRUE(qv::test::AwaitCondition("the break to go", [&] { return f.T->RawSends == 1; }));
    };
    // The stopped call's answer: the break exchange and the cancel (1013); then the next call's.
    f.T->Feed(TnsMarker(TNS_MARKER_BREAK));
    f.T->Feed(TnsMarker(TNS_MARKER_RESET));
    f.T->Feed(TnsData({4, 0, 2, 0x03, 0xF5, 0x77}));
    f.T->Feed(TnsData({9}));
    f.C->WriteUB1(3);
    EXPECT_THROW(f.C->ReadUB1(), EInternalError);
    f.C->SkipRestOfPacket();
    f.T->BeforeReceive = [&] {
        EXPECT_TRUE(qv::test::AwaitCondition("the break to return", [&] { return returned.load(); }));
    };
    f.C->WriteUB1(3);
    EXPECT_EQ(NetCode([&] { EXPECT_EQ(f.C->ReadUB1(), 9); }), -1) << "the next call failed";
    EXPECT_TRUE(f.T->IsConnected);
    breaker.join();
}

// A break from another thread that comes once the request is out, before the calling thread
// has begun to receive (a slow machine), still ends the call: the silent server never answers,
// so the break gives the connection up and the call ends as a lost connection.
TEST(TNSConnection, ABreakBetweenTheRequestAndTheReceiveEndsTheCall) {
    TConnectedFixture f;
    f.T->AfterSend = [&] {
        std::thread breaker([&] { f.C->SendBreakAndWait(TNSBreakAnswerWait); });
        breaker.join();
    };
    f.C->WriteUB1(3);
    EXPECT_EQ(NetCode([&] { f.C->ReadUB1(); }), 0);
}

// A break from another thread that comes as a call starts, while its request is built or
// just before its last packet goes out, stops that call: its marker follows the whole request,
// never precedes it (where the server would meet a break between calls, run the call as sent
// and leave the break waiting for an answer that never comes).
TEST(TNSConnection, ABreakAsACallStartsFollowsTheWholeRequest) {
    enum class Comes { WhileBuilt, AsTheLastPacketGoes };
    struct Case {
        const char* what;
        Comes comes;
        Integer requestBytes;
    } const cases[] = {
        {"a request of one packet, the break as it goes out", Comes::AsTheLastPacketGoes, 20},
        {"a request of one packet, the break while it is built", Comes::WhileBuilt, 20},
        {"a request of three packets, the break as the last goes out", Comes::AsTheLastPacketGoes, 5000},
    };
    const TBytes breakMarker = {0, 11, 0, 0, TNS_MARKER, 0, 0, 0, 1, 0, TNS_MARKER_BREAK};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TConnectedFixture f;
        f.C->SetRepresentationFlag(1, 1);
        std::atomic<bool> returned = false;
        std::thread breaker;
        // Starts the break and lets this thread go on once the break has sent its marker, has
        // returned, or waits for the request to go out.
        auto startBreak = [&] {
            breaker = std::thread([&] {
                f.C->SendBreakAndWait(qv::test::HangLimitMs());
                returned = true;
            });
            ASSERT_TRUE(qv::test::AwaitCondition("the break to send, return or wait for the request", [&] {
                return f.T->RawSends > 0 || returned || f.C->BreakAwaitsRequest();
            }));
        };
        if (c.comes == Comes::AsTheLastPacketGoes)
            SetTNSBeforeRequestOutForTest([&](TTNSConnection&) { startBreak(); });
        // The call reads its answer once the break has gone (or returned without a marker).
        f.T->BeforeReceive = [&] {
            ASSERT_TRUE(qv::test::AwaitCondition("the break to go", [&] { return f.T->RawSends > 0 || returned; }));
        };
        // The server answers the break: its marker, the reset, and the cancel (1013).
        f.T->Feed(TnsMarker(TNS_MARKER_BREAK));
        f.T->Feed(TnsMarker(TNS_MARKER_RESET));
        f.T->Feed(TnsData({4, 0, 2, 0x03, 0xF5, 0x77}));
        f.C->WriteUB1(3);
        if (c.comes == Comes::WhileBuilt)
            startBreak();
        const TBytes rest(std::size_t(c.requestBytes - 1), 0x5A);
        f.C->WriteRaw(rest);
        EXPECT_THROW(f.C->ReadUB1(), EInternalError);
        EXPECT_TRUE(f.C->StoppedThisCall());
        f.C->EndCall();
        breaker.join();
        SetTNSBeforeRequestOutForTest(nullptr);
        // Sent: the request's DATA packets, the break, the reset.
        const auto marker = std::find(f.T->Sent.begin(), f.T->Sent.end(), breakMarker);
        ASSERT_NE(marker, f.T->Sent.end()) << "no break was sent";
        EXPECT_EQ(std::count(f.T->Sent.begin(), f.T->Sent.end(), breakMarker), 1);
        Integer before = 0;
        for (auto p = f.T->Sent.begin(); p != marker; ++p)
            if (p->size() > 10 && (*p)[4] == TNS_DATA)
                before += Integer(p->size()) - 10;
        EXPECT_EQ(before, c.requestBytes) << "request bytes sent before the break";
        EXPECT_EQ(f.T->Closes, 0) << "the break gave the connection up";
    }
}

// A call that failed while building its request (a value it could not write) sends no more of
// it. With nothing of it sent, a break then finds no call under way and sends nothing, and the
// next request goes out alone. A request the server has part of, or that it asked for in the
// middle of its answer, is ended as a stop ends a call: the break's marker follows what went
// out, the server's answer to it (its marker, the reset, the cancel) is the call's, and the
// connection stays for the next request, which goes out alone.
TEST(TNSConnection, AnAbandonedRequestSendsNoMoreOfIt) {
    {
        SCOPED_TRACE("nothing of it sent");
        TConnectedFixture f;
        f.C->WriteUB1(3);
        f.C->WriteUB1(0x47);
        EXPECT_FALSE(f.C->AbandonRequest());
        f.C->SendBreakAndWait(qv::test::HangLimitMs());
        EXPECT_EQ(f.T->RawSends.load(), 0) << "a break with no call under way sent its marker";
        EXPECT_EQ(f.T->Closes, 0);
        f.C->WriteUB1(3);
        f.C->WriteUB1(0x0E);
        EXPECT_EQ(f.Flushed(), (TBytes{3, 0x0E}));
    }
    const TBytes breakMarker = {0, 11, 0, 0, TNS_MARKER, 0, 0, 0, 1, 0, TNS_MARKER_BREAK};
    struct Case {
        const char* what;
        bool insideAnswer;
    } const cases[] = {{"a packet of it sent", false}, {"asked for in the middle of the answer", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TConnectedFixture f;
        f.C->SetRepresentationFlag(1, 1);
        Integer sentBefore = 0;
        if (c.insideAnswer) {
            f.T->Feed(TnsData({11}));
            f.C->WriteUB1(3);
            EXPECT_EQ(f.C->ReadUB1(), 11);
            f.T->Sent.clear();
            f.C->WriteUB1(7);
        } else {
            // One full packet goes, the rest of the request waits in the buffer.
            f.C->WriteRaw(TBytes(3000, 0x5A));
            sentBefore = f.C->SendPacketSize() - TNSDataHeaderSize;
        }
        EXPECT_TRUE(f.C->AbandonRequest());
        EXPECT_EQ(f.T->Closes, 0) << "the connection was given up";
        ASSERT_FALSE(f.T->Sent.empty());
        EXPECT_EQ(f.T->Sent.back(), breakMarker) << "the break does not follow what went out";
        EXPECT_EQ(std::count(f.T->Sent.begin(), f.T->Sent.end(), breakMarker), 1);
        EXPECT_EQ(Integer(f.SentPayload().size()), sentBefore) << "more of the request went out";
        EXPECT_TRUE(f.C->StoppedThisCall());
        // A break from another thread now sends no second marker.
        f.C->SendBreakAndWait(qv::test::HangLimitMs());
        EXPECT_EQ(std::count(f.T->Sent.begin(), f.T->Sent.end(), breakMarker), 1);
        // The server's answer to the break ends the call.
        f.T->Feed(TnsMarker(TNS_MARKER_BREAK));
        f.T->Feed(TnsMarker(TNS_MARKER_RESET));
        f.T->Feed(TnsData({4, 0, 2, 0x03, 0xF5, 0x77}));
        EXPECT_THROW(f.C->ReadUB1(), EInternalError);
        f.C->SkipRestOfPacket();
        f.C->EndCall();
        EXPECT_TRUE(f.T->IsConnected);
        f.T->Sent.clear();
        f.C->WriteUB1(3);
        f.C->WriteUB1(0x0E);
        EXPECT_EQ(f.Flushed(), (TBytes{3, 0x0E}));
    }
}

// A break from another thread waits for the call it stopped only while the connection stands:
// once the connection has closed under the call, the break has nothing left to wait for, even
// before the call's reader has told its end.
TEST(TNSConnection, ABreakWaitsNoLongerOnceTheConnectionHasClosed) {
    TConnectedFixture f;
    f.C->SetRepresentationFlag(1, 1);
    std::atomic<bool> returned = false;
    std::thread breaker;
    f.T->BeforeReceive = [&] {
        breaker = std::thread([&] {
            f.C->SendBreakAndWait(10 * qv::test::HangLimitMs());
            returned = true;
        });
        ASSERT_TRUE(qv::test::AwaitCondition("the break to go", [&] { return f.T->RawSends == 1; }));
        f.T->Close();
    };
    f.C->WriteUB1(3);
    EXPECT_EQ(NetCode([&] { f.C->ReadUB1(); }), 0);
    EXPECT_TRUE(qv::test::AwaitCondition("the break to return", [&] { return returned.load(); }));
    // The call's end, told late, releases a break that is still waiting.
    f.C->EndCall();
    breaker.join();
}

// Two stops of one call (the user's twice, or the hook's and another thread's) send one break:
// a second marker would reach the server after the first one's exchange had ended the call,
// and the server's answer to it would cancel the session's next call.
TEST(TNSConnection, TwoStopsOfOneCallSendOneBreak) {
    TConnectedFixture f;
    f.C->SetRepresentationFlag(1, 1);
    std::atomic<bool> secondReturned = false;
    std::thread first, second;
    f.T->BeforeReceive = [&] {
        first = std::thread([&] { f.C->SendBreakAndWait(qv::test::HangLimitMs()); });
        ASSERT_TRUE(qv::test::AwaitCondition("the first break to go", [&] { return f.T->RawSends == 1; }));
        second = std::thread([&] {
            f.C->SendBreakAndWait(qv::test::HangLimitMs());
            secondReturned = true;
        });
        ASSERT_TRUE(qv::test::AwaitCondition("the second stop to send or return",
                                             [&] { return secondReturned || f.T->RawSends > 1; }));
    };
    // The server answers the break: its marker, the reset, then the call's end (no data),
    // which after a break of ours is left to the caller to tell as the cancel.
    f.T->Feed(TnsMarker(TNS_MARKER_BREAK));
    f.T->Feed(TnsMarker(TNS_MARKER_RESET));
    f.T->Feed(TnsData({4, 0, 2, 0x05, 0x7B, 0x77}));
    f.C->WriteUB1(3);
    EXPECT_THROW(f.C->ReadUB1(), EInternalError);
    // The caller reads the status and ends the call, which the first break waits for.
    f.C->EndCall();
    first.join();
    second.join();
    const TBytes breakMarker = {0, 11, 0, 0, 12, 0, 0, 0, 1, 0, TNS_MARKER_BREAK};
    EXPECT_EQ(std::count(f.T->Sent.begin(), f.T->Sent.end(), breakMarker), 1) << "break markers sent";
}

// A server that answers a call with markers and DATA packets without payload, round after
// round, never gets to its answer: the call gives up with ORA-03106 instead of reading them
// for as long as the server sends. The counts belong to the call: an empty packet between
// marker exchanges does not start them again, and several reads of one call share them.
TEST(TNSConnection, MarkerAndEmptyPacketStormsEndTheCall) {
    auto join = [](std::initializer_list<TBytes> parts) {
        TBytes out;
        for (const TBytes& p : parts)
            out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    struct Case {
        const char* what;
        TBytes round;
    };
    const Case cases[] = {
        {"break, reset and an empty DATA packet",
         join({TnsMarker(TNS_MARKER_BREAK), TnsMarker(TNS_MARKER_RESET), TnsData({})})},
        {"empty DATA packets alone", TnsData({})},
        {"a reset and an empty DATA packet", join({TnsMarker(TNS_MARKER_RESET), TnsData({})})},
        {"a break exchange before every byte of the answer",
         join({TnsMarker(TNS_MARKER_BREAK), TnsMarker(TNS_MARKER_RESET), TnsData({7})})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TConnectedFixture f;
        f.C->SetRepresentationFlag(1, 1);
        // Far more rounds than any cap, and then an answer the call must never get to.
        for (int k = 0; k < 1000; ++k)
            f.T->Feed(c.round);
        f.T->Feed(TnsData({9}));
        f.C->WriteUB1(3);
        Integer code = -1;
        for (int k = 0; k < 1000 && code == -1; ++k)
            code = NetCode([&] { f.C->ReadUB1(); });
        EXPECT_EQ(code, 3106);
        EXPECT_LT(f.T->IncomingPos, f.T->Incoming.size() / 10) << "the client read on long after the cap";
    }
}

// The counts start again with every request: a server that answers each of many calls with
// one break exchange is sound.
TEST(TNSConnection, MarkerCountsStartAgainWithEveryCall) {
    TConnectedFixture f;
    f.C->SetRepresentationFlag(1, 1);
    for (int call = 0; call < 3 * TNSMaxMarkersPerCall; ++call) {
        f.T->Feed(TnsMarker(TNS_MARKER_BREAK));
        f.T->Feed(TnsMarker(TNS_MARKER_RESET));
        f.T->Feed(TnsData({}));
        // Never 4, which after a marker would start the server's status.
        f.T->Feed(TnsData({Byte(0x40 + call)}));
        f.C->WriteUB1(3);
        EXPECT_EQ(f.C->ReadUB1(), Byte(0x40 + call)) << call;
    }
}

TEST(TNSConnection, BreakAnsweredWithErrorStatus) {
    TConnectedFixture f;
    f.C->SetRepresentationFlag(1, 1);
    f.T->Feed(TnsMarker(TNS_MARKER_RESET));
    f.T->Feed(TnsData({4, 1, 3, 2, 0x04, 0x13, 0x99}));  // row count 3, error 1043
    EXPECT_THROW(f.C->ReadUB1(), EInternalError);
    EXPECT_EQ(f.C->ReadPosition(), 11);
    EXPECT_EQ(f.C->ReadUB4(), 3);
    EXPECT_EQ(f.C->ReadUB2(), 1043);
}

TEST(TNSConnection, CutStatusAfterMarkerIsLeftToTheCaller) {
    TConnectedFixture f;
    f.C->SetRepresentationFlag(1, 1);
    f.T->Feed(TnsMarker(TNS_MARKER_RESET));
    f.T->Feed(TnsData({4, 1, 3, 2, 0x05}));  // the error code runs past the packet
    EXPECT_THROW(f.C->ReadUB1(), EInternalError);
    EXPECT_EQ(f.C->ReadPosition(), 11);
}

TEST(TNSConnection, ConnectionRefSharing) {
    auto t = std::make_unique<TMemoryTransport>();
    TTNSConnectionRef* ref = TTNSConnectionRef::Create(std::make_unique<TTNSConnection>(std::move(t)));
    EXPECT_EQ(ref->RefCount(), 1);
    ref->AddRef();
    ref->AddRef();
    ref->Release();
    EXPECT_EQ(ref->RefCount(), 2);
    EXPECT_TRUE(ref->HasConnection());
    ref->Drop();  // the service context goes: the statements lose the connection at once
    EXPECT_FALSE(ref->HasConnection());
    EXPECT_EQ(ref->RefCount(), 1);
    ref->Release();  // the last holder frees it (the sanitizer sees any leak)
}

TEST(TNSConnection, PacketSizeSettings) {
    EXPECT_EQ(TNSDefaultSDU(), 2048);
    EXPECT_EQ(TNSDefaultTDU(), 32767);
    EXPECT_THROW(SetTNSDefaultSDU(5000), ERangeError);
    EXPECT_THROW(SetTNSDefaultSDU(10), ERangeError);
    EXPECT_THROW(SetTNSDefaultTDU(70000), ERangeError);
}

TEST(TNSConnection, ErrorTexts) {
    EXPECT_EQ(ENetError(203).Message(), u"Net error 203");
    EXPECT_EQ(ENetUnknownError(1).Message(), u"Unknown error 1");
    EXPECT_EQ(EInternalError().Message(), u"");
}

}  // namespace
