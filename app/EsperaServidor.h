#pragma once
// What the program does with the messages that arrive while one of its calls waits on the
// server. The wait runs inside the call (the blocking hook), so a handler it ran could start
// another call on the session the call holds, or disconnect it: each message is served, kept
// for after the call, dropped, or taken as the user's stop.
//
// - The served window's messages (the connection form's, whose "Cancelar" ends its connect) are
//   handled as the loop handles them. So are paints, sizing and the window system's own
//   messages of every window.
// - Escape stops the call.
// - A close of any other window (the main window's: nothing else is closed while a call waits),
//   however the user asks for it (the window manager, the system menu, Alt+F4, the caption's
//   close button), stops the call too, and is carried out as a close once the call has unwound,
//   never judged as input. The closing state ends where the close is carried out or given up. Input kept with it, before
//   or after, is dropped: the program ends without running it. The calls the unwinding still
//   makes wait no longer than the connection's wait ("Espera") from the close on, and the
//   close's own disconnect too. A quit message taken during the wait ends the program the same
//   way.
// - Timer ticks are dropped, as a program busy in a call misses them: the timer is due again an
//   interval later.
// - The application's own message filter sees every message but a close first; what it handles
//   is done with.
// - Other input (keys, composed text, the mouse) and posted work are kept and given back to the
//   queue, in their order, at the end of each pass. Kept input is judged when the loop takes it
//   again: a window the step has since hidden or disabled, or that a modal form now covers,
//   never gets it, as it would not have got it from the user then.

#include "platform/rtl/Types.h"
#include "platform/win/Messages.h"

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

class TWinControl;

class TEsperaServidor {
public:
    // Atendida: the window served inside the wait, or null for none. Detener stops the call that
    // waits; it runs at the end of the pass that took the stop, and must not raise.
    TEsperaServidor(TWinControl* Atendida, std::function<void()> Detener);
    TEsperaServidor(const TEsperaServidor&) = delete;
    TEsperaServidor& operator=(const TEsperaServidor&) = delete;

    // One pass of the wait, run by the blocking hook inside the waiting call. Nothing leaves it:
    // a handler's failure goes to the error box. Past the bound (Acota) the call is given up.
    void Atiende();

    // The calls' wait for the server is bounded from now by Segundos: past it, the call that
    // waits is given up, and the connection with it. A bound in force that ends sooner stays.
    void Acota(Integer Segundos);
    // Ends the bound of Acota; a close's bound stays until the close is carried out.
    void LevantaCota();
    // A close was kept: the call was stopped, and the close waits for it to unwind.
    bool CierreEnEspera() const { return cierre_; }
    // The close has been carried out: its bound ends, and the next wait starts afresh.
    void CierreHecho();

private:
    enum class TDestino { Atiende, Guarda, Descarta, Detiene, Cierra };
    TDestino Destino(const MSG& Msg) const;
    void TerminaCierreTomadoFuera();

    TWinControl* atendida_;
    std::function<void()> detener_;
    bool cierre_ = false;
    // The close the last pass gave back to the queue, for the next pass or the loop after the
    // call.
    std::optional<MSG> cierreDevuelto_;
    std::optional<std::chrono::steady_clock::time_point> cota_;
};
