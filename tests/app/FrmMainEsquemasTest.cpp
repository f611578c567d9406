// The main form as the user meets it, over the stand-in's listener in direct mode: connected
// through its "Conectar" and the connection form, the selection lists, the parameters worked in
// their controls, "Consultar" filling the grid with its row colours, "Validar" showing the log,
// "Desconectar", the start-up connect from a settings file, and its look against a reference
// picture. Clicks and keys are injected input; message boxes are answered through the
// platform's hook. What DATOS and the log must hold is the tests' own computation.
#include "FormularioPrincipal.h"

#include "dataaccess/framework/REZevivoMonitor.h"
#include "dataaccess/oracle/OraDataSet.h"
#include "dataaccess/oracle/OraSQLMonitor.h"

#include "platform/display/Display.h"
#include "platform/ui/Forms.h"
#include "platform/win/Input.h"
#include "tests/platform/display/XServerSession.h"
#include "tests/support/ReferenceImage.h"
#include "tests/support/AwaitCondition.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <cmath>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<std::string> Utf8(const std::vector<String>& textos) {
    std::vector<std::string> out;
    for (const String& t : textos) out.push_back(StringToUtf8(t));
    return out;
}

std::vector<std::string> TiposEsperados(const SampleLayout& l) {
    if (l.layout != "V19")
        return {"NACIONALES", "INTRACOMUNITARIOS", "IMPORTACION-EXPORTACION", "ADQUISICIONES INTRACOMUNITARIAS",
                "OTRAS"};
    std::vector<std::string> tipos;
    for (const TaxTreatmentRow& r : l.treatments) tipos.push_back(r.description);
    return tipos;
}

TEST_F(FrmMainEsquemasTest, DesignedControlsWhileDisconnected) {
    Abre();
    EXPECT_EQ(form->Caption(), u"Quilvaro (2015)");
    EXPECT_EQ(form->Position(), poScreenCenter);
    ExpectDesconectado("at start");
    EXPECT_FALSE(Visible(u"PanelErrores"));
    struct Texto {
        const Char* control;
        const Char* caption;
    } const textos[] = {{u"BtnConectar", u"Conectar"},   {u"BtnDesconectar", u"Desconectar"},
                        {u"LabelImporte", u"Mayores de"}, {u"LabelDesdeMes", u"Desde el mes"},
                        {u"LabelHastaMes", u"Hasta el mes"}, {u"LabelTiposIva", u"Tipo de IVA"},
                        {u"CheckS", u"Soportadas"},       {u"CheckR", u"Repercutidas"},
                        {u"BtnConsultar", u"Consultar"},  {u"cxButton1", u"Genera Sop. Magnético"},
                        {u"cxButton2", u"Validar"},       {u"cxButton3", u"Imprimir"}};
    for (const Texto& t : textos) EXPECT_EQ(Caption(t.control), t.caption) << StringToUtf8(t.control);
    EXPECT_DOUBLE_EQ(ImporteDe(form), 3005.06);
    EXPECT_EQ(TextoImporteDe(form), u"3,005.06") << "the display format groups thousands";
    EXPECT_EQ(MesDe(form, u"DesdeMes"), 1);
    EXPECT_EQ(MesDe(form, u"HastaMes"), 12);
    EXPECT_EQ(MarcaDe(form, u"CheckS"), 1);
    EXPECT_EQ(MarcaDe(form, u"CheckR"), 1);
    // The status bar: the connection fills it, the layout pane keeps its 175 pixels at the right.
    TControl* version = Control(u"PanelVersion");
    TControl* conexion = Control(u"PanelConexion");
    EXPECT_EQ(version->Width(), 175);
    const TRect barra = version->Parent()->ClientRect();
    EXPECT_EQ(version->Left() + version->Width(), barra.Right);
    EXPECT_EQ(conexion->Left(), barra.Left);
    EXPECT_EQ(conexion->Left() + conexion->Width(), version->Left());
    EXPECT_TRUE(boxes.empty());
}

// Each layout through the form, as the user goes: connect, the lists, tick, "Consultar",
// the grid's colours, "Validar", "Desconectar".
TEST_F(FrmMainEsquemasTest, TheDeclarationRoadOfEachLayout) {
    Abre();
    for (const char* name : {"BELMIRA", "SARVENTO", "V19"}) {
        const SampleLayout& l = erp->Layout(name);
        ASSERT_EQ(ConectaConFormulario(l), mrOk) << name;
        ASSERT_TRUE(boxes.empty()) << name << ": " << StringToUtf8(boxes.front().text);
        ExpectConectado(l);

        std::vector<std::string> periodos;
        for (Int64 p : l.periods) periodos.push_back(std::to_string(p));
        EXPECT_EQ(Utf8(ItemsDe(form, u"EditPeriodo")), periodos) << name;
        EXPECT_EQ(IndiceDe(form, u"EditPeriodo"), Integer(periodos.size()) - 1) << name << ": the latest period";
        const std::vector<SampleCompany> empresas = LatestCompanies(l);
        std::vector<std::string> nombres;
        for (const SampleCompany& c : empresas) nombres.push_back(c.name);
        EXPECT_EQ(Utf8(ItemsDe(form, u"EditEmpresas")), nombres) << name;
        EXPECT_EQ(IndiceDe(form, u"EditEmpresas"), 0) << name;
        EXPECT_EQ(Utf8(TiposIvaDe(form)), TiposEsperados(l)) << name;
        EXPECT_EQ(MarcasDe(form), std::vector<Integer>(TiposEsperados(l).size(), 0)) << name << ": all unticked";

        Elige(EveryType, 1, 1);
        Click(u"BtnConsultar");
        EXPECT_TRUE(boxes.empty()) << name;
        const std::vector<Row> filas = Expected(l, empresas.front(), EveryType);
        ASSERT_FALSE(filas.empty()) << name;
        ExpectDatos(datos->DATOS, filas, name);
        // The first issued row made current scrolls it into view below the received ones: the
        // grid shows each row in its direction's colour.
        ASSERT_TRUE(datos->DATOS->Locate(u"TIPO_NUMFAC", u"R", {})) << name;
        Application->ProcessMessages();
        std::set<TColor> vistos;
        for (const TFondoFila& f : FondosFilas(form, 2)) {
            ASSERT_GE(f.Linea, 1);
            ASSERT_LE(f.Linea, Integer(filas.size()));
            const Row& r = filas[size_t(f.Linea - 1)];
            EXPECT_EQ(f.Fondo, r.tipo == "S" ? ColorSoportadas : ColorRepercutidas) << name << " LINEA " << f.Linea;
            vistos.insert(f.Fondo);
        }
        EXPECT_EQ(vistos.size(), 2u) << name << ": both directions on screen";

        Click(u"cxButton2");
        EXPECT_TRUE(Visible(u"PanelErrores")) << name;
        EXPECT_EQ(Utf8(LineasLog(form)), ExpectedLog(empresas.front(), filas)) << name;
        EXPECT_TRUE(boxes.empty()) << name;

        // Another company empties the result and hides the log.
        EligeItem(form, u"EditEmpresas", 1);
        EXPECT_EQ(datos->DATOS->RecordCount(), 0) << name;
        EXPECT_FALSE(Visible(u"PanelErrores")) << name;

        Click(u"BtnDesconectar");
        EXPECT_FALSE(datos->SesionOracle->Connected()) << name;
        ExpectDesconectado(name);
    }
}

// The parameters as the controls hold them reach the query: months, a typed threshold, the
// ticked types, and direction boxes whose indeterminate state counts as unticked.
TEST_F(FrmMainEsquemasTest, ConsultaTakesTheControlsValues) {
    struct Case {
        Choice choice;
        Integer checkS, checkR;  // 0 unticked, 1 ticked, 2 indeterminate
    } const cases[] = {
        {{"second quarter, issued only", {"N", "I", "X", "A", "O"}, {1, 2, 3, 4, 5, 6}, 4, 6, 300506, false, true}, 0, 1},
        {{"some types, typed threshold, received only", {"N", "A"}, {1, 4}, 1, 12, 100000, true, false}, 1, 2},
        {{"both directions indeterminate", {"N"}, {1}, 1, 12, 300506, false, false}, 2, 2},
    };
    Abre();
    for (const char* name : {"BELMIRA", "V19"}) {
        const SampleLayout& l = erp->Layout(name);
        ASSERT_EQ(ConectaConFormulario(l), mrOk) << name;
        const SampleCompany c = LatestCompanies(l).front();
        for (const Case& k : cases) {
            const std::string what = std::string(name) + " " + k.choice.what;
            Elige(k.choice, k.checkS, k.checkR);
            Click(u"BtnConsultar");
            EXPECT_TRUE(boxes.empty()) << what;
            EXPECT_DOUBLE_EQ(form->Estado().EditImporte, double(k.choice.thresholdCents) / 100) << what;
            ExpectDatos(datos->DATOS, Expected(l, c, k.choice), what);
            // The controls keep what the user set.
            EXPECT_EQ(MesDe(form, u"DesdeMes"), k.choice.fromMonth) << what;
            EXPECT_EQ(MarcaDe(form, u"CheckS"), k.checkS) << what;
        }
        // An amount still being typed, the focus still in the editor, counts.
        Elige(EveryType, 1, 1);
        TypeDigits(u"EditImporte", "20000");
        ASSERT_EQ(Focused(), u"EditImporte");
        form->BtnConsultarClick(form);
        Choice typed = EveryType;
        typed.thresholdCents = 2000000;
        EXPECT_DOUBLE_EQ(form->Estado().EditImporte, 20000) << name;
        ExpectDatos(datos->DATOS, Expected(l, c, typed), std::string(name) + " typed, not left");
        // A connect brings the threshold back and unticks every type.
        Click(u"BtnDesconectar");
        ASSERT_EQ(ConectaConFormulario(l), mrOk) << name;
        EXPECT_DOUBLE_EQ(ImporteDe(form), 3005.06) << name;
        for (Integer marca : MarcasDe(form)) EXPECT_EQ(marca, 0) << name;
        Click(u"BtnDesconectar");
    }
}

// "Hasta el mes" at December, changed by the user and taken back with Esc before "Consultar":
// the box shows December again, and the query the server is sent covers the year to December.
// The months are read from the values the stand-in took for the query's placeholders.
TEST_F(FrmMainEsquemasTest, EscOnTheLastMonthBeforeConsultarTakesTheYearToDecember) {
    struct Case {
        const char* what;
        std::vector<std::string> steps;  // "Down", "Enter", "Wheel-", or digits typed
    } const cases[] = {
        {"Down", {"Down"}},
        {"Down twice", {"Down", "Down"}},
        {"the wheel", {"Wheel-"}},
        {"3 typed and entered, then 1", {"3", "Enter", "1"}},
    };
    Abre();
    const SampleLayout& l = erp->Layout("BELMIRA");
    ASSERT_EQ(ConectaConFormulario(l), mrOk);
    const SampleCompany empresa = LatestCompanies(l).front();
    auto* hasta = dynamic_cast<TWinControl*>(Control(u"HastaMes"));
    const TPoint enElTexto = hasta->ClientToScreen(TPoint{8, hasta->Height() / 2});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Elige(EveryType, 1, 1);
        ASSERT_EQ(MesDe(form, u"HastaMes"), 12);
        InjectMouseMove(enElTexto);
        InjectMouseButton(VK_LBUTTON, true, enElTexto);
        InjectMouseButton(VK_LBUTTON, false, enElTexto);
        Application->ProcessMessages();
        ASSERT_EQ(Focused(), u"HastaMes");
        for (const std::string& step : c.steps) {
            if (step == "Down") InjectKeyStroke(VK_DOWN);
            else if (step == "Enter") InjectKeyStroke(VK_RETURN);
            else if (step == "Wheel-") InjectMouseWheel(-WHEEL_DELTA, enElTexto);
            else for (char digit : step) InjectKeyStroke(static_cast<WORD>(digit));
            Application->ProcessMessages();
        }
        InjectKeyStroke(VK_ESCAPE);
        Application->ProcessMessages();
        const std::size_t consultas = listener->Sessions().back().queryBinds.size();
        Click(u"BtnConsultar");
        EXPECT_TRUE(boxes.empty()) << StringToUtf8(boxes.front().text);
        const std::vector<std::map<std::string, std::string>> enviadas = listener->Sessions().back().queryBinds;
        std::vector<std::pair<std::string, std::string>> meses;
        for (std::size_t i = consultas; i < enviadas.size(); ++i)
            if (enviadas[i].count("MES_HASTA")) meses.emplace_back(enviadas[i].at("MES_DESDE"), enviadas[i].at("MES_HASTA"));
        ASSERT_FALSE(meses.empty()) << "the query with the months";
        for (const auto& [desde, hastaEnviado] : meses) {
            EXPECT_EQ(desde, "1");
            EXPECT_EQ(hastaEnviado, "12") << "the month the box showed";
        }
        EXPECT_EQ(MesDe(form, u"HastaMes"), 12);
        ExpectDatos(datos->DATOS, Expected(l, empresa, EveryType), c.what);
    }
}

TEST_F(FrmMainEsquemasTest, ConsultarWithoutATypeOrCompany) {
    Abre();
    const SampleLayout& l = erp->Layout("SARVENTO");
    ASSERT_EQ(ConectaConFormulario(l), mrOk);
    Elige(EveryType, 1, 1);
    Click(u"BtnConsultar");
    const Integer filas = datos->DATOS->RecordCount();
    ASSERT_GT(filas, 0);
    for (size_t i = 0; i < TiposEsperados(l).size(); ++i) MarcaTipo(form, Integer(i), 0);
    Click(u"BtnConsultar");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, u"Debe seleccionar al menos un tipo de iva.");
    EXPECT_EQ(boxes[0].focused, u"ListaTiposIva");
    EXPECT_EQ(datos->DATOS->RecordCount(), filas) << "the previous result stays";

    // An earlier period lists its own companies; the form follows the pick.
    boxes.clear();
    EligeItem(form, u"EditPeriodo", 0);
    EXPECT_EQ(IndiceDe(form, u"EditPeriodo"), 0);
    EXPECT_EQ(ItemsDe(form, u"EditEmpresas").size(), 2u);
    EXPECT_EQ(IndiceDe(form, u"EditEmpresas"), 0);
    EXPECT_EQ(datos->DATOS->RecordCount(), 0);
    EXPECT_EQ(StringToUtf8(form->Estado().DamePrefijo()), "SRV_NORTE.SV_");
    EligeItem(form, u"EditEmpresas", 1);
    EXPECT_EQ(StringToUtf8(form->Estado().DamePrefijo()), "SRV_SUR.SV_");
    EXPECT_TRUE(boxes.empty());

    // "Validar" without rows does nothing.
    Click(u"cxButton2");
    EXPECT_FALSE(Visible(u"PanelErrores"));
    EXPECT_TRUE(LineasLog(form).empty());
}

// A connection form that fails or is cancelled leaves the main form and the session as they
// were: a schema the gate refused does not stay connected.
TEST_F(FrmMainEsquemasTest, ConectarRefusedOrCancelled) {
    Abre();
    const SampleLayout& belmira = erp->Layout("BELMIRA");
    struct Case {
        const char* what;
        TValoresConexion valores;
        const Char* boton;   // clicked first on the connection form
        const Char* box;     // nullptr: none
        bool connected;
    } const cases[] = {
        {"cancelled", Valores(belmira.schema, belmira.password), u"cxButton2", nullptr, false},
        {"wrong password", Valores(belmira.schema, "otra"), u"cxButton1", u"Datos de conexión incorrectos.", false},
        {"not an ERP schema", Valores("SRV_NORTE", "norte"), u"cxButton1", u"NO ES UN ESQUEMA BLM/SARVENTO.", false},
    };
    for (const Case& c : cases) {
        boxes.clear();
        EXPECT_EQ(ConectaConFormulario(c.valores, c.boton), mrCancel) << c.what;
        if (c.box) {
            ASSERT_EQ(boxes.size(), 1u) << c.what;
            EXPECT_EQ(boxes[0].text, c.box) << c.what;
        } else {
            EXPECT_TRUE(boxes.empty()) << c.what;
        }
        EXPECT_EQ(datos->SesionOracle->Connected(), c.connected) << c.what;
        ExpectDesconectado(c.what);
        EXPECT_TRUE(ItemsDe(form, u"EditPeriodo").empty()) << c.what;
    }
    // Accepted at last, the form follows.
    ASSERT_EQ(ConectaConFormulario(belmira), mrOk);
    ExpectConectado(belmira);
}

// From a connected form, a refused "Aceptar" and then "Cancelar" (a wrong password, or a
// schema that is not the ERP's, here or on another server): the status bar names the
// session's real state, and "Consultar" answers from it without a server's message.
TEST_F(FrmMainEsquemasTest, RefusedThenCancelledFromAConnectedForm) {
    Abre();
    const SampleLayout& belmira = erp->Layout("BELMIRA");
    ASSERT_EQ(ConectaConFormulario(belmira), mrOk);
    const SampleCompany c = LatestCompanies(belmira).front();
    OraListener otro(*engine);
    otro.Start();
    TValoresConexion otroNoErp = Valores("SRV_NORTE", "norte");
    otroNoErp.Servidor = Utf8ToString("127.0.0.1:" + std::to_string(otro.Port()) + ":ORCL");
    struct Case {
        const char* what;
        TValoresConexion valores;
        const Char* box;
    } const cases[] = {
        {"wrong password", Valores(belmira.schema, "otra"), u"Datos de conexión incorrectos."},
        {"not an ERP schema", Valores("SRV_NORTE", "norte"), u"NO ES UN ESQUEMA BLM/SARVENTO."},
        {"not an ERP schema on another server", otroNoErp, u"NO ES UN ESQUEMA BLM/SARVENTO."},
    };
    for (const Case& k : cases) {
        boxes.clear();
        EXPECT_EQ(ConectaConFormulario(k.valores, u"cxButton1", true), mrCancel) << k.what;
        ASSERT_EQ(boxes.size(), 1u) << k.what;
        EXPECT_EQ(boxes[0].text, k.box) << k.what;
        const bool conectado = datos->SesionOracle->Connected();
        EXPECT_EQ(Caption(u"PanelConexion"), conectado ? u"Conectado a " + datos->SesionOracle->Server() +
                                                              u". Esquema: " + datos->VESQUEMA
                                                        : String(u"No conectado"))
            << k.what << ": the status names the session's state";
        EXPECT_EQ(Visible(u"PanelDatos"), conectado) << k.what;
        ASSERT_TRUE(conectado) << k.what << ": the connection in use is kept";
        ExpectConectado(belmira);
        EXPECT_EQ(datos->DameUsuario(), u"BELMIRA") << k.what;

        boxes.clear();
        Elige(EveryType, 1, 1);
        Click(u"BtnConsultar");
        EXPECT_TRUE(boxes.empty()) << k.what << ": " << (boxes.empty() ? "" : StringToUtf8(boxes[0].text));
        ExpectDatos(datos->DATOS, Expected(belmira, c, EveryType), k.what);
    }
}

// Refused while the server in use has gone away: the session cannot go back to it, and the
// form, although its connection form was cancelled, shows the session disconnected.
TEST_F(FrmMainEsquemasTest, RefusedThenCancelledWhenTheOldServerIsGone) {
    Abre();
    const SampleLayout& belmira = erp->Layout("BELMIRA");
    auto otro = std::make_unique<OraListener>(*engine);
    otro->Start();
    TValoresConexion alli = Valores(belmira.schema, belmira.password);
    alli.Servidor = Utf8ToString("127.0.0.1:" + std::to_string(otro->Port()) + ":ORCL");
    ASSERT_EQ(ConectaConFormulario(alli), mrOk);
    EXPECT_EQ(Caption(u"PanelConexion"), u"Conectado a " + alli.Servidor + u". Esquema: BELMIRA");
    otro.reset();
    boxes.clear();
    EXPECT_EQ(ConectaConFormulario(Valores(belmira.schema, "otra"), u"cxButton1", true), mrCancel);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, u"Datos de conexión incorrectos.");
    EXPECT_FALSE(datos->SesionOracle->Connected());
    ExpectDesconectado("the old server is gone");
}

// A period without companies: the grid is emptied and "Consultar", "Validar" and "Genera Sop.
// Magnético" are disabled until a period with companies is chosen.
class FrmPeriodoSinEmpresasTest : public FrmMainEsquemasTest {};

TEST_F(FrmPeriodoSinEmpresasTest, DisablesWhatNeedsACompany) {
    engine->InTransaction([] {
        OraTableWriter periodos(*engine, "SARVENTO", "CONFIG_EMPRESAS_PERIODOS_TBL");
        periodos.Append({OraValue::String("009"), OraValue::Integer(2016)});
    });
    Abre();
    const SampleLayout& l = erp->Layout("SARVENTO");
    ASSERT_EQ(ConectaConFormulario(l), mrOk);
    const std::vector<String> acciones = {u"BtnConsultar", u"cxButton1", u"cxButton2"};
    auto expectAcciones = [&](bool enabled, const std::string& what) {
        for (const String& a : acciones) EXPECT_EQ(Enabled(a.c_str()), enabled) << StringToUtf8(a) << " " << what;
    };
    const Integer periodos = Integer(ItemsDe(form, u"EditPeriodo").size());
    ASSERT_EQ(IndiceDe(form, u"EditPeriodo"), periodos - 1);
    EXPECT_TRUE(ItemsDe(form, u"EditEmpresas").empty());
    expectAcciones(false, "the latest period has no company");

    EligeItem(form, u"EditPeriodo", periodos - 2);
    expectAcciones(true, "a period with companies");
    Elige(EveryType, 1, 1);
    Click(u"BtnConsultar");
    ASSERT_GT(datos->DATOS->RecordCount(), 0);

    EligeItem(form, u"EditPeriodo", periodos - 1);
    EXPECT_EQ(datos->DATOS->RecordCount(), 0) << "the previous result goes";
    expectAcciones(false, "back to the period without companies");
    Click(u"cxButton2");
    Click(u"cxButton1");
    EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : StringToUtf8(boxes[0].text));
    EXPECT_FALSE(Visible(u"PanelErrores"));
}

// The start-up connect when the window is first shown: the settings file of the folder; its
// failures are reported in the error box and leave the form disconnected.
TEST_F(FrmMainEsquemasTest, StartUpConnectFromTheSettingsFile) {
    const std::string servidor = StringToUtf8(Here());
    auto ajustes = [&](const std::string& usuario) {
        return "<Parametros><BaseDatos><Servidor>" + servidor + "</Servidor><Usuario>" + usuario +
               "</Usuario><Clave>belmira</Clave><Esquema>BELMIRA</Esquema></BaseDatos></Parametros>";
    };
    struct Case {
        const char* what;
        const char* belmira;  // nullptr: no file
        std::string sarvento;
        const Char* box;      // nullptr: none; u"" any text
    } const cases[] = {
        {"no file", nullptr, "", nullptr},
        {"an empty user", "", ajustes(""), nullptr},
        // The file's road never takes direct mode, and no client library is installed here.
        {"complete settings", "", ajustes("BELMIRA"), u"Datos de conexión incorrectos."},
        {"belmira.xml does not parse", "<Parametros><BaseDatos>", ajustes("BELMIRA"), u""},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(folder / "belmira.xml");
        std::filesystem::remove(folder / "sarvento.xml");
        if (c.belmira && *c.belmira) std::ofstream(folder / "belmira.xml") << c.belmira;
        if (!c.sarvento.empty()) std::ofstream(folder / "sarvento.xml") << c.sarvento;
        boxes.clear();
        Abre();
        if (!c.box) {
            EXPECT_TRUE(boxes.empty()) << c.what;
        } else {
            ASSERT_EQ(boxes.size(), 1u) << c.what;
            if (*c.box) {
                EXPECT_EQ(boxes[0].text, c.box) << c.what;
            } else {
                EXPECT_NE(boxes[0].text, u"Datos de conexión incorrectos.") << c.what << ": the second file is not tried";
            }
        }
        EXPECT_FALSE(datos->SesionOracle->Connected()) << c.what;
        EXPECT_FALSE(datos->SesionOracle->Options()->Direct()) << c.what;
        ExpectDesconectado(c.what);
        EXPECT_TRUE(form->Visible()) << c.what << ": the window shows all the same";
        Cierra();
    }
}

// The VAT list in the form's own look, the ultra-flat one: every type has its box, ticked or
// not, framed by a one-pixel line of a single colour around a different inside; unticked boxes
// look alike and the ticked one differs; the list as drawn matches its reference.
TEST_F(FrmMainEsquemasTest, TheVatListShowsTickedAndUntickedBoxes) {
    Abre();
    ASSERT_TRUE(TiposIvaUltraPlanos(form)) << "the case this test is about";
    const SampleLayout& l = erp->Layout("BELMIRA");
    ASSERT_EQ(ConectaConFormulario(l), mrOk);
    const std::size_t tipos = TiposEsperados(l).size();
    ASSERT_GE(tipos, 3u);
    for (std::size_t i = 0; i < tipos; ++i) MarcaTipo(form, Integer(i), i == 1 ? 1 : 0);
    Application->ProcessMessages();
    const std::vector<TCajaPintada> cajas = CajasTiposIva(form);
    ASSERT_EQ(cajas.size(), tipos);
    for (std::size_t i = 0; i < tipos; ++i) {
        const TCajaPintada& caja = cajas[i];
        ASSERT_GE(caja.size(), 5u) << i;
        ASSERT_EQ(caja[0].size(), caja.size()) << i << ": the box is square";
        // The box fills its check rectangle: its outermost ring of pixels is the frame.
        const std::size_t n = caja.size(), medio = n / 2;
        std::set<TColor> marco;
        for (std::size_t k = 0; k < n; ++k) marco.insert({caja[0][k], caja[n - 1][k], caja[k][0], caja[k][n - 1]});
        ASSERT_EQ(marco.size(), 1u) << "item " << i << ": its box has no frame of one colour";
        const TColor linea = *marco.begin();
        for (TColor dentro : {caja[1][medio], caja[n - 2][medio], caja[medio][1], caja[medio][n - 2]})
            EXPECT_NE(dentro, linea) << "item " << i << ": the frame encloses a different inside";
        if (i > 1) EXPECT_EQ(caja, cajas[0]) << "item " << i << ": every unticked box looks alike";
    }
    EXPECT_NE(cajas[1], cajas[0]) << "the ticked box carries its mark";
    EXPECT_TRUE(WindowMatchesReference(VentanaTiposIva(form), "app/references/vat-list.png", 40, 0.002));
}

TEST_F(FrmMainEsquemasTest, LooksAsDesignedAfterConsultar) {
    Abre();
    const SampleLayout& l = erp->Layout("BELMIRA");
    ASSERT_EQ(ConectaConFormulario(l), mrOk);
    Elige(EveryType, 1, 1);
    Click(u"BtnConsultar");
    ASSERT_GT(datos->DATOS->RecordCount(), 3);
    Click(u"cxButton2");
    ASSERT_TRUE(datos->DATOS->Locate(u"TIPO_NUMFAC", u"R", {}));
    Application->ProcessMessages();
    EXPECT_TRUE(WindowMatchesReference(form->Handle(), "app/references/main.png", 40, 0.01));
}

// The same connect on a private X server: the clicks on "Conectar" and on the connection form's
// "Aceptar" come from the server (XTest) and reach the forms through the display.
TEST_F(FrmMainEsquemasTest, ConnectsThroughTheXDisplay) {
    XServerSession x;
    if (!x.ServerStarted()) GTEST_SKIP() << "Xvfb is not available";
    ASSERT_TRUE(x.Ready());
    const SampleLayout& l = erp->Layout("V19");
    TValoresConexion guardados = Valores(l.schema, l.password);
    RegistroConexion(true, guardados);
    Abre();

    auto serverClick = [&x](TComponent* owner, const Char* name) {
        return x.Click(dynamic_cast<TControl*>(owner->FindComponent(name)));
    };
    bool aceptar = false;
    qv::test::HangWatch watch("the connection form to close");
    Application->SetOnIdle([&](TObject*, bool& Done) {
        Done = false;
        TFrmConexion* conexion = FrmConexion == inicio ? nullptr : FrmConexion;
        if (!conexion || aceptar) return;
        if (watch.Expired()) conexion->SetModalResult(mrAbort);
        if (conexion->Active() && DisplayWindowOf(x.Display(), conexion->Handle()))
            aceptar = serverClick(conexion, u"cxButton1");
    });
    const bool mapped = x.Mapped(form->Handle());
    const bool conectar = mapped && serverClick(form, u"BtnConectar");
    const bool connected = conectar && x.Until([&] { return Visible(u"PanelDatos"); }, "the data panel to show");
    Application->SetOnIdle(nullptr);
    Cierra();
    x.Close();

    EXPECT_TRUE(watch.Verdict());
    ASSERT_TRUE(mapped && conectar) << "the server took the input";
    EXPECT_TRUE(aceptar);
    EXPECT_TRUE(connected);
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(datos->SesionOracle->Connected());
    EXPECT_EQ(datos->VESQUEMA, Utf8ToString(l.schema));
}

// A schema that passes the gate but holds none of the known layouts: the error names it, and
// nothing of the schema shown before stays on screen or reachable: no periods, companies, VAT
// types, layout or rows, and the actions that would query it are disabled.
TEST_F(FrmMainEsquemasTest, ASchemaWithoutALayoutLeavesNothingOfThePreviousOne) {
    Abre();
    const SampleLayout& belmira = erp->Layout("BELMIRA");
    ASSERT_EQ(ConectaConFormulario(belmira), mrOk);
    Elige(EveryType, 1, 1);
    Click(u"BtnConsultar");
    ASSERT_GT(datos->DATOS->RecordCount(), 0);

    boxes.clear();
    Click(u"BtnDesconectar");
    EXPECT_EQ(ConectaConFormulario(Valores(erp->gateOnlySchema, "almacen")), mrOk) << "the gate lets it through";
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, u"ESQUEMA INCORRECTO: el esquema " + Utf8ToString(erp->gateOnlySchema) +
                                 u" no tiene las tablas de ninguna estructura conocida (BELMIRA, SARVENTO o V19).");
    EXPECT_EQ(Caption(u"PanelConexion"), u"Conectado a " + Here() + u". Esquema: " + Utf8ToString(erp->gateOnlySchema));
    EXPECT_EQ(Caption(u"PanelVersion"), u"");
    EXPECT_TRUE(ItemsDe(form, u"EditPeriodo").empty());
    EXPECT_TRUE(ItemsDe(form, u"EditEmpresas").empty());
    EXPECT_TRUE(TiposIvaDe(form).empty());
    EXPECT_EQ(datos->DATOS->RecordCount(), 0) << "nothing left to export";
    for (const Char* accion : {u"BtnConsultar", u"cxButton1", u"cxButton2"})
        EXPECT_FALSE(Enabled(accion)) << StringToUtf8(accion);
    // Whatever reaches the handlers asks nothing of the schema.
    boxes.clear();
    form->cxButton2Click(form);
    form->cxButton1Click(form);
    EXPECT_TRUE(boxes.empty()) << StringToUtf8(boxes.front().text);
    EXPECT_EQ(form->Estado().DamePrefijo(), u"");

    // Back on a schema of the ERP, everything returns.
    Click(u"BtnDesconectar");
    ASSERT_EQ(ConectaConFormulario(belmira), mrOk);
    ExpectConectado(belmira);
    EXPECT_FALSE(ItemsDe(form, u"EditPeriodo").empty());
    EXPECT_TRUE(Enabled(u"BtnConsultar"));
}

// The server goes away while the form is connected: the operation that meets it says so in
// Spanish with the server's own text after it, and the form shows the session as it now is,
// disconnected, ready to connect again.
TEST_F(FrmMainEsquemasTest, TheFormFollowsASessionTheServerDropped) {
    Abre();
    const SampleLayout& belmira = erp->Layout("BELMIRA");
    struct Case {
        const char* what;
        std::function<void()> act;
    } const cases[] = {
        {"Consultar", [&] { Click(u"BtnConsultar"); }},
        {"another period", [&] { EligeItem(form, u"EditPeriodo", 0); }},
        {"Validar", [&] { Click(u"cxButton2"); }},
    };
    for (const Case& c : cases) {
        auto otro = std::make_unique<OraListener>(*engine);
        otro->Start();
        TValoresConexion alli = Valores(belmira.schema, belmira.password);
        alli.Servidor = Utf8ToString("127.0.0.1:" + std::to_string(otro->Port()) + ":ORCL");
        ASSERT_EQ(ConectaConFormulario(alli), mrOk) << c.what;
        Elige(EveryType, 1, 1);
        Click(u"BtnConsultar");
        ASSERT_GT(datos->DATOS->RecordCount(), 0) << c.what;
        boxes.clear();
        otro.reset();
        c.act();
        ASSERT_EQ(boxes.size(), 1u) << c.what;
        const String prefijo =
            u"Se ha perdido la conexión con el servidor; vuelva a conectar. Mensaje del servidor: ORA-";
        EXPECT_EQ(boxes[0].text.substr(0, prefijo.size()), prefijo) << c.what << ": " << StringToUtf8(boxes[0].text);
        EXPECT_GT(boxes[0].text.size(), prefijo.size() + 5) << c.what << ": the server's text follows";
        EXPECT_FALSE(datos->SesionOracle->Connected()) << c.what;
        ExpectDesconectado(c.what);
    }
    boxes.clear();
    ASSERT_EQ(ConectaConFormulario(belmira), mrOk);
    EXPECT_TRUE(boxes.empty());
    ExpectConectado(belmira);
}

// A server that accepts the connection and never answers: "Aceptar" ends with a message once
// the connect time-out of the settings has passed, or as soon as the user cancels while it
// waits; the form stays disconnected, and the next server that answers connects.
TEST_F(FrmMainEsquemasTest, ASilentServerTimesOutOrIsCancelled) {
    Abre();
    const SampleLayout& belmira = erp->Layout("BELMIRA");
    // Only the safety net: a connect that never ends is released by taking the server away.
    const TServerSafetyNet red(*listener);
    // The server takes the connection and never answers.
    OraFaults silencio;
    silencio.silent = true;
    listener->SetFaults(silencio);
    using Clock = std::chrono::steady_clock;

    // The time-out of the settings, here a second.
    TValoresConexion breve = Valores(belmira.schema, belmira.password);
    breve.Espera = 1;
    const auto inicio = Clock::now();
    EXPECT_EQ(ConectaConFormulario(breve), mrCancel);
    const auto esperado = Clock::now() - inicio;
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, u"El servidor no ha respondido en el tiempo de espera (1 s)");
    EXPECT_GE(esperado, std::chrono::milliseconds(900)) << "the whole second was waited";
    EXPECT_LT(esperado, qv::test::HangLimit()) << "the net's bound, not the machine's speed";
    EXPECT_FALSE(datos->SesionOracle->Connected());
    ExpectDesconectado("timed out");

    // Cancelled while it waits, by Escape or by "Cancelar", with a wait no test sees the end of.
    const UINT cancela = RegisterWindowMessage(u"QvTestCancela");
    struct Case {
        const char* what;
        std::function<void()> cancel;
    } const cases[] = {
        {"Escape", [] { InjectKeyStroke(VK_ESCAPE); }},
        {"Cancelar", [&] { Click(dynamic_cast<TControl*>(FrmConexion->FindComponent(u"cxButton2"))); }},
    };
    for (const Case& c : cases) {
        boxes.clear();
        const std::size_t antes = listener->Sessions().size();
        // Once the server holds the connection unanswered, the user's cancel goes in.
        std::thread usuario([&] {
            if (listener->AwaitSessions(
                    [antes](const std::vector<OraSessionRecord>& s) { return s.size() > antes; },
                    qv::test::HangLimit()))
                PostMessage(form->Handle(), cancela, 0, 0);
        });
        bool cancelado = false;
        Application->SetOnMessage([&](MSG& Msg, bool& Handled) {
            if (Msg.message != cancela) return;
            Handled = true;
            cancelado = true;
            c.cancel();
        });
        TValoresConexion larga = Valores(belmira.schema, belmira.password);
        larga.Espera = 3600;
        const auto desde = Clock::now();
        EXPECT_EQ(ConectaConFormulario(larga), mrCancel) << c.what;
        Application->SetOnMessage(nullptr);
        usuario.join();
        EXPECT_TRUE(cancelado) << c.what;
        EXPECT_LT(Clock::now() - desde, qv::test::HangLimit()) << c.what;
        EXPECT_TRUE(boxes.empty()) << c.what << ": " << StringToUtf8(boxes.front().text);
        EXPECT_FALSE(datos->SesionOracle->Connected()) << c.what;
        ExpectDesconectado(c.what);
    }

    // The silence was the server's: once it answers, the next "Aceptar" connects.
    listener->SetFaults({});
    ASSERT_EQ(ConectaConFormulario(belmira), mrOk);
    ExpectConectado(belmira);
}

// A server that falls silent after the logon: no call waits on it without end. While a call
// waits, the form keeps serving its messages and Escape stops the wait: a server that answers
// the break ends the call with the cancel and the form stays connected; one that does not is
// given up once "Espera" has passed, as a lost connection. "Desconectar" waits no longer than
// "Espera" for the logoff either, and the form then shows itself disconnected.
TEST_F(FrmMainEsquemasTest, NoCallWaitsForEverOnAServerThatFallsSilent) {
    Abre();
    const SampleLayout& belmira = erp->Layout("BELMIRA");
    // Only the safety net: a call that never ends is released by taking the server away.
    const TServerSafetyNet red(*listener);
    enum class Servidor { Tarda, Calla };
    const String perdida = u"Se ha perdido la conexión con el servidor; vuelva a conectar. Mensaje del servidor: ORA-";
    struct Case {
        const char* what;
        Servidor servidor;
        bool escape;
        const Char* boton;
        bool conectado;
        String caja;  // what the only message box begins with; empty for none
    } const cases[] = {
        {"Consultar, the break answered", Servidor::Tarda, true, u"BtnConsultar", true, u"ORA-01013"},
        {"Consultar, the break unanswered", Servidor::Calla, true, u"BtnConsultar", false, perdida},
        {"another period, the break unanswered", Servidor::Calla, true, nullptr, false, perdida},
        {"Desconectar", Servidor::Calla, false, u"BtnDesconectar", false, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!datos->SesionOracle->Connected()) ASSERT_EQ(ConectaConFormulario(belmira), mrOk);
        if (c.servidor == Servidor::Calla) AcortaEspera();
        Elige(EveryType, 1, 1);
        boxes.clear();
        OraFaults fallo;
        if (c.servidor == Servidor::Tarda) fallo.replyDelayMs = qv::test::HangLimitMs();
        else fallo.silentAtReply = 1;
        const int retenidas = listener->DelayedReplies();
        listener->SetFaults(fallo);
        // Once the server holds the call unanswered, the user presses Escape.
        std::thread usuario([&] {
            const bool retenida = qv::test::AwaitCondition("the server to hold the call", [&] {
                return c.servidor == Servidor::Tarda ? listener->DelayedReplies() > retenidas : listener->Replies() > 0;
            });
            // The replies after the held one come at once.
            if (c.servidor == Servidor::Tarda) listener->SetFaults({});
            if (retenida && c.escape) PostMessage(form->Handle(), WM_KEYDOWN, VK_ESCAPE, 0);
        });
        if (c.boton) Click(c.boton);
        else EligeItem(form, u"EditPeriodo", 0);
        usuario.join();
        listener->SetFaults({});
        Application->ProcessMessages();
        if (c.caja.empty()) {
            EXPECT_TRUE(boxes.empty()) << StringToUtf8(boxes.front().text);
        } else {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text.substr(0, c.caja.size()), c.caja) << StringToUtf8(boxes[0].text);
        }
        EXPECT_EQ(datos->SesionOracle->Connected(), c.conectado);
        if (c.conectado) ExpectConectado(belmira);
        else ExpectDesconectado(c.what);
    }
    // The session that answered the break goes on; the next server that answers connects.
    ASSERT_EQ(ConectaConFormulario(belmira), mrOk);
    Elige(EveryType, 1, 1);
    Click(u"BtnConsultar");
    EXPECT_GT(datos->DATOS->RecordCount(), 0);
}

// The user of a test whose step asks the server, from one of its hooks, to hold a reply: once the
// server holds it, the user lets the replies after it come at once and presses Escape.
class TUsuarioQueDetiene {
public:
    TUsuarioQueDetiene(OraListener& servidor, TForm* form, const char* que)
        : servidor_(servidor), retenidas_(servidor.DelayedReplies()), usuario_([this, form, que] {
              const bool esperando = qv::test::AwaitCondition(
                  que, [&] { return retenida_ && servidor_.DelayedReplies() > retenidas_; });
              servidor_.SetFaults({});
              if (esperando) PostMessage(form->Handle(), WM_KEYDOWN, VK_ESCAPE, 0);
          }) {}
    ~TUsuarioQueDetiene() {
        if (usuario_.joinable()) usuario_.join();
    }
    // Called from the step's hook: the first call has the server hold the next reply.
    void Retiene() {
        if (retenida_) return;
        OraFaults lenta;
        lenta.replyDelayMs = qv::test::HangLimitMs();
        servidor_.SetFaults(lenta);
        retenida_ = true;
    }
    bool Retenida() const { return retenida_; }
    // Once the step has ended: the user has done.
    void Espera() { usuario_.join(); }

private:
    OraListener& servidor_;
    std::atomic<bool> retenida_{false};
    const int retenidas_;
    std::thread usuario_;
};

// The user presses Escape while the schema just connected is checked or its lists load, and the
// server answers the break. A stopped probe was cancelled, which says nothing of the table; a
// stopped load of the VAT types, periods or companies would show the new schema over what loaded
// before it. The user is told that the check or the statement was stopped, and the form, its
// lists and result included, and the session stay as they were before the connect:
// disconnected, or on the schema shown before.
TEST_F(FrmMainEsquemasTest, EscapeWhileTheNewSchemaIsCheckedOrLoadsLeavesTheFormAsBeforeTheConnect) {
    Abre();
    const TServerSafetyNet red(*listener);
    const String cancelada = u"ORA-01013";
    struct Case {
        const char* what;
        const char* antes;   // the layout connected before, or none
        const char* nuevo;   // the layout connected to
        const char* tabla;   // what the statement the user stops reads
        String caja;         // the message
    } const cases[] = {
        // Read as missing, the layout after it would be taken: BELMIRA.
        {"SARVENTO, its own table's probe stopped", nullptr, "SARVENTO", "CONFIG_EMPRESAS_GRUPOS_TBL",
         ComprobacionDetenida},
        // Read as missing, no layout would be left: "ESQUEMA INCORRECTO".
        {"V19 over BELMIRA, its own table's probe stopped", "BELMIRA", "V19", "SV_RUA_INSTANCIA_TBL",
         ComprobacionDetenida},
        {"V19 over BELMIRA, its VAT types' load stopped", "BELMIRA", "V19", "SV_IMPUESTOS_TRATAMIENTOS_TBL", cancelada},
        {"V19 over BELMIRA, its periods' load stopped", "BELMIRA", "V19", "DISTINCT PERIODO", cancelada},
        {"V19 over BELMIRA, its companies' load stopped", "BELMIRA", "V19", "SV_EMPRESAS_TBL B", cancelada},
        {"V19, its VAT types' load stopped", nullptr, "V19", "SV_IMPUESTOS_TRATAMIENTOS_TBL", cancelada},
        {"SARVENTO, its periods' load stopped", nullptr, "SARVENTO", "DISTINCT PERIODO", cancelada},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (datos->SesionOracle->Connected()) Click(u"BtnDesconectar");
        Integer filas = 0;
        if (c.antes) {
            ASSERT_EQ(ConectaConFormulario(erp->Layout(c.antes)), mrOk);
            ExpectConectado(erp->Layout(c.antes));
            // A result, and a choice of the VAT types, that the stopped connect leaves.
            Elige(EveryType, 1, 1);
            Click(u"BtnConsultar");
            filas = datos->DATOS->RecordCount();
            ASSERT_GT(filas, 0);
            MarcaTipo(form, 1, 0);
        }
        const std::vector<String> periodos = ItemsDe(form, u"EditPeriodo");
        const std::vector<String> empresas = ItemsDe(form, u"EditEmpresas");
        const std::vector<String> tipos = TiposIvaDe(form);
        const std::vector<Integer> marcas = MarcasDe(form);
        boxes.clear();
        // The server holds the statement's reply until the break, which it answers.
        TUsuarioQueDetiene usuario(*listener, form, "the server to hold the statement");
        datos->OraSQLMonitor1->SetOnSQL([&](TObject*, const String& text, TDATraceFlag flag) {
            if (flag == tfQExecute && text.find(Utf8ToString(c.tabla)) != String::npos) usuario.Retiene();
        });
        // Over a connected form "Conectar" is disabled: its handler runs as the button would.
        const SampleLayout& nuevo = erp->Layout(c.nuevo);
        const bool conectado = datos->SesionOracle->Connected();
        EXPECT_EQ(ConectaConFormulario(Valores(nuevo.schema, nuevo.password), u"cxButton1", conectado), mrOk)
            << "the connect itself went through";
        usuario.Espera();
        datos->OraSQLMonitor1->SetOnSQL(nullptr);
        listener->SetFaults({});
        Application->ProcessMessages();
        EXPECT_TRUE(usuario.Retenida()) << "the statement ran";
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text.substr(0, c.caja.size()), c.caja) << StringToUtf8(boxes[0].text);
        if (c.antes) {
            EXPECT_TRUE(datos->SesionOracle->Connected());
            EXPECT_EQ(datos->VESQUEMA, Utf8ToString(erp->Layout(c.antes).schema));
            ExpectConectado(erp->Layout(c.antes));
        } else {
            EXPECT_FALSE(datos->SesionOracle->Connected());
            ExpectDesconectado(c.what);
        }
        EXPECT_EQ(ItemsDe(form, u"EditPeriodo"), periodos);
        EXPECT_EQ(ItemsDe(form, u"EditEmpresas"), empresas);
        EXPECT_EQ(TiposIvaDe(form), tipos);
        EXPECT_EQ(MarcasDe(form), marcas);
        EXPECT_EQ(datos->DATOS->RecordCount(), filas) << "the result stays";
        // Connected again without the stop, the layout is the schema's own, with its lists.
        boxes.clear();
        ASSERT_EQ(ConectaConFormulario(Valores(nuevo.schema, nuevo.password), u"cxButton1",
                                       datos->SesionOracle->Connected()),
                  mrOk);
        EXPECT_TRUE(boxes.empty()) << StringToUtf8(boxes.front().text);
        ExpectConectado(nuevo);
        EXPECT_EQ(Utf8(TiposIvaDe(form)), TiposEsperados(nuevo));
        EXPECT_FALSE(ItemsDe(form, u"EditPeriodo").empty());
        EXPECT_FALSE(ItemsDe(form, u"EditEmpresas").empty());
    }
}

// The user presses Escape while a later fetch of "Consultar" waits on the server, which answers
// the break. The fetch was stopped, not the data ended: the user is told of the cancel, and no
// part of the counterparts stays for "Validar" or the declaration file to work on as the result.
// The session goes on, and the next "Consultar" finds them all.
TEST_F(FrmMainEsquemasTest, EscapeDuringALaterFetchOfConsultarKeepsNoPartOfTheResult) {
    Abre();
    const TServerSafetyNet red(*listener);
    const SampleLayout& l = erp->Layout("BELMIRA");
    ASSERT_EQ(ConectaConFormulario(l), mrOk);
    Elige(EveryType, 1, 1);
    const std::vector<Row> filas = Expected(l, LatestCompanies(l).front(), EveryType);
    // Small fetches: each pass's statement needs several.
    datos->Q_CONSULTA->SetFetchRows(4);
    struct Case {
        const char* what;
        Integer checkS, checkR;
    } const cases[] = {{"the received pass", 1, 0}, {"the issued pass", 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PonMarca(form, u"CheckS", c.checkS);
        PonMarca(form, u"CheckR", c.checkR);
        std::size_t filasPasada = 0;
        for (const Row& r : filas) filasPasada += r.tipo == (c.checkS ? "S" : "R");
        ASSERT_GT(filasPasada, std::size_t(3 * datos->Q_CONSULTA->FetchRows()));
        boxes.clear();
        // The server holds the reply of a fetch after the first rows came, until the break.
        TUsuarioQueDetiene usuario(*listener, form, "the server to hold the fetch");
        datos->Q_CONSULTA->SetBeforeFetch([&](TCustomDADataSet* q, bool&) {
            if (q->RecordCount() > 0) usuario.Retiene();
        });
        Click(u"BtnConsultar");
        usuario.Espera();
        datos->Q_CONSULTA->SetBeforeFetch(nullptr);
        listener->SetFaults({});
        Application->ProcessMessages();
        EXPECT_TRUE(usuario.Retenida()) << "a later fetch was held";
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text.substr(0, 9), u"ORA-01013") << StringToUtf8(boxes[0].text);
        EXPECT_EQ(datos->DATOS->RecordCount(), 0) << "no part of the counterparts is kept";
        ExpectConectado(l);
        // Nothing to validate or declare.
        boxes.clear();
        Click(u"cxButton2");
        EXPECT_FALSE(Visible(u"PanelErrores"));
        EXPECT_TRUE(boxes.empty()) << StringToUtf8(boxes.front().text);
        Click(u"BtnConsultar");
        EXPECT_TRUE(boxes.empty()) << StringToUtf8(boxes.front().text);
        EXPECT_EQ(datos->DATOS->RecordCount(), Integer(filasPasada)) << "the next Consultar finds them all";
    }
}

// Two companies of one period under the same name: choosing the other one is another
// company, and its result starts empty.
class FrmEmpresasHomonimasTest : public FrmMainEsquemasTest {};

TEST_F(FrmEmpresasHomonimasTest, ChoosingTheOtherOfTwoNamesakesEmptiesTheResult) {
    const SampleLayout& l = erp->Layout("BELMIRA");
    const SampleCompany primera = LatestCompanies(l).front();
    engine->InTransaction([&] {
        OraTableWriter empresas(*engine, "BELMIRA", "CONFIG_EMPRESAS_TBL");
        std::vector<OraValue> fila{OraValue::String("0199" + std::to_string(primera.periodo)),
                                   OraValue::String(primera.name)};
        for (const char* texto : {"C/ Mayor 1", "Sevilla", "Sevilla", "41001", "B00000000", "954000000", ""})
            fila.push_back(OraValue::String(texto));
        empresas.Append(fila);
    });
    Abre();
    ASSERT_EQ(ConectaConFormulario(l), mrOk);
    const std::vector<String> nombres = ItemsDe(form, u"EditEmpresas");
    ASSERT_GE(nombres.size(), 2u);
    ASSERT_EQ(nombres[0], nombres[1]) << "the case this test is about";
    struct Case {
        const char* what;
        std::function<void()> choose;
    } const cases[] = {
        {"the key down", [&] {
             dynamic_cast<TWinControl*>(Control(u"EditEmpresas"))->SetFocus();
             Application->ProcessMessages();
             InjectKeyStroke(VK_DOWN);
             Application->ProcessMessages();
         }},
        {"the item set", [&] { EligeItem(form, u"EditEmpresas", 1); }},
        {"the list opened, the key down and Enter", [&] {
             Click(u"EditEmpresas");
             InjectKeyStroke(VK_DOWN);
             InjectKeyStroke(VK_RETURN);
             Application->ProcessMessages();
         }},
    };
    for (const Case& c : cases) {
        EligeItem(form, u"EditEmpresas", 0);
        ASSERT_EQ(form->Estado().EmpresaIndex(), 0) << c.what;
        Elige(EveryType, 1, 1);
        Click(u"BtnConsultar");
        ASSERT_GT(datos->DATOS->RecordCount(), 0) << c.what;
        Click(u"cxButton2");
        ASSERT_TRUE(Visible(u"PanelErrores")) << c.what;

        c.choose();
        EXPECT_EQ(IndiceDe(form, u"EditEmpresas"), 1) << c.what;
        EXPECT_EQ(form->Estado().EmpresaIndex(), 1) << c.what;
        EXPECT_EQ(StringToUtf8(form->Estado().DameCodEmp()), "0199" + std::to_string(primera.periodo)) << c.what;
        EXPECT_EQ(datos->DATOS->RecordCount(), 0) << c.what << ": the namesake's rows are not this company's";
        EXPECT_FALSE(Visible(u"PanelErrores")) << c.what;
    }
    EXPECT_TRUE(boxes.empty());
}

}  // namespace
