#pragma once
// The syntax trees of the Oracle statements the stand-in runs (queries, DML and the DDL of
// its own tables), and the parser that builds them. Statements of other kinds and
// constructs outside the supported subset are refused with the server's errors (ORA-00900,
// ORA-03001) instead of being passed on.

#include "testserver/OraCatalog.h"
#include "testserver/OraLexer.h"
#include "testserver/OraValue.h"

#include <memory>
#include <string>
#include <vector>

struct Expr;
using ExprPtr = std::unique_ptr<Expr>;

enum class ExprKind {
    NumberLiteral,  // text: the literal
    StringLiteral,  // text: the value ('' is NULL)
    NullLiteral,
    Column,         // qualifier (may be "SCHEMA.TABLE" or empty), text: column name
    Bind,           // text: bind name
    Sysdate,
    Negate,         // args[0]
    Arithmetic,     // text: + - * /; args[0], args[1]
    Concat,         // args[0] || args[1]
    Compare,        // text: = <> < > <= >=
    And,
    Or,
    Not,
    IsNull,         // negated: IS NOT NULL
    Like,           // args: value, pattern [, escape]
    Between,        // args: value, low, high
    InList,         // args: value, items...
    Function,       // text: name; star for COUNT(*); distinct for aggregates
    Case,           // args: [operand,] (when, then)..., [else]; hasOperand, hasElse
    Systimestamp,
};

struct Expr {
    ExprKind kind;
    std::string text;
    std::string qualifier;
    std::vector<ExprPtr> args;
    bool negated = false;
    bool outerJoin = false;  // a column marked (+)
    bool star = false;
    bool distinct = false;
    bool hasOperand = false;
    bool hasElse = false;
    bool rowid = false;  // the ROWID pseudo-column (set by the translator)
    size_t begin = 0, end = 0;  // source span, for default column names

    // Set by the translator.
    int tableIndex = -1;
    OraType type = OraType::Null;
};

struct SelectItem {
    ExprPtr expr;             // null for a star
    std::string alias;        // empty when none was written
    bool star = false;
    std::string starQualifier;
    std::string sourceText;   // the expression as written
};

struct SelectStatement;

struct TableRef {
    std::string schema;  // empty: the session user's schema
    std::string table;
    std::string alias;   // empty when none was written
    size_t begin = 0;    // offset of the name in the statement text
    std::shared_ptr<SelectStatement> subquery;  // FROM ( SELECT ... ): table is empty
};

struct OrderItem {
    ExprPtr expr;
    bool descending = false;
    int nullsFirst = -1;  // -1 default, 0 NULLS LAST, 1 NULLS FIRST
};

struct SelectStatement {
    bool distinct = false;
    std::vector<SelectItem> items;
    std::vector<TableRef> from;
    ExprPtr where;
    std::vector<ExprPtr> groupBy;
    ExprPtr having;
    std::vector<OrderItem> orderBy;
    bool forUpdate = false;  // FOR UPDATE [OF ...] [NOWAIT | WAIT n]: the rows are locked
    // The branches after the first of a compound query; each kind is SQLite's operator:
    // "UNION ALL", "UNION", "INTERSECT" or "EXCEPT" (Oracle's MINUS). The ORDER BY above then
    // sorts the whole result.
    std::vector<std::pair<std::string, std::unique_ptr<SelectStatement>>> compound;
};

SelectStatement ParseSelect(std::string_view sql);

enum class DmlKind { Insert, Update, Delete };

struct Assignment {
    std::string column;
    ExprPtr value;
    size_t begin = 0;
};

struct DmlStatement {
    DmlKind kind = DmlKind::Insert;
    TableRef table;
    std::vector<std::string> columns;        // INSERT's column list; empty: every column
    std::vector<size_t> columnOffsets;
    std::vector<ExprPtr> values;             // INSERT ... VALUES
    std::unique_ptr<SelectStatement> query;  // INSERT ... SELECT
    std::vector<Assignment> assignments;     // UPDATE ... SET
    ExprPtr where;
};

DmlStatement ParseDml(std::string_view sql);

enum class DdlKind { CreateTable, CreateSequence, CreateIndex, DropTable, DropSequence, DropIndex };

struct DdlStatement {
    DdlKind kind = DdlKind::CreateTable;
    std::string schema;  // empty: the session user's schema
    std::string name;
    TableDef table;      // CREATE TABLE
    Int64 start = 1;     // CREATE SEQUENCE
    Int64 increment = 1;
    std::string onTable;  // CREATE INDEX
    std::vector<std::string> indexColumns;
    bool unique = false;
};

// CREATE TABLE (column types VARCHAR2, CHAR, NUMBER, INTEGER, DATE, RAW, LONG [RAW], BLOB,
// CLOB, NCLOB; NOT NULL, DEFAULT, PRIMARY KEY, UNIQUE), CREATE SEQUENCE, CREATE [UNIQUE]
// INDEX and the DROPs of each.
DdlStatement ParseDdl(std::string_view sql);

bool IsAggregateName(const std::string& name);
