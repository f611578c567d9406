// The user's whole pass on the main form (connect, query, validate, open the file form,
// disconnect) against a server that drops the connection, falls silent, or holds its reply
// until the user's Escape and then answers the break, at each of the pass's replies in turn.
// Every reply ends in a message the user can act on (the lost connection's, the connection
// form's refusal while it connects, the cancel of the call the user stopped), or in the pass
// going through where the fault met a call that lets it go; never in a hang or a memory fault,
// and never in a connection made behind the user's back. "Consultar" ends in the whole result
// of the pass without a fault, or in its message with no part of the counterparts kept (a
// statement of the pass needs several fetches, so a stop meets a later one). The form then
// shows the session as it is, and a new connection works. After a reply held until the user's
// stop, "Validar" and "Generar" pressed on what the stop left give the unstopped pass's log and
// declaration file (or its refusal), or, where the stop left no result, nothing: no part of the
// counterparts reaches the file. The suite's run meets the fault at every few replies; the run
// that asks for every reply (scripts/test --every-reply) meets it at each one.
#include "EntradaFormulario.h"
#include "FormularioPrincipal.h"

#include "dataaccess/oracle/OraSQLMonitor.h"
#include "platform/ui/AppEvnts.h"
#include "tests/support/OutsideReaders.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

const String Perdida = u"Se ha perdido la conexión con el servidor; vuelva a conectar.";
const String Rechazada = u"Datos de conexión incorrectos.";
const String SinRespuesta = u"El servidor no ha respondido en el tiempo de espera (1 s).";
const String Cancelada = u"ORA-01013";

bool Empieza(const String& texto, const String& prefijo) { return texto.substr(0, prefijo.size()) == prefijo; }

// The server closes the connection, falls silent, or holds the reply until the user's break,
// which it answers.
enum class Fallo { Cierra, Calla, Retiene };

// The first two months: the sample's two counterparts in each direction and the fixture's own
// (Adicionales), so that each pass looks up addresses through the lookup it prepared and its
// statement needs several fetches, a stop meeting a later one.
Choice DosMeses() {
    Choice c = EveryType;
    c.toMonth = 2;
    return c;
}

// Counterparts the fixture adds in each direction for the first months: with the sample's, more
// than two fetches' worth of rows per pass.
constexpr int Adicionales = 52;

// Invoices of the first company of the layout's latest period to counterparts of its own, one
// in each of the first two months, added to its register and to the layout's rows (from which
// the unstopped pass's result is worked out).
void AnadeContrapartes(OraEngine& engine, SampleLayout& l) {
    const SampleCompany empresa = LatestCompanies(l).front();
    CompanyTables* tablas = nullptr;
    for (CompanyTables& t : l.tables)
        if (t.prefix == empresa.prefix) tablas = &t;
    ASSERT_NE(tablas, nullptr);
    const std::size_t punto = empresa.prefix.find('.');
    OraTableWriter registro(engine, empresa.prefix.substr(0, punto), empresa.prefix.substr(punto + 1) + "REGISTRO_IVA_DIVISA");
    for (const char* direccion : {"S", "R"})
        for (int k = 0; k < Adicionales; ++k) {
            const Int64 numero = 71000000 + (direccion[0] == 'S' ? 0 : 1000) + k;
            const std::string n = std::to_string(k + 1);
            for (int mes = 1; mes <= 2; ++mes) {
                VatRegisterRow r;
                r.codemp = empresa.code;
                r.tipo = "N";
                r.tipoNumfac = direccion;
                r.periodo = empresa.periodo;
                r.tipoFactura = "N";
                r.fecha = OraDate::FromParts(int(empresa.periodo), mes, 10 + k % 15, 9, 30);
                r.cif = std::to_string(numero) + NifLetter(numero);
                r.codclipro = std::string(direccion[0] == 'S' ? "PB" : "CB") + std::to_string(7000 + k);
                r.desclipro = (direccion[0] == 'S' ? "Proveedor de barrido " : "Cliente de barrido ") + n;
                r.domicilio = "Calle del Barrido, " + n;
                r.poblacion = "Linares";
                r.provincia = "Jaén";
                r.cp = "23700";
                r.totalFactura = OraNumber::FromScaled((200000 + 100 * k + mes) * (OraNumber::kFactor / 100));
                r.retencion = OraNumber();
                r.codpag = "TR";
                registro.Append({OraValue::String(r.codemp), OraValue::String(r.tipo), OraValue::String(r.tipoNumfac),
                                 OraValue::Integer(r.periodo), OraValue::String(r.tipoFactura), OraValue::Date(r.fecha),
                                 OraValue::String(r.cif), OraValue::String(r.codclipro), OraValue::String(r.desclipro),
                                 OraValue::String(r.domicilio), OraValue::String(r.poblacion),
                                 OraValue::String(r.provincia), OraValue::String(r.cp), OraValue::Number(r.totalFactura),
                                 OraValue::Number(r.retencion), OraValue::String(r.ctaRetencion),
                                 OraValue::String(r.codpag)});
                tablas->vatRegister.push_back(r);
            }
        }
}

// Every field of every row of the table, in order, as text.
std::vector<std::vector<std::string>> Contenido(TDataSet* t) {
    std::vector<std::vector<std::string>> filas;
    t->DisableControls();
    for (t->First(); !t->Eof(); t->Next()) {
        std::vector<std::string> fila;
        for (Integer i = 0; i < t->FieldCount(); ++i) fila.push_back(StringToUtf8(t->Fields()->Fields(i)->AsString()));
        filas.push_back(std::move(fila));
    }
    t->First();
    t->EnableControls();
    return filas;
}

// The replies a sweep meets its fault at. The suite's run, the same on every machine whatever
// its environment, takes every eleventh reply: every reply takes up to half an hour a sweep
// under the sanitizers. Every reply only where a developer asks for it: QV_EVERY_REPLY=1,
// which scripts/test --every-reply sets.
int PasoDeBarrido() {
    const char* todas = std::getenv("QV_EVERY_REPLY");
    return todas != nullptr && std::string(todas) == "1" ? 1 : 11;
}

class FrmMainEsquemasSweepTest : public FrmMainEsquemasTest {
protected:
    // The smallest sample, the edge cases and the planted counterparts without generated
    // invoices, with BELMIRA's first company's own counterparts for the first months.
    static void SetUpTestSuite() {
        engine = new OraEngine;
        erp = new SampleErp(GenerateSampleErp(*engine, {20261212, 0}));
        for (SampleLayout& l : erp->layouts)
            if (l.layout == "BELMIRA") AnadeContrapartes(*engine, l);
    }

    void SetUp() override {
        FrmMainEsquemasTest::SetUp();
        Abre();
    }

    // The connection form's values for the layout, with the shortest wait for a server that
    // stops answering: a second.
    TValoresConexion Breve(const SampleLayout& l) const {
        TValoresConexion breve = Valores(l.schema, l.password);
        breve.Espera = 1;
        return breve;
    }
    // How the pass connects: with a second's wait where the row is about the connect's own
    // time-out (a server silent while it connects); else with the settings' usual wait, which a
    // loaded machine never reaches, shortened after the connect (AcortaEspera) where the row is
    // about a wait for a server silent after it.
    enum class Espera { Breve, Larga, LargaLuegoBreve };
    Espera espera = Espera::Larga;

    // What "Validar" and then "Generar" leave, pressed on the form as it stands: the log panel
    // and its lines, whether the file form opened, the declaration file (its bytes, or none) and
    // the messages the two gave.
    struct TSalidas {
        bool panel = false;
        std::vector<std::string> log;
        bool formulario = false;
        std::optional<std::string> fichero;
        std::vector<std::string> mensajes;
    };
    TSalidas Salidas() {
        TSalidas s;
        const std::size_t antes = boxes.size();
        Click(u"cxButton2");
        s.panel = Visible(u"PanelErrores");
        for (const String& t : LineasLog(form)) s.log.push_back(StringToUtf8(t));
        const std::filesystem::path fichero = folder / "347.TXT";
        std::filesystem::remove(fichero);
        s.formulario = GeneraFichero();
        if (std::filesystem::exists(fichero)) s.fichero = ReadFileBytes(fichero.string());
        for (std::size_t i = antes; i < boxes.size(); ++i) s.mensajes.push_back(StringToUtf8(boxes[i].text));
        return s;
    }
    // "Genera Sop. Magnético" with the file form filled in and "Generar" pressed; a form that
    // refused stays open and is cancelled. Answers whether it opened.
    bool GeneraFichero() {
        bool mostrado = false;
        TApplicationEvents idle(nullptr);
        qv::test::HangWatch watch("the file form to close");
        const std::string carpeta = StringToUtf8(Folder());
        idle.SetOnIdle([&](TObject*, bool& Done) {
            Done = false;
            auto* fichero = dynamic_cast<TFrmGeneraFichero*>(Screen->ActiveForm());
            if (!fichero) return;
            if (!mostrado) {
                mostrado = true;
                EntradaFormulario::TypeInto(fichero, u"EditDirectorio", carpeta);
                EntradaFormulario::TypeInto(fichero, u"EditPersona", "Ana Lopez");
                EntradaFormulario::TypeInto(fichero, u"EditTelefono", "953123456");
                EntradaFormulario::Click(fichero, u"cxButton1");
                Application->ProcessMessages();
                if (fichero->ModalResult() == mrNone) fichero->SetModalResult(mrCancel);
            }
            if (watch.Expired()) fichero->SetModalResult(mrAbort);
        });
        Click(u"cxButton1");
        EXPECT_TRUE(watch.Verdict());
        return mostrado;
    }
    // The unstopped pass's: its result's log, and its file or its refusal.
    std::optional<TSalidas> salidasCompletas;
    void CuentaSalidas(const SampleLayout& l) {
        salidasCompletas.reset();
        boxes.clear();
        ASSERT_EQ(ConectaConFormulario(l), mrOk);
        Elige(DosMeses(), 1, 1);
        Click(u"BtnConsultar");
        ASSERT_TRUE(boxes.empty()) << StringToUtf8(boxes.front().text);
        ASSERT_EQ(Contenido(datos->DATOS), completa);
        salidasCompletas = Salidas();
        Click(u"BtnDesconectar");
        boxes.clear();
        EXPECT_TRUE(salidasCompletas->panel);
        EXPECT_EQ(salidasCompletas->log, logCompleto);
        EXPECT_TRUE(salidasCompletas->formulario);
        EXPECT_TRUE(salidasCompletas->fichero || !salidasCompletas->mensajes.empty())
            << "the file, or the message of its refusal";
    }
    // After a stop that left the session up: the whole result gives the unstopped pass's log and
    // file (or refusal); an emptied one gives neither a log nor a file form.
    void ExpectSalidasTrasLaDetencion() {
        const bool entera = datos->DATOS->RecordCount() > 0;
        if (entera) EXPECT_EQ(Contenido(datos->DATOS), completa) << "the result is whole";
        boxes.clear();
        const TSalidas s = Salidas();
        if (entera) {
            const TSalidas& c = *salidasCompletas;
            EXPECT_TRUE(s.panel);
            EXPECT_EQ(s.log, c.log) << "the log of the whole result";
            EXPECT_TRUE(s.formulario);
            EXPECT_EQ(s.fichero.has_value(), c.fichero.has_value());
            if (s.fichero && c.fichero) EXPECT_TRUE(*s.fichero == *c.fichero) << "the unstopped pass's file";
            EXPECT_EQ(s.mensajes, c.mensajes);
        } else {
            EXPECT_FALSE(s.panel) << "no log without a result";
            EXPECT_FALSE(s.formulario) << "no file form without a result";
            EXPECT_FALSE(s.fichero) << "no file from a partial result";
            EXPECT_TRUE(s.mensajes.empty()) << s.mensajes.front();
        }
        boxes.clear();
    }

    // The pass's steps on the layout, each ending in its result unless a message box came.
    struct Paso {
        const char* nombre;
        std::function<void()> accion;
    };
    std::vector<Paso> Pasos(const SampleLayout& l) {
        return {
            {"Conectar",
             [this, &l] {
                 const TModalResult resultado =
                     ConectaConFormulario(espera == Espera::Breve ? Breve(l) : Valores(l.schema, l.password));
                 if (!boxes.empty()) {
                     // Refused on the connection form, which then closed; or lost, or its check
                     // of the layout stopped, in the refresh that follows an accepted one.
                     const String& caja = boxes[0].text;
                     if (!Empieza(caja, Perdida) && caja != ComprobacionDetenida && !(detenido && Empieza(caja, Cancelada)))
                         EXPECT_EQ(resultado, mrCancel);
                     return;
                 }
                 if (resultado != mrOk) return;
                 if (espera == Espera::LargaLuegoBreve) AcortaEspera();
                 ExpectConectado(l);
                 Elige(DosMeses(), 1, 1);
             }},
            {"Consultar",
             [this, &l] {
                 Click(u"BtnConsultar");
                 // A pass that ended in a message, the cancel of a call the user stopped among
                 // them, leaves no part of the counterparts for the result.
                 if (!boxes.empty()) {
                     EXPECT_EQ(datos->DATOS->RecordCount(), 0) << "no partial result is kept";
                     return;
                 }
                 // Without one the result is whole, as the unstopped pass found it.
                 if (completa.empty()) {
                     // The rows are read without the grid following each one: the pass is run
                     // hundreds of times.
                     datos->DATOS->DisableControls();
                     ExpectDatos(datos->DATOS, Filas(l), "Consultar");
                     datos->DATOS->First();
                     datos->DATOS->EnableControls();
                     completa = Contenido(datos->DATOS);
                 } else {
                     EXPECT_EQ(Contenido(datos->DATOS), completa) << "the result is whole";
                 }
             }},
            {"Validar",
             [this, &l] {
                 Click(u"cxButton2");
                 if (!boxes.empty()) return;
                 EXPECT_TRUE(Visible(u"PanelErrores"));
                 std::vector<std::string> lineas;
                 for (const String& t : LineasLog(form)) lineas.push_back(StringToUtf8(t));
                 if (logCompleto.empty()) {
                     EXPECT_EQ(lineas, ExpectedLog(LatestCompanies(l).front(), Filas(l)));
                     logCompleto = lineas;
                 } else {
                     EXPECT_EQ(lineas, logCompleto) << "the log of the whole result";
                 }
             }},
            {"Genera Sop. Magnético",
             [this] {
                 const bool mostrado = PulsaGeneraSoporteYCancela();
                 if (boxes.empty()) EXPECT_TRUE(mostrado) << "the file form opened";
             }},
            {"Desconectar",
             [this] {
                 Click(u"BtnDesconectar");
                 if (boxes.empty()) ExpectDesconectado("Desconectar");
             }},
        };
    }
    std::vector<Row> Filas(const SampleLayout& l) const { return Expected(l, LatestCompanies(l).front(), DosMeses()); }


    // Runs the pass from a disconnected form up to the first message box. Answers the replies
    // counted at the end of each step it took.
    std::vector<int> Recorre(const SampleLayout& l) {
        std::vector<int> hasta;
        for (const Paso& p : Pasos(l)) {
            // A step that left the form disconnected ends the pass.
            if (!hasta.empty() && !datos->SesionOracle->Connected()) break;
            SCOPED_TRACE(p.nombre);
            p.accion();
            hasta.push_back(listener->Replies());
            if (!boxes.empty()) break;
        }
        return hasta;
    }

    // The step of the pass a reply belongs to, by the replies counted at each step's end.
    static std::size_t PasoDe(const std::vector<int>& hasta, int respuesta) {
        std::size_t i = 0;
        while (i + 1 < hasta.size() && respuesta > hasta[i]) ++i;
        return i;
    }

    // The unstopped pass's result and log, which each pass with a fault that ends without a
    // message finds again.
    std::vector<std::vector<std::string>> completa;
    std::vector<std::string> logCompleto;

    // The pass without a fault: its replies at each step's end.
    std::vector<int> Cuenta(const SampleLayout& l) {
        completa.clear();
        logCompleto.clear();
        boxes.clear();
        listener->SetFaults({});
        const std::vector<int> hasta = Recorre(l);
        EXPECT_TRUE(boxes.empty()) << StringToUtf8(boxes.front().text);
        EXPECT_EQ(hasta.size(), Pasos(l).size()) << "the pass goes through without a fault";
        return hasta;
    }

    // Whether the user pressed Escape in the pass with the fault.
    std::atomic<bool> detenido{false};

    // The pass with the fault at reply n. With escape, the user presses Escape once a silent
    // server (or one that holds the reply) holds the call.
    // Answers the steps it took.
    std::size_t RecorreConFallo(const SampleLayout& l, Fallo fallo, int n, bool escape) {
        OraFaults faults;
        if (fallo == Fallo::Cierra) faults.closeAtReply = n;
        else if (fallo == Fallo::Calla) faults.silentAtReply = n;
        else faults.stallAtReply = n;
        detenido = false;
        boxes.clear();
        listener->SetFaults(faults);
        const TServerSafetyNet red(*listener);
        // A silent server holds the call; once it does, the user presses Escape. On the
        // connection form that is its "Cancelar"; on the main form the wait takes it. The
        // user's thread looks at the count of replies until the silence struck, yielding to the
        // call under way between looks.
        std::atomic<bool> fin{false};
        std::thread usuario;
        if (fallo != Fallo::Cierra && escape)
            usuario = std::thread([&] {
                const bool callado = qv::test::AwaitCondition(
                    "the server to hold the call", [&] { return fin || listener->Replies() >= n; });
                if (callado && !fin) {
                    detenido = true;
                    PostMessage(form->Handle(), WM_KEYDOWN, VK_ESCAPE, 0);
                }
            });
        Application->SetOnMessage([&](MSG& Msg, bool& Handled) {
            if (Msg.message != WM_KEYDOWN || Msg.wParam != VK_ESCAPE || FrmConexion == inicio) return;
            Handled = true;
            Click(dynamic_cast<TControl*>(FrmConexion->FindComponent(u"cxButton2")));
        });
        const std::size_t dados = Recorre(l).size();
        fin = true;
        if (usuario.joinable()) usuario.join();
        Application->SetOnMessage(nullptr);
        listener->SetFaults({});
        Application->ProcessMessages();
        return dados;
    }

    // How the pass with the fault ended: at most one message box, the lost connection's (or,
    // while the connection form connects, its refusal or the connect's time-out), and the form
    // showing the session as it is.
    void ExpectFinSensato(const SampleLayout& l, bool conectando) {
        ASSERT_LE(boxes.size(), 1u) << StringToUtf8(boxes.back().text);
        if (!boxes.empty()) {
            const String& caja = boxes[0].text;
            const bool detenida = detenido && (Empieza(caja, Cancelada) || caja == ComprobacionDetenida);
            EXPECT_TRUE(Empieza(caja, Perdida) || (conectando && (caja == Rechazada || caja == SinRespuesta)) ||
                        detenida)
                << StringToUtf8(caja);
        }
        if (!datos->SesionOracle->Connected()) {
            ExpectDesconectado("after the fault");
        } else if (detenido) {
            // The log a step before the stopped one showed may stay.
            EXPECT_FALSE(Enabled(u"BtnConectar"));
            EXPECT_TRUE(Visible(u"PanelDatos"));
            EXPECT_EQ(Caption(u"PanelConexion"), u"Conectado a " + Here() + u". Esquema: " + Utf8ToString(l.schema));
            EXPECT_EQ(StringToUtf8(Caption(u"PanelVersion")), l.layout);
        } else {
            ExpectConectado(l);
        }
    }

    // Every reply of the pass meets the fault in turn. After a lost connection the form connects
    // again and a whole pass goes through; after a silent server, a new connection works.
    void Barre(const char* layout, Fallo fallo) {
        const SampleLayout& l = erp->Layout(layout);
        const std::vector<int> hasta = Cuenta(l);
        ASSERT_EQ(hasta.size(), Pasos(l).size());
        const std::size_t desconectar = hasta.size() - 1;
        ASSERT_FALSE(completa.empty());
        if (fallo == Fallo::Retiene) {
            CuentaSalidas(l);
            if (HasFatalFailure()) return;
        }
        for (int n = 1; n <= hasta.back(); n += PasoDeBarrido()) {
            const std::size_t paso = PasoDe(hasta, n);
            SCOPED_TRACE(std::string(layout) +
                         (fallo == Fallo::Cierra  ? ", closed at reply "
                          : fallo == Fallo::Calla ? ", silent from reply "
                                                  : ", held until the user's break at reply ") +
                         std::to_string(n) + " (" + Pasos(l)[paso].nombre + ")");
            const std::size_t sesiones = listener->Sessions().size();
            espera = fallo == Fallo::Cierra ? Espera::Larga : paso == 0 ? Espera::Breve : Espera::LargaLuegoBreve;
            // Desconectar's own wait ends a silent logoff.
            const std::size_t dados = RecorreConFallo(l, fallo, n, paso != desconectar);
            espera = Espera::Larga;
            ExpectFinSensato(l, paso == 0);
            detenido = false;
            // Without a message the pass went through, or the user cancelled the connect.
            if (boxes.empty() && !(fallo != Fallo::Cierra && paso == 0))
                EXPECT_EQ(dados, hasta.size()) << "a fault no message told of";
            EXPECT_LE(listener->Sessions().size(), sesiones + 1) << "no connection is made behind the user's back";
            if (fallo == Fallo::Retiene && datos->SesionOracle->Connected()) ExpectSalidasTrasLaDetencion();
            if (datos->SesionOracle->Connected()) Click(u"BtnDesconectar");
            ASSERT_FALSE(datos->SesionOracle->Connected());
            boxes.clear();
            if (fallo != Fallo::Calla) {
                EXPECT_EQ(Recorre(l).size(), hasta.size()) << "the pass after the fault goes through";
            } else {
                EXPECT_EQ(ConectaConFormulario(l), mrOk);
                ExpectConectado(l);
                Click(u"BtnDesconectar");
            }
            EXPECT_TRUE(boxes.empty()) << StringToUtf8(boxes.front().text);
            if (HasFatalFailure()) return;
        }
    }
    // Every reply of the pass held until the user's stop, where the user clicks each control of
    // the main window and then closes it, each reply in the next of the ways a user closes a
    // window (the window manager, the system menu, Alt+F4 on a control, the caption's close
    // button), with the stopped step's error box a real modal window: the close stops the call,
    // the window closes, and none of the clicks kept with it runs: no statement begins after
    // them, no session is made. Every fifth time the window refuses the close (a program that
    // asks first): it stays, and the next pass goes through as if no close had been asked for.
    void BarreCierres(const char* layout) {
        const SampleLayout& l = erp->Layout(layout);
        const std::vector<int> hasta = Cuenta(l);
        ASSERT_EQ(hasta.size(), Pasos(l).size());
        // The clicks go to every control's window, shown or not, as they stood when the user
        // clicked; read here, on the form's thread.
        std::vector<std::pair<HWND, LPARAM>> controles;
        for (Integer i = 0; i < form->ComponentCount(); ++i)
            if (auto* c = dynamic_cast<TWinControl*>(form->Components(i)); c && c->Parent() && c->HandleAllocated())
                controles.emplace_back(c->Handle(), MAKELPARAM(c->Width() / 2, c->Height() / 2));
        ASSERT_GT(controles.size(), 10u);
        enum class Forma { Gestor, MenuDelSistema, AltF4, BotonDelTitulo };
        const char* const nombres[] = {"the window manager's close", "the system menu's close", "Alt+F4",
                                       "the caption's close button"};
        const TPoint boton = BotonCerrarDelTitulo(form->Handle());
        const TMessageBoxAnswer deLaPrueba = SetMessageBoxAnswer([this](const TMessageBoxRequest& r) {
            boxes.push_back({r.Text, Focused()});
            return CajaModalReal();
        });
        auto cajaDeLaPrueba = Finally([&deLaPrueba] { SetMessageBoxAnswer(deLaPrueba); });
        int vuelta = 0;
        for (int n = 1; n <= hasta.back(); n += PasoDeBarrido(), ++vuelta) {
            const std::size_t paso = PasoDe(hasta, n);
            const Forma forma = static_cast<Forma>(vuelta % 4);
            const bool rehusa = vuelta % 5 == 4;
            SCOPED_TRACE(std::string(layout) + ", held at reply " + std::to_string(n) + " (" + Pasos(l)[paso].nombre +
                         "), the user clicking each control and closing by " + nombres[int(forma)] +
                         (rehusa ? ", refused by the window" : ""));
            form->SetOnCloseQuery([rehusa](TObject*, bool& CanClose) { CanClose = !rehusa; });
            if (!form->Visible()) {
                form->Show();
                Application->ProcessMessages();
            }
            boxes.clear();
            std::atomic<bool> actuo{false};
            std::vector<std::string> despues;
            std::size_t sesiones = 0;
            datos->OraSQLMonitor1->SetOnSQL([&](TObject*, const String& sql, TDATraceFlag flag) {
                if (actuo && flag == tfQExecute) despues.push_back(StringToUtf8(sql));
            });
            OraFaults faults;
            faults.stallAtReply = n;
            listener->SetFaults(faults);
            {
                const TServerSafetyNet red(*listener);
                std::atomic<bool> fin{false};
                const HWND ventana = form->Handle();
                std::thread usuario([&] {
                    const bool retenida = qv::test::AwaitCondition(
                        "the server to hold the call", [&] { return fin || listener->Replies() >= n; });
                    if (!retenida || fin) return;
                    sesiones = listener->Sessions().size();
                    // The close stops the call as Escape does.
                    detenido = true;
                    actuo = true;
                    for (const auto& [h, medio] : controles) {
                        PostMessage(h, WM_LBUTTONDOWN, MK_LBUTTON, medio);
                        PostMessage(h, WM_LBUTTONUP, 0, medio);
                    }
                    switch (forma) {
                        case Forma::Gestor: PostMessage(ventana, WM_CLOSE, 0, 0); break;
                        case Forma::MenuDelSistema: PostMessage(ventana, WM_SYSCOMMAND, SC_CLOSE, 0); break;
                        case Forma::AltF4:
                            PostMessage(controles.front().first, WM_SYSKEYDOWN, VK_F4, 0x20000000);
                            break;
                        case Forma::BotonDelTitulo:
                            PostMessage(ventana, WM_NCLBUTTONDOWN, HTCLOSE, MAKELPARAM(boton.X, boton.Y));
                            PostMessage(ventana, WM_NCLBUTTONUP, HTCLOSE, MAKELPARAM(boton.X, boton.Y));
                            break;
                    }
                });
                // The waits of the calls after the connect are short, as the close's bound then is.
                espera = paso == 0 ? Espera::Larga : Espera::LargaLuegoBreve;
                Recorre(l);
                espera = Espera::Larga;
                fin = true;
                usuario.join();
                Application->ProcessMessages();
                ASSERT_FALSE(red.Expired()) << "the close waited until the server was taken away";
            }
            datos->OraSQLMonitor1->SetOnSQL(nullptr);
            listener->SetFaults({});
            detenido = false;
            form->SetOnCloseQuery(nullptr);
            ASSERT_TRUE(actuo) << "the server held the call";
            EXPECT_TRUE(despues.empty()) << "began after the close: " << despues.front();
            EXPECT_EQ(listener->Sessions().size(), sesiones) << "no session after the close";
            EXPECT_EQ(datos->DATOS->RecordCount() == 0 || Contenido(datos->DATOS) == completa, true)
                << "no part of the result";
            ASSERT_LE(boxes.size(), 1u) << StringToUtf8(boxes.back().text);
            if (!rehusa) {
                EXPECT_FALSE(form->Visible()) << "the window closed";
                EXPECT_FALSE(datos->SesionOracle->Connected()) << "the session went with it";
            } else {
                EXPECT_TRUE(form->Visible()) << "the window refused the close";
                if (datos->SesionOracle->Connected()) Click(u"BtnDesconectar");
                boxes.clear();
                EXPECT_EQ(Recorre(l).size(), hasta.size()) << "the pass after the refused close goes through";
                EXPECT_TRUE(boxes.empty()) << StringToUtf8(boxes.front().text);
                if (datos->SesionOracle->Connected()) Click(u"BtnDesconectar");
            }
            if (HasFatalFailure()) return;
        }
        if (!form->Visible()) form->Show();
    }
};

TEST_F(FrmMainEsquemasSweepTest, EveryReplyOfThePassLost) { Barre("BELMIRA", Fallo::Cierra); }

TEST_F(FrmMainEsquemasSweepTest, EveryReplyOfThePassSilentUntilTheUserStops) { Barre("BELMIRA", Fallo::Calla); }

TEST_F(FrmMainEsquemasSweepTest, EveryReplyOfThePassHeldUntilTheUserStops) { Barre("BELMIRA", Fallo::Retiene); }

TEST_F(FrmMainEsquemasSweepTest, EveryReplyOfThePassHeldWhileTheUserClicksEachControlAndCloses) {
    BarreCierres("BELMIRA");
}

}  // namespace
