// The process's session list walked by DisconnectAllSessions (as a switch of the client mode
// does) while another thread creates and frees sessions.
#include "dataaccess/oracle/OraSession.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

constexpr Integer SessionRounds = 400;

TEST(SessionListThreads, DisconnectAllSessionsWhileSessionsComeAndGo) {
    std::atomic<bool> done = false;
    std::atomic<Integer> walks = 0;
    std::thread walker([&] {
        while (!done) {
            TOraSession::DisconnectAllSessions();
            ++walks;
        }
    });
    const Integer before = OraSessions()->Count();
    for (Integer round = 0; round < SessionRounds; ++round) {
        auto* session = new TOraSession(nullptr);
        // Every fourth session stays until a walk has seen it listed.
        const Integer seen = walks;
        while (walks < seen + 2 && round % 4 == 0) std::this_thread::yield();
        session->Free();
    }
    done = true;
    walker.join();
    EXPECT_EQ(OraSessions()->Count(), before);
    EXPECT_EQ(DefaultSession, nullptr);
}

}  // namespace
