/*
 * Checks what a collection reports while items are added, changed, moved, assigned and removed,
 * and that bad indexes and items of another class are refused. A logging collection turns its
 * Notify and Update overrides into lines of text, which the tests compare with the expected
 * sequence. Items report through their own setter, while writing the caption field directly stays
 * silent, and the tests use that to prepare data. The log is attached only after the starting
 * items exist, so it holds just the action under test. The last part uses a second pair of classes
 * to check when a new item is announced.
 */
#include "platform/rtl/Collection.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

class TCollTestItem : public TCollectionItem {
    QV_CLASS(TCollTestItem, TCollectionItem)
    using TCollectionItem::TCollectionItem;

    String caption;
    // The early return on an equal value is what keeps the "same value" case silent.
    // Changed(false) reaches the collection as an Update naming this item, where a change of the
    // whole list passes null.
    void SetCaption(const String& v) {
        if (caption == v) return;
        caption = v;
        Changed(false);
    }
    // A source of another class goes to the base Assign, which raises EConvertError. Going through
    // SetCaption means an assigned caption is reported like any other change.
    void Assign(TPersistent* Source) override {
        if (auto* s = dynamic_cast<TCollTestItem*>(Source)) {
            SetCaption(s->caption);
            return;
        }
        TCollectionItem::Assign(Source);
    }

protected:
    String GetDisplayName() override { return caption.empty() ? TCollectionItem::GetDisplayName() : caption; }
};

class TCollOtherItem : public TCollectionItem {
    QV_CLASS(TCollOtherItem, TCollectionItem)
    using TCollectionItem::TCollectionItem;
};

// Writes down every Update and Notify it hears, by item ID.
class TCollLogged : public TOwnedCollection {
public:
    explicit TCollLogged(TPersistent* owner = nullptr) : TOwnedCollection(owner, TCollTestItem::StaticClass()) {}
    // The log usually dies before or apart from the collection, so the pointer is dropped as soon
    // as destruction begins. Anything that should be logged must therefore be reported before this
    // destructor runs.
    ~TCollLogged() override { log = nullptr; }
    std::vector<String>* log = nullptr;
    TCollTestItem* Item(Integer i) { return static_cast<TCollTestItem*>(Items(i)); }

protected:
    void Update(TCollectionItem* Item) override {
        if (log) log->push_back(Item ? u"update " + IdText(Item) : u"update all");
    }
    void Notify(TCollectionItem* Item, TCollectionNotification Action) override {
        // The action is used as the index, so these words must stay in the order of the enumerator
        // values: added, extracting, deleting.
        static const char16_t* names[] = {u"added ", u"extracting ", u"deleting "};
        if (log) log->push_back(names[Action] + IdText(Item));
    }

private:
    // Makes one character from the ID, so it is readable only for IDs 0 to 9. The tests here stay
    // below that.
    static String IdText(TCollectionItem* item) { return String(1, Char(u'0' + item->ID())); }
};

struct TCollFixture : ::testing::Test {
    // Captions are written straight to the field and the log is attached last, so each test starts
    // with items a, b, c (IDs 0, 1, 2) and an empty log.
    TCollFixture() {
        for (const char16_t* c : {u"a", u"b", u"c"}) static_cast<TCollTestItem*>(coll.Add())->caption = c;
        coll.log = &log;
    }
    String Captions() {
        String s;
        for (Integer i = 0; i < coll.Count(); ++i) s += coll.Item(i)->caption;
        return s;
    }
    TCollLogged coll;
    std::vector<String> log;
};

TEST_F(TCollFixture, ChangesAreReportedAsTheyHappen) {
    struct Case {
        const char* what;
        std::function<void(TCollLogged&)> action;
        std::vector<String> expected;
        String captions;
    };
    // Delete announces "deleting" and then "extracting", while freeing an item or clearing the
    // list gives only "extracting". Clear goes from the last item to the first and ends with a
    // single update. Insert reports two whole updates, and its item gets ID 3 although it stands
    // at index 1, since IDs follow creation and not position.
    const Case cases[] = {
        {"add", [](TCollLogged& c) { c.Add(); }, {u"added 3", u"update all"}, u"abc"},
        {"delete", [](TCollLogged& c) { c.Delete(1); }, {u"deleting 1", u"extracting 1", u"update all"}, u"ac"},
        {"free item", [](TCollLogged& c) { c.Items(0)->Free(); }, {u"extracting 0", u"update all"}, u"bc"},
        {"item change", [](TCollLogged& c) { c.Item(2)->SetCaption(u"z"); }, {u"update 2"}, u"abz"},
        {"same value", [](TCollLogged& c) { c.Item(2)->SetCaption(u"c"); }, {}, u"abc"},
        {"move", [](TCollLogged& c) { c.Items(2)->SetIndex(0); }, {u"update all"}, u"cab"},
        {"insert", [](TCollLogged& c) { static_cast<TCollTestItem*>(c.Insert(1))->caption = u"n"; },
         {u"added 3", u"update all", u"update all"}, u"anbc"},
        {"clear", [](TCollLogged& c) { c.Clear(); },
         {u"extracting 2", u"extracting 1", u"extracting 0", u"update all"}, u""},
        {"batched",
         [](TCollLogged& c) {
             // Updates are held back until the outermost EndUpdate, so the inner one reports
             // nothing and the caption change gets no "update 0" of its own. Notify is not held
             // back: the add and the delete are logged at once. The list goes a, b, c, then an
             // empty fourth item, then x for a, then b removed, which reads "xc".
             c.BeginUpdate();
             c.BeginUpdate();
             c.Add();
             c.Item(0)->SetCaption(u"x");
             c.Delete(1);
             c.EndUpdate();
             c.EndUpdate();
         },
         {u"added 3", u"deleting 1", u"extracting 1", u"update all"}, u"xc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TCollLogged coll;
        std::vector<String> log;
        // Each case gets a new collection, so IDs start again at 0 and the next item added has ID
        // 3 whatever the earlier cases did.
        for (const char16_t* cap : {u"a", u"b", u"c"}) static_cast<TCollTestItem*>(coll.Add())->caption = cap;
        coll.log = &log;
        c.action(coll);
        EXPECT_EQ(log, c.expected);
        String captions;
        for (Integer i = 0; i < coll.Count(); ++i)
            captions += coll.Item(i)->caption.empty() ? u"" : coll.Item(i)->caption;
        EXPECT_EQ(captions, c.captions);
    }
}

TEST_F(TCollFixture, IdsAreStableAndNeverReused) {
    EXPECT_EQ(coll.Items(2)->ID(), 2);
    // Removing the item with the highest ID is the telling case: an ID derived from the count or
    // from the highest one present would give 2 again instead of 3.
    coll.Delete(2);
    EXPECT_EQ(coll.Add()->ID(), 3);
    EXPECT_EQ(coll.FindItemID(1), coll.Items(1));
    EXPECT_EQ(coll.FindItemID(2), nullptr);
    // The order of IDs goes from 0, 1, 3 to 1, 3, 0: the moved item keeps its ID and only its
    // index changes.
    coll.Items(0)->SetIndex(2);
    EXPECT_EQ(coll.Items(2)->ID(), 0);
    EXPECT_EQ(coll.Items(2)->Index(), 2);
}

TEST_F(TCollFixture, BadIndexesRaiseListErrors) {
    struct Case {
        const char* what;
        std::function<void()> action;
        String message;
    };
    const Case cases[] = {
        {"items", [&] { coll.Items(3); }, u"List index out of bounds (3)"},
        {"negative", [&] { coll.Items(-1); }, u"List index out of bounds (-1)"},
        {"delete", [&] { coll.Delete(5); }, u"List index out of bounds (5)"},
        {"insert", [&] { coll.Insert(4); }, u"List index out of bounds (4)"},
        {"move", [&] { coll.Items(0)->SetIndex(3); }, u"List index out of bounds (3)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.action();
            ADD_FAILURE() << "no error";
        } catch (const EListError& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
    // An item left behind by the failed Insert would have an empty caption and not show in
    // Captions(), so the count is checked as well.
    EXPECT_EQ(Captions(), u"abc");
    EXPECT_EQ(coll.Count(), 3);
}

TEST_F(TCollFixture, ItemsOfAnotherClassAreRefused) {
    // The item lives on the stack, so the collection must refuse it before taking it in; otherwise
    // it would later free an object it cannot own.
    TCollOtherItem other(nullptr);
    try {
        other.SetCollection(&coll);
        FAIL();
    } catch (const EListError& e) {
        EXPECT_EQ(e.Message(), u"Invalid property value");
    }
    EXPECT_EQ(coll.Count(), 3);
    // The item class is checked when the collection is made: TComponent does not descend from
    // TCollectionItem.
    EXPECT_THROW(TCollection{TComponent::StaticClass()}, EInvalidCast);
}

TEST_F(TCollFixture, AssignCopiesItemsWithOneUpdate) {
    TCollLogged target;
    std::vector<String> targetLog;
    // The target starts with one item of its own, so a count of 3 after Assign shows that the old
    // item is replaced and not kept beside the copies.
    target.Add();
    target.log = &targetLog;
    target.Assign(&coll);
    EXPECT_EQ(target.Count(), 3);
    EXPECT_EQ(target.Item(2)->caption, u"c");
    EXPECT_EQ(std::count(targetLog.begin(), targetLog.end(), u"update all"), 1);
    // Clearing the target before reading the source would empty both here, as they are the same
    // object.
    target.Assign(&target);  // assigning itself keeps the items
    EXPECT_EQ(target.Count(), 3);

    TCollOtherItem* lone = nullptr;
    TCollection others(TCollOtherItem::StaticClass());
    lone = static_cast<TCollOtherItem*>(others.Add());
    EXPECT_THROW(coll.Item(0)->Assign(lone), EConvertError);
}

TEST_F(TCollFixture, ItemsMoveBetweenCollections) {
    TCollLogged other;
    TCollectionItem* item = coll.Items(0);
    item->SetCollection(&other);
    EXPECT_EQ(coll.Count(), 2);
    EXPECT_EQ(other.Count(), 1);
    EXPECT_EQ(item->Collection(), &other);
    // Leaving a collection does not free the item. With no collection to own it, the test has to
    // delete it.
    item->SetCollection(nullptr);
    EXPECT_EQ(other.Count(), 0);
    delete item;
}

// The path is the owner's name, a dot and the property name, and an item adds its index in
// brackets. A collection without an owner gives its class name instead, as an item without a
// caption does for its display name.
TEST(CollectionTest, DisplayNameAndNamePath) {
    TComponent form(nullptr);
    form.SetName(u"Form1");
    TCollLogged coll(&form);
    coll.SetPropName(u"Columns");
    auto* item = static_cast<TCollTestItem*>(coll.Add());
    EXPECT_EQ(item->DisplayName(), u"TCollTestItem");
    item->caption = u"Nombre";
    EXPECT_EQ(item->DisplayName(), u"Nombre");
    EXPECT_EQ(coll.GetOwner(), &form);
    EXPECT_EQ(coll.GetNamePath(), u"Form1.Columns");
    coll.Add();
    EXPECT_EQ(coll.Items(1)->GetNamePath(), u"Form1.Columns[1]");
    EXPECT_EQ(item->GetOwner(), &coll);

    TCollection loose(TCollTestItem::StaticClass());
    EXPECT_EQ(loose.GetNamePath(), u"TCollection");
}

TEST(CollectionTest, FreeingTheCollectionTellsItsOverrides) {
    std::vector<String> log;
    auto* coll = new TCollLogged;
    coll->Add();
    coll->log = &log;
    // The destructor clears the log pointer first, and base destructors can no longer reach the
    // overrides of a derived class. The expected line can thus only come from work Free does
    // before destruction begins.
    coll->Free();
    EXPECT_EQ(log, std::vector<String>{u"extracting 0"});
}

}  // namespace

namespace {

// An item whose own part sets what it says of itself.
class TCollNamedItem : public TCollectionItem {
    // name_ is set only after the base constructor has returned. During that constructor a virtual
    // call still resolves to the base GetDisplayName, so an announcement made there could not hear
    // "made whole".
    QV_CLASS(TCollNamedItem, TCollectionItem)
    explicit TCollNamedItem(TCollection* Collection) : TCollectionItem(Collection), name_(u"made whole") {}

protected:
    String GetDisplayName() override { return name_; }

private:
    String name_;
};

// Asks every item it is told of for its display name.
class TCollAsking : public TCollection {
public:
    TCollAsking() : TCollection(TCollNamedItem::StaticClass()) {}
    std::vector<String> heard;

protected:
    void Notify(TCollectionItem* Item, TCollectionNotification Action) override {
        if (Action == cnAdded) heard.push_back(u"added " + Item->DisplayName());
    }
    // Walks the whole list instead of using the item passed, so an unfinished item already in the
    // list would be heard here too.
    void Update(TCollectionItem*) override {
        for (Integer i = 0; i < Count(); ++i) heard.push_back(u"update " + Items(i)->DisplayName());
    }
};

// A collection hears of a new item only once the item is complete: its handlers see what the
// whole item says, not its unfinished base.
TEST(CollectionTest, AnItemIsAnnouncedOnceItIsComplete) {
    TCollAsking coll;
    coll.Add();
    EXPECT_EQ(coll.heard, (std::vector<String>{u"added made whole", u"update made whole"}));
    // Emptied so that front() belongs to the second item. Only the first entry is checked after
    // Insert, since an insertion may report more than one update.
    coll.heard.clear();
    coll.Insert(0);
    EXPECT_EQ(coll.heard.front(), u"added made whole");
    EXPECT_EQ(coll.Count(), 2);
}

}  // namespace
