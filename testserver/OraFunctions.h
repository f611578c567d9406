#pragma once
// The SQL functions the translated statements call in SQLite: Oracle's arithmetic,
// conversions and text functions over the stand-in's value representation.

#include "testserver/OraValue.h"

#include <exception>

struct sqlite3;
struct sqlite3_value;
struct sqlite3_context;

void RegisterOraFunctions(sqlite3* db);

// The representation of values inside SQLite: NUMBER as an INTEGER scaled by 10^6, DATE as
// a REAL of seconds since 1970, VARCHAR2 as non-empty TEXT.
OraValue ValueFromSqlite(sqlite3_value* value);
// The same into a value, whose room a text takes again.
void ReadSqliteValue(sqlite3_value* value, OraValue& into);
void ResultToSqlite(sqlite3_context* context, const OraValue& value);

// Sets the exception being handled as the function's error: a server error as it stands,
// any other as ORA-00600. Only within a catch block.
void ResultCurrentError(sqlite3_context* context);
// Runs a function's body and reports what it raises as the function's error, so that no
// exception crosses SQLite.
template <typename Body>
void GuardedSqlCall(sqlite3_context* context, Body body) {
    try {
        body();
    } catch (const std::exception&) {
        ResultCurrentError(context);
    }
}
