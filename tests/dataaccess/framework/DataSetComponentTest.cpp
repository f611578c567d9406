// The dataset component over a driver fixture: fetching in blocks and all at once, the record
// count from a counting query, the final SQL, how each step uses the connection (also in
// disconnected mode), executing statements, traces and the retry after a lost session.
#include "tests/dataaccess/framework/ComponentSuite.h"

#include "dataaccess/framework/REZevivo.h"
#include "dataaccess/framework/REZevivoConnectDialog.h"
#include "dataaccess/framework/REZevivoConnection.h"
#include "dataaccess/framework/REZevivoDataSet.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Strings.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Two sides meet in these tests. The component under test is driven through its own methods, while
// F, the driver fixture, prepares tables with ExecRaw, reads results back with QueryRaw and counts
// fetches, statements and connects. Checking a component's claim against F's counters and raw
// queries keeps the test from trusting the dataset's own report. Owner is passed as the owner of
// what the helpers create, so the tests hold plain pointers.
class DataSetComponent : public TComponentSuite {
protected:
    // Table T(ID, NAME) with rows 1..Count.
    void FillT(Integer Count) {
        // The tests rely on this layout: ID is the key, and NAME compares as text, so 'name 10'
        // comes before 'name 2'.
        F->ExecRaw(u"CREATE TABLE T (ID INTEGER PRIMARY KEY, NAME VARCHAR(20))");
        // The recursion starts with 1 before its condition is looked at, so a Count of 0 or less
        // would still insert one row. With Count 3 the rows are 1 'name 1', 2 'name 2' and 3 'name
        // 3'.
        F->ExecRaw(u"WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < " + IntToStr(Count) +
                   u") INSERT INTO T SELECT I, 'name ' || I FROM N");
    }
    // Persistent fields for a query of ID: ID and the calculated TENFOLD, worked out by an
    // OnCalcFields that counts its runs in Calculations.
    static TField* AddCountedTenfold(TCustomDADataSet* DataSet, Integer& Calculations) {
        // The fields are created with the dataset as owner and attached before it is opened. The
        // query has to return a column named ID, since the calculation reads it.
        auto* id = new TLargeintField(DataSet);
        id->SetFieldName(u"ID");
        id->SetDataSet(DataSet);
        auto* tenfold = new TIntegerField(DataSet);
        tenfold->SetFieldName(u"TENFOLD");
        tenfold->SetFieldKind(fkCalculated);
        tenfold->SetDataSet(DataSet);
        // Calculations is held by reference, so the caller's counter has to live as long as the
        // dataset can still calculate. The two field pointers are copied, because the local
        // variables are gone once this returns.
        DataSet->SetOnCalcFields([&Calculations, id, tenfold](TDataSet*) {
            ++Calculations;
            tenfold->SetAsInteger(id->AsInteger() * 10);
        });
        return tenfold;
    }
    // Without a Connection each call makes a new one, so two datasets built that way do not share
    // a session. Tests about shared connections, failover or connect counts pass theirs
    // explicitly.
    TCustomDADataSet* NewDataSet(const String& SQL, TCustomDAConnection* Connection = nullptr) {
        TCustomDADataSet* ds = F->CreateDataSet(Owner.get());
        ds->SetConnection(Connection ? Connection : NewConnection());
        ds->SQL()->SetText(SQL);
        return ds;
    }
};

TEST_P(DataSetComponent, FetchesInBlocksAndFetchAllWhileOpenTakesTheRest) {
    FillT(100);
    TCustomDADataSet* ds = NewDataSet(u"SELECT * FROM T");
    ds->SetFetchRows(10);
    ds->Open();
    // Opening asks for one block, rows 1 to 10 of 100. The query is then still fetching, which is
    // why Fetched is false and Fetching is true.
    EXPECT_EQ(F->FetchCount(), 1);
    EXPECT_FALSE(ds->Fetched());
    EXPECT_TRUE(ds->Fetching());
    EXPECT_EQ(ds->FieldByName(u"ID")->AsInteger(), 1);
    // Walking past the first block asks the driver for the next one only.
    ds->MoveBy(12);
    // MoveBy(12) goes from row 1 to row 13, which lies in the second block (rows 11 to 20), so one
    // more fetch is enough.
    EXPECT_EQ(F->FetchCount(), 2);
    ds->SetFetchAll(true);
    EXPECT_TRUE(ds->Fetched());
    // The total is 100 / 10 = 10 fetches: two were made before, and the switch adds the remaining
    // eight at once, without reopening the dataset.
    EXPECT_EQ(F->FetchCount(), 10);
    EXPECT_EQ(ds->RecordCount(), 100);
    EXPECT_EQ(ds->FieldByName(u"ID")->AsInteger(), 13) << "the current record stays";
    ds->Last();
    EXPECT_EQ(ds->FieldByName(u"ID")->AsInteger(), 100);
}

TEST_P(DataSetComponent, FetchAllAtOpenAndUniDirectionalExcludeEachOther) {
    FillT(60);
    TCustomDADataSet* ds = NewDataSet(u"SELECT * FROM T");
    ds->SetFetchAll(true);
    ds->SetUniDirectional(true);
    // The later setting wins: turning UniDirectional on clears FetchAll, and further down turning
    // FetchAll on clears UniDirectional. Neither assignment raises an error while the dataset is
    // closed.
    EXPECT_FALSE(ds->FetchAll());
    ds->Open();
    EXPECT_EQ(F->FetchCount(), 1) << "one block of 25 at open";
    EXPECT_THROW(ds->SetUniDirectional(false), EDatabaseError);
    Integer seen = 0;
    // Reading forward only still has to deliver each row once and in order, across the block
    // borders after rows 25 and 50. The running number doubles as the expected ID.
    while (!ds->Eof()) {
        ++seen;
        EXPECT_EQ(ds->FieldByName(u"ID")->AsInteger(), seen);
        ds->Next();
    }
    EXPECT_EQ(seen, 60);
    ds->Close();
    ds->SetFetchAll(true);
    EXPECT_FALSE(ds->UniDirectional());
    ds->Open();
    EXPECT_TRUE(ds->Fetched());
    // Sixty rows in blocks of 25 take three fetches: 25, 25 and 10. The forward-only pass made the
    // first three, and the reopening with FetchAll made three more, as the counter runs on over
    // both opens.
    EXPECT_EQ(F->FetchCount(), 3 + 3);
}

TEST_P(DataSetComponent, FetchRowsRange) {
    TCustomDADataSet* ds = NewDataSet(u"SELECT 1 AS X");
    struct TCase {
        Integer Value;
        bool Accepted;
    } cases[] = {{0, false}, {10001, false}, {-5, false}, {1, true}, {10000, true}};
    for (const TCase& c : cases) {
        // Going back to 25 before each case gives the rejected values a known setting to leave
        // untouched, whatever the case before it stored.
        ds->SetFetchRows(25);
        if (c.Accepted) {
            ds->SetFetchRows(c.Value);
            EXPECT_EQ(ds->FetchRows(), c.Value);
        } else {
            try {
                ds->SetFetchRows(c.Value);
                ADD_FAILURE() << c.Value << " accepted";
            } catch (EDatabaseError& E) {
                EXPECT_EQ(E.Message(), u"FetchRows must be 1..10000");
            }
            EXPECT_EQ(ds->FetchRows(), 25) << "the value is unchanged";
        }
    }
    ds->Open();
    EXPECT_THROW(ds->SetFetchRows(30), EDatabaseError) << "only while closed";
    // Assigning the value already set is accepted even while the dataset is open; an exception
    // here would fail the test. The refusal above concerns a real change only.
    ds->SetFetchRows(ds->FetchRows());
}

TEST_P(DataSetComponent, QueryRecCountCountsRowsNotFetched) {
    FillT(1000);
    TCustomDADataSet* ds = NewDataSet(u"SELECT * FROM T WHERE ID > :LOW");
    ds->ParamByName(u"LOW")->SetAsInteger(0);
    ds->Options()->SetQueryRecCount(true);
    ds->Open();
    // The record set holds just the first block of 25 rows, while the dataset reports the 1000
    // found by the counting query. The two counts differ on purpose here.
    EXPECT_EQ(ds->IRecordSet()->RecordCount(), 25);
    EXPECT_EQ(ds->RecordCount(), 1000);
    ds->Append();
    ds->FieldByName(u"ID")->SetAsInteger(5000);
    ds->Post();
    // The posted row is added to the queried count, 1000 + 1, without opening the dataset again.
    EXPECT_EQ(ds->RecordCount(), 1001);
    // The counting query takes the parameters too; the posted row reached the server.
    ds->Close();
    ds->ParamByName(u"LOW")->SetAsInteger(990);
    ds->Open();
    // Above 990 there are the ten rows 991 to 1000 and the posted row 5000, which makes 11. A
    // count that ignored the new parameter value would give 1001.
    EXPECT_EQ(ds->RecordCount(), 11);
    // Without the option the count is what was fetched.
    ds->Close();
    ds->Options()->SetQueryRecCount(false);
    ds->ParamByName(u"LOW")->SetAsInteger(0);
    ds->Open();
    EXPECT_EQ(ds->RecordCount(), 25);
}

TEST_P(DataSetComponent, FinalSQLAddsFilterAndFieldListConditionsOnly) {
    TCustomDADataSet* ds = NewDataSet(u"SELECT * FROM T");
    // The condition goes into the final text only, set off by a carriage return; the text the user
    // wrote in SQL stays as it was. Trim takes off line breaks at the ends, so that the comparison
    // is about the clauses.
    ds->SetFilterSQL(u"A = 1");
    EXPECT_EQ(Trim(ds->FinalSQL()), u"SELECT * FROM T\rWHERE A = 1");
    EXPECT_EQ(Trim(ds->SQL()->Text()), u"SELECT * FROM T");
    // The filter is cleared so that the conditions expected below come from the master and detail
    // fields alone.
    ds->SetFilterSQL(String());

    TCustomDADataSet* master = NewDataSet(u"SELECT * FROM M");
    auto* source = new TDataSource(Owner.get());
    source->SetDataSet(master);
    ds->SetMasterSource(source);
    struct TCase {
        const Char* MasterFields;
        const Char* DetailFields;
        const Char* Expected;
    } cases[] = {
        {u"ID;KIND", u"MID;MKIND", u"SELECT * FROM T\rWHERE MID = :ID and MKIND = :KIND"},
        // Lists of different lengths pair up to the shorter one.
        {u"ID;KIND", u"MID", u"SELECT * FROM T\rWHERE MID = :ID"},
        {u"ID", u"MID;MKIND", u"SELECT * FROM T\rWHERE MID = :ID"},
        {u"ID", u"", u"SELECT * FROM T"},
    };
    // Both lists are set before the text is read, because after the first assignment the new
    // master fields are still paired with the previous case's detail fields. Names pair by
    // position: ID with MID, KIND with MKIND. The detail name becomes the column and the master
    // name the parameter.
    for (const TCase& c : cases) {
        ds->SetMasterFields(c.MasterFields);
        ds->SetDetailFields(c.DetailFields);
        EXPECT_EQ(Trim(ds->FinalSQL()), c.Expected) << "case " << (&c - cases);
    }
    // The condition's parameters are the dataset's.
    ds->SetMasterFields(u"ID;KIND");
    ds->SetDetailFields(u"MID;MKIND");
    // KIND appears nowhere in the SQL the user wrote, so finding it shows that the parameters are
    // taken from the text with the added condition.
    EXPECT_NE(ds->FindParam(u"KIND"), nullptr);
    ds->Options()->SetLocalMasterDetail(true);
    EXPECT_EQ(Trim(ds->FinalSQL()), u"SELECT * FROM T") << "a local link filters the fetched rows instead";
}

TEST_P(DataSetComponent, FilterSQLRejectedByTheServerIsTakenBack) {
    FillT(5);
    TCustomDADataSet* ds = NewDataSet(u"SELECT * FROM T");
    ds->Open();
    // Setting the filter on an open dataset takes effect at once: it stays active and shows rows 4
    // and 5 without a call to Open.
    ds->SetFilterSQL(u"ID > 3");
    EXPECT_TRUE(ds->Active());
    EXPECT_EQ(ds->RecordCount(), 2);
    // The new condition can only be refused by the server, as the client does not know the columns
    // of T in advance. After the error the property holds the last condition that worked, so the
    // next Open gives the same two rows again.
    EXPECT_THROW(ds->SetFilterSQL(u"NOSUCHCOLUMN = 1"), EDAError);
    EXPECT_EQ(ds->FilterSQL(), u"ID > 3");
    ds->Open();
    EXPECT_EQ(ds->RecordCount(), 2);
}

// How each step uses the connection: its counted connects, and whether it is open. In
// disconnected mode the connection is open only while a step needs it.
TEST_P(DataSetComponent, StepsAndTheConnectionTheyHold) {
    FillT(60);
    struct TStep {
        const char* Name;
        std::function<void(TCustomDADataSet*)> Run;
        Integer Count;
        bool Connected, ConnectedInDisconnectedMode;
    };
    // The steps build on each other and must stay in this order. Prepare holds one connect and
    // Open adds a second; reaching the last row gives back the one of Open, and UnPrepare gives
    // back the other. Sixty rows do not fit into a block of 25, so a plain Open leaves rows
    // pending and keeps its connect, while opening with FetchAll ends at 0.
    const std::vector<TStep> steps = {
        {"Prepare", [](TCustomDADataSet* ds) { ds->Prepare(); }, 1, true, true},
        {"Open prepared", [](TCustomDADataSet* ds) { ds->Open(); }, 2, true, true},
        {"fetch to the end", [](TCustomDADataSet* ds) { ds->Last(); }, 1, true, true},
        {"Close", [](TCustomDADataSet* ds) { ds->Close(); }, 1, true, true},
        {"UnPrepare", [](TCustomDADataSet* ds) { ds->UnPrepare(); }, 0, true, false},
        {"Open", [](TCustomDADataSet* ds) { ds->Open(); }, 1, true, true},
        {"Close with rows pending", [](TCustomDADataSet* ds) { ds->Close(); }, 0, true, false},
        {"Open all", [](TCustomDADataSet* ds) { ds->SetFetchAll(true); ds->Open(); }, 0, true, false},
        {"Close fetched", [](TCustomDADataSet* ds) { ds->Close(); }, 0, true, false},
        {"Execute a non-query",
         [](TCustomDADataSet* ds) { ds->SQL()->SetText(u"UPDATE T SET NAME = 'x' WHERE ID < 3"); ds->Execute(); }, 0,
         true, false},
        {"Execute a query",
         [](TCustomDADataSet* ds) { ds->SetFetchAll(false); ds->SQL()->SetText(u"SELECT * FROM T"); ds->Execute(); }, 1,
         true, true},
    };
    // The same list runs in both modes with equal connect counts; what differs is whether a count
    // of 0 also closes the connection. Each pass gets its own connection and dataset, so no count
    // is carried over. The UPDATE among the steps changes names only, so the second pass still
    // finds 60 rows.
    for (bool disconnectedMode : {false, true}) {
        TCustomDAConnection* connection = NewConnection();
        connection->Options()->SetDisconnectedMode(disconnectedMode);
        TCustomDADataSet* ds = NewDataSet(u"SELECT * FROM T", connection);
        for (const TStep& step : steps) {
            step.Run(ds);
            EXPECT_EQ(connection->ConnectCount(), step.Count) << step.Name << " disconnected " << disconnectedMode;
            EXPECT_EQ(connection->Connected(), disconnectedMode ? step.ConnectedInDisconnectedMode : step.Connected)
                << step.Name << " disconnected " << disconnectedMode;
        }
        EXPECT_TRUE(ds->Active());
        // The last step ran a SELECT that left rows pending, so one connect is still held here.
        // Close has to give it back.
        ds->Close();
        EXPECT_EQ(connection->ConnectCount(), 0);
    }
}

TEST_P(DataSetComponent, DataOfAFetchedDatasetOutlivesTheDisconnect) {
    FillT(10);
    TCustomDAConnection* connection = NewConnection();
    connection->Options()->SetDisconnectedMode(true);
    TCustomDADataSet* ds = NewDataSet(u"SELECT * FROM T", connection);
    ds->Open();
    // Ten rows fit into the first block of 25, so Open already has everything and lets the
    // connection go. Moving to the last row then needs no server.
    EXPECT_FALSE(connection->Connected());
    ds->Last();
    EXPECT_EQ(ds->FieldByName(u"ID")->AsInteger(), 10);
    // Without disconnected mode a disconnect closes the dataset.
    TCustomDADataSet* other = NewDataSet(u"SELECT * FROM T");
    other->Open();
    // This dataset was created without a shared connection, so the disconnect does not touch the
    // first one.
    other->Connection()->Disconnect();
    EXPECT_FALSE(other->Active());
}

TEST_P(DataSetComponent, ExecuteNonQueryAndQuery) {
    FillT(10);
    TCustomDADataSet* ds = NewDataSet(u"UPDATE T SET NAME = :NAME WHERE ID <= :TOP");
    ds->ParamByName(u"NAME")->SetAsString(u"changed");
    ds->ParamByName(u"TOP")->SetAsInteger(3);
    bool afterResult = false;
    Integer afterCalls = 0;
    // The handler writes to local variables by reference. Counting the calls besides keeping the
    // result shows that it ran once, not just that it ran.
    ds->SetAfterExecute([&](TObject*, bool Result) {
        afterResult = Result;
        ++afterCalls;
    });
    ds->Execute();
    EXPECT_FALSE(ds->Active());
    EXPECT_EQ(ds->RowsAffected(), 3);
    EXPECT_EQ(afterCalls, 1);
    EXPECT_TRUE(afterResult);
    // The number of changed rows is read again past the dataset, so that RowsAffected is not its
    // own witness.
    EXPECT_EQ(F->QueryRaw(u"SELECT COUNT(*) FROM T WHERE NAME = 'changed'"), Variant(Int64(3)));

    // ID is left out, so SQLite assigns it: an INTEGER PRIMARY KEY takes the highest value plus
    // one, here 10 + 1 = 11. LastInsertId has to report that number.
    ds->SQL()->SetText(u"INSERT INTO T (NAME) VALUES ('new')");
    ds->Execute();
    EXPECT_EQ(ds->RowsAffected(), 1);
    EXPECT_EQ(ds->LastInsertId(), 11);

    ds->SQL()->SetText(u"SELECT * FROM T WHERE ID > 8");
    ds->Execute();
    EXPECT_TRUE(ds->Active());
    // Rows 9 and 10 come from the filling and row 11 from the INSERT just executed. Execute on a
    // SELECT leaves the dataset open on them.
    EXPECT_EQ(ds->RecordCount(), 3);
    EXPECT_TRUE(ds->IsQuery());
}

// A statement found to return rows only when executed is opened on those rows, not run again:
// an UPDATE or INSERT returning its rows changes the data once.
TEST_P(DataSetComponent, ExecuteOfAStatementReturningRowsRunsItOnce) {
    FillT(3);
    struct TCase {
        const char* Name;
        const char16_t* SQL;
        Integer Rows;
        const char16_t* Check;
        Variant Expected;
    };
    // Each check would show a second run: the UPDATE would leave 'name 1++' instead of 'name 1+',
    // and the INSERT would leave two rows named 'new'.
    const std::vector<TCase> cases = {
        {"update returning", u"UPDATE T SET NAME = NAME || '+' WHERE ID <= 2 RETURNING ID, NAME", 2,
         u"SELECT NAME FROM T WHERE ID = 1", Variant(String(u"name 1+"))},
        {"insert returning", u"INSERT INTO T (NAME) VALUES ('new') RETURNING ID, NAME", 1,
         u"SELECT COUNT(*) FROM T WHERE NAME = 'new'", Variant(Int64(1))},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TCustomDADataSet* ds = NewDataSet(c.SQL);
        // The counter runs over the whole test, so only its growth across Execute counts. It is
        // read after the dataset is set up and before anything else runs.
        const Integer statements = F->StatementCount();
        ds->Execute();
        EXPECT_EQ(F->StatementCount() - statements, 1);
        EXPECT_TRUE(ds->Active());
        EXPECT_EQ(ds->RecordCount(), c.Rows);
        EXPECT_EQ(F->QueryRaw(c.Check), c.Expected);
        ds->Close();
    }
}

TEST_P(DataSetComponent, ExecuteWhileTheDriverIsExecutingReturnsAtOnce) {
    FillT(3);
    TCustomDADataSet* ds = NewDataSet(u"DELETE FROM T");
    ds->Prepare();
    F->SetReportExecuting(true);
    // The answer comes from the driver's report alone; no statement is running. That makes the
    // busy state repeatable without threads or timing.
    EXPECT_TRUE(ds->Executing());
    const Integer statements = F->StatementCount();
    ds->Execute();
    // The unchanged count shows that the call was dropped without an error, not queued. The DELETE
    // runs only with the second Execute, after the driver reports idle again.
    EXPECT_EQ(F->StatementCount(), statements);
    F->SetReportExecuting(false);
    ds->Execute();
    EXPECT_EQ(F->QueryRaw(u"SELECT COUNT(*) FROM T"), Variant(Int64(0)));
}

TEST_P(DataSetComponent, ErrorsWithoutConnectionAndStatementTraces) {
    TCustomDADataSet* ds = F->CreateDataSet(Owner.get());
    ds->SQL()->SetText(u"SELECT 1 AS X");
    try {
        ds->Open();
        ADD_FAILURE() << "opened without connection";
    } catch (EDatabaseError& E) {
        EXPECT_EQ(E.Message(), u"Connection is not defined");
    }
    // Asking for a column's type needs the server as well, so it fails for the same lack of a
    // connection.
    EXPECT_THROW(ds->GetDataType(u"X"), Exception);
    ds->SetConnection(NewConnection());
    ds->Prepare();
    ds->Open();
    ds->Close();
    // The statement is unprepared before the text is replaced, which is why its traces below still
    // carry the old SELECT.
    ds->UnPrepare();
    ds->SQL()->SetText(u"CREATE TABLE Z (A INTEGER)");
    ds->Execute();
    // Only events that begin with SQL are kept, so connects and other traces do not matter. Each
    // step gives a before and after pair in call order. Close leaves no trace, and the CREATE
    // TABLE, executed without Prepare, has only its execute pair.
    std::vector<String> events;
    for (const String& e : F->MonitorEvents())
        if (StartsText(u"SQL", e)) events.push_back(e);
    // The final text has no trailing line break.
    const std::vector<String> expected = {
        u"SQLPrepare before: SELECT 1 AS X",   u"SQLPrepare after: SELECT 1 AS X",
        u"SQLExecute before: SELECT 1 AS X",   u"SQLExecute after: SELECT 1 AS X",
        u"SQLUnprepare before: SELECT 1 AS X", u"SQLUnprepare after: SELECT 1 AS X",
        u"SQLExecute before: CREATE TABLE Z (A INTEGER)", u"SQLExecute after: CREATE TABLE Z (A INTEGER)",
    };
    EXPECT_EQ(events, expected);
}

// A lost session: an open is repeated after the reconnect, an execute of a non-query is not,
// and datasets with rows still to fetch keep the connection from reconnecting.
TEST_P(DataSetComponent, FailoverOfOpenAndExecute) {
    FillT(60);
    TCustomDAConnection* connection = NewConnection();
    connection->Options()->SetLocalFailover(true);
    connection->Connect();
    TCustomDADataSet* ds = NewDataSet(u"SELECT * FROM T", connection);
    F->BreakSessions();
    ds->Open();
    EXPECT_TRUE(ds->Active());
    EXPECT_EQ(ds->FieldByName(u"ID")->AsInteger(), 1);
    // The fixture counts the connects made at the driver: the explicit Connect above and the one
    // after the loss. A third would mean the retry had gone round twice.
    EXPECT_EQ(F->ConnectCount(), 2) << "one reconnect";
    // An operation left on the stack would be taken along by the next failover, so the stack has
    // to be empty after success and after failure alike. This is checked after each loss in the
    // test.
    EXPECT_EQ(connection->OperationsStack().Count(), 0);
    ds->Close();

    TCustomDADataSet* exec = NewDataSet(u"UPDATE T SET NAME = 'y'", connection);
    F->BreakSessions();
    // A non-query might have reached the server before the session broke, and repeating it could
    // change the data twice. The error goes to the caller instead, and the raw count shows that no
    // row was changed.
    EXPECT_THROW(exec->Execute(), EDAError);
    EXPECT_EQ(connection->OperationsStack().Count(), 0);
    EXPECT_EQ(F->QueryRaw(u"SELECT COUNT(*) FROM T WHERE NAME = 'y'"), Variant(Int64(0)));

    // Rows pending block the reconnect; the open dataset's error is the user's.
    connection->Connect();
    TCustomDADataSet* pending = NewDataSet(u"SELECT * FROM T", connection);
    pending->Open();
    // The case depends on this, hence ASSERT: 25 of 60 rows are here and 35 are still to come from
    // the session about to be lost. If all were fetched, the reconnect would be allowed and the
    // next expectation would be wrong.
    ASSERT_FALSE(pending->Fetched());
    F->BreakSessions();
    EXPECT_THROW(ds->Open(), EDAError);
    EXPECT_EQ(connection->OperationsStack().Count(), 0);
    // Once everything is fetched the same loss reconnects and the open is repeated.
    if (!connection->Connected()) connection->Connect();
    // The remaining rows cannot come from the lost session, so the dataset is closed and opened
    // again with FetchAll. It then needs nothing more from the connection and no longer stands in
    // the way of a reconnect.
    pending->Close();
    pending->SetFetchAll(true);
    pending->Open();
    ASSERT_TRUE(pending->Fetched());
    F->BreakSessions();
    ds->Open();
    EXPECT_TRUE(ds->Active());
    EXPECT_EQ(connection->OperationsStack().Count(), 0);
}

TEST_P(DataSetComponent, StoredActiveIsAppliedWhenLoadedOnlyWhereAllowed) {
    struct TCase {
        bool KeepDesignConnected, Designing, Opened;
    } cases[] = {{false, false, false}, {true, false, true}, {false, true, true}};
    for (const TCase& c : cases) {
        TCustomDAConnection* connection = NewConnection();
        connection->Options()->SetKeepDesignConnected(c.KeepDesignConnected);
        TCustomDADataSet* ds = NewDataSet(u"SELECT 1 AS X", connection);
        if (c.Designing) ds->SetDesigning(true);
        // The two flags imitate a component being read from a stored form. While they are set,
        // SetActive(true) only notes the wish, and the dataset stays closed.
        ds->SetComponentStateFlag(csReading, true);
        ds->SetComponentStateFlag(csLoading, true);
        ds->SetActive(true);
        EXPECT_FALSE(ds->Active());
        ds->SetComponentStateFlag(csReading, false);
        ds->SetComponentStateFlag(csLoading, false);
        // Loaded decides whether the noted wish is carried out, so the flags have to be cleared
        // first. Either KeepDesignConnected or the design state is enough to open; with neither,
        // the stored value is dropped.
        ds->Loaded();
        EXPECT_EQ(ds->Active(), c.Opened) << "keep " << c.KeepDesignConnected << " designing " << c.Designing;
        ds->Close();
    }
}

TEST_P(DataSetComponent, ClauseOperationsKeepTheFirstTextForRestore) {
    FillT(10);
    TCustomDADataSet* ds = NewDataSet(u"SELECT * FROM T");
    const String original = ds->SQL()->Text();
    EXPECT_FALSE(ds->SQLSaved());
    ds->AddWhere(u"ID > 2");
    EXPECT_EQ(ds->BaseSQL(), original);
    ds->AddWhere(u"ID < 6");
    EXPECT_EQ(ds->BaseSQL(), original) << "the second change keeps the first text";
    ds->Open();
    // Both conditions hold together: above 2 and below 6 leaves rows 3, 4 and 5.
    EXPECT_EQ(ds->RecordCount(), 3);
    ds->SetOrderBy(u"NAME DESC;ID");
    // The fields may be given with semicolons, but they are read back as the clause has them,
    // separated by commas.
    EXPECT_EQ(ds->GetOrderBy(), u"NAME DESC,ID");
    EXPECT_FALSE(ds->Active()) << "a new text closes the dataset";
    // This removes both conditions at once and leaves the ORDER BY in place, which the next checks
    // rely on: all ten rows, sorted by name downwards.
    ds->DeleteWhere();
    ds->Open();
    EXPECT_EQ(ds->RecordCount(), 10);
    EXPECT_EQ(ds->FieldByName(u"ID")->AsInteger(), 9) << "'name 9' sorts last";
    ds->RestoreSQL();
    EXPECT_EQ(ds->SQL()->Text(), original);
    EXPECT_FALSE(ds->SQLSaved());
    // An operation that changes nothing leaves the text and BaseSQL alone.
    ds->DeleteWhere();
    EXPECT_FALSE(ds->SQLSaved());
}

TEST_P(DataSetComponent, DefaultOrderIndexFromTheOrderBy) {
    FillT(3);
    TCustomDADataSet* ds = NewDataSet(u"SELECT ID, NAME, ID * 2 AS TWICE FROM T");
    // Opened once so that the field definitions exist: ID, NAME and TWICE are columns 1 to 3, and
    // the numbers in the ORDER BY cases are looked up among them. The texts set later are not
    // opened.
    ds->Open();
    struct TCase {
        const Char* OrderBy;
        bool Found;
        const Char* Fields;
        const Char* DescFields;
    } cases[] = {
        {u"", false, u"", u""},
        {u"NAME", true, u"NAME", u""},
        {u"name desc, ID", true, u"NAME;ID", u"NAME"},
        {u"2 DESC, 1 ASC", true, u"NAME;ID", u"NAME"},
        // Column 7 of three, and an expression, name no field.
        {u"7, ID DESC, ID + 1", true, u"ID", u"ID"},
        {u"0", true, u"", u""},
    };
    for (const TCase& c : cases) {
        // The definitions of the first open stay: the server would refuse column 7.
        ds->SetOrderBy(c.OrderBy);
        TCustomDADataSet::TOrderIndex index;
        // The result tells whether there is an ORDER BY at all, not whether a field was found: '0'
        // gives true with empty lists. Names match without regard to case and come back as the
        // field is called, and a descending field is listed in both Fields and DescFields.
        EXPECT_EQ(ds->GetDefaultOrderIndex(index), c.Found) << "case " << (&c - cases);
        EXPECT_EQ(index.Fields, c.Fields) << "case " << (&c - cases);
        EXPECT_EQ(index.DescFields, c.DescFields) << "case " << (&c - cases);
    }
}

TEST_P(DataSetComponent, QuickOpenFetchesOneRowAndRestores) {
    FillT(50);
    TCustomDADataSet* ds = NewDataSet(u"SELECT * FROM T");
    // Ten rows and FetchAll both differ from the defaults, so a Restore that put back defaults
    // instead of the saved values would be noticed.
    ds->SetFetchRows(10);
    ds->SetFetchAll(true);
    TQuickOpenInfo info;
    ds->QuickOpen(info);
    EXPECT_TRUE(ds->Active());
    EXPECT_EQ(ds->FetchRows(), 1);
    EXPECT_EQ(ds->IRecordSet()->RecordCount(), 1);
    EXPECT_NE(ds->FindField(u"NAME"), nullptr);
    // With true as the second argument Restore closes the dataset besides putting the settings
    // back.
    ds->Restore(info, true);
    EXPECT_FALSE(ds->Active());
    EXPECT_EQ(ds->FetchRows(), 10);
    EXPECT_TRUE(ds->FetchAll());
    // A failing statement is swallowed with the settings put back.
    ds->SQL()->SetText(u"SELECT * FROM NOSUCHTABLE");
    // No Restore follows here: on failure QuickOpen itself puts the settings back, and the connect
    // it took is released too.
    ds->QuickOpen(info);
    EXPECT_FALSE(ds->Active());
    EXPECT_EQ(ds->FetchRows(), 10);
    EXPECT_TRUE(ds->FetchAll());
    EXPECT_EQ(ds->Connection()->ConnectCount(), 0);
}

TEST_P(DataSetComponent, FindKeyFindNearestAndGotoCurrent) {
    FillT(10);
    TCustomDADataSet* ds = NewDataSet(u"SELECT * FROM T ORDER BY ID");
    ds->Open();
    const std::vector<TVarRec> none;
    try {
        ds->FindKey(none);
        ADD_FAILURE() << "FindKey without key fields";
    } catch (EDatabaseError& E) {
        EXPECT_EQ(E.Message(), u"Key fields required to call FindKey or FindNearest");
    }
    ds->SetKeyFields(u"ID");
    EXPECT_TRUE(ds->FindKey(std::vector<TVarRec>{7}));
    EXPECT_EQ(ds->FieldByName(u"ID")->AsInteger(), 7);
    EXPECT_FALSE(ds->FindKey(std::vector<TVarRec>{70}));
    EXPECT_EQ(ds->FieldByName(u"ID")->AsInteger(), 7) << "not found: the record stays";
    // A pointer is no key value; nil stands for Unassigned.
    const Integer something = 0;
    try {
        ds->FindKey(std::vector<TVarRec>{static_cast<const void*>(&something)});
        ADD_FAILURE() << "a pointer was taken as a key value";
    } catch (EDatabaseError& E) {
        EXPECT_EQ(E.Message(), u"Invalid value for field '0'");
    }
    // Whether a row is found is left open; the point is that nil is accepted, unlike the pointer
    // above.
    EXPECT_NO_THROW(ds->FindKey(std::vector<TVarRec>{nullptr}));
    // Two keys and one value: the second is Unassigned and matches nothing.
    ds->SetKeyFields(u"NAME;ID");
    EXPECT_TRUE(ds->FindKey(std::vector<TVarRec>{String(u"name 3"), 3}));
    EXPECT_EQ(ds->FieldByName(u"ID")->AsInteger(), 3);
    // Row 5 does have that name, but the missing ID counts as a value that has to match, so a
    // partial key does not find it.
    EXPECT_FALSE(ds->FindKey(std::vector<TVarRec>{String(u"name 5")}));
    ds->SetKeyFields(u"NAME");
    // Names compare as text: 'name 5' is less than 'name 55', and 'name 6' is greater, so row 6 is
    // the nearest one at or after the key.
    ds->FindNearest(std::vector<TVarRec>{String(u"name 55")});
    EXPECT_EQ(ds->FieldByName(u"ID")->AsInteger(), 6) << "the next name after 'name 55'";
    EXPECT_FALSE(ds->FindKey(std::vector<TVarRec>{String(u"name 55")})) << "FindKey itself is exact";

    TCustomDADataSet* other = NewDataSet(u"SELECT * FROM T ORDER BY ID DESC", ds->Connection());
    other->Open();
    // The other dataset runs downwards, so two steps from its first row lead to ID 8, while the
    // third row here is ID 3. Landing on 8 therefore proves a match by value, not by position,
    // with key fields and without.
    for (const Char* keys : {u"ID", u""}) {
        other->SetKeyFields(keys);
        other->First();
        other->MoveBy(2);
        ds->First();
        ds->GotoCurrent(other);
        EXPECT_EQ(ds->FieldByName(u"ID")->AsInteger(), 8) << "key fields '" << (keys[0] ? "ID" : "") << "'";
    }
}

TEST_P(DataSetComponent, FilteredStaysOnTheRecord) {
    FillT(10);
    TCustomDADataSet* ds = NewDataSet(u"SELECT * FROM T ORDER BY ID");
    ds->SetKeyFields(u"ID");
    ds->Open();
    ds->MoveBy(7);
    ds->SetFilter(u"ID > 5");
    ds->SetFiltered(true);
    // Seven steps from row 1 lead to ID 8, which passes the filter. Its position among the rows
    // changes when rows 1 to 5 disappear, yet it stays current both when the filter goes on and
    // when it goes off.
    EXPECT_EQ(ds->FieldByName(u"ID")->AsInteger(), 8);
    EXPECT_EQ(ds->RecordCount(), 5);
    ds->SetFiltered(false);
    EXPECT_EQ(ds->FieldByName(u"ID")->AsInteger(), 8);
    // A record the filter hides cannot be kept.
    ds->First();
    ds->SetFiltered(true);
    // Row 1 is hidden by the filter, so the first row that passes becomes current.
    EXPECT_EQ(ds->FieldByName(u"ID")->AsInteger(), 6);
}

// CacheCalcFields keeps the calculated fields with the rows: worked out once per row, they are
// read back after a scroll without OnCalcFields running again. It is set only while the dataset
// is closed, and Assign copies it to the target's dataset.
TEST_P(DataSetComponent, CacheCalcFieldsKeepsCalculatedFieldsWithTheRows) {
    FillT(3);
    TCustomDADataSet* ds = NewDataSet(u"SELECT ID FROM T ORDER BY ID");
    EXPECT_FALSE(ds->Options()->CacheCalcFields());
    Integer calculations = 0;
    TField* tenfold = AddCountedTenfold(ds, calculations);
    struct TCase {
        bool Cached;
        bool CalculatedAgainOnReturn;
    } cases[] = {{false, true}, {true, false}};
    // Only whether the count grew is compared, not by how much, since the number of runs during
    // opening and scrolling is no part of the promise. In the first case the return to row 1
    // calculates again; in the second the stored 10 is read.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Cached ? "kept with the rows" : "calculated on reading");
        ds->Options()->SetCacheCalcFields(c.Cached);
        EXPECT_EQ(ds->Options()->CacheCalcFields(), c.Cached);
        ds->Open();
        ds->Last();
        EXPECT_EQ(tenfold->AsInteger(), 30);
        const Integer before = calculations;
        ds->First();
        EXPECT_EQ(tenfold->AsInteger(), 10);
        EXPECT_EQ(calculations > before, c.CalculatedAgainOnReturn);
        // Refused while open: the value stays.
        EXPECT_THROW(ds->Options()->SetCacheCalcFields(!c.Cached), EDatabaseError);
        EXPECT_EQ(ds->Options()->CacheCalcFields(), c.Cached);
        ds->Close();
    }
    // Assign reaches the target's dataset, which keeps its rows' calculated fields then.
    TCustomDADataSet* copy = NewDataSet(u"SELECT ID FROM T ORDER BY ID");
    // The loop ended with the option on, so there is a value other than the default to copy.
    copy->Options()->Assign(ds->Options());
    EXPECT_TRUE(copy->Options()->CacheCalcFields());
    // The counter is used again for the second dataset. The first one is closed and no longer adds
    // to it.
    calculations = 0;
    TField* copied = AddCountedTenfold(copy, calculations);
    copy->Open();
    copy->Last();
    const Integer opened = calculations;
    copy->First();
    EXPECT_EQ(copied->AsInteger(), 10);
    EXPECT_EQ(calculations, opened) << "read back from the rows";
    ds->Options()->SetCacheCalcFields(false);
    // Assign sets the option on this dataset, and an open dataset refuses a change, so it has to
    // be closed first.
    copy->Close();
    copy->Options()->Assign(ds->Options());
    EXPECT_FALSE(copy->Options()->CacheCalcFields());
}

TEST_P(DataSetComponent, RefreshStaysOnTheRecordAndRepeatsAfterALostSession) {
    FillT(5);
    TCustomDAConnection* connection = NewConnection();
    connection->Options()->SetLocalFailover(true);
    TCustomDADataSet* ds = NewDataSet(u"SELECT * FROM T ORDER BY ID", connection);
    ds->SetKeyFields(u"ID");
    // With everything fetched no rows are pending, so the dataset does not block the reconnect
    // that the refresh after the lost session needs.
    ds->SetFetchAll(true);
    ds->Open();
    ds->MoveBy(2);
    F->ExecRaw(u"UPDATE T SET NAME = 'renamed' WHERE ID = 3");
    ds->Refresh();
    EXPECT_EQ(ds->FieldByName(u"ID")->AsInteger(), 3);
    EXPECT_EQ(ds->FieldByName(u"NAME")->AsString(), u"renamed");
    EXPECT_EQ(ds->RowsAffected(), -1);
    F->BreakSessions();
    F->ExecRaw(u"INSERT INTO T VALUES (6, 'six')");
    // The row added from outside proves that the query really ran again after the reconnect: five
    // rows become six, and the current record is still ID 3.
    ds->Refresh();
    EXPECT_EQ(ds->RecordCount(), 6);
    EXPECT_EQ(ds->FieldByName(u"ID")->AsInteger(), 3);
    EXPECT_EQ(connection->OperationsStack().Count(), 0);
    F->ExecRaw(u"DELETE FROM T WHERE ID = 3");
    ds->Refresh();
    EXPECT_EQ(ds->FieldByName(u"ID")->AsInteger(), 1) << "the record is gone: the first is current";
    // All rows were fetched each time, so neither the refreshes nor the repeated one may leave a
    // connect behind.
    EXPECT_EQ(connection->ConnectCount(), 0);
}

// Cached inserts written by OnUpdateRecord through the connection, applied for two datasets
// at once: all or nothing.
TEST_P(DataSetComponent, ConnectionApplyUpdatesAllOrNothing) {
    FillT(2);
    TCustomDAConnection* connection = NewConnection();
    bool secondFails = true;
    auto makeCached = [&](const String& Name, Integer NewId, bool Second) {
        TCustomDADataSet* ds = NewDataSet(u"SELECT * FROM T", connection);
        ds->SetName(Name);
        ds->SetCachedUpdates(true);
        // Second is copied because it is a parameter of the helper and ends with the call.
        // secondFails stays a reference, so that the test can let the same handler succeed later.
        ds->SetOnUpdateRecord([&, connection, Second](TDataSet* DataSet, TUpdateKind, TUpdateAction& Action) {
            if (Second && secondFails) throw Exception(u"second dataset refused");
            TDAComponentFixture::ExecThrough(connection, u"INSERT INTO T VALUES (" +
                                                             DataSet->FieldByName(u"ID")->AsString() + u", 'cached')");
            Action = uaApplied;
        });
        ds->Open();
        ds->Append();
        ds->FieldByName(u"ID")->SetAsInteger(NewId);
        ds->Post();
        return ds;
    };
    TCustomDADataSet* first = makeCached(u"First", 10, false);
    TCustomDADataSet* second = makeCached(u"Second", 20, true);

    TCustomDAConnection* stranger = NewConnection(1);
    stranger->SetName(u"Stranger");
    TCustomDADataSet* foreign = NewDataSet(u"SELECT 1 AS X", stranger);
    foreign->SetName(u"Foreign");
    connection->SetName(u"Main");
    const Integer statements = F->StatementCount();
    try {
        // The foreign dataset comes after a valid one with pending rows. The whole list has to be
        // checked before the first is applied, or its insert would already have run when the error
        // appears.
        connection->ApplyUpdates({first, foreign});
        ADD_FAILURE() << "a foreign dataset was accepted";
    } catch (EDatabaseError& E) {
        EXPECT_EQ(E.Message(), u"Cannot update, Foreign is not owned by Main");
    }
    EXPECT_EQ(F->StatementCount(), statements) << "nothing ran, no transaction started";
    EXPECT_FALSE(connection->InTransaction());

    // The first dataset's insert goes through inside the transaction, then the second refuses, and
    // the rollback takes the insert with it.
    EXPECT_THROW(connection->ApplyUpdates({first, second}), Exception);
    EXPECT_FALSE(connection->InTransaction());
    EXPECT_EQ(F->QueryRaw(u"SELECT COUNT(*) FROM T WHERE NAME = 'cached'"), Variant(Int64(0)))
        << "the first dataset's insert was rolled back";
    // The first dataset was applied without error, but its row is gone from the server, so it has
    // to count as pending again. Otherwise the next ApplyUpdates would leave it out, and one row
    // would be found below instead of two.
    EXPECT_TRUE(first->UpdatesPending());
    EXPECT_TRUE(second->UpdatesPending());

    secondFails = false;
    connection->ApplyUpdates({first, second});
    EXPECT_EQ(F->QueryRaw(u"SELECT COUNT(*) FROM T WHERE NAME = 'cached'"), Variant(Int64(2)));
    EXPECT_FALSE(first->UpdatesPending());
    EXPECT_FALSE(second->UpdatesPending());
    EXPECT_FALSE(connection->InTransaction());
}

TEST_P(DataSetComponent, DefaultValuesOfANewRecord) {
    const TFormatSettings saved = FormatSettings();
    FormatSettings() = TFormatSettings::Create(u"es-ES");
    // The format settings are global, so they have to be put back on every way out of the test,
    // also after an exception. The struct refers to the saved copy, which is declared before it
    // and therefore outlives it.
    struct TRestore {
        const TFormatSettings& Saved;
        ~TRestore() { FormatSettings() = Saved; }
    } restore{saved};
    F->ExecRaw(u"CREATE TABLE V (AMOUNT REAL, QTY INTEGER, NAME VARCHAR(10), CODE VARCHAR(10), FLAG VARCHAR(5), "
               u"SUM2 INTEGER, UP VARCHAR(10))");
    TCustomDADataSet* ds = NewDataSet(u"SELECT * FROM V");
    ds->Open();
    // Parentheses around a literal are peeled off. An unquoted 1.5 is a number and takes the
    // Spanish decimal comma as text, even in the character column CODE, while the quoted 'a.b'
    // keeps its point.
    struct TCase {
        const Char* Field;
        const Char* Expression;
        const Char* Text;  // the field's text afterwards
    } cases[] = {
        {u"AMOUNT", u"(1.5)", u"1,5"},
        {u"QTY", u"((42))", u"42"},
        {u"NAME", u"'a.b'", u"a.b"},
        {u"CODE", u"1.5", u"1,5"},
        {u"FLAG", u"True", u"True"},
        // Neither a literal nor anything the client computes: one query for both.
        {u"SUM2", u"(1 + 2)", u"3"},
        {u"UP", u"upper('x')", u"X"},
    };
    for (const TCase& c : cases) ds->FieldByName(c.Field)->SetDefaultExpression(c.Expression);
    const Integer statements = F->StatementCount();
    ds->Append();
    // Five of the seven values are worked out on the client. The sum and the function call need
    // the server, and they share a single statement.
    EXPECT_EQ(F->StatementCount(), statements + 1);
    for (const TCase& c : cases)
        EXPECT_EQ(ds->FieldByName(c.Field)->AsString(), c.Text) << "case " << (&c - cases);
    EXPECT_DOUBLE_EQ(ds->FieldByName(u"AMOUNT")->AsFloat(), 1.5);
    ds->Cancel();
    // A literal followed by more text is an expression.
    ds->FieldByName(u"QTY")->SetDefaultExpression(u"(4) + 1");
    ds->Append();
    EXPECT_EQ(ds->FieldByName(u"QTY")->AsInteger(), 5);
    ds->Cancel();
}

TEST_P(DataSetComponent, ProviderExecuteStatementNumbersPlaceholders) {
    FillT(5);
    TCustomDADataSet* ds = NewDataSet(u"SELECT * FROM T");
    TParams params(nullptr);
    // The value holds a question mark of its own, which must not be counted as a placeholder once
    // the parameters are in place.
    params.CreateParam(ftString, u"A", ptUnknown)->SetAsString(u"what?");
    params.CreateParam(ftInteger, u"B", ptUnknown)->SetAsInteger(2);
    // The '?' inside the literal and the comment stay as they are.
    const Integer rows = ds->ProviderExecuteStatement(
        u"UPDATE T SET NAME = ? || '?' /* ? */ WHERE ID <= ?", &params);
    // The second placeholder got B, the 2, so rows 1 and 2 changed. Had the question mark in the
    // literal or in the comment been counted, the values would have moved to the wrong places.
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(F->QueryRaw(u"SELECT COUNT(*) FROM T WHERE NAME = 'what?' || '?'"), Variant(Int64(2)));

    TParams bounds(nullptr);
    bounds.CreateParam(ftInteger, u"LOW", ptUnknown)->SetAsInteger(3);
    bounds.CreateParam(ftInteger, u"HIGH", ptUnknown)->SetAsInteger(5);
    TDataSet* result = nullptr;
    // Passing a pointer for the result asks for the rows as a new dataset, which belongs to the
    // caller from then on and is put into a unique_ptr below.
    ds->ProviderExecuteStatement(u"SELECT * FROM T WHERE ID > ? AND ID < ? ORDER BY ID", &bounds, &result);
    ASSERT_NE(result, nullptr);
    std::unique_ptr<TDataSet> owned(result);
    // The parameters were taken in order, whatever their names.
    EXPECT_TRUE(result->Active());
    // Between 3 and 5 lies only row 4. With the two values swapped the condition could match no
    // row at all.
    EXPECT_EQ(result->FieldByName(u"ID")->AsInteger(), 4);
    EXPECT_EQ(result->RecordCount(), 1);
}

// The wait a statement shows: a blocking open and execute ask for the start-wait hook, a
// non-blocking one for the cursor slot's non-blocking cursor (its worker shows it until the
// end), and never the start-wait hook, whose cursor would stay until the worker is done.
TEST_P(DataSetComponent, NonBlockingStatementsShowTheNonBlockingCursor) {
    FillT(5);
    // The table has no key, so the same INSERT can run once in each mode without a conflict.
    F->ExecRaw(u"CREATE TABLE U (ID INTEGER)");
    std::vector<Integer> cursors;
    Integer starts = 0;
    ChangeCursorProc = [&](Integer Cursor) { cursors.push_back(Cursor); };
    StartWaitProc = [&] { ++starts; };
    // The hooks are global and refer to local variables, so they have to be cleared before those
    // end. As this object is declared after the variables, it is destroyed first, also when the
    // test is left early.
    auto restore = Finally([] {
        ChangeCursorProc = nullptr;
        StartWaitProc = nullptr;
    });
    // Connecting is a blocking step of its own, with its own wait.
    TCustomDAConnection* connection = NewConnection();
    connection->Connect();
    for (const bool nonBlocking : {false, true}) {
        SCOPED_TRACE(nonBlocking ? "non-blocking" : "blocking");
        cursors.clear();
        starts = 0;
        TCustomDADataSet* query = NewDataSet(u"SELECT * FROM T", connection);
        query->SetNonBlocking(nonBlocking);
        query->Open();
        // The list is compared as a whole: a blocking open sets no cursor through the slot, a
        // non-blocking one sets exactly one. A reset to another cursor during the call would show
        // up as a second entry.
        EXPECT_EQ(cursors, nonBlocking ? std::vector<Integer>{NonBlockingCursor} : std::vector<Integer>{});
        EXPECT_EQ(starts > 0, !nonBlocking) << starts;

        cursors.clear();
        starts = 0;
        TCustomDADataSet* statement = NewDataSet(u"INSERT INTO U VALUES (1)", connection);
        statement->SetNonBlocking(nonBlocking);
        statement->Execute();
        EXPECT_EQ(cursors, nonBlocking ? std::vector<Integer>{NonBlockingCursor} : std::vector<Integer>{});
        EXPECT_EQ(starts > 0, !nonBlocking) << starts;
    }
}

// Every test above runs once for each fixture listed here. Another driver would need to accept the
// same SQL, such as the recursive filling, RETURNING and an ID assigned on insert.
INSTANTIATE_TEST_SUITE_P(SQLite, DataSetComponent, ::testing::Values(TDAComponentFixtureFactory(MakeSQLiteFixture)));

}  // namespace
