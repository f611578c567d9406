/*
 * Checks Format and FmtStr directive by directive, mostly through tables of format, argument and
 * expected text. Arguments travel as TVarRec, whose kind follows from the C++ type; that kind
 * decides which directives accept the value. Separators and currency layout come from the settings
 * given as the last argument, here En or Es. Results are compared as UTF-8 so that a failure
 * prints readably. Bad formats and unsuitable arguments must end in EConvertError.
 */
#include "platform/rtl/Format.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"

#include "tests/platform/rtl/FormatTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// For integers the precision is a minimum number of digits, filled with zeros after the sign, and
// the width is then filled with blanks: %8.4d of 5 becomes 0005 and then gets four blanks in
// front. %u and %x show a negative value at the width of its type, so -1 under %u gives 4294967295
// as an Integer but 18446744073709551615 as an Int64.
TEST(FormatTest, IntegerDirectives) {
    struct Case {
        const char16_t* format;
        TVarRec arg;
        const char* expected;
    } cases[] = {
        {u"%d", 42, "42"},
        {u"%d", -42, "-42"},
        {u"%5d", 42, "   42"},
        {u"%-5d|", 42, "42   |"},
        {u"%.4d", -5, "-0005"},
        {u"%8.4d", 5, "    0005"},
        {u"%.1d", 123, "123"},
        {u"%d", Int64(-9223372036854775807LL - 1), "-9223372036854775808"},
        {u"%d", UInt64(18446744073709551615ULL), "18446744073709551615"},
        {u"%d", Cardinal(4000000000U), "4000000000"},
        {u"%u", -1, "4294967295"},
        {u"%u", Int64(-1), "18446744073709551615"},
        {u"%x", 255, "FF"},
        {u"%X", -1, "FFFFFFFF"},
        {u"%.4x", 10, "000A"},
        {u"%x", Int64(-2), "FFFFFFFFFFFFFFFE"},
        {u"%D", 7, "7"},
    };
    for (const Case& c : cases) EXPECT_EQ(U8(Format(c.format, {c.arg}, En)), c.expected) << U8(c.format);
}

// For text the precision cuts and the width pads, in that order: %-7.2s turns héllo into hé and
// then adds five blanks. Both count characters, not UTF-8 bytes, so é counts once.
TEST(FormatTest, TextDirectives) {
    String owned = u"héllo";
    EXPECT_EQ(U8(Format(u"[%s]", {owned})), "[héllo]");
    EXPECT_EQ(U8(Format(u"[%s]", {u"lit"})), "[lit]");
    EXPECT_EQ(U8(Format(u"[%s]", {Char(u'ñ')})), "[ñ]");
    EXPECT_EQ(U8(Format(u"[%s]", {std::u16string_view(u"view")})), "[view]");
    // A null character pointer formats as empty text.
    EXPECT_EQ(U8(Format(u"[%s]", {static_cast<const Char*>(nullptr)})), "[]");
    EXPECT_EQ(U8(Format(u"[%.2s]", {owned})), "[hé]");
    EXPECT_EQ(U8(Format(u"[%.9s]", {owned})), "[héllo]");
    EXPECT_EQ(U8(Format(u"[%7s]", {owned})), "[  héllo]");
    EXPECT_EQ(U8(Format(u"[%-7s]", {owned})), "[héllo  ]");
    EXPECT_EQ(U8(Format(u"[%-7.2s]", {owned})), "[hé     ]");
    EXPECT_EQ(U8(Format(u"100%% %s", {u"ok"})), "100% ok");
    EXPECT_EQ(U8(Format(u"no directives", {})), "no directives");
}

TEST(FormatTest, FloatDirectivesFollowTheSettings) {
    struct Case {
        const char16_t* format;
        TVarRec arg;
        const char* es;
        const char* en;
    } cases[] = {
        {u"%f", 1234.5678, "1234,57", "1234.57"},
        {u"%.0f", 2.5, "3", "3"},
        {u"%.3f", 0.0005, "0,001", "0.001"},
        {u"%f", -0.001, "0,00", "0.00"},
        {u"%10.1f", -3.14159, "      -3,1", "      -3.1"},
        {u"%e", 1234.5, "1,23450000000000E+003", "1.23450000000000E+003"},
        {u"%.3e", -0.000123456, "-1,23E-004", "-1.23E-004"},
        {u"%g", 0.1 + 0.2, "0,3", "0.3"},
        {u"%g", 1234.5, "1234,5", "1234.5"},
        {u"%g", 1e20, "1E020", "1E020"},
        {u"%.3g", 1234.5, "1,23E003", "1.23E003"},
        {u"%n", 1234567.891, "1.234.567,89", "1,234,567.89"},
        {u"%.0n", 1234567.891, "1.234.568", "1,234,568"},
        {u"%m", 1234.5, "1.234,50 €", "$1,234.50"},
        {u"%m", -1234.5, "-1.234,50 €", "($1,234.50)"},
        {u"%.0m", 7.0, "7 €", "$7"},
        {u"%m", Currency::FromRaw(12345678), "1.234,57 €", "$1,234.57"},
        {u"%.4f", Currency::FromRaw(-5), "-0,0005", "-0.0005"},
        {u"%f", 1.0f, "1,00", "1.00"},
        {u"%f", 1.5L, "1,50", "1.50"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(U8(Format(c.format, {c.arg}, Es)), c.es) << U8(c.format);
        EXPECT_EQ(U8(Format(c.format, {c.arg}, En)), c.en) << U8(c.format);
    }
}

TEST(FormatTest, IndexesAndStarArguments) {
    EXPECT_EQ(U8(Format(u"%1:s %0:s", {u"a", u"b"})), "b a");
    // An explicit index also moves the position for the directives after it: 1 gives b, the next
    // takes c, index 0 gives a, and the next takes b again.
    EXPECT_EQ(U8(Format(u"%1:s %s %0:s %s", {u"a", u"b", u"c"})), "b c a b");
    EXPECT_EQ(U8(Format(u"%*d|", {5, 42})), "   42|");
    EXPECT_EQ(U8(Format(u"%-*d|", {5, 42})), "42   |");
    // A negative width taken from an argument means left alignment, as if the directive had a
    // minus sign.
    EXPECT_EQ(U8(Format(u"%*d|", {-5, 42})), "42   |");
    EXPECT_EQ(U8(Format(u"%.*f", {3, 3.14159}, En)), "3.142");
    // Stars take their arguments in order before the value does: width 8, precision 1, then 2.25,
    // which rounds to 2.3.
    EXPECT_EQ(U8(Format(u"%*.*f|", {8, 1, 2.25}, En)), "     2.3|");
    // A star can supply the index as well: the first argument, 1, selects the second one.
    EXPECT_EQ(U8(Format(u"%*:s", {1, u"x"})), "x");
    EXPECT_EQ(U8(Format(u"%0:s%0:s", {u"ab"})), "abab");
}

// Pointers print as sixteen upper-case hex digits padded with zeros, and null as all zeros.
TEST(FormatTest, PointerDirective) {
    EXPECT_EQ(U8(Format(u"%p", {reinterpret_cast<const void*>(0xABCDEF)})), "0000000000ABCDEF");
    EXPECT_EQ(U8(Format(u"%p", {nullptr})), "0000000000000000");
}

// There is no conversion between kinds: %f refuses an integer, %d refuses a float or numeric text,
// and a Boolean fits neither %s nor %d. A format that ends in the middle of a directive, or has a
// width too large to hold, raises the same error.
TEST(FormatTest, MismatchedArgumentsAndMalformedDirectives) {
    struct Case {
        const char16_t* format;
        TVarRec arg;
    } invalid[] = {
        {u"%d", 1.5},       {u"%d", u"12"},   {u"%x", Currency(1)}, {u"%s", 12},
        {u"%f", 12},        {u"%e", u"x"},    {u"%p", 12},          {u"%s", true},
        {u"%d", true},      {u"%", 1},        {u"%5", 1},           {u"%q", 1},
        {u"%.", 1},         {u"%-", 1},       {u"%*d", 1.5},        {u"%99999999999d", 1},
    };
    for (const Case& c : invalid) {
        try {
            // The spare second argument makes sure that "%*d" fails because 1.5 cannot be a width,
            // not because arguments ran out.
            Format(c.format, {c.arg, 0});
            ADD_FAILURE() << U8(c.format);
        } catch (const EConvertError& e) {
            EXPECT_EQ(U8(e.Message()), "Format '" + U8(c.format) + "' invalid or incompatible with argument");
        }
    }
    try {
        Format(u"%d and %d", {1});
        ADD_FAILURE();
    } catch (const EConvertError& e) {
        // When arguments run out the message quotes just the directive that found none, not the
        // whole format as the other error does.
        EXPECT_EQ(U8(e.Message()), "No argument for format '%d'");
    }
    EXPECT_THROW(Format(u"%3:d", {1, 2}), EConvertError);
    EXPECT_THROW(Format(u"%*d", {}), EConvertError);
}

// Small unsigned types fit an Integer, but Cardinal goes to Int64 so that values above 2147483647
// stay positive. UInt64 has a kind of its own for the same reason.
TEST(FormatTest, ArgumentKindsFollowTheArgumentType) {
    const String text = u"s";
    struct Case {
        TVarRec arg;
        TVarRec::TKind kind;
    } cases[] = {
        {Integer(-1), TVarRec::vtInteger},   {Word(65535), TVarRec::vtInteger},
        {Byte(255), TVarRec::vtInteger},     {Cardinal(4294967295U), TVarRec::vtInt64},
        {Int64(1), TVarRec::vtInt64},        {UInt64(1), TVarRec::vtUInt64},
        {1.0, TVarRec::vtExtended},          {Currency(1), TVarRec::vtCurrency},
        {text, TVarRec::vtUnicodeString}, {u"s", TVarRec::vtPWideChar},
        {Char(u's'), TVarRec::vtWideChar},   {false, TVarRec::vtBoolean},
        {nullptr, TVarRec::vtPointer},
    };
    for (const Case& c : cases) EXPECT_EQ(c.arg.VType(), c.kind) << (&c - cases);
    EXPECT_EQ(U8(Format(u"%d %d", {Word(65535), Cardinal(4294967295U)})), "65535 4294967295");
}

TEST(FormatTest, SpanAndFmtStrForms) {
    TVarRec args[] = {1, u"two"};
    EXPECT_EQ(U8(Format(u"%d-%s", std::span<const TVarRec>(args))), "1-two");
    String out = u"old";
    // FmtStr replaces what the string held. 0.125 is exact in binary, so this is a true tie and
    // rounds up to 0.13.
    FmtStr(out, u"%.2f", {0.125}, En);
    EXPECT_EQ(U8(out), "0.13");
}

}  // namespace
