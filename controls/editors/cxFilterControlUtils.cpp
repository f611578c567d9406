// Filter edit helpers, their registry and the filter-control texts.

#include "controls/editors/cxFilterControlUtils.h"

#include "controls/core/dxCore.h"

#include <map>
#include <memory>

// ---- TcxCustomFilterEditHelper

void TcxCustomFilterEditHelper::ClearPropertiesEvents(TcxCustomEditProperties* AProperties) {
    // Null properties are accepted, so callers need no test of their own. Handlers left in place
    // would run for input typed into a filter editor.
    if (!AProperties) return;
    AProperties->SetOnButtonClick(nullptr);
    AProperties->SetOnChange(nullptr);
    AProperties->SetOnEditValueChanged(nullptr);
    AProperties->SetOnValidate(nullptr);
}

// The edit's own active properties are the target and AEditProperties only the source.
// EditPropertiesHasButtons is virtual and answers false in the base, so a helper must override it
// to keep buttons.
void TcxCustomFilterEditHelper::InitializeFilterEdit(TcxCustomEdit* AEdit, TcxCustomEditProperties* AEditProperties) {
    InitializeProperties(AEdit->ActiveProperties(), AEditProperties, EditPropertiesHasButtons());
}

// V receives the raw edit value and S the text for it, formatted by the source properties and not
// by the filter editor's own copy.
void TcxCustomFilterEditHelper::GetFilterValue(TcxCustomEdit* AEdit, TcxCustomEditProperties* AEditProperties,
                                               Variant& V, String& S) {
    V = AEdit->EditValue();
    S = AEditProperties->GetDisplayText(V, false, true);
    // Formatting may give no text for a real value: 5 with an empty display text still yields "5".
    // A null or empty V leaves S empty.
    if (S.empty() && !VarIsNullOrEmpty(V)) S = VarToStr(V);
}

TcxFilterControlOperators TcxCustomFilterEditHelper::GetSupportedFilterOperators(TcxCustomEditProperties*,
                                                                                 TcxValueTypeClass AValueTypeClass,
                                                                                 bool AExtendedSet) {
    TcxFilterControlOperators operators;
    // The loop relies on the order of the enum: fcoEqual (1) to fcoNonBlanks (10) lie side by
    // side. An operator inserted between them would join the basic set unasked, while those from
    // fcoBetween on have to be named.
    for (Integer op = fcoEqual; op <= fcoNonBlanks; ++op) operators.Include(TcxFilterControlOperator(op));
    if (AExtendedSet)
        for (TcxFilterControlOperator op : {fcoBetween, fcoNotBetween, fcoInList, fcoNotInList}) operators.Include(op);
    // A missing value type counts as not being a string. A string type gets 10 operators, or 14
    // with the extended set; other types lose the two Like operators and get 8 or 12.
    if (!AValueTypeClass || !AValueTypeClass->IsString()) {
        operators.Exclude(fcoLike);
        operators.Exclude(fcoNotLike);
    }
    return operators;
}

void TcxCustomFilterEditHelper::InitializeProperties(TcxCustomEditProperties* AProperties,
                                                     TcxCustomEditProperties* AEditProperties, bool AHasButtons) {
    // Assign has to come first, because the settings below override what it copies from the
    // source. Run later, it could bring back the source's alignment, buttons or read-only state.
    AProperties->Assign(AEditProperties);
    AProperties->Alignment()->SetHorz(taLeftJustify);
    AProperties->Alignment()->SetVert(taTopJustify);
    AProperties->SetBeepOnError(false);
    if (!AHasButtons) AProperties->Buttons()->Clear();
    // The source may be read-only, yet a filter value has to be typed in.
    AProperties->SetReadOnly(false);
    AProperties->SetValidateOnEnter(true);
    // The base KeepsDefaultValuesProvider answers true, so the provider is dropped only for
    // helpers that override it.
    if (!KeepsDefaultValuesProvider(AEditProperties)) AProperties->SetIDefaultValuesProvider(nullptr);
    // This goes through the virtual method, so a helper with further events can clear those too.
    // It follows Assign so that copied handlers are removed.
    ClearPropertiesEvents(AProperties);
}

// Without a value type there is nothing to check against, and every value passes.
bool TcxCustomFilterEditHelper::IsValueValid(TcxValueTypeClass AValueTypeClass, Variant& AValue) {
    return !AValueTypeClass || AValueTypeClass->IsValueValid(AValue);
}

// With no filter edit class, as in the base, the answer is null and callers have to expect it. An
// edit made without a list has no owner, so the caller must see to its release.
TcxCustomEdit* TcxCustomFilterEditHelper::GetFilterEdit(TcxCustomEditProperties* AEditProperties,
                                                        TcxInplaceEditList* AInplaceEditList) {
    TClass editClass = GetFilterEditClass();
    if (!editClass) return nullptr;
    TcxCustomEdit* edit = nullptr;
    if (AInplaceEditList) {
        // The list is searched by properties class, which only an edit object can tell. A
        // throwaway edit is therefore made to ask it, and is freed at the end of this block,
        // before the listed edit is set up.
        std::unique_ptr<TcxCustomEdit> probe(TcxCustomEdit::CreateOfClass(editClass, nullptr, true));
        edit = AInplaceEditList->GetEdit(probe->GetPropertiesClass());
    } else {
        edit = TcxCustomEdit::CreateOfClass(editClass, nullptr, false);
    }
    // An edit from the list may still carry the settings of its previous use, so it is initialised
    // on each request and not only when new.
    InitializeFilterEdit(edit, AEditProperties);
    return edit;
}

// ---- The registry

namespace {

// The static inside the function is built on the first call, so registrations made during program
// start do not depend on the order in which source files are initialised. The slot can be emptied
// and filled again.
std::unique_ptr<TcxFilterEditsController>& FilterEditsControllerSlot() {
    static std::unique_ptr<TcxFilterEditsController> controller;
    return controller;
}

// The map owns the helper objects and is keyed by helper class, not by properties class, so
// several properties classes can share one helper.
std::map<TClass, std::unique_ptr<TcxCustomFilterEditHelper>>& FilterEditHelperObjects() {
    static std::map<TClass, std::unique_ptr<TcxCustomFilterEditHelper>> helpers;
    return helpers;
}

// The key is the parent class. A class without a parent stands for itself, and null stays null.
// Two properties classes with the same immediate parent share one key, and so find each other's
// helper.
TClass FilterEditRegistryKey(TClass APropertiesClass) {
    return APropertiesClass && APropertiesClass->ClassParent() ? APropertiesClass->ClassParent() : APropertiesClass;
}

}  // namespace

// A registry freed by Unregister is made anew on the next call. Do not keep the returned pointer
// across an Unregister, which may destroy the object.
TcxFilterEditsController* GetFilterEditsController() {
    auto& slot = FilterEditsControllerSlot();
    if (!slot) slot = std::make_unique<TcxFilterEditsController>();
    return slot.get();
}

// This looks at the slot directly, because asking GetFilterEditsController would create the
// registry.
bool FilterEditsControllerExists() { return FilterEditsControllerSlot() != nullptr; }

// Register, Unregister and FindHelper must derive the key in the same way, or an entry could be
// neither found nor removed.
void TcxFilterEditsController::Register(TClass APropertiesClass, TClass AHelperClass) {
    TcxRegisteredClassList::Register(FilterEditRegistryKey(APropertiesClass), AHelperClass);
}

void TcxFilterEditsController::Unregister(TClass APropertiesClass, TClass AHelperClass) {
    TcxRegisteredClassList::Unregister(FilterEditRegistryKey(APropertiesClass), AHelperClass);
    // The comparison with this keeps a separately made controller from destroying the shared one.
    // After the reset this object no longer exists, so nothing that touches a member may follow
    // the test.
    auto& slot = FilterEditsControllerSlot();
    // The last entry gone: the process-wide registry goes too (this object with it).
    if (Count() == 0 && slot.get() == this) slot.reset();
}

TClass TcxFilterEditsController::FindHelper(TClass APropertiesClass) {
    return FindClass(FilterEditRegistryKey(APropertiesClass));
}

// The object is made on the first request and remains the map's property, so callers must not
// delete it. One object serves all edits of its kind, so a helper should keep no state belonging
// to a single edit.
TcxCustomFilterEditHelper* TcxFilterEditsController::HelperOf(TClass AHelperClass) {
    if (!AHelperClass) return nullptr;
    auto& helpers = FilterEditHelperObjects();
    // Indexing inserts an empty pointer for a class not seen before, which the next line fills.
    auto& helper = helpers[AHelperClass];
    if (!helper) helper.reset(AHelperClass->Create<TcxCustomFilterEditHelper>());
    return helper.get();
}

// ---- Filter-control texts

const TResStringRec cxSFilterBoolOperatorAnd = {61500, u"AND"};
// The ids run from 61500 to 61534 without a gap, one for each text; a new text needs an id of its
// own.
const TResStringRec cxSFilterBoolOperatorOr = {61501, u"OR"};
const TResStringRec cxSFilterBoolOperatorNotAnd = {61502, u"NOT AND"};
const TResStringRec cxSFilterBoolOperatorNotOr = {61503, u"NOT OR"};
const TResStringRec cxSFilterRootButtonCaption = {61504, u"Filter"};
const TResStringRec cxSFilterAddCondition = {61505, u"Add &Condition"};
const TResStringRec cxSFilterAddGroup = {61506, u"Add &Group"};
const TResStringRec cxSFilterRemoveRow = {61507, u"&Remove Row"};
const TResStringRec cxSFilterClearAll = {61508, u"Clear &All"};
const TResStringRec cxSFilterFooterAddCondition = {61509, u"press the button to add a new condition"};
const TResStringRec cxSFilterGroupCaption = {61510, u"applies to the following conditions"};
const TResStringRec cxSFilterRootGroupCaption = {61511, u"<root>"};
const TResStringRec cxSFilterControlNullString = {61512, u"<empty>"};
const TResStringRec cxSFilterErrorBuilding = {61513, u"Can't build filter from source"};
const TResStringRec cxSFilterDialogCaption = {61514, u"Custom Filter"};
const TResStringRec cxSFilterDialogInvalidValue = {61515, u"Invalid value"};
const TResStringRec cxSFilterDialogUse = {61516, u"Use"};
const TResStringRec cxSFilterDialogSingleCharacter = {61517, u"to represent any single character"};
const TResStringRec cxSFilterDialogCharactersSeries = {61518, u"to represent any series of characters"};
// The wording equals cxSFilterBoolOperatorAnd, but the separate record lets the dialog's text be
// translated on its own.
const TResStringRec cxSFilterDialogOperationAnd = {61519, u"AND"};
const TResStringRec cxSFilterDialogOperationOr = {61520, u"OR"};
const TResStringRec cxSFilterDialogRows = {61521, u"Show rows where:"};
const TResStringRec cxSFilterControlDialogCaption = {61522, u"Filter builder"};
// The extension here has to agree with cxSFilterControlDialogFileExt and with the pattern in
// cxSFilterControlDialogFileFilter.
const TResStringRec cxSFilterControlDialogNewFile = {61523, u"untitled.flt"};
const TResStringRec cxSFilterControlDialogOpenDialogCaption = {61524, u"Open an existing filter"};
const TResStringRec cxSFilterControlDialogSaveDialogCaption = {61525, u"Save the active filter to file"};
const TResStringRec cxSFilterControlDialogActionSaveCaption = {61526, u"&Save As..."};
// By VCL convention the part before the bar is the short hint and the rest the long one, so a
// translation must keep the bar.
const TResStringRec cxSFilterControlDialogActionSaveHint = {61527, u"Save As|Saves the active filter with a new name"};
const TResStringRec cxSFilterControlDialogActionOpenCaption = {61528, u"&Open..."};
const TResStringRec cxSFilterControlDialogActionOpenHint = {61529, u"Open|Opens an existing filter"};
const TResStringRec cxSFilterControlDialogActionApplyCaption = {61530, u"&Apply"};
const TResStringRec cxSFilterControlDialogActionOkCaption = {61531, u"OK"};
const TResStringRec cxSFilterControlDialogActionCancelCaption = {61532, u"Cancel"};
const TResStringRec cxSFilterControlDialogFileExt = {61533, u"flt"};
const TResStringRec cxSFilterControlDialogFileFilter = {61534, u"Filters (*.flt)|*.flt"};

namespace {

// A new text needs three entries: its record above, its extern declaration in the header and a row
// here. Without the row the product does not list it.
void AddFilterControlResourceStringNames(TdxProductResourceStrings* AProduct) {
    const std::pair<const Char*, const TResStringRec*> strings[] = {
        {u"cxSFilterBoolOperatorAnd", &cxSFilterBoolOperatorAnd},
        {u"cxSFilterBoolOperatorOr", &cxSFilterBoolOperatorOr},
        {u"cxSFilterBoolOperatorNotAnd", &cxSFilterBoolOperatorNotAnd},
        {u"cxSFilterBoolOperatorNotOr", &cxSFilterBoolOperatorNotOr},
        {u"cxSFilterRootButtonCaption", &cxSFilterRootButtonCaption},
        {u"cxSFilterAddCondition", &cxSFilterAddCondition},
        {u"cxSFilterAddGroup", &cxSFilterAddGroup},
        {u"cxSFilterRemoveRow", &cxSFilterRemoveRow},
        {u"cxSFilterClearAll", &cxSFilterClearAll},
        {u"cxSFilterFooterAddCondition", &cxSFilterFooterAddCondition},
        {u"cxSFilterGroupCaption", &cxSFilterGroupCaption},
        {u"cxSFilterRootGroupCaption", &cxSFilterRootGroupCaption},
        {u"cxSFilterControlNullString", &cxSFilterControlNullString},
        {u"cxSFilterErrorBuilding", &cxSFilterErrorBuilding},
        {u"cxSFilterDialogCaption", &cxSFilterDialogCaption},
        {u"cxSFilterDialogInvalidValue", &cxSFilterDialogInvalidValue},
        {u"cxSFilterDialogUse", &cxSFilterDialogUse},
        {u"cxSFilterDialogSingleCharacter", &cxSFilterDialogSingleCharacter},
        {u"cxSFilterDialogCharactersSeries", &cxSFilterDialogCharactersSeries},
        {u"cxSFilterDialogOperationAnd", &cxSFilterDialogOperationAnd},
        {u"cxSFilterDialogOperationOr", &cxSFilterDialogOperationOr},
        {u"cxSFilterDialogRows", &cxSFilterDialogRows},
        {u"cxSFilterControlDialogCaption", &cxSFilterControlDialogCaption},
        {u"cxSFilterControlDialogNewFile", &cxSFilterControlDialogNewFile},
        {u"cxSFilterControlDialogOpenDialogCaption", &cxSFilterControlDialogOpenDialogCaption},
        {u"cxSFilterControlDialogSaveDialogCaption", &cxSFilterControlDialogSaveDialogCaption},
        {u"cxSFilterControlDialogActionSaveCaption", &cxSFilterControlDialogActionSaveCaption},
        {u"cxSFilterControlDialogActionSaveHint", &cxSFilterControlDialogActionSaveHint},
        {u"cxSFilterControlDialogActionOpenCaption", &cxSFilterControlDialogActionOpenCaption},
        {u"cxSFilterControlDialogActionOpenHint", &cxSFilterControlDialogActionOpenHint},
        {u"cxSFilterControlDialogActionApplyCaption", &cxSFilterControlDialogActionApplyCaption},
        {u"cxSFilterControlDialogActionOkCaption", &cxSFilterControlDialogActionOkCaption},
        {u"cxSFilterControlDialogActionCancelCaption", &cxSFilterControlDialogActionCancelCaption},
        {u"cxSFilterControlDialogFileExt", &cxSFilterControlDialogFileExt},
        {u"cxSFilterControlDialogFileFilter", &cxSFilterControlDialogFileFilter},
    };
    // The array is local, but the names are literals and the records are globals, so the pointers
    // passed on stay valid after the return.
    for (const auto& [name, record] : strings) AProduct->Add(name, record);
}

}  // namespace

// The repository receives the function and not the texts. Finalization has to use the same product
// name to withdraw it.
void cxFilterControlUtilsInitialization() {
    GetResourceStringsRepository()->RegisterProduct(cxFilterControlStringsProductName,
                                                    &AddFilterControlResourceStringNames);
}

// Pointers obtained from HelperOf or GetFilterEditsController are dead after this. A later
// GetFilterEditsController call would start an empty registry.
void cxFilterControlUtilsFinalization() {
    GetResourceStringsRepository()->UnRegisterProduct(cxFilterControlStringsProductName);
    FilterEditHelperObjects().clear();
    FilterEditsControllerSlot().reset();
}
