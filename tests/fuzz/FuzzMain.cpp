#include "tests/fuzz/FuzzSupport.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <typeinfo>
#include <unistd.h>

namespace {

struct TFuzzTarget {
    const char* name;
    TFuzzOneFunction one;
    TFuzzSeedsFunction seeds;
};

// The targets of this program, entered by their generated units before main.
std::vector<TFuzzTarget>& FuzzTargets() {
    static std::vector<TFuzzTarget> targets;
    return targets;
}

// The target this process fuzzes, chosen once before the first input.
const TFuzzTarget* chosenTarget = nullptr;

const TFuzzTarget* FindFuzzTarget(std::string_view name) {
    for (const TFuzzTarget& target : FuzzTargets())
        if (name == target.name) return &target;
    return nullptr;
}

// The program is run through a link named fuzz_NAME (argv[0]); QV_FUZZ_TARGET=NAME names the
// target when it is run under another name. Anything else is a usage error, not a finding.
void ChooseFuzzTarget(const char* program) {
    const char* base = program ? std::strrchr(program, '/') : nullptr;
    std::string_view called = base ? base + 1 : (program ? program : "");
    const char* named = std::getenv("QV_FUZZ_TARGET");
    if (named && *named) {
        chosenTarget = FindFuzzTarget(named);
    } else if (called.substr(0, 5) == "fuzz_") {
        chosenTarget = FindFuzzTarget(called.substr(5));
    }
    if (chosenTarget) return;
    std::fprintf(stderr, "Run a fuzz target through its link fuzz_NAME or with QV_FUZZ_TARGET=NAME; the targets:\n");
    for (const TFuzzTarget& target : FuzzTargets()) std::fprintf(stderr, "  %s\n", target.name);
    std::_Exit(2);
}

// An exception of the project that no input may cause: it marks a broken invariant.
bool IsInvariantFailure(const Exception& e) {
    return dynamic_cast<const EAssertionFailed*>(&e) || dynamic_cast<const EAccessViolation*>(&e) ||
           dynamic_cast<const EInvalidPointer*>(&e);
}

// QV_FUZZ_SEED_DIR=<dir>: write the seeds there as seed-0, seed-1, ... and stop, so that
// scripts make a first corpus from the project's own writers without keeping it in git. With
// QV_FUZZ_SEED_AND_RUN=1 the process goes on to fuzz: libFuzzer reads the folders it is given
// after this, so the seed folder can be one of them, and a run costs one process start-up
// instead of two.
void WriteSeedsIfAsked() {
    const char* dir = std::getenv("QV_FUZZ_SEED_DIR");
    if (!dir || !*dir) return;
    int written = 0;
    try {
        for (const FuzzInput& seed : chosenTarget->seeds()) {
            std::string path = std::string(dir) + "/seed-" + std::to_string(written++);
            FuzzWriteFile(path, seed.data(), seed.size());
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "seed writer failed: %s\n", e.what());
        std::_Exit(2);
    }
    std::fprintf(stderr, "%d seeds written to %s\n", written, dir);
    const char* run = std::getenv("QV_FUZZ_SEED_AND_RUN");
    if (!run || std::string_view(run) != "1") std::_Exit(0);
}

}  // namespace

bool FuzzListTarget(const char* name, TFuzzOneFunction one, TFuzzSeedsFunction seeds) {
    FuzzTargets().push_back({name, one, seeds});
    return true;
}

void FuzzFail(std::string_view what) {
    std::fprintf(stderr, "==FUZZ FINDING== %.*s\n", int(what.size()), what.data());
    std::abort();
}

FuzzInput FuzzBytes(const String& text) { return FuzzBytes(std::string_view(StringToUtf8(text))); }

String FuzzText(const std::uint8_t* data, std::size_t size) {
    return Utf8ToString(std::string_view(reinterpret_cast<const char*>(data), size));
}

String FuzzText(const std::string& bytes) { return Utf8ToString(bytes); }

std::string FuzzTempDir() {
    static const std::string dir = [] {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/qv-fuzz-XXXXXX";
        if (!mkdtemp(pattern.data())) FuzzFail("cannot make a temporary folder");
        static std::string made = pattern;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(made, ignored);
        });
        return pattern;
    }();
    return dir;
}

void FuzzWriteFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) FuzzFail("cannot write " + path);
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    ChooseFuzzTarget(*argc > 0 ? (*argv)[0] : nullptr);
    WriteSeedsIfAsked();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        chosenTarget->one(data, size);
    } catch (const Exception& e) {
        if (IsInvariantFailure(e))
            FuzzFail(std::string("invariant broken: ") + typeid(e).name() + ": " + e.what());
    }
    return 0;
}
