// Sessions of the direct client against the stand-in over loopback TCP, through the function
// table: negotiation and logon in every TTC version, character sets, the session time zone,
// transactions, and every failure the user can meet, with its text.
#include "DirectSupport.h"
#include "FaultProxy.h"
#include "tests/support/ScopedTimeZone.h"

#include "dataaccess/oranet/NetSession.h"

#include "platform/rtl/Threads.h"

#include <netdb.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

long long MsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

std::string VersionText(TDirectSession& s) {
    char buffer[16] = {};
    OCIServerVersion(s.Context, s.Error, reinterpret_cast<OraText*>(buffer), sizeof buffer, 3);
    return buffer;
}

// An unknown name is 11001 (host not found); a machine without any name service answers
// "try again" (11002) instead, and the text follows the code either way.
const char16_t* UnknownHostText() {
    addrinfo* found = nullptr;
    const int rc = ::getaddrinfo("nohost.invalid", nullptr, nullptr, &found);
    if (found)
        ::freeaddrinfo(found);
    return rc == EAI_AGAIN ? u"NET: Network error (1002)" : u"NET: Network error (1001)";
}

TEST(NetSessionText, ConnectTexts) {
    struct Case {
        const char* text;
        const char* host;
        Integer port;
        const char* sid;
    };
    const Case cases[] = {
        {"dbhost", "dbhost", 1521, "orcl"},         {":1522", "local", 1522, "orcl"},
        {"dbhost:1522:PROD", "dbhost", 1522, "PROD"}, {"dbhost::PROD", "dbhost", 1521, "PROD"},
        {"", "local", 1521, "orcl"},                {"dbhost:1522:", "dbhost", 1522, "orcl"},
    };
    for (const Case& c : cases) {
        AnsiString host, sid;
        Integer port = 0;
        SplitConnectText(c.text, host, port, sid);
        EXPECT_EQ(host, c.host) << c.text;
        EXPECT_EQ(port, c.port) << c.text;
        EXPECT_EQ(sid, c.sid) << c.text;
    }
    AnsiString host, sid;
    Integer port = 0;
    EXPECT_THROW(SplitConnectText("dbhost:x", host, port, sid), Exception);
}

TEST(NetSessionText, TimeZoneTexts) {
    EXPECT_EQ(SessionTimeZoneText(-210), "-3:30");
    EXPECT_EQ(SessionTimeZoneText(60), "+1:00");
    EXPECT_EQ(SessionTimeZoneText(0), "+0:00");
    EXPECT_EQ(SessionTimeZoneText(345), "+5:45");
}

TEST_F(DirectTest, LogonRightAndWrongInEveryTTCVersion) {
    for (int ttc : {6, 5, 4}) {
        OraServerOptions options;
        options.ttcVersion = ttc;
        StartListener(options);
        {
            TDirectSession wrong;
            EXPECT_EQ(wrong.Begin(Here(), "scott", "lion"), -1) << ttc;
            EXPECT_EQ(wrong.Code(), 1017) << ttc;
            EXPECT_EQ(wrong.Message().substr(0, 10), u"ORA-01017:") << ttc;
            // Nothing was logged on, so there is nothing to log off.
            EXPECT_EQ(wrong.End(), -1);
        }
        {
            TDirectSession unknown;
            EXPECT_EQ(unknown.Begin(Here(), "nobody", "x"), -1) << ttc;
            EXPECT_EQ(unknown.Code(), 1017) << ttc;
        }
        TDirectSession s;
        ASSERT_EQ(s.Begin(Here(), "scott", "tiger"), 0) << ttc << " " << StringToAnsi(s.Message());
        EXPECT_EQ(VersionText(s), ttc == 4 ? "Oracle7" : "Oracle8");
        {
            // An exact-size buffer keeps room for the zero.
            auto small = std::make_unique<char[]>(4);
            EXPECT_EQ(OCIServerVersion(s.Context, s.Error, reinterpret_cast<OraText*>(small.get()), 4, 3), 0);
            EXPECT_EQ(std::string(small.get()), "Ora");
            // Another handle type gets nothing written.
            small[0] = 'x';
            EXPECT_EQ(OCIServerVersion(s.Server, s.Error, reinterpret_cast<OraText*>(small.get()), 4, 8), 0);
            EXPECT_EQ(small[0], 'x');
        }
        EXPECT_EQ(OCITransCommit(s.Context, s.Error, 0), 0);
        EXPECT_EQ(OCITransRollback(s.Context, s.Error, 0), 0);
        // Logging on twice on one context is refused at once.
        EXPECT_EQ(OCISessionBegin(s.Context, s.Error, s.Session, 1, 0), -1);
        EXPECT_EQ(s.End(), 0);
        EXPECT_EQ(OCITransCommit(s.Context, s.Error, 0), -1);
        EXPECT_EQ(s.Message(), u"ORA-12571");
        const auto sessions = listener->Sessions();
        ASSERT_EQ(sessions.size(), 3u);
        EXPECT_FALSE(sessions[0].logons.back().accepted);
        EXPECT_FALSE(sessions[1].logons.back().accepted);
        EXPECT_TRUE(sessions[2].logons.back().accepted);
        listener->Stop();
    }
}

TEST_F(DirectTest, ConnectTextsOverTCP) {
    StartListener();
    const std::string port = std::to_string(listener->Port());
    struct Case {
        std::string text;
        sword status;
    };
    // Without a SID the default one is asked for, which the stand-in serves.
    const Case cases[] = {{"127.0.0.1:" + port, 0}, {"127.0.0.1:" + port + ":orcl", 0},
                          {"127.0.0.1:" + port + ":", 0}, {"127.0.0.1:" + port + ":PROD", -1}};
    for (const Case& c : cases) {
        TDirectSession s;
        EXPECT_EQ(s.Begin(c.text, "scott", "tiger"), c.status) << c.text;
        if (c.status == 0) {
            EXPECT_EQ(s.End(), 0);
        }
    }
}

TEST_F(DirectTest, ASuccessfulCallClearsTheLastError) {
    StartListener();
    TDirectSession s;
    EXPECT_EQ(s.Begin(Here(), "scott", "lion"), -1);
    EXPECT_EQ(s.Code(), 1017);
    ASSERT_EQ(s.Begin(Here(), "scott", "tiger"), 0);
    sb4 code = -7;
    Byte buffer[64];
    EXPECT_EQ(OCIErrorGet(s.Error, 1, nullptr, &code, buffer, sizeof buffer, 2), 100);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(s.End(), 0);
}

TEST_F(DirectTest, ServerVersionQueriesTheServerOnce) {
    OraServerOptions options;
    options.versionText = "9.2.0.1.0";
    StartListener(options);
    TDirectSession s;
    ASSERT_EQ(s.Begin(Here(), "SCOTT", "TIGER"), 0) << StringToAnsi(s.Message());
    auto* context = NetHandleAs<TNetSvcCtxHandle>(s.Context);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->ServerVersion(), 9201);
    EXPECT_EQ(context->ServerVersion(), 9201);
    const auto statements = listener->Sessions().at(0).statements;
    const auto asked = std::count_if(statements.begin(), statements.end(),
                                     [](const std::string& sql) { return sql.find("PRODUCT_COMPONENT_VERSION") != std::string::npos; });
    EXPECT_EQ(asked, 1);
}

TEST_F(DirectTest, ExpiringPasswordLogsOnWithAWarning) {
    OraServerOptions options;
    options.expiringUsers = {"SCOTT"};
    StartListener(options);
    TDirectSession s;
    EXPECT_EQ(s.Begin(Here(), "scott", "tiger"), 1);
    EXPECT_EQ(s.Code(), 28002);
    EXPECT_EQ(s.Message().substr(0, 10), u"ORA-28002:");
    // The session stands: the rest of the warning's packet was dropped, not read as a reply.
    EXPECT_EQ(OCITransCommit(s.Context, s.Error, 0), 0);
    EXPECT_EQ(s.End(), 0);
}

TEST_F(DirectTest, SessionTimeZoneWestAndEast) {
    StartListener();
    struct Case {
        const char* tz;
        const char* text;
    };
    const Case cases[] = {{"<-0330>3:30", "-3:30"}, {"<+01>-1", "+1:00"}};
    for (const Case& c : cases) {
        TZone zone(c.tz);
        TDirectSession s;
        ASSERT_EQ(s.Begin(Here(), "scott", "tiger"), 0);
        s.End();
    }
    const auto sessions = listener->Sessions();
    ASSERT_EQ(sessions.size(), 2u);
    for (std::size_t k = 0; k < 2; ++k)
        EXPECT_EQ(sessions[k].statements.at(0), std::string("alter session set time_zone = '") + cases[k].text + "'");
}

TEST_F(DirectTest, CharacterSetByNameAndUnknown) {
    StartListener();
    TDirectSession s;
    char name[] = " WE8ISO8859P1 ";
    EXPECT_EQ(OCIAttrSet1(s.Context, 3, name, 0, 20, s.Error), 0);
    auto* context = NetHandleAs<TNetSvcCtxHandle>(s.Context);
    EXPECT_EQ(context->ClientCharsetId(), 31);
    char unknown[] = "NO_SUCH_SET";
    try {
        OCIAttrSet1(s.Context, 3, unknown, 0, 20, s.Error);
        ADD_FAILURE() << "accepted";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"Unknown charset");
    }
    EXPECT_EQ(context->ClientCharsetId(), 31);
    // A user name beyond ASCII reaches the server in the client's character set.
    EXPECT_EQ(s.Begin(Here(), "MU\xC3\x91OZ", "x"), -1);
    EXPECT_EQ(listener->Sessions().at(0).logons.at(0).user, "MU\xD1OZ");
}

TEST_F(DirectTest, UTF16EnvironmentLogsOnAsUTF8) {
    UninstallDirectOCI();
    OCIUnicode = true;
    InstallDirectOCI();
    StartListener();
    {
        TDirectSession s;
        Integer utf16 = 1000;
        EXPECT_EQ(OCIAttrSet2(s.Context, 3, &utf16, 0, 31, s.Error), 0);
        EXPECT_EQ(NetHandleAs<TNetSvcCtxHandle>(s.Context)->ClientCharsetId(), 871);
        EXPECT_EQ(NetHandleAs<TNetSvcCtxHandle>(s.Context)->SecondCharsetId(), 1000);
        EXPECT_EQ(s.Begin(Here(), "MU\xC3\x91OZ", "a\xC3\xB1o"), -1);
        EXPECT_EQ(s.Code(), 1017);
        EXPECT_EQ(s.Message().substr(0, 10), u"ORA-01017:");
    }
    {
        TDirectSession s;
        Integer utf16 = 1000;
        OCIAttrSet2(s.Context, 3, &utf16, 0, 31, s.Error);
        ASSERT_EQ(s.Begin(Here(), "scott", "tiger"), 0) << StringToAnsi(s.Message());
        EXPECT_EQ(s.End(), 0);
    }
    EXPECT_EQ(listener->Sessions().at(0).logons.at(0).user, "MU\xC3\x91OZ");
}

// --- Failures ----------------------------------------------------------------------------

TEST_F(DirectTest, ConnectFailuresAndTheirTexts) {
    StartListener();
    const int port = listener->Port();
    int closedPort = 0;
    {
        OraListener gone(*engine);
        gone.Start();
        closedPort = gone.Port();
        gone.Stop();
    }
    struct Case {
        std::string connect;
        const char16_t* text;
        bool OraFaults::*fault;
    };
    const Case cases[] = {
        {"127.0.0.1:" + std::to_string(closedPort) + ":ORCL", u"NET: Service unavailable", nullptr},
        {"nohost.invalid:1521:ORCL", UnknownHostText(), nullptr},
        {"127.0.0.1:" + std::to_string(port) + ":NOSUCHSID", u"NET: Invalid SID", nullptr},
        {"127.0.0.1:x", u"NET: Invalid port", nullptr},
        {Here(), u"NET: Net error 203", &OraFaults::oversizedPacket},
        {Here(), u"NET: Net error 204", &OraFaults::packetType20},
        {Here(), u"ORA-12571", &OraFaults::truncatedPacket},
        {Here(), u"NET: Unknown error 1", &OraFaults::unknownMessage},
        {Here(), u"NET: Unknown error 1", &OraFaults::shortNCharsetBlock},
    };
    for (const Case& c : cases) {
        OraFaults faults;
        if (c.fault)
            faults.*(c.fault) = true;
        listener->SetFaults(faults);
        TDirectSession s;
        EXPECT_EQ(s.Begin(c.connect, "scott", "tiger", 5000), -1) << c.connect;
        EXPECT_EQ(s.Message(), c.text) << c.connect;
        // The session never stood: the context can be given up without a call.
        EXPECT_FALSE(NetHandleAs<TNetSvcCtxHandle>(s.Context)->Connected());
    }
}

TEST_F(DirectTest, ConnectionLostMidCallKeepsFailing) {
    StartListener();
    struct Case {
        TFaultProxy::TBreak how;
        const char16_t* text;
        sb4 code;
    };
    const Case cases[] = {{TFaultProxy::TBreak::Reset, u"ORA-03113", -3113},
                          {TFaultProxy::TBreak::Close, u"ORA-12571", -12571}};
    for (const Case& c : cases) {
        TFaultProxy proxy(uint16_t(listener->Port()));
        TDirectSession s;
        ASSERT_EQ(s.Begin("127.0.0.1:" + std::to_string(proxy.Port()) + ":ORCL", "scott", "tiger"), 0);
        proxy.BreakAtNextRequest(c.how);
        EXPECT_EQ(OCITransCommit(s.Context, s.Error, 0), -1);
        EXPECT_EQ(s.Message(), c.text);
        EXPECT_EQ(s.Code(), c.code);
        // The lost connection stays lost: every later call fails, none hangs.
        for (int k = 0; k < 2; ++k) {
            EXPECT_EQ(OCITransRollback(s.Context, s.Error, 0), -1);
            EXPECT_EQ(s.Message(), u"ORA-12571");
        }
        EXPECT_EQ(s.End(), -1);
    }
}

TEST_F(DirectTest, SilentListenerTimesOutWithTheConnectTimeOut) {
    StartListener();
    OraFaults faults;
    faults.silenceAfterConnect = true;
    listener->SetFaults(faults);
    TDirectSession s;
    const auto start = Clock::now();
    EXPECT_EQ(s.Begin(Here(), "scott", "tiger", 1000), -1);
    const long long ms = MsSince(start);
    EXPECT_EQ(s.Message(), u"ORA-12170: TNS:Connect timeout occurred");
    EXPECT_EQ(s.Code(), -12170);
    EXPECT_GE(ms, 950);
    // Only that it ended: how soon after the second is the machine's business.
    EXPECT_LT(ms, qv::test::HangLimit().count());
}

// The connect time-out bounds the logon, never a later call. The logon's time-out doubles until
// this machine logs on within it, and the call is then held twice that long: a slow machine
// makes the test longer, never failing it.
TEST_F(DirectTest, CallsSlowerThanTheConnectTimeOutSucceed) {
    StartListener();
    std::unique_ptr<TDirectSession> s;
    Integer timeoutMs = 1000;
    for (;;) {
        s = std::make_unique<TDirectSession>();
        if (s->Begin(Here(), "scott", "tiger", timeoutMs) == 0) break;
        ASSERT_LT(timeoutMs, qv::test::HangLimit().count()) << "no logon: " << StringToAnsi(s->Message());
        timeoutMs *= 2;
    }
    OraFaults faults;
    faults.replyDelayMs = 2 * int(timeoutMs);
    listener->SetFaults(faults);
    const auto start = Clock::now();
    EXPECT_EQ(OCITransCommit(s->Context, s->Error, 0), 0) << StringToAnsi(s->Message());
    // The stand-in counts its delay in whole milliseconds: it may answer up to one early.
    EXPECT_GE(MsSince(start), faults.replyDelayMs - 1) << "the reply was held past the time-out";
    listener->SetFaults({});
    EXPECT_EQ(s->End(), 0);
}

// Holds the server's replies a minute and, from another thread, breaks the session's call once
// the server holds it, reporting into a handle of its own. Join before checking the call.
class THeldCallBreaker {
public:
    THeldCallBreaker(OraListener& listener, TDirectSession& session, const char* held) {
        OraFaults faults;
        faults.replyDelayMs = 60000;
        listener.SetFaults(faults);
        OCIHandleAlloc(GlobalOCIEnv, &breakError_, 2, 0, nullptr);
        const int delayed = listener.DelayedReplies();
        breaker_ = std::thread([&listener, &session, held, delayed, this] {
            EXPECT_TRUE(qv::test::AwaitCondition(held, [&] { return listener.DelayedReplies() > delayed; }));
            EXPECT_EQ(OCIBreak(session.Context, breakError_), 0);
        });
    }
    ~THeldCallBreaker() {
        Join();
        OCIHandleFree(breakError_, 2);
    }
    void Join() {
        if (breaker_.joinable()) breaker_.join();
    }

private:
    void* breakError_ = nullptr;
    std::thread breaker_;
};

TEST_F(DirectTest, BreakDuringACallGivesTheServersError) {
    StartListener();
    TDirectSession s;
    ASSERT_EQ(s.Begin(Here(), "scott", "tiger"), 0);
    // The reply waits a minute: a commit that succeeds ran it out, the break did not end it.
    THeldCallBreaker breaker(*listener, s, "the commit to be held in the server");
    EXPECT_EQ(OCITransCommit(s.Context, s.Error, 0), -1);
    breaker.Join();
    EXPECT_EQ(s.Code(), 1013);
    EXPECT_EQ(s.Message().substr(0, 10), u"ORA-01013:");
    listener->SetFaults({});
    // The reset exchange left the connection usable.
    EXPECT_EQ(OCITransRollback(s.Context, s.Error, 0), 0);
    EXPECT_EQ(s.End(), 0);
}

// A logoff that a break from another thread stops while the server holds it ends with the
// cancel the server answers, read while the socket is still open, not as a lost connection
// found by a read after the socket went; the session ends either way.
TEST_F(DirectTest, ALogoffStoppedFromAnotherThreadEndsWithTheCancel) {
    StartListener();
    TDirectSession s;
    ASSERT_EQ(s.Begin(Here(), "scott", "tiger"), 0);
    THeldCallBreaker breaker(*listener, s, "the logoff to be held in the server");
    EXPECT_EQ(s.End(), -1);
    breaker.Join();
    EXPECT_EQ(s.Code(), 1013) << StringToAnsi(s.Message());
    EXPECT_EQ(s.Message().substr(0, 10), u"ORA-01013:");
    listener->SetFaults({});
    EXPECT_TRUE(listener->AwaitSessions([](const std::vector<OraSessionRecord>& r) { return !r.empty() && r.back().ended; },
                                        std::chrono::duration_cast<std::chrono::milliseconds>(qv::test::HangLimit())))
        << "the session did not end";
}

// A stop that comes once the call has ended (the user's click, or a second stopper, arriving as
// the answer did) has nothing left to stop: the session's next calls run, from this thread or
// another, and the server has seen no break.
TEST_F(DirectTest, ABreakWhileNoCallRunsLeavesTheNextCallsAlone) {
    StartListener();
    TDirectSession s;
    ASSERT_EQ(s.Begin(Here(), "scott", "tiger"), 0);
    void* breakError = nullptr;
    OCIHandleAlloc(GlobalOCIEnv, &breakError, 2, 0, nullptr);
    EXPECT_EQ(OCITransCommit(s.Context, s.Error, 0), 0);
    EXPECT_EQ(OCIBreak(s.Context, breakError), 0);
    EXPECT_EQ(OCITransCommit(s.Context, s.Error, 0), 0) << StringToAnsi(s.Message());
    std::thread other([&] { EXPECT_EQ(OCIBreak(s.Context, breakError), 0); });
    other.join();
    EXPECT_EQ(OCITransRollback(s.Context, s.Error, 0), 0) << StringToAnsi(s.Message());
    EXPECT_EQ(s.End(), 0);
    OCIHandleFree(breakError, 2);
}

TEST_F(DirectTest, EightSessionsOnEightThreads) {
    StartListener();
    std::vector<std::thread> threads;
    std::atomic<int> good{0};
    for (int k = 0; k < 8; ++k)
        threads.emplace_back([&] {
            TDirectSession s;
            if (s.Begin(Here(), "scott", "tiger") != 0)
                return;
            if (OCITransCommit(s.Context, s.Error, 0) == 0 && OCITransRollback(s.Context, s.Error, 0) == 0 &&
                s.End() == 0)
                ++good;
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(good.load(), 8);
    EXPECT_EQ(listener->Sessions().size(), 8u);
}

}  // namespace
