// Filling a shell view's item producer from a folder of 10,000 files up to its count message,
// and the full background fetch of every item, against the bare readdir + lstat loop under
// them. The producer benchmarks report items per second and their ratio to the bare loop.

#include "controls/core/cxCoreStartUp.h"
#include "controls/shell/cxShellCommon.h"
#include "platform/ui/AppEvnts.h"
#include "platform/ui/Forms.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace {

// Measures the producer at two depths against a bare directory walk. A small window receives the
// count message, and a minimal producer supplies the overrides that the base class needs. One
// benchmark runs the producer without a gatherer and stops at the count; the other gives it a
// gatherer and pumps the application until every item has been handed back. Both add up their own
// wall-clock seconds and pass them to a shared report, which divides by the bare time.
constexpr int FileCount = 10000;

struct TStartUp {
    TStartUp() {
        cxCoreStartUp();
        LoadShellEntryPoints();
    }
    ~TStartUp() {
        UnloadShellEntryPoints();
        cxCoreShutDown();
    }
};

// The folder of files, made on first use and removed at exit.
struct TBenchFolder {
    TBenchFolder() {
        std::string templ = (std::filesystem::temp_directory_path() / "qv-producerbench-XXXXXX").string();
        if (!::mkdtemp(templ.data())) std::abort();
        for (int i = 0; i < FileCount; ++i) std::ofstream(templ + "/file" + std::to_string(i) + ".txt") << i;
        path = templ;
    }
    ~TBenchFolder() { std::filesystem::remove_all(path); }
    std::string path;
};

const std::string& Folder() {
    // Declared before the folder, so it is constructed first and destroyed last: the files are
    // removed before the shell entry points are unloaded. Every benchmark calls this function
    // before it creates a window, which is what guarantees that start-up has run.
    static TStartUp startUp;
    static TBenchFolder folder;
    return folder.path;
}

std::size_t ReaddirLstatOnce() {
    DIR* dir = opendir(Folder().c_str());
    std::size_t n = 0;
    while (dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        struct stat st {};
        ::lstat((Folder() + "/" + e->d_name).c_str(), &st);
        n += static_cast<std::size_t>(st.st_size);
    }
    closedir(dir);
    return n;
}

// Seconds of one bare pass, the best of a few.
double BareSeconds() {
    // Measured once, on the first report, and reused by later ones. The fastest of five passes is
    // kept, as it is the least disturbed by other work on the machine.
    static const double seconds = [] {
        double best = 1e9;
        for (int i = 0; i < 5; ++i) {
            auto start = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(ReaddirLstatOnce());
            best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        return best;
    }();
    return seconds;
}

class TBenchView : public TWinControl {
public:
    using TWinControl::TWinControl;
    WPARAM count = 0;

protected:
    void WndProc(TMessage& Message) override {
        // Notes the item count carried in WParam, then lets the message take its normal course.
        if (Message.Msg == WM_CXSHELL_SETITEMSCOUNT) count = Message.WParam;
        TWinControl::WndProc(Message);
    }
};

class TBenchProducer : public TcxCustomItemProducer {
public:
    TBenchProducer(TWinControl* AOwner, TcxShellItemsInfoGatherer* AGatherer)
        : TcxCustomItemProducer(AOwner), gatherer_(AGatherer) {}
    // Released here and not left to the base destructor, because virtual calls made from there
    // would no longer reach this class's overrides.
    ~TBenchProducer() override { ReleaseResources(); }
    void FetchItemInfo(TcxShellItemInfo* AItem) override { AItem->CheckUpdate(ShellFolder(), FolderPidl()); }
    DWORD GetEnumFlags() override { return SHCONTF_FOLDERS | SHCONTF_NONFOLDERS; }
    bool GetShowInfoTip() override { return false; }
    bool IsItemFetched(TcxShellItemInfo* AItem) override { return AItem->Updated(); }

protected:
    TcxShellItemsInfoGatherer* ReadItemsInfoGatherer() override { return gatherer_; }

private:
    // Not owned, and null in the benchmark that stops at the count message.
    TcxShellItemsInfoGatherer* gatherer_;
};

struct TBenchWindow {
    TBenchWindow() : form(new TForm(nullptr)), view(new TBenchView(form)) {
        view->SetParent(form);
        // Creates the window handle up front, so the view can receive messages before anything is
        // shown.
        view->HandleNeeded();
    }
    ~TBenchWindow() { delete form; }
    // Must stay declared before view: members are initialised in declaration order, and view is
    // constructed with this form as its owner.
    TForm* form;
    TBenchView* view;
};

void Report(benchmark::State& state, double seconds) {
    state.counters["items_per_second"] =
        benchmark::Counter(double(FileCount) * double(state.iterations()), benchmark::Counter::kIsRate);
    // Seconds per pass over the bare seconds. For example, 0.6 s over 3 iterations is 0.2 s a
    // pass, and against a bare 0.05 s the ratio is 4.
    state.counters["ratio_to_readdir_lstat"] = seconds / double(state.iterations()) / BareSeconds();
}

void BareReaddirLstat(benchmark::State& state) {
    // Makes the files before the loop starts, so their creation is not timed.
    Folder();
    for (auto _ : state) benchmark::DoNotOptimize(ReaddirLstatOnce());
    state.counters["items_per_second"] =
        benchmark::Counter(double(FileCount) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BareReaddirLstat)->Unit(benchmark::kMillisecond);

void ProcessItemsToTheCountMessage(benchmark::State& state) {
    Folder();
    TBenchWindow window;
    PItemIDList pidl = ILFromPath(Folder());
    TInterfacePtr<IShellFolder> folder;
    void* bound = nullptr;
    if (GetDesktopFolder()->BindToObject(pidl, nullptr, IShellFolder::IID, &bound) != S_OK) std::abort();
    folder = TInterfacePtr<IShellFolder>::Adopt(static_cast<IShellFolder*>(bound));
    double seconds = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        // A new producer for each pass, so that each one fills from empty. Its construction is
        // inside the measured seconds; its destruction comes after they are added.
        TBenchProducer producer(window.view, nullptr);
        producer.ProcessItems(folder.Get(), pidl, 10);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // No message loop runs before this check, so the count has to reach the view during
        // ProcessItems itself.
        if (window.view->count != FileCount) state.SkipWithError("the count message is missing");
    }
    Report(state, seconds);
    PidlFree(pidl);
}
BENCHMARK(ProcessItemsToTheCountMessage)->Unit(benchmark::kMillisecond);

void FullBackgroundFetch(benchmark::State& state) {
    Folder();
    TBenchWindow window;
    PItemIDList pidl = ILFromPath(Folder());
    void* bound = nullptr;
    if (GetDesktopFolder()->BindToObject(pidl, nullptr, IShellFolder::IID, &bound) != S_OK) std::abort();
    auto folder = TInterfacePtr<IShellFolder>::Adopt(static_cast<IShellFolder*>(bound));
    double seconds = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        // Declared outside the inner block so that it outlives the producer that points to it. The
        // measured seconds include the producer's destruction but not the gatherer's.
        TcxShellItemsInfoGatherer gatherer(window.view);
        {
            TBenchProducer producer(window.view, &gatherer);
            producer.ProcessItems(folder.Get(), pidl, 10);
            // Comes after ProcessItems, which fills the list of items requested here.
            gatherer.RequestItems(producer.Items());
            int handedBack = 0;
            // Declared last in the block and so destroyed first, while the counter and gatherer
            // its handler refers to still exist.
            TApplicationEvents events(nullptr);
            events.SetOnIdle([&](TObject*, bool& Done) {
                // Asks for further idle calls, so the loop keeps polling instead of waiting for a
                // message. Each call hands back at most one item, so a pass needs at least 10,000
                // of them.
                Done = false;
                TList* processed = gatherer.ProcessedItems()->LockList();
                if (processed->Count() > 0) {
                    static_cast<TcxShellItemInfo*>(processed->Items(0))->SetProcessed(true);
                    processed->Delete(0);
                    ++handedBack;
                }
                // Reached whether or not an item was found, so the list is never left locked.
                gatherer.ProcessedItems()->UnlockList();
            });
            while (handedBack < FileCount) Application->HandleMessage();
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    Report(state, seconds);
    PidlFree(pidl);
}
BENCHMARK(FullBackgroundFetch)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
