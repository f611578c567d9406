// A counterpart of the result table as the database gives it (tax id, postcode, province,
// town, amounts) through the checks of "Validar" and the declared-party record of "347.TXT":
// every record keeps the agency's width in characters and in bytes, whatever the texts hold.
#include "tests/fuzz/FuzzSupport.h"

#include "app/GeneraFichero.h"
#include "app/IdentificacionDeclarado.h"
#include "app/ValidacionNif.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"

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
    const TIdentificacionDeclarado id = IdentificaDeclarado(f.CIF, f.CP, f.PROVINCIA, f.POBLACION);
    FuzzCheck(id.ProvinciaPais.size() == 4, "the province or country is not four characters");
    FuzzCheck(id.Extranjero == (id.ProvinciaPais.substr(0, 2) == u"99" && id.ProvinciaPais[2] != u' '),
              "a foreign counterpart without its country");

    TDatosDeclarante d;
    d.nPERIODO = 2015;
    d.CIF = u"B12345674";
    d.DESEMP = u"DECLARANTE";
    const String registro = RegistroDeclarado(d, f);
    FuzzCheck(registro.size() == 500 && StringToAnsi(registro).size() == 500, "a record of another width");
}

std::vector<FuzzInput> FuzzSeeds() {
    return {
        FuzzBytes(std::string_view("\x0912345678-z\x0508001\x06Madrid\x06Madrid\x05Nombre\x01")),
        FuzzBytes(std::string_view("\x0dPT-501964843\x084700-328\x05Braga\x05Braga\x07Cortica\x00")),
        FuzzBytes(std::string_view("\x0aL-123456-Z\x05AD500\x07" "Andorra\x07" "Andorra\x05Pirin\x01")),
    };
}
