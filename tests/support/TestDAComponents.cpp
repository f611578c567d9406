// Component classes over the SQLite test driver.
#include "tests/support/TestDAComponents.h"

#include "dataaccess/framework/REZevivoClauses.h"
#include "dataaccess/framework/REZevivoConnection.h"
#include "dataaccess/framework/REZevivoDataSet.h"
#include "dataaccess/framework/REZevivoMonitor.h"
#include "dataaccess/framework/REZevivoParams.h"
#include "dataaccess/framework/REZevivoSQLGenerator.h"
#include "dataaccess/framework/REZevivoService.h"
#include "dataaccess/framework/REZevivoTransaction.h"
#include "dataaccess/framework/REZevivoUtils.h"
#include "platform/rtl/Strings.h"

#include <sqlite3.h>

#include <algorithm>

// --- TTestSQLMonitor ---------------------------------------------------------------------------

TTestSQLMonitor::TTestSQLMonitor(TComponent* Owner) : TCustomDASQLMonitor(Owner) {
    if (!ActiveMonitor(StaticClass())) SetActiveMonitor(StaticClass(), this);
}

// The lock is held for the whole event, so its text, its statement entry and its ID stay together
// when connections on several threads report at once.
void TTestSQLMonitor::TraceEvent(TDAMonitorEvent& Event) {
    std::lock_guard<std::mutex> lock(FLock);
    String text = String(Event.EntryPoint) + (Event.BeforeEvent ? u" before" : u" after");
    if (!Event.Text.empty()) text += u": " + Event.Text;
    FEvents.push_back(text);
    // A statement is taken from the event before the call alone; taking the one after it as well
    // would list the statement twice.
    if (Event.BeforeEvent && !Event.Caption.empty()) FStatements.push_back(Event.Caption + u": " + Event.Text);
    // IDs start at 1 and are handed out on the event before the call.
    if (Event.MessageID && Event.BeforeEvent) *Event.MessageID = ++FNextID;
}

// Returns a copy made under the lock, so the caller can walk it while other threads go on
// recording.
std::vector<String> TTestSQLMonitor::Events() {
    std::lock_guard<std::mutex> lock(FLock);
    return FEvents;
}

// The ID counter is left alone, so message IDs keep rising across a clear.
void TTestSQLMonitor::ClearEvents() {
    std::lock_guard<std::mutex> lock(FLock);
    FEvents.clear();
    FStatements.clear();
}

std::vector<String> TTestSQLMonitor::Statements() {
    std::lock_guard<std::mutex> lock(FLock);
    return FStatements;
}

// Takes no lock itself: Events() does, and FLock is not recursive, so locking here too would
// deadlock.
std::vector<String> TTestSQLMonitor::EventsOf(std::initializer_list<const Char*> Names) {
    std::vector<String> result;
    for (const String& event : Events())
        for (const Char* name : Names) {
            // The trailing space makes the whole entry point match: "Open" finds "Open before" but
            // not "OpenNext before".
            const String prefix = String(name) + u" ";
            if (event.compare(0, prefix.size(), prefix) == 0) result.push_back(event);
        }
    return result;
}

// --- TTestDATransaction ------------------------------------------------------------------------

TClass TTestDATransaction::GetITransactionClass() {
    // An MTS transaction keeps the base class's implementation; the other types run on the SQLite
    // one.
    if (TransactionType() == ttMTS) return TDATransaction::GetITransactionClass();
    return TSQLiteTransaction::StaticClass();
}

// --- TTestDAConnection -------------------------------------------------------------------------

void TTestDAConnection::FillPoolParameters(TCRConnectionParameters* Parameters) {
    TPoolingOptions* options = PoolingOptions();
    Parameters->MinPoolSize = options->MinPoolSize;
    Parameters->MaxPoolSize = options->MaxPoolSize;
    Parameters->ConnectionLifeTime = options->ConnectionLifetime;
    Parameters->Validate = options->Validate;
    Parameters->Username = Username();
    Parameters->Password = Password();
    Parameters->Server = Server();
}

void TTestDAConnection::CreateIConnection() {
    // An existing driver connection is kept, so a repeated call neither replaces it nor draws a
    // second one from the pool.
    if (FIConnection) return;
    if (Pooling()) {
        TCRConnectionParameters parameters;
        FillPoolParameters(&parameters);
        // The pool gets the monitor class along with the parameters, which live on the stack for
        // this call.
        SetIConnection(TSQLiteConnectionPoolManager::GetConnection(&parameters, SQLMonitorClass()));
        return;
    }
    SetIConnection(GetIConnectionClass()->Create<TCRConnection>());
}

TDATransaction* TTestDAConnection::CreateTransaction() {
    // Created without an owner component; the default connection is what ties it to this one.
    auto* transaction = new TTestDATransaction(nullptr);
    transaction->SetDefaultConnection(this);
    return transaction;
}

// --- TTestDADataSet ---------------------------------------------------------------------------

bool TTestDADataSetUpdater::CanUseSavepoint() {
    TCustomDAConnection* connection = FDataSet->UsedConnection();
    auto* driver = connection ? dynamic_cast<TSQLiteConnection*>(TREZevivoUtils::GetIConnection(connection)) : nullptr;
    // Savepoints count as available unless the driver's server state says otherwise, so a dataset
    // with no connection, or one whose driver has no server state, answers true.
    return !(driver && driver->ServerState() && driver->ServerState()->NoSavepoints);
}

// Runs its own command on the dataset's connection and transaction, so the count sees the
// transaction's uncommitted rows and the dataset's cursor stays where it is. Without a connection
// the count is 0.
Integer TTestDADataSetService::GetRecCount() {
    TCustomDADataSet* dataSet = DADataSet();
    TCustomDAConnection* connection = dataSet->UsedConnection();
    if (!connection) return 0;
    TSQLiteCommand command;
    command.SetConnection(TREZevivoUtils::GetIConnection(connection));
    TDATransaction* transaction = dataSet->UsedTransaction();
    command.SetTransaction(transaction ? transaction->ITransaction() : nullptr);
    // The final SQL is wrapped whole, so its filters and grouping are already applied when the
    // rows are counted.
    command.SetSQL(u"SELECT COUNT(*) FROM (" + dataSet->FinalSQL() + u")");
    for (Integer i = 0; i < command.GetParamCount(); ++i) {
        TParamDesc* desc = command.GetParam(i);
        // Values are matched by name, because the parameters here come from parsing the wrapped
        // text; one the dataset does not know is left unset.
        if (TDAParam* param = dataSet->FindParam(desc->GetName())) desc->SetValue(param->Value());
    }
    command.Execute(1);
    return command.HasRow() ? static_cast<Integer>(sqlite3_column_int64(command.Stmt(), 0)) : 0;
}

String TTestDADataSet::BuildSQLWithWhere(const String& SQL, const String& Condition) {
    return AddWhereCondition(SQL, Condition, TSQLParser::StaticClass());
}

String TTestDADataSet::BuildSQLWithoutWhere(const String& SQL) {
    return SetWhereCondition(SQL, String(), TSQLParser::StaticClass());
}

String TTestDADataSet::BuildSQLWithOrderBy(const String& SQL, const String& Fields) {
    return SetOrderByClause(SQL, Fields, TSQLParser::StaticClass());
}

String TTestDADataSet::ExtractOrderByClause(const String& SQL) {
    return GetOrderByClause(SQL, TSQLParser::StaticClass());
}

namespace {

// The text of the top-level clause that Start begins, up to the next top-level clause of Ends.
String TopLevelClause(const String& SQL, Integer Start, std::initializer_list<Integer> Ends) {
    // Walks the lexemes and ignores those inside parentheses, so a subquery's keywords neither
    // begin nor end the clause. In "SELECT a FROM t WHERE b IN (SELECT c FROM u) ORDER BY a", the
    // WHERE clause is "b IN (SELECT c FROM u)" and the FROM clause is "t".
    TSQLParser parser(SQL);
    parser.SetOmitBlank(false);
    parser.SetOmitComment(true);
    parser.ToBegin();
    Integer depth = 0;
    Int64 from = -1;
    String lexem;
    for (;;) {
        const Integer code = parser.GetNext(lexem);
        if (code == lcEnd) break;
        if (lexem == u"(") ++depth;
        if (lexem == u")") --depth;
        if (depth != 0) continue;
        if (from < 0 && code == Start) {
            // The clause text begins after its keyword, so the keyword is not part of the result.
            // Later lexemes with the same code do not move this start.
            from = parser.CurrPos();
            continue;
        }
        if (from >= 0 && std::find(Ends.begin(), Ends.end(), code) != Ends.end())
            return Trim(SQL.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(parser.LexemPos() - from)));
    }
    // Without the start keyword the result is empty; without an ending one the clause runs to the
    // end of the text. The min keeps substr from throwing if the parser's position lies past the
    // end.
    return from < 0 ? String() : Trim(SQL.substr(static_cast<std::size_t>(std::min<Int64>(from, SQL.size()))));
}

}  // namespace

String TTestDADataSet::ExtractFromClause(const String& SQL) {
    return TopLevelClause(SQL, lxFROM, {lxWHERE, lxGROUP, lxHAVING, lxORDER, lxUNION});
}

String TTestDADataSet::ExtractWhereClause(const String& SQL) {
    return TopLevelClause(SQL, lxWHERE, {lxGROUP, lxHAVING, lxORDER, lxUNION});
}

// Takes its field list and FROM from the refresh statement's builders; the key condition alone is
// built for stLock.
void TTestSQLGenerator::BuildLockStatement(const TKeyAndDataFields& KeyAndDataFields, Integer) {
    FHeaderSB = u"SELECT ";
    BuildRefreshFieldList(KeyAndDataFields);
    BuildRefreshFrom();
    BuildKeyCondition(FCondSB, stLock, -1, KeyAndDataFields, false);
    FFooterSB = u" FOR UPDATE NOWAIT";
}

bool TTestDADataSetService::IsWritable() {
    // The base class's yes is final; the checks below can just widen it.
    if (TDADataSetService::IsWritable()) return true;
    TCustomDADataSet* dataSet = DADataSet();
    // These two rule out the extra cases, whatever table or statements are set.
    if (dataSet->ReadOnly() || dataSet->UniDirectional()) return false;
    if (UpdatingTableInfoIdx() >= 0) return true;
    // One statement that is more than blanks is enough, whichever of the three it is.
    for (TStatementType type : {stInsert, stUpdate, stDelete})
        if (!Trim(dataSet->UpdateSQL(type)->Text()).empty()) return true;
    return false;
}
