// Numbers, time stamps and intervals converted on several threads at once: the conversions have
// no connection at hand, and a failing one reads its error from a handle no other thread writes.
#include "tests/dataaccess/oracle/OraDirectSupport.h"
#include "tests/threads/ThreadsSupport.h"

#include <string>

namespace {

constexpr int ConvertingThreads = 6;
constexpr int ConvertingRounds = 500;

std::string Two(int Value) { return (Value < 10 ? "0" : "") + std::to_string(Value); }

// One round of a thread: values of its own written and read back, and failures whose errors
// the conversion reads back from the client.
std::string ConvertRound(int Thread, int Round) {
    const std::string where = "round " + std::to_string(Round) + ": ";
    // A time stamp marked present before it was given a value: the client fails to write its
    // text (ORA-01877), which reads as no text.
    TOraTimeStamp unset(dcOraTimeStamp);
    unset.SetFormat(u"YYYY-MM-DD HH24:MI:SS");
    unset.SetIsNull(false);
    if (!unset.AsString().empty()) return where + "an unset time stamp has a text";

    TOraTimeStamp stamp(dcOraTimeStamp);
    stamp.SetFormat(u"YYYY-MM-DD HH24:MI:SS");
    const int year = 2000 + Thread, month = 1 + Round % 12, day = 1 + Round % 28;
    stamp.Construct(SmallInt(year), Byte(month), Byte(day), Byte(Thread), Byte(Round % 60), 7, 0, String());
    const std::string stampText =
        std::to_string(year) + "-" + Two(month) + "-" + Two(day) + " " + Two(Thread) + ":" + Two(Round % 60) + ":07";
    if (StringToUtf8(stamp.AsString()) != stampText)
        return where + "time stamp '" + StringToUtf8(stamp.AsString()) + "' for '" + stampText + "'";

    TOraNumber number;
    const std::string numberText = std::to_string(Thread * 100000 + Round);
    number.SetAsString(Utf8ToString(numberText));
    if (StringToUtf8(number.AsString()) != numberText)
        return where + "number '" + StringToUtf8(number.AsString()) + "' for '" + numberText + "'";
    try {
        number.SetAsString(u"12x" + Utf8ToString(std::to_string(Thread)));
        return where + "a text that is no number was taken";
    } catch (const Exception&) {
    }
    if (number.AsLargeInt() != Thread * 100000 + Round) return where + "a refused text changed the number";

    TOraInterval interval(dcOraIntervalDS);
    interval.SetDaySecond(Thread, Round % 24, 0, 0, 0);
    Integer days = 0, hours = 0, minutes = 0, seconds = 0, fractions = 0;
    interval.GetDaySecond(days, hours, minutes, seconds, fractions);
    if (days != Thread || hours != Round % 24) return where + "interval of " + std::to_string(days) + " days";
    return std::string();
}

}  // namespace

class ValueConversionThreadsTest : public OraDirectTest {};

TEST_F(ValueConversionThreadsTest, ThreadsConvertingAtOnceReadOnlyTheirOwnErrors) {
    StartListener();
    // The connection puts the process in direct mode, whose client converts the values.
    Connected();
    const std::vector<std::string> reports = RunTogether(ConvertingThreads, [](int thread) {
        for (int round = 0; round < ConvertingRounds; ++round) {
            const std::string failure = ConvertRound(thread, round);
            if (!failure.empty()) return failure;
        }
        return std::string();
    });
    EXPECT_EQ(Failures(reports), "");
}
