#include "FormularioEditores.h"

#include "controls/editors/cxButtonEdit.h"
#include "controls/editors/cxTextEdit.h"
#include "controls/shell/cxShellBrowser.h"
#include "controls/shell/cxShellBrowserDialog.h"

namespace {

template <typename T>
T* Componente(TComponent* Form, const Char* Name) {
    return dynamic_cast<T*>(Form->FindComponent(Name));
}

}  // namespace

Integer LongitudMaxima(TComponent* Form, const Char* Name) {
    return Componente<TcxCustomTextEdit>(Form, Name)->Properties()->MaxLength();
}

bool MuestraFicheros(TComponent* Form, const Char* Dialogo) {
    return Componente<TcxShellBrowserDialog>(Form, Dialogo)->Options()->ShowNonFolders();
}

void CarpetaInicial(TComponent* Form, const Char* Dialogo, const String& Carpeta) {
    Componente<TcxShellBrowserDialog>(Form, Dialogo)->SetPath(Carpeta);
}

TCustomForm* VentanaCarpeta(TComponent* Form, const Char* Dialogo) {
    return Componente<TcxShellBrowserDialog>(Form, Dialogo)->Dlg();
}

String CarpetaSeleccionada(TComponent* Form, const Char* Dialogo) {
    TcxShellBrowserDlg* dlg = Componente<TcxShellBrowserDialog>(Form, Dialogo)->Dlg();
    return dlg ? dlg->DlgFolder() : String();
}

TControl* BotonCarpeta(TComponent* Form, const Char* Dialogo, bool Aceptar) {
    TcxShellBrowserDlg* dlg = Componente<TcxShellBrowserDialog>(Form, Dialogo)->Dlg();
    if (!dlg) return nullptr;
    return Aceptar ? static_cast<TControl*>(dlg->cxButton1) : static_cast<TControl*>(dlg->cxButton2);
}

bool BotonPuntosPorDefecto(TComponent* Form, const Char* Name) {
    TcxEditButtons* buttons = Componente<TcxButtonEdit>(Form, Name)->Properties()->Buttons();
    return buttons->Count() == 1 && buttons->Items(0)->Kind() == bkEllipsis && buttons->Items(0)->Default();
}
