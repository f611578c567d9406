// Check-state values as a check list box reads them from storage (DecodeCheckStates): the
// first byte picks the form, then come the items' captions (one a line) and, after a zero
// byte, the stored text. What is read is written and read again: the same states for indices,
// characters and bits; for captions the same captions in the same states (items that share a
// caption may trade states, which the stored form cannot tell apart).
#include "tests/fuzz/FuzzSupport.h"

#include "controls/editors/cxCheckBox.h"
#include "platform/rtl/Component.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Bounds the list when the input is mostly line breaks; SplitLines drops the text after the 200th
// line.
constexpr std::size_t kMaxItems = 200;

class TFuzzCaptions : public TComponent, public IcxCaptionItemList {
    QV_CLASS(TFuzzCaptions, TComponent)
    TFuzzCaptions() : TComponent(nullptr) {}
    // The index is checked by at(), so a negative or too large one throws std::out_of_range
    // instead of reading outside the vector.
    String GetCaption(Integer AIndex) override { return captions.at(static_cast<std::size_t>(AIndex)); }
    Integer GetCount() override { return static_cast<Integer>(captions.size()); }
    std::vector<String> captions;
};

// Empty text gives no items, while a trailing line break gives a last empty caption: "a\n" becomes
// "a" and "".
std::vector<String> SplitLines(const String& AText) {
    std::vector<String> lines;
    if (AText.empty()) return lines;
    std::size_t start = 0;
    while (lines.size() < kMaxItems) {
        const std::size_t end = AText.find(u'\n', start);
        lines.push_back(AText.substr(start, end == String::npos ? String::npos : end - start));
        if (end == String::npos) break;
        start = end + 1;
    }
    return lines;
}

// Sorting the pairs removes the item order, so two "Apple" items that are grayed and checked
// compare equal to the same two checked and grayed. AStates must not be longer than the captions,
// which are indexed without a check.
std::vector<std::pair<String, Integer>> CaptionStates(const TFuzzCaptions& AItems, const TcxCheckStates& AStates) {
    std::vector<std::pair<String, Integer>> pairs;
    for (std::size_t i = 0; i < AStates.size(); ++i) pairs.emplace_back(AItems.captions[i], Integer(AStates[i]));
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}

// Builds the layout FuzzOne takes apart: format byte, captions, zero byte, value. A caption
// holding a line break or a zero character would not come back as one item.
FuzzInput Seed(TcxCheckStatesValueFormat AFormat, const std::vector<String>& ACaptions, const String& AValue) {
    FuzzInput input{std::uint8_t(AFormat)};
    String lines;
    for (std::size_t i = 0; i < ACaptions.size(); ++i) lines += (i ? u"\n" : u"") + ACaptions[i];
    const FuzzInput captionBytes = FuzzBytes(lines), valueBytes = FuzzBytes(AValue);
    input.insert(input.end(), captionBytes.begin(), captionBytes.end());
    input.push_back(0);
    input.insert(input.end(), valueBytes.begin(), valueBytes.end());
    return input;
}

}  // namespace

void FuzzOne(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return;
    // The remainder keeps the format within 0 to 3 whatever the byte is: 6 picks the same format
    // as 2.
    const auto format = static_cast<TcxCheckStatesValueFormat>(data[0] % 4);
    const std::uint8_t* rest = data + 1;
    const std::uint8_t* separator = std::find(rest, data + size, std::uint8_t{0});
    TFuzzCaptions items;
    items.captions = SplitLines(FuzzText(rest, std::size_t(separator - rest)));
    // With no zero byte the search ends at data + size; stepping over it would go past the input
    // and make the length below negative, so the value is left empty.
    const std::uint8_t* valueStart = separator == data + size ? separator : separator + 1;
    const Variant value(FuzzText(valueStart, std::size_t(data + size - valueStart)));

    TcxCheckStates states;
    const bool read = DecodeCheckStates(value, &items, format, states);
    // Checked before the result is looked at, so it holds for refused values too, and
    // CaptionStates relies on it for its indexing.
    FuzzCheck(states.size() == items.captions.size(), "one state per item");
    if (!read) {
        // A refusal halfway through a value must not leave the states decoded up to that point.
        FuzzCheck(std::all_of(states.begin(), states.end(), [](TcxCheckBoxState s) { return s == cbsUnchecked; }),
                  "a value that does not read leaves every item unchecked");
        return;
    }
    TcxCheckStates again;
    FuzzCheck(DecodeCheckStates(EncodeCheckStates(states, &items, format), &items, format, again),
              "what was read and written reads again");
    if (format == cvfCaptions)
        FuzzCheck(CaptionStates(items, again) == CaptionStates(items, states), "captions keep their states");
    else
        FuzzCheck(again == states, "the same states read back");
}

std::vector<FuzzInput> FuzzSeeds() {
    using S = TcxCheckStates;
    // Captions that differ only in case, repeated captions, and captions that are empty or hold
    // punctuation and digits test how items are told apart by caption.
    const std::vector<std::pair<std::vector<String>, S>> samples = {
        {{u"Apple", u"Fig", u"Kiwi"}, S{cbsChecked, cbsGrayed, cbsChecked}},
        {{u"Apple", u"apple", u"APPLE"}, S{cbsChecked, cbsGrayed, cbsUnchecked}},
        {{u"Apple", u"Apple"}, S{cbsGrayed, cbsChecked}},
        {{u"", u"Kiwi;5:x", u"12,3", u"Fig"}, S{cbsGrayed, cbsChecked, cbsChecked, cbsUnchecked}},
        {{u"a", u"b", u"c", u"d", u"e"}, S{cbsUnchecked, cbsUnchecked, cbsChecked, cbsUnchecked, cbsChecked}},
    };
    std::vector<FuzzInput> seeds;
    for (const auto& [captions, states] : samples) {
        TFuzzCaptions items;
        // The captions are set before encoding, because EncodeCheckStates is handed this list
        // along with the states.
        items.captions = captions;
        for (TcxCheckStatesValueFormat format : {cvfCaptions, cvfIndices, cvfInteger, cvfStatesString})
            seeds.push_back(Seed(format, captions, EncodeCheckStates(states, &items, format).AsString()));
    }
    return seeds;
}
