#pragma once
// Loopback TCP for the benchmarks that set the stand-in against bare sockets: a relay that
// counts what passes between a client and the stand-in, and a ping-pong of fixed-size
// messages with an echo thread, the floor any request and reply over loopback pays.

#include "bench/ThreadCpuTime.h"
#include "tests/platform/net/LoopbackListener.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <ctime>
#include <thread>
#include <vector>

namespace loopback {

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
inline PingPongTimes PingPong(long long request, long long reply, long long count, double answerAfterNs = 0) {
    uint16_t port = 0;
    const int listenFd = ListenOnLoopback(port);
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
