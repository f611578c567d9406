// Parameter descriptors: element storage, indicators, arrays and the external types they bind as.
#include "dataaccess/oracle/OraClasses.h"

#include <gtest/gtest.h>

#include <cstring>

// Choosing a data type does not create a value: the descriptor stays null until an element is
// stored. The stored value is 0, so null is kept apart from zero.
TEST(OraParamDesc, NewDescriptorIsNull) {
    TOraParamDesc p;
    EXPECT_TRUE(p.GetNull());
    p.SetDataType(dcInt32);
    EXPECT_TRUE(p.GetNull());
    p.SetItemAsInteger(1, 0);
    EXPECT_FALSE(p.GetNull());
}

// Elements are numbered from 1 to the length. Storing into the last of ten must leave elements 1
// to 9 null, which shows that each element has its own null state.
TEST(OraParamDesc, ArrayElementsAndRange) {
    TOraParamDesc p;
    p.SetDataType(dcInt32);
    p.SetLength(10);
    p.SetItemAsInteger(10, 5);
    for (Integer k = 1; k <= 9; ++k) EXPECT_TRUE(p.GetItemNull(k)) << k;
    EXPECT_EQ(p.GetItemAsInteger(10), 5);
    // These are the index just below the first element, the one just past the length of 10, and a
    // negative one. Writing and asking for null must both refuse them.
    for (Integer bad : {0, 11, -1}) {
        try {
            p.SetItemAsInteger(bad, 1);
            FAIL() << bad;
        } catch (const ERangeError& e) {
            EXPECT_EQ(e.Message(), u"Index of array is not range");
        }
        EXPECT_THROW(p.GetItemNull(bad), ERangeError);
    }
}

// The size of 4 is set once and still holds after the change to dcWideString, where it keeps four
// characters, not four bytes. Overlong text is cut without an exception.
TEST(OraParamDesc, TextLongerThanSizeIsCut) {
    TOraParamDesc p;
    p.SetDataType(dcAnsiString);
    p.SetSize(4);
    p.SetItemAsAnsiString(1, "abcdefgh");
    EXPECT_EQ(p.GetItemAsAnsiString(1), "abcd");
    EXPECT_EQ(p.Len(), 4);
    p.SetDataType(dcWideString);
    p.SetItemAsWideString(1, u"abcdefgh");
    EXPECT_EQ(p.GetItemAsWideString(1), u"abcd");
    // An empty text is null.
    p.SetItemAsWideString(1, u"");
    EXPECT_TRUE(p.GetNull());
}

TEST(OraParamDesc, BytesKeepTheirLengthAndStayInside) {
    TOraParamDesc p;
    p.SetDataType(dcVarBytes);
    p.SetSize(3);
    p.SetItemAsBytes(1, TBytes{1, 2, 3, 4, 5});
    EXPECT_EQ(p.GetItemAsBytes(1), (TBytes{1, 2, 3}));
    // A length word larger than the element (as a server might return) is read capped.
    Byte* item = p.ItemPtr(1);
    // The length word takes the first two bytes of the element, so overwriting it leaves the data
    // bytes alone. 60000 fits a Word but is far beyond the size of 3, and memcpy makes no demand
    // on the alignment of the item.
    const Word huge = 60000;
    std::memcpy(item, &huge, 2);
    EXPECT_EQ(p.GetItemAsBytes(1).size(), 3u);
}

// SetLength is not called here: the bounds 1..3 of the variant array give the length, and each
// value lands at its own index, so element 3 is 30. An array starting at 0 is refused, as
// descriptors have no element 0.
TEST(OraParamDesc, VariantArraySetsTheLength) {
    TOraParamDesc p;
    p.SetDataType(dcInt32);
    Variant values = VarArrayCreate({1, 3}, varVariant);
    for (Integer k = 1; k <= 3; ++k) VarArrayPut(values, Variant(k * 10), {k});
    p.SetValue(values);
    EXPECT_EQ(p.GetLength(), 3);
    EXPECT_EQ(p.GetItemAsInteger(3), 30);
    Variant zeroBased = VarArrayCreate({0, 3}, varVariant);
    for (Integer k = 0; k <= 3; ++k) VarArrayPut(zeroBased, Variant(k), {k});
    EXPECT_THROW(p.SetValue(zeroBased), ERangeError);
}

TEST(OraParamDesc, VariantDecidesAnUntypedParameter) {
    struct Case {
        Variant value;
        Word type;
    } cases[] = {
        {Variant(5), dcInt32},
        {Variant(2.5), dcFloat},
        {Variant(AnsiString("abc")), dcAnsiString},
        {Variant(String(u"abc")), dcWideString},
        {VarFromDateTime(40000.5), dcDateTime},
    };
    // Each case needs a fresh descriptor, because SetValue picks the type from the variant only
    // while none is set. Reading the value back then shows that the chosen type loses nothing.
    for (const Case& k : cases) {
        TOraParamDesc p;
        p.SetValue(k.value);
        EXPECT_EQ(p.GetDataType(), k.type);
        EXPECT_FALSE(p.GetNull());
        EXPECT_TRUE(VarSameValue(p.GetValue(), k.value)) << k.type;
    }
    // A boolean variant has no data type to pick, so it raises even on a descriptor that has no
    // type yet.
    TOraParamDesc p;
    EXPECT_THROW(p.SetValue(Variant(true)), EConvertError);
}

TEST(OraParamDesc, WrongVariantKindIsRefused) {
    TOraParamDesc p;
    // Here the type is fixed beforehand, so the variant has to convert to it and can no longer
    // decide it. The type is set outside the try, so only SetValue can produce the expected
    // message.
    p.SetDataType(dcDateTime);
    try {
        p.SetValue(Variant(true));
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), u"Cannot convert type");
    }
}

TEST(OraParamDesc, ObjectHeldKindsAreNotStorableRaw) {
    TOraParamDesc p;
    p.SetDataType(dcInt64);
    const Byte raw[22] = {};
    try {
        p.SetValuePtr(raw);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"Param is not storable");
    }
}

// Each row gives the expected external type code for the two call interfaces. The subtype can
// change the answer, as dcMemo gives 5 with dcAnsiString and 8 without, and so can the client:
// dcOraBinaryDouble gives 22 at 10200 but 4 at 9200.
TEST(OraTypeMap, ExternalTypes) {
    struct Case {
        Word type, sub, client;
        Word oci8;
        Integer oci7;  // -1: not supported
    } cases[] = {
        {dcInt32, 0, 9200, 3, 3},
        {dcInt16, 0, 9200, 3, -1},
        {dcFloat, 0, 9200, 4, 4},
        {dcFloat, dcOraBinaryDouble, 10200, 22, 4},
        {dcFloat, dcOraBinaryDouble, 9200, 4, 4},
        {dcDateTime, 0, 9200, 12, 12},
        {dcInt64, 0, 9200, 6, -1},
        {dcMemo, dcAnsiString, 9200, 5, 5},
        {dcMemo, 0, 9200, 8, 8},
        {dcWideString, 0, 9200, 5, -1},
        {dcVarBytes, 0, 9200, 23, 23},
        {dcOraTimeStampTZ, 0, 9200, 188, -1},
        {dcOraIntervalDS, 0, 9200, 190, -1},
        {dcCursor, 0, 9200, 116, 102},
        {dcOraRowId, 0, 9200, 104, 11},
        {dcOraClob, 0, 9200, 112, -1},
        {dcFixedChar, 0, 9200, 97, 97},
        {dcOraUndefined, 0, 9200, 1, -1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.type) + "/" + std::to_string(k.sub));
        EXPECT_EQ(TOCICommand::GetOraType8(k.type, k.sub, k.client, 10200), k.oci8);
        // The sign has to be tested before the cast, since Word(-1) would become 65535 and be
        // compared as if it were a code.
        if (k.oci7 < 0)
            EXPECT_THROW(TOCICommand::GetOraType7(k.type, k.sub), Exception);
        else
            EXPECT_EQ(TOCICommand::GetOraType7(k.type, k.sub), Word(k.oci7));
    }
    // Date-time kinds need a 9.0 client; XML a 9.2 one.
    EXPECT_THROW(TOCICommand::GetOraType8(dcOraTimeStamp, 0, 8170, 9200), Exception);
    EXPECT_THROW(TOCICommand::GetOraType8(dcOraXML, 0, 9000, 9200), Exception);
    // The lowest accepted client is itself enough: 9000 raises above, while 9200 gives 108.
    EXPECT_EQ(TOCICommand::GetOraType8(dcOraXML, 0, 9200, 9200), 108);
    // The switch is global, so the second check also serves to leave it off. It decides between
    // 232 and 187 for the same arguments.
    UseTimeStampLTZ = true;
    EXPECT_EQ(TOCICommand::GetOraType8(dcOraTimeStampLTZ, 0, 9200, 9200), 232);
    UseTimeStampLTZ = false;
    EXPECT_EQ(TOCICommand::GetOraType8(dcOraTimeStampLTZ, 0, 9200, 9200), 187);
}
