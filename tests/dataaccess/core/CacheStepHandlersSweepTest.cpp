// Every step that changes the record cache (a post, a delete, an insert, an append, and with
// cached updates a revert, a cancel, an apply and a commit) in a table sorted on a calculated
// field, with each handler the step calls raising at each of its calls in turn: the record
// filter, the calculated field, the sort comparison, the dataset's before and after events and
// the updater (the server's store and the handler told of a change). Each run ends in one of
// two ways only: the step done whole and the error told, or the step not done at all (and the
// error told). An apply, a commit and a cancel are a step per change: they may end after the
// changes before the one they raised at. Then the record the table shows is one it holds, and
// the user's edit of it lands on it; every record number is its place in the walk.
#include "tests/support/CalculatedSortTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

constexpr const char16_t* HandlerError = u"the handler raised";

enum class THandler { RecordFilter, CalculatedField, SortComparison, Events, Updater };
enum class TStep { Post, Delete, Insert, Append, Revert, Cancel, Apply, Commit };

// A record of the cache's list: ID, N, status, applied.
using TListed = std::tuple<Integer, Integer, TItemStatus, bool>;
using TListState = std::vector<TListed>;  // by ID

class TCountingUpdater : public TDataSetUpdater {
public:
    TCountingUpdater(TDataSetService* Service, std::function<void()> Hit) : TDataSetUpdater(Service), FHit(std::move(Hit)) {}
    bool PerformAppend() override { return Told(); }
    bool PerformDelete() override { return Told(); }
    bool PerformUpdate() override { return Told(); }
    bool PerformCacheChanged() override { return Told(); }
    bool PerformCacheApplied() override { return Told(); }
    bool PerformCacheCanceled() override { return Told(); }

private:
    bool Told() {
        FHit();
        return true;
    }
    std::function<void()> FHit;
};

class CacheStepHandlersSweep : public ::testing::Test {
protected:
    // ID/N 1/9, 2/1, 3/8, 4/6, sorted on D (a calculated N); with cached updates row 3 edited
    // to 2 (from fourth shown to second) and row 5/3 appended. The record filter hides N 9: without cached updates the last
    // row in the sort's order.
    void Build(bool cached) {
        armed.reset();
        table = std::make_unique<TCalculatedSortTable>();
        t = table.get();
        t->AddField(u"ID", ftInteger);
        t->AddField(u"N", ftInteger);
        for (Integer i = 0; i < t->FieldDefs()->Count(); ++i) t->FieldDefs()->Items(i)->CreateField(t);
        auto* d = new TIntegerField(t);
        d->SetFieldName(u"D");
        d->SetFieldKind(fkCalculated);
        d->SetDataSet(t);
        TField* n = t->FieldByName(u"N");
        t->SetOnCalcFields([this, n, d](TDataSet*) {
            Hit(THandler::CalculatedField);
            d->SetAsInteger(n->AsInteger());
        });
        t->Open();
        for (const auto& [id, value] : std::vector<std::pair<Integer, Integer>>{{1, 9}, {2, 1}, {3, 8}, {4, 6}}) {
            t->Append();
            t->FieldByName(u"ID")->SetAsInteger(id);
            n->SetAsInteger(value);
            t->Post();
        }
        if (cached) {
            t->Close();
            t->SetCachedUpdates(true);
            t->Open();
            ASSERT_TRUE(t->Locate(u"ID", Variant(3), TLocateOptions{}));
            t->Edit();
            n->SetAsInteger(2);
            t->Post();
            t->Append();
            t->FieldByName(u"ID")->SetAsInteger(5);
            n->SetAsInteger(3);
            t->Post();
        }
        t->SetIndexFieldNames(u"D");
        t->SortData()->OnCompare = [this] { Hit(THandler::SortComparison); };
        t->Data()->SetFilterMDFunc([this](void* rec) {
            Hit(THandler::RecordFilter);
            return NOf(rec) != 9;
        });
        t->Data()->FilterUpdated();
        t->First();
        auto event = [this](TDataSet*) { Hit(THandler::Events); };
        t->SetBeforeInsert(event);
        t->SetAfterInsert(event);
        t->SetBeforeEdit(event);
        t->SetAfterEdit(event);
        t->SetBeforePost(event);
        t->SetAfterPost(event);
        t->SetBeforeCancel(event);
        t->SetAfterCancel(event);
        t->SetBeforeDelete(event);
        t->SetAfterDelete(event);
        t->SetBeforeScroll(event);
        t->SetAfterScroll(event);
        t->DataSetService()->WriteDataSetUpdater(new TCountingUpdater(t->DataSetService(), [this] { Hit(THandler::Updater); }));
        // The server completes an insert's values (a default it fills): row 5 comes back with N 4.
        t->SetOnUpdateRecord([this](TDataSet*, TUpdateKind kind, TUpdateAction& action) {
            if (kind == ukInsert) t->FieldByName(u"N")->SetNewValue(Variant(4));
            action = uaApplied;
        });
    }
    void Hit(THandler handler) {
        if (armed != handler || ++calls != raiseAt) return;
        raised = true;
        throw Exception(HandlerError);
    }
    Integer NOf(void* rec) {
        Integer n = 0;
        bool blank = false;
        t->Data()->GetField(2, rec, &n, blank);
        return blank ? -1 : n;
    }
    Integer Id() { return t->FieldByName(u"ID")->AsInteger(); }
    TListState Listed() {
        TListState list;
        auto* data = dynamic_cast<TMemData*>(t->Data());
        for (PItemHeader item = data->FirstItem(); item; item = item->Next) {
            void* rec = TBlockManager::GetRecordPtr(item);
            Integer id = 0;
            bool blank = false;
            data->GetField(1, rec, &id, blank);
            list.emplace_back(id, NOf(rec), TItemStatus(item->Status), item->UpdateResult == urApplied);
        }
        std::sort(list.begin(), list.end());
        return list;
    }
    static bool Shows(const TListed& row) { return std::get<2>(row) != isDeleted && std::get<1>(row) != 9; }
    // The IDs in the order the cache holds its records.
    std::vector<Integer> ListOrder() {
        std::vector<Integer> ids;
        auto* data = dynamic_cast<TMemData*>(t->Data());
        for (PItemHeader item = data->FirstItem(); item; item = item->Next) {
            Integer id = 0;
            bool blank = false;
            data->GetField(1, TBlockManager::GetRecordPtr(item), &id, blank);
            ids.push_back(id);
        }
        return ids;
    }
    // The user's actions of the step, the handler armed from the first; the first error ends
    // them, and is answered.
    void Take(TStep step) {
        auto setValues = [this] {
            t->FieldByName(u"ID")->SetAsInteger(6);
            t->FieldByName(u"N")->SetAsInteger(5);
        };
        switch (step) {
            case TStep::Post:
                ASSERT_TRUE(t->Locate(u"ID", Variant(2), TLocateOptions{}));
                Arm();
                t->Edit();
                t->FieldByName(u"N")->SetAsInteger(7);
                t->Post();
                break;
            case TStep::Delete:
                ASSERT_TRUE(t->Locate(u"ID", Variant(2), TLocateOptions{}));
                Arm();
                t->Delete();
                break;
            case TStep::Insert:
                ASSERT_TRUE(t->Locate(u"ID", Variant(4), TLocateOptions{}));
                Arm();
                t->Insert();
                setValues();
                t->Post();
                break;
            case TStep::Append:
                Arm();
                t->Append();
                setValues();
                t->Post();
                break;
            case TStep::Revert:
                ASSERT_TRUE(t->Locate(u"ID", Variant(3), TLocateOptions{}));
                Arm();
                t->RevertRecord();
                break;
            case TStep::Cancel: Arm(); t->CancelUpdates(); break;
            case TStep::Apply: Arm(); t->ApplyUpdates(); break;
            case TStep::Commit: Arm(); t->CommitUpdates(); break;
        }
    }
    void Arm() {
        before = Listed();
        armed = armedFor;
    }
    static TListed* Row(TListState& list, Integer id) {
        for (TListed& row : list)
            if (std::get<0>(row) == id) return &row;
        return nullptr;
    }
    static TListState Without(TListState list, Integer id) {
        list.erase(std::remove_if(list.begin(), list.end(), [id](const TListed& r) { return std::get<0>(r) == id; }), list.end());
        return list;
    }
    // The states the step may leave whole, by the rules of each step: done, or for a step per
    // change, done up to a change.
    std::vector<TListState> DoneStates(TStep step, bool cached) {
        TListState done = before;
        std::vector<TListState> states;
        switch (step) {
            case TStep::Post:
                *Row(done, 2) = {2, 7, cached ? isUpdated : isUnmodified, false};
                break;
            case TStep::Delete:
                if (cached)
                    *Row(done, 2) = {2, 1, isDeleted, false};
                else
                    done = Without(done, 2);
                break;
            case TStep::Insert:
            case TStep::Append:
                done.emplace_back(6, 5, cached ? isAppended : isUnmodified, false);
                std::sort(done.begin(), done.end());
                break;
            case TStep::Revert: *Row(done, 3) = {3, 8, isUnmodified, false}; break;
            case TStep::Cancel: {
                // The changes in the order of their entries: row 3's edit, row 5's insert.
                TListState first = before;
                *Row(first, 3) = {3, 8, isUnmodified, false};
                states.push_back(first);
                done = Without(first, 5);
                break;
            }
            case TStep::Apply:
            case TStep::Commit: {
                TListState first = before;
                std::get<3>(*Row(first, 3)) = true;
                states.push_back(first);
                TListState applied = first;
                *Row(applied, 5) = {5, 4, isAppended, true};
                if (step == TStep::Apply) {
                    done = applied;
                } else {
                    states.push_back(applied);
                    *Row(done, 3) = {3, 2, isUnmodified, false};
                    *Row(done, 5) = {5, 4, isUnmodified, false};
                }
                break;
            }
        }
        states.push_back(done);
        return states;
    }
    // Whether the step calls the handler. The dataset's events belong to the steps of a record;
    // a delete compares nothing and judges no record afresh; a record goes to the updater
    // without cached updates, and the handler of changes hears of what the cache changes.
    static bool Calls(TStep step, THandler handler, bool cached) {
        switch (handler) {
            case THandler::Events: return step < TStep::Revert;
            case THandler::RecordFilter:
            case THandler::SortComparison: return step != TStep::Delete;
            case THandler::Updater: return !cached || step == TStep::Delete || step >= TStep::Revert;
            case THandler::CalculatedField: return true;
        }
        return false;
    }
    // The rows the table shows: those of the list it holds that the filter passes, each record
    // number its place in the walk; in the sort's order unless a raise left a record where it
    // stood.
    void CheckWalk(const TListState& list, bool inOrder) {
        std::multiset<std::pair<Integer, Integer>> want;
        for (const TListed& row : list)
            if (Shows(row)) want.emplace(std::get<0>(row), std::get<1>(row));
        std::multiset<std::pair<Integer, Integer>> walked;
        Integer recNo = 0, lastN = -1;
        for (t->First(); !t->Eof(); t->Next()) {
            const Integer n = t->FieldByName(u"N")->AsInteger();
            walked.emplace(Id(), n);
            EXPECT_EQ(t->RecNo(), ++recNo) << "ID " << Id();
            if (inOrder) EXPECT_LE(lastN, n) << "ID " << Id() << " out of the sort's order";
            lastN = n;
        }
        EXPECT_EQ(walked, want);
        EXPECT_EQ(t->RecordCount(), recNo);
    }

    std::unique_ptr<TCalculatedSortTable> table;
    TCalculatedSortTable* t = nullptr;
    std::optional<THandler> armed, armedFor;
    Integer calls = 0, raiseAt = 0;
    bool raised = false;
    TListState before;
};

TEST_F(CacheStepHandlersSweep, EveryStepIsDoneWholeOrNotAtAllWhicheverHandlerRaises) {
    static const char* const HandlerNames[] = {"the record filter", "the calculated field", "the sort comparison",
                                               "a before or after event", "the updater"};
    static const char* const StepNames[] = {"post", "delete", "insert", "append", "revert", "cancel", "apply", "commit"};
    for (const bool cached : {false, true}) {
        for (const TStep step : {TStep::Post, TStep::Delete, TStep::Insert, TStep::Append, TStep::Revert, TStep::Cancel,
                                 TStep::Apply, TStep::Commit}) {
            if (!cached && step >= TStep::Revert) continue;
            for (const THandler handler : {THandler::RecordFilter, THandler::CalculatedField, THandler::SortComparison,
                                           THandler::Events, THandler::Updater}) {
                bool sawRaise = false;
                for (Integer k = 1; k <= 500; ++k) {
                    SCOPED_TRACE(std::string(cached ? "cached, " : "") + StepNames[static_cast<int>(step)] + ", " +
                                 HandlerNames[static_cast<int>(handler)] + " raising at its call " + std::to_string(k));
                    Build(cached);
                    armedFor = handler;
                    calls = 0;
                    raiseAt = k;
                    raised = false;
                    bool told = false;
                    try {
                        Take(step);
                    } catch (const Exception& e) {
                        EXPECT_EQ(e.Message(), HandlerError);
                        told = true;
                    }
                    armed.reset();
                    if (HasFatalFailure()) return;
                    EXPECT_EQ(told, raised) << (raised ? "the handler's error was not told" : "an error nobody raised");
                    if (!raised) break;
                    sawRaise = true;
                    // A post or an insert the error stopped is the user's to cancel.
                    const bool unfinished = t->State() == dsEdit || t->State() == dsInsert;
                    if (unfinished) t->Cancel();
                    const TListState left = Listed();
                    const std::vector<TListState> done = DoneStates(step, cached);
                    const bool whole = std::find(done.begin(), done.end(), left) != done.end();
                    EXPECT_TRUE(whole || left == before) << "the step was left half done";
                    if (unfinished) EXPECT_EQ(left, before) << "a step left unfinished changed the records";
                    // The user goes on with the record shown: an edit of it lands on it.
                    if (!t->IsEmpty()) {
                        const Integer shown = Id();
                        TListState edited = left;
                        TListed* row = Row(edited, shown);
                        if (!row || !Shows(*row)) {
                            ADD_FAILURE() << "the table shows ID " << shown << ", which it does not hold";
                            continue;
                        }
                        // Its number and the count are those of the rows shown, in the order the
                        // table holds them.
                        Integer recNo = 0, count = 0;
                        for (const Integer id : ListOrder())
                            if (Shows(*Row(edited, id))) {
                                ++count;
                                if (id == shown) recNo = count;
                            }
                        EXPECT_EQ(t->RecNo(), recNo) << "ID " << shown;
                        EXPECT_EQ(t->RecordCount(), count);
                        t->Edit();
                        t->FieldByName(u"N")->SetAsInteger(50);
                        t->Post();
                        TItemStatus status = std::get<2>(*row);
                        // A pending insert stays one; any other record is updated.
                        if (cached && (status == isUnmodified || std::get<3>(*row))) status = isUpdated;
                        *row = {shown, 50, status, false};
                        EXPECT_EQ(Listed(), edited) << "the edit of ID " << shown << " landed elsewhere";
                        CheckWalk(edited, false);
                    } else {
                        CheckWalk(left, false);
                    }
                }
                EXPECT_EQ(sawRaise, Calls(step, handler, cached)) << StepNames[static_cast<int>(step)] << ", "
                                                                  << HandlerNames[static_cast<int>(handler)];
            }
        }
    }
}

}  // namespace
