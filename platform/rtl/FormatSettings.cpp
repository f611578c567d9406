/*
 * Builds locale settings from two tables held in code and keeps one mutable set of them for the
 * process. A locale name, passed in or read from the environment, is reduced to one of two known
 * locales, and that choice picks the builder that fills a fresh settings value. The process-wide
 * value is made on first use; code that asks for settings by name gets an independent copy.
 * Reading the environment again replaces the shared value in place.
 */
#include "platform/rtl/FormatSettings.h"

#include <cstdlib>
#include <string_view>

namespace {

const std::array<String, 12> EnglishShortMonths = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                                   u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
const std::array<String, 12> EnglishLongMonths = {u"January", u"February", u"March",     u"April",
                                                  u"May",     u"June",     u"July",      u"August",
                                                  u"September", u"October", u"November", u"December"};
const std::array<String, 7> EnglishShortDays = {u"Sun", u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat"};
const std::array<String, 7> EnglishLongDays = {u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                                               u"Thursday", u"Friday", u"Saturday"};

TFormatSettings MakeEnUS() {
    TFormatSettings s;
    s.CurrencyFormat = 0;  // "$1"
    s.NegCurrFormat = 0;   // "($1)"
    s.ThousandSeparator = u',';
    s.DecimalSeparator = u'.';
    s.CurrencyDecimals = 2;
    s.DateSeparator = u'/';
    s.TimeSeparator = u':';
    s.ListSeparator = u',';
    s.CurrencyString = u"$";
    s.ShortDateFormat = u"M/d/yyyy";
    s.LongDateFormat = u"dddd, MMMM d, yyyy";
    s.TimeAMString = u"AM";
    s.TimePMString = u"PM";
    s.ShortTimeFormat = u"h:mm AMPM";
    s.LongTimeFormat = u"h:mm:ss AMPM";
    s.ShortMonthNames = EnglishShortMonths;
    s.LongMonthNames = EnglishLongMonths;
    s.ShortDayNames = EnglishShortDays;
    s.LongDayNames = EnglishLongDays;
    s.TwoDigitYearCenturyWindow = 50;
    return s;
}

TFormatSettings MakeEsES() {
    TFormatSettings s;
    s.CurrencyFormat = 3;  // "1 €"
    s.NegCurrFormat = 8;   // "-1 €"
    s.ThousandSeparator = u'.';
    s.DecimalSeparator = u',';
    s.CurrencyDecimals = 2;
    s.DateSeparator = u'/';
    s.TimeSeparator = u':';
    s.ListSeparator = u';';
    s.CurrencyString = u"€";
    s.ShortDateFormat = u"dd/MM/yyyy";
    // The quotes make " de " literal text; without them its "d" would be taken as a day field. Day
    // 3 of March gives "3 de marzo de" and the year.
    s.LongDateFormat = u"dddd, d' de 'MMMM' de 'yyyy";
    s.TimeAMString = u"a. m.";
    s.TimePMString = u"p. m.";
    s.ShortTimeFormat = u"H:mm";
    s.LongTimeFormat = u"H:mm:ss";
    s.ShortMonthNames = {u"ene", u"feb", u"mar", u"abr", u"may", u"jun",
                         u"jul", u"ago", u"sep", u"oct", u"nov", u"dic"};
    s.LongMonthNames = {u"enero", u"febrero", u"marzo",      u"abril",   u"mayo",      u"junio",
                        u"julio", u"agosto",  u"septiembre", u"octubre", u"noviembre", u"diciembre"};
    s.ShortDayNames = {u"dom", u"lun", u"mar", u"mié", u"jue", u"vie", u"sáb"};
    s.LongDayNames = {u"domingo", u"lunes", u"martes", u"miércoles", u"jueves", u"viernes", u"sábado"};
    s.TwoDigitYearCenturyWindow = 50;
    return s;
}

enum class TKnownLocale { EnUS, EsES };

Char Lower(Char c) { return (c >= u'A' && c <= u'Z') ? Char(c - u'A' + u'a') : c; }

// Reduces "es_ES.UTF-8@euro", "es-ES" or "es" to the pinned table it selects. Only Spain's
// Spanish has a table; every other name (C, POSIX, other countries) gets en-US.
TKnownLocale Classify(std::u16string_view name) {
    // Encoding and modifier are cut at the first "." or "@": "es_ES.UTF-8@euro" becomes "es_ES"
    // and then "es-es", while "es_MX" becomes "es-mx", matches nothing and gets en-US.
    auto end = name.find_first_of(u".@");
    if (end != std::u16string_view::npos) name = name.substr(0, end);
    String norm;
    for (Char c : name) norm.push_back(c == u'_' ? u'-' : Lower(c));
    if (norm == u"es-es" || norm == u"es") return TKnownLocale::EsES;
    return TKnownLocale::EnUS;
}

String LocaleName(TKnownLocale l) { return l == TKnownLocale::EsES ? u"es-ES" : u"en-US"; }

// Callers can change the settings through FormatSettings(), so locale records the choice made from
// the environment, not later edits.
struct TProcessDefault {
    TFormatSettings settings;
    TKnownLocale locale = TKnownLocale::EnUS;
};

TKnownLocale LocaleFromEnvironment() {
    // POSIX precedence: LC_ALL overrides the category variable, which overrides LANG; an
    // empty variable counts as unset.
    for (const char* var : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        const char* value = std::getenv(var);
        // The first variable with text decides, even when its name has no table: LC_ALL=C with
        // LANG=es_ES gives en-US, because LANG is not looked at.
        if (value && *value) {
            String name;
            // Without the cast, a byte above 127 would be negative where char is signed and widen
            // to a character from 0xFF80 up.
            for (const char* p = value; *p; ++p) name.push_back(static_cast<unsigned char>(*p));
            return Classify(name);
        }
    }
    return TKnownLocale::EnUS;
}

TProcessDefault& ProcessDefault() {
    // The first caller builds the local static, so the settings are usable without a start-up
    // call.
    static TProcessDefault state = [] {
        TProcessDefault d;
        d.locale = LocaleFromEnvironment();
        d.settings = d.locale == TKnownLocale::EsES ? MakeEsES() : MakeEnUS();
        return d;
    }();
    return state;
}

}  // namespace

TFormatSettings TFormatSettings::Create(const String& localeName) {
    return Classify(localeName) == TKnownLocale::EsES ? MakeEsES() : MakeEnUS();
}

TFormatSettings TFormatSettings::Invariant() {
    // The English names, separators and day periods, with the neutral currency sign and the
    // fixed-width formats.
    TFormatSettings s = MakeEnUS();
    s.CurrencyString = u"\u00A4";
    s.ShortDateFormat = u"MM/dd/yyyy";
    s.LongDateFormat = u"dddd, dd MMMM yyyy";
    s.ShortTimeFormat = u"HH:mm";
    s.LongTimeFormat = u"HH:mm:ss";
    return s;
}

TFormatSettings& FormatSettings() { return ProcessDefault().settings; }

// Overwrites whatever was set through FormatSettings(). The object itself stays, so references to
// it remain valid and see the new values.
void InitFormatSettingsFromEnvironment() {
    TProcessDefault& d = ProcessDefault();
    d.locale = LocaleFromEnvironment();
    d.settings = d.locale == TKnownLocale::EsES ? MakeEsES() : MakeEnUS();
}

String DefaultLocaleName() { return LocaleName(ProcessDefault().locale); }
