// The main window closed, or a step stopped or lost, while one of the form's calls waits on the
// server. The wait serves the window's messages, so their handlers run inside the call: the
// close, whose handler disconnects the session, must end the call first (as Escape does) and
// then the window, with nothing of the stopped step kept; a "Validar" that did not complete
// leaves the log of the last one that did. The server holds the reply until the break, answers
// it slowly, or falls silent; the user acts once it does.
#include "EntradaFormulario.h"
#include "FormularioPrincipal.h"

#include "app/Quilvaro.h"
#include "dataaccess/oracle/OraSQLMonitor.h"
#include "platform/net/WinSocket.h"
#include "platform/ui/AppEvnts.h"
#include "platform/ui/Controls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/win/Hooks.h"
#include "platform/win/Imm.h"
#include "platform/win/Timers.h"
#include "platform/win/Windows.h"
#include "tests/support/AwaitCondition.h"
#include "tests/support/HangLimit.h"
#include "tests/support/OutsideReaders.h"
#include "tests/support/ServerSafetyNet.h"

#include <atomic>
#include <chrono>
#include <filesystem>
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
            if (actuo_ && flag == tfQExecute) despues_.push_back(StringToUtf8(sql));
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
    // The statements the session began once the user had acted.
    const std::vector<std::string>& Despues() const { return despues_; }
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
    std::vector<std::string> despues_;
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

// Every way the user closes the window while "Consultar" or "Validar" waits on a reply the server
// holds, with the error box of the stopped step a real modal window: the call stops, the box
// tells it, and the window closes with its session, Alt not left held. The next step on a server
// that holds a reply, stopped by Escape, is told as stopped and keeps its session. Before,
// Alt+F4 and the caption's close button were kept as input and given back after the call, when
// the box had disabled the window: the close was dropped, the window stayed, and the next step
// was given up as a lost connection at the close's bound. A window that refuses the close (a
// program that asks first) ends the closing state as well.
TEST_F(FrmCierreEnEsperaTest, EveryWayToCloseDuringAWaitClosesTheWindowUnderARealErrorBox) {
    Abre();
    enum class Forma { AltF4, BotonDelTitulo, Gestor, MenuDelSistema };
    enum class Paso { Consultar, Validar };
    struct Case {
        const char* what;
        Forma forma;
        Paso paso;
        bool rehusa;  // the window refuses to close
    } const cases[] = {
        {"Alt+F4 during Consultar", Forma::AltF4, Paso::Consultar, false},
        {"Alt+F4 during Validar", Forma::AltF4, Paso::Validar, false},
        {"the caption's close button during Consultar", Forma::BotonDelTitulo, Paso::Consultar, false},
        {"the caption's close button during Validar", Forma::BotonDelTitulo, Paso::Validar, false},
        {"the window manager's close during Consultar", Forma::Gestor, Paso::Consultar, false},
        {"the system menu's close during Validar", Forma::MenuDelSistema, Paso::Validar, false},
        {"Alt+F4 during Consultar, refused by the window", Forma::AltF4, Paso::Consultar, true},
        {"the caption's close button during Validar, refused by the window", Forma::BotonDelTitulo, Paso::Validar,
         true},
    };
    // The user's gesture goes in from the user's thread as a message of the test's own, which
    // the application's filter (the wait offers it every message) turns into the platform's
    // input on the form's thread, inside the wait's pass.
    const UINT gesto = WM_APP + 153;
    Forma forma = Forma::AltF4;
    Application->SetOnMessage([&](MSG& Msg, bool& Handled) {
        if (Msg.message != gesto) return;
        Handled = true;
        switch (forma) {
            case Forma::AltF4:
                InjectKey(VK_MENU, true);
                InjectKeyStroke(VK_F4);
                InjectKey(VK_MENU, false);
                break;
            case Forma::BotonDelTitulo: {
                const TPoint boton = BotonCerrarDelTitulo(form->Handle());
                InjectMouseMove(boton);
                InjectMouseButton(VK_LBUTTON, true, boton);
                InjectMouseButton(VK_LBUTTON, false, boton);
                break;
            }
            case Forma::Gestor: PostMessage(form->Handle(), WM_CLOSE, 0, 0); break;
            case Forma::MenuDelSistema: PostMessage(form->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0); break;
        }
    });
    auto sinFiltro = Finally([] { Application->SetOnMessage(nullptr); });
    const TMessageBoxAnswer deLaPrueba = SetMessageBoxAnswer([this](const TMessageBoxRequest& r) {
        boxes.push_back({r.Text, Focused()});
        return CajaModalReal();
    });
    auto cajaDeLaPrueba = Finally([&deLaPrueba] { SetMessageBoxAnswer(deLaPrueba); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        forma = c.forma;
        Prepara();
        if (HasFatalFailure()) return;
        // The close's bound, and with it the calls' waits, short: a closing state left behind
        // gives the next call up once it has passed.
        AcortaEspera();
        if (c.paso == Paso::Validar) Click(u"BtnConsultar");
        ASSERT_TRUE(boxes.empty());
        form->SetOnCloseQuery([&c](TObject*, bool& CanClose) { CanClose = !c.rehusa; });
        // The focus on a control, where the user's Alt+F4 goes.
        dynamic_cast<TWinControl*>(Control(u"HastaMes"))->SetFocus();
        Application->ProcessMessages();
        const HWND ventana = form->Handle();
        std::chrono::steady_clock::time_point cerrado{};
        {
            const TServerSafetyNet red(*listener);
            TUsuarioEnEspera usuario(*listener, datos->OraSQLMonitor1,
                                     c.paso == Paso::Consultar ? "REGISTRO_IVA_DIVISA" : "DOMICILIO, POBLACION", Servidor::Retiene,
                                     c.paso == Paso::Consultar ? 5 : 1, [ventana, &cerrado] {
                                         cerrado = std::chrono::steady_clock::now();
                                         PostMessage(ventana, gesto, 0, 0);
                                     });
            Click(c.paso == Paso::Consultar ? u"BtnConsultar" : u"cxButton2");
            Application->ProcessMessages();
            usuario.Termina();
            ASSERT_TRUE(usuario.Actuo()) << "the close went in while the server held the call";
            ASSERT_FALSE(red.Expired()) << "the call waited until the server was taken away";
        }
        form->SetOnCloseQuery(nullptr);
        ASSERT_EQ(boxes.size(), 1u) << "the stop's box";
        EXPECT_TRUE(EmpiezaPor(boxes[0].text, CanceladaCierre)) << StringToUtf8(boxes[0].text);
        EXPECT_GE(GetKeyState(VK_MENU), 0) << "Alt is not held";
        if (c.rehusa) {
            EXPECT_TRUE(form->Visible()) << "the window refused the close";
        } else {
            EXPECT_FALSE(form->Visible()) << "the window closed";
            EXPECT_FALSE(datos->SesionOracle->Connected()) << "the session went with it";
        }
        // The next step, on a server that holds its reply until the user's Escape, once the
        // close's bound has passed.
        ASSERT_TRUE(qv::test::AwaitCondition("the close's bound to pass", [&cerrado, this] {
            return std::chrono::steady_clock::now() > cerrado + std::chrono::seconds(datos->SegundosEspera() + 1);
        }));
        Prepara();
        if (HasFatalFailure()) return;
        {
            const TServerSafetyNet red(*listener);
            TUsuarioEnEspera usuario(*listener, datos->OraSQLMonitor1, "REGISTRO_IVA_DIVISA", Servidor::Retiene, 5,
                                     [ventana] { PostMessage(ventana, WM_KEYDOWN, VK_ESCAPE, 0); });
            Click(u"BtnConsultar");
            Application->ProcessMessages();
            usuario.Termina();
            ASSERT_TRUE(usuario.Actuo());
            ASSERT_FALSE(red.Expired());
        }
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_TRUE(EmpiezaPor(boxes[0].text, CanceladaCierre)) << "stopped, not lost: " << StringToUtf8(boxes[0].text);
        EXPECT_TRUE(datos->SesionOracle->Connected()) << "the stop keeps the session";
        EXPECT_TRUE(form->Visible());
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

// ---- Input the wait keeps for after its call, once the step has changed the form.

// What the user does during the wait, from the user's own thread: messages posted as the window
// system posts the user's input. A click goes to the window under the control's middle.
struct TGesto {
    const Char* control;  // null: the window itself
    UINT mensaje;
    WPARAM w = 0;
};
const TGesto Cerrar{nullptr, WM_CLOSE};
const TGesto Escape{nullptr, WM_KEYDOWN, VK_ESCAPE};
TGesto Pulsa(const Char* control) { return {control, WM_LBUTTONDOWN}; }

// The file form as the user fills it in and presses "Generar"; a refusal leaves it to be
// cancelled.
void Rellena(TFrmGeneraFichero* fichero, const std::string& carpeta) {
    EntradaFormulario::TypeInto(fichero, u"EditDirectorio", carpeta);
    EntradaFormulario::TypeInto(fichero, u"EditPersona", "Ana Lopez");
    EntradaFormulario::TypeInto(fichero, u"EditTelefono", "953123456");
    EntradaFormulario::Click(fichero, u"cxButton1");
}

class FrmEntradaRetenidaTest : public FrmCierreEnEsperaTest {
protected:
    String TecleadoDuranteLaEspera(const std::function<void()>& Teclea);

    // The form with the result of "Consultar" on show, no message box seen and no file on disk.
    void ConResultadoSinFichero() {
        Prepara();
        if (HasFatalFailure()) return;
        Click(u"BtnConsultar");
        ASSERT_GT(datos->DATOS->RecordCount(), 0);
        boxes.clear();
        std::filesystem::remove(Fichero());
    }

    // The gestures as the user's thread posts them; the windows are read here, on the form's
    // thread.
    std::function<void()> Gestos(const std::vector<TGesto>& gestos) {
        struct TEnvio {
            HWND hwnd;
            UINT mensaje;
            WPARAM w;
            LPARAM l;
        };
        std::vector<TEnvio> envios;
        for (const TGesto& g : gestos) {
            if (!g.control) {
                envios.push_back({form->Handle(), g.mensaje, g.w, 0});
                continue;
            }
            // The window under the control's middle (an editor's inner one) takes the pointer
            // there, as the window system hands it over: it moves in, presses and releases.
            auto* c = dynamic_cast<TWinControl*>(Control(g.control));
            TPoint punto = c->ClientToScreen(TPoint{c->Width() / 2, c->Height() / 2});
            const HWND h = WindowFromPoint(punto);
            ScreenToClient(h, &punto);
            const LPARAM medio = MAKELPARAM(punto.X, punto.Y);
            envios.push_back({h, WM_MOUSEMOVE, 0, medio});
            envios.push_back({h, g.mensaje, MK_LBUTTON, medio});
            envios.push_back({h, WM_LBUTTONUP, 0, medio});
        }
        return [envios] {
            for (const TEnvio& e : envios) PostMessage(e.hwnd, e.mensaje, e.w, e.l);
        };
    }
    std::filesystem::path Fichero() const { return folder / "347.TXT"; }
    // Whether a file form showed while Paso ran; one that shows is filled in and "Generar"
    // pressed, as the user would.
    bool ConFormularioFichero(const std::function<void()>& Paso) {
        const std::string carpeta = StringToUtf8(Folder());
        return PulsaGeneraSoporte(Paso, [&](TFrmGeneraFichero* f) { Rellena(f, carpeta); });
    }
    // The form shows the session as it is.
    void ExpectMuestraLaSesion() {
        if (datos->SesionOracle->Connected())
            EXPECT_EQ(Caption(u"PanelConexion").substr(0, 12), u"Conectado a ") << "the form shows the session";
        else
            EXPECT_EQ(Caption(u"PanelConexion"), u"No conectado") << "the form shows the session";
    }
};

// A close kept by the wait of "Consultar", with a click on a control before or after it: the
// call is stopped, the window closes within the connection's wait from the close, and nothing
// kept with the close runs: no statement begins after it, no session is made, no file form
// opens. Before, the kept click ran after the close: a second session and a whole "Consultar",
// a file form, or a second "Consultar" before the close, with no bound left on their waits.
TEST_F(FrmEntradaRetenidaTest, AKeptCloseEndsTheWindowWithoutWhatWasKeptWithIt) {
    Abre();
    struct Case {
        const char* what;
        std::vector<TGesto> gestos;
    } const cases[] = {
        {"the close, then a click on Consultar", {Cerrar, Pulsa(u"BtnConsultar")}},
        {"a click on Consultar, then the close", {Pulsa(u"BtnConsultar"), Cerrar}},
        {"the close, then a click on Genera Sop. Magnetico", {Cerrar, Pulsa(u"cxButton1")}},
        {"the close, then a click on Desconectar and on Validar", {Cerrar, Pulsa(u"BtnDesconectar"), Pulsa(u"cxButton2")}},
    };
    for (const Case& c : cases)
        for (Servidor servidor : {Servidor::Retiene, Servidor::Lento, Servidor::Calla}) {
            SCOPED_TRACE(std::string(c.what) + ", the server " + NombreServidor(servidor));
            ConResultadoSinFichero();
            if (HasFatalFailure()) return;
            const std::size_t sesiones = listener->Sessions().size();
            std::chrono::steady_clock::time_point cerrado{};
            bool formularioFichero = false;
            {
                const TServerSafetyNet red(*listener);
                const auto gestos = Gestos(c.gestos);
                TUsuarioEnEspera usuario(
                    *listener, datos->OraSQLMonitor1, "REGISTRO_IVA_DIVISA", servidor, 5,
                    [&gestos, &cerrado] {
                        cerrado = std::chrono::steady_clock::now();
                        gestos();
                    },
                    [this, servidor] {
                        if (servidor == Servidor::Calla) AcortaEspera();
                    });
                formularioFichero = ConFormularioFichero([this] { Click(u"BtnConsultar"); });
                Application->ProcessMessages();
                usuario.Termina();
                ASSERT_TRUE(usuario.Actuo()) << "the user acted while the server held the call";
                EXPECT_TRUE(usuario.Despues().empty()) << "began after the close: " << usuario.Despues().front();
                ASSERT_FALSE(red.Expired()) << "the window closed only when the server was taken away";
            }
            const auto tardo = std::chrono::steady_clock::now() - cerrado;
            EXPECT_LT(tardo, std::chrono::seconds(datos->SegundosEspera() + 30)) << "the close's bound held";
            EXPECT_FALSE(form->Visible()) << "the window closed";
            EXPECT_FALSE(datos->SesionOracle->Connected()) << "the session went with it";
            EXPECT_EQ(listener->Sessions().size(), sesiones) << "no session after the close";
            EXPECT_EQ(datos->DATOS->RecordCount(), 0) << "no result after the close";
            EXPECT_FALSE(formularioFichero) << "no file form after the close";
            EXPECT_FALSE(std::filesystem::exists(Fichero()));
            ASSERT_LE(boxes.size(), 1u) << StringToUtf8(boxes.back().text);
            if (!boxes.empty())
                EXPECT_TRUE(EmpiezaPor(boxes[0].text, CanceladaCierre) || EmpiezaPor(boxes[0].text, PerdidaCierre))
                    << StringToUtf8(boxes[0].text);
        }
}

// A click kept through a stop or a loss: where the step left the control hidden (the form shows
// no connection after a loss), the click never reaches it, and no session is made behind the
// user's back; where the control still stands, the click does what it does, on the session the
// form shows. Before, "Consultar" clicked and then Escape on a silent server connected again and
// loaded the result under a form that showed "No conectado"; a "Genera Sop. Magnetico" clicked
// while "Validar" or "Genera Sop. Magnetico" itself lost the connection connected again and
// wrote the declaration file. (A silent server loses the call the user stopped: its break is
// never answered.)
TEST_F(FrmEntradaRetenidaTest, InputKeptThroughAStopOrALossActsOnlyOnTheFormAsItStands) {
    Abre();
    enum class Paso { Consultar, Validar, Generar };
    struct Case {
        const char* what;
        Paso paso;
        const char* texto;
        int respuesta;
        std::vector<TGesto> gestos;
        std::vector<Servidor> servidores;
    } const cases[] = {
        {"a click on Consultar, then Escape", Paso::Consultar, "REGISTRO_IVA_DIVISA", 5,
         {Pulsa(u"BtnConsultar"), Escape}, {Servidor::Retiene, Servidor::Lento, Servidor::Calla}},
        {"a click on Genera Sop. Magnetico while Validar's lookup is lost", Paso::Validar, "DOMICILIO, POBLACION", 1,
         {Pulsa(u"cxButton1"), Escape}, {Servidor::Calla}},
        {"a click on Genera Sop. Magnetico while its own lookup is lost", Paso::Generar, "DOMICILIO, POBLACION", 1,
         {Pulsa(u"cxButton1"), Escape}, {Servidor::Calla}},
    };
    for (const Case& c : cases)
        for (Servidor servidor : c.servidores) {
            SCOPED_TRACE(std::string(c.what) + ", the server " + NombreServidor(servidor));
            ConResultadoSinFichero();
            if (HasFatalFailure()) return;
            const std::size_t sesiones = listener->Sessions().size();
            bool formularioFichero = false;
            {
                const TServerSafetyNet red(*listener);
                // A slow server answers the replayed "Consultar" at its usual pace.
                TUsuarioEnEspera usuario(
                    *listener, datos->OraSQLMonitor1, c.texto, servidor, c.respuesta,
                    [this, servidor, gestos = Gestos(c.gestos)] {
                        gestos();
                        if (servidor == Servidor::Lento) listener->SetFaults({});
                    },
                    [this, servidor] {
                        if (servidor == Servidor::Calla) AcortaEspera();
                    });
                formularioFichero = ConFormularioFichero([this, &c] {
                    switch (c.paso) {
                        case Paso::Consultar: Click(u"BtnConsultar"); break;
                        case Paso::Validar: Click(u"cxButton2"); break;
                        case Paso::Generar: Click(u"cxButton1"); break;
                    }
                });
                Application->ProcessMessages();
                usuario.Termina();
                ASSERT_TRUE(usuario.Actuo()) << "the user acted while the server held the call";
                ASSERT_FALSE(red.Expired());
            }
            EXPECT_EQ(listener->Sessions().size(), sesiones) << "no session behind the user's back";
            ExpectMuestraLaSesion();
            ASSERT_FALSE(boxes.empty());
            const bool perdida = servidor == Servidor::Calla;
            EXPECT_TRUE(EmpiezaPor(boxes[0].text, perdida ? PerdidaCierre : CanceladaCierre)) << StringToUtf8(boxes[0].text);
            if (perdida) {
                EXPECT_FALSE(datos->SesionOracle->Connected());
                EXPECT_FALSE(formularioFichero) << "no file form on a lost session";
                EXPECT_FALSE(std::filesystem::exists(Fichero())) << "no file on a lost session";
                EXPECT_EQ(boxes.size(), 1u) << StringToUtf8(boxes.back().text);
            } else {
                // The click reached "Consultar", which still stood: its whole result.
                EXPECT_TRUE(datos->SesionOracle->Connected());
            }
            if (datos->SesionOracle->Connected()) Click(u"BtnDesconectar");
        }
}

// Each control of the main form clicked while "Genera Sop. Magnetico" looks up the declarant on a
// slow server: the file form opens over the main form, which it disables, and the kept click
// never reaches the control under it (a list it would open is then picked from by the user, as
// the user would). "Generar" writes the file of the result the form was opened for, byte for
// byte; no statement begins after the click, the session stays as the form shows it, and no
// message but the file's. Before, the clicks ran under the file form: a company or a period
// picked emptied the result, and the file held the first company's declarant and no records;
// "Soportadas" and "Consultar" ran a new query whose part went into the file; "Desconectar"
// disconnected under it; a second "Genera Sop. Magnetico" failed with "A component named
// FrmGeneraFichero already exists.".
TEST_F(FrmEntradaRetenidaTest, InputDuringTheDeclarantLookupNeverActsUnderTheFileForm) {
    Abre();
    struct Case {
        const char* what;
        std::vector<TGesto> gestos;
        const Char* lista;  // a combo whose list the click would open, picked from if it does
    } const cases[] = {
        {"the period combo", {Pulsa(u"EditPeriodo")}, u"EditPeriodo"},
        {"the company combo", {Pulsa(u"EditEmpresas")}, u"EditEmpresas"},
        {"the threshold", {Pulsa(u"EditImporte")}, nullptr},
        {"the first month", {Pulsa(u"DesdeMes")}, nullptr},
        {"the last month", {Pulsa(u"HastaMes")}, nullptr},
        {"the VAT types", {Pulsa(u"ListaTiposIva")}, nullptr},
        {"Soportadas, then Consultar", {Pulsa(u"CheckS"), Pulsa(u"BtnConsultar")}, nullptr},
        {"Repercutidas", {Pulsa(u"CheckR")}, nullptr},
        {"Consultar", {Pulsa(u"BtnConsultar")}, nullptr},
        {"Genera Sop. Magnetico again", {Pulsa(u"cxButton1")}, nullptr},
        {"Validar", {Pulsa(u"cxButton2")}, nullptr},
        {"Desconectar", {Pulsa(u"BtnDesconectar")}, nullptr},
        {"the result grid", {Pulsa(u"GridBusqueda")}, nullptr},
    };
    // The file of the result as it stands, written without anything kept.
    ConResultadoSinFichero();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(ConFormularioFichero([this] { Click(u"cxButton1"); }));
    ASSERT_TRUE(std::filesystem::exists(Fichero()));
    const std::string esperado = ReadFileBytes(Fichero().string());
    const String periodo = ItemsDe(form, u"EditPeriodo").at(IndiceDe(form, u"EditPeriodo"));
    const String empresa = ItemsDe(form, u"EditEmpresas").at(IndiceDe(form, u"EditEmpresas"));
    ASSERT_GE(ItemsDe(form, u"EditPeriodo").size(), 2u);
    ASSERT_GE(ItemsDe(form, u"EditEmpresas").size(), 2u);
    const std::string carpeta = StringToUtf8(Folder());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!datos->SesionOracle->Connected()) {
            Prepara();
            if (HasFatalFailure()) return;
        }
        if (datos->DATOS->RecordCount() == 0 || MarcaDe(form, u"CheckS") != 1 || IndiceDe(form, u"EditEmpresas") != 0 ||
            ItemsDe(form, u"EditPeriodo").at(IndiceDe(form, u"EditPeriodo")) != periodo) {
            // What the row before changed goes back.
            EligeItem(form, u"EditPeriodo", Integer(ItemsDe(form, u"EditPeriodo").size()) - 1);
            EligeItem(form, u"EditEmpresas", 0);
            Elige(EveryType, 1, 1);
            Click(u"BtnConsultar");
        }
        ASSERT_GT(datos->DATOS->RecordCount(), 0);
        boxes.clear();
        std::filesystem::remove(Fichero());
        bool mostrado = false;
        {
            const TServerSafetyNet red(*listener);
            // The user's clicks go in as the lookup begins, through the window system on the
            // form's thread (the pointer moves onto each control): they wait in the queue while
            // the call waits. Once the server delays its answer, it answers at its usual pace.
            TUsuarioEnEspera usuario(
                *listener, datos->OraSQLMonitor1, "DOMICILIO, POBLACION", Servidor::Lento, 1,
                [this] { listener->SetFaults({}); },
                [this, &c] {
                    for (const TGesto& g : c.gestos) EntradaFormulario::Click(Control(g.control));
                });
            mostrado = PulsaGeneraSoporte([this] { Click(u"cxButton1"); },
                                          [&](TFrmGeneraFichero* f) {
                                              Application->ProcessMessages();
                                              if (c.lista && ListaAbierta(form, c.lista))
                                                  EligeEnLista(form, c.lista, 1);
                                              Rellena(f, carpeta);
                                          });
            Application->ProcessMessages();
            usuario.Termina();
            ASSERT_TRUE(usuario.Actuo()) << "the server delayed the lookup";
            EXPECT_TRUE(usuario.Despues().empty()) << "began after the lookup: " << usuario.Despues().front();
            ASSERT_FALSE(red.Expired());
        }
        EXPECT_TRUE(mostrado) << "the file form opened";
        ASSERT_TRUE(std::filesystem::exists(Fichero())) << "Generar wrote the file";
        EXPECT_TRUE(ReadFileBytes(Fichero().string()) == esperado) << "the file of the result the form was opened for";
        EXPECT_EQ(boxes.size(), 1u) << StringToUtf8(boxes.back().text);
        if (!boxes.empty()) EXPECT_EQ(boxes[0].text, u"Fichero Generado correctamente");
        EXPECT_TRUE(datos->SesionOracle->Connected()) << "still connected";
        ExpectMuestraLaSesion();
        EXPECT_EQ(ItemsDe(form, u"EditPeriodo").at(IndiceDe(form, u"EditPeriodo")), periodo);
        EXPECT_EQ(ItemsDe(form, u"EditEmpresas").at(IndiceDe(form, u"EditEmpresas")), empresa);
    }
}

// "Generar" on a file form whose result changed after it opened (another company chosen on the
// main form meanwhile): refused, with no file written; the form stays open. Before, it wrote
// the first company's declarant with the other company's rows (here none).
TEST_F(FrmEntradaRetenidaTest, GenerarRefusesAResultThatChangedSinceTheFormOpened) {
    Abre();
    ConResultadoSinFichero();
    ASSERT_FALSE(HasFatalFailure());
    const std::string carpeta = StringToUtf8(Folder());
    bool abierto = true;
    const bool mostrado = PulsaGeneraSoporte([this] { Click(u"cxButton1"); },
                                             [&](TFrmGeneraFichero* f) {
                                                 EligeItem(form, u"EditEmpresas", 1);
                                                 Rellena(f, carpeta);
                                                 Application->ProcessMessages();
                                                 abierto = f->ModalResult() == mrNone;
                                             });
    EXPECT_TRUE(mostrado);
    EXPECT_TRUE(abierto) << "the form stays open";
    EXPECT_FALSE(std::filesystem::exists(Fichero())) << "no file of another result";
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, String(ResultadoCambiado));
}

// A step on a session that the form shows disconnected (the server dropped it) is refused with
// the lost connection's message: no statement, no new session. The handlers are reached as a
// click kept from before the loss would reach them. Before, each connected again behind the
// form and ran.
TEST_F(FrmEntradaRetenidaTest, AStepOnASessionTheFormShowsDisconnectedIsRefused) {
    Abre();
    struct Case {
        const char* what;
        std::function<void()> paso;
    } const cases[] = {
        {"Consultar", [this] { form->BtnConsultarClick(form); }},
        {"Validar", [this] { form->cxButton2Click(form); }},
        {"Genera Sop. Magnetico", [this] { form->cxButton1Click(form); }},
        {"another period", [this] { EligeItem(form, u"EditPeriodo", 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Prepara();
        if (HasFatalFailure()) return;
        Click(u"BtnConsultar");
        ASSERT_GT(datos->DATOS->RecordCount(), 0);
        // The server drops the session; the form learns it at the next statement.
        OraFaults f;
        f.closeAtReply = 1;
        listener->SetFaults(f);
        Click(u"cxButton2");
        listener->SetFaults({});
        ASSERT_FALSE(datos->SesionOracle->Connected());
        ExpectDesconectado("after the loss");
        boxes.clear();
        const std::size_t sesiones = listener->Sessions().size();
        const bool mostrado = PulsaGeneraSoporte([&] {
            try {
                c.paso();
            } catch (...) {
                Application->HandleException(form);
            }
        });
        EXPECT_FALSE(mostrado);
        EXPECT_EQ(listener->Sessions().size(), sesiones) << "no session behind the user's back";
        EXPECT_FALSE(datos->SesionOracle->Connected());
        ExpectDesconectado("after the refusal");
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, PerdidaCierre);
    }
}

// What an edit of the main window holds once the user has typed into it (Teclea, on the form's
// thread as the fault is armed) while "Consultar" waits on a reply the server holds, and then
// stopped the call with Escape.
String FrmEntradaRetenidaTest::TecleadoDuranteLaEspera(const std::function<void()>& Teclea) {
    auto* texto = new TEdit(form);
    texto->SetParent(form->PanelParametros);
    texto->SetBounds(200, 8, 120, 21);
    texto->SetFocus();
    Application->ProcessMessages();
    EXPECT_EQ(GetFocus(), texto->Handle());
    {
        const TServerSafetyNet red(*listener);
        TUsuarioEnEspera usuario(
            *listener, datos->OraSQLMonitor1, "REGISTRO_IVA_DIVISA", Servidor::Retiene, 5,
            [this] { PostMessage(form->Handle(), WM_KEYDOWN, VK_ESCAPE, 0); }, Teclea);
        try {
            form->BtnConsultarClick(form);
        } catch (...) {
            Application->HandleException(form);
        }
        Application->ProcessMessages();
        usuario.Termina();
        EXPECT_TRUE(usuario.Actuo());
        EXPECT_FALSE(red.Expired());
    }
    const String tecleado = texto->Text();
    texto->Free();
    return tecleado;
}

// Keys and text an input method composed are kept for after the call, in the order typed.
// Before, the composed text was handed to the edit inside the call, ahead of the keys typed
// before it.
TEST_F(FrmEntradaRetenidaTest, ComposedTextKeepsItsPlaceAmongTheKeysTypedDuringTheWait) {
    Abre();
    Prepara();
    ASSERT_FALSE(HasFatalFailure());
    const String tecleado = TecleadoDuranteLaEspera([] {
        const HWND texto = GetFocus();
        PostMessage(texto, WM_KEYDOWN, 'A', 0);
        InjectImeResult(u"\u00e9");
        PostMessage(texto, WM_KEYDOWN, 'B', 0);
        InjectImeResult(u"n\u0303");
    });
    EXPECT_EQ(StringToUtf8(tecleado), "a\u00e9bn\u0303") << "in the order typed";
}

// Letters typed with and without Shift are each read with the keyboard as it was when typed.
// Before, the kept keys were read once the call had unwound, all with the state the last of
// them left: Shift was up again by then, and "AbC" came out "abc".
TEST_F(FrmEntradaRetenidaTest, AKeyKeptThroughTheWaitIsReadWithTheShiftItWasTypedWith) {
    Abre();
    Prepara();
    ASSERT_FALSE(HasFatalFailure());
    const String tecleado = TecleadoDuranteLaEspera([] {
        InjectKey(VK_SHIFT, true);
        InjectKeyStroke('A');
        InjectKey(VK_SHIFT, false);
        InjectKeyStroke('B');
        InjectKey(VK_SHIFT, true);
        InjectKeyStroke('C');
        InjectKey(VK_SHIFT, false);
    });
    EXPECT_EQ(StringToUtf8(tecleado), "AbC") << "each letter as the Shift key stood when it was typed";
    EXPECT_GE(GetKeyState(VK_SHIFT), 0) << "Shift is up once the kept keys are read";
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

// How the user ends the program while a call waits.
enum class Fin { Gestor, MenuDelSistema, AltF4, BotonDelTitulo, Salir };

std::ostream& operator<<(std::ostream& AStream, Fin AFin) {
    const char* const nombres[] = {"the window manager's close", "the system menu's close", "Alt+F4",
                                   "the caption's close button", "a quit message"};
    return AStream << nombres[int(AFin)];
}

class FrmProgramaFinTest : public FrmCierreEnEsperaTest, public ::testing::WithParamInterface<Fin> {};

// The program as it runs: its main window closed while "Consultar" waits on a reply the server
// holds, in each way a user closes it (the window manager, the system menu, Alt+F4 on a
// control, the caption's close button) or a quit message ends it, and "Consultar" clicked
// after that, with the stopped step's error box a real modal window. The call is stopped, the
// session logs off, and the loop, and the program, end, without running the click kept with
// the close (before, it made a second session and ran a whole "Consultar" first; a quit
// message left the call to the server, which held it).
TEST_P(FrmProgramaFinTest, TheProgramEndsWhenItsWindowClosesWhileConsultarWaits) {
    // The program makes its own data module, whose monitor is then the only one.
    estado.reset();
    datos.reset();
    DMEsquema = nullptr;
    const SampleLayout& l = erp->Layout("BELMIRA");
    bool visto = false, consultado = false;
    std::unique_ptr<TServerSafetyNet> red;
    const TMessageBoxAnswer deLaPrueba = SetMessageBoxAnswer([this](const TMessageBoxRequest& r) {
        boxes.push_back({r.Text, Focused()});
        return CajaModalReal();
    });
    auto cajaDeLaPrueba = Finally([&deLaPrueba] { SetMessageBoxAnswer(deLaPrueba); });
    const Fin fin = GetParam();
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
        const HWND consultar = dynamic_cast<TWinControl*>(FrmMainEsquemas->FindComponent(u"BtnConsultar"))->Handle();
        const TPoint boton = BotonCerrarDelTitulo(ventana);
        const DWORD hilo = GetCurrentThreadId();
        // The user closes the window, then clicks "Consultar" before the program has ended.
        TUsuarioEnEspera usuario(*listener, DMEsquema->OraSQLMonitor1, "REGISTRO_IVA_DIVISA", Servidor::Retiene, 5,
                                 [ventana, consultar, boton, hilo, fin] {
                                     switch (fin) {
                                         case Fin::Gestor: PostMessage(ventana, WM_CLOSE, 0, 0); break;
                                         case Fin::MenuDelSistema:
                                             PostMessage(ventana, WM_SYSCOMMAND, SC_CLOSE, 0);
                                             break;
                                         case Fin::AltF4:
                                             PostMessage(consultar, WM_SYSKEYDOWN, VK_F4, 0x20000000);
                                             break;
                                         case Fin::BotonDelTitulo:
                                             PostMessage(ventana, WM_NCLBUTTONDOWN, HTCLOSE, MAKELPARAM(boton.X, boton.Y));
                                             PostMessage(ventana, WM_NCLBUTTONUP, HTCLOSE, MAKELPARAM(boton.X, boton.Y));
                                             break;
                                         case Fin::Salir: PostThreadMessage(hilo, WM_QUIT, 0, 0); break;
                                     }
                                     PostMessage(consultar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
                                     PostMessage(consultar, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
                                 });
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
    ASSERT_EQ(registro.size(), 1u) << "no session after the close";
    EXPECT_GT(registro.back().breaks, 0) << "the call was stopped";
    EXPECT_TRUE(listener->AwaitSessions([](const std::vector<OraSessionRecord>& s) { return s.back().ended; },
                                        qv::test::HangLimit()))
        << "the session logged off";
}

INSTANTIATE_TEST_SUITE_P(Formas, FrmProgramaFinTest,
                         ::testing::Values(Fin::Gestor, Fin::MenuDelSistema, Fin::AltF4, Fin::BotonDelTitulo, Fin::Salir),
                         [](const auto& AInfo) {
                             switch (AInfo.param) {
                                 case Fin::Gestor: return std::string("TheWindowManagersClose");
                                 case Fin::MenuDelSistema: return std::string("TheSystemMenusClose");
                                 case Fin::AltF4: return std::string("AltF4");
                                 case Fin::BotonDelTitulo: return std::string("TheCaptionsCloseButton");
                                 default: return std::string("AQuitMessage");
                             }
                         });

}  // namespace
