#include "app/DataMEsquemas.h"

#include "app/IdDeclarado.h"

#include "dataaccess/core/VirtualTable.h"
#include "dataaccess/oracle/OraClasses.h"
#include "dataaccess/oracle/OraDataSet.h"
#include "dataaccess/oracle/OraError.h"
#include "dataaccess/oracle/OraSQLMonitor.h"
#include "dataaccess/oracle/OraSession.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/CodePage.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"

TDMEsquema* DMEsquema = nullptr;

const Char* const VersionV19 = u"V19";
const Char* const VersionSarvento = u"SARVENTO";
const Char* const VersionBelmira = u"BELMIRA";
const Char* const ConexionPerdida = u"Se ha perdido la conexión con el servidor; vuelva a conectar.";
const Char* const ComprobacionDetenida =
    u"Se ha detenido la comprobación del esquema: la conexión queda como estaba antes de conectar.";

namespace {

// The connect time-out of the Oracle client.
constexpr Integer ErrorSinRespuesta = 12170;
// The server ended the call at the user's request.
constexpr Integer ErrorCancelada = 1013;

String LineasSQL(std::initializer_list<const char*> lineas) {
    String texto;
    for (const char* linea : lineas) {
        if (!texto.empty()) texto += u"\r\n";
        texto += Utf8ToString(linea);
    }
    return texto;
}

// The aggregation's lines before and after the condition on the VAT kinds or treatments.
// An invoice with a withholding but no withholding account counts: NOT LIKE on a null
// account would leave it out, although it is not posted to the excluded account.
const std::initializer_list<const char*> ConsultaDireccion = {
    "SELECT MIN(FIVA.CODCLIPRO) AS CODIGO,",
    "       MIN(FIVA.DESCLIPRO) AS DESCLIPRO,",
    "       MIN(FIVA.DOMICILIO) AS DOMICILIO,",
    "       MIN(FIVA.POBLACION) AS POBLACION,",
    "       MIN(FIVA.PROVINCIA) AS PROVINCIA,",
    "       MIN(TRIM(FIVA.CP)) AS CP,"};
const std::initializer_list<const char*> ConsultaImportes = {
    "       SUM(DECODE(TO_CHAR( FIVA.FECHA, 'MM'), '01', FIVA.TOTAL_FACTURA + FIVA.RETENCION,",
    "                                          '02', FIVA.TOTAL_FACTURA + FIVA.RETENCION,",
    "                                          '03', FIVA.TOTAL_FACTURA + FIVA.RETENCION,",
    "                                          0)) AS SUMA_PRIMER_TRIMESTRE,",
    "       SUM(DECODE(TO_CHAR( FIVA.FECHA, 'MM'), '04', FIVA.TOTAL_FACTURA + FIVA.RETENCION,",
    "                                          '05', FIVA.TOTAL_FACTURA + FIVA.RETENCION,",
    "                                          '06', FIVA.TOTAL_FACTURA + FIVA.RETENCION,",
    "                                          0)) AS SUMA_SEGUNDO_TRIMESTRE,",
    "       SUM(DECODE(TO_CHAR( FIVA.FECHA, 'MM'), '07', FIVA.TOTAL_FACTURA + FIVA.RETENCION,",
    "                                          '08', FIVA.TOTAL_FACTURA + FIVA.RETENCION,",
    "                                          '09', FIVA.TOTAL_FACTURA + FIVA.RETENCION,",
    "                                          0)) AS SUMA_TERCER_TRIMESTRE,",
    "       SUM(DECODE(TO_CHAR( FIVA.FECHA, 'MM'), '10', FIVA.TOTAL_FACTURA + FIVA.RETENCION,",
    "                                          '11', FIVA.TOTAL_FACTURA + FIVA.RETENCION,",
    "                                          '12', FIVA.TOTAL_FACTURA + FIVA.RETENCION,",
    "                                          0)) AS SUMA_CUARTO_TRIMESTRE,",
    "       SUM(FIVA.TOTAL_FACTURA + FIVA.RETENCION) AS SUMA,",
    "       SUM(DECODE(FP.CONTADO, 'S', FIVA.TOTAL_FACTURA + FIVA.RETENCION, 0)) AS SUMA_CONTADO"};
const std::initializer_list<const char*> ConsultaOrigen = {
    " FROM &TABLA_IVA FIVA,",
    "      &TABLA_FP FP",
    " WHERE FP.CODPAG (+)= FIVA.CODPAG AND",
    "       FIVA.CODEMP = :CODEMP AND",
    "       FIVA.TIPO = :TIPO AND",
    "       FIVA.TIPO_NUMFAC = :TIPO_NUMFAC AND",
    "       FIVA.PERIODO = :PERIODO AND"};
const std::initializer_list<const char*> ConsultaTiposIva = {
    "       (",
    "        (:NACIO = 'S' AND FIVA.TIPO_FACTURA = 'N') OR",
    "        (:INTRA = 'S' AND FIVA.TIPO_FACTURA = 'I') OR",
    "        (:EXPOR = 'S' AND FIVA.TIPO_FACTURA = 'X') OR",
    "        (:ADQUI = 'S' AND FIVA.TIPO_FACTURA = 'A') OR",
    "        (:OTRAS = 'S' AND FIVA.TIPO_FACTURA = 'O')",
    "       ) AND                "};
const std::initializer_list<const char*> ConsultaTratamientos = {
    "       FIVA.ID_TRAT_IMPUESTO IN &TIPOS_IMPUESTOS AND               "};

const std::initializer_list<const char*> ConsultaMeses = {
    "       TO_NUMBER( TO_CHAR( FIVA.FECHA, 'MM') ) BETWEEN :MES_DESDE AND :MES_HASTA AND"};
const std::initializer_list<const char*> ConsultaRetencion = {
    "       (:CUENTA_RETENCION IS NULL OR ",
    "        ((FIVA.RETENCION = 0 OR FIVA.CTA_RETENCION IS NULL OR FIVA.CTA_RETENCION NOT LIKE :CUENTA_RETENCION || '%'))",
    "       )                "};

// The id of a register row as IdDeclarado reads it, and the condition that it names nobody:
// the statements and the application group, list and declare by the same reading.
String NifFiva() { return NifSQL(u"FIVA.CIF"); }
String SinNifFiva() { return SinNifSQL(u"FIVA.CIF"); }
// The id a row of the result shows: a server describes a text under REPLACE of CHR(9) by no
// width it can bound, which the result's field of the register's width would refuse. The
// smallest of the group's ids as held, hyphens and blanks aside; the application reads it
// through the same trimming (RecortaNif), so that a tab or line end left there is no matter.
const String NifMostrado = u"       MIN(TRIM(REPLACE(FIVA.CIF, '-', ''))) AS CIF,";

String Lineas(std::initializer_list<std::initializer_list<const char*>> partes) {
    String texto;
    for (const auto& lineas : partes)
        if (lineas.size() > 0) texto += (texto.empty() ? u"" : u"\r\n") + LineasSQL(lineas);
    return texto;
}

String Junta(std::initializer_list<String> partes) {
    String texto;
    for (const String& parte : partes) texto += (texto.empty() ? u"" : u"\r\n") + parte;
    return texto;
}

// The counterparts with an id that reach the threshold, one row per id.
String ConsultaPorNif(std::initializer_list<const char*> condicion) {
    return Junta({LineasSQL(ConsultaDireccion), NifMostrado, Lineas({ConsultaImportes, ConsultaOrigen, condicion, ConsultaMeses}),
                  u"       NOT " + SinNifFiva() + u" AND", Lineas({ConsultaRetencion}),
                  u" HAVING SUM(FIVA.TOTAL_FACTURA + FIVA.RETENCION) > :IMPORTE", u" GROUP BY " + NifFiva(),
                  u" ORDER BY " + NifFiva()});
}

// The register rows whose id names nobody (missing, blanks, a placeholder): grouped by the id,
// as the aggregation is, they would be summed into one counterpart or left out without a word.
// Each counterpart among them, by its code and name, is listed with its sums, whatever they
// reach, and judged on its own.
String ConsultaSinNif(std::initializer_list<const char*> condicion) {
    return Junta({LineasSQL(ConsultaDireccion), NifMostrado,
                  Lineas({ConsultaImportes, ConsultaOrigen, condicion, ConsultaMeses}), u"       " + SinNifFiva() + u" AND",
                  Lineas({ConsultaRetencion}), u" GROUP BY FIVA.CODCLIPRO, FIVA.DESCLIPRO",
                  u" ORDER BY FIVA.CODCLIPRO, FIVA.DESCLIPRO"});
}

// The rows of one id (the parameter NIF, as the ERP holds it) listed per code and name, as the
// rows without an id are: an id shared by several codes that is no valid id names nobody, and
// summing them under it would declare strangers as one counterpart.
String ConsultaNifCompartido(std::initializer_list<const char*> condicion) {
    return Junta({LineasSQL(ConsultaDireccion), NifMostrado,
                  Lineas({ConsultaImportes, ConsultaOrigen, condicion, ConsultaMeses}),
                  u"       " + NifFiva() + u" = " + NifSQL(u":NIF") + u" AND", Lineas({ConsultaRetencion}),
                  u" GROUP BY FIVA.CODCLIPRO, FIVA.DESCLIPRO", u" ORDER BY FIVA.CODCLIPRO, FIVA.DESCLIPRO"});
}

// The ids each code holds among the same rows, one row per code and id: a code with invoices
// under an id and without one too would be declared in two parts, and an id held by several
// codes that is no valid id names nobody. The id shown as the aggregation shows it.
String CodigosConNif(std::initializer_list<const char*> condicion) {
    return Junta({u"SELECT FIVA.CODCLIPRO AS CODIGO,", NifMostrado.substr(0, NifMostrado.size() - 1),
                  Lineas({ConsultaOrigen, condicion, ConsultaMeses}),
                  u"       NOT " + SinNifFiva() + u" AND", Lineas({ConsultaRetencion}),
                  u" GROUP BY FIVA.CODCLIPRO, " + NifFiva(), u" ORDER BY FIVA.CODCLIPRO"});
}

}  // namespace

String SQLConsulta() { return ConsultaPorNif(ConsultaTiposIva); }
String SQLConsultaImp() { return ConsultaPorNif(ConsultaTratamientos); }
String SQLSinCif() { return ConsultaSinNif(ConsultaTiposIva); }
String SQLSinCifImp() { return ConsultaSinNif(ConsultaTratamientos); }
String SQLNifCompartido() { return ConsultaNifCompartido(ConsultaTiposIva); }
String SQLNifCompartidoImp() { return ConsultaNifCompartido(ConsultaTratamientos); }
String SQLCodigosConCif() { return CodigosConNif(ConsultaTiposIva); }
String SQLCodigosConCifImp() { return CodigosConNif(ConsultaTratamientos); }

TDMEsquema::TDMEsquema(TComponent* AOwner) : TDataModule(AOwner), EsperaConexion(EsperaConexionInicial) {
    SetName(u"DMEsquema");
    SesionOracle = new TOraSession(this);
    SesionOracle->SetName(u"SesionOracle");
    SesionOracle->SetLoginPrompt(false);
    SesionOracle->SetAfterDisconnect([this](TObject*) { NotificaDesconexion(); });
    OraSQLMonitor1 = new TOraSQLMonitor(this);
    OraSQLMonitor1->SetName(u"OraSQLMonitor1");

    Q_OBJETO = NuevaConsulta(u"Q_OBJETO", {"SELECT * FROM &TABLA"});
    Q_PERIODOS_BLM = NuevaConsulta(u"Q_PERIODOS_BLM", {"SELECT DISTINCT SUBSTR(CODEMP, 5, 4) AS PERIODOS",
                                                       "FROM &PREF.CONFIG_EMPRESAS_TBL",
                                                       "ORDER BY SUBSTR(CODEMP, 5, 4)"});
    Q_PERIODOS_SRV = NuevaConsulta(u"Q_PERIODOS_SRV", {"SELECT DISTINCT PERIODO AS PERIODOS",
                                                       "FROM &PREF.CONFIG_EMPRESAS_PERIODOS_TBL", "ORDER BY PERIODO"});
    Q_PERIODOS_V19 = NuevaConsulta(u"Q_PERIODOS_V19", {"SELECT DISTINCT PERIODO AS PERIODOS",
                                                       "FROM &PREF.SV_EMPRESAS_PERIODOS_TBL", "ORDER BY PERIODO"});
    Q_EMPRESAS_BLM = NuevaConsulta(u"Q_EMPRESAS_BLM", {"SELECT DISTINCT SUBSTR(CODEMP, 1, 4) AS CODEMP, DESEMP",
                                                       "FROM &PREF.CONFIG_EMPRESAS_TBL",
                                                       "WHERE SUBSTR(CODEMP, 5, 4) = :PERIODO",
                                                       "ORDER BY SUBSTR(CODEMP, 1, 4)"});
    Q_EMPRESAS_SRV = NuevaConsulta(u"Q_EMPRESAS_SRV", {"SELECT DISTINCT A.CODEMP, B.DESEMP, C.ESQUEMABD",
                                                       "FROM &PREF.CONFIG_EMPRESAS_PERIODOS_TBL A,",
                                                       "     &PREF.CONFIG_EMPRESAS_TBL B,",
                                                       "     &PREF.CONFIG_EMPRESAS_GRUPOS_TBL C",
                                                       "WHERE A.CODEMP = B.CODEMP AND",
                                                       "      B.CODGRUPOEMP = C.CODGRUPOEMP AND",
                                                       "      A.PERIODO = :PERIODO", "ORDER BY A.CODEMP"});
    Q_EMPRESAS_V19 = NuevaConsulta(u"Q_EMPRESAS_V19", {"SELECT DISTINCT A.CODEMP, B.DESEMP",
                                                       "FROM &PREF.SV_EMPRESAS_PERIODOS_TBL A,",
                                                       "     &PREF.SV_EMPRESAS_TBL B",
                                                       "WHERE A.CODEMP = B.CODEMP AND      ",
                                                       "      A.PERIODO = :PERIODO", "ORDER BY A.CODEMP"});
    Q_TRAT_IMPUESTOS = NuevaConsulta(u"Q_TRAT_IMPUESTOS", {"SELECT ID_TRAT_IMPUESTO,", "       DESTRAT_IMPUESTO,",
                                                           "       APLICA_RECARGO",
                                                           "FROM &PREF.SV_IMPUESTOS_TRATAMIENTOS_TBL",
                                                           "ORDER BY ID_TRAT_IMPUESTO"});
    Q_TRAT_IMPUESTOSID_TRAT_IMPUESTO = new TIntegerField(this);
    Q_TRAT_IMPUESTOSID_TRAT_IMPUESTO->SetName(u"Q_TRAT_IMPUESTOSID_TRAT_IMPUESTO");
    Q_TRAT_IMPUESTOSID_TRAT_IMPUESTO->SetFieldName(u"ID_TRAT_IMPUESTO");
    Q_TRAT_IMPUESTOSID_TRAT_IMPUESTO->SetRequired(true);
    Q_TRAT_IMPUESTOSID_TRAT_IMPUESTO->SetDataSet(Q_TRAT_IMPUESTOS);
    Q_TRAT_IMPUESTOSDESTRAT_IMPUESTO =
        CampoTexto(Q_TRAT_IMPUESTOS, u"Q_TRAT_IMPUESTOSDESTRAT_IMPUESTO", u"DESTRAT_IMPUESTO", 50);
    Q_TRAT_IMPUESTOSDESTRAT_IMPUESTO->SetRequired(true);
    Q_TRAT_IMPUESTOSAPLICA_RECARGO = CampoTexto(Q_TRAT_IMPUESTOS, u"Q_TRAT_IMPUESTOSAPLICA_RECARGO", u"APLICA_RECARGO", 1);
    Q_TRAT_IMPUESTOSAPLICA_RECARGO->SetFixedChar(true);
    Q_TRAT_IMPUESTOSAPLICA_RECARGO->SetRequired(true);

    Q_DATOS_EMPRESA = NuevaConsulta(u"Q_DATOS_EMPRESA", {"SELECT CODEMP, DESEMP, DOMICILIO, POBLACION, PROVINCIA, CP,",
                                                         "       CIF, TELEFONO, FAX", "FROM &TABLA",
                                                         "WHERE CODEMP = :CODEMP"});
    Q_CONSULTA = NuevaConsulta(u"Q_CONSULTA", {});
    Q_CONSULTA->SQL()->SetText(SQLConsulta());
    CamposConsulta(Q_CONSULTA, u"Q_CONSULTA");
    Q_CONSULTA_IMP = NuevaConsulta(u"Q_CONSULTA_IMP", {});
    Q_CONSULTA_IMP->SQL()->SetText(SQLConsultaImp());
    CamposConsulta(Q_CONSULTA_IMP, String());
    Q_SIN_CIF = NuevaConsulta(u"Q_SIN_CIF", {});
    Q_SIN_CIF->SQL()->SetText(SQLSinCif());
    Q_SIN_CIF_IMP = NuevaConsulta(u"Q_SIN_CIF_IMP", {});
    Q_SIN_CIF_IMP->SQL()->SetText(SQLSinCifImp());
    Q_NIF_COMPARTIDO = NuevaConsulta(u"Q_NIF_COMPARTIDO", {});
    Q_NIF_COMPARTIDO->SQL()->SetText(SQLNifCompartido());
    Q_NIF_COMPARTIDO_IMP = NuevaConsulta(u"Q_NIF_COMPARTIDO_IMP", {});
    Q_NIF_COMPARTIDO_IMP->SQL()->SetText(SQLNifCompartidoImp());
    Q_CODIGOS_CON_CIF = NuevaConsulta(u"Q_CODIGOS_CON_CIF", {});
    Q_CODIGOS_CON_CIF->SQL()->SetText(SQLCodigosConCif());
    Q_CODIGOS_CON_CIF_IMP = NuevaConsulta(u"Q_CODIGOS_CON_CIF_IMP", {});
    Q_CODIGOS_CON_CIF_IMP->SQL()->SetText(SQLCodigosConCifImp());
    Q_DIR_PROVEEDORES = NuevaConsulta(u"Q_DIR_PROVEEDORES", {"SELECT PROV.*", "FROM &TABLA PROV",
                                                             "WHERE PROV.CODPRO = :CODIGO AND",
                                                             "      PROV.TIPO_DIRECCION = 'FISCAL'"});
    Q_DIR_CLIENTES = NuevaConsulta(u"Q_DIR_CLIENTES", {"SELECT CLIE.*", "FROM &TABLA CLIE",
                                                       "WHERE CLIE.CODCLI = :CODIGO AND",
                                                       "      CLIE.TIPO_DIRECCION = 'FISCAL'"});
    CreaDatos();
}

TDMEsquema::~TDMEsquema() {
    // The session disconnects when the components go, after the observers' list.
    SesionOracle->SetAfterDisconnect(nullptr);
}

TOraQuery* TDMEsquema::NuevaConsulta(const String& nombre, std::initializer_list<const char*> lineas) {
    auto* consulta = new TOraQuery(this);
    consulta->SetName(nombre);
    consulta->SetSession(SesionOracle);
    if (lineas.size() > 0) consulta->SQL()->SetText(LineasSQL(lineas));
    return consulta;
}

TStringField* TDMEsquema::CampoTexto(TDataSet* destino, const String& componente, const String& nombre,
                                     Integer longitud) {
    auto* campo = new TStringField(this);
    campo->SetName(componente);
    campo->SetFieldName(nombre);
    campo->SetSize(longitud);
    campo->SetDataSet(destino);
    return campo;
}

TFloatField* TDMEsquema::CampoImporte(TDataSet* destino, const String& componente, const String& nombre) {
    auto* campo = new TFloatField(this);
    campo->SetName(componente);
    campo->SetFieldName(nombre);
    campo->SetDataSet(destino);
    return campo;
}

void TDMEsquema::CamposConsulta(TOraQuery* consulta, const String& prefijo) {
    const std::pair<const Char*, Integer> textos[] = {{u"CODIGO", 11},    {u"DESCLIPRO", 45}, {u"DOMICILIO", 50},
                                                      {u"POBLACION", 50}, {u"PROVINCIA", 50}, {u"CP", 8},
                                                      {u"CIF", 20}};
    const Char* importes[] = {u"SUMA_PRIMER_TRIMESTRE", u"SUMA_SEGUNDO_TRIMESTRE", u"SUMA_TERCER_TRIMESTRE",
                              u"SUMA_CUARTO_TRIMESTRE", u"SUMA",                   u"SUMA_CONTADO"};
    Integer n = 0;
    for (const auto& [nombre, longitud] : textos)
        CampoTexto(consulta, prefijo.empty() ? u"StringField" + IntToStr(++n) : prefijo + nombre, nombre, longitud);
    n = 0;
    for (const Char* nombre : importes)
        CampoImporte(consulta, prefijo.empty() ? u"FloatField" + IntToStr(++n) : prefijo + nombre, nombre);
}

void TDMEsquema::CreaDatos() {
    DATOS = new TVirtualTable(this);
    DATOS->SetName(u"DATOS");
    DATOSLINEA = new TIntegerField(this);
    DATOSLINEA->SetName(u"DATOSLINEA");
    DATOSLINEA->SetFieldName(u"LINEA");
    DATOSLINEA->SetDisplayLabel(u"L.");
    DATOSLINEA->SetDisplayWidth(2);
    DATOSLINEA->SetDataSet(DATOS);
    DATOSCODIGO = CampoTexto(DATOS, u"DATOSCODIGO", u"CODIGO", 11);
    DATOSDESCRIPCION = CampoTexto(DATOS, u"DATOSDESCRIPCION", u"DESCRIPCION", 45);
    DATOSDOMICILIO = CampoTexto(DATOS, u"DATOSDOMICILIO", u"DOMICILIO", 50);
    DATOSPOBLACION = CampoTexto(DATOS, u"DATOSPOBLACION", u"POBLACION", 50);
    DATOSPROVINCIA = CampoTexto(DATOS, u"DATOSPROVINCIA", u"PROVINCIA", 50);
    DATOSCP = CampoTexto(DATOS, u"DATOSCP", u"CP", 8);
    DATOSCIF = CampoTexto(DATOS, u"DATOSCIF", u"CIF", 20);
    auto importe = [&](const Char* nombre, const Char* etiqueta) {
        TFloatField* campo = CampoImporte(DATOS, String(u"DATOS") + nombre, nombre);
        if (etiqueta) campo->SetDisplayLabel(etiqueta);
        campo->SetDisplayFormat(u"###,###,##0.00");
        return campo;
    };
    DATOSSUMA = importe(u"SUMA", nullptr);
    DATOSSUMA_CONTADO = importe(u"SUMA_CONTADO", u"CONTADO");
    DATOSSUMA_PRIMER_TRIMESTRE = importe(u"SUMA_PRIMER_TRIMESTRE", u"1º TRIM.");
    DATOSSUMA_SEGUNDO_TRIMESTRE = importe(u"SUMA_SEGUNDO_TRIMESTRE", u"2º TRIM.");
    DATOSSUMA_TERCER_TRIMESTRE = importe(u"SUMA_TERCER_TRIMESTRE", u"3º TRIM.");
    DATOSSUMA_CUARTO_TRIMESTRE = importe(u"SUMA_CUARTO_TRIMESTRE", u"4º TRIM.");
    DATOSTIPO_NUMFAC = CampoTexto(DATOS, u"DATOSTIPO_NUMFAC", u"TIPO_NUMFAC", 1);
    DATOSTIPO_NUMFAC->SetVisible(false);
    S_DATOS = new TDataSource(this);
    S_DATOS->SetName(u"S_DATOS");
    S_DATOS->SetAutoEdit(false);
    S_DATOS->SetDataSet(DATOS);
}

void TDMEsquema::Conecta(const TParametrosSesion& parametros) {
    SesionOracle->SetConnected(false);
    SesionOracle->SetServer(parametros.Servidor);
    SesionOracle->SetUsername(parametros.Usuario);
    SesionOracle->SetPassword(parametros.Clave);
    SesionOracle->Options()->SetDirect(parametros.Directa);
    // A server that takes the connection and never answers must not hold the program for good.
    SesionOracle->Options()->SetConnectionTimeout(SegundosEspera());
    TCursorGuard relojDeArena;
    SesionOracle->SetConnected(true);
}

void TDMEsquema::Reconecta(const String& nConexion, const String& nUsuario, const String& nClave,
                           const String& nEsquema, bool Directa) {
    deshacer_.reset();
    // The connection in use, with an accepted schema, comes back if the new one is refused.
    const bool habiaConexion = SesionOracle->Connected() && !VESQUEMA.empty();
    const bool anidado = std::exchange(reconectando_, true);
    auto fin = Finally([this, anidado] { reconectando_ = anidado; });
    const TParametrosSesion anterior{SesionOracle->Server(), SesionOracle->Username(), SesionOracle->Password(),
                                     SesionOracle->Options()->Direct()};
    try {
        try {
            Conecta({nConexion, nUsuario, nClave, Directa});
        } catch (const std::exception& e) {
            // A server that never answered is not a matter of wrong data.
            const auto* oracle = dynamic_cast<const EOraError*>(&e);
            if (oracle && oracle->ErrorCode() == ErrorSinRespuesta)
                throw Exception(u"El servidor no ha respondido en el tiempo de espera (" + IntToStr(SegundosEspera()) +
                                u" s)");
            // The server's own text is not for the user: every other failure reads the same.
            throw Exception(u"Datos de conexión incorrectos");
        }
        if (!ExisteObjetoConectado(nEsquema + u".CONFIG_EMPRESAS_TBL") &&
            !ExisteObjetoConectado(nEsquema + u".SV_ARTICULOS_TBL"))
            throw Exception(u"NO ES UN ESQUEMA BLM/SARVENTO");
    } catch (...) {
        Restablece(habiaConexion, anterior);
        throw;
    }
    deshacer_ = TAnterior{habiaConexion, anterior, VESQUEMA};
    VESQUEMA = nEsquema;
}

void TDMEsquema::DeshazConexion() {
    if (!deshacer_) return;
    const TAnterior anterior = *std::exchange(deshacer_, std::nullopt);
    const bool anidado = std::exchange(reconectando_, true);
    auto fin = Finally([this, anidado] { reconectando_ = anidado; });
    Restablece(anterior.HabiaConexion, anterior.Parametros);
    VESQUEMA = anterior.Esquema;
}

void TDMEsquema::Restablece(bool habiaConexion, const TParametrosSesion& anterior) {
    try {
        if (habiaConexion) Conecta(anterior);
        else SesionOracle->SetConnected(false);
    } catch (const std::exception&) {
        // The old server is gone too: the session stays disconnected, as the form then shows.
        try {
            SesionOracle->SetConnected(false);
        } catch (const std::exception&) {
        }
    }
}

Integer TDMEsquema::ObservaDesconexion(std::function<void()> Observador) {
    observadores_.emplace_back(++ultimoObservador_, std::move(Observador));
    return ultimoObservador_;
}

void TDMEsquema::DejaDeObservar(Integer Clave) {
    std::erase_if(observadores_, [Clave](const auto& o) { return o.first == Clave; });
}

void TDMEsquema::NotificaDesconexion() {
    if (reconectando_) return;
    // An observer may stop observing while it is told.
    const auto observadores = observadores_;
    for (const auto& o : observadores) o.second();
}

void TDMEsquema::DetieneEspera() {
    TOCIConnection* conexion = SesionOracle->OCIConnection();
    if (!conexion || !conexion->GetConnected()) return;
    try {
        conexion->BreakExec();
    } catch (const std::exception&) {
        // The call that waits reports how it ended.
    }
}

TDMEsquema::TSondeo TDMEsquema::Sondea(const String& Tabla) {
    try {
        Q_OBJETO->Close();
        Q_OBJETO->MacroByName(u"TABLA")->SetValue(Tabla);
        Q_OBJETO->Open();
        return TSondeo::Existe;
    } catch (const EOraError& e) {
        return e.ErrorCode() == ErrorCancelada ? TSondeo::Detenido : TSondeo::NoExiste;
    } catch (const std::exception&) {
        return TSondeo::NoExiste;
    }
}

bool TDMEsquema::ExisteObjeto(const String& Tabla) { return Sondea(Tabla) == TSondeo::Existe; }

bool TDMEsquema::ExisteObjetoConectado(const String& Tabla) {
    switch (Sondea(Tabla)) {
        case TSondeo::Existe: return true;
        // The table was never asked about: it is not missing either.
        case TSondeo::Detenido: throw EComprobacionDetenida();
        case TSondeo::NoExiste: break;
    }
    if (!SesionOracle->Connected()) throw Exception(ConexionPerdida);
    return false;
}

String TDMEsquema::DameUsuario() const { return SesionOracle->Username(); }

void TDMEsquema::ControlErrores(TObject* Sender, const std::exception& E, const String& SQL, TErrorAction& Action) {
    const String mensaje = dynamic_cast<const Exception*>(&E) ? static_cast<const Exception&>(E).Message()
                                                               : Utf8ToString(E.what());
    const String texto = Format(u"Error ejecutando:\r\n%s\r\nMensaje Error:\r\n%s", {SQL, mensaje});
    if (MessageDlg(texto, mtError, mbAbortIgnore, 0) == mrAbort) {
        if (auto* componente = dynamic_cast<TComponent*>(Sender)) componente->SetTag(1);
        Action = eaAbort;
    } else {
        Action = eaContinue;
    }
}

void VuelveAlPrincipio(TDataSet* datos) {
    datos->EnableControls();
    datos->First();
}
