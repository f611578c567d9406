// The stand-in's own wire codecs against the direct client's, on fixed byte vectors: both
// sides must read each other's bytes alike, and each must give the bytes the formats define.
#include "dataaccess/oranet/NetCharset.h"
#include "dataaccess/oranet/NetNumber.h"
#include "dataaccess/oranet/OraCrypt.h"

#include "testserver/OraWireCharset.h"
#include "testserver/OraWireCrypt.h"
#include "testserver/OraWireNumber.h"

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
                                    "-" + std::string(1, '9') + std::string(125, '0')}) {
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.charset);
        EXPECT_EQ(OraWireEncode(c.charset, c.utf8), c.bytes);
        EXPECT_EQ(OraWireDecode(c.charset, c.bytes), c.utf8);
        // The client's encoder for the same set gives and reads the same bytes.
        const auto client = GetCharsetEncoding(c.charset, 0);
        const String wide = Utf8ToString(c.utf8);
        EXPECT_EQ(client->GetBytes(std::u16string_view(wide)), TBytes(c.bytes.begin(), c.bytes.end()));
        EXPECT_EQ(client->GetWideString(TBytes(c.bytes.begin(), c.bytes.end())), wide);
    }
    // What a set cannot hold becomes "?".
    EXPECT_EQ(OraWireEncode(178, "\xE2\x88\x9E"), std::vector<Byte>{'?'});
    EXPECT_EQ(OraWireEncode(1, "\xC3\xA9"), std::vector<Byte>{'?'});
    for (const char* name : {"WE8MSWIN1252", " al32utf8 ", "AL16UTF16", "UTF8", "WE8ISO8859P1", "US7ASCII"})
        EXPECT_EQ(OraWireCharsetOfName(name), CharsetIdOfName(name)) << name;
    EXPECT_EQ(OraWireCharsetOfName("KLINGON"), -1);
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
