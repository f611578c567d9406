// The edit framework's typed-variant stream (ReadVariantFromStream): every type byte, arrays
// nested to the limit, counted texts. What a read accepts is written again; that form, read
// and written once more, gives the same bytes (the first write may choose shorter forms,
// such as a smaller integer, so only the second trip is compared).
#include "tests/fuzz/FuzzSupport.h"

#include "controls/core/cxVariants.h"
#include "platform/rtl/Streams.h"

#include <limits>

namespace {

TBytes Written(const Variant& value) {
    TBytesStream out;
    WriteVariantToStream(&out, value);
    return TBytes(out.Bytes().begin(), out.Bytes().begin() + out.Size());
}

Variant Read(const TBytes& bytes) {
    TBytesStream in(bytes);
    return ReadVariantFromStream(&in);
}

}  // namespace

void FuzzOne(const std::uint8_t* data, std::size_t size) {
    const Variant value = Read(TBytes(data, data + size));
    const TBytes once = Written(value);
    FuzzCheck(Written(Read(once)) == once, "a written variant does not read back to the same bytes");
}

std::vector<FuzzInput> FuzzSeeds() {
    const Variant values[] = {
        Unassigned(),
        Null(),
        Variant(-5),
        Variant(short(-300)),
        Variant(100000),
        Variant(static_cast<long long>(1) << 40),
        Variant(2.5),
        Variant(std::numeric_limits<double>::infinity()),
        Variant(1.25f),
        Variant(Currency::FromRaw(123456)),
        Variant::FromDate(45000.5),
        Variant(true),
        Variant(AnsiString("texto")),
        Variant(AnsiString(300, 'x')),
        Variant::FromOleStr(u"a\u00f1o \u20ac"),
        VarArrayOf({Variant(1), Variant(AnsiString("dos")), VarArrayOf({Null(), Variant(false)})}),
    };
    std::vector<FuzzInput> seeds;
    for (const Variant& v : values) seeds.push_back(FuzzBytes(Written(v)));
    return seeds;
}
