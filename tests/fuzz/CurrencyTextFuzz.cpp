// Text typed or pasted into a currency editor, read by its one text-to-number rule under
// es-ES or en-US (the first byte picks the locale): a text that reads gives 0 or a finite
// amount within the double range, with or without its thousand separators; one that does not
// gives 0, and only an empty text reads as nothing.
#include "tests/fuzz/FuzzSupport.h"

#include "controls/editors/cxCurrencyEdit.h"
#include "platform/rtl/FormatSettings.h"

#include <cmath>
#include <limits>

namespace {

constexpr std::size_t kMaxText = 400;

String Grouped(const String& AText, Char AThousand) {
    // A thousand separator after every character but the last: the rule drops them all.
    String result;
    for (std::size_t i = 0; i < AText.size(); ++i) {
        result += AText[i];
        if (i + 1 < AText.size()) result += AThousand;
    }
    return result;
}

}  // namespace

void FuzzOne(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > kMaxText) return;
    const TFormatSettings saved = FormatSettings();
    FormatSettings() = TFormatSettings::Create(data[0] % 2 ? u"en-US" : u"es-ES");
    const String text = FuzzText(data + 1, size - 1);
    Double value = -1;
    const bool read = TcxCustomCurrencyEditProperties::StrToFloatEx(text, value);
    if (read) {
        FuzzCheck(std::isfinite(value), "a text that reads gives a finite amount");
        FuzzCheck(value == 0 || (std::fabs(value) >= std::numeric_limits<Double>::denorm_min() &&
                                 std::fabs(value) <= 1.7e308),
                  "an amount within the double range");
        const Char thousand = FormatSettings().ThousandSeparator;
        if (text.find(thousand) == String::npos && text.size() < 60) {
            Double again = -1;
            FuzzCheck(TcxCustomCurrencyEditProperties::StrToFloatEx(Grouped(text, thousand), again) &&
                          again == value,
                      "thousand separators change nothing");
        }
    } else {
        FuzzCheck(value == 0, "a text that does not read gives 0");
        FuzzCheck(!text.empty(), "an empty text reads as nothing");
    }
    FormatSettings() = saved;
}

std::vector<FuzzInput> FuzzSeeds() {
    std::vector<FuzzInput> seeds;
    for (const char* text : {"1234,5", "-1234,5", "1.234,5", "1e308", "1e309", "1e-320", "1e-330", "(1.234,5)", "",
                             "abc", "--5", "1,2,3", " 7 ", "0,00000000001"}) {
        for (std::uint8_t locale : {0, 1}) {
            FuzzInput input{locale};
            const FuzzInput bytes = FuzzBytes(std::string_view(text));
            input.insert(input.end(), bytes.begin(), bytes.end());
            seeds.push_back(input);
        }
    }
    return seeds;
}
