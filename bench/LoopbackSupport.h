#pragma once
// Loopback TCP for the benchmarks that set the stand-in against bare sockets: a relay that
// counts what passes between a client and the stand-in, and a ping-pong of fixed-size
// messages with an echo thread, the floor any request and reply over loopback pays.

#include "bench/ThreadCpuTime.h"
#include "tests/platform/net/LoopbackListener.h"

#include <sched.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <ctime>
#include <optional>
#include <thread>
#include <vector>

namespace loopback {

// The processors the two ends of a round trip run on; -1 leaves a side to the scheduler.
// A client and its database server are two machines: on one machine they are modelled on two
// processors, where each answer wakes the other side as a packet from the network does. On
// one processor they take turns instead, and a round trip costs two context switches and
// nothing more, which no client and server on two machines ever see. Left to the scheduler
// they fall on one processor or on two from one run to the next (a short exchange tends to
// stay on one, a long one to spread), so that a ping-pong and an application set side by side
// could be measured in the two different ways: both are placed the same way instead.
struct Placement {
    int client = -1;
    int server = -1;
};

// The first processors this process may run on, as many as asked (1 or 2): a client and a
// server on the first and second, or both on the first. None when the process may use fewer.
inline std::optional<Placement> PlacementOn(int processors) {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0) return std::nullopt;
    std::vector<int> usable;
    for (int cpu = 0; cpu < CPU_SETSIZE && int(usable.size()) < processors; ++cpu)
        if (CPU_ISSET(cpu, &allowed)) usable.push_back(cpu);
    if (processors < 1 || int(usable.size()) < processors) return std::nullopt;
    return Placement{usable.front(), usable.back()};
}

// Keeps the calling thread on one processor while it lives, then lets it run where it could
// before; threads it starts meanwhile keep that processor. A cpu of -1 changes nothing.
class ScopedCpu {
public:
    explicit ScopedCpu(int cpu) {
        if (cpu < 0 || ::sched_getaffinity(0, sizeof before_, &before_) != 0) return;
        cpu_set_t only;
        CPU_ZERO(&only);
        CPU_SET(cpu, &only);
        pinned_ = ::sched_setaffinity(0, sizeof only, &only) == 0;
    }
    ~ScopedCpu() {
        if (pinned_) ::sched_setaffinity(0, sizeof before_, &before_);
    }
    ScopedCpu(const ScopedCpu&) = delete;
    ScopedCpu& operator=(const ScopedCpu&) = delete;

private:
    cpu_set_t before_{};
    bool pinned_ = false;
};

inline int ListenOnLoopback(uint16_t& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = Address(0);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd, 4);
    socklen_t length = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
    port = ntohs(a.sin_port);
    return fd;
}

inline int ConnectTo(uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = Address(port);
    ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    return fd;
}

inline bool ReadExact(int fd, char* buffer, std::size_t count) {
    while (count > 0) {
        const ssize_t n = ::recv(fd, buffer, count, 0);
        if (n <= 0)
            return false;
        buffer += n;
        count -= std::size_t(n);
    }
    return true;
}

inline bool WriteExact(int fd, const char* buffer, std::size_t count) {
    while (count > 0) {
        const ssize_t n = ::send(fd, buffer, count, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        buffer += n;
        count -= std::size_t(n);
    }
    return true;
}

// Relays one client to the stand-in and counts the bytes of each direction and the round
// trips: a request is client data that follows a reply (or opens the conversation).
class TCountingRelay {
public:
    explicit TCountingRelay(uint16_t target) {
        listenFd_ = ListenOnLoopback(port_);
        thread_ = std::thread([this, target] { Run(target); });
    }
    ~TCountingRelay() {
        stop_ = true;
        thread_.join();
        ::close(listenFd_);
    }
    uint16_t Port() const { return port_; }
    long long Sent() const { return sent_; }
    long long Received() const { return received_; }
    long long RoundTrips() const { return roundTrips_; }

private:
    void Run(uint16_t target) {
        pollfd accept{listenFd_, POLLIN, 0};
        if (::poll(&accept, 1, 5000) <= 0)
            return;
        const int client = ::accept(listenFd_, nullptr, nullptr);
        const int server = ConnectTo(target);
        char buffer[8192];
        bool clientSpoke = false;
        while (!stop_) {
            pollfd fds[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
            if (::poll(fds, 2, 20) <= 0)
                continue;
            if (fds[0].revents) {
                const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
                if (n <= 0 || !WriteExact(server, buffer, std::size_t(n)))
                    break;
                sent_ += n;
                if (!clientSpoke) ++roundTrips_;
                clientSpoke = true;
            }
            if (fds[1].revents) {
                const ssize_t n = ::recv(server, buffer, sizeof buffer, 0);
                if (n <= 0 || !WriteExact(client, buffer, std::size_t(n)))
                    break;
                received_ += n;
                clientSpoke = false;
            }
        }
        ::close(client);
        ::close(server);
    }

    int listenFd_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<long long> sent_{0}, received_{0}, roundTrips_{0};
    std::thread thread_;
};

// N exchanges of those sizes with an echo thread; answers the nanoseconds taken.
// What a ping-pong of count exchanges took: the wall time of the whole, and the CPU time of
// its client's thread alone (the echo runs on a thread of its own).
struct PingPongTimes {
    double wallNs = 0;
    double clientCpuNs = 0;
};

inline double ThreadCpuNanoseconds() { return ThreadCpuSeconds() * 1e9; }

// The echo answers each request at once, or after spending answerAfterNs of its own CPU first
// (a server that works on each request for that long, as the stand-in does): a client that
// waits for its answers pays for the sleep and the wake-up that an instant echo spares it.
// The echo runs on the placement's server processor, the client on its client processor.
inline PingPongTimes PingPong(long long request, long long reply, long long count, double answerAfterNs = 0,
                              Placement placement = {}) {
    uint16_t port = 0;
    const int listenFd = ListenOnLoopback(port);
    std::optional<ScopedCpu> onServer(std::in_place, placement.server);
    std::thread echo([&] {
        const int peer = ::accept(listenFd, nullptr, nullptr);
        int on = 1;
        ::setsockopt(peer, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        const std::size_t requestSize = std::size_t(request), replySize = std::size_t(reply);
        std::vector<char> incoming(requestSize), outgoing(replySize, 'r');
        for (long long k = 0; k < count; ++k) {
            if (!ReadExact(peer, incoming.data(), incoming.size()))
                break;
            const double answerAt = ThreadCpuNanoseconds() + answerAfterNs;
            while (ThreadCpuNanoseconds() < answerAt) {
            }
            if (!WriteExact(peer, outgoing.data(), outgoing.size()))
                break;
        }
        ::close(peer);
    });
    onServer.reset();
    const ScopedCpu onClient(placement.client);
    const int fd = ConnectTo(port);
    const std::size_t requestSize = std::size_t(request), replySize = std::size_t(reply);
    std::vector<char> outgoing(requestSize, 'q'), incoming(replySize);
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = ThreadCpuNanoseconds();
    for (long long k = 0; k < count; ++k) {
        WriteExact(fd, outgoing.data(), outgoing.size());
        ReadExact(fd, incoming.data(), incoming.size());
    }
    PingPongTimes times;
    times.clientCpuNs = ThreadCpuNanoseconds() - cpuStart;
    times.wallNs = double(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count());
    ::close(fd);
    echo.join();
    ::close(listenFd);
    return times;
}

inline double PingPongNanoseconds(long long request, long long reply, long long count) {
    return PingPong(request, reply, count).wallNs;
}

}  // namespace loopback
