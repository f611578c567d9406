#include "app/MainEsquemas.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

namespace {

// The verdicts of the official check rules: the NIF letter of eight digits (an NIE's X, Y, Z
// read as 0, 1, 2); for K, L and M the NIF letter of the seven digits; for an entity the control
// of its seven digits, a letter after N, P, Q, R, S, W, a digit after A, B, E, H, either after
// C, D, F, G, J, U, V.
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
        {u"A58000001", true},
        {u"A0000000J", false},
        {u"A00000000", true},    // a control of 10 expects "0"
        {u"H12345674", true},
        {u"E1234567D", false},
        {u"Q1234567D", true},    // Q takes the letter only
        {u"Q12345674", false},
        {u"Q1234567E", false},
        {u"P0000000J", true},    // a control of 10 is "J" for the letter kinds
        {u"P00000000", false},
        {u"N1234567D", true},
        {u"R12345674", false},
        {u"S1234567D", true},
        {u"W1234567D", true},
        {u"C12345674", true},    // C, D, F, G, J, U and V take either
        {u"C1234567D", true},
        {u"C1234567E", false},
        {u"D12345674", true},
        {u"F1234567D", true},
        {u"G12345674", true},
        {u"J1234567D", true},
        {u"U12345674", true},
        {u"V1234567D", true},
        {u"V12345675", false},
        {u"K1234567L", true},    // K, L and M: the NIF letter of the seven digits (1234567 mod 23 = 19)
        {u"L1234567L", true},
        {u"M1234567L", true},
        {u"M1234567D", false},
        {u"K12345674", false},
        {u"I12345674", false},   // no such first letter
        {u"T1234567D", false},
        {u"O12345674", false},
        {u"?12345674", false},
        {u"B1234567", false},    // not 9 characters
        {u"", false},
        // Only decimal digits are digits: no hexadecimal or signed reading, and a text that is
        // no number does not count as 0.
        {u"00000023T", true},    // 23 mod 23 = 0 -> T
        {u"X0000000T", true},
        {u"Y0000000Z", true},    // 10000000 mod 23 = 14 -> Z
        {u"0X123456J", false},   // 0x123456 mod 23 = 13 -> J
        {u"XX123456J", false},
        {u"0x00001FP", false},   // 0x1F = 31, mod 23 = 8 -> P
        {u"$0000017T", false},   // $17 = 23
        {u"1ABCDEFGT", false},
        {u"ABCDEFGHT", false},
        {u"X 123456T", false},
        {u"12345 78Z", false},
        {u"        T", false},
        {u"+0000023T", false},
        {u"12345678ZZ", false},  // ten characters
    };
    // A check that raises reports the id as the validation does: invalid.
    auto verdict = [](const String& id) {
        try {
            return ValidaNifCif(id);
        } catch (const EConvertError&) {
            return false;
        }
    };
    for (const auto& c : cases) EXPECT_EQ(verdict(c.id), c.valid) << StringToUtf8(c.id);
}

TEST(ValidacionTest, CifWithANonDigitInsideRaises) {
    EXPECT_THROW(ValidaNifCif(u"B12A45674"), EConvertError);
    EXPECT_THROW(ValidaNifCif(u"B 2345674"), EConvertError);
    EXPECT_THROW(ValidaNifCif(u"K12A4567L"), EConvertError);
}

// A postcode is five decimal digits whose first two, the province, lie between 01 and 52;
// blanks around it do not count.
TEST(ValidacionTest, PostcodeProvinces) {
    struct Case { String cp; bool valid; };
    const Case cases[] = {
        {u"08001", true}, {u"01001", true}, {u"50001", true}, {u"51001", true} /* Ceuta */,
        {u"52001", true} /* Melilla */, {u"53001", false}, {u"99001", false},
        {u"00123", false}, {u"00000", false}, {u"8", false}, {u"", false},
        {u"AB123", false}, {u"2", false}, {u"2800", false}, {u"+8000", false}, {u" 8000", false},
        {u"080011", false}, {u"2800A", false}, {u"28 01", false}, {u"0x801", false},
        {u" 28001", true}, {u"28001 ", true},
    };
    for (const auto& c : cases) EXPECT_EQ(ValidaCodigoPostal(c.cp), c.valid) << StringToUtf8(c.cp);
}

TEST(ValidacionTest, FindingLine) {
    EXPECT_EQ(LineaError(u"CIF del declarante vacío", 0), u"Nº REG. 0: CIF del declarante vacío");
    EXPECT_EQ(LineaError(u"Contenido incorrecto en CP del declarado", 17),
              u"Nº REG. 17: Contenido incorrecto en CP del declarado");
}

TEST(ValidacionTest, ExportFileNames) {
    struct Case { const Char* chosen; Integer filter; const Char* written; };
    const Case cases[] = {
        {u"informe.XLS", 1, u"informe.XLS"},      // kept as typed
        {u"informe", 1, u"informe.xls"},
        {u"informe.xlsx", 1, u"informe.xlsx.xls"},
        {u"datos.xls", 2, u"datos.xls.csv"},      // the filter decides, not the name
        {u"pagina.Htm", 3, u"pagina.Htm"},
        {u"carta", 4, u"carta.rtf"},
        {u"notas.txt", 5, u"notas.txt"},
        {u"txt", 5, u"txt"},                      // only the last three characters count
        {u"informe", 0, u""},
        {u"informe", 6, u""},
    };
    for (const auto& c : cases) EXPECT_EQ(NombreExportacion(c.chosen, c.filter), c.written) << StringToUtf8(c.chosen);
}

}  // namespace
