// The grid's part of FormularioEditores.h: the grid's headers meet neither the editors' nor
// the data-access ones.
#include "FormularioEditores.h"

#include "grid/DBCtrlsEh.h"
#include "grid/DBGridEh.h"
#include "grid/GridsEh.h"
#include "platform/ui/Forms.h"

// The component must exist and derive from TCustomGridEh, since the cast's result is used
// unchecked.
TRect CeldaRejilla(TComponent* Form, const Char* Name, Integer Col, Integer Row) {
    return dynamic_cast<TCustomGridEh*>(Form->FindComponent(Name))->CalcCellRect(Col, Row);
}

// The form owns all four controls and so frees them. No data source is set here, so the field
// names are not yet tied to data.
void PonRejilla(TForm* Form) {
    auto* grid = new TDBGridEh(Form);
    grid->SetName(u"Rejilla");
    grid->SetParent(Form);
    grid->SetBounds(200, 0, 300, 150);
    grid->SetFooterRowCount(1);
    grid->Columns()->Add()->SetFieldName(u"NIF");
    auto* edit = new TDBEditEh(Form);
    edit->SetName(u"Campo");
    edit->SetParent(Form);
    edit->SetDataField(u"NIF");
    auto* combo = new TDBComboBoxEh(Form);
    combo->SetName(u"CampoLista");
    combo->SetParent(Form);
    combo->Items()->Add(u"Cliente");
    auto* box = new TDBCheckBoxEh(Form);
    box->SetName(u"CampoMarca");
    box->SetParent(Form);
    // The box counts as ticked when its field holds "S".
    box->SetValueChecked(u"S");
}
