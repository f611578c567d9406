// NUMBER values in the server's byte form (TNetNumber), and NUMBER text. A value the reader
// accepts must print as text that parses back to an equal value; accepted text must too.
#include "tests/fuzz/FuzzSupport.h"

#include "dataaccess/oranet/NetNumber.h"

namespace {

// Pins the decimal separator to a point, so seeds such as "-123.45" parse the same whatever the
// default settings carry.
TFormatSettings Dot() {
    TFormatSettings s;
    s.DecimalSeparator = u'.';
    return s;
}

}  // namespace

void FuzzOne(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return;
    static const TFormatSettings dot = Dot();
    // Bit 0 picks the form: odd means NUMBER text, even the server's bytes, matching the 1 and 0
    // passed to add in FuzzSeeds.
    if (data[0] & 1) {
        TBytes value = TNetNumber::Parse(AnsiString(reinterpret_cast<const char*>(data + 1), size - 1), dot);
        AnsiString text = TNetNumber::ToString(value, dot);
        FuzzCheck(TNetNumber::Parse(text, dot) == value, "parsed NUMBER text does not print and parse the same");
        return;
    }
    std::span<const Byte> value(data + 1, size - 1);
    (void)TNetNumber::IsZeroForm(value);
    (void)TNetNumber::ToReal(value);
    // An EConvertError from ToInt is an accepted outcome; swallowing it lets the text round trip
    // below still run.
    try {
        (void)TNetNumber::ToInt(value);
    } catch (const EConvertError&) {
    }
    AnsiString text = TNetNumber::ToString(value, dot);
    TBytes back = TNetNumber::Parse(text, dot);
    // Compare replaces the byte equality of the text branch, so bytes that differ yet compare
    // equal pass.
    FuzzCheck(TNetNumber::Compare(back, value) == 0, "a NUMBER does not survive its text");
}

std::vector<FuzzInput> FuzzSeeds() {
    std::vector<FuzzInput> seeds;
    auto add = [&](Byte kind, const TBytes& b) {
        FuzzInput s = {kind};
        s.insert(s.end(), b.begin(), b.end());
        seeds.push_back(s);
    };
    // The lowest Int64 is written as a subtraction because 9223372036854775808 does not fit a
    // signed literal.
    for (Int64 v : {Int64(0), Int64(1), Int64(-5), Int64(127), Int64(30000), Int64(-9223372036854775807LL - 1)})
        add(0, TNetNumber::FromInt(v));
    for (Double v : {0.05, -123.45, 1e125, -1e-129}) add(0, TNetNumber::FromReal(v));
    for (const char* t : {"-123.45", "  0.0001 ", "99999999999999999999999999999999999999"})
        add(1, FuzzBytes(std::string_view(t)));
    return seeds;
}
