/*
 * Builds the text of a log line, reads the start-up connection settings and names the export file.
 * LeeXml checks only a settings file's structure; LeeParametrosInicio picks the file and then
 * rejects empty values. None of these functions keeps state between calls.
 */
#include "app/MainEsquemas.h"

#include "app/FuncGeneral.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Strings.h"
#include "platform/xml/XMLDoc.h"

String LineaError(const String& mensaje, Integer registro) {
    return u"Nº REG. " + IntToStr(registro) + u": " + mensaje;
}

bool LeeXml(const String& fichero, TParametrosXml& parametros, const String& carpeta) {
    parametros = TParametrosXml();
    String ruta = (carpeta.empty() ? ExtractFilePath(ParamStr(0)) : IncludeTrailingPathDelimiter(carpeta)) + fichero;
    if (!FileExists(ruta)) return false;
    TXMLDocument xml;
    xml.LoadFromFile(ruta);
    // Runs on the early returns below as well as on success.
    auto desactiva = Finally([&] { xml.SetActive(false); });
    TXMLNode raiz = xml.DocumentElement();
    if (!raiz || raiz.NodeName() != u"Parametros") return false;
    TXMLNode baseDatos = raiz.FindNode(u"BaseDatos");
    if (!baseDatos) return false;
    TXMLNode servidor = baseDatos.FindNode(u"Servidor"), usuario = baseDatos.FindNode(u"Usuario"),
             clave = baseDatos.FindNode(u"Clave"), esquema = baseDatos.FindNode(u"Esquema");
    // All four nodes are checked before any is copied, so a false return never leaves half-filled
    // settings.
    if (!servidor || !usuario || !clave || !esquema) return false;
    parametros.sServidor = servidor.Text();
    parametros.sUsuario = usuario.Text();
    parametros.sClave = clave.Text();
    parametros.sEsquema = esquema.Text();
    parametros.sDirecta = false;
    return true;
}

bool LeeParametrosInicio(TParametrosXml& parametros, const String& carpeta) {
    // The second file is tried only when LeeXml returns false: a complete first file with an empty
    // value ends the search, and the result is false.
    if (!LeeXml(u"belmira.xml", parametros, carpeta) && !LeeXml(u"sarvento.xml", parametros, carpeta)) return false;
    return !parametros.sServidor.empty() && !parametros.sClave.empty() && !parametros.sEsquema.empty() &&
           !parametros.sUsuario.empty();
}

const Char* const FiltroExportacion =
    u"Excel (*.xls)|*.XLS|Valores separados por coma (*.csv)|*.CSV|HTML (*.htm)|*.HTM|"
    u"Texto formateado (*.rtf)|*.RTF|Archivos de texto (*.txt)|*.TXT";
const Char* const FicheroExportacion = u"archivo1";

String NombreExportacion(const String& Fichero, Integer IndiceFiltro) {
    // Same order as the pairs in FiltroExportacion; change both together.
    static const Char* const extensiones[] = {u"xls", u"csv", u"htm", u"rtf", u"txt"};
    if (IndiceFiltro < 1 || IndiceFiltro > 5) return String();
    const String extension = extensiones[IndiceFiltro - 1];
    // With index 2, "datos.CSV" stays as it is and "datos.xls" becomes "datos.xls.csv".
    if (UpperCase(Derecha(Fichero, 3)) == UpperCase(extension)) return Fichero;
    return Fichero + u"." + extension;
}
