/*
 * Checks event handles, the event that announces work for the main thread, work items on the pool,
 * and the system information calls. QueueUserWorkItem and IsWow64Process are looked up by name in
 * kernel32 and called through function pointers. Pool threads report back through one atomic
 * counter, which the test sets to zero before it queues anything. The processor count is
 * overridden for one check and then put back.
 */
#include "platform/win/Modules.h"
#include "platform/win/SystemInfo.h"
#include "platform/win/Sync.h"

#include "platform/rtl/Threads.h"
#include "tests/support/AwaitCondition.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST(Sync, EventsReleaseWaitersAsTheirKindSays) {
    // The second argument asks for manual reset and the third gives the initial state, so this one
    // starts unset and the next one set.
    HANDLE manual = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    HANDLE automatic = CreateEvent(nullptr, FALSE, TRUE, nullptr);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_TIMEOUT);  // reset by the released wait
    // The thread may set the event before or after the wait begins; a manual event stays set, so
    // both orders pass.
    std::thread setter([&] { SetEvent(manual); });
    EXPECT_EQ(WaitForSingleObject(manual, INFINITE), WAIT_OBJECT_0);
    setter.join();
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);  // stays signalled
    ResetEvent(manual);
    HANDLE both[2] = {manual, automatic};
    SetEvent(automatic);
    // Only the second event is set, hence index 1. FALSE waits for either one, and the zero mask
    // keeps window messages from ending the wait.
    EXPECT_EQ(MsgWaitForMultipleObjects(2, both, FALSE, 0, 0), WAIT_OBJECT_0 + 1);
    EXPECT_TRUE(CloseHandle(manual));
    EXPECT_FALSE(CloseHandle(manual));
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_FAILED);
    // The automatic event is still open here; one closed handle is enough to fail the whole call.
    EXPECT_EQ(MsgWaitForMultipleObjects(2, both, TRUE, 0, 0), WAIT_FAILED);
    EXPECT_EQ(CreateEvent(nullptr, TRUE, FALSE, u"named"), nullptr);
    CloseHandle(automatic);
}

TEST(Sync, TheSyncEventIsSetWhenWorkIsHandedToTheMainThread) {
    HANDLE sync = GetSyncEvent();
    // Clears any earlier signal, so that only the worker's Queue call can set it.
    ResetEvent(sync);
    std::thread worker([] { TThread::Queue(nullptr, [] {}); });
    worker.join();
    EXPECT_EQ(WaitForSingleObject(sync, 0), WAIT_OBJECT_0);
    ResetEvent(sync);
    // Runs the queued procedure, so it is not left waiting for a later test.
    CheckSynchronize();
}

namespace {
std::atomic<int> ran{0};
DWORD Count(LPVOID context) {
    // The int is read when the item runs, not when it is queued, so it has to live until then.
    ran += *static_cast<int*>(context);
    return 0;
}
}  // namespace

TEST(Sync, WorkItemsRunOnThePoolAndTheTestSwitchRefusesOne) {
    using TQueue = BOOL (*)(LPTHREAD_START_ROUTINE, PVOID, ULONG);
    HMODULE kernel = LoadLibrary(u"kernel32.dll");
    auto queue = reinterpret_cast<TQueue>(GetProcAddress(kernel, "QueueUserWorkItem"));
    ASSERT_NE(queue, nullptr);
    ran = 0;
    int one = 1;
    // Counts calls from here: the first two are accepted, the third is refused and the fourth
    // accepted again.
    RefuseWorkItemForTest(3);
    EXPECT_TRUE(queue(Count, &one, WT_EXECUTEDEFAULT));
    EXPECT_TRUE(queue(Count, &one, WT_EXECUTEDEFAULT));
    EXPECT_FALSE(queue(Count, &one, WT_EXECUTEDEFAULT));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_TRUE(queue(Count, &one, WT_EXECUTEDEFAULT));  // refused once only
    EXPECT_FALSE(queue(nullptr, &one, 0));
    // Three accepted calls adding 1 each give 3; the refused call and the null routine add
    // nothing.
    EXPECT_TRUE(qv::test::AwaitCondition("the three work items to run", [] { return ran.load() >= 3; }));
    EXPECT_EQ(ran.load(), 3);
    FreeLibrary(kernel);
}

TEST(SystemInfo, PinnedVersionAndProcessorCount) {
    OSVERSIONINFO info;
    ASSERT_TRUE(GetVersionEx(&info));
    EXPECT_EQ(info.dwPlatformId, VER_PLATFORM_WIN32_NT);
    EXPECT_EQ(info.dwMajorVersion, 6u);
    EXPECT_EQ(info.dwMinorVersion, 1u);
    info.dwOSVersionInfoSize = 12;
    EXPECT_FALSE(GetVersionEx(&info));

    SYSTEM_INFO system;
    SetProcessorCountForTest(3);
    GetSystemInfo(&system);
    EXPECT_EQ(system.dwNumberOfProcessors, 3u);
    // One bit for each processor: three of them give binary 111, which is 7.
    EXPECT_EQ(system.dwActiveProcessorMask, 7u);
    // Zero ends the override, and the count is again the one CPUCount gives.
    SetProcessorCountForTest(0);
    GetSystemInfo(&system);
    EXPECT_EQ(system.dwNumberOfProcessors, static_cast<DWORD>(CPUCount()));

    using TIsWow64 = BOOL (*)(HANDLE, BOOL*);
    HMODULE kernel = LoadLibrary(u"kernel32");
    auto isWow64 = reinterpret_cast<TIsWow64>(GetProcAddress(kernel, "IsWow64Process"));
    ASSERT_NE(isWow64, nullptr);
    // Starts as TRUE, so the FALSE below must have been written by the call.
    BOOL wow64 = TRUE;
    EXPECT_TRUE(isWow64(GetCurrentProcess(), &wow64));
    EXPECT_FALSE(wow64);
    FreeLibrary(kernel);
}
