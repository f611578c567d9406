#pragma once
// The program body: starts the libraries' units, makes the data module, the main window and
// the connection form that is never shown, runs the loop until the main window closes, and
// stops the units in reverse.

#include "platform/rtl/Types.h"

inline const Char* const TituloAplicacion = u"Quilvaro (2015)";

// The units' start-up, as their initialisation sections would run before the program, and
// their shut-down in reverse.
void IniciaUnidades();
void FinalizaUnidades();
// The data-access part of them (direct mode's client, the Oracle components' user-interface
// slots); its headers and the editors' do not meet in one source.
void IniciaAccesoDatos();
void FinalizaAccesoDatos();

// The body between the two: the title, the data module, the main window, the connection form,
// the loop until the main window closes; then the forms and the module go (the session
// disconnects) and their globals are cleared.
void Programa();

// Runs the program; answers its exit code. The windows show on the X display that DISPLAY
// names; without one the program says so on the standard error and answers 1.
int EjecutaQuilvaro();
