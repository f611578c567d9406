// The handlers told of a revert and of a cancel of cached updates may raise (one that ends a
// lock transaction at the server meets the server). A revert or a cancel that was under way
// stands whole before the error is told: every change it reverted has its old values, its
// place in the sort and its verdict, the count and the record numbers are those of the rows
// shown, and the changes it did not revert are still handed to the apply.
#include "dataaccess/core/VirtualTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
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

// The IDs an apply of the table's cached changes hands over, in its order.
std::vector<Integer> IdsTheApplyHands(TVirtualTable& t) {
    std::vector<Integer> handed;
    t.SetOnUpdateRecord([&](TDataSet*, TUpdateKind, TUpdateAction& action) {
        handed.push_back(t.FieldByName(u"ID")->AsInteger());
        action = uaApplied;
    });
    t.ApplyUpdates();
    t.SetOnUpdateRecord(nullptr);
    return handed;
}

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
    std::vector<Integer> Handed() { return IdsTheApplyHands(*t); }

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

// A delete that stood and then met a raising handler: the handler of changes with cached
// updates (one that ends a lock transaction at the server meets the server), a record filter
// event reading a calculated field without them. The delete is done, the error is told, and
// the record shown is then one the table still holds, the cache's current one: the user's next
// edit or delete acts on the record shown, never on another.
class RaisingAfterDelete : public ::testing::Test {
protected:
    static constexpr const char16_t* CalcError = u"no rate for this N";
    enum class TNext { Edit, Delete };
    struct TRow {
        Integer Id;
        Integer N;
    };

    // ID/N 1/9, 2/1, 3/8, 4/6; with cached updates row 3 edited to 12 and row 5/3 appended.
    // A record filter event reads RATE, a calculated field (10 N), and hides row 4 when
    // filtered; RATE raises at calculation raiseAtCalculation.
    void Build(bool cached, bool sorted, bool filtered) {
        table = std::make_unique<TVirtualTable>();
        t = table.get();
        t->AddField(u"ID", ftInteger);
        t->AddField(u"N", ftInteger);
        for (Integer i = 0; i < t->FieldDefs()->Count(); ++i) t->FieldDefs()->Items(i)->CreateField(t);
        auto* rate = new TIntegerField(t);
        rate->SetFieldName(u"RATE");
        rate->SetFieldKind(fkCalculated);
        rate->SetDataSet(t);
        t->SetOnCalcFields([this](TDataSet* ds) {
            ++calculations;
            if (calculations == raiseAtCalculation || raisingFromNowOn) throw Exception(CalcError);
            ds->FieldByName(u"RATE")->SetAsInteger(10 * ds->FieldByName(u"N")->AsInteger());
        });
        t->Open();
        rows = {{1, 9}, {2, 1}, {3, 8}, {4, 6}};
        for (const TRow& row : rows) {
            t->Append();
            t->FieldByName(u"ID")->SetAsInteger(row.Id);
            t->FieldByName(u"N")->SetAsInteger(row.N);
            t->Post();
        }
        changes.clear();
        if (cached) {
            t->Close();
            t->SetCachedUpdates(true);
            t->Open();
            ASSERT_TRUE(t->Locate(u"ID", Variant(3), TLocateOptions{}));
            t->Edit();
            t->FieldByName(u"N")->SetAsInteger(12);
            t->Post();
            t->Append();
            t->FieldByName(u"ID")->SetAsInteger(5);
            t->FieldByName(u"N")->SetAsInteger(3);
            t->Post();
            rows[2].N = 12;
            rows.push_back({5, 3});
            changes = {3, 5};
        }
        if (sorted) t->SetIndexFieldNames(u"N");
        this->sorted = sorted;
        this->filtered = filtered;
        t->SetOnFilterRecord([filtered](TDataSet* ds, bool& accept) {
            accept = ds->FieldByName(u"RATE")->AsInteger() >= 0 && (!filtered || ds->FieldByName(u"ID")->AsInteger() != 4);
        });
        t->SetFiltered(true);
    }
    Integer Id() { return t->FieldByName(u"ID")->AsInteger(); }
    // The rows the rule shows: those kept, row 4 hidden when filtered, in ID order or by N.
    std::vector<Integer> Expected() {
        std::vector<TRow> shown;
        for (const TRow& row : rows)
            if (!filtered || row.Id != 4) shown.push_back(row);
        if (sorted) std::stable_sort(shown.begin(), shown.end(), [](const TRow& a, const TRow& b) { return a.N < b.N; });
        std::vector<Integer> ids;
        for (const TRow& row : shown) ids.push_back(row.Id * 100 + row.N);
        return ids;
    }
    std::vector<Integer> Shown() {
        std::vector<Integer> ids;
        for (t->First(); !t->Eof(); t->Next()) {
            ids.push_back(Id() * 100 + t->FieldByName(u"N")->AsInteger());
            EXPECT_EQ(t->RecNo(), Integer(ids.size())) << "ID " << Id();
        }
        EXPECT_EQ(t->RecordCount(), Integer(ids.size()));
        return ids;
    }
    // The model's record of a change: the apply hands the records in the order of their first
    // change; a pending insert deleted leaves none.
    void NoteDeleted(Integer id) {
        rows.erase(std::find_if(rows.begin(), rows.end(), [id](const TRow& r) { return r.Id == id; }));
        if (!t->CachedUpdates()) return;
        const auto entry = std::find(changes.begin(), changes.end(), id);
        if (id == 5)
            changes.erase(entry);
        else if (entry == changes.end())
            changes.push_back(id);
    }
    void NoteEdited(Integer id, Integer n) {
        std::find_if(rows.begin(), rows.end(), [id](const TRow& r) { return r.Id == id; })->N = n;
        if (t->CachedUpdates() && std::find(changes.begin(), changes.end(), id) == changes.end()) changes.push_back(id);
    }
    std::vector<Integer> Handed() { return IdsTheApplyHands(*t); }

    std::unique_ptr<TVirtualTable> table;
    TVirtualTable* t = nullptr;
    std::vector<TRow> rows;
    std::vector<Integer> changes;
    bool sorted = false, filtered = false;
    Integer calculations = 0;
    Integer raiseAtCalculation = -1;
    bool raisingFromNowOn = false;
};

// The records cannot be read again either while the calculated field keeps raising: none is
// shown, rather than the deleted one, until the user moves.
TEST_F(RaisingAfterDelete, ARecordThatCannotBeReadAgainIsNotShown) {
    for (const bool cached : {false, true}) {
        SCOPED_TRACE(cached ? "cached" : "posted at once");
        Build(cached, false, false);
        ASSERT_TRUE(t->Locate(u"ID", Variant(2), TLocateOptions{}));
        if (cached) t->DataSetService()->WriteDataSetUpdater(new TRaisingCacheToldUpdater(t->DataSetService(), 1));
        raisingFromNowOn = true;
        EXPECT_THROW(t->Delete(), Exception);
        raisingFromNowOn = false;
        EXPECT_TRUE(t->IsEmpty()) << "the table shows ID " << Id();
        NoteDeleted(2);
        EXPECT_EQ(Shown(), Expected());
    }
}

TEST_F(RaisingAfterDelete, TheNextStepActsOnTheRecordShown) {
    for (const bool cached : {true, false})
        for (const bool sorted : {false, true})
            for (const bool filtered : {false, true})
                for (const Integer deleted : cached ? std::vector<Integer>{2, 3, 5} : std::vector<Integer>{2, 3})
                    for (const TNext next : {TNext::Edit, TNext::Delete}) {
                        SCOPED_TRACE(std::string(cached ? "cached" : "posted at once") + (sorted ? ", sorted" : "") +
                                     (filtered ? ", filtered" : "") + ", deleting ID " + std::to_string(deleted) +
                                     (next == TNext::Edit ? ", then an edit" : ", then a delete"));
                        Build(cached, sorted, filtered);
                        ASSERT_TRUE(t->Locate(u"ID", Variant(deleted), TLocateOptions{}));
                        if (cached)
                            t->DataSetService()->WriteDataSetUpdater(new TRaisingCacheToldUpdater(t->DataSetService(), 1));
                        else
                            raiseAtCalculation = calculations + 1;
                        try {
                            t->Delete();
                            ADD_FAILURE() << "no error told";
                        } catch (const Exception& e) {
                            EXPECT_EQ(e.Message(), cached ? CacheToldError : CalcError);
                        }
                        raiseAtCalculation = -1;
                        NoteDeleted(deleted);
                        // The record shown is one the table holds, at its number among those shown.
                        const Integer shown = Id();
                        const std::vector<Integer> expected = Expected();
                        const auto at = std::find_if(expected.begin(), expected.end(), [&](Integer v) { return v / 100 == shown; });
                        if (at == expected.end()) {
                            ADD_FAILURE() << "the record shown, ID " << shown << ", is not one the table holds";
                            continue;
                        }
                        EXPECT_EQ(t->RecNo(), Integer(at - expected.begin()) + 1);
                        if (next == TNext::Edit) {
                            t->Edit();
                            t->FieldByName(u"N")->SetAsInteger(30);
                            t->Post();
                            NoteEdited(shown, 30);
                        } else {
                            t->Delete();
                            NoteDeleted(shown);
                        }
                        EXPECT_EQ(Shown(), Expected());
                        if (cached) EXPECT_EQ(Handed(), changes);
                    }
}

}  // namespace

namespace {

// A cancelled insert or append whose records cannot be read again at once (the calculated
// field raising once): the record shown afterwards is one the table holds, at its number, and
// the user's next edit or delete acts on it, never on the record that was current before.
class RaisingAfterCancel : public RaisingAfterDelete {};

TEST_F(RaisingAfterCancel, TheNextStepActsOnTheRecordShown) {
    for (const bool cached : {false, true})
        for (const bool sorted : {false, true})
            for (const bool append : {false, true})
                for (const TNext next : {TNext::Edit, TNext::Delete}) {
                    SCOPED_TRACE(std::string(cached ? "cached" : "posted at once") + (sorted ? ", sorted" : "") +
                                 (append ? ", an append" : ", an insert") +
                                 (next == TNext::Edit ? ", then an edit" : ", then a delete"));
                    Build(cached, sorted, false);
                    ASSERT_TRUE(t->Locate(u"ID", Variant(3), TLocateOptions{}));
                    if (append)
                        t->Append();
                    else
                        t->Insert();
                    t->FieldByName(u"ID")->SetAsInteger(7);
                    t->FieldByName(u"N")->SetAsInteger(4);
                    raiseAtCalculation = calculations + 1;
                    try {
                        t->Cancel();
                        ADD_FAILURE() << "no error told";
                    } catch (const Exception& e) {
                        EXPECT_EQ(e.Message(), CalcError);
                    }
                    raiseAtCalculation = -1;
                    EXPECT_EQ(t->State(), dsBrowse);
                    const std::vector<Integer> expected = Expected();
                    if (t->IsEmpty()) {
                        EXPECT_EQ(Shown(), expected);
                        continue;
                    }
                    const Integer shown = Id();
                    const auto at = std::find_if(expected.begin(), expected.end(), [&](Integer v) { return v / 100 == shown; });
                    if (at == expected.end()) {
                        ADD_FAILURE() << "the record shown, ID " << shown << ", is not one the table holds";
                        continue;
                    }
                    EXPECT_EQ(t->RecNo(), Integer(at - expected.begin()) + 1);
                    if (next == TNext::Edit) {
                        t->Edit();
                        t->FieldByName(u"N")->SetAsInteger(30);
                        t->Post();
                        NoteEdited(shown, 30);
                    } else {
                        t->Delete();
                        NoteDeleted(shown);
                    }
                    EXPECT_EQ(Shown(), Expected());
                    if (cached) EXPECT_EQ(Handed(), changes);
                }
}

}  // namespace

namespace {

// With LocalUpdate on, a delete of a record with a pending change reverts the change and then
// removes the record. The handler of changes told of the revert may raise: the record is gone
// all the same, and none of the rows shown carries the values the revert took back.
TEST_F(RaisingCacheHandler, ALocalDeleteOfAChangedRecordStandsWholeBeforeTheErrorIsTold) {
    const struct {
        const char* Name;
        Integer Deleted;
        TIdNs Shown;
        std::vector<Integer> Handed;
    } cases[] = {
        {"a pending edit", 3, {{1, 9}, {4, 20}, {5, 10}}, {4, 5}},
        {"a pending insert", 5, {{1, 9}, {3, 7}, {4, 20}}, {4, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Build(u"");
        t->SetLocalUpdate(true);
        ASSERT_TRUE(t->Locate(u"ID", Variant(c.Deleted), TLocateOptions{}));
        t->DataSetService()->WriteDataSetUpdater(new TRaisingCacheToldUpdater(t->DataSetService(), 1));
        try {
            t->Delete();
            ADD_FAILURE() << "no error told";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), CacheToldError);
        }
        EXPECT_TRUE(t->IsEmpty() || Id() != c.Deleted) << "the deleted record is still shown";
        EXPECT_EQ(Shown(), c.Shown);
        t->SetLocalUpdate(false);
        t->DataSetService()->WriteDataSetUpdater(new TDataSetUpdater(t->DataSetService()));
        EXPECT_EQ(Handed(), c.Handed);
    }
}

// Arms the record filter of the data to raise at its next verdict once the server has stored a
// change: the values the server completed are ones it cannot judge.
class TArmingUpdater : public TDataSetUpdater {
public:
    TArmingUpdater(TDataSetService* Service, bool& Armed) : TDataSetUpdater(Service), FArmed(Armed) {}
    bool PerformUpdate() override {
        FArmed = true;
        return true;
    }

private:
    bool& FArmed;
};

// A delete made from the AfterPost handler of a post that stood and kept its error: each step
// tells its own error. The delete tells none of the post's, and the post tells its own whatever
// the handler did with the delete's.
TEST_F(RaisingAfterDelete, ADeleteInAfterPostKeepsItsOwnError) {
    static constexpr const char16_t* VerdictError = u"the completed values cannot be judged";
    for (const bool deleteRaises : {false, true}) {
        SCOPED_TRACE(deleteRaises ? "the delete's reading again raising" : "the delete raising nothing");
        Build(false, false, false);
        bool armed = false;
        t->DataSetService()->WriteDataSetUpdater(new TArmingUpdater(t->DataSetService(), armed));
        t->SetOnFilterRecord(nullptr);
        t->SetFiltered(false);
        t->Data()->SetFilterMDFunc([&armed](void*) {
            if (std::exchange(armed, false)) throw Exception(VerdictError);
            return true;
        });
        t->Data()->FilterUpdated();
        std::vector<String> deleteTold;
        bool deleting = true;
        t->SetAfterPost([&](TDataSet*) {
            if (!std::exchange(deleting, false)) return;
            ASSERT_TRUE(t->Locate(u"ID", Variant(4), TLocateOptions{}));
            if (deleteRaises) raiseAtCalculation = calculations + 1;
            try {
                t->Delete();
            } catch (const Exception& e) {
                deleteTold.push_back(e.Message());
            }
            raiseAtCalculation = -1;
        });
        ASSERT_TRUE(t->Locate(u"ID", Variant(2), TLocateOptions{}));
        t->Edit();
        t->FieldByName(u"N")->SetAsInteger(12);
        try {
            t->Post();
            ADD_FAILURE() << "the post told no error";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), VerdictError);
        }
        EXPECT_EQ(deleteTold, deleteRaises ? std::vector<String>{CalcError} : std::vector<String>{});
        rows[1].N = 12;
        NoteDeleted(4);
        EXPECT_EQ(Shown(), Expected());
        t->Data()->SetFilterMDFunc(nullptr);
    }
}

}  // namespace
