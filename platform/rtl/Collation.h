#pragma once
// Locale-aware string comparison over ICU collation, with the flag values of the platform's
// CompareString so callers pass what they always passed.
//
// Word sort (the default) compares as if hyphens and apostrophes were absent and only uses
// them to break a tie, so "coop" and "co-op" sort next to each other; SORT_STRINGSORT treats
// them as ordinary symbols. The process collation locale is taken from LC_ALL, LC_COLLATE
// or LANG (en-US for C, POSIX or nothing) when first needed, or set explicitly; the
// environment is read only then, and again when the locale is set back to "".

#include "platform/rtl/Types.h"

#include <cstdint>
#include <string>
#include <string_view>

constexpr Cardinal NORM_IGNORECASE = 0x00000001;
constexpr Cardinal NORM_IGNORENONSPACE = 0x00000002;
constexpr Cardinal NORM_IGNORESYMBOLS = 0x00000004;
constexpr Cardinal SORT_STRINGSORT = 0x00001000;

// CompareString's results.
constexpr Integer CSTR_LESS_THAN = 1;
constexpr Integer CSTR_EQUAL = 2;
constexpr Integer CSTR_GREATER_THAN = 3;

// The collation locale in BCP 47 form ("es-ES", "en-US").
String CollationLocale();
// Sets the collation locale of the process (tests, configuration); "" goes back to the one
// the environment names now.
void SetCollationLocale(const String& localeName);

// Compares in the process collation locale: -1, 0 or 1. Unknown flag bits are ignored.
Integer CollateCompare(std::u16string_view a, std::u16string_view b, Cardinal flags = 0);
// True when CollateCompare(a, b, flags) would answer 0. Names of plain ASCII letters, digits
// and '_', '$', '#' compare without the collator when the locale leaves those characters as
// the root order has them, so matching field and parameter names stays cheap.
bool CollateSame(std::u16string_view a, std::u16string_view b, Cardinal flags = 0);
// A key for finding names of plain characters (as CollateSame describes them) without the
// collator: two plain names that differ at most in the case of their letters have the same
// key; 0 for a name with any other character. Different names may share a key, so a match
// is confirmed with CollateSame.
std::uint64_t PlainNameKey(std::u16string_view name);
// True when, in the process locale, CollateSame(a, b, NORM_IGNORECASE) for two plain names
// answers as their letters do, so plain names of different keys are different names.
bool PlainNamesCollateByLetters();
// The same in an explicit locale.
Integer CollateCompareIn(const String& localeName, std::u16string_view a, std::u16string_view b,
                       Cardinal flags = 0);

// The platform form: CSTR_LESS_THAN, CSTR_EQUAL or CSTR_GREATER_THAN. A negative length
// means "up to the first zero character". Never fails for valid pointers.
Integer CompareString(const String& localeName, Cardinal flags, const Char* a, Integer lengthA, const Char* b,
                      Integer lengthB);

// Sort keys in the process collation locale: two keys compared byte by byte (unsigned, the
// shorter first when one is a prefix of the other) order as CollateCompare orders the texts
// with SORT_STRINGSORT and the same flags. The collator is looked up once, so a sort makes one
// key per text instead of a lookup per comparison. Used on the thread that made it.
class TCollationKeyMaker {
public:
    explicit TCollationKeyMaker(Cardinal flags);
    // Appends the key of s to out, without a terminator.
    void Append(std::u16string_view s, std::string& out) const;

private:
    void* FCollator;
};
