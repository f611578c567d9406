#include "app/DataMEsquemas.h"
#include "app/MainEsquemas.h"

#include "dataaccess/core/VirtualTable.h"
#include "dataaccess/framework/REZevivo.h"
#include "dataaccess/oracle/OraDataSet.h"
#include "dataaccess/oracle/OraError.h"
#include "dataaccess/oracle/OraSession.h"
#include "platform/rtl/Exceptions.h"

#include <exception>
#include <utility>
#include <vector>

namespace {

// The server's answer to a call the user stopped.
constexpr Integer CodigoCancelada = 1013;

// Closes the query, names the tables of the layout's schema and opens it.
void AbreConPrefijo(TOraQuery* consulta, const String& esquema, const String* periodo = nullptr) {
    consulta->Close();
    consulta->MacroByName(u"PREF")->SetValue(esquema);
    if (periodo) consulta->ParamByName(u"PERIODO")->SetAsString(*periodo);
    consulta->Open();
}

// The query of the schema's layout; none without a layout.
TOraQuery* DeLaVersion(const String& version, TOraQuery* belmira, TOraQuery* sarvento, TOraQuery* v19) {
    if (version == VersionBelmira) return belmira;
    if (version == VersionSarvento) return sarvento;
    if (version == VersionV19) return v19;
    return nullptr;
}

// The user stopped a call of the step: a check of the schema, or a statement the server then
// answered as cancelled.
bool Detenida(const std::exception_ptr& fallo) {
    try {
        std::rethrow_exception(fallo);
    } catch (const EComprobacionDetenida&) {
        return true;
    } catch (const EOraError& e) {
        return e.ErrorCode() == CodigoCancelada;
    } catch (...) {
        return false;
    }
}

}  // namespace

void ColorFila(const String& tipoNumfac, TColor& Fondo) {
    if (tipoNumfac == u"S") Fondo = ColorSoportadas;
    else if (tipoNumfac == u"R") Fondo = ColorRepercutidas;
}

TEstadoMainEsquemas::TEstadoMainEsquemas(TDMEsquema* datos) : datos_(datos) {
    // A session that the server dropped disconnects by itself: the controls follow it.
    observador_ = datos_->ObservaDesconexion([this] { RefrescaEstado(); });
    RefrescaEstado();
}

TEstadoMainEsquemas::~TEstadoMainEsquemas() { datos_->DejaDeObservar(observador_); }

void TEstadoMainEsquemas::Ejecuta(const std::function<void()>& Operacion) {
    try {
        Operacion();
    } catch (const EDAError& e) {
        // A code alone ("ORA-03113") tells the user nothing: what happened goes first.
        if (!e.IsFatalError()) throw;
        throw Exception(String(ConexionPerdida) + u" Mensaje del servidor: " + e.Message());
    }
}

bool TSeleccionCombo::Selecciona(const TStringList& Items, Integer Index) {
    const Integer anterior = Indice;
    Indice = Index >= 0 && Index < Items.Count() ? Index : -1;
    const String nuevo = Indice >= 0 ? Items.Get(Indice) : String();
    // Two companies may share a name: another item is another choice even under the same text.
    if (nuevo == Texto && Indice == anterior) return false;
    Texto = nuevo;
    return true;
}

void TEstadoMainEsquemas::SetPeriodoIndex(Integer Index) {
    if (periodo_.Selecciona(EditPeriodo, Index)) CargaEmpresas(periodo_.Texto);
}

void TEstadoMainEsquemas::SetEmpresaIndex(Integer Index) {
    if (empresa_.Selecciona(EditEmpresas, Index)) LimpiaDatos();
    AccionesEnabled = HayEmpresa();
}

String TEstadoMainEsquemas::TextoConexion() const {
    if (!datos_->SesionOracle->Connected()) return u"No conectado";
    return u"Conectado a " + datos_->SesionOracle->Server() + u". Esquema: " + datos_->VESQUEMA;
}

bool TEstadoMainEsquemas::SesionCambiada() const { return PanelConexion != TextoConexion(); }

void TEstadoMainEsquemas::RefrescaEstado() {
    // The layout is known before anything changes: a check the user stopped leaves the state as
    // it was.
    String version;
    std::exception_ptr fallo;
    if (datos_->SesionOracle->Connected()) {
        try {
            version = DetectaVersion();
        } catch (const EComprobacionDetenida&) {
            throw;
        } catch (...) {
            fallo = std::current_exception();
        }
    }
    // As the session is now: the probes may have lost it.
    const bool conectado = datos_->SesionOracle->Connected();
    BtnConectarEnabled = !conectado;
    BtnDesconectarEnabled = conectado;
    PanelDatosVisible = BtnDesconectarEnabled;
    PanelConexion = TextoConexion();
    if (conectado) EditImporte = ImporteInicial;
    if (fallo) {
        // Nothing of the schema shown before may stay: its lists would run its queries against
        // this one.
        OlvidaEsquema();
        std::rethrow_exception(fallo);
    }
    if (conectado) {
        vVERSION = version;
        bTratImpuestos = vVERSION == VersionV19;
        PanelVersion = vVERSION;
    } else {
        PanelVersion = String();
    }
    if (PanelDatosVisible) CargaTiposIva();
}

String TEstadoMainEsquemas::DetectaVersion() {
    const String esquema = datos_->VESQUEMA + u".";
    if (datos_->ExisteObjetoConectado(esquema + u"SV_RUA_INSTANCIA_TBL")) return VersionV19;
    if (datos_->ExisteObjetoConectado(esquema + u"CONFIG_EMPRESAS_GRUPOS_TBL")) return VersionSarvento;
    if (datos_->ExisteObjetoConectado(esquema + u"CONFIG_EMPRESAS_TBL")) return VersionBelmira;
    throw Exception(u"ESQUEMA INCORRECTO: el esquema " + datos_->VESQUEMA +
                    u" no tiene las tablas de ninguna estructura conocida (BELMIRA, SARVENTO o V19).");
}

void TEstadoMainEsquemas::OlvidaEsquema() {
    vVERSION = String();
    bTratImpuestos = false;
    PanelVersion = String();
    EditPeriodo.Clear();
    periodo_ = TSeleccionCombo();
    EditEmpresas.Clear();
    ListaEmpresas.Clear();
    ListaEsquemas.Clear();
    empresa_ = TSeleccionCombo();
    AccionesEnabled = false;
    ListaImpuestos.Clear();
    ListaTiposIva.clear();
    LimpiaDatos();
}

void TEstadoMainEsquemas::CargaTiposIva() {
    ListaImpuestos.Clear();
    ListaTiposIva.clear();
    if (bTratImpuestos) {
        TOraQuery* q = datos_->Q_TRAT_IMPUESTOS;
        AbreConPrefijo(q, datos_->VESQUEMA);
        for (q->First(); !q->Eof(); q->Next()) {
            ListaImpuestos.Add(datos_->Q_TRAT_IMPUESTOSID_TRAT_IMPUESTO->AsString());
            ListaTiposIva.push_back({datos_->Q_TRAT_IMPUESTOSDESTRAT_IMPUESTO->AsString()});
        }
        return;
    }
    const std::pair<const Char*, const Char*> tipos[] = {{u"N", u"NACIONALES"},
                                                         {u"I", u"INTRACOMUNITARIOS"},
                                                         {u"X", u"IMPORTACION-EXPORTACION"},
                                                         {u"A", u"ADQUISICIONES INTRACOMUNITARIAS"},
                                                         {u"O", u"OTRAS"}};
    for (const auto& [codigo, texto] : tipos) {
        ListaImpuestos.Add(codigo);
        ListaTiposIva.push_back({texto});
    }
}

void TEstadoMainEsquemas::CargaPeriodos() {
    EditPeriodo.Clear();
    // A cleared list has no selection: choosing its last item is a change, so its companies load.
    periodo_ = TSeleccionCombo();
    // The result and the log of the schema before go first, also when the periods fail to load.
    LimpiaDatos();
    TOraQuery* q = DeLaVersion(vVERSION, datos_->Q_PERIODOS_BLM, datos_->Q_PERIODOS_SRV, datos_->Q_PERIODOS_V19);
    if (q) {
        AbreConPrefijo(q, datos_->VESQUEMA);
        for (q->First(); !q->Eof(); q->Next()) EditPeriodo.Add(q->FieldByName(u"PERIODOS")->AsString());
    }
    SetPeriodoIndex(EditPeriodo.Count() - 1);
}

void TEstadoMainEsquemas::CargaEmpresas(const String& Periodo) {
    EditEmpresas.Clear();
    ListaEmpresas.Clear();
    ListaEsquemas.Clear();
    empresa_ = TSeleccionCombo();
    // The result belongs to the company of the previous list, also when the new one is empty.
    LimpiaDatos();
    TOraQuery* q = DeLaVersion(vVERSION, datos_->Q_EMPRESAS_BLM, datos_->Q_EMPRESAS_SRV, datos_->Q_EMPRESAS_V19);
    if (q) {
        AbreConPrefijo(q, datos_->VESQUEMA, &Periodo);
        for (q->First(); !q->Eof(); q->Next()) {
            EditEmpresas.Add(q->FieldByName(u"DESEMP")->AsString());
            ListaEmpresas.Add(q->FieldByName(u"CODEMP")->AsString());
            if (vVERSION == VersionSarvento) ListaEsquemas.Add(q->FieldByName(u"ESQUEMABD")->AsString());
            else if (vVERSION == VersionV19) ListaEsquemas.Add(datos_->VESQUEMA);
        }
    }
    SetEmpresaIndex(0);
}

void TEstadoMainEsquemas::LimpiaDatos() {
    PanelErroresVisible = false;
    if (difiereLimpieza_) {
        limpiezaPendiente_ = true;
        return;
    }
    ++resultado_;
    contextoSinNif_ = TContextoSinNif();
    datos_->DATOS->Close();
    datos_->DATOS->Clear();
    datos_->DATOS->Open();
}

void TEstadoMainEsquemas::CompruebaEmpresa() const {
    if (!HayEmpresa()) throw Exception(u"Debe seleccionar una empresa");
}

void TEstadoMainEsquemas::CompruebaSesion() const {
    if (!PanelDatosVisible || !datos_->SesionOracle->Connected()) throw Exception(ConexionPerdida);
}

String TEstadoMainEsquemas::DamePrefijo() const {
    if (vVERSION == VersionV19 || vVERSION == VersionSarvento) return ListaEsquemas.Get(empresa_.Indice) + u".SV_";
    if (vVERSION == VersionBelmira) return datos_->VESQUEMA + u".D" + ListaEmpresas.Get(empresa_.Indice).substr(0, 2);
    return String();
}

String TEstadoMainEsquemas::DameCodEmp() const {
    if (vVERSION == VersionV19 || vVERSION == VersionSarvento) return ListaEmpresas.Get(empresa_.Indice);
    if (vVERSION == VersionBelmira) return ListaEmpresas.Get(empresa_.Indice) + periodo_.Texto;
    return String();
}

TDatosEmpresa TEstadoMainEsquemas::DatosEmpresa() {
    CompruebaEmpresa();
    TOraQuery* q = datos_->Q_DATOS_EMPRESA;
    q->Close();
    q->MacroByName(u"TABLA")->SetValue(datos_->VESQUEMA +
                                        (vVERSION == VersionV19 ? u".SV_EMPRESAS_TBL" : u".CONFIG_EMPRESAS_TBL"));
    q->ParamByName(u"CODEMP")->SetAsString(DameCodEmp());
    q->Open();
    TDatosEmpresa empresa;
    if (!q->Eof()) {
        empresa.CIF = q->FieldByName(u"CIF")->AsString();
        empresa.DESEMP = q->FieldByName(u"DESEMP")->AsString();
    }
    return empresa;
}

void TEstadoMainEsquemas::Conectado() {
    const TVista antes = Vista();
    difiereLimpieza_ = true;
    limpiezaPendiente_ = false;
    try {
        RefrescaEstado();
        CargaPeriodos();
    } catch (...) {
        difiereLimpieza_ = false;
        if (!Detenida(std::current_exception())) {
            // A failure of the new schema's lists leaves the connect standing, with what loaded.
            datos_->ConfirmaConexion();
            if (std::exchange(limpiezaPendiente_, false)) LimpiaDatos();
            throw;
        }
        // The user stopped the connect: it is undone, and the state shows the session as it was
        // before; unless the server it was on is gone meanwhile.
        limpiezaPendiente_ = false;
        Restaura(antes);
        datos_->DeshazConexion();
        if (SesionCambiada()) RefrescaEstado();
        throw;
    }
    difiereLimpieza_ = false;
    datos_->ConfirmaConexion();
    if (std::exchange(limpiezaPendiente_, false)) LimpiaDatos();
}

namespace {

std::vector<String> Copia(const TStringList& lista) {
    std::vector<String> copia;
    for (Integer i = 0; i < lista.Count(); ++i) copia.push_back(lista.Get(i));
    return copia;
}

void Pon(TStringList& lista, const std::vector<String>& valores) {
    lista.Clear();
    for (const String& v : valores) lista.Add(v);
}

}  // namespace

TEstadoMainEsquemas::TVista TEstadoMainEsquemas::Vista() const {
    return {BtnConectarEnabled, BtnDesconectarEnabled, PanelDatosVisible, PanelErroresVisible, AccionesEnabled,
            PanelConexion,      PanelVersion,          Copia(EditPeriodo), Copia(EditEmpresas),
            Copia(ListaEmpresas), Copia(ListaEsquemas), Copia(ListaImpuestos), ListaTiposIva,
            EditImporte,        vVERSION,              bTratImpuestos,      periodo_,
            empresa_};
}

void TEstadoMainEsquemas::Restaura(const TVista& v) {
    BtnConectarEnabled = v.BtnConectarEnabled;
    BtnDesconectarEnabled = v.BtnDesconectarEnabled;
    PanelDatosVisible = v.PanelDatosVisible;
    PanelErroresVisible = v.PanelErroresVisible;
    AccionesEnabled = v.AccionesEnabled;
    PanelConexion = v.PanelConexion;
    PanelVersion = v.PanelVersion;
    Pon(EditPeriodo, v.EditPeriodo);
    Pon(EditEmpresas, v.EditEmpresas);
    Pon(ListaEmpresas, v.ListaEmpresas);
    Pon(ListaEsquemas, v.ListaEsquemas);
    Pon(ListaImpuestos, v.ListaImpuestos);
    ListaTiposIva = v.ListaTiposIva;
    EditImporte = v.EditImporte;
    vVERSION = v.vVERSION;
    bTratImpuestos = v.bTratImpuestos;
    periodo_ = v.periodo;
    empresa_ = v.empresa;
}

void TEstadoMainEsquemas::ConexionCancelada() {
    if (!SesionCambiada()) return;
    if (datos_->SesionOracle->Connected()) Conectado();
    else RefrescaEstado();
}

void TEstadoMainEsquemas::Desconecta() {
    try {
        datos_->SesionOracle->Disconnect();
    } catch (const std::exception&) {
        // A logoff that fails because the server went away unnoticed, or whose wait for a
        // server that stopped answering was given up, still leaves the session disconnected,
        // which is what the user asked for; the controls must then show it.
        if (datos_->SesionOracle->Connected()) throw;
    }
    RefrescaEstado();
}

bool TEstadoMainEsquemas::ConectaInicio(const String& Carpeta) {
    TParametrosXml p;
    if (!LeeParametrosInicio(p, Carpeta)) return false;
    datos_->Reconecta(p.sServidor, p.sUsuario, p.sClave, p.sEsquema, false);
    Conectado();
    return true;
}
