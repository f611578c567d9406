// TIMESTAMP values of the direct client (TNetDateTime) from the wire's bytes, and text
// read through the date format-mask language. The first byte picks the kind and the form.
// A valid value must print as text that parses back to a value printing the same text
// (the wire allows more than one form of some years, so the bytes may differ).
#include "tests/fuzz/FuzzSupport.h"

#include "dataaccess/oranet/NetDateTime.h"
#include "platform/rtl/CodePage.h"

#include <cstdlib>
#include <ctime>

namespace {

const Integer Kinds[] = {OCI_DTYPE_TIMESTAMP, OCI_DTYPE_TIMESTAMP_TZ, OCI_DTYPE_TIMESTAMP_LTZ};

const String& RoundTripMask(Integer kind) {
    static const String plain = u"SYYYY-MM-DD HH24:MI:SS.FF9";
    static const String zoned = u"SYYYY-MM-DD HH24:MI:SS.FF9 TZH:TZM";
    return kind == OCI_DTYPE_TIMESTAMP_TZ ? zoned : plain;
}

const TFormatSettings& English() {
    static const TFormatSettings settings = [] {
        setenv("TZ", "UTC", 1);
        tzset();
        return TFormatSettings::Create(u"en-US");
    }();
    return settings;
}

}  // namespace

void FuzzOne(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return;
    const Integer kind = Kinds[data[0] % 3];
    TNetDateTime value(kind);
    if (data[0] & 4) {
        // Mask and text, separated by the first zero byte.
        std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
        std::size_t split = rest.find('\0');
        if (split == std::string::npos) return;
        String mask = FuzzText(rest.substr(0, split));
        value.Parse(FuzzText(rest.substr(split + 1)), mask, English());
        (void)value.ToString(mask, 9, English());
    } else {
        value.SetValue(std::span<const Byte>(data + 1, size - 1));
        if (value.IsNull() || value.Check() != 0) return;
    }
    if (value.Check() != 0) return;
    String text = value.ToString(RoundTripMask(kind), 9, English());
    TNetDateTime back(kind);
    back.Parse(text, RoundTripMask(kind), English());
    if (back.ToString(RoundTripMask(kind), 9, English()) != text)
        FuzzFail("a timestamp does not survive its text: " + StringToUtf8(text));
}

std::vector<FuzzInput> FuzzSeeds() {
    std::vector<FuzzInput> seeds;
    for (Byte k = 0; k < 3; ++k) {
        TNetDateTime v(Kinds[k]);
        v.Resize(k == 0 ? 11 : 13);
        v.SetDate(2026, 12, 12);
        v.SetTime(9, 30, 15, 123456789);
        if (k == 1) v.SetTimeZoneOffset(1, 0);
        FuzzInput s = {k};
        s.insert(s.end(), v.Value().begin(), v.Value().end());
        seeds.push_back(s);
        FuzzInput t = {Byte(k | 4)};
        for (auto b : FuzzBytes(std::string_view("DD-MON-YYYY HH24:MI:SS"))) t.push_back(b);
        t.push_back(0);
        for (auto b : FuzzBytes(std::string_view("12-DEC-2026 09:30:15"))) t.push_back(b);
        seeds.push_back(t);
    }
    return seeds;
}
