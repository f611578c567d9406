/*
 * Checks run-time class information, creation through class references and the registry of classes
 * by name. The small classes declare themselves with QV_CLASS, and StaticClass then gives the
 * reference that tests compare, create from or register. Registration is shared by the whole
 * process, so tests that register a class also take it out again.
 */
#include "platform/rtl/Component.h"
#include "platform/rtl/Object.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class TObjAnimal : public TObject {
    QV_CLASS(TObjAnimal, TObject)
    virtual String Sound() const { return u"..."; }
};

class TObjDog : public TObjAnimal {
    QV_CLASS(TObjDog, TObjAnimal)
    String Sound() const override { return u"woof"; }
};

// Has a pure virtual method, so no instance can be made; it serves to show how Create fails for
// such a class.
class TObjAbstract : public TObject {
    QV_CLASS(TObjAbstract, TObject)
    virtual void Must() = 0;
};

class TObjWidget : public TComponent {
    QV_CLASS(TObjWidget, TComponent)
    using TComponent::TComponent;
};

// A class without class information of its own answers its nearest ancestor's.
class TObjPlainDog : public TObjDog {};

TEST(ObjectTest, ClassInformationFollowsTheChain) {
    TObjDog dog;
    EXPECT_EQ(dog.ClassName(), u"TObjDog");
    EXPECT_EQ(dog.ClassType(), TObjDog::StaticClass());
    EXPECT_EQ(dog.ClassParent(), TObjAnimal::StaticClass());
    EXPECT_EQ(TObjAnimal::StaticClass()->ClassParent(), TObject::StaticClass());
    // The root has no parent, which is where a walk up the chain ends.
    EXPECT_EQ(TObject::StaticClass()->ClassParent(), nullptr);
    EXPECT_TRUE(dog.InheritsFrom(TObjAnimal::StaticClass()));
    EXPECT_TRUE(dog.InheritsFrom(TObject::StaticClass()));
    EXPECT_TRUE(dog.InheritsFrom(TObjDog::StaticClass()));
    EXPECT_FALSE(TObjAnimal::StaticClass()->InheritsFrom(TObjDog::StaticClass()));
    EXPECT_FALSE(dog.InheritsFrom(TComponent::StaticClass()));
    // Names compare without regard to case, but in full: a name one letter short does not match.
    EXPECT_TRUE(dog.ClassNameIs(u"tobjdog"));
    EXPECT_FALSE(dog.ClassNameIs(u"TObjDo"));

    TObjPlainDog plain;
    EXPECT_EQ(plain.ClassName(), u"TObjDog");
}

TEST(ObjectTest, CreatesThroughClassReference) {
    TClass cls = TObjDog::StaticClass();
    // Create returns a new object that the caller owns, hence the unique_ptr.
    std::unique_ptr<TObject> obj(cls->Create());
    ASSERT_NE(dynamic_cast<TObjDog*>(obj.get()), nullptr);
    EXPECT_EQ(static_cast<TObjAnimal*>(obj.get())->Sound(), u"woof");

    std::unique_ptr<TObjAnimal> typed(cls->Create<TObjAnimal>());
    EXPECT_EQ(typed->ClassName(), u"TObjDog");
    // The type asked for is checked against the class being created, and a mismatch throws instead
    // of returning a wrongly typed pointer.
    EXPECT_THROW(cls->Create<TComponent>(), EInvalidCast);

    // Asking for an abstract class compiles, since the class is only known through its reference;
    // the failure comes at run time.
    EXPECT_THROW(TObjAbstract::StaticClass()->Create(), EInvalidOperation);
}

TEST(ObjectTest, CreatesComponentWithOwnerThroughClassReference) {
    TComponent owner(nullptr);
    // No smart pointer here: the owner frees the widget when it goes out of scope.
    TComponent* w = TObjWidget::StaticClass()->Create<TComponent>(&owner);
    EXPECT_EQ(w->ClassName(), u"TObjWidget");
    EXPECT_EQ(w->Owner(), &owner);
    EXPECT_EQ(owner.ComponentCount(), 1);

    // The argument must be of the constructor's type.
    TObjDog notAComponent;
    EXPECT_THROW(TObjWidget::StaticClass()->Create(&notAComponent), EInvalidCast);
    // The refused call added no component to the owner.
    EXPECT_EQ(owner.ComponentCount(), 1);
}

TEST(ObjectTest, RegistryFindsClassesByNameIgnoringCase) {
    RegisterClasses({TObjAnimal::StaticClass(), TObjDog::StaticClass()});
    RegisterClass(TObjDog::StaticClass());  // again: nothing happens
    // The two lookups differ on an unknown name: GetClass answers nullptr, while FindClass throws
    // and names the class.
    EXPECT_EQ(FindClass(u"TObjDog"), TObjDog::StaticClass());
    EXPECT_EQ(GetClass(u"tobjanimal"), TObjAnimal::StaticClass());
    EXPECT_EQ(GetClass(u"TObjNothing"), nullptr);
    try {
        FindClass(u"TObjNothing");
        FAIL();
    } catch (const EClassNotFound& e) {
        EXPECT_EQ(e.Message(), u"Class TObjNothing not found");
    }

    UnRegisterClass(TObjDog::StaticClass());
    EXPECT_EQ(GetClass(u"TObjDog"), nullptr);
    UnRegisterClasses({TObjAnimal::StaticClass()});
    EXPECT_EQ(GetClass(u"TObjAnimal"), nullptr);
}

namespace other {
// Another class that happens to carry the same name.
class TObjDog : public TObject {
    QV_CLASS(TObjDog, TObject)
};
}  // namespace other

TEST(ObjectTest, RegisteringAnotherClassUnderATakenNameFails) {
    RegisterClass(TObjDog::StaticClass());
    // FAIL returns from the test at once, so the clean-up hangs on a guard. Otherwise TObjDog
    // would stay registered for the tests that follow.
    auto guard = Finally([] { UnRegisterClass(TObjDog::StaticClass()); });
    try {
        RegisterClass(other::TObjDog::StaticClass());
        FAIL();
    } catch (const EFilerError& e) {
        EXPECT_EQ(e.Message(), u"A class named TObjDog already exists");
    }
    // The refused registration left the first class in place under the name.
    EXPECT_EQ(GetClass(u"TObjDog"), TObjDog::StaticClass());
    // Unregistering the other class must not drop the registered one.
    UnRegisterClass(other::TObjDog::StaticClass());
    EXPECT_EQ(GetClass(u"TObjDog"), TObjDog::StaticClass());
}

TEST(ObjectTest, FreeAndNilClearsTheReferenceFirst) {
    TObject* obj = new TObjDog;
    FreeAndNil(obj);
    EXPECT_EQ(obj, nullptr);
    // A null reference is accepted, so a second call on the same variable does no harm.
    FreeAndNil(obj);  // nothing to free
}

}  // namespace
