/*
 * Runs Oracle statements on one SQLite connection, where a schema is an attached database and the
 * catalog of tables, keys, sequences and procedures is kept beside it in C++ maps. A query goes
 * from Execute through a shared or fresh translation to PrepareQuery; its rows come out through
 * OraResultCursor, which hands the prepared statement back for reuse. The row writers check
 * nothing themselves: ConvertRow and CheckUnique do that and have to come first. Catalog changes
 * call CatalogChanged, which drops what was derived from the old catalog, and dropping a table or
 * an index settles the open cursors before SQLite is asked.
 */
#include "testserver/OraEngine.h"

#include "testserver/OraDictionary.h"
#include "testserver/OraFunctions.h"
#include "testserver/OraLexer.h"
#include "testserver/OraLob.h"
#include "testserver/OraTemporal.h"
#include "testserver/OraTranslator.h"

#include "testserver/OraWireCharset.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Types.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <utility>

namespace {

// Accepts names as the catalog stores them, already in upper case: a letter first, then letters,
// digits, _, $ or #, up to 30 characters. EMP_2 passes; emp, 2EMP and an empty name do not.
bool IsPlainName(const std::string& name) {
    if (name.empty() || name.size() > 30 || !(name[0] >= 'A' && name[0] <= 'Z')) return false;
    for (char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' || c == '#')) return false;
    return true;
}

// SQLite's own failures reach the caller as the server's errors: the stand-in's functions
// already format theirs, an integer overflow of SUM is the server's numeric overflow.
[[noreturn]] void RaiseFromSqlite(sqlite3* db) {
    // The order of the tests matters. A message in the server's own format comes from one of the
    // functions registered with SQLite and is raised again with its original code; the overflow
    // text is SQLite's own, and what remains becomes an internal error that carries the message.
    std::string message = sqlite3_errmsg(db);
    int code;
    std::string text;
    if (ParseOraMessage(message, code, text)) RaiseOra(code, text);
    if (message == "integer overflow") RaiseOra(kOraNumericOverflow);
    RaiseOra(kOraInternalError, "internal error code, arguments: [sqlite], [" + message + "]");
}

// SQLite's declared types are plain words: "TIMESTAMP_TZ_6", "INTERVAL_DS_3_2".
std::string StoredTemporalTypeName(const ColumnDef& c) {
    switch (c.type) {
        case OraType::TimestampTz: return "TIMESTAMP_TZ_" + std::to_string(c.scale);
        case OraType::TimestampLtz: return "TIMESTAMP_LTZ_" + std::to_string(c.scale);
        case OraType::IntervalYM: return "INTERVAL_YM_" + std::to_string(c.size);
        case OraType::IntervalDS: return "INTERVAL_DS_" + std::to_string(c.size) + "_" + std::to_string(c.scale);
        default: return "TIMESTAMP_" + std::to_string(c.scale);
    }
}

ColumnDef ParseStoredTemporalTypeName(const std::string& declared) {
    ColumnDef c;
    std::vector<int> numbers;
    // Collects the numbers that directly follow an underscore and skips the words between.
    // INTERVAL_DS_3_2 gives 3 and 2, read as size and scale; TIMESTAMP_TZ_6 gives 6 alone.
    for (size_t at = 0; (at = declared.find('_', at)) != std::string::npos; ++at)
        if (at + 1 < declared.size() && std::isdigit(static_cast<unsigned char>(declared[at + 1])))
            numbers.push_back(std::atoi(declared.c_str() + at + 1));
    // A number the name lacks falls back to the given standard: 2 for a leading field, 6 for a
    // fraction.
    auto number = [&](size_t k, int standard) { return k < numbers.size() ? numbers[k] : standard; };
    if (declared.rfind("INTERVAL_YM", 0) == 0) {
        c.type = OraType::IntervalYM;
        c.size = number(0, 2);
    } else if (declared.rfind("INTERVAL_DS", 0) == 0) {
        c.type = OraType::IntervalDS;
        c.size = number(0, 2);
        c.scale = number(1, 6);
    } else {
        c.type = declared.rfind("TIMESTAMP_LTZ", 0) == 0  ? OraType::TimestampLtz
                 : declared.rfind("TIMESTAMP_TZ", 0) == 0 ? OraType::TimestampTz
                                                          : OraType::Timestamp;
        c.scale = number(0, 6);
    }
    return c;
}

// The declared type keeps the Oracle type; DATE carries REAL so SQLite's affinity never
// turns a whole-second date into an integer, which would read back as a NUMBER.
std::string DeclaredType(const ColumnDef& c) {
    // ParseDeclaredType reads these texts back when a schema is attached from a file, so a change
    // of wording here needs the matching change there. Size and scale travel inside the text:
    // NUMBER(5,2) comes back with size 5 and scale 2.
    switch (c.type) {
        case OraType::Number:
            if (c.size == 0) return "NUMBER";
            return "NUMBER(" + std::to_string(c.size) + "," + std::to_string(c.scale) + ")";
        case OraType::Date: return "DATE REAL";
        // The trailing word picks SQLite's affinity: none for bytes, text for LONG, so a
        // LONG of digits never turns into a number.
        case OraType::Raw: return "RAW BLOB(" + std::to_string(c.size) + ")";
        case OraType::LongRaw: return "LONG RAW BLOB";
        case OraType::Long: return "LONG TEXT";
        case OraType::Blob: return "BLOB";
        case OraType::Clob: return "CLOB TEXT";
        case OraType::NClob: return "NCLOB TEXT";
        case OraType::Timestamp:
        case OraType::TimestampTz:
        case OraType::TimestampLtz:
        case OraType::IntervalYM:
        case OraType::IntervalDS: return StoredTemporalTypeName(c);
        default: return std::string(c.fixedChar ? "CHAR(" : "VARCHAR2(") + std::to_string(c.size) + ")";
    }
}

ColumnDef ParseDeclaredType(const std::string& name, const std::string& declared) {
    ColumnDef c;
    auto numberAfter = [&](size_t pos) { return std::atoi(declared.c_str() + pos); };
    // Prefixes are tested from the longer to the shorter where one begins the other: LONG RAW has
    // to come before LONG, or its columns would read back as text. What no test knows becomes a
    // VARCHAR2.
    if (declared.rfind("NUMBER", 0) == 0) {
        c.type = OraType::Number;
        size_t open = declared.find('('), comma = declared.find(',');
        if (open != std::string::npos) c.size = numberAfter(open + 1);
        if (comma != std::string::npos) c.scale = numberAfter(comma + 1);
    } else if (declared.rfind("DATE", 0) == 0) {
        c.type = OraType::Date;
    } else if (declared.rfind("RAW", 0) == 0) {
        c.type = OraType::Raw;
        size_t open = declared.find('(');
        if (open != std::string::npos) c.size = numberAfter(open + 1);
    } else if (declared.rfind("LONG RAW", 0) == 0) {
        c.type = OraType::LongRaw;
    } else if (declared.rfind("LONG", 0) == 0) {
        c.type = OraType::Long;
    } else if (declared.rfind("TIMESTAMP", 0) == 0 || declared.rfind("INTERVAL", 0) == 0) {
        c = ParseStoredTemporalTypeName(declared);
    } else if (declared == "BLOB") {
        c.type = OraType::Blob;
    } else if (declared.rfind("CLOB", 0) == 0) {
        c.type = OraType::Clob;
    } else if (declared.rfind("NCLOB", 0) == 0) {
        c.type = OraType::NClob;
    } else {
        c.type = OraType::Varchar2;
        c.fixedChar = declared.rfind("CHAR(", 0) == 0;
        size_t open = declared.find('(');
        if (open != std::string::npos) c.size = numberAfter(open + 1);
    }
    c.name = name;
    return c;
}

// Writes a value in the storage class that the readers expect: a number as its scaled 64-bit
// integer, or as a blob when it is too wide for that, a date as seconds in a REAL, temporals as
// blobs. SQLITE_TRANSIENT makes SQLite take its own copy, which the cells need because they are
// locals gone before the statement runs.
void BindValue(sqlite3* db, sqlite3_stmt* statement, int index, const OraValue& value) {
    int rc = SQLITE_OK;
    switch (value.Type()) {
        case OraType::Number:
            if (value.AsNumber().IsWide()) {
                const std::string cell = value.AsNumber().WideCell();
                rc = sqlite3_bind_blob(statement, index, cell.data(), int(cell.size()), SQLITE_TRANSIENT);
            } else {
                rc = sqlite3_bind_int64(statement, index, value.AsNumber().Scaled());
            }
            break;
        case OraType::Date: rc = sqlite3_bind_double(statement, index, double(value.AsDate().EpochSeconds())); break;
        case OraType::Varchar2:
            rc = sqlite3_bind_text(statement, index, value.AsString().data(), int(value.AsString().size()),
                                   SQLITE_TRANSIENT);
            break;
        case OraType::Raw:
            rc = sqlite3_bind_blob(statement, index, value.AsBytes().data(), int(value.AsBytes().size()),
                                   SQLITE_TRANSIENT);
            break;
        // A stored LOB is its data alone; an empty one stays apart from NULL.
        case OraType::Blob:
            rc = sqlite3_bind_blob(statement, index, value.LobData().data(), int(value.LobData().size()),
                                   SQLITE_TRANSIENT);
            break;
        case OraType::Clob:
        case OraType::NClob:
            rc = sqlite3_bind_text(statement, index, value.LobData().data(), int(value.LobData().size()),
                                   SQLITE_TRANSIENT);
            break;
        case OraType::Timestamp:
        case OraType::TimestampTz:
        case OraType::TimestampLtz:
        case OraType::IntervalYM:
        case OraType::IntervalDS: {
            const std::string cell = TemporalCell(value.AsTemporal());
            rc = sqlite3_bind_blob(statement, index, cell.data(), int(cell.size()), SQLITE_TRANSIENT);
            break;
        }
        default: rc = sqlite3_bind_null(statement, index);
    }
    if (rc != SQLITE_OK) RaiseFromSqlite(db);
}

// A statement's parameter: LOBs travel as cells that keep where they live.
void BindParameter(sqlite3* db, sqlite3_stmt* statement, int index, const OraValue& value) {
    // BindValue would pass a LOB as bare data, which is right for storing it in a row but loses
    // its place in the table. A parameter therefore goes as a cell that carries both.
    if (!IsLobType(value.Type())) return BindValue(db, statement, index, value);
    const std::string cell = LobCell(value);
    if (sqlite3_bind_blob(statement, index, cell.data(), int(cell.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        RaiseFromSqlite(db);
}

// A stored column value; a LOB learns where it lives.
OraValue StoredValue(sqlite3_value* value, const ColumnDef& column, const OraLobRef& where) {
    // Temporal cells are blobs that need the column's type to be read, so they are taken before
    // the general ValueFromSqlite. A value of another storage class, NULL among them, goes on to
    // the lines below.
    if (IsTemporalType(column.type) && sqlite3_value_type(value) == SQLITE_BLOB)
        return OraValue::Temporal(
            TemporalFromCell(column.type, sqlite3_value_blob(value), size_t(sqlite3_value_bytes(value))));
    if (!IsLobType(column.type) || sqlite3_value_type(value) == SQLITE_NULL) return ValueFromSqlite(value);
    const void* data = column.type == OraType::Blob ? sqlite3_value_blob(value) : sqlite3_value_text(value);
    // The byte count is asked after the pointer, because fetching the text or blob may convert the
    // value and so change its length.
    const size_t size = size_t(sqlite3_value_bytes(value));
    return OraValue::Lob(column.type, std::string(data ? static_cast<const char*>(data) : "", size), where);
}

size_t CharacterCount(const std::string& s) {
    size_t n = 0;
    // Counts the bytes that do not continue a UTF-8 sequence. A two-byte letter such as é counts
    // once, since its second byte has the form 10xxxxxx.
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

// Text goes into a RAW as hexadecimal digits, as HEXTORAW would read it.
OraValue ConvertForBytesColumn(const TableInfo& table, const ColumnDef& column, const OraValue& value) {
    // Numbers and dates have no byte form and are refused. The size is checked after the
    // hexadecimal text became bytes, so 'FFFF' fits a RAW(2); LONG RAW and a size of 0 have no
    // limit.
    if (value.Type() == OraType::Number || value.Type() == OraType::Date)
        RaiseOra(kOraInconsistentTypes, std::string("inconsistent datatypes: expected BINARY got ") +
                                            OraTypeName(value.Type()));
    OraValue bytes = value.Type() == OraType::Raw ? value : OraValue::Raw(HexToBytes(value.AsString()));
    size_t length = bytes.AsBytes().size();
    if (column.type == OraType::Raw && column.size > 0 && length > size_t(column.size))
        RaiseOra(kOraValueTooLarge, "value too large for column " + QuoteName(table.schema) + "." + QuoteName(table.def.name) +
                                        "." + QuoteName(column.name) + " (actual: " + std::to_string(length) +
                                        ", maximum: " + std::to_string(column.size) + ")");
    return bytes;
}

// A LOB column takes a LOB of its family, text into a CLOB and RAW or hexadecimal text into
// a BLOB; what it stores lives nowhere until the row says where.
OraValue ConvertForLobColumn(const ColumnDef& column, const OraValue& value) {
    const bool blob = column.type == OraType::Blob;
    // A BLOB does not go into a CLOB or the other way round; a mismatched pair falls through to
    // the error at the end. A matching LOB shares its bytes and is not copied, which is why it
    // must be loaded by now.
    if (IsLobType(value.Type())) {
        if (!value.LobLoaded()) RaiseOra(kOraInternalError, "internal error code, arguments: [lob not loaded]");
        if ((value.Type() == OraType::Blob) == blob) return OraValue::SharedLob(column.type, value.LobBytes());
    } else if (blob && (value.Type() == OraType::Raw || value.Type() == OraType::Varchar2)) {
        return OraValue::Lob(column.type,
                             value.Type() == OraType::Raw ? value.AsBytes() : HexToBytes(value.AsString()));
    } else if (!blob && value.Type() != OraType::Raw) {
        return OraValue::Lob(column.type, value.ToText());
    }
    RaiseOra(kOraInconsistentTypes, std::string("inconsistent datatypes: expected ") + OraTypeName(column.type) +
                                        " got " + OraTypeName(value.Type()));
}

// SYSTIMESTAMP: the server's clock to the microsecond, in its zone (UTC).
OraValue NowTimestamp() {
    using namespace std::chrono;
    const Int64 micros = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    OraTemporal t;
    t.kind = OraType::TimestampTz;
    t.seconds = micros / 1000000;
    // The microseconds left over within the second, as nanoseconds: 1,500,250 microseconds give 1
    // second and 500,250,000 nanoseconds.
    t.nanos = Integer(micros % 1000000 * 1000);
    return OraValue::Temporal(t);
}

// Text reads in the server's default formats; a zone it does not give is UTC.
OraTemporal TemporalOfText(const std::string& text, OraType kind) {
    if (IsIntervalType(kind)) return ParseInterval(text, kind);
    return ParseTimestamp(text, kind == OraType::TimestampTz ? kDefaultTimestampTzModel : kDefaultTimestampModel, kind);
}

// Kinds of timestamps convert in UTC here; the listener has placed local times already. The
// fraction is rounded to the column's precision, and an interval's leading field must fit.
OraValue ConvertForTemporalColumn(const ColumnDef& column, const OraValue& value) {
    OraTemporal t = value.Type() == OraType::Varchar2 ? TemporalOfText(value.AsString(), column.type)
                                                      : ConvertTemporal(value, column.type, 0);
    // A year-to-month interval has no fraction to round, so it gets 9 places, which leaves the
    // nanoseconds as they are.
    const int fraction = column.type == OraType::IntervalYM ? 9 : column.scale;
    t = RoundFraction(t, fraction);
    if (IsIntervalType(column.type)) {
        Int64 limit = 1;
        for (int k = 0; k < std::clamp(column.size, 1, 9); ++k) limit *= 10;
        // Negative spans keep the fraction positive and the seconds rounded down, so minus 1.5
        // seconds is -2 seconds and 500,000,000 nanoseconds. Adding 1 before the sign is turned
        // gives the magnitude 1.
        const Int64 magnitude = t.seconds < 0 ? -(t.seconds + (t.nanos > 0 ? 1 : 0)) : t.seconds;
        // A year-to-month interval counts months in the seconds field, hence the 12; the other
        // kind counts seconds, hence 86400 to a day. With a leading precision of 2 the limit is
        // 100: 99 days pass and 100 are refused.
        const Int64 leading = column.type == OraType::IntervalYM ? magnitude / 12 : magnitude / 86400;
        if (leading >= limit) RaiseOra(1873, "the leading precision of the interval is too small");
    }
    return OraValue::Temporal(t);
}

// A NUMBER(p, s) column keeps a value rounded half away from zero to s decimals (to 10^-s
// for a negative s), and refuses one with more than p - s digits before the point; a plain
// NUMBER keeps what it is given.
OraNumber FitNumberColumn(const ColumnDef& column, const OraNumber& value) {
    if (column.size <= 0 && column.scale == 0) return value;
    // A column with a scale but no precision, NUMBER(*,2), gets the widest precision there is.
    const int precision = column.size > 0 ? column.size : OraNumber::kMaxDigits;
    char digits[OraNumber::kMaxDigits];
    int leading = 0;
    const int count = value.SignificantDigits(digits, leading);
    if (count == 0) return value;
    // Digits at powers of ten from leading down to -scale stay.
    const int kept = leading + column.scale + 1;
    // No digit lies beyond the scale, so there is nothing to round and only the width is checked.
    // 123.4 in NUMBER(5,2) has leading 2 and keeps up to 5 digits; its 3 digits before the point
    // equal the 5 - 2 allowed.
    if (kept >= count) {
        if (leading + 1 > precision - column.scale)
            RaiseOra(1438, "value larger than specified precision allowed for this column");
        return value;
    }
    // 123.456 in NUMBER(5,2) keeps 5 of its 6 digits: 12345, and the next digit 6 raises it to
    // 12346, that is 123.46. A value wholly below the scale gives a kept of 0 or less and starts
    // from an empty text.
    std::string rounded(digits, digits + std::max(kept, 0));
    int top = leading;
    if (kept >= 0 && digits[kept] >= '5') {
        int k = kept - 1;
        for (; k >= 0 && rounded[std::size_t(k)] == '9'; --k) rounded[std::size_t(k)] = '0';
        if (k >= 0)
            ++rounded[std::size_t(k)];
        else {
            // The carry ran off the front. 999.995 in NUMBER(5,2) becomes 1 followed by zeros and
            // top rises from 2 to 3; the width check has to use this new top, as the 4 digits
            // before the point no longer fit. The same branch turns 0.006 at scale 2 into 0.01,
            // from no digits at all.
            rounded.insert(rounded.begin(), '1');
            ++top;
        }
    }
    if (rounded.find_first_not_of('0') == std::string::npos) return OraNumber();
    if (top + 1 > precision - column.scale)
        RaiseOra(1438, "value larger than specified precision allowed for this column");
    // The digits are written behind "0.", so the exponent is one more than the power of the first
    // digit: 12346 with top 2 gives 0.12346E3.
    const std::string text = std::string(value.Sign() < 0 ? "-" : "") + "0." + rounded + "E" + std::to_string(top + 1);
    return OraNumber::Parse(text);
}

OraValue ConvertForColumn(const TableInfo& table, const ColumnDef& column, const OraValue& value) {
    // The order of the tests decides the conversion: NULL fits any type here (NOT NULL is
    // ConvertRow's matter), LOB and temporal columns have rules of their own, and a temporal value
    // may go on to text but not to a number or bytes.
    if (value.IsNull()) return value;
    if (IsLobType(column.type)) return ConvertForLobColumn(column, value);
    if (IsTemporalType(column.type)) return ConvertForTemporalColumn(column, value);
    if (IsTemporalType(value.Type()) && column.type == OraType::Date) {
        // A timestamp loses its fraction and its zone in a DATE.
        return OraValue::Date(OraDate::FromEpochSeconds(ConvertTemporal(value, OraType::Timestamp, 0).seconds));
    }
    if (IsTemporalType(value.Type()) && column.type != OraType::Varchar2 && column.type != OraType::Long)
        RaiseOra(kOraInconsistentTypes, std::string("inconsistent datatypes: expected ") + OraTypeName(column.type) +
                                            " got " + OraTypeName(value.Type()));
    switch (column.type) {
        case OraType::Number:
            if (value.Type() == OraType::Date) RaiseOra(kOraInconsistentTypes, "inconsistent datatypes: expected NUMBER got DATE");
            return OraValue::Number(FitNumberColumn(
                column, value.Type() == OraType::Number ? value.AsNumber() : OraNumber::Parse(value.AsString())));
        case OraType::Date:
            if (value.Type() == OraType::Number) RaiseOra(kOraInconsistentTypes, "inconsistent datatypes: expected DATE got NUMBER");
            return value.Type() == OraType::Date ? value : OraValue::Date(ParseDate(value.AsString(), kDefaultDateModel));
        case OraType::Raw:
        case OraType::LongRaw: return ConvertForBytesColumn(table, column, value);
        default: {
            std::string text = value.ToText();
            // Sizes count characters, not bytes, and so does the padding: 'AB' in a CHAR(5) gets
            // three blanks. The stored text carries them, so a key or a comparison sees the padded
            // form.
            size_t length = CharacterCount(text);
            if (column.size > 0 && length > size_t(column.size))
                RaiseOra(kOraValueTooLarge, "value too large for column " + QuoteName(table.schema) + "." +
                                                QuoteName(table.def.name) + "." + QuoteName(column.name) + " (actual: " +
                                                std::to_string(length) + ", maximum: " + std::to_string(column.size) + ")");
            if (column.fixedChar && length < size_t(column.size)) text.append(size_t(column.size) - length, ' ');
            return OraValue::String(text);
        }
    }
}

std::string QuotedColumnPath(const TableInfo& table, const ColumnDef& column) {
    return "(" + QuoteName(table.schema) + "." + QuoteName(table.def.name) + "." + QuoteName(column.name) + ")";
}

// NEXTVAL and CURRVAL run inside SQLite but belong to the session whose statement runs.
void SequenceFunction(sqlite3_context* context, int, sqlite3_value** argv, bool next) {
    // The engine comes in as the user data given at registration. Exceptions must not pass through
    // SQLite's C frames, so both kinds are turned into an error text in the server's format, from
    // which RaiseFromSqlite recovers the code once the step has failed.
    auto* engine = static_cast<OraEngine*>(sqlite3_user_data(context));
    try {
        OraServerSession* session = engine->ActiveSession();
        if (!session) RaiseOra(kOraNotLoggedOn);
        std::string key = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
        Int64 value = next ? session->NextValue(key) : session->CurrentValue(key);
        // Numbers live in SQLite as scaled integers, so the plain sequence value is scaled before
        // it is returned; otherwise the readers would take it for a much smaller number.
        sqlite3_result_int64(context, OraNumber::FromInteger(value).Scaled());
    } catch (const EOraServerError& e) {
        sqlite3_result_error(context, e.FullText().c_str(), -1);
    } catch (const std::exception& e) {
        sqlite3_result_error(context, FormatOraMessage(kOraInternalError, e.what()).c_str(), -1);
    }
}

void SysContextFunction(sqlite3_context* context, int, sqlite3_value** argv) {
    auto* engine = static_cast<OraEngine*>(sqlite3_user_data(context));
    try {
        OraServerSession* session = engine->ActiveSession();
        if (!session) RaiseOra(kOraNotLoggedOn);
        if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
            sqlite3_result_null(context);
            return;
        }
        std::string value = session->Context(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])),
                                             reinterpret_cast<const char*>(sqlite3_value_text(argv[1])));
        // The server holds no empty text, so an empty answer is returned as NULL.
        if (value.empty()) sqlite3_result_null(context);
        else sqlite3_result_text(context, value.data(), int(value.size()), SQLITE_TRANSIENT);
    } catch (const EOraServerError& e) {
        sqlite3_result_error(context, e.FullText().c_str(), -1);
    } catch (const std::exception& e) {
        sqlite3_result_error(context, FormatOraMessage(kOraInternalError, e.what()).c_str(), -1);
    }
}

// LENGTHB counts the bytes of the text in the database character set.
void LengthBFunction(sqlite3_context* context, int, sqlite3_value** argv) {
    auto* engine = static_cast<OraEngine*>(sqlite3_user_data(context));
    try {
        if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
            sqlite3_result_null(context);
            return;
        }
        const std::string text = ValueFromSqlite(argv[0]).ToText();
        const int charset = engine->DatabaseCharset();
        Int64 bytes;
        // The text here is UTF-8. For these two ids its own length is the answer; in a single-byte
        // set a character is one byte, so counting the bytes that do not continue a character is
        // enough; other sets need the length worked out by conversion.
        if (charset == 871 || charset == 873)
            bytes = Int64(text.size());
        else if (OraWireCharsetMaxBytes(charset) == 1)
            bytes = Int64(std::count_if(text.begin(), text.end(), [](char c) { return (Byte(c) & 0xC0) != 0x80; }));
        else
            bytes = OraWireByteLength(charset, text);
        sqlite3_result_int64(context, OraNumber::FromInteger(bytes).Scaled());
    } catch (const EOraServerError& e) {
        sqlite3_result_error(context, e.FullText().c_str(), -1);
    } catch (const std::exception& e) {
        sqlite3_result_error(context, FormatOraMessage(kOraInternalError, e.what()).c_str(), -1);
    }
}

// Timestamps and intervals as text: a format model, or the session's default for the kind.
void TemporalTextFunction(sqlite3_context* context, int argc, sqlite3_value** argv) {
    auto* engine = static_cast<OraEngine*>(sqlite3_user_data(context));
    try {
        if (sqlite3_value_type(argv[0]) == SQLITE_NULL || (argc > 1 && sqlite3_value_type(argv[1]) == SQLITE_NULL)) {
            sqlite3_result_null(context);
            return;
        }
        if (sqlite3_value_type(argv[0]) != SQLITE_BLOB) RaiseOra(kOraInconsistentTypes);
        const OraTemporal t =
            TemporalFromCell(OraType::Null, sqlite3_value_blob(argv[0]), size_t(sqlite3_value_bytes(argv[0])));
        OraServerSession* session = engine->ActiveSession();
        const Integer sessionZone = session ? ZoneMinutes(session->Parameter("TIME_ZONE")) : 0;
        std::string model = argc > 1 ? reinterpret_cast<const char*>(sqlite3_value_text(argv[1])) : std::string();
        // The model is chosen in three steps: the argument, then the session's setting for the
        // kind, then the server's default. Without a running session the second step is skipped
        // and the zone is UTC.
        if (model.empty() && session)
            model = session->Parameter(t.kind == OraType::TimestampTz ? "NLS_TIMESTAMP_TZ_FORMAT" : "NLS_TIMESTAMP_FORMAT");
        if (model.empty()) model = t.kind == OraType::TimestampTz ? kDefaultTimestampTzModel : kDefaultTimestampModel;
        std::string text;
        switch (t.kind) {
            case OraType::Timestamp: text = FormatTimestamp(OraDate::FromEpochSeconds(t.seconds), t.nanos, 6, nullptr, model); break;
            case OraType::TimestampTz:
                // The seconds are held in UTC, so the zone's minutes are added to show local time:
                // a zone of 120 adds 7200 seconds. The kind with a local zone does the same below
                // with the session's zone in place of its own.
                text = FormatTimestamp(OraDate::FromEpochSeconds(t.seconds + Int64(t.zone) * 60), t.nanos, 6, &t.zone, model);
                break;
            case OraType::TimestampLtz:
                text = FormatTimestamp(OraDate::FromEpochSeconds(t.seconds + Int64(sessionZone) * 60), t.nanos, 6,
                                       &sessionZone, model);
                break;
            default: text = FormatInterval(t); break;
        }
        sqlite3_result_text(context, text.data(), int(text.size()), SQLITE_TRANSIENT);
    } catch (const EOraServerError& e) {
        sqlite3_result_error(context, e.FullText().c_str(), -1);
    } catch (const std::exception& e) {
        sqlite3_result_error(context, FormatOraMessage(kOraInternalError, e.what()).c_str(), -1);
    }
}

// A DATE (seconds as a REAL) as a TIMESTAMP.
void ToTimestampOneArgFunction(sqlite3_context* context, int, sqlite3_value** argv) {
    // Dates are the values stored as REAL, so the storage class alone tells a date from the rest.
    // NULL, or a value that is already a timestamp cell, is handed back unchanged.
    if (sqlite3_value_type(argv[0]) != SQLITE_FLOAT) {
        sqlite3_result_value(context, argv[0]);
        return;
    }
    OraTemporal t;
    t.seconds = Int64(std::llround(sqlite3_value_double(argv[0])));
    const std::string cell = TemporalCell(t);
    sqlite3_result_blob(context, cell.data(), int(cell.size()), SQLITE_TRANSIENT);
}

void NextvalFunction(sqlite3_context* context, int argc, sqlite3_value** argv) { SequenceFunction(context, argc, argv, true); }
void CurrvalFunction(sqlite3_context* context, int argc, sqlite3_value** argv) { SequenceFunction(context, argc, argv, false); }

sqlite3_stmt* Prepare(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        RaiseFromSqlite(db);
    }
    return statement;
}

// Finalizes a statement whatever happens while it runs.
struct StatementHolder {
    sqlite3_stmt* statement;
    ~StatementHolder() { sqlite3_finalize(statement); }
};

std::string TableName(const TableInfo& table) { return QuoteName(table.schema) + "." + QuoteName(table.def.name); }

}  // namespace

namespace {

// Collects the tables a query reads while PrepareQuery prepares it. The callback stays in
// place: changing it would make SQLite prepare every other statement again.
int CollectReads(void* reads, int action, const char* table, const char*, const char* database, const char*) {
    // The user data is the address of the engine's pointer, not the set itself, so PrepareQuery
    // can switch the target without registering the callback again. While the pointer is null
    // nothing is collected; the answer is SQLITE_OK throughout, so no statement is refused here.
    auto* into = *static_cast<std::set<std::pair<std::string, std::string>>**>(reads);
    if (into && action == SQLITE_READ && table && database) into->emplace(database, table);
    return SQLITE_OK;
}

// SQLite counts every allocation for its memory statistics, under a process-wide mutex; no
// one here reads them, so the counting is turned off before SQLite starts. Where something
// in the process started SQLite first, the setting is refused and the counting stays.
void SkipSqliteMemoryStatistics() {
    // A function's static is initialised once, so the setting is made once per process however
    // many engines are created.
    static const int refused = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    (void)refused;
}

}  // namespace

// ---- OraEngine --------------------------------------------------------------------------

OraEngine::OraEngine() {
    // Has to come before the open below, since opening a database starts SQLite and the setting is
    // refused from then on.
    SkipSqliteMemoryStatistics();
    if (sqlite3_open(":memory:", &db_) != SQLITE_OK) {
        sqlite3_close(db_);
        db_ = nullptr;
        RaiseOra(kOraInternalError, "cannot open the engine's database");
    }
    // A schema takes one attached database, and the tables behind the dictionary views take one
    // more. SQLite quietly lowers the number to the maximum it was built with.
    sqlite3_limit(db_, SQLITE_LIMIT_ATTACHED, 125);
    // The tables live in memory; so do the sorters and temporary tables of a GROUP BY or an
    // ORDER BY, which would otherwise spill to a file read and written with a system call
    // per page.
    Exec("PRAGMA temp_store = MEMORY");
    // The stored rows of the dictionary views get a database of their own, apart from the user
    // schemas, so the tables that hold them do not show up in a schema's catalog.
    Exec("ATTACH DATABASE ':memory:' AS " + QuoteName(kViewSchema));
    RegisterOraFunctions(db_);
    sqlite3_set_authorizer(db_, CollectReads, &collectedReads_);
    sqlite3_update_hook(
        db_,
        [](void* engine, int operation, const char* schema, const char* table, sqlite3_int64 rowid) {
            RowChanged(engine, operation, schema, table, Int64(rowid));
        },
        this);
    CreateDictionary();
    sqlite3_create_function_v2(db_, "ora_nextval", 1, SQLITE_UTF8, this, NextvalFunction, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db_, "ora_sys_context", 2, SQLITE_UTF8, this, SysContextFunction, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db_, "ora_currval", 1, SQLITE_UTF8, this, CurrvalFunction, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db_, "ora_lengthb", 1, SQLITE_UTF8, this, LengthBFunction, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db_, "ora_temporal_text", 1, SQLITE_UTF8, this, TemporalTextFunction, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db_, "ora_temporal_text", 2, SQLITE_UTF8, this, TemporalTextFunction, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db_, "ora_to_timestamp", 1, SQLITE_UTF8, this, ToTimestampOneArgFunction, nullptr, nullptr, nullptr);
}

OraEngine::~OraEngine() {
    // A cursor may outlive the engine. It is told so first, because its destructor would otherwise
    // call back into a destroyed object; it then finalizes its statement itself, and
    // sqlite3_close_v2 keeps the connection alive until the last such statement is gone.
    for (OraResultCursor* cursor : openCursors_) cursor->ForgetEngine();
    FinalizeKeptQueries();
    sqlite3_close_v2(db_);
}

sqlite3_stmt* OraEngine::PrepareQuery(const std::string& sql, QueryReads& reads) {
    // The latest kept first: a text executed again and again finds its statement at once.
    for (auto kept = keptQueries_.rbegin(); kept != keptQueries_.rend(); ++kept) {
        if (sql != sqlite3_sql(kept->statement)) continue;
        sqlite3_stmt* statement = kept->statement;
        reads = std::move(kept->reads);
        // std::next(kept).base() is the forward iterator to the element that kept points at. The
        // statement leaves the list while a cursor uses it, so two cursors on the same text get
        // two statements and cannot disturb each other's position.
        keptQueries_.erase(std::next(kept).base());
        return statement;
    }
    collectedReads_ = &reads;
    // The set belongs to the caller, so the pointer to it must be cleared when this call ends,
    // even by an error in Prepare; otherwise a later prepare would write into a set that may be
    // gone.
    auto stop = Finally([this] { collectedReads_ = nullptr; });
    return Prepare(db_, sql);
}

void OraEngine::KeepQuery(sqlite3_stmt* statement, QueryReads reads) noexcept {
    // Enough for the few statements an application runs again and again, two of each open at
    // once (a cursor executed again is replaced only once the new execute has its rows).
    constexpr size_t kKeptQueries = 32;
    if (!statement) return;
    // The reset ends the read that would otherwise stay open on the tables, and clearing the
    // bindings drops the copied values, so a kept statement holds neither. The next user binds
    // from a blank state in which an unbound place is NULL.
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    try {
        keptQueries_.push_back({statement, std::move(reads)});
    } catch (...) {
        // Called from a cursor's destructor, so it must not throw. If there is no memory to keep
        // the statement, it is finalized and the next execute prepares it again.
        sqlite3_finalize(statement);
        return;
    }
    if (keptQueries_.size() > kKeptQueries) {
        // The list is ordered by when a statement came back, so the front is the one that has gone
        // unused the longest.
        sqlite3_finalize(keptQueries_.front().statement);
        keptQueries_.erase(keptQueries_.begin());
    }
}

void OraEngine::FinalizeKeptQueries() {
    for (const KeptQuery& kept : keptQueries_) sqlite3_finalize(kept.statement);
    keptQueries_.clear();
}

void OraEngine::SettleOpenCursors(const std::string& droppedSchema, const std::string& droppedTable) {
    for (OraResultCursor* cursor : openCursors_) {
        // SQLite refuses to drop something while a statement is still reading, so no cursor may be
        // left in mid-read. Those that read the dropped table lose their rows; the others fetch
        // the rest of theirs into memory and carry on. Called without names, for an index, it
        // detaches them all.
        if (!droppedTable.empty() && cursor->Reads(droppedSchema, droppedTable)) cursor->Invalidate();
        else cursor->Detach();
    }
}

void OraEngine::Exec(const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::string message = error ? error : "unknown";
        sqlite3_free(error);
        RaiseOra(kOraInternalError, "internal error code, arguments: [sqlite], [" + message + "]");
    }
}

void OraEngine::CreateSchema(const std::string& name, const std::string& password, const std::string& file) {
    // MAIN and TEMP are names SQLite gives its own databases, so an attached schema cannot take
    // them.
    if (!IsPlainName(name) || name == "MAIN" || name == "TEMP")
        RaiseOra(kOraInvalidIdentifier, QuoteName(name) + ": invalid identifier");
    if (schemas_.count(name)) RaiseOra(1920, "user name '" + name + "' conflicts with another user or role name");
    std::string uri = file.empty() ? ":memory:" : file;
    std::string escaped;
    // The path stands inside a quoted SQL text, so a quote in it is doubled: it's.db becomes
    // it''s.db.
    for (char c : uri) escaped += c == '\'' ? std::string("''") : std::string(1, c);
    Exec("ATTACH DATABASE '" + escaped + "' AS " + QuoteName(name));
    CatalogChanged();
    schemas_[name].password = password;
    schemas_[name].created = OraDate::Now();
    LoadCatalog(name);
}

void OraEngine::LoadCatalog(const std::string& schema) {
    Schema& s = schemas_[schema];
    sqlite3_stmt* list = nullptr;
    std::string sql = "SELECT name FROM " + QuoteName(schema) + ".sqlite_master WHERE type = 'table'";
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &list, nullptr) != SQLITE_OK) RaiseFromSqlite(db_);
    // The names are collected and the list finalized before the tables are looked at, so no read
    // of the table list is still open when the updates below run.
    std::vector<std::string> names;
    while (sqlite3_step(list) == SQLITE_ROW) names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(list, 0)));
    sqlite3_finalize(list);
    for (const std::string& table : names) {
        TableInfo info;
        info.schema = schema;
        info.def.name = table;
        sqlite3_stmt* columns = nullptr;
        std::string pragma = "PRAGMA " + QuoteName(schema) + ".table_info(" + QuoteName(table) + ")";
        if (sqlite3_prepare_v2(db_, pragma.c_str(), -1, &columns, nullptr) != SQLITE_OK) RaiseFromSqlite(db_);
        // table_info returns the column's name in field 1 and its declared type in field 2; the
        // type text is where DeclaredType put the Oracle type.
        while (sqlite3_step(columns) == SQLITE_ROW) {
            auto text = [&](int k) {
                const unsigned char* t = sqlite3_column_text(columns, k);
                return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
            };
            info.def.columns.push_back(ParseDeclaredType(text(1), text(2)));
        }
        sqlite3_finalize(columns);
        // A file written by other hands may hold an empty text, which the server never holds:
        // it is NULL there, and the statements test it as NULL.
        for (const ColumnDef& c : info.def.columns)
            if (c.type == OraType::Varchar2 || c.type == OraType::Long)
                Exec("UPDATE " + QuoteName(schema) + "." + QuoteName(table) + " SET " + QuoteName(c.name) + " = NULL WHERE " +
                     QuoteName(c.name) + " = ''");
        info.objectId = NewObjectId();
        info.created = OraDate::Now();
        s.tables[table] = std::move(info);
    }
}

void OraEngine::CreateDictionary() {
    Schema& sys = schemas_[kDictionarySchema];
    sys.created = OraDate::Now();
    // Nobody logs on as SYS (CheckLogon and FindPassword refuse it).
    for (const OraDictionaryView& v : DictionaryViews()) {
        TableInfo info;
        info.schema = kDictionarySchema;
        info.def.name = v.name;
        info.def.columns = v.columns;
        info.view = true;
        info.created = sys.created;
        sys.tables[v.name] = std::move(info);
    }
}

std::vector<std::vector<OraValue>> OraEngine::ViewRows(const TableInfo& view) const {
    // Execute and Describe compare this counter before and after a translation. If it moved, the
    // statement's text contains rows as of now, and it must not be shared with a later execute.
    ++viewReads_;
    for (const OraDictionaryView& v : DictionaryViews())
        if (v.name == view.def.name && view.schema == kDictionarySchema) return v.rows({*this, activeSession_});
    return {};
}

void OraEngine::CatalogChanged() {
    // Sessions remember their last translation on their own, where the engine cannot clear it.
    // They compare this number, so raising it makes what they remember stale.
    ++catalogVersion_;
    sharedQueries_.clear();
    freshViewTables_.clear();
    // SQLite prepares a kept statement again when the schema changed under it, and a text
    // reads the same tables whatever their columns; the statements of tables that went are
    // let go all the same. One a cursor still runs comes back and is kept: its text is all
    // it is found by.
    FinalizeKeptQueries();
}

std::string OraEngine::ViewTable(const TableInfo& view) const {
    const OraDictionaryView* found = nullptr;
    for (const OraDictionaryView& v : DictionaryViews())
        if (v.name == view.def.name && view.schema == kDictionarySchema) found = &v;
    // Rows that belong to a session cannot sit in a table shared by all of them. The empty answer
    // makes the caller write the rows into the statement through ViewRows.
    if (!found || found->sessionRows) return {};
    const std::string table = QuoteName(kViewSchema) + "." + QuoteName(view.def.name);
    // Fresh means filled since the last catalog change. CatalogChanged clears the marks and the
    // shared translations together, so a statement translated afterwards comes through here and
    // refills the table.
    if (freshViewTables_.count(view.def.name)) return table;
    std::string columns, places;
    for (size_t k = 0; k < view.def.columns.size(); ++k) {
        columns += (k ? ", " : "") + QuoteName(view.def.columns[k].name);
        places += k ? ", ?" : "?";
    }
    // The catalog interface is const, yet the table has to be made on demand. The cast allows
    // that; the catalog itself stays unchanged.
    auto* self = const_cast<OraEngine*>(this);
    // The insert reports true for the first use of a view, so the table is created once and later
    // refills reuse it. Its columns have no declared type, so SQLite converts nothing and a value
    // comes back in the storage class it was bound with.
    if (viewTables_.insert(view.def.name).second) {
        self->Exec("CREATE TABLE " + table + " (" + columns + ")");
        // The lookups of a table's keys and columns go by owner and table.
        if (view.FindColumn("OWNER") && view.FindColumn("TABLE_NAME"))
            self->Exec("CREATE INDEX " + QuoteName(kViewSchema) + "." + QuoteName(view.def.name + "_BY_TABLE") + " ON " +
                       QuoteName(view.def.name) + " (\"OWNER\", \"TABLE_NAME\")");
    }
    self->Exec("DELETE FROM " + table);
    StatementHolder insert{Prepare(db_, "INSERT INTO " + table + " VALUES (" + places + ")")};
    for (const std::vector<OraValue>& row : found->rows({*this, activeSession_})) {
        sqlite3_reset(insert.statement);
        // A row shorter than the view is filled up with NULL, which also overwrites what the
        // previous row left bound in that place.
        for (size_t k = 0; k < view.def.columns.size(); ++k)
            BindValue(db_, insert.statement, int(k + 1), k < row.size() ? row[k] : OraValue());
        if (sqlite3_step(insert.statement) != SQLITE_DONE) RaiseFromSqlite(db_);
    }
    // Marked last: if an insert fails, the view is not taken for fresh and the next read fills it
    // from the start.
    freshViewTables_.insert(view.def.name);
    return table;
}

std::vector<const TableInfo*> OraEngine::Tables(const std::string& schema) const {
    std::vector<const TableInfo*> tables;
    auto s = schemas_.find(schema);
    if (s != schemas_.end())
        for (const auto& [name, table] : s->second.tables) tables.push_back(&table);
    return tables;
}

std::vector<OraEngine::SequenceInfo> OraEngine::Sequences(const std::string& schema) const {
    std::vector<SequenceInfo> sequences;
    auto s = schemas_.find(schema);
    if (s != schemas_.end())
        for (const auto& [name, q] : s->second.sequences) sequences.push_back({name, q.next, q.increment, q.created});
    return sequences;
}

std::vector<OraEngine::IndexInfo> OraEngine::Indexes(const std::string& schema) const {
    std::vector<IndexInfo> indexes;
    auto s = schemas_.find(schema);
    if (s == schemas_.end()) return indexes;
    for (const auto& [name, index] : s->second.indexes) indexes.push_back(index);
    for (const auto& [name, table] : s->second.tables)
        for (const ConstraintDef& c : table.def.constraints)
            if (c.kind != 'C') indexes.push_back({c.name, name, c.columns, true, table.created});
    return indexes;
}

OraDate OraEngine::SchemaCreated(const std::string& schema) const {
    auto s = schemas_.find(schema);
    return s == schemas_.end() ? OraDate() : s->second.created;
}

bool OraEngine::HasSchema(const std::string& name) const { return schemas_.count(name) != 0; }

std::vector<std::string> OraEngine::SchemaNames() const {
    std::vector<std::string> names;
    for (const auto& [name, schema] : schemas_)
        if (name != kDictionarySchema) names.push_back(name);
    return names;
}

SharedTranslation OraEngine::SharedQuery(const std::string& key) const {
    auto it = sharedQueries_.find(key);
    return it == sharedQueries_.end() ? SharedTranslation{} : it->second;
}

void OraEngine::KeepSharedQuery(const std::string& key, SharedTranslation shared) {
    // A bound on the statements kept: past it they start again from none.
    constexpr size_t kSharedQueries = 1024;
    // Dropping the whole map needs no record of use; statements still in demand are translated
    // once more and come back.
    if (sharedQueries_.size() >= kSharedQueries) sharedQueries_.clear();
    sharedQueries_[key] = std::move(shared);
}

OraEngine::Schema& OraEngine::SchemaOf(const std::string& name) {
    // The methods that change tables, indexes, sequences or procedures get their schema here, so
    // the derived caches go before the change is made. They also go when the call fails
    // afterwards, which costs a fresh translation and nothing else.
    CatalogChanged();
    auto it = schemas_.find(name);
    if (it == schemas_.end()) RaiseOra(1918, "user '" + name + "' does not exist");
    return it->second;
}

bool OraEngine::NameInUse(const Schema& schema, const std::string& name) const {
    if (schema.tables.count(name) || schema.sequences.count(name) || schema.indexes.count(name)) return true;
    // The indexes behind keys share the name space.
    for (const auto& [tableName, table] : schema.tables)
        for (const ConstraintDef& c : table.def.constraints)
            if (c.kind != 'C' && c.name == name) return true;
    return false;
}

void OraEngine::CreateTable(const std::string& schema, const TableDef& def) {
    // The checks come before the first SQL is run, so a definition refused by them leaves no table
    // behind, in SQLite or in the catalog. The catalog entry is stored last.
    Schema& s = SchemaOf(schema);
    if (schema == "SYS") RaiseOra(kOraInsufficientPrivileges);
    if (!IsPlainName(def.name)) RaiseOra(903, "invalid table name");
    if (NameInUse(s, def.name)) RaiseOra(kOraNameInUse);
    if (def.columns.empty()) RaiseOra(904, "invalid identifier");
    std::string sql = "CREATE TABLE " + QuoteName(schema) + "." + QuoteName(def.name) + " (";
    std::set<std::string> names;
    for (size_t k = 0; k < def.columns.size(); ++k) {
        const ColumnDef& c = def.columns[k];
        if (!IsPlainName(c.name)) RaiseInvalidIdentifier(QuoteName(c.name));
        if (!names.insert(c.name).second) RaiseOra(957, "duplicate column name");
        if (c.type == OraType::Null) RaiseOra(902, "invalid datatype");
        sql += (k ? ", " : "") + QuoteName(c.name) + " " + DeclaredType(c);
    }
    TableInfo info;
    info.schema = schema;
    info.def = def;
    // A column declared NOT NULL carries a check constraint of its own; a primary key's
    // columns are NOT NULL without one.
    std::vector<ConstraintDef> checks;
    for (const ColumnDef& c : def.columns)
        if (c.notNull) checks.push_back({"", 'C', {c.name}, QuoteName(c.name) + " IS NOT NULL"});
    info.def.constraints.insert(info.def.constraints.begin(), checks.begin(), checks.end());
    // Generated names follow the order of the columns the constraints are on.
    auto firstColumn = [&](const ConstraintDef& c) {
        for (size_t k = 0; k < def.columns.size(); ++k)
            if (!c.columns.empty() && def.columns[k].name == c.columns[0]) return k;
        return def.columns.size();
    };
    // Checks were put in front and the sort is stable, so on one column the check comes before the
    // key. For ID NOT NULL with an unnamed primary key on ID, the check takes the next number and
    // the key the one after it.
    std::stable_sort(info.def.constraints.begin(), info.def.constraints.end(),
                     [&](const ConstraintDef& a, const ConstraintDef& b) { return firstColumn(a) < firstColumn(b); });
    bool primary = false;
    for (ConstraintDef& c : info.def.constraints) {
        // std::exchange hands back the old flag while setting it: false for the first primary key,
        // true for a second one, which is refused.
        if (c.kind == 'P' && std::exchange(primary, true)) RaiseOra(2260, "table can have only one primary key");
        for (const std::string& column : c.columns)
            if (!names.count(column)) RaiseInvalidIdentifier(QuoteName(column));
        if (c.name.empty()) c.name = "SYS_C00" + std::to_string(++lastConstraint_);
        // A primary key's columns are NOT NULL.
        if (c.kind == 'P')
            for (ColumnDef& column : info.def.columns)
                if (std::find(c.columns.begin(), c.columns.end(), column.name) != c.columns.end()) column.notNull = true;
        // The key's index takes the constraint's name.
        if (c.kind != 'C' && (NameInUse(s, c.name) || c.name == def.name)) RaiseOra(kOraNameInUse);
    }
    Exec(sql + ")");
    // Each key gets the index the server builds for it, so look-ups by key and the uniqueness
    // check need not read the whole table. It is not UNIQUE in SQLite: the engine raises
    // ORA-00001 itself, and a composite key with NULLs is unique by the server's rule.
    for (const ConstraintDef& c : info.def.constraints) {
        if (c.kind == 'C') continue;
        std::string index = "CREATE INDEX " + QuoteName(schema) + "." + QuoteName(c.name) + " ON " + QuoteName(def.name) + " (";
        for (size_t k = 0; k < c.columns.size(); ++k) index += (k ? ", " : "") + QuoteName(c.columns[k]);
        Exec(index + ")");
    }
    info.objectId = NewObjectId();
    info.created = OraDate::Now();
    s.tables[def.name] = std::move(info);
}

void OraEngine::DropTable(const std::string& schema, const std::string& table) {
    Schema& s = SchemaOf(schema);
    auto it = s.tables.find(table);
    if (it == s.tables.end()) RaiseOra(kOraTableNotFound);
    if (it->second.view) RaiseOra(kOraInsufficientPrivileges);
    // Has to come before the DROP, which SQLite would refuse while a cursor is reading. The
    // table's entry is erased at the very end, because the clean-up in between still needs its
    // object number.
    SettleOpenCursors(schema, table);
    Exec("DROP TABLE " + QuoteName(schema) + "." + QuoteName(table));
    for (auto index = s.indexes.begin(); index != s.indexes.end();)
        index = index->second.table == table ? s.indexes.erase(index) : std::next(index);
    // Locks and kept LOBs go by object number, not by name. They are removed here because no later
    // call would look for the number of a dropped table.
    for (auto lock = rowLocks_.begin(); lock != rowLocks_.end();)
        lock = lock->first.first == it->second.objectId ? rowLocks_.erase(lock) : std::next(lock);
    ForgetLobs(it->second.objectId, 0);
    s.tables.erase(it);
}

void OraEngine::CreateIndex(const std::string& schema, const std::string& table, const std::vector<std::string>& columns,
                            const std::string& givenName) {
    Schema& s = SchemaOf(schema);
    const TableInfo* info = FindTable(schema, table);
    if (!info) RaiseOra(kOraTableNotFound);
    // A generated name is the table, IX with the number of columns, then the columns: EMP on DEPT
    // and NAME gives EMP_IX2_DEPT_NAME. It must pass the same checks as a given name, so one over
    // 30 characters is refused.
    std::string name = givenName.empty() ? table + "_IX" + std::to_string(columns.size()) : givenName;
    for (const std::string& c : columns) {
        if (!info->FindColumn(c)) RaiseInvalidIdentifier(QuoteName(c));
        if (givenName.empty()) name += "_" + c;
    }
    if (!IsPlainName(name)) RaiseInvalidIdentifier(QuoteName(name));
    if (NameInUse(s, name)) RaiseOra(kOraNameInUse);
    std::string sql = "CREATE INDEX " + QuoteName(schema) + "." + QuoteName(name) + " ON " + QuoteName(table) + " (";
    for (size_t k = 0; k < columns.size(); ++k) sql += (k ? ", " : "") + QuoteName(columns[k]);
    Exec(sql + ")");
    s.indexes[name] = IndexInfo{name, table, columns, false, OraDate::Now()};
}

void OraEngine::DropIndex(const std::string& schema, const std::string& name) {
    Schema& s = SchemaOf(schema);
    // Looks at the created indexes alone. One that belongs to a key is not in this map and is
    // reported as not found, so it cannot be taken from under its constraint.
    if (!s.indexes.count(name)) RaiseOra(kOraIndexNotFound);
    SettleOpenCursors();
    Exec("DROP INDEX " + QuoteName(schema) + "." + QuoteName(name));
    s.indexes.erase(name);
}

void OraEngine::CreateSequence(const std::string& schema, const std::string& name, Int64 start, Int64 increment) {
    Schema& s = SchemaOf(schema);
    if (schema == "SYS") RaiseOra(kOraInsufficientPrivileges);
    if (!IsPlainName(name)) RaiseInvalidIdentifier(QuoteName(name));
    if (NameInUse(s, name)) RaiseOra(kOraNameInUse);
    if (increment == 0) RaiseOra(4002, "INCREMENT must be a non-zero integer");
    // The start is stored as the next value to hand out, so the first NEXTVAL returns the start
    // itself. A negative increment counts down.
    s.sequences[name] = Sequence{start, increment, OraDate::Now()};
}

void OraEngine::DropSequence(const std::string& schema, const std::string& name) {
    Schema& s = SchemaOf(schema);
    if (!s.sequences.erase(name)) RaiseOra(kOraSequenceNotFound);
}

bool OraEngine::HasSequence(const std::string& schema, const std::string& name) const {
    auto s = schemas_.find(schema);
    return s != schemas_.end() && s->second.sequences.count(name);
}

Int64 OraEngine::NextSequenceValue(const std::string& key) {
    // The key is schema and name joined by a dot, split at the first one. Without a dot the first
    // part is the whole key, and the test below raises the same error as for an unknown schema.
    size_t dot = key.find('.');
    auto s = schemas_.find(key.substr(0, dot));
    if (dot == std::string::npos || s == schemas_.end()) RaiseOra(kOraSequenceNotFound);
    auto q = s->second.sequences.find(key.substr(dot + 1));
    if (q == s->second.sequences.end()) RaiseOra(kOraSequenceNotFound);
    // The current value is returned and the step added for the next call: start 10 with increment
    // 5 gives 10, then 15. Sequences live in the engine's memory and not in SQLite, so a rollback
    // does not bring numbers back.
    Int64 value = q->second.next;
    q->second.next += q->second.increment;
    return value;
}

// ---- rows ---------------------------------------------------------------------------------

// ---- kept LOBs ----------------------------------------------------------------------------

std::shared_ptr<const std::string> OraEngine::KeptLob(const OraLobRef& where) const {
    if (!where.InTable()) return nullptr;
    auto it = keptLobs_.find({where.objectId, where.rowid, where.column});
    return it == keptLobs_.end() ? nullptr : it->second;
}

void OraEngine::KeepLob(const OraLobRef& where, std::shared_ptr<const std::string> bytes) {
    // A bound on the bytes kept: past it they start again from none.
    constexpr size_t kKeptLobBytes = size_t(64) << 20;
    // A LOB larger than the whole allowance is not kept, and neither is one without a place in a
    // table, since it could not be found again.
    if (!where.InTable() || !bytes || bytes->size() > kKeptLobBytes) return;
    if (lobBytesKept_ + bytes->size() > kKeptLobBytes) {
        keptLobs_.clear();
        lobBytesKept_ = 0;
    }
    auto& kept = keptLobs_[{where.objectId, where.rowid, where.column}];
    // An entry for the same place is replaced, so its size leaves the sum before the new one is
    // added. The sum must match the entries exactly, as ForgetLobs and the limit above depend on
    // it.
    if (kept) lobBytesKept_ -= kept->size();
    lobBytesKept_ += bytes->size();
    kept = std::move(bytes);
}

void OraEngine::ForgetLobs(Cardinal objectId, Int64 rowid) {
    // Keys are ordered by object, row, column, so the entries of one row, or of a whole table, lie
    // side by side. A rowid of 0 means the whole table and starts from the smallest possible row;
    // the loop stops at the first key that belongs elsewhere.
    auto it = keptLobs_.lower_bound({objectId, rowid == 0 ? std::numeric_limits<Int64>::min() : rowid, 0});
    while (it != keptLobs_.end() && std::get<0>(it->first) == objectId && (rowid == 0 || std::get<1>(it->first) == rowid)) {
        lobBytesKept_ -= it->second->size();
        it = keptLobs_.erase(it);
    }
}

void OraEngine::RowChanged(void* engine, int, const char* schema, const char* table, Int64 rowid) {
    auto* self = static_cast<OraEngine*>(engine);
    // SQLite calls this while it is changing a row, and the connection must not be used from
    // inside the hook. Nothing but the engine's maps is touched here. With no LOB kept, the
    // look-up by name is saved for each row written.
    if (self->keptLobs_.empty() || !schema || !table) return;
    if (const TableInfo* info = self->FindTable(schema, table)) self->ForgetLobs(info->objectId, rowid);
}

OraValue OraEngine::StoredLob(sqlite3_value* value, const ColumnDef& column, const OraLobRef& where) {
    const void* data = column.type == OraType::Blob ? sqlite3_value_blob(value) : sqlite3_value_text(value);
    const size_t size = size_t(sqlite3_value_bytes(value));
    ++lobReads_;
    // The bytes are shared between the kept entry and the returned value, so a large LOB is copied
    // out of SQLite once.
    auto bytes = std::make_shared<const std::string>(data ? static_cast<const char*>(data) : "", size);
    KeepLob(where, bytes);
    return OraValue::SharedLob(column.type, std::move(bytes), where);
}

// ---- rows ---------------------------------------------------------------------------------

// A LOB whose bytes are kept is not read again: its column is left out of the statement.
std::vector<OraValue> OraEngine::ReadRow(const TableInfo& table, Int64 rowid) {
    const auto& columns = table.def.columns;
    std::vector<std::shared_ptr<const std::string>> kept(columns.size());
    std::string sql = "SELECT ";
    for (size_t k = 0; k < columns.size(); ++k) {
        // Holding the pointers here also protects them: keeping another LOB of this row may clear
        // the engine's map, and the values found now must still be there when the row is put
        // together.
        if (IsLobType(columns[k].type)) kept[k] = KeptLob({table.objectId, rowid, int(k)});
        sql += (k ? ", " : "") + (kept[k] ? std::string("NULL") : QuoteName(columns[k].name));
    }
    StatementHolder h{Prepare(db_, sql + " FROM " + TableName(table) + " WHERE rowid = ?")};
    sqlite3_bind_int64(h.statement, 1, rowid);
    int rc = sqlite3_step(h.statement);
    // No row with this number means that it was deleted or did not exist, which the server reports
    // as an invalid ROWID.
    if (rc == SQLITE_DONE) RaiseOra(kOraInvalidRowid);
    if (rc != SQLITE_ROW) RaiseFromSqlite(db_);
    std::vector<OraValue> row;
    for (size_t k = 0; k < columns.size(); ++k) {
        const OraLobRef where{table.objectId, rowid, int(k)};
        sqlite3_value* value = sqlite3_column_value(h.statement, int(k));
        if (kept[k]) row.push_back(OraValue::SharedLob(columns[k].type, kept[k], where));
        else if (IsLobType(columns[k].type) && sqlite3_value_type(value) != SQLITE_NULL)
            row.push_back(StoredLob(value, columns[k], where));
        else row.push_back(StoredValue(value, columns[k], where));
    }
    return row;
}

Int64 OraEngine::InsertRow(const TableInfo& table, const std::vector<OraValue>& row, Int64 rowid) {
    std::string sql = "INSERT INTO " + TableName(table) + " (rowid";
    for (const ColumnDef& c : table.def.columns) sql += ", " + QuoteName(c.name);
    sql += ") VALUES (?";
    for (size_t k = 0; k < table.def.columns.size(); ++k) sql += ", ?";
    StatementHolder h{Prepare(db_, sql + ")")};
    // A rowid of 0 or less leaves the first place unbound, hence NULL, and SQLite then picks the
    // number itself. The return value is the number the row really got.
    if (rowid > 0) sqlite3_bind_int64(h.statement, 1, rowid);
    // Place 1 is the rowid, so column k goes to place k + 2. Columns the row does not reach stay
    // NULL.
    for (size_t k = 0; k < row.size() && k < table.def.columns.size(); ++k) BindValue(db_, h.statement, int(k + 2), row[k]);
    if (sqlite3_step(h.statement) != SQLITE_DONE) RaiseFromSqlite(db_);
    return sqlite3_last_insert_rowid(db_);
}

void OraEngine::UpdateRow(const TableInfo& table, Int64 rowid, const std::vector<OraValue>& row) {
    std::string sql = "UPDATE " + TableName(table) + " SET ";
    for (size_t k = 0; k < table.def.columns.size(); ++k)
        sql += (k ? ", " : "") + QuoteName(table.def.columns[k].name) + " = ?" + std::to_string(k + 1);
    // The places are numbered: the columns take ?1 to ?n and the rowid ?n+1. With three columns
    // the rowid is ?4.
    StatementHolder h{Prepare(db_, sql + " WHERE rowid = ?" + std::to_string(table.def.columns.size() + 1))};
    for (size_t k = 0; k < row.size() && k < table.def.columns.size(); ++k) BindValue(db_, h.statement, int(k + 1), row[k]);
    sqlite3_bind_int64(h.statement, int(table.def.columns.size() + 1), rowid);
    if (sqlite3_step(h.statement) != SQLITE_DONE) RaiseFromSqlite(db_);
}

void OraEngine::DeleteRow(const TableInfo& table, Int64 rowid) {
    StatementHolder h{Prepare(db_, "DELETE FROM " + TableName(table) + " WHERE rowid = ?")};
    sqlite3_bind_int64(h.statement, 1, rowid);
    if (sqlite3_step(h.statement) != SQLITE_DONE) RaiseFromSqlite(db_);
}

std::vector<OraValue> OraEngine::ConvertRow(const TableInfo& table, const std::vector<OraValue>& row, bool update) const {
    std::vector<OraValue> out;
    for (size_t k = 0; k < table.def.columns.size(); ++k) {
        const ColumnDef& c = table.def.columns[k];
        // A row shorter than the table is completed with NULL. The NOT NULL test comes after the
        // conversion, so it judges the value that would be stored and not the one that was given.
        OraValue v = k < row.size() ? ConvertForColumn(table, c, row[k]) : OraValue();
        if (v.IsNull() && c.notNull) {
            if (update) RaiseOra(kOraCannotUpdateToNull, "cannot update " + QuotedColumnPath(table, c) + " to NULL");
            RaiseOra(kOraCannotInsertNull, "cannot insert NULL into " + QuotedColumnPath(table, c));
        }
        out.push_back(std::move(v));
    }
    return out;
}

void OraEngine::CheckUnique(const TableInfo& table, const std::vector<OraValue>& row, Int64 exceptRowid) {
    for (const ConstraintDef& c : table.def.constraints) {
        if (c.kind == 'C') continue;
        std::string sql = "SELECT 1 FROM " + TableName(table) + " WHERE rowid <> ?";
        std::vector<OraValue> key;
        bool allNull = true;
        for (const std::string& column : c.columns) {
            // The value is taken by the column's place in the table, so the row must be complete
            // and in table order, as ConvertRow returns it. It must be converted too: a CHAR key
            // is compared with its padding.
            for (size_t k = 0; k < table.def.columns.size(); ++k)
                if (table.def.columns[k].name == column) key.push_back(row[k]);
            allNull = allNull && key.back().IsNull();
            // A NULL part is matched with IS NULL, since = would not find it. Two rows with the
            // key (1, NULL) therefore collide, while two with (NULL, NULL) do not.
            sql += " AND " + QuoteName(column) + (key.back().IsNull() ? " IS NULL" : " = ?");
        }
        // Rows whose key is wholly NULL never collide.
        if (allNull) continue;
        StatementHolder h{Prepare(db_, sql + " LIMIT 1")};
        sqlite3_bind_int64(h.statement, 1, exceptRowid);
        // Place 1 is the row left out of the search, so that an updated row does not collide with
        // itself. NULL parts have no place in the text, and so the index moves on for the other
        // parts alone.
        int index = 2;
        for (const OraValue& v : key)
            if (!v.IsNull()) BindValue(db_, h.statement, index++, v);
        int rc = sqlite3_step(h.statement);
        if (rc == SQLITE_ROW) RaiseOra(kOraUniqueViolated, "unique constraint (" + table.schema + "." + c.name + ") violated");
        if (rc != SQLITE_DONE) RaiseFromSqlite(db_);
    }
}

void OraEngine::LockRow(int session, Cardinal objectId, Int64 rowid) {
    // emplace leaves an existing entry alone and returns it, so one call both takes a free lock
    // and finds the holder of a taken one. A session may lock its own row again; another session
    // gets the busy error at once, without waiting.
    auto [it, added] = rowLocks_.emplace(std::make_pair(objectId, rowid), session);
    if (!added && it->second != session) RaiseOra(kOraResourceBusy);
}

void OraEngine::CheckNotHeldByOthers(int session, const std::string& schema, const std::string& table) const {
    const TableInfo* info = FindTable(schema, table);
    if (!info) return;
    // Locks are ordered by object and then row, so the walk starts at the smallest possible row of
    // the table and ends at the first lock of another object.
    const auto first = rowLocks_.lower_bound({info->objectId, std::numeric_limits<Int64>::min()});
    for (auto lock = first; lock != rowLocks_.end() && lock->first.first == info->objectId; ++lock)
        if (lock->second != session) RaiseOra(kOraResourceBusy);
}

void OraEngine::ReleaseLocks(int session, const std::set<std::pair<Cardinal, Int64>>& rows) {
    for (const auto& key : rows) {
        auto it = rowLocks_.find(key);
        // The owner is checked before erasing, and a lock that is already gone, as after
        // DropTable, is passed over.
        if (it != rowLocks_.end() && it->second == session) rowLocks_.erase(it);
    }
}

const TableInfo* OraEngine::FindTableById(Cardinal objectId) const {
    // Views share the number 0, so they are left out; otherwise a search for 0 would return one of
    // them.
    for (const auto& [name, schema] : schemas_)
        for (const auto& [tableName, table] : schema.tables)
            if (table.objectId == objectId && !table.view) return &table;
    return nullptr;
}

const TableInfo* OraEngine::FindTable(const std::string& schema, const std::string& table) const {
    auto s = schemas_.find(schema);
    if (s == schemas_.end()) return nullptr;
    auto t = s->second.tables.find(table);
    return t == s->second.tables.end() ? nullptr : &t->second;
}

void OraEngine::InTransaction(const std::function<void()>& work) {
    // SQLite does not nest BEGIN, so the work must not call InTransaction again.
    Exec("BEGIN");
    try {
        work();
    } catch (...) {
        // Goes to SQLite directly and not through Exec, which could throw on a failed rollback and
        // hide the error that is being passed on.
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        // SQLite takes the rows back without a word to the engine.
        keptLobs_.clear();
        lobBytesKept_ = 0;
        freshViewTables_.clear();
        throw;
    }
    Exec("COMMIT");
}

bool OraEngine::CheckLogon(const std::string& user, const std::string& password) const {
    auto it = schemas_.find(UpperAscii(user));
    // Names are stored in upper case, so the user is raised before the search. Passwords are
    // compared without regard to ASCII case.
    return it != schemas_.end() && it->first != kDictionarySchema &&
           UpperAscii(it->second.password) == UpperAscii(password);
}

bool OraEngine::FindPassword(const std::string& user, std::string& password) const {
    auto it = schemas_.find(UpperAscii(user));
    if (it == schemas_.end() || it->first == kDictionarySchema) return false;
    password = it->second.password;
    return true;
}

// ---- OraTableWriter ---------------------------------------------------------------------

OraTableWriter::OraTableWriter(OraEngine& engine, const std::string& schema, const std::string& table)
    : engine_(engine), table_(engine.FindTable(schema, table)) {
    if (!table_) RaiseOra(kOraTableNotFound);
    // The statement is prepared once and reused by Append for each row. It names no columns, so
    // values must come in the table's own order.
    std::string sql = "INSERT INTO " + QuoteName(schema) + "." + QuoteName(table) + " VALUES (";
    for (size_t k = 0; k < table_->def.columns.size(); ++k) sql += k ? ", ?" : "?";
    if (sqlite3_prepare_v2(engine_.Handle(), (sql + ")").c_str(), -1, &insert_, nullptr) != SQLITE_OK)
        RaiseFromSqlite(engine_.Handle());
}

OraTableWriter::~OraTableWriter() { sqlite3_finalize(insert_); }

void OraTableWriter::Append(const std::vector<OraValue>& row) {
    const auto& columns = table_->def.columns;
    // SQLite would take missing places as NULL, so the count is checked here and reported with the
    // server's two codes: 947 for too few values, 913 for too many.
    if (row.size() != columns.size())
        RaiseOra(row.size() < columns.size() ? 947 : 913, row.size() < columns.size() ? "not enough values" : "too many values");
    sqlite3_reset(insert_);
    // Each value passes through ConvertForColumn, which checks type and size. NOT NULL and keys
    // are checked in ConvertRow and CheckUnique, which are not part of this path.
    for (size_t k = 0; k < row.size(); ++k)
        BindValue(engine_.Handle(), insert_, int(k + 1), ConvertForColumn(*table_, columns[k], row[k]));
    if (sqlite3_step(insert_) != SQLITE_DONE) RaiseFromSqlite(engine_.Handle());
}

// ---- OraResultCursor --------------------------------------------------------------------

OraResultCursor::OraResultCursor(sqlite3_stmt* statement, std::vector<OraColumnDesc> columns)
    : OraResultCursor(statement, std::make_shared<const std::vector<OraColumnDesc>>(std::move(columns))) {}

OraResultCursor::OraResultCursor(sqlite3_stmt* statement, std::shared_ptr<const std::vector<OraColumnDesc>> columns)
    : statement_(statement), columns_(std::move(columns)) {}

OraResultCursor::~OraResultCursor() {
    // Without an engine the statement has no list to return to and is finalized. Otherwise the
    // cursor leaves the engine's list first, so that the engine no longer sees it, and then gives
    // the statement back to be used again.
    if (!engine_) {
        sqlite3_finalize(statement_);
        return;
    }
    engine_->RemoveCursor(this);
    engine_->KeepQuery(statement_, std::move(reads_));
}

void OraResultCursor::SetSession(OraEngine* engine, OraServerSession* session) {
    // The engine is told of a cursor once, when it is attached, and a move to another engine
    // leaves the old list first. Setting the same engine again changes the session alone.
    if (engine_ != engine) {
        if (engine_) engine_->RemoveCursor(this);
        if (engine) engine->AddCursor(this);
    }
    engine_ = engine;
    session_ = session;
}

bool OraResultCursor::Next() {
    if (done_ || gone_) {
        row_.clear();
        if (gone_) RaiseOra(8103, "object no longer exists");
        return false;
    }
    // Step reads the next row over the last one, whose texts keep their room.
    if (!detached_) return Step(row_);
    // A detached cursor serves the rows it kept, then the end. An error met while detaching is
    // raised after the kept rows, at the point where a direct read would have met it, and once:
    // the exchange clears it.
    if (keptNext_ < kept_.size()) {
        row_ = std::move(kept_[keptNext_++]);
        return true;
    }
    row_.clear();
    done_ = true;
    if (keptError_) std::rethrow_exception(std::exchange(keptError_, nullptr));
    return false;
}

void OraResultCursor::Detach() {
    // A statement that was not started, or has finished, holds no read on its tables and needs no
    // copy. Such a cursor stays attached and runs later in the usual way.
    if (detached_ || done_ || gone_ || !sqlite3_stmt_busy(statement_)) return;
    detached_ = true;
    try {
        for (std::vector<OraValue> row; Step(row);) kept_.push_back(std::move(row));
    } catch (...) {
        keptError_ = std::current_exception();
    }
    // Step marked the end; the kept rows come first.
    done_ = false;
    sqlite3_reset(statement_);
}

void OraResultCursor::Invalidate() {
    // Next raises the error from now on. The kept rows are dropped too, so a cursor that had been
    // detached earlier does not go on to serve rows of the dropped table.
    gone_ = true;
    kept_.clear();
    keptNext_ = 0;
    keptError_ = nullptr;
    sqlite3_reset(statement_);
}

bool OraResultCursor::Step(std::vector<OraValue>& row) {
    // The step may run sequence or context functions, which ask the engine for the active session.
    // The cursor's own session is set for the step and the previous one put back before an error
    // is raised, because steps can occur while another session's statement is running.
    OraServerSession* previous = engine_ ? engine_->ActiveSession() : nullptr;
    if (engine_) engine_->SetActiveSession(session_);
    int rc = sqlite3_step(statement_);
    if (engine_) engine_->SetActiveSession(previous);
    if (rc != SQLITE_ROW) {
        row.clear();
        done_ = true;
        if (rc == SQLITE_DONE) return false;
        RaiseFromSqlite(sqlite3_db_handle(statement_));
    }
    // Resizing keeps the values already in the row, so their text buffers are used again. On a
    // failure the row is emptied, as half of it would belong to the row before.
    row.resize(columns_->size());
    try {
        for (size_t k = 0; k < columns_->size(); ++k) {
            sqlite3_value* value = sqlite3_column_value(statement_, int(k));
            // The storage class is checked with the type: a NULL in a LOB or temporal column is no
            // blob and goes to the plain reader.
            if (IsLobType((*columns_)[k].type) && sqlite3_value_type(value) == SQLITE_BLOB)
                row[k] = FetchedLob((*columns_)[k].type, value);
            else if (IsTemporalType((*columns_)[k].type) && sqlite3_value_type(value) == SQLITE_BLOB)
                row[k] = OraValue::Temporal(
                    TemporalFromCell((*columns_)[k].type, sqlite3_value_blob(value), size_t(sqlite3_value_bytes(value))));
            else
                ReadSqliteValue(value, row[k]);
        }
    } catch (...) {
        row.clear();
        throw;
    }
    return true;
}

// A LOB of a table shares the bytes the engine keeps of it, or leaves its own to be kept.
OraValue OraResultCursor::FetchedLob(OraType kind, sqlite3_value* cell) {
    const void* bytes = sqlite3_value_blob(cell);
    const size_t size = size_t(sqlite3_value_bytes(cell));
    const OraLobRef where = LobCellPlace(bytes, size);
    // The place is read from the cell first, since it is the key under which the bytes are kept.
    // Bytes found there spare the copy out of the cell, and repeated fetches of one LOB share a
    // single buffer.
    std::shared_ptr<const std::string> kept = engine_ ? engine_->KeptLob(where) : nullptr;
    OraValue lob = LobFromCell(kind, bytes, size, kept);
    if (engine_ && !kept) engine_->KeepLob(where, lob.LobBytes());
    return lob;
}

const OraValue& OraResultCursor::Value(size_t column) const {
    if (column >= row_.size()) throw EListError(u"Column index out of bounds");
    return row_[column];
}

const OraValue& OraResultCursor::Value(const std::string& name) const {
    // The first column with the name wins, and the comparison respects case, so the name must be
    // spelled as the description gives it.
    for (size_t k = 0; k < columns_->size(); ++k)
        if ((*columns_)[k].name == name) return Value(k);
    throw EListError(u"Column not found");
}

std::vector<std::vector<OraValue>> OraResultCursor::FetchAll() {
    std::vector<std::vector<OraValue>> rows;
    while (Next()) rows.push_back(row_);
    return rows;
}

// ---- OraServerSession -------------------------------------------------------------------

namespace {

std::vector<OraColumnDesc> DescribeColumns(const TranslatedQuery& query) {
    std::vector<OraColumnDesc> columns;
    columns.reserve(query.columns.size());
    for (const ResultColumn& c : query.columns) {
        OraColumnDesc d{c.name, c.type};
        d.rowid = c.rowid;
        d.notNull = c.rowid;
        // A column counts as the table's own if its type is still the source's; then size, scale
        // and NOT NULL are taken over. A changed type makes it an expression, whose source says
        // nothing about the result. A ROWID is known to be filled, hence the default above.
        if (c.source && c.source->type == c.type) {
            d.computed = false;
            d.notNull = c.source->notNull;
            d.fixedChar = c.source->fixedChar;
            d.size = c.source->size;
            d.scale = c.source->scale;
        }
        columns.push_back(d);
    }
    return columns;
}

}  // namespace

void OraServerSession::Logon(const std::string& user, const std::string& password) {
    // Cleared before the check, so a failed logon does not leave the session running under the
    // user it had before.
    user_.clear();
    if (!engine_.CheckLogon(user, password)) RaiseOra(kOraInvalidLogon);
    user_ = UpperAscii(user);
    schema_ = user_;
}

namespace {

// A bind's name as statements know it: upper case, without the colon.
std::string BindName(const std::string& rawName) {
    return UpperAscii(!rawName.empty() && rawName[0] == ':' ? rawName.substr(1) : rawName);
}

}  // namespace

std::map<std::string, OraType> OraServerSession::BindTypes(const OraBinds& binds) {
    std::map<std::string, OraType> types;
    // If one name comes in two spellings, such as ":a" and "A", the later one in the map's order
    // wins. ReadBinds goes through the binds in the same order, so type and value come from the
    // same entry.
    for (const auto& [rawName, value] : binds) types[BindName(rawName)] = value.Type();
    return types;
}

bool OraServerSession::BindsAsRead(const OraBinds& binds) {
    for (const auto& [rawName, value] : binds) {
        // Tells whether the binds can be used as they stand: names already in the statement's
        // spelling and no LOB that may still need loading. OpenShared then skips the copy that
        // ReadBinds would make.
        if (IsLobType(value.Type()) || rawName.empty() || rawName[0] == ':') return false;
        for (char c : rawName)
            if (c >= 'a' && c <= 'z') return false;
    }
    return true;
}

OraServerSession::QueryBinds OraServerSession::ReadBinds(const OraBinds& binds) {
    QueryBinds read;
    for (const auto& [rawName, value] : binds) read[BindName(rawName)] = LoadLob(value);
    return read;
}

std::unique_ptr<OraResultCursor> OraServerSession::OpenQuery(SelectStatement statement, const OraBinds& binds,
                                                             bool checkUnused) {
    QueryBinds read = ReadBinds(binds);
    const TranslatedQuery query = TranslateSelect(std::move(statement), engine_, schema_, BindTypes(binds));
    return OpenTranslated(query, std::make_shared<const std::vector<OraColumnDesc>>(DescribeColumns(query)), read,
                          checkUnused);
}

std::unique_ptr<OraResultCursor> OraServerSession::OpenTranslated(
    const TranslatedQuery& query, std::shared_ptr<const std::vector<OraColumnDesc>> columns, const QueryBinds& binds,
    bool checkUnused) {
    if (checkUnused) {
        for (const auto& [name, value] : binds) {
            // A bind that the statement does not mention is an error, as on the server. The
            // opposite case, a placeholder without a bind, is let through and becomes NULL below.
            bool used = false;
            for (const std::string& b : query.bindOrder) used = used || b == name;
            if (!used) RaiseOra(kOraIllegalVariableName);
        }
    }
    OraEngine::QueryReads reads;
    sqlite3_stmt* statementHandle = engine_.PrepareQuery(query.sql, reads);
    // The cursor owns the statement from here on. If a later bind fails, its destructor hands the
    // statement back to the engine, so nothing is lost on the way out.
    auto cursor = std::make_unique<OraResultCursor>(statementHandle, std::move(columns));
    cursor->SetReads(std::move(reads));
    cursor->SetSession(&engine_, this);
    // The clock is read only for a statement that names SYSDATE or SYSTIMESTAMP, once for all
    // the places it names them.
    std::optional<OraValue> now, nowStamp;
    // One name may stand in several places, and bindOrder lists it once for each: "A = :x or B =
    // :x" gives two entries, bound as places 1 and 2.
    for (size_t k = 0; k < query.bindOrder.size(); ++k) {
        const std::string& name = query.bindOrder[k];
        if (name == kSysdateParameter) {
            if (!now) now = OraValue::Date(OraDate::Now());
            BindParameter(engine_.Handle(), statementHandle, int(k + 1), *now);
        } else if (name == kSystimestampParameter) {
            if (!nowStamp) nowStamp = NowTimestamp();
            BindParameter(engine_.Handle(), statementHandle, int(k + 1), *nowStamp);
        } else {
            const auto bound = binds.find(name);
            BindParameter(engine_.Handle(), statementHandle, int(k + 1),
                          bound == binds.end() ? OraValue::Null() : bound->second);
        }
    }
    return cursor;
}

namespace {

// What finds a shared translation again: the text, the schema names resolve from and the
// binds' names and types. A name given in two spellings (":a" and "A") is there twice; the
// translation takes the last, so the same binds still find the same key.
std::string SharedQueryKey(const std::string& sql, const std::string& schema, const OraBinds& binds) {
    std::string key;
    key.reserve(schema.size() + sql.size() + 2 + binds.size() * 16);
    key.append(schema).append(1, '\n').append(sql).append(1, '\n');
    // The types are part of the key because the translation depends on them: the same text with a
    // number and with a text bind gives two entries.
    for (const auto& [rawName, value] : binds)
        key.append(BindName(rawName)).append(1, ':').append(std::to_string(int(value.Type()))).append(1, ';');
    return key;
}

}  // namespace

SharedTranslation OraServerSession::LastShared(const std::string& sql, const OraBinds& binds) const {
    const RememberedShared& last = lastShared_;
    // Compares the parts directly and so saves building the long key when one statement is run
    // again and again. The names must match as spelled; another spelling is no loss, as Execute
    // then goes on to the engine's map.
    if (!last.shared.query || last.catalogVersion != engine_.CatalogVersion() || last.sql != sql ||
        last.schema != schema_ || last.binds.size() != binds.size())
        return {};
    auto remembered = last.binds.begin();
    for (const auto& [rawName, value] : binds) {
        if (remembered->first != rawName || remembered->second != value.Type()) return {};
        ++remembered;
    }
    return last.shared;
}

void OraServerSession::RememberShared(const std::string& sql, const OraBinds& binds, SharedTranslation shared) {
    RememberedShared& last = lastShared_;
    last.sql = sql;
    last.schema = schema_;
    last.binds.clear();
    for (const auto& [rawName, value] : binds) last.binds.emplace_back(rawName, value.Type());
    // The version is noted so that LastShared can tell a translation made before a catalog change
    // from a current one.
    last.catalogVersion = engine_.CatalogVersion();
    last.shared = std::move(shared);
}

std::unique_ptr<OraResultCursor> OraServerSession::OpenShared(const SharedTranslation& shared, const OraBinds& binds) {
    if (BindsAsRead(binds)) return OpenTranslated(*shared.query, shared.columns, binds, true);
    return OpenTranslated(*shared.query, shared.columns, ReadBinds(binds), true);
}

std::unique_ptr<OraResultCursor> OraServerSession::Execute(const std::string& sql, const OraBinds& binds) {
    if (!LoggedOn()) RaiseOra(kOraNotLoggedOn);
    OraActiveSessionScope active(engine_, this);
    // Three steps, from cheap to dear: the session's last statement, the engine's shared
    // translations, then parsing and translating. The first two go by the text alone and do not
    // parse.
    if (SharedTranslation shared = LastShared(sql, binds); shared.query) return OpenShared(shared, binds);
    const std::string key = SharedQueryKey(sql, schema_, binds);
    if (SharedTranslation shared = engine_.SharedQuery(key); shared.query) {
        RememberShared(sql, binds, shared);
        return OpenShared(shared, binds);
    }
    SelectStatement statement = ParseSelect(sql);
    // FOR UPDATE locks first, from a translation of its own.
    if (statement.forUpdate) {
        // Such a statement is not put among the shared ones. A shared hit above returns before the
        // parse, so keeping it would open the rows a second time without taking the locks.
        LockForUpdate(sql, binds);
        return OpenQuery(std::move(statement), binds, true);
    }
    QueryBinds read = ReadBinds(binds);
    const Int64 viewReads = engine_.ViewReads();
    auto query =
        std::make_shared<const TranslatedQuery>(TranslateSelect(std::move(statement), engine_, schema_, BindTypes(binds)));
    auto columns = std::make_shared<const std::vector<OraColumnDesc>>(DescribeColumns(*query));
    // An unchanged counter means that no view's rows were written into the text, so the
    // translation stays valid until the catalog changes. Otherwise it serves this one execute.
    if (engine_.ViewReads() == viewReads) {
        engine_.KeepSharedQuery(key, {query, columns});
        RememberShared(sql, binds, {query, columns});
    }
    return OpenTranslated(*query, std::move(columns), read, true);
}

std::vector<OraColumnDesc> OraServerSession::Describe(const std::string& sql) {
    if (!LoggedOn()) RaiseOra(kOraNotLoggedOn);
    OraActiveSessionScope active(engine_, this);
    // A describe translates with every placeholder untyped, so the text and the schema find
    // its translation again; the mark keeps it apart from an execute of the text without binds.
    std::string key;
    key.reserve(schema_.size() + sql.size() + 12);
    key.append(schema_).append(1, '\n').append(sql).append("\n#DESCRIBE");
    if (SharedTranslation shared = engine_.SharedQuery(key); shared.columns) return *shared.columns;
    std::map<std::string, OraType> types;
    for (const Token& t : TokenizeSql(sql))
        if (t.kind == TokenKind::Bind) types[t.text] = OraType::Null;
    const Int64 viewReads = engine_.ViewReads();
    auto query = std::make_shared<const TranslatedQuery>(TranslateSelect(sql, engine_, schema_, types));
    auto columns = std::make_shared<const std::vector<OraColumnDesc>>(DescribeColumns(*query));
    if (engine_.ViewReads() == viewReads) engine_.KeepSharedQuery(key, {query, columns});
    return *columns;
}

// ---- stored procedures --------------------------------------------------------------------

void OraEngine::CreateProcedure(const std::string& schema, const ProcedureDef& def) {
    Schema& s = SchemaOf(schema);
    if (!IsPlainName(def.name) || (!def.package.empty() && !IsPlainName(def.package)))
        RaiseInvalidIdentifier(QuoteName(def.name));
    // Overloads may share a name as long as their numbers differ; the same package, name and
    // overload together are refused.
    for (const ProcedureDef& p : s.procedures)
        if (p.package == def.package && p.name == def.name && p.overload == def.overload) RaiseOra(kOraNameInUse);
    ProcedureDef added = def;
    added.created = OraDate::Now();
    for (const ProcedureDef& p : s.procedures)
        if (!def.package.empty() && p.package == def.package) added.objectId = p.objectId;
    if (added.objectId == 0) added.objectId = NewObjectId();
    s.procedures.push_back(std::move(added));
}

std::vector<const ProcedureDef*> OraEngine::Procedures(const std::string& schema) const {
    std::vector<const ProcedureDef*> list;
    auto s = schemas_.find(schema);
    if (s != schemas_.end())
        for (const ProcedureDef& p : s->second.procedures) list.push_back(&p);
    return list;
}

void OraEngine::CreatePublicSynonym(const std::string& name, const std::string& schema, const std::string& object) {
    if (!IsPlainName(name)) RaiseInvalidIdentifier(QuoteName(name));
    CatalogChanged();
    synonyms_[name] = {schema, object};
}

void OraEngine::CreateDbLink(const std::string& owner, const std::string& name, const std::string& username) {
    CatalogChanged();
    dbLinks_.push_back({owner, name, username});
}

void OraEngine::CreateRemotePublicSynonym(const std::string& name, const std::string& owner, const std::string& object,
                                          const std::string& link) {
    CatalogChanged();
    if (!IsPlainName(name)) RaiseInvalidIdentifier(QuoteName(name));
    remoteSynonyms_.push_back({name, owner, object, link});
}

std::vector<const ProcedureDef*> OraEngine::FindProcedures(const std::string& rawName, const std::string& currentSchema,
                                                           std::string& schema) const {
    const std::string name = UpperAscii(rawName);
    std::vector<std::string> parts;
    // Splits the name at its dots, so SCOTT.PKG.RUN gives three parts and a plain name gives one.
    // The number of parts decides below how they are read.
    for (size_t start = 0;;) {
        size_t dot = name.find('.', start);
        parts.push_back(name.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    auto matches = [&](const std::string& owner, const std::string& package, const std::string& procedure) {
        // Returns all overloads of the name and leaves the choice to the caller. The output schema
        // is written when something was found, so it keeps its old value if nothing matches.
        std::vector<const ProcedureDef*> found;
        for (const ProcedureDef* p : Procedures(owner))
            if (p->package == package && p->name == procedure) found.push_back(p);
        if (!found.empty()) schema = owner;
        return found;
    };
    std::vector<const ProcedureDef*> found;
    if (parts.size() == 1) {
        found = matches(currentSchema, "", parts[0]);
    } else if (parts.size() == 2) {
        found = matches(currentSchema, parts[0], parts[1]);
        // Two parts can mean package and procedure or schema and procedure. The package in the
        // current schema is tried first, so it hides a schema of the same name.
        if (found.empty() && HasSchema(parts[0])) found = matches(parts[0], "", parts[1]);
    } else if (parts.size() == 3) {
        found = matches(parts[0], parts[1], parts[2]);
    }
    // A public synonym names a procedure or a package; the rest follows it.
    auto synonym = synonyms_.find(parts[0]);
    // Synonyms come last, so an object of the current schema wins over a public name. For a single
    // part the synonym stands for the procedure; for two it stands for the package, and the second
    // part is looked up in it.
    if (found.empty() && parts.size() <= 2 && synonym != synonyms_.end()) {
        const auto& [owner, object] = synonym->second;
        found = parts.size() == 1 ? matches(owner, "", object) : matches(owner, object, parts[1]);
    }
    return found;
}
