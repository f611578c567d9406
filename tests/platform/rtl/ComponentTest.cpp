#include "platform/rtl/Component.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Counts its destructions and keeps one reference to another component, cleared when
// that one goes away, as components that refer to each other do.
class TCompLinked : public TComponent {
    QV_CLASS(TCompLinked, TComponent)
    TCompLinked(TComponent* owner, std::vector<String>* log) : TComponent(owner), log_(log) {}
    ~TCompLinked() override {
        if (log_) log_->push_back(u"free " + Name());
    }

    TComponent* Link() const { return link_; }
    void SetLink(TComponent* value) {
        if (link_) link_->RemoveFreeNotification(this);
        link_ = value;
        if (link_) link_->FreeNotification(this);
    }
    std::vector<std::pair<TComponent*, TOperation>> notes;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override {
        TComponent::Notification(AComponent, Operation);
        notes.emplace_back(AComponent, Operation);
        if (Operation == opRemove && AComponent == link_) link_ = nullptr;
    }

private:
    std::vector<String>* log_;
    TComponent* link_ = nullptr;
};

// Clears its reference but never calls the base Notification.
class TCompForgetful : public TComponent {
public:
    using TComponent::TComponent;
    TComponent* link = nullptr;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override {
        if (Operation == opRemove && AComponent == link) link = nullptr;
    }
};

// Hears only through the base, so its owner may pass it over while it owns nothing and is
// linked to nothing; it records what it hears.
class TCompQuiet : public TComponent {
public:
    explicit TCompQuiet(TComponent* owner) : TComponent(owner, true) {}
    void SetQuiet(bool value) { SetNoticesOnlyThroughBase(value); }
    std::vector<std::pair<TComponent*, TOperation>> notes;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override {
        TComponent::Notification(AComponent, Operation);
        notes.emplace_back(AComponent, Operation);
    }
};

class TCompPoint : public TPersistent {
    QV_CLASS(TCompPoint, TPersistent)
    int x = 0;
    void Assign(TPersistent* Source) override {
        if (auto* p = dynamic_cast<TCompPoint*>(Source)) {
            x = p->x;
            return;
        }
        TPersistent::Assign(Source);
    }
};

class TCompOther : public TPersistent {
    QV_CLASS(TCompOther, TPersistent)
};

TEST(ComponentTest, OwnerFreesWhatItOwnsLastFirst) {
    std::vector<String> log;
    auto* root = new TCompLinked(nullptr, &log);
    root->SetName(u"Root");
    auto* a = new TCompLinked(root, &log);
    a->SetName(u"A");
    auto* b = new TCompLinked(root, &log);
    b->SetName(u"B");
    auto* a1 = new TCompLinked(a, &log);
    a1->SetName(u"A1");
    EXPECT_EQ(root->ComponentCount(), 2);
    EXPECT_EQ(root->Components(1), b);
    EXPECT_EQ(a->Owner(), root);
    EXPECT_EQ(b->ComponentIndex(), 1);
    try {
        root->Components(2);
        FAIL();
    } catch (const EListError& e) {
        EXPECT_EQ(e.Message(), u"List index out of bounds (2)");
    }
    EXPECT_THROW(root->Components(-1), EListError);

    // A component's own destructor runs before it frees what it owns, last created first.
    root->Free();
    EXPECT_EQ(log, (std::vector<String>{u"free Root", u"free B", u"free A", u"free A1"}));
}

TEST(ComponentTest, FreeingAComponentLeavesItsOwner) {
    TComponent owner(nullptr);
    auto* a = new TComponent(&owner);
    auto* b = new TComponent(&owner);
    delete a;
    ASSERT_EQ(owner.ComponentCount(), 1);
    EXPECT_EQ(owner.Components(0), b);
    b->Free();
    EXPECT_EQ(owner.ComponentCount(), 0);
}

TEST(ComponentTest, FreeNotificationClearsReferencesAcrossOwners) {
    std::vector<String> log;
    auto formA = std::make_unique<TComponent>(nullptr);
    auto formB = std::make_unique<TComponent>(nullptr);
    auto* target = new TCompLinked(formA.get(), nullptr);
    auto* watcher = new TCompLinked(formB.get(), nullptr);
    auto* watcher2 = new TCompLinked(formB.get(), nullptr);
    watcher->SetLink(target);
    watcher2->SetLink(target);
    EXPECT_TRUE(target->ComponentState().Contains(csFreeNotification));

    // Freeing the owner of the target frees the target, which tells both watchers.
    formA.reset();
    EXPECT_EQ(watcher->Link(), nullptr);
    EXPECT_EQ(watcher2->Link(), nullptr);
    ASSERT_FALSE(watcher->notes.empty());
    EXPECT_EQ(watcher->notes.back().second, opRemove);
}

TEST(ComponentTest, FreeNotificationIsMutualAndRemovable) {
    auto* watched = new TCompLinked(nullptr, nullptr);
    auto* watcher = new TCompLinked(nullptr, nullptr);
    watcher->SetLink(watched);
    watcher->SetLink(nullptr);
    watcher->Free();  // watched no longer knows watcher: no notice to a freed component
    watched->Free();

    // The watcher goes first: the watched component must forget it.
    auto* w2 = new TCompLinked(nullptr, nullptr);
    auto* t2 = new TCompLinked(nullptr, nullptr);
    w2->SetLink(t2);
    w2->Free();
    t2->Free();
}

TEST(ComponentTest, SiblingsHearOfEachOtherThroughTheirOwner) {
    auto owner = std::make_unique<TComponent>(nullptr);
    auto* target = new TCompLinked(owner.get(), nullptr);
    auto* watcher = new TCompLinked(owner.get(), nullptr);
    auto* later = new TCompLinked(owner.get(), nullptr);
    watcher->SetLink(target);
    later->SetLink(watcher);  // freed before it during the owner's destruction
    EXPECT_EQ(watcher->notes.back(), std::make_pair(static_cast<TComponent*>(later), opInsert));

    target->Free();
    EXPECT_EQ(watcher->Link(), nullptr);
    watcher->SetLink(later);
    owner.reset();  // freed last first: "later" is gone before "watcher" frees
}

// A sibling's coming and going reaches the components its siblings own, and a sibling that
// owns nothing but is linked to the one that goes forgets it; one linked to nothing and
// owning nothing has nothing to pass on.
TEST(ComponentTest, NoticesOfSiblingsReachOwnedComponentsAndLinks) {
    auto owner = std::make_unique<TComponent>(nullptr);
    auto elsewhere = std::make_unique<TComponent>(nullptr);
    auto* parent = new TCompLinked(owner.get(), nullptr);
    auto* grandchild = new TCompLinked(parent, nullptr);
    auto* plain = new TCompLinked(owner.get(), nullptr);
    auto* comer = new TCompLinked(owner.get(), nullptr);
    using TNote = std::pair<TComponent*, TOperation>;
    EXPECT_EQ(grandchild->notes.back(), TNote(comer, opInsert));
    EXPECT_EQ(plain->notes.back(), TNote(comer, opInsert));
    // Linked from another owner, both ways, and then moved beside it.
    auto* linked = new TCompLinked(elsewhere.get(), nullptr);
    linked->SetLink(comer);
    owner->InsertComponent(linked);
    owner->RemoveComponent(comer);
    EXPECT_EQ(grandchild->notes.back(), TNote(comer, opRemove));
    EXPECT_EQ(plain->notes.back(), TNote(comer, opRemove));
    EXPECT_EQ(linked->Link(), nullptr);
    // The links went both ways: freeing the one removed tells nobody.
    const std::size_t heard = linked->notes.size();
    comer->Free();
    EXPECT_EQ(linked->notes.size(), heard);
}

// A component that hears only through the base is told of its siblings again as soon as it
// owns a component, is linked to one or asks to be, and every quiet sibling hears of the
// removal of a component that others watch.
TEST(ComponentTest, QuietComponentsAreToldOnceTheyOwnAreLinkedOrAsk) {
    using TNote = std::pair<TComponent*, TOperation>;
    auto lastOf = [](const std::vector<TNote>& notes) { return notes.empty() ? TNote{} : notes.back(); };
    auto owner = std::make_unique<TComponent>(nullptr);
    auto elsewhere = std::make_unique<TComponent>(nullptr);
    auto* quiet = new TCompQuiet(owner.get());
    auto* second = new TCompQuiet(owner.get());
    EXPECT_TRUE(quiet->notes.empty());

    auto* child = new TCompLinked(quiet, nullptr);
    auto* comer = new TCompQuiet(owner.get());
    EXPECT_EQ(lastOf(quiet->notes), TNote(comer, opInsert));
    EXPECT_EQ(lastOf(child->notes), TNote(comer, opInsert));
    child->Free();
    const std::size_t quietHeard = quiet->notes.size();

    // Linked across owners: told of a sibling leaving, and of the linked one's end.
    auto* far = new TComponent(elsewhere.get());
    far->FreeNotification(second);
    owner->RemoveComponent(comer);
    EXPECT_EQ(lastOf(second->notes), TNote(comer, opRemove));
    far->Free();
    EXPECT_EQ(lastOf(second->notes), TNote(far, opRemove));
    EXPECT_EQ(quiet->notes.size(), quietHeard);

    // A component others watch leaves: every sibling hears of it.
    auto* watched = new TComponent(owner.get());
    auto* watcher = new TCompLinked(elsewhere.get(), nullptr);
    watcher->SetLink(watched);
    owner->RemoveComponent(watched);
    EXPECT_EQ(lastOf(quiet->notes), TNote(watched, opRemove));
    EXPECT_EQ(lastOf(second->notes), TNote(watched, opRemove));
    watched->Free();
    EXPECT_EQ(watcher->Link(), nullptr);

    // Asking to be told, and quiet again.
    quiet->SetQuiet(false);
    auto* last = new TCompQuiet(owner.get());
    EXPECT_EQ(lastOf(quiet->notes), TNote(last, opInsert));
    quiet->SetQuiet(true);
    const std::size_t heard = quiet->notes.size();
    last->Free();
    EXPECT_EQ(quiet->notes.size(), heard);
    comer->Free();
}

TEST(ComponentTest, NotificationWithoutBaseCallStillDropsTheLink) {
    auto* watched = new TComponent(nullptr);
    auto* forgetful = new TCompForgetful(nullptr);
    forgetful->link = watched;
    watched->FreeNotification(forgetful);
    watched->Free();
    EXPECT_EQ(forgetful->link, nullptr);
    forgetful->Free();  // must not reach the freed component
}

TEST(ComponentTest, DestroyingMarksTheWholeTree) {
    struct TProbe : TComponent {
        using TComponent::TComponent;
        bool* sawDestroying = nullptr;
        ~TProbe() override { *sawDestroying = ComponentState().Contains(csDestroying); }
    };
    bool saw = false;
    auto* root = new TComponent(nullptr);
    auto* probe = new TProbe(new TComponent(root));
    probe->sawDestroying = &saw;
    root->Free();
    EXPECT_TRUE(saw);
}

TEST(ComponentTest, NameRules) {
    TComponent owner(nullptr);
    auto* a = new TComponent(&owner);
    auto* b = new TComponent(&owner);
    a->SetName(u"Q_CONSULTA");
    EXPECT_EQ(owner.FindComponent(u"q_consulta"), a);
    EXPECT_EQ(owner.FindComponent(u""), nullptr);
    EXPECT_EQ(owner.FindComponent(u"Nada"), nullptr);

    struct Case {
        String name;
        String message;
    };
    const Case bad[] = {
        {u"1abc", u"'1abc' is not a valid component name"},
        {u"a b", u"'a b' is not a valid component name"},
        {u"a.b", u"'a.b' is not a valid component name"},
        {u"q_CONSULTA", u"A component named q_CONSULTA already exists"},
    };
    for (const auto& c : bad) {
        try {
            b->SetName(c.name);
            ADD_FAILURE() << "accepted";
        } catch (const EComponentError& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
        EXPECT_EQ(b->Name(), u"");
    }
    for (String good : {u"_x", u"Año2", u"B"}) {
        b->SetName(good);
        EXPECT_EQ(b->Name(), good);
    }
    a->SetName(u"q_consulta");  // the same component may change the case of its name
    EXPECT_EQ(a->Name(), u"q_consulta");
    b->SetName(u"");
    EXPECT_EQ(b->Name(), u"");

    // Inserting a component whose name is taken fails and leaves it where it was.
    TComponent other(nullptr);
    auto* c = new TComponent(&other);
    c->SetName(u"Q_Consulta");
    EXPECT_THROW(owner.InsertComponent(c), EComponentError);
    EXPECT_EQ(c->Owner(), &other);
}

TEST(ComponentTest, MovingAComponentChangesOwnerCleanly) {
    TComponent first(nullptr);
    TComponent second(nullptr);
    auto* c = new TComponent(&first);
    second.InsertComponent(c);
    EXPECT_EQ(first.ComponentCount(), 0);
    EXPECT_EQ(c->Owner(), &second);
    first.RemoveComponent(c);  // not its owner: nothing happens
    EXPECT_EQ(c->Owner(), &second);

    auto* child = new TComponent(c);
    EXPECT_THROW(child->InsertComponent(c), EComponentError);
    EXPECT_THROW(c->InsertComponent(c), EComponentError);
    EXPECT_EQ(child->Owner(), c);

    auto* d = new TComponent(&second);
    d->SetComponentIndex(0);
    EXPECT_EQ(second.Components(0), d);
    d->SetComponentIndex(99);
    EXPECT_EQ(second.Components(1), d);
}

TEST(ComponentTest, StateStyleAndTag) {
    TComponent owner(nullptr);
    auto* c = new TComponent(&owner);
    owner.SetDesigning(true);
    EXPECT_TRUE(c->ComponentState().Contains(csDesigning));
    auto* late = new TComponent(&owner);  // joins a designing owner
    EXPECT_TRUE(late->ComponentState().Contains(csDesigning));
    c->SetSubComponent(true);
    EXPECT_TRUE(c->ComponentStyle().Contains(csSubComponent));
    EXPECT_TRUE(c->ComponentStyle().Contains(csInheritable));
    c->SetComponentStateFlag(csLoading, true);
    c->Loaded();
    EXPECT_FALSE(c->ComponentState().Contains(csLoading));
    c->SetTag(-7);
    EXPECT_EQ(c->Tag(), -7);

    std::vector<TComponent*> children;
    owner.GetChildren([&](TComponent* child) { children.push_back(child); }, &owner);
    EXPECT_EQ(children, std::vector<TComponent*>{late});  // sub-components are not written
}

TEST(ComponentTest, AssignErrorsNameBothClasses) {
    TCompPoint p, q;
    q.x = 5;
    p.Assign(&q);
    EXPECT_EQ(p.x, 5);

    TCompOther o;
    struct Case {
        TPersistent* dest;
        TPersistent* source;
        String message;
    };
    const Case cases[] = {
        {&p, &o, u"Cannot assign a TCompOther to a TCompPoint"},
        {&o, &p, u"Cannot assign a TCompPoint to a TCompOther"},
        {&p, nullptr, u"Cannot assign a nil to a TCompPoint"},
    };
    for (const auto& c : cases) {
        try {
            c.dest->Assign(c.source);
            ADD_FAILURE() << "assigned";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}

TEST(ComponentTest, NamePaths) {
    TComponent owner(nullptr);
    owner.SetName(u"Form1");
    EXPECT_EQ(owner.GetNamePath(), u"Form1");
    TCompPoint p;
    EXPECT_EQ(p.GetNamePath(), u"TCompPoint");
}

}  // namespace
