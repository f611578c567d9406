// The process-local component class table: per-thread initialisation counts and each refusal
// of CoCreateInstance, with the object of a refused interface freed.
#include "platform/win/ComBase.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

class IProbe : public virtual IInterface {
    QV_INTERFACE(IProbe, "{6B1B3C51-2F1E-4C7A-9E0B-0A5D2B7E4C11}")
public:
    virtual Integer Answer() = 0;
};

// TProbe does not implement this interface, so asking for it gets past the class lookup and fails
// only when the object is queried.
class IAbsent : public virtual IInterface {
    QV_INTERFACE(IAbsent, "{6B1B3C52-2F1E-4C7A-9E0B-0A5D2B7E4C11}")
};

// Goes up in TProbe's constructor and down in its destructor, so a count that fails to return to
// its earlier value shows a leaked object.
Integer liveProbes = 0;

// The three forwarding methods send calls made through IProbe to TInterfacedObject, so a single
// reference count decides the object's life whichever interface is held.
class TProbe : public TInterfacedObject, public IProbe {
    QV_CLASS(TProbe, TInterfacedObject)
    TProbe() { ++liveProbes; }
    ~TProbe() override { --liveProbes; }
    HRESULT QueryInterface(const TGUID& IID, void** Obj) override { return TInterfacedObject::QueryInterface(IID, Obj); }
    Integer _AddRef() override { return TInterfacedObject::_AddRef(); }
    Integer _Release() override { return TInterfacedObject::_Release(); }
    Integer Answer() override { return 42; }
};

constexpr TGUID CLSID_Probe = TGUID::Parse("{6B1B3C50-2F1E-4C7A-9E0B-0A5D2B7E4C11}");

TEST(ComBaseTest, InitialisationIsCountedPerThread) {
    // The first call on a thread returns S_OK and later ones S_FALSE, but both count and need
    // their own CoUninitialize. The new thread sees 0 while this one stands at 2.
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
    std::thread([] { EXPECT_EQ(CoInitializeCount(), 0); }).join();
    CoUninitialize();
    CoUninitialize();
    CoUninitialize();  // unpaired: stays at zero
    EXPECT_EQ(CoInitializeCount(), 0);
}

TEST(ComBaseTest, CreateInstance) {
    RegisterComClass(CLSID_Probe, []() -> IUnknown* { return static_cast<IProbe*>(new TProbe); });
    // Starts as a non-null value, so the null check below proves that the failed call cleared it.
    void* obj = reinterpret_cast<void*>(1);
    EXPECT_EQ(CoCreateInstance(CLSID_Probe, nullptr, CLSCTX_INPROC_SERVER, IProbe::IID, &obj), CO_E_NOTINITIALIZED);
    EXPECT_EQ(obj, nullptr);
    ASSERT_EQ(CoInitialize(nullptr), S_OK);

    struct TRefusal {
        const char* Name;
        TGUID ClsID;
        bool Outer;
        TGUID IID;
        HRESULT Result;
    };
    // Lives on the stack and serves only as the outer object for the aggregation case. It counts
    // in liveProbes, so the count must be taken after it is made.
    TProbe outer;
    const TRefusal refusals[] = {
        {"class not registered", TGUID::Parse("{00000000-0000-0000-0000-000000000001}"), false, IProbe::IID,
         REGDB_E_CLASSNOTREG},
        {"aggregation", CLSID_Probe, true, IProbe::IID, CLASS_E_NOAGGREGATION},
        {"interface not supported", CLSID_Probe, false, IAbsent::IID, E_NOINTERFACE},
    };
    const Integer before = liveProbes;
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.Name);
        obj = nullptr;
        // For the unsupported interface the factory has already made a TProbe by the time the
        // query fails. The count returns to before only if that object is released.
        EXPECT_EQ(CoCreateInstance(r.ClsID, r.Outer ? static_cast<IProbe*>(&outer) : nullptr, CLSCTX_INPROC_SERVER,
                                   r.IID, &obj),
                  r.Result);
        EXPECT_EQ(obj, nullptr);
        EXPECT_EQ(liveProbes, before) << "a refused object is freed";
    }
    EXPECT_EQ(CoCreateInstance(CLSID_Probe, nullptr, CLSCTX_INPROC_SERVER, IProbe::IID, nullptr), E_POINTER);

    ASSERT_EQ(CoCreateInstance(CLSID_Probe, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IProbe::IID, &obj), S_OK);
    {
        // Adopt takes over the reference that CoCreateInstance returned without adding another, so
        // leaving this block releases the last one and destroys the object.
        auto probe = TInterfacePtr<IProbe>::Adopt(static_cast<IProbe*>(obj));
        EXPECT_EQ(probe->Answer(), 42);
        EXPECT_EQ(liveProbes, before + 1);
    }
    EXPECT_EQ(liveProbes, before);

    // Takes the class out of the table again; the same request that worked above now reports an
    // unregistered class.
    UnregisterComClass(CLSID_Probe);
    EXPECT_EQ(CoCreateInstance(CLSID_Probe, nullptr, CLSCTX_INPROC_SERVER, IProbe::IID, &obj), REGDB_E_CLASSNOTREG);
    CoUninitialize();
}

}  // namespace
