// Object values: the instance and indicator structures of an object type in the client
// library's object cache, attributes located by path and read or written in place, child
// values for attributes that are values of their own, the object-cache operations and copying.
#include "dataaccess/oracle/OraObjects.h"

#include "dataaccess/core/CLRClasses.h"
#include "dataaccess/oracle/OraError.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/Format.h"

#include <cstring>
#include <deque>
#include <mutex>

// --- Shared placeholders ------------------------------------------------------------------------

namespace OraObjectPlaceholders {

namespace {

// Lock guards Blocks, because the block list is shared by the whole process and can grow on a
// request from any thread.
struct TAllNullBlocks {
    std::mutex Lock;
    // Blocks are kept until the process ends: a caller may still be passing an older one.
    std::deque<std::vector<sb2>> Blocks;
};

TAllNullBlocks& AllNullBlocks() {
    static TAllNullBlocks blocks;
    return blocks;
}

}  // namespace

// Hands out the same zeroed number on each call, so callers may pass it as a source value but must
// not write through it. NullDate follows the same rule.
OCINumber* NullNumber() {
    static OCINumber number{};
    return &number;
}

OCIDate* NullDate() {
    static OCIDate date{};
    return &date;
}

pOCIString NullString() { return nullptr; }

// Returns at least Bytes bytes of indicators, all set to -1. The size is rounded up to whole sb2
// entries with a floor of 50: 2 bytes ask for 1 entry and get 50, 201 bytes get 101. A new block
// is added only when the last one is too small, so the last block is also the largest, and
// appending to a deque leaves the earlier blocks where they are.
const sb2* AllNullIndicators(Word Bytes) {
    TAllNullBlocks& blocks = AllNullBlocks();
    const std::size_t entries = std::max<std::size_t>((Bytes + 1) / 2, 50);
    std::lock_guard<std::mutex> guard(blocks.Lock);
    if (blocks.Blocks.empty() || blocks.Blocks.back().size() < entries) blocks.Blocks.emplace_back(entries, sb2(-1));
    return blocks.Blocks.back().data();
}

const sb2* NotNullIndicator() {
    static const sb2 notNull = 0;
    return &notNull;
}

}  // namespace OraObjectPlaceholders

using namespace OraObjectPlaceholders;

TDateTime OCIDateToDateTime(const OCIDate& Date) {
    const TDateTime date = EncodeDate(Word(Date.OCIDateYYYY), Date.OCIDateMM, Date.OCIDateDD);
    const TDateTime time =
        EncodeTime(Date.OCIDateTime.OCITimeHH, Date.OCIDateTime.OCITimeMI, Date.OCIDateTime.OCITimeSS, 0);
    // In a negative TDateTime the fraction still counts forward from midnight, so the time has to
    // be subtracted: day -2 at 06:00 is -2 - 0.25 = -2.25. Adding it would give -1.75, which is
    // another day.
    return date >= 0 ? date + time : date - time;
}

// OCIDate has no field below the second, so msec is decoded and then dropped. A value with
// milliseconds does not survive a round trip unchanged.
OCIDate DateTimeToOCIDate(TDateTime Value) {
    Word year, month, day, hour, minute, second, msec;
    DecodeDate(Value, year, month, day);
    DecodeTime(Value, hour, minute, second, msec);
    OCIDate date{};
    date.OCIDateYYYY = sb2(year);
    date.OCIDateMM = ub1(month);
    date.OCIDateDD = ub1(day);
    date.OCIDateTime = {ub1(hour), ub1(minute), ub1(second)};
    return date;
}

namespace {

bool IsLobDataType(Word DataType) { return DataType == dcOraBlob || DataType == dcOraClob || DataType == dcOraWideClob; }

bool IsFileDataType(Word DataType) { return DataType == dcOraBFile || DataType == dcOraCFile; }

// The range tests here and in IsIntervalDataType's neighbours depend on the numeric order of the
// dc constants; a constant inserted between these two would be taken for a timestamp.
bool IsTimeStampDataType(Word DataType) { return DataType >= dcOraTimeStamp && DataType <= dcOraTimeStampLTZ; }

bool IsIntervalDataType(Word DataType) { return DataType == dcOraIntervalYM || DataType == dcOraIntervalDS; }

// Name must already be in upper case, since only the attribute's own name is converted here. A
// null Type, as met when a path goes on past a plain value, raises the same error as an unknown
// name.
TAttribute* AttributeNamed(TObjectType* Type, const String& Name) {
    if (Type)
        for (Integer k = 0; k < Type->AttributeCount(); ++k)
            if (AnsiUpperCase(Type->Attributes(k)->Name()) == Name) return Type->Attributes(k);
    throw Exception(u"Invalid attribute name");
}

// "[n]" at Pos: the index, Pos moved past "]" and a "." after it.
Integer ReadElementIndex(const String& Path, std::size_t& Pos) {
    // For "ITEMS[3].NAME" with Pos at 5, the bracket closes at 7, the text between gives 3, and
    // Pos ends at 9, on the "N". A missing bracket, text that is not a number and a negative index
    // are all refused.
    const std::size_t close = Path.find(u']', Pos);
    Integer index = 0;
    if (close == String::npos || !TryStrToInt(Trim(Path.substr(Pos + 1, close - Pos - 1)), index) || index < 0)
        throw Exception(u"Invalid attribute name");
    Pos = close + 1;
    if (Pos < Path.size() && Path[Pos] == u'.') ++Pos;
    return index;
}

// Reads a name up to "." or "[". A dot is consumed but a bracket is left in place, so that the
// caller's next round sees it and treats it as an element index. "ADDR.CITY" from 0 yields "ADDR"
// and leaves Pos at 5.
String ReadSegment(const String& Path, std::size_t& Pos) {
    std::size_t end = Pos;
    while (end < Path.size() && Path[end] != u'.' && Path[end] != u'[') ++end;
    const String segment = Trim(Path.substr(Pos, end - Pos));
    Pos = end;
    if (Pos < Path.size() && Path[Pos] == u'.') ++Pos;
    return segment;
}

template <typename T>
T* SlotAt(void* Value) {
    return static_cast<T*>(Value);
}

// Binary floats sit wherever the layout puts them, not always on their own boundary.
template <typename T>
T ReadUnaligned(const void* Value) {
    T result;
    std::memcpy(&result, Value, sizeof result);
    return result;
}

template <typename T>
void WriteUnaligned(void* Value, T Data) {
    std::memcpy(Value, &Data, sizeof Data);
}

}  // namespace

// --- Construction and handles -------------------------------------------------------------------

TOraObject::TOraObject(TOraType* ObjectType)
    : FOCIError(GlobalOCIError), FInstancePtr(new void*(nullptr)), FIndicatorPtr(new void*(nullptr)) {
    // The instance and indicator pointers live in heap cells of their own, whose addresses are
    // passed to the client library to be filled in. The cells exist before the type is set because
    // SetObjectType may call FreeObject, which writes to them.
    SetObjectType(ObjectType);
}

TOraObject::~TOraObject() {
    try {
        TOraObject::FreeObject(true);
    } catch (...) {
        // The cache refused to free the instance; the session's end releases it.
    }
}

// The old instance has to be freed while FObjectType still names its type, because FreeObject
// consults that type before it calls the library. A new type also brings its service context; a
// null type leaves the present context as it is.
void TOraObject::SetObjectType(TOraType* Value) {
    if (Value == FObjectType) return;
    FreeObject(true);
    TDBObject::SetObjectType(Value);
    FObjectType = Value;
    if (Value) SetOCISvcCtx(Value->SvcCtx());
}

pOCIError TOraObject::ErrorHandle() const {
    // The process-wide handle only for a value of no connection: its record may be another
    // thread's.
    if (FConnection && FConnection->OCIError()) return FConnection->OCIError();
    return FOCIError;
}

// Derives the environment handle and its Unicode mode from the service context. Both are reset
// first, so a null context or a failed call leaves no environment of the previous connection
// behind. Setting the same context again returns early and reads nothing.
void TOraObject::SetOCISvcCtx(pOCISvcCtx Value) {
    if (!FOCIError) FOCIError = GlobalOCIError;
    if (Value == FSvcCtx) return;
    FSvcCtx = Value;
    FUnicodeEnv = false;
    FOCIEnv = nullptr;
    if (!Value) return;
    Check(OCIAttrGet1(Value, 3, &FOCIEnv, nullptr, 5, ErrorHandle()));
    FUnicodeEnv = IsUnicodeEnv(FOCIEnv, ErrorHandle());
}

// Adopts an instance made elsewhere. FreeObject clears FNativeInstance, so the adopted instance is
// not freed by this object later. It also clears the indicator, which AllocObject then fetches for
// the new instance when CheckAlloc calls it.
void TOraObject::SetInstance(void* Value) {
    if (Value == Instance()) return;
    FreeObject(true);
    *FInstancePtr = Value;
}

// Any status other than OCI_SUCCESS is passed to RaiseOCIError, success with information included.
void TOraObject::Check(sword Status) const {
    if (Status != OCI_SUCCESS) RaiseOCIError(Status, FUnicodeEnv, ErrorHandle());
}

void TOraObject::CheckType() {
    if (!FObjectType) throw Exception(u"Type of object must be defined");
}

void TOraObject::CheckSession() const {
    if (!FSvcCtx) throw Exception(u"OCISvcCtx is not defined");
}

// AllocObject also runs when just the indicator is missing, and then it keeps the instance and
// fetches its indicator. Without FAutoCreate nothing is created, and Strict turns a missing
// instance into an exception. Strict does not test the indicator.
void TOraObject::CheckAlloc(bool Strict) {
    if ((!Instance() || !Indicator()) && FAutoCreate) AllocObject();
    if (Strict && !Instance()) throw Exception(u"Object is not allocated");
}

void TOraObject::CheckNotCached() {
    if (FCached) throw Exception(u"Object is cached");
}

// FNativeInstance is set after the library call has succeeded. It is the mark by which FreeObject
// knows that the instance is this object's to free.
void TOraObject::NewOwnedInstance(Word TypeCode) {
    Check(OCIObjectNew(FOCIEnv, ErrorHandle(), FSvcCtx, TypeCode, FObjectType->TDO(), nullptr, 10, 1,
                       FInstancePtr.get()));
    FNativeInstance = true;
}

void TOraObject::AllocObject() {
    CheckType();
    CheckSession();
    // A child value has no memory of its own to allocate: its owner looks up the attribute and
    // hands over the addresses inside its own structures.
    if (FOwner) {
        FOwner->AllocChild(this);
        return;
    }
    const bool object = FObjectType->DataType() == dcObject;
    const bool created = !Instance();
    // An existing instance is kept and merely completed with its indicator. Arrays and nested
    // tables are created under one shared type code, objects under the code of their own type.
    if (created) NewOwnedInstance(Word(object ? FObjectType->TypeCode() : 122));
    if (!Indicator()) Check(OCIObjectGetInd(FOCIEnv, ErrorHandle(), Instance(), FIndicatorPtr.get()));
    // A new object starts as null until something is written to it; Locate clears this mark when
    // it is called for writing. An instance that was already there keeps its state, and
    // collections are not marked here.
    if (created && object) *static_cast<sb2*>(Indicator()) = -1;
}

void TOraObject::AllocObject(pOCISvcCtx SvcCtx) {
    SetOCISvcCtx(SvcCtx);
    AllocObject();
}

// An empty name keeps the current type. Release comes after SetObjectType, so the reference from
// construction is not given up before this object has taken the type.
void TOraObject::AllocObject(const String& TypeName) {
    CheckSession();
    if (!TypeName.empty()) {
        auto* type = new TOraType(FSvcCtx, TypeName);
        SetObjectType(type);
        type->Release();
    }
    AllocObject();
}

void TOraObject::AllocObject(pOCISvcCtx SvcCtx, const String& TypeName) {
    SetOCISvcCtx(SvcCtx);
    AllocObject(TypeName);
}

// The library is asked to free an instance only if this object created it, it is not cached and
// its type is still valid. In the other cases the pointers are just forgotten. Either way the
// object ends up without instance and indicator and can be allocated again.
void TOraObject::FreeObject(bool FreeChild) {
    if (FNativeInstance && Instance() && !FCached && FObjectType && FObjectType->Valid())
        Check(OCIObjectFree(FOCIEnv, ErrorHandle(), Instance(), 1));
    *FInstancePtr = nullptr;
    *FIndicatorPtr = nullptr;
    FNativeInstance = false;
    if (FreeChild) FreeChildren();
}

// The list is emptied by the swap before the first Release, so anything that looks at FObjects
// during the releases finds no half-released children. Slots can be null because SetChild pads the
// list.
void TOraObject::FreeChildren() {
    std::vector<TSharedObject*> children;
    children.swap(FObjects);
    for (TSharedObject* child : children)
        if (child) child->Release();
}

void TOraObject::Disconnect() { SetObjectType(nullptr); }

// For type code 58 null means that there is no instance. For the others the first indicator
// decides: 0 is not null, any other value is null, and a missing indicator counts as null. A value
// with neither owner nor instance is not allocated just to answer the question.
bool TOraObject::ReadIsNull() {
    if (FObjectType && FObjectType->TypeCode() == 58) return !Instance();
    if (FOwner || Instance()) CheckAlloc(true);
    auto* indicator = static_cast<sb2*>(Indicator());
    return !indicator || indicator[0] != 0;
}

void TOraObject::WriteIsNull(bool Value) {
    CheckAlloc(true);
    *static_cast<sb2*>(Indicator()) = Value ? -1 : 0;
}

// --- Children ---------------------------------------------------------------------------------------

TSharedObject* TOraObject::Child(Integer Position) const {
    return Position >= 0 && Position < ChildCount() ? FObjects[std::size_t(Position)] : nullptr;
}

// Puts a child at its position and fills the gap before it with nulls. The list takes over the
// child's reference, which FreeChildren releases. A value already in the slot is overwritten
// without a release, so callers check first that it is empty, as MakeChild does through Child.
void TOraObject::SetChild(Integer Position, TSharedObject* Value) {
    if (Position >= ChildCount()) FObjects.resize(std::size_t(Position) + 1, nullptr);
    FObjects[std::size_t(Position)] = Value;
}

// The child's index in FObjects is also the index of its attribute, which gives the name to
// locate. Locate runs with Create set, so missing parents are built on the way, and its CheckAlloc
// may in turn allocate this owner from the owner above it. The child's FNativeInstance is not set
// here, since the addresses belong to the owner's structures.
void TOraObject::AllocChild(TOraObject* Child) {
    Integer position = -1;
    for (Integer k = 0; k < ChildCount() && position < 0; ++k)
        if (FObjects[std::size_t(k)] == Child) position = k;
    Assert(position >= 0, u"Child is not held by its owner");
    const TOraAttrPlace place = Locate(FObjectType->Attributes(position)->Name(), false, true);
    *Child->FInstancePtr = place.Value;
    *Child->FIndicatorPtr = place.Indicator;
}

// Resolves a path one step at a time, each step asking the child it has reached for the rest.
// "ITEMS[2].NAME" becomes AttrAsObject("ITEMS"), which is asked for "[2].NAME"; there element 2 is
// made and asked for "NAME". The last child is therefore held by its direct parent and not by the
// object on which the call began.
TSharedObject* TOraObject::ChildWrapper(const String& Name) {
    const String path = AnsiUpperCase(Trim(Name));
    const std::size_t bracket = path.find(u'[');
    const std::size_t dot = path.find(u'.');
    if (dot != String::npos && (bracket == String::npos || dot < bracket))
        return AttrAsObject(path.substr(0, dot))->ChildWrapper(path.substr(dot + 1));
    if (bracket != String::npos && bracket > 0)
        return AttrAsObject(path.substr(0, bracket))->ChildWrapper(path.substr(bracket));
    CheckType();
    // A path starting with a bracket means that this object is itself a collection, whose
    // attribute 0 describes its elements. The child is stored under the element index.
    if (bracket == 0) {
        std::size_t pos = 0;
        const Integer index = ReadElementIndex(path, pos);
        if (FObjectType->AttributeCount() == 0) throw Exception(u"Invalid attribute name");
        TSharedObject* element = MakeChild(FObjectType->Attributes(0), path.substr(0, pos), index);
        if (pos < path.size()) return static_cast<TOraObject*>(element)->ChildWrapper(path.substr(pos));
        return element;
    }
    // AttributeNo counts from 1 while FObjects counts from 0.
    TAttribute* attr = AttributeNamed(FObjectType, path);
    return MakeChild(attr, path, attr->AttributeNo() - 1);
}

// Makes the child value at Position once and returns the same one from then on. Numbers, strings
// and dates have no child class, so the result for them is null, which the AttrAs methods turn
// into a conversion error.
TSharedObject* TOraObject::MakeChild(TAttribute* Attr, const String& Segment, Integer Position) {
    if (TSharedObject* existing = Child(Position)) return existing;
    auto* type = static_cast<TOraType*>(Attr->ObjectType());
    const Word dataType = Attr->DataType();
    TSharedObject* child = nullptr;
    if (dataType == dcObject || dataType == dcArray || dataType == dcTable) {
        TOraObject* object = dataType == dcObject  ? new TOraObject(type)
                             : dataType == dcArray ? static_cast<TOraObject*>(new TOraArray(type))
                                                   : new TOraNestTable(type);
        // Objects and collections get no addresses yet. They know their owner and ask it through
        // AllocObject when they are first used, so making the child touches no attribute memory.
        object->FOwner = this;
        object->SetConnection(FConnection);
        object->SetOCISvcCtx(FSvcCtx);
        child = object;
    } else if (dataType == dcReference) {
        auto* ref = new TOraRef(type);
        ref->SetConnection(FConnection);
        ref->SetOCISvcCtx(FSvcCtx);
        // The REF enters the list before Locate and Pin, which can both raise; from here on
        // FreeChildren releases it. The LOB branch keeps the same order.
        SetChild(Position, ref);
        const TOraAttrPlace place = Locate(Segment, false, false);
        if (place.Value) ref->SetOCIRef(*SlotAt<pOCIRef>(place.Value));
        // A REF that names an object is pinned at once, so that a path going on past it finds the
        // instance ready in FollowReference.
        if (ref->OCIRef() && !ref->RefIsNull()) ref->Pin();
        return ref;
    } else if (IsLobDataType(dataType) || IsFileDataType(dataType)) {
        TOraLob* lob = IsFileDataType(dataType) ? new TOraFile(FSvcCtx) : new TOraLob(FSvcCtx);
        if (dataType == dcOraWideClob) lob->SetIsUnicode(true);
        SetChild(Position, lob);
        const TOraAttrPlace place = Locate(Segment, false, false);
        if (place.Value && *SlotAt<void*>(place.Value)) lob->SetOCILobLocator(*SlotAt<void*>(place.Value));
        // The content is read straight away when the attribute is not null. A file has to be
        // opened for the read and is closed again after it.
        if (place.Value && place.IndicatorValue == 0) {
            if (auto* file = dynamic_cast<TOraFile*>(lob)) {
                file->Open();
                file->ReadLob();
                file->Close();
            } else {
                lob->ReadLob();
            }
        }
        return lob;
    } else if (IsTimeStampDataType(dataType) || IsIntervalDataType(dataType)) {
        // Here Locate comes before the child is created, so a failing lookup leaves no object
        // behind. The slot holds a pointer to the descriptor, and the null state is taken from the
        // whole path, so a null parent makes the child null too.
        const TOraAttrPlace place = Locate(Segment, false, false);
        void* descriptor = place.Value ? *SlotAt<void*>(place.Value) : nullptr;
        if (IsTimeStampDataType(dataType)) {
            auto* stamp = new TOraTimeStamp(dataType);
            if (descriptor) stamp->SetOCIDateTime(descriptor);
            stamp->SetIsNull(place.IndicatorValue != 0);
            child = stamp;
        } else {
            auto* interval = new TOraInterval(dataType);
            if (descriptor) interval->SetOCIInterval(descriptor);
            interval->SetIsNull(place.IndicatorValue != 0);
            child = interval;
        }
    }
    if (child) SetChild(Position, child);
    return child;
}

// The object returned stays owned by its parent value, and callers must not release it.
// ChildWrapper may return null or a child of another class; the cast gives null for both, hence
// one error for both cases. The three methods below work alike.
TOraObject* TOraObject::AttrAsObject(const String& Name) {
    auto* object = dynamic_cast<TOraObject*>(ChildWrapper(Name));
    if (!object) throw EConvertError(u"Cannot convert type to Object");
    return object;
}

TOraLob* TOraObject::AttrAsLob(const String& Name) {
    auto* lob = dynamic_cast<TOraLob*>(ChildWrapper(Name));
    if (!lob) throw EConvertError(u"Cannot convert type to Lob");
    return lob;
}

TOraTimeStamp* TOraObject::AttrAsTimeStamp(const String& Name) {
    auto* stamp = dynamic_cast<TOraTimeStamp*>(ChildWrapper(Name));
    if (!stamp) throw EConvertError(u"Cannot convert type to TimeStamp");
    return stamp;
}

TOraInterval* TOraObject::AttrAsInterval(const String& Name) {
    auto* interval = dynamic_cast<TOraInterval*>(ChildWrapper(Name));
    if (!interval) throw EConvertError(u"Cannot convert type to Interval");
    return interval;
}

// --- Locating attributes ----------------------------------------------------------------------------

void TOraObject::GrowCollection(pOCIColl Collection, TAttribute* Element, Integer Count) {
    sb4 size = 0;
    Check(OCICollSize(FOCIEnv, ErrorHandle(), Collection, &size));
    // Collections are only ever lengthened here. With size 2 and Count 5, the loop at the end
    // appends three null elements.
    if (size >= Count) return;
    const auto* type = static_cast<TOraType*>(Element->ObjectType());
    const bool object = Element->DataType() == dcObject;
    // An object element needs a structure of its type's full size to append from, even though it
    // is null. Zeroed memory serves for that, and the indicators carry the null state.
    std::vector<Byte> zeroed(object ? type->DataSize() : 0);
    const void* value = nullptr;
    switch (Element->DataType()) {
        case dcAnsiString: case dcWideString: value = NullString(); break;
        case dcInt32: case dcFloat: case dcInt64: value = NullNumber(); break;
        case dcDateTime: value = NullDate(); break;
        case dcObject: value = zeroed.data(); break;
        default: Assert(false, u"Unknown data type"); break;
    }
    const sb2* indicators = AllNullIndicators(object ? type->IndicatorSize() : 2);
    for (; size < Count; ++size) Check(OCICollAppend(FOCIEnv, ErrorHandle(), value, indicators, Collection));
}

void TOraObject::LocateElement(TOraAttrPlace& Place, TOraType*& Type, Integer Index, bool ForWriting, bool Create,
                               bool& NotNull) {
    // A collection type describes its elements as attribute 0, whatever the index.
    if (!Type || Type->AttributeCount() == 0) throw Exception(u"Invalid attribute name");
    TAttribute* element = Type->Attributes(0);
    void* collection = Place.Value;
    // Index counts from 0, so reaching element 4 takes a collection of at least 5. Without Create,
    // an index past the end is not an error: the library reports that the element does not exist
    // and the place comes back null.
    if (Create) GrowCollection(collection, element, Index + 1);
    boolean exists = 0;
    void* value = nullptr;
    void* indicator = nullptr;
    Check(OCICollGetElem(FOCIEnv, ErrorHandle(), collection, Index, &exists, &value, &indicator));
    Place.Attribute = element;
    if (!exists) {
        Place = {nullptr, nullptr, -1, element};
        return;
    }
    auto* ind = static_cast<sb2*>(indicator);
    // Writing marks the element as not null. Reading narrows NotNull instead: once one level of
    // the path was null it stays false, whatever the deeper indicators say.
    if (ForWriting && ind) ind[0] = 0;
    else if (NotNull) NotNull = ind && ind[0] == 0;
    Place.Value = value;
    Place.Indicator = ind;
    Place.IndicatorValue = NotNull && ind ? ind[0] : -1;
    // The walk goes on in the element's type, so the next name in the path is looked up among the
    // element's attributes.
    Type = static_cast<TOraType*>(element->ObjectType());
}

void TOraObject::FollowNonFinal(TOraAttrPlace& Place, TAttribute* Attr, bool WasNull, bool ForWriting, bool Create,
                                bool& NotNull) {
    // An attribute of a type that is not final holds a pointer to a separate instance, not the
    // structure itself. If the attribute was null the slot is not read, and the target is either
    // created or reported as missing.
    void* target = WasNull ? nullptr : *SlotAt<void*>(Place.Value);
    TOraObject* child = nullptr;
    if (WasNull) {
        if (!Create) {
            Place = {nullptr, nullptr, -1, Attr};
            return;
        }
        // MakeChild does not call Locate for an object, so this does not recurse. The child
        // creates and owns the new instance, which ties its lifetime to the child, while the slot
        // merely points to it. An instance the child already has is used again.
        child = static_cast<TOraObject*>(MakeChild(Attr, Attr->Name(), Attr->AttributeNo() - 1));
        if (!child->Instance()) child->NewOwnedInstance(Word(child->FObjectType->TypeCode()));
        target = child->Instance();
        *SlotAt<void*>(Place.Value) = target;
    }
    if (!target) {
        Place = {nullptr, nullptr, -1, Attr};
        return;
    }
    void* indicator = nullptr;
    // When the child was made here, the indicator goes into the child's own cell, so the child is
    // complete and need not ask its owner for addresses. Otherwise a local variable is enough.
    Check(OCIObjectGetInd(FOCIEnv, ErrorHandle(), target, child ? child->FIndicatorPtr.get() : &indicator));
    if (child) indicator = child->Indicator();
    auto* ind = static_cast<sb2*>(indicator);
    if (ForWriting) ind[0] = 0;
    else if (NotNull) NotNull = ind[0] == 0;
    Place.Value = target;
    Place.Indicator = ind;
}

// A path going on past a REF continues in the object the REF names, pinned by its child value.
void TOraObject::FollowReference(TOraAttrPlace& Place, String Prefix, bool ForWriting, bool& NotNull) {
    while (!Prefix.empty() && (Prefix.back() == u'.' || Prefix.back() == u' ')) Prefix.pop_back();
    // Prefix is the path from this object up to and including the REF, so "MGR.NAME" asks for the
    // child "MGR" once the dot is stripped. A null REF or one without an instance ends the walk
    // with a null place that still names the attribute.
    auto* ref = dynamic_cast<TOraRef*>(ChildWrapper(Prefix));
    if (!ref || ref->IsNull() || !ref->Instance()) {
        Place = {nullptr, nullptr, -1, Place.Attribute};
        return;
    }
    // From here the place points into the referenced object, and the offsets of the following
    // attributes apply to that instance. Writing through such a path therefore changes the
    // referenced object and not this one.
    Place.Value = ref->Instance();
    Place.Indicator = static_cast<sb2*>(ref->Indicator());
    if (ForWriting) Place.Indicator[0] = 0;
    else if (NotNull) NotNull = Place.Indicator[0] == 0;
    Place.IndicatorValue = NotNull ? Place.Indicator[0] : sb2(-1);
}

// Walks Path through the instance and indicator structures side by side and returns the addresses
// of the last attribute. IndicatorValue is 0 only if no level on the way was null. ForWriting
// clears the null marks along the path; Create lengthens collections and makes missing instances.
// Value may be null when a level does not exist, and an empty path gives the object itself with
// IndicatorValue -1.
TOraAttrPlace TOraObject::Locate(const String& Path, bool ForWriting, bool Create) {
    CheckAlloc(true);
    const String path = AnsiUpperCase(Path);
    TOraAttrPlace place{Instance(), static_cast<sb2*>(Indicator()), -1, nullptr};
    TOraType* type = FObjectType;
    bool notNull;
    if (ForWriting) {
        // The object as a whole must stop being null before one of its attributes can hold a
        // value, or readers would still see null at the top.
        if (place.Indicator) place.Indicator[0] = 0;
        notNull = true;
    } else {
        notNull = place.Indicator && place.Indicator[0] == 0;
    }
    std::size_t pos = 0;
    while (pos < path.size()) {
        while (pos < path.size() && path[pos] == u' ') ++pos;
        if (pos >= path.size()) break;
        if (path[pos] == u'[') {
            const Integer index = ReadElementIndex(path, pos);
            LocateElement(place, type, index, ForWriting, Create, notNull);
            if (!place.Value) return place;
            continue;
        }
        TAttribute* attr = AttributeNamed(type, ReadSegment(path, pos));
        place.Attribute = attr;
        // Final object types are embedded, so offsets add up: an address at offset 16 with its
        // city at 8 puts the city at 24 from the start. The indicator structure has its own layout
        // and its own offsets.
        place.Value = static_cast<Byte*>(place.Value) + attr->Offset();
        place.Indicator = reinterpret_cast<sb2*>(reinterpret_cast<Byte*>(place.Indicator) + attr->IndicatorOffset());
        // Must be taken before the write below clears the indicator. FollowNonFinal needs the old
        // state to know whether the slot held an instance.
        const bool wasNull = *place.Indicator != 0;
        if (notNull) {
            if (ForWriting) *place.Indicator = 0;
            else notNull = *place.Indicator == 0;
        }
        // Under a null parent the attribute's own indicator may still read 0, so the result is
        // forced to -1 once notNull is false.
        place.IndicatorValue = notNull ? *place.Indicator : sb2(-1);
        type = static_cast<TOraType*>(attr->ObjectType());
        const Word dataType = attr->DataType();
        if (dataType == dcArray || dataType == dcTable) {
            // The slot of a collection holds a pointer to it, and the walk goes on with that
            // pointer. If there is none, the place keeps its indicator address, so SetAttrIsNull
            // can still write to it.
            place.Value = *SlotAt<void*>(place.Value);
            if (!place.Value) {
                place.IndicatorValue = -1;
                return place;
            }
        } else if (dataType == dcObject && type && !type->Final()) {
            FollowNonFinal(place, attr, wasNull, ForWriting, Create, notNull);
            // A REF is followed only if the path goes on. A path ending in the REF returns the
            // slot itself, which MakeChild needs to read the REF from it.
            if (!place.Value) return place;
        } else if (dataType == dcReference && pos < path.size()) {
            FollowReference(place, path.substr(0, pos), ForWriting, notNull);
            if (!place.Value) return place;
        }
    }
    return place;
}

// Returns the attribute if its data type is one of Types; otherwise raises Message, or a name
// error if there is no such attribute. Setters call it before Locate, so a value of the wrong type
// does not clear null marks or create instances.
TAttribute* TOraObject::TypedAttribute(const String& Name, std::initializer_list<Word> Types, const Char* Message) {
    CheckType();
    TAttribute* attr = FObjectType->FindAttribute(Name);
    if (!attr) throw Exception(u"Invalid attribute name");
    for (Word type : Types)
        if (attr->DataType() == type) return attr;
    throw EConvertError(Message);
}

bool TOraObject::GetAttrIsNull(const String& Name) { return Locate(Name, false, false).IndicatorValue != 0; }

void TOraObject::SetAttrIsNull(const String& Name, bool Value) {
    // Clearing the null state needs no write of its own: Locate for writing marks the whole path
    // as not null and creates what is missing.
    if (!Value) {
        Locate(Name, true, true);
        return;
    }
    // Setting null creates nothing. If a parent does not exist the attribute already reads as null
    // and there is no indicator to write. Only the attribute's own mark changes; the stored value
    // is left in place.
    const TOraAttrPlace place = Locate(Name, false, false);
    if (place.Indicator) *place.Indicator = -1;
}

// --- Typed attribute access ------------------------------------------------------------------------

namespace {
constexpr const Char* SNotOCIDate = u"Cannot convert type to OCIDate";
constexpr const Char* SNotOCINumber = u"Cannot convert type to OCINumber";
constexpr const Char* SNotOCIString = u"Cannot convert type to OCIString";
}  // namespace

OCIDate TOraObject::AttrAsOCIDate(const String& Name) {
    TypedAttribute(Name, {dcDateTime}, SNotOCIDate);
    const TOraAttrPlace place = Locate(Name, false, false);
    OCIDate date{};
    // Seven bytes are the fields themselves: 2 for the year, 1 each for month and day, 3 for the
    // time. The structure's size can be 8 through padding, and copying that much would touch the
    // byte after the date. The null mark is not consulted here, unlike in AttrAsDateTime.
    if (place.Value) std::memcpy(&date, place.Value, 7);
    return date;
}

void TOraObject::SetAttrAsOCIDate(const String& Name, const OCIDate& Value) {
    TypedAttribute(Name, {dcDateTime}, SNotOCIDate);
    std::memcpy(Locate(Name, true, true).Value, &Value, 7);
}

// Returns the handle stored in the instance, not a copy, so it is valid no longer than the
// instance's string. The null mark is not consulted.
pOCIString TOraObject::AttrAsOCIString(const String& Name) {
    TypedAttribute(Name, {dcAnsiString, dcWideString}, SNotOCIString);
    const TOraAttrPlace place = Locate(Name, false, false);
    return place.Value ? *SlotAt<pOCIString>(place.Value) : nullptr;
}

TDateTime TOraObject::AttrAsDateTime(const String& Name) {
    const TOraAttrPlace place = Locate(Name, false, false);
    // The null test comes before the type check, so a null attribute reads as 0 even if it is not
    // a date. AttrAsFloat and ReadIntegerAttr keep the same order.
    if (place.IndicatorValue != 0 || !place.Value) return 0;
    TypedAttribute(Name, {dcDateTime}, SNotOCIDate);
    OCIDate date{};
    std::memcpy(&date, place.Value, 7);
    return OCIDateToDateTime(date);
}

void TOraObject::SetAttrAsDateTime(const String& Name, TDateTime Value) {
    SetAttrAsOCIDate(Name, DateTimeToOCIDate(Value));
}

Double TOraObject::AttrAsFloat(const String& Name) {
    const TOraAttrPlace place = Locate(Name, false, false);
    if (place.IndicatorValue != 0 || !place.Value) return 0;
    TAttribute* attr = TypedAttribute(Name, {dcInt32, dcFloat, dcInt64}, SNotOCINumber);
    // Binary floats and doubles are stored as raw machine values, so they are copied out directly.
    // Passing them to the OCINumber conversion would misread their bytes.
    if (attr->SubDataType() == dcOraBinaryFloat) return ReadUnaligned<float>(place.Value);
    if (attr->SubDataType() == dcOraBinaryDouble) return ReadUnaligned<Double>(place.Value);
    Double value = 0;
    Check(OCINumberToReal(ErrorHandle(), SlotAt<OCINumber>(place.Value), 8, &value));
    return value;
}

void TOraObject::SetAttrAsFloat(const String& Name, Double Value) {
    TAttribute* attr = TypedAttribute(Name, {dcInt32, dcFloat, dcInt64}, SNotOCINumber);
    void* slot = Locate(Name, true, true).Value;
    if (attr->SubDataType() == dcOraBinaryFloat) WriteUnaligned(slot, float(Value));
    else if (attr->SubDataType() == dcOraBinaryDouble) WriteUnaligned(slot, Double(Value));
    else Check(OCINumberFromReal(ErrorHandle(), &Value, 8, SlotAt<OCINumber>(slot)));
}

// Integers of both widths: a binary float or double attribute holds them as such (and reads
// back truncated), a NUMBER through the client library's conversions.
template <typename T>
T TOraObject::ReadIntegerAttr(const String& Name) {
    const TOraAttrPlace place = Locate(Name, false, false);
    if (place.IndicatorValue != 0 || !place.Value) return 0;
    TAttribute* attr = TypedAttribute(Name, {dcInt32, dcFloat, dcInt64}, SNotOCINumber);
    if (attr->SubDataType() == dcOraBinaryFloat) return T(ReadUnaligned<float>(place.Value));
    if (attr->SubDataType() == dcOraBinaryDouble) return T(ReadUnaligned<Double>(place.Value));
    T value = 0;
    // The width follows T, so one body serves Integer and Int64. A value the library cannot
    // convert to that width raises through Check and is not cut short.
    Check(OCINumberToInt(ErrorHandle(), SlotAt<OCINumber>(place.Value), sizeof(T), 2, &value));
    return value;
}

template <typename T>
void TOraObject::WriteIntegerAttr(const String& Name, T Value) {
    TAttribute* attr = TypedAttribute(Name, {dcInt32, dcFloat, dcInt64}, SNotOCINumber);
    void* slot = Locate(Name, true, true).Value;
    // Storing as float rounds integers beyond 24 bits: 16777217 is kept as 16777216. A NUMBER goes
    // through the library's integer conversion instead.
    if (attr->SubDataType() == dcOraBinaryFloat) WriteUnaligned(slot, float(Value));
    else if (attr->SubDataType() == dcOraBinaryDouble) WriteUnaligned(slot, Double(Value));
    else Check(OCINumberFromInt(ErrorHandle(), &Value, sizeof(T), 2, SlotAt<OCINumber>(slot)));
}

Integer TOraObject::AttrAsInteger(const String& Name) { return ReadIntegerAttr<Integer>(Name); }

void TOraObject::SetAttrAsInteger(const String& Name, Integer Value) { WriteIntegerAttr(Name, Value); }

Int64 TOraObject::AttrAsLargeInt(const String& Name) { return ReadIntegerAttr<Int64>(Name); }

void TOraObject::SetAttrAsLargeInt(const String& Name, Int64 Value) { WriteIntegerAttr(Name, Value); }

void TOraObject::SetAttrAsAnsiString(const String& Name, const AnsiString& Value) {
    TAttribute* attr = TypedAttribute(Name, {dcAnsiString, dcWideString}, SNotOCIString);
    // The attribute's own type decides the encoding. Each string setter passes on just the type
    // the other one handles, so the two cannot call each other in a circle.
    if (attr->DataType() == dcWideString) {
        SetAttrAsWideString(Name, AnsiToString(Value));
        return;
    }
    auto* cell = SlotAt<pOCIString>(Locate(Name, true, true).Value);
    // Room is made for one byte more than the text, while the assignment passes the text length
    // alone: "abc" resizes to 4 and assigns 3. The calls take the address of the slot, since the
    // library may replace the string handle stored there.
    Check(OCIStringResize(FOCIEnv, ErrorHandle(), ub4(Value.size() + 1), cell));
    Check(OCIStringAssignText(FOCIEnv, ErrorHandle(), reinterpret_cast<const OraText*>(Value.c_str()),
                              ub4(Value.size()), cell));
}

void TOraObject::SetAttrAsWideString(const String& Name, const String& Value) {
    TAttribute* attr = TypedAttribute(Name, {dcAnsiString, dcWideString}, SNotOCIString);
    if (attr->DataType() == dcAnsiString) {
        SetAttrAsAnsiString(Name, StringToAnsi(Value));
        return;
    }
    auto* cell = SlotAt<pOCIString>(Locate(Name, true, true).Value);
    // The length is given in bytes, two for each character, so "abc" is passed as 6.
    Check(OCIStringAssignText(FOCIEnv, ErrorHandle(), reinterpret_cast<const OraText*>(Value.c_str()),
                              ub4(Value.size() * 2), cell));
}

// --- Generic access ---------------------------------------------------------------------------------

namespace {

// Types whose value is handed out as a child object. GetAttributeValue returns a buffer for them
// even when the attribute is null, so that the caller still gets an object to fill.
bool IsHeldValueType(Word DataType) {
    return (DataType >= dcObject && DataType <= dcTable) || (DataType >= dcOraBlob && DataType <= dcOraCFile) ||
           DataType == dcOraWideClob;
}

}  // namespace

// Copies an attribute into a newly allocated buffer, or leaves Buffer null for a null plain value.
// NativeBuffer is false exactly when a buffer was allocated here and is passed to the caller. For
// objects, LOBs, timestamps and intervals the buffer holds just a pointer to the child, which
// stays owned by its parent value.
void TOraObject::GetAttributeValue(const String& Name, Pointer& Buffer, bool& IsBlank, bool& NativeBuffer) {
    CheckType();
    TAttribute* attr = FObjectType->AttributeByName(Name);
    IsBlank = GetAttrIsNull(Name);
    Buffer = nullptr;
    NativeBuffer = true;
    if (IsBlank && !IsHeldValueType(attr->DataType())) return;
    // Values handed out as objects take a pointer, whatever the record size says.
    const std::size_t size = std::max<std::size_t>(attr->Size(), sizeof(void*));
    Buffer = Marshal::AllocHGlobal(NativeInt(size));
    NativeBuffer = false;
    try {
        std::memset(Buffer, 0, size);
        const Word dataType = attr->DataType();
        if (dataType == dcAnsiString || dataType == dcWideString) {
            const std::size_t charSize = dataType == dcWideString ? 2 : 1;
            pOCIString text = AttrAsOCIString(Name);
            // The limit is in bytes: a length of 10 gives 20 for wide text and 10 for narrow.
            // Longer text is cut there, and after shorter text the rest of the buffer stays zero
            // from the memset.
            const std::size_t limit = std::size_t(attr->Length()) * charSize;
            const std::size_t bytes = text ? std::min<std::size_t>(OCIStringSize(FOCIEnv, text), limit) : 0;
            if (bytes) std::memcpy(Buffer, OCIStringPtr(FOCIEnv, text), bytes);
        } else if (dataType == dcInt32) {
            *static_cast<Integer*>(Buffer) = AttrAsInteger(Name);
        } else if (dataType == dcFloat) {
            *static_cast<Double*>(Buffer) = AttrAsFloat(Name);
        } else if (dataType == dcDateTime) {
            *static_cast<TDateTime*>(Buffer) = AttrAsDateTime(Name);
        } else if (dataType == dcInt64) {
            *static_cast<Int64*>(Buffer) = AttrAsLargeInt(Name);
        } else if (dataType >= dcObject && dataType <= dcTable) {
            *static_cast<TOraObject**>(Buffer) = AttrAsObject(Name);
        } else if (IsLobDataType(dataType) || IsFileDataType(dataType)) {
            *static_cast<TOraLob**>(Buffer) = AttrAsLob(Name);
        } else if (IsTimeStampDataType(dataType)) {
            *static_cast<TOraTimeStamp**>(Buffer) = AttrAsTimeStamp(Name);
        } else if (IsIntervalDataType(dataType)) {
            *static_cast<TOraInterval**>(Buffer) = AttrAsInterval(Name);
        } else {
            Assert(false, u"Unknown data type");
        }
    } catch (...) {
        // On failure the caller gets the exception and a null Buffer, so the memory has to be
        // freed here.
        Marshal::FreeHGlobal(Buffer);
        Buffer = nullptr;
        throw;
    }
}

void TOraObject::SetAttributeValue(const String& Name, const void* Source) {
    CheckType();
    TAttribute* attr = FObjectType->AttributeByName(Name);
    const Word dataType = attr->DataType();
    // LOB content is not taken from Source. This branch settles the null state alone: with no
    // source and an empty LOB the attribute becomes null, otherwise it is left as it is.
    if (IsLobDataType(dataType)) {
        if (!Source && AttrAsLob(Name)->Size() == 0) SetAttrIsNull(Name, true);
        return;
    }
    if (IsFileDataType(dataType)) {
        auto* file = static_cast<TOraFile*>(AttrAsLob(Name));
        // A file attribute becomes null if there is no source and neither directory nor name is
        // set, or if there is a source but the file's size is 0.
        if ((!Source && file->FileDir().empty() && file->FileName().empty()) || (Source && file->Size() == 0))
            SetAttrIsNull(Name, true);
        return;
    }
    if (!Source) {
        SetAttrIsNull(Name, true);
        return;
    }
    switch (dataType) {
        case dcAnsiString: SetAttrAsAnsiString(Name, AnsiString(static_cast<const char*>(Source))); break;
        case dcWideString: SetAttrAsWideString(Name, String(static_cast<const Char*>(Source))); break;
        case dcInt32: SetAttrAsInteger(Name, *static_cast<const Integer*>(Source)); break;
        case dcFloat: SetAttrAsFloat(Name, *static_cast<const Double*>(Source)); break;
        case dcInt64: SetAttrAsLargeInt(Name, *static_cast<const Int64*>(Source)); break;
        case dcDateTime:
            // The source for a date is a Double counting milliseconds, whereas GetAttributeValue
            // delivers a TDateTime. A buffer from the one cannot be passed to the other unchanged.
            SetAttrAsDateTime(Name, TimeStampToDateTime(MSecsToTimeStamp(Int64(*static_cast<const Double*>(Source)))));
            break;
        default: Assert(false, u"Unknown data type"); break;
    }
}

// --- Object-cache operations -----------------------------------------------------------------------

void TOraObject::GetObjectRef(pOCIRef Ref) {
    // Ref must already be allocated by the caller, as Pin does; the library fills it in.
    CheckAlloc(true);
    Check(OCIObjectGetObjectRef(FOCIEnv, ErrorHandle(), Instance(), Ref));
}

void TOraObject::Pin() {
    CheckAlloc(true);
    CheckNotCached();
    // The REF that receives the object's own is allocated here and freed after the pin.
    pOCIRef ref = nullptr;
    Check(OCIObjectNew(FOCIEnv, ErrorHandle(), FSvcCtx, 110, FObjectType->TDO(), nullptr, 10, 1, &ref));
    try {
        GetObjectRef(ref);
        // The pinned address goes straight into this object's instance cell. An indicator already
        // known is kept, and a missing one is fetched for the pinned instance.
        Check(OCIObjectPin(FOCIEnv, ErrorHandle(), ref, nullptr, 3, 10, 1, FInstancePtr.get()));
        if (!Indicator()) Check(OCIObjectGetInd(FOCIEnv, ErrorHandle(), Instance(), FIndicatorPtr.get()));
    } catch (...) {
        // The status is ignored here on purpose: raising from it would replace the error that led
        // to this handler.
        OCIObjectFree(FOCIEnv, ErrorHandle(), ref, 1);
        throw;
    }
    Check(OCIObjectFree(FOCIEnv, ErrorHandle(), ref, 1));
}

void TOraObject::Unpin() {
    CheckAlloc(true);
    CheckNotCached();
    Check(OCIObjectUnpin(FOCIEnv, ErrorHandle(), Instance()));
}

// Generates the operations that take the instance as their sole argument. Each one first makes
// sure that there is an instance, which may allocate one, and refuses a cached object before
// calling the library.
#define QV_ORA_OBJECT_CACHE_CALL(Method, Entry)          \
    void TOraObject::Method() {                          \
        CheckAlloc(true);                                \
        CheckNotCached();                                \
        Check(Entry(FOCIEnv, ErrorHandle(), Instance()));    \
    }
QV_ORA_OBJECT_CACHE_CALL(Lock, OCIObjectLock)
QV_ORA_OBJECT_CACHE_CALL(Flush, OCIObjectFlush)
QV_ORA_OBJECT_CACHE_CALL(Refresh, OCIObjectRefresh)
QV_ORA_OBJECT_CACHE_CALL(MarkDelete, OCIObjectMarkDelete)
QV_ORA_OBJECT_CACHE_CALL(MarkUpdate, OCIObjectMarkUpdate)
QV_ORA_OBJECT_CACHE_CALL(Unmark, OCIObjectUnmark)
#undef QV_ORA_OBJECT_CACHE_CALL

bool TOraObject::Exists() {
    CheckAlloc(true);
    CheckNotCached();
    boolean flag = 0;
    Check(OCIObjectExists(FOCIEnv, ErrorHandle(), Instance(), &flag));
    return flag == 1;
}

bool TOraObject::IsLocked() {
    CheckAlloc(true);
    CheckNotCached();
    boolean flag = 0;
    Check(OCIObjectIsLocked(FOCIEnv, ErrorHandle(), Instance(), &flag));
    return flag == 1;
}

// Unlike Exists and IsLocked, this leaves out CheckNotCached, so a cached object can be asked as
// well.
bool TOraObject::IsDirty() {
    CheckAlloc(true);
    boolean flag = 0;
    Check(OCIObjectIsDirty(FOCIEnv, ErrorHandle(), Instance(), &flag));
    return flag == 1;
}
