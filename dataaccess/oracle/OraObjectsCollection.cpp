// VARRAY and nested-table values: size, growth and trimming, deletion, and typed access to
// elements by index.
#include "dataaccess/oracle/OraObjects.h"

#include "dataaccess/oracle/OraError.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Strings.h"

#include <cstring>

using namespace OraObjectPlaceholders;

namespace {

constexpr const Char* SNotArrayDate = u"Cannot convert type to Date";
constexpr const Char* SNotArrayFloat = u"Cannot convert type to Float";
constexpr const Char* SNotArrayInteger = u"Cannot convert type to Integer";
constexpr const Char* SNotArrayString = u"Cannot convert type to String";

// Elements the collection keeps through a pointer: the element handed out is the cell, the
// value passed in is the pointer itself.
bool IsPointerElement(Word DataType) {
    return DataType == dcAnsiString || DataType == dcWideString || DataType == dcReference || DataType == dcArray ||
           DataType == dcTable;
}

// A BINARY_FLOAT or BINARY_DOUBLE element, wherever it sits.
Double ReadBinaryElement(const void* Value, Word SubType) {
    // A subtype other than dcOraBinaryFloat is read as a double, so callers test for the two
    // binary subtypes first. Copying the bytes out keeps the read independent of how the element
    // is aligned.
    if (SubType == dcOraBinaryFloat) {
        float single;
        std::memcpy(&single, Value, sizeof single);
        return single;
    }
    Double real;
    std::memcpy(&real, Value, sizeof real);
    return real;
}

}  // namespace

// --- TOraArray ----------------------------------------------------------------------------------

void TOraArray::CheckType() {
    // The base check has to come first, because FObjectType is dereferenced right after it. Both
    // collection kinds pass here; TOraNestTable narrows the check to tables.
    TOraObject::CheckType();
    if (FObjectType->DataType() != dcArray && FObjectType->DataType() != dcTable)
        throw Exception(u"Type of object must be Array");
}

TAttribute* TOraArray::Element() {
    CheckType();
    // A collection type describes its element as attribute 0, and that one description holds for
    // the elements at every index.
    return FObjectType->Attributes(0);
}

Integer TOraArray::ReadSize() {
    CheckAlloc(true);
    sb4 size = 0;
    // OCICollSize still counts the deleted elements of a nested table, which is why TOraNestTable
    // overrides this method.
    Check(OCICollSize(FOCIEnv, ErrorHandle(), Instance(), &size));
    return size;
}

void TOraArray::SetSize(Integer Value) {
    CheckAlloc(true);
    sb4 size = 0;
    Check(OCICollSize(FOCIEnv, ErrorHandle(), Instance(), &size));
    // With 3 elements, a Value of 5 calls InsertItem(4) and so grows to 5, while a Value of 2
    // trims one element off the end. An equal Value trims none.
    if (Value > size) InsertItem(Value - 1);
    else Check(OCICollTrim(FOCIEnv, ErrorHandle(), size - Value, Instance()));
}

Integer TOraArray::MaxSize() {
    CheckAlloc(true);
    // The client library reports 0 for a collection without an upper bound, such as a nested
    // table, so 0 does not mean that nothing fits.
    return OCICollMax(FOCIEnv, Instance());
}

Word TOraArray::ItemType() { return Element()->DataType(); }

Word TOraArray::ItemSubType() { return Element()->SubDataType(); }

Integer TOraArray::AppendItem() {
    CheckAlloc(true);
    sb4 size = 0;
    Check(OCICollSize(FOCIEnv, ErrorHandle(), Instance(), &size));
    // Indexes start at 0, so the old size is the index of the new element: with 3 elements the
    // collection grows to 4 and 3 is returned.
    GrowCollection(Instance(), Element(), size + 1);
    return size;
}

void TOraArray::InsertItem(Integer Index) {
    CheckAlloc(true);
    // Asks for room up to Index and shifts nothing. The setters call this before each write, also
    // for elements that exist, so growing to a count already reached must leave the elements as
    // they are.
    GrowCollection(Instance(), Element(), Index + 1);
}

void TOraArray::Clear() {
    CheckAlloc(true);
    // The children point into the elements' memory, so they go before the trim takes that memory
    // away.
    FreeChildren();
    sb4 size = 0;
    Check(OCICollSize(FOCIEnv, ErrorHandle(), Instance(), &size));
    Check(OCICollTrim(FOCIEnv, ErrorHandle(), size, Instance()));
}

void TOraArray::Assign(TOraObject* Source) {
    // Only another collection can be copied element by element; other sources are left to the base
    // class.
    if (!dynamic_cast<TOraArray*>(Source)) {
        TOraObject::Assign(Source);
        return;
    }
    CheckAlloc(true);
    Check(OCICollAssign(FOCIEnv, ErrorHandle(), Source->Instance(), Instance()));
    // The elements travel without the collection's own null indicator: a copy of a collection
    // that holds rows must not read as null.
    if (Indicator() && Source->Indicator())
        *static_cast<sb2*>(Indicator()) = *static_cast<const sb2*>(Source->Indicator());
}

void TOraArray::AllocChild(TOraObject* Child) {
    // A child's slot in FObjects is also its element index, since ElementChild and SetItemChild
    // store it under that index. Finding the slot therefore tells which element the child stands
    // for.
    Integer position = -1;
    for (Integer k = 0; k < ChildCount() && position < 0; ++k)
        if (FObjects[std::size_t(k)] == Child) position = k;
    Assert(position >= 0, u"Child is not held by its owner");
    // The element may not exist yet, so the collection is extended first. The child then gets the
    // addresses of the element and its indicator, not a copy, and edits made through it land in
    // the collection.
    InsertItem(position);
    void* value = nullptr;
    sb2* indicator = nullptr;
    if (GetElement(position, value, indicator)) AttachChild(Child, value, indicator);
}

bool TOraArray::GetElement(Integer Index, void*& Value, sb2*& Indicator) {
    CheckAlloc(true);
    boolean exists = 0;
    void* indicator = nullptr;
    // An index past the end or a deleted nested-table element is no error here: the call succeeds
    // with exists at 0. Value and Indicator may be used only when the result is true.
    Check(OCICollGetElem(FOCIEnv, ErrorHandle(), Instance(), Index, &exists, &Value, &indicator));
    Indicator = static_cast<sb2*>(indicator);
    return exists != 0;
}

void TOraArray::AssignElement(Integer Index, const void* Value, const void* Indicator) {
    Check(OCICollAssignElem(FOCIEnv, ErrorHandle(), Index, Value, Indicator, Instance()));
}

void TOraArray::CheckElementType(std::initializer_list<Word> Types, const Char* Message) {
    const Word type = Element()->DataType();
    for (Word allowed : Types)
        if (type == allowed) return;
    throw EConvertError(Message);
}

// The first entry of the indicator structure is the null flag of the collection as a whole.
// Without clearing it, a collection that was null would still read as null after an element is
// stored. The indicator must exist by then.
void TOraArray::MarkCollectionNotNull() { *static_cast<sb2*>(Indicator()) = 0; }

bool TOraArray::ItemIsNull(Integer Index) {
    void* value = nullptr;
    sb2* indicator = nullptr;
    // An element that does not exist gives false, the same as one that is not null, so this is no
    // test for existence.
    return GetElement(Index, value, indicator) && indicator && *indicator != 0;
}

void TOraArray::SetItemIsNull(Integer Index, bool Value) {
    InsertItem(Index);
    void* value = nullptr;
    sb2* indicator = nullptr;
    if (!GetElement(Index, value, indicator)) return;
    *indicator = Value ? -1 : 0;
    // Assigning the element its own current value changes only its null state; clearing the flag
    // brings back whatever value the element held.
    AssignElement(Index, IsPointerElement(Element()->DataType()) ? *static_cast<void**>(value) : value, indicator);
}

TDateTime TOraArray::ItemAsDateTime(Integer Index) {
    void* value = nullptr;
    sb2* indicator = nullptr;
    // The null test precedes the type check, so a missing or null element gives 0 whatever the
    // element type is.
    if (!GetElement(Index, value, indicator) || *indicator != 0) return 0;
    CheckElementType({dcDateTime}, SNotArrayDate);
    return OCIDateToDateTime(*static_cast<const OCIDate*>(value));
}

void TOraArray::SetItemAsDateTime(Integer Index, TDateTime Value) {
    // Checking the type before InsertItem means that a call for the wrong type raises without
    // having lengthened the collection.
    CheckElementType({dcDateTime}, SNotArrayDate);
    InsertItem(Index);
    const OCIDate date = DateTimeToOCIDate(Value);
    AssignElement(Index, &date, NotNullIndicator());
    MarkCollectionNotNull();
}

// A number element from a real, or an integer when one is given.
void TOraArray::WriteNumberElement(Integer Index, Double Real, const Int64* Integral) {
    InsertItem(Index);
    // The buffer is the size of an OCINumber, the largest of the three forms written below; a
    // float or double fills only its start.
    Byte cell[22] = {};
    const Word subType = Element()->SubDataType();
    if (subType == dcOraBinaryFloat) {
        // A float holds whole numbers exactly only up to 16777216, so 16777217 is stored as
        // 16777216.
        const float value = Integral ? float(*Integral) : float(Real);
        std::memcpy(cell, &value, sizeof value);
    } else if (subType == dcOraBinaryDouble) {
        const Double value = Integral ? Double(*Integral) : Real;
        std::memcpy(cell, &value, sizeof value);
    } else if (Integral) {
        // Integers go straight to OCINumber rather than through a double, which would lose digits
        // beyond 53 bits. The 8 is the size of the source in bytes and the 2 marks it as signed.
        Check(OCINumberFromInt(ErrorHandle(), Integral, 8, 2, reinterpret_cast<OCINumber*>(cell)));
    } else {
        Check(OCINumberFromReal(ErrorHandle(), &Real, 8, reinterpret_cast<OCINumber*>(cell)));
    }
    AssignElement(Index, cell, NotNullIndicator());
    MarkCollectionNotNull();
}

Int64 TOraArray::ReadIntegerElement(Integer Index, uword Length) {
    void* value = nullptr;
    sb2* indicator = nullptr;
    if (!GetElement(Index, value, indicator) || *indicator != 0) return 0;
    const Word subType = Element()->SubDataType();
    // The conversion drops the fraction: 2.9 gives 2 and -2.9 gives -2.
    if (subType == dcOraBinaryFloat || subType == dcOraBinaryDouble) return Int64(ReadBinaryElement(value, subType));
    Int64 result = 0;
    // Asking the library for 4 bytes makes it do the range check, so a NUMBER too large for 32
    // bits fails in the call instead of being cut.
    if (Length == 4) {
        Integer small = 0;
        Check(OCINumberToInt(ErrorHandle(), static_cast<OCINumber*>(value), 4, 2, &small));
        result = small;
    } else {
        Check(OCINumberToInt(ErrorHandle(), static_cast<OCINumber*>(value), 8, 2, &result));
    }
    return result;
}

Double TOraArray::ItemAsFloat(Integer Index) {
    // The data type does not tell how the number is stored. All three types hold an OCINumber
    // unless the subtype is one of the binary ones, so the subtype picks the way to read.
    CheckElementType({dcInt32, dcFloat, dcInt64}, SNotArrayFloat);
    void* value = nullptr;
    sb2* indicator = nullptr;
    if (!GetElement(Index, value, indicator) || *indicator != 0) return 0;
    const Word subType = Element()->SubDataType();
    if (subType == dcOraBinaryFloat || subType == dcOraBinaryDouble) return ReadBinaryElement(value, subType);
    Double result = 0;
    Check(OCINumberToReal(ErrorHandle(), static_cast<OCINumber*>(value), 8, &result));
    return result;
}

void TOraArray::SetItemAsFloat(Integer Index, Double Value) {
    CheckElementType({dcInt32, dcFloat, dcInt64}, SNotArrayFloat);
    WriteNumberElement(Index, Value, nullptr);
}

Integer TOraArray::ItemAsInteger(Integer Index) {
    CheckElementType({dcInt32, dcFloat, dcInt64}, SNotArrayInteger);
    return Integer(ReadIntegerElement(Index, 4));
}

void TOraArray::SetItemAsInteger(Integer Index, Integer Value) {
    CheckElementType({dcInt32, dcFloat, dcInt64}, SNotArrayInteger);
    // WriteNumberElement tells integers from reals by whether this pointer is set; the 0 passed as
    // the real is then ignored.
    const Int64 wide = Value;
    WriteNumberElement(Index, 0, &wide);
}

Int64 TOraArray::ItemAsLargeInt(Integer Index) {
    CheckElementType({dcInt32, dcFloat, dcInt64}, SNotArrayInteger);
    return ReadIntegerElement(Index, 8);
}

void TOraArray::SetItemAsLargeInt(Integer Index, Int64 Value) {
    CheckElementType({dcInt32, dcFloat, dcInt64}, SNotArrayInteger);
    WriteNumberElement(Index, 0, &Value);
}

AnsiString TOraArray::ItemAsAnsiString(Integer Index) {
    void* value = nullptr;
    sb2* indicator = nullptr;
    if (!GetElement(Index, value, indicator) || *indicator != 0) return AnsiString();
    CheckElementType({dcAnsiString, dcWideString}, SNotArrayString);
    // The two string readers hand over to each other by element type. Each does so only for the
    // type the other reads itself, so the calls cannot loop.
    if (Element()->DataType() == dcWideString) return StringToAnsi(ItemAsWideString(Index));
    const pOCIString text = *static_cast<pOCIString*>(value);
    // The string pointer can be unset even though the indicator says not null; that reads as an
    // empty text.
    if (!text) return AnsiString();
    return AnsiString(reinterpret_cast<const char*>(OCIStringPtr(FOCIEnv, text)), OCIStringSize(FOCIEnv, text));
}

void TOraArray::SetItemAsAnsiString(Integer Index, const AnsiString& Value) {
    if (Element()->DataType() == dcWideString) {
        SetItemAsWideString(Index, AnsiToString(Value));
        return;
    }
    CheckElementType({dcAnsiString}, SNotArrayString);
    InsertItem(Index);
    void* value = nullptr;
    sb2* indicator = nullptr;
    // The lookup inside the Assert fills value, so it has to run in every build.
    Assert(GetElement(Index, value, indicator), u"Element does not exist");
    auto* cell = static_cast<pOCIString*>(value);
    // An empty text is kept as one zero byte, so that it does not read as null.
    static const char zero = 0;
    const char* text = Value.empty() ? &zero : Value.c_str();
    // The library may allocate or resize the string and change the pointer in the cell, so *cell
    // is read only after this call.
    Check(OCIStringAssignText(FOCIEnv, ErrorHandle(), reinterpret_cast<const OraText*>(text),
                              ub4(Value.empty() ? 1 : Value.size()), cell));
    AssignElement(Index, *cell, NotNullIndicator());
    MarkCollectionNotNull();
}

String TOraArray::ItemAsWideString(Integer Index) {
    void* value = nullptr;
    sb2* indicator = nullptr;
    if (!GetElement(Index, value, indicator) || *indicator != 0) return String();
    CheckElementType({dcAnsiString, dcWideString}, SNotArrayString);
    if (Element()->DataType() == dcAnsiString) return AnsiToString(ItemAsAnsiString(Index));
    const pOCIString text = *static_cast<pOCIString*>(value);
    if (!text) return String();
    // OCIStringSize counts bytes and a character here takes two, so 10 bytes make a text of 5
    // characters.
    return String(reinterpret_cast<const Char*>(OCIStringPtr(FOCIEnv, text)), OCIStringSize(FOCIEnv, text) / 2);
}

void TOraArray::SetItemAsWideString(Integer Index, const String& Value) {
    if (Element()->DataType() == dcAnsiString) {
        SetItemAsAnsiString(Index, StringToAnsi(Value));
        return;
    }
    CheckElementType({dcWideString}, SNotArrayString);
    InsertItem(Index);
    void* value = nullptr;
    sb2* indicator = nullptr;
    Assert(GetElement(Index, value, indicator), u"Element does not exist");
    auto* cell = static_cast<pOCIString*>(value);
    // The length is passed in bytes: 5 characters are written as 10.
    Check(OCIStringAssignText(FOCIEnv, ErrorHandle(), reinterpret_cast<const OraText*>(Value.c_str()),
                              ub4(Value.size() * 2), cell));
    AssignElement(Index, *cell, NotNullIndicator());
    MarkCollectionNotNull();
}

// The wrapper at the element's position, reused or made from Fresh, attached to the element.
TOraObject* TOraArray::ElementChild(Integer Index, TOraObject* Fresh) {
    CheckAlloc(true);
    // Even a request that only means to read extends the collection to Index and marks it not
    // null, so asking for a child past the end changes the collection.
    GrowCollection(Instance(), Element(), Index + 1);
    MarkCollectionNotNull();
    void* value = nullptr;
    sb2* indicator = nullptr;
    const bool exists = GetElement(Index, value, indicator);
    auto* child = static_cast<TOraObject*>(Child(Index));
    if (child) {
        // Fresh belongs to this method once passed in: it is either kept in the slot or released
        // here.
        if (Fresh) Fresh->Release();
    } else {
        child = Fresh;
        child->SetConnection(FConnection);
        child->SetOCISvcCtx(FSvcCtx);
        SetChild(Index, child);
    }
    // A deleted nested-table element can still be missing after the growth; its child is returned
    // without being attached.
    if (!exists) return child;
    if (auto* ref = dynamic_cast<TOraRef*>(child)) {
        // A reference keeps its REF in a cell of its own, so it is given the REF found in the
        // element, while other children are pointed at the element's memory. This is repeated on
        // each request, as the element may have moved or changed.
        ref->SetOCIRef(*static_cast<pOCIRef*>(value));
    } else {
        AttachChild(child, value, indicator);
    }
    return child;
}

TOraObject* TOraArray::ItemAsObject(Integer Index) {
    CheckElementType({dcObject}, u"Cannot convert type to Object");
    TOraObject* fresh = nullptr;
    if (!Child(Index)) {
        fresh = new TOraObject(static_cast<TOraType*>(Element()->ObjectType()));
        // The owner link is what lets the child get its instance later, through AttachToOwner and
        // this array's AllocChild.
        AdoptChild(fresh);
    }
    return ElementChild(Index, fresh);
}

void TOraArray::SetItemAsObject(Integer Index, TOraObject* Value) {
    CheckElementType({dcObject}, u"Cannot convert type to Object");
    InsertItem(Index);
    // The instance itself is passed, not the address of a cell. The array takes no reference to
    // Value, and a later ItemAsObject returns the array's own child for the element.
    AssignElement(Index, Value->Instance(), Value->Indicator());
    MarkCollectionNotNull();
}

TOraRef* TOraArray::ItemAsRef(Integer Index) {
    CheckElementType({dcReference}, u"Cannot convert type to Reference");
    TOraObject* fresh = Child(Index) ? nullptr : new TOraRef(static_cast<TOraType*>(Element()->ObjectType()));
    return static_cast<TOraRef*>(ElementChild(Index, fresh));
}

void TOraArray::SetItemChild(Integer Index, TOraObject* Child) {
    // Taking the new reference before releasing the old one matters when the same child is set
    // again: released first, it could be freed while still needed. The collection's elements are
    // not touched here.
    Child->AddRef();
    if (TSharedObject* old = this->Child(Index)) old->Release();
    SetChild(Index, Child);
}

// --- TOraNestTable ----------------------------------------------------------------------------------

void TOraNestTable::CheckType() {
    TOraArray::CheckType();
    if (FObjectType->DataType() != dcTable) throw Exception(u"Type of object must be Table");
}

Integer TOraNestTable::ReadSize() {
    CheckAlloc(true);
    sb4 size = 0;
    // Unlike OCICollSize, this leaves deleted elements out. After deleting one of 5 elements Size
    // gives 4, yet the last index is still 4 and AppendItem returns 5.
    Check(OCITableSize(FOCIEnv, ErrorHandle(), Instance(), &size));
    return size;
}

// The other elements keep their indexes, so the deletion leaves a gap for which GetElement returns
// false.
void TOraNestTable::DeleteItem(Integer Index) { Check(OCITableDelete(FOCIEnv, ErrorHandle(), Index, Instance())); }

void TOraNestTable::Assign(TOraObject* Source) {
    TOraArray::Assign(Source);
    // The extra copy needs nested tables on both sides and a client library from 9.0 on. It
    // follows the base assignment, which has already given the target its elements.
    if (dynamic_cast<TOraNestTable*>(Source) && OCIVersion >= 9000)
        CopyTable(FObjectType, Source->Instance(), Instance());
}
