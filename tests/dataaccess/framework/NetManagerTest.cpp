// Server discovery over fake "netapi32" and "advapi32" modules in the module table: the
// browser, the service manager, argument splitting, the host search with its cache and its
// threads, and the raising entries where no module supplies a function.
#include "dataaccess/core/MemData.h"
#include "dataaccess/framework/REZevivoNetManager.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/StringList.h"
#include "platform/win/Modules.h"
#include "platform/win/NetServices.h"
#include "tests/support/AwaitCondition.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

struct TFakeService {
    std::string Name;
    std::string Display;
    DWORD State = 4;
};

// The network and its machines as the fake modules report them.
struct TFakeNetwork {
    std::mutex Lock;
    std::vector<String> Hosts;
    NET_API_STATUS BrowseStatus = 0;
    Integer Browses = 0;
    Integer BuffersFreed = 0;
    std::map<std::string, std::vector<TFakeService>> Services;  // "" is the local machine
    std::set<std::string> Unreachable;
    DWORD OpenServiceError = 0;
    // A machine whose listing waits until Release.
    std::string SlowHost;
    bool Released = false;
    std::condition_variable ReleasedCv;
    Integer Listings = 0;
    std::map<SC_HANDLE, std::string> Open;  // handle -> machine
    Integer Closed = 0;
    std::vector<DWORD> ManagerAccess;
    std::vector<std::string> Machines;
    std::vector<std::string> StartArgs;
    DWORD StartCount = 0xFFFF;
    DWORD Control = 0;
    DWORD QueriedState = 4;

    void Release() {
        std::lock_guard guard(Lock);
        Released = true;
        ReleasedCv.notify_all();
    }
};

TFakeNetwork* net = nullptr;

SC_HANDLE NewHandle(const std::string& Machine) {
    auto* handle = new SC_HANDLE__;
    net->Open[handle] = Machine;
    return handle;
}

NET_API_STATUS FakeNetServerEnum(LPCWSTR, DWORD level, Byte** bufptr, DWORD, DWORD* read, DWORD* total, DWORD type,
                                 LPCWSTR, DWORD*) {
    std::lock_guard guard(net->Lock);
    ++net->Browses;
    EXPECT_EQ(level, 100u);
    EXPECT_EQ(type, SV_TYPE_WORKSTATION);
    auto* entries = new SERVER_INFO_100[net->Hosts.size() + 1];
    for (std::size_t i = 0; i < net->Hosts.size(); ++i) entries[i] = {500, net->Hosts[i].data()};
    *bufptr = reinterpret_cast<Byte*>(entries);
    *read = *total = static_cast<DWORD>(net->Hosts.size());
    return net->BrowseStatus;
}

NET_API_STATUS FakeNetApiBufferFree(void* buffer) {
    std::lock_guard guard(net->Lock);
    ++net->BuffersFreed;
    delete[] static_cast<SERVER_INFO_100*>(buffer);
    return 0;
}

SC_HANDLE FakeOpenSCManagerA(LPCSTR machine, LPCSTR, DWORD access) {
    std::lock_guard guard(net->Lock);
    const std::string name = machine ? machine : "";
    net->ManagerAccess.push_back(access);
    net->Machines.push_back(machine ? name : "(local)");
    if (net->Unreachable.contains(name)) {
        SetLastError(53);
        return nullptr;
    }
    return NewHandle(name);
}

BOOL FakeCloseServiceHandle(SC_HANDLE handle) {
    std::lock_guard guard(net->Lock);
    if (!net->Open.erase(handle)) return FALSE;
    delete handle;
    ++net->Closed;
    return TRUE;
}

SC_HANDLE FakeOpenServiceA(SC_HANDLE manager, LPCSTR, DWORD access) {
    std::lock_guard guard(net->Lock);
    EXPECT_EQ(access, SERVICE_ALL_ACCESS);
    if (net->OpenServiceError) {
        SetLastError(net->OpenServiceError);
        return nullptr;
    }
    return NewHandle(net->Open[manager]);
}

BOOL FakeEnumServicesStatusA(SC_HANDLE manager, DWORD type, DWORD state, ENUM_SERVICE_STATUSA* services, DWORD size,
                             DWORD* needed, DWORD* returned, DWORD*) {
    std::unique_lock guard(net->Lock);
    EXPECT_EQ(type, SERVICE_WIN32);
    EXPECT_EQ(state, SERVICE_STATE_ALL);
    const std::string machine = net->Open[manager];
    if (!machine.empty() && machine == net->SlowHost) net->ReleasedCv.wait(guard, [] { return net->Released; });
    auto& list = net->Services[machine];
    const DWORD bytes = static_cast<DWORD>(list.size() * sizeof(ENUM_SERVICE_STATUSA));
    *needed = bytes;
    if (size < bytes) {
        SetLastError(static_cast<DWORD>(ERROR_MORE_DATA));
        return FALSE;
    }
    for (std::size_t i = 0; i < list.size(); ++i)
        services[i] = {list[i].Name.data(), list[i].Display.data(), {SERVICE_WIN32, list[i].State, 0, 0, 0, 0, 0}};
    *returned = static_cast<DWORD>(list.size());
    ++net->Listings;
    return TRUE;
}

BOOL FakeQueryServiceStatus(SC_HANDLE, SERVICE_STATUS* status) {
    *status = {SERVICE_WIN32, net->QueriedState, 0, 0, 0, 0, 0};
    return TRUE;
}

BOOL FakeStartServiceA(SC_HANDLE, DWORD count, LPCSTR* args) {
    std::lock_guard guard(net->Lock);
    net->StartCount = count;
    net->StartArgs.clear();
    if (count == 0) { EXPECT_EQ(args, nullptr); }
    for (DWORD i = 0; i < count; ++i) net->StartArgs.push_back(args[i]);
    return TRUE;
}

BOOL FakeControlService(SC_HANDLE, DWORD control, SERVICE_STATUS* status) {
    net->Control = control;
    *status = {};
    return TRUE;
}

// Binds the unit again to the fake modules, and at the end to none, as the platform has.
class NetManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        net = &network_;
        CRNetManagerFinalization();
        scope_ = std::make_unique<TModuleExportScope>();
        scope_->RegisterFunction(u"netapi32", "NetServerEnum", &FakeNetServerEnum);
        scope_->RegisterFunction(u"netapi32", "NetApiBufferFree", &FakeNetApiBufferFree);
        scope_->RegisterFunction(u"advapi32", "OpenSCManagerA", &FakeOpenSCManagerA);
        scope_->RegisterFunction(u"advapi32", "CloseServiceHandle", &FakeCloseServiceHandle);
        scope_->RegisterFunction(u"advapi32", "OpenServiceA", &FakeOpenServiceA);
        scope_->RegisterFunction(u"advapi32", "EnumServicesStatusA", &FakeEnumServicesStatusA);
        scope_->RegisterFunction(u"advapi32", "QueryServiceStatus", &FakeQueryServiceStatus);
        scope_->RegisterFunction(u"advapi32", "StartServiceA", &FakeStartServiceA);
        scope_->RegisterFunction(u"advapi32", "ControlService", &FakeControlService);
        CRNetManagerInitialization();
        SetTickCountSource([this] { return ticks_; });
        StartWaitProc = [this] { ++starts_; };
        StopWaitProc = [this] { ++stops_; };
    }
    void TearDown() override {
        network_.Release();
        StartWaitProc = nullptr;
        StopWaitProc = nullptr;
        CRNetManagerFinalization();
        SetTickCountSource(nullptr);
        scope_.reset();
        CRNetManagerInitialization();
        EXPECT_TRUE(network_.Open.empty()) << "handles left open";
        net = nullptr;
    }
    // The search's wait ends as soon as every host answered; its time-out is the safety net.
    static Cardinal SafetyNetSeconds() {
        return Cardinal(std::chrono::duration_cast<std::chrono::seconds>(qv::test::HangLimit()).count());
    }
    std::vector<String> Search(const String& Keywords, Cardinal Timeout = SafetyNetSeconds(),
                               Cardinal CacheTimeout = 60) {
        TStringList list;
        list.Add(u"stale");
        CRNetManager->GetServerList(&list, Keywords, Timeout, CacheTimeout);
        std::vector<String> result;
        for (Integer i = 0; i < list.Count(); ++i) result.push_back(list.Strings(i));
        return result;
    }
    // db1 runs the database by name, db2 by display name, web runs something else, down
    // cannot be reached; the local machine has the database too.
    Integer Listings() {
        std::lock_guard guard(network_.Lock);
        return network_.Listings;
    }
    void FillNetwork() {
        network_.Hosts = {u"web", u"DB2", u"db1", u"down"};
        network_.Services["web"] = {{"W3SVC", "Web Publishing"}};
        network_.Services["DB2"] = {{"Listener", "Oracle TNS Listener"}};
        network_.Services["db1"] = {{"Spooler", "Print"}, {"OracleServiceORCL", "Database"}};
        network_.Services[""] = {{"OracleServiceXE", "Local database"}};
        network_.Unreachable = {"down"};
    }

    TFakeNetwork network_;
    std::unique_ptr<TModuleExportScope> scope_;
    UInt64 ticks_ = 5'000'000;
    Integer starts_ = 0;
    Integer stops_ = 0;
};

TEST_F(NetManagerTest, BrowserListsTheDomainInItsOrderAndReleasesItsBuffer) {
    network_.Hosts = {u"zeta", u"alpha", u"mid"};
    TStringList list;
    list.Add(u"kept");
    TCRNetManager::GetServerList(&list);
    EXPECT_EQ(list.Text(), u"kept\r\nzeta\r\nalpha\r\nmid\r\n");
    EXPECT_EQ(network_.BuffersFreed, 1);

    // A failing browser names its code; a buffer it handed over is released all the same.
    network_.BrowseStatus = 2184;
    try {
        TCRNetManager::GetServerList(&list);
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"NetServerEnum error 2184");
    }
    EXPECT_EQ(network_.BuffersFreed, 2);
}

TEST_F(NetManagerTest, ServiceManagerOpensTheNamedOrLocalMachineAndClosesEverything) {
    network_.Services["db1"] = {{"OracleServiceORCL", "Oracle ORCL", 4}, {"Spooler", "Print Spooler", 1}};
    TCRServicesInfo services = TCRNetManager::GetServiceNames(u"db1");
    ASSERT_EQ(services.size(), 2u);
    EXPECT_EQ(services[0].ServiceName, u"OracleServiceORCL");
    EXPECT_EQ(services[0].DisplayName, u"Oracle ORCL");
    EXPECT_EQ(services[0].Status, ssRunning);
    EXPECT_EQ(services[1].Status, ssStopped);
    EXPECT_TRUE(TCRNetManager::GetServiceNames(u" LocalHost ").empty());
    TCRNetManager::ServiceStop(u"db1", u"Spooler");
    EXPECT_EQ(network_.Control, SERVICE_CONTROL_STOP);
    EXPECT_EQ(network_.Machines, (std::vector<std::string>{"db1", "(local)", "db1"}));
    // Listing reads; stopping needs full access.
    EXPECT_EQ(network_.ManagerAccess, (std::vector<DWORD>{GENERIC_READ, GENERIC_READ, SC_MANAGER_ALL_ACCESS}));
    EXPECT_EQ(network_.Closed, 4);
}

TEST_F(NetManagerTest, ServiceStatesAsATable) {
    const TCRServiceStatus expected[] = {ssStopped,         ssStartPending, ssStopPending, ssRunning,
                                         ssContinuePending, ssPausePending, ssPaused};
    for (DWORD state = 1; state <= 7; ++state) {
        network_.QueriedState = state;
        EXPECT_EQ(TCRNetManager::GetServiceStatus(u"db1", u"S"), expected[state - 1]) << state;
    }
    for (DWORD state : {0u, 31u}) {
        network_.QueriedState = state;
        try {
            TCRNetManager::GetServiceStatus(u"db1", u"S");
            ADD_FAILURE() << "no error for " << state;
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.Message(), state ? u"Unknown service status $1F (31)" : u"Unknown service status $0 (0)");
        }
    }
}

TEST_F(NetManagerTest, FailuresRaiseTheSystemErrorAndStillCloseTheHandles) {
    network_.Unreachable = {"gone"};
    try {
        TCRNetManager::GetServiceNames(u"gone");
        ADD_FAILURE() << "no error";
    } catch (const EOSError& e) {
        EXPECT_EQ(e.ErrorCode(), 53u);
    }
    network_.OpenServiceError = 1060;
    try {
        TCRNetManager::ServiceStart(u"db1", u"NoSuchService");
        ADD_FAILURE() << "no error";
    } catch (const EOSError& e) {
        EXPECT_EQ(e.ErrorCode(), 1060u);
    }
    EXPECT_EQ(network_.Closed, 1);  // the manager of the second call
}

TEST_F(NetManagerTest, StartParametersAreSplitLikeACommandLine) {
    struct Row {
        const Char* params;
        std::vector<std::string> args;
    };
    const Row rows[] = {
        {u"", {}},
        {u"  \t ", {}},
        {u"-a b", {"-a", "b"}},
        {u"  one\ttwo\r\nthree  ", {"one", "two", "three"}},
        {u"\"with blank\" x", {"with blank", "x"}},
        {u"pre\"fix mid\"post", {"prefix midpost"}},
        {u"\"\" \"\"after", {"after"}},
        {u"a \"\"\"quoted\"", {"a", "quoted"}},
        {u"\"open to the end", {"open to the end"}},
        {u"caf\u00e9", {"caf\xe9"}},
    };
    for (const Row& row : rows) {
        TCRNetManager::ServiceStart(u"db1", u"S", row.params);
        EXPECT_EQ(network_.StartCount, row.args.size()) << StringToUtf8(row.params);
        EXPECT_EQ(network_.StartArgs, row.args) << StringToUtf8(row.params);
    }
}

TEST_F(NetManagerTest, HostSearchFindsTheMachinesByKeywordAndAnswersFromTheCache) {
    FillNetwork();
    EXPECT_EQ(Search(u"oracle\r\ntns"), (std::vector<String>{u"db1", u"DB2", u"localhost"}));
    EXPECT_EQ(network_.Browses, 1);
    EXPECT_EQ(starts_, 1);
    EXPECT_EQ(stops_, 1);

    // Within the cache time nothing is scanned; another keyword text has no entry.
    ticks_ += 59'000;
    network_.Services["web"] = {{"oracle", "late"}};
    EXPECT_EQ(Search(u"oracle\r\ntns"), (std::vector<String>{u"db1", u"DB2", u"localhost"}));
    EXPECT_TRUE(Search(u"w3svc").empty());
    EXPECT_EQ(network_.Browses, 1);

    // Past it the network is scanned again and the cache grows.
    ticks_ += 2'000;
    EXPECT_EQ(Search(u"oracle\r\ntns"), (std::vector<String>{u"db1", u"DB2", u"localhost", u"web"}));
    EXPECT_EQ(network_.Browses, 2);
    // A clock that went back (it wrapped) scans too.
    ticks_ -= 10'000;
    Search(u"oracle");
    EXPECT_EQ(network_.Browses, 3);
    EXPECT_EQ(stops_, 5);

    // Timeout 0: an empty list, no scan, no wait indication.
    EXPECT_TRUE(Search(u"oracle", 0).empty());
    EXPECT_EQ(network_.Browses, 3);
    EXPECT_EQ(starts_, 5);

    // Clearing the cache forgets the scan too.
    CRNetManager->ClearServerCache();
    Search(u"oracle");
    EXPECT_EQ(network_.Browses, 4);
}

// A stop-wait hook that raises as a search ends: the error reaches the caller, and the next
// search answers from what the first one found.
TEST_F(NetManagerTest, RaisingStopWaitHookReachesTheCallerOfTheSearch) {
    FillNetwork();
    StopWaitProc = [this] {
        ++stops_;
        throw Exception(u"listener failed");
    };
    EXPECT_THROW(Search(u"oracle\r\ntns"), Exception);
    EXPECT_EQ(stops_, 1);
    StopWaitProc = [this] { ++stops_; };
    EXPECT_EQ(Search(u"oracle\r\ntns"), (std::vector<String>{u"db1", u"DB2", u"localhost"}));
    EXPECT_EQ(network_.Browses, 1);
}

TEST_F(NetManagerTest, BlankKeywordLinesMatchNothing) {
    FillNetwork();
    EXPECT_EQ(Search(u"\r\n\r\nlistener\r\n"), (std::vector<String>{u"DB2"}));
}

TEST_F(NetManagerTest, ASlowScanGoesOnInTheBackgroundAndFinalizationWaitsForIt) {
    FillNetwork();
    network_.SlowHost = "db1";
    // The wait gives up after one second and answers with the hosts found by then: never db1,
    // which has not answered; which of the others depends on how fast the machine is.
    for (const String& host : Search(u"oracle", 1))
        EXPECT_TRUE(host == u"DB2" || host == u"localhost") << StringToUtf8(host);
    // The scan goes on in the background: the others come into the cache, which answers the
    // next search (within the cache time nothing is scanned again).
    const std::vector<String> others{u"DB2", u"localhost"};
    ASSERT_TRUE(qv::test::AwaitCondition("the other hosts in the cache", [&] { return Search(u"oracle") == others; }));
    network_.Release();
    CRNetManager->WaitForServicesThreads();
    EXPECT_EQ(Search(u"oracle"), (std::vector<String>{u"db1", u"DB2", u"localhost"}));

    // A manager going away while its search runs waits for it.
    network_.Released = false;
    auto manager = std::make_unique<TCRNetManager>();
    TStringList list;
    const Integer listed = Listings();
    manager->GetServerList(&list, u"oracle", 1, 60);
    // The other reachable hosts (web, DB2, this machine) answer when they do; only db1 waits.
    ASSERT_TRUE(qv::test::AwaitCondition("the other hosts' listings", [&] { return Listings() == listed + 3; }));
    const Integer before = Listings();
    std::thread releaser([this] {
        Sleep(50);  // most often the manager is already waiting; either order is sound
        network_.Release();
    });
    manager.reset();
    EXPECT_EQ(network_.Listings, before + 1);
    releaser.join();
}

TEST_F(NetManagerTest, EveryEntryRaisesWhereNoModuleSuppliesIt) {
    CRNetManagerFinalization();
    scope_.reset();
    CRNetManagerInitialization();
    TStringList list;
    const std::function<void()> calls[] = {
        [&] { TCRNetManager::GetServerList(&list); },
        [] { TCRNetManager::GetServiceNames(u"db1"); },
        [] { TCRNetManager::GetServiceStatus(u"db1", u"S"); },
        [] { TCRNetManager::ServiceStart(u"db1", u"S", u"x"); },
        [] { TCRNetManager::ServiceStop(u"db1", u"S"); },
        [&] { CRNetManager->GetServerList(&list, u"oracle", 1, 60); },
    };
    for (const auto& call : calls) {
        try {
            call();
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), u"function is not linked");
        }
    }
    // The search's wait indication ends on the failure too.
    EXPECT_EQ(starts_, 1);
    EXPECT_EQ(stops_, 1);
}

}  // namespace
