// The SQL monitor traced from another thread while the process's Oracle monitor is created and
// freed: a trace runs in a whole monitor or in none.
#include "dataaccess/oracle/OraSQLMonitor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

constexpr Integer MonitorRounds = 400;

// Only OnSQL: the outside tool and the external monitor would open connections of their own.
TMonitorOptions CustomOnly() { return TMonitorOptions{moCustom}; }

TEST(MonitorThreads, CustomMessagesWhileMonitorsAreCreatedAndFreed) {
    std::atomic<bool> done = false;
    std::atomic<Integer> traced = 0, heard = 0;
    std::thread tracer([&] {
        while (!done) {
            TCustomDASQLMonitor::CustomMessage(TOraSQLMonitor::StaticClass(), nullptr, u"ping");
            ++traced;
        }
    });
    for (Integer round = 0; round < MonitorRounds; ++round) {
        auto* monitor = new TOraSQLMonitor(nullptr);
        monitor->SetOptions(CustomOnly());
        monitor->SetOnSQL([&](TObject*, const String& Text, TDATraceFlag Flag) {
            if (Text == u"ping" && Flag == tfMisc) ++heard;
        });
        // Let a trace reach this monitor before it goes (the tracer never stops, so this ends).
        const Integer seen = heard;
        while (heard == seen && round % 4 == 0) std::this_thread::yield();
        monitor->Free();
        EXPECT_EQ(TOraSQLMonitor::GetMonitor(), nullptr);
    }
    done = true;
    tracer.join();
    EXPECT_GT(traced, 0);
    EXPECT_GE(heard, MonitorRounds / 4);
}

}  // namespace
