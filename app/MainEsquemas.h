#pragma once
// The main form's validation rules: tax-id checks (NIF, NIE, CIF), the province part of a
// postcode, and the text of a log finding. Findings are log lines, never exceptions: the
// callers turn a failed or raising check into a finding.

#include "platform/rtl/Types.h"

// Dispatches to ValidaNif (a leading digit, or an NIE's X, Y or Z) or ValidaCif.
bool ValidaNifCif(const String& s);
// The check letter of a personal id: position (number mod 23) of the letter table.
bool ValidaNif(const String& s);
// The control letter or digit of a company id; a non-digit inside the number raises
// EConvertError, which the caller logs as a finding.
bool ValidaCif(const String& s);
// The province part of a postcode: its first two characters, padded with "0", between 01
// and 50.
bool ValidaCodigoPostal(const String& cp);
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
