// Conversions between variant kinds, and the text forms of values.

#include "platform/rtl/CodePage.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/Variant.h"
#include "platform/rtl/VariantImpl.h"

#include <cfenv>
#include <cmath>
#include <limits>

// ---- text helpers -------------------------------------------------------------------------

String VarFloatToText(Double value) { return FloatToStr(value); }
// Expects the raw currency value, scaled by 10,000: 12500 stands for 1.25.
String VarCurrencyToText(Int64 scaled) { return CurrToStr(Currency::FromRaw(scaled)); }
String VarDateToText(Double value) { return DateTimeToStr(value); }

bool VarTextToFloat(const String& text, Double& value) { return TryStrToFloat(text, value); }

// Tries date text first and then a plain number, which is taken as the date's numeric value, so
// both forms are accepted where a date is wanted.
bool VarTextToDate(const String& text, Double& value) {
    TDateTime d;
    if (TryStrToDateTime(text, d)) {
        value = d;
        return true;
    }
    return TryStrToFloat(text, value);
}

bool VarTextToInt64(const String& text, Int64& value) { return TryStrToInt64(text, value); }

// Ignores case and surrounding blanks. The empty result means "neither word", which lets callers
// tell unrecognised text from a genuine False.
std::optional<bool> VarTextToBool(const String& text) {
    String t = UpperCase(Trim(text));
    if (t == u"TRUE") return true;
    if (t == u"FALSE") return false;
    return std::nullopt;
}

String VarBoolToText(bool value) { return value ? u"True" : u"False"; }

Double VarRoundHalfEven(Double value) { return std::nearbyint(value); }

namespace {

// A number taken from a source value before it is fitted to the target kind.
struct TNumber {
    // Tells which of the fields below holds the value; the others stay zero. A default TNumber is
    // therefore the signed integer 0.
    enum Kind { Signed, Unsigned, Real, Money } kind = Signed;
    Int64 i = 0;   // Signed; Money: the value scaled by 10,000
    UInt64 u = 0;  // Unsigned
    Double d = 0;  // Real
};

// Only for string kinds. varString stores an AnsiString that has to be decoded, while the other
// two are read as Unicode text directly.
String TextOf(const Variant& v) {
    return v.VType() == varString ? AnsiToString(VarImpl::AStr(v)) : VarImpl::Str(v);
}

// The number a text stands for: an integer, a real in the locale's form, or "True"/"False".
TNumber NumberFromText(const Variant& v, TVarType target, bool asDate) {
    String text = TextOf(v);
    TNumber n;
    Int64 i;
    // Integers are tried before reals so that long ones stay exact: 9007199254740993 would become
    // 9007199254740992 as a Double. A date target skips this step and leaves the text to
    // VarTextToDate.
    if (!asDate && VarTextToInt64(text, i)) {
        n.i = i;
        return n;
    }
    n.kind = TNumber::Real;
    if (asDate ? VarTextToDate(text, n.d) : VarTextToFloat(text, n.d)) return n;
    if (auto b = VarTextToBool(text)) {
        n.kind = TNumber::Signed;
        // True counts as -1, the same value NumberOf gives for a real Boolean, so the text and the
        // Boolean convert alike.
        n.i = *b ? -1 : 0;
        return n;
    }
    VarCastError(v.VType(), target);
}

// Reduces a source of any numeric or text kind to one of four forms, so the functions below need
// only four cases each. The target is used to choose date parsing for text, to convert custom
// kinds and to name the kinds in an error.
TNumber NumberOf(const Variant& v, TVarType target) {
    const auto& s = VarImpl::S(v);
    TNumber n;
    switch (v.VType()) {
        // An empty variant counts as zero.
        case varEmpty: return n;
        case varSmallint: n.i = s.i16; return n;
        case varInteger: n.i = s.i32; return n;
        case varShortInt: n.i = s.i8; return n;
        case varByte: n.i = s.u8; return n;
        case varWord: n.i = s.u16; return n;
        case varLongWord: n.i = s.u32; return n;
        case varInt64: n.i = s.i64; return n;
        case varBoolean: n.i = s.b ? -1 : 0; return n;
        case varUInt64:
            n.kind = TNumber::Unsigned;
            n.u = s.u64;
            return n;
        case varSingle:
            n.kind = TNumber::Real;
            n.d = s.f32;
            return n;
        case varDouble:
        case varDate:
            n.kind = TNumber::Real;
            n.d = s.f64;
            return n;
        case varCurrency:
            n.kind = TNumber::Money;
            n.i = s.i64;
            return n;
        case varOleStr:
        case varUString:
        case varString: return NumberFromText(v, target, target == varDate);
        default:
            // A custom kind first converts itself to the target; the result is then read by a
            // second pass through this function.
            if (const TCustomVariantType* custom = FindCustomVariantType(v.VType()); custom && v.CustomData())
                return NumberOf(custom->CastTo(v, target), target);
            VarCastError(v.VType(), target);
    }
}

// Halves to even, as the host's rounding of a scaled currency value.
Int64 RoundMoney(Int64 scaled) {
    // Division truncates toward zero and the remainder keeps the sign, so the two tests below
    // handle positive and negative values separately. 25000 gives 2 and remainder 5000 and stays
    // 2; 35000 gives 3 and becomes 4; -35000 becomes -4.
    Int64 q = scaled / 10000, r = scaled % 10000;
    if (r > 5000 || (r == 5000 && (q & 1))) ++q;
    if (r < -5000 || (r == -5000 && (q & 1))) --q;
    return q;
}

// Signed integer value within [lo, hi]; anything else is an overflow.
Int64 ToSigned(const Variant& v, TVarType target, Int64 lo, Int64 hi) {
    TNumber n = NumberOf(v, target);
    Int64 r = 0;
    switch (n.kind) {
        case TNumber::Signed: r = n.i; break;
        case TNumber::Unsigned:
            // Compared while still unsigned, because a value above 2^63 - 1 would turn negative in
            // the cast and could slip past the lower range check. This relies on hi not being
            // negative.
            if (n.u > static_cast<UInt64>(hi)) VarOverflowError(v.VType(), target);
            r = static_cast<Int64>(n.u);
            break;
        case TNumber::Real: {
            // Rounding comes before the range check, so 255.4 still fits a Byte as 255, while
            // 32767.5 rounds to 32768 and overflows a SmallInt.
            Double x = VarRoundHalfEven(n.d);
            // 2^63 is exactly representable; anything at or beyond it does not fit.
            if (!(x >= -9223372036854775808.0 && x < 9223372036854775808.0)) VarOverflowError(v.VType(), target);
            // Reached only with a value that fits, as converting an out-of-range Double to an
            // integer is undefined in C++. NaN fails both comparisons and is reported as an
            // overflow by the negated test above.
            r = static_cast<Int64>(x);
            break;
        }
        case TNumber::Money: r = RoundMoney(n.i); break;
    }
    // One check against the target's own limits for all four forms; the tests above only make sure
    // that the value fits an Int64.
    if (r < lo || r > hi) VarOverflowError(v.VType(), target);
    return r;
}

// Kept apart from ToSigned because values from 2^63 up have no Int64 form to pass through.
UInt64 ToUnsigned64(const Variant& v) {
    TNumber n = NumberOf(v, varUInt64);
    switch (n.kind) {
        case TNumber::Unsigned: return n.u;
        case TNumber::Signed:
            if (n.i < 0) VarOverflowError(v.VType(), varUInt64);
            return static_cast<UInt64>(n.i);
        case TNumber::Money: {
            Int64 r = RoundMoney(n.i);
            if (r < 0) VarOverflowError(v.VType(), varUInt64);
            return static_cast<UInt64>(r);
        }
        case TNumber::Real: {
            Double x = VarRoundHalfEven(n.d);
            // The upper limit is 2^64, which a Double holds exactly. A value such as -0.4 has
            // already been rounded to negative zero, which passes the lower test and gives 0.
            if (!(x >= 0 && x < 18446744073709551616.0)) VarOverflowError(v.VType(), varUInt64);
            return static_cast<UInt64>(x);
        }
    }
    return 0;
}

// Does no range check. Integers beyond 2^53 may be rounded to the nearest Double, and infinities
// or NaN pass through unchanged.
Double ToReal(const Variant& v, TVarType target) {
    TNumber n = NumberOf(v, target);
    switch (n.kind) {
        case TNumber::Signed: return static_cast<Double>(n.i);
        case TNumber::Unsigned: return static_cast<Double>(n.u);
        case TNumber::Real: return n.d;
        case TNumber::Money: return Currency::FromRaw(n.i).ToDouble();
    }
    return 0;
}

// Largest whole amount that can be multiplied by 10,000 and still fit an Int64: 922337203685477.
constexpr Int64 MaxCurrencyUnits = std::numeric_limits<Int64>::max() / 10000;

// Returns the raw value scaled by 10,000, ready for Currency::FromRaw.
Int64 ToMoney(const Variant& v) {
    if (VarTypeIsStr(v.VType())) {
        Currency c;
        // Parsing straight into Currency avoids rounding through Double. Text that fails here is
        // still tried by NumberOf, which also knows "True" and "False"; "True" thus becomes -1,
        // stored as -10000.
        if (TextToFloat(TextOf(v), c, FormatSettings())) return c.Raw();
    }
    TNumber n = NumberOf(v, varCurrency);
    switch (n.kind) {
        case TNumber::Money: return n.i;
        case TNumber::Signed:
            // The limit is tested before the multiplication, since signed overflow is undefined
            // and could not be detected afterwards.
            if (n.i > MaxCurrencyUnits || n.i < -MaxCurrencyUnits) VarOverflowError(v.VType(), varCurrency);
            return n.i * 10000;
        case TNumber::Unsigned:
            if (n.u > static_cast<UInt64>(MaxCurrencyUnits)) VarOverflowError(v.VType(), varCurrency);
            return static_cast<Int64>(n.u) * 10000;
        case TNumber::Real: {
            // Scaled in extended precision, then rounded halves to even.
            long double x = std::nearbyintl(static_cast<long double>(n.d) * 10000.0L);
            if (!(x >= -9223372036854775808.0L && x < 9223372036854775808.0L)) VarOverflowError(v.VType(), varCurrency);
            // The cast is defined only inside the Int64 range, which the test above ensures; it
            // also turns NaN away.
            return static_cast<Int64>(x);
        }
    }
    return 0;
}

// Text is first matched against the two words and otherwise read as a number, so "0" is False and
// "2" is True; other text raises a cast error.
bool ToBool(const Variant& v) {
    if (VarTypeIsStr(v.VType())) {
        if (auto b = VarTextToBool(TextOf(v))) return *b;
    }
    TNumber n = NumberOf(v, varBoolean);
    switch (n.kind) {
        case TNumber::Signed:
        // The scaled value is compared without rounding, so even 0.0001 counts as True. The same
        // holds for reals, where 0.4 is True.
        case TNumber::Money: return n.i != 0;
        case TNumber::Unsigned: return n.u != 0;
        case TNumber::Real: return n.d != 0;
    }
    return false;
}

// The text depends on the source kind alone; the target serves only to name the wanted kind in an
// error.
String ToText(const Variant& v, TVarType target) {
    const auto& s = VarImpl::S(v);
    switch (v.VType()) {
        case varEmpty: return String();
        case varSmallint: return IntToStr(Integer(s.i16));
        case varInteger: return IntToStr(s.i32);
        case varShortInt: return IntToStr(Integer(s.i8));
        case varByte: return IntToStr(Integer(s.u8));
        case varWord: return IntToStr(Integer(s.u16));
        // Formatted as unsigned, otherwise 4294967295 would print as -1.
        case varLongWord: return UIntToStr(Cardinal(s.u32));
        case varInt64: return IntToStr(s.i64);
        case varUInt64: return UIntToStr(s.u64);
        // A single holds about seven significant digits; more would show binary noise.
        case varSingle: return FloatToStrF(s.f32, ffGeneral, 7, 0);
        case varDouble: return VarFloatToText(s.f64);
        case varCurrency: return VarCurrencyToText(s.i64);
        case varDate: return VarDateToText(s.f64);
        case varBoolean: return VarBoolToText(s.b);
        case varOleStr:
        case varUString:
        case varString: return TextOf(v);
        default:
            // A custom kind supplies its own text by casting to varUString, and the second pass
            // then reads it as an ordinary string.
            if (const TCustomVariantType* custom = FindCustomVariantType(v.VType()); custom && v.CustomData())
                return ToText(custom->CastTo(v, varUString), target);
            VarCastError(v.VType(), target);
    }
}

}  // namespace

// Central conversion, with the tests in a fixed order: identical kinds are copied, Empty and Null
// targets discard the value, custom kinds convert themselves, and only then do the built-in rules
// apply. Failures are raised as errors and never returned as a default value.
Variant VarAsType(const Variant& v, TVarType type) {
    TVarType from = v.VType();
    if (from == type) return v;
    if (type == varEmpty) return Variant();
    if (type == varNull) return Null();
    // Null converts only to itself or to Empty. Refusing it here keeps it from reaching the custom
    // kinds below.
    if (from == varNull) VarCastError(varNull, type);

    if (const TCustomVariantType* custom = FindCustomVariantType(from); custom && v.CustomData())
        return custom->CastTo(v, type);
    // The source kind was asked first, so if both sides are custom, it is the source that performs
    // the conversion.
    if (const TCustomVariantType* custom = FindCustomVariantType(type)) return custom->Cast(v);

    // Arrays and references are never converted by the rules below; one whose type code equals the
    // target has already been returned as it is.
    if ((from & (varArray | varByRef)) || (type & (varArray | varByRef))) VarCastError(from, type);

    switch (type) {
        case varSmallint: return Variant(static_cast<SmallInt>(ToSigned(v, type, INT16_MIN, INT16_MAX)));
        case varInteger: return Variant(static_cast<Integer>(ToSigned(v, type, INT32_MIN, INT32_MAX)));
        case varShortInt: return Variant(static_cast<signed char>(ToSigned(v, type, INT8_MIN, INT8_MAX)));
        case varByte: return Variant(static_cast<unsigned char>(ToSigned(v, type, 0, UINT8_MAX)));
        case varWord: return Variant(static_cast<unsigned short>(ToSigned(v, type, 0, UINT16_MAX)));
        case varLongWord: return Variant(static_cast<unsigned int>(ToSigned(v, type, 0, UINT32_MAX)));
        case varInt64: return Variant(static_cast<long long>(ToSigned(v, type, INT64_MIN, INT64_MAX)));
        case varUInt64: return Variant(static_cast<unsigned long long>(ToUnsigned64(v)));
        case varSingle: {
            Double d = ToReal(v, type);
            // Only finite values can overflow: 1e39 is refused, while infinity and NaN have Single
            // forms and are passed on.
            if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<Single>::max()) VarOverflowError(from, type);
            return Variant(static_cast<Single>(d));
        }
        case varDouble: return Variant(ToReal(v, type));
        case varDate: return Variant::FromDate(ToReal(v, type));
        case varCurrency: return Variant(Currency::FromRaw(ToMoney(v)));
        case varBoolean: return Variant(ToBool(v));
        case varOleStr: return Variant::FromOleStr(ToText(v, type));
        case varUString: return Variant(ToText(v, type));
        case varString: return Variant(StringToAnsi(ToText(v, type)));
        case varUnknown:
        case varDispatch:
            // An empty variant becomes a nil interface of the wanted kind.
            if (from == varEmpty) {
                Variant r = Variant(TInterfacePtr<IInterface>());
                return type == varDispatch ? Variant::FromDispatch(nullptr) : r;
            }
            // The two interface kinds convert into each other by relabelling the same interface;
            // no other built-in kind apart from Empty can become one.
            if (from == varUnknown || from == varDispatch)
                return type == varDispatch ? Variant::FromDispatch(v.AsInterface()) : Variant(v.AsInterface());
            VarCastError(from, type);
        case varError:
        // Neither can be the result of a conversion: a varError source is returned unchanged at
        // the top, and varVariant is an element kind for arrays.
        case varVariant: VarCastError(from, type);
        default: VarBadTypeError();
    }
}

// The result is complete before dest is assigned, so a failed conversion leaves dest as it was,
// and dest and source may be the same variant.
void VarCast(Variant& dest, const Variant& source, TVarType type) { dest = VarAsType(source, type); }

// The As accessors call the helpers directly without building an intermediate variant. Custom
// kinds still work, because NumberOf converts them.
Integer Variant::AsInteger() const { return static_cast<Integer>(ToSigned(*this, varInteger, INT32_MIN, INT32_MAX)); }
Int64 Variant::AsInt64() const { return ToSigned(*this, varInt64, INT64_MIN, INT64_MAX); }
UInt64 Variant::AsUInt64() const { return ToUnsigned64(*this); }

Double Variant::AsDouble() const { return ToReal(*this, varDouble); }
Currency Variant::AsCurrency() const { return Currency::FromRaw(ToMoney(*this)); }
bool Variant::AsBoolean() const { return ToBool(*this); }

// Null has no text and raises an error here; callers that want a replacement use VarToStr or
// VarToStrDef.
String Variant::AsString() const {
    if (VarTypeIsStr(vt_)) return TextOf(*this);
    if (vt_ == varNull) VarCastError(varNull, varUString);
    return ToText(*this, varUString);
}

AnsiString Variant::AsAnsiString() const {
    // Returns the stored bytes as they are, sparing them a round trip through Unicode that could
    // change characters.
    if (vt_ == varString) return VarImpl::AStr(*this);
    return StringToAnsi(AsString());
}

Double Variant::AsDateTime() const { return VarToDateTime(*this); }

String VarToStr(const Variant& v) { return VarToStrDef(v, String()); }

// Only Null yields the default. An empty variant goes on to AsString and gives an empty string,
// whatever default was passed.
String VarToStrDef(const Variant& v, const String& defaultValue) {
    if (v.VType() == varNull) return defaultValue;
    return v.AsString();
}

WideString VarToWideStr(const Variant& v) { return VarToStr(v); }
WideString VarToWideStrDef(const Variant& v, const WideString& defaultValue) { return VarToStrDef(v, defaultValue); }

// After the conversion the value is known to be a date, so f64 is the field in use. It is copied
// out before the temporary variant is destroyed.
Double VarToDateTime(const Variant& v) { return VarImpl::S(VarAsType(v, varDate)).f64; }
