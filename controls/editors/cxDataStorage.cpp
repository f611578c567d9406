/*
 * Moves typed values between raw record cells, variants, text and streams, and keeps the list of
 * known kinds. The base class builds its defaults on the virtual ReadCell and WriteCell, so a kind
 * that overrides just those two can already be shown and streamed. Text, BLOB and variant cells
 * own a heap value: writing makes it, ReleaseCell frees it and clears the slot. Comparing takes
 * buffers that have passed through PrepareValueBuffer, so these kinds receive the heap value there
 * and not the cell. Start-up fills the list; shutdown empties it in reverse.
 */
#include "controls/editors/cxDataStorage.h"

#include "platform/rtl/Bcd.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SqlTimeStamp.h"
#include "platform/rtl/Strings.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Cells lie anywhere in a record buffer: they are copied, never dereferenced as typed values.
template <typename T>
T CellValue(Pointer ACell) {
    T value;
    std::memcpy(&value, ACell, sizeof(T));
    return value;
}

template <typename T>
void SetCellValue(Pointer ACell, const T& AValue) {
    std::memcpy(ACell, &AValue, sizeof(T));
}

// -1, 0 or 1; values neither less nor greater (equal, or one not a number) give 0.
template <typename T>
Integer ValueTypeSign(const T& A, const T& B) {
    if (A < B) return -1;
    if (B < A) return 1;
    return 0;
}

// The order of two holders when at least one is nil: nil equals nil and sorts first.
bool CompareHolderPresence(Pointer P1, Pointer P2, Integer& AResult) {
    // False means both are set and the caller must compare the contents; AResult is then left
    // unassigned. With P1 nil and P2 set, the result is -1.
    if (P1 && P2) return false;
    AResult = P1 == P2 ? 0 : (P1 ? 1 : -1);
    return true;
}

template <typename THolder>
THolder* CellHolder(Pointer ACell) {
    return static_cast<THolder*>(CellValue<Pointer>(ACell));
}

// The holder of a cell, made when the cell has none.
template <typename THolder>
THolder* NeededCellHolder(Pointer ACell) {
    // The slot is read as a pointer before anything is written, so it must already be nil or point
    // to a live THolder; leftover bytes would be taken for an address.
    THolder* holder = CellHolder<THolder>(ACell);
    if (!holder) {
        holder = new THolder();
        SetCellValue<Pointer>(ACell, holder);
    }
    return holder;
}

template <typename THolder>
void ReleaseCellHolder(Pointer ACell) {
    delete CellHolder<THolder>(ACell);
    SetCellValue<Pointer>(ACell, nullptr);
}

String ReadValueStreamString(const TcxValueStream& AStream) {
    // The two string forms differ in the stream, so the WideStrings flag must match the one the
    // text was saved with.
    if (AStream.WideStrings()) return ReadWideStringFromStream(AStream.Stream());
    return AnsiToString(ReadAnsiStringFromStream(AStream.Stream()));
}

void WriteValueStreamString(const TcxValueStream& AStream, const String& AText) {
    if (AStream.WideStrings())
        WriteWideStringToStream(AStream.Stream(), AText);
    else
        WriteAnsiStringToStream(AStream.Stream(), StringToAnsi(AText));
}

// ---- The block of a wide-string cell: a 32-bit count, then the characters.

String WideBlockText(Pointer ABlock) {
    // The count is in characters, not bytes: for the text abc it is 3, and 3 * 2 = 6 bytes are
    // copied from offset 4.
    const Integer count = CellValue<Integer>(ABlock);
    String text(std::size_t(count), u'\0');
    std::memcpy(text.data(), static_cast<Byte*>(ABlock) + sizeof(Integer), std::size_t(count) * sizeof(Char));
    return text;
}

Pointer NewWideBlock(const String& AText) {
    const Integer count = Integer(AText.size());
    // Allocated with malloc, so the block must go back through std::free, as ReleaseCell and
    // WriteCell do. No terminator is stored. Empty text still gets a block, with count 0, which
    // keeps it distinct from Null.
    auto* block = static_cast<Byte*>(std::malloc(sizeof(Integer) + AText.size() * sizeof(Char)));
    if (!block) throw EOutOfMemory(u"Out of memory");
    SetCellValue(block, count);
    std::memcpy(block + sizeof(Integer), AText.data(), AText.size() * sizeof(Char));
    return block;
}

}  // namespace

// ---- TcxValueType

void TcxValueType::ReleaseCell(Pointer) const {}

void TcxValueType::ReleaseTextCell(Pointer ABuffer) const { ReleaseCellHolder<String>(ABuffer); }

Variant TcxValueType::ReadCell(Pointer) const { return Null(); }

String TcxValueType::CellDisplayText(Pointer ABuffer) const {
    try {
        return VarToStr(ReadCell(ABuffer));
    } catch (const EVariantError&) {
        return String();
    }
}

String TcxValueType::ReadTextCell(Pointer ABuffer) const {
    const String* holder = CellHolder<String>(ABuffer);
    return holder ? *holder : String();
}

void TcxValueType::LoadCell(Pointer ABuffer, const TcxValueStream& AStream) const {
    // The variant, BCD and time-stamp kinds load this way. The variant is read completely before
    // WriteCell runs, so a failed read leaves the cell unchanged.
    WriteCell(ABuffer, ReadVariantFromStream(AStream.Stream()));
}

void TcxValueType::LoadTextCell(Pointer ABuffer, const TcxValueStream& AStream) const {
    WriteTextCell(ABuffer, ReadValueStreamString(AStream));
}

void TcxValueType::WriteCell(Pointer, const Variant&) const {}

void TcxValueType::WriteTextCell(Pointer ABuffer, const String& Text) const { *NeededCellHolder<String>(ABuffer) = Text; }

void TcxValueType::SaveCell(Pointer ABuffer, const TcxValueStream& AStream) const {
    WriteVariantToStream(AStream.Stream(), ReadCell(ABuffer));
}

void TcxValueType::SaveTextCell(Pointer ABuffer, const TcxValueStream& AStream) const {
    WriteValueStreamString(AStream, ReadTextCell(ABuffer));
}

String TcxValueType::Caption() const {
    // TcxSQLTimeStampValueType becomes SQLTimeStamp. ItemByCaption searches by this result, so
    // renaming a class changes the name it is found under.
    String caption = ClassName();
    const String prefix = u"Tcx", suffix = u"ValueType";
    if (caption.starts_with(prefix)) caption.erase(0, prefix.size());
    if (caption.ends_with(suffix)) caption.erase(caption.size() - suffix.size());
    return caption;
}

Integer TcxValueType::CompareValues(Pointer P1, Pointer P2) const {
    return VarCompareValues(GetValue(P1), GetValue(P2));
}

bool TcxValueType::IsValueValid(Variant& Value) const {
    if (VarIsNull(Value) || GetVarType() == varVariant) return true;
    try {
        Value = VarAsType(Value, GetVarType());
        return true;
    } catch (const EVariantError&) {
        return false;
    }
}

// ---- String

void TcxStringValueType::LoadCell(Pointer ABuffer, const TcxValueStream& AStream) const {
    WriteCell(ABuffer, ReadValueStreamString(AStream));
}

void TcxStringValueType::SaveCell(Pointer ABuffer, const TcxValueStream& AStream) const {
    WriteValueStreamString(AStream, VarToStr(ReadCell(ABuffer)));
}

// ---- WideString

void TcxWideStringValueType::ReleaseCell(Pointer ABuffer) const {
    std::free(CellValue<Pointer>(ABuffer));
    SetCellValue<Pointer>(ABuffer, nullptr);
}

Variant TcxWideStringValueType::GetValue(Pointer ABuffer) const {
    // ABuffer is the block itself, not the cell: the inherited ReadCell passes the slot's pointer
    // here, and nil stands for Null.
    return ABuffer ? Variant::FromOleStr(WideBlockText(ABuffer)) : Null();
}

void TcxWideStringValueType::WriteCell(Pointer ABuffer, const Variant& Value) const {
    // The new block is made before the old one goes, so a failed conversion keeps the value.
    Pointer block = VarIsNull(Value) ? nullptr : NewWideBlock(VarToStr(Value));
    // The block is replaced, not edited in place, because its size is fixed by its text. Freeing
    // nil does nothing.
    std::free(CellValue<Pointer>(ABuffer));
    SetCellValue(ABuffer, block);
}

void TcxWideStringValueType::LoadCell(Pointer ABuffer, const TcxValueStream& AStream) const {
    // The UTF-16 form is read whatever AStream.WideStrings says; SaveCell writes the same form, so
    // the two must change together.
    WriteCell(ABuffer, ReadWideStringFromStream(AStream.Stream()));
}

void TcxWideStringValueType::SaveCell(Pointer ABuffer, const TcxValueStream& AStream) const {
    WriteWideStringToStream(AStream.Stream(), VarToStr(ReadCell(ABuffer)));
}

Integer TcxWideStringValueType::CompareValues(Pointer P1, Pointer P2) const {
    Integer result;
    if (CompareHolderPresence(P1, P2, result)) return result;
    return ValueTypeSign(WideBlockText(P1), WideBlockText(P2));
}

// ---- BLOB

void TcxBLOBValueType::LoadCell(Pointer ABuffer, const TcxValueStream& AStream) const {
    WriteCell(ABuffer, ReadAnsiStringFromStream(AStream.Stream()));
}

void TcxBLOBValueType::SaveCell(Pointer ABuffer, const TcxValueStream& AStream) const {
    // Reading the holder directly skips the variant. Nil is written as an empty string, so the
    // stream does not tell Null from an empty BLOB.
    const AnsiString* holder = Holder(ABuffer);
    WriteAnsiStringToStream(AStream.Stream(), holder ? *holder : AnsiString());
}

// ---- Boolean

String TcxBooleanValueType::CellDisplayText(Pointer ABuffer) const { return BoolToStr(Cell(ABuffer) != 0, true); }

// ---- Float

void TcxFloatValueType::LoadCell(Pointer ABuffer, const TcxValueStream& AStream) const {
    SetCell(ABuffer, ReadFloatFunc(AStream.Stream()));
}

void TcxFloatValueType::SaveCell(Pointer ABuffer, const TcxValueStream& AStream) const {
    WriteFloatProc(AStream.Stream(), Cell(ABuffer));
}

// ---- DateTime

String TcxDateTimeValueType::CellDisplayText(Pointer ABuffer) const {
    try {
        // A date that the variant conversion refuses is formatted from the raw number instead,
        // where the base class would show nothing.
        return VarToStr(ReadCell(ABuffer));
    } catch (const EVariantError&) {
        return DateTimeToStr(Cell(ABuffer));
    }
}

void TcxDateTimeValueType::WriteCell(Pointer ABuffer, const Variant& Value) const {
    SetCell(ABuffer, VarToDateTime(Value));
}

// ---- FMTBcd

Integer TcxFMTBcdValueType::CellSize() const { return Integer(sizeof(TBcd)); }

TVarType TcxFMTBcdValueType::GetVarType() const { return VarFMTBcd(); }

Variant TcxFMTBcdValueType::ReadCell(Pointer ABuffer) const { return VarFMTBcdCreate(CellValue<TBcd>(ABuffer)); }

String TcxFMTBcdValueType::CellDisplayText(Pointer ABuffer) const { return BcdToStr(CellValue<TBcd>(ABuffer)); }

void TcxFMTBcdValueType::WriteCell(Pointer ABuffer, const Variant& Value) const {
    SetCellValue(ABuffer, VarToBcd(Value));
}

Integer TcxFMTBcdValueType::CompareValues(Pointer P1, Pointer P2) const {
    return BcdCompare(CellValue<TBcd>(P1), CellValue<TBcd>(P2));
}

// ---- SQLTimeStamp

Integer TcxSQLTimeStampValueType::CellSize() const { return Integer(sizeof(TSQLTimeStamp)); }

TVarType TcxSQLTimeStampValueType::GetVarType() const { return VarSQLTimeStamp(); }

Variant TcxSQLTimeStampValueType::ReadCell(Pointer ABuffer) const {
    // The inherited SaveCell streams this date variant, and on loading WriteCell turns it back
    // into a time stamp. CompareValues works on the stored parts instead.
    return Variant::FromDate(SQLTimeStampToDateTime(CellValue<TSQLTimeStamp>(ABuffer)));
}

void TcxSQLTimeStampValueType::WriteCell(Pointer ABuffer, const Variant& Value) const {
    SetCellValue(ABuffer, VarToSQLTimeStamp(Value));
}

Integer TcxSQLTimeStampValueType::CompareValues(Pointer P1, Pointer P2) const {
    const TSQLTimeStamp a = CellValue<TSQLTimeStamp>(P1), b = CellValue<TSQLTimeStamp>(P2);
    // The largest unit comes first and the first difference decides. For 10:15:30 against 10:12:59
    // on the same day, the minutes give 15 - 12 = 3 and the seconds are not looked at. Only the
    // sign of the result has meaning.
    const Integer parts[][2] = {{a.Year, b.Year},     {a.Month, b.Month},   {a.Day, b.Day},
                                {a.Hour, b.Hour},     {a.Minute, b.Minute}, {a.Second, b.Second}};
    for (const auto& part : parts)
        if (part[0] != part[1]) return part[0] - part[1];
    return ValueTypeSign(a.Fractions, b.Fractions);
}

// ---- Object

void TcxObjectValueType::ReleaseCell(Pointer ABuffer) const {
    delete static_cast<TObject*>(CellValue<Pointer>(ABuffer));
    SetCellValue<Pointer>(ABuffer, nullptr);
}

Variant TcxObjectValueType::ReadCell(Pointer ABuffer) const {
    // The address is widened to 64 bits to fit an integer variant, and WriteCell reverses the
    // steps. The variant is only a number and does not keep the object alive.
    return Variant(static_cast<long long>(reinterpret_cast<std::intptr_t>(CellValue<Pointer>(ABuffer))));
}

void TcxObjectValueType::WriteCell(Pointer ABuffer, const Variant& Value) const {
    SetCellValue(ABuffer, reinterpret_cast<Pointer>(static_cast<std::intptr_t>(VarAsType(Value, varInt64).AsInt64())));
}

Integer TcxObjectValueType::CompareValues(Pointer P1, Pointer P2) const {
    // Orders by address, so 0 means the same object and the sign says nothing about contents. The
    // difference of two 64-bit addresses might not fit an Integer.
    return ValueTypeSign(reinterpret_cast<std::intptr_t>(CellValue<Pointer>(P1)),
                         reinterpret_cast<std::intptr_t>(CellValue<Pointer>(P2)));
}

// ---- Registration

void TcxValueTypeClassList::RegisterItem(TcxValueTypeClass AValueTypeClass) {
    // Kinds are compared by address, which works because cxValueTypeClass returns the same object
    // for a class on each call.
    if (std::find(FItems.begin(), FItems.end(), AValueTypeClass) == FItems.end()) FItems.push_back(AValueTypeClass);
}

void TcxValueTypeClassList::UnregisterItem(TcxValueTypeClass AValueTypeClass) {
    std::erase(FItems, AValueTypeClass);
}

TcxValueTypeClass TcxValueTypeClassList::ItemByCaption(const String& ACaption) const {
    for (TcxValueTypeClass item : FItems)
        if (item->Caption() == ACaption) return item;
    return nullptr;
}

namespace {

std::unique_ptr<TcxValueTypeClassList>& RegisteredValueTypesList() {
    static std::unique_ptr<TcxValueTypeClassList> list;
    return list;
}

// Start-up and shutdown both take their kinds from here, so one edit covers both. This is also the
// order of Items in a newly filled list.
std::vector<TcxValueTypeClass> StorageValueTypesInOrder() {
    return {cxValueTypeClass<TcxStringValueType>(),   cxValueTypeClass<TcxWideStringValueType>(),
            cxValueTypeClass<TcxSmallintValueType>(), cxValueTypeClass<TcxIntegerValueType>(),
            cxValueTypeClass<TcxWordValueType>(),     cxValueTypeClass<TcxBooleanValueType>(),
            cxValueTypeClass<TcxSingleValueType>(),   cxValueTypeClass<TcxFloatValueType>(),
            cxValueTypeClass<TcxCurrencyValueType>(), cxValueTypeClass<TcxDateTimeValueType>(),
            cxValueTypeClass<TcxLargeIntValueType>(), cxValueTypeClass<TcxFMTBcdValueType>(),
            cxValueTypeClass<TcxSQLTimeStampValueType>(), cxValueTypeClass<TcxVariantValueType>(),
            cxValueTypeClass<TcxObjectValueType>(),   cxValueTypeClass<TcxBLOBValueType>()};
}

}  // namespace

TcxValueTypeClassList* GetRegisteredValueTypes() {
    // Finalisation frees the list, so a pointer kept from before is dangling; a later call here
    // makes a new, empty list.
    auto& list = RegisteredValueTypesList();
    if (!list) list = std::make_unique<TcxValueTypeClassList>();
    return list.get();
}

void cxDataStorageInitialization() {
    for (TcxValueTypeClass item : StorageValueTypesInOrder()) GetRegisteredValueTypes()->RegisterItem(item);
}

void cxDataStorageFinalization() {
    // Looks at the pointer directly, since GetRegisteredValueTypes would create a list just to
    // free it. A second call finds nil and returns.
    auto& list = RegisteredValueTypesList();
    if (!list) return;
    const std::vector<TcxValueTypeClass> items = StorageValueTypesInOrder();
    for (auto it = items.rbegin(); it != items.rend(); ++it) list->UnregisterItem(*it);
    list.reset();
}
