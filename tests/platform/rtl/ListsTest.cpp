/*
 * Checks the pointer containers: plain and owning lists, the locked list and the growing bit set.
 * TRecordingList turns notifications into a string, so one comparison covers both which items were
 * reported and in what order. TLinked changes its list from inside its own destructor, the hard
 * case for a list that frees its items. The items of the plain lists are the addresses of four
 * global characters, which Letters reads back as text.
 */
#include "platform/rtl/Lists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records every notification as "a+" / "b-" / "c~" (added, deleted, extracted).
class TRecordingList : public TList {
public:
    // Clearing has to happen here: once the base destructor runs, virtual calls no longer reach
    // this class's Notify.
    ~TRecordingList() override { Clear(); }
    std::string log;

protected:
    // The item is read as a char without a null check, which relies on the list not notifying for
    // nil items.
    void Notify(Pointer item, TListNotification action) override {
        log += *static_cast<const char*>(item);
        log += action == lnAdded ? '+' : action == lnDeleted ? '-' : '~';
    }
};

char A = 'a', B = 'b', C = 'c', D = 'd';

// Shows the list as one letter per item, with '.' for a nil item.
std::string Letters(const TList& list) {
    std::string s;
    for (Integer i = 0; i < list.Count(); ++i) s += list.Items(i) ? *static_cast<const char*>(list.Items(i)) : '.';
    return s;
}

}  // namespace

TEST(ListTest, EditingKeepsOrderAndNotifies) {
    TRecordingList l;
    EXPECT_EQ(l.Add(&A), 0);
    EXPECT_EQ(l.Add(&C), 1);
    l.Insert(1, &B);
    l.Add(nullptr);  // nil items are stored, never notified
    EXPECT_EQ(Letters(l), "abc.");
    EXPECT_EQ(l.log, "a+c+b+");

    EXPECT_EQ(l.Extract(&B), &B);
    // An item that is not in the list gives nullptr and leaves no entry in the log.
    EXPECT_EQ(l.Extract(&D), nullptr);
    // Remove returns the index the item had. C sat at 2 until B was extracted, so it is found at
    // 1.
    EXPECT_EQ(l.Remove(&C), 1);
    EXPECT_EQ(l.Remove(&C), -1);
    EXPECT_EQ(l.log, "a+c+b+b~c-");
    // Replacing an item reports the old one as deleted before the new one as added.
    l.SetItems(0, &D);
    EXPECT_EQ(l.log, "a+c+b+b~c-a-d+");
    // The list is now D and a nil; Pack drops the nil.
    l.Pack();
    EXPECT_EQ(Letters(l), "d");

    l.Add(&A);
    l.Add(&B);
    l.log.clear();
    l.Clear();  // deletes from the end
    EXPECT_EQ(l.log, "b-a-d-");
    EXPECT_EQ(l.Count(), 0);
    EXPECT_EQ(l.Capacity(), 0);
}

TEST(ListTest, IndexErrorsNameTheIndex) {
    TList l;
    l.Add(&A);
    l.Add(&B);
    struct Case {
        const char* what;
        std::function<void()> call;
        const char16_t* message;
    };
    // The list holds two items, so 2 is the first bad index for reading. Exchange names the index
    // that is wrong, 5, and not the valid 0. A capacity of 1 is refused because it is below the
    // count.
    const Case cases[] = {
        {"Items(2)", [&] { l.Items(2); }, u"List index out of bounds (2)"},
        {"Items(-1)", [&] { l.Items(-1); }, u"List index out of bounds (-1)"},
        {"Delete(2)", [&] { l.Delete(2); }, u"List index out of bounds (2)"},
        {"Insert(3)", [&] { l.Insert(3, &C); }, u"List index out of bounds (3)"},
        {"Exchange", [&] { l.Exchange(0, 5); }, u"List index out of bounds (5)"},
        {"Move", [&] { l.Move(-1, 0); }, u"List index out of bounds (-1)"},
        {"SetItems", [&] { l.SetItems(2, &C); }, u"List index out of bounds (2)"},
        {"SetCount", [&] { l.SetCount(-1); }, u"List count out of bounds (-1)"},
        {"SetCapacity", [&] { l.SetCapacity(1); }, u"List capacity out of bounds (1)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.call();
            ADD_FAILURE() << "no exception";
        } catch (const EListError& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
    EXPECT_EQ(Letters(l), "ab");  // failed calls leave the list alone

    TList empty;
    try {
        // The last index of an empty list works out as 0 - 1, hence the -1 in the message.
        empty.Last();
        FAIL();
    } catch (const EListError& e) {
        EXPECT_EQ(e.Message(), u"List index out of bounds (-1)");
    }
    EXPECT_THROW(empty.First(), EListError);
}

TEST(ListTest, MoveExchangeSortAndCount) {
    TList l;
    for (char* p : {&D, &B, &A, &C}) l.Add(p);
    // The target index counts after the item is taken out: "dbac" without its first letter is
    // "bac", and d then goes in at 3.
    l.Move(0, 3);
    EXPECT_EQ(Letters(l), "bacd");
    l.Exchange(0, 1);
    EXPECT_EQ(Letters(l), "abcd");
    // Subtracting x from y puts the larger letter first, so the order is descending.
    l.Sort([](Pointer x, Pointer y) { return *static_cast<char*>(y) - *static_cast<char*>(x); });
    EXPECT_EQ(Letters(l), "dcba");
    // An inconsistent comparison gives some order but never leaves the array.
    l.Sort([](Pointer, Pointer) { return 1; });
    EXPECT_EQ(l.Count(), 4);
    // Growing the count fills the new places with nil.
    l.SetCount(6);
    EXPECT_EQ(l.Items(5), nullptr);
    EXPECT_GE(l.Capacity(), 6);
}

namespace {

// An object that takes a partner out of the list when it is freed, as components do.
class TLinked : public TObject {
public:
    TLinked(TObjectList* list, int* freed) : list_(list), freed_(freed) {}
    ~TLinked() override {
        ++*freed_;
        // In an owning list Remove also frees the partner, so its destructor runs nested inside
        // this one.
        if (partner) list_->Remove(partner);
    }
    TLinked* partner = nullptr;

private:
    TObjectList* list_;
    int* freed_;
};

}  // namespace

TEST(ObjectListTest, OwnsAndFreesEvenWhenItemsRemoveEachOther) {
    int freed = 0;
    {
        TObjectList list;
        auto* a = new TLinked(&list, &freed);
        auto* b = new TLinked(&list, &freed);
        auto* c = new TLinked(&list, &freed);
        list.Add(a);
        list.Add(b);
        list.Add(c);
        c->partner = a;  // freeing c removes (and so frees) a while the list is clearing
        auto* kept = new TLinked(&list, &freed);
        list.Add(kept);
        // Extract gives the object back without freeing it, so the test has to delete it.
        EXPECT_EQ(list.Extract(kept), kept);
        EXPECT_EQ(freed, 0);
        delete kept;
        EXPECT_EQ(freed, 1);
    }
    // One for kept and one each for a, b and c. Freeing a twice would show as 5.
    EXPECT_EQ(freed, 4);

    // With false the list does not own its items, which lets it hold an object on the stack;
    // deleting that one would be an error.
    TObjectList borrowing(false);
    TLinked item(&borrowing, &freed);
    borrowing.Add(&item);
    borrowing.Clear();
    EXPECT_EQ(freed, 4);
}

TEST(ThreadListTest, DuplicatesSettingAndLocking) {
    TThreadList l;
    l.Add(&A);
    l.Add(&A);  // ignored by default
    // LockList leaves the list locked, so it is paired with UnlockList after each look inside.
    EXPECT_EQ(l.LockList()->Count(), 1);
    l.UnlockList();
    l.SetDuplicates(dupError);
    try {
        l.Add(&A);
        FAIL();
    } catch (const EListError& e) {
        EXPECT_EQ(e.Message(), u"Duplicates not allowed");
    }
    l.SetDuplicates(dupAccept);
    l.Add(&A);
    TList* inner = l.LockList();
    l.Add(&B);  // the lock is re-entrant for its holder
    // The first A, the second A accepted under dupAccept, and B.
    EXPECT_EQ(inner->Count(), 3);
    l.UnlockList();
    l.Remove(&A);
    l.Clear();
    EXPECT_EQ(l.LockList()->Count(), 0);
    l.UnlockList();
}

TEST(BitsTest, GrowsOnSetAndChecksReads) {
    TBits b;
    b.SetBits(0, true);
    b.SetBits(69, true);
    EXPECT_EQ(b.Size(), 70);
    EXPECT_TRUE(b.Bits(69));
    EXPECT_FALSE(b.Bits(68));
    // OpenBit gives the lowest clear bit. Bit 0 is set, so the answer is 1.
    EXPECT_EQ(b.OpenBit(), 1);
    for (Integer i = 0; i < 70; ++i) b.SetBits(i, true);
    // With all 70 bits set the answer is the size, one past the last bit.
    EXPECT_EQ(b.OpenBit(), 70);
    // Shrinking drops bits; growing again shows zeros.
    b.SetSize(65);
    // Size 65 keeps bits 0 to 64. Bit 66 was set before the cut and must not come back; bit 64
    // must survive.
    b.SetSize(70);
    EXPECT_FALSE(b.Bits(66));
    EXPECT_TRUE(b.Bits(64));

    // Reading at 70 fails although writing there would grow the set, so for writes only a negative
    // index is tried.
    for (auto call : std::vector<std::function<void()>>{[&] { b.Bits(70); }, [&] { b.Bits(-1); },
                                                        [&] { b.SetBits(-1, true); }, [&] { b.SetSize(-5); }}) {
        try {
            call();
            ADD_FAILURE() << "no exception";
        } catch (const EBitsError& e) {
            EXPECT_EQ(e.Message(), u"Bits index out of range");
        }
    }
}
