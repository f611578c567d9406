#include "app/Conexion.h"
#include "app/MainEsquemas.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Registry.h"
#include "platform/xml/XMLDoc.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("qv_settings_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        SetRegistryStoreFile(HKEY_CURRENT_USER, Utf8ToString((dir / "user.reg").string()));
    }
    void TearDown() override {
        SetRegistryStoreFile(HKEY_CURRENT_USER, u"");
        fs::remove_all(dir);
    }
    void Write(const char* name, const std::string& text) { std::ofstream(dir / name) << text; }
    String Folder() const { return Utf8ToString(dir.string()); }

    fs::path dir;
};

TEST_F(SettingsTest, RegistryRoundTripAndSilentFailures) {
    TValoresConexion nada;
    RegistroConexion(false, nada);  // a missing key leaves everything as it was
    EXPECT_EQ(nada.Servidor, u"");
    EXPECT_FALSE(nada.Directa);

    TValoresConexion escritos{u"srv:1521:ORCL", u"tigre", u"EMPRESA", true};
    RegistroConexion(true, escritos);
    TValoresConexion leidos;
    RegistroConexion(false, leidos);
    EXPECT_EQ(leidos.Servidor, u"srv:1521:ORCL");
    EXPECT_EQ(leidos.Clave, u"tigre");  // plain text, as typed
    EXPECT_EQ(leidos.Esquema, u"EMPRESA");
    EXPECT_TRUE(leidos.Directa);

    // Three strings but no "Directa": the strings are read, the switch is left unticked.
    {
        TRegistry reg;
        reg.SetRootKey(HKEY_CURRENT_USER);
        ASSERT_TRUE(reg.OpenKey(ClaveRegistroConexion, false));
        reg.DeleteValue(u"Directa");
    }
    TValoresConexion sinDirecta;
    RegistroConexion(false, sinDirecta);
    EXPECT_EQ(sinDirecta.Esquema, u"EMPRESA");
    EXPECT_FALSE(sinDirecta.Directa);

    // A value of the wrong type stops the reading there: what came before is kept.
    {
        TRegistry reg;
        reg.SetRootKey(HKEY_CURRENT_USER);
        ASSERT_TRUE(reg.OpenKey(ClaveRegistroConexion, false));
        reg.WriteInteger(u"Clave", 7);
    }
    TValoresConexion tipoErroneo;
    tipoErroneo.Esquema = u"previo";
    RegistroConexion(false, tipoErroneo);
    EXPECT_EQ(tipoErroneo.Servidor, u"srv:1521:ORCL");
    EXPECT_EQ(tipoErroneo.Clave, u"");
    EXPECT_EQ(tipoErroneo.Esquema, u"previo");
}

// The seconds a connect waits for the server go with the other settings; a store without
// them, or with a wait that is none or absurd, reads as thirty seconds.
TEST_F(SettingsTest, TheConnectWaitGoesWithTheSettings) {
    TValoresConexion porDefecto;
    EXPECT_EQ(porDefecto.Espera, 30);
    TValoresConexion escritos{u"srv:1521:ORCL", u"tigre", u"EMPRESA", true, 7};
    RegistroConexion(true, escritos);
    TValoresConexion leidos;
    RegistroConexion(false, leidos);
    EXPECT_EQ(leidos.Espera, 7);
    struct Case {
        const char* what;
        Integer stored;  // -1: no value
        Integer read;
    } const cases[] = {{"none stored", -1, 30}, {"zero", 0, 30}, {"negative", -5, 30},
                       {"one second", 1, 1},    {"an hour", 3600, 3600}, {"over an hour", 3601, 30}};
    for (const Case& c : cases) {
        {
            TRegistry reg;
            reg.SetRootKey(HKEY_CURRENT_USER);
            ASSERT_TRUE(reg.OpenKey(ClaveRegistroConexion, false));
            if (c.stored == -1) reg.DeleteValue(u"Espera");
            else reg.WriteInteger(u"Espera", c.stored);
        }
        TValoresConexion v;
        v.Espera = 99;
        RegistroConexion(false, v);
        EXPECT_EQ(v.Espera, c.read) << c.what;
        EXPECT_EQ(v.Esquema, u"EMPRESA") << c.what;
    }
}

TEST_F(SettingsTest, SettingsFiles) {
    const std::string completo =
        "<Parametros><BaseDatos><Servidor>srv</Servidor><Usuario>USR</Usuario><Clave>pw</Clave>"
        "<Esquema>ESQ</Esquema></BaseDatos></Parametros>";
    TParametrosXml p;
    EXPECT_FALSE(LeeXml(u"belmira.xml", p, Folder()));  // missing file

    // belmira.xml without Parametros: sarvento.xml is read instead.
    Write("belmira.xml", "<Otro><BaseDatos/></Otro>");
    Write("sarvento.xml", completo);
    EXPECT_TRUE(LeeParametrosInicio(p, Folder()));
    EXPECT_EQ(p.sServidor, u"srv");
    EXPECT_EQ(p.sUsuario, u"USR");
    EXPECT_EQ(p.sClave, u"pw");
    EXPECT_EQ(p.sEsquema, u"ESQ");
    EXPECT_FALSE(p.sDirecta);

    // An empty Usuario loads but does not connect.
    Write("belmira.xml",
          "<Parametros><BaseDatos><Servidor>srv</Servidor><Usuario></Usuario><Clave>pw</Clave>"
          "<Esquema>ESQ</Esquema></BaseDatos></Parametros>");
    EXPECT_TRUE(LeeXml(u"belmira.xml", p, Folder()));
    EXPECT_FALSE(LeeParametrosInicio(p, Folder()));

    // A missing element gives no settings and clears what was read before.
    Write("belmira.xml", "<Parametros><BaseDatos><Servidor>srv</Servidor></BaseDatos></Parametros>");
    EXPECT_FALSE(LeeXml(u"belmira.xml", p, Folder()));
    EXPECT_EQ(p.sServidor, u"");

    // A file that does not parse raises, and the second file is not tried.
    Write("belmira.xml", "<Parametros><BaseDatos>");
    EXPECT_THROW(LeeParametrosInicio(p, Folder()), EDOMParseError);
}

}  // namespace
