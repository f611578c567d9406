// Value types in raw cells: one table row per kind for writing, reading, display text,
// comparison and streaming under both string forms; conversions that validate a value; nil
// cells, not-a-number and time stamps; owned objects; streams that lie about their counts; the
// registry of kinds by caption.
#include "controls/editors/cxDataStorage.h"

#include "platform/rtl/Bcd.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/SqlTimeStamp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

// Narrows a text for test messages and caption comparisons. Only ASCII survives: each code unit
// from 0x80 up becomes one question mark, so "año" gives "a?o". Two different texts can therefore
// come out equal, which does not matter for the ASCII captions.
std::string Utf8(const String& S) {
    std::string out;
    for (Char c : S) out += c < 0x80 ? char(c) : '?';
    return out;
}

// A cell of the kind's size, deliberately one byte off alignment, zeroed as record buffers are;
// the cell releases what it holds when it goes.
class TTestCell {
public:
    // The extra byte makes room for the offset that Cell() adds. The zero fill matters as much: a
    // pointer-sized cell must start as nil, because the first write or the release looks at what
    // is already there.
    explicit TTestCell(TcxValueTypeClass AKind) : FKind(AKind), FBytes(std::size_t(AKind->CellSize()) + 1, 0) {}
    // Runs while FBytes still exists, so the kind can reach the pointer in the cell. A copied
    // TTestCell would hold the same pointer and release it again, so cells are built in place and
    // not copied.
    ~TTestCell() { FKind->ReleaseCell(Cell()); }
    // The address stays valid for the object's life, because the vector is not resized after
    // construction.
    Pointer Cell() { return FBytes.data() + 1; }
    // What GetValue and CompareCells take.
    Pointer Prepared() {
        // A local pointer is handed over, so whatever the kind does to it leaves Cell() unchanged.
        // Use the result for GetValue and CompareCells, and Cell() for writing, reading, streaming
        // and releasing.
        Pointer buffer = Cell();
        FKind->PrepareValueBuffer(buffer);
        return buffer;
    }

private:
    TcxValueTypeClass FKind;
    std::vector<Byte> FBytes;
};

// A display-text cell: one pointer-sized slot.
class TTestTextCell {
public:
    // The slot has the same size for every kind, whatever its value cell takes; the kind is needed
    // only to write, read and release the text.
    explicit TTestTextCell(TcxValueTypeClass AKind) : FKind(AKind) {}
    ~TTestTextCell() { FKind->ReleaseTextCell(Cell()); }
    Pointer Cell() { return FBytes + 1; }

private:
    TcxValueTypeClass FKind;
    // Zeroed, so releasing a slot that was never written finds nil.
    Byte FBytes[sizeof(Pointer) + 1] = {};
};

// Display texts and text conversions depend on the global format settings, so each test runs under
// en-US and the earlier settings are put back afterwards.
struct ValueTypes : ::testing::Test {
    TFormatSettings saved;
    void SetUp() override {
        saved = FormatSettings();
        // FormatSettings() returns a reference to the shared settings, so this assignment takes
        // effect beyond the fixture until TearDown undoes it.
        FormatSettings() = TFormatSettings::Create(u"en-US");
    }
    void TearDown() override { FormatSettings() = saved; }
};

// What one kind is expected to do with a low and a high value. A stream size of -1 means that the
// size is not checked, only that the value survives the round trip.
struct TKindCase {
    const char* caption;
    TcxValueTypeClass kind;
    Integer cellSize;
    // The type that ReadCell returns, which need not be the kind's own GetVarType: a time stamp
    // reads back as varDate, and a Variant cell gives the type of whatever it holds.
    TVarType varType;
    bool isString;
    Variant low, high;  // written and read back; low sorts first
    const char16_t* highText;
    Integer streamBytes;  // of high: the 8-bit and the wide form (the same for most kinds)
    Integer wideStreamBytes;
};

// Fifteen of the sixteen registered kinds. Object is left out because its cell owns what it points
// to and writes nothing to a stream; it has a test of its own.
std::vector<TKindCase> KindCases() {
    const Integer pointer = Integer(sizeof(Pointer));
    // The two time stamps differ by one second only, so ordering them requires comparing past the
    // year, date, hour and minute.
    TSQLTimeStamp early{2023, 3, 15, 10, 0, 0, 0}, late{2023, 3, 15, 10, 0, 1, 0};
    // String sizes are a 4-byte count plus the characters: "año" takes 4 + 3 = 7 bytes in the
    // 8-bit form and 4 + 3 * 2 = 10 in the wide one. WideString uses two bytes per character in
    // both forms, hence 4 + 2 * 2 = 8 twice. Float takes 10 bytes in a stream against 8 in the
    // cell. Currency counts ten-thousandths, so raw 123456 shows as 12.3456. The BLOB pair shares
    // its first byte, so only the length separates the two.
    return {
        {"String", cxValueTypeClass<TcxStringValueType>(), pointer, varUString, true, Variant(String(u"")),
         Variant(String(u"año")), u"año", 7, 10},
        {"WideString", cxValueTypeClass<TcxWideStringValueType>(), pointer, varOleStr, true,
         Variant::FromOleStr(u"A"), Variant::FromOleStr(u"a\u20ac"), u"a\u20ac", 8, 8},
        {"Smallint", cxValueTypeClass<TcxSmallintValueType>(), 2, varSmallint, false, Variant(short(-300)),
         Variant(short(7)), u"7", 2, 2},
        {"Integer", cxValueTypeClass<TcxIntegerValueType>(), 4, varInteger, false, Variant(-5), Variant(123456),
         u"123456", 4, 4},
        {"Word", cxValueTypeClass<TcxWordValueType>(), 2, varWord, false, Variant((unsigned short)(1)),
         Variant((unsigned short)(65535)), u"65535", 2, 2},
        {"Boolean", cxValueTypeClass<TcxBooleanValueType>(), 1, varBoolean, false, Variant(false), Variant(true),
         u"True", 1, 1},
        {"Single", cxValueTypeClass<TcxSingleValueType>(), 4, varSingle, false, Variant(-1.5f), Variant(0.25f),
         u"0.25", 4, 4},
        {"Float", cxValueTypeClass<TcxFloatValueType>(), 8, varDouble, false, Variant(-2.5), Variant(1e300),
         u"1E300", 10, 10},
        {"Currency", cxValueTypeClass<TcxCurrencyValueType>(), 8, varCurrency, false,
         Variant(Currency::FromRaw(-1)), Variant(Currency::FromRaw(123456)), u"12.3456", 8, 8},
        {"DateTime", cxValueTypeClass<TcxDateTimeValueType>(), 8, varDate, false, Variant::FromDate(1.0),
         Variant::FromDate(45000.5), u"3/15/2023 12:00:00 PM", 8, 8},
        {"LargeInt", cxValueTypeClass<TcxLargeIntValueType>(), 8, varInt64, false,
         Variant(static_cast<long long>(-1)), Variant(static_cast<long long>(1) << 40), u"1099511627776", 8, 8},
        {"FMTBcd", cxValueTypeClass<TcxFMTBcdValueType>(), 34, VarFMTBcd(), false,
         VarFMTBcdCreate(u"-0.5", 10, 2), VarFMTBcdCreate(u"123.4500", 10, 4), u"123.45", -1, -1},
        {"SQLTimeStamp", cxValueTypeClass<TcxSQLTimeStampValueType>(), 16, varDate, false,
         VarSQLTimeStampCreate(early), VarSQLTimeStampCreate(late), u"3/15/2023 10:00:01 AM", -1, -1},
        {"Variant", cxValueTypeClass<TcxVariantValueType>(), pointer, varInteger, false, Variant(1), Variant(2),
         u"2", -1, -1},
        {"BLOB", cxValueTypeClass<TcxBLOBValueType>(), pointer, varString, true, Variant(AnsiString("\x01")),
         Variant(AnsiString("\x01\x02\xff")), u"", 7, 7},
    };
}

TEST_F(ValueTypes, EveryKindWritesReadsShowsComparesAndStreamsItsValues) {
    for (const TKindCase& c : KindCases()) {
        SCOPED_TRACE(c.caption);
        const TcxValueTypeClass kind = c.kind;
        EXPECT_EQ(Utf8(kind->Caption()), c.caption);
        EXPECT_EQ(kind->CellSize(), c.cellSize);
        EXPECT_EQ(kind->IsString(), c.isString);

        // "same" receives the same value as "high" in a separate cell, so the equality check below
        // compares contents and not addresses.
        TTestCell low(kind), high(kind), same(kind);
        kind->WriteCell(low.Cell(), c.low);
        kind->WriteCell(high.Cell(), c.high);
        kind->WriteCell(same.Cell(), c.high);
        const Variant read = kind->ReadCell(high.Cell());
        EXPECT_EQ(VarType(read), c.varType);
        EXPECT_EQ(VarCompareValues(read, c.high), 0);
        // The same value must come back through the prepared buffer as through ReadCell.
        EXPECT_EQ(VarCompareValues(kind->GetValue(high.Prepared()), c.high), 0);
        // For BLOB cells the table's text is only a filler and is not compared.
        if (kind != cxValueTypeClass<TcxBLOBValueType>()) {
            EXPECT_EQ(kind->CellDisplayText(high.Cell()), c.highText);
        }

        // Only the sign is checked here, since the size of the result differs between kinds.
        EXPECT_LT(kind->CompareCells(low.Prepared(), high.Prepared()), 0);
        EXPECT_GT(kind->CompareCells(high.Prepared(), low.Prepared()), 0);
        EXPECT_EQ(kind->CompareCells(high.Prepared(), same.Prepared()), 0);

        for (bool wide : {false, true}) {
            TBytesStream stream;
            // The stream wrapper carries the choice between 8-bit and wide strings. The data
            // itself is not checked for it here, so saving and loading must be given the same
            // flag.
            kind->SaveCell(high.Cell(), TcxValueStream(&stream, wide));
            if (c.streamBytes >= 0) {
                EXPECT_EQ(stream.Size(), wide ? c.wideStreamBytes : c.streamBytes) << wide;
            }
            stream.SetPosition(0);
            TTestCell loaded(kind);
            kind->LoadCell(loaded.Cell(), TcxValueStream(&stream, wide));
            // Loading has to consume exactly what saving wrote; otherwise the next cell in a
            // longer stream would be read from the wrong place.
            EXPECT_EQ(stream.Position(), stream.Size());
            EXPECT_EQ(kind->CompareCells(loaded.Prepared(), high.Prepared()), 0) << "wide " << wide;

            // Display texts are streamed alike for every kind, numeric ones included: a count and
            // then the characters, 7 bytes or 10 for "año". The 7 also shows that the 8-bit form
            // spends a single byte on the "ñ".
            TTestTextCell text(kind), textLoaded(kind);
            kind->WriteTextCell(text.Cell(), u"año");
            TBytesStream textStream;
            kind->SaveTextCell(text.Cell(), TcxValueStream(&textStream, wide));
            EXPECT_EQ(textStream.Size(), wide ? 10 : 7);
            textStream.SetPosition(0);
            kind->LoadTextCell(textLoaded.Cell(), TcxValueStream(&textStream, wide));
            EXPECT_EQ(kind->ReadTextCell(textLoaded.Cell()), u"año");
        }
    }
}

TEST_F(ValueTypes, EmptyPointerCellsReadNullAndSortFirst) {
    const TcxValueTypeClass kinds[] = {cxValueTypeClass<TcxStringValueType>(),
                                       cxValueTypeClass<TcxWideStringValueType>(),
                                       cxValueTypeClass<TcxVariantValueType>(), cxValueTypeClass<TcxBLOBValueType>()};
    for (TcxValueTypeClass kind : kinds) {
        SCOPED_TRACE(Utf8(kind->Caption()));
        // Two cells are left unwritten, so they hold nil; the third gets an empty value below.
        TTestCell empty(kind), emptyToo(kind), holding(kind);
        // An empty string is still a value: the cell holding it must sort after a nil cell, not
        // equal to it. BLOB gets its empty value as an AnsiString, the type it stores.
        kind->WriteCell(holding.Cell(), kind == cxValueTypeClass<TcxBLOBValueType>() ? Variant(AnsiString()) : Variant(String()));
        EXPECT_TRUE(VarIsNull(kind->ReadCell(empty.Cell())));
        EXPECT_EQ(kind->CellDisplayText(empty.Cell()), u"");
        EXPECT_EQ(kind->CompareCells(empty.Prepared(), holding.Prepared()), -1);
        EXPECT_EQ(kind->CompareCells(holding.Prepared(), empty.Prepared()), 1);
        EXPECT_EQ(kind->CompareCells(empty.Prepared(), emptyToo.Prepared()), 0);
        // The value cell stands in for a text slot here, which works because all four kinds have
        // pointer-sized cells. A nil slot reads as an empty text.
        EXPECT_TRUE(kind->ReadTextCell(empty.Cell()).empty());
    }
    // Null clears a wide-string cell; a plain string cell keeps an empty text instead.
    const TcxValueTypeClass wide = cxValueTypeClass<TcxWideStringValueType>();
    TTestCell cell(wide);
    wide->WriteCell(cell.Cell(), Variant(String(u"x")));
    // Writing Null over a held text has to leave the slot itself nil, which the raw read below
    // verifies.
    wide->WriteCell(cell.Cell(), Null());
    Pointer held = nullptr;
    // The cell is off alignment, so the pointer is copied out byte by byte instead of being read
    // through a cast.
    std::memcpy(&held, cell.Cell(), sizeof(held));
    EXPECT_EQ(held, nullptr);
    EXPECT_TRUE(VarIsNull(wide->ReadCell(cell.Cell())));
}

// Here the exact result is compared, not only its sign, so a change in how a kind computes its
// difference shows up.
TEST_F(ValueTypes, ComparisonsTheKindsDefine) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct TCase {
        const char* name;
        TcxValueTypeClass kind;
        Variant a, b;
        Integer expected;
    };
    // Small integers and words return the plain difference, -300 - 200 = -500, which cannot
    // overflow an Integer. Integer and LargeInt return a sign, since subtracting INT_MAX from
    // INT_MIN would overflow. Time stamps return the year difference, 2024 - 2022 = 2, but a sign
    // for fractions. NaN compares equal to any number, so such cells have no dependable place in a
    // sort. "B" (0x42) comes before "a" (0x61), and BCD 10.00 is above 9.5 although its text would
    // sort first.
    const TCase cases[] = {
        {"float NaN against a number", cxValueTypeClass<TcxFloatValueType>(), Variant(nan), Variant(1.0), 0},
        {"float number against NaN", cxValueTypeClass<TcxFloatValueType>(), Variant(1.0), Variant(nan), 0},
        {"single NaN", cxValueTypeClass<TcxSingleValueType>(), Variant(float(nan)), Variant(-1.0f), 0},
        {"date NaN", cxValueTypeClass<TcxDateTimeValueType>(), Variant::FromDate(nan), Variant::FromDate(3.0), 0},
        {"strings by code unit, case first", cxValueTypeClass<TcxStringValueType>(), Variant(String(u"B")),
         Variant(String(u"a")), -1},
        {"small integers as a difference", cxValueTypeClass<TcxSmallintValueType>(), Variant(short(-300)),
         Variant(short(200)), -500},
        {"words as a difference", cxValueTypeClass<TcxWordValueType>(), Variant((unsigned short)(65535)),
         Variant((unsigned short)(0)), 65535},
        {"integers as a sign", cxValueTypeClass<TcxIntegerValueType>(), Variant(INT_MIN), Variant(INT_MAX), -1},
        {"large integers as a sign", cxValueTypeClass<TcxLargeIntValueType>(),
         Variant(std::numeric_limits<long long>::max()), Variant(std::numeric_limits<long long>::min()), 1},
        {"time stamps by year first", cxValueTypeClass<TcxSQLTimeStampValueType>(),
         VarSQLTimeStampCreate(TSQLTimeStamp{2024, 1, 1, 0, 0, 0, 0}),
         VarSQLTimeStampCreate(TSQLTimeStamp{2022, 12, 31, 23, 59, 59, 999}), 2},
        {"time stamps by fractions last", cxValueTypeClass<TcxSQLTimeStampValueType>(),
         VarSQLTimeStampCreate(TSQLTimeStamp{2024, 1, 1, 0, 0, 0, 5}),
         VarSQLTimeStampCreate(TSQLTimeStamp{2024, 1, 1, 0, 0, 0, 900}), -1},
        {"BCD by value", cxValueTypeClass<TcxFMTBcdValueType>(), VarFMTBcdCreate(u"10.00", 10, 2),
         VarFMTBcdCreate(u"9.5", 10, 1), 1},
        {"variants across kinds", cxValueTypeClass<TcxVariantValueType>(), Variant(String(u"10")), Variant(10), 0},
    };
    for (const TCase& c : cases) {
        TTestCell a(c.kind), b(c.kind);
        c.kind->WriteCell(a.Cell(), c.a);
        c.kind->WriteCell(b.Cell(), c.b);
        EXPECT_EQ(c.kind->CompareCells(a.Prepared(), b.Prepared()), c.expected) << c.name;
    }
}

TEST_F(ValueTypes, ATimeStampCellReadsAsADate) {
    const TcxValueTypeClass kind = cxValueTypeClass<TcxSQLTimeStampValueType>();
    TTestCell cell(kind);
    kind->WriteCell(cell.Cell(), VarSQLTimeStampCreate(TSQLTimeStamp{2023, 3, 15, 12, 0, 0, 0}));
    const Variant value = kind->ReadCell(cell.Cell());
    EXPECT_EQ(VarType(value), varDate);
    // Day 45000 is 15 March 2023, and the half is noon.
    EXPECT_DOUBLE_EQ(value.AsDouble(), 45000.5);
    // The kind reports the time stamp type as its own even though ReadCell hands out a date; code
    // that needs the type of a read value must look at the value.
    EXPECT_EQ(kind->GetVarType(), VarSQLTimeStamp());
}

// IsValueValid works on its argument: on success the variant is converted to the kind's type, on
// refusal both its type and its content stay as they were.
TEST_F(ValueTypes, IsValueValidConvertsOrRefusesWithoutChangingTheValue) {
    struct TCase {
        TcxValueTypeClass kind;
        Variant value;
        bool valid;
        TVarType resultType;
    };
    // Null is valid and remains Null. 70000 is refused because a Smallint ends at 32767. The
    // Variant kind accepts a string without converting it, and the Object kind turns the integer 7
    // into an Int64, the type it keeps references in.
    const TCase cases[] = {
        {cxValueTypeClass<TcxIntegerValueType>(), Variant(String(u"12a")), false, varUString},
        {cxValueTypeClass<TcxIntegerValueType>(), Variant(String(u"12")), true, varInteger},
        {cxValueTypeClass<TcxIntegerValueType>(), Null(), true, varNull},
        {cxValueTypeClass<TcxSmallintValueType>(), Variant(70000), false, varInteger},
        {cxValueTypeClass<TcxFloatValueType>(), Variant(String(u"2.5")), true, varDouble},
        {cxValueTypeClass<TcxBooleanValueType>(), Variant(String(u"maybe")), false, varUString},
        {cxValueTypeClass<TcxDateTimeValueType>(), Variant(String(u"not a date")), false, varUString},
        {cxValueTypeClass<TcxVariantValueType>(), Variant(String(u"anything")), true, varUString},
        {cxValueTypeClass<TcxObjectValueType>(), Variant(7), true, varInt64},
    };
    for (const TCase& c : cases) {
        // A copy is passed because the call may convert it; c.value stays available for the
        // message and for the comparison after a refusal.
        Variant value = c.value;
        EXPECT_EQ(c.kind->IsValueValid(value), c.valid) << Utf8(c.kind->Caption()) << " " << Utf8(VarToStr(c.value));
        EXPECT_EQ(VarType(value), c.resultType) << Utf8(c.kind->Caption());
        if (!c.valid) {
            EXPECT_EQ(VarCompareValues(value, c.value), 0);
        }
    }
    // The table checks only the resulting type of accepted values, so one converted value is
    // verified here.
    Variant twelve = Variant(String(u"12"));
    cxValueTypeClass<TcxIntegerValueType>()->IsValueValid(twelve);
    EXPECT_EQ(twelve.AsInteger(), 12);
}

TEST_F(ValueTypes, DisplayTextsOfTheKindsThatFormatTheirOwn) {
    TTestCell boolean(cxValueTypeClass<TcxBooleanValueType>());
    cxValueTypeClass<TcxBooleanValueType>()->WriteCell(boolean.Cell(), Variant(false));
    EXPECT_EQ(cxValueTypeClass<TcxBooleanValueType>()->CellDisplayText(boolean.Cell()), u"False");

    TTestCell bcd(cxValueTypeClass<TcxFMTBcdValueType>());
    // The scale of 4 is not shown: trailing zeros are dropped and -0.1000 becomes "-0.1".
    cxValueTypeClass<TcxFMTBcdValueType>()->WriteCell(bcd.Cell(), VarFMTBcdCreate(u"-0.1000", 10, 4));
    EXPECT_EQ(cxValueTypeClass<TcxFMTBcdValueType>()->CellDisplayText(bcd.Cell()), u"-0.1");

    // A value without a text shows nothing.
    TTestCell variant(cxValueTypeClass<TcxVariantValueType>());
    // An array variant can be stored but has no text form, so the display text must come back
    // empty instead of raising an error.
    cxValueTypeClass<TcxVariantValueType>()->WriteCell(variant.Cell(), VarArrayOf({Variant(1), Variant(2)}));
    EXPECT_EQ(cxValueTypeClass<TcxVariantValueType>()->CellDisplayText(variant.Cell()), u"");
}

// Reports its own destruction through a flag outside the object, which can still be read once the
// object is gone. The flag must outlive the probe.
class TOwnedProbe : public TObject {
public:
    explicit TOwnedProbe(bool& AFreed) : FFreed(AFreed) {}
    ~TOwnedProbe() override { FFreed = true; }

private:
    bool& FFreed;
};

TEST_F(ValueTypes, AnObjectCellKeepsTheWholeReferenceAndFreesTheObject) {
    const TcxValueTypeClass kind = cxValueTypeClass<TcxObjectValueType>();
    EXPECT_EQ(kind->CellSize(), Integer(sizeof(Pointer)));
    EXPECT_EQ(kind->GetVarType(), varInt64);
    bool freed = false;
    auto* object = new TOwnedProbe(freed);
    // A plain buffer is used in place of TTestCell so that the test can release the cell itself
    // and look at it afterwards. The cell starts three bytes in, off alignment, with room for a
    // whole pointer behind it.
    std::vector<Byte> record(sizeof(Pointer) + 3, 0);
    Pointer cell = record.data() + 3;
    // The reference travels as a 64-bit integer, so that no part of a 64-bit address is cut off on
    // the way into the cell or back.
    kind->WriteCell(cell, Variant(static_cast<long long>(reinterpret_cast<std::intptr_t>(object))));
    const Variant read = kind->ReadCell(cell);
    EXPECT_EQ(VarType(read), varInt64);
    EXPECT_EQ(read.AsInt64(), static_cast<Int64>(reinterpret_cast<std::intptr_t>(object)));

    // Nothing of it goes into a stream, and nothing comes out.
    TBytesStream stream;
    kind->SaveCell(cell, TcxValueStream(&stream, true));
    EXPECT_EQ(stream.Size(), 0);
    // The stream is empty, so a load that tried to read would fail; the cell must keep its
    // reference.
    kind->LoadCell(cell, TcxValueStream(&stream, true));
    EXPECT_EQ(kind->ReadCell(cell).AsInt64(), read.AsInt64());

    // Writing the reference made the cell the owner: releasing it destroys the object and clears
    // the slot, which then reads 0 instead of a stale address. The test must not delete the object
    // itself.
    kind->ReleaseCell(cell);
    EXPECT_TRUE(freed);
    EXPECT_EQ(kind->ReadCell(cell).AsInt64(), 0);
}

TEST_F(ValueTypes, AStreamThatLiesAboutItsCountChangesNothing) {
    struct TCase {
        const char* name;
        TcxValueTypeClass kind;
        bool textCell, wide;
        std::vector<Byte> bytes;
    };
    // The count is stored low byte first: E8 03 00 00 is 0x3E8, that is 1000.
    const std::vector<Byte> pastTheEnd{0xE8, 0x03, 0, 0, 'a', 'b', 'c'};       // 1000, then 3 bytes
    const std::vector<Byte> negative{0xFF, 0xFF, 0xFF, 0xFF, 'a', 'b'};         // -1
    const std::vector<Byte> hugeWide{0xFF, 0xFF, 0xFF, 0x3F, 'a', 0};            // 2^30 characters
    const std::vector<Byte> shortCount{0x01, 0x00};                               // half a count
    // The same bytes can fail in different ways. Two bytes are half of a string count and also too
    // few for a 4-byte integer; the seven bytes that claim 1000 characters are too few for the ten
    // a float takes. The text cell cases use numeric and date kinds, because their display texts
    // go through the same counted form.
    const TCase cases[] = {
        {"string, 8-bit, past the end", cxValueTypeClass<TcxStringValueType>(), false, false, pastTheEnd},
        {"string, 8-bit, negative", cxValueTypeClass<TcxStringValueType>(), false, false, negative},
        {"string, wide, huge", cxValueTypeClass<TcxStringValueType>(), false, true, hugeWide},
        {"wide string, negative", cxValueTypeClass<TcxWideStringValueType>(), false, false, negative},
        {"wide string, huge", cxValueTypeClass<TcxWideStringValueType>(), false, true, hugeWide},
        {"BLOB, past the end", cxValueTypeClass<TcxBLOBValueType>(), false, true, pastTheEnd},
        {"BLOB, short count", cxValueTypeClass<TcxBLOBValueType>(), false, false, shortCount},
        {"variant, long string past the end", cxValueTypeClass<TcxVariantValueType>(), false, false,
         {0x0C, 0xE8, 0x03, 0, 0, 'a'}},
        {"integer, short", cxValueTypeClass<TcxIntegerValueType>(), false, false, shortCount},
        {"float, short", cxValueTypeClass<TcxFloatValueType>(), false, false, pastTheEnd},
        {"text cell, 8-bit", cxValueTypeClass<TcxIntegerValueType>(), true, false, pastTheEnd},
        {"text cell, wide", cxValueTypeClass<TcxDateTimeValueType>(), true, true, negative},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TBytesStream stream(TBytes(c.bytes.begin(), c.bytes.end()));
        const TcxValueStream source(&stream, c.wide);
        if (c.textCell) {
            TTestTextCell cell(c.kind);
            c.kind->WriteTextCell(cell.Cell(), u"kept");
            // A try block is used so that the message can be checked along with the exception
            // type. ADD_FAILURE does not end the test, so the content check after the block runs
            // even if nothing was thrown.
            try {
                c.kind->LoadTextCell(cell.Cell(), source);
                ADD_FAILURE() << "no error";
            } catch (const EReadError& e) {
                EXPECT_EQ(e.Message(), u"Stream read error");
            }
            // The earlier text must survive, so a loader has to read and check everything before
            // it replaces what the cell holds.
            EXPECT_EQ(c.kind->ReadTextCell(cell.Cell()), u"kept");
            continue;
        }
        TTestCell cell(c.kind);
        // The earlier value has a type that the kind itself returns, so a comparison after the
        // failed load shows whether the cell was touched.
        const Variant kept = c.kind == cxValueTypeClass<TcxIntegerValueType>() ? Variant(42)
                             : c.kind == cxValueTypeClass<TcxFloatValueType>() ? Variant(4.5)
                             : c.kind == cxValueTypeClass<TcxBLOBValueType>() ? Variant(AnsiString("kept"))
                                                                               : Variant(String(u"kept"));
        c.kind->WriteCell(cell.Cell(), kept);
        try {
            c.kind->LoadCell(cell.Cell(), source);
            ADD_FAILURE() << "no error";
        } catch (const EReadError& e) {
            EXPECT_EQ(e.Message(), u"Stream read error");
        }
        EXPECT_EQ(VarCompareValues(c.kind->ReadCell(cell.Cell()), kept), 0);
    }
}

TEST(ValueTypeRegistry, SixteenKindsByExactCaption) {
    TcxValueTypeClassList* list = GetRegisteredValueTypes();
    const char* const captions[] = {"String",   "WideString", "Smallint", "Integer",      "Word",    "Boolean",
                                    "Single",   "Float",      "Currency", "DateTime",     "LargeInt", "FMTBcd",
                                    "SQLTimeStamp", "Variant", "Object",  "BLOB"};
    // An assertion that stops the test, because the loop below indexes all sixteen entries.
    ASSERT_EQ(list->Count(), 16);
    // The list keeps the order of registration, so the position of each kind is part of what is
    // tested.
    for (Integer i = 0; i < 16; ++i) EXPECT_EQ(Utf8(list->Items(i)->Caption()), captions[i]);
    EXPECT_EQ(list->ItemByCaption(u"DateTime"), cxValueTypeClass<TcxDateTimeValueType>());
    // Lookup by caption is case-sensitive and answers nil for an unknown caption, so callers have
    // to check the result.
    EXPECT_EQ(list->ItemByCaption(u"datetime"), nullptr);
    EXPECT_EQ(list->ItemByCaption(u"Unknown"), nullptr);

    // Registering a kind that is already in the list is ignored and adds no second entry.
    list->RegisterItem(cxValueTypeClass<TcxStringValueType>());
    EXPECT_EQ(list->Count(), 16);
    list->UnregisterItem(cxValueTypeClass<TcxStringValueType>());
    EXPECT_EQ(list->ItemByCaption(u"String"), nullptr);
    list->RegisterItem(cxValueTypeClass<TcxStringValueType>());
    // A kind that was removed and registered again goes to the end, from position 0 to 15.
    EXPECT_EQ(list->Items(15), cxValueTypeClass<TcxStringValueType>());

    // Finalization empties the registry and initialization fills it again in the original order,
    // which also undoes the move made above for tests that run later. The list is fetched anew
    // after each call, so the test does not rely on the earlier pointer outliving finalization.
    cxDataStorageFinalization();
    EXPECT_EQ(GetRegisteredValueTypes()->Count(), 0);
    cxDataStorageInitialization();
    EXPECT_EQ(GetRegisteredValueTypes()->Count(), 16);
    EXPECT_EQ(GetRegisteredValueTypes()->Items(0), cxValueTypeClass<TcxStringValueType>());
}

}  // namespace
