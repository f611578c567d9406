// Database object types, their attributes and attribute paths, and the object value base.
#include "dataaccess/core/MemData.h"

#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"

// Describes database object types as ordered lists of attributes, and finds nested attributes by a
// path such as "ADDRESS.CITY" or "TAGS[1]". A type owns its attributes; an attribute or an object
// value holds a counted reference to its type, except where an attribute refers back to the type
// that owns it. The object value base stores nothing: its attributes read as null and writes to
// them are ignored.
bool IsObjectDataType(Word dataType) {
    return dataType == dcObject || dataType == dcReference || dataType == dcArray || dataType == dcTable;
}

// --- TObjectType --------------------------------------------------------------------------------

TObjectType::~TObjectType() { ClearAttributes(); }

void TObjectType::ClearAttributes() {
    while (!FAttributes.empty()) FAttributes.pop_back();
}

TAttribute* TObjectType::Attributes(Integer index) const {
    if (index < 0 || index >= AttributeCount())
        throw EListError(Format(u"List index out of bounds (%d)", {index}));
    return FAttributes[static_cast<std::size_t>(index)].get();
}

TAttribute* TObjectType::AddAttribute(TAttribute* attribute) {
    // Ownership is taken before the list grows, so a failing push_back deletes the attribute
    // instead of leaking it.
    std::unique_ptr<TAttribute> owned(attribute);
    FAttributes.push_back(std::move(owned));
    attribute->SetOwner(this);
    // Taken after the push, so numbers start at 1 while Attributes counts from 0.
    attribute->SetAttributeNo(static_cast<Word>(FAttributes.size()));
    return attribute;
}

// A path is read part by part: "NAME" selects an attribute, "." steps into its type, and
// "[...]" selects the element attribute of an array whatever the index says.
TAttribute* TObjectType::FindAttribute(const String& name) const {
    String rest = AnsiUpperCase(name);
    const TObjectType* type = this;
    // "TAGS[1].NAME" runs as TAGS, then ELEMENT, then NAME. A part whose attribute has no object
    // type ends the loop, and the path is not found.
    while (type) {
        rest = TrimLeft(rest);
        const std::size_t dot = rest.find(u'.');
        const std::size_t bracket = rest.find(u'[');
        const bool hadDot = dot != String::npos;
        const bool hadBracket = bracket != String::npos;
        String part;
        if (!rest.empty() && rest[0] == u'[') {
            const std::size_t close = rest.find(u']');
            if (close == String::npos) return nullptr;
            part = u"ELEMENT";
            rest.erase(0, close + 1);
            if (!rest.empty() && rest[0] == u'.') rest.erase(0, 1);
        } else if (hadDot && (!hadBracket || dot < bracket)) {
            part = rest.substr(0, dot);
            rest.erase(0, dot + 1);
        } else if (!hadBracket) {
            part = rest;
            rest.clear();
        } else {
            part = rest.substr(0, bracket);
            rest.erase(0, bracket);
        }
        if (part.empty()) return nullptr;
        TAttribute* found = nullptr;
        for (const auto& attribute : type->FAttributes)
            if (AnsiUpperCase(attribute->Name()) == part) {
                found = attribute.get();
                break;
            }
        if (!found) return nullptr;
        if (hadDot && !IsObjectDataType(found->DataType())) return nullptr;
        // The path ends here unless a dot was seen or text remains after a bracket. A trailing dot
        // leads to one more round, where the empty part gives null.
        if (!(hadDot || (hadBracket && !rest.empty()))) return found;
        type = found->ObjectType();
    }
    return nullptr;
}

TAttribute* TObjectType::AttributeByName(const String& name) const {
    TAttribute* attribute = FindAttribute(name);
    if (!attribute) throw Exception(Format(u"Attribute %s not found", {name}));
    return attribute;
}

// --- TAttribute -----------------------------------------------------------------------------------

TAttribute::~TAttribute() {
    // Releases just what SetObjectType counted.
    if (FObjectType && FCountedType) FObjectType->Release();
}

bool TAttribute::IsOwnerType(const TObjectType* type) const {
    return type && FOwner && (type == FOwner || type->Name() == FOwner->Name());
}

void TAttribute::SetObjectType(TObjectType* value) {
    if (value == FObjectType) return;
    // A counted reference back to the owner would form a cycle that keeps both alive. Types of the
    // same name count as the owner too.
    const bool count = value && !IsOwnerType(value);
    if (count) value->AddRef();
    TObjectType* old = FObjectType;
    const bool oldCounted = FCountedType;
    FObjectType = value;
    FCountedType = count;
    if (old && oldCounted) old->Release();
}

// --- TDBObject ------------------------------------------------------------------------------------

TDBObject::~TDBObject() {
    if (FObjectType) FObjectType->Release();
}

void TDBObject::SetObjectType(TObjectType* value) {
    if (value == FObjectType) return;
    // The new type is held before the old one is let go, in case the old one keeps the new one
    // alive.
    if (value) value->AddRef();
    if (FObjectType) FObjectType->Release();
    FObjectType = value;
}

void TDBObject::GetAttributeValue(const String&, Pointer& buffer, bool& isBlank, bool& nativeBuffer) {
    buffer = nullptr;
    isBlank = true;
    // A native buffer is not the caller's to free.
    nativeBuffer = true;
}

void TDBObject::SetAttributeValue(const String&, const void*) {}

bool TDBObject::GetAttrIsNull(const String&) { return true; }
