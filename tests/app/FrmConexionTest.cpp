// The connection form as the user meets it: shown modally over the stand-in's listener in
// direct mode, typed into and clicked through injected input, its message boxes answered
// through the platform's hook; and its look against a reference picture. The editors' headers
// and the data-access headers do not meet in one source, so the controls are reached by name.
#include "AppStandIn.h"
#include "EntradaFormulario.h"

#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "platform/win/Input.h"
#include "tests/platform/display/XServerSession.h"
#include "tests/support/ReferenceImage.h"
#include "tests/support/AwaitCondition.h"

#include <chrono>
#include <functional>
#include <thread>
#include <string>
#include <vector>

namespace {

class FrmConexionTest : public AppStandInTest, protected EntradaFormulario {
protected:
    void SetUp() override {
        AppStandInTest::SetUp();
        DMEsquema = datos.get();
        previous = SetMessageBoxAnswer([this](const TMessageBoxRequest& r) {
            boxes.push_back({r.Text, Focused()});
            if (onBox) onBox();
            return IDOK;
        });
    }
    void TearDown() override {
        SetMessageBoxAnswer(previous);
        DMEsquema = nullptr;
        AppStandInTest::TearDown();
    }

    // As "Conectar" does it: a fresh form owned by the application, captioned, shown modally
    // and freed; the work runs once the form is active.
    TModalResult Pide(const std::function<void(TFrmConexion*)>& work) {
        auto* form = new TFrmConexion(Application);
        current = form;
        form->SetCaption(u"Conectar");
        // The work runs once, when the shown and activated form first goes idle (the focus
        // is then where the form put it); the form is activated again after each message box.
        bool activated = false, done = false;
        form->SetOnActivate([&activated](TObject*) { activated = true; });
        // A form the input failed to close would hold the test forever: past the safety net of a
        // hang it is aborted and the test fails.
        qv::test::HangWatch watch("the connection form to close");
        Application->SetOnIdle([&work, &activated, &done, &watch, form](TObject*, bool& Done) {
            Done = false;
            if (activated && !done) {
                done = true;
                work(form);
            }
            if (watch.Expired()) form->SetModalResult(mrAbort);
        });
        TModalResult result = form->ShowModal();
        Application->SetOnIdle(nullptr);
        EXPECT_TRUE(watch.Verdict());
        current = nullptr;
        shown = form->Valores();
        form->Free();
        Application->ProcessMessages();
        return result;
    }
    static TWinControl* Control(TFrmConexion* form, const Char* name) {
        return dynamic_cast<TWinControl*>(form->FindComponent(name));
    }
    static String CaptionOf(TFrmConexion* form, const Char* name) {
        return dynamic_cast<TControl*>(form->FindComponent(name))->Caption();
    }
    static bool VisibleOf(TFrmConexion* form, const Char* name) {
        return dynamic_cast<TControl*>(form->FindComponent(name))->Visible();
    }
    static void Guarda(TValoresConexion valores) { RegistroConexion(true, valores); }
    static TValoresConexion Registro() {
        TValoresConexion leidos;
        RegistroConexion(false, leidos);
        return leidos;
    }

    struct Box {
        String text;
        String focused;
    };
    std::vector<Box> boxes;
    std::function<void()> onBox;
    TFrmConexion* current = nullptr;
    TMessageBoxAnswer previous;
    TValoresConexion shown;
};

TEST_F(FrmConexionTest, DesignedControlsAndTheRegistryReadWhenMade) {
    Guarda(TValoresConexion{u"srv:1521:ORCL", u"tigre", u"EMPRESA", true});
    std::vector<std::string> order;
    EXPECT_EQ(Pide([&](TFrmConexion* f) {
                  EXPECT_EQ(f->BorderStyle(), bsSingle);
                  EXPECT_EQ(f->BorderIcons(), TBorderIcons{biSystemMenu});
                  EXPECT_EQ(f->Position(), poScreenCenter);
                  EXPECT_EQ(f->Caption(), u"Conectar");
                  EXPECT_EQ(Focused(), u"EditEsquema") << "the schema is where the user starts";
                  EXPECT_EQ(CaptionOf(f, u"Label1"), u"Esquema");
                  EXPECT_EQ(CaptionOf(f, u"Label2"), u"Clave");
                  EXPECT_EQ(CaptionOf(f, u"Label3"), u"Conexión");
                  EXPECT_EQ(CaptionOf(f, u"EditDirecta"), u"Conexión Directa");
                  EXPECT_FALSE(VisibleOf(f, u"_EditUsuario"));
                  EXPECT_FALSE(VisibleOf(f, u"Label4"));
                  EXPECT_EQ(CaptionOf(f, u"cxButton1"), u"Aceptar");
                  EXPECT_EQ(CaptionOf(f, u"cxButton2"), u"Cancelar");
                  // Tab walks schema, password, server, direct switch, then the buttons.
                  for (int i = 0; i < 5; ++i) {
                      order.push_back(StringToUtf8(Focused()));
                      InjectKeyStroke(VK_TAB);
                      Application->ProcessMessages();
                  }
                  InjectKeyStroke(VK_ESCAPE);
              }),
              mrCancel);
    EXPECT_EQ(order, (std::vector<std::string>{"EditEsquema", "EditClave", "EditConexion", "EditDirecta", "cxButton1"}));
    // The values of the registry, the password unmasked.
    EXPECT_EQ(shown.Esquema, u"EMPRESA");
    EXPECT_EQ(shown.Clave, u"tigre");
    EXPECT_EQ(shown.Servidor, u"srv:1521:ORCL");
    EXPECT_TRUE(shown.Directa);
    EXPECT_TRUE(boxes.empty());
}

// Tab and Shift+Tab walk every control of the form in both directions and round the ends; an
// editor whose inner edit holds the focus is left either way, never re-entered.
TEST_F(FrmConexionTest, TabAndShiftTabWalkTheFormBothWays) {
    const std::vector<std::string> tabOrder{"EditEsquema", "EditClave", "EditConexion", "EditDirecta", "cxButton1",
                                            "cxButton2"};
    std::vector<std::string> forward, backward;
    EXPECT_EQ(Pide([&](TFrmConexion*) {
                  forward.push_back(StringToUtf8(Focused()));
                  for (std::size_t i = 0; i < tabOrder.size(); ++i) {
                      InjectKeyStroke(VK_TAB);
                      Application->ProcessMessages();
                      forward.push_back(StringToUtf8(Focused()));
                  }
                  for (std::size_t i = 0; i <= tabOrder.size(); ++i) {
                      InjectKey(VK_SHIFT, true);
                      InjectKeyStroke(VK_TAB);
                      InjectKey(VK_SHIFT, false);
                      Application->ProcessMessages();
                      backward.push_back(StringToUtf8(Focused()));
                  }
                  InjectKeyStroke(VK_ESCAPE);
              }),
              mrCancel);
    std::vector<std::string> expectedForward = tabOrder;
    expectedForward.push_back(tabOrder.front());
    EXPECT_EQ(forward, expectedForward);
    // From the schema (where Tab came round to) back over the end to the first control.
    std::vector<std::string> expectedBackward(tabOrder.rbegin(), tabOrder.rend());
    expectedBackward.push_back(tabOrder.back());
    EXPECT_EQ(backward, expectedBackward);
}

// Each failure shows its message, puts the focus where it says, keeps the form open (Escape
// then closes it) and leaves the registry as it was.
TEST_F(FrmConexionTest, AceptarRefusesAndReportsWithoutSaving) {
    const SampleLayout& belmira = erp->Layout("BELMIRA");
    const TValoresConexion guardados = Valores(belmira.schema, belmira.password);
    struct Case {
        const char* what;
        const Char* clear;       // the field emptied first, if any
        std::string password;    // typed over the stored password when not empty
        std::string schema;      // typed over the stored schema when not empty
        const Char* message;
        const Char* focused;     // where the focus is when the box shows
        bool connected;
    } const cases[] = {
        {"no server", u"EditConexion", "", "", u"Debe indicar Conexión.", u"EditConexion", false},
        {"no password", u"EditClave", "", "", u"Debe indicar Clave.", u"EditClave", false},
        {"no schema", u"EditEsquema", "", "", u"Debe indicar Esquema.", u"EditEsquema", false},
        {"wrong password", nullptr, "otra", "", u"Datos de conexión incorrectos.", u"cxButton1", false},
        {"not an ERP schema", nullptr, "norte", "SRV_NORTE", u"NO ES UN ESQUEMA BLM/SARVENTO.", u"cxButton1", false},
    };
    for (const Case& c : cases) {
        Guarda(guardados);
        boxes.clear();
        onBox = [this] { Click(current, u"cxButton2"); };
        EXPECT_EQ(Pide([&](TFrmConexion* f) {
                      if (c.clear) Clear(f, c.clear);
                      if (!c.schema.empty()) {
                          Clear(f, u"EditEsquema");
                          Type(c.schema);
                      }
                      if (!c.password.empty()) {
                          Clear(f, u"EditClave");
                          Type(c.password);
                      }
                      Click(f, u"cxButton1");
                  }),
                  mrCancel)
            << c.what << ": the form stays open until cancelled";
        ASSERT_EQ(boxes.size(), 1u) << c.what;
        EXPECT_EQ(boxes[0].text, c.message) << c.what;
        EXPECT_EQ(boxes[0].focused, c.focused) << c.what;
        if (!c.password.empty()) {
            EXPECT_EQ(shown.Clave, Utf8ToString(c.password)) << c.what << ": typed as is";
        }
        EXPECT_EQ(datos->SesionOracle->Connected(), c.connected) << c.what;
        EXPECT_EQ(datos->VESQUEMA, u"") << c.what;
        const TValoresConexion registro = Registro();
        EXPECT_EQ(registro.Clave, guardados.Clave) << c.what << ": registry unchanged";
        EXPECT_EQ(registro.Esquema, guardados.Esquema) << c.what;
        EXPECT_EQ(registro.Servidor, guardados.Servidor) << c.what;
    }
}

// An accepted connect closes the form with OK and stores what was typed; the next form shows it.
TEST_F(FrmConexionTest, EnterConnectsInDirectModeAndStoresTheValues) {
    const SampleLayout& sarvento = erp->Layout("SARVENTO");
    Guarda(TValoresConexion{Here(), u"x", u"", false});
    EXPECT_EQ(Pide([&](TFrmConexion* f) {
                  Type(sarvento.schema);
                  InjectKeyStroke(VK_TAB);
                  Clear(f, u"EditClave");
                  Type(sarvento.password);
                  Click(f, u"EditDirecta");
                  Application->ProcessMessages();
                  Control(f, u"EditClave")->SetFocus();
                  InjectKeyStroke(VK_RETURN);
              }),
              mrOk);
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(datos->SesionOracle->Connected());
    EXPECT_TRUE(datos->SesionOracle->Options()->Direct());
    EXPECT_EQ(datos->VESQUEMA, Utf8ToString(sarvento.schema));
    EXPECT_EQ(datos->DameUsuario(), Utf8ToString(sarvento.schema));
    const TValoresConexion registro = Registro();
    EXPECT_EQ(registro.Esquema, Utf8ToString(sarvento.schema));
    EXPECT_EQ(registro.Clave, Utf8ToString(sarvento.password));
    EXPECT_EQ(registro.Servidor, Here());
    EXPECT_TRUE(registro.Directa);

    EXPECT_EQ(Pide([](TFrmConexion* f) { Click(f, u"cxButton2"); }), mrCancel);
    EXPECT_EQ(shown.Esquema, Utf8ToString(sarvento.schema));
    EXPECT_TRUE(shown.Directa);
}

TEST_F(FrmConexionTest, LooksAsDesigned) {
    Guarda(TValoresConexion{u"127.0.0.1:1521:ORCL", u"belmira", u"BELMIRA", true});
    auto* form = new TFrmConexion(Application);
    form->SetCaption(u"Conectar");
    form->Show();
    Application->ProcessMessages();
    EXPECT_TRUE(WindowMatchesReference(form->Handle(), "app/references/conexion.png", 40, 0.01));
    form->Free();
    Application->ProcessMessages();
}

// The same road on a private X server: the clicks and keys come from the server (XTest) and
// reach the form through the display, as a user's do.
TEST_F(FrmConexionTest, AWrongPasswordTypedOnTheXDisplayIsRefused) {
    XServerSession x;
    if (!x.ServerStarted()) GTEST_SKIP() << "Xvfb is not available";
    ASSERT_TRUE(x.Ready());
    const SampleLayout& belmira = erp->Layout("BELMIRA");
    Guarda(TValoresConexion{Here(), u"", Utf8ToString(belmira.schema), true});

    auto serverClick = [&x](TFrmConexion* f, const Char* name) {
        return x.Click(dynamic_cast<TControl*>(f->FindComponent(name)));
    };
    bool sent = false;
    onBox = [&] { serverClick(current, u"cxButton2"); };
    const TModalResult result = Pide([&](TFrmConexion* f) {
        if (!x.Mapped(f->Handle())) return;
        sent = serverClick(f, u"EditClave") && x.Until([] { return Focused() == u"EditClave"; });
        sent = sent && x.Type("otra");
        sent = sent && x.Until([f] { return f->Valores().Clave == u"otra"; }) && serverClick(f, u"cxButton1");
    });
    x.Close();

    ASSERT_TRUE(sent) << "the server took the input";
    EXPECT_EQ(result, mrCancel);
    EXPECT_EQ(shown.Clave, u"otra");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, u"Datos de conexión incorrectos.");
    EXPECT_FALSE(datos->SesionOracle->Connected());
    EXPECT_EQ(Registro().Clave, u"") << "the registry keeps what it had";
}

}  // namespace
