#pragma once
// What the form tests ask of the editors, the folder dialog and the grid on a form, reached by
// the components' names: the editors', the grid's and the data-access headers do not meet in
// one source, so these are compiled apart from the tests that drive the forms.

#include "platform/rtl/Types.h"

class TComponent;
class TControl;
class TCustomForm;

// The maximum length of the text editor of that name on the form.
Integer LongitudMaxima(TComponent* Form, const Char* Name);
// The folder dialog of that name: whether it shows files, the folder it opens on (set before
// it is shown) and, while it is shown, its window and the folder the window has selected.
bool MuestraFicheros(TComponent* Form, const Char* Dialogo);
void CarpetaInicial(TComponent* Form, const Char* Dialogo, const String& Carpeta);
TCustomForm* VentanaCarpeta(TComponent* Form, const Char* Dialogo);
String CarpetaSeleccionada(TComponent* Form, const Char* Dialogo);
// The shown folder window's OK button (Aceptar) or its Cancel button.
TControl* BotonCarpeta(TComponent* Form, const Char* Dialogo, bool Aceptar);
// Whether the editor of that name has exactly one button, an ellipsis button that is the
// default one.
bool BotonPuntosPorDefecto(TComponent* Form, const Char* Name);

// The client rectangle of a cell (raw column and row, the indicator and title rows counted)
// of the data grid of that name.
struct TRect;
TRect CeldaRejilla(TComponent* Form, const Char* Name, Integer Col, Integer Row);

// One of each library control the forms may hold, placed on the form under names of their
// own: the editors, the library button, label, check list box and scroll bar, and the shell
// views (FormularioEditores.cpp); the data grid and the data-aware edit, combo and check box
// (FormularioRejilla.cpp); the panels, the status bar with a pane and the size panel
// (FormularioPaneles.cpp).
class TForm;
void PonEditoresYVistas(TForm* Form);
void PonRejilla(TForm* Form);
void PonPaneles(TForm* Form);
