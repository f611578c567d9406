#include "dataaccess/core/MemUtils.h"

#include "platform/rtl/Collation.h"
#include "platform/rtl/Variant.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <random>

namespace {

TEST(MemUtilsTimeStamps, CheckedConversion) {
    struct Case {
        Integer date, time;
        Double expected;
    } cases[] = {
        {1, 0, -693593.0},                  // 0001-01-01
        {693594, 43200000, 0.5},            // 1899-12-30 noon
        {693593, 21600000, -1.25},          // 1899-12-29 06:00: the time is subtracted
        {730120, 0, 36526.0},               // 2000-01-01
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date);
        EXPECT_DOUBLE_EQ(CheckedTimeStampToDateTime({c.time, c.date}), c.expected);
    }
    struct Bad {
        Integer date, time;
        const char16_t* message;
    } bad[] = {{0, 0, u"'0.0' is not a valid timestamp"}, {5, -1, u"'5.-1' is not a valid timestamp"},
               {-3, 10, u"'-3.10' is not a valid timestamp"}};
    for (const auto& b : bad) {
        try {
            CheckedTimeStampToDateTime({b.time, b.date});
            ADD_FAILURE();
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), b.message);
        }
    }
}

TEST(MemUtilsTimeStamps, CheckedEncoding) {
    TDateTime value = 0;
    EXPECT_TRUE(TryEncodeDateTimeChecked(2000, 2, 29, 12, 0, 0, 0, value));
    EXPECT_DOUBLE_EQ(value, 36585.5);
    EXPECT_TRUE(TryEncodeDateTimeChecked(1899, 12, 29, 6, 0, 0, 0, value));
    EXPECT_DOUBLE_EQ(value, -1.25);
    struct Case {
        Word y, m, d, h, n, s, ms;
    } invalid[] = {{2000, 2, 30, 0, 0, 0, 0}, {1900, 2, 29, 0, 0, 0, 0}, {0, 1, 1, 0, 0, 0, 0},
                   {10000, 1, 1, 0, 0, 0, 0}, {2000, 13, 1, 0, 0, 0, 0}, {2000, 1, 1, 24, 0, 0, 0},
                   {2000, 1, 1, 0, 60, 0, 0}, {2000, 1, 1, 0, 0, 60, 0}, {2000, 1, 1, 0, 0, 0, 1000}};
    for (const auto& c : invalid) {
        EXPECT_FALSE(TryEncodeDateTimeChecked(c.y, c.m, c.d, c.h, c.n, c.s, c.ms, value));
        try {
            EncodeDateTimeChecked(c.y, c.m, c.d, c.h, c.n, c.s, c.ms);
            ADD_FAILURE();
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), u"Invalid argument to date encode");
        }
    }
}

TEST(MemUtilsVariants, VariantsEqual) {
    const Variant empty, null = Null();
    const TBytes ab = {1, 2}, abc = {1, 2, 3};
    struct Case {
        Variant a, b;
        bool equal;
    } cases[] = {
        {Variant(u"abc"), Variant(AnsiString("abc")), true},
        {Variant(u"abc"), Variant(u"ABC"), false},  // exact, not case-insensitive
        {Variant(AnsiString("x")), Variant(u"x"), true},
        {null, null, true},
        {null, Variant(u""), false},
        {null, Variant(0), false},
        {Variant(u""), empty, true},
        {empty, Variant(AnsiString("")), true},
        {empty, empty, true},
        {Variant(ab), Variant(ab), true},
        {Variant(ab), Variant(abc), false},
        {Variant(ab), empty, false},
        {Variant(3), Variant(3.0), true},
        {Variant(3), Variant(4), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(&c - cases);
        EXPECT_EQ(VariantsEqual(c.a, c.b), c.equal);
        EXPECT_EQ(VariantsEqual(c.b, c.a), c.equal);
    }
}

TEST(MemUtilsBuffers, ZeroTerminatedStringsAndCopies) {
    char a[] = "ab  \0\0";
    TrimAnsiZStr(a, 6);
    EXPECT_EQ(std::memcmp(a, "ab\0\0\0\0", 6), 0);
    char16_t w[] = u"x y  ";
    TrimWideZStr(w);
    EXPECT_EQ(std::u16string(w), u"x y");
    EXPECT_EQ(WideZStrLength(w), 3);
    EXPECT_EQ(WideZStrLength(nullptr), 0);
    char16_t dest[8];
    CopyWideZStr(u"abcdef", dest, 3);
    EXPECT_EQ(std::u16string(dest), u"abc");
    CopyWideZStrFull(u"hello", dest);
    EXPECT_EQ(std::u16string(dest), u"hello");

    TBytes src = {1, 2, 3, 4}, dst(4, 0);
    CopyByteArrayRange(src, 1, dst, 2, 2);
    EXPECT_EQ(dst, (TBytes{0, 0, 2, 3}));
    for (auto [si, di, n] : {std::tuple{3, 0, 2}, {0, 3, 2}, {-1, 0, 1}, {0, 0, -1}}) {
        try {
            CopyByteArrayRange(src, si, dst, di, n);
            ADD_FAILURE();
        } catch (const ERangeError& e) {
            EXPECT_EQ(e.Message(), u"Byte array range out of bounds");
        }
    }
    Byte overlap[] = {1, 2, 3, 4, 5};
    CopyBuffer(overlap, overlap + 1, 4);
    EXPECT_EQ(std::memcmp(overlap, "\x01\x01\x02\x03\x04", 5), 0);
}

TEST(MemUtilsText, LocaleComparisonsWithFixedFlags) {
    SetCollationLocale(u"es-ES");
    EXPECT_EQ(CompareWideText(u"abc", u"ABC"), 0);
    EXPECT_NE(CompareWideTextCase(u"abc", u"ABC"), 0);
    EXPECT_EQ(CompareWideText(u"a", u"b"), -1);
    EXPECT_EQ(CompareWideText(u"b", u"a"), 1);
    EXPECT_EQ(CompareWideTextLen(u"abcX", u"ABCy", 3), 0);
    EXPECT_EQ(CompareWideTextCaseLen(u"abcX", u"abcY", 3), 0);
    EXPECT_EQ(CompareAnsiText("\xF1" "a", "\xD1" "A"), 0);  // n with tilde, code page 1252
    EXPECT_EQ(CompareAnsiTextCase("n", "\xF1"), -1);
    EXPECT_EQ(CompareAnsiZText("x", "X"), 0);
    EXPECT_EQ(CompareAnsiZTextCase(nullptr, "a"), -1);
    // String sort: the hyphen is an ordinary symbol, not ignored.
    EXPECT_NE(CompareWideText(u"coop", u"co-op"), 0);
    SetCollationLocale(u"");
    EXPECT_EQ(QuoteText(u"it's", u'\''), u"'it''s'");
    EXPECT_EQ(DequoteText(u"'it''s'", u'\''), u"it's");
    EXPECT_EQ(VariantToText(Null()), u"");
    EXPECT_EQ(VariantToText(Variant(12)), u"12");
    EXPECT_EQ(FormatText(u"%s=%d", {String(u"n"), 3}), u"n=3");
    EXPECT_TRUE(InheritsFromClass(&*std::make_unique<TStringList>(), TStrings::StaticClass()));
    EXPECT_FALSE(InheritsFromClass(nullptr, TObject::StaticClass()));
}

// --- Compression ----------------------------------------------------------------------------

TBytes Sample(std::size_t n) {
    TBytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<Byte>("abcabcabd"[i % 9]);
    return b;
}

TEST(MemUtilsCompression, CompressBufferWritesAZlibStream) {
    const TBytes source = Sample(5000);
    TBytes dest(6000);
    Cardinal destLen = static_cast<Cardinal>(dest.size());
    EXPECT_EQ(CompressBuffer(dest.data(), destLen, source.data(), 5000), Z_STREAM_END);
    ASSERT_LT(destLen, 5000u);
    TBytes check(5000);
    uLongf checkLen = check.size();
    ASSERT_EQ(uncompress(check.data(), &checkLen, dest.data(), destLen), Z_OK);
    EXPECT_EQ(checkLen, 5000u);
    EXPECT_EQ(check, source);

    TBytes back(5000);
    Cardinal backLen = 5000;
    EXPECT_EQ(UncompressBuffer(back.data(), backLen, dest.data(), destLen), Z_STREAM_END);
    EXPECT_EQ(backLen, 5000u);
    EXPECT_EQ(back, source);
    // The installed routines are these two.
    EXPECT_EQ(CompressProc, &CompressBuffer);
    EXPECT_EQ(UncompressProc, &UncompressBuffer);
    EXPECT_NO_THROW(CheckCompressorLinked());
}

TEST(MemUtilsCompression, TooSmallTargetsAndCorruptStreams) {
    std::mt19937 gen(3);
    TBytes noise(2000);
    for (auto& b : noise) b = static_cast<Byte>(gen());
    TBytes dest(100);
    Cardinal destLen = 100;
    try {
        CompressBuffer(dest.data(), destLen, noise.data(), 2000);
        ADD_FAILURE();
    } catch (const ECompressionError& e) {
        EXPECT_EQ(e.Message(), u"ZLib error: target buffer may be too small");
    }

    const TBytes source = Sample(3000);
    TBytes packed(4000);
    Cardinal packedLen = 4000;
    CompressBuffer(packed.data(), packedLen, source.data(), 3000);
    TBytes out(3000);
    struct Case {
        const char* name;
        TBytes stream;
        Cardinal capacity;
    } cases[] = {
        {"not zlib at all", TBytes{1, 2, 3, 4, 5, 6, 7, 8}, 3000},
        {"bad checksum", [&] { TBytes s(packed.begin(), packed.begin() + packedLen); s.back() ^= 1; return s; }(), 3000},
        {"output too small", TBytes(packed.begin(), packed.begin() + packedLen), 100},
        {"truncated", TBytes(packed.begin(), packed.begin() + packedLen / 2), 3000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Cardinal len = c.capacity;
        EXPECT_THROW(UncompressBuffer(out.data(), len, c.stream.data(), static_cast<Cardinal>(c.stream.size())),
                     EDecompressionError);
    }
}

TEST(MemUtilsCompression, EmptySlotsAreReported) {
    const auto saved = UncompressProc;
    UncompressProc = nullptr;
    try {
        CheckCompressorLinked();
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"Uncompressor function is not linked");
    }
    Cardinal len = 0;
    EXPECT_THROW(UncompressData(nullptr, len, nullptr, 0), EAssertionFailed);
    UncompressProc = saved;
}

}  // namespace
