// The Oracle transaction component over sessions at the stand-in: the statements a start
// sends for each setting, commit and rollback as another session sees them, savepoints, the
// session list with its branch qualifiers, and what the transaction-server coordinator refuses.
#include "OraSessionSupport.h"

#include <functional>

namespace {

// Every start expected in these tests ends with this query, after whatever statements the settings
// call for. It is compared as a whole string, so even the double space after begin has to stay.
constexpr const char* TransactionIdQuery =
    "begin  :result := sys.dbms_transaction.local_transaction_id(true); end;";

using TTransactionPtr = std::unique_ptr<TOraTransaction, TFreeDeleter>;

}  // namespace

// Gives each test a connected session, an emptied PAYMENTS table and a transaction component tied
// to that session from both sides. The tests then change settings or the session list, start and
// end transactions, and check the statements sent, the rows left or the exact refusal message.
// Settings have to be made before the start, because an active transaction refuses nearly all of
// them.
class OraTransactionComponentTest : public OraSessionTest {
protected:
    void SetUp() override {
        OraSessionTest::SetUp();
        session = ConnectedSession();
        // The row counts expected later, such as 1 after one committed insert, hold only if
        // PAYMENTS starts empty.
        session->ExecSQL(u"DELETE FROM PAYMENTS");
        transaction.reset(new TOraTransaction(nullptr));
        transaction->SetDefaultSession(session);
        session->SetDefaultTransaction(transaction.get());
    }
    // The transaction goes first because it still refers to the session, which the base class
    // deals with afterwards.
    void TearDown() override {
        transaction.reset();
        OraSessionTest::TearDown();
    }
    // Passes only if the action throws an Exception with exactly this message. A missing throw is
    // recorded as a non-fatal failure, so a test with several refusals in a row still runs the
    // rest of them.
    void ExpectRefused(const std::function<void()>& action, const String& message) {
        try {
            action();
            ADD_FAILURE() << "not refused";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), message);
        }
    }

    // Borrowed from ConnectedSession; the fixture does not free it.
    TOraSession* session = nullptr;
    TTransactionPtr transaction;
};

TEST_F(OraTransactionComponentTest, StartSendsTheStatementsOfItsSettings) {
    // The sent list holds only what the setting itself adds. It is empty for read committed, where
    // the transaction id query is the sole statement of the start.
    struct Case {
        const char* what;
        std::function<void(TOraTransaction*)> setup;
        std::vector<std::string> sent;
    } cases[] = {
        {"read committed", [](TOraTransaction*) {}, {}},
        {"read only", [](TOraTransaction* t) { t->SetIsolationLevel(TOraIsolationLevel::ilReadOnly); },
         {"begin SET TRANSACTION READ ONLY; end;"}},
        {"serializable", [](TOraTransaction* t) { t->SetIsolationLevel(TOraIsolationLevel::ilSerializable); },
         {"begin SET TRANSACTION ISOLATION LEVEL SERIALIZABLE; end;"}},
        {"named", [](TOraTransaction* t) { t->SetTransactionName(u"month end"); },
         {"begin SET TRANSACTION NAME 'month end'; end;"}},
        {"rollback segment", [](TOraTransaction* t) { t->SetRollbackSegment(u"RBS1"); },
         {"begin SET TRANSACTION USE ROLLBACK SEGMENT RBS1; end;"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // A component of its own for each case keeps one case's name or isolation level out of the
        // next case's statement.
        TTransactionPtr t(new TOraTransaction(nullptr));
        t->SetDefaultSession(session);
        k.setup(t.get());
        // Taken after the setup and just before the start, so that only statements of the start
        // itself are compared.
        const std::size_t mark = Statements().size();
        t->StartTransaction();
        std::vector<std::string> expected = k.sent;
        // For the read only case this gives two entries: the SET TRANSACTION READ ONLY block, then
        // the id query. Comparing whole vectors also fails on an extra statement or a changed
        // order.
        expected.push_back(TransactionIdQuery);
        EXPECT_EQ(SentSince(mark), expected);
        EXPECT_TRUE(t->Active());
        // All cases share one session, so each transaction is ended before the next case starts
        // its own.
        t->Rollback();
        EXPECT_FALSE(t->Active());
    }
}

TEST_F(OraTransactionComponentTest, IsolationLevelReadsBackAsSet) {
    for (TOraIsolationLevel level : {TOraIsolationLevel::ilReadOnly, TOraIsolationLevel::ilSerializable,
                                     TOraIsolationLevel::ilReadCommitted}) {
        transaction->SetIsolationLevel(level);
        EXPECT_EQ(transaction->IsolationLevel(), level);
    }
    // Neither property is touched by this test, so these are the defaults, and changing the
    // isolation level three times has not disturbed them.
    EXPECT_EQ(transaction->DefaultCloseAction(), taCommit);
    EXPECT_EQ(transaction->GlobalCoordinator(), gcInternal);
}

TEST_F(OraTransactionComponentTest, SessionStartsItsOwnTransactionWithTheGivenSettings) {
    const std::size_t mark = Statements().size();
    // Level and name are merged into a single SET TRANSACTION statement, and the empty middle
    // argument adds no clause to it.
    session->StartTransaction(TOraIsolationLevel::ilReadOnly, String(), u"audit");
    EXPECT_EQ(SentSince(mark),
              (std::vector<std::string>{"begin SET TRANSACTION READ ONLY NAME 'audit'; end;", TransactionIdQuery}));
    EXPECT_TRUE(session->InTransaction());
    session->Rollback();
    EXPECT_FALSE(session->InTransaction());
}

// The stand-in shows uncommitted rows to every session: what another session sees is checked
// once the transaction has ended.
TEST_F(OraTransactionComponentTest, CommitAndRollbackAsAnotherSessionSeesThem) {
    TOraSession* other = ConnectedSession();
    transaction->StartTransaction();
    session->ExecSQL(u"INSERT INTO PAYMENTS (N) VALUES (1)");
    transaction->Commit();
    EXPECT_EQ(RowsSeenBy(other), 1u);

    transaction->StartTransaction();
    session->ExecSQL(u"INSERT INTO PAYMENTS (N) VALUES (2)");
    // The session sees its own uncommitted row next to the committed one, hence 2. After the
    // rollback both sessions are back to 1, the row committed by the first transaction.
    EXPECT_EQ(RowsSeenBy(session), 2u);
    transaction->Rollback();
    EXPECT_EQ(RowsSeenBy(other), 1u);
    EXPECT_EQ(RowsSeenBy(session), 1u);
}

TEST_F(OraTransactionComponentTest, RollbackToSavepointUndoesOnlyWhatCameAfter) {
    transaction->StartTransaction();
    session->ExecSQL(u"INSERT INTO PAYMENTS (N) VALUES (1)");
    // Marking after the first insert makes the SAVEPOINT statement the first one in the list and
    // the rollback to it the last. The insert of 2 runs between them and is not checked by text.
    const std::size_t mark = Statements().size();
    transaction->Savepoint(u"AFTER_FIRST");
    session->ExecSQL(u"INSERT INTO PAYMENTS (N) VALUES (2)");
    transaction->RollbackToSavepoint(u"AFTER_FIRST");
    const std::vector<std::string> sent = SentSince(mark);
    // The calls to front and back below are undefined on an empty vector, so the test has to stop
    // here if nothing was sent.
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.front(), "SAVEPOINT AFTER_FIRST");
    EXPECT_EQ(sent.back(), "ROLLBACK TO SAVEPOINT AFTER_FIRST");
    transaction->Commit();
    // Row 2 was undone by the partial rollback, while row 1, inserted before the savepoint, is
    // kept by the commit.
    EXPECT_EQ(RowsSeenBy(ConnectedSession()), 1u);
}

TEST_F(OraTransactionComponentTest, SettingsAreRefusedWhileActiveExceptTheResumeTimeOut) {
    transaction->StartTransaction();
    const String active = u"Can't perform operation on active transaction";
    ExpectRefused([&] { transaction->SetTransactionName(u"late"); }, active);
    ExpectRefused([&] { transaction->SetRollbackSegment(u"RBS1"); }, active);
    ExpectRefused([&] { transaction->SetInactiveTimeOut(5); }, active);
    ExpectRefused([&] { transaction->SetIsolationLevel(TOraIsolationLevel::ilReadOnly); }, active);
    ExpectRefused([&] { transaction->SetTransactionId({1, 2}); }, active);
    ExpectRefused([&] { transaction->SetGlobalCoordinator(gcMTS); }, active);
    ExpectRefused([&] { transaction->AddSession(NewSession()); }, active);
    // This setter is called without ExpectRefused: an exception here would fail the test, and the
    // new value must read back at once.
    transaction->SetResumeTimeOut(30);
    EXPECT_EQ(transaction->ResumeTimeOut(), 30);
    // A refused setter must leave the old value in place, so the name is still empty and not
    // "late".
    EXPECT_TRUE(transaction->TransactionName().empty());
    transaction->Commit();
}

TEST_F(OraTransactionComponentTest, SessionsKeepOneEntryAndOneBranchQualifierEach) {
    TOraSession* second = NewSession();
    TOraSession* stranger = NewSession();
    // The default session already holds entry 0 with an empty qualifier, so this adds entry 1 with
    // {7}. Adding the same session again with {8} neither makes a third entry nor replaces {7}.
    transaction->AddSession(second, {7});
    transaction->AddSession(second, {8});
    ASSERT_EQ(transaction->SessionsCount(), 2);
    EXPECT_EQ(transaction->BranchQualifiers(), (std::vector<TBytes>{TBytes(), TBytes{7}}));

    // Removing a session that was never added changes neither the sessions nor the qualifiers.
    transaction->RemoveSession(stranger);
    EXPECT_EQ(transaction->SessionsCount(), 2);
    EXPECT_EQ(transaction->BranchQualifiers().size(), 2u);

    // The qualifier stays with its own session when an earlier one leaves.
    transaction->RemoveSession(session);
    ASSERT_EQ(transaction->SessionsCount(), 1);
    // With entry 0 gone, the second session moves from index 1 to index 0 and brings {7} along.
    EXPECT_EQ(transaction->Sessions(0), second);
    EXPECT_EQ(transaction->BranchQualifiers(), (std::vector<TBytes>{TBytes{7}}));

    transaction->ClearSessions();
    EXPECT_EQ(transaction->SessionsCount(), 0);
    EXPECT_TRUE(transaction->BranchQualifiers().empty());
}

TEST_F(OraTransactionComponentTest, TransactionServerCoordinatorRefusesDetachAndResume) {
    transaction->SetGlobalCoordinator(gcMTS);
    EXPECT_EQ(transaction->GlobalCoordinator(), gcMTS);
    const String message = u"Detach/Resume operations are not supported with MTS";
    ExpectRefused([&] { transaction->Resume(); }, message);
    ExpectRefused([&] { transaction->Detach(); }, message);
    EXPECT_FALSE(transaction->Active());
}

TEST_F(OraTransactionComponentTest, DistributedStartIsRefusedInDirectMode) {
    // Setting the id is accepted; it is the start that turns it down, and the component must stay
    // inactive afterwards.
    transaction->SetTransactionId({1, 2, 3});
    ExpectRefused([&] { transaction->StartTransaction(); },
                  u"Distributed transactions are not supported in Direct mode");
    EXPECT_FALSE(transaction->Active());
}
