#pragma once
// The declaration file "347.TXT": fixed-width records of 500 characters in the tax agency's
// layout, each followed by CR LF, written in the ANSI code page. One declarant record
// (type 1) is followed by one declared-party record (type 2) per counterpart.

#include "app/IdentificacionDeclarado.h"
#include "platform/rtl/Currency.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Types.h"
#include "platform/ui/Forms.h"

#include <cstdio>
#include <functional>
#include <new>
#include <vector>

class TDataSet;

// What the file form knows of the declaration as a whole.
struct TDatosDeclarante {
    Integer nPERIODO = 0;
    String CIF;
    String DESEMP;
    String Telefono;
    String Persona;
    // What "Consultar" knew to judge the counterparts without an id; unknown, each of them stops
    // the file.
    TContextoSinNif SinNif;
};

// One row of the result table, as the declared-party record reads it.
struct TDatosDeclarado {
    // The row's number in the result, which the log and a refusal name it by.
    Integer LINEA = 0;
    // The counterpart's code in the ERP, which names one without an id.
    String CODIGO;
    String CIF;
    String DESCRIPCION;
    String POBLACION;
    String PROVINCIA;
    String CP;
    String TIPO_NUMFAC;
    Double SUMA = 0;
    Double SUMA_CONTADO = 0;
    Double SUMA_PRIMER_TRIMESTRE = 0;
    Double SUMA_SEGUNDO_TRIMESTRE = 0;
    Double SUMA_TERCER_TRIMESTRE = 0;
    Double SUMA_CUARTO_TRIMESTRE = 0;
};

// The row as the identification reads it.
TDatosIdentificacion DatosIdentificacion(const TDatosDeclarado& declarado, Integer ejercicio);

constexpr Integer LongitudRegistro = 500;

// Upper-cases a to z, "ñ" and "ç", writes accented vowels as their plain capital, keeps only
// space, "&", ",", "-", ".", digits, A to Z, "Ñ" and "Ç" (the text closes up) and pads or cuts
// to the width.
String LimpiaTexto(const String& texto, Integer ancho);
// The amount rounded to two decimals in cents, zero-padded: signed fields start with "N" for
// a negative amount or a space. An amount whose digits do not fit raises EConvertError rather
// than shift every later field of the record.
String FormatoImporte(Integer ancho, bool conSigno, Double importe);
// Rounds through the amount's shortest decimal text, ties away from zero; 0 when the result
// is beyond the fixed-point range.
Currency RedondeaImporte(Integer decimales, Double importe);

// The declarant record carries the number of declared-party records and the signed total of
// their amounts; the contact name is cleaned like the names.
String RegistroDeclarante(const TDatosDeclarante& declarante, Integer declarados, Currency importeTotal);
// The counterpart is identified as IdentificaDeclarado decides for the declared year, each one
// on its own: a Spanish one by its upper-case tax id and its province, a foreign one by "99" and
// its country (and an EU operator by its VAT number). The amount received in cash, and its year, are declared
// only by the seller: a purchase record (key "A") carries zeros there. A counterpart whose data
// gives no province (a resident) or no country (abroad), no residence beside a word the rule
// cannot read, or no id, has no record the agency takes: raises EDatosIncompletos with
// HallazgoFalta's line.
String RegistroDeclarado(const TDatosDeclarante& declarante, const TDatosDeclarado& declarado);

// The file cannot be written: some counterparts lack a province or a country.
class EDatosIncompletos : public Exception {
public:
    using Exception::Exception;
};

// The validation log's findings on the declarant, as its record writes it (tax id without
// hyphens and blanks around it, name cleaned), in the log's order: "CIF del declarante vacío"
// or "Contenido incorrecto en CIF del declarante", "Razón social del declarante vacía", and,
// for a telephone given that is not nine digits, "Contenido incorrecto en Teléfono del
// declarante".
std::vector<String> HallazgosDeclarante(const TDatosDeclarante& declarante);
// The finding on a contact telephone that is not nine digits.
String HallazgoTelefono();

// Every record of the file, in order: the declarant record, then one declared-party record per
// counterpart, but for those without an id that are left out (IdentificaDeclarado). Raises (EConvertError for an amount too wide for its field; EDatosIncompletos
// naming, one line each as the validation log writes it, every counterpart whose data gives no
// province, country or residence, or that has no id) before anything is written.
std::vector<String> RegistrosDeclaracion(const TDatosDeclarante& declarante,
                                         const std::vector<TDatosDeclarado>& declarados);

// Writes the records to a temporary file beside the path and puts it in place once all of them
// are written (TFileRewrite), so that the path holds either its old bytes or the whole new
// file, with its permission bits and its other names kept. Failures raise EInOutError naming
// the file and the cause, with the system's error code, and remove the temporary file.
void EscribeRegistros(const String& ruta, const std::vector<String>& registros);

// Writes records to a file created or overwritten at the path. Failures raise EInOutError
// naming the file and the cause, with the system's error code; what was written stays in the file, which is closed.
class TFicheroDeclaracion {
public:
    explicit TFicheroDeclaracion(const String& ruta);
    ~TFicheroDeclaracion();
    TFicheroDeclaracion(const TFicheroDeclaracion&) = delete;
    TFicheroDeclaracion& operator=(const TFicheroDeclaracion&) = delete;

    void EscribeRegistro(const String& registro);
    void Cierra();
    // Closes without reporting, for a file that is being given up.
    void Cierra(std::nothrow_t) noexcept;

private:
    String ruta_;
    std::FILE* file_ = nullptr;
};

// Writes folder + "347.TXT": the declarant record, then one declared-party record per row of
// the result table in its order. The table's controls are disabled meanwhile and it is left on
// its first row, also on failure. Every record is made before the file is touched, and the
// file is replaced whole (EscribeRegistros): a failure leaves the old file as it was.
void EscribeFichero(const String& directorio, const TDatosDeclarante& declarante, TDataSet* datos);

// The file form's "Generar" once its fields are read: false, and nothing done, for an empty
// folder; raises "Debe indicar el Nombre persona contacto" or "Debe indicar un Teléfono de
// contacto" for an empty contact; appends the path delimiter to the folder (the caller's text
// keeps it), raises "El Directorio no existe" for a missing folder, else writes the file under
// the hour-glass cursor and answers true.
bool GeneraSoporte(String& directorio, const TDatosDeclarante& declarante, TDataSet* datos);

// What "Generar" says when the result changed since the file form was opened.
extern const Char* const ResultadoCambiado;

// The data module's result table, the rows "Generar" writes.
TDataSet* TablaDeclarados();

// ---- The file form: opened modally by "Genera Sop. Magnético" with the fields below set;
// asks for the folder of "347.TXT" and the contact that the declarant record carries.

class TLabel;
class TcxButton;
class TcxButtonEdit;
class TcxShellBrowserDialog;
class TcxTextEdit;

class TFrmGeneraFichero : public TForm {
    QV_CLASS(TFrmGeneraFichero, TForm)
    explicit TFrmGeneraFichero(TComponent* AOwner);

    TLabel* Label1 = nullptr;
    TcxButtonEdit* EditDirectorio = nullptr;
    TLabel* Label2 = nullptr;
    TcxTextEdit* EditPersona = nullptr;
    TLabel* Label3 = nullptr;
    TcxTextEdit* EditTelefono = nullptr;
    TcxButton* cxButton1 = nullptr;
    TcxButton* cxButton2 = nullptr;
    TcxShellBrowserDialog* AbrirCarpeta = nullptr;

    // Set by the caller before the form is shown.
    Integer nPERIODO = 0;
    String CIF;
    String DESEMP;
    // What "Consultar" knew to judge the counterparts without an id.
    TContextoSinNif SinNif;
    // Whether the result table still holds the rows the form was opened for; none: it does.
    std::function<bool()> ResultadoVigente;

    // The declaration as the fields and the controls give it.
    TDatosDeclarante Declarante();

    // "Generar": refused with ResultadoCambiado once the result is no longer the one the form
    // was opened for; else the checks and the file of GeneraSoporte over the result table, then
    // "Fichero Generado correctamente" and the OK result.
    void cxButton1Click(TObject* Sender);
    // The folder button: the folder dialog, folders only; OK puts its path in the field.
    void EditDirectorioPropertiesButtonClick(TObject* Sender, Integer AButtonIndex);
};
