/*
 * Exercises the skin object model through its public calls: properties, sorted lookup, text
 * colours, images, change notification, cloning and deletion, and then the name tables. A change
 * made deep inside a skin travels up from property to element, group and skin; the tests catch it
 * either at an element's OnChange through TChangeLog or at the skin through the two recording
 * listeners. Both TChangeLog and the details listener turn the reported set into text with
 * ChangesText, so expectations are plain string comparisons. Building a fixture reports changes
 * too, so a test attaches its recorder late or empties it before the step it measures.
 */
#include "controls/lookandfeel/dxSkinsCore.h"

#include "tests/controls/lookandfeel/SkinTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The words come in a fixed order whatever the order of the edits, and each keeps a trailing
// space, so a lone content change reads "content " and an expectation without that space fails. An
// empty set gives an empty string.
std::string ChangesText(TdxSkinChanges AChanges) {
    std::string text;
    if (AChanges.Contains(scStruct)) text += "struct ";
    if (AChanges.Contains(scContent)) text += "content ";
    if (AChanges.Contains(scDetails)) text += "details ";
    return text;
}

// Records what a skin tells its listeners.
class TRecordingDetailsListener : public TcxIUnknownObject, public IdxSkinChangeDetailsListener {
public:
    // One entry per notification, so the length of heard counts calls while each entry holds the
    // set that came with that call.
    void SkinChanged(TdxSkin* ASkin, TdxSkinChanges AChanges) override {
        heard.push_back(ChangesText(AChanges));
        lastSkin = ASkin;
    }
    std::vector<std::string> heard;
    TdxSkin* lastSkin = nullptr;
};

class TRecordingPlainListener : public TcxIUnknownObject, public IdxSkinChangeListener {
public:
    void SkinChanged(TdxSkin*) override { ++count; }
    Integer count = 0;
};

// Collects the changes an object reports through its OnChange.
struct TChangeLog {
    std::vector<std::string> entries;
    // The returned handler holds a pointer to this log, not a copy of it, so entries land in this
    // object's vector and copying the log would not redirect them.
    TdxSkinChangeNotify Handler() {
        return [this](TObject*, TdxSkinChanges AChanges) { entries.push_back(ChangesText(AChanges)); };
    }
};

TEST(SkinProperties, SettersReportAContentChangeOnlyForANewValue) {
    struct Case {
        const char* what;
        TClass cls;
        // setNew must pass a value that differs from what a freshly added property holds, or
        // nothing is reported and the first expectation fails. setSame must then repeat exactly
        // that value.
        std::function<void(TdxSkinProperty*)> setNew, setSame;
    };
    // The border, borders and alternate rows matter beyond their own setters: the last two change
    // a nested object, Right() or ContentOffsets(), so they also check that a nested change climbs
    // through the property to the element.
    const Case cases[] = {
        {"integer", TdxSkinIntegerProperty::StaticClass(),
         [](TdxSkinProperty* p) { static_cast<TdxSkinIntegerProperty*>(p)->SetValue(5); },
         [](TdxSkinProperty* p) { static_cast<TdxSkinIntegerProperty*>(p)->SetValue(5); }},
        {"boolean", TdxSkinBooleanProperty::StaticClass(),
         [](TdxSkinProperty* p) { static_cast<TdxSkinBooleanProperty*>(p)->SetValue(true); },
         [](TdxSkinProperty* p) { static_cast<TdxSkinBooleanProperty*>(p)->SetValue(true); }},
        {"colour", TdxSkinColor::StaticClass(), [](TdxSkinProperty* p) { static_cast<TdxSkinColor*>(p)->SetValue(clRed); },
         [](TdxSkinProperty* p) { static_cast<TdxSkinColor*>(p)->SetValue(clRed); }},
        {"size", TdxSkinSizeProperty::StaticClass(),
         [](TdxSkinProperty* p) { static_cast<TdxSkinSizeProperty*>(p)->SetValue({3, 4}); },
         [](TdxSkinProperty* p) { static_cast<TdxSkinSizeProperty*>(p)->SetValue({3, 4}); }},
        {"rect", TdxSkinRectProperty::StaticClass(),
         [](TdxSkinProperty* p) { static_cast<TdxSkinRectProperty*>(p)->SetValue({1, 2, 3, 4}); },
         [](TdxSkinProperty* p) { static_cast<TdxSkinRectProperty*>(p)->SetValue({1, 2, 3, 4}); }},
        {"string", TdxSkinStringProperty::StaticClass(),
         [](TdxSkinProperty* p) { static_cast<TdxSkinStringProperty*>(p)->SetValue(u"x"); },
         [](TdxSkinProperty* p) { static_cast<TdxSkinStringProperty*>(p)->SetValue(u"x"); }},
        {"border", TdxSkinBorder::StaticClass(), [](TdxSkinProperty* p) { static_cast<TdxSkinBorder*>(p)->SetThin(3); },
         [](TdxSkinProperty* p) { static_cast<TdxSkinBorder*>(p)->SetThin(3); }},
        {"borders", TdxSkinBorders::StaticClass(),
         [](TdxSkinProperty* p) { static_cast<TdxSkinBorders*>(p)->Right()->SetColor(clBlue); },
         [](TdxSkinProperty* p) { static_cast<TdxSkinBorders*>(p)->Right()->SetColor(clBlue); }},
        {"alternate", TdxSkinAlternateImageAttributes::StaticClass(),
         [](TdxSkinProperty* p) { static_cast<TdxSkinAlternateImageAttributes*>(p)->ContentOffsets()->SetLeft(2); },
         [](TdxSkinProperty* p) { static_cast<TdxSkinAlternateImageAttributes*>(p)->ContentOffsets()->SetLeft(2); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TdxSkinElement element(nullptr, u"E");
        TChangeLog log;
        // The property is added before the handler is attached; the other way round, the log would
        // also hold the report of the addition and the exact comparison below would fail.
        TdxSkinProperty* property = element.AddProperty(u"P", c.cls);
        element.SetOnChange(log.Handler());
        c.setNew(property);
        EXPECT_EQ(log.entries, std::vector<std::string>{"content "});
        c.setSame(property);
        EXPECT_EQ(log.entries.size(), 1u) << "the same value again reports nothing";
        // Only the last entry is checked after the rename, since the content entry from setNew is
        // still in the log.
        property->SetName(u"Q");
        EXPECT_EQ(log.entries.back(), "struct ") << "renaming is a change of structure";
    }
}

TEST(SkinProperties, DescriptionsAndComparison) {
    // The samples cover class names with and without the Property ending: TdxSkinIntegerProperty
    // gives Integer, and TdxSkinColor, which has no such ending, gives Color.
    EXPECT_EQ(TdxSkinProperty::Description(TdxSkinIntegerProperty::StaticClass()), u"Integer");
    EXPECT_EQ(TdxSkinProperty::Description(TdxSkinWideStringProperty::StaticClass()), u"WideString");
    EXPECT_EQ(TdxSkinProperty::Description(TdxSkinColor::StaticClass()), u"Color");
    EXPECT_EQ(TdxSkinProperty::Description(TdxSkinAlternateImageAttributes::StaticClass()), u"AlternateImageAttributes");

    // Both values are still untouched here, so the first comparison depends on the names alone; c
    // shares its name with a, so there only the class can make the difference.
    TdxSkinIntegerProperty a(nullptr, u"Width"), b(nullptr, u"WIDTH");
    TdxSkinColor c(nullptr, u"Width");
    EXPECT_TRUE(a.Compare(&b)) << "names compare ignoring case";
    EXPECT_FALSE(a.Compare(&c)) << "another class never compares equal";
    b.SetValue(1);
    EXPECT_FALSE(a.Compare(&b));
    TdxSkinStringProperty s1(nullptr, u"S"), s2(nullptr, u"S");
    s1.SetValue(u"abc");
    s2.SetValue(u"ABC");
    EXPECT_FALSE(s1.Compare(&s2)) << "string values compare case-sensitively";
    TdxSkinStringProperty plain(nullptr, u"S");
    TdxSkinWideStringProperty wide(nullptr, u"S");
    plain.SetValue(u"x");
    wide.SetValue(u"x");
    // Compare is asked in both directions because each call has a different class as receiver, and
    // a check that accepts related classes could pass one way and fail the other.
    EXPECT_FALSE(plain.Compare(&wide));
    EXPECT_FALSE(wide.Compare(&plain));
}

TEST(SkinProperties, BordersDifferingOnlyOnTheLeftAreDifferent) {
    TdxSkinBorders one(nullptr, u"Borders"), two(nullptr, u"Other");
    EXPECT_TRUE(one.Compare(&two)) << "border names do not count";
    two.Left()->SetColor(clRed);
    EXPECT_FALSE(one.Compare(&two));
    one.Left()->SetColor(clRed);
    EXPECT_TRUE(one.Compare(&two));
    // The left border has a colour but no explicit thickness yet, and it takes 1; after SetThin(3)
    // the same side takes 3. The other sides have no colour and stay at 0.
    EXPECT_EQ(one.ContentMargins(), (TRect{1, 0, 0, 0})) << "only a coloured border takes room";
    one.Left()->SetThin(3);
    EXPECT_EQ(one.ContentMargins(), (TRect{3, 0, 0, 0}));
    EXPECT_EQ(one.Left()->Kind(), bLeft);
    EXPECT_EQ(one.Bottom()->Kind(), bBottom);
    EXPECT_EQ(one.Bottom()->Name(), u"Bottom");
}

TEST(SkinLists, FindItemByNameSortsCaseSensitively) {
    TdxSkin skin(u"S");
    TdxSkinControlGroup* group = skin.AddGroup(u"G");
    // The elements go in as b, A, a, which is not sorted order, so the lookups cannot succeed by
    // relying on insertion order.
    TdxSkinElement* b = group->AddElement(u"b");
    TdxSkinElement* upperA = group->AddElement(u"A");
    TdxSkinElement* lowerA = group->AddElement(u"a");
    EXPECT_EQ(group->GetElementByName(u"b"), b);
    EXPECT_EQ(group->GetElementByName(u"A"), upperA);
    EXPECT_EQ(group->GetElementByName(u"a"), lowerA);
    EXPECT_EQ(group->GetElementByName(u"B"), nullptr);
    TdxSkinElement* found = nullptr;
    // This overload returns whether the name was found and hands the element back through its
    // second argument. The failed lookup comes first so that the list has already been sorted when
    // c is added.
    EXPECT_FALSE(group->GetElementByName(u"c", found));
    // A new item after the lookup is found too: the list sorts again.
    TdxSkinElement* c = group->AddElement(u"c");
    EXPECT_TRUE(group->GetElementByName(u"c", found));
    EXPECT_EQ(found, c);
    // Renaming makes the list unsorted as well.
    b->SetName(u"0");
    // A digit sorts before the letters, so the renamed element moves from between a and c to the
    // front; a lookup trusting the previous order could miss it.
    EXPECT_EQ(group->GetElementByName(u"0"), b);
    EXPECT_EQ(group->GetElementByName(u"b"), nullptr);
}

TEST(SkinModel, DisplayNameImageCountAndNames) {
    TdxSkin skin(u"Plain");
    // Until the details carry a display name, the skin's own name stands in for it.
    EXPECT_EQ(skin.DisplayName(), u"Plain");
    skin.Details()->SetDisplayName(u"Plain and simple");
    EXPECT_EQ(skin.DisplayName(), u"Plain and simple");

    TdxSkinElement* element = skin.AddGroup(u"Editors")->AddElement(u"Checkbox");
    // Zero and negative counts are both raised to 1, so an image has at least one frame. The
    // element's ImageCount gives the same number as its image's.
    element->Image()->SetImageCount(0);
    EXPECT_EQ(element->Image()->ImageCount(), 1);
    element->Image()->SetImageCount(-4);
    EXPECT_EQ(element->ImageCount(), 1);
    element->Image()->SetImageCount(3);
    EXPECT_EQ(element->ImageCount(), 3);

    // The path is the group name with a backslash and leaves out the element's own name.
    // SourceName is this path followed by the image name, which is why an empty image yields the
    // bare path.
    EXPECT_EQ(element->Path(), u"Editors\\");
    EXPECT_EQ(element->Image()->Name(), u"") << "an empty image has no name";
    EXPECT_EQ(element->Image()->SourceName(), u"Editors\\");
    SetSkinTestTexture(element->Image(), MakeSkinTestTexture(4, 4, {0xFF000000}));
    SetSkinTestTexture(element->Glyph(), MakeSkinTestTexture(4, 4, {0xFF000000}));
    EXPECT_EQ(element->Image()->Name(), u"Checkbox_Image.png");
    EXPECT_EQ(element->Glyph()->Name(), u"Checkbox_Glyph.png");
    EXPECT_EQ(element->Image()->SourceName(), u"Editors\\Checkbox_Image.png");

    EXPECT_EQ(element->AddAlternateImageAttributes(esHot)->Name(), u"AlternateImage1Hot");
    // The index counts from zero but the name counts from one: 2 gives AlternateImage3, and
    // leaving the index out gives AlternateImage1.
    EXPECT_EQ(element->AddAlternateImageAttributes(esCheckPressed, 2)->Name(), u"AlternateImage3CheckPressed");
}

// The lookup tries prefix + TextColor + state, then prefix + TextColor, and finally the element's
// own text colour. For Pressed with prefix Tab there is no TabTextColorPressed, so TabTextColor
// supplies yellow; Hot with no prefix finds no property at all and ends at navy.
TEST(SkinModel, TextColoursFollowTheStatesPropertiesThenTheNormalState) {
    TdxSkin skin(u"S");
    TdxSkinElement* element = skin.AddGroup(u"G")->AddElement(u"Button");
    element->SetTextColor(clNavy);
    element->AddPropertyColor(u"TextColorPressed", clRed);
    // A property holding clDefault counts as not set, so the disabled state still ends at navy.
    element->AddPropertyColor(u"TextColorDisabled", clDefault);
    element->AddPropertyColor(u"TabTextColorHot", clLime);
    element->AddPropertyColor(u"TabTextColor", clYellow);
    struct TCase {
        TcxButtonState state;
        const Char* prefix;
        TColor expected;
    } cases[] = {
        {cxbsNormal, u"", clNavy},       {cxbsHot, u"", clNavy},       {cxbsPressed, u"", clRed},
        {cxbsDisabled, u"", clNavy},     {cxbsDefault, u"", clNavy},   {cxbsHot, u"Tab", clLime},
        {cxbsPressed, u"Tab", clYellow}, {cxbsNormal, u"Tab", clYellow},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(element->GetTextColor(c.state, c.prefix), c.expected) << int(c.state) << " " << int(c.prefix[0]);
    // A property of that name but of another kind is not a colour.
    element->AddPropertyInteger(u"OtherTextColorHot", 5);
    // OtherTextColorHot exists but is an integer, and there is no OtherTextColor either, so the
    // search runs through to the element's own colour.
    EXPECT_EQ(element->GetTextColor(cxbsHot, u"Other"), clNavy);
}

TEST(SkinModel, OwnersOfTheWrongClassAreAnInvalidCast) {
    TdxSkinElement loose(nullptr, u"Loose");
    // Group() and Skin() cast the owner, and a null owner fails that cast with an exception
    // instead of giving back null, so callers need an element or group that really sits in a skin.
    EXPECT_THROW(loose.Group(), EInvalidCast);
    TdxSkinControlGroup group(nullptr, u"G");
    EXPECT_THROW(group.Skin(), EInvalidCast);
    TdxSkin skin(u"S");
    EXPECT_EQ(skin.AddGroup(u"G")->AddElement(u"E")->Group()->Skin(), &skin);
}

TEST(SkinModel, ImageClearReportsOnlyWhenThereWasSomething) {
    TdxSkinElement element(nullptr, u"E");
    TChangeLog log;
    element.SetOnChange(log.Handler());
    element.Image()->Clear();
    EXPECT_TRUE(log.entries.empty());
    SetSkinTestTexture(element.Image(), MakeSkinTestTexture(2, 2, {0xFF000000}));
    // Drops whatever setting the texture reported, so the next expectation sees only the result of
    // Clear.
    log.entries.clear();
    element.Image()->Clear();
    EXPECT_EQ(log.entries, std::vector<std::string>{"content "});
    EXPECT_TRUE(element.Image()->Empty());
}

TEST(SkinNotification, AnUpdateBracketReachesListenersOnceWithTheUnion) {
    TdxSkin skin(u"S");
    TRecordingDetailsListener details;
    TRecordingPlainListener plain;
    skin.AddListener(&details);
    skin.AddListener(&plain);
    skin.AddListener(&details);  // once only
    TdxSkinElement* element = skin.AddGroup(u"G")->AddElement(u"E");
    // Adding the group and the element was already reported to both listeners; start from nothing
    // so the counts below belong to the bracket.
    details.heard.clear();
    plain.count = 0;

    skin.BeginUpdate();
    // The three edits are of three different kinds, content, struct and details, so the single
    // report must merge them all. Its text follows the order in ChangesText, not the order of the
    // edits.
    element->SetColor(clRed);
    element->SetName(u"F");
    skin.Details()->SetNotes(u"n");
    EXPECT_TRUE(details.heard.empty()) << "nothing while the bracket is open";
    skin.EndUpdate();
    EXPECT_EQ(details.heard, std::vector<std::string>{"struct content details "});
    EXPECT_EQ(details.lastSkin, &skin);
    EXPECT_EQ(plain.count, 1);

    // Outside a bracket each change is reported at once. These go through nested objects, the
    // size, the glyph and a border, to show that they too reach the skin's listeners.
    element->MinSize()->SetSize({5, 5});
    EXPECT_EQ(details.heard.back(), "content ");
    element->Glyph()->SetStretch(smTile);
    EXPECT_EQ(details.heard.back(), "content ");
    element->Borders()->Top()->SetThin(4);
    EXPECT_EQ(details.heard.back(), "content ");
    skin.AddColor(u"C", clBlue);
    EXPECT_EQ(details.heard.back(), "struct content ") << "added and given its colour in one bracket";
    EXPECT_TRUE(skin.Modified());
    // Clearing the flag on the skin also clears it on the elements below, which is checked on
    // element two lines down.
    skin.ClearModified();
    EXPECT_FALSE(skin.Modified());
    EXPECT_FALSE(element->Modified());

    skin.RemoveListener(&details);
    Integer before = Integer(details.heard.size());
    element->SetColor(clGreen);
    EXPECT_EQ(Integer(details.heard.size()), before);
    // One for the bracket, one each for MinSize, Stretch, Thin and AddColor, and one for the last
    // SetColor: 6. ClearModified therefore told nobody, and removing details did not disturb
    // plain.
    EXPECT_EQ(plain.count, 6);
    // The listeners are declared after the skin and so are destroyed before it; unregistering
    // keeps the skin from holding pointers to objects that are gone.
    skin.RemoveListener(&plain);
}

TEST(SkinNotification, CancelledBracketForgetsItsChanges) {
    TdxSkin skin(u"S");
    TRecordingDetailsListener listener;
    skin.AddListener(&listener);
    skin.BeginUpdate();
    skin.AddColor(u"C", clRed);
    skin.CancelUpdate();
    skin.AddPropertyInteger(u"I", 1);
    // Exactly one entry is expected: a report sent by CancelUpdate would add a second, and a
    // bracket left open would leave the list empty.
    EXPECT_EQ(listener.heard, std::vector<std::string>{"struct content "}) << "only the change after the bracket";
    skin.RemoveListener(&listener);
}

// A descendant that tidies up in its destructor, while the skin is already going.
class TTidyingSkin : public TdxSkin {
public:
    using TdxSkin::TdxSkin;
    // This body runs before the body of TdxSkin's destructor, so silence cannot depend on anything
    // done there; the skin has to know earlier that it is being destroyed.
    ~TTidyingSkin() override { Clear(); }
};

TEST(SkinNotification, NothingIsToldOnceDestructionBegan) {
    TRecordingDetailsListener listener;
    auto* skin = new TTidyingSkin(u"S");
    skin->AddGroup(u"G")->AddElement(u"E");
    skin->AddColor(u"C", clRed);
    skin->AddListener(&listener);
    listener.heard.clear();
    // The listener is deliberately still registered, and it is declared before the skin is created
    // so that it outlives it and can be inspected afterwards.
    skin->Free();
    EXPECT_TRUE(listener.heard.empty());
}

TEST(SkinModel, CloneComparesEqualAndIsIndependent) {
    std::unique_ptr<TdxSkin> skin(MakeSkinTestSkin());
    std::unique_ptr<TdxSkin> copy(skin->Clone());
    EXPECT_EQ(copy->Name(), skin->Name());
    EXPECT_EQ(copy->DisplayName(), skin->DisplayName());
    // Counts are asserted, not just expected, because the loops below index the copy with the
    // source's counts and must not run past its end.
    ASSERT_EQ(copy->GroupCount(), skin->GroupCount());
    ASSERT_EQ(copy->ColorCount(), skin->ColorCount());
    EXPECT_TRUE(copy->PropertyList()->Compare(skin->PropertyList()));
    EXPECT_TRUE(copy->ColorList()->Compare(skin->ColorList()));
    for (Integer g = 0; g < skin->GroupCount(); ++g) {
        ASSERT_EQ(copy->Groups(g)->Count(), skin->Groups(g)->Count());
        for (Integer e = 0; e < skin->Groups(g)->Count(); ++e)
            EXPECT_TRUE(copy->Groups(g)->Elements(e)->Compare(skin->Groups(g)->Elements(e))) << g << "/" << e;
    }
    TdxSkinElement* button = copy->GetGroupByName(u"Common")->GetElementByName(u"Button");
    // Changes a value several objects deep in the copy. Were the margins shared, both buttons
    // would change together and still compare equal. The new value has to differ from the left
    // margin the test skin starts with.
    button->Image()->Margins()->SetLeft(1);
    EXPECT_FALSE(button->Compare(skin->GetGroupByName(u"Common")->GetElementByName(u"Button")));
}

TEST(SkinModel, DeletingGroupsAndProperties) {
    TdxSkin skin(u"S");
    TdxSkinControlGroup* group = skin.AddGroup(u"G");
    skin.AddGroup(u"H");
    // DeleteGroup only takes the group out of the skin; ownership passes to the caller, hence the
    // explicit delete further down.
    skin.DeleteGroup(group);
    EXPECT_EQ(skin.GroupCount(), 1);
    EXPECT_EQ(skin.GetGroupByName(u"G"), nullptr);
    group->AddElement(u"StillUsable");  // not freed, and no longer tied to the skin's list
    delete group;

    TdxSkinColor* colour = skin.AddColor(u"C", clRed);
    // The same call that removes ordinary properties also removes a colour from the separate
    // colour list, and the overload taking a name does so for a property.
    skin.DeleteProperty(colour);
    EXPECT_EQ(skin.ColorCount(), 0);
    skin.AddPropertyInteger(u"I", 3);
    skin.DeleteProperty(u"I");
    EXPECT_EQ(skin.PropertyCount(), 0);

    TdxSkinControlGroup* h = skin.GetGroupByName(u"H");
    h->AddElement(u"x");
    h->AddElement(u"y");
    h->RemoveElementByName(u"x");
    ASSERT_EQ(h->Count(), 1);
    EXPECT_EQ(h->Elements(0)->Name(), u"y");
    EXPECT_FALSE(skin.HasMissingElements());
    // One unassigned element in one group is enough for the whole skin to report missing elements.
    h->Elements(0)->SetState({sosUnassigned});
    EXPECT_TRUE(skin.HasMissingElements());
}

}  // namespace

#include "controls/lookandfeel/dxSkinNames.h"

namespace {

// The tables that name elements by kind must name elements the group tables know.
TEST(SkinNames, KindTablesNameElementsOfTheGroupTables) {
    // The names are plain character pointers, so one side is turned into a String; comparing them
    // directly would compare addresses, not text.
    auto contains = [](const auto& ATable, const Char* AName) {
        for (const Char* name : ATable)
            if (String(name) == AName) return true;
        return false;
    };
    for (const Char* name : dxSkinEditorButtonElementNames) EXPECT_TRUE(contains(dxSkinEditorsGroupNames, name)) << "editors";
    for (const Char* name : dxSkinFormFrameElementNames) EXPECT_TRUE(contains(dxSkinFormElementNames, name)) << "forms";
    Integer total = 0;
    // Sums the entries of all the tables, so adding or removing a name in any of them means
    // updating the expected total as well.
    for (std::size_t size : {dxSkinCalcEditButtonTextColorNames.size(), dxSkinBreadcrumbEditBackgroundColorNames.size(),
                             dxSkinBreadcrumbEditBorderColorNames.size(), dxSkinCommonGroupNames.size(),
                             dxSkinEditorsGroupNames.size(), dxSkinGridGroupNames.size(), dxSkinVerticalGridGroupNames.size(),
                             dxSkinFormElementNames.size(), dxSkinEditorButtonElementNames.size(),
                             dxSkinFormFrameElementNames.size(), dxSkinEditorBackgroundColorNames.size(),
                             dxSkinEditorTextColorNames.size(), dxSkinLayoutPaddingNames.size(), dxSkinLayoutSpacingNames.size()})
        total += Integer(size);
    EXPECT_EQ(total, 148);
    // The two layout tables run in parallel: the entry at each index differs only in having
    // Spacing where the other has Padding. The 7 is the length of the word replaced, so every
    // padding name must contain it, and an insertion in one table needs its partner at the same
    // index in the other.
    for (std::size_t i = 0; i < dxSkinLayoutPaddingNames.size(); ++i) {
        String spacing = dxSkinLayoutPaddingNames[i];
        spacing.replace(spacing.find(u"Padding"), 7, u"Spacing");
        EXPECT_EQ(spacing, dxSkinLayoutSpacingNames[i]);
    }
}

}  // namespace
