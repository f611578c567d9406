// The main window closed, or a step stopped or lost, while one of the form's calls waits on the
// server. The wait serves the window's messages, so their handlers run inside the call: the
// close, whose handler disconnects the session, must end the call first (as Escape does) and
// then the window, with nothing of the stopped step kept; a "Validar" that did not complete
// leaves the log of the last one that did. The server holds the reply until the break, answers
// it slowly, or falls silent; the user acts once it does.
#include "FormularioPrincipal.h"

#include "app/Quilvaro.h"
#include "dataaccess/oracle/OraSQLMonitor.h"
#include "platform/net/WinSocket.h"
#include "platform/ui/AppEvnts.h"
#include "platform/ui/Controls.h"
#include "platform/win/Hooks.h"
#include "platform/win/Timers.h"
#include "tests/support/AwaitCondition.h"
#include "tests/support/HangLimit.h"
#include "tests/support/ServerSafetyNet.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

const String PerdidaCierre = u"Se ha perdido la conexión con el servidor; vuelva a conectar.";
const String CanceladaCierre = u"ORA-01013";

bool EmpiezaPor(const String& texto, const String& prefijo) { return texto.substr(0, prefijo.size()) == prefijo; }

// How the server meets the step's call.
enum class Servidor {
    Retiene,  // holds the reply until the break, which it answers as a sound server does
    Lento,    // answers every reply, two seconds late
    Calla,    // sends nothing more, the break's answer included
    Cierra,   // drops the connection
};

const char* NombreServidor(Servidor s) {
    switch (s) {
        case Servidor::Retiene: return "held until the break";
        case Servidor::Lento: return "slow";
        case Servidor::Calla: return "silent";
        case Servidor::Cierra: return "dropped";
    }
    return "";
}

// The user of a step: the first statement of the step whose text holds Texto arms the server's
// fault at its Respuesta-th reply from there; once the server holds that reply (or, when slow,
// has begun to delay one), the user's Accion goes in from the user's own thread.
class TUsuarioEnEspera {
public:
    // AlArmar runs on the step's thread as the fault is armed.
    TUsuarioEnEspera(OraListener& servidor, TOraSQLMonitor* monitor, std::string texto, Servidor fallo, int respuesta,
                     std::function<void()> accion, std::function<void()> alArmar = nullptr)
        : servidor_(servidor), monitor_(monitor), texto_(Utf8ToString(texto)), fallo_(fallo), respuesta_(respuesta) {
        monitor_->SetOnSQL([this, alArmar](TObject*, const String& sql, TDATraceFlag flag) {
            // A statement of the session begun while a call of this thread waits on the server
            // runs inside that call. (A disconnect there waits for the call for good: the
            // safety net sees it.)
            if (flag != tfError && WSAIsBlocking()) anidadas_.push_back(StringToUtf8(sql));
            if (armado_ || flag != tfQExecute || sql.find(texto_) == String::npos) return;
            if (alArmar) alArmar();
            Arma();
        });
        usuario_ = std::thread([this, accion] {
            const bool esperando = qv::test::AwaitCondition("the server to hold the step's call", [this] {
                if (fin_) return true;
                if (!armado_) return false;
                if (fallo_ == Servidor::Lento) return servidor_.DelayedReplies() > retrasadas_;
                return servidor_.Replies() >= respuesta_;
            });
            if (esperando && !fin_ && fallo_ != Servidor::Cierra) {
                actuo_ = true;
                accion();
            }
        });
    }
    ~TUsuarioEnEspera() { Termina(); }
    TUsuarioEnEspera(const TUsuarioEnEspera&) = delete;
    TUsuarioEnEspera& operator=(const TUsuarioEnEspera&) = delete;

    // Once the step has ended: the user has done, and the server answers as it should again.
    void Termina() {
        fin_ = true;
        if (usuario_.joinable()) usuario_.join();
        monitor_->SetOnSQL(nullptr);
        servidor_.SetFaults({});
    }
    bool Armado() const { return armado_; }
    // What the session began inside a waiting call.
    const std::vector<std::string>& Anidadas() const { return anidadas_; }
    bool Actuo() const { return actuo_; }

private:
    void Arma() {
        OraFaults f;
        switch (fallo_) {
            case Servidor::Retiene: f.stallAtReply = respuesta_; break;
            case Servidor::Lento: f.replyDelayMs = 2000; break;
            case Servidor::Calla: f.silentAtReply = respuesta_; break;
            case Servidor::Cierra: f.closeAtReply = respuesta_; break;
        }
        retrasadas_ = servidor_.DelayedReplies();
        servidor_.SetFaults(f);
        armado_ = true;
    }

    OraListener& servidor_;
    TOraSQLMonitor* monitor_;
    const String texto_;
    const Servidor fallo_;
    const int respuesta_;
    std::atomic<int> retrasadas_{0};
    std::atomic<bool> armado_{false};
    std::atomic<bool> actuo_{false};
    std::atomic<bool> fin_{false};
    std::vector<std::string> anidadas_;
    std::thread usuario_;
};

class FrmCierreEnEsperaTest : public FrmMainEsquemasTest {
protected:
    // Connected to BELMIRA through the form, every VAT type ticked.
    void Prepara() {
        if (!form->Visible()) {
            form->Show();
            Application->ProcessMessages();
        }
        const SampleLayout& l = erp->Layout("BELMIRA");
        if (!datos->SesionOracle->Connected()) ASSERT_EQ(ConectaConFormulario(l), mrOk);
        Elige(EveryType, 1, 1);
        boxes.clear();
    }
};

// The main window's close button while each kind of call waits, on each kind of server: the
// call ends first, as a stop ends it, then the window closes with the session disconnected,
// within "Desconectar"'s bound; nothing of the stopped step stays (no partial result, no file
// form). Before, the close's disconnect ran inside the waiting call and waited for it for good.
TEST_F(FrmCierreEnEsperaTest, ClosingTheWindowWhileACallWaitsEndsTheCallThenTheWindow) {
    Abre();
    enum class Paso { Consultar, OtroPeriodo, ListasDeConexion, ConexionDelFormulario, Validar, Generar };
    // How the user closes the window: its close button (the display posts WM_CLOSE), the
    // system menu's close, or Alt+F4 on the window.
    enum class Cierre { Boton, Sistema, AltF4 };
    struct Case {
        const char* what;
        Paso paso;
        const char* texto;  // what the statement the close meets reads
        int respuesta;      // the reply of it, or after it, the server holds
        Cierre cierre;
        bool cadaServidor;  // on each kind of server, or only on one that holds the reply
    } const pasos[] = {
        {"Consultar, its fifth reply", Paso::Consultar, "REGISTRO_IVA_DIVISA", 5, Cierre::Boton, true},
        {"Consultar, by the system menu", Paso::Consultar, "REGISTRO_IVA_DIVISA", 5, Cierre::Sistema, false},
        {"Consultar, by Alt+F4", Paso::Consultar, "REGISTRO_IVA_DIVISA", 5, Cierre::AltF4, false},
        {"another period's companies", Paso::OtroPeriodo, "SUBSTR(CODEMP, 1, 4) AS CODEMP", 1, Cierre::Boton, true},
        {"a connect's list of periods", Paso::ListasDeConexion, "SUBSTR(CODEMP, 5, 4) AS PERIODOS", 1, Cierre::Boton,
         true},
        {"the connection form's check of the schema", Paso::ConexionDelFormulario, "SELECT * FROM", 1, Cierre::Boton,
         true},
        {"Validar's lookup of the declarant", Paso::Validar, "DOMICILIO, POBLACION", 1, Cierre::Boton, false},
        {"Genera Sop. Magnético's lookup of the declarant", Paso::Generar, "DOMICILIO, POBLACION", 1, Cierre::Boton,
         false},
    };
    const SampleLayout& l = erp->Layout("BELMIRA");
    for (const Case& c : pasos)
        for (Servidor servidor : {Servidor::Retiene, Servidor::Lento, Servidor::Calla}) {
            if (!c.cadaServidor && servidor != Servidor::Retiene) continue;
            SCOPED_TRACE(std::string(c.what) + ", the server " + NombreServidor(servidor));
            const bool conectando = c.paso == Paso::ListasDeConexion || c.paso == Paso::ConexionDelFormulario;
            if (conectando) {
                if (!form->Visible()) form->Show();
                if (datos->SesionOracle->Connected()) Click(u"BtnDesconectar");
                boxes.clear();
            } else {
                Prepara();
                if (HasFatalFailure()) return;
                Click(u"BtnConsultar");
                ASSERT_GT(datos->DATOS->RecordCount(), 0);
            }
            bool formularioFichero = false;
            const auto desde = std::chrono::steady_clock::now();
            {
                const TServerSafetyNet red(*listener);
                // The close as the display posts it for the window's close button. The waits for a
                // silent server's answer are shortened once the session that meets it is up.
                TUsuarioEnEspera usuario(
                    *listener, datos->OraSQLMonitor1, c.texto, servidor, c.respuesta,
                    [this, &c] {
                        switch (c.cierre) {
                            case Cierre::Boton: PostMessage(form->Handle(), WM_CLOSE, 0, 0); break;
                            case Cierre::Sistema: PostMessage(form->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0); break;
                            case Cierre::AltF4: PostMessage(form->Handle(), WM_SYSKEYDOWN, VK_F4, 0x20000000); break;
                        }
                    },
                    [this, servidor] {
                        if (servidor == Servidor::Calla) AcortaEspera();
                    });
                switch (c.paso) {
                    case Paso::Consultar: Click(u"BtnConsultar"); break;
                    case Paso::OtroPeriodo: EligeItem(form, u"EditPeriodo", 0); break;
                    case Paso::ListasDeConexion:
                    case Paso::ConexionDelFormulario: ConectaConFormulario(l); break;
                    case Paso::Validar: Click(u"cxButton2"); break;
                    case Paso::Generar: formularioFichero = PulsaGeneraSoporteYCancela(); break;
                }
                Application->ProcessMessages();
                usuario.Termina();
                EXPECT_TRUE(usuario.Armado()) << "the statement ran";
                EXPECT_TRUE(usuario.Anidadas().empty()) << "inside the waiting call: " << usuario.Anidadas().front();
                EXPECT_TRUE(usuario.Actuo()) << "the close went in while the server held the call";
                ASSERT_FALSE(red.Expired()) << "the close waited until the server was taken away";
            }
            EXPECT_LT(std::chrono::steady_clock::now() - desde, qv::test::HangLimit());
            EXPECT_FALSE(form->Visible()) << "the window closed";
            EXPECT_FALSE(datos->SesionOracle->Connected()) << "the session went with it";
            if (c.paso == Paso::Consultar) EXPECT_EQ(datos->DATOS->RecordCount(), 0) << "no partial result";
            EXPECT_FALSE(formularioFichero) << "no file form from the stopped lookup";
            ASSERT_LE(boxes.size(), 1u) << StringToUtf8(boxes.back().text);
            if (!boxes.empty())
                EXPECT_TRUE(EmpiezaPor(boxes[0].text, CanceladaCierre) || EmpiezaPor(boxes[0].text, PerdidaCierre) ||
                            boxes[0].text == ComprobacionDetenida)
                    << StringToUtf8(boxes[0].text);
            // The server met the stop before the session's end.
            const std::vector<OraSessionRecord> registro = listener->Sessions();
            ASSERT_FALSE(registro.empty());
            // The connection form's connect is cancelled as its "Cancelar" does, giving it up.
            if (servidor != Servidor::Calla && c.paso != Paso::ConexionDelFormulario)
                EXPECT_GT(registro.back().breaks, 0) << "the call was stopped";
            if (HasFatalFailure()) return;
        }
}

// A "Validar" the user stopped, or that lost the connection, at the lookup of the declarant: the
// log panel shows the log of the last validation that completed, or is hidden; never an empty
// log, which would read as a validation without findings.
TEST_F(FrmCierreEnEsperaTest, AValidationThatDidNotCompleteLeavesTheEarlierLog) {
    Abre();
    struct Case {
        const char* what;
        Servidor servidor;
    } const cases[] = {{"stopped", Servidor::Retiene}, {"lost", Servidor::Cierra}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Prepara();
        if (HasFatalFailure()) return;
        Click(u"BtnConsultar");
        ASSERT_GT(datos->DATOS->RecordCount(), 0);
        Click(u"cxButton2");
        ASSERT_TRUE(Visible(u"PanelErrores"));
        const std::vector<String> anterior = LineasLog(form);
        ASSERT_FALSE(anterior.empty()) << "the sample's findings";
        ASSERT_TRUE(boxes.empty());
        {
            const TServerSafetyNet red(*listener);
            TUsuarioEnEspera usuario(*listener, datos->OraSQLMonitor1, "DOMICILIO, POBLACION", c.servidor, 1,
                                     [this] { PostMessage(form->Handle(), WM_KEYDOWN, VK_ESCAPE, 0); });
            Click(u"cxButton2");
            Application->ProcessMessages();
            usuario.Termina();
            EXPECT_TRUE(usuario.Armado()) << "the lookup ran";
            ASSERT_FALSE(red.Expired());
        }
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_TRUE(EmpiezaPor(boxes[0].text, c.servidor == Servidor::Cierra ? PerdidaCierre : CanceladaCierre))
            << StringToUtf8(boxes[0].text);
        if (Visible(u"PanelErrores")) {
            const std::vector<String> lineas = LineasLog(form);
            EXPECT_EQ(lineas.size(), anterior.size()) << "the earlier log, whole";
            EXPECT_TRUE(lineas == anterior) << "the earlier log, whole";
        }
        // The next validation that completes writes the same log.
        if (!datos->SesionOracle->Connected()) continue;
        boxes.clear();
        Click(u"cxButton2");
        EXPECT_TRUE(boxes.empty());
        EXPECT_TRUE(Visible(u"PanelErrores"));
        EXPECT_EQ(LineasLog(form), anterior);
    }
}

// Every kind of message the wait of a call lets through, or keeps for after it, sent to the form
// while "Consultar" waits on a reply the server holds: none of their handlers begins a
// statement of the session inside the call, or holds the call for good (as a disconnect inside
// it does). A close stops the call and closes the window after it; anything else leaves the
// call to the user's Escape, and the result is empty or, where input kept for after the call
// ran "Consultar" again, whole. (The grid's popup menu opens only from input, which waits for
// the call's end.)
TEST_F(FrmCierreEnEsperaTest, NoMessageTheWaitLetsThroughTouchesTheSessionItWaitsOn) {
    Abre();
    struct Case {
        const char* what;
        std::function<HWND()> destino;  // read on the form's thread before the call
        UINT mensaje;
        WPARAM w;
        LPARAM l;
        bool cierra;
    };
    auto ventana = [this] { return form->Handle(); };
    auto de = [this](const Char* nombre) {
        return [this, nombre] { return dynamic_cast<TWinControl*>(Control(nombre))->Handle(); };
    };
    const Case cases[] = {
        {"the close button", ventana, WM_CLOSE, 0, 0, true},
        {"the system menu's close", ventana, WM_SYSCOMMAND, SC_CLOSE, 0, true},
        {"Alt+F4 on the grid", de(u"GridBusqueda"), WM_SYSKEYDOWN, VK_F4, 0x20000000, true},
        {"a paint of the grid", de(u"GridBusqueda"), WM_PAINT, 0, 0, false},
        {"a paint of the log", de(u"Log"), WM_PAINT, 0, 0, false},
        {"a resize", ventana, WM_SIZE, 0, MAKELPARAM(900, 500), false},
        {"minimised", ventana, WM_SYSCOMMAND, SC_MINIMIZE, 0, false},
        {"maximised", ventana, WM_SYSCOMMAND, SC_MAXIMIZE, 0, false},
        {"restored", ventana, WM_SYSCOMMAND, SC_RESTORE, 0, false},
        {"a timer", ventana, WM_TIMER, 1, 0, false},
        {"a click on Desconectar", de(u"BtnDesconectar"), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5), false},
        {"Enter on Consultar", de(u"BtnConsultar"), WM_KEYDOWN, VK_RETURN, 0, false},
        {"a key on the grid", de(u"GridBusqueda"), WM_KEYDOWN, VK_DOWN, 0, false},
        {"posted work of the program", ventana, WM_USER + 7, 0, 0, false},
    };
    // The whole result, which input kept for after the call (Enter on "Consultar") may bring.
    Prepara();
    Click(u"BtnConsultar");
    const Integer entero = datos->DATOS->RecordCount();
    ASSERT_GT(entero, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Prepara();
        if (HasFatalFailure()) return;
        const HWND destino = c.destino();
        {
            const TServerSafetyNet red(*listener);
            TUsuarioEnEspera usuario(*listener, datos->OraSQLMonitor1, "REGISTRO_IVA_DIVISA", Servidor::Retiene, 5,
                                     [this, &c, destino] {
                                         PostMessage(destino, c.mensaje, c.w, c.l);
                                         if (c.mensaje == WM_LBUTTONDOWN)
                                             PostMessage(destino, WM_LBUTTONUP, 0, c.l);
                                         // The user, having done it, stops the call.
                                         if (!c.cierra) PostMessage(form->Handle(), WM_KEYDOWN, VK_ESCAPE, 0);
                                     });
            Click(u"BtnConsultar");
            usuario.Termina();
            EXPECT_TRUE(usuario.Actuo());
            EXPECT_TRUE(usuario.Anidadas().empty()) << "inside the waiting call: " << usuario.Anidadas().front();
            Application->ProcessMessages();
            ASSERT_FALSE(red.Expired()) << "the call waited until the server was taken away";
        }
        ASSERT_FALSE(boxes.empty());
        EXPECT_TRUE(EmpiezaPor(boxes[0].text, CanceladaCierre)) << StringToUtf8(boxes[0].text);
        const Integer filas = datos->DATOS->RecordCount();
        EXPECT_TRUE(filas == 0 || filas == entero) << filas << " rows: no partial result";
        if (c.cierra) {
            EXPECT_FALSE(form->Visible()) << "the window closed";
            EXPECT_FALSE(datos->SesionOracle->Connected());
        }
        // Whatever the message left open (a menu, a minimised window) goes before the next row.
        if (form->Visible()) {
            ShowWindow(form->Handle(), SW_RESTORE);
            Application->ProcessMessages();
        }
    }
}

namespace {

// A timer of the test's own: how often the window system handed one of its ticks to the form's
// thread.
constexpr UINT_PTR RelojDeLaPrueba = 0x5170;
std::atomic<int> ticksEntregados{0};
LRESULT VeTick(int code, WPARAM w, LPARAM l) {
    const auto* m = reinterpret_cast<const MSG*>(l);
    if (code == HC_ACTION && m->message == WM_TIMER && m->wParam == RelojDeLaPrueba) ++ticksEntregados;
    return CallNextHookEx(nullptr, code, w, l);
}

}  // namespace

// A window's timer that ticks while "Consultar" waits on a reply the server holds, and is killed
// there: the wait runs none of its ticks inside the call and keeps none for after it, so its
// window sees no tick once the timer is gone (a tick kept and posted again would reach it, one
// for each pass of the wait that took one).
TEST_F(FrmCierreEnEsperaTest, ATimersTicksDuringTheWaitAreNotKeptForAfterIt) {
    Abre();
    Prepara();
    if (HasFatalFailure()) return;
    std::atomic<int> vistos{0}, alMatarlo{-1};
    const HWND reloj = AllocateHWnd([&vistos](TMessage& m) {
        if (m.Msg == WM_TIMER && m.WParam == RelojDeLaPrueba) ++vistos;
    });
    ticksEntregados = 0;
    const HHOOK gancho = SetWindowsHookEx(WH_GETMESSAGE, VeTick, nullptr, GetCurrentThreadId());
    ASSERT_NE(gancho, nullptr);
    ASSERT_NE(SetTimer(reloj, RelojDeLaPrueba, 1, nullptr), 0u);
    {
        const TServerSafetyNet red(*listener);
        TUsuarioEnEspera usuario(*listener, datos->OraSQLMonitor1, "REGISTRO_IVA_DIVISA", Servidor::Retiene, 5,
                                 [this, reloj, &vistos, &alMatarlo] {
                                     // Several ticks reach the waiting call, then the timer goes
                                     // and the user stops the call.
                                     const int antes = ticksEntregados;
                                     EXPECT_TRUE(qv::test::AwaitCondition("ticks handed out inside the wait", [antes] {
                                         return ticksEntregados >= antes + 3;
                                     }));
                                     KillTimer(reloj, RelojDeLaPrueba);
                                     alMatarlo = vistos.load();
                                     PostMessage(form->Handle(), WM_KEYDOWN, VK_ESCAPE, 0);
                                 });
        Click(u"BtnConsultar");
        usuario.Termina();
        EXPECT_TRUE(usuario.Actuo());
        ASSERT_FALSE(red.Expired());
    }
    Application->ProcessMessages();
    UnhookWindowsHookEx(gancho);
    KillTimer(reloj, RelojDeLaPrueba);
    DeallocateHWnd(reloj);
    ASSERT_GE(alMatarlo.load(), 0) << "the timer was killed inside the wait";
    EXPECT_EQ(vistos.load(), alMatarlo.load()) << "ticks of the killed timer reached its window after the call";
    ASSERT_FALSE(boxes.empty());
    EXPECT_TRUE(EmpiezaPor(boxes[0].text, CanceladaCierre)) << StringToUtf8(boxes[0].text);
}

// The program as it runs: its main window closed while "Consultar" waits on a reply the server
// holds. The call is stopped, the session logs off, and the loop, and the program, end.
TEST_F(FrmCierreEnEsperaTest, TheProgramEndsWhenItsWindowClosesWhileConsultarWaits) {
    // The program makes its own data module, whose monitor is then the only one.
    estado.reset();
    datos.reset();
    DMEsquema = nullptr;
    const SampleLayout& l = erp->Layout("BELMIRA");
    bool visto = false, consultado = false;
    std::unique_ptr<TServerSafetyNet> red;
    Application->SetOnIdle([&](TObject*, bool& Done) {
        Done = true;
        if (visto) return;
        visto = true;
        AceptaConexion(DMEsquema, Valores(l.schema, l.password));
        FrmMainEsquemas->Estado().Conectado();
        FrmMainEsquemas->MuestraEstado();
        for (Integer i = 0; i < Integer(TiposIvaDe(FrmMainEsquemas).size()); ++i) MarcaTipo(FrmMainEsquemas, i, 1);
        red = std::make_unique<TServerSafetyNet>(*listener);
        const HWND ventana = FrmMainEsquemas->Handle();
        TUsuarioEnEspera usuario(*listener, DMEsquema->OraSQLMonitor1, "REGISTRO_IVA_DIVISA", Servidor::Retiene, 5,
                                 [ventana] { PostMessage(ventana, WM_CLOSE, 0, 0); });
        try {
            FrmMainEsquemas->BtnConsultarClick(FrmMainEsquemas);
            consultado = true;
        } catch (...) {
            Application->HandleException(FrmMainEsquemas);
        }
        usuario.Termina();
        EXPECT_TRUE(usuario.Actuo()) << "the close went in while the server held the call";
        // Without the user's close the program would run on.
        if (!usuario.Actuo()) FrmMainEsquemas->Close();
    });
    Programa();
    Application->SetOnIdle(nullptr);
    const bool vencida = red && red->Expired();
    red.reset();

    ASSERT_TRUE(visto) << "the loop ran";
    EXPECT_FALSE(vencida) << "the program ended only when the server was taken away";
    EXPECT_FALSE(consultado) << "the call was stopped, not let run to its end";
    EXPECT_EQ(DMEsquema, nullptr);
    EXPECT_EQ(FrmMainEsquemas, nullptr);
    ASSERT_LE(boxes.size(), 1u) << StringToUtf8(boxes.back().text);
    if (!boxes.empty()) EXPECT_TRUE(EmpiezaPor(boxes[0].text, CanceladaCierre)) << StringToUtf8(boxes[0].text);
    const std::vector<OraSessionRecord> registro = listener->Sessions();
    ASSERT_FALSE(registro.empty());
    EXPECT_GT(registro.back().breaks, 0) << "the call was stopped";
    EXPECT_TRUE(listener->AwaitSessions([](const std::vector<OraSessionRecord>& s) { return s.back().ended; },
                                        qv::test::HangLimit()))
        << "the session logged off";
}

}  // namespace
