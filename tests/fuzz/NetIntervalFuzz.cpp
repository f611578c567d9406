// INTERVAL values of the direct client from the wire's bytes and from text. The first byte
// picks the kind and the form. A valid value must print as text that parses back equal.
#include "tests/fuzz/FuzzSupport.h"

#include "dataaccess/oranet/NetInterval.h"

#include <memory>

namespace {

std::unique_ptr<TNetInterval> Make(bool daySecond) {
    if (daySecond) return std::make_unique<TNetIntervalDS>();
    return std::make_unique<TNetIntervalYM>();
}

}  // namespace

void FuzzOne(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return;
    const bool daySecond = data[0] & 1;
    auto value = Make(daySecond);
    if (data[0] & 2) {
        value->Parse(FuzzText(data + 1, size - 1));
    } else if (data[0] & 4) {
        value->FromNumber(std::span<const Byte>(data + 1, size - 1));
    } else {
        value->SetValue(std::span<const Byte>(data + 1, size - 1));
    }
    if (value->IsNull() || value->Check() != 0) return;
    String text = value->ToString(9, 9);
    auto back = Make(daySecond);
    back->Parse(text);
    FuzzCheck(back->Compare(*value) == 0, "an interval does not survive its text");
}

std::vector<FuzzInput> FuzzSeeds() {
    std::vector<FuzzInput> seeds;
    auto add = [&](Byte kind, const TBytes& b) {
        FuzzInput s = {kind};
        s.insert(s.end(), b.begin(), b.end());
        seeds.push_back(s);
    };
    TNetIntervalYM ym;
    ym.Resize();
    ym.SetYearMonth(-3, -7);
    add(0, ym.Value());
    TNetIntervalDS ds;
    ds.Resize();
    ds.SetDaySecond(12, 3, 4, 5, 600000000);
    add(1, ds.Value());
    add(2, FuzzBytes(std::string_view("+01-02")));
    add(3, FuzzBytes(std::string_view("-12 03:04:05.600000000")));
    return seeds;
}
