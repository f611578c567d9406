// The Oracle dialect's lexer (TOraParser): q-quoting, macros, wrapped units and the
// Oracle keywords, over any text and options.
#include "tests/fuzz/LexerRun.h"

#include "dataaccess/oracle/OraParser.h"

void FuzzOne(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return;
    const String text = FuzzText(data + 1, size - 1);
    TOraParser parser(text);
    ConfigureLexer(parser, data[0]);
    LexAll(parser, text.size());
    parser.ToBegin();
    LexAll(parser, text.size());
}

std::vector<FuzzInput> FuzzSeeds() {
    return {
        LexerSeed(0, "SELECT q'[it's]', n'x', :b1, &1 FROM dual WHERE ROWID = :r AND a(+) = b"),
        LexerSeed(32, "CREATE OR REPLACE PACKAGE BODY p WRAPPED\na000000\nabcd\n/\nSELECT 1 FROM dual"),
        LexerSeed(3, "BEGIN\n  x := 1; -- c\n  /* block */ NULL;\nEND;"),
    };
}
