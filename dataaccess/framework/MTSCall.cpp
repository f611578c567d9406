#include "dataaccess/framework/MTSCall.h"

#include "platform/rtl/Strings.h"
#include "platform/win/Modules.h"

#include <memory>
#include <mutex>

namespace {

HRESULT NotLinked(char*, char*, const TGUID&, DWORD, void*, void**) { throw Exception(SFunctionNotLinked); }

struct TDtcHelperState {
    std::recursive_mutex Lock;
    HMODULE Handle = nullptr;
    bool Loaded = false;

    // Touching the module table first makes it outlive this state, which still releases the
    // library when the process ends.
    TDtcHelperState() { (void)GetModuleHandle(DtcHelperLibraryName); }
    // Unit end: a library still loaded is released with the process's other modules.
    ~TDtcHelperState() {
        if (Loaded) FreeLibrary(Handle);
    }
};

TDtcHelperState& State() {
    static TDtcHelperState state;
    return state;
}

void CheckResult(HRESULT hr) {
    if (hr < 0) throw Exception(u"Distributed transaction coordinator error $" + IntToHex(hr, 8));
}

// Owns one reference to a coordinator transaction and ends it through its published calls.
class TDtcTransaction : public TMTSCoordinatorTransaction {
public:
    explicit TDtcTransaction(ITransaction* Trans) : FTrans(TInterfacePtr<ITransaction>::Adopt(Trans)) {}
    void Commit() override { CheckResult(FTrans->Commit(FALSE, 0, 0)); }
    void Abort() override { CheckResult(FTrans->Abort(nullptr, FALSE, FALSE)); }

private:
    TInterfacePtr<ITransaction> FTrans;
};

class TDtcCoordinator : public TMTSCoordinator {
public:
    TMTSCoordinatorTransaction* BeginTransaction(Integer IsoLevel) override {
        LoadDtcHelperLibrary();
        void* obj = nullptr;
        CheckResult(DtcGetTransactionManagerEx(nullptr, nullptr, ITransactionDispenser::IID, 0, nullptr, &obj));
        if (!obj) CheckResult(E_NOINTERFACE);
        auto dispenser = TInterfacePtr<ITransactionDispenser>::Adopt(static_cast<ITransactionDispenser*>(obj));
        ITransaction* trans = nullptr;
        CheckResult(dispenser->BeginTransaction(nullptr, IsoLevel, 0, nullptr, &trans));
        if (!trans) CheckResult(E_UNEXPECTED);
        return new TDtcTransaction(trans);
    }
};

TDtcCoordinator theCoordinator;

}  // namespace

TDtcGetTransactionManagerEx DtcGetTransactionManagerEx = &NotLinked;

void LoadDtcHelperLibrary() {
    auto& s = State();
    std::lock_guard guard(s.Lock);
    if (s.Loaded) return;
    HMODULE handle = LoadLibrary(DtcHelperLibraryName);
    if (!handle) throw Exception(SDtcHelperNotFound);
    s.Handle = handle;
    // An absent export must not leave a null slot behind that callers would jump through.
    FARPROC proc = GetProcAddress(handle, "DtcGetTransactionManagerEx");
    DtcGetTransactionManagerEx = proc ? reinterpret_cast<TDtcGetTransactionManagerEx>(proc) : &NotLinked;
    s.Loaded = true;
}

void FreeDtcHelperLibrary() {
    auto& s = State();
    std::lock_guard guard(s.Lock);
    if (!s.Loaded) return;
    // The slot would point into the released module otherwise.
    DtcGetTransactionManagerEx = &NotLinked;
    if (MTSCoordinator == &theCoordinator) MTSCoordinator = nullptr;
    FreeLibrary(s.Handle);
    s.Handle = nullptr;
    s.Loaded = false;
}

bool DtcHelperLibraryLoaded() {
    auto& s = State();
    std::lock_guard guard(s.Lock);
    return s.Loaded;
}

TMTSCoordinator* DtcCoordinator() { return &theCoordinator; }

bool InstallDtcCoordinator() {
    auto& s = State();
    std::lock_guard guard(s.Lock);
    if (MTSCoordinator) return true;
    try {
        LoadDtcHelperLibrary();
    } catch (const Exception&) {
        // No helper library here: distributed transactions are simply unavailable.
        return false;
    }
    if (DtcGetTransactionManagerEx == &NotLinked) return false;
    MTSCoordinator = &theCoordinator;
    return true;
}
