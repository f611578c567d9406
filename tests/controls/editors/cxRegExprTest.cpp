// The regular-expression engine of the masked editors: the texts of every compilation
// error with its position, what accepted patterns accept, and stepping forward and back with
// forced characters.
#include "controls/editors/cxRegExpr.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/FormatSettings.h"
#include "tests/support/ScopedFormatSettings.h"
#include "tests/fuzz/MaskFuzzRun.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// The engine reads its pattern as UTF-8 bytes from a stream. That stream is local and gone on
// return, yet StepsNeedACompiledPattern still reads expr.Stream() afterwards, so the engine must
// not depend on the caller's stream. Options set on AExpr beforehand, such as SetUpdateOn, are in
// force during the compilation.
void CompilePattern(TcxRegExpr& AExpr, const String& APattern) {
    const UTF8String utf8 = StringToUtf8(APattern);
    TBytesStream stream(TBytes(utf8.begin(), utf8.end()));
    AExpr.Compile(&stream);
}

// The full messages of a failed compilation, one a line; empty when it compiled.
String CompileErrors(const String& APattern) {
    // Declared outside the try because the exception refers to the engine's own error list; the
    // engine has to be alive while the handler reads it.
    TcxRegExpr expr;
    try {
        CompilePattern(expr, APattern);
    } catch (const EcxRegExprError& error) {
        String lines;
        for (Integer i = 0; i < error.Errors()->Count(); ++i)
            lines += (i > 0 ? u"\n" : u"") + error.Errors()->Items(i)->FullMessage();
        return lines;
    }
    return String();
}

// A count of zero gives an empty string.
String Repeated(const String& AText, Integer ACount) {
    String result;
    for (Integer i = 0; i < ACount; ++i) result += AText;
    return result;
}

// The two flags are independent. For x{2,4}, "x" is accepted but not final, while "xxxxx" is not
// accepted yet final, since the refused fifth character leaves the engine standing after four.
struct TFeedResult {
    bool accepted;
    bool final;
};

// Steps through the text and stops at the first refused character. It does not reset the engine,
// so a second call continues where the last one stopped. Empty text counts as accepted and simply
// reports the current state.
TFeedResult Feed(TcxRegExpr& AExpr, const String& AText) {
    for (Char c : AText) {
        // Next takes its argument by reference and may rewrite it to the pattern's case, so it
        // gets a copy.
        Char token = c;
        if (!AExpr.Next(token)) return {false, AExpr.IsFinal()};
    }
    return {true, AExpr.IsFinal()};
}

// Separators and the decimal sign follow the locale; the tests pin es-ES.
class cxRegExprTest : public ::testing::Test {
protected:
    // Under this locale \p accepts "," and the separators "/" and ":" in a pattern match
    // themselves, which the tables below count on.
    TScopedFormatSettings locale{u"es-ES"};
};

// Positions count from one, and a CR LF pair starts a new line, so the ")" in "a\r\n)(b" is Line2,
// Char1. An error at the end of the pattern may point one past the last character, as with \x4 and
// Char4. Faults of the pattern as a whole, such as an empty source or a missing ')', carry no
// position.
TEST_F(cxRegExprTest, ErrorsWithTheirPositions) {
    struct TCase {
        String pattern;
        String messages;
    };
    const TCase cases[] = {
        {u"", u"The source stream is empty"},
        {u" \t\r\n", u"The source stream is empty"},
        {u"(ab", u"Missing ')'"},
        {u"ab)", u"Unnecessary ')'"},
        {u"\\ a", u"Line1, Char2: The space character is not allowed after '\\'"},
        {u"\\x4", u"Line1, Char4: Hexadecimal number expected"},
        {u"\\x4g", u"Line1, Char4: Hexadecimal number expected but 'g' found"},
        {u"[z-a]", u"Line1, Char4: The starting character of the subrange must be less than the finishing one"},
        {u"[a-a]", u"Line1, Char4: The starting character of the subrange must be less than the finishing one"},
        {u"[]", u"Line1, Char2: Can't create empty enumeration"},
        {u"[^]", u"Line1, Char3: Can't create empty enumeration"},
        {u"[a-b-c]", u"Line1, Char5: Illegal '-'"},
        {u"[abc", u"Line1, Char5: Missing ']'"},
        {u"'abc", u"Line1, Char5: Missing ' ' '"},
        {u"*a", u"Line1, Char1: Illegal quantifier '*'"},
        {u"|a", u"Line1, Char1: The alternative should not be empty"},
        {u"a|", u"The alternative should not be empty"},
        {u"()", u"Line1, Char2: The block should not be empty"},
        {u"(|a)", u"Line1, Char2: The alternative should not be empty"},
        {u"a)(b", u"Line1, Char2: Illegal ')'"},
        {u"a\r\n)(b", u"Line2, Char1: Illegal ')'"},
        {u"a?*", u"Line1, Char3: The '*' quantifier cannot be applied here"},
        {u"(a?)+", u"Line1, Char5: The '+' quantifier cannot be applied here"},
        {u"a?{2}", u"Line1, Char3: The parameter quantifier cannot be applied here"},
        {u"a*{2,3}", u"Line1, Char3: The parameter quantifier cannot be applied here"},
        {u"a{2,1}", u"Line1, Char5: Incorrect parameter quantifier"},
        {u"a{,3}", u"Line1, Char3: Incorrect parameter quantifier"},
        {u"a{}", u"Line1, Char3: Incorrect parameter quantifier"},
        {u"a{2 3}", u"Line1, Char5: Incorrect parameter quantifier"},
        {u"{2}", u"Line1, Char1: Incorrect parameter quantifier"},
        {u"a{2", u"Line1, Char4: Missing '}'"},
        {u"a{x}", u"Line1, Char3: Illegal 'x'"},
        {u"a{'}", u"Line1, Char3: Illegal ' ' '"},
        {u"(a)\\2", u"Line1, Char4: Too big reference number"},
        {u"\\1", u"Line1, Char1: Too big reference number"},
        // Every finding of a stage is reported; the parser does not run after a lexer error.
        {u"a{x}{y}", u"Line1, Char3: Illegal 'x'\nLine1, Char6: Illegal 'y'"},
        {u"*a{x}", u"Line1, Char4: Illegal 'x'"},
        {u"*a|", u"Line1, Char1: Illegal quantifier '*'\nThe alternative should not be empty"},
    };
    // A pattern that compiles yields an empty string, so a row also fails when its pattern is
    // accepted by mistake.
    for (const TCase& c : cases) EXPECT_EQ(CompileErrors(c.pattern), c.messages) << ::testing::PrintToString(c.pattern);
}

// Patterns that could make compiling or stepping run without end, or grow without bound.
TEST_F(cxRegExprTest, RefusesUnboundedPatterns) {
    struct TCase {
        String pattern;
        String messages;
    };
    // The numbers sit just past the limits. A bound may be at most 255, leading zeros or not.
    // Copies multiply: 100 times 101 is 10100 and is refused, while 100 times 100 is 10000 and
    // passes in LargestAcceptedPatternsRun. A reference adds the size of its block: 21 times 250
    // is 5250, and \1 doubles that to 10500. Optional copies use up nesting depth as parentheses
    // do: 300 plus 255 is too deep, 257 plus 255 is not.
    const TCase cases[] = {
        {u"(a?){1,}", u"Line1, Char5: The parameter quantifier cannot be applied here"},
        {u"(a?){0,}", u"Line1, Char5: The parameter quantifier cannot be applied here"},
        {u"(a|b?){2,}", u"Line1, Char7: The parameter quantifier cannot be applied here"},
        {u"a{256}", u"Line1, Char3: Illegal integer value"},
        {u"a{0256}", u"Line1, Char3: Illegal integer value"},
        {u"a{99999999999999999999}", u"Line1, Char3: Illegal integer value"},
        {u"a{1,256}", u"Line1, Char5: Illegal integer value"},
        {u"a{300,256}", u"Line1, Char3: Illegal integer value\nLine1, Char7: Illegal integer value"},
        {u"(x{100}){101}", u"Line1, Char9: The parameter quantifier cannot be applied here"},
        {u"(x{100}){100}\\1", u"Line1, Char14: Too big reference number"},
        {Repeated(u"(", 513) + u"a" + Repeated(u")", 513),
         u"Line1, Char513: Illegal '('\nLine1, Char1027: Illegal ')'"},
        {Repeated(u"(", 300) + u"x{0,255}" + Repeated(u")", 300),
         u"Line1, Char302: The parameter quantifier cannot be applied here"},
        {u"a" + Repeated(u"?", 514), u"Line1, Char515: Illegal quantifier '?'"},
        {Repeated(u"(", 400) + u"a" + Repeated(u")", 400) + u"\\1" + Repeated(u"(", 200) + u"\\1" + Repeated(u")", 200),
         u"Line1, Char1004: Too big reference number"},
        // References to a block still being read count what it holds so far.
        {u"(" + Repeated(u"x{250}", 21) + u"\\1)", u"Line1, Char128: Too big reference number"},
        {u"(" + Repeated(u"(", 300) + u"a" + Repeated(u")", 300) + Repeated(u"(", 250) + u"\\1" + Repeated(u")", 250) + u")",
         u"Line1, Char853: Too big reference number"},
    };
    // Shows the first 40 characters of the pattern, because some rows run to over a thousand.
    for (const TCase& c : cases)
        EXPECT_EQ(CompileErrors(c.pattern), c.messages) << ::testing::PrintToString(c.pattern.substr(0, 40));
}

// Tens of thousands of faults make a short report: a run of the same fault is reported once,
// at its start, and a compilation reports at most its first ten faults.
TEST_F(cxRegExprTest, AHugeRunOfRefusedQuantifiersIsOneError) {
    // In "a**" repeated four times the refused star is each third character, so the expected
    // positions are 3, 6, 9 and 12. The "a" between them ends a run, so the four faults are
    // reported apart.
    String apartFaults;
    for (Integer i = 1; i <= 4; ++i)
        apartFaults += (i > 1 ? u"\n" : u"") + String(u"Line1, Char") + IntToStr(3 * i) +
                     u": The '*' quantifier cannot be applied here";
    struct TCase {
        String pattern;
        String messages;
    };
    // The signs fail at different points. A second "*" is refused at once, at Char3, whereas "+"
    // and "?" may be stacked until the 514th, which stands at Char515.
    const TCase cases[] = {
        {u"a" + Repeated(u"*", 60000), u"Line1, Char3: The '*' quantifier cannot be applied here"},
        {u"a" + Repeated(u"+", 60000), u"Line1, Char515: Illegal quantifier '+'"},
        {Repeated(u"*", 60000), u"Line1, Char1: Illegal quantifier '*'"},
        {u"a" + Repeated(u"?", 60000), u"Line1, Char515: Illegal quantifier '?'"},
        {u"a**b**", u"Line1, Char3: The '*' quantifier cannot be applied here\nLine1, Char6: The '*' quantifier cannot be applied here"},
        {Repeated(u"a**", 4), apartFaults},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(CompileErrors(c.pattern), c.messages) << ::testing::PrintToString(c.pattern.substr(0, 40));
}

// The largest pattern of each kind that the limits let through compiles and runs.
TEST_F(cxRegExprTest, LargestAcceptedPatternsRun) {
    struct TCase {
        String pattern;
        String text;
        bool final;
    };
    // These rows sit at or under the limits that RefusesUnboundedPatterns crosses. In
    // (x{100}){99}\1 the bound gives 9900 characters and the reference 100 more, so 10000 are
    // needed and 9999 leave the pattern unfinished.
    const TCase cases[] = {
        {u"x{255}", Repeated(u"x", 255), true},
        {u"x{0,255}", Repeated(u"x", 255), true},
        {u"x{255,}", Repeated(u"x", 300), true},
        {Repeated(u"(", 512) + u"a" + Repeated(u")", 512), u"a", true},
        {Repeated(u"(", 257) + u"x{0,255}" + Repeated(u")", 257), Repeated(u"x", 255), true},
        {u"a" + Repeated(u"?", 513), u"a", true},
        {u"(x{100}){100}", Repeated(u"x", 10000), true},
        {u"(x{100}){99}\\1", Repeated(u"x", 10000), true},
        {u"(x{100}){99}\\1", Repeated(u"x", 9999), false},
        {u"(" + Repeated(u"x{250}", 20) + u"\\1)", Repeated(u"x", 10000), true},
        {u"(" + Repeated(u"(", 300) + u"a" + Repeated(u")", 300) + Repeated(u"(", 200) + u"\\1" + Repeated(u")", 200) + u")",
         u"aa", true},
    };
    for (const TCase& c : cases) {
        TcxRegExpr expr;
        // Fatal on purpose: an engine that failed to compile throws when stepped, so going on
        // would hide the real cause.
        ASSERT_NO_THROW(CompilePattern(expr, c.pattern)) << ::testing::PrintToString(c.pattern.substr(0, 40));
        const TFeedResult result = Feed(expr, c.text);
        EXPECT_TRUE(result.accepted) << ::testing::PrintToString(c.pattern.substr(0, 40));
        EXPECT_EQ(result.final, c.final) << ::testing::PrintToString(c.pattern.substr(0, 40));
        Char extra = u'x';
        // One more "x" must be refused once a pattern is full, except by x{255,}, which has no
        // upper bound. The unfinished row is left out because it still has room for that
        // character.
        if (c.final) {
            EXPECT_EQ(expr.Next(extra), c.pattern == u"x{255,}") << ::testing::PrintToString(c.pattern.substr(0, 40));
        }
    }
}

// Chains of optional blocks resolve in time linear in their length: each pass-through
// state is opened once per step.
TEST_F(cxRegExprTest, ChainsOfOptionalBlocksStep) {
    TcxRegExpr expr;
    CompilePattern(expr, Repeated(u"(a?)?", 300) + u"b");
    // Each block takes one "a" here, while a lone "b" below must pass over all 300 blocks in a
    // single step. With 301 letters no block is left for the last one.
    EXPECT_TRUE(Feed(expr, Repeated(u"a", 300) + u"b").final);
    // Returns to the start without compiling again, so the same engine serves all three texts.
    expr.Reset();
    EXPECT_TRUE(Feed(expr, u"b").final);
    expr.Reset();
    EXPECT_FALSE(Feed(expr, Repeated(u"a", 301)).accepted);
}

TEST_F(cxRegExprTest, AcceptedPatternsAcceptWhatTheySay) {
    struct TCase {
        String pattern;
        String text;
        bool accepted;
        bool final;
    };
    // Unquoted spaces in a pattern are skipped, so "a b" matches "ab"; quotes keep them. A
    // reference inside its own block copies what stands before it: (a(b\1)) becomes a, b, a. In
    // \d\D\w\W\s\S the text supplies "1", "a", "_", a space, a tab and "x" in that order. \w
    // refuses an accented letter that "." accepts.
    const TCase cases[] = {
        {u"a b", u"ab", true, true},
        {u"'a b'", u"a b", true, true},
        {u"'a b'", u"ab", false, false},
        {u"'it''s'", u"it's", true, true},
        {u"\\x41", u"A", true, true},
        {u"\\0", u"0", true, true},
        {u"\\z", u"z", true, true},
        {u"[a-]", u"-", true, true},
        {u"[a-]", u"a", true, true},
        {u"[-a]", u"-", true, true},
        {u"[a- ]", u"-", true, true},
        {u"[^0-9]", u"5", false, false},
        {u"[^0-9]", u"x", true, true},
        {u"[a-cx-z]", u"y", true, true},
        {u"[a-cx-z]", u"d", false, false},
        {u"[\\d\\s]", u" ", true, true},
        {u"[' ']", u" ", true, true},
        {u"a+*", u"aaa", true, true},
        {u"a+*", u"", true, true},
        {u"a??", u"a", true, true},
        {u"a??", u"aa", false, true},
        {u"(ab)\\1", u"abab", true, true},
        {u"(ab)\\1", u"ab", true, false},
        {u"(a(b)\\2)", u"abb", true, true},
        {u"(a\\1)", u"aa", true, true},
        {u"(a(b\\1))", u"aba", true, true},
        // A bound replaces the block it applies to; a later reference still copies the
        // block as written.
        {u"(ab){2}\\1", u"ababab", true, true},
        {u"((a)b){0,1}\\2", u"a", true, true},
        {u"((a)b){0,1}\\2", u"aba", true, true},
        {u"x{2,4}", u"x", true, false},
        {u"x{2,4}", u"xx", true, true},
        {u"x{2,4}", u"xxxx", true, true},
        {u"x{2,4}", u"xxxxx", false, true},
        {u"x{0}", u"", true, true},
        {u"x{0}", u"x", false, true},
        {u"x{3,}", u"xx", true, false},
        {u"x{3,}", u"xxxxxx", true, true},
        {u"x{0,2}y", u"y", true, true},
        {u"x{0,2}y", u"xxy", true, true},
        {u"x{0,2}y", u"xxx", false, false},
        {u"(a?){1,3}", u"aaa", true, true},
        {u"(a?){1,3}", u"aaaa", false, true},
        {u"\\d\\D\\w\\W\\s\\S", u"1a_ \tx", true, true},
        {u"\\w", u"\u00e9", false, false},
        {u"\\t\\n\\r\\f\\a\\e", u"\t\n\r\f\a\x1b", true, true},
        {u"\\p", u",", true, true},
        {u"\\d/\\d:\\d", u"1/2:3", true, true},
        {u".", u"\u00e9", true, true},
        {u"ab|cd", u"cd", true, true},
        {u"ab|cd", u"ad", false, false},
        {u"a*b", u"aaab", true, true},
        {u"a*b", u"b", true, true},
        {u"(a|b)+c", u"abbac", true, true},
        {u"a?b", u"b", true, true},
        // A block that can match nothing may be left out at the end, or be all there is.
        {u"b(a?)", u"b", true, true},
        {u"b(a?)", u"ba", true, true},
        {u"(a?)", u"", true, true},
        {u"(a?)b(c?)(d|e?)", u"b", true, true},
        {u"(a?)b(c?)(d|e?)", u"bc", true, true},
        {u"(a?)b(c?)(d|e?)", u"", true, false},
        {u"(ab)+", u"aba", true, false},
        {u"(ab)+", u"abab", true, true},
    };
    for (const TCase& c : cases) {
        // A new engine for each row, so no position or option carries over from the row before.
        TcxRegExpr expr;
        CompilePattern(expr, c.pattern);
        const TFeedResult result = Feed(expr, c.text);
        EXPECT_EQ(result.accepted, c.accepted) << ::testing::PrintToString(c.pattern) << " " << ::testing::PrintToString(c.text);
        EXPECT_EQ(result.final, c.final) << ::testing::PrintToString(c.pattern) << " " << ::testing::PrintToString(c.text);
    }
}

TEST_F(cxRegExprTest, SeparatorsFollowTheLocaleWhenTested) {
    TcxRegExpr expr;
    CompilePattern(expr, u"\\d/\\d");
    // Changed after compiling. The engine must look the separator up while stepping: the "/" in
    // the pattern now accepts "." and no longer accepts "/" itself.
    FormatSettings().DateSeparator = u'.';
    EXPECT_TRUE(Feed(expr, u"1.2").final);
    expr.Reset();
    EXPECT_FALSE(Feed(expr, u"1/2").accepted);
}

TEST_F(cxRegExprTest, StepsForwardAndBack) {
    TcxRegExpr expr;
    CompilePattern(expr, u"ab");
    EXPECT_TRUE(expr.IsStart());
    // Next needs variables it can write to, so literals cannot be passed.
    Char a = u'a', b = u'b', c = u'c';
    EXPECT_TRUE(expr.Next(a));
    EXPECT_FALSE(expr.IsFinal());
    EXPECT_FALSE(expr.IsStart());
    EXPECT_TRUE(expr.Next(b));
    EXPECT_TRUE(expr.IsFinal());
    // A refused character changes nothing: the engine is still final after "ab", and the next Prev
    // takes back the "b".
    EXPECT_FALSE(expr.Next(c));
    EXPECT_TRUE(expr.IsFinal());
    EXPECT_TRUE(expr.Prev());
    EXPECT_FALSE(expr.IsFinal());
    EXPECT_TRUE(expr.Prev());
    EXPECT_TRUE(expr.IsStart());
    // Stepping back at the start returns false and stays there, after which the pattern can be
    // entered again.
    EXPECT_FALSE(expr.Prev());
    EXPECT_TRUE(expr.IsStart());
    EXPECT_TRUE(Feed(expr, u"ab").final);
    expr.Reset();
    EXPECT_TRUE(expr.IsStart());
}

TEST_F(cxRegExprTest, StartOfAnOptionalItemAcceptsBothWays) {
    TcxRegExpr expr;
    CompilePattern(expr, u"a?b");
    Char a = u'a';
    EXPECT_TRUE(expr.Next(a));
    expr.Reset();
    // Skipping the optional "a" leads straight to the "b", so one character completes the pattern.
    Char b = u'b';
    EXPECT_TRUE(expr.Next(b));
    EXPECT_TRUE(expr.IsFinal());
}

// Next can accept a letter of the other case and then writes the pattern's own letter into the
// token, so "x" typed against X comes back as "X". Characters listed singly in a class fold this
// way, as [xy] turns "Y" into "y", but a range does not.
TEST_F(cxRegExprTest, CaseInsensitiveMatching) {
    struct TCase {
        String pattern;
        String before;  // typed first
        Char token;
        bool accepted;
        Char result;
    };
    const TCase cases[] = {
        {u"[a-z]X", u"q", u'x', true, u'X'},
        {u"[a-z]X", u"", u'A', false, u'A'},  // ranges ignore case
        {u"a|A", u"", u'A', true, u'A'},      // an exact match is kept as typed
        {u"a|A", u"", u'a', true, u'a'},
        {u"X\\d", u"", u'x', true, u'X'},
        {u"[xy]", u"", u'Y', true, u'y'},
        // Exact matching comes first, and "Y" is not one of the excluded characters.
        {u"[^xy]", u"", u'Y', true, u'Y'},
        {u"\u00e9", u"", u'\u00c9', true, u'\u00e9'},
    };
    for (const TCase& c : cases) {
        TcxRegExpr expr;
        expr.SetCaseInsensitive(true);
        CompilePattern(expr, c.pattern);
        // Rows without a prefix pass here because feeding empty text is accepted, so the token is
        // then the first character.
        ASSERT_TRUE(Feed(expr, c.before).accepted);
        Char token = c.token;
        EXPECT_EQ(expr.Next(token), c.accepted) << ::testing::PrintToString(c.pattern);
        // Checked for refused rows too, where the token must come back unchanged.
        EXPECT_EQ(token, c.result) << ::testing::PrintToString(c.pattern);
    }
    // Without the option the same pattern refuses the lower-case letter, so matching is
    // case-sensitive by default.
    TcxRegExpr exact;
    CompilePattern(exact, u"X\\d");
    Char token = u'x';
    EXPECT_FALSE(exact.Next(token));
    EXPECT_EQ(token, u'x');
}

// Turns the engine's notifications into strings: "+" and the character for one the engine adds by
// itself, "-" for one it takes back. The handlers keep a pointer to this object, so it must not be
// copied or moved while the engine can still call them.
class TForcedLog {
public:
    explicit TForcedLog(TcxRegExpr& AExpr) {
        AExpr.SetOnSymbolUpdate([this](TObject*, Char ASymbol) { events.push_back(u"+" + String(1, ASymbol)); });
        AExpr.SetOnSymbolDelete([this](TObject*) { events.push_back(u"-"); });
    }
    // Empties the log as it returns it, so each check covers just the steps since the last one.
    std::vector<String> Take() { return std::exchange(events, {}); }
    std::vector<String> events;
};

TEST_F(cxRegExprTest, ForcedSeparatorComesAndGoes) {
    TcxRegExpr expr;
    TForcedLog log(expr);
    expr.SetUpdateOn(true);
    CompilePattern(expr, u"\\d\\d/\\d\\d");
    // The pattern begins with a digit, which is the user's choice, so compiling forces nothing.
    EXPECT_TRUE(log.Take().empty());
    EXPECT_TRUE(Feed(expr, u"1").accepted);
    EXPECT_TRUE(log.Take().empty());
    EXPECT_TRUE(Feed(expr, u"2").accepted);
    // After the second digit "/" is the sole continuation, so the engine steps over it and
    // announces it.
    EXPECT_EQ(log.Take(), std::vector<String>{u"+/"});
    EXPECT_TRUE(Feed(expr, u"3").accepted);  // after the forced "/"
    EXPECT_TRUE(expr.Prev());
    // Taking back the "3" stops right behind the "/", which stays in place, so nothing is
    // announced.
    EXPECT_TRUE(log.Take().empty());
    EXPECT_TRUE(expr.Prev());  // takes the "/" back, then the "2"
    // One event although two characters go: only the forced "/" is announced, and the user's "2"
    // is covered by the return value of Prev.
    EXPECT_EQ(log.Take(), std::vector<String>{u"-"});
    EXPECT_TRUE(Feed(expr, u"2").accepted);
    EXPECT_EQ(log.Take(), std::vector<String>{u"+/"});
    EXPECT_TRUE(Feed(expr, u"34").final);
    EXPECT_TRUE(log.Take().empty());
}

TEST_F(cxRegExprTest, ForcedPrefixIsAnnouncedWhenCompiled) {
    TcxRegExpr expr;
    TForcedLog log(expr);
    expr.SetUpdateOn(true);
    CompilePattern(expr, u"'ID-'\\d+");
    // Updating was on before the compilation, so the fixed prefix is announced during it and the
    // user's first character is already a digit.
    EXPECT_EQ(log.Take(), (std::vector<String>{u"+I", u"+D", u"+-"}));
    EXPECT_TRUE(Feed(expr, u"7").final);
    EXPECT_TRUE(log.Take().empty());
    // Removes the typed "7" and stops behind the prefix, which the user did not type.
    EXPECT_TRUE(expr.Prev());
    EXPECT_TRUE(log.Take().empty());
    // Nothing the user chose is left: the forced prefix goes back, one event a character.
    EXPECT_FALSE(expr.Prev());
    EXPECT_EQ(log.Take(), (std::vector<String>{u"-", u"-", u"-"}));
    EXPECT_TRUE(expr.IsStart());
}

TEST_F(cxRegExprTest, ForcedAdvanceStopsAtAChoiceOrAnEnd) {
    struct TCase {
        String pattern;
        std::vector<String> events;
    };
    // The engine advances while exactly one character can follow and the text so far is not
    // complete. In (ab)+ it adds "a" and "b", then stops because "ab" may end there. In a|ab both
    // branches start with "a", so that letter is forced, but it already completes the first
    // branch.
    const TCase cases[] = {
        {u"a?b", {}},
        {u"ab?", {u"+a"}},  // "a" alone is complete
        {u"[a]b", {}},      // a class is a choice even of one character
        {u"(ab)+", {u"+a", u"+b"}},
        {u"a|ab", {u"+a"}},
        {u"/:", {u"+/", u"+:"}},
    };
    for (const TCase& c : cases) {
        TcxRegExpr expr;
        TForcedLog log(expr);
        CompilePattern(expr, c.pattern);
        // Updating is off by default, so compiling alone announces nothing.
        EXPECT_TRUE(log.Take().empty());
        expr.SetUpdateOn(true);  // on a compiled engine, the advance runs at once
        EXPECT_EQ(log.Take(), c.events) << ::testing::PrintToString(c.pattern);
    }
}

TEST_F(cxRegExprTest, NextExKeepsTheAcceptedCharacters) {
    TcxRegExpr expr;
    CompilePattern(expr, u"[a-z]+");
    // Refused characters are skipped instead of ending the run: "1" and "2" drop out and the
    // letters around them are kept.
    EXPECT_EQ(expr.NextEx(u"a1b2"), u"ab");
    TcxRegExpr insensitive;
    insensitive.SetCaseInsensitive(true);
    insensitive.SetUpdateOn(true);
    TForcedLog log(insensitive);
    CompilePattern(insensitive, u"X+'-'Y");
    EXPECT_EQ(log.Take(), std::vector<String>{u"+X"});
    // The forced X already stands, so "x" and "X" are repeats of it. The result keeps the case as
    // typed, unlike the token that Next rewrites. After "-" the Y is the sole continuation, yet no
    // event is sent while NextEx runs, so the "y" in the text still has its place.
    EXPECT_EQ(insensitive.NextEx(u"xX-y"), u"xX-y");
    EXPECT_TRUE(log.Take().empty());
    EXPECT_TRUE(insensitive.IsFinal());
}

TEST_F(cxRegExprTest, StepsNeedACompiledPattern) {
    TcxRegExpr expr;
    const auto expectNotCompiled = [&expr](const char* AWhat) {
        // Each way to step or query the engine is tried separately, since an exception from one
        // would keep the others from running.
        const std::function<void()> steps[] = {
            [&] {
                Char token = u'a';
                expr.Next(token);
            },
            [&] { expr.NextEx(u"a"); },
            [&] { expr.Prev(); },
            [&] { expr.Reset(); },
            [&] { expr.IsFinal(); },
            [&] { expr.IsStart(); },
        };
        for (const auto& step : steps) {
            try {
                step();
                // Reached when a step returns normally, which is the failure being looked for.
                ADD_FAILURE() << AWhat << ": a step ran on an engine that is not compiled";
            } catch (const EcxEditError& error) {
                EXPECT_EQ(error.Message(), u"Regular expression is not compiled") << AWhat;
            }
        }
    };
    expectNotCompiled("new engine");
    EXPECT_EQ(expr.Stream(), nullptr);
    // A failed compilation leaves the engine as unusable as a new one, with no stream. The
    // successful one below shows that the same object can still be used.
    EXPECT_THROW(CompilePattern(expr, u"(a"), EcxRegExprError);
    expectNotCompiled("after a failed compilation");
    EXPECT_EQ(expr.Stream(), nullptr);
    CompilePattern(expr, u"a");
    ASSERT_NE(expr.Stream(), nullptr);
    // The letter "a" is a single byte in UTF-8.
    EXPECT_EQ(expr.Stream()->Size(), 1);
}

TEST_F(cxRegExprTest, CompileErrorsStayWithTheEngine) {
    TcxRegExpr expr;
    try {
        expr.Compile(nullptr);
        FAIL() << "compiled without a stream";
    } catch (const EcxEditError& error) {
        // Caught by its base type and then cast, which shows that code handling general editor
        // errors also catches this one. The cast to a reference throws if the type is wrong.
        const auto& regExprError = dynamic_cast<const EcxRegExprError&>(error);
        EXPECT_TRUE(error.Message().empty());
        // The exception shares the engine's list instead of carrying its own, so whoever needs the
        // errors past the next compilation must clone them.
        EXPECT_EQ(regExprError.Errors(), &expr.Errors());
        ASSERT_EQ(expr.Errors().Count(), 1);
        EXPECT_EQ(expr.Errors().Items(0)->FullMessage(), u"The source stream is not assigned");
        EXPECT_EQ(expr.Errors().Items(0)->Line(), 0);
    }
    // Two findings come from one pass: the illegal "x" at Char3 and the parenthesis that is never
    // closed.
    EXPECT_THROW(CompilePattern(expr, u"a{x}(b"), EcxRegExprError);
    ASSERT_EQ(expr.Errors().Count(), 2);  // the previous list is replaced, not added to
    const std::unique_ptr<TcxRegExprErrors> copy = expr.Errors().Clone();
    CompilePattern(expr, u"ab");
    // A successful compilation clears the engine's list, while the clone taken before it still
    // holds both errors.
    EXPECT_EQ(expr.Errors().Count(), 0);
    ASSERT_EQ(copy->Count(), 2);
    EXPECT_EQ(copy->Items(0)->FullMessage(), u"Line1, Char3: Illegal 'x'");
    EXPECT_EQ(copy->Items(1)->FullMessage(), u"Missing ')'");
    EXPECT_TRUE(Feed(expr, u"ab").final);
}

TEST_F(cxRegExprTest, PrintShowsTheTree) {
    TcxRegExpr expr;
    CompilePattern(expr, u"a(b|c)?d+");
    // Every item prints as the word "item", without its character, followed by its quantifier if
    // it has one. The block lists its two alternatives between start and finish marks, and its "?"
    // follows the finish mark.
    EXPECT_EQ(expr.Print(),
              u"<Start_Alt>\r\n"
              u"item --> \r\n"
              u"<Start_Block>\r\n"
              u"<Start_Alt>\r\nitem --> \r\n<Finish_Alt>\r\n"
              u"<Start_Alt>\r\nitem --> \r\n<Finish_Alt>\r\n"
              u"<Finish_Block> --> ?\r\n"
              u"item --> +\r\n"
              u"<Finish_Alt>\r\n");
}

// The fuzz targets' seeds, replayed here so the gcc build runs them too.
TEST_F(cxRegExprTest, FuzzSeedsRunClean) {
    // Reports a failure without stopping, so the remaining seeds are still replayed.
    const TMaskFuzzFail fail = [](std::string_view AWhat) { ADD_FAILURE() << AWhat; };
    for (const auto& seed : RegExprFuzzSeeds()) RunRegExprFuzzInput(seed.data(), seed.size(), fail);
    for (const auto& seed : StandardMaskFuzzSeeds()) RunStandardMaskFuzzInput(seed.data(), seed.size(), fail);
}

}  // namespace
