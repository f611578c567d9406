// A change whose filter verdict raises: the filter text CODE > 5 cannot read a CODE of 'abc' as
// a number, an ordinary mistake of the user. The insert, the edit or the apply that meets it
// reports the error and leaves the table as it was before, or the change whole: never a record
// linked but not counted, a count that disagrees with the rows shown, or a change that is
// handed to the apply handler a second time.
#include "dataaccess/core/VirtualTable.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Strings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr Integer VerdictRows = 10;
constexpr Integer VerdictNewId = 100;

// ID and CODE; rows 1..10 with CODE "11".."20", all shown by the filter CODE > 5.
class RaisingVerdictChange : public ::testing::Test {
protected:
    void SetUp() override { Build(false); }
    // A fresh table; with cached updates on when asked.
    void Build(bool cached) {
        table = std::make_unique<TVirtualTable>();
        t = table.get();
        t->AddField(u"ID", ftInteger);
        t->AddField(u"CODE", ftString, 8);
        t->Open();
        for (Integer id = 1; id <= VerdictRows; ++id) {
            t->Append();
            SetRow(id, IntToStr(id + 10));
            t->Post();
        }
        if (cached) {
            t->Close();
            t->SetCachedUpdates(true);
            t->Open();
        }
        t->SetFilter(u"CODE > 5");
        t->SetFiltered(true);
    }
    void SetRow(Integer id, const String& code) {
        t->FieldByName(u"ID")->SetAsInteger(id);
        t->FieldByName(u"CODE")->SetAsString(code);
    }
    void SetCode(const String& code) { t->FieldByName(u"CODE")->SetAsString(code); }
    Integer Id() { return t->FieldByName(u"ID")->AsInteger(); }
    bool Raises(const std::function<void()>& step) {
        try {
            step();
        } catch (const Exception&) {
            return true;
        }
        return false;
    }
    // The IDs walked forwards; each row's RecNo must be its place in the walk.
    std::vector<Integer> Shown() {
        std::vector<Integer> ids;
        for (t->First(); !t->Eof(); t->Next()) {
            ids.push_back(Id());
            EXPECT_EQ(t->RecNo(), Integer(ids.size())) << "ID " << Id();
        }
        EXPECT_EQ(t->RecordCount(), Integer(ids.size()));
        return ids;
    }
    static std::vector<Integer> Ids(Integer from, Integer to, std::vector<Integer> more = {}) {
        std::vector<Integer> ids;
        for (Integer id = from; id <= to; ++id) ids.push_back(id);
        ids.insert(ids.end(), more.begin(), more.end());
        return ids;
    }
    std::unique_ptr<TVirtualTable> table;
    TVirtualTable* t = nullptr;
};

// An insert whose verdict raises leaves no record: the insert can be cancelled, or corrected
// and posted once, and then stands whole (counted, in its place, pending with cached updates).
TEST_F(RaisingVerdictChange, AnInsertWhoseVerdictRaisesLeavesNoRecord) {
    const struct {
        const char* Name;
        bool Cached;
        bool Sorted;
        bool Corrected;  // else cancelled
    } cases[] = {
        {"cancelled", false, false, false},
        {"corrected", false, false, true},
        {"sorted, corrected", false, true, true},
        {"cached, cancelled", true, false, false},
        {"cached, corrected", true, false, true},
        {"cached and sorted, corrected", true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Build(c.Cached);
        // Sorted by CODE descending: the new row (CODE "30") goes first.
        if (c.Sorted) t->SetIndexFieldNames(u"CODE DESC");
        const std::vector<Integer> before = Shown();
        t->First();
        t->MoveBy(3);
        t->Insert();
        SetRow(VerdictNewId, u"abc");
        EXPECT_TRUE(Raises([&] { t->Post(); }));
        EXPECT_EQ(t->State(), dsInsert);
        if (c.Corrected) {
            SetCode(u"30");
            t->Post();
        } else {
            EXPECT_FALSE(Raises([&] { t->Cancel(); }));
        }
        EXPECT_EQ(t->State(), dsBrowse);
        std::vector<Integer> shown = Shown();
        if (!c.Corrected) {
            EXPECT_EQ(shown, before);
        } else {
            EXPECT_EQ(std::count(shown.begin(), shown.end(), VerdictNewId), 1);
            EXPECT_EQ(shown.size(), before.size() + 1);
            if (c.Sorted) {
                EXPECT_EQ(shown.front(), VerdictNewId);
            }
        }
        if (!c.Cached) continue;
        EXPECT_EQ(t->UpdatesPending(), c.Corrected);
        std::vector<Integer> handed;
        t->SetOnUpdateRecord([&](TDataSet*, TUpdateKind, TUpdateAction& action) {
            handed.push_back(Id());
            action = uaApplied;
        });
        t->ApplyUpdates();
        EXPECT_EQ(handed, c.Corrected ? std::vector<Integer>{VerdictNewId} : std::vector<Integer>{});
        t->SetOnUpdateRecord(nullptr);
    }
}

// An edit whose verdict raises leaves the record as it was, counted and numbered; corrected
// to a value the filter hides, it leaves the rows shown, their count and numbers in step.
TEST_F(RaisingVerdictChange, AnEditWhoseVerdictRaisesLeavesTheRecordAndTheCount) {
    for (const bool cached : {false, true}) {
        SCOPED_TRACE(cached ? "cached" : "plain");
        Build(cached);
        t->First();
        t->MoveBy(2);
        ASSERT_EQ(Id(), 3);
        t->Edit();
        SetCode(u"abc");
        EXPECT_TRUE(Raises([&] { t->Post(); }));
        EXPECT_EQ(t->State(), dsEdit);
        t->Cancel();
        EXPECT_EQ(Shown(), Ids(1, VerdictRows));
        EXPECT_EQ(t->UpdatesPending(), false);
        // The filter no longer shows it once corrected to 1.
        t->First();
        t->MoveBy(2);
        t->Edit();
        SetCode(u"abc");
        EXPECT_TRUE(Raises([&] { t->Post(); }));
        SetCode(u"1");
        t->Post();
        std::vector<Integer> expected = Ids(1, 2, Ids(4, VerdictRows));
        EXPECT_EQ(Shown(), expected);
        EXPECT_EQ(t->UpdatesPending(), cached);
    }
}

// The apply handler leaves a CODE the filter cannot read (a value the server filled in): the
// apply reports the error, and the changes handed over before it, that one included, are
// recorded as applied; the next apply hands over only those still pending.
TEST_F(RaisingVerdictChange, AnApplyWhoseVerdictRaisesHandsNoChangeOverTwice) {
    Build(true);
    for (Integer k = 1; k <= 3; ++k) {
        t->First();
        t->MoveBy(k);
        t->Edit();
        SetCode(IntToStr(30 + k));
        t->Post();
    }
    std::vector<Integer> handed;
    bool rewrite = true;
    t->SetOnUpdateRecord([&](TDataSet*, TUpdateKind, TUpdateAction& action) {
        handed.push_back(Id());
        if (rewrite && Id() == 3) t->FieldByName(u"CODE")->SetNewValue(Variant(String(u"abc")));
        action = uaApplied;
    });
    EXPECT_TRUE(Raises([&] { t->ApplyUpdates(); }));
    EXPECT_EQ(handed, (std::vector<Integer>{2, 3}));
    rewrite = false;
    handed.clear();
    // The filter that cannot read row 3 goes; the change of row 4 is the one left.
    t->SetFiltered(false);
    t->ApplyUpdates();
    EXPECT_EQ(handed, std::vector<Integer>{4});
    EXPECT_FALSE(t->UpdatesPending());
    EXPECT_EQ(Shown(), Ids(1, VerdictRows));
    t->SetOnUpdateRecord(nullptr);
}

// The server's side of a post outside cached updates: what it stores completes the values
// posted (a key it gives, a refresh), here by writing CODE into the record being posted.
class TCompletingUpdater : public TDataSetUpdater {
public:
    TCompletingUpdater(TDataSetService* Service, const String& Code) : TDataSetUpdater(Service), FCode(Code) {}
    bool PerformAppend() override { return Complete(); }
    bool PerformUpdate() override { return Complete(); }

private:
    bool Complete() {
        FDataSet->FieldByName(u"CODE")->SetAsString(FCode);
        return true;
    }
    String FCode;
};

// Whether a posted record shows is decided on the values it is stored with, those the server
// completed. A verdict that raises only on those meets a record the server holds: the post ends
// (the table browses), the record stands whole, shown and counted, and the error is told.
TEST_F(RaisingVerdictChange, AChangeIsJudgedOnTheValuesTheServerCompleted) {
    const struct {
        const char* Name;
        bool Insert;  // else an edit of row 3
        const char16_t* Posted;
        const char16_t* Stored;
        bool Sorted;
        bool Shown;
    } cases[] = {
        {"an insert the server's values hide", true, u"30", u"1", false, false},
        {"an insert the server's values show", true, u"1", u"30", false, true},
        {"a sorted insert the server's values show", true, u"1", u"30", true, true},
        {"an edit the server's values hide", false, u"30", u"1", false, false},
        {"a sorted edit the server's values hide", false, u"30", u"1", true, false},
        {"an edit the server's values show", false, u"1", u"30", false, true},
        {"an insert the filter cannot judge as stored", true, u"30", u"abc", false, true},
        {"a sorted insert the filter cannot judge as stored", true, u"30", u"abc", true, true},
        {"an edit the filter cannot judge as stored", false, u"30", u"abc", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Build(false);
        t->DataSetService()->WriteDataSetUpdater(new TCompletingUpdater(t->DataSetService(), c.Stored));
        if (c.Sorted) t->SetIndexFieldNames(u"CODE DESC");
        const Integer id = c.Insert ? VerdictNewId : 3;
        if (c.Insert) {
            t->Append();
            SetRow(id, c.Posted);
        } else {
            ASSERT_TRUE(t->Locate(u"ID", Variant(id), TLocateOptions{}));
            t->Edit();
            SetCode(c.Posted);
        }
        const bool raises = String(c.Stored) == u"abc";
        EXPECT_EQ(Raises([&] { t->Post(); }), raises);
        EXPECT_EQ(t->State(), dsBrowse);
        if (raises) {
            EXPECT_EQ(Id(), id);
            EXPECT_EQ(t->FieldByName(u"CODE")->AsString(), u"abc");
        }
        std::vector<Integer> shown = Shown();
        if (c.Sorted) {
            // The stored CODE places the record: 'abc' before the digits, '30' before '20'.
            if (c.Shown) EXPECT_EQ(shown.front(), id);
        }
        std::sort(shown.begin(), shown.end());
        std::vector<Integer> expected;
        for (Integer row = 1; row <= VerdictRows; ++row)
            if (row != id || c.Shown) expected.push_back(row);
        if (c.Insert && c.Shown) expected.push_back(id);
        EXPECT_EQ(shown, expected);
        // Judged afresh (as far as the filter can), the same rows show.
        if (raises) continue;
        t->SetFiltered(false);
        t->SetFiltered(true);
        shown = Shown();
        std::sort(shown.begin(), shown.end());
        EXPECT_EQ(shown, expected);
    }
}

// The server's side of a post that stores the values as posted, counting its updates.
class TUpdateCountingUpdater : public TDataSetUpdater {
public:
    TUpdateCountingUpdater(TDataSetService* Service, Integer& Updates) : TDataSetUpdater(Service), FUpdates(Updates) {}
    bool PerformUpdate() override {
        ++FUpdates;
        return true;
    }

private:
    Integer& FUpdates;
};

// A record left shown with a CODE the filter cannot read ('abc', completed by the server) is
// corrected by the user: the post reads the old values without judging them, so each
// correction reaches the server once and stands in the table, shown and browsing.
TEST_F(RaisingVerdictChange, ARecordTheFilterCannotJudgeIsCorrectedAndStored) {
    for (const bool sorted : {false, true}) {
        SCOPED_TRACE(sorted ? "sorted" : "unsorted");
        Build(false);
        if (sorted) t->SetIndexFieldNames(u"CODE DESC");
        t->DataSetService()->WriteDataSetUpdater(new TCompletingUpdater(t->DataSetService(), u"abc"));
        ASSERT_TRUE(t->Locate(u"ID", Variant(3), TLocateOptions{}));
        t->Edit();
        SetCode(u"30");
        EXPECT_TRUE(Raises([&] { t->Post(); }));
        ASSERT_EQ(t->FieldByName(u"CODE")->AsString(), u"abc");
        Integer updates = 0;
        t->DataSetService()->WriteDataSetUpdater(new TUpdateCountingUpdater(t->DataSetService(), updates));
        Integer expectedUpdates = 0;
        for (const char16_t* code : {u"40", u"41"}) {
            SCOPED_TRACE(StringToUtf8(code));
            t->Edit();
            SetCode(code);
            EXPECT_FALSE(Raises([&] { t->Post(); }));
            EXPECT_EQ(updates, ++expectedUpdates);
            EXPECT_EQ(t->State(), dsBrowse);
            EXPECT_EQ(Id(), 3);
            EXPECT_EQ(t->FieldByName(u"CODE")->AsString(), code);
        }
        std::vector<Integer> shown = Shown();
        if (sorted) EXPECT_EQ(shown.front(), 3);
        std::sort(shown.begin(), shown.end());
        EXPECT_EQ(shown, Ids(1, VerdictRows));
        t->SetFiltered(false);
        t->SetFiltered(true);
        shown = Shown();
        std::sort(shown.begin(), shown.end());
        EXPECT_EQ(shown, Ids(1, VerdictRows));
    }
}

}  // namespace
