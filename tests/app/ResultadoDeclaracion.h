#pragma once
// The result table "Genera Sop. Magnético" writes from, with the columns "Consultar" gives it:
// the counterpart's texts and its sums.

#include "platform/db/DB.h"
#include "tests/support/TestDataSet.h"

// Defines the result's columns on an empty data set and opens it.
inline void AbreResultado(TArrayDataSet& datos) {
    for (const Char* name : {u"CIF", u"DESCRIPCION", u"POBLACION", u"PROVINCIA", u"CP", u"TIPO_NUMFAC"})
        datos.FieldDefs()->Add(name, ftString, 45);
    for (const Char* name : {u"SUMA", u"SUMA_CONTADO", u"SUMA_PRIMER_TRIMESTRE", u"SUMA_SEGUNDO_TRIMESTRE",
                             u"SUMA_TERCER_TRIMESTRE", u"SUMA_CUARTO_TRIMESTRE"})
        datos.FieldDefs()->Add(name, ftFloat);
    datos.Open();
}

// Appends a counterpart of Madrid ("28001") declared by invoices ("R") with its yearly sum; a
// name only where one is given.
inline void AnadeFila(TArrayDataSet& datos, const Char* cif, Double suma, const Char* descripcion = nullptr) {
    datos.Append();
    datos.FieldByName(u"CIF")->SetAsString(cif);
    if (descripcion) datos.FieldByName(u"DESCRIPCION")->SetAsString(descripcion);
    datos.FieldByName(u"CP")->SetAsString(u"28001");
    datos.FieldByName(u"TIPO_NUMFAC")->SetAsString(u"R");
    datos.FieldByName(u"SUMA")->SetAsFloat(suma);
    datos.Post();
}
