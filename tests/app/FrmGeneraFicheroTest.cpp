// The file form as the user meets it: shown modally over a result that "Consultar" filled from
// the stand-in, typed into and clicked through injected input, its folder picked in the
// folder dialog, its message boxes answered through the platform's hook; the file it writes
// compared byte for byte with the one the test builds itself; and its look against a
// reference picture.
#include "AppStandIn.h"
#include "EntradaFormulario.h"
#include "ErpEsperado.h"
#include "FormularioEditores.h"

#include "platform/ui/AppEvnts.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "tests/platform/display/XServerSession.h"
#include "tests/support/ReferenceImage.h"
#include "tests/support/AwaitCondition.h"

#include <chrono>
#include <fstream>
#include <iterator>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

class FrmGeneraFicheroTest : public AppStandInTest, protected EntradaFormulario {
protected:
    void SetUp() override {
        AppStandInTest::SetUp();
        DMEsquema = datos.get();
        previous = SetMessageBoxAnswer([this](const TMessageBoxRequest& r) {
            boxes.push_back({r.Text, Focused(), r.Kind, r.Buttons, Screen->Cursor()});
            if (onBox) onBox();
            return IDOK;
        });
    }
    void TearDown() override {
        SetMessageBoxAnswer(previous);
        DMEsquema = nullptr;
        AppStandInTest::TearDown();
    }

    // "Consultar" over every VAT type of the layout's first company; answers that company.
    SampleCompany Consulta(const char* name) {
        const SampleLayout& l = erp->Layout(name);
        Conecta(l);
        for (TTipoIva& tipo : estado->ListaTiposIva) tipo.Marcado = true;
        estado->Consulta();
        return LatestCompanies(l).front();
    }
    static std::string ReadFile(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    // As "Genera Sop. Magnético" does it: a fresh form owned by the application with the
    // declaration's fields, captioned, shown modally and freed. The work runs once the form is
    // active; the folder script once the folder dialog it opens is.
    TModalResult Pide(const SampleCompany& c, const std::function<void(TForm*)>& work,
                      const std::function<void(TCustomForm*)>& carpeta = nullptr) {
        auto* form = new TFrmGeneraFichero(Application);
        current = form;
        form->nPERIODO = Integer(c.periodo);
        form->CIF = Utf8ToString(c.cif);
        form->DESEMP = Utf8ToString(c.name);
        form->SinNif = estado->ContextoSinNif();
        form->SetCaption(u"Generar soporte magnético 347");
        bool activated = false, done = false, browsed = false;
        form->SetOnActivate([&activated](TObject*) { activated = true; });
        // A form the input failed to close would hold the test forever (past the safety net of a
        // hang it is aborted and the test fails). The idle handler is an
        // application-events component's: the folder dialog's tree takes the application's
        // idle event over through one of its own.
        qv::test::HangWatch watch("the file form to close");
        TApplicationEvents idle(nullptr);
        idle.SetOnIdle([&, form](TObject*, bool& Done) {
            Done = false;
            if (activated && !done) {
                done = true;
                work(form);
            }
            TCustomForm* dlg = VentanaCarpeta(form, u"AbrirCarpeta");
            if (dlg && !browsed && Screen->ActiveForm() == dlg) {
                browsed = true;
                if (carpeta) carpeta(dlg);
                if (dlg->ModalResult() == mrNone) dlg->SetModalResult(mrAbort);
            }
            if (watch.Expired()) {
                if (dlg) dlg->SetModalResult(mrAbort);
                form->SetModalResult(mrAbort);
            }
        });
        TModalResult result = form->ShowModal();
        idle.SetOnIdle(nullptr);
        EXPECT_TRUE(watch.Verdict());
        current = nullptr;
        shown = form->Declarante();
        folderText = Control(form, u"EditDirectorio")->Text();
        form->Free();
        Application->ProcessMessages();
        return result;
    }

    // The ellipsis button sits at the right end of the folder field.
    static void Ellipsis(TComponent* form) {
        TControl* c = Control(form, u"EditDirectorio");
        ClickAt(c, c->Width() - 8, c->Height() / 2);
    }
    String Carpeta() const { return Utf8ToString(folder.string()); }
    std::filesystem::path Fichero() const { return folder / "347.TXT"; }

    struct Box {
        String text;
        String focused;
        TMsgDlgType kind;
        std::vector<Integer> buttons;
        TCursor cursor;
    };
    std::vector<Box> boxes;
    std::function<void()> onBox;
    TFrmGeneraFichero* current = nullptr;
    TMessageBoxAnswer previous;
    TDatosDeclarante shown;
    String folderText;
};

TEST_F(FrmGeneraFicheroTest, DesignedControls) {
    const SampleCompany c = Consulta("BELMIRA");
    std::vector<std::string> order, back;
    EXPECT_EQ(Pide(c,
                   [&](TForm* f) {
                       EXPECT_EQ(f->BorderIcons(), TBorderIcons{biSystemMenu});
                       EXPECT_EQ(f->Position(), poScreenCenter);
                       EXPECT_EQ(f->Caption(), u"Generar soporte magnético 347");
                       EXPECT_EQ(Control(f, u"Label1")->Caption(), u"Directorio del fichero:");
                       EXPECT_EQ(Control(f, u"Label2")->Caption(), u"Nombre persona contacto");
                       EXPECT_EQ(Control(f, u"Label3")->Caption(), u"Teléfono de contacto");
                       EXPECT_EQ(Control(f, u"cxButton1")->Caption(), u"Generar");
                       EXPECT_EQ(Control(f, u"cxButton2")->Caption(), u"Cancelar");
                       EXPECT_EQ(Control(f, u"EditDirectorio")->Text(), u"/") << "the file system's root";
                       EXPECT_TRUE(BotonPuntosPorDefecto(f, u"EditDirectorio"));
                       EXPECT_EQ(LongitudMaxima(f, u"EditPersona"), 40);
                       EXPECT_EQ(LongitudMaxima(f, u"EditTelefono"), 9);
                       EXPECT_FALSE(MuestraFicheros(f, u"AbrirCarpeta")) << "folders only";
                       EXPECT_EQ(Focused(), u"EditDirectorio");
                       for (int i = 0; i < 4; ++i) {
                           order.push_back(StringToUtf8(Focused()));
                           InjectKeyStroke(VK_TAB);
                           Application->ProcessMessages();
                       }
                       // Shift+Tab walks back from the last button over every editor.
                       for (int i = 0; i < 4; ++i) {
                           InjectKey(VK_SHIFT, true);
                           InjectKeyStroke(VK_TAB);
                           InjectKey(VK_SHIFT, false);
                           Application->ProcessMessages();
                           back.push_back(StringToUtf8(Focused()));
                       }
                       // A telephone longer than nine characters cannot be typed; the contact
                       // name stops at forty.
                       TypeInto(f, u"EditTelefono", "9123456789");
                       TypeInto(f, u"EditPersona", std::string(45, 'a'));
                       Application->ProcessMessages();
                       InjectKeyStroke(VK_ESCAPE);
                   }),
              mrCancel);
    EXPECT_EQ(order, (std::vector<std::string>{"EditDirectorio", "EditPersona", "EditTelefono", "cxButton1"}));
    EXPECT_EQ(back, (std::vector<std::string>{"cxButton1", "EditTelefono", "EditPersona", "EditDirectorio"}));
    EXPECT_EQ(shown.Telefono, u"912345678");
    EXPECT_EQ(shown.Persona, String(40, u'a'));
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(std::filesystem::exists(Fichero()));
}

// Each refusal shows its message (or none for an empty folder), puts the focus where it says,
// restores the cursor, keeps the form open and writes nothing.
TEST_F(FrmGeneraFicheroTest, GenerarRefusesUntilTheFieldsAreComplete) {
    const SampleCompany c = Consulta("BELMIRA");
    const std::string missing = StringToUtf8(Carpeta()) + "/no-existe";
    const std::string bloqueada = StringToUtf8(Carpeta()) + "/bloqueada/";
    std::filesystem::create_directories(folder / "bloqueada" / "347.TXT");
    const String noCreado =
        u"No se pudo escribir el fichero \"" + Utf8ToString(bloqueada) + u"347.TXT\": ese nombre es el de una carpeta.";
    struct Case {
        const char* what;
        std::string carpeta, persona, telefono;
        const Char* message;  // null: no box
        const Char* focused;
        std::string folderAfter;
    } const cases[] = {
        {"no folder", "", "Ana", "900000000", nullptr, u"", ""},
        {"no contact", "/", "", "900000000", u"Debe indicar el Nombre persona contacto.", u"EditPersona", "/"},
        {"no telephone", "/", "Ana", "", u"Debe indicar un Teléfono de contacto.", u"EditTelefono", "/"},
        {"no contact nor telephone", "/", "", "", u"Debe indicar el Nombre persona contacto.", u"EditPersona", "/"},
        {"folder missing", missing, "Ana", "900000000", u"El Directorio no existe.", u"cxButton1", missing + "/"},
        // A folder named like the file stands where the file should go: it cannot be created.
        {"file not created", bloqueada, "Ana", "900000000", noCreado.c_str(), u"cxButton1", bloqueada},
    };
    for (const Case& k : cases) {
        boxes.clear();
        onBox = nullptr;
        bool stillOpen = false;
        EXPECT_EQ(Pide(c,
                       [&](TForm* f) {
                           TypeInto(f, u"EditDirectorio", k.carpeta);
                           TypeInto(f, u"EditPersona", k.persona);
                           TypeInto(f, u"EditTelefono", k.telefono);
                           Click(f, u"cxButton1");
                           Application->ProcessMessages();
                           stillOpen = f->ModalResult() == mrNone;
                           Click(f, u"cxButton2");
                       }),
                  mrCancel)
            << k.what;
        EXPECT_TRUE(stillOpen) << k.what;
        if (k.message) {
            ASSERT_EQ(boxes.size(), 1u) << k.what;
            EXPECT_EQ(boxes[0].text, k.message) << k.what;
            EXPECT_EQ(boxes[0].focused, k.focused) << k.what;
            EXPECT_EQ(boxes[0].cursor, crDefault) << k.what;
        } else {
            EXPECT_TRUE(boxes.empty()) << k.what;
        }
        EXPECT_EQ(StringToUtf8(folderText), k.folderAfter) << k.what << ": the delimiter stays added";
        EXPECT_FALSE(std::filesystem::exists(Fichero())) << k.what;
    }
    EXPECT_TRUE(std::filesystem::is_directory(folder / "bloqueada" / "347.TXT"));
}

// The ellipsis opens the folder dialog on folders only; Cancel keeps the field, OK puts the
// chosen folder in it.
TEST_F(FrmGeneraFicheroTest, TheFolderComesFromTheFolderDialog) {
    const SampleCompany c = Consulta("BELMIRA");
    std::filesystem::create_directories(folder / "salida");
    const String salida = Carpeta() + u"/salida";
    struct Case {
        const char* what;
        bool ok;  // the dialog's button pressed: OK or Cancel
        String expected;
    } const cases[] = {{"cancelled", false, u"/"}, {"chosen", true, salida}};
    for (const Case& k : cases) {
        String selected;
        bool opened = false;
        EXPECT_EQ(Pide(
                      c,
                      [&](TForm* f) {
                          CarpetaInicial(f, u"AbrirCarpeta", salida);
                          Ellipsis(f);
                          Application->ProcessMessages();
                          InjectKeyStroke(VK_ESCAPE);
                      },
                      [&](TCustomForm*) {
                          opened = true;
                          selected = CarpetaSeleccionada(current, u"AbrirCarpeta");
                          TControl* button = BotonCarpeta(current, u"AbrirCarpeta", k.ok);
                          ClickAt(button, button->Width() / 2, button->Height() / 2);
                          Application->ProcessMessages();
                      }),
                  mrCancel)
            << k.what;
        EXPECT_TRUE(opened) << k.what;
        EXPECT_EQ(selected, salida) << k.what;
        EXPECT_EQ(folderText, k.expected) << k.what;
    }
    EXPECT_TRUE(boxes.empty());
}

// "Generar" with a folder picked in the dialog: the file of the form's fields and the rows of
// DATOS, equal to the one the test builds; the success box; the OK result.
TEST_F(FrmGeneraFicheroTest, GenerarWritesTheDeclarationFile) {
    struct Case {
        const char* layout;
    } const cases[] = {{"BELMIRA"}, {"V19"}};
    for (const Case& k : cases) {
        const SampleCompany c = Consulta(k.layout);
        std::filesystem::remove(Fichero());
        boxes.clear();
        onBox = nullptr;
        EXPECT_EQ(Pide(
                      c,
                      [&](TForm* f) {
                          CarpetaInicial(f, u"AbrirCarpeta", Carpeta());
                          Ellipsis(f);
                          Application->ProcessMessages();
                          TypeInto(f, u"EditPersona", "Ana Lopez-Soto");
                          TypeInto(f, u"EditTelefono", "953123456");
                          Click(f, u"cxButton1");
                      },
                      [](TCustomForm*) {
                          InjectKeyStroke(VK_RETURN);
                          Application->ProcessMessages();
                      }),
                  mrOk)
            << k.layout;
        ASSERT_EQ(boxes.size(), 1u) << k.layout;
        EXPECT_EQ(boxes[0].text, u"Fichero Generado correctamente") << k.layout;
        EXPECT_EQ(boxes[0].kind, mtInformation) << k.layout;
        EXPECT_EQ(boxes[0].buttons, std::vector<Integer>{IDOK}) << k.layout;
        EXPECT_EQ(boxes[0].cursor, crDefault) << k.layout;
        EXPECT_EQ(folderText, Carpeta() + u"/") << k.layout;
        const std::vector<Row> rows = Expected(erp->Layout(k.layout), c, EveryType);
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(ReadFile(Fichero()), ExpectedFile(c, "Ana Lopez-Soto", "953123456", rows))
            << k.layout;
        EXPECT_EQ(datos->DATOS->RecNo(), 1) << k.layout;
    }
}

// The same road on a private X server: the clicks and keys come from the server (XTest) and
// reach the form through the display, as a user's do.
TEST_F(FrmGeneraFicheroTest, AnEmptyContactOnTheXDisplayIsRefused) {
    const SampleCompany c = Consulta("BELMIRA");
    XServerSession x;
    if (!x.ServerStarted()) GTEST_SKIP() << "Xvfb is not available";
    ASSERT_TRUE(x.Ready());

    auto serverClick = [&x](TComponent* f, const Char* name) { return x.Click(Control(f, name)); };
    bool sent = false;
    onBox = [&] { serverClick(current, u"cxButton2"); };
    const TModalResult result = Pide(c, [&](TForm* f) {
        if (!x.Mapped(f->Handle())) return;
        sent = serverClick(f, u"EditTelefono") && x.Until([] { return Focused() == u"EditTelefono"; });
        sent = sent && x.Type("953123456");
        sent = sent && x.Until([f] { return dynamic_cast<TFrmGeneraFichero*>(f)->Declarante().Telefono == u"953123456"; }) &&
               serverClick(f, u"cxButton1");
    });
    x.Close();

    ASSERT_TRUE(sent) << "the server took the input";
    EXPECT_EQ(result, mrCancel);
    EXPECT_EQ(shown.Telefono, u"953123456");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, u"Debe indicar el Nombre persona contacto.");
    EXPECT_EQ(boxes[0].focused, u"EditPersona");
    EXPECT_FALSE(std::filesystem::exists(Fichero()));
}

TEST_F(FrmGeneraFicheroTest, LooksAsDesigned) {
    auto* form = new TFrmGeneraFichero(Application);
    form->SetCaption(u"Generar soporte magnético 347");
    form->Show();
    Application->ProcessMessages();
    EXPECT_TRUE(WindowMatchesReference(form->Handle(), "app/references/generafichero.png", 40, 0.01));
    form->Free();
    Application->ProcessMessages();
}

}  // namespace
