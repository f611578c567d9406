#pragma once
// How the declaration identifies a counterpart, decided for each counterpart on its own. It is
// foreign only when its id is the VAT number of an operator of another EU member state (the
// state's prefix and a number of that state's form) or when its address lies abroad (a country
// named, in Spanish or by its ISO 3166 code, as the province or the town or in parentheses
// after the town, or opening the postcode); it is then declared by "99" and its country, and an
// EU operator by its VAT number, which has a field of its own in the record. The address is
// read cautiously, the province field first: a Spanish province named there, by its name or its
// ISO 3166-2:ES code, keeps the counterpart Spanish whatever its town says (a code that is also
// a country's is the country only beside a postcode given that is not the province's and an id
// that is no valid Spanish one), and a town that names a country does not outweigh a Spanish
// postcode of a province beside a valid Spanish tax id. A counterpart placed abroad by its
// address is named in the log with the country read. Every other
// counterpart is Spanish and declared by its tax id and the province of its postcode, whatever
// its id holds: an id such as "VARIOS" or "SIN NIF" is an invalid Spanish id, which the log
// reports.

#include "platform/rtl/Types.h"

#include <vector>

// What the declared-party record writes for a counterpart.
struct TIdentificacionDeclarado {
    bool Extranjero = false;
    // The Spanish tax id: hyphens and surrounding blanks removed, upper case, the "ES" of a
    // Spanish VAT number dropped; empty for a foreign counterpart without a Spanish one.
    String Nif;
    // Two digits of the province and two blanks, or "99" and the country.
    String ProvinciaPais;
    // The VAT number of an EU operator: its prefix (as VAT numbers write it, "EL" for Greece)
    // and the number; empty otherwise.
    String NifComunitario;
    // An operator of another EU member state whose id is no VAT number of its state, nor a
    // Spanish tax id: the log reports it.
    bool NifComunitarioIncorrecto = false;
    // The country of a counterpart placed abroad by its address, its id being no VAT number of
    // another member state: the log names it, so that no country is guessed in silence.
    String PaisDeLaDireccion;
};

// The tax id as the file and the checks read it: hyphens and surrounding blanks removed,
// letters a to z upper-cased.
String NormalizaNif(const String& cif);
// The postcode as the file and the checks read it: surrounding blanks removed.
String NormalizaCodigoPostal(const String& cp);
// A Spanish tax id of exactly nine characters that passes its check (a check that raises
// counts as failed).
bool NifEspanolValido(const String& nif);

TIdentificacionDeclarado IdentificaDeclarado(const String& cif, const String& cp, const String& provincia,
                                             const String& poblacion);

// The log's findings on a counterpart, in the log's order (each without the record number):
// "Contenido incorrecto en CIF del declarado (" + the id padded or cut to 9 + ")" for a
// Spanish one whose id fails, "Contenido incorrecto en CP del declarado" for a Spanish one
// whose postcode fails; for one placed abroad by its address, "País del declarado leído de su
// dirección: " + the ISO country + " (" + the id + ")", then "Contenido incorrecto en NIF
// comunitario del declarado (" + the id + ")" for an operator of another member state without a
// VAT number of its state.
std::vector<String> HallazgosDeclarado(const String& cif, const String& cp, const String& provincia,
                                       const String& poblacion);
