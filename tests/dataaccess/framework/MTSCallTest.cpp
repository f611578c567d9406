// The coordinator helper library loader: the absent library, a library without the entry
// point, and a registered test library whose coordinator runs distributed transactions.
#include "TestDriver.h"

#include "dataaccess/framework/MTSCall.h"
#include "platform/win/Modules.h"

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using TConn = std::unique_ptr<TTestConnection, TFreeDeleter>;

String MessageOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const Exception& e) {
        return e.Message();
    }
    return u"<no error>";
}

String SlotMessage() {
    void* obj = nullptr;
    return MessageOf([&] { DtcGetTransactionManagerEx(nullptr, nullptr, ITransactionDispenser::IID, 0, nullptr, &obj); });
}

// What the test library's coordinator was asked, and how many of its objects are alive.
struct TFakeLog {
    std::vector<Integer> Levels;
    std::vector<String> Ends;
    Integer Alive = 0;
    Integer ManagerCalls = 0;
    TGUID LastIID{};
    HRESULT ManagerResult = S_OK;
    HRESULT CommitResult = S_OK;
};
TFakeLog fakeLog;

struct TFakeTransaction : TInterfacedObject, ITransaction {
    TFakeTransaction() { ++fakeLog.Alive; }
    ~TFakeTransaction() override { --fakeLog.Alive; }
    HRESULT QueryInterface(const TGUID& IID, void** Obj) override { return TInterfacedObject::QueryInterface(IID, Obj); }
    Integer _AddRef() override { return TInterfacedObject::_AddRef(); }
    Integer _Release() override { return TInterfacedObject::_Release(); }
    HRESULT Commit(BOOL fRetaining, DWORD, DWORD) override {
        fakeLog.Ends.push_back(fRetaining ? u"commit retaining" : u"commit");
        return fakeLog.CommitResult;
    }
    HRESULT Abort(BOID*, BOOL fRetaining, BOOL fAsync) override {
        fakeLog.Ends.push_back(fRetaining || fAsync ? u"abort other" : u"abort");
        return S_OK;
    }
    HRESULT GetTransactionInfo(XACTTRANSINFO*) override { return E_NOTIMPL; }
};

struct TFakeDispenser : TInterfacedObject, ITransactionDispenser {
    TFakeDispenser() { ++fakeLog.Alive; }
    ~TFakeDispenser() override { --fakeLog.Alive; }
    HRESULT QueryInterface(const TGUID& IID, void** Obj) override { return TInterfacedObject::QueryInterface(IID, Obj); }
    Integer _AddRef() override { return TInterfacedObject::_AddRef(); }
    Integer _Release() override { return TInterfacedObject::_Release(); }
    HRESULT GetOptionsObject(ITransactionOptions**) override { return E_NOTIMPL; }
    HRESULT BeginTransaction(IInterface* outer, ISOLEVEL isoLevel, ULONG, ITransactionOptions*,
                             ITransaction** result) override {
        if (outer) return E_UNEXPECTED;
        fakeLog.Levels.push_back(isoLevel);
        auto* t = new TFakeTransaction;
        t->_AddRef();
        *result = t;
        return S_OK;
    }
};

HRESULT FakeGetTransactionManagerEx(char*, char*, const TGUID& iid, DWORD, void*, void** obj) {
    ++fakeLog.ManagerCalls;
    fakeLog.LastIID = iid;
    if (fakeLog.ManagerResult < 0) return fakeLog.ManagerResult;
    auto* d = new TFakeDispenser;
    return d->QueryInterface(iid, obj);
}

void Unrelated() {}

// The module table cannot forget a module, and the rest of the suite expects no helper
// library, so every test that registers one runs in a child process of its own; the child's
// failures and leaks become its exit code.
void RunIsolated(void (*body)()) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            body();
            std::exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

void RegisterCompleteLibrary() {
    RegisterModuleFunction(u"xolehlp.dll", "DtcGetTransactionManagerEx", &FakeGetTransactionManagerEx);
}

// Within one process the absent library, the library without the entry point and the
// complete library are visited in that order.
void AbsentThenWithoutExportThenComplete() {
    ASSERT_FALSE(DtcHelperLibraryLoaded());
    EXPECT_EQ(SlotMessage(), u"Function is not linked");
    // Absent: the Part's error every time, since the state stays unloaded.
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(MessageOf([] { LoadDtcHelperLibrary(); }), u"Can not find xolehlp.dll");
        EXPECT_FALSE(DtcHelperLibraryLoaded());
    }
    EXPECT_FALSE(InstallDtcCoordinator());
    EXPECT_EQ(MTSCoordinator, nullptr);
    TMTSTransaction tr;
    EXPECT_EQ(MessageOf([&] { tr.StartTransaction(); }), u"MS DTC transactions not supported");

    // Present without the entry point: loaded, the slot still raises instead of being null.
    RegisterModuleFunction(u"xolehlp.dll", "SomethingElse", &Unrelated);
    LoadDtcHelperLibrary();
    EXPECT_TRUE(DtcHelperLibraryLoaded());
    EXPECT_EQ(SlotMessage(), u"Function is not linked");
    EXPECT_FALSE(InstallDtcCoordinator());
    EXPECT_EQ(MTSCoordinator, nullptr);
    FreeDtcHelperLibrary();
    EXPECT_FALSE(DtcHelperLibraryLoaded());

    // Complete: the slot binds the library's function; freeing restores the raising entry.
    RegisterModuleFunction(u"XOLEHLP", "DtcGetTransactionManagerEx", &FakeGetTransactionManagerEx);
    LoadDtcHelperLibrary();
    LoadDtcHelperLibrary();  // a second load keeps what the first bound
    EXPECT_EQ(DtcGetTransactionManagerEx, &FakeGetTransactionManagerEx);
    EXPECT_TRUE(InstallDtcCoordinator());
    EXPECT_EQ(MTSCoordinator, DtcCoordinator());
    FreeDtcHelperLibrary();
    EXPECT_FALSE(DtcHelperLibraryLoaded());
    EXPECT_EQ(MTSCoordinator, nullptr);
    EXPECT_EQ(SlotMessage(), u"Function is not linked");
    FreeDtcHelperLibrary();  // freeing twice does nothing
    EXPECT_FALSE(DtcHelperLibraryLoaded());
}

TEST(DtcHelperLoader, AbsentThenWithoutExportThenComplete) { RunIsolated(&AbsentThenWithoutExportThenComplete); }

TEST(DtcHelperLoader, AbsentLibraryInThisProcess) {
    // The suite's own process never registers the library: the Part's error, retried each time.
    EXPECT_EQ(MessageOf([] { LoadDtcHelperLibrary(); }), u"Can not find xolehlp.dll");
    EXPECT_EQ(MessageOf([] { LoadDtcHelperLibrary(); }), u"Can not find xolehlp.dll");
    EXPECT_FALSE(DtcHelperLibraryLoaded());
    EXPECT_EQ(SlotMessage(), u"Function is not linked");
}

void DistributedTransactionsRunThroughTheLibrary() {
    RegisterCompleteLibrary();
    TConn a(new TTestConnection);
    a->SetConnected(true);
    struct TCase {
        TCRIsolationLevel Level;
        bool Commit;
        ISOLEVEL Expected;
        const Char* End;
    };
    const TCase cases[] = {{ilReadCommitted, true, ISOLATIONLEVEL_READCOMMITTED, u"commit"},
                           {ilReadUnCommitted, false, ISOLATIONLEVEL_READUNCOMMITTED, u"abort"},
                           {ilRepeatableRead, true, ISOLATIONLEVEL_REPEATABLEREAD, u"commit"},
                           {ilIsolated, false, ISOLATIONLEVEL_SERIALIZABLE, u"abort"}};
    for (const TCase& c : cases) {
        TMTSTransaction tr;
        tr.AddConnection(a.get());
        tr.SetProp(prIsolationLevel, Integer(c.Level));
        // The first start installs the library's coordinator into the empty slot.
        tr.StartTransaction();
        EXPECT_EQ(MTSCoordinator, DtcCoordinator());
        EXPECT_EQ(fakeLog.Levels.back(), c.Expected);
        EXPECT_EQ(a->Enlisted, 1);
        if (c.Commit)
            tr.Commit();
        else
            tr.Rollback();
        EXPECT_EQ(fakeLog.Ends.back(), c.End);
        EXPECT_EQ(a->Enlisted, 0);
        EXPECT_EQ(fakeLog.Alive, 0);
    }
    EXPECT_EQ(fakeLog.ManagerCalls, 4);
    EXPECT_EQ(fakeLog.LastIID, ITransactionDispenser::IID);
    FreeDtcHelperLibrary();
    EXPECT_EQ(MTSCoordinator, nullptr);
}

TEST(DtcCoordinator, DistributedTransactionsRunThroughTheLibrary) {
    RunIsolated(&DistributedTransactionsRunThroughTheLibrary);
}

void FailingResultsRaise() {
    RegisterCompleteLibrary();
    fakeLog.ManagerResult = static_cast<HRESULT>(0x8004D01Bu);
    EXPECT_EQ(MessageOf([] { delete DtcCoordinator()->BeginTransaction(ISOLATIONLEVEL_READCOMMITTED); }),
              u"Distributed transaction coordinator error $8004D01B");
    fakeLog.ManagerResult = S_OK;
    fakeLog.CommitResult = static_cast<HRESULT>(0x8004D00Eu);
    std::unique_ptr<TMTSCoordinatorTransaction> t(DtcCoordinator()->BeginTransaction(ISOLATIONLEVEL_READCOMMITTED));
    EXPECT_EQ(fakeLog.Alive, 1);  // the dispenser is released once the transaction began
    EXPECT_EQ(MessageOf([&] { t->Commit(); }), u"Distributed transaction coordinator error $8004D00E");
    t.reset();
    EXPECT_EQ(fakeLog.Alive, 0);
}

TEST(DtcCoordinator, FailingResultsRaise) { RunIsolated(&FailingResultsRaise); }

}  // namespace
