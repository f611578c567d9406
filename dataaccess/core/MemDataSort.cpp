// TMemData: sort columns from IndexFieldNames, the typed value comparison that sorting and
// locating share, sorting the item list and keeping a changed record in its sorted place.
#include "dataaccess/core/CLRClasses.h"
#include "dataaccess/core/MemData.h"
#include "dataaccess/core/MemDataInternal.h"
#include "dataaccess/core/MemUtils.h"

#include "platform/rtl/Bcd.h"
#include "platform/rtl/Collation.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/LargeMemory.h"
#include "platform/rtl/SqlTimeStamp.h"
#include "platform/rtl/Strings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

using MemDataInternal::Load;
using MemDataInternal::WideZLen;
using MemDataInternal::CannotConvert;

template <typename T>
Integer Sign(T a, T b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}


Cardinal CollateFlags(TCompareOptions options) {
    return SORT_STRINGSORT | (options.Contains(coCaseInsensitive) ? NORM_IGNORECASE : 0);
}

// Upper case in the user's locale, for the containment test of partial comparison.
AnsiString AnsiUpper(const AnsiString& s) { return StringToAnsi(AnsiUpperCase(AnsiToString(s))); }

// A bisection or a walk compares a text for every record it passes: the decoded copies go into
// buffers the thread keeps rather than into two new strings each time. A long text's buffer is
// let go after its comparison.
Integer CollateAnsi(std::string_view value1, std::string_view value2, TCompareOptions options) {
    constexpr std::size_t KeptCapacity = 4096;
    thread_local String decoded1, decoded2;
    AnsiToString(decoded1, value1);
    AnsiToString(decoded2, value2);
    const Integer result = CollateCompare(decoded1, decoded2, CollateFlags(options));
    if (decoded1.capacity() > KeptCapacity) String().swap(decoded1);
    if (decoded2.capacity() > KeptCapacity) String().swap(decoded2);
    return result;
}

}  // namespace

// --- Sort columns -------------------------------------------------------------------------------

TSortColumns::~TSortColumns() { TSortColumns::Clear(); }

void TSortColumns::Clear() {
    for (Integer i = 0; i < Count(); ++i) delete Items(i);
    TList::Clear();
}

void TMemData::InitSortColumn(TSortColumn* column) {
    column->DescendingOrder = false;
    column->SortType = stCaseSensitive;
}

// A text refused (a format error, a field not found) changes nothing: the names and the
// columns stay those of the sort the records stand in.
void TMemData::SetIndexFieldNames(const String& value) {
    if (value == FIndexFieldNames) return;
    if (FActive || FPrepared) ParseIndexFieldNames(value);
    FIndexFieldNames = value;
    // Unsorted, the set walks its list as it stands: what the last sort kept goes.
    if (Trim(value).empty()) ReleaseSortMemory();
    if (FActive) SortItems();
}

// The columns are read into a list of their own and take the place of the present ones only
// when the whole text was read.
void TMemData::ParseIndexFieldNames(const String& value) {
    TSortColumns columns;
    ReadSortColumns(value, columns);
    FIndexFields.Clear();
    for (Integer i = 0; i < columns.Count(); ++i) FIndexFields.Add(columns.Items(i));
    columns.TList::Clear();
}

void TMemData::ReadSortColumns(const String& value, TSortColumns& columns) {
    const String text = Trim(value);
    if (text.empty()) return;
    auto formatError = [] { throw Exception(u"Invalid IndexFieldNames format!"); };
    auto isSeparator = [](Integer code, const String& lexem) {
        return code == lcSymbol && (lexem == u";" || lexem == u",");
    };

    TBoolParser parser(text);
    String lexem;
    Integer code = parser.GetNext(lexem);
    while (code != lcEnd) {
        if (isSeparator(code, lexem)) {  // empty entries are skipped
            code = parser.GetNext(lexem);
            continue;
        }
        String name;
        if (code == lcIdent || code == lcString)
            name = lexem;
        else if (code == lxBoolLeftBracket) {
            if (!parser.ReadToRightBracket(name)) formatError();
        } else
            formatError();
        TFieldDesc* field = FindField(name);
        if (!field) throw Exception(Format(u"Field %s not found", {name}));
        auto* column = new TSortColumn;
        column->FieldDesc = field;
        InitSortColumn(column);
        columns.Add(column);

        bool orderSeen = false, caseSeen = false;
        for (;;) {
            code = parser.GetNext(lexem);
            if (code == lcEnd || isSeparator(code, lexem)) break;
            if (code != lcIdent) formatError();
            const String word = UpperCase(lexem);
            if (word == u"ASC" || word == u"DESC") {
                if (orderSeen) formatError();
                orderSeen = true;
                column->DescendingOrder = word == u"DESC";
            } else if (word == u"CS" || word == u"CIS" || word == u"BIN") {
                if (caseSeen) formatError();
                caseSeen = true;
                column->SortType = word == u"CS" ? stCaseSensitive : (word == u"CIS" ? stCaseInsensitive : stBinary);
            } else {
                formatError();
            }
        }
    }
}

// --- String comparisons -------------------------------------------------------------------------

Integer TMemData::CompareAnsiZStr(const AnsiChar* value1, const AnsiChar* value2, TCompareOptions options) {
    if (options.Contains(coOrdinalCompare)) {
        const Integer r = std::strcmp(value1, value2);
        return r < 0 ? -1 : (r > 0 ? 1 : 0);
    }
    return CollateAnsi(value1, value2, options);
}

Integer TMemData::CompareAnsiStrs(const AnsiString& value1, const AnsiString& value2, TCompareOptions options) {
    if (options.Contains(coOrdinalCompare)) {
        const Integer r = value1.compare(value2);
        return r < 0 ? -1 : (r > 0 ? 1 : 0);
    }
    return CollateAnsi(value1, value2, options);
}

Integer TMemData::CompareWideStrs(std::u16string_view value1, std::u16string_view value2, TCompareOptions options) {
    if (options.Contains(coOrdinalCompare)) {
        const Integer r = value1.compare(value2);
        return r < 0 ? -1 : (r > 0 ? 1 : 0);
    }
    return CollateCompare(value1, value2, CollateFlags(options));
}

Integer TMemData::CompareWidePrefix(const WideString& key, const WideString& value, TCompareOptions options) {
    return CompareWideStrs(key, std::u16string_view(value).substr(0, key.size()), options);
}

Integer TMemData::CompareAnsiWithPartial(const AnsiString& key, const AnsiString& value, TCompareOptions options) {
    if (options.Contains(coPartialCompare)) {
        if (options.Contains(coCaseInsensitive)) return AnsiUpper(value).find(AnsiUpper(key)) != AnsiString::npos ? 0 : 1;
        return value.find(key) != AnsiString::npos ? 0 : 1;
    }
    if (options.Contains(coPartialKey)) {
        const std::size_t len = key.empty() ? value.size() : key.size();
        if (value.size() < len) return 1;
        return CompareAnsiStrs(key, value.substr(0, len), options);
    }
    return CompareAnsiStrs(key, value, options);
}

Integer TMemData::CompareWideWithPartial(const WideString& key, const WideString& value, TCompareOptions options) {
    if (options.Contains(coPartialCompare)) {
        if (options.Contains(coCaseInsensitive))
            return AnsiUpperCase(value).find(AnsiUpperCase(key)) != WideString::npos ? 0 : 1;
        return value.find(key) != WideString::npos ? 0 : 1;
    }
    if (options.Contains(coPartialKey)) {
        if (key.empty()) return 0;
        if (value.size() < key.size()) return 1;
        return CompareWidePrefix(key, value, options);
    }
    return CompareWideStrs(key, value, options);
}

Integer TMemData::CompareBytes(const Byte* key, Integer keyLength, const Byte* value, Integer valueLength,
                               TCompareOptions options) {
    if (options.Contains(coPartialCompare)) {
        for (Integer at = 0; at + keyLength <= valueLength; ++at)
            if (keyLength == 0 || std::memcmp(value + at, key, static_cast<std::size_t>(keyLength)) == 0) return 0;
        return 1;
    }
    if (options.Contains(coPartialKey)) {
        if (valueLength < keyLength) return 1;
        const Integer r = std::memcmp(key, value, static_cast<std::size_t>(keyLength));
        return r < 0 ? -1 : (r > 0 ? 1 : 0);
    }
    const Integer common = std::min(keyLength, valueLength);
    const Integer r = common > 0 ? std::memcmp(key, value, static_cast<std::size_t>(common)) : 0;
    if (r != 0) return r < 0 ? -1 : 1;
    return Sign(keyLength, valueLength);
}

Integer TMemData::CompareVariantValues(const Variant& value1, const Variant& value2, TCompareOptions options) {
    auto isBytes = [](const Variant& v) { return VarIsArray(v) && VarArrayElementType(v) == varByte; };
    if (isBytes(value1) || isBytes(value2)) {
        const bool null1 = VarIsNullOrEmpty(value1), null2 = VarIsNullOrEmpty(value2);
        if (null1 || null2) return null1 == null2 ? 0 : (null1 ? -1 : 1);
        if (!isBytes(value1) || !isBytes(value2)) CannotConvert();
        const TBytes b1 = VarArrayToBytes(value1), b2 = VarArrayToBytes(value2);
        if (b1.size() != b2.size()) return b1.size() < b2.size() ? -1 : 1;
        return CompareBytes(b1.data(), static_cast<Integer>(b1.size()), b2.data(), static_cast<Integer>(b2.size()),
                            options);
    }
    if (VarType(value1) == VarType(value2) || (VarIsNumeric(value1) && VarIsNumeric(value2))) {
        if (VarIsStr(value1)) return CompareAnsiWithPartial(value1.AsAnsiString(), value2.AsAnsiString(), options);
        if (value1 == value2) return 0;
        return value1 < value2 ? -1 : 1;
    }
    if (VarIsStr(value1) || VarIsStr(value2))
        return CompareAnsiWithPartial(VarToStr(value1) == u"" ? AnsiString() : StringToAnsi(VarToStr(value1)),
                                      StringToAnsi(VarToStr(value2)), options);
    return Sign(VarType(value1), VarType(value2));
}

// --- Text keys against fields -------------------------------------------------------------------

namespace {

// The field's value as text, for a text key compared with a field of another kind.
String FieldAsText(TData& data, TFieldDesc* field, const void* at, Word type, bool trimFixed, bool trimVar) {
    switch (type) {
        case dcAnsiString: {
            AnsiString s(static_cast<const AnsiChar*>(at));
            if (field->Fixed() ? trimFixed : trimVar) s = TrimRight(s);
            return AnsiToString(s);
        }
        case dcGuid: return AnsiToString(static_cast<const AnsiChar*>(at));
        case dcWideString: {
            String s(static_cast<const WideChar*>(at), static_cast<std::size_t>(WideZLen(at, 0x7FFFFFFF)));
            if (field->Fixed() ? trimFixed : trimVar) s = TrimRight(s);
            return s;
        }
        case dcInt8: return IntToStr(Integer(Load<ShortInt>(at)));
        case dcInt16: return IntToStr(Integer(Load<SmallInt>(at)));
        case dcInt32: return IntToStr(Load<Integer>(at));
        case dcUInt16: return IntToStr(Integer(Load<Word>(at)));
        case dcUInt32: return IntToStr(Int64(Load<Cardinal>(at)));
        case dcInt64: return IntToStr(Load<Int64>(at));
        case dcFloat:
        case dcCurrency: return FloatToStr(Load<Double>(at));
        case dcDate: return DateToStr(Load<Double>(at));
        case dcTime: return TimeToStr(Load<Double>(at));
        case dcDateTime: return DateTimeToStr(Load<Double>(at));
        case dcBCD: return CurrToStr(Currency::FromRaw(Load<Int64>(at)));
        case dcFMTBCD: return BcdToStr(Load<TBcd>(at));
        case dcVariant: {
            auto* holder = Load<TVariantObject*>(at);
            return holder ? VarToStr(holder->FValue) : String();
        }
        default: (void)data; CannotConvert();
    }
}

}  // namespace

Integer TMemData::CompareAnsiKeyWithField(const AnsiChar* key, TFieldDesc* field, void* recBuf,
                                          TCompareOptions options) {
    const Word type = field->DataType();
    const bool partial = options.Contains(coPartialKey) || options.Contains(coPartialCompare);
    const bool trim = (type == dcAnsiString || type == dcWideString) && (field->Fixed() ? FTrimFixedChar : FTrimVarChar);
    Word nativeType = 0;
    bool isBlank = false, native = true;
    void* at = GetFieldBuf(recBuf, field, nativeType, isBlank, native);
    auto release = Finally([&] {
        if (!native && at) Marshal::FreeHGlobal(at);
    });
    if (isBlank || !at) return 1;
    if (!partial && ((type == dcAnsiString && !trim) || type == dcAnsiStringRef))
        return CompareAnsiZStr(key, static_cast<const AnsiChar*>(at), options);
    AnsiString k(key);
    if (trim) k = TrimRight(k);
    if (type == dcBCD || type == dcFMTBCD || type == dcGuid) options.Include(coCaseInsensitive);
    AnsiString text;
    if (IsBlobFieldType(type) || nativeType == dcAnsiString)
        text = static_cast<const AnsiChar*>(at);  // blobs arrive as 8-bit text
    else
        text = StringToAnsi(FieldAsText(*this, field, at, nativeType, FTrimFixedChar, FTrimVarChar));
    if (trim) text = TrimRight(text);
    return CompareAnsiWithPartial(k, text, options);
}

Integer TMemData::CompareWideKeyWithField(const WideChar* key, TFieldDesc* field, void* recBuf,
                                          TCompareOptions options) {
    const Word type = field->DataType();
    const bool partial = options.Contains(coPartialKey) || options.Contains(coPartialCompare);
    const bool trim = (type == dcAnsiString || type == dcWideString) && (field->Fixed() ? FTrimFixedChar : FTrimVarChar);
    Word nativeType = 0;
    bool isBlank = false, native = true;
    void* at = GetFieldBuf(recBuf, field, nativeType, isBlank, native);
    auto release = Finally([&] {
        if (!native && at) Marshal::FreeHGlobal(at);
    });
    if (isBlank || !at) return 1;
    const std::u16string_view k(key, static_cast<std::size_t>(WideZLen(key, 0x7FFFFFFF)));
    if (!partial && ((type == dcWideString && !trim) || type == dcWideStringRef))
        return CompareWideStrs(k, std::u16string_view(static_cast<const WideChar*>(at),
                                                      static_cast<std::size_t>(WideZLen(at, 0x7FFFFFFF))),
                               options);
    WideString kk(k);
    if (trim) kk = TrimRight(kk);
    if (type == dcBCD || type == dcFMTBCD || type == dcGuid) options.Include(coCaseInsensitive);
    WideString text;
    if (IsBlobFieldType(type))
        text = AnsiToString(static_cast<const AnsiChar*>(at));
    else
        text = FieldAsText(*this, field, at, nativeType, FTrimFixedChar, FTrimVarChar);
    if (trim) text = TrimRight(text);
    return CompareWideWithPartial(kk, text, options);
}

// --- Values against fields ------------------------------------------------------------------------

namespace {

// A numeric field value read by its own type.
bool FieldNumber(Word type, const void* at, Int64& i, Double& d, bool& isFloat) {
    isFloat = false;
    switch (type) {
        case dcInt8: i = Load<ShortInt>(at); return true;
        case dcInt16: i = Load<SmallInt>(at); return true;
        case dcInt32: i = Load<Integer>(at); return true;
        case dcUInt16: i = Load<Word>(at); return true;
        case dcUInt32: i = Load<Cardinal>(at); return true;
        case dcInt64: i = Load<Int64>(at); return true;
        case dcBoolean: i = Load<Word>(at) != 0; return true;
        case dcFloat:
        case dcCurrency:
        case dcDate:
        case dcTime:
        case dcDateTime: d = Load<Double>(at); isFloat = true; return true;
        case dcBCD: d = static_cast<Double>(Load<Int64>(at)) / 10000.0; isFloat = true; return true;
        default: return false;
    }
}

Integer CompareNumber(Int64 vi, Double vd, bool valueIsFloat, Word fieldType, const void* at) {
    Int64 fi = 0;
    Double fd = 0;
    bool fieldIsFloat = false;
    if (!FieldNumber(fieldType, at, fi, fd, fieldIsFloat)) CannotConvert();
    if (!valueIsFloat && !fieldIsFloat) return Sign(vi, fi);
    const Double a = valueIsFloat ? vd : static_cast<Double>(vi);
    const Double b = fieldIsFloat ? fd : static_cast<Double>(fi);
    return Sign(a, b);
}

}  // namespace

Integer TMemData::CompareFieldValue(const void* valuePtr, Word valueType, TFieldDesc* field, void* recBuf,
                                    TCompareOptions options) {
    // Text keys read the field themselves, in the form they need.
    if (valueType == dcAnsiString || valueType == dcGuid)
        return CompareAnsiKeyWithField(static_cast<const AnsiChar*>(valuePtr), field, recBuf, options);
    if (valueType == dcWideString)
        return CompareWideKeyWithField(static_cast<const WideChar*>(valuePtr), field, recBuf, options);

    Word fieldType = 0;
    bool isBlank = false, native = true;
    void* at = GetFieldBuf(recBuf, field, fieldType, isBlank, native);
    auto release = Finally([&] {
        if (!native && at) Marshal::FreeHGlobal(at);
    });
    if (isBlank || !at) return 1;

    switch (valueType) {
        case dcInt8: return CompareNumber(Load<ShortInt>(valuePtr), 0, false, fieldType, at);
        case dcInt16: return CompareNumber(Load<SmallInt>(valuePtr), 0, false, fieldType, at);
        case dcInt32: return CompareNumber(Load<Integer>(valuePtr), 0, false, fieldType, at);
        case dcUInt16: return CompareNumber(Load<Word>(valuePtr), 0, false, fieldType, at);
        case dcUInt32: return CompareNumber(Load<Cardinal>(valuePtr), 0, false, fieldType, at);
        case dcInt64: return CompareNumber(Load<Int64>(valuePtr), 0, false, fieldType, at);
        case dcFloat:
        case dcCurrency:
        case dcDate:
        case dcTime:
        case dcDateTime: return CompareNumber(0, Load<Double>(valuePtr), true, fieldType, at);
        case dcBoolean: {
            const bool v = (Load<Byte>(valuePtr) != 0);
            Int64 fi = 0;
            Double fd = 0;
            bool isFloat = false;
            if (!FieldNumber(fieldType, at, fi, fd, isFloat)) CannotConvert();
            const bool f = isFloat ? fd != 0 : fi != 0;
            return Sign(Integer(v), Integer(f));
        }
        case dcBCD: {
            // A double key against the stored value x 10,000. The field arrives as a double
            // as well (GetFieldBuf converts it), so its integer is taken back from that.
            const Int64 v = std::llround(Load<Double>(valuePtr) * 10000.0);
            if (fieldType == dcBCD) return Sign<Int64>(v, std::llround(Load<Double>(at) * 10000.0));
            return CompareNumber(0, Load<Double>(valuePtr), true, fieldType, at);
        }
        case dcFMTBCD: {
            if (fieldType != dcFMTBCD) CannotConvert();
            const Integer r = BcdCompare(Load<TBcd>(valuePtr), Load<TBcd>(at));
            return r < 0 ? -1 : (r > 0 ? 1 : 0);
        }
        case dcSQLTimeStamp: {
            if (fieldType != dcSQLTimeStamp) CannotConvert();
            const TSQLTimeStamp a = Load<TSQLTimeStamp>(valuePtr), b = Load<TSQLTimeStamp>(at);
            const UInt64 ka[] = {static_cast<Word>(a.Year), a.Month, a.Day, a.Hour, a.Minute, a.Second, a.Fractions};
            const UInt64 kb[] = {static_cast<Word>(b.Year), b.Month, b.Day, b.Hour, b.Minute, b.Second, b.Fractions};
            for (int i = 0; i < 7; ++i)
                if (ka[i] != kb[i]) return ka[i] < kb[i] ? -1 : 1;
            return 0;
        }
        case dcBytes:
        case dcVarBytes:
        case dcVarBytesRef: {
            const Byte* key = static_cast<const Byte*>(valuePtr);
            const Integer keyLength = Load<Word>(key);
            const Byte* value;
            Integer valueLength;
            // Every byte kind reaches here counted: a 16-bit count, then the bytes.
            if (fieldType == dcBytes || fieldType == dcVarBytes || fieldType == dcVarBytesRef) {
                value = static_cast<const Byte*>(at) + 2;
                valueLength = Load<Word>(at);
            } else {
                CannotConvert();
            }
            return CompareBytes(key + 2, keyLength, value, valueLength, options);
        }
        case dcVariant: {
            Variant fieldValue;
            GetFieldAsVariant(field->FieldNo(), recBuf, fieldValue);
            return CompareVariantValues(*static_cast<const Variant*>(valuePtr), fieldValue, options);
        }
        default:
            Assert(false, u"Unknown ValueType = " + IntToStr(Integer(valueType)));
    }
    return 0;
}

Integer TMemData::CompareFields(void* recBuf1, void* recBuf2, TSortColumn* sortColumn) {
    TCompareOptions options;
    if (sortColumn->SortType == stCaseInsensitive) options.Include(coCaseInsensitive);
    if (sortColumn->SortType == stBinary) options.Include(coOrdinalCompare);
    return CompareFields(recBuf1, recBuf2, sortColumn->FieldDesc, options);
}

Integer TMemData::CompareFields(void* recBuf1, void* recBuf2, TFieldDesc* field, TCompareOptions options) {
    Word type = 0;
    bool blank1 = false, native = true;
    void* value = GetFieldBuf(recBuf1, field, type, blank1, native);
    auto release = Finally([&] {
        if (!native && value) Marshal::FreeHGlobal(value);
    });
    const bool blank2 = GetNull(field->FieldNo(), recBuf2);
    if (blank1 || !value) return blank2 ? 0 : -1;
    if (blank2) return 1;
    // A stored variant is compared as the value its holder keeps.
    if (type == dcVariant) {
        auto* holder = Load<TVariantObject*>(value);
        Variant v = holder ? holder->FValue : Variant();
        return CompareFieldValue(&v, dcVariant, field, recBuf2, options);
    }
    return CompareFieldValue(value, type, field, recBuf2, options);
}

Integer TMemData::CompareRecords(void* recBuf1, void* recBuf2) {
    void* calc1 = nullptr;
    void* calc2 = nullptr;
    auto release = Finally([&] {
        if (calc1) Marshal::FreeHGlobal(calc1);
        if (calc2) Marshal::FreeHGlobal(calc2);
    });
    for (Integer i = 0; i < FIndexFields.Count(); ++i) {
        TSortColumn* column = FIndexFields.Items(i);
        void* a = recBuf1;
        void* b = recBuf2;
        if (column->FieldDesc->FieldDescKind() == fdkCalculated) {
            if (!calc1) {
                const Integer size = FRecordSize + FCalcRecordSize;
                calc1 = Marshal::AllocHGlobal(size);
                calc2 = Marshal::AllocHGlobal(size);
                std::memset(calc1, 0, static_cast<std::size_t>(size));
                std::memset(calc2, 0, static_cast<std::size_t>(size));
                std::memcpy(calc1, recBuf1, static_cast<std::size_t>(FRecordSize));
                std::memcpy(calc2, recBuf2, static_cast<std::size_t>(FRecordSize));
                if (OnGetCachedBuffer) {
                    OnGetCachedBuffer(calc1, recBuf1);
                    OnGetCachedBuffer(calc2, recBuf2);
                }
            }
            a = calc1;
            b = calc2;
        }
        Integer r = CompareFields(a, b, column);
        if (r != 0) {
            if (column->DescendingOrder) r = -r;
            return r < 0 ? -1 : 1;
        }
    }
    return 0;
}

Integer TMemData::CompareItems(PItemHeader a, PItemHeader b) {
    return CompareRecords(TBlockManager::GetRecordPtr(a), TBlockManager::GetRecordPtr(b));
}

// --- Ordering the list ------------------------------------------------------------------------------

void TMemData::SwapItems(PItemHeader a, PItemHeader b) {
    CheckItemsTurn("move");
    if (a == b) return;
    NoteListChange();
    if (a->Next == b || b->Next == a) {
        if (b->Next == a) std::swap(a, b);  // a directly before b
        PItemHeader before = a->Prev, after = b->Next;
        if (before) before->Next = b; else FFirstItem = b;
        if (after) after->Prev = a; else FLastItem = a;
        b->Prev = before;
        b->Next = a;
        a->Prev = b;
        a->Next = after;
        return;
    }
    PItemHeader aPrev = a->Prev, aNext = a->Next, bPrev = b->Prev, bNext = b->Next;
    if (aPrev) aPrev->Next = b; else FFirstItem = b;
    if (aNext) aNext->Prev = b; else FLastItem = b;
    if (bPrev) bPrev->Next = a; else FFirstItem = a;
    if (bNext) bNext->Prev = a; else FLastItem = a;
    a->Prev = bPrev;
    a->Next = bNext;
    b->Prev = aPrev;
    b->Next = aNext;
}

TMemData::TSortedPlace TMemData::SortedPlaceFor(PItemHeader item, void* Values) {
    CheckItemsTurn("compare");
    TSortedPlace place;
    if (FIndexFields.Count() == 0) return place;
    place.Way = CompareRecords(Values, TBlockManager::GetRecordPtr(item));
    // The walk MoveToSortedPlace makes, with Values standing in for the item's own.
    if (place.Way < 0) {
        for (PItemHeader p = item->Prev; p && CompareRecords(TBlockManager::GetRecordPtr(p), Values) > 0; p = p->Prev)
            place.Beside = p;
    } else if (place.Way > 0) {
        for (PItemHeader n = item->Next; n && CompareRecords(TBlockManager::GetRecordPtr(n), Values) < 0; n = n->Next)
            place.Beside = n;
    }
    return place;
}

TMemData::TSortedPlace TMemData::SortedPlaceBefore(PItemHeader former, void* Values) {
    CheckItemsTurn("compare");
    TSortedPlace place;
    if (FIndexFields.Count() == 0) return place;
    // The new item goes in before former, then towards where its comparison with former
    // points, past every neighbour that compares greater (before it) or smaller (after it).
    place.Way = CompareRecords(Values, TBlockManager::GetRecordPtr(former)) > 0 ? 1 : -1;
    if (place.Way < 0) {
        for (PItemHeader p = former->Prev; p && CompareRecords(TBlockManager::GetRecordPtr(p), Values) > 0; p = p->Prev)
            place.Beside = p;
    } else {
        for (PItemHeader n = former; n && CompareRecords(TBlockManager::GetRecordPtr(n), Values) < 0; n = n->Next)
            place.Beside = n;
    }
    return place;
}

void TMemData::PlaceAt(PItemHeader item, const TSortedPlace& place) {
    CheckItemsTurn("move");
    PItemHeader beside = place.Beside;
    if (!beside || beside == item) return;
    NoteListChange();
    if (item->Prev) item->Prev->Next = item->Next; else FFirstItem = item->Next;
    if (item->Next) item->Next->Prev = item->Prev; else FLastItem = item->Prev;
    if (place.Way < 0) {
        item->Prev = beside->Prev;
        item->Next = beside;
        if (beside->Prev) beside->Prev->Next = item; else FFirstItem = item;
        beside->Prev = item;
    } else {
        item->Prev = beside;
        item->Next = beside->Next;
        if (beside->Next) beside->Next->Prev = item; else FLastItem = item;
        beside->Next = item;
    }
    ClearRecNoCache();
}

// --- Sorted appends ---------------------------------------------------------------------------------

namespace {

// Chunks are split in halves when they reach twice this, so an insert moves at most that many
// pointers and a search touches about log2(records) items.
constexpr std::size_t SortPlaceChunk = 512;

// The first of the items in [first, first + count) that does not satisfy pred, which holds for
// a leading part of them. Each probe reads a record that lies anywhere in memory: the records of
// both possible next probes are fetched while this one is compared, so the bisection of a large
// set waits for one miss at a time less than it would.
template <typename Pred>
std::size_t BisectItems(const PItemHeader* first, std::size_t count, Pred pred) {
    std::size_t low = 0;
    while (count > 0) {
        const std::size_t half = count / 2;
        if (half > 0) MemDataInternal::PrefetchBytes(first[low + half / 2], 65);
        if (count - half - 1 > 0) MemDataInternal::PrefetchBytes(first[low + half + 1 + (count - half - 1) / 2], 65);
        if (pred(first[low + half])) {
            low += half + 1;
            count -= half + 1;
        } else {
            count = half;
        }
    }
    return low;
}

bool IsShown(PItemHeader item) { return item->FilterResult == fsNotOmitted; }

// The records among the items that show; an item without a verdict leaves the counts unknown.
Integer CountShown(const std::vector<PItemHeader>& items, TSortPlaces& places) {
    Integer shown = 0;
    for (PItemHeader item : items) {
        shown += IsShown(item) ? 1 : 0;
        if (item->FilterResult == fsNotChecked) places.ShownUnknown = true;
    }
    return shown;
}

// Fenwick trees over per-chunk counts, 1-based, count(i) giving chunk i's.
template <typename Count>
void BuildRunningCounts(std::vector<Integer>& tree, std::size_t n, Count count) {
    tree.assign(n + 1, 0);
    for (std::size_t i = 1; i <= n; ++i) {
        tree[i] += count(i - 1);
        const std::size_t up = i + (i & (~i + 1));
        if (up <= n) tree[up] += tree[i];
    }
}

Integer RunningCountBefore(const std::vector<Integer>& tree, std::size_t chunk) {
    Integer sum = 0;
    for (std::size_t i = std::min(chunk, tree.size() - 1); i > 0; i -= i & (~i + 1)) sum += tree[i];
    return sum;
}

void AddToRunningCount(std::vector<Integer>& tree, std::size_t chunk, Integer delta) {
    for (std::size_t i = chunk + 1; i < tree.size(); i += i & (~i + 1)) tree[i] += delta;
}

// A chunk grown to twice its size is split in halves; the slot of the item placed last follows
// it into the upper half. True when it split.
bool SplitFullChunk(TSortPlaces& places, std::size_t at, std::size_t slot) {
    std::vector<PItemHeader>& chunk = places.Chunks[at];
    if (chunk.size() < 2 * SortPlaceChunk) return false;
    places.ChunksChanged();
    if (slot >= SortPlaceChunk) {
        places.LastChunk = at + 1;
        places.LastSlot = slot - SortPlaceChunk;
    }
    std::vector<PItemHeader> upper;
    upper.reserve(2 * SortPlaceChunk);
    upper.assign(chunk.begin() + SortPlaceChunk, chunk.end());
    chunk.resize(SortPlaceChunk);
    const PItemHeader upperFront = upper.front();
    const Integer upperShown = CountShown(upper, places);
    places.Chunks.insert(places.Chunks.begin() + static_cast<std::ptrdiff_t>(at) + 1, std::move(upper));
    places.Fronts.insert(places.Fronts.begin() + static_cast<std::ptrdiff_t>(at) + 1, upperFront);
    places.Shown[at] -= upperShown;
    places.Shown.insert(places.Shown.begin() + static_cast<std::ptrdiff_t>(at) + 1, upperShown);
    places.ChunkIds.insert(places.ChunkIds.begin() + static_cast<std::ptrdiff_t>(at) + 1, places.NextChunkId++);
    return true;
}


}  // namespace

Integer TSortPlaces::ItemsBefore(std::size_t chunk) {
    if (SizesStale) {
        BuildRunningCounts(Sizes, Chunks.size(), [this](std::size_t i) { return static_cast<Integer>(Chunks[i].size()); });
        SizesStale = false;
    }
    return RunningCountBefore(Sizes, chunk);
}

Integer TSortPlaces::ShownBefore(std::size_t chunk) {
    if (ShownTreeStale) {
        BuildRunningCounts(ShownTree, Shown.size(), [this](std::size_t i) { return Shown[i]; });
        ShownTreeStale = false;
    }
    return RunningCountBefore(ShownTree, chunk);
}

void TSortPlaces::Grew(std::size_t chunk, PItemHeader item) {
    const bool shown = IsShown(item);
    if (item->FilterResult == fsNotChecked) ShownUnknown = true;
    if (shown) ++Shown[chunk];
    if (!SizesStale) AddToRunningCount(Sizes, chunk, 1);
    if (shown && !ShownTreeStale) AddToRunningCount(ShownTree, chunk, 1);
}

void TSortPlaces::ShownChanged(std::size_t chunk, Integer delta) {
    Shown[chunk] += delta;
    if (!ShownTreeStale) AddToRunningCount(ShownTree, chunk, delta);
}

void TSortPlaces::Shrank(std::size_t chunk, bool shown) {
    if (shown) --Shown[chunk];
    if (!SizesStale) AddToRunningCount(Sizes, chunk, -1);
    if (shown && !ShownTreeStale) AddToRunningCount(ShownTree, chunk, -1);
}

Integer TSortPlaces::ItemCount() { return ItemsBefore(Chunks.size()); }

Integer TSortPlaces::ShownCount() { return ShownBefore(Shown.size()); }

TSortPlaces TMemData::TakeSortPlaces() {
    TSortPlaces places = std::move(FSortPlaces);
    FSortPlaces.Clear();
    const bool current = FFirstItem ? !places.Empty() && places.Fronts.front() == FFirstItem &&
                                          places.Chunks.back().back() == FLastItem
                                    : places.Empty();
    if (current) return places;
    places.Clear();
    THintCursor cursor;
    for (PItemHeader it = FFirstItem; it; it = it->Next) {
        if (places.Empty() || places.Chunks.back().size() == SortPlaceChunk) {
            places.Chunks.emplace_back().reserve(2 * SortPlaceChunk);
            places.Fronts.push_back(it);
            places.Shown.push_back(0);
            places.ChunkIds.push_back(places.NextChunkId++);
        }
        places.Chunks.back().push_back(it);
        places.Shown.back() += IsShown(it) ? 1 : 0;
        if (it->FilterResult == fsNotChecked) places.ShownUnknown = true;
        if (std::uint32_t* hint = HintOf(places, it, cursor)) *hint = places.ChunkIds.back();
    }
    return places;
}

// A hint is only ever a shortcut: where its memory cannot be had, the item goes without one
// rather than leave a step half done.
std::uint32_t* TMemData::HintOf(TSortPlaces& places, PItemHeader item, THintCursor& cursor) noexcept {
    const auto* at = reinterpret_cast<const Byte*>(item);
    if (!cursor.Ids || at < cursor.Block || at >= cursor.Block + cursor.Slots * cursor.Stride) {
        std::size_t slot = 0;
        cursor.Ids = nullptr;
        try {
            if (!FBlockMan.SlotOf(item, cursor.Block, slot, cursor.Slots)) return nullptr;
            std::vector<std::uint32_t>& ids = places.Hints[cursor.Block];
            if (ids.size() < cursor.Slots) ids.resize(cursor.Slots, 0);
            cursor.Ids = &ids;
        } catch (...) {
            return nullptr;
        }
        cursor.Stride = static_cast<std::size_t>(FBlockMan.ItemSize());
    }
    return &(*cursor.Ids)[static_cast<std::size_t>(at - cursor.Block) / cursor.Stride];
}

void TMemData::HintPlace(TSortPlaces& places, PItemHeader item, std::size_t chunk) {
    THintCursor cursor;
    if (std::uint32_t* hint = HintOf(places, item, cursor)) *hint = places.ChunkIds[chunk];
}

void TMemData::HintChunk(TSortPlaces& places, std::size_t chunk) {
    THintCursor cursor;
    for (PItemHeader item : places.Chunks[chunk])
        if (std::uint32_t* hint = HintOf(places, item, cursor)) *hint = places.ChunkIds[chunk];
}

bool TMemData::FindByHint(PItemHeader item, TSortPlaces& places, std::size_t& chunk, std::size_t& slot) {
    THintCursor cursor;
    const std::uint32_t* hint = HintOf(places, item, cursor);
    if (!hint || *hint == 0) return false;
    if (places.ChunkOfIdStale) {
        try {
            places.ChunkOfId.assign(places.NextChunkId, UINT32_MAX);
        } catch (...) {
            return false;
        }
        for (std::size_t c = 0; c < places.ChunkIds.size(); ++c)
            places.ChunkOfId[places.ChunkIds[c]] = static_cast<std::uint32_t>(c);
        places.ChunkOfIdStale = false;
    }
    if (*hint >= places.ChunkOfId.size() || places.ChunkOfId[*hint] == UINT32_MAX) return false;
    const std::size_t c = places.ChunkOfId[*hint];
    const std::vector<PItemHeader>& items = places.Chunks[c];
    const auto found = std::find(items.begin(), items.end(), item);
    if (found == items.end()) return false;
    chunk = c;
    slot = static_cast<std::size_t>(found - items.begin());
    return true;
}

TMemData::TAppendPlace TMemData::FindAppendPlace(void* Values, TSortPlaces& places) {
    CheckItemsTurn("compare");
    // The same test the neighbour walk from the end makes: stay behind every item that does
    // not compare greater.
    auto notGreater = [&](PItemHeader other) { return CompareRecords(TBlockManager::GetRecordPtr(other), Values) <= 0; };
    auto& chunks = places.Chunks;
    auto& fronts = places.Fronts;
    TAppendPlace place;
    // The first chunk whose first item compares greater; the place lies in the chunk before.
    std::size_t at = BisectItems(fronts.data(), fronts.size(), notGreater);
    if (at == chunks.size() && at > 0 && chunks.back().size() < 2 * SortPlaceChunk &&
        notGreater(chunks.back().back())) {
        place.InOrder = true;
        place.Chunk = at - 1;
        return place;
    }
    if (at > 0) {
        --at;
        const std::vector<PItemHeader>& chunk = chunks[at];
        place.Slot = 1 + BisectItems(chunk.data() + 1, chunk.size() - 1, notGreater);
    }
    place.Chunk = at;
    return place;
}

void TMemData::PlaceAppendedItem(PItemHeader item, TSortPlaces& places, const TAppendPlace& place) {
    CheckItemsTurn("move");
    auto& chunks = places.Chunks;
    auto& fronts = places.Fronts;
    std::size_t at = place.Chunk;
    if (place.InOrder) {
        chunks.back().push_back(item);  // in order: stays last
        places.Grew(at, item);
        HintPlace(places, item, at);
        places.LastPlaced = item;
        places.LastChunk = at;
        places.LastSlot = chunks.back().size() - 1;
        return;
    }
    const std::size_t slot = place.Slot;
    if (chunks.empty()) {
        chunks.emplace_back().reserve(2 * SortPlaceChunk);
        fronts.push_back(item);
        places.Shown.push_back(0);
        places.ChunkIds.push_back(places.NextChunkId++);
        places.ChunksChanged();
    }
    std::vector<PItemHeader>& chunk = chunks[at];
    PItemHeader successor = nullptr;
    if (slot < chunk.size())
        successor = chunk[slot];
    else if (at + 1 < chunks.size())
        successor = fronts[at + 1];
    chunk.insert(chunk.begin() + static_cast<std::ptrdiff_t>(slot), item);
    if (slot == 0) fronts[at] = item;
    places.Grew(at, item);
    places.LastPlaced = item;
    places.LastChunk = at;
    places.LastSlot = slot;
    HintPlace(places, item, at);
    if (SplitFullChunk(places, at, slot)) HintChunk(places, at + 1);
    if (!successor) return;
    // Out of the tail, in before its successor.
    FLastItem = item->Prev;
    FLastItem->Next = nullptr;
    item->Next = successor;
    item->Prev = successor->Prev;
    if (item->Prev)
        item->Prev->Next = item;
    else
        FFirstItem = item;
    successor->Prev = item;
}

// The last item placed and its near neighbours (the records a dataset reads back after posting
// an append, an insert or a move) are counted from the chunk sizes; any other record (the one a
// bookmark leads to between writes) is found by bisection on its values, so that n writes that
// each read a number cost n log n rather than a renumbering of the whole list for each.
Integer TMemData::PlaceFromSortPlaces(PItemHeader item) {
    TSortPlaces& places = FSortPlaces;
    if (places.Empty() || !PlacesCountShown(places)) return 0;
    std::size_t chunk = 0, slot = 0;
    if (FindNearKnownPlace(item, places, chunk, slot)) return NumberAtPlace(places, chunk, slot);
    return PlaceByBisection(item);
}

bool TMemData::PlacesCountShown(TSortPlaces& places) const {
    if (FCountStale) return false;
    if (places.ItemCount() == FRecordCount) return true;
    return !places.ShownUnknown && places.ShownCount() == FRecordCount;
}

// With every record shown, a record's number is its place in the list; otherwise the records
// shown before it count, and a hidden one has none.
Integer TMemData::NumberAtPlace(TSortPlaces& places, std::size_t chunk, std::size_t slot) const {
    if (places.ItemCount() == FRecordCount) return places.ItemsBefore(chunk) + static_cast<Integer>(slot) + 1;
    const std::vector<PItemHeader>& items = places.Chunks[chunk];
    if (!IsShown(items[slot])) return 0;
    // The items read are the fewer: none where the chunk hides nothing, else those before the
    // slot or those from it on.
    const Integer shownInChunk = places.Shown[chunk];
    Integer shownBefore = static_cast<Integer>(slot);
    if (shownInChunk != static_cast<Integer>(items.size())) {
        auto shownIn = [&](std::size_t from, std::size_t to) {
            Integer shown = 0;
            for (std::size_t s = from; s < to; ++s) shown += IsShown(items[s]) ? 1 : 0;
            return shown;
        };
        shownBefore = slot <= items.size() / 2 ? shownIn(0, slot) : shownInChunk - shownIn(slot, items.size());
    }
    return places.ShownBefore(chunk) + shownBefore + 1;
}

// Any other record (the one a bookmark leads to after writes that moved records) is found by
// its values; a comparison that raises or a record not found leaves the number to a renumbering.
Integer TMemData::PlaceByBisection(PItemHeader item) {
    if (!SortReadsStoredValuesOnly()) return 0;
    std::size_t chunk = 0, slot = 0;
    try {
        if (!FindInSortPlaces(item, FSortPlaces, chunk, slot)) return 0;
    } catch (...) {
        return 0;
    }
    return NumberAtPlace(FSortPlaces, chunk, slot);
}

namespace {

// Items that compare equal to the one sought are compared one by one up to this many; past
// them the end of the ties is found by bisection and the item among them by its address alone,
// so that a key many records share (a status, a country, a column cleared) costs a scan of
// pointers rather than a comparison for each.
constexpr std::size_t TiesCompared = 8;

// The chunk and slot of the first item among the places that does not satisfy pred, which holds
// for a leading part of them; the slot is the chunk's size when that item begins the next chunk
// (or there is none).
template <typename Pred>
std::pair<std::size_t, std::size_t> BoundInPlaces(const TSortPlaces& places, Pred pred) {
    const auto& fronts = places.Fronts;
    std::size_t at = BisectItems(fronts.data(), fronts.size(), pred);
    if (at == 0) return {0, 0};
    --at;
    const std::vector<PItemHeader>& chunk = places.Chunks[at];
    return {at, 1 + BisectItems(chunk.data() + 1, chunk.size() - 1, pred)};
}

// The chunk and slot of the 0-based place index (one past the last item: the end of the last chunk).
std::pair<std::size_t, std::size_t> ChunkOfIndex(TSortPlaces& places, std::size_t index) {
    std::size_t low = 0, high = places.Chunks.size() - 1;
    while (low < high) {
        const std::size_t mid = (low + high) / 2;
        if (static_cast<std::size_t>(places.ItemsBefore(mid + 1)) > index)
            high = mid;
        else
            low = mid + 1;
    }
    return {low, index - static_cast<std::size_t>(places.ItemsBefore(low))};
}

}  // namespace

bool TMemData::FindNearKnownPlace(PItemHeader item, const TSortPlaces& places, std::size_t& chunk,
                                  std::size_t& slot) const {
    // The records a dataset reads back after a step lie within this many places of the one the
    // step placed; past it, a bisection costs less than a longer look.
    constexpr std::size_t NeighbourReach = 64;
    const auto& chunks = places.Chunks;
    if (!places.LastPlaced || places.LastChunk >= chunks.size()) return false;
    const std::vector<PItemHeader>& known = chunks[places.LastChunk];
    if (places.LastSlot >= known.size() || known[places.LastSlot] != places.LastPlaced) return false;
    // The places are read as the list runs, in contiguous pointers rather than through the
    // items' links, which would each wait for a record anywhere in memory.
    auto lookIn = [&](std::size_t at, std::size_t from, std::size_t to) {
        const std::vector<PItemHeader>& c = chunks[at];
        for (std::size_t s = from; s < to; ++s)
            if (c[s] == item) {
                chunk = at;
                slot = s;
                return true;
            }
        return false;
    };
    const std::size_t lastSlot = places.LastSlot;
    if (lookIn(places.LastChunk, lastSlot - std::min(lastSlot, NeighbourReach),
               std::min(known.size(), lastSlot + NeighbourReach + 1)))
        return true;
    if (lastSlot < NeighbourReach && places.LastChunk > 0) {
        const std::size_t before = chunks[places.LastChunk - 1].size();
        const std::size_t reach = NeighbourReach - lastSlot;
        if (lookIn(places.LastChunk - 1, before - std::min(before, reach), before)) return true;
    }
    if (lastSlot + NeighbourReach >= known.size() && places.LastChunk + 1 < chunks.size()) {
        const std::size_t reach = lastSlot + NeighbourReach + 1 - known.size();
        if (lookIn(places.LastChunk + 1, 0, std::min(chunks[places.LastChunk + 1].size(), reach))) return true;
    }
    return false;
}

bool TMemData::FindInSortPlaces(PItemHeader item, TSortPlaces& places, std::size_t& chunk, std::size_t& slot) {
    CheckItemsTurn("compare");
    if (places.Empty()) return false;
    if (item == places.LastPlaced && FindNearKnownPlace(item, places, chunk, slot)) return true;
    if (FindByHint(item, places, chunk, slot)) {
        places.LastPlaced = item;
        places.LastChunk = chunk;
        places.LastSlot = slot;
        return true;
    }
    void* values = TBlockManager::GetRecordPtr(item);
    auto [c, s] = BoundInPlaces(places, [&](PItemHeader other) {
        return CompareRecords(TBlockManager::GetRecordPtr(other), values) < 0;
    });
    auto found = [&](std::size_t atChunk, std::size_t atSlot) {
        chunk = atChunk;
        slot = atSlot;
        HintPlace(places, item, atChunk);
        // The record a bookmark led to is the one the next step writes or deletes: it is known
        // from here on without another bisection.
        places.LastPlaced = item;
        places.LastChunk = atChunk;
        places.LastSlot = atSlot;
        return true;
    };
    for (std::size_t looked = 0; looked < TiesCompared; ++looked) {
        if (s >= places.Chunks[c].size()) {
            if (++c >= places.Chunks.size()) return false;
            s = 0;
        }
        const PItemHeader other = places.Chunks[c][s];
        if (other == item) return found(c, s);
        if (CompareRecords(TBlockManager::GetRecordPtr(other), values) != 0) return false;
        ++s;
    }
    const auto [endChunk, endSlot] = BoundInPlaces(places, [&](PItemHeader other) {
        return CompareRecords(TBlockManager::GetRecordPtr(other), values) <= 0;
    });
    for (; c <= endChunk && c < places.Chunks.size(); ++c, s = 0) {
        const std::vector<PItemHeader>& ties = places.Chunks[c];
        const std::size_t end = c == endChunk ? std::min(endSlot, ties.size()) : ties.size();
        for (; s < end; ++s)
            if (ties[s] == item) return found(c, s);
    }
    return false;
}

bool TMemData::CanMoveThroughSortPlaces(PItemHeader item) const {
    return FIndexFields.Count() > 0 && !FVerdictsShared && !FCountStale && item->FilterResult != fsOmitted &&
           SortReadsStoredValuesOnly();
}

// A calculated sort column works its values out through the application's handler, which may
// raise or count its calls: the bisections, which compare other records than the walks, are
// left to sorts on stored values.
bool TMemData::SortReadsStoredValuesOnly() const {
    for (Integer i = 0; i < FIndexFields.Count(); ++i)
        if (FIndexFields.Items(i)->FieldDesc->FieldDescKind() == fdkCalculated) return false;
    return true;
}

bool TMemData::FindMovePlace(PItemHeader item, void* Values, TSortPlaces& places, TMovePlace& move) {
    CheckItemsTurn("compare");
    if (!InSortOrder() || places.Empty() || !PlacesCountShown(places)) return false;
    std::size_t chunk = 0, slot = 0;
    if (!FindInSortPlaces(item, places, chunk, slot)) return false;
    move.From = static_cast<std::size_t>(places.ItemsBefore(chunk)) + slot;
    move.Way = CompareRecords(Values, TBlockManager::GetRecordPtr(item));
    move.To = move.From;
    if (move.Way == 0) return true;
    // The places SortedPlaceFor's walk ends at in a list in sort order: moved towards the front,
    // after every item that does not compare greater; towards the end, before the first item
    // that does not compare smaller. The item itself lies on the far side of that bound.
    std::pair<std::size_t, std::size_t> bound;
    if (move.Way < 0)
        bound = BoundInPlaces(places, [&](PItemHeader other) {
            return CompareRecords(TBlockManager::GetRecordPtr(other), Values) <= 0;
        });
    else
        bound = BoundInPlaces(places, [&](PItemHeader other) {
            return CompareRecords(TBlockManager::GetRecordPtr(other), Values) < 0;
        });
    const std::size_t at = static_cast<std::size_t>(places.ItemsBefore(bound.first)) + bound.second;
    // A bound on the wrong side of the item means the list is not in the order assumed.
    if (move.Way < 0 ? at > move.From : at <= move.From) return false;
    move.To = move.Way < 0 ? at : at - 1;
    return true;
}

void TMemData::MoveThroughSortPlaces(PItemHeader item, TSortPlaces& places, const TMovePlace& move, bool wasShown) {
    CheckItemsTurn("move");
    const bool shown = IsShown(item);
    if (move.To == move.From && shown == wasShown) return;
    // The numbers wait for the next renumbering, and the one a dataset asks for meanwhile is
    // counted from the places; marked first, so that a move that fails half way leaves them to
    // a renumbering.
    MarkNumberingStale();
    if (move.To != move.From) {
        EraseFromSortPlaces(places, move.From, wasShown);
        LinkThroughSortPlaces(item, places, move.To);
    } else {
        FRecordNoCache.clear();
        places.ShownChanged(ChunkOfIndex(places, move.From).first, shown ? 1 : -1);
    }
}

void TMemData::EraseFromSortPlaces(TSortPlaces& places, std::size_t index, bool shown) {
    CheckItemsTurn("move");
    NoteListChange();
    FRecordNoCache.clear();
    auto& chunks = places.Chunks;
    auto& fronts = places.Fronts;
    auto [from, fromSlot] = ChunkOfIndex(places, index);
    chunks[from].erase(chunks[from].begin() + static_cast<std::ptrdiff_t>(fromSlot));
    if (chunks[from].empty()) {
        chunks.erase(chunks.begin() + static_cast<std::ptrdiff_t>(from));
        fronts.erase(fronts.begin() + static_cast<std::ptrdiff_t>(from));
        places.Shown.erase(places.Shown.begin() + static_cast<std::ptrdiff_t>(from));
        places.ChunkIds.erase(places.ChunkIds.begin() + static_cast<std::ptrdiff_t>(from));
        places.ChunksChanged();
        fromSlot = 0;
    } else {
        if (fromSlot == 0) fronts[from] = chunks[from].front();
        places.Shrank(from, shown);
    }
    // The item that takes the place (the last one, when none follows) is the record a delete
    // shows next: it is the one known, where the item last placed may be the one gone.
    if (from < chunks.size() && fromSlot == chunks[from].size()) {
        ++from;
        fromSlot = 0;
    }
    if (from == chunks.size() && from > 0) {
        --from;
        fromSlot = chunks[from].size() - 1;
    }
    places.LastPlaced = from < chunks.size() ? chunks[from][fromSlot] : nullptr;
    places.LastChunk = from;
    places.LastSlot = fromSlot;
}

void TMemData::LinkThroughSortPlaces(PItemHeader item, TSortPlaces& places, std::size_t index) {
    CheckItemsTurn("move");
    NoteListChange();
    FRecordNoCache.clear();
    auto& chunks = places.Chunks;
    auto& fronts = places.Fronts;
    if (chunks.empty()) {
        chunks.emplace_back().reserve(2 * SortPlaceChunk);
        fronts.push_back(item);
        places.Shown.push_back(0);
        places.ChunkIds.push_back(places.NextChunkId++);
        places.ChunksChanged();
    }
    auto [to, slot] = ChunkOfIndex(places, index);
    std::vector<PItemHeader>& chunk = chunks[to];
    chunk.insert(chunk.begin() + static_cast<std::ptrdiff_t>(slot), item);
    if (slot == 0) fronts[to] = item;
    places.Grew(to, item);
    HintPlace(places, item, to);
    PItemHeader successor = nullptr;
    if (slot + 1 < chunk.size())
        successor = chunk[slot + 1];
    else if (to + 1 < chunks.size())
        successor = fronts[to + 1];
    places.LastPlaced = item;
    places.LastChunk = to;
    places.LastSlot = slot;
    // The list follows: out of its links, in before its successor (last when it has none).
    // Before the split, which allocates: should it fail, the list stands in order and only the
    // places, which the caller then drops, are left half changed.
    if (item->Prev) item->Prev->Next = item->Next; else FFirstItem = item->Next;
    if (item->Next) item->Next->Prev = item->Prev; else FLastItem = item->Prev;
    item->Next = successor;
    item->Prev = successor ? successor->Prev : FLastItem;
    if (item->Prev) item->Prev->Next = item; else FFirstItem = item;
    if (successor) successor->Prev = item; else FLastItem = item;
    if (SplitFullChunk(places, to, slot)) HintChunk(places, to + 1);
}

bool TMemData::FindUnsortedPlace(PItemHeader item, TSortPlaces& places, std::size_t& index) {
    CheckItemsTurn("walk");
    if (places.Empty() || !PlacesCountShown(places)) return false;
    std::size_t chunk = 0, slot = 0;
    if (!FindNearKnownPlace(item, places, chunk, slot) && !FindByHint(item, places, chunk, slot)) return false;
    index = static_cast<std::size_t>(places.ItemsBefore(chunk)) + slot;
    return true;
}

bool TMemData::FindDeletePlace(PItemHeader item, TSortPlaces& places, std::size_t& index) {
    CheckItemsTurn("compare");
    if (!InSortOrder() || places.Empty() || !PlacesCountShown(places)) return false;
    std::size_t chunk = 0, slot = 0;
    if (!FindInSortPlaces(item, places, chunk, slot)) return false;
    index = static_cast<std::size_t>(places.ItemsBefore(chunk)) + slot;
    return true;
}

bool TMemData::FindInsertPlace(PItemHeader former, void* Values, TSortPlaces& places, std::size_t& index) {
    CheckItemsTurn("compare");
    if (!InSortOrder() || places.Empty() || !PlacesCountShown(places)) return false;
    std::size_t chunk = 0, slot = 0;
    if (!FindInSortPlaces(former, places, chunk, slot)) return false;
    const std::size_t at = static_cast<std::size_t>(places.ItemsBefore(chunk)) + slot;
    // SortedPlaceBefore's walk in a list in sort order: towards the front, past the items before
    // former that compare greater; towards the end, past every item from former on that
    // compares smaller.
    if (CompareRecords(Values, TBlockManager::GetRecordPtr(former)) > 0) {
        const auto bound = BoundInPlaces(places, [&](PItemHeader other) {
            return CompareRecords(TBlockManager::GetRecordPtr(other), Values) < 0;
        });
        index = static_cast<std::size_t>(places.ItemsBefore(bound.first)) + bound.second;
        return index > at;
    }
    const auto bound = BoundInPlaces(places, [&](PItemHeader other) {
        return CompareRecords(TBlockManager::GetRecordPtr(other), Values) <= 0;
    });
    index = std::min(at, static_cast<std::size_t>(places.ItemsBefore(bound.first)) + bound.second);
    return true;
}

// Every key of one record packed into a few words, most significant byte first, with the item
// it sorts.
template <std::size_t Words>
struct TPackedKey {
    std::array<UInt64, Words> Key;
    PItemHeader Item;
};

// Large buffers in plain pages whose elements are left as they come when an array grows: every
// element of a sort's array is written before it is read, and a fresh mapping is zeros already,
// so clearing it first would only touch each page twice. Each sort maps its arrays afresh, and
// the huge pages a record set's blocks lie in cost more to clear and assemble on first touch
// than they save a sort.
template <typename T>
struct TUnclearedAllocator : TLargeAllocator<T> {
    template <typename U>
    struct rebind {
        using other = TUnclearedAllocator<U>;
    };
    TUnclearedAllocator() = default;
    template <typename U>
    TUnclearedAllocator(const TUnclearedAllocator<U>&) {}
    T* allocate(std::size_t n) {
        if (n > std::size_t(-1) / sizeof(T)) throw std::bad_alloc();
        return static_cast<T*>(LargeMemory::Allocate(n * sizeof(T), false));
    }
    template <typename U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

// The arrays a sort by extracted keys works in; between sorts the data keeps only the items.
struct TSortScratch {
    // One column's key of one record. The two null states are kept apart because the
    // comparison reads them differently for its two sides: the first side is "blank" when its
    // value cannot be read, the second side is asked for its null flag first.
    struct TKeyCell {
        union {
            Int64 Int;
            Double Float;
            UInt64 Prefix;      // text: the first eight key bytes, big-endian, zero-padded
            const Byte* Bytes;  // text compared where the record holds it
        };
        Cardinal Offset = 0;  // text: where the key bytes start in the key arena
        Cardinal Length : 30 = 0;
        Cardinal Blank : 1 = 0;
        Cardinal Null : 1 = 0;
    };
    // A sorted element carries the first column's key in an unsigned form that orders as the
    // column does, where it can (Keyed).
    struct TElement {
        UInt64 Key;
        Cardinal Row;
        bool Keyed;
    };

    // Each holds an element per record, so a large set's lie in huge pages.
    template <typename T>
    using TArray = std::vector<T, TUnclearedAllocator<T>>;
    // The items being sorted; once relinked they are kept only as SortedRefs and SortedStarts
    // (TMemData::TSortedItems), three or four bytes an item instead of eight.
    TArray<PItemHeader> Items;
    TArray<Byte> SortedRefs;
    std::vector<const Byte*> SortedStarts;
    TArray<TKeyCell> Cells;
    TArray<char> Bytes;
    TArray<TElement> Order;
    TArray<TElement> Merge;
    // Sorts of packed keys, by the words a key takes: the elements and the array they move
    // through.
    template <std::size_t Words>
    using TPackedArrays = std::pair<TArray<TPackedKey<Words>>, TArray<TPackedKey<Words>>>;
    std::tuple<TPackedArrays<1>, TPackedArrays<2>, TPackedArrays<3>, TPackedArrays<4>> Packed;

    // What the arrays hold allocated.
    std::size_t KeptBytes() const {
        auto held = [](const auto& array) { return array.capacity() * sizeof(array[0]); };
        std::size_t sum = held(Items) + held(SortedRefs) + held(SortedStarts) + held(Cells) + held(Bytes) + held(Order) +
                          held(Merge);
        std::apply([&](const auto&... packed) { ((sum += held(packed.first) + held(packed.second)), ...); }, Packed);
        return sum;
    }

    // Every array but the sorted items' references goes back: they cost many times those and
    // are filled afresh by each sort, while the references serve the walks in the sorted order.
    // A large array is a mapping of its own, so its memory leaves the process at once.
    void ReleaseWork() {
        auto drop = [](auto& array) { std::remove_reference_t<decltype(array)>().swap(array); };
        drop(Items);
        drop(Cells);
        drop(Bytes);
        drop(Order);
        drop(Merge);
        std::apply([&](auto&... packed) { (..., (drop(packed.first), drop(packed.second))); }, Packed);
    }
};

std::size_t TMemData::SortMemoryBytes() const { return FSortScratch ? FSortScratch->KeptBytes() : 0; }

void TMemData::ReleaseSortMemory() {
    FSortScratch.reset();
    FSortedItems = {};
    FListChangesSinceSort = 0;
}

void TMemData::CountListChange() {
    // Each change may move the places of many records after it: past an eighth of the records
    // the array names too few of them at their place to pay for its memory.
    if (++FListChangesSinceSort > FSortedItems.Count / 8) ReleaseSortMemory();
}

namespace {

// An item's reference among blocks whose first items are at starts (ascending): the block's
// number in the high 16 bits, the item's slot in the low 16. False when it does not fit.
bool ItemRef(const std::vector<const Byte*>& starts, std::size_t stride, const void* item, Cardinal& ref) {
    const auto at = reinterpret_cast<std::uintptr_t>(item);
    std::size_t low = 0;
    for (std::size_t n = starts.size(); n > 1;) {  // the last start not above the item
        const std::size_t half = n / 2;
        low = reinterpret_cast<std::uintptr_t>(starts[low + half]) <= at ? low + half : low;
        n -= half;
    }
    const auto start = reinterpret_cast<std::uintptr_t>(starts[low]);
    if (at < start || low > 0xFFFF) return false;
    const std::size_t slot = (at - start) / stride;
    if (slot > 0xFFFF || slot * stride != at - start) return false;
    ref = static_cast<Cardinal>(low << 16 | slot);
    return true;
}

}  // namespace

// Items are ordered by pointer and relinked; records never move. Equal keys keep the order
// they had, so re-sorting sorted data changes nothing.
void TMemData::SortItems() {
    if (FIndexFields.Count() == 0 || !FFirstItem) return;
    // Taken out while the sort runs, so that a sort started from within this one (a
    // comparison that re-sorts) works in arrays of its own. The last sort's items stay in the
    // scratch until this one has its own: its walk of the list fetches ahead through them.
    const TSortedItems previous = FSortedItems;
    FSortedItems = {};
    std::shared_ptr<TSortScratch> scratch = std::move(FSortScratch);
    if (!scratch) scratch = std::make_shared<TSortScratch>();
    TSortScratch::TArray<Byte> refs;
    std::vector<const Byte*> starts;
    std::size_t refBytes = 4;
    bool named = false;
    auto keep = Finally([&] {
        scratch->ReleaseWork();
        scratch->SortedRefs.swap(refs);
        scratch->SortedStarts.swap(starts);
        FSortScratch = std::move(scratch);
        FListChangesSinceSort = 0;
        // A sort that did not finish (or one nested in it, whose arrays go now) leaves no hint.
        if (named)
            FSortedItems = {FSortScratch->SortedRefs.data(), FSortScratch->SortedStarts.data(), ItemBytes(),
                            (FSortScratch->SortedRefs.size() - 1) / refBytes, refBytes};
        else
            ReleaseSortMemory();
    });
    auto& items = scratch->Items;
    if (!SortByExtractedKeys(*scratch, previous)) {
        items.clear();
        for (PItemHeader it = FFirstItem; it; it = it->Next) items.push_back(it);
        std::stable_sort(items.begin(), items.end(),
                         [this](PItemHeader a, PItemHeader b) { return CompareItems(a, b) < 0; });
    }
    // Relinking and numbering (as ReorderItems' mode 2 numbers) in one pass, so each item is
    // visited once in its new order.
    ClearRecNoCache();
    FNumberingStale = false;
    DropRemovedNumbers();
    FCountStale = false;
    FRecordNoOffset = 0;
    Integer number = 1;
    PItemHeader prev = nullptr;
    // Each item's reference is taken on the way, while the loop waits for the items anyway.
    starts = FBlockMan.BlockItemStarts();
    named = !starts.empty();
    refBytes = TSortedItems::RefBytesFor(starts.size());
    if (named) refs.resize(items.size() * refBytes + 1);
    const std::size_t stride = ItemBytes();
    auto link = [&prev](PItemHeader it) {
        it->Prev = prev;
        it->Next = nullptr;
        if (prev) prev->Next = it;
        prev = it;
    };
    std::size_t i = 0;
    try {
        for (; i < items.size(); ++i) {
            MemDataInternal::PrefetchRunAhead<true>(items.data(), items.size(), i, sizeof(TItemHeader));
            PItemHeader it = items[i];
            link(it);
            it->Order = OmitRecord(it) ? 0 : number++;
            Cardinal ref = 0;
            named = named && ItemRef(starts, stride, it, ref);
            if (named) TSortedItems::PutRef(refs.data(), refBytes, i, ref);
        }
    } catch (...) {
        // A record filter that raised stops the numbering, never the relinking: every item
        // stays in the list, the numbers and the count are given again when next read, and
        // the references not written yet are no hint for the walks.
        while (++i < items.size()) link(items[i]);
        FFirstItem = items.front();
        FLastItem = items.back();
        MarkNumbersAndCountStale();
        named = false;
        throw;
    }
    FFirstItem = items.front();
    FLastItem = items.back();
    FRecordCount = number - 1;
}

// --- Sorting by extracted keys ----------------------------------------------------------------------

namespace {

enum class TKeyKind : Byte { Generic, Integer, Boolean, Float, Text };

constexpr std::size_t KeyLengthLimit = (std::size_t(1) << 30) - 1;

struct TKeyColumn {
    TSortColumn* Column;
    TKeyKind Kind;
    bool Trim;
    bool Ordinal;
    bool Wide;
    // 8-bit text in byte order is its own key: it is compared in the record (or its heap
    // string) rather than copied, which saves the sort a fresh arena of every text.
    bool InPlace;
};

TKeyKind KeyKindOf(Word type) {
    switch (type) {
        case dcInt8:
        case dcInt16:
        case dcInt32:
        case dcUInt16:
        case dcUInt32:
        case dcInt64: return TKeyKind::Integer;
        case dcBoolean: return TKeyKind::Boolean;
        case dcFloat:
        case dcCurrency:
        case dcDate:
        case dcTime:
        case dcDateTime: return TKeyKind::Float;
        case dcAnsiString:
        case dcAnsiStringRef:
        case dcWideString:
        case dcWideStringRef: return TKeyKind::Text;
        default: return TKeyKind::Generic;
    }
}

Int64 IntegerAt(Word type, const void* at) {
    switch (type) {
        case dcInt8: return Load<ShortInt>(at);
        case dcInt16: return Load<SmallInt>(at);
        case dcInt32: return Load<Integer>(at);
        case dcUInt16: return Load<Word>(at);
        case dcUInt32: return Load<Cardinal>(at);
        default: return Load<Int64>(at);
    }
}

UInt64 BigEndianPrefix(const Byte* bytes, std::size_t length) {
    UInt64 prefix = 0;
    for (std::size_t i = 0; i < 8; ++i) prefix = (prefix << 8) | (i < length ? bytes[i] : 0);
    return prefix;
}

// A stable sort by insertion of the count elements at data: short runs are the rule.
template <typename T, typename Less>
void InsertionSort(T* data, std::size_t n, Less less) {
    for (std::size_t i = 1; i < n; ++i) {
        const T x = data[i];
        std::size_t j = i;
        for (; j > 0 && less(x, data[j - 1]); --j) data[j] = data[j - 1];
        data[j] = x;
    }
}

// A stable merge sort of the count elements at data that merges back and forth through work,
// an array the caller keeps between sorts: short runs sorted by insertion, then runs merged in
// pairs, the left element first among equal ones. Equal elements keep their order, so the
// result is the one std::stable_sort gives, without a fresh buffer for every sort. Answers
// whether the sorted elements ended in work (its first count) rather than at data.
template <typename T, typename Array, typename Less>
bool StableSortInto(T* data, std::size_t n, Array& work, Less less) {
    // Already in order (equal keys throughout, or sorted data sorted again): one look each.
    std::size_t ordered = 1;
    while (ordered < n && !less(data[ordered], data[ordered - 1])) ++ordered;
    if (ordered >= n) return false;
    constexpr std::size_t run = 16;
    for (std::size_t lo = 0; lo < n; lo += run) InsertionSort(data + lo, std::min(n, lo + run) - lo, less);
    if (n <= run) return false;
    if (work.size() < n) work.resize(n);
    T* from = data;
    T* to = work.data();
    for (std::size_t width = run; width < n; width *= 2) {
        for (std::size_t lo = 0; lo < n; lo += 2 * width) {
            const std::size_t mid = std::min(n, lo + width), hi = std::min(n, lo + 2 * width);
            std::size_t a = lo, b = mid, out = lo;
            // Runs already in order (long stretches of equal keys, as a rule) are copied whole.
            if (mid < hi && !less(from[mid], from[mid - 1])) {
                std::copy(from + lo, from + hi, to + lo);
                continue;
            }
            while (a < mid && b < hi) to[out++] = less(from[b], from[a]) ? from[b++] : from[a++];
            while (a < mid) to[out++] = from[a++];
            while (b < hi) to[out++] = from[b++];
        }
        std::swap(from, to);
    }
    return from != data;
}

// A stable sort of the count elements at data by their unsigned Key, eight bits a pass from the
// lowest, through work: a fixed number of passes over the elements instead of a merge's log n,
// and a byte every key shares (the rule for long common prefixes and narrow ranges) costs no
// pass. Answers whether the sorted elements ended in work rather than at data.
template <typename T, typename Array>
bool RadixSortByKey(T* data, std::size_t n, Array& work) {
    constexpr int passes = 8;
    std::vector<std::array<std::size_t, 256>> counts(passes);
    for (std::size_t i = 0; i < n; ++i) {
        const UInt64 key = data[i].Key;
        for (int pass = 0; pass < passes; ++pass) ++counts[pass][(key >> (8 * pass)) & 0xFF];
    }
    if (work.size() < n) work.resize(n);
    T* from = data;
    T* to = work.data();
    for (int pass = 0; pass < passes; ++pass) {
        std::array<std::size_t, 256>& places = counts[pass];
        if (places[(from[0].Key >> (8 * pass)) & 0xFF] == n) continue;  // one value: nothing moves
        std::size_t sum = 0;
        for (std::size_t& place : places) sum += std::exchange(place, sum);
        for (std::size_t i = 0; i < n; ++i) to[places[(from[i].Key >> (8 * pass)) & 0xFF]++] = from[i];
        std::swap(from, to);
    }
    return from != data;
}

// The same over a whole array; the sorted elements end in Data.
template <typename Array, typename Less>
void StableSortThrough(Array& Data, Array& Work, Less less) {
    const std::size_t n = Data.size();
    if (StableSortInto(Data.data(), n, Work, less)) {
        Work.resize(n);
        Data.swap(Work);  // both hold n elements
    }
}

// --- Packed keys ------------------------------------------------------------------------------------
//
// Most sorts have short keys once the bytes every record shares are left out: a text's common
// prefix, the high bytes of numbers in a narrow range. Such keys are packed whole, column after
// column, into at most four 64-bit words that order as the record comparison does, and sorted
// by their bytes with each element carrying its own key. The sort then reads nothing but its
// own array, in passes, instead of fetching scattered cells and record bytes for every level,
// whose cost per record grows with the set once it outgrows the caches.

// Where one column's key lies in the packed bytes and how it is written.
struct TPackedColumn {
    bool NullByte = false;     // some record is null here: a leading byte, 0 null, 1 a value
    Cardinal Skip = 0;         // text: leading bytes every record shares, left out
    Cardinal Width = 0;        // bytes of the value (text zero-padded)
    UInt64 Min = 0;            // numbers: the least ordered value, taken from each
    bool Descending = false;
};

constexpr std::size_t PackedBytesLimit = 32;

// Bytes that hold the value.
Cardinal BytesFor(UInt64 value) {
    Cardinal n = 0;
    for (; value != 0; value >>= 8) ++n;
    return n;
}

// A number as an unsigned value in the column's order: signed integers with the sign bit
// flipped, doubles by their bits (negative ones inverted) with -0 as 0. False for NaN, which
// orders against nothing.
bool OrderedNumber(TKeyKind kind, const TSortScratch::TKeyCell& cell, UInt64& out) {
    if (kind == TKeyKind::Integer) {
        out = static_cast<UInt64>(cell.Int) ^ (UInt64(1) << 63);
        return true;
    }
    Double d = cell.Float;
    if (std::isnan(d)) return false;
    if (d == 0) d = 0;
    UInt64 bits;
    std::memcpy(&bits, &d, sizeof bits);
    out = (bits >> 63) ? ~bits : bits | (UInt64(1) << 63);
    return true;
}

// How a column packs, from one look at every record's cell; false when it cannot: kinds
// without a byte form, values no byte form orders (NaN, a value that cannot be read yet is not
// null, whose comparison is not symmetric), or text too long.
bool LayoutColumn(const TKeyColumn& key, const TSortScratch::TKeyCell* cells, std::size_t width, std::size_t count,
                  const Byte* arena, TPackedColumn& out) {
    out.Descending = key.Column->DescendingOrder;
    const bool number = key.Kind == TKeyKind::Integer || key.Kind == TKeyKind::Float;
    if (!number && key.Kind != TKeyKind::Text) return false;
    UInt64 low = ~UInt64(0), high = 0;
    const Byte* first = nullptr;
    std::size_t common = 0, longest = 0;
    for (std::size_t r = 0; r < count; ++r) {
        const TSortScratch::TKeyCell& cell = cells[r * width];
        if (cell.Blank) {
            if (!cell.Null) return false;
            out.NullByte = true;
            continue;
        }
        if (number) {
            UInt64 v;
            if (!OrderedNumber(key.Kind, cell, v)) return false;
            low = std::min(low, v);
            high = std::max(high, v);
            continue;
        }
        const Byte* bytes = key.InPlace ? cell.Bytes : arena + cell.Offset;
        if (!first) {
            first = bytes;
            common = cell.Length;
        } else {
            common = std::min<std::size_t>(common, cell.Length);
            std::size_t same = 0;
            while (same < common && bytes[same] == first[same]) ++same;
            common = same;
        }
        longest = std::max<std::size_t>(longest, cell.Length);
        if (longest - common > PackedBytesLimit) return false;
    }
    if (number) {
        out.Min = low <= high ? low : 0;
        out.Width = low <= high ? BytesFor(high - low) : 0;
        return true;
    }
    // Zero padding orders a text before every longer one it begins, as the comparison of
    // lengths does: what a longer key goes on with is never all zeros (8-bit text and collation
    // keys hold no zero byte, and no 16-bit code unit of a text is zero).
    out.Skip = static_cast<Cardinal>(common);
    out.Width = static_cast<Cardinal>(longest - common);
    return true;
}

// One record's key bytes in order, then read as big-endian words.
template <std::size_t Words>
void PackKey(const std::vector<TKeyColumn>& columns, const std::vector<TPackedColumn>& layout,
             const TSortScratch::TKeyCell* row, const Byte* arena, std::array<UInt64, Words>& key) {
    std::array<Byte, Words * 8> bytes{};
    Byte* out = bytes.data();
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const TPackedColumn& place = layout[c];
        const TSortScratch::TKeyCell& cell = row[c];
        Byte* const start = out;
        if (place.NullByte) *out++ = cell.Blank ? 0 : 1;
        if (cell.Blank) {  // nulls tie with each other whatever follows: zeros
        } else if (columns[c].Kind != TKeyKind::Text) {
            UInt64 v = 0;
            OrderedNumber(columns[c].Kind, cell, v);
            v -= place.Min;
            for (Cardinal i = 0; i < place.Width; ++i) out[i] = static_cast<Byte>(v >> (8 * (place.Width - 1 - i)));
        } else {
            const Byte* text = (columns[c].InPlace ? cell.Bytes : arena + cell.Offset) + place.Skip;
            std::memcpy(out, text, std::min<Cardinal>(cell.Length - place.Skip, place.Width));
        }
        out += place.Width;
        if (place.Descending)
            for (Byte* b = start; b < out; ++b) *b = static_cast<Byte>(~*b);
    }
    for (std::size_t w = 0; w < Words; ++w) key[w] = BigEndianPrefix(bytes.data() + 8 * w, 8);
}

template <std::size_t Words>
Byte PackedByte(const TPackedKey<Words>& e, std::size_t at) {
    return static_cast<Byte>(e.Key[at / 8] >> (56 - 8 * (at % 8)));
}

// A stable sort of packed keys by their bytes from the most significant one: each pass moves a
// range's elements into buckets by one byte (a byte the whole range shares costs a count and no
// move) and goes on within each bucket, so after a pass or two every range fits in the caches;
// short ranges are sorted by insertion on the whole key. Equal keys keep their order.
template <std::size_t Words>
void SortPackedKeys(TPackedKey<Words>* data, TPackedKey<Words>* work, std::size_t n, std::size_t at,
                    std::size_t bytes) {
    constexpr std::size_t insertionUpTo = 32;
    for (; at < bytes; ++at) {
        if (n <= insertionUpTo) {
            InsertionSort(data, n, [](const TPackedKey<Words>& a, const TPackedKey<Words>& b) { return a.Key < b.Key; });
            return;
        }
        std::array<std::size_t, 256> counts{};
        for (std::size_t i = 0; i < n; ++i) ++counts[PackedByte(data[i], at)];
        if (counts[PackedByte(data[0], at)] == n) continue;
        std::array<std::size_t, 256> places;
        std::size_t sum = 0;
        for (std::size_t b = 0; b < 256; ++b) {
            places[b] = sum;
            sum += counts[b];
        }
        for (std::size_t i = 0; i < n; ++i) work[places[PackedByte(data[i], at)]++] = data[i];
        std::copy(work, work + n, data);
        std::size_t start = 0;
        for (std::size_t b = 0; b < 256; ++b) {
            if (counts[b] > 1) SortPackedKeys(data + start, work + start, counts[b], at + 1, bytes);
            start += counts[b];
        }
        return;
    }
}

// The text without what TrimRight cuts from its end: a view of the same characters.
template <typename C>
std::basic_string_view<C> WithoutTrailingBlanks(std::basic_string_view<C> text) {
    std::size_t length = text.size();
    while (length > 0 && static_cast<std::make_unsigned_t<C>>(text[length - 1]) <= 0x20) --length;
    return text.substr(0, length);
}

// One collated text column's keys, made into the sort's arena. A set of names repeats most of
// them, and a collation key costs many times a lookup of its text, so each distinct text gets
// its key once and a text met again shares the bytes of the first one's. The distinct texts
// are copied side by side, so a lookup reads its slot and that copy instead of the record of
// the text's first occurrence, anywhere in memory. When the texts met so far say that few will
// repeat, the lookups stop and their table goes.
class TCollatedTextKeys {
public:
    // For a column of about `records` texts.
    TCollatedTextKeys(Cardinal flags, bool wide, std::size_t records)
        : FMaker(flags), FWide(wide), FRecords(records) {
        // A large column's table starts at a mapping's size, so that every step of its growth
        // is a mapping too and goes back whole at the end; steps from the heap would stay
        // resident there after the sort.
        if (records >= LargeTableRecords) {
            FSlots.resize(LargeMemory::LargeBytes / sizeof(TSlot));
            FTexts.reserve(LargeMemory::LargeBytes);
        }
    }

    // Where the key of text (the record's bytes: 16-bit code units when wide, else 8-bit text
    // in the code page) lies in the arena; false when the arena grows past what a cell records.
    bool Place(std::string_view text, TSortScratch::TArray<char>& arena, Cardinal& offset, Cardinal& length) {
        const auto hash = FLooking ? static_cast<Cardinal>(std::hash<std::string_view>{}(text)) : 0;
        if (const TSlot* seen = Find(text, hash)) {
            offset = seen->KeyOffset;
            length = seen->KeyLength;
            return true;
        }
        if (arena.size() > 0xFFFFFFFFu) return false;
        const std::size_t at = arena.size();
        FKey.clear();
        if (FWide) {
            FMaker.Append(std::u16string_view(reinterpret_cast<const Char*>(text.data()), text.size() / 2), FKey);
        } else {
            AnsiToString(FWideText, text);
            FMaker.Append(FWideText, FKey);
        }
        if (FKey.size() > KeyLengthLimit) return false;
        arena.insert(arena.end(), FKey.begin(), FKey.end());
        offset = static_cast<Cardinal>(at);
        length = static_cast<Cardinal>(FKey.size());
        Remember(text, hash, offset, length);
        return true;
    }

private:
    // A distinct text's slot: its hash, where its bytes lie in FTexts (behind their count) and
    // where its key lies in the arena. A slot without text bytes is free (its offset is zero:
    // FTexts starts with a count of its own). Slots are kept at most half full.
    struct TSlot {
        Cardinal Hash = 0;
        Cardinal TextOffset = 0;
        Cardinal KeyOffset = 0;
        Cardinal KeyLength = 0;
    };
    static constexpr std::size_t FirstSlots = 1024;
    static constexpr std::size_t LargeTableRecords = 32768;
    // Lookups before the first judgement of whether they pay, which is made again each time
    // their count doubles.
    static constexpr std::size_t FirstJudgement = 4096;

    const TSlot* Find(std::string_view text, Cardinal hash) {
        if (!FLooking) return nullptr;
        ++FLooked;
        if (FSlots.empty()) return nullptr;
        const std::size_t mask = FSlots.size() - 1;
        for (std::size_t i = hash & mask; FSlots[i].TextOffset != 0; i = (i + 1) & mask) {
            const TSlot& slot = FSlots[i];
            if (slot.Hash != hash) continue;
            const char* const bytes = FTexts.data() + slot.TextOffset;
            const Cardinal length = Load<Cardinal>(bytes - sizeof(Cardinal));
            if (length == text.size() && std::memcmp(bytes, text.data(), text.size()) == 0) return &slot;
        }
        return nullptr;
    }

    // Whether the lookups so far promise enough repeats to pay for the table: a quarter of the
    // texts met were repeats, or the repeats met estimate (as birthdays do a year's length)
    // distinct texts for at most three quarters of the records.
    bool Pays() const {
        const std::size_t repeats = FLooked - FDistinct;
        return repeats * 4 >= FLooked || repeats * 3 * FRecords >= 2 * FLooked * FLooked;
    }

    void Remember(std::string_view text, Cardinal hash, Cardinal offset, Cardinal length) {
        if (!FLooking || FTexts.size() + 2 * sizeof(Cardinal) + text.size() > 0xFFFFFFFFu) return;
        if (FLooked >= FNextJudgement) {
            FNextJudgement *= 2;
            if (!Pays()) {
                FLooking = false;
                TSlots().swap(FSlots);
                TTexts().swap(FTexts);
                return;
            }
        }
        if (FTexts.empty()) AppendCount(0);  // so that no text lies at offset zero
        AppendCount(static_cast<Cardinal>(text.size()));
        const auto at = static_cast<Cardinal>(FTexts.size());
        FTexts.insert(FTexts.end(), text.begin(), text.end());
        ++FDistinct;
        if (FDistinct * 2 > FSlots.size()) Grow();
        Insert({hash, at, offset, length});
    }

    void AppendCount(Cardinal count) {
        const auto* bytes = reinterpret_cast<const char*>(&count);
        FTexts.insert(FTexts.end(), bytes, bytes + sizeof count);
    }

    void Insert(const TSlot& slot) {
        const std::size_t mask = FSlots.size() - 1;
        std::size_t i = slot.Hash & mask;
        while (FSlots[i].TextOffset != 0) i = (i + 1) & mask;
        FSlots[i] = slot;
    }

    // Twice the slots (the first ones at the first text); a slot keeps its text's hash, so
    // moving it reads no text.
    void Grow() {
        TSlots old(std::max(FirstSlots, FSlots.size() * 2));
        old.swap(FSlots);
        for (const TSlot& slot : old)
            if (slot.TextOffset != 0) Insert(slot);
    }

    TCollationKeyMaker FMaker;
    bool FWide;
    std::size_t FRecords;
    std::string FKey;   // one text's key, then appended to the arena
    String FWideText;   // an 8-bit text in 16 bits, as the collation takes it
    // Both grow to megabytes on a large set: mappings of their own give them back whole when
    // the sort ends, where the heap would keep them resident.
    using TSlots = TLargeVector<TSlot>;
    using TTexts = std::vector<char, TUnclearedAllocator<char>>;
    TSlots FSlots;
    TTexts FTexts;  // each distinct text's byte count, then its bytes
    std::size_t FDistinct = 0, FLooked = 0, FNextJudgement = FirstJudgement;
    bool FLooking = true;
};

using TKeyCells = TSortScratch::TArray<TSortScratch::TKeyCell>;
using TItems = TSortScratch::TArray<PItemHeader>;

template <std::size_t Words>
void SortPacked(const std::vector<TKeyColumn>& columns, const std::vector<TPackedColumn>& layout, std::size_t bytes,
                const TKeyCells& cells, const Byte* arena, TItems& items, TSortScratch::TPackedArrays<Words>& arrays) {
    const std::size_t count = items.size(), width = columns.size();
    auto& [keys, work] = arrays;
    keys.resize(count);
    work.resize(count);
    for (std::size_t r = 0; r < count; ++r) {
        keys[r].Item = items[r];
        PackKey<Words>(columns, layout, &cells[r * width], arena, keys[r].Key);
    }
    SortPackedKeys(keys.data(), work.data(), count, 0, bytes);
    for (std::size_t r = 0; r < count; ++r) items[r] = keys[r].Item;
}

// Sorts the items by packed keys when every column packs and the key fits; false otherwise.
bool SortByPackedKeys(const std::vector<TKeyColumn>& columns, const TKeyCells& cells, const Byte* arena, TItems& items,
                      TSortScratch& scratch) {
    const std::size_t count = items.size(), width = columns.size();
    std::vector<TPackedColumn> layout(width);
    std::size_t bytes = 0;
    for (std::size_t c = 0; c < width; ++c) {
        if (!LayoutColumn(columns[c], cells.data() + c, width, count, arena, layout[c])) return false;
        bytes += (layout[c].NullByte ? 1 : 0) + layout[c].Width;
        if (bytes > PackedBytesLimit) return false;
    }
    switch ((bytes + 7) / 8) {
        case 0:
        case 1: SortPacked<1>(columns, layout, bytes, cells, arena, items, std::get<0>(scratch.Packed)); break;
        case 2: SortPacked<2>(columns, layout, bytes, cells, arena, items, std::get<1>(scratch.Packed)); break;
        case 3: SortPacked<3>(columns, layout, bytes, cells, arena, items, std::get<2>(scratch.Packed)); break;
        default: SortPacked<4>(columns, layout, bytes, cells, arena, items, std::get<3>(scratch.Packed)); break;
    }
    return true;
}

}  // namespace

// Each comparison of the generic sort reads two scattered records and, for locale text,
// converts both and collates them. Here every key is read once into one array, text becomes
// collation keys (or its plain bytes for binary columns) compared byte by byte, and the same
// stable sort runs over it. Every pair compares exactly as CompareRecords compares it, nulls
// and blanks included, so the order is the one the generic sort gives. Kinds without a key
// form are compared through CompareFields as before; calculated columns keep the generic sort.
bool TMemData::SortByExtractedKeys(TSortScratch& scratch, const TSortedItems& previous) {
    using TKeyCell = TSortScratch::TKeyCell;
    using TElement = TSortScratch::TElement;
    auto& items = scratch.Items;
    items.clear();
    std::vector<TKeyColumn> columns;
    for (Integer i = 0; i < FIndexFields.Count(); ++i) {
        TSortColumn* column = FIndexFields.Items(i);
        TFieldDesc* field = column->FieldDesc;
        if (field->FieldDescKind() == fdkCalculated) return false;
        const Word type = field->DataType();
        const TKeyKind kind = field->HasParent() ? TKeyKind::Generic : KeyKindOf(type);
        const bool inlineText = type == dcAnsiString || type == dcWideString;
        const bool ordinal = column->SortType == stBinary;
        const bool wide = type == dcWideString || type == dcWideStringRef;
        columns.push_back({column, kind, inlineText && (field->Fixed() ? FTrimFixedChar : FTrimVarChar), ordinal, wide,
                           kind == TKeyKind::Text && ordinal && !wide});
    }
    const std::size_t width = columns.size();
    std::vector<std::unique_ptr<TCollatedTextKeys>> collations(width);
    for (std::size_t c = 0; c < width; ++c)
        if (columns[c].Kind == TKeyKind::Text && !columns[c].Ordinal)
            collations[c] = std::make_unique<TCollatedTextKeys>(
                CollateFlags(columns[c].Column->SortType == stCaseInsensitive ? TCompareOptions{coCaseInsensitive}
                                                                              : TCompareOptions{}),
                columns[c].Wide, static_cast<std::size_t>(std::max(FRecordCount, 0)));

    // One walk of the list reads every key of a record while its item is at hand.
    auto& cells = scratch.Cells;
    auto& bytes = scratch.Bytes;
    cells.clear();
    bytes.clear();
    // Hidden records are few as a rule: the visible count sizes the arrays.
    const std::size_t expected = static_cast<std::size_t>(std::max(FRecordCount, 0));
    items.reserve(expected);
    cells.reserve(expected * width);
    std::size_t textBytes = 0;
    for (std::size_t c = 0; c < width; ++c)
        if (columns[c].Kind == TKeyKind::Text && !columns[c].InPlace) textBytes += collations[c] ? 48 : 24;
    bytes.reserve(expected * textBytes);
    const auto itemBytes = static_cast<std::size_t>(FBlockMan.ItemSize());
    for (PItemHeader it = FFirstItem; it; it = it->Next) {
        // Re-sorting by other columns walks the list in the order the sort before left, from
        // record to record across memory: that sort's array tells which records come next.
        // Without that array the next record is known one step ahead only: its fetch overlaps
        // this record's keys at least, where a list left in another order would wait on each.
        if (MemDataInternal::StillAt(previous, previous.Count, items.size(), it))
            MemDataInternal::PrefetchRunAhead(previous, previous.Count, items.size(), itemBytes);
        else if (it->Next)
            MemDataInternal::PrefetchBytes(it->Next, itemBytes);
        items.push_back(it);
        void* rec = TBlockManager::GetRecordPtr(it);
        for (std::size_t c = 0; c < width; ++c) {
            const TKeyColumn& key = columns[c];
            TKeyCell& cell = cells.emplace_back();
            cell.Int = 0;
            if (key.Kind == TKeyKind::Generic) continue;
            Word type = 0;
            bool isBlank = false, native = true;
            // Top-level fields of these kinds: the buffer is the record's own (a date in a
            // server's narrower form excepted), and its blank answer is the null flag.
            void* at = GetFieldBuf(rec, key.Column->FieldDesc, type, isBlank, native);
            cell.Null = isBlank ? 1 : 0;
            cell.Blank = isBlank || !at ? 1 : 0;
            if (cell.Blank) continue;
            switch (key.Kind) {
                case TKeyKind::Integer: cell.Int = IntegerAt(type, at); break;
                case TKeyKind::Boolean:
                    // The first side reads its low byte, the second its whole 16-bit value.
                    cell.Int = (Load<Byte>(at) != 0 ? 1 : 0) | (Load<Word>(at) != 0 ? 2 : 0);
                    break;
                case TKeyKind::Float:
                    cell.Float = Load<Double>(at);
                    // A date kept in the server's own form arrives converted, in a buffer of its own.
                    if (!native) Marshal::FreeHGlobal(at);
                    break;
                default: {
                    if (key.InPlace) {
                        const std::string_view text(static_cast<const AnsiChar*>(at));
                        std::size_t length = text.size();
                        if (key.Trim)  // as TrimRight cuts
                            while (length > 0 && static_cast<Byte>(text[length - 1]) <= 0x20) --length;
                        if (length > KeyLengthLimit) return false;
                        cell.Bytes = static_cast<const Byte*>(at);
                        cell.Length = static_cast<Cardinal>(length);
                        break;
                    }
                    std::string_view text;  // the record's bytes of the text
                    Cardinal length = 0;
                    if (key.Wide) {
                        std::u16string_view wide(static_cast<const WideChar*>(at),
                                                 static_cast<std::size_t>(WideZLen(at, 0x7FFFFFFF)));
                        if (key.Trim) wide = WithoutTrailingBlanks(wide);
                        text = std::string_view(static_cast<const char*>(at), wide.size() * sizeof(Char));
                    } else {
                        text = static_cast<const AnsiChar*>(at);
                        if (key.Trim) text = WithoutTrailingBlanks(text);
                    }
                    if (collations[c]) {
                        if (!collations[c]->Place(text, bytes, cell.Offset, length)) return false;
                        cell.Length = length;
                        break;
                    }
                    if (bytes.size() > 0xFFFFFFFFu) return false;
                    cell.Offset = static_cast<Cardinal>(bytes.size());
                    for (std::size_t i = 0; i < text.size(); i += sizeof(Char)) {
                        // big-endian, so bytes order as code units
                        const Char ch = Load<Char>(text.data() + i);
                        bytes.push_back(static_cast<char>(ch >> 8));
                        bytes.push_back(static_cast<char>(ch & 0xFF));
                    }
                    if (text.size() > KeyLengthLimit) return false;
                    cell.Length = static_cast<Cardinal>(text.size());
                    break;
                }
            }
        }
    }
    collations.clear();  // their lookup tables are done with: the sort below works without them
    const std::size_t count = items.size();
    if (count > 0xFFFFFFFFu) return false;
    const Byte* arena = reinterpret_cast<const Byte*>(bytes.data());
    for (std::size_t c = 0; c < width; ++c)
        if (columns[c].Kind == TKeyKind::Text && !columns[c].InPlace)
            for (std::size_t r = 0; r < count; ++r) {
                TKeyCell& cell = cells[r * width + c];
                if (!cell.Blank) cell.Prefix = BigEndianPrefix(arena + cell.Offset, cell.Length);
            }

    if (SortByPackedKeys(columns, cells, arena, items, scratch)) return true;

    auto compareCells = [&](const TKeyColumn& key, const TKeyCell& a, const TKeyCell& b, std::size_t ra,
                            std::size_t rb) -> Integer {
        if (key.Kind == TKeyKind::Generic)
            return CompareFields(TBlockManager::GetRecordPtr(items[ra]), TBlockManager::GetRecordPtr(items[rb]),
                                 key.Column);
        if (a.Blank) return b.Null ? 0 : -1;
        if (b.Null || b.Blank) return 1;
        switch (key.Kind) {
            case TKeyKind::Integer: return Sign(a.Int, b.Int);
            case TKeyKind::Boolean: return Sign(a.Int & 1, (b.Int >> 1) & 1);
            case TKeyKind::Float: return Sign(a.Float, b.Float);
            default: {
                if (key.InPlace) {
                    const Cardinal common = std::min(a.Length, b.Length);
                    const int r = common > 0 ? std::memcmp(a.Bytes, b.Bytes, common) : 0;
                    if (r != 0) return r < 0 ? -1 : 1;
                    return Sign(a.Length, b.Length);
                }
                if (a.Prefix != b.Prefix) return a.Prefix < b.Prefix ? -1 : 1;
                const Cardinal common = std::min(a.Length, b.Length);
                const int r = common > 8 ? std::memcmp(arena + a.Offset + 8, arena + b.Offset + 8, common - 8) : 0;
                if (r != 0) return r < 0 ? -1 : 1;
                return Sign(a.Length, b.Length);
            }
        }
    };
    auto compareRows = [&](Cardinal ra, Cardinal rb) {
        const TKeyCell* a = &cells[ra * width];
        const TKeyCell* b = &cells[rb * width];
        for (std::size_t c = 0; c < width; ++c) {
            Integer r = compareCells(columns[c], a[c], b[c], ra, rb);
            if (r == 0) continue;
            if (columns[c].Column->DescendingOrder) r = -r;
            return r < 0 ? -1 : 1;
        }
        return 0;
    };

    // The sort goes level by level, as a radix sort from the most significant digit does: a
    // level is eight bytes of a text's key (then its length), or a whole number. Elements
    // are sorted by their key of the first level; each run of equal keys is then sorted by the
    // next level, and so on, so a key is read once per element and level instead of twice per
    // comparison (texts with long common prefixes would otherwise send every comparison into
    // two records scattered in memory). A run with a value no level key orders (nulls, blanks,
    // NaN, kinds without a key form) is sorted by the full record comparison instead. Every
    // sort is stable, so equal records keep the order they had.
    constexpr Cardinal LengthLevel = 0xFFFFFFFFu;
    auto keyBytes = [&](const TKeyColumn& key, const TKeyCell& cell) -> const Byte* {
        return key.InPlace ? cell.Bytes : arena + cell.Offset;
    };
    // The element's key at a level; false when the level cannot order it.
    auto levelKey = [&](Cardinal row, std::size_t column, Cardinal depth, UInt64& out) {
        const TKeyColumn& key = columns[column];
        const TKeyCell& cell = cells[row * width + column];
        if (cell.Blank || cell.Null) return false;
        UInt64 k = 0;
        switch (key.Kind) {
            case TKeyKind::Integer:
            case TKeyKind::Float:
                if (!OrderedNumber(key.Kind, cell, k)) return false;
                break;
            case TKeyKind::Text: {
                if (depth == LengthLevel) {
                    k = cell.Length;
                    break;
                }
                const std::size_t at = std::size_t(depth) * 8;
                k = at < cell.Length ? BigEndianPrefix(keyBytes(key, cell) + at, cell.Length - at) : 0;
                break;
            }
            default: return false;
        }
        out = key.Column->DescendingOrder ? ~k : k;
        return true;
    };
    auto byKey = [](const TElement& a, const TElement& b) { return a.Key < b.Key; };
    auto byRecord = [&](const TElement& a, const TElement& b) { return compareRows(a.Row, b.Row) < 0; };
    auto sortRange = [&](TElement* first, TElement* last, auto less) {
        if (last - first <= 24) {  // short runs are the rule: sorted by insertion, in place
            InsertionSort(first, std::size_t(last - first), less);
            return;
        }
        if (StableSortInto(first, std::size_t(last - first), scratch.Merge, less))
            std::copy(scratch.Merge.data(), scratch.Merge.data() + (last - first), first);
    };

    auto& order = scratch.Order;
    order.resize(count);
    bool allKeyed = true;
    for (std::size_t r = 0; r < count; ++r) {
        TElement& e = order[r];
        e.Row = static_cast<Cardinal>(r);
        e.Key = 0;
        e.Keyed = levelKey(e.Row, 0, 0, e.Key);
        allKeyed = allKeyed && e.Keyed;
    }
    // The first level over all records, through the kept merge array: by the keys' bytes
    // when every record has a key, else by merging, where records a level key cannot order
    // (as a rule only nulls and blanks, which sort before every value) are placed by the full
    // comparison.
    constexpr std::size_t radixFrom = 2048;  // below this a merge is as quick
    if (allKeyed && count >= radixFrom) {
        if (RadixSortByKey(order.data(), count, scratch.Merge)) {
            scratch.Merge.resize(count);
            order.swap(scratch.Merge);
        }
    } else {
        StableSortThrough(order, scratch.Merge, [&](const TElement& a, const TElement& b) {
            if (a.Keyed && b.Keyed) return a.Key < b.Key;
            return compareRows(a.Row, b.Row) < 0;
        });
    }

    struct TRun {
        std::size_t First, Last;
        std::size_t Column;
        Cardinal Depth;
        bool Keyed;
    };
    auto nextLevel = [&](std::size_t column, Cardinal depth) {
        if (columns[column].Kind == TKeyKind::Text && depth != LengthLevel) return TRun{0, 0, column, depth + 1, false};
        return TRun{0, 0, column + 1, 0, false};
    };
    // Reads the keys of a run's elements at its level; a text exhausted by every element of the
    // run goes on to its length. Keyed answers whether the level orders every element.
    auto keyRun = [&](TRun& run) {
        TElement* first = order.data() + run.First;
        TElement* last = order.data() + run.Last;
        const TKeyColumn& key = columns[run.Column];
        if (key.Kind == TKeyKind::Text && run.Depth != LengthLevel) {
            bool any = false;
            for (TElement* e = first; e < last && !any; ++e) {
                const TKeyCell& cell = cells[e->Row * width + run.Column];
                any = !cell.Blank && !cell.Null && std::size_t(run.Depth) * 8 < cell.Length;
            }
            if (!any) run.Depth = LengthLevel;
        }
        run.Keyed = true;
        for (TElement* e = first; e < last && run.Keyed; ++e) run.Keyed = levelKey(e->Row, run.Column, run.Depth, e->Key);
        if (run.Keyed)
            for (TElement* e = first; e < last; ++e) e->Keyed = true;
    };
    // The elements of a sorted stretch lie in a random order of their rows, so their cells (and
    // the record bytes an in-place text key reads) are fetched a few elements ahead of the scan
    // below, which reads them for the next level: their misses overlap instead of following
    // one another, however short the runs of equal keys are.
    constexpr std::size_t cellsAhead = 16, bytesAhead = 8;
    struct TFetcher {
        std::size_t Cells, Bytes;
    };
    auto fetchAhead = [&](TFetcher& to, std::size_t upTo, std::size_t last, const TRun& next) {
        const std::size_t cellsEnd = std::min(last, upTo + cellsAhead);
        for (; to.Cells < cellsEnd; ++to.Cells) __builtin_prefetch(&cells[order[to.Cells].Row * width + next.Column]);
        const std::size_t bytesEnd = std::min(last, upTo + bytesAhead);
        const TKeyColumn& key = columns[next.Column];
        if (!key.InPlace || next.Depth == LengthLevel) {
            to.Bytes = bytesEnd;
            return;
        }
        for (; to.Bytes < bytesEnd; ++to.Bytes) {
            const TKeyCell& cell = cells[order[to.Bytes].Row * width + next.Column];
            if (!cell.Blank && std::size_t(next.Depth) * 8 < cell.Length) __builtin_prefetch(cell.Bytes + next.Depth * 8);
        }
    };
    TSortScratch::TArray<TRun> runs;
    // The queued runs cover apart stretches of two elements or more, so half the count is
    // room for all of them: the array is never copied to grow, and a large set's is a mapping
    // of its own whose untouched room costs nothing and which leaves the process with the sort
    // instead of leaving pages of the heap it grew through resident.
    runs.reserve(count / 2);
    // Each run of equal keys in [first, last) at a level gets its keys at the next level and is
    // queued; records equal in every column keep their order.
    auto pushRuns = [&](std::size_t first, std::size_t last, std::size_t column, Cardinal depth) {
        const TRun next = nextLevel(column, depth);
        if (next.Column >= width) return;
        TFetcher fetcher{first, first};
        for (std::size_t i = first; i < last;) {
            std::size_t j = i + 1;
            if (order[i].Keyed)
                while (j < last && order[j].Keyed && order[j].Key == order[i].Key) ++j;
            if (j - i > 1) {
                fetchAhead(fetcher, j, last, next);
                TRun run{i, j, next.Column, next.Depth, false};
                keyRun(run);
                runs.push_back(run);
            }
            i = j;
        }
    };
    pushRuns(0, count, 0, 0);
    while (!runs.empty()) {
        const TRun run = runs.back();
        runs.pop_back();
        TElement* first = order.data() + run.First;
        TElement* last = order.data() + run.Last;
        if (!run.Keyed) {
            sortRange(first, last, byRecord);
            continue;
        }
        const std::size_t length = std::size_t(last - first);
        if (length >= radixFrom) {
            if (RadixSortByKey(first, length, scratch.Merge))
                std::copy(scratch.Merge.data(), scratch.Merge.data() + length, first);
        } else {
            sortRange(first, last, byKey);
        }
        pushRuns(run.First, run.Last, run.Column, run.Depth);
    }
    // The rows' items in their new order, written over the row numbers' places.
    for (std::size_t i = 0; i < count; ++i) {
        if (i + cellsAhead < count) __builtin_prefetch(&items[order[i + cellsAhead].Row]);
        order[i].Key = reinterpret_cast<UInt64>(items[order[i].Row]);
    }
    for (std::size_t i = 0; i < count; ++i) items[i] = reinterpret_cast<PItemHeader>(order[i].Key);
    return true;
}
