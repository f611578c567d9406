#pragma once
// Component classes over the SQLite test driver: the connection, the transaction, a monitor
// whose first instance is the active one and records what it is told, and a connect dialog.
#include "dataaccess/framework/REZevivoConnectDialog.h"
#include "dataaccess/framework/REZevivoConnection.h"
#include "dataaccess/framework/REZevivoDataSet.h"
#include "dataaccess/framework/REZevivoMonitor.h"
#include "dataaccess/framework/REZevivoSQLGenerator.h"
#include "dataaccess/framework/REZevivoService.h"
#include "dataaccess/framework/REZevivoTransaction.h"
#include "dataaccess/framework/REZevivoUpdater.h"
#include "tests/support/SQLiteDriver.h"

#include <mutex>
#include <vector>

// Records every event as "<entry point> before|after[: text]"; the first instance created
// is the class's active monitor.
class TTestSQLMonitor : public TCustomDASQLMonitor {
    QV_CLASS(TTestSQLMonitor, TCustomDASQLMonitor)

    explicit TTestSQLMonitor(TComponent* Owner);

    std::vector<String> Events();
    void ClearEvents();
    // The statements executed with a caption, as "<caption>: <text>", in order.
    std::vector<String> Statements();
    // Events whose entry point is one of Names, in order.
    std::vector<String> EventsOf(std::initializer_list<const Char*> Names);

protected:
    void TraceEvent(TDAMonitorEvent& Event) override;
    // Every event is recorded with its text.
    bool UsesEventText(const TDAMonitorEvent&) override { return true; }

private:
    std::mutex FLock;
    std::vector<String> FEvents;
    std::vector<String> FStatements;
    Integer FNextID = 0;
};

class TTestConnectDialog : public TCustomConnectDialog {
    QV_CLASS(TTestConnectDialog, TCustomConnectDialog)

    explicit TTestConnectDialog(TComponent* Owner) : TCustomConnectDialog(Owner) {}
};

class TTestDATransaction : public TDATransaction {
    QV_CLASS(TTestDATransaction, TDATransaction)

    explicit TTestDATransaction(TComponent* Owner) : TDATransaction(Owner) {}

    TClass GetITransactionClass() override;
    TClass SQLMonitorClass() override { return TTestSQLMonitor::StaticClass(); }
};

class TTestDAConnection : public TCustomDAConnection {
    QV_CLASS(TTestDAConnection, TCustomDAConnection)

    explicit TTestDAConnection(TComponent* Owner) : TCustomDAConnection(Owner) {}

    TClass GetIConnectionClass() override { return TSQLiteConnection::StaticClass(); }
    TClass GetICommandClass() override { return TSQLiteCommand::StaticClass(); }
    TClass GetIRecordSetClass() override { return TSQLiteRecordSet::StaticClass(); }
    TClass GetIMetaDataClass() override { return TSQLiteMetaData::StaticClass(); }
    // A new driver connection, or one from the pool when pooling.
    void CreateIConnection() override;
    TClass SQLMonitorClass() override { return TTestSQLMonitor::StaticClass(); }
    TClass ConnectDialogClass() override { return TTestConnectDialog::StaticClass(); }
    TDATransaction* CreateTransaction() override;

    // The pool parameters this connection asks for.
    void FillPoolParameters(TCRConnectionParameters* Parameters);
};

// Named placeholders (the driver binds ":name"), and a lock statement that re-reads the row
// with FOR UPDATE NOWAIT.
class TTestSQLGenerator : public TDASQLGenerator {
    QV_CLASS(TTestSQLGenerator, TDASQLGenerator)

    explicit TTestSQLGenerator(ISQLGeneratorHost* Owner) : TDASQLGenerator(Owner) {}
    bool UsePositionalParams() override { return false; }

protected:
    void BuildLockStatement(const TKeyAndDataFields& KeyAndDataFields, Integer Index) override;
};

// Sets lock savepoints only on a server that has them.
class TTestDADataSetUpdater : public TDADataSetUpdater {
    QV_CLASS(TTestDADataSetUpdater, TDADataSetUpdater)

    explicit TTestDADataSetUpdater(TDataSetService* AOwner) : TDADataSetUpdater(AOwner) {}
    bool CanUseSavepoint() override;
};

// Counts the statement's rows with a COUNT(*) query around the final text, with the dataset's
// parameter values.
class TTestDADataSetService : public TDADataSetService {
    QV_CLASS(TTestDADataSetService, TDADataSetService)
    using TCreateArg = TMemDataSet;

    explicit TTestDADataSetService(TMemDataSet* AOwner) : TDADataSetService(AOwner) {
        TTestDADataSetService::CreateSQLGenerator();
        TDADataSetService::MakeDataSetUpdater();
    }
    void CreateSQLGenerator() override { SetSQLGenerator(new TTestSQLGenerator(this)); }
    TDADataSetUpdater* CreateUpdater() override { return new TTestDADataSetUpdater(this); }
    Integer GetRecCount() override;
    // Also writable with a known updating table or the user's own statements.
    bool IsWritable() override;
};

// The dataset component over the driver: WHERE and ORDER BY through the clause routines.
class TTestDADataSet : public TCustomDADataSet {
    QV_CLASS(TTestDADataSet, TCustomDADataSet)

    explicit TTestDADataSet(TComponent* Owner) : TCustomDADataSet(Owner) {}

    TClass GetDataSetServiceClass() override { return TTestDADataSetService::StaticClass(); }
    String BuildSQLWithWhere(const String& SQL, const String& Condition) override;
    String BuildSQLWithoutWhere(const String& SQL) override;
    String BuildSQLWithOrderBy(const String& SQL, const String& Fields) override;
    String ExtractOrderByClause(const String& SQL) override;
    String ExtractFromClause(const String& SQL) override;
    String ExtractWhereClause(const String& SQL) override;
};
