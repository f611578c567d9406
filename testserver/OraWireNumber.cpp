/*
 * Converts decimal text and scaled 64-bit integers to the NUMBER byte form and back. Both encoders
 * reduce a value to base-100 digits and the exponent of the first one, then write the same layout:
 * the text route lines its digits up with the decimal point, while the scaled route peels them off
 * the integer by division. The decoder undoes the sign-dependent byte offsets and puts the point
 * back. Malformed input leaves through NoNumber as std::invalid_argument, and no state is kept
 * between calls.
 */
#include "testserver/OraWireNumber.h"

#include <stdexcept>

namespace {

[[noreturn]] void NoNumber(std::string_view what) { throw std::invalid_argument("not a NUMBER: " + std::string(what)); }

}  // namespace

std::vector<Byte> OraWireNumberFromText(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // All digits, and how many of them stand before the point.
    std::string digits;
    // Minus one means no point has been seen yet, so a second point falls through to NoNumber.
    int point = -1;
    for (char c : text) {
        if (c == '.' && point < 0)
            point = int(digits.size());
        else if (c >= '0' && c <= '9')
            digits += c;
        else
            NoNumber(text);
    }
    if (digits.empty())
        NoNumber(text);
    if (point < 0)
        point = int(digits.size());
    // Dropping a leading zero moves the point left with it: "0.05" becomes the digit "5" with
    // point -1, then "05" with point 0, which gives exponent -1.
    while (!digits.empty() && digits.front() == '0') {
        digits.erase(0, 1);
        --point;
    }
    while (!digits.empty() && digits.back() == '0') digits.pop_back();
    if (digits.empty())
        return {0x80};
    // Base-100 digits line up with the point.
    if (point % 2 != 0) {
        digits.insert(0, 1, '0');
        ++point;
    }
    if (digits.size() % 2 != 0)
        digits += '0';
    const int count = int(digits.size() / 2);
    const int exponent = point / 2 - 1;
    // These limits keep the exponent byte on its side of 0x80: a positive value spans 0x80 to
    // 0xFF, a negative one 0x7F down to 0x00.
    if (count > 20 || exponent > 62 || exponent < -65)
        NoNumber(text);
    std::vector<Byte> out;
    // "-12.5" arrives here as "1250" with exponent 0 and is written as 0x3E, 89, 51, 102.
    out.push_back(Byte(negative ? 0x3E - exponent : 0xC1 + exponent));
    for (int k = 0; k < count; ++k) {
        const int d = (digits[size_t(2 * k)] - '0') * 10 + (digits[size_t(2 * k + 1)] - '0');
        out.push_back(Byte(negative ? 101 - d : d + 1));
    }
    if (negative && count < 20)
        out.push_back(102);
    return out;
}

std::vector<Byte> OraWireNumberFromScaled(Int64 units, int decimals) {
    std::vector<Byte> out;
    OraWireNumberFromScaledInto(units, decimals, out);
    return out;
}

void OraWireNumberFromScaledInto(Int64 units, int decimals, std::vector<Byte>& out) {
    out.clear();
    if (units == 0) {
        out.push_back(0x80);
        return;
    }
    const bool negative = units < 0;
    // Negating in unsigned arithmetic also works for the smallest Int64, whose magnitude no Int64
    // can hold. Its 19 decimal digits still fit the ten slots below.
    UInt64 magnitude = negative ? ~UInt64(units) + 1 : UInt64(units);
    // Base-100 digits, the least significant first; the first decimals / 2 of them stand
    // after the point.
    Byte digits[10];
    int count = 0;
    for (; magnitude != 0; magnitude /= 100) digits[count++] = Byte(magnitude % 100);
    int last = 0;
    while (digits[last] == 0) ++last;
    // -1250 at two decimals has the digits 50 and 12, so the exponent is 2 - 1 - 1 = 0. At most
    // ten digits arise, so a negative value always ends in 102.
    const int exponent = count - 1 - decimals / 2;
    out.reserve(size_t(count - last) + 2);
    out.push_back(Byte(negative ? 0x3E - exponent : 0xC1 + exponent));
    for (int k = count - 1; k >= last; --k) out.push_back(Byte(negative ? 101 - digits[k] : digits[k] + 1));
    if (negative)
        out.push_back(102);
}

std::string OraWireNumberToText(std::span<const Byte> bytes) {
    if (bytes.empty() || bytes.size() > 21)
        NoNumber("length");
    if ((bytes.size() == 1 && (bytes[0] == 0x80 || bytes[0] == 0x00)) ||
        (bytes.size() == 2 && bytes[0] == 0xFF && bytes[1] == 0x65))
        return "0";
    const bool negative = (bytes[0] & 0x80) == 0;
    const int exponent = negative ? 0x3E - int(bytes[0]) : int(bytes[0]) - 0xC1;
    std::size_t end = bytes.size();
    // The terminator has to go before the digit loop, where 101 - 102 would be refused as digit
    // -1.
    if (negative && end > 1 && bytes[end - 1] == 102)
        --end;
    std::string digits;
    for (std::size_t k = 1; k < end; ++k) {
        const int d = negative ? 101 - int(bytes[k]) : int(bytes[k]) - 1;
        if (d < 0 || d > 99)
            NoNumber("digit");
        digits += char('0' + d / 10);
        digits += char('0' + d % 10);
    }
    if (digits.empty())
        NoNumber("no digits");
    // The point stands after the digits of 100^0.
    int point = 2 * (exponent + 1);
    std::string whole, fraction;
    // The bytes 0xC2, 13 give "12" with point 4, hence "1200"; 0xC0, 26 give "25" with point 0,
    // hence "0.25".
    if (point <= 0) {
        fraction = std::string(std::size_t(-point), '0') + digits;
    } else if (point >= int(digits.size())) {
        whole = digits + std::string(std::size_t(point) - digits.size(), '0');
    } else {
        whole = digits.substr(0, std::size_t(point));
        fraction = digits.substr(std::size_t(point));
    }
    while (!whole.empty() && whole.front() == '0') whole.erase(0, 1);
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    if (whole.empty())
        whole = "0";
    std::string text = negative ? "-" : "";
    text += whole;
    if (!fraction.empty())
        text += "." + fraction;
    return text;
}
