/*
 * Tests parallel sorting and iteration over work items, then the event and thread classes that
 * cooperate with the main thread. Sort tests build keyed records, sort a list of pointers to them
 * and check order, chunk count and merge rounds. Error tests replace the message box and serve the
 * synchronize queue, because workers hand their errors to the main thread. Several tests change
 * process-wide state, such as the processor count or the refused work item, and must put it back
 * before they end.
 */
#include "controls/core/dxMultithreading.h"

#include "platform/ui/Forms.h"
#include "platform/win/SystemInfo.h"
#include "platform/win/Windows.h"
#include "tests/support/AwaitCondition.h"

#include <gtest/gtest.h>

#include <atomic>
#include <numeric>
#include <random>
#include <thread>

namespace {

// The id is the item's starting index, which tells items with equal keys apart after sorting.
struct TKeyed {
    Integer key;
    Integer id;
};

// Plain subtraction cannot overflow here, since the keys in these tests stay between 0 and 999.
Integer CompareKeys(Pointer A, Pointer B) { return static_cast<TKeyed*>(A)->key - static_cast<TKeyed*>(B)->key; }

// The pointers refer to the vector's own elements, so AItems must not grow or go away while the
// list is in use. Sorting moves only the pointers.
std::vector<Pointer> Pointers(std::vector<TKeyed>& AItems) {
    std::vector<Pointer> p;
    for (auto& item : AItems) p.push_back(&item);
    return p;
}

bool SortedByKey(const std::vector<Pointer>& AList) {
    return std::is_sorted(AList.begin(), AList.end(), [](Pointer a, Pointer b) { return CompareKeys(a, b) < 0; });
}

// Collects the error boxes the application shows.
class ShownErrors {
public:
    // The handler keeps a pointer to this object, so the object must stay where it was built and
    // must not be copied. Declare it before the iterator or thread under test, so that it is
    // destroyed after them.
    ShownErrors() {
        previous_ = SetMessageBoxAnswer([this](const TMessageBoxRequest& r) {
            texts.push_back(r.Text);
            return IDOK;
        });
    }
    ~ShownErrors() { SetMessageBoxAnswer(previous_); }
    // Serves the main thread's queue until the count is reached.
    ::testing::AssertionResult WaitFor(std::size_t ACount) {
        // CheckSynchronize has to run inside the wait: the boxes are shown by calls queued for
        // this thread, and a wait that merely slept would never see the count rise.
        return qv::test::AwaitCondition(
            std::to_string(ACount) + " error boxes", [&] { return texts.size() >= ACount; }, [] { CheckSynchronize(10); });
    }
    std::vector<String> texts;

private:
    TMessageBoxAnswer previous_;
};

}  // namespace

TEST(WorkItems, ChunksAndTheirCount) {
    const auto chunks = dxSplitIntoChunks(1000, 16);
    ASSERT_EQ(chunks.size(), 16u);
    // 1000 / 16 is 62 with 8 left over, so the first 8 chunks take one item more: 8 * 63 + 8 * 62
    // = 1000. EndIndex is inclusive, hence the + 1.
    for (std::size_t i = 0; i < 16; ++i)
        EXPECT_EQ(chunks[i].EndIndex - chunks[i].StartIndex + 1, i < 8 ? 63 : 62) << i;
    EXPECT_EQ(chunks.front().StartIndex, 0);
    EXPECT_EQ(chunks.back().EndIndex, 999);
    // The third argument is the first index: 5 items from 10 on give 3 and 2 items.
    EXPECT_EQ(dxSplitIntoChunks(5, 2, 10), (std::vector<TdxChunkBounds>{{10, 12}, {13, 14}}));

    // With 16 threads, 31 items stay in one chunk and 32 are split. One thread never splits; 2 and
    // 3 threads give 8 chunks, 4 give 16, and 64 still give 16. Each count is a power of two,
    // which lets the merge halve it down to 1.
    struct TCase {
        Integer threads, count, chunks;
    } cases[] = {{16, 31, 1}, {16, 32, 16}, {1, 1000, 1}, {2, 1000, 8}, {3, 1000, 8}, {4, 1000, 16}, {64, 1000, 16}};
    for (const TCase& c : cases) {
        TdxMultithreadedSort sort(c.threads);
        EXPECT_EQ(sort.ChunkCountFor(c.count), c.chunks) << c.threads << " threads, " << c.count << " items";
    }
    // The requested thread count is held between 1 and 32.
    EXPECT_EQ(TdxMultithreadedSort(64).ThreadCount(), 32);
    EXPECT_EQ(TdxMultithreadedSort(0).ThreadCount(), 1);
}

TEST(WorkItems, ParallelSortMergesInHalvingRounds) {
    std::vector<TKeyed> items(1000);
    std::mt19937 random(7);
    // With 500 possible keys for 1000 items, some keys must repeat. The fixed seed makes each run
    // sort the same data.
    for (Integer i = 0; i < 1000; ++i) items[i] = {Integer(random() % 500), i};
    std::vector<Pointer> list = Pointers(items);
    TdxMultithreadedSort sort(8);
    sort.Sort(list.data(), 1000, CompareKeys);
    EXPECT_TRUE(SortedByKey(list));
    EXPECT_EQ(sort.LastChunks().size(), 16u);
    // Each round merges neighbours in pairs: 16 sorted chunks become 8, then 4, 2 and 1.
    EXPECT_EQ(sort.LastMergeRounds(), (std::vector<Integer>{8, 4, 2, 1}));
    std::vector<Pointer> same = Pointers(items);
    // Both lists are now ordered by address, which makes them comparable as sets. This destroys
    // the key order, so it has to follow the SortedByKey check.
    std::sort(same.begin(), same.end());
    std::sort(list.begin(), list.end());
    EXPECT_EQ(list, same);  // every item once
}

TEST(WorkItems, EqualKeysFromTheRightHandChunkComeFirst) {
    // 64 items in 8 chunks of 8: one key 5 in the first chunk, another in the last.
    std::vector<TKeyed> items(64);
    for (Integer i = 0; i < 64; ++i) items[i] = {100 + i, i};
    items[2].key = 5;
    items[60].key = 5;
    std::vector<Pointer> list = Pointers(items);
    TdxMultithreadedSort sort(2);
    sort.Sort(list.data(), 64, CompareKeys);
    // Item 2 lies in chunk 0 and item 60 in chunk 7 (56 to 63). On a tie the merge takes the
    // right-hand item first, so the sort is not stable and callers must not rely on the original
    // order of equal keys.
    EXPECT_EQ(static_cast<TKeyed*>(list[0])->id, 60);
    EXPECT_EQ(static_cast<TKeyed*>(list[1])->id, 2);
    EXPECT_TRUE(SortedByKey(list));
}

TEST(WorkItems, ABusySortRunsOnTheCallingThread) {
    std::vector<TKeyed> items(100);
    for (Integer i = 0; i < 100; ++i) items[i] = {100 - i, i};
    std::vector<Pointer> list = Pointers(items);
    TdxMultithreadedSort sort(4);
    // Holding the lock makes Sort find the object busy, even on the same thread. It must then sort
    // directly instead of waiting, which would hang here. 100 items on 4 threads would otherwise
    // be split.
    ASSERT_TRUE(sort.Lock());
    const auto caller = std::this_thread::get_id();
    bool elsewhere = false;
    sort.Sort(list.data(), 100, [&](Pointer a, Pointer b) {
        elsewhere |= std::this_thread::get_id() != caller;
        return CompareKeys(a, b);
    });
    sort.Unlock();
    EXPECT_FALSE(elsewhere);
    EXPECT_TRUE(SortedByKey(list));
    EXPECT_TRUE(sort.LastMergeRounds().empty());
}

TEST(WorkItems, IterationAnswersAnAcceptedIndex) {
    TdxMultithreadedClassMethodIterator iterator(4);
    auto accepts = [](Pointer, Integer i) { return i % 100 == 37; };
    // Ten indexes qualify, 37 to 937, and the chunks run at the same time, so whichever is
    // accepted may be returned. The test therefore checks only the last two digits.
    const Integer found = iterator.IterateItems(0, 999, nullptr, accepts);
    EXPECT_EQ(found % 100, 37);
    EXPECT_EQ(iterator.IterateItems(0, 999, nullptr, [](Pointer, Integer) { return false; }), -1);
    // An end below the start is an empty range and gives -1, just as when nothing is accepted.
    EXPECT_EQ(iterator.IterateItems(10, 9, nullptr, accepts), -1);
    EXPECT_EQ(iterator.IterateItems(500, 540, nullptr, accepts), 537);
    Integer context = 0;
    EXPECT_EQ(iterator.IterateItems(0, 3, &context, [&](Pointer c, Integer i) { return c == &context && i == 3; }), 3);

    ASSERT_TRUE(iterator.Lock());  // busy: in order on the calling thread, so the smallest
    EXPECT_EQ(iterator.IterateItems(0, 999, nullptr, accepts), 37);
    iterator.Unlock();

    TdxMultithreadedListIterator lists(3);
    EXPECT_EQ(lists.Iterate(nullptr, 0, accepts), -1);
    TdxFastList fast;
    TList plain;
    TStringList strings;
    for (Integer i = 0; i < 50; ++i) {
        fast.Add(reinterpret_cast<Pointer>(NativeInt(i)));
        plain.Add(reinterpret_cast<Pointer>(NativeInt(i)));
        strings.Add(i == 41 ? u"wanted" : u"other");
    }
    EXPECT_EQ(lists.Iterate(&fast, [](TdxFastList* l, Integer i) { return l->Items(i) == reinterpret_cast<Pointer>(NativeInt(44)); }), 44);
    EXPECT_EQ(lists.Iterate(&plain, [](TList* l, Integer i) { return l->Items(i) == reinterpret_cast<Pointer>(NativeInt(3)); }), 3);
    EXPECT_EQ(lists.Iterate(&strings, [](TStrings* s, Integer i) { return s->Strings(i) == u"wanted"; }), 41);
}

TEST(WorkItems, AFailingItemIsShownOnceOnTheMainThreadAndTheOperationCompletes) {
    ShownErrors shown;
    TdxMultithreadedClassMethodIterator iterator(4);
    std::atomic<int> visited{0};
    const Integer found = iterator.IterateItems(0, 99, nullptr, [&](Pointer, Integer i) -> bool {
        ++visited;
        if (i % 25 == 3) throw Exception(u"item failed");
        return false;
    });
    EXPECT_EQ(found, -1);
    // 100 items make chunks of 25, and each fails at its fourth item: 3, 28, 53 and 78.
    EXPECT_EQ(visited.load(), 4 * 4);  // each of the four chunks ran up to its own failure
    EXPECT_TRUE(shown.WaitFor(1));
    // Four items failed but one box is expected, so the queue is served a little longer to let any
    // extra box appear before the comparison.
    CheckSynchronize(20);
    EXPECT_EQ(shown.texts, (std::vector<String>{u"item failed."}));
}

TEST(WorkItems, ARefusedItemRaisesAfterTheQueuedOnesFinished) {
    // The first item, one in the middle of the sort phase, and one of the first merge round
    // (the sort phase queues 16).
    for (Integer refused : {1, 9, 19}) {
        SCOPED_TRACE(refused);
        std::vector<TKeyed> items(1000);
        // 7919 shares no factor with 1000, so the keys are 0 to 999 in mixed order, each once.
        for (Integer i = 0; i < 1000; ++i) items[i] = {(i * 7919) % 1000, i};
        std::vector<Pointer> list = Pointers(items);
        TdxMultithreadedSort sort(8);
        // The refusal is used up by the failing call, which is why the second sort below succeeds
        // without a reset. Item 19 is the third merge of the first round, after the 16 sort items.
        RefuseWorkItemForTest(refused);
        EXPECT_THROW(sort.Sort(list.data(), 1000, CompareKeys), EOSError);
        EXPECT_TRUE(sort.Lock());  // the lock was given back
        sort.Unlock();
        EXPECT_EQ(sort.ThreadPoolHelper()->Count(), 0);
        sort.Sort(list.data(), 1000, CompareKeys);  // and the next batch neither hangs nor fails
        EXPECT_TRUE(SortedByKey(list));

        TdxMultithreadedClassMethodIterator iterator(4);
        // The iterator queues only four items here, so 9 or 19 would not be reached; 3 falls in
        // the middle.
        RefuseWorkItemForTest(refused == 1 ? 1 : 3);
        EXPECT_THROW(iterator.IterateItems(0, 99, nullptr, [](Pointer, Integer) { return false; }), EOSError);
        EXPECT_EQ(iterator.IterateItems(0, 99, nullptr, [](Pointer, Integer i) { return i == 50; }), 50);
    }
    RefuseWorkItemForTest(0);
}

TEST(WorkItems, OneProcessorMeansNoProcessWideOperations) {
    SetProcessorCountForTest(1);
    // The process-wide objects are built during initialization, so a changed processor count takes
    // effect only after this pair of calls.
    dxMultithreadingFinalization();
    dxMultithreadingInitialization();
    EXPECT_EQ(dxProcessorCount(), 1);
    EXPECT_FALSE(IsMultithreadingEnabled());
    EXPECT_EQ(dxMultithreadedSort(), nullptr);
    EXPECT_EQ(dxMultithreadedListIterator(), nullptr);
    std::vector<TKeyed> items(200);
    for (Integer i = 0; i < 200; ++i) items[i] = {200 - i, i};
    std::vector<Pointer> list = Pointers(items);
    // Multithreading is asked for, but no shared sorter exists, so the list must still get sorted
    // without one.
    SortListWithFunction(list.data(), 200, CompareKeys, true);
    EXPECT_TRUE(SortedByKey(list));

    SetProcessorCountForTest(4);
    dxMultithreadingFinalization();
    dxMultithreadingInitialization();
    EXPECT_TRUE(IsMultithreadingEnabled());
    ASSERT_NE(dxMultithreadedSort(), nullptr);
    EXPECT_EQ(dxMultithreadedSort()->ThreadCount(), 16);
    EXPECT_EQ(dxMultithreadedListIterator()->ThreadCount(), 4);
    for (Integer i = 0; i < 200; ++i) items[i] = {200 - i, i};
    // A fresh pointer list restores the unsorted order, since the earlier sort rearranged the
    // pointers.
    list = Pointers(items);
    SortListWithFunction(list.data(), 200, CompareKeys, true);
    EXPECT_TRUE(SortedByKey(list));
    EXPECT_EQ(dxMultithreadedSort()->LastMergeRounds(), (std::vector<Integer>{8, 4, 2, 1}));
    SetMultithreadingEnabled(false);
    EXPECT_FALSE(IsMultithreadingEnabled());
    SetMultithreadingEnabled(true);

    // Rebuilds the shared objects once more, so those made for four processors do not outlive this
    // test.
    SetProcessorCountForTest(0);
    dxMultithreadingFinalization();
    dxMultithreadingInitialization();
}

// ---- Thread helpers

namespace {

LRESULT AnswerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // 77 differs from the 0 that DefWindowProc gives for WM_USER, so it proves the message arrived
    // here.
    if (message == WM_USER) return 77;
    return DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace

TEST(ThreadHelpers, EventWaitOnTheMainThreadServesSentMessagesAndSynchronize) {
    WNDCLASSEX wc;
    if (!GetClassInfoEx(nullptr, u"EventTestWindow", &wc)) {
        wc.lpfnWndProc = AnswerProc;
        wc.lpszClassName = u"EventTestWindow";
        RegisterClassEx(&wc);
    }
    const HWND window = CreateWindowEx(0, u"EventTestWindow", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    TcxEvent event(true, false);
    LRESULT answer = 0;
    bool synchronized = false;
    // The worker blocks twice on the main thread before it sets the event. If WaitFor served
    // neither sent messages nor the synchronize queue, both threads would wait for each other
    // forever.
    std::thread worker([&] {
        answer = SendMessage(window, WM_USER, 0, 0);  // needs the main thread to deliver it
        TThread::Synchronize(nullptr, [&] { synchronized = GetCurrentThreadId() == MainThreadID(); });
        event.SetEvent();
    });
    EXPECT_EQ(event.WaitFor(), wrSignaled);
    worker.join();
    EXPECT_EQ(answer, 77);
    EXPECT_TRUE(synchronized);
    DestroyWindow(window);

    TcxEvent automatic(false, true);
    // This event resets itself and starts signaled: the first wait uses up the signal, so the next
    // ones time out, on the main thread and on another.
    EXPECT_EQ(automatic.WaitFor(0), wrSignaled);
    EXPECT_EQ(automatic.WaitFor(20), wrTimeout);  // reset by the wait it released
    std::thread other([&] { EXPECT_EQ(automatic.WaitFor(5), wrTimeout); });
    other.join();
}

namespace {

class TFailingThread : public TcxCustomThread {
public:
    explicit TFailingThread(bool AAbort) : TcxCustomThread(true), abort_(AAbort) {}

protected:
    void Execute() override {
        try {
            if (abort_) throw EAbort();
            throw Exception(u"thread failed");
        } catch (...) {
            // Must be called inside the catch block: it gets no argument and depends on the
            // exception being handled.
            HandleThreadException();
        }
    }

private:
    bool abort_;
};

}  // namespace

TEST(ThreadHelpers, AThreadShowsItsErrorsOnTheMainThread) {
    ShownErrors shown;
    for (bool abort : {false, true}) {
        // The thread does not run until Start, by which time abort_ is set. The EAbort pass must
        // add no box, so the list holds only the first pass's text.
        TFailingThread thread(abort);
        thread.Start();
        thread.WaitFor();  // serves the synchronised display meanwhile
    }
    EXPECT_EQ(shown.texts, (std::vector<String>{u"thread failed."}));
}
