// The application's settings file next to the executable (LeeXml): the file is written to
// a folder of its own and read as the application reads it at start-up.
#include "tests/fuzz/FuzzSupport.h"

#include "app/MainEsquemas.h"
#include "platform/rtl/CodePage.h"

void FuzzOne(const std::uint8_t* data, std::size_t size) {
    const std::string folder = FuzzTempDir();
    FuzzWriteFile(folder + "/belmira.xml", data, size);
    TParametrosXml parametros;
    if (!LeeXml(u"belmira.xml", parametros, Utf8ToString(folder))) {
        FuzzCheck(parametros.sServidor.empty() && parametros.sUsuario.empty() && parametros.sClave.empty() &&
                      parametros.sEsquema.empty(),
                  "a refused settings file left values behind");
    }
}

std::vector<FuzzInput> FuzzSeeds() {
    return {
        FuzzBytes(std::string_view(
            "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<Parametros><BaseDatos>"
            "<Servidor>localhost:1521/orcl</Servidor><Usuario>belmira</Usuario><Clave>secreta</Clave>"
            "<Esquema>BELMIRA</Esquema><Directa>S</Directa></BaseDatos></Parametros>\n")),
        FuzzBytes(std::string_view("<Parametros><BaseDatos><Servidor/></BaseDatos></Parametros>")),
    };
}
