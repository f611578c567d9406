// The stand-in's SQL functions called as the translated statements call them, with arguments
// of each kind SQLite hands over: TEXT, a scaled INTEGER (NUMBER), a REAL (DATE) and NULL.
// The answers are the server's, written from its rules; the kind of SQLite value that comes
// back is part of the answer, as later steps of a statement (GROUP BY, DECODE) compare it.
#include "testserver/OraFunctions.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <variant>
#include <vector>

namespace {

struct SqliteNull {};
struct ScaledNumber {
    Int64 millionths;
};
struct DateCell {
    int year, month, day, hour = 0, minute = 0, second = 0;
};
// A DATE's REAL as arithmetic may leave it, with a fraction of a second.
struct StoredSeconds {
    double seconds;
};
using SqlArgument = std::variant<SqliteNull, std::string, ScaledNumber, DateCell, StoredSeconds>;

class OraSqlFunctions : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
        RegisterOraFunctions(db);
    }
    void TearDown() override { sqlite3_close(db); }

    // The answer of `function(arguments...)` as "text:...", "int:..." (scaled), "real:...",
    // "wide:..." (a wide NUMBER's text), "<null>" or "error:ORA-nnnnn".
    std::string Answer(const std::string& function, const std::vector<SqlArgument>& arguments) {
        std::string sql = "SELECT " + function + "(";
        for (size_t k = 0; k < arguments.size(); ++k) sql += k ? ", ?" : "?";
        sql += ")";
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) return "prepare failed";
        for (size_t k = 0; k < arguments.size(); ++k) Bind(statement, int(k + 1), arguments[k]);
        std::string answer;
        if (sqlite3_step(statement) == SQLITE_ROW) answer = Describe(sqlite3_column_value(statement, 0));
        else answer = "error:" + std::string(sqlite3_errmsg(db)).substr(0, 9);
        sqlite3_finalize(statement);
        return answer;
    }

    struct FunctionCase {
        const char* function;
        std::vector<SqlArgument> arguments;
        std::string expected;
    };
    void ExpectAnswers(const std::vector<FunctionCase>& cases) {
        for (size_t k = 0; k < cases.size(); ++k)
            EXPECT_EQ(Answer(cases[k].function, cases[k].arguments), cases[k].expected)
                << "case " << k << ": " << cases[k].function;
    }

    sqlite3* db = nullptr;

private:
    static void Bind(sqlite3_stmt* statement, int index, const SqlArgument& argument) {
        if (const auto* text = std::get_if<std::string>(&argument))
            sqlite3_bind_text(statement, index, text->data(), int(text->size()), SQLITE_TRANSIENT);
        else if (const auto* number = std::get_if<ScaledNumber>(&argument))
            sqlite3_bind_int64(statement, index, number->millionths);
        else if (const auto* stored = std::get_if<StoredSeconds>(&argument))
            sqlite3_bind_double(statement, index, stored->seconds);
        else if (const auto* date = std::get_if<DateCell>(&argument))
            sqlite3_bind_double(statement, index,
                                double(OraDate::FromParts(date->year, date->month, date->day, date->hour,
                                                          date->minute, date->second)
                                           .EpochSeconds()));
        else sqlite3_bind_null(statement, index);
    }

    static std::string Describe(sqlite3_value* value) {
        switch (sqlite3_value_type(value)) {
            case SQLITE_NULL: return "<null>";
            case SQLITE_INTEGER: return "int:" + std::to_string(sqlite3_value_int64(value));
            case SQLITE_FLOAT: return "real:" + std::to_string(Int64(sqlite3_value_double(value)));
            case SQLITE_TEXT:
                return "text:" + std::string(reinterpret_cast<const char*>(sqlite3_value_text(value)),
                                             size_t(sqlite3_value_bytes(value)));
            default: {
                OraNumber wide;
                if (OraNumber::FromWideCell(sqlite3_value_blob(value), size_t(sqlite3_value_bytes(value)), wide))
                    return "wide:" + wide.ToString();
                return "blob";
            }
        }
    }
};

const std::string kPena = "Pe\xC3\xB1" "a";  // "Peña": ñ is two bytes of UTF-8

// TRIM takes blanks (and only blanks) from both ends; text left empty is NULL. A number or a
// date is trimmed as its text.
TEST_F(OraSqlFunctions, TrimTakesBlanksFromBothEndsAndLeavesNullForNothing) {
    using S = std::string;
    ExpectAnswers({
        {"ora_trim", {S("  B-12 ")}, "text:B-12"},
        {"ora_trim", {S("abc")}, "text:abc"},
        {"ora_trim", {S("a b")}, "text:a b"},
        {"ora_trim", {S(" " + kPena + "  ")}, "text:" + kPena},
        {"ora_trim", {S("\xC3\xB1 ")}, "text:\xC3\xB1"},
        {"ora_trim", {S("\tx\t ")}, "text:\tx\t"},
        {"ora_trim", {S("\xC2\xA0x")}, "text:\xC2\xA0x"},  // a no-break space is no blank
        {"ora_trim", {S(" ")}, "<null>"},
        {"ora_trim", {S("     ")}, "<null>"},
        {"ora_trim", {S("")}, "<null>"},
        {"ora_trim", {SqliteNull{}}, "<null>"},
        {"ora_trim", {ScaledNumber{1500000}}, "text:1.5"},
        {"ora_trim", {ScaledNumber{-500000}}, "text:-.5"},
        {"ora_trim", {DateCell{2015, 3, 31}}, "text:31-MAR-15"},
    });
}

// REPLACE puts the replacement for every occurrence of the searched text, left to right and
// without overlaps; no search text, or none found, leaves the text as it was; a NULL or
// absent replacement removes; text left empty is NULL.
TEST_F(OraSqlFunctions, ReplaceSubstitutesEveryOccurrenceAndLeavesNullForNothing) {
    using S = std::string;
    ExpectAnswers({
        {"ora_replace", {S("B-12-3"), S("-"), S("")}, "text:B123"},
        {"ora_replace", {S("B-12-3"), S("-")}, "text:B123"},
        {"ora_replace", {S("B-12-3"), S("-"), SqliteNull{}}, "text:B123"},
        {"ora_replace", {S(" A-B "), S("-"), S("")}, "text: AB "},
        {"ora_replace", {S("x-y"), S("-"), S("--")}, "text:x--y"},
        {"ora_replace", {S("aaa"), S("aa"), S("b")}, "text:ba"},
        {"ora_replace", {S(kPena), S("\xC3\xB1"), S("n")}, "text:Pena"},
        {"ora_replace", {S("Pena"), S("n"), S("\xC3\xB1")}, "text:" + kPena},
        {"ora_replace", {S("abc"), S("z"), S("y")}, "text:abc"},
        {"ora_replace", {S("abc"), S(""), S("x")}, "text:abc"},
        {"ora_replace", {S("abc"), SqliteNull{}, S("x")}, "text:abc"},
        {"ora_replace", {S("abc"), S("abc"), S("")}, "<null>"},
        {"ora_replace", {S("-"), S("-")}, "<null>"},
        {"ora_replace", {S("--"), S("-"), SqliteNull{}}, "<null>"},
        {"ora_replace", {S(""), S("-"), S("x")}, "<null>"},
        {"ora_replace", {SqliteNull{}, S("-"), S("")}, "<null>"},
        {"ora_replace", {ScaledNumber{12000000}, S("2"), S("5")}, "text:15"},
        {"ora_replace", {S("a1b"), ScaledNumber{1000000}, S("-")}, "text:a-b"},
        {"ora_replace", {S("a1b"), S("1"), ScaledNumber{20000000}}, "text:a20b"},
    });
}

// TO_NUMBER reads Oracle's text of a number (blanks around, sign, point, exponent); a
// number is itself; empty text is NULL; other text raises ORA-01722 and a date ORA-00932.
TEST_F(OraSqlFunctions, ToNumberReadsTheTextOfANumber) {
    using S = std::string;
    ExpectAnswers({
        {"ora_to_number", {S("04")}, "int:4000000"},
        {"ora_to_number", {S("12")}, "int:12000000"},
        {"ora_to_number", {S("0")}, "int:0"},
        {"ora_to_number", {S("000000000012")}, "int:12000000"},
        {"ora_to_number", {S("999999999999")}, "int:999999999999000000"},
        {"ora_to_number", {S("9999999999999")}, "wide:9999999999999"},
        {"ora_to_number", {S("00000000000000000000000000000000000000000000007")}, "int:7000000"},
        {"ora_to_number", {S(" 4")}, "int:4000000"},
        {"ora_to_number", {S("4 ")}, "int:4000000"},
        {"ora_to_number", {S("-4")}, "int:-4000000"},
        {"ora_to_number", {S("4.")}, "int:4000000"},
        {"ora_to_number", {S("4.25")}, "int:4250000"},
        {"ora_to_number", {S("4x")}, "error:ORA-01722"},
        {"ora_to_number", {S("\xD9\xA4")}, "error:ORA-01722"},  // a digit of another script
        {"ora_to_number", {S(" 3005.060 ")}, "int:3005060000"},
        {"ora_to_number", {S("-.5")}, "int:-500000"},
        {"ora_to_number", {S("+7")}, "int:7000000"},
        {"ora_to_number", {S("1e3")}, "int:1000000000"},
        {"ora_to_number", {S("0.0000001")}, "wide:.0000001"},
        {"ora_to_number", {S("-1E-7")}, "wide:-.0000001"},
        {"ora_to_number", {S("")}, "<null>"},
        {"ora_to_number", {SqliteNull{}}, "<null>"},
        {"ora_to_number", {S("abc")}, "error:ORA-01722"},
        {"ora_to_number", {S("1,5")}, "error:ORA-01722"},
        {"ora_to_number", {S(" ")}, "error:ORA-01722"},
        {"ora_to_number", {ScaledNumber{7000000}}, "int:7000000"},
        {"ora_to_number", {ScaledNumber{-1}}, "int:-1"},
        {"ora_to_number", {DateCell{2015, 3, 31}}, "error:ORA-00932"},
    });
}

// TO_CHAR of a date with MM gives its month in two digits, whatever the day and time and the
// letter case of the model; other models take the general formatter.
TEST_F(OraSqlFunctions, ToCharOfADatePrintsItsMonthAndOtherModels) {
    using S = std::string;
    std::vector<FunctionCase> cases;
    static const char* const months[] = {"text:01", "text:02", "text:03", "text:04", "text:05", "text:06",
                                         "text:07", "text:08", "text:09", "text:10", "text:11", "text:12"};
    for (int month = 1; month <= 12; ++month) {
        cases.push_back({"ora_to_char", {DateCell{2015, month, 1}, S("MM")}, months[month - 1]});
        cases.push_back({"ora_to_char", {DateCell{2016, month, month == 2 ? 29 : 30, 23, 59, 59}, S("MM")},
                         months[month - 1]});
    }
    const std::vector<FunctionCase> others = {
        {"ora_to_char", {DateCell{1969, 12, 31, 23, 59, 59}, S("MM")}, "text:12"},
        {"ora_to_char", {DateCell{1970, 1, 1}, S("MM")}, "text:01"},
        {"ora_to_char", {DateCell{1, 1, 1}, S("MM")}, "text:01"},
        {"ora_to_char", {DateCell{9999, 12, 31, 23, 59, 59}, S("MM")}, "text:12"},
        // A fraction of a second rounds to the nearest, half away from zero: the last half
        // second of January is February.
        {"ora_to_char", {StoredSeconds{2678399.5}, S("MM")}, "text:02"},
        {"ora_to_char", {StoredSeconds{2678399.4}, S("MM")}, "text:01"},
        {"ora_to_char", {StoredSeconds{59.5}, S("MI:SS")}, "text:01:00"},
        {"ora_to_char", {StoredSeconds{2.5}, S("SS")}, "text:03"},
        {"ora_to_char", {StoredSeconds{0.4}, S("SS")}, "text:00"},
        {"ora_to_char", {StoredSeconds{-0.5}, S("SS")}, "text:59"},
        {"ora_to_char", {StoredSeconds{-0.4}, S("SS")}, "text:00"},
        {"ora_to_char", {StoredSeconds{-86400.0}, S("MM")}, "text:12"},
        {"ora_to_char", {DateCell{2015, 3, 31}, S("mm")}, "text:03"},
        {"ora_to_char", {DateCell{2015, 3, 31}, S("Mm")}, "text:03"},
        {"ora_to_char", {DateCell{2015, 3, 5}, S("DD")}, "text:05"},
        {"ora_to_char", {DateCell{99, 3, 5}, S("YYYY")}, "text:0099"},
        {"ora_to_char", {DateCell{2015, 3, 31}, S("MON")}, "text:MAR"},
        {"ora_to_char", {DateCell{2015, 3, 31}, S("Mon")}, "text:Mar"},
        {"ora_to_char", {DateCell{2015, 3, 31}, S("MONTH")}, "text:MARCH    "},
        {"ora_to_char", {DateCell{2015, 3, 31}, S("MM/YYYY")}, "text:03/2015"},
        {"ora_to_char", {DateCell{2015, 3, 31}, S(" MM")}, "text: 03"},
        {"ora_to_char", {DateCell{2015, 3, 31}, S("MM ")}, "text:03 "},
        {"ora_to_char", {DateCell{2015, 3, 31}, S("\"MM\"")}, "text:MM"},
        {"ora_to_char", {DateCell{2015, 3, 31}, S("M")}, "error:ORA-01821"},
        {"ora_to_char", {DateCell{2015, 3, 31}, S("MMM")}, "error:ORA-01821"},
        {"ora_to_char", {DateCell{2015, 3, 31}, S("")}, "<null>"},
        {"ora_to_char", {DateCell{2015, 3, 31}, SqliteNull{}}, "<null>"},
        {"ora_to_char", {SqliteNull{}, S("MM")}, "<null>"},
        {"ora_to_char", {S("abc"), S("MM")}, "error:ORA-01722"},
        {"ora_to_char", {ScaledNumber{1500000}}, "text:1.5"},
        {"ora_to_char", {S(kPena)}, "text:" + kPena},
    };
    cases.insert(cases.end(), others.begin(), others.end());
    ExpectAnswers(cases);
}

// The month of each date printed in turn, the same date again and again or another between:
// within one row and across the rows a GROUP BY sorts.
TEST_F(OraSqlFunctions, MonthsOfDatesPrintedInTurnAreEachTheirOwn) {
    auto epoch = [](int year, int month, int day, int hour) {
        return std::to_string(OraDate::FromParts(year, month, day, hour).EpochSeconds()) + ".0";
    };
    const std::string march = epoch(2015, 3, 31, 23), november = epoch(1969, 11, 30, 12),
                      december = epoch(2016, 12, 1, 0), lastOfFebruary = epoch(2016, 2, 29, 23);
    auto answers = [&](const std::string& sql) {
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        std::vector<std::string> rows;
        while (statement && sqlite3_step(statement) == SQLITE_ROW) {
            std::string row;
            for (int k = 0; k < sqlite3_column_count(statement); ++k)
                row += (k ? "|" : "") + std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement, k)));
            rows.push_back(row);
        }
        sqlite3_finalize(statement);
        return rows;
    };
    auto mm = [](const std::string& date) { return "ora_to_char(" + date + ", 'MM')"; };
    EXPECT_EQ(answers("SELECT " + mm(march) + " || " + mm(march) + " || " + mm(november) + " || " + mm(march) + ", " +
                      mm(lastOfFebruary) + " || " + mm(december) + " || " + mm(december)),
              std::vector<std::string>{"03031103|021212"});
    EXPECT_EQ(answers("WITH t(d) AS (VALUES (" + december + "), (" + march + "), (" + march + "), (" + december +
                      "), (" + november + "), (" + lastOfFebruary + ")) SELECT " + mm("d") +
                      " AS m, count(*) FROM t GROUP BY m ORDER BY m"),
              (std::vector<std::string>{"02|1", "03|2", "11|1", "12|2"}));
}

}  // namespace
