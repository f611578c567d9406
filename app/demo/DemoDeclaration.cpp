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
    Add({"open the " + what + " list",
         [this, name] { return MainFormReady() && Combo(name)->ActiveProperties()->Items()->Count() > 0; },
         [this, name] { Click(Combo(name)); }});
    Add({"choose the " + what, [this, name] { return Combo(name)->DroppedDown(); },
         [this, key, shot] {
             Screenshot(shot);
             InjectKeyStroke(key);
             InjectKeyStroke(VK_RETURN);
         }});
    Add({"the " + what + " is chosen", [this, name] { return !Combo(name)->DroppedDown() && MainFormReady(); },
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

// The main form with nothing over it, ready for the user's next click.
bool TDemoDriver::MainFormReady() {
    TCustomForm* main = MainForm();
    return main && main->Visible() && main->Active() && MenuWindowOfLevel(0) == nullptr;
}

// "Conectar" with the settings of the store, as they come.
void TDemoDriver::PlanConnect() {
    Add({"the main form is shown", [] { return MainFormReady(); }, [this] { Screenshot("01-principal.png"); }});
    Add({"\"Conectar\"", [this] { return ControlOf(MainForm(), u"BtnConectar")->Enabled(); },
         [this] { Click(ControlOf(MainForm(), u"BtnConectar")); }});
    Add({"the connection form shows the stored settings; \"Aceptar\"",
         [] { return ActiveFormOf(u"TFrmConexion") != nullptr; },
         [this] {
             Screenshot("02-conectar.png");
             Click(ControlOf(ActiveFormOf(u"TFrmConexion"), u"cxButton1"));
         }});
    Add({"connected: the data panel shows",
         [this] { return MainFormReady() && ControlOf(MainForm(), u"PanelDatos")->Visible(); },
         [this] {
             if (!boxes_.empty()) Fail("the connection was refused: " + boxes_.back());
             Screenshot("03-conectado.png");
         }});
}

void TDemoDriver::PlanDesconexiones(int Veces) {
    Add({"the main form is shown", [] { return MainFormReady(); }, nullptr});
    for (int n = 1; n <= Veces; ++n) {
        const std::string vez = " (" + std::to_string(n) + ")";
        Add({"\"Conectar\"" + vez,
             [this] { return MainFormReady() && ControlOf(MainForm(), u"BtnConectar")->Enabled(); },
             [this] { Click(ControlOf(MainForm(), u"BtnConectar")); }});
        Add({"\"Aceptar\"" + vez, [] { return ActiveFormOf(u"TFrmConexion") != nullptr; },
             [this] { Click(ControlOf(ActiveFormOf(u"TFrmConexion"), u"cxButton1")); }});
        Add({"connected" + vez, [this] { return MainFormReady() && ControlOf(MainForm(), u"PanelDatos")->Visible(); },
             [this] {
                 if (!boxes_.empty()) Fail("the connection was refused: " + boxes_.back());
             }});
        // Every other time the way of a user who worked before leaving: the lists, the query
        // and the log, the focus left in the data area.
        if (n % 2 == 0) {
            PlanConsulta();
            PlanValidar();
        }
        Add({"\"Desconectar\"" + vez, [] { return MainFormReady(); },
             [this] { Click(ControlOf(MainForm(), u"BtnDesconectar")); }});
        Add({"disconnected" + vez,
             [this] {
                 return MainFormReady() && ControlOf(MainForm(), u"BtnConectar")->Enabled() &&
                        !ControlOf(MainForm(), u"PanelDatos")->Visible();
             },
             nullptr});
    }
    Add({"close the main form", [] { return MainFormReady(); },
         [] { PostMessage(MainForm()->Handle(), WM_CLOSE, 0, 0); }});
}

// The latest period holds the most invoices; its first company is the one they belong to.
// Then every VAT type, and "Consultar".
void TDemoDriver::PlanConsulta() {
    PlanComboChoice("period", u"EditPeriodo", VK_END, "04-periodos.png");
    PlanComboChoice("company", u"EditEmpresas", VK_HOME, "05-empresas.png");
    Add({"tick every VAT type", [this] { return MainFormReady() && ListaTiposIva()->Count() > 0; },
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
             return MainFormReady();
         },
         [this] {
             Screenshot("06-parametros.png");
             Click(ControlOf(MainForm(), u"BtnConsultar"));
         }});
    Add({"the counterparts are listed", [] { return MainFormReady() && FilasDatos() > 0; },
         [this] {
             Note("  " + std::to_string(FilasDatos()) + " counterparts");
             Screenshot("07-consulta.png");
         }});
}

void TDemoDriver::PlanValidar() {
    Add({"\"Validar\"", [] { return MainFormReady(); }, [this] { Click(ControlOf(MainForm(), u"cxButton2")); }});
    Add({"the log shows", [this] { return MainFormReady() && ControlOf(MainForm(), u"PanelErrores")->Visible(); },
         [this] {
             Screenshot("08-validacion.png");
             auto* log = dynamic_cast<TCustomMemo*>(ControlOf(MainForm(), u"Log"));
             if (!log) Fail("the log is not a memo");
             WriteText("log.txt", log->Lines()->Text());
         }});
}

// The file form with the run's folder and a contact, then "Generar".
void TDemoDriver::PlanFichero() {
    Add({"\"Genera Sop. Magnético\"", [] { return MainFormReady(); },
         [this] { Click(ControlOf(MainForm(), u"cxButton1")); }});
    Add({"the file form: folder, contact and phone", [] { return ActiveFormOf(u"TFrmGeneraFichero") != nullptr; },
         [this] {
             TCustomForm* form = ActiveFormOf(u"TFrmGeneraFichero");
             ClearAndType(ControlOf(form, u"EditDirectorio"), folder_);
             ClearAndType(ControlOf(form, u"EditPersona"), "Lucia Romero Vidal");
             ClearAndType(ControlOf(form, u"EditTelefono"), "912345678");
         }});
    Add({"\"Generar\"", [] { return ActiveFormOf(u"TFrmGeneraFichero") != nullptr; },
         [this] {
             Screenshot("09-fichero.png");
             Click(ControlOf(ActiveFormOf(u"TFrmGeneraFichero"), u"cxButton1"));
         }});
    Add({"347.TXT is written",
         [this] { return MainFormReady() && std::filesystem::exists(folder_ + "/347.TXT"); },
         [this] { Note("  347.TXT: " + std::to_string(std::filesystem::file_size(folder_ + "/347.TXT")) + " bytes"); }});
}

// "Exportar" from the grid's menu, once per format; the save dialog is answered with the run's
// folder and the format's filter.
void TDemoDriver::PlanExportar() {
    // Only the selection is exported: the grid's corner selects every row.
    Add({"select every row of the grid", [] { return MainFormReady(); },
         [this] {
             TPoint at;
             if (!EsquinaRejilla(ControlOf(MainForm(), u"GridBusqueda"), at)) Fail("the grid's corner cell is not shown");
             InjectMouseMove(at);
             InjectMouseButton(VK_LBUTTON, true, at);
             InjectMouseButton(VK_LBUTTON, false, at);
         }});
    Add({"every row is selected", [this] { return MainFormReady() && RejillaSeleccionada(ControlOf(MainForm(), u"GridBusqueda")); },
         nullptr});
    for (int k = 0; k < 5; ++k) {
        const TFormato formato = Formatos[k];
        const std::string fichero = folder_ + "/exportacion." + formato.extension;
        Add({std::string("\"Exportar\" as ") + formato.nombre + ": the grid's menu", [] { return MainFormReady(); },
             [this, k, fichero] {
                 SetSaveDialogAnswer([this, k, fichero](TSaveDialog& dialogo) {
                     Note("  save dialog: " + fichero);
                     dialogo.SetFileName(Utf8ToString(fichero));
                     dialogo.SetFilterIndex(k + 1);
                     return true;
                 });
                 // From the keyboard: a right click would move the current row and drop the
                 // selection.
                 auto* grid = dynamic_cast<TWinControl*>(ControlOf(MainForm(), u"GridBusqueda"));
                 if (!grid || !grid->Focused()) Fail("the grid does not have the focus");
                 InjectKey(VK_SHIFT, true);
                 InjectKeyStroke(VK_F10);
                 InjectKey(VK_SHIFT, false);
             }});
        Add({"\"Exportar\"", [] { return MenuWindowOfLevel(0) != nullptr; },
             [this, k] {
                 if (k == 0) Screenshot("10-menu.png");
                 InjectKeyStroke(VK_DOWN);
                 InjectKeyStroke(VK_RETURN);
             }});
        Add({std::string("exportacion.") + formato.extension + " is written",
             [fichero] { return MainFormReady() && std::filesystem::exists(fichero); },
             [this, fichero] {
                 SetSaveDialogAnswer(nullptr);
                 const auto size = std::filesystem::file_size(fichero);
                 if (size == 0) Fail(fichero + " is empty");
                 Note("  " + std::to_string(size) + " bytes");
             }});
    }
}

// "Imprimir": with no printer the job is a PDF in QV_PRINT_DIR, which scripts/demo points at
// the run's folder.
void TDemoDriver::PlanImprimir() {
    Add({"\"Imprimir\"", [] { return MainFormReady(); }, [this] { Click(ControlOf(MainForm(), u"cxButton3")); }});
    Add({"the log is printed to a PDF", [this] { return MainFormReady() && HayPdf(folder_); },
         [this] { Screenshot("11-final.png"); }});
}

void TDemoDriver::PlanDeclaration() {
    PlanConnect();
    PlanConsulta();
    PlanValidar();
    PlanFichero();
    PlanExportar();
    PlanImprimir();
    Add({"close the main form", [] { return MainFormReady(); },
         [] { PostMessage(MainForm()->Handle(), WM_CLOSE, 0, 0); }});
}
