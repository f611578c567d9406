// What a record refresh writes into the dataset's row over a driver fixture: calculated fields
// the record keeps follow the refreshed values; large values and variant holders become the
// record's own, shown in a field or not, also through a quick refresh; an update or refresh
// that fails leaves the record the values it had.
#include "dataaccess/framework/REZevivoConnection.h"
#include "dataaccess/framework/REZevivoDataSet.h"
#include "platform/rtl/Strings.h"
#include "tests/dataaccess/framework/ComponentSuite.h"
#include "tests/support/TestDAComponents.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// A persistent field of class F on the dataset.
template <typename F>
F* AddField(TDataSet* DataSet, const String& Name, Integer Size = 0, TFieldKind Kind = fkData) {
    auto* field = new F(DataSet);
    field->SetFieldName(Name);
    if (Size) field->SetSize(Size);
    field->SetFieldKind(Kind);
    field->SetDataSet(DataSet);
    return field;
}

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
        AddField<TLargeintField>(ds, u"ID");
        AddField<TWideStringField>(ds, u"NAME", 20);
        auto* upper = AddField<TStringField>(ds, u"UPPER_NAME", 20, fkCalculated);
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

// A table whose VARIANT column the record keeps in shared variant holders.
class UpdaterSharedValues : public UpdaterRow {
protected:
    void SetUp() override {
        UpdaterRow::SetUp();
        F->ExecRaw(u"CREATE TABLE V (ID INTEGER PRIMARY KEY, NAME VARCHAR(20), VAL VARIANT, NOTE CLOB)");
        F->ExecRaw(u"INSERT INTO V VALUES (1, 'a', 'first', 'note'), (2, 'b', 42, 'other')");
    }
    // The dataset over V; with ShowValue false its fields leave VAL out, and the user's
    // refresh statement still reads it.
    TTestDADataSet* Open(bool ShowValue, bool CachedUpdates = false) {
        auto* ds = new TTestDADataSet(Owner.get());
        ds->SetConnection(Connection);
        ds->SQL()->SetText(u"SELECT ID, NAME, VAL, NOTE FROM V ORDER BY ID");
        ds->SetKeyFields(u"ID");
        ds->SetCachedUpdates(CachedUpdates);
        if (!ShowValue) {
            ds->SQLRefresh()->SetText(u"SELECT ID, NAME, VAL, NOTE FROM V WHERE ID = :ID");
            AddField<TLargeintField>(ds, u"ID");
            AddField<TWideStringField>(ds, u"NAME", 20);
        }
        ds->Open();
        return ds;
    }
    // VAL of the current record as the record set holds it, whether a field shows it or not:
    // its text, "null" for a null.
    static String RecordValue(TTestDADataSet* Ds) { return Shown(RecordVariant(Ds)); }
    static String Shown(const Variant& Value) { return VarIsNull(Value) ? String(u"null") : Value.AsString(); }
    static Variant RecordVariant(TTestDADataSet* Ds) {
        TFieldDesc* desc = Ds->IRecordSet()->FindField(u"VAL");
        EXPECT_NE(desc, nullptr);
        if (!desc) return Variant();
        EXPECT_EQ(desc->DataType(), dcVariant);
        Variant value;
        Ds->IRecordSet()->GetFieldAsVariant(desc->FieldNo(), Ds->ActiveBuffer(), value);
        return value;
    }
};

// A refresh hands the record the holders it fetched: the record has the server's value in a
// field or without one, the stored record too, and an edit given up keeps it.
TEST_P(UpdaterSharedValues, RefreshedVariantValuesReachTheRecordWithOrWithoutAField) {
    struct TCase {
        const char* Name;
        bool ShowValue;
        const char16_t* Refreshed;
        const char16_t* Expected;
    };
    const std::vector<TCase> cases = {
        {"in a field, text", true, u"'server'", u"server"},
        {"in a field, a number", true, u"7", u"7"},
        {"in a field, null", true, u"NULL", u"null"},
        {"without a field, text", false, u"'server'", u"server"},
        {"without a field, a number", false, u"7", u"7"},
        {"without a field, null", false, u"NULL", u"null"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        F->ExecRaw(u"UPDATE V SET VAL = 'first' WHERE ID = 1");
        TTestDADataSet* ds = Open(c.ShowValue);
        EXPECT_EQ(RecordValue(ds), u"first");
        F->ExecRaw(u"UPDATE V SET VAL = " + String(c.Refreshed) + u" WHERE ID = 1");
        ds->RefreshRecord();
        EXPECT_EQ(RecordValue(ds), c.Expected);
        if (c.ShowValue) {
            EXPECT_EQ(Shown(ds->FieldByName(u"VAL")->Value()), c.Expected);
        }
        ds->Next();
        EXPECT_EQ(RecordValue(ds), u"42");
        ds->First();
        EXPECT_EQ(RecordValue(ds), c.Expected);
        ds->Edit();
        ds->FieldByName(u"NAME")->SetAsString(u"x");
        ds->Cancel();
        EXPECT_EQ(RecordValue(ds), c.Expected);
        delete ds;
    }
}

// A refresh after the update brings the server's value into the record. When the update fails
// after that refresh, the record keeps what it had: a posted edit can be given up, and a cached
// change stays as cached, ready to be applied again or cancelled.
TEST_P(UpdaterSharedValues, AFailedUpdateLeavesTheRecordItsOwnValues) {
    struct TCase {
        const char* Name;
        bool CachedUpdates;
        bool Fail;
        const char16_t* IndexFieldNames = u"";
    };
    const std::vector<TCase> cases = {
        {"posted", false, false},
        {"posted, failing", false, true},
        {"cached updates applied", true, false},
        {"cached updates applied, ordered by the value", true, false, u"VAL"},
        {"cached updates applied, failing", true, true},
        {"cached updates applied, ordered by the value, failing", true, true, u"VAL"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        F->ExecRaw(u"UPDATE V SET NAME = 'a', VAL = 'first', NOTE = 'note' WHERE ID = 1");
        TTestDADataSet* ds = Open(true, c.CachedUpdates);
        ds->SetIndexFieldNames(c.IndexFieldNames);
        ds->SetRefreshOptions(TRefreshOptions{roAfterUpdate});
        ASSERT_TRUE(ds->Locate(u"ID", 1, TLocateOptions{}));
        const bool fail = c.Fail;
        ds->SetAfterUpdateExecute([fail](TDataSet*, TStatementTypes Types, TParams*) {
            if (fail && Types.Contains(stRefresh)) throw EDatabaseError(u"refresh refused");
        });
        ds->Edit();
        ds->FieldByName(u"NAME")->SetAsString(u"edited");
        // Another user changes the value meanwhile; the refresh after the update reads it.
        F->ExecRaw(u"UPDATE V SET VAL = 'server', NOTE = 'server note' WHERE ID = 1");
        auto apply = [&] {
            ds->Post();
            if (c.CachedUpdates) ds->ApplyUpdates();
        };
        if (!c.Fail) {
            apply();
            EXPECT_EQ(ds->FieldByName(u"VAL")->AsString(), u"server");
            EXPECT_EQ(ds->FieldByName(u"NOTE")->AsString(), u"server note");
            EXPECT_EQ(ds->FieldByName(u"NAME")->AsString(), u"edited");
            if (c.CachedUpdates) ds->CommitUpdates();
            ASSERT_TRUE(ds->Locate(u"ID", 1, TLocateOptions{}));
            EXPECT_EQ(ds->FieldByName(u"VAL")->AsString(), u"server");
            delete ds;
            continue;
        }
        EXPECT_THROW(apply(), EDatabaseError);
        EXPECT_EQ(ds->State(), c.CachedUpdates ? dsBrowse : dsEdit);
        EXPECT_EQ(ds->FieldByName(u"NAME")->AsString(), u"edited");
        if (c.CachedUpdates) {
            // The change is still the cached one, the value the record had before the apply.
            EXPECT_EQ(ds->FieldByName(u"VAL")->AsString(), u"first");
            EXPECT_EQ(ds->FieldByName(u"NOTE")->AsString(), u"note");
            ds->CancelUpdates();
        } else {
            ds->Cancel();
        }
        ASSERT_TRUE(ds->Locate(u"ID", 1, TLocateOptions{}));
        EXPECT_EQ(ds->FieldByName(u"NAME")->AsString(), u"a");
        EXPECT_EQ(ds->FieldByName(u"VAL")->AsString(), u"first");
        EXPECT_EQ(ds->FieldByName(u"NOTE")->AsString(), u"note");
        delete ds;
    }
}

// A refresh whose calculated fields fail leaves the record as it was: the large and variant
// values it had are still there, in the record and in the stored record.
TEST_P(UpdaterSharedValues, ARefreshFailingInItsCalculatedFieldsLeavesTheRecord) {
    F->ExecRaw(u"CREATE TABLE C (ID INTEGER PRIMARY KEY, NOTE CLOB, VAL VARIANT)");
    F->ExecRaw(u"INSERT INTO C VALUES (1, 'first', 'one'), (2, 'second', 2)");
    auto* ds = new TCalcCachingDataSet(Owner.get());
    ds->SetConnection(Connection);
    ds->SQL()->SetText(u"SELECT ID, NOTE, VAL FROM C ORDER BY ID");
    ds->SetKeyFields(u"ID");
    ds->SetCacheCalcFields(true);
    AddField<TLargeintField>(ds, u"ID");
    AddField<TWideMemoField>(ds, u"NOTE");
    AddField<TVariantField>(ds, u"VAL");
    auto* shown = AddField<TStringField>(ds, u"SHOWN", 40, fkCalculated);
    bool fail = false;
    ds->SetOnCalcFields([shown, &fail](TDataSet* D) {
        if (fail) throw EDatabaseError(u"calculation failed");
        shown->SetAsString(D->FieldByName(u"NOTE")->AsString() + u"/" + D->FieldByName(u"VAL")->AsString());
    });
    ds->Open();
    EXPECT_EQ(shown->AsString(), u"first/one");
    F->ExecRaw(u"UPDATE C SET NOTE = 'server', VAL = 'uno' WHERE ID = 1");
    fail = true;
    EXPECT_THROW(ds->RefreshRecord(), EDatabaseError);
    fail = false;
    EXPECT_EQ(ds->FieldByName(u"NOTE")->AsString(), u"first");
    EXPECT_EQ(ds->FieldByName(u"VAL")->AsString(), u"one");
    ds->Next();
    ds->First();
    EXPECT_EQ(ds->FieldByName(u"NOTE")->AsString(), u"first");
    EXPECT_EQ(ds->FieldByName(u"VAL")->AsString(), u"one");
    ds->RefreshRecord();
    EXPECT_EQ(shown->AsString(), u"server/uno");
    delete ds;
}

// A quick refresh merges the server's changed rows: their large and variant values are the
// records' own, so an edit given up afterwards keeps them.
TEST_P(UpdaterSharedValues, QuickRefreshBringsLargeAndVariantValues) {
    F->ExecRaw(u"CREATE TABLE Q (ID INTEGER PRIMARY KEY, NAME VARCHAR(20), NOTE CLOB, VAL VARIANT)");
    F->ExecRaw(u"INSERT INTO Q VALUES (1, 'a', 'first', 'one'), (2, 'b', 'second', 2)");
    auto* ds = new TTestDADataSet(Owner.get());
    ds->SetConnection(Connection);
    ds->SQL()->SetText(u"SELECT ID, NAME, NOTE, VAL FROM Q ORDER BY ID");
    ds->SetKeyFields(u"ID");
    ds->Open();
    F->ExecRaw(u"UPDATE Q SET NOTE = 'changed', VAL = 'uno' WHERE ID = 1");
    ds->RefreshChangedRecords();
    auto rows = [ds] {
        std::vector<String> seen;
        for (ds->First(); !ds->Eof(); ds->Next())
            seen.push_back(ds->FieldByName(u"ID")->AsString() + u" " + ds->FieldByName(u"NOTE")->AsString() + u" " +
                           Shown(ds->FieldByName(u"VAL")->Value()));
        return seen;
    };
    const std::vector<String> expected = {u"1 changed uno", u"2 second 2"};
    EXPECT_EQ(rows(), expected);
    for (Integer id = 1; id <= 2; ++id) {
        ASSERT_TRUE(ds->Locate(u"ID", id, TLocateOptions{}));
        ds->Edit();
        ds->FieldByName(u"NAME")->SetAsString(u"x");
        ds->Cancel();
    }
    EXPECT_EQ(rows(), expected);
    delete ds;
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(SQLite, UpdaterSharedValues,
                         ::testing::Values(TDAComponentFixtureFactory(MakeSQLiteFixture)));
INSTANTIATE_TEST_SUITE_P(SQLite, UpdaterRow, ::testing::Values(TDAComponentFixtureFactory(MakeSQLiteFixture)));
