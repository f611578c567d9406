// The format controller: format parsing, masks, display formats and settings changes.

#include "controls/core/cxFormatController.h"

#include "platform/rtl/Strings.h"
#include "platform/ui/Forms.h"
#include "platform/win/Locale.h"

#include <algorithm>

namespace {

// Keeps the process-wide date, time and currency formats and derives edit masks and display
// formats from them. GetFormats is the hub: it parses the current format strings through
// TFormatParser into three format infos, and the mask builders then walk those infos item by item.
// Setters store a value and call FormatChanged, which rebuilds and then tells the listeners unless
// an update lock is held. A system settings message can start the same rebuild, while a time
// change only notifies. A controller registers itself while being built, and GetFormatController
// makes no new one between finalization and the next initialization.
TcxFormatController* instance = nullptr;            // the process-wide controller
// Kept apart from the plain pointer because a controller built elsewhere can register itself as
// the instance without being owned here.
std::unique_ptr<TcxFormatController> ownInstance;  // the one GetFormatController made
// While set, GetFormatController creates nothing and GetFormats registers nothing, so a late
// caller cannot bring the controller back during shutdown.
bool unitFinalized = false;

// Folds ASCII letters only, which is enough for format letters and leaves other characters as they
// are.
Char Upper(Char c) { return c >= u'a' && c <= u'z' ? Char(c - u'a' + u'A') : c; }

String UpperText(const String& S) {
    String result = S;
    for (Char& c : result) c = Upper(c);
    return result;
}

String LowerText(const String& S) {
    String result = S;
    for (Char& c : result)
        if (c >= u'A' && c <= u'Z') c = Char(c - u'A' + u'a');
    return result;
}

// Only the text is folded, so AWord has to be given in upper case. A word running past the end of
// the text is no match.
bool SameTextAt(const String& AText, std::size_t APos, const char16_t* AWord) {
    const std::size_t n = std::char_traits<char16_t>::length(AWord);
    if (APos + n > AText.size()) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (Upper(AText[APos + i]) != AWord[i]) return false;
    return true;
}

// Walks format strings into a format info, with the references (C, long D runs, T) read from
// the settings in place.
class TFormatParser {
public:
    // The time format is held by reference, so the caller's string must outlive the parser;
    // ParseFormat keeps it in a local for that reason.
    TFormatParser(TcxDateTimeFormatInfo* AInfo, const String& ATimeFormat) : FInfo(AInfo), FTimeFormat(ATimeFormat) {}

    // An empty format is read as "C", short date plus time. A G anywhere outside quotes makes the
    // walk fail, and the info is then left empty, not half filled.
    void Parse(const String& AFormat) {
        FInfo->ClearFormatInfo();
        if (!Walk(AFormat.empty() ? String(u"C") : AFormat, false)) {
            FInfo->ClearFormatInfo();
            return;
        }
        // The clock is known only after the whole walk, since the suffix usually follows the hour.
        // The hour item then gets a prefix that RegExprMask reads: "h:nn AM/PM" stores "12H",
        // "h:nn" stores "24H".
        Integer hour = -1, suffix = -1;
        for (Integer i = 0; i < FInfo->ItemCount(); ++i) {
            if (FInfo->Items(i)->Kind == dtikHour) hour = i;
            if (FInfo->Items(i)->Kind == dtikTimeSuffix) suffix = i;
        }
        if (hour >= 0) {
            TcxDateTimeFormatItem* item = FInfo->Items(hour);
            item->Data = (FHasTimeSuffix ? u"12" : u"24") + item->Data;
        } else if (suffix >= 0) {
            // A suffix without an hour has nothing to qualify and is dropped. RemoveItem leaves
            // the defined flag set, so it is cleared separately.
            FInfo->RemoveItem(suffix);
            FInfo->SetDefinedItems(dtikTimeSuffix, false);
        }
    }

private:
    // Neighbouring literals are joined into one item, so text walked character by character still
    // ends up as a single string item. Empty text, as from a pair of quotes with nothing between
    // them, adds no item.
    void Literal(const String& AText) {
        if (AText.empty()) return;
        const Integer n = FInfo->ItemCount();
        if (n > 0 && FInfo->Items(n - 1)->Kind == dtikString)
            FInfo->Items(n - 1)->Data += AText;
        else
            FInfo->AddItem(dtikString, AText);
    }

    // The first field of a kind wins and later ones are dropped: in "dddd, d MMMM" the day item is
    // "DDDD" and the lone d adds nothing. Parse relies on there being at most one hour and one
    // suffix.
    void Field(TcxDateTimeFormatItemKind AKind, const String& AData) {
        if (FInfo->DefinedItems(AKind)) return;
        FInfo->AddItem(AKind, AData);
    }

    // A format reached through a reference adds nothing when this walk was one already.
    bool Reference(const String& AFormat, bool ANested) { return ANested ? true : Walk(AFormat, true); }

    // Counts the same letter regardless of case and is at least 1, so the walk moves forward.
    static std::size_t RunLength(const String& AText, std::size_t APos) {
        std::size_t end = APos + 1;
        while (end < AText.size() && Upper(AText[end]) == Upper(AText[APos])) ++end;
        return end - APos;
    }

    // False when the format holds a G.
    bool Walk(const String& AText, bool ANested) {
        // Each branch advances i itself. Branches that end in continue skip the update of
        // FLastLetter below, while those that break record their letter.
        std::size_t i = 0;
        while (i < AText.size()) {
            const Char c = AText[i];
            const Char u = Upper(c);
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < AText.size()) {  // a pair is one character
                Literal(AText.substr(i, 2));
                i += 2;
                continue;
            }
            if (c == u'"' || c == u'\'') {
                // The text between the quotes is taken without them. If the closing quote is
                // missing, the rest of the format is literal.
                const std::size_t close = AText.find(c, i + 1);
                const std::size_t end = close == String::npos ? AText.size() : close;
                Literal(AText.substr(i + 1, end - i - 1));
                i = close == String::npos ? end : close + 1;
                continue;
            }
            const std::size_t run = RunLength(AText, i);
            switch (u) {
                // Separators bypass Field because a format normally has two of the same kind, as
                // in "dd/mm/yyyy". They leave FLastLetter alone.
                case u'/': FInfo->AddItem(dtikDateSeparator, u"/"); ++i; continue;
                case u':': FInfo->AddItem(dtikTimeSeparator, u":"); ++i; continue;
                case u'A': i += ParseA(AText, i); break;
                case u'C':
                    // Expands to the short date, a space and the time format. Inside a nested walk
                    // it adds nothing, so settings that contain a C themselves cannot recurse
                    // without end.
                    if (!ANested) {
                        if (!Walk(FormatSettings().ShortDateFormat, true)) return false;
                        Literal(u" ");
                        if (!Walk(FTimeFormat, true)) return false;
                    }
                    ++i;
                    break;
                case u'D':
                    // Up to four letters make a day field; five refer to the short date format and
                    // longer runs to the long one.
                    if (run <= 4) {
                        Field(dtikDay, String(run, u'D'));
                    } else if (!Reference(run == 5 ? FormatSettings().ShortDateFormat : FormatSettings().LongDateFormat,
                                          ANested)) {
                        return false;
                    }
                    i += run;
                    break;
                case u'E':
                // The year is either two or four digits: "y" and "yy" become "YY", "yyy" and
                // longer become "YYYY".
                case u'Y': Field(dtikYear, run > 2 ? u"YYYY" : u"YY"); i += run; break;
                case u'H':
                    Field(dtikHour, String(std::min<std::size_t>(run, 2), u'H'));
                    i += run;
                    break;
                case u'M':
                    // After an hour, M means minutes. Literals and separators do not change
                    // FLastLetter, so "h:mm" gives minutes, while "d/mm" gives a month because the
                    // last letter is D.
                    if (FLastLetter == u'H')
                        Field(dtikMin, String(std::min<std::size_t>(run, 2), u'N'));
                    else
                        Field(dtikMonth, String(std::min<std::size_t>(run, 4), u'M'));
                    i += run;
                    break;
                case u'N': Field(dtikMin, String(std::min<std::size_t>(run, 2), u'N')); i += run; break;
                case u'S': Field(dtikSec, String(std::min<std::size_t>(run, 2), u'S')); i += run; break;
                case u'Z': Field(dtikMSec, String(std::min<std::size_t>(run, 3), u'Z')); i += run; break;
                case u'T':
                    // One T refers to the short time format, a longer run to the time format
                    // handed to the parser. Within a nested walk either is skipped.
                    if (!Reference(run == 1 ? FormatSettings().ShortTimeFormat : FTimeFormat, ANested)) return false;
                    i += run;
                    break;
                case u'G': return false;
                default: Literal(String(1, c)); ++i; continue;
            }
            // A reference has walked its own letters by now, so this overwrites them with the
            // letter that led to it; an M after "T" is a month even when the time format ended in
            // an hour.
            FLastLetter = u;
        }
        return true;
    }

    // An "A" at APos; answers how many characters it took.
    std::size_t ParseA(const String& AText, std::size_t APos) {
        // Longer words are tried before their own beginnings: with "AAA" tested ahead of "AAAA",
        // four letters would give a short day name and a stray literal A.
        if (SameTextAt(AText, APos, u"AM/PM")) {
            TimeSuffix(AText.substr(APos, 5));
            return 5;
        }
        if (SameTextAt(AText, APos, u"A/P")) {
            TimeSuffix(AText.substr(APos, 3));
            return 3;
        }
        if (SameTextAt(AText, APos, u"AMPM")) {
            TimeSuffix(u"AMPM");
            return 4;
        }
        if (SameTextAt(AText, APos, u"AAAA")) {
            Field(dtikDay, u"DDDD");
            return 4;
        }
        if (SameTextAt(AText, APos, u"AAA")) {
            Field(dtikDay, u"DDD");
            return 3;
        }
        Literal(AText.substr(APos, 1));
        return 1;
    }

    void TimeSuffix(const String& AData) {
        // Set even when Field drops the item as a repeat; this flag alone decides in Parse between
        // a 12 and a 24 hour clock.
        FHasTimeSuffix = true;
        Field(dtikTimeSuffix, AData);
    }

    TcxDateTimeFormatInfo* FInfo;
    const String& FTimeFormat;
    bool FHasTimeSuffix = false;
    // The last field letter seen. It belongs to the parser and not to one walk, so it carries over
    // into nested formats.
    Char FLastLetter = 0;
};

// The month piece's names, each between apostrophes.
String MonthNames(bool ALong) {
    // The bar makes the list an alternation, 'January'|'February' and so on, which RegExprMask
    // puts in parentheses.
    String result;
    for (std::size_t i = 0; i < 12; ++i) {
        if (i > 0) result += u"|";
        result += u"'" + (ALong ? FormatSettings().LongMonthNames[i] : FormatSettings().ShortMonthNames[i]) + u"'";
    }
    return result;
}

// No separator gives no piece, a space is quoted, and others are escaped with a backslash, so that
// a dot in a date matches only a dot.
String SeparatorPiece(Char ASeparator) {
    if (ASeparator == 0) return String();
    if (ASeparator == u' ') return u"' '";
    return String(u"\\") + ASeparator;
}

// Every "d" or "M" that stands alone doubled.
String DoubleLoneLetters(const String& AFormat) {
    // "d/M/yyyy" becomes "dd/MM/yyyy". Neighbours are looked up in the input and not in the
    // result, so a letter just doubled does not affect the next test. Only lower-case d and
    // upper-case M count.
    String result;
    for (std::size_t i = 0; i < AFormat.size(); ++i) {
        const Char c = AFormat[i];
        result += c;
        if (c != u'd' && c != u'M') continue;
        const bool before = i > 0 && AFormat[i - 1] == c;
        const bool after = i + 1 < AFormat.size() && AFormat[i + 1] == c;
        if (!before && !after) result += c;
    }
    return result;
}

}  // namespace

// ---- TcxDateTimeFormatInfo

void TcxDateTimeFormatInfo::AddItem(TcxDateTimeFormatItemKind AKind, const String& AData) {
    // Repeats are allowed here; the parser decides which kinds may occur once only.
    FItems.push_back(std::make_unique<TcxDateTimeFormatItem>(AKind, AData));
    FDefinedItems[AKind] = true;
}

void TcxDateTimeFormatInfo::RemoveItem(Integer AIndex) {
    // An index out of range is ignored. The defined flag stays set, because other items of the
    // same kind may remain; the caller clears it when needed.
    if (AIndex < 0 || AIndex >= ItemCount()) return;
    FItems.erase(FItems.begin() + AIndex);
}

void TcxDateTimeFormatInfo::ClearFormatInfo() {
    FItems.clear();
    FDefinedItems.fill(false);
}

// ---- TcxFormatController

TcxFormatController::TcxFormatController()
    : FDateFormatInfo(std::make_unique<TcxDateTimeFormatInfo>()),
      FDateTimeFormatInfo(std::make_unique<TcxDateTimeFormatInfo>()),
      FTimeFormatInfo(std::make_unique<TcxDateTimeFormatInfo>()) {
    // The three infos are created in the initializer list because this call already parses into
    // them.
    GetFormats();
    GetResourceStringsRepository()->AddListener(this);
}

TcxFormatController::~TcxFormatController() {
    // Undoes the constructor's registration, so the repository keeps no pointer to a destroyed
    // controller. The instance pointer is cleared only if it refers to this object.
    GetResourceStringsRepository()->RemoveListener(this);
    if (instance == this) instance = nullptr;
}

void TcxFormatController::AddListener(IcxFormatControllerListener* AListener) {
    // Null and repeated listeners are ignored, so one removal is enough to end the notifications.
    // The list does not own its entries, and a listener has to be removed before it is freed.
    if (AListener && std::find(FList.begin(), FList.end(), AListener) == FList.end()) FList.push_back(AListener);
}

void TcxFormatController::RemoveListener(IcxFormatControllerListener* AListener) {
    FList.erase(std::remove(FList.begin(), FList.end(), AListener), FList.end());
}

void TcxFormatController::EndUpdate() {
    // Only the call that brings the count to zero notifies, so nested updates tell the listeners
    // once. A call without a matching begin is ignored and cannot make the count negative.
    if (FLockCount > 0 && --FLockCount == 0) NotifyListeners();
}

// A listener told may add or remove others, and a removed one may be freed already: walk a
// copy and tell only those still listed.
bool TcxFormatController::IsListener(IcxFormatControllerListener* AListener) const {
    return std::find(FList.begin(), FList.end(), AListener) != FList.end();
}

void TcxFormatController::NotifyListeners() {
    const std::vector<IcxFormatControllerListener*> listeners = FList;
    for (IcxFormatControllerListener* listener : listeners)
        if (IsListener(listener)) listener->FormatChanged();
}

void TcxFormatController::FormatChanged() {
    if (FLockCount != 0) return;
    // The rebuild comes before the notification so that listeners read the new masks and formats.
    GetFormats();
    NotifyListeners();
}

void TcxFormatController::SetFlag(bool& AField, bool Value) {
    if (AField == Value) return;
    AField = Value;
    FormatChanged();
}

void TcxFormatController::SetText(String& AField, bool& AAssigned, const String& Value) {
    // The field counts as assigned even when the text is unchanged, and the mark has to come
    // before FormatChanged: GetFormats would otherwise replace the value just stored with a built
    // one.
    AAssigned = true;
    if (AField == Value) return;
    AField = Value;
    FormatChanged();
}

void TcxFormatController::SetFirstWeekOfYear(TcxFirstWeekOfYear Value) {
    if (FFirstWeekOfYear == Value) return;
    FFirstWeekOfYear = Value;
    FormatChanged();
}

void TcxFormatController::SetUseHostDateTimeFormats(bool Value) {
    if (FUseHostDateTimeFormats == Value) return;
    // Stored before FormatChanged because TimeFormat reads this field during the rebuild.
    FUseHostDateTimeFormats = Value;
    cxSetUseHostDateTimeFormats(Value);
    FormatChanged();
}

TDay TcxFormatController::StartOfWeek() const { return CurrentStartOfWeek(); }

void TcxFormatController::SetStartOfWeek(TDay Value) {
    if (Value == CurrentStartOfWeek()) return;
    SetCurrentStartOfWeek(Value);
    FormatChanged();
}

bool TcxFormatController::AssignedStartOfWeek() const { return ::AssignedStartOfWeek(); }

void TcxFormatController::SetAssignedStartOfWeek(bool Value) {
    // True turns the system's first day of the week into an explicit choice; false drops the
    // choice again.
    if (Value)
        SetCurrentStartOfWeek(SystemStartOfWeek());
    else
        ResetAssignedStartOfWeek();
}

// ---- Format reading

String TcxFormatController::DateFormat() const { return FormatSettings().ShortDateFormat; }

// With host formats this is the long time format. Otherwise the locale's format is rewritten,
// since the parser reads T as a reference to a time format and not as a day-half mark: "h:mm:ss
// tt" becomes "h:mm:ss AMPM", and a single t becomes "A/P".
String TcxFormatController::TimeFormat() const {
    if (FUseHostDateTimeFormats) return FormatSettings().LongTimeFormat;
    const String locale = ReadLocaleLongTimeFormat();
    String result;
    for (std::size_t i = 0; i < locale.size();) {
        const Char c = locale[i];
        if (c != u't' && c != u'T') {
            result += c;
            ++i;
            continue;
        }
        std::size_t end = i + 1;
        while (end < locale.size() && locale[end] == c) ++end;
        result += end - i == 1 ? u"A/P" : u"AMPM";
        i = end;
    }
    return result;
}

void TcxFormatController::ReadLocalSettings() {
    // Works on a copy, so reading the locale's values does not change the global settings.
    FLocalFormatSettings = FormatSettings();
    ReadLocaleFormatSettings(FLocalFormatSettings);
    FLocalIsGregorianCalendar = IsGregorianCalendarTable(CurrentCalendarTable());
}

void TcxFormatController::GetFormats() {
    // Registers before any other work. The constructor runs this before GetFormatController has
    // its pointer, so a nested request for the controller finds this object instead of building
    // another.
    if (!instance && !unitFinalized) instance = this;
    if (!FAssignedCurrencyFormat) FCurrencyFormat = BuildCurrencyFormat();
    FDateEditFormat = BuildDateEditFormat();
    ReadLocalSettings();

    // The infos have to be parsed before the masks below, which are built from their items.
    ParseFormat(DateFormat(), FDateFormatInfo.get());
    ParseFormat(TimeFormat(), FTimeFormatInfo.get());
    ParseFormat(DateTimeFormat(), FDateTimeFormatInfo.get());
    FDateEditMask = StandardMask(FDateFormatInfo.get(), mkDate);
    // Masks set by the user carry an assigned flag and survive the rebuild; the others are built
    // afresh each time.
    if (!FAssignedStandardDateEditMask) FStandardDateEditMask = FDateEditMask;
    if (!FAssignedRegExprDateEditMask) {
        FRegExprDateEditMask = RegExprMask(FDateFormatInfo.get(), mkDate);
        AddDateWordsToRegExpr(FRegExprDateEditMask, false);
    }
    if (!FAssignedRegExprDateTimeEditMask) {
        // The time part sits in an optional group, so a date on its own also matches. The date
        // words are added last, to the finished expression.
        FRegExprDateTimeEditMask = RegExprMask(FDateFormatInfo.get(), mkDate) + u" ' '(" +
                                   RegExprMask(FTimeFormatInfo.get(), mkTime) + u")?";
        AddDateWordsToRegExpr(FRegExprDateTimeEditMask, true);
    }
    if (!FAssignedStandardDateTimeEditMask)
        FStandardDateTimeEditMask = StandardMask(FDateTimeFormatInfo.get(), mkDateTime);
    FMaskedDateEditFormat = MaskedDisplayFormat(FDateFormatInfo.get());
    FMaskedDateTimeEditFormat = MaskedDisplayFormat(FDateTimeFormatInfo.get());
}

void TcxFormatController::ParseFormat(const String& AFormatString, TcxDateTimeFormatInfo* AFormatInfo) {
    const String timeFormat = TimeFormat();
    TFormatParser(AFormatInfo, timeFormat).Parse(AFormatString);
}

String TcxFormatController::RegExprCustomDateEditMask(const String& AFormatString) {
    TcxDateTimeFormatInfo info;
    ParseFormat(AFormatString, &info);
    // An hour in the format is what makes it a date and time mask; minutes alone leave it a date
    // mask.
    return RegExprMask(&info, info.DefinedItems(dtikHour) ? mkDateTime : mkDate);
}

String TcxFormatController::BuildCurrencyFormat() const {
    const TFormatSettings& fs = FormatSettings();
    // With two decimals this is ",0.00". The string constructor repeats the zero once per decimal.
    const String number = u",0." + String(fs.CurrencyDecimals, u'0');
    String symbol;
    for (Char c : fs.CurrencyString) {
        // A comma or point in the symbol is quoted, because unquoted it would be read as part of
        // the number pattern: "Fr." becomes "Fr'.'".
        if (c == u',' || c == u'.')
            symbol += String(u"'") + c + u"'";
        else
            symbol += c;
    }
    String positive;
    switch (fs.CurrencyFormat) {
        case 0: positive = symbol + number; break;
        case 1: positive = number + symbol; break;
        case 2: positive = symbol + u" " + number; break;
        case 3: positive = number + u" " + symbol; break;
        default: break;
    }
    // The short names keep the sixteen layouts readable: s is the symbol, n the number, m the
    // minus and b a blank. With "$" and two decimals, layout 8 gives "-,0.00 $".
    const String s = symbol, n = number, m = u"-", b = u" ";
    String negative;
    switch (fs.NegCurrFormat) {
        case 0: negative = u"(" + s + n + u")"; break;
        case 1: negative = m + s + n; break;
        case 2: negative = s + m + n; break;
        case 3: negative = s + n + m; break;
        case 4: negative = u"(" + n + s + u")"; break;
        case 5: negative = m + n + s; break;
        case 6: negative = n + m + s; break;
        case 7: negative = n + s + m; break;
        case 8: negative = m + n + b + s; break;
        case 9: negative = m + s + b + n; break;
        case 10: negative = n + b + s + m; break;
        case 11: negative = s + b + n + m; break;
        case 12: negative = s + b + m + n; break;
        case 13: negative = n + m + b + s; break;
        case 14: negative = u"(" + s + b + n + u")"; break;
        case 15: negative = u"(" + n + b + s + u")"; break;
        default: break;
    }
    // The two sections are separated by a semicolon, positive first: "$,0.00;-$,0.00" for positive
    // layout 0 and negative layout 1.
    return positive + u";" + negative;
}

String TcxFormatController::BuildDateEditFormat() const { return DoubleLoneLetters(FormatSettings().ShortDateFormat); }

// ---- Masks

Integer TcxFormatController::TimeSuffixLength(const String& AData) const {
    const String kind = UpperText(AData);
    if (kind == u"A/P") return 1;
    if (kind == u"AM/PM") return 2;
    // The suffix text comes from the settings here, so the longer of the two strings sets the room
    // both need.
    return Integer(std::max(FormatSettings().TimeAMString.size(), FormatSettings().TimePMString.size()));
}

// Builds an edit mask from the items: "dd/mm/yyyy" gives "!99/99/9999;1; ". The width of each
// piece has to agree with ZoneLength, which maps cursor positions back to items. An empty info
// gives an empty mask.
String TcxFormatController::StandardMask(TcxDateTimeFormatInfo* AInfo, TMaskKind AKind) const {
    if (AInfo->ItemCount() == 0) return String();
    String result = AKind == mkTime ? String() : String(u"!");
    // In an edit mask 0 demands a digit and 9 merely permits one, so a pure time must be filled in
    // while the time of a date may stay blank.
    const String timeDigits = AKind == mkTime ? u"00" : u"99";
    for (Integer i = 0; i < AInfo->ItemCount(); ++i) {
        const TcxDateTimeFormatItem* item = AInfo->Items(i);
        switch (item->Kind) {
            case dtikString:
                // Each character is escaped, so that letters such as L or 9 in the text are not
                // read as mask codes.
                for (Char c : item->Data) result += String(u"\\") + c;
                break;
            case dtikYear: result += item->Data == u"YY" ? u"99" : u"9999"; break;
            case dtikMonth:
            case dtikDay: result += item->Data.size() > 2 ? u"lll" : u"99"; break;
            case dtikHour:
            case dtikMin:
            case dtikSec: result += timeDigits; break;
            case dtikMSec: break;
            case dtikTimeSuffix: result += String(std::size_t(TimeSuffixLength(item->Data)), u'c'); break;
            case dtikDateSeparator: result += u"/"; break;
            case dtikTimeSeparator: result += u":"; break;
        }
    }
    // The 1 keeps literals in the saved text; the last field is the blank character, 0 for a time
    // and a space otherwise.
    return result + (AKind == mkTime ? u";1;0" : u";1; ");
}

String TcxFormatController::RegExprMask(TcxDateTimeFormatInfo* AInfo, TMaskKind AKind) const {
    if (AInfo->ItemCount() == 0) return String();
    // The kind filters the items: a date mask skips time fields and a time mask skips date fields,
    // but literal strings are kept for both.
    const bool date = AKind != mkTime, time = AKind != mkDate;
    const TFormatSettings& fs = FormatSettings();
    String result;
    for (Integer i = 0; i < AInfo->ItemCount(); ++i) {
        const TcxDateTimeFormatItem* item = AInfo->Items(i);
        switch (item->Kind) {
            case dtikString: result += u"'" + item->Data + u"'"; break;
            case dtikYear:
                if (date) result += item->Data == u"YY" ? u"\\d\\d" : u"\\d\\d\\d\\d";
                break;
            case dtikMonth:
                // A month may be typed as 1 to 12, with or without a leading zero, or by name;
                // "MMMM" offers the long names and shorter forms the short ones.
                if (date) result += u"((0?[1-9]|1[012])|(" + MonthNames(item->Data == u"MMMM") + u"))";
                break;
            case dtikDay:
                if (date) result += u"([012]?[1-9]|[123]0|31)";
                // The three branches cover 1 to 29 without the tens, then 10, 20 and 30, then 31.
                // 0 and 00 do not match.
                break;
            case dtikDateSeparator:
                if (date) result += SeparatorPiece(fs.DateSeparator);
                break;
            case dtikHour:
                // Relies on the prefix Parse put before the hour: 1 to 12 for a 12 hour clock, 0
                // to 23 otherwise.
                if (time) result += item->Data.starts_with(u"12") ? u"(0?[1-9]|1[012])" : u"([01]?\\d|2[0-3])";
                break;
            case dtikMin:
            case dtikSec:
                if (time) result += u"[0-5]?\\d";
                break;
            case dtikMSec: break;
            case dtikTimeSuffix: {
                if (!time) break;
                const String kind = UpperText(item->Data);
                if (kind == u"A/P") {
                    result += u"(A|P)?";
                } else if (kind == u"AM/PM") {
                    result += u"(AM|PM)?";
                } else {
                    const String& am = fs.TimeAMString;
                    const String& pm = fs.TimePMString;
                    // With both strings set either one is accepted, with one set only that one,
                    // and with none the piece is left out. The group is optional, so an hour
                    // without a suffix matches.
                    if (!am.empty() && !pm.empty())
                        result += u"('" + am + u"'|'" + pm + u"')?";
                    else if (!am.empty() || !pm.empty())
                        result += u"('" + (am.empty() ? pm : am) + u"')?";
                }
                break;
            }
            case dtikTimeSeparator:
                if (time) result += SeparatorPiece(fs.TimeSeparator);
                break;
        }
    }
    return result;
}

// Brings the fields to the fixed widths of the standard mask, so that a displayed value lines up
// with it: an info parsed from "d/M/yyyy" gives "dd/mm/yyyy". Long month and day names shrink to
// three letters, and minutes are written nn to keep them apart from months.
String TcxFormatController::MaskedDisplayFormat(TcxDateTimeFormatInfo* AInfo) const {
    String result;
    for (Integer i = 0; i < AInfo->ItemCount(); ++i) {
        const TcxDateTimeFormatItem* item = AInfo->Items(i);
        switch (item->Kind) {
            case dtikString: result += u"'" + item->Data + u"'"; break;
            case dtikYear: result += LowerText(item->Data); break;
            case dtikMonth: result += item->Data.size() > 2 ? u"mmm" : u"mm"; break;
            case dtikDay: result += item->Data.size() > 2 ? u"ddd" : u"dd"; break;
            case dtikHour: result += u"hh"; break;
            case dtikMin: result += u"nn"; break;
            case dtikSec: result += u"ss"; break;
            case dtikMSec: break;
            case dtikTimeSuffix: result += LowerText(item->Data); break;
            case dtikDateSeparator: result += u"/"; break;
            case dtikTimeSeparator: result += u":"; break;
        }
    }
    return result;
}

// The number of characters an item takes in the text edited through StandardMask. Milliseconds
// take none, as the mask leaves them out.
Integer TcxFormatController::ZoneLength(const TcxDateTimeFormatItem* AItem) const {
    switch (AItem->Kind) {
        case dtikString: return Integer(AItem->Data.size());
        case dtikYear: return AItem->Data == u"YY" ? 2 : 4;
        case dtikMonth:
        case dtikDay: return AItem->Data.size() > 2 ? 3 : 2;
        case dtikHour:
        case dtikMin:
        case dtikSec: return 2;
        case dtikMSec: return 0;
        case dtikTimeSuffix: return TimeSuffixLength(AItem->Data);
        case dtikDateSeparator:
        case dtikTimeSeparator: return 1;
    }
    return 0;
}

bool TcxFormatController::GetDateTimeFormatItemStandardMaskInfo(TcxDateTimeFormatInfo* AFormatInfo,
                                                                Integer APosition,
                                                                TcxDateTimeFormatItemInfo& AItemInfo) {
    // Positions count from 1. On false, AItemInfo is left as it was.
    if (!AFormatInfo || APosition <= 0) return false;
    Integer start = 1;
    for (Integer i = 0; i < AFormatInfo->ItemCount(); ++i) {
        const TcxDateTimeFormatItem* item = AFormatInfo->Items(i);
        const Integer length = ZoneLength(item);
        // Zones follow one another without gaps: in "dd/mm/yyyy" position 4 is past the day (1 to
        // 2) and the separator (3), so it reports the month with start 4 and length 2. An item of
        // length 0 can never match.
        if (APosition >= start && APosition < start + length) {
            AItemInfo.Kind = item->Kind;
            AItemInfo.ItemZoneStart = start;
            AItemInfo.ItemZoneLength = length;
            // TimeSuffixKind is written for suffix items only, so it says nothing about other
            // kinds.
            if (item->Kind == dtikTimeSuffix) {
                const String kind = UpperText(item->Data);
                AItemInfo.TimeSuffixKind = kind == u"A/P" ? tskAP : kind == u"AM/PM" ? tskAMPM : tskAMPMString;
            }
            return true;
        }
        start += length;
    }
    return false;
}

Integer TcxFormatController::GetDateTimeStandardMaskStringLength(TcxDateTimeFormatInfo* AFormatInfo) {
    Integer length = 0;
    // A null info counts as length 0; "dd/mm/yyyy" adds up to 2 + 1 + 2 + 1 + 4 = 10.
    if (AFormatInfo)
        for (Integer i = 0; i < AFormatInfo->ItemCount(); ++i) length += ZoneLength(AFormatInfo->Items(i));
    return length;
}

// ---- Messages

void TcxFormatController::HandleWindowMessage(TMessage& Message) {
    switch (Message.Msg) {
        case WM_SETTINGCHANGE: {
            // The section often comes without text; only "intl" concerns the formats.
            const auto* section = reinterpret_cast<const Char*>(Message.LParam);
            // LParam is tested before it is read as text. Other sections leave the switch and go
            // to the base class, as do messages not handled here.
            if (Message.WParam == 0 && section && SameText(String(section), u"intl")) {
                SettingsChanged(section);
                Message.Result = 0;
                return;
            }
            break;
        }
        case WM_TIMECHANGE:
            TimeChangedNotify();
            Message.Result = 0;
            return;
        default: break;
    }
    TcxMessageWindow::HandleWindowMessage(Message);
}

void TcxFormatController::SettingsChanged(const Char*) {
    // If the application follows system changes, the thread locale and the global settings are
    // renewed first, since GetFormats reads them. This path does not look at the update lock.
    // Otherwise only the local copy is refreshed, and masks and listeners are left alone.
    if (Application && Application->UpdateFormatSettings()) {
        SetThreadLocale(LOCALE_USER_DEFAULT);
        InitFormatSettingsFromEnvironment();
        GetFormats();
        NotifyListeners();
    } else {
        ReadLocalSettings();
    }
}

void TcxFormatController::TimeChangedNotify() {
    // Walks a copy for the same reason as NotifyListeners, then tells only the listeners that also
    // support the time interface. No format is rebuilt.
    const std::vector<IcxFormatControllerListener*> listeners = FList;
    for (IcxFormatControllerListener* listener : listeners) {
        if (!IsListener(listener)) continue;
        TInterfacePtr<IcxFormatControllerTimeListener> time;
        if (Supports<IcxFormatControllerTimeListener>(static_cast<IInterface*>(listener), time)) time->TimeChanged();
    }
}

// ---- Unit

TcxFormatController* GetFormatController() {
    // Creates the controller on first use, unless one built elsewhere has registered already.
    // After finalization the answer is null, so callers running that late have to check it.
    if (!instance && !unitFinalized) {
        ownInstance = std::make_unique<TcxFormatController>();
        instance = ownInstance.get();
    }
    return instance;
}

// Lets the controller be created again after an earlier finalization; it builds nothing itself.
void cxFormatControllerInitialization() { unitFinalized = false; }

void cxFormatControllerFinalization() {
    // The flag goes up before the controller is destroyed, so that a call to GetFormatController
    // during destruction cannot create a new one. The last line also forgets an instance that is
    // not owned here.
    unitFinalized = true;
    ownInstance.reset();
    instance = nullptr;
}
