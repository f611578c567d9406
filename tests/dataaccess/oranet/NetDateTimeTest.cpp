/*
 * Exercises TNetDateTime, a datetime held as Oracle-style bytes, by putting a value in one way and
 * reading it back another. Text goes through Parse, components through Construct and the setters,
 * raw bytes through SetValue; results come out through Value, the getters, ToString or Check. The
 * fixture fixes the process time zone and supplies English and Spanish settings, because
 * local-zone results depend on the first and day and month names on the second. Expectations are
 * literal bytes, strings and ORA messages, so a change in encoding, mask handling or choice of
 * error shows as a mismatch.
 */
#include "dataaccess/oranet/NetDateTime.h"

#include "platform/rtl/CodePage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

// Every test here runs in UTC so machine-zone results are fixed.
class NetDateTimeTest : public testing::Test {
protected:
    // The old TZ is copied into a string before setenv runs, since the pointer from getenv may not
    // survive a change to the environment.
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        hadTz_ = tz != nullptr;
        if (tz) oldTz_ = tz;
        setenv("TZ", "UTC", 1);
        // The C library works from its own record of the zone, so it has to be told to read TZ
        // again; TearDown does the same after restoring it.
        tzset();
        en_ = TFormatSettings::Create(u"en-US");
        es_ = TFormatSettings::Create(u"es-ES");
    }
    void TearDown() override {
        if (hadTz_) setenv("TZ", oldTz_.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

    // Returns the stored bytes of a fresh value. A Parse error is not caught here, so it fails the
    // calling test.
    TBytes ParseBytes(const String& text, const String& mask, Integer type = OCI_DTYPE_TIMESTAMP) {
        TNetDateTime v(type);
        v.Parse(text, mask, en_);
        return v.Value();
    }
    // The 9 is the precision argument of ToString, which matters only to a mask with a bare FF.
    String Reformat(const String& text, const String& mask, const String& outMask, Integer type = OCI_DTYPE_TIMESTAMP) {
        TNetDateTime v(type);
        v.Parse(text, mask, en_);
        return v.ToString(outMask, 9, en_);
    }
    // Returns the error text, or a marker no ORA message equals, so text that was wrongly accepted
    // shows up in the comparison as "(accepted)".
    String ParseError(const String& text, const String& mask, Integer type = OCI_DTYPE_TIMESTAMP) {
        TNetDateTime v(type);
        try {
            v.Parse(text, mask, en_);
        } catch (const Exception& e) {
            return e.Message();
        }
        return u"(accepted)";
    }

    TFormatSettings en_, es_;
    // Tells an unset TZ from one set to an empty string: TearDown has to remove the variable in
    // the first case and put it back in the second.
    bool hadTz_ = false;
    std::string oldTz_;
};

// tm_year counts from 1900. Called inside the fixture, the local year is the UTC year, the zone
// that parsing also sees.
Integer CurrentYear() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_year + 1900;
}

TEST_F(NetDateTimeTest, ByteFormsOfSevenElevenAndThirteen) {
    // Century and year of the century are stored plus 100, and hour, minute and second plus 1. So
    // 2015 is 120, 115, and midnight is 1, 1, 1 rather than zeros.
    EXPECT_EQ(ParseBytes(u"15-JAN-2015", u"DD-MON-YYYY"), (TBytes{120, 115, 1, 15, 1, 1, 1}));
    // 10:05:09 becomes 11, 6, 10. Half a second is 500000000 nanoseconds, 0x1DCD6500, written with
    // the high byte first.
    EXPECT_EQ(ParseBytes(u"2015-03-07 10:05:09.5", u"YYYY-MM-DD HH24:MI:SS.FF"),
              (TBytes{120, 115, 3, 7, 11, 6, 10, 0x1D, 0xCD, 0x65, 0x00}));
    // With a zone the value keeps UTC and the zone: 12:00 at +02:30 is 09:30 UTC.
    EXPECT_EQ(ParseBytes(u"2015-03-07 12:00 +02:30", u"YYYY-MM-DD HH24:MI TZH:TZM", OCI_DTYPE_TIMESTAMP_TZ),
              (TBytes{120, 115, 3, 7, 10, 31, 1, 0, 0, 0, 0, 22, 90}));
    // Under an hour west: 12:00 at -00:30 is 12:30 UTC.
    EXPECT_EQ(ParseBytes(u"2015-03-07 12:00 -00:30", u"YYYY-MM-DD HH24:MI TZH:TZM", OCI_DTYPE_TIMESTAMP_TZ),
              (TBytes{120, 115, 3, 7, 13, 31, 1, 0, 0, 0, 0, 20, 30}));
    // Both parts of a negative year carry the sign: -4712 splits into -47 and -12, stored as 53
    // and 88.
    EXPECT_EQ(ParseBytes(u"-4712-01-01", u"SYYYY-MM-DD"), (TBytes{53, 88, 1, 1, 1, 1, 1}));

    // The way back: the 1, 1, 1 of the time must read as 0, 0, 0, and the seven-byte form, which
    // has no fraction, as 0 nanoseconds.
    TNetDateTime v;
    v.SetValue(TBytes{120, 115, 1, 15, 1, 1, 1});
    Integer y, m, d, h, mi, s;
    Cardinal ns;
    v.GetDate(y, m, d);
    v.GetTime(h, mi, s, ns);
    EXPECT_EQ((std::vector<Integer>{y, m, d, h, mi, s, Integer(ns)}), (std::vector<Integer>{2015, 1, 15, 0, 0, 0, 0}));
    // Only the lengths 7, 11 and 13 have a meaning; the neighbours tried here are refused by
    // SetValue before any field is looked at.
    for (std::size_t bad : {1u, 6u, 8u, 12u, 14u}) EXPECT_THROW(v.SetValue(TBytes(bad, 1)), EConvertError) << bad;
}

TEST_F(NetDateTimeTest, LengthFollowsFractionAndZone) {
    TNetDateTime v;
    v.Construct(2015, 3, 7, 10, 5, 9, 0, u"");
    EXPECT_EQ(v.Value().size(), 7u);
    // A fraction of 123 nanoseconds adds four bytes, and setting it to 0 again takes them away, so
    // the length follows the current value and not an earlier one.
    v.SetTime(10, 5, 9, 123);
    EXPECT_EQ(v.Value().size(), 11u);
    v.SetTime(10, 5, 9, 0);
    EXPECT_EQ(v.Value().size(), 7u);
    TNetDateTime z(OCI_DTYPE_TIMESTAMP_TZ);
    // A value with a zone has 13 bytes even when its fraction is zero. The offset comes back with
    // the sign on both parts, -5 and -30.
    z.Construct(2015, 3, 7, 10, 5, 9, 0, u"-05:30");
    EXPECT_EQ(z.Value().size(), 13u);
    Integer zh, zm;
    z.GetTimeZoneOffset(zh, zm);
    EXPECT_EQ(zh, -5);
    EXPECT_EQ(zm, -30);
    EXPECT_EQ(z.GetTimeZoneName(), u"-05:30");
    // Under an hour west: the sign is the whole offset's.
    z.Construct(2015, 3, 7, 10, 5, 9, 0, u"-00:29");
    // An hour of 0 cannot show a sign, so the minute has to: -29 is the only trace that this zone
    // lies west.
    z.GetTimeZoneOffset(zh, zm);
    EXPECT_EQ(zh, 0);
    EXPECT_EQ(zm, -29);
    EXPECT_EQ(z.GetTimeZoneName(), u"-00:29");
    // Offset zero is still a zone: the two zone bytes stay, and the name is +00:00 rather than
    // empty.
    z.SetTimeZoneOffset(0, 0);
    EXPECT_EQ(z.Value().size(), 13u);
    EXPECT_EQ(z.GetTimeZoneName(), u"+00:00");
    // v is a plain timestamp, so asking for its offset must raise. ADD_FAILURE is reached only if
    // the call returns.
    try {
        v.GetTimeZoneOffset(zh, zm);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"ORA-01878 specified field not found in datetime or interval");
    }
    // The setters refuse what cannot be a field at all: a five-digit year, an hour of 100, and
    // 1000000000 nanoseconds, which is a whole second.
    EXPECT_THROW(v.SetDate(10000, 1, 1), EConvertError);
    EXPECT_THROW(v.SetTime(100, 0, 0, 0), EConvertError);
    EXPECT_THROW(v.SetTime(1, 0, 0, 1000000000), EConvertError);
}

// The server keeps zone hours from -12 to +14: every road in (construct, parse, bytes
// checked) takes the same ones.
TEST_F(NetDateTimeTest, ZoneHoursFromMinusTwelveToPlusFourteen) {
    // The two ends of the range, and a zone with odd minutes just below the upper end.
    const struct {
        const char16_t* zone;
        Integer hour, minute;
    } kept[] = {{u"+14:00", 14, 0}, {u"+13:45", 13, 45}, {u"-12:00", -12, 0}};
    for (const auto& k : kept) {
        SCOPED_TRACE(StringToUtf8(k.zone));
        TNetDateTime constructed(OCI_DTYPE_TIMESTAMP_TZ);
        constructed.Construct(2015, 3, 7, 10, 5, 9, 0, k.zone);
        TNetDateTime parsed(OCI_DTYPE_TIMESTAMP_TZ);
        parsed.Parse(String(u"2015-03-07 10:05:09 ") + k.zone, u"YYYY-MM-DD HH24:MI:SS TZH:TZM", en_);
        for (TNetDateTime* v : {&constructed, &parsed}) {
            Integer zh = 0, zm = 0;
            v->GetTimeZoneOffset(zh, zm);
            EXPECT_EQ(zh, k.hour);
            EXPECT_EQ(zm, k.minute);
            EXPECT_EQ(v->GetTimeZoneName(), k.zone);
            EXPECT_EQ(v->Check(), 0);
        }
    }
    // SetValue takes these bytes because their length is right; the range is left to Check. The
    // hour is stored plus 20 and the minute plus 60, so +15 is byte 35 and -13 is byte 7, each one
    // step outside the range.
    for (const Integer hour : {15, -13}) {
        TNetDateTime v(OCI_DTYPE_TIMESTAMP_TZ);
        v.SetValue(TBytes{120, 115, 1, 1, 1, 1, 1, 0, 0, 0, 0, Byte(20 + hour), 60});
        EXPECT_EQ(v.Check(), 0x4000) << hour;
    }
}

TEST_F(NetDateTimeTest, ConstructZoneTextErrors) {
    // "+05" has no minutes, so it fails on its form and not on its range. The other three are well
    // formed with one part out of range.
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"+15:00", u"ORA-01874 time zone hour must be between -12 and 14"},
        {u"-13:00", u"ORA-01874 time zone hour must be between -12 and 14"},
        {u"+05", u"ORA-01821 date format not recognized"},
        {u"+05:60", u"ORA-01875 time zone minute must be between -59 and 59"},
    };
    for (const auto& [zone, message] : cases) {
        TNetDateTime v(OCI_DTYPE_TIMESTAMP_TZ);
        try {
            v.Construct(2015, 1, 1, 0, 0, 0, 0, zone);
            ADD_FAILURE() << "accepted";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), message);
        }
        // The object was new, so a failed Construct must leave it null and not half filled.
        EXPECT_TRUE(v.IsNull());
    }
}

TEST_F(NetDateTimeTest, LocalTimeZoneKeepsTheSessionWallClock) {
    // A fresh value of this type already reports a session zone of -7 hours, and the byte
    // expectations below rest on that.
    TNetDateTime v(OCI_DTYPE_TIMESTAMP_LTZ);
    EXPECT_EQ(v.SessionZoneHour(), -7);
    // Components are UTC; the bytes hold the session's wall clock (-7:00).
    v.Construct(2015, 3, 1, 3, 0, 0, 0, u"");
    // 03:00 UTC less seven hours is 20:00 the day before, which is 28 February in 2015; hour 20 is
    // stored as 21.
    EXPECT_EQ(v.Value(), (TBytes{120, 115, 2, 28, 21, 1, 1}));
    Integer y, m, d, h, mi, s;
    Cardinal ns;
    v.GetDate(y, m, d);
    v.GetTime(h, mi, s, ns);
    EXPECT_EQ((std::vector<Integer>{y, m, d, h}), (std::vector<Integer>{2015, 3, 1, 3}));
    // SetTime works on the UTC date, 1 March, not on the stored 28 February. 08:00 UTC is 01:00 in
    // the session, so the day byte moves to 1 and the hour byte is 2.
    v.SetTime(8, 0, 0, 0);
    EXPECT_EQ(v.Value(), (TBytes{120, 115, 3, 1, 2, 1, 1}));
    // Text is the machine's wall clock (UTC in these tests).
    EXPECT_EQ(v.ToString(u"YYYY-MM-DD HH24:MI TZR", 0, en_), u"2015-03-01 08:00 +00:00");
    // Parsing is the mirror of that text: 08:00 is read in the machine's zone and gives the same
    // bytes as the SetTime above.
    v.Parse(u"2015-03-01 08:00", u"YYYY-MM-DD HH24:MI", en_);
    EXPECT_EQ(v.Value(), (TBytes{120, 115, 3, 1, 2, 1, 1}));
}

TEST_F(NetDateTimeTest, CompareAssignAndCheck) {
    TNetDateTime a, b, c(OCI_DTYPE_TIMESTAMP_TZ), null;
    a.SetValue(TBytes{120, 115, 1, 15, 1, 1, 1});
    b.SetValue(TBytes{120, 115, 1, 15, 1, 1, 1, 0, 0, 0, 0});
    // A missing fraction equals a zero fraction, so the 7-byte and 11-byte forms of one moment
    // compare as equal. One nanosecond is then enough to order them.
    EXPECT_EQ(a.Compare(b), 0);
    b.SetTime(0, 0, 0, 1);
    EXPECT_EQ(a.Compare(b), -1);
    EXPECT_EQ(b.Compare(a), 1);
    // c has another descriptor type and no value; null has the same type as a but no value.
    // Compare raises for both instead of giving them a place in the order.
    for (auto* other : {&c, &null}) {
        try {
            a.Compare(*other);
            ADD_FAILURE();
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), u"ORA-01870 the intervals or datetimes are not mutually comparable");
        }
    }
    TNetDateTime target(OCI_DTYPE_TIMESTAMP_TZ);
    // Assign takes over the descriptor type along with the bytes, so a target created with a zone
    // ends up as a plain timestamp.
    target.Assign(b);
    EXPECT_EQ(target.Value(), b.Value());
    EXPECT_EQ(target.DescriptorType(), OCI_DTYPE_TIMESTAMP);
    target.Assign(null);
    EXPECT_TRUE(target.IsNull());

    // Check returns a set of bits, 0 meaning valid. A value below the range adds a second bit to
    // that field's first: month 13 gives 0x4 and month 0 gives 0xC. Faults add up too: hour 24,
    // minute 60 and second 60, stored as 25, 61, 61, give the three bits of 0x540.
    const std::pair<TBytes, Integer> checks[] = {
        {{120, 115, 1, 15, 1, 1, 1}, 0},
        {{120, 115, 2, 29, 1, 1, 1}, 0x1},        // 2015 is no leap year
        {{120, 116, 2, 29, 1, 1, 1}, 0},          // 2016 is
        {{119, 100, 2, 29, 1, 1, 1}, 0x1},        // 1900 is not: divisible by 100 only
        {{120, 100, 2, 29, 1, 1, 1}, 0},          // 2000 is: divisible by 400
        {{120, 115, 1, 0, 1, 1, 1}, 0x3},
        {{120, 115, 13, 1, 1, 1, 1}, 0x4},
        {{120, 115, 0, 1, 1, 1, 1}, 0xC},
        {{100, 100, 1, 1, 1, 1, 1}, 0x2000},
        {{53, 87, 1, 1, 1, 1, 1}, 0x30},
        // Century and year of the century of opposite signs: bytes no year is written as.
        {{121, 99, 1, 1, 1, 1, 1}, 0x10},
        {{79, 101, 1, 1, 1, 1, 1}, 0x10},
        {{100, 99, 1, 1, 1, 1, 1}, 0},  // year -1
        {{99, 100, 1, 1, 1, 1, 1}, 0},  // year -100
        {{120, 115, 1, 1, 25, 61, 61}, 0x540},
    };
    for (const auto& [bytes, flags] : checks) {
        // SetValue must accept impossible dates here, otherwise Check would have nothing to report
        // on.
        TNetDateTime v;
        v.SetValue(bytes);
        EXPECT_EQ(v.Check(), flags) << testing::PrintToString(bytes);
    }
    TNetDateTime z(OCI_DTYPE_TIMESTAMP_TZ);
    // +2 hours with -30 minutes: each part is in range, but the signs disagree, which sets the
    // same bit as an hour out of range.
    z.SetValue(TBytes{120, 115, 1, 1, 1, 1, 1, 0, 0, 0, 0, 20 + 2, 60 - 30});
    EXPECT_EQ(z.Check(), 0x4000);
}

TEST_F(NetDateTimeTest, ParseMasks) {
    // The meridian in a mask only marks its place, so "A.M." also reads "p.m."; 12 AM is hour 0
    // and 12 PM stays 12. Names and quoted literals match in either case, and a run of punctuation
    // in the text may stand for one separator. In the results, SYYYY puts a blank where a negative
    // year has its minus.
    const std::tuple<const char16_t*, const char16_t*, const char16_t*> cases[] = {
        // text, mask, result as SYYYY-MM-DD HH24:MI:SS.FF3
        {u"10:30 PM 2015-01-02", u"HH:MI PM YYYY-MM-DD", u" 2015-01-02 22:30:00.000"},
        {u"12:05 AM 2015-01-02", u"HH:MI AM YYYY-MM-DD", u" 2015-01-02 00:05:00.000"},
        {u"12:05 p.m. 2015-01-02", u"HH12:MI A.M. YYYY-MM-DD", u" 2015-01-02 12:05:00.000"},
        {u"05 01 02", u"RR MM DD", u" 2005-01-02 00:00:00.000"},
        {u"95 01 02", u"RR MM DD", u" 1995-01-02 00:00:00.000"},
        {u"1995/01/02", u"RRRR/MM/DD", u" 1995-01-02 00:00:00.000"},
        {u"saturday 7 march 2015", u"DAY DD MONTH YYYY", u" 2015-03-07 00:00:00.000"},
        {u"Sat, 07-Mar-2015", u"DY, DD-MON-YYYY", u" 2015-03-07 00:00:00.000"},
        {u"2015 XII 31", u"YYYY RM DD", u" 2015-12-31 00:00:00.000"},
        {u"2016 366", u"YYYY DDD", u" 2016-12-31 00:00:00.000"},
        {u"2015-03-07 7", u"YYYY-MM-DD D", u" 2015-03-07 00:00:00.000"},
        {u"2015-03-07t10.30.15,123456", u"YYYY-MM-DD\"T\"HH24.MI.SS,FF6", u" 2015-03-07 10:30:15.123"},
        {u"2015-03-07 10:30:15.5", u"YYYY-MM-DD HH24:MI:SSXFF", u" 2015-03-07 10:30:15.500"},
        {u"on 2015-03-07", u"\"ON\" YYYY-MM-DD", u" 2015-03-07 00:00:00.000"},
        {u"2015-03-07 BC", u"YYYY-MM-DD BC", u"-2015-03-07 00:00:00.000"},
        {u"2015---03//07", u"YYYY-MM-DD", u" 2015-03-07 00:00:00.000"},
    };
    for (const auto& [text, mask, expected] : cases) {
        SCOPED_TRACE(StringToUtf8(text));
        TNetDateTime v;
        try {
            v.Parse(text, mask, en_);
        } catch (const Exception& e) {
            ADD_FAILURE() << StringToUtf8(e.Message());
            // Without a parsed value ToString would raise, and that exception would end the whole
            // test instead of this one case.
            continue;
        }
        EXPECT_EQ(v.ToString(u"SYYYY-MM-DD HH24:MI:SS.FF3", 9, en_), expected);
    }
}

TEST_F(NetDateTimeTest, ParseDefaultsAndConflicts) {
    Integer year = CurrentYear();
    TNetDateTime v;
    // Fields the mask leaves out get defaults. With only a day of the year, the current year is
    // used: day 32 is one past the 31 of January, so 1 February.
    v.Parse(u"032", u"DDD", en_);
    Integer y, m, d;
    v.GetDate(y, m, d);
    EXPECT_EQ((std::vector<Integer>{y, m, d}), (std::vector<Integer>{year, 2, 1}));
    v.Parse(u"7", u"Y", en_);
    v.GetDate(y, m, d);
    // A single Y replaces the last digit of the current year: in 2024, 2024 / 10 * 10 + 7 is 2027.
    // The day defaults to the first.
    EXPECT_EQ(y, year / 10 * 10 + 7);
    EXPECT_EQ(d, 1);
}

TEST_F(NetDateTimeTest, ParseErrorsKeepTheOldValue) {
    // Day 32 fits no month and gets ORA-01847, while 31 April fails only once the month is known
    // and gets ORA-01839. Day 032 of 2015 is 1 February, so a month of 03 or a day of 02 beside it
    // is a conflict. 7 March 2015 is a Saturday, so MONDAY conflicts as well. TZH is refused
    // outright because this value has no zone.
    const std::tuple<const char16_t*, const char16_t*, const char16_t*> cases[] = {
        {u"31-04-2015", u"DD-MM-YYYY", u"ORA-01839 date not valid for month specified"},
        {u"30-02-2016", u"DD-MM-YYYY", u"ORA-01839 date not valid for month specified"},
        {u"29-02-1900", u"DD-MM-YYYY", u"ORA-01839 date not valid for month specified"},
        {u"32-01-2015", u"DD-MM-YYYY", u"ORA-01847 day of month must be between 1 and last day of month"},
        {u"01-13-2015", u"DD-MM-YYYY", u"ORA-01843 not a valid month"},
        {u"01-XX-2015", u"DD-MON-YYYY", u"ORA-01843 not a valid month"},
        {u"xx-01-2015", u"DD-MM-YYYY", u"ORA-01858 a non-numeric character was found where a numeric was expected"},
        {u"10:30 PM", u"HH24:MI PM", u"ORA-01818 'HH24' precludes use of meridian indicator"},
        {u"PM 10:30", u"PM HH24:MI", u"ORA-01818 'HH24' precludes use of meridian indicator"},
        {u"13:30", u"HH:MI", u"ORA-01849 hour must be between 1 and 12"},
        {u"24:00", u"HH24:MI", u"ORA-01850 hour must be between 0 and 23"},
        {u"10:60", u"HH24:MI", u"ORA-01851 minutes must be between 0 and 59"},
        {u"10:00:60", u"HH24:MI:SS", u"ORA-01852 seconds must be between 0 and 59"},
        {u"2015 XX", u"YYYY AD", u"ORA-01856 BC/B.C. or AD/A.D. required"},
        {u"10 XX", u"HH AM", u"ORA-01855 AM/A.M. or PM/P.M. required"},
        {u"-2015 BC", u"SYYYY BC", u"ORA-01819 signed year precludes use of BC/AD"},
        {u"2015 367", u"YYYY DDD", u"ORA-01848 day of year must be between 1 and 365 (366 for leap year)"},
        {u"2015 366", u"YYYY DDD", u"ORA-01848 day of year must be between 1 and 365 (366 for leap year)"},
        {u"2015 032 03", u"YYYY DDD MM", u"ORA-01833 month conflicts with Julian date"},
        {u"2015 032 02", u"YYYY DDD DD", u"ORA-01834 day of month conflicts with Julian date"},
        {u"2015-03-07 MONDAY", u"YYYY-MM-DD DAY", u"ORA-01835 day of week conflicts with Julian date"},
        {u"2015-03-07 FOO", u"YYYY-MM-DD DY", u"ORA-01846 not a valid day of the week"},
        {u"2015-03-07", u"YYYY-MM-DD Q", u"ORA-01821 date format not recognized"},
        {u"2015-03-07 +01", u"YYYY-MM-DD TZH", u"ORA-01821 date format not recognized"},
        {u"2015-03-07 ABC", u"YYYY-MM-DD \"ABD\"", u"ORA-01861 literal does not match format string"},
        {u"2015-0", u"YYYY-MON", u"ORA-01840 input value not long enough for date format"},
        {u"-4714", u"SYYYY", u"ORA-01841 (full) year must be between -4713 and +9999, and not be 0"},
        {u"0000-01-01", u"YYYY-MM-DD", u"ORA-01841 (full) year must be between -4713 and +9999, and not be 0"},
    };
    for (const auto& [text, mask, message] : cases) {
        SCOPED_TRACE(StringToUtf8(text));
        TNetDateTime v;
        // A known value, 15 January 2015, goes in first. Finding it unchanged after the error
        // shows that Parse stores nothing until the whole text has been accepted.
        v.SetValue(TBytes{120, 115, 1, 15, 1, 1, 1});
        try {
            v.Parse(text, mask, en_);
            ADD_FAILURE() << "accepted";
        } catch (const Exception& e) {
            EXPECT_EQ(StringToUtf8(e.Message()), StringToUtf8(message));
        }
        EXPECT_EQ(v.Value(), (TBytes{120, 115, 1, 15, 1, 1, 1}));
    }
    // These need the type with a zone; a plain timestamp would answer ORA-01821 to TZH before
    // looking at the numbers.
    const std::tuple<const char16_t*, const char16_t*, const char16_t*> zoneCases[] = {
        {u"+15:00", u"TZH:TZM", u"ORA-01874 time zone hour must be between -12 and 14"},
        {u"-13:00", u"TZH:TZM", u"ORA-01874 time zone hour must be between -12 and 14"},
        {u"+01:60", u"TZH:TZM", u"ORA-01875 time zone minute must be between -59 and 59"},
        {u"+01 00", u"TZR", u"ORA-01821 date format not recognized"},
    };
    for (const auto& [text, mask, message] : zoneCases)
        EXPECT_EQ(StringToUtf8(ParseError(text, mask, OCI_DTYPE_TIMESTAMP_TZ)), StringToUtf8(message));
}

TEST_F(NetDateTimeTest, FormatMasks) {
    TNetDateTime v;
    v.Construct(2015, 3, 7, 10, 5, 9, 123456789, u"");
    // Names are padded to nine characters unless fm is on, and a second FM turns padding and
    // leading zeros back on. Letter case follows the mask. A bare FF takes its digits from the
    // precision argument, 6 here. 7 March is day 31 + 28 + 7 = 66, and SSSSS is 10 * 3600 + 5 * 60
    // + 9 = 36309.
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"fmDay, DD Month YYYY", u"Saturday, 7 March 2015"},
        {u"DAY", u"SATURDAY "},
        {u"Day/Dy/dy/DY", u"Saturday /Sat/sat/SAT"},
        {u"Month/MONTH/month/Mon/mON", u"March    /MARCH    /march    /Mar/mar"},
        {u"DD.MM.YYYY HH24:MI:SS", u"07.03.2015 10:05:09"},
        {u"HH:MI AM/hh12 p.m./A.D./ad", u"10:05 AM/10 a.m./A.D./ad"},
        {u"FF/FF3/FF9/FF1", u"123456/123/123456789/1"},
        {u"DDD D Q W WW IW J", u"066 7 1 1 10 10 2457089"},
        {u"CC SYYYY Y,YYY YYY YY Y RRRR RR", u"21  2015 2,015 015 15 5 2015 15"},
        {u"IYYY IYY IY I", u"2015 015 15 5"},
        {u"SSSSS X RM rm", u"36309 . III iii"},
        {u"\"Q\"Q \"day\"", u"Q1 day"},
        {u"FMDD FMDD", u"7 07"},
        {u"TZH:TZM TZR", u"+00:00 +00:00"},
    };
    for (const auto& [mask, expected] : cases) {
        SCOPED_TRACE(StringToUtf8(mask));
        EXPECT_EQ(StringToUtf8(v.ToString(mask, 6, en_)), StringToUtf8(expected));
    }
    // The width stays nine in Spanish, so Sábado gets three blanks and Marzo four, although
    // septiembre has ten letters.
    EXPECT_EQ(v.ToString(u"Day DD Month", 6, es_), u"Sábado    07 Marzo    ");
    // The day number counts from Sunday with these settings too, so Saturday is still 7.
    EXPECT_EQ(v.ToString(u"D,DD", 6, es_), u"7,07");
    try {
        v.ToString(u"YYYY-Z", 6, en_);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"ORA-01821 date format not recognized");
    }
    // A null value has no text: ToString raises instead of returning an empty string.
    EXPECT_THROW(TNetDateTime().ToString(u"YYYY", 6, en_), EConvertError);
}

TEST_F(NetDateTimeTest, TwelveHourClockAndNames) {
    // Hours 0 and 12 both show as 12 on this clock, and only the meridian tells them apart. The
    // mask's AM or PM gives the letter case; the hour decides which one is printed.
    EXPECT_EQ(Reformat(u"00:15", u"HH24:MI", u"HH12:MI AM"), u"12:15 AM");
    EXPECT_EQ(Reformat(u"12:15", u"HH24:MI", u"HH:MI PM"), u"12:15 PM");
    EXPECT_EQ(Reformat(u"23:15", u"HH24:MI", u"HH:MI pm"), u"11:15 pm");
    // Spanish names in both directions, accents included.
    TNetDateTime v;
    v.Parse(u"sábado 7 marzo 2015", u"DAY DD MONTH YYYY", es_);
    EXPECT_EQ(v.ToString(u"fmDay DD month YYYY", 0, es_), u"Sábado 7 marzo 2015");
    // Upper-case MIÉ must match the Spanish name, so the comparison has to fold letters beyond
    // ASCII. 11 March 2015 is a Wednesday; another weekday would be a conflict.
    v.Parse(u"MIÉ 11-MAR-2015", u"DY DD-MON-YYYY", es_);
    EXPECT_EQ(v.ToString(u"dy DD-MM", 0, es_), u"mié 11-03");
}

TEST_F(NetDateTimeTest, WeekNumbers) {
    // WW counts blocks of seven days from 1 January, whatever the weekday; IW counts weeks from
    // Monday and may belong to a neighbouring year. 8 January 2021 is day 8, (8 - 1) / 7 + 1 = 2
    // for WW, but lies in the ISO week that began on 4 January, so IW is 1.
    const std::tuple<Integer, Integer, Integer, const char16_t*> cases[] = {
        // date, then "WW IW IYYY"
        {2021, 1, 1, u"01 53 2020"},   // a Friday: ISO week 53 of the year before
        {2021, 1, 3, u"01 53 2020"},   // the Sunday after it
        {2021, 1, 4, u"01 01 2021"},   // the first ISO Monday
        {2021, 1, 7, u"01 01 2021"},
        {2021, 1, 8, u"02 01 2021"},
        {2018, 1, 1, u"01 01 2018"},   // a Monday
        {2018, 1, 7, u"01 01 2018"},
        {2018, 1, 8, u"02 02 2018"},
        {2019, 12, 30, u"52 01 2020"}, // a Monday in ISO week 1 of the next year
        {2020, 12, 31, u"53 53 2020"},
        {2015, 12, 31, u"53 53 2015"},
    };
    for (const auto& [y, m, d, expected] : cases) {
        SCOPED_TRACE(testing::Message() << y << "-" << m << "-" << d);
        TNetDateTime v;
        v.Construct(y, m, d, 0, 0, 0, 0, u"");
        EXPECT_EQ(StringToUtf8(v.ToString(u"WW IW IYYY", 0, en_)), StringToUtf8(expected));
    }
}

TEST_F(NetDateTimeTest, ZoneValuesShowTheirOwnWallClock) {
    TNetDateTime v(OCI_DTYPE_TIMESTAMP_TZ);
    // 01:00 at -05:30 is 06:30 UTC. The getters return UTC, while ToString applies the zone again
    // and gives back the original wall clock.
    v.Parse(u"2015-03-07 01:00 -05:30", u"YYYY-MM-DD HH24:MI TZR", en_);
    Integer y, m, d, h, mi, s;
    Cardinal ns;
    v.GetDate(y, m, d);
    v.GetTime(h, mi, s, ns);
    EXPECT_EQ((std::vector<Integer>{y, m, d, h, mi}), (std::vector<Integer>{2015, 3, 7, 6, 30}));
    EXPECT_EQ(v.ToString(u"YYYY-MM-DD HH24:MI TZH:TZM", 0, en_), u"2015-03-07 01:00 -05:30");
    // Crossing the year backwards.
    v.Parse(u"2015-01-01 02:00 +03:00", u"YYYY-MM-DD HH24:MI TZH:TZM", en_);
    // 02:00 at +03:00 is 23:00 UTC the evening before, so day, month and year all have to step
    // back.
    v.GetDate(y, m, d);
    EXPECT_EQ((std::vector<Integer>{y, m, d}), (std::vector<Integer>{2014, 12, 31}));
    // Without a zone in the text the machine's zone (UTC here) is taken.
    v.Parse(u"2015-01-01 02:00", u"YYYY-MM-DD HH24:MI", en_);
    EXPECT_EQ(v.GetTimeZoneName(), u"+00:00");
}

}  // namespace
