// What a record refresh writes into the dataset's row over a driver fixture: calculated fields
// the record keeps follow the refreshed values.
#include "dataaccess/framework/REZevivoConnection.h"
#include "dataaccess/framework/REZevivoDataSet.h"
#include "platform/rtl/Strings.h"
#include "tests/dataaccess/framework/ComponentSuite.h"
#include "tests/support/TestDAComponents.h"

#include <gtest/gtest.h>

namespace {

// A dataset whose calculated fields can be kept in the record cache.
class TCalcCachingDataSet : public TTestDADataSet {
    QV_CLASS(TCalcCachingDataSet, TTestDADataSet)
    explicit TCalcCachingDataSet(TComponent* Owner) : TTestDADataSet(Owner) {}
    using TTestDADataSet::SetCacheCalcFields;
};

class UpdaterRow : public TComponentSuite {
protected:
    void SetUp() override {
        TComponentSuite::SetUp();
        F->ExecRaw(u"CREATE TABLE T (ID INTEGER, NAME VARCHAR(20))");
        F->ExecRaw(u"CREATE UNIQUE INDEX T_ID ON T (ID)");
        F->ExecRaw(u"INSERT INTO T VALUES (1, 'one'), (2, 'two')");
        Connection = NewConnection();
    }
    TCustomDAConnection* Connection = nullptr;
};

TEST_P(UpdaterRow, RefreshRecomputesCalculatedFieldsTheRecordKeeps) {
    for (const bool cached : {false, true}) {
        SCOPED_TRACE(cached ? "kept in the record" : "calculated on reading");
        F->ExecRaw(u"UPDATE T SET NAME = 'one' WHERE ID = 1");
        auto* ds = new TCalcCachingDataSet(Owner.get());
        ds->SetConnection(Connection);
        ds->SQL()->SetText(u"SELECT ID, NAME FROM T ORDER BY ID");
        ds->SetCacheCalcFields(cached);
        auto* id = new TLargeintField(ds);
        id->SetFieldName(u"ID");
        id->SetDataSet(ds);
        auto* name = new TWideStringField(ds);
        name->SetFieldName(u"NAME");
        name->SetSize(20);
        name->SetDataSet(ds);
        auto* upper = new TStringField(ds);
        upper->SetFieldName(u"UPPER_NAME");
        upper->SetSize(20);
        upper->SetFieldKind(fkCalculated);
        upper->SetDataSet(ds);
        ds->SetOnCalcFields(
            [upper](TDataSet* D) { upper->SetAsString(AnsiUpperCase(D->FieldByName(u"NAME")->AsString())); });
        ds->Open();
        EXPECT_EQ(upper->AsString(), u"ONE");
        F->ExecRaw(u"UPDATE T SET NAME = 'uno' WHERE ID = 1");
        ds->RefreshRecord();
        EXPECT_EQ(ds->FieldByName(u"NAME")->AsString(), u"uno");
        EXPECT_EQ(upper->AsString(), u"UNO");
        // The stored record carries it too.
        ds->Next();
        ds->First();
        EXPECT_EQ(upper->AsString(), u"UNO");
        delete ds;
    }
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(SQLite, UpdaterRow, ::testing::Values(TDAComponentFixtureFactory(MakeSQLiteFixture)));
