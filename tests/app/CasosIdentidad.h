#pragma once
// How the agency's form 347 identifies a counterpart, case by case, written from its rules and
// not from the application: in the declared-party record, positions 18-26 carry the Spanish tax
// id where it has the form of one, valid or not (blank for a non-resident without one, and for
// an id of no Spanish id's form, which the log names), 77-78 the province (the first two digits of a
// Spanish postcode) or "99" for a non-resident, 79-80 then the ISO 3166 country, and 264-280 the
// VAT number of an operator of another EU member state (its prefix, "EL" for Greece, and the
// number in that state's form). A counterpart is foreign only when its id is such a VAT number or
// its address is abroad; any other id is a Spanish one, and an invalid one is a finding of the
// validation log, as is an operator of another member state without a VAT number of its state.
// The residence is read from the address by the strength of its evidence: outright words (a
// Spanish province's name or its own code, "ESPAÑA"/"ESPANA", a country's name, a country or
// province in parentheses after the town) decide over hints (a code a province shares with a
// country, a town named like a country or a province, a postcode from 01000 to 52999, one with a
// country's code or of a form no Spanish one has, a Spanish company's valid CIF); N, X, Y, Z and
// invalid ids are no evidence. Outright words that disagree, or hints alone, are weighed side
// against side (an outright word 100, a hint 2, a shared code 1 for its province only, and 2
// for its country only beside a Spanish postcode of another province); a tie of outright words
// goes to the province field, one of hints to the country, or to "abroad" where only a postcode
// of a foreign form says so. Countries are named in Spanish, in English or in their own
// language; four digits are a postcode that lost its leading zero, six or more a foreign form;
// an island or a capital names its province. Whatever is set aside is named in the log with the
// residence chosen. A resident's province is its five-digit postcode's, else the first one its
// fields name, else the first two characters of its postcode where they are 01 to 52; where
// none is, or abroad where no country is, no record is written and the log names what lacks.
// An EU VAT number decides, by the member states of the declared year (the United Kingdom
// until 2020).
// A shared code beside the postcode of a neighbouring province is a slip: the postcode's
// province, the code named as set aside. Old names, initials and abbreviations of countries
// ("R.F.A.", "Rep. Dominicana", "Méx.") and the common forms of provinces ("A CORUNA", "S/C de
// Tenerife", a community of one province) are read; a Spanish postcode may carry "E", "E-" or
// "ES-" before it or a blank or dot after its province's digits, or stand in the town field. A
// town whose parentheses name a country is no hint of the province it is named like. Provinces
// the address names other than the one declared are named in the log, and so is every word of
// the province field or of the parentheses after the town that no rule reads; beside no more
// than a bare number such a word leaves the residence unknown, and no record is written. A NIF
// that lost its leading zero is written zero-filled. An id that names nobody (no digit but zeros
// once its hyphens and the blanks, tabs and line ends around it go: "", "VARIOS", ".",
// "00000000T") is no id: never written nor checked, it is no evidence of the residence. Such a
// counterpart, listed on its own, is judged by its total; each case here is alone and over the
// threshold: abroad it is declared by its country, a resident gets no record ("NIF").
//
// The sample ERP plants these counterparts in each layout (SamplePlantedCounterparts); the tests
// look each planted row up here.

#include <string>
#include <vector>

struct CasoIdentidad {
    std::string cif, provincia, poblacion, cp;  // as the ERP holds them (UTF-8)
    std::string lugar;     // positions 77-80
    std::string nif;       // positions 18-26, unpadded
    std::string iva;       // positions 264-280, unpadded
    std::string hallazgo;  // the log's finding on the id, without "Nº REG. n: "; empty for none
    // The country of a counterpart declared abroad by a name in its address (its id no VAT
    // number of another member state), which the log names before any finding on the id;
    // empty for none.
    std::string leido{};
    // What the log names as set aside ("código postal (ES)") where the fields point two ways,
    // after "se declara " + ES or the country; empty for none.
    std::string descarte{};
    // The declared year; 0 for any year the sample ERP declares (before 2021, the United
    // Kingdom still a member state), which the tests declare as 2015.
    int ejercicio = 0;
    // What the data lacks for any record the agency takes ("provincia" of a resident, "país" of
    // a counterpart abroad, "residencia" where a word the rule cannot read stands beside no more
    // than a bare number, "NIF" for a resident without an id over the threshold): no record is
    // written (lugar empty) and the log names it; empty for none.
    std::string falta{};
    // The words of the province field and of the parentheses after the town the rule cannot
    // read, as the log names them (provincia "Ohio"); empty for none.
    std::string noLeido{};
    // The Spanish provinces the address names, or its postcode gives, other than the one
    // declared, as the log names them ("provincia (28)"); empty for none.
    std::string provincias{};
    // Where no word of the address names the residence declared, only codes (a country's, a
    // province's, or a subdivision's of another country) and bare postcodes: the codes as the
    // log names them ("el código DE de su provincia"), the residence being a guess; empty for
    // none.
    std::string supuesta{};
};

// The year a case is declared in by the tests that run it alone.
int EjercicioDelCaso(const CasoIdentidad& caso);

// How the log names a counterpart: its id as the result table holds it, blanks, tabs and line
// ends around it aside, or, where the id names nobody, its code and its name.
std::string QuienDeclarado(const std::string& cif, const std::string& codigo, const std::string& nombre);

// The log's line on a case whose fields point two ways, naming the counterpart as
// QuienDeclarado does; empty for none.
std::string LineaDescarte(const CasoIdentidad& caso, const std::string& quien);

// The log's line on a case whose data lacks what the record needs; empty for none.
std::string LineaFalta(const CasoIdentidad& caso, const std::string& quien);

// Every line the log writes on a case, in the log's order, naming the counterpart as
// QuienDeclarado does.
std::vector<std::string> LineasDelCaso(const CasoIdentidad& caso, const std::string& quien);

// The postcode as a Spanish one reads once its writing is set aside: the word for postcode
// ("CP", "C.P.", "CP:") or an "E", "E-" or "ES-" before it, and a blank or dot after the
// province's two digits, or a hyphen where a Spanish postcode remains.
std::string CodigoPostalComoSeLee(const std::string& cp);

extern const std::vector<CasoIdentidad> CasosIdentidad;

// An id that names nobody: no digit but zeros once its hyphens and the blanks, tabs and line
// ends around it go ("", ".", "SIN NIF", "XXXXXXXXX", "00000000T").
bool NombraANadie(const std::string& cif);

// The cases as each is declared alone over the threshold: where its id names nobody, no id is
// written or checked; abroad it is declared by its country, and a resident has no record (falta
// "NIF").
const std::vector<CasoIdentidad>& CasosComoSeDeclaran();

// The case's finding on its id, naming the counterpart as QuienDeclarado does.
std::string HallazgoDelCaso(const CasoIdentidad& caso, const std::string& quien);

// The case of a counterpart: the same id once hyphens and surrounding blanks are removed (as
// the aggregation groups it), in the same province and town, declared in that year; null when
// the table has none. The case as it is declared (CasosComoSeDeclaran).
const CasoIdentidad* BuscaCasoIdentidad(const std::string& cif, const std::string& provincia,
                                        const std::string& poblacion, int ejercicio);
