// Properties a base class describes without publishing, and descendants that publish the
// subset they mean to store.
#include "platform/rtl/Filer.h"
#include "platform/rtl/TypeInfo.h"

#include <gtest/gtest.h>

#include <set>

namespace {

class TDeclBase : public TComponent {
    QV_CLASS(TDeclBase, TComponent)
    using TComponent::TComponent;
    Integer Left() const { return left_; }
    void SetLeft(Integer v) { left_ = v; }
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool v) { enabled_ = v; }
    Integer TabOrder() const { return tabOrder_; }
    void SetTabOrder(Integer v) { tabOrder_ = v; }
    bool TabStop() const { return tabStop_; }
    void SetTabStop(bool v) { tabStop_ = v; }
    String Hint() const { return hint_; }
    void SetHint(const String& v) { hint_ = v; }
    Integer OnlyHere() const { return onlyHere_; }
    void SetOnlyHere(Integer v) { onlyHere_ = v; }

private:
    Integer left_ = 0;
    bool enabled_ = true;
    Integer tabOrder_ = -1;
    bool tabStop_ = false;
    String hint_;
    Integer onlyHere_ = 0;
};

// Publishes two of the base's declared properties, one with a default of its own.
class TDeclButton : public TDeclBase {
    QV_CLASS(TDeclButton, TDeclBase)
    using TDeclBase::TDeclBase;
};

// Publishes what its ancestor publishes from the base, plus one more, and stops publishing
// a property the base publishes.
class TDeclDefaultButton : public TDeclButton {
    QV_CLASS(TDeclDefaultButton, TDeclButton)
    using TDeclButton::TDeclButton;
};

// Publishes a name no ancestor describes.
class TDeclBroken : public TDeclBase {
    QV_CLASS(TDeclBroken, TDeclBase)
    using TDeclBase::TDeclBase;
};

// Declared on the base after its descendants published the names: the order of static
// initialisation across units must not matter.
const bool descendantsPublish = [] {
    PublishInherited(TDeclButton::StaticClass(), {u"Enabled", TInheritedProperty(u"TabStop").Default(true)});
    PublishInherited(TDeclDefaultButton::StaticClass(), {u"Hint"});
    UnpublishInherited(TDeclDefaultButton::StaticClass(), {u"OnlyHere"});
    PublishInherited(TDeclBroken::StaticClass(), {u"Nowhere"});
    RegisterClasses({TDeclBase::StaticClass(), TDeclButton::StaticClass(), TDeclDefaultButton::StaticClass()});
    return true;
}();

const bool baseDeclares = [] {
    PublishProperties(TDeclBase::StaticClass(),
                      {
                          PublishedProperty(u"Left", &TDeclBase::Left, &TDeclBase::SetLeft).NoDefault(),
                          PublishedProperty(u"OnlyHere", &TDeclBase::OnlyHere, &TDeclBase::SetOnlyHere).Default(0),
                      });
    DeclareProperties(TDeclBase::StaticClass(),
                      {
                          PublishedProperty(u"Enabled", &TDeclBase::Enabled, &TDeclBase::SetEnabled).Default(true),
                          PublishedProperty(u"TabOrder", &TDeclBase::TabOrder, &TDeclBase::SetTabOrder).Default(-1),
                          PublishedProperty(u"TabStop", &TDeclBase::TabStop, &TDeclBase::SetTabStop).Default(false),
                          PublishedProperty(u"Hint", &TDeclBase::Hint, &TDeclBase::SetHint),
                      });
    return true;
}();

std::set<String> Names(TClass cls) {
    std::set<String> names;
    for (const TPropInfo* p : GetPropList(cls)) names.insert(p->Name);
    return names;
}

TEST(TypeInfoDeclaredTest, EachClassPublishesExactlyTheNamesItChose) {
    struct Case {
        TClass cls;
        std::set<String> published;
    };
    const Case cases[] = {
        {TDeclBase::StaticClass(), {u"Left", u"OnlyHere"}},
        {TDeclButton::StaticClass(), {u"Left", u"OnlyHere", u"Enabled", u"TabStop"}},
        {TDeclDefaultButton::StaticClass(), {u"Left", u"Enabled", u"TabStop", u"Hint"}},
    };
    for (const Case& c : cases) {
        const String className = c.cls->ClassName();
        SCOPED_TRACE(std::string(className.begin(), className.end()));
        EXPECT_EQ(Names(c.cls), c.published);
        for (const String& name : c.published) EXPECT_NE(GetPropInfo(c.cls, name), nullptr);
    }
    // Declared but not published: not reachable by name, yet described.
    TDeclBase base(nullptr);
    EXPECT_EQ(GetPropInfo(TDeclBase::StaticClass(), u"Enabled"), nullptr);
    EXPECT_THROW(SetOrdProp(&base, u"Enabled", 0), EPropertyError);
    ASSERT_NE(FindDeclaredProperty(TDeclBase::StaticClass(), u"TabOrder"), nullptr);
    EXPECT_EQ(FindDeclaredProperty(TDeclBase::StaticClass(), u"Nowhere"), nullptr);
    // Unpublished on the descendant, still published on its ancestor.
    EXPECT_EQ(GetPropInfo(TDeclDefaultButton::StaticClass(), u"OnlyHere"), nullptr);
    EXPECT_NE(GetPropInfo(TDeclButton::StaticClass(), u"OnlyHere"), nullptr);
}

TEST(TypeInfoDeclaredTest, DefaultsFollowThePublishingClass) {
    // The base says TabStop defaults to false; the button publishes it defaulting to true and
    // its descendant inherits the button's default.
    for (TClass cls : {TDeclButton::StaticClass(), TDeclDefaultButton::StaticClass()}) {
        const TPropInfo* tabStop = GetPropInfo(cls, u"TabStop");
        ASSERT_NE(tabStop, nullptr);
        ASSERT_TRUE(tabStop->DefaultValue.has_value());
        EXPECT_EQ(*tabStop->DefaultValue, 1);
    }
    EXPECT_EQ(*FindDeclaredProperty(TDeclBase::StaticClass(), u"TabStop")->DefaultValue, 0);
}

TEST(TypeInfoDeclaredTest, AnUndescribedNameFailsLookUpNamingIt) {
    try {
        GetPropList(TDeclBroken::StaticClass());
        ADD_FAILURE() << "listed";
    } catch (const EPropertyError& e) {
        EXPECT_EQ(e.Message(), u"Property Nowhere does not exist");
    }
    // Classes outside the broken one are not affected.
    EXPECT_NO_THROW(GetPropList(TDeclButton::StaticClass()));
}

TEST(TypeInfoDeclaredTest, StreamsCarryOnlyPublishedPropertiesAwayFromTheirDefaults) {
    TDeclDefaultButton source(nullptr);
    source.SetName(u"B");
    source.SetEnabled(false);
    source.SetTabStop(false);  // the base's default, not this class's: must be written
    source.SetHint(u"pista");
    source.SetTabOrder(4);      // declared, not published: not stored
    source.SetOnlyHere(7);      // unpublished here: not stored
    TBytesStream stream;
    WriteComponentToStream(stream, &source);
    stream.SetPosition(0);
    TDeclDefaultButton target(nullptr);
    target.SetTabStop(true);
    ReadComponentFromStream(stream, &target);
    EXPECT_FALSE(target.Enabled());
    EXPECT_FALSE(target.TabStop());
    EXPECT_EQ(target.Hint(), u"pista");
    EXPECT_EQ(target.TabOrder(), -1);
    EXPECT_EQ(target.OnlyHere(), 0);

    // A stream naming a declared but unpublished property is refused like any unknown one.
    TBytesStream declared;
    {
        TDeclDefaultButton writer(nullptr);
        writer.SetName(u"C");
        writer.SetHint(u"no");
        WriteComponentToStream(declared, &writer);
    }
    declared.SetPosition(0);
    TDeclButton reader(nullptr);
    try {
        ReadComponentFromStream(declared, &reader);
        ADD_FAILURE() << "read";
    } catch (const EReadError& e) {
        EXPECT_EQ(e.Message(), u"Property Hint does not exist");
    }
}

}  // namespace
