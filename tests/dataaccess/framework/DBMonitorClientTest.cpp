// The external monitor client: the byte form of its messages, and the sender's behaviour
// against a loopback listener (order, reconnects, waiting after failed connects, the full
// ring and shutting down).

#include "dataaccess/framework/DBMonitorClient.h"
#include "dataaccess/framework/DBMonitorMessages.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Strings.h"
#include "tests/platform/net/LoopbackListener.h"
#include "tests/support/AwaitCondition.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using Bytes = std::vector<Byte>;

// A bound for calls that must end at all (not wait out a connect or a time-out of the system's):
// far above what any machine needs, so it never measures the machine's speed.
constexpr long long FarMs = 60000;

// The sender has sent everything it accepted; a hang past the safety net fails.
::testing::AssertionResult Idle(TDBMonitor& m) {
    if (m.WaitIdle(Cardinal(qv::test::HangLimitMs()))) return ::testing::AssertionSuccess();
    return qv::test::Hang("the monitor's sender to send everything it accepted");
}

Bytes Pack(const TMonitorMessage& m) {
    TBytesMessagePacker p;
    m.Write(p);
    return p.Bytes();
}

void Append(Bytes& b, std::initializer_list<int> items) {
    for (int v : items)
        b.push_back(Byte(v));
}

// ---- byte tables ----

TEST(DBMonitorMessagesTest, ConnectionCheckIsTheTypeByteAlone) {
    TConnectionCheckMessage m;
    EXPECT_EQ(Pack(m), Bytes{0x06});
}

TEST(DBMonitorMessagesTest, EventMessageBytes) {
    TEventMessage m;
    m.ProcessId = 0x01020304;
    m.EventType = metFinish;
    m.Description = u"Ab";
    m.TimeStamp = 45000;  // never sent
    m.Index = 7;          // never sent
    Bytes want = {0x01, 0x01, 0x02, 0x03, 0x04, 0, 0, 0, 1, 0, 0, 0, 2, 'A', 'b'};
    EXPECT_EQ(Pack(m), want);
}

TEST(DBMonitorMessagesTest, StartupMessageBytesWithUtf8) {
    TStartupMessage m;
    m.ProcessId = 0xFEDCBA98;
    m.Description = u"Año";  // ñ takes two bytes in UTF-8
    m.ExeName = u"/x";
    Bytes want = {0x02, 0xFE, 0xDC, 0xBA, 0x98, 0, 0, 0, 0, 0, 0, 0, 4, 'A', 0xC3, 0xB1, 'o',
                  0, 0, 0, 2, '/', 'x'};
    EXPECT_EQ(Pack(m), want);
}

TEST(DBMonitorMessagesTest, EventStartMessageBytes) {
    TMonitorEvent e;
    e.EventType = metExecute;
    e.Description = u"D";
    e.EventID = 0x80000001;  // unsigned ids keep their bits
    e.ObjectID = 0x11223344;
    e.ObjectName = u"Q";
    e.ObjectType = motSQL;
    e.ObjectTypeName = u"T";
    e.ParentID = 5;
    e.ParentName = u"";
    e.ParentType = motConnection;
    e.ParentTypeName = u"C";
    e.SQL = u"S";
    e.Params = {{u"N", u"I", u"IN", u"1"}};
    e.CallStack = {u"a", u"€"};  // three bytes in UTF-8
    TEventStartMessage m(e, 0x0A0B0C0D);
    m.ProcessId = 9;
    Bytes want = {0x04, 0, 0, 0, 9};
    Append(want, {0, 0, 0, 10, 0, 0, 0, 1, 'D'});        // EventType, Description
    Append(want, {0x80, 0, 0, 1});                       // EventID
    Append(want, {0x0A, 0x0B, 0x0C, 0x0D});              // StartTime
    Append(want, {0x11, 0x22, 0x33, 0x44, 0, 0, 0, 1, 'Q'});
    Append(want, {0, 0, 0, 3, 0, 0, 0, 1, 'T'});
    Append(want, {0, 0, 0, 5, 0, 0, 0, 0});              // ParentID, empty ParentName
    Append(want, {0, 0, 0, 1, 0, 0, 0, 1, 'C'});
    Append(want, {0, 0, 0, 1, 'S'});                     // SQL
    Append(want, {0, 0, 0, 1, 0, 0, 0, 1, 'N', 0, 0, 0, 1, 'I', 0, 0, 0, 2, 'I', 'N', 0, 0, 0, 1, '1'});
    Append(want, {0, 0, 0, 2, 0, 0, 0, 1, 'a', 0, 0, 0, 3, 0xE2, 0x82, 0xAC});
    EXPECT_EQ(Pack(m), want);
}

TEST(DBMonitorMessagesTest, EventEndMessageBytes) {
    TMonitorEvent e;
    e.EventType = metMessage;
    e.Description = u"";
    e.Failed = true;
    e.ErrorText = u"E";
    e.RowsAffected = -1;
    TEventEndMessage m(e, 42, 0xFFFFFFFF);
    m.ProcessId = 0;
    Bytes want = {0x05, 0, 0, 0, 0};
    Append(want, {0, 0, 0, 16, 0, 0, 0, 0});        // EventType, empty Description
    Append(want, {0, 0, 0, 42, 0xFF, 0xFF, 0xFF, 0xFF});
    Append(want, {0, 0, 0, 1, 0, 0, 0, 1, 'E'});    // Failed, ErrorText
    Append(want, {0, 0, 0, 0});                     // no parameters
    Append(want, {0xFF, 0xFF, 0xFF, 0xFF});         // RowsAffected
    EXPECT_EQ(Pack(m), want);
}

TEST(DBMonitorMessagesTest, BuiltMessagesCarryTheProcessId) {
    TEventMessage m;
    EXPECT_EQ(m.ProcessId, GetCurrentProcessId());
}

TEST(DBMonitorMessagesTest, EveryMessageReadsBackWhatWasWritten) {
    TMonitorEvent e;
    e.EventType = metPrepare;
    e.Description = u"Prepare: select ñ";
    e.EventID = 77;
    e.ObjectID = 0xDEADBEEF;
    e.ObjectName = u"OraQuery1";
    e.ObjectType = motDataSet;
    e.ObjectTypeName = u"TOraQuery";
    e.ParentID = 12;
    e.ParentName = u"Session";
    e.ParentType = motConnection;
    e.ParentTypeName = u"TOraSession";
    e.SQL = u"select 1 from dual";
    e.Params = {{u"A", u"String[3]", u"IN", u"'abc'"}, {u"B", u"", u"", u""}};
    e.CallStack = {u"one", u"two"};
    e.Failed = true;
    e.ErrorText = u"ORA-00942";
    e.RowsAffected = 3;

    TEventStartMessage start(e, 1234);
    TBytesMessagePacker p;
    start.Write(p);
    TEventEndMessage end(e, 77, 5678);
    end.Write(p);
    TStartupMessage up;
    up.Description = u"X monitoring is started";
    up.ExeName = u"/bin/app";
    up.Write(p);
    TConnectionCheckMessage check;
    check.Write(p);

    TBytesMessageUnPacker u(p.Bytes());
    auto m1 = ReadMonitorMessage(u);
    auto* s = dynamic_cast<TEventStartMessage*>(m1.get());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->ProcessId, GetCurrentProcessId());
    EXPECT_EQ(s->EventType, metPrepare);
    EXPECT_EQ(s->Description, e.Description);
    EXPECT_EQ(s->EventID, 77u);
    EXPECT_EQ(s->StartTime, 1234u);
    EXPECT_EQ(s->ObjectID, 0xDEADBEEFu);
    EXPECT_EQ(s->ObjectName, e.ObjectName);
    EXPECT_EQ(s->ObjectType, motDataSet);
    EXPECT_EQ(s->ObjectTypeName, e.ObjectTypeName);
    EXPECT_EQ(s->ParentID, 12u);
    EXPECT_EQ(s->ParentName, e.ParentName);
    EXPECT_EQ(s->ParentType, motConnection);
    EXPECT_EQ(s->ParentTypeName, e.ParentTypeName);
    EXPECT_EQ(s->SQL, e.SQL);
    EXPECT_EQ(s->Params, e.Params);
    EXPECT_EQ(s->CallStack, e.CallStack);

    auto m2 = ReadMonitorMessage(u);
    auto* en = dynamic_cast<TEventEndMessage*>(m2.get());
    ASSERT_NE(en, nullptr);
    EXPECT_EQ(en->EventID, 77u);
    EXPECT_EQ(en->EndTime, 5678u);
    EXPECT_TRUE(en->Failed);
    EXPECT_EQ(en->ErrorText, e.ErrorText);
    EXPECT_EQ(en->Params, e.Params);
    EXPECT_EQ(en->RowsAffected, 3);

    auto m3 = ReadMonitorMessage(u);
    auto* su = dynamic_cast<TStartupMessage*>(m3.get());
    ASSERT_NE(su, nullptr);
    EXPECT_EQ(su->EventType, metStartup);
    EXPECT_EQ(su->Description, up.Description);
    EXPECT_EQ(su->ExeName, up.ExeName);

    auto m4 = ReadMonitorMessage(u);
    EXPECT_EQ(m4->MessageType(), mtConnectionCheck);
    EXPECT_TRUE(u.Eof());
}

TEST(DBMonitorMessagesTest, MalformedInputIsRefused) {
    TEventMessage m;
    m.Description = u"abc";
    Bytes bytes = Pack(m);
    for (std::size_t cut = 1; cut < bytes.size(); ++cut) {
        TBytesMessageUnPacker u(bytes.data(), cut);
        EXPECT_THROW(ReadMonitorMessage(u), EMonitorMessageError) << "cut at " << cut;
    }
    Bytes unknown = {0x03, 0, 0, 0, 0};
    TBytesMessageUnPacker u1(unknown);
    EXPECT_THROW(ReadMonitorMessage(u1), EMonitorMessageError);
    Bytes negative = {0x01, 0, 0, 0, 0, 0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF};
    TBytesMessageUnPacker u2(negative);
    EXPECT_THROW(ReadMonitorMessage(u2), EMonitorMessageError);
}

TEST(DBMonitorMessagesTest, CallStackTree) {
    auto* root = new TCallStackItem(u"root");
    auto* a = new TCallStackItem(u"a");
    auto* b = new TCallStackItem(u"b");
    auto* c = new TCallStackItem(u"c");
    a->SetParent(root);
    b->SetParent(a);
    c->SetParent(b);
    EXPECT_EQ(root->Count(), 1);
    EXPECT_EQ(root->Items(0), a);
    EXPECT_EQ(c->Parent(), b);
    a->SetParent(root);  // the same parent again changes nothing
    EXPECT_EQ(root->Count(), 1);

    b->Shortened = true;
    a->Excluded = true;
    EXPECT_TRUE(b->ExcludedFromTree());
    EXPECT_FALSE(b->Excluded);
    EXPECT_EQ(c->ParentNotExcluded(), b);
    EXPECT_EQ(c->ParentNotExcludedFromTree(), root);
    EXPECT_EQ(root->ParentNotExcluded(), nullptr);

    auto* other = new TCallStackItem(u"other");
    EXPECT_THROW(c->SetParent(other), EAssertionFailed);
    EXPECT_THROW(root->SetParent(c), EAssertionFailed);  // would make a cycle
    EXPECT_EQ(c->Parent(), b);
    delete other;
    delete root;  // frees a, b and c too (the sanitizer reports a leak otherwise)
}

// ---- the client over loopback ----

// Reads messages from the server side of a connection.
class TPeerUnPacker : public TMessageUnPacker {
public:
    explicit TPeerUnPacker(loopback::Peer& peer) : peer_(peer) {}
    Byte ReadByte() override { return peer_.Receive(1)[0]; }
    Integer ReadInteger() override {
        auto b = peer_.Receive(4);
        return Integer((Cardinal(b[0]) << 24) | (Cardinal(b[1]) << 16) | (Cardinal(b[2]) << 8) | b[3]);
    }
    String ReadString() override {
        Integer n = ReadInteger();
        auto b = n ? peer_.Receive(std::size_t(n)) : std::vector<uint8_t>();
        return Utf8ToString(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
    }

private:
    loopback::Peer& peer_;
};

std::unique_ptr<TMonitorMessage> Next(loopback::Peer& peer) {
    TPeerUnPacker u(peer);
    return ReadMonitorMessage(u);
}

// The next message that is not a connection check: a batch of the sender begins with one, and
// how messages fall into batches depends on when the sender wakes.
std::unique_ptr<TMonitorMessage> NextAfterChecks(loopback::Peer& peer) {
    for (;;) {
        auto m = Next(peer);
        if (m->MessageType() != mtConnectionCheck) return m;
    }
}

template <typename T>
T& As(const std::unique_ptr<TMonitorMessage>& m) {
    auto* p = dynamic_cast<T*>(m.get());
    if (!p)
        throw std::runtime_error("unexpected message type " + std::to_string(m->MessageType()));
    return *p;
}

TMonitorEvent Event(const String& description, Integer type = metExecute) {
    TMonitorEvent e;
    e.EventType = type;
    e.Description = description;
    return e;
}

// A clock that tests set by hand.
struct TManualClock {
    std::shared_ptr<std::atomic<UInt64>> now = std::make_shared<std::atomic<UInt64>>(0);
    TMonitorClock Clock() const {
        auto n = now;
        return [n] { return n->load(); };
    }
};

TEST(DBMonitorClientTest, DefaultSettings) {
    TDBMonitor m;
    EXPECT_EQ(m.Port(), 1000);
    EXPECT_EQ(m.ReconnectTimeout(), 5000);
    EXPECT_EQ(m.SendTimeout(), 1000);
    EXPECT_EQ(m.Host(), u"");
    EXPECT_EQ(TDBMonitor::RingSize, 1001);
    EXPECT_EQ(&GetDBMonitor(), &GetDBMonitor());
}

TEST(DBMonitorClientTest, MessagesArriveInOrder) {
    loopback::Listener l;
    TDBMonitor m;
    m.SetHost(u"127.0.0.1");
    m.SetPort(l.Port());
    m.SetCaption(u"Quilvaro");
    m.Startup();
    TMonitorEvent e1 = Event(u"first");
    m.SendEvent(e1);
    TMonitorEvent e2 = Event(u"second", metCommit);
    m.SendEventStart(e2);
    EXPECT_EQ(e1.EventID + 1, e2.EventID);
    m.Finish();

    loopback::Peer peer = l.Accept();
    ASSERT_TRUE(peer.Valid());
    auto up = Next(peer);
    EXPECT_EQ(As<TStartupMessage>(up).Description, u"Quilvaro monitoring is started");
    EXPECT_EQ(As<TStartupMessage>(up).ExeName, ParamStr(0));
    EXPECT_EQ(up->ProcessId, GetCurrentProcessId());
    auto s1 = NextAfterChecks(peer);
    EXPECT_EQ(As<TEventStartMessage>(s1).Description, u"first");
    EXPECT_EQ(As<TEventStartMessage>(s1).EventID, e1.EventID);
    auto n1 = NextAfterChecks(peer);
    EXPECT_EQ(As<TEventEndMessage>(n1).EventID, e1.EventID);
    auto s2 = NextAfterChecks(peer);
    EXPECT_EQ(As<TEventStartMessage>(s2).EventType, metCommit);
    // The finish message goes only over the standing connection, and closes it.
    auto fin = NextAfterChecks(peer);
    EXPECT_EQ(fin->MessageType(), mtEvent);
    EXPECT_EQ(As<TEventMessage>(fin).EventType, metFinish);
    EXPECT_EQ(As<TEventMessage>(fin).Description, u"Quilvaro monitoring is finished");
    EXPECT_TRUE(peer.WaitClosedByClient());
    EXPECT_TRUE(Idle(m));
    EXPECT_EQ(m.ConnectAttempts(), 1);
    EXPECT_EQ(m.DroppedCount(), 0);
}

// The wire form of a string: big-endian byte count, then the UTF-8 text.
void AppendString(Bytes& b, const String& text) {
    const UTF8String utf8 = StringToUtf8(text);
    const Cardinal n = Cardinal(utf8.size());
    Append(b, {int(n >> 24), int((n >> 16) & 0xFF), int((n >> 8) & 0xFF), int(n & 0xFF)});
    b.insert(b.end(), utf8.begin(), utf8.end());
}

void AppendInteger(Bytes& b, Cardinal v) {
    Append(b, {int(v >> 24), int((v >> 16) & 0xFF), int((v >> 8) & 0xFF), int(v & 0xFF)});
}

// Up to want.size() bytes, one at a time, stopping after the first that differs from want, so
// that a wrong message fails at once instead of waiting for bytes that never come.
Bytes ReceiveWhileEqual(loopback::Peer& peer, const Bytes& want) {
    Bytes got;
    while (got.size() < want.size()) {
        got.push_back(peer.Receive(1)[0]);
        if (got.back() != want[got.size() - 1]) break;
    }
    return got;
}

// The monitor goes away, by resetting the connection or by closing its end in order: the next
// message connects anew, and the new connection begins with the start-up message, byte for
// byte, before the event.
TEST(DBMonitorClientTest, EveryNewConnectionBeginsWithTheStartupMessage) {
    struct TCase {
        const char* Name;
        void (*End)(loopback::Peer&);
    };
    const TCase cases[] = {
        {"reset", [](loopback::Peer& p) { p.Reset(); }},
        {"orderly close", [](loopback::Peer& p) { p.Close(); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        loopback::Listener l;
        TDBMonitor m;
        m.SetPort(l.Port());  // empty host: localhost
        m.SetCaption(u"C");
        TMonitorEvent e = Event(u"one");
        m.SendEventStart(e);  // no Startup called: the start-up message is still sent first
        loopback::Peer p1 = l.Accept();
        ASSERT_TRUE(p1.Valid());
        EXPECT_EQ(Next(p1)->MessageType(), mtStartup);
        EXPECT_EQ(As<TEventStartMessage>(Next(p1)).Description, u"one");
        ASSERT_TRUE(Idle(m));

        c.End(p1);
        TMonitorEvent e2 = Event(u"two");
        m.SendEventStart(e2);
        loopback::Peer p2 = l.Accept();
        ASSERT_TRUE(p2.Valid());
        // What the new connection must begin with: the start-up message, then the event's
        // type, process id, event type, description and id.
        Bytes startup = {0x02};
        AppendInteger(startup, GetCurrentProcessId());
        AppendInteger(startup, 0);
        AppendString(startup, u"C monitoring is started");
        AppendString(startup, ParamStr(0));
        Bytes eventHead = {0x04};
        AppendInteger(eventHead, GetCurrentProcessId());
        AppendInteger(eventHead, Cardinal(metExecute));
        AppendString(eventHead, u"two");
        AppendInteger(eventHead, e2.EventID);
        struct TExpected {
            const char* What;
            Bytes Want;
        };
        const TExpected expected[] = {{"start-up message", startup}, {"event start, up to its id", eventHead}};
        Bytes received;
        for (const TExpected& x : expected) {
            const Bytes got = ReceiveWhileEqual(p2, x.Want);
            ASSERT_EQ(got, x.Want) << x.What;
            received.insert(received.end(), got.begin(), got.end());
        }
        // The project's reader decodes the same bytes.
        TBytesMessageUnPacker reader(received);
        auto up = ReadMonitorMessage(reader);
        EXPECT_EQ(As<TStartupMessage>(up).Description, u"C monitoring is started");
        EXPECT_EQ(As<TStartupMessage>(up).ExeName, ParamStr(0));
        EXPECT_EQ(reader.Position(), startup.size());
        EXPECT_TRUE(Idle(m));
        EXPECT_EQ(m.ConnectAttempts(), 2);
    }
}

TEST(DBMonitorClientTest, EndWithoutIdTakesTheMostRecentStart) {
    loopback::Listener l;
    TDBMonitor m;
    m.SetHost(u"127.0.0.1");
    m.SetPort(l.Port());
    TMonitorEvent a = Event(u"a");
    TMonitorEvent b = Event(u"b");
    m.SendEventStart(a);
    m.SendEventStart(b);
    TMonitorEvent error = Event(u"Error: x", metMessage);
    error.Failed = true;
    error.ErrorText = u"x";
    m.SendEventEnd(error);  // id 0
    m.SendEventEnd(a);

    loopback::Peer peer = l.Accept();
    ASSERT_TRUE(peer.Valid());
    Next(peer);  // start-up
    NextAfterChecks(peer);
    NextAfterChecks(peer);
    auto err = NextAfterChecks(peer);
    EXPECT_EQ(As<TEventEndMessage>(err).EventID, b.EventID);
    EXPECT_TRUE(As<TEventEndMessage>(err).Failed);
    auto endA = NextAfterChecks(peer);
    EXPECT_EQ(As<TEventEndMessage>(endA).EventID, a.EventID);
    EXPECT_NE(a.EventID, b.EventID);
}

TEST(DBMonitorClientTest, LongStringGoesIntactThroughABoundedBuffer) {
    loopback::Listener l;
    TDBMonitor m;
    m.SetHost(u"127.0.0.1");
    m.SetPort(l.Port());
    String sql;
    for (int i = 0; i < 40000; ++i)
        sql.push_back(char16_t(u'a' + i % 26));
    TMonitorEvent e = Event(u"long");
    e.SQL = sql;
    m.SendEventStart(e);
    loopback::Peer peer = l.Accept();
    ASSERT_TRUE(peer.Valid());
    Next(peer);
    auto s = Next(peer);
    EXPECT_EQ(As<TEventStartMessage>(s).SQL, sql);
    ASSERT_TRUE(Idle(m));
    EXPECT_EQ(m.PackerBufferSize(), TSocketMessagePacker::MaxBufferSize);
}

TEST(DBMonitorClientTest, SmallMessagesKeepTheFirstBuffer) {
    loopback::Listener l;
    TDBMonitor m;
    m.SetHost(u"127.0.0.1");
    m.SetPort(l.Port());
    TMonitorEvent e = Event(u"short");
    m.SendEventStart(e);
    loopback::Peer peer = l.Accept();
    ASSERT_TRUE(peer.Valid());
    Next(peer);
    Next(peer);
    ASSERT_TRUE(Idle(m));
    EXPECT_EQ(m.PackerBufferSize(), TSocketMessagePacker::InitialBufferSize);
}

TEST(DBMonitorClientTest, NothingListeningRetriesOnlyAfterTheReconnectTimeout) {
    TManualClock clock;
    TDBMonitor m(clock.Clock());
    m.SetHost(u"127.0.0.1");
    m.SetPort(loopback::RefusingPort());
    auto elapsed = loopback::ElapsedMs([&] {
        TMonitorEvent e = Event(u"x");
        m.SendEvent(e);
        ASSERT_TRUE(Idle(m));
        EXPECT_EQ(m.ConnectAttempts(), 1);  // the end message found the wait running
        for (UInt64 t : {1ull, 2500ull, 4999ull}) {
            clock.now->store(t);
            m.SendEventStart(e);
            ASSERT_TRUE(Idle(m));
            EXPECT_EQ(m.ConnectAttempts(), 1) << "at " << t;
        }
        clock.now->store(5000);
        m.SendEventStart(e);
        ASSERT_TRUE(Idle(m));
        EXPECT_EQ(m.ConnectAttempts(), 2);
        clock.now->store(9999);
        m.SendEventStart(e);
        ASSERT_TRUE(Idle(m));
        EXPECT_EQ(m.ConnectAttempts(), 2);
        clock.now->store(20000);
        m.Finish();  // never connects
        ASSERT_TRUE(Idle(m));
        EXPECT_EQ(m.ConnectAttempts(), 2);
        EXPECT_FALSE(m.IsMonitorActive());  // the wait is over: one more try
        EXPECT_EQ(m.ConnectAttempts(), 3);
        EXPECT_FALSE(m.IsMonitorActive());
        EXPECT_EQ(m.ConnectAttempts(), 3);
    });
    EXPECT_LT(elapsed, FarMs);
    EXPECT_EQ(m.DroppedCount(), 0);
}

// A batch is a connection check, then its messages, in one write: nothing reaches the monitor
// before the batch is flushed, and then all of it does, byte for byte.
TEST(DBMonitorClientTest, ABatchGoesOutAsACheckAndItsMessagesInOneWrite) {
    loopback::Listener l;
    TSocketMessagePacker packer;
    packer.SetHost(u"127.0.0.1");
    packer.SetPort(l.Port());
    ASSERT_TRUE(packer.Open());
    loopback::Peer peer = l.Accept();
    ASSERT_TRUE(peer.Valid());
    TMonitorEvent e = Event(u"batched");
    e.EventID = 7;
    const TEventStartMessage start(e, 100);
    const TEventEndMessage end(e, 7, 200);
    ASSERT_TRUE(packer.BeginBatch());
    ASSERT_TRUE(packer.Add(start));
    ASSERT_TRUE(packer.Add(end));
    // A write over loopback is readable at once: nothing was written yet.
    Byte probe;
    EXPECT_EQ(::recv(peer.Handle(), &probe, 1, MSG_DONTWAIT), -1);
    ASSERT_TRUE(packer.FlushBatch());
    Bytes want = Pack(TConnectionCheckMessage());
    for (const TMonitorMessage* m : {static_cast<const TMonitorMessage*>(&start), static_cast<const TMonitorMessage*>(&end)}) {
        const Bytes b = Pack(*m);
        want.insert(want.end(), b.begin(), b.end());
    }
    EXPECT_EQ(peer.Receive(want.size()), want);
    // The monitor goes away: the next batch finds its end closed and does not begin.
    peer.Close();
    ASSERT_TRUE(qv::test::AwaitCondition("the client to see the monitor's end closed", [&] { return !packer.BeginBatch(); }));
    EXPECT_FALSE(packer.Connected());
    EXPECT_FALSE(packer.Add(start));
    EXPECT_FALSE(packer.FlushBatch());
}

TEST(DBMonitorClientTest, IsMonitorActiveConnectsAndChecks) {
    loopback::Listener l;
    TDBMonitor m;
    m.SetHost(u"127.0.0.1");
    m.SetPort(l.Port());
    EXPECT_TRUE(m.IsMonitorActive());
    loopback::Peer peer = l.Accept();
    ASSERT_TRUE(peer.Valid());
    EXPECT_TRUE(m.IsMonitorActive());  // standing connection: one check goes out
    EXPECT_EQ(Next(peer)->MessageType(), mtConnectionCheck);
    EXPECT_EQ(m.ConnectAttempts(), 1);
}

// The sender is held inside a connect (its clock blocks) while the test fills the ring.
TEST(DBMonitorClientTest, FullRingDropsTheNewMessage) {
    struct TGate {
        std::mutex lock;
        std::condition_variable changed;
        bool armed = false;
        bool held = false;
        std::thread::id tester = std::this_thread::get_id();
    };
    auto gate = std::make_shared<TGate>();
    auto now = std::make_shared<std::atomic<UInt64>>(0);
    TMonitorClock clock = [gate, now] {
        std::unique_lock<std::mutex> g(gate->lock);
        if (std::this_thread::get_id() != gate->tester && gate->armed) {
            gate->held = true;
            gate->changed.notify_all();
            // Held until the test has filled the ring, however long that takes; the safety net
            // only keeps a failed test from leaving the sender held for good.
            gate->changed.wait_for(g, qv::test::HangLimit(), [&] { return !gate->armed; });
        }
        return now->load();
    };
    loopback::Listener l;
    TDBMonitor m(clock);
    m.SetHost(u"127.0.0.1");
    m.SetPort(loopback::RefusingPort());
    TMonitorEvent a = Event(u"lost");
    m.SendEventStart(a);
    ASSERT_TRUE(Idle(m));
    ASSERT_EQ(m.ConnectAttempts(), 1);

    m.SetPort(l.Port());
    now->store(5000);
    {
        std::lock_guard<std::mutex> g(gate->lock);
        gate->armed = true;
    }
    TMonitorEvent b = Event(u"m0");
    m.SendEventStart(b);
    {
        std::unique_lock<std::mutex> g(gate->lock);
        ASSERT_TRUE(qv::test::AwaitOn(gate->changed, g, "the sender to be held in its connect", [&] { return gate->held; }));
    }
    // m0 still holds its slot while the sender works on it: 999 more fit, the next drops.
    for (int i = 1; i <= 1000; ++i) {
        TMonitorEvent e = Event(u"m" + IntToStr(i));
        m.SendEventStart(e);
    }
    EXPECT_EQ(m.DroppedCount(), 1);
    {
        std::lock_guard<std::mutex> g(gate->lock);
        gate->armed = false;
        gate->changed.notify_all();
    }
    loopback::Peer peer = l.Accept();
    ASSERT_TRUE(peer.Valid());
    EXPECT_EQ(Next(peer)->MessageType(), mtStartup);
    EXPECT_EQ(As<TEventStartMessage>(Next(peer)).Description, u"m0");
    for (int i = 1; i <= 999; ++i) {
        auto s = NextAfterChecks(peer);
        ASSERT_EQ(As<TEventStartMessage>(s).Description, u"m" + IntToStr(i));
    }
    ASSERT_TRUE(Idle(m));
    // The next message follows m999 directly: m1000 never went out.
    TMonitorEvent z = Event(u"after");
    m.SendEventStart(z);
    EXPECT_EQ(As<TEventStartMessage>(NextAfterChecks(peer)).Description, u"after");
    EXPECT_EQ(m.DroppedCount(), 1);
}

TEST(DBMonitorClientTest, ShutdownDrainsOverTheOpenConnection) {
    loopback::Listener l;
    auto m = std::make_unique<TDBMonitor>();
    m->SetHost(u"127.0.0.1");
    m->SetPort(l.Port());
    m->Startup();
    loopback::Peer peer = l.Accept();
    ASSERT_TRUE(peer.Valid());
    EXPECT_EQ(Next(peer)->MessageType(), mtStartup);
    ASSERT_TRUE(Idle(*m));
    for (int i = 0; i < 200; ++i) {
        TMonitorEvent e = Event(u"e" + IntToStr(i));
        m->SendEventStart(e);
    }
    m->Finish();
    std::thread reader([&] {
        for (int i = 0; i < 200; ++i)
            EXPECT_EQ(As<TEventStartMessage>(NextAfterChecks(peer)).Description, u"e" + IntToStr(i));
        EXPECT_EQ(As<TEventMessage>(NextAfterChecks(peer)).EventType, metFinish);
        EXPECT_TRUE(peer.WaitClosedByClient());
    });
    auto elapsed = loopback::ElapsedMs([&] { m.reset(); });
    reader.join();
    EXPECT_LT(elapsed, FarMs);
}

TEST(DBMonitorClientTest, ShutdownWithNothingListeningDropsWithoutConnecting) {
    TManualClock clock;
    auto m = std::make_unique<TDBMonitor>(clock.Clock());
    m->SetHost(u"127.0.0.1");
    m->SetPort(loopback::RefusingPort());
    TMonitorEvent e = Event(u"x");
    m->SendEventStart(e);
    ASSERT_TRUE(Idle(*m));
    clock.now->store(100000);  // the wait is over, yet shutting down makes no new connect
    for (int i = 0; i < 500; ++i)
        m->SendEventStart(e);
    auto elapsed = loopback::ElapsedMs([&] { m.reset(); });
    EXPECT_LT(elapsed, FarMs);
}

TEST(DBMonitorClientTest, ShutdownReleasesAConnectThatHangs) {
    loopback::Listener l(1);
    if (!l.Saturate())
        GTEST_SKIP() << "the listen queue of this system could not be filled";
    auto m = std::make_unique<TDBMonitor>();
    m->SetHost(u"127.0.0.1");
    m->SetPort(l.Port());
    TMonitorEvent e = Event(u"x");
    m->SendEventStart(e);
    m->SendEventStart(e);
    // Give the sender time to enter the connect; the result does not depend on it.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(m->WaitIdle(0));
    auto elapsed = loopback::ElapsedMs([&] { m.reset(); });
    EXPECT_LT(elapsed, FarMs);
}

TEST(DBMonitorClientTest, DestroyWithoutMessagesStartsNothing) {
    auto elapsed = loopback::ElapsedMs([] {
        TDBMonitor m;
        EXPECT_TRUE(m.WaitIdle(0));
        EXPECT_EQ(m.ConnectAttempts(), 0);
    });
    EXPECT_LT(elapsed, FarMs);
}

}  // namespace
