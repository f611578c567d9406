#pragma once
// The checks of the data the declaration file carries: Spanish tax ids (NIF, NIE and the ids
// of companies and other entities, each with its check character) and postcodes. Only decimal
// digits count as digits: signs, hexadecimal forms and blanks make an id invalid.

#include "platform/rtl/Types.h"

// Dispatches to ValidaNif (a leading digit, or an NIE's X, Y or Z read as 0, 1 or 2) or
// ValidaCif, after upper-casing a to z.
bool ValidaNifCif(const String& s);
// A personal id: nine characters, eight decimal digits and the letter at position
// (number mod 23) of the letter table.
bool ValidaNif(const String& s);
// The control of a company id: a letter after N, P, Q, R, S, W; a digit after A, B, E, H;
// either after C, D, F, G, J, U, V; the NIF letter of the seven digits after K, L, M; any
// other first character is invalid. A non-digit inside the number raises EConvertError,
// which the caller logs as a finding.
bool ValidaCif(const String& s);
// A postcode, surrounding blanks aside: five decimal digits whose first two, the province,
// lie between 01 and 52.
bool ValidaCodigoPostal(const String& cp);
// A telephone as the declarant record writes it: exactly nine decimal digits.
bool ValidaTelefono(const String& telefono);
