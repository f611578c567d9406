#pragma once
// Splits Oracle SQL text into tokens: names (unquoted ones upper-cased), quoted names,
// string and number literals, bind variables and operators. Comments and blanks are dropped.

#include <string>
#include <string_view>
#include <vector>

enum class TokenKind { Name, QuotedName, String, Number, Bind, Symbol, End };

struct Token {
    TokenKind kind = TokenKind::End;
    std::string text;  // upper-cased for names and binds; unescaped for strings
    size_t begin = 0;  // byte offsets in the statement text
    size_t end = 0;

    bool IsSymbol(std::string_view s) const { return kind == TokenKind::Symbol && text == s; }
    bool IsKeyword(std::string_view s) const { return kind == TokenKind::Name && text == s; }
};

// ASCII letters in upper case, other bytes as they are: how the server folds unquoted names.
std::string UpperAscii(std::string_view s);
// A name in double quotes, inner quotes doubled.
std::string QuoteName(const std::string& name);

// Raises ORA-00911 for a character outside the language and ORA-01756 for an unterminated
// string.
std::vector<Token> TokenizeSql(std::string_view sql);
// The same for a PL/SQL block: ";" and ":=" are symbols there.
std::vector<Token> TokenizePlsql(std::string_view sql);
