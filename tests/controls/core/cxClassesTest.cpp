/*
 * Checks the list, registry, link and collection classes of the core library through their public
 * calls, with expected values worked out by hand. Lists are filled with small integers cast to
 * pointers, so order and position can be read back directly. Ownership is followed with objects
 * that add to a shared counter when destroyed. The registry tests rest on a four-step class chain,
 * and the collection tests on an item type that can change its key with or without telling its
 * collection.
 */
#include "controls/core/cxClasses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <stdexcept>

namespace {

// Each class derives from the one before, so a lookup can fall back from descendant to ancestor.
// The three TReg classes are unrelated to one another and serve as the values registered against
// the chain.
class TClassA : public TObject { QV_CLASS(TClassA, TObject) };
class TClassB : public TClassA { QV_CLASS(TClassB, TClassA) };
class TClassC : public TClassB { QV_CLASS(TClassC, TClassB) };
class TClassD : public TClassC { QV_CLASS(TClassD, TClassC) };
class TRegA : public TObject { QV_CLASS(TRegA, TObject) };
class TRegB : public TObject { QV_CLASS(TRegB, TObject) };
class TRegC : public TObject { QV_CLASS(TRegC, TObject) };

// The integer is the pointer's own value, so these entries must never be dereferenced. P(0) is the
// null pointer, which the Pack test relies on.
Pointer P(NativeInt v) { return reinterpret_cast<Pointer>(v); }
NativeInt V(Pointer p) { return reinterpret_cast<NativeInt>(p); }
// Compares instead of subtracting, because a NativeInt difference might not fit the Integer
// result.
Integer CompareValues(Pointer a, Pointer b) { return V(a) < V(b) ? -1 : V(a) > V(b) ? 1 : 0; }

// The counter is held by reference and must outlive every object built on it. Several objects may
// share one counter, which then gives the total destroyed.
class TCounted : public TObject {
public:
    explicit TCounted(int& counter) : counter_(counter) {}
    ~TCounted() override { ++counter_; }

private:
    int& counter_;
};

}  // namespace

// A capacity is recorded only when it changes. It doubles from 16 to 64, goes up by 32 to 160,
// then by half of 160 to 240, which holds all 200 items.
TEST(FastList, GrowsByTheSteppedRule) {
    TdxFastList list;
    std::vector<Integer> capacities;
    for (int i = 0; i < 200; ++i) {
        list.Add(P(i));
        if (capacities.empty() || capacities.back() != list.Capacity()) capacities.push_back(list.Capacity());
    }
    EXPECT_EQ(capacities, (std::vector<Integer>{16, 32, 64, 96, 128, 160, 240}));
}

TEST(FastList, ErrorsCarryTheIndexCountOrCapacity) {
    TdxFastList list;
    try {
        // An empty list has its last index at 0 - 1, hence the -1 in the message. FAIL is reached
        // only if nothing was thrown.
        list.Last();
        FAIL();
    } catch (const EListError& e) {
        EXPECT_EQ(e.Message(), u"List index out of bounds (-1)");
    }
    list.Add(P(1));
    list.Add(P(2));
    // With two items, index 2 would append; index 3 would leave a gap and is refused.
    EXPECT_THROW(list.Insert(3, P(3)), EListError);
    try {
        // A capacity below the current count of 2 would cut off items, so it raises and the
        // message carries the refused value.
        list.SetCapacity(1);
        FAIL();
    } catch (const EListError& e) {
        EXPECT_EQ(e.Message(), u"List capacity out of bounds (1)");
    }
    try {
        list.SetCount(dxMaxListSize + 1);
        FAIL();
    } catch (const EListError& e) {
        EXPECT_EQ(e.Message(), u"List count out of bounds (134217728)");
    }
    // Raising the count from 2 to 4 fills the new slots with null.
    list.SetCount(4);
    EXPECT_EQ(list.Items(3), nullptr);
}

TEST(FastList, EditingOperationsKeepOrder) {
    TdxFastList list;
    // The zeros become null pointers, which Pack drops, closing the gaps: 1 0 2 0 3 becomes 1 2 3.
    for (int v : {1, 0, 2, 0, 3}) list.Add(P(v));
    list.Pack();
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(V(list.Items(0)), 1);
    EXPECT_EQ(V(list.Items(2)), 3);
    // The list is now 1 2 3 1, so the search direction decides which of the two equal entries is
    // found.
    list.Add(P(1));
    EXPECT_EQ(list.IndexOf(P(1)), 0);
    EXPECT_EQ(list.IndexOf(P(1), ldFromEnd), 3);
    list.Move(0, 2);  // 2 3 1 1
    EXPECT_EQ(V(list.Items(2)), 1);
    EXPECT_EQ(V(list.First()), 2);
    list.Reverse();  // 1 1 3 2
    EXPECT_EQ(V(list.Items(2)), 3);
    // Extracting an absent item gives null. Remove returns the index the item had, and leaves 1 1
    // 2.
    EXPECT_EQ(list.Extract(P(9)), nullptr);
    EXPECT_EQ(list.Remove(P(3)), 2);
    TdxFastList other;
    other.Add(P(7));
    other.Add(P(8));
    list.Insert(1, &other);  // 1 7 8 1 2
    ASSERT_EQ(list.Count(), 5);
    EXPECT_EQ(V(list.Items(1)), 7);
    EXPECT_EQ(V(list.Items(4)), 2);
    list.Insert(0, &list);  // a list inserted into itself doubles
    EXPECT_EQ(list.Count(), 10);
    // The caller owns the list that GetTList returns, hence the unique_ptr.
    std::unique_ptr<TList> copy(list.GetTList());
    EXPECT_EQ(copy->Count(), 10);
    TdxFastList assigned;
    assigned.Assign(copy.get());
    EXPECT_EQ(assigned.Count(), 10);
    EXPECT_TRUE(TdxFastList::Empty(nullptr));
    assigned.Clear();
    EXPECT_EQ(assigned.Capacity(), 0);
}

TEST(FastList, SortOrdersAnySizeAndInsertionOnlyUpTo35) {
    std::mt19937 rng(7);
    // The sizes lie on both sides of the change of method between 35 and 36. Values are taken
    // modulo 97, so the larger lists hold many duplicates, and the fixed seed keeps a failure
    // repeatable.
    for (int n : {0, 1, 2, 3, 34, 35, 36, 37, 100, 1000, 5000}) {
        TdxFastList list;
        for (int i = 0; i < n; ++i) list.Add(P(NativeInt(rng() % 97)));
        list.Sort(&CompareValues);
        for (int i = 1; i < n; ++i) ASSERT_LE(V(list.Items(i - 1)), V(list.Items(i))) << n;
    }
    // With 35 items the first comparisons look for the sentinel among the first items; with 36
    // the first one is the median step comparing the last item with the first.
    for (int n : {35, 36}) {
        // The input descends from n to 1, so each value tells its position: item i holds n - i.
        // For 35 items the call (34, 35) compares index 1 with index 0; for 36 the call (1, 36)
        // compares index 35 with index 0.
        std::vector<Pointer> items;
        for (int i = 0; i < n; ++i) items.push_back(P(n - i));
        std::vector<std::pair<NativeInt, NativeInt>> calls;
        SortListSingleThreaded(items.data(), n, [&](Pointer a, Pointer b) {
            calls.emplace_back(V(a), V(b));
            return CompareValues(a, b);
        });
        if (n == 35)
            EXPECT_EQ(calls.front(), (std::pair<NativeInt, NativeInt>(34, 35)));
        else
            EXPECT_EQ(calls.front(), (std::pair<NativeInt, NativeInt>(1, 36)));
        for (int i = 0; i < n; ++i) EXPECT_EQ(V(items[i]), i + 1);
    }
}

TEST(FastList, AnInconsistentComparisonStaysInsideTheArray) {
    std::vector<Pointer> items;
    for (int i = 0; i < 300; ++i) items.push_back(P(i));
    std::mt19937 rng(3);
    // The answers are random among -1, 0 and 1, so no order can be expected. What must hold is
    // that the array still contains each of 0 to 299 exactly once, which the std::sort below makes
    // easy to check.
    SortListSingleThreaded(items.data(), 300, [&](Pointer, Pointer) { return Integer(rng() % 3) - 1; });
    std::vector<NativeInt> values;
    for (Pointer p : items) values.push_back(V(p));
    std::sort(values.begin(), values.end());
    for (int i = 0; i < 300; ++i) EXPECT_EQ(values[i], i);
}

TEST(FastObjectList, OwnsWhatItDeletesButNotWhatItExtracts) {
    int freed = 0;
    auto* kept = new TCounted(freed);
    {
        // The list owns its items. Delete frees the first at once, Extract hands back the second
        // without freeing it, and the third goes with the list, giving 2. The extracted object is
        // then the test's to delete.
        TdxFastObjectList list(true);
        list.Add(new TCounted(freed));
        list.Add(kept);
        list.Add(new TCounted(freed));
        list.Delete(0);
        EXPECT_EQ(freed, 1);
        EXPECT_EQ(list.Extract(kept), kept);
        EXPECT_EQ(freed, 1);
    }
    EXPECT_EQ(freed, 2);
    delete kept;
}

TEST(ObjectList, FreesOwnedObjectsAndAlwaysOnFreeAndRemove) {
    int freed = 0;
    auto* loose = new TCounted(freed);
    {
        TcxObjectList list(false);
        list.Add(loose);
        list.Add(new TCounted(freed));
        // Frees the object at index 1 even though the list does not own its items, and returns the
        // index it had. A null object is not found and gives -1.
        EXPECT_EQ(list.FreeAndRemove(list.Items(1) == loose ? nullptr : static_cast<TObject*>(list.Items(1))), 1);
        EXPECT_EQ(list.FreeAndRemove(static_cast<TObject*>(nullptr)), -1);
        EXPECT_EQ(freed, 1);
    }
    EXPECT_EQ(freed, 1);  // not owned: left alone
    {
        // The loose object survived the first list and now passes to an owning one, which frees
        // both its items: 1 + 2 = 3.
        TcxObjectList list(true);
        list.Add(loose);
        list.Add(new TCounted(freed));
    }
    EXPECT_EQ(freed, 3);
}

TEST(DoublyLinkedList, LinksCountsAndFrees) {
    TcxDoublyLinkedObjectList list;
    TcxDoublyLinkedObject* a = list.Add();
    TcxDoublyLinkedObject* b = list.Add();
    EXPECT_EQ(list.First(), a);
    EXPECT_EQ(list.Last(), b);
    EXPECT_EQ(list.Count(), 2);
    auto* c = new TcxDoublyLinkedObject();
    // Inserting after the tail must move Last, just as inserting before the head below must move
    // First.
    list.InsertAfter(b, c);
    EXPECT_EQ(list.Last(), c);
    auto* d = new TcxDoublyLinkedObject();
    list.InsertBefore(a, d);
    EXPECT_EQ(list.First(), d);
    EXPECT_EQ(list.Count(), 4);
    // Remove sets the variable it is given to null, so a copy is passed. The pointer c keeps its
    // old value and is not used again.
    TcxDoublyLinkedObject* removed = c;
    list.Remove(removed);
    EXPECT_EQ(removed, nullptr);
    EXPECT_EQ(list.Last(), b);
    EXPECT_EQ(list.Count(), 3);
}

TEST(RegisteredClassList, DescendantsFollowAncestors) {
    TcxRegisteredClassList list;
    list.Register(TClassA::StaticClass(), TRegA::StaticClass());
    // TClassC is registered before its ancestor TClassB on purpose: the later entry has to be
    // placed between the two existing ones, not appended.
    list.Register(TClassC::StaticClass(), TRegC::StaticClass());
    list.Register(TClassB::StaticClass(), TRegB::StaticClass());
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Items(0)->ItemClass, TClassA::StaticClass());
    EXPECT_EQ(list.Items(1)->ItemClass, TClassB::StaticClass());
    EXPECT_EQ(list.Items(2)->ItemClass, TClassC::StaticClass());
    // TClassD has no entry of its own, so the nearest registered ancestor, TClassC, answers for
    // it.
    EXPECT_EQ(list.FindClass(TClassD::StaticClass()), TRegC::StaticClass());
    EXPECT_EQ(list.FindClass(TClassB::StaticClass()), TRegB::StaticClass());
    EXPECT_EQ(list.FindClass(TObject::StaticClass()), nullptr);
    Integer index;
    EXPECT_FALSE(list.FindIndex(TObject::StaticClass(), index));
    EXPECT_EQ(index, 0);  // the lowest descendant entry
    // Both classes of the pair must match an entry. TClassC was registered with TRegC, so this
    // call removes nothing; after the matching call below, TClassD falls back to TClassB.
    list.Unregister(TClassC::StaticClass(), TRegB::StaticClass());
    EXPECT_EQ(list.Count(), 3);
    list.Unregister(TClassC::StaticClass(), TRegC::StaticClass());
    EXPECT_EQ(list.FindClass(TClassD::StaticClass()), TRegB::StaticClass());
}

TEST(RegisteredClasses, DescriptionsHintsAndSorting) {
    TcxRegisteredClasses classes;
    // The text after the bar is the hint. Without a bar the description serves as the hint too, as
    // with Alpha. Registering the same class again changes nothing, so the count stays at 2.
    classes.Register(TRegB::StaticClass(), u"beta|the second");
    classes.Register(TRegA::StaticClass(), u"Alpha");
    classes.Register(TRegA::StaticClass(), u"ignored");
    EXPECT_EQ(classes.Count(), 2);
    EXPECT_EQ(classes.GetDescriptionByClass(TRegB::StaticClass()), u"beta");
    EXPECT_EQ(classes.GetHintByClass(TRegB::StaticClass()), u"the second");
    EXPECT_EQ(classes.GetHintByClass(TRegA::StaticClass()), u"Alpha");
    EXPECT_EQ(classes.GetHintByClass(TRegC::StaticClass()), u"");
    EXPECT_EQ(classes.GetIndexByClass(TRegC::StaticClass()), -1);
    classes.SetSorted(true);
    EXPECT_EQ(classes.Items(0), TRegA::StaticClass());
    EXPECT_EQ(classes.FindByDescription(u"beta"), TRegB::StaticClass());
    // The lookup by description is case-sensitive, and an empty description finds nothing.
    EXPECT_EQ(classes.FindByDescription(u"Beta"), nullptr);
    EXPECT_EQ(classes.FindByDescription(u""), nullptr);
    EXPECT_EQ(classes.FindByClassName(u"TRegB"), TRegB::StaticClass());
    classes.Unregister(TRegA::StaticClass());
    EXPECT_EQ(classes.Count(), 1);
}

TEST(ObjectLinks, ALinkDiesWithItsObject) {
    EXPECT_EQ(AddObjectLink(nullptr), nullptr);
    auto* target = new TcxComponent(nullptr);
    auto* other = new TObject();
    TcxObjectLink* link = AddObjectLink(target);
    TcxObjectLink* link2 = AddObjectLink(other);
    ASSERT_NE(ObjectLinkController(), nullptr);
    EXPECT_EQ(link->Ref(), target);
    // The link object outlives its target: its reference becomes null and it leaves the
    // controller's count, yet it must still be given to RemoveObjectLink. The controller itself
    // goes with the last counted link.
    target->Free();  // the component clears the links to itself
    EXPECT_EQ(link->Ref(), nullptr);
    EXPECT_EQ(ObjectLinkController()->LinkCount(), 1);
    RemoveObjectLink(link);
    EXPECT_EQ(ObjectLinkController()->LinkCount(), 1);
    RemoveObjectLink(link2);
    EXPECT_EQ(ObjectLinkController(), nullptr);
    delete other;
}

TEST(FreeNotificator, ReportsTheFreedComponent) {
    TcxFreeNotificator notificator(nullptr);
    TComponent* seen = nullptr;
    notificator.SetOnFreeNotification([&](TComponent* c) { seen = c; });
    auto* sender = new TComponent(nullptr);
    notificator.AddSender(sender);
    notificator.AddSender(nullptr);
    sender->Free();
    // The component is already destroyed here, so only its address is compared.
    EXPECT_EQ(seen, sender);
}

namespace {
// Writing Key directly is silent, while SetKey reports the change through Changed(true), which
// concerns the whole collection and not a single item.
class TSortItem : public TCollectionItem {
    QV_CLASS(TSortItem, TCollectionItem)
    using TCollectionItem::TCollectionItem;
    int Key = 0;
    void SetKey(int k) {
        Key = k;
        Changed(true);
    }
};
// An item is compared while its collection adds it, before its own part exists.
int KeyOf(TCollectionItem* item) {
    // While the base constructor runs, the object is not yet a TSortItem, so the cast gives null
    // and the key counts as 0. A static_cast would read a field that does not exist yet.
    auto* typed = dynamic_cast<TSortItem*>(item);
    return typed ? typed->Key : 0;
}
}  // namespace

TEST(OwnedInterfacedCollection, KeepsItselfSortedAndReports) {
    TcxOwnedInterfacedCollection c(nullptr, TSortItem::StaticClass());
    c.SetOnCompare([](TcxOwnedInterfacedCollection*, TCollectionItem* a, TCollectionItem* b) {
        return KeyOf(a) - KeyOf(b);
    });
    for (int k : {3, 1, 2, 1}) static_cast<TSortItem*>(c.Add())->Key = k;
    // The keys are 3 1 2 1, so index 1 holds the earlier of the two equal items; it must come
    // first once sorted.
    auto* firstOne = static_cast<TSortItem*>(c.Items(1));
    int changes = 0;
    c.SetOnChange([&](TObject* Sender, TCollectionItem* Item) {
        EXPECT_EQ(Sender, &c);
        // A null item means that the collection as a whole changed.
        EXPECT_EQ(Item, nullptr);
        ++changes;
    });
    c.SetSorted(true);
    EXPECT_EQ(changes, 1);
    std::vector<int> keys;
    for (int i = 0; i < c.Count(); ++i) keys.push_back(static_cast<TSortItem*>(c.Items(i))->Key);
    EXPECT_EQ(keys, (std::vector<int>{1, 1, 2, 3}));
    EXPECT_EQ(c.Items(0), firstOne);  // equal items keep their order
    static_cast<TSortItem*>(c.Add())->SetKey(-1);
    EXPECT_EQ(static_cast<TSortItem*>(c.Items(0))->Key, -1);
    IInterface* intf = &c;
    // The answer -1 shows that references are not counted, so an interface pointer does not keep
    // the collection alive; here it lives on the stack.
    EXPECT_EQ(intf->_AddRef(), -1);
}

// The change handler is told after the items are put in order; its error reaches the caller
// and leaves the collection sorted, out of its update and ready to sort and report again.
TEST(OwnedInterfacedCollection, AChangeHandlerThatRaisesAfterSortingLeavesItReady) {
    TcxOwnedInterfacedCollection c(nullptr, TSortItem::StaticClass());
    c.SetOnCompare([](TcxOwnedInterfacedCollection*, TCollectionItem* a, TCollectionItem* b) {
        return KeyOf(a) - KeyOf(b);
    });
    for (int k : {3, 1, 2}) static_cast<TSortItem*>(c.Add())->Key = k;
    bool raise = true;
    int changes = 0;
    c.SetOnChange([&](TObject*, TCollectionItem*) {
        ++changes;
        if (raise) throw std::runtime_error("change refused");
    });
    EXPECT_THROW(c.SetSorted(true), std::runtime_error);
    // The update begun for sorting must be closed even when the handler throws.
    EXPECT_EQ(c.UpdateCount(), 0);
    auto keys = [&c] {
        std::vector<int> result;
        for (int i = 0; i < c.Count(); ++i) result.push_back(static_cast<TSortItem*>(c.Items(i))->Key);
        return result;
    };
    EXPECT_EQ(keys(), (std::vector<int>{1, 2, 3}));
    raise = false;
    changes = 0;
    static_cast<TSortItem*>(c.Add())->SetKey(0);
    EXPECT_EQ(keys(), (std::vector<int>{0, 1, 2, 3}));
    // Adding and changing the key may each report, so the exact number is left open.
    EXPECT_GT(changes, 0);
}

TEST(SmallRoutines, RangeCentreSignAndTextElements) {
    // The centre is rounded down, not towards zero: -5 + 2 = -3, and half of that, -1.5, gives -2.
    // Zero counts as positive for Sign.
    EXPECT_EQ(GetRangeCenter(1, 4), 2);
    EXPECT_EQ(GetRangeCenter(-5, 2), -2);
    EXPECT_EQ(GetRangeCenter(-4, 1), -2);
    EXPECT_EQ(Sign(0.0), 1);
    EXPECT_EQ(Sign(-0.5), -1);
    // Five UTF-16 units form three elements: a letter with its combining accent (2), a plain
    // letter (1) and a surrogate pair (2). Index 5 is the end of the text and gives 0.
    const String text = u"a\u0301b\U0001F600";
    EXPECT_EQ(cxGetTextElementLength(text, 0), 2);
    EXPECT_EQ(cxGetTextElementLength(text, 2), 1);
    EXPECT_EQ(cxGetTextElementLength(text, 3), 2);
    EXPECT_EQ(cxGetTextElementLength(text, 5), 0);
    EXPECT_EQ(MakeSize(3, 4), (TSize{3, 4}));
}

namespace {
class TValue : public TcxOwnedPersistent {
    QV_CLASS(TValue, TcxOwnedPersistent)
    using TcxOwnedPersistent::TcxOwnedPersistent;
    int Value = 0;

protected:
    // The cast is unchecked, so it relies on Assign refusing a source of another class before
    // calling this.
    void DoAssign(TPersistent* Source) override { Value = static_cast<TValue*>(Source)->Value; }
};
}  // namespace

TEST(OwnedPersistent, AssignsFromItsOwnClassOnly) {
    TValue a(nullptr), b(nullptr);
    b.Value = 5;
    a.Assign(&b);
    EXPECT_EQ(a.Value, 5);
    // An instance of the base class is not a TValue, so assigning it must raise instead of
    // reaching the cast in DoAssign.
    TcxOwnedPersistent plain(&a);
    EXPECT_EQ(plain.GetOwner(), &a);
    EXPECT_THROW(a.Assign(&plain), EConvertError);
}
