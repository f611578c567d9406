// TOCIRecordSet: the describe loop, execute and fetch of a query into the record cache, block
// by block, with a side buffer for the columns converted after each fetch.
#include "dataaccess/oracle/OraClasses.h"

#include "dataaccess/oracle/OraError.h"

#include <cstring>

namespace {

constexpr Integer RecordSetDefaultFetchRows = 25;

bool IsAnsiTextSub(Word t) { return t == dcAnsiString || t == dcOraNChar; }
bool IsWideTextSub(Word t) { return t == dcWideString || t == dcOraNWideChar; }

// Long text described as text: a memo whose sub data type names the text form.
bool IsLongTextField(const TFieldDesc* f) {
    return (f->DataType() == dcMemo || f->DataType() == dcWideMemo || f->DataType() == dcBlob) &&
           (IsAnsiTextSub(f->SubDataType()) || IsWideTextSub(f->SubDataType()));
}

bool IsConvertedType(Word t) { return t == dcInt64 || t == dcBCD || t == dcFMTBCD || t == dcSQLTimeStamp; }

}  // namespace

TOCIRecordSet::TOCIRecordSet() { FFetchRows = RecordSetDefaultFetchRows; }

TOCIRecordSet::~TOCIRecordSet() {
    try {
        Close();
    } catch (...) {
    }
    FreeFetchBlock();
}

// --- Command and connection -------------------------------------------------------------------

void TOCIRecordSet::CreateCommand() { AttachCommand(new TOCICommand()); }

void TOCIRecordSet::AttachCommand(TCRCommand* Command) {
    TCRRecordSet::AttachCommand(Command);
    FOraCommand = static_cast<TOCICommand*>(Command);
    FOraConnection = FOraCommand ? FOraCommand->Connection() : nullptr;
}

void TOCIRecordSet::SetConnection(TCRConnection* Value) {
    TCRRecordSet::SetConnection(Value);
    FOraConnection = static_cast<TOCIConnection*>(Value);
}

bool TOCIRecordSet::RowsReturn() {
    return FCommandType != ctUnknown ? TCRRecordSet::RowsReturn() : OraCommand()->RowsReturn();
}

bool TOCIRecordSet::SetProp(Integer Prop, const Variant& Value) {
    switch (Prop) {
        case prFetchRows:
            // The fetch block is laid out for the old count.
            FreeFetchBlock();
            return TCRRecordSet::SetProp(Prop, Value);
        case prFieldsAsString: return OraCommand()->SetProp(prFieldsAsString, Value);
        case prAutoClose: FAutoClose = Value.AsBoolean(); return true;
        case prDeferredLobRead: FDeferredLobRead = Value.AsBoolean(); return true;
        default: return TCRRecordSet::SetProp(Prop, Value);
    }
}

bool TOCIRecordSet::GetProp(Integer Prop, Variant& Value) {
    switch (Prop) {
        case prRowsFetched: Value = Integer(OraCommand()->FetchedRows()); return true;
        case prAutoClose: Value = FAutoClose; return true;
        case prDeferredLobRead: Value = FDeferredLobRead; return true;
        case prHasObjectFields: Value = FHasObjectFields; return true;
        default: return TCRRecordSet::GetProp(Prop, Value);
    }
}

// --- Life -------------------------------------------------------------------------------------

void TOCIRecordSet::InternalPrepare() {
    TOCICommand* command = OraCommand();
    if (command->NativeCursor()) command->Prepare();
    const Word type = command->GetSQLType();
    if (type == SQL_UNKNOWN)
        FCommandType = ctUnknown;
    else
        FCommandType = type == SQL_SELECT || command->RowsReturn() ? ctCursor : ctStatement;
}

void TOCIRecordSet::InternalUnPrepare() {
    TOCICommand* command = OraCommand();
    if (command->GetCursorState() != csInactive) command->Finish();
    FCommandType = ctUnknown;
}

void TOCIRecordSet::InternalOpen(bool DisableInitFields) {
    FNoData = false;
    TCRRecordSet::InternalOpen(DisableInitFields);
}

void TOCIRecordSet::InternalClose() {
    TOCICommand* command = OraCommand();
    if (command->GetCursorState() > csPrepared) command->SetCursorState(csPrepared);
    FNoData = false;
    FreeFetchBlock();
    if (!FPrepared) InternalUnPrepare();
}

void TOCIRecordSet::InternalInitFields() {
    TOCICommand* command = OraCommand();
    const bool wasInactive = command->GetCursorState() == csInactive;
    if (wasInactive) command->Prepare();
    auto restore = Finally([&] {
        if (wasInactive && command->GetCursorState() != csInactive) command->Finish();
    });
    if (command->GetSQLType() != SQL_SELECT) return;
    if (command->OCICallStyle() == OCI80 && command->GetCursorState() < csExecuted) {
        if (command->GetCursorState() < csBound) command->BindParams();
        command->InternalExecute(OCI_DESCRIBE_ONLY);
    }
    FHasConvertedFields = false;
    FHasObjectFields = false;
    for (Integer n = 1;; ++n) {
        auto* field = GetFieldDescType()->Create<TFieldDesc>();
        bool described = false;
        try {
            described = command->GetFieldDesc(n, field, FFlatBuffers, FLongStrings);
        } catch (...) {
            field->Free();
            throw;
        }
        if (!described) {
            field->Free();
            break;
        }
        field->SetActualName(field->Name());
        field->SetFieldNo(Word(FFields.Count() + 1));
        if (IsConvertedType(field->DataType())) FHasConvertedFields = true;
        const Word type = field->DataType();
        if (type == dcObject || type == dcReference || type == dcArray || type == dcTable || type == dcOraXML)
            FHasObjectFields = true;
        FFields.Add(field);
    }
    TCRTablesInfo* tables = TablesInfo();
    tables->Clear();
    command->SQLInfo()->ParseTablesInfo(command->SQL(), tables);
    tables->SetCaseSensitive(true);
}

void TOCIRecordSet::InitFields() {
    TCRRecordSet::InitFields();
    if (FDataSize % 2 == 0) return;
    const Integer oldRecordSize = FRecordSize;
    ++FDataSize;
    FRecordSize = FDataSize + GetIndicatorSize();
    if (FRecordSize % 2 == 0) ++FRecordSize;
    for (Integer i = 0; i < FFields.Count(); ++i) {
        TFieldDesc* field = FFields.Items(i);
        if (field->FieldDescKind() == fdkCalculated) field->SetOffset(field->Offset() + FRecordSize - oldRecordSize);
    }
    FBlockMan.SetRecordSize(FRecordSize);
}

void TOCIRecordSet::ExecCommand() {
    TCRRecordSet::ExecCommand();
    InternalPrepare();
}

void TOCIRecordSet::ExecuteAndFetch(bool DisableInitFields) {
    TOCICommand* command = OraCommand();
    if (command->NativeCursor() && command->GetCursorState() < csExecuted) {
        if (command->GetCursorState() == csInactive) command->Prepare();
        InternalPrepare();
        command->CheckRowsReturn();
        if (command->GetSQLType() != SQL_NOBIND) command->BindParams();
        // The library's first fetch executes a prepared query together with its first block;
        // the direct client has no such form.
        if (!(command->GetSQLType() == SQL_SELECT && command->OCICallStyle() == OCI80 &&
              command->GetCursorState() == csPrepared && !IsDirectMode()))
            command->Exec();
    }
    command->CheckRowsReturn();
    if (!DisableInitFields && (!FPrepared || FieldCount() == 0)) InitFields();
    if (FFetchAll)
        FetchAll();
    else
        FetchRows(false);
}

// --- Fetch ------------------------------------------------------------------------------------

bool TOCIRecordSet::FetchRows(bool Backwards) {
    TOCICommand* command = OraCommand();
    const TCursorState state = command->GetCursorState();
    if (Backwards || state == csInactive || state == csFetched) return false;
    bool cancel = false;
    NotifyBeforeFetch(cancel);
    if (cancel) {
        if (FAutoClose) command->InternalCancel();
        return false;
    }
    bool rows = false;
    try {
        rows = FetchBlockRows();
    } catch (...) {
        FEOF = true;
        NotifyAfterFetch();
        throw;
    }
    NotifyAfterFetch();
    if (command->GetCursorState() == csFetched && FAutoClose) {
        // The server cursor goes; the rows and the command type stay.
        const TCommandType type = FCommandType;
        command->Finish();
        FCommandType = type;
        FPrepared = false;
    }
    return rows;
}

bool TOCIRecordSet::GoesThroughFetchBlock(TFieldDesc* Field) const {
    const Word type = Field->DataType();
    if (IsLongTextField(Field)) return true;
    if (type == dcBlob || type == dcMemo || type == dcWideMemo) return false;
    return IsConvertedType(type) || IsComplexFieldType(type);
}

Integer TOCIRecordSet::FetchBlockBytes(TFieldDesc* Field) const {
    const Word type = Field->DataType();
    const Integer length = Field->Length();
    if (type == dcAnsiStringRef || (IsLongTextField(Field) && IsAnsiTextSub(Field->SubDataType())))
        return length + 1;
    if (type == dcWideStringRef || (IsLongTextField(Field) && IsWideTextSub(Field->SubDataType())))
        return length * 2 + 2;
    if (type == dcInt64 || type == dcBCD || type == dcFMTBCD || type == dcOraNumber) return 22;
    if (type == dcVarBytesRef) return length + 2;
    if (type == dcOraXML) return Integer(2 * sizeof(void*));
    return Integer(sizeof(void*));
}

void TOCIRecordSet::LayOutFetchBlock() {
    FFetchBlockOffsets.assign(std::size_t(FFields.Count()), -1);
    Integer size = 0;
    for (Integer i = 0; i < FFields.Count(); ++i) {
        TFieldDesc* field = FFields.Items(i);
        if (field->HasParent() || field->FieldDescKind() == fdkCalculated || !GoesThroughFetchBlock(field)) continue;
        FFetchBlockOffsets[std::size_t(i)] = size;
        // Rows stay aligned for the handles some columns keep.
        size += (FetchBlockBytes(field) + Integer(sizeof(void*)) - 1) / Integer(sizeof(void*)) *
                Integer(sizeof(void*));
    }
    FFetchBlockItemSize = size;
    if (size > 0) FFetchBlock.assign(std::size_t(size) * std::size_t(std::max(FFetchRows, 1)), 0);
}

void TOCIRecordSet::FreeFetchBlock() {
    FFetchBlock.clear();
    FFetchBlock.shrink_to_fit();
}

sb2* TOCIRecordSet::Indicator(void* RecBuf, Integer FieldIndex) const {
    return reinterpret_cast<sb2*>(static_cast<Byte*>(RecBuf) + FDataSize + FieldIndex * 2);
}

std::vector<PItemHeader> TOCIRecordSet::TakeBlockItems(Integer Rows) {
    PBlockHeader block = nullptr;
    FBlockMan.AllocBlock(block, Word(Rows));
    const std::size_t stride = std::size_t(FBlockMan.ItemSize());
    Byte* first = reinterpret_cast<Byte*>(block) + BlockHeaderSize;
    // Onto the free list in reverse, so that the allocations below take them in order.
    for (Integer i = Rows - 1; i >= 0; --i) {
        auto* item = reinterpret_cast<PItemHeader>(first + stride * std::size_t(i));
        item->Block = block;
        item->Flag = ItemFree;
        item->Serial = 0;
        item->Rollback = nullptr;
        item->Prev = nullptr;
        item->Next = FBlockMan.FirstFree;
        if (FBlockMan.FirstFree) FBlockMan.FirstFree->Prev = item;
        FBlockMan.FirstFree = item;
    }
    std::vector<PItemHeader> items(static_cast<std::size_t>(Rows));
    for (PItemHeader& item : items) FBlockMan.AllocItem(item);
    return items;
}

void TOCIRecordSet::DefineBlock(Byte* FirstRecord) {
    TOCICommand* command = OraCommand();
    const Integer itemSkip = FBlockMan.ItemSize();
    for (Integer i = 0; i < FFields.Count(); ++i) {
        TFieldDesc* field = FFields.Items(i);
        if (field->HasParent() || field->FieldDescKind() == fdkCalculated) continue;
        sb2* indicator = Indicator(FirstRecord, i);
        const Integer offset = FFetchBlockOffsets[std::size_t(i)];
        if (offset >= 0) {
            const Word type = field->DataType();
            // Value objects (LOBs, timestamps, numbers, cursors) are not fetched by this road yet.
            if (!IsLongTextField(field) && type != dcInt64 && type != dcBCD && type != dcFMTBCD && !IsHeapFieldType(type))
                throw Exception(u"Data type is not supported");
            // Heap text, long text and numbers are read as text, bytes or the 22-byte number.
            Integer length = field->Length();
            Word defineType = type, defineSub = field->SubDataType();
            if (IsLongTextField(field)) {
                defineType = IsWideTextSub(defineSub) ? dcWideStringRef : dcAnsiStringRef;
            } else if (type == dcInt64 || type == dcBCD || type == dcFMTBCD) {
                defineType = dcOraNumber;
            }
            command->DefineArrayData(field->ActualFieldNo(), defineType, defineSub, length, FFetchBlock.data() + offset,
                                     indicator, nullptr, itemSkip, FFetchBlockItemSize);
        } else if (field->DataType() == dcBlob || field->DataType() == dcMemo || field->DataType() == dcWideMemo) {
            // LONG and LONG RAW need the dynamic define, which this layer does not carry yet.
            throw Exception(u"Data type is not supported");
        } else {
            command->DefineArrayData(field->ActualFieldNo(), field->DataType(), field->SubDataType(), field->Length(),
                                     FirstRecord + field->Offset(), indicator, nullptr, itemSkip, itemSkip);
        }
    }
}

void TOCIRecordSet::ConvertRow(Byte* Record, Byte* FetchRow) {
    for (Integer i = 0; i < FFields.Count(); ++i) {
        const Integer offset = FFetchBlockOffsets[std::size_t(i)];
        if (offset < 0) continue;
        TFieldDesc* field = FFields.Items(i);
        const Byte* from = FetchRow + offset;
        Byte* to = Record + field->Offset();
        const bool isNull = *Indicator(Record, i) < 0;
        const Word type = field->DataType();
        if (IsLongTextField(field)) {
            if (isNull) continue;
            auto* blob = static_cast<TBlob*>(LoadAt<Pointer>(to));
            if (!blob) continue;
            const bool wide = IsWideTextSub(field->SubDataType());
            const std::size_t units = wide ? std::u16string_view(reinterpret_cast<const char16_t*>(from)).size()
                                           : std::strlen(reinterpret_cast<const char*>(from));
            if (units > 0) blob->Write(0, Cardinal(units * (wide ? 2 : 1)), from);
            continue;
        }
        switch (type) {
            case dcInt64:
                if (!isNull) StoreAt<Int64>(to, BcdToInt64(OraNumberVarToBcd(from)));
                break;
            case dcBCD: {
                Currency amount;
                if (!isNull) BCDToCurr(OraNumberVarToBcd(from), amount);
                StoreAt<Int64>(to, isNull ? 0 : amount.Raw());
                break;
            }
            case dcFMTBCD:
                if (!isNull) {
                    const TBcd bcd = OraNumberVarToBcd(from);
                    std::memcpy(to, &bcd, sizeof bcd);
                }
                break;
            case dcAnsiStringRef:
                StoreAt<Pointer>(to, isNull ? nullptr
                                          : FStringHeap->AllocStr(reinterpret_cast<const AnsiChar*>(from),
                                                                  field->Fixed() && FTrimFixedChar));
                break;
            case dcWideStringRef:
                StoreAt<Pointer>(to, isNull ? nullptr
                                          : FStringHeap->AllocWideStr(reinterpret_cast<const WideChar*>(from),
                                                                      field->Fixed() && FTrimFixedChar));
                break;
            case dcVarBytesRef:
                if (isNull) {
                    StoreAt<Pointer>(to, nullptr);
                } else {
                    const Word length = LoadAt<Word>(from);
                    Pointer buf = FStringHeap->NewBuf(Integer(length) + 2);
                    std::memcpy(buf, from, std::size_t(length) + 2);
                    StoreAt<Pointer>(to, buf);
                }
                break;
            default: break;
        }
    }
}

void TOCIRecordSet::LinkFetchedItems(const std::vector<PItemHeader>& Items, Integer Fetched) {
    for (Integer k = 0; k < Fetched; ++k) {
        PItemHeader item = Items[std::size_t(k)];
        item->Prev = FLastItem;
        item->Next = nullptr;
        item->Order = FLastItem ? FLastItem->Order + 1 : 1;
        item->Status = isUnmodified;
        item->UpdateResult = urNone;
        item->FilterResult = fsNotChecked;
        if (FLastItem)
            FLastItem->Next = item;
        else
            FFirstItem = item;
        FLastItem = item;
    }
    if (Fetched == 0) return;
    UpdateCachedBuffer(Items.front(), Items[std::size_t(Fetched) - 1]);
    if (!IsFiltered() || FFetchAll) {
        FRecordCount += Fetched;
        return;
    }
    for (Integer k = 0; k < Fetched; ++k)
        if (!OmitRecord(Items[std::size_t(k)])) ++FRecordCount;
}

bool TOCIRecordSet::FetchBlockRows() {
    TOCICommand* command = OraCommand();
    if (command->GetCursorState() <= csPrepared) return false;
    const Integer rows = std::max(FFetchRows, 1);
    if (FUniDirectional && FFirstItem) FreeData();
    const bool sideBuffer = HasComplexFields() || FHasConvertedFields;
    if (sideBuffer && FFetchBlock.empty()) LayOutFetchBlock();
    if (!sideBuffer) FFetchBlockOffsets.assign(std::size_t(FFields.Count()), -1);

    std::vector<PItemHeader> items = TakeBlockItems(rows);
    auto giveBack = [&](Integer from) {
        for (Integer k = Integer(items.size()) - 1; k >= from; --k) {
            Byte* record = TBlockManager::GetRecordPtr(items[std::size_t(k)]);
            if (HasComplexFields()) FreeComplexFields(record, true);
            FBlockMan.FreeItem(items[std::size_t(k)]);
        }
    };
    for (PItemHeader item : items) {
        Byte* record = TBlockManager::GetRecordPtr(item);
        std::memset(record, 0, std::size_t(FRecordSize));
        if (HasComplexFields()) CreateComplexFields(record, true);
    }
    Integer fetched = 0;
    try {
        DefineBlock(TBlockManager::GetRecordPtr(items.front()));
        fetched = command->InternalFetch(rows);
        for (Integer k = 0; k < fetched; ++k)
            ConvertRow(TBlockManager::GetRecordPtr(items[std::size_t(k)]),
                       FFetchBlock.data() + std::size_t(k) * std::size_t(FFetchBlockItemSize));
    } catch (...) {
        // The rows held before stay as they were.
        giveBack(0);
        throw;
    }
    if (fetched < rows) FNoData = true;
    giveBack(fetched);
    LinkFetchedItems(items, fetched);
    const TCursorState state = command->GetCursorState();
    if (sideBuffer && (state == csInactive || state == csFetched)) FreeFetchBlock();
    return fetched > 0;
}
