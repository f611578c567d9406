// Reading values out of a record: what lands in the caller's destination, byte for byte,
// wherever that destination sits, and nothing past what the field's size allows.
#include "RecordTestSupport.h"

#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr Byte Sentinel = 0xEE;
constexpr Word TextLength = 6;

struct TextCase {
    bool fixed, trimFixed, trimVar;
    std::u16string stored, expected;
};

// The stored texts: blanks inside and at the end, a full-length text without room for a
// terminator in the field, characters beyond ASCII. Fixed texts are full length, as the
// server pads them.
const TextCase TextCases[] = {
    {false, false, true, u"ab  ", u"ab"},
    {false, false, false, u"ab  ", u"ab  "},
    {false, true, false, u"ab  ", u"ab  "},
    {false, false, true, u"a b", u"a b"},
    {false, false, true, u"      ", u""},
    {false, false, true, u"abcdef", u"abcdef"},
    {false, false, false, u"x", u"x"},
    {true, true, false, u"ab    ", u"ab"},
    {true, true, false, u"abcdef", u"abcdef"},
    {true, true, false, u" a b  ", u" a b"},
    {true, false, true, u"ab    ", u"ab    "},
    {false, false, true, u"\u00e9 \u00f1 ", u"\u00e9 \u00f1"},
};

// The destination starts at an odd address: values are copied as bytes, never as aligned
// characters. After the text: NULs up to the stored length's terminator, then untouched bytes.
template <typename C>
void ExpectTextRead(Word type, const TextCase& c) {
    SCOPED_TRACE(std::string(type == dcWideString ? "wide" : "ansi") + (c.fixed ? " fixed" : " var") +
                 (c.trimFixed ? " trimFixed" : "") + (c.trimVar ? " trimVar" : "") + " #" +
                 std::to_string(c.stored.size()) + "/" + std::to_string(c.expected.size()));
    auto data = MakeData({{u"S", type, (TextLength + 1) * static_cast<Cardinal>(sizeof(C)), TextLength}});
    data->Fields().Items(0)->SetFixed(c.fixed);
    data->SetTrimFixedChar(c.trimFixed);
    data->SetTrimVarChar(c.trimVar);
    TRecBuf rec(*data);
    std::basic_string<C> source(c.stored.begin(), c.stored.end());
    data->PutField(1, rec, source.c_str());

    std::vector<Byte> buffer(1 + (TextLength + 4) * sizeof(C), Sentinel);
    Byte* dest = buffer.data() + 1;
    bool blank = true;
    data->GetField(1, rec, dest, blank);
    EXPECT_FALSE(blank);

    std::vector<Byte> expected(buffer.size() - 1, Sentinel);
    std::basic_string<C> text(c.expected.begin(), c.expected.end());
    std::memcpy(expected.data(), text.data(), text.size() * sizeof(C));
    std::memset(expected.data() + text.size() * sizeof(C), 0, (c.stored.size() - text.size() + 1) * sizeof(C));
    EXPECT_EQ(std::vector<Byte>(dest, dest + expected.size()), expected);
    EXPECT_EQ(buffer[0], Sentinel);
}

TEST(FieldRead, TextsAreCopiedTrimmedAndTerminatedAtAnyAddress) {
    for (const auto& c : TextCases) {
        ExpectTextRead<char16_t>(dcWideString, c);
        bool ascii = true;
        for (char16_t ch : c.stored) ascii = ascii && ch < 0x80;
        if (ascii) ExpectTextRead<char>(dcAnsiString, c);
    }
}

// Numbers are copied exactly their size: the byte after them is left alone.
TEST(FieldRead, NumbersAreCopiedExactlyTheirSize) {
    struct Case {
        Word type;
        Cardinal size;
    };
    const Case cases[] = {{dcInt8, 1}, {dcInt16, 2}, {dcBoolean, 2}, {dcInt32, 4}, {dcInt64, 8},
                          {dcFloat, 8}, {dcCurrency, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        auto data = MakeData({{u"N", c.type, c.size}});
        TRecBuf rec(*data);
        const Byte value[8] = {0x81, 0x42, 0x03, 0x04, 0x05, 0x06, 0x07, 0x48};
        data->PutField(1, rec, value);
        Byte out[1 + 8 + 1];
        std::memset(out, Sentinel, sizeof out);
        bool blank = true;
        data->GetField(1, rec, out + 1, blank);
        EXPECT_FALSE(blank);
        EXPECT_EQ(out[0], Sentinel);
        EXPECT_EQ(std::vector<Byte>(out + 1, out + 1 + c.size), std::vector<Byte>(value, value + c.size));
        EXPECT_EQ(out[1 + c.size], Sentinel);
    }
}

// A null value reports blank and leaves the destination alone; a number outside the record's
// fields is refused whichever way it is read.
TEST(FieldRead, NullsAndBadFieldNumbers) {
    auto data = MakeData({{u"I", dcInt32, 4}, {u"S", dcAnsiString, 5, 4}});
    TRecBuf rec(*data);
    Byte out[8];
    std::memset(out, Sentinel, sizeof out);
    bool blank = false;
    data->GetField(1, rec, out, blank);
    EXPECT_TRUE(blank);
    data->GetField(2, rec, out, blank);
    EXPECT_TRUE(blank);
    EXPECT_EQ(std::vector<Byte>(out, out + 8), std::vector<Byte>(8, Sentinel));
    for (Word bad : {Word(0), Word(3), Word(0xFFFF)}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(data->GetField(bad, rec, out, blank), EAssertionFailed);
        EXPECT_THROW(data->GetNull(bad, rec), EAssertionFailed);
        EXPECT_THROW(data->PutField(bad, rec, out), EAssertionFailed);
    }
}

}  // namespace
