/*
 * Checks Oracle parameters from the outside: how scalars become arrays and back, which types allow
 * tables, arrays and national text, and how a binary stream is read into existing parameters. Most
 * tests build a small collection with ParamsOf and work on the pointers that Items() returns. The
 * stream tests compose their input with TParamDataWriter, whose ReadInto passes it to
 * ReadBinaryData; entries find their parameter by name, so the names must exist beforehand. The
 * tests on the OraParamObjectTest fixture cover values held as objects, which need a working
 * client and a fixed locale.
 */
#include "dataaccess/oracle/OraParams.h"

#include "OCIDoubleSupport.h"

#include "platform/rtl/Streams.h"

#include <gtest/gtest.h>

namespace {

// A collection of one parameter per name, of unknown type.
std::unique_ptr<TOraParams> ParamsOf(std::initializer_list<const char16_t*> names) {
    // Parameters are created in the order of the names, so the first name is Items(0). The
    // returned pointer owns the collection and must outlive every TOraParam pointer taken from it.
    auto params = std::make_unique<TOraParams>();
    for (const char16_t* name : names) params->CreateParam(ftUnknown, name, ptInput);
    return params;
}

// Growing a scalar keeps its value as element 1, and the added elements are Empty, not Null. Going
// back to length 1 ends the array state and makes element 1 the scalar value again.
TEST(OraParam, LengthTurnsAScalarIntoAnArrayAndBack) {
    auto params = ParamsOf({u"A"});
    TOraParam* p = params->Items(0);
    p->SetAsString(u"A");
    p->SetLength(3);
    EXPECT_TRUE(p->IsArrayValue());
    EXPECT_EQ(p->Length(), 3);
    EXPECT_EQ(VarToStr(p->ItemValue(1)), u"A");
    EXPECT_TRUE(VarIsEmpty(p->ItemValue(2)));
    EXPECT_TRUE(VarIsEmpty(p->ItemValue(3)));
    p->SetLength(1);
    EXPECT_FALSE(p->IsArrayValue());
    EXPECT_EQ(p->Length(), 1);
    EXPECT_EQ(p->AsString(), u"A");
}

// Reading is not free of side effects here: asking for element 5 of a three-element array returns
// Empty and leaves the length at 5. Only indexes below 1 raise.
TEST(OraParam, ElementIndexesBelowOneFailAndBeyondLengthGrow) {
    auto params = ParamsOf({u"A"});
    TOraParam* p = params->Items(0);
    p->SetAsInteger(7);
    p->SetLength(3);
    for (Integer bad : {0, -1}) {
        try {
            p->ItemValue(bad);
            ADD_FAILURE() << bad;
        } catch (const ERangeError& e) {
            EXPECT_EQ(e.Message(), u"Index of array is not range");
        }
    }
    EXPECT_TRUE(VarIsEmpty(p->ItemValue(5)));
    EXPECT_EQ(p->Length(), 5);
    p->SetItemValue(4, 40);
    EXPECT_EQ(p->ItemValue(4).AsInteger(), 40);
    EXPECT_EQ(p->ItemValue(1).AsInteger(), 7);
    // Clearing stores Null, which differs from the Empty of an element that was never set.
    p->ItemClear(1);
    EXPECT_TRUE(VarIsNull(p->ItemValue(1)));
}

// Index 1 on a scalar reads and replaces the plain value and must not turn the parameter into an
// array.
TEST(OraParam, ElementOfAScalarIsItsWholeValue) {
    auto params = ParamsOf({u"A"});
    TOraParam* p = params->Items(0);
    p->SetAsString(u"whole");
    EXPECT_EQ(VarToStr(p->ItemValue(1)), u"whole");
    p->SetItemValue(1, Variant(String(u"again")));
    EXPECT_EQ(p->AsString(), u"again");
    EXPECT_FALSE(p->IsArrayValue());
}

// The two permissions are separate: ftLargeint and ftVarBytes may form an array but not a table.
// The expected messages differ too, so a refusal can be traced to its rule.
TEST(OraParam, TableAndArrayAcceptOnlyTheirTypes) {
    const struct {
        TFieldType type;
        bool table;
        bool array;
    } cases[] = {
        {ftUnknown, true, true},   {ftString, true, true},    {ftInteger, true, true},
        {ftFloat, true, true},     {ftDateTime, true, true},  {ftWideString, true, true},
        {ftBoolean, false, false}, {ftLargeint, false, true}, {ftVarBytes, false, true},
        {ftBlob, false, false},    {ftCurrency, false, false},
    };
    for (const auto& c : cases) {
        auto params = ParamsOf({u"P"});
        TOraParam* p = params->Items(0);
        p->SetDataType(c.type);
        if (c.table) {
            p->SetTable(true);
            EXPECT_TRUE(p->Table()) << StringToUtf8(FieldTypeName(c.type));
        } else {
            try {
                p->SetTable(true);
                ADD_FAILURE() << StringToUtf8(FieldTypeName(c.type));
            } catch (const Exception& e) {
                EXPECT_EQ(e.Message(), u"This type cannot consist in table");
                EXPECT_FALSE(p->Table());
            }
        }
        // The same parameter is used again after the table check, so for ftLargeint and ftVarBytes
        // this also shows that a refused SetTable leaves it able to take a length. A refused
        // SetLength must leave the length at 1.
        if (c.array) {
            p->SetLength(2);
            EXPECT_EQ(p->Length(), 2) << StringToUtf8(FieldTypeName(c.type));
        } else {
            try {
                p->SetLength(2);
                ADD_FAILURE() << StringToUtf8(FieldTypeName(c.type));
            } catch (const Exception& e) {
                EXPECT_EQ(e.Message(), u"Type is not allowed in DML array");
                EXPECT_EQ(p->Length(), 1);
            }
        }
    }
}

TEST(OraParam, TableOffKeepsTheFirstElement) {
    auto params = ParamsOf({u"T"});
    TOraParam* p = params->Items(0);
    p->SetTable(true);
    p->SetLength(2);
    p->SetItemValue(1, Variant(String(u"first")));
    p->SetItemValue(2, Variant(String(u"second")));
    // Switching the table off while two elements exist collapses the parameter to a scalar;
    // "first" stays and "second" is dropped.
    p->SetTable(false);
    EXPECT_FALSE(p->IsArrayValue());
    EXPECT_EQ(p->AsString(), u"first");
}

// A national parameter may move between ftString and ftWideString, but not to a type that is not
// text. The rule holds in both orders: changing the type under the flag raises, and so does
// setting the flag on an integer.
TEST(OraParam, NationalFollowsTheDataType) {
    auto params = ParamsOf({u"N"});
    TOraParam* p = params->Items(0);
    p->SetDataType(ftString);
    p->SetNational(true);
    p->SetDataType(ftWideString);
    EXPECT_TRUE(p->National());
    EXPECT_EQ(p->DataType(), ftWideString);
    try {
        p->SetDataType(ftInteger);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"Wrong national type");
    }
    auto other = ParamsOf({u"I"});
    other->Items(0)->SetDataType(ftInteger);
    EXPECT_THROW(other->Items(0)->SetNational(true), Exception);
}

TEST(OraParam, EmptyStringIsNullAndSizeCountsOnlyForText) {
    auto params = ParamsOf({u"S", u"I"});
    TOraParam* s = params->Items(0);
    s->SetDataType(ftString);
    s->SetValue(Variant(String()));
    EXPECT_TRUE(s->IsNull());
    s->SetSize(20);
    EXPECT_EQ(s->Size(), 20);
    // Setting a size on an integer parameter does not raise, yet the size reads back as 0, not 20.
    TOraParam* i = params->Items(1);
    i->SetDataType(ftInteger);
    i->SetSize(20);
    EXPECT_EQ(i->Size(), 0);
}

// The target starts as an untyped scalar, so the type, flags and length have to come from the
// source. Checking element 2 shows that the whole array is copied and not just its first value.
TEST(OraParam, AssignCopiesTheOracleFlagsAndElements) {
    auto params = ParamsOf({u"A", u"B"});
    TOraParam* a = params->Items(0);
    a->SetDataType(ftString);
    a->SetNational(true);
    a->SetHasDefault(true);
    a->SetIsResult(true);
    a->SetTable(true);
    a->SetLength(2);
    a->SetItemValue(2, Variant(String(u"two")));
    TOraParam* b = params->Items(1);
    b->Assign(a);
    EXPECT_TRUE(b->National());
    EXPECT_TRUE(b->HasDefault());
    EXPECT_TRUE(b->IsResult());
    EXPECT_TRUE(b->Table());
    ASSERT_EQ(b->Length(), 2);
    EXPECT_EQ(VarToStr(b->ItemValue(2)), u"two");
}

// The two lookups differ on a missing name: FindParam answers nullptr, while ParamByName raises,
// so only the first needs a null check.
TEST(OraParams, ParamByNameRaisesForAnUnknownName) {
    auto params = ParamsOf({u"A"});
    EXPECT_EQ(params->FindParam(u"B"), nullptr);
    try {
        params->ParamByName(u"B");
        ADD_FAILURE();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), u"Parameter 'B' not found");
    }
}

// --- The binary "Data" of older forms ---

class TParamDataWriter {
public:
    // The header takes three bytes: one for the version and two for the count. The count is
    // written as given and never compared with the entries added later, which lets a test promise
    // more than it delivers.
    explicit TParamDataWriter(Byte version, Word count) {
        Put<Byte>(version);
        Put<Word>(count);
    }
    // Copies the bytes of the value as they lie in memory, so the template argument fixes the
    // field width in the stream. Callers spell it out, as in Put<Word>, because a bare literal
    // would be written as an int.
    template <typename T>
    TParamDataWriter& Put(T value) {
        bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
        return *this;
    }
    // The length prefix is a single byte, so a name must not exceed 255 bytes.
    TParamDataWriter& Name(const std::string& name) {
        Put<Byte>(static_cast<Byte>(name.size()));
        bytes += name;
        return *this;
    }
    // Writes a two-byte length and then the raw bytes. The size field of text types comes before
    // this and is not written here; callers add it with Put<Integer>.
    TParamDataWriter& Value(const std::string& value) {
        Put<Word>(static_cast<Word>(value.size()));
        bytes += value;
        return *this;
    }
    // Null flag, Table flag, Length and (from version 2) the parameter type.
    TParamDataWriter& Tail(bool isNull, bool table, Integer length, std::optional<Byte> paramType) {
        // The tail takes seven bytes with a direction and six without, when version 1 passes
        // std::nullopt.
        Put<Byte>(isNull).Put<Byte>(table).Put<Integer>(length);
        if (paramType) Put<Byte>(*paramType);
        return *this;
    }
    // The cut drops bytes from the end of what is sent and leaves the writer unchanged, so one
    // writer can be read several times. It must not exceed the number of bytes, since the
    // subtraction is unsigned.
    void ReadInto(TOraParams* params, std::size_t cut = 0) const {
        TMemoryStream stream;
        stream.Write(bytes.data(), static_cast<Integer>(bytes.size() - cut));
        // Writing leaves the position at the end, so without this the reader would find nothing.
        stream.SetPosition(0);
        params->ReadBinaryData(&stream);
    }
    std::string bytes;
};

TEST(OraParamsData, EntriesAreReadBackWithTypeValueFlagsAndDirection) {
    auto params = ParamsOf({u"NAME", u"N", u"GONE"});
    TParamDataWriter w(2, 3);
    w.Name("NAME").Put<Word>(dcAnsiString).Put<Integer>(30).Value("ABC").Tail(false, false, 1, Byte(ptInputOutput));
    // The explicit length of 4 is needed because a string built from the bare literal would stop
    // at the first zero byte. The bytes 2a 00 00 00 are 42 with the low byte first. Number entries
    // carry no size field, unlike the text entries around them.
    w.Name("N").Put<Word>(dcInt32).Value(std::string("\x2a\0\0\0", 4)).Tail(false, false, 1, Byte(ptOutput));
    w.Name("GONE").Put<Word>(dcAnsiString).Put<Integer>(10).Value("X").Tail(true, true, 1, Byte(ptInput));
    w.ReadInto(params.get());

    TOraParam* name = params->ParamByName(u"NAME");
    EXPECT_EQ(name->DataType(), ftString);
    EXPECT_EQ(name->Size(), 30);
    EXPECT_EQ(name->AsString(), u"ABC");
    EXPECT_EQ(name->ParamType(), ptInputOutput);
    TOraParam* n = params->ParamByName(u"N");
    EXPECT_EQ(n->DataType(), ftInteger);
    EXPECT_EQ(n->AsInteger(), 42);
    EXPECT_EQ(n->ParamType(), ptOutput);
    TOraParam* gone = params->ParamByName(u"GONE");
    // The stream holds the text "X" for this entry, but its null flag is set and wins over the
    // stored bytes.
    EXPECT_TRUE(gone->IsNull());
    EXPECT_TRUE(gone->Table());
}

// Wide text is measured in bytes: two UTF-16 units make a value of four. No direction byte
// follows, so a reader that expected one would run off the end of the stream.
TEST(OraParamsData, VersionOneHasNoDirectionAndWideTextIsRead) {
    auto params = ParamsOf({u"W"});
    TParamDataWriter w(1, 1);
    const std::u16string text = u"añ";
    w.Name("W").Put<Word>(dcWideString).Put<Integer>(4)
        .Value(std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2))
        .Tail(false, false, 1, std::nullopt);
    w.ReadInto(params.get());
    EXPECT_EQ(params->Items(0)->DataType(), ftWideString);
    EXPECT_EQ(params->Items(0)->AsString(), u"añ");
    EXPECT_EQ(params->Items(0)->ParamType(), ptInput);
}

// The second entry proves that the first was consumed exactly: if any of the 3000 bytes were left
// unread, NEXT would not be found or would not give 5.
TEST(OraParamsData, AValueLongerThanTheOldBufferIsReadWhole) {
    auto params = ParamsOf({u"LONG", u"NEXT"});
    const std::string value(3000, 'v');
    TParamDataWriter w(2, 2);
    w.Name("LONG").Put<Word>(dcAnsiString).Put<Integer>(4000).Value(value).Tail(false, false, 1, Byte(ptInput));
    w.Name("NEXT").Put<Word>(dcInt32).Value(std::string("\x05\0\0\0", 4)).Tail(false, false, 1, Byte(ptInput));
    w.ReadInto(params.get());
    EXPECT_EQ(params->Items(0)->AsString().size(), 3000u);
    EXPECT_EQ(params->Items(1)->AsInteger(), 5);
}

TEST(OraParamsData, TruncatedStreamsAndUnknownNamesAreRefused) {
    TParamDataWriter w(2, 1);
    // This makes 25 bytes: 3 of header, 2 of name, 2 of type, 4 of size, 7 of value and 7 of tail.
    // Cutting 1 removes the direction, 8 leaves "hell" of the value, and 12 leaves its length word
    // with no text behind it. The last cut keeps only the version and one byte of the count.
    w.Name("A").Put<Word>(dcAnsiString).Put<Integer>(10).Value("hello").Tail(false, false, 1, Byte(ptInput));
    // Cut inside the tail, inside the value, inside the name and before the count.
    for (std::size_t cut : {std::size_t(1), std::size_t(8), std::size_t(12), w.bytes.size() - 2}) {
        auto params = ParamsOf({u"A"});
        try {
            w.ReadInto(params.get(), cut);
            ADD_FAILURE() << cut;
        } catch (const EReadError& e) {
            EXPECT_EQ(e.Message(), u"Invalid parameter data") << cut;
        }
    }
    // A count that promises more entries than the stream holds.
    TParamDataWriter more(2, 2);
    // Skips the three header bytes of the first writer, so its single valid entry follows a header
    // that announces two.
    more.bytes += w.bytes.substr(3);
    auto params = ParamsOf({u"A"});
    EXPECT_THROW(more.ReadInto(params.get()), EReadError);

    // The stream is complete this time, so the failure is of another kind: a name without a
    // parameter gives EDatabaseError instead of EReadError.
    auto other = ParamsOf({u"B"});
    try {
        w.ReadInto(other.get());
        ADD_FAILURE();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), u"Parameter 'A' not found");
    }
}

TEST(OraParamsData, ValuesOutsideTheirRangeAreRefused) {
    const struct {
        Word dataType;
        Integer length;
        Byte direction;
    } cases[] = {
        {105, 1, Byte(ptInput)},        // a data type without a field type
        {999, 1, Byte(ptInput)},
        {dcInt32, 70000, Byte(ptInput)},  // an array larger than any statement takes
        {dcInt32, 1, 9},                // no such direction
    };
    // The value bytes are the same in each case, a valid dcInt32 of 5, so the refusal has to come
    // from the type, length or direction in the row.
    for (const auto& c : cases) {
        auto params = ParamsOf({u"N"});
        TParamDataWriter w(2, 1);
        w.Name("N").Put<Word>(c.dataType).Value(std::string("\x05\0\0\0", 4)).Tail(false, false, c.length, c.direction);
        try {
            w.ReadInto(params.get());
            ADD_FAILURE() << c.dataType << " " << c.length << " " << int(c.direction);
        } catch (const EReadError& e) {
            EXPECT_EQ(e.Message(), u"Invalid parameter data");
        }
    }
}

// The length word agrees with the bytes that follow, so these streams are not truncated. What is
// refused is a value with too few bytes for its type, such as two for a dcInt32, where a valid one
// has four.
TEST(OraParamsData, ValuesShorterThanTheirTypeAreRefused) {
    const struct {
        Word dataType;
        std::string value;
    } cases[] = {
        {dcInt32, std::string("\x05\0", 2)},
        {dcFloat, std::string("\0\0\0\0", 4)},
        {dcDateTime, std::string("\x01", 1)},
    };
    for (const auto& c : cases) {
        auto params = ParamsOf({u"N"});
        TParamDataWriter w(2, 1);
        w.Name("N").Put<Word>(c.dataType).Value(c.value).Tail(false, false, 1, Byte(ptInput));
        try {
            w.ReadInto(params.get());
            ADD_FAILURE() << c.dataType;
        } catch (const EReadError& e) {
            EXPECT_EQ(e.Message(), u"Invalid parameter data");
        }
    }
}

// A parameter made an array of value objects and then read again under another type: the
// objects of the first type were left behind (found by fuzzing; the leak checker fails the run).
TEST(OraParamsData, AnArrayReadAgainUnderAnotherTypeLeavesNoObjects) {
    const unsigned char data[] = {0x02, 0x01, 0x04, 0x04, 0x1a, 0x41, 0x00, 0x00, 0x1f, 0x00, 0x00, 0x00,
                                  0x00, 0x00, 0x41, 0x08, 0x00, 0x00, 0x00, 0x01, 0x41, 0x08, 0x00};
    auto params = ParamsOf({u"A", u"NAME", u"N"});
    TMemoryStream stream;
    stream.Write(data, sizeof data);
    stream.SetPosition(0);
    // The read must end in an exception, but which one is left open. What matters is that nothing
    // remains allocated once params is destroyed.
    EXPECT_THROW(params->ReadBinaryData(&stream), Exception);
}

// --- Value objects (they need the client library) ---

class OraParamObjectTest : public OraClientTest {
protected:
    void SetUp() override {
        OraClientTest::SetUp();
        InitDouble(10, 2, 0, 1, 0);
    }
    // As a member, the guard is in place before SetUp runs and lasts for the whole test. The comma
    // is the decimal separator, which the text "3,5" in the array test relies on.
    TLocaleGuard locale{u',', u'.', u"dd/MM/yyyy", u"H:mm:ss"};
};

// Asking for an object can change the parameter: AsTimeStamp on an unknown type fixes it as
// ftTimeStampTZ and returns an object whose value is still null. Once the type is fixed, an
// accessor of another kind returns nullptr and does not raise.
TEST_F(OraParamObjectTest, TypedAccessorsFixUnknownTypesAndAnswerOnlyFittingObjects) {
    auto params = ParamsOf({u"TS", u"IV", u"NUM", u"CLOB"});
    TOraParam* ts = params->Items(0);
    ASSERT_NE(ts->AsTimeStamp(), nullptr);
    EXPECT_EQ(ts->DataType(), ftTimeStampTZ);
    EXPECT_EQ(ts->AsNumber(), nullptr);
    EXPECT_TRUE(ts->IsNull());

    TOraParam* iv = params->Items(1);
    // Unlike AsTimeStamp, this accessor chooses no type for an unknown parameter, so the interval
    // type has to be set first.
    EXPECT_EQ(iv->AsInterval(), nullptr);
    EXPECT_EQ(iv->DataType(), ftUnknown);
    iv->SetDataType(ftIntervalYM);
    iv->SetValue(Variant(String(u"+01-02")));
    EXPECT_FALSE(iv->IsNull());
    EXPECT_EQ(VarToStr(iv->Value()), u"+01-02");
    iv->Clear();
    EXPECT_TRUE(iv->IsNull());
    EXPECT_TRUE(VarIsNull(iv->Value()));

    TOraParam* num = params->Items(2);
    num->SetDataType(ftNumber);
    num->SetAsInteger(123);
    EXPECT_EQ(num->AsString(), u"123");
    EXPECT_EQ(num->AsLargeInt(), 123);
    EXPECT_THROW(num->SetValue(Variant(true)), EConvertError);

    TOraParam* clob = params->Items(3);
    ASSERT_NE(clob->AsOraClob(), nullptr);
    EXPECT_EQ(clob->DataType(), ftOraClob);
    // Both accessors return the same object for a CLOB parameter, so a non-null AsOraBlob does not
    // prove that the type is a BLOB.
    EXPECT_EQ(clob->AsOraBlob(), clob->AsOraClob());
    EXPECT_EQ(clob->AsBFile(), nullptr);
}

TEST_F(OraParamObjectTest, TimeStampSetterTakesTheTypeOfTheObject) {
    // Local-time-zone values have a descriptor kind of their own only with this switch on.
    UseTimeStampLTZ = true;
    // Restores the switch when the test ends in any way, including by an exception, so that later
    // tests do not inherit it.
    auto restore = Finally([] { UseTimeStampLTZ = false; });
    auto params = ParamsOf({u"T"});
    TOraParam* p = params->Items(0);
    for (auto [dataType, fieldType] : {std::pair{dcOraTimeStampLTZ, ftTimeStampLTZ}, {dcOraTimeStamp, ftTimeStamp},
                                       {dcOraTimeStampTZ, ftTimeStampTZ}}) {
        TValuePtr<TOraTimeStamp> ts(new TOraTimeStamp(dataType));
        // The same parameter is used for each kind, so the setter must replace a type that is
        // already fixed. The equal pointers show that the parameter refers to the object it was
        // given and not to a copy.
        p->SetAsTimeStamp(ts.get());
        EXPECT_EQ(p->DataType(), fieldType);
        EXPECT_EQ(p->AsTimeStamp(), ts.get());
    }
}

TEST_F(OraParamObjectTest, ArraysOfNumbersHoldOneObjectPerElement) {
    auto params = ParamsOf({u"N"});
    TOraParam* p = params->Items(0);
    p->SetDataType(ftNumber);
    p->SetAsInteger(1);
    p->SetLength(3);
    EXPECT_FALSE(p->IsNull());
    // An element without a value still has its object, so a non-null ItemObject says nothing about
    // null: element 2 has one and yet reads as Null below.
    for (Integer i = 1; i <= 3; ++i) EXPECT_NE(p->ItemObject(i), nullptr) << i;
    EXPECT_EQ(VarToStr(p->ElementValue(1)), u"1");
    p->SetItemValue(3, Variant(String(u"3,5")));
    EXPECT_EQ(VarToStr(p->ElementValue(3)), u"3,5");
    EXPECT_TRUE(VarIsNull(p->ElementValue(2)));
    // Shrinking to 2 keeps an array, and only length 1 returns to a scalar, which must still hold
    // the 1 stored before the parameter grew.
    p->SetLength(2);
    EXPECT_EQ(p->Length(), 2);
    p->SetLength(1);
    EXPECT_EQ(p->AsInteger(), 1);
}

}  // namespace
