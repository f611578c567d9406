/*
 * Checks the Oracle lexer from three sides: the lexems it cuts from short SQL texts, its keyword
 * table, and the rules it answers on clause order, names and macros. The lexem tests drain a
 * parser by calling GetNext until lcEnd, so the read position inside the parser drives everything.
 * The macro tests put a question to the parser between two reads, because its answer also depends
 * on whether a wrapped unit has been entered by then. A last test builds the lexer through its
 * class reference and uses it through the base type.
 */
#include "dataaccess/oracle/OraParser.h"

#include "platform/rtl/CodePage.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// The defaulted equality compares code and text, which lets a failed vector comparison cover both
// a wrong class and a wrong spelling.
struct Lexem {
    Integer Code;
    String Text;
    bool operator==(const Lexem&) const = default;
};

// Failure text for a lexem list: code, colon, text, space, so {7, ";"} prints as "7:; ".
std::string Show(const std::vector<Lexem>& lexems) {
    std::string s;
    for (const auto& l : lexems) s += std::to_string(l.Code) + ":" + StringToUtf8(l.Text) + " ";
    return s;
}

// Reads on from the parser's current position. The loop ends on the code and not on the text, so a
// string lexem without content is still collected; lcEnd itself is not stored.
std::vector<Lexem> LexAll(TParser& parser) {
    std::vector<Lexem> out;
    String text;
    for (Integer code; (code = parser.GetNext(text)) != lcEnd;) out.push_back({code, text});
    return out;
}

// Configure may be left out: an empty std::function tests false and the case then runs with the
// parser's default options.
struct LexCase {
    const char* Name;
    String Input;
    std::vector<Lexem> Expected;
    std::function<void(TOraParser&)> Configure = nullptr;
};

// In this mode a string lexem keeps its delimiters: q'[a]' comes back whole, where the default
// gives just a.
const auto Quoted = [](TOraParser& p) { p.SetQuotedString(true); };

// Keywords come back in upper case while identifiers keep their spelling, so "begin" gives BEGIN
// but "prior" stays as typed. The assignment sign is two lexems, ":" with code 3 and "=" with code
// 2, and a macro is two as well, "&" and its name or number.
TEST(OraParserLexems, Table) {
    // A quote-operator string ends only where its closer is directly followed by a quote. In
    // q'!a'b!' the inner quote follows a and not "!", so the text is a'b; an opening bracket is
    // closed by its counterpart.
    const std::vector<LexCase> cases = {
        {"PL/SQL block with parameters and an assignment",
         u"begin :x := 1; end;",
         {{lxBEGIN, u"BEGIN"}, {3, u":"}, {lcIdent, u"x"}, {3, u":"}, {2, u"="}, {lcNumber, u"1"}, {7, u";"},
          {lxEND, u"END"}, {7, u";"}}},
        {"declare block, comments of both kinds skipped",
         u"DECLARE -- counter\n  v NUMBER; /* x */\nBEGIN NULL; END;",
         {{lxDECLARE, u"DECLARE"}, {lcIdent, u"v"}, {lcIdent, u"NUMBER"}, {7, u";"}, {lxBEGIN, u"BEGIN"},
          {lcIdent, u"NULL"}, {7, u";"}, {lxEND, u"END"}, {7, u";"}},
         [](TOraParser& p) { p.SetOmitComment(true); }},
        {"unit headers and command-line tool commands",
         u"create or replace package body p wrapped\n",
         {{lxCREATE, u"CREATE"}, {lxOR, u"OR"}, {lxREPLACE, u"REPLACE"}, {lxPACKAGE, u"PACKAGE"}, {lxBODY, u"BODY"},
          {lcIdent, u"p"}, {lxWRAPPED, u"WRAPPED"}}},
        {"hierarchical clauses",
         u"start with a connect by prior b",
         {{lxSTART, u"START"}, {lxWITH, u"WITH"}, {lcIdent, u"a"}, {lxCONNECT, u"CONNECT"}, {lxBY, u"BY"},
          {lcIdent, u"prior"}, {lcIdent, u"b"}}},
        {"macros, numeric macro names and outer joins",
         u"from &TABLA_FP f where f.id(+) = &1",
         {{lxFROM, u"FROM"}, {lcSymbol, u"&"}, {lcIdent, u"TABLA_FP"}, {lcIdent, u"f"}, {lxWHERE, u"WHERE"},
          {lcIdent, u"f"}, {5, u"."}, {lcIdent, u"id"}, {lcSymbol, u"("}, {lcSymbol, u"+"}, {lcSymbol, u")"},
          {2, u"="}, {lcSymbol, u"&"}, {lcNumber, u"1"}}},
        {"quote-operator strings with bracket closers",
         u"q'[it's]' Q'<a>b>' q'{x}' q'(y)'",
         {{lcString, u"it's"}, {lcString, u"a>b"}, {lcString, u"x"}, {lcString, u"y"}}},
        {"quote-operator strings with a plain delimiter", u"q'!a'b!' q'#x#'", {{lcString, u"a'b"}, {lcString, u"x"}}},
        {"quote-operator strings with their quotes",
         u"q'[a]' 'b'",
         {{lcString, u"q'[a]'"}, {lcString, u"'b'"}},
         Quoted},
        {"unterminated quote-operator strings run to the end", u"q'[ab]", {{lcString, u"ab]"}}},
        {"quote without a delimiter", u"q'", {{lcString, u""}}},
        {"only a lone q starts a quote-operator string",
         u"qq'a' q 'b' q",
         {{lcIdent, u"qq"}, {lcString, u"a"}, {lcIdent, u"q"}, {lcString, u"b"}, {lcIdent, u"q"}}},
        {"a double quote is no quote-operator delimiter", u"q\"x\"", {{lcIdent, u"q"}, {lcIdent, u"\"x\""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TOraParser p(c.Input);
        // Fixed here so that the number lexems do not depend on the separator a new parser starts
        // with.
        p.SetDecSeparator(u".");
        if (c.Configure) c.Configure(p);
        const auto got = LexAll(p);
        EXPECT_EQ(got, c.Expected) << Show(got);
    }
}

// The rows below name 26 words with codes from 1000 to 1027, one fewer than the 27 added, so the
// count also guards a word that has no row.
TEST(OraParserTables, OracleKeywordsJoinTheCommonOnes) {
    const TLexemList& keywords = TOraParser::OraKeywordLexems();
    EXPECT_EQ(keywords.Count(), TSQLParser::SQLKeywordLexems().Count() + 27);
    const std::pair<const char16_t*, Integer> cases[] = {
        {u"alter", 1000},    {u"body", 1001},     {u"connect", 1002}, {u"create", 1003},  {u"declare", 1004},
        {u"define", 1005},   {u"disconnect", 1006}, {u"exit", 1008},  {u"explain", 1009}, {u"function", 1010},
        {u"java", 1011},     {u"package", 1012},  {u"partition", 1013}, {u"pause", 1014}, {u"procedure", 1015},
        {u"prompt", 1016},   {u"quit", 1017},     {u"rem", 1018},     {u"remark", 1019},  {u"replace", 1020},
        {u"start", 1021},    {u"trigger", 1022},  {u"type", 1023},    {u"undefine", 1024}, {u"with", 1026},
        {u"wrapped", 1027},  {u"end", lxEND},     {u"select", lxSELECT}, {u"where", lxWHERE}, {u"distinct", 0},
    };
    // A word outside the table gives 0, as "distinct" shows, so 0 cannot serve as a keyword's
    // code.
    for (const auto& [word, code] : cases) EXPECT_EQ(keywords.CodeOf(word), code) << StringToUtf8(word);
    // 1025 is a gap in the numbering; walking the whole table shows that no word carries it,
    // whether it has a row above or not.
    for (Integer i = 0; i < keywords.Count(); ++i) EXPECT_NE(keywords.Codes(i), 1025);
}

TEST(OraParserRules, ClauseOrderAndNameRules) {
    TOraParser p;
    // The sign tells whether the first clause stands before or after the second: WHERE, START,
    // CONNECT, GROUP in that order. SELECT against WHERE gives -2, a separate answer that a plain
    // test for a negative value would mix up with "before".
    const std::tuple<Integer, Integer, Integer> comparisons[] = {
        {lxWHERE, lxSTART, -1}, {lxCONNECT, lxGROUP, -1}, {lxSTART, lxCONNECT, -1}, {lxFOR, lxORDER, 1},
        {lxHAVING, lxWHERE, 1}, {lxCONNECT, lxCONNECT, 0}, {lxSELECT, lxWHERE, -2}};
    for (const auto& [a, b, r] : comparisons) EXPECT_EQ(p.CompareClauseLexems(a, b), r) << a << " " << b;
    EXPECT_EQ(p.PosClauseLexem(lxFOR), 9);
    EXPECT_EQ(p.PosClauseLexem(118), 6);

    EXPECT_TRUE(p.IsQuasiColumn(u"ROWID"));
    EXPECT_FALSE(p.IsQuasiColumn(u"ROWNUM"));
    for (const char16_t* name : {u"SYSDATE", u"USER", u"UID", u"NULL"}) EXPECT_TRUE(p.IsFunctionOrConst(name));
    EXPECT_FALSE(p.IsFunctionOrConst(u"SYSTIMESTAMP"));
    EXPECT_TRUE(p.IsNumericMacroNameAllowed());
    EXPECT_TRUE(p.IsSelectModifier(lxALL));
    // The parser has read nothing here, so the lexem code alone decides: string lexems refuse a
    // macro, symbols take one.
    EXPECT_FALSE(p.IsMacroAllowed(lcString));
    EXPECT_TRUE(p.IsMacroAllowed(lcSymbol));
}

// The macros the expander would take: for each "&" lexem, whether a macro may stand there.
std::vector<std::pair<String, bool>> MacroSites(TOraParser& p) {
    std::vector<std::pair<String, bool>> sites;
    String text;
    for (Integer code; (code = p.GetNext(text)) != lcEnd;) {
        if (text != u"&") continue;
        // Asked before the name is read, since the next GetNext moves the parser on and may change
        // its state. The name is then consumed even where the macro is refused, so refused sites
        // are listed too.
        const bool allowed = p.IsMacroAllowed(code);
        p.GetNext(text);
        sites.push_back({text, allowed});
    }
    return sites;
}

TEST(OraParserRules, WrappedUnitsHoldNoMacrosUntilASlashLine) {
    struct Case {
        const char* Name;
        String Input;
        std::vector<std::pair<String, bool>> Expected;
    };
    // Only a slash in the first column ends a wrapped unit. In the second case "1 / 2" and the
    // indented slash leave x and y refused, while "/ &z" ends the unit at once and z on the same
    // line is allowed.
    const Case cases[] = {
        {"slash line ends the unit",
         u"select &a from dual;\ncreate or replace package body p wrapped\na000000\n&x :y q &z\n/\nselect &w from t",
         {{u"a", true}, {u"x", false}, {u"z", false}, {u"w", true}}},
        {"a slash inside a line does not end it",
         u"create function f wrapped\n1 / 2 &x\n  /\n&y\n/ &z",
         {{u"x", false}, {u"y", false}, {u"z", true}}},
        {"slash after blank lines at column 0 ends it", u"p wrapped\r\n&x\r\n\r\n/&y", {{u"x", false}, {u"y", true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TOraParser p(c.Input);
        EXPECT_EQ(MacroSites(p), c.Expected);
    }
    // Rewinding leaves the unit: its start is read again.
    TOraParser p(u"x wrapped &a");
    // Drains the text for its side effect. No slash line follows, so the parser is still inside
    // the unit at the end.
    while (p.GetNextCode() != lcEnd) {
    }
    EXPECT_TRUE(p.InWrapped());
    p.ToBegin();
    EXPECT_FALSE(p.InWrapped());
    // The wrapped state is already cleared at this point; the same object now takes a new text and
    // accepts its macro.
    p.SetText(u"&b");
    EXPECT_EQ(MacroSites(p), (std::vector<std::pair<String, bool>>{{u"b", true}}));
}

TEST(OraParserRules, ClassReferenceGivesTheOracleLexer) {
    TClass cls = TOraParser::StaticClass();
    EXPECT_TRUE(cls->InheritsFrom(TSQLParser::StaticClass()));
    // The created object belongs to the caller and is held through the base type, so the Oracle
    // answers below must come from the class behind the reference.
    std::unique_ptr<TSQLParser> p(cls->Create<TSQLParser>());
    p->SetText(u"explain plan for select 1 from dual");
    EXPECT_EQ(p->GetNextCode(), lxEXPLAIN);
    EXPECT_TRUE(p->IsQuasiColumn(u"ROWID"));
}

}  // namespace
