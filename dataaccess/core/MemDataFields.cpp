// Field descriptors: lookup by name, child descriptors of object columns and unique names.
#include "dataaccess/core/MemData.h"

#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"

#include <algorithm>

Integer MaxArrayElements = 100;

String DefaultArrayElementName(Integer index) { return u"[" + IntToStr(index) + u"]"; }

// --- TFieldDesc -----------------------------------------------------------------------------------

TFieldDesc::~TFieldDesc() {
    if (FObjectType) FObjectType->Release();
}

void TFieldDesc::SetObjectType(TObjectType* value) {
    if (value == FObjectType) return;
    if (value) value->AddRef();
    if (FObjectType) FObjectType->Release();
    FObjectType = value;
}

void TFieldDesc::Assign(TFieldDesc* fieldDesc) {
    FName = fieldDesc->FName;
    FActualName = fieldDesc->FActualName;
    FDataType = fieldDesc->FDataType;
    FLength = fieldDesc->FLength;
    FScale = fieldDesc->FScale;
    FSize = fieldDesc->FSize;
    FOffset = fieldDesc->FOffset;
    FRequired = fieldDesc->FRequired;
    FFieldNo = fieldDesc->FFieldNo;
}

// --- TFieldDescs ----------------------------------------------------------------------------------

TFieldDescs::~TFieldDescs() { TFieldDescs::Clear(); }

void TFieldDescs::Clear() {
    for (Integer i = 0; i < Count(); ++i) delete Items(i);
    TList::Clear();
}

TFieldDesc* TFieldDescs::FindField(const String& name) const {
    // The name as the field has it is found first, and without the locale's collation: a
    // column picked by its own name (a byte-order sort, a lookup) then neither loads the
    // collation tables nor takes an earlier field whose name differs from it only in case.
    for (Integer i = 0; i < Count(); ++i) {
        TFieldDesc* field = Items(i);
        if (!field->HasParent() && field->Name() == name) return field;
    }
    for (Integer i = 0; i < Count(); ++i) {
        TFieldDesc* field = Items(i);
        if (!field->HasParent() && AnsiSameText(field->Name(), name)) return field;
    }
    const bool isPath = name.find_first_of(u".[") != String::npos;
    for (Integer i = 0; i < Count(); ++i) {
        TFieldDesc* field = Items(i);
        if (isPath) {
            if (AnsiSameText(field->ActualName(), name)) return field;
        } else if (field->HasParent() && AnsiSameText(field->Name(), name)) {
            return field;
        }
    }
    return nullptr;
}

TFieldDesc* TFieldDescs::FieldByName(const String& name) const {
    TFieldDesc* field = FindField(name);
    if (!field) throw Exception(Format(u"Field %s not found", {name}));
    return field;
}

void TFieldDescs::CreateObjectFields(TObjectType* objectType, TFieldDesc* parentField, TClass fieldDescType,
                                     bool sparseArrays, const TArrayElementNameFunc& arrayElementName) {
    const Word kind = objectType->DataType();
    const bool structured = kind == dcObject || kind == dcTable;
    const Integer count =
        structured || sparseArrays ? 1 : std::max(0, std::min(objectType->Size(), MaxArrayElements));
    for (Integer a = 0; a < objectType->AttributeCount(); ++a) {
        TAttribute* attribute = objectType->Attributes(a);
        for (Integer j = 0; j < count; ++j) {
            if (Count() >= 0xFFFF) throw Exception(u"Too many fields");
            std::unique_ptr<TFieldDesc> field(fieldDescType ? fieldDescType->Create<TFieldDesc>() : new TFieldDesc);
            if (structured) {
                field->SetName(attribute->Name());
                field->SetActualName(parentField ? parentField->ActualName() + u"." + field->Name() : field->Name());
            } else {
                field->SetName(arrayElementName ? arrayElementName(objectType, j) : DefaultArrayElementName(j));
                field->SetActualName(parentField ? parentField->ActualName() + field->Name() : field->Name());
            }
            field->SetDataType(attribute->DataType());
            field->SetSize(attribute->Size());
            field->SetFixed(attribute->Fixed());
            field->SetLength(attribute->Length());
            field->SetObjectType(attribute->ObjectType());
            field->SetParentField(parentField);
            field->SetFieldNo(static_cast<Word>(Count() + 1));
            if (parentField) field->SetReadOnly(parentField->ReadOnly());
            Add(field.get());
            TFieldDesc* added = field.release();
            if ((added->DataType() == dcObject || added->DataType() == dcArray) && added->ObjectType()) {
                // A type that contains itself (directly or further down) would expand forever;
                // its inner occurrence gets no children of its own.
                bool recursive = false;
                for (TFieldDesc* up = parentField; up && !recursive; up = up->ParentField())
                    recursive = up->ObjectType() == added->ObjectType();
                if (!recursive && added->ObjectType() != objectType)
                    CreateObjectFields(added->ObjectType(), added, fieldDescType, sparseArrays, arrayElementName);
            }
        }
    }
}

namespace {

// Suffixes every later descriptor (up to the first that sorts after name) whose name equals
// name, and repairs again for each new name.
void RepairCollisions(std::vector<TFieldDesc*>& sorted, std::size_t from, const String& name) {
    Integer k = 1;
    for (std::size_t j = from; j < sorted.size(); ++j) {
        const Integer c = AnsiCompareText(sorted[j]->Name(), name);
        if (c > 0) break;
        if (c == 0) {
            const String renamed = sorted[j]->Name() + u"_" + IntToStr(k++);
            sorted[j]->SetName(renamed);
            RepairCollisions(sorted, j + 1, renamed);
        }
    }
}

}  // namespace

void TFieldDescs::MakeNamesUnique() {
    std::vector<TFieldDesc*> sorted;
    for (Integer i = 0; i < Count(); ++i)
        if (!Items(i)->HasParent()) sorted.push_back(Items(i));
    std::stable_sort(sorted.begin(), sorted.end(), [](TFieldDesc* a, TFieldDesc* b) {
        const Integer c = AnsiCompareText(a->Name(), b->Name());
        return c != 0 ? c < 0 : a->FieldNo() < b->FieldNo();
    });
    for (std::size_t i = 1; i < sorted.size(); ++i)
        if (AnsiSameText(sorted[i - 1]->Name(), sorted[i]->Name())) {
            sorted[i - 1]->SetReserved(true);
            sorted[i]->SetReserved(true);
        }
    // c counts the descriptors of the current group of equal names; a group is recognised by
    // its original name, so a lone unnamed column before a group does not rename the group's
    // first member.
    Integer c = 0;
    String groupName;
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        TFieldDesc* field = sorted[i];
        if (!field->Reserved() && !field->Name().empty()) {
            c = 0;
            continue;
        }
        if (c > 0 && !AnsiSameText(field->Name(), groupName)) c = 0;
        if (c == 0) groupName = field->Name();
        if (c != 0 || field->Name().empty()) {
            const String renamed = field->Name() + u"_" + IntToStr(c);
            field->SetName(renamed);
            RepairCollisions(sorted, i + 1, renamed);
        }
        ++c;
    }
}
