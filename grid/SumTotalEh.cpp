// Exact footer totals: 128-bit integers for whole units and ten-thousandths, a wide float
// for the values beyond the currency range.
#include "grid/SumTotalEh.h"

#include "platform/rtl/FloatFormat.h"

#include <cfloat>
#include <cmath>
#include <cstdint>

namespace {

constexpr __int128 Int64Max = INT64_MAX;
constexpr __int128 Int64Min = INT64_MIN;
// The currency range in units, a little inside its limits so that rounding to four decimals
// cannot step outside.
constexpr long double CurrencyLimit = 922337203685477.0L;

bool FitsInt64(__int128 Value) { return Value >= Int64Min && Value <= Int64Max; }

// The value in ten-thousandths, halves to even as the currency conversion rounds.
__int128 ScaledOf(long double Value) { return static_cast<__int128>(std::nearbyintl(Value * Currency::Scale)); }

}  // namespace

// The kind fixes the unit of the exact part: whole units for skInteger, ten-thousandths for the
// other two. A total must be read with the kind of the field it was summed from.
TSumKindEh SumKindOfFieldType(TFieldType Type) {
    switch (Type) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint:
    case ftShortint:
    case ftByte:
    case ftLongWord: return skInteger;
    case ftBCD:
    case ftFMTBcd: return skScaled;
    default: return skFloat;
    }
}

TSumTotalEh TSumTotalEh::Of(TField* Field) {
    TSumTotalEh total;
    // A missing field or a null value counts as zero.
    if (!Field || Field->IsNull()) return total;
    const TSumKindEh kind = SumKindOfFieldType(Field->DataType());
    if (kind == skInteger) {
        total.FExact = Field->AsLargeInt();
        return total;
    }
    if (Field->DataType() == ftBCD) {
        // The raw currency value is already in ten-thousandths, so it is taken over without
        // passing through floating point.
        total.FExact = Field->AsCurrency().Raw();
        return total;
    }
    Extended value = 0;
    if (dynamic_cast<TNumericField*>(Field))
        value = Field->AsFloat();
    else if (!TryStrToFloat(Field->AsString(), value))
        return total;
    return OfFloat(value);
}

TSumTotalEh TSumTotalEh::OfFloat(Extended Value) {
    TSumTotalEh total;
    // A value goes wholly into one part: 1.23456 becomes 12346 in FExact, while infinities, NaN
    // and values beyond the limit go to FBeyond unscaled.
    if (std::isfinite(Value) && std::fabs(Value) < CurrencyLimit)
        total.FExact = ScaledOf(Value);
    else
        total.FBeyond = Value;
    return total;
}

TSumTotalEh TSumTotalEh::One() {
    TSumTotalEh total;
    // One whole unit under skInteger; read as a scaled kind, the same total would mean 0.0001.
    total.FExact = 1;
    return total;
}

TSumTotalEh& TSumTotalEh::operator+=(const TSumTotalEh& Other) {
    // The two parts are summed separately, so a huge value does not swallow the digits of small
    // ones, and subtracting an exact value cancels its addition completely.
    FExact += Other.FExact;
    FBeyond += Other.FBeyond;
    return *this;
}

TSumTotalEh& TSumTotalEh::operator-=(const TSumTotalEh& Other) {
    FExact -= Other.FExact;
    FBeyond -= Other.FBeyond;
    return *this;
}

long double TSumTotalEh::Value(TSumKindEh Kind) const {
    const long double exact = static_cast<long double>(FExact);
    // Only the exact part is scaled; FBeyond is in whole units for every kind.
    return (Kind == skInteger ? exact : exact / Currency::Scale) + FBeyond;
}

bool TSumTotalEh::Fits(TSumKindEh Kind) const {
    switch (Kind) {
    case skInteger: return FitsInt64(FExact);
    // Without a floating part the full 64-bit range is allowed; with one, the narrower currency
    // limit applies.
    case skScaled: return FBeyond == 0 ? FitsInt64(FExact) : std::fabs(Value(Kind)) < CurrencyLimit;
    case skFloat: break;
    }
    const long double value = Value(Kind);
    return std::isfinite(value) && std::fabs(value) <= DBL_MAX;
}

// Returns 0 when the total does not fit, so Fits is needed to tell that from a true zero.
Int64 TSumTotalEh::AsInt64() const { return FitsInt64(FExact) ? static_cast<Int64>(FExact) : 0; }

bool TSumTotalEh::ToCurrency(TSumKindEh Kind, Currency& Value) const {
    __int128 raw = 0;
    if (FBeyond != 0) {
        const long double value = this->Value(Kind);
        // Written as a negation so that NaN, which fails every comparison, is refused too.
        if (!(std::fabs(value) < CurrencyLimit)) return false;
        raw = ScaledOf(value);
    } else {
        raw = Kind == skInteger ? FExact * Currency::Scale : FExact;
        if (Kind == skInteger && !FitsInt64(FExact)) return false;
    }
    // A second check is needed after scaling: 10^15 whole units fit in 64 bits, but as
    // ten-thousandths they are 10^19 and do not. Value is left untouched on failure.
    if (!FitsInt64(raw)) return false;
    Value = Currency::FromRaw(static_cast<Int64>(raw));
    return true;
}

bool TSumTotalEh::ToDouble(TSumKindEh Kind, Double& Value) const {
    if (!Fits(Kind)) return false;
    Value = static_cast<Double>(this->Value(Kind));
    return true;
}

bool TSumTotalEh::Average(TSumKindEh Kind, Integer Count, Currency& Value) const {
    // An empty group averages to zero and counts as success, which also keeps the divisions below
    // from dividing by zero.
    if (Count <= 0) {
        Value = Currency();
        return true;
    }
    if (FBeyond != 0) {
        const long double average = this->Value(Kind) / Count;
        if (!(std::fabs(average) < CurrencyLimit)) return false;
        Value = Currency::FromRaw(static_cast<Int64>(ScaledOf(average)));
        return true;
    }
    // A total this far out has no average inside the currency range for any count an
    // Integer holds; it is also kept from overflowing the scaling below.
    constexpr __int128 Far = static_cast<__int128>(1) << 100;
    if (FExact > Far || FExact < -Far) return false;
    const __int128 raw = Kind == skInteger ? FExact * Currency::Scale : FExact;
    __int128 q = raw / Count;
    const __int128 r = raw % Count;
    const __int128 twice = (r < 0 ? -r : r) * 2;
    // Rounds to nearest, halves to even: 25 / 10 stays 2, while 35 / 10 goes from 3 to 4. The
    // direction comes from raw because q may be 0 and carry no sign: -3 / 4 gives q 0 and
    // remainder -3, and must become -1.
    if (twice > Count || (twice == Count && q % 2 != 0)) q += raw < 0 ? -1 : 1;
    if (!FitsInt64(q)) return false;
    Value = Currency::FromRaw(static_cast<Int64>(q));
    return true;
}
