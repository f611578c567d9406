/*
 * Translates between Oracle's seven-byte dates and host date values, unpacks Oracle numbers into
 * BCD, and takes apart the text of precisions, object names and connect strings. The millisecond
 * forms of a date go through the TDateTime conversions, so both share one byte layout. The
 * conversions keep no state between calls: results go to the caller's buffer, reference arguments
 * or return value, and numbers or mode words that cannot be represented end in an exception.
 */
#include "dataaccess/oracle/OraClasses.h"

#include "dataaccess/framework/CRAccess.h"
#include "dataaccess/oracle/OraError.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Strings.h"

#include <cmath>
#include <vector>

bool UseTimeStampLTZ = false;

namespace {

const Char* const SCannotConvertNumber = u"Cannot convert to Number to BCD";

[[noreturn]] void RaiseCannotConvertNumber() { throw Exception(SCannotConvertNumber); }

}  // namespace

// --- DATE ---------------------------------------------------------------------------------------

TDateTime OraDateToDateTime(const Byte* Bytes) {
    // Century and year are each stored plus 100, so bytes 120 and 124 give 12000 + 124 - 10100 =
    // 2024.
    const Integer year = Bytes[0] * 100 + Bytes[1] - 10100;
    // A date before year 1 has no host date; reading it as its absolute year would turn BC into AD.
    if (year < 1) throw EConvertError(u"Invalid argument to date encode");
    const TDateTime date = EncodeDate(Word(year), Bytes[2], Bytes[3]);
    const TDateTime time = EncodeTime(Word(Bytes[4] - 1), Word(Bytes[5] - 1), Word(Bytes[6] - 1), 0);
    // Before day zero a TDateTime keeps its time as a magnitude, so the time is subtracted: day -2
    // at 06:00 is -2.25, not -1.75.
    return date >= 0 ? date + time : date - time;
}

// Bytes must have room for seven bytes. Milliseconds are decoded but have no place in the layout,
// so they are lost.
void DateTimeToOraDate(Byte* Bytes, TDateTime DateTime) {
    Word year, month, day, hour, min, sec, msec;
    DecodeDateTime(DateTime, year, month, day, hour, min, sec, msec);
    Bytes[0] = Byte(year / 100 + 100);
    Bytes[1] = Byte(year % 100 + 100);
    Bytes[2] = Byte(month);
    Bytes[3] = Byte(day);
    // Time parts are stored plus one: midnight becomes 1, 1, 1.
    Bytes[4] = Byte(hour + 1);
    Bytes[5] = Byte(min + 1);
    Bytes[6] = Byte(sec + 1);
}

Double OraDateToMSecs(const Byte* Bytes) {
    return Double(TimeStampToMSecs(DateTimeToTimeStamp(OraDateToDateTime(Bytes))));
}

void MSecsToOraDate(Byte* Bytes, Double MSecs) {
    DateTimeToOraDate(Bytes, TimeStampToDateTime(MSecsToTimeStamp(Int64(MSecs))));
}

// --- NUMBER to BCD --------------------------------------------------------------------------------

void OraNumberToBcd(const Byte* Bytes, Integer Length, TBcd& Bcd) {
    if (Length < 1 || Length > 21) RaiseCannotConvertNumber();
    Bcd = TBcd{};
    const Byte head = Bytes[0];
    if (Length == 1 && head == 0x80) {
        Bcd.Precision = 1;
        return;
    }
    // The two infinities, negative and positive, have no BCD form.
    if ((Length == 1 && head == 0x00) || (Length == 2 && head == 0xFF && Bytes[1] == 0x65)) RaiseCannotConvertNumber();

    const bool negative = (head & 0x80) == 0;
    // The top bit is set for positives; the other seven hold the base-100 exponent plus 65,
    // complemented for negatives. Head 194 gives 66 - 65 = 1.
    const Integer exponent = (negative ? (~head & 0x7F) : (head & 0x7F)) - 65;
    std::vector<Integer> base100;
    for (Integer i = 1; i < Length; ++i) {
        if (negative && i == Length - 1 && Bytes[i] == 102) break;  // the terminator of negatives
        // Positives store each base-100 digit plus 1, negatives store 101 minus it, so 23 is byte
        // 24 or byte 78.
        const Integer digit = negative ? 101 - Bytes[i] : Bytes[i] - 1;
        if (digit < 0 || digit > 99) RaiseCannotConvertNumber();
        base100.push_back(digit);
    }
    if (base100.empty()) RaiseCannotConvertNumber();

    std::vector<Byte> digits;
    for (Integer d : base100) {
        digits.push_back(Byte(d / 10));
        digits.push_back(Byte(d % 10));
    }
    // A pair such as 01 or 50 brings a zero that is not significant. Bytes 194, 2, 24, 46 hold 1,
    // 23, 45 and leave the digits 12345.
    if (base100.front() < 10) digits.erase(digits.begin());
    if (digits.size() > 1 && base100.back() % 10 == 0) digits.pop_back();
    // Counts the digits before the point: 123.45 has 2 * 1 + 1 = 3. It goes negative for small
    // fractions: 0.001 gives -2, hence two zeros put in front of its 1.
    const Integer intDigits = 2 * exponent + 1 + (base100.front() >= 10 ? 1 : 0);

    // Zeros between the point and the first digit, and zeros of an integer part the mantissa ends before.
    if (intDigits < 0) digits.insert(digits.begin(), std::size_t(-intDigits), Byte(0));
    if (intDigits > Integer(digits.size())) digits.resize(std::size_t(intDigits), Byte(0));
    // Fraction packs two digits to a byte, so the size is checked before anything is written.
    // 1E+100 needs 101 digits and is rejected here.
    if (digits.size() > 64) RaiseCannotConvertNumber();
    const Integer places = Integer(digits.size()) - std::max(intDigits, 0);

    Bcd.Precision = Byte(digits.size());
    Bcd.SignSpecialPlaces = Byte((negative ? 0x80 : 0) | places);
    // Even positions take the high half of a byte. OR-ing works because Bcd was zeroed at the
    // start; 12345 becomes 0x12, 0x34, 0x50.
    for (std::size_t i = 0; i < digits.size(); ++i)
        Bcd.Fraction[i / 2] |= Byte(i % 2 == 0 ? digits[i] << 4 : digits[i]);
}

// The first byte is the length of the number and does not count itself.
TBcd OraNumberVarToBcd(const Byte* Number) {
    TBcd bcd;
    OraNumberToBcd(Number + 1, Number[0], bcd);
    return bcd;
}

// --- Precision, object names and connect strings --------------------------------------------------

void ParsePrecision(const String& Text, Integer& Precision, Integer& Scale) {
    // "10,2" gives 10 and 2; without a comma the whole text is the precision and the scale is 0.
    const auto comma = Text.find(u',');
    Precision = StrToInt(Trim(Text.substr(0, comma)));
    Scale = comma == String::npos ? 0 : StrToInt(Trim(Text.substr(comma + 1)));
}

namespace {

// Applies map to each part between dots and joins the results with dots again. An empty name still
// yields one call, with an empty part.
template <typename F>
String MapNameParts(const String& Name, F map) {
    String result;
    std::size_t start = 0;
    for (;;) {
        const auto dot = Name.find(u'.', start);
        result += map(Name.substr(start, dot == String::npos ? String::npos : dot - start));
        if (dot == String::npos) break;
        result += u'.';
        start = dot + 1;
    }
    return result;
}

}  // namespace

String QuoteObjectName(const String& Name) {
    return MapNameParts(Name, [](const String& part) { return u"\"" + part + u"\""; });
}

// The size test comes first: it keeps front() off an empty string and stops a lone quote from
// counting as both ends.
bool IsQuoted(const String& Name) { return Name.size() > 1 && Name.front() == u'"' && Name.back() == u'"'; }

// Parts already quoted keep their case, others are upper-cased and quoted: scott."Emp" becomes
// "SCOTT"."Emp".
String NormalizeObjectName(const String& Name) {
    return MapNameParts(Name, [](const String& part) {
        const String trimmed = Trim(part);
        return IsQuoted(trimmed) ? trimmed : u"\"" + AnsiUpperCase(trimmed) + u"\"";
    });
}

namespace {

// Holds a reference to the text, which must outlive the reader. The position only moves forward
// and never passes the end, so the substr calls stay in range.
class TConnectStringReader {
public:
    explicit TConnectStringReader(const String& text) : text_(text) {}

    void SkipBlanks() {
        while (pos_ < text_.size() && text_[pos_] == u' ') ++pos_;
    }
    bool Take(Char c) {
        SkipBlanks();
        if (pos_ >= text_.size() || text_[pos_] != c) return false;
        ++pos_;
        SkipBlanks();
        return true;
    }
    // A quoted part runs to its closing quote; an unquoted one to a blank, a quote or a stop.
    String Part(bool stopAtSeparators) {
        SkipBlanks();
        const std::size_t start = pos_;
        if (pos_ < text_.size() && text_[pos_] == u'"') {
            const auto close = text_.find(u'"', pos_ + 1);
            pos_ = close == String::npos ? text_.size() : close + 1;
        } else {
            while (pos_ < text_.size()) {
                const Char c = text_[pos_];
                if (c == u' ' || c == u'"' || (stopAtSeparators && (c == u'/' || c == u'@'))) break;
                ++pos_;
            }
        }
        // The quotes stay in the result; removing them is left to the caller. An unclosed quote
        // takes the rest of the text.
        return text_.substr(start, pos_ - start);
    }
    bool TakeAs() {
        if (!AtAs()) return false;
        pos_ += 3;
        return true;
    }
    // The mode clause comes next ("/ AS SYSDBA" has no password).
    bool AtAs() {
        SkipBlanks();
        return StartsText(u"AS ", text_.substr(pos_));
    }

private:
    const String& text_;
    std::size_t pos_ = 0;
};

}  // namespace

// The outputs are cleared before reading, so Text must not be one of them. For "bob/pw@db as
// sysdba" the parts are bob, pw and db, with cmSysDBA.
void ParseConnectString(const String& Text, String& User, String& Password, String& Server, TConnectMode& ConnectMode) {
    User.clear();
    Password.clear();
    Server.clear();
    ConnectMode = cmNormal;
    TSQLInfo info;
    TConnectStringReader reader(Text);
    User = reader.Part(true);
    if (reader.Take(u'/') && !reader.AtAs()) Password = info.UnQuote(reader.Part(true));
    // Separators do not end the server part, so a form like //host/service stays whole.
    if (reader.Take(u'@') && !reader.AtAs()) Server = info.UnQuote(reader.Part(false));
    if (!reader.TakeAs()) return;
    const String word = UpperCase(reader.Part(false));
    if (word == u"SYSDBA") ConnectMode = cmSysDBA;
    else if (word == u"SYSOPER") ConnectMode = cmSysOper;
    else if (word == u"SYSASM") ConnectMode = cmSysASM;
    else throw Exception(u"Invalid connect string");
}
