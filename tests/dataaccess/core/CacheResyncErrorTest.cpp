// The cached-update steps of the in-memory dataset resynchronise the buffers and tell the data
// sources once the step is done. A data source's reader may fail there (a detail dataset
// refreshed from a server that is gone): that error reaches the caller, and a failure of the
// step itself stays the one told.
#include "dataaccess/core/MemDS.h"
#include "dataaccess/core/VirtualTable.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Fails when the dataset tells its readers that its records changed, as a detail refreshed
// from a lost connection does.
struct FailingDetailLink : TDataLink {
    bool Armed = false;
    TDataEvent FailOn = deDataSetChange;
    void DataEvent(TDataEvent Event, NativeInt Info) override {
        if (Armed && Event == FailOn) DatabaseError(u"detail refresh lost its connection");
        TDataLink::DataEvent(Event, Info);
    }
};

// ID integer, NAME string(10); records 1 "a" and 2 "b" stored before cached updates start,
// then record 1 renamed "x" in the cache; a reader on a data source that fails when armed.
struct CachedTable {
    TVirtualTable t;
    TDataSource source{nullptr};
    FailingDetailLink link;

    CachedTable() {
        t.AddField(u"ID", ftInteger);
        t.AddField(u"NAME", ftString, 10);
        t.Open();
        Add(1, u"a");
        Add(2, u"b");
        t.Close();
        t.SetCachedUpdates(true);
        t.Open();
        t.First();
        t.Edit();
        t.FieldByName(u"NAME")->SetAsString(u"x");
        t.Post();
        source.SetDataSet(&t);
        link.SetDataSource(&source);
    }
    ~CachedTable() { link.SetDataSource(nullptr); }
    void Add(Integer id, const String& name) {
        t.Append();
        t.FieldByName(u"ID")->SetAsInteger(id);
        t.FieldByName(u"NAME")->SetAsString(name);
        t.Post();
    }
};

// The message of the error Step raises, empty when it raises none.
String ErrorOf(const std::function<void()>& Step) {
    try {
        Step();
    } catch (const Exception& e) {
        return e.Message();
    }
    return String();
}

using TableStep = std::function<void(TMemDataSet&)>;

struct CacheStepCase {
    const char* Name;
    TableStep Before;         // run while the reader still works
    TableStep Step;           // run while the reader fails
    bool ApplyHandlerFails;   // the step's own work fails
    const Char* Error;
    bool PendingAfter;
    const Char* FirstNameAfter;
};

TEST(CacheResyncError, ReaderErrorAfterTheStepReachesTheCallerAndTheStepsOwnErrorWins) {
    const Char* lost = u"detail refresh lost its connection";
    const TableStep nothing = [](TMemDataSet&) {};
    const TableStep apply = [](TMemDataSet& d) { d.ApplyUpdates(); };
    const CacheStepCase cases[] = {
        {"cancel", nothing, [](TMemDataSet& d) { d.CancelUpdates(); }, false, lost, false, u"a"},
        {"restore", apply, [](TMemDataSet& d) { d.RestoreUpdates(); }, false, lost, true, u"x"},
        {"apply", nothing, apply, false, lost, false, u"x"},
        {"commit", apply, [](TMemDataSet& d) { d.CommitUpdates(); }, false, lost, false, u"x"},
        {"apply whose handler fails", nothing, apply, true, u"update refused", true, u"x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        CachedTable table;
        TVirtualTable& t = table.t;
        t.SetOnUpdateRecord([&](TDataSet*, TUpdateKind, TUpdateAction& action) {
            if (c.ApplyHandlerFails) DatabaseError(u"update refused");
            action = uaApplied;
        });
        c.Before(t);
        table.link.Armed = true;
        EXPECT_EQ(ErrorOf([&] { c.Step(t); }), String(c.Error));
        table.link.Armed = false;
        EXPECT_EQ(t.UpdatesPending(), c.PendingAfter);
        // The dataset is left usable: its buffers follow the records again.
        t.First();
        EXPECT_EQ(t.FieldByName(u"ID")->AsInteger(), 1);
        EXPECT_EQ(t.FieldByName(u"NAME")->AsString(), String(c.FirstNameAfter));
        t.Next();
        EXPECT_EQ(t.FieldByName(u"ID")->AsInteger(), 2);
    }
}

}  // namespace

namespace {

// A definition changed under an open table with rows rebuilds it, keeping the rows; the
// controls are enabled again at the end, which tells the readers: one that fails there has
// its error reach the caller, and the table is left open with its rows.
TEST(CacheResyncError, ARebuildsReaderErrorReachesTheCallerAndTheRowsStay) {
    TVirtualTable t;
    t.AddField(u"ID", ftInteger);
    t.AddField(u"NAME", ftString, 10);
    t.Open();
    for (Integer id : {1, 2}) {
        t.Append();
        t.FieldByName(u"ID")->SetAsInteger(id);
        t.FieldByName(u"NAME")->SetAsString(u"n");
        t.Post();
    }
    TDataSource source(nullptr);
    FailingDetailLink link;
    source.SetDataSet(&t);
    link.SetDataSource(&source);
    // The table closed and opened again under the disabled controls: a change of layout.
    link.FailOn = deLayoutChange;
    link.Armed = true;
    EXPECT_EQ(ErrorOf([&] { t.FieldDefs()->Items(1)->SetSize(20); }), String(u"detail refresh lost its connection"));
    link.Armed = false;
    EXPECT_TRUE(t.Active());
    EXPECT_EQ(t.RecordCount(), 2);
    link.SetDataSource(nullptr);
}

}  // namespace
