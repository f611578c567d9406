#pragma once
// The connection form's settings in the current user's registry, under
// "Software\Torvenca\Quilvaro": the server, the password (plain text, as the form shows it),
// the schema, the direct-mode switch and the seconds a connect waits for the server ("Espera").

#include "app/DataMEsquemas.h"
#include "platform/rtl/Types.h"
#include "platform/ui/Forms.h"

// The values the connection form's controls hold.
struct TValoresConexion {
    String Servidor;
    String Clave;
    String Esquema;
    bool Directa = false;
    // Seconds a connect may wait for the server; the form does not show it.
    Integer Espera = EsperaConexionInicial;
};

extern const Char* const ClaveRegistroConexion;
// The longest wait the settings may ask for; a value outside 1..EsperaConexionMaxima reads as
// EsperaConexionInicial.
inline constexpr Integer EsperaConexionMaxima = 3600;

// Reads the registry into the values (false) or writes the values into it (true). Any failure
// (a key that cannot be opened, a value of the wrong type, a missing "Directa") ends the
// operation silently: values already read keep what they got. A missing "Espera" reads as
// EsperaConexionInicial.
void RegistroConexion(bool escribir, TValoresConexion& valores);

class TDMEsquema;

// The connection form's "Aceptar": checks the three fields in the order "Debe indicar
// Conexión", "Debe indicar Clave", "Debe indicar Esquema", connects with the schema as the
// user name (the data module's errors propagate) waiting at most Espera seconds for the server,
// and only then stores the values in the registry. Values are taken as typed.
void AceptaConexion(TDMEsquema* datos, const TValoresConexion& valores);

// ---- The connection form: opened modally by "Conectar" with the caption "Conectar"; its
// values come from the registry when it is made and go back there only after "Aceptar"
// connected.

class TLabel;
class TcxButton;
class TcxCheckBox;
class TcxTextEdit;

class TFrmConexion : public TForm {
    QV_CLASS(TFrmConexion, TForm)
    explicit TFrmConexion(TComponent* AOwner);

    TLabel* Label1 = nullptr;
    TcxTextEdit* EditEsquema = nullptr;
    TLabel* Label2 = nullptr;
    TcxTextEdit* EditClave = nullptr;
    TLabel* Label3 = nullptr;
    TcxTextEdit* EditConexion = nullptr;
    TcxCheckBox* EditDirecta = nullptr;
    // Hidden with its label; nothing reads or writes it (the schema is the user name).
    TLabel* Label4 = nullptr;
    TcxTextEdit* _EditUsuario = nullptr;
    TcxButton* cxButton1 = nullptr;
    TcxButton* cxButton2 = nullptr;

    // Fills the controls from the registry (false) or stores them there (true).
    void RegistroConexion(bool Escribir);
    // The values as typed.
    TValoresConexion Valores();

    void FormCreate(TObject* Sender);
    // "Aceptar": an empty field gets the focus and its message; otherwise the connect of the
    // data module (its errors keep the form open and the registry as it was), then the
    // registry and the OK result. While the connect waits for the server the form's messages
    // are served: "Cancelar", Escape or closing the form cancels it, and the form closes with
    // the cancel result and without a message; so does closing the main window, whose close is
    // carried out after the connect. A second "Aceptar" meanwhile does nothing.
    void cxButton1Click(TObject* Sender);

private:
    // "Aceptar" is connecting.
    bool conectando_ = false;
    // The registry's wait, which no control shows, goes back with the other values.
    Integer espera_ = EsperaConexionInicial;
};

extern TFrmConexion* FrmConexion;
