#include "app/EsperaServidor.h"

#include "app/DataMEsquemas.h"
#include "platform/net/WinSocket.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Threads.h"
#include "platform/ui/Forms.h"
#include "platform/win/Hooks.h"
#include "platform/win/Imm.h"
#include "platform/win/Windows.h"

#include <algorithm>
#include <array>
#include <exception>
#include <optional>
#include <utility>

namespace {

bool EsEscape(const MSG& Msg) { return Msg.message == WM_KEYDOWN && Msg.wParam == VK_ESCAPE; }

// A close the user asks for with input: Alt+F4 on the window or one of its controls, or a press
// on the close button drawn in its caption. Each becomes the system menu's close of the window
// once the platform handles it.
bool EsCierrePorEntrada(const MSG& Msg) {
    const bool conAlt = HIWORD(static_cast<NativeUInt>(Msg.lParam)) & 0x2000;
    const bool botonDelTitulo = (Msg.message == WM_NCLBUTTONDOWN || Msg.message == WM_NCLBUTTONDBLCLK) &&
                                Msg.wParam == static_cast<WPARAM>(HTCLOSE);
    return (Msg.message == WM_SYSKEYDOWN && Msg.wParam == VK_F4 && conAlt) || botonDelTitulo;
}

// A window asked to close: by the window manager's close (posted as WM_CLOSE), by its system
// menu's command, or by the user's input that becomes that command.
bool EsCierre(const MSG& Msg) {
    return Msg.message == WM_CLOSE || (Msg.message == WM_SYSCOMMAND && (Msg.wParam & 0xFFF0) == SC_CLOSE) ||
           EsCierrePorEntrada(Msg);
}

// The close as it is kept for after the call: a close asked for with input is kept as the
// close it asks for, of the window it belongs to. Kept as input, it would be judged as input
// when taken again, and dropped by a window the stop's error box has disabled by then.
MSG ComoCierre(const MSG& Msg) {
    if (!EsCierrePorEntrada(Msg)) return Msg;
    MSG cierre = Msg;
    const HWND ventana = GetAncestor(Msg.hwnd, GA_ROOT);
    cierre.hwnd = ventana ? ventana : Msg.hwnd;
    cierre.message = WM_SYSCOMMAND;
    cierre.wParam = SC_CLOSE;
    cierre.lParam = 0;
    return cierre;
}

// The user's input: keys, the text an input method composed (it belongs among the keys typed
// around it), the mouse in and outside the client area.
bool EsEntrada(const MSG& Msg) {
    const UINT m = Msg.message;
    return (m >= WM_KEYFIRST && m <= WM_IME_KEYLAST) || m == WM_IME_CHAR || (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) ||
           (m >= WM_NCMOUSEMOVE && m <= WM_NCMOUSEMOVE + 0x0D);
}

// The message is for the window or one of its controls.
bool DeLaVentana(TWinControl* Ventana, HWND Destino) {
    if (!Ventana || !Ventana->HandleAllocated() || !Destino) return false;
    return Destino == Ventana->Handle() || IsChild(Ventana->Handle(), Destino);
}

// The window takes input now: it and its parents are shown and enabled (a modal form disables
// the others), as the window system asks of input it delivers.
bool TomaEntrada(HWND Ventana) {
    if (!IsWindow(Ventana) || !IsWindowVisible(Ventana)) return false;
    for (HWND w = Ventana; w; w = GetParent(w))
        if (!IsWindowEnabled(w)) return false;
    return true;
}

// Input that never reaches its window: a composed text goes with its message, or the next
// composition would read it.
void Descarta(const MSG& Msg) { ImeDispatched(Msg); }

// A kept message, and for a key the keyboard's state as the loop first took it: a key changes
// that state when it is first taken, not when it is given back and taken again, by which time
// the keys after it have changed it too (a Shift let go after its letter would make the letter
// small). The key's state goes back with it.
struct TGuardado {
    MSG msg;
    std::optional<std::array<BYTE, 256>> teclas;
};

bool EsTecla(const MSG& Msg) { return Msg.message >= WM_KEYFIRST && Msg.message <= WM_KEYLAST; }

bool Mismo(const MSG& a, const MSG& b) {
    return a.hwnd == b.hwnd && a.message == b.message && a.wParam == b.wParam && a.lParam == b.lParam;
}

// Kept input given back to the queue and not yet taken from it again, in order; judged by the
// hook below when the loop takes it. A pass takes it all again and keeps it anew.
std::vector<TGuardado> enCamino;
bool enPasada = false;
HHOOK gancho = nullptr;

// What a pass keeps of a message it took: a key given back by the pass before keeps the state
// it carried (those are taken again in order, ahead of anything newer); a key first taken now
// carries the state it has just left.
TGuardado Guarda(const MSG& Msg, std::vector<TGuardado>& devueltos) {
    TGuardado guardado{Msg, std::nullopt};
    if (!EsTecla(Msg)) return guardado;
    const auto it = std::find_if(devueltos.begin(), devueltos.end(), [&Msg](const TGuardado& g) { return Mismo(g.msg, Msg); });
    if (it != devueltos.end()) {
        guardado.teclas = it->teclas;
        devueltos.erase(devueltos.begin(), it + 1);
    } else {
        guardado.teclas.emplace();
        GetKeyboardState(guardado.teclas->data());
    }
    return guardado;
}

LRESULT JuzgaEntradaDevuelta(int Code, WPARAM WParam, LPARAM LParam) {
    auto* msg = reinterpret_cast<MSG*>(LParam);
    if (Code == HC_ACTION && WParam == PM_REMOVE && !enPasada) {
        const auto it = std::find_if(enCamino.begin(), enCamino.end(), [msg](const TGuardado& g) { return Mismo(g.msg, *msg); });
        if (it != enCamino.end()) {
            // The key is read (translated into its character) with the state it was typed with.
            if (it->teclas) SetKeyboardState(it->teclas->data());
            // Those before it left the queue otherwise (their window went).
            enCamino.erase(enCamino.begin(), it + 1);
            if (!TomaEntrada(msg->hwnd)) {
                Descarta(*msg);
                msg->message = WM_NULL;
            }
        }
    }
    const HHOOK propio = gancho;
    const LRESULT resultado = CallNextHookEx(propio, Code, WParam, LParam);
    if (enCamino.empty() && gancho == propio) {
        UnhookWindowsHookEx(gancho);
        gancho = nullptr;
    }
    return resultado;
}

void Devuelve(const std::vector<TGuardado>& guardados) {
    for (const TGuardado& g : guardados) {
        PostMessage(g.msg.hwnd, g.msg.message, g.msg.wParam, g.msg.lParam);
        if (EsEntrada(g.msg)) enCamino.push_back(g);
    }
    if (enCamino.empty()) return;
    // Installed afresh: a reset of the window system may have taken the one before.
    if (gancho) UnhookWindowsHookEx(gancho);
    gancho = SetWindowsHookEx(WH_GETMESSAGE, JuzgaEntradaDevuelta, nullptr, GetCurrentThreadId());
}

}  // namespace

TEsperaServidor::TEsperaServidor(TWinControl* Atendida, std::function<void()> Detener)
    : atendida_(Atendida), detener_(std::move(Detener)) {}

TEsperaServidor::TDestino TEsperaServidor::Destino(const MSG& Msg) const {
    if (DeLaVentana(atendida_, Msg.hwnd)) return TDestino::Atiende;
    if (EsCierre(Msg)) return TDestino::Cierra;
    if (Msg.message == WM_TIMER) return TDestino::Descarta;
    if (EsEscape(Msg)) return TDestino::Detiene;
    if (EsEntrada(Msg)) return cierre_ ? TDestino::Descarta : TDestino::Guarda;
    if (Msg.message >= WM_USER) return TDestino::Guarda;
    return TDestino::Atiende;
}

void TEsperaServidor::Atiende() {
    // Runs inside the waiting call: nothing may leave it but the call's own end.
    TerminaCierreTomadoFuera();
    bool detener = false;
    std::vector<TGuardado> guardados;
    // What the pass before gave back is taken again here.
    std::vector<TGuardado> devueltos = std::move(enCamino);
    enCamino.clear();
    const TMessageEvent filtro = Application->OnMessage();
    Application->SetOnMessage([&](MSG& Msg, bool& Handled) {
        const TDestino destino = Destino(Msg);
        // The application's own filter sees every message but a close, as the loop shows it
        // them; what it handles is done with.
        if (filtro && destino != TDestino::Cierra) filtro(Msg, Handled);
        if (Handled) return;
        Handled = true;
        switch (destino) {
            case TDestino::Atiende: Handled = false; return;
            case TDestino::Guarda: guardados.push_back(Guarda(Msg, devueltos)); return;
            case TDestino::Descarta: Descarta(Msg); return;
            case TDestino::Detiene: detener = true; return;
            case TDestino::Cierra:
                // Taken again by each pass until the call has unwound; the first stops the call.
                guardados.push_back(TGuardado{ComoCierre(Msg), std::nullopt});
                cierreDevuelto_ = guardados.back().msg;
                if (cierre_) return;
                cierre_ = true;
                detener = true;
                // The program ends without what was kept with the close.
                std::erase_if(guardados, [](const TGuardado& g) {
                    if (!EsEntrada(g.msg) || EsCierre(g.msg)) return false;
                    Descarta(g.msg);
                    return true;
                });
                if (DMEsquema) Acota(DMEsquema->SegundosEspera());
                return;
        }
    });
    // A call a handler of this pass makes waits in a pass of its own, which must leave this
    // one's mark as it found it.
    const bool enPasadaAntes = std::exchange(enPasada, true);
    std::exception_ptr fallo;
    try {
        Application->ProcessMessages();
    } catch (...) {
        fallo = std::current_exception();
    }
    enPasada = enPasadaAntes;
    Application->SetOnMessage(filtro);
    // A quit message the pass took (the loop takes it before any filter sees it) ends the
    // program once the call has unwound, as a close does: the call is stopped, not left to run.
    if (Application->Terminated() && !cierre_) {
        cierre_ = true;
        detener = true;
        if (DMEsquema) Acota(DMEsquema->SegundosEspera());
    }
    try {
        // The loop that would show the windows' changes is the one waiting.
        if (TDisplayLink* pantalla = Application->Display()) pantalla->Present();
        Devuelve(guardados);
    } catch (...) {
        if (!fallo) fallo = std::current_exception();
    }
    // Told once this pass's filter is gone: the error box runs a loop of its own, whose input
    // the filter would keep for after a pass that cannot end while the box is up.
    if (fallo) {
        try {
            std::rethrow_exception(fallo);
        } catch (...) {
            Application->HandleException(Application);
        }
    }
    if (detener && detener_) detener_();
    if (cota_ && std::chrono::steady_clock::now() >= *cota_) WSACancelBlockingCall();
}

void TEsperaServidor::TerminaCierreTomadoFuera() {
    if (!cierreDevuelto_) return;
    const MSG devuelto = *std::exchange(cierreDevuelto_, std::nullopt);
    if (!cierre_) return;
    // The close the pass before gave back has left the queue, taken by a loop outside the wait
    // (the main loop, the stop's error box): carried out or given up there, it ends the closing
    // state, which would otherwise drop this call's input and give the call up at its bound.
    MSG enCola;
    if (!PeekMessage(&enCola, devuelto.hwnd, devuelto.message, devuelto.message, PM_NOREMOVE)) CierreHecho();
}

void TEsperaServidor::Acota(Integer Segundos) {
    const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(Segundos);
    if (!cota_ || fin < *cota_) cota_ = fin;
}

void TEsperaServidor::LevantaCota() {
    if (!cierre_) cota_.reset();
}

void TEsperaServidor::CierreHecho() {
    cierre_ = false;
    cierreDevuelto_.reset();
    cota_.reset();
}
