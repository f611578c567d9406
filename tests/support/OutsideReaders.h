#pragma once
// Files read back by programs that are not ours (python modules, unrtf, the office suite,
// poppler): the file's bytes, a shell command run under a time-out, and whether a reader is
// installed. Free of the project's headers, so any test can use them.

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

inline std::string ReadFileBytes(const std::string& Path) {
    std::ifstream in(Path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void WriteFileBytes(const std::string& Path, const std::string& Bytes) {
    std::ofstream out(Path, std::ios::binary);
    out << Bytes;
}

struct ReaderRun {
    int status = -1;
    std::string out;
};

// A shell command under a time-out; what it prints on its standard output.
inline ReaderRun RunReader(const std::string& Command, int TimeoutSeconds = 120) {
    ReaderRun run;
    const std::string line = "timeout " + std::to_string(TimeoutSeconds) + " " + Command;
    FILE* pipe = ::popen(line.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
    const int status = ::pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// The first python interpreter that imports the module, or "" when none does.
inline std::string PythonWithModule(const std::string& Module) {
    for (const char* candidate : {"/usr/bin/python3", "python3"}) {
        const ReaderRun run = RunReader(std::string(candidate) + " -c 'import " + Module + "' >/dev/null 2>&1", 30);
        if (run.status == 0) return candidate;
    }
    return std::string();
}

inline bool ToolOnPath(const std::string& Tool) { return RunReader("sh -c 'command -v " + Tool + "' >/dev/null", 10).status == 0; }
