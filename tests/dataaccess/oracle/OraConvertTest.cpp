/*
 * Checks the conversions between Oracle's own formats and the host's types without opening a
 * connection: seven-byte dates, base-100 numbers, object names, connect strings and text buffers.
 * The larger tests walk a table of bytes or texts with the expected result beside each. Dates go
 * both ways and must come back as the same bytes, while numbers are only read, once bare and once
 * behind a length byte. No test leaves state for another.
 */
#include "dataaccess/oracle/OraClasses.h"

#include "OCIDoubleSupport.h"

#include "platform/rtl/DateTime.h"

#include <array>

namespace {

using TDateBytes = std::array<Byte, 7>;

// Century and year are stored plus 100, and hour, minute and second plus 1. So 0x78 0x6F is 120
// and 111, the year 2011, and 0x18 0x3C 0x3C is 24, 60, 60, the time 23:59:59.
TEST(OraDate, BytesAndHostDateTimes) {
    const struct {
        TDateBytes bytes;
        Word y, m, d, h, n, s;
    } cases[] = {
        {{0x78, 0x6F, 0x0C, 0x1F, 0x18, 0x3C, 0x3C}, 2011, 12, 31, 23, 59, 59},
        {{0x78, 0x77, 0x02, 0x08, 0x01, 0x01, 0x01}, 2019, 2, 8, 0, 0, 0},
        {{0x76, 0x64, 0x06, 0x0F, 0x0D, 0x01, 0x01}, 1800, 6, 15, 12, 0, 0},  // before the host's day 0
        {{0x64, 0x65, 0x01, 0x01, 0x01, 0x01, 0x01}, 1, 1, 1, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const TDateTime expected = EncodeDateTime(c.y, c.m, c.d, c.h, c.n, c.s, 0);
        EXPECT_DOUBLE_EQ(OraDateToDateTime(c.bytes.data()), expected) << c.y;
        TDateBytes written{};
        DateTimeToOraDate(written.data(), expected);
        EXPECT_EQ(written, c.bytes) << c.y;
        // The second round trip goes through milliseconds instead of TDateTime and must end in the
        // same bytes.
        MSecsToOraDate(written.data(), OraDateToMSecs(c.bytes.data()));
        EXPECT_EQ(written, c.bytes) << c.y;
    }
}

TEST(OraDate, YearsBeforeOneAreRefusedAndMillisecondsDropped) {
    // Year 10 BC and year 0: the absolute value would have read them as AD dates.
    const TDateBytes bc = {0x64, 0x5A, 0x03, 0x04, 0x01, 0x01, 0x01};
    const TDateBytes zero = {0x64, 0x64, 0x03, 0x04, 0x01, 0x01, 0x01};
    EXPECT_THROW(OraDateToDateTime(bc.data()), EConvertError);
    EXPECT_THROW(OraDateToDateTime(zero.data()), EConvertError);

    TDateBytes written{};
    // Rounding the 999 ms up would store second 31 as 0x20; the expected 0x1F is 30 plus 1.
    DateTimeToOraDate(written.data(), EncodeDateTime(2019, 2, 8, 10, 20, 30, 999));
    EXPECT_EQ(written, (TDateBytes{0x78, 0x77, 0x02, 0x08, 0x0B, 0x15, 0x1F}));
}

String BcdText(const TBcd& bcd) {
    TFormatSettings s = TFormatSettings::Invariant();
    s.DecimalSeparator = u'.';
    return BcdToStr(bcd, s);
}

// A positive number has an exponent byte of 193 plus the power of 100, then base-100 digits plus
// 1: C2 02 18 is 1 * 100 + 23. A negative one has 62 minus the power, digits taken from 101 and a
// closing 0x66: 3D 64 4E 38 is -(1 * 100 + 23 + 0.45).
TEST(OraNumberBcd, ExactDigitsPrecisionAndPlaces) {
    const struct {
        std::vector<Byte> bytes;
        const char16_t* text;
        int precision, places;
    } cases[] = {
        {{0xC2, 0x02, 0x18}, u"123", 3, 0},
        {{0xC2, 0x0B}, u"1000", 4, 0},
        {{0xC0, 0x06}, u"0.05", 2, 2},
        {{0xC0, 0x33}, u"0.5", 1, 1},
        {{0x80}, u"0", 1, 0},
        {{0x3E, 0x60, 0x66}, u"-5", 1, 0},
        {{0x3D, 0x64, 0x4E, 0x38, 0x66}, u"-123.45", 5, 2},
        {{0xBE, 0x0D, 0x23}, u"0.00001234", 8, 8},
    };
    for (const auto& c : cases) {
        TBcd bcd;
        OraNumberToBcd(c.bytes.data(), Integer(c.bytes.size()), bcd);
        EXPECT_EQ(BcdText(bcd), c.text);
        // Zeros after the point count towards the precision, so 0.05 has precision 2 and 2 places.
        EXPECT_EQ(bcd.Precision, c.precision) << StringToUtf8(c.text);
        EXPECT_EQ(bcd.SignSpecialPlaces & 0x3F, c.places) << StringToUtf8(c.text);
        std::vector<Byte> var = c.bytes;
        var.insert(var.begin(), Byte(c.bytes.size()));
        EXPECT_EQ(BcdText(OraNumberVarToBcd(var.data())), c.text);
    }
}

TEST(OraNumberBcd, InfinitiesAndOverlongValuesAreRefused) {
    // The first two are Oracle's negative and positive infinity. The third is finite, 2 * 100^62,
    // but has more digits than a TBcd holds. The last has no bytes at all.
    const std::vector<Byte> cases[] = {{0x00}, {0xFF, 0x65}, {0xFF, 0x03}, {}};
    for (const auto& bytes : cases) {
        TBcd bcd;
        try {
            OraNumberToBcd(bytes.data(), Integer(bytes.size()), bcd);
            ADD_FAILURE() << "no error for " << bytes.size() << " bytes";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), u"Cannot convert to Number to BCD");
        }
    }
    // The length byte says 40, more than the 21 bytes an Oracle number can take, while only two
    // bytes follow.
    const Byte tooLong[] = {40, 0xC1, 0x02};
    EXPECT_THROW(OraNumberVarToBcd(tooLong), Exception);
}

TEST(OraNames, PrecisionQuotingAndNormalising) {
    Integer p = -1, s = -1;
    ParsePrecision(u"10 , 2", p, s);
    EXPECT_EQ(p, 10);
    EXPECT_EQ(s, 2);
    ParsePrecision(u" 10", p, s);
    EXPECT_EQ(p, 10);
    // The scale still held 2 from the call before, so 0 shows that a missing scale is written and
    // not left alone.
    EXPECT_EQ(s, 0);
    EXPECT_THROW(ParsePrecision(u"10,x", p, s), EConvertError);

    EXPECT_EQ(QuoteObjectName(u"a.b"), u"\"a\".\"b\"");
    EXPECT_EQ(NormalizeObjectName(u" owner . tab"), u"\"OWNER\".\"TAB\"");
    // Unquoted parts are put in upper case; a part already in quotes keeps its case.
    EXPECT_EQ(NormalizeObjectName(u"scott.\"Emp\""), u"\"SCOTT\".\"Emp\"");
    EXPECT_TRUE(IsQuoted(u"\"Emp\""));
    // A single quote character is both first and last, yet does not make a quoted name.
    EXPECT_FALSE(IsQuoted(u"\""));
    EXPECT_FALSE(IsQuoted(u"\"Emp"));
}

TEST(OraConnectString, PartsAndModes) {
    const struct {
        const char16_t* text;
        const char16_t *user, *password, *server;
        TConnectMode mode;
    } cases[] = {
        {u"scott/tiger@orcl as sysdba", u"scott", u"tiger", u"orcl", cmSysDBA},
        {u" scott / tiger @ orcl AS SysOper", u"scott", u"tiger", u"orcl", cmSysOper},
        {u"sys/pw AS sysasm", u"sys", u"pw", u"", cmSysASM},
        {u"\"Scott\"/\"ti ger\"@\"host:1521:orcl\"", u"\"Scott\"", u"ti ger", u"host:1521:orcl", cmNormal},
        {u"scott@orcl", u"scott", u"", u"orcl", cmNormal},
        {u"/ AS SYSOPER", u"", u"", u"", cmSysOper},
        {u"scott/ as sysdba", u"scott", u"", u"", cmSysDBA},
    };
    for (const auto& c : cases) {
        String user, password, server;
        // Starts away from cmNormal, so the cases without an AS clause show that the mode is
        // really set.
        TConnectMode mode = cmSysASM;
        ParseConnectString(c.text, user, password, server, mode);
        EXPECT_EQ(user, c.user);
        EXPECT_EQ(password, c.password);
        EXPECT_EQ(server, c.server);
        EXPECT_EQ(mode, c.mode) << StringToUtf8(c.text);
    }
    String user, password, server;
    TConnectMode mode;
    try {
        ParseConnectString(u"scott/tiger@orcl as dba", user, password, server, mode);
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"Invalid connect string");
    }
}

TEST(OraTextBuffers, AnsiCopiesAndUtf16Views) {
    const String text = u"año";
    Integer length = 0;
    void* ansi = StringToOCIText(text, length, false);
    EXPECT_EQ(length, 3);
    EXPECT_EQ(OCITextToString(ansi, false), text);
    EXPECT_EQ(OCITextToStringLen(ansi, 2, false), u"añ");
    FreeOCIText(ansi, false);

    void* wide = StringToOCIText(text, length, true);
    // Lengths are in bytes, not characters: three UTF-16 units give 6.
    EXPECT_EQ(length, 6);
    // The wide form is the string's own memory, not a copy, so the string must outlive it and
    // FreeOCIText must leave it alone.
    EXPECT_EQ(wide, text.c_str());
    EXPECT_EQ(OCITextToStringLen(wide, 4, true), u"añ");
    EXPECT_EQ(OCITextToString(wide, true), text);
    FreeOCIText(wide, true);
    EXPECT_EQ(OCICharSize(true), 2);
    EXPECT_EQ(OCICharSize(false), 1);
}

}  // namespace
