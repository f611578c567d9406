#include "CasosIdentidad.h"

#include <algorithm>

namespace {

const std::string CifIncorrecto = "Contenido incorrecto en CIF del declarado (";
const std::string IvaIncorrecto = "Contenido incorrecto en NIF comunitario del declarado (";

std::string SinGuiones(std::string s) {
    s.erase(std::remove(s.begin(), s.end(), '-'), s.end());
    const size_t b = s.find_first_not_of(' ');
    return b == std::string::npos ? std::string() : s.substr(b, s.find_last_not_of(' ') - b + 1);
}

}  // namespace

// cif, province, town, postcode -> 77-80, 18-26, 264-280, finding.
const std::vector<CasoIdentidad> CasosIdentidad = {
    // Spanish counterparts: the id as held, upper case, without hyphens; "ES" and nine
    // characters is a Spanish VAT number.
    {"30276490a", "Madrid", "Madrid", "28001", "28  ", "30276490A", "", ""},
    {"82034367-z", "Madrid", "Madrid", "28001", "28  ", "82034367Z", "", ""},
    {"b12345674", "Madrid", "Madrid", "28001", "28  ", "B12345674", "", ""},
    {"ESB12345674", "Madrid", "Madrid", "28001", "28  ", "B12345674", "", ""},
    {"ES-A58000001", "Madrid", "Madrid", "28002", "28  ", "A58000001", "", ""},
    // Placeholder ids of Spanish counterparts: invalid Spanish ids, never a country.
    {"VARIOS", "Madrid", "Madrid", "28001", "28  ", "VARIOS", "", CifIncorrecto + "VARIOS   )"},
    {"SIN NIF", "Málaga", "Málaga", "29001", "29  ", "SIN NIF", "", CifIncorrecto + "SIN NIF  )"},
    {"DESCONOCIDO", "Valencia", "Valencia", "46001", "46  ", "DESCONOCI", "", CifIncorrecto + "DESCONOCI)"},
    {"NO CONSTA", "SE", "Sevilla", "41004", "41  ", "NO CONSTA", "", CifIncorrecto + "NO CONSTA)"},
    {"DE PASO", "Barcelona", "Barcelona", "08001", "08  ", "DE PASO", "", CifIncorrecto + "DE PASO  )"},
    {"CLIENTES VARIOS", "Zaragoza", "Zaragoza", "50001", "50  ", "CLIENTES ", "", CifIncorrecto + "CLIENTES )"},
    {"ESTEBAN", "Madrid", "Madrid", "28003", "28  ", "ESTEBAN", "", CifIncorrecto + "ESTEBAN  )"},
    {"PT12345", "Madrid", "Madrid", "28004", "28  ", "PT12345", "", CifIncorrecto + "PT12345  )"},
    // A province's customary abbreviation beside its own postcode is that province.
    {"B12345674", "GR", "Granada", "18001", "18  ", "B12345674", "", ""},
    {"B10000008", "CC", "Cáceres", "10001", "10  ", "B10000008", "", ""},
    {"VARIOS", "CC", "Plasencia", "10600", "10  ", "VARIOS", "", CifIncorrecto + "VARIOS   )"},
    // An address that names no country is Spanish, whatever its postcode looks like.
    {"CHE123456789", "Zurich", "Zurich", "8001", "80  ", "CHE123456", "", CifIncorrecto + "CHE123456)"},

    // The VAT number of another member state's operator decides, wherever the address is.
    {"FR12345678901", "Paris", "Paris", "75001", "99FR", "", "FR12345678901", ""},
    {"fr-12345678901", "", "", "", "99FR", "", "FR12345678901", ""},
    {"DE 123 456 789", "Madrid", "Madrid", "28001", "99DE", "", "DE123456789", ""},
    {"EL123456789", "Atenas", "Atenas", "10431", "99GR", "", "EL123456789", ""},
    {"GR987654321", "Madrid", "Madrid", "28005", "99GR", "", "EL987654321", ""},  // Greece by its ISO code
    {"ATU12345678", "", "", "", "99AT", "", "ATU12345678", ""},
    {"SI12345678", "Madrid", "Madrid", "28006", "99SI", "", "SI12345678", ""},

    // One address in each member state but Spain, the country named in Spanish or by its
    // ISO code; an id without the state's prefix is its VAT number when it has the state's
    // form.
    {"ATU87654321", "Austria", "Viena", "1010", "99AT", "", "ATU87654321", ""},
    {"0123456789", "Bélgica", "Bruselas", "1000", "99BE", "", "BE0123456789", ""},
    {"EXTRANJERO", "Bulgaria", "Sofía", "1000", "99BG", "", "", IvaIncorrecto + "EXTRANJERO)"},
    {"12345678X", "CHIPRE", "Nicosia", "1010", "99CY", "", "CY12345678X", ""},
    {"12345678", "República Checa", "Praga", "11000", "99CZ", "", "CZ12345678", ""},
    {"DE111111111", "DE", "Berlín", "10115", "99DE", "", "DE111111111", ""},
    {"87654321", "Dinamarca", "Copenhague", "1050", "99DK", "", "DK87654321", ""},
    {"123456789", "Estonia", "Tallin", "10111", "99EE", "", "EE123456789", ""},
    {"FI12345678", "Finlandia", "Helsinki", "00100", "99FI", "", "FI12345678", ""},
    {"SIN CIF", "Francia", "París", "75001", "99FR", "", "", IvaIncorrecto + "SIN CIF)"},
    {"EL111111111", "Grecia", "Atenas", "10431", "99GR", "", "EL111111111", ""},
    {"12345678901", "Croacia", "Zagreb", "10000", "99HR", "", "HR12345678901", ""},
    {"11223344", "Hungría", "Budapest", "1051", "99HU", "", "HU11223344", ""},
    {"IE1234567T", "Irlanda", "Dublín", "D02 X285", "99IE", "", "IE1234567T", ""},
    {"IT12345678901", "Italia", "Roma", "00184", "99IT", "", "IT12345678901", ""},
    {"123456780", "Lituania", "Vilna", "LT-01100", "99LT", "", "LT123456780", ""},
    {"LU12345678", "Luxemburgo", "Luxemburgo", "1111", "99LU", "", "LU12345678", ""},
    {"40003012345", "Letonia", "Riga", "LV-1010", "99LV", "", "LV40003012345", ""},
    {"20261234", "Malta", "La Valeta", "VLT 1117", "99MT", "", "MT20261234", ""},
    {"NL123456789B01", "Países Bajos", "Ámsterdam", "1012 AB", "99NL", "", "NL123456789B01", ""},
    {"PL1234567890", "Polonia", "Varsovia", "00-001", "99PL", "", "PL1234567890", ""},
    {"501964843", "PT", "Lisboa", "1100-148", "99PT", "", "PT501964843", ""},
    {"RO1234567", "Rumanía", "Bucarest", "010011", "99RO", "", "RO1234567", ""},
    {"SE123456789701", "Suecia", "Estocolmo", "111 22", "99SE", "", "SE123456789701", ""},
    {"PENDIENTE", "Eslovenia", "Liubliana", "1000", "99SI", "", "", IvaIncorrecto + "PENDIENTE)"},
    {"1234567890", "Eslovaquia", "Bratislava", "81101", "99SK", "", "SK1234567890", ""},
    {"PT-501964843", "Braga", "Braga", "4700-328", "99PT", "", "PT501964843", ""},
    {"123456789", "Portugal", "Braga", "4700-328", "99PT", "", "PT123456789", ""},
    // A Spanish tax id abroad stays in its field.
    {"N0012345E", "Francia", "Lyon", "69001", "99FR", "N0012345E", "", ""},

    // Other countries, by their Spanish name or their ISO code: no VAT number, and a foreign
    // id of any form is not checked.
    {"L-123456-Z", "Andorra", "Andorra la Vella", "AD500", "99AD", "", "", ""},
    {"CHE-123.456.789", "Suiza", "Zúrich", "8001", "99CH", "", "", ""},
    {"XXXXXXXXX", "MA", "Casablanca", "20000", "99MA", "", "", ""},
    {"98-7654321", "EE.UU.", "Nueva York", "10001", "99US", "", "", ""},
    {"GB123456789", "Reino Unido", "Londres", "SW1A 1AA", "99GB", "", "", ""},
    {"Y1234567X", "", "Marruecos", "90000", "99MA", "Y1234567X", "", ""},
    // The country as an address often names it: a part of it, its usual initials, or in
    // parentheses after the town; a Spanish town whose name begins like a country stays Spanish.
    {"123456789", "INGLATERRA", "Londres", "SW1A 1AA", "99GB", "", "", ""},
    {"12-3456789", "USA", "Nueva York", "10001", "99US", "", "", ""},
    {"501964843", "", "LISBOA (PORTUGAL)", "1100-148", "99PT", "", "PT501964843", ""},
    {"B12345674", "Bizkaia", "Portugalete", "48920", "48  ", "B12345674", "", ""},
};

const CasoIdentidad* BuscaCasoIdentidad(const std::string& cif, const std::string& provincia,
                                        const std::string& poblacion) {
    for (const CasoIdentidad& caso : CasosIdentidad)
        if (SinGuiones(caso.cif) == SinGuiones(cif) && caso.provincia == provincia && caso.poblacion == poblacion)
            return &caso;
    return nullptr;
}
