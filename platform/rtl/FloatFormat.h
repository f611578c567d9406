#pragma once
// Floating-point and currency text: the host's float formats, pictures (FormatFloat) and
// parsing. Routines without a settings argument use FormatSettings().
//
// Digits: a value is first taken to 18 significant decimal digits (nearest, halves to even,
// from its exact binary value), then rounded to the requested digits with halves away from
// zero, the host's two steps. Currency values are exact (up to 19 digits) before that rounding.
// A value that rounds to zero is written without a minus sign. Infinities and NaN are written
// "INF", "-INF" and "NAN" by every routine.

#include "platform/rtl/Currency.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Types.h"

enum TFloatFormat : Byte { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };

// A decimal form of a value: Digits are the significant digits ('0'..'9', no trailing zeros,
// empty for zero) and Exponent the position of the decimal point relative to the first digit
// (123.45 → "12345", 3; 0.05 → "5", -1). Infinities have Exponent 0x7FFF, NaN 0x8000 (as in
// the host), with no digits.
struct TFloatRec {
    SmallInt Exponent = 0;
    bool Negative = false;
    std::string Digits;
};

constexpr SmallInt FloatRecInfExponent = 0x7FFF;
constexpr SmallInt FloatRecNanExponent = static_cast<SmallInt>(-0x8000);

// Rounds to at most `precision` significant digits (1..18) and at most `decimals` digits after
// the decimal point, halves away from zero. Pass a large `decimals` (9999) for no limit.
void FloatToDecimal(TFloatRec& result, Extended value, Integer precision, Integer decimals);
// The same for a currency value (precision 1..19).
void FloatToDecimal(TFloatRec& result, Currency value, Integer precision, Integer decimals);

// The host's FloatToText rules for the five formats:
//  ffGeneral  shortest text with `precision` significant digits; scientific ("1E15",
//             "1.5E-5", exponent with at least `digits` digits, no plus sign) when the integer
//             part has more than `precision` digits or the value is below 0.00001;
//  ffExponent "-d.ddd…E+ddd" with `precision` digits and at least `digits` exponent digits;
//  ffFixed    `digits` decimals; ffNumber adds thousand separators; ffCurrency places the
//             currency string by CurrencyFormat / NegCurrFormat. These three fall back to
//             ffExponent when the integer part has more than `precision` digits.
// precision is clamped to 1..18 (1..19 for currency), digits to 0..18 (0..4 for exponents).
String FloatToText(const TFloatRec& rec, TFloatFormat format, Integer precision, Integer digits,
                   const TFormatSettings& settings);

String FloatToStr(Extended value);
String FloatToStr(Extended value, const TFormatSettings& settings);
String FloatToStrF(Extended value, TFloatFormat format, Integer precision, Integer digits);
String FloatToStrF(Extended value, TFloatFormat format, Integer precision, Integer digits,
                   const TFormatSettings& settings);
// The same into `result`, reusing its storage: for callers that write one value after another.
void FloatToStrF(String& result, Extended value, TFloatFormat format, Integer precision, Integer digits);
void FloatToStrF(String& result, Extended value, TFloatFormat format, Integer precision, Integer digits,
                 const TFormatSettings& settings);

// The general algorithm alone: digits from the correctly rounded 18-digit printf form, text
// through the record and FloatToText. The routines above take shortcuts for the commonest
// values (doubles from 0.00001 to 10^18 have their digits worked out in integers and their
// text written directly); these are what the shortcuts must match, character for character.
namespace FloatFormatGeneral {
void FloatToDecimal(TFloatRec& result, Extended value, Integer precision, Integer decimals);
String FloatToStrF(Extended value, TFloatFormat format, Integer precision, Integer digits,
                   const TFormatSettings& settings);
}  // namespace FloatFormatGeneral

String CurrToStr(Currency value);
String CurrToStr(Currency value, const TFormatSettings& settings);
String CurrToStrF(Currency value, TFloatFormat format, Integer digits);
String CurrToStrF(Currency value, TFloatFormat format, Integer digits, const TFormatSettings& settings);

// Pictures: up to three sections "positive;negative;zero" separated by ';'. In a section '0'
// is a digit always written, '#' a digit written when significant, '.' the decimal separator
// (written only when a decimal digit follows), ',' anywhere turns on thousand separators,
// "E+"/"E-"/"e+"/"e-" followed by '0's gives scientific notation, text in '…' or "…" and
// any other character is copied. An empty negative or zero section falls back to the first
// section (negatives then get a leading '-'); a value that rounds to zero under its section
// uses the zero section. An empty picture gives FloatToStr's text.
String FormatFloat(const String& format, Extended value);
String FormatFloat(const String& format, Extended value, const TFormatSettings& settings);
String FormatCurr(const String& format, Currency value);
String FormatCurr(const String& format, Currency value, const TFormatSettings& settings);

// Parsing: optional blanks, sign, digits with at most one decimal separator (the settings'
// one; no thousand separators), an optional exponent "E"/"e" with sign and digits, blanks.
// "INF", "-INF" and "NAN" (any case) read back what FloatToStr writes. A value beyond the
// target type's range is not valid. Currency text is converted exactly, rounding halves to
// even at the fourth decimal.
bool TextToFloat(const String& text, Extended& value, const TFormatSettings& settings);
bool TextToFloat(const String& text, Double& value, const TFormatSettings& settings);
bool TextToFloat(const String& text, Currency& value, const TFormatSettings& settings);

// The Str forms raise EConvertError "'<text>' is not a valid floating point value".
Extended StrToFloat(const String& text);
Extended StrToFloat(const String& text, const TFormatSettings& settings);
Extended StrToFloatDef(const String& text, Extended defaultValue);
Extended StrToFloatDef(const String& text, Extended defaultValue, const TFormatSettings& settings);
bool TryStrToFloat(const String& text, Extended& value);
bool TryStrToFloat(const String& text, Extended& value, const TFormatSettings& settings);
bool TryStrToFloat(const String& text, Double& value);
bool TryStrToFloat(const String& text, Double& value, const TFormatSettings& settings);

Currency StrToCurr(const String& text);
Currency StrToCurr(const String& text, const TFormatSettings& settings);
Currency StrToCurrDef(const String& text, Currency defaultValue);
Currency StrToCurrDef(const String& text, Currency defaultValue, const TFormatSettings& settings);
bool TryStrToCurr(const String& text, Currency& value);
bool TryStrToCurr(const String& text, Currency& value, const TFormatSettings& settings);
