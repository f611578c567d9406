// The statements of a session other than queries: DML row by row over the undo log, DDL,
// and the dispatch of the transaction statements.
#include "testserver/OraEngine.h"

#include "testserver/OraLexer.h"

#include <algorithm>

namespace {

// Runs the text of one statement for a session: Run splits it into words and sends it on to the
// DML, DDL, settings or transaction code. An INSERT computes its rows through a query, and an
// UPDATE or DELETE becomes a query for rowids and new values before any row is touched. Each
// changed row leaves an undo entry and a row lock in the session, which savepoints, rollback and
// commit later work from. RunDml notes the length of the undo log first, so that a statement
// failing halfway can be played back.
[[noreturn]] void RaiseAt(int code, size_t position) {
    try {
        RaiseOra(code);
    } catch (EOraServerError& e) {
        e.SetPosition(position);
        throw;
    }
}

// The index returned is also the place of the column's value in a row vector. Names are compared
// exactly, so the case must already match the definition.
size_t ColumnIndex(const TableInfo& table, const std::string& name, size_t position) {
    for (size_t k = 0; k < table.def.columns.size(); ++k)
        if (table.def.columns[k].name == name) return k;
    try {
        RaiseInvalidIdentifier("\"" + name + "\"");
    } catch (EOraServerError& e) {
        // The exception is caught by reference and rethrown with a bare throw, so its type and
        // code survive and only the position is added.
        e.SetPosition(position);
        throw;
    }
}

// The qualifier ties the rowid to one table of the FROM list, which matters when LockForUpdate
// asks for several at once.
ExprPtr RowidColumn(const std::string& qualifier) {
    auto e = std::make_unique<Expr>();
    e->kind = ExprKind::Column;
    e->text = "ROWID";
    e->qualifier = qualifier;
    return e;
}

SelectItem ItemOf(ExprPtr e) {
    SelectItem item;
    item.expr = std::move(e);
    item.sourceText = "X";
    return item;
}

// SELECT items FROM DUAL: the values an INSERT ... VALUES computes.
SelectStatement OverDual(std::vector<ExprPtr> values) {
    SelectStatement s;
    for (ExprPtr& v : values) s.items.push_back(ItemOf(std::move(v)));
    TableRef dual;
    dual.table = "DUAL";
    s.from.push_back(dual);
    return s;
}

// The End token is left out, so the size counts real words only; Run compares it exactly to refuse
// trailing text.
std::vector<std::string> StatementWords(const std::string& sql) {
    std::vector<std::string> words;
    for (const Token& t : TokenizeSql(sql))
        if (t.kind != TokenKind::End) words.push_back(t.text);
    return words;
}

}  // namespace

// AlterSession writes through the entry it finds here without testing for a miss, so every NLS
// name it accepts must stay in this list.
OraServerSession::OraServerSession(OraEngine& engine)
    : engine_(engine),
      id_(engine.NewSessionId()),
      nls_{{"NLS_LANGUAGE", "AMERICAN"},
           {"NLS_TERRITORY", "AMERICA"},
           {"NLS_CURRENCY", "$"},
           {"NLS_ISO_CURRENCY", "AMERICA"},
           {"NLS_NUMERIC_CHARACTERS", ".,"},
           {"NLS_CALENDAR", "GREGORIAN"},
           {"NLS_DATE_FORMAT", std::string(kDefaultDateModel)},
           {"NLS_DATE_LANGUAGE", "AMERICAN"},
           {"NLS_SORT", "BINARY"},
           {"NLS_TIME_FORMAT", "HH.MI.SSXFF AM"},
           {"NLS_TIMESTAMP_FORMAT", "DD-MON-RR HH.MI.SSXFF AM"},
           {"NLS_TIME_TZ_FORMAT", "HH.MI.SSXFF AM TZR"},
           {"NLS_TIMESTAMP_TZ_FORMAT", "DD-MON-RR HH.MI.SSXFF AM TZR"},
           {"NLS_DUAL_CURRENCY", "$"},
           {"NLS_COMP", "BINARY"},
           {"NLS_LENGTH_SEMANTICS", "BYTE"},
           {"NLS_NCHAR_CONV_EXCP", "FALSE"}} {}

// A session destroyed without a logoff loses its open work. Exceptions stop here because one
// leaving a destructor would end the program.
OraServerSession::~OraServerSession() {
    try {
        Rollback();
    } catch (...) {
    }
}

// Unlike destruction, a logoff keeps the open work. The commit empties the undo log, so the
// destructor's rollback then finds nothing to take back.
void OraServerSession::Logoff() {
    if (LoggedOn()) Commit();
    user_.clear();
}

OraStatementResult OraServerSession::Run(const std::string& sql, const OraBinds& binds) {
    if (!LoggedOn()) RaiseOra(kOraNotLoggedOn);
    // Lives until Run returns, so it spans whichever branch is taken, early returns included.
    OraActiveSessionScope active(engine_, this);
    std::vector<std::string> words = StatementWords(sql);
    // Reading past the last word gives an empty string, so the tests below need no length check of
    // their own.
    auto word = [&](size_t k) { return k < words.size() ? words[k] : std::string(); };
    const std::string first = word(0);
    OraStatementResult result;
    if (first == "INSERT" || first == "UPDATE" || first == "DELETE") return RunDml(sql, binds);
    if (first == "CREATE" || first == "DROP") return RunDdl(sql);
    if (first == "ALTER" && word(1) == "SESSION") {
        AlterSession(sql);
        result.commandType = kCommandAlterSession;
        return result;
    }
    if (first == "COMMIT") {
        // The whole text is checked before anything is committed: COMMIT and COMMIT WORK pass,
        // COMMIT NOW is refused and leaves the transaction open.
        if (words.size() > 2 || (words.size() == 2 && word(1) != "WORK")) RaiseOra(kOraNotProperlyEnded);
        Commit();
        result.commandType = kCommandCommit;
    } else if (first == "ROLLBACK") {
        size_t k = word(1) == "WORK" ? 2 : 1;
        if (word(k) == "TO") {
            if (word(k + 1) == "SAVEPOINT") ++k;
            // For ROLLBACK WORK TO SAVEPOINT A, k starts at 2 on TO and moves to 3 on SAVEPOINT; 3
            // + 2 equals the five words, and word 4 is the name. A missing name or an extra word
            // breaks the equality.
            if (k + 2 != words.size()) RaiseOra(kOraNotProperlyEnded);
            RollbackToSavepoint(word(k + 1));
        } else {
            if (k != words.size()) RaiseOra(kOraNotProperlyEnded);
            Rollback();
        }
        result.commandType = kCommandRollback;
    } else if (first == "SAVEPOINT") {
        if (words.size() != 2) RaiseOra(kOraNotProperlyEnded);
        Savepoint(word(1));
        result.commandType = kCommandSavepoint;
    } else if (first == "SET" && word(1) == "TRANSACTION") {
        SetTransaction();
        result.commandType = kCommandSetTransaction;
    } else if (first == "SELECT" || first == "WITH") {
        RaiseOra(kOraInvalidSql);
    } else {
        ParseSelect(sql);  // refuses with the error the statement deserves
        // Reached only when the text parses as a query after all.
        RaiseOra(kOraInvalidSql);
    }
    return result;
}

const TableInfo& OraServerSession::TargetTable(const TableRef& ref) const {
    if (ref.subquery) RaiseUnimplemented("DML on a query");
    const TableInfo* table = engine_.FindTable(ref.schema.empty() ? schema_ : ref.schema, ref.table);
    // The session's current schema is searched first, so a table there hides a dictionary table of
    // the same name. A name with a schema gets no such second try.
    if (!table && ref.schema.empty()) table = engine_.FindTable(kDictionarySchema, ref.table);
    if (!table) RaiseAt(kOraTableNotFound, ref.begin);
    if (table->view) RaiseOra(kOraInsufficientPrivileges);
    return *table;
}

OraStatementResult OraServerSession::RunDml(const std::string& sql, const OraBinds& binds) {
    // Parsed outside the try block, since a syntax error has changed nothing that needs undoing.
    DmlStatement d = ParseDml(sql);
    // A statement that fails takes back what it changed and nothing more.
    const size_t mark = undo_.size();
    const bool wasInTransaction = inTransaction_;
    try {
        return d.kind == DmlKind::Insert ? Insert(d, binds) : Change(d, binds);
    } catch (...) {
        // With three entries in the log before the statement and two added by it, mark is 3: the
        // two newest are played back and the three older ones stay.
        UndoTo(mark);
        // Undoing does not release row locks. An INSERT refused for its value count holds none, so
        // a transaction it opened is closed again; an UPDATE that fails on its second row keeps
        // its locks, and the transaction stays open with them.
        if (!wasInTransaction && undo_.empty() && locks_.empty()) EndTransaction();
        throw;
    }
}

// The default is kept as text and run as a query without binds. Insert calls this for each row, so
// the expression is computed afresh every time.
OraValue OraServerSession::DefaultValue(const ColumnDef& column) {
    if (column.defaultText.empty()) return {};
    auto cursor = OpenQuery(ParseSelect("SELECT " + column.defaultText + " FROM DUAL"), {}, false);
    return cursor->Next() ? cursor->Value(size_t(0)) : OraValue();
}

OraStatementResult OraServerSession::Insert(DmlStatement& d, const OraBinds& binds) {
    const TableInfo& table = TargetTable(d.table);
    // Maps each source column to its table column. For a table A, B, C and the list (C, A) this is
    // {2, 0}, and B is left to its default.
    std::vector<size_t> targets;
    if (d.columns.empty()) {
        for (size_t k = 0; k < table.def.columns.size(); ++k) targets.push_back(k);
    } else {
        for (size_t k = 0; k < d.columns.size(); ++k) {
            size_t index = ColumnIndex(table, d.columns[k], d.columnOffsets[k]);
            if (std::find(targets.begin(), targets.end(), index) != targets.end()) RaiseAt(957, d.columnOffsets[k]);
            targets.push_back(index);
        }
    }
    const size_t given = d.query ? d.query->items.size() : d.values.size();
    // A star is one item but may stand for many columns, so its count can only be checked once the
    // query is open.
    bool starQuery = d.query && std::any_of(d.query->items.begin(), d.query->items.end(),
                                            [](const SelectItem& item) { return item.star; });
    if (!starQuery && given < targets.size()) RaiseOra(kOraNotEnoughValues);
    if (!starQuery && given > targets.size()) RaiseOra(kOraTooManyValues);
    // The query or the value list is moved out of the statement here, so anything needed from it,
    // such as the item count, has to be taken earlier.
    auto source = d.query ? OpenQuery(std::move(*d.query), binds, false) : OpenQuery(OverDual(std::move(d.values)), binds, false);
    if (source->Columns().size() != targets.size())
        RaiseOra(source->Columns().size() < targets.size() ? kOraNotEnoughValues : kOraTooManyValues);
    // All rows are read and the query closed before the first insert, so INSERT INTO T SELECT from
    // T does not meet its own new rows.
    std::vector<std::vector<OraValue>> rows = source->FetchAll();
    source.reset();

    OraStatementResult result;
    result.commandType = kCommandInsert;
    for (const std::vector<OraValue>& values : rows) {
        std::vector<OraValue> row(table.def.columns.size());
        // Tells a column given as NULL from one not given: the first stays NULL, the second takes
        // its default.
        std::vector<bool> set(row.size(), false);
        for (size_t k = 0; k < targets.size(); ++k) {
            row[targets[k]] = values[k];
            set[targets[k]] = true;
        }
        for (size_t k = 0; k < row.size(); ++k)
            if (!set[k]) row[k] = DefaultValue(table.def.columns[k]);
        row = engine_.ConvertRow(table, row, false);
        // Checked after conversion, on the values that will be stored. The new row has no rowid
        // yet, so 0 stands where Change passes the rowid of its row.
        engine_.CheckUnique(table, row, 0);
        Int64 rowid = engine_.InsertRow(table, row);
        // Recorded straight after the insert, so that a failure in Lock or in a later row still
        // takes this one out. Undoing an insert needs only the rowid, hence the empty row.
        Record({UndoEntry::Inserted, table.schema, table.def.name, rowid, {}});
        Lock(table, rowid);
        // Overwritten on each pass, so the result carries the rowid of the last row.
        result.rowid = OraRowid::Of(table.objectId, rowid);
        ++result.rowCount;
    }
    return result;
}

// Turns the statement into a query of ROWID plus one item for each assignment. UPDATE T SET A = B,
// B = A becomes SELECT ROWID, B, A FROM T, so both right sides see the old values and the columns
// swap.
OraStatementResult OraServerSession::Change(DmlStatement& d, const OraBinds& binds) {
    const TableInfo& table = TargetTable(d.table);
    const std::string alias = d.table.alias.empty() ? d.table.table : d.table.alias;
    std::vector<size_t> targets;
    SelectStatement pick;
    pick.items.push_back(ItemOf(RowidColumn(alias)));
    for (Assignment& a : d.assignments) {
        size_t index = ColumnIndex(table, a.column, a.begin);
        if (std::find(targets.begin(), targets.end(), index) != targets.end()) RaiseAt(957, a.begin);
        targets.push_back(index);
        pick.items.push_back(ItemOf(std::move(a.value)));
    }
    pick.from.push_back(d.table);
    pick.where = std::move(d.where);
    // Every row is picked before the first changes, so a change never feeds the WHERE.
    std::vector<std::vector<OraValue>> picked = OpenQuery(std::move(pick), binds, false)->FetchAll();

    OraStatementResult result;
    result.commandType = d.kind == DmlKind::Update ? kCommandUpdate : kCommandDelete;
    for (const std::vector<OraValue>& p : picked) {
        Int64 rowid = ParseRowid(p[0].AsString()).SqliteRowid();
        // Locked before it is read, so the image kept for undo is the row as it stands under the
        // lock.
        Lock(table, rowid);
        std::vector<OraValue> before = engine_.ReadRow(table, rowid);
        if (d.kind == DmlKind::Delete) {
            engine_.DeleteRow(table, rowid);
            // The full old row and its rowid are kept, because UndoTo inserts the row again under
            // the same rowid.
            Record({UndoEntry::Deleted, table.schema, table.def.name, rowid, std::move(before)});
        } else {
            std::vector<OraValue> after = before;
            // Item 0 of the picked row is the rowid, so new values start at 1: with targets {2,
            // 0}, p[1] goes to column 2 and p[2] to column 0.
            for (size_t k = 0; k < targets.size(); ++k) after[targets[k]] = p[k + 1];
            after = engine_.ConvertRow(table, after, true);
            engine_.CheckUnique(table, after, rowid);
            engine_.UpdateRow(table, rowid, after);
            Record({UndoEntry::Updated, table.schema, table.def.name, rowid, std::move(before)});
        }
        result.rowid = OraRowid::Of(table.objectId, rowid);
        ++result.rowCount;
    }
    return result;
}

OraStatementResult OraServerSession::RunDdl(const std::string& sql) {
    // Parsed before the commit, so DDL with a syntax error leaves the open transaction alone.
    DdlStatement d = ParseDdl(sql);
    // DDL ends the transaction before it runs, as on the server.
    Commit();
    const std::string schema = d.schema.empty() ? schema_ : d.schema;
    // From here on the earlier work is already committed, and an error raised now does not bring
    // the transaction back.
    if (!engine_.HasSchema(schema)) RaiseOra(1918, "user '" + schema + "' does not exist");
    OraStatementResult result;
    switch (d.kind) {
        case DdlKind::CreateTable:
            // Each default is opened as a query and dropped unread, so one that cannot be opened
            // is refused before the table exists.
            for (ColumnDef& c : d.table.columns)
                if (!c.defaultText.empty()) OpenQuery(ParseSelect("SELECT " + c.defaultText + " FROM DUAL"), {}, false);
            engine_.CreateTable(schema, d.table);
            result.commandType = kCommandCreateTable;
            break;
        case DdlKind::CreateSequence:
            engine_.CreateSequence(schema, d.name, d.start, d.increment);
            result.commandType = kCommandCreateSequence;
            break;
        case DdlKind::CreateIndex:
            engine_.CreateIndex(schema, d.onTable, d.indexColumns, d.name);
            result.commandType = kCommandCreateIndex;
            break;
        case DdlKind::DropTable:
            // The commit above has released this session's own locks, so only those of other
            // sessions can stand in the way.
            engine_.CheckNotHeldByOthers(id_, schema, d.name);
            engine_.DropTable(schema, d.name);
            result.commandType = kCommandDropTable;
            break;
        case DdlKind::DropSequence:
            engine_.DropSequence(schema, d.name);
            result.commandType = kCommandDropSequence;
            break;
        case DdlKind::DropIndex:
            engine_.DropIndex(schema, d.name);
            result.commandType = kCommandDropIndex;
            break;
    }
    return result;
}

// The rows of every table the query reads are locked before any is returned; when one is
// held by another session nothing is locked.
void OraServerSession::LockForUpdate(const std::string& sql, const OraBinds& binds) {
    SelectStatement pick = ParseSelect(sql);
    // Each result row must lead back to single table rows through their rowids, which merged or
    // grouped rows cannot do.
    if (!pick.compound.empty() || pick.distinct || !pick.groupBy.empty() || pick.having)
        RaiseOra(1786, "FOR UPDATE of this query expression is not allowed");
    std::vector<const TableInfo*> tables;
    pick.items.clear();
    pick.distinct = false;
    pick.orderBy.clear();
    for (const TableRef& ref : pick.from) {
        if (ref.subquery) RaiseUnimplemented("FOR UPDATE of a query in FROM");
        bool dual = ref.table == "DUAL" && (ref.schema.empty() || ref.schema == "SYS");
        // DUAL adds neither a table nor an item, which keeps the two lists parallel: for FROM T,
        // DUAL, U, row[1] is the rowid of U and tables[1] is U.
        if (dual) continue;
        tables.push_back(&TargetTable(ref));
        pick.items.push_back(ItemOf(RowidColumn(ref.alias.empty() ? ref.table : ref.alias)));
    }
    if (tables.empty()) return;
    std::vector<std::vector<OraValue>> rows = OpenQuery(std::move(pick), binds, false)->FetchAll();
    std::vector<std::pair<const TableInfo*, Int64>> wanted;
    // A rowid can be null where an outer join found no partner; there is no row to lock then.
    for (const auto& row : rows)
        for (size_t k = 0; k < tables.size(); ++k)
            if (!row[k].IsNull()) wanted.emplace_back(tables[k], ParseRowid(row[k].AsString()).SqliteRowid());
    std::set<std::pair<Cardinal, Int64>> before = locks_;
    try {
        for (const auto& [table, rowid] : wanted) Lock(*table, rowid);
    } catch (...) {
        // Only the locks gained in this call are released. If the session held rows 1 and 2 and
        // had reached 3 and 4, then 3 and 4 go, and 1 and 2 stay for the statements that took
        // them.
        std::set<std::pair<Cardinal, Int64>> added;
        std::set_difference(locks_.begin(), locks_.end(), before.begin(), before.end(), std::inserter(added, added.end()));
        engine_.ReleaseLocks(id_, added);
        locks_ = before;
        throw;
    }
}

void OraServerSession::Lock(const TableInfo& table, Int64 rowid) {
    // The engine is asked first, so when it raises, the session's set does not claim a lock it
    // never got.
    engine_.LockRow(id_, table.objectId, rowid);
    locks_.insert({table.objectId, rowid});
    inTransaction_ = true;
}
