// The field data link of the data-aware controls, and the small settings objects of the edit
// and the combo box.

#include "grid/DBCtrlsEh.h"

#include "grid/DBGridEhRoutines.h"

#include "platform/ui/Forms.h"
#include "platform/win/DrawText.h"

// ---- TFieldDataLinkEh

bool TFieldDataLinkEh::IsDataIndepended() { return DataSource() == nullptr && FFieldName.empty(); }

// The link is data independent while it has neither a source nor a field name, so this runs after
// either of them is set. A change of state resets the unbound value to Null, so that a value
// entered before binding does not come back when the field is unbound later.
void TFieldDataLinkEh::UpdateDataIndepended() {
    const bool now = IsDataIndepended();
    if (now == FDataIndepended) return;
    FDataIndepended = now;
    DataIndependentValue = Null();
    LayoutChanged();
    if (now) RecordChanged(nullptr);
}

// The base link moves first, because IsDataIndepended reads the source from it.
void TFieldDataLinkEh::SetDataSource(TDataSource* Value) {
    TDataLink::SetDataSource(Value);
    UpdateDataIndepended();
}

void TFieldDataLinkEh::SetFieldName(const String& Value) {
    if (FFieldName == Value) return;
    FFieldName = Value;
    // The independent state is settled first, since UpdateField goes through CanModify, which
    // reads FDataIndepended.
    UpdateDataIndepended();
    UpdateField();
}

void TFieldDataLinkEh::SetMultiFields(bool Value) {
    if (FMultiFields == Value) return;
    FMultiFields = Value;
    UpdateField();
}

bool TFieldDataLinkEh::Active() { return FDataIndepended || (TDataLink::Active() && Field() != nullptr); }

bool TFieldDataLinkEh::CanModify() { return (Field() && Field()->CanModify()) || FDataIndepended; }

bool TFieldDataLinkEh::DataSetActive() { return DataSource() && DataSource()->DataSet() && DataSource()->DataSet()->Active(); }

bool TFieldDataLinkEh::IsLinkField(TField* F) const {
    return std::find(FFields.begin(), FFields.end(), F) != FFields.end();
}

// The edit state is taken again to suit the new fields, and a change of the whole record is
// reported, so the control reloads even when no field is left. An unknown single name raises with
// FFields already empty.
void TFieldDataLinkEh::UpdateField() {
    FFields.clear();
    if (TDataLink::Active() && !FFieldName.empty()) {
        // Filled apart, so that a name list with an unknown name leaves no fields at all.
        TFieldsArrEh found;
        if (FMultiFields) {
            GetFieldsListByNames(&found, DataSet(), FControl, FFieldName);
        } else {
            TField* field = DataSet()->FindField(FFieldName);
            if (!field) DatabaseErrorFmt(SFieldNotFound, {FFieldName}, FControl);
            found.push_back(field);
        }
        FFields = std::move(found);
    }
    SetEditing(TDataLink::Editing() && CanModify());
    RecordChanged(nullptr);
}

void TFieldDataLinkEh::SetEditing(bool Value) {
    if (FEditing == Value) return;
    FEditing = Value;
    // The mark falls before the handler runs; an equal value has returned above, so the handler
    // hears real changes only.
    FModified = false;
    if (FOnEditingChange) FOnEditingChange(this);
}

// An independent link has no dataset to switch, so it sets the state itself. A bound one asks the
// dataset through the base, and FEditing follows when EditingChanged is called. The result is the
// state reached, which can still be false.
bool TFieldDataLinkEh::Edit() {
    if (FDataIndepended) {
        if (!FEditing && !ReadOnly()) SetEditing(true);
    } else if (CanModify()) {
        TDataLink::Edit();
    }
    return FEditing;
}

void TFieldDataLinkEh::Reset() { RecordChanged(nullptr); }

// A failed post reloads the control from the data before the same exception goes on, so the
// rejected text does not stay on show.
void TFieldDataLinkEh::PostOrReset(const std::function<void()>& Post) {
    try {
        Post();
    } catch (...) {
        Reset();
        throw;
    }
}

void TFieldDataLinkEh::ActiveChanged() {
    UpdateField();
    if (FOnActiveChange) FOnActiveChange(this);
}

void TFieldDataLinkEh::LayoutChanged() { UpdateField(); }

void TFieldDataLinkEh::EditingChanged() { SetEditing(TDataLink::Editing() && CanModify()); }

void TFieldDataLinkEh::DataEvent(TDataEvent Event, NativeInt Info) {
    inherited::DataEvent(Event, Info);
    // A dataset whose controls are enabled again reports its fields anew; disabled, none.
    if (Event == deDisabledStateChange) {
        if (Info != 0) UpdateField();
        else FFields.clear();
    }
}

// Null stands for the whole record. FModified falls after the handler, so a mark set while the
// handler loads the control does not last.
void TFieldDataLinkEh::RecordChanged(TField* F) {
    if (F && !IsLinkField(F)) return;
    if (FOnDataChange) FOnDataChange(this);
    FModified = false;
}

// Clearing the reference tells the sender that the request has been met, so that another link does
// not take the focus as well.
void TFieldDataLinkEh::FocusControl(TFieldRef FieldRef) {
    if (!FieldRef || !*FieldRef || !IsLinkField(*FieldRef)) return;
    auto* control = dynamic_cast<TWinControl*>(FControl);
    if (!control || !control->CanFocus()) return;
    *FieldRef = nullptr;
    control->SetFocus();
}

void TFieldDataLinkEh::SetText(const String& Text) {
    if (FDataIndepended) {
        DataIndependentValue = Variant(Text);
        RecordChanged(nullptr);
    } else if (TField* f = Field()) {
        if (f->DataType() == ftMemo || f->DataType() == ftWideMemo) f->SetAsString(Text);
        else f->SetText(Text);
    }
}

void TFieldDataLinkEh::SetValue(const Variant& Value) {
    if (FDataIndepended) {
        DataIndependentValue = Value;
        RecordChanged(nullptr);
    } else if (FFields.size() > 1) {
        // With several fields the value is an array read by position, element 0 for the first
        // field. Null has no elements to index, so it clears each field instead.
        const bool null = VariantsEqualEh(Value, Null());
        for (std::size_t i = 0; i < FFields.size(); ++i) {
            if (null) FFields[i]->Clear();
            else FFields[i]->SetValue(Value[static_cast<Integer>(i)]);
        }
    } else if (TField* f = Field()) {
        f->SetValue(Value);
    }
}

// FModified falls only once the handler has returned: an exception leaves it set and the entry
// still pending. An independent link also leaves the edit state here, having no dataset to end it.
void TFieldDataLinkEh::UpdateData() {
    if (FDataIndepended) {
        if (FModified && FOnUpdateData) FOnUpdateData(this);
        SetEditing(false);
    } else if (FModified && Field() && FOnUpdateData) {
        FOnUpdateData(this);
    }
    FModified = false;
}

// ---- TEditImageEh

void TEditImageEh::Assign(TPersistent* Source) {
    auto* other = dynamic_cast<TEditImageEh*>(Source);
    if (!other) {
        inherited::Assign(Source);
        return;
    }
    // Each setter ignores an equal value, so only real differences repaint or rebuild the edit.
    SetImages(other->Images());
    SetImageIndex(other->ImageIndex());
    SetVisible(other->Visible());
    SetWidth(other->Width());
}

void TEditImageEh::RecreateEdit() {
    if (FEditControl && FEditControl->HandleAllocated()) SendMessage(FEditControl->Handle(), WM_RECREATEEDIT, 0, 0);
}

void TEditImageEh::SetImageIndex(Integer Value) {
    if (FImageIndex == Value) return;
    FImageIndex = Value;
    // Another index changes no size, so a repaint is enough; the other setters here rebuild the
    // edit.
    if (FEditControl) FEditControl->Invalidate();
}

void TEditImageEh::SetImages(TCustomImageList* Value) {
    if (FImages == Value) return;
    FImages = Value;
    // The list is not owned, so the control asks to be told when it is freed.
    if (Value && FEditControl) Value->FreeNotification(FEditControl);
    RecreateEdit();
}

void TEditImageEh::SetUseImageHeight(bool Value) {
    if (FUseImageHeight == Value) return;
    FUseImageHeight = Value;
    RecreateEdit();
}

void TEditImageEh::SetVisible(bool Value) {
    if (FVisible == Value) return;
    FVisible = Value;
    RecreateEdit();
}

void TEditImageEh::SetWidth(Integer Value) {
    if (FWidth == Value) return;
    FWidth = Value;
    RecreateEdit();
}

// ---- TDropDownBoxEh

void TDropDownBoxEh::Assign(TPersistent* Source) {
    auto* other = dynamic_cast<TDropDownBoxEh*>(Source);
    if (!other) {
        inherited::Assign(Source);
        return;
    }
    FAlign = other->FAlign;
    FRows = other->FRows;
    FWidth = other->FWidth;
    FSizable = other->FSizable;
}

// ---- TToolTipsWindow

TRect TToolTipsWindow::CalcHintRect(Integer MaxWidth, const String& AHint, void* AData) {
    if (auto* font = static_cast<TFont*>(AData)) Canvas()->Font()->Assign(font);
    TRect r{0, 0, MaxWidth, 0};
    DrawText(CanvasTextDC(Canvas()), AHint.c_str(), -1, &r, DT_CALCRECT | DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
    // The margins are added after measuring: text that takes 120 by 26 pixels gives a rectangle of
    // 126 by 28.
    r.Right += 6;
    r.Bottom += 2;
    return r;
}

void TToolTipsWindow::ActivateHintData(const TRect& Rect, const String& AHint, void* AData) {
    if (auto* font = static_cast<TFont*>(AData)) Font()->Assign(font);
    inherited::ActivateHintData(Rect, AHint, AData);
}
