#include "dataaccess/core/MemData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace {

TEST(StringHeap, RequestsFallIntoClassesOrTheProgramHeap) {
    TStringHeap heap;
    EXPECT_TRUE(heap.Empty());
    EXPECT_EQ(heap.NewBuf(0), nullptr);
    EXPECT_EQ(heap.NewBuf(-5), nullptr);
    struct Case {
        Integer size;
        Integer bufSize;
        bool large;
    } cases[] = {{1, 8, false},       {8, 8, false},       {9, 16, false},
                 {1993, 2000, false}, {2000, 2000, false}, {2001, 2001, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        TStringHeap h;
        Pointer buf = h.NewBuf(c.size);
        ASSERT_NE(buf, nullptr);
        EXPECT_FALSE(h.Empty());
        EXPECT_EQ(TStringHeap::RefCount(buf), TStringHeap::RefOne);
        EXPECT_EQ(TStringHeap::BufSize(buf), c.bufSize);
        EXPECT_EQ(h.SysGetMem(), c.large);
        std::memset(buf, 0xAB, static_cast<std::size_t>(c.size));  // the whole request is usable
        h.DisposeBuf(buf);
        if (!c.large) {
            EXPECT_EQ(TStringHeap::RefCount(buf), TStringHeap::RefNone);
            EXPECT_EQ(h.NewBuf(c.size), buf);  // reused from its class's free list
        }
    }
}

TEST(StringHeap, CountsReferencesAndRefusesFreeBuffers) {
    TStringHeap heap;
    Pointer buf = heap.NewBuf(10);
    heap.AddRef(buf);
    EXPECT_EQ(TStringHeap::RefCount(buf), 102);
    heap.DisposeBuf(buf);
    EXPECT_EQ(TStringHeap::RefCount(buf), 101);
    heap.DisposeBuf(buf);
    EXPECT_EQ(TStringHeap::RefCount(buf), 100);
    for (auto op : {+[](TStringHeap& h, Pointer b) { h.DisposeBuf(b); }, +[](TStringHeap& h, Pointer b) { h.AddRef(b); }}) {
        try {
            op(heap, buf);
            ADD_FAILURE() << "accepted a free buffer";
        } catch (const EAssertionFailed& e) {
            EXPECT_TRUE(e.Message().rfind(u"DisposeBuf failed", 0) == 0 || e.Message().rfind(u"AddRefStr failed", 0) == 0);
        }
    }
    heap.AddRef(nullptr);
    heap.DisposeBuf(nullptr);

    // A large buffer shared twice goes back to the program heap on its last release.
    Pointer large = heap.NewBuf(5000);
    heap.AddRef(large);
    heap.DisposeBuf(large);
    EXPECT_EQ(TStringHeap::RefCount(large), 101);
    heap.DisposeBuf(large);
}

TEST(StringHeap, CountThatWouldWrapIsRefused) {
    TStringHeap heap;
    Pointer buf = heap.NewBuf(4);
    for (int i = TStringHeap::RefOne; i < 0xFFFF; ++i) heap.AddRef(buf);
    EXPECT_EQ(TStringHeap::RefCount(buf), 0xFFFF);
    EXPECT_THROW(heap.AddRef(buf), EAssertionFailed);
    EXPECT_EQ(TStringHeap::RefCount(buf), 0xFFFF);
}

TEST(StringHeap, AllocStrCopiesTrimsAndTerminates) {
    TStringHeap heap;
    struct Case {
        const char* text;
        bool trim;
        Integer len;
        const char* expected;
    } cases[] = {
        {"ab  ", true, -1, "ab"}, {"ab  ", false, -1, "ab  "}, {"abcdef", false, 3, "abc"},
        {"   ", true, -1, ""},    {"a\tb ", true, -1, "a\tb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto* buf = static_cast<const char*>(heap.AllocStr(c.text, c.trim, c.len));
        EXPECT_STREQ(buf, c.expected);
        EXPECT_EQ(TStringHeap::BufSize(buf), 8);  // all land in class 1
    }
    EXPECT_EQ(heap.AllocStr(nullptr), nullptr);

    auto* wide = static_cast<const char16_t*>(heap.AllocWideStr(u"h\u00E9llo   ", true));
    EXPECT_EQ(std::u16string(wide), u"h\u00E9llo");
    EXPECT_EQ(TStringHeap::BufSize(wide), 16);  // 5 characters and the terminator: 12 bytes
    auto* cut = static_cast<const char16_t*>(heap.AllocWideStr(u"abcdef", false, 2));
    EXPECT_EQ(std::u16string(cut), u"ab");

    Pointer again = heap.ReAllocStr(const_cast<char*>(static_cast<const char*>(heap.AllocStr("x  "))), true);
    EXPECT_STREQ(static_cast<const char*>(again), "x");
    Pointer wideAgain = heap.ReAllocWideStr(heap.AllocWideStr(u"y "), true);
    EXPECT_EQ(std::u16string(static_cast<const char16_t*>(wideAgain)), u"y");
}

TEST(StringHeap, RestOfABlockServesItsClass) {
    TStringHeap heap;
    // Class 250 pieces take 2,006 bytes: eight fill 16,048 bytes of a block.
    std::vector<Byte*> bufs;
    for (int i = 0; i < 8; ++i) bufs.push_back(static_cast<Byte*>(heap.NewBuf(2000)));
    for (int i = 1; i < 8; ++i) EXPECT_EQ(bufs[i] - bufs[i - 1], 2006);
    const Integer rest = TStringHeap::BlockDataSize - 8 * 2006;
    const Integer restClass = (rest - TStringHeap::BufHeaderSize) / 8;
    ASSERT_GE(restClass, 1);
    // The next large piece does not fit: the rest becomes a free buffer of its class...
    auto* next = static_cast<Byte*>(heap.NewBuf(2000));
    EXPECT_NE(next, bufs[7] + 2006);
    // ... and a request of that class is served from it.
    auto* fromRest = static_cast<Byte*>(heap.NewBuf(restClass * 8));
    EXPECT_EQ(fromRest, bufs[7] + 2006);
    EXPECT_EQ(TStringHeap::RefCount(fromRest), TStringHeap::RefOne);
    EXPECT_EQ(TStringHeap::BufSize(fromRest), restClass * 8);
}

TEST(StringHeap, PieceTakesTheTailWhenLessThanAPieceRemains) {
    TStringHeap heap;
    // Seven class-250 pieces (2,006 bytes each) and one of class 189 (1,518 bytes) leave
    // 816 bytes; a class-100 piece (806 bytes) then leaves 10, too few for any piece.
    ASSERT_EQ(TStringHeap::BlockDataSize - 7 * 2006 - 1518, 816);
    for (int i = 0; i < 7; ++i) heap.NewBuf(2000);
    heap.NewBuf(1512);
    auto* last = static_cast<Byte*>(heap.NewBuf(800));
    EXPECT_EQ(TStringHeap::BufSize(last), 808);  // the tail, rounded down to 8, joins it
    auto* fresh = static_cast<Byte*>(heap.NewBuf(8));
    EXPECT_NE(fresh, last + 808 + 6);  // the next request starts a new block
    heap.DisposeBuf(last);
    EXPECT_EQ(heap.NewBuf(808), last);  // filed under its real class (101)
}

TEST(StringHeap, ClearDropsBlocksAndFreeLists) {
    TStringHeap heap;
    heap.Clear();  // empty: nothing
    EXPECT_TRUE(heap.Empty());
    Pointer a = heap.NewBuf(30);
    heap.DisposeBuf(a);
    Pointer large = heap.NewBuf(3000);
    EXPECT_TRUE(heap.SysGetMem());
    heap.Clear();
    EXPECT_TRUE(heap.Empty());
    EXPECT_FALSE(heap.SysGetMem());
    Pointer b = heap.NewBuf(30);  // from a fresh block, not the old free list
    EXPECT_EQ(TStringHeap::RefCount(b), TStringHeap::RefOne);
    heap.DisposeBuf(large);  // large buffers outlive Clear and are released by DisposeBuf
}

TEST(StringHeap, ThreadSafetySerialisesAllocation) {
    TStringHeap heap;
    heap.SetThreadSafety(true);
    EXPECT_TRUE(heap.ThreadSafety());
    heap.SetThreadSafety(true);
    std::vector<std::thread> threads;
    std::vector<std::vector<Pointer>> got(4);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                Pointer p = heap.NewBuf(1 + (i * 7 + t) % 300);
                if (i % 3 == 0)
                    heap.DisposeBuf(p);
                else
                    got[t].push_back(p);
            }
        });
    for (auto& th : threads) th.join();
    std::vector<Pointer> all;
    for (auto& g : got) all.insert(all.end(), g.begin(), g.end());
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());  // no buffer handed out twice
    for (Pointer p : all) EXPECT_EQ(TStringHeap::RefCount(p), TStringHeap::RefOne);
    heap.SetThreadSafety(false);
    EXPECT_FALSE(heap.ThreadSafety());
}

// A record set that fetches in the background copies and releases heap values on two threads
// at once. With thread safety on, no change of a count may be lost: every count ends where the
// arithmetic says, and only the very last release returns a buffer, exactly once.
TEST(StringHeap, ThreadSafetyKeepsCountsExactUnderConcurrentAddRefAndDispose) {
    constexpr int Adders = 3;
    constexpr int Disposers = 3;
    constexpr int Rounds = 4000;
    TStringHeap heap;
    heap.SetThreadSafety(true);
    // Small buffers from blocks and a large one from the program heap: their last releases differ.
    const Integer sizes[] = {16, 40, 300, 3000};
    std::vector<Pointer> bufs;
    for (Integer size : sizes) bufs.push_back(heap.NewBuf(size));
    // References taken beforehand, so the disposers never reach the last one while they run.
    for (Pointer p : bufs)
        for (int i = 0; i < Disposers * Rounds; ++i) heap.AddRef(p);

    std::atomic<bool> go{false};
    std::atomic<int> errors{0};
    std::atomic<int> early{0};  // releases that wrongly returned a buffer
    std::vector<std::thread> threads;
    for (int t = 0; t < Adders + Disposers; ++t)
        threads.emplace_back([&, adder = t < Adders] {
            while (!go.load()) std::this_thread::yield();
            try {
                for (int r = 0; r < Rounds; ++r)
                    for (Pointer p : bufs) {
                        if (adder)
                            heap.AddRef(p);
                        else if (heap.DisposeBuf(p))
                            ++early;
                    }
            } catch (const Exception&) {
                ++errors;
            }
        });
    go = true;
    for (auto& th : threads) th.join();

    EXPECT_EQ(errors.load(), 0);
    EXPECT_EQ(early.load(), 0);
    for (Pointer p : bufs) {
        SCOPED_TRACE(testing::Message() << "size " << TStringHeap::BufSize(p));
        ASSERT_EQ(TStringHeap::RefCount(p), TStringHeap::RefOne + Adders * Rounds);
        const bool small = TStringHeap::BufSize(p) <= TStringHeap::SmallSize;
        for (int i = 0; i < Adders * Rounds; ++i) ASSERT_FALSE(heap.DisposeBuf(p));
        EXPECT_TRUE(heap.DisposeBuf(p));  // the last reference
        if (small) {
            EXPECT_EQ(TStringHeap::RefCount(p), TStringHeap::RefNone);
        }
    }
}

}  // namespace
