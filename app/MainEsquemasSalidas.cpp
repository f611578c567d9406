#include "app/MainEsquemas.h"

#include "grid/DBGridEh.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Menus.h"

void TFrmMainEsquemas::CreaSalidas() {
    PopupMenu1 = new TPopupMenu(this);
    PopupMenu1->SetName(u"PopupMenu1");
    Exportar1 = new TMenuItem(this);
    Exportar1->SetName(u"Exportar1");
    Exportar1->SetCaption(u"Exportar");
    PopupMenu1->Items()->Add(Exportar1);
    GridBusqueda->SetPopupMenu(PopupMenu1);

    SaveDialog1 = new TSaveDialog(this);
    SaveDialog1->SetName(u"SaveDialog1");
    SaveDialog1->SetFilter(FiltroExportacion);
}
