// Editing a dataset over a driver fixture: posted inserts, updates and deletes read back outside
// the components, the strict row count, user and update-object statements, batches of cached
// updates, record refresh and the service's key and updating-table detection.
#include "dataaccess/framework/REZevivo.h"
#include "dataaccess/framework/REZevivoClauses.h"
#include "dataaccess/framework/REZevivoConnection.h"
#include "dataaccess/framework/REZevivoDataSet.h"
#include "dataaccess/framework/REZevivoParams.h"
#include "dataaccess/framework/REZevivoUpdateSQL.h"
#include "dataaccess/framework/REZevivoUpdater.h"
#include "dataaccess/framework/REZevivoUtils.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Strings.h"
#include "tests/dataaccess/framework/ComponentSuite.h"
#include "tests/support/TestDAComponents.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// An updater that holds the connection through inserts and edits, and whose new-record step can
// be made to fail.
class TConnectingUpdater : public TDADataSetUpdater {
    QV_CLASS(TConnectingUpdater, TDADataSetUpdater)
    explicit TConnectingUpdater(TDataSetService* Owner) : TDADataSetUpdater(Owner) {}
    // In disconnected mode these two answers make Append and Edit take the connection and keep it
    // until Post or Cancel. The disconnected-mode test below reads that through ConnectCount,
    // which goes from 0 to 1 and back.
    bool NeedConnectionForInsert() override { return true; }
    bool NeedConnectionForEdit() override { return true; }
    // Runs while Append is starting the record. Throwing here makes Append itself fail, so the
    // dataset has to fall back to browsing and give back the connection it has already taken.
    void PrepareNewRecord() override {
        if (FailNewRecord) DatabaseError(u"no key for the new record");
    }
    // Off by default, so the dataset inserts normally. The test reaches it through GetUpdater and
    // a static_cast, switches it on for one Append and off again before the next.
    bool FailNewRecord = false;
};

// The middle link of a chain of three: the dataset names this service class, and the service
// creates the updater. The updater can only be swapped by replacing all three.
class TConnectingService : public TTestDADataSetService {
    QV_CLASS(TConnectingService, TTestDADataSetService)
    using TCreateArg = TMemDataSet;
    // The updater is made in this constructor body because a virtual call during base construction
    // cannot reach an override of this class. Here CreateUpdater already resolves to the one
    // below.
    explicit TConnectingService(TMemDataSet* Owner) : TTestDADataSetService(Owner) { MakeDataSetUpdater(); }
    // The static_cast to TConnectingUpdater in the disconnected-mode test is valid only because
    // the updater created here has exactly that type.
    TDADataSetUpdater* CreateUpdater() override { return new TConnectingUpdater(this); }
};

class TConnectingDataSet : public TTestDADataSet {
    QV_CLASS(TConnectingDataSet, TTestDADataSet)
    explicit TConnectingDataSet(TComponent* Owner) : TTestDADataSet(Owner) {}
    // Without this override the dataset would get its inherited service and with it an updater
    // that is not a TConnectingUpdater.
    TClass GetDataSetServiceClass() override { return TConnectingService::StaticClass(); }
};

// Each test starts from the same three rows in T and one connection. Changes are made through the
// components and checked with raw queries, so a value that only sits in the dataset's cache cannot
// pass for one stored on the server.
class DataSetEdit : public TComponentSuite {
protected:
    void SetUp() override {
        TComponentSuite::SetUp();
        F->ExecRaw(u"CREATE TABLE T (ID INTEGER, NAME VARCHAR(20), QTY INTEGER)");
        // The unique index is what makes ID the key of T. The tests on T set no KeyFields, so
        // their updates and deletes find the row through this index.
        F->ExecRaw(u"CREATE UNIQUE INDEX T_ID ON T (ID)");
        F->ExecRaw(u"INSERT INTO T VALUES (1, 'one', 10), (2, 'two', 20), (3, 'three', 30)");
        Connection = NewConnection();
    }
    // The dataset is created under Owner, so tests need not delete it, and it is returned closed.
    // The SQL need not be a query: some tests pass a DELETE or an INSERT and use the dataset as a
    // component of an update object.
    TCustomDADataSet* NewDataSet(const String& SQL) {
        TCustomDADataSet* ds = F->CreateDataSet(Owner.get());
        ds->SetConnection(Connection);
        ds->SQL()->SetText(SQL);
        return ds;
    }
    // NULL is given a visible text of its own, so a missing value cannot be mistaken for an empty
    // string in a comparison.
    String Raw(const String& SQL) {
        const Variant value = F->QueryRaw(SQL);
        return VarIsNull(value) ? String(u"<null>") : value.AsString();
    }
    // The tests compare only the difference between two calls, never the count itself, so
    // statements sent during set-up do not matter.
    Integer Statements() { return F->StatementCount(); }

    // Datasets from NewDataSet use this connection, so a transaction started on it covers the
    // changes they post.
    TCustomDAConnection* Connection = nullptr;
};

TEST_P(DataSetEdit, InsertEditAndDeleteReachTheServer) {
    TCustomDADataSet* ds = NewDataSet(u"SELECT ID, NAME, QTY FROM T ORDER BY ID");
    ds->Open();
    ds->Append();
    ds->FieldByName(u"ID")->SetAsInteger(4);
    ds->FieldByName(u"NAME")->SetAsString(u"four");
    ds->Post();
    // QTY was never assigned, so the server has to hold NULL and not 0. IFNULL is needed because
    // joining text with NULL by || would make the whole result NULL.
    EXPECT_EQ(Raw(u"SELECT NAME || '/' || IFNULL(QTY, 'null') FROM T WHERE ID = 4"), u"four/null");

    // The dataset still stands on the appended row 4. The test stops here if row 2 is not found,
    // since the edit would otherwise change the wrong row.
    ASSERT_TRUE(ds->Locate(u"ID", 2, TLocateOptions{}));
    ds->Edit();
    ds->FieldByName(u"QTY")->SetAsInteger(22);
    ds->Post();
    // Only QTY was assigned; NAME has to come back as it was.
    EXPECT_EQ(Raw(u"SELECT NAME || '/' || QTY FROM T WHERE ID = 2"), u"two/22");

    ASSERT_TRUE(ds->Locate(u"ID", 3, TLocateOptions{}));
    ds->Delete();
    EXPECT_EQ(Raw(u"SELECT COUNT(*) FROM T WHERE ID = 3"), u"0");
    // Three rows plus the inserted one less the deleted one leaves 3: the rows 1, 2 and 4.
    EXPECT_EQ(Raw(u"SELECT COUNT(*) FROM T"), u"3");
    // An edit that changes nothing sends no statement.
    ASSERT_TRUE(ds->Locate(u"ID", 1, TLocateOptions{}));
    const Integer before = Statements();
    ds->Edit();
    ds->Post();
    EXPECT_EQ(Statements(), before);
}

// Two rows with the same key: the UPDATE finds both. The change must not stay on the server.
TEST_P(DataSetEdit, StrictUpdateTakesBackAStatementThatFoundTwoRows) {
    F->ExecRaw(u"CREATE TABLE DUP (ID INTEGER, NAME VARCHAR(20))");
    F->ExecRaw(u"INSERT INTO DUP VALUES (7, 'a'), (7, 'a')");
    TCustomDADataSet* ds = NewDataSet(u"SELECT ID, NAME FROM DUP");
    // DUP has no unique index to take a key from, so the key is named by hand. As ID is 7 in both
    // rows, a WHERE on it matches two.
    ds->SetKeyFields(u"ID");
    ds->Open();
    ds->Edit();
    ds->FieldByName(u"NAME")->SetAsString(u"b");
    try {
        ds->Post();
        // FAIL returns from the test at once, while ADD_FAILURE, used in the later tests, records
        // the failure and carries on.
        FAIL() << "a second row was changed";
    } catch (EDatabaseError& E) {
        EXPECT_EQ(E.Message(), u"Update failed. Found 2 records");
    }
    // The refused post leaves the edit open. Cancel drops it, so the second round starts from
    // browsing with the old name.
    ds->Cancel();
    // Both rows still read 'a' from outside, so the UPDATE that had already changed them was
    // undone on the server and not merely reported.
    EXPECT_EQ(Raw(u"SELECT COUNT(*) FROM DUP WHERE NAME = 'a'"), u"2");
    // Without the option the change stays.
    ds->Options()->SetStrictUpdate(false);
    ds->Edit();
    ds->FieldByName(u"NAME")->SetAsString(u"b");
    ds->Post();
    EXPECT_EQ(Raw(u"SELECT COUNT(*) FROM DUP WHERE NAME = 'b'"), u"2");
}

// The dataset reads its rows once and keeps showing row 1 after it is deleted behind its back. The
// UPDATE then finds 0 records where the strict count wants 1, and Post raises.
TEST_P(DataSetEdit, UpdateOfAVanishedRowFails) {
    TCustomDADataSet* ds = NewDataSet(u"SELECT ID, NAME FROM T ORDER BY ID");
    ds->Open();
    F->ExecRaw(u"DELETE FROM T WHERE ID = 1");
    ds->Edit();
    ds->FieldByName(u"NAME")->SetAsString(u"x");
    EXPECT_THROW(ds->Post(), EDatabaseError);
    ds->Cancel();
    // Inside an explicit transaction nothing is committed either way.
    Connection->StartTransaction();
    // The vanished row 1 is still in the dataset, so one step forward leads to row 2, which does
    // exist on the server.
    ds->Next();
    ds->Edit();
    ds->FieldByName(u"NAME")->SetAsString(u"x");
    // This post succeeds. If it committed on its own, the Rollback below would come too late and
    // the name would read 'x'.
    ds->Post();
    Connection->Rollback();
    EXPECT_EQ(Raw(u"SELECT NAME FROM T WHERE ID = 2"), u"two");
}

TEST_P(DataSetEdit, UserStatementsAndUpdateObject) {
    TCustomDADataSet* ds = NewDataSet(u"SELECT ID, NAME FROM T ORDER BY ID");
    // :NAME takes the edited value and :OLD_ID the key as it was before the edit. The added '!'
    // marks the statement: a generated UPDATE would store plain 'uno'.
    ds->SQLUpdate()->SetText(u"UPDATE T SET NAME = :NAME || '!' WHERE ID = :OLD_ID");
    ds->Open();
    ds->Edit();
    ds->FieldByName(u"NAME")->SetAsString(u"uno");
    ds->Post();
    EXPECT_EQ(Raw(u"SELECT NAME FROM T WHERE ID = 1"), u"uno!");

    // The update object's text goes before the dataset's own.
    auto* updateSQL = new TCustomDAUpdateSQL(Owner.get());
    updateSQL->ModifySQL()->SetText(u"UPDATE T SET NAME = :NAME || '?' WHERE ID = :OLD_ID");
    ds->SetUpdateObject(updateSQL);
    EXPECT_EQ(updateSQL->DataSet(), ds);
    ds->Edit();
    ds->FieldByName(u"NAME")->SetAsString(u"one");
    ds->Post();
    // The dataset's SQLUpdate text is still set and would have given 'one!', so the '?' shows
    // which of the two texts ran.
    EXPECT_EQ(Raw(u"SELECT NAME FROM T WHERE ID = 1"), u"one?");

    // A component of the update object runs with its own statement and parameters.
    TCustomDADataSet* deleter = NewDataSet(u"DELETE FROM T WHERE ID = 3");
    updateSQL->SetDeleteObject(deleter);
    // The component's statement names ID 3 itself. Moving to the last row, which is also ID 3,
    // makes the row removed from the dataset the same one that is deleted on the server.
    ds->Last();
    ds->Delete();
    EXPECT_EQ(Raw(u"SELECT COUNT(*) FROM T WHERE ID = 3"), u"0");
    // A kind that is run by a component has no text, hence the null. The other two kinds give the
    // update object's own lists, for inserts even though that list is empty.
    EXPECT_EQ(TREZevivoUtils::GetUpdateSQLIndex(ds, stDelete), nullptr);
    EXPECT_EQ(TREZevivoUtils::GetUpdateSQLIndex(ds, stUpdate), updateSQL->ModifySQL());
    EXPECT_EQ(TREZevivoUtils::GetUpdateSQLIndex(ds, stInsert), updateSQL->InsertSQL());

    // An update object serves one dataset.
    TCustomDADataSet* other = NewDataSet(u"SELECT ID FROM T");
    // Assigning the object to a second dataset has to change both ends of the link: the first
    // dataset loses it, and the object points at the new one.
    other->SetUpdateObject(updateSQL);
    EXPECT_EQ(ds->UpdateObject(), nullptr);
    EXPECT_EQ(updateSQL->DataSet(), other);
}

TEST_P(DataSetEdit, UpdateObjectPropertiesRefuseWrongComponents) {
    TCustomDADataSet* ds = NewDataSet(u"SELECT ID FROM T");
    auto* updateSQL = new TCustomDAUpdateSQL(Owner.get());
    ds->SetUpdateObject(updateSQL);
    struct TCase {
        TComponent* Component;
        const Char* Message;
    };
    // A plain component is neither a dataset nor an SQL component, so it has nothing to run. The
    // other case passes ds, the very dataset the update object serves, which would make the two
    // refer to each other.
    auto* plain = new TComponent(Owner.get());
    const TCase cases[] = {
        {ds, u"Circular references are not allowed between TCustomDADataset and TCustomDAUpdateSQL objects"},
        {plain, u"Only TCustomDADataSet and TCustomDASQL objects are allowed in update properties"},
    };
    for (const TCase& c : cases) {
        try {
            updateSQL->SetModifyObject(c.Component);
            ADD_FAILURE() << "accepted";
        } catch (EDatabaseError&) {
            // This handler has to stand before the one for Exception, its base class, or it would
            // never be reached. It makes the test fail when the refusal arrives as a database
            // error.
            ADD_FAILURE() << "a database error";
        } catch (Exception& E) {
            EXPECT_EQ(E.Message(), c.Message);
        }
        // The refused assignment must leave the property as it was, which is empty.
        EXPECT_EQ(updateSQL->ModifyObject(), nullptr);
    }
    // A freed component leaves the property empty.
    TCustomDADataSet* inserter = NewDataSet(u"INSERT INTO T (ID) VALUES (9)");
    // The same component is put into two properties, so freeing it has to clear both links and not
    // just the first one found.
    updateSQL->SetInsertObject(inserter);
    updateSQL->SetRefreshObject(inserter);
    delete inserter;
    EXPECT_EQ(updateSQL->InsertObject(), nullptr);
    EXPECT_EQ(updateSQL->RefreshObject(), nullptr);
    // A user component without SQL cannot run.
    TCustomDADataSet* empty = NewDataSet(u"");
    updateSQL->SetModifyObject(empty);
    ds->Open();
    ds->Edit();
    // The edit has to change something. Post sends no statement for an unchanged record, so it
    // would never reach the empty component.
    ds->FieldByName(u"ID")->SetAsInteger(11);
    try {
        ds->Post();
        ADD_FAILURE() << "posted";
    } catch (EDatabaseError& E) {
        EXPECT_EQ(E.Message(),
                  u"SQL property of InsertObject, ModifyObject, DeleteObject or RefreshObject cannot be empty");
    }
    // Closes the edit that the failed post left open, while the update object still exists.
    ds->Cancel();
    // Freeing the update object clears the dataset's link.
    delete updateSQL;
    EXPECT_EQ(ds->UpdateObject(), nullptr);
}

TEST_P(DataSetEdit, ParametersWithoutFieldsAndTypes) {
    TCustomDADataSet* ds = NewDataSet(u"SELECT ID, NAME, QTY FROM T ORDER BY ID");
    struct TCase {
        const Char* SQL;
        const Char* Message;
    };
    // The record has three fields, so 7 is out of range and NOPE matches no field name. In both
    // cases the error names the parameter as it was written.
    const TCase cases[] = {
        // A field number beyond the record's fields names no field.
        {u"UPDATE T SET NAME = :7 WHERE ID = :OLD_ID", u"Not found field corresponding parameter 7"},
        {u"UPDATE T SET NAME = :NOPE WHERE ID = :OLD_ID", u"Not found field corresponding parameter NOPE"},
    };
    ds->Open();
    for (const TCase& c : cases) {
        ds->SQLUpdate()->SetText(c.SQL);
        ds->Edit();
        // QTY appears in neither statement. It is changed only so that Post has something to send
        // and gets as far as filling the parameters.
        ds->FieldByName(u"QTY")->SetAsInteger(99);
        try {
            ds->Post();
            ADD_FAILURE() << "posted " << StringToUtf8(c.SQL);
        } catch (EDatabaseError& E) {
            EXPECT_EQ(E.Message(), c.Message);
        }
        // Puts QTY back and leaves the edit state, so the next case can swap the statement and
        // edit the same row again.
        ds->Cancel();
    }
    // A field number within the record names that field (2 is NAME).
    ds->SQLUpdate()->SetText(u"UPDATE T SET QTY = :3, NAME = :2 WHERE ID = :OLD_1");
    // Field numbers count from 1 in the order of the SELECT: 1 is ID, 2 is NAME and 3 is QTY.
    // :OLD_1 is therefore the old ID, and the values 'n' and 5 read back as 'n5'.
    ds->Edit();
    ds->FieldByName(u"NAME")->SetAsString(u"n");
    ds->FieldByName(u"QTY")->SetAsInteger(5);
    ds->Post();
    EXPECT_EQ(Raw(u"SELECT NAME || QTY FROM T WHERE ID = 1"), u"n5");
    // A handler may fill parameters the record does not; without a type they cannot run.
    ds->SQLUpdate()->SetText(u"UPDATE T SET NAME = :EXTRA WHERE ID = :OLD_ID");
    // The handler does nothing, but its presence changes the outcome. Without one, a name that
    // matches no field fails at once, as NOPE did above; with one, the parameter is left for the
    // handler, and the error comes only when it is still untyped at execution.
    ds->SetBeforeUpdateExecute([](TDataSet*, TStatementTypes, TParams*) {});
    ds->Edit();
    ds->FieldByName(u"QTY")->SetAsInteger(6);
    try {
        ds->Post();
        ADD_FAILURE() << "posted";
    } catch (EDatabaseError& E) {
        EXPECT_EQ(E.Message(), u"Unknown data type of parameter EXTRA");
    }
    ds->Cancel();
    // The handler runs after the record's own values are placed and before the statement is sent.
    // SetAsString gives EXTRA both a value and a type, and the missing type was what stopped the
    // previous post.
    ds->SetBeforeUpdateExecute([](TDataSet*, TStatementTypes, TParams* Params) {
        static_cast<TDAParams*>(Params)->ParamByName(u"EXTRA")->SetAsString(u"filled");
    });
    ds->Edit();
    ds->FieldByName(u"QTY")->SetAsInteger(6);
    ds->Post();
    EXPECT_EQ(Raw(u"SELECT NAME FROM T WHERE ID = 1"), u"filled");
}

TEST_P(DataSetEdit, CachedUpdatesInBatches) {
    for (const Integer batchSize : {1, 10}) {
        // The second round inserts the same IDs 1 to 10, which the unique index would refuse if
        // the first round's rows were still there.
        F->ExecRaw(u"DELETE FROM T");
        TCustomDADataSet* ds = NewDataSet(u"SELECT ID, NAME FROM T");
        // With cached updates the ten posts below stay in the dataset, so the first statements for
        // them are sent by ApplyUpdates.
        ds->SetCachedUpdates(true);
        ds->Options()->SetUpdateBatchSize(batchSize);
        ds->Open();
        for (Integer i = 1; i <= 10; ++i) {
            ds->Append();
            ds->FieldByName(u"ID")->SetAsInteger(i);
            ds->FieldByName(u"NAME")->SetAsString(u"n" + IntToStr(i));
            ds->Post();
        }
        Connection->StartTransaction();
        // Read after StartTransaction and compared before Commit, so only what ApplyUpdates sends
        // is counted.
        const Integer before = Statements();
        ds->ApplyUpdates();
        // Ten pending inserts make ten statements with a batch size of 1, and a single one when
        // all ten fit into one batch.
        EXPECT_EQ(Statements() - before, batchSize == 1 ? 10 : 1) << batchSize;
        Connection->Commit();
        // The order is apply, commit, then CommitUpdates, which drops the pending changes from the
        // cache. Dropping them before the server has committed would leave nothing to apply again
        // if the commit failed.
        ds->CommitUpdates();
        // The IDs 1 to 10 add up to 55. The WHERE compares each name with its own ID, so a batch
        // that paired one row's name with another row's ID would lower the count.
        EXPECT_EQ(Raw(u"SELECT COUNT(*) || '/' || SUM(ID) FROM T WHERE NAME = 'n' || ID"), u"10/55") << batchSize;
        ds->Close();
    }
}

TEST_P(DataSetEdit, RefreshRecordReadsTheServerAndRemovesVanishedRows) {
    for (const bool remove : {true, false}) {
        SCOPED_TRACE(remove);
        // The first round leaves a renamed row and a deleted one, so the table is filled again for
        // the second.
        F->ExecRaw(u"DELETE FROM T");
        F->ExecRaw(u"INSERT INTO T VALUES (1, 'one', 10), (2, 'two', 20), (3, 'three', 30)");
        TCustomDADataSet* ds = NewDataSet(u"SELECT ID, NAME, QTY FROM T ORDER BY ID");
        ds->Options()->SetRemoveOnRefresh(remove);
        ds->Open();
        F->ExecRaw(u"UPDATE T SET NAME = 'uno' WHERE ID = 1");
        ds->RefreshRecord();
        EXPECT_EQ(ds->FieldByName(u"NAME")->AsString(), u"uno");
        EXPECT_EQ(ds->RowsAffected(), 1);
        F->ExecRaw(u"DELETE FROM T WHERE ID = 2");
        // Moves to row 2, which the dataset still holds although the server no longer has it.
        ds->Next();
        // The coming refresh finds no row. The strict count is switched off so that this shows as
        // 0 in RowsAffected.
        ds->Options()->SetStrictUpdate(false);
        ds->RefreshRecord();
        EXPECT_EQ(ds->RowsAffected(), 0);
        // With removal the vanished row leaves the dataset and 2 of 3 remain. Without it the old
        // copy stays and the count is still 3.
        EXPECT_EQ(ds->RecordCount(), remove ? 2 : 3);
        ds->Close();
    }
}

TEST_P(DataSetEdit, RefreshAfterInsertReadsServerDefaults) {
    F->ExecRaw(u"CREATE TABLE DEF (ID INTEGER, NAME VARCHAR(20) DEFAULT 'dflt')");
    F->ExecRaw(u"CREATE UNIQUE INDEX DEF_ID ON DEF (ID)");
    TCustomDADataSet* ds = NewDataSet(u"SELECT ID, NAME FROM DEF");
    // The default value is known only to the server, so the dataset can show it only by reading
    // the row back after the insert.
    ds->SetRefreshOptions(TRefreshOptions{roAfterInsert});
    ds->Open();
    ds->Append();
    ds->FieldByName(u"ID")->SetAsInteger(1);
    // NAME was never assigned, and the INSERT has to leave it out: an explicit NULL would be
    // stored as NULL instead of the default.
    ds->Post();
    EXPECT_EQ(ds->FieldByName(u"NAME")->AsString(), u"dflt");
    // The row that was read back replaces the inserted one in place and is not added as a second
    // record.
    EXPECT_EQ(ds->RecordCount(), 1);
}

TEST_P(DataSetEdit, KeyFieldsAndUpdatingTable) {
    F->ExecRaw(u"CREATE TABLE L (DOC INTEGER, LINE INTEGER, TXT VARCHAR(10))");
    // The index lists its columns in the opposite order to the table and the query, so the
    // expected 'LINE;DOC' can only come from the index.
    F->ExecRaw(u"CREATE UNIQUE INDEX L_KEY ON L (LINE, DOC)");
    F->ExecRaw(u"INSERT INTO L VALUES (1, 1, 'a'), (1, 2, 'b')");
    // Asks the service for the key it has detected and joins the names with semicolons, the form
    // SetKeyFields takes. No key gives an empty string, and an error raised by the detection
    // passes through to the caller.
    auto keysOf = [](TCustomDADataSet* ds) {
        std::vector<TCRFieldDesc*> keys;
        TREZevivoUtils::GetDataSetService(ds)->GetKeyFieldDescs(keys);
        String names;
        for (TCRFieldDesc* key : keys) names += (names.empty() ? u"" : u";") + key->Name();
        return names;
    };
    // The first unique index of the table, in index order.
    TCustomDADataSet* ds = NewDataSet(u"SELECT DOC, LINE, TXT FROM L");
    ds->Open();
    EXPECT_EQ(keysOf(ds), u"LINE;DOC");
    // A unique index whose column is not selected gives no key at all.
    TCustomDADataSet* partial = NewDataSet(u"SELECT DOC, TXT FROM L");
    partial->Open();
    EXPECT_EQ(keysOf(partial), u"");
    // KeyFields naming a field the query does not select.
    ds->SetName(u"QLINES");
    // DOC is selected and NOPE is not, so the message has to single out the second name. The
    // component name set above appears as its prefix.
    ds->SetKeyFields(u"DOC;NOPE");
    try {
        keysOf(ds);
        ADD_FAILURE() << "accepted";
    } catch (EDatabaseError& E) {
        EXPECT_EQ(E.Message(), u"QLINES: Key field 'NOPE' not found");
    }
}

TEST_P(DataSetEdit, JoinsUpdateOneTableAndAliasesNameIt) {
    F->ExecRaw(u"CREATE TABLE C (CID INTEGER, CNAME VARCHAR(10))");
    F->ExecRaw(u"CREATE UNIQUE INDEX C_KEY ON C (CID)");
    F->ExecRaw(u"INSERT INTO C VALUES (1, 'c1')");
    F->ExecRaw(u"ALTER TABLE T ADD COLUMN CID INTEGER");
    // All three rows of T point at the single row of C, so the join returns three records that
    // share one CNAME.
    F->ExecRaw(u"UPDATE T SET CID = 1");
    // Both tables have a CID column. The query selects only C's, under the name CCID, so the
    // updater has to map field names back to their table and column. The order puts ID 1 first,
    // the row edited below.
    TCustomDADataSet* ds = NewDataSet(u"SELECT T.ID, T.NAME AS TNAME, C.CID AS CCID, C.CNAME FROM T t JOIN C c ON c.CID = t.CID ORDER BY t.ID");
    ds->Open();
    // The first table; with SetFieldsReadOnly the joined table's columns are read-only.
    EXPECT_FALSE(ds->FieldByName(u"TNAME")->ReadOnly());
    EXPECT_TRUE(ds->FieldByName(u"CNAME")->ReadOnly());
    ds->Edit();
    ds->FieldByName(u"TNAME")->SetAsString(u"renamed");
    ds->Post();
    // An aliased column is written back to its own column.
    EXPECT_EQ(Raw(u"SELECT NAME FROM T WHERE ID = 1"), u"renamed");
    // The dataset is closed before the updating table changes, because the read-only flags are
    // looked at again only after the next Open.
    ds->Close();
    // An alias of the FROM clause names the updating table.
    ds->SetUpdatingTable(u"c");
    ds->Open();
    EXPECT_TRUE(ds->FieldByName(u"TNAME")->ReadOnly());
    EXPECT_FALSE(ds->FieldByName(u"CNAME")->ReadOnly());
    ds->Edit();
    // The key of C is in the record only under its alias CCID. The UPDATE still has to look for
    // the row by CID.
    ds->FieldByName(u"CNAME")->SetAsString(u"cc");
    ds->Post();
    EXPECT_EQ(Raw(u"SELECT CNAME FROM C WHERE CID = 1"), u"cc");
    ds->Close();
    ds->SetUpdatingTable(u"X");
    try {
        // X is neither a table nor an alias of the query. The error comes from Open itself, before
        // an edit could be sent to the wrong table.
        ds->Open();
        ADD_FAILURE() << "opened";
    } catch (EDatabaseError& E) {
        EXPECT_EQ(E.Message(), u"Wrong UpdatingTable value - table X is unknown");
    }
}

TEST_P(DataSetEdit, ConnectionHeldThroughAnInsertAndAFailedStartReported) {
    // In this mode the connection is let go between operations, so ConnectCount shows who is
    // holding it at each step below.
    Connection->Options()->SetDisconnectedMode(true);
    auto* ds = new TConnectingDataSet(Owner.get());
    ds->SetConnection(Connection);
    ds->SQL()->SetText(u"SELECT ID, NAME FROM T ORDER BY ID");
    ds->Open();
    // Goes to the last row first, so that no rows are still waiting to be read when the count is
    // expected to be 0.
    ds->Last();
    EXPECT_EQ(Connection->ConnectCount(), 0);
    ds->Append();
    EXPECT_EQ(Connection->ConnectCount(), 1);
    ds->FieldByName(u"ID")->SetAsInteger(8);
    ds->Post();
    EXPECT_EQ(Connection->ConnectCount(), 0);
    ds->Edit();
    EXPECT_EQ(Connection->ConnectCount(), 1);
    ds->Cancel();
    EXPECT_EQ(Connection->ConnectCount(), 0);
    // The count being 0 is not enough: the connection itself has to be closed again as well.
    EXPECT_FALSE(Connection->Connected());
    // A new record that cannot be started is an error the user sees, and holds nothing.
    static_cast<TConnectingUpdater*>(TREZevivoUtils::GetUpdater(ds))->FailNewRecord = true;
    try {
        ds->Append();
        ADD_FAILURE() << "a new record without its key";
    } catch (EDatabaseError& E) {
        EXPECT_EQ(E.Message(), u"no key for the new record");
    }
    // Append had to connect before the new record failed. Both steps are undone: the dataset is
    // browsing again and the count is back to 0.
    EXPECT_EQ(ds->State(), dsBrowse);
    EXPECT_EQ(Connection->ConnectCount(), 0);
    // The same when the server cannot be reached.
    static_cast<TConnectingUpdater*>(TREZevivoUtils::GetUpdater(ds))->FailNewRecord = false;
    // The connection is closed at this point, so Append has to connect anew. It fails there,
    // before the new record is prepared, and raises EDAError instead of the updater's error.
    F->StopServer();
    EXPECT_THROW(ds->Append(), EDAError);
    EXPECT_EQ(ds->State(), dsBrowse);
    EXPECT_EQ(Connection->ConnectCount(), 0);
    F->StartServer();
}

TEST_P(DataSetEdit, SQLTextAndTracingLocksOfTheUtilities) {
    // The dataset is never opened, so the names after the & need not be real tables. Only the
    // scanning of the text is tested.
    TCustomDADataSet* ds = NewDataSet(u"SELECT ID FROM &TAB");
    ASSERT_EQ(ds->MacroCount(), 1);
    // The macros stay as they are with LockMacros, even for a text naming others.
    TREZevivoUtils::SetSQLText(ds, u"SELECT ID FROM &OTHER WHERE ID = :ID", true, false);
    ASSERT_EQ(ds->MacroCount(), 1);
    EXPECT_EQ(ds->Macros()->Items(0)->Name(), u"TAB");
    EXPECT_NE(ds->FindParam(u"ID"), nullptr);
    // With the two flags the other way round, the macro list follows the new text, while the ID
    // parameter of the previous text stays although this text has none.
    TREZevivoUtils::SetSQLText(ds, u"SELECT ID FROM &OTHER", false, true);
    EXPECT_EQ(ds->Macros()->Items(0)->Name(), u"OTHER");
    EXPECT_NE(ds->FindParam(u"ID"), nullptr) << "parameters were not scanned";
    TREZevivoUtils::SetLockDebug(ds, true);
    EXPECT_TRUE(TREZevivoUtils::GetLockDebug(ds));
    // A bare component is not one the utility can work on, and that is treated as a programming
    // error: an assertion, not a database error. It has no owner and goes away with the scope.
    TComponent plain(nullptr);
    EXPECT_THROW(TREZevivoUtils::SetLockDebug(&plain, true), EAssertionFailed);
}

TEST_P(DataSetEdit, ProviderRecordsAndUpdateObjectStatements) {
    TCustomDADataSet* ds = NewDataSet(u"SELECT ID, NAME FROM T ORDER BY ID");
    // Stands in for the changes a provider hands over. Its edit is never posted; the record only
    // supplies the old and new values for the statement that ds runs.
    TCustomDADataSet* delta = NewDataSet(u"SELECT ID, NAME FROM T WHERE ID = 2");
    delta->Open();
    delta->Edit();
    delta->FieldByName(u"NAME")->SetAsString(u"via provider");
    // Nothing is generated for a provider: without a statement the record is not handled.
    EXPECT_FALSE(ds->ProviderUpdateRecord(ukModify, delta));
    // ds has not been opened, so NAME and OLD_ID can only be filled from delta.
    ds->SQLUpdate()->SetText(u"UPDATE T SET NAME = :NAME WHERE ID = :OLD_ID");
    EXPECT_TRUE(ds->ProviderUpdateRecord(ukModify, delta));
    EXPECT_EQ(Raw(u"SELECT NAME FROM T WHERE ID = 2"), u"via provider");
    delta->Cancel();
    // A handler decides instead when there is one.
    ds->SetOnUpdateRecord([](TDataSet*, TUpdateKind, TUpdateAction& Action) { Action = uaApplied; });
    // The handler reports the record as applied without sending anything, so all three rows are
    // still on the server.
    EXPECT_TRUE(ds->ProviderUpdateRecord(ukDelete, delta));
    EXPECT_EQ(Raw(u"SELECT COUNT(*) FROM T"), u"3");
    ds->SetOnUpdateRecord(nullptr);

    // The update object runs a kind's text; an empty text lets the updater generate it.
    auto* updateSQL = new TCustomDAUpdateSQL(Owner.get());
    ds->SetUpdateObject(updateSQL);
    // With this text gone and the update object's own still empty, no user statement is left for a
    // modification, and the updater has to generate one.
    ds->SQLUpdate()->Clear();
    ds->Open();
    ds->Edit();
    ds->FieldByName(u"NAME")->SetAsString(u"generated");
    // Runs while the edit is still open. The Cancel that follows drops the local change, so
    // 'generated' can only have reached the server through this call.
    updateSQL->ExecSQL(ukModify);
    ds->Cancel();
    EXPECT_EQ(Raw(u"SELECT NAME FROM T WHERE ID = 1"), u"generated");
    updateSQL->ModifySQL()->SetText(u"UPDATE T SET QTY = QTY + 1 WHERE ID = :ID");
    // Works on the current record, row 1, without an edit. QTY goes from 10 to 11; a statement run
    // twice would give 12.
    updateSQL->Apply(ukModify);
    EXPECT_EQ(Raw(u"SELECT QTY FROM T WHERE ID = 1"), u"11");
}

TEST_P(DataSetEdit, UserRefreshConditionAndLockClause) {
    TCustomDADataSet* ds = NewDataSet(u"SELECT ID, NAME FROM T ORDER BY ID");
    // The spaces around the condition and its small 'where' are deliberate: the expected text
    // below has neither. The condition also has to land before ORDER BY, not at the end.
    ds->SQLRefresh()->SetText(u"  where ID = :ID  ");
    ds->SQLLock()->SetText(u"FOR UPDATE NOWAIT");
    TDADataSetUpdater* updater = TREZevivoUtils::GetUpdater(ds);
    // The condition joins the final SQL as the clause routines place it.
    EXPECT_EQ(updater->GetUserUpdateSQL(stRefresh), u"SELECT ID, NAME FROM T\rWHERE ID = :ID ORDER BY ID");
    // The lock statement is the refresh statement with the lock clause added as its last line, so
    // the condition has to be written only once.
    EXPECT_EQ(updater->GetUserUpdateSQL(stLock), u"SELECT ID, NAME FROM T\rWHERE ID = :ID ORDER BY ID\rFOR UPDATE NOWAIT");
    ds->Open();
    F->ExecRaw(u"UPDATE T SET NAME = 'again' WHERE ID = 1");
    // Runs the combined statement on the server, after the checks above compared only its text.
    ds->RefreshRecord();
    EXPECT_EQ(ds->FieldByName(u"NAME")->AsString(), u"again");
}

TEST_P(DataSetEdit, LargeIntegerNewValuesKeepEveryDigit) {
    TCustomDADataSet* ds = NewDataSet(u"SELECT ID, QTY FROM T ORDER BY ID");
    ds->Open();
    TField* qty = ds->FieldByName(u"QTY");
    // The INTEGER column has to arrive as a 64-bit field. With a narrower one the value below
    // would not fit, and the rest of the test would mean nothing.
    ASSERT_NE(dynamic_cast<TLargeintField*>(qty), nullptr);
    ds->Edit();
    // 2^53 + 1 has no exact double.
    const Int64 big = 9007199254740993LL;
    // A detour through a double would turn the value into 9007199254740992, one less.
    qty->SetNewValue(Variant(big));
    EXPECT_EQ(qty->AsLargeInt(), big);
    ds->Post();
    EXPECT_EQ(F->QueryRaw(u"SELECT QTY FROM T WHERE ID = 1").AsInt64(), big);
    ds->Edit();
    // Null has to empty the field and not be converted to 0.
    qty->SetNewValue(Null());
    EXPECT_TRUE(qty->IsNull());
    ds->Cancel();
}

// Large text keeps the server's line feeds in the cache. With ConvertEOL a stream that reads a
// memo (8-bit or wide) sees CR LF, however often it is read; blobs are bytes and stay as they
// are. The conversion is no edit: the blob gets no rollback copy and keeps its rollback setting.
TEST_P(DataSetEdit, MemoStreamsRestoreLineEndsUnderConvertEOL) {
    F->ExecRaw(u"CREATE TABLE DOCS (ID INTEGER, NOTE MEMO, BODY CLOB, DATA BLOB)");
    // NOTE mixes a lone LF, a CR LF pair and an LF at the very end. BODY adds a character outside
    // ASCII, and DATA holds the bytes of 'a', LF and 'b'.
    F->ExecRaw(u"INSERT INTO DOCS VALUES (1, 'a' || char(10) || 'b' || char(13, 10) || 'c' || char(10), "
               u"'x' || char(10) || char(241) || char(10), X'610A62')");
    // The CR LF pair in the middle of NOTE has to stay a single pair when converted; putting a CR
    // before each LF blindly would give CR CR LF.
    const String noteAsStored = u"a\nb\r\nc\n", bodyAsStored = u"x\n\u00F1\n";
    const struct {
        bool ConvertEOL;
        const char16_t* Field;
        String Expected;
    } cases[] = {
        {true, u"NOTE", u"a\r\nb\r\nc\r\n"},
        {true, u"BODY", u"x\r\n\u00F1\r\n"},
        {true, u"DATA", u"a\nb"},
        {false, u"NOTE", noteAsStored},
        {false, u"BODY", bodyAsStored},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << StringToUtf8(c.Field) << (c.ConvertEOL ? " converted" : " as stored"));
        // Set before the dataset is created and opened. Each case uses a new dataset, so no blob
        // read under the other setting is left in its cache.
        Connection->SetConvertEOL(c.ConvertEOL);
        TCustomDADataSet* ds = NewDataSet(u"SELECT ID, NOTE, BODY, DATA FROM DOCS");
        ds->Open();
        TField* field = ds->FieldByName(c.Field);
        TBlob* blob = ds->GetBlob(field);
        ASSERT_NE(blob, nullptr);
        // Remembered before the first read, to be compared once the reads are done.
        const bool rollback = blob->RollbackEnabled();
        // The first read could leave a mark on the cached blob that only a later read would meet,
        // so the field is read twice.
        for (int read = 0; read < 2; ++read) {
            // A blob is read as bytes, and each byte is widened to one character, so that both
            // kinds of field can be compared with the same expected text.
            const TBytes bytes = field->DataType() == ftBlob ? field->AsBytes() : TBytes();
            const String text = field->DataType() == ftBlob ? String(bytes.begin(), bytes.end()) : field->AsString();
            EXPECT_EQ(StringToUtf8(text), StringToUtf8(c.Expected));
        }
        EXPECT_EQ(blob->RollbackEnabled(), rollback);
        EXPECT_FALSE(blob->CanRollback());
        EXPECT_FALSE(ds->Modified());
        ds->Close();
    }
    // Nothing went back to the server.
    EXPECT_EQ(Raw(u"SELECT NOTE FROM DOCS"), noteAsStored);
    EXPECT_EQ(Raw(u"SELECT BODY FROM DOCS"), bodyAsStored);
}

// A TEST_P body runs only for the fixtures listed in an instantiation. Another driver joins by
// adding its factory here.
INSTANTIATE_TEST_SUITE_P(SQLite, DataSetEdit, ::testing::Values(TDAComponentFixtureFactory(MakeSQLiteFixture)));

}  // namespace
