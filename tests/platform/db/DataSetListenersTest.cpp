// Listeners beside a dataset's event handlers: they run before or after the application's
// handler, which stays as it is, leave whenever their subscription goes, and never outlive
// the dataset.
#include "tests/support/TestDataSet.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

struct ListenedTable : ::testing::Test {
    std::unique_ptr<TArrayDataSet> ds = std::make_unique<TArrayDataSet>();
    std::vector<std::string> calls;

    void SetUp() override {
        ds->FieldDefs()->Add(u"ID", ftInteger);
        ds->Open();
        ds->LogSteps = false;
    }
    // Runs an insert and a post, so one call sets off AfterInsert as well as AfterPost.
    void Post(Integer Id) {
        ds->Append();
        ds->FieldByName(u"ID")->SetAsInteger(Id);
        ds->Post();
    }
    // What is captured by value, so the handler keeps its text after the argument is gone; the
    // captured this ties it to the fixture whose calls it fills.
    TDataSetNotifyEvent Note(const std::string& What) {
        return [this, What](TDataSet*) { calls.push_back(What); };
    }
};

TEST_F(ListenedTable, ListenersRunAroundTheHandlerInTheOrderAdded) {
    ds->SetAfterPost(Note("handler"));
    // The subscriptions are kept in variables because a listener leaves as soon as its
    // subscription goes.
    TDataSetEventSubscription after1 = ds->ListenEvent(dleAfterPost, dloAfterHandler, Note("after 1"));
    TDataSetEventSubscription before = ds->ListenEvent(dleAfterPost, dloBeforeHandler, Note("before"));
    TDataSetEventSubscription after2 = ds->ListenEvent(dleAfterPost, dloAfterHandler, Note("after 2"));
    TDataSetEventSubscription other = ds->ListenEvent(dleAfterCancel, dloBeforeHandler, Note("cancel"));
    Post(1);
    // The place counts before the order of adding: "before" was added second yet runs ahead of the
    // handler, while the two placed after it keep their adding order. Nothing comes from other, as
    // no cancel took place.
    EXPECT_EQ(calls, (std::vector<std::string>{"before", "handler", "after 1", "after 2"}));
    EXPECT_EQ(ds->AfterPost() != nullptr, true) << "the handler is the application's still";
    calls.clear();
    after1.Reset();
    EXPECT_FALSE(after1.Listening());
    EXPECT_TRUE(after2.Listening());
    Post(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"before", "handler", "after 2"}));
}

TEST_F(ListenedTable, EachListenedEventReachesItsListeners) {
    struct TEventCaseEh {
        TDataSetListenedEvent Event;
        const char* Name;
    };
    const TEventCaseEh cases[] = {
        {dleAfterOpen, "open"},     {dleAfterClose, "close"},   {dleAfterInsert, "insert"},
        {dleAfterEdit, "edit"},     {dleAfterPost, "post"},     {dleAfterCancel, "cancel"},
        {dleBeforeDelete, "delete"}, {dleAfterScroll, "scroll"},
    };
    std::vector<TDataSetEventSubscription> subscriptions;
    for (const TEventCaseEh& c : cases) subscriptions.push_back(ds->ListenEvent(c.Event, dloAfterHandler, Note(c.Name)));
    // The table was opened before the subscriptions were made, so "open" can only come from the
    // Open that ends these steps.
    Post(1);
    Post(2);
    ds->Edit();
    ds->Cancel();
    ds->First();
    ds->Delete();
    ds->Close();
    ds->Open();
    // Asks only whether each name came up, not how often or in which order.
    for (const TEventCaseEh& c : cases)
        EXPECT_NE(std::find(calls.begin(), calls.end(), c.Name), calls.end()) << c.Name;
}

TEST_F(ListenedTable, AListenerMayLeaveWhileTheEventRunsAndASubscriptionOutlivesItsDataset) {
    // Declared ahead of first so that first's lambda can refer to it; it is empty until the second
    // listener is added.
    TDataSetEventSubscription second;
    TDataSetEventSubscription first = ds->ListenEvent(dleAfterPost, dloAfterHandler, [&](TDataSet*) {
        calls.push_back("first");
        second.Reset();  // the one after it leaves before its turn
    });
    second = ds->ListenEvent(dleAfterPost, dloAfterHandler, Note("second"));
    Post(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"first"}));
    // The listening goes along with the move, so moved now stands for the first listener and
    // learns that the dataset has gone.
    TDataSetEventSubscription moved = std::move(first);
    EXPECT_TRUE(moved.Listening());
    ds.reset();
    EXPECT_FALSE(moved.Listening());
    moved.Reset();  // the dataset is gone: nothing to touch
}

}  // namespace
