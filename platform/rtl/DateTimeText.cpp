// TDateTime to text through the host's format letters, and text back to TDateTime.

#include "platform/rtl/DateTime.h"

#include "platform/rtl/Exceptions.h"

#include <cmath>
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

void AppendNumber(String& out, unsigned value, int digits) {
    String s;
    do {
        s.insert(s.begin(), static_cast<Char>(u'0' + value % 10));
        value /= 10;
    } while (value);
    if (static_cast<int>(s.size()) < digits) out.append(digits - s.size(), u'0');
    out += s;
}

class TDateFormatter {
public:
    TDateFormatter(String& out, TDateTime value, const TFormatSettings& fs) : out_(out), fs_(fs) {
        DecodeDateFully(value, year_, month_, day_, dow_);
        DecodeTime(value, hour_, min_, sec_, msec_);
    }

    // Formats nested through c, ddddd, dddddd, t and tt go two levels deep at most, so a
    // settings format that names itself cannot recurse without end.
    void Append(std::u16string_view f) {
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
                case u'Y': {
                    std::size_t count = Count(f, i, starter);
                    if (count <= 2)
                        AppendNumber(out_, year_ % 100, 2);
                    else
                        AppendNumber(out_, year_, 4);
                    break;
                }
                case u'M': {
                    std::size_t count = Count(f, i, starter);
                    if (count <= 2)
                        AppendNumber(out_, month_, static_cast<int>(count));
                    else if (month_ >= 1)
                        out_ += count == 3 ? fs_.ShortMonthNames[month_ - 1] : fs_.LongMonthNames[month_ - 1];
                    break;
                }
                case u'D': {
                    std::size_t count = Count(f, i, starter);
                    if (count <= 2)
                        AppendNumber(out_, day_, static_cast<int>(count));
                    else if (count <= 4) {
                        if (dow_ >= 1) out_ += count == 3 ? fs_.ShortDayNames[dow_ - 1] : fs_.LongDayNames[dow_ - 1];
                    } else
                        Append(count == 5 ? fs_.ShortDateFormat : fs_.LongDateFormat);
                    break;
                }
                case u'H': {
                    std::size_t count = Count(f, i, starter);
                    unsigned h = hour_;
                    if (Uses12HourClock(f, i)) h = h == 0 ? 12 : (h > 12 ? h - 12 : h);
                    AppendNumber(out_, h, count >= 2 ? 2 : 1);
                    break;
                }
                case u'N':
                    AppendNumber(out_, min_, Count(f, i, starter) >= 2 ? 2 : 1);
                    break;
                case u'S':
                    AppendNumber(out_, sec_, Count(f, i, starter) >= 2 ? 2 : 1);
                    break;
                case u'Z':
                    AppendNumber(out_, msec_, Count(f, i, starter) == 1 ? 1 : 3);
                    break;
                case u'T':
                    Append(Count(f, i, starter) == 1 ? fs_.ShortTimeFormat : fs_.LongTimeFormat);
                    break;
                case u'C':
                    Count(f, i, starter);
                    Append(fs_.ShortDateFormat);
                    if (hour_ != 0 || min_ != 0 || sec_ != 0) {
                        out_ += u' ';
                        Append(fs_.LongTimeFormat);
                    }
                    break;
                case u'A':
                    AppendAmPm(f, i);
                    break;
                case u'/':
                    if (fs_.DateSeparator) out_ += fs_.DateSeparator;
                    break;
                case u':':
                    if (fs_.TimeSeparator) out_ += fs_.TimeSeparator;
                    break;
                case u'\'':
                case u'"': {
                    std::size_t end = f.find(starter, i);
                    if (end == std::u16string_view::npos) end = f.size();
                    out_.append(f.substr(i, end - i));
                    i = end < f.size() ? end + 1 : end;
                    break;
                }
                default:
                    out_ += starter;
                    break;
            }
        }
        --level_;
    }

private:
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
    void AppendAmPm(std::u16string_view f, std::size_t& i) {
        std::size_t start = i - 1;
        bool pm = hour_ >= 12;
        if (StartsWithNoCase(f, start, u"am/pm")) {
            out_.append(f.substr(start + (pm ? 3 : 0), 2));
            i = start + 5;
        } else if (StartsWithNoCase(f, start, u"a/p")) {
            out_ += f[start + (pm ? 2 : 0)];
            i = start + 3;
        } else if (StartsWithNoCase(f, start, u"ampm")) {
            out_ += pm ? fs_.TimePMString : fs_.TimeAMString;
            i = start + 4;
        } else if (StartsWithNoCase(f, start, u"aaaa")) {
            if (dow_ >= 1) out_ += fs_.LongDayNames[dow_ - 1];
            i = start + 4;
        } else if (StartsWithNoCase(f, start, u"aaa")) {
            if (dow_ >= 1) out_ += fs_.ShortDayNames[dow_ - 1];
            i = start + 3;
        } else {
            out_ += f[start];
        }
    }

    String& out_;
    const TFormatSettings& fs_;
    Word year_ = 0, month_ = 0, day_ = 0, dow_ = 0;
    Word hour_ = 0, min_ = 0, sec_ = 0, msec_ = 0;
    int level_ = 0;
};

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
    result.clear();
    TDateFormatter formatter(result, value, settings);
    formatter.Append(format.empty() ? std::u16string_view(u"C") : std::u16string_view(format));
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
