#include "platform/rtl/Collation.h"

#include "platform/rtl/CodePage.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(CollationTest, SpanishOrderPutsEnyeBetweenNAndO) {
    const String es = u"es-ES";
    // ñ is a letter of its own in Spanish: after every n, before o.
    EXPECT_LT(CollateCompareIn(es, u"n", u"ñ"), 0);
    EXPECT_LT(CollateCompareIn(es, u"ñ", u"o"), 0);
    EXPECT_LT(CollateCompareIn(es, u"nz", u"ña"), 0);
    EXPECT_GT(CollateCompareIn(es, u"caña", u"cano"), 0);
    EXPECT_GT(CollateCompareIn(es, u"caña", u"canz"), 0);
    // Accented vowels are the same letter with a secondary difference: "á" follows "a"
    // directly, before "b", and "ab" vs "áa" is decided by the letters first.
    EXPECT_LT(CollateCompareIn(es, u"a", u"á"), 0);
    EXPECT_LT(CollateCompareIn(es, u"á", u"b"), 0);
    EXPECT_GT(CollateCompareIn(es, u"ab", u"áa"), 0);
    EXPECT_EQ(CollateCompareIn(es, u"á", u"a", NORM_IGNORENONSPACE), 0);
}

TEST(CollationTest, FlagsSelectWhatIsIgnored) {
    const String es = u"es-ES";
    struct Case { std::u16string_view a, b; Cardinal flags; Integer expected; };
    const Case cases[] = {
        {u"Peña", u"peña", 0, 1},  // lower case first, as the platform sorts
        {u"Peña", u"peña", NORM_IGNORECASE, 0},
        {u"Peña", u"pena", NORM_IGNORECASE, 1},  // ñ is still another letter
        {u"José", u"jose", NORM_IGNORECASE, 1},
        {u"José", u"jose", NORM_IGNORECASE | NORM_IGNORENONSPACE, 0},
        {u"José", u"jose", NORM_IGNORENONSPACE, 1},  // case still counts
        {u"a.b,c", u"abc", NORM_IGNORESYMBOLS, 0},
        {u"a.b,c", u"abc", 0, -1},
        // Composed and decomposed accents are the same text.
        {u"e\x0301", u"\x00E9", 0, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(CollateCompareIn(es, c.a, c.b, c.flags), c.expected);
}

TEST(CollationTest, WordSortIgnoresHyphensUntilATie) {
    const String en = u"en-US";
    // Word sort: "co-op" sits with "coop", between "con" and "cop".
    EXPECT_GT(CollateCompareIn(en, u"co-op", u"con"), 0);
    EXPECT_LT(CollateCompareIn(en, u"co-op", u"cop"), 0);
    EXPECT_NE(CollateCompareIn(en, u"co-op", u"coop"), 0);  // a tie is still broken
    // String sort: the hyphen is a symbol that sorts before letters.
    EXPECT_LT(CollateCompareIn(en, u"co-op", u"con", SORT_STRINGSORT), 0);
}

TEST(CollationTest, CompareStringAnswersPlatformCodes) {
    const Char a[] = u"abc";
    const Char b[] = u"abd";
    EXPECT_EQ(CompareString(u"en-US", 0, a, -1, b, -1), CSTR_LESS_THAN);
    EXPECT_EQ(CompareString(u"en-US", 0, a, 2, b, 2), CSTR_EQUAL);
    EXPECT_EQ(CompareString(u"en-US", 0, b, 3, a, 3), CSTR_GREATER_THAN);
    EXPECT_EQ(CompareString(u"en-US", 0, nullptr, -1, a, 0), CSTR_EQUAL);
}

// Same-text checks answer what the collator answers, also where a locale makes two different
// spellings of plain letters one (Hungarian writes a doubled "cs" as "ccs").
TEST(CollationTest, SameTextFollowsTheLocale) {
    struct Case { const Char* locale; std::u16string_view a, b; bool same; };
    const Case cases[] = {
        {u"es-ES", u"NOMBRE", u"nombre", true},
        {u"es-ES", u"CP", u"CQ", false},
        {u"es-ES", u"CODIGO", u"CODIGO_", false},
        {u"es-ES", u"A_B", u"AB", false},
        {u"es-ES", u"$x#1", u"$X#1", true},
        {u"es-ES", u"Peña", u"PEÑA", true},
        {u"es-ES", u"Peña", u"pena", false},
        {u"es-ES", u"co-op", u"coop", false},
        {u"en-US", u"Domicilio", u"DOMICILIO", true},
        {u"hu-HU", u"ccs", u"cscs", true},
        {u"hu-HU", u"CCS", u"cscs", true},
        {u"hu-HU", u"ccs", u"csc", false},
    };
    for (const auto& c : cases) {
        SetCollationLocale(c.locale);
        EXPECT_EQ(CollateSame(c.a, c.b, NORM_IGNORECASE), c.same)
            << StringToUtf8(String(c.a)) << " / " << StringToUtf8(String(c.b)) << " in " << StringToUtf8(c.locale);
        EXPECT_EQ(CollateCompare(c.a, c.b, NORM_IGNORECASE) == 0, c.same);
    }
    SetCollationLocale(u"");
}

// Plain names (letters, digits, '_', '$', '#') are told apart by their letters without the
// collator only in a locale whose tailoring leaves every one of them, and every run of them,
// as the root order has it: Spanish tailors only "ñ" and "n" with a combining tilde, Hungarian
// and Danish tailor runs of plain letters ("cs", "aa").
TEST(CollationTest, PlainNamesGoByTheirLettersWhereTheLocaleLeavesThemAlone) {
    const std::pair<const Char*, bool> cases[] = {
        {u"en-US", true}, {u"es-ES", true}, {u"hu-HU", false}, {u"da-DK", false}};
    for (const auto& [locale, byLetters] : cases) {
        SetCollationLocale(locale);
        EXPECT_EQ(PlainNamesCollateByLetters(), byLetters) << StringToUtf8(locale);
    }
    SetCollationLocale(u"");
}

// The environment is read when the process locale is chosen, not by each comparison: a
// change to it counts from the next time the locale goes back to the environment's.
TEST(CollationTest, ProcessLocaleComesFromTheEnvironmentReadWhenChosen) {
    const char* saved = std::getenv("LC_ALL");
    std::string keep = saved ? saved : "";
    setenv("LC_ALL", "es_ES.UTF-8", 1);
    SetCollationLocale(u"");
    EXPECT_EQ(CollationLocale(), u"es-ES");
    EXPECT_GT(CollateCompare(u"ña", u"nz"), 0);
    setenv("LC_ALL", "C", 1);
    EXPECT_EQ(CollationLocale(), u"es-ES");
    EXPECT_GT(CollateCompare(u"ña", u"nz"), 0);
    SetCollationLocale(u"");
    EXPECT_EQ(CollationLocale(), u"en-US");
    EXPECT_LT(CollateCompare(u"ña", u"nz"), 0);
    SetCollationLocale(u"es-ES");
    EXPECT_EQ(CollationLocale(), u"es-ES");
    EXPECT_GT(CollateCompare(u"ña", u"nz"), 0);
    if (saved) setenv("LC_ALL", keep.c_str(), 1);
    else unsetenv("LC_ALL");
    SetCollationLocale(u"");
}

}  // namespace
