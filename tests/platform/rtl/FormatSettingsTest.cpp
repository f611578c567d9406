/*
 * Pins the locale tables that TFormatSettings::Create builds from a name, the fixed invariant
 * settings, and how the process default is picked from LC_ALL, LC_NUMERIC and LANG. The table
 * tests work on their own copies and touch no global state. The last test goes through
 * TLocaleEnvironment, which changes the variables, has the default worked out again, and undoes
 * both when it is destroyed.
 */
#include "platform/rtl/FormatSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Sets the locale variables for one test and puts the previous values (and the process
// default) back afterwards.
class TLocaleEnvironment {
public:
    // A null argument removes the variable, while "" sets it to empty text; the precedence test
    // needs both. The default is worked out last, once all three variables have their new values.
    TLocaleEnvironment(const char* lcAll, const char* lcNumeric, const char* lang) {
        Set("LC_ALL", lcAll);
        Set("LC_NUMERIC", lcNumeric);
        Set("LANG", lang);
        InitFormatSettingsFromEnvironment();
    }
    ~TLocaleEnvironment() {
        // An empty optional means the variable was not set before, so it is removed again rather
        // than left behind as empty text.
        for (auto& [name, value] : saved_) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        InitFormatSettingsFromEnvironment();
    }

private:
    // The old value is copied into a std::string before setenv runs, because the pointer from
    // getenv may not survive a change to the environment.
    void Set(const char* name, const char* value) {
        const char* old = std::getenv(name);
        saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(FormatSettingsTest, SpanishTableUsesSpainsConventions) {
    TFormatSettings s = TFormatSettings::Create(u"es-ES");
    EXPECT_EQ(s.DecimalSeparator, u',');
    EXPECT_EQ(s.ThousandSeparator, u'.');
    EXPECT_EQ(s.ListSeparator, u';');
    EXPECT_EQ(s.DateSeparator, u'/');
    EXPECT_EQ(s.CurrencyString, u"€");
    EXPECT_EQ(s.CurrencyFormat, 3);
    EXPECT_EQ(s.NegCurrFormat, 8);
    EXPECT_EQ(s.CurrencyDecimals, 2);
    EXPECT_EQ(s.ShortDateFormat, u"dd/MM/yyyy");
    EXPECT_EQ(s.LongTimeFormat, u"H:mm:ss");
    // Name arrays count from zero: months run from January at 0 to December at 11, and days start
    // on Sunday, so 3 is Wednesday and 6 is Saturday.
    EXPECT_EQ(s.LongMonthNames[0], u"enero");
    EXPECT_EQ(s.ShortMonthNames[11], u"dic");
    EXPECT_EQ(s.LongDayNames[0], u"domingo");
    EXPECT_EQ(s.LongDayNames[3], u"miércoles");
    EXPECT_EQ(s.ShortDayNames[6], u"sáb");
}

TEST(FormatSettingsTest, EnglishTableUsesUnitedStatesConventions) {
    TFormatSettings s = TFormatSettings::Create(u"en-US");
    EXPECT_EQ(s.DecimalSeparator, u'.');
    EXPECT_EQ(s.ThousandSeparator, u',');
    EXPECT_EQ(s.ListSeparator, u',');
    EXPECT_EQ(s.CurrencyString, u"$");
    EXPECT_EQ(s.CurrencyFormat, 0);
    EXPECT_EQ(s.NegCurrFormat, 0);
    EXPECT_EQ(s.ShortDateFormat, u"M/d/yyyy");
    EXPECT_EQ(s.TimeAMString, u"AM");
    EXPECT_EQ(s.TimePMString, u"PM");
    EXPECT_EQ(s.LongMonthNames[8], u"September");
    EXPECT_EQ(s.ShortDayNames[1], u"Mon");
}

// Letter case, the - or _ between the parts, and a codeset or @ suffix make no difference to the
// lookup. A name such as fr_FR.UTF-8 ends up with the decimal point, not an error.
TEST(FormatSettingsTest, LocaleNamesInEitherFormSelectTheTable) {
    struct Case {
        const char16_t* name;
        Char decimal;
    } cases[] = {
        {u"es-ES", u','}, {u"es_ES.UTF-8", u','}, {u"es_ES.UTF-8@euro", u','}, {u"ES-es", u','},
        {u"en-US", u'.'}, {u"C", u'.'},           {u"POSIX", u'.'},           {u"", u'.'},
        {u"fr_FR.UTF-8", u'.'},
    };
    for (const Case& c : cases) EXPECT_EQ(TFormatSettings::Create(c.name).DecimalSeparator, c.decimal) << "case " << (&c - cases);
}

TEST(FormatSettingsTest, InvariantIsFixed) {
    TFormatSettings s = TFormatSettings::Invariant();
    EXPECT_EQ(s.DecimalSeparator, u'.');
    EXPECT_EQ(s.ThousandSeparator, u',');
    EXPECT_EQ(s.ShortDateFormat, u"MM/dd/yyyy");
    EXPECT_EQ(s.LongTimeFormat, u"HH:mm:ss");
    EXPECT_EQ(s.LongMonthNames[0], u"January");
}

// LC_ALL beats LC_NUMERIC, which beats LANG. In the fifth row LC_ALL is "C", so the result is
// en-US although both other variables ask for Spanish.
TEST(FormatSettingsTest, ProcessDefaultFollowsPosixPrecedence) {
    struct Case {
        const char* lcAll;
        const char* lcNumeric;
        const char* lang;
        const char16_t* expected;
    } cases[] = {
        {nullptr, nullptr, nullptr, u"en-US"},
        {nullptr, nullptr, "es_ES.UTF-8", u"es-ES"},
        {nullptr, nullptr, "C", u"en-US"},
        {nullptr, "es_ES.UTF-8", "en_US.UTF-8", u"es-ES"},
        {"C", "es_ES.UTF-8", "es_ES.UTF-8", u"en-US"},
        {"POSIX", nullptr, nullptr, u"en-US"},
        {"", "", "es_ES.UTF-8", u"es-ES"},  // empty counts as unset
    };
    for (const Case& c : cases) {
        // Built inside the loop so that its destructor restores the environment before the next
        // row is set up.
        TLocaleEnvironment env(c.lcAll, c.lcNumeric, c.lang);
        EXPECT_EQ(DefaultLocaleName(), c.expected) << (c.lang ? c.lang : "-");
        EXPECT_EQ(FormatSettings().DecimalSeparator, String(c.expected) == u"es-ES" ? u',' : u'.');
    }
}

}  // namespace
