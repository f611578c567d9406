/*
 * Checks published properties from registration to use. Two component classes hand their accessors
 * to PublishProperties while the program's statics are set up, and the tests later find those
 * properties by name through the class or through an object. The derived class publishes Width a
 * second time with another default, so the tests can tell which class a lookup went through. Reads
 * and writes go by way of the typed helpers, and wrong use is judged by the exact text of the
 * EPropertyError.
 */
#include "platform/rtl/Component.h"
#include "platform/rtl/TypeInfo.h"

#include <gtest/gtest.h>

#include <functional>

namespace {
enum TTiAlign { taLeft, taRight, taCenter };
}  // namespace
// The names stand in ordinal order, so u"taRight" at index 1 names the enumerator with value 1. A
// new enumerator needs its name at the same position, or the lookups by name give the wrong value.
QV_ENUM_NAMES(TTiAlign, u"taLeft", u"taRight", u"taCenter")

namespace {

class TTiBase : public TComponent {
    QV_CLASS(TTiBase, TComponent)
    using TComponent::TComponent;
    Integer Width() const { return width_; }
    void SetWidth(Integer v) { width_ = v; }
    String Text() const { return text_; }
    Integer Count() const { return 3; }

private:
    // Starts at the default published for TTiBase. TTiDerived publishes 20 instead but leaves this
    // field alone, so a fresh TTiDerived holds 10 and differs from its own published default.
    Integer width_ = 10;
    String text_;
};

class TTiDerived : public TTiBase {
    QV_CLASS(TTiDerived, TTiBase)
    using TTiBase::TTiBase;
    TTiAlign Align() const { return align_; }
    void SetAlign(TTiAlign v) { align_ = v; }
    Double Ratio() const { return ratio_; }
    void SetRatio(Double v) { ratio_ = v; }
    TComponent* Link() const { return link_; }
    void SetLink(TComponent* v) { link_ = v; }
    // Decides at run time whether Align counts as stored: false for taCenter, true for the two
    // other values.
    bool HasAlign() const { return align_ != taCenter; }

private:
    TTiAlign align_ = taLeft;
    Double ratio_ = 0;
    TComponent* link_ = nullptr;
};

// The constant exists to run the lambda during static initialisation, so both classes are
// published before a test body asks for them.
const bool published = [] {
    PublishProperties(TTiBase::StaticClass(), {
                                                  PublishedProperty(u"Width", &TTiBase::Width, &TTiBase::SetWidth).Default(10),
                                                  PublishedProperty(u"Text", &TTiBase::Text),
                                                  PublishedProperty(u"Count", &TTiBase::Count).Stored(false),
                                              });
    PublishProperties(TTiDerived::StaticClass(),
                      {
                          PublishedProperty(u"Align", &TTiDerived::Align, &TTiDerived::SetAlign).Stored(&TTiDerived::HasAlign),
                          PublishedProperty(u"Ratio", &TTiDerived::Ratio, &TTiDerived::SetRatio),
                          PublishedProperty(u"Link", &TTiDerived::Link, &TTiDerived::SetLink),
                          // Published again with another default.
                          PublishedProperty(u"Width", &TTiBase::Width, &TTiBase::SetWidth).Default(20),
                      });
    return true;
}();

// Inherited properties come first, in the order of publication. The second Width replaces the
// inherited entry in place, so the name appears once and still leads the list, now with default
// 20, while the base class keeps 10.
TEST(TypeInfoTest, PropertiesFollowTheClassChain) {
    TPropList list = GetPropList(TTiDerived::StaticClass());
    std::vector<String> names;
    for (auto* p : list) names.push_back(p->Name);
    EXPECT_EQ(names, (std::vector<String>{u"Width", u"Text", u"Count", u"Align", u"Ratio", u"Link"}));
    EXPECT_EQ(GetPropInfo(TTiDerived::StaticClass(), u"width")->DefaultValue, 20);
    EXPECT_EQ(GetPropInfo(TTiBase::StaticClass(), u"Width")->DefaultValue, 10);
    EXPECT_EQ(GetPropInfo(TTiBase::StaticClass(), u"Align"), nullptr);

    struct Case {
        const char16_t* name;
        TTypeKind kind;
    };
    // The failure label narrows just the first two characters of the name, which is enough to tell
    // these five apart.
    for (auto c : {Case{u"Width", tkInteger}, Case{u"Text", tkUString}, Case{u"Align", tkEnumeration},
                   Case{u"Ratio", tkFloat}, Case{u"Link", tkClass}})
        EXPECT_EQ(GetPropInfo(TTiDerived::StaticClass(), c.name)->Kind, c.kind) << std::string(c.name, c.name + 2);
    EXPECT_EQ(GetPropInfo(TTiDerived::StaticClass(), u"Link")->PropClass, TComponent::StaticClass());
}

TEST(TypeInfoTest, TypedAccessByName) {
    TTiDerived d(nullptr);
    SetOrdProp(&d, u"Width", 42);
    EXPECT_EQ(d.Width(), 42);
    EXPECT_EQ(GetOrdProp(&d, u"WIDTH"), 42);
    // Enumerator names match without regard to case, and reading back gives the declared spelling.
    SetEnumProp(&d, u"Align", u"tacenter");
    EXPECT_EQ(d.Align(), taCenter);
    EXPECT_EQ(GetEnumProp(&d, u"Align"), u"taCenter");
    SetFloatProp(&d, u"Ratio", 1.25);
    EXPECT_EQ(GetFloatProp(&d, u"Ratio"), 1.25);
    TComponent other(nullptr);
    SetObjectProp(&d, u"Link", &other);
    EXPECT_EQ(GetObjectProp(&d, u"Link"), &other);
    EXPECT_TRUE(IsPublishedProp(&d, u"Ratio"));
    EXPECT_FALSE(IsPublishedProp(&d, u"Nada"));

    // Count was published with a fixed Stored(false). Align asks HasAlign on this object, which
    // answers false while the value is taCenter.
    EXPECT_FALSE(IsStoredProp(&d, GetPropInfo(&d, u"Count")));
    EXPECT_FALSE(IsStoredProp(&d, GetPropInfo(&d, u"Align")));
    d.SetAlign(taRight);
    EXPECT_TRUE(IsStoredProp(&d, GetPropInfo(&d, u"Align")));
    // 20 is the default published for TTiDerived. Had the lookup stopped at TTiBase, the default
    // would be 10 and this check would fail.
    d.SetWidth(20);
    EXPECT_TRUE(IsDefaultPropValue(&d, GetPropInfo(&d, u"Width")));
}

TEST(TypeInfoTest, MisuseRaisesPropertyErrors) {
    TTiDerived d(nullptr);
    TObject plain;
    TTiDerived* dp = &d;
    struct Case {
        const char* what;
        std::function<void()> action;
        String message;
    };
    // The first two cases share one text: a missing name and a class with no published properties
    // both end as an unknown property. The last one passes a plain TObject where Link wants a
    // TComponent.
    const Case cases[] = {
        {"unknown", [&] { GetOrdProp(dp, u"Nada"); }, u"Property Nada does not exist"},
        {"no properties", [&] { GetStrProp(&plain, u"Text"); }, u"Property Text does not exist"},
        {"kind", [&] { GetStrProp(dp, u"Width"); }, u"Invalid property type: Width"},
        {"kind enum", [&] { GetEnumProp(dp, u"Width"); }, u"Invalid property type: Width"},
        {"read-only", [&] { SetStrProp(dp, u"Text", u"x"); }, u"Property is read-only"},
        {"enum name", [&] { SetEnumProp(dp, u"Align", u"taNada"); }, u"Invalid property value"},
        {"object class", [&] { SetObjectProp(dp, u"Link", &plain); }, u"Invalid property value"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.action();
            // A non-fatal failure, so the remaining cases still run.
            ADD_FAILURE() << "no error";
        } catch (const EPropertyError& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
    // Ordinal 1 is True. Ordinal 2 lies past the end of the Boolean names and gives an empty text
    // instead of an error.
    EXPECT_EQ(GetEnumName(BooleanEnumInfo(), 1), u"True");
    EXPECT_EQ(GetEnumName(BooleanEnumInfo(), 2), u"");
    EXPECT_EQ(GetEnumValue(QvEnumInfoOf<TTiAlign>(), u"TARIGHT"), 1);
}

}  // namespace
