/*
 * Checks conversion between byte strings in a numbered code page and UTF-16 text, for single-byte,
 * multi-byte and Unicode pages. SetACP chooses a process-wide page, which calls use when they name
 * no page or pass CP_ACP; the fixture resets it after each test. Characters a page cannot hold
 * become '?', undecodable bytes mostly become U+FFFD, and an unsupported page number raises
 * EConvertError. The larger tests check encoder and decoder against each other, and the smaller
 * ones use fixed byte values.
 */
#include "platform/rtl/CodePage.h"

#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

#include <map>

namespace {

class CodePageTest : public ::testing::Test {
protected:
    // Runs even when a test stops early at a failed assertion, so a page set there does not carry
    // over into the next test.
    void TearDown() override { SetACP(1252); }
};

TEST_F(CodePageTest, ProcessAnsiCodePageDefaultsTo1252AndIsSettable) {
    EXPECT_EQ(GetACP(), 1252u);
    SetACP(1250);
    EXPECT_EQ(GetACP(), 1250u);
    EXPECT_EQ(AnsiToString("\x8A"), u"\x160");  // Š in 1250
    // CP_ACP is not stored as a page number here; it puts the default, 1252, back.
    SetACP(CP_ACP);
    EXPECT_EQ(GetACP(), 1252u);
    EXPECT_THROW(SetACP(12345), EConvertError);
    EXPECT_THROW(SetACP(CP_UTF16LE), EConvertError);  // not an 8-bit page
    // Both rejected calls must leave the current page as it was.
    EXPECT_EQ(GetACP(), 1252u);
}

TEST_F(CodePageTest, SingleBytePagesMapTheirUpperHalf) {
    struct Case { Cardinal cp; unsigned char byte; char16_t ch; };
    const Case cases[] = {
        {1252, 0x80, 0x20AC}, {1252, 0x8A, 0x0160}, {1252, 0x9F, 0x0178}, {1252, 0xF1, 0x00F1},
        {1252, 0x81, 0x0081},  // undefined: kept as the C1 control of the same value
        {1250, 0xB9, 0x0105}, {1251, 0xC0, 0x0410}, {1253, 0xC1, 0x0391}, {1254, 0xF0, 0x011F},
        {1255, 0xE0, 0x05D0}, {1256, 0xC7, 0x0627}, {1257, 0xE0, 0x0105}, {1258, 0xD2, 0x0309},
        {874, 0xA1, 0x0E01},  {874, 0xFF, 0xFFFD},  // undefined outside 0x80-0x9F
        {1253, 0xAA, 0xFFFD},
    };
    for (const auto& c : cases) {
        std::string byte(1, static_cast<char>(c.byte));
        EXPECT_EQ(AnsiToString(byte, c.cp), String(1, c.ch)) << c.cp << " byte " << int(c.byte);
        // U+FFFD stands for any undefined byte, so it cannot be turned back into the byte it came
        // from.
        if (c.ch != 0xFFFD) {
            EXPECT_EQ(StringToAnsi(String(1, c.ch), c.cp), byte) << c.cp;
        }
    }
}

TEST_F(CodePageTest, EveryByteOf1252SurvivesARoundTrip) {
    std::string all;
    // The loop includes the bytes 1252 leaves undefined; they survive because each decodes to the
    // control character of the same value.
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    EXPECT_EQ(StringToAnsi(AnsiToString(all, 1252), 1252), all);
}

// The encoder's look-up table against the page's decoding, for every character: a character
// the page holds goes to the lowest byte that decodes to it, any other to '?'. Checked by
// itself and appended after earlier bytes, in the page named and as the process page.
TEST_F(CodePageTest, SingleByteEncodingAgreesWithDecodingForEveryCharacter) {
    for (Cardinal cp : {874u, 1250u, 1251u, 1252u, 1253u, 1254u, 1255u, 1256u, 1257u, 1258u}) {
        std::map<char16_t, char> lowest;
        // Counting down lets a lower byte overwrite a higher one that decodes to the same
        // character, so the map ends up with the lowest.
        for (int b = 0xFF; b >= 0x80; --b) {
            const String c = AnsiToString(std::string(1, static_cast<char>(b)), cp);
            ASSERT_EQ(c.size(), 1u);
            if (c[0] != 0xFFFD) lowest[c[0]] = static_cast<char>(b);
        }
        String text;
        std::string expected;
        // The counter is wider than char16_t, which could never exceed 0xFFFF and would loop
        // forever.
        for (char32_t c = 0; c <= 0xFFFF; ++c) {
            // Surrogates are left out because U+DBFF followed by U+DC00 would form a pair and give
            // one '?' where this loop would expect two.
            if (c >= 0xD800 && c <= 0xDFFF) continue;
            text.push_back(static_cast<char16_t>(c));
            const auto held = lowest.find(static_cast<char16_t>(c));
            expected.push_back(c < 0x80 ? static_cast<char>(c) : held != lowest.end() ? held->second : '?');
        }
        EXPECT_EQ(StringToAnsi(text, cp), expected) << cp;
        AnsiString appended = "ab";
        AppendStringToAnsi(appended, text, cp);
        EXPECT_EQ(appended, "ab" + expected) << cp;
        SetACP(cp);
        EXPECT_EQ(StringToAnsi(text), expected) << cp;
        appended.clear();
        // The accented letter depends on the page, so its expected byte comes from StringToAnsi;
        // the emoji is a surrogate pair but must add a single '?'.
        AppendStringToAnsi(appended, u"x\x00E9\U0001F600", CP_ACP);
        EXPECT_EQ(appended, "x" + StringToAnsi(u"\x00E9", cp) + "?") << cp;
    }
    // Every byte decoded and encoded again, in one call, against the two calls.
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    for (Cardinal cp : {874u, 1250u, 1251u, 1252u, 1253u, 1254u, 1255u, 1256u, 1257u, 1258u, 932u, CP_UTF8}) {
        // The old content must be gone afterwards: AnsiRoundTrip replaces its output, whereas
        // AppendStringToAnsi adds to it.
        AnsiString back = "left over";
        AnsiRoundTrip(back, all, cp);
        EXPECT_EQ(back, StringToAnsi(AnsiToString(all, cp), cp)) << cp;
        SetACP(cp);
        // 0x81 is a lead byte in 932 and is invalid on its own in UTF-8, so this also covers
        // malformed input through CP_ACP.
        AnsiRoundTrip(back, "a\x81\xFF", CP_ACP);
        EXPECT_EQ(back, StringToAnsi(AnsiToString("a\x81\xFF", cp), cp)) << cp;
    }
    // Pages without a table of their own append what StringToAnsi gives.
    for (Cardinal cp : {932u, CP_UTF8, CP_LATIN1}) {
        AnsiString appended = "ab";
        AppendStringToAnsi(appended, u"\x3042\x00E9", cp);
        EXPECT_EQ(appended, "ab" + StringToAnsi(u"\x3042\x00E9", cp)) << cp;
    }
}

TEST_F(CodePageTest, UnmappableCharactersBecomeQuestionMarks) {
    EXPECT_EQ(StringToAnsi(u"a\x0416z", 1252), "a?z");            // Cyrillic in Western
    EXPECT_EQ(StringToAnsi(u"a\U0001F600z", 1252), "a?z");        // one '?' for a pair
    EXPECT_EQ(StringToAnsi(u"a\xD800z", 1252), "a?z");            // lone surrogate
    // Page 932 holds the Cyrillic letter as the two bytes 84 47, so only the emoji is replaced.
    EXPECT_EQ(StringToAnsi(u"a\x0416\U0001F600z", 932), "a\x84\x47?z");
    EXPECT_EQ(StringToAnsi(u"\x00E9", CP_ASCII), "?");
    EXPECT_EQ(StringToAnsi(u"\x0100", CP_LATIN1), "?");
}

TEST_F(CodePageTest, DoubleBytePagesGoThroughTheSystemConverter) {
    struct Case { Cardinal cp; std::string bytes; String text; };
    // Page 54936 needs four bytes for U+0080, so the table also covers sequences longer than two
    // bytes.
    const Case cases[] = {
        {932, "\x82\xA0", u"\x3042"},  // hiragana a
        {936, "\xC4\xE3", u"\x4F60"},
        {949, "\xB0\xA1", u"\xAC00"},
        {950, "\xA4\x40", u"\x4E00"},
        {54936, "\x81\x30\x81\x30", u"\x0080"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AnsiToString(c.bytes, c.cp), c.text) << c.cp;
        EXPECT_EQ(StringToAnsi(c.text, c.cp), c.bytes) << c.cp;
    }
    // A truncated lead byte and an invalid pair decode to replacement characters, not a crash.
    EXPECT_EQ(AnsiToString("a\x82", 932), u"a\xFFFD");
    // Only the first and last characters are checked, which leaves open how many replacement
    // characters the invalid pair produces.
    String text = AnsiToString(std::string("\x82\xA0\xFF\xFFz", 5), 932);
    EXPECT_EQ(text.front(), u'\x3042');
    EXPECT_EQ(text.back(), u'z');
    // Long input crosses the converter's internal buffer.
    std::string many;
    // Makes 6000 bytes for 3000 characters; a pair split or lost between two chunks would change
    // the result.
    for (int i = 0; i < 3000; ++i) many += "\x82\xA0";
    EXPECT_EQ(AnsiToString(many, 932), String(3000, u'\x3042'));
    EXPECT_EQ(StringToAnsi(String(3000, u'\x3042'), 932), many);
}

TEST_F(CodePageTest, Utf8AndUtf16Pages) {
    EXPECT_EQ(StringToAnsi(u"\x20AC", CP_UTF8), "\xE2\x82\xAC");
    EXPECT_EQ(AnsiToString("\xC3\xB1", CP_UTF8), u"\xF1");
    // The length is given because the text contains zero bytes, at which a plain literal would
    // end.
    EXPECT_EQ(StringToAnsi(u"AB", CP_UTF16LE), std::string("A\0B\0", 4));
    EXPECT_EQ(StringToAnsi(u"AB", CP_UTF16BE), std::string("\0A\0B", 4));
    EXPECT_EQ(AnsiToString(std::string("A\0B\0C", 5), CP_UTF16LE), u"AB");  // odd byte unused
    EXPECT_EQ(AnsiToString(std::string("\0A", 2), CP_UTF16BE), u"A");
}

TEST_F(CodePageTest, ConvertCodePageAndErrors) {
    // The conversion passes through Unicode: F1 decodes to U+00F1, which UTF-8 writes as C3 B1.
    // Below, C0 in 1251 is a Cyrillic letter that 1252 lacks, hence the '?'.
    EXPECT_EQ(ConvertCodePage("\xF1", 1252, CP_UTF8), "\xC3\xB1");
    EXPECT_EQ(ConvertCodePage("\x80\x81", 1252, 1252), "\x80\x81");
    EXPECT_EQ(ConvertCodePage("\xC0", 1251, 1252), "?");
    EXPECT_THROW(AnsiToString("x", 99), EConvertError);
    try {
        StringToAnsi(u"x", 99);
        // Reached only if nothing was thrown; FAIL also leaves the test.
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), u"Unsupported code page 99");
    }
}

TEST_F(CodePageTest, MaxCharSizeGivesTheWorstCase) {
    struct Case { Cardinal cp; Integer size; };
    // For CP_UTF16LE the size is that of one 16-bit unit, so a surrogate pair takes twice as much;
    // for CP_UTF8 it covers a whole character.
    const Case cases[] = {{1252, 1}, {874, 1}, {932, 2}, {949, 2}, {CP_UTF16LE, 2}, {CP_UTF8, 4}, {54936, 4}};
    for (const auto& c : cases) EXPECT_EQ(CodePageMaxCharSize(c.cp), c.size) << c.cp;
    SetACP(936);
    // CP_ACP is resolved to the process page at the time of the call, here 936 with two bytes.
    EXPECT_EQ(CodePageMaxCharSize(CP_ACP), 2);
    EXPECT_TRUE(IsValidCodePage(950));
    EXPECT_FALSE(IsValidCodePage(4242));
}

}  // namespace
