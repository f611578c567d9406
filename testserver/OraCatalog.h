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

class CatalogView {
public:
    virtual ~CatalogView() = default;
    // Null when the schema or the table does not exist.
    virtual const TableInfo* FindTable(const std::string& schema, const std::string& table) const = 0;
    virtual bool HasSequence(const std::string& schema, const std::string& name) const = 0;
    // The rows of a view as of now.
    virtual std::vector<std::vector<OraValue>> ViewRows(const TableInfo& view) const = 0;
};
