#pragma once
// The change-notification component: queries that name it register their result set with the
// server when they execute; when the server reports a change it fires OnChange and lets the
// datasets that ask for it bring their rows up to date. The subscription, its registration and
// the hand-over of events to the user-interface thread belong to the driver's subscription
// object, which the component owns.

#include "dataaccess/oracle/OraClasses.h"
#include "platform/rtl/Component.h"

#include <functional>
#include <memory>
#include <vector>

class TOraSession;
class TOraDataSet;

using TOraChangeNotificationEvent =
    std::function<void(TObject* Sender, TChangeNotifyEventType NotifyType, TNotifyTableChanges* TableChanges)>;

class TOraChangeNotification : public TComponent {
    QV_CLASS(TOraChangeNotification, TComponent)

    explicit TOraChangeNotification(TComponent* Owner);
    ~TOraChangeNotification() override;

    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    bool Persistent() const { return FPersistent; }
    void SetPersistent(bool Value);
    Integer TimeOut() const { return FTimeOut; }
    void SetTimeOut(Integer Value);
    TChangeNotifyDMLOperations Operations() const { return FOperations; }
    void SetOperations(TChangeNotifyDMLOperations Value);
    const TOraChangeNotificationEvent& OnChange() const { return FOnChange; }
    void SetOnChange(TOraChangeNotificationEvent Value) { FOnChange = std::move(Value); }

    // True while the subscription is registered with the server.
    bool Active();
    // The port the application set, else the one the client library's environment reports.
    static Integer Port();
    // Disconnects every session and unloads the client library, so that its environment is
    // created again with the new port.
    static void SetPort(Integer Value);

    // Unregisters on Session, else on the component's session, else on the default session.
    // EDatabaseError "Session is not defined" when there is none.
    void RemoveRegistration(TOraSession* Session = nullptr);

    // --- used by the dataset and the session ---
    TOCIChangeNotification* OCIChangeNotification() const { return FChangeNotification.get(); }
    TOraSession* Session() const { return FSession; }
    // Leaves the former session's list and joins the new one's.
    void AttachToSession(TOraSession* Value);
    void AddDataSet(TOraDataSet* DataSet);
    void RemoveDataSet(TOraDataSet* DataSet);
    const std::vector<TOraDataSet*>& DataSets() const { return FDataSets; }
    // The driver's event, on the user-interface thread.
    void DoChange(TChangeNotifyEventType NotifyType, TNotifyTableChanges* TableChanges);

private:
    void PassOperations();

    std::unique_ptr<TOCIChangeNotification> FChangeNotification;
    std::vector<TOraDataSet*> FDataSets;
    TOraSession* FSession = nullptr;
    bool FEnabled = true;
    bool FPersistent = false;
    Integer FTimeOut = 0;
    TChangeNotifyDMLOperations FOperations{cnoInsert, cnoUpdate, cnoDelete};
    TOraChangeNotificationEvent FOnChange;
};
