// What a record refresh writes into the dataset's row over a driver fixture: calculated fields
// the record keeps follow the refreshed values.
#include "dataaccess/framework/REZevivoConnection.h"
#include "dataaccess/framework/REZevivoDataSet.h"
#include "platform/rtl/Strings.h"
#include "tests/dataaccess/framework/ComponentSuite.h"
#include "tests/support/TestDAComponents.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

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

// A refreshed large value becomes the record's own: the refresh leaves no pending change in it,
// so an edit that is given up afterwards goes back to the refreshed value, and one that is
// posted keeps the edited value.
TEST_P(UpdaterRow, RefreshedBlobsAreTheRecordsValueForLaterEdits) {
    struct TCase {
        const char* Name;
        std::function<void(TDataSet*)> AfterRefresh;
        const char16_t* Expected;
        const char16_t* Refreshed = u"'refreshed'";
        bool CachedUpdates = false;
    };
    const std::vector<TCase> cases = {
        {"an edit given up", [](TDataSet* D) { D->Edit(), D->Cancel(); }, u"refreshed"},
        {"the value edited, then given up",
         [](TDataSet* D) { D->Edit(), D->FieldByName(u"NOTE")->SetAsString(u"mine"), D->Cancel(); }, u"refreshed"},
        {"another field edited, then given up",
         [](TDataSet* D) { D->Edit(), D->FieldByName(u"NAME")->SetAsString(u"x"), D->Cancel(); }, u"refreshed"},
        {"the value edited and posted",
         [](TDataSet* D) { D->Edit(), D->FieldByName(u"NOTE")->SetAsString(u"mine"), D->Post(); }, u"mine"},
        {"a second refresh", [](TDataSet* D) { static_cast<TCustomDADataSet*>(D)->RefreshRecord(); }, u"refreshed"},
        {"refreshed to null, an edit given up", [](TDataSet* D) { D->Edit(), D->Cancel(); }, u"", u"NULL"},
        {"cached updates: the value edited and posted, then the change cancelled",
         [](TDataSet* D) {
             D->Edit(), D->FieldByName(u"NOTE")->SetAsString(u"mine"), D->Post();
             EXPECT_EQ(D->FieldByName(u"NOTE")->AsString(), u"mine");
             static_cast<TCustomDADataSet*>(D)->CancelUpdates();
         },
         u"refreshed", u"'refreshed'", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        F->ExecRaw(u"DROP TABLE IF EXISTS B");
        F->ExecRaw(u"CREATE TABLE B (ID INTEGER PRIMARY KEY, NAME VARCHAR(20), NOTE CLOB)");
        F->ExecRaw(u"INSERT INTO B VALUES (1, 'a', 'first'), (2, 'b', 'other')");
        auto* ds = new TTestDADataSet(Owner.get());
        ds->SetConnection(Connection);
        ds->SQL()->SetText(u"SELECT ID, NAME, NOTE FROM B ORDER BY ID");
        ds->SetKeyFields(u"ID");
        ds->SetCachedUpdates(c.CachedUpdates);
        ds->Open();
        ASSERT_TRUE(ds->FieldByName(u"NOTE")->IsBlob());
        EXPECT_EQ(ds->FieldByName(u"NOTE")->AsString(), u"first");
        F->ExecRaw(u"UPDATE B SET NOTE = " + String(c.Refreshed) + u" WHERE ID = 1");
        ds->RefreshRecord();
        const bool null = String(c.Refreshed) == u"NULL";
        EXPECT_EQ(ds->FieldByName(u"NOTE")->IsNull(), null);
        c.AfterRefresh(ds);
        EXPECT_EQ(ds->FieldByName(u"NOTE")->AsString(), String(c.Expected));
        EXPECT_EQ(ds->FieldByName(u"NOTE")->IsNull(), null);
        // The stored record holds the same.
        ds->Next();
        EXPECT_EQ(ds->FieldByName(u"NOTE")->AsString(), u"other");
        ds->First();
        EXPECT_EQ(ds->FieldByName(u"NOTE")->AsString(), String(c.Expected));
        delete ds;
    }
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(SQLite, UpdaterRow, ::testing::Values(TDAComponentFixtureFactory(MakeSQLiteFixture)));
