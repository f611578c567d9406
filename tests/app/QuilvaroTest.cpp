// The program body: what exists while the loop runs, and that everything it made is gone
// (the session disconnected) once the main window closes.
#include "app/Conexion.h"
#include "app/DataMEsquemas.h"
#include "app/MainEsquemas.h"
#include "app/Quilvaro.h"

#include "dataaccess/oracle/OraCall.h"
#include "dataaccess/oracle/OraSession.h"
#include "dataaccess/oranet/NetDirect.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Registry.h"
#include "platform/ui/Forms.h"
#include "testserver/OraListener.h"
#include "testserver/SampleErp.h"
#include "tests/support/HangLimit.h"
#include "tests/support/ServerAnswerWait.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

namespace {

// The program started without a display: it says that it needs an X display (DISPLAY) and
// ends with a failure code, instead of running a loop no window of which can ever be closed.
TEST(QuilvaroTest, WithoutADisplayItSaysSoAndFails) {
    int err[2];
    ASSERT_EQ(::pipe(err), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::dup2(err[1], STDERR_FILENO);
        ::close(err[0]);
        ::close(err[1]);
        ::unsetenv("DISPLAY");
        ::execl(QV_QUILVARO_EXE, "quilvaro", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(err[1]);
    std::string said;
    bool hung = false;
    for (;;) {
        // A safety net only: the program answers at once, or never.
        pollfd p{err[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, 5 * 60 * 1000);
        if (ready == 0) {
            hung = true;
            ::kill(child, SIGKILL);
            break;
        }
        char buffer[512];
        const ssize_t n = ::read(err[0], buffer, sizeof buffer);
        if (n <= 0) break;
        said.append(buffer, size_t(n));
    }
    ::close(err[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_FALSE(hung) << "the program never ended";
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_NE(WEXITSTATUS(status), 0);
    EXPECT_NE(WEXITSTATUS(status), 127) << "the program did not start";
    EXPECT_NE(said.find("pantalla X"), std::string::npos) << said;
    EXPECT_NE(said.find("DISPLAY"), std::string::npos) << said;
}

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

// The server fell silent while the program was connected: closing the main window still ends
// the program. The session's last calls wait for the silent server no longer than its waits
// allow: the logoff, the one call of them that meets the server, gives it up after its own
// wait (shortened here), and the window's bound ("Espera", shortened to a second once
// connected), as "Desconectar" has, would stop it at the latest; nothing but a wait ends it,
// since the server answers nothing.
TEST(QuilvaroTest, ClosingTheWindowEndsTheProgramAfterTheServerFellSilent) {
    OraEngine engine;
    const SampleErp erp = GenerateSampleErp(engine, {20261212, 0});
    OraListener listener(engine);
    listener.Start();
    RegisterDirectOCIClient();
    const auto dir = std::filesystem::temp_directory_path() / ("qv_silencio_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    SetRegistryStoreFile(HKEY_CURRENT_USER, Utf8ToString((dir / "user.reg").string()));
    // A hang is ended by the listener's stop, and then fails the test on its time.
    std::mutex lock;
    std::condition_variable done;
    bool ended = false;
    std::atomic<bool> hung{false};
    std::thread net([&] {
        std::unique_lock guard(lock);
        if (done.wait_for(guard, qv::test::HangLimit(), [&] { return ended; })) return;
        hung = true;
        listener.Stop();
    });

    const SampleLayout& l = erp.Layout("BELMIRA");
    std::chrono::steady_clock::time_point closed;
    bool seen = false;
    Application->SetOnIdle([&](TObject*, bool& Done) {
        Done = true;
        if (seen) return;
        seen = true;
        TValoresConexion valores{Utf8ToString("127.0.0.1:" + std::to_string(listener.Port()) + ":ORCL"),
                                 Utf8ToString(l.password), Utf8ToString(l.schema), true};
        AceptaConexion(DMEsquema, valores);
        EXPECT_TRUE(DMEsquema->SesionOracle->Connected());
        // Connected with the settings' usual wait, which a loaded machine never reaches; the
        // waits this row is about, for the silent server's answer, are shortened only now.
        qv::test::SetServerAnswerWait(*DMEsquema->SesionOracle, qv::test::SilentServerWaitMs);
        DMEsquema->EsperaConexion = 1;
        // Counted from here: the next reply is the first the server keeps to itself.
        OraFaults silent;
        silent.silentAtReply = 1;
        listener.SetFaults(silent);
        closed = std::chrono::steady_clock::now();
        FrmMainEsquemas->Close();
    });
    Programa();
    const auto waited = std::chrono::steady_clock::now() - closed;
    Application->SetOnIdle(nullptr);
    {
        std::lock_guard guard(lock);
        ended = true;
    }
    done.notify_all();
    net.join();

    EXPECT_TRUE(seen) << "the loop ran";
    EXPECT_EQ(DMEsquema, nullptr);
    EXPECT_FALSE(hung) << "the program ended only when the server was taken away";
    EXPECT_GE(waited, std::chrono::milliseconds(qv::test::SilentServerWaitMs)) << "the end came from a wait";
    listener.SetFaults({});
    if (IsDirectMode()) UninstallDirectOCI();
    ResetOCIEntries();
    RegisterDirectOCI(nullptr, nullptr);
    SetRegistryStoreFile(HKEY_CURRENT_USER, u"");
    std::filesystem::remove_all(dir);
}

}  // namespace
