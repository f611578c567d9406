// The component-suite fixture over the SQLite test driver.
#include "tests/support/DAComponentFixture.h"

#include "dataaccess/framework/REZevivoConnection.h"
#include "dataaccess/framework/REZevivoDataSet.h"
#include "dataaccess/framework/REZevivoTransaction.h"
#include "dataaccess/framework/REZevivoUtils.h"
#include "platform/rtl/CodePage.h"
#include "tests/support/TestDAComponents.h"

#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <string>

// Creates a command of the class the connection names, so the same code serves every driver, and
// binds it to the driver objects behind the components. The statement therefore runs in the
// connection's own session and transaction, unlike ExecRaw, which opens a separate session. The
// command is freed on return, also when Execute throws.
void TDAComponentFixture::ExecThrough(TCustomDAConnection* Connection, const String& SQL) {
    std::unique_ptr<TCRCommand, TFreeDeleter> command(Connection->GetICommandClass()->Create<TCRCommand>());
    command->SetConnection(TREZevivoUtils::GetIConnection(Connection));
    command->SetTransaction(TREZevivoUtils::GetITransaction(Connection->UsedTransaction()));
    command->SetSQL(SQL);
    command->Execute(1);
}

namespace {

// Each server is a database file, and its path is the key by which TSQLiteServer knows it. The
// switches and counters are reached through static calls with that path, not kept in this object,
// so both paths are reset at construction and again at destruction.
class TSQLiteComponentFixture : public TDAComponentFixture {
public:
    TSQLiteComponentFixture() {
        // mkdtemp overwrites the X characters in place, so it needs a writable buffer, and it
        // returns a pointer into that buffer. FFolder copies the name before pattern goes out of
        // scope.
        std::string pattern = (std::filesystem::temp_directory_path() / "qv-dacomp-XXXXXX").string();
        const char* dir = mkdtemp(pattern.data());
        if (!dir) throw Exception(u"Cannot create a temporary folder");
        FFolder = dir;
        for (Integer i = 0; i < 2; ++i) {
            FPaths[i] = Utf8ToString((FFolder / ("server" + std::to_string(i) + ".db")).string());
            TSQLiteServer::Reset(FPaths[i]);
        }
        FMonitorOwner = std::make_unique<TComponent>(nullptr);
        FMonitor = new TTestSQLMonitor(FMonitorOwner.get());
    }

    ~TSQLiteComponentFixture() override {
        // The monitor goes with its owner, before the servers are reset and their files deleted.
        FMonitorOwner.reset();
        for (const String& path : FPaths) TSQLiteServer::Reset(path);
        // With an error code a failed delete is reported instead of thrown; an exception leaving a
        // destructor would end the test program.
        std::error_code ignored;
        std::filesystem::remove_all(FFolder, ignored);
    }

    TCustomDAConnection* CreateConnection(TComponent* Owner, Integer Server) override {
        auto* connection = new TTestDAConnection(Owner);
        connection->SetLoginPrompt(false);
        connection->SetUsername(u"user");
        connection->SetPassword(u"secret");
        connection->SetServer(Path(Server));
        return connection;
    }

    TDATransaction* CreateTransaction(TComponent* Owner) override { return new TTestDATransaction(Owner); }

    std::vector<String> MonitorEvents() override { return FMonitor->Events(); }
    void ClearMonitorEvents() override { FMonitor->ClearEvents(); }
    std::vector<String> MonitorStatements() override { return FMonitor->Statements(); }

    void ExecRaw(const String& SQL, Integer Server) override {
        sqlite3* db = Open(Server);
        char* message = nullptr;
        const int rc = sqlite3_exec(db, StringToUtf8(SQL).c_str(), nullptr, nullptr, &message);
        // The message is copied before SQLite frees it, and the result code is judged only after
        // the handle is closed, so the throw leaks nothing.
        const String text = message ? Utf8ToString(message) : String();
        sqlite3_free(message);
        sqlite3_close_v2(db);
        if (rc != SQLITE_OK) throw Exception(u"Setup failed: " + text);
    }

    // Reads through a session of its own, so it sees what the components have committed, not
    // changes still pending in their transactions.
    Variant QueryRaw(const String& SQL, Integer Server) override {
        sqlite3* db = Open(Server);
        sqlite3_stmt* stmt = nullptr;
        Variant result = Null();
        if (sqlite3_prepare_v2(db, StringToUtf8(SQL).c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW) {
            // SQLite types the value, not the column: a stored integer 42 comes back as Int64, 1.5
            // as a double, and text as a string. The string is copied into result because the
            // column pointer dies with the statement.
            switch (sqlite3_column_type(stmt, 0)) {
                case SQLITE_NULL: break;
                case SQLITE_INTEGER: result = Int64(sqlite3_column_int64(stmt, 0)); break;
                case SQLITE_FLOAT: result = sqlite3_column_double(stmt, 0); break;
                default: result = Utf8ToString(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
            }
        }
        // The error text belongs to the connection, so it is taken before the statement is
        // finalized and the handle closed.
        const String error = Utf8ToString(sqlite3_errmsg(db));
        // A null statement means that nothing was compiled. A query that compiles but finds no row
        // does not throw and leaves result Null.
        const bool failed = stmt == nullptr;
        sqlite3_finalize(stmt);
        sqlite3_close_v2(db);
        if (failed) throw Exception(u"Query failed: " + error);
        return result;
    }

    void BreakSessions(Integer Server) override { TSQLiteServer::BreakSessions(Path(Server)); }
    void StopServer(Integer Server) override { TSQLiteServer::Stop(Path(Server)); }
    void StartServer(Integer Server) override { TSQLiteServer::Start(Path(Server)); }
    void RefuseConnects(Integer Count, Integer Server) override { TSQLiteServer::RefuseConnects(Path(Server), Count); }
    void RejectPassword(const String& Password, Integer Server) override {
        TSQLiteServer::RejectPassword(Path(Server), Password);
    }
    Integer ConnectAttemptCount(Integer Server) override { return TSQLiteServer::ConnectAttemptCount(Path(Server)); }
    Integer ConnectCount(Integer Server) override { return TSQLiteServer::ConnectCount(Path(Server)); }
    Integer StatementCount(Integer Server) override { return TSQLiteServer::StatementCount(Path(Server)); }
    Integer FetchCount(Integer Server) override { return TSQLiteServer::FetchCount(Path(Server)); }
    void SetReportExecuting(bool Value, Integer Server) override {
        TSQLiteServer::SetReportExecuting(Path(Server), Value);
    }
    void SetNonBlocking(bool Value, Integer Server) override { TSQLiteServer::SetNonBlocking(Path(Server), Value); }
    void SetNoSavepoints(bool Value, Integer Server) override { TSQLiteServer::SetNoSavepoints(Path(Server), Value); }
    std::mutex& ExecutionGate(Integer Server) override { return TSQLiteServer::ExecutionGate(Path(Server)); }
    TCustomDADataSet* CreateDataSet(TComponent* Owner) override { return new TTestDADataSet(Owner); }

private:
    // Server 1 selects the second file and any other value the first, so the index stays within
    // the two paths.
    const String& Path(Integer Server) const { return FPaths[Server == 1 ? 1 : 0]; }

    sqlite3* Open(Integer Server) {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(StringToUtf8(Path(Server)).c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                            nullptr) != SQLITE_OK) {
            // SQLite usually hands back a handle even when opening fails, and it has to be closed
            // to release it; closing a null handle does nothing.
            sqlite3_close_v2(db);
            throw Exception(u"Cannot open the test database");
        }
        return db;
    }

    std::filesystem::path FFolder;
    String FPaths[2];
    std::unique_ptr<TComponent> FMonitorOwner;
    // Owned by FMonitorOwner, so it must not be deleted on its own.
    TTestSQLMonitor* FMonitor = nullptr;
};

}  // namespace

std::unique_ptr<TDAComponentFixture> MakeSQLiteFixture() { return std::make_unique<TSQLiteComponentFixture>(); }
