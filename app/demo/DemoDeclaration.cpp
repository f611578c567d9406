// The demo's road through the declaration: connect with the stored settings, pick the period
// and the company, tick the VAT types, "Consultar", "Validar", "Genera Sop. Magnético",
// "Exportar" in every format and "Imprimir", then close the main form.
#include "app/demo/DemoDriver.h"

#include "controls/editors/cxCheckListBox.h"
#include "controls/editors/cxDropDownEdit.h"
#include "platform/rtl/CodePage.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"
#include "platform/win/Input.h"
#include "platform/win/Menus.h"
#include "platform/win/Messages.h"

#include <filesystem>

namespace {

// The export formats in the order of the save dialog's filter, with the extension each writes.
struct TFormato {
    const char* nombre;
    const char* extension;
};
constexpr TFormato Formatos[] = {
    {"Excel", "xls"}, {"CSV", "csv"}, {"HTML", "htm"}, {"RTF", "rtf"}, {"text", "txt"},
};

TcxCustomCheckListBox* ListaDe(TComponent* form) {
    return form ? dynamic_cast<TcxCustomCheckListBox*>(form->FindComponent(u"ListaTiposIva")) : nullptr;
}

bool HayPdf(const std::string& carpeta) {
    for (const auto& entry : std::filesystem::directory_iterator(carpeta))
        if (entry.path().extension() == ".pdf") return true;
    return false;
}

}  // namespace

TcxCustomComboBox* TDemoDriver::Combo(const char16_t* name) {
    auto* combo = dynamic_cast<TcxCustomComboBox*>(ControlOf(MainForm(), name));
    if (!combo) Fail(StringToUtf8(name) + " is not a combo box");
    return combo;
}

// Opens the combo's list with a click, as a user does, and chooses with the keyboard: key
// moves the selection (VK_HOME the first item, VK_END the last), Return takes it.
void TDemoDriver::PlanComboChoice(const std::string& what, const char16_t* name, Word key, const std::string& shot) {
    Add({"open the " + what + " list", [this, name] { return Combo(name)->ActiveProperties()->Items()->Count() > 0; },
         [this, name] { Click(Combo(name)); }});
    Add({"choose the " + what, [this, name] { return Combo(name)->DroppedDown(); },
         [this, name, key, shot] {
             Screenshot(shot);
             InjectKeyStroke(key);
             InjectKeyStroke(VK_RETURN);
         }});
    Add({"the " + what + " is chosen", [this, name] { return !Combo(name)->DroppedDown(); },
         [this, name, key, what] {
             TcxCustomComboBox* combo = Combo(name);
             const Integer want = key == VK_HOME ? 0 : combo->ActiveProperties()->Items()->Count() - 1;
             if (combo->ItemIndex() != want)
                 Fail("the " + what + " list chose item " + std::to_string(combo->ItemIndex()) + ", not " + std::to_string(want));
             Note("  " + what + ": " + StringToUtf8(combo->Text()));
         }});
}

TcxCustomCheckListBox* TDemoDriver::ListaTiposIva() {
    TcxCustomCheckListBox* lista = ListaDe(MainForm());
    if (!lista) Fail("no VAT-type check list ListaTiposIva on the main form");
    return lista;
}

void TDemoDriver::PlanDeclaration() {
    Add({"the main form is shown", [] { return MainForm() && MainForm()->Visible(); },
         [this] { Screenshot("01-principal.png"); }});
    Add({"\"Conectar\"", [this] { return ControlOf(MainForm(), u"BtnConectar")->Enabled(); },
         [this] { Click(ControlOf(MainForm(), u"BtnConectar")); }});
    Add({"the connection form shows the stored settings; \"Aceptar\"",
         [] { return ActiveFormOf(u"TFrmConexion") != nullptr; },
         [this] {
             TCustomForm* form = ActiveFormOf(u"TFrmConexion");
             Screenshot("02-conectar.png");
             Click(ControlOf(form, u"cxButton1"));
         }});
    Add({"connected: the data panel shows",
         [this] { return !VisibleFormOf(u"TFrmConexion") && ControlOf(MainForm(), u"PanelDatos")->Visible(); },
         [this] {
             if (!boxes_.empty()) Fail("the connection was refused: " + boxes_.back());
             Screenshot("03-conectado.png");
         }});

    // The latest period holds the most invoices; its first company is the one they belong to.
    PlanComboChoice("period", u"EditPeriodo", VK_END, "04-periodos.png");
    PlanComboChoice("company", u"EditEmpresas", VK_HOME, "05-empresas.png");

    Add({"tick every VAT type", [this] { return ListaTiposIva()->Count() > 0; },
         [this] {
             TcxCustomCheckListBox* lista = ListaTiposIva();
             TcxCustomInnerCheckListBox* inner = lista->InnerCheckListBox();
             for (Integer i = 0; i < lista->Count(); ++i) {
                 if (lista->Items()->Items(i)->Checked()) continue;
                 const TRect check = inner->GetCheckRect(inner->ItemRect(i));
                 const TPoint at = inner->ClientToScreen(TPoint{(check.Left + check.Right) / 2, (check.Top + check.Bottom) / 2});
                 InjectMouseMove(at);
                 InjectMouseButton(VK_LBUTTON, true, at);
                 InjectMouseButton(VK_LBUTTON, false, at);
             }
         }});
    Add({"\"Consultar\"",
         [this] {
             TcxCustomCheckListBox* lista = ListaTiposIva();
             for (Integer i = 0; i < lista->Count(); ++i)
                 if (!lista->Items()->Items(i)->Checked()) return false;
             return true;
         },
         [this] {
             Screenshot("06-parametros.png");
             Click(ControlOf(MainForm(), u"BtnConsultar"));
         }});
    Add({"the counterparts are listed", [] { return FilasDatos() > 0; },
         [this] {
             Note("  " + std::to_string(FilasDatos()) + " counterparts");
             Screenshot("07-consulta.png");
             Click(ControlOf(MainForm(), u"cxButton2"));
         }});
    Add({"\"Validar\": the log shows", [this] { return ControlOf(MainForm(), u"PanelErrores")->Visible(); },
         [this] {
             Screenshot("08-validacion.png");
             auto* log = dynamic_cast<TCustomMemo*>(ControlOf(MainForm(), u"Log"));
             if (!log) Fail("the log is not a memo");
             WriteText("log.txt", log->Lines()->Text());
             Click(ControlOf(MainForm(), u"cxButton1"));
         }});
    Add({"\"Genera Sop. Magnético\": the file form", [] { return ActiveFormOf(u"TFrmGeneraFichero") != nullptr; },
         [this] {
             TCustomForm* form = ActiveFormOf(u"TFrmGeneraFichero");
             ClearAndType(ControlOf(form, u"EditDirectorio"), folder_);
             ClearAndType(ControlOf(form, u"EditPersona"), "Lucia Romero Vidal");
             ClearAndType(ControlOf(form, u"EditTelefono"), "912345678");
         }});
    Add({"\"Generar\"", [] { return ActiveFormOf(u"TFrmGeneraFichero") != nullptr; },
         [this] {
             TCustomForm* form = ActiveFormOf(u"TFrmGeneraFichero");
             Screenshot("09-fichero.png");
             Click(ControlOf(form, u"cxButton1"));
         }});
    Add({"347.TXT is written",
         [this] { return !VisibleFormOf(u"TFrmGeneraFichero") && std::filesystem::exists(folder_ + "/347.TXT"); },
         [this] { Note("  347.TXT: " + std::to_string(std::filesystem::file_size(folder_ + "/347.TXT")) + " bytes"); }});

    // "Exportar" from the grid's menu, once per format; the save dialog is answered with the
    // run's folder and the format's filter.
    for (int k = 0; k < 5; ++k) {
        const TFormato formato = Formatos[k];
        const std::string fichero = folder_ + "/exportacion." + formato.extension;
        Add({std::string("\"Exportar\" as ") + formato.nombre, nullptr,
             [this, k, fichero] {
                 SetSaveDialogAnswer([this, k, fichero](TSaveDialog& dialogo) {
                     Note("  save dialog: " + fichero);
                     dialogo.SetFileName(Utf8ToString(fichero));
                     dialogo.SetFilterIndex(k + 1);
                     return true;
                 });
                 Click(ControlOf(MainForm(), u"GridBusqueda"), true);
             }});
        Add({"the grid's menu: \"Exportar\"", [] { return MenuWindowOfLevel(0) != nullptr; },
             [this, k] {
                 if (k == 0) Screenshot("10-menu.png");
                 InjectKeyStroke(VK_DOWN);
                 InjectKeyStroke(VK_RETURN);
             }});
        Add({std::string("exportacion.") + formato.extension + " is written",
             [fichero] { return MenuWindowOfLevel(0) == nullptr && std::filesystem::exists(fichero); },
             [this, fichero] { Note("  " + std::to_string(std::filesystem::file_size(fichero)) + " bytes"); }});
    }
    Add({"\"Imprimir\"", nullptr,
         [this] {
             SetSaveDialogAnswer(nullptr);
             Click(ControlOf(MainForm(), u"cxButton3"));
         }});
    Add({"the log is printed to a PDF", [this] { return HayPdf(folder_); },
         [this] { Screenshot("11-final.png"); }});
    Add({"close the main form", nullptr, [] { PostMessage(MainForm()->Handle(), WM_CLOSE, 0, 0); }});
}
