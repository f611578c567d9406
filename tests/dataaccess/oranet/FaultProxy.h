#pragma once
// A loopback relay between one client connection and the stand-in that can break the
// connection the moment the client's next request arrives: by a reset or by a plain close.
// The stand-in's own fault hooks act on rows and replies; this one acts in the middle of any
// call.

#include "tests/platform/net/LoopbackListener.h"

#include <atomic>
#include <thread>

class TFaultProxy {
public:
    enum class TBreak { None, Reset, Close };

    explicit TFaultProxy(uint16_t targetPort) : thread_([this, targetPort] { Run(targetPort); }) {}
    ~TFaultProxy() {
        stop_ = true;
        thread_.join();
    }
    TFaultProxy(const TFaultProxy&) = delete;
    TFaultProxy& operator=(const TFaultProxy&) = delete;

    uint16_t Port() const { return listener_.Port(); }
    void BreakAtNextRequest(TBreak how) { pending_ = how; }

private:
    void Run(uint16_t targetPort) {
        // The client comes when it comes; only the proxy's end stops the wait.
        loopback::Peer client;
        while (!client.Valid()) {
            if (stop_)
                return;
            client = listener_.Accept(50);
        }
        loopback::Peer server(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_in to = loopback::Address(targetPort);
        if (::connect(server.Handle(), reinterpret_cast<sockaddr*>(&to), sizeof to) != 0)
            return;
        char buffer[4096];
        while (!stop_) {
            pollfd fds[2] = {{client.Handle(), POLLIN, 0}, {server.Handle(), POLLIN, 0}};
            if (::poll(fds, 2, 50) <= 0)
                continue;
            if (fds[0].revents) {
                const TBreak how = pending_.exchange(TBreak::None);
                if (how == TBreak::Reset) {
                    client.Reset();
                    return;
                }
                if (how == TBreak::Close) {
                    // Unread bytes would turn the close into a reset.
                    ::recv(client.Handle(), buffer, sizeof buffer, 0);
                    client.Close();
                    return;
                }
                if (!Pass(client.Handle(), server.Handle(), buffer, sizeof buffer))
                    return;
            }
            if (fds[1].revents && !Pass(server.Handle(), client.Handle(), buffer, sizeof buffer))
                return;
        }
    }

    static bool Pass(int from, int to, char* buffer, std::size_t size) {
        const ssize_t n = ::recv(from, buffer, size, 0);
        if (n <= 0)
            return false;
        return ::send(to, buffer, std::size_t(n), MSG_NOSIGNAL) == n;
    }

    loopback::Listener listener_;
    std::atomic<bool> stop_{false};
    std::atomic<TBreak> pending_{TBreak::None};
    std::thread thread_;
};
