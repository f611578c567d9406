// A session's settings: ALTER SESSION and the parameters it sets.
#include "testserver/OraEngine.h"

#include "testserver/OraLexer.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr int kOraInvalidAlterOption = 2248;
constexpr int kOraInvalidNlsEnvironment = 12705;
constexpr int kOraUserDoesNotExist = 1435;
constexpr int kOraInvalidParameterValue = 96;

bool OneOf(const std::string& value, std::initializer_list<const char*> choices) {
    return std::any_of(choices.begin(), choices.end(), [&](const char* c) { return value == c; });
}

// '[+-]h[h]:mm', LOCAL, DBTIMEZONE or a region name.
bool ValidTimeZone(const std::string& zone) {
    if (!zone.empty() && (zone[0] == '+' || zone[0] == '-')) {
        size_t colon = zone.find(':');
        if (colon < 2 || colon > 3 || zone.size() != colon + 3) return false;
        for (size_t k = 1; k < zone.size(); ++k)
            if (k != colon && !std::isdigit(static_cast<unsigned char>(zone[k]))) return false;
        int hours = std::stoi(zone.substr(1, colon - 1)), minutes = std::stoi(zone.substr(colon + 1));
        return hours <= 14 && minutes < 60;
    }
    if (zone.empty() || zone.size() > 64) return false;
    return std::all_of(zone.begin(), zone.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '/' || c == '_' || c == '-' || c == '+';
    });
}

}  // namespace

void OraServerSession::AlterSession(const std::string& sql) {
    std::vector<Token> tokens = TokenizeSql(sql);
    if (tokens.size() < 4 || !tokens[0].IsKeyword("ALTER") || !tokens[1].IsKeyword("SESSION") ||
        !tokens[2].IsKeyword("SET"))
        RaiseOra(kOraInvalidAlterOption, "invalid option for ALTER SESSION");
    auto nls = nls_;
    std::string schema = schema_, optimizer = optimizerMode_, zone = timeZone_;
    size_t k = 3;
    while (tokens[k].kind != TokenKind::End) {
        if (tokens[k].kind != TokenKind::Name) RaiseOra(kOraInvalidAlterOption, "invalid option for ALTER SESSION");
        const std::string name = tokens[k].text;
        if (!tokens[k + 1].IsSymbol("=")) RaiseOra(kOraInvalidAlterOption, "invalid option for ALTER SESSION");
        const Token& v = tokens[std::min(k + 2, tokens.size() - 1)];
        if (v.kind != TokenKind::String && v.kind != TokenKind::Name && v.kind != TokenKind::QuotedName)
            RaiseOra(kOraInvalidAlterOption, "invalid option for ALTER SESSION");
        const std::string value = v.text;
        k += 3;
        auto entry = std::find_if(nls.begin(), nls.end(), [&](const auto& p) { return p.first == name; });
        if (name == "NLS_DATE_FORMAT") {
            FormatDate(OraDate::FromParts(2000, 1, 1), value);  // refuses a model it does not know
            entry->second = value;
        } else if (name == "NLS_NUMERIC_CHARACTERS") {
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
            schema = value;
        } else if (name == "TIME_ZONE") {
            if (!ValidTimeZone(value)) RaiseOra(1857, "not a valid time zone");
            zone = value;
        } else {
            RaiseOra(kOraInvalidAlterOption, "invalid option for ALTER SESSION");
        }
    }
    nls_ = std::move(nls);
    schema_ = schema;
    optimizerMode_ = optimizer;
    timeZone_ = zone;
}

std::string OraServerSession::Parameter(const std::string& name) const {
    for (const auto& [key, value] : nls_)
        if (key == name) return value;
    if (name == "OPTIMIZER_MODE") return optimizerMode_;
    if (name == "CURRENT_SCHEMA") return schema_;
    if (name == "TIME_ZONE") return timeZone_;
    return {};
}

std::string OraServerSession::Context(const std::string& space, const std::string& parameter) const {
    const std::string name = UpperAscii(parameter);
    if (UpperAscii(space) != "USERENV") RaiseOra(2003, "invalid " + UpperAscii(space) + " parameter");
    if (name == "CURRENT_SCHEMA") return schema_;
    if (name == "CURRENT_USER" || name == "SESSION_USER") return user_;
    if (name == "CLIENT_IDENTIFIER") return clientIdentifier_;
    if (name == "SESSIONID") return std::to_string(id_);
    if (name == "LANGUAGE") return Parameter("NLS_LANGUAGE") + "_" + Parameter("NLS_TERRITORY") + ".WE8MSWIN1252";
    if (name == "NLS_DATE_FORMAT" || name == "NLS_TERRITORY" || name == "NLS_DATE_LANGUAGE") return Parameter(name);
    RaiseOra(2003, "invalid USERENV parameter");
}
