// "Generar" into any folder the user can choose: a folder whose name is not UTF-8 (the folder
// dialog gives it as text that keeps every byte) gets the same declaration file, byte for byte,
// as a folder of a plain name.
#include "app/GeneraFichero.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/PathBytes.h"

#include "ResultadoDeclaracion.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace {

class GeneraFicheroRutasTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = FormatSettings();
        FormatSettings() = TFormatSettings::Create(u"es-ES");
        base_ = std::filesystem::temp_directory_path().string() + "/qv_rutas_" + std::to_string(::getpid());
        std::filesystem::remove_all(base_);
        std::filesystem::create_directories(base_);
        AbreResultado(datos_);
        AnadeFila(datos_, u"12345678Z", 3005.06, u"Peña");
    }
    void TearDown() override {
        FormatSettings() = saved_;
        std::filesystem::remove_all(base_);
    }
    static TDatosDeclarante Declarante() {
        TDatosDeclarante d;
        d.nPERIODO = 2015;
        d.CIF = u"B12345674";
        d.DESEMP = u"Compañía Ñandú";
        d.Telefono = u"912345678";
        d.Persona = u"José Pérez";
        return d;
    }
    // Generar into the folder of these bytes below the test's folder; the file's bytes.
    std::string Generar(const std::string& Folder) {
        const std::string path = base_ + "/" + Folder;
        std::filesystem::create_directories(path);
        String directorio = PathBytesToText(path);
        EXPECT_TRUE(GeneraSoporte(directorio, Declarante(), &datos_));
        std::ifstream in(path + "/347.TXT", std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    std::string base_;
    TArrayDataSet datos_;

private:
    TFormatSettings saved_;
};

TEST_F(GeneraFicheroRutasTest, AFolderNamedInAnyBytesGetsTheSameFile) {
    const std::string plain = Generar("declaracion");
    ASSERT_EQ(plain.size(), 2u * 502u);
    for (const char* folder : {"declaraci\xF3n", "\xFF\xFE-2015", "a\xC3\xB1o\xE9"}) {
        SCOPED_TRACE(folder);
        EXPECT_EQ(Generar(folder), plain);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(base_ + "/" + folder),
                                std::filesystem::directory_iterator()),
                  1)
            << "the file alone, under its own name";
    }
}

// A write that fails says so in Spanish, naming the file and the cause.
TEST_F(GeneraFicheroRutasTest, AFailedWriteNamesTheFileAndTheCauseInSpanish) {
    std::ofstream(base_ + "/un-fichero") << "no es una carpeta";
    const std::string larga(300, 'n');
    const struct {
        const char* what;
        std::string folder;
        const Char* cause;
    } cases[] = {
        {"a folder that does not exist", base_ + "/no-existe/", u"la carpeta no existe"},
        {"a file where a folder should be", base_ + "/un-fichero/", u"una parte de la ruta no es una carpeta"},
        {"a name too long", base_ + "/" + larga + "/", u"el nombre del fichero o de la carpeta es demasiado largo"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const String ruta = PathBytesToText(c.folder) + u"347.TXT";
        try {
            EscribeFichero(PathBytesToText(c.folder), Declarante(), &datos_);
            ADD_FAILURE() << "written";
        } catch (const EInOutError& e) {
            EXPECT_EQ(e.Message(), u"No se pudo escribir el fichero \"" + ruta + u"\": " + c.cause + u".");
        }
    }
}

}  // namespace
