#pragma once
// The main form's controls as its tests read and work them. The editors', the grid's and the
// data-access headers do not meet in one source, so these live in sources of their own and
// speak plain types; the tests themselves reach the rest through the stand-in's headers.

#include "app/MainEsquemas.h"

#include <vector>

// The items of a fixed-list combo ("EditPeriodo", "EditEmpresas") and its selection.
std::vector<String> ItemsDe(TFrmMainEsquemas* Form, const Char* Combo);
Integer IndiceDe(TFrmMainEsquemas* Form, const Char* Combo);
// Picks an item as the user's choice does: the combo reports the change.
void EligeItem(TFrmMainEsquemas* Form, const Char* Combo, Integer Index);
// Whether the combo's list is open; the user's pick of an item in the open list, which closes it.
bool ListaAbierta(TFrmMainEsquemas* Form, const Char* Combo);
void EligeEnLista(TFrmMainEsquemas* Form, const Char* Combo, Integer Index);

// The VAT-type list: the items' texts, their ticks (0 unticked, 1 ticked, 2 indeterminate),
// and a tick set on one item.
std::vector<String> TiposIvaDe(TFrmMainEsquemas* Form);
std::vector<Integer> MarcasDe(TFrmMainEsquemas* Form);
void MarcaTipo(TFrmMainEsquemas* Form, Integer Index, Integer Marca);
// The VAT-type list as it is drawn: for each item, the pixels of its check box row by row, read
// from a capture of the list after it has painted.
using TCajaPintada = std::vector<std::vector<TColor>>;
std::vector<TCajaPintada> CajasTiposIva(TFrmMainEsquemas* Form);
// The window the VAT-type list draws its items in, and whether the list has the ultra-flat look
// (the library's default, which the program keeps).
HWND VentanaTiposIva(TFrmMainEsquemas* Form);
bool TiposIvaUltraPlanos(TFrmMainEsquemas* Form);

// The direction boxes "CheckS" and "CheckR": 0 unticked, 1 ticked, 2 indeterminate.
Integer MarcaDe(TFrmMainEsquemas* Form, const Char* Check);
void PonMarca(TFrmMainEsquemas* Form, const Char* Check, Integer Marca);

// The threshold editor's value and shown text, and a month editor's value.
Double ImporteDe(TFrmMainEsquemas* Form);
String TextoImporteDe(TFrmMainEsquemas* Form);
Integer MesDe(TFrmMainEsquemas* Form, const Char* Spin);
void PonMes(TFrmMainEsquemas* Form, const Char* Spin, Integer Mes);

// The log's lines.
std::vector<String> LineasLog(TFrmMainEsquemas* Form);

// The rows the result grid shows, each as its LINEA and the background it is drawn with, read
// from the grid's pixels in a data column's cell away from the text (Columna counts the data
// columns from 0). The current row, drawn highlighted, is left out.
struct TFondoFila {
    Integer Linea;
    TColor Fondo;
};
std::vector<TFondoFila> FondosFilas(TFrmMainEsquemas* Form, Integer Columna);
