#pragma once
// The connection form's settings in the current user's registry, under
// "Software\Torvenca\Quilvaro": the server, the password (plain text, as the form shows it),
// the schema and the direct-mode switch.

#include "platform/rtl/Types.h"

// The values the connection form's controls hold.
struct TValoresConexion {
    String Servidor;
    String Clave;
    String Esquema;
    bool Directa = false;
};

extern const Char* const ClaveRegistroConexion;

// Reads the registry into the values (false) or writes the values into it (true). Any failure
// (a key that cannot be opened, a value of the wrong type, a missing "Directa") ends the
// operation silently: values already read keep what they got.
void RegistroConexion(bool escribir, TValoresConexion& valores);

class TDMEsquema;

// The connection form's "Aceptar": checks the three fields in the order "Debe indicar
// Conexión", "Debe indicar Clave", "Debe indicar Esquema", connects with the schema as the
// user name (the data module's errors propagate), and only then stores the values in the
// registry. Values are taken as typed.
void AceptaConexion(TDMEsquema* datos, const TValoresConexion& valores);
