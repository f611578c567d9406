#pragma once
// The metadata dataset of the Oracle session, the accessor through which the library's other
// units reach internals of its components, and the concrete SQL generator, updater and dataset
// service of every Oracle dataset (what depends on the session's options, the Modified flags of
// object fields and the transaction component).

#include "dataaccess/framework/REZevivoDataSet.h"
#include "dataaccess/framework/REZevivoMetaData.h"
#include "dataaccess/framework/REZevivoUpdater.h"
#include "dataaccess/oracle/OraDataSetService.h"
#include "dataaccess/oracle/OraSQLGenerator.h"

class TOraSession;
class TOraSessionOptions;
class TOraTrace;

class TOraMetaData : public TDAMetaData {
    QV_CLASS(TOraMetaData, TDAMetaData)

    explicit TOraMetaData(TComponent* Owner) : TDAMetaData(Owner) {}

    TOraSession* Session() const;
    void SetSession(TOraSession* Value);
};

// Off unless a program switches it on: record locks outside cached updates then go through the
// framework's lock transaction instead of a savepoint alone.
extern bool OraLockWithTransaction;

class TOraUtils {
public:
    static TOCIConnection* GetIConnection(TOraSession* Session);
    static void SetIConnection(TOraSession* Session, TOCIConnection* Value);
    // List receives the first column of every row of SQL, as text (cleared first).
    static void GetObjectList(TOraSession* Session, TStrings* List, const String& SQL);
    // The driver's cached schema while the session is connected, else empty.
    static String GetCachedSchema(TOraSession* Session);
    static TOraSession* FOwner(TOraSessionOptions* Options);
    static TCRCommand* GetICommand(TCustomDADataSet* DataSet);
    // The ROWID of the last statement of an Oracle dataset or statement component; any other
    // class is an internal error.
    static String GetRowId(TComponent* Component);
    static void SetDesignCreate(TOraTrace* Trace, bool Value);
    static bool GetDesignCreate(TOraTrace* Trace);
};

class TOraSQLGenerator : public TCustomOraSQLGenerator {
    QV_CLASS(TOraSQLGenerator, TCustomOraSQLGenerator)

    explicit TOraSQLGenerator(TCustomOraDataSetService* Service) : TCustomOraSQLGenerator(Service) {}

    // Nested tables and REFs are written when their fields say they changed (always in cached
    // updates for nested tables); an XMLTYPE column when its field's value changed.
    bool FieldModified(TFieldDesc* FieldDesc, TMemData* Data, void* NewBuf, void* OldBuf) override;
    using TCustomOraSQLGenerator::FieldModified;
};

class TOraDataSetUpdater : public TCustomOraDataSetUpdater {
    QV_CLASS(TOraDataSetUpdater, TCustomOraDataSetUpdater)

    explicit TOraDataSetUpdater(TCustomOraDataSetService* Service) : TCustomOraDataSetUpdater(Service) {}

    // Outside cached updates a lock is a savepoint on the update transaction, taken back as the
    // lock ends unless work of the session follows it; no transaction is started for it.
    void BeginLockTransaction(const String& SavepointName, bool ForCachedUpdates) override;
    void EndLockTransaction(const String& SavepointName, bool ForCachedUpdates) override;

private:
    bool FrameworkLock(bool ForCachedUpdates) const;
};

class TOraDataSetService : public TCustomOraDataSetService {
    QV_CLASS(TOraDataSetService, TCustomOraDataSetService)
    using TCreateArg = TMemDataSet;

    // The base constructor made its own generator and updater: these replace them.
    explicit TOraDataSetService(TMemDataSet* AOwner);

    TDADataSetUpdater* CreateUpdater() override { return new TOraDataSetUpdater(this); }
    void CreateSQLGenerator() override { SetSQLGenerator(new TOraSQLGenerator(this)); }
    // The updater checks a locked record exactly when the dataset's CheckMode is cmException.
    void WriteDataSetUpdater(TDataSetUpdater* Value) override;
    TClass GetFieldClass(TFieldType FieldType) override;
    // Only in the compatibility mode, and only for queries.
    bool StatementHook() override;

    // The dataset's CheckMode changed.
    void CheckModeChanged();
};
