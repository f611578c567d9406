// TDataSet: fields and field definitions, calculated and lookup fields, field data and its
// native formats, state values, filters and the search operations descendants provide.

#include "platform/db/DB.h"

#include "platform/rtl/Strings.h"
#include "platform/rtl/Updating.h"

#include <cmath>
#include <cstring>
#include <span>

// --- field definitions --------------------------------------------------------------------

void TDataSet::SetFieldDefs(TFieldDefs* Value) { fieldDefs_->Assign(Value); }

// An open cursor can describe its own columns, so the definitions come straight from it. A closed
// dataset needs a cursor just for the question: OpenCursor(true) is paired with CloseCursor, so
// the dataset is closed again afterwards.
void TDataSet::InitFieldDefs() {
    if (IsCursorOpen()) {
        InternalInitFieldDefs();
        return;
    }
    ThenClosing([&] { OpenCursor(true); }, [&] { CloseCursor(); });
}

void TDataSet::InitFieldDefsFromFields() {
    // Definitions that already exist win over the fields, so a structure that was reported or set
    // by hand is left untouched.
    if (fieldDefs_->Count() != 0) return;
    // The whole list is built as one update, so its listeners are not told of each definition
    // while it is still half described.
    WhileUpdating(fieldDefs_.get(), [&] {
        struct Walker {
            static void Add(TFieldDefs* defs, TFields* fields) {
                for (Integer i = 0; i < fields->Count(); ++i) {
                    TField* f = fields->Fields(i);
                    // Calculated and lookup fields have no column behind them. A definition made
                    // for one would claim a column that the dataset cannot deliver.
                    if (f->FieldKind() != fkData && f->FieldKind() != fkInternalCalc) continue;
                    TFieldDef* def = defs->AddFieldDef();
                    def->SetName(f->FieldName());
                    // The type goes in before size and precision because SetDataType resets the
                    // precision and, for many types, the size as well.
                    def->SetDataType(f->DataType());
                    // SetDataType has already given a GUID definition its fixed size of 38, so the
                    // field's own size is not copied over it.
                    if (f->DataType() != ftGuid) def->SetSize(f->Size());
                    def->SetRequired(f->Required());
                    // SetAttributes replaces the whole set. The current attributes are therefore
                    // read back first, which keeps the faRequired that SetRequired may just have
                    // added.
                    if (f->ReadOnly()) def->SetAttributes(def->Attributes() + TFieldAttributes{faReadonly});
                    if (f->FieldKind() == fkInternalCalc) def->SetInternalCalcField(true);
                    if (auto* bcd = dynamic_cast<TBCDField*>(f)) def->SetPrecision(bcd->Precision());
                    else if (auto* fmt = dynamic_cast<TFMTBCDField*>(f)) def->SetPrecision(fmt->Precision());
                    // The children of an object field become child definitions of this one, to
                    // whatever depth the fields nest.
                    if (auto* obj = f->ObjectFieldOrNull()) Add(def->ChildDefs(), obj->Fields());
                }
            }
        };
        // The walk starts at the top level, and the recursion then passes each level its own pair
        // of definition list and field list.
        Walker::Add(fieldDefs_.get(), fields_.get());
    });
}

// TFieldDef::FieldClass asks here first when it has a dataset, so this is the place where a
// dataset can choose other classes than the standard ones.
TClass TDataSet::GetFieldClass(TFieldType FieldType) { return DefaultFieldClass(FieldType); }

// --- fields -------------------------------------------------------------------------------

std::vector<TField*> TDataSet::FieldList() const {
    std::vector<TField*> list;
    struct Walker {
        // A parent goes into the list before its children, and the children before the parent's
        // next sibling. BindFields relies on this order.
        static void Walk(TFields* fields, std::vector<TField*>& out) {
            for (Integer i = 0; i < fields->Count(); ++i) {
                TField* f = fields->Fields(i);
                out.push_back(f);
                if (auto* obj = f->ObjectFieldOrNull()) Walk(obj->Fields(), out);
            }
        }
    };
    // Room for the top-level fields at once: object fields are rare, growing the list is not.
    list.reserve(std::size_t(fields_->Count()));
    Walker::Walk(fields_.get(), list);
    return list;
}

TField* TDataSet::FindField(const String& FieldName) const {
    // The top-level lookup comes first, so a top-level field wins over a nested one whose full
    // name reads the same, and the usual case never builds the list of all fields.
    if (TField* f = fields_->FindField(FieldName)) return f;
    // Children of object fields answer to their dotted full name.
    for (TField* f : FieldList())
        if (AnsiSameText(f->FullName(), FieldName)) return f;
    return nullptr;
}

TField* TDataSet::FieldByName(const String& FieldName) const {
    TField* f = FindField(FieldName);
    // The error call raises, so the caller never gets a null pointer from here. Use FindField
    // where a missing field is acceptable.
    if (!f) DatabaseErrorFmt(SFieldNotFound, {FieldName}, const_cast<TDataSet*>(this));
    return f;
}

void TDataSet::GetFieldList(std::vector<TField*>& List, const String& FieldNames) const {
    // Positions in the list of names count from 1, and ExtractFieldName moves pos past the name it
    // returns. That movement is what ends the loop.
    Integer pos = 1;
    const Integer len = static_cast<Integer>(FieldNames.size());
    while (pos <= len) {
        String name = ExtractFieldName(FieldNames, pos);
        // An empty entry is skipped and not looked up, since FieldByName would raise on it.
        if (name.empty()) continue;
        // Names are appended to whatever List already holds. An unknown name raises, and the
        // fields found before it stay in the list.
        List.push_back(FieldByName(name));
    }
}

void TDataSet::GetFieldNames(TStrings* List) const { fields_->GetFieldNames(List); }

Variant TDataSet::FieldValues(const String& FieldName) const {
    // Without a semicolon the result is a plain value. With one it is an array, even when the list
    // yields a single field, as "ID;" does.
    if (FieldName.find(u';') == String::npos) return FieldByName(FieldName)->Value();
    std::vector<TField*> list;
    GetFieldList(list, FieldName);
    std::vector<Variant> values;
    values.reserve(list.size());
    for (TField* f : list) values.push_back(f->Value());
    return VarArrayOf(values);
}

void TDataSet::SetFieldValues(const String& FieldName, const Variant& Value) {
    if (FieldName.find(u';') == String::npos) {
        FieldByName(FieldName)->SetValue(Value);
        return;
    }
    std::vector<TField*> list;
    GetFieldList(list, FieldName);
    // The array must have exactly one element for each field. Bounds 1 to 2 give 2 - 1 + 1 = 2
    // elements, which suits "ID;Name". VarIsArray is tested first because the bounds mean
    // something for arrays alone.
    if (!VarIsArray(Value) || VarArrayHighBound(Value, 1) - VarArrayLowBound(Value, 1) + 1 != static_cast<Integer>(list.size()))
        DatabaseErrorFmt(SFieldValueError, {FieldName}, this);
    Integer lo = VarArrayLowBound(Value, 1);
    // The array may start at any index, so field i takes element lo + i. The fields are set one by
    // one: if one raises, those before it keep their new values.
    for (size_t i = 0; i < list.size(); ++i) list[i]->SetValue(Value[lo + static_cast<Integer>(i)]);
}

namespace {

// Tells whether dotted names can occur at all. CreateFields and BindFields use the answer to avoid
// building the flat list for ordinary tables.
bool AnyDefHasChildren(const TFieldDefs* Defs) {
    for (Integer i = 0; i < Defs->Count(); ++i)
        if (Defs->Items(i)->HasChildDefs()) return true;
    return false;
}

}  // namespace

void TDataSet::CreateFields() {
    // In object view the nesting is kept: each usable top-level definition makes one field, and
    // its children are left to CreateField.
    if (objectView_) {
        for (Integer i = 0; i < fieldDefs_->Count(); ++i) {
            TFieldDef* def = fieldDefs_->Items(i);
            if (def->DataType() == ftUnknown) continue;
            // Hidden columns get no field unless the definitions ask for hidden fields.
            if (def->Attributes().Contains(faHiddenCol) && !fieldDefs_->HiddenFields()) continue;
            def->CreateField(this);
        }
        return;
    }
    // Flat view: an object definition gets no field of its own, but its children appear later in
    // the flat list under dotted names such as "ADDRESS.CITY" and get theirs there.
    auto create = [&](const String& name, TFieldDef* def) {
        if (def->DataType() == ftUnknown || ObjectFieldTypes.Contains(def->DataType())) return;
        if (def->Attributes().Contains(faHiddenCol) && !fieldDefs_->HiddenFields()) return;
        // A flattened child keeps the number of its own definition.
        def->CreateField(this, nullptr, name, false);
    };
    if (!AnyDefHasChildren(fieldDefs_.get())) {
        // One level only: the flat list would be the definitions themselves.
        for (Integer i = 0; i < fieldDefs_->Count(); ++i) {
            TFieldDef* def = fieldDefs_->Items(i);
            create(def->Name(), def);
        }
        return;
    }
    std::vector<std::pair<String, TFieldDef*>> flat;
    fieldDefs_->GetFlatList(flat);
    for (auto& [name, def] : flat) create(name, def);
}

void TDataSet::DestroyFields() { fields_->Clear(); }

// Called for each bound data field. It raises when the field cannot hold what its definition
// describes, before any record is read through it.
void TDataSet::CheckFieldCompatibility(TField* Field, TFieldDef* FieldDef) {
    // Kinds stored the same way are interchangeable; anything else is a mismatch.
    auto family = [](TFieldType t) -> Integer {
        switch (t) {
            case ftString:
            case ftFixedChar:
            case ftGuid: return 1;
            case ftWideString:
            case ftFixedWideChar: return 2;
            case ftInteger:
            case ftAutoInc: return 3;
            case ftFloat:
            case ftCurrency: return 4;
            case ftBlob:
            case ftMemo:
            case ftGraphic:
            case ftFmtMemo:
            case ftParadoxOle:
            case ftDBaseOle:
            case ftTypedBinary:
            case ftOraBlob:
            case ftOraClob:
            case ftWideMemo: return 5;
            // A type not named above is a family of its own, starting at 100 to stay clear of 1 to
            // 5. An ftAutoInc field may thus stand on an ftInteger column, while an ftSmallint
            // field may not.
            default: return 100 + t;
        }
    };
    if (family(Field->DataType()) != family(FieldDef->DataType()))
        DatabaseErrorFmt(SFieldTypeMismatch,
                         {Field->DisplayName(), FieldTypeName(Field->DataType()), FieldTypeName(FieldDef->DataType())},
                         this);
    // A text field may be wider than its column but not narrower: size 30 on a column of 20
    // passes, size 10 raises because values would be cut. GUID fields are exempt, as their size is
    // fixed.
    if (StringFieldTypes.Contains(Field->DataType()) && Field->Size() < FieldDef->Size() &&
        Field->DataType() != ftGuid)
        DatabaseErrorFmt(SFieldSizeError, {Field->DisplayName()}, this);
}

void TDataSet::BindFields(bool Binding) {
    // Both values are rebuilt on every bind and left at zero and false after an unbind, so
    // GetCalcFields does nothing for a closed dataset without calculated fields.
    calcFieldsSize_ = 0;
    hasCalcFields_ = false;
    // Definitions of one level are found in place: their names are distinct as the dataset
    // compares names, so a definition whose name is exactly the field's is the only match,
    // and fields usually come in the order of their definitions.
    const bool oneLevel = !Binding || !AnyDefHasChildren(fieldDefs_.get());
    std::vector<std::pair<String, TFieldDef*>> flat;
    if (Binding && !oneLevel) fieldDefs_->GetFlatList(flat);
    // Index of the definition expected to match the next field. With fields and definitions both
    // in the order ID, Name, City, it runs 0, 1, 2 and each field costs one comparison.
    Integer next = 0;
    auto findDef = [&](const String& name) -> TFieldDef* {
        if (!oneLevel) {
            for (auto& [n, d] : flat)
                if (AnsiSameText(n, name)) return d;
            return nullptr;
        }
        // The quick test is exact. Names that differ in case, or fields out of order, fall through
        // to the full search below.
        if (!name.empty() && next < fieldDefs_->Count()) {
            TFieldDef* def = fieldDefs_->Items(next);
            if (SameStr(def->Name(), name)) {
                ++next;
                return def;
            }
        }
        for (Integer i = 0; i < fieldDefs_->Count(); ++i)
            if (AnsiSameText(fieldDefs_->Items(i)->Name(), name)) {
                // The search resumes after the match, so one field out of place does not cost the
                // quick path for those that follow it.
                next = i + 1;
                return fieldDefs_->Items(i);
            }
        return nullptr;
    };
    // The fields as they stand before any is bound, children of object fields after their
    // parent as FieldList gives them. Every open and close binds: a few flat fields are
    // listed on the stack instead of the heap.
    TField* few[16];
    std::vector<TField*> many;
    std::span<TField* const> fields;
    const Integer count = fields_->Count();
    bool plain = count <= Integer(std::size(few));
    // The loop stops at the first object field. The partly filled array is then ignored and
    // FieldList supplies the whole list, children included.
    for (Integer i = 0; plain && i < count; ++i) {
        few[i] = fields_->Fields(i);
        plain = !few[i]->ObjectFieldOrNull();
    }
    if (plain) {
        fields = std::span<TField* const>(few, std::size_t(count));
    } else {
        many = FieldList();
        fields = many;
    }
    for (TField* f : fields) {
        if (!Binding) {
            // Number and offset are cleared before Bind(false), so no closed field keeps pointing
            // into a record layout that is gone.
            f->fieldNo_ = 0;
            f->offset_ = 0;
            // A persistent field outlives the close: it forgets what it held for the records.
            f->Bind(false);
            continue;
        }
        if (f->FieldKind() == fkCalculated || f->FieldKind() == fkLookup) {
            // Calculated and lookup fields have no column number. They are laid out one after
            // another in the calculated part of the record, each taking its data size plus one
            // byte: a 4-byte field at offset 0 puts the next one at offset 5.
            f->fieldNo_ = -1;
            f->offset_ = calcFieldsSize_;
            calcFieldsSize_ += f->DataSize() + 1;
            hasCalcFields_ = true;
        } else if (f->FieldKind() == fkData || f->FieldKind() == fkInternalCalc) {
            // A top-level field's full name is its name: no copy of it for the lookup.
            TFieldDef* def = f->ParentField() ? findDef(f->FullName()) : findDef(f->FieldName());
            // A persistent field whose column is no longer reported stops the bind here. Nothing
            // in this loop undoes the fields already bound.
            if (!def) DatabaseErrorFmt(SFieldNotFound, {f->DisplayName()}, this);
            CheckFieldCompatibility(f, def);
            f->fieldNo_ = def->FieldNo();
            // The definition decides whether a column is calculated internally, so a field
            // declared as plain data changes kind here. It counts as calculated but takes no room
            // in calcFieldsSize_.
            if (def->InternalCalcField()) {
                f->fieldKind_ = fkInternalCalc;
                hasCalcFields_ = true;
            }
        } else {
            DatabaseError(SInvalidFieldKind, this);
        }
        // Bind comes last because the number, the offset and possibly the kind must be settled
        // first.
        f->Bind(true);
    }
}

// --- calculated and lookup fields ---------------------------------------------------------

void TDataSet::CalculateFields(TRecordBuffer Buffer) {
    // A thread that has its own temporary state must not touch state_ and calcBuffer_, which
    // belong to the thread using the dataset. It takes the separate path below.
    if (threadTempStates_ && ThreadTempState()) [[unlikely]] {
        CalculateFieldsApart(Buffer);
        return;
    }
    // The buffer is recorded even when the next line returns, so whoever is calculating internal
    // fields still reads from the current record.
    calcBuffer_ = Buffer;
    if (state_ == dsInternalCalc || !IsCursorOpen()) return;
    TDataSetState saved = state_;
    state_ = dsCalcFields;
    // The state is put back even if an OnCalcFields handler raises. Otherwise the dataset would be
    // stuck in dsCalcFields.
    auto guard = Finally([&] { state_ = saved; });
    CalculateFieldsOf(Buffer);
}

void TDataSet::CalculateFieldsApart(TRecordBuffer Buffer) {
    // Only this thread's own state counts: the using thread changes the dataset's meanwhile.
    const TThreadTempState* own = ThreadTempState();
    if ((own && own->state_ == dsInternalCalc) || !IsCursorOpen()) return;
    // The object holds state and buffer for this thread alone. It has to live until the
    // calculation below is finished, so it needs a name and must not become a temporary.
    const TThreadTempState calculating(this, dsCalcFields, Buffer);
    CalculateFieldsOf(Buffer);
}

void TDataSet::CalculateFieldsOf(TRecordBuffer Buffer) {
    // The order matters: old results are cleared, then lookups are filled in, and the event runs
    // last so that its handler can use the looked-up values.
    ClearCalcFields(Buffer);
    for (Integer i = 0; i < fields_->Count(); ++i) {
        TField* f = fields_->Fields(i);
        if (f->FieldKind() == fkLookup) f->CalcLookupValue();
    }
    DoOnCalcFields();
}

void TDataSet::GetCalcFields(TRecordBuffer Buffer) {
    // Both tests are needed: internally calculated fields set hasCalcFields_ without adding to
    // calcFieldsSize_.
    if (calcFieldsSize_ > 0 || hasCalcFields_) CalculateFields(Buffer);
}

// --- field data ---------------------------------------------------------------------------

bool TDataSet::GetFieldData(TField* /*Field*/, void* /*Buffer*/) { return false; }

bool TDataSet::GetFieldData(Integer FieldNo, void* Buffer) {
    TField* f = FieldByNumber(FieldNo);
    // A number that no field carries reads as null and raises nothing.
    return f ? GetFieldData(f, Buffer) : false;
}

bool TDataSet::GetFieldData(TField* Field, void* Buffer, bool NativeFormat) {
    // Native callers take the stored bytes as they are, and without a buffer there is nothing to
    // convert.
    if (NativeFormat || !Buffer) return GetFieldData(Field, Buffer);
    const size_t room = static_cast<size_t>(std::max(Field->DataSize(), 1));
    // Dates and times are converted for every value read: small values use the stack.
    if (room <= 64) {
        alignas(16) Byte small[64];
        std::memset(small, 0, room);
        // On null the caller's buffer is left as it was, so callers must test the result before
        // using the value.
        if (!GetFieldData(Field, small)) return false;
        DataConvert(Field, small, Buffer, false);
        return true;
    }
    std::vector<Byte> large(room, 0);
    if (!GetFieldData(Field, large.data())) return false;
    DataConvert(Field, large.data(), Buffer, false);
    return true;
}

void TDataSet::SetFieldData(TField* /*Field*/, const void* /*Buffer*/) {}

void TDataSet::SetFieldData(TField* Field, const void* Buffer, bool NativeFormat) {
    if (NativeFormat || !Buffer) {
        SetFieldData(Field, Buffer);
        return;
    }
    // The converted value is built in a zeroed block of the field's data size, at least one byte,
    // and the descendant is handed that block, not the caller's buffer.
    Integer size = Field->DataSize();
    std::vector<Byte> temp(static_cast<size_t>(std::max(size, 1)), 0);
    DataConvert(Field, Buffer, temp.data(), true);
    SetFieldData(Field, temp.data());
}

// Translates between the value a field works with and the form kept in the record. Most cases use
// memcpy because neither buffer is promised to be aligned for its type.
void TDataSet::DataConvert(TField* Field, const void* Source, void* Dest, bool ToNative) {
    switch (Field->DataType()) {
        case ftDate:
        case ftTime:
        case ftDateTime: {
            if (ToNative) {
                TDateTime d;
                std::memcpy(&d, Source, sizeof d);
                TTimeStamp ts = DateTimeToTimeStamp(d);
                if (Field->DataType() == ftDate) {
                    Integer v = ts.Date;
                    std::memcpy(Dest, &v, sizeof v);
                } else if (Field->DataType() == ftTime) {
                    // Milliseconds since midnight: 0.5, which is noon, becomes 43,200,000. Reading
                    // divides by the 86,400,000 milliseconds of a day and gets 0.5 back.
                    Integer v = ts.Time;
                    std::memcpy(Dest, &v, sizeof v);
                } else {
                    Double ms = static_cast<Double>(TimeStampToMSecs(ts));
                    std::memcpy(Dest, &ms, sizeof ms);
                }
            } else {
                TDateTime d;
                if (Field->DataType() == ftDate) {
                    Integer v;
                    std::memcpy(&v, Source, sizeof v);
                    // The time part is zero, so a date column always reads as midnight.
                    d = TimeStampToDateTime(TTimeStamp{0, v});
                } else if (Field->DataType() == ftTime) {
                    Integer v;
                    std::memcpy(&v, Source, sizeof v);
                    // A time alone is a time of the day of the TDateTime epoch.
                    d = static_cast<Double>(v) / MSecsPerDay;
                } else {
                    Double ms;
                    std::memcpy(&ms, Source, sizeof ms);
                    // The milliseconds are kept as a Double, so they are rounded to a whole number
                    // before becoming an Int64. Plain truncation could lose one millisecond.
                    d = TimeStampToDateTime(MSecsToTimeStamp(static_cast<Int64>(std::llround(ms))));
                }
                std::memcpy(Dest, &d, sizeof d);
            }
            break;
        }
        case ftBCD: {
            if (ToNative) {
                Currency c;
                std::memcpy(&c, Source, sizeof c);
                TBcd b;
                // The field's Size is the number of decimals here. A value that does not fit
                // raises and nothing is written to Dest.
                if (!CurrToBCD(c, b, 32, Field->Size())) DatabaseError(SBcdOverflow, this);
                std::memcpy(Dest, &b, sizeof b);
            } else {
                TBcd b;
                std::memcpy(&b, Source, sizeof b);
                Currency c;
                if (!BCDToCurr(b, c)) DatabaseError(SBcdOverflow, this);
                std::memcpy(Dest, &c, sizeof c);
            }
            break;
        }
        case ftVariant:
            *static_cast<Variant*>(Dest) = *static_cast<const Variant*>(Source);
            break;
        default:
            // For the remaining types both forms are the same bytes. A type without a data size
            // copies nothing.
            if (Field->DataSize() > 0) std::memcpy(Dest, Source, static_cast<size_t>(Field->DataSize()));
            break;
    }
}

Variant TDataSet::GetStateFieldValue(TDataSetState State, TField* Field) {
    // The other field kinds have no stored value for a state such as the old or new record, so
    // they answer Null.
    if (Field->FieldKind() != fkData && Field->FieldKind() != fkInternalCalc) return Null();
    TDataSetState saved = state_;
    // The state is swapped directly, without SetTempState, for the length of one read. The guard
    // restores it if the read raises.
    state_ = State;
    auto guard = Finally([&] { state_ = saved; });
    return Field->AsVariant();
}

void TDataSet::SetStateFieldValue(TDataSetState State, TField* Field, const Variant& Value) {
    if (state_ == State) {
        Field->SetAsVariant(Value);
        return;
    }
    // Writing uses the pair SetTempState and RestoreState, and the guard makes sure the second
    // follows the first even when the field refuses the value.
    TDataSetState saved = SetTempState(State);
    auto guard = Finally([&] { RestoreState(saved); });
    Field->SetAsVariant(Value);
}

// Without a stream from the dataset, TBlobField::ReadAll treats the blob as null and WriteAll
// raises the read-only error.
TStream* TDataSet::CreateBlobStream(TField* /*Field*/, TBlobStreamMode /*Mode*/) { return nullptr; }

// --- locate and lookup --------------------------------------------------------------------

bool TDataSet::Locate(const String& /*KeyFields*/, const Variant& /*KeyValues*/, TLocateOptions /*Options*/) {
    // Nothing is searched at this level: the answer is "not found" and the current record does not
    // move.
    return false;
}

Variant TDataSet::Lookup(const String& /*KeyFields*/, const Variant& /*KeyValues*/, const String& /*ResultFields*/) {
    // Null is also what a caller should expect for "no match", so a dataset without searching
    // looks like one that found nothing.
    return Null();
}

// --- filters ------------------------------------------------------------------------------

void TDataSet::SetFiltered(bool Value) { filtered_ = Value; }

// Like the other filter setters here, this one just records the setting. It does not read any
// record again.
void TDataSet::SetFilterOptions(TFilterOptions Value) { filterOptions_ = Value; }

void TDataSet::SetOnFilterRecord(const TFilterRecordEvent& Value) { onFilterRecord_ = Value; }

void TDataSet::SetFilterText(const String& Value) { filterText_ = Value; }
