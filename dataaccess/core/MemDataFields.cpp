// Field descriptors: lookup by name, child descriptors of object columns and unique names.
#include "dataaccess/core/MemData.h"

#include "platform/rtl/Collation.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"

#include <algorithm>
#include <set>
#include <string>
#include <unordered_map>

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

// The descriptors being renamed, in name order, and what finds the collisions of a new name
// without walking past every descriptor: a later descriptor can only collide with a name of
// its collation key (names that compare equal have equal keys), and the walk for collisions
// ends at the first later name that sorts after the new one, which a tree of the greatest
// name of each range finds in a few comparisons. A thousand alike names no longer make a
// million comparisons.
class TNameRepair {
public:
    explicit TNameRepair(std::vector<TFieldDesc*>& Sorted)
        : FSorted(Sorted), FKeys(NORM_IGNORECASE), FGreatest(4 * std::max<std::size_t>(Sorted.size(), 1)) {
        FKeyAt.reserve(FSorted.size());
        for (std::size_t i = 0; i < FSorted.size(); ++i) {
            FKeyAt.push_back(KeyOf(FSorted[i]->Name()));
            FHolders[FKeyAt.back()].insert(i);
        }
        if (!FSorted.empty()) Build(1, 0, FSorted.size() - 1);
    }

    // Renames the descriptor at Index and repairs the collisions of its new name.
    void Rename(std::size_t Index, const String& NewName) {
        SetName(Index, NewName);
        RepairCollisions(Index + 1, NewName, FKeyAt[Index]);
    }

private:
    static constexpr std::size_t None = std::size_t(-1);

    // Suffixes every later descriptor (up to the first that sorts after Name) whose name equals
    // Name, in order, and repairs again for each new name (which may rename descriptors further
    // on, so the end of the walk is found again after each).
    void RepairCollisions(std::size_t From, const String& Name, const std::string& Key) {
        Integer k = 1;
        for (std::size_t j = From;;) {
            const auto holders = FHolders.find(Key);
            if (holders == FHolders.end()) return;
            auto next = holders->second.lower_bound(j);
            if (next == holders->second.end()) return;
            const std::size_t end = FirstAfter(j, Name);
            while (next != holders->second.end() && *next < end &&
                   AnsiCompareText(FSorted[*next]->Name(), Name) != 0)
                ++next;
            if (next == holders->second.end() || *next >= end) return;
            const std::size_t equal = *next;
            Rename(equal, FSorted[equal]->Name() + u"_" + IntToStr(k++));
            j = equal + 1;
        }
    }

    void SetName(std::size_t Index, const String& NewName) {
        auto old = FHolders.find(FKeyAt[Index]);
        old->second.erase(Index);
        if (old->second.empty()) FHolders.erase(old);
        FSorted[Index]->SetName(NewName);
        FKeyAt[Index] = KeyOf(NewName);
        FHolders[FKeyAt[Index]].insert(Index);
        Update(1, 0, FSorted.size() - 1, Index);
    }

    std::string KeyOf(const String& Name) const {
        std::string key;
        FKeys.Append(Name, key);
        return key;
    }

    // The tree: node Node covers positions Low..High and holds the position of its greatest name.
    std::size_t Greater(std::size_t A, std::size_t B) const {
        return AnsiCompareText(FSorted[A]->Name(), FSorted[B]->Name()) >= 0 ? A : B;
    }
    void Build(std::size_t Node, std::size_t Low, std::size_t High) {
        if (Low == High) {
            FGreatest[Node] = Low;
            return;
        }
        const std::size_t mid = Low + (High - Low) / 2;
        Build(2 * Node, Low, mid);
        Build(2 * Node + 1, mid + 1, High);
        FGreatest[Node] = Greater(FGreatest[2 * Node], FGreatest[2 * Node + 1]);
    }
    void Update(std::size_t Node, std::size_t Low, std::size_t High, std::size_t Index) {
        if (Low == High) return;
        const std::size_t mid = Low + (High - Low) / 2;
        if (Index <= mid)
            Update(2 * Node, Low, mid, Index);
        else
            Update(2 * Node + 1, mid + 1, High, Index);
        FGreatest[Node] = Greater(FGreatest[2 * Node], FGreatest[2 * Node + 1]);
    }
    // The first position from From on whose name sorts after Name; the end when none does.
    std::size_t FirstAfter(std::size_t From, const String& Name) const {
        const std::size_t found = FirstAfter(1, 0, FSorted.size() - 1, From, Name);
        return found == None ? FSorted.size() : found;
    }
    std::size_t FirstAfter(std::size_t Node, std::size_t Low, std::size_t High, std::size_t From,
                           const String& Name) const {
        if (High < From || AnsiCompareText(FSorted[FGreatest[Node]]->Name(), Name) <= 0) return None;
        if (Low == High) return Low;
        const std::size_t mid = Low + (High - Low) / 2;
        const std::size_t found = FirstAfter(2 * Node, Low, mid, From, Name);
        return found != None ? found : FirstAfter(2 * Node + 1, mid + 1, High, From, Name);
    }

    std::vector<TFieldDesc*>& FSorted;
    TCollationKeyMaker FKeys;
    // The key of each descriptor's name.
    std::vector<std::string> FKeyAt;
    // The positions in FSorted of the names of each key.
    std::unordered_map<std::string, std::set<std::size_t>> FHolders;
    std::vector<std::size_t> FGreatest;
};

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
    TNameRepair repair(sorted);
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        TFieldDesc* field = sorted[i];
        if (!field->Reserved() && !field->Name().empty()) {
            c = 0;
            continue;
        }
        if (c > 0 && !AnsiSameText(field->Name(), groupName)) c = 0;
        if (c == 0) groupName = field->Name();
        if (c != 0 || field->Name().empty()) repair.Rename(i, field->Name() + u"_" + IntToStr(c));
        ++c;
    }
}
