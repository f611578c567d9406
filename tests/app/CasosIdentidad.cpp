#include "CasosIdentidad.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

const std::string CifIncorrecto = "Contenido incorrecto en CIF del declarado (";
const std::string IvaIncorrecto = "Contenido incorrecto en NIF comunitario del declarado (";
// An address in Madrid, every field of it Spanish.
const std::string EnEspana = "provincia (ES), población (ES), código postal (ES)";

// Without hyphens (unless told to keep them) and the blanks, tabs and line ends around it, which
// a spreadsheet or an import leaves behind.
std::string SinGuiones(std::string s, bool quitaGuiones = true) {
    if (quitaGuiones) s.erase(std::remove(s.begin(), s.end(), '-'), s.end());
    const char* const blancos = " \t\r\n";
    const size_t b = s.find_first_not_of(blancos);
    return b == std::string::npos ? std::string() : s.substr(b, s.find_last_not_of(blancos) - b + 1);
}

// Where a finding names the counterpart: LineasDelCaso puts who it is.
const std::string Quien = "{quien}";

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
    // Placeholder ids name nobody: no id is written or checked, and a resident over the
    // threshold gets no record until the ERP holds its id (never a record summing every
    // counterpart under the same placeholder).
    {"VARIOS", "Madrid", "Madrid", "28001", "", "", "", "", "", "", 0, "NIF"},
    {"SIN NIF", "Málaga", "Málaga", "29001", "", "", "", "", "", "", 0, "NIF"},
    {"DESCONOCIDO", "Valencia", "Valencia", "46001", "", "", "", "", "", "", 0, "NIF"},
    {"NO CONSTA", "SE", "Sevilla", "41004", "", "", "", "", "", "", 0, "NIF"},
    {"DE PASO", "Barcelona", "Barcelona", "08001", "", "", "", "", "", "", 0, "NIF"},
    {"CLIENTES VARIOS", "Zaragoza", "Zaragoza", "50001", "", "", "", "", "", "", 0, "NIF"},
    {"ESTEBAN", "Madrid", "Madrid", "28003", "", "", "", "", "", "", 0, "NIF"},
    // An id with digits is one, of whatever form: one of no Spanish id's form is not written,
    // and the log names it.
    {"PT12345", "Madrid", "Madrid", "28004", "28  ", "", "", CifIncorrecto + "PT12345  )"},
    // An id of a Spanish id's form (eight digits and a letter; K, L, M, X, Y or Z, seven digits
    // and a letter; a CIF's letter, seven digits and a digit or a letter) is written even where
    // its check character fails, which the log names; any other is not written, and the log
    // names it as the ERP holds it, so that the user can mend it there.
    {"12345678A", "Madrid", "Madrid", "28001", "28  ", "12345678A", "", CifIncorrecto + "12345678A)"},
    {"X1234567A", "Madrid", "Madrid", "28001", "28  ", "X1234567A", "", CifIncorrecto + "X1234567A)"},
    {"K1234567A", "Madrid", "Madrid", "28001", "28  ", "K1234567A", "", CifIncorrecto + "K1234567A)"},
    {"B12345675", "Madrid", "Madrid", "28001", "28  ", "B12345675", "", CifIncorrecto + "B12345675)"},
    {"A1234567Z", "Madrid", "Madrid", "28001", "28  ", "A1234567Z", "", CifIncorrecto + "A1234567Z)"},
    // A NIF whose leading zero was lost is written right-aligned and zero-filled, as the record
    // design wants it.
    {"1234567L", "Madrid", "Madrid", "28001", "28  ", "01234567L", "", ""},
    {"1234567A", "Madrid", "Madrid", "28001", "28  ", "01234567A", "", CifIncorrecto + "1234567A )"},
    {"123456789", "Madrid", "Madrid", "28001", "28  ", "", "", CifIncorrecto + "123456789)"},
    {"I12345674", "Madrid", "Madrid", "28001", "28  ", "", "", CifIncorrecto + "I12345674)"},
    {"B1234567", "Madrid", "Madrid", "28001", "28  ", "", "", CifIncorrecto + "B1234567 )"},
    {"B123456740", "Madrid", "Madrid", "28001", "28  ", "", "", CifIncorrecto + "B12345674)"},
    {"B 12345674", "Madrid", "Madrid", "28001", "28  ", "", "", CifIncorrecto + "B 1234567)"},
    {"12345678Ñ", "Madrid", "Madrid", "28001", "28  ", "", "", CifIncorrecto + "12345678Ñ)"},
    {"DE12345678", "Madrid", "Madrid", "28001", "28  ", "", "", CifIncorrecto + "DE1234567)"},  // no German VAT form
    {"FR 123", "Francia", "París", "", "99FR", "", "", IvaIncorrecto + "FR 123)", "FR"},
    // A province's customary abbreviation beside its own postcode is that province.
    {"B12345674", "GR", "Granada", "18001", "18  ", "B12345674", "", ""},
    {"B10000008", "CC", "Cáceres", "10001", "10  ", "B10000008", "", ""},
    {"VARIOS", "CC", "Plasencia", "10600", "10  ", "", "", CifIncorrecto + "VARIOS   )"},
    // A Spanish province named outright, by its name or its own ISO 3166-2:ES code, is Spain
    // over a town named like a country ("Andorra" is a town of Teruel), which the log names as
    // set aside. A code a province shares with a country (SE Sweden, CC the Cocos Islands) with
    // nothing against it is the province. Where the postcode gives no province, the address
    // does; the log keeps the postcode's finding.
    {"B44000008", "Teruel", "Andorra", "44500", "44  ", "B44000008", "", "", "", "población (AD)"},
    {"VARIOS", "Teruel", "Andorra", "44500", "44  ", "", "", CifIncorrecto + "VARIOS   )", "", "población (AD)"},
    {"B44000008", "TE", "ANDORRA", "", "44  ", "B44000008", "", "", "", "población (AD)"},
    {"B41000001", "SE", "Sevilla", "", "41  ", "B41000001", "", ""},
    {"VARIOS", "SE", "Sevilla", "", "41  ", "", "", CifIncorrecto + "VARIOS   )"},
    {"VARIOS", "se", "Sevilla", "", "41  ", "", "", CifIncorrecto + "VARIOS   )"},
    {"SIN DATOS", "CC", "Cáceres", "", "10  ", "", "", CifIncorrecto + "SIN DATOS)"},
    {"B10000008", "Cáceres (CC)", "Plasencia", "", "10  ", "B10000008", "", ""},
    {"B01000009", "Araba/Álava", "Andorra", "", "01  ", "B01000009", "", "", "", "población (AD)"},
    {"B12000006", "Castellón/Castelló", "Andorra", "", "12  ", "B12000006", "", "", "", "población (AD)"},
    // A code that is a province's and a country's is read with the rest: a Spanish town, a
    // Spanish postcode or a Spanish company's CIF make it the province; a postcode of a form no
    // Spanish one has, the country. Beside another province's postcode neither reading stands,
    // which the log says.
    {"B41000001", "SE", "Sevilla", "4100", "41  ", "B41000001", "", "", "", "", 0, "", "", "código postal (04)"},
    {"B29000007", "MA", "Málaga", "20000", "20  ", "B29000007", "", "", "", "provincia (ES o MA)"},
    {"VARIOS", "SE", "Estocolmo", "111 22", "99SE", "", "", IvaIncorrecto + "VARIOS)", "SE", "", 0, "", "", "", "el código SE de su provincia"},
    // Each code of the official list with no postcode gives its province.
    {"A01000009", "VI", "Araba/Álava", "", "01  ", "A01000009", "", ""},
    {"A02000008", "AB", "Albacete", "", "02  ", "A02000008", "", ""},
    {"A03000007", "A", "Alicante/Alacant", "", "03  ", "A03000007", "", ""},
    {"A04000006", "AL", "Almería", "", "04  ", "A04000006", "", ""},
    {"A05000005", "AV", "Ávila", "", "05  ", "A05000005", "", ""},
    {"A06000004", "BA", "Badajoz", "", "06  ", "A06000004", "", ""},
    {"A07000003", "PM", "Illes Balears", "", "07  ", "A07000003", "", ""},
    {"A08000002", "B", "Barcelona", "", "08  ", "A08000002", "", ""},
    {"A09000001", "BU", "Burgos", "", "09  ", "A09000001", "", ""},
    {"A10000008", "CC", "Cáceres", "", "10  ", "A10000008", "", ""},
    {"A11000007", "CA", "Cádiz", "", "11  ", "A11000007", "", ""},
    {"A12000006", "CS", "Castellón/Castelló", "", "12  ", "A12000006", "", ""},
    {"A13000005", "CR", "Ciudad Real", "", "13  ", "A13000005", "", ""},
    {"A14000004", "CO", "Córdoba", "", "14  ", "A14000004", "", ""},
    {"A15000003", "C", "A Coruña", "", "15  ", "A15000003", "", ""},
    {"A16000002", "CU", "Cuenca", "", "16  ", "A16000002", "", ""},
    {"A17000001", "GI", "Girona", "", "17  ", "A17000001", "", ""},
    {"A18000000", "GR", "Granada", "", "18  ", "A18000000", "", ""},
    {"A19000009", "GU", "Guadalajara", "", "19  ", "A19000009", "", ""},
    {"A20000006", "SS", "Gipuzkoa", "", "20  ", "A20000006", "", ""},
    {"A21000005", "H", "Huelva", "", "21  ", "A21000005", "", ""},
    {"A22000004", "HU", "Huesca", "", "22  ", "A22000004", "", ""},
    {"A23000003", "J", "Jaén", "", "23  ", "A23000003", "", ""},
    {"A24000002", "LE", "León", "", "24  ", "A24000002", "", ""},
    {"A25000001", "L", "Lleida", "", "25  ", "A25000001", "", ""},
    {"A26000000", "LO", "La Rioja", "", "26  ", "A26000000", "", ""},
    {"A27000009", "LU", "Lugo", "", "27  ", "A27000009", "", ""},
    {"A28000008", "M", "Madrid", "", "28  ", "A28000008", "", ""},
    {"A29000007", "MA", "Málaga", "", "29  ", "A29000007", "", ""},
    {"A30000004", "MU", "Murcia", "", "30  ", "A30000004", "", ""},
    {"A31000003", "NA", "Navarra", "", "31  ", "A31000003", "", ""},
    {"A32000002", "OR", "Ourense", "", "32  ", "A32000002", "", ""},
    {"A33000001", "O", "Asturias", "", "33  ", "A33000001", "", ""},
    {"A34000000", "P", "Palencia", "", "34  ", "A34000000", "", ""},
    {"A35000009", "GC", "Las Palmas", "", "35  ", "A35000009", "", ""},
    {"A36000008", "PO", "Pontevedra", "", "36  ", "A36000008", "", ""},
    {"A37000007", "SA", "Salamanca", "", "37  ", "A37000007", "", ""},
    {"A38000006", "TF", "Santa Cruz de Tenerife", "", "38  ", "A38000006", "", ""},
    {"A39000005", "S", "Cantabria", "", "39  ", "A39000005", "", ""},
    {"A40000002", "SG", "Segovia", "", "40  ", "A40000002", "", ""},
    {"A41000001", "SE", "Sevilla", "", "41  ", "A41000001", "", ""},
    {"A42000000", "SO", "Soria", "", "42  ", "A42000000", "", ""},
    {"A43000009", "T", "Tarragona", "", "43  ", "A43000009", "", ""},
    {"A44000008", "TE", "Teruel", "", "44  ", "A44000008", "", ""},
    {"A45000007", "TO", "Toledo", "", "45  ", "A45000007", "", ""},
    {"A46000006", "V", "Valencia/València", "", "46  ", "A46000006", "", ""},
    {"A47000005", "VA", "Valladolid", "", "47  ", "A47000005", "", ""},
    {"A48000004", "BI", "Bizkaia", "", "48  ", "A48000004", "", ""},
    {"A49000003", "ZA", "Zamora", "", "49  ", "A49000003", "", ""},
    {"A50000009", "Z", "Zaragoza", "", "50  ", "A50000009", "", ""},
    {"A51000008", "CE", "Ceuta", "", "51  ", "A51000008", "", ""},
    {"A52000007", "ML", "Melilla", "", "52  ", "A52000007", "", ""},
    // Province names that are also a country's (Granada is Grenada in Spanish) or a town's
    // abroad (in Argentina, Venezuela, Mexico, Ecuador, the United States) are the province.
    {"VARIOS", "Granada", "Granada", "", "18  ", "", "", CifIncorrecto + "VARIOS   )"},
    {"VARIOS", "Córdoba", "Córdoba", "", "14  ", "", "", CifIncorrecto + "VARIOS   )"},
    {"VARIOS", "La Rioja", "Logroño", "", "26  ", "", "", CifIncorrecto + "VARIOS   )"},
    {"VARIOS", "Valencia", "Valencia", "", "46  ", "", "", CifIncorrecto + "VARIOS   )"},
    {"VARIOS", "Barcelona", "Barcelona", "", "08  ", "", "", CifIncorrecto + "VARIOS   )"},
    {"VARIOS", "Guadalajara", "Guadalajara", "", "19  ", "", "", CifIncorrecto + "VARIOS   )"},
    {"VARIOS", "León", "León", "", "24  ", "", "", CifIncorrecto + "VARIOS   )"},
    {"VARIOS", "Cuenca", "Cuenca", "", "16  ", "", "", CifIncorrecto + "VARIOS   )"},
    {"VARIOS", "Toledo", "Toledo", "", "45  ", "", "", CifIncorrecto + "VARIOS   )"},
    // Hints alone are weighed: a town named like a country against one Spanish hint is the
    // country, against two (a Spanish postcode and a Spanish company's CIF) Spain; the log names
    // what was set aside.
    {"B44000008", "", "Andorra", "44500", "44  ", "B44000008", "", "", "", "población (AD)"},
    {"VARIOS", "", "Andorra", "44500", "99AD", "", "", "", "AD", "código postal (ES)"},
    {"B44000008", "", "Andorra", "", "99AD", "B44000008", "", "", "AD", "NIF (ES)"},
    {"B44000008", "", "Andorra", "99500", "99AD", "B44000008", "", "", "AD", "NIF (ES)"},
    // A country named outright is abroad over Spanish hints, which the log names.
    {"B12345674", "Francia", "París", "28001", "99FR", "B12345674", "", "", "FR", "código postal (ES), NIF (ES)"},
    // A province field the rule cannot read, beside no more than a bare number: no record says
    // where the counterpart resides, and the refusal names the word.
    {"CHE123456789", "Zurich", "Zurich", "8001", "", "", "", "", "", "", 0, "residencia", "provincia \"Zurich\""},

    // The VAT number of another member state's operator decides, wherever the address is; an
    // address that says otherwise is named in the log.
    {"FR12345678901", "Paris", "Paris", "75001", "99FR", "", "FR12345678901", "", "", "", 0, "", "provincia \"Paris\""},
    {"fr-12345678901", "", "", "", "99FR", "", "FR12345678901", ""},
    {"DE 123 456 789", "Madrid", "Madrid", "28001", "99DE", "", "DE123456789", "", "", EnEspana},
    {"EL123456789", "Atenas", "Atenas", "10431", "99GR", "", "EL123456789", "", "", "código postal (ES)", 0, "", "provincia \"Atenas\""},
    {"GR987654321", "Madrid", "Madrid", "28005", "99GR", "", "EL987654321", "", "", EnEspana},  // Greece by its ISO code
    {"ATU12345678", "", "", "", "99AT", "", "ATU12345678", ""},
    {"SI12345678", "Madrid", "Madrid", "28006", "99SI", "", "SI12345678", "", "", EnEspana},

    // One address in each member state but Spain, the country named in Spanish or by its
    // ISO code; an id without the state's prefix is its VAT number when it has the state's
    // form.
    {"ATU87654321", "Austria", "Viena", "1010", "99AT", "", "ATU87654321", "", "", "código postal (ES)"},
    {"0123456789", "Bélgica", "Bruselas", "1000", "99BE", "", "BE0123456789", "", "BE", "código postal (ES)"},
    {"EXTRANJERO", "Bulgaria", "Sofía", "1000", "99BG", "", "", IvaIncorrecto + Quien + ")", "BG", "código postal (ES)"},
    {"12345678X", "CHIPRE", "Nicosia", "1010", "99CY", "", "CY12345678X", "", "CY", "código postal (ES)"},
    {"12345678", "República Checa", "Praga", "11000", "99CZ", "", "CZ12345678", "", "CZ", "código postal (ES)"},
    {"DE111111111", "DE", "Berlín", "10115", "99DE", "", "DE111111111", "", "", "código postal (ES)"},
    {"87654321", "Dinamarca", "Copenhague", "1050", "99DK", "", "DK87654321", "", "DK", "código postal (ES)"},
    {"123456789", "Estonia", "Tallin", "10111", "99EE", "", "EE123456789", "", "EE", "código postal (ES)"},
    {"FI12345678", "Finlandia", "Helsinki", "00100", "99FI", "", "FI12345678", ""},
    {"SIN CIF", "Francia", "París", "75001", "99FR", "", "", IvaIncorrecto + Quien + ")", "FR"},
    {"EL111111111", "Grecia", "Atenas", "10431", "99GR", "", "EL111111111", "", "", "código postal (ES)"},
    {"12345678901", "Croacia", "Zagreb", "10000", "99HR", "", "HR12345678901", "", "HR", "código postal (ES)"},
    {"11223344", "Hungría", "Budapest", "1051", "99HU", "", "HU11223344", "", "HU", "código postal (ES)"},
    {"IE1234567T", "Irlanda", "Dublín", "D02 X285", "99IE", "", "IE1234567T", ""},
    {"IT12345678901", "Italia", "Roma", "00184", "99IT", "", "IT12345678901", ""},
    {"123456780", "Lituania", "Vilna", "LT-01100", "99LT", "", "LT123456780", "", "LT"},
    {"LU12345678", "Luxemburgo", "Luxemburgo", "1111", "99LU", "", "LU12345678", "", "", "código postal (ES)"},
    {"40003012345", "Letonia", "Riga", "LV-1010", "99LV", "", "LV40003012345", "", "LV"},
    {"20261234", "Malta", "La Valeta", "VLT 1117", "99MT", "", "MT20261234", "", "MT"},
    {"NL123456789B01", "Países Bajos", "Ámsterdam", "1012 AB", "99NL", "", "NL123456789B01", ""},
    {"PL1234567890", "Polonia", "Varsovia", "00-001", "99PL", "", "PL1234567890", ""},
    // Portugal by its code alone, beside a postcode of no Spanish form: a guess, which gives no
    // state whose VAT number the id would be.
    {"501964843", "PT", "Lisboa", "1100-148", "99PT", "", "", IvaIncorrecto + "501964843)", "PT", "", 0, "", "", "", "el código PT de su provincia"},
    {"RO1234567", "Rumanía", "Bucarest", "010011", "99RO", "", "RO1234567", ""},
    {"SE123456789701", "Suecia", "Estocolmo", "111 22", "99SE", "", "SE123456789701", ""},
    {"PENDIENTE", "Eslovenia", "Liubliana", "1000", "99SI", "", "", IvaIncorrecto + Quien + ")", "SI", "código postal (ES)"},
    {"1234567890", "Eslovaquia", "Bratislava", "81101", "99SK", "", "SK1234567890", "", "SK"},
    {"PT-501964843", "Braga", "Braga", "4700-328", "99PT", "", "PT501964843", "", "", "", 0, "", "provincia \"Braga\""},
    {"123456789", "Portugal", "Braga", "4700-328", "99PT", "", "PT123456789", "", "PT"},
    // A Spanish tax id abroad stays in its field.
    {"N0012345E", "Francia", "Lyon", "69001", "99FR", "N0012345E", "", "", "FR"},

    // Other countries, by their Spanish name or their ISO code: no VAT number, and a foreign
    // id of any form is not checked.
    {"L-123456-Z", "Andorra", "Andorra la Vella", "AD500", "99AD", "", "", "", "AD"},
    {"CHE-123.456.789", "Suiza", "Zúrich", "8001", "99CH", "", "", "", "CH", "código postal (ES)"},
    {"98-7654321", "EE.UU.", "Nueva York", "10001", "99US", "", "", "", "US", "código postal (ES)"},
    // The United Kingdom was a member state until 2020; from 2021 only Northern Ireland's
    // traders have an EU number ("XI"), and a British counterpart is abroad by its address.
    {"GB123456789", "Reino Unido", "Londres", "SW1A 1AA", "99GB", "", "GB123456789", ""},
    {"GB123456789", "Reino Unido", "Londres", "SW1A 1AA", "99GB", "", "", "", "GB", "", 2021},
    {"XI123456789", "Reino Unido", "Belfast", "BT1 1AA", "99GB", "", "XI123456789", "", "", "", 2021},
    {"HR12345678901", "Croacia", "Zagreb", "HR-10000", "99HR", "", "HR12345678901", "", "", "", 2013},
    {"HR12345678901", "Croacia", "Zagreb", "HR-10000", "99HR", "", "", "", "HR", "", 2012},
    {"Y1234567X", "", "Marruecos", "90000", "99MA", "Y1234567X", "", "", "MA"},
    // The country as an address often names it: a part of it, its usual initials, or in
    // parentheses after the town; a Spanish town whose name begins like a country stays Spanish.
    {"123456789", "INGLATERRA", "Londres", "SW1A 1AA", "99GB", "", "GB123456789", "", "GB"},
    {"12-3456789", "USA", "Nueva York", "10001", "99US", "", "", "", "US", "código postal (ES)"},
    {"501964843", "", "LISBOA (PORTUGAL)", "1100-148", "99PT", "", "PT501964843", "", "PT"},
    {"B12345674", "Bizkaia", "Portugalete", "48920", "48  ", "B12345674", "", ""},

    // Rows a real ERP holds. An N id (a foreign entity) or an X, Y, Z id (a foreigner) is held
    // by residents and non-residents alike, and half the German, French and Italian postcodes
    // fall in 01000-52999: the country in parentheses decides.
    {"N0012345E", "", "BERLIN (ALEMANIA)", "10115", "99DE", "N0012345E", "", "", "DE", "código postal (ES)"},
    {"X1234567L", "", "MARSELLA (FRANCIA)", "13008", "99FR", "X1234567L", "", "", "FR", "código postal (ES)"},
    // Granada's code and a postcode of Granada beside a town that names Greece outright: a
    // Greek operator, its number of Greece's form its VAT number.
    {"094019245", "GR", "PIREO (GRECIA)", "18531", "99GR", "", "EL094019245", "", "GR", "código postal (ES)"},
    // A Spanish postcode is Spanish evidence, also beside another province's shared code.
    {"VARIOS", "SE", "Sevilla", "21001", "21  ", "", "", CifIncorrecto + "VARIOS   )", "", "provincia (ES o SE)"},
    // A code a province shares with a country beside a postcode of another province: the Spanish
    // reading contradicts itself, so it is no evidence against the country the code names.
    // No word names the country: the residence is a guess, which the log says.
    {"XXXXXXXXX", "MA", "Casablanca", "20000", "99MA", "", "", "", "MA", "código postal (ES)", 0, "", "", "", "el código MA de su provincia"},
    {"VARIOS", "MA", "RABAT", "10000", "99MA", "", "", "", "MA", "código postal (ES)", 0, "", "", "", "el código MA de su provincia"},
    {"VARIOS", "CU", "LA HABANA", "10400", "99CU", "", "", "", "CU", "código postal (ES)", 0, "", "", "", "el código CU de su provincia"},
    // Sevilla's code beside a postcode of Cádiz, its neighbour: a slip of the typist.
    {"VARIOS", "SE", "ESTOCOLMO", "11122", "11  ", "", "", CifIncorrecto + "VARIOS   )", "", "provincia (ES o SE)"},
    // Greece by Granada's code alone: a guess, no state to make a VAT number of.
    {"094019245", "GR", "ATENAS", "10431", "99GR", "", "", IvaIncorrecto + "094019245)", "GR", "código postal (ES)", 0, "", "", "", "el código GR de su provincia"},
    // Spain without its tilde, as systems limited to ASCII write it.
    {"VARIOS", "ESPANA", "Andorra", "44500", "44  ", "", "", CifIncorrecto + "VARIOS   )", "", "población (AD)"},
    // A foreign postcode gives no province: the address names it.
    {"B44000008", "Teruel", "Andorra", "AD500", "44  ", "B44000008", "", "", "", "población (AD), código postal (AD)"},
    // The country's official name.
    {"N0012345E", "ESTADOS UNIDOS DE AMERICA", "NUEVA YORK", "10001", "99US", "N0012345E", "", "", "US", "código postal (ES)"},
    {"VARIOS", "Estados Unidos de América", "Chicago", "60601", "99US", "", "", "", "US"},
    // Where the postcode cannot give the province (letters, 00000, 99xxx), the province the
    // address names does, by name or code, also over a postcode that lost its leading zero.
    {"B08000002", "Barcelona", "Barcelona", "AB123", "08  ", "B08000002", "", ""},
    {"B52000007", "Melilla", "Melilla", "AB123", "52  ", "B52000007", "", ""},
    {"B26000000", "La Rioja", "Logroño", "00000", "26  ", "B26000000", "", ""},
    {"B26000000", "La Rioja", "Logroño", "2800", "26  ", "B26000000", "", "", "", "", 0, "", "", "código postal (02)"},
    {"B28000008", "Madrid", "Madrid", "99001", "28  ", "B28000008", "", ""},
    {"VARIOS", "CC", "", "", "10  ", "", "", CifIncorrecto + "VARIOS   )"},

    // Each kind of evidence meeting the others. Outright words: the province's name (P), Spain
    // (E), a country (C), a province in parentheses (Pp); hints: a shared code (S), a town named
    // like a country (Tc) or a province (Tp), a Spanish postcode (Ze), one with its country's
    // code (Zc) or of a foreign form (Zx), a Spanish company's CIF (F).
    {"VARIOS", "Teruel", "Calamocha (España)", "", "44  ", "", "", CifIncorrecto + "VARIOS   )"},  // P E
    {"VARIOS", "Teruel", "Andorra la Vella (Andorra)", "", "44  ", "", "", CifIncorrecto + "VARIOS   )", "", "población (AD)"},  // P C: the province field
    {"VARIOS", "Teruel", "Andorra la Vella (Andorra)", "AD500", "99AD", "", "", "", "AD", "provincia (ES)"},  // P C Zc
    {"VARIOS", "Teruel", "Alcañiz (Teruel)", "", "44  ", "", "", CifIncorrecto + "VARIOS   )"},  // P Pp
    {"VARIOS", "Barcelona", "Barcelona", "08001", "08  ", "", "", CifIncorrecto + "VARIOS   )"},  // P Tp Ze
    {"VARIOS", "Barcelona", "", "111 22", "08  ", "", "", CifIncorrecto + "VARIOS   )"},  // P Zx
    {"VARIOS", "España", "Lisboa (Portugal)", "", "", "", "", CifIncorrecto + "VARIOS   )", "", "población (PT)", 0, "provincia"},  // E C
    {"VARIOS", "España", "Plasencia (Cáceres)", "", "10  ", "", "", CifIncorrecto + "VARIOS   )"},  // E Pp
    {"VARIOS", "SE", "Écija (España)", "", "41  ", "", "", CifIncorrecto + "VARIOS   )"},  // E S
    {"VARIOS", "España", "Sevilla", "", "41  ", "", "", CifIncorrecto + "VARIOS   )"},  // E Tp
    {"VARIOS", "ESPAÑA", "", "28001", "28  ", "", "", CifIncorrecto + "VARIOS   )"},  // E Ze
    {"VARIOS", "España", "Zaragoza", "AD500", "50  ", "", "", CifIncorrecto + "VARIOS   )", "", "código postal (AD)"},  // E Zc
    {"VARIOS", "España", "Sevilla", "111 22", "41  ", "", "", CifIncorrecto + "VARIOS   )"},  // E Zx
    {"B41000001", "España", "", "", "", "B41000001", "", "", "", "", 0, "provincia"},  // E F: no province to read
    {"VARIOS", "Portugal", "Tui (Pontevedra)", "", "99PT", "", "", IvaIncorrecto + "VARIOS)", "PT", "población (ES)"},  // C Pp
    {"VARIOS", "SE", "Estocolmo (Suecia)", "", "99SE", "", "", IvaIncorrecto + "VARIOS)", "SE"},  // C S of that country
    {"VARIOS", "MA", "Lyon (Francia)", "", "99FR", "", "", IvaIncorrecto + "VARIOS)", "FR", "provincia (ES o MA)"},  // C S of another
    {"VARIOS", "Francia", "Andorra", "", "99FR", "", "", IvaIncorrecto + "VARIOS)", "FR", "población (AD)"},  // C Tc
    {"VARIOS", "Portugal", "Valencia", "", "99PT", "", "", IvaIncorrecto + "VARIOS)", "PT", "población (ES)"},  // C Tp
    {"VARIOS", "Francia", "", "AD500", "99FR", "", "", IvaIncorrecto + "VARIOS)", "FR", "código postal (AD)"},  // C Zc
    {"VARIOS", "Francia", "", "75 001", "99FR", "", "", IvaIncorrecto + "VARIOS)", "FR"},  // C Zx
    {"VARIOS", "SE", "Écija (Sevilla)", "", "41  ", "", "", CifIncorrecto + "VARIOS   )"},  // Pp S
    {"VARIOS", "", "Andorra (Teruel)", "", "44  ", "", "", CifIncorrecto + "VARIOS   )", "", "población (AD)"},  // Pp Tc
    {"VARIOS", "", "Plasencia (Cáceres)", "10600", "10  ", "", "", CifIncorrecto + "VARIOS   )"},  // Pp Ze
    {"VARIOS", "", "Alcañiz (Teruel)", "AD500", "44  ", "", "", CifIncorrecto + "VARIOS   )", "", "código postal (AD)"},  // Pp Zc
    {"VARIOS", "", "Alcañiz (Teruel)", "111 22", "44  ", "", "", CifIncorrecto + "VARIOS   )"},  // Pp Zx
    {"B44000008", "", "Alcañiz (Teruel)", "", "44  ", "B44000008", "", ""},  // Pp F
    {"VARIOS", "SE", "Andorra", "", "99AD", "", "", "", "AD", "provincia (ES o SE)"},  // S Tc
    {"VARIOS", "SE", "", "AD500", "99AD", "", "", "", "AD", "provincia (ES o SE)"},  // S Zc
    {"B41000001", "SE", "", "", "41  ", "B41000001", "", ""},  // S F
    {"L-123456-Z", "", "Andorra", "AD500", "99AD", "", "", "", "AD"},  // Tc Zc
    {"VARIOS", "", "Andorra", "111 22", "99AD", "", "", "", "AD"},  // Tc Zx
    {"VARIOS", "", "Teruel", "AD500", "99AD", "", "", "", "AD", "población (ES)"},  // Tp Zc: a tie of hints
    {"B44000008", "", "Teruel", "AD500", "44  ", "B44000008", "", "", "", "código postal (AD)"},  // Tp Zc F
    {"VARIOS", "", "Sevilla", "111 22", "", "", "", "", "", "", 0, "país"},  // Tp Zx: a tie of hints, abroad
    {"B41000001", "", "Sevilla", "", "41  ", "B41000001", "", ""},  // Tp F
    {"B28000008", "", "", "28001", "28  ", "B28000008", "", ""},  // Ze F
    {"B44000008", "", "", "AD500", "99AD", "B44000008", "", "", "AD", "NIF (ES)"},  // Zc F
    {"B41000001", "", "", "111 22", "", "", "", "", "", "", 0, "país"},  // Zx F: a tie of hints, abroad
    // Countries named in English or in their own language, beside Spanish-looking postcodes.
    {"N0012345E", "GERMANY", "Berlin", "10115", "99DE", "N0012345E", "", "", "DE", "código postal (ES)"},
    {"X1234567L", "FRANCE", "Marseille", "13008", "99FR", "X1234567L", "", "", "FR", "código postal (ES)"},
    {"VARIOS", "DEUTSCHLAND", "Köln", "50667", "99DE", "", "", IvaIncorrecto + "VARIOS)", "DE", "código postal (ES)"},
    {"VARIOS", "UK", "Manchester", "M1 1AE", "99GB", "", "", IvaIncorrecto + "VARIOS)", "GB"},
    {"VARIOS", "", "LONDON (UK)", "SW1A 1AA", "99GB", "", "", IvaIncorrecto + "VARIOS)", "GB"},
    {"VARIOS", "THE NETHERLANDS", "Rotterdam", "3011 AA", "99NL", "", "", IvaIncorrecto + "VARIOS)", "NL"},
    {"N0054321E", "GERMANY", "Hamburg", "20095", "99DE", "N0054321E", "", "", "DE", "código postal (ES)"},
    // A postcode of a form no Spanish one has is abroad; with no country readable no record can
    // be written. Beside a code a province shares with a country it makes the country.
    {"VARIOS", "", "", "SW1A 1AA", "", "", "", "", "", "", 0, "país"},
    {"VARIOS", "", "", "110111", "", "", "", "", "", "", 0, "país"},
    {"N0012345E", "", "", "110111", "", "", "", "", "", "", 0, "país"},
    {"VARIOS", "CO", "Bogotá", "110111", "99CO", "", "", "", "CO", "", 0, "", "", "", "el código CO de su provincia"},
    // Four digits are a postcode that lost its leading zero.
    {"B03000007", "", "Benidorm", "3501", "03  ", "B03000007", "", ""},
    {"B01000009", "", "Vitoria", "1001", "01  ", "B01000009", "", ""},
    {"VARIOS", "", "Hellín", "2400", "02  ", "", "", CifIncorrecto + "VARIOS   )"},
    {"VARIOS", "", "Sabadell", "8201", "08  ", "", "", CifIncorrecto + "VARIOS   )"},
    // The islands and the capitals whose name is not their province's.
    {"B38000006", "TENERIFE", "Arona", "", "38  ", "B38000006", "", ""},
    {"B07000003", "MALLORCA", "Inca", "", "07  ", "B07000003", "", ""},
    {"B-35000009", "Gran Canaria", "Maspalomas", "", "35  ", "B35000009", "", ""},
    {"B33000001", "", "OVIEDO", "", "33  ", "B33000001", "", ""},
    // Spain named, its postcode Andorra's, no province: nothing gives the province.
    {"VARIOS", "España", "", "AD500", "", "", "", CifIncorrecto + "VARIOS   )", "", "código postal (AD)", 0, "provincia"},
    // A Spanish company whose address names no province at all; the same with its address mended.
    {"B74123456", "", "Villaviciosa", "", "", "B74123456", "", "", "", "", 0, "provincia"},
    {"B74123456", "Asturias", "Villaviciosa", "33300", "33  ", "B74123456", "", ""},
    // A Spanish VAT number written with a blank after its prefix.
    {"ES B35123454", "Las Palmas", "Telde", "35200", "35  ", "B35123454", "", ""},

    // Each new kind of evidence meeting the others: a country's English name (En), its own
    // name (Ow), a postcode of a foreign form (Zx), four digits (Z4), an island or capital (I);
    // N and X ids are no evidence.
    {"VARIOS", "Sevilla", "Berlin (Germany)", "", "41  ", "", "", CifIncorrecto + "VARIOS   )", "", "población (DE)"},  // En P: the province field
    {"VARIOS", "España", "London (UK)", "28001", "28  ", "", "", CifIncorrecto + "VARIOS   )", "", "población (GB)"},  // En E
    {"VARIOS", "Francia", "London (UK)", "", "99FR", "", "", IvaIncorrecto + "VARIOS)", "FR", "población (GB)"},  // En C
    {"VARIOS", "GERMANY", "Tui (Pontevedra)", "", "99DE", "", "", IvaIncorrecto + "VARIOS)", "DE", "población (ES)"},  // En Pp
    {"VARIOS", "SE", "Stockholm (Sweden)", "", "99SE", "", "", IvaIncorrecto + "VARIOS)", "SE"},  // En S
    {"VARIOS", "GERMANY", "Andorra", "", "99DE", "", "", IvaIncorrecto + "VARIOS)", "DE", "población (AD)"},  // En Tc
    {"VARIOS", "GERMANY", "Sevilla", "", "99DE", "", "", IvaIncorrecto + "VARIOS)", "DE", "población (ES)"},  // En Tp
    {"VARIOS", "UNITED KINGDOM", "", "AD500", "99GB", "", "", IvaIncorrecto + "VARIOS)", "GB", "código postal (AD)"},  // En Zc
    {"B12345674", "GERMANY", "Berlin", "", "99DE", "B12345674", "", "", "DE", "NIF (ES)"},  // En F
    {"FR12345678901", "GERMANY", "", "", "99FR", "", "FR12345678901", "", "", "provincia (DE)"},  // En V
    {"VARIOS", "DEUTSCHLAND", "London (UK)", "", "99DE", "", "", IvaIncorrecto + "VARIOS)", "DE", "población (GB)"},  // En Ow
    {"VARIOS", "SWITZERLAND", "Zürich", "8001", "99CH", "", "", "", "CH", "código postal (ES)"},  // En Z4
    {"VARIOS", "TENERIFE", "London (UK)", "", "38  ", "", "", CifIncorrecto + "VARIOS   )", "", "población (GB)"},  // En I
    {"VARIOS", "Barcelona", "Köln (Deutschland)", "", "08  ", "", "", CifIncorrecto + "VARIOS   )", "", "población (DE)"},  // Ow P
    {"VARIOS", "España", "Wien (Österreich)", "28001", "28  ", "", "", CifIncorrecto + "VARIOS   )", "", "población (AT)"},  // Ow E
    {"VARIOS", "Francia", "Genève (Suisse)", "", "99FR", "", "", IvaIncorrecto + "VARIOS)", "FR", "población (CH)"},  // Ow C
    {"VARIOS", "DEUTSCHLAND", "Tui (Pontevedra)", "", "99DE", "", "", IvaIncorrecto + "VARIOS)", "DE", "población (ES)"},  // Ow Pp
    {"VARIOS", "SE", "Göteborg (Sverige)", "", "99SE", "", "", IvaIncorrecto + "VARIOS)", "SE"},  // Ow S
    {"VARIOS", "NEDERLAND", "Andorra", "", "99NL", "", "", IvaIncorrecto + "VARIOS)", "NL", "población (AD)"},  // Ow Tc
    {"VARIOS", "ÖSTERREICH", "Valencia", "", "99AT", "", "", IvaIncorrecto + "VARIOS)", "AT", "población (ES)"},  // Ow Tp
    {"VARIOS", "POLSKA", "", "LV-1010", "99PL", "", "", IvaIncorrecto + "VARIOS)", "PL", "código postal (LV)"},  // Ow Zc
    {"VARIOS", "ČESKO", "Praha", "110 00", "99CZ", "", "", IvaIncorrecto + "VARIOS)", "CZ"},  // Ow Zx
    {"B12345674", "SCHWEIZ", "Zürich", "", "99CH", "B12345674", "", "", "CH", "NIF (ES)"},  // Ow F
    {"DE123456789", "SUISSE", "", "", "99DE", "", "DE123456789", "", "", "provincia (CH)"},  // Ow V
    {"VARIOS", "ÖSTERREICH", "Wien", "1010", "99AT", "", "", IvaIncorrecto + "VARIOS)", "AT", "código postal (ES)"},  // Ow Z4
    {"VARIOS", "MALLORCA", "Köln (Deutschland)", "", "07  ", "", "", CifIncorrecto + "VARIOS   )", "", "población (DE)"},  // Ow I
    {"X1234567L", "DEUTSCHLAND", "Berlin", "", "99DE", "X1234567L", "", "", "DE"},  // Ow X
    {"VARIOS", "Barcelona", "", "110111", "08  ", "", "", CifIncorrecto + "VARIOS   )"},  // Zx P
    {"VARIOS", "España", "", "110111", "11  ", "", "", CifIncorrecto + "VARIOS   )"},  // Zx E: the postcode's first two
    {"VARIOS", "", "Andorra", "110111", "99AD", "", "", "", "AD"},  // Zx Tc
    {"DE123456789", "", "", "SW1A 1AA", "99DE", "", "DE123456789", ""},  // Zx V
    {"VARIOS", "TENERIFE", "", "110111", "38  ", "", "", CifIncorrecto + "VARIOS   )"},  // Zx I
    {"VARIOS", "Madrid", "", "8201", "28  ", "", "", CifIncorrecto + "VARIOS   )", "", "", 0, "", "", "código postal (08)"},  // Z4 P: the province field
    {"VARIOS", "España", "", "8201", "08  ", "", "", CifIncorrecto + "VARIOS   )"},  // Z4 E
    {"VARIOS", "Francia", "Lyon", "6900", "99FR", "", "", IvaIncorrecto + "VARIOS)", "FR", "código postal (ES)"},  // Z4 C
    {"VARIOS", "", "Sabadell (Barcelona)", "8201", "08  ", "", "", CifIncorrecto + "VARIOS   )"},  // Z4 Pp
    {"VARIOS", "MA", "Casablanca", "2000", "99MA", "", "", "", "MA", "código postal (ES)", 0, "", "", "", "el código MA de su provincia"},  // Z4 S of another province
    {"VARIOS", "BA", "Mérida", "6800", "06  ", "", "", CifIncorrecto + "VARIOS   )"},  // Z4 S of the same
    {"VARIOS", "", "Andorra", "4400", "99AD", "", "", "", "AD", "código postal (ES)"},  // Z4 Tc: a tie of hints
    {"DE123456789", "", "", "1010", "99DE", "", "DE123456789", "", "", "código postal (ES)"},  // Z4 V
    {"N0012345E", "", "", "8201", "08  ", "N0012345E", "", ""},  // Z4 N
    {"VARIOS", "MALLORCA", "", "8201", "07  ", "", "", CifIncorrecto + "VARIOS   )", "", "", 0, "", "", "código postal (08)"},  // Z4 I: the province field
    {"VARIOS", "Barcelona", "Palma", "", "08  ", "", "", CifIncorrecto + "VARIOS   )"},  // I P
    {"VARIOS", "España", "Santander", "", "39  ", "", "", CifIncorrecto + "VARIOS   )"},  // I E
    {"VARIOS", "Portugal", "Bilbao", "", "99PT", "", "", IvaIncorrecto + "VARIOS)", "PT", "población (ES)"},  // I C
    {"VARIOS", "", "Arona (Tenerife)", "", "38  ", "", "", CifIncorrecto + "VARIOS   )"},  // I Pp
    {"VARIOS", "SE", "Oviedo", "", "41  ", "", "", CifIncorrecto + "VARIOS   )"},  // I S: the first named
    {"VARIOS", "MALLORCA", "Andorra", "", "07  ", "", "", CifIncorrecto + "VARIOS   )", "", "población (AD)"},  // I Tc
    {"VARIOS", "", "Logroño", "", "26  ", "", "", CifIncorrecto + "VARIOS   )"},  // I Tp
    {"VARIOS", "TENERIFE", "", "35001", "35  ", "", "", CifIncorrecto + "VARIOS   )", "", "", 0, "", "", "provincia (38)"},  // I Ze: the postcode
    {"VARIOS", "GRAN CANARIA", "", "AD500", "35  ", "", "", CifIncorrecto + "VARIOS   )", "", "código postal (AD)"},  // I Zc
    {"DE123456789", "MALLORCA", "", "", "99DE", "", "DE123456789", "", "", "provincia (ES)"},  // I V
    {"N0012345E", "", "Bilbao", "", "48  ", "N0012345E", "", ""},  // I N
    // An EU VAT number (V) decides over every kind, and the log names what it set aside.
    {"DE123456789", "España", "", "", "99DE", "", "DE123456789", "", "", "provincia (ES)"},  // V E
    {"DE123456789", "SE", "", "", "99DE", "", "DE123456789", "", "", "provincia (ES o SE)"},  // V S
    {"DE123456789", "", "Andorra", "", "99DE", "", "DE123456789", "", "", "población (AD)"},  // V Tc
    {"DE123456789", "", "Alcañiz (Teruel)", "", "99DE", "", "DE123456789", "", "", "población (ES)"},  // V Pp
    {"DE123456789", "Francia", "", "75001", "99DE", "", "DE123456789", "", "", "provincia (FR)"},  // V C
    // N, X, Y, Z ids are no evidence: they leave the address alone.
    {"N0012345E", "", "Andorra", "44500", "99AD", "N0012345E", "", "", "AD", "código postal (ES)"},
    {"Y1234567X", "Sevilla", "Sevilla", "41004", "41  ", "Y1234567X", "", ""},

    // Old names, initials and abbreviations of a country: abroad, not in the Spanish province
    // of a foreign five-digit postcode.
    {"X4567890K", "Alemania Federal", "Berlín", "10117", "99DE", "X4567890K", "", "", "DE", "código postal (ES)"},
    {"N0056789A", "Rep. Federal de Alemania", "Colonia", "50667", "99DE", "N0056789A", "", "", "DE", "código postal (ES)"},
    {"Y4567890N", "Estados Unidos de Norteamérica", "Miami", "33131", "99US", "Y4567890N", "", "", "US", "código postal (ES)"},
    {"Z4567890A", "Rep. San Marino", "Serravalle", "47899", "99SM", "Z4567890A", "", "", "SM", "código postal (ES)"},
    {"X5678901V", "Hellas", "Atenas", "10563", "99GR", "X5678901V", "", "", "GR", "código postal (ES)"},
    {"45678901G", "Alemania Federal", "Berlín", "10117", "99DE", "45678901G", "", "", "DE", "código postal (ES)"},
    {"N0067890D", "Rep. de Croacia", "Zagreb", "10000", "99HR", "N0067890D", "", "", "HR", "código postal (ES)"},
    {"VARIOS", "Norteamérica", "Boston", "02108", "99US", "", "", "", "US", "código postal (ES)"},
    {"VARIOS", "Méx.", "Cd. de México", "06600", "99MX", "", "", "", "MX", "código postal (ES)"},
    {"VARIOS", "Rep. Dominicana", "Santo Domingo", "10101", "99DO", "", "", "", "DO", "código postal (ES)"},
    {"VARIOS", "R.F.A.", "Bonn", "53111", "99DE", "", "", IvaIncorrecto + "VARIOS)", "DE"},
    {"VARIOS", "R. Unido", "Londres", "SW1A 1AA", "99GB", "", "", IvaIncorrecto + "VARIOS)", "GB"},
    {"VARIOS", "Gran Bretaña e Irlanda del Norte", "Belfast", "BT1 1AA", "99GB", "", "", IvaIncorrecto + "VARIOS)", "GB"},
    {"VARIOS", "Ciudad del Vaticano", "Roma", "00120", "99VA", "", "", "", "VA"},
    // Without an id, a counterpart abroad over the threshold is declared by its country, 18-26
    // blank: it has no Spanish id to give. The log names the country it reads.
    {"", "Norteamérica", "Boston", "02108", "99US", "", "", "", "US", "código postal (ES)"},
    {"", "Méx.", "Cd. de México", "06600", "99MX", "", "", "", "MX", "código postal (ES)"},
    {"", "Rep. Dominicana", "Santo Domingo", "10101", "99DO", "", "", "", "DO", "código postal (ES)"},
    // A word of the province field or of the parentheses after the town that the rule cannot
    // read is named in the log; beside no more than a bare number, the refusal names it.
    {"X4567890K", "Alemania Occidental", "Berlín", "10117", "", "", "", "", "", "", 0, "residencia", "provincia \"Alemania Occidental\""},
    {"X4567890K", "", "Zagreb (Hrvatska Republika)", "10000", "", "", "", "", "", "", 0, "residencia", "población \"Hrvatska Republika\""},
    {"VARIOS", "Ohio", "", "", "", "", "", "", "", "", 0, "residencia", "provincia \"Ohio\""},
    {"VARIOS", "Baviera", "Múnich (Alemania)", "80331", "99DE", "", "", IvaIncorrecto + "VARIOS)", "DE", "", 0, "", "provincia \"Baviera\""},
    {"B12345674", "Alemania Occidental", "Berlín", "10117", "10  ", "B12345674", "", "", "", "", 0, "", "provincia \"Alemania Occidental\""},
    {"VARIOS", "Ohio", "Toledo (Estados Unidos)", "43604", "99US", "", "", "", "US", "código postal (ES)", 0, "", "provincia \"Ohio\""},
    {"VARIOS", "Foo", "Alcañiz (Bar)", "44600", "", "", "", "", "", "", 0, "residencia", "provincia \"Foo\", población \"Bar\""},
    {"B44000008", "Foo", "Alcañiz (Bar)", "44600", "44  ", "B44000008", "", "", "", "", 0, "", "provincia \"Foo\", población \"Bar\""},
    {"", "U.K.", "London", "EC1A 1BB", "99GB", "", "", IvaIncorrecto + Quien + ")", "GB"},
    {"", "Ohio", "Toledo (Estados Unidos)", "43604", "99US", "", "", "", "US", "código postal (ES)", 0, "", "provincia \"Ohio\""},

    // A Spanish postcode written with a blank, a dot or the country's letters before it.
    {"B28101012", "", "Alcobendas", "E-28100", "28  ", "B28101012", "", ""},
    {"B28101020", "", "Alcobendas", "28.100", "28  ", "B28101020", "", ""},
    {"B48101018", "", "Getxo", "48 990", "48  ", "B48101018", "", ""},
    {"B33101015", "", "Gijón", "E33201", "33  ", "B33101015", "", ""},
    {"B08101016", "", "Cornellà de Llobregat", "ES-08940", "08  ", "B08101016", "", ""},
    {"12345678Z", "", "Madrid", "28 001", "28  ", "12345678Z", "", ""},
    {"12345679S", "", "Sevilla", "41.001", "41  ", "12345679S", "", ""},
    {"X1111111G", "", "Barcelona", "E-08001", "08  ", "X1111111G", "", ""},

    // The common forms of a province, and a postcode written in the town field.
    {"A15000003", "A CORUNA", "Santiago", "", "15  ", "A15000003", "", ""},
    {"A15000003", "LA CORUNA", "Ferrol", "", "15  ", "A15000003", "", ""},
    {"A15000003", "CORUNA", "Betanzos", "", "15  ", "A15000003", "", ""},
    {"A15000003", "CORUÑA", "Arteixo", "", "15  ", "A15000003", "", ""},
    {"A26000000", "RIOJA", "Haro", "", "26  ", "A26000000", "", ""},
    {"A33000001", "Principado de Asturias", "Gijón", "", "33  ", "A33000001", "", ""},
    {"A30000004", "Región de Murcia", "Cartagena", "", "30  ", "A30000004", "", ""},
    {"A28000008", "Comunidad de Madrid", "Alcalá de Henares", "", "28  ", "A28000008", "", ""},
    {"A31000003", "Comunidad Foral de Navarra", "Tudela", "", "31  ", "A31000003", "", ""},
    {"A38000006", "Sta. Cruz de Tenerife", "La Laguna", "", "38  ", "A38000006", "", ""},
    {"A38000006", "S.C. de Tenerife", "Adeje", "", "38  ", "A38000006", "", ""},
    {"A38000006", "S/C de Tenerife", "Güímar", "", "38  ", "A38000006", "", ""},
    {"A35000009", "Las Palmas de G.C.", "Telde", "", "35  ", "A35000009", "", ""},
    {"A35000009", "L.P. de Gran Canaria", "Arucas", "", "35  ", "A35000009", "", ""},
    {"B08555559", "", "08940 Cornellà de Llobregat", "", "08  ", "B08555559", "", ""},

    // A two-letter code of another country's subdivision (a US state, an Italian province after
    // its town) is no country's or province's name. Beside anything foreign (an id of no Spanish
    // form, a postcode of none, five digits above 52999 being one, a country in words) it is a
    // hint: a country written in words outweighs it, and where nothing else names the residence
    // it is a guess the log names, which composes no VAT number from an id without its prefix.
    {"13-5792468", "DE", "Wilmington (USA)", "19801", "99US", "", "", "", "US", "provincia (DE), código postal (ES)"},
    {"12-3456789", "GA", "Atlanta (USA)", "30303", "99US", "", "", "", "US", "provincia (GA), código postal (ES)"},
    {"12-3456789", "IN", "Indianapolis (USA)", "46204", "99US", "", "", "", "US", "provincia (IN), código postal (ES)"},
    {"12-3456789", "MA", "Boston (USA)", "02108", "99US", "", "", "", "US", "provincia (ES o MA), código postal (ES)"},
    {"12-3456789", "VA", "Richmond (USA)", "23219", "99US", "", "", "", "US", "provincia (ES o VA), código postal (ES)"},
    {"12-3456789", "PA", "Philadelphia (USA)", "19103", "99US", "", "", "", "US", "provincia (PA), código postal (ES)"},
    {"12-3456789", "CO", "Denver (USA)", "80202", "99US", "", "", "", "US", "provincia (ES o CO)"},
    {"12-3456789", "OR", "Portland (USA)", "97201", "99US", "", "", "", "US", "provincia (ES)"},
    {"12-3456789", "CA", "San Francisco (USA)", "94105", "99US", "", "", "", "US", "provincia (ES o CA)"},
    {"512345678", "DE", "Wilmington", "19801", "99DE", "", "", IvaIncorrecto + "512345678)", "DE", "código postal (ES)", 0, "", "", "", "el código DE de su provincia"},
    {"12-3456789", "CO", "Denver", "80202", "99CO", "", "", "", "CO", "", 0, "", "", "", "el código CO de su provincia"},
    {"12-3456789", "CA", "San Francisco", "94105", "99CA", "", "", "", "CA", "", 0, "", "", "", "el código CA de su provincia"},
    {"12-3456789", "OR", "Portland", "97201", "", "", "", "", "", "", 0, "país"},
    {"IT12345670017", "", "Firenze (FI)", "50123", "99IT", "", "IT12345670017", "", "", "población (FI), código postal (ES)"},
    {"X1234567L", "", "Firenze (FI)", "50123", "99FI", "X1234567L", "", "", "FI", "código postal (ES)", 0, "", "", "", "el código FI de su población"},
    {"X1234567L", "", "Asti (AT)", "14100", "99AT", "X1234567L", "", "", "AT", "código postal (ES)", 0, "", "", "", "el código AT de su población"},
    {"X1234567L", "", "Como (CO)", "22100", "99CO", "X1234567L", "", "", "CO", "código postal (ES)", 0, "", "", "", "el código CO de su población"},
    {"X1234567L", "", "Cagliari (CA)", "09100", "99CA", "X1234567L", "", "", "CA", "código postal (ES)", 0, "", "", "", "el código CA de su población"},
    {"12345670017", "", "Frosinone (FR)", "03100", "99FR", "", "", IvaIncorrecto + "12345670017)", "FR", "código postal (ES)", 0, "", "", "", "el código FR de su población"},
    {"12345670017", "Italia", "Frosinone (FR)", "03100", "99IT", "", "IT12345670017", "", "IT", "población (FR), código postal (ES)"},
    {"X1234567L", "", "Torino (TO)", "10121", "10  ", "X1234567L", "", "", "", "población (ES o TO)", 0, "", "", "", "el código TO de su población"},
    {"Y2345678Z", "", "Lodi (LO)", "26900", "26  ", "Y2345678Z", "", "", "", "", 0, "", "", "", "el código LO de su población"},
    {"VARIOS", "MA", "Agadir", "80000", "99MA", "", "", "", "MA", "", 0, "", "", "", "el código MA de su provincia"},
    {"4200123450008", "BA", "Sarajevo", "71000", "99BA", "", "", "", "BA", "", 0, "", "", "", "el código BA de su provincia"},

    // The common written forms, read by rule: names turned round as the statistics office lists
    // them, in both official languages, abbreviated (cut before a vowel, contracted to first and
    // last letters, initials), a community of several provinces beside a postcode, an island's
    // capital alone.
    {"A35000009", "PALMAS (LAS)", "Telde", "", "35  ", "A35000009", "", ""},
    {"A35000009", "PALMAS, LAS", "Arucas", "", "35  ", "A35000009", "", ""},
    {"A07000003", "BALEARS (ILLES)", "Inca", "", "07  ", "A07000003", "", ""},
    {"A15000003", "CORUÑA, A", "Ferrol", "", "15  ", "A15000003", "", ""},
    {"A48000004", "BIZKAIA-VIZCAYA", "Getxo", "", "48  ", "A48000004", "", ""},
    {"A20000006", "Gipuzkoa-Guipúzcoa", "Irun", "", "20  ", "A20000006", "", ""},
    {"A38000006", "S/C TENERIFE", "La Laguna", "", "38  ", "A38000006", "", ""},
    {"A38000006", "STA CRUZ TFE", "Adeje", "", "38  ", "A38000006", "", ""},
    {"A13000005", "C. REAL", "Puertollano", "", "13  ", "A13000005", "", ""},
    {"A13000005", "Cdad. Real", "Valdepeñas", "", "13  ", "A13000005", "", ""},
    {"A38000006", "", "Santa Cruz de La Palma", "", "38  ", "A38000006", "", ""},
    {"B08000002", "CATALUÑA", "Sabadell", "08201", "08  ", "B08000002", "", ""},
    {"B03000007", "C. VALENCIANA", "Elche", "03201", "03  ", "B03000007", "", ""},
    {"B08000002", "CATALUÑA", "", "", "", "B08000002", "", "", "", "", 0, "provincia"},
    // Countries in the forms ERPs keep, and in the languages of the machine's locale data.
    {"1010123456", "ARABIA SAUDITA", "Riad", "11564", "99SA", "", "", "", "SA", "código postal (ES)"},
    {"LU12345678", "Luxemburg", "Luxembourg", "L-1111", "99LU", "", "LU12345678", ""},
    {"VARIOS", "Luxemburg", "Luxembourg", "L-1111", "99LU", "", "", IvaIncorrecto + "VARIOS)", "LU"},
    {"VARIOS", "E.A.U.", "Dubai", "", "99AE", "", "", "", "AE"},
    {"VARIOS", "R.P. CHINA", "Shanghai", "200000", "99CN", "", "", "", "CN"},
    {"VARIOS", "VENEZUELA, REP. BOLIVARIANA DE", "Caracas", "1010", "99VE", "", "", "", "VE", "código postal (ES)"},
    {"094019245", "Creta, Grecia", "Heraklion", "71202", "99GR", "", "EL094019245", "", "GR", "", 0, "", "provincia \"Creta\""},
    {"VARIOS", "Siria", "Damasco", "", "99SY", "", "", "", "SY"},
    {"VARIOS", "Allemagne", "Berlin", "10115", "99DE", "", "", IvaIncorrecto + "VARIOS)", "DE", "código postal (ES)"},
    {"VARIOS", "Alemanya", "Berlín", "10115", "99DE", "", "", IvaIncorrecto + "VARIOS)", "DE", "código postal (ES)"},
    {"VARIOS", "Duitsland", "Berlijn", "10115", "99DE", "", "", IvaIncorrecto + "VARIOS)", "DE", "código postal (ES)"},
    {"VARIOS", "Frantzia", "Paris", "75001", "99FR", "", "", IvaIncorrecto + "VARIOS)", "FR"},
    {"VARIOS", "Estats Units", "Nova York", "10001", "99US", "", "", "", "US", "código postal (ES)"},
    {"VARIOS", "Vereinigte Staaten", "New York", "10001", "99US", "", "", "", "US", "código postal (ES)"},
    {"VARIOS", "Paesi Bassi", "Amsterdam", "1012 AB", "99NL", "", "", IvaIncorrecto + "VARIOS)", "NL"},
    {"VARIOS", "Royaume-Uni", "Londres", "SW1A 1AA", "99GB", "", "", IvaIncorrecto + "VARIOS)", "GB"},
    {"VARIOS", "Suíça", "Zurique", "8001", "99CH", "", "", "", "CH", "código postal (ES)"},
    // A group of countries the locale data names beside them is no country: the refusal names it.
    {"VARIOS", "Unión Europea", "Bruselas", "1000", "", "", "", "", "", "", 0, "residencia", "provincia \"Unión Europea\""},
    // A Spanish postcode behind the word for postcode, or with a hyphen after its province's
    // digits; Poland's "00-950" stays a form no Spanish postcode has.
    {"B08000002", "", "Sant Boi", "CP 08830", "08  ", "B08000002", "", ""},
    {"B08000002", "", "Sant Boi", "C.P. 08830", "08  ", "B08000002", "", ""},
    {"B29000007", "", "Torremolinos", "CP:29620", "29  ", "B29000007", "", ""},
    {"B46000006", "", "Sueca", "cp 46980", "46  ", "B46000006", "", ""},
    {"B28000008", "", "Getafe", "28-922", "28  ", "B28000008", "", ""},
    {"VARIOS", "", "Varsovia", "00-950", "", "", "", "", "", "", 0, "país"},
    // The town beside the postcode in its field, as a spreadsheet's joined columns leave it; a US
    // state's two letters beside five digits are no town.
    {"B28000008", "", "Getafe", "28922 Getafe", "28  ", "B28000008", "", ""},
    {"B28000008", "Madrid", "", "Getafe-28922", "28  ", "B28000008", "", ""},
    {"VARIOS", "", "", "OH 43604", "", "", "", "", "", "", 0, "país"},
    // Communities of several provinces beside a postcode or an island's capital, and a country
    // after a comma in the town field.
    {"A35000009", "CANARIAS", "Telde", "35200", "35  ", "A35000009", "", ""},
    {"A35000009", "ISLAS CANARIAS", "Arrecife", "", "35  ", "A35000009", "", ""},
    {"VARIOS", "", "Lyon, Francia", "69001", "99FR", "", "", IvaIncorrecto + "VARIOS)", "FR"},

    // A code a province shares with a country beside the postcode of a neighbouring province is
    // a slip: the postcode's province, and the log names the code set aside. Beside a postcode
    // of a province far away it is the country.
    {"23456780T", "CC", "Plasencia", "06001", "06  ", "23456780T", "", "", "", "provincia (ES o CC)"},
    {"23456781R", "AL", "Roquetas de Mar", "18740", "18  ", "23456781R", "", "", "", "provincia (ES o AL)"},
    {"23456782W", "SE", "Écija", "14700", "14  ", "23456782W", "", "", "", "provincia (ES o SE)"},
    {"23456783A", "TO", "Talavera", "06600", "06  ", "23456783A", "", "", "", "provincia (ES o TO)"},
    {"VARIOS", "CC", "Plasencia", "06001", "06  ", "", "", CifIncorrecto + "VARIOS   )", "", "provincia (ES o CC)"},
    {"B41000002", "SE", "Dos Hermanas", "14001", "14  ", "B41000002", "", CifIncorrecto + "B41000002)", "", "provincia (ES o SE)"},

    // A country named outright after a town named like a province, and a postcode of no
    // Spanish form: abroad, whatever the province field says. Without a postcode the province
    // field keeps the tie of outright words.
    {"", "Córdoba", "Córdoba (Argentina)", "X5000", "99AR", "", "", "", "AR", "provincia (ES)"},
    {"VARIOS", "Córdoba", "Córdoba (Argentina)", "X5000", "99AR", "", "", "", "AR", "provincia (ES)"},
    {"VARIOS", "Guadalajara", "Guadalajara (México)", "C.P. 44100", "99MX", "", "", "", "MX", "provincia (ES)"},
    {"VARIOS", "León", "León (Nicaragua)", "NI-21000", "99NI", "", "", "", "NI", "provincia (ES)"},
    {"VARIOS", "Granada", "Granada (Nicaragua)", "NI-43000", "99NI", "", "", "", "NI", "provincia (ES)"},
    {"VARIOS", "Toledo", "Toledo (Estados Unidos)", "OH 43604", "99US", "", "", "", "US", "provincia (ES)"},
    {"VARIOS", "Mérida", "Mérida (Venezuela)", "VE-5101", "99VE", "", "", "", "VE", "", 0, "", "provincia \"Mérida\""},
    {"VARIOS", "Córdoba", "Córdoba (Argentina)", "", "14  ", "", "", CifIncorrecto + "VARIOS   )", "", "población (AR)"},

    // A province field and a postcode of different provinces: the postcode's, and the log
    // names the other.
    {"B28101046", "Madrid", "Madrid", "08001", "08  ", "B28101046", "", "", "", "", 0, "", "", "provincia (28)"},
    {"VARIOS", "", "Plasencia (Cáceres)", "06001", "06  ", "", "", CifIncorrecto + "VARIOS   )", "", "", 0, "", "", "población (10)"},

    // Without an id, or with one that names nobody (no digit but zeros once its hyphens and the
    // blanks, tabs and line ends around it go), a resident over the threshold gets no record:
    // it is declared by its id, which the ERP must hold. One abroad is declared by its country.
    {"", "Madrid", "Madrid", "28001", "", "", "", "", "", "", 0, "NIF"},
    {"-", "Barcelona", "Barcelona", "08001", "", "", "", "", "", "", 0, "NIF"},
    {" ", "Sevilla", "Sevilla", "41001", "", "", "", "", "", "", 0, "NIF"},
    {" - ", "", "", "", "", "", "", "", "", "", 0, "provincia"},  // nothing says where: that is named first
    {".", "Madrid", "Madrid", "28001", "", "", "", "", "", "", 0, "NIF"},
    {"0", "Madrid", "Madrid", "28001", "", "", "", "", "", "", 0, "NIF"},
    {"000000000", "Barcelona", "Barcelona", "08001", "", "", "", "", "", "", 0, "NIF"},
    {"00000000T", "Sevilla", "Sevilla", "41001", "", "", "", "", "", "", 0, "NIF"},  // passes the check letter
    {"X0000000T", "Sevilla", "Sevilla", "41001", "", "", "", "", "", "", 0, "NIF"},
    {"B-00000000", "Sevilla", "Sevilla", "41001", "", "", "", "", "", "", 0, "NIF"},  // passes the check digit
    {"ES000000000", "Madrid", "Madrid", "28001", "", "", "", "", "", "", 0, "NIF"},
    {"XXXXXXXXX", "Madrid", "Madrid", "28001", "", "", "", "", "", "", 0, "NIF"},
    {"SIN NIF", "Madrid", "Madrid", "28001", "", "", "", "", "", "", 0, "NIF"},
    {"N/A", "Madrid", "Madrid", "28001", "", "", "", "", "", "", 0, "NIF"},
    {"#N/A", "Madrid", "Madrid", "28001", "", "", "", "", "", "", 0, "NIF"},
    {"\t", "Madrid", "Madrid", "28001", "", "", "", "", "", "", 0, "NIF"},
    {"\r\n", "Madrid", "Madrid", "28001", "", "", "", "", "", "", 0, "NIF"},
    {" \t-\r", "Madrid", "Madrid", "28001", "", "", "", "", "", "", 0, "NIF"},
    {".", "Francia", "París", "75001", "99FR", "", "", IvaIncorrecto + Quien + ")", "FR"},
    {"0", "EE.UU.", "Miami", "FL 33131", "99US", "", "", "", "US"},
    {"EXTRANJERO", "EE.UU.", "Miami", "FL 33131", "99US", "", "", "", "US"},
    {"SIN NIF", "Marruecos", "Casablanca", "20000", "99MA", "", "", "", "MA", "código postal (ES)"},
    {"\t", "Suiza", "Zúrich", "8001", "99CH", "", "", "", "CH", "código postal (ES)"},
    {"\t", "Austria", "Viena", "1010", "99AT", "", "", IvaIncorrecto + Quien + ")", "AT", "código postal (ES)"},
    {"00000000T", "Portugal", "Lisboa", "1100-148", "99PT", "", "", IvaIncorrecto + Quien + ")", "PT"},
    // The blanks, tabs and line ends a spreadsheet leaves around an id are no part of it.
    {"B28990018\r", "Madrid", "Madrid", "28001", "28  ", "B28990018", "", ""},
    {"\tB28990018", "Madrid", "Madrid", "28001", "28  ", "B28990018", "", ""},
    {"12345678Z\r\n", "Madrid", "Madrid", "28001", "28  ", "12345678Z", "", ""},
    {"DE123456789\t", "", "", "", "99DE", "", "DE123456789", ""},
};

// A counterpart whose id names nobody is judged alone by its total: over the threshold, as
// every case is, one abroad is declared by its country without an id and one resident gets no
// record. Such an id is never written, nor checked as a Spanish one; an operator of another
// member state without its VAT number is named by its code and name.
namespace {

CasoIdentidad ComoSeDeclara(const CasoIdentidad& escrito) {
    if (!NombraANadie(escrito.cif)) return escrito;
    CasoIdentidad caso = escrito;
    caso.nif.clear();
    caso.iva.clear();
    caso.hallazgo = caso.hallazgo.rfind(IvaIncorrecto, 0) == 0 ? IvaIncorrecto + Quien + ")" : std::string();
    if (caso.falta.empty() && caso.lugar.substr(0, 2) != "99") {
        caso.falta = "NIF";
        caso.lugar.clear();
        caso.provincias.clear();
    }
    return caso;
}

}  // namespace

const std::vector<CasoIdentidad>& CasosComoSeDeclaran() {
    static const std::vector<CasoIdentidad> casos = [] {
        std::vector<CasoIdentidad> todos;
        for (const CasoIdentidad& caso : CasosIdentidad) todos.push_back(ComoSeDeclara(caso));
        return todos;
    }();
    return casos;
}

bool NombraANadie(const std::string& cif) {
    const std::string id = SinGuiones(cif);
    return std::none_of(id.begin(), id.end(), [](char c) { return c >= '1' && c <= '9'; });
}

std::string HallazgoDelCaso(const CasoIdentidad& caso, const std::string& quien) {
    std::string hallazgo = caso.hallazgo;
    if (const size_t en = hallazgo.find(Quien); en != std::string::npos) hallazgo.replace(en, Quien.size(), quien);
    return hallazgo;
}

int EjercicioDelCaso(const CasoIdentidad& caso) { return caso.ejercicio == 0 ? 2015 : caso.ejercicio; }

std::string QuienDeclarado(const std::string& cif, const std::string& codigo, const std::string& nombre) {
    if (!NombraANadie(cif)) return SinGuiones(cif, false);
    return SinGuiones(SinGuiones(codigo, false) + " " + SinGuiones(nombre, false), false);
}

std::string LineaDescarte(const CasoIdentidad& caso, const std::string& quien) {
    if (caso.descarte.empty()) return std::string();
    // A counterpart refused for its id is named with the residence its address gives; one
    // refused for no country was found abroad.
    std::string residencia = caso.lugar.substr(0, 2) == "99" ? caso.lugar.substr(2) : "ES";
    if (caso.lugar.empty() && !caso.leido.empty()) residencia = caso.leido;
    return "Datos de residencia contradictorios del declarado (" + quien + "): se declara " + residencia +
           ", se descarta " + caso.descarte;
}

std::string LineaFalta(const CasoIdentidad& caso, const std::string& quien) {
    if (caso.falta == "provincia")
        return "Falta la provincia del declarado (" + quien +
               "): ni su código postal ni su dirección la indican; no se generará el fichero";
    if (caso.falta == "país")
        return "Falta el país del declarado (" + quien +
               "): su dirección es del extranjero y no lo indica; no se generará el fichero";
    if (caso.falta == "residencia")
        return "Falta la residencia del declarado (" + quien + "): no se reconoce " + caso.noLeido +
               " y el resto de su dirección no la indica; no se generará el fichero";
    if (caso.falta == "NIF")
        return "Falta el NIF del declarado (" + quien +
               "): reside en España y supera el importe del modelo; anote su NIF en el ERP; no se generará el fichero";
    return std::string();
}

std::string CodigoPostalComoSeLee(const std::string& cp) {
    std::string postal = SinGuiones(cp, false);
    for (char& c : postal) c = char(std::toupper(static_cast<unsigned char>(c)));
    for (const char* palabra : {"C.P.", "C/P", "CP"})
        if (postal.rfind(palabra, 0) == 0) {
            const size_t numero = postal.find_first_not_of(".: ", std::strlen(palabra));
            if (numero != std::string::npos && std::isdigit(static_cast<unsigned char>(postal[numero])))
                postal = postal.substr(numero);
            break;
        }
    for (const char* prefijo : {"ES-", "ES ", "ES", "E-", "E ", "E"})
        if (postal.rfind(prefijo, 0) == 0 && postal.size() > std::strlen(prefijo) &&
            std::isdigit(static_cast<unsigned char>(postal[std::strlen(prefijo)]))) {
            postal = postal.substr(std::strlen(prefijo));
            break;
        }
    if (postal.size() == 6 && (postal[2] == ' ' || postal[2] == '.' || postal[2] == '-')) {
        const std::string junto = postal.substr(0, 2) + postal.substr(3);
        const bool digitos = junto.find_first_not_of("0123456789") == std::string::npos;
        // A hyphen joins only a Spanish postcode's digits: Poland writes "00-950".
        const bool espanol = digitos && std::stoi(junto.substr(0, 2)) >= 1 && std::stoi(junto.substr(0, 2)) <= 52;
        if (postal[2] == '-' ? espanol : digitos) postal = junto;
    }
    // The town written beside the postcode, before or after it.
    auto espanol = [](const std::string& t) {
        return t.size() == 5 && t.find_first_not_of("0123456789") == std::string::npos && std::stoi(t.substr(0, 2)) >= 1 &&
               std::stoi(t.substr(0, 2)) <= 52;
    };
    auto nombre = [](const std::string& t) {
        return std::count_if(t.begin(), t.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)) || (c & 0x80); }) >= 3;
    };
    const size_t primero = postal.find_first_of(" -"), ultimo = postal.find_last_of(" -");
    if (!espanol(postal) && primero != std::string::npos && espanol(postal.substr(0, primero)) && nombre(postal.substr(primero + 1)))
        return postal.substr(0, primero);
    if (!espanol(postal) && ultimo != std::string::npos && espanol(postal.substr(ultimo + 1)) && nombre(postal.substr(0, ultimo)))
        return postal.substr(ultimo + 1);
    return postal;
}

std::vector<std::string> LineasDelCaso(const CasoIdentidad& caso, const std::string& quien) {
    std::vector<std::string> lineas;
    if (!caso.leido.empty()) lineas.push_back("País del declarado leído de su dirección: " + caso.leido + " (" + quien + ")");
    if (!caso.descarte.empty()) lineas.push_back(LineaDescarte(caso, quien));
    if (!caso.supuesta.empty())
        lineas.push_back("Residencia del declarado supuesta (" + quien + "): se declara " +
                         (caso.lugar.substr(0, 2) == "99" ? caso.lugar.substr(2) : std::string("ES")) +
                         "; ningún nombre de su dirección la indica, solo " + caso.supuesta);
    if (!caso.provincias.empty())
        lineas.push_back("Provincia del declarado distinta en su dirección (" + quien + "): se declara " +
                         caso.lugar.substr(0, 2) + ", se descarta " + caso.provincias);
    if (!caso.noLeido.empty() && caso.falta != "residencia")
        lineas.push_back("Nombre no reconocido en la dirección del declarado (" + quien + "): " + caso.noLeido);
    if (!caso.hallazgo.empty()) lineas.push_back(HallazgoDelCaso(caso, quien));
    // A Spanish counterpart's postcode is five digits, the first two a province from 01 to 52;
    // one refused for its id or its residence has nothing checked yet.
    const bool espanol = caso.falta.empty() ? caso.lugar.substr(0, 2) != "99" : caso.falta == "provincia";
    const std::string cp = CodigoPostalComoSeLee(caso.cp);
    const bool cpValido = cp.size() == 5 && cp.find_first_not_of("0123456789") == std::string::npos &&
                          std::stoi(cp.substr(0, 2)) >= 1 && std::stoi(cp.substr(0, 2)) <= 52;
    if (espanol && !cpValido) lineas.push_back("Contenido incorrecto en CP del declarado");
    if (!caso.falta.empty()) lineas.push_back(LineaFalta(caso, quien));
    return lineas;
}

const CasoIdentidad* BuscaCasoIdentidad(const std::string& cif, const std::string& provincia,
                                        const std::string& poblacion, int ejercicio) {
    for (const CasoIdentidad& caso : CasosComoSeDeclaran())
        if (SinGuiones(caso.cif) == SinGuiones(cif) && caso.provincia == provincia && caso.poblacion == poblacion &&
            (caso.ejercicio == 0 ? ejercicio <= 2020 : caso.ejercicio == ejercicio))
            return &caso;
    return nullptr;
}
