// The statement calls of a server connection: cursors, the parse/bind/execute/fetch call,
// describes, and the values of binds and rows on the wire.
#include "testserver/OraServerConnection.h"

#include "testserver/OraLob.h"
#include "testserver/OraPlsql.h"
#include "testserver/OraTemporal.h"

#include "testserver/OraWireCharset.h"
#include "testserver/OraWireNumber.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/FormatSettings.h"

#include <algorithm>
#include <cctype>
#include <chrono>

// A word, a placeholder, a string literal or a single other character of a statement, as
// the client's own scan sees it: blanks and comments are skipped, names are upper-cased.
struct OraSqlWord {
    bool bind = false;
    bool literal = false;  // a string literal; text is its value
    std::string text;
    bool Is(const char* word) const { return !bind && !literal && text == word; }
};

namespace {

constexpr Cardinal kOptParse = 0x01;
constexpr Cardinal kOptExecute = 0x20;
constexpr Cardinal kOptFetch = 0x40;
constexpr Cardinal kOptNotPlsql = 0x8000;
constexpr Byte kFlagArray = 0x40;
constexpr Byte kDirectionOut = 0x10;
constexpr Byte kDirectionIn = 0x20;
constexpr Cardinal kMaxHandles = 1000;
constexpr Cardinal kMaxIterations = 65535;
// Every execution's values are kept until the call runs: iterations times binds is bounded
// so a header cannot make the server hold more than a few tens of megabytes.
constexpr UInt64 kMaxBindValues = 1 << 20;
constexpr int kOraValueTruncated = 1406;
// A ROWID column is described as such, with the size of its binary form.
constexpr Byte kWireRowid = 11;
constexpr int kRowidBinarySize = 10;
constexpr int kOraUnsupportedType = 3115;

using StatementKind = OraServerConnection::StatementKind;

bool IsNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
           c == '#' || (unsigned char)c >= 0x80;
}

std::vector<OraSqlWord> ScanWords(const std::string& sql) {
    std::vector<OraSqlWord> words;
    // About one word in four characters of a statement: room for them at once rather than
    // grown a doubling at a time on every execute.
    words.reserve(sql.size() / 4 + 4);
    size_t k = 0;
    auto upperName = [&] {
        std::string name;
        while (k < sql.size() && IsNameChar(sql[k])) name += char(std::toupper((unsigned char)sql[k++]));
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
        } else if (c == '\'') {
            std::string value;
            for (++k; k < sql.size(); ++k) {
                if (sql[k] != '\'') {
                    value += sql[k];
                } else if (k + 1 < sql.size() && sql[k + 1] == '\'') {
                    value += sql[++k];
                } else {
                    ++k;
                    break;
                }
            }
            words.push_back({false, true, value});
        } else if (c == '"') {
            size_t close = sql.find(c, k + 1);
            k = close == std::string::npos ? sql.size() : close + 1;
            words.push_back({false, false, "\""});
        } else if (c == ':') {
            ++k;
            std::string name = upperName();
            if (!name.empty()) words.push_back({true, false, name});
            else words.push_back({false, false, ":"});
        } else if (IsNameChar(c)) {
            words.push_back({false, false, upperName()});
        } else {
            words.push_back({false, false, std::string(1, c)});
            ++k;
        }
    }
    return words;
}

StatementKind Classify(const std::vector<OraSqlWord>& words) {
    size_t k = 0;
    while (k < words.size() && words[k].Is("(")) ++k;
    auto is = [&](size_t at, const char* word) { return at < words.size() && words[at].Is(word); };
    if (is(k, "SELECT") || is(k, "WITH")) return StatementKind::Query;
    if (is(k, "ALTER") && is(k + 1, "SESSION") && is(k + 2, "SET")) return StatementKind::AlterSession;
    if (is(k, "BEGIN") || is(k, "DECLARE")) {
        if (is(k, "BEGIN") && is(k + 1, "NULL") && is(k + 2, ";") && is(k + 3, "END") && is(k + 4, ";") &&
            k + 5 == words.size())
            return StatementKind::NullBlock;
        for (const OraSqlWord& w : words)
            if (w.Is("PRODUCT_COMPONENT_VERSION")) return StatementKind::VersionBlock;
        return StatementKind::OtherPlsql;
    }
    return StatementKind::Other;
}

// The placeholders in the order the client binds them: every occurrence in SQL, the first
// of each name in PL/SQL.
std::vector<std::string> BindNames(const std::vector<OraSqlWord>& words, bool plsql) {
    std::vector<std::string> names;
    for (const OraSqlWord& w : words) {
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

// Years 1 to 9999 of the 7-byte form; anything else is no date the engine keeps.
OraDate DateOfBytes(const std::vector<Byte>& b) {
    auto in = [](Byte v, int low, int high) { return v >= low && v <= high; };
    if (b.size() != 7 && b.size() != 11 && b.size() != 13) RaiseOra(kOraInvalidDate);
    if (!in(b[0], 100, 199) || !in(b[1], 100, 199) || !in(b[2], 1, 12) || !in(b[3], 1, 31) || !in(b[4], 1, 24) ||
        !in(b[5], 1, 60) || !in(b[6], 1, 60))
        RaiseOra(kOraInvalidDate);
    return OraDate::FromParts((b[0] - 100) * 100 + (b[1] - 100), b[2], b[3], b[4] - 1, b[5] - 1, b[6] - 1);
}

std::vector<Byte> NumberBytes(OraNumber n) {
    if (n.IsWide()) return OraWireNumberFromText(n.PlainText());
    return OraWireNumberFromScaled(n.Scaled(), OraNumber::kScale);
}

OraType WireKind(Byte wireType) {
    switch (wireType) {
        case 181: return OraType::TimestampTz;
        case 231: return OraType::TimestampLtz;
        case 182: return OraType::IntervalYM;
        case 183: return OraType::IntervalDS;
        default: return OraType::Timestamp;
    }
}

Byte WireTypeOf(OraType type) {
    switch (type) {
        case OraType::Number: return 2;
        case OraType::Date: return 12;
        case OraType::Raw: return 23;
        case OraType::Long: return 8;
        case OraType::LongRaw: return 24;
        case OraType::Blob: return 113;
        case OraType::Clob:
        case OraType::NClob: return 112;
        case OraType::Timestamp: return 180;
        case OraType::TimestampTz: return 181;
        case OraType::TimestampLtz: return 231;
        case OraType::IntervalYM: return 182;
        case OraType::IntervalDS: return 183;
        default: return 1;
    }
}

bool IsUtf8(int charset) { return charset == 871 || charset == 873; }

bool IsTemporalWire(Byte wireType) {
    return wireType == 180 || wireType == 181 || wireType == 231 || wireType == 182 || wireType == 183;
}

// VARNUM carries a NUMBER's bytes as they are; its length byte stays on the client.
template <typename Descriptor>
Descriptor NumberForVarnum(const Descriptor& d) {
    Descriptor number = d;
    if (number.wireType == 6) number.wireType = 2;
    return number;
}

bool IsTextType(Byte wireType) {
    return wireType == 1 || wireType == 5 || wireType == 8 || wireType == 9 || wireType == 96;
}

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

Cardinal OraServerConnection::AddCursor() {
    if (cursors_.size() >= size_t(std::max(host_.Options().maxOpenCursors, 0)))
        RaiseOra(1000, "maximum open cursors exceeded");
    Cardinal id = nextCursor_++;
    cursors_[id];
    RecordOpenCursors();
    return id;
}

void OraServerConnection::ForgetCursor(Cardinal id) {
    host_.WithEngine([&](OraEngine&) { cursors_.erase(id); });
    RecordOpenCursors();
}

void OraServerConnection::ForgetAllCursors() {
    cursors_.clear();
    RecordOpenCursors();
}

void OraServerConnection::RecordOpenCursors() {
    const int open = int(cursors_.size());
    host_.Record(sessionId_, [open](OraSessionRecord& r) {
        r.openCursors = open;
        r.mostOpenCursors = std::max(r.mostOpenCursors, open);
    });
}

void OraServerConnection::OpenCursor() {
    reader_.ReadUB1();
    reader_.ReadUB4();
    Status status;
    Cardinal id = 0;
    if (RequireLogon(status)) {
        try {
            id = AddCursor();
        } catch (const Exception& e) {
            WriteStatusOf(e, status);
        }
    }
    if (id == 0) {
        WriteStatus(status);
        SendReply();
        return;
    }
    writer_.UB1(8);
    writer_.UB4(Integer(id));
    writer_.UB1(9);
    SendReply();
}

void OraServerConnection::CloseCursor() {
    Cardinal id = reader_.ReadUB4();
    ForgetCursor(id);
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

OraValue OraServerConnection::ReadBindValue(const Descriptor& given) {
    const Descriptor d = NumberForVarnum(given);
    if (d.wireType >= 112 && d.wireType <= 114) return ReadLocatorValue(d);
    std::vector<Byte> bytes = reader_.ReadValue();
    if (bytes.empty()) return OraValue::Null();
    switch (d.wireType) {
        case 1:
        case 5:
        case 9:
        case 96:
        case 8: return OraValue::String(National(d) ? DecodeIn(host_.Options().ncharsetId, bytes) : DecodeText(bytes));
        case 23:
        case 24: return OraValue::Raw(std::string(bytes.begin(), bytes.end()));
        case 2:
            try {
                return OraValue::Number(OraNumber::Parse(OraWireNumberToText(bytes)));
            } catch (const std::invalid_argument&) {
                RaiseOra(kOraInvalidNumber);
            }
        case 12: return OraValue::Date(DateOfBytes(bytes));
        case 180:
        case 181:
        case 231:
        case 182:
        case 183: return TemporalOfBytes(bytes, d.wireType, SessionZone());
        default: RaiseOra(kOraUnsupportedType, "unsupported network datatype or representation");
    }
}

Integer OraServerConnection::SessionZone() const {
    return session_ ? ZoneMinutes(session_->Parameter("TIME_ZONE")) : 0;
}

std::vector<OraServerConnection::BindRow> OraServerConnection::ReadRowData(const std::vector<Descriptor>& binds,
                                                                          Cardinal iterations) {
    // LONG values too long for a string travel after all other binds.
    const Cardinal maxString = NewerServer() ? 4000 : 2000;
    auto deferred = [&](const Descriptor& d) { return (d.wireType == 8 || d.wireType == 24) && d.maxLength > maxString; };
    std::vector<BindRow> rows(iterations);
    for (Cardinal it = 0; it < iterations; ++it) {
        BindRow& row = rows[it];
        row.values.resize(binds.size());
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
                    OraValue v = ReadBindValueInStep(d, row);
                    if (e == 0) row.values[k] = std::move(v);
                }
            }
        }
    }
    return rows;
}

OraValue OraServerConnection::ReadBindValueInStep(const Descriptor& d, BindRow& row) {
    try {
        return ReadBindValue(d);
    } catch (const EOraServerError& error) {
        if (row.failureCode == 0) {
            row.failureCode = error.Code();
            row.failure = error.Text();
        }
    }
    return OraValue::Null();
}

void OraServerConnection::ReadCallHeader(CallHeader& h) {
    h.options = reader_.ReadUB4();
    h.cursor = reader_.ReadUB4();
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
    // SQL text comes in the client's character set; the engine works in UTF-8.
    if (sqlPresent) h.sql = SqlText(reader_.ReadText(sqlLength));
    else h.sql.clear();
    h.array.resize(arrayLength);
    for (Cardinal& v : h.array) v = reader_.ReadUB4();
    h.defines.resize(defineCount);
    h.binds.resize(bindCount);
    for (Descriptor& d : h.defines) d = ReadDescriptor();
    for (Descriptor& d : h.binds) d = ReadDescriptor();
}

void OraServerConnection::CallAll() {
    CallHeader& h = callHeader_;
    ReadCallHeader(h);
    // Rows asked for by a fetch, executions asked for by an execute.
    const Cardinal count = h.array.size() > 1 ? h.array[1] : 1;
    Status status;
    status.cursor = int(h.cursor);
    std::vector<BindRow> rows;
    try {
        // PL/SQL values travel only when the server asks for them; until then every bind of the
        // one execution is NULL.
        if (!h.binds.empty() && (h.options & kOptNotPlsql)) {
            if (count > kMaxIterations) throw EOraProtocolError("too many iterations");
            if (UInt64(std::max<Cardinal>(count, 1)) * h.binds.size() > kMaxBindValues)
                throw EOraProtocolError("too many bind values");
            rows = ReadRowData(h.binds, std::max<Cardinal>(count, 1));
        } else {
            rows.push_back(BindRow{std::vector<OraValue>(h.binds.size()), 0, {}});
        }
        if (!h.sql.empty()) RecordStatement(h.sql, false);
        Cursor* cursor = RequireLogon(status) ? FindCursor(h.cursor, status) : nullptr;
        if (cursor) {
            if (!h.sql.empty()) {
                host_.WithEngine([&](OraEngine&) { cursor->rows.reset(); });
                *cursor = Cursor{};
                cursor->sql = h.sql;
            }
            // A call that fetches a query is held with its rows, whose break ends them as the
            // end of the data; any other is held before it does anything.
            if (!((h.options & kOptFetch) && ShapeOf(*cursor).kind == StatementKind::Query)) HoldReply();
            if ((h.options & kOptParse) && !(h.options & kOptExecute)) Parse(*cursor, status);
            if (h.options & kOptExecute) {
                RecordStatement(cursor->sql, true);
                Execute(*cursor, rows, h.binds, status);
            }
            if (h.options & kOptFetch) Fetch(*cursor, h.defines, count, status);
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

const OraServerConnection::StatementShape& OraServerConnection::ShapeOf(Cursor& cursor) {
    if (!cursor.shape) {
        const std::vector<OraSqlWord> words = ScanWords(cursor.sql);
        cursor.shape = StatementShape{Classify(words), BindNames(words, false)};
    }
    return *cursor.shape;
}

void OraServerConnection::Parse(Cursor& cursor, Status& status) {
    if (ShapeOf(cursor).kind != StatementKind::Query) return;
    status.commandType = kCommandSelect;
    host_.WithEngine([&](OraEngine&) { session_->Describe(cursor.sql); });
}

void OraServerConnection::Execute(Cursor& cursor, const std::vector<BindRow>& rows,
                                  const std::vector<Descriptor>& binds, Status& status) {
    const StatementShape& shape = ShapeOf(cursor);
    const StatementKind kind = shape.kind;
    switch (kind) {
        case StatementKind::NullBlock: CountBlockExecution(status); return;
        case StatementKind::VersionBlock: RunPlsql(cursor, binds, status); return;
        case StatementKind::OtherPlsql: RunBlock(cursor, binds, status); return;
        default: break;
    }
    const std::vector<std::string>& names = shape.binds;
    if (binds.size() < names.size()) RaiseOra(kOraNotAllVariablesBound);
    if (binds.size() > names.size()) RaiseOra(kOraIllegalVariableName);
    if (kind != StatementKind::Query) {
        ExecuteStatement(cursor, rows, names, status);
        return;
    }
    if (rows[0].failureCode) RaiseOra(rows[0].failureCode, rows[0].failure);
    OraBinds named;
    for (size_t k = 0; k < names.size(); ++k) named.emplace(names[k], rows[0].values[k]);
    RecordQueryBinds(named);
    status.commandType = kCommandSelect;
    host_.WithEngine([&](OraEngine&) {
        cursor.rows = session_->Execute(cursor.sql, named);
        cursor.pending = false;
        cursor.exhausted = false;
        cursor.rowCount = 0;
    });
}

void OraServerConnection::ExecuteStatement(Cursor& cursor, const std::vector<BindRow>& rows,
                                           const std::vector<std::string>& names, Status& status) {
    host_.WithEngine([&](OraEngine&) { cursor.rows.reset(); });
    for (const BindRow& row : rows) {
        if (row.failureCode) RaiseOra(row.failureCode, row.failure);
        OraBinds named;
        for (size_t k = 0; k < names.size(); ++k) named.emplace(names[k], row.values[k]);
        OraStatementResult result;
        host_.WithEngine([&](OraEngine&) { result = session_->Run(cursor.sql, named); });
        status.commandType = result.commandType;
        status.rowCount += result.rowCount;
        if (!result.rowid.IsNull()) status.rowid = result.rowid;
        ++status.iterations;
    }
}

void OraServerConnection::RecordQueryBinds(const OraBinds& binds) {
    if (!host_.Options().recordStatements) return;
    std::map<std::string, std::string> texts;
    for (const auto& [name, value] : binds) texts.emplace(name, value.ToText());
    host_.Record(sessionId_, [&](OraSessionRecord& r) { r.queryBinds.push_back(std::move(texts)); });
}

void OraServerConnection::RecordStatement(const std::string& sql, bool execution) {
    if (!host_.Options().recordStatements) return;
    host_.Record(sessionId_, [&](OraSessionRecord& r) { (execution ? r.executions : r.statements).push_back(sql); });
}

// A PL/SQL block's row count is the number of its executions that ran to the end, as the
// server counts them: one for a block that succeeded, whatever rows its statements touched
// (a failing block raises before it is counted). The data-access layer's strict update
// check reads exactly this count after an update statement that is a block.
void OraServerConnection::CountBlockExecution(Status& status) {
    status.commandType = kCommandPlsql;
    status.rowCount = 1;
    status.iterations = 1;
}

void OraServerConnection::RunPlsql(Cursor& cursor, const std::vector<Descriptor>& binds, Status& status) {
    status.commandType = kCommandPlsql;
    std::vector<std::string> names = BindNames(ScanWords(cursor.sql), true);
    if (binds.size() < names.size()) RaiseOra(kOraNotAllVariablesBound);
    if (binds.size() > names.size()) RaiseOra(kOraIllegalVariableName);
    const OraServerOptions& o = host_.Options();
    if (o.versionQueryError) RaiseOra(o.versionQueryError);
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
    CountBlockExecution(status);
}

// The server sends the I/O vector first: binds the block reads are asked for (0x20) and
// come back as row data before the block runs; the values of the binds it assigns (0x10)
// follow as row data after it.
void OraServerConnection::RunBlock(Cursor& cursor, const std::vector<Descriptor>& binds, Status& status) {
    status.commandType = kCommandPlsql;
    // Stored procedures the block calls are resolved as it is parsed, with the engine's lock.
    OraPlsqlCatalog catalog;
    catalog.procedures = [this](const std::string& name) {
        std::string schema;
        return session_->Engine().FindProcedures(name, session_->Schema(), schema);
    };
    std::unique_ptr<OraPlsqlBlock> parsed;
    host_.WithEngine([&](OraEngine&) {
        // The placeholders in bind order, first occurrence of each, as the block numbers them.
        std::vector<std::string> order;
        try {
            for (const Token& t : TokenizePlsql(cursor.sql))
                if (t.kind == TokenKind::Bind && std::find(order.begin(), order.end(), t.text) == order.end())
                    order.push_back(t.text);
        } catch (const EOraServerError&) {
            // The block's own parse reports it.
        }
        for (size_t k = 0; k < order.size() && k < binds.size(); ++k) {
            const Byte w = binds[k].wireType;
            const OraType type = w == 1 || w == 5 || w == 9 || w == 96 ? OraType::Varchar2
                                 : w == 2 || w == 3 || w == 4 || w == 6 ? OraType::Number
                                 : w == 12                              ? OraType::Date
                                                                        : OraType::Null;
            if (type != OraType::Null) catalog.bindTypes[order[k]] = type;
            if (binds[k].flags & kFlagArray) catalog.arrayBinds.insert(order[k]);
        }
        parsed = std::make_unique<OraPlsqlBlock>(cursor.sql, catalog);
    });
    const OraPlsqlBlock& block = *parsed;
    const std::vector<OraPlsqlBind>& names = block.Binds();
    if (binds.size() < names.size()) RaiseOra(kOraNotAllVariablesBound);
    if (binds.size() > names.size()) RaiseOra(kOraIllegalVariableName);
    std::vector<Byte> directions;
    bool wanted = false;
    for (const OraPlsqlBind& b : names) {
        Byte d = Byte((b.in || !b.out ? kDirectionIn : 0) | (b.out ? kDirectionOut : 0));
        wanted = wanted || (d & kDirectionIn);
        directions.push_back(d);
    }
    auto writeVector = [&] {
        writer_.UB1(11);
        writer_.UB1(0);
        if (NewerServer()) writer_.UB2(Integer(binds.size()));
        else writer_.UB1(Byte(binds.size()));
        writer_.UB2(0);
        writer_.UB2(0);
        writer_.UB2(0);
        for (Byte d : directions) writer_.UB1(d);
    };
    std::map<std::string, OraValue> values;
    // PL/SQL tables: an array bind sends its element count and that many values.
    std::map<std::string, std::vector<OraValue>> arrays;
    auto isArray = [&](size_t k) { return (binds[k].flags & kFlagArray) != 0; };
    for (size_t k = 0; k < binds.size(); ++k)
        if (isArray(k)) arrays[names[k].name];
    if (wanted) {
        writeVector();
        SendReply();
        if (reader_.ReadUB1() != 7) throw EOraProtocolError("row data expected");
        // The whole row is read before a value the server cannot take fails the block.
        BindRow failure;
        for (size_t k = 0; k < binds.size(); ++k) {
            if (!(directions[k] & kDirectionIn)) continue;
            if (!isArray(k)) {
                values[names[k].name] = ReadBindValueInStep(binds[k], failure);
                continue;
            }
            const Cardinal count = reader_.ReadUB4();
            if (count > binds[k].maxArray || count > kMaxIterations)
                throw EOraProtocolError("array bind with more elements than announced");
            std::vector<OraValue>& elements = arrays[names[k].name];
            for (Cardinal e = 0; e < count; ++e) elements.push_back(ReadBindValueInStep(binds[k], failure));
        }
        if (failure.failureCode) RaiseOra(failure.failureCode, failure.failure);
        // The block's own reply is held before it runs.
        HoldReply();
    }
    OraPlsqlHost blockHost;
    for (size_t k = 0; k < binds.size(); ++k) {
        if (binds[k].wireType == 113) blockHost.lobBinds[names[k].name] = OraType::Blob;
        if (binds[k].wireType == 112) blockHost.lobBinds[names[k].name] = binds[k].form == 2 ? OraType::NClob : OraType::Clob;
    }
    blockHost.arrays = &arrays;
    blockHost.openCursor = [this](const std::string& sql, std::unique_ptr<OraResultCursor> rows) {
        Cardinal id = AddCursor();
        Cursor& c = cursors_[id];
        c.sql = sql;
        c.rows = std::move(rows);
        return id;
    };
    // Other sessions use the engine while this one sleeps; a break ends the wait.
    blockHost.sleep = [this](double seconds) {
        host_.WithoutEngine([&] {
            host_.Record(sessionId_, [](OraSessionRecord& r) { ++r.sleeps; });
            auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(Int64(seconds * 1000));
            for (;;) {
                auto left =
                    std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
                if (left.count() <= 0) return;
                if (channel_.WaitReadable(int(std::min<Int64>(left.count(), 50)))) PollBreak();
            }
        });
    };
    // A block that fails takes back everything it changed, as one statement does.
    host_.WithEngine([&](OraEngine&) {
        const size_t mark = session_->UndoMark();
        try {
            block.Run(*session_, values, blockHost);
        } catch (...) {
            session_->RollbackToMark(mark);
            throw;
        }
    });
    if (binds.empty()) return CountBlockExecution(status);
    // The out-values are made whole before any is written, so one that fails leaves none.
    OraTtcWriter out;
    out.UB1(7);
    for (size_t k = 0; k < binds.size(); ++k) {
        if (!(directions[k] & kDirectionOut)) continue;
        const OraValue& v = values[names[k].name];
        if (isArray(k)) {
            const std::vector<OraValue>& elements = arrays[names[k].name];
            if (elements.size() > binds[k].maxArray)
                RaiseOra(6513, "PL/SQL: index for PL/SQL table out of range for host language array");
            out.UB4(Integer(elements.size()));
            host_.WithEngine([&](OraEngine&) {
                for (const OraValue& element : elements) WriteValue(out, element, binds[k]);
            });
        } else if (names[k].cursor) {
            // A cursor travels as its number: 1, n or 2, high, low.
            Int64 id = v.IsNull() ? 0 : v.AsNumber().Truncated();
            out.Value(id == 0 ? std::vector<Byte>{0} : id < 256 ? std::vector<Byte>{1, Byte(id)}
                                                                : std::vector<Byte>{2, Byte(id >> 8), Byte(id)});
            out.UB2(0);
        } else {
            host_.WithEngine([&](OraEngine&) { WriteValue(out, v, binds[k]); });
        }
    }
    if (!wanted) writeVector();
    writer_.Raw(out.Bytes());
    CountBlockExecution(status);
}

void OraServerConnection::Fetch(Cursor& cursor, const std::vector<Descriptor>& defines, Cardinal rows,
                                Status& status) {
    status.commandType = kCommandSelect;
    if (!cursor.rows) RaiseOra(1002, "fetch out of sequence");
    if (defines.size() > cursor.rows->Columns().size()) RaiseOra(1007, "variable not in select list");
    inFetch_ = true;
    fetchRowCount_ = cursor.rowCount;
    WriteRowHeader(defines.size(), rows);
    fetchRowsEnd_ = writer_.Size();
    bool reset = false;
    const int closeAfter = host_.CloseAfterRows(reset);
    // A break still ends a long fetch, but looking for one costs a system call: the loop looks
    // when some time has passed, not after every row, so a short fetch makes none.
    constexpr auto kBreakPollInterval = std::chrono::milliseconds(5);
    auto nextBreakPoll = std::chrono::steady_clock::now() + kBreakPollInterval;
    for (Cardinal sent = 0; sent < rows && WriteNextRow(cursor, defines); ++sent) {
        fetchRowCount_ = ++cursor.rowCount;
        fetchRowsEnd_ = writer_.Size();
        if (closeAfter >= 0 && ++rowsSent_ >= closeAfter) {
            SendPacketsOf(writer_.Bytes(), false);
            writer_.Bytes().clear();
            AbortConnection(reset);
        }
        StreamFullPackets();
        if (const auto now = std::chrono::steady_clock::now(); now >= nextBreakPoll) {
            PollBreak();
            nextBreakPoll = now + kBreakPollInterval;
        }
    }
    // The last rows come with the end of the data when nothing follows them. A break that
    // arrives while the reply waits still ends this fetch.
    if (!cursor.exhausted && !cursor.pending) cursor.pending = NextRow(cursor);
    status.rowCount = cursor.rowCount;
    if (cursor.exhausted) {
        status.code = 1403;
        status.text = "no data found";
    }
}

bool OraServerConnection::NextRow(Cursor& cursor) {
    if (cursor.pending) {
        cursor.pending = false;
        return true;
    }
    if (cursor.exhausted) return false;
    bool have = false;
    host_.WithEngine([&](OraEngine&) { have = cursor.rows->Next(); });
    cursor.exhausted = !have;
    return have;
}

void OraServerConnection::WriteRowHeader(size_t columns, Cardinal rows) {
    writer_.UB1(6);
    writer_.UB1(0);
    if (NewerServer()) writer_.UB2(Integer(columns));
    else writer_.UB1(Byte(std::min<size_t>(columns, 255)));
    writer_.UB2(0);
    writer_.UB2(Integer(std::min<Cardinal>(rows, 0xFFFF)));
    writer_.UB2(0);  // no bit vector follows
}

// The next row (the pending one first) goes straight into the reply, with the engine held once
// for the move and the values; false at the end of the data. A value that fails takes back
// what the row wrote before it, so no half row is sent.
bool OraServerConnection::WriteNextRow(Cursor& cursor, const std::vector<Descriptor>& defines) {
    if (!cursor.pending && cursor.exhausted) return false;
    struct RowStep {
        OraServerConnection& connection;
        Cursor& cursor;
        const std::vector<Descriptor>& defines;
        bool have = false;
    } step{*this, cursor, defines};
    const size_t start = writer_.Size();
    try {
        // The work refers to the step alone, small enough for the call to hold it in place.
        host_.WithEngine([&step](OraEngine&) { step.connection.MoveAndWriteRow(step.cursor, step.defines, step.have); });
    } catch (...) {
        writer_.Bytes().resize(start);
        throw;
    }
    return step.have;
}

void OraServerConnection::MoveAndWriteRow(Cursor& cursor, const std::vector<Descriptor>& defines, bool& have) {
    if (cursor.pending) {
        cursor.pending = false;
        have = true;
    } else {
        have = cursor.rows->Next();
        cursor.exhausted = !have;
    }
    if (!have) return;
    writer_.UB1(7);
    for (size_t k = 0; k < defines.size(); ++k) WriteValue(writer_, cursor.rows->Value(k), defines[k]);
}

// Text to a text column in the client's character set, when it fits the client's buffer:
// encoded into a buffer kept from value to value, so a fetch copies no text per value. False
// for anything else (national text, text to cut), which EncodeValue takes.
bool OraServerConnection::WriteFittingText(OraTtcWriter& writer, const OraValue& value, const Descriptor& d) {
    if (value.Type() != OraType::Varchar2 || !IsTextType(d.wireType) || National(d) ||
        !OraWireCharsetKnown(clientCharset_))
        return false;
    OraWireEncodeInto(clientCharset_, value.AsString(), encodedText_);
    if (d.maxLength > 0 && encodedText_.size() > d.maxLength) return false;
    writer.Value(encodedText_);
    writer.UB2(0);
    return true;
}

// A NUMBER of the engine's scaled form to a NUMBER or VARNUM column, whose bytes are the same:
// encoded into the buffer kept for text, without a vector per value. False for anything else.
bool OraServerConnection::WriteFittingNumber(OraTtcWriter& writer, const OraValue& value, const Descriptor& d) {
    if (value.Type() != OraType::Number || (d.wireType != 2 && d.wireType != 6) || value.AsNumber().IsWide())
        return false;
    OraWireNumberFromScaledInto(value.AsNumber().Scaled(), OraNumber::kScale, encodedText_);
    writer.Value(encodedText_);
    writer.UB2(0);
    return true;
}

std::vector<Byte> OraServerConnection::EncodeValue(const OraValue& value, const Descriptor& given, int& returnCode) {
    returnCode = 0;
    const Descriptor d = NumberForVarnum(given);
    if (value.IsNull()) return {};
    const bool utf8 = clientCharset_ == 0 || clientCharset_ == 871 || clientCharset_ == 873;
    // Binary values longer than the client's buffer arrive cut, flagged as truncated.
    auto cutToMaximum = [&](std::vector<Byte> bytes) {
        if (d.maxLength > 0 && bytes.size() > d.maxLength) {
            bytes.resize(d.maxLength);
            returnCode = kOraValueTruncated;
        }
        return bytes;
    };
    if (d.wireType >= 112 && d.wireType <= 114) {
        const OraType wanted = d.wireType == 113 ? OraType::Blob : OraType::Clob;
        if (!IsLobType(value.Type()) || (value.Type() == OraType::Blob) != (wanted == OraType::Blob))
            RaiseOra(kOraInconsistentTypes, std::string("inconsistent datatypes: expected ") + OraTypeName(wanted) +
                                                " got " + OraTypeName(value.Type()));
        return LocatorOf(value);
    }
    if ((d.wireType == 23 || d.wireType == 24) && value.Type() == OraType::Blob) {
        const std::string& data = value.LobData();
        return cutToMaximum(std::vector<Byte>(data.begin(), data.end()));
    }
    // Timestamps and intervals in their own forms, DATEs as timestamps; text through the
    // session's formats below.
    if (IsTemporalWire(d.wireType) || (d.wireType == 12 && IsTemporalType(value.Type()))) {
        if (value.Type() == OraType::Date && d.wireType == 180) return DateBytes(value.AsDate());
        if (value.Type() == OraType::Varchar2 && IsTimestampType(WireKind(d.wireType)))
            return TemporalBytes(OraValue::Date(ParseDate(value.AsString(), kDefaultDateModel)), d.wireType, SessionZone());
        return TemporalBytes(value, d.wireType, SessionZone());
    }
    if (IsTemporalType(value.Type()) && d.wireType == 2)
        RaiseOra(kOraInconsistentTypes, std::string("inconsistent datatypes: expected NUMBER got ") + OraTypeName(value.Type()));
    if (IsLobType(value.Type()) && (d.wireType == 2 || d.wireType == 12 || d.wireType == 180))
        RaiseOra(kOraInconsistentTypes, "inconsistent datatypes: expected " +
                                            std::string(d.wireType == 2 ? "NUMBER" : "DATE") + " got " +
                                            OraTypeName(value.Type()));
    // A row address as bytes; any other text is no ROWID (ORA-01410).
    if (d.wireType == kWireRowid) return cutToMaximum(ParseRowid(ValueText(value)).ToBinary());
    if ((d.wireType == 23 || d.wireType == 24) && value.Type() == OraType::Raw) {
        const std::string& raw = value.AsBytes();
        return cutToMaximum(std::vector<Byte>(raw.begin(), raw.end()));
    }
    if (value.Type() == OraType::Raw && (d.wireType == 2 || d.wireType == 12 || d.wireType == 180))
        RaiseOra(kOraInconsistentTypes, "inconsistent datatypes: expected " +
                                            std::string(d.wireType == 2 ? "NUMBER" : "DATE") + " got BINARY");
    if (IsTextType(d.wireType) || d.wireType == 23 || d.wireType == 24) {
        const std::string text = ValueText(value);
        const bool binary = d.wireType == 23 || d.wireType == 24;
        // National text travels in the national character set.
        const int ncharset = host_.Options().ncharsetId;
        const bool national = National(d) && !binary;
        std::vector<Byte> bytes = binary     ? std::vector<Byte>(text.begin(), text.end())
                                  : national ? EncodeIn(ncharset, text)
                                             : EncodeText(text);
        if (d.maxLength > 0 && bytes.size() > d.maxLength) {
            const bool wide = national && (ncharset == 2000 || ncharset == 1000);
            if (wide) bytes.resize(d.maxLength & ~Cardinal(1));
            else CutText(bytes, d.maxLength, national ? IsUtf8(ncharset) : utf8 && !binary);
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

std::string OraServerConnection::ValueText(const OraValue& value) const {
    switch (value.Type()) {
        case OraType::Timestamp:
            return FormatTimestamp(OraDate::FromEpochSeconds(value.AsTemporal().seconds), value.AsTemporal().nanos, 6,
                                   nullptr, session_->Parameter("NLS_TIMESTAMP_FORMAT"));
        case OraType::TimestampLtz: {
            // Only a local time zone's timestamp reads the session's zone, once per value.
            const Integer zone = SessionZone();
            return FormatTimestamp(OraDate::FromEpochSeconds(value.AsTemporal().seconds + Int64(zone) * 60),
                                   value.AsTemporal().nanos, 6, &zone, session_->Parameter("NLS_TIMESTAMP_FORMAT"));
        }
        case OraType::TimestampTz: {
            const OraTemporal& t = value.AsTemporal();
            return FormatTimestamp(OraDate::FromEpochSeconds(t.seconds + Int64(t.zone) * 60), t.nanos, 6, &t.zone,
                                   session_->Parameter("NLS_TIMESTAMP_TZ_FORMAT"));
        }
        case OraType::Date: return FormatDate(value.AsDate(), session_->Parameter("NLS_DATE_FORMAT"));
        case OraType::Number: {
            std::string text = value.AsNumber().ToString();
            std::replace(text.begin(), text.end(), '.', session_->Parameter("NLS_NUMERIC_CHARACTERS")[0]);
            return text;
        }
        default: return value.ToText();
    }
}

// ---- describe ---------------------------------------------------------------------------

void OraServerConnection::WriteColumnDescription(const OraColumnDesc& c) {
    const Byte type = c.rowid ? kWireRowid : c.fixedChar ? 96 : WireTypeOf(c.type);
    writer_.UB1(type);
    writer_.UB1(0);
    if (type == 2) {
        // A computed number, or one declared without precision, has precision 0, scale -127.
        bool declared = !c.computed && c.size > 0;
        writer_.UB1(Byte(declared ? c.size : 0));
        writer_.UB2(declared ? c.scale : -127);
    } else if (IsTemporalType(c.type)) {
        // An interval's leading precision and the fractional precision; a computed value has
        // the widest.
        const bool interval = IsIntervalType(c.type);
        writer_.UB1(Byte(interval ? (c.computed ? 9 : c.size) : 0));
        writer_.UB2(c.type == OraType::IntervalYM ? 0 : c.computed ? 9 : c.scale);
    } else {
        writer_.UB1(0);
        writer_.UB1(0);
    }
    // LONG and LONG RAW have no maximum to report.
    int size = type == 2                ? 22
               : type == 12             ? 7
               : type == 8 || type == 24 ? 0
               : type == kWireRowid     ? kRowidBinarySize
               : type == 180 || type == 231 || type == 183 ? 11
               : type == 181            ? 13
               : type == 182            ? 5
                                        : (!c.computed && c.size > 0 ? c.size : 4000);
    writer_.UB4(size);
    writer_.UB4(0);
    writer_.UB4(0);
    if (NewerServer()) {
        writer_.UB4(0);
        writer_.UB2(0);
        writer_.UB2(0);
        writer_.UB1(c.type == OraType::NClob ? 2 : type == 1 || type == 96 || type == 8 || type == 112 ? 1 : 0);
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
    std::string sql = sqlPresent ? SqlText(reader_.ReadText(sqlLength)) : std::string();
    Status status;
    status.cursor = int(cursorId);
    try {
        if (!sql.empty()) RecordStatement(sql, false);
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
                writer_.UB1(c.notNull ? 0 : 1);  // nullable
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
            if (ShapeOf(*cursor).kind == StatementKind::Query)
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
                writer_.UB1(c.notNull ? 0 : 1);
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
