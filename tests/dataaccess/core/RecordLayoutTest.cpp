/*
 * Exercises the record buffer of the in-memory record set, from the byte layout of fields up to
 * editing a stored record. Field shapes are added to a TMemData, InitFields computes the offsets,
 * and a record buffer is then filled and read back through raw bytes, variants or blob calls.
 * Several tests also look straight into the buffer, which holds the field data first and then one
 * null indicator byte per field. Field numbers passed to the data calls count from 1, while
 * Fields().Items counts from 0. Fields have to be initialised before a record buffer is made,
 * since its size comes from the layout.
 */
#include "RecordTestSupport.h"

#include "dataaccess/core/MemUtils.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/DateTime.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Gives the memory image of a value, so the template argument fixes the width: B<ShortInt>(-5) is
// one byte and B<SmallInt>(-5) is two. The copy is bytewise, so T must be a plain type without
// owned memory.
template <typename T>
TBytes B(T v) {
    TBytes b(sizeof(T));
    std::memcpy(b.data(), &v, sizeof(T));
    return b;
}

// Joins the parts in order with no padding between them. Cat({B<Word>(2), {9, 8, 0, 0}}) is a
// two-byte count followed by four data bytes, the form in which counted byte fields are passed.
TBytes Cat(std::initializer_list<TBytes> parts) {
    TBytes r;
    for (const auto& p : parts) r.insert(r.end(), p.begin(), p.end());
    return r;
}

// The terminating zero is part of the result, so "abc" gives 4 bytes and a comparison also proves
// that the reader wrote the terminator.
TBytes Text(const char* s) { return TBytes(s, s + std::strlen(s) + 1); }

// Sizes are in bytes while the string counts 16-bit units, hence the factor 2. The extra unit is
// the terminator, which c_str() guarantees to be there for the copy.
TBytes WText(const char16_t* s) {
    std::u16string w(s);
    TBytes b((w.size() + 1) * 2);
    std::memcpy(b.data(), w.c_str(), b.size());
    return b;
}

// --- Layout -------------------------------------------------------------------------------------

TEST(RecordLayout, OffsetsIndicatorsAndOddRecordSize) {
    // Offsets are listed in field order. dataSize covers the field data alone; recordSize adds one
    // indicator per field and, if the sum is even, one pad byte.
    struct Case {
        std::vector<TFieldShape> fields;
        std::vector<Integer> offsets;
        Integer dataSize, recordSize;
    };
    // In the second case the integer starts at 1, so numbers are not aligned. The narrow text
    // takes 5 to 8, and the wide text skips byte 9 to start at the even offset 10. That gives 16
    // data bytes, and with 4 indicators 20, which is even, so the record is 21. The first case
    // gets 14 + 3 = 17 and needs no pad.
    const Case cases[] = {
        {{{u"I", dcInt32, 4}, {u"S", dcAnsiString, 4, 3}, {u"W", dcWideString, 6, 2}}, {0, 4, 8}, 14, 17},
        {{{u"B", dcInt8, 1}, {u"I", dcInt32, 4}, {u"S", dcAnsiString, 4, 3}, {u"W", dcWideString, 6, 2}},
         {0, 1, 5, 10}, 16, 21},
        // 8 + 2 indicators is even: one pad byte.
        {{{u"D", dcFloat, 8}, {u"P", dcBlob, PtrSize}}, {0, 8}, 8 + Integer(PtrSize), 8 + Integer(PtrSize) + 3},
    };
    for (const auto& c : cases) {
        TMemData data;
        // With automatic initialisation off, the layout is computed from the fields added by hand.
        data.SetAutoInitFields(false);
        for (const auto& f : c.fields) AddField(data, f);
        data.InitFields();
        for (std::size_t i = 0; i < c.offsets.size(); ++i) EXPECT_EQ(data.Fields().Items(Integer(i))->Offset(), c.offsets[i]);
        EXPECT_EQ(data.DataSize(), c.dataSize);
        EXPECT_EQ(data.RecordSize(), c.recordSize);
        EXPECT_EQ(data.RecordSize() % 2, 1);
        // The odd size belongs to the record only; the slot the block manager gives it is a
        // multiple of the pointer size.
        EXPECT_EQ(data.BlockMan().ItemSize() % Integer(sizeof(Pointer)), 0);
    }
}

// Calculated fields add nothing to the record's data, but their indicators are stored with the
// others. Their offsets go on from the end of the record, so one offset scheme addresses both
// areas.
TEST(RecordLayout, CalculatedAreaFollowsTheRecord) {
    TMemData data;
    data.SetAutoInitFields(false);
    AddField(data, {u"A", dcInt32, 4});
    AddField(data, {u"C1", dcInt8, 1})->SetFieldDescKind(fdkCalculated);
    AddField(data, {u"C2", dcWideString, 4, 1})->SetFieldDescKind(fdkCalculated);
    data.InitFields();
    EXPECT_EQ(data.RecordSize(), 7);                       // 4 + 3 indicators
    EXPECT_EQ(data.Fields().Items(1)->Offset(), 7);
    EXPECT_EQ(data.Fields().Items(2)->Offset(), 8);        // wide text moved to an even offset
    // Counted from the record's end at 7, C1 takes byte 7 and C2 takes 8 to 11, which makes 5
    // bytes.
    EXPECT_EQ(data.CalcRecordSize(), 5);                   // 1 + pad + 4 = 6, even: 7
    // An empty calculated area stays 0.
    TMemData plain;
    plain.SetAutoInitFields(false);
    AddField(plain, {u"A", dcInt32, 4});
    plain.InitFields();
    EXPECT_EQ(plain.CalcRecordSize(), 0);
}

// The two names differ only in case, and the second one gets a suffix, so names are compared
// without regard to case.
TEST(RecordLayout, InitFieldsMakesNamesUniqueAndNullIndicatorsSitAfterTheData) {
    class TDescribed : public TMemData {
    protected:
        // Called from InitFields while automatic initialisation is on, which is how a record set
        // describes its own fields.
        void InternalInitFields() override {
            AddField(*this, {u"X", dcInt32, 4});
            AddField(*this, {u"x", dcInt32, 4});
        }
    };
    int changed = 0;  // outlives the data, whose destruction reports its fields cleared
    TDescribed data;
    data.OnFieldsChanged = [&] { ++changed; };
    data.InitFields();
    EXPECT_EQ(data.Fields().Items(1)->Name(), u"x_1");
    EXPECT_EQ(changed, 1);  // the clearing inside InitFields is silent
    data.Open();
    TRecBuf rec(data);
    auto* bytes = static_cast<Byte*>(rec.Buf());
    // Two 4-byte integers fill bytes 0 to 7, so byte 8 is the indicator of field 1 and byte 9 that
    // of field 2. A value of 1 means null, and a new record starts with both fields null.
    EXPECT_EQ(bytes[8], 1);
    EXPECT_EQ(bytes[9], 1);
    Integer v = 5;
    // Writing a value clears the indicator of that field and must leave its neighbour's alone.
    data.PutField(2, rec, &v);
    EXPECT_EQ(bytes[9], 0);
    EXPECT_EQ(bytes[8], 1);
}

// --- Typed values ---------------------------------------------------------------------------------

struct TTypedCase {
    TFieldShape shape;
    TBytes source;    // what PutField takes
    // Equal to the source in each case but U32: a 32-bit unsigned value is written from 4 bytes
    // and read out as an 8-byte Int64.
    TBytes expected;  // what GetField gives
    Variant variant;  // what GetFieldAsVariant gives
};

// Each case goes through a whole cycle: raw bytes in, raw bytes out, variant out, that variant
// into a second record and out again, and last the field set to null.
TEST(FieldValues, EveryKindRoundTripsThroughPutAndGet) {
    const TDateTime day = EncodeDate(2015, 3, 1);
    const TDateTime noon = EncodeTime(12, 30, 15, 250);
    const TDateTime stamp = day + noon;
    // A date travels as a day number, a time as milliseconds of the day and a date with time as
    // milliseconds in a Double. For 12:30:15.250 the time is 45015 * 1000 + 250 = 45015250.
    const Integer dayNo = DateTimeToTimeStamp(day).Date;
    const Integer msOfDay = DateTimeToTimeStamp(noon).Time;
    const Double msecs = static_cast<Double>(TimeStampToMSecs(DateTimeToTimeStamp(stamp)));
    const TBcd bcd = StrToBcd(u"-12.34");
    TSQLTimeStamp ts{2015, 3, 1, 12, 30, 15, 250};
    const Byte raw[] = {1, 2, 3};

    // The raw form follows the field's size and the variant follows its type: I8W moves two bytes
    // but still yields a signed char. VB passes its whole 4-byte area behind the count, yet the
    // variant holds just the 2 counted bytes.
    const std::vector<TTypedCase> cases = {
        {{u"I8", dcInt8, 1}, B<ShortInt>(-5), B<ShortInt>(-5), Variant(static_cast<signed char>(-5))},
        {{u"I8W", dcInt8, 2}, B<SmallInt>(-5), B<SmallInt>(-5), Variant(static_cast<signed char>(-5))},
        {{u"I16", dcInt16, 2}, B<SmallInt>(-12345), B<SmallInt>(-12345), Variant(short(-12345))},
        {{u"I32", dcInt32, 4}, B<Integer>(-7), B<Integer>(-7), Variant(-7)},
        {{u"F", dcFloat, 8}, B<Double>(2.345678), B<Double>(2.345678), Variant(2.345678)},
        {{u"D", dcDate, 8}, B<Integer>(dayNo), B<Integer>(dayNo), Variant::FromDate(day)},
        {{u"T", dcTime, 8}, B<Integer>(msOfDay), B<Integer>(msOfDay), Variant::FromDate(noon)},
        {{u"DT", dcDateTime, 8}, B<Double>(msecs), B<Double>(msecs), Variant::FromDate(stamp)},
        {{u"U16", dcUInt16, 2}, B<Word>(65535), B<Word>(65535), Variant(static_cast<unsigned short>(65535))},
        {{u"BOOL", dcBoolean, 2}, B<Word>(1), B<Word>(1), Variant(true)},
        {{u"I64", dcInt64, 8}, B<Int64>(-9000000000LL), B<Int64>(-9000000000LL), Variant(-9000000000LL)},
        {{u"CUR", dcCurrency, 8}, B<Double>(12.5), B<Double>(12.5), Variant(12.5)},
        {{u"U32", dcUInt32, 4}, B<Cardinal>(4000000000u), B<Int64>(4000000000LL), Variant(4000000000u)},
        {{u"BCD", dcBCD, 8}, B<Int64>(123456), B<Int64>(123456), Variant(Currency::FromRaw(123456))},
        {{u"FMT", dcFMTBCD, 34}, B<TBcd>(bcd), B<TBcd>(bcd), VarFMTBcdCreate(bcd)},
        {{u"TS", dcSQLTimeStamp, 16}, B<TSQLTimeStamp>(ts), B<TSQLTimeStamp>(ts), VarSQLTimeStampCreate(ts)},
        {{u"BY", dcBytes, 3, 3}, TBytes(raw, raw + 3), TBytes(raw, raw + 3), Variant(TBytes(raw, raw + 3))},
        {{u"VB", dcVarBytes, 6, 4}, Cat({B<Word>(2), {9, 8, 0, 0}}), Cat({B<Word>(2), {9, 8, 0, 0}}), Variant(TBytes{9, 8})},
        {{u"VBR", dcVarBytesRef, PtrSize, 10}, Cat({B<Word>(3), {7, 6, 5}}), Cat({B<Word>(3), {7, 6, 5}}),
         Variant(TBytes{7, 6, 5})},
        {{u"S", dcAnsiString, 6, 5}, Text("abc"), Text("abc"), Variant(AnsiString("abc"))},
        {{u"G", dcGuid, 39, 38}, Text("{0000}"), Text("{0000}"), Variant(AnsiString("{0000}"))},
        {{u"W", dcWideString, 8, 3}, WText(u"ñá"), WText(u"ñá"), Variant(String(u"ñá"))},
        {{u"SR", dcAnsiStringRef, PtrSize, 10}, Text("heap"), Text("heap"), Variant(AnsiString("heap"))},
        {{u"WR", dcWideStringRef, PtrSize, 10}, WText(u"montaña"), WText(u"montaña"), Variant(String(u"montaña"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.shape.DataType << " size " << c.shape.Size);
        auto data = MakeData({c.shape});
        TRecBuf rec(*data);
        data->PutField(1, rec, c.source.data());
        // The destination has 8 spare bytes filled with 0xEE. If GetField writes more than the
        // expected length, the first spare byte changes and the check below fails.
        TBytes out(c.expected.size() + 8, 0xEE);
        // Starts as true so that the test fails unless GetField itself reports a value.
        bool blank = true;
        data->GetField(1, rec, out.data(), blank);
        EXPECT_FALSE(blank);
        EXPECT_EQ(TBytes(out.begin(), out.begin() + Integer(c.expected.size())), c.expected);
        EXPECT_EQ(out[c.expected.size()], 0xEE);
        Variant v;
        data->GetFieldAsVariant(1, rec, v);
        // The default text is for the failure message alone, for variants such as byte arrays that
        // have no string form.
        EXPECT_TRUE(VariantsEqual(v, c.variant)) << StringToUtf8(VarToStrDef(v, u"<array>"));
        // The variant written back gives the same stored value.
        TRecBuf again(*data);
        // The last argument marks the value as coming from the database, which exempts floats from
        // rounding to the field's scale.
        data->PutFieldAsVariant(1, again, v, true);
        Variant back;
        data->GetFieldAsVariant(1, again, back);
        EXPECT_TRUE(VariantsEqual(back, c.variant));
        // Null has to win over the value written before, whatever the type keeps in the buffer or
        // on the heap.
        data->SetNull(1, rec, true);
        data->GetFieldAsVariant(1, rec, v);
        EXPECT_TRUE(VarIsNull(v));
    }
}

TEST(FieldValues, FloatsAreRoundedToScaleUnlessTheyComeFromTheDatabase) {
    struct Case {
        Word scale;
        bool database;
        Double expected;
    };
    // Scale 2 turns 2.345678 into 2.35. Scale 0 means that no rounding is set, not rounding to
    // whole numbers, so the value stays as it is.
    const Case cases[] = {{2, false, 2.35}, {2, true, 2.345678}, {0, false, 2.345678}};
    for (const auto& c : cases) {
        auto data = MakeData({{u"F", dcFloat, 8, 0, c.scale}});
        TRecBuf rec(*data);
        const Double v = 2.345678;
        data->PutField(1, rec, &v, c.database);
        Double out = 0;
        bool blank;
        data->GetField(1, rec, &out, blank);
        EXPECT_DOUBLE_EQ(out, c.expected) << c.scale << c.database;
    }
}

// With empty strings disabled, storing an empty text leaves the field null; with them enabled the
// field holds a text of length 0 and is not null. The rule is the same for inline and heap text,
// narrow and wide.
TEST(FieldValues, EmptyTextIsNullUnlessEmptyStringsAreEnabled) {
    const TFieldShape shapes[] = {{u"S", dcAnsiString, 6, 5},
                                {u"SR", dcAnsiStringRef, PtrSize, 5},
                                {u"W", dcWideString, 12, 5},
                                {u"WR", dcWideStringRef, PtrSize, 5}};
    // Two zero units end the text at once for both character widths, so one source serves all four
    // shapes.
    const WideChar empty[2] = {0, 0};
    for (const auto& shape : shapes) {
        for (bool enable : {false, true}) {
            auto data = MakeData({shape});
            data->SetEnableEmptyStrings(enable);
            TRecBuf rec(*data);
            data->PutField(1, rec, empty);
            EXPECT_EQ(data->GetNull(1, rec), !enable) << shape.DataType;
        }
    }
}

// A text longer than the field never reaches past the destination the field's length sizes.
TEST(FieldValues, HeapTextIsBoundedByTheFieldLength) {
    for (Word type : {dcAnsiStringRef, dcWideStringRef}) {
        // Bytes per character. A field of length 4 needs a destination of 5 * unit bytes: 5 for
        // narrow text and 10 for wide, terminator included.
        const Integer unit = type == dcAnsiStringRef ? 1 : 2;
        auto data = MakeData({{u"R", type, PtrSize, 4}});
        TRecBuf rec(*data);
        // Stored through the field: cut to its length.
        const std::u16string wlong = u"abcdefghij";
        const std::string alone = "abcdefghij";
        const void* src = unit == 1 ? static_cast<const void*>(alone.c_str()) : wlong.c_str();
        data->PutField(1, rec, src);
        Pointer stored;
        // The record holds just a pointer to the heap text, and as this is the first field the
        // pointer is at offset 0.
        std::memcpy(&stored, static_cast<Byte*>(rec.Buf()) + 0, sizeof(Pointer));
        // Four characters and the terminator, with 8 bytes left over for whatever the heap adds to
        // a buffer.
        EXPECT_LE(TStringHeap::BufSize(stored), 5 * unit + 8);
        // Put there by a server layer at full length: the read is still cut.
        data->StringHeap()->DisposeBuf(stored);
        Pointer longText = unit == 1 ? data->StringHeap()->AllocStr(alone.c_str())
                                     : data->StringHeap()->AllocWideStr(wlong.c_str());
        std::memcpy(static_cast<Byte*>(rec.Buf()), &longText, sizeof(Pointer));
        std::vector<Byte> out(5 * unit + 16, 0xEE);
        bool blank;
        data->GetField(1, rec, out.data(), blank);
        // The first byte past the cut text and its terminator. It must still hold the filler
        // although the stored text has 10 characters.
        EXPECT_EQ(out[5 * unit], 0xEE);
        if (unit == 1)
            EXPECT_STREQ(reinterpret_cast<char*>(out.data()), "abcd");
        else
            EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(out.data())), u"abcd");
        Variant v;
        data->GetFieldAsVariant(1, rec, v);
        EXPECT_EQ(VarToStr(v), u"abcdefghij");  // the variant view has no destination to overrun
    }
}

// The fixed flag of the field decides which option applies: trimFixed for fixed fields, trimVar
// for the others. The last case shows that the option for the other kind has no effect, as its
// blanks stay.
TEST(FieldValues, TrimOptionsCutTrailingBlanks) {
    struct Case {
        bool fixed, trimFixed, trimVar;
        const char* expected;
    };
    const Case cases[] = {{false, false, false, "ab  "}, {false, false, true, "ab"}, {false, true, false, "ab  "},
                          {true, true, false, "ab"},     {true, false, true, "ab  "}};
    for (const auto& c : cases) {
        auto data = MakeData({{u"S", dcAnsiString, 7, 6}});
        data->Fields().Items(0)->SetFixed(c.fixed);
        data->SetTrimFixedChar(c.trimFixed);
        data->SetTrimVarChar(c.trimVar);
        TRecBuf rec(*data);
        data->PutField(1, rec, "ab  ");
        char out[8] = {};
        bool blank;
        data->GetField(1, rec, out, blank);
        EXPECT_STREQ(out, c.expected);
        Variant v;
        data->GetFieldAsVariant(1, rec, v);
        EXPECT_EQ(v.AsAnsiString(), c.expected);
    }
}

TEST(FieldValues, LineFeedsBecomeCrLfWhenTheRecordSetAsks) {
    // The record set asks for the conversion through this override; the plain TMemData used
    // further down gives the contrast.
    class TEolData : public TMemData {
    protected:
        bool GetConvertEOL() override { return true; }
    };
    TEolData data;
    data.SetAutoInitFields(false);
    AddField(data, {u"S", dcAnsiString, 11, 10});
    AddField(data, {u"SR", dcAnsiStringRef, PtrSize, 6});
    data.InitFields();
    TRecBuf rec(data);
    // The lone line feed gets a carriage return, while the pair that is already complete must not
    // get a second one. The text grows from 6 to 7 characters on reading.
    data.PutField(1, rec, "a\nb\r\nc");
    data.PutField(2, rec, "ab\nc");
    char out[16];
    std::memset(out, 0x7F, sizeof out);
    bool blank;
    data.GetField(1, rec, out, blank);
    EXPECT_STREQ(out, "a\r\nb\r\nc");
    std::memset(out, 0x7F, sizeof out);
    data.GetField(2, rec, out, blank);
    EXPECT_STREQ(out, "ab\r\nc");
    // The field has length 6, so its destination is 7 bytes, 0 to 6. Byte 7 is the first one
    // outside it and must keep the filler, even though the text grew during the read.
    EXPECT_EQ(out[7], 0x7F);
    // Texts without a line feed, and every text of a record set that does not ask, are read
    // as stored: whole up to the field's length, terminated, nothing written past it.
    TMemData plain;
    plain.SetAutoInitFields(false);
    AddField(plain, {u"S", dcAnsiString, 11, 10});
    plain.InitFields();
    TRecBuf plainRec(plain);
    // A lone carriage return is no line feed, so "a\rb" stays as it is even in the converting
    // record set. The 10-character text fills the field completely and leaves room for just the
    // terminator.
    const struct {
        TData* data;
        void* rec;
        const char* stored;
    } cases[] = {{&data, rec, "abcdefghij"}, {&data, rec, "a\rb"}, {&plain, plainRec, "a\nb\n"},
                 {&plain, plainRec, "abcdefghij"}, {&plain, plainRec, "a"}};
    for (const auto& c : cases) {
        c.data->PutField(1, c.rec, c.stored);
        std::memset(out, 0x7F, sizeof out);
        c.data->GetField(1, c.rec, out, blank);
        EXPECT_STREQ(out, c.stored);
        // The byte right after the terminator must be untouched, so the read neither pads the
        // destination nor copies the whole field.
        EXPECT_EQ(out[std::strlen(c.stored) + 1], 0x7F) << c.stored;
    }
}

TEST(FieldValues, DatesConvertBetweenTheirFormats) {
    auto data = MakeData({{u"DT", dcDateTime, 8}});
    const TDateTime value = EncodeDateTime(1999, 12, 31, 23, 59, 58, 999);
    Byte buf[8];
    // These two calls take a buffer that holds a TDateTime in its 8 bytes, not the milliseconds
    // that PutField and GetField exchange for this type.
    std::memcpy(buf, &value, 8);
    Double ms;
    Integer time, day;
    Double same;
    TFieldDesc* f = data->Fields().Items(0);
    // The destination type depends on the format: a Double for dfMSecs and dfDateTime, an Integer
    // for dfTime and dfDate.
    data->GetDateFromBuf(buf, f, &ms, dfMSecs);
    data->GetDateFromBuf(buf, f, &time, dfTime);
    data->GetDateFromBuf(buf, f, &day, dfDate);
    data->GetDateFromBuf(buf, f, &same, dfDateTime);
    // 23:59:58 is 86398 seconds, so the expected value is 86398999 milliseconds.
    EXPECT_EQ(time, ((23 * 60 + 59) * 60 + 58) * 1000 + 999);
    EXPECT_EQ(day, DateTimeToTimeStamp(EncodeDate(1999, 12, 31)).Date);
    EXPECT_EQ(same, value);
    Byte back[8];
    data->PutDateToBuf(back, f, &ms, dfMSecs);
    // The unit is a day, so 1e-9 is less than a tenth of a millisecond: float noise passes, an
    // error of one millisecond does not.
    EXPECT_NEAR(*reinterpret_cast<Double*>(back) - value, 0, 1e-9);
    data->PutDateToBuf(back, f, &time, dfTime);
    // A time alone carries no day, so the result is just the fraction of the day.
    EXPECT_NEAR(*reinterpret_cast<Double*>(back), EncodeTime(23, 59, 58, 999), 1e-9);
    // A day number of 0 is no timestamp.
    const Integer zero = 0;
    EXPECT_THROW(data->PutDateToBuf(back, f, &zero, dfDate), EConvertError);
}

// With one field the valid number is 1. Both 0 and one past the end must fail before the buffer is
// touched.
TEST(FieldValues, FieldNumbersOutOfRangeAreAssertionFailures) {
    auto data = MakeData({{u"I", dcInt32, 4}});
    TRecBuf rec(*data);
    Integer out;
    bool blank;
    EXPECT_THROW(data->GetField(0, rec, &out, blank), EAssertionFailed);
    EXPECT_THROW(data->GetField(2, rec, &out, blank), EAssertionFailed);
    EXPECT_THROW(data->GetNull(0, rec), EAssertionFailed);
    EXPECT_THROW(data->GetNull(2, rec), EAssertionFailed);
    EXPECT_THROW(data->SetNull(2, rec, true), EAssertionFailed);
}

// A record set that keeps its null state elsewhere is asked both by GetNull and by GetField,
// which has checked the number once already.
TEST(FieldValues, ARecordSetsOwnNullStateIsWhatEveryReadSees) {
    class TOwnNullData : public TMemData {
    public:
        // Starts at 0, which matches no field number, so nothing is null until the test picks a
        // field.
        Word nullField = 0;
        std::vector<Word> asked;
    protected:
        // Gets the number and the field together and checks that they agree. Each call is logged,
        // so the test can tell how often and in which order the record set was asked.
        bool GetNullOf(Word fieldNo, TFieldDesc* field, void*) override {
            EXPECT_EQ(field, Fields().Items(fieldNo - 1));
            asked.push_back(fieldNo);
            return fieldNo == nullField;
        }
    };
    TOwnNullData data;
    data.SetAutoInitFields(false);
    AddField(data, {u"A", dcInt32, 4});
    AddField(data, {u"B", dcInt32, 4});
    data.InitFields();
    TRecBuf rec(data);
    const Integer a = 11, b = 22;
    data.PutField(1, rec, &a);
    data.PutField(2, rec, &b);
    data.nullField = 2;
    // Drops the calls made while the values were stored, so that only the reads below are counted.
    data.asked.clear();
    Integer out = 0;
    bool blank = true;
    data.GetField(1, rec, &out, blank);
    EXPECT_FALSE(blank);
    EXPECT_EQ(out, 11);
    data.GetField(2, rec, &out, blank);
    // Field 2 holds 22 and its indicator was cleared by the write, so only the override can make
    // it blank.
    EXPECT_TRUE(blank) << "GetField bypassed the record set's null state";
    EXPECT_TRUE(data.GetNull(2, rec));
    EXPECT_FALSE(data.GetNull(1, rec));
    // Two GetField calls for 1 and 2, then GetNull for 2 and 1: each read asks exactly once.
    EXPECT_EQ(data.asked, (std::vector<Word>{1, 2, 2, 1}));
    EXPECT_THROW(data.GetNull(3, rec), EAssertionFailed);
    EXPECT_EQ(data.asked.size(), 4u) << "a bad number reached the record set";
}

// --- Variants ------------------------------------------------------------------------------------

// A 16-bit field refuses a value it cannot hold instead of keeping its low 16 bits.
TEST(FieldVariants, SixteenBitFieldsCheckTheRange) {
    struct Case {
        Word type;
        Variant value;
        const char16_t* expected;  // nullptr: range error
    };
    // Both limits are tried with the first value beyond them. Cutting to 16 bits would turn 70000
    // into 4464, 65536 into 0 and -1 into 65535, all of which look like valid values. The largest
    // 64-bit unsigned value guards against passing through a signed type, where it would become
    // -1.
    const Case cases[] = {
        {dcInt16, Variant(32767), u"32767"},    {dcInt16, Variant(-32768), u"-32768"},
        {dcInt16, Variant(32768), nullptr},     {dcInt16, Variant(-32769), nullptr},
        {dcInt16, Variant(70000LL), nullptr},   {dcUInt16, Variant(65535), u"65535"},
        {dcUInt16, Variant(0), u"0"},           {dcUInt16, Variant(65536), nullptr},
        {dcUInt16, Variant(-1), nullptr},       {dcUInt16, Variant(18446744073709551615ULL), nullptr},
    };
    for (const auto& c : cases) {
        auto data = MakeData({{u"N", c.type, 2}});
        TRecBuf rec(*data);
        // Two bytes suit both the signed and the unsigned field, and 7 reads the same in either.
        const SmallInt before = 7;
        data->PutField(1, rec, &before);
        if (!c.expected) {
            try {
                data->PutFieldAsVariant(1, rec, c.value);
                ADD_FAILURE() << "no error for " << VarToStr(c.value).size();
            } catch (const ERangeError& e) {
                EXPECT_EQ(e.Message(), u"Range check error");
            }
            Variant v;
            data->GetFieldAsVariant(1, rec, v);
            EXPECT_EQ(VarToStr(v), u"7");  // the stored value is untouched
            continue;
        }
        data->PutFieldAsVariant(1, rec, c.value);
        Variant v;
        data->GetFieldAsVariant(1, rec, v);
        EXPECT_EQ(VarToStr(v), c.expected);
    }
}

// The 8-bit field (in either of its sizes) and the 32-bit fields refuse a value they cannot
// hold in the same way, whatever the width of the variant: 300 must never become 44.
TEST(FieldVariants, EightAndThirtyTwoBitFieldsCheckTheRange) {
    struct Case {
        Word type;
        // Needed beside the type because an 8-bit field may occupy one byte or two. The wider
        // storage must not widen the range: 128 is refused in both.
        Cardinal size;
        Variant value;
        const char16_t* expected;  // nullptr: range error
    };
    // The values come as integers of several widths, floats and text, since each may take its own
    // way to the field. Cut to 8 bits, 5000000000 would become 0; cut to 32 bits, 4294967296 would
    // too.
    const Case cases[] = {
        {dcInt8, 1, Variant(127), u"127"},
        {dcInt8, 1, Variant(-128), u"-128"},
        {dcInt8, 1, Variant(u"-5"), u"-5"},
        {dcInt8, 1, Variant(128), nullptr},
        {dcInt8, 1, Variant(-129), nullptr},
        {dcInt8, 1, Variant(300), nullptr},
        {dcInt8, 1, Variant(5000000000LL), nullptr},
        {dcInt8, 1, Variant(18446744073709551615ULL), nullptr},
        {dcInt8, 1, Variant(200.0), nullptr},
        {dcInt8, 1, Variant(1e30), nullptr},
        {dcInt8, 1, Variant(u"300"), nullptr},
        {dcInt8, 2, Variant(127), u"127"},
        {dcInt8, 2, Variant(-128), u"-128"},
        {dcInt8, 2, Variant(128), nullptr},
        {dcInt8, 2, Variant(-129), nullptr},
        {dcInt32, 4, Variant(2147483647LL), u"2147483647"},
        {dcInt32, 4, Variant(-2147483648LL), u"-2147483648"},
        {dcInt32, 4, Variant(2147483648LL), nullptr},
        {dcInt32, 4, Variant(-2147483649LL), nullptr},
        {dcInt32, 4, Variant(4294967296ULL), nullptr},
        {dcInt32, 4, Variant(3e9), nullptr},
        {dcUInt32, 4, Variant(4294967295u), u"4294967295"},
        {dcUInt32, 4, Variant(0u), u"0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " size " << c.size << " value "
                                        << StringToUtf8(VarToStr(c.value)));
        auto data = MakeData({{u"N", c.type, c.size}});
        TRecBuf rec(*data);
        const Int64 before = 7;  // little-endian: 7 in every width
        data->PutField(1, rec, &before);
        if (!c.expected) {
            try {
                data->PutFieldAsVariant(1, rec, c.value);
                ADD_FAILURE() << "no error";
            } catch (const ERangeError& e) {
                EXPECT_EQ(e.Message(), u"Range check error");
            } catch (const Exception& e) {
                // Range errors are caught by the handler before this one, so a value refused with
                // another kind of error ends here and fails the test.
                ADD_FAILURE() << "other error: " << StringToUtf8(e.Message());
            }
            Variant v;
            data->GetFieldAsVariant(1, rec, v);
            EXPECT_EQ(VarToStr(v), u"7");  // the stored value is untouched
            continue;
        }
        data->PutFieldAsVariant(1, rec, c.value);
        Variant v;
        data->GetFieldAsVariant(1, rec, v);
        EXPECT_EQ(VarToStr(v), c.expected);
    }
}

TEST(FieldVariants, WritesAcceptOnlyTheirKinds) {
    struct Case {
        TFieldShape shape;
        Variant value;
        bool database;
        const char16_t* expected;  // nullptr: "Cannot convert type"
    };
    // The accepted kinds differ by type: a 32-bit field parses the text "42" but a 16-bit one
    // refuses it, a Boolean refuses the number 1, and a 64-bit field refuses a plain Integer. Text
    // too long for its field is cut without an error, and "2.345" is rounded to 2.35 unless it
    // comes from the database.
    const Case cases[] = {
        {{u"I16", dcInt16, 2}, Variant(u"42"), false, nullptr},
        {{u"I16", dcInt16, 2}, Variant(42), false, u"42"},
        {{u"I32", dcInt32, 4}, Variant(u"42"), false, u"42"},
        {{u"I32", dcInt32, 4}, Variant(true), false, nullptr},
        {{u"F", dcFloat, 8, 0, 2}, Variant(u"2.345"), false, u"2.35"},
        {{u"F", dcFloat, 8, 0, 2}, Variant(u"2.345"), true, u"2.345"},
        {{u"F", dcFloat, 8, 0, 2}, Variant(7), false, u"7"},
        {{u"B", dcBoolean, 2}, Variant(1), false, nullptr},
        {{u"I64", dcInt64, 8}, Variant(5), false, nullptr},
        {{u"U32", dcUInt32, 4}, Variant(5u), false, u"5"},
        {{u"S", dcAnsiString, 4, 3}, Variant(u"abcdef"), false, u"abc"},
        {{u"W", dcWideString, 8, 3}, Variant(u"abcdef"), false, u"abc"},
        {{u"BCD", dcBCD, 8}, Variant(u"1.5"), false, u"1.5"},
        {{u"FMT", dcFMTBCD, 34}, Variant(u"1.25"), false, u"1.25"},
        {{u"OBJ", dcObject, PtrSize}, Variant(1), false, nullptr},
        {{u"CUR", dcCursor, PtrSize}, Variant(1), false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.shape.DataType);
        auto data = MakeData({c.shape});
        TRecBuf rec(*data);
        if (!c.expected) {
            try {
                data->PutFieldAsVariant(1, rec, c.value, c.database);
                ADD_FAILURE() << "no error";
            } catch (const EConvertError& e) {
                EXPECT_EQ(e.Message(), u"Cannot convert type");
            }
            // A refused write leaves the new record's field null, so the indicator is not cleared
            // ahead of the conversion.
            EXPECT_TRUE(data->GetNull(1, rec));
            continue;
        }
        data->PutFieldAsVariant(1, rec, c.value, c.database);
        Variant v;
        data->GetFieldAsVariant(1, rec, v);
        EXPECT_EQ(VarToStr(v), c.expected);
    }
}

TEST(FieldVariants, NullAndUnassignedMakeTheFieldNull) {
    auto data = MakeData({{u"I", dcInt32, 4}});
    TRecBuf rec(*data);
    for (const Variant& empty : {Null(), Unassigned()}) {
        // A value is stored at the start of each round, so the null seen afterwards comes from the
        // empty variant and not from the round before.
        data->PutFieldAsVariant(1, rec, Variant(3));
        EXPECT_FALSE(data->GetNull(1, rec));
        data->PutFieldAsVariant(1, rec, empty);
        EXPECT_TRUE(data->GetNull(1, rec));
    }
}

// Byte arrays, unlike text, are not cut to fit: five bytes for a field of length 4 raise an error
// and the field stays null.
TEST(FieldVariants, ByteValuesAreCheckedAgainstTheFieldLength) {
    auto data = MakeData({{u"BY", dcBytes, 4, 4}, {u"VB", dcVarBytes, 10, 8}});
    TRecBuf rec(*data);
    const Variant five(TBytes{1, 2, 3, 4, 5});
    try {
        data->PutFieldAsVariant(1, rec, five);
        ADD_FAILURE();
    } catch (const EAssertionFailed& e) {
        EXPECT_NE(e.Message().find(u"Invalid data size"), String::npos);
    }
    EXPECT_TRUE(data->GetNull(1, rec));
    EXPECT_THROW(data->PutFieldAsVariant(1, rec, Variant(5)), EAssertionFailed);  // not an array
    data->PutFieldAsVariant(2, rec, five);
    // A counted field starts with a Word holding the number of bytes in use, which is why its size
    // is 10 for a length of 8.
    Word count;
    std::memcpy(&count, static_cast<Byte*>(rec.Buf()) + data->Fields().Items(1)->Offset(), 2);
    EXPECT_EQ(count, 5);
}

TEST(FieldVariants, KindsWithoutAVariantFormRaiseWithTheirCode) {
    auto data = MakeData({{u"BL", dcBlob, PtrSize}, {u"OB", dcObject, PtrSize}});
    TRecBuf rec(*data);
    const Byte one = 1;
    // The blob needs content, because a null field would give a Null variant and never reach the
    // conversion that raises.
    data->WriteBlob(1, rec, 0, 1, &one);
    Variant v;
    try {
        data->GetFieldAsVariant(1, rec, v);
        ADD_FAILURE();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), u"Cannot convert type 13");
    }
    // Nothing was stored in the object field, so its indicator, the second one after the data, is
    // cleared by hand to get past the null check.
    std::memset(static_cast<Byte*>(rec.Buf()) + data->DataSize() + 1, 0, 1);
    EXPECT_THROW(data->GetFieldAsVariant(2, rec, v), EConvertError);
}

TEST(FieldVariants, VariantFieldsKeepTheirValueInAHolder) {
    auto data = MakeData({{u"V", dcVariant, PtrSize}});
    TRecBuf rec(*data);
    data->PutFieldAsVariant(1, rec, Variant(u"hola"));
    Variant v;
    data->GetFieldAsVariant(1, rec, v);
    EXPECT_EQ(VarToStr(v), u"hola");
    TRecBuf copy(*data);
    // The copy gets a holder of its own. Changing the original to 2 afterwards must not show
    // through, so the copy still reads "hola".
    data->CopyComplexFields(rec, copy, false);
    data->PutFieldAsVariant(1, rec, Variant(2));
    // The indicator is carried over separately, as the new record starts out as null and its value
    // would not be read otherwise.
    std::memcpy(static_cast<Byte*>(copy.Buf()) + data->DataSize(), static_cast<Byte*>(rec.Buf()) + data->DataSize(), 1);
    data->GetFieldAsVariant(1, copy, v);
    EXPECT_EQ(VarToStr(v), u"hola");
}

// --- Blobs ----------------------------------------------------------------------------------------

TEST(FieldBlobs, NullStateFollowsTheBlobContent) {
    auto data = MakeData({{u"M", dcMemo, PtrSize}, {u"I", dcInt32, 4}});
    TRecBuf rec(*data);
    auto* bytes = static_cast<Byte*>(rec.Buf());
    EXPECT_TRUE(data->GetNull(1, rec));
    // The text is set on the blob object directly, and the indicator is then forced to null, so
    // content and indicator contradict each other.
    static_cast<TBlob*>(data->GetObject(1, rec))->SetAsAnsiString("text");
    bytes[data->DataSize()] = 1;
    EXPECT_FALSE(data->GetNull(1, rec));  // the content wins and clears the indicator
    EXPECT_EQ(bytes[data->DataSize()], 0);
    data->SetNull(1, rec, true);
    // Setting a blob field to null also empties the blob; otherwise its content would make the
    // field count as not null again.
    EXPECT_EQ(static_cast<TBlob*>(data->GetObject(1, rec))->Size(), 0u);
    try {
        data->GetObject(2, rec);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"Field is not BLOB");
    }
}

TEST(FieldBlobs, WriteReadTruncateAndRollback) {
    auto data = MakeData({{u"B", dcBlob, PtrSize}});
    TRecBuf rec(*data);
    EXPECT_EQ(data->GetBlobSize(1, rec), 0u);
    data->WriteBlob(1, rec, 0, 5, "hello");
    EXPECT_FALSE(data->GetNull(1, rec));
    // Fixes "hello" as the state to go back to. The next write starts at position 5 and appends,
    // so the blob holds 11 bytes while the earlier content stays available.
    static_cast<TBlob*>(data->GetObject(1, rec))->Commit();
    data->WriteBlob(1, rec, 5, 6, " world");
    char out[16] = {};
    // A count of 0 reads everything from the position on.
    EXPECT_EQ(data->ReadBlob(1, rec, 0, 0, out), 11u);
    EXPECT_STREQ(out, "hello world");
    std::memset(out, 0, sizeof out);
    EXPECT_EQ(data->ReadBlob(1, rec, 0, 0, out, true), 5u);  // the content before the change
    EXPECT_EQ(data->GetBlobSize(1, rec, true), 5u);
    data->SetBlobSize(1, rec, 3);
    EXPECT_EQ(data->GetBlobSize(1, rec), 3u);
    // Cutting a blob to nothing makes the field null, with no separate SetNull.
    data->TruncateBlob(1, rec, 0);
    EXPECT_TRUE(data->GetNull(1, rec));
}

// Positions, counts and sizes given to the record set are in 8-bit characters, while the blob
// stores 16-bit units. Six characters written are therefore 12 bytes in the blob, and the last
// argument of GetBlobSize asks for that stored size.
TEST(FieldBlobs, UnicodeBlobsHaveAnEightBitView) {
    auto data = MakeData({{u"W", dcWideMemo, PtrSize}});
    TRecBuf rec(*data);
    auto* blob = static_cast<TBlob*>(data->GetObject(1, rec));
    EXPECT_TRUE(blob->IsUnicode());
    data->WriteBlob(1, rec, 0, 6, "cañón");  // 8-bit text in the ANSI code page is converted
    EXPECT_EQ(blob->Size(), 12u);
    EXPECT_EQ(data->GetBlobSize(1, rec), 6u);
    EXPECT_EQ(data->GetBlobSize(1, rec, false, true), 12u);
    char out[8] = {};
    // Position 2 and count 3 refer to the 8-bit view, so the result matches the same substring of
    // the narrow text.
    EXPECT_EQ(data->ReadBlob(1, rec, 2, 3, out), 3u);
    EXPECT_EQ(std::string(out), std::string("cañón").substr(2, 3));
    // Eight characters in the 8-bit view make the blob 16 bytes long; truncating to 2 below leaves
    // "ca" in the same way.
    data->SetBlobSize(1, rec, 8);
    EXPECT_EQ(blob->Size(), 16u);
    data->TruncateBlob(1, rec, 2);
    EXPECT_EQ(blob->AsWideString(), u"ca");
    Variant v;
    data->GetFieldAsVariant(1, rec, v);
    EXPECT_EQ(VarType(v), varUString);
    EXPECT_EQ(VarToStr(v), u"ca");
}

// --- Complex values and record editing ---------------------------------------------------------------

TEST(ComplexValues, CopiesAreIndependentAndMissingObjectsAreReported) {
    auto data = MakeData({{u"SR", dcAnsiStringRef, PtrSize, 20}, {u"V", dcVariant, PtrSize}});
    const Integer vOffset = data->Fields().Items(1)->Offset();
    TRecBuf a(*data), b(*data);
    data->PutField(1, a, "uno");
    EXPECT_THROW(data->CopyComplexFields(a, b, true), EAssertionFailed);
    data->CopyComplexFields(a, b, false);
    Pointer pa, pb;
    std::memcpy(&pa, a.Buf(), sizeof(Pointer));
    std::memcpy(&pb, b.Buf(), sizeof(Pointer));
    // Different pointers show that the text itself was duplicated, so either record can free or
    // change its own.
    EXPECT_NE(pa, pb);
    EXPECT_STREQ(static_cast<char*>(pb), "uno");

    data->AddRefComplexFields(a);
    // Adding references raises the count of the same heap text and of the variant's holder without
    // copying them. The heap counts from RefOne, so two references are RefOne + 1 there, while the
    // holder simply reports 2.
    EXPECT_EQ(TStringHeap::RefCount(pa), TStringHeap::RefOne + 1);
    Pointer holder;
    std::memcpy(&holder, static_cast<Byte*>(a.Buf()) + vOffset, sizeof(Pointer));
    EXPECT_EQ(static_cast<TSharedObject*>(holder)->RefCount(), 2);
    data->FreeComplexFields(a, true);  // drops the added references, keeps the values
    EXPECT_EQ(TStringHeap::RefCount(pa), TStringHeap::RefOne);

    TRecBuf c(*data);
    data->FreeComplexFields(c, true);
    // The holder is released in the line before, then its pointer is set to nil.
    // AddRefComplexFields must notice the missing object and name the field in the error.
    std::memset(static_cast<Byte*>(c.Buf()) + vOffset, 0, sizeof(Pointer));
    try {
        data->AddRefComplexFields(c);
        ADD_FAILURE();
    } catch (const EAssertionFailed& e) {
        EXPECT_NE(e.Message().find(u"Shared object for V=nil"), String::npos);
    }
}

// Runs the same edit twice, first cancelled and then posted. The result is read each time through
// a second buffer, so the test sees the stored record and not the edit buffer.
TEST(ComplexValues, EditPostAndCancelKeepStoredValuesApart) {
    auto data = MakeData({{u"SR", dcAnsiStringRef, PtrSize, 20}, {u"M", dcMemo, PtrSize}});
    TRecBuf rec(*data);
    data->PutField(1, rec, "first");
    data->WriteBlob(2, rec, 0, 3, "old");
    rec.AppendTo(*data);
    // Puts the position before the first record, so that GetNextRecord below fetches the one just
    // appended.
    data->SetToBegin();

    // The dataset's edit buffer: the stored record, with its own copies of heap text.
    void* edit = nullptr;
    data->AllocRecBuf(edit);
    data->GetNextRecord(edit);
    // Has to come before the writes: without copies of its own, the buffer would change heap text
    // that the stored record still uses.
    data->EditRecord(edit);
    data->PutField(1, edit, "second");
    data->WriteBlob(2, edit, 0, 3, "new");
    // Both changes must be undone, the replaced heap text as well as the blob content.
    data->CancelRecord(edit);
    void* check = nullptr;
    data->AllocRecBuf(check);
    data->GetRecord(check);
    char out[21];
    bool blank;
    data->GetField(1, check, out, blank);
    EXPECT_STREQ(out, "first");
    EXPECT_EQ(static_cast<TBlob*>(data->GetObject(2, check))->AsAnsiString(), "old");

    // The edit buffer is loaded again from the stored record before the second round, as the
    // cancelled edit is over.
    data->GetRecord(edit);
    data->EditRecord(edit);
    data->PutField(1, edit, "second");
    data->WriteBlob(2, edit, 0, 3, "new");
    data->PostRecord(edit);
    data->GetRecord(check);
    data->GetField(1, check, out, blank);
    EXPECT_STREQ(out, "second");
    auto* blob = static_cast<TBlob*>(data->GetObject(2, check));
    EXPECT_EQ(blob->AsAnsiString(), "new");
    // Posting makes the new content final, so the blob keeps no earlier state to return to.
    EXPECT_FALSE(blob->CanRollback());
    // Buffers obtained with AllocRecBuf are given back by hand, while the record set that made
    // them still exists.
    data->FreeRecBuf(edit);
    data->FreeRecBuf(check);
}

}  // namespace
