// A session's settings: ALTER SESSION and the parameters it sets.
#include "testserver/OraEngine.h"

#include "testserver/OraLexer.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

// Carries out ALTER SESSION SET and answers questions about the resulting settings. AlterSession
// walks the tokens setting by setting, handing trace parameters and events to helpers and checking
// the rest itself. It works on copies of the session's values and stores them only after the last
// setting has passed. Parameter, Context and ParameterRows then read the stored values back by
// name.
constexpr int kOraInvalidAlterOption = 2248;
constexpr int kOraInvalidNlsEnvironment = 12705;
constexpr int kOraUserDoesNotExist = 1435;
constexpr int kOraInvalidParameterValue = 96;
constexpr int kOraEventSyntax = 2194;

bool OneOf(const std::string& value, std::initializer_list<const char*> choices) {
    return std::any_of(choices.begin(), choices.end(), [&](const char* c) { return value == c; });
}

// '[+-]h[h]:mm', LOCAL, DBTIMEZONE or a region name.
bool ValidTimeZone(const std::string& zone) {
    if (!zone.empty() && (zone[0] == '+' || zone[0] == '-')) {
        size_t colon = zone.find(':');
        // The colon sits at 2 or 3 with two digits after it: '-3:00' has it at 2 and length 5,
        // '+05:30' at 3 and length 6. A missing colon gives npos, which is above 3 and is refused
        // too.
        if (colon < 2 || colon > 3 || zone.size() != colon + 3) return false;
        for (size_t k = 1; k < zone.size(); ++k)
            if (k != colon && !std::isdigit(static_cast<unsigned char>(zone[k]))) return false;
        // Both parts are known to be one or two digits here, so stoi can neither throw nor
        // overflow.
        int hours = std::stoi(zone.substr(1, colon - 1)), minutes = std::stoi(zone.substr(colon + 1));
        return hours <= 14 && minutes < 60;
    }
    // LOCAL, DBTIMEZONE and region names such as Europe/Madrid all go through this one test of
    // length and characters.
    if (zone.empty() || zone.size() > 64) return false;
    return std::all_of(zone.begin(), zone.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '/' || c == '_' || c == '-' || c == '+';
    });
}

std::string LowerAscii(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

[[noreturn]] void RaiseInvalidValue(const std::string& name, const std::string& value) {
    RaiseOra(kOraInvalidParameterValue, "invalid value " + value + " for parameter " + LowerAscii(name));
}

// A size in blocks, or with K, M or G; UNLIMITED.
bool ValidDumpFileSize(const std::string& value) {
    if (value == "UNLIMITED") return true;
    size_t digits = 0;
    while (digits < value.size() && std::isdigit(static_cast<unsigned char>(value[digits]))) ++digits;
    // A unit without a number is refused, and 18 digits still fit a 64-bit integer.
    if (digits == 0 || digits > 18) return false;
    return digits == value.size() || (digits + 1 == value.size() && std::strchr("KMG", value.back()));
}

// The trace parameters; false for any other name.
bool SetTraceParameter(OraSessionTrace& trace, const std::string& name, const std::string& value) {
    // Choices are checked and stored in upper case, so 'typical' is kept as TYPICAL; only the file
    // identifier keeps the case it was given.
    const std::string upper = UpperAscii(value);
    if (name == "TRACEFILE_IDENTIFIER") {
        if (value.size() > 255) RaiseInvalidValue(name, value);
        trace.fileIdentifier = value;
    } else if (name == "MAX_DUMP_FILE_SIZE") {
        if (!ValidDumpFileSize(upper)) RaiseInvalidValue(name, value);
        trace.maxDumpFileSize = upper;
    } else if (name == "STATISTICS_LEVEL") {
        if (!OneOf(upper, {"BASIC", "TYPICAL", "ALL"})) RaiseInvalidValue(name, value);
        trace.statisticsLevel = upper;
    } else if (name == "TIMED_STATISTICS") {
        if (!OneOf(upper, {"TRUE", "FALSE"})) RaiseInvalidValue(name, value);
        trace.timedStatistics = upper;
    } else {
        // False sends AlterSession on to its other names, whereas a bad value for a known name
        // raises instead.
        return false;
    }
    return true;
}

// The words of an event setting's text, upper case, with each comma a word of its own.
std::vector<std::string> EventWords(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    // An empty word is dropped, so runs of spaces, or a space next to a comma, add nothing to the
    // list.
    auto flush = [&] {
        if (!word.empty()) words.push_back(UpperAscii(word));
        word.clear();
    };
    for (char c : text) {
        if (std::isspace(static_cast<unsigned char>(c)) || c == ',') {
            flush();
            if (c == ',') words.emplace_back(",");
        } else {
            word += c;
        }
    }
    flush();
    return words;
}

// The digit limit is what lets callers use stoi freely: nine digits reach 999999999 at most, which
// fits a 32-bit int.
bool SmallNumber(const std::string& word, size_t maxDigits) {
    return !word.empty() && word.size() <= maxDigits &&
           std::all_of(word.begin(), word.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// '<event> trace name context forever[, level <n>]' or '<event> trace name context off'.
void SetTraceEvent(OraSessionTrace& trace, const std::string& text) {
    const std::vector<std::string> w = EventWords(text);
    // The size is tested first, so words 0 to 4 exist whenever head is true, and the two tests
    // below rely on that.
    const bool head = w.size() >= 5 && SmallNumber(w[0], 5) && w[1] == "TRACE" && w[2] == "NAME" && w[3] == "CONTEXT";
    const bool off = head && w.size() == 5 && w[4] == "OFF";
    const bool forever = head && w[4] == "FOREVER" &&
                         (w.size() == 5 || (w.size() == 8 && w[5] == "," && w[6] == "LEVEL" && SmallNumber(w[7], 9)));
    if (!off && !forever) RaiseOra(kOraEventSyntax, "event syntax error");
    // '10046 trace name context forever, level 12' gives eight words with the comma, and event
    // 10046 is stored with level 12. Without the level part there are five words and the level is
    // 1. Turning off an event that is not set changes nothing.
    const int event = std::stoi(w[0]);
    if (off)
        trace.events.erase(event);
    else
        trace.events[event] = w.size() == 8 ? std::stoi(w[7]) : 1;
}

}  // namespace

void OraServerSession::AlterSession(const std::string& sql) {
    std::vector<Token> tokens = TokenizeSql(sql);
    if (tokens.size() < 4 || !tokens[0].IsKeyword("ALTER") || !tokens[1].IsKeyword("SESSION") ||
        !tokens[2].IsKeyword("SET"))
        RaiseOra(kOraInvalidAlterOption, "invalid option for ALTER SESSION");
    auto nls = nls_;
    std::string schema = schema_, optimizer = optimizerMode_, zone = timeZone_;
    OraSessionTrace trace = trace_;
    size_t k = 3;
    while (tokens[k].kind != TokenKind::End) {
        if (tokens[k].kind != TokenKind::Name) RaiseOra(kOraInvalidAlterOption, "invalid option for ALTER SESSION");
        const std::string name = tokens[k].text;
        // An event setting has no equals sign, so it takes two tokens where the others take three.
        // Looking one token ahead stays in range because the current token is a name and End comes
        // after it.
        if (name == "EVENTS" && tokens[k + 1].kind == TokenKind::String) {
            SetTraceEvent(trace, tokens[k + 1].text);
            k += 2;
            continue;
        }
        if (!tokens[k + 1].IsSymbol("=")) RaiseOra(kOraInvalidAlterOption, "invalid option for ALTER SESSION");
        // When the text stops after the equals sign this is the End token, which the kind test
        // below refuses.
        const Token& v = tokens[std::min(k + 2, tokens.size() - 1)];
        // A bare number is accepted for the dump file size alone; other parameters need a string
        // or a name.
        const bool number = v.kind == TokenKind::Number && name == "MAX_DUMP_FILE_SIZE";
        if (v.kind != TokenKind::String && v.kind != TokenKind::Name && v.kind != TokenKind::QuotedName && !number)
            RaiseOra(kOraInvalidAlterOption, "invalid option for ALTER SESSION");
        const std::string value = v.text;
        // The value is not End at this point, so the step lands on the next setting or on End
        // itself, and the loop cannot run past the tokens.
        k += 3;
        if (SetTraceParameter(trace, name, value)) continue;
        // Misses for names such as TIME_ZONE, so the entry may be used only in branches whose
        // names the constructor puts in the list.
        auto entry = std::find_if(nls.begin(), nls.end(), [&](const auto& p) { return p.first == name; });
        if (name == "NLS_DATE_FORMAT") {
            // Formats a sample date only for the exception an unknown model raises; the text it
            // returns is dropped.
            FormatDate(OraDate::FromParts(2000, 1, 1), value);  // refuses a model it does not know
            entry->second = value;
        } else if (name == "NLS_NUMERIC_CHARACTERS") {
            // Exactly two different characters are needed: ',.' passes and '..' does not. The
            // length test comes first and guards the reads of both characters.
            if (value.size() != 2 || value[0] == value[1] || std::isdigit(static_cast<unsigned char>(value[0])) ||
                std::isdigit(static_cast<unsigned char>(value[1])) || value[0] == '+' || value[0] == '-' ||
                value[0] == '<' || value[0] == '>')
                RaiseOra(kOraInvalidNlsEnvironment, "Cannot access NLS data files or invalid environment specified");
            entry->second = value;
        } else if (name == "NLS_LANGUAGE" || name == "NLS_DATE_LANGUAGE") {
            // Month and day names are only known in English.
            if (!OneOf(UpperAscii(value), {"AMERICAN", "ENGLISH"}))
                RaiseOra(kOraInvalidNlsEnvironment, "Cannot access NLS data files or invalid environment specified");
            entry->second = UpperAscii(value);
        } else if (name == "NLS_TERRITORY") {
            if (!OneOf(UpperAscii(value), {"AMERICA", "SPAIN", "UNITED KINGDOM"}))
                RaiseOra(kOraInvalidNlsEnvironment, "Cannot access NLS data files or invalid environment specified");
            entry->second = UpperAscii(value);
        } else if (name == "NLS_TIMESTAMP_FORMAT" || name == "NLS_TIMESTAMP_TZ_FORMAT" || name == "NLS_SORT" ||
                   name == "NLS_COMP") {
            if (value.empty()) RaiseOra(kOraInvalidNlsEnvironment, "Cannot access NLS data files or invalid environment specified");
            // Sort and comparison names are stored in upper case, while a format model keeps the
            // case it was written in.
            entry->second = name == "NLS_SORT" || name == "NLS_COMP" ? UpperAscii(value) : value;
        } else if (name == "OPTIMIZER_MODE") {
            if (!OneOf(value, {"FIRST_ROWS_1000", "FIRST_ROWS_100", "FIRST_ROWS_10", "FIRST_ROWS_1", "FIRST_ROWS",
                               "ALL_ROWS", "CHOOSE", "RULE"}))
                RaiseOra(kOraInvalidParameterValue,
                         "invalid value " + value +
                             " for parameter optimizer_mode, must be from among first_rows_1000, first_rows_100, "
                             "first_rows_10, first_rows_1, first_rows, all_rows, choose, rule");
            optimizer = value;
        } else if (name == "CURRENT_SCHEMA") {
            if (!engine_.HasSchema(value)) RaiseOra(kOraUserDoesNotExist, "user does not exist");
            // This becomes the schema that TargetTable and RunDdl use for names written without
            // one.
            schema = value;
        } else if (name == "TIME_ZONE") {
            if (!ValidTimeZone(value)) RaiseOra(1857, "not a valid time zone");
            zone = value;
        } else {
            RaiseOra(kOraInvalidAlterOption, "invalid option for ALTER SESSION");
        }
    }
    // Nothing is stored until every setting has passed: SET NLS_SORT = SPANISH TIME_ZONE =
    // '+99:00' raises on the zone and leaves the sort order as it was.
    nls_ = std::move(nls);
    trace_ = std::move(trace);
    schema_ = schema;
    optimizerMode_ = optimizer;
    timeZone_ = zone;
}

// The instance's parameters come first, then this session's own trace settings, under lower-case
// names, unlike those AlterSession matches.
std::vector<std::pair<std::string, std::string>> OraServerSession::ParameterRows() const {
    std::vector<std::pair<std::string, std::string>> rows(engine_.InstanceParameters().begin(),
                                                          engine_.InstanceParameters().end());
    rows.emplace_back("max_dump_file_size", trace_.maxDumpFileSize);
    rows.emplace_back("statistics_level", trace_.statisticsLevel);
    rows.emplace_back("timed_statistics", trace_.timedStatistics);
    rows.emplace_back("tracefile_identifier", trace_.fileIdentifier);
    return rows;
}

// An unknown name gives an empty string and does not raise, so a caller cannot tell it from a
// setting that is empty.
std::string OraServerSession::Parameter(const std::string& name) const {
    for (const auto& [key, value] : nls_)
        if (key == name) return value;
    if (name == "OPTIMIZER_MODE") return optimizerMode_;
    if (name == "CURRENT_SCHEMA") return schema_;
    if (name == "TIME_ZONE") return timeZone_;
    return {};
}

std::string OraServerSession::Context(const std::string& space, const std::string& parameter) const {
    // The parameter and the namespace are both compared in upper case, so callers may write them
    // in any case.
    const std::string name = UpperAscii(parameter);
    if (UpperAscii(space) != "USERENV") RaiseOra(2003, "invalid " + UpperAscii(space) + " parameter");
    if (name == "CURRENT_SCHEMA") return schema_;
    if (name == "CURRENT_USER" || name == "SESSION_USER") return user_;
    if (name == "CLIENT_IDENTIFIER") return clientIdentifier_;
    if (name == "SESSIONID") return std::to_string(id_);
    // With the constructor's settings this gives AMERICAN_AMERICA.WE8MSWIN1252; the first two
    // parts follow ALTER SESSION, the character set is fixed.
    if (name == "LANGUAGE") return Parameter("NLS_LANGUAGE") + "_" + Parameter("NLS_TERRITORY") + ".WE8MSWIN1252";
    if (name == "NLS_DATE_FORMAT" || name == "NLS_TERRITORY" || name == "NLS_DATE_LANGUAGE") return Parameter(name);
    RaiseOra(2003, "invalid USERENV parameter");
}
