#include "app/MainEsquemas.h"

#include "grid/DBGridEhImpExp.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Menus.h"

namespace {

// The exporter of the save dialog's filter (1-based, in the order of FiltroExportacion); null
// for an index without a filter.
TDBGridEhExportClass ClaseExportacion(Integer IndiceFiltro) {
    switch (IndiceFiltro) {
        case 1: return TDBGridEhExportAsXLS::StaticClass();
        case 2: return TDBGridEhExportAsCSV::StaticClass();
        case 3: return TDBGridEhExportAsHTML::StaticClass();
        case 4: return TDBGridEhExportAsRTF::StaticClass();
        case 5: return TDBGridEhExportAsText::StaticClass();
        default: return nullptr;
    }
}

// The buttons are reached as the controls they are: the editors' headers do not meet the
// grid's in one source.
void AlPulsar(TComponent* Form, const Char* Boton, TNotifyEvent Manejador) {
    dynamic_cast<TControl*>(Form->FindComponent(Boton))->SetOnClick(std::move(Manejador));
}

}  // namespace

void TFrmMainEsquemas::CreaSalidas() {
    PopupMenu1 = new TPopupMenu(this);
    PopupMenu1->SetName(u"PopupMenu1");
    Exportar1 = new TMenuItem(this);
    Exportar1->SetName(u"Exportar1");
    Exportar1->SetCaption(u"Exportar");
    Exportar1->SetOnClick([this](TObject* Sender) { Exportar1Click(Sender); });
    PopupMenu1->Items()->Add(Exportar1);
    GridBusqueda->SetPopupMenu(PopupMenu1);

    SaveDialog1 = new TSaveDialog(this);
    SaveDialog1->SetName(u"SaveDialog1");
    SaveDialog1->SetFilter(FiltroExportacion);

    AlPulsar(this, u"cxButton1", [this](TObject* Sender) { cxButton1Click(Sender); });
    AlPulsar(this, u"cxButton3", [this](TObject* Sender) { cxButton3Click(Sender); });
}

void TFrmMainEsquemas::cxButton1Click(TObject*) {
    TDatosDeclarante declarante;
    bool hayFilas = false;
    OperaEnSesion([&] { hayFilas = Estado().DatosFichero(declarante); });
    if (!hayFilas) return;
    auto* form = new TFrmGeneraFichero(Application);
    // Freeing the form runs its OnDestroy, which may raise.
    ThenClosing(
        [&] {
            form->nPERIODO = declarante.nPERIODO;
            form->CIF = declarante.CIF;
            form->DESEMP = declarante.DESEMP;
            form->SinNif = declarante.SinNif;
            const Integer resultado = Estado().Resultado();
            form->ResultadoVigente = [this, resultado] { return Estado().Resultado() == resultado; };
            form->SetCaption(u"Generar soporte magnético 347");
            if (form->ShowModal() != mrOk) return;
            const String telefono = form->Declarante().Telefono;
            Opera([&] { Estado().AnotaTelefono(telefono); });
        },
        [form] { form->Free(); });
}

void TFrmMainEsquemas::Exportar1Click(TObject*) {
    SaveDialog1->SetFileName(FicheroExportacion);
    if (!SaveDialog1->Execute()) return;
    const Integer indice = SaveDialog1->FilterIndex();
    const TDBGridEhExportClass clase = ClaseExportacion(indice);
    if (!clase) return;
    // Only what the user selected in the grid is written.
    ExportGridToFile(clase, GridBusqueda, NombreExportacion(SaveDialog1->FileName(), indice), false);
}

void TFrmMainEsquemas::cxButton3Click(TObject*) { Log->Print(u"Log"); }
