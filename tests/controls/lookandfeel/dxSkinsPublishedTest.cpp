// What the skin objects a stream may name publish, against lists written by hand from their
// descriptions; every skin class registered has a row, and an element held by a component
// comes back whole from a form.
#include "controls/lookandfeel/dxSkinsCore.h"
#include "platform/rtl/RegisteredClasses.h"
#include "tests/support/PublishedProperties.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using namespace PublishedCheck;

// Objects a row makes for its fresh instance, freed after the check.
using TSkinKept = std::vector<std::unique_ptr<TObject>>;

struct TSkinRow {
    TClassList List;
    std::function<TObject*(TSkinKept&)> MakeFresh;
};

template <typename T>
TObject* KeepSkinObject(TSkinKept& AKept) {
    AKept.push_back(std::make_unique<T>(nullptr));
    return AKept.back().get();
}

// Every skin object shows its name and change event.
#define QV_SKIN_OBJECT u"Name", u"OnChange"
// clNone and clDefault, as stream defaults.
#define QV_SKIN_CL_NONE u"536870911"
#define QV_SKIN_CL_DEFAULT u"536870912"

const std::vector<TSkinRow>& SkinRows() {
    static const std::vector<TSkinRow> rows = {
        // A skin shows its details' name and display name.
        {{TdxSkin::StaticClass(), {QV_SKIN_OBJECT, u"DisplayName"}},
         [](TSkinKept& k) -> TObject* {
             k.push_back(std::make_unique<TdxSkin>(u"Fresh"));
             return k.back().get();
         }},
        {{TdxSkinControlGroup::StaticClass(), {QV_SKIN_OBJECT}}, KeepSkinObject<TdxSkinControlGroup>},
        {{TdxSkinElement::StaticClass(),
          {QV_SKIN_OBJECT, u"Alpha=255", u"Borders", u"Color=" QV_SKIN_CL_DEFAULT, u"ContentOffset", u"Glyph",
           u"Image", u"MinSize", u"TextColor=" QV_SKIN_CL_DEFAULT}},
         KeepSkinObject<TdxSkinElement>},
        {{TdxSkinImage::StaticClass(),
          {u"Gradient=gmHorizontal", u"GradientBeginColor=" QV_SKIN_CL_NONE, u"GradientEndColor=" QV_SKIN_CL_NONE,
           u"ImageCount=1", u"ImageLayout", u"Margins", u"States=[esNormal]", u"Stretch", u"OnChange"}},
         [](TSkinKept& k) -> TObject* {
             // An image belongs to its element.
             return static_cast<TdxSkinElement*>(KeepSkinObject<TdxSkinElement>(k))->Image();
         }},
        {{TdxSkinIntegerProperty::StaticClass(), {QV_SKIN_OBJECT}}, KeepSkinObject<TdxSkinIntegerProperty>},
        {{TdxSkinBooleanProperty::StaticClass(), {QV_SKIN_OBJECT}}, KeepSkinObject<TdxSkinBooleanProperty>},
        {{TdxSkinColor::StaticClass(), {QV_SKIN_OBJECT}}, KeepSkinObject<TdxSkinColor>},
        {{TdxSkinRectProperty::StaticClass(), {QV_SKIN_OBJECT, u"Left=0", u"Top=0", u"Right=0", u"Bottom=0"}},
         KeepSkinObject<TdxSkinRectProperty>},
        {{TdxSkinSizeProperty::StaticClass(), {QV_SKIN_OBJECT, u"cx=0", u"cy=0"}}, KeepSkinObject<TdxSkinSizeProperty>},
        {{TdxSkinStringProperty::StaticClass(), {QV_SKIN_OBJECT}}, KeepSkinObject<TdxSkinStringProperty>},
        {{TdxSkinWideStringProperty::StaticClass(), {QV_SKIN_OBJECT}}, KeepSkinObject<TdxSkinWideStringProperty>},
        {{TdxSkinBorder::StaticClass(), {QV_SKIN_OBJECT}}, KeepSkinObject<TdxSkinBorder>},
        {{TdxSkinBorders::StaticClass(), {QV_SKIN_OBJECT}}, KeepSkinObject<TdxSkinBorders>},
        {{TdxSkinAlternateImageAttributes::StaticClass(), {QV_SKIN_OBJECT}},
         KeepSkinObject<TdxSkinAlternateImageAttributes>},
    };
    return rows;
}

TEST(dxSkinsPublished, EachClassPublishesExactlyItsList) {
    for (const TSkinRow& row : SkinRows()) {
        SCOPED_TRACE(Utf8(row.List.Class->ClassName()));
        TSkinKept kept;
        ExpectPublishes(row.List, row.MakeFresh(kept));
    }
}

// Every skin class that streams may name has a row: one registered without one fails, naming it.
TEST(dxSkinsPublished, EveryRegisteredSkinClassHasARow) {
    Integer checked = 0;
    for (TClass cls : RegisteredClasses()) {
        const String name = cls->ClassName();
        if (!name.starts_with(u"TdxSkin")) continue;
        ++checked;
        bool found = false;
        for (const TSkinRow& row : SkinRows()) found = found || row.List.Class == cls;
        EXPECT_TRUE(found) << Utf8(name) << " is registered without a row";
    }
    EXPECT_GE(checked, 13) << "the group, the element, the image and the ten property classes";
}

// A component that keeps a skin element, as one that offers its own would.
class TSkinElementHolder : public TComponent {
    QV_CLASS(TSkinElementHolder, TComponent)
    explicit TSkinElementHolder(TComponent* AOwner) : TComponent(AOwner) {}
    TdxSkinElement* Element() const { return &element_; }

private:
    mutable TdxSkinElement element_{nullptr};
};

const bool skinHolderReady = PublishProperties(TSkinElementHolder::StaticClass(),
                                               {PublishedProperty(u"Element", &TSkinElementHolder::Element)}) &&
                             (RegisterClass(TSkinElementHolder::StaticClass()), true);

// Every published value of an element, its image and glyph, its offsets and its minimum size,
// set away from its default, comes back from a form.
TEST(dxSkinsPublished, AnElementComesBackWholeFromAForm) {
    TSkinElementHolder written(nullptr);
    written.SetName(u"Skins");
    TdxSkinElement* element = written.Element();
    element->SetName(u"Button");
    element->SetAlpha(120);
    element->SetColor(TColor(0x0000FF));
    element->SetTextColor(TColor(0x00FF00));
    element->ContentOffset()->SetRect(TRect{1, 2, 3, 4});
    element->MinSize()->SetWidth(7);
    element->MinSize()->SetHeight(9);
    for (TdxSkinImage* image : {element->Image(), element->Glyph()}) {
        image->SetGradient(gmForwardDiagonal);
        image->SetGradientBeginColor(TColor(0x102030));
        image->SetGradientEndColor(TColor(0x405060));
        image->SetImageCount(3);
        image->SetImageLayout(ilVertical);
        image->SetStates({esNormal, esHot, esPressed});
        image->SetStretch(smTile);
        image->Margins()->SetLeft(5);
        image->Margins()->SetBottom(6);
    }
    TSnapshot before;
    Snapshot(&written, before);
    TBytes bytes = StoreForm(&written);

    TSkinElementHolder read(nullptr);
    TBytesStream in(bytes);
    ReadComponentFromStream(in, &read);
    TSnapshot after;
    Snapshot(&read, after);
    for (const std::string& difference : Differences(before, after)) ADD_FAILURE() << difference;
    EXPECT_EQ(read.Element()->Name(), u"Button");
    EXPECT_EQ(read.Element()->Alpha(), 120);
    EXPECT_EQ(read.Element()->Image()->States(), (TdxSkinElementStates{esNormal, esHot, esPressed}));
    EXPECT_EQ(read.Element()->Glyph()->Stretch(), smTile);
    EXPECT_EQ(read.Element()->ContentOffset()->Bottom(), 4);
    EXPECT_EQ(read.Element()->MinSize()->Height(), 9);
    EXPECT_EQ(read.Element()->Image()->Margins()->Bottom(), 6);
}

// A component that keeps a rectangle and a size value of a skin, by name.
class TSkinValuesHolder : public TComponent {
    QV_CLASS(TSkinValuesHolder, TComponent)
    explicit TSkinValuesHolder(TComponent* AOwner) : TComponent(AOwner) {}
    TdxSkinRectProperty* Offsets() const { return &offsets_; }
    TdxSkinSizeProperty* Corner() const { return &corner_; }

private:
    mutable TdxSkinRectProperty offsets_{nullptr};
    mutable TdxSkinSizeProperty corner_{nullptr};
};

const bool skinValuesHolderReady =
    PublishProperties(TSkinValuesHolder::StaticClass(), {PublishedProperty(u"Offsets", &TSkinValuesHolder::Offsets),
                                                         PublishedProperty(u"Corner", &TSkinValuesHolder::Corner)}) &&
    (RegisterClass(TSkinValuesHolder::StaticClass()), true);

// A rectangle value keeps its four sides and a size value both of its own, with their names;
// a side left at 0 is not written and still reads back 0.
TEST(dxSkinsPublished, RectangleAndSizeValuesComeBackFromAForm) {
    TSkinValuesHolder written(nullptr);
    written.SetName(u"Values");
    written.Offsets()->SetName(u"ContentOffsets");
    written.Offsets()->SetValue(TRect{-2, 0, 30, 40});
    written.Corner()->SetName(u"CornerSize");
    written.Corner()->SetValue(TSize{12, 0});
    TBytes bytes = StoreForm(&written);

    TSkinValuesHolder read(nullptr);
    read.Offsets()->SetValue(TRect{9, 9, 9, 9});
    read.Corner()->SetValue(TSize{9, 9});
    TBytesStream in(bytes);
    ReadComponentFromStream(in, &read);
    EXPECT_EQ(read.Offsets()->Name(), u"ContentOffsets");
    EXPECT_EQ(read.Offsets()->Value()->Rect(), (TRect{-2, 9, 30, 40})) << "a side at 0 is left out of the stream";
    EXPECT_EQ(read.Corner()->Name(), u"CornerSize");
    EXPECT_EQ(read.Corner()->Value(), (TSize{12, 9}));
}

// A component that keeps a skin, as a skin chooser would.
class TSkinHolder : public TComponent {
    QV_CLASS(TSkinHolder, TComponent)
    explicit TSkinHolder(TComponent* AOwner) : TComponent(AOwner) {}
    TdxSkin* Skin() const { return &skin_; }

private:
    mutable TdxSkin skin_;
};

const bool skinHolderPublished = PublishProperties(TSkinHolder::StaticClass(),
                                                   {PublishedProperty(u"Skin", &TSkinHolder::Skin)}) &&
                                 (RegisterClass(TSkinHolder::StaticClass()), true);

// A skin comes back from a form with its name and display name; one without a display name of
// its own shows its name in its place, then as before.
TEST(dxSkinsPublished, ASkinComesBackWithItsNameAndDisplayName) {
    for (const Char* displayName : {u"Azul oscuro", u""}) {
        SCOPED_TRACE(Utf8(displayName));
        TSkinHolder written(nullptr);
        written.SetName(u"Chooser");
        written.Skin()->SetName(u"DarkBlue");
        written.Skin()->SetDisplayName(displayName);
        TBytes bytes = StoreForm(&written);

        TSkinHolder read(nullptr);
        TBytesStream in(bytes);
        ReadComponentFromStream(in, &read);
        EXPECT_EQ(read.Skin()->Name(), u"DarkBlue");
        EXPECT_EQ(read.Skin()->DisplayName(), *displayName ? String(displayName) : String(u"DarkBlue"));
        EXPECT_EQ(read.Skin()->Details()->DisplayName(), displayName) << "a display name of its own only when given";
    }
}

}  // namespace
