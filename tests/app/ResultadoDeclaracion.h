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
