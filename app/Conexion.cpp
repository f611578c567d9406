/*
 * Carries the connection settings between the registry and a value struct, and connects with them.
 * One routine serves both directions, chosen by its flag. Accepting checks the texts, connects and
 * then saves, so a refused connection raises before the write and the registry keeps its earlier
 * settings.
 */
#include "app/Conexion.h"

#include "app/DataMEsquemas.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Registry.h"

const Char* const ClaveRegistroConexion = u"Software\\Torvenca\\Quilvaro";

namespace {

// A missing string value reads as empty text; any other failure raises.
String LeeTexto(TRegistry& registro, const Char* nombre) {
    return registro.ValueExists(nombre) ? registro.ReadString(nombre) : String();
}

// No wait at all would wait for good.
Integer EsperaValida(Integer segundos) {
    // An out-of-range wait is replaced, not clamped: 3600 stays, while 0 and 3601 both become
    // EsperaConexionInicial.
    return segundos >= 1 && segundos <= EsperaConexionMaxima ? segundos : EsperaConexionInicial;
}

}  // namespace

void RegistroConexion(bool escribir, TValoresConexion& valores) {
    TRegistry registro;
    registro.SetRootKey(HKEY_CURRENT_USER);
    try {
        // The key is created only when writing; reading without one leaves the caller's values
        // untouched.
        if (!registro.OpenKey(ClaveRegistroConexion, escribir)) return;
        if (escribir) {
            registro.WriteString(u"Servidor", valores.Servidor);
            registro.WriteString(u"Clave", valores.Clave);
            registro.WriteString(u"Esquema", valores.Esquema);
            registro.WriteInteger(u"Directa", valores.Directa ? 1 : 0);
            registro.WriteInteger(u"Espera", EsperaValida(valores.Espera));
        } else {
            valores.Servidor = LeeTexto(registro, u"Servidor");
            valores.Clave = LeeTexto(registro, u"Clave");
            valores.Esquema = LeeTexto(registro, u"Esquema");
            // Read without an existence check: if it is missing, the exception skips Espera too,
            // and both keep the caller's values.
            valores.Directa = registro.ReadInteger(u"Directa") != 0;
            valores.Espera =
                EsperaValida(registro.ValueExists(u"Espera") ? registro.ReadInteger(u"Espera") : EsperaConexionInicial);
        }
    } catch (const Exception&) {
        // The settings are a convenience: the user types them again.
    }
}

void AceptaConexion(TDMEsquema* datos, const TValoresConexion& valores) {
    if (valores.Servidor.empty()) throw Exception(u"Debe indicar Conexión");
    if (valores.Clave.empty()) throw Exception(u"Debe indicar Clave");
    if (valores.Esquema.empty()) throw Exception(u"Debe indicar Esquema");
    // Must precede Reconecta, whose connect uses this wait.
    datos->EsperaConexion = valores.Espera;
    datos->Reconecta(valores.Servidor, valores.Esquema, valores.Clave, valores.Esquema, valores.Directa);
    // A copy, because the registry routine takes a non-const reference so that it can also read.
    TValoresConexion guardados = valores;
    RegistroConexion(true, guardados);
}
