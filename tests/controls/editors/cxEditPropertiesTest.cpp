// Editor properties: defaults, assigned bounds and read-only flag, batched change
// notification, alignment as stored and as shown, the data source's defaults and their end,
// copying, the repository and the registry of editor kinds.

#include "controls/editors/cxEdit.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Filer.h"
#include "tests/controls/editors/FormStreamBytes.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// A data source whose defaults differ from the plain provider's.
class TRightAlignedProvider : public TcxCustomEditDefaultValuesProvider {
    QV_CLASS(TRightAlignedProvider, TcxCustomEditDefaultValuesProvider)
    TRightAlignedProvider() : TcxCustomEditDefaultValuesProvider(nullptr) {}
    // The answers come from public fields on each call, so a test can change the source's defaults
    // after attaching it and see whether the properties ask again.
    TAlignment DefaultAlignment() override { return alignment; }
    // Differs from the 0 that properties without a source report, so a 99 can only have come from
    // here.
    Double DefaultMaxValue() override { return 99; }
    bool DefaultReadOnly() override { return readOnly; }
    bool DefaultCanModify() override { return canModify; }
    TAlignment alignment = taRightJustify;
    bool readOnly = false;
    bool canModify = true;
};

// Counts what a repository item reports. It holds the item by plain pointer and does not own it,
// so it has to forget the item once its removal is announced.
class TListener : public TcxIUnknownObject, public IcxEditRepositoryItemListener {
    QV_CLASS(TListener, TcxIUnknownObject)
    void RepositoryItemRemoved(TcxEditRepositoryItem* Sender) override {
        ++removed;
        // Clearing the pointer here lets the test see that the listener was told and no longer
        // refers to the freed item.
        item = nullptr;
        (void)Sender;
    }
    void RepositoryItemPropertiesChanged(TcxEditRepositoryItem*) override { ++changed; }
    TcxEditRepositoryItem* item = nullptr;
    Integer removed = 0, changed = 0;
};

// The class name starts with the repository's own class name, TcxEditRepository; GetBaseName
// replaces that stem, which leaves MaskItem as the ending.
class TcxEditRepositoryMaskItem : public TcxEditRepositoryItem {
    QV_CLASS(TcxEditRepositoryMaskItem, TcxEditRepositoryItem)
    explicit TcxEditRepositoryMaskItem(TComponent* AOwner) : TcxEditRepositoryItem(AOwner) {}
};

// Its name lacks the TcxEditRepository stem, which makes it the fallback case of GetBaseName.
class TAmountItem : public TcxEditRepositoryItem {
    QV_CLASS(TAmountItem, TcxEditRepositoryItem)
    explicit TAmountItem(TComponent* AOwner) : TcxEditRepositoryItem(AOwner) {}
};

// Gives each test fresh properties without an owner and counts their change notifications in
// changes. A test that has already caused some resets the counter before it measures.
class cxEditPropertiesTest : public ::testing::Test {
protected:
    void SetUp() override {
        properties = std::make_unique<TcxCustomEditProperties>(nullptr);
        properties->SetOnPropertiesChanged([this](TObject*) { ++changes; });
    }
    std::unique_ptr<TcxCustomEditProperties> properties;
    Integer changes = 0;
};

TEST_F(cxEditPropertiesTest, FreshPropertiesHoldTheDefaults) {
    EXPECT_EQ(properties->ClickKey(), 16397);
    EXPECT_EQ(properties->ClearKey(), 0);
    EXPECT_EQ(properties->ValidationOptions(), TcxEditValidationOptions{evoRaiseException});
    EXPECT_TRUE(properties->AutoSelect());
    EXPECT_TRUE(properties->UseMouseWheel());
    EXPECT_TRUE(properties->UseLeftAlignmentOnEditing());
    EXPECT_EQ(properties->ButtonsViewStyle(), bvsNormal);
    EXPECT_FALSE(properties->ReadOnly());
    EXPECT_EQ(properties->MaxValue(), 0);
    EXPECT_EQ(properties->MinValue(), 0);
    // The value False and the state "assigned" are separate: a fresh object reads as not read-only
    // without anyone having set it.
    EXPECT_FALSE(properties->AssignedValues()->ReadOnly());
    EXPECT_EQ(properties->Alignment()->Horz(), taLeftJustify);
    EXPECT_EQ(properties->Alignment()->Vert(), taTopJustify);
    EXPECT_EQ(properties->Buttons()->Count(), 0);
    EXPECT_TRUE(properties->GetSupportedOperations().Empty());
    // The supported operations depend on the current buttons: the set is empty before this line
    // and holds hot tracking after it.
    properties->Buttons()->Add();
    EXPECT_EQ(properties->GetSupportedOperations(), TcxEditSupportedOperations{esoHotTrack});
    EXPECT_EQ(properties->GetEditValueSource(false), evsValue);
    EXPECT_TRUE(properties->IsModifiable());
    EXPECT_EQ(properties->GetStyleClass(), &CreateEditStyle);
}

// Follows one value through its states: assigned, then handed back to the source, then overruled
// by the source's ban on changes. The assigned flag decides which side answers, not whether the
// value differs from its default.
TEST_F(cxEditPropertiesTest, ReadOnlyAndBoundsCountOnlyOnceAssigned) {
    // The value is False already, yet this counts as a change because it turns the assigned flag
    // on. The second identical call alters neither and stays silent.
    properties->SetReadOnly(false);
    EXPECT_TRUE(properties->AssignedValues()->ReadOnly()) << "False marks it assigned too";
    EXPECT_EQ(changes, 1);
    properties->SetReadOnly(false);
    EXPECT_EQ(changes, 1) << "the same assigned value";
    EXPECT_TRUE(properties->IsReadOnlyStored());

    TRightAlignedProvider provider;
    provider.readOnly = true;
    properties->SetIDefaultValuesProvider(&provider);
    EXPECT_FALSE(properties->ReadOnly()) << "the assigned value wins over the source's";
    EXPECT_TRUE(properties->IsModifiable());
    // Clearing the flag drops the assignment, so the source's True shows through and the
    // properties stop being modifiable.
    properties->AssignedValues()->SetReadOnly(false);
    EXPECT_TRUE(properties->ReadOnly()) << "unassigned: the source's default";
    EXPECT_FALSE(properties->IsModifiable());
    EXPECT_EQ(properties->MaxValue(), 99);
    changes = 0;
    // The maximum comes first, the minimum second. Both bounds are set, but the listener hears of
    // it once.
    properties->AssignValueBounds(10, 2);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(properties->MaxValue(), 10);
    EXPECT_EQ(properties->MinValue(), 2);
    // Read-only is switched off first, so that only the source's canModify can be what makes
    // IsModifiable false.
    provider.readOnly = false;
    provider.canModify = false;
    EXPECT_FALSE(properties->IsModifiable()) << "the source may forbid changes";
    // The source is a local and dies before the fixture's properties, so it is detached first.
    properties->SetIDefaultValuesProvider(nullptr);
}

// Each case counts the notifications of a fresh object, so no lock or update depth carries over
// from one to the next. The part after the loop does the same for properties whose owner is being
// destroyed.
TEST_F(cxEditPropertiesTest, NotificationIsBatchedLockedAndSilencedWhileTheOwnerDies) {
    struct TCase {
        const char* name;
        std::function<void(TcxCustomEditProperties&)> run;
        Integer expected;
    };
    // Each value differs from the default, since a setter given the current value would not
    // notify; that is what makes the count of 10 in the one-at-a-time case hold. A setter added
    // here changes that number too.
    auto tenSetters = [](TcxCustomEditProperties& p) {
        p.SetAutoSelect(false);
        p.SetBeepOnError(true);
        p.SetButtonsViewStyle(bvsButtonsOnly);
        p.SetClearKey(46);
        p.SetClickKey(13);
        p.SetImmediatePost(true);
        p.SetTransparent(true);
        p.SetUseMouseWheel(false);
        p.SetValidateOnEnter(true);
        p.SetReadOnly(true);
    };
    // EndUpdate notifies once if something changed inside the batch and its argument allows it.
    // LockUpdate drops the changes instead of saving them up: nothing fires when the lock is
    // lifted.
    const TCase cases[] = {
        {"ten setters, one update", [&](TcxCustomEditProperties& p) { p.BeginUpdate(); tenSetters(p); p.EndUpdate(); }, 1},
        {"ten setters, ended without notification",
         [&](TcxCustomEditProperties& p) { p.BeginUpdate(); tenSetters(p); p.EndUpdate(false); }, 0},
        {"nested updates", [&](TcxCustomEditProperties& p) {
             // The inner EndUpdate must stay silent; only the outermost one closes the batch,
             // hence 1 and not 2.
             p.BeginUpdate(); p.BeginUpdate(); tenSetters(p); p.EndUpdate(); p.EndUpdate(); }, 1},
        {"an update without a change", [](TcxCustomEditProperties& p) { p.BeginUpdate(); p.EndUpdate(); }, 0},
        {"locked", [&](TcxCustomEditProperties& p) { p.LockUpdate(true); tenSetters(p); p.LockUpdate(false); }, 0},
        {"one at a time", tenSetters, 10},
        {"an extra EndUpdate", [](TcxCustomEditProperties& p) { p.EndUpdate(); p.SetAutoSelect(false); }, 1},
    };
    for (const TCase& c : cases) {
        TcxCustomEditProperties fresh(nullptr);
        Integer fired = 0;
        // Replaces nothing, as the object is new; the handler refers to the local counter, which
        // outlives the call to run.
        fresh.SetOnPropertiesChanged([&](TObject*) { ++fired; });
        c.run(fresh);
        EXPECT_EQ(fired, c.expected) << c.name;
    }

    auto owner = std::make_unique<TComponent>(nullptr);
    TcxCustomEditProperties owned(owner.get());
    Integer fired = 0;
    owned.SetOnPropertiesChanged([&](TObject*) { ++fired; });
    // The flag is set by hand to imitate an owner in the middle of its destruction while the
    // object itself stays usable.
    owner->SetComponentStateFlag(csDestroying, true);
    owned.SetAutoSelect(false);
    EXPECT_EQ(fired, 0) << "the owner is being destroyed";
    // The change is still recorded; only the call to the listener is withheld.
    EXPECT_TRUE(owned.ChangedOccurred());
    // Takes the imitated state back before the owner is really destroyed.
    owner->SetComponentStateFlag(csDestroying, false);
}

// The same getter has two answers for an unassigned value: the stored one while the owner is being
// written, the source's current default otherwise. Without the distinction a passing default of
// the data source could end up in a form.
TEST_F(cxEditPropertiesTest, AlignmentShowsTheStoredValueToAStreamAndTheDefaultAtRunTime) {
    auto owner = std::make_unique<TComponent>(nullptr);
    TcxCustomEditProperties owned(owner.get());
    TRightAlignedProvider provider;
    owned.SetIDefaultValuesProvider(&provider);
    EXPECT_EQ(owned.Alignment()->Horz(), taRightJustify) << "unassigned: the source's default";
    EXPECT_FALSE(owned.Alignment()->IsHorzAssigned());
    EXPECT_FALSE(owned.IsAlignmentStored());

    // Assigning Vert is enough for the alignment as a whole to be stored, but Horz stays
    // unassigned and is left out.
    owned.Alignment()->SetVert(taVCenter);
    EXPECT_TRUE(owned.IsAlignmentStored());
    EXPECT_FALSE(owned.Alignment()->IsHorzStored());
    // Moves the source's default away from the right-justified value seen earlier, so that the
    // stored value and the current default can be told apart below.
    provider.alignment = taCenter;
    owner->SetComponentStateFlag(csWriting, true);
    EXPECT_EQ(owned.Alignment()->Horz(), taRightJustify) << "a stream sees the stored values";
    EXPECT_EQ(owned.Alignment()->Vert(), taVCenter);
    owner->SetComponentStateFlag(csWriting, false);
    EXPECT_EQ(owned.Alignment()->Horz(), taCenter) << "at run time the source's default";
    EXPECT_EQ(owned.Alignment()->Vert(), taVCenter);

    Integer fired = 0;
    owned.SetOnPropertiesChanged([&](TObject*) { ++fired; });
    // The source already made Horz read as centred, so the visible value does not move; the
    // notification comes from Horz becoming assigned.
    owned.Alignment()->SetHorz(taCenter);
    EXPECT_EQ(fired, 1);
    provider.alignment = taRightJustify;
    EXPECT_EQ(owned.Alignment()->Horz(), taCenter) << "an assigned Horz wins";
    // Drops the assignment, so Horz goes back to following the source, which now says
    // right-justified again.
    owned.RestoreDefaults();
    EXPECT_EQ(owned.Alignment()->Horz(), taRightJustify);
    owned.SetIDefaultValuesProvider(nullptr);
}

// Properties keep a source they do not own, so the source's destruction has to clear the reference
// in each object that uses it. Two users of the freed source and one of another show that the
// clearing reaches all of the former and spares the latter.
TEST_F(cxEditPropertiesTest, AFreedProviderLeavesEveryPropertiesObjectThatUsedIt) {
    auto provider = std::make_unique<TRightAlignedProvider>();
    TcxCustomEditProperties first(nullptr), second(nullptr), other(nullptr);
    TRightAlignedProvider kept;
    first.SetIDefaultValuesProvider(provider.get());
    second.SetIDefaultValuesProvider(provider.get());
    other.SetIDefaultValuesProvider(&kept);
    provider.reset();
    EXPECT_EQ(first.IDefaultValuesProvider(), nullptr);
    EXPECT_EQ(second.IDefaultValuesProvider(), nullptr);
    EXPECT_EQ(other.IDefaultValuesProvider(), &kept);
    // With the source gone and no bound assigned, the value falls back from the source's 99 to 0.
    EXPECT_EQ(first.MaxValue(), 0) << "no dangling source behind it";
    other.SetIDefaultValuesProvider(nullptr);
}

// Copying carries values, assigned flags, buttons, alignment and event handlers, all in a single
// notification. The exception is OnPropertiesChanged, which belongs to whoever watches the target.
TEST_F(cxEditPropertiesTest, AssignCopiesTheSettingsInOneChangeAndRefusesForeignSources) {
    TcxCustomEditProperties source(nullptr);
    source.SetAutoSelect(false);
    source.SetClickKey(13);
    source.SetMaxValue(5);
    source.SetReadOnly(true);
    source.Buttons()->Add()->SetCaption(u"&Go");
    source.Alignment()->SetHorz(taCenter);
    Integer sourceClicks = 0;
    source.SetOnButtonClick([&](TObject*, Integer) { ++sourceClicks; });
    // The source gets a listener of its own, so the copy has something it could wrongly take over.
    // The count of 1 below shows that the target's listener was the one called.
    source.SetOnPropertiesChanged([](TObject*) {});
    properties->Assign(&source);
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(properties->AutoSelect());
    EXPECT_EQ(properties->ClickKey(), 13);
    EXPECT_EQ(properties->MaxValue(), 5);
    EXPECT_TRUE(properties->AssignedValues()->MaxValue());
    // MinValue was never set on the source, so its flag has to stay off in the copy; otherwise a
    // later data source could not supply the bound.
    EXPECT_FALSE(properties->AssignedValues()->MinValue());
    EXPECT_TRUE(properties->ReadOnly());
    ASSERT_EQ(properties->Buttons()->Count(), 1);
    // The ampersand marks the accelerator key and is not part of the visible caption, so &Go shows
    // as Go.
    EXPECT_EQ(properties->Buttons()->Items(0)->VisibleCaption(), u"Go");
    EXPECT_EQ(properties->Alignment()->Horz(), taCenter);
    ASSERT_TRUE(bool(properties->OnButtonClick()));
    // Calling the handler through the target raises the counter captured by the source's handler,
    // which proves that the handler itself was copied.
    properties->OnButtonClick()(nullptr, 0);
    EXPECT_EQ(sourceClicks, 1);
    EXPECT_TRUE(bool(properties->OnPropertiesChanged())) << "its own listener stays";

    // Clone returns a new object of the same class, which the caller has to free.
    std::unique_ptr<TcxCustomEditProperties> clone(source.Clone(nullptr));
    EXPECT_EQ(clone->ClickKey(), 13);
    EXPECT_EQ(clone->ClassType(), source.ClassType());

    // An alignment and a properties object are both persistent but unrelated, so Assign refuses in
    // either direction with a conversion error.
    TcxEditAlignment alignment(nullptr);
    EXPECT_THROW(properties->Assign(&alignment), EConvertError);
    EXPECT_THROW(properties->Alignment()->Assign(properties.get()), EConvertError);
}

// Properties that show their value through a display format, as the text editors do.
class TFormattedProperties : public TcxCustomEditProperties {
    QV_CLASS(TFormattedProperties, TcxCustomEditProperties)
    explicit TFormattedProperties(TPersistent* AOwner) : TcxCustomEditProperties(AOwner) {}
    using TcxCustomEditProperties::GetDefaultValidationErrorText;
    using TcxCustomEditProperties::IsProviderDisplayFormatInForce;
    TcxEditDisplayFormatOptions QueryDisplayFormatOptions() override { return options; }
    // Keeps the focused and unfocused answers in separate fields, so that a case can break one
    // condition and leave the other intact.
    TcxDataEditValueSource GetEditValueSource(bool AEditFocused) override {
        return AEditFocused ? focusedSource : unfocusedSource;
    }
    bool IsValueFormattedByProperties() override { return byProperties; }
    // The starting values of these fields together meet the conditions for the source's format to
    // apply: formatting is supported, the focused editor works on the value, the unfocused one
    // shows text.
    TcxEditDisplayFormatOptions options{dfoSupports};
    TcxDataEditValueSource focusedSource = evsValue, unfocusedSource = evsText;
    bool byProperties = false;
};

class TFormatProvider : public TcxCustomEditDefaultValuesProvider {
    QV_CLASS(TFormatProvider, TcxCustomEditDefaultValuesProvider)
    TFormatProvider() : TcxCustomEditDefaultValuesProvider(nullptr) {}
    bool IsDisplayFormatDefined(bool AIsCurrencyValueAccepted) override {
        // Remembers the argument so that the test can check what the properties asked for, not
        // only what they made of the answer.
        lastCurrencyAccepted = AIsCurrencyValueAccepted;
        return defined;
    }
    bool defined = true;
    bool lastCurrencyAccepted = false;
};

TEST(cxEditPropertiesFormatTest, TheSourcesDisplayFormatAppliesOnlyWhereTheValueIsShownThroughIt) {
    struct TCase {
        const char* what;
        std::function<void(TFormattedProperties&, TFormatProvider&)> setup;
        bool formatted;
    };
    // The first row changes nothing and gives true. Each further row breaks a single condition, so
    // a failure points to the condition that was missed.
    const TCase cases[] = {
        {"text shown through the source's format", [](auto&, auto&) {}, true},
        {"the properties format it themselves", [](auto& p, auto&) { p.byProperties = true; }, false},
        {"no display format", [](auto& p, auto&) { p.options = {}; }, false},
        {"focused value is not the stored value", [](auto& p, auto&) { p.focusedSource = evsText; }, false},
        {"unfocused value is not text", [](auto& p, auto&) { p.unfocusedSource = evsValue; }, false},
        {"the source defines no format", [](auto&, auto& s) { s.defined = false; }, false},
    };
    for (const TCase& c : cases) {
        TFormattedProperties properties(nullptr);
        TFormatProvider provider;
        properties.SetIDefaultValuesProvider(&provider);
        c.setup(properties, provider);
        EXPECT_EQ(properties.IsValueFormattedByProvider(), c.formatted) << c.what;
        // Detaching the source turns the answer to false whatever the row set up, and is done
        // before the provider goes out of scope.
        properties.SetIDefaultValuesProvider(nullptr);
        EXPECT_FALSE(properties.IsValueFormattedByProvider()) << c.what << ", without a source";
    }
    TFormattedProperties properties(nullptr);
    TFormatProvider provider;
    properties.SetIDefaultValuesProvider(&provider);
    EXPECT_TRUE(properties.IsProviderDisplayFormatInForce(false));
    EXPECT_TRUE(provider.lastCurrencyAccepted);
    // With dfoNoCurrencyValue in the options the source is still asked, but with False for
    // accepting currency values.
    properties.options = {dfoSupports, dfoNoCurrencyValue};
    EXPECT_TRUE(properties.IsProviderDisplayFormatInForce(false));
    EXPECT_FALSE(provider.lastCurrencyAccepted);
    EXPECT_FALSE(properties.IsProviderDisplayFormatInForce(true)) << "never while focused";
    EXPECT_EQ(properties.GetDefaultValidationErrorText(0), u"Invalid input value. Use escape key to abandon changes");
    EXPECT_TRUE(properties.CompareDisplayValues(Variant(Integer(5)), Variant(Integer(5))));
    EXPECT_FALSE(properties.CompareDisplayValues(Variant(Integer(5)), Variant(Integer(6))));
    properties.SetIDefaultValuesProvider(nullptr);
}

TEST(cxEditRepositoryTest, ItemsAreFoundByNameWithoutCaseAndNamedAfterTheirRepository) {
    TcxEditRepository repository(nullptr);
    repository.SetName(u"Repo");
    TcxEditRepositoryItem* plain = repository.CreateItem(TcxEditRepositoryItem::StaticClass());
    plain->SetName(u"AmountItem");
    TcxEditRepositoryItem* mask = repository.CreateItem(TcxEditRepositoryMaskItem::StaticClass());
    EXPECT_EQ(repository.Count(), 2);
    EXPECT_EQ(repository.ItemByName(u"amountitem"), plain);
    EXPECT_EQ(repository.ItemByName(u"AMOUNTITEM"), plain);
    EXPECT_EQ(repository.ItemByName(u"missing"), nullptr);
    // The stem TcxEditRepository of the class name is replaced by the repository's name:
    // TcxEditRepositoryMaskItem becomes Repo + MaskItem. The plain item below keeps only Item.
    EXPECT_EQ(mask->GetBaseName(), u"RepoMaskItem");
    EXPECT_EQ(plain->GetBaseName(), u"RepoItem");
    TcxEditRepositoryItem* amount = repository.CreateItem(TAmountItem::StaticClass());
    EXPECT_EQ(amount->GetBaseName(), u"Repo") << "a class name without the stem";
    // Deleting the item also takes it out of the repository, leaving the two items that the counts
    // below start from.
    delete amount;
    EXPECT_TRUE(plain->HasParent());
    EXPECT_EQ(plain->GetParentComponent(), &repository);

    TcxEditRepository other(nullptr);
    // Moving an item unlists it from the old repository and lists it in the new one. The repeated
    // call must not add a second entry.
    plain->SetRepository(&other);
    EXPECT_EQ(repository.Count(), 1);
    EXPECT_EQ(other.Count(), 1);
    plain->SetRepository(&other);
    EXPECT_EQ(other.Count(), 1) << "listed once";
}

TEST(cxEditRepositoryTest, AFreedItemTellsItsListenersAndChangesReachThem) {
    TcxEditRepository repository(nullptr);
    TcxEditRepositoryItem* item = repository.CreateItem(TcxEditRepositoryItem::StaticClass());
    TListener first, second;
    first.item = second.item = item;
    item->AddListener(&first);
    item->AddListener(&second);
    // A repeated registration is ignored, so the first listener is counted once and told once.
    item->AddListener(&first);
    EXPECT_EQ(item->ListenerCount(), 2);
    // The listeners are registered with the item, not its properties; the item passes on the
    // changes of the properties it owns.
    item->Properties()->SetAutoSelect(false);
    EXPECT_EQ(first.changed, 1);
    EXPECT_EQ(second.changed, 1);
    // The item is freed directly, not through its repository, and still has to tell its listeners
    // and leave the repository's list.
    delete item;
    EXPECT_EQ(first.removed, 1);
    EXPECT_EQ(second.removed, 1);
    EXPECT_EQ(first.item, nullptr);
    EXPECT_EQ(repository.Count(), 0);
}

// Checks the round trip from both ends: the raw bytes show which property names were written, the
// second item shows what they restore. Looking only at the copy would miss needless entries, since
// a written default reads back the same.
TEST(cxEditRepositoryTest, AnItemsPropertiesGoToAFormAndComeBackWithOnlyWhatWasSet) {
    TMemoryStream stream;
    {
        // The source lives in a block of its own, so the copy is read after it is gone and can
        // depend on the stream alone.
        TcxEditRepositoryItem source(nullptr);
        TcxCustomEditProperties* properties = source.Properties();
        properties->SetClickKey(13);
        // False is also the default, but it has been assigned; it must be written, or the copy
        // would follow its data source instead.
        properties->SetReadOnly(false);
        properties->Alignment()->SetVert(taVCenter);
        properties->SetValidationOptions({evoShowErrorIcon});
        TcxEditButton* button = properties->Buttons()->Add();
        button->SetCaption(u"&Browse");
        button->SetKind(bkEllipsis);
        button->SetTag(3);
        WriteComponentToStream(stream, &source);
    }
    const std::string bytes = FormStreamBytes(stream);
    for (const char* stored : {"Properties.ClickKey", "Properties.ReadOnly", "Properties.Alignment.Vert",
                               "Properties.ValidationOptions", "Properties.Buttons", "Caption", "Kind", "Tag"})
        EXPECT_NE(bytes.find(FormStreamName(stored)), std::string::npos) << stored;
    // Properties left at their defaults must not appear. Width and Stretchable belong to the
    // button, so the rule is checked inside the collection too.
    for (const char* unstored : {"Properties.AutoSelect", "Properties.Alignment.Horz", "Properties.UseMouseWheel",
                                 "Properties.UseLeftAlignmentOnEditing", "Width", "Stretchable"})
        EXPECT_EQ(bytes.find(FormStreamName(unstored)), std::string::npos) << unstored;

    // Writing left the position at the end; reading has to start from the beginning.
    stream.SetPosition(0);
    TcxEditRepositoryItem copy(nullptr);
    ReadComponentFromStream(stream, &copy);
    TcxCustomEditProperties* properties = copy.Properties();
    EXPECT_EQ(properties->ClickKey(), 13);
    EXPECT_TRUE(properties->AssignedValues()->ReadOnly());
    EXPECT_FALSE(properties->ReadOnly());
    EXPECT_EQ(properties->Alignment()->Vert(), taVCenter);
    // The unassigned state survives as well: Horz was not written, so a data source could still
    // decide it.
    EXPECT_FALSE(properties->Alignment()->IsHorzAssigned());
    EXPECT_EQ(properties->ValidationOptions(), TcxEditValidationOptions{evoShowErrorIcon});
    ASSERT_EQ(properties->Buttons()->Count(), 1);
    EXPECT_EQ(properties->Buttons()->Items(0)->VisibleCaption(), u"Browse");
    EXPECT_EQ(properties->Buttons()->Items(0)->Kind(), bkEllipsis);
    EXPECT_EQ(properties->Buttons()->Items(0)->Tag(), 3);
}

TEST(cxEditRegistryTest, EditorKindsAreKeptSortedByDescription) {
    TcxRegisteredClasses* registry = GetEditPropertiesRegistry();
    ASSERT_NE(registry, nullptr);
    EXPECT_EQ(GetEditPropertiesRegistry(), registry);
    // Other editor kinds may be registered already, so the counts are compared with this starting
    // value.
    const Integer before = registry->Count();
    // Registered in reverse order, Zeta before Alpha, so that merely appending would fail the
    // check below. The part after the bar is the hint.
    registry->Register(TcxEditRepositoryMaskItem::StaticClass(), u"Zeta|last");
    registry->Register(TcxCustomEditProperties::StaticClass(), u"Alpha|first");
    EXPECT_EQ(registry->Count(), before + 2);
    // Compares each neighbouring pair, so the order has to hold for kinds registered elsewhere
    // too. Equal descriptions pass.
    for (Integer i = 1; i < registry->Count(); ++i)
        EXPECT_LE(registry->CompareDescriptions(registry->Descriptions(i - 1), registry->Descriptions(i)), 0);
    EXPECT_EQ(registry->GetHintByClass(TcxCustomEditProperties::StaticClass()), u"first");
    // The registry is shared by the whole program, so the test removes its two kinds before other
    // tests see them.
    registry->Unregister(TcxEditRepositoryMaskItem::StaticClass());
    registry->Unregister(TcxCustomEditProperties::StaticClass());
    EXPECT_EQ(registry->Count(), before);
}

TEST(cxEditPropertiesListTest, EveryLivePropertiesObjectIsListedUntilFreed) {
    // Properties created elsewhere may still be alive, so only the difference from this size is
    // checked.
    const std::size_t before = EditPropertiesList().size();
    {
        TcxCustomEditProperties a(nullptr), b(nullptr);
        EXPECT_EQ(EditPropertiesList().size(), before + 2);
        // New objects are appended, so b, created last, stands at the end.
        EXPECT_EQ(EditPropertiesList().back(), &b);
    }
    // Leaving the block destroys both objects, and each has to take itself off the list, or it
    // would keep pointers to freed objects.
    EXPECT_EQ(EditPropertiesList().size(), before);
}

}  // namespace
