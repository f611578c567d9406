// Direct statements when the server misbehaves or goes away: replies rewritten through the
// stand-in's hook (a row beyond those asked, an I/O vector of the wrong count, cursor bytes
// of another form, describe names blocks too long, missing or naming more columns than
// there are), a reply refused half-read, a break during a slow fetch, and the connection lost
// in the middle of a fetch.
#include "StatementSupport.h"

#include "dataaccess/oranet/TNSConnection.h"
#include "tests/support/AwaitCondition.h"
#include "tests/support/ServerSafetyNet.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace {

void WriteRowHeader(OraTtcWriter& w, int columns, int rows) {
    w.UB1(6);
    w.UB1(0);
    w.UB2(columns);
    w.UB2(0);
    w.UB2(rows);
    w.UB2(0);
}

using StatementFaultTest = StatementTest;

TEST_F(StatementFaultTest, RewrittenRepliesAreRefusedWithoutOverrun) {
    StartListener();
    struct Case {
        const char* what;
        const char* sql;
        std::function<void(OraTtcWriter&)> reply;
        const char16_t* text;
    };
    auto row = [](OraTtcWriter& w, std::vector<Byte> value) {
        w.UB1(7);
        w.Value(value);
        w.UB2(0);
    };
    const Case cases[] = {
        {"a row beyond those asked", "SELECT EMPNO FROM EMP",
         [&](OraTtcWriter& w) {
             WriteRowHeader(w, 1, 1);
             row(w, {0xC2, 0x4A, 0x46});
             row(w, {0xC2, 0x4A, 0x47});
             WriteStatus(w, 0, 2, 3);
         },
         u"ORA-12571: connection lost after NET: Unknown error 1"},
        {"cursor bytes of another form", "SELECT EMPNO FROM EMP",
         [&](OraTtcWriter& w) {
             WriteRowHeader(w, 1, 1);
             row(w, {3, 1, 2, 3});
             WriteStatus(w, 1403, 1, 3, "ORA-01403: no data found");
         },
         u"NET: Net error: maximum open cursors exceeded"},
    };
    for (const Case& c : cases) {
        TDirectSession s;
        Open(s);
        TDirectStmt st(s);
        ASSERT_EQ(st.Prepare(c.sql), 0);
        ASSERT_EQ(st.Execute(), 0);
        // Exactly one row of room, on the heap: a second row would land outside it.
        auto number = std::make_unique<Integer[]>(1);
        auto cursorHandle = std::make_unique<void*[]>(1);
        TDirectStmt refCursor(s);
        cursorHandle[0] = refCursor.Handle;
        const bool cursor = std::string(c.what).find("cursor") != std::string::npos;
        if (cursor)
            st.Define(1, cursorHandle.get(), sizeof(void*), 116);
        else
            st.Define(1, number.get(), 4, 3);
        OraTtcWriter w;
        c.reply(w);
        ReplaceNextReply(w.Bytes());
        EXPECT_EQ(st.Fetch(1), -1) << c.what;
        EXPECT_EQ(s.Message(), c.text) << c.what;
        // The row count claims no more than the rows stored.
        EXPECT_LE(st.Attr(9), 1u) << c.what;
        listener->SetFaults({});
    }
}

// The row count a fetch's status claims: the caller computes the rows of the block from it,
// so it never exceeds the rows stored (a sound server counts the rows it dropped after a break
// too) and a count below nothing is refused.
TEST_F(StatementFaultTest, FetchRowCountsBeyondTheRowsStored) {
    StartListener();
    struct Case {
        const char* what;
        int rowCount;
        sword status;
        const char16_t* text;
    };
    const Case cases[] = {
        {"the largest count", 0x7FFFFFFF, 0, u""},
        {"a negative count", -1, -1,
         u"ORA-12571: connection lost after ORA-03106: fatal two-task communication protocol error"},
    };
    for (const Case& c : cases) {
        TDirectSession s;
        Open(s);
        TDirectStmt st(s);
        ASSERT_EQ(st.Prepare("SELECT EMPNO FROM EMP"), 0);
        ASSERT_EQ(st.Execute(), 0);
        Integer numbers[2] = {};
        st.Define(1, numbers, 4, 3);
        OraTtcWriter w;
        WriteRowHeader(w, 1, 1);
        w.UB1(7);
        w.Value(std::vector<Byte>{0xC2, 0x4A, 0x46});
        w.UB2(0);
        WriteStatus(w, 0, c.rowCount, 3);
        ReplaceNextReply(w.Bytes());
        EXPECT_EQ(st.Fetch(2), c.status) << c.what;
        if (c.status != 0)
            EXPECT_EQ(s.Message(), c.text) << c.what;
        EXPECT_LE(st.Attr(9), 1u) << c.what;
        listener->SetFaults({});
    }
}

TEST_F(StatementFaultTest, ReturnedValuesThatDoNotFitTheBinds) {
    StartListener();
    // vectors: the direction-byte count of each I/O vector the reply carries, one row of
    // returned values after each.
    struct Case {
        const char* what;
        std::vector<int> vectors;
    };
    const Case cases[] = {{"an I/O vector of the wrong count", {3}},
                          {"returned values for a second iteration of one", {2, 2}}};
    for (const Case& c : cases) {
        TDirectSession s;
        Open(s);
        TDirectStmt st(s);
        ASSERT_EQ(st.Prepare("begin :A := :B; end;"), 0);
        // Exactly one iteration of room, on the heap.
        auto a = std::make_unique<Integer[]>(1);
        auto b = std::make_unique<Integer[]>(1);
        ASSERT_EQ(st.BindPos(1, a.get(), 4, 3), 0);
        ASSERT_EQ(st.BindPos(2, b.get(), 4, 3), 0);
        OraTtcWriter w;
        for (const int count : c.vectors) {
            w.UB1(11);
            w.UB1(0);
            w.UB2(count);
            w.UB2(0);
            w.UB2(0);
            w.UB2(0);
            for (int k = 0; k < count; ++k)
                w.UB1(0x10);
            w.UB1(7);
            for (int k = 0; k < count; ++k) {
                w.Value(std::vector<Byte>{0xC1, 0x02});
                w.UB2(0);
            }
        }
        WriteStatus(w, 0, 1, 47);
        ReplaceNextReply(w.Bytes());
        EXPECT_EQ(st.Execute(1), -1) << c.what;
        EXPECT_EQ(s.Message(), u"ORA-12571: connection lost after NET: Unknown error 1") << c.what;
        listener->SetFaults({});
    }
}

TEST_F(StatementFaultTest, DescribeNamesBlocksBelowEight) {
    OraServerOptions options;
    options.ttcVersion = 4;
    StartListener(options);
    struct Case {
        const char* what;
        int nameBlock;  // the length announced
        std::vector<Byte> names;
        const char16_t* text;
    };
    const Case cases[] = {
        {"961 bytes", 961, {}, u"ORA-12571: connection lost after NET: Unknown error 107"},
        {"empty with columns", 0, {}, u"ORA-12571: connection lost after NET: Unknown error 112"},
        {"more names than columns", 6, {'A', 0, 'B', 0, 'C', 0},
         u"ORA-12571: connection lost after NET: Unknown error 1"},
    };
    for (const Case& c : cases) {
        TDirectSession s;
        Open(s);
        TDirectStmt st(s);
        ASSERT_EQ(st.Prepare("SELECT EMPNO FROM EMP"), 0);
        ASSERT_EQ(st.Execute(), 0);  // opens and parses the cursor
        OraTtcWriter w;
        w.UB1(8);
        w.UB2(1);
        w.UB2(1);
        w.UB1(2);
        w.UB1(0);
        w.UB1(4);
        w.UB2(0);
        w.UB4(22);
        w.UB4(0);
        w.UB4(0);
        w.UB1(1);
        w.UB1(5);
        w.UB2(c.nameBlock);
        if (!c.names.empty())
            w.Value(c.names);
        WriteStatus(w, 0, 0, 3);
        // The describe that follows the parse of a describe-only execute runs on the cursor.
        OraFaults faults;
        auto replies = std::make_shared<int>(0);
        std::vector<Byte> bytes = w.Bytes();
        OraListener* l = listener.get();
        std::function<void(std::vector<Byte>&)> rewrite;
        rewrite = [bytes, replies, l, &rewrite](std::vector<Byte>& payload) {
            if (++*replies == 2) {
                payload = bytes;
                return;
            }
            OraFaults again;
            again.rewriteReply = rewrite;
            l->SetFaults(again);
        };
        faults.rewriteReply = rewrite;
        listener->SetFaults(faults);
        EXPECT_EQ(st.Execute(0, 0x10), -1) << c.what;
        EXPECT_EQ(s.Message(), c.text) << c.what;
        EXPECT_LE(st.Attr(18), 1u) << c.what;
        listener->SetFaults({});
    }
}

// A reply the client refuses part-way leaves its rest on the wire, where the next call would
// take it for its own answer and fail on it, and so on for good. The refusal ends the
// connection instead, and is told as the lost connection it now is, with what ended it (the
// components close the session on it); the next call fails as a lost connection, and a new
// session works.
TEST_F(StatementFaultTest, ARefusedReplyEndsTheConnection) {
    StartListener();
    struct Case {
        const char* what;
        std::function<sword(TDirectSession&)> refused;
        sb4 code;
        const char16_t* text;
    };
    const Case cases[] = {
        // The server names the column after its expression, longer than any name.
        {"a column name beyond the longest",
         [](TDirectSession& s) {
             TDirectStmt st(s);
             EXPECT_EQ(st.Prepare("SELECT '" + std::string(128, 'x') + "' FROM DUAL"), 0);
             return st.Execute();
         },
         -12571, u"ORA-12571: connection lost after ORA-03106: fatal two-task communication protocol error"},
        {"a row beyond those asked, its status unread",
         [this](TDirectSession& s) {
             TDirectStmt st(s);
             EXPECT_EQ(st.Prepare("SELECT EMPNO FROM EMP"), 0);
             EXPECT_EQ(st.Execute(), 0);
             Integer number = 0;
             st.Define(1, &number, 4, 3);
             OraTtcWriter w;
             WriteRowHeader(w, 1, 1);
             for (Byte last : {0x46, 0x47}) {
                 w.UB1(7);
                 w.Value(std::vector<Byte>{0xC2, 0x4A, last});
                 w.UB2(0);
             }
             WriteStatus(w, 0, 2, 3);
             ReplaceNextReply(w.Bytes());
             return st.Fetch(1);
         },
         -12571, u"ORA-12571: connection lost after NET: Unknown error 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TDirectSession s;
        Open(s);
        EXPECT_EQ(c.refused(s), -1);
        EXPECT_EQ(s.Code(), c.code);
        EXPECT_EQ(s.Message(), c.text);
        listener->SetFaults({});
        EXPECT_EQ(OCITransCommit(s.Context, s.Error, 0), -1);
        EXPECT_EQ(s.Message(), u"ORA-12571");
        EXPECT_EQ(s.Code(), -12571);
        TDirectSession fresh;
        Open(fresh);
        EXPECT_EQ(OCITransCommit(fresh.Context, fresh.Error, 0), 0);
    }
}

// The server answers the break of a fetch with "no data", as for the end of the data. The
// client sent that break itself: the data did not end, and the fetch fails with the cancel, so
// that no caller takes the rows it brought for all there are. The session goes on.
TEST_F(StatementFaultTest, AFetchWeStopIsCancelledNotEnded) {
    TDirectSession s;
    Open(s);
    TDirectStmt st(s);
    ASSERT_EQ(st.Prepare("SELECT N FROM NUMS ORDER BY N"), 0);
    ASSERT_EQ(st.Execute(), 0);
    std::vector<Integer> numbers(10);
    st.Define(1, numbers.data(), 4, 3);
    ASSERT_EQ(st.Fetch(10), 0);
    EXPECT_EQ(st.Attr(9), 10u);
    // The reply waits a minute: a fetch that ends before was ended by the break.
    OraFaults slow;
    slow.replyDelayMs = 60000;
    listener->SetFaults(slow);
    void* breakError = nullptr;
    OCIHandleAlloc(GlobalOCIEnv, &breakError, 2, 0, nullptr);
    const int delayed = listener->DelayedReplies();
    std::thread breaker([&] {
        EXPECT_TRUE(qv::test::AwaitCondition("the fetch to be held in the server",
                                             [&] { return listener->DelayedReplies() > delayed; }));
        EXPECT_EQ(OCIBreak(s.Context, breakError), 0);
    });
    EXPECT_EQ(st.Fetch(5), -1);
    breaker.join();
    EXPECT_EQ(s.Code(), 1013);
    EXPECT_EQ(s.Message(), u"ORA-01013: user requested cancel of current operation");
    listener->SetFaults({});
    OCIHandleFree(breakError, 2);

    TDirectStmt next(s);
    ASSERT_EQ(next.Prepare("Begin Null; End;"), 0);
    EXPECT_EQ(next.Attr(24), 8u);
    EXPECT_EQ(next.Execute(), 0) << StringToAnsi(s.Message());
    EXPECT_EQ(next.Attr(10), 34u);
    EXPECT_EQ(s.End(), 0) << StringToAnsi(s.Message());
}

// Thread A's call sleeps in the server until this thread breaks it; A at once starts its next
// call, whose answer the server holds until the break has returned, so that it outlasts the
// break's wait (the connect time-out) whenever the break waits for it. A break waits for the
// call it stopped alone: the next call gets its answer, and the session, with the work it has
// not committed, goes on.
TEST_F(StatementFaultTest, ABreakFromAnotherThreadLeavesTheNextCallAlone) {
    StartListener();
    TDirectSession s;
    ASSERT_EQ(s.Begin(Here(), "scott", "tiger", 10000), 0) << StringToAnsi(s.Message());
    TDirectStmt insert(s);
    ASSERT_EQ(insert.Prepare("INSERT INTO EMP (EMPNO, ENAME) VALUES (9001, 'KEPT')"), 0);
    ASSERT_EQ(insert.Execute(1), 0) << StringToAnsi(s.Message());

    // Shared with the server's thread, which may still look at it once the test has ended.
    auto breakReturned = std::make_shared<std::atomic<bool>>(false);
    sword slept = 0, counted = 0, fetched = -1;
    sb4 sleptCode = 0;
    Integer count = 0;
    std::thread a([&] {
        TDirectStmt sleep(s);
        EXPECT_EQ(sleep.Prepare("begin DBMS_LOCK.SLEEP(600); end;"), 0);
        slept = sleep.Execute(1);
        sleptCode = s.Code();
        TDirectStmt next(s);
        EXPECT_EQ(next.Prepare("SELECT COUNT(*) FROM EMP WHERE EMPNO = 9001"), 0);
        next.Define(1, &count, 4, 3);
        counted = next.Execute(0);
        if (counted == 0)
            fetched = next.Fetch(1);
    });
    EXPECT_TRUE(qv::test::AwaitCondition("the server to sleep in the block", [&] {
        for (const OraSessionRecord& r : listener->Sessions())
            if (r.sleeps > 0)
                return true;
        return false;
    }));
    // The break's answer is no reply of a call: the next reply is the next call's.
    OraFaults hold;
    hold.rewriteReply = [breakReturned](std::vector<Byte>&) {
        EXPECT_TRUE(qv::test::AwaitCondition("the break to return", [&] { return breakReturned->load(); }));
    };
    listener->SetFaults(hold);
    void* breakError = nullptr;
    OCIHandleAlloc(GlobalOCIEnv, &breakError, 2, 0, nullptr);
    EXPECT_EQ(OCIBreak(s.Context, breakError), 0);
    *breakReturned = true;
    a.join();
    listener->SetFaults({});
    OCIHandleFree(breakError, 2);
    EXPECT_EQ(slept, -1);
    EXPECT_EQ(sleptCode, 1013);
    EXPECT_EQ(counted, 0) << StringToAnsi(s.Message());
    // The one row comes with the end of the data.
    EXPECT_TRUE(fetched == 0 || fetched == 100) << fetched << " " << StringToAnsi(s.Message());
    EXPECT_EQ(count, 1) << "the session's work it had not committed";
    EXPECT_EQ(OCITransRollback(s.Context, s.Error, 0), 0) << StringToAnsi(s.Message());
    EXPECT_EQ(s.End(), 0) << StringToAnsi(s.Message());
}

// A break from another thread that comes as a call starts, when the call counts as under way and
// its request has not yet gone out, stops that call: the server holds the call until the break
// reaches it, which it does only when its marker follows the request. A marker sent before the
// request would meet the server between calls, the call would run as sent and be held for
// ever, and the break would give the connection up after its wait: the session lost, with the
// work it had not committed. The call ends with the cancel, and the session goes on with its
// work.
TEST_F(StatementFaultTest, ABreakAsACallStartsStopsThatCall) {
    StartListener();
    struct Case {
        const char* what;
        std::function<sword(TDirectSession&)> call;
    } const cases[] = {
        {"a commit", [](TDirectSession& s) { return OCITransCommit(s.Context, s.Error, 0); }},
        {"an update",
         [](TDirectSession& s) {
             TDirectStmt update(s);
             EXPECT_EQ(update.Prepare("UPDATE EMP SET ENAME = 'CHANGED' WHERE EMPNO = 9011"), 0);
             return update.Execute(1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TDirectSession s;
        ASSERT_EQ(s.Begin(Here(), "scott", "tiger", 10000), 0) << StringToAnsi(s.Message());
        TDirectStmt insert(s);
        ASSERT_EQ(insert.Prepare("INSERT INTO EMP (EMPNO, ENAME) VALUES (9011, 'KEPT')"), 0);
        ASSERT_EQ(insert.Execute(1), 0) << StringToAnsi(s.Message());

        auto serverBreaks = [&] {
            int breaks = 0;
            for (const OraSessionRecord& r : listener->Sessions())
                breaks += r.breaks;
            return breaks;
        };
        const int breaksBefore = serverBreaks();
        void* breakError = nullptr;
        OCIHandleAlloc(GlobalOCIEnv, &breakError, 2, 0, nullptr);
        std::thread breaker;
        OraFaults hold;
        hold.stallAtReply = 1;
        listener->SetFaults(hold);
        // The break comes once the call counts as under way, just before its request goes out.
        SetTNSBeforeRequestOutForTest([&](TTNSConnection& connection) {
            breaker = std::thread([&] { EXPECT_EQ(OCIBreak(s.Context, breakError), 0); });
            EXPECT_TRUE(qv::test::AwaitCondition("the break to reach the server or wait for the request", [&] {
                return connection.BreakAwaitsRequest() || serverBreaks() > breaksBefore;
            }));
        });
        const sword called = c.call(s);
        const sb4 code = s.Code();
        const std::string message = StringToAnsi(s.Message());
        SetTNSBeforeRequestOutForTest(nullptr);
        ASSERT_TRUE(breaker.joinable()) << "the call sent no request";
        breaker.join();
        listener->SetFaults({});
        OCIHandleFree(breakError, 2);
        EXPECT_EQ(called, -1);
        EXPECT_EQ(code, 1013) << message;

        TDirectStmt count(s);
        Integer kept = 0;
        ASSERT_EQ(count.Prepare("SELECT COUNT(*) FROM EMP WHERE EMPNO = 9011 AND ENAME = 'KEPT'"), 0);
        count.Define(1, &kept, 4, 3);
        EXPECT_EQ(count.Execute(0), 0) << StringToAnsi(s.Message());
        const sword fetched = count.Fetch(1);
        EXPECT_TRUE(fetched == 0 || fetched == 100) << fetched << " " << StringToAnsi(s.Message());
        EXPECT_EQ(kept, 1) << "the session's work it had not committed";
        EXPECT_EQ(OCITransRollback(s.Context, s.Error, 0), 0) << StringToAnsi(s.Message());
        EXPECT_EQ(s.End(), 0) << StringToAnsi(s.Message());
    }
}

// A break from another thread while the connect negotiates stops the connect: whichever of the
// negotiation's replies it stops, the server answers it as the break of a call, and the connect
// fails with the user's cancel, neither as an unknown reply nor as a lost connection.
TEST_F(StatementFaultTest, ABreakDuringTheNegotiationStopsTheConnect) {
    StartListener();
    struct Case {
        const char* what;
        int request;  // the negotiation's request whose reply the break stops, counted from 1
    } const cases[] = {
        {"the protocol reply", 1},
        {"the data types reply", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TDirectSession s;
        void* breakError = nullptr;
        OCIHandleAlloc(GlobalOCIEnv, &breakError, 2, 0, nullptr);
        std::thread breaker;
        OraFaults hold;
        hold.stallAtReply = c.request;
        listener->SetFaults(hold);
        int requests = 0;
        std::function<void(TTNSConnection&)> beforeRequest = [&](TTNSConnection& connection) {
            if (++requests < c.request) {
                SetTNSBeforeRequestOutForTest(beforeRequest);
                return;
            }
            breaker = std::thread([&] { EXPECT_EQ(OCIBreak(s.Context, breakError), 0); });
            EXPECT_TRUE(qv::test::AwaitCondition("the break to wait for the request",
                                                 [&] { return connection.BreakAwaitsRequest(); }));
        };
        SetTNSBeforeRequestOutForTest(beforeRequest);
        const sword begun = s.Begin(Here(), "scott", "tiger", 10000);
        const sb4 code = s.Code();
        const std::string message = StringToAnsi(s.Message());
        SetTNSBeforeRequestOutForTest(nullptr);
        ASSERT_TRUE(breaker.joinable()) << "the negotiation sent too few requests";
        breaker.join();
        listener->SetFaults({});
        OCIHandleFree(breakError, 2);
        EXPECT_EQ(begun, -1) << message;
        EXPECT_EQ(code, 1013) << message;
    }
}

// A call that fails while it builds its request (a bind whose buffer fits no value of its type)
// sends none of it: the session's next call goes out alone and is served. Sent behind the
// failed call's bytes, it would be read as their rest and the server would wait for more.
TEST_F(StatementFaultTest, ACallThatFailsBuildingItsRequestSendsNoneOfIt) {
    StartListener();
    TDirectSession s;
    // The logoff gives up after the connect time-out, should the server wait for more bytes.
    ASSERT_EQ(s.Begin(Here(), "scott", "tiger", 10000), 0) << StringToAnsi(s.Message());
    TDirectStmt insert(s);
    ASSERT_EQ(insert.Prepare("INSERT INTO EMP (EMPNO) VALUES (:1)"), 0);
    Integer value = 9021;
    ASSERT_EQ(insert.BindPos(1, &value, 3, 3), 0) << StringToAnsi(s.Message());
    EXPECT_EQ(insert.Execute(1), -1);
    // The client's own text, prefixed once.
    EXPECT_EQ(StringToAnsi(s.Message()).rfind("NET: a buffer of 3 bytes does not fit data type 3", 0), 0u)
        << StringToAnsi(s.Message());
    EXPECT_EQ(s.End(), 0) << StringToAnsi(s.Message());
}

// Freeing a statement whose cursor is open makes no call: a statement freed while the server is
// silent (as a logoff or a destructor frees it) is gone at once. Its cursor is closed by the
// session's next statement before that one opens its own, so that the server keeps no more
// cursors than the statements in use: many statements, each freed in turn, stay below its
// limit of open cursors, and the session ends as it should.
TEST_F(StatementFaultTest, AFreedStatementsCursorIsClosedByTheNextStatement) {
    StartListener();
    TDirectSession s;
    ASSERT_EQ(s.Begin(Here(), "scott", "tiger", 10000), 0) << StringToAnsi(s.Message());
    {
        std::optional<TDirectStmt> freed(std::in_place, s);
        ASSERT_EQ(freed->Prepare("SELECT EMPNO FROM EMP"), 0);
        ASSERT_EQ(freed->Execute(0), 0) << StringToAnsi(s.Message());
        OraFaults silent;
        silent.silentAtReply = 1;
        listener->SetFaults(silent);
        {
            TServerSafetyNet net(*listener);
            freed.reset();
            ASSERT_FALSE(net.Expired()) << "the free waited for the silent server";
        }
        EXPECT_EQ(listener->Replies(), 0) << "the free made a call";
        listener->SetFaults({});
    }
    // Twice the server's limit of open cursors.
    for (int k = 0; k < 600; ++k) {
        TDirectStmt st(s);
        ASSERT_EQ(st.Prepare("SELECT EMPNO FROM EMP WHERE EMPNO = 7369"), 0);
        ASSERT_EQ(st.Execute(0), 0) << k << " " << StringToAnsi(s.Message());
    }
    EXPECT_EQ(s.End(), 0) << StringToAnsi(s.Message());
}

TEST_F(StatementFaultTest, ServerGoneMidFetch) {
    struct Case {
        bool reset;
        const char16_t* text;
    };
    const Case cases[] = {{true, u"ORA-03113"}, {false, u"ORA-12571"}};
    for (const Case& c : cases) {
        listener.reset();
        TDirectSession s;
        Open(s);
        OraFaults faults;
        faults.closeAfterRows = 150;
        faults.resetOnClose = c.reset;
        listener->SetFaults(faults);
        TDirectStmt st(s);
        ASSERT_EQ(st.Prepare("SELECT N, TXT FROM NUMS ORDER BY N"), 0);
        ASSERT_EQ(st.Execute(), 0);
        std::vector<Integer> numbers(100);
        st.Define(1, numbers.data(), 4, 3);
        sword status = 0;
        int fetches = 0;
        while (status == 0 && fetches < 10) {
            status = st.Fetch(100);
            ++fetches;
        }
        EXPECT_EQ(status, -1);
        EXPECT_EQ(fetches, 2);
        EXPECT_EQ(s.Message(), c.text);
        // The statement keeps failing, and never hangs.
        for (int k = 0; k < 2; ++k) {
            EXPECT_EQ(st.Fetch(100), -1);
            const String text = s.Message();
            EXPECT_TRUE(text == u"ORA-03113" || text == u"ORA-12571") << StringToAnsi(text);
        }
        EXPECT_EQ(st.Execute(), -1);
    }
}

}  // namespace
