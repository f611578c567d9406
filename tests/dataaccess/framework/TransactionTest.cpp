// Driver transactions and distributed transactions over a coordinator.
#include "TestDriver.h"

#include <memory>

namespace {

using TConn = std::unique_ptr<TTestConnection, TFreeDeleter>;

// Turns an exception of the library's base type into its text, so a test can compare the exact
// message. When nothing is thrown, the marker string makes the comparison fail visibly; other
// exception types pass through.
String MessageOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const Exception& e) {
        return e.Message();
    }
    return u"<no error>";
}

TEST(Transaction, ConnectionsPropsAndChecks) {
    TTestTransaction tr;
    TConn a(new TTestConnection), b(new TTestConnection);
    EXPECT_TRUE(tr.AddConnection(a.get()));
    // A second add of the same connection returns false and is not counted. After the removal
    // below only b is left, hence the count of 1.
    EXPECT_FALSE(tr.AddConnection(a.get()));
    EXPECT_TRUE(tr.AddConnection(b.get()));
    EXPECT_TRUE(tr.RemoveConnection(a.get()));
    EXPECT_FALSE(tr.RemoveConnection(a.get()));
    EXPECT_EQ(tr.Connections().Count(), 1);

    Variant v;
    tr.SetProp(prIsolationLevel, Integer(ilRepeatableRead));
    tr.SetProp(prTransactionReadOnly, true);
    tr.GetProp(prIsolationLevel, v);
    EXPECT_EQ(v.AsInteger(), Integer(ilRepeatableRead));
    tr.GetProp(prTransactionReadOnly, v);
    EXPECT_TRUE(v.AsBoolean());
    // A refused value must leave the earlier level in place, which the next line reads back.
    EXPECT_THROW(tr.SetProp(prIsolationLevel, 6), EAssertionFailed);
    EXPECT_EQ(tr.IsolationLevel(), ilRepeatableRead);
    for (Integer code : {5, 36, 44}) {
        EXPECT_UNKNOWN_PROP(tr.SetProp(code, true), code);
        EXPECT_UNKNOWN_PROP(tr.GetProp(code, v), code);
    }

    EXPECT_EQ(MessageOf([&] { tr.CheckActive(); }), u"Can't perform operation on inactive transaction");
    tr.StartTransaction();
    EXPECT_TRUE(tr.DetectInTransaction(false));
    EXPECT_EQ(MessageOf([&] { tr.CheckInactive(); }), u"Can't perform operation on active transaction");
    // Reset leaves the active state without a commit or a rollback.
    tr.Reset();
    EXPECT_FALSE(tr.GetInTransaction());
    EXPECT_FALSE(tr.CanRestoreAfterFailover());

    TTestTransaction shared;
    tr.StartTransaction();
    // The second transaction joins the one tr has already started: it reports itself as running
    // but not native, while tr stays native.
    shared.AssignConnect(&tr);
    EXPECT_TRUE(shared.GetInTransaction());
    EXPECT_FALSE(shared.NativeTransaction());
    EXPECT_TRUE(tr.NativeTransaction());
}

TEST(Transaction, BaseOperations) {
    TCRTransaction base;
    // The bare base class asserts on the three basic operations, while the retaining and savepoint
    // calls raise an ordinary error with a readable message.
    EXPECT_THROW(base.StartTransaction(), EAssertionFailed);
    EXPECT_THROW(base.Commit(), EAssertionFailed);
    EXPECT_THROW(base.Rollback(), EAssertionFailed);
    const String unsupported = u"Operation is not supported by the database";
    EXPECT_EQ(MessageOf([&] { base.CommitRetaining(); }), unsupported);
    EXPECT_EQ(MessageOf([&] { base.RollbackRetaining(); }), unsupported);
    EXPECT_EQ(MessageOf([&] { base.Savepoint(u"s"); }), unsupported);
    EXPECT_EQ(MessageOf([&] { base.ReleaseSavepoint(u"s"); }), unsupported);
    EXPECT_EQ(MessageOf([&] { base.RollbackToSavepoint(u"s"); }), unsupported);
}

// A coordinator that records what it is asked.
struct TTestCoordinator : TMTSCoordinator {
    struct TTrans : TMTSCoordinatorTransaction {
        explicit TTrans(TTestCoordinator* owner) : Owner(owner) {}
        // Counting in the destructor lets the tests tell a transaction that was merely finished
        // from one that was also let go.
        ~TTrans() override { ++Owner->Released; }
        void Commit() override { ++Owner->Commits; }
        void Abort() override { ++Owner->Aborts; }
        TTestCoordinator* Owner;
    };
    // Hands out a new object and keeps no pointer to it, so releasing it is up to the caller.
    TMTSCoordinatorTransaction* BeginTransaction(Integer IsoLevel) override {
        Levels.push_back(IsoLevel);
        return new TTrans(this);
    }
    std::vector<Integer> Levels;
    Integer Commits = 0, Aborts = 0, Released = 0;
};

class MTSTransaction : public ::testing::Test {
protected:
    // The global points at a member of the fixture, so TearDown must clear it before the fixture
    // is destroyed.
    void SetUp() override { MTSCoordinator = &coordinator; }
    void TearDown() override { MTSCoordinator = nullptr; }
    TTestCoordinator coordinator;
};

TEST_F(MTSTransaction, StartEnlistsAndCommitReleases) {
    TConn a(new TTestConnection), b(new TTestConnection);
    a->SetConnected(true);
    b->SetConnected(true);
    TMTSTransaction tr;
    tr.AddConnection(a.get());
    // Adding to an inactive transaction only registers the connection; enlisting waits for the
    // start.
    EXPECT_EQ(a->Enlisted, 0);
    tr.StartTransaction();
    // No level was set, so the default reaches the coordinator as 4096, the value that
    // ilReadCommitted maps to in the next test.
    EXPECT_EQ(coordinator.Levels, std::vector<Integer>{4096});
    EXPECT_EQ(a->Enlisted, 1);
    EXPECT_NE(tr.MTSTransaction(), nullptr);
    // Joining while active enlists; the same connection twice does nothing.
    EXPECT_TRUE(tr.AddConnection(b.get()));
    EXPECT_FALSE(tr.AddConnection(b.get()));
    EXPECT_EQ(b->Enlisted, 1);
    tr.Savepoint(u"sp1");
    // The distributed savepoint is passed on to the connection's own internal transaction, where
    // the driver fixture records its name.
    EXPECT_EQ(static_cast<TTestTransaction*>(a->GetInternalTransaction())->Savepoints, std::vector<String>{u"sp1"});
    tr.Commit();
    EXPECT_EQ(coordinator.Commits, 1);
    EXPECT_EQ(coordinator.Released, 1);
    EXPECT_EQ(tr.MTSTransaction(), nullptr);
    EXPECT_FALSE(tr.GetInTransaction());
    EXPECT_EQ(a->Enlisted, 0);
    EXPECT_EQ(b->Enlisted, 0);
}

TEST_F(MTSTransaction, IsolationLevelsMapOrFail) {
    const std::vector<std::pair<TCRIsolationLevel, Integer>> mapped = {
        {ilReadCommitted, 4096}, {ilReadUnCommitted, 256}, {ilRepeatableRead, 65536}, {ilIsolated, 1048576}};
    for (const auto& [level, value] : mapped) {
        TMTSTransaction tr;
        tr.SetProp(prIsolationLevel, Integer(level));
        tr.StartTransaction();
        EXPECT_EQ(coordinator.Levels.back(), value);
        tr.Rollback();
    }
    // One rollback for each of the four mapped levels.
    EXPECT_EQ(coordinator.Aborts, 4);
    for (TCRIsolationLevel level : {ilSnapshot, ilCustom}) {
        TMTSTransaction tr;
        tr.SetProp(prIsolationLevel, Integer(level));
        // An unmapped level fails the start and leaves the transaction inactive.
        EXPECT_EQ(MessageOf([&] { tr.StartTransaction(); }), u"Transaction isolation level is not supported with MTS");
        EXPECT_FALSE(tr.GetInTransaction());
    }
}

TEST_F(MTSTransaction, FailuresBeforeAndDuringStart) {
    TMTSTransaction tr;
    EXPECT_EQ(MessageOf([&] { tr.Commit(); }), u"Can't perform operation on inactive transaction");
    EXPECT_TRUE(coordinator.Levels.empty());

    TConn a(new TTestConnection), b(new TTestConnection);
    a->SetConnected(true);
    tr.AddConnection(a.get());
    tr.AddConnection(b.get());
    EXPECT_EQ(MessageOf([&] { tr.StartTransaction(); }), u"One of the connections in the transaction is not active");
    // The disconnected b is noticed before the coordinator is asked for anything, so no level has
    // been recorded.
    EXPECT_TRUE(coordinator.Levels.empty());

    b->SetConnected(true);
    b->FailEnlist = true;
    EXPECT_EQ(MessageOf([&] { tr.StartTransaction(); }), u"enlist refused");
    // Here the coordinator's transaction had already begun when b refused, so the failed start has
    // to abort it and release it, once each.
    EXPECT_EQ(coordinator.Aborts, 1);
    EXPECT_EQ(coordinator.Released, 1);
    EXPECT_FALSE(tr.GetInTransaction());
}

// A plain TEST without the fixture, so no coordinator is installed for it.
TEST(MTSTransactionNoCoordinator, ReportsUnsupported) {
    TMTSTransaction tr;
    EXPECT_EQ(MessageOf([&] { tr.StartTransaction(); }), u"MS DTC transactions not supported");
    EXPECT_FALSE(tr.GetInTransaction());
}

}  // namespace
