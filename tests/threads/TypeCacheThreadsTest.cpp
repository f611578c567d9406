// The process-wide type cache on the client-library double: a thread that finds a type while
// another drops the last reference it knows of. The finder is held right after its find, until
// the other thread has dropped its reference; the finder then uses the type it found. It is let
// go through a plain flag, so the sanitizer sees the drop and the use unordered: the type must
// still be the finder's to use.
#include "tests/dataaccess/oracle/OCIDoubleSupport.h"

#include "dataaccess/oracle/OraObjects.h"
#include "tests/support/AwaitCondition.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// Set on the thread that finds.
thread_local bool Finding = false;

class TypeCacheThreadsTest : public OraClientTest {
protected:
    void SetUp() override {
        OraClientTest::SetUp();
        InitDouble(10, 2, 0, 1);
        connection.reset(new TOCIConnection());
        connection->SetUsername(u"SCOTT");
        connection->SetPassword(u"tiger");
        connection->SetServer(u"srv");
        connection->Connect(String());
    }
    void TearDown() override {
        TObjectTypes::TypeFoundHook = nullptr;
        connection->Disconnect();
        connection.reset();
        FreeOCILibrary();
        OraClientTest::TearDown();
    }
    std::unique_ptr<TOCIConnection, TFreeDeleter> connection;
};

TEST_F(TypeCacheThreadsTest, ATypeFoundStaysWhileItsLastOtherHolderLetsGo) {
    const pOCISvcCtx svc = connection->GetSvcCtx();
    auto* held = new TOraType(svc, u"ABC_T");
    std::mutex lock;
    std::condition_variable changed;
    bool found = false;
    std::atomic<bool> dropped{false};
    TObjectTypes::TypeFoundHook = [&](TOraType*) {
        if (!Finding) return;
        {
            std::lock_guard<std::mutex> l(lock);
            found = true;
        }
        changed.notify_all();
        while (!dropped.load(std::memory_order_relaxed)) std::this_thread::yield();
    };
    String name;
    Word dataType = 0;
    std::thread finder([&] {
        Finding = true;
        TOraType* type = TObjectTypes::Instance()->FindType(svc, u"ABC_T");
        if (!type) return;
        name = type->Name();
        dataType = type->DataType();
        type->Release();
    });
    {
        std::unique_lock<std::mutex> l(lock);
        EXPECT_TRUE(qv::test::AwaitOn(changed, l, "the find", [&] { return found; }));
    }
    held->Release();
    dropped.store(true, std::memory_order_relaxed);
    finder.join();
    EXPECT_EQ(name, u"\"ABC_T\"");
    EXPECT_EQ(dataType, dcObject);
    EXPECT_EQ(TObjectTypes::Instance()->Count(), 0) << "the finder's reference was the last";
}

}  // namespace
