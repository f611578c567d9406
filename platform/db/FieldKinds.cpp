// The typed field kinds: text, numbers, Booleans, dates and times, bytes, blobs, variants and
// object fields, with their text forms and conversions.

#include "platform/db/DB.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Interfaces.h"
#include "platform/rtl/Strings.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Text typed into a numeric field: empty text clears the field, text that does not parse
// raises the field's conversion error, anything else is stored through the typed setter.
template <typename T, typename Parse, typename Store>
void SetParsedText(TField& field, const String& text, const String& errorFormat, Parse parse, Store store) {
    // For a numeric field empty text means null, not zero, so it clears the field and never
    // reaches the parser.
    if (text.empty()) {
        field.Clear();
        return;
    }
    T value;
    // The error call raises, so store does not run with a value the parser left unset.
    if (!parse(text, value)) DatabaseErrorFmt(errorFormat, {text, field.DisplayName()});
    store(value);
}

String FloatText(Double v) { return FloatToStr(v); }

// Reads a text field's stored characters (at most Size of them, up to the first NUL) and hands
// them to `use`; false, without calling it, when the field is null. Texts are read for every
// cell shown or exported: short fields use the stack.
template <typename TChar, typename Use>
bool ReadStoredText(TField& field, Use use) {
    TChar small[256];
    std::vector<TChar> large;
    const size_t size = static_cast<size_t>(field.Size());
    TChar* buf = small;
    // One place is added for the closing NUL: a size of 255 needs 256 characters and still fits on
    // the stack, 256 goes to the heap. The buffer starts as NULs, so an unwritten tail ends the
    // text.
    if (size + 1 <= std::size(small)) {
        std::fill_n(small, size + 1, TChar(0));
    } else {
        large.assign(size + 1, TChar(0));
        buf = large.data();
    }
    // Null is told apart from an empty text by this result: for an empty text the function goes on
    // and hands over a view of length 0.
    if (!field.GetData(buf)) return false;
    size_t n = 0;
    if constexpr (sizeof(TChar) == 1) {
        // The library's search reads the bytes many at a time: cheaper than a loop for texts
        // of more than a few characters.
        const void* end = std::memchr(buf, 0, size);
        // A text that fills its field has no NUL within size, and then the full size is its
        // length.
        n = end ? static_cast<size_t>(static_cast<const TChar*>(end) - buf) : size;
    } else {
        while (n < size && buf[n] != 0) ++n;
    }
    // The view points into the local buffer, so the callback must copy what it wants to keep.
    use(std::basic_string_view<TChar>(buf, n));
    return true;
}

// Hands `fill` a buffer of the field's Size + 1 characters to put the first min(length, Size)
// characters of a text in, the rest of it NULs, and stores it. Every text written to a row goes
// through here: short fields use the stack.
template <typename TChar, typename Fill>
void WriteStoredText(TField& field, size_t length, Fill fill) {
    TChar small[256];
    std::vector<TChar> large;
    // A negative size counts as 0, so the buffer always has room for the closing NUL.
    const size_t size = static_cast<size_t>(std::max(field.Size(), 0));
    TChar* buf = small;
    if (size + 1 > std::size(small)) {
        large.resize(size + 1);
        buf = large.data();
    }
    // Longer text is cut without an error. With a size of 3, "abcd" is stored as "abc".
    const size_t n = std::min(length, size);
    fill(buf, n);
    // Every remaining place is filled, not just the one after the text: "abc" in a field of size 5
    // is written as three characters and three NULs. The stack buffer is uninitialized, so without
    // this, stray bytes would reach the record.
    std::fill(buf + n, buf + size + 1, TChar(0));
    field.SetData(buf);
}

// The most digits a TBcd holds.
constexpr Integer MaxBcdDigits = 64;

}  // namespace

// --- TStringField -------------------------------------------------------------------------

TStringField::TStringField(TComponent* AOwner) : TField(AOwner) {
    // The type is set before the size. The wide and GUID kinds run this constructor first and then
    // replace the type, and the GUID kind the size too.
    SetDataType(ftString);
    // A string field holds 20 characters unless its definition says otherwise.
    SetSizeValue(20);
}

void TStringField::CheckTypeSize(Integer Value) {
    // Zero is accepted here. The numeric and binary kinds have limits of their own.
    if (Value < 0) DatabaseErrorFmt(SFieldSizeError, {FieldName()});
}

bool TStringField::GetValue(AnsiString& Value) {
    if (ReadStoredText<char>(*this, [&](std::string_view bytes) { Value.assign(bytes); })) return true;
    // The caller's string may still hold the value of another record, so it is emptied on null.
    Value.clear();
    return false;
}

AnsiString TStringField::GetAsAnsiString() {
    AnsiString s;
    // The result of GetValue is dropped, so null and empty both read as an empty string. Ask
    // IsNull or GetAsVariant where the difference matters.
    GetValue(s);
    return s;
}

// Straight from the stored bytes: no byte string between them and the text.
String TStringField::GetAsString() {
    String text;
    ReadStoredText<char>(*this, [&](std::string_view bytes) { AnsiToString(text, bytes); });
    return text;
}

void TStringField::GetText(String& Text, bool /*DisplayText*/) {
    if (!ReadStoredText<char>(*this, [&](std::string_view bytes) { AnsiToString(Text, bytes); })) Text.clear();
}

void TStringField::SetAsAnsiString(const AnsiString& Value) {
    // Size counts bytes for this kind, so the length is that of the byte string and not of the
    // original text.
    WriteStoredText<char>(*this, Value.size(), [&](char* to, size_t n) { std::memcpy(to, Value.data(), n); });
}

void TStringField::SetAsString(const String& Value) {
    // A character below 0x80 is the same one byte in every ANSI code page the process can use,
    // so text that is plain ASCII up to the field's size is its own bytes, cut as the converted
    // text would be: no conversion and no byte string between it and the record.
    const size_t kept = std::min(Value.size(), static_cast<size_t>(std::max(Size(), 0)));
    // The test stops at the part that will be kept. In a field of size 3, "abcé" counts as plain
    // because the last character is cut off anyway.
    const bool ascii = std::all_of(Value.data(), Value.data() + kept, [](Char c) { return c < 0x80; });
    if (!ascii) {
        SetAsAnsiString(StringToAnsi(Value));
        return;
    }
    WriteStoredText<char>(*this, kept, [&](char* to, size_t n) { std::copy_n(Value.data(), n, to); });
}

// This and the next three conversions go through the text, so a null field hands empty text to the
// parser, not a default number.
Integer TStringField::GetAsInteger() { return StrToInt(GetAsString()); }
Int64 TStringField::GetAsLargeInt() { return StrToInt64(GetAsString()); }
Double TStringField::GetAsFloat() { return static_cast<Double>(StrToFloat(GetAsString())); }
TDateTime TStringField::GetAsDateTime() { return StrToDateTime(GetAsString()); }

bool TStringField::GetAsBoolean() {
    String s = GetAsString();
    // The first letter decides: "True", "t" and "yes" are true, and all other text is false, as
    // are empty and null values.
    return !s.empty() && (s[0] == u'T' || s[0] == u't' || s[0] == u'Y' || s[0] == u'y');
}

Variant TStringField::GetAsVariant() {
    // Null is asked for separately because GetAsString returns an empty string for both null and
    // empty values.
    if (IsNull()) return Null();
    return GetAsString();
}

void TStringField::SetAsInteger(Integer Value) { SetAsString(IntToStr(Value)); }
void TStringField::SetAsLargeInt(Int64 Value) { SetAsString(IntToStr(Value)); }
void TStringField::SetAsFloat(Double Value) { SetAsString(FloatText(Value)); }
// The letters match what GetAsBoolean looks for, so a stored Boolean reads back as it was written.
void TStringField::SetAsBoolean(bool Value) { SetAsString(Value ? u"T" : u"F"); }
void TStringField::SetAsDateTime(TDateTime Value) { SetAsString(DateTimeToStr(Value)); }

// --- TWideStringField ---------------------------------------------------------------------

TWideStringField::TWideStringField(TComponent* AOwner) : TStringField(AOwner) { SetDataType(ftWideString); }

bool TWideStringField::GetValue(String& Value) {
    // The same reader as for byte strings, now with two-byte characters. Size therefore counts
    // characters here.
    if (ReadStoredText<Char>(*this, [&](std::u16string_view text) { Value.assign(text); })) return true;
    Value.clear();
    return false;
}

// Both the shown and the edited text are the stored text, so DisplayText makes no difference.
void TWideStringField::GetText(String& Text, bool /*DisplayText*/) { GetValue(Text); }

bool TWideStringField::GetValue(AnsiString& Value) {
    String s;
    // The result is kept and returned, since after the conversion a null value and an empty one
    // look the same.
    bool r = GetValue(s);
    Value = StringToAnsi(s);
    return r;
}

String TWideStringField::GetAsString() {
    String s;
    GetValue(s);
    return s;
}

AnsiString TWideStringField::GetAsAnsiString() { return StringToAnsi(GetAsString()); }

Variant TWideStringField::GetAsVariant() {
    String s;
    // GetValue tells null and empty apart in one read, so no separate IsNull call is needed.
    if (!GetValue(s)) return Null();
    return s;
}

void TWideStringField::SetAsString(const String& Value) {
    WriteStoredText<Char>(*this, Value.size(), [&](Char* to, size_t n) { std::copy_n(Value.data(), n, to); });
}

void TWideStringField::SetAsAnsiString(const AnsiString& Value) { SetAsString(AnsiToString(Value)); }

// --- TGuidField ---------------------------------------------------------------------------

TGuidField::TGuidField(TComponent* AOwner) : TStringField(AOwner) {
    // A GUID is kept as text in the braced form: 32 hexadecimal digits, 4 hyphens and 2 braces
    // make 38 characters.
    SetDataType(ftGuid);
    SetSizeValue(38);
}

void TGuidField::CheckTypeSize(Integer Value) {
    // The length of the text form never varies, so every other size is refused.
    if (Value != 38) DatabaseErrorFmt(SFieldSizeError, {FieldName()});
}

TGUID TGuidField::AsGuid() {
    String s = GetAsString();
    // Null and empty values read as the GUID of all zeros, because the parser would not accept
    // empty text.
    if (s.empty()) return TGUID{};
    return StringToGUID(s);
}

// The base method is named explicitly. The field's own SetAsString calls SetAsGuid, so an
// unqualified call would recurse without end.
void TGuidField::SetAsGuid(const TGUID& Value) { TStringField::SetAsString(GUIDToString(Value)); }

void TGuidField::SetAsString(const String& Value) {
    if (Value.empty()) {
        Clear();
        return;
    }
    TGUID g;
    // The text is parsed and then written out again, so the field stores the standard form. A
    // parser error is replaced by one that names the field.
    try {
        g = StringToGUID(Value);
    } catch (const Exception&) {
        DatabaseErrorFmt(SFieldValueError, {DisplayName()});
    }
    SetAsGuid(g);
}

// --- TNumericField ------------------------------------------------------------------------

TNumericField::TNumericField(TComponent* AOwner) : TField(AOwner) {
    SetAlignment(taRightJustify);
    // The base set has no decimal separator. The float and BCD kinds replace it with sets that do.
    validChars_ = TFieldChars::Of(u"+-0123456789");
}

void TNumericField::SetDisplayFormat(const String& Value) {
    if (Value == displayFormat_) return;
    displayFormat_ = Value;
    // Attached controls need to lay out again when the format changes. With a closed dataset there
    // is nothing on show, and during construction there is no dataset yet.
    if (DataSet() && DataSet()->Active()) DataSet()->DataEvent(deLayoutChange, 0);
}

void TNumericField::SetEditFormat(const String& Value) {
    if (Value == editFormat_) return;
    editFormat_ = Value;
    if (DataSet() && DataSet()->Active()) DataSet()->DataEvent(deLayoutChange, 0);
}

const String& TNumericField::FormatFor(bool DisplayText) const {
    // Text for editing uses the edit format and falls back to the display format when none is set.
    // Display text never uses the edit format.
    return (DisplayText || editFormat_.empty()) ? displayFormat_ : editFormat_;
}

// --- TIntegerField and the other integer kinds --------------------------------------------

TIntegerField::TIntegerField(TComponent* AOwner) : TNumericField(AOwner) { SetDataType(ftInteger); }

Integer TIntegerField::DataSize() const {
    // These widths must agree with the union members that GetValue and SetAsLargeInt choose for
    // the same type.
    switch (DataType()) {
        case ftShortint:
        case ftByte: return 1;
        case ftSmallint:
        case ftWord: return 2;
        case ftLargeint: return 8;
        default: return 4;
    }
}

bool TIntegerField::GetValue(Int64& Value) {
    // One buffer serves all widths. The member is chosen by type because the same byte means
    // different numbers: FF is -1 as ftShortint and 255 as ftByte.
    union {
        Int64 i64;
        Integer i32;
        Cardinal u32;
        SmallInt i16;
        Word u16;
        ShortInt i8;
        Byte u8;
    } buf{};
    // Value is not touched for a null field, so callers either preset it or test the result.
    if (!GetData(&buf)) return false;
    switch (DataType()) {
        case ftShortint: Value = buf.i8; break;
        case ftByte: Value = buf.u8; break;
        case ftSmallint: Value = buf.i16; break;
        case ftWord: Value = buf.u16; break;
        case ftLongWord: Value = buf.u32; break;
        case ftLargeint: Value = buf.i64; break;
        default: Value = buf.i32; break;
    }
    return true;
}

void TIntegerField::CheckRange(Int64 Value) {
    Int64 lo = kindMin_, hi = kindMax_;
    // Two zeros mean that no limits are set. Otherwise both apply, each narrowed to what the kind
    // can hold: 0 and 1000 on a byte field allow 0 to 255, because its own upper end is lower.
    if (minValue_ != 0 || maxValue_ != 0) {
        lo = std::max<Int64>(lo, minValue_);
        hi = std::min<Int64>(hi, maxValue_);
    }
    if (Value < lo || Value > hi) RangeError(IntToStr(Value), IntToStr(lo), IntToStr(hi));
}

void TIntegerField::SetAsLargeInt(Int64 Value) {
    // All integer setters end here, so the range is checked in one place before narrowing. On a
    // smallint field 40000 raises; the cast alone would have stored -25536.
    CheckRange(Value);
    union {
        Int64 i64;
        Integer i32;
        Cardinal u32;
        SmallInt i16;
        Word u16;
        ShortInt i8;
        Byte u8;
    } buf{};
    switch (DataType()) {
        case ftShortint: buf.i8 = static_cast<ShortInt>(Value); break;
        case ftByte: buf.u8 = static_cast<Byte>(Value); break;
        case ftSmallint: buf.i16 = static_cast<SmallInt>(Value); break;
        case ftWord: buf.u16 = static_cast<Word>(Value); break;
        case ftLongWord: buf.u32 = static_cast<Cardinal>(Value); break;
        case ftLargeint: buf.i64 = Value; break;
        default: buf.i32 = static_cast<Integer>(Value); break;
    }
    SetData(&buf);
}

void TIntegerField::SetAsInteger(Integer Value) { SetAsLargeInt(Value); }

void TIntegerField::SetAsFloat(Double Value) {
    // llround is undefined for values an Int64 cannot hold, so infinities, NaN and anything beyond
    // 9.2e18 are refused first. That bound lies just inside the Int64 range of about 9.22e18.
    if (!std::isfinite(Value) || Value < -9.2e18 || Value > 9.2e18) RangeError(FloatText(Value), IntToStr(kindMin_), IntToStr(kindMax_));
    // Halves are rounded away from zero: 2.5 is stored as 3 and -2.5 as -3.
    SetAsLargeInt(static_cast<Int64>(std::llround(Value)));
}

void TIntegerField::SetAsCurrency(Currency Value) { SetAsLargeInt(Value.Round()); }

void TIntegerField::SetAsString(const String& Value) {
    // Text is parsed as a 64-bit number for every integer kind. The range check of the setter then
    // refuses what is too large for this one.
    SetParsedText<Int64>(*this, Value, SInvalidIntegerValue, [](const String& t, Int64& v) { return TryStrToInt64(t, v); },
                      [this](const Int64& v) { SetAsLargeInt(v); });
}

Int64 TIntegerField::GetAsLargeInt() {
    // The preset zero is what a null field reads as. The conversions below build on this, so they
    // give zero for null too.
    Int64 v = 0;
    GetValue(v);
    return v;
}

Integer TIntegerField::GetAsInteger() { return static_cast<Integer>(GetAsLargeInt()); }
Double TIntegerField::GetAsFloat() { return static_cast<Double>(GetAsLargeInt()); }
Currency TIntegerField::GetAsCurrency() { return Currency(GetAsLargeInt()); }
TBcd TIntegerField::GetAsBCD() { return Int64ToBcd(GetAsLargeInt()); }

String TIntegerField::GetAsString() {
    Int64 v;
    // Null gives empty text, while a stored zero gives "0".
    return GetValue(v) ? IntToStr(v) : String();
}

Variant TIntegerField::GetAsVariant() {
    Int64 v;
    if (!GetValue(v)) return Null();
    // The variant takes the width and sign of the column, so its type tells the caller what kind
    // of number was stored.
    switch (DataType()) {
        case ftShortint: return Variant(static_cast<signed char>(v));
        case ftByte: return Variant(static_cast<unsigned char>(v));
        case ftSmallint: return Variant(static_cast<short>(v));
        case ftWord: return Variant(static_cast<unsigned short>(v));
        case ftLongWord: return Variant(static_cast<unsigned int>(v));
        default: return Variant(static_cast<int>(v));
    }
}

void TIntegerField::SetVarValue(const Variant& Value) { SetAsLargeInt(Value.AsInt64()); }

void TIntegerField::GetText(String& Text, bool DisplayText) {
    Int64 v;
    if (!GetValue(v)) {
        Text.clear();
        return;
    }
    const String& fmt = FormatFor(DisplayText);
    // A format turns the number into an Extended for FormatFloat. Without one the digits are
    // written out below.
    if (!fmt.empty()) {
        Text = FormatFloat(fmt, static_cast<Extended>(v));
        return;
    }
    // Into the text's own storage: integers are the commonest cells.
    Char digits[24];
    // The digits come out from the lowest upwards, so the buffer is filled from its end. An Int64
    // needs at most 19 digits and a sign, 20 characters in all.
    Char* end = digits + std::size(digits);
    Char* p = end;
    // The sign is removed in unsigned arithmetic because the smallest Int64 has no positive
    // counterpart. Its magnitude, 9223372036854775808, does fit a UInt64.
    UInt64 magnitude = v < 0 ? UInt64(0) - static_cast<UInt64>(v) : static_cast<UInt64>(v);
    // The body runs at least once, so zero is written as "0" and not as empty text. For 305 it
    // writes 5, then 0, then 3, each in front of the one before.
    do {
        *--p = static_cast<Char>(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    if (v < 0) *--p = u'-';
    Text.assign(p, static_cast<size_t>(end - p));
}

TSmallintField::TSmallintField(TComponent* AOwner) : TIntegerField(AOwner) {
    SetDataType(ftSmallint);
    // The kind's limits are what CheckRange falls back on when the user has set none. They must
    // match the storage width, or the narrowing cast would change values silently.
    kindMin_ = INT16_MIN;
    kindMax_ = INT16_MAX;
}

TShortintField::TShortintField(TComponent* AOwner) : TIntegerField(AOwner) {
    SetDataType(ftShortint);
    kindMin_ = INT8_MIN;
    kindMax_ = INT8_MAX;
}

TByteField::TByteField(TComponent* AOwner) : TIntegerField(AOwner) {
    SetDataType(ftByte);
    kindMin_ = 0;
    kindMax_ = UINT8_MAX;
}

TWordField::TWordField(TComponent* AOwner) : TIntegerField(AOwner) {
    SetDataType(ftWord);
    kindMin_ = 0;
    kindMax_ = UINT16_MAX;
}

TLongWordField::TLongWordField(TComponent* AOwner) : TIntegerField(AOwner) {
    SetDataType(ftLongWord);
    kindMin_ = 0;
    kindMax_ = UINT32_MAX;
}

TAutoIncField::TAutoIncField(TComponent* AOwner) : TIntegerField(AOwner) {
    SetDataType(ftAutoInc);
    // The value of such a field comes from the server, and the mark says so from the start. The
    // published default below has to stay the same.
    SetAutoGenerateValue(arAutoInc);
}

TLargeintField::TLargeintField(TComponent* AOwner) : TIntegerField(AOwner) {
    SetDataType(ftLargeint);
    // The full 64-bit range: for this kind CheckRange refuses nothing on account of width.
    kindMin_ = INT64_MIN;
    kindMax_ = INT64_MAX;
}

void TLargeintField::SetAsLargeInt(Int64 Value) {
    // A large integer has limits of its own, wide enough for 64 bits. They are checked first, and
    // the inherited setter then runs the common check and stores the value.
    if ((largeMin_ != 0 || largeMax_ != 0) && (Value < largeMin_ || Value > largeMax_))
        RangeError(IntToStr(Value), IntToStr(largeMin_), IntToStr(largeMax_));
    TIntegerField::SetAsLargeInt(Value);
}

Integer TLargeintField::GetAsInteger() {
    Int64 v = GetAsLargeInt();
    // A value beyond 32 bits raises here. The inherited version would cut it to its low 32 bits
    // and return a wrong number.
    if (v < INT32_MIN || v > INT32_MAX) AccessError(u"Integer");
    return static_cast<Integer>(v);
}

Variant TLargeintField::GetAsVariant() {
    Int64 v;
    if (!GetValue(v)) return Null();
    return Variant(static_cast<long long>(v));
}

// --- TFloatField --------------------------------------------------------------------------

TFloatField::TFloatField(TComponent* AOwner) : TNumericField(AOwner) {
    SetDataType(ftFloat);
    validChars_ = TFieldChars::Of(u"+-0123456789Ee");
    // The separator is taken from the settings in force when the field is created. A later change
    // of the settings does not reach existing fields.
    validChars_.Include(FormatSettings().DecimalSeparator);
}

void TFloatField::SetCurrency(bool Value) {
    if (Value == currency_) return;
    currency_ = Value;
    if (DataSet() && DataSet()->Active()) DataSet()->DataEvent(deLayoutChange, 0);
}

void TFloatField::SetPrecision(Integer Value) {
    // Values outside 2 to 15 are moved to the nearer end and not refused. Fifteen digits are what
    // a Double keeps reliably.
    if (Value < 2) Value = 2;
    if (Value > 15) Value = 15;
    if (Value == precision_) return;
    precision_ = Value;
    if (DataSet() && DataSet()->Active()) DataSet()->DataEvent(deLayoutChange, 0);
}

Double TFloatField::GetAsFloat() {
    Double v = 0;
    // A null value reads as 0. GetAsString and GetAsVariant keep the difference.
    return GetData(&v) ? v : 0.0;
}

Integer TFloatField::GetAsInteger() {
    Double v = GetAsFloat();
    // The condition is written as a negated range so that NaN, which fails every comparison,
    // raises too. At the upper end 2147483647.4 still rounds to a valid Integer.
    if (!(v >= INT32_MIN - 0.5 && v < INT32_MAX + 0.5)) AccessError(u"Integer");
    return static_cast<Integer>(std::llround(v));
}

Int64 TFloatField::GetAsLargeInt() {
    Double v = GetAsFloat();
    // NaN fails this test as well. The bound stays inside the Int64 range, as llround needs.
    if (!(v >= -9.2e18 && v <= 9.2e18)) AccessError(u"LargeInt");
    return std::llround(v);
}

Currency TFloatField::GetAsCurrency() { return Currency(GetAsFloat()); }
TBcd TFloatField::GetAsBCD() { return DoubleToBcd(GetAsFloat()); }

String TFloatField::GetAsString() {
    Double v;
    return GetData(&v) ? FloatToStr(v) : String();
}

Variant TFloatField::GetAsVariant() {
    Double v;
    if (!GetData(&v)) return Null();
    // A money field hands out a currency variant, so arithmetic done with it keeps exact decimals.
    if (currency_) return Variant(Currency(v));
    return Variant(v);
}

void TFloatField::SetAsFloat(Double Value) {
    // As with the integer kinds, two zeros mean no limits. Setting just a maximum of 100 also
    // brings in the minimum of 0, so -1 is then refused.
    if ((minValue_ != 0 || maxValue_ != 0) && (Value < minValue_ || Value > maxValue_))
        RangeError(FloatText(Value), FloatText(minValue_), FloatText(maxValue_));
    SetData(&Value);
}

void TFloatField::SetAsString(const String& Value) {
    SetParsedText<Double>(*this, Value, SInvalidFloatValue, [](const String& t, Double& v) { return TryStrToFloat(t, v); },
                      [this](const Double& v) { SetAsFloat(v); });
}

void TFloatField::GetText(String& Text, bool DisplayText) {
    Double v;
    if (!GetData(&v)) {
        Text.clear();
        return;
    }
    const String& fmt = FormatFor(DisplayText);
    // An explicit format wins, then the currency form, then the general form. For money the
    // currency sign is shown for display and left out for editing, where plain fixed decimals are
    // easier to parse back.
    if (!fmt.empty()) {
        Text = FormatFloat(fmt, v);
    } else if (currency_) {
        const TFormatSettings& settings = FormatSettings();
        FloatToStrF(Text, v, DisplayText ? ffCurrency : ffFixed, precision_, settings.CurrencyDecimals, settings);
    } else {
        // Into the text's own storage: a grid or an export writes one cell after another.
        FloatToStrF(Text, v, ffGeneral, precision_, 0);
    }
}

TCurrencyField::TCurrencyField(TComponent* AOwner) : TFloatField(AOwner) {
    SetDataType(ftCurrency);
    // Kept as a float field that starts with the currency setting on. The published default for
    // this class says the same.
    SetCurrency(true);
}

// --- TBCDField ----------------------------------------------------------------------------

TBCDField::TBCDField(TComponent* AOwner) : TNumericField(AOwner) {
    SetDataType(ftBCD);
    // For BCD kinds Size is the number of decimals, not a length. Four is the most a Currency
    // holds.
    SetSizeValue(4);
    validChars_ = TFieldChars::Of(u"+-0123456789");
    validChars_.Include(FormatSettings().DecimalSeparator);
}

void TBCDField::CheckTypeSize(Integer Value) {
    // Up to four decimals: the value travels as a currency amount.
    if (Value < 0 || Value > 4) DatabaseErrorFmt(SFieldSizeError, {FieldName()});
}

void TBCDField::SetCurrency(bool Value) {
    if (Value == currency_) return;
    currency_ = Value;
    if (DataSet() && DataSet()->Active()) DataSet()->DataEvent(deLayoutChange, 0);
}

void TBCDField::SetPrecision(Integer Value) {
    // Out-of-range values are moved to 0 or 32. Zero means that SetAsCurrency does not check the
    // number of digits.
    if (Value < 0) Value = 0;
    if (Value > 32) Value = 32;
    if (Value == precision_) return;
    precision_ = Value;
    if (DataSet() && DataSet()->Active()) DataSet()->DataEvent(deLayoutChange, 0);
}

// Passing false asks for the working form: the dataset reads the stored TBcd and DataConvert turns
// it into a Currency.
bool TBCDField::GetCurrencyValue(Currency& Value) { return GetData(&Value, false); }

Currency TBCDField::GetAsCurrency() {
    Currency c;
    return GetCurrencyValue(c) ? c : Currency();
}

Integer TBCDField::GetAsInteger() { return static_cast<Integer>(GetAsCurrency().Round()); }
Int64 TBCDField::GetAsLargeInt() { return GetAsCurrency().Round(); }
Double TBCDField::GetAsFloat() { return GetAsCurrency().ToDouble(); }

TBcd TBCDField::GetAsBCD() {
    TBcd b;
    // Here the stored TBcd is wanted as it is, so the native form is requested and no detour
    // through Currency is made.
    if (!GetData(&b, true)) return NullBcd;
    return b;
}

String TBCDField::GetAsString() {
    Currency c;
    return GetCurrencyValue(c) ? CurrToStr(c) : String();
}

Variant TBCDField::GetAsVariant() {
    Currency c;
    if (!GetCurrencyValue(c)) return Null();
    return Variant(c);
}

void TBCDField::SetAsCurrency(Currency Value) {
    // Limits are compared as exact currency amounts, and two zero amounts mean that none are set.
    if ((minValue_ != Currency() || maxValue_ != Currency()) && (Value < minValue_ || Value > maxValue_))
        RangeError(CurrToStr(Value), CurrToStr(minValue_), CurrToStr(maxValue_));
    // A value with more integer digits than the precision allows does not fit the column.
    if (precision_ > 0) {
        // The probe is thrown away: it just shows whether the value fits. The conversion that is
        // stored takes place in DataConvert, which allows 32 digits and does not know the field's
        // precision.
        TBcd probe;
        if (!CurrToBCD(Value, probe, precision_, Size())) DatabaseErrorFmt(SFieldValueError, {DisplayName()});
    }
    SetData(&Value, false);
}

void TBCDField::SetAsBCD(const TBcd& Value) {
    Currency c;
    // A TBcd can hold far larger numbers than a Currency. One that does not fit is refused here,
    // and the rest go through the limits and digit check of SetAsCurrency.
    if (!BCDToCurr(Value, c)) DatabaseErrorFmt(SFieldValueError, {DisplayName()});
    SetAsCurrency(c);
}

void TBCDField::SetAsString(const String& Value) {
    SetParsedText<Currency>(*this, Value, SInvalidFloatValue, [](const String& t, Currency& v) { return TryStrToCurr(t, v); },
                      [this](const Currency& v) { SetAsCurrency(v); });
}

void TBCDField::GetText(String& Text, bool DisplayText) {
    Currency c;
    if (!GetCurrencyValue(c)) {
        Text.clear();
        return;
    }
    // The same order as for floats: format, currency, general. The currency picture appears for
    // display, fixed decimals for editing.
    const String& fmt = FormatFor(DisplayText);
    if (!fmt.empty()) {
        Text = FormatCurr(fmt, c);
    } else if (currency_) {
        Text = CurrToStrF(c, DisplayText ? ffCurrency : ffFixed, FormatSettings().CurrencyDecimals);
    } else {
        Text = CurrToStrF(c, ffGeneral, 0);
    }
}

// --- TFMTBCDField -------------------------------------------------------------------------

TFMTBCDField::TFMTBCDField(TComponent* AOwner) : TNumericField(AOwner) {
    SetDataType(ftFMTBcd);
    SetSizeValue(8);
    validChars_ = TFieldChars::Of(u"+-0123456789");
    validChars_.Include(FormatSettings().DecimalSeparator);
}

void TFMTBCDField::CheckTypeSize(Integer Value) {
    // Size may go up to all the digits a TBcd has, since this kind does not pass through Currency.
    if (Value < 0 || Value > MaxBcdDigits) DatabaseErrorFmt(SFieldSizeError, {FieldName()});
}

void TFMTBCDField::SetCurrency(bool Value) {
    if (Value == currency_) return;
    currency_ = Value;
    if (DataSet() && DataSet()->Active()) DataSet()->DataEvent(deLayoutChange, 0);
}

void TFMTBCDField::SetPrecision(Integer Value) {
    // Clamped like the other precisions, here to the capacity of a TBcd. Zero leaves values
    // unshaped in SetAsBCD.
    if (Value < 0) Value = 0;
    if (Value > MaxBcdDigits) Value = MaxBcdDigits;
    if (Value == precision_) return;
    precision_ = Value;
    if (DataSet() && DataSet()->Active()) DataSet()->DataEvent(deLayoutChange, 0);
}

TBcd TFMTBCDField::GetAsBCD() {
    TBcd b;
    // A null field reads as NullBcd, and the number conversions below start from that value.
    if (!GetData(&b)) return NullBcd;
    return b;
}

Currency TFMTBCDField::GetAsCurrency() {
    Currency c;
    // The value may be outside the currency range, and then the error is raised instead of
    // returning a wrong amount.
    if (!BCDToCurr(GetAsBCD(), c)) AccessError(u"Currency");
    return c;
}

Integer TFMTBCDField::GetAsInteger() { return BcdToInteger(GetAsBCD()); }
Int64 TFMTBCDField::GetAsLargeInt() { return BcdToInt64(GetAsBCD()); }
Double TFMTBCDField::GetAsFloat() { return BcdToDouble(GetAsBCD()); }

String TFMTBCDField::GetAsString() {
    TBcd b;
    return GetData(&b) ? BcdToStr(b) : String();
}

Variant TFMTBCDField::GetAsVariant() {
    TBcd b;
    if (!GetData(&b)) return Null();
    return VarFMTBcdCreate(b);
}

void TFMTBCDField::SetAsBCD(const TBcd& Value) {
    TBcd shaped = Value;
    // A value is brought to the column's shape before the limits are checked, so the limits apply
    // to what will be stored. Without a precision the value is stored as given.
    if (precision_ > 0) {
        // The column keeps Precision digits with Size of them after the point.
        Word scale = static_cast<Word>(std::min(Size(), precision_));
        // Decimals cannot outnumber all digits: with precision 5 and size 8 the scale becomes 5. A
        // value that cannot be brought into this shape raises.
        if (!NormalizeBcd(Value, shaped, static_cast<Word>(precision_), scale))
            DatabaseErrorFmt(SFieldValueError, {DisplayName()});
    }
    // The limits are kept as text because no simpler type holds every TBcd. An empty text means no
    // limit on that side, so unlike in the other numeric kinds each side works on its own.
    if (!minValue_.empty() && BcdCompare(shaped, StrToBcd(minValue_)) < 0)
        RangeError(BcdToStr(shaped), minValue_, maxValue_);
    if (!maxValue_.empty() && BcdCompare(shaped, StrToBcd(maxValue_)) > 0)
        RangeError(BcdToStr(shaped), minValue_, maxValue_);
    SetData(&shaped);
}

void TFMTBCDField::SetAsCurrency(Currency Value) {
    TBcd b;
    CurrToBCD(Value, b);
    // The value goes through SetAsBCD, so currency amounts get the same shaping and limits as any
    // other.
    SetAsBCD(b);
}

void TFMTBCDField::SetAsString(const String& Value) {
    SetParsedText<TBcd>(*this, Value, SInvalidBcdValue, [](const String& t, TBcd& v) { return TryStrToBcd(t, v); },
                      [this](const TBcd& v) { SetAsBCD(v); });
}

void TFMTBCDField::GetText(String& Text, bool DisplayText) {
    TBcd b;
    if (!GetData(&b)) {
        Text.clear();
        return;
    }
    const String& fmt = FormatFor(DisplayText);
    Currency c;
    // The format routines take a Currency or a floating value, not a TBcd, so the value is
    // converted for the picture.
    if (!fmt.empty()) {
        // Pictures are exact within the currency range; beyond it the nearest double serves.
        Text = BCDToCurr(b, c) ? FormatCurr(fmt, c) : FormatFloat(fmt, BcdToDouble(b));
    } else if (currency_) {
        Text = BcdToStrF(b, DisplayText ? ffCurrency : ffFixed, 19, FormatSettings().CurrencyDecimals);
    } else {
        Text = BcdToStr(b);
    }
}

// --- TBooleanField ------------------------------------------------------------------------

TBooleanField::TBooleanField(TComponent* AOwner) : TField(AOwner) {
    SetDataType(ftBoolean);
    // An empty setting selects the standard words, so both texts are filled before the field is
    // first read.
    SetDisplayValues(String());
}

void TBooleanField::SetDisplayValues(const String& Value) {
    displayValues_ = Value;
    if (Value.empty()) {
        textValues_[1] = u"True";
        textValues_[0] = u"False";
    } else {
        // The text for true comes first: "Yes;No" gives "Yes" for true and "No" for false. With
        // "Yes" alone the false text is empty, so false values are shown as blank.
        auto p = Value.find(u';');
        textValues_[1] = Value.substr(0, p);
        textValues_[0] = p == String::npos ? String() : Value.substr(p + 1);
    }
    if (DataSet() && DataSet()->Active()) DataSet()->DataEvent(deLayoutChange, 0);
}

bool TBooleanField::GetAsBoolean() {
    Word w = 0;
    // Any nonzero word counts as true, so values written by other programs as 1 are read correctly
    // as well.
    return GetData(&w) && w != 0;
}

Integer TBooleanField::GetAsInteger() { return GetAsBoolean() ? 1 : 0; }

String TBooleanField::GetAsString() {
    Word w = 0;
    // Null gives empty text. It can look like false when the false text is empty, so use
    // GetAsVariant to tell them apart.
    if (!GetData(&w)) return String();
    return textValues_[w != 0 ? 1 : 0];
}

Variant TBooleanField::GetAsVariant() {
    Word w = 0;
    if (!GetData(&w)) return Null();
    return Variant(w != 0);
}

void TBooleanField::SetAsBoolean(bool Value) {
    // True is written with all 16 bits set. Reading does not depend on this exact value.
    Word w = Value ? 0xFFFF : 0;
    SetData(&w);
}

void TBooleanField::SetAsString(const String& Value) {
    if (Value.empty()) {
        // Empty text belongs to whichever value is shown as blank, false being asked first. If
        // neither is, it clears the field.
        if (textValues_[0].empty()) SetAsBoolean(false);
        else if (textValues_[1].empty()) SetAsBoolean(true);
        else Clear();
        return;
    }
    const Integer len = static_cast<Integer>(Value.size());
    // The typed text may be a beginning of either word, in any case: with "Yes;No" a single "y"
    // means true. False is tried first, so a beginning shared by both words gives false. Text
    // longer than a word does not match it.
    if (AnsiSameText(Value, Copy(textValues_[0], 1, len))) SetAsBoolean(false);
    else if (AnsiSameText(Value, Copy(textValues_[1], 1, len))) SetAsBoolean(true);
    else DatabaseErrorFmt(SInvalidBoolValue, {Value, DisplayName()});
}

Integer TBooleanField::GetDefaultWidth() {
    // Wide enough for the longer of the two texts, so neither is cut in a grid.
    return static_cast<Integer>(std::max(textValues_[0].size(), textValues_[1].size()));
}

// --- TDateTimeField, TDateField, TTimeField -----------------------------------------------

TDateTimeField::TDateTimeField(TComponent* AOwner) : TField(AOwner) { SetDataType(ftDateTime); }

TDateField::TDateField(TComponent* AOwner) : TDateTimeField(AOwner) { SetDataType(ftDate); }

TTimeField::TTimeField(TComponent* AOwner) : TDateTimeField(AOwner) { SetDataType(ftTime); }

// The sizes follow DataConvert: a date or a time alone is stored as a 4-byte integer, both
// together as an 8-byte Double.
Integer TDateTimeField::DataSize() const { return DataType() == ftDateTime ? 8 : 4; }

void TDateTimeField::SetDisplayFormat(const String& Value) {
    if (Value == displayFormat_) return;
    displayFormat_ = Value;
    if (DataSet() && DataSet()->Active()) DataSet()->DataEvent(deLayoutChange, 0);
}

// The working form is requested, so the stored integer or millisecond count arrives as a TDateTime
// whatever the kind.
bool TDateTimeField::GetValue(TDateTime& Value) { return GetData(&Value, false); }

TDateTime TDateTimeField::GetAsDateTime() {
    TDateTime d = 0;
    // Null reads as 0, which is also a real moment, the start of the TDateTime epoch.
    return GetValue(d) ? d : 0.0;
}

Double TDateTimeField::GetAsFloat() { return GetAsDateTime(); }

TSQLTimeStamp TDateTimeField::GetAsSQLTimeStamp() {
    TDateTime d;
    return GetValue(d) ? DateTimeToSQLTimeStamp(d) : NullSQLTimeStamp;
}

String TDateTimeField::GetAsString() {
    String s;
    // The editing text is used, so the result does not change with the display format and stays
    // readable for SetAsString.
    GetText(s, false);
    return s;
}

Variant TDateTimeField::GetAsVariant() {
    TDateTime d;
    if (!GetValue(d)) return Null();
    return VarFromDateTime(d);
}

void TDateTimeField::SetAsDateTime(TDateTime Value) {
    // The stored kinds keep only their part of the value.
    if (DataType() == ftDate) Value = std::trunc(Value);
    // Truncating turns 45000.75 into 45000. For a time field the date part needs no step here,
    // since DataConvert stores just the milliseconds of the day.
    SetData(&Value, false);
}

void TDateTimeField::SetAsString(const String& Value) {
    if (Value.empty()) {
        Clear();
        return;
    }
    // The text is parsed according to the kind, so a time field accepts a time without a date.
    switch (DataType()) {
        case ftDate: SetAsDateTime(StrToDate(Value)); break;
        case ftTime: SetAsDateTime(StrToTime(Value)); break;
        default: SetAsDateTime(StrToDateTime(Value)); break;
    }
}

void TDateTimeField::GetText(String& Text, bool DisplayText) {
    TDateTime d;
    if (!GetValue(d)) {
        Text.clear();
        return;
    }
    // The pointer below needs a string that outlives the choice, so the empty format is a static
    // one. It serves the combined kind, which has no format of its own here.
    static const String none;
    const String* fmt = &none;
    // The display format applies to shown text alone. Edited text uses the system formats, which
    // the parsers called by SetAsString are meant to read.
    if (DisplayText && !displayFormat_.empty()) fmt = &displayFormat_;
    else if (DataType() == ftDate) fmt = &FormatSettings().ShortDateFormat;
    else if (DataType() == ftTime) fmt = &FormatSettings().LongTimeFormat;
    DateTimeToString(Text, *fmt, d);
}

Integer TDateTimeField::GetDefaultWidth() {
    String s;
    String fmt = !displayFormat_.empty() ? displayFormat_
                 : DataType() == ftDate  ? FormatSettings().ShortDateFormat
                 : DataType() == ftTime  ? FormatSettings().LongTimeFormat
                                         : String();
    // The width is measured on a sample: December 31, 23:59:59 has two digits in month, day, hour,
    // minute and second, so numeric formats reach their full length. One character is added as
    // margin.
    DateTimeToString(s, fmt, EncodeDateTime(2000, 12, 31, 23, 59, 59, 0));
    return static_cast<Integer>(s.size()) + 1;
}

// --- TSQLTimeStampField -------------------------------------------------------------------

TSQLTimeStampField::TSQLTimeStampField(TComponent* AOwner) : TField(AOwner) { SetDataType(ftTimeStamp); }

void TSQLTimeStampField::SetDisplayFormat(const String& Value) {
    if (Value == displayFormat_) return;
    displayFormat_ = Value;
    if (DataSet() && DataSet()->Active()) DataSet()->DataEvent(deLayoutChange, 0);
}

TSQLTimeStamp TSQLTimeStampField::GetAsSQLTimeStamp() {
    TSQLTimeStamp ts;
    // A null field gives the null time stamp, and GetAsDateTime converts that same value.
    return GetData(&ts) ? ts : NullSQLTimeStamp;
}

TDateTime TSQLTimeStampField::GetAsDateTime() { return SQLTimeStampToDateTime(GetAsSQLTimeStamp()); }

String TSQLTimeStampField::GetAsString() {
    String s;
    GetText(s, false);
    return s;
}

Variant TSQLTimeStampField::GetAsVariant() {
    TSQLTimeStamp ts;
    if (!GetData(&ts)) return Null();
    return VarSQLTimeStampCreate(ts);
}

void TSQLTimeStampField::SetVarValue(const Variant& Value) { SetAsSQLTimeStamp(VarToSQLTimeStamp(Value)); }

void TSQLTimeStampField::SetAsSQLTimeStamp(const TSQLTimeStamp& Value) {
    try {
        // The parts are checked before storing, since a time stamp is a set of separate numbers
        // and could hold a day 31 in a short month. The error is replaced by one naming the field.
        CheckSqlTimeStamp(Value);
    } catch (const ESQLTimeStampException&) {
        DatabaseErrorFmt(SFieldValueError, {DisplayName()});
    }
    SetData(&Value);
}

void TSQLTimeStampField::SetAsString(const String& Value) {
    if (Value.empty()) {
        Clear();
        return;
    }
    SetAsSQLTimeStamp(StrToSQLTimeStamp(Value));
}

void TSQLTimeStampField::GetText(String& Text, bool DisplayText) {
    TSQLTimeStamp ts;
    if (!GetData(&ts)) {
        Text.clear();
        return;
    }
    // Editing ignores the display format, so the text stays in a form that does not depend on how
    // the field is shown.
    Text = SQLTimeStampToStr(DisplayText ? displayFormat_ : String(), ts);
}

// --- TBinaryField, TBytesField, TVarBytesField ---------------------------------------------

TBinaryField::TBinaryField(TComponent* AOwner) : TField(AOwner) { SetSizeValue(16); }

TBytesField::TBytesField(TComponent* AOwner) : TBinaryField(AOwner) { SetDataType(ftBytes); }

TVarBytesField::TVarBytesField(TComponent* AOwner) : TBinaryField(AOwner) { SetDataType(ftVarBytes); }

void TBinaryField::CheckTypeSize(Integer Value) {
    // At least one byte is required. The variable kind stores its length in a 16-bit word, so
    // 65535 is the most it can describe.
    if (Value < 1 || (DataType() == ftVarBytes && Value > 65535)) DatabaseErrorFmt(SFieldSizeError, {FieldName()});
}

TBytes TBinaryField::GetAsBytes() {
    std::vector<Byte> buf(static_cast<size_t>(DataSize()), 0);
    if (!GetData(buf.data())) return TBytes();
    // The variable kind starts with a two-byte length, and the content follows it. The fixed kind
    // returns the whole buffer, padding included.
    if (DataType() == ftVarBytes) {
        Word len;
        std::memcpy(&len, buf.data(), 2);
        // The stored length is limited to Size, so a wrong prefix cannot make the copy run past
        // the field's content.
        len = static_cast<Word>(std::min<Integer>(len, Size()));
        return TBytes(buf.begin() + 2, buf.begin() + 2 + len);
    }
    return buf;
}

void TBinaryField::SetAsBytes(const TBytes& Value) {
    std::vector<Byte> buf(static_cast<size_t>(DataSize()), 0);
    // Longer values are cut to the field's size, shorter ones leave zeros behind them. Three bytes
    // in a variable field are stored as the length 3, then the bytes.
    size_t n = std::min(Value.size(), static_cast<size_t>(Size()));
    if (DataType() == ftVarBytes) {
        Word len = static_cast<Word>(n);
        std::memcpy(buf.data(), &len, 2);
        std::copy_n(Value.begin(), n, buf.begin() + 2);
    } else {
        std::copy_n(Value.begin(), n, buf.begin());
    }
    SetData(buf.data());
}

String TBinaryField::GetAsString() {
    TBytes b = GetAsBytes();
    // Each byte becomes the character with the same code: E9 gives U+00E9. No code page is
    // involved, so the conversion can be undone.
    return String(b.begin(), b.end());
}

void TBinaryField::SetAsString(const String& Value) {
    TBytes b;
    b.reserve(Value.size());
    for (Char c : Value) {
        // The reverse of GetAsString: a character above 0xFF does not fit a byte and raises before
        // anything is stored.
        if (c > 0xFF) DatabaseErrorFmt(SFieldValueError, {DisplayName()});
        b.push_back(static_cast<Byte>(c));
    }
    SetAsBytes(b);
}

Variant TBinaryField::GetAsVariant() {
    // A null field and one with no bytes give the same empty array, so null is asked for first.
    if (IsNull()) return Null();
    return VarArrayFromBytes(GetAsBytes());
}

void TBinaryField::SetVarValue(const Variant& Value) {
    // A byte array is taken as it is. Anything else goes through its text, one byte for each
    // character.
    if (VarIsArray(Value)) SetAsBytes(VarArrayToBytes(Value));
    else SetAsString(VarToStr(Value));
}

void TBinaryField::GetText(String& Text, bool /*DisplayText*/) { Text = GetAsString(); }

// --- Blob fields --------------------------------------------------------------------------

TBlobField::TBlobField(TComponent* AOwner) : TField(AOwner) {
    // Gives the base class a typed pointer to this object, so code holding a TField reaches the
    // blob without a cast.
    asBlobField_ = this;
    SetDataType(ftBlob);
    SetSizeValue(0);
}

// The memo and graphic kinds differ from the base in their type. The wide memo also has its own
// text conversion further down.
TMemoField::TMemoField(TComponent* AOwner) : TBlobField(AOwner) { SetDataType(ftMemo); }
TWideMemoField::TWideMemoField(TComponent* AOwner) : TBlobField(AOwner) { SetDataType(ftWideMemo); }
TGraphicField::TGraphicField(TComponent* AOwner) : TBlobField(AOwner) { SetDataType(ftGraphic); }

void TBlobField::SetBlobType(TFieldType Value) { SetFieldType(Value); }

void TBlobField::SetFieldType(TFieldType Value) {
    // A type that is not a blob type is ignored without an error, so the field keeps the type it
    // had.
    if (BlobFieldTypes.Contains(Value)) SetDataType(Value);
}

bool TBlobField::ReadAll(TBytes& Bytes) {
    // Emptied first, so a missing stream leaves no old content behind. GetAsBytes and
    // GetAsAnsiString depend on that, as they do not look at the result.
    Bytes.clear();
    if (!DataSet()) DatabaseErrorFmt(SDataSetMissing, {DisplayName()});
    // The caller owns the stream that CreateBlobStream returns. The smart pointer frees it on
    // every way out, including a failed read.
    std::unique_ptr<TStream> s(DataSet()->CreateBlobStream(this, bmRead));
    if (!s) return false;
    Int64 size = s->Size();
    // Stream calls take a 32-bit count, so larger content is refused before memory is set aside
    // for it.
    if (size > INT32_MAX) DatabaseErrorFmt(SFieldValueError, {DisplayName()});
    Bytes.resize(static_cast<size_t>(size));
    // The position is set explicitly, because a new stream need not stand at its beginning.
    s->SetPosition(0);
    if (size > 0) s->ReadBuffer(Bytes.data(), static_cast<Integer>(size));
    return true;
}

void TBlobField::WriteAll(const void* Data, Integer Count) {
    if (!DataSet()) DatabaseErrorFmt(SDataSetMissing, {DisplayName()});
    // All blob setters end here. Opening for writing starts the new content, and leaving the
    // method frees the stream.
    std::unique_ptr<TStream> s(DataSet()->CreateBlobStream(this, bmWrite));
    if (!s) DatabaseErrorFmt(SFieldReadOnly, {DisplayName()});
    // With a count of 0 the stream is opened and closed without writing, which is what Clear uses
    // to empty the blob.
    if (Count > 0) s->WriteBuffer(Data, Count);
}

Integer TBlobField::BlobSize() {
    if (!DataSet()) return 0;
    std::unique_ptr<TStream> s(DataSet()->CreateBlobStream(this, bmRead));
    // The size is asked of the stream, so no content is copied. A missing dataset or stream counts
    // as 0 bytes.
    return s ? static_cast<Integer>(s->Size()) : 0;
}

bool TBlobField::GetIsNull() { return TField::GetIsNull(); }

void TBlobField::Clear() { WriteAll(nullptr, 0); }

TBytes TBlobField::GetAsBytes() {
    TBytes b;
    ReadAll(b);
    return b;
}

void TBlobField::SetAsBytes(const TBytes& Value) { WriteAll(Value.data(), static_cast<Integer>(Value.size())); }

AnsiString TBlobField::GetAsAnsiString() {
    TBytes b;
    ReadAll(b);
    // The bytes are taken over unchanged, so binary content with NULs in it survives.
    return AnsiString(b.begin(), b.end());
}

void TBlobField::SetAsAnsiString(const AnsiString& Value) { WriteAll(Value.data(), static_cast<Integer>(Value.size())); }

String TBlobField::GetAsString() { return AnsiToString(GetAsAnsiString()); }

void TBlobField::SetAsString(const String& Value) { SetAsAnsiString(StringToAnsi(Value)); }

Variant TBlobField::GetAsVariant() {
    if (IsNull()) return Null();
    // Text kinds give a string, the others a byte array. The wide memo is not listed because it
    // overrides this method.
    if (DataType() == ftMemo || DataType() == ftFmtMemo || DataType() == ftOraClob) return GetAsString();
    return VarArrayFromBytes(GetAsBytes());
}

void TBlobField::SetVarValue(const Variant& Value) {
    if (VarIsArray(Value)) SetAsBytes(VarArrayToBytes(Value));
    else SetAsString(VarToStr(Value));
}

void TBlobField::GetText(String& Text, bool /*DisplayText*/) {
    Text = u"(" + FieldTypeName(DataType()) + u")";
    // A grid shows the kind and not the content: "(Memo)" for a null blob and "(MEMO)" for one
    // that holds something.
    if (!IsNull()) Text = AnsiUpperCase(Text);
}

void TBlobField::LoadFromStream(TStream* Stream) {
    // The whole stream is loaded, wherever it stood before the call.
    Stream->SetPosition(0);
    Int64 size = Stream->Size();
    if (size > INT32_MAX) DatabaseErrorFmt(SFieldValueError, {DisplayName()});
    TBytes b(static_cast<size_t>(size));
    if (size > 0) Stream->ReadBuffer(b.data(), static_cast<Integer>(size));
    // The content is read completely before the blob is touched, so a failed read leaves the old
    // value in place.
    SetAsBytes(b);
}

void TBlobField::SaveToStream(TStream* Stream) {
    TBytes b = GetAsBytes();
    // Written at the stream's current position, so a caller can put the blob after data of its
    // own.
    if (!b.empty()) Stream->WriteBuffer(b.data(), static_cast<Integer>(b.size()));
}

void TBlobField::LoadFromFile(const String& FileName) {
    // Others may read the file meanwhile but not write to it, so its size cannot change between
    // asking and reading.
    TFileStream s(FileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&s);
}

void TBlobField::SaveToFile(const String& FileName) {
    TFileStream s(FileName, fmCreate);
    SaveToStream(&s);
}

String TWideMemoField::GetAsString() {
    TBytes b = GetAsBytes();
    // Two bytes make one character. An odd last byte is dropped: 7 bytes give 3 characters.
    String s(b.size() / 2, u'\0');
    if (!s.empty()) std::memcpy(s.data(), b.data(), s.size() * 2);
    return s;
}

void TWideMemoField::SetAsString(const String& Value) {
    // The count is in bytes, twice the number of characters. The text is written as it is, with no
    // code page in between.
    WriteAll(Value.data(), static_cast<Integer>(Value.size() * sizeof(Char)));
}

Variant TWideMemoField::GetAsVariant() {
    if (IsNull()) return Null();
    return GetAsString();
}

// --- TVariantField ------------------------------------------------------------------------

TVariantField::TVariantField(TComponent* AOwner) : TField(AOwner) { SetDataType(ftVariant); }

Variant TVariantField::GetAsVariant() {
    Variant v;
    // An unset field answers Null, and the conversions below apply the variant's own rules to it.
    if (!GetData(&v)) return Null();
    return v;
}

void TVariantField::SetVarValue(const Variant& Value) { SetData(&Value); }

Integer TVariantField::GetAsInteger() { return GetAsVariant().AsInteger(); }
Int64 TVariantField::GetAsLargeInt() { return GetAsVariant().AsInt64(); }
Double TVariantField::GetAsFloat() { return GetAsVariant().AsDouble(); }
Currency TVariantField::GetAsCurrency() { return GetAsVariant().AsCurrency(); }
bool TVariantField::GetAsBoolean() { return GetAsVariant().AsBoolean(); }
TDateTime TVariantField::GetAsDateTime() { return VarToDateTime(GetAsVariant()); }
TBcd TVariantField::GetAsBCD() { return VarToBcd(GetAsVariant()); }

// --- Object fields ------------------------------------------------------------------------

TObjectField::TObjectField(TComponent* AOwner) : TField(AOwner), fields_(std::make_unique<TFields>(nullptr)) {
    // The child list gets no dataset when it is made. It knows its parent field instead, and Bind
    // fills in the dataset later.
    fields_->parentField_ = this;
    asObjectField_ = this;
}

// The list's own teardown follows after this body, when the member is destroyed.
TObjectField::~TObjectField() {
    // The children belong to this field: free them before the list goes.
    fields_->Clear();
}

TADTField::TADTField(TComponent* AOwner) : TObjectField(AOwner) { SetDataType(ftADT); }
TArrayField::TArrayField(TComponent* AOwner) : TObjectField(AOwner) { SetDataType(ftArray); }
TDataSetField::TDataSetField(TComponent* AOwner) : TObjectField(AOwner) { SetDataType(ftDataSet); }
TReferenceField::TReferenceField(TComponent* AOwner) : TObjectField(AOwner) { SetDataType(ftReference); }

Integer TObjectField::FieldCount() const { return fields_->Count(); }

void TObjectField::Bind(bool Binding) {
    // The dataset is passed to the list and to each direct child. Binding the children is left to
    // TDataSet::BindFields, which visits them after their parent.
    TField::Bind(Binding);
    fields_->dataSet_ = DataSet();
    for (Integer i = 0; i < fields_->Count(); ++i) {
        TField* f = fields_->Fields(i);
        f->dataSet_ = DataSet();
    }
}

bool TObjectField::GetIsNull() {
    for (Integer i = 0; i < fields_->Count(); ++i)
        if (!fields_->Fields(i)->IsNull()) return false;
    // An object is null when every child is null. One without children is therefore null as well.
    return true;
}

void TObjectField::Clear() {
    // An object field stores nothing of its own here, so clearing it means clearing each child,
    // which recurses into nested objects.
    for (Integer i = 0; i < fields_->Count(); ++i) fields_->Fields(i)->Clear();
}

Variant TObjectField::GetAsVariant() {
    if (GetIsNull()) return Null();
    std::vector<Variant> values;
    // The values are listed in child order, and a nested object contributes an array of its own.
    // SetVarValue expects the same order.
    for (Integer i = 0; i < fields_->Count(); ++i) values.push_back(fields_->Fields(i)->AsVariant());
    return VarArrayOf(values);
}

void TObjectField::SetVarValue(const Variant& Value) {
    if (!VarIsArray(Value)) AccessError(u"Variant");
    Integer lo = VarArrayLowBound(Value, 1), hi = VarArrayHighBound(Value, 1);
    // The array needs exactly one element per child. This is checked before the first child is
    // set, so a wrong count changes nothing.
    if (hi - lo + 1 != fields_->Count()) DatabaseErrorFmt(SFieldValueError, {DisplayName()});
    // Element lo + i goes to child i, so arrays starting at 0 or 1 both work.
    for (Integer i = 0; i < fields_->Count(); ++i) fields_->Fields(i)->SetAsVariant(Value[lo + i]);
}

String TObjectField::GetAsString() {
    String s = u"(" + FieldTypeName(DataType()) + u")";
    // The same convention as for blobs: upper case shows that there is a value.
    return GetIsNull() ? s : AnsiUpperCase(s);
}

Variant TReferenceField::GetAsVariant() {
    // A reference is read as the bytes stored for the field itself, not as a list of child values,
    // so the inherited version is bypassed.
    TBytes b = TField::GetAsBytes();
    if (b.empty()) return Null();
    return VarArrayFromBytes(b);
}

void TReferenceField::SetVarValue(const Variant& Value) { SetAsBytes(VarArrayToBytes(Value)); }

String TReferenceField::GetAsString() {
    String s = u"(Reference)";
    return GetIsNull() ? s : AnsiUpperCase(s);
}

// --- Default field classes ----------------------------------------------------------------

TClass DefaultFieldClass(TFieldType Type) {
    // The standard table from column type to field class. Several types may share a class, and
    // TFieldDef::CreateField then sets the exact type on the new field.
    switch (Type) {
        case ftString:
        case ftFixedChar: return TStringField::StaticClass();
        case ftWideString:
        case ftFixedWideChar: return TWideStringField::StaticClass();
        case ftSmallint: return TSmallintField::StaticClass();
        case ftInteger: return TIntegerField::StaticClass();
        case ftWord: return TWordField::StaticClass();
        case ftBoolean: return TBooleanField::StaticClass();
        case ftFloat: return TFloatField::StaticClass();
        case ftCurrency: return TCurrencyField::StaticClass();
        case ftBCD: return TBCDField::StaticClass();
        case ftDate: return TDateField::StaticClass();
        case ftTime: return TTimeField::StaticClass();
        case ftDateTime: return TDateTimeField::StaticClass();
        case ftBytes: return TBytesField::StaticClass();
        case ftVarBytes: return TVarBytesField::StaticClass();
        case ftAutoInc: return TAutoIncField::StaticClass();
        // These kinds are plain binary content and need nothing beyond the common blob class.
        case ftBlob:
        case ftParadoxOle:
        case ftDBaseOle:
        case ftTypedBinary:
        case ftOraBlob: return TBlobField::StaticClass();
        case ftMemo:
        case ftFmtMemo:
        case ftOraClob: return TMemoField::StaticClass();
        case ftWideMemo: return TWideMemoField::StaticClass();
        case ftGraphic: return TGraphicField::StaticClass();
        case ftLargeint: return TLargeintField::StaticClass();
        case ftADT: return TADTField::StaticClass();
        case ftArray: return TArrayField::StaticClass();
        case ftReference: return TReferenceField::StaticClass();
        case ftDataSet: return TDataSetField::StaticClass();
        case ftVariant: return TVariantField::StaticClass();
        case ftGuid: return TGuidField::StaticClass();
        case ftTimeStamp: return TSQLTimeStampField::StaticClass();
        case ftFMTBcd: return TFMTBCDField::StaticClass();
        case ftLongWord: return TLongWordField::StaticClass();
        case ftShortint: return TShortintField::StaticClass();
        case ftByte: return TByteField::StaticClass();
        // Null means that there is no class for the type. CreateField turns that into the
        // unknown-type error, so new callers have to test for it.
        default: return nullptr;
    }
}

// --- Published settings of the kinds ------------------------------------------------------

namespace {

// The size a kind keeps in a form stream, left out at the size the kind starts with.
TPropInfo SizeWithDefault(Integer ADefault) {
    // The default must equal the size set in the class's constructor. A size left out of the
    // stream is not set on reading, so the constructor's value is what remains.
    return PublishedPropertyOf<TField>(u"Size", &TField::Size, &TField::SetSize).Default(ADefault);
}

// Shared by the text, date and time stamp kinds, which publish the mask. The numeric kinds do not.
TPropInfo EditMaskProperty() { return PublishedPropertyOf<TField>(u"EditMask", &TField::EditMask, &TField::SetEditMask); }

// A blob kind of a driver's own (outside the host's blob types) streams as a plain blob: its
// class, not the stream, says what it holds.
TFieldType StreamedBlobType(TBlobField* AField) {
    // Without the replacement the stream would carry a type that SetFieldType ignores when it is
    // read back.
    return BlobFieldTypes.Contains(AField->BlobType()) ? AField->BlobType() : ftBlob;
}

// What a persistent field of each kind stores besides the field's settings, as the host's
// kind of that name does, with the defaults the kind starts with.
const bool fieldKindsPublished = [] {
    // Registration runs as the initializer of a constant, so it is done while the program starts
    // and needs no call. Each default repeats the value from the constructor, and the two have to
    // be changed together.
    PublishProperties(TStringField::StaticClass(),
                      {EditMaskProperty(),
                       PublishedPropertyOf<TStringField>(u"FixedChar", &TStringField::FixedChar, &TStringField::SetFixedChar)
                           .Default(false),
                       SizeWithDefault(20),
                       PublishedPropertyOf<TStringField>(u"Transliterate", &TStringField::Transliterate,
                                                         &TStringField::SetTransliterate)
                           .Default(true)});
    // The property itself exists in the base class. Just its default is replaced, because numeric
    // fields start right-aligned.
    PublishInherited(TNumericField::StaticClass(), {TInheritedProperty(u"Alignment").Default(taRightJustify)});
    PublishProperties(TNumericField::StaticClass(),
                      {PublishedPropertyOf<TNumericField>(u"DisplayFormat", &TNumericField::DisplayFormat,
                                                          &TNumericField::SetDisplayFormat),
                       PublishedPropertyOf<TNumericField>(u"EditFormat", &TNumericField::EditFormat,
                                                          &TNumericField::SetEditFormat)});
    // The default 0 matches the meaning of 0 in CheckRange: two limits left out of the stream are
    // limits that do not exist.
    PublishProperties(TIntegerField::StaticClass(),
                      {PublishedPropertyOf<TIntegerField>(u"MaxValue", &TIntegerField::MaxValue, &TIntegerField::SetMaxValue)
                           .Default(0),
                       PublishedPropertyOf<TIntegerField>(u"MinValue", &TIntegerField::MinValue, &TIntegerField::SetMinValue)
                           .Default(0)});
    // A server-numbered field starts numbered by the server; only a field set away from that is
    // written, so one set back to no numbering keeps it when read.
    PublishInherited(TAutoIncField::StaticClass(), {TInheritedProperty(u"AutoGenerateValue").Default(arAutoInc)});
    // The limits a large integer checks are its 64-bit ones.
    PublishProperties(TLargeintField::StaticClass(),
                      {PublishedPropertyOf<TLargeintField>(u"MaxValue", &TLargeintField::LargeMaxValue,
                                                           &TLargeintField::SetLargeMaxValue)
                           .Default(0),
                       PublishedPropertyOf<TLargeintField>(u"MinValue", &TLargeintField::LargeMinValue,
                                                           &TLargeintField::SetLargeMinValue)
                           .Default(0)});
    // The limits have no default given here, unlike those of the integer kinds. The precision of
    // 15 is the upper end that SetPrecision allows.
    PublishProperties(TFloatField::StaticClass(),
                      {PublishedPropertyOf<TFloatField>(u"Currency", &TFloatField::IsCurrency, &TFloatField::SetCurrency)
                           .Default(false),
                       PublishedPropertyOf<TFloatField>(u"MaxValue", &TFloatField::MaxValue, &TFloatField::SetMaxValue),
                       PublishedPropertyOf<TFloatField>(u"MinValue", &TFloatField::MinValue, &TFloatField::SetMinValue),
                       PublishedPropertyOf<TFloatField>(u"Precision", &TFloatField::Precision, &TFloatField::SetPrecision)
                           .Default(15)});
    // A money field starts with the setting on, so the value worth storing is false, the reverse
    // of its base class.
    PublishInherited(TCurrencyField::StaticClass(), {TInheritedProperty(u"Currency").Default(true)});
    // The limits are Currency amounts in the field but floating values in the stream, so small
    // functions convert in both directions.
    PublishProperties(
        TBCDField::StaticClass(),
        {PublishedPropertyOf<TBCDField>(u"Currency", &TBCDField::IsCurrency, &TBCDField::SetCurrency).Default(false),
         PublishedPropertyOf<TBCDField>(
             u"MaxValue", [](TBCDField* AField) { return AField->MaxValue().ToExtended(); },
             [](TBCDField* AField, Extended AValue) { AField->SetMaxValue(Currency(AValue)); }),
         PublishedPropertyOf<TBCDField>(
             u"MinValue", [](TBCDField* AField) { return AField->MinValue().ToExtended(); },
             [](TBCDField* AField, Extended AValue) { AField->SetMinValue(Currency(AValue)); }),
         PublishedPropertyOf<TBCDField>(u"Precision", &TBCDField::Precision, &TBCDField::SetPrecision).Default(0),
         SizeWithDefault(4)});
    // Limits are published as text, the form in which the field keeps them, so no digit is lost on
    // the way through a stream.
    PublishProperties(
        TFMTBCDField::StaticClass(),
        {PublishedPropertyOf<TFMTBCDField>(u"Currency", &TFMTBCDField::IsCurrency, &TFMTBCDField::SetCurrency)
             .Default(false),
         PublishedPropertyOf<TFMTBCDField>(u"MaxValue", &TFMTBCDField::MaxValue, &TFMTBCDField::SetMaxValue),
         PublishedPropertyOf<TFMTBCDField>(u"MinValue", &TFMTBCDField::MinValue, &TFMTBCDField::SetMinValue),
         PublishedPropertyOf<TFMTBCDField>(u"Precision", &TFMTBCDField::Precision, &TFMTBCDField::SetPrecision)
             .Default(15),
         SizeWithDefault(8)});
    PublishProperties(TBooleanField::StaticClass(), {PublishedPropertyOf<TBooleanField>(u"DisplayValues",
                                                                                        &TBooleanField::DisplayValues,
                                                                                        &TBooleanField::SetDisplayValues)});
    // The date and time kinds derive from this class, so one registration covers all three.
    PublishProperties(TDateTimeField::StaticClass(),
                      {PublishedPropertyOf<TDateTimeField>(u"DisplayFormat", &TDateTimeField::DisplayFormat,
                                                           &TDateTimeField::SetDisplayFormat),
                       EditMaskProperty()});
    PublishProperties(TSQLTimeStampField::StaticClass(),
                      {PublishedPropertyOf<TSQLTimeStampField>(u"DisplayFormat", &TSQLTimeStampField::DisplayFormat,
                                                               &TSQLTimeStampField::SetDisplayFormat),
                       EditMaskProperty()});
    PublishProperties(TBinaryField::StaticClass(), {SizeWithDefault(16)});
    // The type is read through StreamedBlobType but written through SetBlobType, so reading and
    // writing are deliberately not the same pair of members.
    PublishProperties(TBlobField::StaticClass(),
                      {PublishedPropertyOf<TBlobField>(u"BlobType", &StreamedBlobType, &TBlobField::SetBlobType)
                           .Default(ftBlob),
                       SizeWithDefault(0)});
    // These kinds set their own type in the constructor, so each needs that type as its default.
    // With the inherited ftBlob every memo would store its type needlessly.
    PublishInherited(TMemoField::StaticClass(), {TInheritedProperty(u"BlobType").Default(ftMemo)});
    PublishInherited(TWideMemoField::StaticClass(), {TInheritedProperty(u"BlobType").Default(ftWideMemo)});
    PublishInherited(TGraphicField::StaticClass(), {TInheritedProperty(u"BlobType").Default(ftGraphic)});
    // The value itself carries no information. It gives the initializer something to return, so
    // that the calls above run.
    return true;
}();

}  // namespace
