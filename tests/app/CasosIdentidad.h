#pragma once
// How the agency's form 347 identifies a counterpart, case by case, written from its rules and
// not from the application: in the declared-party record, positions 18-26 carry the Spanish tax
// id (blank for a non-resident without one), 77-78 the province (the first two digits of a
// Spanish postcode) or "99" for a non-resident, 79-80 then the ISO 3166 country, and 264-280 the
// VAT number of an operator of another EU member state (its prefix, "EL" for Greece, and the
// number in that state's form). A counterpart is foreign only when its id is such a VAT number or
// its address is abroad; any other id is a Spanish one, and an invalid one is a finding of the
// validation log, as is an operator of another member state without a VAT number of its state.
// The address is abroad by its province field first: a Spanish province named there (ISO
// 3166-2:ES code or name) is Spain, whatever the town; a country named there is abroad,
// whatever the postcode; a town naming a country gives way to a Spanish postcode (01 to 52)
// beside a valid Spanish tax id. Whoever is abroad by its address is named in the log.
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
};

extern const std::vector<CasoIdentidad> CasosIdentidad;

// The case of a counterpart: the same id once hyphens and surrounding blanks are removed (as
// the aggregation groups it), in the same province and town; null when the table has none.
const CasoIdentidad* BuscaCasoIdentidad(const std::string& cif, const std::string& provincia,
                                        const std::string& poblacion);
