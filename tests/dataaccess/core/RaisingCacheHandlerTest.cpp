// The handlers told of a revert and of a cancel of cached updates may raise (one that ends a
// lock transaction at the server meets the server). A revert or a cancel that was under way
// stands whole before the error is told: every change it reverted has its old values, its
// place in the sort and its verdict, the count and the record numbers are those of the rows
// shown, and the changes it did not revert are still handed to the apply.
#include "dataaccess/core/VirtualTable.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr const char16_t* CacheToldError = u"the lock transaction could not end";

// Counts the calls of both handlers; raises at call RaiseAt.
class TRaisingCacheToldUpdater : public TDataSetUpdater {
public:
    TRaisingCacheToldUpdater(TDataSetService* Service, Integer RaiseAt) : TDataSetUpdater(Service), FRaiseAt(RaiseAt) {}
    bool PerformCacheChanged() override { return Told(); }
    bool PerformCacheCanceled() override { return Told(); }

private:
    bool Told() {
        if (++FCalls == FRaiseAt) throw Exception(CacheToldError);
        return true;
    }
    Integer FRaiseAt;
    Integer FCalls = 0;
};

using TIdN = std::pair<Integer, Integer>;
using TIdNs = std::vector<TIdN>;

class RaisingCacheHandler : public ::testing::Test {
protected:
    // ID/N 1/9, 2/1, 3/8, 4/6 stored; with cached updates row 4 set to 20, row 3 to 7 and row
    // 5/10 appended; then the filter N >= 7, which the old N of row 4 does not pass.
    void Build(const char16_t* sort) {
        table = std::make_unique<TVirtualTable>();
        t = table.get();
        t->AddField(u"ID", ftInteger);
        t->AddField(u"N", ftInteger);
        t->Open();
        for (const TIdN& row : TIdNs{{1, 9}, {2, 1}, {3, 8}, {4, 6}}) Append(row);
        t->Close();
        t->SetCachedUpdates(true);
        t->Open();
        t->SetIndexFieldNames(sort);
        SetN(4, 20);
        SetN(3, 7);
        Append({5, 10});
        t->SetFilter(u"N >= 7");
        t->SetFiltered(true);
    }
    void Append(const TIdN& row) {
        t->Append();
        t->FieldByName(u"ID")->SetAsInteger(row.first);
        t->FieldByName(u"N")->SetAsInteger(row.second);
        t->Post();
    }
    void SetN(Integer id, Integer n) {
        ASSERT_TRUE(t->Locate(u"ID", Variant(id), TLocateOptions{}));
        t->Edit();
        t->FieldByName(u"N")->SetAsInteger(n);
        t->Post();
    }
    Integer Id() { return t->FieldByName(u"ID")->AsInteger(); }
    TIdNs Shown() {
        TIdNs rows;
        for (t->First(); !t->Eof(); t->Next()) {
            rows.emplace_back(Id(), t->FieldByName(u"N")->AsInteger());
            EXPECT_EQ(t->RecNo(), Integer(rows.size())) << "ID " << Id();
        }
        EXPECT_EQ(t->RecordCount(), Integer(rows.size()));
        return rows;
    }
    // The IDs the apply hands over, in its order.
    std::vector<Integer> Handed() {
        std::vector<Integer> handed;
        t->SetOnUpdateRecord([&](TDataSet*, TUpdateKind, TUpdateAction& action) {
            handed.push_back(Id());
            action = uaApplied;
        });
        t->ApplyUpdates();
        t->SetOnUpdateRecord(nullptr);
        return handed;
    }

    std::unique_ptr<TVirtualTable> table;
    TVirtualTable* t = nullptr;
};

TEST_F(RaisingCacheHandler, ARevertOrACancelStandsWholeBeforeTheErrorIsTold) {
    const struct {
        const char* Name;
        bool Cancel;  // else the revert of row 4
        const char16_t* Sort;
        Integer RaiseAt;
        TIdNs Shown;
        std::vector<Integer> Handed;
    } cases[] = {
        {"a revert told", false, u"", 1, {{1, 9}, {3, 7}, {5, 10}}, {3, 5}},
        {"a sorted revert told", false, u"N", 1, {{3, 7}, {1, 9}, {5, 10}}, {3, 5}},
        {"a cancel refused before it began", true, u"", 1, {{1, 9}, {3, 7}, {4, 20}, {5, 10}}, {4, 3, 5}},
        {"a cancel told of its first change", true, u"", 2, {{1, 9}, {3, 8}}, {}},
        {"a sorted cancel told of its first change", true, u"N", 2, {{3, 8}, {1, 9}}, {}},
        {"a cancel told of its second change", true, u"N", 3, {{3, 8}, {1, 9}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Build(c.Sort);
        t->DataSetService()->WriteDataSetUpdater(new TRaisingCacheToldUpdater(t->DataSetService(), c.RaiseAt));
        if (!c.Cancel) ASSERT_TRUE(t->Locate(u"ID", Variant(4), TLocateOptions{}));
        try {
            if (c.Cancel)
                t->CancelUpdates();
            else
                t->RevertRecord();
            ADD_FAILURE() << "no error told";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), CacheToldError);
        }
        // The record shown is read again: none shows the values a revert took away.
        if (!c.Cancel) EXPECT_NE(t->FieldByName(u"N")->AsInteger(), 20);
        EXPECT_EQ(Shown(), c.Shown);
        EXPECT_EQ(t->UpdatesPending(), !c.Handed.empty());
        t->DataSetService()->WriteDataSetUpdater(new TDataSetUpdater(t->DataSetService()));
        EXPECT_EQ(Handed(), c.Handed);
    }
}

}  // namespace
