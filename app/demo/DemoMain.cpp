// quilvaro-demo: what scripts/demo needs beside the application.
//
//   quilvaro-demo settings SERVER SCHEMA PASSWORD
//       writes the connection form's settings (direct mode) into the current user's store,
//       as "Aceptar" stores them, and prints the store's file.
//   quilvaro-demo run FOLDER [SECONDS]
//       runs the application's program body on the display of DISPLAY and drives it through
//       the declaration (TDemoDriver), leaving its files in FOLDER; gives up after SECONDS
//       (default 300). Exits 0 when every step ran without an error box.
//   quilvaro-demo desconexiones FOLDER TIMES [SECONDS]
//       the same, driving "Conectar" and "Desconectar" TIMES times over instead.
#include "app/Conexion.h"
#include "app/Quilvaro.h"
#include "app/demo/DemoDriver.h"

#include "platform/display/Display.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Registry.h"

#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>

namespace {

int Usage() {
    std::cerr << "usage: quilvaro-demo settings SERVER SCHEMA PASSWORD\n"
                 "       quilvaro-demo run FOLDER [SECONDS]\n"
                 "       quilvaro-demo desconexiones FOLDER TIMES [SECONDS]\n";
    return 2;
}

int WriteSettings(const char* server, const char* schema, const char* password) {
    TValoresConexion valores{Utf8ToString(server), Utf8ToString(password), Utf8ToString(schema), true};
    RegistroConexion(true, valores);
    // The writer keeps quiet about failures (the user types the values again); the demo cannot.
    TValoresConexion leidos;
    RegistroConexion(false, leidos);
    const String file = RegistryStoreFile(HKEY_CURRENT_USER);
    if (leidos.Servidor != valores.Servidor || leidos.Esquema != valores.Esquema || leidos.Clave != valores.Clave ||
        !leidos.Directa) {
        const String why = RegistryStoreError(HKEY_CURRENT_USER);
        std::cerr << "quilvaro-demo: the settings did not reach " << StringToUtf8(file)
                  << (why.empty() ? std::string() : ": " + StringToUtf8(why)) << '\n';
        return 1;
    }
    std::cout << StringToUtf8(file) << '\n';
    return 0;
}

// times 0: the declaration's road; else that many connects and disconnects.
int Run(const std::string& folder, int seconds, int times = 0) {
    std::filesystem::create_directories(folder);
    TDemoDriver driver(std::filesystem::absolute(folder).string(), std::chrono::seconds(seconds));
    driver.Note(AttachDisplay() ? std::string("display ") + std::getenv("DISPLAY") : "no display: headless");
    IniciaUnidades();
    // The units' ends run hooks of the application, which may raise.
    return ThenClosing(
        [&] {
            if (times > 0) driver.PlanDesconexiones(times);
            else driver.PlanDeclaration();
            driver.Install();
            try {
                Programa();
            } catch (const std::exception& e) {
                driver.Uninstall();
                std::cerr << "quilvaro-demo: the application failed: " << e.what() << '\n';
                return 1;
            }
            driver.Uninstall();
            return driver.Result();
        },
        [] { FinalizaUnidades(); });
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "settings") == 0) return WriteSettings(argv[2], argv[3], argv[4]);
    if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "run") == 0) {
        int seconds = 300;
        if (argc == 4) {
            try {
                seconds = std::stoi(argv[3]);
            } catch (const std::exception&) {
                return Usage();
            }
            if (seconds <= 0) return Usage();
        }
        return Run(argv[2], seconds);
    }
    if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "desconexiones") == 0) {
        int times = 0, seconds = 300;
        try {
            times = std::stoi(argv[3]);
            if (argc == 5) seconds = std::stoi(argv[4]);
        } catch (const std::exception&) {
            return Usage();
        }
        if (times <= 0 || seconds <= 0) return Usage();
        return Run(argv[2], seconds, times);
    }
    return Usage();
}
