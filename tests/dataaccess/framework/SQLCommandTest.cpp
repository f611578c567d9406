// The SQL command component and the connection's statements over a driver fixture: parameters,
// stored procedures with in, out and result parameters, the name-value forms, the retry after a
// lost session, and waiting for an execution.
#include "tests/dataaccess/framework/ComponentSuite.h"

#include "dataaccess/framework/REZevivo.h"
#include "dataaccess/framework/REZevivoCommand.h"
#include "dataaccess/framework/REZevivoConnectDialog.h"
#include "dataaccess/framework/REZevivoConnection.h"
#include "dataaccess/framework/REZevivoDataSet.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/Threads.h"
#include "platform/win/Messages.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

class SQLCommand : public TComponentSuite {
protected:
    void SetUp() override {
        TComponentSuite::SetUp();
        F->ExecRaw(u"CREATE TABLE T (ID INTEGER, NAME VARCHAR(20))");
        F->ExecRaw(u"INSERT INTO T VALUES (1, 'one'), (2, 'two')");
        F->ExecRaw(u"CREATE TABLE QV_PROCS (PROC_NAME VARCHAR(30), BODY VARCHAR(200))");
        F->ExecRaw(u"CREATE TABLE QV_PROC_PARAMS (PROC_NAME VARCHAR(30), POSITION INTEGER, PARAM_NAME VARCHAR(30), "
                   u"DIRECTION VARCHAR(10))");
        // ADD_MUL(A, B, OUT PRODUCT) RETURNS A + B
        F->ExecRaw(u"INSERT INTO QV_PROCS VALUES ('ADD_MUL', 'SELECT :A + :B AS RESULT, :A * :B AS PRODUCT')");
        F->ExecRaw(u"INSERT INTO QV_PROC_PARAMS VALUES ('ADD_MUL', 0, 'RESULT', 'RESULT'), ('ADD_MUL', 1, 'A', 'IN'), "
                   u"('ADD_MUL', 2, 'B', 'IN'), ('ADD_MUL', 3, 'PRODUCT', 'OUT')");
        Connection = NewConnection();
    }
    TCustomDASQL* NewCommand(const String& SQL) {
        auto* command = new TCustomDASQL(Owner.get());
        command->SetConnection(Connection);
        command->SQL()->SetText(SQL);
        return command;
    }

    TCustomDAConnection* Connection = nullptr;
};

TEST_P(SQLCommand, ExecutesWithParametersAndCountsRows) {
    TCustomDASQL* command = NewCommand(u"UPDATE T SET NAME = :NAME WHERE ID >= :LOW  \r\n\r\n");
    ASSERT_EQ(command->ParamCount(), 2);
    command->ParamByName(u"NAME")->SetAsString(u"x");
    command->ParamByName(u"LOW")->SetAsInteger(1);
    command->Execute();
    EXPECT_EQ(command->RowsAffected(), 2);
    EXPECT_EQ(F->QueryRaw(u"SELECT COUNT(*) FROM T WHERE NAME = 'x'").AsInteger(), 2);
    // The driver got the text without its trailing blanks and line breaks.
    EXPECT_EQ(command->ICommand()->UserSQL(), u"UPDATE T SET NAME = :NAME WHERE ID >= :LOW");
    // A parameter keeps its value through a change of text that still names it.
    command->SQL()->SetText(u"DELETE FROM T WHERE ID = :LOW");
    EXPECT_EQ(command->ParamByName(u"LOW")->AsInteger(), 1);
    command->Execute();
    EXPECT_EQ(command->RowsAffected(), 1);
    EXPECT_THROW(command->ParamByName(u"NAME"), EDatabaseError);
    // Without ParamCheck a text change leaves the parameters alone.
    command->SetParamCheck(false);
    command->SQL()->SetText(u"DELETE FROM T WHERE ID = :OTHER");
    EXPECT_NE(command->FindParam(u"LOW"), nullptr);
    EXPECT_EQ(command->FindParam(u"OTHER"), nullptr);
    // The last insert id of the session.
    command->SetParamCheck(true);
    command->SQL()->SetText(u"INSERT INTO T (ID, NAME) VALUES (9, 'nine')");
    command->Execute();
    EXPECT_EQ(command->LastInsertId(), F->QueryRaw(u"SELECT MAX(rowid) FROM T").AsInteger());
}

TEST_P(SQLCommand, ErrorsWithoutConnectionOrName) {
    auto* command = new TCustomDASQL(Owner.get());
    command->SQL()->SetText(u"SELECT 1");
    try {
        command->Execute();
        ADD_FAILURE() << "executed";
    } catch (EDatabaseError& E) {
        EXPECT_EQ(E.Message(), u"Connection is not defined");
    }
    command->SetConnection(Connection);
    try {
        command->CreateProcCall(u"");
        ADD_FAILURE() << "created";
    } catch (EDatabaseError& E) {
        EXPECT_EQ(E.Message(), u"StoredProcName must be defined");
    }
    EXPECT_EQ(Connection->ConnectCount(), 0);
}

TEST_P(SQLCommand, StoredProcedureWithInOutAndResultParameters) {
    TCustomDASQL* command = NewCommand(u"");
    command->CreateProcCall(u"ADD_MUL");
    EXPECT_EQ(command->SQL()->Text(), u"CALL ADD_MUL(:A, :B, :PRODUCT)\r\n");
    ASSERT_EQ(command->ParamCount(), 4);
    EXPECT_EQ(command->ParamByName(u"RESULT")->ParamType(), ptResult);
    EXPECT_EQ(command->ParamByName(u"PRODUCT")->ParamType(), ptOutput);
    command->ParamByName(u"A")->SetAsInteger(6);
    command->ParamByName(u"B")->SetAsInteger(7);
    command->Execute();
    EXPECT_EQ(command->ParamByName(u"RESULT")->AsInteger(), 13);
    EXPECT_EQ(command->ParamByName(u"PRODUCT")->AsInteger(), 42);
    EXPECT_EQ(command->StoredProcName(), u"ADD_MUL");

    // Through the connection: values in order, the result parameter skipped.
    EXPECT_EQ(Connection->ExecProc(u"ADD_MUL", {2, 5}).AsInteger(), 7);
    EXPECT_EQ(Connection->InternalCommand()->ParamByName(u"PRODUCT")->AsInteger(), 10);
    EXPECT_EQ(Connection->ExecProcEx(u"ADD_MUL", {String(u"B"), 3, String(u"A"), 4}).AsInteger(), 7);
    EXPECT_THROW(Connection->ExecProc(u"ADD_MUL", {1, 2, 3, 4}), EDatabaseError);
}

TEST_P(SQLCommand, ConnectionStatementsByPositionAndByName) {
    EXPECT_TRUE(VarIsNull(Connection->ExecSQL(u"UPDATE T SET NAME = :N WHERE ID = :I", {String(u"uno"), 1})));
    EXPECT_EQ(F->QueryRaw(u"SELECT NAME FROM T WHERE ID = 1").AsString(), u"uno");
    // More values than parameters.
    EXPECT_THROW(Connection->ExecSQL(u"UPDATE T SET NAME = :N", {String(u"a"), 2}), EListError);

    Connection->ExecSQLEx(u"UPDATE T SET NAME = :N WHERE ID = :I", {String(u"I"), 2, String(u"N"), String(u"dos")});
    EXPECT_EQ(F->QueryRaw(u"SELECT NAME FROM T WHERE ID = 2").AsString(), u"dos");
    struct TCase {
        const char* Name;
        std::vector<Variant> Params;
    };
    const TCase bad[] = {
        {"three elements", {String(u"I"), 2, String(u"N")}},
        {"a name that is not text", {1, 2}},
    };
    for (const TCase& c : bad) {
        try {
            Connection->ExecSQLEx(u"DELETE FROM T WHERE ID = :I", c.Params);
            ADD_FAILURE() << c.Name;
        } catch (EDatabaseError& E) {
            EXPECT_EQ(E.Message(), u"Invalid Params array. Valid format: <Name1>,<Value1>[,<Name2>,<Value2>[...]]")
                << c.Name;
        }
    }
    EXPECT_EQ(F->QueryRaw(u"SELECT COUNT(*) FROM T").AsInteger(), 2);
    // A single Null stands for no parameters.
    Connection->ExecSQLEx(u"DELETE FROM T WHERE ID = 1", {Null()});
    EXPECT_EQ(F->QueryRaw(u"SELECT COUNT(*) FROM T").AsInteger(), 1);
}

TEST_P(SQLCommand, LostSessionRepeatsOnlyAnExecute) {
    Connection->Options()->SetLocalFailover(true);
    Connection->SetOnConnectionLost([](TObject*, TComponent*, TConnLostCause, TRetryMode& Mode) {
        Mode = rmReconnectExecute;
    });
    TCustomDASQL* command = NewCommand(u"UPDATE T SET NAME = 'again' WHERE ID = 1");
    Connection->Connect();
    F->BreakSessions();
    command->Execute();
    EXPECT_EQ(F->QueryRaw(u"SELECT NAME FROM T WHERE ID = 1").AsString(), u"again");
    EXPECT_EQ(Connection->OperationsStack().Count(), 0);
}

TEST_P(SQLCommand, APreparedCommandWithdrawsTheReconnect) {
    Connection->Options()->SetLocalFailover(true);
    Integer lost = 0;
    Connection->SetOnConnectionLost([&lost](TObject*, TComponent*, TConnLostCause, TRetryMode& Mode) {
        ++lost;
        Mode = rmReconnectExecute;
    });
    TCustomDASQL* idle = NewCommand(u"SELECT 1");
    TCustomDASQL* worker = NewCommand(u"UPDATE T SET NAME = 'w' WHERE ID = 1");
    worker->Execute();
    EXPECT_FALSE(worker->Prepared()) << "prepared only for its run";
    idle->Prepare();
    F->BreakSessions();
    EXPECT_THROW(worker->Execute(), EDAError);
    EXPECT_EQ(lost, 0);
    // Without a prepared command the session comes back and the statement runs again.
    idle->UnPrepare();
    Connection->Connect();
    F->BreakSessions();
    worker->Execute();
    EXPECT_EQ(lost, 1);
}

TEST_P(SQLCommand, WaitingForAnExecution) {
    TCustomDASQL* command = NewCommand(u"UPDATE T SET NAME = 'w'");
    command->Prepare();
    // A command still executing runs nothing new.
    F->SetReportExecuting(true);
    const Integer before = F->StatementCount();
    command->Execute();
    EXPECT_EQ(F->StatementCount(), before);

    // A time-out on the test clock, which moves on with every reading.
    UInt64 now = 0;
    SetTickCountSource([&now] { return now += 250; });
    EXPECT_FALSE(command->WaitExecuting(5));
    EXPECT_GE(now, 5000u);
    SetTickCountSource(nullptr);

    // Without a time-out the wait lasts until the execution ends; a quit posted meanwhile is
    // still there for the program's own loop.
    PostQuitMessage(3);
    std::thread finisher([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        F->SetReportExecuting(false);
    });
    EXPECT_TRUE(command->WaitExecuting(0));
    finisher.join();
    MSG msg{};
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 3u);
    EXPECT_TRUE(command->WaitExecuting(5));
}

// With the non-blocking driver the statement runs on a worker: Execute returns at once, the
// command reports itself executing until the worker's end is handled by the calling thread's
// message loop, and only then do the after-execute handlers run, on that thread.
// The wait a command shows with ChangeCursor: a blocking execute the start-wait hook; a
// non-blocking one the cursor slot's non-blocking cursor, taken down by the stop-wait hook
// when the driver reports the end.
TEST_P(SQLCommand, NonBlockingExecutionShowsTheNonBlockingCursorUntilItEnds) {
    std::vector<Integer> cursors;
    Integer starts = 0, stops = 0;
    ChangeCursorProc = [&](Integer Cursor) { cursors.push_back(Cursor); };
    StartWaitProc = [&] { ++starts; };
    StopWaitProc = [&] { ++stops; };
    auto restore = Finally([] {
        ChangeCursorProc = nullptr;
        StartWaitProc = nullptr;
        StopWaitProc = nullptr;
    });
    // Connecting is a blocking step of its own, with its own wait.
    Connection->Connect();
    TCustomDASQL* update = NewCommand(u"UPDATE T SET NAME = 'bg' WHERE ID = 1");
    for (const bool nonBlocking : {true, false}) {
        SCOPED_TRACE(nonBlocking ? "non-blocking" : "blocking");
        cursors.clear();
        starts = stops = 0;
        F->SetNonBlocking(nonBlocking);
        update->SetNonBlocking(nonBlocking);
        update->Execute();
        EXPECT_TRUE(update->WaitExecuting(0));
        EXPECT_EQ(cursors, nonBlocking ? std::vector<Integer>{NonBlockingCursor} : std::vector<Integer>{});
        EXPECT_EQ(starts, nonBlocking ? 0 : 1);
        EXPECT_EQ(stops, nonBlocking ? 1 : 0);
    }
}

TEST_P(SQLCommand, ExecutesOnAWorkerAndEndsThroughTheMessageLoop) {
    F->ExecRaw(u"CREATE TABLE U (ID INTEGER PRIMARY KEY)");
    F->ExecRaw(u"INSERT INTO U VALUES (1)");
    F->SetNonBlocking(true);
    struct TEnd {
        bool Result;
        Cardinal Thread;
        Integer Rows;
    };
    std::vector<TEnd> ends;
    auto watch = [&ends](TCustomDASQL* command) {
        command->SetAfterExecute([&ends, command](TObject*, bool Result) {
            ends.push_back({Result, GetCurrentThreadId(), command->RowsAffected()});
        });
    };
    TCustomDASQL* update = NewCommand(u"UPDATE T SET NAME = 'bg' WHERE ID = :ID");
    watch(update);
    update->ParamByName(u"ID")->SetAsInteger(2);

    std::unique_lock gate(F->ExecutionGate());
    update->Execute();
    EXPECT_TRUE(update->Executing());
    EXPECT_TRUE(ends.empty());
    // A second run while the first one is going runs nothing.
    const Integer statements = F->StatementCount();
    update->Execute();
    EXPECT_EQ(F->StatementCount(), statements);
    UInt64 now = 0;
    SetTickCountSource([&now] { return now += 250; });
    EXPECT_FALSE(update->WaitExecuting(1));
    SetTickCountSource(nullptr);
    EXPECT_TRUE(ends.empty());
    gate.unlock();

    EXPECT_TRUE(update->WaitExecuting(0));
    EXPECT_FALSE(update->Executing());
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_TRUE(ends[0].Result);
    EXPECT_EQ(ends[0].Thread, GetCurrentThreadId());
    EXPECT_EQ(ends[0].Rows, 1);
    EXPECT_EQ(F->QueryRaw(u"SELECT NAME FROM T WHERE ID = 2").AsString(), u"bg");
    EXPECT_EQ(F->QueryRaw(u"SELECT NAME FROM T WHERE ID = 1").AsString(), u"one");

    // A statement failing on the worker ends with a failed result, and the command runs again.
    TCustomDASQL* insert = NewCommand(u"INSERT INTO U VALUES (:ID)");
    watch(insert);
    insert->ParamByName(u"ID")->SetAsInteger(1);
    insert->Prepare();
    insert->Execute();
    EXPECT_TRUE(insert->WaitExecuting(0));
    insert->ParamByName(u"ID")->SetAsInteger(2);
    insert->Execute();
    EXPECT_TRUE(insert->WaitExecuting(0));
    ASSERT_EQ(ends.size(), 3u);
    EXPECT_FALSE(ends[1].Result);
    EXPECT_TRUE(ends[2].Result);
    EXPECT_EQ(F->QueryRaw(u"SELECT COUNT(*) FROM U").AsInteger(), 2);

    // A command freed before its end is handled leaves a message that must find nothing.
    TCustomDASQL* dropped = NewCommand(u"DELETE FROM U WHERE ID = 2");
    watch(dropped);
    dropped->Execute();
    delete dropped;
    MSG msg{};
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    EXPECT_EQ(ends.size(), 3u);
}

TEST_P(SQLCommand, AssignCopiesTheStatementAndItsSettings) {
    TCustomDASQL* source = NewCommand(u"UPDATE T SET NAME = :NAME WHERE ID = :ID");
    source->ParamByName(u"NAME")->SetAsString(u"copied");
    source->ParamByName(u"ID")->SetAsInteger(2);
    source->SetDebug(true);
    source->SetAutoCommit(true);
    auto* target = new TCustomDASQL(Owner.get());
    target->Assign(source);
    EXPECT_EQ(target->Connection(), Connection);
    EXPECT_TRUE(target->Debug());
    EXPECT_TRUE(target->AutoCommit());
    target->Execute();
    EXPECT_EQ(F->QueryRaw(u"SELECT NAME FROM T WHERE ID = 2").AsString(), u"copied");
    TComponent plain(nullptr);
    EXPECT_THROW(plain.Assign(source), Exception);

    // Datasets copy their statement, update texts and settings the same way.
    TCustomDADataSet* ds = F->CreateDataSet(Owner.get());
    ds->SetConnection(Connection);
    ds->SQL()->SetText(u"SELECT ID, NAME FROM T WHERE ID > :LOW");
    ds->ParamByName(u"LOW")->SetAsInteger(1);
    ds->SQLUpdate()->SetText(u"UPDATE T SET NAME = :NAME WHERE ID = :OLD_ID");
    ds->SetKeyFields(u"ID");
    ds->SetLockMode(lmOptimistic);
    ds->SetFetchRows(7);
    TCustomDADataSet* copy = F->CreateDataSet(Owner.get());
    copy->Assign(ds);
    EXPECT_EQ(copy->SQLUpdate()->Text(), ds->SQLUpdate()->Text());
    EXPECT_EQ(copy->KeyFields(), u"ID");
    EXPECT_EQ(copy->LockMode(), lmOptimistic);
    EXPECT_EQ(copy->FetchRows(), 7);
    copy->Open();
    EXPECT_EQ(copy->RecordCount(), 1);
    EXPECT_EQ(copy->ProviderGetTableName(), u"T");
    EXPECT_EQ(copy->ProviderGetKeyFields(), u"ID");
    copy->Close();
    // The table stays known after closing.
    EXPECT_EQ(copy->ProviderGetTableName(), u"T");
}

INSTANTIATE_TEST_SUITE_P(SQLite, SQLCommand, ::testing::Values(TDAComponentFixtureFactory(MakeSQLiteFixture)));

}  // namespace
