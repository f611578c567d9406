/*
 * Accepts loopback TCP connections on one thread and serves each on a thread of its own, while
 * callers arm faults and read session records through the same object. Start opens the socket and
 * the wake pipe before it launches the accept thread, and Stop takes them down in the reverse
 * sense: accept thread first, then the connections, then the descriptors. mutex_ guards the
 * faults, the records and the worker list, and is not recursive. The engine has a recursive lock
 * of its own, which WithEngine takes and WithoutEngine lends out during a wait.
 */
#include "testserver/OraListener.h"

#include "platform/net/WinSocket.h"
#include "platform/rtl/Types.h"

#include <cerrno>
#include <utility>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

OraListener::OraListener(OraEngine& engine, OraServerOptions options) : engine_(engine), options_(std::move(options)) {
    engine_.SetDatabaseCharset(options_.charsetId);
}

OraListener::~OraListener() { Stop(); }

void OraListener::Start(int port) {
    if (listenFd_ >= 0) return;
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) RaiseSocketError(errno, "socket");
    int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 64) != 0) {
        // Saved before close, which may set errno itself.
        int error = errno;
        ::close(fd);
        RaiseSocketError(error, "bind");
    }
    // With port 0 the system has chosen the port in bind, so the real number is read back for
    // Port().
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    // AcceptLoop sleeps in poll without a time limit; a byte in this pipe is what gets it out.
    if (::pipe2(wakePipe_, O_CLOEXEC) != 0) {
        int error = errno;
        ::close(fd);
        RaiseSocketError(error, "pipe");
    }
    // Set only after the socket calls that can fail, so a Start that raised in one of them leaves
    // listenFd_ negative and Stop has nothing to do. The thread comes last because it reads both
    // descriptors without a lock.
    listenFd_ = fd;
    port_ = ntohs(address.sin_port);
    stopping_ = false;
    acceptThread_ = std::thread([this] { AcceptLoop(); });
}

void OraListener::Stop() {
    if (listenFd_ < 0) return;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    Byte wake = 1;
    [[maybe_unused]] ssize_t n = ::write(wakePipe_[1], &wake, 1);
    // Once the accept thread is gone no worker can be added, which lets the join loop below walk
    // workers_ without the lock. It must not hold the lock: Serve needs mutex_ to finish.
    acceptThread_.join();
    {
        // Connections blocked in a receive see the end of their stream.
        std::lock_guard lock(mutex_);
        for (auto& w : workers_)
            if (w->fd >= 0) ::shutdown(w->fd, SHUT_RDWR);
    }
    for (auto& w : workers_) w->thread.join();
    workers_.clear();
    ::close(listenFd_);
    ::close(wakePipe_[0]);
    ::close(wakePipe_[1]);
    listenFd_ = -1;
    wakePipe_[0] = wakePipe_[1] = -1;
}

void OraListener::AcceptLoop() {
    for (;;) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
        int rc = ::poll(fds, 2, -1);
        if (rc < 0 && errno == EINTR) continue;
        // The pipe is looked at before the socket, so a stop wins over a connection that waits at
        // the same moment.
        if (rc < 0 || (fds[1].revents & POLLIN)) return;
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, 1 /* TCP_NODELAY */, &on, sizeof on);
        // Called before the lock is taken, since it locks mutex_ itself.
        JoinFinished();
        std::lock_guard lock(mutex_);
        // Stop may have begun after poll returned; the new connection is then dropped instead of
        // served.
        if (stopping_) {
            ::close(fd);
            return;
        }
        auto worker = std::make_unique<Worker>();
        worker->fd = fd;
        // Records are only ever appended, so ids run 1, 2, 3 in order of arrival and stay unique
        // after a connection ends.
        int id = int(sessions_.size()) + 1;
        OraSessionRecord record;
        record.id = id;
        sessions_.push_back(record);
        recordsChanged_.notify_all();
        // The Worker stays at its heap address when JoinFinished moves its owner to another list,
        // so the thread may keep this pointer.
        Worker* w = worker.get();
        workers_.push_back(std::move(worker));
        w->thread = std::thread([this, w, id] { Serve(w, id); });
    }
}

void OraListener::Serve(Worker* worker, int sessionId) {
    OraSocketChannel channel(worker->fd);
    bool reset = false;
    bool silent = false;
    {
        std::lock_guard lock(mutex_);
        // Read without being cleared, so this check leaves the fault armed for later connections.
        silent = faults_.silent;
    }
    if (silent) {
        // A server that took the connection and then never says a word.
        Byte sink[256];
        while (channel.Receive(sink, sizeof sink) > 0) {
        }
    } else {
        OraServerConnection connection(*this, channel, sessionId);
        connection.Run();
        reset = connection.WantsReset();
    }
    // Held over the close and the reset of fd together: Stop shuts down every fd that is not -1,
    // and a closed number could already belong to another descriptor.
    std::lock_guard lock(mutex_);
    if (reset) {
        // Closing with a zero linger time sends a reset instead of an orderly close.
        linger l{1, 0};
        ::setsockopt(worker->fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    } else {
        ::shutdown(worker->fd, SHUT_RDWR);
    }
    ::close(worker->fd);
    worker->fd = -1;
    worker->done = true;
}

// Collects ended threads each time a connection arrives. They are moved out under the lock and
// joined after it, so the faults and records stay reachable during the joins.
void OraListener::JoinFinished() {
    std::list<std::unique_ptr<Worker>> finished;
    {
        std::lock_guard lock(mutex_);
        for (auto it = workers_.begin(); it != workers_.end();) {
            if ((*it)->done) {
                finished.push_back(std::move(*it));
                it = workers_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& w : finished) w->thread.join();
}

namespace {

bool AnyFaultArmed(const OraFaults& f) {
    // Off is a negative value for closeAfterRows, where 0 rows is a real setting, and 0 or false
    // for the others. A fault missing here goes unnoticed by the methods that test faultsArmed_
    // first; HoldLimit does not test it, so holdLimit is not listed.
    return f.closeAfterRows >= 0 || f.resetOnClose || f.replyDelayMs > 0 || f.silent || f.silenceAfterConnect ||
           f.oversizedPacket || f.truncatedPacket || f.packetType20 || f.unknownMessage || f.shortNCharsetBlock ||
           bool(f.rewriteReply) || f.closeAtReply > 0 || f.silentAtReply > 0 || f.stallAtReply > 0 ||
           f.crossAtReply > 0;
}

}  // namespace

void OraListener::SetFaults(OraFaults faults) {
    std::lock_guard lock(mutex_);
    faults_ = std::move(faults);
    faultsArmed_ = AnyFaultArmed(faults_);
    // Reply numbers count from this call: closeAtReply 3 means the third reply after it.
    replies_ = 0;
}

std::vector<OraSessionRecord> OraListener::Sessions() const {
    std::lock_guard lock(mutex_);
    return sessions_;
}

bool OraListener::AwaitSessions(const std::function<bool(const std::vector<OraSessionRecord>&)>& Condition,
                                std::chrono::milliseconds Limit) const {
    std::unique_lock lock(mutex_);
    // The condition is tested before the first wait and once more at the limit; mutex_ is free
    // while the thread sleeps.
    return recordsChanged_.wait_for(lock, Limit, [&] { return Condition(sessions_); });
}

void OraListener::WithEngine(const std::function<void(OraEngine&)>& work) {
    std::lock_guard lock(engineMutex_);
    // The lock is recursive, so work may come back here on the same thread. The count drops before
    // the lock does, also when work throws.
    ++engineDepth_;
    auto leave = Finally([this] { --engineDepth_; });
    work(engine_);
}

void OraListener::WithoutEngine(const std::function<void()>& wait) {
    // The engine is let go as often as it is held and has no active session meanwhile: the
    // sessions that run in between mark and restore their own.
    const int depth = std::exchange(engineDepth_, 0);
    OraServerSession* active = engine_.ActiveSession();
    engine_.SetActiveSession(nullptr);
    // A recursive lock is free only after as many unlocks as locks: at depth 2, one unlock would
    // still keep the other threads out. Depth and active session are saved and cleared before
    // this, while they still belong to this thread.
    for (int k = 0; k < depth; ++k) engineMutex_.unlock();
    auto retake = Finally([&] {
        for (int k = 0; k < depth; ++k) engineMutex_.lock();
        // Written only after the lock is held again, and also when wait throws.
        engineDepth_ = depth;
        engine_.SetActiveSession(active);
    });
    wait();
}

// One-shot: the first caller to find the flag set clears it, so of several connections just one
// acts on it.
bool OraListener::TakeFault(bool OraFaults::*flag) {
    if (!faultsArmed_) return false;
    std::lock_guard lock(mutex_);
    if (!(faults_.*flag)) return false;
    faults_.*flag = false;
    return true;
}

std::function<void(std::vector<Byte>&)> OraListener::TakeRewriter() {
    if (!faultsArmed_) return nullptr;
    std::lock_guard lock(mutex_);
    // Handing the rewriter out disarms it, so it goes to a single caller.
    return std::exchange(faults_.rewriteReply, nullptr);
}

bool OraListener::RewriterArmed() {
    if (!faultsArmed_) return false;
    std::lock_guard lock(mutex_);
    return bool(faults_.rewriteReply);
}

int OraListener::ReplyDelayMs() {
    if (!faultsArmed_) return 0;
    std::lock_guard lock(mutex_);
    if (faults_.replyDelayMs > 0) ++delayedReplies_;
    return faults_.replyDelayMs;
}

int OraListener::DelayedReplies() const {
    std::lock_guard lock(mutex_);
    return delayedReplies_;
}

int OraListener::CloseAfterRows(bool& reset) {
    if (!faultsArmed_) {
        reset = false;
        // -1 stands for no row limit, as 0 would be a limit; reset is set on both paths.
        return -1;
    }
    std::lock_guard lock(mutex_);
    reset = faults_.resetOnClose;
    return faults_.closeAfterRows;
}

OraServerHost::ReplyFault OraListener::TakeReplyFault() {
    // Counted before the armed test, so Replies() also grows with no fault set. The count spans
    // all connections: with silentAtReply 2, the second reply takes the fault whichever connection
    // sends it. Numbers start at 1, so a position of 0 never matches.
    const int reply = ++replies_;
    if (!faultsArmed_) return ReplyFault::None;
    std::lock_guard lock(mutex_);
    if (faults_.closeAtReply == reply) {
        faults_.closeAtReply = 0;
        return ReplyFault::Close;
    }
    if (faults_.silentAtReply == reply) {
        faults_.silentAtReply = 0;
        return ReplyFault::Silent;
    }
    if (faults_.stallAtReply == reply) {
        faults_.stallAtReply = 0;
        return ReplyFault::Stall;
    }
    if (faults_.crossAtReply == reply) {
        faults_.crossAtReply = 0;
        return ReplyFault::Cross;
    }
    return ReplyFault::None;
}

std::chrono::milliseconds OraListener::HoldLimit() {
    std::lock_guard lock(mutex_);
    return faults_.holdLimit;
}

void OraListener::Record(int session, const std::function<void(OraSessionRecord&)>& change) {
    // change runs under mutex_ and must not call listener methods that lock it. An unknown id
    // changes no record, but waiters are still woken to test their condition.
    std::lock_guard lock(mutex_);
    for (OraSessionRecord& r : sessions_)
        if (r.id == session) change(r);
    recordsChanged_.notify_all();
}
