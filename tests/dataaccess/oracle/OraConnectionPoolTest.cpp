// Oracle pools: which parameters share a pool, sessions that pool against the stand-in (logons
// it sees), and what direct mode refuses.
#include "OraSessionSupport.h"

#include "platform/rtl/Strings.h"

#include <functional>

namespace {

using TParametersPtr = std::unique_ptr<TOraConnectionParameters, TFreeDeleter>;

// Each call builds a separate object, so a test can change one copy and leave the other as the
// baseline. The strings contain letters, which gives the case-only rows below something to differ
// in, and the cache size of 20 differs from the 5 used there.
TParametersPtr BaseParameters() {
    TParametersPtr p(new TOraConnectionParameters());
    p->Username = u"SCOTT";
    p->Password = u"tiger";
    p->Server = u"db:1521:ORCL";
    p->ClientIdentifier = u"pay";
    p->Schema = u"HR";
    p->StatementCacheSize = 20;
    return p;
}

}  // namespace

// Rows marked true are differences that Equals overlooks, so such parameters can share a pool:
// letter case in server, user and schema, and any change to direct mode, home or proxy user. Rows
// marked false must split pools; password and client identifier are compared with case. A new
// parameter that affects pooling needs a row here.
TEST(OraConnectionParameters, EqualsDecidesWhoSharesAPool) {
    const struct {
        const char* what;
        std::function<void(TOraConnectionParameters&)> change;
        bool equal;
    } cases[] = {
        {"identical", [](TOraConnectionParameters&) {}, true},
        {"server in another case", [](TOraConnectionParameters& p) { p.Server = u"DB:1521:orcl"; }, true},
        {"user in another case", [](TOraConnectionParameters& p) { p.Username = u"scott"; }, true},
        {"schema in another case", [](TOraConnectionParameters& p) { p.Schema = u"hr"; }, true},
        {"direct differs", [](TOraConnectionParameters& p) { p.Direct = true; }, true},
        {"home differs", [](TOraConnectionParameters& p) { p.HomeName = u"Other"; }, true},
        {"proxy user differs", [](TOraConnectionParameters& p) { p.ProxyUserName = u"CLERK"; }, true},
        {"password in another case", [](TOraConnectionParameters& p) { p.Password = u"TIGER"; }, false},
        {"client identifier in another case", [](TOraConnectionParameters& p) { p.ClientIdentifier = u"PAY"; },
         false},
        {"other user", [](TOraConnectionParameters& p) { p.Username = u"HR"; }, false},
        {"min pool size", [](TOraConnectionParameters& p) { p.MinPoolSize = 1; }, false},
        {"max pool size", [](TOraConnectionParameters& p) { p.MaxPoolSize = 5; }, false},
        {"lifetime", [](TOraConnectionParameters& p) { p.ConnectionLifeTime = 60000; }, false},
        {"validate", [](TOraConnectionParameters& p) { p.Validate = true; }, false},
        {"connect mode", [](TOraConnectionParameters& p) { p.ConnectMode = cmSysDBA; }, false},
        {"OCI 7", [](TOraConnectionParameters& p) { p.UseOCI7 = true; }, false},
        {"pooling type", [](TOraConnectionParameters& p) { p.PoolingType = 2; }, false},
        {"statement cache", [](TOraConnectionParameters& p) { p.StatementCache = true; }, false},
        {"statement cache size", [](TOraConnectionParameters& p) { p.StatementCacheSize = 5; }, false},
        {"connection timeout", [](TOraConnectionParameters& p) { p.ConnectionTimeout = 3; }, false},
        {"optimizer mode", [](TOraConnectionParameters& p) { p.OptimizerMode = omRule; }, false},
        {"unicode", [](TOraConnectionParameters& p) { p.UseUnicode = true; }, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        // A fresh pair per row keeps one row's change from leaking into the next.
        TParametersPtr a = BaseParameters(), b = BaseParameters();
        k.change(*b);
        EXPECT_EQ(a->Equals(b.get()), k.equal);
        // Asked from both sides, because the answer must not depend on which object does the
        // comparing.
        EXPECT_EQ(b->Equals(a.get()), k.equal);
    }
}

TEST(OraConnectionParameters, SessionPoolIgnoresTheCredentials) {
    TParametersPtr a = BaseParameters(), b = BaseParameters();
    // Both sides need the same type, since a differing PoolingType alone makes Equals false. With
    // type 1 the user and password drop out of the comparison, whereas the table above, which
    // leaves the type at its default, expects another user to be unequal.
    a->PoolingType = b->PoolingType = 1;
    b->Username = u"HR";
    b->Password = u"other";
    EXPECT_TRUE(a->Equals(b.get()));
}

TEST(OraConnectionParameters, CodesAndCopiesKeepTheProxyOut) {
    TParametersPtr a(new TOraConnectionParameters());
    // Enum values are cast to Integer so that they travel in a Variant like the other numeric
    // properties.
    const std::pair<Integer, Variant> codes[] = {
        {prDirect, true},           {prHomeName, u"H"},          {prUseUnicode, true},
        {prConnectMode, Integer(cmSysOper)}, {prUseOCI7, true},   {prPoolingType, 2},
        {prStatementCache, true},   {prStatementCacheSize, 9},   {prConnectionTimeout, 4},
        {prOptimizerMode, Integer(omAllRows)}, {prClientIdentifier, u"C"}, {prSchema, u"S"}};
    for (const auto& [code, value] : codes) a->SetProp(code, value);
    // Set after the coded properties and directly on the fields; Assign has to carry Username over
    // but leave both proxy fields behind.
    a->ProxyUserName = u"CLERK";
    a->ProxyPassword = u"pw";
    a->Username = u"U";
    TParametersPtr b(new TOraConnectionParameters());
    b->Assign(a.get());
    EXPECT_TRUE(b->Direct);
    EXPECT_EQ(b->HomeName, u"H");
    EXPECT_EQ(b->ConnectMode, cmSysOper);
    EXPECT_EQ(b->PoolingType, 2);
    EXPECT_EQ(b->StatementCacheSize, 9);
    EXPECT_EQ(b->OptimizerMode, omAllRows);
    EXPECT_EQ(b->Schema, u"S");
    EXPECT_EQ(b->Username, u"U");
    EXPECT_TRUE(b->ProxyUserName.empty());
    EXPECT_TRUE(b->ProxyPassword.empty());
    // Still equal although a has proxy user CLERK and b has none, because Equals does not look at
    // the proxy.
    EXPECT_TRUE(a->Equals(b.get()));
}

class OraConnectionPoolTest : public OraSessionTest {
protected:
    // Callers do not free the returned session. Pool options and the client identifier must be set
    // on it before Connect, as they help decide which pool it uses.
    TOraSession* PoolingSession(const String& server) {
        TOraSession* s = NewSession();
        s->SetServer(server);
        s->SetPooling(true);
        return s;
    }
    // Instance may return null, which counts as zero pools, so this can be called whether or not a
    // manager exists.
    Integer PoolCount() {
        TOraConnectionPoolManager* manager = TOraConnectionPoolManager::Instance();
        return manager ? manager->PoolCount() : 0;
    }
};

TEST_F(OraConnectionPoolTest, ServerInAnotherCaseSharesOnePoolAndOneLogon) {
    const String here = Here();
    TOraSession* first = PoolingSession(here);
    first->Connect();
    // Disconnecting hands the connection back to the pool instead of logging off, which is why the
    // second session can connect without another logon.
    first->Disconnect();
    // Replaces the last four characters and upper-cases the rest: db:1521:ORCL would become
    // DB:1521:orcl. Here() must therefore end in those four letters, in whatever case, or the two
    // names would mean different servers.
    TOraSession* second = PoolingSession(UpperCase(here.substr(0, here.size() - 4)) + u"orcl");
    second->Connect();
    EXPECT_TRUE(second->Connected());
    EXPECT_EQ(Logons(), 1u);
    EXPECT_EQ(PoolCount(), 1);
    second->Disconnect();
    EXPECT_EQ(PoolCount(), 1);
}

TEST_F(OraConnectionPoolTest, ClientIdentifierInAnotherCaseMakesANewPool) {
    TOraSession* first = PoolingSession(Here());
    first->Options()->SetClientIdentifier(u"pay");
    first->Connect();
    first->Disconnect();
    TOraSession* second = PoolingSession(Here());
    second->Options()->SetClientIdentifier(u"PAY");
    second->Connect();
    // The first connection is idle by now, yet it is not reused: pay and PAY belong to separate
    // pools, hence two pools and two logons.
    EXPECT_EQ(PoolCount(), 2);
    EXPECT_EQ(Logons(), 2u);
}

TEST_F(OraConnectionPoolTest, PooledSessionsOpenAtOnceHoldTwoConnections) {
    TOraSession* first = PoolingSession(Here());
    TOraSession* second = PoolingSession(Here());
    // Neither session disconnects before the other connects, so the pool has no idle connection to
    // hand out and must open a second.
    first->Connect();
    second->Connect();
    EXPECT_NE(first->IConnection(), second->IConnection());
    EXPECT_EQ(Logons(), 2u);
    // Remembers how many statements have been seen so far, so that the check below covers just
    // what ExecSQL sends and not anything sent while connecting.
    const std::size_t mark = Statements().size();
    second->ExecSQL(u"Begin Null; End;");
    EXPECT_EQ(SentSince(mark), (std::vector<std::string>{"Begin Null; End;"}));
}

TEST_F(OraConnectionPoolTest, LibraryPoolsAreRefusedInDirectModeBeforeAnyConnection) {
    const std::pair<TOraPoolingType, String> cases[] = {
        {optOCI, u"OCI pooling is not supported in Direct mode"},
        {optMTS, u"MTS pooling is not supported in Direct mode"},
    };
    for (const auto& [type, message] : cases) {
        SCOPED_TRACE(StringToUtf8(message));
        TOraSession* s = PoolingSession(Here());
        s->PoolingOptions()->SetPoolType(type);
        try {
            s->Connect();
            // Reached only if Connect did not throw. ADD_FAILURE is non-fatal, so the checks below
            // and the next pooling type still run.
            ADD_FAILURE() << "connected";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), message);
        }
        // The refusal has to come before any work is done: no connection object in the session, no
        // session seen by the listener and no active connection counted.
        EXPECT_EQ(s->IConnection(), nullptr);
        EXPECT_TRUE(listener->Sessions().empty());
        EXPECT_EQ(ActiveConnectionCount.load(), 0);
    }
}

TEST_F(OraConnectionPoolTest, ClearFreesThePoolsAndTheirIdleSessions) {
    TOraSession* s = PoolingSession(Here());
    s->Connect();
    s->Disconnect();
    EXPECT_EQ(ActiveConnectionCount.load(), 1);  // idle in its pool
    // Clear has to close the idle connection as well as drop its pool, so both counts must fall to
    // zero.
    TOraConnectionPoolManager::Clear();
    EXPECT_EQ(PoolCount(), 0);
    EXPECT_EQ(ActiveConnectionCount.load(), 0);
}

TEST_F(OraConnectionPoolTest, LocalPoolLimitsTheSessionsInUse) {
    TOraSession* first = PoolingSession(Here());
    first->PoolingOptions()->MaxPoolSize = 1;
    first->Connect();
    // Only the first session has connected, so index 0 is its pool. The cast reaches WaitTimeout
    // and TakenConnectionsCount on the local pool type.
    auto* pool = dynamic_cast<TOraLocalConnectionPool*>(TOraConnectionPoolManager::Instance()->Pools(0));
    ASSERT_NE(pool, nullptr);
    // Shortens the wait for a free connection, as the second Connect below is meant to run out of
    // time while the first session holds the only one.
    pool->WaitTimeout = 1;
    TOraSession* second = PoolingSession(Here());
    // Must match the first session's limit: MaxPoolSize is part of the pool comparison, so another
    // value would give this session a pool of its own and Connect would succeed.
    second->PoolingOptions()->MaxPoolSize = 1;
    try {
        second->Connect();
        ADD_FAILURE() << "a second session in a pool of one";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"Maximum connections reached in pool");
    }
    EXPECT_FALSE(second->Connected());
    first->Disconnect();
    // The same session can retry after its failed attempt. It takes over the connection just given
    // back, so the logon count stays at 1 and one connection is in use.
    second->Connect();
    EXPECT_TRUE(second->Connected());
    EXPECT_EQ(Logons(), 1u);
    EXPECT_EQ(pool->TakenConnectionsCount(), 1);
}

TEST_F(OraConnectionPoolTest, LastSessionGoneClosesIdlePooledSessionsBeforeLeavingDirectMode) {
    TOraSession* s = PoolingSession(Here());
    s->Connect();
    s->Disconnect();
    // Fatal on purpose: without an idle connection here, the zero expected after the sessions are
    // gone would prove nothing.
    ASSERT_EQ(ActiveConnectionCount.load(), 1);  // idle in its pool
    // Drops the last session, so s must not be used from here on. The idle connection must be
    // closed and its pool gone as part of this, with no call to Clear, and direct mode must be off
    // afterwards.
    sessions.clear();
    EXPECT_EQ(ActiveConnectionCount.load(), 0);
    EXPECT_EQ(PoolCount(), 0);
    EXPECT_FALSE(IsDirectMode());
}
