#pragma once
// How the declaration identifies a counterpart, decided for each counterpart on its own: a
// Spanish one by its tax id and the province of its postcode; a foreign one by "99" and its
// ISO 3166 country, taken from an ISO prefix of its tax id or, failing that, from a country
// named in its address. An operator of another EU member state is identified by its VAT
// number, which has a field of its own in the record; a foreign counterpart's tax id never
// goes into the field of the Spanish tax id.

#include "platform/rtl/Types.h"

// What the declared-party record writes for a counterpart.
struct TIdentificacionDeclarado {
    bool Extranjero = false;
    // The Spanish tax id: hyphens and surrounding blanks removed, upper case, a leading "ES"
    // dropped; empty for a foreign counterpart without a Spanish one.
    String Nif;
    // Two digits of the province and two blanks, or "99" and the country.
    String ProvinciaPais;
    // The VAT number of an EU operator: its prefix (as VAT numbers write it, "EL" for Greece)
    // and the number; empty otherwise.
    String NifComunitario;
};

// The tax id as the file and the checks read it: hyphens and surrounding blanks removed,
// letters a to z upper-cased.
String NormalizaNif(const String& cif);
// The postcode as the file and the checks read it: surrounding blanks removed.
String NormalizaCodigoPostal(const String& cp);

// The ISO 3166 country of a foreign counterpart, empty for a Spanish one: an ISO code (or an
// EU VAT prefix) opening the tax id, else a country named as the address's province or town.
String PaisDeclarado(const String& cif, const String& provincia, const String& poblacion);

TIdentificacionDeclarado IdentificaDeclarado(const String& cif, const String& cp, const String& provincia,
                                             const String& poblacion);
