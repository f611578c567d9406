#pragma once
// Turns an Oracle SELECT into SQLite SQL over the stand-in's value representation: NUMBER
// as an integer scaled by 10^6, DATE as a REAL count of seconds, VARCHAR2 as TEXT with
// the empty string never stored. Names are resolved and type-checked here, so a missing
// table or column, an ungrouped column or an unsupported construct is refused with the
// server's error instead of reaching SQLite, which would accept some of them silently.

#include "testserver/OraCatalog.h"
#include "testserver/OraSyntax.h"

#include <map>
#include <string>
#include <vector>

struct ResultColumn {
    std::string name;
    OraType type = OraType::Varchar2;
    // The table column a plain column reference shows; null for computed values.
    const ColumnDef* source = nullptr;
    bool nullLiteral = false;  // NULL or '': a compound query takes the other branches' type
    bool rowid = false;        // the ROWID pseudo-column
};

struct TranslatedQuery {
    std::string sql;
    // Parameter ?k (1-based) takes the bind named bindOrder[k-1]; kSysdateParameter stands
    // for the statement's SYSDATE.
    std::vector<std::string> bindOrder;
    std::vector<ResultColumn> columns;
};

inline constexpr const char* kSysdateParameter = "#SYSDATE";

// bindTypes holds the type of every bind value the caller supplies (upper-case names
// without the colon); a bind of the statement missing there raises ORA-01008.
TranslatedQuery TranslateSelect(const std::string& sql, const CatalogView& catalog, const std::string& userSchema,
                                const std::map<std::string, OraType>& bindTypes);
// The same for a statement already parsed (the queries behind DML).
TranslatedQuery TranslateSelect(SelectStatement statement, const CatalogView& catalog, const std::string& userSchema,
                                const std::map<std::string, OraType>& bindTypes);
