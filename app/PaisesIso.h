#pragma once
// The countries' names in Spanish, as the system's ISO 3166-1 list gives them: the codes and
// English names of iso-codes' JSON list, translated by its Spanish message catalogue, and the
// English names themselves, as addresses abroad write them. Each country is known by its short
// name, its common name and its official name ("Estados Unidos", "Estados Unidos de América",
// "United States"), each in Spanish and then in English. Beside them, the names the machine's
// locale data gives the regions in the languages a Spanish firm's counterparts write their
// addresses in (NombresPaisLocales).

#include "platform/rtl/Types.h"

#include <string>
#include <utility>
#include <vector>

// The name (in Spanish as the catalogue writes it, or in English as the list does) and the ISO
// 3166-1 alpha-2 code, in the list's order.
using TNombrePais = std::pair<String, String>;

// Where the system keeps the list and its Spanish translation.
extern const char* const RutaListaPaises;
extern const char* const RutaTraduccionPaises;

// Reads the list and its translation from the files. A file missing, unreadable or not of its
// form raises EInOutError naming the file; nothing is read past the end of either.
std::vector<TNombrePais> LeeNombresPais(const std::string& rutaLista, const std::string& rutaTraduccion);

// The same from the files' bytes; the paths only name the files in an error.
std::vector<TNombrePais> NombresPaisDe(const std::string& lista, const std::string& rutaLista,
                                       const std::string& traduccion, const std::string& rutaTraduccion);

// The names of the system's files, read once (the first call; a failure raises, and the next
// call tries again).
const std::vector<TNombrePais>& NombresPaisIso();

// The languages whose region names NombresPaisLocales reads: Spain's official ones, and those
// of the neighbours and trading partners whose firms write their own addresses.
extern const char* const IdiomasNombresPais[];
extern const std::size_t NumIdiomasNombresPais;

// The regions' names (a code of two capital letters: the countries and territories, and a few
// groups of them, "EU", that no ISO country has) that the locale data carries in those languages and in each of their regional variants ("es_MX"), in
// every form it keeps (the usual name, its short form, its variant), read once. A language
// the data lacks gives none; a list of no name at all raises EInOutError.
const std::vector<TNombrePais>& NombresPaisLocales();
