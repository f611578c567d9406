#include "app/DataMEsquemas.h"
#include "app/FuncGeneral.h"
#include "app/IdentificacionDeclarado.h"
#include "app/MainEsquemas.h"

#include "dataaccess/core/VirtualTable.h"
#include "dataaccess/oracle/OraDataSet.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Strings.h"

#include <exception>
#include <map>
#include <utility>
#include <vector>

namespace {

struct TDireccion {
    TOraQuery* consulta;
    const Char* tabla;
    const Char* nombre;
};

}  // namespace

void TEstadoMainEsquemas::CompruebaTiposIva() {
    for (const TTipoIva& tipo : ListaTiposIva)
        if (tipo.Marcado) return;
    throw Exception(u"Debe seleccionar al menos un tipo de iva");
}

String TEstadoMainEsquemas::ListaTratamientos() const {
    String lista;
    for (std::size_t i = 0; i < ListaTiposIva.size(); ++i)
        if (ListaTiposIva[i].Marcado) lista += ListaImpuestos.Get(static_cast<Integer>(i)) + u",";
    if (!lista.empty()) lista.pop_back();
    return u"(" + lista + u")";
}

void TEstadoMainEsquemas::Consulta() {
    CompruebaEmpresa();
    TOraQuery* consulta = bTratImpuestos ? datos_->Q_CONSULTA_IMP : datos_->Q_CONSULTA;
    TOraQuery* sinCif = bTratImpuestos ? datos_->Q_SIN_CIF_IMP : datos_->Q_SIN_CIF;
    LimpiaDatos();
    Integer linea = 1;
    try {
        if (CheckS) Pasada(consulta, sinCif, u"S", linea);
        if (CheckR) Pasada(consulta, sinCif, u"R", linea);
        // The counterparts without an id are judged against the threshold the statements ran with.
        contextoSinNif_.Umbral = EditImporte;
        contextoSinNif_.Conocido = true;
    } catch (...) {
        // A pass the user stopped, or that failed, leaves part of the counterparts: taken for
        // the result, "Validar" and the declaration file would work on it as if it were whole.
        const std::exception_ptr fallo = std::current_exception();
        LimpiaDatos();
        std::rethrow_exception(fallo);
    }
    datos_->DATOS->First();
}

void TEstadoMainEsquemas::Pasada(TOraQuery* q, TOraQuery* SinCif, const String& Direccion, Integer& Linea) {
    const bool recibidas = Direccion == u"S";
    const TDireccion direccion = recibidas
                                     ? TDireccion{datos_->Q_DIR_PROVEEDORES, u"DIRECCIONES_PROV_TBL", u"DESPRO"}
                                     : TDireccion{datos_->Q_DIR_CLIENTES, u"DIRECCIONES_CLIE_TBL", u"DESCLI"};
    const String prefijo = DamePrefijo();
    // The ids each code holds say which of them name nobody by being shared, before the
    // aggregation would sum their codes.
    TOraQuery* codigos = bTratImpuestos ? datos_->Q_CODIGOS_CON_CIF_IMP : datos_->Q_CODIGOS_CON_CIF;
    PreparaPasada(codigos, Direccion, prefijo);
    codigos->Open();
    const std::map<String, String> compartidos = AnotaCodigosConNif(codigos, Direccion);
    PreparaPasada(q, Direccion, prefijo);
    q->Open();
    // The address lookup runs once per counterpart on the same table: prepared for the pass,
    // each row only executes it again with another code.
    TOraQuery* d = direccion.consulta;
    d->Close();
    d->MacroByName(u"TABLA")->SetValue(prefijo + direccion.tabla);
    d->Prepare();
    try {
        std::map<std::pair<String, String>, Integer> sinNifListados;
        AnadeContrapartes(q, d, direccion.nombre, Direccion, Linea, TFilasContrapartes::ConNif, compartidos,
                          sinNifListados);
        PreparaPasada(SinCif, Direccion, prefijo);
        SinCif->Open();
        AnadeContrapartes(SinCif, d, direccion.nombre, Direccion, Linea, TFilasContrapartes::SinNif, compartidos,
                          sinNifListados);
        TOraQuery* compartido = bTratImpuestos ? datos_->Q_NIF_COMPARTIDO_IMP : datos_->Q_NIF_COMPARTIDO;
        for (const auto& [clave, cif] : compartidos) {
            PreparaPasada(compartido, Direccion, prefijo);
            compartido->ParamByName(u"NIF")->SetAsString(cif);
            compartido->Open();
            AnadeContrapartes(compartido, d, direccion.nombre, Direccion, Linea, TFilasContrapartes::NifCompartido,
                              compartidos, sinNifListados);
        }
    } catch (...) {
        // The error that stopped the pass is the one to show, not one of letting the lookup go.
        try {
            d->Close();
            d->UnPrepare();
        } catch (...) {
        }
        throw;
    }
    d->Close();
    d->UnPrepare();
}

void TEstadoMainEsquemas::PreparaPasada(TOraQuery* q, const String& Direccion, const String& prefijo) {
    q->Close();
    q->MacroByName(u"TABLA_IVA")->SetValue(prefijo + u"REGISTRO_IVA_DIVISA");
    q->MacroByName(u"TABLA_FP")->SetValue(prefijo + u"FORMAS_PAGO_TBL");
    q->ParamByName(u"CODEMP")->SetAsString(ListaEmpresas.Get(EmpresaIndex()));
    q->ParamByName(u"PERIODO")->SetAsInteger(StrToInt(PeriodoTexto()));
    q->ParamByName(u"TIPO")->SetAsString(u"N");
    q->ParamByName(u"TIPO_NUMFAC")->SetAsString(Direccion);
    if (bTratImpuestos) {
        q->MacroByName(u"TIPOS_IMPUESTOS")->SetValue(ListaTratamientos());
    } else {
        const Char* tipos[] = {u"NACIO", u"INTRA", u"EXPOR", u"ADQUI", u"OTRAS"};
        for (std::size_t i = 0; i < 5; ++i) {
            const bool marcado = i < ListaTiposIva.size() && ListaTiposIva[i].Marcado;
            q->ParamByName(tipos[i])->SetAsString(marcado ? u"S" : u"N");
        }
    }
    q->ParamByName(u"MES_DESDE")->SetAsInteger(DesdeMes);
    q->ParamByName(u"MES_HASTA")->SetAsInteger(HastaMes);
    // The rows without an id are listed whatever they reach: no threshold there.
    if (TDAParam* importe = q->FindParam(u"IMPORTE")) importe->SetAsFloat(EditImporte);
    q->ParamByName(u"CUENTA_RETENCION")->SetAsString(u"4751");
}

std::map<String, String> TEstadoMainEsquemas::AnotaCodigosConNif(TOraQuery* Codigos, const String& Direccion) {
    TField* const campoCodigo = Codigos->FieldByName(u"CODIGO");
    TField* const campoCif = Codigos->FieldByName(u"CIF");
    TNifsCompartidos nifs;
    for (; !Codigos->Eof(); Codigos->Next()) nifs.Anota(campoCodigo->AsString(), campoCif->AsString());
    const Integer ejercicio = StrToInt(PeriodoTexto());
    for (const String& codigo : nifs.CodigosConNif(ejercicio)) contextoSinNif_.CodigosConNif.insert(Direccion + codigo);
    return nifs.NoIdentifican(ejercicio);
}

void TEstadoMainEsquemas::AnadeContrapartes(TOraQuery* q, TOraQuery* d, const Char* NombreFiscal,
                                            const String& Direccion, Integer& Linea, TFilasContrapartes Filas,
                                            const std::map<String, String>& Compartidos,
                                            std::map<std::pair<String, String>, Integer>& SinNifListados) {
    // The statement's fields stay while it is open: found by name once, not on every row.
    TField* const campoNombre = q->FieldByName(u"DESCLIPRO");
    TField* const campoDomicilio = q->FieldByName(u"DOMICILIO");
    TField* const campoPoblacion = q->FieldByName(u"POBLACION");
    TField* const campoProvincia = q->FieldByName(u"PROVINCIA");
    TField* const campoCp = q->FieldByName(u"CP");
    TField* const campoCodigo = q->FieldByName(u"CODIGO");
    TField* const campoCif = q->FieldByName(u"CIF");
    const std::pair<TFloatField*, TField*> importes[] = {
        {datos_->DATOSSUMA, q->FieldByName(u"SUMA")},
        {datos_->DATOSSUMA_CONTADO, q->FieldByName(u"SUMA_CONTADO")},
        {datos_->DATOSSUMA_PRIMER_TRIMESTRE, q->FieldByName(u"SUMA_PRIMER_TRIMESTRE")},
        {datos_->DATOSSUMA_SEGUNDO_TRIMESTRE, q->FieldByName(u"SUMA_SEGUNDO_TRIMESTRE")},
        {datos_->DATOSSUMA_TERCER_TRIMESTRE, q->FieldByName(u"SUMA_TERCER_TRIMESTRE")},
        {datos_->DATOSSUMA_CUARTO_TRIMESTRE, q->FieldByName(u"SUMA_CUARTO_TRIMESTRE")},
    };
    TVirtualTable* tabla = datos_->DATOS;
    for (; !q->Eof(); q->Next()) {
        // Every counterpart whose id trims to nothing summed into one: each of them comes, on
        // its own, from the statement of the rows without an id.
        // So do those of an id shared by several codes that names nobody, from its own statement.
        if (Filas == TFilasContrapartes::ConNif &&
            (SinNif(campoCif->AsString()) || Compartidos.count(ClaveNif(campoCif->AsString())) > 0))
            continue;
        String nombre = campoNombre->AsString(), domicilio = campoDomicilio->AsString(),
               poblacion = campoPoblacion->AsString(), provincia = campoProvincia->AsString(), cp = campoCp->AsString();
        const String codigo = campoCodigo->AsString();
        // A code and name listed without an id already (its rows without one, or under another
        // such shared id) is one counterpart: these rows add to its sums.
        const std::pair<String, String> codigoYNombre{codigo, nombre};
        if (Filas == TFilasContrapartes::NifCompartido)
            if (const auto listado = SinNifListados.find(codigoYNombre); listado != SinNifListados.end()) {
                SumaALaFila(listado->second, importes);
                continue;
            }
        d->Close();
        d->ParamByName(u"CODIGO")->SetAsString(codigo);
        d->Open();
        if (!d->Eof()) {
            // The fiscal address wins where it says something.
            auto sustituye = [&](String& valor, const Char* campo) {
                String fiscal = d->FieldByName(campo)->AsString();
                if (!fiscal.empty()) valor = fiscal;
            };
            sustituye(nombre, NombreFiscal);
            sustituye(domicilio, u"DOMICILIO");
            sustituye(poblacion, u"POBLACION");
            sustituye(provincia, u"PROVINCIA");
            sustituye(cp, u"CP");
        }
        // The register's postcode comes trimmed from the statement; the fiscal one as typed.
        cp = NormalizaCodigoPostal(cp);
        tabla->Append();
        datos_->DATOSLINEA->SetAsInteger(Linea);
        datos_->DATOSCODIGO->SetAsString(codigo);
        datos_->DATOSDESCRIPCION->SetAsString(nombre);
        datos_->DATOSDOMICILIO->SetAsString(domicilio);
        datos_->DATOSPOBLACION->SetAsString(poblacion);
        datos_->DATOSPROVINCIA->SetAsString(provincia);
        datos_->DATOSCP->SetAsString(cp);
        // Such a shared id is no one's: the counterpart is one without an id, named by its code.
        datos_->DATOSCIF->SetAsString(Filas == TFilasContrapartes::NifCompartido ? String() : campoCif->AsString());
        datos_->DATOSTIPO_NUMFAC->SetAsString(Direccion);
        for (const auto& [destino, origen] : importes) destino->SetAsFloat(origen->AsFloat());
        tabla->Post();
        if (Filas != TFilasContrapartes::ConNif) SinNifListados.emplace(codigoYNombre, Linea);
        ++Linea;
    }
}

void TEstadoMainEsquemas::SumaALaFila(Integer Linea, const std::pair<TFloatField*, TField*> (&Importes)[6]) {
    TVirtualTable* tabla = datos_->DATOS;
    if (!tabla->Locate(u"LINEA", Linea, {})) throw Exception(u"No se encuentra la fila " + IntToStr(Linea) + u" del resultado");
    tabla->Edit();
    for (const auto& [destino, origen] : Importes) destino->SetAsFloat(destino->AsFloat() + origen->AsFloat());
    tabla->Post();
}

void TEstadoMainEsquemas::AnotaError(const String& Mensaje, Integer Registro) { Log.Add(LineaError(Mensaje, Registro)); }

void TEstadoMainEsquemas::Validar() {
    if (datos_->DATOS->IsEmpty()) return;
    Valida();
    PanelErroresVisible = true;
}

void TEstadoMainEsquemas::Valida() {
    // The findings are gathered apart and written once the validation completed: one the user
    // stopped, or that lost the connection, leaves the log of the last one that did, and never
    // an empty log that would read as a validation without findings.
    std::vector<THallazgo> hallazgos;
    ValidaDeclarante(hallazgos);
    TVirtualTable* tabla = datos_->DATOS;
    tabla->DisableControls();
    ThenClosing(
        [&] {
            for (tabla->First(); !tabla->Eof(); tabla->Next()) ValidaFila(hallazgos);
            LimpiaLog();
            for (const THallazgo& h : hallazgos) AnotaError(h.Mensaje, h.Registro);
        },
        [tabla] { VuelveAlPrincipio(tabla); });
}

void TEstadoMainEsquemas::ValidaDeclarante(std::vector<THallazgo>& Hallazgos) {
    const TDatosEmpresa empresa = DatosEmpresa();
    TDatosDeclarante declarante;
    declarante.CIF = empresa.CIF;
    declarante.DESEMP = empresa.DESEMP;
    for (const String& hallazgo : HallazgosDeclarante(declarante)) Hallazgos.push_back({hallazgo, 0});
}

void TEstadoMainEsquemas::ValidaFila(std::vector<THallazgo>& Hallazgos) {
    const Integer registro = datos_->DATOSLINEA->AsInteger();
    TDatosIdentificacion fila;
    fila.Cif = datos_->DATOSCIF->AsString();
    fila.Cp = datos_->DATOSCP->AsString();
    fila.Provincia = datos_->DATOSPROVINCIA->AsString();
    fila.Poblacion = datos_->DATOSPOBLACION->AsString();
    fila.Ejercicio = StrToInt(PeriodoTexto());
    fila.Codigo = datos_->DATOSCODIGO->AsString();
    fila.Nombre = datos_->DATOSDESCRIPCION->AsString();
    fila.Direccion = datos_->DATOSTIPO_NUMFAC->AsString();
    fila.Suma = datos_->DATOSSUMA->AsFloat();
    for (const String& hallazgo : HallazgosDeclarado(fila, contextoSinNif_)) Hallazgos.push_back({hallazgo, registro});
}

void TEstadoMainEsquemas::AnotaTelefono(const String& Telefono) {
    if (ValidaTelefono(Telefono)) return;
    // Written once, however often the file is generated again.
    const String linea = LineaError(HallazgoTelefono(), 0);
    if (Log.IndexOf(linea) < 0) Log.Add(linea);
    PanelErroresVisible = true;
}

bool TEstadoMainEsquemas::DatosFichero(TDatosDeclarante& Declarante) {
    if (datos_->DATOS->IsEmpty()) return false;
    const TDatosEmpresa empresa = DatosEmpresa();
    Declarante.nPERIODO = StrToInt(PeriodoTexto());
    Declarante.CIF = empresa.CIF;
    Declarante.DESEMP = empresa.DESEMP;
    Declarante.SinNif = contextoSinNif_;
    return true;
}
