/*
 * Converts text between byte code pages and UTF-16 and sorts UTF-16 units into character classes.
 * Both conversions check their arguments, resolve the page, convert the whole input into a
 * temporary string and leave it to CopyOut to report the size or copy the units. Failures return
 * through FailNls, which stores the last error and yields 0.
 */
#include "platform/win/Nls.h"

#include "platform/rtl/CodePage.h"
#include "platform/win/Locale.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string_view>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace {

int FailNls(LONG error) {
    SetLastError(static_cast<DWORD>(error));
    return 0;
}

// The page a caller names, with CP_ACP resolved; 0 when this system cannot convert it.
UINT ResolvePage(UINT codePage) {
    if (codePage == CP_ACP) return GetACP();
    return IsValidCodePage(codePage) ? codePage : 0;
}

// U8_NEXT moves i past one sequence and sets c negative when it is malformed or cut off by the end
// of the bytes, so one bad sequence fails the whole text.
bool ValidUtf8(std::string_view bytes) {
    const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
    const auto n = static_cast<int32_t>(bytes.size());
    for (int32_t i = 0; i < n;) {
        UChar32 c;
        U8_NEXT(s, i, n, c);
        if (c < 0) return false;
    }
    return true;
}

// Copies the converted units out as the platform does: the size needed when size is 0.
template <typename Unit>
int CopyOut(const std::basic_string<Unit>& converted, Unit* target, int size) {
    if (converted.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return FailNls(ERROR_INVALID_PARAMETER);
    const int needed = static_cast<int>(converted.size());
    if (size == 0) return needed;
    // Tested before the copy, so a target that is too small stays untouched.
    if (!target || size < needed) return FailNls(ERROR_INSUFFICIENT_BUFFER);
    std::copy(converted.begin(), converted.end(), target);
    return needed;
}

// Gives the number of units to convert: "abc" with length 3 gives 3, with -1 it gives 4. A length
// of 0 or more is taken as given, so zeros inside the text do not end it.
template <typename Unit>
std::size_t LengthOf(const Unit* text, int length) {
    if (length >= 0) return static_cast<std::size_t>(length);
    return std::char_traits<Unit>::length(text) + 1;  // the terminating zero is converted too
}

}  // namespace

int MultiByteToWideChar(UINT codePage, DWORD flags, const char* text, int length, LPWSTR target, int size) {
    if (!text || length == 0 || length < -1 || size < 0) return FailNls(ERROR_INVALID_PARAMETER);
    const UINT page = ResolvePage(codePage);
    if (!page) return FailNls(ERROR_INVALID_PARAMETER);
    if (page == CP_UTF8 && (flags & ~MB_ERR_INVALID_CHARS)) return FailNls(ERROR_INVALID_FLAGS);
    if (flags & ~(MB_PRECOMPOSED | MB_COMPOSITE | MB_USEGLYPHCHARS | MB_ERR_INVALID_CHARS))
        return FailNls(ERROR_INVALID_FLAGS);
    const std::string_view bytes(text, LengthOf(text, length));
    if (page == CP_UTF8 && (flags & MB_ERR_INVALID_CHARS) && !ValidUtf8(bytes))
        return FailNls(ERROR_NO_UNICODE_TRANSLATION);
    const String converted = page == CP_UTF8 ? Utf8ToString(bytes) : AnsiToString(bytes, page);
    return CopyOut(converted, target, size);
}

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR text, int length, char* target, int size,
                        const char* defaultChar, BOOL* usedDefaultChar) {
    if (!text || length == 0 || length < -1 || size < 0) return FailNls(ERROR_INVALID_PARAMETER);
    const UINT page = ResolvePage(codePage);
    if (!page) return FailNls(ERROR_INVALID_PARAMETER);
    if (page == CP_UTF8) {
        if (flags) return FailNls(ERROR_INVALID_FLAGS);
        if (defaultChar || usedDefaultChar) return FailNls(ERROR_INVALID_PARAMETER);
    }
    const std::u16string_view units(text, LengthOf(text, length));
    const std::string converted = page == CP_UTF8 ? StringToUtf8(units) : StringToAnsi(units, page);
    // Losses show up by converting the result back: a character replaced by '?' differs, while a
    // '?' that was in the text compares equal. This is set before CopyOut, so a size query reports
    // it too.
    if (usedDefaultChar) *usedDefaultChar = page != CP_UTF8 && AnsiToString(converted, page) != units;
    return CopyOut(converted, target, size);
}

BOOL GetStringTypeW(DWORD infoType, LPCWSTR text, int length, WORD* types) {
    if (!text || !types || length == 0 || length < -1) return FailNls(ERROR_INVALID_PARAMETER);
    if (infoType != CT_CTYPE1) return FailNls(ERROR_INVALID_FLAGS);
    const std::size_t n = LengthOf(text, length);
    for (std::size_t i = 0; i < n; ++i) {
        const UChar32 c = text[i];
        WORD f = 0;
        if (u_isupper(c)) f |= C1_UPPER;
        if (u_islower(c)) f |= C1_LOWER;
        if (u_isdigit(c)) f |= C1_DIGIT;
        if (u_isUWhiteSpace(c)) f |= C1_SPACE;
        // ICU counts '+' and '$' as symbols, not punctuation, so the second test adds the
        // printable ASCII characters that are neither letters, digits nor the space.
        if (u_ispunct(c) || (c < 0x80 && u_isprint(c) && !u_isalnum(c) && c != u' ')) f |= C1_PUNCT;
        if (u_iscntrl(c)) f |= C1_CNTRL;
        if (u_isblank(c)) f |= C1_BLANK;
        // ICU also accepts fullwidth letters and digits here; the limit keeps the flag to ASCII.
        if (c < 0x80 && u_isxdigit(c)) f |= C1_XDIGIT;
        if (u_isalpha(c)) f |= C1_ALPHA;
        if (u_isdefined(c) && !U16_IS_SURROGATE(c)) f |= C1_DEFINED;
        types[i] = f;
    }
    return TRUE;
}
