// A filter whose verdict changes while a record is shown: the record filter event reads the
// application's state (a threshold a search box sets without filtering again), a calculated
// field raises for a record it could read before. An edit of such a record is stored on the
// record it was begun on, never on the next one shown; a post refused before anything was
// stored leaves the edit in the user's hands with the values typed.
#include "dataaccess/core/VirtualTable.h"
#include "platform/rtl/CodePage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using TIdN = std::pair<Integer, Integer>;
using TIdNs = std::vector<TIdN>;

// ID and N: 1/9, 2/1, 3/8, 4/6, all shown by the record filter event N >= threshold (0).
class ChangedVerdictEdit : public ::testing::Test {
protected:
    static constexpr const char16_t* CalcError = u"no rate for this N";

    void Build(bool cached, bool calculated = false) {
        table = std::make_unique<TVirtualTable>();
        t = table.get();
        t->AddField(u"ID", ftInteger);
        t->AddField(u"N", ftInteger);
        if (calculated) AddRate();
        t->Open();
        for (const TIdN& row : Fixture()) {
            t->Append();
            t->FieldByName(u"ID")->SetAsInteger(row.first);
            t->FieldByName(u"N")->SetAsInteger(row.second);
            t->Post();
        }
        if (cached) {
            t->Close();
            t->SetCachedUpdates(true);
            t->Open();
        }
        threshold = 0;
        t->SetOnFilterRecord([this](TDataSet* ds, bool& accept) { accept = ds->FieldByName(u"N")->AsInteger() >= threshold; });
        t->SetFiltered(true);
    }
    // RATE, worked out from N through the application's table of rates; a missing rate raises,
    // as a lookup whose entry went would.
    void AddRate() {
        for (Integer i = 0; i < t->FieldDefs()->Count(); ++i) t->FieldDefs()->Items(i)->CreateField(t);
        auto* rate = new TIntegerField(t);
        rate->SetFieldName(u"RATE");
        rate->SetFieldKind(fkCalculated);
        rate->SetDataSet(t);
        for (Integer n = 0; n <= 20; ++n) rates[n] = 10 * n;
        t->SetOnCalcFields([this](TDataSet* ds) {
            ++calculations;
            const Integer n = ds->FieldByName(u"N")->AsInteger();
            if (calculations == raiseAtCalculation || !rates.count(n)) throw Exception(CalcError);
            ds->FieldByName(u"RATE")->SetAsInteger(rates[n]);
        });
    }
    static TIdNs Fixture() { return {{1, 9}, {2, 1}, {3, 8}, {4, 6}}; }
    Integer Id() { return t->FieldByName(u"ID")->AsInteger(); }
    Integer N() { return t->FieldByName(u"N")->AsInteger(); }
    bool GoTo(Integer id) {
        for (t->First(); !t->Eof(); t->Next())
            if (Id() == id) return true;
        return false;
    }
    // The rows shown walking forwards; every RecNo its place in the walk, the count theirs.
    TIdNs Shown() {
        TIdNs rows;
        for (t->First(); !t->Eof(); t->Next()) {
            rows.emplace_back(Id(), N());
            EXPECT_EQ(t->RecNo(), Integer(rows.size())) << "ID " << Id();
        }
        EXPECT_EQ(t->RecordCount(), Integer(rows.size()));
        return rows;
    }
    // Every row stored, whatever the filter says.
    TIdNs Stored() {
        t->SetFiltered(false);
        TIdNs rows = Shown();
        t->SetFiltered(true);
        return rows;
    }
    // The fixture with row id's N replaced: the rule's answer for an edit of row id.
    static TIdNs FixtureWith(Integer id, Integer n) {
        TIdNs rows = Fixture();
        for (TIdN& row : rows)
            if (row.first == id) row.second = n;
        return rows;
    }
    static TIdNs WithNAtLeast(const TIdNs& rows, Integer least) {
        TIdNs kept;
        for (const TIdN& row : rows)
            if (row.second >= least) kept.push_back(row);
        return kept;
    }
    bool Raises(const std::function<void()>& step, const String& message) {
        try {
            step();
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), message);
            return true;
        }
        return false;
    }

    std::unique_ptr<TVirtualTable> table;
    TVirtualTable* t = nullptr;
    Integer threshold = 0;
    std::map<Integer, Integer> rates;
    Integer calculations = 0;
    Integer raiseAtCalculation = -1;
};

// The threshold rises while a record stands shown; the user edits that record to a value the
// filter shows and posts. The edit is stored on that record, nothing else changes, and the
// record stands current with its new value; with cached updates the apply hands over that
// record with its own old and new values.
TEST_F(ChangedVerdictEdit, AnEditIsStoredOnTheRecordItWasBegunOn) {
    const struct {
        const char* Name;
        bool Cached;
        const char16_t* Sort;
        Integer Threshold;
        Integer EditedId;
        Integer NewN;
    } cases[] = {
        {"a shown record after it", false, u"", 5, 2, 7},
        {"no shown record after it", false, u"", 7, 4, 7},
        {"sorted by N descending", false, u"N DESC", 5, 2, 7},
        {"cached, a shown record after it", true, u"", 5, 2, 7},
        {"cached, no shown record after it", true, u"", 7, 4, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Build(c.Cached);
        t->SetIndexFieldNames(c.Sort);
        ASSERT_TRUE(GoTo(c.EditedId));
        threshold = c.Threshold;
        const Integer oldN = N();
        t->Edit();
        t->FieldByName(u"N")->SetAsInteger(c.NewN);
        EXPECT_NO_THROW(t->Post());
        EXPECT_EQ(t->State(), dsBrowse);
        EXPECT_EQ(Id(), c.EditedId);
        EXPECT_EQ(N(), c.NewN);
        const TIdNs expected = FixtureWith(c.EditedId, c.NewN);
        TIdNs stored = Stored();
        std::sort(stored.begin(), stored.end());
        EXPECT_EQ(stored, expected);
        // Judged afresh, the rows the threshold passes.
        t->SetFiltered(false);
        t->SetFiltered(true);
        TIdNs shown = Shown();
        std::sort(shown.begin(), shown.end());
        EXPECT_EQ(shown, WithNAtLeast(expected, c.Threshold));
        if (!c.Cached) continue;
        std::vector<std::tuple<Integer, Integer, Integer>> handed;
        t->SetOnUpdateRecord([&](TDataSet*, TUpdateKind, TUpdateAction& action) {
            handed.emplace_back(Id(), N(), t->FieldByName(u"N")->OldValue().AsInteger());
            action = uaApplied;
        });
        t->ApplyUpdates();
        EXPECT_EQ(handed, (std::vector<std::tuple<Integer, Integer, Integer>>{{c.EditedId, c.NewN, oldN}}));
    }
}

// A calculated field the filter reads raises for the record's old values once the post began
// (a rate that went from the application's table): the error is told before anything was
// stored, the table stays in edit with the value typed, and the next post stores it, once,
// after an earlier post that was stored.
TEST_F(ChangedVerdictEdit, APostRefusedBeforeAnythingWasStoredLeavesTheEditWithTheValuesTyped) {
    for (const bool cached : {false, true}) {
        SCOPED_TRACE(cached ? "cached" : "plain");
        Build(cached, true);
        // An earlier post, stored.
        ASSERT_TRUE(GoTo(1));
        t->Edit();
        t->FieldByName(u"N")->SetAsInteger(10);
        t->Post();
        ASSERT_TRUE(GoTo(2));
        t->Edit();
        t->FieldByName(u"N")->SetAsInteger(7);
        // The next calculation raises: the first one the post makes.
        raiseAtCalculation = calculations + 1;
        EXPECT_TRUE(Raises([&] { t->Post(); }, CalcError));
        raiseAtCalculation = -1;
        EXPECT_EQ(t->State(), dsEdit);
        EXPECT_EQ(N(), 7);
        t->Post();
        EXPECT_EQ(t->State(), dsBrowse);
        EXPECT_EQ(Id(), 2);
        EXPECT_EQ(N(), 7);
        TIdNs expected = FixtureWith(2, 7);
        expected[0].second = 10;
        EXPECT_EQ(Stored(), expected);
        EXPECT_EQ(t->UpdatesPending(), cached);
    }
}

// A sort text refused (a format error, a field not found) leaves the sort the records stand
// in, named alike by the table and its record cache: records changed afterwards still take
// their places in it.
TEST_F(ChangedVerdictEdit, ARefusedSortLeavesTheSortInPlace) {
    for (const char16_t* refused : {u"N DESC DESC", u"NOPE", u"N; NOPE"}) {
        SCOPED_TRACE(StringToUtf8(refused));
        Build(false);
        t->SetIndexFieldNames(u"N DESC");
        EXPECT_THROW(t->SetIndexFieldNames(refused), Exception);
        EXPECT_EQ(t->IndexFieldNames(), u"N DESC");
        auto* data = dynamic_cast<TMemData*>(t->Data());
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->IndexFieldNames(), u"N DESC");
        ASSERT_EQ(data->IndexFields().Count(), 1);
        EXPECT_TRUE(data->IndexFields().Items(0)->DescendingOrder);
        ASSERT_TRUE(GoTo(2));
        t->Edit();
        t->FieldByName(u"N")->SetAsInteger(20);
        t->Post();
        t->Append();
        t->FieldByName(u"ID")->SetAsInteger(5);
        t->FieldByName(u"N")->SetAsInteger(7);
        t->Post();
        EXPECT_EQ(Shown(), (TIdNs{{2, 20}, {1, 9}, {3, 8}, {5, 7}, {4, 6}}));
        t->Close();
        t->Open();
        EXPECT_EQ(Shown(), (TIdNs{{2, 20}, {1, 9}, {3, 8}, {5, 7}, {4, 6}}));
    }
}

// A revert or a cancel judges the records it puts back; the calculated field the filter reads
// raises there. The error is told after the change stands reverted: its old values, the count
// and the numbers of the rows shown, nothing left to apply.
TEST_F(ChangedVerdictEdit, ARevertWhoseCalculatedFieldRaisesStandsWhole) {
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancel" : "revert");
        Build(true, true);
        ASSERT_TRUE(GoTo(2));
        t->Edit();
        t->FieldByName(u"N")->SetAsInteger(7);
        t->Post();
        threshold = 5;
        raiseAtCalculation = calculations + 1;
        EXPECT_TRUE(Raises([&] { cancel ? t->CancelUpdates() : t->RevertRecord(); }, CalcError));
        raiseAtCalculation = -1;
        EXPECT_EQ(Shown(), (TIdNs{{1, 9}, {3, 8}, {4, 6}}));
        EXPECT_EQ(Stored(), Fixture());
        EXPECT_FALSE(t->UpdatesPending());
    }
}

}  // namespace
