/*
 * Builds the modal dialog that collects the folder and contact for the declaration file, and runs
 * its generation. The caller fills the form's public fields after construction; pressing the
 * default button joins them with the typed text into one declarant value, which goes to
 * GeneraSoporte together with the result table. The modal result becomes mrOk only after that call
 * returns, so an exception on the way leaves the dialog open with its entries.
 */
#include "app/GeneraFichero.h"

#include "app/FormularioDiseno.h"
#include "controls/editors/cxButtonEdit.h"
#include "controls/editors/cxButtons.h"
#include "controls/editors/cxTextEdit.h"
#include "controls/shell/cxShellBrowserDialog.h"
#include "platform/rtl/Files.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/StdCtrls.h"

namespace {

// Takes the same Top as its editor and adds 4 to it, so a row at 16 has its label at 20. The
// editor is passed in, so it has to be created before its label.
TLabel* Etiqueta(TFrmGeneraFichero* Form, const Char* Name, const Char* Caption, Integer Top, TWinControl* Editor) {
    return NuevaEtiqueta(Form, Form, Name, Caption, 16, Top + 4, 136, Editor);
}

TcxTextEdit* Texto(TFrmGeneraFichero* Form, const Char* Name, Integer Top, Integer Width, Integer MaxLength) {
    auto* edit = NuevoControl<TcxTextEdit>(Form, Form, Name, 160, Top, Width, 21);
    edit->Properties()->SetMaxLength(MaxLength);
    return edit;
}

}  // namespace

TFrmGeneraFichero::TFrmGeneraFichero(TComponent* AOwner) : TForm(AOwner) {
    SetName(u"FrmGeneraFichero");
    SetBorderStyle(bsSingle);
    SetBorderIcons(TBorderIcons{biSystemMenu});
    SetPosition(poScreenCenter);
    SetClientWidth(432);
    SetClientHeight(148);

    // The folder the file goes to starts at the root of the file system; the button editor
    // comes with its one ellipsis button, the default one.
    EditDirectorio = NuevoControl<TcxButtonEdit>(this, this, u"EditDirectorio", 160, 16, 256, 21);
    EditDirectorio->SetText(String(1, PathDelim));
    EditDirectorio->Properties()->SetOnButtonClick(
        [this](TObject* Sender, Integer AButtonIndex) { EditDirectorioPropertiesButtonClick(Sender, AButtonIndex); });
    Label1 = Etiqueta(this, u"Label1", u"Directorio del fichero:", 16, EditDirectorio);
    // The limit is 40 characters here and 9 for the telephone below, the length HallazgoTelefono
    // expects; the limit bounds the length only, not which characters are typed.
    EditPersona = Texto(this, u"EditPersona", 44, 256, 40);
    Label2 = Etiqueta(this, u"Label2", u"Nombre persona contacto", 44, EditPersona);
    EditTelefono = Texto(this, u"EditTelefono", 72, 96, 9);
    Label3 = Etiqueta(this, u"Label3", u"Teléfono de contacto", 72, EditTelefono);

    cxButton1 = NuevoControl<TcxButton>(this, this, u"cxButton1", 132, 108, 80, 25);
    cxButton1->SetCaption(u"Generar");
    cxButton1->SetDefault(true);
    cxButton1->SetOnClick([this](TObject* Sender) { cxButton1Click(Sender); });
    cxButton2 = NuevoControl<TcxButton>(this, this, u"cxButton2", 220, 108, 80, 25);
    cxButton2->SetCaption(u"Cancelar");
    cxButton2->SetCancel(true);
    cxButton2->SetModalResult(mrCancel);

    // The file goes into a folder: the dialog lists folders only.
    AbrirCarpeta = new TcxShellBrowserDialog(this);
    AbrirCarpeta->SetName(u"AbrirCarpeta");
    AbrirCarpeta->Options()->SetShowNonFolders(false);
}

TDatosDeclarante TFrmGeneraFichero::Declarante() {
    TDatosDeclarante declarante;
    declarante.nPERIODO = nPERIODO;
    declarante.CIF = CIF;
    declarante.DESEMP = DESEMP;
    declarante.SinNif = SinNif;
    declarante.Persona = EditPersona->Text();
    declarante.Telefono = EditTelefono->Text();
    return declarante;
}

// The header's extern declaration gives this constant external linkage; without it, a const at
// namespace scope would be local to this source.
const Char* const ResultadoCambiado =
    u"El resultado de la consulta ha cambiado desde que se abrió este formulario; ciérrelo y vuelva a generar el "
    u"soporte.";

void TFrmGeneraFichero::cxButton1Click(TObject*) {
    // An unset function counts as a result that still holds; calling it without the first test
    // would throw std::bad_function_call.
    if (ResultadoVigente && !ResultadoVigente()) throw Exception(ResultadoCambiado);
    String directorio = EditDirectorio->Text();
    const TDatosDeclarante declarante = Declarante();
    if (directorio.empty()) return;
    // Focus moves first because GeneraSoporte then raises for the same empty field, contact name
    // before telephone.
    if (declarante.Persona.empty()) EditPersona->SetFocus();
    else if (declarante.Telefono.empty()) EditTelefono->SetFocus();
    {
        // The field shows the folder with the delimiter added, also when the folder is missing.
        auto muestra = Finally([&] {
            // GeneraSoporte changes directorio by reference, so "/tmp" comes back as "/tmp/" where
            // the delimiter is a slash.
            if (EditDirectorio->Text() != directorio) EditDirectorio->SetText(directorio);
        });
        // The answer can be ignored: false means an empty folder, which has already returned
        // above.
        GeneraSoporte(directorio, declarante, TablaDeclarados());
    }
    MessageDlg(u"Fichero Generado correctamente", mtInformation, TMsgDlgButtons{mbOK}, 0);
    SetModalResult(mrOk);
}

void TFrmGeneraFichero::EditDirectorioPropertiesButtonClick(TObject*, Integer) {
    // A cancelled dialog leaves the typed folder as it was.
    if (AbrirCarpeta->Execute()) EditDirectorio->SetText(AbrirCarpeta->Path());
}
