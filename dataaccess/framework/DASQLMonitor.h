#pragma once
// What the SQL monitor component talks to besides its own event: the outside SQL monitor
// tool's client interface (reached by class id through the component-object calls, and not
// installed on this system, so normally absent), the settings of the external monitor
// client, and the debug-window hook that the user-interface layer fills.
//
// The component itself (TCustomDASQLMonitor) is declared with the other framework
// components in REZevivo.h; its outputs live in DASQLMonitor.cpp.

#include "platform/db/DB.h"
#include "platform/rtl/Interfaces.h"
#include "platform/rtl/Component.h"

#include <functional>
#include <mutex>

class TComponent;

// The outside tool sets the component's trace flags through this (a 16-bit set's bits).
using TSMSetTraceFlagsFunc = std::function<void(Word TraceFlags)>;

// The outside tool's client object. Only the two calls the component makes are defined.
class ISMClient : public virtual IInterface {
    QV_INTERFACE(ISMClient, "{CB9879E1-4395-11D0-9FFC-00A0248E4B9A}")
public:
    // Name: the module name (at design time followed by ": " and the monitor's caption).
    virtual HRESULT RegisterClient(const AnsiString& Name, TComponent* Component, TSMSetTraceFlagsFunc SetTraceFlags) = 0;
    // Statement: 8-bit text of Len bytes (not terminated).
    virtual HRESULT AddStatement(const char* Statement, Integer Len) = 0;
};

// The class id under which the outside tool registers its client object.
inline constexpr TGUID CLASS_SMClient = TGUID::Parse("{CB9879E2-4395-11D0-9FFC-00A0248E4B9A}");

// Where the external monitor application listens and how patiently it is spoken to.
class TDBMonitorOptions : public TPersistent {
    QV_CLASS(TDBMonitorOptions, TPersistent)

    TDBMonitorOptions() = default;

    // The first trace that reaches a monitor may start its output on the traced thread while
    // the owner is still setting these: each is read and written under the options' lock.
    String Host() const;
    void SetHost(const String& Value);
    Integer Port() const;
    void SetPort(Integer Value);
    // Milliseconds.
    Integer ReconnectTimeout() const;
    void SetReconnectTimeout(Integer Value);
    Integer SendTimeout() const;
    void SetSendTimeout(Integer Value);

protected:
    void AssignTo(TPersistent* Dest) override;

private:
    mutable std::mutex FLock;
    String FHost;
    Integer FPort = 1000;
    Integer FReconnectTimeout = 5000;
    Integer FSendTimeout = 1000;
};

// The debug window, shown before a statement of Obj (a dataset or a command) runs: the SQL
// text, the caption of the operation and the parameters. Empty until the user-interface layer
// installs it.
using TShowDebugProc = std::function<void(TObject* Obj, const String& SQL, const String& Caption, TParams* Params)>;
extern TShowDebugProc ShowDebugProc;
