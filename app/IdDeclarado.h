#pragma once
// What an id of the ERP is, decided here for the statements the server runs and for the
// application alike, so that a counterpart is grouped, listed and declared by one reading.
//
// An id is read once its hyphens go and the blanks, tabs, carriage returns and line feeds
// around it are trimmed: a spreadsheet or an import leaves "B28990018\r" beside "B28990018",
// which are one counterpart. What remains names nobody when it has no digit other than zeros:
// an empty text, ".", "SIN NIF", "EXTRANJERO", "XXXXXXXXX", "0", "000000000", the all-zero NIF
// "00000000T" (whose check letter passes). Such rows are no one's id: the statements never sum
// them under it; they are listed per code and name, as the rows without an id.
//
// A counterpart without an id is then judged as any other: one abroad over the threshold is
// declared with its country and no Spanish id; a resident over the threshold, or one whose code
// also has invoices under an id (they would be declared apart), stops the file, naming it; the
// rest are named in the log with their total and left out.

#include "platform/rtl/Types.h"

#include <map>
#include <set>

// The id as the statements group it and the file writes it: hyphens removed, blanks, tabs,
// carriage returns and line feeds around it trimmed, letters a to z upper-cased.
String RecortaNif(const String& cif);

// The id, once RecortaNif read it, names nobody: it has no digit from 1 to 9.
bool NifNoIdentifica(const String& nif);

// The text without the blanks, tabs, carriage returns and line feeds around it: RecortaNif's
// trimming alone, for naming an id as the ERP holds it.
String RecortaBlancos(const String& texto);

// RecortaNif and NifNoIdentifica of the text as the ERP holds it.
bool SinNif(const String& cif);

// The id as the statements group it (NifSQL): hyphens removed, tabs, carriage returns and line
// feeds made blanks, blanks trimmed; its case as held. Two rows are one id when it is the same.
String ClaveNif(const String& cif);

// A text held by several codes of the register that is no valid id (NifValido: no Spanish id
// that passes its check, no VAT number of a member state in the year) names nobody either: it
// is what an ERP puts where it has no id ("12345678" without its letter), and summing the codes
// under it would declare strangers as one. A code alone under such a text keeps it: one
// counterpart, whose id the log names as incorrect.
bool NifCompartidoNoIdentifica(const String& cif, std::size_t codigos, Integer ejercicio);

// The ids that name nobody by being shared (NifCompartidoNoIdentifica), from the codes holding
// each id (ClaveNif): for each such id, one of the texts the ERP holds for it.
class TNifsCompartidos {
public:
    // A code holds the id (as the ERP holds it) in the register.
    void Anota(const String& codigo, const String& cif);
    // The ids held by several codes that are no valid id in the year.
    std::map<String, String> NoIdentifican(Integer ejercicio) const;
    // The codes holding at least one id that names someone in the year.
    std::set<String> CodigosConNif(Integer ejercicio) const;

private:
    struct TNif {
        String Cif;
        std::set<String> Codigos;
    };
    std::map<String, TNif> nifs_;
};

// The same two readings as SQL over a column of the register: the id's expression, and the
// condition that it names nobody (true for a NULL column too).
String NifSQL(const String& columna);
String SinNifSQL(const String& columna);

// What the declaration knows, from "Consultar", to judge the counterparts without an id: the
// threshold it ran with, and the codes ("S" or "R" and the code) that have invoices under an
// id. Unknown (Conocido false), every counterpart without an id stops the file.
struct TContextoSinNif {
    bool Conocido = false;
    Double Umbral = 0;
    std::set<String> CodigosConNif;
    bool CodigoConNif(const String& direccion, const String& codigo) const;
};

// How a counterpart without an id is treated.
enum class TTratoSinNif {
    Declarado,          // abroad and over the threshold: a record with no Spanish id
    Omitido,            // named in the log with its total, no record
    ResidenteSinNif,    // a resident (or one whose residence is unknown) over the threshold: no file
    CodigoConNif,       // its code also has invoices under an id: no file
    Desconocido         // no context to judge it: no file
};

// The judgement of a counterpart without an id, abroad or not, by its total.
TTratoSinNif TrataSinNif(bool extranjero, Double suma, const String& direccion, const String& codigo,
                         const TContextoSinNif& contexto);
