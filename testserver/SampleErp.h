#pragma once
// Sample ERP schemas of the three layouts, generated deterministically from a seed and a
// size, with every case the declaration's rules care about: counterparts just below, at
// and above the threshold, one supplier under two codes, tax ids written with hyphens and
// blanks, valid and invalid NIF/NIE/CIF, postcodes in and out of 01-52, withholdings on
// 4751 and other accounts, negative amounts, cash and non-cash payment terms, invoices
// without payment terms, ids typed with a blank before them, foreign counterparts (EU VAT numbers, an address
// abroad), and texts with accents, ñ, "&", "," and ".". Each layout's first company of its
// latest period also sells to the planted counterparts below.
//
// The generated rows are also returned, so tests can compute expected answers without SQL.
// Text columns hold "" for NULL, as the server does. Every table but the VAT register has the
// primary key an ERP gives it.

#include "testserver/OraEngine.h"

#include <string>
#include <vector>

struct SampleErpOptions {
    UInt64 seed = 1;
    // Generated invoices of each layout's first company in its latest period, beside the
    // fixed edge cases; the other companies get a quarter of it.
    int invoices = 200;
};

struct VatRegisterRow {
    std::string codemp;
    std::string tipo;         // "N" counts; others are other register kinds
    std::string tipoNumfac;   // "S" received, "R" issued
    Int64 periodo = 0;
    std::string tipoFactura;  // N, I, X, A, O
    Int64 idTratImpuesto = 0;
    OraDate fecha;
    std::string cif;
    std::string codclipro, desclipro, domicilio, poblacion, provincia, cp;
    OraNumber totalFactura, retencion;
    std::string ctaRetencion;
    std::string codpag;
};

// A register row as the layout's REGISTRO_IVA_DIVISA table holds it, in column order (V19's
// table carries the tax treatment as its last column).
std::vector<OraValue> VatRegisterValues(const VatRegisterRow& r, bool v19);

struct PaymentTermRow {
    std::string codpag, despag, contado;
};

struct FiscalAddressRow {
    std::string code, tipoDireccion, name, domicilio, poblacion, provincia, cp, cif;
};

// The tables of one company, named by the prefix the application computes for it.
struct CompanyTables {
    std::string prefix;  // "BELMIRA.D01", "SRV_NORTE.SV_", "V19.SV_"
    std::vector<VatRegisterRow> vatRegister;
    std::vector<PaymentTermRow> paymentTerms;
    std::vector<FiscalAddressRow> suppliers, customers;
};

struct SampleCompany {
    std::string code;    // as in the company list (four characters in BELMIRA)
    std::string key;     // the key of the declarant lookup (code + period in BELMIRA)
    std::string name;
    std::string schema;  // schema of its tables
    std::string prefix;
    std::string cif;
    Int64 periodo = 0;
};

struct TaxTreatmentRow {
    Int64 id = 0;
    std::string description, surcharge;
};

struct SampleLayout {
    std::string layout;    // "BELMIRA", "SARVENTO", "V19"
    std::string schema;    // the schema the application logs on to
    std::string password;
    std::vector<Int64> periods;
    std::vector<SampleCompany> companies;  // every company of every period
    std::vector<CompanyTables> tables;
    std::vector<TaxTreatmentRow> treatments;

    const CompanyTables& TablesOf(const std::string& prefix) const;
};

struct SampleErp {
    std::vector<SampleLayout> layouts;
    // A schema that passes the application's schema gate but has no layout table.
    std::string gateOnlySchema;

    const SampleLayout& Layout(const std::string& name) const;
};

SampleErp GenerateSampleErp(OraEngine& engine, const SampleErpOptions& options);

// The counterparts planted as real ERPs hold them, each sold to once above the threshold by the
// first company of every layout's latest period: Spanish ones with placeholder ids ("VARIOS",
// "SIN NIF", ...) or an address that also reads like a country's (a town named like one, a
// province code that is also a country's), one with an address in each EU member state but
// Spain (the country named in Spanish or by its ISO code, the id a VAT number with or without
// its prefix, or a placeholder), a few in other countries, and some whose address names their
// country outright (in Spanish, or in English) beside a postcode that looks Spanish, a Spanish
// one whose postcode lost its leading zero, some whose province field holds another country's
// subdivision code, and some whose names are written as clerks write them (turned round,
// abbreviated, a community for the province, "28-922"). The Spanish ones under a placeholder id
// are counter sales that stay under the threshold, named in the log and left out; every other
// one gives a record the agency takes: none makes "Generar" refuse the file.
struct PlantedCounterpart {
    std::string code, cif, name, province, town, cp;
    Int64 cents = 500000;  // the one sale
};
const std::vector<PlantedCounterpart>& SamplePlantedCounterparts();

// Tax-id check characters, for generating valid ids.
char NifLetter(Int64 number);
std::string CifWithControl(char letter, const std::string& sevenDigits);
