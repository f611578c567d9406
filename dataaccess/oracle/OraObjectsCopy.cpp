// Object values: copying, re-pointing at other instances, and storing attributes through the
// client library's attribute calls (the LOB locators of an object about to be bound).
#include "dataaccess/oracle/OraObjects.h"

#include "dataaccess/oracle/OraError.h"
#include "platform/rtl/Strings.h"

#include <cstring>

namespace {

// The names of one run of a path (up to a "[" or the end) in the client's text form, as many
// as the run holds.
class TAttributeNameRun {
public:
    // Each name is converted first and the pointer and length arrays are filled afterwards, so
    // entry k of both arrays belongs to name k of the run.
    TAttributeNameRun(const std::vector<String>& Names, bool UnicodeEnv) {
        for (const String& name : Names) texts_.push_back(std::make_unique<TOCIText>(name, UnicodeEnv));
        for (const auto& text : texts_) {
            pointers_.push_back(text->Data());
            lengths_.push_back(ub4(text->Length()));
        }
    }
    const OraText** Names() { return pointers_.data(); }
    const ub4* Lengths() const { return lengths_.data(); }

private:
    // Owns the converted texts that pointers_ refers to. The run must therefore outlive each
    // client call that is given Names().
    std::vector<std::unique_ptr<TOCIText>> texts_;
    std::vector<const OraText*> pointers_;
    std::vector<ub4> lengths_;
};

}  // namespace

// --- Copying ----------------------------------------------------------------------------------------

void TOraObject::Assign(TOraObject* Source) {
    // The copy takes two steps: OCIObjectCopy transfers the instance with its null indicators,
    // then DeepCopyTables goes over the nested tables inside it element by element.
    CheckSession();
    CheckAlloc(true);
    // A missing source leaves the target's present value as it is; it does not set it to null.
    if (!Source || !Source->Instance()) return;
    Check(OCIObjectCopy(FOCIEnv, ErrorHandle(), FSvcCtx, Source->Instance(), Source->Indicator(), Instance(),
                        Indicator(), FObjectType->TDO(), 10, 0));
    // The second step applies to object types only, and needs a client of version 9000 or later.
    if (OCIVersion >= 9000 && FObjectType->DataType() == dcObject)
        DeepCopyTables(FObjectType, static_cast<Byte*>(Source->Instance()), static_cast<Byte*>(Instance()));
}

// Walks two instances of the same type in step, using the attribute offsets, and recurses until it
// reaches nested tables. Both buffers must have the layout that Type describes.
void TOraObject::DeepCopyTables(TOraType* Type, Byte* Source, Byte* Target) {
    for (Integer k = 0; k < Type->AttributeCount(); ++k) {
        TAttribute* attr = Type->Attributes(k);
        auto* type = static_cast<TOraType*>(attr->ObjectType());
        // Scalars have no object type and are passed over. A null buffer on either side ends that
        // branch without an error.
        if (!type || !Source || !Target) continue;
        Byte* source = Source + attr->Offset();
        Byte* target = Target + attr->Offset();
        // A final object type is embedded in its parent's memory, so the attribute's address is
        // already the nested instance.
        if (attr->DataType() == dcObject && type->Final()) {
            DeepCopyTables(type, source, target);
        } else if (attr->DataType() == dcObject) {
            // A non-final type may hold a subtype of another size, so the parent stores only a
            // pointer, which has to be followed first.
            DeepCopyTables(type, *reinterpret_cast<Byte**>(source), *reinterpret_cast<Byte**>(target));
        } else if (attr->DataType() == dcTable) {
            CopyTable(type, *reinterpret_cast<void**>(source), *reinterpret_cast<void**>(target));
        }
    }
}

void TOraObject::CopyTable(TOraType* Type, pOCIColl Source, pOCIColl Target) {
    // A collection type describes its elements by its single attribute 0.
    TAttribute* element = Type->Attributes(0);
    const Word elementType = element->DataType();
    // Scalar elements need no second pass; only objects and nested collections are assigned again.
    if (!Source || !Target || (elementType != dcObject && elementType != dcArray && elementType != dcTable)) return;
    sb4 size = 0;
    Check(OCITableSize(FOCIEnv, ErrorHandle(), Source, &size));
    for (sb4 k = 0; k < size; ++k) {
        boolean exists = 0;
        void* value = nullptr;
        void* indicator = nullptr;
        Check(OCICollGetElem(FOCIEnv, ErrorHandle(), Source, k, &exists, &value, &indicator));
        if (!exists) return;
        // OCICollGetElem returns the address of the element. For an object that is what the
        // assignment expects, but for a collection it is the address of the handle, hence the
        // extra dereference.
        const void* argument = elementType == dcObject ? value : *static_cast<void**>(value);
        Check(OCICollAssignElem(FOCIEnv, ErrorHandle(), k, argument, indicator, Target));
        if (elementType != dcObject) continue;
        void* copied = nullptr;
        void* copiedIndicator = nullptr;
        // The assignment copied the object into Target's own memory, so its new address has to be
        // asked for before the tables inside it can be handled.
        Check(OCICollGetElem(FOCIEnv, ErrorHandle(), Target, k, &exists, &copied, &copiedIndicator));
        if (exists)
            DeepCopyTables(static_cast<TOraType*>(element->ObjectType()), static_cast<Byte*>(value),
                           static_cast<Byte*>(copied));
    }
}

// Points this object at another instance, such as the copy a collection made of it, and then does
// the same for the children.
void TOraObject::ResetInstance(void* NewInstance, void* NewIndicator) {
    if (NewInstance == Instance()) return;
    // Must come before the pointers are overwritten, because afterwards the former instance can no
    // longer be reached from here.
    FreeObject(false);
    *FInstancePtr = NewInstance;
    *FIndicatorPtr = NewIndicator;
    ResetChildren();
}

// Children hold addresses inside the parent's instance, so after a change of instance each one is
// located again by its path and re-pointed. Objects recurse through ResetInstance.
void TOraObject::ResetChildren() {
    const bool collection = FObjectType && (FObjectType->DataType() == dcArray || FObjectType->DataType() == dcTable);
    for (Integer k = 0; k < ChildCount(); ++k) {
        TSharedObject* child = Child(k);
        if (!child) continue;
        // Child k matches element k of a collection or attribute k of an object. Child 2 is thus
        // found as "[2]" in the first case and by the name of attribute 2 in the second.
        const String path = collection ? u"[" + IntToStr(k) + u"]" : FObjectType->Attributes(k)->Name();
        const TOraAttrPlace place = Locate(path, false, false);
        if (auto* object = dynamic_cast<TOraObject*>(child)) {
            // A TOraRef also passes the cast to TOraObject, so it is singled out here and keeps
            // what it points at.
            if (!dynamic_cast<TOraRef*>(object)) object->ResetInstance(place.Value, place.Indicator);
        } else if (auto* lob = dynamic_cast<TOraLob*>(child)) {
            const Word dataType = place.Attribute ? place.Attribute->DataType() : dcUnknown;
            // For a LOB the located place holds a pointer to the locator, not the locator itself.
            if (place.Value && (dataType == dcOraBlob || dataType == dcOraClob || dataType == dcOraWideClob))
                lob->SetOCILobLocator(*static_cast<void**>(place.Value));
        }
    }
}

// --- Storing through the client library ------------------------------------------------------

void TOraObject::StoreAttribute(const String& Name, const void* Value, bool IsNull) {
    // Follows the path from the top instance, keeping instance, indicator and type as the current
    // position. For "ITEMS[2].NAME" the first pass enters ITEMS and moves to element 2; the second
    // stores NAME in that element.
    CheckAlloc(true);
    const String path = AnsiUpperCase(Trim(Name));
    void* instance = Instance();
    void* indicator = Indicator();
    TOraType* type = FObjectType;
    // The client library's indicator convention: -1 marks a null value, 0 a value that is present.
    const sb2 nullStatus = IsNull ? -1 : 0;
    std::size_t pos = 0;
    while (pos < path.size()) {
        // One run of names, each checked against its type.
        std::vector<String> names;
        std::vector<TAttribute*> attrs;
        TOraType* runType = type;
        // Ends at a "[" or at the end of the path. A path such as "[0]" gives an empty run, in
        // which case the current instance must itself be the collection.
        while (pos < path.size() && path[pos] != u'[') {
            std::size_t end = pos;
            while (end < path.size() && path[end] != u'.' && path[end] != u'[') ++end;
            const String name = Trim(path.substr(pos, end - pos));
            // A dot is skipped, while a "[" stays at pos for the subscript code below.
            pos = end < path.size() && path[end] == u'.' ? end + 1 : end;
            TAttribute* attr = runType ? runType->FindAttribute(name) : nullptr;
            if (!attr) throw Exception(u"Invalid attribute name");
            names.push_back(name);
            attrs.push_back(attr);
            // Becomes null after a scalar attribute, so any further name in the run is rejected as
            // invalid.
            runType = static_cast<TOraType*>(attr->ObjectType());
        }
        const bool elementFollows = pos < path.size();
        TAttributeNameRun run(names, FUnicodeEnv);
        // Intermediate attributes become not null; a non-final one is entered.
        std::size_t first = 0;
        // Without a subscript the last name is left for the final store; before a subscript it is
        // handled here too, as the collection must be entered. For A.B.C that means two rounds in
        // the first case and three in the second.
        for (std::size_t k = 0; k + 1 < names.size() || (elementFollows && k < names.size()); ++k) {
            // Storing a null does not turn the parents into not null values. first stays 0, so the
            // whole run goes to the store below.
            if (IsNull && !elementFollows) break;
            // Names are counted from the last entered instance: with first = 1 and k = 2, two
            // names are passed.
            const ub4 count = ub4(k + 1 - first);
            Check(OCIObjectSetAttr(FOCIEnv, ErrorHandle(), instance, indicator, type->TDO(), run.Names() + first,
                                   run.Lengths() + first, count, nullptr, 0, 0, nullptr, nullptr));
            auto* attrType = static_cast<TOraType*>(attrs[k]->ObjectType());
            // Final objects need no entering, since the client reaches through them by a longer
            // list of names.
            const bool enter = attrs[k]->DataType() == dcArray || attrs[k]->DataType() == dcTable ||
                               (attrs[k]->DataType() == dcObject && attrType && !attrType->Final());
            if (!enter) continue;
            sb2 attrNull = 0;
            void* attrIndicator = nullptr;
            void* attrValue = nullptr;
            pOCIType attrTDO = nullptr;
            Check(OCIObjectGetAttr(FOCIEnv, ErrorHandle(), instance, indicator, type->TDO(), run.Names() + first,
                                   run.Lengths() + first, count, nullptr, 0, &attrNull, &attrIndicator, &attrValue,
                                   &attrTDO));
            if (attrs[k]->DataType() == dcObject && (attrNull == -1 || (attrIndicator && *static_cast<sb2*>(attrIndicator) == -1))) {
                // Filling with 0xFF makes each sb2 indicator -1, so all attributes start as null;
                // clearing the first one then makes the object itself not null.
                std::memset(attrIndicator, 0xFF, attrType->IndicatorSize());
                *static_cast<sb2*>(attrIndicator) = 0;
            }
            // An object's value is its instance address, while a collection's value is the address
            // of its handle.
            instance = attrs[k]->DataType() == dcObject ? attrValue : *static_cast<void**>(attrValue);
            indicator = attrIndicator;
            type = attrType;
            first = k + 1;
        }
        if (!elementFollows) {
            Check(OCIObjectSetAttr(FOCIEnv, ErrorHandle(), instance, indicator, type->TDO(), run.Names() + first,
                                   run.Lengths() + first, ub4(names.size() - first), nullptr, 0, nullStatus,
                                   nullptr, Value));
            break;
        }
        // The collection is now the current instance; store or enter element n.
        const Integer index = [&] {
            const std::size_t close = path.find(u']', pos);
            Integer n = 0;
            if (close == String::npos || !TryStrToInt(Trim(path.substr(pos + 1, close - pos - 1)), n))
                throw Exception(u"Invalid attribute name");
            pos = close + 1;
            if (pos < path.size() && path[pos] == u'.') ++pos;
            return n;
        }();
        TAttribute* element = type->Attributes(0);
        GrowCollection(instance, element, index + 1);
        if (pos >= path.size()) {
            Check(OCICollAssignElem(FOCIEnv, ErrorHandle(), index, Value, &nullStatus, instance));
            break;
        }
        boolean exists = 0;
        void* elementValue = nullptr;
        void* elementIndicator = nullptr;
        Check(OCICollGetElem(FOCIEnv, ErrorHandle(), instance, index, &exists, &elementValue, &elementIndicator));
        if (!exists) throw Exception(u"Invalid attribute name");
        instance = elementValue;
        indicator = elementIndicator;
        type = static_cast<TOraType*>(element->ObjectType());
    }
    if (!IsNull) *static_cast<sb2*>(Indicator()) = 0;
}

void TOraObject::WriteLobs() {
    if (OCIVersion < 8100 || FUnicodeEnv || !HasChildren()) return;
    WriteChildLobs();
}

void TOraObject::WriteChildLobs() {
    const bool collection = FObjectType->DataType() == dcArray || FObjectType->DataType() == dcTable;
    for (Integer k = 0; k < ChildCount(); ++k) {
        TSharedObject* child = Child(k);
        if (!child) continue;
        TAttribute* attr = collection ? FObjectType->Attributes(0) : FObjectType->Attributes(k);
        if (auto* object = dynamic_cast<TOraObject*>(child)) {
            object->WriteLobs();
            continue;
        }
        auto* lob = dynamic_cast<TOraLob*>(child);
        const Word dataType = attr->DataType();
        if (!lob || (dataType != dcOraBlob && dataType != dcOraClob && dataType != dcOraWideClob)) continue;
        lob->CreateTemporary(dataType == dcOraBlob ? ltBlob : ltClob);
        lob->WriteLob();
        void* locator = lob->OCILobLocator();
        const String path = collection ? u"[" + IntToStr(k) + u"]" : attr->Name();
        StoreAttribute(path, locator, false);
    }
}
