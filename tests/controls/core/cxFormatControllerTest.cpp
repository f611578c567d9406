/*
 * Drives the format controller through chosen locales and checks the item lists, edit masks and
 * formats it derives, then whom it tells about changes. A locale is selected through the
 * environment before the controller is constructed, because the controller builds its formats from
 * the settings in force. Change tests send it window messages or call its setters and compare
 * listener counters after each step. Several settings are shared by the whole process, so tests
 * that alter them put them back.
 */
#include "controls/core/cxFormatController.h"

#include "platform/ui/Forms.h"
#include "platform/win/Locale.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace {

// The process's locale chosen through the environment, as the program starts with it; the
// previous choice comes back afterwards.
class TLocaleScope {
public:
    // Sets the variable first, since the format settings are then rebuilt from it; the thread
    // locale is pointed at the user default last, so it follows the new choice.
    explicit TLocaleScope(const char* ALocale) {
        // The old text is copied before setenv, which may invalidate the pointer getenv returned.
        if (const char* old = std::getenv("LC_ALL")) FOld = old;
        setenv("LC_ALL", ALocale, 1);
        InitFormatSettingsFromEnvironment();
        SetThreadLocale(LOCALE_USER_DEFAULT);
    }
    // Scopes can be nested: an English one inside a Spanish one finds es_ES.UTF-8 as the old value
    // and returns to it.
    ~TLocaleScope() {
        if (FOld)
            setenv("LC_ALL", FOld->c_str(), 1);
        else
            unsetenv("LC_ALL");
        InitFormatSettingsFromEnvironment();
        SetThreadLocale(LOCALE_USER_DEFAULT);
    }

private:
    // Empty when the variable wasn't set, in which case the destructor removes it, since setting
    // it to an empty text is not the same as unsetting it.
    std::optional<std::string> FOld;
};

// Counts format notifications, so a test can tell one notification from none or from two.
class TListener : public TcxIUnknownObject, public IcxFormatControllerListener {
public:
    Integer Changes = 0;
    void FormatChanged() override { ++Changes; }
};

// Takes both kinds of notification through one AddListener call, with separate counters to show
// that the kinds aren't mixed up.
class TTimeListener : public TListener, public IcxFormatControllerTimeListener {
public:
    Integer TimeChanges = 0;
    void TimeChanged() override { ++TimeChanges; }
};

// Writes the parsed items as text, such as [D DD][/ /], so that a whole list fits in one
// comparison.
std::string Items(const TcxDateTimeFormatInfo& AInfo) {
    // Indexed by item kind, so the order must follow the enumeration. S stands for both literal
    // text (index 0) and seconds (index 6); the data after it tells them apart.
    static const char* kinds[] = {"S", "Y", "M", "D", "H", "N", "S", "Z", "T", "/", ":"};
    std::string s;
    for (Integer i = 0; i < AInfo.ItemCount(); ++i) {
        const TcxDateTimeFormatItem* item = AInfo.Items(i);
        s += std::string("[") + kinds[item->Kind] + " ";
        for (Char c : item->Data) s += char(c);
        s += "]";
    }
    return s;
}

// Makes a format printable in a failure message, with # for characters outside ASCII.
std::string Ascii(const String& S) {
    std::string s;
    for (Char c : S) s += c < 0x80 ? char(c) : '#';
    return s;
}

// Takes the mask by value and returns the extended copy, so an expected value can be written as
// one expression. The words come from the library's own function, so these comparisons test the
// date part and not the word list.
String WithDateWords(String AMask, bool AWithNow) {
    AddDateWordsToRegExpr(AMask, AWithNow);
    return AMask;
}

// Three alternatives: 1 to 9 with an optional leading 0, 1 or 2, then 10, 20 and 30, then 31.
// Neither 0 nor 00 matches.
const String DayPiece = u"([012]?[1-9]|[123]0|31)";

// Accepts a month as a number or as one of twelve quoted names. The names are read from the
// current format settings, so it has to be called while the test's locale scope is alive.
String MonthPiece(bool ALong) {
    String names;
    for (std::size_t i = 0; i < 12; ++i) {
        if (i > 0) names += u"|";
        names += u"'" + (ALong ? FormatSettings().LongMonthNames[i] : FormatSettings().ShortMonthNames[i]) + u"'";
    }
    return u"((0?[1-9]|1[012])|(" + names + u"))";
}

// ---- Locales

TEST(cxFormatController, SpanishFormats) {
    TLocaleScope locale("es_ES.UTF-8");
    TcxFormatController controller;
    EXPECT_EQ(Items(*controller.DateFormatInfo()), "[D DD][/ /][M MM][/ /][Y YYYY]");
    EXPECT_EQ(controller.StandardDateEditMask(), u"!99/99/9999;1; ");
    EXPECT_EQ(controller.DateEditMask(), u"!99/99/9999;1; ");
    EXPECT_EQ(controller.MaskedDateEditFormat(), u"dd/mm/yyyy");
    EXPECT_EQ(controller.DateEditFormat(), u"dd/MM/yyyy");
    // The date mask is built without the word for the current time, while the date and time mask
    // below includes it.
    EXPECT_EQ(controller.RegExprDateEditMask(),
              WithDateWords(DayPiece + u"\\/" + MonthPiece(false) + u"\\/\\d\\d\\d\\d", false));
    EXPECT_EQ(Items(*controller.TimeFormatInfo()), "[H 24H][: :][N NN][: :][S SS]");
    // The time part sits in an optional group, so a date alone still matches.
    EXPECT_EQ(controller.RegExprDateTimeEditMask(),
              WithDateWords(DayPiece + u"\\/" + MonthPiece(false) + u"\\/\\d\\d\\d\\d ' '(([01]?\\d|2[0-3])\\:[0-5]?\\d"
                                                                     u"\\:[0-5]?\\d)?",
                            true));
    EXPECT_EQ(controller.StandardDateTimeEditMask(), u"!99/99/9999\\ 99:99:99;1; ");
    EXPECT_EQ(controller.MaskedDateTimeEditFormat(), u"dd/mm/yyyy' 'hh:nn:ss");
    EXPECT_EQ(controller.CurrencyFormat(), u",0.00 \u20AC;-,0.00 \u20AC");
    EXPECT_TRUE(controller.LocalIsGregorianCalendar());
    // The locale's text is kept as it was read; the derived items above carry the 24-hour marking.
    EXPECT_EQ(controller.LocalFormatSettings().LongTimeFormat, u"H:mm:ss");
}

TEST(cxFormatController, EnglishFormats) {
    TLocaleScope locale("en_US.UTF-8");
    TcxFormatController controller;
    // The item list below keeps the single letters; the doubling happens when the edit format is
    // built.
    EXPECT_EQ(controller.DateEditFormat(), u"MM/dd/yyyy") << "lone d and M are doubled";
    EXPECT_EQ(Items(*controller.DateFormatInfo()), "[M M][/ /][D D][/ /][Y YYYY]");
    EXPECT_EQ(controller.TimeFormat(), u"h:mm:ss AMPM") << "the locale's tt";
    EXPECT_EQ(Items(*controller.TimeFormatInfo()), "[H 12H][: :][N NN][: :][S SS][S  ][T AMPM]");
    // The suffix takes two character positions, cc, after an escaped space.
    EXPECT_EQ(controller.StandardDateTimeEditMask(), u"!99/99/9999\\ 99:99:99\\ cc;1; ");
    EXPECT_EQ(controller.RegExprDateTimeEditMask(),
              WithDateWords(MonthPiece(false) + u"\\/" + DayPiece +
                                u"\\/\\d\\d\\d\\d ' '((0?[1-9]|1[012])\\:[0-5]?\\d\\:[0-5]?\\d' '('AM'|'PM')?)?",
                            true));
    EXPECT_EQ(controller.CurrencyFormat(), u"$,0.00;($,0.00)");

    // The format now comes straight from the host settings, without the tt replacement seen above.
    // The switch applies to the whole process, so it is turned off again at the end.
    controller.SetUseHostDateTimeFormats(true);
    EXPECT_EQ(controller.TimeFormat(), FormatSettings().LongTimeFormat);
    EXPECT_TRUE(cxUseHostDateTimeFormats());
    controller.SetUseHostDateTimeFormats(false);
}

// ---- Parsing

TEST(cxFormatController, ParsingTable) {
    TLocaleScope locale("es_ES.UTF-8");
    TcxFormatController controller;
    // The parser decides by context. In yy-mm-dd the mm is a month, but after an hour it is
    // minutes. An hour becomes 12H when a suffix follows and 24H otherwise, and a suffix without
    // an hour, as in 'at' AM/PM, is dropped. A repeated part is left out: aaaa d keeps the weekday
    // form alone. Overlong runs are cut, so hhh becomes HH and zzzz becomes ZZZ.
    struct Case {
        const char16_t* format;
        const char* items;
    } cases[] = {
        {u"dd/MM/yyyy", "[D DD][/ /][M MM][/ /][Y YYYY]"},
        {u"H:mm:ss", "[H 24H][: :][N NN][: :][S SS]"},
        {u"hh:nn am/pm", "[H 12HH][: :][N NN][S  ][T am/pm]"},
        {u"h:mm A/P", "[H 12H][: :][N NN][S  ][T A/P]"},
        {u"'at' AM/PM", "[S at ]"},
        {u"yy-mm-dd", "[Y YY][S -][M MM][S -][D DD]"},
        {u"eeee ddddd", "[Y YYYY][S  ][D DD][/ /][M MM][/ /]"},
        {u"ddddd", "[D DD][/ /][M MM][/ /][Y YYYY]"},
        {u"dddddd", "[D DDDD][S ,  de ][M MMMM][S  de ][Y YYYY]"},
        {u"aaaa d", "[D DDDD][S  ]"},
        {u"\"H\" h", "[S H ][H 24H]"},
        {u"hhh:mmmmm:sss.zzzz", "[H 24HH][: :][N NN][: :][S SS][S .][Z ZZZ]"},
        {u"t", "[H 24H][: :][N NN]"},
        {u"tt", "[H 24H][: :][N NN][: :][S SS]"},
        {u"", "[D DD][/ /][M MM][/ /][Y YYYY][S  ][H 24H][: :][N NN][: :][S SS]"},
        {u"dd/MM/yyyy gg", ""},
        {u"G", ""},
        {u"xq", "[S xq]"},
    };
    // A fresh item list for each row, so nothing carries over from the row before.
    for (const auto& c : cases) {
        TcxDateTimeFormatInfo info;
        controller.ParseFormat(c.format, &info);
        EXPECT_EQ(Items(info), c.items) << Ascii(c.format);
    }
}

TEST(cxFormatController, FormatWithGHasEmptyMasks) {
    TLocaleScope locale("es_ES.UTF-8");
    TcxFormatController controller;
    EXPECT_EQ(controller.RegExprCustomDateEditMask(u"dd/MM/yyyy g"), u"");
    // A format with just a time gets no date words, and its minutes accept one or two digits.
    EXPECT_EQ(controller.RegExprCustomDateEditMask(u"HH:mm"), u"([01]?\\d|2[0-3])\\:[0-5]?\\d");
    // Four letters M select the long month names, while the day piece stays the same for a single
    // d.
    EXPECT_EQ(controller.RegExprCustomDateEditMask(u"d MMMM"), DayPiece + u"' '" + MonthPiece(true));
    TcxDateTimeFormatInfo info;
    controller.ParseFormat(u"G", &info);
    // A format the parser turns down leaves no items, so the mask has no length.
    EXPECT_EQ(controller.GetDateTimeStandardMaskStringLength(&info), 0);
}

TEST(cxFormatController, StandardMaskPositions) {
    TLocaleScope locale("en_US.UTF-8");
    TcxFormatController controller;
    TcxDateTimeFormatInfo info;
    controller.ParseFormat(u"dd/MM/yyyy hh:mm AM/PM", &info);
    // Two-character day, month, hour, minute and suffix make 10, the year 4, and five separators
    // bring it to 19.
    EXPECT_EQ(controller.GetDateTimeStandardMaskStringLength(&info), 19);
    // Positions count from 1, and a position anywhere inside an item returns that item's start and
    // length: 10 is the last digit of the year, which starts at 7. Positions 0 and 20 lie just
    // outside the mask, and the remaining values in those rows are fillers.
    struct Case {
        Integer position;
        bool found;
        TcxDateTimeFormatItemKind kind;
        Integer start, length;
    } cases[] = {
        {0, false, dtikString, 0, 0},    {1, true, dtikDay, 1, 2},          {2, true, dtikDay, 1, 2},
        {3, true, dtikDateSeparator, 3, 1}, {10, true, dtikYear, 7, 4},     {11, true, dtikString, 11, 1},
        {16, true, dtikMin, 15, 2},     {17, true, dtikString, 17, 1},     {19, true, dtikTimeSuffix, 18, 2},
        {20, false, dtikString, 0, 0},
    };
    for (const auto& c : cases) {
        TcxDateTimeFormatItemInfo item;
        EXPECT_EQ(controller.GetDateTimeFormatItemStandardMaskInfo(&info, c.position, item), c.found) << c.position;
        // Nothing was found, so the item's fields are not compared.
        if (!c.found) continue;
        EXPECT_EQ(item.Kind, c.kind) << c.position;
        EXPECT_EQ(item.ItemZoneStart, c.start) << c.position;
        EXPECT_EQ(item.ItemZoneLength, c.length) << c.position;
    }
    TcxDateTimeFormatItemInfo suffix;
    ASSERT_TRUE(controller.GetDateTimeFormatItemStandardMaskInfo(&info, 18, suffix));
    EXPECT_EQ(suffix.TimeSuffixKind, tskAMPM);
    TcxDateTimeFormatInfo empty;
    EXPECT_FALSE(controller.GetDateTimeFormatItemStandardMaskInfo(&empty, 1, suffix));
}

// ---- Listeners and changes

TEST(cxFormatController, UpdatesAndAssignedValues) {
    TLocaleScope locale("es_ES.UTF-8");
    TcxFormatController controller;
    TListener listener;
    controller.AddListener(&listener);
    // Added twice on purpose: the counts below must not double.
    controller.AddListener(&listener);

    // Updates nest. The inner EndUpdate tells nobody, and the outer one tells listeners once, even
    // though no value changed in between.
    controller.BeginUpdate();
    controller.BeginUpdate();
    controller.EndUpdate();
    EXPECT_EQ(listener.Changes, 0);
    controller.EndUpdate();
    EXPECT_EQ(listener.Changes, 1) << "told once, however often it was added";

    const String currency = controller.CurrencyFormat();
    // Assigning the current text still marks the format as assigned, which protects it from later
    // re-reading.
    controller.SetCurrencyFormat(currency);
    EXPECT_TRUE(controller.AssignedCurrencyFormat());
    EXPECT_EQ(listener.Changes, 1) << "the same text tells nobody";
    controller.SetCurrencyFormat(u"0.00");
    EXPECT_EQ(listener.Changes, 2);
    controller.SetStandardDateEditMask(u"!99.99.9999;1;_");
    controller.SetFirstWeekOfYear(fwyJan1);
    // The second identical value is silent, so the two setters above account for the step from 2
    // to 4.
    controller.SetFirstWeekOfYear(fwyJan1);
    EXPECT_EQ(listener.Changes, 4);

    // A settings change re-reads everything but what a program assigned.
    {
        TLocaleScope english("en_US.UTF-8");
        String intl = u"intl";
        // The message names the changed section through a pointer to text, and intl is the one the
        // controller treats as a locale change.
        SendMessage(controller.Handle(), WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(intl.c_str()));
        EXPECT_EQ(listener.Changes, 5);
        EXPECT_EQ(controller.CurrencyFormat(), u"0.00");
        EXPECT_EQ(controller.StandardDateEditMask(), u"!99.99.9999;1;_");
        EXPECT_EQ(controller.DateEditMask(), u"!99/99/9999;1; ") << "M/d/yyyy now";
        EXPECT_EQ(controller.TimeFormat(), u"h:mm:ss AMPM");
    }
    controller.RemoveListener(&listener);
    // This is a real change, so the unchanged count shows that one removal undid both additions.
    controller.SetCurrencyFormat(u"1.00");
    EXPECT_EQ(listener.Changes, 5);
}

// A listener that, when told, takes others out of the controller as their owner would before
// freeing them.
class TRemovingListener : public TListener {
public:
    // Must be set before the first notification that has victims, since it is used without a
    // check.
    TcxFormatController* Controller = nullptr;
    std::vector<TListener*> Victims;
    void FormatChanged() override {
        TListener::FormatChanged();
        // Calls back into the controller while it is still going through its listeners, which is
        // the situation under test.
        for (TListener* victim : Victims) Controller->RemoveListener(victim);
    }
};

class TRemovingTimeListener : public TRemovingListener, public IcxFormatControllerTimeListener {
public:
    Integer Times = 0;
    void TimeChanged() override {
        ++Times;
        for (TListener* victim : Victims) Controller->RemoveListener(victim);
    }
};

TEST(cxFormatController, AListenerRemovedWhileOthersAreToldIsNotToldAfterwards) {
    TLocaleScope locale("es_ES.UTF-8");
    TcxFormatController controller;
    TRemovingTimeListener remover;
    TTimeListener before, after;
    remover.Controller = &controller;
    remover.Victims = {&after};
    // Listeners are told in the order they were added, so the remover has to stand between the
    // other two: one is told before the removal and one would be told after it.
    controller.AddListener(&before);
    controller.AddListener(&remover);
    controller.AddListener(&after);
    controller.SetCurrencyFormat(u"0.00");
    EXPECT_EQ(before.Changes, 1);
    EXPECT_EQ(remover.Changes, 1);
    EXPECT_EQ(after.Changes, 0) << "taken out by the listener told before it";

    // The first notification took it out, so it has to be added again, which puts it back behind
    // the remover.
    controller.AddListener(&after);
    SendMessage(controller.Handle(), WM_TIMECHANGE, 0, 0);
    EXPECT_EQ(before.TimeChanges, 1);
    EXPECT_EQ(remover.Times, 1);
    EXPECT_EQ(after.TimeChanges, 0) << "the clock change too";
}

TEST(cxFormatController, SettingsChangesByKind) {
    TLocaleScope locale("es_ES.UTF-8");
    TcxFormatController controller;
    TListener listener;
    controller.AddListener(&listener);
    String intl = u"intl", other = u"Environment";

    // No section at all, or another one: not a locale change.
    for (LPARAM section : {LPARAM(0), reinterpret_cast<LPARAM>(other.c_str())})
        SendMessage(controller.Handle(), WM_SETTINGCHANGE, 0, section);
    EXPECT_EQ(listener.Changes, 0);

    // The host does not update its settings: only the local ones are read again.
    Application->SetUpdateFormatSettings(false);
    {
        TLocaleScope english("en_US.UTF-8");
        // The message goes straight to the controller's window, and the English scope is already
        // active, so both sets of settings could have changed.
        EXPECT_EQ(SendMessage(controller.Handle(), WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(intl.c_str())), 0);
        EXPECT_EQ(listener.Changes, 0);
        // Both locales give this same mask, so the day and month order in the next check is what
        // shows that the old formats were kept.
        EXPECT_EQ(controller.StandardDateEditMask(), u"!99/99/9999;1; ");
        EXPECT_EQ(controller.MaskedDateEditFormat(), u"dd/mm/yyyy");
        EXPECT_EQ(controller.LocalFormatSettings().ShortDateFormat, u"M/d/yyyy");
    }
    // The application object outlives this test, so its setting is restored before the broadcast
    // part, which relies on it.
    Application->SetUpdateFormatSettings(true);

    // The change reaches the controller's hidden window through a broadcast.
    {
        TLocaleScope english("en_US.UTF-8");
        SendMessage(HWND_BROADCAST, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(intl.c_str()));
        EXPECT_EQ(listener.Changes, 1);
        // The month now comes first, so the derived formats were rebuilt and not just the local
        // settings.
        EXPECT_EQ(controller.MaskedDateEditFormat(), u"mm/dd/yyyy");
    }
}

TEST(cxFormatController, ClockChangesReachTimeListenersOnly) {
    TcxFormatController controller;
    TListener plain;
    TTimeListener timed;
    controller.AddListener(&plain);
    controller.AddListener(&timed);
    // The clock message doesn't touch the formats, so neither listener's format counter moves, and
    // the plain listener gets nothing.
    EXPECT_EQ(SendMessage(HWND_BROADCAST, WM_TIMECHANGE, 0, 0), TRUE);
    EXPECT_EQ(timed.TimeChanges, 1);
    EXPECT_EQ(timed.Changes, 0);
    EXPECT_EQ(plain.Changes, 0);
}

TEST(cxFormatController, StartOfWeek) {
    TLocaleScope locale("es_ES.UTF-8");
    TcxFormatController controller;
    TListener listener;
    controller.AddListener(&listener);
    const TDay system = SystemStartOfWeek();
    // Picks a day that differs from the system's, so the setter makes a real change in any locale.
    const TDay other = system == dMonday ? dSunday : dMonday;
    controller.SetStartOfWeek(other);
    EXPECT_EQ(controller.StartOfWeek(), other);
    EXPECT_TRUE(controller.AssignedStartOfWeek());
    EXPECT_EQ(listener.Changes, 1);
    // Dropping the assignment brings back the system day without telling listeners, unlike the
    // setter above.
    controller.SetAssignedStartOfWeek(false);
    EXPECT_EQ(controller.StartOfWeek(), system);
    EXPECT_EQ(listener.Changes, 1) << "no notification";
    // Turning the flag on without giving a day takes the current system day as the assigned one.
    controller.SetAssignedStartOfWeek(true);
    EXPECT_TRUE(controller.AssignedStartOfWeek());
    EXPECT_EQ(controller.StartOfWeek(), system);
    controller.SetAssignedStartOfWeek(false);
}

TEST(cxFormatController, ProcessWideController) {
    TcxFormatController* controller = GetFormatController();
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(GetFormatController(), controller);
    TListener listener;
    controller->AddListener(&listener);
    // The controller passes a change in the string repository on to its own listeners.
    GetResourceStringsRepository()->NotifyListeners();
    EXPECT_EQ(listener.Changes, 1) << "a translation change rebuilds and tells";
    // The controller outlives this test while the listener is a local variable, so leaving it
    // registered would keep a dangling pointer.
    controller->RemoveListener(&listener);
}

}  // namespace
