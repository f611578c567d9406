/*
 * Checks what data links hear when a dataset opens, scrolls, edits, posts or closes, and in which
 * order. The dataset tells its sources, a source tells its links, and a recording link turns the
 * calls into texts that are compared with an expected list. The shared fixture joins source and
 * link before the open and then clears both logs, so a test sees only its own steps. Since the
 * logs build up, a test that checks twice either clears them in between or expects the earlier
 * entries too. The last test counts the changes a master link passes on to a detail dataset
 * instead.
 */
#include "tests/support/TestDataSet.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// A link that writes down every notification it receives.
class TRecordingLink : public TDataLink {
public:
    std::vector<std::string> Seen;
    Integer UpdateDataCalls = 0;
    // The field whose focus request this link takes. While it is null the link only records the
    // request, since clearing a reference that is already null changes nothing.
    TField* Consume = nullptr;

protected:
    void ActiveChanged() override { Seen.push_back(Active() ? "ActiveChanged(on)" : "ActiveChanged(off)"); }
    void EditingChanged() override { Seen.push_back(Editing() ? "EditingChanged(on)" : "EditingChanged(off)"); }
    void DataSetChanged() override { Seen.push_back("DataSetChanged"); }
    void DataSetScrolled(Integer Distance) override { Seen.push_back("DataSetScrolled(" + std::to_string(Distance) + ")"); }
    void LayoutChanged() override { Seen.push_back("LayoutChanged"); }
    void RecordChanged(TField* Field) override {
        // A null field stands for the record as a whole, so the two cases get different texts.
        Seen.push_back(Field ? "RecordChanged(" + std::string(Field->FieldName().begin(), Field->FieldName().end()) + ")"
                             : "RecordChanged");
    }
    void UpdateData() override {
        ++UpdateDataCalls;
        Seen.push_back("UpdateData");
    }
    void CheckBrowseMode() override { Seen.push_back("CheckBrowseMode"); }
    void FocusControl(TFieldRef Field) override {
        Seen.push_back("FocusControl");
        if (*Field == Consume) *Field = nullptr;
    }
    // Records deDisabledStateChange by itself, a nonzero Info being on, and then hands the event
    // to the base, which sorts events out to the methods above; without that call they would not
    // run.
    void DataEvent(TDataEvent Event, NativeInt Info) override {
        if (Event == deDisabledStateChange) Seen.push_back(Info ? "Disabled(on)" : "Disabled(off)");
        TDataLink::DataEvent(Event, Info);
    }
};

struct Linked : ::testing::Test {
    std::unique_ptr<TArrayDataSet> ds = std::make_unique<TArrayDataSet>();
    std::unique_ptr<TDataSource> src = std::make_unique<TDataSource>(nullptr);
    TRecordingLink link;
    std::vector<std::string> sourceEvents;

    void SetUp() override {
        ds->FieldDefs()->Add(u"ID", ftInteger);
        ds->FieldDefs()->Add(u"NAME", ftString, 8);
        src->SetDataSet(ds.get());
        src->SetOnStateChange([&](TObject*) { sourceEvents.push_back("StateChange"); });
        src->SetOnDataChange([&](TObject*, TField* f) { sourceEvents.push_back(f ? "DataChange(field)" : "DataChange"); });
        src->SetOnUpdateData([&](TObject*) { sourceEvents.push_back("UpdateData"); });
        link.SetDataSource(src.get());
        ds->Open();
        for (Integer i = 1; i <= 5; ++i) ds->AppendRecord({Variant(i), Variant(u"n")});
        // Appending leaves the cursor on the new row, so this puts it back on ID 1, where the
        // tests start counting their moves.
        ds->First();
        link.Seen.clear();
        sourceEvents.clear();
    }
    void TearDown() override {
        // The link lives on the stack: detach it before the source goes.
        link.SetDataSource(nullptr);
    }
};

using Steps = std::vector<std::string>;

// A source tells its links in the order they came. The first one's handler takes the last off
// the source: that link is not told of the event under way, every other is told exactly once.
// A lone link takes itself off at the second event: told of it, not of the third. One link, a
// few and many take different ways through the list, so all are covered.
TEST(DataLinks, ALinkTakenOffByAnEarlierHandlerIsNotTold) {
    // A link that counts the scrolls it hears of and runs a step after each.
    class TCountingLink : public TDataLink {
    public:
        Integer Told = 0;
        std::function<void()> After;

    protected:
        void DataSetScrolled(Integer) override {
            ++Told;
            if (After) After();
        }
    };
    for (std::size_t count : {std::size_t(1), std::size_t(2), std::size_t(4), std::size_t(5), std::size_t(9)}) {
        SCOPED_TRACE(count);
        auto ds = std::make_unique<TArrayDataSet>();
        ds->FieldDefs()->Add(u"ID", ftInteger);
        auto src = std::make_unique<TDataSource>(nullptr);
        src->SetDataSet(ds.get());
        std::vector<std::unique_ptr<TCountingLink>> links;
        for (std::size_t i = 0; i < count; ++i) {
            links.push_back(std::make_unique<TCountingLink>());
            links.back()->SetDataSource(src.get());
        }
        ds->Open();
        for (Integer i = 1; i <= 4; ++i) ds->AppendRecord({Variant(i)});
        ds->First();
        TCountingLink* first = links.front().get();
        TCountingLink* last = links.back().get();
        first->Told = 0;
        first->After = [&] {
            // With one link, first and last are the same object, so it waits for its second
            // scroll; otherwise the last link goes during the first scroll, before its turn comes.
            if (count > 1 || first->Told == 2) last->SetDataSource(nullptr);
        };
        // The appends and First may already have been counted, so the links start from zero before
        // the three moves below.
        for (auto& link : links) link->Told = 0;

        ds->Next();
        for (std::size_t i = 0; i < count; ++i) {
            SCOPED_TRACE(i);
            // For four links this expects 1, 1, 1, 0; for a single one it expects 1, as that link
            // has not left yet.
            EXPECT_EQ(links[i]->Told, count > 1 && i == count - 1 ? 0 : 1);
        }
        ds->Next();
        ds->Next();
        if (count == 1) {
            // Three moves were made: the lone link hears the first two and leaves during the
            // second.
            EXPECT_EQ(first->Told, 2);
        } else {
            // The remaining links keep hearing of later moves.
            for (std::size_t i = 0; i + 1 < count; ++i) EXPECT_EQ(links[i]->Told, 3);
            EXPECT_EQ(last->Told, 0);
        }
        for (auto& link : links) link->SetDataSource(nullptr);
    }
}

TEST_F(Linked, OpeningAndClosingReachTheLink) {
    ds->Close();
    EXPECT_EQ(link.Seen, (Steps{"ActiveChanged(off)"}));
    EXPECT_FALSE(link.Active());
    EXPECT_EQ(src->State(), dsInactive);
    link.Seen.clear();
    ds->Open();
    EXPECT_EQ(link.Seen, (Steps{"ActiveChanged(on)"}));
    // This log is not cleared between the two steps: the first StateChange comes from the close,
    // the other two entries from the open.
    EXPECT_EQ(sourceEvents, (Steps{"StateChange", "StateChange", "DataChange"}));
}

TEST_F(Linked, EditingNotifiesStateFieldAndUpdate) {
    ds->Edit();
    // RecordChanged has no field here, because entering edit concerns the whole record; setting
    // NAME below names the field.
    EXPECT_EQ(link.Seen, (Steps{"CheckBrowseMode", "EditingChanged(on)", "RecordChanged"}));
    link.Seen.clear();
    ds->FieldByName(u"NAME")->SetAsString(u"x");
    EXPECT_EQ(link.Seen, (Steps{"RecordChanged(NAME)"}));
    link.Seen.clear();
    sourceEvents.clear();
    ds->Post();
    // UpdateData comes ahead of the state change, so a link can still write its pending value into
    // the record that is about to be stored.
    EXPECT_EQ(link.Seen, (Steps{"UpdateData", "CheckBrowseMode", "EditingChanged(off)", "DataSetChanged"}));
    EXPECT_EQ(sourceEvents, (Steps{"UpdateData", "StateChange", "DataChange"}));
}

TEST_F(Linked, ScrollingReportsTheDistanceOfTheWindow) {
    // With three buffers and the cursor on ID 1, two moves only go down the window from place 0 to
    // 2; the third shifts the window to IDs 2 to 4 and stays at place 2.
    link.SetBufferCount(3);
    link.Seen.clear();
    ds->Next();
    ds->Next();  // still inside the window of three records
    EXPECT_EQ(link.Seen, (Steps{"CheckBrowseMode", "DataSetScrolled(0)", "CheckBrowseMode", "DataSetScrolled(0)"}));
    link.Seen.clear();
    ds->Next();  // one beyond: the window moves by one
    EXPECT_EQ(link.Seen, (Steps{"CheckBrowseMode", "DataSetScrolled(1)"}));
    EXPECT_EQ(link.ActiveRecord(), 2);
    EXPECT_EQ(link.RecordCount(), 3);
    link.Seen.clear();
    ds->First();
    // A jump to the start is told as a changed set of rows, not as a scroll with a distance.
    EXPECT_EQ(link.Seen, (Steps{"CheckBrowseMode", "DataSetChanged"}));
    EXPECT_EQ(link.ActiveRecord(), 0);
}

TEST_F(Linked, DisabledControlsHearOnlyTheEndResult) {
    ds->DisableControls();
    ds->DisableControls();
    EXPECT_TRUE(ds->ControlsDisabled());
    ds->Next();
    ds->Last();
    // The disables nest: two were made, so one is still in force after this call and the link
    // hears nothing yet. The second call lets out a single notice for both moves.
    ds->EnableControls();
    EXPECT_TRUE(link.Seen.empty());
    ds->EnableControls();
    EXPECT_EQ(link.Seen, (Steps{"DataSetChanged"}));
    link.Seen.clear();
    // A state change while disabled is announced at once as a disabled state change, then
    // as a state change when controls come back.
    ds->DisableControls();
    ds->Close();
    EXPECT_EQ(link.Seen, (Steps{"Disabled(off)"}));
    // The link still counts itself active although the dataset is closed, because ActiveChanged
    // waits for the controls to come back.
    EXPECT_TRUE(link.Active());
    ds->EnableControls();
    EXPECT_EQ(link.Seen, (Steps{"Disabled(off)", "ActiveChanged(off)"}));
}

TEST_F(Linked, FocusControlStopsAtTheFirstLinkThatTakesIt) {
    TRecordingLink second;
    second.SetDataSource(src.get());
    link.Consume = ds->FieldByName(u"NAME");
    ds->FieldByName(u"NAME")->FocusControl();
    EXPECT_EQ(link.Seen, (Steps{"FocusControl"}));
    // ActiveChanged(on) comes from joining a source whose dataset is already open. The focus
    // request still reaches this link: the first one took it by clearing the field reference,
    // which does not end the telling.
    EXPECT_EQ(second.Seen, (Steps{"ActiveChanged(on)", "FocusControl"}));
    second.SetDataSource(nullptr);
}

TEST_F(Linked, LinkEditFollowsAutoEditAndReadOnly) {
    src->SetAutoEdit(false);
    // With AutoEdit off the link may not start an edit by itself: it answers false and the dataset
    // stays in browse state.
    EXPECT_FALSE(link.Edit());
    EXPECT_EQ(ds->State(), dsBrowse);
    src->SetAutoEdit(true);
    link.SetReadOnly(true);
    // The link's own read-only setting is enough to refuse, even though AutoEdit is on again.
    EXPECT_FALSE(link.Edit());
    link.SetReadOnly(false);
    EXPECT_TRUE(link.Edit());
    EXPECT_EQ(ds->State(), dsEdit);
    ds->Cancel();
}

TEST_F(Linked, DisabledSourceSilencesItsLinks) {
    src->SetEnabled(false);
    // To its links a disabled source looks like a closed dataset, although ds stays open and its
    // cursor can still move.
    EXPECT_EQ(link.Seen, (Steps{"ActiveChanged(off)"}));
    link.Seen.clear();
    ds->Next();
    EXPECT_TRUE(link.Seen.empty());
    src->SetEnabled(true);
    EXPECT_EQ(link.Seen, (Steps{"ActiveChanged(on)"}));
}

TEST_F(Linked, FixedSourceAndCircularLinksAreRefused) {
    link.SetDataSourceFixed(true);
    try {
        link.SetDataSource(nullptr);
        // Reached only when nothing was raised; without it, a change that was let through would
        // pass unnoticed.
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), u"DataSource cannot be changed");
    }
    // Has to be lifted again, or the detaching in TearDown would be refused as well.
    link.SetDataSourceFixed(false);
    // A dataset that takes its master values from a source cannot be that source's dataset.
    struct TDetail : TArrayDataSet {
        TDataSource* master = nullptr;
        TDataSource* DataSource() override { return master; }
    } detail;
    detail.master = src.get();
    TDataSource other(nullptr);
    other.SetName(u"Other");
    // Accepted, because detail takes its master values from src and not from other. Giving detail
    // to src itself would close the circle: src would follow a dataset that follows src.
    other.SetDataSet(&detail);
    try {
        src->SetDataSet(&detail);
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), u"Circular datalinks are not allowed");
    }
}

TEST_F(Linked, FreeingTheSourceDetachesItsLinks) {
    src.reset();
    // The link's pointer is cleared when the source goes, so the detaching in TearDown afterwards
    // does not reach a freed source.
    EXPECT_EQ(link.DataSource(), nullptr);
    EXPECT_FALSE(link.Active());
    ds->Next();  // the dataset no longer knows the source
}

TEST(MasterLink, DetailHearsOfMasterRecordAndLinkFieldChanges) {
    TArrayDataSet master;
    master.FieldDefs()->Add(u"ID", ftInteger);
    master.FieldDefs()->Add(u"OTHER", ftInteger);
    master.Open();
    master.AppendRecord({Variant(1), Variant(10)});
    master.AppendRecord({Variant(2), Variant(20)});
    TDataSource src(nullptr);
    src.SetDataSet(&master);
    TArrayDataSet detail;
    detail.FieldDefs()->Add(u"X", ftInteger);
    detail.Open();
    TMasterDataLink link(&detail);
    Integer changes = 0, disables = 0;
    link.SetOnMasterChange([&](TObject*) { ++changes; });
    link.SetOnMasterDisable([&](TObject*) { ++disables; });
    link.SetFieldNames(u"ID");
    link.SetDataSource(&src);
    // Joining an open master counts as a change by itself, hence 1 before the master has moved.
    EXPECT_EQ(changes, 1);
    disables = 0;
    ASSERT_EQ(link.Fields().size(), 1u);
    master.First();
    EXPECT_EQ(changes, 2);
    master.Edit();
    // Cleared after Edit, so only the two field writes below are counted: OTHER adds nothing, ID
    // adds one.
    changes = 0;
    master.FieldByName(u"OTHER")->SetAsInteger(11);  // not a link field
    EXPECT_EQ(changes, 0);
    master.FieldByName(u"ID")->SetAsInteger(5);
    EXPECT_EQ(changes, 1);
    master.Cancel();
    std::vector<TDataSet*> details;
    // The master finds the detail by way of its source and the link, which was built with &detail.
    master.GetDetailDataSets(details);
    ASSERT_EQ(details.size(), 1u);
    EXPECT_EQ(details[0], &detail);
    master.Close();
    EXPECT_EQ(disables, 1);
    link.SetDataSource(nullptr);
}

}  // namespace
