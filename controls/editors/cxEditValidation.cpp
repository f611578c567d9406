// Validation and posting: when the display value is checked, how an invalid value is reported
// (beep, error icon, exception, keeping the focus), and how a value reaches the data binding
// on exit, Enter, Esc and PostEditValue. Every flag raised for the duration of a step is
// restored when the step raises, so a failed validation leaves no editor stuck in it.

#include "controls/editors/cxEdit.h"

#include "platform/rtl/ResStrings.h"
#include "platform/win/Input.h"
#include "platform/win/Windows.h"

namespace {

// Raises AFlag for the duration of AStep, whatever way the step ends.
template <typename F>
void WithEditFlagRaised(bool& AFlag, F AStep) {
    // The earlier value is put back instead of false, so a nested call does not lower a flag that
    // an outer step still needs.
    const bool saved = AFlag;
    AFlag = true;
    TScopeGuard restore([&AFlag, saved] { AFlag = saved; });
    AStep();
}

}  // namespace

// ---- Entry points

bool TcxCustomEdit::ValidateEdit(bool ARaiseExceptionOnError) {
    // Starts from an empty set, so the options in the properties are ignored: an invalid value is
    // not stored, and the caller gets either the exception or false.
    TcxEditValidationOptions options;
    if (ARaiseExceptionOnError) options.Include(evoRaiseException);
    return RunValidation(options, true);
}

bool TcxCustomEdit::ValidateEdit() { return RunValidation(ActiveProperties()->ValidationOptions(), true); }

// Without force an edit that has nothing new to check returns true at once, and an invalid value
// may end in Abort instead of false.
bool TcxCustomEdit::ValidateWithPropertiesOptions(bool AForce) {
    return RunValidation(ActiveProperties()->ValidationOptions(), AForce);
}

bool TcxCustomEdit::CanPostEditValue() { return !IsDesigning() && FDataBinding->CanPostEditorValue(); }

// ---- Validation

void TcxCustomEdit::RunDisplayValueValidation(Variant& ADisplayValue, String& AErrorText, bool& AError) {
    TcxCustomEditProperties* properties = ActiveProperties();
    if (properties->IsValidationSupported()) properties->ValidateDisplayValue(ADisplayValue, AErrorText, AError, this);
}

void TcxCustomEditProperties::ValidateDisplayValue(Variant& ADisplayValue, String& AErrorText, bool& AError,
                                                   TcxCustomEdit* AEdit) {
    // Filled in before the handlers run, so they see the default message and can replace it.
    if (AErrorText.empty()) AErrorText = GetDefaultValidationErrorText(0);
    // With a repository item, "this" can be the item's properties while the edit still has its
    // own; both may carry a handler.
    TcxCustomEditProperties* own = AEdit ? AEdit->Properties() : this;
    const bool withRepositoryItem = AEdit && AEdit->RepositoryItem();
    if (!own->OnValidate() && !OnValidate()) return;
    const Variant before = ADisplayValue;
    if (own->OnValidate()) own->OnValidate()(AEdit, ADisplayValue, AErrorText, AError);
    // The item's handler runs second and sees the value, text and error flag the first one left.
    // The own != this test keeps one handler from running twice.
    if (withRepositoryItem && own != this && OnValidate()) OnValidate()(AEdit, ADisplayValue, AErrorText, AError);
    // If the handlers reported an error without supplying another value, the text now in the
    // editor is used.
    if (AError && AEdit && VarEqualsExactType(ADisplayValue, before)) ADisplayValue = Variant(AEdit->GetInnerEditText());
}

// Storing must not change whether the edit counts as modified, so that state is saved first and
// restored even if storing throws.
void TcxCustomEdit::CommitDisplayValue(const Variant&) {
    SaveModifiedState();
    TScopeGuard restore([this] { RestoreModifiedState(); });
    StoreDisplayValue();
}

void TcxCustomEdit::ApplyValidatedText(const Variant& ADisplayValue) {
    // Compared as text: if nothing changed, the edit value and the user's selection stay as they
    // are.
    if (VarToStr(ADisplayValue) == GetInnerEditText()) return;
    SetInnerEditValue(ADisplayValue);
    if (Visible()) SelectAll();
    if (!IsEditClass()) UpdateDrawValue();
}

bool TcxCustomEdit::RunValidation(TcxEditValidationOptions AValidationOptions, bool AForce) {
    // An unforced check needs a change since entry that has not been validated yet, and no
    // validation lock. Otherwise true means "nothing to check", not "checked and valid".
    if (!AForce && !(FModifiedAfterEnter && !FIsEditValidated && FLockValidate == 0)) return true;
    bool valid = false;
    WithEditFlagRaised(FIsEditValidating, [&] {
        Variant displayValue(GetInnerEditText());
        FValidationErrorText.clear();
        const bool hadError = FValidationError;
        FValidationError = false;
        RunDisplayValueValidation(displayValue, FValidationErrorText, FValidationError);
        // Refreshes when an error is present or has just gone, so the error display can appear or
        // disappear.
        if ((FValidationError != hadError || FValidationError) && HandleAllocated())
            PostMessage(Handle(), CM_CONTAINERREFRESH, 0, 0);
        if (FValidationError) {
            // Reporting may throw, yet the text left by the handlers must reach the editor either
            // way. On a throw the commit below is skipped.
            try {
                ReportValidationError(FValidationErrorText, AValidationOptions, !AForce);
            } catch (...) {
                ApplyValidatedText(displayValue);
                throw;
            }
            ApplyValidatedText(displayValue);
        }
        // An invalid value is still stored when the options let the focus leave, but the result
        // remains false. DoEditing is asked only for a user action; if it refuses, nothing is
        // stored and the edit stays unvalidated.
        const bool commit = !FValidationError || AValidationOptions.Contains(evoAllowLoseFocus);
        if (commit && (!FIsUserAction || DoEditing())) {
            CommitDisplayValue(displayValue);
            if (!FIsInplace && !Focused()) FModifiedAfterEnter = false;
            FIsEditValidated = true;
        }
        valid = !FValidationError;
    });
    return valid;
}

void TcxCustomEdit::ReportValidationError(const String& AErrorText, TcxEditValidationOptions AValidationOptions,
                                          bool ACanAbort) {
    // An empty text does not raise; InternalPostEditValue relies on this to report an error that
    // already has its own exception.
    const bool raises = !AErrorText.empty() && AValidationOptions.Contains(evoRaiseException);
    if (!CanFocus()) {
        // The user cannot be sent back to correct the value, so it is marked as validated and
        // unforced checks do not repeat the error.
        FIsEditValidated = true;
    } else if (Visible()) {
        if (!Focused()) {
            // The focus may stay elsewhere only if the properties allow it and no exception is
            // about to be raised.
            const bool mayLeave = ActiveProperties()->ValidationOptions().Contains(evoAllowLoseFocus) && !raises;
            if (!mayLeave)
                WithEditFlagRaised(FValidateErrorProcessing, [this] {
                    if (FInnerEdit)
                        FInnerEdit->SafelySetFocus();
                    else
                        SetFocus();
                });
        } else {
            SelectAll();
        }
    }
    // Focus, selection and beep come before the two exits below, since either of them ends the
    // method with an exception.
    if (ActiveProperties()->BeepOnError()) MessageBeep(0);
    if (raises) throw EcxEditValidationError(AErrorText);
    // Stops the caller's operation by an exception without a message. RunValidation permits this
    // for unforced checks only.
    if (ACanAbort && !AValidationOptions.Contains(evoAllowLoseFocus)) Abort();
}

// ---- Posting

void TcxCustomEdit::PostEditValue() {
    if (CanPostEditValue()) {
        InternalPostEditValue(true);
        return;
    }
    if (!Focused() || !DoEditing()) return;
    // Without a binding to post to, the edit is marked as modified and validated for the length of
    // the post. The guard clears the modified mark even if posting throws.
    SetModifiedAfterEnter(true);
    FIsEditValidated = true;
    TScopeGuard unmark([this] { FModifiedAfterEnter = false; });
    InternalPostEditValue(false);
}

void TcxCustomEdit::InternalPostEditValue(bool AValidateEdit) {
    if (AValidateEdit) {
        const bool saved = FIsUserAction;
        // Lowered so that RunValidation stores the value without asking DoEditing; posting is not
        // treated as a user's edit.
        FIsUserAction = false;
        TScopeGuard restore([this, saved] { FIsUserAction = saved; });
        if (!ValidateWithPropertiesOptions(false)) return;
    }
    StartPosting();
    TScopeGuard finish([this] { FinishPosting(); });
    try {
        // An in-place edit leaves the storing to its handler; otherwise the value is written only
        // if the binding was modified.
        if (FIsInplace) {
            if (FOnPostEditValue) FOnPostEditValue(this);
            SetEditModified(false);
        } else if (FDataBinding->Modified()) {
            FDataBinding->SetStoredValue(EditValue());
        }
    } catch (...) {
        // Empty text and no abort mean the report only handles focus, selection and beep; the
        // original exception then goes on to the caller.
        if (ReportsPostingErrors()) ReportValidationError(String(), ActiveProperties()->ValidationOptions(), false);
        throw;
    }
}

// ---- Exit and Esc

void TcxCustomEdit::HandleExit() {
    SaveModifiedState();
    WithEditFlagRaised(FIsHiding, [this] {
        try {
            WithChangeEventsLocked([this] {
                // The result can be ignored: an invalid value that may not leave the focus ends
                // this step with an exception. Posting then runs with false, so the value is not
                // validated twice.
                ValidateWithPropertiesOptions(false);
                if (!FIsInplace && CanPostEditValue()) InternalPostEditValue(false);
            });
            if (RefreshDisplayOnFocusChange()) FDataBinding->UpdateDisplayValue();
            UpdateDrawValue();
            ShortRefreshContainer(false);
        } catch (...) {
            RestoreModifiedState();
            throw;
        }
        // The modified state is back before DoExit runs. If validation or posting failed, DoExit
        // is not reached.
        RestoreModifiedState();
        TcxCustomEditContainer::DoExit();
        FModifiedAfterEnter = false;
    });
}

void TcxCustomEdit::ResetToStoredValue() {
    // Does nothing unless the value changed since entry and the properties belong to a class that
    // resets.
    if (!FModifiedAfterEnter || !ActiveProperties()->IsResetEditClass()) return;
    FModifiedAfterEnter = false;
    // An edit on a data storage goes back to the stored value, any other to the value kept in
    // FPrevEditValue.
    SetInnerEditValue(IsOnDataStorage() ? FDataBinding->StoredValue() : FPrevEditValue);
    FValidationError = false;
    if (HandleAllocated()) PostMessage(Handle(), CM_CONTAINERREFRESH, 0, 0);
    SetEditModified(true);
    SelectAll();
    // The value just put back is posted without validation, and only when the properties post
    // immediately.
    if (ActiveProperties()->ImmediatePost() && CanPostEditValue()) InternalPostEditValue(false);
}
