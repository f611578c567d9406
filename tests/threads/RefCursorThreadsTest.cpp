// REF CURSORs of PL/SQL blocks opened, read and freed by several threads sharing one thread-safe
// connection: freeing a cursor the server still holds open closes it there, a call on the
// connection's wire like any other, so it takes its turn with the other threads' calls.
#include "tests/dataaccess/oracle/OraDirectSupport.h"
#include "tests/support/ThreadBlocked.h"
#include "tests/threads/ThreadsSupport.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace {

constexpr int CursorThreads = 4;
constexpr int CursorRounds = 40;

// Each round's block opens two cursors whose rows carry the round's own number; a second
// command reads the first row through the first one, the second one is left unread, and both
// commands are freed with the cursors still open on the server: the block's command frees the
// unread one with its parameter.
std::string ReadCursorRounds(TOCIConnection* Connection, int Thread) {
    for (int round = 0; round < CursorRounds; ++round) {
        const int mark = Thread * 1000 + round;
        TCommandPtr block(Connection->CreateCommand());
        const std::string select = "SELECT DEPTNO + " + std::to_string(mark) + " FROM DEPT ORDER BY DEPTNO";
        block->SetSQL(Utf8ToString("begin open :c for " + select + "; open :u for " + select + "; end;"));
        for (const char16_t* name : {u"c", u"u"}) {
            TOraParamDesc* param = block->FindParam(name);
            if (!param) return "no cursor parameter " + StringToUtf8(name);
            param->SetParamType(pdOutput);
            param->SetDataType(dcCursor);
        }
        block->Prepare();
        block->Execute(1);
        TOraCursor* cursor = block->FindParam(u"c")->GetAsCursor();
        if (!cursor) return "round " + std::to_string(round) + ": no cursor";
        TCommandPtr reader(Connection->CreateCommand());
        reader->SetCursor(cursor);
        Integer value = 0;
        sb2 indicator = 0;
        reader->DefineData(1, dcInt32, dcUnknown, 4, &value, &indicator);
        if (reader->InternalFetch(1) != 1) return "round " + std::to_string(round) + ": no row";
        if (value != 10 + mark)
            return "round " + std::to_string(round) + ": " + std::to_string(value) + " for " + std::to_string(10 + mark);
    }
    return std::string();
}

}  // namespace

class RefCursorThreadsTest : public OraDirectTest {};

TEST_F(RefCursorThreadsTest, CursorsFreedWhileOtherThreadsUseTheConnectionTakeTheirTurn) {
    StartListener();
    TOCIConnection* c = NewConnection();
    c->SetProp(prThreadSafety, true);
    c->Connect(String());
    const std::vector<std::string> reports =
        RunTogether(CursorThreads, [&](int thread) { return ReadCursorRounds(c, thread); });
    EXPECT_EQ(Failures(reports), "");
}

// A REF CURSOR taken up while the connection was not thread-safe, and let go by its last holder
// after thread safety was switched on, while another thread's call runs on the connection: the
// close it sends to the server is a call too, and waits for the running one, which the test
// then breaks. The running call ends with the cancel, the cursor is freed, and the session goes on.
TEST_F(RefCursorThreadsTest, ACursorTakenBeforeThreadSafetyWasSwitchedOnClosesInItsTurn) {
    StartListener();
    TOCIConnection* c = NewConnection();
    c->SetProp(prThreadSafety, false);
    c->Connect(String());
    TOraCursor* cursor = nullptr;
    {
        TCommandPtr block = NewCommand(c, u"begin open :c for SELECT DEPTNO FROM DEPT ORDER BY DEPTNO; end;");
        Param(block.get(), u"c", dcCursor, pdOutput);
        block->Execute(1);
        cursor = block->FindParam(u"c")->GetAsCursor();
        ASSERT_NE(cursor, nullptr);
        cursor->AddRef();
    }
    // The test is the cursor's last holder now; the server still holds it open.
    c->SetProp(prThreadSafety, true);

    std::atomic<Integer> sleeperCode = 0;
    std::thread sleeper([&] {
        try {
            TCommandPtr sleep = NewCommand(c, u"begin DBMS_LOCK.SLEEP(20); end;");
            sleep->Execute(1);
        } catch (const EOraError& e) {
            sleeperCode = e.ErrorCode();
        } catch (...) {
            sleeperCode = -1;
        }
    });
    const bool sleeping = AwaitServerSleeping();
    EXPECT_TRUE(sleeping);
    std::atomic<pid_t> freerId = 0;
    std::atomic<bool> freed = false;
    std::thread freer([&] {
        freerId = qv::test::ThisThreadId();
        cursor->Release();
        freed = true;
    });
    // Waiting for its turn (or, sent at once, for the server's answer), unless already done.
    EXPECT_TRUE(qv::test::AwaitCondition("the free to wait or end", [&] {
        const pid_t id = freerId;
        return freed || (id != 0 && (qv::test::BlockedIn(id, {SYS_futex}) || qv::test::BlockedOnSocket(id)));
    }));
    c->BreakExec();
    sleeper.join();
    freer.join();
    EXPECT_EQ(sleeperCode.load(), 1013) << "the sleeping call did not end with the break alone";
    EXPECT_TRUE(freed);
    EXPECT_EQ(QueryTexts(c, u"SELECT 1 FROM dual"), std::vector<String>{u"1"});
}
