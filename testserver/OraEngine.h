#pragma once
// The stand-in server's SQL side: schemas (each an attached SQLite database), their users,
// tables and sequences, and sessions that log on and run Oracle-dialect statements with
// named binds. One engine and its sessions are used from one thread at a time.
//
// Transactions: every change is written to SQLite at once and the session keeps an undo
// log, which ROLLBACK and ROLLBACK TO SAVEPOINT play backwards. Rows a session changed or
// selected FOR UPDATE stay locked to it until its transaction ends; another session that
// touches one gets ORA-00054 at once and never waits. Read isolation is not modelled:
// other sessions see changes before they are committed.

#include "testserver/OraCatalog.h"
#include "testserver/OraError.h"
#include "testserver/OraRowid.h"
#include "testserver/OraSyntax.h"
#include "testserver/OraValue.h"

#include <algorithm>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_value;

struct TranslatedQuery;

struct OraColumnDesc {
    std::string name;
    OraType type = OraType::Varchar2;
    // What a describe reports: a table column's declared size (characters of text, digits and
    // decimals of a NUMBER); a computed value has none (0 and scale -127 for a number).
    bool computed = true;
    int size = 0;
    int scale = 0;
    bool rowid = false;  // the ROWID pseudo-column: text in rows, a ROWID in a describe
    bool notNull = false;  // a NOT NULL table column (the ROWID pseudo-column is never null)
    bool fixedChar = false;  // a CHAR table column, described as CHAR
};

// A query translated once and the descriptions of its columns, shared by every execute that
// finds it again.
struct SharedTranslation {
    std::shared_ptr<const TranslatedQuery> query;
    std::shared_ptr<const std::vector<OraColumnDesc>> columns;
};

// The schema of the data dictionary's views.
inline constexpr const char* kDictionarySchema = "SYS";
// The engine's own schema, no user's, whose tables hold the rows of dictionary views.
inline constexpr const char* kViewSchema = "ORA$VIEWS";

class OraEngine : public CatalogView {
public:
    OraEngine();
    ~OraEngine() override;
    OraEngine(const OraEngine&) = delete;
    OraEngine& operator=(const OraEngine&) = delete;

    // A schema and its user. With an empty file the schema lives in memory; a file that
    // already holds tables brings them along, an empty text in them NULL as on the server.
    void CreateSchema(const std::string& name, const std::string& password, const std::string& file = {});
    bool HasSchema(const std::string& name) const;
    // The schemas that hold data: SYS, which holds only the dictionary views, is not one.
    std::vector<std::string> SchemaNames() const;

    // Constraints without a name get one of the server's SYS_C names.
    void CreateTable(const std::string& schema, const TableDef& def);
    void DropTable(const std::string& schema, const std::string& table);
    // An index for the planner; the statements' answers do not depend on it. Without a name
    // one is made from the table and columns.
    void CreateIndex(const std::string& schema, const std::string& table, const std::vector<std::string>& columns,
                     const std::string& name = {});
    void DropIndex(const std::string& schema, const std::string& name);
    const TableInfo* FindTable(const std::string& schema, const std::string& table) const override;
    // The table with that object number; null when there is none.
    const TableInfo* FindTableById(Cardinal objectId) const;

    // Stored procedures, and the public synonyms that name objects of any schema.
    void CreateProcedure(const std::string& schema, const ProcedureDef& def);
    std::vector<const ProcedureDef*> Procedures(const std::string& schema) const;
    void CreatePublicSynonym(const std::string& name, const std::string& schema, const std::string& object);
    // Synonym name -> (schema, object).
    const std::map<std::string, std::pair<std::string, std::string>>& PublicSynonyms() const { return synonyms_; }
    // Database links and public synonyms of objects behind them, as the dictionary shows them
    // (the stand-in reaches no other server): a link's owner (or PUBLIC) and the user it logs
    // on as; a synonym's object, its owner (empty: the link's user) and its link.
    struct DbLinkDef {
        std::string owner, name, username;
    };
    struct RemoteSynonymDef {
        std::string name, owner, object, link;
    };
    void CreateDbLink(const std::string& owner, const std::string& name, const std::string& username);
    void CreateRemotePublicSynonym(const std::string& name, const std::string& owner, const std::string& object,
                                   const std::string& link);
    const std::vector<DbLinkDef>& DbLinks() const { return dbLinks_; }
    const std::vector<RemoteSynonymDef>& RemoteSynonyms() const { return remoteSynonyms_; }
    // The overloads a name calls: [schema.]procedure, [schema.]package.procedure or a public
    // synonym of either, resolved from the session's schema; their schema lands in schema.
    std::vector<const ProcedureDef*> FindProcedures(const std::string& name, const std::string& currentSchema,
                                                    std::string& schema) const;

    void CreateSequence(const std::string& schema, const std::string& name, Int64 start = 1, Int64 increment = 1);
    void DropSequence(const std::string& schema, const std::string& name);
    bool HasSequence(const std::string& schema, const std::string& name) const override;
    // Sequences are never rolled back, as on the server. key is "SCHEMA.NAME".
    Int64 NextSequenceValue(const std::string& key);

    // What the data dictionary shows of a schema.
    struct SequenceInfo {
        std::string name;
        Int64 next = 1;
        Int64 increment = 1;
        OraDate created;
    };
    struct IndexInfo {
        std::string name, table;
        std::vector<std::string> columns;
        bool unique = false;
        OraDate created;
    };
    std::vector<const TableInfo*> Tables(const std::string& schema) const;
    std::vector<SequenceInfo> Sequences(const std::string& schema) const;
    // Indexes made by CREATE INDEX and those behind PRIMARY KEY and UNIQUE constraints.
    std::vector<IndexInfo> Indexes(const std::string& schema) const;
    OraDate SchemaCreated(const std::string& schema) const;
    std::vector<std::vector<OraValue>> ViewRows(const TableInfo& view) const override;
    // The views whose rows change only with the catalog are kept in tables of a schema of the
    // engine's own, written again when a statement reads them after the catalog changed.
    std::string ViewTable(const TableInfo& view) const override;

    // Queries already translated, shared by the sessions as the server shares the statements
    // it has parsed: the same text, resolved from the same schema with binds of the same
    // types, is translated once. Any change to the catalog forgets them all, and a query
    // that holds a dictionary view's rows as of its translation is never kept.
    // The translation kept for key; empty pointers when there is none.
    SharedTranslation SharedQuery(const std::string& key) const;
    void KeepSharedQuery(const std::string& key, SharedTranslation shared);
    // Counts the dictionary views' row sets computed so far.
    Int64 ViewReads() const { return viewReads_; }
    // Grows with every change to the catalog, which forgets the shared translations.
    Int64 CatalogVersion() const { return catalogVersion_; }

    // The bytes of the LOBs read from the tables, shared by every value that reads them until
    // their row changes: SQLite tells the engine of every row it inserts, updates or deletes.
    // KeptLob answers null for a LOB not kept (or not in a table).
    std::shared_ptr<const std::string> KeptLob(const OraLobRef& where) const;
    void KeepLob(const OraLobRef& where, std::shared_ptr<const std::string> bytes);
    // How many times a LOB's bytes were read out of SQLite.
    Int64 LobReads() const { return lobReads_; }

    // The rows of a table by SQLite rowid, for the sessions' DML and their undo logs.
    // Values given to InsertRow and UpdateRow are already converted with ConvertRow.
    std::vector<OraValue> ReadRow(const TableInfo& table, Int64 rowid);
    Int64 InsertRow(const TableInfo& table, const std::vector<OraValue>& row, Int64 rowid = 0);
    void UpdateRow(const TableInfo& table, Int64 rowid, const std::vector<OraValue>& row);
    void DeleteRow(const TableInfo& table, Int64 rowid);
    // Each value converted to its column's type; NULL in a NOT NULL column raises ORA-01400
    // (ORA-01407 for an update).
    std::vector<OraValue> ConvertRow(const TableInfo& table, const std::vector<OraValue>& row, bool update) const;
    // ORA-00001 when another row has the same key for a PRIMARY KEY or UNIQUE constraint.
    void CheckUnique(const TableInfo& table, const std::vector<OraValue>& row, Int64 exceptRowid);

    // Row locks by session; ORA-00054 when another session holds the row.
    int NewSessionId() { return ++lastSessionId_; }
    void LockRow(int session, Cardinal objectId, Int64 rowid);
    void ReleaseLocks(int session, const std::set<std::pair<Cardinal, Int64>>& rows);
    // ORA-00054 when a session other than this one holds a row of the table: changed and not
    // yet committed, or locked for update. A table such a session still holds is not dropped
    // under it, or its rollback would find nothing to restore.
    void CheckNotHeldByOthers(int session, const std::string& schema, const std::string& table) const;

    // The session whose statement runs now: NEXTVAL and CURRVAL belong to it.
    class OraServerSession* ActiveSession() const { return activeSession_; }
    void SetActiveSession(class OraServerSession* session) { activeSession_ = session; }

    // Runs work inside one transaction (bulk loading).
    void InTransaction(const std::function<void()>& work);

    // The password test of a logon: the client sends passwords upper-cased, so letters
    // a-z compare without case.
    bool CheckLogon(const std::string& user, const std::string& password) const;
    // The password a user was created with (the logon exchange keys its cipher with it);
    // false for an unknown user.
    bool FindPassword(const std::string& user, std::string& password) const;

    sqlite3* Handle() const { return db_; }
    // The tables a query reads (schema, table).
    using QueryReads = std::set<std::pair<std::string, std::string>>;
    // Prepares a query and answers the tables it reads, or hands out a statement of the same
    // text kept by KeepQuery, with the tables it read when it was prepared. A statement is
    // handed out to one caller at a time: a second cursor of the text gets one of its own.
    sqlite3_stmt* PrepareQuery(const std::string& sql, QueryReads& reads);
    // Takes back a statement PrepareQuery handed out, reset and its binds cleared, for the
    // next execute of its text. A few are kept; the one kept longest ago goes first.
    void KeepQuery(sqlite3_stmt* statement, QueryReads reads) noexcept;

    // The result cursors open on the engine. SQLite drops a table or an index only while no
    // statement is in progress, so DDL settles them first (OraResultCursor::Detach, Invalidate).
    void AddCursor(class OraResultCursor* cursor) { openCursors_.push_back(cursor); }
    void RemoveCursor(class OraResultCursor* cursor) {
        openCursors_.erase(std::remove(openCursors_.begin(), openCursors_.end(), cursor), openCursors_.end());
    }

    // The database character set (WE8MSWIN1252 at first), in which LENGTHB counts bytes.
    void SetDatabaseCharset(int charsetId) { databaseCharset_ = charsetId; }
    int DatabaseCharset() const { return databaseCharset_; }

    // The instance's parameters as V$PARAMETER shows them (lower-case names): db_name and
    // user_dump_dest at first.
    void SetInstanceParameter(const std::string& name, const std::string& value) { instanceParameters_[name] = value; }
    const std::map<std::string, std::string>& InstanceParameters() const { return instanceParameters_; }
    // The operating-system process serving a session (V$PROCESS.SPID): 4000 plus its id, or
    // the fixed number while one is set (0 clears it).
    void SetFixedProcessId(int pid) { fixedProcessId_ = pid; }
    int ProcessIdOf(int session) const { return fixedProcessId_ ? fixedProcessId_ : 4000 + session; }
    // Each DBMS_TRACE.SET_PLSQL_TRACE starts a new run of the instance.
    Int64 NewPlsqlTraceRun() { return ++lastPlsqlTraceRun_; }

private:
    void Exec(const std::string& sql);
    void LoadCatalog(const std::string& schema);
    static void RowChanged(void* engine, int operation, const char* schema, const char* table, Int64 rowid);
    // Forgets what was worked out from the catalog: the shared translations, the views' rows
    // and the statements kept for queries.
    void CatalogChanged();
    void FinalizeKeptQueries();
    // Kept LOBs of one row, or of a whole table (rowid 0).
    void ForgetLobs(Cardinal objectId, Int64 rowid);
    // A stored LOB column's value, its bytes kept.
    OraValue StoredLob(sqlite3_value* value, const ColumnDef& column, const OraLobRef& where);
    // Before DDL that SQLite refuses under a statement in progress: cursors that read the
    // dropped table (if any) lose it, the others keep the rest of their rows.
    void SettleOpenCursors(const std::string& droppedSchema = {}, const std::string& droppedTable = {});

    struct Sequence {
        Int64 next = 1;
        Int64 increment = 1;
        OraDate created;
    };
    struct Schema {
        std::string password;
        OraDate created;
        std::map<std::string, TableInfo> tables;
        std::map<std::string, Sequence> sequences;
        std::map<std::string, IndexInfo> indexes;
        std::deque<ProcedureDef> procedures;  // never moved: callers keep pointers
    };
    void CreateDictionary();
    // A schema about to change: the shared translations may no longer hold.
    Schema& SchemaOf(const std::string& name);
    bool NameInUse(const Schema& schema, const std::string& name) const;
    Cardinal NewObjectId() { return ++lastObjectId_; }

    sqlite3* db_ = nullptr;
    // A few at a time, each opened and closed with every execute: a list, without a node each.
    std::vector<class OraResultCursor*> openCursors_;
    QueryReads* collectedReads_ = nullptr;  // while PrepareQuery runs
    // Prepared queries no cursor runs, the one kept longest ago first.
    struct KeptQuery {
        sqlite3_stmt* statement;
        QueryReads reads;
    };
    std::vector<KeptQuery> keptQueries_;
    std::map<std::string, Schema> schemas_;
    std::map<std::string, SharedTranslation> sharedQueries_;
    // By (object, rowid, column); lobBytesKept_ counts their bytes.
    std::map<std::tuple<Cardinal, Int64, int>, std::shared_ptr<const std::string>> keptLobs_;
    size_t lobBytesKept_ = 0;
    Int64 lobReads_ = 0;
    mutable Int64 viewReads_ = 0;
    Int64 catalogVersion_ = 0;
    // The views whose table holds their rows as of the catalog now, and those made at all.
    mutable std::set<std::string> freshViewTables_, viewTables_;
    std::map<std::pair<Cardinal, Int64>, int> rowLocks_;
    std::map<std::string, std::pair<std::string, std::string>> synonyms_;
    std::vector<DbLinkDef> dbLinks_;
    std::vector<RemoteSynonymDef> remoteSynonyms_;
    Cardinal lastObjectId_ = 73000;
    int lastConstraint_ = 5000;
    int lastSessionId_ = 0;
    int databaseCharset_ = 178;
    class OraServerSession* activeSession_ = nullptr;
    std::map<std::string, std::string> instanceParameters_{{"db_name", "ORCL"},
                                                           {"user_dump_dest", "/u01/app/oracle/admin/orcl/udump"}};
    int fixedProcessId_ = 0;
    Int64 lastPlsqlTraceRun_ = 0;
};

// A session's trace: what ALTER SESSION set for it and what DBMS_TRACE did.
struct OraSessionTrace {
    std::string fileIdentifier;
    std::string maxDumpFileSize = "UNLIMITED";
    std::string statisticsLevel = "TYPICAL";
    std::string timedStatistics = "TRUE";
    // Events switched on, by number, with their level.
    std::map<int, int> events;
    int plsqlLevel = 0;  // 0 while the PL/SQL trace is off
    bool plsqlPaused = false;
    Int64 plsqlRun = 0;  // the run SET_PLSQL_TRACE started last (0: none yet)
    Int64 plsqlLimit = 0;
    std::vector<std::string> plsqlComments;
};

// Marks the session whose statement runs, so NEXTVAL, CURRVAL and the session's
// dictionary views find it.
class OraActiveSessionScope {
public:
    OraActiveSessionScope(OraEngine& engine, class OraServerSession* session)
        : engine_(engine), previous_(engine.ActiveSession()) {
        engine_.SetActiveSession(session);
    }
    ~OraActiveSessionScope() { engine_.SetActiveSession(previous_); }
    OraActiveSessionScope(const OraActiveSessionScope&) = delete;
    OraActiveSessionScope& operator=(const OraActiveSessionScope&) = delete;

private:
    OraEngine& engine_;
    class OraServerSession* previous_;
};

// Appends rows to one table, converting each value to the column's type as the server
// does on insert (text to NUMBER or DATE, blank-padding of CHAR, ORA-12899 for too long).
class OraTableWriter {
public:
    OraTableWriter(OraEngine& engine, const std::string& schema, const std::string& table);
    ~OraTableWriter();
    OraTableWriter(const OraTableWriter&) = delete;
    OraTableWriter& operator=(const OraTableWriter&) = delete;

    void Append(const std::vector<OraValue>& row);

private:
    OraEngine& engine_;
    const TableInfo* table_;
    sqlite3_stmt* insert_ = nullptr;
};

// The rows of an executed query. Fetching may still raise the server's errors (an invalid
// number met in a row, an overflow of a sum).
class OraResultCursor {
public:
    OraResultCursor(sqlite3_stmt* statement, std::vector<OraColumnDesc> columns);
    // Descriptions shared with other cursors of the same translated query.
    OraResultCursor(sqlite3_stmt* statement, std::shared_ptr<const std::vector<OraColumnDesc>> columns);
    ~OraResultCursor();
    OraResultCursor(const OraResultCursor&) = delete;
    OraResultCursor& operator=(const OraResultCursor&) = delete;

    const std::vector<OraColumnDesc>& Columns() const { return *columns_; }
    // Moves to the next row; false at the end.
    bool Next();
    const OraValue& Value(size_t column) const;
    // The first column of that name (EListError when there is none).
    const OraValue& Value(const std::string& name) const;
    const std::vector<OraValue>& Row() const { return row_; }
    std::vector<std::vector<OraValue>> FetchAll();
    // Sequences read while fetching belong to this session; the engine knows the cursor is
    // open until it is destroyed.
    void SetSession(OraEngine* engine, class OraServerSession* session);
    // The tables the statement reads (schema, table).
    void SetReads(OraEngine::QueryReads tables) { reads_ = std::move(tables); }
    bool Reads(const std::string& schema, const std::string& table) const { return reads_.count({schema, table}) > 0; }
    // Lets go of the database: a statement in progress reads the rest of its rows now and
    // keeps them, with the error it met (if any) for its turn.
    void Detach();
    // The table it reads was dropped: the next fetch raises ORA-08103.
    void Invalidate();
    // The engine is going away first. Until then the engine takes the statement back when the
    // cursor goes.
    void ForgetEngine() { engine_ = nullptr; }

private:
    bool Step(std::vector<OraValue>& row);
    OraValue FetchedLob(OraType kind, sqlite3_value* cell);

    sqlite3_stmt* statement_;
    OraEngine* engine_ = nullptr;
    class OraServerSession* session_ = nullptr;
    std::shared_ptr<const std::vector<OraColumnDesc>> columns_;
    std::vector<OraValue> row_;
    bool done_ = false;
    OraEngine::QueryReads reads_;
    bool detached_ = false;
    // The rows read by Detach, those from keptNext_ on not yet fetched; nothing is allocated
    // for them until a cursor is detached.
    std::vector<std::vector<OraValue>> kept_;
    size_t keptNext_ = 0;
    std::exception_ptr keptError_;
    bool gone_ = false;
};

// Bind values by name, with or without the colon, in any letter case.
using OraBinds = std::map<std::string, OraValue>;

// SQL command types the status message reports.
enum OraCommandType : int {
    kCommandCreateTable = 1,
    kCommandInsert = 2,
    kCommandSelect = 3,
    kCommandUpdate = 6,
    kCommandDelete = 7,
    kCommandCreateIndex = 9,
    kCommandDropIndex = 10,
    kCommandDropTable = 12,
    kCommandCreateSequence = 13,
    kCommandDropSequence = 16,
    kCommandAlterSession = 42,
    kCommandCommit = 44,
    kCommandRollback = 45,
    kCommandSavepoint = 46,
    kCommandPlsql = 47,
    kCommandSetTransaction = 48,
};

// What a statement other than a query did.
struct OraStatementResult {
    int commandType = 0;
    Int64 rowCount = 0;
    OraRowid rowid;  // the last row it inserted, updated or deleted
};

class OraServerSession {
public:
    explicit OraServerSession(OraEngine& engine);
    // A session that ends without logging off (a lost connection) rolls back.
    ~OraServerSession();
    OraServerSession(const OraServerSession&) = delete;
    OraServerSession& operator=(const OraServerSession&) = delete;

    // Raises ORA-01017 unless the user exists and the password matches.
    void Logon(const std::string& user, const std::string& password);
    // Logging off commits.
    void Logoff();
    bool LoggedOn() const { return !user_.empty(); }
    const std::string& User() const { return user_; }
    // Where unqualified names resolve: the user's own schema until ALTER SESSION SET
    // CURRENT_SCHEMA moves it.
    const std::string& Schema() const { return schema_; }
    int Id() const { return id_; }
    OraEngine& Engine() const { return engine_; }

    // ALTER SESSION SET name = value [name = value ...]: the NLS parameters (NLS_LANGUAGE,
    // NLS_TERRITORY, NLS_DATE_LANGUAGE, NLS_DATE_FORMAT, NLS_NUMERIC_CHARACTERS,
    // NLS_TIMESTAMP_FORMAT, NLS_TIMESTAMP_TZ_FORMAT, NLS_SORT, NLS_COMP), OPTIMIZER_MODE,
    // CURRENT_SCHEMA, TIME_ZONE and the trace settings (TRACEFILE_IDENTIFIER,
    // MAX_DUMP_FILE_SIZE, STATISTICS_LEVEL, TIMED_STATISTICS); and ALTER SESSION SET EVENTS
    // 'n trace name context forever, level l' or '... off'. Nothing changes unless every
    // setting is valid.
    void AlterSession(const std::string& sql);
    // The session's value of a parameter (upper case); empty when it has none.
    std::string Parameter(const std::string& name) const;
    // The NLS parameters in the order NLS_SESSION_PARAMETERS lists them.
    const std::vector<std::pair<std::string, std::string>>& NlsParameters() const { return nls_; }

    // Runs a query. Binds the statement does not name raise ORA-01036, names it lacks
    // raise ORA-01008. FOR UPDATE locks the rows before the first is returned.
    std::unique_ptr<OraResultCursor> Execute(const std::string& sql, const OraBinds& binds = {});
    // The columns a query would have, its placeholders taken as NULL; nothing runs.
    std::vector<OraColumnDesc> Describe(const std::string& sql);
    // Runs DML (INSERT, UPDATE, DELETE), DDL (CREATE and DROP of tables, sequences and
    // indexes, which commit first) and the transaction statements (COMMIT, ROLLBACK [TO
    // SAVEPOINT], SAVEPOINT, SET TRANSACTION). A statement that fails leaves no change.
    OraStatementResult Run(const std::string& sql, const OraBinds& binds = {});

    void Commit();
    void Rollback();
    void Savepoint(const std::string& name);
    // ORA-01086 for a savepoint this transaction never set.
    void RollbackToSavepoint(const std::string& name);
    // ORA-01453 once the transaction has done anything.
    void SetTransaction();
    bool InTransaction() const { return inTransaction_; }
    // A point in the undo log to take back to, for a compound step that fails after its
    // first statement succeeded.
    size_t UndoMark() const { return undo_.size(); }
    void RollbackToMark(size_t mark) { UndoTo(mark); }
    // Empty outside a transaction; create starts one.
    std::string LocalTransactionId(bool create);

    // ALTER SESSION's trace forms and the DBMS_TRACE calls change it.
    const OraSessionTrace& Trace() const { return trace_; }
    OraSessionTrace& Trace() { return trace_; }
    // The rows V$PARAMETER shows this session: the instance's, then the session's own.
    std::vector<std::pair<std::string, std::string>> ParameterRows() const;

    // DBMS_SESSION.SET_IDENTIFIER, read back by SYS_CONTEXT('USERENV', 'CLIENT_IDENTIFIER').
    void SetClientIdentifier(const std::string& id) { clientIdentifier_ = id; }
    // SYS_CONTEXT('USERENV', parameter); ORA-02003 for a parameter it does not know.
    std::string Context(const std::string& space, const std::string& parameter) const;

    // LOBs through their locators. A table's LOB is written only in a row this session has
    // locked (ORA-22920); a temporary LOB belongs to the session that made it. A LOB that
    // no longer exists raises ORA-22922.
    // The value with its data, for a value that only says where the LOB lives.
    OraValue LoadLob(const OraValue& value);
    // A temporary LOB of this session where it is kept, read without a copy of its data.
    const OraValue& TemporaryLob(const OraLobRef& where, OraType kind) const;
    void WriteLob(const OraLobRef& where, OraType kind, std::string data);
    OraValue CreateTemporaryLob(OraType kind, std::string data = {});
    void FreeTemporaryLob(const OraLobRef& where);

    // The session's CURRVAL of a sequence ("SCHEMA.NAME"): ORA-08002 before its NEXTVAL.
    Int64 NextValue(const std::string& sequence);
    Int64 CurrentValue(const std::string& sequence) const;

private:
    struct UndoEntry {
        enum Kind { Inserted, Updated, Deleted } kind;
        std::string schema, table;
        Int64 rowid = 0;
        std::vector<OraValue> before;
    };
    // Translates and opens a query; with checkUnused, binds it never names raise ORA-01036.
    std::unique_ptr<OraResultCursor> OpenQuery(SelectStatement statement, const OraBinds& binds, bool checkUnused);
    // The binds by their names (upper case, no colon), LOBs loaded; and their types, which
    // the translation of a query takes.
    using QueryBinds = std::map<std::string, OraValue>;
    QueryBinds ReadBinds(const OraBinds& binds);
    // Whether the binds are already as ReadBinds makes them: names upper case without the colon
    // and no LOB to load; the query then reads them as they are.
    static bool BindsAsRead(const OraBinds& binds);
    std::unique_ptr<OraResultCursor> OpenShared(const SharedTranslation& shared, const OraBinds& binds);
    static std::map<std::string, OraType> BindTypes(const OraBinds& binds);
    std::unique_ptr<OraResultCursor> OpenTranslated(const TranslatedQuery& query,
                                                    std::shared_ptr<const std::vector<OraColumnDesc>> columns,
                                                    const QueryBinds& binds, bool checkUnused);
    const TableInfo& TargetTable(const TableRef& ref) const;
    // The shared translation of the last query executed, while its text, the schema, the binds'
    // names and types and the catalog are the same; empty otherwise.
    SharedTranslation LastShared(const std::string& sql, const OraBinds& binds) const;
    void RememberShared(const std::string& sql, const OraBinds& binds, SharedTranslation shared);
    OraStatementResult RunDml(const std::string& sql, const OraBinds& binds);
    OraStatementResult Insert(DmlStatement& d, const OraBinds& binds);
    // UPDATE and DELETE: the rows the WHERE clause picks, each with its new values.
    OraStatementResult Change(DmlStatement& d, const OraBinds& binds);
    OraValue DefaultValue(const ColumnDef& column);
    OraStatementResult RunDdl(const std::string& sql);
    void LockForUpdate(const std::string& sql, const OraBinds& binds);
    void Lock(const TableInfo& table, Int64 rowid);
    // The row a LOB lives in; ORA-22922 when it is gone.
    std::vector<OraValue> LoadRowForLob(const TableInfo& table, Int64 rowid);
    void Record(UndoEntry entry);
    void UndoTo(size_t mark);
    void EndTransaction();

    OraEngine& engine_;
    int id_;
    std::string user_;
    std::string schema_;
    std::vector<std::pair<std::string, std::string>> nls_;
    std::string optimizerMode_ = "CHOOSE";
    std::string clientIdentifier_;
    std::string timeZone_ = "+00:00";
    OraSessionTrace trace_;
    bool inTransaction_ = false;
    std::string transactionId_;
    int transactions_ = 0;
    std::vector<UndoEntry> undo_;
    struct SavepointMark {
        std::string name;
        size_t undo = 0;
        std::set<std::pair<Cardinal, Int64>> locks;  // the row locks held when it was set
    };
    std::vector<SavepointMark> savepoints_;
    std::set<std::pair<Cardinal, Int64>> locks_;
    std::map<std::string, Int64> currentValues_;
    std::map<Int64, OraValue> temporaryLobs_;
    Int64 lastTemporaryLob_ = 0;
    // A query executed again and again finds its translation here without building its key.
    struct RememberedShared {
        std::string sql, schema;
        std::vector<std::pair<std::string, OraType>> binds;
        Int64 catalogVersion = -1;
        SharedTranslation shared;
    };
    RememberedShared lastShared_;
};
