/*
 * Checks how TOraNumber converts between an Oracle number and text, integers, doubles and BCD, and
 * how it tracks null, with the client library replaced by the TOCIDouble test double. Text tests
 * install a TLocaleGuard first, because its decimal and group separators decide both the format
 * mask and the NLS parameter handed to the client. The double is a shared instance that keeps the
 * last mask it was given, so checks on it depend on the order of the conversions.
 */
#include "dataaccess/oracle/OraClasses.h"

#include "OCIDoubleSupport.h"

#include "dataaccess/oracle/OraError.h"

#include <cmath>
#include <cstring>

namespace {

class OraNumberTest : public OraClientTest {
protected:
    void SetUp() override {
        OraClientTest::SetUp();
        InitDouble(10, 2, 0, 1, 0);
    }
    static TValuePtr<TOraNumber> NewNumber() { return TValuePtr<TOraNumber>(new TOraNumber); }
};

TEST_F(OraNumberTest, TextWithCommaDecimalsBuildsItsMask) {
    TLocaleGuard locale(u',', u'.');
    // The first separator is the decimal one, the second the group one. "1.234,56" therefore
    // becomes 9G999D99: a 9 for each digit, G for the point, D for the comma; a leading sign adds
    // S.
    const struct {
        const char16_t* text;
        String mask;
        Double value;
        const char16_t* readBack;
    } cases[] = {
        {u"0,5", u"9D9", 0.5, u"0,5"},
        {u"-0,5", u"S9D9", -0.5, u"-0,5"},
        {u"1.234,56", u"9G999D99", 1234.56, u"1234,56"},
        {u"-12,5", u"S99D9", -12.5, u"-12,5"},
        {u"+7", u"S9", 7, u"7"},
        {u"1,5E+10", u"9D" + String(41, u'9') + u"EEEE", 1.5e10, u"15000000000"},
        {u"-1,5E-3", u"S9D" + String(41, u'9') + u"EEEE", -0.0015, u"-0,0015"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(StringToUtf8(c.text));
        auto n = NewNumber();
        n->SetAsString(c.text);
        EXPECT_EQ(TOCIDouble::Instance().NumberMask(), c.mask);
        EXPECT_EQ(TOCIDouble::Instance().NumberParams(), u"NLS_NUMERIC_CHARACTERS=',.'");
        EXPECT_FALSE(n->IsNull());
        EXPECT_DOUBLE_EQ(n->AsFloat(), c.value);
        EXPECT_EQ(n->AsString(), c.readBack);
        // AsString passes a mask of its own and so replaces the one recorded by SetAsString, which
        // is why the parsing mask is checked before the read. It also explains why "1.234,56"
        // reads back without its group separator.
        EXPECT_EQ(TOCIDouble::Instance().NumberMask(), u"TM9");
    }
    // "9D" (2) + 41 nines + "EEEE" (4) = 47; the sign adds one more.
    EXPECT_EQ(NumberTextMask(u"1,5E+10", u',', u'.').size(), 47u);
    EXPECT_EQ(NumberTextMask(u"-1,5E+10", u',', u'.').size(), 48u);
}

TEST_F(OraNumberTest, LongTextsGetAMaskCutTo63Digits) {
    const String digits(70, u'7');
    EXPECT_EQ(NumberTextMask(digits, u'.', u','), String(63, u'9'));
    // The sign does not count towards the 63 digits, so this mask is 64 characters long.
    EXPECT_EQ(NumberTextMask(u"-" + digits, u'.', u','), u"S" + String(63, u'9'));
    // A text longer than its mask is refused by the client, and the value stays null.
    auto n = NewNumber();
    EXPECT_THROW(n->SetAsString(digits), EOraError);
    EXPECT_TRUE(n->IsNull());
    EXPECT_THROW(n->SetAsString(u"12x"), EOraError);
    EXPECT_TRUE(n->IsNull());
}

TEST_F(OraNumberTest, QuoteAmongTheSeparatorsIsDoubled) {
    TLocaleGuard locale(u'\'', u' ');
    // Between the outer quotes stand the decimal quote, written twice, and the group separator, a
    // space.
    EXPECT_EQ(NumericCharactersParam(u'\'', u' '), u"NLS_NUMERIC_CHARACTERS=''' '");
    auto n = NewNumber();
    n->SetAsString(u"1'25");
    EXPECT_DOUBLE_EQ(n->AsFloat(), 1.25);
    EXPECT_EQ(n->AsString(), u"1'25");
}

TEST_F(OraNumberTest, IntegersRefuseWhatDoesNotFit) {
    auto n = NewNumber();
    // A value never set reads as zero or as empty text instead of raising an error.
    EXPECT_EQ(n->AsLargeInt(), 0);
    EXPECT_EQ(n->AsFloat(), 0);
    EXPECT_EQ(n->AsString(), u"");
    // Cut to its low 32 bits this value would be 5, so a silent truncation would look like a
    // plausible result.
    n->SetAsLargeInt((Int64(1) << 32) + 5);
    EXPECT_EQ(n->AsLargeInt(), (Int64(1) << 32) + 5);
    try {
        n->AsInteger();
        ADD_FAILURE() << "2^32 + 5 read as a 32-bit integer";
    } catch (const EOraError& e) {
        EXPECT_EQ(e.ErrorCode(), 1455);
        EXPECT_EQ(e.Message(), u"ORA-01455: converting column overflows integer datatype");
    }
    n->SetAsInteger(-2147483647 - 1);
    EXPECT_EQ(n->AsInteger(), -2147483647 - 1);
    EXPECT_EQ(n->AsLargeInt(), -2147483648LL);
}

TEST_F(OraNumberTest, OldClientsWriteTheDoubleWithItsDigits) {
    // SetUp has already initialised a client; it is released before the double is set up again as
    // an older one.
    FreeOCILibrary();
    InitDouble(8, 0, 5);
    TLocaleGuard locale(u',', u'.');
    const struct {
        Double value;
        const char16_t* text;
    } cases[] = {{3.14159, u"3,14159"}, {3, u"3"}, {-0.25, u"-0,25"}};
    for (const auto& c : cases) {
        auto n = NewNumber();
        n->SetAsFloat(c.value);
        EXPECT_EQ(n->AsString(), c.text);
    }
}

TEST_F(OraNumberTest, AssignCompareAndBcd) {
    auto a = NewNumber(), b = NewNumber();
    b->SetAsLargeInt(42);
    // Assigning a null only marks the target null: the bytes of its former 42 must stay as they
    // were.
    const ::OCINumber before = b->OCINumber();
    a->AssignTo(b.get());
    EXPECT_TRUE(b->IsNull());
    EXPECT_EQ(std::memcmp(b->OCINumberPtr(), &before, sizeof(before)), 0);

    a->SetAsBCD(StrToBcd(u"-123.45", TFormatSettings::Create(u"en-US")));
    a->AssignTo(b.get());
    EXPECT_FALSE(b->IsNull());
    EXPECT_EQ(a->Compare(b.get()), 0);
    b->SetAsFloat(-100);
    EXPECT_LT(a->Compare(b.get()), 0);
    EXPECT_EQ(BcdCompare(a->AsBCD(), StrToBcd(u"-123.45", TFormatSettings::Create(u"en-US"))), 0);
    auto empty = NewNumber();
    EXPECT_EQ(empty->AsBCD().Precision, NullBcd.Precision);
}

TEST_F(OraNumberTest, AdoptedBuffersStayTheirOwners) {
    ::OCINumber foreign{};
    {
        auto n = NewNumber();
        n->SetAsLargeInt(7);
        // The number is copied out before its value object goes away. The buffer is declared ahead
        // of the later n, so it outlives the object that adopts it.
        foreign = n->OCINumber();
    }
    auto n = NewNumber();
    n->SetOCINumberPtr(&foreign);
    EXPECT_FALSE(n->IsNull());
    EXPECT_EQ(n->OCINumberPtr(), &foreign);
    EXPECT_EQ(n->AsInteger(), 7);
    // Writes go into the adopted buffer, not into storage of n's own.
    n->SetAsInteger(9);
    EXPECT_EQ(foreign.OCINumberPart[0], n->OCINumber().OCINumberPart[0]);
    n->SetIsNull(true);
    EXPECT_TRUE(n->IsNull());
    n->SetAsString(u"");
    EXPECT_TRUE(n->IsNull());
}

// Runs on the base fixture because OCIUnicode has to be set before InitDouble, which OraNumberTest
// would already have called in its SetUp.
TEST_F(OraClientTest, NumbersInAUtf16Environment) {
    OCIUnicode = true;
    InitDouble(10, 2, 0, 1, 0);
    TLocaleGuard locale(u',', u'.');
    TValuePtr<TOraNumber> n(new TOraNumber);
    n->SetAsString(u"-1.234,5");
    EXPECT_EQ(TOCIDouble::Instance().NumberMask(), u"S9G999D9");
    EXPECT_EQ(n->AsString(), u"-1234,5");
}

}  // namespace
