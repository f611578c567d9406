#pragma once
// The application's data module: its only Oracle session, the session's SQL monitor, every
// statement the application runs (SQL fixed here, table names through ampersand macros,
// values through colon parameters bound with typed setters) and the result table DATOS with
// its data source. It also offers the one connect both roads to a connection use, the probe
// that tells whether a table exists, and the schema layout of the host ERP.

#include "platform/db/DB.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/Forms.h"

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class TOraSession;
class TOraQuery;
class TOraSQLMonitor;
class TVirtualTable;

// The three layouts of the host ERP's schema, as the main form keeps and shows them.
extern const Char* const VersionV19;
extern const Char* const VersionSarvento;
extern const Char* const VersionBelmira;

// What the user is told when the server went away: the session must be connected again.
extern const Char* const ConexionPerdida;
// What the user is told after stopping the wait of a check of the schema.
extern const Char* const ComprobacionDetenida;

// The user stopped a check of the schema's tables while it waited for the server (the server
// ended the probe as cancelled): the table was never asked about.
class EComprobacionDetenida : public Exception {
public:
    EComprobacionDetenida() : Exception(ComprobacionDetenida) {}
    String ClassName() const override { return u"EComprobacionDetenida"; }
};

// Seconds a connect waits for a server that does not answer, unless the connection settings
// say otherwise.
inline constexpr Integer EsperaConexionInicial = 30;

// What a script component's error event lets its handler decide.
enum TErrorAction { eaAbort, eaFail, eaException, eaContinue };

class TDMEsquema : public TDataModule {
    QV_CLASS(TDMEsquema, TDataModule)

    explicit TDMEsquema(TComponent* AOwner);
    ~TDMEsquema() override;

    // Disconnects, connects with the given values and checks that the schema is one of the
    // host ERP's. A server that does not answer within EsperaConexion seconds raises that it
    // did not answer; any other failure of the connect raises "Datos de conexión incorrectos";
    // a schema without the ERP's tables raises "NO ES UN ESQUEMA BLM/SARVENTO", a connection
    // lost while the schema is checked raises ConexionPerdida, and a check the user stopped
    // raises EComprobacionDetenida. A refused attempt never leaves the session on the new
    // server: it connects again to the server it was on (with an accepted schema; VESQUEMA
    // keeps its value), or stays disconnected.
    void Reconecta(const String& nConexion, const String& nUsuario, const String& nClave, const String& nEsquema,
                   bool Directa);
    // The last Reconecta is undone as a refused one would have been: the session goes back to
    // the server it was on before (with VESQUEMA), or disconnects. Once only; nothing when
    // ConfirmaConexion came first, or no Reconecta succeeded since.
    void DeshazConexion();
    // The last Reconecta stands: DeshazConexion no longer undoes it.
    void ConfirmaConexion() { deshacer_.reset(); }
    // Calls Observador each time the session disconnects other than inside Reconecta (after
    // "Desconectar", or when the server went away); answers a key for DejaDeObservar.
    Integer ObservaDesconexion(std::function<void()> Observador);
    void DejaDeObservar(Integer Clave);

    // The user stops the wait for the session's call in progress on this thread: the server is
    // asked to break it (the call then ends with ORA-01013, or as a lost connection when the
    // server does not answer the break within EsperaConexion seconds). Nothing when no call of a
    // connected session waits; no failure reaches the caller.
    void DetieneEspera();

    // True when "SELECT * FROM " + Tabla opens; no failure reaches the caller.
    bool ExisteObjeto(const String& Tabla);
    // As ExisteObjeto, but a probe that lost the connection raises ConexionPerdida, and one the
    // user stopped (the server cancelled it) raises EComprobacionDetenida, instead of
    // answering false: a table that was never asked about is not missing, and the next
    // statement would quietly open a new session under a form that shows none.
    bool ExisteObjetoConectado(const String& Tabla);
    String DameUsuario() const;
    String DameEsquema() const { return VESQUEMA; }

    // An error handler with a script component's error event signature: shows the failing
    // statement and the message with Abort and Ignore. Abort sets the sender's Tag to 1 and
    // the action to eaAbort; Ignore sets it to eaContinue.
    void ControlErrores(TObject* Sender, const std::exception& E, const String& SQL, TErrorAction& Action);

    String VESQUEMA;
    // Seconds a connect may wait for the server before it fails (EsperaConexionInicial unless
    // the connection settings say otherwise).
    Integer EsperaConexion;
    // EsperaConexion, or EsperaConexionInicial when it is none.
    Integer SegundosEspera() const { return EsperaConexion > 0 ? EsperaConexion : EsperaConexionInicial; }

    TOraSession* SesionOracle;
    TOraSQLMonitor* OraSQLMonitor1;
    TOraQuery* Q_OBJETO;
    TOraQuery* Q_PERIODOS_BLM;
    TOraQuery* Q_PERIODOS_SRV;
    TOraQuery* Q_PERIODOS_V19;
    TOraQuery* Q_EMPRESAS_BLM;
    TOraQuery* Q_EMPRESAS_SRV;
    TOraQuery* Q_EMPRESAS_V19;
    TOraQuery* Q_TRAT_IMPUESTOS;
    TIntegerField* Q_TRAT_IMPUESTOSID_TRAT_IMPUESTO;
    TStringField* Q_TRAT_IMPUESTOSDESTRAT_IMPUESTO;
    TStringField* Q_TRAT_IMPUESTOSAPLICA_RECARGO;
    TOraQuery* Q_DATOS_EMPRESA;
    TOraQuery* Q_CONSULTA;
    TOraQuery* Q_CONSULTA_IMP;
    // The counterparts whose register rows carry no id, by code and name, with the same
    // columns: the aggregation cannot tell them apart.
    TOraQuery* Q_SIN_CIF;
    TOraQuery* Q_SIN_CIF_IMP;
    // The rows of one id held by several codes that is no valid id, by code and name, with the
    // same columns.
    TOraQuery* Q_NIF_COMPARTIDO;
    TOraQuery* Q_NIF_COMPARTIDO_IMP;
    // The ids each code holds among the same rows (CODIGO, CIF).
    TOraQuery* Q_CODIGOS_CON_CIF;
    TOraQuery* Q_CODIGOS_CON_CIF_IMP;
    TOraQuery* Q_DIR_PROVEEDORES;
    TOraQuery* Q_DIR_CLIENTES;
    TVirtualTable* DATOS;
    TIntegerField* DATOSLINEA;
    TStringField* DATOSCODIGO;
    TStringField* DATOSDESCRIPCION;
    TStringField* DATOSDOMICILIO;
    TStringField* DATOSPOBLACION;
    TStringField* DATOSPROVINCIA;
    TStringField* DATOSCP;
    TStringField* DATOSCIF;
    TFloatField* DATOSSUMA;
    TFloatField* DATOSSUMA_CONTADO;
    TFloatField* DATOSSUMA_PRIMER_TRIMESTRE;
    TFloatField* DATOSSUMA_SEGUNDO_TRIMESTRE;
    TFloatField* DATOSSUMA_TERCER_TRIMESTRE;
    TFloatField* DATOSSUMA_CUARTO_TRIMESTRE;
    TStringField* DATOSTIPO_NUMFAC;
    TDataSource* S_DATOS;

private:
    struct TParametrosSesion {
        String Servidor;
        String Usuario;
        String Clave;
        bool Directa = false;
    };
    // What the last Reconecta replaced, for DeshazConexion.
    struct TAnterior {
        bool HabiaConexion = false;
        TParametrosSesion Parametros;
        String Esquema;
    };
    enum class TSondeo { Existe, NoExiste, Detenido };
    // Opens "SELECT * FROM " + Tabla; no failure reaches the caller.
    TSondeo Sondea(const String& Tabla);
    // Disconnects, sets the values and connects; the connect's errors propagate.
    void Conecta(const TParametrosSesion& parametros);
    // After a refused attempt: the previous connection again, or none.
    void Restablece(bool habiaConexion, const TParametrosSesion& anterior);
    void NotificaDesconexion();
    TOraQuery* NuevaConsulta(const String& nombre, std::initializer_list<const char*> lineas);
    TStringField* CampoTexto(TDataSet* destino, const String& componente, const String& nombre, Integer longitud);
    TFloatField* CampoImporte(TDataSet* destino, const String& componente, const String& nombre);
    // The thirteen columns of an aggregation query; Prefijo names them after the query, or
    // the kinds' own numbering when empty.
    void CamposConsulta(TOraQuery* consulta, const String& prefijo);
    void CreaDatos();

    std::vector<std::pair<Integer, std::function<void()>>> observadores_;
    Integer ultimoObservador_ = 0;
    // While Reconecta runs, its own disconnects are no news.
    bool reconectando_ = false;
    std::optional<TAnterior> deshacer_;
};

extern TDMEsquema* DMEsquema;

// The statement texts of the aggregation per counterpart, as the queries hold them.
String SQLConsulta();
String SQLConsultaImp();
// The same sums for the register rows whose id names nobody (IdDeclarado), one row per code
// and name, in that order, whatever they reach.
String SQLSinCif();
String SQLSinCifImp();
// The same for the rows of one id (the parameter NIF), one row per code and name, in that order.
String SQLNifCompartido();
String SQLNifCompartidoImp();
// The codes, in order, with each id they hold among the same rows (CODIGO, CIF).
String SQLCodigosConCif();
String SQLCodigosConCifImp();

// Ends a walk over the rows made with the dataset's controls disabled: they show again, on
// the first row. Both steps tell the grid and the dataset's events, which may raise.
void VuelveAlPrincipio(TDataSet* datos);
