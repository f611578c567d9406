// The standard edit actions on the platform's edit controls.
#include "platform/ui/ActnList.h"
#include "platform/ui/Clipbrd.h"
#include "platform/ui/StdCtrls.h"

// Withdraws the request for notification, so the edit does not keep a pointer to a destroyed
// action.
TEditAction::~TEditAction() { SetControl(nullptr); }

void TEditAction::SetControl(TCustomEdit* Value) {
    if (control_ == Value) return;
    // control_ is a plain pointer, so the action asks each edit it holds to announce its end and
    // cancels that with the one it leaves.
    if (control_) control_->RemoveFreeNotification(this);
    control_ = Value;
    if (control_) control_->FreeNotification(this);
}

void TEditAction::Notification(TComponent* AComponent, TOperation Operation) {
    inherited::Notification(AComponent, Operation);
    // The edit is going away, so the pointer is only dropped, without calling back into it.
    if (Operation == opRemove && AComponent == control_) control_ = nullptr;
}

bool TEditAction::HandlesTarget(TObject* Target) {
    auto* edit = dynamic_cast<TCustomEdit*>(Target);
    if (!edit || (control_ && edit != control_)) return false;
    // Focus is required even of the edit set as Control.
    return edit->Focused();
}

// The unchecked cast here and in ExecuteTarget relies on HandlesTarget having accepted the target
// first.
void TEditAction::UpdateTarget(TObject* Target) { SetEnabled(PossibleOn(static_cast<TCustomEdit*>(Target))); }

void TEditAction::ExecuteTarget(TObject* Target) { RunOn(static_cast<TCustomEdit*>(Target)); }

void TEditCut::RunOn(TCustomEdit* Edit) { Edit->CutToClipboard(); }
bool TEditCut::PossibleOn(TCustomEdit* Edit) { return Edit->SelLength() > 0 && !Edit->ReadOnly(); }

void TEditCopy::RunOn(TCustomEdit* Edit) { Edit->CopyToClipboard(); }
// Copying changes nothing in the edit, so unlike cutting it is allowed when read-only.
bool TEditCopy::PossibleOn(TCustomEdit* Edit) { return Edit->SelLength() > 0; }

void TEditPaste::RunOn(TCustomEdit* Edit) { Edit->PasteFromClipboard(); }
bool TEditPaste::PossibleOn(TCustomEdit* Edit) { return !Edit->ReadOnly() && Clipboard()->HasFormat(CF_UNICODETEXT); }

void TEditSelectAll::RunOn(TCustomEdit* Edit) { Edit->SelectAll(); }
// With five characters, a selection of two leaves something to select; a selection of five does
// not.
bool TEditSelectAll::PossibleOn(TCustomEdit* Edit) { return !Edit->Text().empty() && Edit->SelLength() < static_cast<Integer>(Edit->Text().size()); }

void TEditUndo::RunOn(TCustomEdit* Edit) { Edit->Undo(); }
bool TEditUndo::PossibleOn(TCustomEdit* Edit) { return Edit->CanUndo() && !Edit->ReadOnly(); }

void TEditDelete::RunOn(TCustomEdit* Edit) { Edit->ClearSelection(); }
bool TEditDelete::PossibleOn(TCustomEdit* Edit) { return Edit->SelLength() > 0 && !Edit->ReadOnly(); }
