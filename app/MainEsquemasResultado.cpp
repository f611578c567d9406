/*
 * Builds the read-only results grid, bound to the data module's S_DATOS source, and colours its
 * rows as they are drawn from the current record's TIPO_NUMFAC.
 */
#include "app/DataMEsquemas.h"
#include "app/MainEsquemas.h"

#include "grid/DBGridEh.h"

void TFrmMainEsquemas::CreaResultado(TWinControl* Padre) {
    // The form owns the grid and frees it; Padre only hosts it.
    GridBusqueda = new TDBGridEh(this);
    GridBusqueda->SetName(u"GridBusqueda");
    // Takes the room left in the data panel by the parameters at the top and the log, when shown,
    // at the bottom.
    GridBusqueda->SetAlign(alClient);
    GridBusqueda->SetParent(Padre);
    // DMEsquema is dereferenced here, so the data module must exist before the form is built.
    GridBusqueda->SetDataSource(DMEsquema->S_DATOS);
    GridBusqueda->SetReadOnly(true);
    GridBusqueda->SetColor(clInfoBk);
    GridBusqueda->WriteFlat(true);
    GridBusqueda->SetFooterColor(clWindow);
    GridBusqueda->SetOptions(TDBGridOptions{dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines, dgTabs,
                                            dgAlwaysShowSelection, dgConfirmDelete, dgMultiSelect});
    GridBusqueda->SetOptionsEh(TDBGridEhOptions{dghFixed3D, dghHighlightFocus, dghClearSelection, dghAutoSortMarking,
                                                dghMultiSortMarking, dghIncSearch, dghPreferIncSearch,
                                                dghRowHighlight, dghColumnResize, dghColumnMove});
    GridBusqueda->SetAllowedSelections(TDBGridEhAllowedSelections{gstRecordBookmarks, gstRectangle, gstAll});
    GridBusqueda->SetOnGetCellParams(
        [this](TObject* Sender, TColumnEh* Column, TFont* AFont, TColor& Background, TGridDrawState State) {
            GridBusquedaGetCellParams(Sender, Column, AFont, Background, State);
        });
}

// "S" gives ColorSoportadas and "R" ColorRepercutidas, the colours of the samples beside CheckS
// and CheckR; with another value, or an empty one, Background stays as the grid passed it.
void TFrmMainEsquemas::GridBusquedaGetCellParams(TObject*, TColumnEh*, TFont*, TColor& Background, TGridDrawState) {
    // The grid puts the row being drawn under the table's fields.
    ColorFila(DMEsquema->DATOSTIPO_NUMFAC->AsString(), Background);
}
