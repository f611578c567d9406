// The demo's road through the declaration: connect with the stored settings, pick the period
// and the company, tick the VAT types, "Consultar", "Validar", "Genera Sop. Magnético" and
// "Exportar" in every format, then close the main form.
#include "app/demo/DemoDriver.h"

#include "platform/rtl/CodePage.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Forms.h"
#include "platform/win/Messages.h"

void TDemoDriver::PlanDeclaration() {
    Add({"the main form is shown", [] { return MainForm() && MainForm()->Visible(); },
         [this] { Shoot("01-principal.png", MainForm()); }});
    Add({"\"Conectar\"", [this] { return ControlOf(MainForm(), u"BtnConectar")->Enabled(); },
         [this] { Click(ControlOf(MainForm(), u"BtnConectar")); }});
    Add({"the connection form shows the stored settings; \"Aceptar\"", [] { return ActiveFormOf(u"TFrmConexion"); },
         [this] {
             TCustomForm* form = ActiveFormOf(u"TFrmConexion");
             Shoot("02-conectar.png", form);
             Click(ControlOf(form, u"cxButton1"));
         }});
    Add({"connected: the data panel shows",
         [this] { return !VisibleFormOf(u"TFrmConexion") && ControlOf(MainForm(), u"PanelDatos")->Visible(); },
         [this] {
             if (!boxes_.empty()) Fail("the connection was refused: " + boxes_.back());
             Shoot("03-conectado.png", MainForm());
         }});
    Add({"close the main form", nullptr, [] { PostMessage(MainForm()->Handle(), WM_CLOSE, 0, 0); }});
}
