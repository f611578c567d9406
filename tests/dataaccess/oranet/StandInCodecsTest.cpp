// The stand-in's own wire codecs against the direct client's, on fixed byte vectors: both
// sides must read each other's bytes alike, and each must give the bytes the formats define.
#include "dataaccess/oranet/NetCharset.h"
#include "dataaccess/oranet/NetDateTime.h"
#include "dataaccess/oranet/NetNumber.h"
#include "dataaccess/oranet/OraCrypt.h"

#include "testserver/OraWireCharset.h"
#include "testserver/OraWireCrypt.h"
#include "testserver/OraWireNumber.h"
#include "testserver/OraTemporal.h"

#include "platform/rtl/CodePage.h"

#include <gtest/gtest.h>

namespace {

TEST(StandInCodecs, NumbersAgreeOnBytesAndText) {
    struct Case {
        const char* text;
        std::vector<Byte> bytes;
    };
    const Case cases[] = {
        {"0", {0x80}},
        {"1", {0xC1, 2}},
        {"-1", {0x3E, 100, 102}},
        {"100", {0xC2, 2}},
        {"123.45", {0xC2, 2, 24, 46}},
        {"-123.45", {0x3D, 100, 78, 56, 102}},
        {"0.5", {0xC0, 51}},
        {"0.05", {0xC0, 6}},
        {"-0.0001", {0x40, 100, 102}},
        {"9223372036854775807", {0xCA, 10, 23, 34, 73, 4, 69, 55, 78, 59, 8}},
        {"-9223372036854775808", {0x35, 92, 79, 68, 29, 98, 33, 47, 24, 43, 93, 102}},
        // The limits of the form: twenty base-100 digits, the largest and smallest exponents.
        {"1234567890123456789012345678901234567890", {0xD4, 13, 35, 57, 79, 91, 13, 35, 57, 79, 91, 13, 35, 57, 79, 91,
                                                      13, 35, 57, 79, 91}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(OraWireNumberFromText(c.text), c.bytes);
        EXPECT_EQ(TNetNumber::Parse(c.text, TFormatSettings::Invariant()), TBytes(c.bytes.begin(), c.bytes.end()));
        EXPECT_EQ(OraWireNumberToText(c.bytes), c.text);
        EXPECT_EQ(TNetNumber::ToString(TBytes(c.bytes.begin(), c.bytes.end()), TFormatSettings::Invariant()), c.text);
    }
    // The largest and smallest exponents each side writes read back alike on the other.
    for (const std::string& text : {"1" + std::string(124, '0'), "0." + std::string(127, '0') + "1",
                                    "-" + std::string(1, '9') + std::string(125, '0'),
                                    "0." + std::string(129, '0') + "1", "-0." + std::string(129, '0') + "1",
                                    "999" + std::string(123, '0'), "-999" + std::string(123, '0')}) {
        SCOPED_TRACE(text);
        const std::vector<Byte> ours = OraWireNumberFromText(text);
        const TBytes theirs = TNetNumber::Parse(text, TFormatSettings::Invariant());
        EXPECT_EQ(TBytes(ours.begin(), ours.end()), theirs);
        EXPECT_EQ(OraWireNumberToText(ours), TNetNumber::ToString(theirs, TFormatSettings::Invariant()));
    }
    for (const char* bad : {"", "-", "1.2.3", "12a", "1" "234567890123456789012345678901234567890" "1"})
        EXPECT_THROW(OraWireNumberFromText(bad), std::invalid_argument) << bad;
    EXPECT_THROW(OraWireNumberToText(std::vector<Byte>{0xC1, 0}), std::invalid_argument);
}

// A number held in millionths takes the bytes of its text, its sign, exponent and digits
// read off the scaled integer.
TEST(StandInCodecs, ScaledNumbersTakeTheBytesOfTheirText) {
    struct Case {
        Int64 millionths;
        const char* text;
        std::vector<Byte> bytes;
    };
    const Case cases[] = {
        {0, "0", {0x80}},
        {1000000, "1", {0xC1, 2}},
        {-1000000, "-1", {0x3E, 100, 102}},
        {100000000, "100", {0xC2, 2}},
        {1500000, "1.5", {0xC1, 2, 51}},
        {500000, "0.5", {0xC0, 51}},
        {-100, "-0.0001", {0x40, 100, 102}},
        {1, "0.000001", {0xBE, 2}},
        {-1, "-0.000001", {0x41, 100, 102}},
        {10, "0.00001", {0xBE, 11}},
        {3005060000, "3005.06", {0xC2, 31, 6, 7}},
        {-3005060000, "-3005.06", {0x3D, 71, 96, 95, 102}},
        {123450000, "123.45", {0xC2, 2, 24, 46}},
        {12000000000000, "12000000", {0xC4, 13}},
        {INT64_MAX, "9223372036854.775807", {0xC7, 10, 23, 34, 73, 4, 69, 55, 78, 59, 8}},
        {INT64_MIN, "-9223372036854.775808", {0x38, 92, 79, 68, 29, 98, 33, 47, 24, 43, 93, 102}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(OraWireNumberFromScaled(c.millionths, 6), c.bytes);
        EXPECT_EQ(OraWireNumberFromText(c.text), c.bytes);
        // Into a buffer that held a longer number: its bytes are replaced, not added to.
        std::vector<Byte> reused{0xC7, 10, 23, 34, 73, 4, 69, 55, 78, 59, 8, 0xFF};
        OraWireNumberFromScaledInto(c.millionths, 6, reused);
        EXPECT_EQ(reused, c.bytes);
    }
    // Whole units and hundredths.
    EXPECT_EQ(OraWireNumberFromScaled(-7, 0), (std::vector<Byte>{0x3E, 94, 102}));
    EXPECT_EQ(OraWireNumberFromScaled(12345, 2), (std::vector<Byte>{0xC2, 2, 24, 46}));
}

TEST(StandInCodecs, TextsAgreeInEveryCharacterSetTheSchemasUse) {
    struct Case {
        int charset;
        std::string utf8;
        std::vector<Byte> bytes;
    };
    const Case cases[] = {
        {178, "caf\xC3\xA9 \xE2\x82\xAC", {'c', 'a', 'f', 0xE9, ' ', 0x80}},
        {178, "\xC5\x93\xE2\x80\x9C", {0x9C, 0x93}},
        {31, "se\xC3\xB1or", {'s', 'e', 0xF1, 'o', 'r'}},
        {873, "caf\xC3\xA9", {'c', 'a', 'f', 0xC3, 0xA9}},
        {871, "\xE2\x82\xAC", {0xE2, 0x82, 0xAC}},
        {2000, "A\xC3\xA9\xE2\x82\xAC", {0, 'A', 0, 0xE9, 0x20, 0xAC}},
        {1000, "A\xC3\xA9", {'A', 0, 0xE9, 0}},
        // Plain ASCII: itself in the single-byte sets, two bytes a character in the wide ones.
        {1, "plain\x7F", {'p', 'l', 'a', 'i', 'n', 0x7F}},
        {178, "no data", {'n', 'o', ' ', 'd', 'a', 't', 'a'}},
        // Runs of ASCII between, before and after the letters the set holds in one byte.
        {178, "Avda. de Andaluc\xC3\xAD" "a, 14", {'A', 'v', 'd', 'a', '.', ' ', 'd', 'e', ' ', 'A', 'n', 'd', 'a',
                                                  'l', 'u', 'c', 0xED, 'a', ',', ' ', '1', '4'}},
        {178, "\xC3\x91" "and\xC3\xBA \xE2\x82\xAC\xE2\x82\xAC", {0xD1, 'a', 'n', 'd', 0xFA, ' ', 0x80, 0x80}},
        {2000, "Ab", {0, 'A', 0, 'b'}},
        {1000, "Ab", {'A', 0, 'b', 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.charset);
        EXPECT_EQ(OraWireEncode(c.charset, c.utf8), c.bytes);
        EXPECT_EQ(OraWireDecode(c.charset, c.bytes), c.utf8);
        // Into a buffer that held other bytes: they are replaced, not added to.
        std::vector<Byte> reused{'o', 'l', 'd', 0xFF, 0xFE, 0xFD, 0xFC, 0xFB, 0xFA, 0xF9};
        OraWireEncodeInto(c.charset, c.utf8, reused);
        EXPECT_EQ(reused, c.bytes);
        // The client's encoder for the same set gives and reads the same bytes.
        const auto client = GetCharsetEncoding(c.charset, 0);
        const String wide = Utf8ToString(c.utf8);
        EXPECT_EQ(client->GetBytes(std::u16string_view(wide)), TBytes(c.bytes.begin(), c.bytes.end()));
        EXPECT_EQ(client->GetWideString(TBytes(c.bytes.begin(), c.bytes.end())), wide);
    }
    // Texts around the length a short text is encoded within, a two-byte letter at either end:
    // every character keeps its place.
    for (size_t length : {size_t(252), size_t(253), size_t(254), size_t(255), size_t(256), size_t(300), size_t(4000)}) {
        SCOPED_TRACE(length);
        const std::string plain(length - 2, 'x');
        std::vector<Byte> expected{0xF1};
        expected.insert(expected.end(), plain.begin(), plain.end());
        expected.push_back(0xE9);
        const std::string utf8 = "\xC3\xB1" + plain + "\xC3\xA9";
        for (int charset : {178, 31}) EXPECT_EQ(OraWireEncode(charset, utf8), expected);
        std::vector<Byte> reused(5000, 0xFF);
        OraWireEncodeInto(178, utf8, reused);
        EXPECT_EQ(reused, expected);
        EXPECT_EQ(OraWireEncode(178, plain), std::vector<Byte>(plain.begin(), plain.end()));
        for (int charset : {178, 31}) EXPECT_EQ(OraWireDecode(charset, expected), utf8);
    }
    // What a set cannot hold becomes "?".
    EXPECT_EQ(OraWireEncode(178, "\xE2\x88\x9E"), std::vector<Byte>{'?'});
    EXPECT_EQ(OraWireEncode(1, "\xC3\xA9"), std::vector<Byte>{'?'});
    // The Windows Western code page: Latin 1 from 0xA0, its own letters and signs in
    // 0x80-0x9F, and no place for the C1 controls nor for what lies beyond.
    EXPECT_EQ(OraWireEncode(178, "\xC2\xA0\xC3\xBF\xC5\x92\xE2\x84\xA2\xC5\xB8"),
              (std::vector<Byte>{0xA0, 0xFF, 0x8C, 0x99, 0x9F}));
    EXPECT_EQ(OraWireEncode(178, "\xC2\x85\xC2\x81\xC4\x80"), (std::vector<Byte>{'?', '?', '?'}));
    EXPECT_EQ(OraWireEncode(31, "\xC2\x85\xC4\x80"), (std::vector<Byte>{0x85, '?'}));
    // In UTF-16 a broken byte is U+FFFD, two bytes for one, and a character beyond the
    // basic plane a pair of surrogates, four bytes for four.
    EXPECT_EQ(OraWireEncode(2000, "\xFF\xFE"), (std::vector<Byte>{0xFF, 0xFD, 0xFF, 0xFD}));
    EXPECT_EQ(OraWireEncode(1000, "\xF0\x9F\x98\x80\x80"), (std::vector<Byte>{0x3D, 0xD8, 0x00, 0xDE, 0xFD, 0xFF}));
    // A broken UTF-8 sequence is one character the sets cannot hold, and the text goes on.
    EXPECT_EQ(OraWireEncode(178, "a\xC3(b"), (std::vector<Byte>{'a', '?', '(', 'b'}));
    EXPECT_EQ(OraWireEncode(178, "\xE2\x82"), (std::vector<Byte>{'?', '?'}));
    for (const char* name : {"WE8MSWIN1252", " al32utf8 ", "AL16UTF16", "UTF8", "WE8ISO8859P1", "US7ASCII"})
        EXPECT_EQ(OraWireCharsetOfName(name), CharsetIdOfName(name)) << name;
    EXPECT_EQ(OraWireCharsetOfName("KLINGON"), -1);
}

TEST(StandInCodecs, DatesAndTimestampsAgreeOnBytes) {
    struct Case {
        const char* name;
        Byte wireType;  // 12 DATE, 180 TIMESTAMP, 181 WITH TIME ZONE
        int year, month, day, hour, minute, second;
        Integer nanos;
        Integer zone;  // minutes east of UTC
        std::vector<Byte> bytes;
    };
    const Case cases[] = {
        {"an ordinary date", 12, 1981, 2, 20, 9, 30, 15, 0, 0, {119, 181, 2, 20, 10, 31, 16}},
        {"the last second of the calendar", 12, 9999, 12, 31, 23, 59, 59, 0, 0, {199, 199, 12, 31, 24, 60, 60}},
        {"the first day of the calendar", 12, -4712, 1, 1, 0, 0, 0, 0, 0, {53, 88, 1, 1, 1, 1, 1}},
        {"the year before the first of the era", 12, -1, 12, 31, 0, 0, 0, 0, 0, {100, 99, 12, 31, 1, 1, 1}},
        {"a leap day", 180, 2000, 2, 29, 12, 0, 0, 0, 0, {120, 100, 2, 29, 13, 1, 1}},
        {"the finest fraction", 180, 2026, 12, 13, 22, 5, 7, 1, 0, {120, 126, 12, 13, 23, 6, 8, 0, 0, 0, 1}},
        {"the largest fraction", 180, 9999, 12, 31, 23, 59, 59, 999999999, 0,
         {199, 199, 12, 31, 24, 60, 60, 0x3B, 0x9A, 0xC9, 0xFF}},
        {"a fraction before the era", 180, -4712, 1, 1, 0, 0, 0, 500000000, 0,
         {53, 88, 1, 1, 1, 1, 1, 0x1D, 0xCD, 0x65, 0x00}},
        // A zoned value travels as its UTC parts and its zone.
        {"a zone east", 181, 2025, 12, 31, 22, 30, 0, 0, 120, {120, 125, 12, 31, 23, 31, 1, 0, 0, 0, 0, 22, 60}},
        {"a zone west with minutes", 181, 2026, 7, 1, 5, 30, 0, 250, -570,
         {120, 126, 7, 1, 6, 31, 1, 0, 0, 0, 250, 11, 30}},
        {"the eastmost zone the client writes", 181, 9999, 12, 31, 10, 0, 0, 0, 13 * 60,
         {199, 199, 12, 31, 11, 1, 1, 0, 0, 0, 0, 33, 60}},
        {"the westmost zone", 181, 2000, 1, 1, 11, 0, 0, 0, -12 * 60, {120, 100, 1, 1, 12, 1, 1, 0, 0, 0, 0, 8, 60}},
        {"a zone before the era", 181, -4712, 1, 1, 12, 0, 0, 999999999, -30,
         {53, 88, 1, 1, 13, 1, 1, 0x3B, 0x9A, 0xC9, 0xFF, 20, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The stand-in: the parts in seconds from 1970.
        Int64 wall = 0;
        ASSERT_NO_THROW(wall = OraDate::FromParts(c.year, c.month, c.day, c.hour, c.minute, c.second).EpochSeconds());
        const OraValue value =
            c.wireType == 12
                ? OraValue::Date(OraDate::FromEpochSeconds(wall))
                : OraValue::Temporal(OraTemporal{c.wireType == 181 ? OraType::TimestampTz : OraType::Timestamp,
                                                 wall, c.nanos, c.zone});
        try {
            EXPECT_EQ(TemporalBytes(value, c.wireType, 0), c.bytes);
            if (c.wireType != 12)
                EXPECT_EQ(TemporalOfBytes(c.bytes, c.wireType, 0), value);
        } catch (const std::exception& e) {
            ADD_FAILURE() << "the stand-in refused it: " << e.what();
        }

        // The client: the same bytes from the parts, and the parts from the bytes.
        TNetDateTime ours(c.wireType == 181 ? OCI_DTYPE_TIMESTAMP_TZ : OCI_DTYPE_TIMESTAMP);
        const int zoneHours = c.zone / 60, zoneMinutes = c.zone % 60;
        char zoneText[16];
        std::snprintf(zoneText, sizeof zoneText, "%c%02d:%02d", c.zone < 0 ? '-' : '+', std::abs(zoneHours),
                      std::abs(zoneMinutes));
        ours.Construct(c.year, c.month, c.day, c.hour, c.minute, c.second, Cardinal(c.nanos),
                       c.wireType == 181 ? AnsiToString(zoneText) : String());
        EXPECT_EQ(ours.Value(), TBytes(c.bytes.begin(), c.bytes.end()));
        TNetDateTime theirs(c.wireType == 181 ? OCI_DTYPE_TIMESTAMP_TZ : OCI_DTYPE_TIMESTAMP);
        theirs.SetValue(c.bytes);
        EXPECT_EQ(theirs.Check(), 0);
        Integer year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, zh = 0, zm = 0;
        Cardinal nanos = 0;
        theirs.GetDate(year, month, day);
        theirs.GetTime(hour, minute, second, nanos);
        EXPECT_EQ((std::vector<Integer>{year, month, day, hour, minute, second, Integer(nanos)}),
                  (std::vector<Integer>{c.year, c.month, c.day, c.hour, c.minute, c.second, c.nanos}));
        if (c.wireType == 181) {
            theirs.GetTimeZoneOffset(zh, zm);
            EXPECT_EQ(zh * 60 + zm, c.zone);
        }
    }
}

TEST(StandInCodecs, LogonCryptographyAgrees) {
    // The standard's own example block.
    const OraWireBlock key = {0x13, 0x34, 0x57, 0x79, 0x9B, 0xBC, 0xDF, 0xF1};
    const OraWireBlock plain = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
    const OraWireBlock cipher = {0x85, 0xE8, 0x13, 0x54, 0x0F, 0x0A, 0xB4, 0x05};
    EXPECT_EQ(OraWireDesEncrypt(key, plain), cipher);
    EXPECT_EQ(OraWireDesDecrypt(key, cipher), plain);
    std::array<Byte, 8> block = plain;
    TOraDES(std::span<const Byte, 8>(key)).EncryptBlock(block);
    EXPECT_EQ(block, cipher);

    struct Case {
        const char* user;
        const char* password;
    };
    for (const Case& c : {Case{"scott", "tiger"}, Case{"SYSTEM", "manager"}, Case{"ab", "cd"},
                          Case{"MU\xD1OZ", "contrase\xF1" "a"}}) {
        SCOPED_TRACE(c.user);
        const OraWireBlock ours = OraWirePasswordHash(c.user, c.password);
        const TBytes theirs = OraPasswordHash(c.user, c.password);
        EXPECT_EQ(TBytes(ours.begin(), ours.end()), theirs);
        EXPECT_EQ(OraWireHex(ours), HexEncode(theirs));
        EXPECT_EQ(OraWireUnhex(OraWireHex(ours)), std::vector<Byte>(ours.begin(), ours.end()));
    }
    EXPECT_EQ(OraWireHex(std::vector<Byte>{0x0A, 0xF3}), "0AF3");
    EXPECT_EQ(OraWireUnhex("0af3"), (std::vector<Byte>{0x0A, 0xF3}));
    EXPECT_THROW(OraWireUnhex("0G"), std::invalid_argument);
    EXPECT_THROW(OraWireUnhex("ABC"), std::invalid_argument);
}

}  // namespace
