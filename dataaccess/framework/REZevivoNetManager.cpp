// Server discovery: the network browser, the service manager and the host search threads.
#include "dataaccess/framework/REZevivoNetManager.h"

#include "dataaccess/core/MemData.h"
#include "dataaccess/framework/CRAccess.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Strings.h"
#include "platform/win/Modules.h"
#include "platform/win/NetServices.h"

#include <algorithm>

namespace {

// Finds the hosts that run a matching Windows service, and lists, queries, starts and stops
// services on a given host. System functions are called through one shared table of pointers,
// filled at unit start and set back to raising stubs at unit end. A search starts one thread,
// which runs a worker per host; the workers enter matching hosts in a cache, and the caller waits
// a limited time and reads its answer there. FServicesCS guards the cache and FThreadsLock the
// list of search threads. The manager must be freed before the modules are unloaded, because its
// workers call into them.
[[noreturn]] void RaiseNetFunctionNotLinked() { throw Exception(u"function is not linked"); }

// The raising entry that stands for an entry point no module supplies.
template <typename R, typename... A>
auto NetNotLinkedStub(R (*)(A...)) -> R (*)(A...) {
    // The argument serves only to deduce the signature. A lambda without captures converts to a
    // plain function pointer, so the stub fits the slot and a caller needs no test for null.
    return [](A...) -> R { RaiseNetFunctionNotLinked(); };
}

// The slots of Advapi handle services and those of Netapi list the network's hosts. After BindAll
// no slot is null: each holds either the module's function or a stub that throws.
struct TNetManagerBinding {
    HMODULE Advapi = nullptr;
    HMODULE Netapi = nullptr;
    TOpenSCManagerA OpenSCManagerA = nullptr;
    TCloseServiceHandle CloseServiceHandle = nullptr;
    TOpenServiceA OpenServiceA = nullptr;
    TEnumServicesStatusA EnumServicesStatusA = nullptr;
    TQueryServiceStatus QueryServiceStatus = nullptr;
    TStartServiceA StartServiceA = nullptr;
    TControlService ControlService = nullptr;
    TNetServerEnum NetServerEnum = nullptr;
    TNetApiBufferFree NetApiBufferFree = nullptr;

    template <typename F>
    static void Bind(HMODULE Module, const char* Name, F& Slot) {
        // A module that did not load and a name it does not export end the same way, with the stub
        // in the slot. The failure thus shows at the first call of that function and not when the
        // program starts.
        FARPROC proc = Module ? GetProcAddress(Module, Name) : nullptr;
        Slot = proc ? reinterpret_cast<F>(proc) : NetNotLinkedStub(Slot);
    }

    // Depends only on the two module handles, so it can be run again after they change: with both
    // null it puts every slot back to its stub.
    void BindAll() {
        Bind(Advapi, "OpenSCManagerA", OpenSCManagerA);
        Bind(Advapi, "CloseServiceHandle", CloseServiceHandle);
        Bind(Advapi, "OpenServiceA", OpenServiceA);
        Bind(Advapi, "EnumServicesStatusA", EnumServicesStatusA);
        Bind(Advapi, "QueryServiceStatus", QueryServiceStatus);
        Bind(Advapi, "StartServiceA", StartServiceA);
        Bind(Advapi, "ControlService", ControlService);
        Bind(Netapi, "NetServerEnum", NetServerEnum);
        Bind(Netapi, "NetApiBufferFree", NetApiBufferFree);
    }
};

TNetManagerBinding& NetBinding() {
    // Bound once with null modules, so the table is usable before CRNetManagerInitialization has
    // run; a call made then raises the exception.
    static TNetManagerBinding binding = [] {
        TNetManagerBinding b;
        b.BindAll();
        return b;
    }();
    return binding;
}

[[noreturn]] void RaiseServiceManagerError() {
    // The code is read before anything else, since building the message may call system functions
    // that overwrite it.
    const DWORD code = GetLastError();
    throw EOSError(u"System Error.  Code: " + IntToStr(static_cast<Integer>(code)) + u".", code);
}

// Takes handles and BOOL results alike, as both report failure with zero. It must wrap the call
// directly, so that the last error still belongs to that call.
template <typename T>
T CheckServiceCall(T Result) {
    if (!Result) RaiseServiceManagerError();
    return Result;
}

// Closes a service manager or service handle in every case.
class TServiceHandleCloser {
public:
    explicit TServiceHandleCloser(SC_HANDLE Handle) : FHandle(Handle) {}
    ~TServiceHandleCloser() {
        try {
            NetBinding().CloseServiceHandle(FHandle);
        } catch (...) {
            // An unbound closer cannot close anything; the call's own failure matters more.
        }
    }
    // A copy would close the same handle a second time.
    TServiceHandleCloser(const TServiceHandleCloser&) = delete;
    TServiceHandleCloser& operator=(const TServiceHandleCloser&) = delete;
    SC_HANDLE Handle() const { return FHandle; }

private:
    SC_HANDLE FHandle;
};

// For "localhost", in any case and with blanks around it, the machine name passed is null, which
// means the local service manager. The caller owns the returned handle and puts it in a
// TServiceHandleCloser.
SC_HANDLE OpenServiceManager(const String& Server, DWORD Access) {
    const bool local = LowerCase(Trim(Server)) == u"localhost";
    // Kept in a variable because the pointer from c_str must stay valid during the call.
    const AnsiString machine = StringToAnsi(Server);
    return CheckServiceCall(NetBinding().OpenSCManagerA(local ? nullptr : machine.c_str(), nullptr, Access));
}

SC_HANDLE OpenNamedService(SC_HANDLE Manager, const String& ServiceName) {
    const AnsiString name = StringToAnsi(ServiceName);
    // Full access is requested whatever the purpose, so even GetServiceStatus fails for an account
    // that may only query the service.
    return CheckServiceCall(NetBinding().OpenServiceA(Manager, name.c_str(), SERVICE_ALL_ACCESS));
}

// The Windows states run from 1 to 7 and the enumeration from 0, so SERVICE_RUNNING, 4, becomes
// the value 3. The enumeration must keep the order of the Windows constants. A state outside the
// range raises, which also ends a listing in progress.
TCRServiceStatus ServiceStatusOf(DWORD State) {
    if (State < 1 || State > 7) {
        const Integer value = static_cast<Integer>(State);
        DatabaseError(Format(u"Unknown service status $%X (%d)", {value, value}));
    }
    return static_cast<TCRServiceStatus>(State - 1);
}

String ServiceAnsiText(const char* Text) { return Text ? AnsiToString(Text) : String(); }

// Splits a service's start parameters like a command line: characters below 33 separate
// arguments, double quotes enclose blanks and are dropped, and empty quoted pairs at the
// start of an argument are skipped.
std::vector<String> SplitServiceArguments(const String& Params) {
    std::vector<String> result;
    const std::size_t size = Params.size();
    std::size_t p = 0;
    for (;;) {
        // Repeated because blanks may follow a skipped pair and another pair may follow those. A
        // pair standing alone therefore produces no argument.
        for (;;) {
            while (p < size && Params[p] < 33) ++p;
            if (p + 1 < size && Params[p] == u'"' && Params[p + 1] == u'"')
                p += 2;
            else
                break;
        }
        if (p >= size) break;
        String argument;
        while (p < size && Params[p] >= 33) {
            if (Params[p] == u'"') {
                ++p;
                while (p < size && Params[p] != u'"') argument += Params[p++];
                if (p < size) ++p;
            } else {
                argument += Params[p++];
            }
        }
        result.push_back(argument);
    }
    return result;
}

// One matching keyword is enough, found anywhere in the service name or the display name: "agent"
// matches "SQLAgent". Only the service's texts are lowered here, so keywords are expected in lower
// case.
bool ServiceMatchesKeywords(const TCRServiceInfo& Service, const TStringList& Keywords) {
    const String name = LowerCase(Service.ServiceName);
    const String display = LowerCase(Service.DisplayName);
    for (Integer i = 0; i < Keywords.Count(); ++i) {
        const String keyword = Keywords.Strings(i);
        // A blank line would match every service on every host.
        if (keyword.empty()) continue;
        if (name.find(keyword) != String::npos || display.find(keyword) != String::npos) return true;
    }
    return false;
}

}  // namespace

// --- Search threads --------------------------------------------------------------------------------

// Reads one host's services and enters the host in the cache when one of them matches.
class TCRServiceNamesThread : public TThread {
    QV_CLASS(TCRServiceNamesThread, TThread)

    TCRServiceNamesThread(TCRNetManager* Manager, const String& Server, const String& Keywords)
        : FManager(Manager), FServer(Server), FKeywords(Keywords) {
        SetPriority(tpHighest);
    }

protected:
    void Execute() override {
        try {
            // Throws when the host cannot be reached or refuses access; the handler below then
            // leaves the host out of the cache.
            FServices = TCRNetManager::GetServiceNames(FServer);
            TStringList lines;
            lines.SetText(FKeywords);
            for (const TCRServiceInfo& service : FServices) {
                if (!ServiceMatchesKeywords(service, lines)) continue;
                FManager->AddCachedServer(FKeywords, FServer);
                // The cache records hosts and not services, so the first match settles it.
                break;
            }
        } catch (...) {
            // An unreachable host or a refused manager simply does not count.
        }
    }

private:
    TCRNetManager* FManager;
    String FServer;
    String FKeywords;
    TCRServicesInfo FServices;
};

// Asks every host of its own list in parallel and waits for all of them.
class TCRServicesThread : public TThread {
    QV_CLASS(TCRServicesThread, TThread)

    TCRServicesThread(TCRNetManager* Manager, TStrings* List, const String& Keywords)
        : FManager(Manager), FKeywords(Keywords), FDone(std::make_shared<TEvent>(true, false)) {
        // A copy of its own, because the caller's list is a local variable that may be gone when
        // the wait times out and this thread is still working.
        FList.Assign(List);
    }
    // Shared ownership lets the caller go on using the event after this thread has finished and
    // been freed by another search.
    std::shared_ptr<TEvent> Done() const { return FDone; }

protected:
    void Execute() override {
        // Declared before the workers, so it is destroyed after them: the event is set once the
        // workers have been freed, and also when starting one of them throws.
        auto signal = Finally([this] { FDone->SetEvent(); });
        std::vector<std::unique_ptr<TThread, TFreeDeleter>> workers;
        for (Integer i = 0; i < FList.Count(); ++i) {
            workers.emplace_back(new TCRServiceNamesThread(FManager, FList.Strings(i), FKeywords));
            workers.back()->Start();
        }
        for (auto& worker : workers) worker->WaitFor();
    }

private:
    TCRNetManager* FManager;
    TStringList FList;
    String FKeywords;
    std::shared_ptr<TEvent> FDone;
};

// --- TCRNetManager ---------------------------------------------------------------------------------

TCRNetManager* CRNetManager = nullptr;

TCRNetManager::TCRNetManager() = default;

// The wait must come before the lock: workers need FServicesCS to add their hosts and would
// otherwise block for ever. ClearServerCache takes the same lock again, so it has to be
// re-entrant.
TCRNetManager::~TCRNetManager() {
    WaitForServicesThreads();
    TLockGuard guard(FServicesCS);
    ClearServerCache();
}

void TCRNetManager::GetServerList(TStrings* List) {
    auto& binding = NetBinding();
    Byte* buffer = nullptr;
    DWORD read = 0;
    DWORD total = 0;
    // Level 100 selects the SERVER_INFO_100 layout used below, and MAX_PREFERRED_LENGTH lets the
    // function allocate a buffer of the size it needs, which must go back through
    // NetApiBufferFree.
    const NET_API_STATUS status = binding.NetServerEnum(nullptr, 100, &buffer, MAX_PREFERRED_LENGTH, &read, &total,
                                                        SV_TYPE_WORKSTATION, nullptr, nullptr);
    // The browser may hand over a buffer with a failure too; it is released either way.
    auto release = Finally([&] {
        if (buffer) binding.NetApiBufferFree(buffer);
    });
    if (status != 0) throw Exception(u"NetServerEnum error " + IntToStr(static_cast<Integer>(status)));
    const auto* servers = reinterpret_cast<const SERVER_INFO_100*>(buffer);
    for (DWORD i = 0; servers && i < read; ++i)
        if (servers[i].sv100_name) List->Add(servers[i].sv100_name);
}

// Both timeouts are in seconds. Keywords holds one keyword per line, and the whole text is also
// the key of the cache entry. With a Timeout of 0 the list is only cleared and no search is made.
void TCRNetManager::GetServerList(TStrings* List, const String& Keywords, Cardinal Timeout, Cardinal CacheTimeout) {
    List->Clear();
    if (Timeout == 0) return;
    CallStartWaitHook();
    ThenClosing(
        [&] {
            ReapFinishedThreads();
            TStringList found;
            found.SetSorted(true);
            found.SetCaseSensitive(false);
            const Cardinal now = GetTickCount();
            // A tick count below the stored one means the 32-bit counter has wrapped, so the
            // cache's age is unknown and a new scan is made. The sum is done in 64 bits to avoid
            // overflow: with a last scan at 10000 and a CacheTimeout of 60, a scan is due from
            // tick 70001.
            const bool due = !FScanned || now < FLastTickCount ||
                             UInt64(FLastTickCount) + UInt64(CacheTimeout) * 1000 < now;
            if (due) {
                GetServerList(&found);
                found.Add(u"localhost");
                auto* thread = new TCRServicesThread(this, &found, Keywords);
                std::shared_ptr<TEvent> done = thread->Done();
                {
                    std::lock_guard<std::mutex> guard(FThreadsLock);
                    // Listed before it starts, so that the destructor can find and wait for a
                    // search that outlives this call.
                    FServicesThreads.push_back(thread);
                }
                thread->Start();
                // The cap keeps a large value from overflowing or meaning "wait for ever": 5
                // seconds give 5000, while 5000000 seconds would be 5000000000 and become INFINITE
                // - 1. The result is not tested, as hosts found so far count and late workers
                // still add theirs to the cache.
                done->WaitFor(static_cast<Cardinal>(std::min<UInt64>(UInt64(Timeout) * 1000, INFINITE - 1)));
                // Taken after the wait, so the cache's lifetime is counted from the end of the
                // search.
                FLastTickCount = GetTickCount();
                FScanned = true;
            }
            {
                TLockGuard guard(FServicesCS);
                if (FCachedServerList) {
                    const Integer index = FCachedServerList->IndexOf(Keywords);
                    if (index >= 0)
                        found.Assign(static_cast<TStringList*>(FCachedServerList->Objects(index)));
                    else
                        found.Clear();
                }
            }
            List->Assign(&found);
        },
        [] { CallStopWaitHook(); });
}

// Called by the workers, several at a time. The cache has two levels: a sorted list of keyword
// texts, each with its own sorted list of hosts as the attached object. Neither level depends on
// case, and a host is entered once per keyword text.
void TCRNetManager::AddCachedServer(const String& Keywords, const String& Server) {
    TLockGuard guard(FServicesCS);
    if (!FCachedServerList) {
        FCachedServerList = std::make_unique<TStringList>();
        FCachedServerList->SetSorted(true);
        FCachedServerList->SetCaseSensitive(false);
        // The outer list owns the host lists, so dropping it in ClearServerCache frees them too.
        FCachedServerList->SetOwnsObjects(true);
    }
    Integer index = FCachedServerList->IndexOf(Keywords);
    if (index < 0) {
        auto hosts = std::make_unique<TStringList>();
        hosts->SetSorted(true);
        hosts->SetCaseSensitive(false);
        index = FCachedServerList->AddObject(Keywords, hosts.release());
    }
    auto* hosts = static_cast<TStringList*>(FCachedServerList->Objects(index));
    if (hosts->IndexOf(Server) < 0) hosts->Add(Server);
}

void TCRNetManager::ClearServerCache() {
    TLockGuard guard(FServicesCS);
    FCachedServerList.reset();
    // Makes the next search scan at once, whatever its CacheTimeout.
    FScanned = false;
}

void TCRNetManager::ReapFinishedThreads() {
    std::lock_guard<std::mutex> guard(FThreadsLock);
    // erase_if tests each element exactly once, so a finished thread is freed once and its pointer
    // leaves the list in the same pass. Searches still running stay for a later call.
    std::erase_if(FServicesThreads, [](TThread* thread) {
        if (!thread->Finished()) return false;
        thread->Free();
        return true;
    });
}

void TCRNetManager::WaitForServicesThreads() {
    std::vector<TThread*> threads;
    {
        std::lock_guard<std::mutex> guard(FThreadsLock);
        // Taking the whole list under the lock leaves the member empty, so no other call can free
        // the same threads, and the lock is not held while they are being freed.
        threads.swap(FServicesThreads);
    }
    for (TThread* thread : threads) thread->Free();
}

TCRServicesInfo TCRNetManager::GetServiceNames(const String& Server) {
    auto& binding = NetBinding();
    TServiceHandleCloser manager(OpenServiceManager(Server, GENERIC_READ));
    DWORD needed = 0;
    DWORD returned = 0;
    DWORD resume = 0;
    // The first call has no buffer and only asks for the size. Success here means there is nothing
    // to list; otherwise the expected failure is ERROR_MORE_DATA, with the byte count in needed.
    if (binding.EnumServicesStatusA(manager.Handle(), SERVICE_WIN32, SERVICE_STATE_ALL, nullptr, 0, &needed, &returned,
                                    &resume))
        return {};
    if (GetLastError() != static_cast<DWORD>(ERROR_MORE_DATA)) RaiseServiceManagerError();
    // Rounded up to whole entries: where an entry takes 48 bytes, 100 bytes need 3 of them. The
    // bytes also hold the name strings the entries point to, so the buffer must live until the
    // texts are copied.
    std::vector<ENUM_SERVICE_STATUSA> buffer((needed + sizeof(ENUM_SERVICE_STATUSA) - 1) / sizeof(ENUM_SERVICE_STATUSA));
    // The first call may have moved the resume position; zero starts the enumeration from the
    // beginning. If services were added in between and the buffer is now too small, the second
    // call raises.
    resume = 0;
    returned = 0;
    CheckServiceCall(binding.EnumServicesStatusA(manager.Handle(), SERVICE_WIN32, SERVICE_STATE_ALL, buffer.data(),
                                                 needed, &needed, &returned, &resume));
    // The count comes from outside: never read past the buffer it filled.
    const std::size_t count = std::min<std::size_t>(returned, buffer.size());
    TCRServicesInfo result;
    result.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const ENUM_SERVICE_STATUSA& entry = buffer[i];
        result.push_back({ServiceAnsiText(entry.lpServiceName), ServiceAnsiText(entry.lpDisplayName),
                          ServiceStatusOf(entry.ServiceStatus.dwCurrentState)});
    }
    return result;
}

TCRServiceStatus TCRNetManager::GetServiceStatus(const String& Server, const String& ServiceName) {
    TServiceHandleCloser manager(OpenServiceManager(Server, GENERIC_READ));
    // Declared after the manager, so the service handle is closed first.
    TServiceHandleCloser service(OpenNamedService(manager.Handle(), ServiceName));
    SERVICE_STATUS status{};
    CheckServiceCall(NetBinding().QueryServiceStatus(service.Handle(), &status));
    return ServiceStatusOf(status.dwCurrentState);
}

void TCRNetManager::ServiceStart(const String& Server, const String& ServiceName, const String& ParamStr) {
    TServiceHandleCloser manager(OpenServiceManager(Server, SC_MANAGER_ALL_ACCESS));
    TServiceHandleCloser service(OpenNamedService(manager.Handle(), ServiceName));
    const String params = Trim(ParamStr);
    // Without parameters the service gets a count of zero and a null array.
    if (params.empty()) {
        CheckServiceCall(NetBinding().StartServiceA(service.Handle(), 0, nullptr));
        return;
    }
    std::vector<AnsiString> arguments;
    for (const String& argument : SplitServiceArguments(params)) arguments.push_back(StringToAnsi(argument));
    // The pointers are collected only after the last string is stored, because a growing vector
    // moves its strings and would leave earlier pointers dangling.
    std::vector<LPCSTR> vector;
    for (const AnsiString& argument : arguments) vector.push_back(argument.c_str());
    CheckServiceCall(
        NetBinding().StartServiceA(service.Handle(), static_cast<DWORD>(vector.size()), vector.data()));
}

// Returns once the stop request is accepted. The service may still be shutting down, so a caller
// that needs it stopped has to poll GetServiceStatus.
void TCRNetManager::ServiceStop(const String& Server, const String& ServiceName) {
    TServiceHandleCloser manager(OpenServiceManager(Server, SC_MANAGER_ALL_ACCESS));
    TServiceHandleCloser service(OpenNamedService(manager.Handle(), ServiceName));
    SERVICE_STATUS status{};
    CheckServiceCall(NetBinding().ControlService(service.Handle(), SERVICE_CONTROL_STOP, &status));
}

// --- Unit start and end ----------------------------------------------------------------------------

void CRNetManagerInitialization() {
    if (CRNetManager) return;
    auto& binding = NetBinding();
    binding.Advapi = LoadLibrary(u"advapi32.dll");
    binding.Netapi = LoadLibrary(u"netapi32.dll");
    // Bound before the manager exists, so its first call already finds the real functions.
    binding.BindAll();
    CRNetManager = new TCRNetManager();
}

void CRNetManagerFinalization() {
    if (!CRNetManager) return;
    // Must come before the modules are unloaded: the destructor waits for search threads, which
    // still call through the table.
    FreeAndNil(CRNetManager);
    auto& binding = NetBinding();
    if (binding.Advapi) FreeLibrary(binding.Advapi);
    if (binding.Netapi) FreeLibrary(binding.Netapi);
    binding.Advapi = binding.Netapi = nullptr;
    // With the handles cleared, a late call throws instead of jumping into an unloaded module.
    binding.BindAll();
}

namespace {

struct TNetManagerUnit {
    TNetManagerUnit() { CRNetManagerInitialization(); }
    ~TNetManagerUnit() { CRNetManagerFinalization(); }
};

// Its constructor calls NetBinding, so the table is complete before this object is and, as statics
// are destroyed in reverse order, still exists when the finalization runs.
TNetManagerUnit theNetManagerUnit;

}  // namespace
