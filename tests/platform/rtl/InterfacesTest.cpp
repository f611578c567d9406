/*
 * Exercises reference-counted interfaces and the conversion between GUIDs and text. TIntfGreeter
 * is counted: TInterfacePtr variables hold its references, and the last release runs a destructor
 * that bumps an int in the test's own frame, so the tests can see when the object dies.
 * TIntfListenerComponent answers the same greeting interface but belongs to an owner component,
 * which decides its lifetime instead. IIntfUnused is implemented by neither class and serves as
 * the query that has to fail.
 */
#include "platform/rtl/Component.h"
#include "platform/rtl/Interfaces.h"

#include <gtest/gtest.h>

namespace {

// IInterface is a virtual base so that a class implementing several of these interfaces shares one
// IInterface part, and converting to it stays unambiguous.
class IIntfGreeter : public virtual IInterface {
    QV_INTERFACE(IIntfGreeter, "{28F8194C-5FF3-42C4-87A6-8B3E06210FA6}")
    virtual String Greet() = 0;
};

class IIntfCounter : public virtual IInterface {
    QV_INTERFACE(IIntfCounter, "{2A1F4552-15C3-4359-ADAB-F2F6719FAA97}")
    virtual Integer Next() = 0;
};

class IIntfUnused : public virtual IInterface {
    QV_INTERFACE(IIntfUnused, "{205538BF-F19E-4285-B11F-B182D9635881}")
    virtual void Nothing() = 0;
};

class TIntfGreeter : public TInterfacedObject, public IIntfGreeter, public IIntfCounter {
public:
    // The int must outlive the object, because the destructor writes through this pointer.
    explicit TIntfGreeter(int* freed) : freed_(freed) {}
    ~TIntfGreeter() override { ++*freed_; }
    String Greet() override { return u"hola"; }
    Integer Next() override { return ++n_; }

private:
    int* freed_;
    Integer n_ = 0;
};

class TIntfListenerComponent : public TComponent, public IIntfGreeter {
public:
    using TComponent::TComponent;
    String Greet() override { return u"component"; }
};

TEST(InterfacesTest, GuidTextRoundTrips) {
    constexpr TGUID g = TGUID::Parse("{28F8194C-5FF3-42C4-87A6-8B3E06210FA6}");
    // Checked while compiling, which proves Parse works in a constant expression. The last two
    // groups fill D4 byte by byte, from 0x87 to 0xA6.
    static_assert(g.D1 == 0x28F8194C && g.D2 == 0x5FF3 && g.D3 == 0x42C4 && g.D4[0] == 0x87 && g.D4[7] == 0xA6);
    EXPECT_EQ(GUIDToString(g), u"{28F8194C-5FF3-42C4-87A6-8B3E06210FA6}");
    EXPECT_EQ(StringToGUID(u"{28f8194c-5ff3-42c4-87a6-8b3e06210fa6}"), g);
    // In order: empty, one digit short, no braces, text after the closing brace, a letter that is
    // not a hex digit, and a character outside ASCII.
    for (const String bad : {u"", u"{28F8194C-5FF3-42C4-87A6-8B3E06210FA}", u"28F8194C-5FF3-42C4-87A6-8B3E06210FA6",
                             u"{28F8194C-5FF3-42C4-87A6-8B3E06210FA6}x", u"{28F8194C-5FF3-42C4-87A6-8B3E06210FZ6}",
                             u"{28F8194C-5FF3-42C4-87A6-8B3E06210F\u00e96}"}) {
        try {
            StringToGUID(bad);
            ADD_FAILURE() << "accepted";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), u"'" + bad + u"' is not a valid GUID value");
        }
    }
}

TEST(InterfacesTest, LastReleaseFreesTheObject) {
    int freed = 0;
    {
        TInterfacePtr<IIntfGreeter> greeter(new TIntfGreeter(&freed));
        EXPECT_EQ(greeter->Greet(), u"hola");
        TInterfacePtr<IIntfCounter> counter;
        ASSERT_TRUE(Supports<IIntfCounter>(greeter.Get(), counter));
        EXPECT_EQ(counter->Next(), 1);
        TInterfacePtr<IInterface> base = greeter;
        TInterfacePtr<IIntfGreeter> copy = greeter;
        greeter.Reset();
        counter.Reset();
        EXPECT_EQ(freed, 0);
        EXPECT_FALSE(Supports<IIntfUnused>(base.Get()));
        EXPECT_EQ(freed, 0);
        // From here copy holds the only reference, so the object lives until the block ends.
        base = nullptr;
        EXPECT_EQ(copy->Greet(), u"hola");
    }
    EXPECT_EQ(freed, 1);
}

TEST(InterfacesTest, QueryInterfaceAnswersDeclaredInterfacesOnly) {
    int freed = 0;
    TInterfacePtr<IIntfGreeter> g(new TIntfGreeter(&freed));
    // Starts non-null so that the check below proves a failed query clears the pointer.
    void* p = reinterpret_cast<void*>(1);
    EXPECT_EQ(g->QueryInterface(IIntfUnused::IID, &p), E_NOINTERFACE);
    EXPECT_EQ(p, nullptr);
    ASSERT_EQ(g->QueryInterface(IIntfCounter::IID, &p), S_OK);
    // QueryInterface hands out a reference that is already counted. Adopt takes it over; counting
    // it again would keep the object from being freed.
    auto counter = TInterfacePtr<IIntfCounter>::Adopt(static_cast<IIntfCounter*>(p));
    EXPECT_EQ(counter->Next(), 1);
    EXPECT_EQ(g->QueryInterface(IIntfCounter::IID, nullptr), E_UNEXPECTED);
}

TEST(InterfacesTest, ComponentsAnswerInterfacesWithoutCounting) {
    TComponent owner(nullptr);
    auto* c = new TIntfListenerComponent(&owner);
    {
        TInterfacePtr<IIntfGreeter> g;
        ASSERT_TRUE(Supports<IIntfGreeter>(static_cast<TObject*>(c), g));
        EXPECT_EQ(g->Greet(), u"component");
        // The -1 answers mean no count is kept, so releasing the pointer at the end of the block
        // does not delete the component.
        EXPECT_EQ(g->_AddRef(), -1);
        EXPECT_EQ(g->_Release(), -1);
    }
    // Still alive: the owner frees it.
    EXPECT_EQ(owner.ComponentCount(), 1);
    TInterfacePtr<IIntfCounter> none;
    EXPECT_FALSE(Supports<IIntfCounter>(static_cast<TObject*>(c), none));
    TObject plain;
    EXPECT_FALSE(Supports<IIntfCounter>(&plain, none));
}

}  // namespace
