// TVirtualTable and TVirtualData: the in-memory table, its descriptors, structure changes that
// keep the rows, clearing and copying another dataset.
#include "dataaccess/core/VirtualTable.h"

#include "platform/rtl/Filer.h"
#include "platform/rtl/Strings.h"

// Builds the record layout of an in-memory table, keeps its rows through structure changes and
// copies other datasets into it. On opening, the cache makes its descriptors from the definitions
// or from the persistent fields, and FFieldDefsByFields helps decide between them. A change
// arrives in DataEvent and leads to Rebuild, which saves the rows to memory, closes the cache and
// loads them back by column name. Code that changes the structure itself raises FReloadLock first,
// so that its own events start no rebuild. Rows and active state from a form description wait
// until Loaded, rows first.
const Char* const SVTFieldTypeNotSupported =
    u"Field type is not supported by TVirtualTable. \rValid types is String, WideString, Smallint, Integer, Word, "
    u"Boolean, Largeint, Float, Currency, Date, Time, DateTime, Blob, Memo, Guid, Bcd, FmtBcd, Bytes, VarBytes, "
    u"Variant";

namespace {

// The gate for column types. A type added here also needs a case in MakeDesc, whose default branch
// would otherwise return a descriptor without data type or size.
bool IsSupportedType(TFieldType t) {
    switch (t) {
        case ftString:
        case ftSmallint:
        case ftInteger:
        case ftAutoInc:
        case ftWord:
        case ftBoolean:
        case ftFloat:
        case ftCurrency:
        case ftBCD:
        case ftDate:
        case ftTime:
        case ftDateTime:
        case ftBytes:
        case ftVarBytes:
        case ftBlob:
        case ftMemo:
        case ftWideMemo:
        case ftVariant:
        case ftWideString:
        case ftLargeint:
        case ftGuid:
        case ftFMTBcd: return true;
        default: return false;
    }
}

// A descriptor for a column of a host type; the layout rules of the table.
TFieldDesc* MakeDesc(TClass descClass, const String& name, TFieldType type, Integer size, Integer precision,
                     TDataSet* table) {
    // Both refusals come before the descriptor is created, so a raise leaves nothing to free.
    if (!IsSupportedType(type)) DatabaseError(SVTFieldTypeNotSupported, table);
    // Every record is as wide as the precision asks: more than the type holds is refused.
    if (type == ftFMTBcd && (precision < 0 || precision > MaxFMTBcdPrecision))
        DatabaseErrorFmt(SFieldSizeError, {name}, table);
    auto* d = descClass->Create<TFieldDesc>();
    d->SetName(name);
    d->SetActualName(name);
    // The size is the column's width in the record, in bytes; the length set beside it counts
    // characters or bytes, or carries the stated precision, depending on the type.
    auto set = [&](Word dataType, Integer bytes) {
        d->SetDataType(dataType);
        d->SetSize(static_cast<Cardinal>(bytes));
    };
    switch (type) {
        // One byte more than the characters, for the terminating zero: a size of 20 takes 21 bytes
        // and keeps a length of 20.
        case ftString:
            set(dcAnsiString, size + 1);
            d->SetLength(static_cast<Word>(size));
            break;
        // The field holds 16 bits whatever precision the definition states: an 8-bit code
        // would make comparisons read the low byte only.
        case ftSmallint: set(dcInt16, 2); break;
        case ftInteger:
        case ftAutoInc: set(dcInt32, 4); break;
        case ftWord: set(dcUInt16, 2); break;
        case ftBoolean: set(dcBoolean, 2); break;
        case ftFloat:
            set(dcFloat, 8);
            d->SetLength(static_cast<Word>(precision));
            break;
        case ftCurrency: set(dcCurrency, 8); break;
        // Here the definition's size means decimals and becomes the scale, while the digits come
        // from the precision. The value takes 8 bytes whatever the two say.
        case ftBCD:
            set(dcBCD, 8);
            d->SetScale(static_cast<Word>(size));
            d->SetLength(static_cast<Word>(precision));
            break;
        case ftDate:
        case ftTime:
        case ftDateTime:
            set(type == ftDate ? dcDate : type == ftTime ? dcTime : dcDateTime, 8);
            d->SetLength(static_cast<Word>(precision));
            break;
        // Bytes and GUID columns are fixed-length by nature; saying so keeps their type when
        // the table is exported as a rowset and read back.
        case ftBytes:
            set(dcBytes, size);
            d->SetLength(static_cast<Word>(size));
            d->SetFixed(true);
            break;
        // Two bytes in front hold the 16-bit count of bytes in use, so a size of 10 takes 12 bytes
        // in the record.
        case ftVarBytes:
            set(dcVarBytes, size + 2);
            d->SetLength(static_cast<Word>(size));
            break;
        // Held by reference: a pointer slot in the record.
        case ftBlob: set(dcBlob, sizeof(Pointer)); break;
        case ftMemo: set(dcMemo, sizeof(Pointer)); break;
        case ftWideMemo: set(dcWideMemo, sizeof(Pointer)); break;
        case ftVariant: set(dcVariant, sizeof(Pointer)); break;
        // Two bytes per character and a two-byte terminator: a size of 20 takes 42 bytes.
        case ftWideString:
            set(dcWideString, 2 * size + 2);
            d->SetLength(static_cast<Word>(size));
            break;
        // Signed 64 bits whatever the precision: a narrower code would wrap negative and large
        // values.
        case ftLargeint: set(dcInt64, 8); break;
        case ftGuid: {
            // A definition of a GUID carries no size: the text is always 38 characters.
            const Integer length = size > 0 ? size : 38;
            set(dcGuid, length + 1);
            d->SetLength(static_cast<Word>(length));
            d->SetFixed(true);
            break;
        }
        // At least 34 bytes, more for high precisions: 20 and 33 digits both give 34, 34 digits
        // give 36 and the limit of 64 gives 66.
        case ftFMTBcd:
            set(dcFMTBCD, precision > 33 ? precision + 2 : 34);
            d->SetScale(static_cast<Word>(size));
            d->SetLength(static_cast<Word>(precision));
            break;
        default: break;
    }
    return d;
}

// Only the two BCD field classes are asked; a persistent field of another kind reaches MakeDesc
// with precision 0.
Integer PrecisionOf(TField* f) {
    if (auto* b = dynamic_cast<TBCDField*>(f)) return b->Precision();
    if (auto* b = dynamic_cast<TFMTBCDField*>(f)) return b->Precision();
    return 0;
}

}  // namespace

// --- TVirtualData ----------------------------------------------------------------------------------

void TVirtualData::InternalOpen(bool) { InitFields(); }

void TVirtualData::InternalInitFields() {
    // A cache made without a table has no source for a layout and stays without descriptors.
    if (!FOwner) return;
    TFieldDefs* defs = FOwner->FieldDefs();
    Integer dataFields = 0;
    for (Integer i = 0; i < FOwner->FieldCount(); ++i)
        if (FOwner->Fields()->Fields(i)->FieldKind() == fkData) ++dataFields;
    // The definitions lead when there are no persistent fields, or when they are at least as many
    // as the data fields and were not derived from them. With two data fields, three definitions
    // lead, but a single one leaves the layout to the fields. CreateFieldDefs tests the same
    // condition, so the two must change together.
    const bool fromDefs =
        FOwner->FieldCount() == 0 || FOwner->DefaultFields() || (defs->Count() >= dataFields && !FOwner->FFieldDefsByFields);
    const TClass descClass = GetFieldDescType();
    if (fromDefs) {
        for (Integer i = 0; i < defs->Count(); ++i) {
            TFieldDef* def = defs->Items(i);
            TFieldDesc* d = MakeDesc(descClass, def->Name(), def->DataType(), def->Size(), def->Precision(), FOwner);
            d->SetFieldNo(static_cast<Word>(i + 1));
            d->SetRequired(def->Required());
            // Only ever adds the mark: Bytes and GUID columns already have it from MakeDesc, with
            // or without the attribute.
            if (def->Attributes().Contains(faFixed)) d->SetFixed(true);
            FFields.Add(d);
        }
    } else {
        Integer no = 0;
        for (Integer i = 0; i < FOwner->FieldCount(); ++i) {
            TField* f = FOwner->Fields()->Fields(i);
            if (f->FieldKind() != fkData) continue;
            TFieldDesc* d = MakeDesc(descClass, f->FieldName(), f->DataType(), f->Size(), PrecisionOf(f), FOwner);
            // Counted apart from the loop index because fields that are not data are skipped:
            // data, calculated, data gives the numbers 1 and 2.
            d->SetFieldNo(static_cast<Word>(++no));
            d->SetRequired(f->Required());
            FFields.Add(d);
        }
    }
}

// --- TVirtualTable: life -------------------------------------------------------------------------

TVirtualTable::TVirtualTable(TComponent* AOwner) : TMemDataSet(AOwner) {
    // Calculated values live in the host's area of each buffer, not in descriptors.
    SetCreateCalcFieldDescs(false);
    auto* data = new TVirtualData(this);
    data->SetEnableEmptyStrings(true);
    SetData(data);
}

TVirtualTable::~TVirtualTable() {
    // Marks the component first, so that events raised by closing are ignored in DataEvent.
    Destroying();
    Close();
    // Close leaves the cache open under voPersistentData, so it is closed here on its own.
    if (Data()) Data()->Close();
}

void TVirtualTable::SetActive(bool Value) {
    if (ComponentState().Contains(csReading) || ComponentState().Contains(csLoading)) {
        // During streaming the request is only noted; Loaded carries it out once the rows are in.
        FStreamedActive = Value;
        return;
    }
    // Opening and closing can create and destroy default fields, and the lock keeps those
    // field-list events from starting a rebuild.
    ++FReloadLock;
    auto unlock = Finally([&] { --FReloadLock; });
    TMemDataSet::SetActive(Value);
}

void TVirtualTable::InternalOpen() {
    TMemDataSet::InternalOpen();
    // Set last, so that an open that raises leaves IsCursorOpen false.
    FCursorOpen = true;
}

void TVirtualTable::InternalClose() {
    BindFields(false);
    if (DefaultFields()) DestroyFields();
    // With this option the cache keeps its rows for the next opening. Code that needs a new layout
    // therefore has to close Data() itself, as Rebuild and DeleteFields do.
    if (FOptions.Contains(voPersistentData))
        Data()->SetToBegin();
    else
        Data()->Close();
    FCursorOpen = false;
}

void TVirtualTable::CreateFieldDefs() {
    Integer dataFields = 0;
    for (Integer i = 0; i < FieldCount(); ++i)
        if (Fields()->Fields(i)->FieldKind() == fkData) ++dataFields;
    // Definitions that can lead on their own are left alone; the rest of the method derives them
    // from the persistent fields.
    if (FieldCount() == 0 || DefaultFields() || (FieldDefs()->Count() >= dataFields && !FFieldDefsByFields)) return;
    const Integer before = FieldDefs()->Count();
    ++FReloadLock;
    auto unlock = Finally([&] { --FReloadLock; });
    FieldDefs()->SetUpdated(false);
    TMemDataSet::CreateFieldDefs();
    const Integer after = FieldDefs()->Count();
    // Derived means that the result matches the data fields in number, or that there was nothing
    // before: two data fields and no definitions give 0 before and 2 after, which sets the flag.
    FFieldDefsByFields = after == dataFields || (before == 0 && after > 0);
}

// --- structure ---------------------------------------------------------------------------------------

void TVirtualTable::AddField(const String& Name, TFieldType FieldType, Integer Size, bool Required) {
    // An unknown type is accepted: the definition becomes a string of 20 characters.
    if (FieldType != ftUnknown && !IsSupportedType(FieldType)) DatabaseError(SVTFieldTypeNotSupported, this);
    // The type is still unknown at this point; DataEvent does the conversion when the definitions
    // report a change.
    FieldDefs()->Add(Name, FieldType, Size, Required);
}

void TVirtualTable::DeleteField(const String& Name) {
    TFieldDef* def = FieldDefs()->Find(Name);
    delete def;
}

void TVirtualTable::DeleteFields() {
    Clear();
    // Definitions and fields go in several steps, and without the lock an event in between could
    // rebuild a half-emptied structure.
    ++FReloadLock;
    auto unlock = Finally([&] { --FReloadLock; });
    Close();
    Data()->Close();
    Fields()->Clear();
    FieldDefs()->Clear();
    FFieldDefsByFields = false;
}

void TVirtualTable::Clear() {
    // A pending edit belongs to a row that is about to go, so it is cancelled before the rows are
    // freed.
    if (State() == dsEdit || State() == dsInsert) Cancel();
    if (auto* mem = dynamic_cast<TMemData*>(Data())) mem->FreeData();
    // An open table still has buffers filled from the dropped rows; the resync brings them in line
    // with the empty cache.
    if (Active()) Resync(TResyncMode{});
}

void TVirtualTable::DataEvent(TDataEvent Event, NativeInt Info) {
    TMemDataSet::DataEvent(Event, Info);
    // Only a change of the definitions or of the field list concerns the table itself; every
    // value written tells of a field change.
    if (Event != dePropertyChange && Event != deFieldListChange) return;
    if (FReloadLock > 0 || FLoadingStream) return;
    const auto& state = ComponentState();
    if (state.Contains(csDestroying) || state.Contains(csReading) || state.Contains(csLoading)) return;
    if (Event == dePropertyChange) {
        {
            // Setting type and size changes the definitions again. Under the lock these changes
            // start nothing, and one Rebuild follows for all of them.
            ++FReloadLock;
            auto unlock = Finally([&] { --FReloadLock; });
            for (Integer i = 0; i < FieldDefs()->Count(); ++i) {
                TFieldDef* def = FieldDefs()->Items(i);
                if (def->DataType() != ftUnknown) continue;
                def->SetDataType(ftString);
                def->SetSize(20);
            }
        }
        // Definitions edited on an open table now lead; with the flag still set, CreateFieldDefs
        // would derive them from the fields again and lose the edit.
        if (Active()) FFieldDefsByFields = false;
        Rebuild();
    } else if (Event == deFieldListChange && FFieldDefsByFields) {
        // Marks the definitions as stale, so that they are derived again from the changed field
        // list. The cache is asked, not the table, because a closed table may still hold rows.
        FieldDefs()->SetUpdated(false);
        if (Data()->Active()) Rebuild();
    }
}

bool TVirtualTable::HasNamelessFieldDef() {
    for (Integer i = 0; i < FieldDefs()->Count(); ++i)
        if (FieldDefs()->Items(i)->Name().empty()) return true;
    return false;
}

// Moves the rows to the new layout. The definitions are already the new ones while the cache still
// has the old descriptors, and SaveToStream matches them by name. Rows of A and B under
// definitions A and C thus come back with A kept, B dropped and C null.
void TVirtualTable::Rebuild() {
    // A definition added bare gets its name next; a table built now would fail to open and the
    // rows saved for the reload would be gone. Naming it is a change of its own, which
    // rebuilds then.
    if (HasNamelessFieldDef()) return;
    ++FReloadLock;
    auto unlock = Finally([&] { --FReloadLock; });
    const bool wasActive = Active();
    const bool hasRows = Data()->Active() && Data()->RecordCount() > 0;
    // With no rows to carry over, closing the cache is enough: the next opening makes new
    // descriptors.
    if (!hasRows) {
        Close();
        Clear();
        Data()->Close();
        SetActive(wasActive);
        return;
    }
    DisableControls();
    // Enabling the controls tells the data sources, and reopening opens the table: either may
    // raise, which a scope guard's destructor cannot do.
    ThenClosing(
        [&] {
            TMemoryStream saved;
            // The field objects stay in place, so only definitions and rows are saved. This must
            // happen before Close, which may drop the rows.
            SaveToStream(&saved, false);
            Close();
            Clear();
            Data()->Close();
            saved.SetPosition(0);
            ThenClosing([&] { LoadFromStream(&saved, false); },
                        [&] {
                            // The load finds a closed table and, after reading rows, leaves it
                            // closed with voPersistentData and open without it. Either way the
                            // state from before the rebuild is restored here.
                            if (Active() != wasActive) SetActive(wasActive);
                        });
        },
        [&] { EnableControls(); });
}

// --- copying ------------------------------------------------------------------------------------------

void TVirtualTable::Assign(TPersistent* Source) {
    // The source is saved completely before this table is touched, and its fields, definitions and
    // rows travel together.
    if (auto* table = dynamic_cast<TVirtualTable*>(Source)) {
        TMemoryStream stream;
        table->SaveToStream(&stream, true);
        stream.SetPosition(0);
        LoadFromStream(&stream, true);
        // Copied after the load, because loading with fields resets the flag.
        FFieldDefsByFields = table->FFieldDefsByFields;
        return;
    }
    if (auto* ds = dynamic_cast<TDataSet*>(Source)) {
        AssignDataSet(ds);
        return;
    }
    TMemDataSet::Assign(Source);
}

void TVirtualTable::AssignDataSet(TDataSet* Source) {
    const bool wasActive = Active();
    Close();
    // Needed after Close as well, since a persistent cache would keep its old rows and layout.
    DeleteFields();
    {
        ++FReloadLock;
        auto unlock = Finally([&] { --FReloadLock; });
        for (Integer i = 0; i < Source->FieldCount(); ++i) {
            TField* f = Source->Fields()->Fields(i);
            if (f->FieldKind() != fkData) continue;
            TFieldType type = f->DataType();
            if (type == ftOraBlob) type = ftBlob;
            if (type == ftOraClob) type = ftMemo;
            // A column of an unsupported type is left out without an error; the copy loop below
            // then finds no field for it and passes over its values.
            if (!IsSupportedType(type)) continue;
            TFieldDef* def = FieldDefs()->AddFieldDef();
            def->SetName(f->FieldName());
            def->SetDataType(type);
            // A GUID keeps no size here, so MakeDesc gives it the standard 38 characters.
            if (type != ftGuid) def->SetSize(f->Size());
            def->SetRequired(f->Required());
            TFieldAttributes attrs;
            if (f->ReadOnly()) attrs.Include(faReadonly);
            // A source field without a definition of its own gives null here and simply adds no
            // fixed mark.
            if (TFieldDef* own = static_cast<TFieldDef*>(Source->FieldDefs()->TDefCollection::Find(f->FieldName())))
                if (own->Attributes().Contains(faFixed)) attrs.Include(faFixed);
            if (attrs.Contains(faReadonly) || attrs.Contains(faFixed)) def->SetAttributes(def->Attributes() + attrs);
            if (type == ftBCD) def->SetPrecision(PrecisionOf(f));
        }
    }
    if (Source->Active()) {
        Source->DisableControls();
        DisableControls();
        std::vector<std::pair<TField*, bool>> readOnly;
        TBookmark mark = Source->GetBookmark();
        ThenClosing(
            [&] {
                Source->First();
                Open();
                for (Integer i = 0; i < FieldCount(); ++i) {
                    TField* f = Fields()->Fields(i);
                    // Columns copied from read-only fields would refuse the values, so the flags
                    // are noted, lifted for the filling and put back in the cleanup.
                    readOnly.emplace_back(f, f->ReadOnly());
                    f->SetReadOnly(false);
                }
                while (!Source->Eof()) {
                    Append();
                    for (Integer i = 0; i < Source->FieldCount(); ++i) {
                        TField* from = Source->Fields()->Fields(i);
                        // A null is not assigned: the appended record keeps the column as Append
                        // left it.
                        if (from->FieldKind() != fkData || from->IsNull()) continue;
                        TField* to = FindField(from->FieldName());
                        if (!to) continue;
                        // Goes across as a 64-bit integer, without the detour through a variant.
                        if (from->DataType() == ftLargeint)
                            to->SetAsLargeInt(from->AsLargeInt());
                        else
                            to->SetAsVariant(from->AsVariant());
                    }
                    Post();
                    Source->Next();
                }
            },
            [&] {
                // Nested so that a raise while flags and positions are restored still enables the
                // controls of both datasets.
                ThenClosing(
                    [&] {
                        for (auto& [f, ro] : readOnly) f->SetReadOnly(ro);
                        if (Active()) First();
                        if (!Source->IsEmpty() && !mark.empty() && Source->BookmarkValid(mark))
                            Source->GotoBookmark(mark);
                        else if (Source->Active())
                            Source->First();
                    },
                    [&] { ThenClosing([&] { EnableControls(); }, [&] { Source->EnableControls(); }); });
            });
    }
    // Filling opened the table; one that was closed before is closed again, and an open one is
    // reopened even when the source was inactive.
    if (Active() != wasActive) SetActive(wasActive);
}

// --- form description ---------------------------------------------------------------------------------

void TVirtualTable::DefineProperties(TFiler* Filer) {
    TMemDataSet::DefineProperties(Filer);
    Filer->DefineBinaryProperty(
        u"Data",
        [this](TStream* s) {
            // Takes what is left from the current position. The bytes are only kept here, because
            // the definitions and fields they belong to may still be loading.
            const Int64 size = s->Size() - s->Position();
            FStreamedData.assign(static_cast<std::size_t>(std::max<Int64>(size, 0)), 0);
            if (size > 0) s->ReadBuffer(FStreamedData.data(), static_cast<Integer>(size));
            FHasStreamedData = true;
        },
        [this](TStream* s) { SaveToStream(s, false); }, FOptions.Contains(voStored));
}

void TVirtualTable::Loaded() {
    TMemDataSet::Loaded();
    try {
        // The bytes are released even when loading them raises.
        auto forget = Finally([&] {
            FStreamedData.clear();
            FHasStreamedData = false;
        });
        if (FHasStreamedData && !FStreamedData.empty()) {
            TBytesStream stream(FStreamedData);
            LoadFromStream(&stream, false);
        }
    } catch (...) {
        // In the designer a form with damaged rows still opens, without the rows that could not be
        // read; at run time the error goes on.
        if (!ComponentState().Contains(csDesigning)) throw;
    }
    // Comes after the rows, since a table opened earlier would be closed and reloaded. The flag is
    // cleared first, so the request is carried out once.
    if (FStreamedActive) {
        FStreamedActive = false;
        SetActive(true);
    }
}
