#include "app/IdDeclarado.h"

#include "app/FuncGeneral.h"
#include "app/IdentificacionDeclarado.h"

namespace {

bool Recortable(Char c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// The characters of RecortaNif's trimming other than the blank, which TRIM removes itself.
const Char* const CaracteresRecortados[] = {u"CHR(9)", u"CHR(13)", u"CHR(10)"};

}  // namespace

String RecortaBlancos(const String& texto) {
    std::size_t inicio = 0, fin = texto.size();
    while (inicio < fin && Recortable(texto[inicio])) ++inicio;
    while (fin > inicio && Recortable(texto[fin - 1])) --fin;
    return texto.substr(inicio, fin - inicio);
}

String RecortaNif(const String& cif) {
    String nif = RecortaBlancos(Reemplaza(u"-", cif, u""));
    for (Char& c : nif)
        if (c >= u'a' && c <= u'z') c = static_cast<Char>(c - u'a' + u'A');
    return nif;
}

bool NifNoIdentifica(const String& nif) {
    for (Char c : nif)
        if (c >= u'1' && c <= u'9') return false;
    return true;
}

bool SinNif(const String& cif) { return NifNoIdentifica(RecortaNif(cif)); }

String ClaveNif(const String& cif) {
    String clave = Reemplaza(u"-", cif, u"");
    for (Char& c : clave)
        if (Recortable(c)) c = u' ';
    std::size_t inicio = 0, fin = clave.size();
    while (inicio < fin && clave[inicio] == u' ') ++inicio;
    while (fin > inicio && clave[fin - 1] == u' ') --fin;
    return clave.substr(inicio, fin - inicio);
}

bool NifCompartidoNoIdentifica(const String& cif, std::size_t codigos, Integer ejercicio) {
    return codigos > 1 && !SinNif(cif) && !NifValido(RecortaNif(cif), ejercicio);
}

void TNifsCompartidos::Anota(const String& codigo, const String& cif) {
    TNif& nif = nifs_[ClaveNif(cif)];
    if (nif.Cif.empty()) nif.Cif = cif;
    nif.Codigos.insert(codigo);
}

std::map<String, String> TNifsCompartidos::NoIdentifican(Integer ejercicio) const {
    std::map<String, String> compartidos;
    for (const auto& [clave, nif] : nifs_)
        if (NifCompartidoNoIdentifica(nif.Cif, nif.Codigos.size(), ejercicio)) compartidos.emplace(clave, nif.Cif);
    return compartidos;
}

std::set<String> TNifsCompartidos::CodigosConNif(Integer ejercicio) const {
    std::set<String> codigos;
    for (const auto& [clave, nif] : nifs_)
        if (!NifCompartidoNoIdentifica(nif.Cif, nif.Codigos.size(), ejercicio))
            codigos.insert(nif.Codigos.begin(), nif.Codigos.end());
    return codigos;
}

String NifSQL(const String& columna) {
    // Tabs and line ends become blanks, which TRIM removes around the id; inside it they stay
    // apart from the characters around them, as a blank would.
    String expresion = u"REPLACE(" + columna + u", '-', '')";
    for (const Char* caracter : CaracteresRecortados) expresion = u"REPLACE(" + expresion + u", " + caracter + u", ' ')";
    return u"TRIM(" + expresion + u")";
}

String SinNifSQL(const String& columna) {
    // Without a digit from 1 to 9, removing them leaves the text as it was; the 'x' before it
    // keeps an empty text from being NULL, which compares with nothing.
    const String texto = u"'x' || " + NifSQL(columna);
    String sinDigitos = texto;
    for (Char d = u'1'; d <= u'9'; ++d) sinDigitos = u"REPLACE(" + sinDigitos + u", '" + String(1, d) + u"', '')";
    return u"(" + sinDigitos + u" = " + texto + u")";
}

bool TContextoSinNif::CodigoConNif(const String& direccion, const String& codigo) const {
    return CodigosConNif.count(direccion + codigo) > 0;
}

TTratoSinNif TrataSinNif(bool extranjero, Double suma, const String& direccion, const String& codigo,
                         const TContextoSinNif& contexto) {
    if (!contexto.Conocido) return TTratoSinNif::Desconocido;
    // Declared apart from its invoices under an id, it would be two counterparts.
    if (contexto.CodigoConNif(direccion, codigo)) return TTratoSinNif::CodigoConNif;
    if (suma <= contexto.Umbral) return TTratoSinNif::Omitido;
    return extranjero ? TTratoSinNif::Declarado : TTratoSinNif::ResidenteSinNif;
}
