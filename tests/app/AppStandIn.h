#pragma once
// The application's data module and main-form state against the Oracle stand-in's listener
// on a loopback port, in direct mode, over the generated sample schemas of the three layouts.

#include "app/Conexion.h"
#include "app/DataMEsquemas.h"
#include "app/MainEsquemas.h"

#include "dataaccess/core/VirtualTable.h"
#include "dataaccess/framework/CRAccess.h"
#include "dataaccess/oracle/OraCall.h"
#include "dataaccess/oracle/OraSession.h"
#include "dataaccess/oranet/NetDirect.h"
#include "testserver/OraListener.h"
#include "testserver/SampleErp.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Registry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

class AppStandInTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        engine = new OraEngine;
        erp = new SampleErp(GenerateSampleErp(*engine, {20261212, 160}));
    }
    static void TearDownTestSuite() {
        delete erp;
        delete engine;
        erp = nullptr;
        engine = nullptr;
    }
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() / ("qv_app_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        SetRegistryStoreFile(HKEY_CURRENT_USER, Utf8ToString((folder / "user.reg").string()));
        listener = std::make_unique<OraListener>(*engine);
        listener->Start();
        RegisterDirectOCIClient();
        datos.reset(new TDMEsquema(nullptr));
        estado = std::make_unique<TEstadoMainEsquemas>(datos.get());
    }
    void TearDown() override {
        estado.reset();
        datos.reset();
        listener.reset();
        if (IsDirectMode()) UninstallDirectOCI();
        ResetOCIEntries();
        RegisterDirectOCI(nullptr, nullptr);
        SetRegistryStoreFile(HKEY_CURRENT_USER, u"");
        std::filesystem::remove_all(folder);
    }

    String Here() const { return Utf8ToString("127.0.0.1:" + std::to_string(listener->Port()) + ":ORCL"); }
    String Folder() const { return Utf8ToString(folder.string()) + u"/"; }

    // The connection form's values for a schema of the stand-in, in direct mode.
    TValoresConexion Valores(const std::string& schema, const std::string& password) const {
        return {Here(), Utf8ToString(password), Utf8ToString(schema), true};
    }
    // "Conectar", "Aceptar" and the refresh that follows, as the user does it.
    void Conecta(const SampleLayout& layout) {
        AceptaConexion(datos.get(), Valores(layout.schema, layout.password));
        estado->Conectado();
    }

    inline static OraEngine* engine = nullptr;
    inline static SampleErp* erp = nullptr;
    std::filesystem::path folder;
    std::unique_ptr<OraListener> listener;
    std::unique_ptr<TDMEsquema, TFreeDeleter> datos;
    std::unique_ptr<TEstadoMainEsquemas> estado;
};
