#pragma once
// What the declaration road must give, worked out by the tests themselves from the generated
// sample ERP (invoices, addresses, companies) with the tax agency's rules: the rows of DATOS,
// the validation log and the bytes of "347.TXT". The state tests and the form tests compare
// against the same computation.

#include "testserver/SampleErp.h"

#include "platform/rtl/Types.h"

#include <set>
#include <string>
#include <vector>

class TVirtualTable;

// What the user chose on the main form.
struct Choice {
    const char* what;
    std::set<std::string> kinds;     // VAT kinds ticked, by code (fixed-kind layouts)
    std::set<Int64> treatments;      // tax treatments ticked ("V19")
    int fromMonth = 1, toMonth = 12;
    Int64 thresholdCents = 300506;
    bool received = true, issued = true;
};

// One row of DATOS as the test works it out.
struct Row {
    int linea = 0;
    std::string codigo, descripcion, domicilio, poblacion, provincia, cp, cif, tipo;
    Int64 suma = 0, contado = 0, quarters[4] = {0, 0, 0, 0};
    // For a row whose id names nobody: the threshold of the query, and whether its code has
    // invoices under an id too.
    Int64 thresholdCents = 0;
    bool codeWithId = false;
};

// Every VAT kind and every tax treatment ticked, the rest as the form starts.
extern const Choice EveryType;

// The companies of the layout's latest period, as the company list shows them.
std::vector<SampleCompany> LatestCompanies(const SampleLayout& l);
// The rows of DATOS after "Consultar" for the company with the choice, numbered and ordered.
std::vector<Row> Expected(const SampleLayout& l, const SampleCompany& c, const Choice& choice);
// The log lines of "Validar" over those rows.
std::vector<std::string> ExpectedLog(const SampleCompany& c, const std::vector<Row>& rows);
// The lines naming the counterparts among those rows whose data gives no province or country
// ("Nº REG. n: Falta ..."), in order: "Generar" refuses to write the file while there are any.
std::vector<std::string> ExpectedRefusals(const SampleCompany& c, const std::vector<Row>& rows);
// The record of "347.TXT" that declares rows[k], counted from 1 after the declarant's; 0 for a
// row without an id that is left out.
size_t ExpectedRecord(const SampleCompany& c, const std::vector<Row>& rows, size_t k);
// The bytes of "347.TXT" for those rows.
std::string ExpectedFile(const SampleCompany& c, const std::string& person, const std::string& phone,
                         const std::vector<Row>& rows);
// A Spanish tax id of nine characters that passes the official check (NIF, NIE or CIF).
bool SpanishTaxIdValid(const std::string& id);
// A Spanish tax id of one of the forms of a NIF, an NIE or a CIF, its check character aside.
bool SpanishTaxIdWellFormed(const std::string& id);
// The declarant record of the file's bytes counts the declared-party records and totals their
// amounts.
void ExpectDeclarantTotals(const std::string& file, const std::string& what);
// The table holds exactly the rows, in order, the first current, each with its row colour.
void ExpectDatos(TVirtualTable* t, const std::vector<Row>& expected, const std::string& what);
