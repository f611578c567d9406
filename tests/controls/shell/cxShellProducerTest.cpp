// The item producer over folders of the tree on disk, and the background fetch with the idle
// hand-back of finished items, with an owner window that records what it is told.
#include "ShellTreeFixture.h"

#include "platform/ui/AppEvnts.h"
#include "platform/ui/Forms.h"

#include <atomic>
#include <filesystem>
#include <set>
#include <thread>

namespace {

// The process's threads as the kernel lists them: a joined thread has left the list.
std::size_t LiveThreadCount() {
    std::size_t count = 0;
    // Each entry is one thread, the calling one included, so tests compare two counts instead of
    // expecting a fixed number.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++count;
    return count;
}

// Stands in for the owner control and keeps the shell messages it receives, in order of arrival,
// so that a test can check both what was sent and how often.
class TRecordingView : public TWinControl {
public:
    using TWinControl::TWinControl;
    std::vector<std::pair<UINT, WPARAM>> messages;

protected:
    void WndProc(TMessage& Message) override {
        // The test is on the numeric range between the two message constants, both ends included.
        // Recorded messages still go on to the base class, so the window behaves as usual.
        if (Message.Msg >= WM_CXSHELL_SETITEMSCOUNT && Message.Msg <= WM_CXSHELL_ADDITEM)
            messages.push_back({Message.Msg, Message.WParam});
        TWinControl::WndProc(Message);
    }
};

// A view's producer: the fetch thread makes items complete, as the tree's does.
class TTestProducer : public TcxCustomItemProducer {
public:
    // The gatherer is borrowed, not owned, and must outlive the producer. Without one, no fetch
    // thread is involved and items beyond the preloaded ones stay incomplete.
    TTestProducer(TWinControl* AOwner, DWORD AFlags, TcxShellItemsInfoGatherer* AGatherer = nullptr)
        : TcxCustomItemProducer(AOwner), flags_(AFlags), gatherer_(AGatherer) {}
    // Resources are released here while the overrides of this class can still be reached. Once the
    // base destructor runs, virtual calls no longer arrive at them.
    ~TTestProducer() override { ReleaseResources(); }

    void FetchItemInfo(TcxShellItemInfo* AItem) override {
        // Counting comes before the update and happens on the fetch thread, so a test can tell how
        // many items took this route and how many were complete already.
        ++fetched;
        AItem->CheckUpdate(ShellFolder(), FolderPidl());
    }
    DWORD GetEnumFlags() override { return flags_; }
    bool GetShowInfoTip() override { return showInfoTip; }
    bool IsItemFetched(TcxShellItemInfo* AItem) override { return AItem->Updated(); }

    TcxShellItemInfo* Item(Integer AIndex) const { return static_cast<TcxShellItemInfo*>(Items()->Items(AIndex)); }
    std::vector<String> Names() const {
        std::vector<String> names;
        for (Integer i = 0; i < Items()->Count(); ++i) names.push_back(Item(i)->Name());
        return names;
    }

    // Atomic because the fetch thread raises it while the test thread may read it.
    std::atomic<int> fetched{0};
    bool showInfoTip = true;

protected:
    TcxShellItemsInfoGatherer* ReadItemsInfoGatherer() override { return gatherer_; }

private:
    DWORD flags_;
    TcxShellItemsInfoGatherer* gatherer_;
};

constexpr DWORD AllItems = SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN;

class ItemProducerTest : public ShellTreeTest {
protected:
    void SetUp() override {
        form_ = new TForm(nullptr);
        view_ = new TRecordingView(form_);
        view_->SetParent(form_);
        // The window handle is created now, because the form is never shown and the view has to be
        // able to receive messages.
        view_->HandleNeeded();
    }
    void TearDown() override {
        // The form owns the view, so this deletes both. The view pointer must not be used
        // afterwards.
        delete form_;
        ShellTreeTest::TearDown();
    }
    // APreload is the number of items completed during the listing itself. A failed assertion
    // leaves this helper but not the calling test, which then goes on with an unfilled producer.
    void Fill(TTestProducer& AProducer, const std::string& AFolder, Integer APreload = 0) {
        PItemIDList pidl = TreePidl(AFolder);
        auto folder = FolderOf(pidl);
        ASSERT_TRUE(folder);
        AProducer.ProcessItems(folder.Get(), pidl, APreload);
    }
    // Keeps the counts in the order they were sent, so comparing with a one-element vector checks
    // the value and also that it was sent a single time.
    std::vector<WPARAM> CountMessages() const {
        std::vector<WPARAM> counts;
        for (auto& [msg, w] : view_->messages)
            if (msg == WM_CXSHELL_SETITEMSCOUNT) counts.push_back(w);
        return counts;
    }

    TForm* form_ = nullptr;
    TRecordingView* view_ = nullptr;
};

TEST_F(ItemProducerTest, ListsAFolderFoldersFirstAndCountsOnce) {
    TTestProducer producer(view_, AllItems);
    Fill(producer, "");
    auto names = producer.Names();
    EXPECT_EQ(std::vector<WPARAM>{names.size()}, CountMessages());
    // Folders (links to folders included) before the rest.
    Integer firstFile = 0;
    while (firstFile < producer.Items()->Count() && producer.Item(firstFile)->IsFolder()) ++firstFile;
    // firstFile is the length of the leading run of folders, so a folder found after it would be
    // out of order.
    for (Integer i = firstFile; i < producer.Items()->Count(); ++i) EXPECT_FALSE(producer.Item(i)->IsFolder()) << i;
    std::set<String> folders(names.begin(), names.begin() + firstFile);
    EXPECT_EQ((std::set<String>{u".hiddendir", u"emptyfolder", u"link-dir", u"locked", u"many", u"onlyfiles",
                                u"onlyfolders", u"onlyhidden", u"sub", u"up"}),
              folders);
    // "a" and "A" are two files; names with spaces and accents, hidden ones and every link.
    std::set<String> files(names.begin() + firstFile, names.end());
    for (const Char* name : {u"a", u"A", u".hidden", u"with space \u00E9.txt", u"dangling", u"loop-a", u"loop-b",
                             u"link-file", u"plain.txt"})
        EXPECT_EQ(1u, files.count(name)) << StringToUtf8(name);
    EXPECT_EQ(14u, files.size() + 0) << "the Latin-1 name is listed too";
    // The two names differ in case alone. The lookup must keep them apart, or both would give the
    // same index.
    Integer lower = producer.GetItemIndexByPidl(ChildPidl("a"));
    Integer upper = producer.GetItemIndexByPidl(ChildPidl("A"));
    EXPECT_NE(-1, lower);
    EXPECT_NE(-1, upper);
    EXPECT_NE(lower, upper);
    EXPECT_EQ(u"a", producer.GetItemByPidl(ChildPidl("a"))->Name());
    // This item lies one level further down, so it is not among the rows of the listed folder and
    // gives -1.
    EXPECT_EQ(-1, producer.GetItemIndexByPidl(ChildPidl("sub/inner.txt")));
    EXPECT_EQ(lower, producer.Item(lower)->ItemIndex());
}

TEST_F(ItemProducerTest, EnumerationFlagsAndOrder) {
    struct Case {
        const char* folder;
        DWORD flags;
        bool descending;
        // A vector, not a set, because the order of the names is part of what is checked.
        std::vector<String> names;
    } cases[] = {
        {"onlyhidden", SHCONTF_FOLDERS | SHCONTF_NONFOLDERS, false, {}},
        {"onlyhidden", AllItems, false, {u".cache", u".secret"}},
        {"onlyhidden", AllItems, true, {u".secret", u".cache"}},
        {"sub", SHCONTF_FOLDERS, false, {}},
        {"", SHCONTF_FOLDERS, false, {u"emptyfolder", u"link-dir", u"locked", u"many", u"onlyfiles", u"onlyfolders",
                                      u"onlyhidden", u"sub", u"up"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + (c.descending ? " descending" : ""));
        TTestProducer producer(view_, c.flags);
        // The direction is set before the fill, so the items are put in that order as they are
        // listed.
        producer.SetSortDescending(c.descending);
        Fill(producer, c.folder);
        EXPECT_EQ(c.names, producer.Names());
    }
}

TEST_F(ItemProducerTest, DescendingOrderPutsFilesFirst) {
    TTestProducer producer(view_, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS);
    producer.SetSortDescending(true);
    Fill(producer, "");
    // Guards the two reads below, since an empty list has no first or last item.
    ASSERT_GT(producer.Items()->Count(), 2);
    // Descending order reverses the grouping as well as the names, so the folders move to the end.
    EXPECT_FALSE(producer.Item(0)->IsFolder());
    EXPECT_TRUE(producer.Item(producer.Items()->Count() - 1)->IsFolder());
}

TEST_F(ItemProducerTest, AFolderThatCannotBeListedGivesNoItems) {
    ShellTree::Write(ShellTree::Path("vanishing/x.txt"), "x");
    PItemIDList pidl = TreePidl("vanishing");
    // The folder object is obtained while the directory still exists, and the directory is removed
    // afterwards. The failure therefore comes from listing the folder, not from opening it.
    auto folder = FolderOf(pidl);
    std::filesystem::remove_all(ShellTree::Path("vanishing"));
    TTestProducer producer(view_, AllItems);
    producer.ProcessItems(folder.Get(), pidl, 10);
    EXPECT_EQ(0, producer.Items()->Count());
    // The braces make a vector with one element, 0: the view must still be told the count once,
    // even when nothing could be listed.
    EXPECT_EQ(std::vector<WPARAM>{0}, CountMessages());

    std::string locked = ShellTree::Path("locked");
    // Permission bits do not hold back a superuser, so the locked folder is tried without
    // privileges, and the outcome comes back as the return value.
    EXPECT_TRUE(RunUnprivileged([&] {
        TTestProducer unprivileged(nullptr, AllItems);
        PItemIDList list = ILFromPath(locked);
        {
            auto lockedFolder = FolderOf(list);
            // Access may be refused on opening the folder or on listing it. Either way the
            // producer must end up with no items.
            if (lockedFolder) unprivileged.ProcessItems(lockedFolder.Get(), list, 10);
        }
        // The inner block has already let go of the folder object, so the list is freed after its
        // last use.
        PidlFree(list);
        return unprivileged.Items()->Count() == 0;
    }));
}

TEST_F(ItemProducerTest, PreloadedItemsAreCompleteAtOnceTheRestAreNot) {
    TTestProducer producer(view_, AllItems);
    Fill(producer, "many", 10);
    ASSERT_EQ(ShellTreeManyFiles, producer.Items()->Count());
    EXPECT_EQ(std::vector<WPARAM>{ShellTreeManyFiles}, CountMessages());
    // With a preload of 10, rows 0 to 9 are complete and row 10 is the first that is not.
    for (Integer i = 0; i < producer.Items()->Count(); ++i) ASSERT_EQ(i < 10, producer.Item(i)->Updated()) << i;
    EXPECT_EQ(u"f100000.txt", producer.Item(0)->Name());
    // Preloading does not go through FetchItemInfo, so the counter stays at zero.
    EXPECT_EQ(0, producer.fetched);
}

TEST_F(ItemProducerTest, InfoTipsFitTheBuffer) {
    TTestProducer producer(view_, AllItems);
    Fill(producer, "onlyfiles");
    Char full[256] = {u'?'};
    producer.DoGetInfoTip(nullptr, 0, 256, full);
    String tip(full);
    EXPECT_FALSE(tip.empty());
    Char small[4] = {u'?', u'?', u'?', u'?'};
    // A buffer of 4 takes three characters of the tip and the terminator. The array starts without
    // a terminator, so the comparison below relies on the call writing one.
    producer.DoGetInfoTip(nullptr, 0, 4, small);
    EXPECT_EQ(tip.substr(0, 3), String(small));
    Char untouched[4] = {u'x', 0};
    // There is no row 99, and the buffer must keep what it held.
    producer.DoGetInfoTip(nullptr, 99, 4, untouched);
    EXPECT_EQ(u"x", String(untouched));
    producer.showInfoTip = false;
    // The buffer still holds the tip from the first call. With tips turned off it must be emptied,
    // unlike the case of a missing row.
    producer.DoGetInfoTip(nullptr, 0, 256, full);
    EXPECT_EQ(u"", String(full));
}

// ---- Background fetch

class BackgroundFetchTest : public ItemProducerTest {
protected:
    void SetUp() override {
        ItemProducerTest::SetUp();
        gatherer_ = new TcxShellItemsInfoGatherer(view_);
    }
    void TearDown() override {
        // The order matters: the producers are locals of the tests and are gone by now, then the
        // gatherer goes, and the view it was given goes last with the form. A test that deleted
        // the gatherer itself has to null the pointer.
        delete gatherer_;
        ItemProducerTest::TearDown();
    }
    // What a view does on each idle event: one finished item taken and applied.
    TIdleEvent HandBack(TTestProducer& AProducer, std::vector<int>& ATakenPerIdle) {
        // The handler holds references to the producer and the vector, so both must outlive the
        // object it is attached to.
        return [this, &AProducer, &ATakenPerIdle](TObject*, bool&) {
            TcxShellItemInfo* item = nullptr;
            {
                // The list stays locked just long enough to take one item out, so the fetch thread
                // can go on adding finished ones while this item is used.
                TList* processed = gatherer_->ProcessedItems()->LockList();
                if (processed->Count() > 0) {
                    item = static_cast<TcxShellItemInfo*>(processed->Items(0));
                    processed->Delete(0);
                }
                gatherer_->ProcessedItems()->UnlockList();
            }
            // Each idle event leaves an entry, 1 for an item and 0 for none, so the test can count
            // the items and also see when an idle event found nothing.
            ATakenPerIdle.push_back(item ? 1 : 0);
            if (!item) return;
            AProducer.LockRead();
            // The row is read while the thread goes on with other items.
            bool updated = item->Updated();
            String name = item->Name();
            Integer icon = item->IconIndex();
            AProducer.UnlockRead();
            EXPECT_TRUE(updated);
            EXPECT_FALSE(name.empty());
            EXPECT_NE(-1, icon);
            item->SetProcessed(true);
        };
    }
    // Both queues empty once the thread has put down the item in hand.
    bool QueuesEmptyWithNothingInHand() {
        // An item being fetched may be in neither queue. Without the stop both could look empty
        // while that item is still on its way.
        gatherer_->StopFetch();
        bool queueEmpty = gatherer_->FetchQueue()->LockList()->Count() == 0;
        gatherer_->FetchQueue()->UnlockList();
        bool processedEmpty = gatherer_->ProcessedItems()->LockList()->Count() == 0;
        gatherer_->ProcessedItems()->UnlockList();
        bool empty = queueEmpty && processedEmpty;
        // Stops are counted, so this one must be matched before returning or the thread would
        // never go on.
        gatherer_->ResumeFetch();
        return empty;
    }
    TcxShellItemsInfoGatherer* gatherer_ = nullptr;
};

TEST_F(BackgroundFetchTest, TheRestArriveThroughTheThreadOnePerIdle) {
    TTestProducer producer(view_, AllItems, gatherer_);
    Fill(producer, "many", 10);
    std::vector<int> takenPerIdle;
    TApplicationEvents keepAwake(nullptr);  // the test's loop must not wait for messages
    // Leaving Done false keeps the message loop from going to sleep, so idle events keep coming
    // while the thread works.
    keepAwake.SetOnIdle([](TObject*, bool& Done) { Done = false; });
    TApplicationEvents view(nullptr);
    view.SetOnIdle(HandBack(producer, takenPerIdle));
    gatherer_->RequestItems(producer.Items());
    Integer processed = 0;
    // Rows read on this thread while the thread fetches (under the sanitizers).
    for (Integer round = 0; processed < ShellTreeManyFiles; ++round) {
        Application->HandleMessage();
        processed = static_cast<Integer>(std::count(takenPerIdle.begin(), takenPerIdle.end(), 1));
        if (round % 64 == 0) {
            producer.LockRead();
            // One row in 97 is read, every 64 rounds, which overlaps with the thread's writes
            // without slowing the loop much.
            for (Integer i = 0; i < producer.Items()->Count(); i += 97) (void)producer.Item(i)->IconIndex();
            producer.UnlockRead();
        }
        // A lost item ends the wait; a round that handled a message instead of going idle took nothing.
        if (!takenPerIdle.empty() && takenPerIdle.back() == 0 && QueuesEmptyWithNothingInHand()) break;
    }
    EXPECT_EQ(ShellTreeManyFiles, processed);
    // Every item is handed back, but the ten completed by the fill must not be fetched a second
    // time.
    EXPECT_EQ(ShellTreeManyFiles - 10, producer.fetched.load());
    for (Integer i = 0; i < producer.Items()->Count(); ++i) {
        ASSERT_TRUE(producer.Item(i)->Updated()) << i;
        ASSERT_TRUE(producer.Item(i)->Processed()) << i;
    }
}

TEST_F(BackgroundFetchTest, RequestsQueueOnceAndTheLatestFirst) {
    TTestProducer producer(view_, AllItems, gatherer_);
    Fill(producer, "onlyfiles");
    ASSERT_EQ(2, producer.Items()->Count());
    TcxShellItemInfo* first = producer.Item(0);
    TcxShellItemInfo* second = producer.Item(1);
    // Two stops and one resume leave one stop in force, so the thread cannot take items while the
    // order of the queue is checked.
    gatherer_->StopFetch();
    gatherer_->StopFetch();
    gatherer_->ResumeFetch();  // still stopped: the queue stays as it is made
    gatherer_->RequestItemInfo(first);
    gatherer_->RequestItemInfo(second);
    gatherer_->RequestItemInfo(second);
    // Traced step by step, the queue is first, then second and first, unchanged by the repeated
    // request for second, and now first and second. A repeated request moves the item to the front
    // and adds no duplicate.
    gatherer_->RequestItemInfo(first);
    {
        TList* queue = gatherer_->FetchQueue()->LockList();
        // The entries are copied out so that the list can be unlocked before the comparison.
        std::vector<Pointer> queued;
        for (Integer i = 0; i < queue->Count(); ++i) queued.push_back(queue->Items(i));
        gatherer_->FetchQueue()->UnlockList();
        EXPECT_EQ((std::vector<Pointer>{first, second}), queued);
    }
    // Clearing for the producer takes its items out of both queues.
    gatherer_->ClearFetchQueue(&producer);
    EXPECT_EQ(0, gatherer_->FetchQueue()->LockList()->Count());
    gatherer_->FetchQueue()->UnlockList();
    gatherer_->ResumeFetch();
    gatherer_->ResumeFetch();  // one more than stopped: nothing happens
    // The items left the queue while the thread was stopped, so it found nothing to fetch after
    // the resume.
    EXPECT_EQ(0, producer.fetched.load());
}

// Stopping the fetch waits for the thread, which may be waiting for the item lock: a thread
// that stops it while holding an item lock would wait for good. That is a fault of the caller,
// told at once instead of hanging.
TEST_F(BackgroundFetchTest, StoppingTheFetchWithAnItemLockHeldIsAnAssertion) {
    TTestProducer producer(view_, AllItems, gatherer_);
    Fill(producer, "onlyfiles");
    const struct {
        const char* lock;
        // Pointers to the lock methods let one loop body run the same steps for the read lock and
        // the write lock.
        void (TcxCustomItemProducer::*take)();
        void (TcxCustomItemProducer::*give)();
    } cases[] = {
        {"read lock", &TcxCustomItemProducer::LockRead, &TcxCustomItemProducer::UnlockRead},
        {"write lock", &TcxCustomItemProducer::LockWrite, &TcxCustomItemProducer::UnlockWrite},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lock);
        (producer.*c.take)();
        EXPECT_THROW(gatherer_->StopFetch(), EAssertionFailed);
        (producer.*c.give)();
        // Without the lock it stops, and a second stop inside the first asks nothing.
        gatherer_->StopFetch();
        (producer.*c.take)();
        // This stop is allowed with the lock held, because the thread is already stopped and there
        // is nothing to wait for.
        gatherer_->StopFetch();
        (producer.*c.give)();
        gatherer_->ResumeFetch();
        // The two resumes match the two stops that went through. The stop that threw needs none.
        gatherer_->ResumeFetch();
    }
}

TEST_F(BackgroundFetchTest, ClearingTheVisibleItemsEmptiesBothQueues) {
    TTestProducer producer(view_, AllItems, gatherer_);
    Fill(producer, "many");
    // The thread is stopped first, or it could move items between the queues while they are being
    // cleared and counted.
    gatherer_->StopFetch();
    gatherer_->RequestItems(producer.Items());
    // The stopped thread will not finish an item, so one is put in by hand to give the second
    // queue something to clear.
    gatherer_->ProcessedItems()->Add(producer.Item(0));
    gatherer_->ClearVisibleItems();
    EXPECT_EQ(0, gatherer_->FetchQueue()->LockList()->Count());
    gatherer_->FetchQueue()->UnlockList();
    EXPECT_EQ(0, gatherer_->ProcessedItems()->LockList()->Count());
    gatherer_->ProcessedItems()->UnlockList();
    gatherer_->ResumeFetch();
}

TEST_F(BackgroundFetchTest, DestroyingTheViewDuringAFetchEndsTheThread) {
    // The fixture's gatherer exists by now, so its thread may already be part of this count.
    const std::size_t before = LiveThreadCount();
    auto producer = std::make_unique<TTestProducer>(view_, AllItems, gatherer_);
    Fill(*producer, "many");
    gatherer_->RequestItems(producer->Items());
    // The producer goes first (its items leave both queues), then the gatherer and its thread.
    producer.reset();
    delete gatherer_;
    // TearDown deletes this pointer too, and deleting null does nothing.
    gatherer_ = nullptr;
    EXPECT_LE(LiveThreadCount(), before) << "the fetch thread was joined, not left running";

    // A gatherer whose thread sleeps on an empty queue ends as promptly.
    const std::size_t idle = LiveThreadCount();
    delete new TcxShellItemsInfoGatherer(view_);
    EXPECT_EQ(LiveThreadCount(), idle);
}

TEST_F(BackgroundFetchTest, ItemsRenamedWhileTheThreadFetchesShowTheirNewNames) {
    ShellTree::Write(ShellTree::Path("renamed/one.txt"), "1");
    TTestProducer producer(view_, AllItems, gatherer_);
    Fill(producer, "renamed");
    ASSERT_EQ(1, producer.Items()->Count());
    TcxShellItemInfo* item = producer.Item(0);
    // The request comes before the rename, so the thread may handle the item before, during or
    // after it. The checks below must hold in each case.
    gatherer_->RequestItemInfo(item);
    PItemIDList renamed = nullptr;
    // The new list comes back through the last argument and is handed to Keep, so it stays valid
    // while it is applied to the item.
    ASSERT_EQ(S_OK, producer.ShellFolder()->SetNameOf(nullptr, item->pidl(), u"two.txt", 0, &renamed));
    Keep(renamed);
    // The write lock keeps the fetch thread from working on the item while its list is being
    // replaced.
    producer.LockWrite();
    item->SetNewPidl(producer.ShellFolder(), producer.FolderPidl(), renamed);
    producer.UnlockWrite();
    gatherer_->StopFetch();  // waits for the item in hand, if any
    // The lock is taken after the stop, since stopping with an item lock held raises an assertion.
    producer.LockRead();
    EXPECT_EQ(u"two.txt", item->Name());
    EXPECT_TRUE(item->Updated());
    EXPECT_EQ(Utf8ToString(ShellTree::Path("renamed/two.txt")), item->Folder()->PathName());
    producer.UnlockRead();
    gatherer_->ResumeFetch();
}

}  // namespace
