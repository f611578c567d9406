// Field definitions: the structure a dataset reports before any field exists.

#include "platform/db/DB.h"

#include "platform/rtl/Collation.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/Updating.h"

// --- TNamedItem ---------------------------------------------------------------------------

void TNamedItem::SetName(const String& Value) {
    // An exact match returns early, which also keeps the duplicate test from finding the item
    // under its own unchanged name.
    if (Value == name_) return;
    auto* defs = dynamic_cast<TDefCollection*>(Collection());
    // Names are unique within a definition collection, compared without regard to case. Empty
    // names are exempt, so several new items can wait for their names at once.
    if (!Value.empty() && defs && defs->IndexOf(Value) >= 0)
        DatabaseErrorFmt(SDuplicateName, {Value, defs->ClassName()});
    name_ = Value;
    // The key is derived from the name and must be renewed with it: CreateField passes both to the
    // field together.
    nameKey_ = PlainNameKey(name_);
    Changed(false);
}

std::uint64_t TNamedItem::PlainNameKeyOfEmpty() {
    // Computed on first use and shared from then on. The language makes this initialization happen
    // once even with several threads.
    static const std::uint64_t key = PlainNameKey(u"");
    return key;
}

String TNamedItem::GetNamePath() {
    // The path shows the owner as well, for example "Collection[ID]" for an item named ID in a
    // collection whose path is "Collection".
    if (Collection()) return Collection()->GetNamePath() + u"[" + name_ + u"]";
    return name_;
}

// --- TDefCollection -----------------------------------------------------------------------

TNamedItem* TDefCollection::Find(const String& AName) const {
    Integer i = IndexOf(AName);
    // Returns null for an unknown name. TFieldDefs::Find wraps this and raises instead.
    return i >= 0 ? static_cast<TNamedItem*>(Items(i)) : nullptr;
}

Integer TDefCollection::IndexOf(const String& AName) const {
    for (Integer i = 0; i < Count(); ++i)
        if (AnsiSameText(static_cast<TNamedItem*>(Items(i))->Name(), AName)) return i;
    // -1 stands for "not found". Callers test for >= 0, since 0 is the first item.
    return -1;
}

void TDefCollection::GetItemNames(TStrings* List) const {
    // The list is cleared and refilled as one update, so its listeners do not react to every
    // single name.
    WhileUpdating(List, [&] {
        List->Clear();
        for (Integer i = 0; i < Count(); ++i) List->Add(static_cast<TNamedItem*>(Items(i))->Name());
    });
}

void TDefCollection::Update(TCollectionItem* /*Item*/) {
    // Any change makes the definitions differ from what the dataset last reported.
    if (dataSet_ && !dataSet_->ComponentState().Contains(csDestroying)) updated_ = false;
}

// --- TFieldDef ----------------------------------------------------------------------------

namespace {

// Whether fields of this class are BCD fields. Asked for every field made at each open, and
// the fields a dataset makes one after another are mostly of one class: this thread keeps its
// last answer.
static_assert(QvStaticCastFromObject<TBCDField>, "a BCD field is reached from its class by a static cast");
bool IsBCDFieldClass(TClass cls) {
    thread_local TClass askedClass = nullptr;
    thread_local bool answer = false;
    // The answer is worked out again when the class changes. Twenty text fields in a row need one
    // InheritsFrom call. Both variables are per thread, so no lock is needed.
    if (cls != askedClass) {
        answer = cls->InheritsFrom(TBCDField::StaticClass());
        askedClass = cls;
    }
    return answer;
}

}  // namespace

TFieldDef::TFieldDef(TCollection* Collection) : TNamedItem(Collection) {}

// The child definitions belong to this definition. Deleting a null pointer does nothing, which
// covers a definition that never had any.
TFieldDef::~TFieldDef() { delete childDefs_; }

void TFieldDef::Assign(TPersistent* Source) {
    auto* src = dynamic_cast<TFieldDef*>(Source);
    if (!src) {
        // A source of another class is left to the base, which knows whether it can be assigned.
        TNamedItem::Assign(Source);
        return;
    }
    // Begin and end enclose the copy, so the collection reports one change and not one for each
    // property.
    if (Collection()) Collection()->BeginUpdate();
    ThenClosing(
        [&] {
            SetName(src->Name());
            // The members are copied directly. Going through SetDataType would reset the precision
            // and possibly the size taken from the source.
            dataType_ = src->dataType_;
            size_ = src->size_;
            precision_ = src->precision_;
            attributes_ = src->attributes_;
            internalCalcField_ = src->internalCalcField_;
            // If the source has no children, existing ones here are cleared, otherwise the copy
            // would keep a structure the source does not have.
            if (src->HasChildDefs()) ChildDefs()->Assign(src->ChildDefs());
            else if (childDefs_) childDefs_->Clear();
        },
        [&] {
            if (Collection()) Collection()->EndUpdate();
        });
}

TFieldDefs* TFieldDef::ChildDefs() {
    // Created on first request, as few definitions have children. Call HasChildDefs first if you
    // only want to know, because this call allocates the list.
    if (!childDefs_) childDefs_ = new TFieldDefs(this);
    return childDefs_;
}

bool TFieldDef::HasChildDefs() const { return childDefs_ && childDefs_->Count() > 0; }

TFieldDef* TFieldDef::AddChild() { return ChildDefs()->AddFieldDef(); }

TFieldDefs* TFieldDef::FieldDefs() const { return static_cast<TFieldDefs*>(Collection()); }

// For a definition at the top level the list has no parent, so the result is null, as it is for
// one outside any collection.
TFieldDef* TFieldDef::ParentDef() const { return FieldDefs() ? FieldDefs()->ParentDef() : nullptr; }

TDataSet* TFieldDef::DataSet() const { return FieldDefs() ? FieldDefs()->DataSet() : nullptr; }

void TFieldDef::SetAttributes(TFieldAttributes Value) {
    attributes_ = Value;
    Changed(false);
}

void TFieldDef::SetDataType(TFieldType Value) {
    // Call this before SetSize and SetPrecision. It discards the old precision and adjusts the
    // size to the new type.
    dataType_ = Value;
    precision_ = 0;
    // Types whose size is fixed by the type itself.
    switch (Value) {
        case ftGuid: size_ = 38; break;
        case ftBCD: size_ = 4; break;
        case ftFMTBcd: size_ = 8; break;
        case ftString:
        case ftWideString:
        case ftFixedChar:
        case ftFixedWideChar:
        case ftBytes:
        case ftVarBytes:
            // Text and byte types need a size, so 0 becomes 20, while a size already given, such
            // as 50, is kept.
            if (size_ == 0) size_ = 20;
            break;
        default:
            // Blob and object types keep their size. For the rest, such as ftInteger, a size has
            // no meaning and is cleared.
            if (!BlobFieldTypes.Contains(Value) && !ObjectFieldTypes.Contains(Value)) size_ = 0;
            break;
    }
    Changed(false);
}

void TFieldDef::SetPrecision(Integer Value) {
    precision_ = Value;
    Changed(false);
}

void TFieldDef::SetRequired(bool Value) {
    // Required is one of the attributes, not a flag of its own, so a later SetAttributes replaces
    // it too.
    if (Value) attributes_.Include(faRequired);
    else attributes_.Exclude(faRequired);
    Changed(false);
}

void TFieldDef::SetSize(Integer Value) {
    size_ = Value;
    Changed(false);
}

TClass TFieldDef::FieldClass() const {
    TDataSet* ds = DataSet();
    // A definition outside any dataset still finds a class through the standard table.
    return ds ? ds->GetFieldClass(dataType_) : DefaultFieldClass(dataType_);
}

TField* TFieldDef::CreateField(TComponent* Owner, TObjectField* ParentField, const String& FieldName,
                               bool CreateChildren) {
    TClass cls = FieldClass();
    // A type without a class raises before anything has been created, so there is nothing to clean
    // up.
    if (!cls) DatabaseErrorFmt(SUnknownFieldType, {Name()});
    TField* field = cls->Create<TField>(Owner);
    try {
        // Several types share one class: an ftOraClob definition makes a TMemoField, whose
        // constructor sets ftMemo, and the exact type is put in here.
        if (field->DataType() == ftUnknown || field->DataType() != dataType_) field->SetFieldType(dataType_);
        // For text types a size of 0 means "not given", so the size from the field's constructor
        // stays. For other types 0 is a real value and is passed on.
        if (size_ != 0 || !StringFieldTypes.Contains(dataType_)) field->SetSize(size_);
        // A field named as its definition takes the key the definition keeps for that name;
        // the dataset passes the definition's own name for every default field.
        if (FieldName.empty() || &FieldName == &Name() || SameStr(FieldName, Name()))
            field->SetFieldName(Name(), NameKey());
        else
            field->SetFieldName(FieldName);
        field->SetRequired(attributes_.Contains(faRequired));
        field->SetReadOnly(attributes_.Contains(faReadonly));
        // A BCD field takes any precision, 0 included, since 0 switches off its digit check. The
        // other classes are told of positive values alone: TFloatField would turn 0 into 2.
        if (IsBCDFieldClass(field->ClassType())) static_cast<TBCDField*>(field)->SetPrecision(precision_);
        else if (precision_ > 0) {
            if (auto* fmt = QvObjectAs<TFMTBCDField>(field)) fmt->SetPrecision(precision_);
            else if (auto* flt = QvObjectAs<TFloatField>(field)) flt->SetPrecision(precision_);
        }
        if (internalCalcField_) field->fieldKind_ = fkInternalCalc;
        // A child is attached to its parent field and not to the dataset directly. Attaching comes
        // after name, size and kind are set, so the receiver gets a described field.
        if (ParentField) field->SetParentField(ParentField);
        else field->SetDataSet(DataSet());
        if (CreateChildren) {
            // Children are made by the same method, so deeper levels follow by recursion. The
            // empty name tells each child to use its definition's name.
            if (auto* obj = QvObjectAs<TObjectField>(field); obj && HasChildDefs()) {
                for (Integer i = 0; i < childDefs_->Count(); ++i)
                    childDefs_->Items(i)->CreateField(Owner, obj, String(), true);
            }
        }
    } catch (...) {
        // A field that could not be completed, for instance because its size was refused, is
        // deleted so that the owner does not keep it.
        delete field;
        throw;
    }
    return field;
}

// --- TFieldDefs ---------------------------------------------------------------------------

TFieldDefs::TFieldDefs(TPersistent* AOwner) : TDefCollection(AOwner, TFieldDef::StaticClass()) {
    // A child list takes its dataset from the definition that owns it. Any other owner is tried as
    // a dataset, which leaves null when it is something else.
    if (auto* parent = dynamic_cast<TFieldDef*>(AOwner)) {
        parentDef_ = parent;
        SetDataSet(parent->DataSet());
    } else {
        SetDataSet(dynamic_cast<TDataSet*>(AOwner));
    }
}

TFieldDef* TFieldDefs::AddFieldDef() {
    // The dataset hears of the new definition once it is built: while its base is being
    // constructed it is not yet a TFieldDef.
    BeginUpdate();
    TCollectionItem* def = nullptr;
    try {
        def = TCollection::Add();
    } catch (...) {
        // The update count has to be lowered on failure too, or the collection would stay silent
        // about all later changes.
        EndUpdate();
        throw;
    }
    // Outside any guard: what the dataset does on hearing of it may raise.
    EndUpdate();
    return static_cast<TFieldDef*>(def);
}

TFieldDef* TFieldDefs::Add(const String& Name, TFieldType DataType, Integer Size, bool Required) {
    // Checked before anything is added, so a missing name leaves the list unchanged.
    if (Name.empty()) DatabaseError(SFieldNameMissing, DataSet());
    // This update encloses the one in AddFieldDef, so the dataset does not hear of the definition
    // until name, type and size are in place.
    return WhileUpdating(this, [&] {
        TFieldDef* def = AddFieldDef();
        try {
            def->SetName(Name);
            def->SetDataType(DataType);
            // Size 0 for a text type keeps the 20 that SetDataType has filled in, and a GUID keeps
            // its 38 whatever is passed.
            if (Size != 0 || !StringFieldTypes.Contains(DataType)) {
                if (DataType != ftGuid) def->SetSize(Size);
            }
            def->SetRequired(Required);
        } catch (...) {
            // SetName raises on a duplicate name after the item has already joined the list.
            // Deleting it here takes it out again.
            delete def;
            throw;
        }
        return def;
    });
}

TFieldDef* TFieldDefs::Find(const String& Name) const {
    auto* def = static_cast<TFieldDef*>(TDefCollection::Find(Name));
    if (!def) DatabaseErrorFmt(SFieldNotFound, {Name}, DataSet());
    return def;
}

void TFieldDefs::Update() {
    // The dataset is asked again just when the definitions are marked out of date, so repeated
    // calls are cheap.
    if (!Updated() && DataSet()) DataSet()->InitFieldDefs();
}

void TFieldDefs::Update(TCollectionItem* Item) {
    TDefCollection::Update(Item);
    // No event goes out while an update is pending or the dataset is being destroyed. The base
    // call above still marks the definitions as changed.
    if (DataSet() && !DataSet()->ComponentState().Contains(csDestroying) && UpdateCount() == 0)
        DataSet()->DataEvent(dePropertyChange, 0);
}

void TFieldDefs::GetFlatList(std::vector<std::pair<String, TFieldDef*>>& List) const {
    struct Walker {
        static void Walk(const TFieldDefs* defs, const String& prefix, std::vector<std::pair<String, TFieldDef*>>& out) {
            for (Integer i = 0; i < defs->Count(); ++i) {
                TFieldDef* def = defs->Items(i);
                // Each level adds its name after a dot: CITY under ADDRESS becomes "ADDRESS.CITY".
                // The parent is listed as well, before its children.
                String name = prefix.empty() ? def->Name() : prefix + u"." + def->Name();
                out.emplace_back(name, def);
                if (def->HasChildDefs()) Walk(def->ChildDefs(), name, out);
            }
        }
    };
    // The list holds this call's result alone. Its pointers refer to the live definitions and are
    // valid as long as those exist.
    List.clear();
    Walker::Walk(this, String(), List);
}
