// The common SQL lexer of the data-access layer (TSQLParser) over any text and options.
#include "tests/fuzz/LexerRun.h"

void FuzzOne(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return;
    const String text = FuzzText(data + 1, size - 1);
    TSQLParser parser(text);
    ConfigureLexer(parser, data[0]);
    LexAll(parser, text.size());
    parser.ToBegin();
    parser.ToLexem(u"FROM");
}

std::vector<FuzzInput> FuzzSeeds() {
    return {
        LexerSeed(0, "SELECT a.x, 'it''s' AS \"Q\" FROM t a /* c */ WHERE x >= 1.5e3 -- tail\n AND y <> :p"),
        LexerSeed(8 | 64, "select $$body$$, $tag$x$tag$, 1,5 from dual"),
        LexerSeed(255, "UPDATE t SET v = &macro WHERE [id] = 'a' || \"b\""),
    };
}
