// A counterpart of the result table as the database gives it (tax id, postcode, province,
// town, amounts) through the checks of "Validar" and the declared-party record of "347.TXT":
// every record keeps the agency's width in characters and in bytes, whatever the texts hold.
#include "tests/fuzz/FuzzSupport.h"

#include "app/GeneraFichero.h"
#include "app/IdentificacionDeclarado.h"
#include "app/ValidacionNif.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"

#include <string_view>

namespace {

bool FuzzCaracterDe(Char c, std::u16string_view juego) { return juego.find(c) != std::u16string_view::npos; }

// 18-26 as the agency takes it: blanks, or a Spanish id's form (eight digits and a letter; K, L,
// M, X, Y or Z, seven digits and a letter; a CIF's letter, seven digits and a digit or letter).
bool FuzzIdDeclaradoBienFormado(const String& campo) {
    constexpr std::u16string_view digitos = u"0123456789", letras = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    if (campo == String(9, u' ')) return true;
    for (std::size_t i = 1; i < 8; ++i)
        if (!FuzzCaracterDe(campo[i], digitos)) return false;
    if (FuzzCaracterDe(campo[0], digitos) || FuzzCaracterDe(campo[0], u"KLMXYZ")) return FuzzCaracterDe(campo[8], letras);
    return FuzzCaracterDe(campo[0], u"ABCDEFGHJNPQRSUVW") &&
           (FuzzCaracterDe(campo[8], letras) || FuzzCaracterDe(campo[8], digitos));
}

// 264-280: blanks, or a prefix of two capitals and a number of capitals and digits, then blanks.
bool FuzzIvaDeclaradoBienFormado(const String& campo) {
    const std::size_t fin = campo.find_last_not_of(u' ');
    if (fin == String::npos) return true;
    if (fin < 2) return false;
    for (std::size_t i = 0; i <= fin; ++i)
        if (!FuzzCaracterDe(campo[i], u"ABCDEFGHIJKLMNOPQRSTUVWXYZ") && (i < 2 || !FuzzCaracterDe(campo[i], u"0123456789")))
            return false;
    return true;
}

}  // namespace

void FuzzOne(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    TDatosDeclarado f;
    f.CIF = FuzzText(in.ConsumeRandomLengthString(24));
    f.CP = FuzzText(in.ConsumeRandomLengthString(10));
    f.PROVINCIA = FuzzText(in.ConsumeRandomLengthString(24));
    f.POBLACION = FuzzText(in.ConsumeRandomLengthString(24));
    f.DESCRIPCION = FuzzText(in.ConsumeRandomLengthString(50));
    f.TIPO_NUMFAC = in.ConsumeBool() ? u"S" : u"R";
    f.SUMA = in.ConsumeFloatingPointInRange(-1e12, 1e12);
    f.SUMA_CONTADO = in.ConsumeFloatingPointInRange(-1e12, 1e12);

    try {
        ValidaNifCif(f.CIF);
    } catch (const EConvertError&) {
        // A non-digit inside a company id: the validation notes it as a finding.
    }
    ValidaCodigoPostal(f.CP);
    const TIdentificacionDeclarado id = IdentificaDeclarado(f.CIF, f.CP, f.PROVINCIA, f.POBLACION, 2015);
    TDatosDeclarante d;
    d.nPERIODO = 2015;
    d.CIF = u"B12345674";
    d.DESEMP = u"DECLARANTE";
    if (id.Falta != TFaltaDeclarado::Nada) {
        // No record the agency takes: the counterpart is refused, by a line that names it.
        FuzzCheck(id.ProvinciaPais.empty(), "a refused counterpart with a province or country");
        FuzzCheck(!HallazgoFalta(id, f.CIF).empty(), "a refusal without its line");
        bool rechazado = false;
        try {
            RegistroDeclarado(d, f);
        } catch (const EDatosIncompletos&) {
            rechazado = true;
        }
        FuzzCheck(rechazado, "a record written for a counterpart whose data lacks its province or country");
        return;
    }
    // A province from 01 to 52 and two blanks, or 99 and a country's code other than Spain's.
    const String& lugar = id.ProvinciaPais;
    FuzzCheck(lugar.size() == 4, "the province or country is not four characters");
    const bool provincia = lugar[0] >= u'0' && lugar[0] <= u'5' && lugar[1] >= u'0' && lugar[1] <= u'9' &&
                           lugar.substr(0, 2) >= u"01" && lugar.substr(0, 2) <= u"52" && lugar.substr(2) == u"  ";
    const bool pais = lugar.substr(0, 2) == u"99" && lugar[2] >= u'A' && lugar[2] <= u'Z' && lugar[3] >= u'A' &&
                      lugar[3] <= u'Z' && lugar.substr(2) != u"ES";
    FuzzCheck(provincia || pais, "positions 77-80 neither a province nor a country");
    FuzzCheck(id.Extranjero == pais, "a foreign counterpart without its country");

    const String registro = RegistroDeclarado(d, f);
    FuzzCheck(registro.size() == 500 && StringToAnsi(registro).size() == 500, "a record of another width");
    FuzzCheck(FuzzIdDeclaradoBienFormado(registro.substr(17, 9)), "positions 18-26 neither blank nor a Spanish id's form");
    FuzzCheck(FuzzIvaDeclaradoBienFormado(registro.substr(263, 17)), "positions 264-280 neither blank nor a VAT number");
}

// The texts in the order FuzzOne reads them, each ended as the data provider reads a string
// (a backslash and another character); the amounts come from the bytes left.
FuzzInput Seed(std::initializer_list<std::string_view> texts) {
    std::string bytes;
    for (std::string_view text : texts) bytes.append(text).append("\\;");
    return FuzzBytes(std::string_view(bytes + "\x01\x7f\x10\x20\x30\x40\x50\x60\x70\x01\x02\x03\x04\x05\x06\x07"));
}

std::vector<FuzzInput> FuzzSeeds() {
    return {
        Seed({"12345678-z", "08001", "Madrid", "Madrid", "Nombre, S.L."}),
        Seed({"PT-501964843", "4700-328", "Braga", "Braga", "Cortiças do Minho, Lda."}),
        Seed({"L-123456-Z", "AD500", "Andorra", "Andorra la Vella", "Comerç Pirineus"}),
        Seed({"ESB12345674", " 28001", "", "", "Ñandú"}),
        Seed({"VARIOS", "28001", "Madrid", "Madrid", "Clientes varios"}),
        Seed({"EXTRANJERO", "1000", "Bulgaria", "Sofía", "Rozova Dolina OOD"}),
        Seed({"NO CONSTA", "41004", "SE", "Sevilla", "Mostrador"}),
        Seed({"NL123456789B01", "LV-1010", "EE.UU.", "Riga", "Olijfhuis"}),
        Seed({"N0012345E", "10115", "GERMANY", "Berlin", "Berliner Feinkost"}),
        Seed({"B03000007", "3501", "", "Benidorm", "Hotel"}),
        Seed({"VARIOS", "110111", "CO", "Bogotá", "Café"}),
        Seed({"ES B35123454", "", "Gran Canaria", "Maspalomas", "Playa"}),
        Seed({"", "SW1A 1AA", "", "LONDON (UK)", "Larder"}),
    };
}
