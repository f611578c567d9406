#include "app/MainEsquemas.h"

#include "app/FuncGeneral.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Strings.h"
#include "platform/xml/XMLDoc.h"

namespace {

const String NifLetters = u"TRWAGMYFPDXBNJZSQVHLCKE";
// Company ids by the kind of their control character.
const String CifLetterControlKinds = u"NPQRSW";
const String CifDigitControlKinds = u"ABEH";
const String CifEitherControlKinds = u"CDFGJUV";
// K, L and M open personal ids (minors, residents abroad, foreigners without an NIE): their
// control is the NIF letter of the seven digits.
const String CifPersonalKinds = u"KLM";

String UpperAsciiLetters(String s) {
    for (Char& c : s)
        if (c >= u'a' && c <= u'z') c = static_cast<Char>(c - u'a' + u'A');
    return s;
}

bool IsDigit(Char c) { return c >= u'0' && c <= u'9'; }

// The digit at a 1-based position; anything else is a conversion failure, as the host's
// integer conversion of that character would be.
Integer DigitAt(const String& s, std::size_t position) {
    Char c = s[position - 1];
    if (!IsDigit(c)) return StrToInt(String(1, c));
    return c - u'0';
}

}  // namespace

bool ValidaNifCif(const String& s) {
    if (s.empty()) return false;
    String id = UpperAsciiLetters(s);
    Char first = id[0];
    if (IsDigit(first) || first == u'X' || first == u'Y' || first == u'Z') {
        if (first == u'X') id[0] = u'0';
        if (first == u'Y') id[0] = u'1';
        if (first == u'Z') id[0] = u'2';
        return ValidaNif(id);
    }
    return ValidaCif(id);
}

bool ValidaNif(const String& s) {
    if (s.empty()) return false;
    Integer number = StrToIntDef(s.substr(0, 8), 0);
    // A signed number would index before the letter table; no valid id carries a sign.
    if (number < 0) return false;
    return s.back() == NifLetters[static_cast<std::size_t>(number % 23)];
}

bool ValidaCif(const String& s) {
    if (s.size() != 9) return false;
    Integer sum = DigitAt(s, 3) + DigitAt(s, 5) + DigitAt(s, 7);
    Integer sevenDigits = DigitAt(s, 2);
    for (std::size_t position : {2u, 4u, 6u, 8u}) {
        Integer doubled = DigitAt(s, position) * 2;
        sum += doubled % 10 + doubled / 10;
    }
    for (std::size_t position = 3; position <= 8; ++position) sevenDigits = sevenDigits * 10 + DigitAt(s, position);
    const Char kind = s[0], check = s[8];
    if (CifPersonalKinds.find(kind) != String::npos) return check == NifLetters[static_cast<std::size_t>(sevenDigits % 23)];
    const Integer control = 10 - sum % 10;
    const bool letterMatches = check == static_cast<Char>(u'A' + control - 1);  // "A" for 1 up to "J" for 10
    const bool digitMatches = check == static_cast<Char>(u'0' + control % 10);
    if (CifLetterControlKinds.find(kind) != String::npos) return letterMatches;
    if (CifDigitControlKinds.find(kind) != String::npos) return digitMatches;
    if (CifEitherControlKinds.find(kind) != String::npos) return letterMatches || digitMatches;
    return false;
}

bool ValidaCodigoPostal(const String& cp) {
    Integer province = 0;
    if (!TryStrToInt(RellenaCaracter(cp.substr(0, 2), 2, u'0'), province)) return false;
    // 51 and 52 are Ceuta and Melilla.
    return province > 0 && province <= 52;
}

String LineaError(const String& mensaje, Integer registro) {
    return u"Nº REG. " + IntToStr(registro) + u": " + mensaje;
}

bool LeeXml(const String& fichero, TParametrosXml& parametros, const String& carpeta) {
    parametros = TParametrosXml();
    String ruta = (carpeta.empty() ? ExtractFilePath(ParamStr(0)) : IncludeTrailingPathDelimiter(carpeta)) + fichero;
    if (!FileExists(ruta)) return false;
    TXMLDocument xml;
    xml.LoadFromFile(ruta);
    auto desactiva = Finally([&] { xml.SetActive(false); });
    TXMLNode raiz = xml.DocumentElement();
    if (!raiz || raiz.NodeName() != u"Parametros") return false;
    TXMLNode baseDatos = raiz.FindNode(u"BaseDatos");
    if (!baseDatos) return false;
    TXMLNode servidor = baseDatos.FindNode(u"Servidor"), usuario = baseDatos.FindNode(u"Usuario"),
             clave = baseDatos.FindNode(u"Clave"), esquema = baseDatos.FindNode(u"Esquema");
    if (!servidor || !usuario || !clave || !esquema) return false;
    parametros.sServidor = servidor.Text();
    parametros.sUsuario = usuario.Text();
    parametros.sClave = clave.Text();
    parametros.sEsquema = esquema.Text();
    parametros.sDirecta = false;
    return true;
}

bool LeeParametrosInicio(TParametrosXml& parametros, const String& carpeta) {
    if (!LeeXml(u"belmira.xml", parametros, carpeta) && !LeeXml(u"sarvento.xml", parametros, carpeta)) return false;
    return !parametros.sServidor.empty() && !parametros.sClave.empty() && !parametros.sEsquema.empty() &&
           !parametros.sUsuario.empty();
}

const Char* const FiltroExportacion =
    u"Excel (*.xls)|*.XLS|Valores separados por coma (*.csv)|*.CSV|HTML (*.htm)|*.HTM|"
    u"Texto formateado (*.rtf)|*.RTF|Archivos de texto (*.txt)|*.TXT";
const Char* const FicheroExportacion = u"archivo1";

String NombreExportacion(const String& Fichero, Integer IndiceFiltro) {
    static const Char* const extensiones[] = {u"xls", u"csv", u"htm", u"rtf", u"txt"};
    if (IndiceFiltro < 1 || IndiceFiltro > 5) return String();
    const String extension = extensiones[IndiceFiltro - 1];
    if (UpperCase(Derecha(Fichero, 3)) == UpperCase(extension)) return Fichero;
    return Fichero + u"." + extension;
}
