// Date routines around the locale: its settings, a pattern formatter, month names, the
// start of the week and the week of the year, and the words for relative dates.
#include "controls/core/cxDateUtils.h"

#include "controls/core/cxLibraryStrs.h"
#include "controls/core/dxCore.h"
#include "platform/rtl/Strings.h"

#include <cmath>

namespace {

String GetLocaleText(LCTYPE AType, const String& ADefault) {
    Char buffer[256] = {};
    // The length Windows returns includes the closing null, so 1 means an empty text and 0 a
    // failure; both give the default.
    const int len = GetLocaleInfoW(GetThreadLocale(), AType, buffer, 256);
    return len > 1 ? String(buffer, static_cast<size_t>(len - 1)) : ADefault;
}

bool useHostDateTimeFormats = false;

struct TStartOfWeek {
    TDay day = dSunday;
    // While this is false, CurrentStartOfWeek ignores day and asks the locale.
    bool assigned = false;
};

TStartOfWeek& StartOfWeekSetting() {
    static TStartOfWeek setting = [] {
        TStartOfWeek s;
        s.day = SystemStartOfWeek();
        return s;
    }();
    return setting;
}

TcxDateWords& DateWordsArray() {
    // Holds empty strings until LoadDateWords has run.
    static TcxDateWords words;
    return words;
}

// Whether month names come from the host's own tables.
bool HostFormatsFor(const TcxCustomCalendarTable* ATable) {
    // A null table is passed on and stands for the current calendar.
    return cxUseHostDateTimeFormats() && IsGregorianCalendarTable(ATable);
}

String LongMonthName(Cardinal AMonth) {
    // Catches negative months too, since a caller's cast to Cardinal turns them into very large
    // numbers. A thirteenth month also gives an empty text.
    if (AMonth < 1 || AMonth > 12) return String();
    return FormatSettings().LongMonthNames[AMonth - 1];
}

String Padded(Int64 AValue, size_t AWidth) {
    // A value wider than AWidth is kept whole. Callers pass numbers that are not negative, as
    // zeros would land before a minus sign.
    String s = IntToStr(AValue);
    while (s.size() < AWidth) s.insert(s.begin(), u'0');
    return s;
}

Char LowerAscii(Char c) { return c >= u'A' && c <= u'Z' ? Char(c - u'A' + u'a') : c; }
bool IsFieldLetter(Char c) {
    c = LowerAscii(c);
    return c == u'd' || c == u'm' || c == u'y';
}

}  // namespace

// ---- Locale readers

String ReadLocaleShortDateFormat() { return GetLocaleText(LOCALE_SSHORTDATE, u"M/d/yyyy"); }
String ReadLocaleLongDateFormat() { return GetLocaleText(LOCALE_SLONGDATE, u"dddd, MMMM d, yyyy"); }
String ReadLocaleLongTimeFormat() { return GetLocaleText(LOCALE_STIMEFORMAT, u"h:mm:ss tt"); }
String ReadLocaleTimeAMString() { return GetLocaleText(LOCALE_S1159, u"AM"); }
String ReadLocaleTimePMString() { return GetLocaleText(LOCALE_S2359, u"PM"); }
// Taking the first character is valid because GetLocaleText gives the default instead of an empty
// text. A longer separator is cut to that character.
Char ReadLocaleTimeSeparator() { return GetLocaleText(LOCALE_STIME, u":")[0]; }
Char ReadLocaleDateSeparator() { return GetLocaleText(LOCALE_SDATE, u"/")[0]; }

void ReadLocaleFormatSettings(TFormatSettings& AFormatSettings) {
    AFormatSettings.DateSeparator = ReadLocaleDateSeparator();
    AFormatSettings.ShortDateFormat = ReadLocaleShortDateFormat();
    AFormatSettings.LongDateFormat = ReadLocaleLongDateFormat();
    AFormatSettings.TimeSeparator = ReadLocaleTimeSeparator();
    AFormatSettings.LongTimeFormat = ReadLocaleLongTimeFormat();
    AFormatSettings.TimeAMString = ReadLocaleTimeAMString();
    AFormatSettings.TimePMString = ReadLocaleTimePMString();
    // The list separator is copied from the settings in force, not read from the locale.
    AFormatSettings.ListSeparator = FormatSettings().ListSeparator;
}

bool cxUseHostDateTimeFormats() { return useHostDateTimeFormats; }
void cxSetUseHostDateTimeFormats(bool AValue) { useHostDateTimeFormats = AValue; }

// ---- Pattern formatter

String FormatDateByPattern(const String& APattern, TDateTime ADate) {
    Word year, month, day;
    DecodeDate(ADate, year, month, day);
    // DayOfWeek counts from 1 for Sunday, the name arrays from 0.
    const Word dow = DayOfWeek(ADate) - 1;
    const TFormatSettings& fs = FormatSettings();
    // Literal text waits in pending until another field follows, so text after the last field is
    // never written.
    String result, pending;
    const size_t n = APattern.size();
    // Text ahead of the first field is skipped. The pattern "dddd, MMMM d, yyyy" gives "Tuesday,
    // March 5, 2024" for that day.
    size_t i = 0;
    while (i < n && !IsFieldLetter(APattern[i])) ++i;
    auto appendField = [&](const String& field) {
        if (!result.empty()) result += pending;
        pending.clear();
        result += field;
    };
    while (i < n) {
        const Char c = LowerAscii(APattern[i]);
        if (c == u'd' || c == u'm' || c == u'y') {
            // The length of the run picks the form of the field; upper and lower case count as the
            // same letter.
            size_t run = 1;
            while (i + run < n && LowerAscii(APattern[i + run]) == c) ++run;
            i += run;
            if (c == u'd') {
                if (run == 2)
                    appendField(Padded(day, 2));
                else if (run == 3)
                    appendField(fs.ShortDayNames[dow]);
                else if (run == 4)
                    appendField(fs.LongDayNames[dow]);
                else
                    appendField(IntToStr(Integer(day)));
            } else if (c == u'm') {
                // Four letters give the month's name and any other length two digits, so
                // "M/d/yyyy" gives "03/5/2024" for 5 March 2024.
                appendField(run == 4 ? fs.LongMonthNames[month - 1] : Padded(month, 2));
            } else {
                appendField(run == 4 ? Padded(year % 10000, 4) : Padded(year % 100, 2));
            }
        } else if (c == u'e') {
            // Drops the letter with everything up to the next field, and the literal text waiting
            // before it as well.
            ++i;
            while (i < n && !IsFieldLetter(APattern[i])) ++i;
            pending.clear();
        } else if (c == u'"' || c == u'\'') {
            // Letters between quotes are plain text, even d, m and y. Without a closing quote the
            // text runs to the end of the pattern.
            const Char quote = APattern[i++];
            while (i < n && APattern[i] != quote) pending.push_back(APattern[i++]);
            if (i < n) ++i;
        } else {
            pending.push_back(APattern[i++]);
        }
    }
    return result;
}

bool LocalizedDateText(DWORD AFlags, const String& APattern, TDateTime ADate, String& AText) {
    // The host path ignores AFlags and replaces an empty pattern with the long date format.
    if (HostFormatsFor(nullptr)) {
        AText = FormatDateByPattern(APattern.empty() ? FormatSettings().LongDateFormat : APattern, ADate);
        return true;
    }
    Word y, m, d;
    DecodeDate(ADate, y, m, d);
    SYSTEMTIME st;
    st.wYear = y;
    st.wMonth = m;
    st.wDay = d;
    st.wDayOfWeek = Word(DayOfWeek(ADate) - 1);
    Char buffer[256] = {};
    // Passing null for an empty pattern lets AFlags choose the locale's own format.
    const int len = GetDateFormatW(GetThreadLocale(), AFlags, &st, APattern.empty() ? nullptr : APattern.c_str(), buffer, 256);
    if (len > 0) {
        AText.assign(buffer, static_cast<size_t>(len - 1));
        return true;
    }
    AText.clear();
    return false;
}

String LocalizedMonthName(const TcxCustomCalendarTable* ATable, TDateTime ADate) {
    TcxDateTime d = ATable->FromDateTime(ADate);
    d.Day = 1;
    String text;
    // The host's month table serves both when host formats are on and when Windows cannot format
    // the date.
    if (!HostFormatsFor(ATable) && LocalizedDateText(0, u"MMMM", ATable->ToDateTime(d), text)) return text;
    return LongMonthName(d.Month);
}

String CalendarMonthName(Integer AYear, Integer AMonth, const TcxCustomCalendarTable* ATable) {
    if (HostFormatsFor(ATable)) return LongMonthName(Cardinal(AMonth));
    // The signs are tested before the casts, which would turn a negative number into a large
    // positive one.
    if (AYear > 0 && AMonth > 0 && ATable->IsValidMonth(Cardinal(AYear), Cardinal(AMonth)))
        return LocalizedMonthName(ATable, ATable->ToDateTime(Cardinal(AYear), Cardinal(AMonth), 1));
    return String();
}

// ---- Weeks

TDay SystemStartOfWeek() {
    // The locale counts from 0 for Monday, TDay from 0 for Sunday, hence the table.
    static constexpr TDay FromLocale[7] = {dMonday, dTuesday, dWednesday, dThursday, dFriday, dSaturday, dSunday};
    const String text = GetLocaleText(LOCALE_IFIRSTDAYOFWEEK, u"0");
    // Anything but a digit from 0 to 6 is taken as 0, Monday.
    const Integer n = (!text.empty() && text[0] >= u'0' && text[0] <= u'6') ? text[0] - u'0' : 0;
    return FromLocale[n];
}

TDay CurrentStartOfWeek() {
    const TStartOfWeek& s = StartOfWeekSetting();
    return s.assigned ? s.day : SystemStartOfWeek();
}

void SetCurrentStartOfWeek(TDay AValue) {
    StartOfWeekSetting().day = AValue;
    StartOfWeekSetting().assigned = true;
}

bool AssignedStartOfWeek() { return StartOfWeekSetting().assigned; }

void ResetAssignedStartOfWeek() { StartOfWeekSetting().assigned = false; }

Integer WeekDayOffset(TDateTime ADate) {
    // The remainder can be negative, so 7 is added before the second one. A Sunday in a week that
    // starts on Monday gives -1, then 6.
    return ((Integer(DayOfWeek(ADate)) - 1 - Integer(CurrentStartOfWeek())) % 7 + 7) % 7;
}

TDateTime WeekStartDate(TDateTime ADate) { return std::trunc(ADate) - WeekDayOffset(ADate); }

Integer WeekOfYear(TDateTime ADate, TcxFirstWeekOfYear AFirstWeekOfYear) {
    if (AFirstWeekOfYear == fwySystem) AFirstWeekOfYear = SystemFirstWeekOfYear();
    // Week 1 is the week that holds 1 January plus the shift: 1 January itself, 4 January for four
    // days, 7 January for a full week.
    const Integer shift = AFirstWeekOfYear == fwyFirstFullWeek ? 6 : AFirstWeekOfYear == fwyFirstFourDays ? 3 : 0;
    auto firstWeekStart = [shift](Integer AYear) {
        return WeekStartDate(EncodeDate(Word(AYear), 1, 1) + shift);
    };
    Word year, month, day;
    DecodeDate(ADate, year, month, day);
    const TDateTime date = std::trunc(ADate);
    // The last days of December can fall in week 1 of the next year: with Monday weeks and the
    // four-day rule, 30 December 2024 does. Year 9999 is left out because the next year cannot be
    // encoded.
    if (month == 12 && year < 9999 && date >= firstWeekStart(year + 1)) return 1;
    TDateTime s = firstWeekStart(year);
    // Early January days before week 1 count in the previous year's weeks. Under the same rule 1
    // January 2023 is 363 days after 3 January 2022, and 363 / 7 + 1 gives week 52.
    if (month == 1 && date < s && year > 1) s = firstWeekStart(year - 1);
    return Integer(Int64(date - s) / 7) + 1;
}

// ---- Relative-date words

void LoadDateWords() {
    // The order fixes each word's index. The word for now must stay last, because
    // AddDateWordsToRegExpr leaves out the last entry when it is not wanted.
    static const TResStringRec* const records[cxDateWordCount] = {
        &cxSDateToday,  &cxSDateYesterday, &cxSDateTomorrow,  &cxSDateSunday, &cxSDateMonday,
        &cxSDateTuesday, &cxSDateWednesday, &cxSDateThursday, &cxSDateFriday, &cxSDateSaturday,
        &cxSDateFirst,  &cxSDateSecond,    &cxSDateThird,     &cxSDateFourth, &cxSDateFifth,
        &cxSDateSixth,  &cxSDateSeventh,   &cxSDateBOM,       &cxSDateEOM,    &cxSDateNow};
    TcxDateWords& words = DateWordsArray();
    for (Integer i = 0; i < cxDateWordCount; ++i) words[static_cast<size_t>(i)] = LoadLocalizedString(records[i]);
}

const TcxDateWords& DateWords() { return DateWordsArray(); }

namespace {
// Every apostrophe becomes \' and every run of other characters is put between apostrophes.
String QuoteWord(const String& AWord) {
    String result;
    // Tells whether an apostrophe is waiting to be closed. The word o'clock becomes 'o'\''clock',
    // and an empty word stays empty.
    bool open = false;
    for (Char c : AWord) {
        if (c == u'\'') {
            if (open) result.push_back(u'\'');
            open = false;
            result += u"\\'";
        } else {
            if (!open) result.push_back(u'\'');
            open = true;
            result.push_back(c);
        }
    }
    if (open) result.push_back(u'\'');
    return result;
}
}  // namespace

void AddDateWordsToRegExpr(String& AMask, bool AWithNow) {
    // Loads the words afresh, so a change of language since the last call is picked up.
    LoadDateWords();
    const TcxDateWords& words = DateWords();
    String result = u"(" + AMask + u")|(" + QuoteWord(words[0]);
    for (Integer i = 1; i < cxDateWordCount; ++i) {
        if (i == cxDateWordCount - 1 && !AWithNow) continue;
        result += u"|" + QuoteWord(words[static_cast<size_t>(i)]);
    }
    // An optional sign with one to four digits may follow a word, as in a day offset. It binds to
    // the words and not to the original mask, which is a separate alternative.
    result += u")((\\+|-)\\d(\\d(\\d\\d?)?)?)?";
    AMask = result;
}
