// The steps that change a dataset's definitions or walk it for a lookup tell its listeners
// once they are done; a listener that raises there reaches the caller, and the dataset is left
// as the finished step left it (out of its update, controls enabled), so it goes on telling.
#include "tests/support/RaisingDataLink.h"
#include "tests/support/RaisingStringList.h"
#include "tests/support/TestDataSet.h"

#include "platform/rtl/StringList.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// An empty type of its own, so EXPECT_THROW accepts the listener's raise and not an error the
// dataset might raise by itself.
struct Refused {};

// The link is declared last and so is destroyed first, while the source it hangs on still exists;
// the dataset and the source belong to owner and are freed with it.
struct Watched {
    std::unique_ptr<TComponent> owner = std::make_unique<TComponent>(nullptr);
    TArrayDataSet* ds = new TArrayDataSet(owner.get());
    TDataSource* source = new TDataSource(owner.get());
    TRaisingDataLink link;

    explicit Watched(TDataEvent AEvent) : link({AEvent}, [] { throw Refused{}; }) {
        link.StayArmed = true;
        ds->FieldDefs()->Add(u"A", ftInteger);
        ds->FieldDefs()->Add(u"NAME", ftString, 10);
        ds->Open();
        ds->AppendRecord({Variant(1), Variant(u"Ana")});
        ds->AppendRecord({Variant(2), Variant(u"Luis")});
        // Joined only now, so the definitions, the open and the two appended rows go unheard by
        // the link.
        source->SetDataSet(ds);
        link.SetDataSource(source);
    }
};

TEST(ChangeNoticeErrors, ADefinitionsChangeWhoseListenerRaisesReachesTheCallerAndEndsTheUpdate) {
    TArrayDataSet other;
    other.FieldDefs()->Add(u"B", ftString, 5);
    struct Op {
        const char* name;
        std::function<void(TArrayDataSet&)> prepare;
        std::function<void(TArrayDataSet&)> run;
        const char16_t* names;
    };
    const Op ops[] = {
        {"TFieldDefs::Add", nullptr, [](TArrayDataSet& d) { d.FieldDefs()->Add(u"N", ftInteger); }, u"A,NAME,N"},
        {"TFieldDef::Assign", nullptr, [&](TArrayDataSet& d) { d.FieldDefs()->Items(0)->Assign(other.FieldDefs()->Items(0)); },
         u"B,NAME"},
        {"TDataSet::InitFieldDefsFromFields", [](TArrayDataSet& d) { d.FieldDefs()->Clear(); },
         [](TArrayDataSet& d) { d.InitFieldDefsFromFields(); }, u"A,NAME"},
    };
    for (const Op& op : ops) {
        SCOPED_TRACE(op.name);
        Watched w(dePropertyChange);
        // Runs before the link is armed, so clearing the definitions ahead of
        // InitFieldDefsFromFields cannot raise; the rebuild from the open fields then gives A,NAME
        // again.
        if (op.prepare) op.prepare(*w.ds);
        w.link.Armed = true;
        // Counts from zero for the step alone, so the 1 below means that the step told the link
        // once.
        w.link.HeardFailOn = 0;
        EXPECT_THROW(op.run(*w.ds), Refused);
        EXPECT_EQ(w.link.HeardFailOn, 1);
        EXPECT_EQ(w.ds->FieldDefs()->UpdateCount(), 0);
        TStringList names;
        w.ds->FieldDefs()->GetItemNames(&names);
        EXPECT_EQ(names.CommaText(), op.names);  // the change is made whole
        w.link.Armed = false;
        // An update left open would hold this notice back; the count going from 1 to 2 shows that
        // the definitions still tell.
        w.ds->FieldDefs()->Add(u"LAST", ftInteger);
        EXPECT_EQ(w.link.HeardFailOn, 2);
    }
}

TEST(ChangeNoticeErrors, ALookupWalkWhoseListenerRaisesEnablesTheControlsAgain) {
    Watched w(deDataSetChange);
    // Puts the cursor on ID 2, away from the first row, so the check on A below can tell a
    // restored position from one left at the start.
    w.ds->Last();
    TStringField* lookup = new TStringField(w.owner.get());
    lookup->SetFieldName(u"WHO");
    lookup->SetFieldKind(fkLookup);
    lookup->SetLookupDataSet(w.ds);
    lookup->SetLookupKeyFields(u"A");
    lookup->SetLookupResultField(u"NAME");
    w.link.Armed = true;
    w.link.HeardFailOn = 0;
    EXPECT_THROW(lookup->RefreshLookupList(), Refused);
    EXPECT_EQ(w.link.HeardFailOn, 1);
    EXPECT_FALSE(w.ds->ControlsDisabled());
    // Both rows are in, so the raise came after the walk had filled the list, not in the middle of
    // it.
    EXPECT_EQ(lookup->LookupList()->Count(), 2);
    EXPECT_EQ(w.ds->FieldByName(u"A")->AsInteger(), 2);  // back on the record it was on
    w.link.Armed = false;
    w.ds->First();
    EXPECT_EQ(w.link.HeardFailOn, 2);
}

TEST(ChangeNoticeErrors, ANamesListWhoseListenerRaisesReachesTheCallerFilled) {
    Watched w(deDataSetChange);
    struct Op {
        const char* name;
        std::function<void(TStrings*)> run;
    };
    const Op ops[] = {
        {"TDataSet::GetFieldNames", [&](TStrings* l) { w.ds->GetFieldNames(l); }},
        {"TDefCollection::GetItemNames", [&](TStrings* l) { w.ds->FieldDefs()->GetItemNames(l); }},
    };
    for (const Op& op : ops) {
        SCOPED_TRACE(op.name);
        // The listener that raises here is the list itself, not the link.
        TRaisingStringList list([] { throw Refused{}; });
        EXPECT_THROW(op.run(&list), Refused);
        // Two names go in but the list tells once, so the fill is a single update; a raise at the
        // first name would have left only A.
        EXPECT_EQ(list.Told, 1);
        EXPECT_EQ(list.UpdateCount(), 0);
        EXPECT_EQ(list.CommaText(), u"A,NAME");
        list.Refuse = false;
        list.Add(u"z");
        EXPECT_EQ(list.Told, 2);
    }
}

}  // namespace
