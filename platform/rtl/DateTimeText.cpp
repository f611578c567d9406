// TDateTime to text through the host's format letters, and text back to TDateTime.

#include "platform/rtl/DateTime.h"

#include "platform/rtl/Exceptions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>
#include <string_view>

namespace {

Char Upper(Char c) {
    return c >= u'a' && c <= u'z' ? static_cast<Char>(c - 32) : c;
}

// Case-insensitive test that text at position i starts with an ASCII word.
bool StartsWithNoCase(std::u16string_view text, std::size_t i, std::u16string_view word) {
    if (text.size() - i < word.size()) return false;
    for (std::size_t k = 0; k < word.size(); ++k)
        if (Upper(text[i + k]) != Upper(word[k])) return false;
    return true;
}

// A format text read once into steps: a grid column or a report writes thousands of values
// through the same few formats, and reading the letters again for every value cost more than
// the writing. Names, separators and markers are read from the settings when the steps run;
// the settings' own formats that a format names (ddddd, c, t, ...) are read into the steps
// and the compiled form remembers them, so it is used again only while they stand.
enum class TDateStepKind : Byte {
    Literal,       // the compiled literal text [A, A + B)
    Year2,
    Year4,
    Month,         // Digits digits
    Day,
    Hour,
    Hour12,
    Minute,
    Second,
    MSec,
    ShortMonthName,
    LongMonthName,
    ShortDayName,
    LongDayName,
    DateSeparator,
    TimeSeparator,
    MarkerText,    // the literal at A before noon, at B from noon, Digits characters long
    MarkerSetting, // the settings' TimeAMString or TimePMString
    SkipUnlessTime // skips the next A steps when the time is midnight
};

struct TDateStep {
    TDateStepKind Kind;
    Byte Digits = 0;
    std::uint32_t A = 0;
    std::uint32_t B = 0;
};

// The settings' formats a format text may name.
enum TNestedFormat : unsigned { nfShortDate = 1, nfLongDate = 2, nfShortTime = 4, nfLongTime = 8 };

const String& NestedFormat(const TFormatSettings& fs, TNestedFormat which) {
    switch (which) {
        case nfShortDate: return fs.ShortDateFormat;
        case nfLongDate: return fs.LongDateFormat;
        case nfShortTime: return fs.ShortTimeFormat;
        case nfLongTime: break;
    }
    return fs.LongTimeFormat;
}

constexpr TNestedFormat NestedFormats[] = {nfShortDate, nfLongDate, nfShortTime, nfLongTime};

struct TCompiledDateFormat {
    String Format;
    unsigned Nested = 0;          // which of the settings' formats were read into the steps
    std::array<String, 4> NestedText;  // their texts then, in the order of NestedFormats
    String Literals;
    std::vector<TDateStep> Steps;

    bool Matches(std::u16string_view format, const TFormatSettings& fs) const {
        if (!SameText(Format, format)) return false;
        if (Nested == 0) return true;
        for (std::size_t k = 0; k < 4; ++k)
            if ((Nested & NestedFormats[k]) && !SameText(NestedText[k], NestedFormat(fs, NestedFormats[k]))) return false;
        return true;
    }

    // Equality alone, as bytes: the cache asks it for every value written.
    static bool SameText(std::u16string_view a, std::u16string_view b) {
        return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(Char)) == 0;
    }
};

// Reads a format text as the host does.
class TDateFormatCompiler {
public:
    TDateFormatCompiler(TCompiledDateFormat& out, const TFormatSettings& fs) : out_(out), fs_(fs) {}

    // Formats nested through c, ddddd, dddddd, t and tt go two levels deep at most, so a
    // settings format that names itself cannot recurse without end.
    void Compile(std::u16string_view f) {
        if (level_ >= 2) return;
        ++level_;
        Char lastToken = u' ';
        std::size_t i = 0;
        while (i < f.size()) {
            Char starter = f[i];
            Char token = Upper(starter);
            if (token >= u'A' && token <= u'Z') {
                if (token == u'M' && lastToken == u'H') token = u'N';
                lastToken = token;
            }
            ++i;
            switch (token) {
                case u'Y':
                    Add(Count(f, i, starter) <= 2 ? TDateStepKind::Year2 : TDateStepKind::Year4);
                    break;
                case u'M': {
                    std::size_t count = Count(f, i, starter);
                    if (count <= 2)
                        Add(TDateStepKind::Month, count);
                    else
                        Add(count == 3 ? TDateStepKind::ShortMonthName : TDateStepKind::LongMonthName);
                    break;
                }
                case u'D': {
                    std::size_t count = Count(f, i, starter);
                    if (count <= 2)
                        Add(TDateStepKind::Day, count);
                    else if (count <= 4)
                        Add(count == 3 ? TDateStepKind::ShortDayName : TDateStepKind::LongDayName);
                    else
                        CompileNested(count == 5 ? nfShortDate : nfLongDate);
                    break;
                }
                case u'H': {
                    std::size_t count = Count(f, i, starter);
                    Add(Uses12HourClock(f, i) ? TDateStepKind::Hour12 : TDateStepKind::Hour, count >= 2 ? 2 : 1);
                    break;
                }
                case u'N':
                    Add(TDateStepKind::Minute, Count(f, i, starter) >= 2 ? 2 : 1);
                    break;
                case u'S':
                    Add(TDateStepKind::Second, Count(f, i, starter) >= 2 ? 2 : 1);
                    break;
                case u'Z':
                    Add(TDateStepKind::MSec, Count(f, i, starter) == 1 ? 1 : 3);
                    break;
                case u'T':
                    CompileNested(Count(f, i, starter) == 1 ? nfShortTime : nfLongTime);
                    break;
                case u'C': {
                    Count(f, i, starter);
                    CompileNested(nfShortDate);
                    // The long time follows only for a value with a time of day.
                    const std::size_t skip = out_.Steps.size();
                    Add(TDateStepKind::SkipUnlessTime);
                    AddLiteral(u" ");
                    CompileNested(nfLongTime);
                    out_.Steps[skip].A = static_cast<std::uint32_t>(out_.Steps.size() - skip - 1);
                    // Text after the skipped steps is written whatever the time: it must not
                    // join a literal among them.
                    mergeFrom_ = out_.Steps.size();
                    break;
                }
                case u'A':
                    CompileAmPm(f, i);
                    break;
                case u'/':
                    Add(TDateStepKind::DateSeparator);
                    break;
                case u':':
                    Add(TDateStepKind::TimeSeparator);
                    break;
                case u'\'':
                case u'"': {
                    std::size_t end = f.find(starter, i);
                    if (end == std::u16string_view::npos) end = f.size();
                    AddLiteral(f.substr(i, end - i));
                    i = end < f.size() ? end + 1 : end;
                    break;
                }
                default:
                    AddLiteral(f.substr(i - 1, 1));
                    break;
            }
        }
        --level_;
    }

private:
    void Add(TDateStepKind kind, std::size_t digits = 0) {
        out_.Steps.push_back(TDateStep{kind, static_cast<Byte>(digits)});
    }

    // Literal text joins a literal step just before it.
    void AddLiteral(std::u16string_view text) {
        if (text.empty()) return;
        const auto at = static_cast<std::uint32_t>(out_.Literals.size());
        out_.Literals.append(text);
        if (out_.Steps.size() > mergeFrom_ && out_.Steps.back().Kind == TDateStepKind::Literal &&
            out_.Steps.back().A + out_.Steps.back().B == at) {
            out_.Steps.back().B += static_cast<std::uint32_t>(text.size());
            return;
        }
        out_.Steps.push_back(TDateStep{TDateStepKind::Literal, 0, at, static_cast<std::uint32_t>(text.size())});
    }

    void CompileNested(TNestedFormat which) {
        if (level_ >= 2) return;  // what the nested text would give at this depth: nothing
        const String& text = NestedFormat(fs_, which);
        for (std::size_t k = 0; k < 4; ++k)
            if (NestedFormats[k] == which && !(out_.Nested & which)) {
                out_.Nested |= which;
                out_.NestedText[k] = text;
            }
        Compile(text);
    }

    // Length of the run of the letter just read, consuming it.
    static std::size_t Count(std::u16string_view f, std::size_t& i, Char starter) {
        std::size_t count = 1;
        while (i < f.size() && Upper(f[i]) == Upper(starter)) {
            ++i;
            ++count;
        }
        return count;
    }

    // An hour is on the 12-hour clock when the next letter a outside quotes, before any other
    // hour, begins an am/pm marker.
    static bool Uses12HourClock(std::u16string_view f, std::size_t i) {
        Char quote = 0;
        for (; i < f.size(); ++i) {
            Char c = f[i];
            if (quote) {
                if (c == quote) quote = 0;
                continue;
            }
            if (c == u'\'' || c == u'"')
                quote = c;
            else if (c == u'h' || c == u'H')
                return false;
            else if (c == u'a' || c == u'A')
                return StartsWithNoCase(f, i, u"am/pm") || StartsWithNoCase(f, i, u"a/p") ||
                       StartsWithNoCase(f, i, u"ampm");
        }
        return false;
    }

    // i is just past the letter a. am/pm and a/p copy the marker in the case the format wrote it.
    void CompileAmPm(std::u16string_view f, std::size_t& i) {
        std::size_t start = i - 1;
        auto marker = [&](std::size_t am, std::size_t pm, std::size_t length) {
            const auto at = static_cast<std::uint32_t>(out_.Literals.size());
            out_.Literals.append(f.substr(am, length));
            out_.Literals.append(f.substr(pm, length));
            out_.Steps.push_back(TDateStep{TDateStepKind::MarkerText, static_cast<Byte>(length), at,
                                           at + static_cast<std::uint32_t>(length)});
        };
        if (StartsWithNoCase(f, start, u"am/pm")) {
            marker(start, start + 3, 2);
            i = start + 5;
        } else if (StartsWithNoCase(f, start, u"a/p")) {
            marker(start, start + 2, 1);
            i = start + 3;
        } else if (StartsWithNoCase(f, start, u"ampm")) {
            Add(TDateStepKind::MarkerSetting);
            i = start + 4;
        } else if (StartsWithNoCase(f, start, u"aaaa")) {
            Add(TDateStepKind::LongDayName);
            i = start + 4;
        } else if (StartsWithNoCase(f, start, u"aaa")) {
            Add(TDateStepKind::ShortDayName);
            i = start + 3;
        } else {
            AddLiteral(f.substr(start, 1));
        }
    }

    TCompiledDateFormat& out_;
    const TFormatSettings& fs_;
    int level_ = 0;
    std::size_t mergeFrom_ = 0;  // literal steps before this index take no more text
};

// The few formats a thread used last, most recent first. Each thread keeps its own: no lock
// on a path that runs for every value.
class TDateFormatCache {
public:
    const TCompiledDateFormat& Get(std::u16string_view format, const TFormatSettings& fs) {
        for (std::size_t k = 0; k < used_; ++k) {
            if (!entries_[k].Matches(format, fs)) continue;
            if (k != 0) std::rotate(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(k),
                                    entries_.begin() + static_cast<std::ptrdiff_t>(k + 1));
            return entries_[0];
        }
        // The least recent entry makes room at the front.
        if (used_ < entries_.size()) ++used_;
        std::rotate(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(used_ - 1),
                    entries_.begin() + static_cast<std::ptrdiff_t>(used_));
        TCompiledDateFormat& entry = entries_[0];
        entry = TCompiledDateFormat{};
        entry.Format.assign(format);
        TDateFormatCompiler(entry, fs).Compile(format);
        return entry;
    }

private:
    std::array<TCompiledDateFormat, 8> entries_;
    std::size_t used_ = 0;
};

// The text of one value, gathered on the stack and handed to the result string in one piece
// (longer texts in several): appending number by number to the string cost more than the
// decoding.
class TDateTextSink {
public:
    explicit TDateTextSink(String& out) : out_(out) { out_.clear(); }

    void Put(Char c) {
        if (used_ == Capacity) Flush();
        buf_[used_++] = c;
    }

    void Put(std::u16string_view text) {
        if (text.size() > Capacity - used_) {
            Flush();
            if (text.size() > Capacity) {
                out_.append(text);
                return;
            }
        }
        std::copy(text.begin(), text.end(), buf_ + used_);
        used_ += text.size();
    }

    // At least `digits` digits, zeros in front.
    void Number(unsigned value, int digits) {
        if (value < 10000 && digits <= 4 && Capacity - used_ >= 4)
            ShortNumber(value, digits);
        else
            LongNumber(value, digits);
    }

    void Finish() { Flush(); }

private:
    static constexpr std::size_t Capacity = 64;

    // Every date and time part: at most four digits, written from the back in pairs.
    void ShortNumber(unsigned value, int digits) {
        static constexpr char Pairs[] =
            "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
            "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
            "8081828384858687888990919293949596979899";
        const int n = value >= 1000 ? 4 : value >= 100 ? 3 : value >= 10 ? 2 : 1;
        const int width = n > digits ? n : digits;
        Char* end = buf_ + used_ + width;
        for (int left = width; left > 0; left -= 2) {
            const unsigned pair = value % 100 * 2;
            value /= 100;
            *--end = static_cast<Char>(Pairs[pair + 1]);
            if (left > 1) *--end = static_cast<Char>(Pairs[pair]);
        }
        used_ += static_cast<std::size_t>(width);
    }

    // Years past 9999 and wider counts.
    [[gnu::noinline]] void LongNumber(unsigned value, int digits) {
        Char text[12];
        int n = 0;
        do {
            text[std::size(text) - 1 - n++] = static_cast<Char>(u'0' + value % 10);
            value /= 10;
        } while (value);
        for (; digits > n; --digits) Put(u'0');
        Put(std::u16string_view(text + std::size(text) - n, static_cast<std::size_t>(n)));
    }

    void Flush() {
        out_.append(buf_, used_);
        used_ = 0;
    }

    String& out_;
    Char buf_[Capacity];
    std::size_t used_ = 0;
};

void RunDateFormat(String& result, const TCompiledDateFormat& compiled, TDateTime value, const TFormatSettings& fs) {
    // The result is emptied first: a value that cannot be decoded leaves it so.
    TDateTextSink out(result);
    Word year, month, day, dow, hour, min, sec, msec;
    DecodeDateTimeFully(value, year, month, day, dow, hour, min, sec, msec);
    const std::u16string_view literals = compiled.Literals;
    const TDateStep* steps = compiled.Steps.data();
    const std::size_t count = compiled.Steps.size();
    for (std::size_t k = 0; k < count; ++k) {
        const TDateStep& step = steps[k];
        switch (step.Kind) {
            case TDateStepKind::Literal: out.Put(literals.substr(step.A, step.B)); break;
            case TDateStepKind::Year2: out.Number(year % 100u, 2); break;
            case TDateStepKind::Year4: out.Number(year, 4); break;
            case TDateStepKind::Month: out.Number(month, step.Digits); break;
            case TDateStepKind::Day: out.Number(day, step.Digits); break;
            case TDateStepKind::Hour: out.Number(hour, step.Digits); break;
            case TDateStepKind::Hour12:
                out.Number(hour == 0 ? 12u : (hour > 12 ? hour - 12u : hour), step.Digits);
                break;
            case TDateStepKind::Minute: out.Number(min, step.Digits); break;
            case TDateStepKind::Second: out.Number(sec, step.Digits); break;
            case TDateStepKind::MSec: out.Number(msec, step.Digits); break;
            case TDateStepKind::ShortMonthName:
                if (month >= 1) out.Put(fs.ShortMonthNames[month - 1]);
                break;
            case TDateStepKind::LongMonthName:
                if (month >= 1) out.Put(fs.LongMonthNames[month - 1]);
                break;
            case TDateStepKind::ShortDayName:
                if (dow >= 1) out.Put(fs.ShortDayNames[dow - 1]);
                break;
            case TDateStepKind::LongDayName:
                if (dow >= 1) out.Put(fs.LongDayNames[dow - 1]);
                break;
            case TDateStepKind::DateSeparator:
                if (fs.DateSeparator) out.Put(fs.DateSeparator);
                break;
            case TDateStepKind::TimeSeparator:
                if (fs.TimeSeparator) out.Put(fs.TimeSeparator);
                break;
            case TDateStepKind::MarkerText:
                out.Put(literals.substr(hour >= 12 ? step.B : step.A, step.Digits));
                break;
            case TDateStepKind::MarkerSetting: out.Put(hour >= 12 ? fs.TimePMString : fs.TimeAMString); break;
            case TDateStepKind::SkipUnlessTime:
                if (hour == 0 && min == 0 && sec == 0) k += step.A;
                break;
        }
    }
    out.Finish();
}

// Parsing ------------------------------------------------------------------------------------

enum class TDateOrder { MDY, DMY, YMD };

// The order is that of the first d, m or y (or era year e) in the short date format.
TDateOrder GetDateOrder(const String& format) {
    for (Char c : format) {
        switch (Upper(c)) {
            case u'E':
            case u'Y':
                return TDateOrder::YMD;
            case u'M':
                return TDateOrder::MDY;
            case u'D':
                return TDateOrder::DMY;
            default:
                break;
        }
    }
    return TDateOrder::MDY;
}

class TScanner {
public:
    explicit TScanner(std::u16string_view s) : s_(s) {}

    bool AtEnd() const { return pos_ >= s_.size(); }
    std::size_t Pos() const { return pos_; }
    void SetPos(std::size_t p) { pos_ = p; }

    void Blanks() {
        while (pos_ < s_.size() && s_[pos_] == u' ') ++pos_;
    }

    // Reads digits after blanks; the value stops growing past 999 so it never overflows and a
    // run of five or more digits leaves the rest unread.
    bool Number(Word& n, int& digits) {
        Blanks();
        std::size_t start = pos_;
        unsigned v = 0;
        while (pos_ < s_.size() && s_[pos_] >= u'0' && s_[pos_] <= u'9' && v < 1000) {
            v = v * 10 + (s_[pos_] - u'0');
            ++pos_;
        }
        digits = static_cast<int>(pos_ - start);
        n = static_cast<Word>(v);
        return digits > 0;
    }

    bool Char_(Char c) {
        Blanks();
        if (c && pos_ < s_.size() && s_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }

    bool Text(std::u16string_view word) {
        Blanks();
        if (word.empty() || !StartsWithNoCase(s_, pos_, word)) return false;
        pos_ += word.size();
        return true;
    }

    // Fraction of a second as milliseconds: ".5" is half a second; digits past the third are
    // below the resolution and dropped.
    bool Fraction(Word& msec) {
        std::size_t start = pos_;
        unsigned v = 0;
        int digits = 0;
        while (pos_ < s_.size() && s_[pos_] >= u'0' && s_[pos_] <= u'9') {
            if (digits < 3) v = v * 10 + (s_[pos_] - u'0');
            ++digits;
            ++pos_;
        }
        if (pos_ == start) return false;
        for (int k = digits; k < 3; ++k) v *= 10;
        msec = static_cast<Word>(v);
        return true;
    }

private:
    std::u16string_view s_;
    std::size_t pos_ = 0;
};

Word CurrentYear() {
    Word y, m, d;
    DecodeDate(Now(), y, m, d);
    return y;
}

bool ScanDate(TScanner& sc, TDateTime& date, const TFormatSettings& fs) {
    Word n1, n2, n3 = 0;
    int l1, l2, l3 = 0;
    if (!(sc.Number(n1, l1) && sc.Char_(fs.DateSeparator) && sc.Number(n2, l2))) return false;
    Word y = 0, m = 0, d = 0;
    int yearDigits = 0;
    TDateOrder order = GetDateOrder(fs.ShortDateFormat);
    if (sc.Char_(fs.DateSeparator)) {
        if (!sc.Number(n3, l3)) return false;
        switch (order) {
            case TDateOrder::MDY:
                y = n3, yearDigits = l3, m = n1, d = n2;
                break;
            case TDateOrder::DMY:
                y = n3, yearDigits = l3, d = n1, m = n2;
                break;
            case TDateOrder::YMD:
                y = n1, yearDigits = l1, m = n2, d = n3;
                break;
        }
        if (yearDigits <= 2) {
            // Two-digit years fall in the hundred years that end TwoDigitYearCenturyWindow
            // years from now.
            int pivot = CurrentYear() - fs.TwoDigitYearCenturyWindow;
            int yy = y + (pivot / 100) * 100;
            if (fs.TwoDigitYearCenturyWindow > 0 && yy < pivot) yy += 100;
            if (yy < 0 || yy > 9999) return false;
            y = static_cast<Word>(yy);
        }
    } else {
        y = CurrentYear();
        if (order == TDateOrder::DMY)
            d = n1, m = n2;
        else
            m = n1, d = n2;
    }
    sc.Blanks();
    return TryEncodeDate(y, m, d, date);
}

bool ScanTime(TScanner& sc, TDateTime& time, const TFormatSettings& fs) {
    auto scanMarker = [&](int& baseHour) {
        if (sc.Text(fs.TimeAMString) || sc.Text(u"AM"))
            baseHour = 0;
        else if (sc.Text(fs.TimePMString) || sc.Text(u"PM"))
            baseHour = 12;
    };
    int baseHour = -1;
    scanMarker(baseHour);
    Word hour, min = 0, sec = 0, msec = 0;
    int digits;
    if (!sc.Number(hour, digits)) return false;
    if (sc.Char_(fs.TimeSeparator)) {
        if (!sc.Number(min, digits)) return false;
        if (sc.Char_(fs.TimeSeparator)) {
            if (!sc.Number(sec, digits)) return false;
            if (sc.Char_(fs.DecimalSeparator) && !sc.Fraction(msec)) return false;
        }
    }
    if (baseHour < 0) scanMarker(baseHour);
    if (baseHour >= 0) {
        if (hour == 0 || hour > 12) return false;
        if (hour == 12) hour = 0;
        hour = static_cast<Word>(hour + baseHour);
    }
    sc.Blanks();
    return TryEncodeTime(hour, min, sec, msec, time);
}

[[noreturn]] void RaiseConvert(const String& s, const char16_t* what) {
    throw EConvertError(u"'" + s + u"' is not a valid " + what);
}

}  // namespace

void DateTimeToString(String& result, const String& format, TDateTime value, const TFormatSettings& settings) {
    static thread_local TDateFormatCache cache;
    const TCompiledDateFormat& compiled =
        cache.Get(format.empty() ? std::u16string_view(u"C") : std::u16string_view(format), settings);
    RunDateFormat(result, compiled, value, settings);
}

void DateTimeToString(String& result, const String& format, TDateTime value) {
    DateTimeToString(result, format, value, FormatSettings());
}

String FormatDateTime(const String& format, TDateTime value, const TFormatSettings& settings) {
    String result;
    DateTimeToString(result, format, value, settings);
    return result;
}

String FormatDateTime(const String& format, TDateTime value) {
    return FormatDateTime(format, value, FormatSettings());
}

String DateToStr(TDateTime value, const TFormatSettings& settings) {
    return FormatDateTime(settings.ShortDateFormat, value, settings);
}
String DateToStr(TDateTime value) {
    return DateToStr(value, FormatSettings());
}
String TimeToStr(TDateTime value, const TFormatSettings& settings) {
    return FormatDateTime(settings.LongTimeFormat, value, settings);
}
String TimeToStr(TDateTime value) {
    return TimeToStr(value, FormatSettings());
}
String DateTimeToStr(TDateTime value, const TFormatSettings& settings) {
    return FormatDateTime(String(), value, settings);
}
String DateTimeToStr(TDateTime value) {
    return DateTimeToStr(value, FormatSettings());
}

bool TryStrToDate(const String& s, TDateTime& value, const TFormatSettings& settings) {
    TScanner sc(s);
    TDateTime date;
    if (!ScanDate(sc, date, settings) || !sc.AtEnd()) return false;
    value = date;
    return true;
}

bool TryStrToTime(const String& s, TDateTime& value, const TFormatSettings& settings) {
    TScanner sc(s);
    TDateTime time;
    if (!ScanTime(sc, time, settings) || !sc.AtEnd()) return false;
    value = time;
    return true;
}

bool TryStrToDateTime(const String& s, TDateTime& value, const TFormatSettings& settings) {
    TScanner sc(s);
    TDateTime date, time = 0;
    if (ScanDate(sc, date, settings) && (sc.AtEnd() || (ScanTime(sc, time, settings) && sc.AtEnd()))) {
        value = date >= 0 ? date + time : date - time;
        return true;
    }
    return TryStrToTime(s, value, settings);
}

bool TryStrToDate(const String& s, TDateTime& value) {
    return TryStrToDate(s, value, FormatSettings());
}
bool TryStrToTime(const String& s, TDateTime& value) {
    return TryStrToTime(s, value, FormatSettings());
}
bool TryStrToDateTime(const String& s, TDateTime& value) {
    return TryStrToDateTime(s, value, FormatSettings());
}

TDateTime StrToDate(const String& s, const TFormatSettings& settings) {
    TDateTime v;
    if (!TryStrToDate(s, v, settings)) RaiseConvert(s, u"date");
    return v;
}
TDateTime StrToTime(const String& s, const TFormatSettings& settings) {
    TDateTime v;
    if (!TryStrToTime(s, v, settings)) RaiseConvert(s, u"time");
    return v;
}
TDateTime StrToDateTime(const String& s, const TFormatSettings& settings) {
    TDateTime v;
    if (!TryStrToDateTime(s, v, settings)) RaiseConvert(s, u"date and time");
    return v;
}
TDateTime StrToDate(const String& s) {
    return StrToDate(s, FormatSettings());
}
TDateTime StrToTime(const String& s) {
    return StrToTime(s, FormatSettings());
}
TDateTime StrToDateTime(const String& s) {
    return StrToDateTime(s, FormatSettings());
}

TDateTime StrToDateDef(const String& s, TDateTime defaultValue, const TFormatSettings& settings) {
    TDateTime v;
    return TryStrToDate(s, v, settings) ? v : defaultValue;
}
TDateTime StrToTimeDef(const String& s, TDateTime defaultValue, const TFormatSettings& settings) {
    TDateTime v;
    return TryStrToTime(s, v, settings) ? v : defaultValue;
}
TDateTime StrToDateTimeDef(const String& s, TDateTime defaultValue, const TFormatSettings& settings) {
    TDateTime v;
    return TryStrToDateTime(s, v, settings) ? v : defaultValue;
}
TDateTime StrToDateDef(const String& s, TDateTime defaultValue) {
    return StrToDateDef(s, defaultValue, FormatSettings());
}
TDateTime StrToTimeDef(const String& s, TDateTime defaultValue) {
    return StrToTimeDef(s, defaultValue, FormatSettings());
}
TDateTime StrToDateTimeDef(const String& s, TDateTime defaultValue) {
    return StrToDateTimeDef(s, defaultValue, FormatSettings());
}
