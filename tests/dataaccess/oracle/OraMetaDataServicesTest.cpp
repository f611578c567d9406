// The metadata dataset of the Oracle session, the accessor class, and the dataset service,
// generator and updater every Oracle dataset uses: the columns a generated UPDATE writes, the
// record lock as a savepoint, CheckMode, and the Unicode CLOB field.
#include "OraQuerySupport.h"

#include "dataaccess/framework/REZevivoDataSet.h"
#include "dataaccess/framework/REZevivoMetaData.h"
#include "dataaccess/framework/REZevivoService.h"
#include "dataaccess/framework/REZevivoUpdater.h"
#include "dataaccess/oracle/OraMetaData.h"
#include "dataaccess/oracle/OraSQL.h"
#include "dataaccess/oracle/OraTrace.h"

namespace {

class OraMetaDataComponentTest : public OraQueryTest {
protected:
    static void SetUpTestSuite() {
        OraQueryTest::SetUpTestSuite();
        engine->CreateSequence("SCOTT", "LEDGER_SEQ");
        engine->CreateTable("SCOTT", TableDef{"LEDGER",
                                              {{"ID", OraType::Number, 6, 0}, {"NAME", OraType::Varchar2, 20}},
                                              {{"LEDGER_PK", 'P', {"ID"}}}});
        OraTableWriter w(*engine, "SCOTT", "LEDGER");
        w.Append({OraValue::Integer(1), OraValue::String("first")});
        w.Append({OraValue::Integer(2), OraValue::String("second")});
    }
    // Column Column of every row of an open dataset, as text.
    static std::vector<String> Column(TDataSet* dataSet, const String& column) {
        std::vector<String> values;
        for (dataSet->First(); !dataSet->Eof(); dataSet->Next()) values.push_back(dataSet->FieldByName(column)->AsString());
        return values;
    }
    TOraQuery* Ledger() {
        // Rows named by their key: a lock by ROWID is refused by the stand-in (ORA-01410).
        TOraQuery* q = Query(u"SELECT * FROM LEDGER ORDER BY ID");
        q->SetName(u"qrLedger");
        q->SetKeyFields(u"ID");
        return q;
    }
};

TEST_F(OraMetaDataComponentTest, MetaDataKindsOverTheServer) {
    std::unique_ptr<TDAMetaData> created(session->CreateMetaData());
    auto* meta = dynamic_cast<TOraMetaData*>(created.get());
    ASSERT_NE(meta, nullptr);
    EXPECT_EQ(meta->Session(), session);
    const struct {
        const char16_t* kind;
        std::vector<const char16_t*> restrictions;
        const char16_t* column;
        std::vector<String> values;
    } cases[] = {
        {u"tables", {u"TABLE_NAME=LEDGER"}, u"TABLE_NAME", {u"LEDGER"}},
        {u"columns", {u"TABLE_NAME=LEDGER"}, u"COLUMN_NAME", {u"ID", u"NAME"}},
        {u"sequences", {u"SCOPE=LOCAL"}, u"SEQUENCE_NAME", {u"LEDGER_SEQ"}},
        {u"users", {u"USER_NAME=HR"}, u"USER_NAME", {u"HR"}},
    };
    for (const auto& c : cases) {
        meta->SetMetaDataKind(c.kind);
        meta->Restrictions()->Clear();
        for (const char16_t* r : c.restrictions) meta->Restrictions()->Add(r);
        meta->Open();
        EXPECT_EQ(Column(meta, c.column), c.values) << StringToUtf8(c.kind);
        meta->Close();
    }
    // A metadata dataset cannot be edited.
    meta->Open();
    EXPECT_FALSE(meta->CanModify());
}

TEST_F(OraMetaDataComponentTest, AccessorClass) {
    EXPECT_EQ(TOraUtils::GetIConnection(session), session->OCIConnection());
    EXPECT_EQ(TOraUtils::FOwner(session->Options()), session);
    EXPECT_EQ(TOraUtils::GetCachedSchema(session), u"SCOTT");
    TStringList names;
    names.Add(u"stale");
    TOraUtils::GetObjectList(session, &names, u"SELECT NAME FROM LEDGER ORDER BY ID");
    EXPECT_EQ(names.Text(), u"first\r\nsecond\r\n");

    TOraSQL update(nullptr);
    update.SetSession(session);
    update.SQL()->SetText(u"UPDATE LEDGER SET NAME = NAME WHERE ID = 2");
    update.Prepare();
    update.ICommand()->SetProp(prStoreRowId, true);
    update.Execute();
    TOraQuery* check = Query(u"SELECT ROWID FROM LEDGER WHERE ID = 2");
    check->Open();
    EXPECT_EQ(TOraUtils::GetRowId(&update), check->Fields()->Fields(0)->AsString());
    EXPECT_THROW(TOraUtils::GetRowId(session), EAssertionFailed);

    TOraTrace trace(nullptr);
    EXPECT_FALSE(TOraUtils::GetDesignCreate(&trace));
    TOraUtils::SetDesignCreate(&trace, true);
    EXPECT_TRUE(TOraUtils::GetDesignCreate(&trace));
    session->Disconnect();
    EXPECT_EQ(TOraUtils::GetCachedSchema(session), u"");
}

TEST_F(OraMetaDataComponentTest, LockOutsideCachedUpdatesIsASavepointTakenBack) {
    TOraQuery* q = Ledger();
    q->SetLockMode(lmPessimistic);
    q->Open();
    const std::size_t mark = Statements().size();
    q->Edit();
    EXPECT_FALSE(session->InTransaction());
    q->Cancel();
    const std::vector<std::string> sent = SentSince(mark);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.front(), "SAVEPOINT LOCK_qrLedger");
    EXPECT_NE(std::find(sent.begin(), sent.end(), "SELECT * FROM LEDGER\nWHERE\n  ID = :Old_ID\nFOR UPDATE NOWAIT"),
              sent.end());
    EXPECT_EQ(sent.back(), "ROLLBACK TO SAVEPOINT LOCK_qrLedger");
    // No transaction of its own: nothing begins, commits or rolls back a whole transaction.
    for (const std::string& s : sent) {
        EXPECT_NE(s.rfind("SET TRANSACTION", 0), 0u) << s;
        EXPECT_NE(s, "ROLLBACK") << s;
        EXPECT_NE(s, "COMMIT") << s;
    }
    EXPECT_FALSE(session->InTransaction());
    // The lock was let go: another session can lock the row.
    TOraSession* other = ConnectedSession();
    EXPECT_EQ(QueryTexts(other->OCIConnection(), u"SELECT NAME FROM LEDGER WHERE ID = 1 FOR UPDATE NOWAIT"),
              std::vector<String>{u"first"});
}

// A lock SQL that is only a FOR clause goes with the statement that reads the row again; without
// a REFRESH SQL of the user's that is the generated one, so the row is locked by its key.
TEST_F(OraMetaDataComponentTest, ALockClauseWithoutARefreshSQLLocksTheRow) {
    TOraQuery* q = Ledger();
    q->SetLockMode(lmPessimistic);
    q->SQLLock()->SetText(u"FOR UPDATE NOWAIT");
    q->Open();
    const std::size_t mark = Statements().size();
    try {
        q->Edit();
    } catch (const Exception& e) {
        ADD_FAILURE() << StringToUtf8(e.Message());
    }
    const std::vector<std::string> sent = SentSince(mark);
    EXPECT_NE(std::find(sent.begin(), sent.end(),
                        "SELECT ID AS \"_0\", NAME AS \"_1\" FROM LEDGER\nWHERE\n  ID = :ID\nFOR UPDATE NOWAIT"),
              sent.end());
    TOraSession* other = ConnectedSession();
    EXPECT_THROW(QueryTexts(other->OCIConnection(), u"SELECT NAME FROM LEDGER WHERE ID = 1 FOR UPDATE NOWAIT"),
                 Exception);
    q->Cancel();
    EXPECT_EQ(QueryTexts(other->OCIConnection(), u"SELECT NAME FROM LEDGER WHERE ID = 1 FOR UPDATE NOWAIT"),
              std::vector<String>{u"first"});
}

TEST_F(OraMetaDataComponentTest, TheSwitchGivesTheFrameworkLockTransaction) {
    OraLockWithTransaction = true;
    auto restore = Finally([] { OraLockWithTransaction = false; });
    TOraQuery* q = Ledger();
    q->SetLockMode(lmPessimistic);
    q->Open();
    q->Edit();
    // The lock started a transaction of its own.
    EXPECT_TRUE(session->InTransaction());
    q->Cancel();
    EXPECT_FALSE(session->InTransaction());
}

TEST_F(OraMetaDataComponentTest, CheckModeDecidesWhetherALockComparesTheRecord) {
    const struct {
        TCheckMode mode;
        bool refused;
    } cases[] = {{cmNone, false}, {cmException, true}, {cmRefresh, false}};
    for (const auto& c : cases) {
        TOraQuery* q = Ledger();
        q->SetLockMode(lmPessimistic);
        q->SetCheckMode(c.mode);
        q->Open();
        // Someone else renames the first row after it was read.
        TOraSession* other = ConnectedSession();
        TOraSQL rename(nullptr);
        rename.SetSession(other);
        rename.SQL()->SetText(u"UPDATE LEDGER SET NAME = 'changed' WHERE ID = 1");
        rename.Execute();
        other->Commit();
        bool refused = false;
        try {
            q->Edit();
            q->Cancel();
        } catch (const EDatabaseError& e) {
            refused = true;
            EXPECT_EQ(e.Message(), u"qrLedger: Record was changed by another user");
        }
        EXPECT_EQ(refused, c.refused) << int(c.mode);
        rename.SQL()->SetText(u"UPDATE LEDGER SET NAME = 'first' WHERE ID = 1");
        rename.Execute();
        other->Commit();
    }
    // Changing CheckMode on a dataset already in use reaches its updater.
    TOraQuery* q = Ledger();
    q->Open();
    auto* updater = dynamic_cast<TDADataSetUpdater*>(q->DataSetService()->Updater());
    ASSERT_NE(updater, nullptr);
    EXPECT_FALSE(updater->CheckOnLock());
    q->SetCheckMode(cmException);
    EXPECT_TRUE(updater->CheckOnLock());
}

TEST_F(OraMetaDataComponentTest, EveryOracleDatasetUsesTheConcreteServiceClasses) {
    TOraQuery* q = Ledger();
    auto* service = dynamic_cast<TOraDataSetService*>(q->DataSetService());
    ASSERT_NE(service, nullptr);
    EXPECT_NE(dynamic_cast<TOraDataSetUpdater*>(service->Updater()), nullptr);
    EXPECT_NE(dynamic_cast<TOraSQLGenerator*>(service->SQLGenerator()), nullptr);
    // A CLOB is a wide memo with Unicode on, a memo without.
    EXPECT_EQ(service->GetFieldClass(ftOraClob), TMemoField::StaticClass());
    session->Options()->SetUseUnicode(true);
    EXPECT_EQ(service->GetFieldClass(ftOraClob), TWideMemoField::StaticClass());
    // The compatibility hook holds for queries alone.
    EXPECT_FALSE(service->StatementHook());
    OraQueryCompatibilityMode = true;
    auto restore = Finally([] { OraQueryCompatibilityMode = false; });
    EXPECT_TRUE(service->StatementHook());
    TOraDataSet plain(nullptr);
    EXPECT_FALSE(dynamic_cast<TOraDataSetService*>(plain.DataSetService())->StatementHook());
}

// Which object columns a generated UPDATE writes: the nested-table and REF fields say whether
// they changed, and a nested table is always written while cached updates are applied.
TEST_F(OraMetaDataComponentTest, ObjectColumnsInTheUpdateFollowTheirFields) {
    const struct {
        const char* what;
        Word dataType;
        bool cached;
        bool fieldModified;
        bool written;
    } cases[] = {
        {"untouched nested table", dcTable, false, false, false},
        {"nested table after a nested post", dcTable, false, true, true},
        {"nested table in cached updates", dcTable, true, false, true},
        {"untouched REF", dcReference, false, false, false},
        {"changed REF", dcReference, false, true, true},
        {"untouched REF in cached updates", dcReference, true, false, false},
    };
    for (const auto& c : cases) {
        TOraQuery q(nullptr);
        q.SetSession(session);
        q.SetCachedUpdates(c.cached);
        // The column's field: the generator finds it by its number.
        TField* field = nullptr;
        if (c.dataType == dcTable) {
            auto* nested = new TOraDataSetField(&q);
            nested->SetModified(c.fieldModified);
            field = nested;
        } else {
            auto* ref = new TOraReferenceField(&q);
            ref->SetModified(c.fieldModified);
            field = ref;
        }
        field->SetFieldName(u"OBJ");
        field->SetDataSet(&q);
        TFieldDesc desc;
        desc.SetName(u"OBJ");
        desc.SetDataType(c.dataType);
        desc.SetFieldNo(static_cast<Word>(field->FieldNo()));
        auto* generator = dynamic_cast<TOraSQLGenerator*>(q.DataSetService() ? static_cast<TDADataSetService*>(q.DataSetService())->SQLGenerator() : nullptr);
        ASSERT_NE(generator, nullptr);
        EXPECT_EQ(generator->FieldModified(&desc, nullptr, nullptr, nullptr), c.written) << c.what;
    }
}

}  // namespace
