#include "tests/fuzz/FuzzSupport.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <typeinfo>
#include <unistd.h>

namespace {

// An exception of the project that no input may cause: it marks a broken invariant.
bool IsInvariantFailure(const Exception& e) {
    return dynamic_cast<const EAssertionFailed*>(&e) || dynamic_cast<const EAccessViolation*>(&e) ||
           dynamic_cast<const EInvalidPointer*>(&e);
}

// QV_FUZZ_SEED_DIR=<dir>: write the seeds there as seed-0, seed-1, ... and stop, so that
// scripts make a first corpus from the project's own writers without keeping it in git.
void WriteSeedsIfAsked() {
    const char* dir = std::getenv("QV_FUZZ_SEED_DIR");
    if (!dir || !*dir) return;
    int written = 0;
    try {
        for (const FuzzInput& seed : FuzzSeeds()) {
            std::string path = std::string(dir) + "/seed-" + std::to_string(written++);
            FuzzWriteFile(path, seed.data(), seed.size());
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "seed writer failed: %s\n", e.what());
        std::_Exit(2);
    }
    std::fprintf(stderr, "%d seeds written to %s\n", written, dir);
    std::_Exit(0);
}

}  // namespace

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

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    WriteSeedsIfAsked();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        FuzzOne(data, size);
    } catch (const Exception& e) {
        if (IsInvariantFailure(e))
            FuzzFail(std::string("invariant broken: ") + typeid(e).name() + ": " + e.what());
    }
    return 0;
}
