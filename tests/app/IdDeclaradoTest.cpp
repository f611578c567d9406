#include "app/IdDeclarado.h"

#include "platform/rtl/CodePage.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

// A text several codes hold names nobody unless it is a valid id in the year: a Spanish tax id
// whose check character passes (a NIF that lost its leading zero, or written after "ES", is
// still one), or the VAT number of a state that was an EU member that year. A code alone keeps
// whatever it holds.
TEST(IdDeclaradoTest, ATextSharedByCodesNamesNobodyUnlessItIsAValidId) {
    struct Caso {
        const char16_t* cif;
        std::size_t codigos;
        Integer ejercicio;
        bool noIdentifica;
    };
    const Caso casos[] = {
        {u"12345678", 2, 2015, true},       // a NIF without its letter
        {u"12345678", 1, 2015, false},      // the same, one code alone
        {u"A1234", 3, 2015, true},          // no id's form at all
        {u"B1234567", 2, 2015, true},       // a CIF short of a character
        {u"12345678A", 2, 2015, true},      // a NIF's form, its letter wrong (Z is right)
        {u"12-3456789", 2, 2015, true},     // a form no rule of the declaration reads
        {u"12345678Z", 2, 2015, false},     // 12345678 mod 23 = 14: Z
        {u"12345678z\t", 2, 2015, false},   // the same as a spreadsheet leaves it
        {u"1234567L", 2, 2015, false},      // 01234567 mod 23 = 19: L, the leading zero lost
        {u"ES 12345678Z", 2, 2015, false},  // a Spanish VAT number
        {u"B-28990018", 2, 2015, false},    // a company's CIF whose check digit passes
        {u"DE123456789", 2, 2015, false},   // a German VAT number: DE and nine digits
        {u"DE12345678", 2, 2015, true},     // one digit short
        {u"GB123456789", 2, 2015, false},   // the United Kingdom a member state
        {u"GB123456789", 2, 2021, true},    // and no longer
    };
    for (const Caso& c : casos)
        EXPECT_EQ(NifCompartidoNoIdentifica(c.cif, c.codigos, c.ejercicio), c.noIdentifica)
            << StringToUtf8(c.cif) << " " << c.codigos << " " << c.ejercicio;
}

// The ids are told apart as the statements group them (hyphens removed, tabs and line ends
// blanks, blanks trimmed): "12345678" held with a carriage return is the same text.
TEST(IdDeclaradoTest, SharedTextsAreFoundAsTheStatementsGroupThem) {
    EXPECT_EQ(ClaveNif(u"\t12-345678\r\n"), u"12345678");
    EXPECT_EQ(ClaveNif(u" B\t28990018 "), u"B 28990018");

    TNifsCompartidos nifs;
    nifs.Anota(u"P1", u"12345678");
    nifs.Anota(u"P2", u"12345678\r");      // shared with P1: names nobody
    nifs.Anota(u"P2", u"B28990018");       // P2 holds a valid id besides
    nifs.Anota(u"P3", u"A1234");           // invalid, but P3's alone
    nifs.Anota(u"P4", u"B28990018");       // a valid id of two codes
    nifs.Anota(u"P5", u"X-99");
    nifs.Anota(u"P6", u"X99");             // shared with P5 once the hyphen goes
    const std::map<String, String> compartidos = nifs.NoIdentifican(2015);
    ASSERT_EQ(compartidos.size(), 2u);
    EXPECT_EQ(compartidos.count(u"12345678"), 1u);
    EXPECT_EQ(ClaveNif(compartidos.at(u"12345678")), u"12345678");
    EXPECT_EQ(compartidos.count(u"X99"), 1u);
    EXPECT_EQ(nifs.CodigosConNif(2015), (std::set<String>{u"P2", u"P3", u"P4"}));
}

}  // namespace
