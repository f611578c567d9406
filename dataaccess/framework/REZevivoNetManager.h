#pragma once
// Server discovery: the machines of the network, the services on them, and the machines that
// run a service whose name holds given keywords. The service manager and the network browser
// are bound by name at unit start; an entry point that no module supplies raises "function is
// not linked".

#include "platform/rtl/Object.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Threads.h"

#include <memory>
#include <mutex>
#include <vector>

class TStrings;

enum TCRServiceStatus { ssStopped, ssStartPending, ssStopPending, ssRunning, ssContinuePending, ssPausePending, ssPaused };

struct TCRServiceInfo {
    String ServiceName;
    String DisplayName;
    TCRServiceStatus Status = ssStopped;
};
using TCRServicesInfo = std::vector<TCRServiceInfo>;

class TCRNetManager : public TObject {
    QV_CLASS(TCRNetManager, TObject)

    TCRNetManager();
    // Waits for the host searches still running in the background.
    ~TCRNetManager() override;

    // The workstations and servers of the domain, added in the order the browser gives them.
    // Exception "NetServerEnum error <code>" when the browser fails.
    static void GetServerList(TStrings* List);
    // The hosts that run a service whose lower-cased name or display name contains one of the
    // lines of Keywords. A network scan runs when none ran within CacheTimeout seconds and is
    // waited for up to Timeout seconds; it goes on in the background and fills the cache for
    // later calls. Timeout 0 answers an empty list.
    void GetServerList(TStrings* List, const String& Keywords, Cardinal Timeout, Cardinal CacheTimeout);
    static TCRServicesInfo GetServiceNames(const String& Server);
    static TCRServiceStatus GetServiceStatus(const String& Server, const String& ServiceName);
    // ParamStr is split like a command line into the service's arguments.
    static void ServiceStart(const String& Server, const String& ServiceName, const String& ParamStr = String());
    static void ServiceStop(const String& Server, const String& ServiceName);
    // Forgets the hosts found and the time of the last scan, so the next search scans again.
    void ClearServerCache();
    // Waits until no host search of this manager runs in the background.
    void WaitForServicesThreads();

private:
    friend class TCRServicesThread;
    friend class TCRServiceNamesThread;
    void AddCachedServer(const String& Keywords, const String& Server);
    void ReapFinishedThreads();

    TCriticalSection FServicesCS;
    // Keyword text -> owned sorted, case-insensitive list of hosts; created on first use.
    std::unique_ptr<TStringList> FCachedServerList;
    Cardinal FLastTickCount = 0;
    bool FScanned = false;
    std::mutex FThreadsLock;
    std::vector<TThread*> FServicesThreads;
};

// The process-wide instance, made at unit start.
extern TCRNetManager* CRNetManager;
// Unit start: binds the service manager's and the browser's entry points by name and makes
// the instance. Finalization frees the instance (waiting for its searches) and the modules,
// and puts the raising entries back.
void CRNetManagerInitialization();
void CRNetManagerFinalization();
