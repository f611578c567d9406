// The Oracle connection and transaction through the client library, on its test double: the
// calls each connect style makes, versions, validity, password change, distributed
// transactions and the process-wide count of connected sessions.
#include "OCIDoubleSupport.h"
#include "OraDirectSupport.h"

#include "platform/win/Modules.h"

#include <functional>
#include <thread>

namespace {

using TLibConnectionPtr = std::unique_ptr<TOCIConnection, TFreeDeleter>;

}  // namespace

// Fixture for connections on the client library's test double. Tests drive a connection and then
// compare the double's call log, where an entry holds the call's name and its main arguments. The
// fixture owns the connections, so the leak checks in TearDown cover whatever a test leaves open.
class OraLibraryTest : public OraClientTest {
protected:
    // Fake transaction-server modules a test registers leave with it, after its connections.
    TModuleExportScope fakeModules;
    void SetUp() override {
        OraClientTest::SetUp();
        InitDouble(10, 2, 0, 1);
        TOCIDouble::Instance().ClearCallLog();
    }
    void TearDown() override {
        // Destroying the connections comes first, because the two checks below mean something only
        // once no connection is left to hold a session or a handle. The base teardown comes last,
        // since the checks still need the double.
        connections.clear();
        EXPECT_EQ(ActiveConnectionCount.load(), 0);
        EXPECT_EQ(Double().LiveHandles(), 0);
        OraClientTest::TearDown();
    }
    TOCIDouble& Double() { return TOCIDouble::Instance(); }
    TOCIConnection* NewConnection(const String& server = u"srv") {
        // The vector owns the connection and the test gets a plain pointer. That pointer survives
        // later calls, as growing the vector moves the owners and not the objects, but it dies
        // with connections.clear().
        connections.emplace_back(new TOCIConnection());
        TOCIConnection* c = connections.back().get();
        c->SetUsername(u"SCOTT");
        c->SetPassword(u"tiger");
        c->SetServer(server);
        return c;
    }
    // Declared after fakeModules, so if any connections remain when the fixture is destroyed they
    // go before the fake modules do.
    std::vector<TLibConnectionPtr> connections;
};

// The log fixes the order: attach to the server, set its attributes, tie it to the service
// context, then give the credentials and begin the session. The last number of OCISessionBegin is
// 2 because of cmSysDBA; a plain connect logs 0 there.
TEST_F(OraLibraryTest, DefaultConnectAndDisconnect) {
    TOCIConnection* c = NewConnection();
    c->SetProp(prInternalName, u"app");
    c->SetProp(prConnectMode, Integer(cmSysDBA));
    c->Connect(String());
    EXPECT_EQ(ActiveConnectionCount.load(), 1);
    EXPECT_TRUE(Double().LogHasInOrder({"OCIServerAttach srv 0", "OCIAttrSet 8 25 app", "OCIAttrSet 3 6 handle",
                                        "OCIAttrSet 9 22 SCOTT", "OCIAttrSet 9 23 tiger", "OCISessionBegin SCOTT 1 2",
                                        "OCIAttrSet 3 7 handle", "OCIServerVersion", "OCIAttrSet 8 43 callback"}))
        << Double().CallLog();
    c->Disconnect();
    EXPECT_TRUE(Double().LogHasInOrder({"OCISessionEnd", "OCIServerDetach 0"}));
    EXPECT_EQ(ActiveConnectionCount.load(), 0);
    EXPECT_EQ(Double().LiveHandles(), 0);
}

// An empty user name switches the second argument of OCISessionBegin from 1 to 2. The two spaces
// in the expected entry are the empty name between its separators.
TEST_F(OraLibraryTest, ExternalCredentialsWithoutUserName) {
    TOCIConnection* c = NewConnection();
    c->SetUsername(u"");
    c->Connect(String());
    EXPECT_TRUE(Double().LogHasInOrder({"OCISessionBegin  2 0"})) << Double().CallLog();
}

TEST_F(OraLibraryTest, FailedLogonFreesEverything) {
    // The double will answer the logon with an error and code 1017. The server is attached by
    // then, so the failure path has to undo that step itself.
    Double().SetLogonAnswer(-1, 1017);
    TOCIConnection* c = NewConnection();
    try {
        c->Connect(String());
        FAIL();
    } catch (const EOraError& e) {
        EXPECT_EQ(e.ErrorCode(), 1017);
    }
    EXPECT_TRUE(Double().LogHasInOrder({"OCISessionBegin SCOTT 1 0", "OCIServerDetach 0"}));
    // The connection object still exists here, so zero handles shows that the failed Connect did
    // the cleaning up and not the destructor.
    EXPECT_EQ(Double().LiveHandles(), 0);
    EXPECT_EQ(ActiveConnectionCount.load(), 0);
}

// The number is built from the first four parts of the version: 9.2.0.1.0 gives 9 * 1000 + 2 * 100
// + 0 * 10 + 1 = 9201, and 10.2.0.1.0 gives 10201. The fifth part is dropped. A banner that is not
// recognised gives an empty version and 0, even when it contains digits in the right form, as in
// the last row.
TEST_F(OraLibraryTest, ServerVersionFromTheBanner) {
    struct Case {
        const char* banner;
        const char16_t* version;
        Word number;
    } cases[] = {
        {"Oracle9i Enterprise Edition Release 9.2.0.1.0 - Production", u"9.2.0.1.0", 9201},
        {"Oracle Database 10g Release 10.2.0.1.0 - Production", u"10.2.0.1.0", 10201},
        {"Oracle8i Release 8.1.7.0.0 - Production", u"8.1.7.0.0", 8170},
        {"Oracle7 Server Release 7.3.4.0.0 - Production", u"7.3.4.0.0", 7340},
        {"no version here", u"", 0},
        {"Release 9.2.0.1.0", u"", 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.banner);
        // The banner is set before Connect, because the connection asks for the server version
        // while connecting.
        Double().SetServerBanner(k.banner);
        TOCIConnection* c = NewConnection();
        c->Connect(String());
        EXPECT_EQ(c->GetServerVersionFull(), Utf8ToString(k.banner));
        EXPECT_EQ(c->GetServerVersion(), String(k.version));
        EXPECT_EQ(c->GetOracleVersion(), k.number);
        c->Disconnect();
    }
}

// A success-with-information status reaches OnInfoMessage; the compilation warning 24344 raises.
TEST_F(OraLibraryTest, WarningsAndCompilationErrors) {
    TOCIConnection* c = NewConnection();
    std::vector<Integer> warnings;
    c->SetOnInfoMessage([&](EOraError& e) { warnings.push_back(e.ErrorCode()); });
    // The logon succeeds but carries code 28002. Connect must return normally and pass the code to
    // the handler instead of raising it.
    Double().SetLogonAnswer(1, 28002);
    c->Connect(String());
    EXPECT_EQ(warnings, std::vector<Integer>{28002});
    // Puts an error record in the double for Check to read. The status passed below is the same
    // success-with-information as for a warning, so the code 24344 alone makes the difference.
    Double().SetErrorRecord(0, 24344, u"ORA-24344: success with compilation error");
    try {
        c->Check(OCI_SUCCESS_WITH_INFO);
        FAIL();
    } catch (const EOraError& e) {
        EXPECT_EQ(e.ErrorCode(), 24344);
    }
    // Clearing the double's record does not touch the connection, which keeps the last code it
    // saw.
    Double().ClearErrorRecord();
    EXPECT_EQ(c->GetLastError(), 24344);
}

// The client is 10.2 in both cases and only the server banner differs. So the choice between a
// ping and the older check depends on the server's version as well.
TEST_F(OraLibraryTest, StatementCacheAndPingByVersion) {
    struct Case {
        const char* banner;
        bool ping;
    } cases[] = {
        {"Oracle Database 10g Release 10.2.0.1.0 - Production", true},
        {"Oracle9i Enterprise Edition Release 9.2.0.1.0 - Production", false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.banner);
        Double().SetServerBanner(k.banner);
        // Cleared for each case, so that the counts of exactly 0 or 1 below refer to this
        // connection alone.
        Double().ClearCallLog();
        TOCIConnection* c = NewConnection();
        c->SetProp(prStatementCache, true);
        c->SetProp(prStatementCacheSize, 20);
        c->Connect(String());
        // The statement cache changes the session's mode from 0 to 64, and the cache size follows
        // as an attribute once the session has begun.
        EXPECT_TRUE(Double().LogHasInOrder({"OCISessionBegin SCOTT 1 64", "OCIAttrSet 3 176 20"})) << Double().CallLog();
        EXPECT_TRUE(c->CheckIsValid());
        EXPECT_EQ(Double().LogCount("OCIPing"), k.ping ? 1 : 0);
        // A server without ping support is tested with a commit call, so the validity check makes
        // a round trip in either case.
        EXPECT_EQ(Double().LogCount("OCITransCommit 0"), k.ping ? 0 : 1);
        c->Disconnect();
    }
}

TEST_F(OraLibraryTest, ClientStatementCacheServesTheCommand) {
    TOCIConnection* c = NewConnection();
    c->SetProp(prStatementCache, true);
    c->Connect(String());
    TCommandPtr cmd(c->CreateCommand());
    // The property is set on the command as well as on the connection. The command then prepares
    // with OCIStmtPrepare2 and gives the statement back with OCIStmtRelease, where an uncached one
    // uses OCIStmtPrepare.
    cmd->SetProp(prStatementCache, true);
    cmd->SetSQL(u"UPDATE t SET n = 1");
    cmd->Execute(1);
    EXPECT_TRUE(Double().LogHasInOrder({"OCIStmtPrepare2 UPDATE t SET n = 1 0", "OCIStmtExecute 1 0", "OCIStmtRelease"}))
        << Double().CallLog();
}

// Through the client library the library itself closes a REF CURSOR's cursor as the statement
// handle bound for it takes the next one, or is freed: what the layer must do is keep one
// handle per cursor parameter however often the block runs, prepared or not, and free it.
TEST_F(OraLibraryTest, ABlockRunAgainKeepsOneHandleForItsCursorParameter) {
    TOCIConnection* c = NewConnection();
    c->Connect(String());
    // Baseline with the session open and no command yet. Each pass must return to this number
    // after its command is freed.
    const int connected = Double().LiveHandles();
    for (bool prepared : {false, true}) {
        SCOPED_TRACE(prepared ? "prepared" : "not prepared");
        TCommandPtr cmd(c->CreateCommand());
        cmd->SetSQL(u"begin open :c for SELECT n FROM t; end;");
        // The parameter exists as soon as the SQL text is set, because the text is parsed for
        // names then. Its direction and type must be given before the block runs, so that a
        // statement handle is bound for it.
        TOraParamDesc* cursor = cmd->FindParam(u"c");
        ASSERT_NE(cursor, nullptr);
        cursor->SetParamType(pdOutput);
        cursor->SetDataType(dcCursor);
        if (prepared) cmd->Prepare();
        int afterFirst = 0;
        for (int round = 0; round < 300; ++round) {
            cmd->Execute(1);
            // The first run may allocate the handles it needs. The count is taken after it, so one
            // extra handle per run would show as 299 more at the end.
            if (round == 0) afterFirst = Double().LiveHandles();
        }
        EXPECT_EQ(Double().LiveHandles(), afterFirst);
        if (prepared) cmd->Unprepare();
        cmd.reset();
        EXPECT_EQ(Double().LiveHandles(), connected);
    }
    c->Disconnect();
}

// Auto-commit rides in the execute call unless a LOB parameter needs writing afterwards.
TEST_F(OraLibraryTest, AutoCommitInTheExecuteCall) {
    TOCIConnection* c = NewConnection();
    c->SetProp(prAutoCommit, true);
    c->Connect(String());
    TCommandPtr cmd(c->CreateCommand());
    cmd->SetSQL(u"UPDATE t SET n = :n");
    cmd->FindParam(u"n")->SetItemAsInteger(1, 5);
    cmd->Execute(1);
    // The 32 at the end of OCIStmtExecute carries the commit with the call. That is why no
    // separate OCITransCommit may appear, as it would cost a second round trip.
    EXPECT_TRUE(Double().LogHasInOrder({"OCIStmtPrepare UPDATE t SET n = :n", "OCIBindByName :n 4 3 0",
                                        "OCIStmtExecute 1 32"}))
        << Double().CallLog();
    EXPECT_EQ(Double().LogCount("OCITransCommit 0"), 0);
    Double().ClearCallLog();
    // The same command runs again with the property off: the mode drops to 0, and still no commit
    // call is made. The setting is thus read at each execution and not fixed at the first one.
    cmd->SetProp(prAutoCommit, false);
    cmd->Execute(1);
    EXPECT_TRUE(Double().LogHasInOrder({"OCIStmtExecute 1 0"}));
    EXPECT_EQ(Double().LogCount("OCITransCommit 0"), 0);
    // A query never commits.
    Double().ClearCallLog();
    cmd->SetProp(prAutoCommit, true);
    cmd->SetSQL(u"SELECT n FROM t");
    cmd->Prepare();
    cmd->Execute(1);
    // The first number is the iteration count, which is 0 for a query because its rows are fetched
    // later. The mode is 0 too, although auto-commit is on again.
    EXPECT_TRUE(Double().LogHasInOrder({"OCIStmtExecute 0 0"})) << Double().CallLog();
    cmd->Unprepare();
}

// No Connect comes first. ChangePassword attaches to the server, changes the password, then ends
// the session and detaches, so the object is left closed and was never counted.
TEST_F(OraLibraryTest, ChangePasswordWithoutASession) {
    TOCIConnection* c = NewConnection();
    c->ChangePassword(u"lion");
    EXPECT_TRUE(Double().LogHasInOrder({"OCIServerAttach srv 0", "OCIPasswordChange SCOTT tiger lion 8",
                                        "OCISessionEnd", "OCIServerDetach 0"}))
        << Double().CallLog();
    // The new password replaces the stored one, so a later Connect would log on with it.
    EXPECT_EQ(c->GetPassword(), u"lion");
    EXPECT_FALSE(c->GetConnected());
    EXPECT_EQ(ActiveConnectionCount.load(), 0);
}

// With the older call interface the logon, commit and logoff go through olog, ocom and ologof, and
// the connection holds an LDA. The session still counts among the active ones and must be taken
// off again on Disconnect.
TEST_F(OraLibraryTest, OCI7Logon) {
    TOCIConnection* c = NewConnection();
    c->SetProp(prUseOCI7, true);
    c->Connect(String());
    EXPECT_EQ(c->GetOCICallStyle(), OCI73);
    EXPECT_NE(c->GetLDA(), nullptr);
    EXPECT_TRUE(Double().LogHasInOrder({"olog SCOTT tiger srv 0"})) << Double().CallLog();
    c->GetInternalTransaction()->Commit();
    EXPECT_TRUE(Double().LogHasInOrder({"ocom"}));
    c->Disconnect();
    EXPECT_TRUE(Double().LogHasInOrder({"ologof"}));
    EXPECT_EQ(ActiveConnectionCount.load(), 0);
}

TEST_F(OraLibraryTest, PooledSession) {
    TOCIConnection* c = NewConnection();
    c->SetConnectionType(ctOCIPooled);
    // For a pooled connection the argument of Connect is the pool's name, and it takes the place
    // of the server in the session request. Closing hands the session back with OCISessionRelease
    // rather than ending it.
    c->Connect(u"pool1");
    EXPECT_TRUE(Double().LogHasInOrder({"OCIAttrSet 9 22 SCOTT", "OCIAttrSet 9 23 tiger", "OCISessionGet pool1 SCOTT 1"}))
        << Double().CallLog();
    c->Disconnect();
    EXPECT_TRUE(Double().LogHasInOrder({"OCISessionRelease 0"}));
}

TEST_F(OraLibraryTest, ProxySessionUsesTheProxyServer) {
    TOCIConnection* proxy = NewConnection();
    proxy->Connect(String());
    TOCIConnection* c = NewConnection();
    c->SetUsername(u"CLERK");
    c->SetPassword(u"");
    c->SetProxyConnection(proxy);
    // The proxy's own connect has already logged an attach. Clearing here makes the zero count
    // below speak for the second connection alone.
    Double().ClearCallLog();
    c->Connect(String());
    EXPECT_EQ(Double().LogCount("OCIServerAttach srv 0"), 0);
    // The server handle of the proxy is reused, and the credential argument of OCISessionBegin is
    // 3 where a user with a password has 1.
    EXPECT_TRUE(Double().LogHasInOrder({"OCIAttrSet 3 6 handle", "OCIAttrSet 9 22 CLERK", "OCIAttrSet 9 99 handle",
                                        "OCISessionBegin CLERK 3 0"}))
        << Double().CallLog();
    // An empty password is left out altogether instead of being sent as an empty attribute.
    EXPECT_EQ(Double().LogCount("OCIAttrSet 9 23 "), 0);
    // The client session closes first, because it runs over the server attachment that belongs to
    // the proxy.
    c->Disconnect();
    proxy->Disconnect();
}

// The client calls back with the end of a failover: the session settings go again.
TEST_F(OraLibraryTest, FailoverSendsTheSessionSettingsAgain) {
    TOCIConnection* c = NewConnection();
    c->SetProp(prDateFormat, u"YYYY-MM-DD");
    c->Connect(String());
    std::vector<Cardinal> events;
    c->SetOnFailover([&](Cardinal event, Cardinal, bool& retry) {
        events.push_back(event);
        // Event 2 asks for another try. The callback turns this flag into OCI_FO_RETRY, and
        // returns 0 when it stays false.
        retry = event == 2;
    });
    // Drops the calls made by Connect, so the ALTER SESSION found below must come from the
    // callback.
    Double().ClearCallLog();
    EXPECT_EQ(TOCIConnection::OCIFailoverCallback(nullptr, nullptr, c, 1, 1), 0);
    EXPECT_TRUE(Double().LogHasInOrder({"OCIStmtPrepare ALTER SESSION SET NLS_DATE_FORMAT='YYYY-MM-DD'"}))
        << Double().CallLog();
    EXPECT_EQ(TOCIConnection::OCIFailoverCallback(nullptr, nullptr, c, 1, 2), OCI_FO_RETRY);
    // An exception inside the callback never reaches the client library.
    c->SetOnFailover([](Cardinal, Cardinal, bool&) { throw Exception(u"boom"); });
    EXPECT_EQ(TOCIConnection::OCIFailoverCallback(nullptr, nullptr, c, 1, 3), 0);
    // The third event is missing because the throwing handler had replaced the recording one
    // before it was delivered.
    EXPECT_EQ(events, (std::vector<Cardinal>{1, 2}));
}

TEST_F(OraLibraryTest, BusyRefusesWhileAnotherThreadHoldsTheSession) {
    TOCIConnection* c = NewConnection();
    // This thread holds the session until the Release after the join. Busy on the other thread
    // must raise at once, since waiting would leave both threads stuck at the join.
    c->BusyWait();
    std::string message;
    std::thread other([&] {
        try {
            c->Busy();
            c->Release();
        } catch (const EOraError& e) {
            // If Busy succeeded, the message would stay empty and the comparison would fail.
            // Reading it after the join needs no lock, because the writing thread has ended.
            message = StringToUtf8(e.Message()) + " " + std::to_string(e.ErrorCode());
        }
    });
    other.join();
    c->Release();
    EXPECT_EQ(message, "ORA-03127a -3127");
    c->Busy();  // free again
    c->Release();
}

// Sessions adopted from elsewhere were never counted: closing them must not uncount.
TEST_F(OraLibraryTest, AdoptedSessionsLeaveTheCountRight) {
    TOCIConnection* owner = NewConnection();
    owner->Connect(String());
    TOCIConnection* byContext = NewConnection();
    // No Connect runs here to choose the call style, so it is set by hand before the service
    // context is handed over.
    byContext->SetOCICallStyle(OCI80);
    byContext->SetSvcCtx(owner->GetSvcCtx());
    TOCIConnection* byAssign = NewConnection();
    byAssign->AssignConnect(owner);
    EXPECT_TRUE(byContext->GetConnected());
    EXPECT_TRUE(byAssign->GetConnected());
    // Three objects report being connected, but there is one session and one count. The number
    // must stay at 1 while the two borrowers close and drop to 0 with the owner.
    EXPECT_EQ(ActiveConnectionCount.load(), 1);
    byContext->Disconnect();
    byAssign->Disconnect();
    EXPECT_EQ(ActiveConnectionCount.load(), 1);
    EXPECT_EQ(Double().LogCount("OCISessionEnd"), 0);  // the owner's session stays open
    owner->Disconnect();
    EXPECT_EQ(ActiveConnectionCount.load(), 0);
}

// The home is compared when connecting, not when the property is set. The client library is shared
// by the process, so a second home is refused while a session is open, and the refusal leaves the
// count at 1.
TEST_F(OraLibraryTest, HomeNameMustMatchTheOpenConnections) {
    TOCIConnection* c = NewConnection();
    c->Connect(String());
    TOCIConnection* other = NewConnection();
    other->SetProp(prHomeName, u"OtherHome");
    try {
        other->Connect(String());
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"Connection HomeName differs from already active connections");
    }
    EXPECT_EQ(ActiveConnectionCount.load(), 1);
}

// --- Distributed transactions ---------------------------------------------------------------------

TEST_F(OraLibraryTest, TwoBranchesWithANameCommitInTwoPhases) {
    TOCIConnection* a = NewConnection(u"one");
    TOCIConnection* b = NewConnection(u"two");
    a->Connect(String());
    b->Connect(String());
    // The class creates its transaction through the base type, so the result is cast down.
    // Ownership goes to the smart pointer, which frees it through TFreeDeleter.
    std::unique_ptr<TOCITransaction, TFreeDeleter> tx(
        static_cast<TOCITransaction*>(TOCITransaction::StaticClass()->Create<TCRTransaction>()));
    tx->AddConnection(a);
    tx->AddConnection(b);
    tx->SetProp(prTransactionName, u"pay");
    Double().ClearCallLog();
    tx->StartTransaction();
    // Both branches get the name and are started, hence two of each call. The start flag is 513
    // here and becomes 257 when the transaction is read-only, as the next test shows.
    EXPECT_EQ(Double().LogCount("OCIAttrSet 10 29 pay"), 2);
    EXPECT_EQ(Double().LogCount("OCITransStart 0 513"), 2);
    EXPECT_TRUE(tx->GetInTransaction());
    Double().ClearCallLog();
    tx->Commit();
    // Both branches must have prepared before either commits, because a prepared branch can still
    // be rolled back but a committed one cannot. The flag 16777216 marks this second phase; a
    // one-phase commit logs 0. The transaction handles are freed afterwards.
    EXPECT_TRUE(Double().LogHasInOrder({"OCITransPrepare 0", "OCITransPrepare 0", "OCITransCommit 16777216",
                                        "OCITransCommit 16777216", "OCIHandleFree 10", "OCIHandleFree 10"}))
        << Double().CallLog();
    EXPECT_FALSE(tx->GetInTransaction());
}

TEST_F(OraLibraryTest, BranchWithNothingToCommitIsFinishedWithoutCommit) {
    TOCIConnection* a = NewConnection(u"one");
    TOCIConnection* b = NewConnection(u"two");
    a->Connect(String());
    b->Connect(String());
    std::unique_ptr<TOCITransaction, TFreeDeleter> tx(
        static_cast<TOCITransaction*>(TOCITransaction::StaticClass()->Create<TCRTransaction>()));
    tx->AddConnection(a);
    tx->AddConnection(b);
    tx->SetProp(prTransactionName, u"pay");
    tx->SetProp(prTransactionReadOnly, true);
    tx->StartTransaction();
    EXPECT_EQ(Double().LogCount("OCITransStart 0 257"), 2);
    // One answer is queued, so the first branch reports that it has nothing to commit and the
    // second gets the double's usual success. That gives two prepares and one commit, yet both
    // transaction handles must be freed.
    Double().QueuePrepareAnswer(OCI_SUCCESS_WITH_INFO);
    Double().ClearCallLog();
    tx->Commit();
    EXPECT_EQ(Double().LogCount("OCITransPrepare 0"), 2);
    EXPECT_EQ(Double().LogCount("OCITransCommit 16777216"), 1);
    EXPECT_EQ(Double().LogCount("OCIHandleFree 10"), 2);
}

TEST_F(OraLibraryTest, FailedPrepareRollsBackEveryBranch) {
    TOCIConnection* a = NewConnection(u"one");
    TOCIConnection* b = NewConnection(u"two");
    a->Connect(String());
    b->Connect(String());
    std::unique_ptr<TOCITransaction, TFreeDeleter> tx(
        static_cast<TOCITransaction*>(TOCITransaction::StaticClass()->Create<TCRTransaction>()));
    tx->AddConnection(a);
    tx->AddConnection(b);
    tx->SetProp(prTransactionName, u"pay");
    tx->StartTransaction();
    // The answers are used up in order: the first branch prepares and the second fails. The
    // rollback must reach both, since the first would otherwise stay prepared on its server.
    Double().QueuePrepareAnswer(OCI_SUCCESS);
    Double().QueuePrepareAnswer(OCI_ERROR);
    Double().ClearCallLog();
    try {
        tx->Commit();
        FAIL();
    } catch (const EOraError& e) {
        EXPECT_EQ(e.ErrorCode(), 2049);
    }
    EXPECT_EQ(Double().LogCount("OCITransRollback 0"), 2);
    EXPECT_EQ(Double().LogCount("OCITransCommit 16777216"), 0);
    // Commit raised an error, but the transaction is over all the same and can be started again.
    EXPECT_FALSE(tx->GetInTransaction());
}

TEST_F(OraLibraryTest, XidBytes) {
    TOCIConnection* a = NewConnection();
    a->Connect(String());
    std::unique_ptr<TOCITransaction, TFreeDeleter> tx(
        static_cast<TOCITransaction*>(TOCITransaction::StaticClass()->Create<TCRTransaction>()));
    tx->AddConnection(a);
    tx->SetTransactionId(TBytes{0xA1, 0xB2, 0xC3});
    // The index is the position of the connection in the transaction, so 0 is the one added above.
    tx->SetBranchQualifier(0, TBytes{0x09, 0x08});
    tx->StartTransaction();
    // The layout is three 4-byte little-endian numbers, the format id 0 and the lengths 3 and 2,
    // followed by 128 data bytes. The id and the qualifier stand next to each other at the start
    // of the data, which leaves 128 - 5 = 123 zero bytes, or 246 hex digits.
    const std::string xid = "00000000" "03000000" "02000000" "A1B2C3" "0908" + std::string((128 - 5) * 2, '0');
    EXPECT_EQ(Double().LogCount("OCIAttrSet 10 27 " + xid), 1) << Double().CallLog();
    // One connection with a global id commits in one phase.
    Double().ClearCallLog();
    tx->Commit();
    EXPECT_EQ(Double().LogCount("OCITransCommit 0"), 1);
    EXPECT_EQ(Double().LogCount("OCITransPrepare 0"), 0);
}

TEST_F(OraLibraryTest, IdsLongerThan64BytesAreRefused) {
    TOCIConnection* a = NewConnection();
    a->Connect(String());
    std::unique_ptr<TOCITransaction, TFreeDeleter> tx(
        static_cast<TOCITransaction*>(TOCITransaction::StaticClass()->Create<TCRTransaction>()));
    tx->AddConnection(a);
    tx->SetTransactionId(TBytes(65, 1));
    try {
        tx->StartTransaction();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"TransactionId cannot contain more than 64 elements");
    }
    EXPECT_FALSE(tx->GetInTransaction());
    // Exactly 64 bytes are accepted. The id now passes, so the next error can come only from the
    // qualifier of 65 bytes.
    tx->SetTransactionId(TBytes(64, 1));
    tx->SetBranchQualifier(0, TBytes(65, 2));
    try {
        tx->StartTransaction();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"BranchQualifier cannot contain more than 64 elements");
    }
    EXPECT_FALSE(tx->GetInTransaction());
    // Both refused starts must give back any transaction handle they took. Comparing the two
    // counts holds whether the length is checked before or after the allocation.
    EXPECT_EQ(Double().LogCount("OCIHandleAlloc 10"), Double().LogCount("OCIHandleFree 10"));
}

// --- Switching between the client library and the direct client -----------------------------------

// The process runs in one mode at a time: a direct connection waits until every library
// session is closed, and is refused before it touches the network.
TEST_F(OraLibraryTest, DirectConnectionRefusedWhileALibrarySessionIsOpen) {
    OraEngine engine;
    engine.CreateSchema("SCOTT", "tiger");
    OraListener listener(engine);
    listener.Start();
    RegisterDirectOCIClient();
    // A direct connection names its server as host, port and SID, so it can reach the listener
    // started above on whatever port that was given.
    const String here = Utf8ToString("127.0.0.1:" + std::to_string(listener.Port()) + ":ORCL");

    TOCIConnection* library = NewConnection();
    library->Connect(String());
    TOCIConnection* adopted = NewConnection();
    adopted->AssignConnect(library);
    adopted->Disconnect();  // an adopted session closing leaves the library one counted

    TOCIConnection* direct = NewConnection(here);
    direct->SetProp(prDirect, true);
    try {
        direct->Connect(String());
        FAIL() << "direct connection opened beside a library one";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"Connection Direct property differs from already active connections");
    }
    // No session on the listener shows that the refusal came before any network traffic, and the
    // mode and the count are unchanged by it.
    EXPECT_TRUE(listener.Sessions().empty());
    EXPECT_FALSE(IsDirectMode());
    EXPECT_EQ(ActiveConnectionCount.load(), 1);

    library->Disconnect();
    // The same object that was refused can connect now, because the last library session has
    // closed. The mode switches with this call.
    direct->Connect(String());
    EXPECT_TRUE(IsDirectMode());
    EXPECT_EQ(listener.Sessions().size(), 1u);
    // And back: a library connection now waits for the direct one.
    TOCIConnection* again = NewConnection();
    EXPECT_THROW(again->Connect(String()), Exception);
    direct->Disconnect();
    EXPECT_EQ(ActiveConnectionCount.load(), 0);
    // The listener and the engine are locals and are gone before TearDown runs, so the connections
    // are destroyed here while both still exist. The direct client is removed after them, as it is
    // process-wide and must not carry over into the next test.
    connections.clear();
    UninstallDirectOCI();
    ResetOCIEntries();
}

// --- Define and fetch on the double -------------------------------------------------------------------

TEST_F(OraLibraryTest, ExecuteAndFetchFormReportsAllRequestedRows) {
    TOCIConnection* c = NewConnection();
    c->Connect(String());
    TCommandPtr cmd(c->CreateCommand());
    cmd->SetSQL(u"SELECT n FROM t");
    cmd->Prepare();
    cmd->BindParams();
    // The first fetch on a prepared query also executes it: the 25 rows ride in the OCIStmtExecute
    // call, and no OCIStmtFetch follows. Success means that the full number asked for has arrived.
    EXPECT_EQ(cmd->InternalFetch(25), 25);
    EXPECT_TRUE(Double().LogHasInOrder({"OCIStmtExecute 25 0"})) << Double().CallLog();
    EXPECT_EQ(Double().LogCount("OCIStmtFetch 25 2"), 0);
    EXPECT_EQ(cmd->GetCursorState(), csFetching);
    // The next block: the rows are the growth of the server's count.
    Double().QueueFetchAnswer(OCI_SUCCESS, 25);
    EXPECT_EQ(cmd->InternalFetch(25), 25);
    // The total runs over both blocks, 25 + 25 = 50.
    EXPECT_EQ(cmd->FetchedRows(), 50u);
    // No data can still bring rows. The last 7 are returned, and the state moves to csFetched to
    // say that nothing more will come.
    Double().QueueFetchAnswer(OCI_NO_DATA, 7);
    EXPECT_EQ(cmd->InternalFetch(25), 7);
    EXPECT_EQ(cmd->GetCursorState(), csFetched);
    cmd->Unprepare();
}

TEST_F(OraLibraryTest, NoDataOnAScrollableCursorLeavesItOpen) {
    TOCIConnection* c = NewConnection();
    c->Connect(String());
    TCommandPtr cmd(c->CreateCommand());
    cmd->SetSQL(u"SELECT n FROM t");
    cmd->SetProp(prScrollableCursor, true);
    cmd->Prepare();
    cmd->Execute(1);
    EXPECT_TRUE(Double().LogHasInOrder({"OCIStmtExecute 0 8"})) << Double().CallLog();
    // On a scrollable cursor the end of the rows is just a position, as the caller may move back.
    // The state therefore stays csFetching, although the client said no data after 3 rows.
    Double().QueueFetchAnswer(OCI_NO_DATA, 3);
    EXPECT_EQ(cmd->InternalFetch(10), 3);
    EXPECT_EQ(cmd->GetCursorState(), csFetching);
    // With the property off the same answer ends the cursor, which shows that the property decides
    // and not the status or the row count.
    cmd->SetProp(prScrollableCursor, false);
    Double().QueueFetchAnswer(OCI_NO_DATA, 0);
    EXPECT_EQ(cmd->InternalFetch(10), 0);
    EXPECT_EQ(cmd->GetCursorState(), csFetched);
    cmd->Unprepare();
}

TEST_F(OraLibraryTest, PrefetchAttributes) {
    TOCIConnection* c = NewConnection();
    c->Connect(String());
    TCommandPtr cmd(c->CreateCommand());
    cmd->SetSQL(u"SELECT n FROM t");
    // Set before Prepare, so the value waits until the statement handle has been allocated and is
    // applied then.
    cmd->SetProp(prPrefetchRows, 50);
    cmd->Prepare();
    EXPECT_TRUE(Double().LogHasInOrder({"OCIHandleAlloc 4", "OCIAttrSet 4 11 50"})) << Double().CallLog();
    EXPECT_EQ(Double().LogCount("OCIAttrSet 4 13 0"), 0);
    Double().ClearCallLog();
    // On a prepared command the change goes to the handle at once. Zero rows also sets attribute
    // 13 to 0, which a count of 50 leaves alone.
    cmd->SetProp(prPrefetchRows, 0);
    EXPECT_TRUE(Double().LogHasInOrder({"OCIAttrSet 4 11 0", "OCIAttrSet 4 13 0"})) << Double().CallLog();
    cmd->Unprepare();
    // An 8.1.6 client gets no prefetch attributes at all.
    OCIVersion = 8160;
    Double().ClearCallLog();
    cmd->Prepare();
    EXPECT_EQ(Double().LogCount("OCIAttrSet 4 11 0"), 0);
    EXPECT_EQ(Double().LogCount("OCIAttrSet 4 13 0"), 0);
    cmd->Unprepare();
    OCIVersion = 10201;
}

// --- Transaction-server pooled sessions ----------------------------------------------------------------

TEST_F(OraLibraryTest, TransactionServerPooledConnect) {
    // The connection looks these functions up by module and name, and the fakes answer in place of
    // the real libraries. They must be registered before Connect.
    fakeModules.RegisterFunction(u"oramts.dll", "OraMTSSvcGet", &TFakeOraMTS::SvcGet);
    fakeModules.RegisterFunction(u"oramts.dll", "OraMTSSvcRel", &TFakeOraMTS::SvcRel);
    fakeModules.RegisterFunction(u"xolehlp.dll", "DtcGetTransactionManagerEx", &TFakeOraMTS::DtcGet);
    // The list is static and outlives a test, so entries from an earlier one have to be dropped
    // before the exact comparison below.
    TFakeOraMTS::calls.clear();
    TOCIConnection* c = NewConnection();
    c->SetConnectionType(ctMTSPooled);
    c->Connect(String());
    EXPECT_TRUE(c->GetConnected());
    EXPECT_EQ(ActiveConnectionCount.load(), 1);
    c->Disconnect();
    EXPECT_EQ(TFakeOraMTS::calls, (std::vector<std::string>{"get SCOTT tiger srv 1", "release"}));
    EXPECT_EQ(ActiveConnectionCount.load(), 0);
}

// --- Table fields through the object describe ----------------------------------------------------------

TEST_F(OraLibraryTest, TableFieldsFollowSynonyms) {
    // A synonym is described first and its target next, so emp_syn gives the fields of EMP. The
    // name is upper-cased before it is looked up, as the log check after the loop shows.
    TOCIConnection* c = NewConnection();
    c->Connect(String());
    struct Case {
        const char16_t* name;
        std::vector<String> fields;
    } cases[] = {
        {u"EMP", {u"EMPNO", u"ENAME", u"SAL"}},
        {u"emp_syn", {u"EMPNO", u"ENAME", u"SAL"}},
        {u"DEPT_V", {u"DEPTNO", u"DNAME"}},
        {u"FAR_SYN", {}},  // a second database link stops the search
        {u"NOPE", {}},     // a describe error stops quietly
    };
    TStringList fields;
    for (const Case& k : cases) {
        SCOPED_TRACE(StringToUtf8(k.name));
        // The list is filled in advance, so the call has to clear it. This matters most for the
        // two rows that expect no fields, where an early return could leave the old entry behind.
        fields.Add(u"stale");
        c->GetTableFields(k.name, &fields);
        std::vector<String> got;
        for (Integer i = 0; i < fields.Count(); ++i) got.push_back(fields.Strings(i));
        EXPECT_EQ(got, k.fields);
    }
    EXPECT_TRUE(Double().LogHasInOrder({"OCIDescribeAny EMP_SYN", "OCIDescribeAny SCOTT.EMP"})) << Double().CallLog();
    try {
        // An object that exists but has no fields is reported with error 4043, unlike the unknown
        // name above, which gives an empty list.
        c->GetTableFields(u"SCOTT.SEQ", &fields);
        FAIL();
    } catch (const EOraError& e) {
        EXPECT_EQ(e.ErrorCode(), 4043);
        EXPECT_EQ(e.Message(), u"Object SCOTT.SEQ does not exist");
    }
    // The describe handles must balance over all the ways out, including the quiet stops and the
    // raised error.
    EXPECT_EQ(Double().LogCount("OCIHandleAlloc 7"), Double().LogCount("OCIHandleFree 7"));
}

// --- Joining a coordinator's transaction -------------------------------------------------------------

namespace {

// Runs an action and returns the message it raised. The text for no error matches none of the
// expected messages, so an action that goes through fails the comparison.
String MessageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Exception& e) {
        return e.Message();
    }
    return u"<no error>";
}

struct TFakeCoordinatorTransaction : TMTSCoordinatorTransaction {
    void Commit() override {}
    void Abort() override {}
};

// Fills the protected coordinator transaction with a fake whose Commit and Abort do nothing, so a
// connection can enlist in it without a running coordinator.
class TJoinableTransaction : public TMTSTransaction {
public:
    TJoinableTransaction() { FMTSTrans = std::make_unique<TFakeCoordinatorTransaction>(); }
};

// Stands in for the enlisting functions of the transaction server. They are registered as plain
// function pointers, so the state has to be static and lasts from test to test: a test clears
// calls before comparing them, and puts joinResult back to 0 after changing it.
struct TFakeEnlistment {
    static inline std::vector<std::string> calls;
    static inline void* joined = nullptr;
    static inline int context = 0;
    static inline ub4 joinResult = 0;
    static ub4 CtxGet(OraText* user, OraText* password, OraText* server, pOCISvcCtx svc, pOCIError, ub4, void** ctx) {
        calls.push_back(std::string("context ") + reinterpret_cast<char*>(user) + " " +
                        reinterpret_cast<char*>(password) + " " + reinterpret_cast<char*>(server) +
                        (svc ? " svc" : " none"));
        *ctx = &context;
        return 0;
    }
    // A null transaction means leaving. The prepared result applies to joining alone, so a test
    // can make the join fail without upsetting the cleanup.
    static ub4 Join(void* ctx, void* transaction) {
        calls.push_back(std::string(transaction ? "join" : "leave") + (ctx == &context ? " ctx" : " ?"));
        joined = transaction;
        return transaction ? joinResult : 0;
    }
    static ub4 CtxRel(void* ctx) {
        calls.push_back(ctx == &context ? "release ctx" : "release ?");
        return 0;
    }
    static ub4 SvcEnlist(pOCISvcCtx svc, pOCIError, void* transaction, ub4) {
        calls.push_back(std::string(transaction ? "enlist" : "delist") + (svc ? " svc" : " none"));
        joined = transaction;
        return 0;
    }
};

}  // namespace

// The transaction server and coordinator fakes the enlisting tests connect through, for the
// test's own run.
void RegisterEnlistingTransactionServer(TModuleExportScope& fakeModules) {
    // The functions form two routes. A default connection gets a context, joins through it and
    // releases it, while a pooled one takes its service from SvcGet and enlists directly through
    // SvcEnlist.
    fakeModules.RegisterFunction(u"oramts.dll", "OraMTSSvcGet", &TFakeOraMTS::SvcGet);
    fakeModules.RegisterFunction(u"oramts.dll", "OraMTSSvcRel", &TFakeOraMTS::SvcRel);
    fakeModules.RegisterFunction(u"oramts.dll", "OraMTSEnlCtxGet", &TFakeEnlistment::CtxGet);
    fakeModules.RegisterFunction(u"oramts.dll", "OraMTSJoinTxn", &TFakeEnlistment::Join);
    fakeModules.RegisterFunction(u"oramts.dll", "OraMTSEnlCtxRel", &TFakeEnlistment::CtxRel);
    fakeModules.RegisterFunction(u"oramts.dll", "OraMTSSvcEnlist", &TFakeEnlistment::SvcEnlist);
    fakeModules.RegisterFunction(u"xolehlp.dll", "DtcGetTransactionManagerEx", &TFakeOraMTS::DtcGet);
}

TEST_F(OraLibraryTest, EnlistAndUnEnlistWithTheCoordinatorsTransaction) {
    RegisterEnlistingTransactionServer(fakeModules);
    std::unique_ptr<TJoinableTransaction, TFreeDeleter> transaction(new TJoinableTransaction);
    // The native pointer that the helper must receive; the fake records it in joined, which goes
    // back to null on leaving.
    void* native = transaction->MTSTransaction();
    struct Case {
        TConnectionType type;
        std::vector<std::string> calls;
    } cases[] = {
        {ctDefault, {"context SCOTT tiger srv svc", "join ctx", "leave ctx", "release ctx"}},
        {ctMTSPooled, {"enlist svc", "delist svc"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(int(k.type));
        TOCIConnection* c = NewConnection();
        c->SetConnectionType(k.type);
        c->Connect(String());
        TFakeEnlistment::calls.clear();
        c->Enlist(transaction.get());
        EXPECT_EQ(TFakeEnlistment::joined, native);
        // Enlisting twice is a programming error and raises an assertion. The exact list of calls
        // below shows that the second attempt did not reach the helper.
        EXPECT_THROW(c->Enlist(transaction.get()), EAssertionFailed);
        c->UnEnlist(transaction.get());
        EXPECT_EQ(TFakeEnlistment::joined, nullptr);
        // Leaving twice does nothing.
        c->UnEnlist(transaction.get());
        EXPECT_EQ(TFakeEnlistment::calls, k.calls);
        c->Disconnect();
    }
}

TEST_F(OraLibraryTest, EnlistRefusals) {
    RegisterEnlistingTransactionServer(fakeModules);
    TOCIConnection* c = NewConnection();
    c->Connect(String());
    std::unique_ptr<TJoinableTransaction, TFreeDeleter> transaction(new TJoinableTransaction);
    transaction->SetProp(prTransactionReadOnly, true);
    // The coordinator route takes neither read-only transactions nor this isolation level. The
    // read-only setting is reset in between, so that the second message comes from the isolation
    // level.
    EXPECT_EQ(MessageOf([&] { c->Enlist(transaction.get()); }), u"Readonly transactions are not supported with MTS");
    transaction->SetProp(prTransactionReadOnly, false);
    transaction->SetProp(prIsolationLevel, Integer(ilIsolated));
    EXPECT_EQ(MessageOf([&] { c->Enlist(transaction.get()); }),
              u"Transaction isolation level is not supported with MTS");
    // A join the helper refuses fails, and the context is not kept.
    transaction->SetProp(prIsolationLevel, Integer(ilReadCommitted));
    TFakeEnlistment::joinResult = 1;
    TFakeEnlistment::calls.clear();
    EXPECT_ANY_THROW(c->Enlist(transaction.get()));
    // The context was obtained before the join failed, so it must be released. No leave is logged,
    // because the connection never joined.
    EXPECT_EQ(TFakeEnlistment::calls,
              (std::vector<std::string>{"context SCOTT tiger srv svc", "join ctx", "release ctx"}));
    TFakeEnlistment::joinResult = 0;
    TFakeEnlistment::calls.clear();
    // The same connection can enlist after the refusal, and it asks for a new context, which shows
    // that no half-joined state was kept.
    c->Enlist(transaction.get());
    EXPECT_EQ(TFakeEnlistment::calls, (std::vector<std::string>{"context SCOTT tiger srv svc", "join ctx"}));
    c->UnEnlist(transaction.get());
    c->Disconnect();
}
