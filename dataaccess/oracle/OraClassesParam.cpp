// TOraParamDesc: a parameter's value in the layout the client library binds.
#include "dataaccess/oracle/OraClasses.h"

#include "dataaccess/oracle/OraError.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/FloatFormat.h"

#include <algorithm>
#include <cstring>

namespace {

// These four kinds keep their value in a TOraNumber.
bool IsNumberKind(Word t) { return t == dcInt64 || t == dcBCD || t == dcFMTBCD || t == dcOraNumber; }
// The range test relies on the Oracle timestamp constants being consecutive, with dcOraTimeStamp
// first and dcOraTimeStampLTZ last.
bool IsTimeStampKind(Word t) { return t == dcSQLTimeStamp || (t >= dcOraTimeStamp && t <= dcOraTimeStampLTZ); }
bool IsIntervalKind(Word t) { return t == dcOraIntervalYM || t == dcOraIntervalDS; }
// Kinds whose object carries its own null indicator. In a table each element has such an object in
// FItemObjects.
bool IsDescriptorKind(Word t) { return IsNumberKind(t) || IsTimeStampKind(t) || IsIntervalKind(t); }
bool IsAnsiText(Word t) { return t == dcAnsiString || t == dcFixedChar; }
bool IsWideText(Word t) { return t == dcWideString || t == dcFixedWideChar; }
bool IsByteKind(Word t) { return t == dcBytes || t == dcVarBytes; }
// LONG values and LOBs: the value is the blob object's contents.
bool IsBlobKind(Word t) { return t == dcBlob || t == dcMemo || t == dcWideMemo || t == dcOraBlob || t == dcOraClob; }

// What the blob holds here, without asking the server for a LOB it has not read yet.
bool HoldsNoData(TSharedObject* Object) {
    if (auto* lob = dynamic_cast<TOraLob*>(Object)) return lob->TBlob::Size() == 0;
    auto* blob = dynamic_cast<TBlob*>(Object);
    // A missing object, or one that is no blob, counts as empty.
    return !blob || blob->Size() == 0;
}
// Kinds whose value lives in an object held by the descriptor, not in the value buffer.
bool IsObjectHeld(Word t) {
    switch (t) {
        case dcInt64: case dcBlob: case dcMemo: case dcObject: case dcReference: case dcArray: case dcTable:
        case dcBCD: case dcFMTBCD: case dcWideMemo: case dcSQLTimeStamp: case dcCursor: case dcOraBlob:
        case dcOraClob: case dcOraBFile: case dcOraCFile: case dcOraTimeStamp: case dcOraTimeStampTZ:
        case dcOraTimeStampLTZ: case dcOraIntervalYM: case dcOraIntervalDS: case dcOraNumber: case dcOraXML:
            return true;
        default: return false;
    }
}

// Returns the address of the indicator inside the object, not a copy, so the descriptor and the
// object can share one null state. Null comes back for a missing object and for classes without an
// indicator, such as blobs and cursors.
sb2* IndicatorOf(TSharedObject* Object) {
    if (auto* n = dynamic_cast<TOraNumber*>(Object)) return n->IndicatorPtr();
    if (auto* t = dynamic_cast<TOraTimeStamp*>(Object)) return t->IndicatorPtr();
    if (auto* i = dynamic_cast<TOraInterval*>(Object)) return i->IndicatorPtr();
    return nullptr;
}

// AllocBuffer stores the result without a further AddRef, and FreeBuffer later releases it once.
TSharedObject* NewValueObject(Word DataType) {
    if (IsNumberKind(DataType)) return new TOraNumber();
    if (IsTimeStampKind(DataType)) return new TOraTimeStamp(DataType);
    if (IsIntervalKind(DataType)) return new TOraInterval(DataType);
    return nullptr;
}

}  // namespace

// A new descriptor is null. FDefIndicator is the fallback cell that FIndicator points at whenever
// neither a table nor a value object supplies one.
TOraParamDesc::TOraParamDesc()
    : FActualLengthPtr(std::make_unique<ub4>(0)), FDefIndicator(std::make_unique<sb2>(-1)),
      FIndicator(FDefIndicator.get()) {}

TOraParamDesc::~TOraParamDesc() { FreeBuffer(); }

// Bytes one element takes in FValue. Zero means the value lives in an object and no buffer is
// made. With FSize 10, narrow text takes 11 bytes, wide text 22 and byte values 12, the last with
// a two-byte length in front.
Integer TOraParamDesc::ElementSize() const {
    switch (FDataType) {
        case dcAnsiString:
        // Without a size there is still room for one character and its terminator; the wide kinds
        // below do the same with 4 bytes.
        case dcFixedChar: return FSize > 0 ? FSize + 1 : 2;
        case dcWideString:
        case dcFixedWideChar: return FSize > 0 ? FSize * 2 + 2 : 4;
        case dcInt32:
        case dcBoolean: return 4;
        case dcFloat: return 8;
        // An Oracle DATE is seven bytes: century, year, month, day, hour, minute and second.
        case dcDateTime: return 7;
        case dcBytes:
        case dcVarBytes: return std::max(FSize, 0) + 2;
        // A table needs its numbers side by side, 22 bytes for each OCINumber. A single number
        // stays in its object and takes no buffer.
        case dcInt64: case dcBCD: case dcFMTBCD: case dcOraNumber: return IsTableValue() ? 22 : 0;
        case dcSQLTimeStamp: case dcOraTimeStamp: case dcOraTimeStampTZ: case dcOraTimeStampLTZ:
        case dcOraIntervalYM: case dcOraIntervalDS:
            // Table elements are handles, copied in from the objects by SyncIndicator.
            return IsTableValue() ? Integer(sizeof(void*)) : 0;
        default:
            Assert(IsObjectHeld(FDataType) || FDataType == dcOraLabel, u"Unknown data type");
            return 0;
    }
}

// Changing the type throws the current value away. The type that ends up stored can differ from
// the one asked for, since a Unicode connection turns narrow text and memo kinds into wide ones;
// callers that care must read FDataType again afterwards.
void TOraParamDesc::SetDataType(Word Value) {
    if (Value == FDataType) return;
    FreeBuffer();
    if (FOwner && FOwner->Connection() && FOwner->Connection()->UnicodeEnv()) {
        if (Value == dcAnsiString) Value = dcWideString;
        else if (Value == dcMemo) Value = dcWideMemo;
        else if (Value == dcFixedChar) Value = dcFixedWideChar;
    }
    FDataType = Value;
}

void TOraParamDesc::SetSize(Integer Value) {
    if (Value == FSize) return;
    // The element size depends on FSize for text and byte kinds only, so the other kinds keep
    // their buffer and value.
    if (IsAnsiText(FDataType) || IsWideText(FDataType) || IsByteKind(FDataType)) FreeBuffer();
    FSize = Value;
}

// A new element count drops all values, because the buffer, the indicators and the item objects
// are laid out for the old count.
void TOraParamDesc::SetLength(Integer Value) {
    if (Value == FLength) return;
    if (Value < 1) throw ERangeError(u"Index of array is not range");
    FreeBuffer();
    FLength = Value;
}

// Runs on first use and does nothing after that until FreeBuffer. Type, size and length must be
// settled before, since a change to one of them that affects the layout frees the buffer again.
void TOraParamDesc::AllocBuffer() {
    if (FBufferAllocated || FDataType == dcUnknown) return;
    FValueSize = ElementSize();
    if (FValueSize > 0) {
        FValue = new Byte[std::size_t(FValueSize) * std::size_t(FLength)];
        std::memset(FValue, 0, std::size_t(FValueSize) * std::size_t(FLength));
    }
    if (IsTableValue()) {
        // Elements start as null. The vector keeps its size until FreeBuffer, so the pointer taken
        // from it stays valid.
        FTableIndicator.assign(std::size_t(FLength), -1);
        FIndicator = FTableIndicator.data();
    } else {
        FIndicator = FDefIndicator.get();
        *FIndicator = -1;
    }
    FBufferAllocated = true;
    // These kinds get their objects at once, because the typed setters and SetItemAsVariant expect
    // to find one to write into. The Oracle-specific kinds start without an object and receive
    // theirs through SetObject or SetItemAsObject.
    if (FDataType == dcInt64 || FDataType == dcBCD || FDataType == dcFMTBCD || FDataType == dcSQLTimeStamp) {
        if (IsTableValue()) {
            FItemObjects.assign(std::size_t(FLength), nullptr);
            for (auto& item : FItemObjects) item = NewValueObject(FDataType);
        } else {
            TSharedObject* object = NewValueObject(FDataType);
            FData = VarByRefCreate(object);
            // From here the descriptor and its object use the same indicator cell, so a value
            // written through the object is at once non-null for the descriptor.
            FIndicator = IndicatorOf(object);
        }
    } else if (IsTableValue() && IsDescriptorKind(FDataType)) {
        // Only empty slots for now; a slot without an object reads as null.
        FItemObjects.assign(std::size_t(FLength), nullptr);
    }
}

// Returns the descriptor to its unallocated state but keeps type, size and length. Pointers
// obtained earlier from ItemPtr or GetObject must not be used after this.
void TOraParamDesc::FreeBuffer() {
    // The items go before FValue, because SyncIndicator may have pointed their numbers into that
    // buffer.
    for (TSharedObject* item : FItemObjects)
        if (item) item->Release();
    FItemObjects.clear();
    delete[] FValue;
    FValue = nullptr;
    FValueSize = 0;
    FTableIndicator.clear();
    // FIndicator may point into the object released just below, so it moves back to the default
    // cell first.
    FIndicator = FDefIndicator.get();
    if (HoldsObject()) {
        if (auto* object = static_cast<TSharedObject*>(VarByRefPointer(FData))) object->Release();
        FData.Clear();
    }
    ClearBindData();
    FBufferAllocated = false;
}

// Item indexes run from 1 to FLength.
void TOraParamDesc::CheckIndex(Integer Index) const {
    if (Index < 1 || Index > FLength) throw ERangeError(u"Index of array is not range");
}

// Allocates on demand and returns null for kinds without a value buffer. With 11-byte elements,
// item 3 starts at offset 22.
Byte* TOraParamDesc::ItemPtr(Integer Index) {
    CheckIndex(Index);
    AllocBuffer();
    if (!FValue) return nullptr;
    return FValue + std::size_t(Index - 1) * std::size_t(FValueSize);
}

// The pointer is borrowed: no reference is added for the caller.
TSharedObject* TOraParamDesc::GetObject() {
    return HoldsObject() ? static_cast<TSharedObject*>(VarByRefPointer(FData)) : nullptr;
}

// Takes its own reference to the object and gives up whatever was held before. Passing null leaves
// the descriptor unallocated.
void TOraParamDesc::SetObject(TSharedObject* Value) {
    // Setting the same object again must stop here, as FreeBuffer would release it before AddRef
    // could keep it alive.
    if (Value && Value == GetObject()) return;
    FreeBuffer();
    if (!Value) return;
    Value->AddRef();
    FData = VarByRefCreate(Value);
    if (sb2* indicator = IndicatorOf(Value)) FIndicator = indicator;
    // Marks the buffer as present, so that AllocBuffer does not put a fresh object in place of
    // this one.
    FBufferAllocated = true;
}

// A single value keeps its object in FData, a table one object per slot in FItemObjects. The
// result is borrowed and may be null for a slot not yet filled.
TSharedObject* TOraParamDesc::ItemObject(Integer Index) {
    CheckIndex(Index);
    AllocBuffer();
    if (FLength < 2) return GetObject();
    return FItemObjects[std::size_t(Index - 1)];
}

TSharedObject* TOraParamDesc::GetItemAsObject(Integer Index) { return ItemObject(Index); }

void TOraParamDesc::SetItemAsObject(Integer Index, TSharedObject* Value) {
    CheckIndex(Index);
    if (FLength < 2) {
        SetObject(Value);
        return;
    }
    AllocBuffer();
    TSharedObject*& slot = FItemObjects[std::size_t(Index - 1)];
    if (slot == Value) return;
    // The slot owns one reference. The new object gets it before the old one is released, in case
    // the old one was what kept the new one alive.
    if (Value) Value->AddRef();
    if (slot) slot->Release();
    slot = Value;
}

// This getter and the five below return null, not an error, when the held object is missing or of
// another class.
TOraCursor* TOraParamDesc::GetAsCursor() { return dynamic_cast<TOraCursor*>(GetObject()); }
TOraTimeStamp* TOraParamDesc::GetAsTimeStamp() { return dynamic_cast<TOraTimeStamp*>(GetObject()); }
TOraInterval* TOraParamDesc::GetAsInterval() { return dynamic_cast<TOraInterval*>(GetObject()); }
TOraNumber* TOraParamDesc::GetAsNumber() { return dynamic_cast<TOraNumber*>(GetObject()); }
TOraLob* TOraParamDesc::GetAsOraBlob() { return dynamic_cast<TOraLob*>(GetObject()); }
TOraFile* TOraParamDesc::GetAsBFile() { return dynamic_cast<TOraFile*>(GetObject()); }

// --- Indicators -------------------------------------------------------------------------------

sb2 TOraParamDesc::GetIndicator(Integer Index) {
    CheckIndex(Index);
    // A cursor has no indicator of its own; GetItemNull looks at whether the object exists
    // instead.
    if (FDataType == dcCursor) return 0;
    // Before the table is allocated there are no element indicators, and the single FIndicator
    // answers for every index.
    return IsTableValue() && !FTableIndicator.empty() ? FTableIndicator[std::size_t(Index - 1)] : *FIndicator;
}

void TOraParamDesc::SetIndicator(Integer Index, sb2 Value) {
    CheckIndex(Index);
    if (IsTableValue() && !FTableIndicator.empty()) FTableIndicator[std::size_t(Index - 1)] = Value;
    else *FIndicator = Value;
}

// Where the null state lives depends on the kind: the mere presence of an object for cursors, the
// object's own indicator for numbers, timestamps and intervals, and the descriptor's indicators
// for plain values. The tests run from the most special case to the most general.
bool TOraParamDesc::GetItemNull(Integer Index) {
    CheckIndex(Index);
    if (FDataType == dcCursor) return GetObject() == nullptr;
    if (IsObjectHeld(FDataType) && !IsTableValue()) {
        TSharedObject* object = GetObject();
        if (!object) return true;
        if (sb2* indicator = IndicatorOf(object)) return *indicator < 0;
        // A blob is null while it is marked so and nothing was written into it since.
        if (IsBlobKind(FDataType)) return *FIndicator < 0 && HoldsNoData(object);
        // Other held objects have no indicator, so being there is enough to be non-null.
        return false;
    }
    if (IsTableValue() && IsDescriptorKind(FDataType)) {
        // In a table of descriptor kinds the objects are asked, not FTableIndicator, which is
        // refreshed only when SyncIndicator runs.
        TSharedObject* object = ItemObject(Index);
        sb2* indicator = object ? IndicatorOf(object) : nullptr;
        return !indicator || *indicator < 0;
    }
    return GetIndicator(Index) < 0;
}

void TOraParamDesc::SetItemNull(Integer Index, bool Value) {
    CheckIndex(Index);
    AllocBuffer();
    if (IsDescriptorKind(FDataType)) {
        TSharedObject* object = ItemObject(Index);
        if (sb2* indicator = object ? IndicatorOf(object) : nullptr) *indicator = Value ? -1 : 0;
        // A single item is finished, since its indicator is the shared one. In a table a non-null
        // mark stops here too, while a null goes on to clear the element's own indicator and slot.
        if (!IsTableValue() || !Value) return;
    }
    SetIndicator(Index, Value ? -1 : 0);
    if (!Value) return;
    FLen = 0;
    if (IsBlobKind(FDataType) && !IsTableValue()) {
        // The contents go as well: a null written after a value must not send that value again.
        if (auto* blob = dynamic_cast<TBlob*>(GetObject())) blob->Clear();
        return;
    }
    // Eight bytes cover a whole integer or double, a text's first terminator and a byte value's
    // length word. The minimum keeps a 4-byte element from spilling into its neighbour.
    if (Byte* item = ItemPtr(Index)) std::memset(item, 0, std::size_t(std::min(FValueSize, 8)));
}

// Brings the flat buffers in line with the value objects. For a single value only the indicator
// needs care; a table of descriptor kinds has the contents of its objects laid out side by side in
// FValue.
void TOraParamDesc::SyncIndicator() {
    if (!IsTableValue()) {
        if (IsObjectHeld(FDataType)) {
            TSharedObject* object = GetObject();
            if (!object) *FIndicator = -1;
            else if (FDataType == dcCursor) *FIndicator = 0;
            // Numbers, timestamps and intervals share the indicator with their object.
        } else if (!FValue) {
            *FIndicator = -1;
        }
        return;
    }
    // Plain tables already hold their values and indicators in the arrays, so there is nothing to
    // carry over.
    if (!IsDescriptorKind(FDataType)) return;
    AllocBuffer();
    for (Integer k = 1; k <= FLength; ++k) {
        TSharedObject* object = FItemObjects[std::size_t(k - 1)];
        Byte* slot = FValue + std::size_t(k - 1) * std::size_t(FValueSize);
        sb2* indicator = object ? IndicatorOf(object) : nullptr;
        FTableIndicator[std::size_t(k - 1)] = indicator ? *indicator : -1;
        if (auto* number = dynamic_cast<TOraNumber*>(object)) {
            std::memcpy(slot, number->OCINumberPtr(), 22);
            // From here on the number works directly on its slot in FValue, so whatever is written
            // there is read through the object. A dcOraNumber object keeps its own storage.
            if (FDataType != dcOraNumber) number->SetOCINumberPtr(reinterpret_cast<::OCINumber*>(slot));
            FTableIndicator[std::size_t(k - 1)] = *number->IndicatorPtr();
        } else if (auto* ts = dynamic_cast<TOraTimeStamp*>(object)) {
            const pOCIDateTime handle = ts->OCIDateTime();
            // The slot receives the handle, not the timestamp itself, so the object must live for
            // as long as the slot is used. Intervals below work the same way.
            std::memcpy(slot, &handle, sizeof handle);
        } else if (auto* iv = dynamic_cast<TOraInterval*>(object)) {
            const pOCIInterval handle = iv->OCIInterval();
            std::memcpy(slot, &handle, sizeof handle);
        }
    }
}

// --- Typed items ------------------------------------------------------------------------------

void TOraParamDesc::CheckType(Word DataType) {
    if (FDataType != DataType) SetDataType(DataType);
}

// No conversion takes place: another type reads as 0, just like null. Use GetItemNull to tell null
// from a real zero.
TDateTime TOraParamDesc::GetItemAsDateTime(Integer Index) {
    if (FDataType != dcDateTime || GetItemNull(Index)) return 0;
    return OraDateToDateTime(ItemPtr(Index));
}

void TOraParamDesc::SetItemAsDateTime(Integer Index, TDateTime Value) {
    CheckIndex(Index);
    CheckType(dcDateTime);
    DateTimeToOraDate(ItemPtr(Index), Value);
    // The item becomes non-null only after the conversion has gone through.
    SetIndicator(Index, 0);
}

Double TOraParamDesc::GetItemAsFloat(Integer Index) {
    if (FDataType != dcFloat || GetItemNull(Index)) return 0;
    Double v;
    // The buffer is raw bytes, so the value is copied out instead of being read through a cast
    // pointer.
    std::memcpy(&v, ItemPtr(Index), sizeof v);
    return v;
}

void TOraParamDesc::SetItemAsFloat(Integer Index, Double Value) {
    CheckIndex(Index);
    CheckType(dcFloat);
    std::memcpy(ItemPtr(Index), &Value, sizeof Value);
    SetIndicator(Index, 0);
}

Integer TOraParamDesc::GetItemAsInteger(Integer Index) {
    // Booleans are stored as the same 4-byte integer, which GetItemAsBoolean relies on.
    if ((FDataType != dcInt32 && FDataType != dcBoolean) || GetItemNull(Index)) return 0;
    Integer v;
    std::memcpy(&v, ItemPtr(Index), sizeof v);
    return v;
}

void TOraParamDesc::SetItemAsInteger(Integer Index, Integer Value) {
    CheckIndex(Index);
    CheckType(dcInt32);
    std::memcpy(ItemPtr(Index), &Value, sizeof Value);
    SetIndicator(Index, 0);
}

bool TOraParamDesc::GetItemAsBoolean(Integer Index) { return FDataType == dcBoolean && GetItemAsInteger(Index) != 0; }

void TOraParamDesc::SetItemAsBoolean(Integer Index, bool Value) {
    CheckIndex(Index);
    CheckType(dcBoolean);
    const Integer v = Value ? 1 : 0;
    std::memcpy(ItemPtr(Index), &v, sizeof v);
    SetIndicator(Index, 0);
}

Int64 TOraParamDesc::GetItemAsLargeInt(Integer Index) {
    // All four number kinds can be read this way, whichever setter wrote them.
    if (!IsNumberKind(FDataType) || GetItemNull(Index)) return 0;
    auto* number = dynamic_cast<TOraNumber*>(ItemObject(Index));
    Assert(number != nullptr, [&] { return u"Parameter " + FName + u" has no number"; });
    return number->AsLargeInt();
}

void TOraParamDesc::SetItemAsLargeInt(Integer Index, Int64 Value) {
    CheckIndex(Index);
    CheckType(dcInt64);
    auto* number = dynamic_cast<TOraNumber*>(ItemObject(Index));
    Assert(number != nullptr, [&] { return u"Parameter " + FName + u" has no number"; });
    // No SetIndicator call is needed: SetAsLargeInt clears the indicator inside the number, and
    // GetItemNull reads that one.
    number->SetAsLargeInt(Value);
}

TBcd TOraParamDesc::GetItemAsBcd(Integer Index) {
    // Null and other kinds give a zero-initialised value here, without asking the number itself.
    if (!IsNumberKind(FDataType) || GetItemNull(Index)) return TBcd{};
    auto* number = dynamic_cast<TOraNumber*>(ItemObject(Index));
    Assert(number != nullptr, [&] { return u"Parameter " + FName + u" has no number"; });
    return number->AsBCD();
}

void TOraParamDesc::SetItemAsBcd(Integer Index, const TBcd& Value) {
    CheckIndex(Index);
    // CheckType wants an exact match, so a dcBCD parameter becomes dcFMTBCD here.
    CheckType(dcFMTBCD);
    auto* number = dynamic_cast<TOraNumber*>(ItemObject(Index));
    Assert(number != nullptr, [&] { return u"Parameter " + FName + u" has no number"; });
    number->SetAsBCD(Value);
}

AnsiString TOraParamDesc::GetItemAsAnsiString(Integer Index) {
    if (IsWideText(FDataType)) return StringToAnsi(GetItemAsWideString(Index));
    if (!IsAnsiText(FDataType) || GetItemNull(Index)) return {};
    const char* item = reinterpret_cast<const char*>(ItemPtr(Index));
    // The search for the terminator stops at the end of the element, so text that fills it
    // completely is not read into the next one.
    AnsiString text(item, strnlen(item, std::size_t(FValueSize)));
    if (FConvertEOL) {
        AnsiString out;
        for (std::size_t k = 0; k < text.size(); ++k) {
            // A lone LF gains a CR, while an existing CR LF pair stays as it is. The setter does
            // the reverse and stores line ends as LF.
            if (text[k] == '\n' && (k == 0 || text[k - 1] != '\r')) out += '\r';
            out += text[k];
        }
        text = out;
    }
    return text;
}

void TOraParamDesc::SetItemAsAnsiString(Integer Index, const AnsiString& Value) {
    CheckIndex(Index);
    // Fixed-length text keeps its kind; other types switch to dcAnsiString.
    if (FDataType != dcFixedChar) CheckType(dcAnsiString);
    if (IsWideText(FDataType)) {  // a UTF-16 environment turned the type wide
        SetItemAsWideString(Index, AnsiToString(Value));
        return;
    }
    // Oracle treats empty text as null, so it is stored that way.
    if (Value.empty()) {
        SetItemNull(Index, true);
        return;
    }
    Byte* item = ItemPtr(Index);
    // One byte stays free for the terminator. A size of 10 gives an 11-byte element and a limit of
    // 10; longer text is cut without an error.
    const std::size_t limit = std::size_t(FValueSize - 1);
    std::size_t n = 0;
    for (std::size_t k = 0; k < Value.size() && n < limit; ++k) {
        if (FConvertEOL && Value[k] == '\r' && k + 1 < Value.size() && Value[k + 1] == '\n') continue;
        item[n++] = Byte(Value[k]);
    }
    item[n] = 0;
    // A table keeps the larger of the old FLen and this length, a single item just its own.
    FLen = IsTableValue() ? std::max(FLen, Integer(n)) : Integer(n);
    SetIndicator(Index, 0);
}

String TOraParamDesc::GetItemAsWideString(Integer Index) {
    if (IsAnsiText(FDataType)) return AnsiToString(GetItemAsAnsiString(Index));
    if (!IsWideText(FDataType) || GetItemNull(Index)) return {};
    const Byte* item = ItemPtr(Index);
    // Counted in characters, not bytes, and the loop ends there even if no terminator turns up.
    const std::size_t capacity = std::size_t(FValueSize) / 2;
    String text;
    for (std::size_t k = 0; k < capacity; ++k) {
        Char c;
        std::memcpy(&c, item + 2 * k, 2);
        if (c == 0) break;
        text += c;
    }
    return text;
}

void TOraParamDesc::SetItemAsWideString(Integer Index, const String& Value) {
    CheckIndex(Index);
    if (FDataType != dcFixedWideChar) CheckType(dcWideString);
    if (Value.empty()) {
        SetItemNull(Index, true);
        return;
    }
    Byte* item = ItemPtr(Index);
    // Two bytes are reserved for the terminator: with size 10 the element has 22 bytes and takes
    // (22 - 2) / 2 = 10 characters.
    const std::size_t limit = std::size_t(FValueSize - 2) / 2;
    std::size_t n = 0;
    for (std::size_t k = 0; k < Value.size() && n < limit; ++k) {
        if (FConvertEOL && Value[k] == u'\r' && k + 1 < Value.size() && Value[k + 1] == u'\n') continue;
        std::memcpy(item + 2 * n++, &Value[k], 2);
    }
    std::memset(item + 2 * n, 0, 2);
    // FLen counts characters here, although each takes two bytes.
    FLen = IsTableValue() ? std::max(FLen, Integer(n)) : Integer(n);
    SetIndicator(Index, 0);
}

TBytes TOraParamDesc::GetItemAsBytes(Integer Index) {
    if (!IsByteKind(FDataType) || GetItemNull(Index)) return {};
    const Byte* item = ItemPtr(Index);
    // A byte value begins with its length in two bytes, and the data follows.
    Word length;
    std::memcpy(&length, item, 2);
    // The length word comes back from the server: never read past the element.
    length = Word(std::min<Integer>(length, FValueSize - 2));
    return TBytes(item + 2, item + 2 + length);
}

void TOraParamDesc::SetItemAsBytes(Integer Index, const TBytes& Value) {
    CheckIndex(Index);
    if (!IsByteKind(FDataType)) CheckType(dcVarBytes);
    if (Value.empty()) {
        SetItemNull(Index, true);
        return;
    }
    Byte* item = ItemPtr(Index);
    // Data beyond the element is cut: with size 10 the element has 12 bytes, of which 10 are left
    // after the length word.
    const Word length = Word(std::min<std::size_t>(Value.size(), std::size_t(FValueSize - 2)));
    std::memcpy(item, &length, 2);
    std::memcpy(item + 2, Value.data(), length);
    SetIndicator(Index, 0);
}

// Copies a raw value into the first item only. Text is read up to its terminator or the size
// limit. For other kinds Source must provide a full element in the stored layout, which for byte
// kinds includes the length word in front.
void TOraParamDesc::SetValuePtr(const void* Source) {
    if (IsObjectHeld(FDataType) && FDataType != dcBlob && FDataType != dcMemo && FDataType != dcWideMemo &&
        FDataType != dcObject && FDataType != dcReference && FDataType != dcArray && FDataType != dcTable &&
        FDataType != dcOraXML)
        throw Exception(u"Param is not storable");
    Byte* item = ItemPtr(1);
    // Blob, object and XML kinds pass the test above but have no value buffer, so they end here
    // with the same error.
    if (!item) throw Exception(u"Param is not storable");
    if (IsAnsiText(FDataType)) {
        const std::size_t n = strnlen(static_cast<const char*>(Source), std::size_t(FValueSize - 1));
        std::memcpy(item, Source, n);
        item[n] = 0;
        FLen = Integer(n);
    } else if (IsWideText(FDataType)) {
        const Char* text = static_cast<const Char*>(Source);
        std::size_t n = 0;
        while (n < std::size_t(FValueSize - 2) / 2 && text[n]) ++n;
        std::memcpy(item, text, 2 * n);
        std::memset(item + 2 * n, 0, 2);
        FLen = Integer(n);
    } else {
        std::memcpy(item, Source, std::size_t(FValueSize));
    }
    SetIndicator(1, 0);
}

// --- Variants ---------------------------------------------------------------------------------

void TOraParamDesc::SetItemAsVariant(Integer Index, const Variant& Value) {
    CheckIndex(Index);
    // A null says nothing about the type, so an untyped parameter stays untyped; a typed one has
    // the item set to null.
    if (VarIsNullOrEmpty(Value)) {
        if (FDataType != dcUnknown) SetItemNull(Index, true);
        return;
    }
    const TVarType vt = VarType(Value);
    // The first real value decides the type of an untyped parameter.
    if (FDataType == dcUnknown) {
        switch (vt) {
            case varSmallint: case varInteger: case varShortInt: case varByte: case varWord: case varLongWord:
                SetDataType(dcInt32);
                break;
            case varSingle: case varDouble: case varCurrency: SetDataType(dcFloat); break;
            case varDate: SetDataType(dcDateTime); break;
            case varInt64: SetDataType(dcInt64); break;
            case varString:
                SetDataType(dcAnsiString);
                // The size follows the text at hand: "abc" gives 3, which makes an element of 4
                // bytes, or 8 if the type turned wide.
                SetSize(Integer(Value.AsAnsiString().size()));
                break;
            default:
                // What remains must be some other kind of string; anything else has no type to map
                // to.
                if (!VarIsStr(Value)) throw EConvertError(u"Unknown data type");
                SetDataType(dcWideString);
                SetSize(Integer(Value.AsString().size()));
        }
    }
    AllocBuffer();
    const bool numeric = VarIsNumeric(Value);
    switch (FDataType) {
        case dcAnsiString: case dcFixedChar: SetItemAsAnsiString(Index, Value.AsAnsiString()); break;
        case dcWideString: case dcFixedWideChar: SetItemAsWideString(Index, Value.AsString()); break;
        case dcInt32:
            if (!numeric && !VarIsStr(Value)) throw EConvertError(u"Cannot convert type");
            // Text is parsed, while numeric variants are converted by the variant itself. The
            // float and 64-bit cases follow the same pattern.
            SetItemAsInteger(Index, numeric ? Value.AsInteger() : StrToInt(Value.AsString()));
            break;
        case dcFloat:
            if (!numeric && !VarIsStr(Value)) throw EConvertError(u"Cannot convert type");
            SetItemAsFloat(Index, numeric ? Value.AsDouble() : Double(StrToFloat(Value.AsString())));
            break;
        case dcDateTime:
            if (VarIsStr(Value)) SetItemAsDateTime(Index, StrToDateTime(Value.AsString()));
            else if (VarIsFloat(Value) || vt == varDate) SetItemAsDateTime(Index, Value.AsDateTime());
            else throw EConvertError(u"Cannot convert type");
            break;
        case dcBoolean:
            if (vt != varBoolean && !numeric) throw EConvertError(u"Cannot convert type");
            SetItemAsBoolean(Index, Value.AsBoolean());
            break;
        case dcInt64:
            if (!numeric && !VarIsStr(Value)) throw EConvertError(u"Cannot convert type");
            SetItemAsLargeInt(Index, numeric ? Value.AsInt64() : StrToInt64(Value.AsString()));
            break;
        case dcBytes: case dcVarBytes: {
            TBytes bytes;
            if (VarIsArray(Value)) bytes = VarArrayToBytes(Value);
            else if (VarIsStr(Value)) {
                const AnsiString s = Value.AsAnsiString();
                bytes.assign(s.begin(), s.end());
            } else throw EConvertError(u"Cannot convert type");
            // Bytes past the declared size are dropped before they are stored.
            if (FSize > 0 && Integer(bytes.size()) > FSize) bytes.resize(std::size_t(FSize));
            SetItemAsBytes(Index, bytes);
            break;
        }
        case dcBCD: case dcFMTBCD: case dcOraNumber: {
            auto* number = dynamic_cast<TOraNumber*>(ItemObject(Index));
            // A dcOraNumber starts without an object, so the first by-reference value supplies the
            // number itself and the descriptor shares it.
            if (!number && VarIsByRef(Value)) {
                SetItemAsObject(Index, static_cast<TSharedObject*>(VarByRefPointer(Value)));
                break;
            }
            Assert(number != nullptr, [&] { return u"Parameter " + FName + u" has no number"; });
            // The exact forms come before the double. An integer such as 9007199254740993 (2^53 +
            // 1) passes through Int64 unharmed but would lose its last digit as a double.
            if (VarIsFMTBcd(Value)) number->SetAsBCD(VarToBcd(Value));
            else if (vt == varInt64 || VarIsOrdinal(Value)) number->SetAsLargeInt(Value.AsInt64());
            else if (numeric) number->SetAsFloat(Value.AsDouble());
            else if (VarIsStr(Value)) number->SetAsString(Value.AsString());
            else throw EConvertError(u"Cannot convert type");
            break;
        }
        case dcSQLTimeStamp: {
            auto* ts = dynamic_cast<TOraTimeStamp*>(ItemObject(Index));
            Assert(ts != nullptr, [&] { return u"Parameter " + FName + u" has no timestamp"; });
            SQLTimeStampToOraTimeStamp(ts, VarToSQLTimeStamp(Value));
            break;
        }
        default:
            // Oracle's own timestamp and interval kinds accept only a ready object, passed by
            // reference.
            if (IsDescriptorKind(FDataType) && VarIsByRef(Value)) {
                SetItemAsObject(Index, static_cast<TSharedObject*>(VarByRefPointer(Value)));
                break;
            }
            throw EConvertError(u"Cannot convert type");
    }
}

Variant TOraParamDesc::GetItemAsVariant(Integer Index) {
    CheckIndex(Index);
    if (FDataType == dcUnknown) return Variant();
    // Null text of kind dcAnsiString reads as an empty string; the other kinds give a real Null.
    if (GetItemNull(Index)) return FDataType == dcAnsiString ? Variant(String()) : Null();
    switch (FDataType) {
        case dcAnsiString: case dcFixedChar: return Variant(AnsiToString(GetItemAsAnsiString(Index)));
        case dcWideString: case dcFixedWideChar: return Variant(GetItemAsWideString(Index));
        case dcInt32: return Variant(GetItemAsInteger(Index));
        case dcFloat: return Variant(GetItemAsFloat(Index));
        case dcDateTime: return VarFromDateTime(GetItemAsDateTime(Index));
        case dcBoolean: return Variant(GetItemAsBoolean(Index));
        case dcInt64: return Variant(static_cast<long long>(GetItemAsLargeInt(Index)));
        case dcBytes: case dcVarBytes: return VarArrayFromBytes(GetItemAsBytes(Index));
        case dcBCD: {
            // Currency has four decimal places, so finer fractions do not survive here. The
            // dcFMTBCD case below keeps the full decimal.
            Currency value{};
            BCDToCurr(GetItemAsBcd(Index), value);
            return Variant(value);
        }
        case dcFMTBCD: return VarFMTBcdCreate(GetItemAsBcd(Index));
        // Text carries more digits than a double could. The null check above has already ruled out
        // a missing object.
        case dcOraNumber: return Variant(static_cast<TOraNumber*>(ItemObject(Index))->AsString());
        case dcSQLTimeStamp: {
            TSQLTimeStamp record{};
            OraTimeStampToSQLTimeStamp(static_cast<TOraTimeStamp*>(ItemObject(Index)), record);
            return VarSQLTimeStampCreate(record);
        }
        default: return Null();
    }
}

// A single parameter gives a plain value, a longer one a variant array with bounds 1 to FLength,
// in which null items stay in their places.
Variant TOraParamDesc::GetValue() {
    if (FLength < 2) return GetItemAsVariant(1);
    std::vector<Variant> items;
    for (Integer k = 1; k <= FLength; ++k) items.push_back(GetItemAsVariant(k));
    Variant result = VarArrayCreate({1, FLength}, varVariant);
    for (Integer k = 1; k <= FLength; ++k) VarArrayPut(result, items[std::size_t(k - 1)], {k});
    return result;
}

void TOraParamDesc::SetValue(const Variant& Value) {
    // For byte kinds an array is one value, its bytes, and not a list of items.
    if (VarIsArray(Value) && !IsByteKind(FDataType)) {
        const Integer low = VarArrayLowBound(Value, 1);
        const Integer high = VarArrayHighBound(Value, 1);
        // Array indexes serve directly as item indexes, so bounds 1 to 3 give three items. The
        // lower bound has to be at least 1, because CheckIndex refuses anything below.
        SetLength(std::max(high, 1));
        for (Integer k = low; k <= high; ++k) SetItemAsVariant(k, VarArrayGet(Value, {k}));
        return;
    }
    SetItemAsVariant(1, Value);
}
