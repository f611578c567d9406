#pragma once
// A TCP listener on 127.0.0.1 and an ephemeral port for socket tests, with the server side's
// blocking helpers. Every wait ends when what it waits for happens; its bound is only the
// safety net of HangLimit.h, so that a failing test cannot hang the suite.

#include "tests/support/HangLimit.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace loopback {

inline sockaddr_in Address(uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// A port of 127.0.0.1 where nothing listens: bound once to learn a free number, then closed.
inline uint16_t RefusingPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = Address(0);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

// A connected server-side socket; closes itself.
class Peer {
public:
    explicit Peer(int fd = -1) : fd_(fd) {}
    Peer(Peer&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
    Peer& operator=(Peer&& o) noexcept {
        if (this != &o) {
            Close();
            fd_ = o.fd_;
            o.fd_ = -1;
        }
        return *this;
    }
    ~Peer() { Close(); }
    bool Valid() const { return fd_ >= 0; }
    int Handle() const { return fd_; }

    void Close() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }
    // Closes with a reset instead of the orderly end.
    void Reset() {
        linger l{1, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        Close();
    }
    void Send(const std::vector<uint8_t>& bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0)
                throw std::runtime_error("test peer: send failed");
            done += std::size_t(n);
        }
    }
    void Send(const std::string& text) { Send(std::vector<uint8_t>(text.begin(), text.end())); }
    // Exactly count bytes, or throws after timeoutMs (a hang) or when the client closes first.
    std::vector<uint8_t> Receive(std::size_t count, int timeoutMs = qv::test::HangLimitMs()) {
        std::vector<uint8_t> out(count);
        std::size_t done = 0;
        while (done < count) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, timeoutMs) <= 0)
                throw std::runtime_error("HANG: test peer: the client never sent the bytes awaited");
            ssize_t n = ::recv(fd_, out.data() + done, count - done, 0);
            if (n <= 0)
                throw std::runtime_error("test peer: connection ended");
            done += std::size_t(n);
        }
        return out;
    }
    // True when the client closed its end (no data pending before it); false after timeoutMs.
    bool WaitClosedByClient(int timeoutMs = qv::test::HangLimitMs()) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0)
            return false;
        uint8_t b;
        return ::recv(fd_, &b, 1, 0) == 0;
    }

private:
    int fd_;
};

class Listener {
public:
    explicit Listener(int backlog = 16) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd_ < 0)
            throw std::runtime_error("test listener: socket");
        int one = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a = Address(0);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, backlog) != 0)
            throw std::runtime_error("test listener: bind/listen");
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
    }
    ~Listener() {
        for (int f : fillers_)
            ::close(f);
        ::close(fd_);
    }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    uint16_t Port() const { return port_; }

    // The next connection, or an invalid peer after timeoutMs.
    Peer Accept(int timeoutMs = qv::test::HangLimitMs()) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0)
            return Peer();
        return Peer(::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC));
    }

    // Fills the queue of connections waiting to be accepted, so that the next connect to
    // this listener gets no answer at all: the kernel drops its handshake while nobody
    // accepts, which is what a slow or unreachable peer looks like to the client. Answers
    // false when the queue could not be filled.
    bool Saturate() {
        for (int i = 0; i < 64; ++i) {
            int f = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            fillers_.push_back(f);
            sockaddr_in a = Address(port_);
            if (::connect(f, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0)
                continue;
            pollfd p{f, POLLOUT, 0};
            if (::poll(&p, 1, 300) == 0)
                return true;  // this handshake hangs: the queue is full
        }
        return false;
    }

private:
    int fd_ = -1;
    uint16_t port_ = 0;
    std::vector<int> fillers_;
};

// Milliseconds taken by f.
template <typename F>
long long ElapsedMs(F&& f) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace loopback
