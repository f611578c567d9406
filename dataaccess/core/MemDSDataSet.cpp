// TMemDataSet: record buffers over the record cache, opening and closing, field access,
// editing, filters, sorting and the cached-updates surface.
#include "dataaccess/core/CLRClasses.h"
#include "dataaccess/core/MemDS.h"
#include "dataaccess/core/MemDataInternal.h"

#include "platform/rtl/Strings.h"
#include "platform/rtl/Threads.h"
#include "platform/ui/Forms.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

using MemDataInternal::Load;
using MemDataInternal::Store;

// A host bookmark as the cache's bookmark; false when its size is not a cache bookmark's.
bool ToRecBookmark(const TBookmark& b, TRecBookmark& out) {
    if (b.size() != static_cast<std::size_t>(::BookmarkSize)) return false;
    std::memcpy(&out, b.data(), sizeof out);
    return true;
}

}  // namespace

// --- life ---------------------------------------------------------------------------------------

TMemDataSet::TMemDataSet(TComponent* AOwner) : TDataSet(AOwner) {
    SetBookmarkSize(::BookmarkSize);
    CreateData();
}

TMemDataSet::~TMemDataSet() {
    // Closing runs this class's steps, which a base destructor can no longer reach.
    Destroying();
    Close();
    if (FData) {
        FData->UnPrepare();
        delete FData;
        FData = nullptr;
    }
    FreeScratch(OldDeferredPostBuf);
    SetParentDataSet(nullptr);
    for (TMemDataSet* nested : FNestedDataSets) nested->FParentDataSet = nullptr;
}

void TMemDataSet::CreateData() { SetData(new TMemData()); }

void TMemDataSet::SetData(TData* Value) {
    if (Value != FData) delete FData;
    FData = Value;
    if (!FData) return;
    FData->SetCachedUpdates(FCachedUpdates);
    FData->SetLocalUpdate(FLocalUpdate);
    FData->SetSparseArrays(SparseArrays());
    if (auto* mem = dynamic_cast<TMemData*>(FData)) mem->SetIndexFieldNames(FIndexFieldNames);
    // The updater may be replaced with the service, so every event asks for the present one.
    FData->OnAppend = [this] { DataSetService()->Updater()->DoAppend(); };
    FData->OnDelete = [this] { DataSetService()->Updater()->DoDelete(); };
    FData->OnUpdate = [this] { DataSetService()->Updater()->DoUpdate(); };
    FData->OnApplyRecord = [this](TUpdateRecKind kind, TUpdateRecAction& action, bool last) {
        DataSetService()->Updater()->DoApplyRecord(kind, action, last);
    };
    FData->OnCacheChanged = [this] { DataSetService()->Updater()->DoCacheChanged(); };
    FData->OnCacheApplied = [this] { DataSetService()->Updater()->DoCacheApplied(); };
    FData->OnCacheCanceled = [this] { DataSetService()->Updater()->DoCacheCanceled(); };
    if (FCreateCalcFieldDescs) {
        FData->OnGetCachedFields = [this] { CreateCalcFieldDescs(); };
        FData->OnGetCachedBuffer = [this](void* buffer, void* source) { GetCachedBuffer(buffer, source); };
    } else {
        FData->OnGetCachedFields = nullptr;
        FData->OnGetCachedBuffer = nullptr;
    }
}

void TMemDataSet::SetDataSetService(TDataSetService* Service) { FDataSetService.reset(Service); }

TDataSetService* TMemDataSet::DataSetService() {
    TClass cls = GetDataSetServiceClass();
    if (!FDataSetService || FDataSetService->ClassType() != cls) SetDataSetService(cls->Create<TDataSetService>(this));
    return FDataSetService.get();
}

TDataTypesMap* TMemDataSet::DataTypesMap() {
    TClass cls = GetDataTypesMapClass();
    if (!FDataTypesMap || FDataTypesMap->ClassType() != cls) FDataTypesMap.reset(cls->Create<TDataTypesMap>());
    return FDataTypesMap.get();
}

TRecordBuffer TMemDataSet::AllocScratch() {
    return static_cast<TRecordBuffer>(std::calloc(static_cast<std::size_t>(std::max(FRecBufSize, 1)), 1));
}

void TMemDataSet::FreeScratch(TRecordBuffer& Buffer) {
    std::free(Buffer);
    Buffer = nullptr;
}

// --- preparing ----------------------------------------------------------------------------------

void TMemDataSet::SetPrepared(bool Value) {
    if (Value)
        Prepare();
    else
        UnPrepare();
}

void TMemDataSet::Prepare() {
    if (Prepared() || !FData) return;
    FData->Prepare();
    DataSetService()->InitExtendedFieldInfo();
    CreateFieldDefs();
}

void TMemDataSet::UnPrepare() {
    if (Active()) Close();
    if (FData) FData->UnPrepare();
    if (!ComponentState().Contains(csDestroying)) FieldDefs()->SetUpdated(false);
}

void TMemDataSet::CheckPrepared() {
    if (!Prepared()) DatabaseError(u"DataSet is not prepared", this);
}

void TMemDataSet::DataReopen() { FData->Reopen(); }

// --- field definitions ----------------------------------------------------------------------------

TFieldType TMemDataSet::GetFieldTypeOfDataType(Word DataType) { return DataTypesMap()->GetFieldType(DataType); }

Integer TMemDataSet::GetFieldDefSize(TFieldType FieldType, TFieldDesc* Desc) {
    switch (FieldType) {
        case ftString:
        case ftWideString:
        case ftGuid: return Desc->Length() == 0 ? 1 : Desc->Length();
        case ftBytes:
        case ftVarBytes: return Desc->Length();
        default: return 0;
    }
}

String TMemDataSet::GetObjectFieldDefName(TFieldDef*, Integer Index) { return IntToStr(Index); }

bool TMemDataSet::HasFieldDef(TFieldDesc* Desc) {
    if (Desc->HiddenObject() || Desc->FieldDescKind() != fdkData) return false;
    return !Desc->HasParent() || Desc->ParentField()->HiddenObject();
}

TFieldType TMemDataSet::FieldDefTypeOfDesc(TFieldDesc* Desc) {
    const TFieldType type = GetFieldTypeOfDesc(Desc);
    if (type == ftUnknown) DatabaseError(u"Data type is not supported", this);
    return type;
}

void TMemDataSet::FillFieldDef(TFieldDef* Def, TFieldDesc* Desc, TFieldType Type) {
    Def->SetName(Desc->Name());
    FillFieldDefProperties(Def, Desc, Type);
}

void TMemDataSet::FillFieldDefProperties(TFieldDef* Def, TFieldDesc* Desc, TFieldType Type) {
    Def->SetDataType(Type);
    Def->SetFieldNo(Desc->FieldNo());
    const Integer size = GetFieldDefSize(Type, Desc);
    if (size != 0) Def->SetSize(size);
    Def->SetRequired(Desc->Required() && FLocalConstraints);
    TFieldAttributes attrs = Def->Attributes();
    if (Desc->ReadOnly()) attrs.Include(faReadonly);
    if (Desc->Hidden()) attrs.Include(faHiddenCol);
    if (Desc->Fixed()) attrs.Include(faFixed);
    Def->SetAttributes(attrs);
    switch (Type) {
        case ftSmallint:
        case ftInteger:
        case ftFloat:
        case ftLargeint: Def->SetPrecision(Desc->Length()); break;
        case ftBCD:
        case ftFMTBcd:
            Def->SetPrecision(Desc->Length());
            Def->SetSize(Desc->Scale());
            break;
        default: break;
    }
}

bool TMemDataSet::FieldDefsMatchDescs() {
    TFieldDefs* defs = FieldDefs();
    // What a new definition of each descriptor would hold, made outside the list; the names
    // are compared as they stand.
    TFieldDef expected(nullptr);
    Integer n = 0;
    for (Integer i = 0; i < FData->Fields().Count(); ++i) {
        TFieldDesc* desc = FData->Fields().Items(i);
        if (!HasFieldDef(desc)) continue;
        if (n >= defs->Count()) return false;
        const TFieldType type = GetFieldTypeOfDesc(desc);
        if (type == ftUnknown) return false;
        TFieldDef* def = defs->Items(n++);
        if (!SameStr(def->Name(), desc->Name())) return false;
        expected.SetSize(0);
        expected.SetAttributes({});
        FillFieldDefProperties(&expected, desc, type);
        if (def->DataType() != expected.DataType() || def->FieldNo() != expected.FieldNo() ||
            def->Size() != expected.Size() || def->Precision() != expected.Precision() ||
            def->Attributes() != expected.Attributes() || def->InternalCalcField() || def->HasChildDefs())
            return false;
    }
    return n == defs->Count();
}

void TMemDataSet::CreateFieldDefs() {
    if (FieldDefs()->Updated()) return;
    TFieldDefs* defs = FieldDefs();
    defs->BeginUpdate();
    ThenClosing(
        [&] {
            // Closing marks the definitions stale, but a prepared statement keeps its descriptors:
            // definitions that already say what they say are kept rather than made again.
            if (FieldDefsMatchDescs()) return;
            defs->Clear();
            for (Integer i = 0; i < FData->Fields().Count(); ++i) {
                TFieldDesc* desc = FData->Fields().Items(i);
                if (!HasFieldDef(desc)) continue;
                const TFieldType type = FieldDefTypeOfDesc(desc);
                FillFieldDef(defs->AddFieldDef(), desc, type);
            }
        },
        [defs] { defs->EndUpdate(); });
    defs->SetUpdated(FData->Fields().Count() > 0);
}

void TMemDataSet::InternalInitFieldDefs() {
    if (!FData->Active()) {
        FData->ExplicitInitFields();
        // Definitions built from another set of descriptors are stale.
        Integer n = 0;
        bool same = true;
        for (Integer i = 0; i < FData->Fields().Count(); ++i) {
            TFieldDesc* desc = FData->Fields().Items(i);
            if (desc->FieldDescKind() != fdkData || desc->HasParent()) continue;
            if (n >= FieldDefs()->Count() || FieldDefs()->Items(n)->Name() != desc->Name()) same = false;
            ++n;
        }
        if (!same || n != FieldDefs()->Count()) FieldDefs()->SetUpdated(false);
    }
    DataSetService()->InitExtendedFieldInfo();
    CreateFieldDefs();
}

TFieldDesc* TMemDataSet::GetFieldDesc(TField* Field) {
    Assert(FData != nullptr, u"Data is nil");
    Assert(Field != nullptr && Field->DataSet() == this, u"Field of another dataset");
    TFieldDescs& descs = FData->Fields();
    if (Field->FieldNo() > 0) return Field->FieldNo() <= descs.Count() ? descs.Items(Field->FieldNo() - 1) : nullptr;
    return FindFieldDescOfUnnumbered(Field);
}

TFieldDesc* TMemDataSet::FindFieldDescOfUnnumbered(TField* Field) {
    TFieldDescs& descs = FData->Fields();
    if (DefaultFields() && FieldCount() == descs.Count()) {
        const Integer index = Fields()->IndexOf(Field);
        if (index >= 0) return descs.Items(index);
    }
    const bool dataField = Field->FieldKind() == fkData || Field->FieldKind() == fkInternalCalc;
    for (Integer i = 0; i < descs.Count(); ++i) {
        TFieldDesc* desc = descs.Items(i);
        if (dataField) {
            if (AnsiSameText(desc->Name(), Field->FieldName())) return desc;
        } else if (desc->FieldDescKind() != fdkData &&
                   (AnsiSameText(desc->Name(), Field->FullName()) || AnsiSameText(desc->ActualName(), Field->FullName()))) {
            return desc;
        }
    }
    return nullptr;
}

Integer TMemDataSet::GetFieldDescNo(TField* Field) {
    TFieldDesc* desc = GetFieldDesc(Field);
    if (!desc) throw Exception(Format(u"Field %s not found", {Field->FieldName()}));
    return desc->FieldNo();
}

TFieldDesc* TMemDataSet::CalcFieldDesc(TField* Field) {
    for (const auto& m : FCalcFieldsMapping)
        if (m.Field == Field) return m.FieldDesc;
    return GetFieldDesc(Field);
}

void TMemDataSet::CreateCalcFieldDescs() {
    FCalcFieldsMapping.clear();
    if (FieldCount() == 0 || DefaultFields()) return;
    for (Integer i = 0; i < FieldCount(); ++i) {
        TField* field = Fields()->Fields(i);
        if (field->FieldKind() != fkCalculated && field->FieldKind() != fkLookup) continue;
        const Integer dataType = DataTypesMap()->GetDataType(field->DataType());
        if (dataType == 0) continue;
        auto* desc = FData->GetFieldDescType()->Create<TFieldDesc>();
        desc->SetName(field->FullName());
        desc->SetActualName(field->FullName());
        desc->SetFieldNo(static_cast<Word>(FData->Fields().Count() + 1));
        desc->SetDataType(static_cast<Word>(dataType));
        Integer size = field->DataSize();
        if (field->DataType() == ftDate || field->DataType() == ftTime) size *= 2;
        desc->SetSize(static_cast<Cardinal>(size));
        desc->SetLength(static_cast<Word>(field->Size()));
        desc->SetFieldDescKind(FCacheCalcFields ? fdkCached : fdkCalculated);
        FData->Fields().Add(desc);
        FCalcFieldsMapping.push_back({field, desc});
    }
}

void TMemDataSet::GetCachedBuffer(void* Buffer, void* Source) {
    if (FCalcFieldsMapping.empty()) return;
    const Integer dataSize = FData->RecordSize() + FData->CalcRecordSize();
    const Integer size = std::max(FRecBufSize, dataSize + RecInfoSize + ::BookmarkSize);
    auto* temp = static_cast<TRecordBuffer>(std::calloc(static_cast<std::size_t>(size), 1));
    auto release = Finally([&] { std::free(temp); });
    std::memcpy(temp, Source ? Source : Buffer, static_cast<std::size_t>(FData->RecordSize()));
    if (OnOwnerThread())
        CalculateFields(temp);
    else
        CalculateFieldsApart(temp);
    std::memcpy(Buffer, temp, static_cast<std::size_t>(dataSize));
}

// --- opening and closing ----------------------------------------------------------------------------

void TMemDataSet::OpenCursor(bool InfoQuery) {
    FOwnerThread = std::this_thread::get_id();
    TDataSet::OpenCursor(InfoQuery);
    if (!InfoQuery) {
        FreeScratch(FOldRecBuf);
        FOldRecBuf = AllocScratch();
    }
}

void TMemDataSet::InternalOpen() {
    Assert(FData != nullptr, u"Data is nil");
    // Known before the data opens: a non-blocking data starts bringing rows as it opens.
    FData->SetCachedFieldsReadOtherDataSets(CachedFieldsReadOtherDataSets());
    auto* mem = dynamic_cast<TMemData*>(FData);
    if (mem) mem->HoldCachedFields();
    FData->Open();
    DataSetService()->InitExtendedFieldInfo();
    CreateFieldDefs();
    if (DefaultFields()) {
        CreateFields();
    } else {
        for (Integer i = 0; i < FieldDefs()->Count(); ++i) {
            TFieldDef* def = FieldDefs()->Items(i);
            if (def->DataType() != ftString) continue;
            TField* field = FindField(def->Name());
            if (!field || field->FieldKind() != fkData) continue;
            CheckFieldCompatibility(field, def);
            field->SetSize(def->Size());
        }
    }
    if (FNumberRange)
        for (Integer i = 0; i < FieldDefs()->Count(); ++i) DataSetService()->SetNumberRange(FieldDefs()->Items(i));
    BindFields(true);

    Integer calcArea = 0;
    if (!FCreateCalcFieldDescs)
        calcArea = CalcFieldsSize();
    else if (!FCacheCalcFields)
        calcArea = FData->CalcRecordSize();
    FRecInfoOfs = FData->RecordSize() + calcArea;
    FBookmarkOfs = FRecInfoOfs + RecInfoSize;
    FRecBufSize = FBookmarkOfs + ::BookmarkSize;
    if (mem) {
        const Integer count = FData->Fields().Count();
        mem->ReleaseCachedFields(count > 0 && FData->Fields().Items(count - 1)->FieldDescKind() == fdkCached);
    }
    FInCacheProcessing = false;
    // A record set that kept its rows through the close (the in-memory table's) is judged
    // again while it opens: the record filter needs its buffer first, and the filter of
    // the last opening goes when the dataset is no longer filtered.
    FreeScratch(FFilterBuffer);
    FFilterBuffer = AllocScratch();
    FData->SetVerdictsReadOtherDataSets(VerdictsReadOtherDataSets());
    const bool wasFiltered = FData->IsFiltered() || std::exchange(FRecordFilterDropped, false);
    if (Filtered()) {
        InstallFilter();
    } else if (wasFiltered) {
        FData->SetFilterFunc(nullptr);
        FData->SetFilterText(String());
    }
    if (Filtered() || wasFiltered) FData->FilterUpdated();
    if (mem && mem->IndexFields().Count() > 0) mem->SortItems();
}

void TMemDataSet::DoAfterOpen() {
    if (SendDataSetChangeEventAfterOpen) DataEvent(deDataSetChange, 0);
    NotifyNestedDataSets();
    TDataSet::DoAfterOpen();
}

void TMemDataSet::InternalClose() {
    BindFields(false);
    if (DefaultFields()) DestroyFields();
    if (FData) FData->Close();
}

void TMemDataSet::CloseCursor() {
    // A pending insert owns the complex values of its buffer; a pending edit gives the
    // record back its own.
    if ((FInInserting || FInEditing) && FData) {
        TRecordBuffer buffer = ActiveBuffer();
        if (buffer && FRecBufSize > 0) {
            if (FInInserting)
                FData->FreeComplexFields(buffer, true);
            else
                FData->CancelRecord(buffer);
        }
        FInInserting = FInEditing = false;
    }
    FreeDeferredBuf();
    FInDeferredPost = false;
    FreeScratch(FOldRecBuf);
    TDataSet::CloseCursor();
    // The record filter reads each record through the buffer freed here. A record set that
    // keeps its rows through the close judges them again when its cached changes are
    // cancelled, so it loses the filter with the buffer; opening installs both again.
    if (FData && FData->FilterFunc()) {
        FData->SetFilterFunc(nullptr);
        FRecordFilterDropped = true;
    }
    FreeScratch(FFilterBuffer);
    SetParentDataSet(nullptr);
}

// --- nested datasets ---------------------------------------------------------------------------

void TMemDataSet::SetParentDataSet(TMemDataSet* Value) {
    if (Value == FParentDataSet) return;
    if (FParentDataSet) {
        auto& siblings = FParentDataSet->FNestedDataSets;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    FParentDataSet = Value;
    FLastParentPos = 0;
    if (Value) Value->FNestedDataSets.push_back(this);
}

void TMemDataSet::DataEvent(TDataEvent Event, NativeInt Info) {
    if (Event == deParentScroll) ParentScroll();
    TDataSet::DataEvent(Event, Info);
    if ((Event == deDataSetChange || Event == deDataSetScroll) && !ControlsDisabled()) NotifyNestedDataSets();
}

void TMemDataSet::NotifyNestedDataSets() {
    // A nested dataset may close, and so leave the list, while it is told.
    const std::vector<TMemDataSet*> nested = FNestedDataSets;
    for (TMemDataSet* ds : nested)
        if (std::find(FNestedDataSets.begin(), FNestedDataSets.end(), ds) != FNestedDataSets.end() && ds->Active())
            ds->DataEvent(deParentScroll, 0);
}

void TMemDataSet::ParentScroll() {
    if (!Active()) return;
    // The master's position, as a sum of its bookmark bytes: 0 for no master record.
    Integer position = 0;
    if (FParentDataSet && FParentDataSet->Active() && !FParentDataSet->IsEmpty())
        for (Byte b : FParentDataSet->GetBookmark()) position += b;
    if (position != 0 && position == FLastParentPos) {
        Resync(TResyncMode{});
        return;
    }
    First();
    FLastParentPos = position;
}

bool TMemDataSet::IsCursorOpen() { return FData && FData->Active(); }

void TMemDataSet::InternalRefresh() {
    ReleaseAllBufferRefs();
    DataReopen();
    if (auto* mem = QvObjectAs<TMemData>(FData); mem && mem->IndexFields().Count() > 0) mem->SortItems();
}

// --- record buffers -------------------------------------------------------------------------------

TRecordBuffer TMemDataSet::AllocRecordBuffer() { return AllocScratch(); }

void TMemDataSet::FreeRecordBuffer(TRecordBuffer& Buffer) {
    ReleaseBufferRefs(Buffer);
    FreeScratch(Buffer);
}

void TMemDataSet::ReleaseBufferRefs(TRecordBuffer Buffer) {
    if (!Buffer || FRecBufSize == 0 || !RefFlag(Buffer)) return;
    FData->FreeComplexFields(Buffer, true);
    RefFlag(Buffer) = 0;
}

void TMemDataSet::ReleaseAllBufferRefs() {
    if (!FNeedAddRef || !IsCursorOpen()) return;
    for (Integer i = 0; i <= BufferCount(); ++i) ReleaseBufferRefs(Buffers(i));
}

Integer TMemDataSet::GetRecordSize() { return FData ? FData->RecordSize() : 0; }

Integer TMemDataSet::BufRecordNo(TRecordBuffer Buffer) const { return Load<Integer>(Buffer + FRecInfoOfs); }

TGetResult TMemDataSet::GetRecord(TRecordBuffer Buffer, TGetMode GetMode, bool /*DoCheck*/) {
    // ReleaseBufferRefs' own test, here: a buffer holds references only on request.
    if (Buffer && FRecBufSize != 0 && RefFlag(Buffer)) ReleaseBufferRefs(Buffer);
    switch (GetMode) {
        case gmCurrent: FData->GetRecord(Buffer); break;
        case gmNext: FData->GetNextRecord(Buffer); break;
        case gmPrior: FData->GetPriorRecord(Buffer); break;
    }
    if (FData->Bof()) return grBOF;
    if (FData->Eof()) return grEOF;
    Store<Integer>(Buffer + FRecInfoOfs, FData->RecordNo());
    Buffer[FRecInfoOfs + 4] = static_cast<Byte>(FData->GetUpdateStatus());
    Buffer[FRecInfoOfs + 5] = static_cast<Byte>(bfCurrent);
    if (FNeedAddRef) {
        RefFlag(Buffer) = 1;
        FData->AddRefComplexFields(Buffer);
    }
    if (!FCacheCalcFields) GetCalcFields(Buffer);
    TRecBookmark bookmark{};
    FData->GetBookmark(&bookmark);
    std::memcpy(Buffer + FBookmarkOfs, &bookmark, sizeof bookmark);
    return grOK;
}

void TMemDataSet::GetBookmarkData(TRecordBuffer Buffer, TBookmark& Data) {
    Data.resize(static_cast<std::size_t>(::BookmarkSize));
    std::memcpy(Data.data(), Buffer + FBookmarkOfs, Data.size());
}

void TMemDataSet::SetBookmarkData(TRecordBuffer Buffer, const TBookmark& Data) {
    if (Data.size() == static_cast<std::size_t>(::BookmarkSize)) std::memcpy(Buffer + FBookmarkOfs, Data.data(), Data.size());
}

TBookmarkFlag TMemDataSet::GetBookmarkFlag(TRecordBuffer Buffer) {
    return static_cast<TBookmarkFlag>(Buffer[FRecInfoOfs + 5]);
}

void TMemDataSet::SetBookmarkFlag(TRecordBuffer Buffer, TBookmarkFlag Value) {
    Buffer[FRecInfoOfs + 5] = static_cast<Byte>(Value);
}

void TMemDataSet::InternalFirst() { FData->SetToBegin(); }

void TMemDataSet::InternalLast() { FData->SetToEnd(); }

void TMemDataSet::InternalGotoBookmark(const TBookmark& Bookmark) {
    TRecBookmark b;
    if (!ToRecBookmark(Bookmark, b)) DatabaseError(SRecordNotFound, this);
    FData->SetToBookmark(&b);
}

void TMemDataSet::InternalSetToRecord(TRecordBuffer Buffer) {
    TRecBookmark b;
    std::memcpy(&b, Buffer + FBookmarkOfs, sizeof b);
    FData->SetToBookmark(&b);
}

void TMemDataSet::InternalInitRecord(TRecordBuffer Buffer) {
    ReleaseBufferRefs(Buffer);
    FData->InitRecord(Buffer);
    if (FData->HasComplexFields()) FData->CreateComplexFields(Buffer, true);
}

void TMemDataSet::InitRecord(TRecordBuffer Buffer) {
    TDataSet::InitRecord(Buffer);
    Store<Integer>(Buffer + FRecInfoOfs, 0);
    Buffer[FRecInfoOfs + 4] = static_cast<Byte>(isAppended);
    Buffer[FRecInfoOfs + 5] = static_cast<Byte>(bfInserted);
    if (FOldRecBuf) FData->InitRecord(FOldRecBuf);
}

void TMemDataSet::ClearCalcFields(TRecordBuffer Buffer) {
    if (FCreateCalcFieldDescs) {
        for (Integer i = 0; i < FData->Fields().Count(); ++i) {
            TFieldDesc* desc = FData->Fields().Items(i);
            if (desc->FieldDescKind() != fdkData) FData->SetNull(desc->FieldNo(), Buffer, true);
        }
    } else if (CalcFieldsSize() > 0) {
        std::memset(Buffer + FData->RecordSize(), 0, static_cast<std::size_t>(CalcFieldsSize()));
    }
}

// --- the active record buffer and field data ------------------------------------------------------

TRecordBuffer TMemDataSet::GetActiveRecBuf() {
    switch (State()) {
        case dsBrowse:
            if (FInCacheProcessing) return NewCacheRecBuf;
            return IsEmpty() ? nullptr : ActiveBuffer();
        case dsBlockRead: return IsEmpty() ? nullptr : ActiveBuffer();
        case dsEdit:
        case dsInsert: return ActiveBuffer();
        case dsCalcFields:
        case dsInternalCalc: return CalcBuffer();
        case dsFilter: return FFilterBuffer;
        case dsNewValue: return FInCacheProcessing ? NewCacheRecBuf : ActiveBuffer();
        case dsOldValue:
            if (FInDeferredPost) return OldDeferredPostBuf;
            if (FInCacheProcessing) return OldCacheRecBuf;
            if (!FOldRecBuf) return nullptr;
            UpdateCursorPos();
            FData->GetOldRecord(FOldRecBuf);
            return FOldRecBuf;
        default: return nullptr;
    }
}

bool TMemDataSet::GetFieldData(TField* Field, void* Buffer) {
    const TDataSetState state = State();
    // Browsing is the state nearly every read comes in: its buffer without the general switch.
    TRecordBuffer rec = state == dsBrowse && !FInCacheProcessing ? (IsEmpty() ? nullptr : ActiveBuffer())
                                                                 : GetActiveRecBuf();
    if (!rec) return false;
    bool isBlank = true;
    if (Field->FieldNo() >= 1) {
        if (Field->FieldNo() > FData->FieldCount()) return false;
        FData->GetField(static_cast<Word>(Field->FieldNo()), rec, Buffer, isBlank);
        return !isBlank;
    }
    static const TDataSetStates readable{dsBrowse, dsEdit, dsInsert, dsCalcFields, dsFilter, dsBlockRead};
    if (!readable.Contains(state)) return false;
    if (FCreateCalcFieldDescs) {
        TFieldDesc* desc = CalcFieldDesc(Field);
        if (!desc) return false;
        FData->GetField(desc->FieldNo(), rec, Buffer, isBlank);
        return !isBlank;
    }
    const Integer at = FData->RecordSize() + Field->Offset();
    if (at + 1 + Field->DataSize() > FRecInfoOfs) return false;
    const bool present = rec[at] != 0;
    if (present && Buffer) std::memcpy(Buffer, rec + at + 1, static_cast<std::size_t>(Field->DataSize()));
    return present;
}

bool TMemDataSet::GetFieldData(Integer FieldNo, void* Buffer) {
    TRecordBuffer rec = GetActiveRecBuf();
    if (!rec || FieldNo < 1 || FieldNo > FData->FieldCount()) return false;
    bool isBlank = true;
    FData->GetField(static_cast<Word>(FieldNo), rec, Buffer, isBlank);
    return !isBlank;
}

bool TMemDataSet::GetFieldData(TField* Field, void* Buffer, bool NativeFormat) {
    const TFieldType type = Field->DataType();
    if (type == ftWideString && Buffer) NativeFormat = true;
    if (type == ftBCD && NativeFormat && Buffer) {
        // The record holds the value as a scaled 64-bit integer; the native form is a TBcd.
        Currency c;
        if (!GetFieldData(Field, &c)) return false;
        TBcd b;
        CurrToBCD(c, b, 32, Field->Size());
        std::memcpy(Buffer, &b, sizeof b);
        return true;
    }
    // What the base does for a native read, without its hop: most reads are native.
    if (NativeFormat || !Buffer) return GetFieldData(Field, Buffer);
    return TDataSet::GetFieldData(Field, Buffer, NativeFormat);
}

void TMemDataSet::SetFieldData(TField* Field, const void* Buffer) {
    const TDataSetState state = State();
    if (!dsWriteModes.Contains(state)) DatabaseError(SNotEditing, this);
    TRecordBuffer rec = GetActiveRecBuf();
    if (!rec) DatabaseError(SNotEditing, this);
    if (Field->FieldNo() >= 1) {
        if (state == dsCalcFields) DatabaseError(SNotEditing, this);
        if (Field->ReadOnly() && state != dsSetKey && state != dsFilter)
            DatabaseErrorFmt(SFieldReadOnly, {Field->DisplayName()}, this);
        Field->Validate(Buffer);
        if (Field->FieldKind() != fkInternalCalc) {
            if (Field->FieldNo() > FData->FieldCount()) DatabaseErrorFmt(SFieldNotFound, {Field->FieldName()}, this);
            FData->PutField(static_cast<Word>(Field->FieldNo()), rec, Buffer);
        }
    } else if (FCreateCalcFieldDescs) {
        TFieldDesc* desc = CalcFieldDesc(Field);
        if (!desc) DatabaseErrorFmt(SFieldNotFound, {Field->FieldName()}, this);
        FData->PutField(desc->FieldNo(), rec, Buffer);
    } else {
        const Integer at = FData->RecordSize() + Field->Offset();
        if (at + 1 + Field->DataSize() > FRecInfoOfs) DatabaseErrorFmt(SFieldNotFound, {Field->FieldName()}, this);
        rec[at] = Buffer ? 1 : 0;
        if (Buffer) std::memcpy(rec + at + 1, Buffer, static_cast<std::size_t>(Field->DataSize()));
    }
    if (state != dsCalcFields && state != dsFilter && state != dsNewValue)
        DataEvent(deFieldChange, reinterpret_cast<NativeInt>(Field));
}

void TMemDataSet::SetFieldData(TField* Field, const void* Buffer, bool NativeFormat) {
    if (Field->DataType() == ftWideString) NativeFormat = true;
    if (Field->DataType() == ftBCD && NativeFormat && Buffer) {
        TBcd b;
        std::memcpy(&b, Buffer, sizeof b);
        Currency c;
        if (!BCDToCurr(b, c)) DatabaseError(SBcdOverflow, this);
        SetFieldData(Field, &c);
        return;
    }
    // What the base does for a native write, without its hop: most writes are native.
    if (NativeFormat || !Buffer) {
        SetFieldData(Field, Buffer);
        return;
    }
    TDataSet::SetFieldData(Field, Buffer, NativeFormat);
}

void TMemDataSet::DataConvert(TField* Field, const void* Source, void* Dest, bool ToNative) {
    // The cache keeps BCD values as a Currency's scaled integer: nothing to convert.
    if (Field->DataType() == ftBCD) {
        std::memcpy(Dest, Source, sizeof(Int64));
        return;
    }
    TDataSet::DataConvert(Field, Source, Dest, ToNative);
}

Variant TMemDataSet::GetStateFieldValue(TDataSetState AState, TField* Field) {
    if (AState == dsOldValue && State() == dsInsert) return Null();
    return TDataSet::GetStateFieldValue(AState, Field);
}

TStream* TMemDataSet::CreateBlobStream(TField* Field, TBlobStreamMode Mode) {
    auto* blobField = Field->BlobFieldOrNull();
    if (!blobField) DatabaseErrorFmt(SFieldAccessError, {Field->DisplayName(), u"BLOB"}, this);
    return new TBlobStream(blobField, Mode);
}

TBlob* TMemDataSet::GetBlob(TField* Field) {
    if (!Field || !Active()) return nullptr;
    TFieldDesc* desc = GetFieldDesc(Field);
    if (!desc) return nullptr;
    if (!FData->IsBlobFieldType(desc->DataType())) throw Exception(u"Field is not BLOB");
    TRecordBuffer rec = GetActiveRecBuf();
    if (!rec) return nullptr;
    return static_cast<TBlob*>(FData->GetObject(desc->FieldNo(), rec));
}

TBlob* TMemDataSet::GetBlob(const String& FieldName) { return GetBlob(FieldByName(FieldName)); }

// --- navigation ----------------------------------------------------------------------------------

Integer TMemDataSet::RecNo() {
    if (!Active()) return 0;
    TRecordBuffer b = State() == dsCalcFields ? CalcBuffer() : (IsEmpty() ? nullptr : ActiveBuffer());
    return b ? BufRecordNo(b) : 0;
}

void TMemDataSet::SetRecNo(Integer Value) {
    CheckBrowseMode();
    DoBeforeScroll();
    UpdateCursorPos();
    FData->SetRecordNo(Value);
    Resync(TResyncMode{rmCenter});
    DoAfterScroll();
}

Integer TMemDataSet::RecordCount() { return Active() ? FData->RecordCount() : 0; }

bool TMemDataSet::BookmarkValid(const TBookmark& Bookmark) {
    TRecBookmark b;
    if (!FData || !ToRecBookmark(Bookmark, b)) return false;
    return FData->BookmarkValid(&b);
}

Integer TMemDataSet::CompareBookmarks(const TBookmark& Bookmark1, const TBookmark& Bookmark2) {
    if (!FData) return 0;
    TRecBookmark b1, b2;
    const bool has1 = ToRecBookmark(Bookmark1, b1), has2 = ToRecBookmark(Bookmark2, b2);
    return FData->CompareBookmarks(has1 ? &b1 : nullptr, has2 ? &b2 : nullptr);
}

bool TMemDataSet::FindRecord(bool Restart, bool GoForward) {
    CheckBrowseMode();
    DoBeforeScroll();
    SetFound(false);
    UpdateCursorPos();
    CursorPosChanged();
    // The temporary filter goes however the search ends: one that raises while it judges the
    // records (a text it cannot convert) would otherwise stay, hiding every row.
    const bool temporary = !Filtered();
    const bool found = ThenClosing(
        [&] {
            if (temporary) {
                InstallFilter();
                FData->FilterUpdated();
            }
            if (Restart) {
                if (GoForward)
                    FData->SetToBegin();
                else
                    FData->SetToEnd();
            }
            if (GoForward)
                FData->GetNextRecord(nullptr);
            else
                FData->GetPriorRecord(nullptr);
            return !FData->Eof() && !FData->Bof();
        },
        [&] {
            if (!temporary) return;
            FData->SetFilterFunc(nullptr);
            FData->SetFilterText(String());
            FData->FilterUpdated();
        });
    if (found) {
        Resync(TResyncMode{rmExact, rmCenter});
        DoAfterScroll();
    }
    SetFound(found);
    return found;
}

// --- editing ------------------------------------------------------------------------------------

void TMemDataSet::FreeDeferredBuf() {
    if (!OldDeferredPostBuf) return;
    if (FData && FData->HasComplexFields()) FData->FreeComplexFields(OldDeferredPostBuf, true);
    FreeScratch(OldDeferredPostBuf);
}

void TMemDataSet::InternalInsert() {
    FInDeferredPost = false;
    FreeDeferredBuf();
    FInInserting = true;
}

void TMemDataSet::InternalEdit() {
    FInDeferredPost = false;
    FreeDeferredBuf();
    FInEditing = true;
    ReleaseBufferRefs(ActiveBuffer());
    FData->EditRecord(ActiveBuffer());
}

void TMemDataSet::InternalAddRecord(TRecordBuffer Buffer, bool Append) {
    if (Append)
        FData->AppendRecord(Buffer);
    else
        FData->InsertRecord(Buffer);
}

void TMemDataSet::InternalDelete() {
    if (!CanModify()) DatabaseError(SDataSetReadOnly, this);
    KeepingErrorAfterChange([this] { FData->DeleteRecord(); });
    FInInserting = FInEditing = false;
}

// The record cache may raise after its change stands (a handler told of it, a verdict on the
// values the server completed): the step is then done with, and the dataset goes on to read
// its records again, so that the record it shows is the cache's current one; the error is told
// when the step ends (StepThenTellError).
void TMemDataSet::KeepingErrorAfterChange(const std::function<void()>& Change) {
    try {
        Change();
    } catch (...) {
        if (!FData->ChangeStored()) throw;
        FErrorAfterStore = std::current_exception();
    }
    FChangeStood = true;
}

// A step made from an after event of another (a delete in AfterPost) keeps its own error: the
// outer step's stays the outer step's to tell, whatever the inner step's caller does with its.
void TMemDataSet::StepThenTellError(const std::function<void()>& Step) {
    const bool outerStood = std::exchange(FChangeStood, false);
    std::exception_ptr outerError = std::exchange(FErrorAfterStore, nullptr);
    try {
        Step();
    } catch (...) {
        // A later part of the step (its reading again, an after event) raised: its error is the
        // one told, once the records shown are those of the change.
        FErrorAfterStore = std::move(outerError);
        if (std::exchange(FChangeStood, outerStood)) ReadAgainAfterChange();
        throw;
    }
    FChangeStood = outerStood;
    std::exception_ptr error = std::exchange(FErrorAfterStore, std::move(outerError));
    if (error) std::rethrow_exception(error);
}

// A step of the cache ends reading the records again: one that fails (a calculated field that
// raised) is read again once more, so that the records shown are never those of before the step.
void TMemDataSet::ResyncAfterCacheStep() {
    try {
        Resync(TResyncMode{});
    } catch (...) {
        ReadAgainAfterChange();
        throw;
    }
}

// The records shown before a change that stood may be gone or elsewhere: shown still, they
// would take the next edit or delete meant for them to the cache's current record. They are
// read again; when that fails too, none is shown until the user moves.
void TMemDataSet::ReadAgainAfterChange() {
    try {
        Resync(TResyncMode{});
    } catch (...) {
        ClearBuffers();
        DataEvent(deDataSetChange, 0);
    }
}

void TMemDataSet::InternalPost() {
    TDataSet::InternalPost();
    ForEachField([this](TField* field) {
        auto* blobField = field->BlobFieldOrNull();
        if (!blobField || field->FieldNo() < 1) return;
        TBlob* blob = GetBlob(field);
        if (blob && blob->CanRollback()) blobField->SetModified(true);
    });
    // Stored, the record is done with: left in edit or insert, it would be posted (and stored at
    // the server) again.
    KeepingErrorAfterChange([this] {
        if (State() == dsEdit)
            FData->PostRecord(ActiveBuffer());
        else
            FData->InsertRecord(ActiveBuffer());
    });
    FInDeferredPost = false;
    FreeDeferredBuf();
    FInInserting = FInEditing = false;
}

void TMemDataSet::Post() {
    StepThenTellError([this] { TDataSet::Post(); });
}

// A delete that stood leaves the deleted record's neighbour current in the cache: shown as it
// was, the deleted record would take the next edit or delete meant for it to that neighbour.
void TMemDataSet::Delete() {
    StepThenTellError([this] { TDataSet::Delete(); });
}

// A cancelled insert leaves the record current before it current in the cache: shown still after
// a reading again that raised, the cancelled record would take the next edit or delete meant for
// it to that record. The cancel stands once the dataset browses again; its records are then read
// again once more, or none is shown until the user moves.
void TMemDataSet::Cancel() {
    StepThenTellError([this] {
        const bool editing = State() == dsEdit || State() == dsInsert;
        try {
            TDataSet::Cancel();
        } catch (...) {
            if (editing && State() == dsBrowse) FChangeStood = true;
            throw;
        }
    });
}

void TMemDataSet::InternalCancel() {
    FInDeferredPost = false;
    FreeDeferredBuf();
    FInInserting = FInEditing = false;
    if (State() == dsEdit)
        FData->CancelRecord(ActiveBuffer());
    else if (State() == dsInsert && FData->HasComplexFields())
        FData->FreeComplexFields(ActiveBuffer(), true);
}

void TMemDataSet::PostToData() {
    if (State() == dsEdit)
        DataSetService()->Updater()->DoUpdate();
    else
        DataSetService()->Updater()->DoAppend();
}

void TMemDataSet::DeferredPost() {
    if (FCachedUpdates) return;
    UpdateRecord();
    if (State() != dsEdit && State() != dsInsert) return;
    DataEvent(deCheckBrowseMode, 0);
    CheckRequiredFields();
    UpdateCursorPos();
    PostToData();
    TRecordBuffer active = ActiveBuffer();
    if (!OldDeferredPostBuf) {
        OldDeferredPostBuf = AllocScratch();
    } else if (FData->HasComplexFields()) {
        FData->FreeComplexFields(OldDeferredPostBuf, true);
    }
    std::memcpy(OldDeferredPostBuf, active, static_cast<std::size_t>(FRecBufSize));
    RefFlag(OldDeferredPostBuf) = 1;
    if (FData->HasComplexFields()) {
        // The copy owns values of its own, so later edits of the active record leave it be.
        FData->CreateComplexFields(OldDeferredPostBuf, true);
        FData->CopyComplexFields(active, OldDeferredPostBuf, false);
        for (Integer i = 0; i < FData->Fields().Count(); ++i) {
            TFieldDesc* desc = FData->Fields().Items(i);
            if (desc->HasParent() || desc->FieldDescKind() != fdkData || !FData->IsBlobFieldType(desc->DataType()))
                continue;
            auto* from = static_cast<TBlob*>(FData->GetObject(desc->FieldNo(), active));
            auto* to = static_cast<TBlob*>(FData->GetObject(desc->FieldNo(), OldDeferredPostBuf));
            to->Assign(from);
        }
    }
    FInDeferredPost = true;
}

void TMemDataSet::ApplyDefaultExpressions() {
    for (Integer i = 0; i < FieldCount(); ++i) {
        TField* field = Fields()->Fields(i);
        String text = field->DefaultExpression();
        if (text.empty()) continue;
        if (!DefaultExpressionOldBehavior && text.size() >= 2 && text.front() == u'\'' && text.back() == u'\'')
            text = text.substr(1, text.size() - 2);
        field->SetAsString(text);
    }
}

void TMemDataSet::DoOnNewRecord() {
    try {
        ApplyDefaultExpressions();
        TDataSet::DoOnNewRecord();
    } catch (...) {
        InternalCancel();
        throw;
    }
}

// --- filters and sorting --------------------------------------------------------------------------

void TMemDataSet::InstallFilter() {
    FData->SetFilterFunc(nullptr);
    FData->SetFilterText(String());
    if (OnFilterRecord()) {
        FData->SetFilterFunc([this](void* recBuf) {
            // The cache hands over its stored record; the handler reads a whole dataset
            // buffer, with calculated fields, so it gets a copy of that shape.
            const Integer size = FCreateCalcFieldDescs && !FCacheCalcFields
                                     ? FData->RecordSize() + FData->CalcRecordSize()
                                     : FData->RecordSize();
            std::memcpy(FFilterBuffer, recBuf, static_cast<std::size_t>(std::min(size, FRecInfoOfs)));
            if (!OnOwnerThread()) {
                // Its calculated fields too are worked out in the worker's own state.
                const TThreadTempState filtering(this, dsFilter);
                if (!FCreateCalcFieldDescs) GetCalcFields(FFilterBuffer);
                return AcceptedByFilterHandler();
            }
            if (!FCreateCalcFieldDescs) GetCalcFields(FFilterBuffer);
            const TDataSetState saved = SetTempState(dsFilter);
            auto restore = Finally([&] { RestoreState(saved); });
            return AcceptedByFilterHandler();
        });
    }
    if (!Trim(Filter()).empty()) FData->SetFilterText(Filter());
    FData->SetFilterCaseInsensitive(FilterOptions().Contains(foCaseInsensitive));
    FData->SetFilterNoPartialCompare(FilterOptions().Contains(foNoPartialCompare));
    FData->SetVerdictsReadOtherDataSets(VerdictsReadOtherDataSets());
}

bool TMemDataSet::HasLookupFields() {
    for (Integer i = 0; i < FieldCount(); ++i)
        if (Fields()->Fields(i)->Lookup()) return true;
    return false;
}

bool TMemDataSet::CachedFieldsReadOtherDataSets() {
    return FCreateCalcFieldDescs && FCacheCalcFields && HasLookupFields();
}

bool TMemDataSet::VerdictsReadOtherDataSets() {
    if (!HasLookupFields()) return false;
    // The data hands every filter a record with its calculated fields worked out, unless they
    // are kept in its rows; without them in the data the record handler works them out.
    if (FCreateCalcFieldDescs) return !FCacheCalcFields;
    return static_cast<bool>(OnFilterRecord());
}

void TMemDataSet::InternalHandleException() {
    std::exception_ptr error = std::current_exception();
    if (!error) return;
    if (OnOwnerThread()) {
        Application->HandleException(this);
        return;
    }
    // A fetch worker judging rows hands the error to the user-interface thread, which shows
    // it when it next handles its messages; the dataset may be gone by then, so it names none.
    TThread::Queue(nullptr, [error] {
        try {
            std::rethrow_exception(error);
        } catch (...) {
            Application->HandleException(nullptr);
        }
    });
}

bool TMemDataSet::AcceptedByFilterHandler() {
    bool accept = true;
    try {
        OnFilterRecord()(this, accept);
    } catch (...) {
        InternalHandleException();
        accept = true;
    }
    return accept;
}

namespace {

// Leaves edit mode before a filter change, as every filter setter does.
void LeaveEditMode(TDataSet* ds) {
    if (!ds->Active()) return;
    ds->CheckBrowseMode();
}

}  // namespace

void TMemDataSet::SetFiltered(bool Value) {
    LeaveEditMode(this);
    if (Active()) UpdateCursorPos();
    TDataSet::SetFiltered(Value);
    if (!Active()) return;
    if (Value) {
        InstallFilter();
    } else {
        FData->SetFilterFunc(nullptr);
        FData->SetFilterText(String());
    }
    FData->FilterUpdated();
    Resync(TResyncMode{});
    First();
}

void TMemDataSet::SetFilterText(const String& Value) {
    LeaveEditMode(this);
    if (Active()) UpdateCursorPos();
    TDataSet::SetFilterText(Value);
    if (!Active() || !Filtered()) return;
    InstallFilter();
    FData->FilterUpdated();
    Resync(TResyncMode{});
    First();
}

void TMemDataSet::SetFilterOptions(TFilterOptions Value) {
    LeaveEditMode(this);
    if (Active()) UpdateCursorPos();
    TDataSet::SetFilterOptions(Value);
    if (!Active() || !Filtered()) return;
    InstallFilter();
    FData->FilterUpdated();
    Resync(TResyncMode{});
    First();
}

void TMemDataSet::SetOnFilterRecord(const TFilterRecordEvent& Value) {
    LeaveEditMode(this);
    if (Active()) UpdateCursorPos();
    TDataSet::SetOnFilterRecord(Value);
    if (!Active() || !Filtered()) return;
    InstallFilter();
    FData->FilterUpdated();
    Resync(TResyncMode{});
    First();
}

void TMemDataSet::SetIndexFieldNames(const String& Value) {
    if (Active()) {
        CheckBrowseMode();
        UpdateCursorPos();
    }
    auto* mem = dynamic_cast<TMemData*>(FData);
    if (mem) {
        try {
            mem->SetIndexFieldNames(Value);
        } catch (...) {
            // A text the cache refused leaves it with the sort it had; one it took but could not
            // sort by (a comparison or a calculated column raised) is the sort it keeps now. The
            // dataset names the same.
            FIndexFieldNames = mem->IndexFieldNames();
            throw;
        }
    }
    FIndexFieldNames = Value;
    if (Active() && mem && mem->IndexFields().Count() > 0) Resync(TResyncMode{});
}

void TMemDataSet::ReleaseSortMemory() {
    if (auto* mem = dynamic_cast<TMemData*>(FData)) mem->ReleaseSortMemory();
}

void TMemDataSet::SetSparseArrays(bool Value) {
    UnPrepare();
    TDataSet::SetSparseArrays(Value);
    if (FData) FData->SetSparseArrays(Value);
}

// --- cached updates ---------------------------------------------------------------------------------

void TMemDataSet::SetCachedUpdates(bool Value) {
    if (Value == FCachedUpdates) return;
    CheckInactive();
    FCachedUpdates = Value;
    if (FData) FData->SetCachedUpdates(Value);
}

void TMemDataSet::SetLocalUpdate(bool Value) {
    FLocalUpdate = Value;
    if (FData) FData->SetLocalUpdate(Value);
}

void TMemDataSet::CheckCachedUpdateMode() {
    if (!FCachedUpdates) DatabaseError(u"Not in cached update mode", this);
}

TUpdateRecordTypes TMemDataSet::UpdateRecordTypes() {
    CheckCachedUpdateMode();
    return FUpdateRecordTypes;
}

void TMemDataSet::SetUpdateRecordTypes(TUpdateRecordTypes Value) {
    CheckCachedUpdateMode();
    if (Active()) CheckBrowseMode();
    FUpdateRecordTypes = Value;
    TItemTypes types;
    if (Value.Contains(rtUnmodified)) types.Include(isUnmodified);
    if (Value.Contains(rtModified)) types.Include(isUpdated);
    if (Value.Contains(rtInserted)) types.Include(isAppended);
    if (Value.Contains(rtDeleted)) types.Include(isDeleted);
    if (FData) FData->SetFilterItemTypes(types);
    if (Active()) Resync(TResyncMode{});
}

TUpdateStatus TMemDataSet::UpdateStatus() {
    if (!FCachedUpdates || !Active() || IsEmpty()) return usUnmodified;
    TRecordBuffer b = State() == dsCalcFields ? CalcBuffer() : ActiveBuffer();
    return b ? static_cast<TUpdateStatus>(b[FRecInfoOfs + 4]) : usUnmodified;
}

TUpdateAction TMemDataSet::UpdateResult() {
    if (!FData) return uaApplied;
    UpdateCursorPos();
    const TUpdateRecAction r = FData->GetUpdateResult();
    return r == urNone || r == urSuspended ? uaApplied : static_cast<TUpdateAction>(r);
}

void TMemDataSet::ApplyUpdates() { ApplyUpdates(TUpdateRecKinds{ukUpdate, ukInsert, ukDelete}); }

void TMemDataSet::ApplyUpdates(TUpdateRecKinds UpdateRecKinds) {
    CheckActive();
    ReleaseAllBufferRefs();
    if (State() != dsBrowse) Post();
    CheckCachedUpdateMode();
    UpdateCursorPos();
    NewCacheRecBuf = AllocScratch();
    OldCacheRecBuf = AllocScratch();
    FInCacheProcessing = true;
    ThenClosing(
        [&] {
            FData->SetCacheRecBuf(NewCacheRecBuf, OldCacheRecBuf);
            FData->ApplyUpdates(UpdateRecKinds);
        },
        [&] {
            FInCacheProcessing = false;
            FData->SetCacheRecBuf(nullptr, nullptr);
            FreeScratch(NewCacheRecBuf);
            FreeScratch(OldCacheRecBuf);
            ResyncAfterCacheStep();
        });
}

void TMemDataSet::CommitUpdates() {
    CheckActive();
    ReleaseAllBufferRefs();
    CheckCachedUpdateMode();
    UpdateCursorPos();
    NewCacheRecBuf = AllocScratch();
    OldCacheRecBuf = AllocScratch();
    FInCacheProcessing = true;
    ThenClosing(
        [&] {
            FData->SetCacheRecBuf(NewCacheRecBuf, OldCacheRecBuf);
            FData->CommitUpdates();
        },
        [&] {
            FInCacheProcessing = false;
            FData->SetCacheRecBuf(nullptr, nullptr);
            FreeScratch(NewCacheRecBuf);
            FreeScratch(OldCacheRecBuf);
            ResyncAfterCacheStep();
        });
}

void TMemDataSet::RunOnCache(const std::function<void()>& Operation) {
    CheckActive();
    ReleaseAllBufferRefs();
    Cancel();
    CheckCachedUpdateMode();
    FInCacheProcessing = true;
    ThenClosing(Operation, [&] {
        FInCacheProcessing = false;
        ResyncAfterCacheStep();
    });
}

void TMemDataSet::CancelUpdates() {
    RunOnCache([&] { FData->CancelUpdates(); });
}

void TMemDataSet::RestoreUpdates() {
    RunOnCache([&] { FData->RestoreUpdates(); });
}

void TMemDataSet::RevertRecord() {
    CheckActive();
    ReleaseBufferRefs(ActiveBuffer());
    if (State() == dsEdit || State() == dsInsert || State() == dsSetKey) Cancel();
    CheckCachedUpdateMode();
    UpdateCursorPos();
    // A revert that stands whole when its handler's error is told shows its old values.
    ThenClosing([&] { FData->RevertRecord(); }, [&] { ResyncAfterCacheStep(); });
}

// --- small overrides -------------------------------------------------------------------------------

TClass TMemDataSet::GetFieldClass(TFieldType FieldType) { return DataSetService()->GetFieldClass(FieldType); }

void TMemDataSet::Assign(TPersistent* Source) {
    if (auto* src = dynamic_cast<TMemDataSet*>(Source)) {
        SetCachedUpdates(src->FCachedUpdates);
        FLocalConstraints = src->FLocalConstraints;
        SetLocalUpdate(src->FLocalUpdate);
        return;
    }
    TDataSet::Assign(Source);
}
