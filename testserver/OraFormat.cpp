// Format models of TO_CHAR and TO_DATE: the date elements and the digit masks of numbers
// that the system's statements use. An element outside them raises the server's error
// rather than printing something else.
#include "testserver/OraError.h"
#include "testserver/OraValue.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace {

// Upper case is required: MatchesAt compares against upper-case names and CaseLike only ever
// lowers letters. The abbreviations are cut from the first three letters, and month m is at index
// m - 1.
const char* const kMonths[] = {"JANUARY", "FEBRUARY", "MARCH",     "APRIL",   "MAY",      "JUNE",
                               "JULY",    "AUGUST",   "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};
// Sunday comes first because the index is DayOfWeek() - 1, with 1 standing for Sunday.
const char* const kDays[] = {"SUNDAY", "MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY"};

enum class DateElement { Literal, Year4, Year2, RYear4, RYear2, Month, MonthName, MonthAbbr, Day, DayOfYear,
                         DayOfWeek, DayName, DayAbbr, Hour24, Hour12, Minute, Second, Quarter, Meridian,
                         Fraction, Radix, ZoneHour, ZoneMinute, ZoneRegion };

// One step of a parsed model. Formatting and parsing both walk a list of these, so they accept the
// same spelling of a model.
struct ModelItem {
    DateElement element;
    std::string text;  // the literal, or the element as written (for its letter case)
};

// Longest element names first, so "MONTH" wins over "MON" and "HH24" over "HH".
const std::pair<const char*, DateElement> kElements[] = {
    {"A.M.", DateElement::Meridian},   {"P.M.", DateElement::Meridian}, {"TZH", DateElement::ZoneHour},
    {"TZM", DateElement::ZoneMinute},  {"TZR", DateElement::ZoneRegion}, {"AM", DateElement::Meridian},
    {"PM", DateElement::Meridian},     {"FF", DateElement::Fraction},   {"X", DateElement::Radix},
    {"MONTH", DateElement::MonthName}, {"YYYY", DateElement::Year4},  {"RRRR", DateElement::RYear4},
    {"HH24", DateElement::Hour24},     {"HH12", DateElement::Hour12}, {"DDD", DateElement::DayOfYear},
    {"DAY", DateElement::DayName},     {"MON", DateElement::MonthAbbr}, {"YY", DateElement::Year2},
    {"RR", DateElement::RYear2},       {"MM", DateElement::Month},    {"DD", DateElement::Day},
    {"DY", DateElement::DayAbbr},      {"HH", DateElement::Hour12},   {"MI", DateElement::Minute},
    {"SS", DateElement::Second},       {"D", DateElement::DayOfWeek}, {"Q", DateElement::Quarter},
};

// Compares without regard to case, but only the model's side is raised to upper case, so name must
// be upper case already. Text that ends before the name does is no match. ParseWall also uses it
// on input text, for month names and AM/PM words.
bool MatchesAt(std::string_view model, size_t pos, const char* name) {
    for (size_t k = 0; name[k]; ++k)
        if (pos + k >= model.size() || std::toupper((unsigned char)model[pos + k]) != name[k]) return false;
    return true;
}

// Cuts a model into items from left to right. At each position it tries a quoted literal, then a
// punctuation character, then the element table, where the first match wins. An empty model gives
// an empty list.
std::vector<ModelItem> ParseDateModel(std::string_view model) {
    std::vector<ModelItem> items;
    size_t i = 0;
    while (i < model.size()) {
        char c = model[i];
        if (c == '"') {
            size_t end = model.find('"', i + 1);
            // A quote that is never closed makes the whole model invalid.
            if (end == std::string_view::npos) RaiseOra(kOraDateFormatNotRecognized);
            // The quotes themselves are dropped, so a pair with nothing between them adds an empty
            // literal.
            items.push_back({DateElement::Literal, std::string(model.substr(i + 1, end - i - 1))});
            i = end + 1;
            continue;
        }
        if (std::string_view(" -/,.;:").find(c) != std::string_view::npos) {
            items.push_back({DateElement::Literal, std::string(1, c)});
            ++i;
            continue;
        }
        bool found = false;
        for (auto& [name, element] : kElements) {
            if (MatchesAt(model, i, name)) {
                size_t len = std::char_traits<char>::length(name);
                // FF1 to FF9 name their digits.
                if (element == DateElement::Fraction && i + len < model.size() && model[i + len] >= '1' &&
                    model[i + len] <= '9')
                    ++len;
                // Keeps the spelling from the model: CaseLike takes the letter case from it, and a
                // fraction's digit count is read from its third character, as in "FF3".
                items.push_back({element, std::string(model.substr(i, len))});
                i += len;
                found = true;
                break;
            }
        }
        // Without this the loop would never advance past an unknown character.
        if (!found) RaiseOra(kOraDateFormatNotRecognized);
    }
    return items;
}

// Names follow the case of the element as written: "MON" JAN, "Mon" Jan, "mon" jan.
std::string CaseLike(const std::string& written, std::string upperName) {
    // Only the first two letters of the written element matter. A lower-case first letter makes
    // the whole name lower case, whatever the second one is.
    bool firstUpper = !written.empty() && std::isupper((unsigned char)written[0]);
    bool secondUpper = written.size() > 1 && std::isupper((unsigned char)written[1]);
    for (size_t k = 0; k < upperName.size(); ++k) {
        bool upper = k == 0 ? firstUpper : (firstUpper && secondUpper);
        if (!upper) upperName[k] = char(std::tolower((unsigned char)upperName[k]));
    }
    return upperName;
}

// The width is a minimum: 7 at width 2 gives "07", while 123 at width 2 stays "123". A minus sign
// counts towards the width.
std::string Padded(int value, int width) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%0*d", width, value);
    return buffer;
}

// Pads to a minimum width and never cuts a longer string.
std::string PadRight(std::string s, size_t width) {
    if (s.size() < width) s.append(width - s.size(), ' ');
    return s;
}

}  // namespace

namespace {

// The models of one numeric element that statements group and filter by row after row ("MM"),
// written without parsing the model; empty for any other model.
std::string SingleNumberElement(OraDate date, std::string_view model) {
    // The length must match as well, or "MM-YYYY" would pass for "MM". Letter case is ignored, as
    // in the full parser.
    auto is = [&](const char* name) { return model.size() == std::char_traits<char>::length(name) && MatchesAt(model, 0, name); };
    // Fills a string of zeros from the right, so month 7 at width 2 becomes "07".
    auto digits = [](int value, int width) {
        std::string text(size_t(width), '0');
        for (int k = width - 1; k >= 0 && value > 0; --k, value /= 10) text[size_t(k)] = char('0' + value % 10);
        return text;
    };
    if (is("MM")) return digits(date.Month(), 2);
    if (is("DD")) return digits(date.Day(), 2);
    if (is("YYYY")) return digits(date.Year(), 4);
    return {};
}

}  // namespace

std::string FormatDate(OraDate date, std::string_view model) {
    // The shortcut's numbers are at least two characters long, so an empty string can only mean
    // that the model was not one of its three.
    std::string fast = SingleNumberElement(date, model);
    if (!fast.empty()) return fast;
    // The -1 marks a DATE, which makes fraction and zone elements raise an error in
    // FormatTimestamp.
    return FormatTimestamp(date, -1, 0, nullptr, model);
}

// nanos below 0: a DATE, which has no fraction and no zone.
std::string FormatTimestamp(OraDate date, Integer nanos, int precision, const Integer* zoneMinutes, std::string_view model) {
    std::string out;
    // Each element is handled by just one of the two switches below and falls to the default of
    // the other. A new element needs a case in one of them, or it prints nothing.
    for (const ModelItem& item : ParseDateModel(model)) {
        switch (item.element) {
            case DateElement::Meridian: {
                // The hour decides between AM and PM; the model's own choice of word only supplies
                // the dots and the letter case. "PM" in the model prints AM at 9 o'clock.
                const bool pm = date.Hour() >= 12;
                const bool dotted = item.text.find('.') != std::string::npos;
                out += CaseLike(item.text, dotted ? (pm ? "P.M." : "A.M.") : (pm ? "PM" : "AM"));
                break;
            }
            case DateElement::Radix: out += '.'; break;
            case DateElement::Fraction: {
                if (nanos < 0) RaiseOra(kOraDateFormatNotRecognized);
                // "FF3" carries its count as a digit character, so '3' - '0' gives 3. A plain "FF"
                // uses the value's precision, held within the nine digits that nanoseconds have.
                const int digits = item.text.size() > 2 ? item.text[2] - '0' : std::clamp(precision, 0, 9);
                std::string all = Padded(nanos, 9);
                // Cuts, does not round: 5999999 nanoseconds are "005999999", and FF3 prints "005".
                out += all.substr(0, size_t(digits));
                break;
            }
            case DateElement::ZoneHour:
            case DateElement::ZoneMinute:
            case DateElement::ZoneRegion: {
                if (nanos < 0) RaiseOra(kOraDateFormatNotRecognized);
                // A timestamp passed without a zone prints as offset zero.
                const Integer zone = zoneMinutes ? *zoneMinutes : 0;
                // The sign is kept apart from the numbers because an offset of -30 minutes has 0
                // hours, which could not carry it. For -210 the hour is 3 and the minute 30, so
                // TZR prints "-03:30". TZM prints its minutes without a sign.
                const std::string sign = zone < 0 ? "-" : "+";
                const int hours = std::abs(zone) / 60, minutes = std::abs(zone) % 60;
                if (item.element == DateElement::ZoneHour) out += sign + Padded(hours, 2);
                else if (item.element == DateElement::ZoneMinute) out += Padded(minutes, 2);
                else out += sign + Padded(hours, 2) + ":" + Padded(minutes, 2);
                break;
            }
            default: break;
        }
        switch (item.element) {
            case DateElement::Literal: out += item.text; break;
            case DateElement::Year4:
            case DateElement::RYear4: out += Padded(date.Year(), 4); break;
            case DateElement::Year2:
            case DateElement::RYear2: out += Padded(date.Year() % 100, 2); break;
            case DateElement::Month: out += Padded(date.Month(), 2); break;
            // Full month names are padded with blanks to nine characters, the length of SEPTEMBER,
            // so that columns line up; the abbreviation needs no padding.
            case DateElement::MonthName: out += PadRight(CaseLike(item.text, kMonths[date.Month() - 1]), 9); break;
            case DateElement::MonthAbbr:
                out += CaseLike(item.text, std::string(kMonths[date.Month() - 1]).substr(0, 3));
                break;
            case DateElement::Day: out += Padded(date.Day(), 2); break;
            case DateElement::DayOfYear: out += Padded(date.DayOfYear(), 3); break;
            case DateElement::DayOfWeek: out += std::to_string(date.DayOfWeek()); break;
            // Nine is the length of WEDNESDAY, the longest day name.
            case DateElement::DayName: out += PadRight(CaseLike(item.text, kDays[date.DayOfWeek() - 1]), 9); break;
            case DateElement::DayAbbr:
                out += CaseLike(item.text, std::string(kDays[date.DayOfWeek() - 1]).substr(0, 3));
                break;
            case DateElement::Hour24: out += Padded(date.Hour(), 2); break;
            // A twelve-hour clock has no hour 0: midnight and noon both print 12, and 13 prints
            // 01.
            case DateElement::Hour12: out += Padded(date.Hour() % 12 == 0 ? 12 : date.Hour() % 12, 2); break;
            case DateElement::Minute: out += Padded(date.Minute(), 2); break;
            case DateElement::Second: out += Padded(date.Second(), 2); break;
            // Integer division groups the months by three: March gives 5 / 3 = 1, April 6 / 3 = 2
            // and December 14 / 3 = 4.
            case DateElement::Quarter: out += std::to_string((date.Month() + 2) / 3); break;
            default: break;
        }
    }
    return out;
}

// Writes an interval with a leading sign, plus included. The value's kind decides how t.seconds is
// read.
std::string FormatInterval(const OraTemporal& t, int fractionDigits) {
    if (t.kind == OraType::IntervalYM) {
        // For a year-month interval t.seconds holds a count of months. So -14 prints as "-01-02":
        // one year and two months.
        const Int64 months = t.seconds < 0 ? -t.seconds : t.seconds;
        return std::string(t.seconds < 0 ? "-" : "+") + Padded(int(months / 12), 2) + "-" + Padded(int(months % 12), 2);
    }
    // Back from the rounded-down seconds to a sign and magnitudes.
    const bool negative = t.seconds < 0;
    Int64 seconds = t.seconds;
    Integer nanos = t.nanos;
    if (negative) {
        seconds = -seconds;
        // A negative value with a fraction is stored one second too low, with the fraction
        // counting upwards. Minus 1.5 seconds is held as -2 and 500000000: negated that is 2, less
        // one is 1, and the remaining nanoseconds are 500000000 again.
        if (nanos > 0) {
            --seconds;
            nanos = 1000000000 - nanos;
        }
    }
    // Days get at least two digits and grow as needed; hours, minutes and seconds are reduced to
    // their own ranges first.
    std::string text = std::string(negative ? "-" : "+") + Padded(int(seconds / 86400), 2) + " " +
                       Padded(int(seconds / 3600 % 24), 2) + ":" + Padded(int(seconds / 60 % 60), 2) + ":" +
                       Padded(int(seconds % 60), 2);
    // Extra digits are cut off, not rounded, and more than nine cannot be printed. With zero
    // digits the point is left out too.
    if (fractionDigits > 0) text += "." + Padded(nanos, 9).substr(0, size_t(std::min(fractionDigits, 9)));
    return text;
}

namespace {

// The wall clock of text read by a model; the fraction and the zone only where the caller
// takes them (a DATE's model knows neither).
OraDate ParseWall(std::string_view text, std::string_view model, Integer* nanos, Integer* zone) {
    // Parts that the model does not name keep these defaults: the current year and month, day 1,
    // midnight. Parsing "15" with "DD" therefore gives the 15th of this month.
    OraDate now = OraDate::Now();
    int year = now.Year(), month = now.Month(), day = 1, hour = 0, minute = 0, second = 0;
    bool afternoon = false;
    size_t pos = 0;
    auto fail = [] { RaiseOra(kOraDateLiteralMismatch); };
    // Skips blanks, then takes at most maxDigits digits. The limit is what lets "YYYYMMDD" split
    // "20240315" into 2024, 03 and 15 with nothing between them. Fewer digits are accepted, none
    // at all is a mismatch.
    auto readNumber = [&](int maxDigits) {
        while (pos < text.size() && text[pos] == ' ') ++pos;
        int value = 0, digits = 0;
        while (pos < text.size() && digits < maxDigits && std::isdigit((unsigned char)text[pos])) {
            value = value * 10 + (text[pos++] - '0');
            ++digits;
        }
        if (digits == 0) fail();
        return value;
    };
    // Returns 1 to 12 and moves past the name. With abbreviated set it takes three letters only,
    // so the rest of a name written in full stays in the text and fails at a later step.
    auto readMonthName = [&](bool abbreviated) {
        for (int m = 0; m < 12; ++m) {
            std::string name = abbreviated ? std::string(kMonths[m]).substr(0, 3) : kMonths[m];
            if (MatchesAt(text, pos, name.c_str())) {
                pos += name.size();
                return m + 1;
            }
        }
        fail();
        // Not reached, as fail throws; it only gives the lambda a return on this path.
        return 0;
    };
    const std::vector<ModelItem> items = ParseDateModel(model);
    // Runs by index because a literal has to look at the item after it.
    for (size_t at = 0; at < items.size(); ++at) {
        const ModelItem& item = items[at];
        switch (item.element) {
            case DateElement::Literal: {
                // Punctuation in the text need not match the model's, as on the server; a
                // zone keeps its sign.
                const bool zoneNext = at + 1 < items.size() && (items[at + 1].element == DateElement::ZoneHour ||
                                                                items[at + 1].element == DateElement::ZoneRegion);
                // A literal accepts any run of characters that are neither letters nor digits,
                // even an empty one. The sign before a zone must survive this loop, or "-03:00"
                // would be read as +3 hours.
                while (pos < text.size() && !std::isalnum((unsigned char)text[pos]) &&
                       !(zoneNext && (text[pos] == '+' || text[pos] == '-')))
                    ++pos;
                break;
            }
            case DateElement::Year4:
            case DateElement::RYear4: year = readNumber(4); break;
            // YY always means the 2000s, unlike RR below.
            case DateElement::Year2: year = 2000 + readNumber(2); break;
            case DateElement::RYear2: {
                int yy = readNumber(2);
                // RR splits the century at 50: 49 becomes 2049 and 50 becomes 1950.
                year = yy < 50 ? 2000 + yy : 1900 + yy;
                break;
            }
            case DateElement::Month: month = readNumber(2); break;
            case DateElement::MonthName: month = readMonthName(false); break;
            case DateElement::MonthAbbr: month = readMonthName(true); break;
            case DateElement::Day: day = readNumber(2); break;
            case DateElement::Hour24: hour = readNumber(2); break;
            // Turns 12 into 0, so 12 AM is midnight; the afternoon's twelve hours are added after
            // the loop, when the meridian is known wherever it stood in the model.
            case DateElement::Hour12: hour = readNumber(2) % 12; break;
            case DateElement::Minute: minute = readNumber(2); break;
            case DateElement::Second: second = readNumber(2); break;
            case DateElement::Radix:
                // The point is optional in the text, so a value without a fraction can still be
                // read with a model that has one.
                if (pos < text.size() && text[pos] == '.') ++pos;
                break;
            case DateElement::Fraction: {
                // The caller passed no place for a fraction, as ParseDate does, so the element
                // does not belong in this model.
                if (!nanos) RaiseOra(kOraDateFormatNotRecognized);
                const int digits = item.text.size() > 2 ? item.text[2] - '0' : 9;
                // The fraction may be left out with its point.
                if (pos >= text.size() || !std::isdigit((unsigned char)text[pos])) {
                    *nanos = 0;
                    break;
                }
                // The character here is known to be a digit, so readNumber skips no blanks and pos
                // - start is exactly the number of digits read.
                const size_t start = pos;
                int value = readNumber(digits);
                // Scales to nanoseconds: ".25" reads 25 in two digits, and seven multiplications
                // make it 250000000. Nine digits at most keep the value within an int.
                for (size_t k = pos - start; k < 9; ++k) value *= 10;
                *nanos = value;
                break;
            }
            case DateElement::ZoneHour:
            case DateElement::ZoneRegion: {
                // Dates and plain timestamps pass no zone pointer, so a zone element in their
                // models is an error.
                if (!zone) RaiseOra(kOraDateFormatNotRecognized);
                while (pos < text.size() && text[pos] == ' ') ++pos;
                // A region's name counts as UTC, as the session's zone does.
                if (item.element == DateElement::ZoneRegion && pos < text.size() &&
                    std::isalpha((unsigned char)text[pos])) {
                    // Consumes the whole name, slashes and underscores included, so that the check
                    // for leftover text passes.
                    while (pos < text.size() && (std::isalnum((unsigned char)text[pos]) || text[pos] == '/' || text[pos] == '_'))
                        ++pos;
                    *zone = 0;
                    break;
                }
                int sign = 1;
                // The sign may be missing, which counts as plus.
                if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) sign = text[pos++] == '-' ? -1 : 1;
                const int hours = readNumber(2);
                int minutes = 0;
                // TZR reads hours and minutes by itself. TZH stops after the hours and leaves the
                // rest to the model's next items.
                if (item.element == DateElement::ZoneRegion && pos < text.size() && text[pos] == ':') {
                    ++pos;
                    minutes = readNumber(2);
                }
                if (hours > 14 || minutes > 59) RaiseOra(1874, "time zone hour must be between -15 and 15");
                *zone = sign * (hours * 60 + minutes);
                break;
            }
            case DateElement::ZoneMinute: {
                if (!zone) RaiseOra(kOraDateFormatNotRecognized);
                const int minutes = readNumber(2);
                if (minutes > 59) RaiseOra(1875, "time zone minute must be between -59 and 59");
                *zone += *zone < 0 ? -minutes : minutes;
                break;
            }
            case DateElement::Meridian: {
                while (pos < text.size() && text[pos] == ' ') ++pos;
                bool matched = false;
                // Either spelling is accepted, whichever one the model uses. After the first match
                // the flag keeps the remaining words from consuming more text.
                for (const char* word : {"A.M.", "P.M.", "AM", "PM"}) {
                    if (!matched && MatchesAt(text, pos, word)) {
                        afternoon = word[0] == 'P';
                        pos += std::char_traits<char>::length(word);
                        matched = true;
                    }
                }
                if (!matched) fail();
                break;
            }
            // Elements that can be printed but not read end here: day of year, day of week, day
            // names and quarter.
            default: RaiseOra(kOraDateFormatNotRecognized);
        }
    }
    while (pos < text.size() && text[pos] == ' ') ++pos;
    // Trailing blanks are forgiven; other text that the model did not consume is a mismatch.
    if (pos != text.size()) fail();
    // The remainder keeps noon right: 12 PM gives 0 + 12 = 12 and 3 PM gives 15. An hour read as
    // 15 through HH24 also stays 15.
    if (afternoon) hour = hour % 12 + 12;
    // The numbers have been limited only by their digit count so far, so a month of 13 reaches
    // FromParts as read.
    return OraDate::FromParts(year, month, day, hour, minute, second);
}

}  // namespace

// The null pointers make fraction and zone elements in the model raise an error.
OraDate ParseDate(std::string_view text, std::string_view model) { return ParseWall(text, model, nullptr, nullptr); }

// A plain timestamp keeps its wall clock in t.seconds, while the two kinds with a zone store UTC.
// The zone itself is kept only for TimestampTz.
OraTemporal ParseTimestamp(std::string_view text, std::string_view model, OraType kind, Integer sessionZone) {
    OraTemporal t;
    t.kind = kind;
    // Stands unless the model reads a zone from the text, so text without one is taken as session
    // time.
    Integer zone = sessionZone;
    const OraDate wall = ParseWall(text, model, &t.nanos, kind == OraType::Timestamp ? nullptr : &zone);
    t.seconds = wall.EpochSeconds();
    // Local time minus the offset is UTC: 10:00 at +02:00 has zone 120, so 7200 seconds come off
    // and 08:00 remains.
    if (kind != OraType::Timestamp) t.seconds -= Int64(zone) * 60;
    if (kind == OraType::TimestampTz) t.zone = zone;
    return t;
}

// Reads "years-months" or "days hh:mi:ss" with an optional fraction, after an optional sign. The
// magnitude is built first and negated at the end. Blanks are allowed around the whole text, but
// not after the sign or in place of a separator.
OraTemporal ParseInterval(std::string_view text, OraType kind) {
    size_t pos = 0;
    auto fail = [] { RaiseOra(1867, "the interval is invalid"); };
    auto skipBlanks = [&] {
        while (pos < text.size() && text[pos] == ' ') ++pos;
    };
    // Returns the digit count along with the value, because the fraction needs it for scaling: "5"
    // and "05" are different fractions. Unlike the reader in ParseWall it skips no blanks.
    auto number = [&](size_t maxDigits) {
        Int64 value = 0;
        size_t digits = 0;
        while (pos < text.size() && digits < maxDigits && std::isdigit((unsigned char)text[pos])) {
            value = value * 10 + (text[pos++] - '0');
            ++digits;
        }
        if (digits == 0) fail();
        return std::pair<Int64, size_t>{value, digits};
    };
    auto expect = [&](char c) {
        if (pos >= text.size() || text[pos] != c) fail();
        ++pos;
    };
    skipBlanks();
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
    OraTemporal t;
    t.kind = kind;
    if (kind == OraType::IntervalYM) {
        // Nine digits at most keep the products below far inside an Int64, for years and for days
        // alike.
        const Int64 years = number(9).first;
        expect('-');
        const Int64 months = number(2).first;
        if (months > 11) RaiseOra(1843, "not a valid month");
        // The field holds months here, not seconds, which is what FormatInterval expects for this
        // kind.
        t.seconds = years * 12 + months;
    } else {
        const Int64 days = number(9).first;
        // Takes exactly one blank; a second one makes the hours fail.
        expect(' ');
        const Int64 hours = number(2).first;
        expect(':');
        const Int64 minutes = number(2).first;
        expect(':');
        const Int64 seconds = number(2).first;
        if (hours > 23) RaiseOra(1850, "hour must be between 0 and 23");
        if (minutes > 59) RaiseOra(1851, "minutes must be between 0 and 59");
        if (seconds > 59) RaiseOra(1852, "seconds must be between 0 and 59");
        if (pos < text.size() && text[pos] == '.') {
            ++pos;
            auto [fraction, digits] = number(9);
            // ".5" has one digit, so eight multiplications turn 5 into 500000000. A point with no
            // digit after it has already failed in number.
            for (size_t k = digits; k < 9; ++k) fraction *= 10;
            t.nanos = Integer(fraction);
        }
        t.seconds = ((days * 24 + hours) * 60 + minutes) * 60 + seconds;
    }
    skipBlanks();
    if (pos != text.size()) fail();
    // Negative values keep whole seconds rounded down and a fraction above them.
    if (negative) {
        // Minus 1.5 seconds becomes -1, then -2 with 500000000 nanoseconds above it.
        // FormatInterval undoes exactly this step.
        t.seconds = -t.seconds;
        if (t.nanos > 0) {
            t.seconds -= 1;
            t.nanos = 1000000000 - t.nanos;
        }
    }
    return t;
}

// Checks the mask, rounds the value to its decimals, then fills the integer part from the right
// and places the sign. The result has one column more than the mask, for the sign, unless FM
// strips the blanks. A value too wide for the mask gives a row of # signs, not an error.
std::string FormatNumber(OraNumber number, std::string_view model) {
    bool fillMode = false;
    if (model.size() >= 2 && std::toupper((unsigned char)model[0]) == 'F' &&
        std::toupper((unsigned char)model[1]) == 'M') {
        fillMode = true;
        model.remove_prefix(2);
    }
    // Split the mask at its decimal point; only digits, 0, point and group separators.
    size_t point = std::string_view::npos;
    for (size_t k = 0; k < model.size(); ++k) {
        char c = char(std::toupper((unsigned char)model[k]));
        if (c == '.' || c == 'D') {
            if (point != std::string_view::npos) RaiseOra(kOraInvalidNumberFormat);
            point = k;
        } else if (c != '9' && c != '0' && c != ',' && c != 'G') {
            RaiseOra(kOraInvalidNumberFormat);
        }
    }
    // Without a point the position is npos, and substr then takes the whole mask.
    std::string_view intMask = model.substr(0, point);
    std::string_view fracMask = point == std::string_view::npos ? std::string_view() : model.substr(point + 1);
    int fracDigits = 0;
    for (char c : fracMask) {
        // Group separators passed the first check but are not allowed after the point.
        if (c != '9' && c != '0') RaiseOra(kOraInvalidNumberFormat);
        ++fracDigits;
    }
    // Round to the mask's decimals (half away from zero).
    Int64 scaled = number.Scaled();
    bool negative = scaled < 0;
    // The wider type makes negating the lowest Int64 possible and leaves room for the rounding
    // below.
    unsigned __int128 magnitude = negative ? -__int128(scaled) : __int128(scaled);
    // Decimals beyond the scale of OraNumber cannot come from the value; they are added as zeros
    // further down.
    int keep = fracDigits < OraNumber::kScale ? fracDigits : OraNumber::kScale;
    unsigned __int128 unit = 1;
    for (int k = keep; k < OraNumber::kScale; ++k) unit *= 10;
    // Adding half a unit to the magnitude, not to the signed value, rounds halves away from zero:
    // -0.5 with "99" gives magnitude 1 and prints as -1.
    magnitude = (magnitude + unit / 2) / unit;  // now in 10^-keep units
    unsigned __int128 keepFactor = 1;
    for (int k = 0; k < keep; ++k) keepFactor *= 10;
    std::string whole = std::to_string(UInt64(magnitude / keepFactor));
    std::string fraction = keep > 0 ? std::to_string(UInt64(magnitude % keepFactor)) : "";
    // Restores the leading zeros lost in the conversion: with two decimals, .05 leaves the
    // remainder 5, which must read "05".
    fraction.insert(0, size_t(keep) - fraction.size(), '0');
    fraction.append(size_t(fracDigits - keep), '0');
    // A small negative value that rounds to zero prints without a minus.
    if (magnitude == 0) negative = false;

    int intPositions = 0;
    // The leftmost 0 in the mask forces digits from there to the point; the mask's length means
    // there is none.
    size_t firstZero = intMask.size();
    for (size_t k = 0; k < intMask.size(); ++k) {
        if (intMask[k] == '9' || intMask[k] == '0') ++intPositions;
        if (intMask[k] == '0' && firstZero == intMask.size()) firstZero = k;
    }
    // With decimals a zero before the point is dropped, so 0.5 with "9.99" prints ".50". The mask
    // "0.99" brings it back through firstZero. Without decimals the zero stays, or the value 0
    // would print as nothing.
    if (whole == "0" && (fracDigits > 0 || intPositions == 0)) whole.clear();
    if (whole.empty() && fracDigits == 0) whole = "0";
    // 1234 with "999" needs four positions and gets "####", the mask's length plus the sign
    // column. FM is already removed and does not count.
    if (int(whole.size()) > intPositions) return std::string(model.size() + 1, '#');

    // Fill the integer mask from the right.
    std::string intPart(intMask.size(), ' ');
    int digitIndex = int(whole.size()) - 1;
    // The width check above guarantees that all digits of whole find a position.
    for (int k = int(intMask.size()) - 1; k >= 0; --k) {
        char m = intMask[k];
        bool printed = digitIndex >= 0 || size_t(k) >= firstZero;
        if (m == ',' || m == 'G' || m == 'g') {
            // A separator appears only when digits remain to its left or a 0 in the mask precedes
            // it. So 1234 with "9,999" prints "1,234", while 12 leaves a blank there. G also
            // prints a comma.
            intPart[k] = (digitIndex >= 0 || size_t(k) > firstZero) ? ',' : ' ';
        } else {
            intPart[k] = digitIndex >= 0 ? whole[digitIndex--] : (printed ? '0' : ' ');
        }
    }
    // The added blank is the sign column, so there is a place for the minus even when the mask is
    // full.
    std::string text = " " + intPart;
    size_t firstPrinted = text.find_first_not_of(' ');
    // An integer part with nothing printed puts the minus in its last column, right before the
    // point, as in "-.50".
    if (firstPrinted == std::string::npos) firstPrinted = text.size();
    // The minus sits directly before the first digit: -12 with "999" prints " -12".
    if (negative) text[firstPrinted - 1] = '-';
    if (point != std::string_view::npos) text += "." + fraction;
    if (fillMode) {
        text.erase(0, text.find_first_not_of(' '));
        if (point != std::string_view::npos) {
            // Fill mode drops trailing zeros of '9' positions after the point.
            size_t end = text.size();
            // The fraction has exactly one digit for each mask position, so the ends of text and
            // mask move together. A 0 in the mask stops the loop: 1.5 with "FM9.990" keeps
            // "1.500", and with "FM9.99" it becomes "1.5". The point itself stays, so 2 prints as
            // "2.".
            size_t maskIndex = fracMask.size();
            while (maskIndex > 0 && fracMask[maskIndex - 1] == '9' && text[end - 1] == '0') {
                --end;
                --maskIndex;
            }
            text.resize(end);
        }
    }
    return text;
}
