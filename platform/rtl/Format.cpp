/*
 * Expands a picture string with '%' directives into text, in one pass from left to right. The
 * scanning loop copies literal text and hands each directive to a parser that reads index, '-',
 * width and precision in that order, takes the argument and passes it to a converter by type
 * letter. Arguments are drawn through one shared position, so a '*' consumes its argument before
 * the value it applies to. Numbers are built as ASCII digits and widened, while floating-point and
 * currency values go through a TFloatRec and FloatToText. A malformed directive, a wrong argument
 * type or a missing argument raises EConvertError, and no partial text is returned.
 */
#include "platform/rtl/Format.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FloatFormat.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

namespace {

// Holds the state of a single formatting run. The format and settings are kept by reference and
// the arguments as a span, so all three must outlive the object.
class TFormatter {
public:
    TFormatter(const String& format, std::span<const TVarRec> args, const TFormatSettings& settings)
        : fmt_(format), args_(args), settings_(settings) {}

    String Run() {
        String out;
        std::size_t i = 0;
        while (i < fmt_.size()) {
            std::size_t pct = fmt_.find(u'%', i);
            if (pct == String::npos) {
                out.append(fmt_, i, String::npos);
                break;
            }
            out.append(fmt_, i, pct - i);
            i = pct + 1;
            // "%%" is settled before any directive parsing, so it consumes no argument.
            if (i < fmt_.size() && fmt_[i] == u'%') {
                out.push_back(u'%');
                ++i;
                continue;
            }
            // Directive appends its own text and returns the position just after the type letter,
            // where literal copying resumes.
            i = Directive(pct, i, out);
        }
        return out;
    }

private:
    [[noreturn]] void Invalid() const {
        throw EConvertError(u"Format '" + fmt_ + u"' invalid or incompatible with argument");
    }
    // The message quotes the directive from its '%' up to the point reached, so "%-*d" without
    // arguments reports '%-*'.
    [[noreturn]] void Missing(std::size_t start, std::size_t end) const {
        throw EConvertError(u"No argument for format '" + fmt_.substr(start, end - start) + u"'");
    }

    const TVarRec& NextArg(std::size_t start, std::size_t end) {
        if (next_ >= args_.size()) Missing(start, end);
        return args_[next_++];
    }

    // A number written in the directive, or "*" taking the next argument. Returns false when
    // neither is present.
    bool Number(std::size_t& i, std::size_t start, long long& value) {
        if (i < fmt_.size() && fmt_[i] == u'*') {
            ++i;
            const TVarRec& a = NextArg(start, i);
            if (a.VType() == TVarRec::vtInteger)
                value = a.VInteger();
            else if (a.VType() == TVarRec::vtInt64 && a.VInt64() >= INT32_MIN && a.VInt64() <= INT32_MAX)
                value = a.VInt64();
            else
                Invalid();
            return true;
        }
        bool any = false;
        value = 0;
        while (i < fmt_.size() && fmt_[i] >= u'0' && fmt_[i] <= u'9') {
            // The limit is checked after each digit, so the long long cannot overflow however many
            // digits follow.
            value = value * 10 + (fmt_[i] - u'0');
            if (value > INT32_MAX) Invalid();
            ++i;
            any = true;
        }
        return any;
    }

    std::size_t Directive(std::size_t start, std::size_t i, String& out) {
        long long width = -1;
        long long precision = -1;
        bool left = false;
        long long n = 0;
        // Leading digits are ambiguous until the next character is seen: in "%1:d" they are an
        // index, in "%10d" a width. The position is saved so that they can be read a second time.
        std::size_t save = i;
        if (Number(i, start, n)) {
            if (i < fmt_.size() && fmt_[i] == u':') {
                ++i;
                if (n < 0) Invalid();
                // An index moves the shared position and does not merely select one argument:
                // after "%1:s", a plain "%s" takes argument 2. The range is checked later, in
                // NextArg.
                next_ = static_cast<std::size_t>(n);
            } else {
                // Not an index: it was the width; read it again in its place.
                if (fmt_[save] == u'*') --next_;
                // The second read takes a '*' argument again, which is why the position was
                // stepped back first; otherwise one '*' would use up two arguments.
                i = save;
            }
        }
        if (i < fmt_.size() && fmt_[i] == u'-') {
            left = true;
            ++i;
        }
        if (Number(i, start, n)) {
            width = n;
            if (width < 0) {
                // A negative width from an argument justifies to the left.
                left = true;
                width = -width;
            }
        }
        if (i < fmt_.size() && fmt_[i] == u'.') {
            ++i;
            // A '.' with no number means precision 0, while -1 stands for "not given". A negative
            // value from '*' also becomes -1.
            if (!Number(i, start, precision)) precision = 0;
            if (precision < 0) precision = -1;
        }
        if (i >= fmt_.size()) Invalid();
        Char type = fmt_[i++];
        if (type >= u'a' && type <= u'z') type = static_cast<Char>(type - 32);
        if (String(u"DUXSEFGNMP").find(type) == String::npos) Invalid();
        const TVarRec& arg = NextArg(start, i);
        String text = Convert(type, arg, precision);
        // Width is only a minimum: longer text is never cut.
        if (width > static_cast<long long>(text.size())) {
            std::size_t pad = static_cast<std::size_t>(width) - text.size();
            if (left)
                text.append(pad, u' ');
            else
                text.insert(0, pad, u' ');
        }
        out += text;
        return i;
    }

    static String Ascii(const std::string& s) { return String(s.begin(), s.end()); }

    static std::string ZeroPad(std::string digits, long long precision) {
        // The size is cast to signed so that a precision of -1 compares as smaller and adds
        // nothing.
        if (precision > static_cast<long long>(digits.size()))
            digits.insert(0, static_cast<std::size_t>(precision) - digits.size(), '0');
        return digits;
    }

    static std::string Hex(UInt64 v) {
        static const char* const Digits = "0123456789ABCDEF";
        std::string s;
        // The loop body runs at least once, so zero gives "0" and not an empty string.
        do {
            s.insert(s.begin(), Digits[v & 15]);
            v >>= 4;
        } while (v != 0);
        return s;
    }

    String Convert(Char type, const TVarRec& arg, long long precision) {
        switch (type) {
        case u'D': {
            if (!arg.IsInteger()) Invalid();
            bool negative = false;
            UInt64 magnitude = 0;
            if (arg.VType() == TVarRec::vtUInt64) {
                magnitude = arg.VUInt64();
            } else {
                Int64 v = arg.VType() == TVarRec::vtInteger ? arg.VInteger() : arg.VInt64();
                negative = v < 0;
                // Negating in unsigned arithmetic keeps the lowest Int64 valid: -2^63 gives the
                // magnitude 2^63, which Int64 itself cannot hold.
                magnitude = negative ? UInt64(0) - static_cast<UInt64>(v) : static_cast<UInt64>(v);
            }
            // Zeros are added before the sign, so precision counts digits only: -5 with "%.3d"
            // gives "-005".
            std::string s = ZeroPad(std::to_string(magnitude), precision);
            return Ascii(negative ? "-" + s : s);
        }
        case u'U':
        case u'X': {
            if (!arg.IsInteger()) Invalid();
            // A negative Integer is read as its 32-bit pattern, a negative Int64 as 64 bits.
            UInt64 v = arg.VType() == TVarRec::vtInteger  ? static_cast<UInt64>(static_cast<Cardinal>(arg.VInteger()))
                       : arg.VType() == TVarRec::vtInt64 ? static_cast<UInt64>(arg.VInt64())
                                                         : arg.VUInt64();
            return Ascii(ZeroPad(type == u'U' ? std::to_string(v) : Hex(v), precision));
        }
        case u'S': {
            if (!arg.IsText()) Invalid();
            std::u16string_view t = arg.Text();
            // For text, precision is a maximum length: "%.3s" turns "abcdef" into "abc".
            if (precision >= 0 && static_cast<std::size_t>(precision) < t.size()) t = t.substr(0, static_cast<std::size_t>(precision));
            return String(t);
        }
        case u'P': {
            if (arg.VType() != TVarRec::vtPointer) Invalid();
            std::string h = Hex(reinterpret_cast<std::uintptr_t>(arg.VPointer()));
            // The directive's precision is ignored here; the address is padded to two digits per
            // byte of a pointer.
            return Ascii(ZeroPad(h, sizeof(void*) * 2));
        }
        default:
            return FloatText(type, arg, precision);
        }
    }

    // Only Extended and Currency arguments are accepted, so an integer passed to "%f" raises
    // EConvertError. The record is filled with as many digits as the type allows, and FloatToText
    // then rounds to what the directive asks for.
    String FloatText(Char type, const TVarRec& arg, long long precision) {
        TFloatRec rec;
        bool currency = arg.VType() == TVarRec::vtCurrency;
        if (arg.VType() == TVarRec::vtExtended)
            FloatToDecimal(rec, arg.VExtended(), 18, 9999);
        else if (currency)
            FloatToDecimal(rec, arg.VCurrency(), 19, 9999);
        else
            Invalid();
        const Integer maxPrecision = currency ? 19 : 18;
        auto decimals = [&](Integer byDefault) {
            return precision < 0 ? byDefault : static_cast<Integer>(std::min<long long>(precision, 18));
        };
        // Precision counts significant digits for 'E' and 'G', not decimals, and is at least 1:
        // "%.3e" of 1234.5 shows 1.23 before the exponent.
        auto digits = [&]() {
            return precision < 0 ? 15 : static_cast<Integer>(std::clamp<long long>(precision, 1, maxPrecision));
        };
        switch (type) {
        case u'E':
            return FloatToText(rec, ffExponent, digits(), 3, settings_);
        case u'F':
            return FloatToText(rec, ffFixed, maxPrecision, decimals(2), settings_);
        case u'G':
            return FloatToText(rec, ffGeneral, digits(), 3, settings_);
        case u'N':
            return FloatToText(rec, ffNumber, maxPrecision, decimals(2), settings_);
        default:  // 'M'
            return FloatToText(rec, ffCurrency, maxPrecision, decimals(settings_.CurrencyDecimals), settings_);
        }
    }

    const String& fmt_;
    std::span<const TVarRec> args_;
    const TFormatSettings& settings_;
    // Zero-based index of the next argument to hand out.
    std::size_t next_ = 0;
};

}  // namespace

String Format(const String& format, std::initializer_list<TVarRec> args) {
    return Format(format, std::span<const TVarRec>(args.begin(), args.size()), FormatSettings());
}

String Format(const String& format, std::initializer_list<TVarRec> args, const TFormatSettings& settings) {
    return Format(format, std::span<const TVarRec>(args.begin(), args.size()), settings);
}

String Format(const String& format, std::span<const TVarRec> args) { return Format(format, args, FormatSettings()); }

String Format(const String& format, std::span<const TVarRec> args, const TFormatSettings& settings) {
    // A new formatter for each call makes argument numbering start at 0 again.
    return TFormatter(format, args, settings).Run();
}

void FmtStr(String& result, const String& format, std::initializer_list<TVarRec> args) {
    // The text is complete before it is assigned, so `result` may be the same string as `format`,
    // and it keeps its old value if formatting raises.
    result = Format(format, args);
}

void FmtStr(String& result, const String& format, std::initializer_list<TVarRec> args,
            const TFormatSettings& settings) {
    result = Format(format, args, settings);
}
