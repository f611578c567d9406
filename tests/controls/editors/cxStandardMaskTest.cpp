// The picture mask: what a mask text compiles to, how text is laid into the positions, the
// edit value of a display text and the completeness tests.
#include "controls/editors/cxStandardMask.h"
#include "platform/rtl/FormatSettings.h"
#include "tests/support/ScopedFormatSettings.h"

#include <gtest/gtest.h>

namespace {

// Masks read the locale's separators; the tests pin es-ES.
class cxStandardMaskTest : public ::testing::Test {
protected:
    // googletest builds a new fixture for each test, so every test starts from the es-ES
    // separators, even after SeparatorsAreTakenWhenCompiled has written its own into
    // FormatSettings().
    TScopedFormatSettings locale{u"es-ES"};
};

// Count() is the number of positions, literals included, and equals the length of
// FullEmptyString() in each row. EmptyString() is the empty edit value: spaces stand for blanks,
// and literals are left out when they are not saved. The phone mask thus has 13 positions either
// way, but with ";0" its empty value is only the 10 spaces of the editable ones.
TEST_F(cxStandardMaskTest, CompileBuildsPositionsAndSettings) {
    struct TCase {
        String mask;
        Integer count;
        String fullEmpty;
        String empty;
        bool saveLiterals;
        Char blank;
    };
    // Characters that steer the compiler take no position. A backslash makes the next character a
    // literal and counts for nothing at the end of the mask, ">" and "<" only switch the case, and
    // "!" is a setting at the start but a literal elsewhere, as in "a!b". In "00;2" the 2 is not
    // an accepted setting, so ";2" becomes two literals and the count is 4.
    const TCase cases[] = {
        {u"", 0, u"", u"", true, u'_'},
        {u"(999)000-0000;1;_", 13, u"(___)___-____", u"(   )   -    ", true, u'_'},
        {u"(999)000-0000;0;_", 13, u"(___)___-____", u"          ", false, u'_'},
        {u"00;0", 2, u"__", u"  ", false, u'_'},
        {u"00;1;*", 2, u"**", u"  ", true, u'*'},
        // The settings suffix counts only at the very end; anywhere else its characters are literals.
        {u"00;1;*x", 7, u"__;1;*x", u"  ;1;*x", true, u'_'},
        {u"00;1x", 5, u"__;1x", u"  ;1x", true, u'_'},
        {u"00;2", 4, u"__;2", u"  ;2", true, u'_'},
        {u"\\0", 1, u"0", u"0", true, u'_'},
        {u"0\\", 1, u"_", u" ", true, u'_'},
        {u">L<", 1, u"_", u" ", true, u'_'},
        {u">L<>L", 2, u"__", u"  ", true, u'_'},
        {u"!999", 3, u"___", u"   ", true, u'_'},
        {u"a!b", 3, u"_!b", u" !b", true, u'_'},
        {u"00/00 00:00", 11, u"__/__ __:__", u"  /     :  ", true, u'_'},
        {u"#LlAaCc09", 9, u"_________", u"         ", true, u'_'},
        {u"xyz", 3, u"xyz", u"xyz", true, u'_'},
    };
    // One object compiles all the rows, so a setting left over from a row shows up in the next:
    // "00;1;*x" must be back at the "_" blank right after "00;1;*" chose "*".
    TcxStandardMask mask;
    for (const TCase& c : cases) {
        mask.Compile(c.mask);
        SCOPED_TRACE(testing::Message() << "mask " << ::testing::PrintToString(c.mask));
        // Mask() gives back the text as it was passed in, with its settings suffix and any "!".
        EXPECT_EQ(mask.Mask(), c.mask);
        EXPECT_EQ(mask.Count(), c.count);
        EXPECT_EQ(mask.FullEmptyString(), c.fullEmpty);
        EXPECT_EQ(mask.EmptyString(), c.empty);
        EXPECT_EQ(mask.SaveLiteralCharacters(), c.saveLiterals);
        EXPECT_EQ(mask.Blank(), c.blank);
    }
}

TEST_F(cxStandardMaskTest, CompileStartsFromTheDefaults) {
    TcxStandardMask mask;
    // This mask moves all three settings away from their defaults: filling from the right,
    // literals not saved and "*" as the blank. A leftover "!" would put the digit last in the text
    // below, and a leftover blank would end it with "*".
    mask.Compile(u"!00;0;*");
    mask.Compile(u"00");
    String text = u"1";
    mask.Format(text, true, false);
    EXPECT_EQ(text, u"1_");  // neither the "!" nor the blank of the previous mask stays
    EXPECT_TRUE(mask.SaveLiteralCharacters());
}

TEST_F(cxStandardMaskTest, SeparatorsAreTakenWhenCompiled) {
    TcxStandardMask mask;
    FormatSettings().DateSeparator = u'.';
    FormatSettings().TimeSeparator = u'h';
    mask.Compile(u"00/00:00");
    // The positions hold the separator characters found at compile time, so this change reaches
    // the mask only through the next Compile.
    FormatSettings().DateSeparator = u'-';
    EXPECT_EQ(mask.FullEmptyString(), u"__.__h__");
    mask.Compile(u"00/00");
    EXPECT_EQ(mask.FullEmptyString(), u"__-__");
}

TEST_F(cxStandardMaskTest, FormatLaysTextIntoThePositions) {
    struct TCase {
        String mask;
        String text;
        bool changeCase;
        bool matchBlanksAndLiterals;
        String result;
    };
    // A character that does not fit its position is skipped and the position waits for the next
    // one, so "1x2" fills "00" as "12". A blank or a space holds its place instead, which keeps
    // the 3 of "1 3" in the third position. With "!" the text is laid from the right and the
    // excess is lost on the left: "123" in "!00" gives "23", where "00" gives "12".
    const TCase cases[] = {
        {u"", u"abc", true, false, u""},
        {u"!999", u"7", true, false, u"__7"},
        {u"999", u"7", true, false, u"7__"},
        {u"!00", u"123", true, false, u"23"},
        {u"00", u"123", true, false, u"12"},
        {u"00", u"1x2", true, false, u"12"},
        {u">LL<ll", u"abCD", true, false, u"ABcd"},
        {u">LL<ll", u"abCD", false, false, u"abCD"},
        {u">L<>L", u"ab", true, false, u"Ab"},
        {u"(999)000-0000;1;_", u"5551234567", true, false, u"(555)123-4567"},
        {u"(999)000-0000;1;_", u"(555)123-4567", true, false, u"(555)123-4567"},
        {u"(999)000-0000;0;_", u"5551234567", true, false, u"(555)123-4567"},
        {u"(999)000-0000", u"5x", true, false, u"(5__)___-____"},
        // Without saved literals the text is not expected to hold them: "-" goes to the
        // sign position unless literals are matched.
        {u"0-#;0", u"1-", true, false, u"1--"},
        {u"0-#;0", u"1-", true, true, u"1-_"},
        {u"000", u"1_3", true, false, u"1_3"},
        {u"000", u"1 3", true, false, u"1_3"},
        {u"00;1;*", u"1*", true, false, u"1*"},
        {u"#", u"+", true, false, u"+"},
        {u"#", u" ", true, false, u"_"},
        {u"C", u" ", true, false, u" "},
        {u"00/00", u"12/3", true, false, u"12/3_"},
        {u"L0", u"\u00f1x5", true, false, u"\u00f15"},
    };
    TcxStandardMask mask;
    for (const TCase& c : cases) {
        mask.Compile(c.mask);
        // Format rewrites its argument, so it works on a copy and the row keeps the text for the
        // failure message.
        String text = c.text;
        mask.Format(text, c.changeCase, c.matchBlanksAndLiterals);
        EXPECT_EQ(text, c.result) << ::testing::PrintToString(c.mask) << " " << ::testing::PrintToString(c.text);
    }
}

TEST_F(cxStandardMaskTest, FormatUsesTheCurrentBlank) {
    TcxStandardMask mask;
    mask.Compile(u"000");
    // The blank can change without another Compile. Format then reads "#" as an empty place; were
    // "_" still the blank, "#" would be skipped as no digit and the 3 would move up to the second
    // position.
    mask.SetBlank(u'#');
    String text = u"1#3";
    mask.Format(text, true, false);
    EXPECT_EQ(text, u"1#3");
    EXPECT_EQ(mask.FullEmptyString(), u"###");
}

TEST_F(cxStandardMaskTest, Format2GivesTheEditValue) {
    struct TCase {
        String mask;
        String text;
        String value;
    };
    // Blanks become spaces, and literals go when the mask does not save them. A short text is not
    // padded to the mask: "(5__)" gives "5" and two spaces, not ten characters. Text past the last
    // position is cut, so "12345" gives "123".
    const TCase cases[] = {
        {u"000", u"1_3", u"1 3"},
        {u"000", u"12345", u"123"},
        {u"(999)000-0000;1;_", u"(555)123-4567", u"(555)123-4567"},
        {u"(999)000-0000;0;_", u"(555)123-4567", u"5551234567"},
        {u"(999)000-0000;0;_", u"(5__)", u"5  "},
        {u"(999)000-0000;1;_", u"(55", u"(55"},
        {u"", u"abc", u""},
    };
    TcxStandardMask mask;
    for (const TCase& c : cases) {
        mask.Compile(c.mask);
        String text = c.text;
        mask.Format2(text);
        EXPECT_EQ(text, c.value) << ::testing::PrintToString(c.mask) << " " << ::testing::PrintToString(c.text);
    }
}

TEST_F(cxStandardMaskTest, ValidityOfDisplayTexts) {
    struct TCase {
        String mask;
        String text;
        bool fullValid;
        bool valid;
    };
    // IsFullValid asks for a finished text, IsValid only for one that can still be completed. Thus
    // "12" in "000" passes just the second, while "1234" is too long for both. A blank stands only
    // for an editable position, never for a literal, so "x_z" fails against "xyz".
    const TCase cases[] = {
        {u"", u"", true, true},
        {u"", u"a", false, false},
        {u"#", u"_", true, true},   // a blank sign position may stay empty
        {u"#", u" ", true, true},
        {u"#", u"-", true, true},
        {u"#", u"x", false, false},
        {u"0", u"_", false, true},  // a required digit never may
        {u"0", u" ", false, true},
        {u"9", u"_", true, true},
        {u"000", u"12", false, true},
        {u"000", u"1234", false, false},
        {u"L", u"1", false, false},
        {u"L", u"\u00f1", true, true},
        {u"C", u" ", true, true},
        {u"C", u"_", true, true},
        {u"xyz", u"xyz", true, true},
        {u"xyz", u"xyZ", false, false},
        {u"xyz", u"x_z", false, false},
        {u"(999)000-0000", u"(___)123-4567", true, true},
        {u"(999)000-0000", u"(555)12_-4567", false, true},
    };
    TcxStandardMask mask;
    for (const TCase& c : cases) {
        mask.Compile(c.mask);
        // Both tests take a text they may rewrite, so each gets its own copy; otherwise IsValid
        // would judge what IsFullValid left behind.
        String full = c.text;
        String partial = c.text;
        EXPECT_EQ(mask.IsFullValid(full), c.fullValid) << ::testing::PrintToString(c.mask) << " " << ::testing::PrintToString(c.text);
        EXPECT_EQ(mask.IsValid(partial), c.valid) << ::testing::PrintToString(c.mask) << " " << ::testing::PrintToString(c.text);
    }
}

TEST_F(cxStandardMaskTest, ValidityConvertsTheTextsCase) {
    TcxStandardMask mask;
    mask.Compile(u">L<L");
    // The check also changes its argument: ">" raises the first letter and "<" lowers the second,
    // so "aB" comes back as "Ab". A caller that needs the original text must keep a copy.
    String text = u"aB";
    EXPECT_TRUE(mask.IsFullValid(text));
    EXPECT_EQ(text, u"Ab");
}

}  // namespace
