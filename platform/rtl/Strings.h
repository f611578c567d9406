#pragma once
// String routines of the run-time library. Positions are 1-based and counts are in
// characters of the string's kind, as callers written against the host library expect.
// Most routines come in a UTF-16 form (String) and an 8-bit form (AnsiString); the 8-bit
// forms of the locale-aware routines convert through the process ANSI code page.

#include "platform/rtl/Types.h"

#include <string_view>
#include <vector>

enum TReplaceFlag : Byte { rfReplaceAll, rfIgnoreCase };
using TReplaceFlags = TSet<TReplaceFlag, 2>;

enum TTextLineBreakStyle : Byte { tlbsLF, tlbsCRLF };

using TStringDynArray = std::vector<String>;

// --- Searching and slicing -------------------------------------------------------------

// 1-based position of the first occurrence of Sub in S at or after Offset; 0 when absent,
// when Sub is empty or when Offset lies outside S.
Integer Pos(std::u16string_view sub, std::u16string_view s, Integer offset = 1);
Integer Pos(std::string_view sub, std::string_view s, Integer offset = 1);
Integer PosEx(std::u16string_view sub, std::u16string_view s, Integer offset = 1);
Integer PosEx(std::string_view sub, std::string_view s, Integer offset = 1);

// Count characters from Index (1-based). An Index below 1 starts at the first character
// (the count is not reduced); an Index past the end or a negative Count gives "".
String Copy(std::u16string_view s, Integer index, Integer count);
AnsiString Copy(std::string_view s, Integer index, Integer count);
// Removes Count characters from Index; nothing when Index is outside S or Count <= 0.
void Delete(String& s, Integer index, Integer count);
void Delete(AnsiString& s, Integer index, Integer count);
// Inserts Source before Index of S; Index is clamped to 1..Length(S)+1.
void Insert(std::u16string_view source, String& s, Integer index);
void Insert(std::string_view source, AnsiString& s, Integer index);

String LeftStr(std::u16string_view s, Integer count);
AnsiString LeftStr(std::string_view s, Integer count);
String RightStr(std::u16string_view s, Integer count);
AnsiString RightStr(std::string_view s, Integer count);
String MidStr(std::u16string_view s, Integer start, Integer count);
AnsiString MidStr(std::string_view s, Integer start, Integer count);

// 1-based index of the last character of S that is one of Delimiters; 0 when none.
Integer LastDelimiter(std::u16string_view delimiters, std::u16string_view s);
// Whether S[Index] (1-based) is one of Delimiters; false for an index outside S.
bool IsDelimiter(std::u16string_view delimiters, std::u16string_view s, Integer index);

// Whether C is one of the 8-bit characters of Set; characters above 0xFF never are.
bool CharInSet(Char c, std::string_view set);
bool CharInSet(AnsiChar c, std::string_view set);

// --- Trimming, case and building ----------------------------------------------------------

// Remove control characters and spaces (everything up to U+0020) from the ends.
String Trim(std::u16string_view s);
AnsiString Trim(std::string_view s);
String TrimLeft(std::u16string_view s);
AnsiString TrimLeft(std::string_view s);
String TrimRight(std::u16string_view s);
AnsiString TrimRight(std::string_view s);

// ASCII letters only; every other character is kept.
String UpperCase(std::u16string_view s);
AnsiString UpperCase(std::string_view s);
String LowerCase(std::u16string_view s);
AnsiString LowerCase(std::string_view s);
// Every letter, by the Unicode case rules (locale-independent, so results never depend on
// the machine).
String AnsiUpperCase(std::u16string_view s);
AnsiString AnsiUpperCase(std::string_view s);
String AnsiLowerCase(std::u16string_view s);
AnsiString AnsiLowerCase(std::string_view s);

String StringOfChar(Char c, Integer count);
AnsiString StringOfChar(AnsiChar c, Integer count);
String DupeString(std::u16string_view s, Integer count);
AnsiString DupeString(std::string_view s, Integer count);
// Reverses the characters; a surrogate pair stays in order so the result is valid UTF-16.
String ReverseString(std::u16string_view s);
AnsiString ReverseString(std::string_view s);

// Without rfReplaceAll only the first occurrence is replaced; with rfIgnoreCase the
// search ignores letter case. An empty OldPattern leaves S unchanged.
String StringReplace(std::u16string_view s, std::u16string_view oldPattern, std::u16string_view newPattern,
                     TReplaceFlags flags);
AnsiString StringReplace(std::string_view s, std::string_view oldPattern, std::string_view newPattern,
                         TReplaceFlags flags);

// Every line break (CR, LF, CR LF and LF CR) becomes the style's break.
String AdjustLineBreaks(std::u16string_view s, TTextLineBreakStyle style = tlbsCRLF);
AnsiString AdjustLineBreaks(std::string_view s, TTextLineBreakStyle style = tlbsCRLF);

// Splits S at every character of Delimiters; empty parts are kept.
TStringDynArray SplitString(std::u16string_view s, std::u16string_view delimiters);

// --- Comparison ---------------------------------------------------------------------------

// Ordinal: < 0, 0 or > 0 (the difference of the first differing characters, else of the
// lengths).
Integer CompareStr(std::u16string_view a, std::u16string_view b);
Integer CompareStr(std::string_view a, std::string_view b);
// Ordinal after folding ASCII letters to upper case.
Integer CompareText(std::u16string_view a, std::u16string_view b);
Integer CompareText(std::string_view a, std::string_view b);
bool SameStr(std::u16string_view a, std::u16string_view b);
bool SameStr(std::string_view a, std::string_view b);
bool SameText(std::u16string_view a, std::u16string_view b);
bool SameText(std::string_view a, std::string_view b);
// Locale-aware (see Collation.h): -1, 0 or 1.
Integer AnsiCompareStr(std::u16string_view a, std::u16string_view b);
Integer AnsiCompareStr(std::string_view a, std::string_view b);
Integer AnsiCompareText(std::u16string_view a, std::u16string_view b);
Integer AnsiCompareText(std::string_view a, std::string_view b);
bool AnsiSameStr(std::u16string_view a, std::u16string_view b);
bool AnsiSameStr(std::string_view a, std::string_view b);
bool AnsiSameText(std::u16string_view a, std::u16string_view b);
bool AnsiSameText(std::string_view a, std::string_view b);

// Prefix, suffix and containment tests; the Text forms ignore letter case.
bool StartsStr(std::u16string_view subText, std::u16string_view text);
bool EndsStr(std::u16string_view subText, std::u16string_view text);
bool StartsText(std::u16string_view subText, std::u16string_view text);
bool EndsText(std::u16string_view subText, std::u16string_view text);
bool ContainsStr(std::u16string_view text, std::u16string_view subText);
bool ContainsText(std::u16string_view text, std::u16string_view subText);

// --- Quoting ------------------------------------------------------------------------------

// Encloses S in Quote and doubles every Quote inside it.
String AnsiQuotedStr(std::u16string_view s, Char quote);
AnsiString AnsiQuotedStr(std::string_view s, AnsiChar quote);
String QuotedStr(std::u16string_view s);
AnsiString QuotedStr(std::string_view s);
// When Src starts with Quote: returns the quoted text with doubled quotes made single and
// advances Src past the closing quote (to its end when there is none). Otherwise returns
// "" and leaves Src alone.
String AnsiExtractQuotedStr(std::u16string_view& src, Char quote);
AnsiString AnsiExtractQuotedStr(std::string_view& src, AnsiChar quote);
// The unquoted text of S when S is one quoted text; S itself otherwise.
String AnsiDequotedStr(std::u16string_view s, Char quote);
AnsiString AnsiDequotedStr(std::string_view s, AnsiChar quote);

// --- Numbers and Booleans -----------------------------------------------------------------

String IntToStr(Integer value);
String IntToStr(Int64 value);
String UIntToStr(Cardinal value);
String UIntToStr(UInt64 value);
// Upper-case hexadecimal with at least Digits digits; negative values show their
// two's-complement bits at the argument's width.
String IntToHex(Integer value, Integer digits);
String IntToHex(Int64 value, Integer digits);

// Decimal with an optional sign, or hexadecimal after "$", "0x" or "x" (an optional sign
// first). Leading blanks are skipped; anything after the number is an error. Hexadecimal
// takes the full bit width ("$FFFFFFFF" is -1 as an Integer); decimal values out of range
// are errors. Failure raises EConvertError "'%s' is not a valid integer value".
Integer StrToInt(std::u16string_view s);
Int64 StrToInt64(std::u16string_view s);
Integer StrToIntDef(std::u16string_view s, Integer defaultValue);
Int64 StrToInt64Def(std::u16string_view s, Int64 defaultValue);
bool TryStrToInt(std::u16string_view s, Integer& value);
bool TryStrToInt64(std::u16string_view s, Int64& value);

// "-1"/"0", or "True"/"False" with UseBoolStrs.
String BoolToStr(bool value, bool useBoolStrs = false);
// "True"/"False" in any case, or an integer (non-zero is true), surrounding blanks allowed.
// Failure raises EConvertError "'%s' is not a valid boolean value".
bool StrToBool(std::u16string_view s);
bool StrToBoolDef(std::u16string_view s, bool defaultValue);
bool TryStrToBool(std::u16string_view s, bool& value);
