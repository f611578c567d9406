/*
 * Checks the text helpers against tables of literal results, one call per row, and Iif by the type
 * and value it returns. The tests share no state, so their order is free.
 */
#include "app/FuncGeneral.h"

#include "platform/rtl/CodePage.h"

#include <gtest/gtest.h>

namespace {

TEST(FuncGeneralTest, PaddingAndCutting) {
    struct Case { String got; String expected; };
    // Padding on the right also cuts: "0812" at width 2 keeps "08", while "8" becomes "80".
    // RellenaCeros pads on the left and never cuts here, so "1234567" at width 5 keeps its seven
    // digits.
    const Case cases[] = {
        {RellenaEspacios(u"ABCDEFGHIJKL", 9), u"ABCDEFGHI"},
        {RellenaEspacios(u"", 9), u"         "},
        {RellenaEspacios(u"B1234567", 9), u"B1234567 "},
        {RellenaEspacios(u"exacto", 6), u"exacto"},
        {RellenaCeros(u"123", 5), u"00123"},
        {RellenaCeros(u"1234567", 5), u"1234567"},
        {RellenaCeros(u"", 3), u"000"},
        {RellenaCaracter(u"8", 2, u'0'), u"80"},
        {RellenaCaracter(u"", 2, u'0'), u"00"},
        {RellenaCaracter(u"0812", 2, u'0'), u"08"},
        {RepiteCaracter(u'x', 3), u"xxx"},
        {RepiteCaracter(u'x', 0), u""},
        {RepiteCaracter(u'x', -4), u""},
        {Espacios(2), u"  "},
        {Derecha(u"12345678Z", 1), u"Z"},
        {Derecha(u"abc", 3), u"abc"},
        {Derecha(u"abc", 10), u"abc"},
        {Derecha(u"abc", 0), u""},
        {RellenaEspacios(u"Ñandú", 3), u"Ñan"},  // characters, not bytes
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << StringToUtf8(c.expected);
}

TEST(FuncGeneralTest, ReemplazaScansOnceLeftToRight) {
    struct Case { String find; String text; String replacement; String expected; };
    // In the third row the first two letters of "aaa" become "b"; the one left is too short to
    // match, giving "ba".
    const Case cases[] = {
        {u"-", u"B-12-345-678", u"", u"B12345678"},
        {u"a", u"banana", u"aa", u"baanaanaa"},  // replaced text is not scanned again
        {u"aa", u"aaa", u"b", u"ba"},
        {u"A", u"banana", u"x", u"banana"},      // case matters
        {u"", u"abc", u"x", u"abc"},             // nothing to find: unchanged, no endless loop
        {u"abc", u"", u"x", u""},
    };
    for (const auto& c : cases) EXPECT_EQ(Reemplaza(c.find, c.text, c.replacement), c.expected);
}

TEST(FuncGeneralTest, IifKeepsTheChosenValueAndItsType) {
    Variant text = Iif(true, Variant(u"sí"), Variant(3));
    EXPECT_EQ(VarType(text), varUString);
    EXPECT_EQ(VarToStr(text), u"sí");
    Variant number = Iif(false, Variant(u"sí"), Variant(3));
    EXPECT_EQ(VarType(number), varInteger);
    // A chosen Null stays Null and does not take the integer type of the other branch.
    EXPECT_TRUE(VarIsNull(Iif(false, Variant(1), Null())));
}

}  // namespace
