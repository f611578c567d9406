/*
 * Checks conversion between SQL timestamps and TDateTime, conversion to and from text, and the
 * refusal of parts out of range. Each bad stamp goes through both the converter and
 * CheckSqlTimeStamp, because they raise different exceptions for it. The text test first passes
 * Spanish settings explicitly, then installs them globally for the overloads that take none.
 */
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SqlTimeStamp.h"

#include <gtest/gtest.h>

namespace {

// Day comes first, so 05/03/2024 means 5 March, and a comma starts the fraction of a second.
TFormatSettings Spanish() {
    TFormatSettings fs;
    fs.DateSeparator = u'/';
    fs.TimeSeparator = u':';
    fs.DecimalSeparator = u',';
    fs.ShortDateFormat = u"dd/MM/yyyy";
    fs.LongTimeFormat = u"H:mm:ss";
    return fs;
}

// Copies the parts unchecked, so the tables can build impossible dates; f counts milliseconds.
TSQLTimeStamp Ts(SmallInt y, Word m, Word d, Word h = 0, Word n = 0, Word s = 0, Cardinal f = 0) {
    TSQLTimeStamp ts;
    ts.Year = y;
    ts.Month = m;
    ts.Day = d;
    ts.Hour = h;
    ts.Minute = n;
    ts.Second = s;
    ts.Fractions = f;
    return ts;
}

TEST(SqlTimeStampTest, ConvertsBothWaysAroundTheEpoch) {
    // Before the epoch the whole part counts days back while the fraction still counts forward
    // from midnight: 29 December 1899 at 06:00 is day -1 and a quarter, written -1.25 and not
    // -0.75.
    struct {
        TSQLTimeStamp ts;
        TDateTime value;
    } const cases[] = {
        {Ts(1899, 12, 30), 0.0},
        {Ts(1899, 12, 29, 6), -1.25},
        {Ts(1899, 12, 29, 12), -1.5},
        {Ts(2024, 3, 5, 14, 7, 9, 45), EncodeDateTime(2024, 3, 5, 14, 7, 9, 45)},
        {Ts(1, 1, 1, 23, 59, 59, 999), EncodeDateTime(1, 1, 1, 23, 59, 59, 999)},
        {Ts(9999, 12, 31), EncodeDate(9999, 12, 31)},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(SQLTimeStampToDateTime(c.ts), c.value) << c.value;
        EXPECT_EQ(DateTimeToSQLTimeStamp(c.value), c.ts) << c.value;
        EXPECT_NO_THROW(CheckSqlTimeStamp(c.ts));
    }
    // This holds one way: 0.0 converts back to 30 December 1899, as the first row shows.
    EXPECT_EQ(SQLTimeStampToDateTime(NullSQLTimeStamp), 0.0);
}

TEST(SqlTimeStampTest, InvalidPartsAreRefused) {
    struct {
        TSQLTimeStamp ts;
        const char16_t* convertMessage;
    } const cases[] = {
        {Ts(2023, 2, 29), u"Invalid argument to date encode"},
        {Ts(2024, 13, 1), u"Invalid argument to date encode"},
        {Ts(0, 1, 1), u"Invalid argument to date encode"},
        {Ts(-2024, 1, 1), u"Invalid argument to date encode"},
        {Ts(2024, 0, 0, 10), u"Invalid argument to date encode"},
        {Ts(2024, 1, 1, 24), u"Invalid argument to time encode"},
        {Ts(2024, 1, 1, 0, 60), u"Invalid argument to time encode"},
        {Ts(2024, 1, 1, 0, 0, 60), u"Invalid argument to time encode"},
        {Ts(2024, 1, 1, 0, 0, 0, 1000), u"Invalid argument to time encode"},
        {Ts(2024, 1, 1, 0, 0, 0, 70000), u"Invalid argument to time encode"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ts.Year << "-" << c.ts.Month << "-" << c.ts.Day << " " << c.ts.Hour);
        try {
            SQLTimeStampToDateTime(c.ts);
            // A non-fatal failure lets the second check and the remaining rows still run.
            ADD_FAILURE() << "no error";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), c.convertMessage);
        }
        try {
            CheckSqlTimeStamp(c.ts);
            ADD_FAILURE() << "no error";
        } catch (const ESQLTimeStampException& e) {
            EXPECT_EQ(e.Message(), u"Invalid SQL date/time values");
        }
    }
    // A time without a date is a time of day and passes the check.
    EXPECT_NO_THROW(CheckSqlTimeStamp(Ts(0, 0, 0, 10, 30)));
    // The null stamp passes too, whereas Ts(2024, 0, 0, 10) above fails because its year is set.
    EXPECT_NO_THROW(CheckSqlTimeStamp(NullSQLTimeStamp));
}

TEST(SqlTimeStampTest, Text) {
    const TFormatSettings es = Spanish();
    TSQLTimeStamp ts = Ts(2024, 3, 5, 14, 7, 9);
    EXPECT_EQ(SQLTimeStampToStr(u"", ts, es), u"05/03/2024 14:07:09");
    EXPECT_EQ(SQLTimeStampToStr(u"yyyy-mm-dd hh:nn:ss.zzz", Ts(2024, 3, 5, 14, 7, 9, 45), es),
              u"2024-03-05 14:07:09.045");
    EXPECT_EQ(StrToSQLTimeStamp(u"05/03/2024 14:07:09", es), ts);
    EXPECT_EQ(StrToSQLTimeStamp(u"05/03/2024", es), Ts(2024, 3, 5));
    // The ",5" is half a second, hence 500 and not 5.
    EXPECT_EQ(StrToSQLTimeStamp(u"05/03/2024 14:07:09,5", es), Ts(2024, 3, 5, 14, 7, 9, 500));

    // Starts with a valid stamp so that the reset to null on failure shows.
    TSQLTimeStamp out = ts;
    EXPECT_FALSE(TryStrToSQLTimeStamp(u"31/02/2024", out, es));
    EXPECT_EQ(out, NullSQLTimeStamp);
    try {
        StrToSQLTimeStamp(u"mañana", es);
        ADD_FAILURE() << "no error";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), u"Could not parse SQL TimeStamp string");
    }

    // These settings are global, so the guard puts them back even when the test leaves early.
    TFormatSettings saved = FormatSettings();
    auto restore = Finally([&] { FormatSettings() = saved; });
    FormatSettings() = es;
    EXPECT_EQ(SQLTimeStampToStr(u"", ts), u"05/03/2024 14:07:09");
    EXPECT_EQ(StrToSQLTimeStamp(u"05/03/2024 14:07:09"), ts);
    EXPECT_TRUE(TryStrToSQLTimeStamp(u"05/03/2024", out));
}

}  // namespace
