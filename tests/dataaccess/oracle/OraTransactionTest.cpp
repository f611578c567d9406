// The Oracle transaction: local transactions in direct mode against the stand-in (the
// statements as the server got them), savepoints and the detection of an open transaction.
#include "OraDirectSupport.h"

// Runs the transaction that a direct-mode connection holds internally, and some created
// separately, against a listener started for each test. Table T is created once for the suite, so
// tests that insert rows roll them back or delete and commit them before they end. Most checks
// take a mark in the server's statement list, act, and then compare what was sent or whether the
// transaction counts as active.
class OraTransactionTest : public OraDirectTest {
protected:
    static void SetUpTestSuite() {
        OraDirectTest::SetUpTestSuite();
        // The name is stored in upper case because Oracle folds unquoted names, so the lower-case
        // t in the tests' SQL finds this table.
        engine->CreateTable("SCOTT", TableDef{"T", {{"N", OraType::Number, 6, 0}}});
    }
    void SetUp() override {
        OraDirectTest::SetUp();
        StartListener();
        c = Connected();
        // The cast is unchecked and relies on the connection's internal transaction being a
        // TOCITransaction. The pointer is borrowed from the connection and not freed here.
        tx = static_cast<TOCITransaction*>(c->GetInternalTransaction());
    }
    // The statements sent from the mark on.
    std::vector<std::string> SentSince(std::size_t mark) const {
        // One local copy serves both iterators, which have to come from the same vector. The mark
        // must not exceed the current count, or the range is invalid.
        const std::vector<std::string> all = Statements();
        return std::vector<std::string>(all.begin() + std::ptrdiff_t(mark), all.end());
    }
    TOCIConnection* c = nullptr;
    TOCITransaction* tx = nullptr;
};

TEST_F(OraTransactionTest, LocalStartSendsExactlyItsStatements) {
    // The quote case expects the name it's to be sent as 'it''s', with the inner quote doubled so
    // that it does not end the SQL literal early.
    struct Case {
        const char* what;
        std::function<void(TOCITransaction*)> setup;
        std::vector<std::string> sent;
    } cases[] = {
        {"default", [](TOCITransaction*) {}, {}},
        {"name only",
         [](TOCITransaction* t) { t->SetProp(prTransactionName, u"pay run"); },
         {"begin SET TRANSACTION NAME 'pay run'; end;"}},
        {"name with a quote",
         [](TOCITransaction* t) { t->SetProp(prTransactionName, u"it's"); },
         {"begin SET TRANSACTION NAME 'it''s'; end;"}},
        {"read only with a name",
         [](TOCITransaction* t) {
             // The name is set first, yet READ ONLY is expected first in the statement: clause
             // order does not follow the order of the calls.
             t->SetProp(prTransactionName, u"r");
             t->SetProp(prTransactionReadOnly, true);
         },
         {"begin SET TRANSACTION READ ONLY NAME 'r'; end;"}},
        {"serializable",
         [](TOCITransaction* t) { t->SetProp(prIsolationLevel, Integer(ilIsolated)); },
         {"begin SET TRANSACTION ISOLATION LEVEL SERIALIZABLE; end;"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // A new transaction for each case, so properties do not carry over. Create returns the
        // base type, hence the cast, and the unique_ptr below frees the object.
        auto* t = static_cast<TOCITransaction*>(TOCITransaction::StaticClass()->Create<TCRTransaction>());
        std::unique_ptr<TOCITransaction, TFreeDeleter> owned(t);
        // Needed before the start, since a transaction without connections refuses to start.
        t->AddConnection(c);
        k.setup(t);
        const std::size_t mark = Statements().size();
        t->StartTransaction();
        std::vector<std::string> expected = k.sent;
        expected.push_back("begin  :result := sys.dbms_transaction.local_transaction_id(true); end;");
        EXPECT_EQ(SentSince(mark), expected);
        EXPECT_TRUE(t->GetInTransaction());
        // The id is present only while the transaction is active: filled after the start and empty
        // again after the commit.
        EXPECT_FALSE(t->LocalTransactionId().empty());
        t->Commit();
        EXPECT_FALSE(t->GetInTransaction());
        EXPECT_TRUE(t->LocalTransactionId().empty());
    }
}

TEST_F(OraTransactionTest, UnsupportedIsolationLevel) {
    // The property takes the value without complaint; the level is rejected only when the
    // transaction starts.
    tx->SetProp(prIsolationLevel, Integer(ilRepeatableRead));
    try {
        tx->StartTransaction();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"Unsupported transaction isolation level");
    }
    EXPECT_FALSE(tx->GetInTransaction());
}

TEST_F(OraTransactionTest, RollbackSegmentNameIsQuotedWhenNotPlain) {
    tx->SetProp(prRollbackSegment, u"RBS\"1");
    const std::size_t mark = Statements().size();
    tx->StartTransaction();
    const std::vector<std::string> sent = SentSince(mark);
    ASSERT_FALSE(sent.empty());
    // The name RBS"1 is not a plain identifier, so it is wrapped in double quotes and its inner
    // quote is doubled, giving "RBS""1".
    EXPECT_EQ(sent.front(), "begin SET TRANSACTION USE ROLLBACK SEGMENT \"RBS\"\"1\"; end;");
    tx->Commit();
    // Letters, digits and underscore make a plain name, which goes out unquoted and in its own
    // case. With a transaction name set as well, the segment clause comes before NAME.
    tx->SetProp(prRollbackSegment, u"rbs_1");
    tx->SetProp(prTransactionName, u"n");
    tx->StartTransaction();
    EXPECT_TRUE(Sent("begin SET TRANSACTION USE ROLLBACK SEGMENT rbs_1 NAME 'n'; end;"));
    tx->Commit();
}

TEST_F(OraTransactionTest, CommitAndRollbackReachTheServer) {
    c->ExecSQL(u"INSERT INTO t VALUES (1)");
    tx->StartTransaction();  // commits what was open
    c->ExecSQL(u"INSERT INTO t VALUES (2)");
    tx->Rollback();
    // Row 1 was committed by the start and survives, while row 2 belonged to the transaction and
    // is gone.
    EXPECT_EQ(QueryTexts(c, u"SELECT n FROM t ORDER BY n"), std::vector<String>{u"1"});
    // Row 1 is now committed in the suite's shared table, so it is deleted and that delete
    // committed for the tests that follow.
    c->ExecSQL(u"DELETE FROM t");
    tx->Commit();
}

TEST_F(OraTransactionTest, Savepoints) {
    tx->StartTransaction();
    c->ExecSQL(u"INSERT INTO t VALUES (1)");
    tx->Savepoint(u"after_one");
    c->ExecSQL(u"INSERT INTO t VALUES (2)");
    tx->RollbackToSavepoint(u"after_one");
    // Going back to the savepoint drops row 2 only. The transaction stays open with row 1 in it
    // until the full rollback below brings the count to 0.
    EXPECT_EQ(QueryTexts(c, u"SELECT n FROM t ORDER BY n"), std::vector<String>{u"1"});
    EXPECT_TRUE(Sent("SAVEPOINT after_one"));
    EXPECT_TRUE(Sent("ROLLBACK TO SAVEPOINT after_one"));
    // A name that is not a plain identifier goes quoted, so it cannot carry another statement.
    tx->Savepoint(u"x; DROP TABLE t");
    EXPECT_TRUE(Sent("SAVEPOINT \"x; DROP TABLE t\""));
    tx->Rollback();
    EXPECT_EQ(QueryTexts(c, u"SELECT COUNT(*) FROM t"), std::vector<String>{u"0"});
}

TEST_F(OraTransactionTest, DetectInTransaction) {
    // Inactive and not allowed to activate: no question to the server.
    const std::size_t mark = Statements().size();
    // The argument says whether an inactive transaction may become active by adopting one found on
    // the server.
    EXPECT_FALSE(tx->DetectInTransaction(false));
    EXPECT_EQ(Statements().size(), mark);
    // No open server transaction: stays inactive.
    EXPECT_FALSE(tx->DetectInTransaction(true));
    // A change opens one on the server: it is found and adopted.
    c->ExecSQL(u"INSERT INTO t VALUES (5)");
    // Adoption also fills in the local transaction id, as if the transaction had been started
    // here.
    EXPECT_TRUE(tx->DetectInTransaction(true));
    const String id = tx->LocalTransactionId();
    EXPECT_FALSE(id.empty());
    // Once it is active, the same call with false answers true, because nothing has to be
    // activated.
    EXPECT_TRUE(tx->DetectInTransaction(false));
    // Ended behind its back (a statement that commits): no longer active.
    TCommandPtr commit = NewCommand(c, u"COMMIT");
    // The commit goes through a plain command and not through tx, which therefore still counts
    // itself active until the next detection.
    commit->Execute(1);
    // The false argument prevents activation only; an active transaction that has ended on the
    // server is still marked inactive and loses its id.
    EXPECT_FALSE(tx->DetectInTransaction(false));
    EXPECT_TRUE(tx->LocalTransactionId().empty());
    c->ExecSQL(u"DELETE FROM t");
    tx->Commit();
}

TEST_F(OraTransactionTest, DistributedRefusedInDirectMode) {
    // As with the component, a transaction id makes the start distributed, which direct mode
    // refuses.
    tx->SetTransactionId(TBytes{1, 2, 3});
    try {
        tx->StartTransaction();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"Distributed transactions are not supported in Direct mode");
    }
    EXPECT_FALSE(tx->GetInTransaction());
}

TEST_F(OraTransactionTest, StartChecks) {
    // Begins with no connections and removes one cause of refusal at a time, so that each start
    // gets as far as the next check.
    TCRTransaction* empty = TOCITransaction::StaticClass()->Create<TCRTransaction>();
    std::unique_ptr<TCRTransaction, TFreeDeleter> owned(empty);
    try {
        empty->StartTransaction();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"There are no connections in the transaction");
    }
    // This connection is never opened. The second start nevertheless complains about the missing
    // name or XID, which shows that check comes before the one for inactive connections.
    TOCIConnection* other = NewConnection();
    empty->AddConnection(c);
    empty->AddConnection(other);
    try {
        empty->StartTransaction();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"Cannot start distributed transaction without transaction name or XID");
    }
    // The name satisfies the second check, so the third start reaches the unopened connection and
    // fails on that.
    empty->SetProp(prTransactionName, u"two");
    try {
        empty->StartTransaction();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"One of the connections in the transaction is not active");
    }
}
