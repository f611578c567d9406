// The Oracle stand-in's SQL: statement text tokenized, parsed, translated and run against
// a small sample schema, as its listener runs what a client sends. Every bind variable
// the text names gets a value, so the statement itself decides what happens.
#include "tests/fuzz/FuzzSupport.h"

#include "testserver/ApplicationStatements.h"
#include "testserver/OraEngine.h"
#include "testserver/OraLexer.h"
#include "testserver/OraSyntax.h"
#include "testserver/SampleErp.h"

namespace {

// The member order matters: erp is generated into engine, and layout refers into erp, so each must
// be initialized after the one it uses.
struct TStandIn {
    OraEngine engine;
    SampleErp erp = GenerateSampleErp(engine, {1, 4});
    const SampleLayout& layout = erp.Layout("BELMIRA");
};

// Built on first use and shared by all inputs, which avoids generating the schema each time. It is
// never deleted, so no destructor runs at exit.
TStandIn& StandIn() {
    static TStandIn* standIn = new TStandIn;
    return *standIn;
}

// Gives each distinct bind name the next value of the table, starting over after the fifth. For
// :a, :b, :a the first gets "S", the second 2015, and the repeated :a keeps "S" without using up a
// value.
OraBinds BindsNamedIn(const std::vector<Token>& tokens) {
    static const OraValue values[] = {OraValue::String("S"), OraValue::Integer(2015), OraValue::String("N"),
                                      OraValue::Float(-1.5), OraValue::Null()};
    OraBinds binds;
    std::size_t next = 0;
    for (const Token& t : tokens)
        if (t.kind == TokenKind::Bind && !binds.count(t.text)) binds[t.text] = values[next++ % std::size(values)];
    return binds;
}

}  // namespace

void FuzzOne(const std::uint8_t* data, std::size_t size) {
    const std::string sql(reinterpret_cast<const char*>(data), size);
    const std::vector<Token> tokens = TokenizeSql(sql);
    // Only the parser's exceptions are swallowed here. Text that is no SELECT must still go on to
    // the session below.
    try {
        (void)ParseSelect(sql);
    } catch (const Exception&) {
    }
    // Each input gets its own session, so settings changed by one ALTER do not carry over to the
    // next input.
    OraServerSession session(StandIn().engine);
    session.Logon(StandIn().layout.schema, StandIn().layout.password);
    // Session settings change the session alone: they go the way the listener sends them.
    if (!tokens.empty() && tokens[0].IsKeyword("ALTER")) {
        // The empty check above comes first because tokens[0] needs a token.
        session.Run(sql, BindsNamedIn(tokens));
        return;
    }
    auto cursor = session.Execute(sql, BindsNamedIn(tokens));
    // Fetches at most 100 rows, since a statement that joins tables without a condition could
    // yield very many.
    for (int rows = 0; rows < 100 && cursor->Next(); ++rows) {
    }
}

std::vector<FuzzInput> FuzzSeeds() {
    using namespace application_sql;
    const SampleLayout& layout = StandIn().layout;
    const std::string prefix = layout.tables.front().prefix;
    const std::map<std::string, std::string> macros = {
        {"PREF", layout.schema},
        {"TABLA", prefix + "DIRECCIONES_CLIE_TBL"},
        {"TABLA_IVA", prefix + "REGISTRO_IVA_DIVISA"},
        {"TABLA_FP", prefix + "FORMAS_PAGO_TBL"},
        {"TIPOS_IMPUESTOS", "(1,2,3)"},
    };
    std::vector<FuzzInput> seeds;
    // The application's statements hold macros, which are expanded here because FuzzOne runs its
    // text as it stands.
    for (const std::string* sql : {&kObjectProbe, &kPeriodsBelmira, &kCompaniesBelmira, &kTaxTreatments, &kDeclarant,
                                   &kSupplierAddress, &kCustomerAddress, &kAggregation, &kAggregationByTreatment})
        seeds.push_back(FuzzBytes(ExpandMacros(*sql, macros)));
    seeds.push_back(FuzzBytes(std::string_view(
        "SELECT NVL(NULL, 1), DECODE(1, 1, 'a', 'b'), TO_CHAR(SYSDATE, 'YYYY'), TO_NUMBER('12.5') FROM DUAL")));
    for (const char* sql : {"ALTER SESSION SET tracefile_identifier = 'it''s' max_dump_file_size = UNLIMITED",
                            "ALTER SESSION SET statistics_level = TYPICAL timed_statistics = TRUE",
                            "ALTER SESSION SET EVENTS '10046 trace name context forever, level 12'",
                            "ALTER SESSION SET EVENTS '10046 trace name context off'",
                            "SELECT a.spid FROM v$process a, v$session b WHERE a.addr = b.paddr AND b.audsid = "
                            "sys_context('userenv', 'sessionid')"})
        seeds.push_back(FuzzBytes(std::string_view(sql)));
    return seeds;
}
