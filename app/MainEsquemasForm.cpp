#include "app/Conexion.h"
#include "app/DataMEsquemas.h"
#include "app/EsperaServidor.h"
#include "app/FormularioDiseno.h"
#include "app/MainEsquemas.h"

#include "controls/editors/cxButtons.h"
#include "controls/editors/cxCheckBox.h"
#include "controls/editors/cxCheckListBox.h"
#include "controls/editors/cxCurrencyEdit.h"
#include "controls/editors/cxDropDownEdit.h"
#include "controls/editors/cxSpinEdit.h"
#include "dataaccess/oracle/OraSession.h"
#include "panels/RzPanel.h"
#include "panels/RzSplit.h"
#include "panels/RzStatus.h"
#include "platform/net/WinSocket.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"

#include <cmath>
#include <vector>

TFrmMainEsquemas* FrmMainEsquemas = nullptr;

namespace {

TLabel* Etiqueta(TComponent* Owner, TWinControl* Parent, const Char* Name, const Char* Caption, Integer Left,
                 Integer Top, TWinControl* Editor) {
    return NuevaEtiqueta(Owner, Parent, Name, Caption, Left, Top, 80, Editor);
}

TcxButton* Boton(TComponent* Owner, TWinControl* Parent, const Char* Name, const Char* Caption, Integer Left,
                 Integer Top, Integer Width) {
    TcxButton* boton = NuevoControl<TcxButton>(Owner, Parent, Name, Left, Top, Width, 25);
    boton->SetCaption(Caption);
    return boton;
}

TPanel* Panel(TComponent* Owner, TWinControl* Parent, const Char* Name, TAlign Align, Integer Size) {
    TPanel* panel = NuevoControl<TPanel>(Owner, Parent, Name, 0, 0, Size, Size);
    panel->SetAlign(Align);
    panel->SetBevelOuter(bvNone);
    panel->SetCaption(u"");
    return panel;
}

TcxSpinEdit* Mes(TComponent* Owner, TWinControl* Parent, const Char* Name, Integer Left, Integer Top, Integer Value) {
    TcxSpinEdit* mes = NuevoControl<TcxSpinEdit>(Owner, Parent, Name, Left, Top, 50, 21);
    mes->Properties()->SetMinValue(1);
    mes->Properties()->SetMaxValue(12);
    mes->Properties()->Alignment()->SetHorz(taRightJustify);
    mes->SetValue(Value);
    return mes;
}

// A ticked direction box with the colour of its rows beside it.
TShape* Muestra(TComponent* Owner, TWinControl* Parent, const Char* Name, Integer Left, Integer Top, TColor Color) {
    TShape* muestra = NuevoControl<TShape>(Owner, Parent, Name, Left, Top, 16, 16);
    muestra->Brush()->SetColor(Color);
    return muestra;
}

bool Iguales(TStrings* Items, const TStringList& Lista) {
    if (Items->Count() != Lista.Count()) return false;
    for (Integer i = 0; i < Lista.Count(); ++i)
        if (Items->Get(i) != Lista.Get(i)) return false;
    return true;
}

void CopiaItems(TcxComboBox* Combo, const TStringList& Lista) {
    TStrings* items = Combo->Properties()->Items();
    if (Iguales(items, Lista)) return;
    items->BeginUpdate();
    // The end of the update tells the combo and its change events, which may raise.
    ThenClosing(
        [&] {
            items->Clear();
            for (Integer i = 0; i < Lista.Count(); ++i) items->Add(Lista.Get(i));
        },
        [items] { items->EndUpdate(); });
}

bool MismosTipos(TcxCheckListBox* Lista, const std::vector<TTipoIva>& Tipos) {
    if (Lista->Items()->Count() != static_cast<Integer>(Tipos.size())) return false;
    for (std::size_t i = 0; i < Tipos.size(); ++i)
        if (Lista->Items()->Items(static_cast<Integer>(i))->Caption() != Tipos[i].Texto) return false;
    return true;
}

}  // namespace

TFrmMainEsquemas::TFrmMainEsquemas(TComponent* AOwner) : TForm(AOwner) {
    SetName(u"FrmMainEsquemas");
    SetCaption(u"Quilvaro (2015)");
    SetPosition(poScreenCenter);
    SetClientWidth(984);
    SetClientHeight(600);
    estado_ = std::make_unique<TEstadoMainEsquemas>(DMEsquema);

    CreaBarraBotones();
    CreaBarraEstado();
    PanelDatos = Panel(this, this, u"PanelDatos", alClient, 100);
    PanelDatos->SetVisible(false);
    PanelParametros = Panel(this, PanelDatos, u"PanelParametros", alTop, 136);
    CreaSeleccion();
    CreaParametros();
    CreaTiposIva();
    CreaAcciones();
    CreaLog();
    CreaResultado(PanelDatos);

    SetOnCreate([this](TObject* Sender) { FormCreate(Sender); });
    SetOnShow([this](TObject* Sender) { FormShow(Sender); });
    SetOnClose([this](TObject* Sender, TCloseAction& Action) { FormClose(Sender, Action); });
    CreaSalidas();
    espera_ = std::make_unique<TEsperaServidor>(nullptr, [] {
        if (DMEsquema) DMEsquema->DetieneEspera();
    });
    esperaAnterior_ = WSASetBlockingHook([this] { espera_->Atiende(); });
}

TFrmMainEsquemas::~TFrmMainEsquemas() { WSASetBlockingHook(std::move(esperaAnterior_)); }

void TFrmMainEsquemas::CreaBarraBotones() {
    PanelBotones = Panel(this, this, u"PanelBotones", alTop, 41);
    BtnConectar = Boton(this, PanelBotones, u"BtnConectar", u"Conectar", 8, 8, 100);
    BtnConectar->SetOnClick([this](TObject* Sender) { BtnConectarClick(Sender); });
    BtnDesconectar = Boton(this, PanelBotones, u"BtnDesconectar", u"Desconectar", 116, 8, 100);
    BtnDesconectar->SetOnClick([this](TObject* Sender) { BtnDesconectarClick(Sender); });
}

void TFrmMainEsquemas::CreaBarraEstado() {
    BarraEstado = NuevoControl<TRzStatusBar>(this, this, u"BarraEstado", 0, 0, 984, 19);
    BarraEstado->SetAlign(alBottom);
    PanelVersion = NuevoControl<TRzStatusPane>(this, BarraEstado, u"PanelVersion", 0, 0, 175, 19);
    PanelVersion->SetAlign(alRight);
    PanelConexion = NuevoControl<TRzStatusPane>(this, BarraEstado, u"PanelConexion", 0, 0, 100, 19);
    PanelConexion->SetAlign(alClient);
}

void TFrmMainEsquemas::CreaSeleccion() {
    auto combo = [this](const Char* Name, Integer Top, Integer Width) {
        auto* c = NuevoControl<TcxComboBox>(this, PanelParametros, Name, 96, Top, Width, 21);
        c->Properties()->SetDropDownListStyle(lsFixedList);
        return c;
    };
    EditPeriodo = combo(u"EditPeriodo", 8, 90);
    EditPeriodo->Properties()->SetOnChange([this](TObject* Sender) { EditPeriodoPropertiesChange(Sender); });
    LabelPeriodo = Etiqueta(this, PanelParametros, u"LabelPeriodo", u"Periodo", 8, 12, EditPeriodo);
    EditEmpresas = combo(u"EditEmpresas", 36, 300);
    EditEmpresas->Properties()->SetOnChange([this](TObject* Sender) { EditEmpresasPropertiesChange(Sender); });
    // The combo reports a change of its text; another company under the same name changes only
    // the item, which a click (from code or keys) or the list closing tells. The state takes a
    // choice once, whichever of them tells it.
    EditEmpresas->SetOnClick([this](TObject* Sender) { EditEmpresasPropertiesChange(Sender); });
    EditEmpresas->Properties()->SetOnCloseUp([this](TObject* Sender) { EditEmpresasPropertiesChange(Sender); });
    LabelEmpresas = Etiqueta(this, PanelParametros, u"LabelEmpresas", u"Empresa", 8, 40, EditEmpresas);
}

void TFrmMainEsquemas::CreaParametros() {
    EditImporte = NuevoControl<TcxCurrencyEdit>(this, PanelParametros, u"EditImporte", 96, 64, 100, 21);
    EditImporte->Properties()->SetDisplayFormat(u",0.##;(,0.##)");
    EditImporte->Properties()->SetMaxLength(10);
    EditImporte->Properties()->SetNullable(false);
    EditImporte->Properties()->Alignment()->SetHorz(taRightJustify);
    EditImporte->SetValue(ImporteInicial);
    LabelImporte = Etiqueta(this, PanelParametros, u"LabelImporte", u"Mayores de", 8, 68, EditImporte);
    DesdeMes = Mes(this, PanelParametros, u"DesdeMes", 96, 92, 1);
    LabelDesdeMes = Etiqueta(this, PanelParametros, u"LabelDesdeMes", u"Desde el mes", 8, 96, DesdeMes);
    HastaMes = Mes(this, PanelParametros, u"HastaMes", 246, 92, 12);
    LabelHastaMes = Etiqueta(this, PanelParametros, u"LabelHastaMes", u"Hasta el mes", 162, 96, HastaMes);
}

void TFrmMainEsquemas::CreaTiposIva() {
    ListaTiposIva = NuevoControl<TcxCheckListBox>(this, PanelParametros, u"ListaTiposIva", 416, 24, 280, 104);
    LabelTiposIva = Etiqueta(this, PanelParametros, u"LabelTiposIva", u"Tipo de IVA", 416, 6, ListaTiposIva);
    auto direccion = [this](const Char* Name, const Char* Caption, Integer Top) {
        auto* check = NuevoControl<TcxCheckBox>(this, PanelParametros, Name, 712, Top, 110, 21);
        check->SetCaption(Caption);
        check->SetChecked(true);
        return check;
    };
    CheckS = direccion(u"CheckS", u"Soportadas", 22);
    ColorS = Muestra(this, PanelParametros, u"ColorS", 824, 25, ColorSoportadas);
    CheckR = direccion(u"CheckR", u"Repercutidas", 46);
    ColorR = Muestra(this, PanelParametros, u"ColorR", 824, 49, ColorRepercutidas);
    BtnConsultar = Boton(this, PanelParametros, u"BtnConsultar", u"Consultar", 712, 92, 128);
    BtnConsultar->SetOnClick([this](TObject* Sender) { BtnConsultarClick(Sender); });
}

void TFrmMainEsquemas::CreaAcciones() {
    cxButton1 = Boton(this, PanelParametros, u"cxButton1", u"Genera Sop. Magnético", 848, 8, 128);
    cxButton2 = Boton(this, PanelParametros, u"cxButton2", u"Validar", 848, 40, 128);
    cxButton2->SetOnClick([this](TObject* Sender) { cxButton2Click(Sender); });
}

void TFrmMainEsquemas::CreaLog() {
    // A size panel starts aligned to the left: placed at the bottom before it gets its parent,
    // it keeps its height.
    PanelErrores = new TRzSizePanel(this);
    PanelErrores->SetName(u"PanelErrores");
    PanelErrores->SetAlign(alBottom);
    PanelErrores->SetBounds(0, 0, 984, 130);
    PanelErrores->SetParent(PanelDatos);
    PanelErrores->SetVisible(false);
    PanelBotonesLog = Panel(this, PanelErrores, u"PanelBotonesLog", alRight, 96);
    cxButton3 = Boton(this, PanelBotonesLog, u"cxButton3", u"Imprimir", 8, 8, 80);
    CreaTextoLog(PanelErrores);
}

// ---- State and controls

void TFrmMainEsquemas::MuestraEstado() {
    TEstadoMainEsquemas& e = *estado_;
    BtnConectar->SetEnabled(e.BtnConectarEnabled);
    BtnDesconectar->SetEnabled(e.BtnDesconectarEnabled);
    PanelDatos->SetVisible(e.PanelDatosVisible);
    const bool muestraLog = e.PanelErroresVisible && !PanelErrores->Visible();
    PanelErrores->SetVisible(e.PanelErroresVisible);
    PanelConexion->SetCaption(e.PanelConexion);
    PanelVersion->SetCaption(e.PanelVersion);
    BtnConsultar->SetEnabled(e.AccionesEnabled);
    cxButton1->SetEnabled(e.AccionesEnabled);
    cxButton2->SetEnabled(e.AccionesEnabled);
    MuestraParametros();
    MuestraListas();
    // The log redraws itself at once when its lines change; the panel just shown, which does not
    // clip its children, would then paint over it: both are painted again, the panel first.
    if (muestraLog) PanelErrores->Invalidate();
}

void TFrmMainEsquemas::MuestraParametros() {
    // Only what the state changed: an indeterminate box, which counts as unticked, stays as the
    // user left it.
    TEstadoMainEsquemas& e = *estado_;
    if (EditImporte->Value() != e.EditImporte) EditImporte->SetValue(e.EditImporte);
    if (DesdeMes->Value().AsDouble() != e.DesdeMes) DesdeMes->SetValue(e.DesdeMes);
    if (HastaMes->Value().AsDouble() != e.HastaMes) HastaMes->SetValue(e.HastaMes);
    if (CheckS->Checked() != e.CheckS) CheckS->SetChecked(e.CheckS);
    if (CheckR->Checked() != e.CheckR) CheckR->SetChecked(e.CheckR);
}

void TFrmMainEsquemas::MuestraListas() {
    TEstadoMainEsquemas& e = *estado_;
    {
        // The state already made the selections: the combos' change events have nothing to do.
        mostrando_ = true;
        auto fin = Finally([this] { mostrando_ = false; });
        CopiaItems(EditPeriodo, e.EditPeriodo);
        EditPeriodo->SetItemIndex(e.PeriodoIndex());
        CopiaItems(EditEmpresas, e.EditEmpresas);
        EditEmpresas->SetItemIndex(e.EmpresaIndex());
    }
    if (!MismosTipos(ListaTiposIva, e.ListaTiposIva)) {
        ListaTiposIva->Clear();
        for (const TTipoIva& tipo : e.ListaTiposIva) ListaTiposIva->Items()->Add()->SetCaption(tipo.Texto);
    }
    for (std::size_t i = 0; i < e.ListaTiposIva.size(); ++i)
        ListaTiposIva->Items()->Items(static_cast<Integer>(i))->SetChecked(e.ListaTiposIva[i].Marcado);
    MuestraLog();
}

void TFrmMainEsquemas::LeeParametros() {
    TEstadoMainEsquemas& e = *estado_;
    // An amount still being typed counts.
    if (EditImporte->Focused()) EditImporte->PostEditValue();
    e.EditImporte = EditImporte->Value();
    e.DesdeMes = static_cast<Integer>(std::trunc(DesdeMes->Value().AsDouble()));
    e.HastaMes = static_cast<Integer>(std::trunc(HastaMes->Value().AsDouble()));
    // An indeterminate box counts as unticked.
    e.CheckS = CheckS->Checked();
    e.CheckR = CheckR->Checked();
    if (!MismosTipos(ListaTiposIva, e.ListaTiposIva)) return;
    for (std::size_t i = 0; i < e.ListaTiposIva.size(); ++i)
        e.ListaTiposIva[i].Marcado = ListaTiposIva->Items()->Items(static_cast<Integer>(i))->Checked();
}

void TFrmMainEsquemas::Opera(const std::function<void()>& Operacion) {
    LeeParametros();
    // Showing the state sets the controls, whose change events may raise.
    ThenClosing([&] { estado_->Ejecuta(Operacion); }, [this] { MuestraEstado(); });
}

void TFrmMainEsquemas::OperaEnSesion(const std::function<void()>& Operacion) {
    Opera([&] {
        estado_->CompruebaSesion();
        Operacion();
    });
}

// ---- Handlers

void TFrmMainEsquemas::FormCreate(TObject*) {
    estado_->RefrescaEstado();
    MuestraEstado();
}

void TFrmMainEsquemas::FormShow(TObject*) {
    // The window shows whatever the settings file does: a failed connect is reported in the
    // error box and the form stays as the attempt left the session.
    try {
        Opera([this] { estado_->ConectaInicio(CarpetaInicio); });
    } catch (...) {
        Application->HandleException(this);
    }
}

bool TFrmMainEsquemas::PideConexion() {
    // The form of the start-up stays in the global once this one is gone.
    TFrmConexion* anterior = FrmConexion;
    auto* form = new TFrmConexion(Application);
    FrmConexion = form;
    // Freeing the form runs its OnDestroy, which may raise.
    return ThenClosing(
        [form] {
            form->SetCaption(u"Conectar");
            return form->ShowModal() == mrOk;
        },
        [form, anterior] { ThenClosing([form] { form->Free(); }, [anterior] { FrmConexion = anterior; }); });
}

void TFrmMainEsquemas::BtnConectarClick(TObject*) {
    if (!PideConexion()) {
        // A refused attempt may have left the session otherwise than the form shows it.
        Opera([this] { estado_->ConexionCancelada(); });
        return;
    }
    Opera([this] { estado_->Conectado(); });
}

void TFrmMainEsquemas::DesconectaAcotado(const std::function<void()>& Desconexion) {
    // A server that stopped answering holds the disconnect no longer than a connect.
    if (DMEsquema) espera_->Acota(DMEsquema->SegundosEspera());
    auto fin = Finally([this] { espera_->LevantaCota(); });
    Desconexion();
}

void TFrmMainEsquemas::BtnDesconectarClick(TObject*) {
    DesconectaAcotado([this] { Opera([this] { estado_->Desconecta(); }); });
}

void TFrmMainEsquemas::FormClose(TObject*, TCloseAction&) {
    // The program ends with this window: the session's last calls, its logoff among them, run
    // while the window still serves the wait, and a server that stopped answering holds them no
    // longer than it holds "Desconectar". Their failure has nobody left to be told to.
    if (WSAIsBlocking()) {
        // Reached from a loop inside a call that waits on the session (the waits keep closes
        // for after their call): the logoff would wait for that very call. The call is
        // stopped, and the session disconnects when the data module goes, after the loop.
        if (DMEsquema) DMEsquema->DetieneEspera();
        return;
    }
    // Carried out: the next wait starts afresh. A close kept by a wait keeps its bound for the
    // disconnect below.
    auto hecho = Finally([this] { espera_->CierreHecho(); });
    if (!DMEsquema || !DMEsquema->SesionOracle->Connected()) return;
    try {
        DesconectaAcotado([] { DMEsquema->SesionOracle->Disconnect(); });
    } catch (const std::exception&) {
    }
}

void TFrmMainEsquemas::EditPeriodoPropertiesChange(TObject*) {
    if (mostrando_) return;
    OperaEnSesion([this] { estado_->SetPeriodoIndex(EditPeriodo->ItemIndex()); });
}

void TFrmMainEsquemas::EditEmpresasPropertiesChange(TObject*) {
    if (mostrando_) return;
    Opera([this] { estado_->SetEmpresaIndex(EditEmpresas->ItemIndex()); });
}

void TFrmMainEsquemas::BtnConsultarClick(TObject*) {
    OperaEnSesion([this] {
        try {
            estado_->CompruebaTiposIva();
        } catch (...) {
            ListaTiposIva->SetFocus();
            throw;
        }
        estado_->Consulta();
    });
}

void TFrmMainEsquemas::cxButton2Click(TObject*) {
    OperaEnSesion([this] { estado_->Validar(); });
}
