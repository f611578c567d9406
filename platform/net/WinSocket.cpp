/*
 * Implements a blocking TCP client socket on POSIX calls, with failures reported under Winsock
 * error codes. Open resolves the target and tries its addresses in turn through ConnectOne;
 * RawSend, SendBuf and ReceiveBuf then move data. A call enters under the lock, works on copies of
 * the descriptors outside it and leaves again, so that a Close from another thread can wake it
 * through an eventfd and wait before closing anything. When the calling thread has a blocking
 * hook, waits run as short polls with the hook between them; otherwise sends and receives block in
 * the system call under the descriptor's time-outs.
 */
#include "platform/net/WinSocket.h"

#include "platform/rtl/CodePage.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

// Codes without a case come back unchanged, so a result may be a plain errno value. Several errno
// values share one code: EPIPE and ECONNRESET both read as a reset connection, and ECANCELED reads
// as an interrupted call.
Integer SocketErrorFromErrno(int e) {
    switch (e) {
        case 0: return 0;
        case EINTR:
        case ECANCELED: return WSAEINTR;
        case EBADF: return WSAEBADF;
        case EACCES:
        case EPERM: return WSAEACCES;
        case EFAULT: return WSAEFAULT;
        case EINVAL: return WSAEINVAL;
        case EMFILE:
        case ENFILE: return WSAEMFILE;
        case EWOULDBLOCK: return WSAEWOULDBLOCK;
        case EINPROGRESS: return WSAEINPROGRESS;
        case EALREADY: return WSAEALREADY;
        case ENOTSOCK: return WSAENOTSOCK;
        case EMSGSIZE: return WSAEMSGSIZE;
        case EPROTONOSUPPORT: return WSAEPROTONOSUPPORT;
        case EAFNOSUPPORT: return WSAEAFNOSUPPORT;
        case EADDRINUSE: return WSAEADDRINUSE;
        case EADDRNOTAVAIL: return WSAEADDRNOTAVAIL;
        case ENETDOWN: return WSAENETDOWN;
        case ENETUNREACH: return WSAENETUNREACH;
        case ENETRESET: return WSAENETRESET;
        case ECONNABORTED: return WSAECONNABORTED;
        case ECONNRESET:
        case EPIPE: return WSAECONNRESET;
        case ENOBUFS:
        case ENOMEM: return WSAENOBUFS;
        case EISCONN: return WSAEISCONN;
        case ENOTCONN: return WSAENOTCONN;
        case ESHUTDOWN: return WSAESHUTDOWN;
        case ETIMEDOUT: return WSAETIMEDOUT;
        case ECONNREFUSED: return WSAECONNREFUSED;
        case EHOSTDOWN: return WSAEHOSTDOWN;
        case EHOSTUNREACH: return WSAEHOSTUNREACH;
        default: return e;
    }
}

// EAI_SYSTEM means the cause is in errno, so only that case looks at errnoValue. A resolver error
// without a case counts as not recoverable.
Integer SocketErrorFromResolver(int resolverError, int errnoValue) {
    switch (resolverError) {
        case 0: return 0;
        case EAI_NONAME: return WSAHOST_NOT_FOUND;
        case EAI_AGAIN: return WSATRY_AGAIN;
        case EAI_NODATA:
        case EAI_ADDRFAMILY: return WSANO_DATA;
        case EAI_MEMORY: return WSAENOBUFS;
        case EAI_SYSTEM: return SocketErrorFromErrno(errnoValue);
        default: return WSANO_RECOVERY;
    }
}

String SocketErrorMessage(const String& text, Integer code, std::string_view api) {
    return u"Windows socket error: " + text + u" (" + AnsiToString(std::to_string(code)) + u"), on API '" +
           AnsiToString(api) + u"'";
}

ESocketError SocketErrorFromOS(int errnoValue, std::string_view api) {
    const Integer code = SocketErrorFromErrno(errnoValue);
    return ESocketError(SocketErrorMessage(SysErrorMessage(errnoValue), code, api), code, errnoValue);
}

void RaiseSocketError(int errnoValue, std::string_view api) { throw SocketErrorFromOS(errnoValue, api); }

namespace {

// The exception's last argument is errno for EAI_SYSTEM and the resolver's own code otherwise; the
// text is taken from the matching source.
[[noreturn]] void RaiseResolverError(int rc, int savedErrno) {
    const Integer code = SocketErrorFromResolver(rc, savedErrno);
    const String text = rc == EAI_SYSTEM ? SysErrorMessage(savedErrno) : Utf8ToString(gai_strerror(rc));
    throw ESocketError(SocketErrorMessage(text, code, "getaddrinfo"), code, rc == EAI_SYSTEM ? savedErrno : rc);
}

struct TAddress {
    sockaddr_storage Storage{};
    socklen_t Length = 0;
};

// Returns at least one address or throws. A non-empty host wins and address is then ignored; with
// an empty host, address has to be a numeric IPv4 address and no lookup takes place.
std::vector<TAddress> Resolve(const AnsiString& host, const AnsiString& address, Integer port) {
    std::vector<TAddress> out;
    if (host.empty()) {
        // inet_aton, unlike inet_addr, tells "255.255.255.255" apart from a failure.
        in_addr ip{};
        // The search for a zero byte is needed because c_str() would end there and the rest go
        // unnoticed. inet_aton also takes short forms: "10.1" gives 10.0.0.1.
        if (address.empty() || address.find('\0') != AnsiString::npos || inet_aton(address.c_str(), &ip) == 0)
            RaiseSocketError(EADDRNOTAVAIL, "connect");
        TAddress a;
        auto* sin = reinterpret_cast<sockaddr_in*>(&a.Storage);
        sin->sin_family = AF_INET;
        // The cast loses nothing, since Open has already refused ports outside 1 to 65535.
        sin->sin_port = htons(static_cast<uint16_t>(port));
        sin->sin_addr = ip;
        a.Length = sizeof(sockaddr_in);
        out.push_back(a);
        return out;
    }
    // A name with an embedded zero would be resolved as its first part only.
    if (host.find('\0') != AnsiString::npos)
        RaiseResolverError(EAI_NONAME, 0);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Without a socket type the resolver would list an address once for each type it supports, and
    // Open would try it repeatedly.
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* list = nullptr;
    // Cleared so that a stale value from an earlier call is not taken for the resolver's.
    errno = 0;
    const int rc = getaddrinfo(host.c_str(), nullptr, &hints, &list);
    if (rc != 0)
        RaiseResolverError(rc, errno);
    TScopeGuard freeList([&] { freeaddrinfo(list); });
    for (addrinfo* ai = list; ai; ai = ai->ai_next) {
        // The length check keeps the copy below within Storage.
        if ((ai->ai_family != AF_INET && ai->ai_family != AF_INET6) || ai->ai_addrlen > sizeof(sockaddr_storage))
            continue;
        TAddress a;
        std::memcpy(&a.Storage, ai->ai_addr, ai->ai_addrlen);
        a.Length = ai->ai_addrlen;
        if (ai->ai_family == AF_INET)
            reinterpret_cast<sockaddr_in*>(&a.Storage)->sin_port = htons(static_cast<uint16_t>(port));
        else
            reinterpret_cast<sockaddr_in6*>(&a.Storage)->sin6_port = htons(static_cast<uint16_t>(port));
        out.push_back(a);
    }
    // The lookup succeeded but gave no IPv4 or IPv6 address, which is reported as a name without
    // data.
    if (out.empty())
        RaiseResolverError(EAI_NODATA, 0);
    return out;
}

}  // namespace

// ---- The blocking hook

namespace {

struct TBlockingState {
    TBlockingHook Hook;
    Integer Calls = 0;
    bool Cancelled = false;
};

// One state per thread: a hook serves only the thread that set it, and a cancel reaches only a
// call of the thread that asks for it, typically from inside its hook.
TBlockingState& Blocking() {
    thread_local TBlockingState state;
    return state;
}

}  // namespace

TBlockingHook WSASetBlockingHook(TBlockingHook Hook) { return std::exchange(Blocking().Hook, std::move(Hook)); }

bool WSAIsBlocking() { return Blocking().Calls > 0; }

// Only sets a flag. The wait in progress sees it at its next Pump and fails with EINTR, which
// callers see as WSAEINTR.
Integer WSACancelBlockingCall() {
    if (!WSAIsBlocking()) return WSAEINVAL;
    Blocking().Cancelled = true;
    return 0;
}

// Calls nest: ReceiveBuf holds one (Calls is 1) and WaitReady adds another (2). Only the outermost
// clears the flag, so a cancel is neither inherited from an earlier call nor lost when an inner
// one ends.
TBlockingCall::TBlockingCall() {
    if (Blocking().Calls++ == 0) Blocking().Cancelled = false;
}

TBlockingCall::~TBlockingCall() {
    if (--Blocking().Calls == 0) Blocking().Cancelled = false;
}

bool TBlockingCall::HasHook() const { return bool(Blocking().Hook); }

bool TBlockingCall::Pump() {
    // A copy: the hook may set another one while it runs.
    if (const TBlockingHook hook = Blocking().Hook) hook();
    // Reading the flag also clears it, so one cancel ends one wait.
    return std::exchange(Blocking().Cancelled, false);
}

TClientWinSocket::TClientWinSocket() = default;

TClientWinSocket::~TClientWinSocket() { Close(); }

bool TClientWinSocket::Connected() const {
    std::lock_guard guard(lock_);
    return connected_;
}

// Gives a descriptor while a connect is still under way too, and -1 once closed.
int TClientWinSocket::SocketHandle() const {
    std::lock_guard guard(lock_);
    return fd_;
}

namespace {

// A blocking call on the descriptor gives up after timeout milliseconds (0: never).
void ApplyTimeout(int fd, int option, Integer timeout) {
    timeval t{};
    // 2500 ms becomes 2 s and 500000 µs. Zero in both fields turns the limit off.
    t.tv_sec = timeout / 1000;
    t.tv_usec = (timeout % 1000) * 1000;
    ::setsockopt(fd, SOL_SOCKET, option, &t, sizeof t);
}

void ApplyNoDelay(int fd, bool on) {
    const int value = on ? 1 : 0;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &value, sizeof value);
}

}  // namespace

// The value is kept for ConnectOne, which applies it to a new connection; an open one gets it at
// once. Negative values count as 0, no limit.
void TClientWinSocket::SetSendTimeout(Integer milliseconds) {
    std::lock_guard guard(lock_);
    sendTimeout_ = milliseconds > 0 ? milliseconds : 0;
    if (connected_) ApplyTimeout(fd_, SO_SNDTIMEO, sendTimeout_);
}

void TClientWinSocket::SetReceiveTimeout(Integer milliseconds) {
    std::lock_guard guard(lock_);
    receiveTimeout_ = milliseconds > 0 ? milliseconds : 0;
    if (connected_) ApplyTimeout(fd_, SO_RCVTIMEO, receiveTimeout_);
}

void TClientWinSocket::SetNoDelay(bool on) {
    std::lock_guard guard(lock_);
    noDelay_ = on;
    if (connected_) ApplyNoDelay(fd_, on);
}

// Matches level and option against the Windows numbers, not the host's, and reports an unsupported
// pair by its return value instead of an exception.
Integer TClientWinSocket::SetSockOpt(Integer level, Integer option, Integer value) {
    if (level == IPPROTO_TCP_WIN && option == TCP_NODELAY_WIN) {
        SetNoDelay(value != 0);
        return 0;
    }
    if (level != SOL_SOCKET_WIN)
        return WSAEINVAL;
    if (option == SO_SNDTIMEO_WIN)
        SetSendTimeout(value);
    else if (option == SO_RCVTIMEO_WIN)
        SetReceiveTimeout(value);
    else
        return WSAEINVAL;
    return 0;
}

// Each success must be paired with one Leave. While busy_ is above zero Close does not close the
// descriptors, so the copies handed out here stay valid without the lock.
bool TClientWinSocket::Enter(int& fd, int& wake) {
    std::lock_guard guard(lock_);
    if (!connected_ || fd_ < 0)
        return false;
    ++busy_;
    fd = fd_;
    wake = wake_;
    return true;
}

// Lets a failed send or receive tell an error caused by Close's shutdown from a real one.
bool TClientWinSocket::Released() const {
    std::lock_guard guard(lock_);
    return released_;
}

void TClientWinSocket::Leave() {
    std::lock_guard guard(lock_);
    if (--busy_ == 0)
        idle_.notify_all();
}

// A thread that has entered must leave before it calls this, or it would wait for itself. A second
// call finds both descriptors at -1 and returns.
void TClientWinSocket::Close() {
    std::unique_lock guard(lock_);
    if (fd_ < 0 && wake_ < 0)
        return;
    // Cleared before the wait, so that Enter admits no new call while the present ones drain.
    connected_ = false;
    if (busy_ > 0) {
        released_ = true;
        // An eventfd takes writes of eight bytes. Nothing reads the counter back, so it stays
        // signalled for every poll on it until it is closed.
        const uint64_t one = 1;
        // The event counts up; a failed write only means it is already signalled.
        [[maybe_unused]] ssize_t n = ::write(wake_, &one, sizeof one);
        // A send or receive blocked in the system call itself is released by the shutdown.
        if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
        // The wait gives up the lock, which the calls in progress need in order to leave.
        idle_.wait(guard, [this] { return busy_ == 0; });
    }
    // Tested again because the lock was free during the wait: ConnectOne or another Close may have
    // closed the descriptor and set it to -1.
    if (fd_ >= 0)
        ::close(fd_);
    if (wake_ >= 0)
        ::close(wake_);
    fd_ = -1;
    wake_ = -1;
}

// Waits until fd is ready for events; a timeout of 0 sets no limit. osError is written only for
// Failed, so callers supply the error for TimedOut and Released themselves.
TClientWinSocket::TWait TClientWinSocket::WaitReady(int fd, int wake, short events, Integer timeout, int& osError) {
    using Clock = std::chrono::steady_clock;
    // Fixed once, so that hook steps and interrupted polls do not extend it: of 1000 ms, a signal
    // after 400 leaves 600 for the next poll.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout);
    TBlockingCall call;
    const bool hooked = call.HasHook();
    for (;;) {
        int wait = -1;
        if (timeout > 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            // The cast drops fractions, so less than a whole millisecond left counts as expired.
            if (left <= 0)
                return TWait::TimedOut;
            wait = static_cast<int>(left);
        }
        // With a hook the wait goes in steps, the hook between them.
        if (hooked && (wait < 0 || wait > BlockingHookInterval))
            wait = BlockingHookInterval;
        pollfd fds[2] = {{fd, events, 0}, {wake, POLLIN, 0}};
        const int rc = ::poll(fds, 2, wait);
        if (rc < 0) {
            if (errno == EINTR)
                continue;
            osError = errno;
            return TWait::Failed;
        }
        if (rc == 0) {
            // The hook runs only after a step has passed with nothing to report; a ready
            // descriptor returns without it.
            if (hooked && call.Pump()) {
                osError = EINTR;
                return TWait::Failed;
            }
            continue;  // the deadline check above decides
        }
        // Looked at before fd, because Close's shutdown makes fd ready as well and the release has
        // to win.
        if (fds[1].revents != 0)
            return TWait::Released;
        if (fds[0].revents & POLLNVAL) {
            osError = EBADF;
            return TWait::Failed;
        }
        // Errors and hang-ups are reported by the call that follows.
        return TWait::Ready;
    }
}

// Tries one address. On success fd_ is connected and open to Enter; on failure the descriptor is
// closed, fd_ is -1 and osError says why, so Open can go on to the next address.
bool TClientWinSocket::ConnectOne(int wake, const void* address, unsigned addressLength, int& osError) {
    const auto* sa = static_cast<const sockaddr*>(address);
    int fd;
    {
        std::lock_guard guard(lock_);
        // Tested under the same lock that stores fd_: Close either came first and is noticed here,
        // or finds the new descriptor and shuts it down.
        if (released_) {
            osError = ECANCELED;
            return false;
        }
        fd = ::socket(sa->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            osError = errno;
            return false;
        }
        fd_ = fd;
    }
    int err = 0;
    if (::connect(fd, sa, addressLength) != 0) {
        err = errno;
        // An interrupted connect goes on in the background, like one in progress.
        if (err == EINPROGRESS || err == EINTR) {
            err = 0;
            // The timeout of 0 leaves the limit to the system's own connect time-out, which
            // arrives through SO_ERROR.
            switch (WaitReady(fd, wake, POLLOUT, 0, err)) {
                case TWait::Ready: {
                    socklen_t len = sizeof err;
                    // Writable only means that the attempt has ended. SO_ERROR tells how: 0 when
                    // connected, or for example ECONNREFUSED.
                    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0)
                        err = errno;
                    break;
                }
                case TWait::Released: err = ECANCELED; break;
                case TWait::TimedOut: err = ETIMEDOUT; break;
                case TWait::Failed: break;
            }
        }
    }
    std::lock_guard guard(lock_);
    // Close may have come after the wait ended; reporting success then would set connected_ again
    // behind its back.
    if (err == 0 && released_)
        err = ECANCELED;
    // Closed and reset under the lock, so that a waiting Close does not close the same number a
    // second time.
    if (err != 0) {
        ::close(fd);
        fd_ = -1;
        osError = err;
        return false;
    }
    // Connected, the descriptor blocks: a send or receive then waits in its own system call,
    // with the time-outs set on the descriptor, instead of a poll before each one.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (sendTimeout_ > 0) ApplyTimeout(fd, SO_SNDTIMEO, sendTimeout_);
    if (receiveTimeout_ > 0) ApplyTimeout(fd, SO_RCVTIMEO, receiveTimeout_);
    if (noDelay_) ApplyNoDelay(fd, true);
    // Set last, since Enter lets sends and receives in from here on.
    connected_ = true;
    return true;
}

// Drops any earlier connection first, then either returns connected or throws with the socket
// closed.
void TClientWinSocket::Open(const AnsiString& host, const AnsiString& address, Integer port) {
    Close();
    if (port < 1 || port > 65535)
        RaiseSocketError(EADDRNOTAVAIL, "connect");
    int wake;
    {
        std::lock_guard guard(lock_);
        wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (wake_ < 0)
            RaiseSocketError(errno, "socket");
        wake = wake_;
        released_ = false;
        // The open counts as a call in progress from here, so that a Close from another
        // thread waits for it and releases its connect.
        ++busy_;
    }
    bool ok = false;
    int err = 0;
    try {
        const std::vector<TAddress> addresses = Resolve(host, address, port);
        for (const TAddress& a : addresses) {
            ok = ConnectOne(wake, &a.Storage, a.Length, err);
            // Released by Close, or cancelled from the blocking hook: no other address is tried.
            if (ok || err == ECANCELED || err == EINTR)
                break;
        }
    } catch (...) {
        // Leave has to come first: Close waits for busy_ to reach zero, and this open is still
        // counted in it.
        Leave();
        Close();
        throw;
    }
    Leave();
    if (!ok) {
        Close();
        // Carries the error of the last address tried: if the first gives ENETUNREACH and the
        // second ECONNREFUSED, the second is reported.
        RaiseSocketError(err, "connect");
    }
}

// Returns count once everything has been handed to the system, or -1 with osError set, even when
// part of the data has already gone out.
Integer TClientWinSocket::SendAll(int fd, int wake, const Byte* p, Integer count, int& osError) {
    TBlockingCall call;
    // With a hook the wait goes through poll, in steps with the hook between them; without
    // one the send itself waits, up to the descriptor's time-out.
    const bool hooked = call.HasHook();
    // MSG_NOSIGNAL turns a write to a closed connection into EPIPE instead of a SIGPIPE that would
    // end the process.
    const int flags = MSG_NOSIGNAL | (hooked ? MSG_DONTWAIT : 0);
    Integer done = 0;
    while (done < count) {
        const ssize_t n = ::send(fd, p + done, std::size_t(count - done), flags);
        if (n >= 0) {
            // The system may take only a part: 4096 of 10000 bytes leaves 5904 to send from offset
            // 4096.
            done += Integer(n);
            continue;
        }
        const int e = errno;
        if (e == EINTR)
            continue;
        if (e != EAGAIN && e != EWOULDBLOCK) {
            osError = Released() ? ECANCELED : e;
            return -1;
        }
        // On a blocking descriptor EAGAIN means that SO_SNDTIMEO ran out.
        if (!hooked) {
            osError = ETIMEDOUT;
            return -1;
        }
        // The time-out starts anew at each wait, so it limits a single stall and not the whole
        // send.
        switch (WaitReady(fd, wake, POLLOUT, sendTimeout_, osError)) {
            case TWait::Ready: break;
            case TWait::TimedOut: osError = ETIMEDOUT; return -1;
            case TWait::Released: osError = ECANCELED; return -1;
            case TWait::Failed: return -1;
        }
    }
    return done;
}

// Gives 0 when there is nothing to send, no connection, or a Close during the send; -1 with
// osError is a real failure, and the connection is left for the caller to close.
Integer TClientWinSocket::RawSend(const void* buffer, Integer count, int& osError) {
    osError = 0;
    if (count <= 0)
        return 0;
    int fd, wake;
    if (!Enter(fd, wake))
        return 0;
    const Integer sent = SendAll(fd, wake, static_cast<const Byte*>(buffer), count, osError);
    // Tells the next ReceiveBuf that an answer is probably still on its way.
    if (sent > 0)
        replyAwaited_.store(true, std::memory_order_relaxed);
    Leave();
    if (sent < 0 && osError == ECANCELED) {
        osError = 0;
        return 0;
    }
    return sent;
}

// A failure closes the connection before it is raised, a time-out or a cancel from the hook
// included.
Integer TClientWinSocket::SendBuf(const void* buffer, Integer count) {
    int err = 0;
    const Integer sent = RawSend(buffer, count, err);
    if (sent < 0) {
        Close();
        RaiseSocketError(err, "send");
    }
    return sent;
}

// Returns as soon as some bytes are there, possibly fewer than count. 0 means that the peer ended
// the stream, the socket is or was being closed, or count was not positive; other failures close
// the connection and throw.
Integer TClientWinSocket::ReceiveBuf(void* buffer, Integer count) {
    if (count <= 0)
        return 0;
    int fd, wake;
    if (!Enter(fd, wake))
        return 0;
    // Negative stands for no result yet; 0 is a valid outcome and ends the loop.
    Integer got = -1;
    int err = 0;
    TBlockingCall call;
    const bool hooked = call.HasHook();
    // Right after a request its answer is seldom there yet: with a hook, waiting first spares
    // the read that would only say so. Without one the receive itself waits, up to the
    // descriptor's time-out.
    bool waitFirst = replyAwaited_.exchange(false, std::memory_order_relaxed) && hooked;
    while (got < 0) {
        if (!waitFirst) {
            const ssize_t n = ::recv(fd, buffer, std::size_t(count), hooked ? MSG_DONTWAIT : 0);
            if (n >= 0) {
                got = Integer(n);
                break;
            }
            const int e = errno;
            if (e == EINTR)
                continue;
            if (e != EAGAIN && e != EWOULDBLOCK) {
                if (Released())
                    got = 0;
                else
                    err = e;
                break;
            }
            if (!hooked) {
                err = ETIMEDOUT;
                break;
            }
        }
        waitFirst = false;
        const TWait w = WaitReady(fd, wake, POLLIN, receiveTimeout_, err);
        // Ready sends the loop back to recv, which reports data, end of stream or a pending error;
        // if it finds nothing after all, a new wait begins.
        if (w == TWait::Ready)
            continue;
        if (w == TWait::Released)
            got = 0;
        else if (w == TWait::TimedOut)
            err = ETIMEDOUT;
        break;
    }
    // Comes before Close, which would otherwise wait for this very call.
    Leave();
    if (got < 0) {
        Close();
        RaiseSocketError(err, "recv");
    }
    return got;
}
