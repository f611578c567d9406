// The in-place edit list (attaching, freeing, re-use, removal) and the filter edit helpers:
// supported operators, properties prepared for filtering, the helper registry and the
// filter-control texts.

#include "controls/core/dxCore.h"
#include "controls/editors/cxFilterControlUtils.h"
#include "controls/editors/cxLabel.h"
#include "controls/editors/cxMaskEdit.h"
#include "controls/editors/cxTextEditProperties.h"
#include "tests/controls/editors/TestEditor.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class TOtherTestEditProperties : public TTestEditProperties {
    QV_CLASS(TOtherTestEditProperties, TTestEditProperties)
    using TTestEditProperties::TTestEditProperties;
};

// Stands one level below TOtherTestEditProperties and is never registered itself, so the registry
// can find a helper for it only by walking up to its parent.
class TTestEditPropertiesDescendant : public TOtherTestEditProperties {
    QV_CLASS(TTestEditPropertiesDescendant, TOtherTestEditProperties)
    using TOtherTestEditProperties::TOtherTestEditProperties;
};

// Supplies just the editor class and inherits the rest. The base helper, which names no class of
// its own here, returns no editor at all, as the last check of the filter properties test shows.
class TTestFilterEditHelper : public TcxCustomFilterEditHelper {
    QV_CLASS(TTestFilterEditHelper, TcxCustomFilterEditHelper)
    TTestFilterEditHelper() = default;
    TClass GetFilterEditClass() override { return TTestEdit::StaticClass(); }
};

// Takes one editor through its states: attached to a properties object, freed, then attached to
// another. The pointer comparisons tell re-use from creation.
TEST(cxInplaceEditListTest, OneEditorPerPropertiesObjectAndFreeOnesAreReused) {
    TcxInplaceEditList list(nullptr);
    TTestEditProperties first(nullptr), second(nullptr), third(nullptr);
    // ImmediatePost serves as a marker. It must show up in the editor made for first and be gone
    // once that editor serves third, which leaves it at its default.
    first.SetImmediatePost(true);
    TcxCustomEdit* a = list.GetEdit(&first);
    EXPECT_EQ(list.GetEdit(&first), a);
    EXPECT_EQ(a->ClassType(), TTestEdit::StaticClass());
    EXPECT_TRUE(a->IsInplace());
    EXPECT_FALSE(a->Visible());
    EXPECT_TRUE(a->Properties()->ImmediatePost());
    // The editor a is still attached to first, so second cannot have it and the list makes
    // another.
    TcxCustomEdit* b = list.GetEdit(&second);
    EXPECT_NE(b, a);
    EXPECT_EQ(list.Count(), 2);
    // Disconnecting only frees the editor; it stays in the list, so the count remains 2.
    // RemoveItem below is the call that drops the entry and lowers the count.
    list.DisconnectProperties(&first);
    EXPECT_EQ(list.Count(), 2);
    // The freed editor serves other properties of the same class and takes their settings.
    EXPECT_EQ(list.GetEdit(&third), a);
    EXPECT_FALSE(a->Properties()->ImmediatePost());
    EXPECT_EQ(list.FindEdit(&second), b);
    list.RemoveItem(&second);
    EXPECT_EQ(list.Count(), 1);
    // The only editor left is attached to third, so there is no free one for this search to fall
    // back on.
    EXPECT_EQ(list.FindEdit(&second), nullptr);
}

// Asking again for an attached editor must neither raise events nor leave the events locked. A
// lock left behind would silence the user's later edits, so its state is checked as well as the
// log.
TEST(cxInplaceEditListTest, AssigningTheSettingsFiresNoChangeEvents) {
    TcxInplaceEditList list(nullptr);
    TTestEditProperties properties(nullptr);
    TEditEventLog log;
    log.Watch(&properties);
    TcxCustomEdit* edit = list.GetEdit(&properties);
    edit->SetEditValue(Variant(u"a"));
    // Take also empties the log: the next call expects nothing, although these two events were
    // recorded before it.
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"value", "change"}));
    list.GetEdit(&properties);
    EXPECT_EQ(log.Take(), std::vector<std::string>{});
    EXPECT_FALSE(edit->AreChangeEventsLocked());
}

TEST(cxInplaceEditListTest, FreedPropertiesDisconnectThemselvesFromEveryList) {
    TcxInplaceEditList list1(nullptr), list2(nullptr);
    TcxCustomEdit* edit = nullptr;
    {
        // The inner scope destroys the properties while an editor in each of the two lists is
        // attached to them. Nothing disconnects them by hand, so their destruction has to do it.
        TTestEditProperties properties(nullptr);
        edit = list1.GetEdit(&properties);
        list2.GetEdit(&properties);
    }
    TTestEditProperties later(nullptr);
    // The object later was never given to GetEdit, yet the search by it returns the old editor.
    // FindEdit falls back to a free editor of the same class, so this proves that the editor was
    // released and not removed.
    EXPECT_EQ(list1.FindEdit(&later), edit);
    EXPECT_EQ(list1.Count(), 1);
    EXPECT_EQ(list2.Count(), 1);
}

TEST(cxInplaceEditListTest, EditorsByPropertiesClassAreFreeAndRemovedTogether) {
    TcxInplaceEditList list(nullptr);
    // An editor requested by class is attached to no properties object. It stays free, so the next
    // request by class returns the same one.
    TcxCustomEdit* free = list.GetEdit(TTestEditProperties::StaticClass());
    EXPECT_EQ(list.GetEdit(TTestEditProperties::StaticClass()), free);
    EXPECT_EQ(list.FindEdit(TTestEditProperties::StaticClass()), free);
    TTestEditProperties properties(nullptr);
    EXPECT_EQ(list.GetEdit(&properties), free) << "a free editor is attached before a new one is made";
    // The first editor now belongs to properties, so a request by class has to make a second.
    TcxCustomEdit* second = list.GetEdit(TTestEditProperties::StaticClass());
    EXPECT_NE(second, free);
    // Disconnecting makes both editors free again, and the single removal by class then takes out
    // the two of them.
    list.DisconnectProperties(&properties);
    list.RemoveItem(TTestEditProperties::StaticClass());
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.FindEdit(TTestEditProperties::StaticClass()), nullptr);
}

TEST(cxInplaceEditListTest, TheListOfListsLivesWithItsLists) {
    // The global list holds an entry for each living TcxInplaceEditList, so this check also needs
    // every earlier list in the process to be destroyed.
    EXPECT_TRUE(InplaceEditLists().empty());
    {
        TcxInplaceEditList list(nullptr);
        ASSERT_EQ(InplaceEditLists().size(), 1u);
        EXPECT_EQ(InplaceEditLists()[0], &list);
    }
    EXPECT_TRUE(InplaceEditLists().empty());
}

TEST(cxFilterEditHelperTest, SupportedOperatorsByValueTypeAndSet) {
    TcxCustomFilterEditHelper helper;
    const TcxFilterControlOperators numeric =
        helper.GetSupportedFilterOperators(nullptr, cxValueTypeClass<TcxIntegerValueType>(), false);
    // The loop relies on the operators being consecutive enum values. For integers it expects the
    // run from fcoEqual to fcoNonBlanks without the two pattern operators fcoLike and fcoNotLike,
    // and nothing outside that run, such as fcoToday.
    for (Integer op = fcoNone; op <= fcoInFuture; ++op) {
        const auto o = TcxFilterControlOperator(op);
        const bool expected = o >= fcoEqual && o <= fcoNonBlanks && o != fcoLike && o != fcoNotLike;
        EXPECT_EQ(numeric.Contains(o), expected) << op;
    }
    const TcxFilterControlOperators text =
        helper.GetSupportedFilterOperators(nullptr, cxValueTypeClass<TcxStringValueType>(), true);
    for (TcxFilterControlOperator o : {fcoLike, fcoNotLike, fcoBetween, fcoNotBetween, fcoInList, fcoNotInList})
        EXPECT_TRUE(text.Contains(o)) << o;
    EXPECT_FALSE(text.Contains(fcoToday));
    // Without a value type the pattern operators are not offered either.
    EXPECT_FALSE(helper.GetSupportedFilterOperators(nullptr, nullptr, false).Contains(fcoLike));
}

TEST(cxFilterEditHelperTest, FilterPropertiesDropButtonsEventsAndReadOnly) {
    TTestFilterEditHelper helper;
    // Each setting given to the source here differs from what the filter editor must end up with,
    // so a value that was merely copied fails a check below.
    TTestEditProperties source(nullptr);
    source.Buttons()->Add();
    source.SetReadOnly(true);
    source.SetBeepOnError(true);
    source.Alignment()->SetHorz(taRightJustify);
    source.SetOnChange([](TObject*) {});
    source.SetOnValidate([](TObject*, Variant&, String&, bool&) {});
    // Without a list the caller owns the new editor, hence the unique_ptr. The editor taken from a
    // list further down stays in that list and is held by a plain pointer.
    std::unique_ptr<TcxCustomEdit> edit(helper.GetFilterEdit(&source));
    ASSERT_NE(edit, nullptr);
    TcxCustomEditProperties* properties = edit->ActiveProperties();
    EXPECT_EQ(properties->Buttons()->Count(), 0);
    EXPECT_FALSE(properties->ReadOnly());
    // Read-only must be off as an assigned value, not just by default.
    EXPECT_TRUE(properties->AssignedValues()->ReadOnly());
    EXPECT_FALSE(properties->BeepOnError());
    EXPECT_TRUE(properties->ValidateOnEnter());
    EXPECT_EQ(properties->Alignment()->Horz(), taLeftJustify);
    EXPECT_FALSE(properties->OnChange());
    EXPECT_FALSE(properties->OnValidate());
    edit->SetEditValue(Variant(Integer(7)));
    Variant value;
    String text;
    helper.GetFilterValue(edit.get(), &source, value, text);
    // The integer 7 comes back as the text "7", both as the value and as the display text.
    EXPECT_EQ(VarToStr(value), u"7");
    EXPECT_EQ(text, u"7");
    // With a list the filter editor is the list's free editor of its kind.
    TcxInplaceEditList list(nullptr);
    TcxCustomEdit* listed = helper.GetFilterEdit(&source, &list);
    EXPECT_EQ(listed, list.FindEdit(TTestEditProperties::StaticClass()));
    EXPECT_EQ(TcxCustomFilterEditHelper().GetFilterEdit(&source), nullptr);
}

TEST(cxFilterEditsControllerTest, RegistryFindsHelpersThroughInheritanceAndGoesWithItsLastEntry) {
    // The text, masked editor's and label's entries made at start-up are taken out for the test
    // and put back after it.
    GetFilterEditsController()->Unregister(TcxLabelProperties::StaticClass(), TcxFilterTextEditHelper::StaticClass());
    GetFilterEditsController()->Unregister(TcxMaskEditProperties::StaticClass(), TcxFilterMaskEditHelper::StaticClass());
    GetFilterEditsController()->Unregister(TcxTextEditProperties::StaticClass(), TcxFilterTextEditHelper::StaticClass());
    // The guard puts the entries back when the test's scope ends, so tests that run later in the
    // same process find the registry as it was at start-up.
    TScopeGuard restoreTextEntry([] {
        GetFilterEditsController()->Register(TcxTextEditProperties::StaticClass(),
                                             TcxFilterTextEditHelper::StaticClass());
        GetFilterEditsController()->Register(TcxMaskEditProperties::StaticClass(),
                                             TcxFilterMaskEditHelper::StaticClass());
        GetFilterEditsController()->Register(TcxLabelProperties::StaticClass(),
                                             TcxFilterTextEditHelper::StaticClass());
    });
    // Fetched only after the entries above are taken out, because the controller goes away with
    // its last entry and a pointer taken earlier could be stale.
    TcxFilterEditsController* controller = GetFilterEditsController();
    controller->Register(TOtherTestEditProperties::StaticClass(), TTestFilterEditHelper::StaticClass());
    EXPECT_EQ(controller->FindHelper(TOtherTestEditProperties::StaticClass()), TTestFilterEditHelper::StaticClass());
    EXPECT_EQ(controller->FindHelper(TTestEditPropertiesDescendant::StaticClass()),
              TTestFilterEditHelper::StaticClass());
    TcxCustomFilterEditHelper* helper = TcxFilterEditsController::HelperOf(TTestFilterEditHelper::StaticClass());
    EXPECT_EQ(helper->GetFilterEditClass(), TTestEdit::StaticClass());
    // The helper object is made once for its class: a second request returns the same instance.
    EXPECT_EQ(TcxFilterEditsController::HelperOf(TTestFilterEditHelper::StaticClass()), helper);
    // This was the last entry, so the controller ends here and the pointer held in controller must
    // not be used again. The next GetFilterEditsController call makes a new, empty one.
    controller->Unregister(TOtherTestEditProperties::StaticClass(), TTestFilterEditHelper::StaticClass());
    EXPECT_FALSE(FilterEditsControllerExists());
    TcxFilterEditsController* next = GetFilterEditsController();
    EXPECT_TRUE(FilterEditsControllerExists());
    EXPECT_EQ(next->FindHelper(TOtherTestEditProperties::StaticClass()), nullptr);
}

TEST(cxFilterControlStringsTest, TheProductIsRegisteredWithItsTexts) {
    EXPECT_EQ(LoadResString(&cxSFilterControlDialogActionSaveHint), u"Save As|Saves the active filter with a new name");
    EXPECT_EQ(LoadResString(&cxSFilterControlDialogFileFilter), u"Filters (*.flt)|*.flt");
    EXPECT_EQ(LoadResString(&cxSFilterBoolOperatorNotOr), u"NOT OR");
    TdxResourceStringsRepository* repository = GetResourceStringsRepository();
    // The repository returns -1 for a product it does not know. The check after this one finds a
    // text by the name of its resource string, while those above use the string's address.
    EXPECT_NE(repository->GetProductIndexByName(cxFilterControlStringsProductName), -1);
    EXPECT_EQ(repository->GetOriginalValue(u"cxSFilterRootGroupCaption"), u"<root>");
}

}  // namespace
