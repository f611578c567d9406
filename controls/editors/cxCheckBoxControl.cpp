// The check box control: its state derived from the edit value, toggling by mouse, Space and
// the caption's accelerator, the state streamed before the properties, and its registration.

#include "controls/editors/cxCheckBox.h"
#include "controls/editors/cxEditPublished.h"
#include "controls/editors/cxEditUnitLife.h"

#include "controls/editors/cxDropDownEdit.h"
#include "controls/editors/cxEditConsts.h"
#include "controls/editors/cxFilterControlUtils.h"
#include "platform/rtl/ResStrings.h"
#include "platform/rtl/TypeInfo.h"
#include "platform/ui/Forms.h"
#include "platform/win/Windows.h"
#include "platform/rtl/Updating.h"

// Virtual calls made while TcxCustomEdit's constructor runs do not reach this class's overrides,
// so InitializeEdit is called again here, where they do. An override of InitializeEdit in a
// further derived class is likewise not reached from this body.
TcxCustomCheckBox::TcxCustomCheckBox(TComponent* AOwner) : TcxCustomEdit(AOwner) {
    RecreateStyles();
    InitializeEdit();
    InitParentColor();
}

TcxCustomCheckBox::TcxCustomCheckBox(TComponent* AOwner, bool AIsInplace) : TcxCustomEdit(AOwner, AIsInplace) {
    RecreateStyles();
    InitializeEdit();
    InitParentColor();
}

// Sets the look flags and the starting value. The value is the properties' ValueUnchecked, not an
// empty one, because a value that equals neither ValueChecked nor ValueUnchecked reads as grayed.
void TcxCustomCheckBox::InitializeEdit() {
    TcxCustomEdit::InitializeEdit();
    TControlStyle style = ControlStyle();
    style.Exclude(csDoubleClicks);
    style.Include(csParentBackground);
    SetControlStyle(style);
    SetWidth(121);
    // StoreEditValue clicks and fires a change when the state moves. Both are locked here so that
    // creating a box raises no events, and the second False on unlocking drops whatever was held
    // back.
    LockChangeEvents(true);
    LockClick(true);
    SetInternalEditValue(ActiveProperties()->ValueOfState(cbsUnchecked));
    LockClick(false);
    LockChangeEvents(false, false);
}

// ---- State

TcxCheckBoxState TcxCustomCheckBox::State() {
    // During loading the edit value cannot be relied on, since the values it is compared with may
    // still be unread. A state already taken from the stream is therefore answered directly.
    if (IsLoading() && FIsLoadingStateAssigned) return FLoadingState;
    return ActiveProperties()->GetState(EditValue());
}

void TcxCustomCheckBox::SetState(TcxCheckBoxState Value) {
    // While loading, the state is only remembered, and Loaded turns it into an edit value once the
    // properties are known. A later call during loading replaces the earlier one.
    if (IsLoading()) {
        FLoadingState = Value;
        FIsLoadingStateAssigned = true;
        return;
    }
    // An edit value that already reads as the wanted state is left alone. Setting cbsGrayed over
    // some value that reads grayed, for example, does not replace it with ValueGrayed.
    if (State() == Value) return;
    Variant value;
    PrepareEditValue(Variant(Integer(Value)), value, InternalFocused());
    SetInternalEditValue(value);
}

void TcxCustomCheckBox::PrepareEditValue(const Variant& ADisplayValue, Variant& EditValue, bool) {
    // The display value is a state number: 1 (cbsChecked) gives ValueChecked, 2 gives ValueGrayed.
    // Text and other non-ordinal values become -1, which fails the range test just as 7 would, and
    // the result is an unassigned Variant.
    const Integer state = VarIsOrdinal(ADisplayValue) ? Integer(ADisplayValue) : -1;
    if (state >= cbsUnchecked && state <= cbsGrayed)
        EditValue = ActiveProperties()->ValueOfState(TcxCheckBoxState(state));
    else
        EditValue = Variant();
}

void TcxCustomCheckBox::Toggle() {
    WithChangeEventsLocked([this] {
        // The change is marked as the user's own for the length of the toggle. The previous mark
        // is put back by the guard even if a handler or the validation throws, so nested calls
        // keep the outer setting.
        const bool saved = FIsUserAction;
        FIsUserAction = true;
        TScopeGuard restore([this, saved] { FIsUserAction = saved; });
        // With AllowGrayed the cycle is unchecked, grayed, checked, unchecked. Without it a box
        // that starts grayed goes to checked and then alternates between the two plain states.
        switch (State()) {
            case cbsChecked: SetState(cbsUnchecked); break;
            case cbsGrayed: SetState(cbsChecked); break;
            case cbsUnchecked: SetState(ActiveProperties()->AllowGrayed() ? cbsGrayed : cbsChecked); break;
        }
        // The tests run from left to right, so validation takes place only when posting is both
        // asked for and possible. It must follow the switch, since it is the new value that gets
        // validated and posted.
        if (ActiveProperties()->ImmediatePost() && CanPostEditValue() && ValidateWithPropertiesOptions(false))
            InternalPostEditValue(false);
    });
}

// Click and change events follow the state, not the raw value: replacing one value that reads
// grayed by another raises neither here. The state is read from EditValue() on both sides of the
// inherited call, so what was really stored counts, not AValue.
void TcxCustomCheckBox::StoreEditValue(const Variant& AValue) {
    const TcxCheckBoxState before = ActiveProperties()->GetState(EditValue());
    TcxCustomEdit::StoreEditValue(AValue);
    const TcxCheckBoxState after = ActiveProperties()->GetState(EditValue());
    if (after != before) {
        // The layout's state is updated before the events. PropertiesChanged compares against it,
        // and would otherwise see a difference and raise the same click and change a second time.
        ViewInfo()->State = after;
        Click();
        FireChange();
    }
    ShortRefreshContainer(false);
}

void TcxCustomCheckBox::PropertiesChanged(TObject* Sender) {
    TcxCustomCheckBoxProperties* properties = ActiveProperties();
    // A caption assigned in the properties is carried to the control once. Clearing the mark keeps
    // later, unrelated property changes from overwriting a caption that was set on the control
    // itself.
    if (properties->IsCaptionAssigned()) {
        SetCaption(properties->Caption());
        properties->ClearCaptionAssigned();
    }
    // New properties can change what an unchanged edit value means. If the value is 1 and
    // ValueChecked goes from 1 to 2, the box turns from checked to grayed, provided ValueUnchecked
    // is not 1. That counts as a change of state, so it is repainted and, unless change events are
    // locked, announced.
    const TcxCheckBoxState state = State();
    if (ViewInfo()->State != state) {
        ViewInfo()->State = state;
        InvalidateCheckRect();
        if (!AreChangeEventsLocked()) {
            Click();
            FireChange();
        }
    }
    TcxCustomEdit::PropertiesChanged(Sender);
}

// ---- Action

bool TcxCustomCheckBox::IsStateStored() const {
    return !ActionLink() || !ActionLink()->IsCheckedLinked();
}

TClass TcxCustomCheckBox::GetActionLinkClass() { return TcxCheckBoxActionLink::StaticClass(); }

// Used when the state comes from an action and not from the user. The guard undoes both locks in
// reverse order even if SetChecked throws. During loading SetChecked only records the state for
// Loaded to apply.
void TcxCustomCheckBox::SetCheckedQuietly(bool Value) {
    LockChangeEvents(true);
    LockClick(true);
    TScopeGuard unlock([this] {
        LockClick(false);
        LockChangeEvents(false, false);
    });
    SetChecked(Value);
}

void TcxCustomCheckBox::ActionChange(TObject* Sender, bool CheckDefaults) {
    TcxCustomEdit::ActionChange(Sender, CheckDefaults);
    // Outside loading the action's state is let through. While the form loads, or while Loaded is
    // running (FIsLoaded), it is let through only if no loading state has been recorded yet.
    if (!((!IsLoading() && !FIsLoaded) || !FIsLoadingStateAssigned)) return;
    auto* action = dynamic_cast<TCustomAction*>(Sender);
    // With CheckDefaults a box that is already checked keeps its state; only one that is not
    // checked takes the action's.
    if (action && (!CheckDefaults || !Checked())) SetCheckedQuietly(action->Checked());
}

TcxCheckBoxActionLink::TcxCheckBoxActionLink(TObject* AClient)
    : TWinControlActionLink(AClient), FClient(dynamic_cast<TcxCustomCheckBox*>(AClient)) {}

// The link holds only while box and action agree. Once the user toggles the box away from the
// action, it stops following, and IsStateStored then lets its State be written to the form.
// FClient is null when the client is not a check box, so it is tested before use.
bool TcxCheckBoxActionLink::IsCheckedLinked() {
    return TWinControlActionLink::IsCheckedLinked() && FClient && FClient->State() != cbsGrayed &&
           FClient->Checked() == CustomAction()->Checked();
}

// This has to run before the action's own Checked takes the new value. When an action goes from
// False to True, the box still matches the old False and is set; if the action already answered
// True, the unchecked box would look unlinked and be skipped.
void TcxCheckBoxActionLink::SetChecked(bool Value) {
    if (IsCheckedLinked()) FClient->SetCheckedQuietly(Value);
}

// Applies the state that SetState recorded during loading, with clicks and change events locked so
// that opening a form raises none. FIsLoaded tells ActionChange that this step is still under way,
// and the guard resets it on every exit.
void TcxCustomCheckBox::Loaded() {
    LockChangeEvents(true);
    LockClick(true);
    TScopeGuard unlock([this] {
        FIsLoaded = false;
        LockClick(false);
        LockChangeEvents(false, false);
    });
    FIsLoaded = true;
    // The inherited call comes first because SetState writes an edit value only once IsLoading
    // answers False; before that it would merely record the state again.
    TcxCustomEdit::Loaded();
    if (FIsLoadingStateAssigned) {
        FIsLoadingStateAssigned = false;
        SetState(FLoadingState);
    } else if (!IsOnDataStorage()) {
        // Without a streamed state the box still holds the ValueUnchecked of construction time. If
        // the stream gave another one, say "N", the old value may read as grayed, and this call
        // replaces it with "N". A box on a data storage is left alone.
        SetState(cbsUnchecked);
    }
}

TcxEditSizeProperties TcxCustomCheckBox::GetEditSizeProperties() {
    TcxEditSizeProperties properties;
    properties.Height = -1;
    properties.MaxLineCount = ActiveProperties()->MultiLine() ? 0 : 1;
    // The width is that of the caption in the last calculated layout, so it is only as current as
    // ViewInfo's TextRect.
    properties.Width = ViewInfo()->TextRect.Width();
    return properties;
}

// ---- Look

TcxContainerStyleValues TcxCustomCheckBox::GetNotPublishedStyleValues() {
    TcxContainerStyleValues values = TcxCustomEdit::GetNotPublishedStyleValues();
    values.Include(TcxContainerStyleValue(3));
    return values;
}

// The parent's themed background shows through a standalone, opaque check box.
bool TcxCustomCheckBox::WantsParentBackground() {
    return AreVisualStylesUsed() && ParentBackground() && !IsInplace() && !Transparent();
}

void TcxCustomCheckBox::CMParentColorChanged(TMessage& Message) {
    TcxCustomEdit::CMParentColorChanged(Message);
    if (AreVisualStylesUsed() && ParentBackground()) Invalidate();
}

void TcxCustomCheckBox::InvalidateCheckRect() {
    // Asking for Handle() would create the window, so a box without one is skipped. Only the
    // check's rectangle is invalidated, and its background is not erased first.
    if (!HandleAllocated()) return;
    TRect R = ViewInfo()->CheckBoxRect;
    ::InvalidateRect(Handle(), &R, FALSE);
}

// ---- Keys and mouse

void TcxCustomCheckBox::SetCheckPressed(bool AValue) {
    // Only the look and the pressed mark change here. The edit value is untouched until KeyUp
    // calls Toggle.
    FIsCheckPressed = AValue;
    ViewInfo()->CheckBoxState = AValue ? ecsPressed : ecsNormal;
    if (!AValue) InvalidateCheckRect();
    ShortRefreshContainer(false);
}

void TcxCustomCheckBox::KeyDown(Word& Key, TShiftState Shift) {
    TcxCustomEdit::KeyDown(Key, Shift);
    // Key is tested after the inherited call, so a handler that cleared it prevents the press. The
    // pressed mark filters out the repeated messages of a held Space, and zeroing Key marks the
    // keystroke as used.
    if (Key == VK_SPACE && !FIsCheckPressed && ViewInfo()->CheckBoxState != ecsDisabled) {
        SetCheckPressed(true);
        Key = 0;
    }
}

void TcxCustomCheckBox::KeyUp(Word& Key, TShiftState Shift) {
    TcxCustomEdit::KeyUp(Key, Shift);
    // Toggles only if the press was seen here, so a Space pressed in another control and released
    // in this one does nothing. The press is ended before toggling, so event handlers find the
    // check no longer pressed.
    if (Key == VK_SPACE && FIsCheckPressed) {
        SetCheckPressed(false);
        Toggle();
    }
}

void TcxCustomCheckBox::KeyPress(Char& Key) {
    TcxCustomEdit::KeyPress(Key);
    // Serves an in-place box that receives a Space character without its key press, as can happen
    // when Space activates the editor. After an ordinary KeyDown the pressed mark is set, this is
    // skipped and KeyUp toggles, so one keystroke does not toggle twice.
    if (Key == u' ' && IsInplace() && !FIsCheckPressed && ViewInfo()->CheckBoxState != ecsDisabled) Toggle();
}

// A release over the check after pressing it leaves the check hot; released elsewhere it is
// normal and nothing toggles.
void TcxCustomCheckBox::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    // Read before the inherited call, which may already move the check from pressed to hot.
    // Without this copy, a release over the check after a press elsewhere would look the same and
    // toggle too.
    const TcxEditCheckState before = ViewInfo()->CheckBoxState;
    TcxCustomEdit::MouseUp(Button, Shift, X, Y);
    if (Button == mbLeft && before == ecsPressed && ViewInfo()->CheckBoxState == ecsHot) Toggle();
}

void TcxCustomCheckBox::DoExit() {
    // Leaving the box while Space is held cancels the press, so a later KeyUp does not toggle.
    FIsCheckPressed = false;
    TcxCustomEdit::DoExit();
}

void TcxCustomCheckBox::WndProc(TMessage& Message) {
    switch (Message.Msg) {
        case WM_LBUTTONUP: {
            // The toggle makes the click; the host's own click would be a second one.
            TControlState state = ControlState();
            state.Exclude(csClicked);
            SetControlState(state);
            break;
        }
        case CM_DIALOGCHAR:
            // A caption of "&Wrap" answers Alt+W here. Focus is requested first and the box
            // toggles only if it arrives, since another control may refuse to let it go. The
            // result of 1 reports the character as handled even then.
            if (CanFocus() && IsAccel(Word(Message.WParam), Caption())) {
                SetFocus();
                if (Focused()) Toggle();
                Message.Result = 1;
                return;
            }
            break;
    }
    TcxCustomEdit::WndProc(Message);
}

// ---- Filter helper

// Filter values of check box columns are chosen in a fixed list of the checked and the
// unchecked value; a grayed value chooses neither.
class TcxFilterCheckBoxHelper : public TcxFilterComboBoxHelper {
    QV_CLASS(TcxFilterCheckBoxHelper, TcxFilterComboBoxHelper)
    TcxFilterCheckBoxHelper() = default;

    bool KeepsDefaultValuesProvider(TcxCustomEditProperties*) override { return false; }
    bool UseDisplayValue() override { return true; }

    // Only equality and blank tests are offered; the two fixed choices are not compared by order
    // or by pattern.
    TcxFilterControlOperators GetSupportedFilterOperators(TcxCustomEditProperties*, TcxValueTypeClass,
                                                          bool) override {
        TcxFilterControlOperators operators;
        operators.Include(fcoEqual);
        operators.Include(fcoNotEqual);
        operators.Include(fcoBlanks);
        operators.Include(fcoNonBlanks);
        return operators;
    }

    // Fills the combo box with exactly two entries, and their order is a contract: index 0 is the
    // checked value and index 1 the unchecked one. GetFilterValue and SetFilterValue rely on these
    // positions, so all three must change together.
    void InitializeProperties(TcxCustomEditProperties* AProperties, TcxCustomEditProperties* AEditProperties,
                              bool) override {
        auto* combo = dynamic_cast<TcxCustomComboBoxProperties*>(AProperties);
        auto* checkBox = dynamic_cast<TcxCustomCheckBoxProperties*>(AEditProperties);
        if (!combo || !checkBox) return;
        WhileUpdating(combo, [this, combo, checkBox] {
            combo->Items()->Clear();
            combo->Items()->Add(checkBox->GetDisplayText(checkBox->ValueChecked()));
            combo->Items()->Add(checkBox->GetDisplayText(checkBox->ValueUnchecked()));
            combo->SetDropDownListStyle(lsFixedList);
            combo->SetIDefaultValuesProvider(nullptr);
            ClearPropertiesEvents(combo);
        });
    }

    void GetFilterValue(TcxCustomEdit* AEdit, TcxCustomEditProperties* AEditProperties, Variant& V,
                        String& S) override {
        auto* combo = dynamic_cast<TcxCustomComboBox*>(AEdit);
        auto* checkBox = dynamic_cast<TcxCustomCheckBoxProperties*>(AEditProperties);
        // A missing combo box counts as no selection. Any index other than 0 or 1 gives Null with
        // an empty text.
        const Integer index = combo ? combo->ItemIndex() : -1;
        if (!checkBox || index < 0 || index > 1) {
            V = Null();
            S = String();
            return;
        }
        V = index == 0 ? checkBox->ValueChecked() : checkBox->ValueUnchecked();
        S = checkBox->GetDisplayText(V);
    }

    void SetFilterValue(TcxCustomEdit* AEdit, TcxCustomEditProperties* AEditProperties,
                        const Variant& AValue) override {
        auto* combo = dynamic_cast<TcxCustomComboBox*>(AEdit);
        auto* checkBox = dynamic_cast<TcxCustomCheckBoxProperties*>(AEditProperties);
        if (!combo || !checkBox) return;
        // The value is matched through GetState, by the same rules as the editor, and not by
        // comparing texts. One that reads as grayed clears the selection, so GetFilterValue would
        // then return Null for it.
        switch (checkBox->GetState(AValue)) {
            case cbsChecked: combo->SetItemIndex(0); break;
            case cbsUnchecked: combo->SetItemIndex(1); break;
            default: combo->SetItemIndex(-1); break;
        }
    }
};

// ---- Published properties and unit life

namespace {

// Shared by the initialization and finalization routines below, each of which does its work only
// when this answers True.
TcxUnitStarts checkBoxUnitStarts;

// The constant exists for its initializer, which publishes the properties during static
// initialization. The calls are chained with &&, so each list is published only if the one before
// succeeded. Checked is never stored because State carries the same information and can also
// express grayed.
[[maybe_unused]] const bool checkBoxPublished = PublishProperties(
    TcxCheckBox::StaticClass(),
    {PublishedPropertyOf<TControl>(u"Action", &TControl::Action, &TControl::SetAction),
     PublishedPropertyOf<TControl>(u"Caption", &TControl::Caption, &TControl::SetCaption),
     // The state goes before the properties, so that it may name a value they give later.
     PublishedProperty(u"State", &TcxCustomCheckBox::State, &TcxCustomCheckBox::SetState)
         .Default(cbsUnchecked)
         .Stored(&TcxCustomCheckBox::IsStateStored),
     PublishedProperty(u"Properties", &TcxCheckBox::Properties, &TcxCheckBox::SetProperties),
     PublishedProperty(u"Checked", &TcxCustomCheckBox::Checked, &TcxCustomCheckBox::SetChecked)
         .NoDefault()
         .Stored(false),
     PublishedProperty(u"Transparent", &TcxCustomEdit::Transparent, &TcxCustomEdit::SetTransparent).Default(false),
     PublishedPropertyOf<TcxCustomEdit>(u"OnEditing", &TcxCustomEdit::OnEditing, &TcxCustomEdit::SetOnEditing),
     PublishedPropertyOf<TcxCustomEdit>(u"Style", &TcxCustomEdit::Style, &TcxContainer::SetStyle),
     PublishedPropertyOf<TcxCustomEdit>(u"StyleDisabled", &TcxCustomEdit::StyleDisabled,
                                        &TcxContainer::SetStyleDisabled),
     PublishedPropertyOf<TcxCustomEdit>(u"StyleFocused", &TcxCustomEdit::StyleFocused, &TcxContainer::SetStyleFocused),
     PublishedPropertyOf<TcxCustomEdit>(u"StyleHot", &TcxCustomEdit::StyleHot, &TcxContainer::SetStyleHot)}) &&
    // A check box takes its parent's colour and background.
    PublishInherited(TcxCheckBox::StaticClass(),
                     {u"Anchors", u"AutoSize", u"Constraints", u"DragCursor", u"DragKind", u"DragMode", u"Enabled",
                      TInheritedProperty(u"ParentBackground").Default(true),
                      TInheritedProperty(u"ParentColor").Default(true), u"ParentFont", u"ParentShowHint",
                      u"PopupMenu", u"ShowHint", u"TabOrder", u"TabStop", u"Visible"}) &&
    PublishInherited(TcxCheckBox::StaticClass(), cxEditPublished::EditorEvents());

}  // namespace

// Makes the check box known to the editor registry, to form streaming by class name and to the
// filter controls, then builds the mask that CheckMarkMask hands out.
void cxCheckBoxInitialization() {
    if (!checkBoxUnitStarts.Start()) return;
    GetEditPropertiesRegistry()->Register(TcxCheckBoxProperties::StaticClass(),
                                          LoadResString(&scxSEditRepositoryCheckBoxItem));
    RegisterClass(TcxCheckBox::StaticClass());
    GetFilterEditsController()->Register(TcxCheckBoxProperties::StaticClass(), TcxFilterCheckBoxHelper::StaticClass());
    BuildCheckMarkMask();
}

// The helper is unregistered with the same pair of classes it was registered with. After the mask
// is freed, CheckMarkMask answers nil, so no check may be drawn from it later.
void cxCheckBoxFinalization() {
    if (!checkBoxUnitStarts.Finish()) return;
    UnregisterFilterHelper(TcxCheckBoxProperties::StaticClass(), TcxFilterCheckBoxHelper::StaticClass());
    FreeCheckMarkMask();
}
