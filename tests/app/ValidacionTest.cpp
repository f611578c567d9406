#include "app/MainEsquemas.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

namespace {

TEST(ValidacionTest, TaxIds) {
    struct Case { String id; bool valid; };
    const Case cases[] = {
        {u"12345678Z", true},    // NIF: 12345678 mod 23 = 14 -> Z
        {u"12345678z", true},    // lower case is upper-cased first
        {u"12345678A", false},
        {u"00000000T", true},
        {u"1234567Z ", false},   // an 8-character NIF padded with a space
        {u"X1234567L", true},    // NIE: X -> 0
        {u"Y1234567X", true},    // NIE: Y -> 1, 11234567 mod 23 = 10 -> X
        {u"Z1234567R", true},    // NIE: Z -> 2, 21234567 mod 23 = 1 -> R
        {u"Y1234567L", false},
        {u"-1234567Z", false},   // a sign never indexes outside the letter table
        {u"B12345674", true},    // CIF: B takes the digit only
        {u"B1234567D", false},
        {u"Q1234567D", true},    // Q takes the letter ...
        {u"Q12345674", true},    // ... or the digit
        {u"Q1234567E", false},
        {u"A0000000J", false},
        {u"A00000000", true},    // a control of 10 expects "0"
        {u"P0000000J", true},    // ... or "J" for the letter kinds
        {u"P00000000", true},
        {u"A58000001", true},
        {u"B1234567", false},    // not 9 characters
        {u"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(ValidaNifCif(c.id), c.valid) << StringToUtf8(c.id);
}

TEST(ValidacionTest, CifWithANonDigitInsideRaises) {
    EXPECT_THROW(ValidaNifCif(u"B12A45674"), EConvertError);
    EXPECT_THROW(ValidaNifCif(u"B 2345674"), EConvertError);
}

TEST(ValidacionTest, PostcodeProvinces) {
    struct Case { String cp; bool valid; };
    const Case cases[] = {
        {u"08001", true}, {u"01001", true}, {u"50001", true}, {u"51001", false}, {u"52001", false},
        {u"00123", false}, {u"8", false} /* read as 80 */, {u"", false} /* read as 00 */,
        {u"AB123", false}, {u"2", true} /* read as 20 */,
    };
    for (const auto& c : cases) EXPECT_EQ(ValidaCodigoPostal(c.cp), c.valid) << StringToUtf8(c.cp);
}

TEST(ValidacionTest, FindingLine) {
    EXPECT_EQ(LineaError(u"CIF del declarante vacío", 0), u"Nº REG. 0: CIF del declarante vacío");
    EXPECT_EQ(LineaError(u"Contenido incorrecto en CP del declarado", 17),
              u"Nº REG. 17: Contenido incorrecto en CP del declarado");
}

}  // namespace
