// A listener of an in-memory table that raises when the table tells it an operation is over
// (its controls are enabled again, its field definitions were rebuilt): the error reaches the
// caller, and the table is left so that its listeners hear the next change.
#include "dataaccess/core/MemDS.h"
#include "dataaccess/core/VirtualTable.h"

#include "platform/db/DB.h"
#include "platform/rtl/Strings.h"
#include "tests/support/RaisingDataLink.h"
#include "tests/support/TestDataSet.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace {


// The events a table tells its listeners as its controls are enabled again.
const std::set<TDataEvent> ControlsBack = {deDataSetChange, deLayoutChange, deUpdateState};

void AddRows(TVirtualTable& t) {
    t.AddField(u"ID", ftInteger);
    t.AddField(u"NAME", ftString, 10);
    t.Open();
    for (Integer i = 1; i <= 3; ++i) {
        t.Append();
        t.FieldByName(u"ID")->SetAsInteger(i);
        t.FieldByName(u"NAME")->SetAsString(u"n" + IntToStr(i));
        t.Post();
    }
}

TBytes Saved(TVirtualTable& t) {
    TBytesStream s;
    t.SaveToStream(&s);
    const TBytes& bytes = s.Bytes();
    return TBytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(s.Size()));
}

// The table the link listens to, and the sources a copy or a load reads.
struct Tables {
    TVirtualTable table, source;
    TArrayDataSet other;
};

// Rows in the source; the table, without persistent data, stays open after a load and so is
// told of its new state as the load ends.
void LoadedTableStaysOpen(Tables& t) {
    AddRows(t.source);
    t.table.SetOptions(TVirtualTableOptions{voStored});
}

struct Operation {
    const char* name;
    std::set<TDataEvent> failOn;
    std::function<void(Tables&)> prepare;
    std::function<void(Tables&)> run;
};

TEST(RaisingListener, ErrorReachesCallerAndTableKeepsTelling) {
    const Operation operations[] = {
        {"copy of another kind of dataset", ControlsBack,
         [](Tables& t) {
             t.other.FieldDefs()->Add(u"ID", ftInteger);
             t.other.Open();
             t.other.AppendRecord({Variant(1)});
             t.other.AppendRecord({Variant(2)});
         },
         [](Tables& t) { t.table.Assign(&t.other); }},
        {"load of a binary stream", ControlsBack, [](Tables& t) { LoadedTableStaysOpen(t); },
         [](Tables& t) {
             TBytesStream s(Saved(t.source));
             t.table.LoadFromStream(&s);
         }},
        {"load of an XML rowset", ControlsBack, [](Tables& t) { LoadedTableStaysOpen(t); },
         [](Tables& t) {
             TMemoryStream xml;
             t.source.DataSetService()->SaveToXML(&xml);
             xml.SetPosition(0);
             t.table.LoadFromStream(&xml);
         }},
        {"save as XML", ControlsBack, [](Tables& t) { AddRows(t.table); },
         [](Tables& t) {
             TMemoryStream xml;
             t.table.DataSetService()->SaveToXML(&xml);
         }},
        {"field definitions made again from fields", {dePropertyChange},
         [](Tables& t) {
             auto* id = new TIntegerField(&t.table);
             id->SetFieldName(u"ID");
             id->SetDataSet(&t.table);
             t.table.Open();
             t.table.FieldDefs()->SetUpdated(false);
         },
         [](Tables& t) { t.table.FieldDefs()->Update(); }},
    };
    for (const Operation& op : operations) {
        SCOPED_TRACE(op.name);
        Tables t;
        TVirtualTable& table = t.table;
        TDataSource tableSource(nullptr);
        tableSource.SetDataSet(&table);
        TRaisingDataLink link({});
        link.SetDataSource(&tableSource);
        op.prepare(t);
        link.FailOn = op.failOn;
        link.Armed = true;

        EXPECT_THROW(op.run(t), EDatabaseError);

        EXPECT_FALSE(link.Armed) << "the listener was not told";
        EXPECT_FALSE(table.ControlsDisabled());
        EXPECT_FALSE(t.source.ControlsDisabled());
        EXPECT_FALSE(t.other.ControlsDisabled());
        EXPECT_EQ(table.FieldDefs()->UpdateCount(), 0);
        // The next change is told again.
        if (!table.Active()) table.Open();
        link.Heard = 0;
        table.Append();
        EXPECT_GT(link.Heard, 0);
        table.Cancel();
    }
}

}  // namespace
