// SQL lexing: every statement is lexed at least twice (parameter scan, macro expansion) before
// it is sent, so the lexer's speed on a large statement bounds how fast big texts prepare.
#include "dataaccess/core/CLRClasses.h"
#include "dataaccess/oracle/OraParser.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Strings.h"

#include <benchmark/benchmark.h>

namespace {

// An aggregation query in the shape the application sends, its column list and conditions
// repeated until the text has about Size characters.
String LargeStatement(std::size_t size) {
    String s = u"SELECT /*+ index(r) */ r.NIF, SUM(r.TOTAL) AS TOTAL, ";
    for (Integer i = 0; s.size() < size; ++i) {
        const String n = IntToStr(i);
        s += u"NVL(r.IMPORTE_" + n + u", 0) + 1.25 AS \"Importe " + n + u"\", -- column " + n + u"\r\n";
        s += u"  DECODE(r.TIPO, 'R''" + n + u"', q'[soportada]', :P" + n + u") C" + n + u",\n";
    }
    s += u"1 FROM &TABLA_IVA r WHERE r.EJERCICIO = :EJERCICIO GROUP BY r.NIF ORDER BY 1";
    return s;
}

void BM_LexLargeStatement(benchmark::State& state) {
    const String sql = LargeStatement(static_cast<std::size_t>(state.range(0)));
    Int64 lexems = 0;
    for (auto _ : state) {
        TOraParser parser(sql);
        parser.SetOmitBlank(false);
        parser.SetQuotedString(true);
        String text;
        while (parser.GetNext(text) != lcEnd) ++lexems;
        benchmark::DoNotOptimize(text);
    }
    state.SetItemsProcessed(lexems);
    state.SetBytesProcessed(state.iterations() * static_cast<Int64>(sql.size() * sizeof(Char)));
}
BENCHMARK(BM_LexLargeStatement)->Arg(64 << 10)->Arg(1 << 20);

// The same text read from a UTF-8 stream in blocks.
void BM_LexLargeStatementFromStream(benchmark::State& state) {
    const String sql = LargeStatement(static_cast<std::size_t>(state.range(0)));
    TBytesStream stream{Encoding::UTF8()->GetBytes(sql)};
    Int64 lexems = 0;
    for (auto _ : state) {
        stream.SetPosition(0);
        TOraParser parser(&stream, Encoding::UTF8());
        String text;
        while (parser.GetNext(text) != lcEnd) ++lexems;
        benchmark::DoNotOptimize(text);
    }
    state.SetItemsProcessed(lexems);
    state.SetBytesProcessed(state.iterations() * stream.Size());
}
BENCHMARK(BM_LexLargeStatementFromStream)->Arg(1 << 20);

}  // namespace
