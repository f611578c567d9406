// TField: the common part of every field kind, the field list and the lookup cache.

#include "platform/db/DB.h"

#include "platform/rtl/Collation.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/Updating.h"

#include <algorithm>
#include <cstring>

// --- TFieldChars --------------------------------------------------------------------------

TFieldChars TFieldChars::All() {
    // The bitset has room for codes 0 to 255, so the flag is set beside it to take in the
    // characters above that range.
    TFieldChars c;
    c.bits_.set();
    c.wide_ = true;
    return c;
}

// Goes through Include, so a character of code 256 or more in the text adds nothing to the set; a
// repeated character does no harm.
TFieldChars TFieldChars::Of(std::u16string_view chars) {
    TFieldChars c;
    for (Char ch : chars) c.Include(ch);
    return c;
}

// The range check keeps the bitset index valid: u'A' (65) sets bit 65, while a character of code
// 0x20AC leaves the set as it was. Returning the set itself lets calls be chained.
TFieldChars& TFieldChars::Include(Char c) {
    if (c < 256) bits_.set(c);
    return *this;
}

// Has the same limit as Include: codes from 256 up change nothing, and wide_ stays as it is. After
// All, excluding u'0' clears bit 48 and leaves everything else allowed.
TFieldChars& TFieldChars::Exclude(Char c) {
    if (c < 256) bits_.reset(c);
    return *this;
}

// --- TLookupList --------------------------------------------------------------------------

void TLookupList::Add(const Variant& AKey, const Variant& AValue) { items_.emplace_back(AKey, AValue); }

// A linear search in the order of Add, so with duplicate keys the pair added first wins. Null is
// the answer for a missing key as well as for a key whose stored value is Null; a caller cannot
// tell the two apart.
Variant TLookupList::ValueOfKey(const Variant& AKey) const {
    // A null key matches nothing, even if the list holds a pair whose key is null.
    if (VarIsNullOrEmpty(AKey)) return Null();
    for (const auto& [key, value] : items_)
        if (VarCompareValue(key, AKey) == vrEqual) return value;
    return Null();
}

// --- TField -------------------------------------------------------------------------------

TField::TField(TComponent* AOwner) : TComponent(AOwner, true) {}

// Takes the field out of whatever still points to it: the lookup dataset's notification list, then
// the list of its parent field or of its dataset. When TFields::Clear frees a field both owner
// pointers are already null, and the second part is skipped.
TField::~TField() {
    if (lookupDataSet_) lookupDataSet_->RemoveFreeNotification(this);
    if (parentField_) {
        parentField_->Fields()->Remove(this);
    } else if (dataSet_) {
        // An open dataset is closed before it loses one of its fields. A dataset already being
        // destroyed is left alone, as closing it from here would reenter its teardown.
        if (!dataSet_->ComponentState().Contains(csDestroying)) dataSet_->Close();
        dataSet_->Fields()->Remove(this);
    }
}

// The value travels as a Variant, so source and target may be of different kinds as long as the
// target accepts the Variant. A null source pointer clears the field, and a source that is no
// field is left to the base class.
void TField::Assign(TPersistent* Source) {
    if (!Source) {
        Clear();
        return;
    }
    if (auto* src = dynamic_cast<TField*>(Source)) {
        if (src->IsNull()) Clear();
        else SetAsVariant(src->AsVariant());
        return;
    }
    TComponent::Assign(Source);
}

// Must raise and not return: the getters below, such as GetAsInteger, have no return statement
// after calling it.
void TField::AccessError(const String& TypeName) { DatabaseErrorFmt(SFieldAccessError, {DisplayName(), TypeName}); }

void TField::RangeError(const String& Value, const String& Min, const String& Max) {
    DatabaseErrorFmt(SFieldRangeError, {Value, DisplayName(), Min, Max});
}

void TField::CheckInactive() {
    if (dataSet_) dataSet_->CheckInactive();
}

// Here zero is the one size accepted. SetSize calls this before it stores the value, so a refused
// size leaves the old one in place.
void TField::CheckTypeSize(Integer Value) {
    if (Value != 0) DatabaseErrorFmt(SFieldSizeError, {FieldName()});
}

void TField::SetFieldType(TFieldType /*Value*/) {}

// A null buffer stands for the null value, and SetData passes it on to the dataset as it is.
void TField::Clear() {
    // A calculated or lookup field outside the calculation is simply absent.
    SetData(nullptr);
}

void TField::FocusControl() {
    if (!dataSet_ || !dataSet_->Active()) return;
    TField* field = this;
    // The event carries the address of the local pointer, not the field itself, so a listener has
    // to dereference once more and must not keep the address after the call returns.
    dataSet_->DataEvent(deFocusControl, reinterpret_cast<NativeInt>(&field));
}

// Returns false for a null value and leaves the buffer alone in the validation branch. A null
// Buffer asks just whether there is a value, which is how GetIsNull uses it. While Validate runs
// its handler, reads are answered from validateBuffer_, so the handler sees the new value through
// the ordinary getters.
bool TField::GetData(void* Buffer, bool NativeFormat) {
    // Every value read comes here: the plain read first, the rare cases after it.
    if (dataSet_ && !validating_) [[likely]]
        return dataSet_->GetFieldData(this, Buffer, NativeFormat);
    if (!dataSet_) DatabaseErrorFmt(SDataSetMissing, {DisplayName()});
    // The value under validation is the one being written, in native format.
    if (!validateBuffer_) return false;
    if (Buffer) {
        Integer size = DataSize();
        // A Variant may own what it refers to, so it is assigned; copying its bytes would leave
        // two Variants owning the same thing.
        if (dataType_ == ftVariant) *static_cast<Variant*>(Buffer) = *static_cast<const Variant*>(validateBuffer_);
        else if (NativeFormat || size == 0) std::memcpy(Buffer, validateBuffer_, static_cast<size_t>(size));
        else dataSet_->DataConvert(this, validateBuffer_, Buffer, false);
    }
    return true;
}

// The null check matters because the dataset stores the value; a field without one has nowhere to
// write and raises.
void TField::SetData(const void* Buffer, bool NativeFormat) {
    if (!dataSet_) DatabaseErrorFmt(SDataSetMissing, {DisplayName()});
    dataSet_->SetFieldData(this, Buffer, NativeFormat);
}

bool TField::IsValidChar(Char InputChar) { return validChars_.Contains(InputChar); }

// Buffer holds the proposed value in native format, or is null for a proposed null. It has to stay
// valid until the handler returns, as GetData reads straight from it.
void TField::Validate(const void* Buffer) {
    if (!onValidate_) return;
    validateBuffer_ = Buffer;
    validating_ = true;
    // Runs also when the handler raises to refuse the value. Without it the field would go on
    // answering reads from a buffer that may no longer exist.
    auto guard = Finally([&] {
        validating_ = false;
        validateBuffer_ = nullptr;
    });
    onValidate_(this);
}

void TField::Change() {
    if (onChange_) onChange_(this);
}

bool TField::GetIsNull() { return !GetData(nullptr); }

bool TField::IsNull() { return GetIsNull(); }

String TField::GetAsString() {
    AccessError(u"String");
}
// Several getters rest on another one: AnsiString on String, LargeInt on Integer, Currency on
// Float. A field kind that supplies the basic getter gets the derived one with it, and one that
// doesn't raises the error of the basic type.
AnsiString TField::GetAsAnsiString() { return StringToAnsi(GetAsString()); }
Integer TField::GetAsInteger() { AccessError(u"Integer"); }
Int64 TField::GetAsLargeInt() { return GetAsInteger(); }
Double TField::GetAsFloat() { AccessError(u"Float"); }
Currency TField::GetAsCurrency() { return Currency(GetAsFloat()); }
bool TField::GetAsBoolean() { AccessError(u"Boolean"); }
TDateTime TField::GetAsDateTime() { AccessError(u"DateTime"); }
TBcd TField::GetAsBCD() { AccessError(u"BCD"); }
TSQLTimeStamp TField::GetAsSQLTimeStamp() { AccessError(u"SQLTimeStamp"); }
TBytes TField::GetAsBytes() {
    // The value's own bytes, as the field buffer holds them.
    Integer size = DataSize();
    // A negative size is raised to zero before the cast to size_t, which would otherwise turn -1
    // into an enormous length. The test below then returns an empty array, as it does for a null
    // value.
    TBytes bytes(static_cast<size_t>(std::max(size, 0)));
    if (size <= 0 || !GetData(bytes.data())) return TBytes();
    return bytes;
}
Variant TField::GetAsVariant() { AccessError(u"Variant"); }

void TField::SetAsString(const String& /*Value*/) { AccessError(u"String"); }
void TField::SetAsAnsiString(const AnsiString& Value) { SetAsString(AnsiToString(Value)); }
void TField::SetAsInteger(Integer /*Value*/) { AccessError(u"Integer"); }
void TField::SetAsLargeInt(Int64 Value) {
    // Checked before narrowing, as the cast would change the value: 2147483648 does not fit a
    // 32-bit Integer and raises here, while 2147483647 passes on to SetAsInteger.
    if (Value < INT32_MIN || Value > INT32_MAX) AccessError(u"LargeInt");
    SetAsInteger(static_cast<Integer>(Value));
}
void TField::SetAsFloat(Double /*Value*/) { AccessError(u"Float"); }
void TField::SetAsCurrency(Currency Value) { SetAsFloat(Value.ToDouble()); }
void TField::SetAsBoolean(bool /*Value*/) { AccessError(u"Boolean"); }
void TField::SetAsDateTime(TDateTime /*Value*/) { AccessError(u"DateTime"); }
void TField::SetAsBCD(const TBcd& /*Value*/) { AccessError(u"BCD"); }
void TField::SetAsSQLTimeStamp(const TSQLTimeStamp& /*Value*/) { AccessError(u"SQLTimeStamp"); }
void TField::SetAsBytes(const TBytes& Value) {
    // The length must match exactly, since SetData hands over a bare pointer with no length. With
    // a DataSize of 4, arrays of 3 or 5 bytes are refused; an empty array is refused even where
    // DataSize is 0, so it is no way to set null.
    if (static_cast<Integer>(Value.size()) != DataSize() || Value.empty()) AccessError(u"Bytes");
    SetData(Value.data());
}
void TField::SetVarValue(const Variant& /*Value*/) { AccessError(u"Variant"); }

// Null and empty Variants end in Clear, so a SetVarValue reached from here gets an actual value.
void TField::SetAsVariant(const Variant& Value) {
    if (VarIsNullOrEmpty(Value)) Clear();
    else SetVarValue(Value);
}

// Old, current and new value are asked of the dataset by state. A field without a dataset reads as
// Null here, but SetNewValue raises, as a write must not be lost silently.
Variant TField::OldValue() { return dataSet_ ? dataSet_->GetStateFieldValue(dsOldValue, this) : Null(); }
Variant TField::CurValue() { return dataSet_ ? dataSet_->GetStateFieldValue(dsCurValue, this) : Null(); }
Variant TField::NewValue() { return dataSet_ ? dataSet_->GetStateFieldValue(dsNewValue, this) : Null(); }
void TField::SetNewValue(const Variant& Value) {
    if (!dataSet_) DatabaseErrorFmt(SDataSetMissing, {DisplayName()});
    dataSet_->SetStateFieldValue(dsNewValue, this, Value);
}

void TField::GetText(String& Text, bool /*DisplayText*/) { Text = GetAsString(); }

// The letter case tells whether there is a value: with the type name Memo, a null field gives
// (Memo) and a filled one (MEMO).
String TField::GetClassDesc() {
    const String text = u"(" + FieldTypeName(DataType()) + u")";
    return IsNull() ? text : AnsiUpperCase(text);
}

// A handler replaces GetText altogether: the text starts empty and stays so if the handler sets
// nothing. The false flag asks for the text to edit, where GetDisplayText passes true.
String TField::Text() {
    String text;
    if (onGetText_) onGetText_(this, text, false);
    else GetText(text, false);
    return text;
}

// The handler takes the place of DoSetText, so with one assigned nothing is stored unless the
// handler itself stores it.
void TField::SetText(const String& Value) {
    if (onSetText_) onSetText_(this, Value);
    else DoSetText(Value);
}

String TField::DisplayText() {
    String text;
    GetDisplayText(text);
    return text;
}

void TField::GetDisplayText(String& Text) {
    // The event and the kinds' texts are given an empty text to fill, as for DisplayText.
    Text.clear();
    if (onGetText_) onGetText_(this, Text, true);
    else GetText(Text, true);
}

// Moves the field to the top level of a dataset, or out of any list when ADataSet is null. The
// early return lets a field inside an object field through even for the same dataset, because it
// still has to change lists. Both datasets and the new name are checked before any list is
// touched, so a refused move leaves the field where it was.
void TField::SetDataSet(TDataSet* ADataSet) {
    if (ADataSet == dataSet_ && !parentField_) return;
    if (dataSet_) dataSet_->CheckInactive();
    if (ADataSet) {
        ADataSet->CheckInactive();
        ADataSet->Fields()->CheckNewName(fieldName_, nameKey_);
    }
    if (parentField_) {
        parentField_->Fields()->Remove(this);
        parentField_ = nullptr;
    } else if (dataSet_) {
        dataSet_->Fields()->Remove(this);
    }
    if (ADataSet) ADataSet->Fields()->Add(this);
    dataSet_ = ADataSet;
}

// Moves the field into the list of an object field and takes over that field's dataset; null
// detaches it from both. As in SetDataSet, the checks come before the first change.
void TField::SetParentField(TObjectField* Value) {
    if (Value == parentField_) return;
    if (dataSet_) dataSet_->CheckInactive();
    if (Value) {
        if (Value->DataSet()) Value->DataSet()->CheckInactive();
        Value->Fields()->CheckNewName(fieldName_, nameKey_);
    }
    // A field is listed in one place: with its parent if it has one, otherwise with its dataset.
    // The old pointers pick the list to leave, so they are replaced after this.
    if (parentField_) parentField_->Fields()->Remove(this);
    else if (dataSet_) dataSet_->Fields()->Remove(this);
    parentField_ = Value;
    dataSet_ = Value ? Value->DataSet() : nullptr;
    if (Value) Value->Fields()->Add(this);
}

void TField::SetFieldName(const String& Value) {
    if (Value == fieldName_) return;
    SetFieldName(Value, PlainNameKey(Value));
}

// The key must be PlainNameKey of Value. FindSameName skips fields by comparing keys, so a wrong
// one would let a duplicate name in. Name and key are stored together, after the owner has
// accepted the name.
void TField::SetFieldName(const String& Value, std::uint64_t key) {
    if (Value == fieldName_) return;
    TFields* owner = parentField_ ? parentField_->Fields() : (dataSet_ ? dataSet_->Fields() : nullptr);
    if (owner) {
        if (dataSet_) dataSet_->CheckInactive();
        owner->CheckNewName(Value, key);
    }
    fieldName_ = Value;
    nameKey_ = key;
    if (dataSet_) dataSet_->DataEvent(deFieldListChange, 0);
}

// Climbs through the parents, so a field City inside Address gives Address.City, and deeper
// nesting adds further parts in front.
String TField::FullName() const {
    if (parentField_) return parentField_->FullName() + u"." + fieldName_;
    return fieldName_;
}

void TField::SetFieldKind(TFieldKind Value) {
    if (Value == fieldKind_) return;
    CheckInactive();
    fieldKind_ = Value;
}

// A kind that leaves this at zero yields an empty array from GetAsBytes and refuses every array in
// SetAsBytes.
Integer TField::DataSize() const { return 0; }

void TField::SetSize(Integer Value) {
    CheckInactive();
    CheckTypeSize(Value);
    size_ = Value;
}

// Passing false makes the field a data field whatever kind it had before, lookup included;
// SetLookup works the same way.
void TField::SetCalculated(bool Value) { SetFieldKind(Value ? fkCalculated : fkData); }

void TField::SetLookup(bool Value) { SetFieldKind(Value ? fkLookup : fkData); }

// Calculated and lookup values are derived, so they are refused before the dataset is asked about
// its own state.
bool TField::CanModify() {
    if (readOnly_ || fieldKind_ == fkCalculated || fieldKind_ == fkLookup || !dataSet_) return false;
    return dataSet_->CanModify();
}

// The position counts within the parent's list for a nested field and within the dataset's list
// otherwise; -1 means the field is in neither.
Integer TField::Index() const {
    if (parentField_) return parentField_->Fields()->IndexOf(const_cast<TField*>(this));
    return dataSet_ ? dataSet_->Fields()->IndexOf(const_cast<TField*>(this)) : -1;
}

void TField::SetIndex(Integer Value) {
    TFields* owner = parentField_ ? parentField_->Fields() : (dataSet_ ? dataSet_->Fields() : nullptr);
    if (owner) owner->SetFieldIndex(this, Value);
}

namespace {
// The display setters below call this after storing their value. With the dataset closed the value
// is just kept and no event is sent.
void NotifyLayout(TDataSet* ds) {
    if (ds && ds->Active()) ds->DataEvent(deLayoutChange, 0);
}
}  // namespace

void TField::SetDisplayLabel(const String& Value) {
    if (Value == displayLabel_) return;
    // A label equal to the field name is kept as empty text: on a field named Price, the label
    // Price stores nothing, while Unit price is stored as given.
    displayLabel_ = Value == fieldName_ ? String() : Value;
    NotifyLayout(dataSet_);
}

void TField::SetDisplayWidth(Integer Value) {
    if (Value == displayWidth_) return;
    displayWidth_ = Value;
    NotifyLayout(dataSet_);
}

void TField::SetEditMask(const String& Value) {
    if (Value == editMask_) return;
    editMask_ = Value;
    // The mask concerns one field, so the event names it. Here the argument is the field pointer
    // itself, unlike the address of a pointer that FocusControl sends.
    if (dataSet_ && dataSet_->Active()) dataSet_->DataEvent(deFieldChange, reinterpret_cast<NativeInt>(this));
}

void TField::SetAlignment(TAlignment Value) {
    if (Value == alignment_) return;
    alignment_ = Value;
    NotifyLayout(dataSet_);
}

void TField::SetVisible(bool Value) {
    if (Value == visible_) return;
    visible_ = Value;
    NotifyLayout(dataSet_);
}

void TField::SetReadOnly(bool Value) {
    if (Value == readOnly_) return;
    readOnly_ = Value;
    if (dataSet_ && dataSet_->Active()) dataSet_->DataEvent(deDataSetChange, 0);
}

// The field's own dataset is refused, as filling the field would then move the very cursor it is
// calculated for. The old dataset's notification is withdrawn before the new one is asked for, so
// Notification hears of the current dataset's end.
void TField::SetLookupDataSet(TDataSet* Value) {
    if (Value == lookupDataSet_) return;
    CheckInactive();
    if (Value && Value == dataSet_) DatabaseError(SCircularDataLink, this);
    if (lookupDataSet_) lookupDataSet_->RemoveFreeNotification(this);
    lookupDataSet_ = Value;
    // This flag is kept in step with lookupDataSet_: on while there is none, off while there is
    // one. Notification has work of its own for that dataset alone and turns the flag on again
    // when it goes.
    SetNoticesOnlyThroughBase(!lookupDataSet_);
    if (lookupDataSet_) lookupDataSet_->FreeNotification(this);
}

void TField::SetLookupKeyFields(const String& Value) {
    CheckInactive();
    lookupKeyFields_ = Value;
}

void TField::SetLookupResultField(const String& Value) {
    CheckInactive();
    lookupResultField_ = Value;
}

void TField::SetKeyFields(const String& Value) {
    CheckInactive();
    keyFields_ = Value;
}

// Switching on fills the list at once if the dataset is open; if not, Bind fills it. Switching off
// keeps the list, but CalcLookupValue no longer reads it.
void TField::SetLookupCache(bool Value) {
    if (Value == lookupCache_) return;
    lookupCache_ = Value;
    if (Value && dataSet_ && dataSet_->Active()) RefreshLookupList();
}

// The list is created at first use and belongs to the field, so callers must not free the pointer.
TLookupList* TField::LookupList() {
    if (!lookupList_) lookupList_ = std::make_unique<TLookupList>();
    return lookupList_.get();
}

// Reads the whole lookup dataset into the list, which then holds the rows as they were at this
// call. Later changes there do not show until the list is refreshed.
void TField::RefreshLookupList() {
    TLookupList* list = LookupList();
    // Cleared before the test for an open lookup dataset, so a refresh against a closed one leaves
    // an empty list, not old pairs.
    list->Clear();
    if (!lookupDataSet_ || !lookupDataSet_->Active()) return;
    std::vector<TField*> keys;
    lookupDataSet_->GetFieldList(keys, lookupKeyFields_);
    // The fields are resolved before the controls are disabled: an unknown name raises here, with
    // nothing yet to restore.
    TField* result = lookupDataSet_->FieldByName(lookupResultField_);
    // Taken before the loop moves the cursor, so the lookup dataset can be put back on the row it
    // was on.
    TBookmark mark = lookupDataSet_->GetBookmark();
    lookupDataSet_->DisableControls();
    // Going back and enabling the controls both tell the dataset's listeners, which may raise:
    // the controls are enabled again even when going back failed.
    ThenClosing(
        [&] {
            for (lookupDataSet_->First(); !lookupDataSet_->Eof(); lookupDataSet_->Next()) {
                Variant key;
                // The key must compare equal to what CalcLookupValue gets from FieldValues for
                // keyFields_. One key field is therefore stored as its bare value, such as 7, and
                // two fields holding 7 and 2 as the array (7, 2), in the order of
                // lookupKeyFields_.
                if (keys.size() == 1) key = keys[0]->Value();
                else {
                    std::vector<Variant> parts;
                    for (TField* k : keys) parts.push_back(k->Value());
                    key = VarArrayOf(parts);
                }
                list->Add(key, result->Value());
            }
        },
        [&] {
            ThenClosing(
                [&] {
                    // The bookmark may be empty or no longer valid, in which case the cursor stays
                    // where the scan ended.
                    if (!mark.empty() && lookupDataSet_->BookmarkValid(mark)) lookupDataSet_->GotoBookmark(mark);
                },
                [&] { lookupDataSet_->EnableControls(); });
        });
}

// Writes the looked-up value into this field. With the cache on, a key that isn't found gives Null
// and so clears the field. With the cache off and the lookup dataset closed, the field is left
// untouched.
void TField::CalcLookupValue() {
    if (!dataSet_) return;
    if (lookupCache_) {
        SetAsVariant(LookupList()->ValueOfKey(dataSet_->FieldValues(keyFields_)));
    } else if (lookupDataSet_ && lookupDataSet_->Active()) {
        SetAsVariant(lookupDataSet_->Lookup(lookupKeyFields_, dataSet_->FieldValues(keyFields_), lookupResultField_));
    }
}

// Does something just for a lookup field being bound, and needs dataSet_ to be set by then.
// Missing settings and unknown field names raise here, before the first value is calculated.
void TField::Bind(bool Binding) {
    if (fieldKind_ != fkLookup) return;
    if (Binding) {
        if (!lookupDataSet_ || keyFields_.empty() || lookupKeyFields_.empty() || lookupResultField_.empty())
            DatabaseErrorFmt(SLookupInfoError, {DisplayName()});
        dataSet_->Fields()->CheckFieldNames(keyFields_);
        // The lookup side's names can be checked against its fields just while it is open; a
        // closed one is accepted unchecked.
        if (lookupDataSet_->Active()) {
            lookupDataSet_->Fields()->CheckFieldNames(lookupKeyFields_);
            // The result is dropped on purpose: the call is made for the error it raises when the
            // field does not exist.
            lookupDataSet_->FieldByName(lookupResultField_);
        }
        if (lookupCache_) RefreshLookupList();
    }
}

void TField::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    // The last test keeps a null AComponent from matching an unset lookup dataset. No notification
    // is withdrawn here, as the dataset is itself on its way out.
    if (Operation == opRemove && AComponent == lookupDataSet_ && lookupDataSet_) {
        lookupDataSet_ = nullptr;
        SetNoticesOnlyThroughBase(true);
    }
}

// --- TFields ------------------------------------------------------------------------------

TFields::~TFields() {
    // The fields outlive the list only while their owners keep them; tell them it is gone.
    for (TField* f : list_) {
        // The list of an object field also cuts the link to the parent; a dataset's own list has
        // no parent link to cut.
        if (parentField_) f->parentField_ = nullptr;
        f->dataSet_ = nullptr;
    }
}

void TFields::IndexOutOfBounds(Integer Index) {
    throw EListError(Format(u"List index out of bounds (%d)", {Index}));
}

// Checks no name and sets no owner pointer on the field: SetDataSet and SetParentField run
// CheckNewName first and set the pointers themselves.
void TFields::Add(TField* Field) {
    list_.push_back(Field);
    Changed();
}

// A field that is not in the list is ignored, and no change event is sent for it.
void TFields::Remove(TField* Field) {
    auto it = std::find(list_.begin(), list_.end(), Field);
    if (it == list_.end()) return;
    list_.erase(it);
    Changed();
}

void TFields::Clear() {
    while (!list_.empty()) {
        TField* f = list_.back();
        list_.pop_back();
        // Both links are cut before Free. Otherwise the field's destructor would close the dataset
        // and come back to Remove on this list. The listeners then hear of one change at the end
        // instead of one for each field.
        f->dataSet_ = nullptr;
        f->parentField_ = nullptr;
        f->Free();
    }
    Changed();
}

Integer TFields::IndexOf(TField* Field) const {
    auto it = std::find(list_.begin(), list_.end(), Field);
    return it == list_.end() ? -1 : static_cast<Integer>(it - list_.begin());
}

TField* TFields::FindField(const String& FieldName) const {
    // A dataset's field names differ without regard to case (CheckFieldName), so a field
    // spelled exactly as asked is the one the locale's comparison would find; most callers
    // spell names so, and the comparison costs far more than the equality.
    for (TField* f : list_)
        if (f->FieldName() == FieldName) return f;
    if (TField* f = FindSameName(FieldName)) return f;
    // Children of object fields are also found by their full, dotted name.
    for (TField* f : list_)
        if (AnsiSameText(f->FullName(), FieldName)) return f;
    return nullptr;
}

// The raising form of FindField, for callers that cannot go on without the field; its result is
// never null.
TField* TFields::FieldByName(const String& FieldName) const {
    TField* f = FindField(FieldName);
    if (!f) DatabaseErrorFmt(SFieldNotFound, {FieldName}, dataSet_);
    return f;
}

TField* TFields::FieldByNumber(Integer FieldNo) const {
    for (TField* f : list_)
        if (f->FieldNo() == FieldNo) return f;
    return nullptr;
}

void TFields::CheckFieldName(const String& FieldName) const { CheckNewName(FieldName, PlainNameKey(FieldName)); }

// An empty name is refused first, then one that a field in this list already has, compared without
// regard to case. Key must be PlainNameKey of FieldName, as FindSameName trusts it to rule fields
// out.
void TFields::CheckNewName(const String& FieldName, std::uint64_t Key) const {
    if (FieldName.empty()) DatabaseError(SFieldNameMissing, dataSet_);
    if (FindSameName(FieldName, Key)) DatabaseErrorFmt(SDuplicateFieldName, {FieldName}, dataSet_);
}

TField* TFields::FindSameName(const String& Name) const { return FindSameName(Name, PlainNameKey(Name)); }

TField* TFields::FindSameName(const String& Name, std::uint64_t Key) const {
    // Where the locale compares plain names by their letters, a plain field name whose key
    // differs from the name's cannot be the same name, and the collator is spared for it.
    const std::uint64_t key = PlainNamesCollateByLetters() ? Key : 0;
    for (TField* f : list_) {
        // Zero means that no key can be used, and on either side it forces the full comparison.
        // Keys 5 and 9 skip the field; 5 and 0, or 5 and 5, go on to AnsiSameText, which has the
        // last word.
        if (key != 0 && f->nameKey_ != 0 && f->nameKey_ != key) continue;
        if (AnsiSameText(f->FieldName(), Name)) return f;
    }
    return nullptr;
}

void TFields::CheckFieldNames(const String& FieldNames) const {
    // The position counts from 1 and ExtractFieldName moves it past each name taken, which ends
    // the loop. The first unknown name raises; an empty list passes.
    Integer pos = 1;
    while (pos <= static_cast<Integer>(FieldNames.size())) FieldByName(ExtractFieldName(FieldNames, pos));
}

void TFields::GetFieldNames(TStrings* List) const {
    WhileUpdating(List, [&] {
        List->Clear();
        for (TField* f : list_) List->Add(f->FieldName());
    });
}

// Silent while the dataset is being destroyed, so its listeners are not called about a list that
// is being taken apart.
void TFields::Changed() {
    if (dataSet_ && !dataSet_->ComponentState().Contains(csDestroying)) dataSet_->DataEvent(deFieldListChange, 0);
}

void TFields::SetFieldIndex(TField* Field, Integer Value) {
    Integer cur = IndexOf(Field);
    if (cur < 0) return;
    // The field was found, so the list has at least one entry and the upper bound is not below
    // zero. In a list of four, 9 becomes 3 and -2 becomes 0.
    Value = std::clamp(Value, 0, Count() - 1);
    if (Value == cur) return;
    // Value is the final position, counted after the removal. Moving A to 2 in A, B, C, D leaves
    // B, C, D and then gives B, C, A, D. For the last position the insertion point is the end of
    // the shortened list, which is valid.
    list_.erase(list_.begin() + cur);
    list_.insert(list_.begin() + Value, Field);
    Changed();
}

namespace {

// What a persistent field stores, as the host's fields do: the name it binds to, how it shows
// and edits its value, how it is kept and looked up, and its events. Its position follows its
// place among the dataset's fields, and a lookup field says so through its kind.
const bool fieldPublished = PublishProperties(TField::StaticClass(), {
    PublishedPropertyOf<TField>(u"Alignment", &TField::Alignment, &TField::SetAlignment).Default(taLeftJustify),
    PublishedPropertyOf<TField>(u"AutoGenerateValue", &TField::AutoGenerateValue, &TField::SetAutoGenerateValue)
        .Default(arNone),
    PublishedPropertyOf<TField>(u"ConstraintErrorMessage", &TField::ConstraintErrorMessage,
                                &TField::SetConstraintErrorMessage),
    PublishedPropertyOf<TField>(u"CustomConstraint", &TField::CustomConstraint, &TField::SetCustomConstraint),
    PublishedPropertyOf<TField>(u"DefaultExpression", &TField::DefaultExpression, &TField::SetDefaultExpression),
    PublishedPropertyOf<TField>(u"FieldKind", &TField::FieldKind, &TField::SetFieldKind).Default(fkData),
    PublishedPropertyOf<TField>(u"FieldName", &TField::FieldName,
                                static_cast<void (TField::*)(const String&)>(&TField::SetFieldName)),
    StoredWhen<TField>(PublishedPropertyOf<TField>(u"DisplayLabel", &TField::DisplayLabel, &TField::SetDisplayLabel),
                       [](TField* AField) { return AField->IsDisplayLabelStored(); }),
    StoredWhen<TField>(PublishedPropertyOf<TField>(u"DisplayWidth", &TField::DisplayWidth, &TField::SetDisplayWidth),
                       [](TField* AField) { return AField->IsDisplayWidthStored(); }),
    PublishedPropertyOf<TField>(u"Index", &TField::Index, &TField::SetIndex).Stored(false),
    PublishedPropertyOf<TField>(u"KeyFields", &TField::KeyFields, &TField::SetKeyFields),
    PublishedPropertyOf<TField>(u"Lookup", &TField::Lookup, &TField::SetLookup).Default(false).Stored(false),
    PublishedPropertyOf<TField>(u"LookupCache", &TField::LookupCache, &TField::SetLookupCache).Default(false),
    PublishedPropertyOf<TField>(u"LookupDataSet", &TField::LookupDataSet, &TField::SetLookupDataSet),
    PublishedPropertyOf<TField>(u"LookupKeyFields", &TField::LookupKeyFields, &TField::SetLookupKeyFields),
    PublishedPropertyOf<TField>(u"LookupResultField", &TField::LookupResultField, &TField::SetLookupResultField),
    PublishedPropertyOf<TField>(u"Origin", &TField::Origin, &TField::SetOrigin),
    PublishedPropertyOf<TField>(u"ProviderFlags", &TField::ProviderFlags, &TField::SetProviderFlags)
        .Default(static_cast<Int64>(TProviderFlags{pfInUpdate, pfInWhere}.Bits())),
    PublishedPropertyOf<TField>(u"ReadOnly", &TField::ReadOnly, &TField::SetReadOnly).Default(false),
    PublishedPropertyOf<TField>(u"Required", &TField::Required, &TField::SetRequired).Default(false),
    PublishedPropertyOf<TField>(u"Visible", &TField::Visible, &TField::SetVisible).Default(true),
    PublishedPropertyOf<TField>(u"OnChange", &TField::OnChange, &TField::SetOnChange),
    PublishedPropertyOf<TField>(u"OnGetText", &TField::OnGetText, &TField::SetOnGetText),
    PublishedPropertyOf<TField>(u"OnSetText", &TField::OnSetText, &TField::SetOnSetText),
    PublishedPropertyOf<TField>(u"OnValidate", &TField::OnValidate, &TField::SetOnValidate),
});

}  // namespace
