// oralistener: the stand-in server as a program.
//
//   oralistener [--port N] [--data DIR] [--sid SID] [--version TEXT] [--ttc 6|5|4]
//               [--charset WE8MSWIN1252|AL32UTF8] [--user NAME/PASSWORD]... [--expiring NAME]...
//
// The port it listens on (0 picks a free one) is the first line it prints. The data folder
// holds one SQLite file per schema and a users file; an empty or missing folder gets the
// generated sample schemas first. Users given with --user are added as empty schemas.
// It serves until it receives SIGINT or SIGTERM.
#include "testserver/OraListener.h"
#include "testserver/SampleErp.h"

#include "testserver/OraWireCharset.h"

#include <sqlite3.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include <poll.h>

namespace fs = std::filesystem;

namespace {

volatile std::sig_atomic_t stopRequested = 0;
void OnSignal(int) { stopRequested = 1; }

constexpr const char* kUsersFile = "users.txt";

// Writes each schema of a fresh sample into its own file and lists the users with their
// passwords, so later starts attach the same data.
void GenerateInto(const fs::path& folder) {
    fs::create_directories(folder);
    OraEngine engine;
    GenerateSampleErp(engine, {});
    std::ofstream users(folder / kUsersFile);
    for (const std::string& schema : engine.SchemaNames()) {
        std::string password;
        engine.FindPassword(schema, password);
        std::string file = (folder / (schema + ".db")).string();
        std::string sql = "VACUUM \"" + schema + "\" INTO '" + file + "'";
        char* error = nullptr;
        if (sqlite3_exec(engine.Handle(), sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            std::string message = error ? error : "unknown";
            sqlite3_free(error);
            throw std::runtime_error("cannot write " + file + ": " + message);
        }
        users << schema << ' ' << password << '\n';
    }
}

void LoadFrom(const fs::path& folder, OraEngine& engine) {
    std::ifstream users(folder / kUsersFile);
    std::string line;
    while (std::getline(users, line)) {
        std::istringstream fields(line);
        std::string schema, password;
        if (!(fields >> schema >> password)) continue;
        fs::path file = folder / (schema + ".db");
        engine.CreateSchema(schema, password, fs::exists(file) ? file.string() : std::string());
    }
}

int Usage() {
    std::cerr << "usage: oralistener [--port N] [--data DIR] [--sid SID] [--version TEXT] [--ttc 6|5|4]\n"
                 "                   [--charset NAME] [--user NAME/PASSWORD]... [--expiring NAME]...\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    int port = 0;
    fs::path data;
    OraServerOptions options;
    std::vector<std::pair<std::string, std::string>> extraUsers;
    for (int k = 1; k < argc; ++k) {
        std::string arg = argv[k];
        if (k + 1 >= argc) return Usage();
        std::string value = argv[++k];
        try {
            if (arg == "--port") port = std::stoi(value);
            else if (arg == "--data") data = value;
            else if (arg == "--sid") options.sid = value;
            else if (arg == "--version") options.versionText = value;
            else if (arg == "--ttc") options.ttcVersion = std::stoi(value);
            else if (arg == "--charset") {
                options.charsetId = OraWireCharsetOfName(value);
                if (options.charsetId < 0) return Usage();
            }
            else if (arg == "--expiring") options.expiringUsers.insert(value);
            else if (arg == "--user") {
                size_t slash = value.find('/');
                if (slash == std::string::npos) return Usage();
                extraUsers.emplace_back(value.substr(0, slash), value.substr(slash + 1));
            } else
                return Usage();
        } catch (const std::exception&) {
            return Usage();
        }
    }
    if (options.ttcVersion < 4 || options.ttcVersion > 6 || port < 0 || port > 65535) return Usage();
    try {
        OraEngine engine;
        if (!data.empty()) {
            if (!fs::exists(data) || fs::is_empty(data)) GenerateInto(data);
            LoadFrom(data, engine);
        } else {
            GenerateSampleErp(engine, {});
        }
        for (const auto& [user, password] : extraUsers)
            if (!engine.HasSchema(user)) engine.CreateSchema(user, password);
        // The handlers go in before the port is printed: whoever reads the port may stop the
        // program at once, and a signal before them would end it without stopping the listener.
        std::signal(SIGINT, OnSignal);
        std::signal(SIGTERM, OnSignal);
        options.recordStatements = false;  // it serves for as long as it is left running
        OraListener listener(engine, options);
        listener.Start(port);
        std::printf("%d\n", listener.Port());
        std::fflush(stdout);
        while (!stopRequested) ::poll(nullptr, 0, 200);
        listener.Stop();
    } catch (const std::exception& e) {
        std::cerr << "oralistener: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
