#pragma once
// What the translator needs to know of the tables: their columns and Oracle types.

#include "testserver/OraValue.h"

#include <string>
#include <vector>

struct ColumnDef {
    std::string name;
    OraType type = OraType::Varchar2;
    int size = 0;          // characters of a VARCHAR2/CHAR, digits of a NUMBER (0: unset)
    int scale = 0;         // decimals of a NUMBER
    bool fixedChar = false; // CHAR: blank-padded to its size
    bool notNull = false;
    std::string defaultText{};  // the DEFAULT expression as written; empty when none
};

// A PRIMARY KEY ('P'), UNIQUE ('U') or NOT NULL check ('C') constraint.
struct ConstraintDef {
    std::string name;
    char kind = 'U';
    std::vector<std::string> columns;
    std::string condition{};  // a check's search condition
};

struct TableDef {
    std::string name;
    std::vector<ColumnDef> columns;
    std::vector<ConstraintDef> constraints{};
};

struct TableInfo {
    std::string schema;
    TableDef def;
    // The object number its ROWIDs carry; unique within the engine. 0 for a view.
    Cardinal objectId = 0;
    // A view of the data dictionary: its rows are computed when a statement reads it.
    bool view = false;
    OraDate created;

    const ColumnDef* FindColumn(const std::string& name) const {
        for (const ColumnDef& c : def.columns)
            if (c.name == name) return &c;
        return nullptr;
    }
};

// An argument of a stored procedure as the dictionary lists it. Position 0 is a function's
// result; a PL/SQL table (type 251) is followed by a level-1 row for its element.
struct ProcedureArgument {
    std::string name;        // empty for a result and an element
    int position = 1;
    int level = 0;
    int dataType = 1;        // the server's code: 1 VARCHAR2, 2 NUMBER, 12 DATE, 251 PL/SQL TABLE, 252 BOOLEAN
    int mode = 0;            // 0 IN, 1 OUT, 2 IN/OUT
    std::string defaultText{};  // the DEFAULT expression; empty when none
    int length = 0, precision = 0, scale = 0;
};

// A stored procedure or function, alone or in a package. Overloads of one name share it and
// are numbered from 1; a name that is not overloaded has overload 0.
struct ProcedureDef {
    std::string package;
    std::string name;
    int overload = 0;
    std::vector<ProcedureArgument> arguments;
    // The statements a call runs, in the interpreter's PL/SQL: the arguments are variables
    // by their names, and a function sets the variable RESULT.
    std::string body{};
    // Set by the engine: the procedure's own, or its package's.
    Cardinal objectId = 0;
    OraDate created{};
};

class CatalogView {
public:
    virtual ~CatalogView() = default;
    // Null when the schema or the table does not exist.
    virtual const TableInfo* FindTable(const std::string& schema, const std::string& table) const = 0;
    virtual bool HasSequence(const std::string& schema, const std::string& name) const = 0;
    // The rows of a view as of now.
    virtual std::vector<std::vector<OraValue>> ViewRows(const TableInfo& view) const = 0;
    // A table (quoted, with its schema) that holds a view's rows as of now; empty when the rows
    // must be written into the statement.
    virtual std::string ViewTable(const TableInfo&) const { return {}; }
};
