#pragma once
// Oracle NUMBER values in the server's internal byte form, as they travel on the wire and
// sit (after their length byte) in the client library's 22-byte NUMBER structure:
//   zero            80
//   positive        C1+e, then digit+1 per base-100 digit (trailing zero digits not stored)
//   negative        3E-e, then 101-digit per digit, then 66 when fewer than 20 digits
//   +infinity       FF 65
//   -infinity       00
// where the value is d1.d2d3... x 100^e with base-100 digits and d1 not 0. The exponent
// runs from -65 to 62 and a value holds at most 20 digits. Every operation that reads a
// value checks its bytes and raises EConvertError for a form that is none of the above.

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Types.h"

#include <span>

class TNetNumber {
public:
    static constexpr std::size_t MaxLength = 21;  // bytes of a value, without its length byte
    static constexpr int MaxDigits = 20;
    static constexpr int MinExponent = -65;
    static constexpr int MaxExponent = 62;

    static TBytes FromInt(Int64 value);
    // Truncates toward zero. Infinities and values beyond 64 bits raise EConvertError.
    static Int64 ToInt(std::span<const Byte> value);
    // Keeps 15 significant decimal digits. Infinities give their forms; NaN and finite
    // values of 1E126 and above (after rounding) raise EConvertError; magnitudes below
    // 1E-130 become zero.
    static TBytes FromReal(Double value);
    static Double ToReal(std::span<const Byte> value);
    // Blanks, an optional sign, digits with at most one decimal separator (the locale's), an
    // optional exponent (E or e, a sign, digits), then optional blanks. Anything else, more
    // than 20 base-100 digits or a magnitude outside the NUMBER range raises Exception
    // "'%s' is not a valid Oracle Number value".
    // The format text is accepted for the client-library signature and not used.
    static TBytes Parse(const AnsiString& text, const AnsiString& format = {});
    static TBytes Parse(const AnsiString& text, const TFormatSettings& settings);
    // Plain decimal text with the locale's decimal separator. Infinities raise
    // EConvertError, since no decimal text stands for them.
    static AnsiString ToString(std::span<const Byte> value, const AnsiString& format = {});
    static AnsiString ToString(std::span<const Byte> value, const TFormatSettings& settings);
    // The shortest text of the value: the plain decimal text while it takes at most 64
    // characters, else the scientific form "d.dddE+nn" (a sign in front when negative).
    static constexpr std::size_t MinimalTextLength = 64;
    static AnsiString ToMinimalText(std::span<const Byte> value, const TFormatSettings& settings);
    // Numeric order: -infinity < negatives < zero < positives < +infinity; -1, 0 or 1.
    static Integer Compare(std::span<const Byte> a, std::span<const Byte> b);
    // True for the zero form and for the two infinity forms.
    static bool IsZeroForm(std::span<const Byte> value);
};
