#pragma once
// The peer of the side-by-side benchmarks: SQLite in memory with one table t(id, price, name,
// day), filled in one transaction, and the digest both sides make of the ids they walk, so a
// walk that read other rows or another order than its peer shows.

#include "platform/rtl/Types.h"

#include <sqlite3.h>

#include <stdexcept>
#include <string>
#include <vector>

inline void Digest(UInt64& digest, Integer id) { digest = digest * 1000003u + static_cast<UInt64>(id); }

struct TSqliteTable {
    sqlite3* Db = nullptr;
    TSqliteTable() {
        if (sqlite3_open(":memory:", &Db) != SQLITE_OK) throw std::runtime_error("sqlite3_open");
        Exec("CREATE TABLE t(id INTEGER, price REAL, name TEXT, day REAL)");
    }
    ~TSqliteTable() {
        if (Db) sqlite3_close(Db);
    }
    TSqliteTable(const TSqliteTable&) = delete;
    TSqliteTable& operator=(const TSqliteTable&) = delete;

    void Exec(const char* sql) const {
        if (sqlite3_exec(Db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(Db));
    }
    sqlite3_stmt* Prepare(const char* sql) const {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(Db, sql, -1, &stmt, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(Db));
        return stmt;
    }
    // Every row's Id, Price and Day, and the UTF-8 text textOf gives for it (as SQLite keeps
    // texts), in one transaction.
    template <typename Row, typename TextOf>
    void Fill(const std::vector<Row>& rows, TextOf textOf) const {
        Exec("BEGIN");
        sqlite3_stmt* insert = Prepare("INSERT INTO t VALUES (?, ?, ?, ?)");
        for (const Row& r : rows) {
            const std::string& text = textOf(r);
            sqlite3_bind_int(insert, 1, r.Id);
            sqlite3_bind_double(insert, 2, r.Price);
            sqlite3_bind_text(insert, 3, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
            sqlite3_bind_double(insert, 4, r.Day);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        Exec("COMMIT");
    }
};
