// The statement calls of a server connection: cursors, the parse/bind/execute/fetch call,
// describes, and the values of binds and rows on the wire.
#include "testserver/OraServerConnection.h"


#include "dataaccess/oranet/NetNumber.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/FormatSettings.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr Cardinal kOptParse = 0x01;
constexpr Cardinal kOptExecute = 0x20;
constexpr Cardinal kOptFetch = 0x40;
constexpr Cardinal kOptNotPlsql = 0x8000;
constexpr Byte kFlagArray = 0x40;
constexpr Byte kDirectionIn = 0x20;
constexpr Byte kDirectionOut = 0x10;
constexpr Cardinal kMaxOpenCursors = 300;
constexpr Cardinal kMaxHandles = 1000;
constexpr Cardinal kMaxIterations = 65535;
constexpr int kOraValueTruncated = 1406;
constexpr int kOraUnsupportedType = 3115;

// SQL command types of the status message.
constexpr int kCommandSelect = 3;
constexpr int kCommandAlterSession = 42;
constexpr int kCommandPlsql = 47;

enum class StatementKind { Query, AlterTimeZone, NullBlock, VersionBlock, OtherPlsql, Other };

// A word, a placeholder or a single other character of a statement, as the client's own
// scan sees it: blanks, comments and string literals are skipped, names are upper-cased.
struct SqlWord {
    bool bind = false;
    std::string text;
    bool Is(const char* word) const { return !bind && text == word; }
};

bool IsNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
           c == '#' || (unsigned char)c >= 0x80;
}

std::vector<SqlWord> ScanWords(const std::string& sql) {
    std::vector<SqlWord> words;
    size_t k = 0;
    auto upperName = [&](size_t from) {
        std::string name;
        while (k < sql.size() && IsNameChar(sql[k])) name += char(std::toupper((unsigned char)sql[k++]));
        (void)from;
        return name;
    };
    while (k < sql.size()) {
        char c = sql[k];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++k;
        } else if (sql.compare(k, 2, "--") == 0) {
            size_t eol = sql.find('\n', k);
            k = eol == std::string::npos ? sql.size() : eol + 1;
        } else if (sql.compare(k, 2, "/*") == 0) {
            size_t close = sql.find("*/", k + 2);
            k = close == std::string::npos ? sql.size() : close + 2;
        } else if (c == '\'' || c == '"') {
            size_t close = sql.find(c, k + 1);
            k = close == std::string::npos ? sql.size() : close + 1;
            words.push_back({false, std::string(1, c)});
        } else if (c == ':') {
            ++k;
            std::string name = upperName(k);
            if (!name.empty()) words.push_back({true, name});
            else words.push_back({false, ":"});
        } else if (IsNameChar(c)) {
            words.push_back({false, upperName(k)});
        } else {
            words.push_back({false, std::string(1, c)});
            ++k;
        }
    }
    return words;
}

StatementKind Classify(const std::vector<SqlWord>& words) {
    size_t k = 0;
    while (k < words.size() && words[k].Is("(")) ++k;
    auto is = [&](size_t at, const char* word) { return at < words.size() && words[at].Is(word); };
    if (is(k, "SELECT") || is(k, "WITH")) return StatementKind::Query;
    if (is(k, "ALTER") && is(k + 1, "SESSION") && is(k + 2, "SET") && is(k + 3, "TIME_ZONE"))
        return StatementKind::AlterTimeZone;
    if (is(k, "BEGIN") || is(k, "DECLARE")) {
        if (is(k, "BEGIN") && is(k + 1, "NULL") && is(k + 2, ";") && is(k + 3, "END") && is(k + 4, ";") &&
            k + 5 == words.size())
            return StatementKind::NullBlock;
        for (const SqlWord& w : words)
            if (w.Is("PRODUCT_COMPONENT_VERSION")) return StatementKind::VersionBlock;
        return StatementKind::OtherPlsql;
    }
    return StatementKind::Other;
}

// The placeholders in the order the client binds them: every occurrence in SQL, the first
// of each name in PL/SQL.
std::vector<std::string> BindNames(const std::vector<SqlWord>& words, bool plsql) {
    std::vector<std::string> names;
    for (const SqlWord& w : words) {
        if (!w.bind) continue;
        if (plsql && std::find(names.begin(), names.end(), w.text) != names.end()) continue;
        names.push_back(w.text);
    }
    return names;
}

std::vector<Byte> DateBytes(OraDate d) {
    int year = d.Year();
    return {Byte(year / 100 + 100), Byte(year % 100 + 100), Byte(d.Month()), Byte(d.Day()),
            Byte(d.Hour() + 1),     Byte(d.Minute() + 1),   Byte(d.Second() + 1)};
}

OraDate DateOfBytes(const std::vector<Byte>& b) {
    if (b.size() < 7) RaiseOra(kOraInvalidDate, "invalid date");
    return OraDate::FromParts((b[0] - 100) * 100 + (b[1] - 100), b[2], b[3], b[4] - 1, b[5] - 1, b[6] - 1);
}

std::vector<Byte> NumberBytes(OraNumber n) {
    if (n.IsInteger()) return TNetNumber::FromInt(n.Truncated());
    std::string text = n.ToString();
    if (text[0] == '.') text.insert(0, "0");
    if (text.rfind("-.", 0) == 0) text.insert(1, "0");
    return TNetNumber::Parse(text, TFormatSettings::Invariant());
}

bool IsTextType(Byte wireType) { return wireType == 1 || wireType == 5 || wireType == 9 || wireType == 96 || wireType == 8; }

// Cuts UTF-8 or single-byte text at a byte count without splitting a UTF-8 character.
void CutText(std::vector<Byte>& bytes, size_t max, bool utf8) {
    if (bytes.size() <= max) return;
    size_t end = max;
    if (utf8)
        while (end > 0 && (bytes[end] & 0xC0) == 0x80) --end;
    bytes.resize(end);
}

}  // namespace

OraServerConnection::Cursor* OraServerConnection::FindCursor(Cardinal id, Status& status) {
    auto it = cursors_.find(id);
    if (it != cursors_.end()) return &it->second;
    status.code = 1001;
    status.text = "invalid cursor";
    return nullptr;
}

void OraServerConnection::OpenCursor() {
    reader_.ReadUB1();
    reader_.ReadUB4();
    Status status;
    if (!RequireLogon(status) || cursors_.size() >= kMaxOpenCursors) {
        if (status.code == 0) {
            status.code = 1000;
            status.text = "maximum open cursors exceeded";
        }
        WriteStatus(status);
        SendReply();
        return;
    }
    Cardinal id = nextCursor_++;
    cursors_[id];
    writer_.UB1(8);
    writer_.UB4(Integer(id));
    writer_.UB1(9);
    SendReply();
}

void OraServerConnection::CloseCursor() {
    Cardinal id = reader_.ReadUB4();
    host_.WithEngine([&](OraEngine&) { cursors_.erase(id); });
    writer_.UB1(9);
    SendReply();
}

OraServerConnection::Descriptor OraServerConnection::ReadDescriptor() {
    Descriptor d;
    d.wireType = reader_.ReadUB1();
    d.flags = reader_.ReadUB1();
    reader_.ReadUB1();
    reader_.ReadUB1();
    d.maxLength = reader_.ReadUB4();
    d.maxArray = reader_.ReadUB4();
    reader_.ReadUB4();
    if (NewerServer()) {
        reader_.ReadUB4();  // the empty array's length
        reader_.ReadUB2();
        d.charsetId = reader_.ReadUB4();
        d.form = reader_.ReadUB1();
    }
    return d;
}

OraValue OraServerConnection::ReadBindValue(const Descriptor& d) {
    std::vector<Byte> bytes = reader_.ReadValue();
    if (bytes.empty()) return OraValue::Null();
    switch (d.wireType) {
        case 1:
        case 5:
        case 9:
        case 96:
        case 8: return OraValue::String(DecodeText(bytes));
        case 23:
        case 24: return OraValue::String(std::string(bytes.begin(), bytes.end()));
        case 2:
            try {
                return OraValue::Number(OraNumber::Parse(TNetNumber::ToString(bytes, TFormatSettings::Invariant())));
            } catch (const EConvertError&) {
                RaiseOra(kOraInvalidNumber);
            }
        case 12:
        case 180: return OraValue::Date(DateOfBytes(bytes));
        default: RaiseOra(kOraUnsupportedType, "unsupported network datatype or representation");
    }
}

std::vector<OraValue> OraServerConnection::ReadRowData(const std::vector<Descriptor>& binds, Cardinal iterations) {
    // LONG values too long for a string travel after all other binds.
    const Cardinal maxString = NewerServer() ? 4000 : 2000;
    auto deferred = [&](const Descriptor& d) { return (d.wireType == 8 || d.wireType == 24) && d.maxLength > maxString; };
    std::vector<OraValue> first(binds.size());
    std::string failure;
    int failureCode = 0;
    for (Cardinal it = 0; it < iterations; ++it) {
        if (reader_.ReadUB1() != 7) throw EOraProtocolError("row data expected");
        for (int pass = 0; pass < 2; ++pass) {
            for (size_t k = 0; k < binds.size(); ++k) {
                const Descriptor& d = binds[k];
                if (deferred(d) != (pass == 1)) continue;
                Cardinal elements = 1;
                if (d.flags & kFlagArray) {
                    elements = reader_.ReadUB4();
                    if (elements > d.maxArray || elements > kMaxIterations)
                        throw EOraProtocolError("array bind with more elements than announced");
                } else if (d.wireType == 0) {
                    elements = 0;
                }
                for (Cardinal e = 0; e < elements; ++e) {
                    // A value the server cannot take still has to be read to stay in step.
                    try {
                        OraValue v = ReadBindValue(d);
                        if (it == 0 && e == 0) first[k] = v;
                    } catch (const EOraServerError& error) {
                        if (failureCode == 0) {
                            failureCode = error.Code();
                            failure = error.Text();
                        }
                    }
                }
            }
        }
    }
    if (failureCode) RaiseOra(failureCode, failure);
    return first;
}

void OraServerConnection::CallAll() {
    Cardinal options = reader_.ReadUB4();
    Cardinal cursorId = reader_.ReadUB4();
    Byte sqlPresent = reader_.ReadUB1();
    Cardinal sqlLength = reader_.ReadUB4();
    reader_.ReadUB1();
    reader_.ReadUB4();
    reader_.ReadUB1();
    Cardinal arrayLength = reader_.ReadUB4();
    reader_.ReadUB1();
    reader_.ReadUB4();
    reader_.ReadUB1();
    reader_.ReadUB1();
    Cardinal defineCount = reader_.ReadUB4();
    reader_.ReadUB1();
    Cardinal bindCount = reader_.ReadUB4();
    if (arrayLength > 64 || defineCount > kMaxHandles || bindCount > kMaxHandles)
        throw EOraProtocolError("call header out of range");
    std::string sql = sqlPresent ? reader_.ReadText(sqlLength) : std::string();
    std::vector<Cardinal> array(arrayLength);
    for (Cardinal& v : array) v = reader_.ReadUB4();
    std::vector<Descriptor> defines(defineCount), binds(bindCount);
    for (Descriptor& d : defines) d = ReadDescriptor();
    for (Descriptor& d : binds) d = ReadDescriptor();
    const Cardinal count = arrayLength > 1 ? array[1] : 1;

    Status status;
    status.cursor = int(cursorId);
    std::vector<OraValue> values(binds.size());
    try {
        if (bindCount && (options & kOptNotPlsql)) {
            if (count > kMaxIterations) throw EOraProtocolError("too many iterations");
            values = ReadRowData(binds, std::max<Cardinal>(count, 1));
        }
        if (!sql.empty()) host_.Record(sessionId_, [&](OraSessionRecord& r) { r.statements.push_back(sql); });
        Cursor* cursor = RequireLogon(status) ? FindCursor(cursorId, status) : nullptr;
        if (cursor) {
            if (!sql.empty()) {
                host_.WithEngine([&](OraEngine&) { cursor->rows.reset(); });
                *cursor = Cursor{};
                cursor->sql = sql;
            }
            if ((options & kOptParse) && !(options & kOptExecute) &&
                Classify(ScanWords(cursor->sql)) == StatementKind::Query) {
                host_.WithEngine([&](OraEngine&) { session_->Describe(cursor->sql); });
                status.commandType = kCommandSelect;
            }
            if (options & kOptExecute) Execute(*cursor, values, binds, status);
            if (options & kOptFetch) Fetch(*cursor, defines, count, status);
        }
    } catch (const EOraBreak&) {
        throw;
    } catch (const EOraWireClosed&) {
        throw;
    } catch (const EOraProtocolError&) {
        throw;
    } catch (const Exception& e) {
        WriteStatusOf(e, status);
    }
    WriteStatus(status);
    SendReply();
}

void OraServerConnection::Execute(Cursor& cursor, const std::vector<OraValue>& values,
                                  const std::vector<Descriptor>& binds, Status& status) {
    std::vector<SqlWord> tokens = ScanWords(cursor.sql);
    StatementKind kind = Classify(tokens);
    switch (kind) {
        case StatementKind::AlterTimeZone: status.commandType = kCommandAlterSession; return;
        case StatementKind::NullBlock: status.commandType = kCommandPlsql; return;
        case StatementKind::VersionBlock: RunPlsql(cursor, binds, status); return;
        case StatementKind::OtherPlsql:
            status.commandType = kCommandPlsql;
            RaiseOra(6550, "line 1, column 1:\nPLS-00201: this block is not supported by the server");
        default: break;
    }
    std::vector<std::string> names = BindNames(tokens, false);
    if (values.size() < names.size()) RaiseOra(kOraNotAllVariablesBound);
    if (values.size() > names.size()) RaiseOra(kOraIllegalVariableName);
    OraBinds named;
    for (size_t k = 0; k < names.size(); ++k) named.emplace(names[k], values[k]);
    status.commandType = kCommandSelect;
    host_.WithEngine([&](OraEngine&) {
        cursor.rows = session_->Execute(cursor.sql, named);
        cursor.pending = false;
        cursor.exhausted = false;
        cursor.rowCount = 0;
    });
}

void OraServerConnection::RunPlsql(Cursor& cursor, const std::vector<Descriptor>& binds, Status& status) {
    status.commandType = kCommandPlsql;
    std::vector<std::string> names = BindNames(ScanWords(cursor.sql), true);
    if (binds.size() < names.size()) RaiseOra(kOraNotAllVariablesBound);
    if (binds.size() > names.size()) RaiseOra(kOraIllegalVariableName);
    const OraServerOptions& o = host_.Options();
    // The only block served so far is the version query: both its binds are out-binds.
    std::vector<OraValue> out{OraValue::String("Oracle Database Server"), OraValue::String(o.versionText)};
    writer_.UB1(11);
    writer_.UB1(0);
    if (NewerServer()) writer_.UB2(Integer(binds.size()));
    else writer_.UB1(Byte(binds.size()));
    writer_.UB2(0);
    writer_.UB2(0);
    writer_.UB2(0);
    for (size_t k = 0; k < binds.size(); ++k) writer_.UB1(kDirectionOut);
    writer_.UB1(7);
    for (size_t k = 0; k < binds.size(); ++k) {
        int returnCode = 0;
        writer_.Value(EncodeValue(k < out.size() ? out[k] : OraValue::Null(), binds[k], returnCode));
        writer_.UB2(returnCode);
    }
    (void)kDirectionIn;
    status.rowCount = 1;
}

void OraServerConnection::Fetch(Cursor& cursor, const std::vector<Descriptor>& defines, Cardinal rows,
                                Status& status) {
    status.commandType = kCommandSelect;
    if (!cursor.rows) RaiseOra(1002, "fetch out of sequence");
    if (defines.size() > cursor.rows->Columns().size()) RaiseOra(1007, "variable not in select list");
    inFetch_ = true;
    fetchRowCount_ = cursor.rowCount;
    writer_.UB1(6);
    writer_.UB1(0);
    if (NewerServer()) writer_.UB2(Integer(defines.size()));
    else writer_.UB1(Byte(std::min<size_t>(defines.size(), 255)));
    writer_.UB2(0);
    writer_.UB2(Integer(std::min<Cardinal>(rows, 0xFFFF)));
    writer_.UB2(0);  // no bit vector follows
    bool reset = false;
    const int closeAfter = host_.CloseAfterRows(reset);
    Cardinal sent = 0;
    while (sent < rows) {
        bool have = cursor.pending;
        if (!have && !cursor.exhausted) host_.WithEngine([&](OraEngine&) { have = cursor.rows->Next(); });
        cursor.pending = false;
        if (!have) {
            cursor.exhausted = true;
            break;
        }
        OraTtcWriter row;
        row.UB1(7);
        host_.WithEngine([&](OraEngine&) {
            for (size_t k = 0; k < defines.size(); ++k) {
                int returnCode = 0;
                row.Value(EncodeValue(cursor.rows->Value(k), defines[k], returnCode));
                row.UB2(returnCode);
            }
        });
        writer_.Raw(row.Bytes());
        ++sent;
        fetchRowCount_ = ++cursor.rowCount;
        if (closeAfter >= 0 && ++rowsSent_ >= closeAfter) {
            SendPacketsOf(std::move(writer_.Bytes()), false);
            writer_.Bytes().clear();
            AbortConnection(reset);
        }
        StreamFullPackets();
        PollBreak();
    }
    // The last rows come with the end of the data when nothing follows them.
    if (sent == rows && !cursor.exhausted) {
        bool more = false;
        host_.WithEngine([&](OraEngine&) { more = cursor.rows->Next(); });
        cursor.pending = more;
        cursor.exhausted = !more;
    }
    // A break that arrives while the reply waits still ends this fetch.
    status.rowCount = cursor.rowCount;
    if (cursor.exhausted && !cursor.pending) {
        status.code = 1403;
        status.text = "no data found";
    }
}

std::vector<Byte> OraServerConnection::EncodeValue(const OraValue& value, const Descriptor& d, int& returnCode) {
    returnCode = 0;
    if (value.IsNull()) return {};
    const bool utf8 = clientCharset_ == 0 || clientCharset_ == 871 || clientCharset_ == 873;
    if (IsTextType(d.wireType) || d.wireType == 23) {
        std::vector<Byte> bytes = d.wireType == 23 ? std::vector<Byte>(value.ToText().begin(), value.ToText().end())
                                                   : EncodeText(value.ToText());
        if (d.maxLength > 0 && bytes.size() > d.maxLength) {
            CutText(bytes, d.maxLength, utf8 && d.wireType != 23);
            returnCode = kOraValueTruncated;
        }
        return bytes;
    }
    switch (d.wireType) {
        case 2:
            if (value.Type() == OraType::Date) RaiseOra(kOraInconsistentTypes, "inconsistent datatypes: expected NUMBER got DATE");
            return NumberBytes(value.Type() == OraType::Number ? value.AsNumber() : OraNumber::Parse(value.AsString()));
        case 12:
        case 180:
            if (value.Type() == OraType::Number) RaiseOra(kOraInconsistentTypes, "inconsistent datatypes: expected DATE got NUMBER");
            return DateBytes(value.Type() == OraType::Date ? value.AsDate() : ParseDate(value.AsString(), kDefaultDateModel));
        default: RaiseOra(kOraUnsupportedType, "unsupported network datatype or representation");
    }
}

// ---- describe ---------------------------------------------------------------------------

void OraServerConnection::WriteColumnDescription(const OraColumnDesc& c) {
    Byte type = c.type == OraType::Number ? 2 : c.type == OraType::Date ? 12 : 1;
    writer_.UB1(type);
    writer_.UB1(0);
    if (type == 2) {
        // A computed number, or one declared without precision, has precision 0, scale -127.
        bool declared = !c.computed && c.size > 0;
        writer_.UB1(Byte(declared ? c.size : 0));
        writer_.UB2(declared ? c.scale : -127);
    } else {
        writer_.UB1(0);
        writer_.UB1(0);
    }
    int size = type == 2 ? 22 : type == 12 ? 7 : (!c.computed && c.size > 0 ? c.size : 4000);
    writer_.UB4(size);
    writer_.UB4(0);
    writer_.UB4(0);
    if (NewerServer()) {
        writer_.UB4(0);
        writer_.UB2(0);
        writer_.UB2(0);
        writer_.UB1(type == 1 ? 1 : 0);
    }
}

void OraServerConnection::Describe() {
    reader_.ReadUB1();
    Cardinal cursorId = reader_.ReadUB4();
    Byte sqlPresent = reader_.ReadUB1();
    Cardinal sqlLength = reader_.ReadUB4();
    reader_.ReadUB4();
    reader_.ReadUB1();
    reader_.ReadUB1();
    std::string sql = sqlPresent ? reader_.ReadText(sqlLength) : std::string();
    Status status;
    status.cursor = int(cursorId);
    try {
        if (!sql.empty()) host_.Record(sessionId_, [&](OraSessionRecord& r) { r.statements.push_back(sql); });
        Cursor* cursor = nullptr;
        if (RequireLogon(status) && (!sql.empty() || (cursor = FindCursor(cursorId, status)) != nullptr)) {
            const std::string& text = sql.empty() ? cursor->sql : sql;
            std::vector<OraColumnDesc> columns;
            if (Classify(ScanWords(text)) == StatementKind::Query) {
                host_.WithEngine([&](OraEngine&) { columns = session_->Describe(text); });
                status.commandType = kCommandSelect;
            }
            writer_.UB1(8);
            writer_.UB2(Integer(columns.size()));
            for (const OraColumnDesc& c : columns) {
                WriteColumnDescription(c);
                writer_.UB1(1);  // nullable
                writer_.UB1(0);
                std::vector<Byte> name = EncodeText(c.name);
                writer_.UB4(Integer(name.size()));
                if (!name.empty()) writer_.Value(name);
                writer_.UB4(0);
                writer_.UB4(0);
            }
        }
    } catch (const Exception& e) {
        writer_.Bytes().clear();
        WriteStatusOf(e, status);
    }
    WriteStatus(status);
    SendReply();
}

void OraServerConnection::DescribeRange() {
    Cardinal cursorId = reader_.ReadUB4();
    Cardinal position = reader_.ReadUB4();
    reader_.ReadUB1();
    reader_.ReadUB1();
    reader_.ReadUB4();
    reader_.ReadUB1();
    reader_.ReadUB1();
    reader_.ReadUB4();
    reader_.ReadUB1();
    Status status;
    status.cursor = int(cursorId);
    try {
        Cursor* cursor = RequireLogon(status) ? FindCursor(cursorId, status) : nullptr;
        if (cursor) {
            std::vector<OraColumnDesc> columns;
            if (Classify(ScanWords(cursor->sql)) == StatementKind::Query)
                host_.WithEngine([&](OraEngine&) { columns = session_->Describe(cursor->sql); });
            status.commandType = kCommandSelect;
            // As many columns from the position on as fit 32 descriptions and 960 name bytes.
            size_t from = std::max<Cardinal>(position, 1) - 1;
            std::vector<Byte> names;
            size_t n = 0;
            while (from + n < columns.size() && n < 32) {
                std::vector<Byte> name = EncodeText(columns[from + n].name);
                name.resize(std::min<size_t>(name.size(), 255));
                if (names.size() + name.size() + 1 > 960) break;
                names.insert(names.end(), name.begin(), name.end());
                names.push_back(0);
                ++n;
            }
            writer_.UB1(8);
            writer_.UB2(Integer(columns.size()));
            writer_.UB2(Integer(n));
            for (size_t k = 0; k < n; ++k) {
                const OraColumnDesc& c = columns[from + k];
                WriteColumnDescription(c);
                writer_.UB1(1);
                writer_.UB1(Byte(std::min<size_t>(EncodeText(c.name).size(), 255)));
            }
            writer_.UB2(Integer(names.size()));
            if (!names.empty()) writer_.Value(names);
        }
    } catch (const Exception& e) {
        writer_.Bytes().clear();
        WriteStatusOf(e, status);
    }
    WriteStatus(status);
    SendReply();
}
