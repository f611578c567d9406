#pragma once
// The exact running total of a field's values behind a footer sum, average or count. It
// holds more than any field's range, so that adding never wraps and taking a record's value
// out again gives back the earlier total; whether the total fits the range of the field's
// sum is asked only when it is shown or exported, and a total that does not fit shows as
// SumOverflowTextEh instead of a number.

#include "platform/db/DB.h"
#include "platform/rtl/Currency.h"

// How a field's values add up: integer fields in whole units (the sum's range is a signed
// 64-bit integer), BCD fields in ten-thousandths (the currency range), everything else as
// floating point (a double's range), to four decimals as far as the currency range reaches.
enum TSumKindEh : Byte { skInteger, skScaled, skFloat };

TSumKindEh SumKindOfFieldType(TFieldType Type);

// What a sum that its type cannot hold shows, on screen and in every export.
inline constexpr const Char* SumOverflowTextEh = u"#Overflow";

class TSumTotalEh {
public:
    // A record's share: the field's value, nothing for null. A text that is not a number
    // adds nothing.
    static TSumTotalEh Of(TField* Field);
    // The share of a floating-point value.
    static TSumTotalEh OfFloat(Extended Value);
    // One record, for counts.
    static TSumTotalEh One();

    TSumTotalEh& operator+=(const TSumTotalEh& Other);
    TSumTotalEh& operator-=(const TSumTotalEh& Other);
    friend TSumTotalEh operator+(TSumTotalEh A, const TSumTotalEh& B) { return A += B; }
    friend TSumTotalEh operator-(TSumTotalEh A, const TSumTotalEh& B) { return A -= B; }
    bool IsZero() const { return FExact == 0 && FBeyond == 0; }

    // Whether the total lies inside the range of a sum of this kind.
    bool Fits(TSumKindEh Kind) const;
    // The total of an integer sum that fits.
    Int64 AsInt64() const;
    // The total as a currency; false when it lies outside the currency range.
    bool ToCurrency(TSumKindEh Kind, Currency& Value) const;
    // The total as a double; false when it lies outside the range of the kind's sum.
    bool ToDouble(TSumKindEh Kind, Double& Value) const;
    // Total / Count to four decimals, halves to even, 0 for no values; false when the
    // average lies outside the currency range.
    bool Average(TSumKindEh Kind, Integer Count, Currency& Value) const;

private:
    // Whole units (integer fields and counts) or ten-thousandths (every other field): the
    // kind of the sum tells which.
    __int128 FExact = 0;
    // Floating-point values beyond the currency range, added as they stand.
    long double FBeyond = 0;

    long double Value(TSumKindEh Kind) const;
};
