/*
 * Pins the results of the string routines with literal inputs and small case tables, in both
 * UTF-16 and 8-bit forms where a routine is called with each. Positions count from 1 and a search
 * that finds nothing gives 0. The tests share process-wide settings: those that fold 8-bit letters
 * call SetACP(1252) first, and the collation test sets its own locale and resets it. Several
 * tables pair the same input with a Try, a Def and a raising form, so a change to one parser shows
 * in each of them.
 */
#include "platform/rtl/Strings.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Collation.h"
#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

namespace {

TEST(StringsTest, PosFindsOneBasedPositionsFromAnOffset) {
    struct Case { std::u16string_view sub, s; Integer offset, expected; };
    // The result counts from the start of the string, not from the offset: searching "abcabc" for
    // "b" from 3 skips the match at 2 and gives 5. An empty pattern, an offset of 0 and an offset
    // past the end all give 0 rather than an error.
    const Case cases[] = {
        {u"b", u"abcabc", 1, 2},  {u"b", u"abcabc", 3, 5},   {u"abc", u"abcabc", 2, 4}, {u"x", u"abc", 1, 0},
        {u"", u"abc", 1, 0},      {u"a", u"abc", 0, 0},      {u"a", u"abc", 4, 0},      {u"c", u"abc", 3, 3},
        {u"abcd", u"abc", 1, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Pos(c.sub, c.s, c.offset), c.expected) << String(c.sub).size() << " at " << c.offset;
        EXPECT_EQ(PosEx(c.sub, c.s, c.offset), c.expected);
    }
    EXPECT_EQ(Pos("lo", "hello"), 4);
}

TEST(StringsTest, CopyDeleteInsertClampLikeTheHost) {
    EXPECT_EQ(Copy(u"abcdef", 2, 3), u"bcd");
    EXPECT_EQ(Copy(u"abcdef", 0, 2), u"ab");  // index below 1 starts at the first character
    EXPECT_EQ(Copy(u"abcdef", -5, 2), u"ab");
    // A count that runs past the end is clipped: from position 5 of six characters only "ef" is
    // left.
    EXPECT_EQ(Copy(u"abcdef", 5, 100), u"ef");
    EXPECT_EQ(Copy(u"abcdef", 7, 1), u"");
    EXPECT_EQ(Copy(u"abcdef", 2, -1), u"");
    EXPECT_EQ(Copy("abc", 2, 5), "bc");
    EXPECT_EQ(MidStr(u"abcdef", 3, 2), u"cd");
    EXPECT_EQ(LeftStr(u"abc", 5), u"abc");
    EXPECT_EQ(RightStr(u"abcdef", 2), u"ef");
    EXPECT_EQ(RightStr(u"ab", 5), u"ab");
    EXPECT_EQ(RightStr(u"ab", -1), u"");

    // The same string is edited step by step, so each expectation depends on the calls above it.
    // Delete(2, 2) takes "bc" out of "abcdef" and leaves "adef".
    String s = u"abcdef";
    Delete(s, 2, 2);
    EXPECT_EQ(s, u"adef");
    // Unlike Copy, Delete does not pull an index below 1 up to the first character; index 0 leaves
    // the string alone, as does 5, one past the end of "adef".
    Delete(s, 0, 2);  // outside: nothing
    Delete(s, 5, 1);
    Delete(s, 1, 0);
    EXPECT_EQ(s, u"adef");
    Delete(s, 3, 100);
    EXPECT_EQ(s, u"ad");

    Insert(u"XY", s, 2);
    EXPECT_EQ(s, u"aXYd");
    // Insert clamps its position instead: -3 puts the text in front and 100 appends it.
    Insert(u"<", s, -3);
    Insert(u">", s, 100);
    EXPECT_EQ(s, u"<aXYd>");
    AnsiString a = "ad";
    Insert("bc", a, 2);
    EXPECT_EQ(a, "abcd");
}

TEST(StringsTest, TrimRemovesControlCharactersAndSpaces) {
    EXPECT_EQ(Trim(u" \t\r\n ab c\x01 "), u"ab c");
    EXPECT_EQ(TrimLeft(u"  ab  "), u"ab  ");
    EXPECT_EQ(TrimRight(u"  ab  "), u"  ab");
    EXPECT_EQ(Trim(u"\x1F\x1F"), u"");
    EXPECT_EQ(Trim(u"\xA0x\xA0"), u"\xA0x\xA0");  // no-break space is not trimmed
    EXPECT_EQ(Trim("  \xF1  "), "\xF1");           // 8-bit characters above 0x7F are kept
}

TEST(StringsTest, CaseConversionAsciiAndUnicode) {
    // Only ASCII letters change here, so ñ and Ñ keep their case while their neighbours are
    // converted; the Ansi forms below also convert accented letters.
    EXPECT_EQ(UpperCase(u"año Ñu"), u"AñO ÑU");
    EXPECT_EQ(LowerCase(u"AÑO"), u"aÑo");
    EXPECT_EQ(AnsiUpperCase(u"año ñu é"), u"AÑO ÑU É");
    EXPECT_EQ(AnsiLowerCase(u"AÑO ÉL"), u"año él");
    SetACP(1252);
    EXPECT_EQ(AnsiUpperCase("a\xF1o"), "A\xD1O");  // ñ -> Ñ in 1252
}

TEST(StringsTest, OrdinalAndAsciiComparisons) {
    EXPECT_EQ(CompareStr(u"abc", u"abc"), 0);
    EXPECT_LT(CompareStr(u"ABC", u"abc"), 0);
    EXPECT_LT(CompareStr(u"ab", u"abc"), 0);
    EXPECT_GT(CompareStr(u"b", u"abc"), 0);
    EXPECT_EQ(CompareText(u"HeLLo", u"hello"), 0);
    EXPECT_NE(CompareText(u"Ñ", u"ñ"), 0);  // only ASCII letters fold
    // '_' is 0x5F, above 'B' (0x42) but below 'b' (0x62), so folding to lower case instead would
    // reverse this result.
    EXPECT_GT(CompareText(u"a_", u"ab"), 0);  // letters fold to upper case, so '_' sorts after them
    EXPECT_TRUE(SameText(u"ABC", u"abc"));
    EXPECT_FALSE(SameText(u"ABC", u"abcd"));
    EXPECT_TRUE(SameText("Key", "KEY"));
    EXPECT_FALSE(SameStr(u"a", u"A"));
    // Every code unit counts, both its bytes, and so does the length.
    EXPECT_TRUE(SameStr(u"", u""));
    EXPECT_TRUE(SameStr(u"SELECT * FROM T", u"SELECT * FROM T"));
    EXPECT_FALSE(SameStr(u"SELECT * FROM T", u"SELECT * FROM U"));
    EXPECT_FALSE(SameStr(u"SELECT", u"SELECT "));
    // These two share the low byte 0x41, and the next pair holds the same two bytes in swapped
    // order, so a comparison that drops or reorders bytes would wrongly call them equal.
    EXPECT_FALSE(SameStr(u"\u0141", u"\u0041"));
    EXPECT_FALSE(SameStr(u"\u0141", u"\u4101"));
}

TEST(StringsTest, LocaleAwareComparisonsFollowTheCollation) {
    SetCollationLocale(u"es-ES");
    // The locale outlives the test, so the guard resets it on leaving the scope; otherwise later
    // tests would run under es-ES.
    auto restore = Finally([] { SetCollationLocale(u""); });
    EXPECT_LT(AnsiCompareStr(u"a", u"B"), 0);  // alphabetical, not ordinal
    // In Spanish ñ is a letter of its own after n. Treated as an accented n, "ña" would sort
    // before "nz".
    EXPECT_LT(AnsiCompareStr(u"nz", u"ña"), 0);
    EXPECT_EQ(AnsiCompareText(u"ÑANDÚ", u"ñandú"), 0);
    EXPECT_NE(AnsiCompareStr(u"ÑANDÚ", u"ñandú"), 0);
    EXPECT_TRUE(AnsiSameText(u"Árbol", u"árbol"));
    // Ignoring case does not mean ignoring accents: a and á remain different.
    EXPECT_FALSE(AnsiSameText(u"arbol", u"árbol"));
    SetACP(1252);
    // The literals are split because a hex escape swallows every hex digit that follows it, and
    // both A and a are hex digits.
    EXPECT_EQ(AnsiCompareText("\xD1" "A", "\xF1" "a"), 0);  // 8-bit text is read in the ANSI page
}

TEST(StringsTest, PrefixSuffixAndContainment) {
    EXPECT_TRUE(StartsStr(u"ab", u"abc"));
    EXPECT_FALSE(StartsStr(u"AB", u"abc"));
    EXPECT_TRUE(StartsText(u"AB", u"abc"));
    EXPECT_TRUE(EndsText(u"BC", u"abc"));
    // The suffix is the first argument; one longer than the text cannot match, even though the
    // text is contained in it.
    EXPECT_FALSE(EndsText(u"abcd", u"bcd"));
    EXPECT_TRUE(EndsStr(u"", u"abc"));
    EXPECT_TRUE(ContainsText(u"Año Fiscal", u"FISC"));
    EXPECT_TRUE(ContainsText(u"AÑO", u"ño"));
    EXPECT_FALSE(ContainsStr(u"abc", u"B"));
}

TEST(StringsTest, StringReplaceFlags) {
    EXPECT_EQ(StringReplace(u"a-b-c", u"-", u"+", {}), u"a+b-c");
    EXPECT_EQ(StringReplace(u"a-b-c", u"-", u"+", {rfReplaceAll}), u"a+b+c");
    // Both X and x match, and each becomes "yy" as written; the replacement does not take on the
    // case of what it replaces.
    EXPECT_EQ(StringReplace(u"Xaxa", u"x", u"yy", {rfReplaceAll, rfIgnoreCase}), u"yyayya");
    EXPECT_EQ(StringReplace(u"Xaxa", u"x", u"y", {rfReplaceAll}), u"Xaya");
    // An empty pattern matches nothing, so the text comes back unchanged.
    EXPECT_EQ(StringReplace(u"abc", u"", u"z", {rfReplaceAll}), u"abc");
    // Replacement text is never searched again.
    EXPECT_EQ(StringReplace(u"aa", u"a", u"aa", {rfReplaceAll}), u"aaaa");
    EXPECT_EQ(StringReplace(u"ÑA ña", u"ñ", u"n", {rfReplaceAll, rfIgnoreCase}), u"nA na");
    SetACP(1252);
    EXPECT_EQ(StringReplace("\xD1" "A \xF1" "a", "\xF1", "n", {rfReplaceAll, rfIgnoreCase}), "nA na");
    EXPECT_EQ(StringReplace("a.b.c", ".", "", {rfReplaceAll}), "abc");
}

TEST(StringsTest, BuildingHelpers) {
    EXPECT_EQ(StringOfChar(u'x', 3), u"xxx");
    EXPECT_EQ(StringOfChar('x', -1), "");
    EXPECT_EQ(DupeString(u"ab", 3), u"ababab");
    EXPECT_EQ(DupeString(u"ab", 0), u"");
    EXPECT_EQ(ReverseString(u"abc"), u"cba");
    // The pair U+1F600 stays a valid pair after reversal.
    EXPECT_EQ(ReverseString(u"a\U0001F600b"), u"b\U0001F600a");
    // Any character of the first argument counts as a delimiter, and the last one found wins: the
    // slash is at 2, the backslash at 4.
    EXPECT_EQ(LastDelimiter(u"/\\", u"a/b\\c.txt"), 4);
    EXPECT_EQ(LastDelimiter(u".", u"abc"), 0);
    EXPECT_TRUE(IsDelimiter(u",;", u"a;b", 2));
    EXPECT_FALSE(IsDelimiter(u",;", u"a;b", 4));
    EXPECT_FALSE(IsDelimiter(u",;", u"a;b", 0));
    EXPECT_TRUE(CharInSet(u'a', "abc"));
    EXPECT_FALSE(CharInSet(u'\x161', "a"));  // above 0xFF: never in an 8-bit set
    // Two delimiters in a row enclose an empty item, and a trailing one adds an empty item at the
    // end, yet an empty input yields no items at all.
    EXPECT_EQ(SplitString(u"a,,b;c", u",;"), (TStringDynArray{u"a", u"", u"b", u"c"}));
    EXPECT_EQ(SplitString(u"a,", u","), (TStringDynArray{u"a", u""}));
    EXPECT_TRUE(SplitString(u"", u",").empty());
}

TEST(StringsTest, AdjustLineBreaksNormalisesEveryBreak) {
    // A lone CR, a lone LF, CR LF and LF CR each count as one break, so the "\n\r" before e
    // becomes a single CR LF and not two.
    EXPECT_EQ(AdjustLineBreaks(u"a\rb\nc\r\nd\n\re"), u"a\r\nb\r\nc\r\nd\r\ne");
    EXPECT_EQ(AdjustLineBreaks(u"a\r\n\r\nb", tlbsLF), u"a\n\nb");
    EXPECT_EQ(AdjustLineBreaks("x\n"), "x\r\n");
}

TEST(StringsTest, QuotingAndDequoting) {
    EXPECT_EQ(QuotedStr(u"it's"), u"'it''s'");
    EXPECT_EQ(AnsiQuotedStr(u"say \"hi\"", u'"'), u"\"say \"\"hi\"\"\"");
    EXPECT_EQ(AnsiQuotedStr(u"", u'"'), u"\"\"");

    // The view is passed by reference and moved past the closing quote, so a caller can go on
    // parsing from there. Text without an opening quote leaves the view where it was, and a
    // missing closing quote consumes everything.
    std::u16string_view src = u"'a''b' rest";
    EXPECT_EQ(AnsiExtractQuotedStr(src, u'\''), u"a'b");
    EXPECT_EQ(src, u" rest");
    std::u16string_view plain = u"abc";
    EXPECT_EQ(AnsiExtractQuotedStr(plain, u'\''), u"");
    EXPECT_EQ(plain, u"abc");
    std::u16string_view open = u"'abc";
    EXPECT_EQ(AnsiExtractQuotedStr(open, u'\''), u"abc");
    EXPECT_TRUE(open.empty());

    struct Case { std::u16string_view in, out; };
    // Dequoting is stricter than extracting about a missing closing quote: "'abc" comes back
    // whole, quote included. Text after the closing quote is dropped, so "'ab'c" gives "ab".
    const Case cases[] = {
        {u"'abc'", u"abc"}, {u"'a''b'", u"a'b"}, {u"abc", u"abc"}, {u"'abc", u"'abc"},
        {u"''", u""},       {u"'ab'c", u"ab"},   {u"", u""},
    };
    for (const auto& c : cases) EXPECT_EQ(AnsiDequotedStr(c.in, u'\''), c.out);
}

TEST(StringsTest, IntegerFormatting) {
    // The minimum is written as a subtraction because C++ has no negative literals: 2147483648
    // would be read first, and it does not fit an int.
    EXPECT_EQ(IntToStr(Integer(-2147483647 - 1)), u"-2147483648");
    EXPECT_EQ(IntToStr(Int64(-9223372036854775807LL - 1)), u"-9223372036854775808");
    EXPECT_EQ(IntToStr(0), u"0");
    EXPECT_EQ(UIntToStr(Cardinal(4294967295u)), u"4294967295");
    EXPECT_EQ(UIntToStr(UInt64(18446744073709551615ULL)), u"18446744073709551615");
    EXPECT_EQ(IntToHex(255, 4), u"00FF");
    // The digit count is a minimum width, not a limit: 255 is padded to "00FF", but -1 keeps all
    // eight digits of its 32 bits.
    EXPECT_EQ(IntToHex(-1, 2), u"FFFFFFFF");
    EXPECT_EQ(IntToHex(Int64(-1), 0), u"FFFFFFFFFFFFFFFF");
    EXPECT_EQ(IntToHex(0, 0), u"0");
}

TEST(StringsTest, IntegerParsing) {
    struct Case { std::u16string_view text; bool ok; Integer value; };
    // Leading spaces are accepted, trailing ones are not, and a sign goes before the hex prefix.
    // Hex is read as a 32-bit pattern, so $FFFFFFFF is -1 and $100000000, which needs 33 bits,
    // fails; decimal must fit the signed range.
    const Case cases[] = {
        {u"123", true, 123},          {u"-123", true, -123},        {u"+7", true, 7},
        {u"  42", true, 42},          {u"42 ", false, 0},           {u"$FF", true, 255},
        {u"0x1f", true, 31},          {u"x10", true, 16},           {u"-$10", true, -16},
        {u"$FFFFFFFF", true, -1},     {u"$100000000", false, 0},    {u"2147483647", true, 2147483647},
        {u"2147483648", false, 0},    {u"-2147483648", true, -2147483647 - 1},
        {u"-2147483649", false, 0},   {u"", false, 0},              {u"-", false, 0},
        {u"$", false, 0},             {u"12a", false, 0},           {u"1.0", false, 0},
    };
    for (const auto& c : cases) {
        Integer v = 0;
        EXPECT_EQ(TryStrToInt(c.text, v), c.ok) << StringToUtf8(c.text);
        if (c.ok) {
            EXPECT_EQ(v, c.value) << StringToUtf8(c.text);
        }
        // -99 appears nowhere in the table, so a fallback cannot be mistaken for a parsed value.
        EXPECT_EQ(StrToIntDef(c.text, -99), c.ok ? c.value : -99);
    }
    Int64 big = 0;
    EXPECT_TRUE(TryStrToInt64(u"9223372036854775807", big));
    EXPECT_EQ(big, 9223372036854775807LL);
    EXPECT_FALSE(TryStrToInt64(u"9223372036854775808", big));
    EXPECT_EQ(StrToInt64(u"$FFFFFFFFFFFFFFFF"), -1);
    EXPECT_EQ(StrToInt64Def(u"zz", 5), 5);

    try {
        StrToInt(u"12x");
        FAIL() << "no error";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), u"'12x' is not a valid integer value");
    }
    EXPECT_THROW(StrToInt64(u""), EConvertError);
}

TEST(StringsTest, Booleans) {
    EXPECT_EQ(BoolToStr(true), u"-1");
    EXPECT_EQ(BoolToStr(false), u"0");
    EXPECT_EQ(BoolToStr(true, true), u"True");
    EXPECT_EQ(BoolToStr(false, true), u"False");
    struct Case { std::u16string_view text; bool ok, value; };
    // Words match in any case and may have spaces around them; a number is true when it is not
    // zero, so "2" is true.
    const Case cases[] = {
        {u"true", true, true}, {u" FALSE ", true, false}, {u"0", true, false}, {u"-1", true, true},
        {u"2", true, true},    {u"yes", false, false},    {u"", false, false},
    };
    for (const auto& c : cases) {
        // Starting from the opposite of the expected value makes the test fail if a successful
        // parse leaves v unwritten.
        bool v = !c.value;
        EXPECT_EQ(TryStrToBool(c.text, v), c.ok) << StringToUtf8(c.text);
        if (c.ok) {
            EXPECT_EQ(v, c.value);
        }
    }
    EXPECT_TRUE(StrToBoolDef(u"?", true));
    try {
        StrToBool(u"maybe");
        FAIL() << "no error";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), u"'maybe' is not a valid boolean value");
    }
}

}  // namespace
