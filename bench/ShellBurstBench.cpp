// Five hundred files created at once in the folder a shell list view shows, until every one of
// them is a row: the time it takes and how many times the list read the folder again for them.

#include "controls/core/cxCoreStartUp.h"
#include "controls/editors/cxEditorsStartUp.h"
#include "controls/shell/cxShellCommon.h"
#include "controls/shell/cxShellListView.h"
#include "platform/rtl/CodePage.h"
#include "platform/ui/Forms.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

// Counts list reloads by wrapping the inner list's window procedure, while the timed loop creates
// files and pumps messages until the list has caught up. File numbers run on across iterations,
// because earlier files stay in the folder and the expected row count is the running total. The
// form is deleted before the folder object goes out of scope and removes the directory.
constexpr int BurstFiles = 500;

struct TStartUp {
    TStartUp() {
        cxCoreStartUp();
        cxEditorsStartUp();
        LoadShellEntryPoints();
        BuildSpecialFolderTable();
    }
    ~TStartUp() {
        // Undoes the start-up steps in reverse order.
        FreeSpecialFolderTable();
        UnloadShellEntryPoints();
        cxEditorsShutDown();
        cxCoreShutDown();
    }
};

// An empty folder, removed at the end.
struct TBurstFolder {
    TBurstFolder() {
        std::string templ = (std::filesystem::temp_directory_path() / "qv-burstbench-XXXXXX").string();
        if (!::mkdtemp(templ.data())) std::abort();
        path = templ;
    }
    ~TBurstFolder() { std::filesystem::remove_all(path); }
    std::string path;
};

void FilesCreatedAtOnceAppearInTheList(benchmark::State& state) {
    static TStartUp startUp;
    TBurstFolder folder;
    TForm* form = new TForm(nullptr);
    form->SetBounds(0, 0, 400, 300);
    auto* list = new TcxShellListView(form);
    list->SetParent(form);
    list->SetBounds(0, 0, 380, 280);
    list->SetListViewStyle(lvsList);
    list->SetAbsolutePath(Utf8ToString(folder.path));
    form->Show();
    Application->ProcessMessages();
    TcxInnerShellListView* inner = list->InnerListView();
    int reloads = 0;
    const TWndMethod former = inner->WindowProc();
    inner->SetWindowProc([&](TMessage& Message) {
        // Copied beforehand, because the former procedure receives the message by reference and
        // may change it.
        const UINT message = Message.Msg;
        former(Message);
        if (message == WM_CXSHELL_SETITEMSCOUNT) ++reloads;
    });
    int made = 0;
    for (auto _ : state) {
        // The first burst makes n0.txt to n499.txt, the second n500.txt to n999.txt.
        for (int i = 0; i < BurstFiles; ++i) std::ofstream(folder.path + "/n" + std::to_string(made++) + ".txt") << "n";
        // A matching row count is not enough: changes still pending could cause another reload,
        // which would then be counted in the next burst.
        while (list->FolderCount() != made || inner->ChangeBatch().PendingCount() != 0) {
            Application->ProcessMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // The wrapper refers to locals of this function, so it is taken out before the form is
    // destroyed.
    inner->SetWindowProc(former);
    state.counters["reloads_per_burst"] =
        benchmark::Counter(static_cast<double>(reloads) / static_cast<double>(state.iterations()));
    state.counters["files"] = BurstFiles;
    delete form;
    Application->ProcessMessages();
}
// Wall-clock time is used because the waiting thread sleeps between polls, which CPU time would
// leave out.
BENCHMARK(FilesCreatedAtOnceAppearInTheList)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
