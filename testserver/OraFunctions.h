#pragma once
// The SQL functions the translated statements call in SQLite: Oracle's arithmetic,
// conversions and text functions over the stand-in's value representation.

#include "testserver/OraValue.h"

struct sqlite3;
struct sqlite3_value;
struct sqlite3_context;

void RegisterOraFunctions(sqlite3* db);

// The representation of values inside SQLite: NUMBER as an INTEGER scaled by 10^6, DATE as
// a REAL of seconds since 1970, VARCHAR2 as non-empty TEXT.
OraValue ValueFromSqlite(sqlite3_value* value);
void ResultToSqlite(sqlite3_context* context, const OraValue& value);
