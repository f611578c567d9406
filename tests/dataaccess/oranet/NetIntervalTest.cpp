/*
 * Checks the year-month interval (5 bytes) and the day-second interval (11 bytes) through text,
 * fields, raw bytes and NUMBER input. Values go in through Parse, a field setter, SetValue or
 * FromNumber and come out through the getters, Value and ToString, so both directions of the
 * encoding are pinned. The leading field is a big-endian 32-bit number offset by 2^31, and months,
 * hours, minutes and seconds are single bytes offset by 60. Parse failures are compared by
 * message, so the wording is part of what is tested.
 */
#include "dataaccess/oranet/NetInterval.h"

#include "dataaccess/oranet/NetNumber.h"
#include "platform/rtl/CodePage.h"

#include <gtest/gtest.h>

namespace {

// Returns the message Parse raised, or "(accepted)" when it raised nothing. Leading is the number
// of digits the first field may have: "100-0" is refused with the default 2 and passes with 3.
template <typename T>
String ParseError(const String& text, Byte leading = 2) {
    T v;
    v.SetLeadingPrecision(leading);
    // The seed is a valid interval of 1, with the length SetValue demands for each kind. Because
    // it is not null, a Parse that clears or half writes the value before failing is caught by the
    // comparison in the handler.
    v.SetValue(v.DescriptorType() == OCI_DTYPE_INTERVAL_YM ? TBytes{128, 0, 0, 1, 60} : TBytes{128, 0, 0, 1, 60, 60, 60, 128, 0, 0, 0});
    TBytes before = v.Value();
    try {
        v.Parse(text);
    } catch (const Exception& e) {
        EXPECT_EQ(v.Value(), before);
        return e.Message();
    }
    return u"(accepted)";
}

TEST(NetIntervalYM, BytesTextAndFields) {
    // Every nonzero field carries the sign itself. "-1-6" stores the year as 2^31 - 1, bytes 127
    // 255 255 255, and the month as 60 - 6 = 54. In "-0-5" the year bytes are those of plain zero
    // and the month byte 55 alone tells that the interval is negative, so ToString has to look at
    // both fields.
    const std::tuple<const char16_t*, Integer, Integer, TBytes, const char16_t*> cases[] = {
        {u"+02-03", 2, 3, {128, 0, 0, 2, 63}, u"+02-03"},
        {u" 2 - 3 ", 2, 3, {128, 0, 0, 2, 63}, u"+02-03"},
        {u"-1-6", -1, -6, {127, 255, 255, 255, 54}, u"-01-06"},
        {u"-1-0", -1, 0, {127, 255, 255, 255, 60}, u"-01-00"},
        {u"-0-5", 0, -5, {128, 0, 0, 0, 55}, u"-00-05"},
        {u"0-0", 0, 0, {128, 0, 0, 0, 60}, u"+00-00"},
        {u"99-11", 99, 11, {128, 0, 0, 99, 71}, u"+99-11"},
    };
    for (const auto& [text, years, months, bytes, shown] : cases) {
        SCOPED_TRACE(StringToUtf8(text));
        TNetIntervalYM v;
        v.Parse(text);
        Integer y, m;
        v.GetYearMonth(y, m);
        EXPECT_EQ(y, years);
        EXPECT_EQ(m, months);
        EXPECT_EQ(v.Value(), bytes);
        EXPECT_EQ(v.ToString(2, 6), shown);
        EXPECT_EQ(v.Check(), 0);
    }
    TNetIntervalYM v;
    v.SetYearMonth(-1, 0);
    EXPECT_EQ(v.Value(), (TBytes{127, 255, 255, 255, 60}));
    v.SetYearMonth(1, 2);
    EXPECT_EQ(v.ToString(2, 0), u"+01-02");
    EXPECT_EQ(v.ToString(5, 0), u"+00001-02");
    EXPECT_EQ(v.ToString(0, 0), u"+1-02");
}

TEST(NetIntervalYM, ParseErrors) {
    EXPECT_EQ(ParseError<TNetIntervalYM>(u"2-12"), u"ORA-01843: not a valid month");
    EXPECT_EQ(ParseError<TNetIntervalYM>(u"100-0"), u"ORA-01873: the leading pricision of interval is too small");
    EXPECT_EQ(ParseError<TNetIntervalYM>(u"100-0", 3), u"(accepted)");
    // Twenty digits fit no 32-bit year, yet the answer must still be the precision error and not a
    // wrapped number.
    EXPECT_EQ(ParseError<TNetIntervalYM>(u"99999999999999999999-0", 9),
              u"ORA-01873: the leading pricision of interval is too small");
    for (const char16_t* bad : {u"", u"2", u"-", u"x-1", u"2-", u"2-x", u"2-1x", u"1.5-1", u"--1-1"})
        EXPECT_EQ(ParseError<TNetIntervalYM>(bad), u"ORA-01867: the interval is invalid") << StringToUtf8(bad);
}

TEST(NetIntervalDS, BytesTextAndFields) {
    TNetIntervalDS v;
    v.Parse(u"1 02:03:04.5");
    // Half a second is 500000000 ns, 0x1DCD6500, so the last four bytes are 128 + 29, 205, 101 and
    // 0.
    EXPECT_EQ(v.Value(), (TBytes{128, 0, 0, 1, 62, 63, 64, 128 + 29, 205, 101, 0}));
    EXPECT_EQ(v.ToString(2, 6), u"+01 02:03:04.500000");
    EXPECT_EQ(v.ToString(3, 0), u"+001 02:03:04.5");
    EXPECT_EQ(v.ToString(2, 12), u"+01 02:03:04.500000000");
    v.Parse(u"-0 00:00:01.5");
    Integer d, h, m, s, ns;
    v.GetDaySecond(d, h, m, s, ns);
    // The day is zero and cannot hold a sign, so the minus goes to the seconds and the nanoseconds
    // alike.
    EXPECT_EQ((std::vector<Integer>{d, h, m, s, ns}), (std::vector<Integer>{0, 0, 0, -1, -500000000}));
    EXPECT_EQ(v.ToString(2, 3), u"-00 00:00:01.500");
    EXPECT_EQ(v.Check(), 0);
    v.Parse(u"+5 23:59:59.123456789123");
    v.GetDaySecond(d, h, m, s, ns);
    EXPECT_EQ((std::vector<Integer>{d, h, m, s, ns}), (std::vector<Integer>{5, 23, 59, 59, 123456789}));
    v.SetDaySecond(0, 0, 0, 0, 0);
    EXPECT_EQ(v.ToString(2, 2), u"+00 00:00:00.00");
    // With the offset of 60 these do not fit a byte: 200 + 60 = 260 and -61 + 60 = -1. An hour of
    // 30 does fit, so the setter takes it and leaves it to Check, as CheckFlags shows.
    EXPECT_THROW(v.SetDaySecond(0, 200, 0, 0, 0), EConvertError);
    EXPECT_THROW(v.SetDaySecond(0, 0, -61, 0, 0), EConvertError);
}

TEST(NetIntervalDS, SecondsWithoutAFraction) {
    struct Case {
        const char16_t* text;
        std::vector<Integer> fields;
    };
    const Case cases[] = {{u"+1 00:00:00", {1, 0, 0, 0, 0}},
                          {u"1 02:03:04", {1, 2, 3, 4, 0}},
                          {u"-0 00:00:07", {0, 0, 0, -7, 0}},
                          {u" 3 04:05:06 ", {3, 4, 5, 6, 0}}};
    for (const Case& c : cases) {
        TNetIntervalDS v;
        v.Parse(c.text);
        Integer d, h, m, s, ns;
        v.GetDaySecond(d, h, m, s, ns);
        EXPECT_EQ((std::vector<Integer>{d, h, m, s, ns}), c.fields) << StringToUtf8(c.text);
    }
    EXPECT_EQ(ParseError<TNetIntervalDS>(u"1 00:00:60"), u"ORA-01852 seconds must be between 0 and 59");
    EXPECT_EQ(ParseError<TNetIntervalDS>(u"1 00:00:0x"), u"ORA-01867: the interval is invalid");
}

TEST(NetIntervalDS, ParseErrors) {
    EXPECT_EQ(ParseError<TNetIntervalDS>(u"1 24:00:00.0"), u"ORA-01850 hour must be between 0 and 23");
    EXPECT_EQ(ParseError<TNetIntervalDS>(u"1 00:60:00.0"), u"ORA-01851 minutes must be between 0 and 59");
    EXPECT_EQ(ParseError<TNetIntervalDS>(u"1 00:00:60.0"), u"ORA-01852 seconds must be between 0 and 59");
    EXPECT_EQ(ParseError<TNetIntervalDS>(u"100 00:00:00.0"), u"ORA-01873: the leading pricision of interval is too small");
    for (const char16_t* bad : {u"", u"1", u"1 02", u"1 02:03", u"1 02:03:04.", u"1 02:03:04.x", u"a 02:03:04.5",
                                u"1 02:03:04.5 6"})
        EXPECT_EQ(ParseError<TNetIntervalDS>(bad), u"ORA-01867: the interval is invalid") << StringToUtf8(bad);
}

TEST(NetIntervalCommon, NullAssignCompareAndLengths) {
    TNetIntervalYM a, b, null;
    EXPECT_TRUE(a.IsNull());
    EXPECT_EQ(a.ToString(2, 6), u"");
    Integer y = 7, m = 7;
    a.GetYearMonth(y, m);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(m, 0);
    a.SetYearMonth(2, 3);
    b.SetYearMonth(-1, 0);
    EXPECT_EQ(a.Compare(b), 1);
    EXPECT_EQ(b.Compare(a), -1);
    b.SetYearMonth(2, 4);
    EXPECT_EQ(a.Compare(b), -1);
    b.SetLeadingPrecision(5);
    a.Assign(b);
    EXPECT_EQ(a.Compare(b), 0);
    EXPECT_EQ(a.LeadingPrecision(), 5);
    a.Assign(null);
    EXPECT_TRUE(a.IsNull());

    TNetIntervalDS ds;
    ds.SetDaySecond(1, 0, 0, 0, 0);
    // The two kinds neither compare nor assign to each other. A null operand of the same kind is
    // also incomparable, although Assign accepted that null above.
    const auto expectIncomparable = [](auto&& f) {
        try {
            f();
            ADD_FAILURE();
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), u"ORA-01870 the intervals or datetimes are not mutually comparable");
        }
    };
    expectIncomparable([&] { b.Compare(ds); });
    expectIncomparable([&] { b.Compare(null); });
    expectIncomparable([&] { ds.Assign(b); });

    EXPECT_THROW(ds.SetValue(TBytes(5, 0)), EConvertError);
    EXPECT_THROW(b.SetValue(TBytes(11, 0)), EConvertError);
    ds.Resize();
    EXPECT_EQ(ds.Value().size(), 11u);
}

TEST(NetIntervalCommon, CheckFlags) {
    // 100 years exceed the default precision of two digits and answer 16; -100 adds 2 to that.
    // Months answer 4 both when out of range and when their sign goes against the years.
    const std::tuple<Integer, Integer, Integer> ym[] = {
        {99, 11, 0}, {100, 0, 16}, {-100, 0, 18}, {1, -1, 4}, {-1, 1, 4}, {0, 12, 4}, {0, -5, 0},
    };
    for (const auto& [years, months, flags] : ym) {
        TNetIntervalYM v;
        v.SetYearMonth(years, months);
        EXPECT_EQ(v.Check(), flags) << years << "-" << months;
    }
    // With mixed signs the flag falls on the later field: {0, 1, -1, 0, 0} answers 0x100, as 60
    // minutes do, and not the 0x40 of a wrong hour.
    const std::tuple<std::array<Integer, 5>, Integer> ds[] = {
        {{1, 2, 3, 4, 5}, 0},          {{100, 0, 0, 0, 0}, 1},       {{-100, 0, 0, 0, 0}, 3},
        {{1, -2, 0, 0, 0}, 0x40},      {{1, 24, 0, 0, 0}, 0x40},     {{0, 0, 60, 0, 0}, 0x100},
        {{0, 1, -1, 0, 0}, 0x100},     {{0, 0, 0, -1, 5}, 0x1000},   {{0, 0, 0, 61, 0}, 0x400},
        {{0, 30, 0, 0, 0}, 0x40},
    };
    for (const auto& [f, flags] : ds) {
        TNetIntervalDS v;
        v.SetDaySecond(f[0], f[1], f[2], f[3], f[4]);
        EXPECT_EQ(v.Check(), flags) << testing::PrintToString(f);
    }
}

TEST(NetIntervalCommon, FromNumber) {
    TFormatSettings dot;
    dot.DecimalSeparator = u'.';
    TNetIntervalYM ym;
    ym.FromNumber(TNetNumber::Parse("2.5", dot));
    EXPECT_EQ(ym.ToString(2, 0), u"+02-06");
    ym.FromNumber(TNetNumber::Parse("-1.99", dot));
    EXPECT_EQ(ym.ToString(2, 0), u"-01-11");
    TNetIntervalDS ds;
    ds.FromNumber(TNetNumber::Parse("1.5", dot));
    EXPECT_EQ(ds.ToString(2, 9), u"+01 12:00:00.000000000");
    // The number is 1/86400 of a day, one second, as near as its digits allow. The expected text
    // is a nanosecond short of that, so rounding to the nearest nanosecond would fail here.
    ds.FromNumber(TNetNumber::Parse("-0.0000115740740740740740740740740741", dot));
    EXPECT_EQ(ds.ToString(2, 9), u"-00 00:00:00.999999999");
    EXPECT_THROW(ds.FromNumber(TNetNumber::Parse("3000000000", dot)), Exception);
    EXPECT_THROW(ds.FromNumber(TBytes{0xFF, 0x65}), EConvertError);
}

}  // namespace
