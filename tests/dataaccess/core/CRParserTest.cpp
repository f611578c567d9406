/*
 * Lexes literal texts with the SQL lexer and its base class, and compares the codes and texts that
 * come back with written-out lists. Table tests go through RunCases, which builds a parser,
 * applies the settings of the case and drains it with LexAll; tests of positions, searches and
 * errors drive a parser by hand. Others check the keyword and symbol tables and the clause rules.
 * The stream tests lex encoded bytes, and the largest of them takes a parser over the same text as
 * its reference. Reading moves a parser forward, so a second pass needs a new parser, Back or
 * ToBegin.
 */
#include "dataaccess/core/CRParser.h"

#include "dataaccess/core/CLRClasses.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Strings.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

struct Lexem {
    Integer Code;
    String Text;
    bool operator==(const Lexem&) const = default;
};

// Joins the lexems as code:text pairs for failure messages, since Lexem has no stream operator
// that gtest could print it with.
std::string Show(const std::vector<Lexem>& lexems) {
    std::string s;
    for (const auto& l : lexems) s += std::to_string(l.Code) + ":" + StringToUtf8(l.Text) + " ";
    return s;
}

// Drains the parser from where it stands. The lcEnd that stops the loop is not in the result, so
// an empty text gives an empty list. The parser is left at its end, and a second call needs
// ToBegin first.
std::vector<Lexem> LexAll(TParser& parser) {
    std::vector<Lexem> out;
    String text;
    for (Integer code; (code = parser.GetNext(text)) != lcEnd;) out.push_back({code, text});
    // The last GetNext, the one that returned lcEnd, must also have cleared the text instead of
    // leaving the previous lexem in it.
    EXPECT_TRUE(text.empty());
    return out;
}

using Setup = std::function<void(TParser&)>;

struct LexCase {
    const char* Name;
    String Input;
    std::vector<Lexem> Expected;
    // An empty function means the parser runs with the settings that the factory gave it.
    Setup Configure = nullptr;
};

// Each case gets a parser of its own, so a setting made for one case cannot leak into the next. A
// mismatch is not fatal: the remaining cases still run, and the trace names the one that failed.
void RunCases(const std::vector<LexCase>& cases, const std::function<std::unique_ptr<TParser>(const String&)>& make) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        auto parser = make(c.Input);
        // Runs after the factory and before the first read, so a case can replace what the factory
        // set, as CommaDecimal does with the point from MakeSql.
        if (c.Configure) c.Configure(*parser);
        const auto got = LexAll(*parser);
        EXPECT_EQ(got, c.Expected) << Show(got);
    }
}

std::unique_ptr<TParser> MakeSql(const String& text) {
    auto p = std::make_unique<TSQLParser>(text);
    // Set explicitly so that the number cases do not depend on the parser's default separator.
    p->SetDecSeparator(u".");
    return p;
}

const Setup CommentsKept = [](TParser& p) { p.SetOmitComment(false); };
const Setup CommentsOmitted = [](TParser& p) { p.SetOmitComment(true); };
const Setup BlanksKept = [](TParser& p) { p.SetOmitBlank(false); };
const Setup Quoted = [](TParser& p) { p.SetQuotedString(true); };
const Setup CommaDecimal = [](TParser& p) { p.SetDecSeparator(u","); };

// A case without a Configure function shows the defaults: blanks are dropped, keywords come back
// upper-cased and strings lose their quotes. The cases about comments set the omit flag
// themselves, whichever way they need it.
TEST(SQLParserLexems, Table) {
    // Codes 1 to 7 are the entries of the SQL symbol table: * = : , . / and ; in that order. A
    // symbol outside it comes back as lcSymbol, one character at a time, so "<>" gives two lexems.
    // A separator belongs to a number only when a digit follows: "1.5" is one number, while "1. "
    // gives the number 1 and then code 5.
    const std::vector<LexCase> cases = {
        {"keywords in any case, identifiers keep theirs",
         u"SeLeCt a_1, select_1 FROM t",
         {{lxSELECT, u"SELECT"}, {lcIdent, u"a_1"}, {4, u","}, {lcIdent, u"select_1"}, {lxFROM, u"FROM"},
          {lcIdent, u"t"}}},
        {"keywords keep their case when not uppered",
         u"select x",
         {{lxSELECT, u"select"}, {lcIdent, u"x"}},
         [](TParser& p) { p.SetUppered(false); }},
        {"keyword lookup switched off", u"select", {{lcIdent, u"select"}}, [](TParser& p) { p.SetOmitKeywords(true); }},
        {"quoted identifiers keep their quotes and are no keywords",
         u"\"My Tab\".\"SELECT\"",
         {{lcIdent, u"\"My Tab\""}, {5, u"."}, {lcIdent, u"\"SELECT\""}}},
        {"both comment kinds returned",
         u"a -- x\r\nb /* c\n d */ c",
         {{lcIdent, u"a"}, {lcComment, u"-- x"}, {lcIdent, u"b"}, {lcComment, u"/* c\n d */"}, {lcIdent, u"c"}},
         CommentsKept},
        {"both comment kinds omitted", u"a -- x\r\nb /* c\n d */ c", {{lcIdent, u"a"}, {lcIdent, u"b"}, {lcIdent, u"c"}},
         CommentsOmitted},
        {"word right after an omitted comment", u"/*x*/Word/**/from", {{lcIdent, u"Word"}, {lxFROM, u"FROM"}},
         CommentsOmitted},
        {"comment end must start after the comment begin", u"/*/ x */y", {{lcComment, u"/*/ x */"}, {lcIdent, u"y"}},
         CommentsKept},
        {"unterminated comment runs to the end", u"a /* b", {{lcIdent, u"a"}, {lcComment, u"/* b"}}, CommentsKept},
        {"inline comment at the end", u"a--", {{lcIdent, u"a"}, {lcComment, u"--"}}, CommentsKept},
        {"a doubled quote gives two strings", u"'it''s'", {{lcString, u"it"}, {lcString, u"s"}}},
        {"strings with their quotes", u"'it''s' ''", {{lcString, u"'it'"}, {lcString, u"'s'"}, {lcString, u"''"}},
         Quoted},
        {"apostrophe in a name leaves an unterminated string", u"O'Brien x", {{lcIdent, u"O"}, {lcString, u"Brien x"}}},
        {"keywords, comments and quotes inside a string stay text", u"'select -- /* \"'",
         {{lcString, u"select -- /* \""}}},
        {"numbers with a point separator",
         u"1.5+2,5 1. 12e3",
         {{lcNumber, u"1.5"}, {lcSymbol, u"+"}, {lcNumber, u"2"}, {4, u","}, {lcNumber, u"5"}, {lcNumber, u"1"},
          {5, u"."}, {lcNumber, u"12"}, {lcIdent, u"e3"}}},
        {"numbers with a comma separator",
         u"1.5+2,5",
         {{lcNumber, u"1"}, {5, u"."}, {lcNumber, u"5"}, {lcSymbol, u"+"}, {lcNumber, u"2,5"}},
         CommaDecimal},
        {"parameters and the assignment",
         u"where id = :id and v := :1",
         {{lxWHERE, u"WHERE"}, {lcIdent, u"id"}, {2, u"="}, {3, u":"}, {lcIdent, u"id"}, {lxAND, u"AND"},
          {lcIdent, u"v"}, {3, u":"}, {2, u"="}, {3, u":"}, {lcNumber, u"1"}}},
        {"macros are an ampersand and a name",
         u"from &TABLA_IVA t,&1",
         {{lxFROM, u"FROM"}, {lcSymbol, u"&"}, {lcIdent, u"TABLA_IVA"}, {lcIdent, u"t"}, {4, u","}, {lcSymbol, u"&"},
          {lcNumber, u"1"}}},
        {"hash and dollar inside names, not at their start",
         u"a#b x$1 #c",
         {{lcIdent, u"a#b"}, {lcIdent, u"x$1"}, {lcSymbol, u"#"}, {lcIdent, u"c"}}},
        {"blanks returned", u"a \t\r\n b", {{lcIdent, u"a"}, {lcBlank, u" \t\r\n "}, {lcIdent, u"b"}}, BlanksKept},
        {"symbols of the table, others one by one",
         u"count(*);a/b<>c",
         {{lcIdent, u"count"}, {lcSymbol, u"("}, {1, u"*"}, {lcSymbol, u")"}, {7, u";"}, {lcIdent, u"a"}, {6, u"/"},
          {lcIdent, u"b"}, {lcSymbol, u"<"}, {lcSymbol, u">"}, {lcIdent, u"c"}}},
        {"letters beyond ASCII and a leading underscore", u"año _x1", {{lcIdent, u"año"}, {lcIdent, u"_x1"}}},
        {"empty and blank texts", u"  \r\n\t", {}},
    };
    RunCases(cases, MakeSql);
}

// The base lexer differs from the SQL one in its tables and quotes: double quotes delimit a string
// instead of an identifier, "//" starts a comment, and "#" ends a name. Its table has "<" as 18
// and "=" as 19 but no "<=", so "a <= b" gives both codes in turn.
TEST(ParserLexems, BaseTablesAndQuotes) {
    // A dollar-quoted string ends only at the same tag that opened it. In "$t$x$$y$t$" the inner
    // "$$" has an empty tag and stays text, which gives "x$$y". "$1" opens no string, so the
    // dollar is symbol 4 and a number follows.
    const std::vector<LexCase> cases = {
        {"base table, double-quoted strings and slash comments",
         u"a <= b // c\n\"s\" And _ `",
         {{lcIdent, u"a"}, {18, u"<"}, {19, u"="}, {lcIdent, u"b"}, {lcComment, u"// c"}, {lcString, u"s"},
          {29, u"AND"}, {lcIdent, u"_"}, {28, u"`"}},
         CommentsKept},
        {"a hash starts no name in the base lexer", u"a#b", {{lcIdent, u"a"}, {3, u"#"}, {lcIdent, u"b"}}},
        {"dollar-quoted strings",
         u"$$a'b$$ $t$x$$y$t$ $1",
         {{lcString, u"a'b"}, {lcString, u"x$$y"}, {4, u"$"}, {lcNumber, u"1"}},
         [](TParser& p) { p.SetDollarQuoting(true); }},
        {"dollar-quoted strings with their quotes, unterminated to the end",
         u"$t$x$t$ $u$y",
         {{lcString, u"$t$x$t$"}, {lcString, u"$u$y"}},
         [](TParser& p) {
             // With both settings on, the returned text includes the opening tag, and the closing
             // one if there is one. "$u$y" never closes, so it runs to the end of the input and
             // comes back whole.
             p.SetDollarQuoting(true);
             p.SetQuotedString(true);
         }},
    };
    // This factory sets nothing, so the cases without a Configure function run on the plain
    // defaults of the base class.
    RunCases(cases, [](const String& t) { return std::make_unique<TParser>(t); });
}

// A symbol grows by one character as long as the longer text is itself in the table. "<=><=<" is
// read as "<=>" (3), because "<", "<=" and "<=>" are all entries, then "<=" (2), then "<" (1).
TEST(ParserLexems, LongestSymbolReachedStepByStep) {
    const TLexemList withSteps{{u"<", 1}, {u"<=", 2}, {u"<=>", 3}, {u">", 4}};
    // Without "<=" the growth stops after "<", so "<=>" is never reached although it is in the
    // table. The "=" and ">" left over are not entries and come back as lcSymbol.
    const TLexemList withGap{{u"<", 1}, {u"<=>", 3}};
    struct Case {
        // Null means no symbol table at all, and a symbol is then reported as lcSymbol.
        const TLexemList* Table;
        String Input;
        std::vector<Lexem> Expected;
    };
    const Case cases[] = {
        {&withSteps, u"<=><=<", {{3, u"<=>"}, {2, u"<="}, {1, u"<"}}},
        {&withSteps, u"<= >", {{2, u"<="}, {4, u">"}}},
        {&withGap, u"<=>", {{1, u"<"}, {lcSymbol, u"="}, {lcSymbol, u">"}}},
        {nullptr, u"<", {{lcSymbol, u"<"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(StringToUtf8(c.Input));
        TParser p(c.Input);
        p.SetSymbolLexems(c.Table);
        const auto got = LexAll(p);
        EXPECT_EQ(got, c.Expected) << Show(got);
    }
}

// Control characters that are not blanks raise an error, vertical tab and form feed among them.
// The message shows the character and its code as a dollar sign and four hex digits, such as $007F
// for 0x7F.
TEST(ParserLexems, UnknownSymbolRaisesWithItsCode) {
    const std::pair<Char, String> cases[] = {
        {0x7F, u"$007F"}, {0x01, u"$0001"}, {0x0B, u"$000B"}, {0x0C, u"$000C"}, {0x00, u"$0000"}, {0x1F, u"$001F"}};
    for (const auto& [ch, hex] : cases) {
        SCOPED_TRACE(int(ch));
        // The character is appended as a Char, not through a literal, so that 0x00 becomes part of
        // the text instead of ending it.
        TSQLParser p(String(u"a ") + ch + u" b");
        String text;
        EXPECT_EQ(p.GetNext(text), lcIdent);
        try {
            p.GetNext(text);
            // Reached only when GetNext returned normally; without it a parser that accepted the
            // character would go unnoticed here.
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), u"Parser: The unknown symbol '" + String(1, ch) + u"'  " + hex);
        }
        // The bad character was passed; the rest still reads.
        EXPECT_EQ(p.GetNext(text), lcIdent);
        EXPECT_EQ(text, u"b");
    }
}

// Offsets, lines and columns count from 0. In this text the CR LF is at 2 and 3, the lone CR
// inside the comment at 13 and the LF at 21, so the lines start at 0, 4, 14 and 22.
TEST(ParserPositions, LinesColumnsAndOffsets) {
    // Line breaks CR LF, CR and LF each count once, inside blanks and block comments.
    TSQLParser p(u"ab\r\n  cd /* x\r y */ e\nf");
    p.SetOmitComment(true);
    String text;
    struct Step {
        String Text;
        // Curr values stand just behind the lexem read, Prev values are the Curr values from
        // before that read, and Lexem values point at the lexem's first character, past skipped
        // blanks and comments. For "e" that is offset 20, column 20 - 14 = 6, so CurrPos is 21 and
        // CurrCol 7, while PrevPos is still 8, the end of "cd".
        Int64 CurrPos, PrevPos, CurrLine, PrevLine, CurrCol, PrevCol, LexemPos, LexemCol;
    };
    const Step steps[] = {
        {u"ab", 2, 0, 0, 0, 2, 0, 0, 0},
        {u"cd", 8, 2, 1, 0, 4, 2, 6, 2},
        {u"e", 21, 8, 2, 1, 7, 4, 20, 6},
        {u"f", 23, 21, 3, 2, 1, 7, 22, 0},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(StringToUtf8(s.Text));
        // Fatal, because once the lexems are out of step the position checks below would say
        // nothing useful.
        ASSERT_EQ(p.GetNext(text), lcIdent);
        EXPECT_EQ(text, s.Text);
        EXPECT_EQ(p.CurrPos(), s.CurrPos);
        EXPECT_EQ(p.PrevPos(), s.PrevPos);
        EXPECT_EQ(p.CurrLine(), s.CurrLine);
        EXPECT_EQ(p.PrevLine(), s.PrevLine);
        EXPECT_EQ(p.CurrCol(), s.CurrCol);
        EXPECT_EQ(p.PrevCol(), s.PrevCol);
        EXPECT_EQ(p.LexemPos(), s.LexemPos);
        EXPECT_EQ(p.LexemCol(), s.LexemCol);
    }
    // The end position from two reads back: after "f" the previous end is 21, behind "e", and the
    // one before it is 8, behind "cd".
    EXPECT_EQ(p.PrevPrevPos(), 8);
    EXPECT_EQ(p.GetNext(text), lcEnd);
    // At the end there is no lexem to point at, which is reported as -1.
    EXPECT_EQ(p.LexemPos(), -1);
}

TEST(ParserPositions, StringsCountLinesOnlyWhenAsked) {
    for (bool advanced : {false, true}) {
        SCOPED_TRACE(advanced);
        TSQLParser p(u"'a\nb\r\nc' x");
        p.SetAdvancedStringParsing(advanced);
        String text;
        EXPECT_EQ(p.GetNext(text), lcString);
        EXPECT_EQ(text, u"a\nb\r\nc");
        EXPECT_EQ(p.GetNext(text), lcIdent);
        EXPECT_EQ(p.CurrLine(), advanced ? 2 : 0);
    }
}

TEST(ParserPositions, BackRereadsTheLastLexemOnce) {
    TSQLParser p(u"select\n\n  a from t");
    String text;
    p.GetNext(text);
    ASSERT_EQ(p.GetNext(text), lcIdent);
    // Here the line is 2, the column 3 and the position 11, since "a" stands at offset 10 after
    // two line breaks and two spaces.
    const Int64 line = p.CurrLine(), col = p.CurrCol(), pos = p.CurrPos();
    p.Back();
    // Back returns to the end of "select", in front of the blanks and not in front of "a", so the
    // next read crosses both line breaks again.
    EXPECT_EQ(p.CurrPos(), 6);
    ASSERT_EQ(p.GetNext(text), lcIdent);
    EXPECT_EQ(text, u"a");
    // Line breaks in the blanks read again are not counted twice.
    EXPECT_EQ(p.CurrLine(), line);
    EXPECT_EQ(p.CurrCol(), col);
    EXPECT_EQ(p.CurrPos(), pos);
    // After the repeated read the parser goes on normally with the next lexem.
    EXPECT_EQ(p.GetNextCode(), lxFROM);
}

// Both forms of ToLexem read forward and consume the lexem they find, so the next GetNext gives
// the one after it. The text holds "from" four times, but only the last is a keyword: the others
// are in a string, in a comment and in a quoted identifier.
TEST(ParserSearch, ToLexemByCodeAndByText) {
    const String sql = u"select 'from :x' /* from */ a:b, \"from\" FROM t where x = 10";
    {
        TSQLParser p(sql);
        p.SetOmitComment(true);
        EXPECT_EQ(p.ToLexem(lxFROM), lxFROM);
        String text;
        EXPECT_EQ(p.GetNext(text), lcIdent);
        EXPECT_EQ(text, u"t");
        // No lexem has the code 999, so the search runs through the rest of the text and returns
        // lcEnd.
        EXPECT_EQ(p.ToLexem(999), lcEnd);
    }
    // An empty Next means that nothing is left to read. That holds after a failed search and also
    // after "10", the last lexem, so Found is what tells the two apart.
    struct Case {
        String Desired;
        bool Found;
        String Next;  // the lexem after the one found
    };
    const Case cases[] = {
        {u":", true, u"b"},       // the colon inside the string does not count
        {u"from", true, u"t"},    // keyword by its table text, not the quoted name or the string
        {u"A", true, u":"},       // identifier, a-z compared upper-cased
        {u"10", true, u""},       // number
        {u"'from :x'", false, u""},  // strings never match
        {u"<", false, u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(StringToUtf8(c.Desired));
        // A search leaves the parser behind its match or at the end of the text, so each case
        // starts again with a new one.
        TSQLParser p(sql);
        p.SetOmitComment(true);
        EXPECT_EQ(p.ToLexem(c.Desired), c.Found);
        String text;
        p.GetNext(text);
        EXPECT_EQ(text, c.Next);
    }
}

TEST(ParserTables, SQLKeywordCodesAndLookup) {
    const TLexemList& keywords = TSQLParser::SQLKeywordLexems();
    // Codes run in alphabetical order from 100 to 144, skipping the three kept for dialects.
    ASSERT_EQ(keywords.Count(), 42);
    // The range 100 to 144 has 45 codes, and 45 less the three gaps gives the 42 entries. One step
    // over a gap is enough because no two gaps are adjacent. The counter ends one past the last
    // code, at 145.
    Integer expected = 100;
    for (Integer i = 0; i < keywords.Count(); ++i) {
        if (expected == 107 || expected == 118 || expected == 129) ++expected;
        EXPECT_EQ(keywords.Codes(i), expected) << StringToUtf8(keywords.Strings(i));
        ++expected;
    }
    EXPECT_EQ(expected, 145);
    // CodeOf ignores case but needs the whole word: "selec" and "selects", one letter short and
    // one too long, give 0 like any word that is not in the table.
    const std::pair<const char16_t*, Integer> lookups[] = {
        {u"select", lxSELECT}, {u"Transaction", lxTRANSACTION}, {u"where", lxWHERE}, {u"all", lxALL},
        {u"selec", 0},         {u"selects", 0},                 {u"distinct", 0},    {u"", 0}};
    for (const auto& [word, code] : lookups) EXPECT_EQ(keywords.CodeOf(word), code) << StringToUtf8(word);
    EXPECT_EQ(TSQLParser::SQLSymbolLexems().Count(), 7);
    EXPECT_EQ(TParser::BaseSymbolLexems().Count(), 28);
    // Valid indexes are 0 to 41, and the first index past either end must raise an error.
    EXPECT_THROW(keywords.Codes(42), EListError);
    EXPECT_THROW(keywords.Strings(-1), EListError);
}

// "END" is added with 5 and again with 7, and the lookup after Sort must still give 5. Sorting
// therefore must not let the later entry take the place of the earlier one.
TEST(ParserTables, EqualEntriesFindTheFirstAdded) {
    TLexemList t;
    t.Add(u"END", 5);
    t.Add(u"BEGIN", 1);
    t.Add(u"END", 7);
    t.Sort();
    EXPECT_EQ(t.CodeOf(u"end"), 5);
    EXPECT_EQ(t.Strings(0), u"BEGIN");
}

TEST(SQLParserRules, ClausesAndNameRules) {
    TSQLParser p;
    // Each row holds two codes and the expected result: -1 when the first clause comes earlier, 1
    // when it comes later, 0 when they are equal, and -2 when either is not a clause lexem.
    // SELECT, FROM and FOR are not, so their rows give -2. Code 118 has no keyword entry but still
    // counts as a clause.
    const std::tuple<Integer, Integer, Integer> comparisons[] = {
        {lxWHERE, lxGROUP, -1}, {lxORDER, lxUNION, 1}, {lxHAVING, lxHAVING, 0}, {118, lxMINUS, -1},
        {lxSELECT, lxWHERE, -2}, {lxWHERE, lxFROM, -2}, {lxFOR, lxORDER, -2}};
    for (const auto& [a, b, r] : comparisons) EXPECT_EQ(p.CompareClauseLexems(a, b), r) << a << " " << b;
    EXPECT_EQ(p.PosClauseLexem(lxWHERE), 0);
    EXPECT_EQ(p.PosClauseLexem(lxORDER), 6);
    // A code that is not a clause gives -1, which cannot be mistaken for WHERE at position 0.
    EXPECT_EQ(p.PosClauseLexem(lxFROM), -1);
    EXPECT_TRUE(p.IsClauseLexem(lxMINUS));
    EXPECT_FALSE(p.IsClauseLexem(lxSELECT));

    EXPECT_TRUE(p.IsSelectModifier(lxALL));
    // 107 is accepted as a modifier although the keyword table has no word for it.
    EXPECT_TRUE(p.IsSelectModifier(107));
    EXPECT_FALSE(p.IsSelectModifier(lxSELECT));
    EXPECT_FALSE(p.IsMacroAllowed(lcString));
    for (Integer code : {lcSymbol, lcIdent, lcNumber, lxFROM}) EXPECT_TRUE(p.IsMacroAllowed(code));
    EXPECT_FALSE(p.IsNumericMacroNameAllowed());
    EXPECT_TRUE(p.IsFunctionOrConst(u"NULL"));
    EXPECT_FALSE(p.IsFunctionOrConst(u"SYSDATE"));
    EXPECT_FALSE(p.IsQuasiColumn(u"ROWID"));
}

TEST(SQLParserRules, ClassReferenceCreatesAnEmptyLexer) {
    // Create returns a plain pointer that the caller must free, so the unique_ptr takes it over.
    std::unique_ptr<TSQLParser> p(TSQLParser::StaticClass()->Create<TSQLParser>());
    EXPECT_EQ(p->GetNextCode(), lcEnd);
    // A new text starts the parser afresh, even after it has reported the end of the previous one.
    p->SetText(u"update t");
    EXPECT_EQ(p->GetNextCode(), lxUPDATE);
    EXPECT_EQ(p->ClassName(), u"TSQLParser");
}

// --- Stream input ------------------------------------------------------------------------

// A statement of several blocks whose lexems straddle the block seams: a long string, a long
// comment, a long identifier and non-ASCII letters. Lexing it from a stream must give exactly
// what lexing the same text as a string gives, positions and lines included.
String LongStatement() {
    // The result is about 290,000 characters long, which is above the 262,144 that the test below
    // demands.
    String s = u"select ";
    for (int i = 0; i < 3000; ++i) s += u"col_" + IntToStr(Integer(i)) + u" añ, ";
    // A run of 70,000 characters cannot fit into one block of 65,536 bytes, so this string crosses
    // a seam in any encoding. Of the three quotes after "end" the first closes it, and the other
    // two form an empty string.
    s += u"'" + String(70000, u'x') + u"\r\nend''' /* " + String(40000, u'ç') + u"\n*/ ";
    s += String(80000, u'n') + u" -- tail\r\n";
    // Each round adds at least five lexems, so this loop alone brings about 20,000 of them.
    for (int i = 0; i < 4000; ++i) s += u":p" + IntToStr(Integer(i)) + u" = 1.5 or ";
    s += u"€ FROM t";
    return s;
}

struct StreamLexem {
    Integer Code;
    String Text;
    // Positions count characters, not bytes: the same expected values have to hold for UTF-8 and
    // UTF-16 input.
    Int64 CurrPos, CurrLine, CurrCol;
    bool operator==(const StreamLexem&) const = default;
};

std::vector<StreamLexem> LexWithPositions(TParser& p) {
    std::vector<StreamLexem> out;
    String text;
    for (Integer code; (code = p.GetNext(text)) != lcEnd;) out.push_back({code, text, p.CurrPos(), p.CurrLine(), p.CurrCol()});
    return out;
}

TBytes EncodeBytes(const String& text, Encoding* encoding) { return encoding->GetBytes(text); }

TEST(ParserStream, TextLongerThanABlockLexesAsAString) {
    const String text = LongStatement();
    ASSERT_GT(text.size(), 4u * 65536);
    TSQLParser reference(text);
    reference.SetOmitComment(false);
    reference.SetAdvancedStringParsing(true);  // streams always count lines in strings
    const auto expected = LexWithPositions(reference);
    ASSERT_GT(expected.size(), 20000u);

    struct Case {
        const char* Name;
        Encoding* Enc;
    };
    // A null encoding makes the parser read the bytes as ANSI, so the text for that case is
    // encoded with Encoding::Default().
    const Case cases[] = {{"UTF-16", Encoding::Unicode()}, {"UTF-8", Encoding::UTF8()}, {"ANSI", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The ANSI page cannot hold the euro sign of 1252 in every page; 1252 can.
        TBytes bytes = EncodeBytes(text, c.Enc ? c.Enc : Encoding::Default());
        TBytesStream stream{bytes};
        TSQLParser p(&stream, c.Enc);
        p.SetOmitComment(false);
        const auto got = LexWithPositions(p);
        // Fatal, since the loop below uses the index of one list in the other.
        ASSERT_EQ(got.size(), expected.size());
        for (std::size_t i = 0; i < got.size(); ++i)
            if (!(got[i] == expected[i])) {
                ADD_FAILURE() << "lexem " << i << ": " << got[i].Code << " at " << got[i].CurrPos << " expected "
                              << expected[i].Code << " at " << expected[i].CurrPos;
                // One wrong lexem usually shifts those after it, so only the first difference is
                // reported.
                break;
            }
    }
}

TEST(ParserStream, MultiByteCharactersAtTheSeam) {
    // Shift a two-byte and a three-byte character across the 65,536-byte seam.
    for (int shift = 0; shift < 4; ++shift) {
        SCOPED_TRACE(shift);
        // The text before "ñ" takes 65,535 - shift bytes. With shift 0 the two bytes of "ñ" lie on
        // both sides of the seam; with 1 the seam falls between "ñ" and "€"; with 2 and 3 it
        // splits "€" after its first and its second byte.
        const String text = u"a " + String(65534 - 2 - shift, u'b') + u" ñ€x 'é€'";
        TBytes bytes = Encoding::UTF8()->GetBytes(text);
        TBytesStream stream{bytes};
        TSQLParser p(&stream, Encoding::UTF8());
        const auto got = LexAll(p);
        ASSERT_EQ(got.size(), 4u);
        EXPECT_EQ(got[2], (Lexem{lcIdent, u"ñ€x"}));
        EXPECT_EQ(got[3], (Lexem{lcString, u"é€"}));
    }
}

TEST(ParserStream, StartsWhereTheStreamStoodAndRewinds) {
    const String text = u"junk select a from t";
    TBytes bytes = Encoding::Unicode()->GetBytes(text);
    bytes.push_back(0x41);  // an odd byte at the end is no character
    TBytesStream stream{bytes};
    // "junk " is five characters of two bytes, so byte 10 is where "select" starts.
    stream.SetPosition(10);
    TSQLParser p(&stream, Encoding::Unicode());
    const std::vector<Lexem> expected = {{lxSELECT, u"SELECT"}, {lcIdent, u"a"}, {lxFROM, u"FROM"}, {lcIdent, u"t"}};
    EXPECT_EQ(LexAll(p), expected);
    // ToBegin goes back to the position at which the parser was given the stream, not to byte 0;
    // otherwise "junk" would come first.
    p.ToBegin();
    EXPECT_EQ(LexAll(p), expected);
    // Back works across dropped text too: after many blocks the last lexem is read again.
    const String big = String(200000, u' ') + u"x y";
    TBytes bigBytes = Encoding::Unicode()->GetBytes(big);
    TBytesStream bigStream{bigBytes};
    TSQLParser q(&bigStream, Encoding::Unicode());
    String lexem;
    EXPECT_EQ(q.GetNext(lexem), lcIdent);
    EXPECT_EQ(q.GetNext(lexem), lcIdent);
    // Returns to offset 200,001, just behind "x". The repeated read skips one space and takes "y"
    // at 200,002, which puts CurrPos at 200,003 again.
    q.Back();
    EXPECT_EQ(q.GetNext(lexem), lcIdent);
    EXPECT_EQ(lexem, u"y");
    EXPECT_EQ(q.CurrPos(), 200003);
    EXPECT_EQ(q.GetNext(lexem), lcEnd);
}

}  // namespace
