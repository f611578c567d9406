// What the documented calls that end in the server's state leave there, seen from a second
// session, with the calling session in each of its modes: connected, disconnected (the session
// logs off whenever no step holds it), pooled (in disconnected mode, its connection going
// back to the pool instead) and pooled while it stays connected. A lock refuses the other session's change of its row until it
// ends, and not after; a change is held (uncommitted) or committed as the call says; a row the
// other session deleted is gone after a refresh; and once the calling session and its datasets
// are gone, no row is held and a connection back in the pool carries no transaction.
#include "OraQuerySupport.h"

#include "dataaccess/oracle/OraSQL.h"
#include "platform/rtl/Strings.h"
#include "tests/support/ServerSafetyNet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

enum class Mode { Connected, Disconnected, Pooled, PooledConnected };

const char* ModeName(Mode M) {
    switch (M) {
        case Mode::Connected: return "connected";
        case Mode::Disconnected: return "disconnected";
        case Mode::Pooled: return "pooled";
        case Mode::PooledConnected: return "pooled and connected";
    }
    return "?";
}

bool IsPooled(Mode M) { return M == Mode::Pooled || M == Mode::PooledConnected; }
bool StaysConnected(Mode M) { return M == Mode::Connected || M == Mode::PooledConnected; }

constexpr Integer Rows = 10;

class OraCallEffectsTest : public OraQueryTest {
protected:
    void TearDown() override {
        listener->SetFaults({});
        OraQueryTest::TearDown();
        DropAccounts();
    }

    static void DropAccounts() {
        try {
            engine->DropTable("SCOTT", "ACCOUNTS");
        } catch (const std::exception&) {
            // The first run finds none.
        }
    }
    // ACCOUNTS: IDs 1 to 10, each with a balance of 100 times its ID.
    static void FillAccounts() {
        DropAccounts();
        engine->CreateTable("SCOTT", TableDef{"ACCOUNTS",
                                              {{"ID", OraType::Number, 6, 0}, {"BALANCE", OraType::Number, 10, 0}},
                                              {{"ACCOUNTS_PK", 'P', {"ID"}}}});
        OraTableWriter writer(*engine, "SCOTT", "ACCOUNTS");
        for (Integer n = 1; n <= Rows; ++n) writer.Append({OraValue::Integer(n), OraValue::Integer(100 * n)});
    }

    // The calling session, in the mode asked for.
    TOraSession* UserSession(Mode M) {
        TOraSession* s = NewSession();
        s->Options()->SetDisconnectedMode(!StaysConnected(M));
        s->SetPooling(IsPooled(M));
        if (StaysConnected(M)) s->Connect();
        return s;
    }
    TOraQuery* Accounts(TOraSession* On) {
        TOraQuery* q = Query(u"SELECT ID, BALANCE FROM ACCOUNTS ORDER BY ID", On);
        q->Open();
        return q;
    }
    static void GoTo(TOraQuery* Q, Integer Id) {
        ASSERT_TRUE(Q->Locate(u"ID", Variant(Id), TLocateOptions{})) << Id;
    }
    static Integer Balance(TOraQuery* Q) { return Q->FieldByName(u"BALANCE")->AsInteger(); }

    // What the other session (the fixture's own, connected, committing each change) meets
    // as it changes the row: 0, or the code of the Oracle error that refused it (54: the row
    // is held by another session).
    Integer OtherChanges(Integer Id, const String& Set = u"BALANCE = BALANCE") {
        try {
            session->ExecSQL(u"UPDATE ACCOUNTS SET " + Set + u" WHERE ID = " + IntToStr(Id));
        } catch (const EOraError& e) {
            return e.ErrorCode();
        }
        OtherCommits();
        return 0;
    }
    void OtherDeletes(Integer Id) {
        session->ExecSQL(u"DELETE FROM ACCOUNTS WHERE ID = " + IntToStr(Id));
        OtherCommits();
    }
    // The session's statements do not commit themselves.
    void OtherCommits() { session->OCIConnection()->GetInternalTransaction()->Commit(); }
    // The balance the other session reads (-1: no such row).
    Integer OtherReads(Integer Id) {
        const std::vector<String> rows =
            QueryTexts(session->OCIConnection(), u"SELECT BALANCE FROM ACCOUNTS WHERE ID = " + IntToStr(Id));
        return rows.empty() ? -1 : StrToInt(rows.front());
    }

    // No row is held by anyone, and (pooled) the connection the pool kept carries no
    // transaction: a session of the same pool that takes it finds none open.
    void ExpectNothingLeftOpen(Mode M) {
        for (Integer id = 1; id <= Rows; ++id) EXPECT_EQ(OtherChanges(id), 0) << "row " << id << " is still held";
        if (!IsPooled(M)) return;
        TOraSession* probe = UserSession(Mode::Pooled);
        const std::size_t logons = Logons();
        probe->Connect();
        EXPECT_EQ(Logons(), logons) << "the pool kept no connection";
        auto* transaction = dynamic_cast<TOCITransaction*>(probe->OCIConnection()->GetInternalTransaction());
        ASSERT_NE(transaction, nullptr);
        EXPECT_EQ(transaction->GetLocalTransactionId(false), u"") << "the pooled connection carries a transaction";
        probe->Disconnect();
    }

    struct Row {
        const char* name;
        std::function<void(TOraSession* User)> run;
    };
    void RunRows(const std::vector<Row>& rows) {
        for (const Mode m : {Mode::Connected, Mode::Disconnected, Mode::Pooled, Mode::PooledConnected}) {
            for (const Row& row : rows) {
                SCOPED_TRACE(std::string(row.name) + ", " + ModeName(m));
                FillAccounts();
                TOraSession* user = UserSession(m);
                {
                    TServerSafetyNet net(*listener);
                    try {
                        row.run(user);
                    } catch (const Exception& e) {
                        ADD_FAILURE() << "raised: " << StringToUtf8(e.Message());
                    }
                }
                // The calling session and everything it made go.
                queries.clear();
                commands.clear();
                FreeSession(user);
                ExpectNothingLeftOpen(m);
                TOraConnectionPoolManager::Clear();
            }
        }
    }

    // Frees the session unless it was freed already.
    void FreeSession(TOraSession* S) {
        auto it = std::find_if(sessions.begin(), sessions.end(), [&](const TSessionPtr& p) { return p.get() == S; });
        if (it != sessions.end()) sessions.erase(it);
    }

    TOraSQL* Command(TOraSession* On, const String& Sql) {
        commands.emplace_back(new TOraSQL(nullptr));
        TOraSQL* c = commands.back().get();
        c->SetSession(On);
        c->SQL()->SetText(Sql);
        return c;
    }

    // A lock's row refused to the other session while the lock lasts.
    void ExpectHeld(Integer Id) { EXPECT_EQ(OtherChanges(Id), 54) << "row " << Id << " is not held"; }
    void ExpectFree(Integer Id) { EXPECT_EQ(OtherChanges(Id), 0) << "row " << Id << " is still held"; }

    std::vector<std::unique_ptr<TOraSQL, TFreeDeleter>> commands;
};

TEST_F(OraCallEffectsTest, EachCallLeavesTheServerAsItSays) {
    RunRows({
        {"Lock, then UnLock",
         [this](TOraSession* user) {
             TOraQuery* q = Accounts(user);
             GoTo(q, 2);
             q->Lock();
             ExpectHeld(2);
             ExpectFree(3);
             q->UnLock();
             ExpectFree(2);
         }},
        // A lock ends with its dataset, or with its session, when no UnLock came.
        {"Lock, then the dataset freed",
         [this](TOraSession* user) {
             TOraQuery* q = Accounts(user);
             GoTo(q, 2);
             q->Lock();
             ExpectHeld(2);
             queries.clear();
             ExpectFree(2);
         }},
        {"Lock, then the session freed",
         [this](TOraSession* user) {
             TOraQuery* q = Accounts(user);
             GoTo(q, 2);
             q->Lock();
             ExpectHeld(2);
             FreeSession(user);
             ExpectFree(2);
         }},
        // The other user's change is refused while the first one edits what it read under
        // its lock: no change of either is lost.
        {"Lock, then the edit posted",
         [this](TOraSession* user) {
             TOraQuery* q = Accounts(user);
             GoTo(q, 2);
             q->Lock();
             const Integer read = Balance(q);
             EXPECT_EQ(OtherChanges(2, u"BALANCE = BALANCE + 50"), 54);
             q->Edit();
             q->FieldByName(u"BALANCE")->SetAsInteger(read + 10);
             q->Post();
             ExpectFree(2);
             EXPECT_EQ(OtherChanges(2, u"BALANCE = BALANCE + 50"), 0);
             EXPECT_EQ(OtherReads(2), 260);
         }},
        {"Lock, then the edit cancelled",
         [this](TOraSession* user) {
             TOraQuery* q = Accounts(user);
             GoTo(q, 2);
             q->Lock();
             q->Edit();
             q->FieldByName(u"BALANCE")->SetAsInteger(1);
             ExpectHeld(2);
             q->Cancel();
             ExpectFree(2);
             EXPECT_EQ(OtherReads(2), 200);
         }},
        {"a pessimistic edit posted",
         [this](TOraSession* user) {
             TOraQuery* q = Accounts(user);
             q->SetLockMode(lmPessimistic);
             GoTo(q, 2);
             q->Edit();
             ExpectHeld(2);
             q->FieldByName(u"BALANCE")->SetAsInteger(222);
             q->Post();
             ExpectFree(2);
             EXPECT_EQ(OtherReads(2), 222);
         }},
        // The refused record is still being edited, under its lock, until it is cancelled.
        {"a pessimistic edit refused, then cancelled",
         [this](TOraSession* user) {
             TOraQuery* q = Accounts(user);
             q->SetLockMode(lmPessimistic);
             GoTo(q, 2);
             q->Edit();
             q->FieldByName(u"ID")->SetAsInteger(3);
             try {
                 q->Post();
                 ADD_FAILURE() << "a second ID 3 was stored";
             } catch (const EOraError& e) {
                 EXPECT_EQ(e.ErrorCode(), 1);
             }
             EXPECT_EQ(q->State(), dsEdit);
             ExpectHeld(2);
             q->Cancel();
             ExpectFree(2);
             ExpectFree(3);
             EXPECT_EQ(OtherReads(2), 200);
         }},
        {"a pessimistic edit cancelled",
         [this](TOraSession* user) {
             TOraQuery* q = Accounts(user);
             q->SetLockMode(lmPessimistic);
             GoTo(q, 2);
             q->Edit();
             ExpectHeld(2);
             q->Cancel();
             ExpectFree(2);
         }},
        {"a pessimistic delete",
         [this](TOraSession* user) {
             TOraQuery* q = Accounts(user);
             q->SetLockMode(lmPessimistic);
             GoTo(q, 2);
             q->Delete();
             EXPECT_EQ(q->RecordCount(), Rows - 1);
             EXPECT_EQ(OtherReads(2), -1);
             ExpectFree(3);
         }},
        {"RefreshRecord",
         [this](TOraSession* user) {
             TOraQuery* q = Accounts(user);
             GoTo(q, 2);
             EXPECT_EQ(OtherChanges(2, u"BALANCE = 777"), 0);
             q->RefreshRecord();
             EXPECT_EQ(Balance(q), 777);
             ExpectFree(2);
         }},
        {"RefreshChangedRecords",
         [this](TOraSession* user) {
             TOraQuery* q = Accounts(user);
             GoTo(q, 3);
             EXPECT_EQ(OtherChanges(3, u"BALANCE = 888"), 0);
             q->RefreshChangedRecords(false);
             GoTo(q, 3);
             EXPECT_EQ(Balance(q), 888);
             ExpectFree(3);
         }},
        {"RefreshChangedRecords checking for deleted records",
         [this](TOraSession* user) {
             TOraQuery* q = Accounts(user);
             GoTo(q, 3);
             OtherDeletes(3);
             q->RefreshChangedRecords(true);
             EXPECT_FALSE(q->Locate(u"ID", Variant(Integer(3)), TLocateOptions{})) << "the deleted row is still shown";
             EXPECT_EQ(q->RecordCount(), Rows - 1);
         }},
        {"ApplyUpdates and CommitUpdates",
         [this](TOraSession* user) {
             TOraQuery* q = Query(u"SELECT ID, BALANCE FROM ACCOUNTS ORDER BY ID", user);
             q->SetCachedUpdates(true);
             q->Open();
             GoTo(q, 2);
             q->Edit();
             q->FieldByName(u"BALANCE")->SetAsInteger(555);
             q->Post();
             EXPECT_EQ(OtherReads(2), 200) << "a cached change reached the server";
             q->ApplyUpdates();
             ExpectFree(2);
             EXPECT_EQ(OtherReads(2), 555);
             q->CommitUpdates();
             EXPECT_FALSE(q->UpdatesPending());
         }},
        {"a command committing itself",
         [this](TOraSession* user) {
             TOraSQL* command = Command(user, u"UPDATE ACCOUNTS SET BALANCE = 1 WHERE ID = 2");
             command->SetAutoCommit(true);
             command->Execute();
             ExpectFree(2);
             EXPECT_EQ(OtherReads(2), 1);
         }},
        // Its change is the session's until the session ends it: a connected one holds it
        // until its commit; one that gives the connection back once the command is done ends
        // it there, committed, as a logoff does, whether it logs off or the pool keeps the
        // connection.
        {"a command not committing itself",
         [this](TOraSession* user) {
             Command(user, u"UPDATE ACCOUNTS SET BALANCE = 1 WHERE ID = 2")->Execute();
             if (user->Options()->DisconnectedMode()) {
                 ExpectFree(2);
             } else {
                 ExpectHeld(2);
                 user->Commit();
                 ExpectFree(2);
             }
             EXPECT_EQ(OtherReads(2), 1);
         }},
        {"a transaction committed",
         [this](TOraSession* user) {
             user->StartTransaction();
             user->ExecSQL(u"UPDATE ACCOUNTS SET BALANCE = 1 WHERE ID = 2");
             ExpectHeld(2);
             user->Commit();
             ExpectFree(2);
             EXPECT_EQ(OtherReads(2), 1);
         }},
        {"a transaction rolled back",
         [this](TOraSession* user) {
             user->StartTransaction();
             user->ExecSQL(u"UPDATE ACCOUNTS SET BALANCE = 1 WHERE ID = 2");
             ExpectHeld(2);
             user->Rollback();
             ExpectFree(2);
             EXPECT_EQ(OtherReads(2), 200);
         }},
    });
}

// A lock ends only what it took: work the session posted after it (its own record's, another
// dataset's) is never taken back by its end, a second dataset's lock is never ended by the
// first's, and a lock another step ended is not ended twice. The rows another session reads
// after the commit, and the rows it finds held, tell.
TEST_F(OraCallEffectsTest, ALockEndsOnlyWhatItTook) {
    const auto named = [this](TOraSession* user, const String& name) {
        TOraQuery* q = Query(u"SELECT ID, BALANCE FROM ACCOUNTS ORDER BY ID", user);
        q->SetName(name);
        q->Open();
        return q;
    };
    const auto setBalance = [](TOraQuery* q, Integer value) {
        q->Edit();
        q->FieldByName(u"BALANCE")->SetAsInteger(value);
        q->Post();
    };
    // Two locks of one session, by datasets named as given: the first one's end leaves the
    // second's row held; once both ended, neither row is.
    const auto twoLocks = [this, named](TOraSession* user, const String& first, const String& second,
                                        bool firstEndsFirst) {
        TOraQuery* a = named(user, first);
        TOraQuery* b = named(user, second);
        GoTo(a, 1);
        GoTo(b, 2);
        a->Lock();
        b->Lock();
        ExpectHeld(1);
        ExpectHeld(2);
        (firstEndsFirst ? a : b)->UnLock();
        ExpectHeld(firstEndsFirst ? 2 : 1);
        (firstEndsFirst ? b : a)->UnLock();
        ExpectFree(1);
        ExpectFree(2);
    };
    RunRows({
        {"a transaction: A locks, B posts a change, A unlocks, commit",
         [this, named, setBalance](TOraSession* user) {
             TOraQuery* a = named(user, u"A");
             TOraQuery* b = named(user, u"B");
             user->StartTransaction();
             GoTo(a, 1);
             a->Lock();
             GoTo(b, 3);
             setBalance(b, 333);
             a->UnLock();
             // B's change is still the transaction's, not taken back.
             ExpectHeld(3);
             EXPECT_EQ(Balance(b), 333);
             user->Commit();
             EXPECT_EQ(OtherReads(3), 333);
             EXPECT_EQ(OtherReads(1), 100);
         }},
        {"a transaction: lock, the record's change posted, unlock, commit",
         [this, setBalance](TOraSession* user) {
             TOraQuery* q = Accounts(user);
             user->StartTransaction();
             GoTo(q, 2);
             q->Lock();
             setBalance(q, 222);
             q->UnLock();
             ExpectHeld(2);
             user->Commit();
             EXPECT_EQ(OtherReads(2), 222);
         }},
        // Without auto-commit a connected session's change waits for its commit; one that
        // gives its connection back commits there, as its logoff does.
        {"auto-commit off: lock, the record's change posted, unlock, commit",
         [this, setBalance](TOraSession* user) {
             user->SetAutoCommit(false);
             TOraQuery* q = Accounts(user);
             GoTo(q, 2);
             q->Lock();
             setBalance(q, 222);
             q->UnLock();
             if (!user->Options()->DisconnectedMode()) {
                 ExpectHeld(2);
                 user->Commit();
             }
             EXPECT_EQ(OtherReads(2), 222);
         }},
        {"auto-commit off: A locks, B posts a change, A unlocks, commit",
         [this, named, setBalance](TOraSession* user) {
             user->SetAutoCommit(false);
             TOraQuery* a = named(user, u"A");
             TOraQuery* b = named(user, u"B");
             GoTo(a, 1);
             a->Lock();
             GoTo(b, 3);
             setBalance(b, 333);
             a->UnLock();
             if (!user->Options()->DisconnectedMode()) {
                 ExpectHeld(3);
                 user->Commit();
             }
             EXPECT_EQ(OtherReads(3), 333);
         }},
        {"two named datasets lock, the first unlocks first",
         [twoLocks](TOraSession* user) { twoLocks(user, u"QA", u"QB", true); }},
        {"two named datasets lock, the second unlocks first",
         [twoLocks](TOraSession* user) { twoLocks(user, u"QA", u"QB", false); }},
        {"two unnamed datasets lock, the first unlocks first",
         [twoLocks](TOraSession* user) { twoLocks(user, u"", u"", true); }},
        {"two unnamed datasets lock, the second unlocks first",
         [twoLocks](TOraSession* user) { twoLocks(user, u"", u"", false); }},
        // What B read under its lock stays the row's value until B posts: another user's
        // change meanwhile is refused, never overwritten.
        {"B posts what it read under its lock after A unlocked",
         [this, named, setBalance](TOraSession* user) {
             TOraQuery* a = named(user, u"QA");
             TOraQuery* b = named(user, u"QB");
             GoTo(a, 1);
             GoTo(b, 2);
             a->Lock();
             b->Lock();
             const Integer read = Balance(b);
             EXPECT_EQ(read, 200);
             a->UnLock();
             const Integer other = OtherChanges(2, u"BALANCE = BALANCE + 50");
             setBalance(b, read + 10);
             EXPECT_EQ(other, 54) << "another user changed the row B holds";
             EXPECT_EQ(OtherReads(2), other == 0 ? 260 : 210) << "an update was lost";
         }},
        // A's change commits itself, and the server's commit ends every lock of the session:
        // B's lock is known as ended, and B's post of what it read under it cannot overwrite
        // another user's change made since.
        {"A commits a change while B holds its lock, another user changes B's row, B posts",
         [this, named, setBalance](TOraSession* user) {
             TOraQuery* a = named(user, u"QA");
             TOraQuery* b = named(user, u"QB");
             GoTo(b, 2);
             b->Lock();
             const Integer read = Balance(b);
             GoTo(a, 3);
             setBalance(a, 333);
             const Integer other = OtherChanges(2, u"BALANCE = BALANCE + 50");
             try {
                 setBalance(b, read + 10);
             } catch (const EDatabaseError&) {
                 b->Cancel();
             }
             b->UnLock();
             const Integer balance = OtherReads(2);
             if (other == 0)
                 EXPECT_TRUE(balance == 250 || balance == 260) << "the other user's change was lost: " << balance;
             else
                 EXPECT_EQ(balance, 210);
             EXPECT_EQ(OtherReads(3), 333);
         }},
        {"Lock twice, then UnLock",
         [this](TOraSession* user) {
             TOraQuery* q = Accounts(user);
             GoTo(q, 1);
             q->Lock();
             GoTo(q, 2);
             q->Lock();
             q->UnLock();
             ExpectFree(1);
             ExpectFree(2);
         }},
        {"Lock, a pessimistic edit of another row cancelled, UnLock",
         [this](TOraSession* user) {
             TOraQuery* q = Accounts(user);
             GoTo(q, 1);
             q->Lock();
             q->SetLockMode(lmPessimistic);
             GoTo(q, 2);
             q->Edit();
             ExpectHeld(2);
             q->Cancel();
             q->UnLock();
             ExpectFree(1);
             ExpectFree(2);
         }},
        {"Lock, a pessimistic edit of another row refused and cancelled, UnLock",
         [this](TOraSession* user) {
             TOraQuery* q = Accounts(user);
             GoTo(q, 1);
             q->Lock();
             q->SetLockMode(lmPessimistic);
             GoTo(q, 2);
             q->Edit();
             q->FieldByName(u"ID")->SetAsInteger(3);
             EXPECT_THROW(q->Post(), EOraError);
             q->Cancel();
             q->UnLock();
             ExpectFree(1);
             ExpectFree(2);
             EXPECT_EQ(OtherReads(2), 200);
         }},
        // The delete statement fails at the server: the row's lock ends with it.
        {"a pessimistic delete refused",
         [this](TOraSession* user) {
             TOraQuery* q = Query(u"SELECT ID, BALANCE FROM ACCOUNTS ORDER BY ID", user);
             q->SetLockMode(lmPessimistic);
             q->SQLDelete()->SetText(u"DELETE FROM NO_SUCH_TABLE WHERE ID = :Old_ID");
             q->Open();
             GoTo(q, 2);
             try {
                 q->Delete();
                 ADD_FAILURE() << "the delete went through";
             } catch (const EOraError& e) {
                 EXPECT_EQ(e.ErrorCode(), 942);
             }
             ExpectFree(2);
             EXPECT_EQ(OtherReads(2), 200);
             EXPECT_EQ(q->RecordCount(), Rows);
             q->UnLock();
             ExpectFree(2);
         }},
    });
}

// Two datasets of one session and a transaction around them: each step ends what it says and
// nothing of the other dataset's; what the transaction's end leaves is what its rows read.
TEST_F(OraCallEffectsTest, TwoDatasetsAndATransactionAroundThem) {
    const auto accounts = [this](TOraSession* user) { return Accounts(user); };
    const auto setBalance = [](TOraQuery* q, Integer value) {
        q->Edit();
        q->FieldByName(u"BALANCE")->SetAsInteger(value);
        q->Post();
    };
    RunRows({
        {"lock, rollback, unlock, lock again, unlock",
         [this, accounts](TOraSession* user) {
             TOraQuery* a = accounts(user);
             user->StartTransaction();
             GoTo(a, 1);
             a->Lock();
             user->Rollback();
             ExpectFree(1);
             a->UnLock();
             a->Lock();
             ExpectHeld(1);
             a->UnLock();
             ExpectFree(1);
         }},
        {"lock, commit, unlock, lock again, unlock",
         [this, accounts](TOraSession* user) {
             TOraQuery* a = accounts(user);
             user->StartTransaction();
             GoTo(a, 1);
             a->Lock();
             user->Commit();
             ExpectFree(1);
             a->UnLock();
             a->Lock();
             ExpectHeld(1);
             a->UnLock();
             ExpectFree(1);
         }},
        {"A locks, B locks and posts its row, both unlock, commit",
         [this, accounts, setBalance](TOraSession* user) {
             TOraQuery* a = accounts(user);
             TOraQuery* b = accounts(user);
             user->StartTransaction();
             GoTo(a, 1);
             GoTo(b, 2);
             a->Lock();
             b->Lock();
             setBalance(b, 222);
             a->UnLock();
             b->UnLock();
             user->Commit();
             EXPECT_EQ(OtherReads(2), 222);
             ExpectFree(1);
         }},
        {"A's pessimistic edit, B locks, A cancels, B unlocks",
         [this, accounts](TOraSession* user) {
             TOraQuery* a = accounts(user);
             TOraQuery* b = accounts(user);
             a->SetLockMode(lmPessimistic);
             GoTo(a, 1);
             GoTo(b, 2);
             a->Edit();
             b->Lock();
             a->Cancel();
             ExpectHeld(2);
             b->UnLock();
             ExpectFree(1);
             ExpectFree(2);
         }},
        {"a transaction: A locks, B deletes a row, A unlocks, commit",
         [this, accounts](TOraSession* user) {
             TOraQuery* a = accounts(user);
             TOraQuery* b = accounts(user);
             user->StartTransaction();
             GoTo(a, 1);
             a->Lock();
             GoTo(b, 3);
             b->Delete();
             a->UnLock();
             user->Commit();
             EXPECT_EQ(OtherReads(3), -1);
         }},
        {"a transaction: lock, refresh the record, unlock",
         [this, accounts](TOraSession* user) {
             TOraQuery* a = accounts(user);
             user->StartTransaction();
             GoTo(a, 1);
             a->Lock();
             a->RefreshRecord();
             a->UnLock();
             ExpectFree(1);
             user->Rollback();
         }},
        // The cached-updates lock's transaction is the session's: another dataset's change
        // posted meanwhile is not taken back when the cached changes are given up.
        {"A's cached change under its lock, B posts a change, A cancels its updates",
         [this, accounts, setBalance](TOraSession* user) {
             TOraQuery* a = Query(u"SELECT ID, BALANCE FROM ACCOUNTS ORDER BY ID", user);
             a->SetCachedUpdates(true);
             a->SetLockMode(lmPessimistic);
             a->Open();
             TOraQuery* b = accounts(user);
             GoTo(a, 2);
             setBalance(a, 555);
             GoTo(b, 3);
             setBalance(b, 333);
             a->CancelUpdates();
             ExpectFree(2);
             EXPECT_EQ(OtherReads(2), 200);
             if (user->InTransaction()) user->Commit();
             EXPECT_EQ(OtherReads(3), 333);
         }},
        // A block that does not commit itself is the session's work: the lock's end leaves it.
        {"A locks, a block changes a row uncommitted, A unlocks",
         [this, accounts](TOraSession* user) {
             TOraQuery* a = accounts(user);
             GoTo(a, 1);
             a->Lock();
             TOraSQL* block = Command(user, u"begin UPDATE ACCOUNTS SET BALANCE = 444 WHERE ID = 4; end;");
             block->SetAutoCommit(false);
             block->Execute();
             a->UnLock();
             if (!user->Options()->DisconnectedMode()) {
                 ExpectHeld(4);
                 user->Commit();
             }
             EXPECT_EQ(OtherReads(4), 444);
         }},
        // Rows a query of the session locked as it read them stay locked.
        {"A locks, a query locks rows as it reads them, A unlocks",
         [this, accounts](TOraSession* user) {
             TOraQuery* a = accounts(user);
             GoTo(a, 1);
             a->Lock();
             TOraQuery* forUpdate = Query(u"SELECT ID, BALANCE FROM ACCOUNTS WHERE ID = 2 FOR UPDATE", user);
             forUpdate->Open();
             a->UnLock();
             if (!user->Options()->DisconnectedMode()) {
                 ExpectHeld(2);
                 user->Rollback();
             }
             ExpectFree(1);
             ExpectFree(2);
         }},
        // The detail's change goes into the transaction around both; the master's lock ends
        // without taking it back, also after the master moved and the detail read its rows
        // again.
        {"a transaction: the master locks, its detail posts a change, the master moves and unlocks",
         [this](TOraSession* user) {
             TOraQuery* master = Accounts(user);
             auto* source = new TDataSource(master);
             source->SetDataSet(master);
             TOraQuery* detail = Query(u"SELECT ID, BALANCE FROM ACCOUNTS WHERE ID = :ID + 5", user);
             detail->SetMasterSource(source);
             detail->Open();
             user->StartTransaction();
             GoTo(master, 1);
             master->Lock();
             ASSERT_EQ(detail->FieldByName(u"ID")->AsInteger(), 6);
             detail->Edit();
             detail->FieldByName(u"BALANCE")->SetAsInteger(666);
             detail->Post();
             master->Next();
             EXPECT_EQ(detail->FieldByName(u"ID")->AsInteger(), 7);
             master->UnLock();
             user->Commit();
             EXPECT_EQ(OtherReads(6), 666);
             ExpectFree(1);
         }},
        {"a cached change under its lock applied and committed",
         [this, setBalance](TOraSession* user) {
             TOraQuery* a = Query(u"SELECT ID, BALANCE FROM ACCOUNTS ORDER BY ID", user);
             a->SetCachedUpdates(true);
             a->SetLockMode(lmPessimistic);
             a->Open();
             GoTo(a, 2);
             setBalance(a, 555);
             ExpectHeld(2);
             a->ApplyUpdates();
             a->CommitUpdates();
             if (user->InTransaction()) user->Commit();
             ExpectFree(2);
             EXPECT_EQ(OtherReads(2), 555);
         }},
    });
}

// A cached change under a pessimistic lock holds its row until the change is applied or
// given up; closing or freeing the dataset gives it up, and the row, the transaction and
// (where the session gives its connection back) the connection with it.
TEST_F(OraCallEffectsTest, ACachedUpdatesLockEndsWithItsDataset) {
    const auto cachedChange = [this](TOraSession* user) {
        TOraQuery* q = Query(u"SELECT ID, BALANCE FROM ACCOUNTS ORDER BY ID", user);
        q->SetCachedUpdates(true);
        q->SetLockMode(lmPessimistic);
        q->Open();
        GoTo(q, 2);
        q->Edit();
        q->FieldByName(u"BALANCE")->SetAsInteger(555);
        q->Post();
        ExpectHeld(2);
        return q;
    };
    const auto afterEnd = [this](TOraSession* user) {
        ExpectFree(2);
        EXPECT_EQ(OtherReads(2), 200);
        if (user->Options()->DisconnectedMode()) EXPECT_FALSE(user->Connected());
    };
    RunRows({
        {"closed",
         [cachedChange, afterEnd](TOraSession* user) {
             cachedChange(user)->Close();
             afterEnd(user);
         }},
        {"freed",
         [this, cachedChange, afterEnd](TOraSession* user) {
             cachedChange(user);
             queries.clear();
             afterEnd(user);
         }},
    });
}

// A record whose post the server refuses is still being edited: it gives back the connect it
// holds once, as it leaves the edit (cancelled, or posted again), and never one that another
// use of the session holds. A session in disconnected mode that gave one back twice would log
// off under the fetch of the rows still to come, and the dataset would end its walk there
// without a word.
TEST_F(OraCallEffectsTest, ARefusedPostGivesItsConnectBackOnceAsTheRecordLeavesTheEdit) {
    engine->CreateSequence("SCOTT", "ACCOUNTS_SEQ", 100);
    auto dropSequence = Finally([] { engine->DropSequence("SCOTT", "ACCOUNTS_SEQ"); });
    // The record each case starts, whose post is refused: it takes another row's key.
    const auto pessimisticEdit = [](TOraQuery* q) {
        q->SetLockMode(lmPessimistic);
        q->Edit();
        q->FieldByName(u"ID")->SetAsInteger(2);
    };
    // A new record whose key the sequence gives as it starts.
    const auto sequencedInsert = [](TOraQuery* q) {
        q->SetKeyFields(u"ID");
        q->SetKeySequence(u"ACCOUNTS_SEQ");
        q->SetSequenceMode(smInsert);
        q->Insert();
        q->FieldByName(u"ID")->SetAsInteger(2);
        q->FieldByName(u"BALANCE")->SetAsInteger(1);
    };
    // How the record leaves the edit.
    const auto cancel = [](TOraQuery* q) { q->Cancel(); };
    const auto correctAndPost = [](TOraQuery* q) {
        q->FieldByName(u"ID")->SetAsInteger(q->State() == dsInsert ? 50 : 1);
        q->Post();
    };
    struct Case {
        const char* name;
        std::function<void(TOraQuery*)> begin;
        std::function<void(TOraQuery*)> leave;
        bool otherHoldsTheFetch;  // a second dataset of the session has rows still to fetch
    };
    const std::vector<Case> cases{
        {"pessimistic edit, cancelled", pessimisticEdit, cancel, false},
        {"pessimistic edit, corrected and posted", pessimisticEdit, correctAndPost, false},
        {"pessimistic edit, cancelled, another dataset fetching", pessimisticEdit, cancel, true},
        {"record of the sequence, cancelled", sequencedInsert, cancel, false},
        {"record of the sequence, corrected and posted", sequencedInsert, correctAndPost, false},
        {"record of the sequence, cancelled, another dataset fetching", sequencedInsert, cancel, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FillAccounts();
        TOraSession* user = UserSession(Mode::Disconnected);
        TOraQuery* fetching = Query(u"SELECT ID, BALANCE FROM ACCOUNTS ORDER BY ID", user);
        fetching->SetFetchRows(3);
        TOraQuery* q = c.otherHoldsTheFetch ? Accounts(user) : fetching;
        fetching->Open();
        c.begin(q);
        try {
            q->Post();
            ADD_FAILURE() << "a second ID 2 was stored";
        } catch (const EOraError& e) {
            EXPECT_EQ(e.ErrorCode(), 1);
        }
        c.leave(q);
        EXPECT_EQ(q->State(), dsBrowse);
        std::vector<Integer> ids;
        try {
            for (fetching->First(); !fetching->Eof(); fetching->Next())
                ids.push_back(fetching->FieldByName(u"ID")->AsInteger());
        } catch (const Exception& e) {
            ADD_FAILURE() << "the walk ended in: " << StringToUtf8(e.Message());
        }
        // Every row of the table as it started, and the stored record (ID 1 renamed, or 50).
        EXPECT_GE(ids.size(), std::size_t(Rows)) << "the walk ended early";
        // Nothing is held any more: the session logs off.
        EXPECT_EQ(user->ConnectCount(), 0);
        EXPECT_FALSE(user->Connected());
        queries.clear();
        FreeSession(user);
    }
}

// The last reply of a lock answers its statement: a connection lost there is told, and the
// record is not taken for locked; in every mode.
TEST_F(OraCallEffectsTest, ALossAtTheLocksLastReplyIsTold) {
    for (const Mode m : {Mode::Connected, Mode::Disconnected, Mode::Pooled}) {
        SCOPED_TRACE(ModeName(m));
        // The replies of the lock, from the session connected with its rows fetched.
        int replies = 0;
        for (const bool lose : {false, true}) {
            FillAccounts();
            TOraSession* user = UserSession(m);
            TOraQuery* q = Accounts(user);
            GoTo(q, 2);
            // Held by the session from here, as the lock holds it.
            if (m != Mode::Connected) user->Connect();
            OraFaults faults;
            if (lose) faults.closeAtReply = replies;
            listener->SetFaults(faults);
            Integer code = 0;
            {
                TServerSafetyNet net(*listener);
                try {
                    q->Lock();
                } catch (const EOraError& e) {
                    code = e.ErrorCode();
                }
            }
            if (!lose) {
                replies = listener->Replies();
                ASSERT_GT(replies, 0);
                EXPECT_EQ(code, 0);
                q->UnLock();
            } else {
                EXPECT_TRUE(EOraError(code, u"").IsFatalError()) << "told done: " << code;
                EXPECT_FALSE(user->Connected());
            }
            listener->SetFaults({});
            queries.clear();
            FreeSession(user);
            TOraConnectionPoolManager::Clear();
        }
    }
}

// A pooled connection goes back with its work ended, committed, as a logoff ends it. A loss
// there ends the step with the loss, as one at a logoff does, and the pool does not keep the
// dead connection: the next connect logs on anew.
TEST_F(OraCallEffectsTest, ALossAsThePooledConnectionEndsItsWorkIsToldAndTheConnectionDropped) {
    int replies = 0;
    for (const bool lose : {false, true}) {
        SCOPED_TRACE(lose ? "lost at the last reply" : "no fault");
        FillAccounts();
        TOraSession* user = UserSession(Mode::Pooled);
        TOraSQL* command = Command(user, u"UPDATE ACCOUNTS SET BALANCE = 1 WHERE ID = 2");
        OraFaults faults;
        if (lose) faults.closeAtReply = replies;
        listener->SetFaults(faults);
        Integer code = 0;
        {
            TServerSafetyNet net(*listener);
            try {
                command->Execute();
            } catch (const EOraError& e) {
                code = e.ErrorCode();
            }
        }
        if (!lose) replies = listener->Replies();
        listener->SetFaults({});
        EXPECT_FALSE(user->Connected());
        if (!lose) {
            EXPECT_EQ(code, 0);
            EXPECT_EQ(OtherReads(2), 1);
        } else {
            EXPECT_TRUE(EOraError(code, u"").IsFatalError()) << "told done: " << code;
            // A commit whose answer was lost may have been made or not; either way nothing is
            // held once the server notices the client left.
            ASSERT_TRUE(listener->AwaitSessions(
                [](const std::vector<OraSessionRecord>& all) {
                    return std::count_if(all.begin(), all.end(), [](const OraSessionRecord& r) { return !r.ended; }) <=
                           1;
                },
                qv::test::HangLimit()));
            const Integer balance = OtherReads(2);
            EXPECT_TRUE(balance == 1 || balance == 200) << balance;
            ExpectFree(2);
            const std::size_t logons = Logons();
            user->Connect();
            EXPECT_EQ(Logons(), logons + 1) << "the pool kept the lost connection";
            user->Disconnect();
        }
        commands.clear();
        FreeSession(user);
        TOraConnectionPoolManager::Clear();
    }
}

}  // namespace
