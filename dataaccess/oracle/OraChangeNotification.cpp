// TOraChangeNotification: the component over the driver's subscription object.
#include "dataaccess/oracle/OraChangeNotification.h"

#include "dataaccess/framework/REZevivoUtils.h"
#include "dataaccess/oracle/OraDataSet.h"
#include "dataaccess/oracle/OraSession.h"

#include <algorithm>

namespace {

// Each operation's bit position is its enumerator's ordinal, so reordering the enumeration would
// change the mask passed to the driver. An empty set gives 0.
Integer ChangeNotifyOperationBits(TChangeNotifyDMLOperations Operations) {
    Integer bits = 0;
    for (TChangeNotifyOperation op : {cnoInsert, cnoUpdate, cnoDelete})
        if (Operations.Contains(op)) bits |= 1 << op;
    return bits;
}

// One row can carry several operations, and the strongest wins: a row both inserted and deleted
// counts as rcDelete, one inserted and updated as rcInsert. Anything else falls through to
// rcUpdate.
TOraRowChange RowChangeOf(TChangeNotifyOperations Operations) {
    if (Operations.Contains(cnoDelete)) return rcDelete;
    if (Operations.Contains(cnoInsert)) return rcInsert;
    return rcUpdate;
}

// The driver's table changes in the form the dataset applies them. A table change without a
// row list, or one that altered or dropped the table, concerns every row.
std::vector<TOraTableChange> DataSetTableChanges(TNotifyTableChanges* TableChanges) {
    std::vector<TOraTableChange> changes;
    // A null TableChanges ends the loop at once and yields an empty list.
    for (Integer t = 0; TableChanges && t < TableChanges->Count(); ++t) {
        TNotifyTableChange* table = TableChanges->Items(t);
        TOraTableChange change;
        change.TableName = table->TableName;
        // A missing row list sets AllRows by itself, which is what keeps the row loop below from
        // dereferencing null.
        change.AllRows = !table->RowChanges || table->Operations.Contains(cnoAllRows) ||
                         table->Operations.Contains(cnoAlter) || table->Operations.Contains(cnoDrop);
        if (!change.AllRows)
            for (Integer r = 0; r < table->RowChanges->Count(); ++r) {
                TNotifyRowChange* row = table->RowChanges->Items(r);
                change.Rows.push_back({row->RowId, RowChangeOf(row->Operations)});
            }
        changes.push_back(std::move(change));
    }
    return changes;
}

}  // namespace

TOraChangeNotification::TOraChangeNotification(TComponent* Owner)
    : TComponent(Owner), FChangeNotification(std::make_unique<TOCIChangeNotification>()) {
    // The lambda holds a bare this; the subscription object is owned by the component and is
    // released in its destructor.
    FChangeNotification->SetOnChange(
        [this](TChangeNotifyEventType NotifyType, TNotifyTableChanges* TableChanges) { DoChange(NotifyType, TableChanges); });
}

TOraChangeNotification::~TOraChangeNotification() {
    // Unregistering comes first because RemoveRegistration falls back on FSession, which
    // AttachToSession(nullptr) clears. An exception must not leave a destructor, hence the
    // catch-all.
    try {
        if (Active()) RemoveRegistration();
    } catch (...) {
        // The handle is freed with the subscription object below either way.
    }
    AttachToSession(nullptr);
    // Iterates over a copy, so the loop stays valid if a dataset takes itself out of FDataSets
    // while letting go.
    const std::vector<TOraDataSet*> users = FDataSets;
    for (TOraDataSet* dataSet : users) dataSet->SetChangeNotification(nullptr);
    FChangeNotification.reset();
}

void TOraChangeNotification::SetEnabled(bool Value) {
    FChangeNotification->SetProp(prChangeNotifyEnabled, Value);
    FEnabled = Value;
}

void TOraChangeNotification::SetPersistent(bool Value) {
    FPersistent = Value;
    FChangeNotification->SetProp(prChangeNotifyPersistent, Value);
}

void TOraChangeNotification::SetTimeOut(Integer Value) {
    FTimeOut = Value;
    FChangeNotification->SetProp(prChangeNotifyTimeOut, Value);
}

void TOraChangeNotification::SetOperations(TChangeNotifyDMLOperations Value) {
    FOperations = Value;
    PassOperations();
}

void TOraChangeNotification::PassOperations() {
    FChangeNotification->SetProp(prChangeNotifyOperations, ChangeNotifyOperationBits(FOperations));
}

bool TOraChangeNotification::Active() { return FChangeNotification && FChangeNotification->IsActive(); }

Integer TOraChangeNotification::Port() { return GetOCISubscriptionPort(); }

void TOraChangeNotification::SetPort(Integer Value) {
    // Order matters: sessions are disconnected while the library they use is still loaded, and the
    // port is stored only after the unload.
    TOraSession::DisconnectAllSessions();
    FreeOCILibrary();
    OCISubscriptionPort = Value;
}

void TOraChangeNotification::RemoveRegistration(TOraSession* Session) {
    TOraSession* used = Session ? Session : FSession;
    // The default session is considered only when UseDefaultSession is set; otherwise a component
    // without a session raises below.
    if (!used && UseDefaultSession) used = DefaultSession;
    if (!used) DatabaseError(u"Session is not defined", this);
    // Connecting stays outside ThenClosing, so a connect that raises is not followed by a
    // disconnect.
    TREZevivoUtils::InternalConnect(used);
    // The disconnect tells the session's listeners and may meet the server: either may raise.
    ThenClosing([&] { FChangeNotification->Unregister(used->OCIConnection()); },
                [used] { TREZevivoUtils::InternalDisconnect(used); });
}

// Keeps FSession and the session's list in step: the component is listed in the session it points
// to and in no former one. Attaching to the same session again returns early, and null only
// detaches.
void TOraChangeNotification::AttachToSession(TOraSession* Value) {
    if (Value == FSession) return;
    if (FSession) {
        auto& list = FSession->ChangeNotifications();
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    FSession = Value;
    if (FSession) FSession->ChangeNotifications().push_back(this);
}

// A dataset is listed at most once, so one event does not apply the same changes to it twice.
void TOraChangeNotification::AddDataSet(TOraDataSet* DataSet) {
    if (std::find(FDataSets.begin(), FDataSets.end(), DataSet) == FDataSets.end()) FDataSets.push_back(DataSet);
}

void TOraChangeNotification::RemoveDataSet(TOraDataSet* DataSet) {
    FDataSets.erase(std::remove(FDataSets.begin(), FDataSets.end(), DataSet), FDataSets.end());
}

void TOraChangeNotification::DoChange(TChangeNotifyEventType NotifyType, TNotifyTableChanges* TableChanges) {
    // The handler sees every event type, and sees it before the datasets are touched; only
    // cneObjChange goes on to them.
    if (FOnChange) FOnChange(this, NotifyType, TableChanges);
    if (NotifyType != cneObjChange) return;
    const std::vector<TOraTableChange> changes = DataSetTableChanges(TableChanges);
    // A handler may detach datasets while the changes are applied.
    const std::vector<TOraDataSet*> users = FDataSets;
    // Membership in the live list is checked before the pointer is used, since a detached dataset
    // may already be gone. With users {A, B}, if applying the changes to A detaches B, B is still
    // in the copy but not in FDataSets, so it is skipped. A dataset added meanwhile waits for the
    // next event.
    for (TOraDataSet* dataSet : users)
        if (std::find(FDataSets.begin(), FDataSets.end(), dataSet) != FDataSets.end() && dataSet->Active() &&
            dataSet->Options()->ReflectChangeNotify())
            dataSet->ReflectChanges(changes);
}
