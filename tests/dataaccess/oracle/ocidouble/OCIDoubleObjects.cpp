// The double's object cache: named types from a fixed catalogue, their instances laid out in
// memory the way the layer computes them (pointers take a pointer's size on a pointer's
// boundary), client-library strings, collections as element vectors with a deleted flag, REFs
// to the objects the cache keeps, and XML values holding text. Lock, flush, refresh, the marks
// and the XPath entries only record their call. There is no object SQL.
//
// Element values passed in (append, assign) are the value itself: an OCIString* for a string
// element, an OCIRef* for a reference, the instance for an object; the element handed out is
// the address where the collection keeps it (an OCIString** for a string element).

#include "tests/dataaccess/oracle/ocidouble/OCIDoubleShared.h"
#include "dataaccess/oranet/NetNumber.h"
#include "platform/rtl/CodePage.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

// C linkage keeps the entry names unmangled, and default visibility exports them even when the
// library is built with hidden symbols.
#define QV_EXPORT extern "C" __attribute__((visibility("default")))

using namespace ocidouble;

namespace {

constexpr std::size_t PointerBytes = sizeof(void*);

// Integer division drops the remainder, so the result is the next multiple of the boundary:
// AlignUp(22, 8) is 29 / 8 * 8 = 24, and 24 stays 24. The boundary must not be zero.
std::size_t AlignUp(std::size_t n, std::size_t to) { return (n + to - 1) / to * to; }

// --- the catalogue ---------------------------------------------------------------------------

struct TCatType;

// The catalogue's builders fill the declared part (name, type, sizes, TypeName); LayOutAttribute
// fills the last two lines. Until then Named is null, and SlotOf must not be asked about a named
// type.
struct TCatAttr {
    std::string Name;
    ub2 Type = 0;  // 1 VARCHAR2, 2 NUMBER, 12 DATE, 100 BINARY_FLOAT, 101 BINARY_DOUBLE, 108 named, 110 REF
    ub4 Size = 0;
    ub1 Precision = 0;
    sb1 Scale = 0;
    std::string TypeName;  // "SCHEMA.NAME" of a named or referenced type
    // Borrowed from the catalogue, which owns the type; resolved from TypeName during layout.
    TCatType* Named = nullptr;
    // Both offsets count bytes from the start of the enclosing type's data and indicator
    // structure. IndBytes stays 2 except for an inline object, whose whole indicator structure is
    // nested in its owner's.
    std::size_t Offset = 0, IndOffset = 0, Bytes = 0, IndBytes = 2;
};

struct TCatType {
    std::string Schema, Name;
    ub2 Code = 108;  // 108 object, 58 opaque, 122 collection
    bool Final = true;
    ub2 CollCode = 0;  // 247 VARRAY, 248 nested table
    // Zero means no limit; OCICollAppend skips the bound check then.
    ub4 MaxElements = 0;
    std::vector<TCatAttr> Attrs;  // a collection's single entry is its element
    // IndSize starts at 2 because the type's own atomic indicator comes before those of its
    // attributes.
    std::size_t DataSize = 0, IndSize = 2;
    // Set once an attribute holds a pointer, directly or through an inline object, so an owner
    // must place this type on a pointer boundary.
    bool Align = false;
    bool LaidOut = false;
    std::string Full() const { return Schema + "." + Name; }
};

// How a slot holds its value.
// A LOB slot holds a locator of the layer's, which the cache neither copies nor frees.
enum class TSlot { String, Number, Date, Float, Double, Ref, Lob, Inline, ObjectPtr, Coll, Xml };

// Scalars, REFs and LOBs are told by their type code alone; what falls through the switch needs
// Named to be resolved already, as it is dereferenced without a check.
TSlot SlotOf(const TCatAttr& a) {
    switch (a.Type) {
        case 1: case 96: return TSlot::String;
        case 2: return TSlot::Number;
        case 12: return TSlot::Date;
        case 100: return TSlot::Float;
        case 101: return TSlot::Double;
        case 110: return TSlot::Ref;
        case 112: case 113: return TSlot::Lob;
        default: break;
    }
    if (a.Named->Code == 122) return TSlot::Coll;
    if (a.Named->Code == 58) return TSlot::Xml;
    // An object of a final type lies within its owner's bytes; for a non-final one the slot holds
    // the address of a separate instance.
    return a.Named->Final ? TSlot::Inline : TSlot::ObjectPtr;
}

struct TCatalogue {
    // Held by unique_ptr so that a type's address stays the same when the map grows or moves.
    // Those addresses are handed out as type descriptors, stored in Named and compared to tell
    // types apart.
    std::map<std::string, std::unique_ptr<TCatType>> Types;

    TCatType* Find(const std::string& full) {
        auto it = Types.find(full);
        return it == Types.end() ? nullptr : it->second.get();
    }
    // The returned reference stays good after later additions. Adding the same full name again
    // would destroy the earlier type.
    TCatType& Add(const std::string& schema, const std::string& name, ub2 code = 108, bool final = true) {
        auto t = std::make_unique<TCatType>();
        t->Schema = schema;
        t->Name = name;
        t->Code = code;
        t->Final = final;
        TCatType& ref = *t;
        Types[t->Full()] = std::move(t);
        return ref;
    }
};

TCatAttr Plain(const std::string& name, ub2 type, ub4 size) {
    TCatAttr a;
    a.Name = name;
    a.Type = type;
    a.Size = size;
    return a;
}
TCatAttr Text(const std::string& name, ub4 size) { return Plain(name, 1, size); }
TCatAttr Number(const std::string& name, ub1 precision = 0, sb1 scale = -127) {
    TCatAttr a = Plain(name, 2, 22);
    a.Precision = precision;
    // Without a precision the scale is -127, as for AMOUNT; with one it is 0 and the scale
    // argument is ignored, so Number("CODE", 5) gives precision 5, scale 0.
    a.Scale = precision == 0 ? scale : 0;
    return a;
}
TCatAttr Date(const std::string& name) { return Plain(name, 12, 7); }
TCatAttr Named(const std::string& name, const std::string& type, ub2 code = 108) {
    // The pointer size here is the declared size that gets described; the bytes taken in the
    // layout are worked out by LayOutAttribute.
    TCatAttr a = Plain(name, code, PointerBytes);
    a.TypeName = type;
    return a;
}

void Collection(TCatalogue& c, const std::string& name, ub2 kind, ub4 max, TCatAttr element) {
    TCatType& t = c.Add("SCOTT", name, 122);
    t.CollCode = kind;
    t.MaxElements = max;
    // Without a name, AttributeParam leaves the name out of the element's description.
    element.Name.clear();
    t.Attrs.push_back(element);
}

void LayOut(TCatType& t, TCatalogue& c);

// Appends one attribute to the end of the type's data and indicators. With 8-byte pointers ABC_T
// comes out as A at 0 (22 bytes), B moved from 22 to 24, C at 32, 40 bytes in all; the indicators
// sit at 2, 4 and 6 after the atomic one, 8 bytes in all.
void LayOutAttribute(TCatType& t, TCatAttr& a, TCatalogue& c) {
    if (!a.TypeName.empty()) {
        a.Named = c.Find(a.TypeName);
        // The named type has to be laid out first, since its sizes and alignment are read below.
        // NODE_T refers to itself through a REF, which needs no size from it, so it is skipped.
        if (a.Named != &t) LayOut(*a.Named, c);
    }
    bool aligned = false;
    switch (SlotOf(a)) {
        case TSlot::Number: a.Bytes = 22; break;
        case TSlot::Date: a.Bytes = 8; break;
        case TSlot::Float: a.Bytes = 4; break;
        case TSlot::Double: a.Bytes = 8; break;
        case TSlot::Inline:
            // A nested object with pointers is padded to whole pointers. CHAIN1 to CHAIN33 hold no
            // pointer, so their data stays 22 bytes at any depth, while the indicators grow by 2 a
            // level, from 4 bytes in CHAIN33 to 68 in CHAIN1.
            a.Bytes = a.Named->Align ? AlignUp(a.Named->DataSize, PointerBytes) : a.Named->DataSize;
            a.IndBytes = a.Named->IndSize;
            aligned = a.Named->Align;
            break;
        default:
            a.Bytes = PointerBytes;
            aligned = true;
            break;
    }
    // Only pointer-bearing slots move to a boundary; numbers, dates and floating-point values
    // start right where the previous attribute ended, so they may lie at odd places for their
    // type.
    if (aligned) {
        t.DataSize = AlignUp(t.DataSize, PointerBytes);
        t.Align = true;
    }
    a.Offset = t.DataSize;
    t.DataSize += a.Bytes;
    a.IndOffset = t.IndSize;
    t.IndSize += a.IndBytes;
}

void LayOut(TCatType& t, TCatalogue& c) {
    if (t.LaidOut) return;
    // Set before the attributes are visited, so that types naming one another in a circle end the
    // recursion here.
    t.LaidOut = true;
    if (t.Code == 122) {
        // The element keeps the sizes it takes in a collection; the collection itself is a handle.
        TCatAttr& e = t.Attrs[0];
        // The throwaway type absorbs the running totals, so the collection keeps DataSize 0 and
        // IndSize 2, while the element records its own Bytes and IndBytes.
        TCatType scratch;
        LayOutAttribute(scratch, e, c);
        return;
    }
    for (TCatAttr& a : t.Attrs) LayOutAttribute(t, a, c);
}

// Types may be added in any order, because names are resolved by the layout loop at the end.
TCatalogue BuildCatalogue() {
    TCatalogue c;
    c.Add("SCOTT", "ABC_T").Attrs = {Number("A"), Text("B", 10), Date("C")};
    c.Add("SCOTT", "ADDR_F").Attrs = {Text("STREET", 30), Text("CITY", 20)};
    c.Add("SCOTT", "ADDR_N", 108, false).Attrs = {Text("STREET", 30), Text("CITY", 20)};
    Collection(c, "PHONES_T", 247, 5, Text("", 20));
    Collection(c, "ABC_TAB", 248, 0, Named("", "SCOTT.ABC_T"));
    Collection(c, "NAME_TAB", 248, 0, Text("", 20));
    const TCatAttr score = Plain("SCORE", 100, 4);
    const TCatAttr ratio = Plain("RATIO", 101, 8);
    // With 8-byte pointers HOME lies at 8 (16 bytes inline), WORK at 24, PHONES at 32, CODE at 40,
    // SCORE at 106, RATIO at 110 and ITEMS at 128, after two bytes of padding behind BORN. The
    // data takes 136 bytes, the indicators 28.
    c.Add("SCOTT", "PERSON_T").Attrs = {Text("NAME", 20),          Named("HOME", "SCOTT.ADDR_F"),
                                        Named("WORK", "SCOTT.ADDR_N"), Named("PHONES", "SCOTT.PHONES_T"),
                                        Number("CODE", 5),           Number("RATE", 10),
                                        Number("AMOUNT"),            score,
                                        ratio,                       Date("BORN"),
                                        Named("ITEMS", "SCOTT.ABC_TAB")};
    c.Add("SCOTT", "NODE_T").Attrs = {Number("ID", 9), Named("NEXT", "SCOTT.NODE_T", 110)};
    TCatType& wide = c.Add("SCOTT", "WIDE_T");
    // Sixty numbers of 22 bytes give 1320 bytes of data and 2 + 60 * 2 = 122 bytes of indicators.
    for (int k = 1; k <= 60; ++k) wide.Attrs.push_back(Number("N" + std::to_string(k), 9));
    Collection(c, "WIDE_TAB", 248, 0, Named("", "SCOTT.WIDE_T"));
    // CHAIN1 holds CHAIN2 inline, and so on; CHAIN33 ends with a number.
    for (int k = 1; k <= 33; ++k) {
        TCatType& link = c.Add("SCOTT", "CHAIN" + std::to_string(k));
        if (k < 33) link.Attrs = {Named("NEXT", "SCOTT.CHAIN" + std::to_string(k + 1))};
        else link.Attrs = {Number("V", 9)};
    }
    c.Add("SCOTT", "DOC_T").Attrs = {Number("ID", 9), Plain("BODY", 112, 4000)};
    c.Add("SYS", "XMLTYPE", 58);
    // A type already laid out as part of another returns at once from LayOut.
    for (auto& [name, t] : c.Types) LayOut(*t, c);
    // Moving the map leaves the types where they are, so the Named pointers just set remain valid.
    return c;
}

TCatalogue& Catalogue() {
    static TCatalogue catalogue = BuildCatalogue();
    return catalogue;
}

// --- values ------------------------------------------------------------------------------------

struct TStr {
    std::string Bytes;
};
// Does not own its target and is not told when the target is freed; OCIObjectPin looks the address
// up before handing it out.
struct TRef {
    void* Target = nullptr;  // the object it names, null for a null REF
};
// Data is one slot, laid out as an attribute of the element type would be. It is a heap block of
// its own, so its address, which callers are given, survives growth of the vector.
struct TElem {
    std::unique_ptr<Byte[]> Data;
    std::unique_ptr<sb2[]> Ind;
    // A deleted element keeps its index and its contents until it is trimmed, overwritten or freed
    // with the collection.
    bool Deleted = false;
};
struct TColl {
    TCatType* Type = nullptr;
    std::vector<TElem> Elems;
};
struct TXml {
    std::string Text;
};
// Every instance the cache holds: objects (data and indicator structure), collections and XML
// values (with one atomic indicator).
struct TInstance {
    TCatType* Type = nullptr;
    // Just one of Data, Coll and Xml is set. Its address is the pointer the client gets and the
    // key under which the instance is registered.
    std::unique_ptr<Byte[]> Data;
    // Counted in two-byte entries while offsets are in bytes; entry 0 is the atomic indicator.
    std::unique_ptr<sb2[]> Ind;
    std::unique_ptr<TColl> Coll;
    std::unique_ptr<TXml> Xml;
    bool Kept = false;  // an object the cache keeps: REFs may name it
};

// Handles from the client are looked up here by address before they are dereferenced, which is
// also how an instance, a string and a REF are told apart.
struct TCache {
    std::map<void*, std::unique_ptr<TInstance>> Instances;
    // The cache owns these strings and the REFs below through plain pointers: whoever erases an
    // entry must also delete it.
    std::set<TStr*> Strings;
    std::set<TRef*> Refs;
    // The XML value being read, not owned, and the position of the next byte.
    std::map<void*, std::pair<TXml*, std::size_t>> Streams;
};

TCache& Cache() {
    static TCache cache;
    return cache;
}

// Compares addresses without touching the memory, so null, a freed instance or a string handle
// simply gives null.
TInstance* InstanceOf(const void* p) {
    auto it = Cache().Instances.find(const_cast<void*>(p));
    return it == Cache().Instances.end() ? nullptr : it->second.get();
}

TStr* NewStr(const std::string& bytes = {}) {
    auto* s = new TStr{bytes};
    Cache().Strings.insert(s);
    return s;
}
void FreeStr(TStr* s) {
    // Deletes only what was still registered, so null, a foreign pointer or a second call does
    // nothing. FreeRef follows the same rule.
    if (s && Cache().Strings.erase(s)) delete s;
}
TRef* NewRef(void* target = nullptr) {
    auto* r = new TRef{target};
    Cache().Refs.insert(r);
    return r;
}
void FreeRef(TRef* r) {
    if (r && Cache().Refs.erase(r)) delete r;
}

void* NewCollection(TCatType* type);
void* NewXml(const std::string& text);
void FreeInstance(void* p);
void* CloneCollection(const void* source);

template <typename T>
T* SlotPointer(const Byte* slot) {
    // Copied bytewise because the slot is raw bytes, not an object of pointer type.
    T* p;
    std::memcpy(&p, slot, sizeof p);
    return p;
}
template <typename T>
void SetSlotPointer(Byte* slot, T* p) {
    std::memcpy(slot, &p, sizeof p);
}

void InitValue(const TCatType& t, Byte* data);
void FreeValue(const TCatType& t, Byte* data);
void CopyValue(const TCatType& t, const Byte* source, Byte* target);

// A new slot's contents: collections exist from the start (empty), everything else is zero.
void InitSlot(const TCatAttr& a, Byte* slot) {
    // Strings, REFs, XML values and non-final objects thus start as null pointers. An inline
    // object then goes back through InitValue, which creates the collections nested in it.
    std::memset(slot, 0, a.Bytes);
    if (SlotOf(a) == TSlot::Coll) SetSlotPointer(slot, NewCollection(a.Named));
    else if (SlotOf(a) == TSlot::Inline) InitValue(*a.Named, slot);
}

// Releases what the slot owns and leaves it empty. LOB locators and non-final objects are just
// forgotten, since the slot does not own them.
void FreeSlot(const TCatAttr& a, Byte* slot) {
    switch (SlotOf(a)) {
        case TSlot::String: FreeStr(SlotPointer<TStr>(slot)); break;
        case TSlot::Ref: FreeRef(SlotPointer<TRef>(slot)); break;
        case TSlot::Coll:
        case TSlot::Xml: FreeInstance(SlotPointer<void>(slot)); break;
        case TSlot::Inline: FreeValue(*a.Named, slot); break;
        default: break;  // a non-final object is an instance of the cache's own
    }
    // CopySlot expects an empty slot, and a second FreeSlot then finds null pointers and frees
    // nothing.
    std::memset(slot, 0, a.Bytes);
}

// Copies into an empty slot.
void CopySlot(const TCatAttr& a, const Byte* source, Byte* target) {
    // Strings, REFs, collections and XML values are duplicated, so source and target can be freed
    // separately. The source pointer is looked up first; one the cache does not hold becomes null
    // in the target.
    switch (SlotOf(a)) {
        case TSlot::String:
            if (auto* s = SlotPointer<TStr>(source); s && Cache().Strings.count(s)) SetSlotPointer(target, NewStr(s->Bytes));
            else SetSlotPointer<TStr>(target, nullptr);
            break;
        case TSlot::Ref:
            // The new REF names the same object; the object itself is not copied.
            if (auto* r = SlotPointer<TRef>(source); r && Cache().Refs.count(r)) SetSlotPointer(target, NewRef(r->Target));
            else SetSlotPointer<TRef>(target, nullptr);
            break;
        case TSlot::Coll: SetSlotPointer(target, CloneCollection(SlotPointer<void>(source))); break;
        case TSlot::Xml: {
            TInstance* x = InstanceOf(SlotPointer<void>(source));
            SetSlotPointer(target, x && x->Xml ? NewXml(x->Xml->Text) : nullptr);
            break;
        }
        case TSlot::Inline: CopyValue(*a.Named, source, target); break;
        // For numbers, dates and floating-point values the bytes are the value. For LOBs and
        // non-final objects they are a pointer, so both slots then share one locator or instance.
        default: std::memcpy(target, source, a.Bytes); break;
    }
}

void InitValue(const TCatType& t, Byte* data) {
    for (const TCatAttr& a : t.Attrs) InitSlot(a, data + a.Offset);
}
// Releases the contents but not the block itself, which stays zeroed and ready for CopyValue.
void FreeValue(const TCatType& t, Byte* data) {
    for (const TCatAttr& a : t.Attrs) FreeSlot(a, data + a.Offset);
}
void CopyValue(const TCatType& t, const Byte* source, Byte* target) {
    for (const TCatAttr& a : t.Attrs) CopySlot(a, source + a.Offset, target + a.Offset);
}

std::unique_ptr<sb2[]> NullIndicators(std::size_t bytes) {
    auto ind = std::make_unique<sb2[]>(bytes / 2);
    // -1 marks null and 0 not null. make_unique would leave zeros, so the entries are set
    // explicitly; 8 bytes give four entries of -1.
    for (std::size_t k = 0; k < bytes / 2; ++k) ind[k] = -1;
    return ind;
}

void* NewObject(TCatType* type) {
    auto i = std::make_unique<TInstance>();
    i->Type = type;
    // At least one byte, so that even a type without attributes would have an address to be
    // registered under.
    i->Data = std::make_unique<Byte[]>(std::max<std::size_t>(type->DataSize, 1));
    i->Ind = NullIndicators(type->IndSize);
    // Registers an instance of its own for each nested collection.
    InitValue(*type, i->Data.get());
    void* p = i->Data.get();
    // Moving the owner into the map leaves the data block in place, so the address taken above
    // stays the key.
    Cache().Instances[p] = std::move(i);
    return p;
}

void* NewCollection(TCatType* type) {
    auto i = std::make_unique<TInstance>();
    i->Type = type;
    i->Coll = std::make_unique<TColl>();
    i->Coll->Type = type;
    i->Ind = NullIndicators(2);
    void* p = i->Coll.get();
    Cache().Instances[p] = std::move(i);
    return p;
}

void* NewXml(const std::string& text) {
    auto i = std::make_unique<TInstance>();
    i->Type = Catalogue().Find("SYS.XMLTYPE");
    i->Xml = std::make_unique<TXml>(TXml{text});
    i->Ind = NullIndicators(2);
    // Unlike a new object or collection, an XML value starts as not null; OCIXMLTypeNew sets it
    // back to null.
    i->Ind[0] = 0;
    void* p = i->Xml.get();
    Cache().Instances[p] = std::move(i);
    return p;
}

// Null both for an unknown pointer and for an instance that is no collection, so one check covers
// the two cases.
TColl* CollOf(const void* p) {
    TInstance* i = InstanceOf(p);
    return i && i->Coll ? i->Coll.get() : nullptr;
}

const TCatAttr& ElementOf(const TColl& c) { return c.Type->Attrs[0]; }

// Empties the slot but leaves the element in the vector; callers then trim, replace or clear it.
void FreeElement(const TColl& c, TElem& e) {
    if (e.Data) FreeSlot(ElementOf(c), e.Data.get());
}

void FreeInstance(void* p) {
    auto it = Cache().Instances.find(p);
    if (it == Cache().Instances.end()) return;
    // The entry leaves the map before its contents are freed, as nested collections and XML values
    // come back through this function and erase entries of the same map. REFs to the instance are
    // left alone and dangle.
    std::unique_ptr<TInstance> i = std::move(it->second);
    Cache().Instances.erase(it);
    if (i->Coll)
        for (TElem& e : i->Coll->Elems) FreeElement(*i->Coll, e);
    else if (i->Data)
        FreeValue(*i->Type, i->Data.get());
}

// An element from a value as the caller passes it (see the head of this file).
TElem MakeElement(const TCatAttr& a, const void* value, const void* indicator) {
    // Builds a copy that shares no string, REF, collection or XML value with the caller, who still
    // has to free the value passed in.
    TElem e;
    e.Data = std::make_unique<Byte[]>(a.Bytes);
    std::memset(e.Data.get(), 0, a.Bytes);
    const TSlot kind = SlotOf(a);
    if (kind == TSlot::String || kind == TSlot::Ref || kind == TSlot::Coll || kind == TSlot::Xml) {
        // For these kinds the value is the pointer itself, while CopySlot reads a pointer out of a
        // slot; the local cell serves as that slot. A null value gives a null slot.
        const void* cell = value;
        CopySlot(a, reinterpret_cast<const Byte*>(&cell), e.Data.get());
    } else if (value) {
        // Here the value points at the bytes to copy. Without a value the slot stays zeroed.
        CopySlot(a, static_cast<const Byte*>(value), e.Data.get());
    }
    e.Ind = NullIndicators(a.IndBytes);
    // A caller's indicator must be as long as the element's: 8 bytes for ABC_T. Without one just
    // the atomic entry becomes not null, giving 0, -1, -1, -1, so the attributes still read as
    // null.
    if (indicator) std::memcpy(e.Ind.get(), indicator, a.IndBytes);
    else e.Ind[0] = 0;
    return e;
}

// Copies element by element into a new registered collection, deleted ones included, so that
// indexes mean the same in both. The caller owns the result; a source that is no collection gives
// null.
void* CloneCollection(const void* source) {
    TColl* from = CollOf(source);
    if (!from) return nullptr;
    void* p = NewCollection(from->Type);
    TColl* to = CollOf(p);
    const TCatAttr& a = ElementOf(*from);
    for (const TElem& e : from->Elems) {
        TElem copy;
        copy.Data = std::make_unique<Byte[]>(a.Bytes);
        std::memset(copy.Data.get(), 0, a.Bytes);
        CopySlot(a, e.Data.get(), copy.Data.get());
        copy.Ind = NullIndicators(a.IndBytes);
        std::memcpy(copy.Ind.get(), e.Ind.get(), a.IndBytes);
        copy.Deleted = e.Deleted;
        to->Elems.push_back(std::move(copy));
    }
    // A new collection starts as null, so the source's atomic indicator has to be carried over.
    InstanceOf(p)->Ind[0] = InstanceOf(source)->Ind[0];
    return p;
}

std::string TextArgument(const void* env, const void* text, ub4 length) {
    if (!text) return {};
    // The length is in bytes in either case, so in a UTF-16 environment 10 bytes are 5 characters.
    if (EnvIsUtf16(env)) return StringToUtf8(String(static_cast<const Char*>(text), length / 2));
    return std::string(static_cast<const char*>(text), length);
}

// Changes ASCII letters and leaves other bytes as they are, so UTF-8 sequences stay intact and the
// locale plays no part.
std::string Upper(std::string s) {
    for (char& ch : s)
        if (ch >= 'a' && ch <= 'z') ch = char(ch - 'a' + 'A');
    return s;
}

sword BadArgument(void* errhp, int position) {
    return FailCall(errhp, 21560,
                    Utf8ToString("ORA-21560: argument " + std::to_string(position) + " is null, invalid, or out of range"));
}

// Builds the range from the size: 5 elements read as [0] to [4]. An empty collection reads as [0]
// to [0], because size - 1 would wrap around.
sword IndexOutOfRange(void* errhp, sb4 index, std::size_t size) {
    return FailCall(errhp, 22165,
                    Utf8ToString("ORA-22165: given index [" + std::to_string(index) + "] must be in the range of [0] to [" +
                                 std::to_string(size == 0 ? 0 : size - 1) + "]"));
}

// --- describe parameters ---------------------------------------------------------------------------

void* AttributeParam(const TCatAttr& a) {
    void* p = NewDescribeParam();
    if (!a.Name.empty()) SetParamText(p, 4, a.Name);
    SetParamNumber(p, 1, a.Size);
    SetParamNumber(p, 2, a.Type);
    SetParamNumber(p, 5, a.Precision);
    // Stored as an unsigned byte, so a scale of -127 is reported as 129; a reader has to turn it
    // back into a signed value.
    SetParamNumber(p, 6, ub1(a.Scale));
    if (!a.TypeName.empty()) {
        // Split at the first dot: SCOTT.ADDR_F gives the schema SCOTT and the name ADDR_F.
        const std::size_t dot = a.TypeName.find('.');
        SetParamText(p, 9, a.TypeName.substr(0, dot));
        SetParamText(p, 8, a.TypeName.substr(dot + 1));
    }
    return p;
}

}  // namespace

namespace ocidouble {

// Accepts quoted names and names without a schema, so "SCOTT"."ABC_T" and ABC_T find the same
// type. Letter case must match, as nothing is folded here, unlike in OCITypeByName. An unknown
// name gives null.
void* DescribeCataloguedType(const std::string& name) {
    std::string plain;
    for (char ch : name)
        if (ch != '"') plain += ch;
    if (plain.find('.') == std::string::npos) plain = "SCOTT." + plain;
    TCatType* t = Catalogue().Find(plain);
    if (!t) return nullptr;
    void* p = NewDescribeParam();
    SetParamNumber(p, 123, 6);
    SetParamNumber(p, 216, t->Code);
    SetParamNumber(p, 279, t->Final ? 1 : 0);
    // A collection is described by its single element, with the maximum count set on the element's
    // parameter; it has no attribute list.
    if (t->Code == 122) {
        SetParamNumber(p, 217, t->CollCode);
        void* element = AttributeParam(t->Attrs[0]);
        SetParamNumber(element, 234, t->MaxElements);
        SetParamList(p, 227, element);
        return p;
    }
    SetParamNumber(p, 228, ub4(t->Attrs.size()));
    void* list = NewDescribeParam();
    // Items follow the declaration order, the same order the layout uses.
    for (const TCatAttr& a : t->Attrs) AddParamItem(list, AttributeParam(a));
    SetParamList(p, 229, list);
    return p;
}

bool IsObjectCollection(const void* coll) { return CollOf(coll) != nullptr; }

// The caller must have checked with IsObjectCollection first. Deleted elements count, since they
// still hold their index.
sword ObjectCollSize(void*, const void* coll, sb4* size) {
    *size = sb4(CollOf(coll)->Elems.size());
    return 0;
}

// Hands out the address of the slot, not a copy. An index out of range or a deleted element is no
// error: the call succeeds with exists at 0 and null pointers.
sword ObjectCollGetElem(void*, const void* coll, sb4 index, int* exists, void** elem, void** elemind) {
    TColl* c = CollOf(coll);
    // The sign is tested before the cast, which would turn -1 into a huge index.
    const bool found = index >= 0 && std::size_t(index) < c->Elems.size() && !c->Elems[std::size_t(index)].Deleted;
    *exists = found ? 1 : 0;
    *elem = found ? c->Elems[std::size_t(index)].Data.get() : nullptr;
    if (elemind) *elemind = found ? c->Elems[std::size_t(index)].Ind.get() : nullptr;
    return 0;
}

void ResetObjectCache() {
    // Freeing one instance can remove others nested in it, so the loop takes the first remaining
    // entry again instead of walking with an iterator. Strings and REFs still registered
    // afterwards belong to no slot and are deleted directly.
    TCache& c = Cache();
    while (!c.Instances.empty()) FreeInstance(c.Instances.begin()->first);
    for (TStr* s : c.Strings) delete s;
    for (TRef* r : c.Refs) delete r;
    // Also forgets the open streams, whose XML values are gone by now.
    c = TCache{};
}

}  // namespace ocidouble

// --- control interface ---------------------------------------------------------------------------

// An object the cache keeps (all attributes null): REFs may name it and pinning finds it.
QV_EXPORT void* QVDoubleKeepObject(const char* type) {
    TCatType* t = Catalogue().Find(type);
    // Takes the full name in upper case, such as SCOTT.NODE_T; collections and XMLTYPE are refused
    // with null.
    if (!t || t->Code != 108) return nullptr;
    void* p = NewObject(t);
    InstanceOf(p)->Kept = true;
    return p;
}

// A REF naming that object, held by the cache.
QV_EXPORT void* QVDoubleRefTo(void* object) { return NewRef(object); }

// The object goes away; REFs naming it dangle.
QV_EXPORT void QVDoubleDropObject(void* object) { FreeInstance(object); }

// Instances, strings and REFs the cache holds.
QV_EXPORT int QVDoubleLiveObjects() {
    const TCache& c = Cache();
    // Nested values count too: a fresh PERSON_T adds three, the object and its PHONES and ITEMS
    // collections.
    return int(c.Instances.size() + c.Strings.size() + c.Refs.size());
}

// The layout the cache gives a type's attribute: offset, or indicator offset when asked.
QV_EXPORT int QVDoubleAttributeOffset(const char* type, int attribute, int indicator) {
    TCatType* t = Catalogue().Find(type);
    // Attributes count from 0. For SCOTT.ABC_T, attribute 1 answers 24 with 8-byte pointers, or 4
    // for the indicator; an unknown type or attribute answers -1.
    if (!t || attribute < 0 || std::size_t(attribute) >= t->Attrs.size()) return -1;
    const TCatAttr& a = t->Attrs[std::size_t(attribute)];
    return int(indicator ? a.IndOffset : a.Offset);
}

// --- types ---------------------------------------------------------------------------------------

QV_EXPORT sword OCITypeByName(void* env, void* errhp, const void* svc, const ub1* schema, ub4 schemaLength,
                              const ub1* name, ub4 nameLength, const ub1*, ub4, ub2, int, void** tdo) {
    // -2 is OCI's invalid-handle status; no error is recorded on the error handle in this case.
    if (!EnvOfService(svc)) return -2;
    std::string full = Upper(TextArgument(env, schema, schemaLength));
    // SCOTT stands in for the current schema when none is given.
    if (full.empty()) full = "SCOTT";
    full += "." + Upper(TextArgument(env, name, nameLength));
    LogCall("OCITypeByName " + full);
    // The descriptor handed out is the catalogue's own entry, shared by all callers and not theirs
    // to free.
    TCatType* t = Catalogue().Find(full);
    if (!t) return FailCall(errhp, 4043, Utf8ToString("ORA-04043: object " + full + " does not exist"));
    *tdo = t;
    return 0;
}

// --- objects ----------------------------------------------------------------------------------------

QV_EXPORT sword OCIObjectNew(void*, void* errhp, const void* svc, ub2 typecode, void* tdo, void*, ub2, int,
                             void** instance) {
    if (!EnvOfService(svc) || !instance) return BadArgument(errhp, 3);
    // Strings and REFs are settled by the type code before the descriptor is looked at, so they
    // may come without one.
    if (typecode == 1 || typecode == 9) {  // VARCHAR2: a client-library string
        *instance = NewStr();
        return 0;
    }
    if (typecode == 110) {  // a REF to fill
        *instance = NewRef();
        return 0;
    }
    auto* t = static_cast<TCatType*>(tdo);
    bool known = false;
    // Compared by address with the catalogue's entries before anything is read through it, so a
    // foreign descriptor is refused and not dereferenced.
    for (auto& [name, type] : Catalogue().Types) known = known || type.get() == t;
    if (!known) return BadArgument(errhp, 5);
    // The type code must agree with the descriptor for objects and collections; for XMLTYPE the
    // descriptor alone decides.
    if (typecode == 122 && t->Code == 122) *instance = NewCollection(t);
    else if (typecode == t->Code && t->Code == 108) *instance = NewObject(t);
    else if (t->Code == 58) *instance = NewXml({});
    else return BadArgument(errhp, 4);
    return 0;
}

QV_EXPORT sword OCIObjectFree(void*, void* errhp, void* instance, ub2) {
    // The kind of pointer is found by asking the three registries in turn. Null or an already
    // freed pointer is in none of them and is reported as a bad argument.
    if (InstanceOf(instance)) FreeInstance(instance);
    else if (Cache().Strings.count(static_cast<TStr*>(instance))) FreeStr(static_cast<TStr*>(instance));
    else if (Cache().Refs.count(static_cast<TRef*>(instance))) FreeRef(static_cast<TRef*>(instance));
    else return BadArgument(errhp, 3);
    return 0;
}

// The structure belongs to the instance and goes away with it. An object inside a collection is
// not registered by itself, so it is not found here.
QV_EXPORT sword OCIObjectGetInd(void*, void* errhp, void* instance, void** nullStruct) {
    TInstance* i = InstanceOf(instance);
    if (!i || !nullStruct) return BadArgument(errhp, 3);
    *nullStruct = i->Ind.get();
    return 0;
}

namespace {

// Expects both sides to be of the same type, which the callers check, and leaves the indicators to
// them.
void CopyInstanceData(const void* source, const TInstance& from, TInstance& to) {
    if (to.Coll) {
        void* copy = CloneCollection(source);
        // The target takes the new elements and keeps its address, while its old elements move
        // into the temporary clone and are freed with it.
        std::swap(to.Coll->Elems, CollOf(copy)->Elems);
        FreeInstance(copy);
    } else if (to.Xml) {
        to.Xml->Text = from.Xml->Text;
    } else {
        FreeValue(*to.Type, to.Data.get());
        CopyValue(*to.Type, from.Data.get(), to.Data.get());
    }
}

// An object element held inside a collection of the cache: its type and value. The client
// copies to and from those as it does with standalone instances.
struct TElementPlace {
    TCatType* Type = nullptr;
    Byte* Data = nullptr;
};

TElementPlace ElementPlaceOf(const void* p) {
    // Elements are not registered by address, so every collection in the cache is searched. For a
    // scalar element Named is null, and the caller then refuses the place.
    for (auto& entry : Cache().Instances) {
        TColl* coll = entry.second->Coll.get();
        if (!coll || coll->Type->Attrs.empty()) continue;
        for (TElem& e : coll->Elems)
            if (e.Data.get() == p) return {coll->Type->Attrs[0].Named, e.Data.get()};
    }
    return {};
}

// Objects of which one or both sides is a collection element.
sword CopyElementObject(void* errhp, void* source, void* sourceInd, void* target, void* targetInd, void* tdo) {
    TInstance* fromInstance = InstanceOf(source);
    TInstance* toInstance = InstanceOf(target);
    // A registered object is used as it is; anything else, collections and XML values included,
    // has to turn up as a collection's element.
    TElementPlace from = fromInstance && !fromInstance->Coll && !fromInstance->Xml
                             ? TElementPlace{fromInstance->Type, fromInstance->Data.get()}
                             : ElementPlaceOf(source);
    TElementPlace to = toInstance && !toInstance->Coll && !toInstance->Xml
                           ? TElementPlace{toInstance->Type, toInstance->Data.get()}
                           : ElementPlaceOf(target);
    // Types are equal when their addresses are, so this also checks the descriptor passed in. A
    // null type means the place was not found or holds no object.
    if (!from.Type || from.Type != to.Type || tdo != to.Type) return BadArgument(errhp, 4);
    LogCall("OCIObjectCopy");
    // The old contents must be released first, because CopyValue overwrites slots without freeing
    // them.
    FreeValue(*to.Type, to.Data);
    CopyValue(*to.Type, from.Data, to.Data);
    std::memcpy(targetInd, sourceInd, to.Type->IndSize);
    return 0;
}

}  // namespace

QV_EXPORT sword OCIObjectCopy(void*, void* errhp, const void* svc, void* source, void* sourceInd, void* target,
                              void* targetInd, void* tdo, ub2, ub1) {
    TInstance* from = InstanceOf(source);
    TInstance* to = InstanceOf(target);
    if (!EnvOfService(svc)) return BadArgument(errhp, 4);
    // A side that is not registered may be an object inside a collection.
    if (!from || !to) return CopyElementObject(errhp, source, sourceInd, target, targetInd, tdo);
    if (from->Type != to->Type || tdo != to->Type) return BadArgument(errhp, 4);
    LogCall("OCIObjectCopy");
    CopyInstanceData(source, *from, *to);
    // Uses the pointers the caller passed, not the instances' own indicators. One entry does for a
    // collection or XML value; an object needs its whole structure, 28 bytes for PERSON_T.
    std::memcpy(targetInd, sourceInd, to->Coll || to->Xml ? 2 : to->Type->IndSize);
    return 0;
}

namespace ocidouble {

// Puts a scripted row value into the caller's cell, reusing what the cell already holds where it
// fits, so that pointers the caller kept to it still work.
void FillFetchedValue(bool isRef, const void* scripted, void** cell, void** indicatorCell) {
    if (isRef) {
        auto* given = static_cast<TRef*>(const_cast<void*>(scripted));
        // A scripted pointer that is no REF of the cache counts as a null REF.
        void* target = given && Cache().Refs.count(given) ? given->Target : nullptr;
        auto* mine = static_cast<TRef*>(*cell);
        if (mine && Cache().Refs.count(mine)) mine->Target = target;
        else *cell = NewRef(target);
        return;
    }
    TInstance* from = InstanceOf(scripted);
    TInstance* to = InstanceOf(*cell);
    // An instance of another type is not freed, as it may still be in use; the cell just gets a
    // new one.
    if (to && from && to->Type != from->Type) to = nullptr;
    if (!to) {
        // No instance of the row's type to fill: the cache makes one, as the client does.
        TCatType* type = from ? from->Type : nullptr;
        // With neither a scripted value nor an instance to fill, the type is unknown: the cell is
        // left alone and the missing indicator tells of the null.
        if (!type) {
            if (indicatorCell) *indicatorCell = nullptr;
            return;
        }
        *cell = from->Coll ? NewCollection(type) : from->Xml ? NewXml({}) : NewObject(type);
        to = InstanceOf(*cell);
    }
    const std::size_t indBytes = to->Coll || to->Xml ? 2 : to->Type->IndSize;
    if (from) {
        CopyInstanceData(scripted, *from, *to);
        std::memcpy(to->Ind.get(), from->Ind.get(), indBytes);
    } else {
        // A null row sets just the atomic indicator; the data and the attribute indicators keep
        // their previous contents.
        to->Ind[0] = -1;
    }
    if (indicatorCell) *indicatorCell = to->Ind.get();
}

}  // namespace ocidouble

QV_EXPORT sword OCIObjectGetObjectRef(void*, void* errhp, void* object, void* ref) {
    auto* r = static_cast<TRef*>(ref);
    if (!InstanceOf(object)) return BadArgument(errhp, 3);
    if (!r || !Cache().Refs.count(r)) return BadArgument(errhp, 4);
    // Fills an existing REF, such as one made by OCIObjectNew with type code 110, and creates none
    // itself.
    r->Target = object;
    return 0;
}

QV_EXPORT sword OCIObjectPin(void*, void* errhp, void* ref, void*, int, ub2, int, void** object) {
    auto* r = static_cast<TRef*>(ref);
    if (!r || !Cache().Refs.count(r)) return BadArgument(errhp, 3);
    LogCall("OCIObjectPin");
    // A null REF and one whose object was dropped give the same error. The call is logged before
    // this check, so such failed pins show in the log too.
    if (!r->Target || !InstanceOf(r->Target))
        return FailCall(errhp, 21700, u"ORA-21700: object does not exist or is marked for delete");
    *object = r->Target;
    return 0;
}

namespace {

// The entries that act on the cache's bookkeeping only: they record the call.
sword RecordObjectCall(const char* call, void* errhp, void* object) {
    if (!InstanceOf(object)) return BadArgument(errhp, 3);
    LogCall(call);
    return 0;
}

// The answer is fixed by the entry that calls it and does not depend on earlier calls.
sword AnswerObjectFlag(const char* call, void* errhp, void* object, int* flag, int value) {
    if (!InstanceOf(object) || !flag) return BadArgument(errhp, 3);
    LogCall(call);
    *flag = value;
    return 0;
}

}  // namespace

QV_EXPORT sword OCIObjectUnpin(void*, void* e, void* o) { return RecordObjectCall("OCIObjectUnpin", e, o); }
QV_EXPORT sword OCIObjectLock(void*, void* e, void* o) { return RecordObjectCall("OCIObjectLock", e, o); }
QV_EXPORT sword OCIObjectFlush(void*, void* e, void* o) { return RecordObjectCall("OCIObjectFlush", e, o); }
QV_EXPORT sword OCIObjectRefresh(void*, void* e, void* o) { return RecordObjectCall("OCIObjectRefresh", e, o); }
QV_EXPORT sword OCIObjectMarkDelete(void*, void* e, void* o) { return RecordObjectCall("OCIObjectMarkDelete", e, o); }
QV_EXPORT sword OCIObjectMarkUpdate(void*, void* e, void* o) { return RecordObjectCall("OCIObjectMarkUpdate", e, o); }
QV_EXPORT sword OCIObjectUnmark(void*, void* e, void* o) { return RecordObjectCall("OCIObjectUnmark", e, o); }
QV_EXPORT sword OCIObjectExists(void*, void* e, void* o, int* f) { return AnswerObjectFlag("OCIObjectExists", e, o, f, 1); }
// Stays 0 even after OCIObjectLock, which records its call and nothing else.
QV_EXPORT sword OCIObjectIsLocked(void*, void* e, void* o, int* f) {
    return AnswerObjectFlag("OCIObjectIsLocked", e, o, f, 0);
}
QV_EXPORT sword OCIObjectIsDirty(void*, void* e, void* o, int* f) { return AnswerObjectFlag("OCIObjectIsDirty", e, o, f, 0); }

// --- strings ------------------------------------------------------------------------------------------

QV_EXPORT sword OCIStringAssignText(void*, void* errhp, const ub1* text, ub4 length, void** target) {
    if (!target || (!text && length)) return BadArgument(errhp, 3);
    auto* s = static_cast<TStr*>(*target);
    // The cell is read before it is written, so it must hold null or a pointer. One that is no
    // registered string is replaced by a new string; the two other entries that fill a cell this
    // way, OCIStringResize and OCIRefAssign, do the same.
    if (!s || !Cache().Strings.count(s)) *target = s = NewStr();
    // The length is in bytes, and the text is stored as it comes, without conversion.
    s->Bytes.assign(reinterpret_cast<const char*>(text), length);
    return 0;
}

QV_EXPORT sword OCIStringResize(void*, void* errhp, ub4 size, void** target) {
    if (!target) return BadArgument(errhp, 4);
    auto* s = static_cast<TStr*>(*target);
    if (!s || !Cache().Strings.count(s)) *target = s = NewStr();
    // Shortens but does not lengthen: size 2 cuts a 4-byte string to 2 bytes, while size 10 leaves
    // 4 bytes with room for 10.
    if (s->Bytes.size() > size) s->Bytes.resize(size);
    // May move the bytes, after which a pointer from OCIStringPtr no longer holds.
    s->Bytes.reserve(size);
    return 0;
}

QV_EXPORT ub1* OCIStringPtr(void*, const void* vs) {
    auto* s = static_cast<TStr*>(const_cast<void*>(vs));
    if (!s || !Cache().Strings.count(s)) return nullptr;
    // Points into the string's own buffer, so it is good until the string is changed or freed.
    return reinterpret_cast<ub1*>(s->Bytes.data());
}

QV_EXPORT ub4 OCIStringSize(void*, const void* vs) {
    auto* s = static_cast<TStr*>(const_cast<void*>(vs));
    return s && Cache().Strings.count(s) ? ub4(s->Bytes.size()) : 0;
}

// --- collections ----------------------------------------------------------------------------------------

QV_EXPORT sword OCICollAppend(void*, void* errhp, const void* elem, const void* elemind, void* coll) {
    TColl* c = CollOf(coll);
    if (!c) return BadArgument(errhp, 5);
    // PHONES_T takes five elements; a sixth append fails with index [5] outside [0] to [4].
    // Deleted elements would count, as they still take up a place.
    if (c->Type->MaxElements && c->Elems.size() >= c->Type->MaxElements)
        return IndexOutOfRange(errhp, sb4(c->Elems.size()), c->Type->MaxElements);
    c->Elems.push_back(MakeElement(ElementOf(*c), elem, elemind));
    return 0;
}

QV_EXPORT sword OCICollAssignElem(void*, void* errhp, sb4 index, const void* elem, const void* elemind, void* coll) {
    TColl* c = CollOf(coll);
    if (!c) return BadArgument(errhp, 6);
    // Replaces existing elements only; growing the collection is left to OCICollAppend.
    if (index < 0 || std::size_t(index) >= c->Elems.size()) return IndexOutOfRange(errhp, index, c->Elems.size());
    TElem& e = c->Elems[std::size_t(index)];
    // The value may be the element's own (a string assigned in place and re-assigned).
    TElem fresh = MakeElement(ElementOf(*c), elem, elemind);
    FreeElement(*c, e);
    // The fresh element brings its own block and a cleared deleted flag: element addresses handed
    // out earlier are now stale, and a deleted index exists again.
    e = std::move(fresh);
    return 0;
}

QV_EXPORT sword OCICollTrim(void*, void* errhp, sb4 count, void* coll) {
    TColl* c = CollOf(coll);
    if (!c) return BadArgument(errhp, 4);
    // Measured against all places, deleted ones included. Trimming 2 of 5 leaves the indexes 0 to
    // 2.
    if (count < 0 || std::size_t(count) > c->Elems.size())
        return FailCall(errhp, 22167, Utf8ToString("ORA-22167: given trim size [" + std::to_string(count) +
                                                   "] must be less than or equal to [" +
                                                   std::to_string(c->Elems.size()) + "]"));
    for (sb4 k = 0; k < count; ++k) {
        // Contents are released by hand because dropping an element frees its block but not the
        // strings or instances it points to.
        FreeElement(*c, c->Elems.back());
        c->Elems.pop_back();
    }
    return 0;
}

QV_EXPORT sb4 OCICollMax(void*, const void* coll) {
    TColl* c = CollOf(coll);
    // Zero stands for an unbounded nested table as well as for a pointer that is no collection.
    return c ? sb4(c->Type->MaxElements) : 0;
}

QV_EXPORT sword OCICollAssign(void*, void* errhp, const void* source, void* target) {
    TColl* from = CollOf(source);
    TColl* to = CollOf(target);
    if (!from || !to || from->Type != to->Type) return BadArgument(errhp, 3);
    // Cloned before the target is emptied, so a collection can be assigned to itself. The target
    // keeps its address and its atomic indicator.
    void* copy = CloneCollection(source);
    for (TElem& e : to->Elems) FreeElement(*to, e);
    to->Elems.clear();
    std::swap(to->Elems, CollOf(copy)->Elems);
    FreeInstance(copy);
    return 0;
}

QV_EXPORT sword OCITableSize(void*, void* errhp, const void* coll, sb4* size) {
    TColl* c = CollOf(coll);
    if (!c || !size) return BadArgument(errhp, 3);
    *size = 0;
    // Deleted elements do not count here: with two of five deleted this gives 3, while
    // ObjectCollSize still gives 5.
    for (const TElem& e : c->Elems) *size += e.Deleted ? 0 : 1;
    return 0;
}

QV_EXPORT sword OCITableDelete(void*, void* errhp, sb4 index, void* coll) {
    TColl* c = CollOf(coll);
    // Only nested tables can have gaps; a VARRAY is refused.
    if (!c || c->Type->CollCode != 248) return BadArgument(errhp, 4);
    if (index < 0 || std::size_t(index) >= c->Elems.size() || c->Elems[std::size_t(index)].Deleted)
        return FailCall(errhp, 22160, Utf8ToString("ORA-22160: element at index [" + std::to_string(index) +
                                                   "] does not exist"));
    // Later elements do not move up: deleting index 1 of three leaves 0 and 2.
    c->Elems[std::size_t(index)].Deleted = true;
    return 0;
}

QV_EXPORT sword OCITableExists(void*, void* errhp, const void* coll, sb4 index, int* exists) {
    TColl* c = CollOf(coll);
    if (!c || !exists) return BadArgument(errhp, 3);
    *exists = index >= 0 && std::size_t(index) < c->Elems.size() && !c->Elems[std::size_t(index)].Deleted;
    return 0;
}

QV_EXPORT sword OCITableNext(void*, void* errhp, sb4 index, const void* coll, sb4* next, int* exists) {
    TColl* c = CollOf(coll);
    if (!c || !next || !exists) return BadArgument(errhp, 4);
    *exists = 0;
    // Starts behind the given index, and -1 or less starts at 0, which finds the first element.
    // With index 1 deleted, the one after 0 is 2. When none is left, exists is 0 and next is not
    // written.
    for (std::size_t k = std::size_t(std::max<sb4>(index + 1, 0)); k < c->Elems.size(); ++k) {
        if (c->Elems[k].Deleted) continue;
        *next = sb4(k);
        *exists = 1;
        break;
    }
    return 0;
}

// --- references ------------------------------------------------------------------------------------------

QV_EXPORT int OCIRefIsNull(void*, const void* ref) {
    auto* r = static_cast<TRef*>(const_cast<void*>(ref));
    // A pointer the cache does not know counts as null. A REF whose object was dropped does not;
    // that shows when it is pinned.
    return !r || !Cache().Refs.count(r) || !r->Target;
}

QV_EXPORT void OCIRefClear(void*, void* ref) {
    auto* r = static_cast<TRef*>(ref);
    if (r && Cache().Refs.count(r)) r->Target = nullptr;
}

QV_EXPORT sword OCIRefAssign(void*, void* errhp, const void* source, void** target) {
    auto* from = static_cast<TRef*>(const_cast<void*>(source));
    if (!from || !Cache().Refs.count(from) || !target) return BadArgument(errhp, 3);
    auto* to = static_cast<TRef*>(*target);
    if (!to || !Cache().Refs.count(to)) *target = to = NewRef();
    to->Target = from->Target;
    return 0;
}

QV_EXPORT sword OCIRefToHex(void*, void* errhp, const void* ref, ub1* hex, ub4* length) {
    auto* r = static_cast<TRef*>(const_cast<void*>(ref));
    if (!r || !Cache().Refs.count(r) || !hex || !length) return BadArgument(errhp, 3);
    char text[40];
    // Ten fixed digits and the target's address as sixteen make 26 characters, so REFs to the same
    // object give the same text.
    const int n = std::snprintf(text, sizeof text, "0000220208%016llX",
                                static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(r->Target)));
    // On entry the length is the buffer's capacity, on success the count written, without a
    // closing zero. When 26 characters do not fit, neither output is touched.
    if (ub4(n) > *length) return FailCall(errhp, 22279, u"ORA-22279: buffer too small");
    std::memcpy(hex, text, std::size_t(n));
    *length = ub4(n);
    return 0;
}

// --- XML values ------------------------------------------------------------------------------------------

QV_EXPORT sword OCIXMLTypeNew(void* svc, void* errhp, ub2, ub1*, ub4, ub1*, ub4, void** instance) {
    if (!EnvOfService(svc) || !instance) return BadArgument(errhp, 1);
    *instance = NewXml({});
    // NewXml marks its value as not null, but a value without a document should read as null.
    InstanceOf(*instance)->Ind[0] = -1;
    return 0;
}

// From a client-library string (source kind 1) or a temporary CLOB (kind 2).
QV_EXPORT sword OCIXMLTypeCreateFromSrc(void* svc, void* errhp, ub2, ub1 kind, void* source, sb4, void** instance) {
    if (!EnvOfService(svc) || !instance) return BadArgument(errhp, 1);
    if (kind == 2) {
        // Null when the source is no temporary LOB. The text is copied, so the XML value does not
        // depend on the LOB afterwards.
        const std::string* lob = TemporaryLobContents(source);
        if (!lob) return BadArgument(errhp, 5);
        LogCall("OCIXMLTypeCreateFromSrc CLOB");
        *instance = NewXml(*lob);
        return 0;
    }
    auto* s = static_cast<TStr*>(source);
    if (kind != 1 || !s || !Cache().Strings.count(s)) return BadArgument(errhp, 5);
    LogCall("OCIXMLTypeCreateFromSrc string");
    *instance = NewXml(s->Bytes);
    return 0;
}

QV_EXPORT sword OCIXMLTypeExists(void* errhp, void* doc, ub1*, ub4, ub1*, ub4, int* answer) {
    // The XPath is not evaluated: the answer is 0 for any path.
    return AnswerObjectFlag("OCIXMLTypeExists", errhp, doc, answer, 0);
}

QV_EXPORT sword OCIPStreamFromXMLType(void* errhp, void* stream, void* doc, ub4) {
    TInstance* i = InstanceOf(doc);
    if (!stream || !i || !i->Xml) return BadArgument(errhp, 3);
    // The stream refers to the XML value without owning it, so the value has to outlive the
    // reading. Opening again on the same handle starts over at 0.
    Cache().Streams[stream] = {i->Xml.get(), 0};
    return 0;
}

QV_EXPORT sword OCIPStreamRead(void* errhp, void* stream, void* buffer, long long* length, ub4) {
    auto it = Cache().Streams.find(stream);
    if (it == Cache().Streams.end() || !length || *length < 0) return BadArgument(errhp, 2);
    // Bound by reference, so advancing the position below updates the stored stream.
    auto& [xml, at] = it->second;
    // Gives what is left when less than asked for: a 10-byte text read 4 bytes at a time yields 4,
    // 4 and 2, then 0. That zero length with a success status marks the end.
    const std::size_t n = std::min<std::size_t>(std::size_t(*length), xml->Text.size() - at);
    std::memcpy(buffer, xml->Text.data() + at, n);
    at += n;
    *length = static_cast<long long>(n);
    return 0;
}

QV_EXPORT sword OCIPStreamClose(void* errhp, void* stream) {
    // Drops the reading position; the XML value stays with its owner.
    if (!Cache().Streams.erase(stream)) return BadArgument(errhp, 2);
    return 0;
}

QV_EXPORT sword OCIXMLTypeExtract(void* errhp, void* doc, ub2, ub1*, ub4, ub1*, ub4, void** result) {
    TInstance* i = InstanceOf(doc);
    if (!i || !i->Xml || !result) return BadArgument(errhp, 2);
    LogCall("OCIXMLTypeExtract");
    *result = NewXml(i->Xml->Text);
    return 0;
}

QV_EXPORT sword OCIXMLTypeTransform(void* errhp, ub2, void* doc, void* style, void** result) {
    TInstance* i = InstanceOf(doc);
    // The style sheet must be an instance of the cache but is not read; the text passes through
    // unchanged.
    if (!i || !i->Xml || !InstanceOf(style) || !result) return BadArgument(errhp, 3);
    LogCall("OCIXMLTypeTransform");
    *result = NewXml(i->Xml->Text);
    return 0;
}

QV_EXPORT sword OCIXMLTypeValidate(void* errhp, void* doc, ub1*, ub4, int* answer) {
    return AnswerObjectFlag("OCIXMLTypeValidate", errhp, doc, answer, 1);
}

QV_EXPORT sword OCIXMLTypeIsSchemaBased(void* errhp, void* doc, int* answer) {
    return AnswerObjectFlag("OCIXMLTypeIsSchemaBased", errhp, doc, answer, 0);
}

QV_EXPORT sword OCIXMLTypeGetSchema(void* errhp, void* doc, void** schema, ub1** url, ub4* urlLength, ub1** root,
                                    ub4* rootLength) {
    // The other outputs are written without a check, so the caller has to supply all of them.
    if (!InstanceOf(doc) || !schema) return BadArgument(errhp, 2);
    LogCall("OCIXMLTypeGetSchema");
    *schema = NewXml({});
    *url = nullptr;
    *urlLength = 0;
    *root = nullptr;
    *rootLength = 0;
    return 0;
}

// --- attributes by name ---------------------------------------------------------------------------------

namespace {

// Where a run of names leads: the last attribute's slot and indicator, and its type's entry.
struct TAttrWalk {
    // All three are borrowed: the entry from the catalogue, the slot and indicator from the
    // instance walked through.
    const TCatAttr* Attr = nullptr;
    Byte* Slot = nullptr;
    sb2* Ind = nullptr;
};

sword WalkNames(void* env, void* errhp, void* instance, void* nullStruct, void* tdo, const ub1** names,
                const ub4* lengths, ub4 count, TAttrWalk& walk) {
    // Data and indicators advance in step. With 8-byte pointers, HOME then CITY on a PERSON_T goes
    // to data 8 and indicator 4, then adds 8 and 4 within ADDR_F, ending at data 16 and indicator
    // 8.
    auto* type = static_cast<TCatType*>(tdo);
    auto* data = static_cast<Byte*>(instance);
    auto* ind = static_cast<Byte*>(nullStruct);
    if (!type || !data || !ind || count == 0 || !names || !lengths) return BadArgument(errhp, 3);
    for (ub4 k = 0; k < count; ++k) {
        const std::string name = Upper(TextArgument(env, names[k], lengths[k]));
        const TCatAttr* attr = nullptr;
        for (const TCatAttr& a : type->Attrs)
            if (a.Name == name) attr = &a;
        if (!attr) return FailCall(errhp, 22305, Utf8ToString("ORA-22305: attribute/method/parameter \"" + name + "\" not found"));
        walk = {attr, data + attr->Offset, reinterpret_cast<sb2*>(ind + attr->IndOffset)};
        // The last name ends the walk before its value is entered, so it may name an attribute of
        // any kind.
        if (k + 1 == count) break;
        if (SlotOf(*attr) == TSlot::Inline) {
            // The nested object lies in the same two blocks, and its indicator structure begins
            // with its own atomic entry at this place.
            data = walk.Slot;
            ind = reinterpret_cast<Byte*>(walk.Ind);
        } else if (SlotOf(*attr) == TSlot::ObjectPtr) {
            // The object lives in an instance of its own with a separate indicator structure, so
            // both pointers switch over to that instance.
            TInstance* target = InstanceOf(SlotPointer<void>(walk.Slot));
            if (!target) return FailCall(errhp, 22305, u"ORA-22305: attribute has no object");
            data = target->Data.get();
            ind = reinterpret_cast<Byte*>(target->Ind.get());
        } else {
            return BadArgument(errhp, 6);
        }
        // Comes last because the attribute entry belongs to the type being left.
        type = attr->Named;
    }
    return 0;
}

}  // namespace

QV_EXPORT sword OCIObjectSetAttr(void* env, void* errhp, void* instance, void* nullStruct, void* tdo, const ub1** names,
                                 const ub4* lengths, ub4 count, const ub4*, ub4, sb2 nullStatus, const void*,
                                 const void* value) {
    TAttrWalk walk;
    if (sword status = WalkNames(env, errhp, instance, nullStruct, tdo, names, lengths, count, walk)) return status;
    LogCall("OCIObjectSetAttr " + std::to_string(count));
    *walk.Ind = nullStatus;
    // Without a value just the indicator changes; the old contents stay in the slot.
    if (!value) return 0;
    const TSlot kind = SlotOf(*walk.Attr);
    // Whole objects cannot be set at once; their attributes are set one by one through a longer
    // run of names.
    if (kind == TSlot::Inline || kind == TSlot::ObjectPtr) return BadArgument(errhp, 13);
    FreeSlot(*walk.Attr, walk.Slot);
    if (kind == TSlot::String || kind == TSlot::Ref || kind == TSlot::Coll || kind == TSlot::Xml ||
        kind == TSlot::Lob) {
        // As in MakeElement, a local cell stands in for a slot. A LOB belongs here too: its
        // locator pointer itself is stored, while the other kinds are duplicated.
        const void* cell = value;
        CopySlot(*walk.Attr, reinterpret_cast<const Byte*>(&cell), walk.Slot);
    } else {
        CopySlot(*walk.Attr, static_cast<const Byte*>(value), walk.Slot);
    }
    return 0;
}

// A non-final object attribute without an instance gets one; its value is that instance.
QV_EXPORT sword OCIObjectGetAttr(void* env, void* errhp, void* instance, void* nullStruct, void* tdo, const ub1** names,
                                 const ub4* lengths, ub4 count, const ub4*, ub4, sb2* nullStatus, void** attrNullStruct,
                                 void** attrValue, void** attrTdo) {
    TAttrWalk walk;
    if (sword status = WalkNames(env, errhp, instance, nullStruct, tdo, names, lengths, count, walk)) return status;
    LogCall("OCIObjectGetAttr " + std::to_string(count));
    // This is the owner's entry for the attribute; for a non-final object the structure returned
    // below is a different one.
    if (nullStatus) *nullStatus = *walk.Ind;
    // The address of the slot, so for a string the caller gets a pointer to the string pointer.
    void* value = walk.Slot;
    void* indicator = walk.Ind;
    if (SlotOf(*walk.Attr) == TSlot::ObjectPtr) {
        // The address is kept in the slot, so a second call returns the same instance. It starts
        // with all its indicators null.
        if (!InstanceOf(SlotPointer<void>(walk.Slot))) SetSlotPointer(walk.Slot, NewObject(walk.Attr->Named));
        value = SlotPointer<void>(walk.Slot);
        indicator = InstanceOf(value)->Ind.get();
    }
    if (attrNullStruct) *attrNullStruct = indicator;
    if (attrValue) *attrValue = value;
    // Null for an attribute without a named type.
    if (attrTdo) *attrTdo = walk.Attr->Named;
    return 0;
}

// --- binds ---------------------------------------------------------------------------------------------

// Records the type and what the bind points at: an instance of the cache with its atomic
// indicator, or a REF.
QV_EXPORT sword OCIBindObject(void* bind, void* errhp, const void* tdo, void** value, ub4*, void** indicator, ub4*) {
    auto* type = static_cast<const TCatType*>(tdo);
    if (!bind || !type || !value) return BadArgument(errhp, 3);
    // Remains when the bound pointer is null or unknown to the cache.
    std::string what = "none";
    if (TInstance* i = InstanceOf(*value)) {
        // The caller's indicator is logged, not the instance's own, so the log shows what the bind
        // would send.
        const sb2* ind = indicator && *indicator ? static_cast<const sb2*>(*indicator) : nullptr;
        what = "instance " + std::string(ind ? std::to_string(*ind) : "no-indicator") +
               (i->Xml ? " " + i->Xml->Text : std::string());
    } else if (*value && Cache().Refs.count(static_cast<TRef*>(*value))) {
        what = static_cast<TRef*>(*value)->Target ? "ref" : "null-ref";
    }
    // A bound ABC_T that is not null logs "OCIBindObject SCOTT.ABC_T instance 0"; an XML value
    // adds its text at the end. The values are read now, so later changes do not show.
    LogCall("OCIBindObject " + type->Full() + " " + what);
    return 0;
}
