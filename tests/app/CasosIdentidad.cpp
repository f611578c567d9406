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
    // The province field first: a Spanish province named there, by its ISO 3166-2:ES code or
    // its name, is Spain whatever the town says ("Andorra" is a town of Teruel), also where the
    // code is a country's too (SE Sweden, CC the Cocos Islands) and no postcode backs it; the
    // record then carries the postcode's province, "00" for none, and the log the postcode.
    {"B44000008", "Teruel", "Andorra", "44500", "44  ", "B44000008", "", ""},
    {"VARIOS", "Teruel", "Andorra", "44500", "44  ", "VARIOS", "", CifIncorrecto + "VARIOS   )"},
    {"B44000008", "TE", "ANDORRA", "", "00  ", "B44000008", "", ""},
    {"B41000001", "SE", "Sevilla", "", "00  ", "B41000001", "", ""},
    {"VARIOS", "SE", "Sevilla", "", "00  ", "VARIOS", "", CifIncorrecto + "VARIOS   )"},
    {"VARIOS", "se", "Sevilla", "", "00  ", "VARIOS", "", CifIncorrecto + "VARIOS   )"},
    {"SIN DATOS", "CC", "Cáceres", "", "00  ", "SIN DATOS", "", CifIncorrecto + "SIN DATOS)"},
    {"B10000008", "Cáceres (CC)", "Plasencia", "", "00  ", "B10000008", "", ""},
    {"B01000009", "Araba/Álava", "Andorra", "", "00  ", "B01000009", "", ""},
    {"B12000006", "Castellón/Castelló", "Andorra", "", "00  ", "B12000006", "", ""},
    // A code that is a province's and a country's is the country only where nothing backs the
    // province: a postcode not the province's beside an id that is no valid Spanish one.
    {"B41000001", "SE", "Sevilla", "4100", "41  ", "B41000001", "", ""},
    {"B29000007", "MA", "Málaga", "20000", "20  ", "B29000007", "", ""},
    {"VARIOS", "SE", "Estocolmo", "111 22", "99SE", "", "", IvaIncorrecto + "VARIOS)", "SE"},
    // Each code of the official list with no postcode is its province.
    {"A01000009", "VI", "Araba/Álava", "", "00  ", "A01000009", "", ""},
    {"A02000008", "AB", "Albacete", "", "00  ", "A02000008", "", ""},
    {"A03000007", "A", "Alicante/Alacant", "", "00  ", "A03000007", "", ""},
    {"A04000006", "AL", "Almería", "", "00  ", "A04000006", "", ""},
    {"A05000005", "AV", "Ávila", "", "00  ", "A05000005", "", ""},
    {"A06000004", "BA", "Badajoz", "", "00  ", "A06000004", "", ""},
    {"A07000003", "PM", "Illes Balears", "", "00  ", "A07000003", "", ""},
    {"A08000002", "B", "Barcelona", "", "00  ", "A08000002", "", ""},
    {"A09000001", "BU", "Burgos", "", "00  ", "A09000001", "", ""},
    {"A10000008", "CC", "Cáceres", "", "00  ", "A10000008", "", ""},
    {"A11000007", "CA", "Cádiz", "", "00  ", "A11000007", "", ""},
    {"A12000006", "CS", "Castellón/Castelló", "", "00  ", "A12000006", "", ""},
    {"A13000005", "CR", "Ciudad Real", "", "00  ", "A13000005", "", ""},
    {"A14000004", "CO", "Córdoba", "", "00  ", "A14000004", "", ""},
    {"A15000003", "C", "A Coruña", "", "00  ", "A15000003", "", ""},
    {"A16000002", "CU", "Cuenca", "", "00  ", "A16000002", "", ""},
    {"A17000001", "GI", "Girona", "", "00  ", "A17000001", "", ""},
    {"A18000000", "GR", "Granada", "", "00  ", "A18000000", "", ""},
    {"A19000009", "GU", "Guadalajara", "", "00  ", "A19000009", "", ""},
    {"A20000006", "SS", "Gipuzkoa", "", "00  ", "A20000006", "", ""},
    {"A21000005", "H", "Huelva", "", "00  ", "A21000005", "", ""},
    {"A22000004", "HU", "Huesca", "", "00  ", "A22000004", "", ""},
    {"A23000003", "J", "Jaén", "", "00  ", "A23000003", "", ""},
    {"A24000002", "LE", "León", "", "00  ", "A24000002", "", ""},
    {"A25000001", "L", "Lleida", "", "00  ", "A25000001", "", ""},
    {"A26000000", "LO", "La Rioja", "", "00  ", "A26000000", "", ""},
    {"A27000009", "LU", "Lugo", "", "00  ", "A27000009", "", ""},
    {"A28000008", "M", "Madrid", "", "00  ", "A28000008", "", ""},
    {"A29000007", "MA", "Málaga", "", "00  ", "A29000007", "", ""},
    {"A30000004", "MU", "Murcia", "", "00  ", "A30000004", "", ""},
    {"A31000003", "NA", "Navarra", "", "00  ", "A31000003", "", ""},
    {"A32000002", "OR", "Ourense", "", "00  ", "A32000002", "", ""},
    {"A33000001", "O", "Asturias", "", "00  ", "A33000001", "", ""},
    {"A34000000", "P", "Palencia", "", "00  ", "A34000000", "", ""},
    {"A35000009", "GC", "Las Palmas", "", "00  ", "A35000009", "", ""},
    {"A36000008", "PO", "Pontevedra", "", "00  ", "A36000008", "", ""},
    {"A37000007", "SA", "Salamanca", "", "00  ", "A37000007", "", ""},
    {"A38000006", "TF", "Santa Cruz de Tenerife", "", "00  ", "A38000006", "", ""},
    {"A39000005", "S", "Cantabria", "", "00  ", "A39000005", "", ""},
    {"A40000002", "SG", "Segovia", "", "00  ", "A40000002", "", ""},
    {"A41000001", "SE", "Sevilla", "", "00  ", "A41000001", "", ""},
    {"A42000000", "SO", "Soria", "", "00  ", "A42000000", "", ""},
    {"A43000009", "T", "Tarragona", "", "00  ", "A43000009", "", ""},
    {"A44000008", "TE", "Teruel", "", "00  ", "A44000008", "", ""},
    {"A45000007", "TO", "Toledo", "", "00  ", "A45000007", "", ""},
    {"A46000006", "V", "Valencia/València", "", "00  ", "A46000006", "", ""},
    {"A47000005", "VA", "Valladolid", "", "00  ", "A47000005", "", ""},
    {"A48000004", "BI", "Bizkaia", "", "00  ", "A48000004", "", ""},
    {"A49000003", "ZA", "Zamora", "", "00  ", "A49000003", "", ""},
    {"A50000009", "Z", "Zaragoza", "", "00  ", "A50000009", "", ""},
    {"A51000008", "CE", "Ceuta", "", "00  ", "A51000008", "", ""},
    {"A52000007", "ML", "Melilla", "", "00  ", "A52000007", "", ""},
    // Province names that are also a country's (Granada is Grenada in Spanish) or a town's
    // abroad (in Argentina, Venezuela, Mexico, Ecuador, the United States) are the province.
    {"VARIOS", "Granada", "Granada", "", "00  ", "VARIOS", "", CifIncorrecto + "VARIOS   )"},
    {"VARIOS", "Córdoba", "Córdoba", "", "00  ", "VARIOS", "", CifIncorrecto + "VARIOS   )"},
    {"VARIOS", "La Rioja", "Logroño", "", "00  ", "VARIOS", "", CifIncorrecto + "VARIOS   )"},
    {"VARIOS", "Valencia", "Valencia", "", "00  ", "VARIOS", "", CifIncorrecto + "VARIOS   )"},
    {"VARIOS", "Barcelona", "Barcelona", "", "00  ", "VARIOS", "", CifIncorrecto + "VARIOS   )"},
    {"VARIOS", "Guadalajara", "Guadalajara", "", "00  ", "VARIOS", "", CifIncorrecto + "VARIOS   )"},
    {"VARIOS", "León", "León", "", "00  ", "VARIOS", "", CifIncorrecto + "VARIOS   )"},
    {"VARIOS", "Cuenca", "Cuenca", "", "00  ", "VARIOS", "", CifIncorrecto + "VARIOS   )"},
    {"VARIOS", "Toledo", "Toledo", "", "00  ", "VARIOS", "", CifIncorrecto + "VARIOS   )"},
    // Only a province field that names neither lets the town name a country, and not against a
    // Spanish postcode of a province beside a valid Spanish tax id.
    {"B44000008", "", "Andorra", "44500", "44  ", "B44000008", "", ""},
    {"VARIOS", "", "Andorra", "44500", "99AD", "", "", "", "AD"},
    {"B44000008", "", "Andorra", "", "99AD", "B44000008", "", "", "AD"},
    {"B44000008", "", "Andorra", "99500", "99AD", "B44000008", "", "", "AD"},
    // A country named in the province field is abroad whatever the postcode.
    {"B12345674", "Francia", "París", "28001", "99FR", "B12345674", "", "", "FR"},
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
    {"0123456789", "Bélgica", "Bruselas", "1000", "99BE", "", "BE0123456789", "", "BE"},
    {"EXTRANJERO", "Bulgaria", "Sofía", "1000", "99BG", "", "", IvaIncorrecto + "EXTRANJERO)", "BG"},
    {"12345678X", "CHIPRE", "Nicosia", "1010", "99CY", "", "CY12345678X", "", "CY"},
    {"12345678", "República Checa", "Praga", "11000", "99CZ", "", "CZ12345678", "", "CZ"},
    {"DE111111111", "DE", "Berlín", "10115", "99DE", "", "DE111111111", ""},
    {"87654321", "Dinamarca", "Copenhague", "1050", "99DK", "", "DK87654321", "", "DK"},
    {"123456789", "Estonia", "Tallin", "10111", "99EE", "", "EE123456789", "", "EE"},
    {"FI12345678", "Finlandia", "Helsinki", "00100", "99FI", "", "FI12345678", ""},
    {"SIN CIF", "Francia", "París", "75001", "99FR", "", "", IvaIncorrecto + "SIN CIF)", "FR"},
    {"EL111111111", "Grecia", "Atenas", "10431", "99GR", "", "EL111111111", ""},
    {"12345678901", "Croacia", "Zagreb", "10000", "99HR", "", "HR12345678901", "", "HR"},
    {"11223344", "Hungría", "Budapest", "1051", "99HU", "", "HU11223344", "", "HU"},
    {"IE1234567T", "Irlanda", "Dublín", "D02 X285", "99IE", "", "IE1234567T", ""},
    {"IT12345678901", "Italia", "Roma", "00184", "99IT", "", "IT12345678901", ""},
    {"123456780", "Lituania", "Vilna", "LT-01100", "99LT", "", "LT123456780", "", "LT"},
    {"LU12345678", "Luxemburgo", "Luxemburgo", "1111", "99LU", "", "LU12345678", ""},
    {"40003012345", "Letonia", "Riga", "LV-1010", "99LV", "", "LV40003012345", "", "LV"},
    {"20261234", "Malta", "La Valeta", "VLT 1117", "99MT", "", "MT20261234", "", "MT"},
    {"NL123456789B01", "Países Bajos", "Ámsterdam", "1012 AB", "99NL", "", "NL123456789B01", ""},
    {"PL1234567890", "Polonia", "Varsovia", "00-001", "99PL", "", "PL1234567890", ""},
    {"501964843", "PT", "Lisboa", "1100-148", "99PT", "", "PT501964843", "", "PT"},
    {"RO1234567", "Rumanía", "Bucarest", "010011", "99RO", "", "RO1234567", ""},
    {"SE123456789701", "Suecia", "Estocolmo", "111 22", "99SE", "", "SE123456789701", ""},
    {"PENDIENTE", "Eslovenia", "Liubliana", "1000", "99SI", "", "", IvaIncorrecto + "PENDIENTE)", "SI"},
    {"1234567890", "Eslovaquia", "Bratislava", "81101", "99SK", "", "SK1234567890", "", "SK"},
    {"PT-501964843", "Braga", "Braga", "4700-328", "99PT", "", "PT501964843", ""},
    {"123456789", "Portugal", "Braga", "4700-328", "99PT", "", "PT123456789", "", "PT"},
    // A Spanish tax id abroad stays in its field.
    {"N0012345E", "Francia", "Lyon", "69001", "99FR", "N0012345E", "", "", "FR"},

    // Other countries, by their Spanish name or their ISO code: no VAT number, and a foreign
    // id of any form is not checked.
    {"L-123456-Z", "Andorra", "Andorra la Vella", "AD500", "99AD", "", "", "", "AD"},
    {"CHE-123.456.789", "Suiza", "Zúrich", "8001", "99CH", "", "", "", "CH"},
    {"XXXXXXXXX", "MA", "Casablanca", "20000", "99MA", "", "", "", "MA"},
    {"98-7654321", "EE.UU.", "Nueva York", "10001", "99US", "", "", "", "US"},
    {"GB123456789", "Reino Unido", "Londres", "SW1A 1AA", "99GB", "", "", "", "GB"},
    {"Y1234567X", "", "Marruecos", "90000", "99MA", "Y1234567X", "", "", "MA"},
    // The country as an address often names it: a part of it, its usual initials, or in
    // parentheses after the town; a Spanish town whose name begins like a country stays Spanish.
    {"123456789", "INGLATERRA", "Londres", "SW1A 1AA", "99GB", "", "", "", "GB"},
    {"12-3456789", "USA", "Nueva York", "10001", "99US", "", "", "", "US"},
    {"501964843", "", "LISBOA (PORTUGAL)", "1100-148", "99PT", "", "PT501964843", "", "PT"},
    {"B12345674", "Bizkaia", "Portugalete", "48920", "48  ", "B12345674", "", ""},
};

const CasoIdentidad* BuscaCasoIdentidad(const std::string& cif, const std::string& provincia,
                                        const std::string& poblacion) {
    for (const CasoIdentidad& caso : CasosIdentidad)
        if (SinGuiones(caso.cif) == SinGuiones(cif) && caso.provincia == provincia && caso.poblacion == poblacion)
            return &caso;
    return nullptr;
}
