#include "testserver/OraFunctions.h"

#include "testserver/OraError.h"
#include "testserver/OraLob.h"
#include "testserver/OraNumberFunctions.h"
#include "testserver/OraTemporal.h"
#include "testserver/OraRowid.h"

#include <sqlite3.h>

#include <cctype>
#include <cmath>
#include <limits>
#include <string>

namespace {



OraNumber ToNumber(const OraValue& v) {
    switch (v.Type()) {
        case OraType::Number: return v.AsNumber();
        case OraType::Varchar2: return OraNumber::Parse(v.AsString());
        default: RaiseInconsistentTypes(OraType::Number, v.Type());
    }
}

OraDate ToDate(const OraValue& v) {
    switch (v.Type()) {
        case OraType::Date: return v.AsDate();
        case OraType::Varchar2: return ParseDate(v.AsString(), kDefaultDateModel);
        default: RaiseInconsistentTypes(OraType::Date, v.Type());
    }
}

// Days as a NUMBER to whole seconds.
Int64 DaysToSeconds(OraNumber days) {
    __int128 s = __int128(days.Scaled()) * kSecondsPerDay;
    __int128 q = s / OraNumber::kFactor, r = s % OraNumber::kFactor;
    if (2 * (r < 0 ? -r : r) >= OraNumber::kFactor) q += s < 0 ? -1 : 1;
    return Int64(q);
}

OraNumber SecondsToDays(Int64 seconds) {
    __int128 s = __int128(seconds) * OraNumber::kFactor;
    __int128 q = s / kSecondsPerDay, r = s % kSecondsPerDay;
    if (2 * (r < 0 ? -r : r) >= kSecondsPerDay) q += s < 0 ? -1 : 1;
    return OraNumber::FromScaled(Int64(q));
}

// A DATE moved by a count of days: the stand-in keeps years 1 to 9999, and one outside them
// is refused as the server refuses a year it cannot hold.
OraValue MovedDate(Int64 seconds, Int64 delta) {
    const OraDate moved = OraDate::FromEpochSeconds(seconds + delta);
    if (moved.Year() < 1 || moved.Year() > 9999) RaiseOra(kOraYearOutOfRange);
    return OraValue::Date(moved);
}

bool AnyNull(sqlite3_value** argv, int argc) {
    for (int k = 0; k < argc; ++k)
        if (sqlite3_value_type(argv[k]) == SQLITE_NULL) return true;
    return false;
}

OraValue Arg(sqlite3_value** argv, int k) { return ValueFromSqlite(argv[k]); }

// ---- arithmetic ----

OraValue Add(sqlite3_value** argv, int argc) {
    if (AnyNull(argv, argc)) return {};
    OraValue a = Arg(argv, 0), b = Arg(argv, 1);
    if (a.Type() == OraType::Date && b.Type() == OraType::Date) RaiseOra(975, "date + date not allowed");
    if (a.Type() == OraType::Date) return MovedDate(a.AsDate().EpochSeconds(), DaysToSeconds(ToNumber(b)));
    if (b.Type() == OraType::Date) return MovedDate(b.AsDate().EpochSeconds(), DaysToSeconds(ToNumber(a)));
    return OraValue::Number(ToNumber(a) + ToNumber(b));
}

OraValue Subtract(sqlite3_value** argv, int argc) {
    if (AnyNull(argv, argc)) return {};
    OraValue a = Arg(argv, 0), b = Arg(argv, 1);
    if (a.Type() == OraType::Date && b.Type() == OraType::Date)
        return OraValue::Number(SecondsToDays(a.AsDate().EpochSeconds() - b.AsDate().EpochSeconds()));
    if (a.Type() == OraType::Date) return MovedDate(a.AsDate().EpochSeconds(), -DaysToSeconds(ToNumber(b)));
    return OraValue::Number(ToNumber(a) - ToNumber(b));
}

OraValue Multiply(sqlite3_value** argv, int argc) {
    if (AnyNull(argv, argc)) return {};
    return OraValue::Number(ToNumber(Arg(argv, 0)) * ToNumber(Arg(argv, 1)));
}

OraValue Divide(sqlite3_value** argv, int argc) {
    if (AnyNull(argv, argc)) return {};
    return OraValue::Number(ToNumber(Arg(argv, 0)) / ToNumber(Arg(argv, 1)));
}

OraValue Negate(sqlite3_value** argv, int argc) {
    if (AnyNull(argv, argc)) return {};
    return OraValue::Number(-ToNumber(Arg(argv, 0)));
}

// ---- conversions ----

OraValue ToCharFunction(sqlite3_value** argv, int argc) {
    OraValue v = Arg(argv, 0);
    if (v.IsNull()) return {};
    if (argc < 2) return OraValue::String(v.ToText());
    if (sqlite3_value_type(argv[1]) == SQLITE_NULL) return {};
    std::string model = Arg(argv, 1).ToText();
    switch (v.Type()) {
        case OraType::Date: return OraValue::String(FormatDate(v.AsDate(), model));
        case OraType::Number: return OraValue::String(FormatNumber(v.AsNumber(), model));
        default: return OraValue::String(FormatNumber(OraNumber::Parse(v.AsString()), model));
    }
}

OraValue ToNumberFunction(sqlite3_value** argv, int) {
    OraValue v = Arg(argv, 0);
    return v.IsNull() ? OraValue() : OraValue::Number(ToNumber(v));
}

OraValue ToDateFunction(sqlite3_value** argv, int argc) {
    OraValue v = Arg(argv, 0);
    if (v.IsNull()) return {};
    if (argc < 2) return OraValue::Date(ToDate(v));
    if (sqlite3_value_type(argv[1]) == SQLITE_NULL) return {};
    if (v.Type() == OraType::Date) return v;
    return OraValue::Date(ParseDate(v.ToText(), Arg(argv, 1).ToText()));
}

// Text read by a model (the translator gives the default one); a DATE or a timestamp is
// taken as it is.
OraValue ToTimestampFunction(sqlite3_value** argv, int) {
    OraValue v = Arg(argv, 0);
    if (v.IsNull() || sqlite3_value_type(argv[1]) == SQLITE_NULL) return {};
    if (v.Type() == OraType::Date || IsTemporalType(v.Type()))
        return OraValue::Temporal(ConvertTemporal(v, OraType::Timestamp, 0));
    return OraValue::Temporal(ParseTimestamp(v.ToText(), Arg(argv, 1).ToText(), OraType::Timestamp));
}

// ---- text ----

// Byte offsets of the characters of a UTF-8 text, plus its end.
std::vector<size_t> CharacterOffsets(const std::string& s) {
    std::vector<size_t> offsets;
    for (size_t k = 0; k < s.size(); ++k)
        if ((static_cast<unsigned char>(s[k]) & 0xC0) != 0x80) offsets.push_back(k);
    offsets.push_back(s.size());
    return offsets;
}

OraValue Concat(sqlite3_value** argv, int) {
    return OraValue::String(Arg(argv, 0).ToText() + Arg(argv, 1).ToText());
}

OraValue Substr(sqlite3_value** argv, int argc) {
    if (AnyNull(argv, argc)) return {};
    std::string s = Arg(argv, 0).ToText();
    std::vector<size_t> offsets = CharacterOffsets(s);
    Int64 length = Int64(offsets.size()) - 1;
    Int64 start = ToNumber(Arg(argv, 1)).Truncated();
    if (start == 0) start = 1;
    if (start < 0) start += length + 1;
    if (start < 1 || start > length) return {};
    Int64 count = length - start + 1;
    if (argc > 2) {
        Int64 wanted = ToNumber(Arg(argv, 2)).Truncated();
        if (wanted < 1) return {};
        count = std::min(count, wanted);
    }
    size_t from = offsets[size_t(start - 1)], to = offsets[size_t(start - 1 + count)];
    return OraValue::String(s.substr(from, to - from));
}

OraValue Trim(sqlite3_value** argv, int argc) {
    if (AnyNull(argv, argc)) return {};
    std::string s = Arg(argv, 0).ToText();
    size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(' ');
    return OraValue::String(s.substr(b, e - b + 1));
}

OraValue Replace(sqlite3_value** argv, int argc) {
    OraValue v = Arg(argv, 0);
    if (v.IsNull()) return {};
    std::string s = v.ToText();
    std::string search = Arg(argv, 1).ToText();
    std::string replacement = argc > 2 ? Arg(argv, 2).ToText() : std::string();
    if (search.empty()) return OraValue::String(s);
    std::string out;
    size_t pos = 0;
    for (size_t hit; (hit = s.find(search, pos)) != std::string::npos; pos = hit + search.size())
        out += s.substr(pos, hit - pos) + replacement;
    out += s.substr(pos);
    return OraValue::String(out);
}

std::u32string Decode(const std::string& s) {
    std::u32string out;
    for (size_t k = 0; k < s.size();) {
        unsigned char c = s[k];
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
        ++k;
        for (int j = 0; j < extra && k < s.size(); ++j, ++k) cp = (cp << 6) | (s[k] & 0x3F);
        out += cp;
    }
    return out;
}

// LIKE with % and _ over characters, case-sensitive as on the server.
bool LikeMatch(const std::u32string& text, const std::u32string& pattern, char32_t escape, bool hasEscape) {
    size_t t = 0, p = 0, starP = std::u32string::npos, starT = 0;
    while (t < text.size()) {
        if (p < pattern.size()) {
            char32_t pc = pattern[p];
            if (hasEscape && pc == escape) {
                if (p + 1 >= pattern.size()) RaiseOra(1424, "missing or illegal character following the escape character");
                if (pattern[p + 1] == text[t]) {
                    p += 2;
                    ++t;
                    continue;
                }
            } else if (pc == U'%') {
                starP = p++;
                starT = t;
                continue;
            } else if (pc == U'_' || pc == text[t]) {
                ++p;
                ++t;
                continue;
            }
        }
        if (starP == std::u32string::npos) return false;
        p = starP + 1;
        t = ++starT;
    }
    while (p < pattern.size() && pattern[p] == U'%') ++p;
    return p == pattern.size();
}

OraValue Like(sqlite3_value** argv, int argc) {
    if (AnyNull(argv, argc)) return {};
    std::u32string escape = argc > 2 ? Decode(Arg(argv, 2).ToText()) : std::u32string();
    if (argc > 2 && escape.size() != 1) RaiseOra(1425, "escape character must be character string of length 1");
    bool match = LikeMatch(Decode(Arg(argv, 0).ToText()), Decode(Arg(argv, 1).ToText()),
                           escape.empty() ? U'\0' : escape[0], !escape.empty());
    return OraValue::Integer(match ? 1 : 0);
}

std::string EncodeUtf8(char32_t cp) {
    std::string out;
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
    return out;
}

// Letters of ASCII and Latin-1.
// Text reaches a RAW as hexadecimal digits; numbers and dates never do.
OraValue ToRaw(const OraValue& v) {
    switch (v.Type()) {
        case OraType::Raw: return v;
        case OraType::Varchar2: return OraValue::Raw(HexToBytes(v.AsString()));
        default: RaiseInconsistentTypes(OraType::Raw, v.Type());
    }
}

OraValue HexToRaw(sqlite3_value** argv, int argc) {
    if (AnyNull(argv, argc)) return {};
    return ToRaw(Arg(argv, 0));
}

OraValue RawToHex(sqlite3_value** argv, int argc) {
    if (AnyNull(argv, argc)) return {};
    return OraValue::String(BytesToHex(ToRaw(Arg(argv, 0)).AsBytes()));
}

// LENGTH counts characters, whatever bytes each takes.
OraValue Length(sqlite3_value** argv, int argc) {
    if (AnyNull(argv, argc)) return {};
    return OraValue::Integer(Int64(Decode(Arg(argv, 0).ToText()).size()));
}

OraValue Upper(sqlite3_value** argv, int argc) {
    if (AnyNull(argv, argc)) return {};
    std::string out;
    for (char32_t cp : Decode(Arg(argv, 0).ToText())) {
        if ((cp >= 'a' && cp <= 'z') || (cp >= 0xE0 && cp <= 0xFE && cp != 0xF7)) cp -= 32;
        out += EncodeUtf8(cp);
    }
    return OraValue::String(out);
}

// The database character set of the stand-in has one byte per character: CHR takes the
// code's low byte, as such a server does, and LENGTHB counts characters.
OraValue Chr(sqlite3_value** argv, int argc) {
    if (AnyNull(argv, argc)) return {};
    Int64 code = ToNumber(Arg(argv, 0)).Truncated();
    if (code < 0) RaiseOra(kOraInvalidNumber);
    return OraValue::String(EncodeUtf8(char32_t(code & 0xFF)));
}


OraValue NlsCharsetId(sqlite3_value** argv, int argc) {
    if (AnyNull(argv, argc)) return {};
    static const std::pair<const char*, int> ids[] = {{"US7ASCII", 1},     {"WE8ISO8859P1", 31}, {"WE8MSWIN1252", 178},
                                                      {"UTF8", 871},       {"AL32UTF8", 873},    {"AL16UTF16", 2000},
                                                      {"EE8MSWIN1250", 170}, {"CL8MSWIN1251", 171}};
    std::string name = Arg(argv, 0).ToText();
    for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
    for (const auto& [n, id] : ids)
        if (name == n) return OraValue::Integer(id);
    return {};
}

// ---- row addresses ----

OraValue RowidText(sqlite3_value** argv, int argc) {
    if (AnyNull(argv, argc)) return {};
    return OraValue::String(OraRowid::Of(Cardinal(sqlite3_value_int64(argv[0])), sqlite3_value_int64(argv[1])).ToText());
}

// A table's LOB column (kind, object number, column index, rowid, stored data) as a cell that
// remembers where the LOB lives; EMPTY_BLOB() and EMPTY_CLOB() live nowhere.
OraValue LobColumn(sqlite3_value** argv, int) {
    if (sqlite3_value_type(argv[4]) == SQLITE_NULL) return {};
    const int code = sqlite3_value_int(argv[0]);
    const OraType kind = code == 1 ? OraType::Blob : code == 2 ? OraType::Clob : OraType::NClob;
    OraLobRef where;
    where.objectId = Cardinal(sqlite3_value_int64(argv[1]));
    where.column = sqlite3_value_int(argv[2]);
    where.rowid = sqlite3_value_int64(argv[3]);
    const void* data = kind == OraType::Blob ? sqlite3_value_blob(argv[4]) : sqlite3_value_text(argv[4]);
    const size_t size = size_t(sqlite3_value_bytes(argv[4]));
    return OraValue::Lob(kind, std::string(data ? static_cast<const char*>(data) : "", size), where);
}

OraValue LobText(sqlite3_value** argv, int argc) {
    if (AnyNull(argv, argc)) return {};
    if (sqlite3_value_type(argv[0]) != SQLITE_BLOB) return Arg(argv, 0);
    return OraValue::String(
        LobFromCell(OraType::Clob, sqlite3_value_blob(argv[0]), size_t(sqlite3_value_bytes(argv[0]))).LobData());
}

OraValue CharToRowid(sqlite3_value** argv, int argc) {
    if (AnyNull(argv, argc)) return {};
    std::string text = Arg(argv, 0).ToText();
    ParseRowid(text);
    return OraValue::String(text);
}

template <OraValue (*F)(sqlite3_value**, int)>
void Call(sqlite3_context* context, int argc, sqlite3_value** argv) {
    GuardedSqlCall(context, [&] { ResultToSqlite(context, F(argv, argc)); });
}

// The calls made for every row of an aggregation take their common cases on SQLite's values
// directly, without building a value per call; every other case takes the general path.

// Two amounts add in 64 bits (the scaled form is SQLite's INTEGER; a DATE is a REAL).
void CallAdd(sqlite3_context* context, int argc, sqlite3_value** argv) {
    Int64 sum = 0;
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER && sqlite3_value_type(argv[1]) == SQLITE_INTEGER &&
        !__builtin_add_overflow(sqlite3_value_int64(argv[0]), sqlite3_value_int64(argv[1]), &sum)) {
        sqlite3_result_int64(context, sum);
        return;
    }
    Call<Add>(context, argc, argv);
}

// The bytes of a TEXT argument, read in place: the database's encoding is UTF-8, so they are
// the text's UTF-8. They are taken as a BLOB's, which SQLite answers as they stand, where
// asking for text would first copy a column's text to end it with a zero.
std::string_view TextOf(sqlite3_value* value) {
    const void* bytes = sqlite3_value_blob(value);
    return {static_cast<const char*>(bytes), bytes ? size_t(sqlite3_value_bytes(value)) : 0};
}

// The seconds of a DATE, kept as a REAL: a whole count as it stands, without a call to round
// it; a fraction (from arithmetic on dates) to the nearest second, half away from zero.
Int64 DateSeconds(sqlite3_value* value) {
    const double stored = sqlite3_value_double(value);
    constexpr double kExactRange = 1e15;
    if (stored > -kExactRange && stored < kExactRange) {
        const Int64 whole = Int64(stored);
        if (double(whole) == stored) return whole;
    }
    return Int64(std::llround(stored));
}

// Text as a VARCHAR2 answer: none is NULL.
void ResultText(sqlite3_context* context, std::string_view text) {
    if (text.empty()) sqlite3_result_null(context);
    else sqlite3_result_text(context, text.data(), int(text.size()), SQLITE_TRANSIENT);
}

// The month of a DATE in two digits, as the model MM (in any letter case) prints it; false for
// another model.
bool MonthDigits(sqlite3_context* context, OraDate date, std::string_view model) {
    if (model.size() != 2 || (model[0] | 0x20) != 'm' || (model[1] | 0x20) != 'm') return false;
    // The month of the date printed last on this thread: a row's date is printed several times
    // in a row (each DECODE of an aggregation prints it again), and its calendar day is
    // worked out once.
    struct LastMonth {
        Int64 seconds = std::numeric_limits<Int64>::min();
        int month = 0;
    };
    thread_local LastMonth last;
    if (date.EpochSeconds() != last.seconds) last = {date.EpochSeconds(), date.Month()};
    const int month = last.month;
    const char digits[2] = {char('0' + month / 10), char('0' + month % 10)};
    ResultText(context, std::string_view(digits, 2));
    return true;
}

// A DATE printed by a model.
void CallToChar(sqlite3_context* context, int argc, sqlite3_value** argv) {
    if (argc != 2 || sqlite3_value_type(argv[0]) != SQLITE_FLOAT || sqlite3_value_type(argv[1]) != SQLITE_TEXT) {
        Call<ToCharFunction>(context, argc, argv);
        return;
    }
    GuardedSqlCall(context, [&] {
        const OraDate date = OraDate::FromEpochSeconds(DateSeconds(argv[0]));
        const std::string_view model = TextOf(argv[1]);
        if (!MonthDigits(context, date, model)) ResultText(context, FormatDate(date, model));
    });
}

// Text arguments (those of every row) are trimmed in place; a number or a date is trimmed as
// its text.
void CallTrim(sqlite3_context* context, int argc, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) != SQLITE_TEXT) {
        Call<Trim>(context, argc, argv);
        return;
    }
    const std::string_view text = TextOf(argv[0]);
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        sqlite3_result_null(context);
        return;
    }
    ResultText(context, text.substr(first, text.find_last_not_of(' ') - first + 1));
}

// Text searched for text and replaced by text (or by nothing, when the replacement is NULL or
// absent) is worked on in place.
void CallReplace(sqlite3_context* context, int argc, sqlite3_value** argv) {
    const int replacementType = argc > 2 ? sqlite3_value_type(argv[2]) : SQLITE_NULL;
    if (sqlite3_value_type(argv[0]) != SQLITE_TEXT || sqlite3_value_type(argv[1]) != SQLITE_TEXT ||
        (replacementType != SQLITE_TEXT && replacementType != SQLITE_NULL)) {
        Call<Replace>(context, argc, argv);
        return;
    }
    const std::string_view text = TextOf(argv[0]), search = TextOf(argv[1]);
    const std::string_view replacement = replacementType == SQLITE_TEXT ? TextOf(argv[2]) : std::string_view();
    size_t hit = search.empty() ? std::string_view::npos : text.find(search);
    if (hit == std::string_view::npos) {
        ResultText(context, text);
        return;
    }
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    for (; hit != std::string_view::npos; pos = hit + search.size(), hit = text.find(search, pos))
        out.append(text.substr(pos, hit - pos)).append(replacement);
    out.append(text.substr(pos));
    ResultText(context, out);
}

// Text of up to twelve decimal digits and nothing else (a month, a day, a code) as the
// scaled integer it reads as; false for any other text.
bool PlainDigits(std::string_view text, Int64& scaled) {
    if (text.empty() || text.size() > 12) return false;
    Int64 value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    scaled = value * OraNumber::kFactor;
    return true;
}

// A NUMBER is its own answer and a text is read as one, without building a value.
void CallToNumber(sqlite3_context* context, int argc, sqlite3_value** argv) {
    switch (sqlite3_value_type(argv[0])) {
        case SQLITE_INTEGER: sqlite3_result_int64(context, sqlite3_value_int64(argv[0])); return;
        case SQLITE_TEXT: {
            const std::string_view text = TextOf(argv[0]);
            Int64 scaled = 0;
            if (text.empty()) sqlite3_result_null(context);
            else if (PlainDigits(text, scaled)) sqlite3_result_int64(context, scaled);
            else GuardedSqlCall(context, [&] { ResultToSqlite(context, OraValue::Number(OraNumber::Parse(text))); });
            return;
        }
        default: Call<ToNumberFunction>(context, argc, argv);
    }
}

// A pattern of a plain prefix and one closing % matches by its bytes, as UTF-8 keeps a
// character's bytes together; true when it was such a pattern.
bool LikePrefix(sqlite3_context* context, int argc, sqlite3_value** argv) {
    if (argc != 2 || sqlite3_value_type(argv[0]) != SQLITE_TEXT || sqlite3_value_type(argv[1]) != SQLITE_TEXT)
        return false;
    const std::string_view pattern = TextOf(argv[1]);
    if (pattern.empty() || pattern.back() != '%') return false;
    const std::string_view prefix = pattern.substr(0, pattern.size() - 1);
    if (prefix.find_first_of("%_") != std::string_view::npos) return false;
    const std::string_view text = TextOf(argv[0]);
    sqlite3_result_int(context, text.substr(0, prefix.size()) == prefix);
    return true;
}

// LIKE answers a plain truth value for SQLite's WHERE, not a scaled NUMBER.
void CallLike(sqlite3_context* context, int argc, sqlite3_value** argv) {
    if (LikePrefix(context, argc, argv)) return;
    GuardedSqlCall(context, [&] {
        OraValue r = Like(argv, argc);
        if (r.IsNull()) sqlite3_result_null(context);
        else sqlite3_result_int(context, r.AsNumber().Truncated() != 0);
    });
}

void Register(sqlite3* db, const char* name, int argc, void (*f)(sqlite3_context*, int, sqlite3_value**)) {
    int rc = sqlite3_create_function_v2(db, name, argc, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, f, nullptr,
                                        nullptr, nullptr);
    if (rc != SQLITE_OK) RaiseOra(kOraInternalError, std::string("cannot register ") + name);
}

}  // namespace

void ResultCurrentError(sqlite3_context* context) {
    try {
        throw;
    } catch (const EOraServerError& e) {
        sqlite3_result_error(context, e.FullText().c_str(), -1);
    } catch (const std::exception& e) {
        sqlite3_result_error(context, FormatOraMessage(kOraInternalError, e.what()).c_str(), -1);
    }
}

OraValue ValueFromSqlite(sqlite3_value* value) {
    switch (sqlite3_value_type(value)) {
        case SQLITE_INTEGER: return OraValue::Number(OraNumber::FromScaled(sqlite3_value_int64(value)));
        case SQLITE_FLOAT:
            return OraValue::Date(OraDate::FromEpochSeconds(DateSeconds(value)));
        case SQLITE_TEXT: return OraValue::String(std::string(TextOf(value)));
        case SQLITE_BLOB: {
            const char* bytes = static_cast<const char*>(sqlite3_value_blob(value));
            OraNumber wide;
            if (OraNumber::FromWideCell(bytes, size_t(sqlite3_value_bytes(value)), wide)) return OraValue::Number(wide);
            return OraValue::Raw(std::string(bytes ? bytes : "", size_t(sqlite3_value_bytes(value))));
        }
        case SQLITE_NULL: return {};
        default: RaiseUnimplemented("binary values");
    }
}

void ReadSqliteValue(sqlite3_value* value, OraValue& into) {
    if (sqlite3_value_type(value) == SQLITE_TEXT) into.SetString(TextOf(value));
    else into = ValueFromSqlite(value);
}

void ResultToSqlite(sqlite3_context* context, const OraValue& value) {
    switch (value.Type()) {
        case OraType::Number:
            if (value.AsNumber().IsWide()) {
                const std::string cell = value.AsNumber().WideCell();
                sqlite3_result_blob(context, cell.data(), int(cell.size()), SQLITE_TRANSIENT);
            } else {
                sqlite3_result_int64(context, value.AsNumber().Scaled());
            }
            break;
        case OraType::Date: sqlite3_result_double(context, double(value.AsDate().EpochSeconds())); break;
        case OraType::Varchar2:
            sqlite3_result_text(context, value.AsString().data(), int(value.AsString().size()), SQLITE_TRANSIENT);
            break;
        case OraType::Raw:
            sqlite3_result_blob(context, value.AsBytes().data(), int(value.AsBytes().size()), SQLITE_TRANSIENT);
            break;
        case OraType::Timestamp:
        case OraType::TimestampTz:
        case OraType::TimestampLtz:
        case OraType::IntervalYM:
        case OraType::IntervalDS: {
            const std::string cell = TemporalCell(value.AsTemporal());
            sqlite3_result_blob(context, cell.data(), int(cell.size()), SQLITE_TRANSIENT);
            break;
        }
        case OraType::Blob:
        case OraType::Clob:
        case OraType::NClob: {
            const std::string cell = LobCell(value);
            sqlite3_result_blob(context, cell.data(), int(cell.size()), SQLITE_TRANSIENT);
            break;
        }
        default: sqlite3_result_null(context);
    }
}

void RegisterOraFunctions(sqlite3* db) {
    Register(db, "ora_add", 2, CallAdd);
    Register(db, "ora_sub", 2, Call<Subtract>);
    Register(db, "ora_mul", 2, Call<Multiply>);
    Register(db, "ora_div", 2, Call<Divide>);
    Register(db, "ora_neg", 1, Call<Negate>);
    Register(db, "ora_concat", 2, Call<Concat>);
    Register(db, "ora_to_char", 1, Call<ToCharFunction>);
    Register(db, "ora_to_char", 2, CallToChar);
    Register(db, "ora_to_number", 1, CallToNumber);
    Register(db, "ora_to_date", 1, Call<ToDateFunction>);
    Register(db, "ora_to_date", 2, Call<ToDateFunction>);
    Register(db, "ora_to_timestamp", 2, Call<ToTimestampFunction>);
    Register(db, "ora_substr", 2, Call<Substr>);
    Register(db, "ora_substr", 3, Call<Substr>);
    Register(db, "ora_trim", 1, CallTrim);
    Register(db, "ora_replace", 2, CallReplace);
    Register(db, "ora_replace", 3, CallReplace);
    Register(db, "ora_upper", 1, Call<Upper>);
    Register(db, "ora_length", 1, Call<Length>);
    Register(db, "ora_hextoraw", 1, Call<HexToRaw>);
    Register(db, "ora_rawtohex", 1, Call<RawToHex>);
    Register(db, "ora_chr", 1, Call<Chr>);
    Register(db, "ora_nls_charset_id", 1, Call<NlsCharsetId>);
    Register(db, "ora_rowid", 2, Call<RowidText>);
    Register(db, "ora_chartorowid", 1, Call<CharToRowid>);
    Register(db, "ora_lob_column", 5, Call<LobColumn>);
    Register(db, "ora_lob_text", 1, Call<LobText>);
    Register(db, "ora_like", 2, CallLike);
    Register(db, "ora_like", 3, CallLike);
    RegisterOraNumberFunctions(db);
}
