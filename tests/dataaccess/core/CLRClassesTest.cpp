/*
 * Checks the helpers that turn values and text into bytes and back: number conversion, raw memory
 * access, range-checked copies, encodings and a growing UTF-16 string buffer. Many expectations
 * spell out the exact bytes, so byte order and code page are part of what is fixed here. Array
 * forms are expected to refuse a bad range with an exception, while forms that take a bare pointer
 * have no length to check. Some encoding results depend on the code page of the process, which the
 * encoding fixture resets after each of its tests.
 */
#include "dataaccess/core/CLRClasses.h"

#include "platform/rtl/CodePage.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(BitConverterTest, LittleEndianBothWays) {
    EXPECT_EQ(BitConverter::GetBytes(Word(0x1234)), (TBytes{0x34, 0x12}));
    EXPECT_EQ(BitConverter::GetBytes(Cardinal(0x01020304)), (TBytes{4, 3, 2, 1}));
    EXPECT_EQ(BitConverter::GetBytes(Int64(-2)), (TBytes{0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    // The bits of 1.0 are 3FF0000000000000, so in little-endian order the two bytes that are not
    // zero come last.
    EXPECT_EQ(BitConverter::GetBytes(1.0), (TBytes{0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
    EXPECT_EQ(BitConverter::GetBytes(1.0f), (TBytes{0, 0, 0x80, 0x3F}));
    EXPECT_EQ(BitConverter::DoubleToInt64Bits(1.0), 0x3FF0000000000000ll);
    EXPECT_EQ(BitConverter::Int64BitsToDouble(0x4000000000000000ll), 2.0);

    // The leading 0xAA shifts the counted bytes by one, so a read that ignored its offset would
    // give a different number.
    const TBytes b = {0xAA, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
    EXPECT_EQ(BitConverter::ToUInt16(b, 1), 0x0201);
    EXPECT_EQ(BitConverter::ToInt16(b, 0), SmallInt(0x01AA));
    EXPECT_EQ(BitConverter::ToInt32(b, 1), 0x04030201);
    // Offset 5 plus 4 bytes ends exactly at the array length of 9, the last position that is still
    // allowed.
    EXPECT_EQ(BitConverter::ToUInt32(b, 5), 0x08070605u);
    EXPECT_EQ(BitConverter::ToInt64(b, 1), 0x0807060504030201ll);
    EXPECT_EQ(BitConverter::ToInt64(b.data(), 1), 0x0807060504030201ll);
    const TBytes d = BitConverter::GetBytes(2.5);
    EXPECT_EQ(BitConverter::ToDouble(d, 0), 2.5);
    EXPECT_EQ(BitConverter::ToSingle(BitConverter::GetBytes(0.5f), 0), 0.5f);
    // Reading outside the array is refused, not performed.
    EXPECT_THROW(BitConverter::ToInt64(b, 2), EArgumentOutOfRangeException);
    // A negative offset needs its own check, since offset plus size is 1 here and would pass a
    // test of the end alone.
    EXPECT_THROW(BitConverter::ToUInt16(b, -1), EArgumentOutOfRangeException);
    EXPECT_THROW(BitConverter::ToInt32(TBytes{}, 0), EArgumentOutOfRangeException);
}

TEST(MarshalTest, RawMemoryAndStrings) {
    Pointer p = Marshal::AllocHGlobal(16);
    Marshal::WriteInt32(p, 3, 0x11223344);  // unaligned on purpose
    EXPECT_EQ(Marshal::ReadInt32(p, 3), 0x11223344);
    // The lowest byte comes first, so offset 3 holds 0x44.
    EXPECT_EQ(Marshal::ReadByte(p, 3), 0x44);
    // The double is stored by its bit pattern and not rounded to an integer, which reading it back
    // as 1.5 shows. It fills bytes 8 to 15, the rest of the block.
    Marshal::WriteInt64(p, 8, 1.5);
    EXPECT_EQ(BitConverter::ToDouble(p, 8), 1.5);
    // This overwrites the start of the block, including bytes of the integer written at offset 3,
    // which has already been checked.
    Marshal::WriteIntPtr(p, p);
    EXPECT_EQ(Marshal::ReadIntPtr(p), p);
    // Growing may move the block, so the old address must be replaced before anything else uses
    // it.
    p = Marshal::ReallocHGlobal(p, 64);
    Marshal::FreeHGlobal(p);

    const char abzd[] = {'a', 'b', 0, 'd'};
    // A given length is taken literally, zero byte included, whereas a length of 0 means up to the
    // terminator and yields "ab".
    EXPECT_EQ(Marshal::PtrToStringAnsi(abzd, 3), std::string("ab\0", 3));
    EXPECT_EQ(Marshal::PtrToStringAnsi(abzd, 0), "ab");
    const char16_t wide[] = u"xy\0z";
    EXPECT_EQ(Marshal::PtrToStringUni(wide, 4), std::u16string(u"xy\0z", 4));
    EXPECT_EQ(Marshal::PtrToStringUni(wide), u"xy");
    EXPECT_EQ(Marshal::PtrToStringAnsi(nullptr), "");

    const AnsiString s = "text";
    // The result is the string's own buffer and not a copy: it is valid only while s lives
    // unchanged, and it must not be passed to FreeHGlobal.
    EXPECT_EQ(Marshal::StringToHGlobalAnsi(s), s.c_str());

    TBytes bytes = {1, 2, 3};
    Byte raw[3] = {};
    // Going out of an array, the index belongs to the source: two bytes from index 1 put 2 and 3
    // into raw. In the other direction the index belongs to the target array.
    Marshal::Copy(bytes, 1, raw, 2);
    EXPECT_EQ(raw[0], 2);
    Marshal::Copy(raw, bytes, 0, 1);
    EXPECT_EQ(bytes[0], 2);
    // Index 2 plus 2 bytes ends at 4, beyond the 3 bytes there are. Only the array side can be
    // checked, because raw is a bare pointer.
    EXPECT_THROW(Marshal::Copy(bytes, 2, raw, 2), EArgumentOutOfRangeException);
    EXPECT_THROW(Marshal::Copy(raw, bytes, 2, 5), EArgumentOutOfRangeException);
    EXPECT_THROW(Marshal::AllocHGlobal(-1), EArgumentOutOfRangeException);
}

TEST(BufferTest, ChecksEveryIndex) {
    TBytes src = {1, 2, 3, 4}, dst(4, 0);
    // Three bytes from index 1 reach exactly the end of src, and the last byte of dst keeps its 0.
    Buffer::BlockCopy(src, 1, dst, 0, 3);
    EXPECT_EQ(dst, (TBytes{2, 3, 4, 0}));
    Buffer::SetByte(dst, 3, 9);
    EXPECT_EQ(Buffer::GetByte(dst, 3), 9);
    EXPECT_THROW(Buffer::GetByte(dst, 4), EArgumentOutOfRangeException);
    EXPECT_THROW(Buffer::SetByte(dst, -1, 0), EArgumentOutOfRangeException);
    // 2 + 3 = 5 passes the source length of 4, although the target would have room.
    EXPECT_THROW(Buffer::BlockCopy(src, 2, dst, 0, 3), EArgumentOutOfRangeException);
}

// --- Encodings ----------------------------------------------------------------------------------

class EncodingTest : public ::testing::Test {
protected:
    // SetACP changes the whole process, so a test that selects another code page must not leave it
    // behind for the next one.
    void TearDown() override { SetACP(CP_ACP); }
};

TBytes Bytes(const std::string& s) { return TBytes(s.begin(), s.end()); }

TEST_F(EncodingTest, SharedInstancesAndCodePageList) {
    // These compare addresses: the same encoding object is handed out again, so callers must not
    // delete what they get.
    EXPECT_EQ(Encoding::GetEncoding(1200), Encoding::Unicode());
    EXPECT_EQ(Encoding::GetEncoding(65001), Encoding::UTF8());
    EXPECT_EQ(Encoding::GetEncoding(1252), Encoding::Default());
    Encoding* cyrillic = Encoding::GetEncoding(1251);
    EXPECT_EQ(Encoding::GetEncoding(1251), cyrillic);
    EXPECT_EQ(cyrillic->ClassName(), u"CodePageEncoding");
    EXPECT_NE(Encoding::GetEncoding(1250), cyrillic);
}

// Each encoding against the platform's own conversions, for text with characters outside ASCII.
TEST_F(EncodingTest, AgreeWithThePlatformConversions) {
    // The text mixes characters on purpose. Code page 1252 has the n with tilde and the euro sign
    // but not the Chinese character, so not every encoding can bring the whole text back.
    const String text = u"Espa\u00F1a \u20AC \u4E2D";
    struct Case {
        Encoding* encoding;
        Cardinal codePage;
    } cases[] = {
        {Encoding::Default(), GetACP()},
        {Encoding::UTF8(), CP_UTF8},
        {Encoding::GetEncoding(1251), 1251},
        {Encoding::GetEncoding(936), 936},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codePage);
        const AnsiString platform = c.codePage == CP_UTF8 ? StringToUtf8(text) : StringToAnsi(text, c.codePage);
        EXPECT_EQ(c.encoding->GetBytes(text), Bytes(platform));
        // Decoding is compared with the platform's own way back and not with the original text,
        // because unmappable characters are already lost in the bytes.
        const String back = c.codePage == CP_UTF8 ? Utf8ToString(platform) : AnsiToString(platform, c.codePage);
        EXPECT_EQ(c.encoding->GetWideString(Bytes(platform)), back);
        // GetString returns 8-bit text in the process code page, so the bytes are decoded to
        // UTF-16 first and then converted again.
        EXPECT_EQ(c.encoding->GetString(Bytes(platform)), StringToAnsi(back));
        // 8-bit text goes through UTF-16 in the process code page first.
        EXPECT_EQ(c.encoding->GetBytes(StringToAnsi(u"\u00F1")),
                  c.encoding->GetBytes(String(u"\u00F1")));
    }
    TBytes utf16(text.size() * 2);
    std::memcpy(utf16.data(), text.data(), utf16.size());
    EXPECT_EQ(Encoding::Unicode()->GetBytes(text), utf16);
    EXPECT_EQ(Encoding::Unicode()->GetWideString(utf16), text);
    EXPECT_EQ(Encoding::Unicode()->GetWideString(TBytes{'a', 0, 'b', 0, 'c'}), u"ab");  // odd byte unused
    EXPECT_EQ(Encoding::Unicode()->GetString(TBytes{0xF1, 0}), "\xF1");
    EXPECT_TRUE(Encoding::GetEncoding(1251)->GetBytes(String()).empty());
}

TEST_F(EncodingTest, InvalidInputNeverFailsOrOverruns) {
    // Malformed UTF-8 becomes U+FFFD; unmappable characters become '?'.
    EXPECT_EQ(Encoding::UTF8()->GetWideString(TBytes{'a', 0xC3, 'b', 0xFF}), u"a\uFFFDb\uFFFD");
    // The character does not exist in the default code page, and the conversion goes on with a
    // question mark instead of failing.
    EXPECT_EQ(Encoding::Default()->GetBytes(String(u"\u4E2D")), Bytes("?"));
    // An unpaired surrogate is encoded as U+FFFD rather than as invalid UTF-8.
    EXPECT_EQ(Encoding::UTF8()->GetBytes(String(u"\xD800")), Bytes("\xEF\xBF\xBD"));
    TBytes small(4, 0);
    EXPECT_THROW(Encoding::Default()->GetString(small, 2, 3), EArgumentOutOfRangeException);
    EXPECT_THROW(Encoding::Unicode()->GetWideString(small, -1, 2), EArgumentOutOfRangeException);
    // Here the source range is wrong, as 1 + 3 passes the 3 characters. In the next line the
    // source fits but the target does not, as 2 + 3 passes 4 bytes.
    EXPECT_THROW(Encoding::Default()->GetBytes(AnsiString("abc"), 1, 3, small, 0), EArgumentOutOfRangeException);
    EXPECT_THROW(Encoding::Default()->GetBytes(AnsiString("abc"), 0, 3, small, 2), EArgumentOutOfRangeException);
    // Three UTF-16 units need 6 bytes and the target has 4.
    EXPECT_THROW(Encoding::Unicode()->GetBytes(String(u"abc"), 0, 3, small, 0), EArgumentOutOfRangeException);
    // The indexed UTF-8 forms fail with an assertion and not with the range error, even though
    // "abc" would take only 3 of the 4 bytes.
    EXPECT_THROW(Encoding::UTF8()->GetBytes(String(u"abc"), 0, 3, small, 0), EAssertionFailed);
    EXPECT_THROW(Encoding::UTF8()->GetBytes(AnsiString("abc"), 0, 3, small, 0), EAssertionFailed);
    // The refusals come before any output, so the target is still untouched after all of them.
    EXPECT_EQ(small, TBytes(4, 0));
    try {
        Encoding::GetEncoding(12345)->GetBytes(String(u"x"));
        ADD_FAILURE();
    } catch (const EOSError& e) {
        EXPECT_EQ(e.Message(), u"Unsupported code page 12345");
    }
}

TEST_F(EncodingTest, IndexedForms) {
    TBytes out(6, '.');
    // The result is the number of bytes written. Bytes outside the written range keep their dots.
    EXPECT_EQ(Encoding::Default()->GetBytes(AnsiString("hello"), 1, 3, out, 2), 3);
    EXPECT_EQ(out, Bytes("..ell."));
    EXPECT_EQ(Encoding::Default()->GetBytes(AnsiString("hello"), 1, 0, out, 2), 0);
    EXPECT_EQ(Encoding::Unicode()->GetBytes(String(u"xyz"), 1, 2, out, 1), 4);
    EXPECT_EQ(out, (TBytes{'.', 'y', 0, 'z', 0, '.'}));
    EXPECT_EQ(Encoding::Default()->GetString(Bytes("abcdef"), 2, 3), "cde");
    // With a count of 0 even a start beyond the end is accepted and gives an empty string.
    EXPECT_EQ(Encoding::Default()->GetString(Bytes("abcdef"), 9, 0), "");
    // The count is in bytes: the two bytes from index 1 form a single character.
    EXPECT_EQ(Encoding::UTF8()->GetWideString(Bytes("a\xC3\xB1z"), 1, 2), u"\u00F1");

    // A code page writes only whole characters into the room left.
    Encoding* gbk = Encoding::GetEncoding(936);
    TBytes room(5, 0);
    // From index 2 three bytes are free. The first two characters take 1 + 2 of them, and the
    // third is left out instead of being cut in half or refused.
    EXPECT_EQ(gbk->GetBytes(String(u"a\u4E2D\u6587"), 0, 3, room, 2), 3);  // 'a' and one 2-byte character
    EXPECT_EQ(room[2], 'a');
    // An index equal to the length is valid and simply leaves no room, so nothing is written; one
    // further is a range error.
    EXPECT_EQ(gbk->GetBytes(String(u"a\u4E2D"), 0, 2, room, 5), 0);
    EXPECT_THROW(gbk->GetBytes(String(u"a"), 0, 1, room, 6), EArgumentOutOfRangeException);
}

TEST_F(EncodingTest, MaxByteCountCoversTheWorstCase) {
    EXPECT_EQ(Encoding::Default()->GetMaxByteCount(10), 10);
    EXPECT_EQ(Encoding::Unicode()->GetMaxByteCount(10), 20);
    // One UTF-16 unit takes up to 3 bytes in UTF-8. A surrogate pair takes 4 bytes for two units,
    // so it stays below the bound.
    EXPECT_EQ(Encoding::UTF8()->GetMaxByteCount(10), 30);
    EXPECT_EQ(Encoding::GetEncoding(1251)->GetMaxByteCount(10), 10);
    EXPECT_EQ(Encoding::GetEncoding(1201)->GetMaxByteCount(10), 20);
    EXPECT_EQ(Encoding::GetEncoding(936)->GetMaxByteCount(10), 20);
    EXPECT_EQ(Encoding::GetEncoding(54936)->GetMaxByteCount(10), 40);
    SetACP(932);
    // The default encoding follows the process code page: the same call gave 10 at the top of this
    // test.
    EXPECT_EQ(Encoding::Default()->GetMaxByteCount(10), 20);
    // The bound holds for real text: every character double-byte.
    const String text = u"\u65E5\u672C\u8A9E";
    EXPECT_LE(static_cast<Integer>(Encoding::Default()->GetBytes(text).size()),
              Encoding::Default()->GetMaxByteCount(static_cast<Integer>(text.size())));
    // Three characters of 2 bytes each reach the bound of 6 exactly, so a smaller estimate would
    // be too short for this text.
    EXPECT_EQ(Encoding::Default()->GetBytes(text).size(), 6u);
}

TEST_F(EncodingTest, ConvertBetweenEncodings) {
    const TBytes latin = {'a', 0xF1, 'b'};
    EXPECT_EQ(Encoding::Convert(Encoding::Default(), Encoding::Default(), latin), latin);
    EXPECT_EQ(Encoding::Convert(Encoding::Default(), Encoding::UTF8(), latin), Bytes("a\xC3\xB1" "b"));
    // Start and count refer to the source bytes, so only the 0xF1 is converted.
    EXPECT_EQ(Encoding::Convert(Encoding::Default(), Encoding::Unicode(), latin, 1, 1), (TBytes{0xF1, 0}));
    // 1201 is the big-endian form of UTF-16, so the two bytes of each unit change places.
    EXPECT_EQ(Encoding::Convert(Encoding::GetEncoding(1201), Encoding::Unicode(), TBytes{0, 'A', 0x4E, 0x2D}),
              (TBytes{'A', 0, 0x2D, 0x4E}));
    EXPECT_THROW(Encoding::Convert(Encoding::Default(), Encoding::UTF8(), latin, 2, 2), EArgumentOutOfRangeException);
}

// --- WideStringBuilder -----------------------------------------------------------------------------

TEST(WideStringBuilderTest, GrowthFollowsTheRule) {
    // The capacity equals the length, so the very next character forces the buffer to grow.
    WideStringBuilder b(u"abcd", 4);
    EXPECT_EQ(b.Capacity(), 4);
    b.Append(u'e');
    EXPECT_EQ(b.Capacity(), 7);  // 4 + 1 + 4 / 2
    b.Append(u"fghij");          // 5 more with 2 free: 5 + 5 + 3
    EXPECT_EQ(b.Capacity(), 13);
    EXPECT_EQ(b.ToString(), u"abcdefghij");
    // Three more characters fill the capacity of 13 exactly.
    b.Append(u'-', 3);
    b.Append(u"0123", 1, 2);
    b.Append(u"xyz", 0, 0);
    EXPECT_EQ(b.ToString(), u"abcdefghij---12");
    // The source is the builder itself. Its length has to be taken before it grows, and the growth
    // may replace the buffer being read; 15 characters become 30.
    b.Append(&b);
    EXPECT_EQ(b.ToString(), u"abcdefghij---12abcdefghij---12");
    b.Append(static_cast<const WideStringBuilder*>(nullptr));
    b.SetLength(3);
    EXPECT_EQ(b.ToString(), u"abc");
    // The buffer held "de" at these positions before it was shortened, so growing again must write
    // zeros and not bring old text back.
    b.SetLength(5);
    EXPECT_EQ(b.ToString(), std::u16string(u"abc\0\0", 5));
    EXPECT_THROW(b.Append(u"abc", 2, 2), EArgumentOutOfRangeException);
    // The length is 5, so 6 is outside; inserting at the length itself is allowed and appends.
    EXPECT_THROW(b.Insert(6, u"x"), EArgumentOutOfRangeException);
    EXPECT_THROW(b.SetLength(-1), EArgumentOutOfRangeException);
}

TEST(WideStringBuilderTest, InsertAndReplace) {
    WideStringBuilder b(u"held", 4);
    // The insertion does not fit into 4 characters, so the buffer grows while the tail "ld" still
    // has to move behind the new text.
    b.Insert(2, u"llo wor");
    EXPECT_EQ(b.ToString(), u"hello world");
    b.Insert(0, u">");
    b.Insert(b.Length(), u"<");
    EXPECT_EQ(b.ToString(), u">hello world<");
    struct Case {
        const char16_t *text, *oldValue, *newValue, *expected;
    } cases[] = {
        {u"aaaa", u"aa", u"a", u"aa"},  {u"aa", u"a", u"aa", u"aaaa"}, {u"abcabc", u"b", u"", u"acac"},
        {u"abc", u"x", u"y", u"abc"},    {u"abc", u"", u"y", u"abc"},   {u"", u"a", u"b", u""},
        {u"abab", u"ab", u"abab", u"abababab"},
    };
    // Replaced text is not searched again: "aaaa" with "aa" to "a" gives "aa" and not "a", and "a"
    // to "aa" comes to an end. An empty search text matches nothing and leaves the content alone.
    for (const auto& c : cases) {
        SCOPED_TRACE(&c - cases);
        // The capacity of 2 is below the length of several texts, so the constructor must make
        // room for the whole text regardless.
        WideStringBuilder r(c.text, 2);
        r.Replace(c.oldValue, c.newValue);
        EXPECT_EQ(r.ToString(), c.expected);
    }
}

}  // namespace
