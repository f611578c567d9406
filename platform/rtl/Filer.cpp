// Form streams.

#include "platform/rtl/Strings.h"
//
// Byte format (all numbers little-endian):
//
//   stream     := signature component
//   signature  := the four bytes "QVF1"
//   component  := name(class name) name(component name) property* 0x00 component* 0x00
//   property   := name(property path) value        path: "Caption", "Font.Name", "Items.Strings"
//   name       := u16 count, then count UTF-16 code units
//   value      := tag payload, tag one byte (TValueType):
//     0x00 vaNull        end of a list (no payload)
//     0x01 vaList        value* 0x00
//     0x02 vaInt8        1 byte, signed
//     0x03 vaInt16       2 bytes, signed
//     0x04 vaInt32       4 bytes, signed
//     0x05 vaInt64       8 bytes, signed
//     0x06 vaDouble      8 bytes, IEEE double
//     0x07 vaString      i32 count, then count UTF-16 code units
//     0x08 vaIdent       name (an enumeration value or a component reference "Name"/"Owner.Name")
//     0x09 vaFalse, 0x0A vaTrue
//     0x0B vaBinary      i32 count, then count bytes
//     0x0C vaSet         name* then an empty name (u16 0)
//     0x0D vaCollection  item* 0x00, item := 0x01 property* 0x00
//     0x0E vaNil         a null object reference
//
// Integers take the narrowest tag that holds them. Reading checks every count against what
// is left of the stream and limits nesting, so a truncated or corrupted stream ends in
// EReadError and never in a read outside the data.

#include "platform/rtl/Filer.h"

#include "platform/rtl/StringList.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/Updating.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

namespace {

// Stores a component tree as a binary stream and rebuilds it. Writing goes from WriteDescendent
// through WriteComponent and the component's WriteState into WriteData, which puts out the names,
// the properties that differ from a default or an ancestor, and then the children the same way.
// Reading mirrors this from ReadRootComponent through ReadComponent and ReadData; references wait
// as fixups until the whole tree exists. The lists created_, loaded_ and fixups_ let a failed read
// be undone, and a watching component strikes freed components from them. Both sides choose a
// property's form by the same order of getters, so they must change together.
constexpr Byte Signature[4] = {'Q', 'V', 'F', '1'};
// Components, collections and skipped values count together in depth_. Level 200 is still accepted
// and level 201 is refused, which bounds the recursion a corrupted stream can cause.
constexpr Integer MaxNesting = 200;


// Being noreturn, these helpers can close a switch in a function that returns a value, as in
// ReadBoolean, without a dummy return after them.
[[noreturn]] void RaiseInvalidValue() { throw EReadError(u"Invalid property value"); }
[[noreturn]] void RaiseStreamRead() { throw EReadError(u"Stream read error"); }
[[noreturn]] void RaiseInvalidImage() { throw EReadError(u"Invalid stream format"); }

bool IsNestedObject(TObject* value) {
    // Components that are not sub-components are stored by reference; collections as
    // collections; other persistent objects (and sub-components) inline.
    if (!value) return false;
    // Tested before the persistent case below, because a component is a persistent object too and
    // would otherwise be written inline even when it must be a reference.
    if (auto* c = dynamic_cast<TComponent*>(value)) return c->ComponentStyle().Contains(csSubComponent);
    return dynamic_cast<TPersistent*>(value) && !dynamic_cast<TCollection*>(value);
}

// Whether two variants would be stored alike: the same kind and value.
bool SameStoredVariant(const Variant& A, const Variant& B) {
    // Kinds must agree before values are compared: a 5 held as varInteger and a 5 held as varInt64
    // count as different, although WriteInteger would give both the same bytes.
    TVarType type = VarType(A) & varTypeMask;
    if (type != (VarType(B) & varTypeMask)) return false;
    switch (type) {
    case varEmpty:
    case varNull: return true;
    case varSingle:
    // Currency and dates compare as doubles because WriteVariant stores them as doubles.
    case varDouble:
    case varCurrency:
    case varDate: return A.AsDouble() == B.AsDouble();
    case varString:
    case varUString:
    case varOleStr: return A.AsString() == B.AsString();
    default: return A.AsInt64() == B.AsInt64();
    }
}

// Compares two collections by their stored form.
TBytes StoredForm(TCollection* c) {
    TBytesStream s;
    TWriter w(&s);
    w.WriteCollection(c);
    TBytes b = s.Bytes();
    // Cut to the stream's size, so that the comparison covers the written bytes and nothing behind
    // them.
    b.resize(static_cast<std::size_t>(s.Size()));
    return b;
}

}  // namespace

// --- TComponent's stream hooks ---

void TComponent::ReadState(TReader* Reader) { Reader->ReadData(this); }

void TComponent::WriteState(TWriter* Writer) { Writer->WriteData(this); }

// --- TWriter ---

void TWriter::WriteRaw(const void* Data, std::size_t Count) {
    // Counts above the stream's limit go out in pieces.
    auto* p = static_cast<const Byte*>(Data);
    while (Count > 0) {
        // The stream takes a 32-bit signed count, so a block of 3 GiB goes out as three pieces of
        // 1 GiB.
        auto part = static_cast<Integer>(std::min<std::size_t>(Count, 0x40000000));
        stream_->WriteBuffer(p, part);
        p += part;
        Count -= static_cast<std::size_t>(part);
    }
}

void TWriter::WriteValue(TValueType Value) {
    Byte b = Value;
    WriteRaw(&b, 1);
}

// The length is checked before the first byte goes out, so an overlong name leaves nothing half
// written. "Left" becomes 04 00 and then 4C 00 65 00 66 00 74 00. An empty name is just 00 00,
// which is also what ends a set.
void TWriter::WriteName(const String& Name) {
    if (Name.size() > 0xFFFF) throw EWriteError(u"Stream write error");
    Byte len[2] = {Byte(Name.size()), Byte(Name.size() >> 8)};
    WriteRaw(len, 2);
    for (Char c : Name) {
        Byte unit[2] = {Byte(c), Byte(c >> 8)};
        WriteRaw(unit, 2);
    }
}

void TWriter::WriteSignature() { WriteRaw(Signature, sizeof Signature); }
void TWriter::WriteListBegin() { WriteValue(vaList); }
void TWriter::WriteListEnd() { WriteValue(vaNull); }

// Picks the narrowest width by range and then puts out the low bytes, lowest first. 300 is too
// large for one byte, so it becomes vaInt16 with 2C 01; -1 becomes vaInt8 with FF. ReadInt64
// restores the sign from the stored width.
void TWriter::WriteInteger(Int64 Value) {
    Byte bytes[8];
    int width;
    if (Value >= -128 && Value <= 127) {
        WriteValue(vaInt8);
        width = 1;
    } else if (Value >= -32768 && Value <= 32767) {
        WriteValue(vaInt16);
        width = 2;
    } else if (Value >= std::numeric_limits<Integer>::min() && Value <= std::numeric_limits<Integer>::max()) {
        WriteValue(vaInt32);
        width = 4;
    } else {
        WriteValue(vaInt64);
        width = 8;
    }
    auto u = static_cast<UInt64>(Value);
    for (int i = 0; i < width; ++i) bytes[i] = Byte(u >> (8 * i));
    WriteRaw(bytes, static_cast<std::size_t>(width));
}

void TWriter::WriteBoolean(bool Value) { WriteValue(Value ? vaTrue : vaFalse); }

// Extended is narrowed to a double, so precision beyond that is lost. The bytes are taken by
// shifting the bit pattern, which gives little-endian order whatever the host's own order is.
void TWriter::WriteFloat(Extended Value) {
    WriteValue(vaDouble);
    auto d = static_cast<double>(Value);
    UInt64 bits;
    std::memcpy(&bits, &d, sizeof bits);
    Byte bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = Byte(bits >> (8 * i));
    WriteRaw(bytes, 8);
}

// Empty and Null stay apart as vaNil and vaNull, and ReadVariant maps them back. The exact integer
// or float kind is not stored: a varByte or varDate value leaves here as a plain integer or
// double. A kind without a case raises.
void TWriter::WriteVariant(const Variant& Value) {
    switch (VarType(Value) & varTypeMask) {
    case varEmpty: WriteValue(vaNil); return;
    case varNull: WriteValue(vaNull); return;
    case varBoolean: WriteBoolean(Value.AsBoolean()); return;
    case varShortInt:
    case varByte:
    case varSmallint:
    case varWord:
    case varInteger:
    case varLongWord:
    case varInt64: WriteInteger(Value.AsInt64()); return;
    case varSingle:
    case varDouble:
    case varCurrency:
    case varDate: WriteFloat(Value.AsDouble()); return;
    case varString:
    case varUString:
    case varOleStr: WriteString(Value.AsString()); return;
    default: throw EWriteError(u"Invalid property value");
    }
}

// The limit of 1073741823 units keeps the byte count, twice the number of units, within a 32-bit
// signed integer.
void TWriter::WriteString(const String& Value) {
    if (Value.size() > static_cast<std::size_t>(std::numeric_limits<Integer>::max() / 2))
        throw EWriteError(u"Stream write error");
    WriteValue(vaString);
    auto n = static_cast<UInt64>(Value.size());
    Byte len[4] = {Byte(n), Byte(n >> 8), Byte(n >> 16), Byte(n >> 24)};
    WriteRaw(len, 4);
    // Collected in one buffer so that the text goes to the stream in one call rather than one per
    // character.
    std::string bytes;
    bytes.reserve(Value.size() * 2);
    for (Char c : Value) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    WriteRaw(bytes.data(), bytes.size());
}

// These three words have tags of their own, compared without regard to case. ReadIdent gives them
// back in one fixed spelling, so "TRUE" returns as "True"; callers must not depend on the case.
void TWriter::WriteIdent(const String& Ident) {
    if (SameText(Ident, u"False")) return WriteValue(vaFalse);
    if (SameText(Ident, u"True")) return WriteValue(vaTrue);
    if (SameText(Ident, u"nil")) return WriteValue(vaNil);
    WriteValue(vaIdent);
    WriteName(Ident);
}

// A negative count is refused before the tag is written; cast to unsigned it would become a huge
// length.
void TWriter::WriteBinary(const void* Data, Integer Count) {
    if (Count < 0) throw EWriteError(u"Stream write error");
    WriteValue(vaBinary);
    auto n = static_cast<UInt64>(Count);
    Byte len[4] = {Byte(n), Byte(n >> 8), Byte(n >> 16), Byte(n >> 24)};
    WriteRaw(len, 4);
    WriteRaw(Data, static_cast<std::size_t>(Count));
}

void TWriter::WriteRootComponent(TComponent* Root) { WriteDescendent(Root, nullptr); }

// Root decides how references, handlers and child lists are written, so it must be set before the
// first component. With a null Ancestor, properties are compared with their defaults; otherwise
// only the differences from Ancestor are stored.
void TWriter::WriteDescendent(TComponent* Root, TComponent* Ancestor) {
    root_ = Root;
    rootAncestor_ = Ancestor;
    ancestor_ = Ancestor;
    WriteSignature();
    WriteComponent(Root);
}

// The csWriting flag returns to its earlier value rather than to false, also when writing throws,
// so a component that was already being written keeps its flag.
void TWriter::WriteComponent(TComponent* Component) {
    bool wasWriting = Component->ComponentState().Contains(csWriting);
    Component->SetComponentStateFlag(csWriting, true);
    auto guard = Finally([&] { Component->SetComponentStateFlag(csWriting, wasWriting); });
    Component->WriteState(this);
}

// Puts out the class name, the name, the property list and the child list. Each list ends with its
// own zero byte, so a component without stored properties or children ends in two of them, and
// ReadData expects both.
void TWriter::WriteData(TComponent* Instance) {
    WriteName(Instance->ClassName());
    WriteName(Instance->Name());
    TPersistent* ancestor = ancestor_;
    WriteProperties(Instance);
    // Children compare with the ancestor root's component of the same name.
    Instance->GetChildren(
        [&](TComponent* child) {
            TPersistent* saved = ancestor_;
            // The lookup starts at the ancestor root for children of any depth. A child with no
            // counterpart there gets null and is compared with default values instead.
            ancestor_ = rootAncestor_ ? rootAncestor_->FindComponent(child->Name()) : nullptr;
            auto restore = Finally([&] { ancestor_ = saved; });
            WriteComponent(child);
        },
        root_ ? root_ : Instance);
    ancestor_ = ancestor;
    WriteListEnd();
}

void TWriter::WriteProperties(TPersistent* Instance) {
    WritePropertiesOf(Instance, ancestor_);
    WriteListEnd();
}

// Published properties go first, then what DefineProperties adds, then the lines of a string list.
// The caller writes the end of the list, because a nested object shares the list of the object
// that holds it.
void TWriter::WritePropertiesOf(TPersistent* Instance, TPersistent* Ancestor) {
    // The ancestor only counts when it is of the same class.
    if (Ancestor && Ancestor->ClassType() != Instance->ClassType()) Ancestor = nullptr;
    for (const TPropInfo* prop : GetPropList(Instance))
        if (IsStoredProp(Instance, prop)) WriteProperty(Instance, Ancestor, prop);
    // DefineProperties receives nothing but the writer, so ancestor_ has to point to this object's
    // own counterpart during the call. It is null here when the classes differ.
    TPersistent* saved = ancestor_;
    ancestor_ = Ancestor;
    auto restore = Finally([&] { ancestor_ = saved; });
    Instance->DefineProperties(this);
    if (auto* strings = dynamic_cast<TStrings*>(Instance)) WriteStrings(strings, dynamic_cast<TStrings*>(Ancestor));
}

// Without an ancestor an empty list is left out. With one, an empty list that differs is still
// written, as a list with no items, so that reading it clears the inherited lines.
void TWriter::WriteStrings(TStrings* Strings, TStrings* Ancestor) {
    bool hasData = Ancestor ? !Strings->Equals(Ancestor) : Strings->Count() > 0;
    if (!hasData) return;
    WriteName(prefix_ + u"Strings");
    WriteListBegin();
    for (Integer i = 0; i < Strings->Count(); ++i) WriteString(Strings->Get(i));
    WriteListEnd();
}

// What the root owns, and the root itself, goes by plain name; a component of another owner goes
// as "Owner.Name". ResolveFixups splits at the dot, so the two must agree on this form.
void TWriter::WriteReference(TComponent* Value) {
    if (Value == root_ || Value->Owner() == root_)
        WriteIdent(Value->Name());
    else if (Value->Owner())
        WriteIdent(Value->Owner()->Name() + u"." + Value->Name());
    else
        WriteIdent(Value->Name());
}

// The first getter present decides how the value is stored. A property equal to the ancestor's
// value, or to its default when there is no ancestor, is left out.
void TWriter::WriteProperty(TPersistent* Instance, TPersistent* Ancestor, const TPropInfo* Prop) {
    const String name = prefix_ + Prop->Name;
    if (Prop->GetOrd) {
        Int64 value = Prop->GetOrd(Instance);
        // With an ancestor the default does not count: if the ancestor holds 5 and this object the
        // default 0, the 0 is written, since reading would otherwise keep the 5.
        if (Ancestor ? value == Prop->GetOrd(Ancestor) : IsDefaultPropValue(Instance, Prop)) return;
        // Reading back a property without a setter raises, so a read-only one must not get into
        // the stream.
        if (Prop->IsReadOnly()) return;
        WriteName(name);
        if (Prop->Kind == tkEnumeration && Prop->EnumType) {
            String ident = GetEnumName(Prop->EnumType, value);
            // A value outside the enumeration has no name to store, so writing fails here rather
            // than leaving a name that cannot be read.
            if (ident.empty()) throw EWriteError(u"Invalid property value");
            WriteIdent(ident);
        } else if (Prop->Kind == tkSet && Prop->EnumType) {
            WriteValue(vaSet);
            // Each set bit is written as the name of its element. The value 5 has bits 0 and 2, so
            // two names follow, and the empty name after the loop ends the set.
            auto bits = static_cast<UInt64>(value);
            for (int i = 0; i < 64; ++i)
                if ((bits >> i) & 1) {
                    String ident = GetEnumName(Prop->EnumType, i);
                    if (ident.empty()) throw EWriteError(u"Invalid property value");
                    WriteName(ident);
                }
            WriteName(u"");
        } else {
            WriteInteger(value);
        }
    } else if (Prop->GetStr) {
        String value = Prop->GetStr(Instance);
        if (Ancestor ? value == Prop->GetStr(Ancestor) : value.empty()) return;
        if (Prop->IsReadOnly()) return;
        WriteName(name);
        WriteString(value);
    } else if (Prop->GetFloat) {
        Extended value = Prop->GetFloat(Instance);
        if (Ancestor ? value == Prop->GetFloat(Ancestor) : value == 0) return;
        if (Prop->IsReadOnly()) return;
        WriteName(name);
        WriteFloat(value);
    } else if (Prop->GetObj) {
        TObject* value = Prop->GetObj(Instance);
        TObject* ancestorValue = Ancestor ? Prop->GetObj(Ancestor) : nullptr;
        // A nested object has no header of its own. Its properties join the owner's list under a
        // longer path, "Font." plus "Name" for example, and ReadProperty walks that path back. No
        // setter is needed, since the existing object is filled in place; a read-only property
        // therefore still stores its contents.
        if (IsNestedObject(value)) {
            String saved = prefix_;
            prefix_ = name + u".";
            auto restore = Finally([&] { prefix_ = saved; });
            WritePropertiesOf(static_cast<TPersistent*>(dynamic_cast<TPersistent*>(value)),
                              dynamic_cast<TPersistent*>(ancestorValue));
        } else if (auto* coll = dynamic_cast<TCollection*>(value)) {
            auto* ancestorColl = dynamic_cast<TCollection*>(ancestorValue);
            // Collections are compared by their serialized bytes. One that was emptied while the
            // ancestor's has items differs and is written as empty, which clears the inherited
            // items on reading.
            if (ancestorColl ? StoredForm(coll) == StoredForm(ancestorColl) : coll->Count() == 0) return;
            WriteName(name);
            WriteCollection(coll);
        } else if (auto* comp = dynamic_cast<TComponent*>(value)) {
            // A reference is stored by name, so a component without a name cannot be referred to
            // and is left out.
            if (Prop->IsReadOnly() || comp->Name().empty()) return;
            // The two trees hold different objects, so pointers would not compare equal; a
            // reference to a component of the same name counts as unchanged.
            if (auto* ac = dynamic_cast<TComponent*>(ancestorValue); ac && ac->Name() == comp->Name()) return;
            WriteName(name);
            WriteReference(comp);
        } else if (!value && ancestorValue && !Prop->IsReadOnly()) {
            // The ancestor has an object here and this instance has none: vaNil removes the
            // inherited one on reading.
            WriteName(name);
            WriteValue(vaNil);
        }
    } else if (Prop->GetVariant) {
        Variant value = Prop->GetVariant(Instance);
        if (Ancestor ? SameStoredVariant(value, Prop->GetVariant(Ancestor)) : VarIsEmpty(value)) return;
        if (Prop->IsReadOnly()) return;
        WriteName(name);
        WriteVariant(value);
    } else if (Prop->GetMethod) {
        // A handler is written by its name, read back against the root: only the root's
        // published methods can be named.
        TMethod value = Prop->GetMethod(Instance);
        if (value.Data != root_) value = {};
        TMethod ancestorValue = Ancestor ? Prop->GetMethod(Ancestor) : TMethod{};
        // The ancestor's handler counts only when it is bound to the ancestor's root, the
        // counterpart of the test on this side.
        if (ancestorValue.Data != rootAncestor_ || !rootAncestor_) ancestorValue = {};
        // Two unassigned handlers have equal empty names and are left out here too.
        if (SameText(value.Name, ancestorValue.Name) || Prop->IsReadOnly()) return;
        WriteName(name);
        // An unassigned handler gets this far only when the ancestor has one, and vaNil then
        // detaches it on reading.
        if (value.Assigned())
            WriteIdent(value.Name);
        else
            WriteValue(vaNil);
    }
}

// A null collection is written like an empty one, as the tag followed by the end mark.
void TWriter::WriteCollection(TCollection* Value) {
    WriteValue(vaCollection);
    if (Value) {
        String saved = prefix_;
        // Property paths inside an item start at the item, so the prefix of the surrounding object
        // must not leak into them.
        prefix_.clear();
        auto restore = Finally([&] { prefix_ = saved; });
        for (Integer i = 0; i < Value->Count(); ++i) {
            WriteListBegin();
            // Items are written without an ancestor, that is, with what differs from the defaults,
            // because ReadCollection clears the collection and builds its items anew.
            WritePropertiesOf(Value->Items(i), nullptr);
            WriteListEnd();
        }
    }
    WriteListEnd();
}

// The callback writes the value itself, right after the name. It must leave a complete value that
// its reading counterpart consumes exactly, or the next name is read from the wrong place.
void TWriter::DefineProperty(const String& Name, TReaderProc, TWriterProc WriteData, bool HasData) {
    if (!HasData || !WriteData) return;
    WriteName(prefix_ + Name);
    WriteData(this);
}

void TWriter::DefineBinaryProperty(const String& Name, TStreamProc, TStreamProc WriteData, bool HasData) {
    if (!HasData || !WriteData) return;
    // The byte count stands before the data in the stream, so the callback writes into memory
    // first to make its length known.
    TBytesStream data;
    WriteData(&data);
    WriteName(prefix_ + Name);
    WriteBinary(data.Memory(), static_cast<Integer>(data.Size()));
}

// --- TReader ---

void TReader::ReadRaw(void* Data, std::size_t Count) {
    auto* p = static_cast<Byte*>(Data);
    while (Count > 0) {
        auto part = static_cast<Integer>(std::min<std::size_t>(Count, 0x40000000));
        stream_->ReadBuffer(p, part);
        p += part;
        Count -= static_cast<std::size_t>(part);
    }
}

std::size_t TReader::CheckedLength(Int64 Count, std::size_t UnitSize) {
    // A count larger than what is left is corruption: refuse it before allocating.
    Int64 left = stream_->Size() - stream_->Position();
    // With 500 bytes left, a count of 1000 two-byte units needs 2000 and raises before a buffer is
    // made. Callers pass counts of at most 32 bits, so the product cannot overflow. The stream
    // must know its size and position.
    if (Count < 0 || left < 0 || static_cast<UInt64>(Count) * UnitSize > static_cast<UInt64>(left)) RaiseStreamRead();
    return static_cast<std::size_t>(Count);
}

// Units must have passed CheckedLength, since the buffer is allocated before anything is read. The
// characters are put together from byte pairs, low byte first, independent of the host's byte
// order.
String TReader::ReadUtf16(std::size_t Units) {
    std::string bytes(Units * 2, '\0');
    ReadRaw(bytes.data(), bytes.size());
    String s(Units, u'\0');
    for (std::size_t i = 0; i < Units; ++i)
        s[i] = static_cast<Char>(static_cast<Byte>(bytes[2 * i]) | (static_cast<Byte>(bytes[2 * i + 1]) << 8));
    return s;
}

String TReader::ReadName() {
    Byte len[2];
    ReadRaw(len, 2);
    return ReadUtf16(CheckedLength(len[0] | (len[1] << 8), 2));
}

void TReader::ReadSignature() {
    Byte sig[4];
    ReadRaw(sig, 4);
    if (std::memcmp(sig, Signature, 4) != 0) RaiseInvalidImage();
}

TValueType TReader::ReadValue() {
    Byte b;
    ReadRaw(&b, 1);
    // The test relies on vaNil being the highest tag: 0x0F is refused. A tag added after it has to
    // move this limit.
    if (b > vaNil) RaiseInvalidImage();
    return static_cast<TValueType>(b);
}

// Peeks by reading the tag and stepping back one byte, so the stream must be able to seek. The
// caller still has to consume the tag.
TValueType TReader::NextValue() {
    TValueType v = ReadValue();
    stream_->Seek(-1, soCurrent);
    return v;
}

// Inside a property list the next byte may be the low byte of a name's length rather
// than a value type, so it is peeked raw instead of being checked as a value.
bool TReader::EndOfList() {
    Byte b;
    ReadRaw(&b, 1);
    stream_->Seek(-1, soCurrent);
    return b == vaNull;
}

void TReader::ReadListBegin() {
    if (ReadValue() != vaList) RaiseInvalidValue();
}

void TReader::ReadListEnd() {
    if (ReadValue() != vaNull) RaiseInvalidValue();
}

// Accepts the four widths whatever the property's own size, since WriteInteger chose the width by
// value. The bytes 2C 01 give 300. A single FF has bit 7 set, so the bits from 8 upwards are
// filled with ones and the result is -1.
Int64 TReader::ReadInt64() {
    int width;
    switch (ReadValue()) {
        case vaInt8: width = 1; break;
        case vaInt16: width = 2; break;
        case vaInt32: width = 4; break;
        case vaInt64: width = 8; break;
        default: RaiseInvalidValue();
    }
    Byte bytes[8];
    ReadRaw(bytes, static_cast<std::size_t>(width));
    UInt64 u = 0;
    for (int i = 0; i < width; ++i) u |= UInt64(bytes[i]) << (8 * i);
    // Sign-extend from the stored width.
    if (width < 8 && (u >> (8 * width - 1)) & 1) u |= ~UInt64(0) << (8 * width);
    return static_cast<Int64>(u);
}

Integer TReader::ReadInteger() {
    Int64 v = ReadInt64();
    // A vaInt64 value outside 32 bits is refused rather than cut off.
    if (v < std::numeric_limits<Integer>::min() || v > std::numeric_limits<Integer>::max()) RaiseInvalidValue();
    return static_cast<Integer>(v);
}

bool TReader::ReadBoolean() {
    switch (ReadValue()) {
        case vaTrue: return true;
        case vaFalse: return false;
        default: RaiseInvalidValue();
    }
}

// Peeks at the tag so that the typed readers can consume it themselves. The result's kind follows
// the stored width: an Int64 variant holding 5 was written as vaInt8 and comes back as an Integer.
Variant TReader::ReadVariant() {
    switch (NextValue()) {
    case vaNil: ReadValue(); return Unassigned();
    case vaNull: ReadValue(); return Null();
    case vaFalse:
    case vaTrue: return Variant(ReadBoolean());
    case vaInt8:
    case vaInt16:
    case vaInt32: return Variant(static_cast<Integer>(ReadInt64()));
    case vaInt64: return Variant(ReadInt64());
    case vaDouble: return Variant(static_cast<Double>(ReadFloat()));
    case vaString: return Variant(ReadString());
    case vaIdent:
        // Older streams name the Null value.
        if (SameText(ReadIdent(), u"Null")) return Null();
        RaiseInvalidValue();
    default: RaiseInvalidValue();
    }
}

Extended TReader::ReadFloat() {
    // An integer tag is accepted where a float is expected and converted, so a stored 1 reads as
    // 1.0. Here ReadInt64 consumes the tag, and raises if it is no integer either.
    if (NextValue() != vaDouble) return static_cast<Extended>(ReadInt64());
    ReadValue();
    Byte bytes[8];
    ReadRaw(bytes, 8);
    UInt64 bits = 0;
    for (int i = 0; i < 8; ++i) bits |= UInt64(bytes[i]) << (8 * i);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

String TReader::ReadString() {
    if (ReadValue() != vaString) RaiseInvalidValue();
    Byte len[4];
    ReadRaw(len, 4);
    // The top byte is shifted as unsigned 64-bit, which avoids overflow, and the narrowing then
    // brings back the sign: FF FF FF FF becomes -1, which CheckedLength refuses.
    auto n = static_cast<Int64>(static_cast<Integer>(len[0] | (len[1] << 8) | (len[2] << 16) | (UInt64(len[3]) << 24)));
    return ReadUtf16(CheckedLength(n, 2));
}

// The counterpart of WriteIdent: the three words with their own tags come back as text, so callers
// handle them like other identifiers.
String TReader::ReadIdent() {
    switch (ReadValue()) {
        case vaIdent: return ReadName();
        case vaFalse: return u"False";
        case vaTrue: return u"True";
        case vaNil: return u"nil";
        default: RaiseInvalidValue();
    }
}

void TReader::EnterNesting() {
    // Checked before counting, so that a refused level leaves depth_ as it was; callers set up the
    // matching decrement only after this returns.
    if (depth_ >= MaxNesting) RaiseInvalidImage();
    ++depth_;
}

// Moves past one value without storing it, calling itself for the values inside lists and
// collections. Each call counts as a nesting level, so deep nesting ends in an error and not in an
// exhausted stack.
void TReader::SkipValue() {
    EnterNesting();
    auto leave = Finally([&] { --depth_; });
    switch (NextValue()) {
        case vaNull: RaiseInvalidValue();
        case vaList:
            ReadValue();
            while (!EndOfList()) SkipValue();
            ReadValue();
            break;
        case vaInt8:
        case vaInt16:
        case vaInt32:
        case vaInt64: ReadInt64(); break;
        case vaDouble: ReadFloat(); break;
        case vaString: ReadString(); break;
        case vaIdent:
        case vaFalse:
        case vaTrue:
        case vaNil: ReadIdent(); break;
        case vaBinary: {
            ReadValue();
            Byte len[4];
            ReadRaw(len, 4);
            Int64 n = static_cast<Integer>(len[0] | (len[1] << 8) | (len[2] << 16) | (UInt64(len[3]) << 24));
            // The length is checked and the block skipped by seeking, without loading it into
            // memory.
            stream_->Seek(static_cast<Int64>(CheckedLength(n, 1)), soCurrent);
            break;
        }
        case vaSet:
            ReadValue();
            // The elements have no count; the empty name that WriteProperty puts at the end stops
            // the loop.
            while (!ReadName().empty()) {
            }
            break;
        case vaCollection:
            ReadValue();
            while (!EndOfList()) {
                ReadListBegin();
                while (!EndOfList()) {
                    ReadName();
                    SkipValue();
                }
                ReadListEnd();
            }
            ReadValue();
            break;
    }
}

// ReadProperty puts the name it is looking for in propName_ and calls DefineProperties, which
// offers its names here one after another. Clearing propName_ on a match tells ReadProperty that
// the value was taken, and it happens before the callback so that later offers no longer match.
void TReader::DefineProperty(const String& Name, TReaderProc ReadData, TWriterProc, bool) {
    if (propName_.empty() || !ReadData || !SameText(Name, propName_)) return;
    propName_.clear();
    ReadData(this);
}

void TReader::DefineBinaryProperty(const String& Name, TStreamProc ReadData, TStreamProc, bool) {
    if (propName_.empty() || !ReadData || !SameText(Name, propName_)) return;
    propName_.clear();
    if (ReadValue() != vaBinary) RaiseInvalidValue();
    Byte len[4];
    ReadRaw(len, 4);
    Int64 n = static_cast<Integer>(len[0] | (len[1] << 8) | (len[2] << 16) | (UInt64(len[3]) << 24));
    TBytes bytes(CheckedLength(n, 1));
    if (!bytes.empty()) ReadRaw(bytes.data(), bytes.size());
    // The callback gets a stream of its own over the copied block. However much of it the callback
    // reads, the main stream already stands behind the block, at the next property.
    TBytesStream data(std::move(bytes));
    ReadData(&data);
}

// For "Font.Name" the loop fetches the object behind Font, and Name is then looked up on that
// object. Published properties are tried first, then those from DefineProperties, then the lines
// of a string list; a name found nowhere fails the read, because its value could not be assigned.
void TReader::ReadProperty(TPersistent* Instance) {
    String path = ReadName();
    if (path.empty()) RaiseInvalidValue();
    // Walk the dotted path through nested objects to the one that owns the last part.
    TPersistent* target = Instance;
    std::size_t start = 0;
    for (std::size_t dot = path.find(u'.'); dot != String::npos; dot = path.find(u'.', start)) {
        String part = path.substr(start, dot - start);
        const TPropInfo* prop = GetPropInfo(target, part);
        // Only a property that holds an object can have a further part behind a dot.
        if (!prop || prop->Kind != tkClass) throw EReadError(u"Property " + path + u" does not exist");
        target = dynamic_cast<TPersistent*>(prop->GetObj(target));
        if (!target) throw EReadError(u"Property " + path + u" does not exist");
        start = dot + 1;
    }
    String name = path.substr(start);
    if (const TPropInfo* prop = GetPropInfo(target, name)) {
        ReadPropValue(target, prop);
        return;
    }
    propName_ = name;
    // Clears the name also when a callback throws, so that a stale name cannot match in a later
    // call.
    auto clear = Finally([&] { propName_.clear(); });
    target->DefineProperties(this);
    if (propName_.empty()) return;
    if (auto* strings = dynamic_cast<TStrings*>(target); strings && SameText(name, u"Strings")) {
        ReadStrings(strings);
        return;
    }
    throw EReadError(u"Property " + path + u" does not exist");
}

void TReader::ReadStrings(TStrings* Strings) {
    ReadListBegin();
    WhileUpdating(Strings, [&] {
        // The stored lines replace what the list held before; they are not added to it.
        Strings->Clear();
        while (!EndOfList()) Strings->Add(ReadString());
        ReadListEnd();
    });
}

// Tests the getters in the same order as WriteProperty, so both sides agree on the stored form. A
// value whose property has no setter raises, except for a collection, which is filled in place.
void TReader::ReadPropValue(TPersistent* Instance, const TPropInfo* Prop) {
    if (Prop->GetOrd) {
        Int64 value;
        TValueType next = NextValue();
        // An enumeration may be stored by name or by number. Tags other than integers go to
        // ReadIdent, which also turns vaTrue and vaFalse into the names of a Boolean type's
        // values. An unknown name gives a negative value and is refused.
        if (Prop->Kind == tkEnumeration && Prop->EnumType && next != vaInt8 && next != vaInt16 && next != vaInt32 &&
            next != vaInt64) {
            value = GetEnumValue(Prop->EnumType, ReadIdent());
            if (value < 0) RaiseInvalidValue();
        } else if (Prop->Kind == tkSet && Prop->EnumType && next == vaSet) {
            ReadValue();
            UInt64 bits = 0;
            for (String ident = ReadName(); !ident.empty(); ident = ReadName()) {
                Integer v = GetEnumValue(Prop->EnumType, ident);
                // Refuses unknown names, and positions from 64 up, which the shift below could not
                // represent in 64 bits.
                if (v < 0 || v >= 64) RaiseInvalidValue();
                bits |= UInt64(1) << v;
            }
            value = static_cast<Int64>(bits);
        } else {
            value = ReadInt64();
        }
        if (value < Prop->MinValue || value > Prop->MaxValue) RaiseInvalidValue();
        // A number read from the stream must also have a name in the enumeration, even where the
        // property's own range is wider.
        if (Prop->Kind == tkEnumeration && Prop->EnumType &&
            (value < 0 || value >= static_cast<Int64>(Prop->EnumType->Names.size())))
            RaiseInvalidValue();
        if (!Prop->SetOrd) throw EPropertyError(u"Property is read-only");
        Prop->SetOrd(Instance, value);
    } else if (Prop->GetStr) {
        String value = ReadString();
        if (!Prop->SetStr) throw EPropertyError(u"Property is read-only");
        Prop->SetStr(Instance, value);
    } else if (Prop->GetFloat) {
        Extended value = ReadFloat();
        if (!Prop->SetFloat) throw EPropertyError(u"Property is read-only");
        Prop->SetFloat(Instance, value);
    } else if (Prop->GetObj) {
        switch (NextValue()) {
            case vaNil:
                ReadValue();
                if (!Prop->SetObj) throw EPropertyError(u"Property is read-only");
                Prop->SetObj(Instance, nullptr);
                break;
            case vaIdent:
                if (!Prop->SetObj) throw EPropertyError(u"Property is read-only");
                // The component referred to may stand later in the stream, so its name is kept and
                // looked up by ResolveFixups once the tree is complete. The setter was checked
                // just above, so ResolveFixups can call it without a test.
                fixups_.push_back({Instance, Prop, ReadIdent()});
                break;
            case vaCollection: {
                // The instance's own collection is filled; the property must already hold one.
                auto* coll = dynamic_cast<TCollection*>(Prop->GetObj(Instance));
                if (!coll) RaiseInvalidValue();
                ReadCollection(coll);
                break;
            }
            default: RaiseInvalidValue();
        }
    } else if (Prop->GetVariant) {
        Variant value = ReadVariant();
        if (!Prop->SetVariant) throw EPropertyError(u"Property is read-only");
        Prop->SetVariant(Instance, value);
    } else if (Prop->GetMethod) {
        if (!Prop->SetMethod) throw EPropertyError(u"Property is read-only");
        if (NextValue() == vaNil) {
            ReadValue();
            Prop->SetMethod(Instance, {});
            return;
        }
        // A handler is bound to the root by name, so the root's class must publish a method of
        // that name; otherwise the read fails here and not when the event fires.
        const String name = ReadIdent();
        if (!root_ || !FindPublishedMethod(root_->ClassType(), name))
            throw EReadError(u"Method '" + name + u"' not found");
        Prop->SetMethod(Instance, {root_, name});
    } else {
        RaiseInvalidValue();
    }
}

void TReader::ReadCollection(TCollection* Collection) {
    // Collections can hold items with collections of their own, so they count toward the same
    // depth limit as components.
    EnterNesting();
    auto leave = Finally([&] { --depth_; });
    if (ReadValue() != vaCollection) RaiseInvalidValue();
    // Ending the update tells the owner of the new items, which may refuse them: that error
    // leaves the read like any other (a scope guard's destructor could not let it).
    Collection->BeginUpdate();
    ThenClosing(
        [&] {
            // Existing items are dropped first, so the result holds just the stored ones, in
            // stored order.
            Collection->Clear();
            while (!EndOfList()) {
                ReadListBegin();
                TCollectionItem* item = Collection->Add();
                while (!EndOfList()) ReadProperty(item);
                ReadListEnd();
            }
            ReadListEnd();
        },
        [&] { Collection->EndUpdate(); });
}

// Reads the two lists WriteData wrote. The instance's own properties are complete before its first
// child is read.
void TReader::ReadData(TComponent* Instance) {
    while (!EndOfList()) ReadProperty(Instance);
    ReadListEnd();
    // Children read below take parent_ as their parent. The earlier value comes back afterwards,
    // also on an error, so that the next sibling is attached to the right component.
    TComponent* outer = parent_;
    parent_ = Instance;
    auto restore = Finally([&] { parent_ = outer; });
    while (!EndOfList()) ReadComponent(nullptr);
    ReadListEnd();
}

// Fills the component passed in, or else one the root already has under the stored name, or else a
// new one of the stored class. This way components that a root's constructor made are filled and
// not duplicated.
TComponent* TReader::ReadComponent(TComponent* Component) {
    EnterNesting();
    auto leave = Finally([&] { --depth_; });
    String className = ReadName();
    String name = ReadName();
    if (className.empty()) RaiseInvalidImage();
    TComponent* instance = Component;
    bool created = false;
    if (!instance && root_) instance = root_->FindComponent(name);
    if (!instance) {
        TClass cls = FindClass(className);
        // The class name comes from the stream and may name a known class that is no component;
        // that is refused before an object is made.
        if (!cls->InheritsFrom(TComponent::StaticClass())) RaiseInvalidImage();
        instance = cls->Create<TComponent>(root_);
        created = true;
        // Appended in order of creation, which FreeCreatedDownTo relies on to free the newest
        // first. A root is passed in as Component and so does not get into this list.
        created_.push_back(instance);
    }
    // From here on, a release of the component takes it out of the reader's lists, so they keep no
    // pointer to a freed object.
    Watch(instance);
    try {
        // Both flags are set before the name, the parent and the properties, so that setters can
        // tell loading from ordinary changes.
        instance->SetComponentStateFlag(csLoading, true);
        instance->SetComponentStateFlag(csReading, true);
        // A damaged stream may name a component read earlier: it is loaded once.
        if (std::find(loaded_.begin(), loaded_.end(), instance) == loaded_.end()) loaded_.push_back(instance);
        // A root that already has a name keeps it; other components take the stored one.
        if (instance != root_ || instance->Name().empty()) instance->SetName(name);
        // The parent is set before the properties are read, so that setters already find it in
        // place.
        if (parent_ && instance != root_) instance->SetParentComponent(parent_);
        instance->ReadState(this);
    } catch (...) {
        // A component this read created goes again, after what was made while reading it
        // (its children, newest first); one that existed stays, not loading. Either may
        // already be gone with a parent freed on the way.
        if (created) {
            FreeCreatedDownTo(instance);
        } else if (std::find(loaded_.begin(), loaded_.end(), instance) != loaded_.end()) {
            Forget(instance);
            instance->SetComponentStateFlag(csLoading, false);
            instance->SetComponentStateFlag(csReading, false);
        }
        throw;
    }
    return instance;
}

// Hears of the release of every component a read watches.
class TReadWatch : public TComponent {
public:
    // Has no owner: the reader holds it in watch_ and decides when it goes.
    explicit TReadWatch(TReader* Reader) : TComponent(nullptr), reader_(Reader) {}

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override {
        TComponent::Notification(AComponent, Operation);
        // The base class hears of the release first; then the reader drops its pointers to the
        // component.
        if (Operation == opRemove && AComponent) reader_->Forget(AComponent);
    }

private:
    TReader* reader_;
};

// The watcher is made for the first component and then shared by the rest of the read.
void TReader::Watch(TComponent* Component) {
    if (!watch_) watch_ = std::make_unique<TReadWatch>(this);
    Component->FreeNotification(watch_.get());
}

// Also drops the fixups that would assign to this component, since ResolveFixups would otherwise
// call a setter on a freed object.
void TReader::Forget(TComponent* Component) {
    std::erase(created_, Component);
    std::erase(loaded_, Component);
    std::erase_if(fixups_, [&](const TFixup& f) { return f.Instance == Component; });
}

// With A, B and C created and B as Oldest, C goes first, then B, and A stays. A null Oldest frees
// them all. The list is looked at again on every pass, because freeing one component may free
// others and take them out of it.
void TReader::FreeCreatedDownTo(TComponent* Oldest) {
    auto made = [&](TComponent* c) { return std::find(created_.begin(), created_.end(), c) != created_.end(); };
    while (!created_.empty() && (!Oldest || made(Oldest))) {
        TComponent* newest = created_.back();
        // Taken off the list before it is freed, so that every pass shortens created_.
        Forget(newest);
        newest->Free();
    }
}

// A failed read leaves no component it made behind, not even the complete ones read before
// the failure, and none it filled still loading.
void TReader::AbandonRead() {
    FreeCreatedDownTo(nullptr);
    // What is still listed after the loop above was not created by this read, apart from a root
    // made for it, and gets its loading flags cleared.
    for (TComponent* c : loaded_) {
        c->SetComponentStateFlag(csLoading, false);
        c->SetComponentStateFlag(csReading, false);
    }
    loaded_.clear();
    fixups_.clear();
    // Released last, because the watcher must still hear of the components freed above.
    watch_.reset();
}

// Runs when the whole tree has been read, so references to later components can be found. For a
// root named Form1, "Form1.Edit1" and "Edit1" lead to the same component, and "Form1" to the root
// itself.
void TReader::ResolveFixups() {
    for (const TFixup& f : fixups_) {
        String name = f.Name;
        std::size_t dot = name.find(u'.');
        TComponent* found = nullptr;
        if (dot != String::npos) {
            // "Owner.Name": only references into this root can be resolved here.
            if (root_ && SameText(name.substr(0, dot), root_->Name()))
                found = root_->FindComponent(name.substr(dot + 1));
        } else if (root_) {
            found = SameText(name, root_->Name()) ? root_ : root_->FindComponent(name);
        }
        // A reference to a component outside the root stays unassigned.
        if (found) f.Prop->SetObj(f.Instance, found);
    }
    fixups_.clear();
}

TComponent* TReader::ReadRootComponent(TComponent* Root) {
    ReadSignature();
    // Cleared at the start so that one reader can read several roots in turn, with nothing left
    // over from the read before.
    loaded_.clear();
    fixups_.clear();
    created_.clear();
    TComponent* made = nullptr;
    try {
        if (!Root) {
            // Peek at the class name to create the root itself.
            Int64 start = stream_->Position();
            String className = ReadName();
            // Goes back to before the class name, because ReadComponent reads it again as part of
            // the component.
            stream_->SetPosition(start);
            TClass cls = FindClass(className);
            if (!cls->InheritsFrom(TComponent::StaticClass())) RaiseInvalidImage();
            // Made without an owner and remembered in made: a failure frees it below, and a
            // success hands it to the caller. A root passed in by the caller is not freed here.
            Root = made = cls->Create<TComponent>(nullptr);
        }
        root_ = Root;
        ReadComponent(Root);
        // References are assigned before the Loaded calls below, so that a component finds them in
        // place there.
        ResolveFixups();
        // A component may refuse what it was given only once it has all of it (a check list
        // box its items, whose conversion events follow them): that refusal fails the read.
        const std::vector<TComponent*> loaded = loaded_;
        // Walks a copy, because a Loaded call may free components, and Forget then changes
        // loaded_. The loop below looks into loaded_ before each call and passes over those that
        // are gone. The csReading flag is off for all of them before the first Loaded runs.
        for (TComponent* c : loaded) c->SetComponentStateFlag(csReading, false);
        for (TComponent* c : loaded)
            if (std::find(loaded_.begin(), loaded_.end(), c) != loaded_.end()) c->Loaded();
    } catch (...) {
        // Comes before the root is freed: the flags are cleared and the watcher dropped while the
        // root still exists.
        AbandonRead();
        if (made) made->Free();
        throw;
    }
    // The read succeeded, so the created components stay with their root; the lists are emptied
    // without freeing anything.
    created_.clear();
    loaded_.clear();
    watch_.reset();
    return Root;
}

// Writes without an ancestor, so the stream holds what differs from the defaults and can be read
// on its own.
void WriteComponentToStream(TStream& Stream, TComponent* Instance) {
    TWriter writer(&Stream);
    writer.WriteRootComponent(Instance);
}

// With a null Instance the root is created from the class name in the stream; otherwise Instance
// is filled and returned.
TComponent* ReadComponentFromStream(TStream& Stream, TComponent* Instance) {
    TReader reader(&Stream);
    return reader.ReadRootComponent(Instance);
}
