// Parameters of statements: typed values with a name, a direction and a data type.

#include "platform/db/DB.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Strings.h"

#include <cstring>

// --- TParam -------------------------------------------------------------------------------

TParam::TParam(TCollection* ACollection) : TCollectionItem(ACollection) { data_ = Null(); }

// Delegating to the collection constructor means data_ is already Null here, so IsNull holds until
// a value arrives.
TParam::TParam(TParams* AParams, TParamType AParamType) : TParam(AParams) { paramType_ = AParamType; }

// Gives null when the item sits in no collection, or in one that is not a TParams.
TParams* TParam::Params() const { return dynamic_cast<TParams*>(Collection()); }

// Accepts two kinds of source. Another TParam is copied in full, name and direction included,
// while a TField supplies name, type and value but leaves paramType_ as it was. Other sources are
// left to the base class.
void TParam::Assign(TPersistent* Source) {
    if (auto* p = dynamic_cast<TParam*>(Source)) {
        name_ = p->name_;
        data_ = p->data_;
        dataType_ = p->dataType_;
        paramType_ = p->paramType_;
        bound_ = p->bound_;
        size_ = p->size_;
        precision_ = p->precision_;
        numericScale_ = p->numericScale_;
        return;
    }
    if (auto* f = dynamic_cast<TField*>(Source)) {
        AssignField(f);
        return;
    }
    TCollectionItem::Assign(Source);
}

// Takes name, type and value from the field, then the sizes a driver may need. A null Field
// changes nothing.
void TParam::AssignField(TField* Field) {
    if (!Field) return;
    name_ = Field->FieldName();
    AssignFieldValue(Field, Field->Value());
    size_ = Field->DataSize();
    // For both decimal kinds the field's Size is its number of decimals, not a byte count, so it
    // goes to numericScale_. For other fields precision_ and numericScale_ keep their old values.
    if (auto* bcd = dynamic_cast<TBCDField*>(Field)) {
        precision_ = static_cast<Byte>(bcd->Precision());
        numericScale_ = static_cast<Byte>(bcd->Size());
    } else if (auto* fmt = dynamic_cast<TFMTBCDField*>(Field)) {
        precision_ = static_cast<Byte>(fmt->Precision());
        numericScale_ = static_cast<Byte>(fmt->Size());
    }
}

// Field lends just its data type; the value comes from the second argument, so a caller can pass
// something other than the field's current value.
void TParam::AssignFieldValue(TField* Field, const Variant& Value) {
    if (!Field) return;
    TFieldType t = Field->DataType();
    // Counters and fixed text travel as their plain kinds.
    if (t == ftAutoInc) t = ftInteger;
    else if (t == ftFixedChar) t = ftString;
    else if (t == ftFixedWideChar) t = ftWideString;
    dataType_ = t;
    // Bound even when the value is Null: a field's null is a value that was given, unlike the
    // state Clear leaves behind.
    bound_ = true;
    data_ = VarIsEmpty(Value) ? Null() : Value;
}

// Drops the value and the bound mark but keeps dataType_, so a later SetValue does not guess the
// type again.
void TParam::Clear() {
    data_ = Null();
    bound_ = false;
}

// Changes the type and converts the held value to suit. The new type stays in force even if the
// conversion fails; text "12" turned to ftInteger becomes 12, while "abc" becomes Null. bound_ is
// not touched in either case.
void TParam::SetDataType(TFieldType Value) {
    if (Value == dataType_) return;
    dataType_ = Value;
    // A value that cannot be read as the new type is dropped.
    if (IsNull()) return;
    try {
        switch (Value) {
            case ftString:
            case ftFixedChar:
            case ftWideString:
            case ftFixedWideChar:
            case ftMemo:
            case ftWideMemo: data_ = VarAsType(data_, varUString); break;
            case ftSmallint:
            case ftInteger:
            case ftWord:
            case ftAutoInc: data_ = VarAsType(data_, varInteger); break;
            case ftLargeint: data_ = VarAsType(data_, varInt64); break;
            case ftBoolean: data_ = VarAsType(data_, varBoolean); break;
            case ftFloat: data_ = VarAsType(data_, varDouble); break;
            case ftCurrency:
            // Both kinds are held as Currency, which has four decimals, so digits beyond the
            // fourth do not survive the change.
            case ftBCD: data_ = VarAsType(data_, varCurrency); break;
            case ftDate:
            case ftTime:
            case ftDateTime: data_ = VarAsType(data_, varDate); break;
            // Types without a case here, such as ftBlob or ftTimeStamp, keep the value in the form
            // it already has.
            default: break;
        }
    } catch (const Exception&) {
        data_ = Null();
    }
}

// Stores the value as given, without converting it to dataType_; the As... readers and GetData
// convert when they are called. The type is guessed from the value just when none is set, so the
// first value settles it and later ones do not alter it.
void TParam::SetValue(const Variant& Value) {
    bound_ = !VarIsClear(Value);
    if (dataType_ == ftUnknown) {
        switch (VarType(Value) & varTypeMask) {
            case varSmallint:
            case varShortInt:
            case varByte: dataType_ = ftSmallint; break;
            // An unsigned 16-bit value may reach 65535, beyond the 32767 of ftSmallint, so it
            // takes the next wider type. The unsigned 32-bit case below moves up to ftLargeint for
            // the same reason.
            case varWord:
            case varInteger: dataType_ = ftInteger; break;
            case varLongWord:
            case varInt64:
            case varUInt64: dataType_ = ftLargeint; break;
            // Currency is guessed as ftBCD, not ftCurrency, so GetData writes a TBcd for it
            // instead of a Double.
            case varCurrency: dataType_ = ftBCD; break;
            case varSingle:
            case varDouble: dataType_ = ftFloat; break;
            case varDate: dataType_ = ftDateTime; break;
            case varBoolean: dataType_ = ftBoolean; break;
            case varString: dataType_ = ftString; break;
            case varUString:
            case varOleStr: dataType_ = ftWideString; break;
            default:
                if (VarIsFMTBcd(Value)) dataType_ = ftFMTBcd;
                else if (VarIsSQLTimeStamp(Value)) dataType_ = ftTimeStamp;
                else if (VarIsArray(Value) && VarArrayElementType(Value) == varByte) dataType_ = ftBlob;
                break;
        }
    }
    data_ = VarIsEmpty(Value) ? Null() : Value;
}

String TParam::AsString() const { return IsNull() ? String() : VarToStr(data_); }

// Like the other SetAs... methods, this writes dataType_ directly before calling SetValue. That
// skips both the guess in SetValue, which picks ftWideString for a Unicode string, and the
// conversion of the old value in SetDataType, which is about to be replaced anyway.
void TParam::SetAsString(const String& Value) {
    dataType_ = ftString;
    SetValue(Value);
}

void TParam::SetAsWideString(const WideString& Value) {
    dataType_ = ftWideString;
    SetValue(Value);
}

void TParam::SetAsMemo(const String& Value) {
    dataType_ = ftMemo;
    SetValue(Value);
}

// A byte array is returned byte for byte. A value of another kind goes through its ANSI text, so a
// blob parameter that was given a string can still be read.
AnsiString TParam::AsBlob() const {
    if (IsNull()) return AnsiString();
    if (VarIsArray(data_)) {
        TBytes b = VarArrayToBytes(data_);
        return AnsiString(b.begin(), b.end());
    }
    return data_.AsAnsiString();
}

void TParam::SetAsBlob(const AnsiString& Value) {
    dataType_ = ftBlob;
    SetValue(VarArrayFromBytes(TBytes(Value.begin(), Value.end())));
}

TBytes TParam::AsBytes() const {
    if (IsNull()) return TBytes();
    if (VarIsArray(data_)) return VarArrayToBytes(data_);
    AnsiString s = data_.AsAnsiString();
    return TBytes(s.begin(), s.end());
}

// ftVarBytes differs from ftBlob in the buffer form: GetData puts a two-byte length before the
// bytes, and GetDataSize counts it.
void TParam::SetAsBytes(const TBytes& Value) {
    dataType_ = ftVarBytes;
    SetValue(VarArrayFromBytes(Value));
}

Integer TParam::AsInteger() const { return IsNull() ? 0 : data_.AsInteger(); }

void TParam::SetAsInteger(Integer Value) {
    dataType_ = ftInteger;
    SetValue(Value);
}

// The number is kept as a full Integer. Narrowing to 16 bits happens in GetData, so AsInteger
// returns what was set here.
void TParam::SetAsSmallInt(Integer Value) {
    dataType_ = ftSmallint;
    SetValue(Value);
}

void TParam::SetAsWord(Integer Value) {
    dataType_ = ftWord;
    SetValue(Value);
}

Int64 TParam::AsLargeInt() const { return IsNull() ? 0 : data_.AsInt64(); }

void TParam::SetAsLargeInt(Int64 Value) {
    dataType_ = ftLargeint;
    // The cast names one exact integer type, so the choice of Variant constructor does not depend
    // on how Int64 is defined.
    SetValue(Variant(static_cast<long long>(Value)));
}

Double TParam::AsFloat() const { return IsNull() ? 0.0 : data_.AsDouble(); }

void TParam::SetAsFloat(Double Value) {
    dataType_ = ftFloat;
    SetValue(Value);
}

Currency TParam::AsCurrency() const { return IsNull() ? Currency() : data_.AsCurrency(); }

void TParam::SetAsCurrency(Currency Value) {
    dataType_ = ftCurrency;
    SetValue(Value);
}

TBcd TParam::AsBCD() const { return IsNull() ? NullBcd : VarToBcd(data_); }

// Takes a Currency, so at most four decimals get in, although GetData sends the value out as a
// TBcd. SetAsFMTBCD is the way to pass a TBcd without that limit.
void TParam::SetAsBCD(Currency Value) {
    dataType_ = ftBCD;
    SetValue(Value);
}

void TParam::SetAsFMTBCD(const TBcd& Value) {
    dataType_ = ftFMTBcd;
    SetValue(VarFMTBcdCreate(Value));
}

bool TParam::AsBoolean() const { return IsNull() ? false : data_.AsBoolean(); }

void TParam::SetAsBoolean(bool Value) {
    dataType_ = ftBoolean;
    SetValue(Value);
}

// Null reads as 0.0, which as a TDateTime is itself a date, 30 December 1899. Callers that must
// tell the two apart have to test IsNull first.
TDateTime TParam::AsDateTime() const { return IsNull() ? 0.0 : VarToDateTime(data_); }

// The whole date and time is stored; ftDate merely makes GetData write the day part. SetAsTime
// works the same way with the other half.
void TParam::SetAsDate(TDateTime Value) {
    dataType_ = ftDate;
    SetValue(VarFromDateTime(Value));
}

void TParam::SetAsTime(TDateTime Value) {
    dataType_ = ftTime;
    SetValue(VarFromDateTime(Value));
}

void TParam::SetAsDateTime(TDateTime Value) {
    dataType_ = ftDateTime;
    SetValue(VarFromDateTime(Value));
}

TSQLTimeStamp TParam::AsSQLTimeStamp() const {
    if (IsNull()) return NullSQLTimeStamp;
    return VarToSQLTimeStamp(data_);
}

void TParam::SetAsSQLTimeStamp(const TSQLTimeStamp& Value) {
    dataType_ = ftTimeStamp;
    SetValue(VarSQLTimeStampCreate(Value));
}

// Tells how many bytes GetData will need, so the two must change together. Text is measured after
// conversion, as the byte count can differ from the character count.
Integer TParam::GetDataSize() {
    switch (dataType_) {
        case ftUnknown: DatabaseErrorFmt(u"Field '%s' is of an unknown type", {name_});
        case ftString:
        case ftFixedChar:
        // One byte for the closing zero: "abc" needs 4.
        case ftMemo: return static_cast<Integer>(StringToAnsi(AsString()).size()) + 1;
        case ftWideString:
        case ftFixedWideChar:
        // Two bytes per character, the closing zero included: "abc" needs (3 + 1) * 2 = 8.
        case ftWideMemo: return (static_cast<Integer>(AsString().size()) + 1) * 2;
        case ftBytes:
        case ftVarBytes:
        case ftBlob:
        case ftGraphic:
        case ftTypedBinary:
        case ftOraBlob:
            // Raw bytes have no terminator. For ftVarBytes the 2 is the length prefix, so five
            // bytes of data need 7.
            return static_cast<Integer>(AsBytes().size()) + (dataType_ == ftVarBytes ? 2 : 0);
        default:
            // A size of 0 means the type has no fixed size, and is reported as an error instead of
            // being returned.
            if (Integer size = FixedFieldDataSize(dataType_)) return size;
            DatabaseErrorFmt(u"Field '%s' is of an unknown type", {name_});
    }
}

// Writes the value to Buffer in the binary form of dataType_. Nothing here knows how large Buffer
// is: the caller must provide at least GetDataSize bytes. Null goes out as the type's zero or as
// empty text, so the buffer alone does not show that the value was null.
void TParam::GetData(void* Buffer) {
    auto put = [&](const void* p, size_t n) { std::memcpy(Buffer, p, n); };
    switch (dataType_) {
        case ftString:
        case ftFixedChar:
        case ftMemo: {
            AnsiString s = StringToAnsi(AsString());
            put(s.c_str(), s.size() + 1);
            break;
        }
        case ftWideString:
        case ftFixedWideChar:
        case ftWideMemo: {
            String s = AsString();
            put(s.c_str(), (s.size() + 1) * 2);
            break;
        }
        case ftBoolean: {
            // A Boolean takes 16 bits, with all of them set for true. SetData accepts whatever is
            // not zero.
            Word w = AsBoolean() ? 0xFFFF : 0;
            put(&w, 2);
            break;
        }
        case ftSmallint: {
            SmallInt v = static_cast<SmallInt>(AsInteger());
            put(&v, 2);
            break;
        }
        case ftWord: {
            Word v = static_cast<Word>(AsInteger());
            put(&v, 2);
            break;
        }
        case ftInteger:
        case ftAutoInc: {
            Integer v = AsInteger();
            put(&v, 4);
            break;
        }
        case ftLargeint: {
            Int64 v = AsLargeInt();
            put(&v, 8);
            break;
        }
        case ftFloat:
        // Currency travels as a Double, and SetData turns it back into Currency.
        case ftCurrency: {
            Double v = AsFloat();
            put(&v, 8);
            break;
        }
        case ftBCD:
        case ftFMTBcd: {
            TBcd b = AsBCD();
            put(&b, sizeof b);
            break;
        }
        case ftDate: {
            // A day number; the time of day is dropped.
            Integer v = DateTimeToTimeStamp(AsDateTime()).Date;
            put(&v, 4);
            break;
        }
        case ftTime: {
            // Milliseconds since midnight, so noon is 43200000. The date is dropped.
            Integer v = DateTimeToTimeStamp(AsDateTime()).Time;
            put(&v, 4);
            break;
        }
        case ftDateTime: {
            // Date and time together as one count of milliseconds, held in a Double.
            Double v = static_cast<Double>(TimeStampToMSecs(DateTimeToTimeStamp(AsDateTime())));
            put(&v, 8);
            break;
        }
        case ftTimeStamp: {
            TSQLTimeStamp ts = AsSQLTimeStamp();
            put(&ts, sizeof ts);
            break;
        }
        case ftVarBytes: {
            TBytes b = AsBytes();
            // The prefix has 16 bits, so at most 65535 bytes follow it and a longer value is cut
            // there.
            Word len = static_cast<Word>(std::min<size_t>(b.size(), 0xFFFF));
            put(&len, 2);
            // An empty vector may have a null data pointer, which memcpy must not be given even
            // for zero bytes.
            if (len) std::memcpy(static_cast<Byte*>(Buffer) + 2, b.data(), len);
            break;
        }
        default: {
            // Bytes without a length or terminator; the reader has to learn the count from
            // GetDataSize.
            TBytes b = AsBytes();
            if (!b.empty()) put(b.data(), b.size());
            break;
        }
    }
}

// The reverse of GetData, guided by dataType_, which must be set beforehand. No length is passed,
// so text has to end with a zero and other kinds must fill their full width. Binary types are
// refused here; they come in through SetBlobData.
void TParam::SetData(const void* Buffer) {
    // Copying instead of casting the pointer lets Buffer have any alignment.
    auto get = [&](void* p, size_t n) { std::memcpy(p, Buffer, n); };
    switch (dataType_) {
        case ftUnknown: DatabaseErrorFmt(u"Field '%s' is of an unknown type", {name_});
        case ftString:
        case ftFixedChar:
        case ftMemo: SetValue(AnsiToString(static_cast<const char*>(Buffer))); break;
        case ftWideString:
        case ftFixedWideChar:
        case ftWideMemo: SetValue(String(static_cast<const Char*>(Buffer))); break;
        case ftBoolean: {
            Word w;
            get(&w, 2);
            SetValue(w != 0);
            break;
        }
        case ftSmallint: {
            SmallInt v;
            get(&v, 2);
            SetValue(static_cast<Integer>(v));
            break;
        }
        case ftWord: {
            Word v;
            get(&v, 2);
            // Widened from an unsigned Word, so 65535 stays 65535 and does not turn negative.
            SetValue(static_cast<Integer>(v));
            break;
        }
        case ftInteger:
        case ftAutoInc: {
            Integer v;
            get(&v, 4);
            SetValue(v);
            break;
        }
        case ftLargeint: {
            Int64 v;
            get(&v, 8);
            SetValue(Variant(static_cast<long long>(v)));
            break;
        }
        case ftFloat: {
            Double v;
            get(&v, 8);
            SetValue(v);
            break;
        }
        case ftCurrency: {
            Double v;
            get(&v, 8);
            SetValue(Currency(v));
            break;
        }
        case ftBCD: {
            TBcd b;
            get(&b, sizeof b);
            Currency c;
            // A TBcd can hold numbers that Currency cannot. The error comes before SetValue, so
            // the former value remains.
            if (!BCDToCurr(b, c)) DatabaseError(SBcdOverflow);
            SetValue(c);
            break;
        }
        case ftFMTBcd: {
            TBcd b;
            get(&b, sizeof b);
            SetValue(VarFMTBcdCreate(b));
            break;
        }
        case ftDate: {
            Integer v;
            get(&v, 4);
            // The first member is the time and the second the day, so the result is midnight of
            // that day.
            SetValue(VarFromDateTime(TimeStampToDateTime(TTimeStamp{0, v})));
            break;
        }
        case ftTime: {
            Integer v;
            get(&v, 4);
            // A TDateTime counts in days, so the milliseconds become a fraction of one: 43200000 /
            // 86400000 = 0.5, which is noon.
            SetValue(VarFromDateTime(static_cast<Double>(v) / MSecsPerDay));
            break;
        }
        case ftDateTime: {
            Double v;
            get(&v, 8);
            // Buffers may come from a stream: a count of milliseconds that is no number or does
            // not fit 64 bits names no time stamp, and converting it would be undefined.
            if (!(v > -9.2e18 && v < 9.2e18))
                throw EConvertError(u"'" + FloatToStr(v) + u"' is not a valid timestamp");
            // The cast drops a fraction of a millisecond.
            SetValue(VarFromDateTime(TimeStampToDateTime(MSecsToTimeStamp(static_cast<Int64>(v)))));
            break;
        }
        case ftTimeStamp: {
            TSQLTimeStamp ts;
            get(&ts, sizeof ts);
            SetValue(VarSQLTimeStampCreate(ts));
            break;
        }
        default: DatabaseErrorFmt(u"Field '%s' is of an unknown type", {name_});
    }
}

void TParam::SetBlobData(const void* Buffer, Integer Size) {
    // Checked before the pointer arithmetic below, which a negative size would send in front of
    // the buffer.
    if (Size < 0) DatabaseErrorFmt(SFieldValueError, {name_});
    const Byte* p = static_cast<const Byte*>(Buffer);
    TBytes b(p, p + Size);
    dataType_ = ftBlob;
    SetValue(VarArrayFromBytes(b));
}

// Reads the stream from its start, wherever it stood before. The type and value are set after the
// read, so an exception while reading leaves the parameter as it was.
void TParam::LoadFromStream(TStream* Stream, TFieldType BlobType) {
    Stream->SetPosition(0);
    Int64 size = Stream->Size();
    // ReadBuffer is given its count as a 32-bit Integer, so a larger stream is refused before
    // memory is allocated for it.
    if (size > INT32_MAX) DatabaseErrorFmt(SFieldValueError, {name_});
    TBytes b(static_cast<size_t>(size));
    if (size > 0) Stream->ReadBuffer(b.data(), static_cast<Integer>(size));
    dataType_ = BlobType;
    if (BlobType == ftMemo || BlobType == ftFmtMemo) SetValue(AnsiToString(std::string(b.begin(), b.end())));
    else if (BlobType == ftWideMemo) {
        // Two bytes make a character and an odd last byte is ignored: five bytes give two
        // characters.
        String s(b.size() / 2, u'\0');
        if (!s.empty()) std::memcpy(s.data(), b.data(), s.size() * 2);
        SetValue(s);
    } else SetValue(VarArrayFromBytes(b));
}

void TParam::LoadFromFile(const String& FileName, TFieldType BlobType) {
    // Others may read the file meanwhile but not write it. The stream is a local object, so the
    // file is closed on return and on an exception alike.
    TFileStream s(FileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&s, BlobType);
}

// Names are compared without regard to case. size_, precision_ and numericScale_ take no part, so
// parameters differing just in those count as equal.
bool TParam::IsEqual(TParam* Value) {
    return Value && dataType_ == Value->dataType_ && paramType_ == Value->paramType_ && bound_ == Value->bound_ &&
           AnsiSameText(name_, Value->name_) && VarSameValue(data_, Value->data_);
}

// --- TParams ------------------------------------------------------------------------------

TParams::TParams(TPersistent* AOwner) : TCollection(TParam::StaticClass()), owner_(AOwner) {}

// ItemClass must be TParam or derived from it, because AddParameter casts new items without a
// check.
TParams::TParams(TPersistent* AOwner, TClass ItemClass) : TCollection(ItemClass), owner_(AOwner) {}

TParam* TParams::AddParameter() { return static_cast<TParam*>(Add()); }

// Membership is changed through the item, which is handed its new collection; RemoveParam hands it
// none and does not delete it.
void TParams::AddParam(TParam* Value) { Value->SetCollection(this); }

void TParams::RemoveParam(TParam* Value) { Value->SetCollection(nullptr); }

TParam* TParams::CreateParam(TFieldType FldType, const String& ParamName, TParamType ParamType) {
    TParam* p = AddParameter();
    p->SetName(ParamName);
    // The new parameter is still Null, so this records the type and converts nothing.
    p->SetDataType(FldType);
    p->SetParamType(ParamType);
    return p;
}

// Returns the first match, ignoring case. ParseSQL can create several parameters of one name; the
// later ones are reached by index, not through here.
TParam* TParams::FindParam(const String& Value) const {
    for (Integer i = 0; i < Count(); ++i)
        if (AnsiSameText(Items(i)->Name(), Value)) return Items(i);
    return nullptr;
}

TParam* TParams::ParamByName(const String& Value) const {
    TParam* p = FindParam(Value);
    // The owner goes along with the error if it is a component; otherwise the cast yields null.
    if (!p) DatabaseErrorFmt(SParameterNotFound, {Value}, dynamic_cast<TComponent*>(owner_));
    return p;
}

// Appends to List without clearing it, in the order of the names. An unknown name raises an error,
// and the entries found before it stay in List.
void TParams::GetParamList(std::vector<TParam*>& List, const String& ParamNames) const {
    Integer pos = 1;
    while (pos <= static_cast<Integer>(ParamNames.size())) {
        // ExtractFieldName moves pos, which counts from 1, past the name it returns; the loop
        // depends on that to end.
        String name = ExtractFieldName(ParamNames, pos);
        if (!name.empty()) List.push_back(ParamByName(name));
    }
}

// Pairs parameters by name, not by position, and passes over names that are missing here. Assign
// copies type and direction as well as the value. If the source holds a name twice, both go to the
// same first match and the later one remains.
void TParams::AssignValues(TParams* Value) {
    if (!Value) return;
    for (Integer i = 0; i < Value->Count(); ++i) {
        TParam* src = Value->Items(i);
        if (TParam* dst = FindParam(src->Name())) dst->Assign(src);
    }
}

bool TParams::IsEqual(TParams* Value) const {
    // Equal counts make the index valid in both collections. The comparison is by position, so the
    // same parameters in another order are not equal.
    if (!Value || Value->Count() != Count()) return false;
    for (Integer i = 0; i < Count(); ++i)
        if (!Items(i)->IsEqual(Value->Items(i))) return false;
    return true;
}

namespace {

bool IsLiteralChar(Char c) { return c == u'\'' || c == u'"' || c == u'`'; }

// Characters that end an unquoted name. A dot is not among them, so ":a.b" is one parameter named
// "a.b".
bool IsNameDelimiter(Char c) {
    switch (c) {
        case u' ': case u'\t': case u'\r': case u'\n': case u',': case u';': case u')': case u'(':
        case u'=': case u'<': case u'>': case u'+': case u'-': case u'*': case u'/': case u'|':
        case u'&': case u'%': case u'!': case u':': case u'[': case u']':
            return true;
        default:
            return false;
    }
}

}  // namespace

// Replaces each named parameter with "?" and, with DoCreate, appends a TParam for it. A repeated
// name gets a parameter per occurrence, so the new ones stand in the order of the question marks.
// "a = :x and b = ':y'" becomes "a = ? and b = ':y'" with x alone. Parameters already in the
// collection are kept.
String TParams::ParseSQL(const String& SQL, bool DoCreate) {
    String out;
    out.reserve(SQL.size());
    Char literal = 0;
    const size_t n = SQL.size();
    size_t i = 0;
    while (i < n) {
        Char c = SQL[i];
        if (literal) {
            out.push_back(c);
            // A doubled quote inside a literal closes it and at once opens another, so 'it''s' is
            // copied unchanged without a special case.
            if (c == literal) literal = 0;
            ++i;
            continue;
        }
        if (IsLiteralChar(c)) {
            literal = c;
            out.push_back(c);
            ++i;
            continue;
        }
        if (c != u':') {
            out.push_back(c);
            ++i;
            continue;
        }
        // "::" stands for one colon in the statement.
        if (i + 1 < n && SQL[i + 1] == u':') {
            out.push_back(u':');
            i += 2;
            continue;
        }
        String name;
        size_t j = i + 1;
        if (j < n && IsLiteralChar(SQL[j])) {
            // A quoted name may hold anything but its closing quote.
            Char q = SQL[j];
            size_t end = SQL.find(q, j + 1);
            // Without a closing quote the name runs to the end of the statement.
            if (end == String::npos) end = n;
            // For :"a b" at index 0, the quotes are at 1 and 5, so the name is the three
            // characters from index 2 and scanning goes on at 6.
            name = SQL.substr(j + 1, end - j - 1);
            j = end < n ? end + 1 : n;
        } else {
            while (j < n && !IsNameDelimiter(SQL[j]) && !IsLiteralChar(SQL[j])) ++j;
            name = SQL.substr(i + 1, j - i - 1);
        }
        if (name.empty()) {
            // A colon that names nothing (an assignment ":=", a lone colon) is plain text.
            out.push_back(c);
            // Steps over the colon alone, so what follows is scanned afresh; after an empty quoted
            // name the two quotes are then copied as a literal.
            ++i;
            continue;
        }
        if (DoCreate) {
            TParam* p = AddParameter();
            // No data type is set, so the first SetValue can choose it from the value.
            p->SetName(name);
            p->SetParamType(ptInput);
        }
        out.push_back(u'?');
        // Continues at the character that ended the name, which is then copied like other text.
        i = j;
    }
    return out;
}

// A single name gives the value itself. A semicolon makes the result an array in the order of the
// names, even for "A;", which gives an array of one.
Variant TParams::ParamValues(const String& ParamName) const {
    if (ParamName.find(u';') == String::npos) return ParamByName(ParamName)->Value();
    std::vector<TParam*> list;
    GetParamList(list, ParamName);
    std::vector<Variant> values;
    for (TParam* p : list) values.push_back(p->Value());
    return VarArrayOf(values);
}

void TParams::SetParamValues(const String& ParamName, const Variant& Value) {
    if (ParamName.find(u';') == String::npos) {
        ParamByName(ParamName)->SetValue(Value);
        return;
    }
    std::vector<TParam*> list;
    GetParamList(list, ParamName);
    // The array test comes first, as the bounds have meaning for arrays alone. Counting from both
    // bounds admits arrays that do not start at 0: bounds 1 and 2 give two values. A mismatch
    // raises before the first assignment, so no parameter is changed.
    if (!VarIsArray(Value) || VarArrayHighBound(Value, 1) - VarArrayLowBound(Value, 1) + 1 != static_cast<Integer>(list.size()))
        DatabaseErrorFmt(SFieldValueError, {ParamName});
    Integer lo = VarArrayLowBound(Value, 1);
    // Names count from 0 and values from lo, so the offset pairs the first name with the first
    // element.
    for (size_t i = 0; i < list.size(); ++i) list[i]->SetValue(Value[lo + static_cast<Integer>(i)]);
}
