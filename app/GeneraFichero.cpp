#include "app/GeneraFichero.h"

#include "app/DataMEsquemas.h"
#include "app/FuncGeneral.h"
#include "app/IdentificacionDeclarado.h"
#include "app/MainEsquemas.h"
#include "app/ValidacionNif.h"
#include "dataaccess/core/VirtualTable.h"
#include "platform/db/DB.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileRewrite.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/PathBytes.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/Controls.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <new>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// The agency's alphabet: its letters include "Ñ" and "Ç" (bytes D1 and C7 of the ANSI code
// page 1252 the file is written in).
bool Conservado(Char c) {
    return c == u' ' || c == u'&' || c == u',' || c == u'-' || c == u'.' || (c >= u'0' && c <= u'9') ||
           (c >= u'A' && c <= u'Z') || c == u'Ñ' || c == u'Ç';
}

// The agency's layout takes upper case only: a lower-case "ñ" or "ç" becomes its capital and
// an accented vowel its plain capital, instead of being dropped from the name.
Char MayusculaSinAcento(Char c) {
    if (c >= u'a' && c <= u'z') return static_cast<Char>(c - u'a' + u'A');
    if (c == u'ñ') return u'Ñ';
    if (c == u'ç') return u'Ç';
    static const std::pair<const Char*, Char> vocales[] = {
        {u"áàäÁÀÄ", u'A'}, {u"éèëÉÈË", u'E'}, {u"íìïÍÌÏ", u'I'}, {u"óòöÓÒÖ", u'O'}, {u"úùüÚÙÜ", u'U'}};
    for (const auto& [acentuadas, vocal] : vocales)
        if (String(acentuadas).find(c) != String::npos) return vocal;
    return c;
}

String ImporteCero() { return FormatoImporte(16, true, 0); }

String Periodo(const TDatosDeclarante& d) { return IntToStr(d.nPERIODO); }

// The declarant's tax id as both records write it: hyphens and blanks around it removed, upper
// case, as the declared ones.
String NifDeclarante(const TDatosDeclarante& d) { return NormalizaNif(d.CIF); }

// A code field (a tax id, a province, a VAT number) takes printable ASCII: anything else, which
// the checks report, is written as "?" so that the record keeps its width in bytes.
String Codigo(String s) {
    for (Char& c : s)
        if (c < u' ' || c > u'~') c = u'?';
    return s;
}

// Checks that every record has exactly the agency's width, whatever its fields held. The
// width counts the bytes of the file: a character outside the code page (a surrogate pair)
// pads as two units but is written as one byte.
String Completo(const String& registro) {
    const Integer bytes = static_cast<Integer>(StringToAnsi(registro).size());
    if (static_cast<Integer>(registro.size()) != LongitudRegistro || bytes != LongitudRegistro)
        throw EAssertionFailed(u"Registro de longitud incorrecta: " + IntToStr(bytes));
    return registro;
}

// The cause of a failed write in the user's language: the system's own texts are English.
String CausaDelFallo(int codigo) {
    switch (codigo) {
    case ENOENT: return u"la carpeta no existe";
    case ENOTDIR: return u"una parte de la ruta no es una carpeta";
    case EACCES:
    case EPERM: return u"no tiene permiso para escribir en esa carpeta o en ese fichero";
    case EROFS: return u"el disco es de solo lectura";
    case ENOSPC: return u"no queda espacio en el disco";
    case EDQUOT: return u"se ha agotado su cuota de disco";
    case EISDIR: return u"ese nombre es el de una carpeta";
    case ENAMETOOLONG: return u"el nombre del fichero o de la carpeta es demasiado largo";
    case EMFILE:
    case ENFILE: return u"hay demasiados ficheros abiertos";
    case EBUSY:
    case ETXTBSY: return u"el fichero está en uso";
    case EIO: return u"error de lectura o escritura en el disco";
    default: return u"error del sistema " + IntToStr(codigo);
    }
}

// Names the file and the cause; the system's code stays with the error.
[[noreturn]] void ErrorDeEscritura(const String& ruta, int codigo) {
    throw EInOutError(u"No se pudo escribir el fichero \"" + ruta + u"\": " + CausaDelFallo(codigo) + u".", codigo);
}

void EscribeTodo(int descriptor, const AnsiString& bytes) {
    for (std::size_t hecho = 0; hecho < bytes.size();) {
        const ssize_t escritos = ::write(descriptor, bytes.data() + hecho, bytes.size() - hecho);
        if (escritos < 0 && errno == EINTR) continue;
        if (escritos <= 0) RaiseLastOSError(escritos < 0 ? errno : EIO);
        hecho += static_cast<std::size_t>(escritos);
    }
}

}  // namespace

String LimpiaTexto(const String& texto, Integer ancho) {
    String limpio;
    for (Char c : texto) {
        c = MayusculaSinAcento(c);
        if (Conservado(c)) limpio += c;
    }
    return RellenaEspacios(limpio, ancho);
}

Currency RedondeaImporte(Integer decimales, Double importe) {
    Extended sinRuido = 0;
    // The shortest decimal text drops the binary noise of sums such as 0.1 + 0.2.
    if (!TryStrToFloat(FloatToStr(importe), sinRuido)) return Currency();
    Currency redondeado;
    if (!TryStrToCurr(FloatToStrF(sinRuido, ffFixed, 18, decimales), redondeado)) return Currency();
    return redondeado;
}

String FormatoImporte(Integer ancho, bool conSigno, Double importe) {
    auto demasiadoGrande = [&] {
        return EConvertError(u"Importe demasiado grande para el fichero: " + FloatToStr(importe));
    };
    const Currency redondeado = RedondeaImporte(2, importe);
    // Rounding gives 0 beyond the fixed-point range; an amount of 1 or more never rounds to 0.
    if (redondeado.Raw() == 0 && !(std::fabs(importe) < 1)) throw demasiadoGrande();
    // Whole cents as an integer: a floating-point text would turn into an exponent form from
    // 1e15 cents on.
    const Int64 centimos = redondeado.Raw() / (Currency::Scale / 100);
    String signo = conSigno ? String(centimos < 0 ? u"N" : u" ") : String();
    Integer posiciones = conSigno ? ancho - 1 : ancho;
    String cifras = RellenaCeros(IntToStr(centimos < 0 ? -centimos : centimos), posiciones);
    if (static_cast<Integer>(cifras.size()) != posiciones) throw demasiadoGrande();
    return signo + cifras;
}

String RegistroDeclarante(const TDatosDeclarante& d, Integer declarados, Currency importeTotal) {
    String r = u"1347" + Periodo(d) + RellenaEspacios(Codigo(NifDeclarante(d)), 9) + LimpiaTexto(d.DESEMP, 40) + u"T" +
               RellenaEspacios(d.Telefono, 9) + LimpiaTexto(d.Persona, 40) + u"3471" + RepiteCaracter(u'0', 9) +
               u"  " + RepiteCaracter(u'0', 13) + RellenaCeros(IntToStr(declarados), 9) +
               FormatoImporte(16, true, importeTotal.ToDouble()) + RepiteCaracter(u'0', 9) + ImporteCero() +
               Espacios(205 + 9 + 88 + 13);
    return Completo(r);
}

TDatosIdentificacion DatosIdentificacion(const TDatosDeclarado& f, Integer ejercicio) {
    TDatosIdentificacion d;
    d.Cif = f.CIF;
    d.Cp = f.CP;
    d.Provincia = f.PROVINCIA;
    d.Poblacion = f.POBLACION;
    d.Ejercicio = ejercicio;
    d.Codigo = f.CODIGO;
    d.Nombre = f.DESCRIPCION;
    d.Direccion = f.TIPO_NUMFAC;
    d.Suma = f.SUMA;
    return d;
}

String RegistroDeclarado(const TDatosDeclarante& d, const TDatosDeclarado& f) {
    const TIdentificacionDeclarado id = IdentificaDeclarado(DatosIdentificacion(f, d.nPERIODO), d.SinNif);
    if (id.Falta != TFaltaDeclarado::Nada) throw EDatosIncompletos(HallazgoFalta(id, f.CIF, f.CODIGO, f.DESCRIPCION));
    if (id.TratoSinNif == TTratoSinNif::Omitido && id.SinNif)
        throw EDatosIncompletos(u"El declarado (" + NombraDeclarado(f.CIF, f.CODIGO, f.DESCRIPCION) +
                                u") no tiene NIF ni supera el importe del modelo: no se declara");
    const bool venta = f.TIPO_NUMFAC != u"S";
    const bool contado = venta && f.SUMA_CONTADO > 6000;
    String r = u"2347" + Periodo(d) + RellenaEspacios(Codigo(NifDeclarante(d)), 9) +
               RellenaEspacios(Codigo(id.Nif), 9) + Espacios(9) + LimpiaTexto(f.DESCRIPCION, 40) + u"D" +
               Codigo(id.ProvinciaPais) + u" " +
               (venta ? u"B" : u"A") + FormatoImporte(16, true, f.SUMA) + u"  " +
               (contado ? FormatoImporte(15, false, f.SUMA_CONTADO) : RepiteCaracter(u'0', 15)) + ImporteCero() +
               (contado ? Periodo(d) : String(u"0000")) + FormatoImporte(16, true, f.SUMA_PRIMER_TRIMESTRE) +
               ImporteCero() + FormatoImporte(16, true, f.SUMA_SEGUNDO_TRIMESTRE) + ImporteCero() +
               FormatoImporte(16, true, f.SUMA_TERCER_TRIMESTRE) + ImporteCero() +
               FormatoImporte(16, true, f.SUMA_CUARTO_TRIMESTRE) + ImporteCero() +
               RellenaEspacios(Codigo(id.NifComunitario), 17) + Espacios(3) + ImporteCero() + Espacios(201);
    return Completo(r);
}

std::vector<String> HallazgosDeclarante(const TDatosDeclarante& d) {
    std::vector<String> hallazgos;
    const String nif = NifDeclarante(d);
    if (nif.empty()) hallazgos.push_back(u"CIF del declarante vacío");
    else if (!NifEspanolValido(nif)) hallazgos.push_back(u"Contenido incorrecto en CIF del declarante");
    if (Trim(LimpiaTexto(d.DESEMP, 40)).empty()) hallazgos.push_back(u"Razón social del declarante vacía");
    if (!d.Telefono.empty() && !ValidaTelefono(d.Telefono)) hallazgos.push_back(HallazgoTelefono());
    return hallazgos;
}

String HallazgoTelefono() { return u"Contenido incorrecto en Teléfono del declarante"; }

std::vector<String> RegistrosDeclaracion(const TDatosDeclarante& declarante,
                                         const std::vector<TDatosDeclarado>& declarados) {
    // Every counterpart the agency would refuse is named at once, so that the user mends them
    // all in the ERP before querying again.
    String faltan;
    std::vector<const TDatosDeclarado*> declarables;
    for (const TDatosDeclarado& f : declarados) {
        const TIdentificacionDeclarado id = IdentificaDeclarado(DatosIdentificacion(f, declarante.nPERIODO), declarante.SinNif);
        const String falta = HallazgoFalta(id, f.CIF, f.CODIGO, f.DESCRIPCION);
        if (!falta.empty()) faltan += u"\n" + LineaError(falta, f.LINEA);
        // One without an id that does not reach the threshold is named by "Validar", not declared.
        if (!(id.SinNif && id.TratoSinNif == TTratoSinNif::Omitido)) declarables.push_back(&f);
    }
    if (!faltan.empty())
        throw EDatosIncompletos(u"No se ha generado el fichero: corrija en el ERP los datos de estos declarados y "
                                u"vuelva a consultar." + faltan);
    // The declarant record carries the count and the total of the records that follow.
    std::vector<String> registros(1);
    Currency total;
    for (const TDatosDeclarado* declarado : declarables) {
        registros.push_back(RegistroDeclarado(declarante, *declarado));
        total += RedondeaImporte(2, declarado->SUMA);
    }
    registros.front() = RegistroDeclarante(declarante, static_cast<Integer>(declarables.size()), total);
    return registros;
}

void EscribeRegistros(const String& ruta, const std::vector<String>& registros) {
    AnsiString bytes;
    for (const String& registro : registros) bytes += StringToAnsi(registro) + "\r\n";
    try {
        // The file keeps its permission bits and its other names, as the grid's exports do.
        TFileRewrite fichero(ruta);
        EscribeTodo(static_cast<int>(fichero.Stream().Handle()), bytes);
        fichero.Commit();
    } catch (const EOSError& e) {
        ErrorDeEscritura(ruta, static_cast<int>(e.ErrorCode()));
    }
}

TFicheroDeclaracion::TFicheroDeclaracion(const String& ruta) : ruta_(ruta) {
    file_ = std::fopen(PathTextToBytes(ruta).c_str(), "wb");
    if (!file_) ErrorDeEscritura(ruta_, errno);
}

TFicheroDeclaracion::~TFicheroDeclaracion() {
    if (file_) std::fclose(file_);
}

void TFicheroDeclaracion::EscribeRegistro(const String& registro) {
    if (!file_) throw EInOutError(u"File not open", 103);
    AnsiString bytes = StringToAnsi(registro) + "\r\n";
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size() || std::fflush(file_) != 0)
        ErrorDeEscritura(ruta_, errno ? errno : EIO);
}

void TFicheroDeclaracion::Cierra() {
    std::FILE* file = file_;
    file_ = nullptr;
    if (file && std::fclose(file) != 0) ErrorDeEscritura(ruta_, errno);
}

void TFicheroDeclaracion::Cierra(std::nothrow_t) noexcept {
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

namespace {

TDatosDeclarado FilaActual(TDataSet* datos) {
    auto texto = [&](const Char* campo) { return datos->FieldByName(campo)->AsString(); };
    auto importe = [&](const Char* campo) { return datos->FieldByName(campo)->AsFloat(); };
    TDatosDeclarado f;
    if (TField* linea = datos->FindField(u"LINEA")) f.LINEA = linea->AsInteger();
    if (TField* codigo = datos->FindField(u"CODIGO")) f.CODIGO = codigo->AsString();
    f.CIF = texto(u"CIF");
    f.DESCRIPCION = texto(u"DESCRIPCION");
    f.POBLACION = texto(u"POBLACION");
    f.PROVINCIA = texto(u"PROVINCIA");
    f.CP = texto(u"CP");
    f.TIPO_NUMFAC = texto(u"TIPO_NUMFAC");
    f.SUMA = importe(u"SUMA");
    f.SUMA_CONTADO = importe(u"SUMA_CONTADO");
    f.SUMA_PRIMER_TRIMESTRE = importe(u"SUMA_PRIMER_TRIMESTRE");
    f.SUMA_SEGUNDO_TRIMESTRE = importe(u"SUMA_SEGUNDO_TRIMESTRE");
    f.SUMA_TERCER_TRIMESTRE = importe(u"SUMA_TERCER_TRIMESTRE");
    f.SUMA_CUARTO_TRIMESTRE = importe(u"SUMA_CUARTO_TRIMESTRE");
    return f;
}

}  // namespace

void EscribeFichero(const String& directorio, const TDatosDeclarante& declarante, TDataSet* datos) {
    datos->DisableControls();
    ThenClosing(
        [&] {
            std::vector<TDatosDeclarado> declarados;
            for (datos->First(); !datos->Eof(); datos->Next()) declarados.push_back(FilaActual(datos));
            EscribeRegistros(directorio + u"347.TXT", RegistrosDeclaracion(declarante, declarados));
        },
        [datos] { VuelveAlPrincipio(datos); });
}

bool GeneraSoporte(String& directorio, const TDatosDeclarante& declarante, TDataSet* datos) {
    if (directorio.empty()) return false;
    if (declarante.Persona.empty()) throw Exception(u"Debe indicar el Nombre persona contacto");
    if (declarante.Telefono.empty()) throw Exception(u"Debe indicar un Teléfono de contacto");
    TCursorGuard relojDeArena;
    if (directorio.back() != PathDelim) directorio += PathDelim;
    if (!DirectoryExists(directorio)) throw Exception(u"El Directorio no existe");
    EscribeFichero(directorio, declarante, datos);
    return true;
}

TDataSet* TablaDeclarados() { return DMEsquema->DATOS; }
