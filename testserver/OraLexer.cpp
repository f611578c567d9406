/*
 * Turns SQL or PL/SQL text into a flat list of tokens in one left-to-right pass. Blanks and
 * comments are dropped, then the first character of what remains picks the reader for the next
 * token. All readers share one cursor, and each leaves it just past what it consumed. Unquoted
 * names and bind names come out in ASCII upper case, while quoted names and string literals keep
 * their letters. The PL/SQL mode differs only in accepting := and ; as symbols.
 */
#include "testserver/OraLexer.h"

#include "testserver/OraError.h"

namespace {

// Every byte from 0x80 up counts as a letter, so a multi-byte UTF-8 character in a name is never
// split.
bool IsNameStart(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0x80; }
bool IsNamePart(unsigned char c) { return IsNameStart(c) || (c >= '0' && c <= '9') || c == '_' || c == '$' || c == '#'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }


class Lexer {
public:
    Lexer(std::string_view sql, bool plsql) : sql_(sql), plsql_(plsql) {}

    std::vector<Token> Run() {
        std::vector<Token> tokens;
        try {
            while (SkipBlanksAndComments(), pos_ < sql_.size()) tokens.push_back(Next());
        } catch (EOraServerError& e) {
            // The cursor stands where reading stopped: on the offending character for an invalid
            // one, at the end of the text for an unterminated string.
            e.SetPosition(std::min(pos_, sql_.size()));
            throw;
        }
        // The closing End token has an empty range at the text's end, so the list is never empty.
        tokens.push_back({TokenKind::End, "", sql_.size(), sql_.size()});
        return tokens;
    }

private:
    void SkipBlanksAndComments() {
        while (pos_ < sql_.size()) {
            char c = sql_[pos_];
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
                ++pos_;
            } else if (sql_.substr(pos_, 2) == "--") {
                size_t eol = sql_.find('\n', pos_);
                pos_ = eol == std::string_view::npos ? sql_.size() : eol + 1;
            } else if (sql_.substr(pos_, 2) == "/*") {
                size_t close = sql_.find("*/", pos_ + 2);
                // A block comment that is never closed runs to the end of the text without an
                // error.
                pos_ = close == std::string_view::npos ? sql_.size() : close + 2;
            } else {
                return;
            }
        }
    }

    Token Next() {
        size_t begin = pos_;
        unsigned char c = sql_[pos_];
        if (IsNameStart(c)) {
            while (pos_ < sql_.size() && IsNamePart(sql_[pos_])) ++pos_;
            return Make(TokenKind::Name, UpperAscii(sql_.substr(begin, pos_ - begin)), begin);
        }
        if (c == '"') return QuotedName(begin);
        if (c == '\'') return StringLiteral(begin);
        // A dot starts a number only when a digit follows: .5 is one token, while the dot in t.c
        // is a symbol.
        if (IsDigit(c) || (c == '.' && pos_ + 1 < sql_.size() && IsDigit(sql_[pos_ + 1]))) return NumberLiteral(begin);
        // Must come before the bind test, which would take the colon of := and raise for want of a
        // name.
        if (plsql_ && sql_.substr(pos_, 2) == ":=") {
            pos_ += 2;
            return Make(TokenKind::Symbol, ":=", begin);
        }
        if (plsql_ && c == ';') {
            ++pos_;
            return Make(TokenKind::Symbol, ";", begin);
        }
        if (c == ':') return Bind(begin);
        // Pairs are tried before single characters, otherwise <= would come out as < and =.
        for (std::string_view op : {"||", "<>", "!=", "^=", "<=", ">="})
            if (sql_.substr(pos_, 2) == op) {
                pos_ += 2;
                return Make(TokenKind::Symbol, std::string(op), begin);
            }
        if (std::string_view("(),.+-*/=<>").find(char(c)) != std::string_view::npos) {
            ++pos_;
            return Make(TokenKind::Symbol, std::string(1, char(c)), begin);
        }
        RaiseOra(kOraInvalidCharacter);
    }

    Token QuotedName(size_t begin) {
        size_t close = sql_.find('"', pos_ + 1);
        if (close == std::string_view::npos || close == pos_ + 1) RaiseOra(1741, "illegal zero-length identifier");
        std::string name(sql_.substr(pos_ + 1, close - pos_ - 1));
        pos_ = close + 1;
        return Make(TokenKind::QuotedName, name, begin);
    }

    Token StringLiteral(size_t begin) {
        std::string value;
        ++pos_;
        for (;;) {
            if (pos_ >= sql_.size()) RaiseOra(kOraQuotedStringNotTerminated);
            char c = sql_[pos_++];
            if (c == '\'') {
                // A doubled quote stands for one quote inside the literal: 'it''s' yields it's.
                if (pos_ < sql_.size() && sql_[pos_] == '\'') {
                    value += '\'';
                    ++pos_;
                } else {
                    break;
                }
            } else {
                value += c;
            }
        }
        return Make(TokenKind::String, value, begin);
    }

    Token NumberLiteral(size_t begin) {
        while (pos_ < sql_.size() && IsDigit(sql_[pos_])) ++pos_;
        if (pos_ < sql_.size() && sql_[pos_] == '.') {
            ++pos_;
            while (pos_ < sql_.size() && IsDigit(sql_[pos_])) ++pos_;
        }
        if (pos_ < sql_.size() && (sql_[pos_] == 'e' || sql_[pos_] == 'E')) {
            // An e without digits after it is not an exponent, so the cursor returns to it: 1e+x
            // reads as 1, E, + and X.
            size_t save = pos_++;
            if (pos_ < sql_.size() && (sql_[pos_] == '+' || sql_[pos_] == '-')) ++pos_;
            if (pos_ < sql_.size() && IsDigit(sql_[pos_])) {
                while (pos_ < sql_.size() && IsDigit(sql_[pos_])) ++pos_;
            } else {
                pos_ = save;
            }
        }
        return Make(TokenKind::Number, std::string(sql_.substr(begin, pos_ - begin)), begin);
    }

    // The name is either an identifier or digits alone, and the token's text leaves out the colon:
    // :ab gives AB, :1 gives 1.
    Token Bind(size_t begin) {
        ++pos_;
        size_t nameBegin = pos_;
        if (pos_ < sql_.size() && IsNameStart(sql_[pos_])) {
            while (pos_ < sql_.size() && IsNamePart(sql_[pos_])) ++pos_;
        } else {
            while (pos_ < sql_.size() && IsDigit(sql_[pos_])) ++pos_;
        }
        if (pos_ == nameBegin) RaiseOra(kOraIllegalVariableName);
        return Make(TokenKind::Bind, UpperAscii(sql_.substr(nameBegin, pos_ - nameBegin)), begin);
    }

    // The token ends at the cursor, so a reader must advance past its last character before
    // calling this.
    Token Make(TokenKind kind, std::string text, size_t begin) const { return {kind, std::move(text), begin, pos_}; }

    std::string_view sql_;
    bool plsql_;
    size_t pos_ = 0;
};

}  // namespace

std::string UpperAscii(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return r;
}

std::string QuoteName(const std::string& name) {
    std::string q = "\"";
    // An inner quote is doubled: a"b becomes "a""b".
    for (char c : name) q += c == '"' ? std::string("\"\"") : std::string(1, c);
    return q + "\"";
}

std::vector<Token> TokenizeSql(std::string_view sql) { return Lexer(sql, false).Run(); }

std::vector<Token> TokenizePlsql(std::string_view sql) { return Lexer(sql, true).Run(); }
