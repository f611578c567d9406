// String lists read from streams (byte-order marks, code pages, line breaks) and from
// comma and delimited text. The first byte picks the form. What was read must write and
// read back to the same items.
#include "tests/fuzz/FuzzSupport.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Streams.h"

namespace {

// Counts are compared before the items, because the loop runs to a's count and uses the same index
// on b.
void CheckSameItems(const TStringList& a, const TStringList& b, std::string_view what) {
    FuzzCheck(a.Count() == b.Count(), what);
    for (Integer i = 0; i < a.Count(); ++i) FuzzCheck(a.Strings(i) == b.Strings(i), what);
}

}  // namespace

void FuzzOne(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return;
    // The remainder by 3 picks the form and bit 0x10 a variant of it. 18 is 0x12, so it loads a
    // stream as UTF-8; 16 leaves remainder 1 and reads strict comma text.
    const Byte mode = data[0];
    TStringList list;
    if (mode % 3 == 0) {
        TBytesStream in(TBytes(data + 1, data + size));
        list.LoadFromStream(&in, mode & 0x10 ? CP_UTF8 : CP_ACP);
        TBytesStream out;
        // Saved as UTF-16 whatever page was read, so that characters outside the ANSI page are not
        // lost.
        list.SaveToStream(&out, CP_UTF16LE);
        // Saving leaves the position at the end, where a load would find nothing.
        out.SetPosition(0);
        TStringList back;
        back.LoadFromStream(&out);
        CheckSameItems(list, back, "lines do not survive a save");
        return;
    }
    String text = FuzzText(data + 1, size - 1);
    list.SetStrictDelimiter(mode & 0x10);
    if (mode % 3 == 1) {
        list.SetCommaText(text);
        // The second list is compared with the first, not with the input, since different texts
        // may read into the same items.
        TStringList back;
        back.SetStrictDelimiter(list.StrictDelimiter());
        back.SetCommaText(list.CommaText());
        CheckSameItems(list, back, "comma text does not read back the same");
    } else {
        // Delimiter and quote are set before the text, as they decide how it is split. The second
        // list needs the same settings.
        list.SetDelimiter(u';');
        list.SetQuoteChar(u'\'');
        list.SetDelimitedText(text);
        TStringList back;
        back.SetStrictDelimiter(list.StrictDelimiter());
        back.SetDelimiter(u';');
        back.SetQuoteChar(u'\'');
        back.SetDelimitedText(list.DelimitedText());
        CheckSameItems(list, back, "delimited text does not read back the same");
    }
}

std::vector<FuzzInput> FuzzSeeds() {
    TStringList list;
    list.Add(u"uno");
    list.Add(u"dos, tres");
    list.Add(u"\"comillas\"");
    list.Add(u"");
    list.Add(u"a\u00f1o=2026");
    std::vector<FuzzInput> seeds;
    for (Cardinal page : {CP_ACP, CP_UTF8, CP_UTF16LE}) {
        TBytesStream out;
        list.SaveToStream(&out, page);
        FuzzInput seed = {0};
        // Copies only up to Size, as the buffer may be longer than what was written.
        seed.insert(seed.end(), out.Bytes().begin(), out.Bytes().begin() + out.Size());
        seeds.push_back(seed);
    }
    // Mode 1 selects comma text, and mode 2 below delimited text, both without the strict bit.
    FuzzInput comma = {1};
    for (auto b : FuzzBytes(list.CommaText())) comma.push_back(b);
    seeds.push_back(comma);
    list.SetDelimiter(u';');
    list.SetQuoteChar(u'\'');
    FuzzInput delimited = {2};
    for (auto b : FuzzBytes(list.DelimitedText())) delimited.push_back(b);
    seeds.push_back(delimited);
    return seeds;
}
