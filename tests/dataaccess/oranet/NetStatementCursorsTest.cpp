// The cursors a direct session leaves open at the server while its statements are executed
// again and again: freed statements, and REF CURSOR handles that take a new cursor, must not
// pile cursors up to the server's limit of open cursors, whichever calls the session makes
// next. The stand-in's limit is set low, so that a leak of one cursor a round meets it many
// times over, and the stand-in tells how many cursors the session holds.
#include "StatementSupport.h"

#include "dataaccess/oranet/TNSConnection.h"
#include "tests/support/AwaitCondition.h"

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int Rounds = 1000;
constexpr int ServerCursorLimit = 40;

class StatementCursorsTest : public StatementTest {
protected:
    static void SetUpTestSuite() {
        StatementTest::SetUpTestSuite();
        engine->CreateTable("SCOTT", TableDef{"CURSOR_LOBS", {{"ID", OraType::Number, 6, 0}, {"C", OraType::Clob}}});
        OraTableWriter w(*engine, "SCOTT", "CURSOR_LOBS");
        w.Append({OraValue::Integer(1), OraValue::Lob(OraType::Clob, "twelve bytes")});
    }
    void OpenWithLimit(TDirectSession& s) {
        OraServerOptions options;
        options.maxOpenCursors = ServerCursorLimit;
        Open(s, options);
    }
    OraSessionRecord Record() const { return listener->Sessions().back(); }
    // Failures reported so far: a case's rounds stop at its first.
    static int Failures() {
        return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
    }
};

// A block that opens a REF CURSOR of three rows into :C.
const char* const RefCursorBlock = "begin open :C for select N from NUMS where N <= 3 order by N; end;";

// Fetches the three rows of a statement (1, 2 and 3 unless said otherwise) and checks them.
void FetchThreeRows(TDirectStmt& cursor, TDirectSession& s, int round, Integer sum = 6) {
    Integer numbers[5] = {};
    cursor.Define(1, numbers, 4, 3);
    ASSERT_EQ(cursor.Fetch(5), 100) << round << " " << StringToAnsi(s.Message());
    EXPECT_EQ(cursor.Attr(9), 3u) << round;
    EXPECT_EQ(numbers[0] + numbers[1] + numbers[2], sum) << round;
}

TEST_F(StatementCursorsTest, StatementsExecutedAgainStayWithinTheServersCursorLimit) {
    struct Case {
        const char* what;
        // Statements a round uses, those kept from round to round included.
        int inUse;
        std::function<void(TDirectSession&, std::vector<std::unique_ptr<TDirectStmt>>&)> prepare;
        std::function<void(TDirectSession&, std::vector<std::unique_ptr<TDirectStmt>>&, int)> round;
    };
    const Case cases[] = {
        {"a block prepared once, a new REF CURSOR handle each round", 2,
         [](TDirectSession& s, auto& kept) {
             kept.push_back(std::make_unique<TDirectStmt>(s));
             ASSERT_EQ(kept[0]->Prepare(RefCursorBlock), 0);
         },
         [](TDirectSession& s, auto& kept, int round) {
             TDirectStmt cursor(s);
             void* handle = cursor.Handle;
             ASSERT_EQ(kept[0]->BindName("C", &handle, sizeof handle, 116), 0);
             ASSERT_EQ(kept[0]->Execute(1), 0) << round << " " << StringToAnsi(s.Message());
             FetchThreeRows(cursor, s, round);
         }},
        {"a block prepared once, one REF CURSOR handle bound again", 2,
         [](TDirectSession& s, auto& kept) {
             kept.push_back(std::make_unique<TDirectStmt>(s));
             kept.push_back(std::make_unique<TDirectStmt>(s));
             ASSERT_EQ(kept[0]->Prepare(RefCursorBlock), 0);
         },
         [](TDirectSession& s, auto& kept, int round) {
             void* handle = kept[1]->Handle;
             ASSERT_EQ(kept[0]->BindName("C", &handle, sizeof handle, 116), 0);
             ASSERT_EQ(kept[0]->Execute(1), 0) << round << " " << StringToAnsi(s.Message());
             FetchThreeRows(*kept[1], s, round);
         }},
        {"a new block each round, one REF CURSOR handle bound again", 2,
         [](TDirectSession& s, auto& kept) { kept.push_back(std::make_unique<TDirectStmt>(s)); },
         [](TDirectSession& s, auto& kept, int round) {
             TDirectStmt block(s);
             ASSERT_EQ(block.Prepare(RefCursorBlock), 0);
             void* handle = kept[0]->Handle;
             ASSERT_EQ(block.BindName("C", &handle, sizeof handle, 116), 0);
             ASSERT_EQ(block.Execute(1), 0) << round << " " << StringToAnsi(s.Message());
             FetchThreeRows(*kept[0], s, round);
         }},
        {"a query prepared once, executed and fetched again", 1,
         [](TDirectSession& s, auto& kept) {
             kept.push_back(std::make_unique<TDirectStmt>(s));
             ASSERT_EQ(kept[0]->Prepare("SELECT N FROM NUMS WHERE N <= 3 ORDER BY N"), 0);
         },
         [](TDirectSession& s, auto& kept, int round) {
             ASSERT_EQ(kept[0]->Execute(0), 0) << round << " " << StringToAnsi(s.Message());
             FetchThreeRows(*kept[0], s, round);
         }},
        {"a new query each round, freed after its fetch", 1, [](TDirectSession&, auto&) {},
         [](TDirectSession& s, auto&, int round) {
             TDirectStmt query(s);
             ASSERT_EQ(query.Prepare("SELECT N FROM NUMS WHERE N <= 3 ORDER BY N"), 0);
             ASSERT_EQ(query.Execute(0), 0) << round << " " << StringToAnsi(s.Message());
             FetchThreeRows(query, s, round);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        listener.reset();
        TDirectSession s;
        OpenWithLimit(s);
        {
            std::vector<std::unique_ptr<TDirectStmt>> kept;
            c.prepare(s, kept);
            const int failures = Failures();
            for (int round = 0; round < Rounds && Failures() == failures; ++round)
                c.round(s, kept, round);
            // A call that opens no cursor closes what the last round left owed.
            ASSERT_EQ(OCITransCommit(s.Context, s.Error, 0), 0) << StringToAnsi(s.Message());
            const OraSessionRecord record = Record();
            // One cursor for each statement still held, none for those freed.
            EXPECT_EQ(record.openCursors, int(kept.size()));
            // At most the cursor a handle gave up in the call before, closed ahead of the next.
            EXPECT_LE(record.mostOpenCursors, c.inUse + 1);
        }
        EXPECT_EQ(s.End(), 0) << StringToAnsi(s.Message());
    }
}

// A statement freed while its cursor is open makes no call then; whatever call the session
// makes next, the close goes ahead of it, and the server holds the cursors of the statements
// still held, and no other.
TEST_F(StatementCursorsTest, AFreedStatementsCloseGoesAheadOfTheNextCallOfAnyKind) {
    struct Case {
        const char* what;
        std::function<sword(TDirectSession&, TDirectStmt& kept, void* lob)> call;
    };
    const Case cases[] = {
        {"commit", [](TDirectSession& s, TDirectStmt&, void*) { return OCITransCommit(s.Context, s.Error, 0); }},
        {"rollback", [](TDirectSession& s, TDirectStmt&, void*) { return OCITransRollback(s.Context, s.Error, 0); }},
        {"a LOB's length",
         [](TDirectSession& s, TDirectStmt&, void* lob) {
             ub4 length = 0;
             const sword status = OCILobGetLength(s.Context, s.Error, lob, &length);
             EXPECT_EQ(length, 12u);
             return status;
         }},
        {"a prepared query executed again", [](TDirectSession&, TDirectStmt& kept, void*) { return kept.Execute(0); }},
        {"a fetch", [](TDirectSession&, TDirectStmt& kept, void*) { return kept.Fetch(1); }},
        {"a describe", [](TDirectSession&, TDirectStmt& kept, void*) { return kept.Execute(0, 0x10); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        listener.reset();
        TDirectSession s;
        OpenWithLimit(s);
        void* lob = nullptr;
        ASSERT_EQ(OCIDescriptorAlloc(GlobalOCIEnv, &lob, 50, 0, nullptr), 0);
        {
            TDirectStmt select(s);
            ASSERT_EQ(select.Prepare("SELECT C FROM CURSOR_LOBS WHERE ID = 1"), 0);
            ASSERT_EQ(select.Execute(0), 0) << StringToAnsi(s.Message());
            void* handle = lob;
            select.Define(1, &handle, sizeof handle, 112);
            ASSERT_EQ(select.Fetch(1), 100) << StringToAnsi(s.Message());
        }
        {
            TDirectStmt kept(s);
            ASSERT_EQ(kept.Prepare("SELECT N FROM NUMS ORDER BY N"), 0);
            ASSERT_EQ(kept.Execute(0), 0) << StringToAnsi(s.Message());
            Integer number = 0;
            kept.Define(1, &number, 4, 3);
            {
                TDirectStmt freed(s);
                ASSERT_EQ(freed.Prepare("SELECT N FROM NUMS WHERE N = 1"), 0);
                ASSERT_EQ(freed.Execute(0), 0) << StringToAnsi(s.Message());
                ASSERT_EQ(Record().openCursors, 2);
            }
            EXPECT_EQ(Record().openCursors, 2) << "the free made a call";
            EXPECT_EQ(c.call(s, kept, lob), 0) << StringToAnsi(s.Message());
            EXPECT_EQ(Record().openCursors, 1);
        }
        EXPECT_EQ(OCIDescriptorFree(lob, 50), 0);
        EXPECT_EQ(s.End(), 0) << StringToAnsi(s.Message());
    }
}

// A stop from another thread that meets the close a freed statement owed, sent ahead of the
// user's call, stops that call: it is told cancelled and never runs, and the session goes on.
TEST_F(StatementCursorsTest, AStopThatMeetsTheOwedCloseStopsTheCallBehindIt) {
    TDirectSession s;
    OpenWithLimit(s);
    TDirectStmt insert(s);
    ASSERT_EQ(insert.Prepare("INSERT INTO NUMS (N, TXT) VALUES (20001, 'stopped')"), 0);
    {
        TDirectStmt freed(s);
        ASSERT_EQ(freed.Prepare("SELECT N FROM NUMS WHERE N = 1"), 0);
        ASSERT_EQ(freed.Execute(0), 0) << StringToAnsi(s.Message());
    }
    auto serverBreaks = [&] { return Record().breaks; };
    const int breaksBefore = serverBreaks();
    void* breakError = nullptr;
    OCIHandleAlloc(GlobalOCIEnv, &breakError, 2, 0, nullptr);
    std::thread breaker;
    OraFaults hold;
    hold.stallAtReply = 1;  // the owed close's reply
    listener->SetFaults(hold);
    int requests = 0;
    SetTNSBeforeRequestOutForTest([&](TTNSConnection& connection) {
        if (++requests != 1)
            return;
        breaker = std::thread([&] { EXPECT_EQ(OCIBreak(s.Context, breakError), 0); });
        EXPECT_TRUE(qv::test::AwaitCondition("the break to reach the server or wait for the request", [&] {
            return connection.BreakAwaitsRequest() || serverBreaks() > breaksBefore;
        }));
    });
    const sword executed = insert.Execute(1);
    const sb4 code = s.Code();
    SetTNSBeforeRequestOutForTest(nullptr);
    ASSERT_TRUE(breaker.joinable()) << "the call sent no request";
    breaker.join();
    listener->SetFaults({});
    OCIHandleFree(breakError, 2);
    EXPECT_EQ(executed, -1);
    EXPECT_EQ(code, 1013) << StringToAnsi(s.Message());

    TDirectStmt count(s);
    Integer inserted = -1;
    ASSERT_EQ(count.Prepare("SELECT COUNT(*) FROM NUMS WHERE N = 20001"), 0);
    count.Define(1, &inserted, 4, 3);
    ASSERT_EQ(count.Execute(0), 0) << StringToAnsi(s.Message());
    const sword fetched = count.Fetch(1);
    EXPECT_TRUE(fetched == 0 || fetched == 100) << fetched << " " << StringToAnsi(s.Message());
    EXPECT_EQ(inserted, 0) << "the stopped call ran";
    EXPECT_EQ(OCITransRollback(s.Context, s.Error, 0), 0) << StringToAnsi(s.Message());
    EXPECT_EQ(s.End(), 0) << StringToAnsi(s.Message());
}

// The session's end takes the cursors it holds with it: a logoff waits on its own call only, so
// no close a freed statement owes goes ahead of it.
TEST_F(StatementCursorsTest, ALogoffSendsNoCloseAheadOfIt) {
    TDirectSession s;
    OpenWithLimit(s);
    {
        TDirectStmt freed(s);
        ASSERT_EQ(freed.Prepare("SELECT N FROM NUMS WHERE N = 1"), 0);
        ASSERT_EQ(freed.Execute(0), 0) << StringToAnsi(s.Message());
    }
    listener->SetFaults({});
    EXPECT_EQ(s.End(), 0) << StringToAnsi(s.Message());
    EXPECT_EQ(listener->Replies(), 1) << "a call went ahead of the logoff";
    EXPECT_EQ(Record().openCursors, 0);
}

// A cursor number names a cursor of one server session, and a new session hands the same
// numbers out again. A handle that outlived its session (the connection lost, the same handles
// logged on again) never uses the number it kept, nor owes its close: in the new session it
// is another statement's cursor (the victim's), whose rows must stay its own.
TEST_F(StatementCursorsTest, ACursorOfASessionLostIsNeverUsedInTheNext) {
    using THeld = std::unique_ptr<TDirectStmt>;
    struct Case {
        const char* what;
        // Gives held a cursor of the first session; a case that frees it there tells its
        // number, whose close is still owed when the connection goes.
        std::function<void(TDirectSession&, THeld& held, Integer& freedCursor)> before;
        std::function<void(TDirectSession&, THeld& held)> after;
    };
    auto bindIntoBlock = [](TDirectSession& s, THeld& held) {
        TDirectStmt block(s);
        ASSERT_EQ(block.Prepare(RefCursorBlock), 0);
        void* handle = held->Handle;
        ASSERT_EQ(block.BindName("C", &handle, sizeof handle, 116), 0);
        ASSERT_EQ(block.Execute(1), 0) << StringToAnsi(s.Message());
    };
    const Case cases[] = {
        {"a REF CURSOR handle bound again", [&](TDirectSession& s, THeld& held, Integer&) { bindIntoBlock(s, held); },
         [&](TDirectSession& s, THeld& held) {
             bindIntoBlock(s, held);
             FetchThreeRows(*held, s, 0);
         }},
        {"a prepared query executed again",
         [](TDirectSession& s, THeld& held, Integer&) {
             ASSERT_EQ(held->Prepare("SELECT N FROM NUMS WHERE N <= 3 ORDER BY N"), 0);
             ASSERT_EQ(held->Execute(0), 0) << StringToAnsi(s.Message());
         },
         [](TDirectSession& s, THeld& held) {
             ASSERT_EQ(held->Execute(0), 0) << StringToAnsi(s.Message());
             FetchThreeRows(*held, s, 0);
         }},
        {"a query freed",
         [](TDirectSession& s, THeld& held, Integer&) {
             ASSERT_EQ(held->Prepare("SELECT N FROM NUMS WHERE N <= 3 ORDER BY N"), 0);
             ASSERT_EQ(held->Execute(0), 0) << StringToAnsi(s.Message());
         },
         [](TDirectSession&, THeld& held) { held.reset(); }},
        {"a query freed before the loss",
         [](TDirectSession& s, THeld& held, Integer& freedCursor) {
             ASSERT_EQ(held->Prepare("SELECT N FROM NUMS WHERE N <= 3 ORDER BY N"), 0);
             ASSERT_EQ(held->Execute(0), 0) << StringToAnsi(s.Message());
             freedCursor = held->Object().Cursor();
             held.reset();
         },
         [](TDirectSession&, THeld&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        listener.reset();
        TDirectSession s;
        OpenWithLimit(s);
        THeld held = std::make_unique<TDirectStmt>(s);
        Integer stale = 0;
        ASSERT_NO_FATAL_FAILURE(c.before(s, held, stale));
        if (held)
            stale = held->Object().Cursor();
        ASSERT_NE(stale, 0);
        OraFaults lost;
        lost.closeAtReply = 1;
        listener->SetFaults(lost);
        // The connection goes at the commit's first reply, or at the owed close's ahead of it.
        EXPECT_EQ(OCITransCommit(s.Context, s.Error, 0), -1);
        const String loss = s.Message();
        EXPECT_TRUE(loss.find(u"ORA-03113") == 0 || loss.find(u"ORA-12571") == 0) << StringToAnsi(loss);
        listener->SetFaults({});
        s.End();
        ASSERT_EQ(s.Begin(Here(), "scott", "tiger"), 0) << StringToAnsi(s.Message());
        // The new session's statements until one holds the number the handle kept.
        std::vector<THeld> opened;
        while (opened.empty() || opened.back()->Object().Cursor() < stale) {
            opened.push_back(std::make_unique<TDirectStmt>(s));
            ASSERT_EQ(opened.back()->Prepare("SELECT N FROM NUMS WHERE N BETWEEN 11 AND 13 ORDER BY N"), 0);
            ASSERT_EQ(opened.back()->Execute(0), 0) << StringToAnsi(s.Message());
        }
        TDirectStmt& victim = *opened.back();
        ASSERT_EQ(victim.Object().Cursor(), stale);
        ASSERT_NO_FATAL_FAILURE(c.after(s, held));
        FetchThreeRows(victim, s, 0, 36);
        held.reset();
        opened.clear();
        EXPECT_EQ(s.End(), 0) << StringToAnsi(s.Message());
    }
}

// A statement executed on another session's service context takes a cursor of that session:
// the number it held names another statement's cursor there (the victim's), and the cursor it
// held in the first session is closed there, ahead of that session's next call.
TEST_F(StatementCursorsTest, AStatementMovedToAnotherSessionTakesACursorOfItsOwnThere) {
    TDirectSession first;
    OpenWithLimit(first);
    TDirectSession second;
    ASSERT_EQ(second.Begin(Here(), "scott", "tiger"), 0) << StringToAnsi(second.Message());
    const std::vector<OraSessionRecord> atStart = listener->Sessions();
    ASSERT_EQ(atStart.size(), 2u);
    TDirectStmt moved(first);
    ASSERT_EQ(moved.Prepare("SELECT N FROM NUMS WHERE N <= 3 ORDER BY N"), 0);
    ASSERT_EQ(moved.Execute(0), 0) << StringToAnsi(first.Message());
    const Integer held = moved.Object().Cursor();
    std::vector<std::unique_ptr<TDirectStmt>> opened;
    while (opened.empty() || opened.back()->Object().Cursor() < held) {
        opened.push_back(std::make_unique<TDirectStmt>(second));
        ASSERT_EQ(opened.back()->Prepare("SELECT N FROM NUMS WHERE N BETWEEN 11 AND 13 ORDER BY N"), 0);
        ASSERT_EQ(opened.back()->Execute(0), 0) << StringToAnsi(second.Message());
    }
    TDirectStmt& victim = *opened.back();
    ASSERT_EQ(victim.Object().Cursor(), held);
    ASSERT_EQ(OCIStmtExecute(second.Context, moved.Handle, second.Error, 0, 0, nullptr, nullptr, 0), 0)
        << StringToAnsi(second.Message());
    FetchThreeRows(moved, second, 0);
    FetchThreeRows(victim, second, 0, 36);
    ASSERT_EQ(OCITransCommit(first.Context, first.Error, 0), 0) << StringToAnsi(first.Message());
    EXPECT_EQ(listener->Sessions()[0].openCursors, 0) << "the first session keeps the moved statement's cursor";
    opened.clear();
    EXPECT_EQ(second.End(), 0) << StringToAnsi(second.Message());
    EXPECT_EQ(first.End(), 0) << StringToAnsi(first.Message());
}

}  // namespace
