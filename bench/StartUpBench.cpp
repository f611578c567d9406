// Start-up of the application against a trivial X program started the same way: the time from
// starting each to its first top-level window being mapped on the display in DISPLAY (a private
// virtual X server, as scripts/bench starts it), and the application's resident memory once it
// stands idle. The two are started in turn within each round, so a busy machine weighs on both
// alike, and the counters are the medians of the rounds, so one slow start does not move them;
// the benchmark's own time is the application's.
//   QV_STARTUP_PROGRAM  the application (default app/quilvaro beside this program's folder)
//   QV_STARTUP_PEER     the trivial program (default xmessage)
// Both run with HOME in a fresh folder, so no settings of the user's are read or written.
#include <benchmark/benchmark.h>

#include <X11/Xlib.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

std::string ProgramPath() {
    if (const char* p = std::getenv("QV_STARTUP_PROGRAM"); p && *p) return p;
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    return (self.parent_path().parent_path() / "app" / "quilvaro").string();
}

std::string PeerPath() {
    const char* p = std::getenv("QV_STARTUP_PEER");
    return p && *p ? p : "xmessage";
}

// A folder of its own for HOME, removed with it.
struct THome {
    THome() {
        char pattern[] = "/tmp/qv-startup-XXXXXX";
        if (const char* made = mkdtemp(pattern)) Path = made;
    }
    ~THome() {
        std::error_code error;
        if (!Path.empty()) std::filesystem::remove_all(Path, error);
    }
    std::string Path;
};

// Resident bytes of a process, from its status.
double ResidentBytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) * 1024.0;
    return 0;
}

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t half = values.size() / 2;
    return values.size() % 2 ? values[half] : (values[half - 1] + values[half]) / 2;
}

struct TStart {
    double Seconds = -1;  // -1: no window within the safety net
    double IdleBytes = 0;
};

// Starts the program and waits for the map of its first top-level window (override-redirect
// windows such as tooltips aside); with idle, waits a moment more and reads its resident memory.
TStart StartAndMap(Display* display, const std::vector<std::string>& command, const std::string& home, bool idle) {
    constexpr auto safetyNet = std::chrono::minutes(2);  // a hang, not a slow machine
    XSync(display, True);  // events of earlier rounds are dropped
    std::vector<char*> argv;
    for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    TStart result;
    const auto start = TClock::now();
    const pid_t child = fork();
    if (child == 0) {
        setenv("HOME", home.c_str(), 1);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    if (child < 0) return result;
    const Window root = DefaultRootWindow(display);
    bool mapped = false;
    while (!mapped && TClock::now() - start < safetyNet) {
        while (XPending(display) && !mapped) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && event.xmap.event == root && !event.xmap.override_redirect) mapped = true;
        }
        if (mapped) break;
        pollfd wait{ConnectionNumber(display), POLLIN, 0};
        poll(&wait, 1, 100);
        if (waitpid(child, nullptr, WNOHANG) == child) return result;  // ended without a window
    }
    if (mapped) result.Seconds = std::chrono::duration<double>(TClock::now() - start).count();
    if (mapped && idle) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        result.IdleBytes = ResidentBytes(child);
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return result;
}

void BM_StartUpToMainWindow(benchmark::State& state) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        state.SkipWithError("no X display in DISPLAY");
        return;
    }
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    THome home;
    const std::vector<std::string> program{ProgramPath()}, peer{PeerPath(), "start-up"};
    std::vector<double> project, trivial, ratios;
    double idleBytes = 0;
    for (auto _ : state) {
        const TStart p = StartAndMap(display, program, home.Path, true);
        const TStart t = StartAndMap(display, peer, home.Path, false);
        if (p.Seconds < 0 || t.Seconds < 0) {
            state.SkipWithError(p.Seconds < 0 ? "the application mapped no window" : "the peer mapped no window");
            break;
        }
        project.push_back(p.Seconds);
        trivial.push_back(t.Seconds);
        ratios.push_back(p.Seconds / t.Seconds);
        idleBytes = p.IdleBytes;
        state.SetIterationTime(p.Seconds);
    }
    XCloseDisplay(display);
    state.counters["quilvaro_ms"] = Median(project) * 1000;
    state.counters["xmessage_ms"] = Median(trivial) * 1000;
    // The median of each round's own ratio: both sides of a round met the same load.
    state.counters["ratio"] = Median(ratios);
    state.counters["idle_resident_mb"] = idleBytes / (1024.0 * 1024.0);
}
BENCHMARK(BM_StartUpToMainWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);

}  // namespace
