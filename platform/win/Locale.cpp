/*
 * Answers locale, calendar and date-format queries from two fixed sets of settings, Spanish and US
 * English. A locale identifier is first reduced to one of the two, then LocaleText looks up the
 * text of the requested item, and CopyLocaleText or CopyNumber hands it over under the size rules
 * of the platform. Date formatting takes its picture from the caller or from that same lookup, and
 * expands it with the month and day names of the settings. The state kept between calls is one
 * locale value per thread. Static initialisation registers three of the queries by name under
 * kernel32.
 */
#include "platform/win/Locale.h"

#include "platform/rtl/DateTime.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Strings.h"
#include "platform/win/Modules.h"
#include "platform/win/WindowsErrors.h"

#include <cstring>

namespace {

LCID ProcessDefaultLCID() { return DefaultLocaleName() == u"es-ES" ? LANG_SPANISH_ES : LANG_ENGLISH_US; }

// Zero means that the thread has not settled on a locale yet. GetThreadLocale then fills in the
// process default, and SetThreadLocale stores a resolved value, so one of the two table
// identifiers ends up here and not a default identifier such as 0x0400.
thread_local LCID threadLocale = 0;

// The two pinned tables; the defaults stand for the process's own choice.
LCID ResolveLocale(LCID locale) {
    // Keeps the language identifier and drops the sort bits above it, so 0x00010C0A resolves like
    // 0x0C0A.
    locale &= 0xFFFF;
    if (locale == LOCALE_USER_DEFAULT || locale == LOCALE_SYSTEM_DEFAULT || locale == 0) return ProcessDefaultLCID();
    return locale == LANG_SPANISH_ES ? LANG_SPANISH_ES : LANG_ENGLISH_US;
}

bool IsSpanish(LCID locale) { return ResolveLocale(locale) == LANG_SPANISH_ES; }

TFormatSettings SettingsOf(LCID locale) { return TFormatSettings::Create(IsSpanish(locale) ? u"es-ES" : u"en-US"); }

// The texts the format settings do not carry in the platform's picture language.
bool LocaleText(LCID locale, LCTYPE type, String& text) {
    const bool es = IsSpanish(locale);
    const TFormatSettings fs = SettingsOf(locale);
    // The four name ranges lie back to back (day names at 0x2A, short ones at 0x31, month names at
    // 0x38, short ones at 0x44). The upper bounds must therefore stay exclusive: 0x38 + 12 is
    // 0x44, already the first short month name.
    if (type >= LOCALE_SMONTHNAME1 && type < LOCALE_SMONTHNAME1 + 12) {
        text = fs.LongMonthNames[type - LOCALE_SMONTHNAME1];
        return true;
    }
    if (type >= LOCALE_SABBREVMONTHNAME1 && type < LOCALE_SABBREVMONTHNAME1 + 12) {
        text = fs.ShortMonthNames[type - LOCALE_SABBREVMONTHNAME1];
        return true;
    }
    // The platform counts days from Monday, the settings from Sunday.
    if (type >= LOCALE_SDAYNAME1 && type < LOCALE_SDAYNAME1 + 7) {
        // LOCALE_SDAYNAME1 gives index 1, Monday in a list that starts with Sunday, and the
        // seventh name gives (6 + 1) % 7 = 0, which is Sunday.
        text = fs.LongDayNames[(type - LOCALE_SDAYNAME1 + 1) % 7];
        return true;
    }
    if (type >= LOCALE_SABBREVDAYNAME1 && type < LOCALE_SABBREVDAYNAME1 + 7) {
        text = fs.ShortDayNames[(type - LOCALE_SABBREVDAYNAME1 + 1) % 7];
        return true;
    }
    switch (type) {
        case LOCALE_SLIST: text = String(1, fs.ListSeparator); return true;
        case LOCALE_SDECIMAL: text = String(1, fs.DecimalSeparator); return true;
        case LOCALE_STHOUSAND: text = String(1, fs.ThousandSeparator); return true;
        case LOCALE_SDATE: text = String(1, fs.DateSeparator); return true;
        case LOCALE_STIME: text = String(1, fs.TimeSeparator); return true;
        case LOCALE_SSHORTDATE: text = fs.ShortDateFormat; return true;
        case LOCALE_SLONGDATE: text = fs.LongDateFormat; return true;
        case LOCALE_S1159: text = fs.TimeAMString; return true;
        case LOCALE_S2359: text = fs.TimePMString; return true;
        // This picture and the three numbers below are literals chosen by language, because they
        // are not read from the settings. The numbers are kept as text too, so that GetLocaleInfoW
        // can return them either way.
        case LOCALE_STIMEFORMAT: text = es ? u"H:mm:ss" : u"h:mm:ss tt"; return true;
        case LOCALE_ICALENDARTYPE: text = u"1"; return true;
        case LOCALE_IFIRSTDAYOFWEEK: text = es ? u"0" : u"6"; return true;
        case LOCALE_IFIRSTWEEKOFYEAR: text = es ? u"2" : u"0"; return true;
        default: return false;
    }
}

// Copies text and its terminating null as the platform's text queries do.
int CopyLocaleText(const String& text, LPWSTR buffer, int size) {
    // The count includes the terminating null: a text of three characters needs 4, so a size of 3
    // fails and leaves the buffer untouched.
    const int needed = static_cast<int>(text.size()) + 1;
    if (size == 0) return needed;
    if (size < 0 || !buffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (size < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(buffer, text.data(), text.size() * sizeof(Char));
    buffer[text.size()] = 0;
    return needed;
}

// Copies the raw bytes of the number, not its digits. Sizes are counted in characters as for text,
// so a buffer of 2 is enough and the answer is 2. A null buffer with a size other than 0 is
// reported as too small here, whereas CopyLocaleText calls it an invalid parameter.
int CopyNumber(DWORD value, LPWSTR buffer, int size) {
    // A DWORD takes two UTF-16 units.
    constexpr int units = sizeof(DWORD) / sizeof(Char);
    if (size == 0) return units;
    if (!buffer || size < units) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(buffer, &value, sizeof(DWORD));
    return units;
}

// Fills with zeros on the left and does not shorten: 7 at width 2 becomes 07, while 2024 at width
// 2 would stay 2024.
String Padded(Integer value, int width) {
    String s = IntToStr(value);
    while (static_cast<int>(s.size()) < width) s.insert(s.begin(), u'0');
    return s;
}

// Walks the picture once, taking a quoted section or a run of equal characters at a time. With 5
// March 2024, dd/MM/yyyy splits into the runs dd, /, MM, / and yyyy and gives 05/03/2024. The date
// must be valid beforehand, since wMonth - 1 indexes the month names; GetDateFormatW checks that.
String FormatPicture(const TFormatSettings& fs, bool spanish, const SYSTEMTIME& d, const String& picture) {
    String out;
    const size_t n = picture.size();
    size_t i = 0;
    // Computed from the date itself, so the wDayOfWeek a caller passes has no influence.
    // Subtracting 1 turns the day number, counted from 1 for Sunday, into an index into the day
    // names.
    const Word dow = DayOfWeek(EncodeDate(d.wYear, d.wMonth, d.wDay)) - 1;
    while (i < n) {
        const Char c = picture[i];
        if (c == u'\'') {
            // Quoted text; two apostrophes inside stand for one.
            ++i;
            // For 'o''clock' this yields o'clock. A quote that is not closed runs to the end of
            // the picture without an error.
            while (i < n) {
                if (picture[i] == u'\'') {
                    if (i + 1 < n && picture[i + 1] == u'\'') {
                        out.push_back(u'\'');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                out.push_back(picture[i++]);
            }
            continue;
        }
        // The length of the run selects the form, and a run longer than the longest form still
        // gives that form: ddddd reads as dddd.
        size_t run = 1;
        while (i + run < n && picture[i + run] == c) ++run;
        switch (c) {
            case u'd':
                if (run == 1) out += IntToStr(Integer(d.wDay));
                else if (run == 2) out += Padded(d.wDay, 2);
                else if (run == 3) out += fs.ShortDayNames[dow];
                else out += fs.LongDayNames[dow];
                break;
            case u'M':
                if (run == 1) out += IntToStr(Integer(d.wMonth));
                else if (run == 2) out += Padded(d.wMonth, 2);
                else if (run == 3) out += fs.ShortMonthNames[d.wMonth - 1];
                else out += fs.LongMonthNames[d.wMonth - 1];
                break;
            case u'y':
                // The year 2007 gives 7 for y, 07 for yy and 2007 for three or more letters.
                if (run == 1) out += IntToStr(Integer(d.wYear % 100));
                else if (run == 2) out += Padded(d.wYear % 100, 2);
                else out += Padded(d.wYear, 4);
                break;
            case u'g':
                out += spanish ? u"d. C." : u"A.D.";
                break;
            default:
                // Separators, spaces and letters without a meaning here are copied with their full
                // run.
                out.append(run, c);
                break;
        }
        i += run;
    }
    return out;
}

}  // namespace

LCID GetThreadLocale() {
    if (threadLocale == 0) threadLocale = ProcessDefaultLCID();
    return threadLocale;
}

BOOL SetThreadLocale(LCID locale) {
    const LCID id = locale & 0xFFFF;
    // Zero is refused here, although ResolveLocale would take it for the default.
    if (id != LANG_ENGLISH_US && id != LANG_SPANISH_ES && id != LOCALE_USER_DEFAULT && id != LOCALE_SYSTEM_DEFAULT) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    threadLocale = ResolveLocale(id);
    return TRUE;
}

LCID GetUserDefaultLCID() { return ProcessDefaultLCID(); }
LCID GetSystemDefaultLCID() { return ProcessDefaultLCID(); }

LANGID GetSystemDefaultLangID() { return LANGID(GetSystemDefaultLCID() & 0xFFFF); }

int GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR buffer, int size) {
    const bool asNumber = (type & LOCALE_RETURN_NUMBER) != 0;
    String text;
    // Both flag bits are removed before the lookup, because LocaleText compares the bare item
    // number.
    if (!LocaleText(locale, type & ~(LOCALE_RETURN_NUMBER | LOCALE_NOUSEROVERRIDE), text)) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    if (asNumber) {
        Integer value = 0;
        // An item whose text is not a number, such as the list separator, cannot be asked for with
        // LOCALE_RETURN_NUMBER and fails like an unknown item.
        if (!TryStrToInt(text, value)) {
            SetLastError(ERROR_INVALID_FLAGS);
            return 0;
        }
        return CopyNumber(static_cast<DWORD>(value), buffer, size);
    }
    return CopyLocaleText(text, buffer, size);
}

int GetDateFormatW(LCID locale, DWORD flags, const SYSTEMTIME* date, LPCWSTR format, LPWSTR buffer, int size) {
    SYSTEMTIME d;
    if (date) {
        d = *date;
    } else {
        Word y, m, dd;
        DecodeDate(Date(), y, m, dd);
        d.wYear = y;
        d.wMonth = m;
        d.wDay = dd;
    }
    TDateTime probe;
    // The encoded value is not used; the call tests the date before FormatPicture indexes the
    // month names with it.
    if (!TryEncodeDate(d.wYear, d.wMonth, d.wDay, probe)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    String picture;
    if (format) {
        picture = format;
    } else {
        // The flags count just when there is no picture, and without DATE_LONGDATE the short
        // format is used.
        const LCTYPE item = (flags & DATE_LONGDATE) ? LOCALE_SLONGDATE : LOCALE_SSHORTDATE;
        LocaleText(locale, item, picture);
    }
    return CopyLocaleText(FormatPicture(SettingsOf(locale), IsSpanish(locale), d, picture), buffer, size);
}

int GetCalendarInfoW(LCID /*locale*/, CALID /*calendar*/, CALTYPE type, LPWSTR buffer, int size, DWORD* value) {
    if ((type & ~CAL_RETURN_NUMBER) != CAL_ITWODIGITYEARMAX) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    // Two-digit years up to 49 thus belong to the 2000s and 50 to 99 to the 1900s. The number goes
    // to the value pointer, not into the buffer as in GetLocaleInfoW, and the answer 2 is the size
    // of a DWORD in characters.
    constexpr DWORD twoDigitYearMax = 2049;
    if (type & CAL_RETURN_NUMBER) {
        if (!value) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        *value = twoDigitYearMax;
        return 2;
    }
    return CopyLocaleText(u"2049", buffer, size);
}

namespace {
// The constant exists for the side effect of its initialiser, which registers the functions
// without a call from elsewhere; the true it holds carries no information.
const bool localeExported = [] {
    RegisterModuleFunction(u"kernel32", "GetCalendarInfoW", &GetCalendarInfoW);
    RegisterModuleFunction(u"kernel32", "GetLocaleInfoW", &GetLocaleInfoW);
    RegisterModuleFunction(u"kernel32", "GetDateFormatW", &GetDateFormatW);
    return true;
}();
}  // namespace
