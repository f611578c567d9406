/*
 * Tests the byte form of variants in a stream, their ordering and equality, and their conversion
 * to text and bytes. Written and ReadFrom run a value through a memory stream in either direction,
 * so a test can compare exact bytes, round trips or the errors raised for damaged input. An item
 * starts with a type byte that decides what follows, and an array nests further items. The plain
 * field routines write no type byte, so fields must be read in the order they were written.
 */
#include "controls/core/cxVariants.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Streams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using TByteList = std::vector<Byte>;

// Copies the bytes out, because the memory belongs to the stream and goes with it.
TByteList Written(const Variant& V) {
    TMemoryStream s;
    WriteVariantToStream(&s, V);
    const auto* p = static_cast<const Byte*>(s.Memory());
    return TByteList(p, p + s.Size());
}

Variant ReadFrom(const TByteList& bytes) {
    TMemoryStream s;
    if (!bytes.empty()) s.WriteBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
    s.SetPosition(0);
    Variant v = ReadVariantFromStream(&s);
    EXPECT_EQ(s.Position(), s.Size()) << "the whole item is read";
    return v;
}

}  // namespace

TEST(VariantStream, IntegersTakeTheSmallestForm) {
    struct TCase {
        Variant value;
        // The type byte, then the value with its low byte first. The value picks the form, not the
        // variant's own kind: an unsigned 200 does not fit a signed byte and takes two, 40000
        // (0x9C40) is above 32767 and takes four, and 2^31 is above the largest signed 32-bit
        // integer and takes eight.
        TByteList bytes;
    } cases[] = {
        {Variant(127), {2, 0x7F}},
        {Variant(128), {3, 0x80, 0x00}},
        {Variant(-129), {3, 0x7F, 0xFF}},
        {Variant(40000), {4, 0x40, 0x9C, 0x00, 0x00}},
        {Variant(static_cast<unsigned char>(200)), {3, 200, 0}},
        {Variant(static_cast<long long>(1) << 31), {19, 0, 0, 0, 0x80, 0, 0, 0, 0}},
        {Variant(static_cast<unsigned int>(0xFFFFFFFFu)), {19, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(StringToUtf8(VarToStr(c.value)));
        EXPECT_EQ(Written(c.value), c.bytes);
    }
}

TEST(VariantStream, StringsAndArraysLayOutAsSpecified) {
    // 255 is the longest length that fits the one-byte count after type 6. One more switches to
    // type 12 with a four-byte count, where 256 is 0, 1, 0, 0.
    EXPECT_EQ(Written(Variant(AnsiString(255, 'x')))[0], 6);
    const TByteList longString = Written(Variant(AnsiString(256, 'x')));
    EXPECT_EQ(TByteList(longString.begin(), longString.begin() + 5), (TByteList{12, 0, 1, 0, 0}));
    EXPECT_EQ(longString.size(), 5u + 256u);

    const Variant pair = VarArrayOf({Variant(1), Variant(u"ab")});
    // 1 opens an array and 2, 2 is its count, itself written as a small integer. 2, 1 is the first
    // element. 18 starts a wide string: a four-byte count of 2 characters, then two bytes for
    // each.
    const TByteList expected{1, 2, 2, 2, 1, 18, 2, 0, 0, 0, 'a', 0, 'b', 0};
    EXPECT_EQ(Written(pair), expected);
    const Variant back = ReadFrom(expected);
    ASSERT_TRUE(VarIsArray(back));
    EXPECT_EQ(VarArrayLowBound(back, 1), 0);
    EXPECT_EQ(VarArrayHighBound(back, 1), 1);
    EXPECT_EQ(VarType(VarArrayGet(back, {0})), varShortInt);
    EXPECT_EQ(VarType(VarArrayGet(back, {1})), varOleStr);
    EXPECT_EQ(VarArrayGet(back, {1}).AsString(), u"ab");

    Byte one[10];
    // In the 80-bit format the leading 1 of the mantissa is stored, hence 0x80 in the eighth byte;
    // the exponent is biased by 16383, hence 0x3FFF in the last two.
    DoubleToExtended80(1.0, one);
    EXPECT_EQ(TByteList(one, one + 10), (TByteList{0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}));
}

TEST(VariantStream, RoundTripsKeepValuesWithTheKindsTheyReadBackAs) {
    const Variant nested = VarArrayOf({Variant(1), VarArrayOf({Variant(u"x"), Null()}), Unassigned()});
    struct TCase {
        const char* name;
        Variant value;
        // The kind may change while the value stays: 60000 is too large for a signed 16-bit
        // integer and becomes varInteger, a Unicode string reads back as varOleStr, and an
        // unsigned 64-bit value comes back as text.
        TVarType readKind;
    } cases[] = {
        {"empty", Unassigned(), varEmpty},
        {"null", Null(), varNull},
        {"byte", Variant(static_cast<unsigned char>(5)), varShortInt},
        {"word", Variant(static_cast<unsigned short>(60000)), varInteger},
        {"int64", Variant(static_cast<long long>(-5000000000LL)), varInt64},
        {"single", Variant(1.5f), varSingle},
        {"double", Variant(0.1), varDouble},
        {"tiny double", Variant(std::numeric_limits<double>::denorm_min()), varDouble},
        {"currency", Variant(Currency::FromRaw(-123456789)), varCurrency},
        {"date", VarFromDateTime(45000.75), varDate},
        {"ole string", VarFromOleStr(u"olé"), varOleStr},
        {"unicode string", Variant(u"ñandú"), varOleStr},
        {"true", Variant(true), varBoolean},
        {"false", Variant(false), varBoolean},
        {"ansi string", Variant(AnsiString("abc\xE9")), varString},
        {"empty ansi string", Variant(AnsiString()), varString},
        {"uint64 as text", Variant(static_cast<unsigned long long>(18446744073709551615ULL)), varString},
        {"time stamp as date", VarSQLTimeStampCreate(TDateTime(45000.5)), varDate},
        {"nested array", nested, TVarType(varArray | varVariant)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Variant back = ReadFrom(Written(c.value));
        EXPECT_EQ(VarType(back), c.readKind);
        EXPECT_EQ(VarCompareValues(back, c.value), 0);
    }
    EXPECT_EQ(VarToStr(ReadFrom(Written(Variant(static_cast<unsigned long long>(18446744073709551615ULL))))),
              u"18446744073709551615");
    for (double d : {0.0, -0.0, 1e308, -2.5e-310, std::numeric_limits<double>::infinity()}) {
        Byte bytes[10];
        DoubleToExtended80(d, bytes);
        const double back = Extended80ToDouble(bytes);
        // Compared as bits because -0.0 == 0.0 would hide a lost sign. Extended has more mantissa
        // and exponent bits than double, so even the subnormal -2.5e-310 comes through exactly.
        EXPECT_EQ(std::bit_cast<UInt64>(back), std::bit_cast<UInt64>(d)) << d;
    }
}

TEST(VariantStream, WritesWithoutAFormRaiseTheWriteError) {
    TMemoryStream s;
    // A two-dimensional array has no stream form, since the array layout holds a single count; nor
    // does an interface.
    const Variant square = VarArrayCreate({0, 1, 0, 1}, varVariant);
    for (const Variant& v : {square, Variant(TInterfacePtr<IInterface>())}) {
        try {
            WriteVariantToStream(&s, v);
            ADD_FAILURE() << "written";
        } catch (const EWriteError& e) {
            EXPECT_EQ(e.Message(), u"Stream write error");
        }
    }
}

TEST(VariantStream, DamagedStreamsAreRefusedWithoutReadingPastTheEnd) {
    TByteList deep;
    // Forty arrays, each with a count of one whose element is the next array, so the depth grows
    // without any count running past the data.
    for (int i = 0; i < 40; ++i) deep.insert(deep.end(), {1, 2, 1});
    deep.push_back(13);
    struct TCase {
        const char* name;
        // Some counts promise more than is there: {6, 5, 'a'} claims five bytes and holds one, and
        // the odd wide string needs four bytes for its two characters and has three. Counts are
        // signed, so a one-byte 0xFF is -1 and has to be refused as well.
        TByteList bytes;
    } cases[] = {
        {"empty stream", {}},
        {"unknown type byte", {7}},
        {"type byte above the table", {20, 0}},
        {"array count beyond the data", {1, 4, 0xFF, 0xFF, 0, 0, 13}},
        {"negative array count", {1, 2, 0xFF}},
        {"huge array count in eight bytes", {1, 19, 0, 0, 0, 0, 0, 0, 0, 0x7F}},
        {"negative long string length", {12, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"long string length beyond the data", {12, 10, 0, 0, 0, 'a', 'b'}},
        {"short string cut short", {6, 5, 'a'}},
        {"huge wide string count", {18, 0xFF, 0xFF, 0xFF, 0x7F, 'a', 0}},
        {"odd wide string bytes", {18, 2, 0, 0, 0, 'a', 0, 'b'}},
        {"negative wide string count", {18, 0, 0, 0, 0x80}},
        {"deep nesting", deep},
        {"cut extended", {5, 0, 0, 0, 0}},
        {"cut array element", {1, 2, 2, 2, 1}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TMemoryStream s;
        if (!c.bytes.empty()) s.WriteBuffer(c.bytes.data(), static_cast<Integer>(c.bytes.size()));
        s.SetPosition(0);
        try {
            ReadVariantFromStream(&s);
            ADD_FAILURE() << "read";
        } catch (const EReadError& e) {
            EXPECT_EQ(e.Message(), u"Stream read error");
        }
        EXPECT_LE(s.Position(), s.Size());
    }
    // Every prefix of a valid stream is refused too.
    const TByteList whole = Written(VarArrayOf({Variant(1), Variant(u"ab"), Variant(2.5), VarArrayOf({Null()})}));
    // Stops short of the full size, which is valid; 0 stands for an empty stream.
    for (std::size_t n = 0; n < whole.size(); ++n) {
        TMemoryStream s;
        if (n) s.WriteBuffer(whole.data(), static_cast<Integer>(n));
        s.SetPosition(0);
        EXPECT_THROW(ReadVariantFromStream(&s), EReadError) << n;
    }
}

TEST(VariantStream, PlainFields) {
    TMemoryStream s;
    WriteAnsiStringToStream(&s, "ab");
    WriteWideStringToStream(&s, u"ñ");
    WriteBooleanProc(&s, true);
    WriteFloatProc(&s, -2.5);
    WriteSingleProc(&s, 0.25f);
    WriteCurrencyProc(&s, Currency::FromRaw(12345));
    WriteDateTimeProc(&s, 1.5);
    WriteIntegerProc(&s, -7);
    WriteInt64Proc(&s, 1LL << 40);
    WriteSmallIntProc(&s, -2);
    WriteWordProc(&s, 65535);
    // Strings take a four-byte count plus their data, and "ñ" is one two-byte character; a float
    // takes the 10 bytes of the extended format. The sum is 59.
    EXPECT_EQ(s.Size(), (4 + 2) + (4 + 2) + 1 + 10 + 4 + 8 + 8 + 4 + 8 + 2 + 2);
    s.SetPosition(0);
    EXPECT_EQ(ReadAnsiStringFromStream(&s), "ab");
    EXPECT_EQ(ReadWideStringFromStream(&s), u"ñ");
    EXPECT_TRUE(ReadBooleanFunc(&s));
    EXPECT_EQ(ReadFloatFunc(&s), -2.5);
    EXPECT_EQ(ReadSingleFunc(&s), 0.25f);
    EXPECT_EQ(ReadCurrencyFunc(&s).Raw(), 12345);
    EXPECT_EQ(ReadDateTimeFunc(&s), 1.5);
    EXPECT_EQ(ReadIntegerFunc(&s), -7);
    EXPECT_EQ(ReadInt64Func(&s), 1LL << 40);
    EXPECT_EQ(ReadSmallIntFunc(&s), -2);
    EXPECT_EQ(ReadWordFunc(&s), 65535);

    TMemoryStream bad;
    WriteIntegerProc(&bad, 1000);  // a byte count with nothing after it
    bad.SetPosition(0);
    EXPECT_THROW(ReadAnsiStringFromStream(&bad), EReadError);
    bad.SetPosition(0);
    EXPECT_THROW(ReadWideStringFromStream(&bad), EReadError);
}

TEST(VariantCompare, OrdersEveryKind) {
    struct TCase {
        const char* name;
        Variant a, b;
        // Just the sign is compared. The order seen here runs empty, null, plain values, arrays.
        // 10 against the text "9" goes by number; by text "10" would come first.
        int sign;
    } cases[] = {
        {"empty, empty", Unassigned(), Unassigned(), 0},
        {"empty before null", Unassigned(), Null(), -1},
        {"null after empty", Null(), Unassigned(), 1},
        {"null, null", Null(), Null(), 0},
        {"null before a value", Null(), Variant(-5), -1},
        {"a value after null", Variant(u""), Null(), 1},
        {"numbers", Variant(2), Variant(10), -1},
        {"number and text", Variant(10), Variant(u"9"), 1},
        {"equal across kinds", Variant(3), Variant(3.0), 0},
        {"texts", Variant(u"b"), Variant(u"a"), 1},
        {"text that is no number", Variant(u"abc"), Variant(1), -1},
        {"shorter array first", VarArrayOf({1, 2, 3}), VarArrayOf({1, 2, 3, 4}), -1},
        {"arrays element-wise", VarArrayOf({1, 5}), VarArrayOf({1, 4}), 1},
        {"equal arrays", VarArrayOf({1, u"x"}), VarArrayOf({1, u"x"}), 0},
        {"array after a value", VarArrayOf({1}), Variant(100), 1},
        {"a value before an array", Null(), VarArrayOf({1}), -1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Integer r = VarCompareValues(c.a, c.b);
        EXPECT_EQ((r > 0) - (r < 0), c.sign);
        EXPECT_EQ(VarEqualValues(c.a, c.b), c.sign == 0);
    }
    EXPECT_EQ(VarCompareValues(VarArrayOf({1, 2, 3}), VarArrayOf({1, 2, 3, 4})), -1);
}

TEST(VariantCompare, EqualityWithBooleansComparesTexts) {
    EXPECT_TRUE(VarIsEqualEx(Variant(true), Variant(u"True")));
    EXPECT_FALSE(VarIsEqualEx(Variant(true), Variant(u"true!")));
    // Null matches no boolean, not even false, but does match another null.
    EXPECT_FALSE(VarIsEqualEx(Variant(true), Null()));
    EXPECT_FALSE(VarIsEqualEx(Null(), Variant(false)));
    EXPECT_TRUE(VarIsEqualEx(Null(), Null()));
    EXPECT_TRUE(VarIsEqualEx(Variant(2), Variant(2.0)));
}

TEST(VariantRoutines, TypeTestsAndTexts) {
    EXPECT_TRUE(VarHoldsDate(VarFromDateTime(1.0)));
    EXPECT_TRUE(VarHoldsDate(VarSQLTimeStampCreate(TDateTime(1.0))));
    // The same number without a date kind is no date: these tests go by kind, not by value.
    EXPECT_FALSE(VarHoldsDate(Variant(1.0)));
    EXPECT_TRUE(VarHoldsNumber(Variant(1)));
    EXPECT_TRUE(VarHoldsNumber(VarFMTBcdCreate(1.5)));
    EXPECT_FALSE(VarHoldsNumber(Variant(u"1")));
    EXPECT_TRUE(VarIsNullOrEmptyText(Null()));
    EXPECT_TRUE(VarIsNullOrEmptyText(Variant(u"")));
    // Unlike null, an unassigned variant does not count as empty text.
    EXPECT_FALSE(VarIsNullOrEmptyText(Unassigned()));
    EXPECT_FALSE(VarIsNullOrEmptyText(Variant(u" ")));
    EXPECT_TRUE(VarIsBlobData(Variant(AnsiString("x"))));
    EXPECT_TRUE(VarIsBlobData(VarArrayFromBytes({1, 2})));
    EXPECT_FALSE(VarIsBlobData(VarArrayCreate({0, 1, 0, 1}, varVariant)));
    EXPECT_FALSE(VarIsBlobData(Variant(5)));

    // The length 3 is given because the zero byte would otherwise end the string after "A".
    EXPECT_EQ(VariantToAnsiBytes(VarArrayFromBytes({0x41, 0x00, 0xE9})), AnsiString("A\0\xE9", 3));
    EXPECT_EQ(VariantToAnsiBytes(Variant(AnsiString("\x80\x81"))), "\x80\x81");
    // é and € become 0xE9 and 0x80, as in Windows-1252, and the byte array below goes back the
    // same way.
    EXPECT_EQ(VariantToAnsiBytes(Variant(u"é€")), "\xE9\x80");
    EXPECT_EQ(VariantToAnsiBytes(Variant(12)), "12");
    EXPECT_EQ(VariantToWideText(Variant(u"ñ")), u"ñ");
    EXPECT_EQ(VariantToWideText(VarArrayFromBytes({0xE9, 0x80})), u"é€");
    EXPECT_EQ(VariantToUnicodeText(Variant(2.5)), u"2.5");
}
