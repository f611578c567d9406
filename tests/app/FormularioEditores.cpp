/*
 * Finds editors and folder dialogs on a form by component name and reads or sets one thing on
 * each, and fills a form with one sample of each editor and shell view. The queries all go through
 * Componente, and the folder window ones ask the dialog for its current window on each call, so
 * nothing is cached between calls. Placement goes through Pon, which makes the form the owner, so
 * the names it sets can be found by the same lookup afterwards.
 */
#include "FormularioEditores.h"

#include "controls/editors/cxButtonEdit.h"
#include "controls/editors/cxButtons.h"
#include "controls/editors/cxCheckBox.h"
#include "controls/editors/cxCheckListBox.h"
#include "controls/editors/cxCurrencyEdit.h"
#include "controls/editors/cxDropDownEdit.h"
#include "controls/editors/cxLabel.h"
#include "controls/editors/cxMaskEdit.h"
#include "controls/editors/cxSpinEdit.h"
#include "controls/editors/cxTextEdit.h"
#include "controls/lookandfeel/cxScrollBar.h"
#include "controls/shell/cxShellListView.h"
#include "controls/shell/cxShellTreeView.h"
#include "controls/shell/cxShellBrowser.h"
#include "controls/shell/cxShellBrowserDialog.h"

namespace {

// Gives null when no component has that name or it is not a T. The callers here use the result
// unchecked, so the name must exist on the form with the right type.
template <typename T>
T* Componente(TComponent* Form, const Char* Name) {
    return dynamic_cast<T*>(Form->FindComponent(Name));
}

}  // namespace

Integer LongitudMaxima(TComponent* Form, const Char* Name) {
    // The cast is to the base class, so editors derived from it can be asked too, not just
    // TcxTextEdit.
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
    // An empty string means the dialog has no window at the moment.
    return dlg ? dlg->DlgFolder() : String();
}

TControl* BotonCarpeta(TComponent* Form, const Char* Dialogo, bool Aceptar) {
    TcxShellBrowserDlg* dlg = Componente<TcxShellBrowserDialog>(Form, Dialogo)->Dlg();
    if (!dlg) return nullptr;
    // Both arms are cast to TControl* to give the conditional a single type.
    return Aceptar ? static_cast<TControl*>(dlg->cxButton1) : static_cast<TControl*>(dlg->cxButton2);
}

bool BotonPuntosPorDefecto(TComponent* Form, const Char* Name) {
    TcxEditButtons* buttons = Componente<TcxButtonEdit>(Form, Name)->Properties()->Buttons();
    // The count is tested first, so Items(0) is read only when it exists; a second button makes
    // the answer false.
    return buttons->Count() == 1 && buttons->Items(0)->Kind() == bkEllipsis && buttons->Items(0)->Default();
}

namespace {

template <typename T>
T* Pon(TForm* Form, const Char* Name, Integer Top) {
    // The form as owner frees the control and lets FindComponent reach it; the parent set below is
    // what displays it.
    auto* control = new T(Form);
    control->SetName(Name);
    control->SetParent(Form);
    control->SetBounds(8, Top, 120, 21);
    return control;
}

}  // namespace

// Tops go up in steps of 24 for a height of 21, leaving 3 pixels between neighbours: 0 to 21, then
// 24 to 45.
void PonEditoresYVistas(TForm* Form) {
    Pon<TcxTextEdit>(Form, u"Texto", 0);
    Pon<TcxButtonEdit>(Form, u"ConBoton", 24);
    Pon<TcxMaskEdit>(Form, u"Mascara", 48);
    Pon<TcxCurrencyEdit>(Form, u"Importe", 72);
    Pon<TcxSpinEdit>(Form, u"Contador", 96);
    Pon<TcxComboBox>(Form, u"Lista", 120);
    Pon<TcxCheckBox>(Form, u"Marca", 144);
    Pon<TcxCheckListBox>(Form, u"Marcas", 168);
    Pon<TcxLabel>(Form, u"Etiqueta", 192);
    Pon<TcxButton>(Form, u"Boton", 216);
    Pon<TcxScrollBar>(Form, u"Barra", 240);
    auto* tree = Pon<TcxShellTreeView>(Form, u"Carpetas", 264);
    auto* list = Pon<TcxShellListView>(Form, u"Ficheros", 288);
    // Needs both views to exist, hence the link comes last.
    tree->SetShellListView(list);
}
