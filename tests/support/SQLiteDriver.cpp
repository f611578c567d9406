// The SQLite test driver: server switches, connection, transaction, command, record set,
// metadata and pool.
#include "tests/support/SQLiteDriver.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Strings.h"

#include <sqlite3.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace {

std::string ToUtf8(const String& Text) {
    const UTF8String utf8 = StringToUtf8(Text);
    return std::string(utf8.begin(), utf8.end());
}

String FromUtf8(const char* Text) { return Text ? Utf8ToString(Text) : String(); }

std::mutex& ServersLock() {
    static std::mutex lock;
    return lock;
}

std::map<String, std::unique_ptr<TSQLiteServerState>>& Servers() {
    static std::map<String, std::unique_ptr<TSQLiteServerState>> servers;
    return servers;
}

// A statement that is finalized however its scope ends.
struct TStmtGuard {
    sqlite3_stmt* Stmt = nullptr;
    ~TStmtGuard() {
        if (Stmt) sqlite3_finalize(Stmt);
    }
};

}  // namespace

// --- Server switches ---------------------------------------------------------------------------

TSQLiteServerState& TSQLiteServer::State(const String& Path) {
    std::lock_guard<std::mutex> lock(ServersLock());
    auto& slot = Servers()[Path];
    if (!slot) slot = std::make_unique<TSQLiteServerState>();
    return *slot;
}

void TSQLiteServer::Reset(const String& Path) {
    TSQLiteServerState& state = State(Path);
    std::lock_guard<std::mutex> lock(ServersLock());
    state.RefuseConnects = 0;
    state.RejectedPassword.clear();
    state.ConnectAttempts = 0;
    state.Connects = 0;
    state.Closes = 0;
    state.Statements = 0;
    state.Fetches = 0;
    state.ReportExecuting = false;
}

void TSQLiteServer::RejectPassword(const String& Path, const String& Password) {
    TSQLiteServerState& state = State(Path);
    std::lock_guard<std::mutex> lock(ServersLock());
    state.RejectedPassword = Password;
}

void TSQLiteServer::Stop(const String& Path) {
    TSQLiteServerState& state = State(Path);
    state.RefuseConnects = -1;
    ++state.Generation;
}

// --- TSQLiteConnection -------------------------------------------------------------------------

TSQLiteConnection::~TSQLiteConnection() { Close(); }

TClass TSQLiteConnection::GetTransactionClass() { return TSQLiteTransaction::StaticClass(); }

void TSQLiteConnection::RaiseError(Integer Code, const String& Msg, bool Fatal) {
    ESQLiteError error(Code, Msg, Fatal);
    error.SetComponent(dynamic_cast<TComponent*>(FComponent));
    bool fail = true;
    HandleError(error, fail);
    if (fail) throw error;
    // A handler that suppresses the error leaves the call without a result.
    Abort();
}

void TSQLiteConnection::RaiseHandleError(int ResultCode) {
    const String message = FHandle ? FromUtf8(sqlite3_errmsg(FHandle)) : FromUtf8(sqlite3_errstr(ResultCode));
    RaiseError(ResultCode, message, false);
}

void TSQLiteConnection::Connect(const String& ConnectString) {
    if (FConnected) return;
    FState = &TSQLiteServer::State(FServer);
    ++FState->ConnectAttempts;
    Integer refuse = FState->RefuseConnects;
    while (refuse > 0 && !FState->RefuseConnects.compare_exchange_weak(refuse, refuse - 1)) {
    }
    if (refuse != 0) RaiseError(sqeConnectRefused, u"Server refused the connection", false);
    bool rejected;
    {
        std::lock_guard<std::mutex> lock(ServersLock());
        rejected = !FState->RejectedPassword.empty() && FState->RejectedPassword == FPassword;
    }
    if (rejected) RaiseError(sqeInvalidLogon, u"Invalid user name or password", false);
    sqlite3* handle = nullptr;
    const int rc = sqlite3_open_v2(ToUtf8(FServer).c_str(), &handle,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const String message = handle ? FromUtf8(sqlite3_errmsg(handle)) : FromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(handle);
        RaiseError(rc, message, false);
    }
    sqlite3_busy_timeout(handle, 0);
    // A test server need not survive a power cut: commits skip the disk flush.
    sqlite3_exec(handle, "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
    sqlite3_extended_result_codes(handle, 1);
    FHandle = handle;
    FOwnsHandle = true;
    FGeneration = FState->Generation;
    ++FState->Connects;
    FConnected = true;
    TCRConnection::Connect(ConnectString);
}

void TSQLiteConnection::Close() {
    if (FHandle && FOwnsHandle) {
        sqlite3_close_v2(FHandle);
        if (FState) ++FState->Closes;
    }
    FHandle = nullptr;
    FOwnsHandle = true;
}

void TSQLiteConnection::Disconnect() {
    Close();
    FConnected = false;
    // The server ends the session's transaction with it.
    if (FInternalTransaction) FInternalTransaction->Reset();
}

void TSQLiteConnection::AssignConnect(TCRConnection* Source) {
    Disconnect();
    auto* source = dynamic_cast<TSQLiteConnection*>(Source);
    if (!source) return;
    FHandle = source->FHandle;
    FOwnsHandle = false;
    FState = source->FState;
    FGeneration = source->FGeneration;
    FConnected = source->FConnected;
    FNativeConnection = false;
    GetInternalTransaction()->AssignConnect(source->GetInternalTransaction());
}

bool TSQLiteConnection::CheckIsValid() {
    if (!FConnected || !FHandle || !FState || FGeneration != FState->Generation) return false;
    return sqlite3_exec(FHandle, "SELECT 1", nullptr, nullptr, nullptr) == SQLITE_OK;
}

String TSQLiteConnection::GetServerVersion() { return FromUtf8(sqlite3_libversion()); }

String TSQLiteConnection::GetServerVersionFull() { return u"SQLite " + GetServerVersion(); }

String TSQLiteConnection::GetClientVersion() { return GetServerVersion(); }

bool TSQLiteConnection::SetProp(Integer Prop, const Variant& Value) { return TCRConnection::SetProp(Prop, Value); }

bool TSQLiteConnection::GetProp(Integer Prop, Variant& Value) {
    if (Prop == prLastInsertId) {
        Value = FHandle ? Int64(sqlite3_last_insert_rowid(FHandle)) : Int64(0);
        return true;
    }
    return TCRConnection::GetProp(Prop, Value);
}

void TSQLiteConnection::CheckSession() {
    if (!FConnected || !FHandle) RaiseError(sqeNotConnected, u"Not connected", false);
    if (FState && FGeneration != FState->Generation)
        RaiseError(sqeSessionLost, u"Connection to the server was lost", true);
}

void TSQLiteConnection::CountStatement() {
    if (FState) ++FState->Statements;
}

void TSQLiteConnection::CountFetch() {
    if (FState) ++FState->Fetches;
}

void TSQLiteConnection::ExecSQL(const String& SQL) {
    CheckSession();
    CountStatement();
    const int rc = sqlite3_exec(FHandle, ToUtf8(SQL).c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) RaiseHandleError(rc);
}

bool TSQLiteConnection::InServerTransaction() const { return FHandle && sqlite3_get_autocommit(FHandle) == 0; }

void TSQLiteConnection::BeginIfNeeded() {
    if (!FAutoCommit && !InServerTransaction()) ExecSQL(u"BEGIN");
}

// --- TSQLiteTransaction ------------------------------------------------------------------------

TSQLiteConnection* TSQLiteTransaction::Connection(Integer Index) const {
    return static_cast<TSQLiteConnection*>(FConnections.Items(Index));
}

void TSQLiteTransaction::ExecOnAll(const String& SQL, bool OnlyInTransaction) {
    for (Integer i = 0; i < FConnections.Count(); ++i) {
        TSQLiteConnection* connection = Connection(i);
        if (OnlyInTransaction && !connection->InServerTransaction()) {
            connection->CheckSession();
            continue;
        }
        connection->ExecSQL(SQL);
    }
}

bool TSQLiteTransaction::DetectInTransaction(bool) {
    for (Integer i = 0; i < FConnections.Count(); ++i)
        if (Connection(i)->InServerTransaction()) return true;
    return GetInTransaction();
}

void TSQLiteTransaction::StartTransaction() {
    CheckInactive();
    Integer started = 0;
    try {
        for (; started < FConnections.Count(); ++started) {
            TSQLiteConnection* connection = Connection(started);
            // A statement with AutoCommit off may have opened the server transaction already.
            if (connection->InServerTransaction())
                connection->CheckSession();
            else
                connection->ExecSQL(u"BEGIN");
        }
    } catch (...) {
        // All or none: what began on the other connections is undone.
        for (Integer i = 0; i < started; ++i) {
            TSQLiteConnection* connection = Connection(i);
            if (connection->InServerTransaction())
                sqlite3_exec(connection->Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        }
        throw;
    }
    FActive = true;
}

void TSQLiteTransaction::Commit() {
    CheckActive();
    ExecOnAll(u"COMMIT", true);
    FActive = false;
}

void TSQLiteTransaction::Rollback() {
    CheckActive();
    ExecOnAll(u"ROLLBACK", true);
    FActive = false;
}

void TSQLiteTransaction::CommitRetaining() {
    CheckActive();
    ExecOnAll(u"COMMIT", true);
    ExecOnAll(u"BEGIN", false);
}

void TSQLiteTransaction::RollbackRetaining() {
    CheckActive();
    ExecOnAll(u"ROLLBACK", true);
    ExecOnAll(u"BEGIN", false);
}

void TSQLiteTransaction::Savepoint(const String& Name) { ExecOnAll(u"SAVEPOINT \"" + Name + u"\"", false); }

void TSQLiteTransaction::ReleaseSavepoint(const String& Name) {
    ExecOnAll(u"RELEASE SAVEPOINT \"" + Name + u"\"", false);
}

void TSQLiteTransaction::RollbackToSavepoint(const String& Name) {
    ExecOnAll(u"ROLLBACK TO SAVEPOINT \"" + Name + u"\"", false);
}

// --- TSQLiteCommand ----------------------------------------------------------------------------

TSQLiteCommand::~TSQLiteCommand() { Finalize(); }

TSQLiteConnection* TSQLiteCommand::SQLiteConnection() const {
    auto* connection = dynamic_cast<TSQLiteConnection*>(FConnection);
    Assert(connection != nullptr, u"Command has no SQLite connection");
    return connection;
}

void TSQLiteCommand::TranslateParamMarker(TSQLTextBuilder& Builder, TSQLParser* Parser, TParamDescs* Params,
                                          Char LeftQuote, Char RightQuote, const String& RenamePrefix) {
    const Integer before = Params ? Params->Count() : 0;
    TCRCommand::TranslateParamMarker(Builder, Parser, Params, LeftQuote, RightQuote, RenamePrefix);
    // SQLite binds ":name" itself: the marker stays in the text under its name.
    if (Params && Params->Count() > before && !Builder.Text.empty() && Builder.Text.back() == u'?') {
        Builder.Text.pop_back();
        Builder.Text += u":" + Params->Items(before)->GetName();
    }
}

void TSQLiteCommand::Finalize() {
    if (FStmt) sqlite3_finalize(FStmt);
    FStmt = nullptr;
    FStmtHandle = nullptr;
    FHasRow = false;
}

void TSQLiteCommand::Prepare() {
    TSQLiteConnection* connection = SQLiteConnection();
    connection->CheckSession();
    Finalize();
    const std::string sql = ToUtf8(FSQL);
    const int rc = sqlite3_prepare_v2(connection->Handle(), sql.c_str(), static_cast<int>(sql.size()), &FStmt, nullptr);
    if (rc != SQLITE_OK) {
        Finalize();
        connection->RaiseHandleError(rc);
    }
    FStmtHandle = connection->Handle();
    FState = csPrepared;
}

void TSQLiteCommand::Unprepare() {
    Finalize();
    FState = csInactive;
}

void TSQLiteCommand::BindParams() {
    sqlite3_clear_bindings(FStmt);
    for (Integer i = 0; i < FParams.Count(); ++i) {
        TParamDesc* param = FParams.Items(i);
        const std::string name = ToUtf8(u":" + param->GetName());
        const int index = sqlite3_bind_parameter_index(FStmt, name.c_str());
        if (index == 0) continue;
        const Variant value = param->GetValue();
        int rc;
        if (param->GetNull() || VarIsNullOrEmpty(value)) {
            rc = sqlite3_bind_null(FStmt, index);
        } else {
            switch (value.VType()) {
                case varSmallint:
                case varInteger:
                case varShortInt:
                case varByte:
                case varWord:
                case varLongWord:
                case varInt64:
                case varBoolean: rc = sqlite3_bind_int64(FStmt, index, value.AsInt64()); break;
                case varSingle:
                case varDouble:
                case varCurrency: rc = sqlite3_bind_double(FStmt, index, value.AsDouble()); break;
                default: {
                    const std::string text = ToUtf8(value.AsString());
                    rc = sqlite3_bind_text(FStmt, index, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
                }
            }
        }
        if (rc != SQLITE_OK) SQLiteConnection()->RaiseHandleError(rc);
    }
}

void TSQLiteCommand::Execute(Integer) {
    TSQLiteConnection* connection = SQLiteConnection();
    connection->CheckSession();
    // A reconnect gave the connection a new handle: the statement is prepared again on it.
    if (!FStmt || FStmtHandle != connection->Handle()) Prepare();
    connection->BeginIfNeeded();
    sqlite3_reset(FStmt);
    BindParams();
    connection->CountStatement();
    FExecuting = true;
    auto done = Finally([this] { FExecuting = false; });
    FRowsAffected = 0;
    FHasRow = false;
    if (!Step()) FRowsAffected = sqlite3_changes(connection->Handle());
    FState = FHasRow ? csExecuted : csFetched;
    if (FAfterExecute) FAfterExecute(true);
}

bool TSQLiteCommand::Step() {
    const int rc = sqlite3_step(FStmt);
    if (rc == SQLITE_ROW) {
        FHasRow = true;
        return true;
    }
    FHasRow = false;
    if (rc != SQLITE_DONE) {
        sqlite3_reset(FStmt);
        SQLiteConnection()->RaiseHandleError(rc);
    }
    return false;
}

String TSQLiteCommand::CreateProcCall(const String&, bool, bool) { throw Exception(SNotSupported); }

bool TSQLiteCommand::GetProp(Integer Prop, Variant& Value) {
    switch (Prop) {
        case prRowsProcessed: Value = FRowsAffected; return true;
        case prHasRowsAffected: Value = true; return true;
        case prExecuting: {
            auto* connection = dynamic_cast<TSQLiteConnection*>(FConnection);
            Value = FExecuting || (connection && connection->ServerState() && connection->ServerState()->ReportExecuting);
            return true;
        }
        default: return TCRCommand::GetProp(Prop, Value);
    }
}

// --- TSQLiteRecordSet --------------------------------------------------------------------------

namespace {

// The declared length of a text column ("VARCHAR(30)" gives 30), else 255.
Integer DeclaredLength(const char* DeclType) {
    if (!DeclType) return 255;
    const std::string decl = DeclType;
    const auto open = decl.find('(');
    if (open == std::string::npos) return 255;
    const Integer length = std::atoi(decl.c_str() + open + 1);
    return length > 0 && length < 4000 ? length : 255;
}

Word ColumnDataType(const char* DeclType) {
    const String decl = AnsiUpperCase(FromUtf8(DeclType));
    if (decl.find(u"INT") != String::npos) return dcInt64;
    if (decl.find(u"REAL") != String::npos || decl.find(u"FLOA") != String::npos ||
        decl.find(u"DOUB") != String::npos || decl.find(u"NUMERIC") != String::npos)
        return dcFloat;
    return dcWideString;
}

}  // namespace

TSQLiteRecordSet::~TSQLiteRecordSet() { Close(); }

void TSQLiteRecordSet::CreateCommand() { AttachCommand(new TSQLiteCommand); }

void TSQLiteRecordSet::InternalPrepare() {
    TCRRecordSet::InternalPrepare();
    FCommandType = sqlite3_column_count(SQLiteCommand()->Stmt()) > 0 ? ctCursor : ctStatement;
}

void TSQLiteRecordSet::ReadCommandType() {
    FCommandType = sqlite3_column_count(SQLiteCommand()->Stmt()) > 0 ? ctCursor : ctStatement;
}

void TSQLiteRecordSet::ExecCommand() {
    // Whether rows come back is known before the execution reports its end to the component.
    TSQLiteCommand* command = SQLiteCommand();
    if (!command->Stmt()) command->Prepare();
    ReadCommandType();
    FRowsFetched = 0;
    TCRRecordSet::ExecCommand();
    ReadCommandType();
}

bool TSQLiteRecordSet::GetProp(Integer Prop, Variant& Value) {
    if (Prop == prRowsFetched) {
        Value = FRowsFetched;
        return true;
    }
    return TCRRecordSet::GetProp(Prop, Value);
}

void TSQLiteRecordSet::InternalInitFields() {
    sqlite3_stmt* stmt = SQLiteCommand()->Stmt();
    if (!stmt) return;
    const int count = sqlite3_column_count(stmt);
    for (int i = 0; i < count; ++i) {
        auto* field = new TCRFieldDesc;
        const String name = FromUtf8(sqlite3_column_name(stmt, i));
        field->SetName(name);
        field->SetActualName(name);
        const char* decl = sqlite3_column_decltype(stmt, i);
        const Word type = ColumnDataType(decl);
        field->SetDataType(type);
        if (type == dcWideString) {
            const Integer length = DeclaredLength(decl);
            field->SetLength(static_cast<Word>(length));
            field->SetSize(static_cast<Cardinal>((length + 1) * 2));
        } else {
            field->SetSize(8);
        }
        field->SetFieldNo(static_cast<Word>(i + 1));
        FFields.Add(field);
    }
}

void TSQLiteRecordSet::InternalClose() {
    if (!FCommand) return;
    // An unfinished read would keep its lock on the database.
    if (sqlite3_stmt* stmt = SQLiteCommand()->Stmt()) sqlite3_reset(stmt);
    SQLiteCommand()->SetCursorState(csInactive);
}

void TSQLiteRecordSet::AppendCurrentRow(void* Buf) {
    sqlite3_stmt* stmt = SQLiteCommand()->Stmt();
    InitRecord(Buf);
    for (Integer i = 0; i < FFields.Count(); ++i) {
        const int column = static_cast<int>(i);
        const auto fieldNo = static_cast<Word>(i + 1);
        const Word type = FFields.Items(i)->DataType();
        // Values of the declared kind go in directly; anything else through a variant.
        switch (sqlite3_column_type(stmt, column)) {
            case SQLITE_NULL: continue;
            case SQLITE_INTEGER:
                if (type == dcInt64) {
                    const Int64 value = sqlite3_column_int64(stmt, column);
                    PutField(fieldNo, Buf, &value, true);
                    continue;
                }
                PutFieldAsVariant(fieldNo, Buf, Int64(sqlite3_column_int64(stmt, column)));
                continue;
            case SQLITE_FLOAT:
                if (type == dcFloat) {
                    const Double value = sqlite3_column_double(stmt, column);
                    PutField(fieldNo, Buf, &value, true);
                    continue;
                }
                PutFieldAsVariant(fieldNo, Buf, sqlite3_column_double(stmt, column));
                continue;
            default:
                if (type == dcWideString) {
                    // SQLite's UTF-16 text is zero-terminated and in the host's byte order.
                    const void* text = sqlite3_column_text16(stmt, column);
                    if (text) {
                        PutField(fieldNo, Buf, text);
                        continue;
                    }
                }
                PutFieldAsVariant(fieldNo, Buf, FromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, column))));
        }
    }
    PItemHeader item = AppendItem();
    FBlockMan.PutRecord(item, Buf);
    ++FRecordCount;
}

bool TSQLiteRecordSet::FetchRows(bool backwards) {
    TSQLiteCommand* command = SQLiteCommand();
    if (backwards || !command->HasRow()) {
        if (!backwards) command->SetCursorState(csFetched);
        return false;
    }
    // A forward-only record set keeps only the block being read.
    if (FUniDirectional && FFirstItem) FreeData();
    bool cancel = false;
    NotifyBeforeFetch(cancel);
    command->SQLiteConnection()->CountFetch();
    const Integer block = FFetchRows > 0 ? FFetchRows : 25;
    Integer fetched = 0;
    void* buf = nullptr;
    AllocRecBuf(buf);
    auto release = Finally([&] { FreeRecBuf(buf); });
    while (command->HasRow() && fetched < block) {
        AppendCurrentRow(buf);
        ++fetched;
        ++FRowsFetched;
        command->Step();
    }
    command->SetCursorState(command->HasRow() ? csFetching : csFetched);
    NotifyAfterFetch();
    return fetched > 0;
}

// --- TSQLiteMetaData ---------------------------------------------------------------------------

namespace {

String Restriction(TStrings* Restrictions, const Char* Name) {
    return Restrictions ? Trim(Restrictions->Values(Name)) : String();
}

// Runs a catalogue query and hands each row's text columns to Row.
void ForEachRow(TSQLiteConnection* Connection, const String& SQL, const std::function<void(sqlite3_stmt*)>& Row) {
    Connection->CheckSession();
    TStmtGuard stmt;
    const std::string sql = ToUtf8(SQL);
    int rc = sqlite3_prepare_v2(Connection->Handle(), sql.c_str(), -1, &stmt.Stmt, nullptr);
    if (rc != SQLITE_OK) Connection->RaiseHandleError(rc);
    Connection->CountStatement();
    while ((rc = sqlite3_step(stmt.Stmt)) == SQLITE_ROW) Row(stmt.Stmt);
    if (rc != SQLITE_DONE) Connection->RaiseHandleError(rc);
}

String ColumnText(sqlite3_stmt* Stmt, int Column) {
    return FromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(Stmt, Column)));
}

String Quoted(const String& Text) { return u"'" + StringReplace(Text, u"'", u"''", {rfReplaceAll}) + u"'"; }

}  // namespace

TData* TSQLiteMetaData::GetMetaData(TCRConnection* Connection, TCRTransaction* Transaction,
                                    const String& MetaDataKind, TStrings* Restrictions) {
    FConnection = dynamic_cast<TSQLiteConnection*>(Connection);
    Assert(FConnection != nullptr, u"Metadata needs an SQLite connection");
    return TCRMetaData::GetMetaData(Connection, Transaction, MetaDataKind, Restrictions);
}

TData* TSQLiteMetaData::GetTables(TStrings* Restrictions) {
    CreateTablesFields();
    OpenAnswer();
    const String name = Restriction(Restrictions, u"TABLE_NAME");
    const String type = AnsiUpperCase(Restriction(Restrictions, u"TABLE_TYPE"));
    String sql = u"SELECT name, type FROM sqlite_master WHERE type IN ('table', 'view') AND name NOT LIKE 'sqlite_%'";
    if (!name.empty()) sql += u" AND name = " + Quoted(name);
    sql += u" ORDER BY name";
    ForEachRow(FConnection, sql, [&](sqlite3_stmt* stmt) {
        const String tableType = AnsiUpperCase(ColumnText(stmt, 1));
        if (!type.empty() && tableType != type) return;
        FMemDataHelper->InitRecord();
        FMemDataHelper->SetFieldValue(1, String(u"main"));
        FMemDataHelper->SetFieldValue(3, ColumnText(stmt, 0));
        FMemDataHelper->SetFieldValue(4, tableType);
        FMemDataHelper->AppendRecord();
    });
    FMemData->SetToBegin();
    return FMemData.get();
}

TData* TSQLiteMetaData::GetColumns(TStrings* Restrictions) {
    CreateColumnsFields();
    OpenAnswer();
    const String table = Restriction(Restrictions, u"TABLE_NAME");
    const String column = Restriction(Restrictions, u"COLUMN_NAME");
    std::vector<String> tables;
    ForEachRow(FConnection,
               u"SELECT name FROM sqlite_master WHERE type IN ('table', 'view') AND name NOT LIKE 'sqlite_%'" +
                   (table.empty() ? String() : u" AND name = " + Quoted(table)) + u" ORDER BY name",
               [&](sqlite3_stmt* stmt) { tables.push_back(ColumnText(stmt, 0)); });
    for (const String& t : tables) {
        ForEachRow(FConnection, u"PRAGMA table_info(" + Quoted(t) + u")", [&](sqlite3_stmt* stmt) {
            const String name = ColumnText(stmt, 1);
            if (!column.empty() && !AnsiSameText(name, column)) return;
            FMemDataHelper->InitRecord();
            FMemDataHelper->SetFieldValue(1, String(u"main"));
            FMemDataHelper->SetFieldValue(3, t);
            FMemDataHelper->SetFieldValue(4, name);
            FMemDataHelper->SetFieldValue(5, sqlite3_column_int(stmt, 0) + 1);
            FMemDataHelper->SetFieldValue(6, ColumnText(stmt, 2));
            FMemDataHelper->SetFieldValue(10, sqlite3_column_int(stmt, 3) ? 0 : 1);
            if (sqlite3_column_type(stmt, 4) != SQLITE_NULL) FMemDataHelper->SetFieldValue(11, ColumnText(stmt, 4));
            FMemDataHelper->AppendRecord();
        });
    }
    FMemData->SetToBegin();
    return FMemData.get();
}

TData* TSQLiteMetaData::GetProcedures(TStrings*) {
    // SQLite has no stored procedures: the answer has its columns and no rows.
    CreateProceduresFields();
    OpenAnswer();
    FMemData->SetToBegin();
    return FMemData.get();
}

TData* TSQLiteMetaData::GetProcedureParameters(TStrings*) { throw Exception(u"Unsupported metadata kind"); }

TData* TSQLiteMetaData::GetIndexes(TStrings*) { throw Exception(u"Unsupported metadata kind"); }

TData* TSQLiteMetaData::GetConstraints(TStrings*) { throw Exception(u"Unsupported metadata kind"); }

TData* TSQLiteMetaData::GetIndexColumns(TStrings* Restrictions) {
    CreateIndexColumnsFields();
    OpenAnswer();
    const String table = Restriction(Restrictions, u"TABLE_NAME");
    const String index = Restriction(Restrictions, u"INDEX_NAME");
    std::vector<std::pair<String, String>> indexes;  // table, index
    String sql = u"SELECT tbl_name, name FROM sqlite_master WHERE type = 'index'";
    if (!table.empty()) sql += u" AND tbl_name = " + Quoted(table);
    if (!index.empty()) sql += u" AND name = " + Quoted(index);
    ForEachRow(FConnection, sql + u" ORDER BY tbl_name, name",
               [&](sqlite3_stmt* stmt) { indexes.emplace_back(ColumnText(stmt, 0), ColumnText(stmt, 1)); });
    for (const auto& entry : indexes) {
        const String& t = entry.first;
        const String& i = entry.second;
        ForEachRow(FConnection, u"PRAGMA index_xinfo(" + Quoted(i) + u")", [&](sqlite3_stmt* stmt) {
            if (sqlite3_column_int(stmt, 5) == 0) return;  // the row id, not a key column
            FMemDataHelper->InitRecord();
            FMemDataHelper->SetFieldValue(1, String(u"main"));
            FMemDataHelper->SetFieldValue(3, t);
            FMemDataHelper->SetFieldValue(4, String(u"main"));
            FMemDataHelper->SetFieldValue(6, i);
            FMemDataHelper->SetFieldValue(7, ColumnText(stmt, 2));
            FMemDataHelper->SetFieldValue(8, sqlite3_column_int(stmt, 0) + 1);
            FMemDataHelper->SetFieldValue(9, String(sqlite3_column_int(stmt, 3) ? u"DESC" : u"ASC"));
            FMemDataHelper->AppendRecord();
        });
    }
    FMemData->SetToBegin();
    return FMemData.get();
}

TData* TSQLiteMetaData::GetDatabases(TStrings*) {
    CreateDatabasesFields();
    OpenAnswer();
    ForEachRow(FConnection, u"PRAGMA database_list", [&](sqlite3_stmt* stmt) {
        FMemDataHelper->InitRecord();
        FMemDataHelper->SetFieldValue(1, ColumnText(stmt, 1));
        FMemDataHelper->AppendRecord();
    });
    FMemData->SetToBegin();
    return FMemData.get();
}

// --- Pooling ----------------------------------------------------------------------------------

TCRConnection* TSQLiteConnectionPool::CreateNewConnector() {
    std::unique_ptr<TSQLiteConnection, TFreeDeleter> connection(new TSQLiteConnection);
    TCRConnectionParameters* parameters = ConnectionParameters();
    connection->SetUsername(parameters->Username);
    connection->SetPassword(parameters->Password);
    connection->SetServer(parameters->Server);
    connection->SetIOHandler(parameters->IOHandler);
    connection->SetHttpOptions(parameters->HttpOptions());
    connection->SetOnError(parameters->OnError);
    connection->Connect(String());
    return connection.release();
}

TCRConnectionPool* TSQLiteConnectionPoolManager::CreateConnectionPool(TCRConnectionParameters* ConnectionParameters) {
    return new TSQLiteConnectionPool(this, ConnectionParameters);
}

TSQLiteConnectionPoolManager* TSQLiteConnectionPoolManager::Instance() {
    static std::unique_ptr<TSQLiteConnectionPoolManager, TFreeDeleter> instance(new TSQLiteConnectionPoolManager);
    return instance.get();
}

TCRConnection* TSQLiteConnectionPoolManager::GetConnection(TCRConnectionParameters* ConnectionParameters,
                                                           TClass SQLMonitorClass) {
    TSQLiteConnectionPoolManager* manager = Instance();
    manager->SetSQLMonitorClass(SQLMonitorClass);
    return manager->TakeFromMatchingPool(ConnectionParameters);
}
