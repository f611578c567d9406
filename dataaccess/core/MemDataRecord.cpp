// TData: record layout, typed field access, complex values, record buffers and life cycle.
#include "dataaccess/core/CLRClasses.h"
#include "dataaccess/core/MemData.h"
#include "dataaccess/core/MemDataInternal.h"
#include "dataaccess/core/MemUtils.h"

#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Format.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>

// Lays out record buffers and moves values between them and callers. InitFields gives each
// top-level field an offset; the data is followed by null indicators, and calculated fields begin
// behind the record itself. GetField and PutField check the null state and convert by type, while
// children of object fields go through the object stored in their top parent. Variants, blobs and
// heap texts are pointers in the buffer, so whoever copies a buffer must also create, copy, count
// or free what they name. EditRecord, then PostRecord or CancelRecord, pass that ownership between
// the stored record and the edit buffer.
TWaitProc StartWaitProc;
TWaitProc StopWaitProc;
TApplicationTitleProc ApplicationTitleProc;

void CallStartWaitHook() {
    if (StartWaitProc) StartWaitProc();
}

void CallStopWaitHook() {
    if (StopWaitProc) StopWaitProc();
}

String GetApplicationTitle() { return ApplicationTitleProc ? ApplicationTitleProc() : String(); }

namespace {

// Values sit at any byte offset of a record buffer, so every access copies bytes.
using MemDataInternal::Load;
using MemDataInternal::Store;
using MemDataInternal::WideZLen;
using MemDataInternal::RoundToScale;

// Does not read beyond bound: text that fills the field without a zero has length bound, and a
// bound of zero or less gives 0.
Integer AnsiZLen(const Byte* s, Integer bound) {
    if (bound <= 0) return 0;
    const void* end = std::memchr(s, 0, static_cast<std::size_t>(bound));
    return end ? static_cast<Integer>(static_cast<const Byte*>(end) - s) : bound;
}

// Copies at most bound characters of size unitSize, turning each lone LF into CR LF when
// convert is set; a pair that would not fit is cut to the bound. Always terminates dest,
// which holds bound + 1 characters.
void CopyText(const Byte* src, Integer srcLen, Byte* dest, Integer bound, Integer unitSize, bool convert) {
    // Text without a line feed to widen (the common case: every text cell read) is copied whole.
    bool plain = !convert;
    // Just single-byte text is searched beforehand; wide text with conversion on takes the loop
    // below even without a line feed.
    if (!plain && unitSize == 1) plain = std::memchr(src, '\n', static_cast<std::size_t>(srcLen)) == nullptr;
    if (plain) {
        // A negative length or bound counts as zero, so the terminator is still written at the
        // start.
        const std::size_t n = static_cast<std::size_t>(std::max(std::min(srcLen, bound), 0)) * static_cast<std::size_t>(unitSize);
        std::memcpy(dest, src, n);
        dest[n] = 0;
        if (unitSize == 2) dest[n + 1] = 0;
        return;
    }
    auto at = [&](const Byte* p, Integer i) -> UInt64 {
        return unitSize == 1 ? p[i] : Load<WideChar>(p + 2 * i);
    };
    auto put = [&](Integer i, UInt64 c) {
        if (unitSize == 1)
            dest[i] = static_cast<Byte>(c);
        else
            Store<WideChar>(dest + 2 * i, static_cast<WideChar>(c));
    };
    Integer d = 0;
    for (Integer s = 0; s < srcLen && d < bound; ++s) {
        const UInt64 c = at(src, s);
        // An LF that already follows a CR is copied as it is, so CR LF does not become CR CR LF.
        if (convert && c == '\n' && (s == 0 || at(src, s - 1) != '\r')) {
            put(d++, '\r');
            // With room for two characters, "a", LF gives "a", CR: the LF is dropped, and the
            // terminator still has its place.
            if (d >= bound) break;
        }
        put(d++, c);
    }
    put(d, 0);
}

}  // namespace

// The stored value is what fixed notation with 18 significant digits and scale decimals reads
// back as. Arithmetic gives the same answer wherever the decimal cut is not a near tie: the
// 18-digit rounding moves |value| x 10^scale by at most 5e-18 of itself, so when the fraction
// lies farther than that from one half, rounding the product half away from zero picks the
// same integer, and dividing it by the power of ten rounds as reading the text does. Near ties,
// large products, non-finite values and scales beyond 18 go through the text.
Double MemDataInternal::RoundToScale(Double value, Word scale) {
    // A scale of 0 means that no scale applies, not rounding to whole numbers.
    if (scale == 0) return value;
    static constexpr long double Powers[] = {1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,
                                             1e7L,  1e8L,  1e9L,  1e10L, 1e11L, 1e12L, 1e13L,
                                             1e14L, 1e15L, 1e16L, 1e17L, 1e18L};
    if (std::isfinite(value) && scale <= 18) {
        const long double power = Powers[scale];
        const long double scaled = std::fabs(static_cast<long double>(value)) * power;
        if (scaled < 1e15L) {
            const long double whole = std::floor(scaled);
            const long double fraction = scaled - whole;
            // 1.237 at scale 2 gives 123.7, whose fraction is clear of one half, so 124 units make
            // 1.24. 0.125 gives exactly 12.5, a tie, and is left to the text.
            if (std::fabs(fraction - 0.5L) > scaled * 1e-17L + 1e-30L) {
                const long double units = fraction > 0.5L ? whole + 1 : whole;
                if (units == 0) return 0.0;  // the text of zero carries no sign
                const auto magnitude = static_cast<Double>(units / power);
                return value < 0 ? -magnitude : magnitude;
            }
        }
    }
    return static_cast<Double>(StrToFloat(FloatToStrF(value, ffFixed, 18, scale)));
}

// --- Construction and life ----------------------------------------------------------------------

TData::TData() : FStringHeap(std::make_unique<TStringHeap>()) {}

// Filter nodes are plain pointers on a chain and have to be freed by hand; the string heap goes
// with its smart pointer.
TData::~TData() { FreeFilterExpression(); }

void TData::InitData() {
    // With no records the position is at the beginning and at the end at once.
    FBOF = true;
    FEOF = true;
    FRecordCount = 0;
    FRecordNoOffset = 0;
}

void TData::FreeData() { InitData(); }

// Does nothing when already open. FActive is set last, so a failed Open leaves the data closed,
// with its records and filter tree released.
void TData::Open() {
    if (FActive) return;
    InitData();
    try {
        InternalOpen(false);
        try {
            ParseFilter(FFilterText);
        } catch (...) {
            // Needed just here: once InternalOpen has succeeded, a filter that does not parse has
            // to undo it, whereas a failure of InternalOpen itself goes straight to the outer
            // handler.
            InternalClose();
            throw;
        }
    } catch (...) {
        FreeData();
        FreeFilterExpression();
        throw;
    }
    FActive = true;
}

void TData::Close() {
    // The guard runs even when InternalClose throws, so the data ends up closed in any case. The
    // filter tree goes before the fields because its nodes point to their descriptors. Prepared
    // data keeps its fields for the next Open.
    auto cleanUp = Finally([this] {
        FActive = false;
        FreeData();
        FreeFilterExpression();
        if (FAutoInitFields && !FPrepared) ClearFields();
    });
    if (FActive) InternalClose();
}

void TData::Prepare() {
    InternalPrepare();
    FPrepared = true;
}

void TData::UnPrepare() {
    if (!FPrepared) return;
    FPrepared = false;
    if (FAutoInitFields) ClearFields();
    InternalUnPrepare();
}

void TData::Reopen() {
    Close();
    Open();
}

void TData::SetCachedUpdates(bool value) {
    if (value == FCachedUpdates) return;
    // Pending changes are cancelled while the flag still says that updates are cached.
    if (!value) CancelUpdates();
    FCachedUpdates = value;
    // Turning caching on resets the visible kinds to these three, whatever was chosen before.
    if (value) FFilterItemTypes = TItemTypes{isUnmodified, isUpdated, isAppended};
}

void TData::DoOnAppend() {
    if (OnAppend) OnAppend();
}
void TData::DoOnDelete() {
    if (OnDelete) OnDelete();
}
void TData::DoOnUpdate() {
    if (OnUpdate) OnUpdate();
}
void TData::DoOnCacheChanged() {
    if (OnCacheChanged) OnCacheChanged();
}
void TData::DoOnCacheApplied() {
    if (OnCacheApplied) OnCacheApplied();
}
void TData::DoOnCacheCanceled() {
    if (OnCacheCanceled) OnCacheCanceled();
}

void TData::ApplyRecord(TUpdateRecKind updateKind, TUpdateRecAction& action, bool lastItem) {
    if (OnApplyRecord) OnApplyRecord(updateKind, action, lastItem);
}

// --- Descriptors and layout -------------------------------------------------------------------

String TData::GetArrayElementName(TObjectType*, Integer index) { return DefaultArrayElementName(index); }

void TData::CreateObjectFields(TObjectType* objectType, TFieldDesc* parentField) {
    FFields.CreateObjectFields(objectType, parentField, GetFieldDescType(), FSparseArrays,
                               [this](TObjectType* type, Integer index) { return GetArrayElementName(type, index); });
}

void TData::ClearFields() {
    FFields.Clear();
    if (OnFieldsChanged) OnFieldsChanged();
}

// Rebuilds the field list when fields are automatic, then assigns offsets. Buffers allocated
// earlier do not fit the new layout.
void TData::InitFields() {
    if (FAutoInitFields) {
        {
            // Clearing the list would announce a change while it is still empty; with the callback
            // set aside, listeners hear of it once, at the end, when the offsets are known.
            TOnFieldsChanged silenced = std::move(OnFieldsChanged);
            auto restore = Finally([&] { OnFieldsChanged = std::move(silenced); });
            // A callable that was moved from need not be empty, so it is cleared explicitly.
            OnFieldsChanged = nullptr;
            ClearFields();
        }
        InternalInitFields();
        if (OnGetCachedFields) OnGetCachedFields();
        FFields.MakeNamesUnique();
    }

    Integer size = 0;
    for (Integer i = 0; i < FFields.Count(); ++i) {
        TFieldDesc* field = FFields.Items(i);
        // Children live inside their parent's object and take no room here; calculated fields are
        // placed by the second loop.
        if (field->FieldDescKind() == fdkCalculated || field->HasParent()) continue;
        // Wide text starts at an even offset: after a 5-byte field it begins at 6, and byte 5
        // stays unused.
        if (field->DataType() == dcWideString && size % 2 == 1) ++size;
        field->SetOffset(size);
        size += static_cast<Integer>(field->Size());
    }
    FDataSize = size;
    // The indicators follow the data directly, one byte for each field number, found at FDataSize
    // + FieldNo - 1.
    FRecordSize = size + GetIndicatorSize();
    // The record size is made odd, and the alignment of calculated fields below has to allow for
    // that.
    if (FRecordSize % 2 == 0) ++FRecordSize;

    Integer calcSize = 0;
    for (Integer i = 0; i < FFields.Count(); ++i) {
        TFieldDesc* field = FFields.Items(i);
        if (field->FieldDescKind() != fdkCalculated) continue;
        // Alignment counts from the start of the whole buffer: with a record size of 17, a first
        // wide calculated field moves to offset 18 and calcSize starts at 1.
        if (field->DataType() == dcWideString && (FRecordSize + calcSize) % 2 == 1) ++calcSize;
        field->SetOffset(FRecordSize + calcSize);
        calcSize += static_cast<Integer>(field->Size());
    }
    FCalcDataSize = calcSize;
    FCalcRecordSize = calcSize > 0 && calcSize % 2 == 0 ? calcSize + 1 : calcSize;

    CheckHasComplexFields();
    if (OnFieldsChanged) OnFieldsChanged();
}

bool TData::IsBlobFieldType(Word dataType) const {
    return dataType == dcBlob || dataType == dcMemo || dataType == dcWideMemo;
}

// Complex means that the buffer holds a pointer and not the value, so copying its bytes alone
// shares the value.
bool TData::IsComplexFieldType(Word dataType) const {
    return dataType == dcVariant || IsHeapFieldType(dataType) || IsBlobFieldType(dataType);
}

bool TData::HasFields(const TFieldTypeSet& fieldTypes) const {
    for (Integer i = 0; i < FFields.Count(); ++i)
        if (fieldTypes.Contains(FFields.Items(i)->DataType())) return true;
    return false;
}

bool TData::HasBlobFields() const {
    for (Integer i = 0; i < FFields.Count(); ++i)
        if (IsBlobFieldType(FFields.Items(i)->DataType())) return true;
    return false;
}

// Keeps the answer in FHasComplexFields, which InitRecord reads, so it must be run again after the
// field list changes.
bool TData::CheckHasComplexFields() {
    FHasComplexFields = false;
    for (Integer i = 0; i < FFields.Count() && !FHasComplexFields; ++i)
        FHasComplexFields = IsComplexFieldType(FFields.Items(i)->DataType());
    return FHasComplexFields;
}

void TData::InvalidFieldNo(Word fieldNo) { Assert(false, Format(u"Invalid FieldNo = %d", {Integer(fieldNo)})); }

// For a field with a parent. Climbs to the top-level parent, whose object is in the buffer, and
// builds the path below it: CITY in ADDRESS in PERSON gives the object of PERSON and
// "ADDRESS.CITY". Names below an array are joined without a dot. The object may be null, and
// callers check for that.
TDBObject* TData::ChildObject(TFieldDesc* field, void* recBuf, String& path) const {
    path = field->Name();
    TFieldDesc* top = field->ParentField();
    while (top->HasParent()) {
        if (top->DataType() == dcArray)
            path = top->Name() + path;
        else
            path = top->Name() + u"." + path;
        top = top->ParentField();
    }
    auto* obj = static_cast<TDBObject*>(Load<Pointer>(FieldPtr(recBuf, top)));
    return obj;
}

// --- Null state -----------------------------------------------------------------------------------

bool TData::GetNullOf(Word fieldNo, TFieldDesc* field, void* recBuf) {
    bool result;
    if (field->HasParent()) {
        String path;
        TDBObject* obj = ChildObject(field, recBuf, path);
        result = !obj || obj->GetAttrIsNull(path);
    } else {
        // An indicator of 1 means null; other values mean that there is a value.
        result = static_cast<Byte*>(recBuf)[FDataSize + fieldNo - 1] == 1;
    }
    // A null indicator is not final for a blob, which may have been filled through its object
    // without the indicator being touched.
    if (result) result = GetNullByBlob(fieldNo, recBuf);
    return result;
}

bool TData::GetNullByBlob(Word fieldNo, void* recBuf) {
    TFieldDesc* field = CheckFieldNo(fieldNo);
    // A child's Offset belongs to its parent's object, not to this buffer.
    if (!IsBlobFieldType(field->DataType()) || field->HasParent()) return true;
    auto* blob = static_cast<TBlob*>(Load<Pointer>(FieldPtr(recBuf, field)));
    if (blob && blob->Size() != 0) {
        // Content wins over the indicator, which is corrected here, so merely asking for the null
        // state can write to the record buffer.
        SetNull(fieldNo, recBuf, false);
        return false;
    }
    return true;
}

void TData::SetNull(Word fieldNo, void* recBuf, bool value) {
    TFieldDesc* field = CheckFieldNo(fieldNo);
    if (field->HasParent()) {
        // For a child, null is passed on as a missing value. Clearing the null state does nothing,
        // because the object learns of a value when SetAttributeValue stores it.
        if (value) {
            String path;
            if (TDBObject* obj = ChildObject(field, recBuf, path)) obj->SetAttributeValue(path, nullptr);
        }
        return;
    }
    static_cast<Byte*>(recBuf)[FDataSize + fieldNo - 1] = value ? 1 : 0;
    if (value && IsBlobFieldType(field->DataType())) {
        // The content has to go too, or GetNullByBlob would find it and turn the field back to not
        // null.
        if (auto* blob = static_cast<TBlob*>(Load<Pointer>(FieldPtr(recBuf, field)))) blob->Clear();
    }
}

// --- Dates ----------------------------------------------------------------------------------------

void TData::GetDateFromBuf(const void* buf, TFieldDesc*, void* date, TDateFormat format) {
    // The buffer holds a date-time as a double. What is written depends on the format: a double
    // for dfMSecs and dfDateTime, a 32-bit integer for dfTime and dfDate, so dest must have the
    // matching size.
    const Double d = Load<Double>(buf);
    switch (format) {
        case dfMSecs:
            Store<Double>(date, static_cast<Double>(TimeStampToMSecs(DateTimeToTimeStamp(d))));
            break;
        case dfDateTime:
            Store<Double>(date, d);
            break;
        case dfTime:
            Store<Integer>(date, DateTimeToTimeStamp(d).Time);
            break;
        case dfDate:
            Store<Integer>(date, DateTimeToTimeStamp(d).Date);
            break;
    }
}

void TData::PutDateToBuf(void* buf, TFieldDesc*, const void* date, TDateFormat format) {
    Double d = 0;
    switch (format) {
        case dfMSecs: {
            const Double ms = Load<Double>(date);
            // Checked before llround, whose result is undefined for values that are not finite or
            // do not fit 64 bits.
            if (!std::isfinite(ms) || std::fabs(ms) > 9.2e18)
                throw EConvertError(Format(u"'%d.%d' is not a valid timestamp", {0, 0}));
            d = CheckedTimeStampToDateTime(MSecsToTimeStamp(static_cast<Int64>(std::llround(ms))));
            break;
        }
        case dfDateTime:
            d = Load<Double>(date);
            break;
        case dfTime:
            // A time alone is put on day DateDelta, the zero day of TDateTime, so just the
            // fraction is stored: 06:00, or 21600000 ms, becomes 0.25.
            d = CheckedTimeStampToDateTime(TTimeStamp{Load<Integer>(date), DateDelta});
            break;
        case dfDate:
            d = CheckedTimeStampToDateTime(TTimeStamp{0, Load<Integer>(date)});
            break;
    }
    Store<Double>(buf, d);
}

// --- Reading and storing values -----------------------------------------------------------------

void TData::GetField(Word fieldNo, void* recBuf, void* dest, bool& isBlank) {
    TFieldDesc* field = CheckFieldNo(fieldNo);
    isBlank = GetNullOf(fieldNo, field, recBuf);
    // Without a destination the call is a plain test for null.
    if (!dest) return;
    const Word type = field->DataType();
    // A blank field leaves dest untouched, except for variants and blobs: there dest still
    // receives an empty variant or the blob pointer.
    if (isBlank && !(IsComplexFieldType(type) && !IsHeapFieldType(type))) return;

    if (field->HasParent()) {
        String path;
        TDBObject* obj = ChildObject(field, recBuf, path);
        if (!obj) return;
        Pointer buffer = nullptr;
        bool blank = true, native = true;
        obj->GetAttributeValue(path, buffer, blank, native);
        // A buffer that is not native was allocated for this call and has to be freed here, also
        // when the conversion throws.
        auto release = Finally([&] {
            if (!native && buffer) Marshal::FreeHGlobal(buffer);
        });
        if (!blank && buffer) GetFieldData(field, buffer, dest);
    } else {
        GetFieldData(field, FieldPtr(recBuf, field), dest);
    }

    if (isBlank) return;
    if (type == dcAnsiString) {
        // Fixed and varying text have a switch each. Fixed text is trimmed over its declared
        // length; for varying text -1 is passed in place of a length.
        if (field->Fixed() ? FTrimFixedChar : FTrimVarChar)
            TrimAnsiZStr(static_cast<AnsiChar*>(dest), field->Fixed() ? field->Length() : -1);
    } else if (type == dcWideString) {
        if (field->Fixed() ? FTrimFixedChar : FTrimVarChar) {
            // As TrimWideZStr: trailing blanks and NULs become NULs. The destination may be at
            // any byte offset, so each character is read and written as bytes.
            auto* d = static_cast<Byte*>(dest);
            const Integer len = field->Fixed() ? field->Length() : WideZLen(d, field->Length());
            for (Integer i = len - 1; i >= 0; --i) {
                const WideChar c = Load<WideChar>(d + 2 * i);
                if (c != u' ' && c != 0) break;
                Store<WideChar>(d + 2 * i, 0);
            }
        }
    }
}

// Converts from the stored form to the form callers receive, which may be larger than the field,
// so dest is sized by the type and not by Size.
void TData::GetFieldData(TFieldDesc* field, void* fieldBuf, void* dest) {
    auto* src = static_cast<Byte*>(fieldBuf);
    auto* d = static_cast<Byte*>(dest);
    const Integer length = field->Length();
    switch (field->DataType()) {
        case dcAnsiString:
        case dcGuid:
            // A GUID is copied like text, but its line ends are not converted.
            CopyText(src, AnsiZLen(src, length), d, length, 1, field->DataType() == dcAnsiString && GetConvertEOL());
            break;
        case dcWideString:
            CopyText(src, WideZLen(src, length), d, length, 2, GetConvertEOL());
            break;
        case dcAnsiStringRef:
        case dcWideStringRef: {
            // The heap text may be longer than the field declares; the destination holds
            // Length + 1 characters and is never written beyond them.
            auto* text = static_cast<Byte*>(Load<Pointer>(src));
            Assert(text != nullptr, [&] { return u"Heap text of field " + field->Name() + u" = nil"; });
            const Integer unit = field->DataType() == dcAnsiStringRef ? 1 : 2;
            // The search for the terminator is bounded by the size of the heap block, so a text
            // without one is not read past its end.
            const Integer avail = TStringHeap::BufSize(text) / unit;
            const Integer len = unit == 1 ? AnsiZLen(text, avail) : WideZLen(text, avail);
            CopyText(text, len, d, length, unit, GetConvertEOL());
            break;
        }
        case dcDate:
            GetDateFromBuf(src, field, d, dfDate);
            break;
        case dcTime:
            GetDateFromBuf(src, field, d, dfTime);
            break;
        case dcDateTime:
            GetDateFromBuf(src, field, d, dfMSecs);
            break;
        case dcVariant: {
            auto* holder = static_cast<TVariantObject*>(Load<Pointer>(src));
            *static_cast<Variant*>(dest) = holder ? holder->FValue : Variant();
            break;
        }
        case dcVarBytesRef: {
            auto* buf = static_cast<Byte*>(Load<Pointer>(src));
            if (!buf) {
                // A missing value reads as a count of zero, since byte values travel as a Word
                // count followed by that many bytes.
                Store<Word>(d, 0);
                break;
            }
            const Word count = Load<Word>(buf);
            std::memcpy(d, buf, static_cast<std::size_t>(count) + 2);
            break;
        }
        case dcUInt32:
            // Widened to 64 bits so that 4294967295 stays positive; the destination takes 8 bytes
            // although the field stores 4.
            Store<Int64>(d, static_cast<Int64>(Load<Cardinal>(src)));
            break;
        case dcFMTBCD:
            std::memcpy(d, src, sizeof(TBcd));
            break;
        // Blob fields end here too: the pointer is copied and no reference is added, so the caller
        // borrows the blob.
        default:
            // Fixed sizes as fixed copies: most values read are numbers of 4 or 8 bytes.
            switch (field->Size()) {
                case 8: std::memcpy(d, src, 8); break;
                case 4: std::memcpy(d, src, 4); break;
                case 2: std::memcpy(d, src, 2); break;
                default: std::memcpy(d, src, field->Size()); break;
            }
            break;
    }
}

// A null source stores null, and so does an empty text when FEnableEmptyStrings is off.
// isDatabaseValue marks values that come from the database, which are not rounded.
void TData::PutField(Word fieldNo, void* recBuf, const void* source, bool isDatabaseValue) {
    TFieldDesc* field = CheckFieldNo(fieldNo);
    const Word type = field->DataType();
    if (!source) {
        SetNull(fieldNo, recBuf, true);
        return;
    }
    if (!FEnableEmptyStrings) {
        if ((type == dcAnsiString || type == dcAnsiStringRef) && *static_cast<const Byte*>(source) == 0) {
            SetNull(fieldNo, recBuf, true);
            return;
        }
        if ((type == dcWideString || type == dcWideStringRef) && Load<WideChar>(source) == 0) {
            SetNull(fieldNo, recBuf, true);
            return;
        }
    }
    if (field->HasParent()) {
        String path;
        // The object keeps the null state of its attributes, so no indicator in this buffer is set
        // for a child.
        if (TDBObject* obj = ChildObject(field, recBuf, path)) obj->SetAttributeValue(path, source);
        return;
    }
    PutFieldData(field, FieldPtr(recBuf, field), source, isDatabaseValue);
    // Cleared after the value is in place, so when a conversion throws, a null field stays null.
    SetNull(fieldNo, recBuf, false);
}

void TData::PutFieldData(TFieldDesc* field, void* fieldBuf, const void* source, bool isDatabaseValue) {
    auto* d = static_cast<Byte*>(fieldBuf);
    auto* s = static_cast<const Byte*>(source);
    const Integer length = field->Length();
    switch (field->DataType()) {
        // A GUID is zero-terminated text too: copying Size bytes would read past a shorter source.
        case dcAnsiString:
        case dcGuid: {
            // One byte is kept for the terminator: a field of size 11 stores at most 10 characters
            // and cuts the rest.
            const Integer bound = static_cast<Integer>(field->Size()) - 1;
            const Integer len = AnsiZLen(s, bound);
            std::memcpy(d, s, static_cast<std::size_t>(len));
            d[len] = 0;
            break;
        }
        case dcFloat: {
            Double v = Load<Double>(s);
            // Values from the user are brought to the declared scale; values from the database are
            // kept as they came.
            if (!isDatabaseValue) v = RoundToScale(v, field->Scale());
            Store<Double>(d, v);
            break;
        }
        case dcDate:
            PutDateToBuf(d, field, s, dfDate);
            break;
        case dcTime:
            PutDateToBuf(d, field, s, dfTime);
            break;
        case dcDateTime:
            PutDateToBuf(d, field, s, dfMSecs);
            break;
        case dcVariant: {
            auto* holder = static_cast<TVariantObject*>(Load<Pointer>(d));
            // The holder is created on the first write and then reused, so later writes replace
            // the value and not the object.
            if (!holder) {
                holder = new TVariantObject;
                Store<Pointer>(d, holder);
            }
            holder->FValue = *static_cast<const Variant*>(source);
            break;
        }
        case dcAnsiStringRef:
        case dcWideStringRef: {
            // Never more than the field declares, so readers bounded by Length see it all.
            Pointer copy;
            if (field->DataType() == dcAnsiStringRef) {
                copy = FStringHeap->AllocStr(reinterpret_cast<const AnsiChar*>(s), false, AnsiZLen(s, length));
            } else {
                const Integer len = WideZLen(s, length);
                copy = FStringHeap->NewBuf(len * 2 + 2);
                std::memcpy(copy, s, static_cast<std::size_t>(len) * 2);
                Store<WideChar>(static_cast<Byte*>(copy) + len * 2, 0);
            }
            // The old text is let go after the copy is made, so the source may lie in the old
            // block, and a failed allocation leaves the field as it was.
            FStringHeap->DisposeBuf(Load<Pointer>(d));
            Store<Pointer>(d, copy);
            break;
        }
        case dcVarBytesRef: {
            FStringHeap->DisposeBuf(Load<Pointer>(d));
            Pointer copy = nullptr;
            if (s) {
                const Word count = Load<Word>(s);
                copy = FStringHeap->NewBuf(count + 2);
                std::memcpy(copy, s, static_cast<std::size_t>(count) + 2);
            }
            Store<Pointer>(d, copy);
            break;
        }
        case dcWideString: {
            const Integer len = WideZLen(s, length);
            std::memcpy(d, s, static_cast<std::size_t>(len) * 2);
            Store<WideChar>(d + len * 2, 0);
            break;
        }
        // A wide column is larger than the value it stores: the source is one TBcd.
        case dcFMTBCD:
            std::memcpy(d, s, sizeof(TBcd));
            break;
        default:
            std::memcpy(d, s, field->Size());
            break;
    }
}

// Gives a pointer to the value without a destination buffer. When nativeBuffer comes back false,
// the caller owns the memory and frees it with Marshal::FreeHGlobal; otherwise the pointer leads
// into the record, its heap or its object. dataType may change to the plain type that the returned
// bytes really have.
void* TData::GetFieldBuf(void* recBuf, TFieldDesc* field, Word& dataType, bool& isBlank, bool& nativeBuffer) {
    dataType = field->DataType();
    nativeBuffer = true;
    isBlank = GetNull(field->FieldNo(), recBuf);
    if (isBlank) return nullptr;

    Byte* at = nullptr;
    Pointer attrBuffer = nullptr;
    if (field->HasParent()) {
        String path;
        TDBObject* obj = ChildObject(field, recBuf, path);
        if (!obj) {
            isBlank = true;
            return nullptr;
        }
        bool native = true;
        obj->GetAttributeValue(path, attrBuffer, isBlank, native);
        if (isBlank || !attrBuffer) {
            // A buffer that came with a blank answer is freed here, because the caller gets null
            // and could not do it.
            if (!native && attrBuffer) Marshal::FreeHGlobal(attrBuffer);
            isBlank = true;
            return nullptr;
        }
        nativeBuffer = native;
        at = static_cast<Byte*>(attrBuffer);
    } else {
        at = FieldPtr(recBuf, field);
    }

    auto fresh = [&](NativeInt size) {
        auto* p = static_cast<Byte*>(Marshal::AllocHGlobal(size));
        return p;
    };
    // Called once the value has been read from the old place: it frees an attribute buffer the
    // conversion used and marks the new one as the caller's.
    auto replace = [&](Byte* p) {
        if (!nativeBuffer) Marshal::FreeHGlobal(attrBuffer);
        nativeBuffer = false;
        return p;
    };

    switch (dataType) {
        case dcDateTime: {
            // A server layer that keeps date-times in a form of its own (narrower than a
            // double) gives them converted, so they compare in their true order.
            if (field->HasParent() || field->Size() >= sizeof(Double)) return at;
            Byte* p = fresh(sizeof(Double));
            GetDateFromBuf(at, field, p, dfDateTime);
            return replace(p);
        }
        // Reported as the inline kind because the pointer leads straight to the characters, so
        // callers need no case for heap text.
        case dcAnsiStringRef:
            dataType = dcAnsiString;
            return Load<Pointer>(at);
        case dcWideStringRef:
            dataType = dcWideString;
            return Load<Pointer>(at);
        case dcVarBytesRef:
            return Load<Pointer>(at);
        case dcBytes: {
            // A Word count is put in front, so fixed bytes have the same shape as the variable
            // ones above.
            Byte* p = fresh(field->Length() + 2);
            Store<Word>(p, field->Length());
            std::memcpy(p + 2, at, field->Length());
            return replace(p);
        }
        case dcBCD: {
            Byte* p = fresh(sizeof(Double));
            // The stored integer counts ten-thousandths: 123456 becomes 12.3456.
            Store<Double>(p, static_cast<Double>(Load<Int64>(at)) / 10000.0);
            return replace(p);
        }
        case dcBlob:
        case dcMemo:
        case dcWideMemo: {
            auto* blob = static_cast<TBlob*>(Load<Pointer>(at));
            AnsiString text = blob ? blob->AsAnsiString() : AnsiString();
            // Copied with its terminator, since the blob's own storage need not be one
            // zero-terminated piece. A missing blob gives an empty text.
            Byte* p = fresh(static_cast<NativeInt>(text.size()) + 1);
            std::memcpy(p, text.c_str(), text.size() + 1);
            dataType = dcAnsiString;
            return replace(p);
        }
        default:
            return at;
    }
}

// --- Complex values -------------------------------------------------------------------------------

void TData::CreateComplexFields(void* recBuf, bool withBlob) {
    for (Integer i = 0; i < FFields.Count(); ++i)
        if (!FFields.Items(i)->HasParent()) CreateComplexField(recBuf, i, withBlob);
}

// Stores over the old pointer of variant and heap fields without releasing it, so the buffer must
// not own such values yet.
void TData::CreateComplexField(void* recBuf, Integer fieldIndex, bool withBlob) {
    TFieldDesc* field = FFields.Items(fieldIndex);
    if (field->FieldDescKind() == fdkCalculated || field->HasParent()) return;
    Byte* at = FieldPtr(recBuf, field);
    const Word type = field->DataType();
    if (IsBlobFieldType(type)) {
        if (!withBlob) return;
        auto* blob = new TCompressedBlob(type == dcWideMemo);
        // Lets the blob return to its earlier content; PostRecord ends that with Commit,
        // CancelRecord uses it through Cancel.
        blob->EnableRollback();
        SetObject(field->FieldNo(), recBuf, blob);
    } else if (type == dcVariant) {
        Store<Pointer>(at, new TVariantObject);
    } else if (IsHeapFieldType(type)) {
        // Heap values start as null and get their block when a value is put.
        Store<Pointer>(at, nullptr);
    }
}

// Tells whether CreateComplexField would create an object for this field; heap fields do not count
// because they start as null. The two must be changed together.
bool TData::CreatesComplexValue(Integer fieldIndex, bool withBlob) {
    TFieldDesc* field = FFields.Items(fieldIndex);
    if (field->FieldDescKind() == fdkCalculated || field->HasParent()) return false;
    const Word type = field->DataType();
    return (withBlob && IsBlobFieldType(type)) || type == dcVariant;
}

void TData::FreeComplexFields(void* recBuf, bool withBlob) {
    for (Integer i = 0; i < FFields.Count(); ++i) {
        TFieldDesc* field = FFields.Items(i);
        if (field->FieldDescKind() == fdkCalculated || field->HasParent()) continue;
        Byte* at = FieldPtr(recBuf, field);
        const Word type = field->DataType();
        if (IsBlobFieldType(type)) {
            if (!withBlob) continue;
            if (auto* obj = static_cast<TSharedObject*>(Load<Pointer>(at))) {
                // Read before Release, after which the object may be gone. The pointer is cleared
                // when this was the last reference.
                const bool last = obj->RefCount() == 1;
                obj->Release();
                if (last) Store<Pointer>(at, nullptr);
            }
        } else if (type == dcVariant) {
            if (auto* obj = static_cast<TSharedObject*>(Load<Pointer>(at))) obj->Release();
        } else if (IsHeapFieldType(type)) {
            // After a wholesale Clear the pointers name nothing any more.
            if (FStringHeap->Empty()) continue;
            if (Pointer buf = Load<Pointer>(at)) {
                if (FStringHeap->DisposeBuf(buf)) Store<Pointer>(at, nullptr);
            }
        }
    }
}

// Gives dest values of its own instead of shared pointers. Heap pointers in dest are overwritten
// without being released and variants need an existing holder, so dest has to come from
// CreateComplexFields.
void TData::CopyComplexFields(void* source, void* dest, bool withBlob) {
    Assert(!withBlob, u"CopyComplexFields with blobs");
    for (Integer i = 0; i < FFields.Count(); ++i) {
        TFieldDesc* field = FFields.Items(i);
        if (field->FieldDescKind() == fdkCalculated || field->HasParent()) continue;
        const Byte* from = FieldPtr(source, field);
        Byte* to = FieldPtr(dest, field);
        switch (field->DataType()) {
            case dcVariant: {
                auto* src = static_cast<TVariantObject*>(Load<Pointer>(from));
                auto* dst = static_cast<TVariantObject*>(Load<Pointer>(to));
                if (dst) dst->FValue = src ? src->FValue : Variant();
                break;
            }
            case dcAnsiStringRef: {
                auto* text = static_cast<const AnsiChar*>(Load<Pointer>(from));
                Store<Pointer>(to, text ? FStringHeap->AllocStr(text) : nullptr);
                break;
            }
            case dcWideStringRef: {
                auto* text = static_cast<const Byte*>(Load<Pointer>(from));
                Pointer copy = nullptr;
                if (text) {
                    // Bounded by the block and not by the field's length, so a text longer than
                    // declared is copied whole.
                    const Integer len = WideZLen(text, TStringHeap::BufSize(text) / 2);
                    copy = FStringHeap->NewBuf(len * 2 + 2);
                    std::memcpy(copy, text, static_cast<std::size_t>(len) * 2);
                    Store<WideChar>(static_cast<Byte*>(copy) + len * 2, 0);
                }
                Store<Pointer>(to, copy);
                break;
            }
            case dcVarBytesRef: {
                auto* buf = static_cast<const Byte*>(Load<Pointer>(from));
                Pointer copy = nullptr;
                if (buf) {
                    const Word count = Load<Word>(buf);
                    copy = FStringHeap->NewBuf(count + 2);
                    std::memcpy(copy, buf, static_cast<std::size_t>(count) + 2);
                }
                Store<Pointer>(to, copy);
                break;
            }
            default:
                break;
        }
    }
}

// For a buffer whose bytes were copied from another: adds one reference for each shared value,
// blobs included, so that either buffer can later be released by FreeComplexFields.
void TData::AddRefComplexFields(void* recBuf) {
    for (Integer i = 0; i < FFields.Count(); ++i) {
        TFieldDesc* field = FFields.Items(i);
        if (field->FieldDescKind() == fdkCalculated || field->HasParent()) continue;
        const Word type = field->DataType();
        if (!IsComplexFieldType(type)) continue;
        Pointer p = Load<Pointer>(FieldPtr(recBuf, field));
        if (IsHeapFieldType(type)) {
            FStringHeap->AddRef(p);
        } else {
            Assert(p != nullptr, [&] { return u"Shared object for " + field->Name() + u"=nil"; });
            static_cast<TSharedObject*>(p)->AddRef();
        }
    }
}

// --- Record buffers -------------------------------------------------------------------------------

void TData::AllocRecBuf(void*& recBuf) const { recBuf = Marshal::AllocHGlobal(FRecordSize); }

void TData::FreeRecBuf(void* recBuf) const { Marshal::FreeHGlobal(recBuf); }

void TData::InitRecord(void* recBuf) {
    // The pointers must be zero before the loop below, because SetNull on a blob field loads the
    // pointer and clears the blob it finds.
    if (FHasComplexFields) std::memset(recBuf, 0, static_cast<std::size_t>(FRecordSize));
    for (Word i = 1; i <= FieldCount(); ++i)
        if (!FFields.Items(i - 1)->HasParent()) SetNull(i, recBuf, true);
}

void TData::AppendBlankRecord() {
    void* buf = nullptr;
    AllocRecBuf(buf);
    // Frees the raw bytes whether or not AppendRecord succeeds; values the pointers name are not
    // touched.
    auto release = Finally([&] { FreeRecBuf(buf); });
    InitRecord(buf);
    AppendRecord(buf);
}

// Separates the stored record from the edit buffer. The stored record receives fresh copies of
// variants and heap values, while recBuf keeps the originals, so changing or freeing one leaves
// the other whole. Blobs stay shared and rely on their own rollback.
void TData::EditRecord(void* recBuf) {
    void* copy = nullptr;
    AllocRecBuf(copy);
    auto release = Finally([&] { FreeRecBuf(copy); });
    GetStoredRecord(copy);
    // The copied bytes still name values that recBuf keeps, so these pointers are replaced and not
    // released.
    CreateComplexFields(copy, false);
    CopyComplexFields(recBuf, copy, false);
    PutOwnCopy(copy);
}

void TData::PostRecord(void* recBuf) {
    // Nothing is stored yet: an error before UpdateRecord stored the change leaves it with the
    // caller, whatever the post before this one ended with.
    FChangeStored = false;
    void* old = nullptr;
    AllocRecBuf(old);
    auto release = Finally([&] { FreeRecBuf(old); });
    // The pointers of the stored record are saved before UpdateRecord replaces them; nothing else
    // would name the old values afterwards.
    GetStoredRecord(old);
    // A record stored before an error (ChangeStored) is finished like any other before the
    // error goes on: its blobs keep the new content.
    std::exception_ptr afterStored;
    try {
        UpdateRecord(recBuf);
    } catch (...) {
        // When nothing was stored, the values seen through old still belong to the stored record
        // and must not be freed.
        if (!ChangeStored()) throw;
        afterStored = std::current_exception();
    }
    for (Integer i = 0; i < FFields.Count(); ++i) {
        TFieldDesc* field = FFields.Items(i);
        if (field->HasParent() || field->FieldDescKind() == fdkCalculated || !IsBlobFieldType(field->DataType()))
            continue;
        if (auto* blob = static_cast<TBlob*>(Load<Pointer>(FieldPtr(recBuf, field)))) blob->Commit();
    }
    // The replaced variants and heap values go now. Blobs are left out because the posted record
    // goes on using them.
    FreeComplexFields(old, false);
    if (afterStored) std::rethrow_exception(afterStored);
}

// Undoes an edit: blobs return to their earlier content and the edit buffer's own variants and
// heap values are freed. The stored record keeps the copies that EditRecord gave it.
void TData::CancelRecord(void* recBuf) {
    for (Integer i = 0; i < FFields.Count(); ++i) {
        TFieldDesc* field = FFields.Items(i);
        if (field->HasParent() || field->FieldDescKind() == fdkCalculated || !IsBlobFieldType(field->DataType()))
            continue;
        if (auto* blob = static_cast<TBlob*>(Load<Pointer>(FieldPtr(recBuf, field)))) blob->Cancel();
    }
    FreeComplexFields(recBuf, false);
}

// --- Position and bookmarks -------------------------------------------------------------------------

void TData::SetToBegin() {
    FBOF = true;
    FEOF = false;
}

void TData::SetToEnd() {
    FEOF = true;
    FBOF = false;
}

// This base identifies a record by its number alone; Item and Serial are filled with neutral
// values so that the bookmark has no undefined parts.
void TData::GetBookmark(TRecBookmark* bookmark) {
    bookmark->RefreshIteration = 0;
    bookmark->Item = nullptr;
    bookmark->Serial = 0;
    bookmark->Order = ReadRecordNo();
}

void TData::SetToBookmark(TRecBookmark* bookmark) {
    // An order of -1 names no record, and such a bookmark leaves the position unchanged.
    if (bookmark && bookmark->Order != -1) WriteRecordNo(bookmark->Order);
}

bool TData::BookmarkValid(TRecBookmark* bookmark) { return bookmark && bookmark->Order != -1; }

// Compares by record number. A missing bookmark sorts behind an existing one, and two missing ones
// are equal.
Integer TData::CompareBookmarks(TRecBookmark* bookmark1, TRecBookmark* bookmark2) {
    if (!bookmark1 && !bookmark2) return 0;
    if (!bookmark1) return 1;
    if (!bookmark2) return -1;
    if (bookmark1->Order < bookmark2->Order) return -1;
    if (bookmark1->Order > bookmark2->Order) return 1;
    return 0;
}
