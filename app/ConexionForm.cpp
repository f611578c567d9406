#include "app/Conexion.h"

#include "app/DataMEsquemas.h"
#include "app/EsperaServidor.h"
#include "app/FormularioDiseno.h"
#include "controls/editors/cxButtons.h"
#include "controls/editors/cxCheckBox.h"
#include "controls/editors/cxTextEdit.h"
#include "platform/net/WinSocket.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/StdCtrls.h"

TFrmConexion* FrmConexion = nullptr;

namespace {

TLabel* Etiqueta(TFrmConexion* Form, const Char* Name, const Char* Caption, Integer Top, TWinControl* Editor) {
    return NuevaEtiqueta(Form, Form, Name, Caption, 16, Top + 4, 60, Editor);
}

// The name a form takes in its owner: its own, or when another of the owner's components has it
// (the start-up connection form while "Conectar" makes another), the first free one followed by
// "_1", "_2"..., as the host's form loading names a second instance.
String NombreLibre(TComponent* Owner, const String& Nombre) {
    if (!Owner || !Owner->FindComponent(Nombre)) return Nombre;
    for (Integer n = 1;; ++n) {
        const String candidato = Nombre + u"_" + IntToStr(n);
        if (!Owner->FindComponent(candidato)) return candidato;
    }
}

}  // namespace

TFrmConexion::TFrmConexion(TComponent* AOwner) : TForm(AOwner) {
    SetName(NombreLibre(AOwner, u"FrmConexion"));
    SetBorderStyle(bsSingle);
    SetBorderIcons(TBorderIcons{biSystemMenu});
    SetPosition(poScreenCenter);
    SetClientWidth(312);
    SetClientHeight(172);

    // Created in tab order: the schema comes first and is the control that has the focus.
    EditEsquema = NuevoControl<TcxTextEdit>(this, this, u"EditEsquema", 96, 16, 200, 21);
    Label1 = Etiqueta(this, u"Label1", u"Esquema", 16, EditEsquema);
    EditClave = NuevoControl<TcxTextEdit>(this, this, u"EditClave", 96, 44, 200, 21);
    Label2 = Etiqueta(this, u"Label2", u"Clave", 44, EditClave);
    EditConexion = NuevoControl<TcxTextEdit>(this, this, u"EditConexion", 96, 72, 200, 21);
    Label3 = Etiqueta(this, u"Label3", u"Conexión", 72, EditConexion);
    EditDirecta = NuevoControl<TcxCheckBox>(this, this, u"EditDirecta", 94, 100, 200, 21);
    EditDirecta->SetCaption(u"Conexión Directa");
    _EditUsuario = NuevoControl<TcxTextEdit>(this, this, u"_EditUsuario", 96, 100, 200, 21);
    _EditUsuario->SetVisible(false);
    Label4 = Etiqueta(this, u"Label4", u"Usuario", 100, _EditUsuario);
    Label4->SetVisible(false);

    cxButton1 = NuevoControl<TcxButton>(this, this, u"cxButton1", 72, 132, 80, 25);
    cxButton1->SetCaption(u"Aceptar");
    cxButton1->SetDefault(true);
    cxButton1->SetOnClick([this](TObject* Sender) { cxButton1Click(Sender); });
    cxButton2 = NuevoControl<TcxButton>(this, this, u"cxButton2", 160, 132, 80, 25);
    cxButton2->SetCaption(u"Cancelar");
    cxButton2->SetCancel(true);
    cxButton2->SetModalResult(mrCancel);

    SetOnCreate([this](TObject* Sender) { FormCreate(Sender); });
}

TValoresConexion TFrmConexion::Valores() {
    return {EditConexion->Text(), EditClave->Text(), EditEsquema->Text(), EditDirecta->Checked(), espera_};
}

void TFrmConexion::RegistroConexion(bool Escribir) {
    TValoresConexion valores = Valores();
    ::RegistroConexion(Escribir, valores);
    if (Escribir) return;
    espera_ = valores.Espera;
    EditConexion->SetText(valores.Servidor);
    EditClave->SetText(valores.Clave);
    EditEsquema->SetText(valores.Esquema);
    EditDirecta->SetChecked(valores.Directa);
}

void TFrmConexion::FormCreate(TObject*) { RegistroConexion(false); }

void TFrmConexion::cxButton1Click(TObject*) {
    struct Campo {
        TcxTextEdit* Editor;
        const Char* Mensaje;
    } const campos[] = {{EditConexion, u"Debe indicar Conexión"},
                        {EditClave, u"Debe indicar Clave"},
                        {EditEsquema, u"Debe indicar Esquema"}};
    for (const Campo& campo : campos) {
        if (!campo.Editor->Text().empty()) continue;
        campo.Editor->SetFocus();
        throw Exception(campo.Mensaje);
    }
    if (conectando_) return;
    conectando_ = true;
    // The form's messages are served while the connect waits for the server; the cancel
    // result ("Cancelar", Escape, closing the form, or the main window's close, which is carried
    // out after the connect) ends the wait.
    TEsperaServidor espera(this, [this] { SetModalResult(mrCancel); });
    TBlockingHook anterior = WSASetBlockingHook([this, &espera] {
        espera.Atiende();
        if (ModalResult() == mrCancel) WSACancelBlockingCall();
    });
    auto fin = Finally([this, &anterior] {
        WSASetBlockingHook(std::move(anterior));
        conectando_ = false;
    });
    try {
        // Stores the values itself once the connect succeeded.
        AceptaConexion(DMEsquema, Valores());
    } catch (...) {
        // Cancelled: the form closes with the cancel result, and nothing to report.
        if (ModalResult() == mrCancel) return;
        throw;
    }
    SetModalResult(mrOk);
}
