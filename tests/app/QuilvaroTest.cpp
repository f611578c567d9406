// The program body: what exists while the loop runs, and that everything it made is gone
// (the session disconnected) once the main window closes.
#include "app/Conexion.h"
#include "app/DataMEsquemas.h"
#include "app/MainEsquemas.h"
#include "app/Quilvaro.h"

#include "dataaccess/oracle/OraSession.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Registry.h"
#include "platform/ui/Forms.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(QuilvaroTest, RunsUntilTheMainWindowClosesAndFreesWhatItMade) {
    const auto dir = std::filesystem::temp_directory_path() / ("qv_programa_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    SetRegistryStoreFile(HKEY_CURRENT_USER, Utf8ToString((dir / "user.reg").string()));
    TValoresConexion guardados{u"srv:1521:ORCL", u"tigre", u"EMPRESA", true};
    RegistroConexion(true, guardados);

    bool seen = false;
    Application->SetOnIdle([&](TObject*, bool& Done) {
        Done = true;
        if (seen) return;
        seen = true;
        EXPECT_EQ(Application->Title(), u"Quilvaro (2015)");
        ASSERT_NE(DMEsquema, nullptr);
        EXPECT_FALSE(DMEsquema->SesionOracle->Connected());
        ASSERT_NE(FrmMainEsquemas, nullptr);
        EXPECT_EQ(Application->MainForm(), FrmMainEsquemas) << "the first form made is the main window";
        EXPECT_EQ(FrmMainEsquemas->Caption(), u"Quilvaro (2015)");
        EXPECT_TRUE(FrmMainEsquemas->Visible());
        auto* datos = dynamic_cast<TControl*>(FrmMainEsquemas->FindComponent(u"PanelDatos"));
        ASSERT_NE(datos, nullptr);
        EXPECT_FALSE(datos->Visible()) << "no settings file next to the program: not connected";
        EXPECT_EQ(dynamic_cast<TControl*>(FrmMainEsquemas->FindComponent(u"PanelConexion"))->Caption(), u"No conectado");
        ASSERT_NE(FrmConexion, nullptr);
        EXPECT_FALSE(FrmConexion->Visible()) << "made at start, never shown";
        EXPECT_EQ(FrmConexion->Valores().Esquema, u"EMPRESA") << "it read the registry when made";
        FrmMainEsquemas->Close();
    });
    Programa();
    Application->SetOnIdle(nullptr);

    EXPECT_TRUE(seen) << "the loop ran";
    EXPECT_EQ(DMEsquema, nullptr);
    EXPECT_EQ(FrmMainEsquemas, nullptr);
    EXPECT_EQ(FrmConexion, nullptr);
    EXPECT_EQ(Application->MainForm(), nullptr);
    EXPECT_EQ(Application->ComponentCount(), 0);
    SetRegistryStoreFile(HKEY_CURRENT_USER, u"");
    std::filesystem::remove_all(dir);
}

}  // namespace
