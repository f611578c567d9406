#pragma once
// The SQL functions through which translated statements order, compare and aggregate NUMBER
// values. SQLite knows only the scaled form (an INTEGER); a wide value is a tagged BLOB that it
// would sort after every scaled one and could not add up. These functions take both forms:
//   ora_compare(a, b)        -1, 0 or 1; NULL when either is NULL
//   ora_between(x, lo, hi)   x >= lo AND x <= hi with the server's NULL logic
//   ora_sort_whole(x), ora_sort_rest(x)  the two keys a wide value sorts by among the
//                            scaled ones (ORDER BY sorts scaled values as they are)
//   ora_sum, ora_min, ora_max  the aggregates, exact over both forms
// The scaled form takes a path without allocation, so amounts cost little more than SQLite's
// own operators.

#include "testserver/OraValue.h"

#include <cstddef>

struct sqlite3;

void RegisterOraNumberFunctions(sqlite3* db);

// The longest key: a sign class, two bytes of exponent, 38 digits and an end mark.
inline constexpr size_t kOraNumberKeyMax = 42;
// Writes the ordering key of n into out and answers its length.
size_t OraNumberKey(const OraNumber& n, unsigned char (&out)[kOraNumberKeyMax]);
