// Timestamps and intervals: their external byte forms, and their columns in the engine's
// statements (precisions, comparisons, formats and the dictionary).
#include "testserver/OraEngine.h"
#include "testserver/OraTemporal.h"

#include "tests/testserver/ServerErrorSupport.h"

#include <gtest/gtest.h>

namespace {

// Builds a temporal value of the given kind. For IntervalYM the seconds argument carries months,
// so -14 is one year and two months back; for the other kinds it is whole seconds. The zone is in
// minutes. The fraction is added to the seconds even when they are negative: minus 1.5 seconds is
// -2 with 500000000 nanoseconds.
OraValue Stamp(OraType kind, Int64 seconds, Integer nanos = 0, Integer zone = 0) {
    return OraValue::Temporal(OraTemporal{kind, seconds, nanos, zone});
}

// 2015-03-07 09:05:09 as epoch seconds, the base from which the expected values below are worked
// out. For values with a time zone the seconds count in UTC, so 09:05:09 at +01:00 is kMorning -
// 3600 with zone 60.
const Int64 kMorning = OraDate::FromParts(2015, 3, 7, 9, 5, 9).EpochSeconds();

TEST(OraTemporalBytes, ExternalFormsRoundTripAndAreChecked) {
    struct Case {
        const char* name;
        OraValue value;
        // Selects the external form to write or read. It is passed apart from the value because
        // one value may go out in several forms, as the DATE below does.
        Byte wire;
        // Offset of the session in minutes. Among these cases it is nonzero just for the local
        // time zone value, whose bytes hold the session's wall clock and no zone of their own.
        Integer sessionZone;
        std::vector<Byte> bytes;
    } cases[] = {
        {"timestamp with a fraction", Stamp(OraType::Timestamp, kMorning, 500000000), 180, 0,
         {120, 115, 3, 7, 10, 6, 10, 0x1D, 0xCD, 0x65, 0x00}},
        {"timestamp without one", Stamp(OraType::Timestamp, kMorning), 180, 0, {120, 115, 3, 7, 10, 6, 10}},
        // UTC 08:05:09 seen from +01:00: the bytes hold UTC and the zone.
        {"with time zone", Stamp(OraType::TimestampTz, kMorning - 3600, 0, 60), 181, 0,
         {120, 115, 3, 7, 9, 6, 10, 0, 0, 0, 0, 21, 60}},
        {"with a zone west and under an hour", Stamp(OraType::TimestampTz, kMorning, 0, -30), 181, 0,
         {120, 115, 3, 7, 10, 6, 10, 0, 0, 0, 0, 20, 30}},
        // The same instant as the session at +01:00 sees it, without zone bytes.
        {"with local time zone", Stamp(OraType::TimestampLtz, kMorning - 3600), 231, 60, {120, 115, 3, 7, 10, 6, 10}},
        {"year to month back", Stamp(OraType::IntervalYM, -14), 182, 0, {0x7F, 0xFF, 0xFF, 0xFF, 58}},
        {"day to second", Stamp(OraType::IntervalDS, 2 * 86400 + 3 * 3600 + 4 * 60 + 5, 500000000), 183, 0,
         {0x80, 0, 0, 2, 63, 64, 65, 0x9D, 0xCD, 0x65, 0x00}},
        // Minus one and a half seconds: every field negative.
        {"day to second back", Stamp(OraType::IntervalDS, -2, 500000000), 183, 0,
         {0x80, 0, 0, 0, 60, 60, 59, 0x62, 0x32, 0x9B, 0x00}},
    };
    // The same bytes are checked in both directions, so a change to the writer needs its match in
    // the reader. A timestamp without a fraction takes the short form of 7 bytes instead of 11,
    // while the form with a time zone keeps its fraction bytes even when they are zero.
    for (const Case& c : cases) {
        EXPECT_EQ(TemporalBytes(c.value, c.wire, c.sessionZone), c.bytes) << c.name;
        EXPECT_EQ(TemporalOfBytes(c.bytes, c.wire, c.sessionZone), c.value) << c.name;
    }
    // A DATE goes out as a timestamp; a timestamp into a DATE loses its fraction.
    EXPECT_EQ(TemporalBytes(OraValue::Date(OraDate::FromEpochSeconds(kMorning)), 181, 60),
              (std::vector<Byte>{120, 115, 3, 7, 9, 6, 10, 0, 0, 0, 0, 21, 60}));
    // Going out as a DATE cuts the 999 nanoseconds off and leaves the 7 byte form.
    EXPECT_EQ(TemporalBytes(Stamp(OraType::Timestamp, kMorning, 999), 12, 0),
              (std::vector<Byte>{120, 115, 3, 7, 10, 6, 10}));
    // An interval cannot go out as a timestamp, nor a timestamp as an interval; both are refused
    // with 932 and not converted.
    EXPECT_EQ(CodeOf([] { TemporalBytes(Stamp(OraType::IntervalDS, 5), 180, 0); }), 932);
    EXPECT_EQ(CodeOf([] { TemporalBytes(Stamp(OraType::Timestamp, 5), 182, 0); }), 932);

    // Malformed input for the reader, with a separate code for each kind of damage: 1839 for the
    // date, time and fraction, 1874 and 1875 for the zone's hour and minute, 1867 for intervals.
    // The limits are exclusive: a fraction must stay below a full second, months below 12 and
    // hours below 24. The fields of an interval must also agree in sign.
    struct Bad {
        const char* name;
        Byte wire;
        std::vector<Byte> bytes;
        int code;
    } bad[] = {
        {"eight bytes", 180, {120, 115, 3, 7, 10, 6, 10, 0}, 1839},
        {"month 13", 180, {120, 115, 13, 7, 10, 6, 10}, 1839},
        {"a second of nanoseconds", 180, {120, 115, 3, 7, 10, 6, 10, 0x3B, 0x9A, 0xCA, 0x00}, 1839},
        {"zone hour 30", 181, {120, 115, 3, 7, 10, 6, 10, 0, 0, 0, 0, 50, 60}, 1874},
        {"zone minute 70", 181, {120, 115, 3, 7, 10, 6, 10, 0, 0, 0, 0, 20, 130}, 1875},
        {"short year to month", 182, {0x80, 0, 0, 1}, 1867},
        {"twelve months", 182, {0x80, 0, 0, 1, 72}, 1867},
        {"fields of both signs", 183, {0x80, 0, 0, 1, 59, 60, 60, 0x80, 0, 0, 0}, 1867},
        {"hour 24", 183, {0x80, 0, 0, 1, 84, 60, 60, 0x80, 0, 0, 0}, 1867},
    };
    for (const Bad& b : bad) EXPECT_EQ(CodeOf([&] { TemporalOfBytes(b.bytes, b.wire, 0); }), b.code) << b.name;
}

// Prepares a table EV with one column for each temporal type, plus a DATE, and two rows that the
// tests pick by ID. Row 1 fills every column; row 2 leaves TZ, LTZ, DS and D null. Expected
// counts, orders and maxima below rest on these two rows, so changing them means working those
// results out again.
class TemporalEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine.CreateSchema("SCOTT", "tiger");
        session.Logon("SCOTT", "tiger");
        session.Run("CREATE TABLE EV (ID NUMBER, TS TIMESTAMP(3), TZ TIMESTAMP WITH TIME ZONE, "
                    "LTZ TIMESTAMP(0) WITH LOCAL TIME ZONE, YM INTERVAL YEAR TO MONTH, DS INTERVAL DAY(3) TO SECOND(2), "
                    "D DATE)");
        // Several values carry more digits than their column keeps, so that rounding happens on
        // the way in: TS has nine decimals for TIMESTAMP(3), LTZ has .6 for precision 0, and DS
        // has 1.996 seconds for SECOND(2). D lies one hour after TS, which the comparison of the
        // two columns needs.
        Insert(1, Stamp(OraType::Timestamp, kMorning, 123456789), Stamp(OraType::TimestampTz, kMorning, 0, 120),
               Stamp(OraType::TimestampLtz, kMorning, 600000000), Stamp(OraType::IntervalYM, 26),
               Stamp(OraType::IntervalDS, 100 * 86400 + 1, 996000000),
               OraValue::Date(OraDate::FromEpochSeconds(kMorning + 3600)));
        // One minute later than row 1 in TS but with a negative YM, so ordering by TS and ordering
        // by YM give opposite results.
        Insert(2, Stamp(OraType::Timestamp, kMorning + 60), {}, {}, Stamp(OraType::IntervalYM, -3), {}, {});
    }
    void Insert(Int64 id, OraValue ts, OraValue tz, OraValue ltz, OraValue ym, OraValue ds, OraValue d) {
        session.Run("INSERT INTO EV VALUES (:I, :TS, :TZ, :LTZ, :YM, :DS, :D)",
                    {{"I", OraValue::Integer(id)}, {"TS", ts}, {"TZ", tz}, {"LTZ", ltz}, {"YM", ym}, {"DS", ds}, {"D", d}});
    }
    // Runs the statement and fetches to the end, so an error raised while fetching also surfaces
    // inside this call.
    std::vector<std::vector<OraValue>> Rows(const std::string& sql, const OraBinds& binds = {}) {
        return session.Execute(sql, binds)->FetchAll();
    }

    OraEngine engine;
    OraServerSession session{engine};
};

TEST_F(TemporalEngineTest, ColumnsRoundTheirFractionsAndCheckTheirLeadingFields) {
    // Reads back what the insert stored. The sum for DS is 1.996 seconds rounded to two decimals,
    // 2.00, which raises the whole seconds from 1 to 2 and leaves no fraction.
    auto row = Rows("SELECT TS, TZ, LTZ, YM, DS, D FROM EV WHERE ID = 1")[0];
    EXPECT_EQ(row[0], Stamp(OraType::Timestamp, kMorning, 123000000));  // TIMESTAMP(3)
    EXPECT_EQ(row[1], Stamp(OraType::TimestampTz, kMorning, 0, 120));
    EXPECT_EQ(row[2], Stamp(OraType::TimestampLtz, kMorning + 1));  // (0) rounds .6 up
    EXPECT_EQ(row[3], Stamp(OraType::IntervalYM, 26));
    EXPECT_EQ(row[4], Stamp(OraType::IntervalDS, 100 * 86400 + 2));  // SECOND(2) carries .996 over
    EXPECT_EQ(row[5].Type(), OraType::Date);

    // Two kinds of refusal: a leading field too wide for its column gives 1873, as 1200 months are
    // 100 years and need three digits, while a value of the wrong type gives 932. The last case
    // shows that a NUMBER column does not take a timestamp either.
    struct Refused {
        const char* column;
        OraValue value;
        int code;
    } refused[] = {
        {"YM", Stamp(OraType::IntervalYM, 100 * 12), 1873},  // YEAR(2) holds 99 years
        {"DS", Stamp(OraType::IntervalDS, 1000 * 86400), 1873},
        {"TS", Stamp(OraType::IntervalDS, 1), 932},
        {"YM", Stamp(OraType::IntervalDS, 1), 932},
        {"ID", Stamp(OraType::Timestamp, 1), 932},
    };
    for (const Refused& r : refused)
        EXPECT_EQ(CodeOf([&] {
                      session.Run(std::string("INSERT INTO EV (") + r.column + ") VALUES (:V)", {{"V", r.value}});
                  }),
                  r.code)
            << r.column;
    // A timestamp into a DATE column keeps the whole seconds.
    session.Run("UPDATE EV SET D = TS WHERE ID = 2");
    // Row 2 has its TS one minute after kMorning, and the DATE must hold the same instant.
    EXPECT_EQ(Rows("SELECT D FROM EV WHERE ID = 2")[0][0], OraValue::Date(OraDate::FromEpochSeconds(kMorning + 60)));
}

// Text goes into timestamp and interval columns in the server's default formats, with the
// column's precision applied as for any value; text that is none of them is refused.
TEST_F(TemporalEngineTest, TextIntoTimestampAndIntervalColumns) {
    // The expected values follow from the text. 12.00.00 AM is midnight, so 9 hours, 5 minutes and
    // 9 seconds come off kMorning. 09:05:09 at +02:00 is 07:05:09 UTC, hence minus 7200, and at
    // -03:30 it is 12:35:09 UTC, hence plus 12600. +01-02 is 12 + 2 = 14 months. The sign of -0
    // 00:00:01.5 counts although the days are zero, giving -2 seconds and half a second forward.
    struct Case {
        const char* column;
        const char* text;
        OraValue stored;  // Null: refused with code
        // Tells apart text of the wrong shape (1861 or 1867) from well-shaped text with a field
        // out of range, such as month 12 (1843), hour 24 (1850) or minute 60 (1851). 1000 days is
        // valid text that does not fit the column.
        int code;
    } cases[] = {
        {"TS", "07-MAR-15 09.05.09.123456 AM", Stamp(OraType::Timestamp, kMorning, 123000000), 0},
        {"TS", "07-mar-15 09.05.09.5 PM", Stamp(OraType::Timestamp, kMorning + 12 * 3600, 500000000), 0},
        {"TS", "07-MAR-15 12.00.00 AM", Stamp(OraType::Timestamp, kMorning - (9 * 3600 + 5 * 60 + 9)), 0},
        {"TZ", "07-MAR-15 09.05.09.000000 AM +02:00", Stamp(OraType::TimestampTz, kMorning - 7200, 0, 120), 0},
        {"TZ", "07-MAR-15 09.05.09.000000 AM -03:30", Stamp(OraType::TimestampTz, kMorning + 12600, 0, -210), 0},
        {"TZ", "07-MAR-15 09.05.09.000000 AM UTC", Stamp(OraType::TimestampTz, kMorning), 0},
        {"LTZ", "07-MAR-15 09.05.09.7 AM", Stamp(OraType::TimestampLtz, kMorning + 1), 0},  // (0) rounds up
        {"YM", "+01-02", Stamp(OraType::IntervalYM, 14), 0},
        {"YM", "-3-0", Stamp(OraType::IntervalYM, -36), 0},
        {"DS", "+05 01:02:03.25", Stamp(OraType::IntervalDS, 5 * 86400 + 3723, 250000000), 0},
        {"DS", "-0 00:00:01.5", Stamp(OraType::IntervalDS, -2, 500000000), 0},
        {"TS", "2015-03-07 09:05:09", {}, 1861},
        {"TS", "07-MAR-15 09.05.09.1 XM", {}, 1861},
        {"TZ", "07-MAR-15 09.05.09.0 AM +15:00", {}, 1874},
        {"YM", "1-12", {}, 1843},
        {"YM", "1 year", {}, 1867},
        {"DS", "1 24:00:00", {}, 1850},
        {"DS", "1 00:60:00", {}, 1851},
        {"DS", "+1000 00:00:00", {}, 1873},  // DAY(3)
        {"DS", "1 00:00:00.", {}, 1867},
    };
    // Starts well above the IDs of the fixture's rows, and each case takes a fresh one, so the
    // query below finds the row of its own case.
    Int64 id = 100;
    for (const Case& c : cases) {
        ++id;
        SCOPED_TRACE(std::string(c.column) + " " + c.text);
        // A column name cannot be a bind, so it is joined into the statement. The text itself is
        // bound, which leaves its conversion to the insert.
        const std::string insert = std::string("INSERT INTO EV (ID, ") + c.column + ") VALUES (:I, :V)";
        const OraBinds binds{{"I", OraValue::Integer(id)}, {"V", OraValue::String(c.text)}};
        if (c.stored.IsNull()) {
            EXPECT_EQ(CodeOf([&] { session.Run(insert, binds); }), c.code) << c.column << " " << c.text;
            // A refused insert leaves no row to read back.
            continue;
        }
        session.Run(insert, binds);
        EXPECT_EQ(Rows(std::string("SELECT ") + c.column + " FROM EV WHERE ID = " + std::to_string(id))[0][0], c.stored)
            << c.column << " " << c.text;
    }
}

TEST_F(TemporalEngineTest, TimestampLiteralsToTimestampAndSystimestamp) {
    // With one argument TO_TIMESTAMP reads the default format; with two it follows the given
    // model. Given a DATE it keeps the time of day, so row 1 yields kMorning + 3600. The
    // comparison with 09:06:09 finds row 2, whose TS is a minute after kMorning. A text with a
    // date and no time is refused with 1861 by the function and by the literal alike.
    struct Case {
        const char* sql;
        OraValue first;  // Null: refused with code
        int code;
    } cases[] = {
        {"SELECT TO_TIMESTAMP('07-MAR-15 09.05.09.5 AM') FROM DUAL", Stamp(OraType::Timestamp, kMorning, 500000000), 0},
        {"SELECT TO_TIMESTAMP('2015/03/07 21:05:09.25', 'YYYY/MM/DD HH24:MI:SS.FF') FROM DUAL",
         Stamp(OraType::Timestamp, kMorning + 12 * 3600, 250000000), 0},
        {"SELECT TO_TIMESTAMP(D) FROM EV WHERE ID = 1", Stamp(OraType::Timestamp, kMorning + 3600), 0},
        {"SELECT TIMESTAMP '2015-03-07 09:05:09.123' FROM DUAL", Stamp(OraType::Timestamp, kMorning, 123000000), 0},
        {"SELECT ID FROM EV WHERE TS = TIMESTAMP '2015-03-07 09:06:09'", OraValue::Integer(2), 0},
        {"SELECT TO_TIMESTAMP('07-MAR-15') FROM DUAL", {}, 1861},
        {"SELECT TIMESTAMP '2015-03-07' FROM DUAL", {}, 1861},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        if (c.first.IsNull()) {
            EXPECT_EQ(CodeOf([&] { Rows(c.sql); }), c.code);
            continue;
        }
        EXPECT_EQ(Rows(c.sql).at(0).at(0), c.first);
    }
    // The clock is read before and after the query and the result must lie between the two.
    // Comparing with a single reading would fail whenever the second changed in between.
    const Int64 before = OraDate::Now().EpochSeconds();
    const OraValue now = Rows("SELECT SYSTIMESTAMP FROM DUAL").at(0).at(0);
    // Stops the test on a wrong type, since the checks below read the value as a temporal one.
    ASSERT_EQ(now.Type(), OraType::TimestampTz);
    EXPECT_GE(now.AsTemporal().seconds, before);
    EXPECT_LE(now.AsTemporal().seconds, OraDate::Now().EpochSeconds());
    EXPECT_EQ(now.AsTemporal().zone, 0);
    EXPECT_EQ(now.AsTemporal().nanos % 1000, 0);  // microseconds
}

TEST_F(TemporalEngineTest, ComparisonsFormatsAndTheDictionary) {
    // The results follow from the fixture. TS > .200 leaves out row 1, stored as .123. TS < D can
    // hold just for row 1, because D is null in row 2. ORDER BY YM puts -3 months before 26. TZ
    // holds 09:05:09 UTC with zone 120 and so prints as 11:05 +02:00. The cases with 932 mix types
    // that have no common form here, among them a timestamp with a zone and one without.
    struct Case {
        const char* sql;
        OraBinds binds;
        std::string first;
        int code;
    } cases[] = {
        {"SELECT ID FROM EV WHERE TS > :T ORDER BY ID", {{"T", Stamp(OraType::Timestamp, kMorning, 200000000)}}, "2", 0},
        {"SELECT ID FROM EV WHERE TS < D", {}, "1", 0},  // a DATE meets a TIMESTAMP as a timestamp
        {"SELECT COUNT(*) FROM EV WHERE TS >= :D", {{"D", OraValue::Date(OraDate::FromEpochSeconds(kMorning))}}, "2", 0},
        {"SELECT ID FROM EV ORDER BY YM", {}, "2", 0},
        {"SELECT MAX(TS) FROM EV", {}, "07-MAR-15 09.06.09.000000 AM", 0},
        {"SELECT TO_CHAR(TS, 'YYYY-MM-DD HH24:MI:SS.FF3') FROM EV WHERE ID = 1", {}, "2015-03-07 09:05:09.123", 0},
        {"SELECT TO_CHAR(TZ, 'HH24:MI TZH:TZM') FROM EV WHERE ID = 1", {}, "11:05 +02:00", 0},
        {"SELECT TO_CHAR(DS) FROM EV WHERE ID = 1", {}, "+100 00:00:02.000000", 0},
        {"SELECT TO_CHAR(YM) FROM EV WHERE ID = 2", {}, "-00-03", 0},
        {"SELECT TS + 1 FROM EV", {}, "", 932},
        {"SELECT ID FROM EV WHERE TZ = TS", {}, "", 932},
        {"SELECT UPPER(TS) FROM EV", {}, "", 932},
        {"SELECT ID FROM EV WHERE DS = 5", {}, "", 932},
    };
    for (const Case& c : cases) {
        std::vector<std::vector<OraValue>> rows;
        // The rows are fetched inside the checked call and kept outside it, so one run serves both
        // the code and the result.
        EXPECT_EQ(CodeOf([&] { rows = Rows(c.sql, c.binds); }), c.code) << c.sql;
        if (c.code == 0) {
            // Guards the access to the first row; an empty result would otherwise be read out of
            // bounds.
            ASSERT_FALSE(rows.empty()) << c.sql;
            EXPECT_EQ(rows[0][0].ToText(), c.first) << c.sql;
        }
    }
    // Columns 2 to 6 are TS, TZ, LTZ, YM and DS, in the order of the CREATE TABLE.
    auto types = Rows("SELECT DATA_TYPE, DATA_LENGTH, DATA_PRECISION, DATA_SCALE FROM ALL_TAB_COLUMNS WHERE "
                      "TABLE_NAME = 'EV' AND COLUMN_ID BETWEEN 2 AND 6 ORDER BY COLUMN_ID");
    // Type, length, precision and scale joined by bars, a null showing as nothing between them.
    // Fraction digits are reported as the scale and the digits of the leading field as the
    // precision: DAY(3) TO SECOND(2) gives 3 and 2. Where the table gave no precision the default
    // appears, 6 for TZ and 2 for the years of YM.
    const char* expected[] = {"TIMESTAMP(3)|11||3", "TIMESTAMP(6) WITH TIME ZONE|13||6",
                              "TIMESTAMP(0) WITH LOCAL TIME ZONE|11||0", "INTERVAL YEAR(2) TO MONTH|5|2|",
                              "INTERVAL DAY(3) TO SECOND(2)|11|3|2"};
    ASSERT_EQ(types.size(), std::size(expected));
    for (size_t k = 0; k < types.size(); ++k) {
        std::string line;
        for (size_t c = 0; c < 4; ++c) line += (c ? "|" : "") + types[k][c].ToText();
        EXPECT_EQ(line, expected[k]);
    }
    // Fractions go to nine digits, so 10 is out of range. The second statement fails on its
    // syntax, as a day interval has to run to SECOND.
    EXPECT_EQ(CodeOf([&] { session.Run("CREATE TABLE BAD (T TIMESTAMP(10))"); }), 30088);
    EXPECT_EQ(CodeOf([&] { session.Run("CREATE TABLE BAD (I INTERVAL DAY TO MINUTE)"); }), 905);
}

}  // namespace
