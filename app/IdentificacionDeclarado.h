#pragma once
// How the declaration identifies a counterpart, decided for each counterpart on its own. An id
// that is the VAT number of an operator of another state that was an EU member in the declared
// year decides: the counterpart is declared by "99" and that state, its number in a field of its
// own. Otherwise its residence is read from its address by the strength of the evidence, not by
// the order of the fields:
// - outright words: a Spanish province's name or its own ISO 3166-2:ES code, "ESPAÑA" (or
//   "ESPANA") or an autonomous community's name, a country's name (the system's ISO 3166-1
//   list in Spanish, the names the locale data gives the regions in Spanish, English, French,
//   German, Italian, Portuguese, Catalan, Basque, Galician and Dutch, beside the forms
//   addresses commonly use: INGLATERRA, USA, EE.UU.) or its ISO code in the province field, a
//   country or province in parentheses after the town;
// - hints: a code a province shares with a country ("SE", "CC", "GR"), a town named like a
//   country ("Andorra") or like a province, a five-digit postcode from 01000 to 52999, a
//   postcode written with its country's code ("AD500") or in a form no Spanish one has (five
//   digits above 52999 among them), a valid CIF of a Spanish company. N, X, Y and Z ids, held
//   by residents and non-residents alike, and ids that are no valid Spanish one are no evidence
//   either way.
// A bare code is a hint, not an outright word, after a town ("Lodi (LO)", "Firenze (FI)": other
// countries write their subdivisions so) and beside anything foreign (a postcode of no Spanish
// form, an id of none, a country named in words): "DE" beside a US id is Delaware as likely as
// Germany. A residence that rests on such codes and bare postcodes alone is a guess, and the log
// says so; a VAT number is made of an id without its prefix only where the address names the
// state in words.
// Outright words decide over hints; where they disagree, or only hints speak, each side counts
// what backs it (EvidenciasDeResidencia has the weights). A counterpart with no evidence at all
// is Spanish. Whatever the fields point to and is set aside is named in the log with the
// residence chosen, so that no residence is decided against what the address says in silence.
// A Spanish postcode is read as ERPs write it, the country's "E", "E-" or "ES-" before it and a
// blank or dot after the province's digits aside ("E-28100", "48 990"), and from the town field
// where its own is empty ("08940 Cornellà"). Four digits are a Spanish postcode that lost its
// leading zero; six digits or more are a form no Spanish postcode has; the word for postcode
// before it ("CP 08830", "C.P. 08830", "CP:29620") and a hyphen after the province's digits
// ("28-922") are set aside. The islands, the capitals whose name is not their province's and
// the communities of one province name that province; names are read turned round ("PALMAS
// (LAS)", "CORUÑA, A"), in both official languages ("BIZKAIA-VIZCAYA") and abbreviated as
// Spanish abbreviates ("S/C TENERIFE", "STA CRUZ TFE", "Cdad. Real", "E.A.U.", "R.P. CHINA");
// a community of several provinces names Spain, its postcode the province. A code a province
// shares with a country beside a Spanish postcode of a neighbouring province is a slip, and the
// postcode's province is declared; beside one of another province it stands for the country. English names, the countries' own, old names and
// abbreviations ("R.F.A.", "Rep. Dominicana") are read beside the Spanish ones. A town whose
// parentheses name another country is that country's, no hint of a province it is named like;
// a Spanish-looking postcode of another province than the one named, beside a country named,
// is that country's number.
// A word of the province field or of the parentheses after the town that the rule cannot read
// is named in the log; where the rest of the address says no more than a bare number (German,
// French, Italian, US and Mexican postcodes are five digits too), no record is written and the
// refusal names the word. An id that names nobody (IdDeclarado) is no evidence and is never
// written; such a counterpart, listed on its own, is judged by its total (TrataSinNif).
// A resident is declared by the province of its postcode; where the postcode cannot give one
// (blank, letters, 00000, 99xxx, a length no Spanish postcode has), by the province its address
// names; else by the first two characters of its postcode where they are a province's (01 to
// 52). Where none can be read, or where the counterpart is abroad in a country none of its
// fields names, no record can be written for it: the identification says what is missing.

#include "app/IdDeclarado.h"
#include "platform/rtl/Types.h"

#include <vector>

// What the data of a counterpart lacks for the agency's record: the province of a resident,
// the country of a counterpart abroad, where it resides at all (a word of its address the rule
// cannot read, beside no more than a bare number), or its tax id (TTratoSinNif says why).
enum class TFaltaDeclarado { Nada, Provincia, Pais, Residencia, Nif };

// What the declared-party record writes for a counterpart.
struct TIdentificacionDeclarado {
    bool Extranjero = false;
    // The Spanish tax id: hyphens and surrounding blanks removed, upper case, the "ES" of a
    // Spanish VAT number dropped; empty for a foreign counterpart without a valid Spanish one,
    // and for an id of no Spanish id's form (NifEspanolBienFormado), which the log names. An id
    // of that form whose check character fails is kept: the log names it too.
    String Nif;
    // Two digits of the province (01 to 52) and two blanks, or "99" and the country; empty where
    // Falta says what is missing.
    String ProvinciaPais;
    TFaltaDeclarado Falta = TFaltaDeclarado::Nada;
    // The VAT number of an EU operator: its prefix (as VAT numbers write it, "EL" for Greece)
    // and the number; empty otherwise.
    String NifComunitario;
    // An operator of another EU member state whose id is no VAT number of its state, nor a
    // Spanish tax id: the log reports it.
    bool NifComunitarioIncorrecto = false;
    // The country of a counterpart placed abroad by its address, its id being no VAT number of
    // another member state: the log names it, so that no country is guessed in silence.
    String PaisDeLaDireccion;
    // "ES" or the ISO country the counterpart is declared in, where some of its fields pointed
    // elsewhere; empty otherwise.
    String ResidenciaElegida;
    // Where the residence declared is a guess, resting on codes and bare postcodes alone (no
    // word of the address names it), the codes as the log names them: "el código DE de su
    // provincia", "el código LO de su población"; empty otherwise.
    String CodigosSupuestos;
    // What those fields pointed to, in the order provincia, población, código postal, NIF:
    // "provincia (ES)", "población (AD)", "código postal (ES)"; a code a province shares with a
    // country "(ES o SE)". Empty where nothing was set aside.
    String Descartado;
    // The Spanish provinces the address names, or its postcode gives, other than the one
    // declared: "provincia (28)", "código postal (08)"; empty for none.
    String ProvinciasDescartadas;
    // The words of the province field and of the parentheses after the town the rule cannot
    // read, as the fields hold them: provincia "Ohio", población "Bs. As."; empty for none.
    String NoLeido;
    // Its id names nobody (IdDeclarado): no id is written, and how it is treated is TratoSinNif.
    bool SinNif = false;
    TTratoSinNif TratoSinNif = TTratoSinNif::Desconocido;
};

// A counterpart's row as the identification reads it: its id and address, the declared year,
// and, to judge one without an id, its total, its direction ("S" received, "R" issued) and code.
struct TDatosIdentificacion {
    String Cif, Cp, Provincia, Poblacion;
    Integer Ejercicio = 0;
    String Codigo, Nombre, Direccion;
    Double Suma = 0;
};

// The tax id as the file and the checks read it: RecortaNif.
String NormalizaNif(const String& cif);
// The postcode as the file and the checks read it: surrounding blanks removed.
String NormalizaCodigoPostal(const String& cp);
// A Spanish tax id of exactly nine characters that passes its check (a check that raises
// counts as failed).
bool NifEspanolValido(const String& nif);
// A normalised id of one of the forms of a Spanish tax id, its check character aside: eight
// digits and a letter (NIF); K, L or M, seven digits and a letter (NIF of a minor, a resident
// abroad, a foreigner without NIE); X, Y or Z, seven digits and a letter (NIE); a letter of the
// kinds of companies and other entities (A to H, J, N, P, Q, R, S, U, V, W), seven digits and a
// digit or a letter (CIF). Every valid id has one of them.
bool NifEspanolBienFormado(const String& nif);
// A normalised id that names its holder in the declared year, as the identification reads it:
// a Spanish tax id that passes its check (the "ES" of a Spanish VAT number and a lost leading
// zero aside), or the VAT number of an operator of a state that was an EU member that year.
bool NifValido(const String& nif, Integer ejercicio);

// How the log and a refusal name a counterpart: its id as RecortaNif reads it, or, where it names
// nobody, its code and name.
String NombraDeclarado(const String& cif, const String& codigo, const String& nombre);

// The year is the declared one: it says which states were EU members. Reading the countries'
// names may raise EInOutError (the system's list missing).
TIdentificacionDeclarado IdentificaDeclarado(const String& cif, const String& cp, const String& provincia,
                                             const String& poblacion, Integer ejercicio);
// The same, a counterpart without an id judged by its total in the declaration's context
// (TrataSinNif): left out, it lacks nothing; stopping the file, Falta is Nif unless its address
// already lacks something.
TIdentificacionDeclarado IdentificaDeclarado(const TDatosIdentificacion& datos, const TContextoSinNif& contexto);

// The log's findings on a counterpart, in the log's order (each without the record number, the
// counterpart named as NombraDeclarado does): for one placed abroad by its address, "País del
// declarado leído de su dirección: " + the ISO country + " (" + who + ")"; where fields were set
// aside, "Datos de residencia contradictorios del declarado (" + who + "): se declara " + ES or
// the country + ", se descarta " + what was set aside; where the address names other Spanish
// provinces than the one declared, "Provincia del declarado distinta en su dirección (" + who +
// "): se declara " + the province + ", se descarta " + those; "Nombre no reconocido en la
// dirección del declarado (" + who + "): " + the words, unless the refusal names them;
// "Contenido incorrecto en NIF comunitario del declarado (" + who + ")" for an operator of
// another member state without a VAT number of its state; for a Spanish one not refused for its
// id or residence, "Contenido incorrecto en CIF del declarado (" + the id padded or cut to 9 +
// ")" when its id fails and "Contenido incorrecto en CP del declarado" when its postcode, as
// read, does; last, where the data lacks what the record needs, HallazgoFalta's line.
std::vector<String> HallazgosDeclarado(const String& cif, const String& cp, const String& provincia,
                                       const String& poblacion, Integer ejercicio, const String& codigo = String(),
                                       const String& nombre = String());
// The same in the declaration's context: a counterpart without an id that is left out is named
// "Declarado sin NIF que no se declara (" + who + "): suma " + its total + ", no supera el importe
// del modelo"; one that stops the file has HallazgoFalta's line.
std::vector<String> HallazgosDeclarado(const TDatosIdentificacion& datos, const TContextoSinNif& contexto);
// An amount as the log writes it: "1.234,50".
String ImporteDelLog(Double importe);

// The line naming what the counterpart's data lacks ("Falta la provincia del declarado (" + who
// + "): ...", "Falta el país ...", "Falta la residencia ..." naming the words not read, "Falta el
// NIF ..."); empty where nothing does.
String HallazgoFalta(const TIdentificacionDeclarado& id, const String& cif, const String& codigo = String(),
                     const String& nombre = String());
