#pragma once
// The stand-in server's listener: a TCP socket on the loopback address, a thread per
// connection, and one lock around the engine, which serves one caller at a time. Tests
// run it in their own process; the oralistener program runs it on its own.

#include "testserver/OraServerConnection.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <list>
#include <mutex>
#include <thread>

class OraListener : public OraServerHost {
public:
    // The engine must outlive the listener.
    OraListener(OraEngine& engine, OraServerOptions options = {});
    ~OraListener() override;
    OraListener(const OraListener&) = delete;
    OraListener& operator=(const OraListener&) = delete;

    // Listens on 127.0.0.1 at port (0: a free port the system picks). Raises ESocketError
    // when the port cannot be had.
    void Start(int port = 0);
    // Closes the listening socket and every connection and waits for their threads.
    void Stop();
    int Port() const { return port_; }

    // Replaces the armed faults; an empty OraFaults clears them.
    void SetFaults(OraFaults faults);
    // What every connection so far served, in the order they came.
    std::vector<OraSessionRecord> Sessions() const;
    // Blocks until Condition holds of the records (those of Sessions()) or Limit passes, and
    // answers whether it held. Condition is asked again whenever a record changes, under the
    // listener's lock: it must not call the listener.
    bool AwaitSessions(const std::function<bool(const std::vector<OraSessionRecord>&)>& Condition,
                       std::chrono::milliseconds Limit) const;
    // Replies that began their delay (OraFaults::replyDelayMs) so far: once it grows, a call is
    // held in the server, where a break reaches it.
    int DelayedReplies() const;
    // Replies the connections sent (or gave up for a fault) since the last SetFaults.
    int Replies() const { return replies_; }

    const OraServerOptions& Options() const override { return options_; }
    void WithEngine(const std::function<void(OraEngine&)>& work) override;
    void WithoutEngine(const std::function<void()>& wait) override;
    bool TakeFault(bool OraFaults::*flag) override;
    std::function<void(std::vector<Byte>&)> TakeRewriter() override;
    bool RewriterArmed() override;
    int ReplyDelayMs() override;
    int CloseAfterRows(bool& reset) override;
    ReplyFault TakeReplyFault() override;
    std::chrono::milliseconds HoldLimit() override;
    void Record(int session, const std::function<void(OraSessionRecord&)>& change) override;

private:
    struct Worker {
        std::thread thread;
        int fd = -1;
        bool done = false;
    };

    void AcceptLoop();
    void Serve(Worker* worker, int sessionId);
    void JoinFinished();

    OraEngine& engine_;
    OraServerOptions options_;
    std::recursive_mutex engineMutex_;
    int engineDepth_ = 0;  // how often the holder of engineMutex_ has it locked
    mutable std::mutex mutex_;  // faults, records, workers
    mutable std::condition_variable recordsChanged_;
    OraFaults faults_;
    // Whether SetFaults armed anything: a reply with nothing armed looks for its faults
    // without taking the lock.
    std::atomic<bool> faultsArmed_{false};
    int delayedReplies_ = 0;
    std::atomic<int> replies_{0};
    std::vector<OraSessionRecord> sessions_;
    std::list<std::unique_ptr<Worker>> workers_;
    std::thread acceptThread_;
    int listenFd_ = -1;
    int wakePipe_[2] = {-1, -1};
    int port_ = 0;
    bool stopping_ = false;
};
