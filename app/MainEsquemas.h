#pragma once
// The main form: the text of a log finding (the checks themselves are in ValidacionNif.h), the
// settings file of the start-up connect, and its state and operations apart from its controls
// (connection state, period and company lists, VAT types, the aggregation into the result
// table, validation). Findings are log
// lines, never exceptions: the callers turn a failed or raising check into a finding.

#include "app/GeneraFichero.h"
#include "app/ValidacionNif.h"
#include "grid/GridsEh.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Types.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Graphics.h"

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

// "Nº REG. " + record number + ": " + message.
String LineaError(const String& mensaje, Integer registro);

// What the settings file next to the executable gives for the automatic connection.
struct TParametrosXml {
    String sServidor;
    String sUsuario;
    String sClave;
    String sEsquema;
    bool sDirecta = false;
};

// Reads "Parametros" > "BaseDatos" > "Servidor", "Usuario", "Clave", "Esquema" from the file
// in the folder (the executable's folder by default). False, with the values cleared, when
// the file is missing or lacks an element; a file that does not parse raises the parser's
// error.
bool LeeXml(const String& fichero, TParametrosXml& parametros, const String& carpeta = String());

// The start-up road: "belmira.xml", failing that "sarvento.xml"; true when a file gave
// settings and none of the server, password, schema and user is empty.
bool LeeParametrosInicio(TParametrosXml& parametros, const String& carpeta = String());

// ---- The main form's state and operations, kept apart from its controls: the form shows
// what is here and hands its users' choices to it.

class TDMEsquema;
class TOraQuery;
class TField;
class TFloatField;

// The background of received-invoice rows and of the "Soportadas" swatch (light pink), and of
// issued-invoice rows and the "Repercutidas" swatch (light yellow).
inline constexpr TColor ColorSoportadas = 0x00C1BBFD;
inline constexpr TColor ColorRepercutidas = 0x00C1FFFF;
// The result grid's row colouring: Fondo becomes the colour of the row's direction ("S" or
// "R"); any other direction leaves it as it is.
void ColorFila(const String& tipoNumfac, TColor& Fondo);

inline constexpr Double ImporteInicial = 3005.06;

// The save dialog of "Exportar": its filter, its initial file name, and the file name an export
// writes for the name chosen and the filter's 1-based index ("xls", "csv", "htm", "rtf",
// "txt"): the name as chosen when its last three characters are the extension in any case,
// else the name followed by "." and the extension; empty for an index without a filter.
extern const Char* const FiltroExportacion;
extern const Char* const FicheroExportacion;
String NombreExportacion(const String& Fichero, Integer IndiceFiltro);

// One item of the VAT-type list.
struct TTipoIva {
    String Texto;
    bool Marcado = false;
};

// The declarant as the lookup of the selected company finds it; both empty without a row.
struct TDatosEmpresa {
    String CIF;
    String DESEMP;
};

// The selection of a fixed-list combo box: the item's index and text (-1 and empty for none).
struct TSeleccionCombo {
    Integer Indice = -1;
    String Texto;
    // Selects the item at Index (none outside the items); true when the item or its text
    // changed.
    bool Selecciona(const TStringList& Items, Integer Index);
};

class TEstadoMainEsquemas {
public:
    // The data module must outlive the state. The state follows the session: when the session
    // disconnects other than through a connect or "Desconectar" (the server went away), the
    // state shows it disconnected.
    explicit TEstadoMainEsquemas(TDMEsquema* datos);
    ~TEstadoMainEsquemas();
    TEstadoMainEsquemas(const TEstadoMainEsquemas&) = delete;
    TEstadoMainEsquemas& operator=(const TEstadoMainEsquemas&) = delete;

    // Runs one of the operations below; a lost connection, which the data-access layer reports
    // by its code alone, leaves as a plain exception that says so in Spanish followed by the
    // server's text. Every other error leaves as it came.
    void Ejecuta(const std::function<void()>& Operacion);

    // --- what the controls show ---
    bool BtnConectarEnabled = true;
    bool BtnDesconectarEnabled = false;
    bool PanelDatosVisible = false;
    bool PanelErroresVisible = false;
    // "Consultar", "Genera Sop. Magnético" and "Validar" need a company.
    bool AccionesEnabled = false;
    String PanelConexion = u"No conectado";
    String PanelVersion;
    TStringList EditPeriodo;   // the period combo's items
    TStringList EditEmpresas;  // the company combo's items (descriptions)
    std::vector<TTipoIva> ListaTiposIva;
    TStringList Log;           // the validation log, one finding a line
    // --- the parameters the user sets ---
    Double EditImporte = ImporteInicial;
    Integer DesdeMes = 1;
    Integer HastaMes = 12;
    bool CheckS = true;
    bool CheckR = true;

    // --- the form's private state ---
    TStringList ListaEmpresas;  // company codes, parallel to EditEmpresas
    TStringList ListaEsquemas;  // per company, the schema of its tables
    TStringList ListaImpuestos; // per VAT-type item, its code
    String vVERSION;
    bool bTratImpuestos = false;

    // The selected items and their texts (-1 and empty for none).
    Integer PeriodoIndex() const { return periodo_.Indice; }
    const String& PeriodoTexto() const { return periodo_.Texto; }
    Integer EmpresaIndex() const { return empresa_.Indice; }
    bool HayEmpresa() const { return empresa_.Indice >= 0; }
    // Selects an item, as the combo's ItemIndex does; when the selected text changes, a new
    // period loads its companies and a new company empties the result.
    void SetPeriodoIndex(Integer Index);
    void SetEmpresaIndex(Integer Index);

    // Brings the state into line with the session; raises "ESQUEMA INCORRECTO" from the layout
    // detection, after the connection texts are set and before the VAT types are loaded. A
    // schema without a known layout leaves nothing of the schema shown before: no layout,
    // periods, companies, VAT types nor result, and the actions disabled. A detection the user
    // stopped raises EComprobacionDetenida and changes nothing.
    void RefrescaEstado();
    // The status text of the session as it is now: "Conectado a " + server + ". Esquema: " +
    // schema, or "No conectado".
    String TextoConexion() const;
    // True when the state shows another connection than the session's (a connect attempt that
    // was refused, then cancelled, may have changed it).
    bool SesionCambiada() const;
    // Probes the schema's layout tables and answers the layout; raises "ESQUEMA INCORRECTO"
    // with the schema's name when none exists, that the connection was lost when the probes
    // lost it, or EComprobacionDetenida when the user stopped a probe.
    String DetectaVersion();
    void CargaTiposIva();
    void CargaPeriodos();
    void CargaEmpresas(const String& Periodo);
    void LimpiaDatos();
    // Raises "Debe seleccionar una empresa" when no company is selected (a period without
    // companies): the operations that need one stop before any statement runs.
    void CompruebaEmpresa() const;
    // Raises ConexionPerdida when the session is not connected or the state shows it
    // disconnected: a step's statement would connect it again behind the user's back.
    void CompruebaSesion() const;
    // Changes each time the result table is emptied (every new result begins so): a form opened
    // on the result knows by it whether the rows are still those it was opened for.
    Integer Resultado() const { return resultado_; }
    // The text that, followed by a table name, names one of the selected company's tables;
    // and the company's key in the company table. Both index the company lists with the
    // selection, so without a company they raise the list's index error.
    String DamePrefijo() const;
    String DameCodEmp() const;
    // Opens the declarant lookup of the selected company and reads its first row.
    TDatosEmpresa DatosEmpresa();

    // "Conectar" once the connection form closed with OK: refresh and load the periods. A layout
    // check, or a load of the VAT types, periods or companies, that the user stopped undoes the
    // connect (TDMEsquema::DeshazConexion), leaves the state, the result included, as it was
    // before it, and raises the stop (EComprobacionDetenida, or the server's cancel).
    void Conectado();
    // "Conectar" once the connection form was cancelled: nothing when the state still shows the
    // session as it is; else the refresh of a connect (or of a disconnect).
    void ConexionCancelada();
    void Desconecta();
    // The start-up connect from "belmira.xml" or "sarvento.xml" in the folder (the
    // executable's by default): false, and nothing done, without complete settings.
    bool ConectaInicio(const String& Carpeta = String());

    // "Consultar": at least one VAT type ticked ("Debe seleccionar al menos un tipo de iva"),
    // then the received and issued passes into DATOS. A pass that fails, or that the user
    // stopped, leaves DATOS empty: no part of the counterparts stands for the result.
    void CompruebaTiposIva();
    String ListaTratamientos() const;
    void Consulta();

    // "Validar": nothing without rows; else the log is rewritten and shown. A validation that
    // fails (stopped, or the connection lost) leaves the log and the panel as they were.
    void Validar();
    void Valida();
    void AnotaError(const String& Mensaje, Integer Registro);
    void LimpiaLog() { Log.Clear(); }

    // "Genera Sop. Magnético": false without rows; else the file form's fields: the period and
    // the declarant.
    bool DatosFichero(TDatosDeclarante& Declarante);
    // What the last "Consultar" knew to judge the counterparts without an id.
    const TContextoSinNif& ContextoSinNif() const { return contextoSinNif_; }
    // Once the file is written: a contact telephone that is not nine digits is a finding of the
    // declarant, added to the log, which is shown.
    void AnotaTelefono(const String& Telefono);

private:
    // One direction of the aggregation: "S" received (supplier addresses) or "R" issued
    // (customer addresses); Linea numbers the rows across both passes. The counterparts with an
    // id come first, those whose register rows carry none after them (SinCif), one row each, then
    // those of each id shared by several codes that names nobody, one row each; the codes with
    // invoices under an id are noted to judge those.
    void Pasada(TOraQuery* Consulta, TOraQuery* SinCif, const String& Direccion, Integer& Linea);
    // Closes the statement and sets its macros and parameters for the direction.
    void PreparaPasada(TOraQuery* q, const String& Direccion, const String& Prefijo);
    // The rows a statement of the pass gives: the aggregation by id, the rows without an id by
    // code and name, or those of one id shared by several codes that names nobody, by code and name.
    enum class TFilasContrapartes { ConNif, SinNif, NifCompartido };
    // One row of the result table per row of the open statement q, the fiscal address read
    // through the prepared lookup d (its name column NombreFiscal). In the aggregation, a row
    // whose id names nobody (IdDeclarado), or is one of the Compartidos (ClaveNif), is left to
    // the statements that list them per code: the aggregation by id would sum their codes. The
    // rows of a shared id carry no id in the result; those of a code and name listed without an
    // id already (SinNifListados: its line) add to its row.
    void AnadeContrapartes(TOraQuery* q, TOraQuery* d, const Char* NombreFiscal, const String& Direccion,
                           Integer& Linea, TFilasContrapartes Filas, const std::map<String, String>& Compartidos,
                           std::map<std::pair<String, String>, Integer>& SinNifListados);
    // Adds the sums of the open statement's row (Importes: the result's field, the statement's)
    // to the result's row Linea: a counterpart without an id listed by two statements is one.
    void SumaALaFila(Integer Linea, const std::pair<TFloatField*, TField*> (&Importes)[6]);
    // One finding of a validation under way.
    struct THallazgo {
        String Mensaje;
        Integer Registro;
    };
    void ValidaDeclarante(std::vector<THallazgo>& Hallazgos);
    void ValidaFila(std::vector<THallazgo>& Hallazgos);
    // Forgets the layout and empties every list, the result and the selections.
    void OlvidaEsquema();
    // What a connect changes of the state, for putting it back when the user stops the connect.
    struct TVista {
        bool BtnConectarEnabled, BtnDesconectarEnabled, PanelDatosVisible, PanelErroresVisible, AccionesEnabled;
        String PanelConexion, PanelVersion;
        std::vector<String> EditPeriodo, EditEmpresas, ListaEmpresas, ListaEsquemas, ListaImpuestos;
        std::vector<TTipoIva> ListaTiposIva;
        Double EditImporte;
        String vVERSION;
        bool bTratImpuestos;
        TSeleccionCombo periodo, empresa;
    };
    TVista Vista() const;
    void Restaura(const TVista& Vista);
    // While a connect loads the new schema's lists, the result is emptied only once they all
    // loaded (or failed other than by the user's stop): LimpiaDatos notes it meanwhile.
    // What the last "Consultar" knew to judge the counterparts without an id: its threshold and
    // the codes with invoices under an id; unknown once the result is emptied.
    TContextoSinNif contextoSinNif_;
    // Notes the codes the open statement lists with an id that names someone, for the
    // direction; returns the ids shared by several codes that name nobody (TNifsCompartidos).
    std::map<String, String> AnotaCodigosConNif(TOraQuery* Codigos, const String& Direccion);
    bool difiereLimpieza_ = false;
    bool limpiezaPendiente_ = false;
    Integer resultado_ = 0;

    TDMEsquema* datos_;
    Integer observador_ = 0;
    TSeleccionCombo periodo_;
    TSeleccionCombo empresa_;
};

// ---- The main window: the controls over the state above. The form copies the state into its
// controls after each operation and the controls' values into the state before one that reads
// them. The editors' headers and the data-access headers do not meet in one source, so the
// controls are only declared here.

class TLabel;
class TPanel;
class TShape;
class TRichEdit;
class TPopupMenu;
class TMenuItem;
class TSaveDialog;
class TcxButton;
class TcxComboBox;
class TcxCurrencyEdit;
class TcxSpinEdit;
class TcxCheckListBox;
class TcxCheckBox;
class TDBGridEh;
class TColumnEh;
class TRzSizePanel;
class TRzStatusBar;
class TRzStatusPane;
class TEsperaServidor;

class TFrmMainEsquemas : public TForm {
    QV_CLASS(TFrmMainEsquemas, TForm)
    // The data module DMEsquema must exist and outlive the form.
    explicit TFrmMainEsquemas(TComponent* AOwner);
    ~TFrmMainEsquemas() override;

    // top bar
    TPanel* PanelBotones = nullptr;
    TcxButton* BtnConectar = nullptr;
    TcxButton* BtnDesconectar = nullptr;
    // data area: everything below the top bar but the status bar
    TPanel* PanelDatos = nullptr;
    TPanel* PanelParametros = nullptr;
    TLabel* LabelPeriodo = nullptr;
    TcxComboBox* EditPeriodo = nullptr;
    TLabel* LabelEmpresas = nullptr;
    TcxComboBox* EditEmpresas = nullptr;
    TLabel* LabelImporte = nullptr;
    TcxCurrencyEdit* EditImporte = nullptr;
    TLabel* LabelDesdeMes = nullptr;
    TcxSpinEdit* DesdeMes = nullptr;
    TLabel* LabelHastaMes = nullptr;
    TcxSpinEdit* HastaMes = nullptr;
    TLabel* LabelTiposIva = nullptr;
    TcxCheckListBox* ListaTiposIva = nullptr;
    TcxCheckBox* CheckS = nullptr;
    TShape* ColorS = nullptr;
    TcxCheckBox* CheckR = nullptr;
    TShape* ColorR = nullptr;
    TcxButton* BtnConsultar = nullptr;
    TcxButton* cxButton1 = nullptr;  // "Genera Sop. Magnético"
    TcxButton* cxButton2 = nullptr;  // "Validar"
    TDBGridEh* GridBusqueda = nullptr;
    // log panel at the bottom of the data area
    TRzSizePanel* PanelErrores = nullptr;
    TRichEdit* Log = nullptr;
    TPanel* PanelBotonesLog = nullptr;
    TcxButton* cxButton3 = nullptr;  // "Imprimir"
    // status bar
    TRzStatusBar* BarraEstado = nullptr;
    TRzStatusPane* PanelConexion = nullptr;
    TRzStatusPane* PanelVersion = nullptr;
    // the grid's popup menu and the export's save dialog
    TPopupMenu* PopupMenu1 = nullptr;
    TMenuItem* Exportar1 = nullptr;
    TSaveDialog* SaveDialog1 = nullptr;

    TEstadoMainEsquemas& Estado() { return *estado_; }
    // Where the start-up connect looks for its settings file; empty for the executable's folder.
    String CarpetaInicio;

    // Copies the state into the controls: buttons, panels, status texts, lists and selections.
    void MuestraEstado();
    // Copies the parameter controls into the state (an unfinished threshold entry counts).
    void LeeParametros();
    // A fresh connection form owned by the application, captioned "Conectar", shown modally and
    // freed; true when it closed with OK.
    bool PideConexion();

    void FormCreate(TObject* Sender);
    void FormShow(TObject* Sender);
    // The main window closes, and the program with it: the session disconnects first, bounded
    // as "Desconectar" is; a close a wait kept stays within the bound that began with it.
    void FormClose(TObject* Sender, TCloseAction& Action);
    void BtnConectarClick(TObject* Sender);
    void BtnDesconectarClick(TObject* Sender);
    void EditPeriodoPropertiesChange(TObject* Sender);
    void EditEmpresasPropertiesChange(TObject* Sender);
    void BtnConsultarClick(TObject* Sender);
    void cxButton1Click(TObject* Sender);  // "Genera Sop. Magnético"
    void cxButton2Click(TObject* Sender);  // "Validar"
    void cxButton3Click(TObject* Sender);  // "Imprimir"
    void Exportar1Click(TObject* Sender);
    void GridBusquedaGetCellParams(TObject* Sender, TColumnEh* Column, TFont* AFont, TColor& Background,
                                   TGridDrawState State);

private:
    // The grid's popup menu with "Exportar", the save dialog, and the outputs' handlers.
    void CreaSalidas();
    void CreaBarraBotones();
    void CreaSeleccion();
    void CreaParametros();
    void CreaTiposIva();
    void CreaAcciones();
    void CreaLog();
    // The grid, the rich-text log and the outputs each come from a library whose headers clash
    // with the others' (and with the editors'): each is built in a source of its own.
    void CreaResultado(TWinControl* Padre);
    void CreaTextoLog(TWinControl* Padre);
    void MuestraLog();
    void CreaBarraEstado();
    void MuestraParametros();
    void MuestraListas();
    // Reads the parameters into the state, runs the operation and shows the state, also when
    // the operation fails (its error then goes on to the error box).
    void Opera(const std::function<void()>& Operacion);
    // Opera for a step that runs statements on the session: refused (CompruebaSesion) while the
    // form shows no connection.
    void OperaEnSesion(const std::function<void()>& Operacion);

    // Runs Desconexion with its calls' wait for the server bounded by the connection's wait
    // ("Espera"): past it, the call that waits is given up, and the connection with it.
    void DesconectaAcotado(const std::function<void()>& Desconexion);

    std::unique_ptr<TEstadoMainEsquemas> estado_;
    // What the form does with the messages that arrive while one of its calls waits on the
    // server (the blocking hook of the form's lifetime): no input is served, Escape and the
    // window's close stop the call.
    std::unique_ptr<TEsperaServidor> espera_;
    // The blocking hook in place before the form's, given back when the form goes.
    std::function<void()> esperaAnterior_;
    // While the form fills its combos the state already knows the selection.
    bool mostrando_ = false;
};

extern TFrmMainEsquemas* FrmMainEsquemas;
