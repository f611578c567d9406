// The statement text sent to the server and the scan of parameter markers: pure text work.
#include "dataaccess/oracle/OraClasses.h"

#include "platform/rtl/CodePage.h"

#include <gtest/gtest.h>

namespace {

struct TextCase {
    const char16_t* given;
    const char16_t* sent;
};

}  // namespace

// Trailing white space goes, and a text left empty becomes one blank, so the sent text is never
// empty. CR LF counts as one break, but LF CR is two, which is why a, LF, CR, b gives two LFs.
TEST(OraStatementText, LineBreaksLiteralsCommentsAndWrappedUnits) {
    const TextCase cases[] = {
        {u"", u" "},
        {u"  \r\n  ", u" "},
        {u"SELECT 1 FROM dual  \r\n", u"SELECT 1 FROM dual"},
        {u"a\r\nb", u"a\nb"},
        {u"a\rb", u"a\nb"},
        {u"a\n\rb", u"a\n\nb"},
        // A CR inside a literal stays; outside it becomes LF.
        {u"x = 'a\rb'\rc", u"x = 'a\rb'\nc"},
        {u"x = 'a\r\nb'", u"x = 'a\r\nb'"},
        // A doubled quote closes and reopens: the CR stays inside.
        {u"'it''s\r'", u"'it''s\r'"},
        // q-quoted literals end at their own delimiter: the quote inside does not close them.
        {u"q'[it's\r]'\r\nx", u"q'[it's\r]'\nx"},
        {u"Q'{a'\r}' 'b\rc'", u"Q'{a'\r}' 'b\rc'"},
        {u"q'!x'\r!'\r", u"q'!x'\r!'"},
        // Quotes in comments open no literal.
        {u"-- it's\r\nx = 'a\rb'", u"-- it's\nx = 'a\rb'"},
        {u"/* it's */ 'a\rb'\rc", u"/* it's */ 'a\rb'\nc"},
        {u"'/*'\r'*/'", u"'/*'\n'*/'"},
        // After WRAPPED nothing is tracked: every CR becomes LF, quotes or not.
        {u"create package p wrapped\r\na 'b\rc", u"create package p wrapped\na 'b\nc"},
        {u"create package p/WRAPPED/\r'x\ry", u"create package p/WRAPPED/\n'x\ny"},
        {u"x unwrapped 'b\rc'", u"x unwrapped 'b\rc'"},
        {u"x wrappedx 'b\rc'", u"x wrappedx 'b\rc'"},
    };
    for (const TextCase& k : cases) {
        SCOPED_TRACE(StringToUtf8(k.given));
        EXPECT_EQ(MakeStatementText(k.given, false).Text, String(k.sent));
    }
}

// With the flag on, the pair inside the literal shrinks to LF as well, and the last CR goes as
// trailing white space. The flag is global and the other tests expect it off, so it is put back
// before the check.
TEST(OraStatementText, LiteralLineBreaksConvertedOnRequest) {
    ConvertLiteralLineBreaks = true;
    const String sent = MakeStatementText(u"x = 'a\r\nb'\r", false).Text;
    ConvertLiteralLineBreaks = false;
    EXPECT_EQ(sent, u"x = 'a\nb'");
}

// Only a lower-case :n at the very end gets the blank. Trimming comes first: a text with two
// blanks after :n loses both and gains one.
TEST(OraStatementText, TrailingNGetsABlankWhenAsked) {
    EXPECT_EQ(MakeStatementText(u"select :n", true).Text, u"select :n ");
    EXPECT_EQ(MakeStatementText(u"select :n", false).Text, u"select :n");
    EXPECT_EQ(MakeStatementText(u"select :N", true).Text, u"select :N");
    EXPECT_EQ(MakeStatementText(u"select :n  ", true).Text, u"select :n ");
}

TEST(OraStatementText, PositionsMapBackToTheGivenText) {
    const String given = u"SELECT\r\n  a,\r\n  'x\r\ny'\r\nFROM t";
    const TOraStatementText text = MakeStatementText(given, false);
    ASSERT_EQ(text.Text, u"SELECT\n  a,\n  'x\r\ny'\nFROM t");
    for (std::size_t k = 0; k < text.Text.size(); ++k) {
        const Integer back = text.SourcePosition(Integer(k));
        ASSERT_LT(std::size_t(back), given.size());
        // A sent LF that stands for a CR LF pair may map to either half of it, so both are
        // accepted; any other character must map to its own equal.
        if (text.Text[k] != u'\n' || given[std::size_t(back)] == u'\n')
            EXPECT_EQ(given[std::size_t(back)], text.Text[k]) << k;
        else
            EXPECT_EQ(given[std::size_t(back)], u'\r') << k;
    }
    // Three pairs before FROM shrink to LF while the one in the literal stays whole, so position
    // 21 of the sent text leads back to 24 in the given one.
    EXPECT_EQ(text.SourcePosition(Integer(text.Text.find(u"FROM"))), Integer(given.find(u"FROM")));
    // Positions out of range are clamped: below zero to the start, past the end to the given
    // text's length, 30 here.
    EXPECT_EQ(text.SourcePosition(-5), 0);
    EXPECT_EQ(text.SourcePosition(100000), Integer(given.size()));
}

namespace {

struct ScanCase {
    const char16_t* sql;
    std::vector<std::pair<String, bool>> params;  // name, quoted
};

}  // namespace

// Names match regardless of case and the first spelling is kept, so :a and :A make one parameter
// a. Markers in literals, comments and the body of a CREATE are skipped, while digits and reserved
// words count as names.
TEST(OraParseSQL, ParameterScan) {
    const ScanCase cases[] = {
        {u"SELECT :a, :b FROM t WHERE x = :A", {{u"a", false}, {u"b", false}}},
        {u"CREATE PROCEDURE p IS BEGIN :a := 1; END;", {}},
        {u"create or replace trigger t before insert on x for each row begin :new.id := 1; end;", {}},
        {u"UPDATE t SET x = :\"Mixed Name\", y = :plain", {{u"Mixed Name", true}, {u"plain", false}}},
        {u"SELECT ':x' FROM dual -- :y\n WHERE a = /* :z */ :w", {{u"w", false}}},
        {u"begin :1 := :select; end;", {{u"1", false}, {u"select", false}}},
        {u"SELECT a FROM t", {}},
        {u"begin :x := q'[:y]'; end;", {{u"x", false}}},
    };
    for (const ScanCase& k : cases) {
        SCOPED_TRACE(StringToUtf8(k.sql));
        TOCICommand command;
        command.SetSQL(k.sql);
        EXPECT_EQ(command.SQL(), String(k.sql));
        std::vector<std::pair<String, bool>> found;
        for (Integer i = 0; i < command.GetParamCount(); ++i)
            found.emplace_back(command.GetParam(i)->GetName(), command.GetParam(i)->QuotedName());
        EXPECT_EQ(found, k.params);
    }
}

// With prParamCheck off a new text does not rebuild the list, so the parameter a of the first
// statement stays although the text now names b.
TEST(OraParseSQL, ScanOffLeavesTheList) {
    TOCICommand command;
    command.SetSQL(u"SELECT :a FROM dual");
    command.SetProp(prParamCheck, false);
    command.SetSQL(u"SELECT :b FROM dual");
    ASSERT_EQ(command.GetParamCount(), 1);
    EXPECT_EQ(command.GetParam(0)->GetName(), u"a");
}
