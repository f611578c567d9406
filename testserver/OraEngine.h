#pragma once
// The stand-in server's SQL side: schemas (each an attached SQLite database), their users
// and tables, and sessions that log on and run Oracle-dialect statements with named binds.
// One engine and its sessions are used from one thread at a time.

#include "testserver/OraCatalog.h"
#include "testserver/OraError.h"
#include "testserver/OraValue.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

class OraEngine : public CatalogView {
public:
    OraEngine();
    ~OraEngine() override;
    OraEngine(const OraEngine&) = delete;
    OraEngine& operator=(const OraEngine&) = delete;

    // A schema and its user. With an empty file the schema lives in memory; a file that
    // already holds tables brings them along.
    void CreateSchema(const std::string& name, const std::string& password, const std::string& file = {});
    bool HasSchema(const std::string& name) const;
    std::vector<std::string> SchemaNames() const;

    void CreateTable(const std::string& schema, const TableDef& def);
    // An index for the planner; the statements' answers do not depend on it.
    void CreateIndex(const std::string& schema, const std::string& table, const std::vector<std::string>& columns);
    const TableInfo* FindTable(const std::string& schema, const std::string& table) const override;

    // Runs work inside one transaction (bulk loading).
    void InTransaction(const std::function<void()>& work);

    // The password test of a logon: the client sends passwords upper-cased, so letters
    // a-z compare without case.
    bool CheckLogon(const std::string& user, const std::string& password) const;
    // The password a user was created with (the logon exchange keys its cipher with it);
    // false for an unknown user.
    bool FindPassword(const std::string& user, std::string& password) const;

    sqlite3* Handle() const { return db_; }

private:
    void Exec(const std::string& sql);
    void LoadCatalog(const std::string& schema);

    struct Schema {
        std::string password;
        std::map<std::string, TableInfo> tables;
    };
    sqlite3* db_ = nullptr;
    std::map<std::string, Schema> schemas_;
};

// Appends rows to one table, converting each value to the column's type as the server
// does on insert (text to NUMBER or DATE, blank-padding of CHAR, ORA-12899 for too long).
class OraTableWriter {
public:
    OraTableWriter(OraEngine& engine, const std::string& schema, const std::string& table);
    ~OraTableWriter();
    OraTableWriter(const OraTableWriter&) = delete;
    OraTableWriter& operator=(const OraTableWriter&) = delete;

    void Append(const std::vector<OraValue>& row);

private:
    OraEngine& engine_;
    const TableInfo* table_;
    sqlite3_stmt* insert_ = nullptr;
};

struct OraColumnDesc {
    std::string name;
    OraType type = OraType::Varchar2;
    // What a describe reports: a table column's declared size (characters of text, digits and
    // decimals of a NUMBER); a computed value has none (0 and scale -127 for a number).
    bool computed = true;
    int size = 0;
    int scale = 0;
};

// The rows of an executed query. Fetching may still raise the server's errors (an invalid
// number met in a row, an overflow of a sum).
class OraResultCursor {
public:
    OraResultCursor(sqlite3_stmt* statement, std::vector<OraColumnDesc> columns);
    ~OraResultCursor();
    OraResultCursor(const OraResultCursor&) = delete;
    OraResultCursor& operator=(const OraResultCursor&) = delete;

    const std::vector<OraColumnDesc>& Columns() const { return columns_; }
    // Moves to the next row; false at the end.
    bool Next();
    const OraValue& Value(size_t column) const;
    // The first column of that name (EListError when there is none).
    const OraValue& Value(const std::string& name) const;
    const std::vector<OraValue>& Row() const { return row_; }
    std::vector<std::vector<OraValue>> FetchAll();

private:
    sqlite3_stmt* statement_;
    std::vector<OraColumnDesc> columns_;
    std::vector<OraValue> row_;
    bool done_ = false;
};

// Bind values by name, with or without the colon, in any letter case.
using OraBinds = std::map<std::string, OraValue>;

class OraServerSession {
public:
    explicit OraServerSession(OraEngine& engine) : engine_(engine) {}

    // Raises ORA-01017 unless the user exists and the password matches.
    void Logon(const std::string& user, const std::string& password);
    void Logoff() { user_.clear(); }
    bool LoggedOn() const { return !user_.empty(); }
    const std::string& User() const { return user_; }

    // Runs a query. Binds the statement does not name raise ORA-01036, names it lacks
    // raise ORA-01008.
    std::unique_ptr<OraResultCursor> Execute(const std::string& sql, const OraBinds& binds = {});
    // The columns a query would have, its placeholders taken as NULL; nothing runs.
    std::vector<OraColumnDesc> Describe(const std::string& sql);

private:
    OraEngine& engine_;
    std::string user_;
};
