// The session, transaction and pool components where direct mode cannot go, on the client
// library's test double: password change, the client's ping, call styles, homes, the
// library's session pool, proxy sessions on pooled connections, distributed transactions with
// detach and resume, and the switch into direct mode closing library sessions.
#include "OCIDoubleSupport.h"
#include "OraDirectSupport.h"

#include "dataaccess/oracle/OraConnectionPool.h"
#include "dataaccess/oracle/OraSession.h"
#include "dataaccess/oracle/OraTransaction.h"
#include "platform/win/Modules.h"

namespace {

using TLibSessionPtr = std::unique_ptr<TOraSession, TFreeDeleter>;

// Takes the path as it stands between the quotes, so its backslashes must come doubled.
std::string LibRegKey(const std::string& path) { return "key \"" + path + "\"\n"; }
std::string LibRegValue(const std::string& name, const std::string& text) {
    return "value \"" + name + "\" 1 \"" + text + "\"\n";
}

}  // namespace

class OraSessionLibraryTest : public OraClientTest {
protected:
    void SetUp() override {
        OraClientTest::SetUp();
        InitDouble(10, 2, 0, 1);
        // Drops whatever the setup logged, so that a test counts its own calls only.
        Double().ClearCallLog();
    }
    void TearDown() override {
        // The sessions go first, since freeing them may hand connections back to a pool; the pools
        // are then cleared with their idle connections. Only after both can the count be zero,
        // which makes this a leak check for every test of the fixture.
        sessions.clear();
        TOraConnectionPoolManager::Clear();
        EXPECT_EQ(ActiveConnectionCount.load(), 0);
        // Direct mode and its registration are process-wide and would otherwise carry over into
        // the next test.
        if (IsDirectMode()) UninstallDirectOCI();
        RegisterDirectOCI(nullptr, nullptr);
        OracleHomeCount = 0;
        DefaultOracleHome = -1;
        OraClientTest::TearDown();
    }
    TOCIDouble& Double() { return TOCIDouble::Instance(); }
    // The fixture owns the session, so the pointer is valid until sessions is cleared, in TearDown
    // or by the test itself.
    TOraSession* NewSession(const String& user = u"SCOTT", const String& password = u"tiger") {
        auto* session = new TOraSession(nullptr);
        sessions.emplace_back(session);
        session->SetLoginPrompt(false);
        session->SetUsername(user);
        session->SetPassword(password);
        session->SetServer(u"srv");
        return session;
    }
    std::string Log() { return Double().CallLog(); }
    // The stand-in on a loopback port for a direct-mode session beside the library's; answers
    // its server text.
    String StartStandIn() {
        // The listener works on this engine by reference, so the engine is made first.
        engine = std::make_unique<OraEngine>();
        engine->CreateSchema("SCOTT", "tiger");
        listener = std::make_unique<OraListener>(*engine);
        listener->Start();
        RegisterDirectOCIClient();
        // The port is known only once the listener has started, so the host:port:SID text is built
        // last.
        return Utf8ToString("127.0.0.1:" + std::to_string(listener->Port()) + ":ORCL");
    }

    std::vector<TLibSessionPtr> sessions;
    // Declared before the listener so that it is destroyed after it.
    std::unique_ptr<OraEngine> engine;
    std::unique_ptr<OraListener> listener;
};

// A closed session attaches to the server just for the change and is closed again afterwards. The
// new password is kept in the session, which the next Connect shows by logging on with it.
TEST_F(OraSessionLibraryTest, ChangePasswordOnAClosedSessionLogsOnForTheChangeOnly) {
    TOraSession* session = NewSession();
    session->ChangePassword(u"lion");
    EXPECT_TRUE(Double().LogHasInOrder({"OCIServerAttach srv 0", "OCIPasswordChange SCOTT tiger lion 8"})) << Log();
    EXPECT_EQ(session->Password(), u"lion");
    EXPECT_FALSE(session->Connected());
    session->Connect();
    EXPECT_TRUE(Double().LogHasInOrder({"OCIAttrSet 9 23 lion"})) << Log();
}

// The client is release 10.2 in both cases; what differs is the server's banner. Against the older
// server the ping runs an empty block instead of calling OCIPing.
TEST_F(OraSessionLibraryTest, PingUsesTheClientsPingFromRelease10_2) {
    const struct {
        const char* banner;
        bool clientPing;
    } cases[] = {
        {"Oracle Database 10g Release 10.2.0.1.0 - Production", true},
        {"Oracle9i Enterprise Edition Release 9.2.0.1.0 - Production", false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.banner);
        // Set before Connect, so that the new session meets this server from the start.
        Double().SetServerBanner(k.banner);
        TOraSession* session = NewSession();
        session->Connect();
        // Leaves only the ping's own calls to be counted.
        Double().ClearCallLog();
        session->Ping();
        EXPECT_EQ(Double().LogCount("OCIPing"), k.clientPing ? 1 : 0) << Log();
        // The empty block must appear exactly when OCIPing does not, so using both or neither
        // fails.
        EXPECT_EQ(Log().find("Begin Null; End;") != std::string::npos, !k.clientPing) << Log();
        session->Disconnect();
    }
}

// The two call styles have different handles: the older one logs on through olog and has an LDA
// but no service context, the newer one has a service context.
TEST_F(OraSessionLibraryTest, CallStylesAndTheirHandles) {
    TOraSession* session = NewSession();
    session->Options()->SetUseOCI7(true);
    EXPECT_EQ(session->OCICallStyle(), OCI73);
    session->Connect();
    EXPECT_TRUE(Double().LogHasInOrder({"olog SCOTT tiger srv 0"})) << Log();
    EXPECT_NE(session->LDA(), nullptr);
    EXPECT_EQ(session->OCISvcCtx(), nullptr);

    // Changing the style closes the open session, because its handles belong to the old style; it
    // has to be connected again.
    session->Options()->SetUseOCI7(false);
    EXPECT_FALSE(session->Connected());
    EXPECT_EQ(session->OCICallStyle(), OCI80);
    session->Connect();
    EXPECT_NE(session->OCISvcCtx(), nullptr);
}

TEST_F(OraSessionLibraryTest, AdoptedServiceContextIsRefusedWhilePooling) {
    TOraSession* session = NewSession();
    session->SetPooling(true);
    // Any non-null address will do, as the call has to be refused because of Pooling.
    int handle = 0;
    try {
        session->SetOCISvcCtx(&handle);
        // FAIL leaves the test at once, so it passes only by way of the exception and its message.
        FAIL() << "adopted";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"Operation is not allowed when Pooling is True");
    }
}

TEST_F(OraSessionLibraryTest, HomesAreChosenByPositionAndByName) {
    const std::string oracle = "SOFTWARE\\\\ORACLE\\\\";
    // HOME0 and HOME1 become positions 0 and 1, so ohHome1 means the second home, OraDb2.
    WriteMachineRegistry(LibRegKey(oracle + "HOME0") + LibRegValue("ORACLE_HOME_NAME", "OraDb1") +
                         LibRegValue("ORACLE_HOME", (dir / "h1").string()) + LibRegKey(oracle + "HOME1") +
                         LibRegValue("ORACLE_HOME_NAME", "OraDb2") + LibRegValue("ORACLE_HOME", (dir / "h2").string()));
    OracleHomeCount = 0;  // listed again on first use
    TOraSession* session = NewSession();
    EXPECT_EQ(session->Home(), ohDefault);
    session->SetHome(ohHome1);
    EXPECT_EQ(session->HomeName(), u"OraDb2");
    // Choosing a home on a session also changes the process-wide home name.
    EXPECT_EQ(OracleHomeName, u"OraDb2");
    EXPECT_EQ(session->Home(), ohHome1);
    // The name is matched in any case, giving position 0, but HomeName goes on returning it as it
    // was set, "oradb1".
    session->SetHomeName(u"oradb1");
    EXPECT_EQ(session->Home(), ohHome0);
    session->SetHome(ohHome5);  // no sixth home: nothing changes
    EXPECT_EQ(session->HomeName(), u"oradb1");
    // Going back to the default clears the name; otherwise the session would stay tied to the home
    // chosen last.
    session->SetHome(ohDefault);
    EXPECT_TRUE(session->HomeName().empty());
    EXPECT_EQ(session->Home(), ohDefault);
}

TEST_F(OraSessionLibraryTest, SessionPoolOfTheLibrary) {
    TOraSession* session = NewSession();
    session->SetPooling(true);
    session->PoolingOptions()->SetPoolType(optOCI);
    // The two sizes are passed on to the library, which does the pooling, and show up as "2 5" in
    // the logged create call.
    session->PoolingOptions()->MinPoolSize = 2;
    session->PoolingOptions()->MaxPoolSize = 5;
    session->Options()->SetStatementCache(true);
    session->Connect();
    EXPECT_TRUE(Double().LogHasInOrder({"OCISessionPoolCreate srv 2 5 0 32", "OCISessionGet POOL_srv SCOTT 5"}))
        << Log();
    TOraConnectionPoolManager* manager = TOraConnectionPoolManager::Instance();
    ASSERT_NE(manager, nullptr);
    ASSERT_EQ(manager->PoolCount(), 1);
    // The cast proves that the pool type optOCI led to this class of pool.
    auto* pool = dynamic_cast<TOraOCIConnectionPool*>(manager->Pools(0));
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->PoolName(), u"POOL_srv");
    // Counts the connections handed out, not the sessions the library may hold ready: it is 1
    // although the minimum size is 2.
    EXPECT_EQ(pool->TotalConnectionsCount(), 1);

    // Another user shares the library's pool, and logs on as itself: the library checks the
    // credentials.
    TOraSession* other = NewSession(u"HR", u"hr");
    other->SetPooling(true);
    // The second session takes the same options and server as the first, so that both are served
    // by one pool.
    other->SetPoolingOptions(session->PoolingOptions());
    other->Options()->SetStatementCache(true);
    other->Connect();
    EXPECT_TRUE(Double().LogHasInOrder({"OCIAttrSet 9 22 HR", "OCIAttrSet 9 23 hr", "OCISessionGet POOL_srv HR 5"}))
        << Log();
    EXPECT_EQ(manager->PoolCount(), 1);
    EXPECT_EQ(pool->TotalConnectionsCount(), 2);
    // Still a single create call after two users have connected.
    EXPECT_EQ(Double().LogCount("OCISessionPoolCreate srv 2 5 0 32"), 1);

    session->Disconnect();
    other->Disconnect();
    // Both sessions were released to the library, so nothing is handed out any more, yet the
    // library's pool lives on until Clear destroys it.
    EXPECT_EQ(pool->TotalConnectionsCount(), 0);
    EXPECT_EQ(Double().LogCount("OCISessionRelease 0"), 2);
    TOraConnectionPoolManager::Clear();
    EXPECT_TRUE(Double().LogHasInOrder({"OCISessionPoolDestroy 0"})) << Log();
}

// A session pool the library cannot make reports the library's error, read from an error
// handle of the pool's own: the process-wide one, whose record may be another thread's, is
// left as it was.
TEST_F(OraSessionLibraryTest, AFailedSessionPoolLeavesTheProcessErrorHandleAlone) {
    // Puts a recognisable error into the shared handle, so that both reading from it and writing
    // to it would be noticed.
    Double().SetHandleError(GlobalOCIError, 1, u"ORA-00001: another thread's error");
    TOraSession* session = NewSession();
    // The double does not know this server, so making the pool fails. The message must be that
    // failure, ORA-12154, and not the ORA-00001 planted above.
    session->SetServer(u"nowhere");
    session->SetPooling(true);
    session->PoolingOptions()->SetPoolType(optOCI);
    try {
        session->Connect();
        FAIL() << "pooled on a server nobody knows";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"ORA-12154: TNS:could not resolve the connect identifier specified");
    }
    EXPECT_FALSE(session->Connected());
    sb4 code = 0;
    OraText text[200] = {};
    // Reads the first record back from the shared handle; code 1 shows it was neither overwritten
    // nor cleared.
    OCIErrorGet(GlobalOCIError, 1, nullptr, &code, text, sizeof text, OCI_HTYPE_ERROR);
    EXPECT_EQ(code, 1);
}

TEST_F(OraSessionLibraryTest, SessionPoolNeedsRelease9_2) {
    // The library loaded by SetUp is released first, so that the double can come up again as a
    // 9.0.1 client.
    FreeOCILibrary();
    InitDouble(9, 0, 1);
    TOraSession* session = NewSession();
    session->SetPooling(true);
    session->PoolingOptions()->SetPoolType(optOCI);
    try {
        session->Connect();
        FAIL() << "pooled with an old client";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"OCI pooling is supported starting with OCI 9.2");
    }
    // The version is checked before the library is asked to make a pool.
    EXPECT_EQ(Double().LogCount("OCISessionPoolCreate srv 0 100 0 0"), 0);
}

TEST_F(OraSessionLibraryTest, TransactionServerPoolCountsWhatItHandsOut) {
    // Puts the fakes in place of the transaction server's exports. They have to be registered
    // before Connect looks the functions up.
    TModuleExportScope exports;
    exports.RegisterFunction(u"oramts.dll", "OraMTSSvcGet", &TFakeOraMTS::SvcGet);
    exports.RegisterFunction(u"oramts.dll", "OraMTSSvcRel", &TFakeOraMTS::SvcRel);
    exports.RegisterFunction(u"xolehlp.dll", "DtcGetTransactionManagerEx", &TFakeOraMTS::DtcGet);
    // The list is static and shared, so calls left by another test would spoil the comparison
    // below.
    TFakeOraMTS::calls.clear();
    TOraSession* session = NewSession();
    session->SetPooling(true);
    session->PoolingOptions()->SetPoolType(optMTS);
    session->Connect();
    auto* pool = dynamic_cast<TOraMTSConnectionPool*>(TOraConnectionPoolManager::Instance()->Pools(0));
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->TotalConnectionsCount(), 1);
    session->Disconnect();
    // The connection is released at once on Disconnect and does not lie idle in the pool: the log
    // has one get and one release.
    EXPECT_EQ(pool->TotalConnectionsCount(), 0);
    EXPECT_EQ(TFakeOraMTS::calls, (std::vector<std::string>{"get SCOTT tiger srv 1", "release"}));
    // Done while the fake exports are still registered, since they go away only at the end of the
    // scope.
    FreeOraMTS();
}

// Two logons are stacked: the pooled connection logs on as APPPOOL, then CLERK's session is opened
// on top of it with its handle. Disconnect ends only the upper one.
TEST_F(OraSessionLibraryTest, ProxyUserTakesAPooledConnectionAndGivesItBack) {
    TOraSession* session = NewSession(u"CLERK", u"");
    session->SetPooling(true);
    session->PoolingOptions()->SetProxyUsername(u"APPPOOL");
    session->PoolingOptions()->SetProxyPassword(u"pw");
    session->Connect();
    EXPECT_TRUE(Double().LogHasInOrder({"OCISessionBegin APPPOOL 1 0", "OCIAttrSet 9 22 CLERK",
                                        "OCIAttrSet 9 99 handle", "OCISessionBegin CLERK 3 0"}))
        << Log();
    // This is CLERK's own connection; the pooled one it runs on is reached through
    // ProxyConnection.
    auto* proxySession = session->OCIConnection();
    ASSERT_NE(proxySession->ProxyConnection(), nullptr);
    EXPECT_EQ(proxySession->ProxyConnection()->GetUsername(), u"APPPOOL");

    auto* pool = dynamic_cast<TOraLocalConnectionPool*>(TOraConnectionPoolManager::Instance()->Pools(0));
    ASSERT_NE(pool, nullptr);
    session->Disconnect();
    // The APPPOOL connection is back in the pool, still logged on and ready for the next user.
    EXPECT_EQ(pool->PooledConnectionsCount(), 1);
    EXPECT_EQ(pool->TakenConnectionsCount(), 0);
    EXPECT_EQ(Double().LogCount("OCISessionEnd"), 1);  // the proxy session only

    // With the log emptied, the second Connect has to show a logon for CLERK but none for APPPOOL,
    // which proves the idle connection was reused.
    Double().ClearCallLog();
    session->Connect();
    EXPECT_EQ(Double().LogCount("OCISessionBegin APPPOOL 1 0"), 0) << Log();
    EXPECT_EQ(Double().LogCount("OCISessionBegin CLERK 3 0"), 1) << Log();
}

TEST_F(OraSessionLibraryTest, DistributedTransactionWithBranchesDetachesAndResumes) {
    TOraSession* a = NewSession();
    TOraSession* b = NewSession();
    a->Connect();
    b->Connect();
    // A local, so it is freed when the test ends, before TearDown frees the sessions it refers to.
    std::unique_ptr<TOraTransaction, TFreeDeleter> transaction(new TOraTransaction(nullptr));
    // Each session gets a branch of its own under the one transaction id A1, so the two
    // identifiers differ only in their last used byte, 05 or 06.
    transaction->AddSession(a, {0x05});
    transaction->AddSession(b, {0x06});
    transaction->SetTransactionId({0xA1});
    transaction->SetInactiveTimeOut(10);
    transaction->SetResumeTimeOut(20);
    transaction->StartTransaction();
    // The identifier's data area is 128 bytes, of which two are used, one for the transaction id
    // and one for the branch. The other 126 bytes are zero, which is 252 hex digits.
    const std::string zeros((128 - 2) * 2, '0');
    // Three four-byte numbers, low byte first, come before the data: format 0, then the lengths of
    // the transaction id and the branch, 1 each. A1 and 05 follow without a gap.
    EXPECT_EQ(Double().LogCount("OCIAttrSet 10 27 00000000" "01000000" "01000000" "A105" + zeros), 1) << Log();
    EXPECT_EQ(Double().LogCount("OCIAttrSet 10 27 00000000" "01000000" "01000000" "A106" + zeros), 1) << Log();
    // One start for each session, carrying the inactive timeout of 10 set above.
    EXPECT_EQ(Double().LogCount("OCITransStart 10 513"), 2) << Log();
    EXPECT_TRUE(transaction->Active());

    // Detaching leaves the transaction open on the servers but no longer active here, so it can be
    // neither committed nor rolled back until resumed.
    transaction->Detach();
    EXPECT_EQ(Double().LogCount("OCITransDetach 0"), 2) << Log();
    EXPECT_FALSE(transaction->Active());

    transaction->Resume();
    // The resume is a start call again, now with the resume timeout of 20 and other flags than the
    // first.
    EXPECT_EQ(Double().LogCount("OCITransStart 20 516"), 2) << Log();
    EXPECT_TRUE(transaction->Active());
    transaction->Commit();
    EXPECT_FALSE(transaction->Active());
}

// The process is in one mode at a time, so connecting a direct session first ends and detaches the
// sessions opened through the library.
TEST_F(OraSessionLibraryTest, DirectConnectClosesTheLibrarySessions) {

    TOraSession* library = NewSession();
    library->Connect();
    ASSERT_FALSE(IsDirectMode());
    TOraSession* direct = NewSession();
    direct->Options()->SetDirect(true);
    // Replaces the "srv" from NewSession and registers the direct client, which Connect needs.
    direct->SetServer(StartStandIn());
    direct->Connect();
    EXPECT_TRUE(IsDirectMode());
    EXPECT_FALSE(library->Connected());
    EXPECT_TRUE(Double().LogHasInOrder({"OCISessionEnd", "OCIServerDetach 0"})) << Log();
    // Freeing the direct session is enough to leave direct mode, with no explicit call.
    sessions.clear();
    EXPECT_FALSE(IsDirectMode());
}

// The session logs on over the proxy's connection and does not open the proxy itself, so the proxy
// has to be connected first.
TEST_F(OraSessionLibraryTest, ProxySessionMustBeOpenAndCarriesTheSession) {
    TOraSession* proxy = NewSession(u"APPPOOL", u"pw");
    TOraSession* session = NewSession(u"CLERK", u"");
    session->SetProxySession(proxy);
    try {
        session->Connect();
        FAIL() << "connected through a closed proxy";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"Operation is not allowed when the proxy connection is closed");
    }
    proxy->Connect();
    // Removes the proxy's own attach from the log; the session must not attach a second time.
    Double().ClearCallLog();
    session->Connect();
    EXPECT_EQ(Double().LogCount("OCIServerAttach srv 0"), 0) << Log();
    EXPECT_TRUE(Double().LogHasInOrder({"OCIAttrSet 9 22 CLERK", "OCISessionBegin CLERK 3 0"})) << Log();
    EXPECT_EQ(session->OCIConnection()->ProxyConnection(), proxy->OCIConnection());
}

TEST_F(OraSessionLibraryTest, AdoptedServiceContextIsUsedButNotClosed) {
    TOraSession* owner = NewSession();
    owner->Connect();
    TOraSession* adopter = NewSession();
    // Adopting the handle counts as being connected, with no call to Connect.
    adopter->SetOCISvcCtx(owner->OCISvcCtx());
    EXPECT_TRUE(adopter->Connected());
    EXPECT_EQ(adopter->OCISvcCtx(), owner->OCISvcCtx());
    Double().ClearCallLog();
    // Passing null lets go of the handle. The adopter becomes closed, but the logon belongs to the
    // owner, so no session end may be logged and the owner stays connected.
    adopter->SetOCISvcCtx(nullptr);
    EXPECT_FALSE(adopter->Connected());
    EXPECT_EQ(Double().LogCount("OCISessionEnd"), 0) << Log();
    EXPECT_TRUE(owner->Connected());
}

// When the session is already open the change goes through it, with no logoff, and the stored
// password is updated as well.
TEST_F(OraSessionLibraryTest, ChangePasswordKeepsAnOpenSessionOpen) {
    TOraSession* session = NewSession();
    session->Connect();
    Double().ClearCallLog();
    session->ChangePassword(u"lion");
    EXPECT_TRUE(session->Connected());
    EXPECT_EQ(session->Password(), u"lion");
    EXPECT_EQ(Double().LogCount("OCISessionEnd"), 0) << Log();
    EXPECT_TRUE(Double().LogHasInOrder({"OCIPasswordChange SCOTT tiger lion 8"})) << Log();
}

TEST_F(OraSessionLibraryTest, LibraryConnectEmptiesThePoolsOfDirectMode) {

    TOraSession* pooled = NewSession();
    pooled->Options()->SetDirect(true);
    pooled->SetPooling(true);
    pooled->SetServer(StartStandIn());
    pooled->Connect();
    // Gives the connection back to its pool, where it stays open and keeps counting as active.
    pooled->Disconnect();
    ASSERT_EQ(ActiveConnectionCount.load(), 1);  // idle in its pool

    // Leaving direct mode forgets the library's path: the machine's settings name it again.
    WriteMachineRegistry(LibRegKey("SOFTWARE\\\\ORACLE") + LibRegValue("OCIDLL", TOCIDouble::File().string()));
    TOraSession* library = NewSession();
    library->Options()->SetDirect(false);
    library->Connect();
    EXPECT_TRUE(library->Connected());
    EXPECT_FALSE(IsDirectMode());
    // Connections made in direct mode cannot serve the library, so the switch drops their pools.
    EXPECT_EQ(TOraConnectionPoolManager::Instance()->PoolCount(), 0);
    // The same number as before but another connection: the idle one is gone and the library
    // session's own has taken its place.
    EXPECT_EQ(ActiveConnectionCount.load(), 1);
}

TEST_F(OraSessionLibraryTest, CompileErrorsAreLookedUpForTheUnitsNameAndType) {
    TOraSession* session = NewSession();
    session->Connect();
    Double().ClearCallLog();
    // The schema is split off the name, as the bind sizes show: "P" with its terminator takes (1 +
    // 1) * 2 = 4 bytes, where "S.P" would take 8. "PACKAGE BODY" takes (12 + 1) * 2 = 26, and the
    // answer has room for 4000 characters, (4000 + 1) * 2 = 8002.
    session->GetCompileErrors(u"CREATE OR REPLACE PACKAGE BODY S.P AS BEGIN NULL; END;");
    // The dictionary is asked for P as a package body, with room for a long answer (the double
    // does not answer output binds, so the text itself is not checked here).
    EXPECT_TRUE(Double().LogHasInOrder({"FROM All_Errors", "OCIBindByName :Name 4 5 0", "OCIBindByName :Type 26 5 0",
                                        "OCIBindByName :Res 8002 5 0", "OCIStmtExecute 1 0"}))
        << Log();
}
