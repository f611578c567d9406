// Editing a dataset over a driver fixture: posted inserts, updates and deletes read back outside
// the components, the strict row count, user and update-object statements, batches of cached
// updates, record refresh and the service's key and updating-table detection.
#include "tests/dataaccess/framework/ComponentSuite.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Strings.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class DataSetEdit : public TComponentSuite {
protected:
    void SetUp() override {
        TComponentSuite::SetUp();
        F->ExecRaw(u"CREATE TABLE T (ID INTEGER, NAME VARCHAR(20), QTY INTEGER)");
        F->ExecRaw(u"CREATE UNIQUE INDEX T_ID ON T (ID)");
        F->ExecRaw(u"INSERT INTO T VALUES (1, 'one', 10), (2, 'two', 20), (3, 'three', 30)");
        Connection = NewConnection();
    }
    TCustomDADataSet* NewDataSet(const String& SQL) {
        TCustomDADataSet* ds = F->CreateDataSet(Owner.get());
        ds->SetConnection(Connection);
        ds->SQL()->SetText(SQL);
        return ds;
    }
    String Raw(const String& SQL) {
        const Variant value = F->QueryRaw(SQL);
        return VarIsNull(value) ? String(u"<null>") : value.AsString();
    }
    Integer Statements() { return F->StatementCount(); }

    TCustomDAConnection* Connection = nullptr;
};

TEST_P(DataSetEdit, InsertEditAndDeleteReachTheServer) {
    TCustomDADataSet* ds = NewDataSet(u"SELECT ID, NAME, QTY FROM T ORDER BY ID");
    ds->Open();
    ds->Append();
    ds->FieldByName(u"ID")->SetAsInteger(4);
    ds->FieldByName(u"NAME")->SetAsString(u"four");
    ds->Post();
    EXPECT_EQ(Raw(u"SELECT NAME || '/' || IFNULL(QTY, 'null') FROM T WHERE ID = 4"), u"four/null");

    ASSERT_TRUE(ds->Locate(u"ID", 2, TLocateOptions{}));
    ds->Edit();
    ds->FieldByName(u"QTY")->SetAsInteger(22);
    ds->Post();
    EXPECT_EQ(Raw(u"SELECT NAME || '/' || QTY FROM T WHERE ID = 2"), u"two/22");

    ASSERT_TRUE(ds->Locate(u"ID", 3, TLocateOptions{}));
    ds->Delete();
    EXPECT_EQ(Raw(u"SELECT COUNT(*) FROM T WHERE ID = 3"), u"0");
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
    ds->SetKeyFields(u"ID");
    ds->Open();
    ds->Edit();
    ds->FieldByName(u"NAME")->SetAsString(u"b");
    try {
        ds->Post();
        FAIL() << "a second row was changed";
    } catch (EDatabaseError& E) {
        EXPECT_EQ(E.Message(), u"Update failed. Found 2 records");
    }
    ds->Cancel();
    EXPECT_EQ(Raw(u"SELECT COUNT(*) FROM DUP WHERE NAME = 'a'"), u"2");
    // Without the option the change stays.
    ds->Options()->SetStrictUpdate(false);
    ds->Edit();
    ds->FieldByName(u"NAME")->SetAsString(u"b");
    ds->Post();
    EXPECT_EQ(Raw(u"SELECT COUNT(*) FROM DUP WHERE NAME = 'b'"), u"2");
}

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
    ds->Next();
    ds->Edit();
    ds->FieldByName(u"NAME")->SetAsString(u"x");
    ds->Post();
    Connection->Rollback();
    EXPECT_EQ(Raw(u"SELECT NAME FROM T WHERE ID = 2"), u"two");
}

TEST_P(DataSetEdit, UserStatementsAndUpdateObject) {
    TCustomDADataSet* ds = NewDataSet(u"SELECT ID, NAME FROM T ORDER BY ID");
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
    EXPECT_EQ(Raw(u"SELECT NAME FROM T WHERE ID = 1"), u"one?");

    // A component of the update object runs with its own statement and parameters.
    TCustomDADataSet* deleter = NewDataSet(u"DELETE FROM T WHERE ID = 3");
    updateSQL->SetDeleteObject(deleter);
    ds->Last();
    ds->Delete();
    EXPECT_EQ(Raw(u"SELECT COUNT(*) FROM T WHERE ID = 3"), u"0");
    EXPECT_EQ(TREZevivoUtils::GetUpdateSQLIndex(ds, stDelete), nullptr);
    EXPECT_EQ(TREZevivoUtils::GetUpdateSQLIndex(ds, stUpdate), updateSQL->ModifySQL());
    EXPECT_EQ(TREZevivoUtils::GetUpdateSQLIndex(ds, stInsert), updateSQL->InsertSQL());

    // An update object serves one dataset.
    TCustomDADataSet* other = NewDataSet(u"SELECT ID FROM T");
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
            ADD_FAILURE() << "a database error";
        } catch (Exception& E) {
            EXPECT_EQ(E.Message(), c.Message);
        }
        EXPECT_EQ(updateSQL->ModifyObject(), nullptr);
    }
    // A freed component leaves the property empty.
    TCustomDADataSet* inserter = NewDataSet(u"INSERT INTO T (ID) VALUES (9)");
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
    ds->FieldByName(u"ID")->SetAsInteger(11);
    try {
        ds->Post();
        ADD_FAILURE() << "posted";
    } catch (EDatabaseError& E) {
        EXPECT_EQ(E.Message(),
                  u"SQL property of InsertObject, ModifyObject, DeleteObject or RefreshObject cannot be empty");
    }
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
    const TCase cases[] = {
        // A field number beyond the record's fields names no field.
        {u"UPDATE T SET NAME = :7 WHERE ID = :OLD_ID", u"Not found field corresponding parameter 7"},
        {u"UPDATE T SET NAME = :NOPE WHERE ID = :OLD_ID", u"Not found field corresponding parameter NOPE"},
    };
    ds->Open();
    for (const TCase& c : cases) {
        ds->SQLUpdate()->SetText(c.SQL);
        ds->Edit();
        ds->FieldByName(u"QTY")->SetAsInteger(99);
        try {
            ds->Post();
            ADD_FAILURE() << "posted " << StringToUtf8(c.SQL);
        } catch (EDatabaseError& E) {
            EXPECT_EQ(E.Message(), c.Message);
        }
        ds->Cancel();
    }
    // A field number within the record names that field (2 is NAME).
    ds->SQLUpdate()->SetText(u"UPDATE T SET QTY = :3, NAME = :2 WHERE ID = :OLD_1");
    ds->Edit();
    ds->FieldByName(u"NAME")->SetAsString(u"n");
    ds->FieldByName(u"QTY")->SetAsInteger(5);
    ds->Post();
    EXPECT_EQ(Raw(u"SELECT NAME || QTY FROM T WHERE ID = 1"), u"n5");
    // A handler may fill parameters the record does not; without a type they cannot run.
    ds->SQLUpdate()->SetText(u"UPDATE T SET NAME = :EXTRA WHERE ID = :OLD_ID");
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
        F->ExecRaw(u"DELETE FROM T");
        TCustomDADataSet* ds = NewDataSet(u"SELECT ID, NAME FROM T");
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
        const Integer before = Statements();
        ds->ApplyUpdates();
        EXPECT_EQ(Statements() - before, batchSize == 1 ? 10 : 1) << batchSize;
        Connection->Commit();
        ds->CommitUpdates();
        EXPECT_EQ(Raw(u"SELECT COUNT(*) || '/' || SUM(ID) FROM T WHERE NAME = 'n' || ID"), u"10/55") << batchSize;
        ds->Close();
    }
}

TEST_P(DataSetEdit, RefreshRecordReadsTheServerAndRemovesVanishedRows) {
    for (const bool remove : {true, false}) {
        SCOPED_TRACE(remove);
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
        ds->Next();
        ds->Options()->SetStrictUpdate(false);
        ds->RefreshRecord();
        EXPECT_EQ(ds->RowsAffected(), 0);
        EXPECT_EQ(ds->RecordCount(), remove ? 2 : 3);
        ds->Close();
    }
}

TEST_P(DataSetEdit, RefreshAfterInsertReadsServerDefaults) {
    F->ExecRaw(u"CREATE TABLE DEF (ID INTEGER, NAME VARCHAR(20) DEFAULT 'dflt')");
    F->ExecRaw(u"CREATE UNIQUE INDEX DEF_ID ON DEF (ID)");
    TCustomDADataSet* ds = NewDataSet(u"SELECT ID, NAME FROM DEF");
    ds->SetRefreshOptions(TRefreshOptions{roAfterInsert});
    ds->Open();
    ds->Append();
    ds->FieldByName(u"ID")->SetAsInteger(1);
    ds->Post();
    EXPECT_EQ(ds->FieldByName(u"NAME")->AsString(), u"dflt");
    EXPECT_EQ(ds->RecordCount(), 1);
}

TEST_P(DataSetEdit, KeyFieldsAndUpdatingTable) {
    F->ExecRaw(u"CREATE TABLE L (DOC INTEGER, LINE INTEGER, TXT VARCHAR(10))");
    F->ExecRaw(u"CREATE UNIQUE INDEX L_KEY ON L (LINE, DOC)");
    F->ExecRaw(u"INSERT INTO L VALUES (1, 1, 'a'), (1, 2, 'b')");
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
    F->ExecRaw(u"UPDATE T SET CID = 1");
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
    ds->Close();
    // An alias of the FROM clause names the updating table.
    ds->SetUpdatingTable(u"c");
    ds->Open();
    EXPECT_TRUE(ds->FieldByName(u"TNAME")->ReadOnly());
    EXPECT_FALSE(ds->FieldByName(u"CNAME")->ReadOnly());
    ds->Edit();
    ds->FieldByName(u"CNAME")->SetAsString(u"cc");
    ds->Post();
    EXPECT_EQ(Raw(u"SELECT CNAME FROM C WHERE CID = 1"), u"cc");
    ds->Close();
    ds->SetUpdatingTable(u"X");
    try {
        ds->Open();
        ADD_FAILURE() << "opened";
    } catch (EDatabaseError& E) {
        EXPECT_EQ(E.Message(), u"Wrong UpdatingTable value - table X is unknown");
    }
}

INSTANTIATE_TEST_SUITE_P(SQLite, DataSetEdit, ::testing::Values(TDAComponentFixtureFactory(MakeSQLiteFixture)));

}  // namespace
