#pragma once
// Runs a lexer of the data-access layer over fuzzed text with options from a flags byte,
// the way the SQL and filter lexers are driven: every lexem must move the lexer forward
// and stay inside the text, whatever the text.
#include "tests/fuzz/FuzzSupport.h"

#include "dataaccess/core/CRParser.h"

inline void ConfigureLexer(TParser& parser, Byte flags) {
    parser.SetOmitBlank(flags & 1);
    parser.SetOmitComment(flags & 2);
    parser.SetUppered(flags & 4);
    parser.SetQuotedString(flags & 8);
    parser.SetAdvancedStringParsing(flags & 16);
    parser.SetAlternativeQuoting(flags & 32);
    parser.SetDollarQuoting(flags & 64);
    if (flags & 128) parser.SetDecSeparator(u",");
}

inline void LexAll(TParser& parser, std::size_t textLength) {
    String lexem;
    for (std::size_t steps = 0; steps <= textLength + 1; ++steps) {
        const Int64 before = parser.CurrPos();
        if (parser.GetNext(lexem) == lcEnd) return;
        FuzzCheck(parser.CurrPos() > before, "a lexem did not move the lexer forward");
        FuzzCheck(parser.CurrPos() <= Int64(textLength), "the lexer went past the text");
    }
    FuzzFail("the lexer gave more lexems than the text has characters");
}

// Seeds: the flags byte, then the text.
inline FuzzInput LexerSeed(Byte flags, std::string_view text) {
    FuzzInput seed = {flags};
    seed.insert(seed.end(), text.begin(), text.end());
    return seed;
}
