// The data module and the connection road against the stand-in: the connection form's checks
// and messages, the schema gate, the existence probe, layout detection and what a reconnect
// closes and keeps.
#include "AppStandIn.h"

#include "dataaccess/framework/REZevivoMonitor.h"
#include "dataaccess/oracle/OraDataSet.h"
#include "dataaccess/oracle/OraSQLMonitor.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/Forms.h"
#include "testserver/ApplicationStatements.h"

#include <algorithm>
#include <fstream>
#include <functional>

namespace {

// The fixture adds two helpers to AppStandInTest: one turns a raised exception into its text, so
// that a table of cases can hold the expected message as plain data, and the other reads the saved
// connection settings back through the application's own RegistroConexion.
class DataMEsquemasTest : public AppStandInTest {
protected:
    // The message of the exception the work raises; empty when it raises none.
    template <typename Work>
    static String MessageOf(Work&& work) {
        // Exceptions not derived from Exception pass through and fail the test. An Exception
        // raised with an empty message cannot be told from no exception at all, so cases that
        // expect u"" also check the state left behind.
        try {
            work();
        } catch (const Exception& e) {
            return e.Message();
        }
        return String();
    }
    // It reads into a fresh TValoresConexion because RegistroConexion leaves the fields as they
    // were when the key is missing. An empty Servidor therefore means that nothing has been saved
    // yet.
    static TValoresConexion Registro() {
        TValoresConexion leidos;
        RegistroConexion(false, leidos);
        return leidos;
    }
};

// The order of the two rounds matters. The first refusals run while nothing has been accepted, so
// they must leave no session, no schema and an empty registry; after one accepted connection the
// later refusals must leave that session and its saved settings in place.
TEST_F(DataMEsquemasTest, ConnectionFormChecksFieldsAndKeepsTheRegistryOnFailure) {
    const SampleLayout& belmira = erp->Layout("BELMIRA");
    TValoresConexion buena = Valores(belmira.schema, belmira.password);
    struct Case {
        const char* what;
        TValoresConexion valores;
        const Char* message;
        bool connected;
    };
    // Each variant is a copy of the good values with one field spoiled, so the message it gives
    // can only come from that field.
    TValoresConexion sinServidor = buena, sinClave = buena, sinEsquema = buena, claveMala = buena, puertoMalo = buena;
    sinServidor.Servidor = u"";
    sinClave.Clave = u"";
    sinEsquema.Esquema = u"";
    claveMala.Clave = u"otra";
    puertoMalo.Servidor = u"127.0.0.1:1:ORCL";
    const Case cases[] = {
        {"no server", sinServidor, u"Debe indicar Conexión", false},
        {"no password", sinClave, u"Debe indicar Clave", false},
        {"no schema", sinEsquema, u"Debe indicar Esquema", false},
        {"wrong password", claveMala, u"Datos de conexión incorrectos", false},
        {"nobody listening", puertoMalo, u"Datos de conexión incorrectos", false},
        // Refused, it does not stay connected to a schema that is not the ERP's.
        {"not an ERP schema", Valores("SRV_NORTE", "norte"), u"NO ES UN ESQUEMA BLM/SARVENTO", false},
    };
    // The cases share one data module and one registry, so a refusal that saved or kept something
    // would also show in the cases after it. This loop has to stay before the first accepted
    // connection, which fills the registry.
    for (const Case& c : cases) {
        EXPECT_EQ(MessageOf([&] { AceptaConexion(datos.get(), c.valores); }), c.message) << c.what;
        EXPECT_EQ(datos->SesionOracle->Connected(), c.connected) << c.what;
        EXPECT_EQ(datos->VESQUEMA, u"") << c.what;
        EXPECT_EQ(Registro().Servidor, u"") << c.what << ": nothing saved";
    }

    AceptaConexion(datos.get(), buena);
    EXPECT_TRUE(datos->SesionOracle->Connected());
    EXPECT_EQ(datos->VESQUEMA, u"BELMIRA");
    EXPECT_EQ(datos->DameUsuario(), u"BELMIRA");  // the schema is the user name on this road
    // Unlike the refusals above, an accepted connection is saved, with the password as it was
    // typed.
    TValoresConexion guardados = Registro();
    EXPECT_EQ(guardados.Servidor, Here());
    EXPECT_EQ(guardados.Clave, u"belmira");
    EXPECT_EQ(guardados.Esquema, u"BELMIRA");
    EXPECT_TRUE(guardados.Directa);

    // Later refusals, on this server or another, leave the session where it was: connected to
    // the accepted schema on its server. The registry stays alone.
    OraListener otro(*engine);
    // The second listener serves the same engine on another port, so the schemas and passwords are
    // the same there. "SRV_NORTE" can log in on it and is turned down by the schema check alone,
    // after the attempt has already reached the other server.
    otro.Start();
    const String otroServidor = Utf8ToString("127.0.0.1:" + std::to_string(otro.Port()) + ":ORCL");
    TValoresConexion otroNoErp = Valores("SRV_NORTE", "norte");
    otroNoErp.Servidor = otroServidor;
    TValoresConexion otraClaveMala = claveMala;
    otraClaveMala.Servidor = otroServidor;
    const Case refusals[] = {
        {"wrong password", claveMala, u"Datos de conexión incorrectos", true},
        {"wrong password elsewhere", otraClaveMala, u"Datos de conexión incorrectos", true},
        {"nobody listening", puertoMalo, u"Datos de conexión incorrectos", true},
        {"not an ERP schema elsewhere", otroNoErp, u"NO ES UN ESQUEMA BLM/SARVENTO", true},
    };
    for (const Case& c : refusals) {
        EXPECT_EQ(MessageOf([&] { AceptaConexion(datos.get(), c.valores); }), c.message) << c.what;
        EXPECT_TRUE(datos->SesionOracle->Connected()) << c.what;
        // The server is checked apart from the user: going back to the right schema name on the
        // other listener's port would satisfy the user and schema checks below.
        EXPECT_EQ(datos->SesionOracle->Server(), Here()) << c.what;
        EXPECT_EQ(datos->DameUsuario(), u"BELMIRA") << c.what;
        EXPECT_EQ(datos->DameEsquema(), u"BELMIRA") << c.what;
        EXPECT_TRUE(datos->ExisteObjeto(u"BELMIRA.CONFIG_EMPRESAS_TBL")) << c.what << ": the session works";
        EXPECT_EQ(Registro().Clave, u"belmira") << c.what;
        EXPECT_EQ(Registro().Servidor, Here()) << c.what;
    }
}

TEST_F(DataMEsquemasTest, ExistenceProbeAndLayoutDetection) {
    // A schema of its own holding the "V19" instance table and the older company table.
    engine->CreateSchema("MIXTO", "mixto");
    // MIXTO answers to the probes of more than one layout: the instance table marks "V19", while
    // CONFIG_EMPRESAS_TBL is also found in BELMIRA. With either table missing, the case would no
    // longer show which probe wins.
    engine->CreateTable("MIXTO", {"SV_RUA_INSTANCIA_TBL", {{"ID", OraType::Number, 4, 0}}});
    engine->CreateTable("MIXTO", {"CONFIG_EMPRESAS_TBL", {{"CODEMP", OraType::Varchar2, 8}}});
    // A schema detected as "V19" is expected to come out with bTratImpuestos set, so MIXTO gets
    // the tax treatment table as well, with the columns but no rows.
    engine->CreateTable("MIXTO", {"SV_IMPUESTOS_TRATAMIENTOS_TBL",
                                  {{"ID_TRAT_IMPUESTO", OraType::Number, 6, 0},
                                   {"DESTRAT_IMPUESTO", OraType::Varchar2, 50},
                                   {"APLICA_RECARGO", OraType::Varchar2, 1, 0, true}}});
    struct Case {
        std::string schema, password;
        const Char* layout;  // nullptr: "ESQUEMA INCORRECTO"
    };
    // The schema without a layout has to come last. By then estado holds "V19" and bTratImpuestos
    // from MIXTO, so the checks on empty values prove that the failed detection cleared them and
    // not that they were never set.
    const Case cases[] = {{"BELMIRA", "belmira", VersionBelmira},
                          {"SARVENTO", "sarvento", VersionSarvento},
                          {"V19", "v19", VersionV19},
                          {"MIXTO", "mixto", VersionV19},  // the "V19" probe runs first
                          {erp->gateOnlySchema, "almacen", nullptr}};
    for (const Case& c : cases) {
        // The connection is accepted for the last schema too, since it passes the check that
        // AceptaConexion makes. The refusal comes later, from RefrescaEstado, which looks for the
        // tables of each layout.
        AceptaConexion(datos.get(), Valores(c.schema, c.password));
        if (!c.layout) {
            ASSERT_FALSE(estado->vVERSION.empty()) << "the schema before had a layout";
            try {
                estado->RefrescaEstado();
                ADD_FAILURE() << c.schema << " has no layout";
            } catch (const Exception& e) {
                EXPECT_EQ(e.Message(), u"ESQUEMA INCORRECTO: el esquema " + Utf8ToString(c.schema) +
                                           u" no tiene las tablas de ninguna estructura conocida (BELMIRA, "
                                           u"SARVENTO o V19).");
            }
            EXPECT_EQ(estado->vVERSION, u"") << "the layout of the schema before is not this one's";
            EXPECT_FALSE(estado->bTratImpuestos);
            EXPECT_EQ(estado->PanelVersion, u"");
            // A failed detection clears the layout and what hangs on it but leaves the data panel
            // showing, as the session itself is still connected.
            EXPECT_TRUE(estado->PanelDatosVisible);
            continue;
        }
        estado->RefrescaEstado();
        EXPECT_EQ(estado->vVERSION, c.layout) << c.schema;
        EXPECT_EQ(estado->PanelVersion, c.layout);
        // c.layout is a bare character pointer. Wrapping it in String compares the text; comparing
        // two pointers would compare addresses.
        EXPECT_EQ(estado->bTratImpuestos, String(c.layout) == VersionV19);
        EXPECT_EQ(estado->PanelConexion, u"Conectado a " + Here() + u". Esquema: " + Utf8ToString(c.schema));
    }
    // The monitor still sees a probe that fails, though its caller hears nothing of it.
    std::vector<String> traced;
    // Executed statements and errors are both collected, because a probe that fails may be
    // reported under either flag. The search below looks for the table's name inside the text, as
    // the monitor passes on more than the name.
    datos->OraSQLMonitor1->SetOnSQL([&](TObject*, const String& text, TDATraceFlag flag) {
        if (flag == tfQExecute || flag == tfError) traced.push_back(text);
    });
    EXPECT_TRUE(datos->ExisteObjeto(u"BELMIRA.CONFIG_EMPRESAS_TBL"));
    EXPECT_FALSE(datos->ExisteObjeto(u"BELMIRA.NO_EXISTE_TBL"));
    EXPECT_NE(std::find_if(traced.begin(), traced.end(),
                           [](const String& t) { return t.find(u"BELMIRA.NO_EXISTE_TBL") != String::npos; }),
              traced.end());
    // The handler holds a reference to the local vector, while datos belongs to the fixture and
    // outlives it, so the handler is taken off before the test ends.
    datos->OraSQLMonitor1->SetOnSQL(nullptr);
    EXPECT_FALSE(datos->ExisteObjeto(u"SRV_SUR.CONFIG_EMPRESAS_TBL"));
    EXPECT_FALSE(datos->ExisteObjeto(u"BELMIRA.CONFIG_EMPRESAS_TBL WHERE ((("));  // a statement that fails to parse
}

// A probe that loses the connection answers false, as every failed probe does. The layout
// detection then asks nothing more of the session that is gone: its next probe would open a
// new session under a form that shows none. It says the connection was lost instead.
TEST_F(DataMEsquemasTest, ALayoutProbeThatLosesTheConnectionSaysSo) {
    const SampleLayout& belmira = erp->Layout("BELMIRA");
    OraFaults corte;
    corte.closeAtReply = 1;
    // The same loss is met on two roads. ExisteObjeto swallows it and answers false, so its
    // expected message is empty; RefrescaEstado must not take that false for a missing table,
    // which would end in "ESQUEMA INCORRECTO", and raises its own message.
    struct Case {
        const char* what;
        std::function<void()> probe;
        const Char* message;
    } const cases[] = {
        {"the plain probe", [&] { EXPECT_FALSE(datos->ExisteObjeto(u"BELMIRA.CONFIG_EMPRESAS_TBL")); }, u""},
        {"the layout detection", [&] { estado->RefrescaEstado(); },
         u"Se ha perdido la conexión con el servidor; vuelva a conectar."},
    };
    for (const Case& c : cases) {
        Conecta(belmira);
        // The sessions are counted once connected. The listener's count does not drop when one is
        // cut, so a silent reconnect would show as one more.
        const std::size_t sesiones = listener->Sessions().size();
        // The fault is set only after Conecta, so that the cut falls on the probe's reply and not
        // on the login. It is lifted straight after the probe, or the next case could not connect.
        listener->SetFaults(corte);
        EXPECT_EQ(MessageOf(c.probe), c.message) << c.what;
        listener->SetFaults({});
        EXPECT_FALSE(datos->SesionOracle->Connected()) << c.what;
        EXPECT_EQ(listener->Sessions().size(), sesiones) << c.what << ": no session behind the user's back";
        // In the first case the test calls nothing on estado after the cut, so the panel has to
        // follow the loss of the session by itself.
        EXPECT_EQ(estado->PanelConexion, u"No conectado") << c.what;
    }
}

TEST_F(DataMEsquemasTest, ReconnectClosesTheQueriesAndKeepsTheResultRows) {
    const SampleLayout& sarvento = erp->Layout("SARVENTO");
    Conecta(sarvento);
    // Every VAT type is ticked so that the query brings rows, and so that the check after
    // Conectado has ticks to see removed.
    for (TTipoIva& tipo : estado->ListaTiposIva) tipo.Marcado = true;
    estado->Consulta();
    const Integer filas = datos->DATOS->RecordCount();
    // With no rows the test would prove nothing: a count of zero would look the same whether the
    // reconnect kept the rows or emptied the table.
    ASSERT_GT(filas, 0);
    EXPECT_TRUE(datos->Q_CONSULTA->Active());
    // The reconnect goes to the same server and schema, and the queries still close, since their
    // cursors belong to the old session. DATOS is a virtual table that holds its rows in memory,
    // so it keeps them until Conectado empties it.
    datos->Reconecta(Here(), u"SARVENTO", u"sarvento", u"SARVENTO", true);
    EXPECT_FALSE(datos->Q_CONSULTA->Active());
    EXPECT_FALSE(datos->Q_PERIODOS_SRV->Active());
    EXPECT_EQ(datos->DATOS->RecordCount(), filas);
    // The refresh after a connect empties it and unticks every VAT type.
    estado->Conectado();
    EXPECT_EQ(datos->DATOS->RecordCount(), 0);
    for (const TTipoIva& tipo : estado->ListaTiposIva) EXPECT_FALSE(tipo.Marcado);
    EXPECT_DOUBLE_EQ(estado->EditImporte, 3005.06);

    estado->Desconecta();
    EXPECT_TRUE(estado->BtnConectarEnabled);
    EXPECT_FALSE(estado->BtnDesconectarEnabled);
    EXPECT_FALSE(estado->PanelDatosVisible);
    EXPECT_EQ(estado->PanelConexion, u"No conectado");
    EXPECT_EQ(estado->PanelVersion, u"");
}

TEST_F(DataMEsquemasTest, StartUpConnectFromTheSettingsFile) {
    // No settings file, or an incomplete one: nothing happens.
    EXPECT_FALSE(estado->ConectaInicio(Folder()));
    // The stream is a temporary, destroyed at the end of the statement, so the file is flushed and
    // closed before ConectaInicio reads it. The later write to the same name replaces this content
    // whole.
    std::ofstream(folder / "belmira.xml")
        << "<Parametros><BaseDatos><Servidor>" << StringToUtf8(Here())
        << "</Servidor><Usuario></Usuario><Clave>belmira</Clave><Esquema>BELMIRA</Esquema></BaseDatos></Parametros>";
    EXPECT_FALSE(estado->ConectaInicio(Folder()));
    EXPECT_FALSE(datos->SesionOracle->Connected());
    // Complete settings connect through the installed client library, never in direct mode;
    // without one the connect fails with the form's message and the form stays disconnected.
    std::ofstream(folder / "belmira.xml")
        << "<Parametros><BaseDatos><Servidor>" << StringToUtf8(Here())
        << "</Servidor><Usuario>BELMIRA</Usuario><Clave>belmira</Clave><Esquema>BELMIRA</Esquema></BaseDatos></Parametros>";
    // Complete settings get past the check that returns false and reach a real connect, whose
    // failure is raised. ADD_FAILURE catches a plain return, whichever value it gives.
    try {
        estado->ConectaInicio(Folder());
        ADD_FAILURE() << "connected without a client library";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"Datos de conexión incorrectos");
    }
    EXPECT_FALSE(datos->SesionOracle->Options()->Direct());
    EXPECT_FALSE(datos->SesionOracle->Connected());
    EXPECT_FALSE(estado->PanelDatosVisible);
}

// The result table's fields are the grid's columns: order, kinds, sizes, headings, formats.
TEST_F(DataMEsquemasTest, ResultTableAsTheGridShowsIt) {
    // A size of 0 and a null format mean "not compared", not "expected to be empty"; the other
    // columns are checked on every row.
    struct Case {
        const Char* name;
        TFieldType type;
        Integer size;
        const Char* label;
        const Char* format;
        bool visible;
    };
    const Char* money = u"###,###,##0.00";
    const Case cases[] = {{u"LINEA", ftInteger, 0, u"L.", nullptr, true},
                          {u"CODIGO", ftString, 11, u"CODIGO", nullptr, true},
                          {u"DESCRIPCION", ftString, 45, u"DESCRIPCION", nullptr, true},
                          {u"DOMICILIO", ftString, 50, u"DOMICILIO", nullptr, true},
                          {u"POBLACION", ftString, 50, u"POBLACION", nullptr, true},
                          {u"PROVINCIA", ftString, 50, u"PROVINCIA", nullptr, true},
                          {u"CP", ftString, 8, u"CP", nullptr, true},
                          {u"CIF", ftString, 20, u"CIF", nullptr, true},
                          {u"SUMA", ftFloat, 0, u"SUMA", money, true},
                          {u"SUMA_CONTADO", ftFloat, 0, u"CONTADO", money, true},
                          {u"SUMA_PRIMER_TRIMESTRE", ftFloat, 0, u"1º TRIM.", money, true},
                          {u"SUMA_SEGUNDO_TRIMESTRE", ftFloat, 0, u"2º TRIM.", money, true},
                          {u"SUMA_TERCER_TRIMESTRE", ftFloat, 0, u"3º TRIM.", money, true},
                          {u"SUMA_CUARTO_TRIMESTRE", ftFloat, 0, u"4º TRIM.", money, true},
                          {u"TIPO_NUMFAC", ftString, 1, u"TIPO_NUMFAC", nullptr, false}};
    TVirtualTable* t = datos->DATOS;
    // The count is fatal when wrong because the loop reads fields and cases by the same index.
    // Going by position also checks the order of the columns.
    ASSERT_EQ(t->FieldCount(), 15);
    for (Integer i = 0; i < 15; ++i) {
        const Case& c = cases[i];
        TField* f = t->Fields()->Fields(i);
        EXPECT_EQ(f->FieldName(), c.name);
        EXPECT_EQ(f->DataType(), c.type) << StringToUtf8(c.name);
        if (c.size) {
            EXPECT_EQ(f->Size(), c.size) << StringToUtf8(c.name);
        }
        EXPECT_EQ(f->DisplayLabel(), c.label);
        EXPECT_EQ(f->Visible(), c.visible) << StringToUtf8(c.name);
        if (c.format) {
            // The cast is unchecked and relies on the table of cases: the six rows that carry a
            // format are all ftFloat, whose fields are numeric. A format given to a string column
            // would make it invalid.
            EXPECT_EQ(static_cast<TNumericField*>(f)->DisplayFormat(), c.format);
        }
    }
    EXPECT_EQ(datos->DATOSLINEA->DisplayWidth(), 2);
    EXPECT_EQ(datos->S_DATOS->DataSet(), t);
    EXPECT_FALSE(datos->S_DATOS->AutoEdit());
    EXPECT_FALSE(datos->SesionOracle->LoginPrompt());
    EXPECT_FALSE(datos->SesionOracle->Options()->Direct());
    // A value longer than its field is cut when stored.
    t->Open();
    t->Append();
    // Sixty characters go into a field of 45: the store raises nothing, and 45 are left after
    // Post.
    datos->DATOSDESCRIPCION->SetAsString(String(60, u'x'));
    t->Post();
    EXPECT_EQ(datos->DATOSDESCRIPCION->AsString(), String(45, u'x'));
}

// The stand-in's tests run the application's statements from their own copy: the two must
// not drift apart.
TEST_F(DataMEsquemasTest, StatementsAreTheOnesTheStandInIsTestedWith) {
    using namespace application_sql;
    // A query of the data module that is not paired here is not compared, so a new statement needs
    // its constant and its line in this list.
    const std::pair<TOraQuery*, const std::string*> queries[] = {
        {datos->Q_OBJETO, &kObjectProbe},          {datos->Q_PERIODOS_BLM, &kPeriodsBelmira},
        {datos->Q_PERIODOS_SRV, &kPeriodsSarvento}, {datos->Q_PERIODOS_V19, &kPeriodsV19},
        {datos->Q_EMPRESAS_BLM, &kCompaniesBelmira}, {datos->Q_EMPRESAS_SRV, &kCompaniesSarvento},
        {datos->Q_EMPRESAS_V19, &kCompaniesV19},    {datos->Q_TRAT_IMPUESTOS, &kTaxTreatments},
        {datos->Q_DATOS_EMPRESA, &kDeclarant},      {datos->Q_DIR_PROVEEDORES, &kSupplierAddress},
        {datos->Q_DIR_CLIENTES, &kCustomerAddress}, {datos->Q_CONSULTA, &kAggregation},
        {datos->Q_CONSULTA_IMP, &kAggregationByTreatment}, {datos->Q_SIN_CIF, &kWithoutId},
        {datos->Q_SIN_CIF_IMP, &kWithoutIdByTreatment}, {datos->Q_NIF_COMPARTIDO, &kSharedId},
        {datos->Q_NIF_COMPARTIDO_IMP, &kSharedIdByTreatment}, {datos->Q_CODIGOS_CON_CIF, &kCodesWithId},
        {datos->Q_CODIGOS_CON_CIF_IMP, &kCodesWithIdByTreatment}};
    for (const auto& [query, sql] : queries) {
        // The string list ends each line with a carriage return and a line feed, the last one
        // included. "SELECT 1\r\nFROM X\r\n" becomes "SELECT 1\nFROM X", while inner line breaks
        // and blanks still have to match exactly.
        std::string text = StringToUtf8(query->SQL()->Text());
        text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
        while (!text.empty() && text.back() == '\n') text.pop_back();
        EXPECT_EQ(text, *sql) << StringToUtf8(query->Name());
    }
}

TEST_F(DataMEsquemasTest, ErrorHandlerAbortsOrContinues) {
    struct Case {
        Integer answer;
        TErrorAction action;
        NativeInt tag;
    };
    const Case cases[] = {{mrAbort, eaAbort, 1}, {mrIgnore, eaContinue, 0}};
    for (const Case& c : cases) {
        TMessageBoxRequest asked;
        // The answer function takes the place of the dialog, so no window waits for a user. It
        // keeps the request for the checks below and returns the button of the case.
        TMessageBoxAnswer previous = SetMessageBoxAnswer([&](const TMessageBoxRequest& r) {
            asked = r;
            return c.answer;
        });
        // A new sender for each case starts with a Tag of 0, so the 1 left by the abort cannot
        // carry over into the case that ignores the error.
        TComponent sender(nullptr);
        // The action starts as eaFail, which neither case expects, so a handler that left it
        // untouched would fail both.
        TErrorAction action = eaFail;
        datos->ControlErrores(&sender, Exception(u"ORA-00942: table or view does not exist"), u"SELECT 1 FROM X", action);
        // The earlier answer function is put back before the checks, as the one set here refers to
        // locals that end with this pass of the loop.
        SetMessageBoxAnswer(previous);
        EXPECT_EQ(action, c.action);
        EXPECT_EQ(sender.Tag(), c.tag);
        EXPECT_EQ(asked.Kind, mtError);
        EXPECT_EQ(asked.Text, u"Error ejecutando:\r\nSELECT 1 FROM X\r\nMensaje Error:\r\nORA-00942: table or view does not exist");
        EXPECT_EQ(asked.Buttons, (std::vector<Integer>{mrAbort, mrIgnore}));
    }
}

}  // namespace
