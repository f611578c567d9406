/*
 * Implements the free string functions over UTF-16 text and 8-bit text: searching, slicing,
 * trimming, case, replacing, comparing, quoting, and conversion to and from numbers and Booleans.
 * Where one algorithm suits both widths, the public overloads are thin calls into a template in
 * the unnamed namespace, so a change to a template reaches several functions at once. Positions
 * taken and returned are 1-based, with 0 for "not found", and the templates convert them to
 * zero-based offsets. Case is handled at three levels: ASCII letters alone, a length-preserving
 * Unicode fold for searches, and full ICU conversion. No state is kept between calls.
 */
#include "platform/rtl/Strings.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Collation.h"
#include "platform/rtl/Exceptions.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

template <typename C>
using View = std::basic_string_view<C>;
template <typename C>
using Str = std::basic_string<C>;

// Finds sub at or after the 1-based offset. PosT("b", "abcb", 3) searches from zero-based 2, finds
// the unit at 3 and returns 4. An empty sub, an offset below 1 or one past the end gives 0.
template <typename C>
Integer PosT(View<C> sub, View<C> s, Integer offset) {
    if (sub.empty() || offset < 1 || static_cast<std::size_t>(offset) > s.size()) return 0;
    auto found = s.find(sub, static_cast<std::size_t>(offset - 1));
    return found == View<C>::npos ? 0 : static_cast<Integer>(found + 1);
}

// An index below 1 is taken as 1 without shortening count, so CopyT("abc", 0, 2) is "ab". A start
// past the end or a count of zero or less gives an empty string, and a count that is too large
// stops at the end.
template <typename C>
Str<C> CopyT(View<C> s, Integer index, Integer count) {
    std::size_t start = index < 1 ? 0 : static_cast<std::size_t>(index - 1);
    if (count <= 0 || start >= s.size()) return {};
    return Str<C>(s.substr(start, static_cast<std::size_t>(count)));
}

// Unlike CopyT, an index below 1 is not moved to the start: the string stays untouched. A count
// reaching past the end removes the tail.
template <typename C>
void DeleteT(Str<C>& s, Integer index, Integer count) {
    if (index < 1 || count <= 0 || static_cast<std::size_t>(index) > s.size()) return;
    s.erase(static_cast<std::size_t>(index - 1), static_cast<std::size_t>(count));
}

// The position is clamped at both ends: an index below 1 inserts in front, and one beyond the
// length appends. The clamp also keeps std::basic_string::insert from throwing out_of_range.
template <typename C>
void InsertT(View<C> source, Str<C>& s, Integer index) {
    std::size_t at = index < 1 ? 0 : std::min(static_cast<std::size_t>(index - 1), s.size());
    s.insert(at, source);
}

template <typename C>
Str<C> RightT(View<C> s, Integer count) {
    if (count <= 0) return {};
    std::size_t n = std::min(static_cast<std::size_t>(count), s.size());
    return Str<C>(s.substr(s.size() - n));
}

// Strips blanks and control characters, that is units up to 0x20, by narrowing the half-open range
// [b, e). The comparison is unsigned because a plain char may be signed, and bytes from 0x80 up
// would then be negative and be trimmed too. Text of nothing but blanks ends with b equal to e and
// gives an empty string.
template <typename C>
Str<C> TrimT(View<C> s, bool left, bool right) {
    std::size_t b = 0, e = s.size();
    if (left)
        while (b < e && static_cast<std::make_unsigned_t<C>>(s[b]) <= 0x20) ++b;
    if (right)
        while (e > b && static_cast<std::make_unsigned_t<C>>(s[e - 1]) <= 0x20) --e;
    return Str<C>(s.substr(b, e - b));
}

// Changes a to z and returns other units as they are, so accented letters are not touched and the
// result does not depend on a locale.
template <typename C>
C AsciiUpper(C c) {
    return (c >= C('a') && c <= C('z')) ? C(c - ('a' - 'A')) : c;
}
template <typename C>
C AsciiLower(C c) {
    return (c >= C('A') && c <= C('Z')) ? C(c + ('a' - 'A')) : c;
}

template <typename C, typename F>
Str<C> MapT(View<C> s, F f) {
    Str<C> out(s);
    for (C& c : out) c = f(c);
    return out;
}

// Compares unit by unit and returns the first difference, otherwise the difference in length;
// callers should use the sign. "a" against "B" gives 97 - 66 = 31 without folding, but 65 - 66 =
// -1 with it. Units are compared unsigned, so bytes from 0x80 up sort after ASCII.
template <typename C>
Integer CompareT(View<C> a, View<C> b, bool foldAscii) {
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        using U = std::make_unsigned_t<C>;
        Integer ca = static_cast<U>(foldAscii ? AsciiUpper(a[i]) : a[i]);
        Integer cb = static_cast<U>(foldAscii ? AsciiUpper(b[i]) : b[i]);
        if (ca != cb) return ca - cb;
    }
    return static_cast<Integer>(a.size()) - static_cast<Integer>(b.size());
}

// Simple (length-preserving) Unicode case folding of one UTF-16 unit, used where a search
// must ignore case and positions must stay those of the original text.
Char FoldUnit(Char c) {
    if (c < 0x80) return AsciiUpper(c);
    // Half of a surrogate pair has no case of its own, so characters outside the basic plane are
    // compared exactly.
    if (c >= 0xD800 && c <= 0xDFFF) return c;
    UChar32 u = u_toupper(static_cast<UChar32>(c));
    // An uppercase form that needs two units would shift later positions, so the original unit is
    // kept in that case.
    return u <= 0xFFFF ? static_cast<Char>(u) : c;
}

String FoldString(std::u16string_view s) {
    String out(s);
    for (Char& c : out) c = FoldUnit(c);
    return out;
}

// Searches in searchS for searchOld but copies from s, so a caller ignoring case can pass folded
// copies. Both searched texts must have the same lengths as their originals, since offsets found
// in one are used in the other. Inserted text is not searched again and matches do not overlap:
// replacing "aa" by "b" in "aaa" gives "ba".
template <typename C>
Str<C> ReplaceT(View<C> s, View<C> oldPattern, View<C> newPattern, bool all, View<C> searchS, View<C> searchOld) {
    // An empty pattern would match at every position without advancing from, and the loop would
    // not end when all is set.
    if (oldPattern.empty()) return Str<C>(s);
    Str<C> out;
    std::size_t from = 0;
    while (from <= s.size()) {
        auto found = searchS.find(searchOld, from);
        if (found == View<C>::npos) break;
        out.append(s.substr(from, found - from));
        out.append(newPattern);
        from = found + oldPattern.size();
        if (!all) break;
    }
    out.append(s.substr(std::min(from, s.size())));
    return out;
}

// Rewrites line breaks to the given style. CR LF, LF CR, a lone CR and a lone LF each count as one
// break.
template <typename C>
Str<C> AdjustT(View<C> s, TTextLineBreakStyle style) {
    Str<C> out;
    out.reserve(s.size() + s.size() / 16);
    auto lineBreak = [&] {
        if (style == tlbsCRLF) out.push_back(C('\r'));
        out.push_back(C('\n'));
    };
    for (std::size_t i = 0; i < s.size(); ++i) {
        C c = s[i];
        if (c == C('\r') || c == C('\n')) {
            lineBreak();
            // The partner is the opposite character, so two equal ones stay two breaks. In
            // "a\r\n\nb" the CR takes the first LF with it and the second LF makes a break of its
            // own, which keeps the empty line.
            C pair = c == C('\r') ? C('\n') : C('\r');
            if (i + 1 < s.size() && s[i + 1] == pair) ++i;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// Encloses s in quote and doubles the quotes inside it, the form ExtractQuotedT reads back: it's
// becomes 'it''s'.
template <typename C>
Str<C> QuotedT(View<C> s, C quote) {
    Str<C> out;
    out.reserve(s.size() + 2);
    out.push_back(quote);
    for (C c : s) {
        out.push_back(c);
        if (c == quote) out.push_back(quote);
    }
    out.push_back(quote);
    return out;
}

// Reads one quoted item from the front of src and advances src past it, so a caller can go on
// parsing from there. With src at 'a''b',c it returns a'b and leaves ,c behind. If src does not
// begin with quote, the result is empty and src does not move.
template <typename C>
Str<C> ExtractQuotedT(View<C>& src, C quote) {
    if (src.empty() || src.front() != quote) return {};
    Str<C> out;
    std::size_t i = 1;
    while (i < src.size()) {
        if (src[i] == quote) {
            // A doubled quote stands for one quote in the text; both units are skipped so that the
            // second is not taken as the closing one.
            if (i + 1 < src.size() && src[i + 1] == quote) {
                out.push_back(quote);
                i += 2;
                continue;
            }
            ++i;  // past the closing quote
            src.remove_prefix(i);
            return out;
        }
        out.push_back(src[i++]);
    }
    // No closing quote was found: the whole input is consumed and the text gathered so far is
    // returned. An empty src therefore does not tell a caller whether the item was closed.
    src.remove_prefix(src.size());
    return out;
}

// Works on a copy of the view, since what is left in rest helps to decide the result. Plain abc
// comes back unchanged, 'abc' x gives abc, and '' gives an empty string because both of its ends
// are quotes.
template <typename C>
Str<C> DequotedT(View<C> s, C quote) {
    View<C> rest = s;
    Str<C> result = ExtractQuotedT(rest, quote);
    // Nothing quoted, or an unterminated quote: S is kept as it is. Text after a closing
    // quote is dropped, as the host does.
    if ((result.empty() || rest.empty()) && !s.empty() && (s.front() != quote || s.back() != quote))
        return Str<C>(s);
    return result;
}

template <typename C>
Str<C> DupeT(View<C> s, Integer count) {
    Str<C> out;
    if (count <= 0) return out;
    // The early return above matters here: a negative count cast to size_t would ask for an
    // enormous reservation.
    out.reserve(s.size() * static_cast<std::size_t>(count));
    for (Integer i = 0; i < count; ++i) out.append(s);
    return out;
}

[[noreturn]] void ConvertErrorInteger(std::u16string_view s) {
    throw EConvertError(u"'" + String(s) + u"' is not a valid integer value");
}

// Parses the host's integer syntax into the bits of a value of Bits width. Decimal values
// must fit the signed range; hexadecimal ones may use every bit.
template <typename T>
bool ParseInteger(std::u16string_view s, T& value) {
    using U = std::make_unsigned_t<T>;
    // Leading blanks and tabs are skipped, but trailing ones are not, so " 12" parses and "12 "
    // fails. The value is written just before success is returned, so a failed parse leaves the
    // caller's variable as it was.
    std::size_t i = 0;
    while (i < s.size() && (s[i] == u' ' || s[i] == u'\t')) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) negative = s[i++] == u'-';
    bool hex = false;
    // The sign comes before the hexadecimal prefix, as in -$10. The prefix may be $, x or 0x; a
    // lone 0 is still read as decimal because the last form needs the x after it.
    if (i < s.size() && s[i] == u'$') {
        hex = true;
        ++i;
    } else if (i < s.size() && (s[i] == u'x' || s[i] == u'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < s.size() && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')) {
        hex = true;
        i += 2;
    }
    // Catches empty text, a sign alone and a prefix with no digits after it.
    if (i >= s.size()) return false;
    U acc = 0;
    // The magnitude is built unsigned, and a negative decimal may be one larger than the positive
    // maximum. For a 32-bit T that admits -2147483648 while 2147483648 is refused. Hexadecimal may
    // fill all the bits, so $FFFFFFFF gives -1.
    U limit = hex ? std::numeric_limits<U>::max()
                  : static_cast<U>(std::numeric_limits<T>::max()) + (negative ? 1u : 0u);
    unsigned base = hex ? 16 : 10;
    for (; i < s.size(); ++i) {
        Char c = s[i];
        unsigned digit;
        if (c >= u'0' && c <= u'9') digit = c - u'0';
        else if (hex && c >= u'a' && c <= u'f') digit = c - u'a' + 10;
        else if (hex && c >= u'A' && c <= u'F') digit = c - u'A' + 10;
        else return false;
        // Tests before multiplying, because an unsigned overflow would wrap unnoticed. With limit
        // 2147483647, acc 214748364 and digit 8, (limit - 8) / 10 is 214748363, so the digit is
        // refused; a digit of 7 would pass.
        if (acc > (limit - digit) / base) return false;
        acc = acc * base + digit;
    }
    // Negating in unsigned arithmetic is defined for all values, including the magnitude of the
    // smallest T, which has no positive counterpart in T.
    if (negative) acc = U(0) - acc;
    value = static_cast<T>(acc);
    return true;
}

// Digits come out lowest first and are reversed at the end. The loop tests after its body so that
// zero gives "0" rather than an empty string. It expects an unsigned T.
template <typename T>
String UnsignedToStr(T v) {
    String out;
    do {
        out.push_back(static_cast<Char>(u'0' + v % 10));
        v /= 10;
    } while (v);
    std::reverse(out.begin(), out.end());
    return out;
}

template <typename T>
String SignedToStr(T v) {
    using U = std::make_unsigned_t<T>;
    if (v >= 0) return UnsignedToStr(static_cast<U>(v));
    // The magnitude is taken in the unsigned type because negating the smallest T directly would
    // overflow.
    return u"-" + UnsignedToStr(static_cast<U>(U(0) - static_cast<U>(v)));
}

// digits is a minimum width and never cuts: 255 with 4 gives "00FF", and with 1 gives "FF". U must
// be unsigned, or shifting a negative value right would not bring it to zero and the loop would
// not end.
template <typename U>
String HexT(U v, Integer digits) {
    static constexpr char16_t Digits[] = u"0123456789ABCDEF";
    String out;
    do {
        out.push_back(Digits[v & 0xF]);
        v >>= 4;
    } while (v);
    while (static_cast<Integer>(out.size()) < digits) out.push_back(u'0');
    std::reverse(out.begin(), out.end());
    return out;
}

}  // namespace

// --- Searching and slicing -------------------------------------------------------------

Integer Pos(std::u16string_view sub, std::u16string_view s, Integer offset) { return PosT(sub, s, offset); }
Integer Pos(std::string_view sub, std::string_view s, Integer offset) { return PosT(sub, s, offset); }
Integer PosEx(std::u16string_view sub, std::u16string_view s, Integer offset) { return PosT(sub, s, offset); }
Integer PosEx(std::string_view sub, std::string_view s, Integer offset) { return PosT(sub, s, offset); }

// The Copy, LeftStr and MidStr overloads share CopyT and so its clamping; LeftStr is a copy from
// position 1.
String Copy(std::u16string_view s, Integer index, Integer count) { return CopyT(s, index, count); }
AnsiString Copy(std::string_view s, Integer index, Integer count) { return CopyT(s, index, count); }
void Delete(String& s, Integer index, Integer count) { DeleteT(s, index, count); }
void Delete(AnsiString& s, Integer index, Integer count) { DeleteT(s, index, count); }
void Insert(std::u16string_view source, String& s, Integer index) { InsertT(source, s, index); }
void Insert(std::string_view source, AnsiString& s, Integer index) { InsertT(source, s, index); }

String LeftStr(std::u16string_view s, Integer count) { return CopyT(s, 1, count); }
AnsiString LeftStr(std::string_view s, Integer count) { return CopyT(s, 1, count); }
String RightStr(std::u16string_view s, Integer count) { return RightT(s, count); }
AnsiString RightStr(std::string_view s, Integer count) { return RightT(s, count); }
String MidStr(std::u16string_view s, Integer start, Integer count) { return CopyT(s, start, count); }
AnsiString MidStr(std::string_view s, Integer start, Integer count) { return CopyT(s, start, count); }

// Returns the 1-based position of the last unit in s that is one of delimiters, or 0. The
// delimiters are separate characters, not a sequence to match.
Integer LastDelimiter(std::u16string_view delimiters, std::u16string_view s) {
    auto found = s.find_last_of(delimiters);
    return found == std::u16string_view::npos ? 0 : static_cast<Integer>(found + 1);
}

bool IsDelimiter(std::u16string_view delimiters, std::u16string_view s, Integer index) {
    if (index < 1 || static_cast<std::size_t>(index) > s.size()) return false;
    return delimiters.find(s[static_cast<std::size_t>(index - 1)]) != std::u16string_view::npos;
}

// The range test must come before the cast: U+0141 narrowed to 8 bits would become 0x41 and match
// "A". Bytes of the set are matched by their numeric value, without a code page conversion.
bool CharInSet(Char c, std::string_view set) {
    return c <= 0xFF && set.find(static_cast<char>(c)) != std::string_view::npos;
}
bool CharInSet(AnsiChar c, std::string_view set) { return set.find(c) != std::string_view::npos; }

// --- Trimming, case and building ----------------------------------------------------------

String Trim(std::u16string_view s) { return TrimT(s, true, true); }
AnsiString Trim(std::string_view s) { return TrimT(s, true, true); }
String TrimLeft(std::u16string_view s) { return TrimT(s, true, false); }
AnsiString TrimLeft(std::string_view s) { return TrimT(s, true, false); }
String TrimRight(std::u16string_view s) { return TrimT(s, false, true); }
AnsiString TrimRight(std::string_view s) { return TrimT(s, false, true); }

// UpperCase and LowerCase change ASCII letters alone, in both widths; the AnsiUpperCase and
// AnsiLowerCase functions below convert the other letters as well.
String UpperCase(std::u16string_view s) { return MapT(s, AsciiUpper<Char>); }
AnsiString UpperCase(std::string_view s) { return MapT(s, AsciiUpper<char>); }
String LowerCase(std::u16string_view s) { return MapT(s, AsciiLower<Char>); }
AnsiString LowerCase(std::string_view s) { return MapT(s, AsciiLower<char>); }

namespace {
// Converts the whole text at once, so the result may differ in length from s. The empty locale
// name selects ICU's root rules, which keeps the result independent of the user's language. If ICU
// reports a failure, the text is returned unconverted.
String IcuCase(std::u16string_view s, bool upper) {
    if (s.empty()) return {};
    auto convert = upper ? u_strToUpper : u_strToLower;
    String out(s.size(), u'\0');
    UErrorCode status = U_ZERO_ERROR;
    // The first try assumes an unchanged length. A result that fills the buffer exactly has no
    // room for a terminating zero, which ICU reports as a warning and not as a failure.
    int32_t n = convert(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()),
                        reinterpret_cast<const UChar*>(s.data()), static_cast<int32_t>(s.size()), "", &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        // Some letters grow ("ß" becomes "SS"): retry with the size ICU asked for.
        out.assign(static_cast<std::size_t>(n), u'\0');
        // ICU functions return at once when the status passed in already holds an error, so it
        // must be reset before the retry.
        status = U_ZERO_ERROR;
        n = convert(reinterpret_cast<UChar*>(out.data()), n, reinterpret_cast<const UChar*>(s.data()),
                    static_cast<int32_t>(s.size()), "", &status);
    }
    if (U_FAILURE(status)) return String(s);
    // n is the length in units actually written, so this drops the unused tail when the result is
    // shorter than the buffer.
    out.resize(static_cast<std::size_t>(n));
    return out;
}
}  // namespace

String AnsiUpperCase(std::u16string_view s) { return IcuCase(s, true); }
// The 8-bit forms pass through UTF-16, so letters beyond ASCII in the ANSI code page are converted
// too.
AnsiString AnsiUpperCase(std::string_view s) { return StringToAnsi(IcuCase(AnsiToString(s), true)); }
String AnsiLowerCase(std::u16string_view s) { return IcuCase(s, false); }
AnsiString AnsiLowerCase(std::string_view s) { return StringToAnsi(IcuCase(AnsiToString(s), false)); }

// The test on count keeps a negative value from becoming a huge size_t; zero or less gives an
// empty string.
String StringOfChar(Char c, Integer count) { return count > 0 ? String(static_cast<std::size_t>(count), c) : String(); }
AnsiString StringOfChar(AnsiChar c, Integer count) {
    return count > 0 ? AnsiString(static_cast<std::size_t>(count), c) : AnsiString();
}
String DupeString(std::u16string_view s, Integer count) { return DupeT(s, count); }
AnsiString DupeString(std::string_view s, Integer count) { return DupeT(s, count); }

// Reversing by units leaves each surrogate pair in the order low, high, which is not valid UTF-16.
// The loop swaps such pairs back and steps over them, so a character made of two units survives.
String ReverseString(std::u16string_view s) {
    String out(s.rbegin(), s.rend());
    for (std::size_t i = 0; i + 1 < out.size(); ++i) {
        if (out[i] >= 0xDC00 && out[i] <= 0xDFFF && out[i + 1] >= 0xD800 && out[i + 1] <= 0xDBFF) {
            std::swap(out[i], out[i + 1]);
            ++i;
        }
    }
    return out;
}
AnsiString ReverseString(std::string_view s) { return AnsiString(s.rbegin(), s.rend()); }

String StringReplace(std::u16string_view s, std::u16string_view oldPattern, std::u16string_view newPattern,
                     TReplaceFlags flags) {
    bool all = flags.Contains(rfReplaceAll);
    if (!flags.Contains(rfIgnoreCase)) return ReplaceT(s, oldPattern, newPattern, all, s, oldPattern);
    String foldedS = FoldString(s), foldedOld = FoldString(oldPattern);
    // Char is named because String arguments do not let the compiler deduce the view's character
    // type. The folded copies keep the original lengths, as ReplaceT requires, and are used for
    // finding matches alone: the output keeps the case of s and newPattern.
    return ReplaceT<Char>(s, oldPattern, newPattern, all, foldedS, foldedOld);
}

AnsiString StringReplace(std::string_view s, std::string_view oldPattern, std::string_view newPattern,
                         TReplaceFlags flags) {
    bool all = flags.Contains(rfReplaceAll);
    if (!flags.Contains(rfIgnoreCase)) return ReplaceT(s, oldPattern, newPattern, all, s, oldPattern);
    // Single-byte pages keep one byte per character, so the folded copies line up with S.
    if (CodePageMaxCharSize(CP_ACP) == 1) {
        AnsiString foldedS = StringToAnsi(FoldString(AnsiToString(s)));
        AnsiString foldedOld = StringToAnsi(FoldString(AnsiToString(oldPattern)));
        if (foldedS.size() == s.size() && foldedOld.size() == oldPattern.size())
            return ReplaceT<char>(s, oldPattern, newPattern, all, foldedS, foldedOld);
    }
    // Reached for multi-byte code pages, or when a folded copy came out with a different length.
    // Byte offsets would not line up then, so the work is done in UTF-16, where folding keeps
    // positions.
    return StringToAnsi(StringReplace(AnsiToString(s), AnsiToString(oldPattern), AnsiToString(newPattern), flags));
}

String AdjustLineBreaks(std::u16string_view s, TTextLineBreakStyle style) { return AdjustT(s, style); }
AnsiString AdjustLineBreaks(std::string_view s, TTextLineBreakStyle style) { return AdjustT(s, style); }

// Splits at each character found in delimiters and keeps empty parts: "a,,b" gives "a", "" and
// "b", and "a," gives "a" and "". Empty text gives no parts at all, not one empty part.
TStringDynArray SplitString(std::u16string_view s, std::u16string_view delimiters) {
    TStringDynArray parts;
    if (s.empty()) return parts;
    std::size_t start = 0;
    for (;;) {
        auto found = s.find_first_of(delimiters, start);
        if (found == std::u16string_view::npos) {
            parts.emplace_back(s.substr(start));
            return parts;
        }
        parts.emplace_back(s.substr(start, found - start));
        // After a delimiter at the very end, start equals the length; the next search finds
        // nothing and substr gives the final empty part.
        start = found + 1;
    }
}

// --- Comparison ---------------------------------------------------------------------------

Integer CompareStr(std::u16string_view a, std::u16string_view b) { return CompareT(a, b, false); }
Integer CompareStr(std::string_view a, std::string_view b) { return CompareT(a, b, false); }
Integer CompareText(std::u16string_view a, std::u16string_view b) { return CompareT(a, b, true); }
Integer CompareText(std::string_view a, std::string_view b) { return CompareT(a, b, true); }
// By bytes: a statement is compared with the one last sent at every open, and a byte
// comparison costs a fraction of one character by character.
bool SameStr(std::u16string_view a, std::u16string_view b) {
    // The test for empty keeps memcmp from being handed the null pointer an empty view may hold.
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0);
}
bool SameStr(std::string_view a, std::string_view b) { return a == b; }
// Folding ASCII letters does not change a length, so texts of different size can be rejected
// before any character is read.
bool SameText(std::u16string_view a, std::u16string_view b) { return a.size() == b.size() && CompareText(a, b) == 0; }
bool SameText(std::string_view a, std::string_view b) { return a.size() == b.size() && CompareText(a, b) == 0; }

// The ordering comparisons go through the collation and the 8-bit ones are converted to UTF-16
// first. AnsiSameStr is different: it tests for identical units and does not consult the
// collation.
Integer AnsiCompareStr(std::u16string_view a, std::u16string_view b) { return CollateCompare(a, b, 0); }
Integer AnsiCompareStr(std::string_view a, std::string_view b) {
    return CollateCompare(AnsiToString(a), AnsiToString(b), 0);
}
Integer AnsiCompareText(std::u16string_view a, std::u16string_view b) {
    return CollateCompare(a, b, NORM_IGNORECASE);
}
Integer AnsiCompareText(std::string_view a, std::string_view b) {
    return CollateCompare(AnsiToString(a), AnsiToString(b), NORM_IGNORECASE);
}
bool AnsiSameStr(std::u16string_view a, std::u16string_view b) { return a == b; }
bool AnsiSameStr(std::string_view a, std::string_view b) { return a == b; }
bool AnsiSameText(std::u16string_view a, std::u16string_view b) { return CollateSame(a, b, NORM_IGNORECASE); }
bool AnsiSameText(std::string_view a, std::string_view b) {
    return CollateSame(AnsiToString(a), AnsiToString(b), NORM_IGNORECASE);
}

// An empty subText counts as found in the Starts, Ends and Contains functions, whereas Pos returns
// 0 for it.
bool StartsStr(std::u16string_view subText, std::u16string_view text) { return text.starts_with(subText); }
bool EndsStr(std::u16string_view subText, std::u16string_view text) { return text.ends_with(subText); }
// Taking a slice of subText's length before folding works because FoldString replaces unit by
// unit. A letter such as "ß" therefore does not match "SS" here.
bool StartsText(std::u16string_view subText, std::u16string_view text) {
    return subText.size() <= text.size() && FoldString(text.substr(0, subText.size())) == FoldString(subText);
}
bool EndsText(std::u16string_view subText, std::u16string_view text) {
    return subText.size() <= text.size() &&
           FoldString(text.substr(text.size() - subText.size())) == FoldString(subText);
}
bool ContainsStr(std::u16string_view text, std::u16string_view subText) {
    return text.find(subText) != std::u16string_view::npos;
}
bool ContainsText(std::u16string_view text, std::u16string_view subText) {
    return FoldString(text).find(FoldString(subText)) != String::npos;
}

// --- Quoting ------------------------------------------------------------------------------

String AnsiQuotedStr(std::u16string_view s, Char quote) { return QuotedT(s, quote); }
AnsiString AnsiQuotedStr(std::string_view s, AnsiChar quote) { return QuotedT(s, quote); }
String QuotedStr(std::u16string_view s) { return QuotedT(s, u'\''); }
AnsiString QuotedStr(std::string_view s) { return QuotedT(s, '\''); }
// src is the caller's own view and is moved past the item read, so repeated calls can walk through
// a list.
String AnsiExtractQuotedStr(std::u16string_view& src, Char quote) { return ExtractQuotedT(src, quote); }
AnsiString AnsiExtractQuotedStr(std::string_view& src, AnsiChar quote) { return ExtractQuotedT(src, quote); }
String AnsiDequotedStr(std::u16string_view s, Char quote) { return DequotedT(s, quote); }
AnsiString AnsiDequotedStr(std::string_view s, AnsiChar quote) { return DequotedT(s, quote); }

// --- Numbers and Booleans -----------------------------------------------------------------

String IntToStr(Integer value) { return SignedToStr(value); }
String IntToStr(Int64 value) { return SignedToStr(value); }
String UIntToStr(Cardinal value) { return UnsignedToStr(value); }
String UIntToStr(UInt64 value) { return UnsignedToStr(value); }
// The cast to the unsigned type of the same width makes negative values show their two's
// complement bits, so -1 as an Int64 gives sixteen F digits.
String IntToHex(Integer value, Integer digits) { return HexT(static_cast<Cardinal>(value), digits); }
String IntToHex(Int64 value, Integer digits) { return HexT(static_cast<UInt64>(value), digits); }

bool TryStrToInt(std::u16string_view s, Integer& value) { return ParseInteger(s, value); }
bool TryStrToInt64(std::u16string_view s, Int64& value) { return ParseInteger(s, value); }

// v needs no initial value: ConvertErrorInteger does not return, so v is read only after a
// successful parse. Text that is malformed or out of range raises EConvertError.
Integer StrToInt(std::u16string_view s) {
    Integer v;
    if (!ParseInteger(s, v)) ConvertErrorInteger(s);
    return v;
}
Int64 StrToInt64(std::u16string_view s) {
    Int64 v;
    if (!ParseInteger(s, v)) ConvertErrorInteger(s);
    return v;
}
// The default covers both malformed text and values that do not fit, with no way for the caller to
// tell them apart.
Integer StrToIntDef(std::u16string_view s, Integer defaultValue) {
    Integer v;
    return ParseInteger(s, v) ? v : defaultValue;
}
Int64 StrToInt64Def(std::u16string_view s, Int64 defaultValue) {
    Int64 v;
    return ParseInteger(s, v) ? v : defaultValue;
}

// Both forms are read back by TryStrToBool: the words by name, and "-1" and "0" as numbers.
String BoolToStr(bool value, bool useBoolStrs) {
    if (useBoolStrs) return value ? u"True" : u"False";
    return value ? u"-1" : u"0";
}

// Accepts True and False in any ASCII case, or an integer in the syntax of ParseInteger, where
// nonzero means true: "$0" is false and "-1" is true. The text is trimmed first, so trailing
// blanks are allowed here though StrToInt refuses them. On failure value is not changed.
bool TryStrToBool(std::u16string_view s, bool& value) {
    String t = Trim(s);
    if (SameText(t, u"True")) {
        value = true;
        return true;
    }
    if (SameText(t, u"False")) {
        value = false;
        return true;
    }
    Int64 n;
    if (ParseInteger(std::u16string_view(t), n)) {
        value = n != 0;
        return true;
    }
    return false;
}

bool StrToBool(std::u16string_view s) {
    bool v;
    if (!TryStrToBool(s, v)) throw EConvertError(u"'" + String(s) + u"' is not a valid boolean value");
    return v;
}

bool StrToBoolDef(std::u16string_view s, bool defaultValue) {
    bool v;
    return TryStrToBool(s, v) ? v : defaultValue;
}
