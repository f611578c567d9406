#include "app/Quilvaro.h"

#include "app/Conexion.h"
#include "app/DataMEsquemas.h"
#include "app/MainEsquemas.h"
#include "controls/editors/cxEditorsStartUp.h"
#include "controls/shell/cxShellCommon.h"
#include "controls/shell/cxShellListView.h"
#include "platform/display/Display.h"
#include "platform/ui/Forms.h"

#include <cstdio>

void IniciaUnidades() {
    cxEditorsStartUp();
    LoadShellEntryPoints();
    BuildSpecialFolderTable();
    // Last: it fills the data-access layers' slots, which start out empty.
    IniciaAccesoDatos();
}

void FinalizaUnidades() {
    FinalizaAccesoDatos();
    FreeSpecialFolderTable();
    UnloadShellEntryPoints();
    cxEditorsShutDown();
}

namespace {

// The global is cleared also when the free raises.
template <typename T>
void Libera(T*& global) {
    ThenClosing(
        [&] {
            if (global) global->Free();
        },
        [&] { global = nullptr; });
}

}  // namespace

void Programa() {
    // The forms and the module go before the units they use stop, also when making one of
    // them fails, in the reverse of their making. Freeing one runs its OnDestroy, which may
    // raise: the others go all the same.
    ThenClosing(
        [] {
            Application->Initialize();
            Application->SetTitle(TituloAplicacion);
            Application->CreateForm(DMEsquema);
            Application->CreateForm(FrmMainEsquemas);
            Application->CreateForm(FrmConexion);
            Application->Run();
        },
        [] {
            ThenClosing([] { Libera(FrmConexion); },
                        [] { ThenClosing([] { Libera(FrmMainEsquemas); }, [] { Libera(DMEsquema); }); });
        });
}

int EjecutaQuilvaro() {
    // Without a display no window could ever be closed, so the loop would never end.
    if (!AttachDisplay()) {
        std::fputs("quilvaro: necesita una pantalla X y no ha podido abrir ninguna; indique en DISPLAY "
                   "la pantalla en la que mostrar sus ventanas.\n",
                   stderr);
        return 1;
    }
    IniciaUnidades();
    // The units' ends run hooks of the application, which may raise.
    ThenClosing([] { Programa(); }, [] { FinalizaUnidades(); });
    return 0;
}
