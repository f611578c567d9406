/*
 * Checks that TInterfaceList owns a reference to each interface it holds, rejects bad indexes with
 * EListError, and keeps other threads out while it is locked. TCounted makes the ownership visible
 * by counting destructions, so a test can tell at which step an object was let go.
 */
#include "platform/rtl/InterfaceList.h"

#include "platform/rtl/Exceptions.h"
#include "tests/support/AwaitCondition.h"
#include "tests/support/ThreadBlocked.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

class TCounted : public TInterfacedObject {
public:
    explicit TCounted(int* freed) : freed_(freed) {}
    ~TCounted() override { ++*freed_; }

private:
    int* freed_;
};

}  // namespace

TEST(InterfaceList, ItemsAreHeldUntilTheyLeaveTheList) {
    int freed = 0;
    auto* a = new TCounted(&freed);
    auto* b = new TCounted(&freed);
    auto* c = new TCounted(&freed);
    // Keeps a alive from outside, so its count is 2 while it is listed. b and c live by the list's
    // references alone and must not be used once they leave it.
    TInterfacePtr<IInterface> keepA(a);
    {
        TInterfaceList list;
        EXPECT_EQ(list.Add(a), 0);
        EXPECT_EQ(list.Add(b), 1);
        list.Insert(2, c);  // at Count: appended
        EXPECT_EQ(list.Count(), 3);
        EXPECT_EQ(a->RefCount(), 2);
        EXPECT_EQ(list.First(), static_cast<IInterface*>(a));
        EXPECT_EQ(list.Last(), static_cast<IInterface*>(c));
        // The order is now c, b, a. Removing b leaves c at 0 and a at 1, so the null added at the
        // end lands at 2.
        list.Exchange(0, 2);
        EXPECT_EQ(list.IndexOf(a), 2);
        IInterface* gone = b;  // kept as the interface: b itself is freed below
        EXPECT_EQ(list.Remove(gone), 1);
        EXPECT_EQ(freed, 1) << "the list held the only reference on b";
        EXPECT_EQ(list.Remove(gone), -1);
        list.SetItems(0, nullptr);
        EXPECT_EQ(freed, 2) << "replacing c let it go";
        EXPECT_EQ(list.Items(0), nullptr);
        EXPECT_EQ(list.Add(nullptr), 2);
    }
    EXPECT_EQ(freed, 2) << "a is still referenced outside";
    EXPECT_EQ(a->RefCount(), 1);
}

// With one item in the list, 0 is the only index that can be read, while an insert may also go at
// 1, the count. Null is a valid item.
TEST(InterfaceList, BadIndexesRaiseTheListError) {
    TInterfaceList list;
    list.Add(nullptr);
    struct Case {
        const char* what;
        std::function<void()> call;
    } cases[] = {
        {"item -1", [&] { list.Items(-1); }},
        {"item at count", [&] { list.Items(1); }},
        {"delete past the end", [&] { list.Delete(1); }},
        {"insert past count", [&] { list.Insert(2, nullptr); }},
        {"exchange", [&] { list.Exchange(0, 5); }},
        {"set", [&] { list.SetItems(3, nullptr); }},
    };
    for (const auto& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << c.what << ": no error";
        } catch (const EListError& e) {
            EXPECT_NE(e.Message().find(u"List index out of bounds ("), String::npos) << c.what;
        }
    }
    EXPECT_EQ(list.Count(), 1);
    TInterfaceList empty;
    EXPECT_THROW(empty.First(), EListError);
}

TEST(InterfaceList, LockingKeepsOtherThreadsOutOfAWalk) {
    TInterfaceList list;
    std::atomic<bool> added{false};
    std::atomic<pid_t> tid{0};
    // Locked before the thread starts, otherwise the thread could add its item first.
    list.LockList();
    std::thread other([&] {
        tid = qv::test::ThisThreadId();
        list.Add(nullptr);
        added = true;
    });
    // The other thread must not get in while the list is locked: it ends up waiting for the
    // lock (or, wrongly, adds).
    EXPECT_TRUE(qv::test::AwaitCondition("the other thread to wait for the lock or add", [&] {
        // tid stays 0 until the thread has stored its id. Accepting added as well ends the wait at
        // once if the lock fails to hold, and the next check then reports it.
        return added || (tid != 0 && qv::test::BlockedIn(tid, {SYS_futex}));
    }));
    EXPECT_FALSE(added);
    EXPECT_EQ(list.Count(), 0) << "the lock is the owner's to re-enter";
    // Must come before join: the other thread cannot finish while this one holds the lock.
    list.UnlockList();
    other.join();
    EXPECT_TRUE(added);
    EXPECT_EQ(list.Count(), 1);
}
