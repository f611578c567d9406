#pragma once
// Statement kinds shared by the generator, the updater and the update-SQL component.
//
// Clause rewriting: splices WHERE and ORDER BY into a SELECT with the driver's lexer, without a
// full parse. ParserClass is a TSQLParser descendant. A text without SELECT comes back as it
// was (GetOrderByClause answers empty text). Only the top level of the first SELECT counts:
// WHERE and ORDER BY inside parentheses belong to subqueries.

#include "platform/db/DB.h"
#include "platform/rtl/Types.h"

enum TStatementType {
    stQuery,
    stInsert,
    stUpdate,
    stDelete,
    stLock,
    stRefresh,
    stCustom,
    stRefreshQuick,
    stRefreshCheckDeleted,
    stBatchUpdate
};
using TStatementTypes = TSet<TStatementType, 16>;

// Adds Condition to the WHERE of the statement (the old condition is put in parentheses and
// joined with AND), or adds a WHERE. A blank Condition changes nothing. OmitComment is the
// lexer's comment setting during the scan.
String AddWhereCondition(const String& SQL, const String& Condition, TClass ParserClass, bool OmitComment = true);
// Replaces the WHERE condition; an empty Condition removes the WHERE clause.
String SetWhereCondition(const String& SQL, const String& Condition, TClass ParserClass);
// Replaces the ORDER BY list (";" in Fields stands for ","); empty Fields remove the clause.
String SetOrderByClause(const String& SQL, const String& Fields, TClass ParserClass);
// The ORDER BY list, trimmed.
String GetOrderByClause(const String& SQL, TClass ParserClass);
// The FROM list and the WHERE condition, each up to the clause that follows it, trimmed and
// without a comment at its end (text put after it must not fall into the comment); empty
// when the statement has none.
String GetFromClause(const String& SQL, TClass ParserClass);
String GetWhereClause(const String& SQL, TClass ParserClass);
// Whether the rows of the statement are those of its FROM list filtered by its WHERE condition,
// so that a statement of those two clauses reads the same rows: it begins with SELECT, takes
// neither DISTINCT nor UNIQUE, and has no top-level clause but WHERE, ORDER BY and FOR (a
// hierarchy, a grouping, a set operator or a row limit changes which rows come out). A WITH
// query, one in parentheses and any other statement answer false.
bool RowsComeFromFromAndWhere(const String& SQL, TClass ParserClass);
// Modify, insert and delete; any other value fails an assertion.
TStatementType UpdateKindToStatementType(TUpdateKind UpdateKind);
