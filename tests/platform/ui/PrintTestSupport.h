/*
 * Gives print tests a throwaway folder and an environment of their own, and reads the resulting
 * PDF back. SetUp saves the variables it changes, points PATH at an empty bin folder and sends
 * output to another; TearDown restores the variables and deletes the tree. The poppler tools are
 * looked up in fixed folders and run by full path, because the replaced PATH no longer reaches
 * them.
 */
#pragma once
// Print jobs under test: a temporary folder for $QV_PRINT_DIR, a PATH of our choosing (with a
// fake "lp" when a test wants one), and the poppler tools that read the PDF back.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

class PrintEnvironment : public ::testing::Test {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        // mkdtemp writes the final name into its argument, so this must be a writable array.
        char pattern[] = "/tmp/qv-print-test-XXXXXX";
        root_ = mkdtemp(pattern);
        out_ = root_ + "/out";
        bin_ = root_ + "/bin";
        fs::create_directories(out_);
        fs::create_directories(bin_);
        Save("PATH");
        Save("QV_PRINT_DIR");
        Save("PRINTER");
        Save("LPDEST");
        pdftotext_ = Tool("pdftotext");
        pdfinfo_ = Tool("pdfinfo");
        pdftoppm_ = Tool("pdftoppm");
        setenv("PATH", bin_.c_str(), 1);
        setenv("QV_PRINT_DIR", out_.c_str(), 1);
        unsetenv("PRINTER");
        unsetenv("LPDEST");
    }
    void TearDown() override {
        for (auto& [name, value] : saved_) {
            if (value.second) setenv(name.c_str(), value.first.c_str(), 1);
            else unsetenv(name.c_str());
        }
        std::error_code ec;
        // The error code overload keeps a failed cleanup from throwing out of TearDown.
        std::filesystem::remove_all(root_, ec);
    }

    // A fake lp that records its arguments and keeps a copy of the file it was given.
    void InstallFakeLp(int exitStatus = 0, const std::string& message = "") {
        std::ofstream lp(bin_ + "/lp");
        // The empty loop leaves the last argument, the file to print, in $last. cp needs its full
        // path because PATH holds just this script. The message is put between single quotes, so
        // it must not contain one.
        lp << "#!/bin/sh\n"
           << "printf '%s\\n' \"$@\" > '" << root_ << "/lp-args'\n"
           << "for last; do :; done\n"
           << "/bin/cp \"$last\" '" << root_ << "/lp-copy.pdf'\n";
        if (!message.empty()) lp << "echo '" << message << "' >&2\n";
        lp << "exit " << exitStatus << "\n";
        lp.close();
        std::filesystem::permissions(bin_ + "/lp", std::filesystem::perms::owner_all);
        // Naming a queue is what sends a job to lp and not to the output folder.
        setenv("PRINTER", "test-queue", 1);
    }

    std::vector<std::string> Files(const std::string& dir) {
        std::vector<std::string> out;
        for (auto& e : std::filesystem::directory_iterator(dir)) out.push_back(e.path().filename().string());
        return out;
    }

    // Collects standard output alone and ignores the exit status, so a failing tool shows up as
    // missing text.
    std::string Run(const std::string& command) {
        std::string out;
        FILE* p = popen(command.c_str(), "r");
        if (!p) return out;
        char buffer[4096];
        std::size_t n;
        while ((n = fread(buffer, 1, sizeof(buffer), p)) > 0) out.append(buffer, n);
        pclose(p);
        return out;
    }
    std::string Text(const std::string& pdf) { return Run(pdftotext_ + " -layout '" + pdf + "' -"); }
    std::string Info(const std::string& pdf) { return Run(pdfinfo_ + " '" + pdf + "'"); }
    // The first page rendered at the given resolution, as a PNG file.
    std::string Render(const std::string& pdf, int dpi) {
        // With -singlefile no page number is added, so the name is known; a second call overwrites
        // the picture.
        std::string base = root_ + "/page";
        Run(pdftoppm_ + " -r " + std::to_string(dpi) + " -f 1 -l 1 -singlefile -png '" + pdf + "' '" + base + "'");
        return base + ".png";
    }

    std::string root_, out_, bin_;

private:
    void Save(const char* name) {
        const char* v = std::getenv(name);
        // The flag tells an unset variable from an empty one, so that TearDown can remove it
        // again.
        saved_.push_back({name, {v ? v : "", v != nullptr}});
    }
    std::string Tool(const std::string& name) {
        for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"}) {
            std::string path = std::string(dir) + "/" + name;
            if (std::filesystem::exists(path)) return path;
        }
        return name;
    }
    std::vector<std::pair<std::string, std::pair<std::string, bool>>> saved_;
    std::string pdftotext_, pdfinfo_, pdftoppm_;
};
