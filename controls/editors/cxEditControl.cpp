// The editor control: creation, active properties and repository items, the edit value and
// the change events, keys and buttons, mouse and in-place activation, hints, clipboard
// messages, focus, auto size, anchors and streaming, painting; the framework's shared
// routines.

#include "controls/editors/cxEdit.h"

#include "controls/editors/cxEditConsts.h"
#include "controls/lookandfeel/dxFading.h"
#include "platform/rtl/Filer.h"
#include "platform/rtl/ResStrings.h"
#include "platform/rtl/TypeInfo.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "platform/win/Input.h"
#include "platform/win/Windows.h"

#include <cmath>
#include <utility>

namespace {

// Set while CreateOfClass builds an in-place editor through a class reference.
bool& EditCreatingInplace() {
    // One flag serves the whole process, not one per thread. The constructor that takes just an
    // owner reads it and sets it back to false in one step.
    static bool inplace = false;
    return inplace;
}

// A lock's depth counts up and down, never below 0.
void StepLockCount(Integer& ACount, bool ALock) {
    // An unlock without a matching lock is ignored. With the count at 0 it stays at 0, so the next
    // lock brings it to 1 and really locks.
    if (ALock)
        ++ACount;
    else if (ACount > 0)
        --ACount;
}

}  // namespace

// ---- The container of every editor

void TcxCustomEditContainer::WndProc(TMessage& Message) {
    if (Message.Msg == CM_GESTUREMANAGERCHANGED) ForwardGestureManager();
    TcxContainer::WndProc(Message);
}

// The inner control takes the touches, so it needs the gesture manager too.
void TcxCustomEditContainer::ForwardGestureManager() {
    if (ComponentState().Contains(csDestroying) || ComponentState().Contains(csDesigning)) return;
    if (TWinControl* inner = InnerControl()) inner->Touch()->SetGestureManager(Touch()->GestureManager());
}

// ---- Creation and destruction

TcxCustomEdit::TcxCustomEdit(TComponent* AOwner) : TcxCustomEdit(AOwner, std::exchange(EditCreatingInplace(), false)) {}

TcxCustomEdit::TcxCustomEdit(TComponent* AOwner, bool AIsInplace) : TcxCustomEditContainer(AOwner) {
    InitializeCreation(AIsInplace);
}

// A class reference calls the constructor that takes just an owner, so the in-place choice travels
// through the static flag. That constructor takes the flag down before its own construction
// starts, so editors created while this one is being built do not become in-place by accident.
TcxCustomEdit* TcxCustomEdit::CreateOfClass(TClass AClass, TComponent* AOwner, bool AIsInplace) {
    EditCreatingInplace() = AIsInplace;
    // Clears the flag even when the constructor throws before it has read it. Otherwise the next
    // editor made with just an owner would come out in-place.
    TScopeGuard reset([] { EditCreatingInplace() = false; });
    return AClass->Create<TcxCustomEdit>(AOwner);
}

void TcxCustomEdit::InitializeCreation(bool AIsInplace) {
    // Set before InitializeEdit, which reads it for the view data, the auto size, the wanted keys
    // and the default values provider.
    FIsInplace = AIsInplace;
    RecreateStyles();
    TControlStyle style = ControlStyle();
    style.Include(csActionClient);
    SetControlStyle(style);
    FNeedFocusOnClick = true;
    InitializeEdit();
    if (HandleAllocated()) ShortRefreshContainer(false);
}

// A constructor sees only its own class's slots: a descendant with properties, binding or
// view info classes of its own calls this again in its own constructor.
void TcxCustomEdit::InitializeEdit() {
    // On a repeated call the old properties still hold a handler that leads to this editor, so
    // they are detached before they are freed. On the first call FProperties is empty and
    // AttachToProperties returns at once.
    AttachToProperties(FProperties.get(), false);
    FProperties.reset();
    FDataBinding.reset();
    FChangeEventsCatcher = std::make_unique<TcxEditChangeEventsCatcher>(this);
    // The properties come first because both the view info and the view data are created by them.
    FProperties.reset(GetPropertiesClass()->Create<TcxCustomEditProperties>(this));
    ReplaceViewInfo(FProperties->CreateViewInfo());
    {
        // This view data lives just long enough to fill ContentParams, which InitializeViewData
        // later hands to the view data of an in-place editor.
        std::unique_ptr<TcxCustomEditViewData> viewData(FProperties->CreateViewData(Style(), FIsInplace));
        viewData->InitContentParams(ContentParams);
    }
    TControlStyle style = ControlStyle();
    style.Include(csCaptureMouse);
    style.Include(csSetCaption);
    SetControlStyle(style);
    SetTabStop(true);
    CreateInnerEdit();
    if (FInnerEdit) {
        InitializeInnerEdit();
        SetInnerControl(FInnerEdit->GetControl());
    }
    FDataBinding.reset(GetDataBindingClass()->Create<TcxEditDataBinding>(this));
    // An in-place editor starts with auto size off, and WriteAutoSize refuses to change it.
    FAutoSize = !FIsInplace;
    FCaptureButtonVisibleIndex = -1;
    FEditValue = Null();
    FLockValidate = 0;
    // Attached only now that FDataBinding exists: PropertiesChanged reaches the binding through
    // IsInnerEditReadOnly, and a change reported earlier would go through a null pointer.
    AttachToProperties(FProperties.get(), true);
    if (FIsInplace) {
        TcxKeys keys = Keys();
        keys.Include(kAll);
        keys.Include(kArrows);
        // With an inner edit, Tab is not claimed as a wanted key; without one the editor itself
        // has to ask for it.
        if (!GetInnerEditClass()) keys.Include(kTab);
        SetKeys(keys);
    }
    // The timer starts disabled. ActivateByMouse starts it, and MouseDown takes a second press as
    // a double click while it runs.
    FDblClickTimer = std::make_unique<TcxTimer>(nullptr);
    FDblClickTimer->SetEnabled(false);
    FDblClickTimer->SetInterval(GetDoubleClickTime());
    FDblClickTimer->SetOnTimer([this](TObject* Sender) { HandleDblClickTimer(Sender); });
    if (!FIsInplace) FProperties->SetIDefaultValuesProvider(FDataBinding->IDefaultValuesProvider());
    ViewInfo()->SetEdit(this);
    // SetParent looks at this to do the work of the first parent just once.
    FIsJustCreated = true;
}

void TcxCustomEdit::InitializeInnerEdit() {
    FInnerEdit->SetParent(this);
    // Editors without a display value get no change handler on the inner edit; for them
    // StoreEditValue calls FireChange itself.
    if (FProperties->UsesDisplayValue()) FInnerEdit->SetOnChange([this](TObject* Sender) { HandleInnerEditChange(Sender); });
    FInnerEdit->GetControl()->SetParentShowHint(false);
}

void TcxCustomEdit::AttachToProperties(TcxCustomEditProperties* AProperties, bool AAttach) {
    if (!AProperties) return;
    if (AAttach)
        AProperties->SetOnPropertiesChanged([this](TObject* Sender) { PropertiesChanged(Sender); });
    else
        AProperties->SetOnPropertiesChanged(nullptr);
}

// Links from outside go first: the listener, the fader, the timer, the repository item and the
// window hook could otherwise still call into an editor that is half gone. The owned parts follow.
// The binding is freed before the properties, so the properties of a standalone editor first give
// up the provider that belongs to the binding.
TcxCustomEdit::~TcxCustomEdit() {
    if (IcxEditorListener* listener = cxEditorListener()) listener->EditorLeft(this);
    if (GetFader()) GetFader()->Remove(this, true);
    if (FDblClickTimer) FDblClickTimer->SetEnabled(false);
    FDblClickTimer.reset();
    if (FRepositoryItem) FRepositoryItem->RemoveListener(this);
    FRepositoryItem = nullptr;
    RemoveWindowProcHook();
    FInnerEdit = nullptr;
    AttachToProperties(FProperties.get(), false);
    if (!FIsInplace && FProperties) FProperties->SetIDefaultValuesProvider(nullptr);
    FOwnedEditData.clear();
    FDataBinding.reset();
    FPrevModifiedList.clear();
    FProperties.reset();
    FChangeEventsCatcher.reset();
}

// ---- Properties and repository items

TcxCustomEditProperties* TcxCustomEdit::ActiveProperties() {
    // A repository item's properties take the place of the editor's own as soon as an item is set.
    // Each call points them at this editor's binding again, so when several editors share one item
    // the defaults are those of the editor that asked last. Fetch the properties anew instead of
    // keeping the pointer across calls into other editors.
    if (!FRepositoryItem) return FProperties.get();
    TcxCustomEditProperties* properties = FRepositoryItem->Properties();
    properties->SetIDefaultValuesProvider(FDataBinding->IDefaultValuesProvider());
    return properties;
}

bool TcxCustomEdit::IsRepositoryItemAcceptable(TcxEditRepositoryItem* ARepositoryItem) {
    // Null is acceptable because it means going back to the editor's own properties. An item must
    // carry properties of this editor's properties class or of a descendant of it.
    return !ARepositoryItem || ARepositoryItem->Properties()->InheritsFrom(GetPropertiesClass());
}

void TcxCustomEdit::SetRepositoryItem(TcxEditRepositoryItem* Value) {
    if (FRepositoryItem == Value) return;
    // The check comes before anything is altered, so after the exception the editor still has its
    // former item and stays registered with it.
    if (!IsRepositoryItemAcceptable(Value)) throw EcxEditError(LoadResString(&cxSEditInvalidRepositoryItem));
    BeforeRepositoryItemChange();
    if (FRepositoryItem) {
        FRepositoryItem->RemoveListener(this);
        FRepositoryItem->RemoveFreeNotification(this);
    }
    FRepositoryItem = Value;
    if (FRepositoryItem) {
        FRepositoryItem->AddListener(this);
        FRepositoryItem->FreeNotification(this);
        // While an item is in force the editor's own properties are cut off twice: they lose the
        // provider here, and their change handler is detached below, so editing them does not
        // refresh the control.
        FProperties->SetIDefaultValuesProvider(nullptr);
        RepositoryItemPropertiesChanged(FRepositoryItem);
        AttachToProperties(FProperties.get(), false);
    } else {
        // While loading, the handler stays off and no refresh runs; Loaded attaches it and reports
        // the change once everything has been read.
        if (!IsLoading() && !IsDestroying()) AttachToProperties(FProperties.get(), true);
        FProperties->SetIDefaultValuesProvider(FDataBinding->IDefaultValuesProvider());
        if (!IsLoading() && !IsDestroying()) PropertiesChanged(FProperties.get());
    }
    AfterRepositoryItemChange();
}

void TcxCustomEdit::RepositoryItemRemoved(TcxEditRepositoryItem*) {
    // Cleared first, so that ActiveProperties, called inside PropertiesChanged, returns the
    // editor's own properties and not those of the item that is leaving.
    FRepositoryItem = nullptr;
    if (IsDestroying()) return;
    AttachToProperties(FProperties.get(), true);
    FProperties->SetIDefaultValuesProvider(FDataBinding->IDefaultValuesProvider());
    PropertiesChanged(FProperties.get());
}

void TcxCustomEdit::RepositoryItemPropertiesChanged(TcxEditRepositoryItem*) {
    if (IsLoading() || IsDestroying()) return;
    PropertiesChanged(ActiveProperties());
}

void TcxCustomEdit::Notification(TComponent* AComponent, TOperation Operation) {
    TcxCustomEditContainer::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FRepositoryItem) {
        FRepositoryItem = nullptr;
        if (!IsDestroying()) PropertiesChanged(FProperties.get());
    }
}

void TcxCustomEdit::PropertiesChanged(TObject*) {
    // A value validated under the old properties may not hold under the new ones, so validation is
    // due again.
    FIsEditValidated = false;
    ApplyReadOnlyToInnerEdit();
    if (FModifiedAfterEnter && IsInnerEditReadOnly()) {
        FModifiedAfterEnter = false;
        // The change made so far is given up with the editing: the screen shows again the value
        // the editor keeps, which it would otherwise go on reporting under the typed text.
        FDataBinding->UpdateDisplayValue();
    }
    // Transparent properties switch the editor to transparent, but opaque ones do not switch it
    // back: the flag may also have been set directly through SetTransparent.
    if (ActiveProperties()->Transparent()) SetTransparent(true);
    UpdateAnchors();
    ShortRefreshContainer(false);
}

bool TcxCustomEdit::IsInnerEditReadOnly() {
    // The inner edit is also locked when the binding has no data to edit, even if the properties
    // allow changes.
    return ActiveProperties()->ReadOnly() || FDataBinding->IsDataUnavailable();
}

void TcxCustomEdit::ApplyReadOnlyToInnerEdit() {
    if (FInnerEdit) FInnerEdit->SetReadOnly(IsInnerEditReadOnly());
}

// A class that has no inner edit at all does not count as lacking one. Apart from destruction, the
// result is true just when an inner edit is expected but not there yet.
bool TcxCustomEdit::IsInnerEditUnavailable() { return IsDestroying() || (GetInnerEditClass() && !FInnerEdit); }

bool TcxCustomEdit::IsOnDataStorage() {
    IcxEditDefaultValuesProvider* provider = ActiveProperties()->IDefaultValuesProvider();
    return provider && provider->IsDataStorage();
}

// Editors whose conversion does not depend on the focus are treated as focused at all times, so
// their result does not change as the focus comes and goes.
bool TcxCustomEdit::InternalFocused() { return !ActiveProperties()->IsConversionFocusDependent() || Focused(); }

// csOpaque promises that the control fills its whole area. It has to go when the editor is
// transparent, or the parent's background would not be painted beneath it.
void TcxCustomEdit::SetTransparent(bool Value) {
    if (FTransparent == Value) return;
    FTransparent = Value;
    TControlStyle style = ControlStyle();
    if (Value)
        style.Exclude(csOpaque);
    else
        style.Include(csOpaque);
    SetControlStyle(style);
    ShortRefreshContainer(false);
}

// ---- Interfaces for hosts and spell checkers

TcxCustomEditViewData* TcxCustomEdit::CreateOwnerViewData(bool& AIsViewDataCreated) {
    AIsViewDataCreated = true;
    return CreateEditViewData();
}

void TcxCustomEdit::InvalidateArea(const TRect& ARect, bool AEraseBackground) {
    if (HandleAllocated()) ::InvalidateRect(Handle(), &ARect, AEraseBackground);
}

void TcxCustomEdit::StoreValueFromSpellChecker(const Variant& AValue) {
    const bool saved = FIsUserAction;
    // With the flag off, StoreEditValue neither asks DoEditing for permission nor marks the value
    // as typed; it clears the modified flags instead.
    FIsUserAction = false;
    TScopeGuard restore([this, saved] { FIsUserAction = saved; });
    StoreEditValue(AValue);
}

// ---- Modified flags

void TcxCustomEdit::SetEditModified(bool Value) {
    // The two setters keep one rule: a value modified since entry is also modified. Clearing
    // FModified therefore clears FModifiedAfterEnter, and setting FModifiedAfterEnter sets
    // FModified. SetModifiedAfterEnter(false) leaves FModified alone, since an earlier change may
    // still count.
    FModified = Value;
    if (!Value) FModifiedAfterEnter = false;
}

void TcxCustomEdit::SetModifiedAfterEnter(bool Value) {
    FModifiedAfterEnter = Value;
    if (Value) {
        FModified = true;
        FIsEditValidated = false;
    }
}

// The states form a stack, so an event handler that causes another event nests its own save inside
// the first. A restore without a save does nothing.
void TcxCustomEdit::SaveModifiedState() { FPrevModifiedList.push_back({FModified, FModifiedAfterEnter}); }

void TcxCustomEdit::RestoreModifiedState() {
    if (FPrevModifiedList.empty()) return;
    const TcxEditModifiedState state = FPrevModifiedList.back();
    FPrevModifiedList.pop_back();
    FModified = state.Modified;
    FModifiedAfterEnter = state.ModifiedAfterEnter;
}

// ---- Edit value

void TcxCustomEdit::WriteEditValue(const Variant& Value) {
    // DoEditing holds this lock while the OnEditing handler of an in-place editor runs and while
    // the binding enters edit mode. A value assigned during either is dropped without an error.
    if (IsEditValueChangingLocked()) return;
    LockClick(true);
    TScopeGuard unlock([this] { LockClick(false); });
    // A value set by the program needs no permission. One that comes from the user is stored only
    // if DoEditing agrees.
    if (!FIsUserAction || DoEditing()) StoreEditValue(Value);
}

// Works as WriteEditValue does but without the click lock, so a click that results from the new
// value still gets through.
void TcxCustomEdit::WriteInternalEditValue(const Variant& Value) {
    if (IsEditValueChangingLocked()) return;
    if (!FIsUserAction || DoEditing()) StoreEditValue(Value);
}

void TcxCustomEdit::StoreEditValue(const Variant& AValue) {
    // Asked here too, for callers that come straight to this method. Once the binding is marked
    // modified, DoEditing answers without asking anyone again.
    if (FIsUserAction && !DoEditing()) return;
    // Compared before the assignment below, which overwrites the old value. Properties that cannot
    // compare values give false here, so no event comes from this method; FireChange raises
    // OnEditValueChanged for them.
    const bool changed = ActiveProperties()->CanCompareEditValue() && !VarEqualsCompatible(AValue, FEditValue);
    FEditValue = AValue;
    SyncDisplayValue();
    // The flags are settled before the events fire, so handlers already see them: modified after a
    // user's change, unmodified after an assignment by the program.
    if (FIsUserAction)
        SetModifiedAfterEnter(true);
    else
        SetEditModified(false);
    if (!changed) return;
    FireEditValueChanged();
    // For editors with a display value OnChange is left to HandleInnerEditChange, which runs when
    // the inner text changes. Firing here as well would report one change twice.
    if (!ActiveProperties()->UsesDisplayValue()) FireChange();
}

void TcxCustomEdit::SetValidatableEditValue(const Variant& AEditValue) {
    const bool saved = FIsUserAction;
    // The value is treated as if the user had entered it, so it needs DoEditing's consent and
    // leaves the editor modified and not yet validated.
    FIsUserAction = true;
    TScopeGuard restore([this, saved] { FIsUserAction = saved; });
    SetEditValue(AEditValue);
}

Variant TcxCustomEdit::ReadEditingValue() {
    // While the user is typing, FEditValue lags behind the screen, so the value is worked out from
    // the text. Once validated, or without the focus, the stored value is the right one.
    if (Focused() && !FIsEditValidated && FModifiedAfterEnter) return GetEditingValueFromText();
    return EditValue();
}

void TcxCustomEdit::Clear() { SetEditValue(GetNullValue()); }

void TcxCustomEdit::Reset() { FDataBinding->Reset(); }

// ---- Change events

void TcxCustomEdit::LockChangeEvents(bool ALock, bool AInvokeChangedOnUnlock) {
    FChangeEventsCatcher->Lock(ALock, AInvokeChangedOnUnlock);
}

void TcxCustomEdit::LockClick(bool ALock) { StepLockCount(FClickLockCount, ALock); }

void TcxCustomEdit::LockEditValueChanging(bool ALock) { StepLockCount(FEditValueChangingLockCount, ALock); }

void TcxCustomEdit::CallOnChange() {
    if (FProperties->OnChange()) FProperties->OnChange()(this);
    // The test for an item matters: without one, ActiveProperties returns FProperties and the same
    // handler would run twice. With one, the editor's own handler runs first and the item's
    // second.
    if (FRepositoryItem && ActiveProperties()->OnChange()) ActiveProperties()->OnChange()(this);
}

void TcxCustomEdit::CallOnEditValueChanged() {
    if (FProperties->OnEditValueChanged()) FProperties->OnEditValueChanged()(this);
    if (FRepositoryItem && ActiveProperties()->OnEditValueChanged()) ActiveProperties()->OnEditValueChanged()(this);
}

// An in-place editor reports itself modified to its handlers; the saved state comes back
// whatever the handler does.
void TcxCustomEdit::FireEventWithSavedState(bool AChange) {
    if (!FIsInplace) {
        AChange ? CallOnChange() : CallOnEditValueChanged();
        return;
    }
    SaveModifiedState();
    TScopeGuard restore([this] { RestoreModifiedState(); });
    FModified = true;
    FModifiedAfterEnter = true;
    AChange ? CallOnChange() : CallOnEditValueChanged();
}

void TcxCustomEdit::FireChange() {
    if (IsLoading() || IsDestroying()) return;
    if (FProperties->OnChange() || ActiveProperties()->OnChange()) {
        // Under a lock the event is just noted. The catcher raises it once when the outermost lock
        // is released, however many changes took place.
        if (AreChangeEventsLocked())
            FChangeEventsCatcher->FOnChangeEvent = true;
        else
            FireEventWithSavedState(true);
    }
    TcxCustomEditProperties* properties = ActiveProperties();
    // StoreEditValue raises nothing when values cannot be compared, so for such editors without a
    // display value OnEditValueChanged goes along with OnChange.
    if (!properties->UsesDisplayValue() && !properties->CanCompareEditValue()) FireEditValueChanged();
}

void TcxCustomEdit::FireEditValueChanged() {
    if (IsLoading() || IsDestroying()) return;
    if (!FProperties->OnEditValueChanged() && !ActiveProperties()->OnEditValueChanged()) return;
    if (AreChangeEventsLocked())
        FChangeEventsCatcher->FOnEditValueChangedEvent = true;
    else
        FireEventWithSavedState(false);
}

void TcxCustomEdit::Click() {
    // The click lock is held by WriteEditValue and Loaded, so that setting or loading a value does
    // not look like a click by the user.
    if (IsDestroying() || IsClickLocked() || (IsLoading() && !ClicksWhileLoading())) return;
    TcxCustomEditContainer::Click();
}

bool TcxCustomEdit::ExecuteAction(TBasicAction* Action) {
    // The binding is asked only when the container did not handle the action.
    return TcxCustomEditContainer::ExecuteAction(Action) || FDataBinding->ExecuteAction(Action);
}

bool TcxCustomEdit::UpdateAction(TBasicAction* Action) {
    return TcxCustomEditContainer::UpdateAction(Action) || FDataBinding->UpdateAction(Action);
}

void TcxCustomEdit::InitiateAction() {
    TcxCustomEditContainer::InitiateAction();
    ActiveProperties()->UpdateButtonActions();
}

void TcxCustomEdit::MarkModifiedAndClick() {
    SetModifiedAfterEnter(true);
    if (!IsClickLocked()) Click();
}

void TcxCustomEdit::HandleInnerEditChange(TObject*) {
    // A change with the focus here counts as typing. Without the focus the binding is told
    // instead, unless the properties are just being changed, when a new text is merely the old
    // value shown differently.
    if (Focused())
        SetModifiedAfterEnter(true);
    else if (!ActiveProperties()->IsChanging())
        FDataBinding->SetModified();
    FireChange();
}

void TcxEditChangeEventsCatcher::Lock(bool ALock, bool AInvokeChangedOnUnlock) {
    if (ALock) {
        // Only the outermost lock wipes the notes, so nested locks add to the same record. For
        // example lock, lock, two changes, unlock, unlock takes the count through 1, 2, 1 and 0
        // and ends with a single OnChange. Whether events fire is decided by the argument of the
        // last unlock alone.
        if (FLockCount == 0) FOnChangeEvent = FOnEditValueChangedEvent = false;
        ++FLockCount;
        return;
    }
    if (FLockCount == 0) return;
    if (--FLockCount == 0 && AInvokeChangedOnUnlock) InvokeEditChangedEvents();
}

// OnChange is released before OnEditValueChanged, each at most once. The handlers are called
// directly, without the temporary modified state that FireEventWithSavedState gives to in-place
// editors.
void TcxEditChangeEventsCatcher::InvokeEditChangedEvents() {
    if (FEdit->IsLoading() || FEdit->IsDestroying()) return;
    TcxCustomEditProperties* own = FEdit->Properties();
    TcxCustomEditProperties* active = FEdit->ActiveProperties();
    if (FOnChangeEvent && (own->OnChange() || active->OnChange())) {
        FOnChangeEvent = false;
        FEdit->CallOnChange();
    }
    if (FOnEditValueChangedEvent && (own->OnEditValueChanged() || active->OnEditValueChanged())) {
        FOnEditValueChangedEvent = false;
        FEdit->CallOnEditValueChanged();
    }
}

// ---- Editing permission

bool TcxCustomEdit::CanModifyValue() {
    TcxCustomEditProperties* properties = ActiveProperties();
    // The sources of the answer have a fixed rank. In place, the properties decide alone.
    // Otherwise a ReadOnly that was explicitly assigned outranks the data source, and the provider
    // is asked only when it was not. With no provider the value may be changed.
    if (FIsInplace) return properties->IsModifiable();
    if (properties->AssignedValues()->ReadOnly()) return !properties->ReadOnly();
    IcxEditDefaultValuesProvider* provider = properties->IDefaultValuesProvider();
    return !provider || (provider->DefaultCanModify() && provider->CanSetEditMode());
}

// The gate before every change made by the user. It returns true when the change may go ahead, and
// on the way it puts the binding into edit mode or marks it modified, so calling it is not a mere
// question.
bool TcxCustomEdit::DoEditing() {
    if (!IsEditable()) return false;
    // Permission was already given for this round of editing, so OnEditing does not fire for each
    // further key.
    if (FDataBinding->Modified()) return true;
    if (!CanModifyValue()) return false;
    // The former mark is put back instead of being cleared, so a nested call does not end the
    // outer one's mark.
    const bool saved = FEditModeSetting;
    FEditModeSetting = true;
    TScopeGuard restore([this, saved] { FEditModeSetting = saved; });
    // With no OnEditing handler the answer stays true; a handler refuses by setting it to false.
    bool canEdit = true;
    auto fireEditing = [&] {
        if (FOnEditing) FOnEditing(this, canEdit);
    };
    if (FIsInplace) {
        LockEditValueChanging(true);
        TScopeGuard unlock([this] { LockEditValueChanging(false); });
        fireEditing();
        return canEdit;
    }
    // Read before the handler runs, so the choice below rests on the state the binding had when
    // the change was first asked for.
    const bool editing = FDataBinding->Editing();
    fireEditing();
    if (!canEdit) return false;
    if (editing) {
        FDataBinding->SetModified();
        return true;
    }
    // Entering edit mode may make the data source push its value into the editor. The lock makes
    // WriteEditValue drop it, so it cannot replace what the user is entering.
    LockEditValueChanging(true);
    TScopeGuard unlock([this] { LockEditValueChanging(false); });
    return FDataBinding->SetEditMode();
}

// ---- Keys

bool TcxCustomEdit::IsClearShortCut(Word Key, TShiftState Shift) {
    // Answers for two keys. The clear key counts unless it is 0, which means none is set. The
    // click key counts when the first default button is enabled; default buttons after that one
    // are not looked at.
    const TShortCut shortCut = ShortCut(Key, Shift);
    TcxCustomEditProperties* properties = ActiveProperties();
    if (properties->ClearKey() != 0 && shortCut == properties->ClearKey()) return true;
    if (shortCut != properties->ClickKey()) return false;
    TcxEditButtons* buttons = properties->Buttons();
    for (Integer i = 0; i < buttons->Count(); ++i)
        if (buttons->TcxCustomEditButtons::Items(i)->Default()) return buttons->TcxCustomEditButtons::Items(i)->Enabled();
    return false;
}

bool TcxCustomEdit::CanHandleMouseWheel(TShiftState Shift) {
    return !FIsInplace || ActiveProperties()->UseMouseWheel() || Shift.Contains(ssCtrl);
}

bool TcxCustomEdit::CanProcessKey(Word Key, TShiftState Shift) {
    // DoEditing stands last because it has side effects: it may fire OnEditing and start edit
    // mode. It is reached only for a key that would change the value while the binding is still
    // unmodified.
    return FDataBinding->Modified() || !IsSpecialKey(Key, Shift) || DoEditing();
}

bool TcxCustomEdit::IsValidCharForProvider(Char AChar) {
    IcxEditDefaultValuesProvider* provider = ActiveProperties()->IDefaultValuesProvider();
    return !provider || provider->IsValidChar(AChar);
}

bool TcxCustomEdit::CanProcessChar(Char& Key) {
    IcxEditDefaultValuesProvider* provider = ActiveProperties()->IDefaultValuesProvider();
    const bool setTextAssigned = provider && provider->IsOnSetTextAssigned();
    // Characters below the space are control characters, such as Backspace at 8, and are not shown
    // to the provider. A rejected character is set to 0, which tells the callers that nothing is
    // left to process.
    if (Key >= u' ' && !IsValidCharForProvider(Key) && !setTextAssigned) {
        MessageBeep(0);
        Key = 0;
        return false;
    }
    if (!FDataBinding->Modified() && IsSpecialChar(Key) && !DoEditing()) {
        Key = 0;
        return false;
    }
    return true;
}

void TcxCustomEdit::KeyDown(Word& Key, TShiftState Shift) {
    // Each new key starts fresh. If the character after an Escape never arrived, the mark left
    // behind would swallow the first character of the next key.
    FIsKeyPressHandled = false;
    if (!IsButtonShortCut(Key, Shift)) TcxCustomEditContainer::KeyDown(Key, Shift);
    DoEditKeyDown(Key, Shift);
    // A key set to 0 has been consumed, so neither the handler nor the keyboard listener hears of
    // it.
    if (Key != 0 && WantsAfterKeyDownEvent()) FireAfterKeyDown(Key, Shift);
    if (IcxKeyboardListener* listener = cxKeyboardListener(); listener && Key != 0) listener->KeyDown(Key, Shift);
}

void TcxCustomEdit::FireAfterKeyDown(Word& Key, TShiftState Shift) {
    if (FOnAfterKeyDown && !IsEditorKey(Key, Shift)) FOnAfterKeyDown(this, Key, Shift);
}

void TcxCustomEdit::ProcessClearKey() {
    WithChangeEventsLocked([this] {
        const bool saved = FIsUserAction;
        // Clearing by key is a user's change: it asks for permission and marks the editor
        // modified.
        FIsUserAction = true;
        TScopeGuard restore([this, saved] { FIsUserAction = saved; });
        WriteInternalEditValue(GetNullValue());
        if (ActiveProperties()->ImmediatePost() && CanPostEditValue()) InternalPostEditValue(false);
        // Must come after the write, because storing a user's value sets this flag to false. The
        // null value needs no validation of its own.
        FIsEditValidated = true;
    });
}

void TcxCustomEdit::ProcessClickKey(Word& Key) {
    // The message loop has already queued the character of this key. It is removed so that it does
    // not arrive as typed text after the button has been clicked.
    if (HandleAllocated()) GetMessagesController()->KillMessages(Handle(), WM_CHAR, WM_CHAR, false);
    ClickDefaultButton();
    Key = 0;
}

void TcxCustomEdit::ProcessTabKey(Word& Key, TShiftState Shift) {
    HandleTabPressed(!Shift.Contains(ssShift));
    FireAfterKeyDown(Key, Shift);
    // A handler can keep the focus here by setting Key to 0, which makes it own the tab.
    if (Key == 0) return;
    Key = 0;
    if (TCustomForm* form = GetParentForm()) {
        form->SelectNext(form->ActiveControl(), !Shift.Contains(ssShift), true);
        // When no other control takes the focus, it can land on this editor's own window again; it
        // is then passed on to the inner edit, where typing works.
        if (HandleAllocated() && GetFocus() == Handle() && FInnerEdit) FInnerEdit->SafelySetFocus();
    }
}

void TcxCustomEdit::ProcessEnterKey(Word& Key) {
    Key = 0;
    // Validation and posting can each change the value. With the events locked, the handlers hear
    // of it after both steps and not in between.
    WithChangeEventsLocked([this] {
        if (ValidateWithPropertiesOptions(false) && CanPostEditValue()) InternalPostEditValue(false);
    });
}

void TcxCustomEdit::ProcessEscapeKey(Word& Key) {
    WithChangeEventsLocked([this] {
        FDataBinding->Reset();
        // Reset puts the former value back. This then sets FModified alone; FModifiedAfterEnter
        // keeps whatever Reset left in it.
        SetEditModified(true);
    });
    // The character of the Escape key follows as a message of its own. The mark lets KeyPress
    // swallow it, since the key has done its work.
    FIsKeyPressHandled = true;
    Key = 0;
}

// The order of the tests matters: the clear key and the click key are dealt with before the
// general permission test, and Tab, Enter and Escape only after it. A branch that sets Key to 0
// also keeps the later branches from matching.
void TcxCustomEdit::DoEditKeyDown(Word& Key, TShiftState Shift) {
    TcxCustomEditProperties* properties = ActiveProperties();
    const TShortCut shortCut = ShortCut(Key, Shift);
    if (properties->ClearKey() != 0 && shortCut == properties->ClearKey()) {
        ProcessClearKey();
        Key = 0;
        return;
    }
    // The clear key was ruled out above, so IsClearShortCut here tells whether there is a default
    // button that is enabled.
    if (shortCut == properties->ClickKey() && IsClearShortCut(Key, Shift)) {
        ProcessClickKey(Key);
        return;
    }
    if (!CanProcessKey(Key, Shift)) {
        // A refused key is still shown to the handler before it is swallowed.
        FireAfterKeyDown(Key, Shift);
        Key = 0;
        return;
    }
    const bool plainTab = Key == VK_TAB && Focused() && !Shift.Contains(ssCtrl) && !Shift.Contains(ssAlt);
    if (plainTab && !properties->InnerEditWantsTabs() && !WantsTabKey()) ProcessTabKey(Key, Shift);
    if (Key == VK_RETURN && properties->ValidateOnEnter()) ProcessEnterKey(Key);
    // Escape is taken only when something has been typed since entry and the editor can go back.
    // Otherwise Key stays set, so the container or form can use it, for instance to cancel a
    // dialog.
    if (Key == VK_ESCAPE && FModifiedAfterEnter && (IsOnDataStorage() || properties->IsResetEditClass()))
        ProcessEscapeKey(Key);
    // The range from VK_PRIOR to VK_DOWN covers Page Up, Page Down, End, Home and the four arrows.
    // They are swallowed unless the editor leaves navigation to others; keys already set to 0 fall
    // below the range and return here.
    if (HandlesNavigationKeys() || Key < VK_PRIOR || Key > VK_DOWN) return;
    FireAfterKeyDown(Key, Shift);
    Key = 0;
}

void TcxCustomEdit::KeyPress(Char& Key) {
    // Swallows exactly one character, before the container, the handlers or the editor listener
    // see it.
    if (FIsKeyPressHandled) {
        FIsKeyPressHandled = false;
        Key = 0;
        return;
    }
    TcxCustomEditContainer::KeyPress(Key);
    if (Key != 0) DoEditKeyPress(Key);
    if (IcxEditorListener* listener = cxEditorListener()) listener->EditorKeyPressed(this, Key);
}

void TcxCustomEdit::DoEditKeyPress(Char& Key) { CanProcessChar(Key); }

void TcxCustomEdit::KeyUp(Word& Key, TShiftState Shift) {
    TcxCustomEditContainer::KeyUp(Key, Shift);
    DoEditKeyUp(Key, Shift);
    if (IcxKeyboardListener* listener = cxKeyboardListener()) listener->KeyUp(Key, Shift);
}

// ---- Buttons

void TcxCustomEdit::DoButtonClick(Integer AButtonVisibleIndex) {
    if (AButtonVisibleIndex < 0 || AButtonVisibleIndex >= ViewInfo()->ButtonCount()) return;
    // The argument counts the buttons in the view info, while handlers receive the index in the
    // button collection. With three buttons of which the first is hidden, visible index 0 becomes
    // collection index 1.
    const Integer index = ViewInfo()->Buttons(AButtonVisibleIndex)->ButtonIndex;
    TcxCustomEditButton* button = ActiveProperties()->Buttons()->TcxCustomEditButtons::Items(index);
    if (TcxEditButtonActionLink* link = button->ActionLink()) link->Execute(this);
    if (FProperties->OnButtonClick()) FProperties->OnButtonClick()(this, index);
    if (FRepositoryItem && ActiveProperties()->OnButtonClick()) ActiveProperties()->OnButtonClick()(this, index);
}

void TcxCustomEdit::ClickDefaultButton() {
    TcxEditButtons* buttons = ActiveProperties()->Buttons();
    Integer visibleIndex = 0;
    for (Integer i = 0; i < buttons->Count(); ++i) {
        TcxCustomEditButton* button = buttons->TcxCustomEditButtons::Items(i);
        if (button->Default()) {
            // The search ends at the first default button even if it is hidden, so a hidden one
            // disables the click key. Counting visible buttons gives the index DoButtonClick
            // expects: a default button third in the collection, after a hidden and a visible one,
            // is clicked as 1.
            if (!button->Visible() || visibleIndex >= ViewInfo()->ButtonCount()) return;
            DoButtonClick(visibleIndex);
            return;
        }
        if (button->Visible()) ++visibleIndex;
    }
}

void TcxCustomEdit::ProcessViewInfoChanges() {
    TcxCustomEditViewInfo* viewInfo = ViewInfo();
    const Integer was = viewInfo->LastPressedButton, now = viewInfo->PressedButton;
    // The pressed button before and after the recalculation are compared, with -1 for none. No
    // difference means there is nothing to report.
    if (was == now) return;
    if (was != -1) {
        DoButtonUp(was);
        // A release counts as a click only while the mouse is still over the button. Dragging off
        // it before letting go gives a button up without a click.
        if (viewInfo->SelectedButton == was) DoButtonClick(was);
    }
    if (now != -1) {
        if (TcxEditButtonFadingHelper* helper = viewInfo->Buttons(now)->FadingHelper()) helper->StopFading();
        DoButtonDown(now);
    }
}

// ---- Mouse and view state

TcxEditSizeProperties TcxCustomEdit::GetEditSizeProperties() {
    TcxEditSizeProperties properties;
    properties.Height = -1;
    properties.MaxLineCount = 1;
    // CanResize keeps cxMaxInt as it is but replaces any real width here with the width being
    // proposed.
    properties.Width = IsWidthFollowingContent() && !IsHeightFollowingWidth() ? cxMaxInt : Width();
    return properties;
}

bool TcxCustomEdit::IsWidthFollowingContent() { return ActiveProperties()->ButtonsViewStyle() == bvsButtonsAutoWidth; }

void TcxCustomEdit::InitializeViewData(TcxCustomEditViewData* AViewData) {
    AViewData->SetEdit(this);
    AViewData->Enabled = Enabled();
    AViewData->Focused = Focused();
    AViewData->IsDesigning = IsDesigning();
    AViewData->InnerEdit = FInnerEdit;
    // A null handle marks a control without a window; calculating a view must not bring the window
    // into being.
    AViewData->WindowHandle = HandleAllocated() ? Handle() : nullptr;
    if (FIsInplace) AViewData->EditContentParams = ContentParams;
}

// The view data is created on each call and belongs to the caller.
TcxCustomEditViewData* TcxCustomEdit::CreateEditViewData() {
    TcxCustomEditViewData* viewData = ActiveProperties()->CreateViewData(Style(), FIsInplace);
    InitializeViewData(viewData);
    return viewData;
}

void TcxCustomEdit::RecalculateAtPoint(const TPoint& P, TcxMouseButton Button, TShiftState Shift, bool AIsMouseEvent) {
    const bool wasHot = ViewInfo()->ContainerState.Contains(csHotTrack);
    std::unique_ptr<TcxCustomEditViewData> viewData(CreateEditViewData());
    // Without a window there is no canvas of its own to measure text on, so the screen's is
    // borrowed.
    if (HandleAllocated()) {
        viewData->Calculate(Canvas(), TRect{0, 0, Width(), Height()}, P, Button, Shift, ViewInfo(), AIsMouseEvent);
    } else {
        TcxScreenCanvas canvas;
        viewData->Calculate(&canvas, TRect{0, 0, Width(), Height()}, P, Button, Shift, ViewInfo(), AIsMouseEvent);
    }
    const bool isHot = ViewInfo()->ContainerState.Contains(csHotTrack);
    // A fade starts only when the hot state flips; moving the mouse within the editor does not
    // start it again.
    if (wasHot != isHot && GetFader()) isHot ? GetFader()->FadeIn(this) : GetFader()->FadeOut(this);
}

bool TcxCustomEdit::CanFadeEditor() { return ViewInfo()->FadingAvailable() && !FIsInplace; }

// The editor drawn from a fresh view info calculated with the mouse at P.
TcxBitmap32* TcxCustomEdit::CreateFadingImage(const TPoint& P) {
    // The bitmap passes to the caller, who has to free it.
    auto* image = new TcxBitmap32(Width(), Height(), true);
    std::unique_ptr<TcxCustomEditViewInfo> viewInfo(ActiveProperties()->CreateViewInfo());
    std::unique_ptr<TcxCustomEditViewData> viewData(CreateEditViewData());
    viewData->Calculate(image->cxCanvas(), TRect{0, 0, Width(), Height()}, P, cxmbNone, {}, viewInfo.get(), false);
    viewInfo->SetEdit(this);
    viewInfo->Paint(image->cxCanvas());
    return image;
}

void TcxCustomEdit::GetEditorFadingImages(TcxBitmap32*& AImage1, TcxBitmap32*& AImage2) {
    // The first image has the mouse outside, at (-1, -1), and so shows the plain look. The second
    // has it in the middle, at (50, 10) for an editor of 100 by 20, and shows the hot look.
    AImage1 = CreateFadingImage(TPoint{-1, -1});
    AImage2 = CreateFadingImage(TPoint{Width() / 2, Height() / 2});
}

bool TcxCustomEdit::IsDoubleBufferedPaint() {
    return TcxCustomEditContainer::IsDoubleBufferedPaint() || (GetFader() && GetFader()->Contains(this));
}

void TcxCustomEdit::RefreshHotTrackAtCursor() {
    TPoint P{-1, -1};
    if (HandleAllocated()) P = ScreenToClient(SafeGetCursorPos());
    RecalculateAtPoint(P, cxmbNone, KeyboardStateToShiftState(), false);
}

bool TcxCustomEdit::RefreshViewState(const TPoint& P, TcxMouseButton AButton, bool AIsMouseEvent, TShiftState AShift) {
    TControl* capture = GetCaptureControl();
    // Another control holds the mouse, so a button pressed here can no longer be released here and
    // is forgotten.
    if (capture && capture != this) FCaptureButtonVisibleIndex = -1;
    std::unique_ptr<TcxCustomEditViewInfo> old;
    // The copy of the former state lets Repaint redraw only what differs. Without a mouse event
    // there is no copy, and the full branch below runs in any case.
    if (AIsMouseEvent) {
        old.reset(ActiveProperties()->CreateViewInfo());
        old->Assign(ViewInfo());
    }
    // Must run while the view info still holds the previous calculation, because the next step
    // overwrites the button states.
    ViewInfo()->RememberButtonStates();
    RecalculateAtPoint(P, AButton, AShift, AIsMouseEvent);
    const TRect innerEditRect = IsEditClass() && InnerControl() ? InnerControl()->BoundsRect() : TRect{};
    if (ViewInfo()->Repaint(this, innerEditRect, old.get()) || !old) {
        AlignInnerControl();
        // Aligning the inner control may have changed the editor's size, so everything is
        // calculated again for the bounds it has now.
        RecalculateAtPoint(P, AButton, AShift, AIsMouseEvent);
        UpdateWindowRegion();
    }
    if (ViewInfo()->ContainerState.Contains(csHotTrack)) BeginMouseTracking(this, ViewInfo()->Bounds, this);
    return true;
}

// An editor shown in place stands for its host's cell: tabbing from it goes to the controls
// around the host, not back into the host itself.
void TcxCustomEdit::GetTabOrderList(std::vector<TWinControl*>& List) {
    TcxCustomEditContainer::GetTabOrderList(List);
    if (IsInplace() && Visible()) std::erase(List, Parent());
}

void TcxCustomEdit::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    // The click that activated an in-place editor went to its host, so the system does not see the
    // next press as a double click. The running timer supplies that; a press on a button remains
    // an ordinary press.
    if (Button == mbLeft && FDblClickTimer->Enabled()) {
        FDblClickTimer->SetEnabled(false);
        if (ViewInfo()->GetPartAtPoint(TPoint{X, Y}) < 0) DblClick();
    }
    TcxCustomEditContainer::MouseDown(Button, Shift, X, Y);
    if (Button == mbLeft && MouseCapture()) {
        RefreshContainer({X, Y}, cxMouseButtonOf(Button), true, Shift);
        const Integer part = ViewInfo()->GetPartAtPoint(TPoint{X, Y});
        if (part >= 0 && ViewInfo()->Buttons(part)->Data.State == ebsPressed) FCaptureButtonVisibleIndex = part;
    }
}

void TcxCustomEdit::DblClick() {
    const TPoint P = HandleAllocated() ? ScreenToClient(SafeGetCursorPos()) : TPoint{-1, -1};
    // Two quick clicks on a button must press it twice, so the double click is turned back into a
    // press and a click.
    if (ViewInfo()->GetPartAtPoint(P) >= 0) {
        MouseDown(mbLeft, {ssLeft}, P.X, P.Y);
        Click();
        return;
    }
    TcxCustomEditContainer::DblClick();
}

void TcxCustomEdit::HandleDblClickTimer(TObject*) { FDblClickTimer->SetEnabled(false); }

bool TcxCustomEdit::CanFocusOnClick() { return TcxCustomEditContainer::CanFocusOnClick() && FNeedFocusOnClick; }

// ---- In-place activation

void TcxCustomEdit::Activate(TcxCustomEditData*& AEditData, bool ANeedSetFocus) {
    if (!AEditData)
        if (TClass dataClass = GetEditDataClass()) {
            // The editor owns data it creates itself and keeps it until it is destroyed. The host
            // gets a pointer it must not free or use beyond that.
            FOwnedEditData.emplace_back(dataClass->Create<TcxCustomEditData>(this));
            AEditData = FOwnedEditData.back().get();
        }
    FEditData = AEditData;
    if (FEditData && FEditData->Cleared()) {
        HandleEditDataCleared();
        FEditData->SetCleared(false);
    }
    SetVisible(true);
    SyncDisplayValue();
    // Follows SyncDisplayValue, because writing the inner text can mark the editor modified
    // although the user has done nothing yet.
    SetEditModified(false);
    InplaceParams.MultiRowParent = true;
    if (HandleAllocated() && CanFocus() && ANeedSetFocus) FocusAndSelect();
}

void TcxCustomEdit::FocusAndSelect() {
    SetFocus();
    if (ActiveProperties()->AutoSelect()) SelectAll();
}

void TcxCustomEdit::ActivateByKey(Char Key, TcxCustomEditData*& AEditData) {
    InstallWindowProcHook();
    // The hook stays until the method returns, so it covers both the activation and the character
    // sent below.
    TScopeGuard unhook([this] { RemoveWindowProcHook(); });
    Activate(AEditData, true);
    if (SendActivationKey(Key) && HandleAllocated()) {
        // A mark left by an earlier Escape would make KeyPress swallow the very character that
        // opened the editor.
        FIsKeyPressHandled = false;
        SendCharMessage(this, WPARAM(Key));
    }
}

void TcxCustomEdit::ActivateByMouse(TShiftState Shift, Integer X, Integer Y, TcxCustomEditData*& AEditData) {
    Activate(AEditData, FNeedFocusOnClick);
    TPoint P{X, Y};
    // The point comes in the parent's coordinates and goes by way of the screen into the editor's
    // own. An editor whose client area starts at (40, 10) turns (45, 12) into (5, 2).
    if (Parent()) P = ScreenToClient(Parent()->ClientToScreen(P));
    if (Shift.Contains(ssLeft)) {
        // The press is played again for the editor, preceded by a move so that the part under the
        // mouse is known before the button goes down.
        SendMouseMessage(this, WM_MOUSEMOVE, {}, P);
        SendMouseMessage(this, WM_LBUTTONDOWN, Shift, P);
        // If the user has already let go, the real release went elsewhere and will not come here.
        // The capture taken by the replayed press would then stay, so it is given up.
        if ((GetAsyncKeyState(VK_LBUTTON) & 0x8000) == 0 && GetCaptureControl() == this) ReleaseCapture();
    } else {
        SendMouseMessage(this, WM_LBUTTONUP, Shift, P);
    }
    FDblClickTimer->SetInterval(GetDoubleClickTime());
    FDblClickTimer->SetEnabled(true);
}

bool TcxCustomEdit::Deactivate() {
    FDblClickTimer->SetEnabled(false);
    const bool valid = ValidateWithPropertiesOptions(false);
    // When validation fails, the text on screen stays as typed and the false result tells the host
    // to keep the editor open.
    if (valid) {
        SyncDisplayValue();
        FIsEditValidated = true;
    }
    return valid;
}

void TcxCustomEdit::InstallWindowProcHook() {
    // At most one hook exists at a time; a second call while it is installed does nothing.
    if (!FInnerEdit || FWindowProcObject) return;
    FWindowProcObject = GetWindowProcController()->Add(FInnerEdit->GetControl(),
                                                       [this](TMessage& Message) { HandleLinkedWindowMessage(Message); });
}

void TcxCustomEdit::RemoveWindowProcHook() {
    if (FWindowProcObject && GetWindowProcController()) GetWindowProcController()->Remove(FWindowProcObject);
    FWindowProcObject = nullptr;
}

void TcxCustomEdit::HandleLinkedWindowMessage(TMessage& Message) {
    if (FWindowProcObject) FWindowProcObject->DefaultProc(Message);
}

bool TcxCustomEdit::IsChildWindow(HWND AWnd) { return HandleAllocated() && WindowLeadsTo(Handle(), AWnd); }

// ---- Messages: hints, dialog characters, clipboard

void TcxCustomEdit::HandleHintShow(TMessage& Message) {
    auto* info = reinterpret_cast<THintInfo*>(Message.LParam);
    const Integer part = ViewInfo()->GetPartAtPoint(info->CursorPos);
    if (part == ecpNone || part == ecpEditArea) {
        if (part == ecpNone) {
            // A result of 1 suppresses the hint, as there is no part of the editor under the
            // cursor.
            Message.Result = 1;
            return;
        }
    }
    String hint = ViewInfo()->GetPartHint(part);
    if (hint.empty() && ShowHint()) hint = Hint();
    info->HintStr = GetShortHint(hint);
    // The hint belongs to this rectangle, so moving to another part, such as the next button, asks
    // for a hint again.
    info->CursorRect = ViewInfo()->GetPartBounds(part);
    Message.Result = 0;
}

void TcxCustomEdit::HandleClipboardMessage(TMessage& Message) {
    const bool canChange = !ActiveProperties()->ReadOnly() && FDataBinding->IsDataAvailable();
    const bool saved = FIsUserAction;
    TScopeGuard restore([this, saved] { FIsUserAction = saved; });
    switch (Message.Msg) {
        case WM_COPY: CopyToClipboard(); break;
        case WM_CUT:
            FIsUserAction = true;
            // A value that must not change can still be copied, so cutting turns into copying,
            // while pasting is dropped.
            canChange ? CutToClipboard() : CopyToClipboard();
            break;
        case WM_PASTE:
            if (!canChange) break;
            FIsUserAction = true;
            WithChangeEventsLocked([this] { PasteFromClipboard(); });
            break;
    }
}

// Serves inner edits that do not process clipboard messages themselves. True means the message is
// done with and the inner control's own handling must not run.
bool TcxCustomEdit::DoInnerControlDefaultHandler(TMessage& Message) {
    if (!FInnerEdit || FInnerEdit->CanProcessClipboardMessages()) return false;
    const bool saved = FIsUserAction;
    TScopeGuard restore([this, saved] { FIsUserAction = saved; });
    switch (Message.Msg) {
        case WM_CUT:
            FIsUserAction = true;
            DoEditing() ? CutToClipboard() : CopyToClipboard();
            return true;
        case WM_PASTE:
            FIsUserAction = true;
            if (DoEditing()) PasteFromClipboard();
            return true;
        case WM_CLEAR: DoEditing(); return false;
        default: return false;
    }
}

void TcxCustomEdit::WndProc(TMessage& Message) {
    switch (Message.Msg) {
        case CM_HINTSHOW: HandleHintShow(Message); return;
        case WM_CUT:
        case WM_COPY:
        case WM_PASTE: HandleClipboardMessage(Message); return;
        case CM_DIALOGCHAR: {
            TcxCustomEditViewInfo* viewInfo = ViewInfo();
            for (Integer i = 0; i < viewInfo->ButtonCount(); ++i) {
                TcxEditButtonViewInfo* info = viewInfo->Buttons(i);
                TcxCustomEditButton* button = ActiveProperties()->Buttons()->TcxCustomEditButtons::Items(info->ButtonIndex);
                // A button answers its accelerator only if it is enabled and shows text. The
                // result of 1 reports the character as handled, so it is not offered to other
                // controls.
                if (button->Enabled() && button->Kind() == bkText && IsAccel(Word(Message.WParam), button->Caption())) {
                    DoButtonClick(i);
                    Message.Result = 1;
                    return;
                }
            }
            break;
        }
        case WM_CONTEXTMENU:
            if (FInnerEdit && Message.WParam == WPARAM(FInnerEdit->GetControl()->Handle())) {
                SetFocus();
                // The message names the inner window. It is pointed at the editor, so that the
                // editor's own popup menu is used.
                Message.WParam = WPARAM(Handle());
            }
            break;
    }
    TcxCustomEditContainer::WndProc(Message);
}

// ---- Focus

void TcxCustomEdit::CMEnter(TMessage& Message) {
    TcxCustomEditContainer::CMEnter(Message);
    if (FInnerEdit && FDataBinding->CanModify() && !ActiveProperties()->ReadOnly()) FInnerEdit->SetReadOnly(false);
}

void TcxCustomEdit::DoEnter() {
    // Focus that moves while a validation error is being dealt with is not a new entry, and
    // treating it as one would lose the modified state.
    if (FValidateErrorProcessing) return;
    HandleEnter();
    // The inner edit is focused with its own AutoSelect off, so the editor selects here: a
    // user who enters by keyboard types over the whole value. A click places the caret where
    // it lands instead.
    if (!IsInplace() && ActiveProperties()->AutoSelect() && GetKeyState(VK_LBUTTON) >= 0) SelectAll();
    ShortRefreshContainer(false);
    if (IcxEditorListener* listener = cxEditorListener()) listener->EditorEntered(this, InnerControl());
}

void TcxCustomEdit::HandleEnter() {
    // Refreshing the text on entry can change the modified flags, so they are saved around it. The
    // inner block ends before FModifiedAfterEnter is cleared, since a later restore would bring
    // the old mark back.
    SaveModifiedState();
    {
        TScopeGuard restore([this] { RestoreModifiedState(); });
        TcxCustomEditContainer::DoEnter();
        if (RefreshDisplayOnFocusChange()) FDataBinding->UpdateDisplayValue();
        if (ActiveProperties()->IsResetEditClass()) FPrevEditValue = EditValue();
        if (RefreshDisplayOnFocusChange()) SyncDisplayValue();
    }
    FModifiedAfterEnter = false;
}

void TcxCustomEdit::FocusChanged() {
    if (IsDestroying() || FValidateErrorProcessing) return;
    // The editor counts as focused only while the application is active, so switching to another
    // program is reported as losing the focus.
    const bool focused = Focused() && Application->Active();
    if (focused != FFocused) {
        FFocused = focused;
        TcxCustomEditContainer::FocusChanged();
        DoFocusChanged();
    }
}

void TcxCustomEdit::DoFocusChanged() {
    UpdateDrawValue();
    TCustomForm* form = GetParentForm();
    // A modal form that is already hidden and closing with a result other than Cancel takes the
    // focus away, so the pending text is validated here. After Cancel it is meant to be thrown
    // away.
    if (form && form->FormState().Contains(fsModal) && !form->Visible() && form->ModalResult() != mrNone &&
        form->ModalResult() != mrCancel)
        ValidateWithPropertiesOptions(false);
}

void TcxCustomEdit::DoExit() {
    if (IsDestroying() || FValidateErrorProcessing) return;
    const bool saved = FIsUserAction;
    // What is stored on leaving finishes an earlier edit and is not a new one, so StoreEditValue
    // must not ask for permission again.
    FIsUserAction = false;
    TScopeGuard restore([this, saved] { FIsUserAction = saved; });
    if (IcxEditorListener* listener = cxEditorListener()) listener->EditorLeft(this);
    HandleExit();
}

bool TcxCustomEdit::IsFocusedInForm() {
    TCustomForm* form = GetParentForm();
    return form && form->ActiveControl() == this;
}

void TcxCustomEdit::FocusInnerControl() {
    if (FInnerEdit)
        FInnerEdit->SafelySetFocus();
    else
        TcxCustomEditContainer::FocusInnerControl();
}

void TcxCustomEdit::CreateHandle() {
    TcxCustomEditContainer::CreateHandle();
    // When the window is created again while the editor has the focus, the focus has to be carried
    // on to the new inner window.
    if (Focused() && FInnerEdit) FInnerEdit->SafelySetFocus();
}

// ---- Size, anchors and streaming

void TcxCustomEdit::WriteAutoSize(bool Value) {
    if (FIsInplace || FAutoSize == Value) return;
    FAutoSize = Value;
    HandleAutoSizeChanged();
    // Switching auto size off leaves the bounds as they are; only switching it on has to work out
    // a size.
    if (!Value) return;
    if (!IsCreating() && !IsDestroying() && Parent() && !HandleAllocated()) HandleNeeded();
    ShortRefreshContainer(false);
    SetInnerControlBoundsToClient();
}

void TcxCustomEdit::UpdateAnchors() {
    // While a form is being read the anchors come from the stream, and Left or Width may still
    // lack their final values.
    if (IsLoading() || ComponentState().Contains(csReading)) return;
    TcxEditAlignment* alignment = ActiveProperties()->Alignment();
    // The anchor is the point that stays put when the width changes: the middle for centred text,
    // else the right edge. Centred, Left 10 and Width 101 give 10 + 51 = 61.
    // SetInnerControlBoundsToClient rounds up in the same way, so an unchanged width leads back to
    // Left 10.
    if (UsesAnchorX())
        FAnchorX = alignment->Horz() == taCenter ? Left() + Integer(std::ceil(Width() / 2.0)) : Left() + Width();
    if (UsesAnchorY())
        FAnchorY = alignment->Vert() == taVCenter ? Top() + Integer(std::ceil(Height() / 2.0)) : Top() + Height();
}

void TcxCustomEdit::SetInnerControlBoundsToClient() {
    if (IsAutoSizeActive() && !IsLoading()) {
        Integer width = Width(), height = Height();
        CanResize(width, height);
        if (width != Width() || height != Height()) {
            if (UsesAnchors() && IsWidthFollowingContent() && !IsHeightFollowingWidth()) {
                // The first sizing after loading uses the anchors as they were read. Later ones
                // take them from the current bounds, which the user or program may have moved.
                if (!FIsFirstSetSize) UpdateAnchors();
                FIsFirstSetSize = false;
                const bool centred = ActiveProperties()->Alignment()->Horz() == taCenter;
                // An anchor of cxMaxInt was never set, so Left is kept. For a right edge, Left 50
                // and Width 100 give the anchor 150; a new width of 120 moves Left to 30 and the
                // edge stays at 150.
                const Integer x = FAnchorX == cxMaxInt ? Left()
                                  : centred         ? FAnchorX - Integer(std::ceil(width / 2.0))
                                                    : FAnchorX - width;
                SetBounds(x, Top(), width, height);
            } else {
                SetBounds(Left(), Top(), width, height);
            }
        }
    }
    AdjustInnerEditPosition();
}

void TcxCustomEdit::AdjustInnerEditPosition() {
    if (!FInnerEdit) return;
    FInnerEdit->GetControl()->SetBoundsRect(ViewInfo()->InnerEditRect);
}

void TcxCustomEdit::RequestAlign() {
    TcxCustomEditContainer::RequestAlign();
    // SetBounds asks for alignment again and would lead back here without end; the flag stops the
    // inner call.
    if (FApplyingAlignAutoSize || !IsAutoSizeActive() || IsLoading() || IsDestroying() || !Parent()) return;
    FApplyingAlignAutoSize = true;
    TScopeGuard done([this] { FApplyingAlignAutoSize = false; });
    SetInnerControlBoundsToClient();
}

bool TcxCustomEdit::CanResize(Integer& NewWidth, Integer& NewHeight) {
    const bool result = TcxCustomEditContainer::CanResize(NewWidth, NewHeight);
    if (!IsAutoSizeActive() || IsLoading()) return result;
    TcxEditSizeProperties sizeProperties = GetEditSizeProperties();
    // A real width is replaced by the proposed one, so the height is measured for the text as it
    // will then wrap.
    if (sizeProperties.Width != cxMaxInt) sizeProperties.Width = NewWidth;
    std::unique_ptr<TcxCustomEditViewData> viewData(CreateEditViewData());
    TcxScreenCanvas canvas;
    const TSize size = viewData->GetEditSize(&canvas, EditValue(), sizeProperties);
    const TAlign align = Align();
    // A side that alignment stretches is left to the parent. With alTop the width stays as given
    // and the height follows the content; with alLeft it is the other way round.
    if (IsWidthFollowingContent() && align != alTop && align != alBottom && align != alClient && align != alCustom)
        NewWidth = size.cx;
    if (align != alLeft && align != alRight && align != alClient && align != alCustom) NewHeight = size.cy;
    return result;
}

bool TcxCustomEdit::IsHeightWritten(TFiler* Filer) {
    // A height that auto size works out need not be stored. In an inherited form it is written
    // only when it differs from the ancestor's.
    if (IsAutoSizeActive()) return false;
    auto* ancestor = dynamic_cast<TcxCustomEdit*>(Filer->Ancestor());
    return !ancestor || ancestor->Height() != Height();
}

bool TcxCustomEdit::IsWidthWritten(TFiler* Filer) {
    if (IsAutoSizeActive() && IsWidthFollowingContent() && !IsHeightFollowingWidth()) return false;
    auto* ancestor = dynamic_cast<TcxCustomEdit*>(Filer->Ancestor());
    return !ancestor || ancestor->Width() != Width();
}

void TcxCustomEdit::ReadHeight(TReader* Reader) { SetHeight(Integer(Reader->ReadInteger())); }
void TcxCustomEdit::WriteHeight(TWriter* Writer) { Writer->WriteInteger(Height()); }
void TcxCustomEdit::ReadWidth(TReader* Reader) { SetWidth(Integer(Reader->ReadInteger())); }
void TcxCustomEdit::WriteWidth(TWriter* Writer) { Writer->WriteInteger(Width()); }
void TcxCustomEdit::ReadAnchorX(TReader* Reader) {
    FAnchorX = Integer(Reader->ReadInteger());
    FAnchorXToScale = true;
}
void TcxCustomEdit::WriteAnchorX(TWriter* Writer) { Writer->WriteInteger(FAnchorX); }
void TcxCustomEdit::ReadAnchorY(TReader* Reader) {
    FAnchorY = Integer(Reader->ReadInteger());
    FAnchorYToScale = true;
}

// Outside loading every anchor follows the new pixel density; while loading only those read.
void TcxCustomEdit::ChangeScale(Integer M, Integer D) {
    TcxCustomEditContainer::ChangeScale(M, D);
    const bool all = !IsLoading();
    // An anchor still at cxMaxInt is unset and must stay so. Going from 96 to 144 turns an anchor
    // of 100 into 150.
    if ((all || FAnchorXToScale) && FAnchorX != cxMaxInt) FAnchorX = MulDiv(FAnchorX, M, D);
    if ((all || FAnchorYToScale) && FAnchorY != cxMaxInt) FAnchorY = MulDiv(FAnchorY, M, D);
    // Cleared so that an anchor read from the stream is scaled just once during loading.
    FAnchorXToScale = FAnchorYToScale = false;
}
void TcxCustomEdit::WriteAnchorY(TWriter* Writer) { Writer->WriteInteger(FAnchorY); }

void TcxCustomEdit::DefineProperties(TFiler* Filer) {
    TcxCustomEditContainer::DefineProperties(Filer);
    Filer->DefineProperty(u"Height", [this](TReader* R) { ReadHeight(R); }, [this](TWriter* W) { WriteHeight(W); },
                          IsHeightWritten(Filer));
    Filer->DefineProperty(u"Width", [this](TReader* R) { ReadWidth(R); }, [this](TWriter* W) { WriteWidth(W); },
                          IsWidthWritten(Filer));
    // Brings the anchors up to date before they are written; while reading, UpdateAnchors returns
    // without touching them.
    if (UsesAnchors()) UpdateAnchors();
    Filer->DefineProperty(u"AnchorX", [this](TReader* R) { ReadAnchorX(R); }, [this](TWriter* W) { WriteAnchorX(W); },
                          UsesAnchorX());
    Filer->DefineProperty(u"AnchorY", [this](TReader* R) { ReadAnchorY(R); }, [this](TWriter* W) { WriteAnchorY(W); },
                          UsesAnchorY());
}

void TcxCustomEdit::ReadState(TReader* Reader) {
    // Properties arrive one at a time from the stream. Detached, they cannot trigger a refresh for
    // each; Loaded attaches them again.
    AttachToProperties(FProperties.get(), false);
    TcxCustomEditContainer::ReadState(Reader);
}

void TcxCustomEdit::Loaded() {
    FIsFirstSetSize = true;
    TcxCustomEditContainer::Loaded();
    WithChangeEventsLocked([this] {
        LockClick(true);
        TScopeGuard unlock([this] { LockClick(false); });
        FDataBinding->UpdateNotConnectedDBEditDisplayValue();
        ShortRefreshContainer(false);
        // With a repository item in force the editor's own properties stay detached, as
        // SetRepositoryItem left them.
        if (!FRepositoryItem) AttachToProperties(FProperties.get(), true);
        PropertiesChanged(ActiveProperties());
        ViewInfo()->Shadow = false;
        ApplyContainerStyle(Style());
    });
}

void TcxCustomEdit::SetParent(TWinControl* AParent) {
    TcxCustomEditContainer::SetParent(AParent);
    if (!AParent || !FIsJustCreated) return;
    // Cleared before the calls below, so a later change of parent does not repeat them. While
    // loading, the rest is left to Loaded.
    FIsJustCreated = false;
    FDataBinding->UpdateNotConnectedDBEditDisplayValue();
    if (!IsLoading()) {
        PropertiesChanged(ActiveProperties());
        FDataBinding->UpdateDisplayValue();
    }
}

// ---- Container overrides

TRect TcxCustomEdit::GetBorderExtent() {
    // The extent is what lies between the outer bounds and the shadow rectangle on each side.
    // Bounds of (0, 0, 100, 20) around (2, 2, 98, 18) give 2 on all four sides.
    const TRect& bounds = ViewInfo()->Bounds;
    const TRect& shadow = ViewInfo()->ShadowRect;
    return TRect{shadow.Left - bounds.Left, shadow.Top - bounds.Top, bounds.Right - shadow.Right,
                 bounds.Bottom - shadow.Bottom};
}

Integer TcxCustomEdit::GetSkinEditorState() {
    if (Enabled() && ActiveProperties()->ReadOnly()) return 3;
    return TcxCustomEditContainer::GetSkinEditorState();
}

TRect TcxCustomEdit::GetExtraRegionBounds() { return ViewInfo()->ErrorBounds(); }

TcxContainerStyleValues TcxCustomEdit::GetNotPublishedStyleValues() {
    return {svButtonStyle, svButtonTransparency, svPopupBorderStyle, svGradientButtons, svGradient,
            svGradientDirection};
}

bool TcxCustomEdit::AreVisualStylesUsed() {
    return TcxCustomEditViewData::IsNativeStyle(Style()->LookAndFeel());
}

// ---- Painting

bool TcxCustomEdit::ParentHasClass(const String& AClassName) {
    for (TWinControl* parent = Parent(); parent; parent = parent->Parent())
        if (parent->ClassNameIs(AClassName)) return true;
    return false;
}

// A data-control panel paints copies of its first row; no such panel exists in this program,
// so the check is kept for the editors that a host with one may use.
bool TcxCustomEdit::PaintsDataBoundCopy() {
    // The special path is needed only when the row's stored value differs from the editor's and
    // the user has typed nothing; otherwise normal painting already shows the right value.
    return IsOnDataStorage() && ControlState().Contains(csPaintCopy) &&
           !VarEqualsExactType(EditValue(), FDataBinding->StoredValue()) && !FModifiedAfterEnter &&
           ParentHasClass(u"TDBCtrlPanel");
}

void TcxCustomEdit::DrawDataBoundCopy() {
    std::unique_ptr<TcxCustomEditViewInfo> viewInfo(ActiveProperties()->CreateViewInfo());
    std::unique_ptr<TcxCustomEditViewData> viewData(CreateEditViewData());
    const TRect client = ViewInfo()->ClientRect;
    // A separate view info is used, so the state of the live editor, such as its pressed buttons,
    // is not disturbed.
    viewData->Calculate(Canvas(), client, TPoint{-1, -1}, cxmbNone, {}, viewInfo.get(), false);
    viewData->EditValueToDrawValue(FDataBinding->StoredValue(), viewInfo.get());
    viewInfo->Paint(Canvas());
    // Takes the painted area out of the clip region, so later drawing on the same canvas does not
    // cover it.
    Canvas()->ExcludeClipRect(client);
}

void TcxCustomEdit::Paint() {
    if (PaintsDataBoundCopy()) {
        DrawDataBoundCopy();
        return;
    }
    TcxCustomEditContainer::Paint();
}

// ---- Shared routines

bool VarEqualsExactType(const Variant& V1, const Variant& V2) {
    return VarType(V1) == VarType(V2) && VarSameValue(V1, V2);
}

bool VarEqualsCompatible(const Variant& V1, const Variant& V2) {
    // Two numbers may differ in type, as may two kinds of string; any other pair must have the
    // same type. The integer 5 equals the double 5.0 here but not in VarEqualsExactType, and the
    // string "5" does not equal the number 5 in either.
    const bool comparable = (VarIsNumeric(V1) && VarIsNumeric(V2)) || VarType(V1) == VarType(V2) ||
                            (VarIsStr(V1) && VarIsStr(V2));
    return comparable && VarSameValue(V1, V2);
}

bool IsWhiteSpaceChar(Char C) {
    // The null character counts as white space, while the vertical tab, 11, does not.
    return C == 0 || C == 9 || C == 10 || C == 12 || C == 13 || C == u' ';
}

void SendKeyMessage(TWinControl* AControl, UINT AMessage, WPARAM AKey) {
    // SendMessage returns after the control has handled the message, so its effects are in place
    // for the next line of the caller. The last argument is 0, so no repeat count or scan code
    // goes along.
    SendMessage(AControl->Handle(), AMessage, AKey, 0);
}

void SendKeyDownMessage(TWinControl* AControl, WPARAM AKey) { SendKeyMessage(AControl, WM_KEYDOWN, AKey); }

void SendCharMessage(TWinControl* AControl, WPARAM AKey) { SendKeyMessage(AControl, WM_CHAR, AKey); }

void SendMouseMessage(TWinControl* AControl, UINT AMessage, TShiftState AShift, const TPoint& APoint) {
    WPARAM flags = 0;
    if (AShift.Contains(ssLeft)) flags |= MK_LBUTTON;
    if (AShift.Contains(ssRight)) flags |= MK_RBUTTON;
    if (AShift.Contains(ssMiddle)) flags |= MK_MBUTTON;
    if (AShift.Contains(ssShift)) flags |= MK_SHIFT;
    if (AShift.Contains(ssCtrl)) flags |= MK_CONTROL;
    // Each coordinate is cut to 16 bits, with X in the low half: (5, 2) becomes 0x00020005. A
    // negative value survives if the receiver reads its half as signed.
    SendMessage(AControl->Handle(), AMessage, flags, MAKELPARAM(WORD(APoint.X), WORD(APoint.Y)));
}

void AddRegion(HRGN ADest, HRGN ASource) { CombineRgn(ADest, ADest, ASource, RGN_OR); }

TComponent* FindOwnerComponent(TPersistent* APersistent) {
    // The walk starts with the object itself, so a component is its own answer. Null is returned
    // when the chain ends without meeting a component.
    for (TPersistent* owner = APersistent; owner; owner = owner->GetOwner())
        if (auto* component = dynamic_cast<TComponent*>(owner)) return component;
    return nullptr;
}

TShiftState ShiftOfMouseButton(TMouseButton AButton) {
    switch (AButton) {
        case mbLeft: return {ssLeft};
        case mbRight: return {ssRight};
        case mbMiddle: return {ssMiddle};
    }
    return {};
}

TShiftState ShiftOfCxMouseButton(TcxMouseButton AButton) {
    switch (AButton) {
        case cxmbNone: return {};
        case cxmbLeft: return {ssLeft};
        case cxmbRight: return {ssRight};
        case cxmbMiddle: return {ssMiddle};
    }
    return {};
}

// ---- Published properties

namespace {

// Registration runs during static initialisation, and the chain of && keeps it in order. Height
// and Width are marked as not stored because DefineProperties writes them under its own
// conditions; storing them here too would write them twice.
[[maybe_unused]] const bool customEditPublished = PublishProperties(
    TcxCustomEdit::StaticClass(),
    {PublishedPropertyOf<TControl>(u"Height", &TControl::Height, &TControl::SetHeight).NoDefault().Stored(false),
     PublishedPropertyOf<TControl>(u"Width", &TControl::Width, &TControl::SetWidth).NoDefault().Stored(false),
     PublishedProperty(u"RepositoryItem", &TcxCustomEdit::RepositoryItem, &TcxCustomEdit::SetRepositoryItem),
     PublishedProperty(u"PropertiesEvents", &TcxCustomEdit::PropertiesEvents, &TcxCustomEdit::SetPropertiesEvents)}) &&
    PublishInherited(TcxCustomEdit::StaticClass(), {u"Align", u"OnFocusChanged"}) &&
    // An editor reports its size through its properties and auto size.
    UnpublishInherited(TcxCustomEdit::StaticClass(), {u"OnResize"});

// What every editor can store beyond that; each editor class publishes the ones it shows.
[[maybe_unused]] const bool customEditDeclared = DeclareProperties(
    TcxCustomEdit::StaticClass(),
    {PublishedProperty(u"AutoSize", &TcxCustomEdit::AutoSize, &TcxCustomEdit::SetAutoSize).Default(true),
     PublishedPropertyOf<TcxCustomEdit>(u"EditValue", &TcxCustomEdit::EditValue, &TcxCustomEdit::SetEditValue),
     PublishedProperty(u"Transparent", &TcxCustomEdit::Transparent, &TcxCustomEdit::SetTransparent).Default(false),
     PublishedPropertyOf<TcxCustomEdit>(u"OnEditing", &TcxCustomEdit::OnEditing, &TcxCustomEdit::SetOnEditing)});

}  // namespace
