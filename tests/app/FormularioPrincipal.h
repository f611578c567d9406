#pragma once
// The main form as its tests drive it over the stand-in's listener in direct mode: made and
// shown as the program does, its buttons clicked and its editors typed into through injected
// input, "Conectar" answered on the connection form, message boxes answered through the
// platform's hook and kept, and the controls read back.
#include "AppStandIn.h"
#include "ErpEsperado.h"
#include "FrmMainEsquemasControles.h"
#include "PulsaGeneraSoporte.h"

#include "platform/ui/Forms.h"
#include "platform/win/Input.h"
#include "tests/support/AwaitCondition.h"
#include "tests/support/ServerAnswerWait.h"
#include "tests/support/ServerSafetyNet.h"

#include <cmath>
#include <string>
#include <vector>

// The error box as the program shows it: a modal window of its own over the main window, which
// it disables while its loop runs. It is closed by a close posted to it as it opens, so its loop
// first takes whatever the queue held before it (what the wait gave back for after the call).
inline Integer CajaModalReal() {
    auto* caja = new TForm(nullptr);
    caja->SetCaption(u"Quilvaro");
    caja->SetBounds(100, 100, 300, 120);
    PostMessage(caja->Handle(), WM_CLOSE, 0, 0);
    caja->ShowModal();
    caja->Free();
    return IDOK;
}

// The point of the close button the platform draws in the window's caption, found by asking
// the window what lies at each point of its top edge.
inline TPoint BotonCerrarDelTitulo(HWND ventana) {
    TRect r;
    GetWindowRect(ventana, &r);
    for (Integer y = r.Top; y < r.Top + 40; ++y)
        for (Integer x = r.Right - 1; x > r.Right - 80; --x)
            if (SendMessage(ventana, WM_NCHITTEST, 0, MAKELPARAM(x, y)) == HTCLOSE) return TPoint{x - 2, y + 2};
    ADD_FAILURE() << "the window shows no close button";
    return TPoint{};
}

class FrmMainEsquemasTest : public AppStandInTest {
protected:
    void SetUp() override {
        AppStandInTest::SetUp();
        DMEsquema = datos.get();
        // As the program has it: a connection form made at start-up, alive while "Conectar"
        // makes another.
        inicio = new TFrmConexion(Application);
        FrmConexion = inicio;
        previous = SetMessageBoxAnswer([this](const TMessageBoxRequest& r) {
            boxes.push_back({r.Text, Focused()});
            return IDOK;
        });
    }
    void TearDown() override {
        Cierra();
        inicio->Free();
        FrmConexion = nullptr;
        SetMessageBoxAnswer(previous);
        DMEsquema = nullptr;
        AppStandInTest::TearDown();
    }

    // The main form made and shown as the program does; its start-up connect looks in the
    // test's folder.
    void Abre() {
        form = new TFrmMainEsquemas(Application);
        form->CarpetaInicio = Folder();
        form->Show();
        Application->ProcessMessages();
    }
    void Cierra() {
        if (form) form->Free();
        form = nullptr;
        Application->ProcessMessages();
    }

    TControl* Control(const Char* name) const { return dynamic_cast<TControl*>(form->FindComponent(name)); }
    bool Visible(const Char* name) const { return Control(name)->Visible(); }
    bool Enabled(const Char* name) const { return Control(name)->Enabled(); }
    String Caption(const Char* name) const { return Control(name)->Caption(); }

    // The editor that has the focus (an editor's inner edit counts as the editor).
    String Focused() const {
        if (!form) return String();
        TWinControl* c = FindControl(GetFocus());
        while (c && c->Owner() != form) c = c->Parent();
        return c ? c->Name() : String();
    }

    static void Click(TControl* control) {
        const TPoint at = control->ClientToScreen(TPoint{control->Width() / 2, control->Height() / 2});
        InjectMouseMove(at);
        InjectMouseButton(VK_LBUTTON, true, at);
        InjectMouseButton(VK_LBUTTON, false, at);
        Application->ProcessMessages();
    }
    void Click(const Char* name) { Click(Control(name)); }

    // "Genera Sop. Magnético": the file form, if it opens, is cancelled at once. Answers whether
    // it opened.
    bool PulsaGeneraSoporteYCancela() {
        return PulsaGeneraSoporte([this] { Click(u"cxButton1"); });
    }

    // "Conectar": the connection form opens with the registry's values (the layout's schema and
    // password, this listener, direct mode); once it is active its button Boton is clicked, and
    // "Cancelar" after each message box it shows. Answers how it closed.
    // With porManejador the handler of "Conectar" runs as the button would run it, also while the
    // button is disabled (the form connected).
    TModalResult ConectaConFormulario(const TValoresConexion& valores, const Char* boton = u"cxButton1",
                                      bool porManejador = false) {
        TValoresConexion guardados = valores;
        RegistroConexion(true, guardados);
        TModalResult resultado = mrNone;
        bool pulsado = false;
        size_t cajas = boxes.size();
        qv::test::HangWatch watch("the connection form to close");
        Application->SetOnIdle([&](TObject*, bool& Done) {
            Done = false;
            TFrmConexion* conexion = FrmConexion == inicio ? nullptr : FrmConexion;
            if (!conexion) return;
            if (watch.Expired()) conexion->SetModalResult(mrAbort);
            if (!conexion->Active()) return;
            if (!pulsado) {
                pulsado = true;
                EXPECT_EQ(conexion->Caption(), u"Conectar");
                conexion->SetOnClose([&resultado, conexion](TObject*, TCloseAction&) { resultado = conexion->ModalResult(); });
                Click(dynamic_cast<TControl*>(conexion->FindComponent(boton)));
            } else if (boxes.size() > cajas) {
                cajas = boxes.size();
                Click(dynamic_cast<TControl*>(conexion->FindComponent(u"cxButton2")));
            }
        });
        if (porManejador) {
            // A failure of the handler reaches the user as it does from a click.
            try {
                form->BtnConectarClick(Control(u"BtnConectar"));
            } catch (...) {
                Application->HandleException(form);
            }
        } else {
            Click(u"BtnConectar");
        }
        Application->SetOnIdle(nullptr);
        EXPECT_TRUE(watch.Verdict());
        EXPECT_EQ(FrmConexion, inicio) << "the form of \"Conectar\" is freed; the start-up one stays";
        EXPECT_EQ(inicio->Name(), u"FrmConexion");
        return resultado;
    }
    TModalResult ConectaConFormulario(const SampleLayout& l) {
        return ConectaConFormulario(Valores(l.schema, l.password));
    }
    // The waits for a server that falls silent after the connect (its answer to a call's break,
    // the logoff, "Desconectar"'s own of a second) shortened on the connected session, which
    // connected with the settings' usual wait: the rows about those waits stay short, and their
    // connects never reach a time-out on a loaded machine.
    void AcortaEspera() {
        qv::test::SetServerAnswerWait(*datos->SesionOracle, qv::test::SilentServerWaitMs);
        datos->EsperaConexion = 1;
    }

    void TypeDigits(const Char* name, const std::string& digits) {
        auto* editor = dynamic_cast<TWinControl*>(Control(name));
        editor->SetFocus();
        Application->ProcessMessages();
        InjectKeyStroke(VK_HOME);
        InjectKey(VK_SHIFT, true);
        InjectKeyStroke(VK_END);
        InjectKey(VK_SHIFT, false);
        InjectKeyStroke(VK_DELETE);
        for (char c : digits) InjectKeyStroke(static_cast<WORD>(c == '.' ? VK_OEM_PERIOD : c));
        Application->ProcessMessages();
    }

    // Ticks the VAT types of the choice in the list, sets the months and the direction boxes in
    // their controls; the threshold is typed when it is not the form's own.
    void Elige(const Choice& choice, Integer checkS, Integer checkR) {
        const TEstadoMainEsquemas& e = form->Estado();
        for (Integer i = 0; i < e.ListaImpuestos.Count(); ++i) {
            const std::string code = StringToUtf8(e.ListaImpuestos.Get(i));
            const bool ticked =
                e.bTratImpuestos ? choice.treatments.count(std::stoll(code)) > 0 : choice.kinds.count(code) > 0;
            MarcaTipo(form, i, ticked ? 1 : 0);
        }
        PonMes(form, u"DesdeMes", choice.fromMonth);
        PonMes(form, u"HastaMes", choice.toMonth);
        PonMarca(form, u"CheckS", checkS);
        PonMarca(form, u"CheckR", checkR);
        if (std::llround(ImporteDe(form) * 100) != choice.thresholdCents) {
            const std::string euros = std::to_string(choice.thresholdCents / 100);
            const std::string cents = std::to_string(100 + choice.thresholdCents % 100).substr(1);
            TypeDigits(u"EditImporte", euros + "." + cents);
        }
    }

    void ExpectDesconectado(const std::string& what) {
        EXPECT_TRUE(Enabled(u"BtnConectar")) << what;
        EXPECT_FALSE(Enabled(u"BtnDesconectar")) << what;
        EXPECT_FALSE(Visible(u"PanelDatos")) << what;
        EXPECT_EQ(Caption(u"PanelConexion"), u"No conectado") << what;
        EXPECT_EQ(Caption(u"PanelVersion"), u"") << what;
    }

    void ExpectConectado(const SampleLayout& l) {
        EXPECT_FALSE(Enabled(u"BtnConectar")) << l.layout;
        EXPECT_TRUE(Enabled(u"BtnDesconectar")) << l.layout;
        EXPECT_TRUE(Visible(u"PanelDatos")) << l.layout;
        EXPECT_FALSE(Visible(u"PanelErrores")) << l.layout;
        EXPECT_EQ(Caption(u"PanelConexion"), u"Conectado a " + Here() + u". Esquema: " + Utf8ToString(l.schema));
        EXPECT_EQ(StringToUtf8(Caption(u"PanelVersion")), l.layout);
    }

    struct Box {
        String text;
        String focused;
    };
    std::vector<Box> boxes;
    TMessageBoxAnswer previous;
    TFrmMainEsquemas* form = nullptr;
    TFrmConexion* inicio = nullptr;
};

