#pragma once
// The host's blocking TCP client socket and its exception.
//
// Callers above the platform judge socket failures by the Windows socket code written in the
// exception's text (10060 timed out, 10061 refused, 10054 reset, ...), so every failure of
// the operating system is reported with that code, the system's own text for it and the name
// of the call that failed: "Windows socket error: <text> (<code>), on API '<call>'". The
// errno behind it stays available as OSError().
//
// Every operation blocks, but none is stuck for good: the descriptor is non-blocking inside
// and each wait also watches a wake-up event, so that Close from another thread releases a
// connect, send or receive that is waiting, and the send and receive time-outs bound each
// wait. Close waits until the releasing thread has left the descriptor before closing it, so
// a descriptor number is never reused under a thread that still uses it. Sends never raise
// SIGPIPE: a peer that went away is an error of the send.

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Types.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string_view>

// Windows socket error codes, with their Windows values.
constexpr Integer WSAEINTR = 10004;
constexpr Integer WSAEBADF = 10009;
constexpr Integer WSAEACCES = 10013;
constexpr Integer WSAEFAULT = 10014;
constexpr Integer WSAEINVAL = 10022;
constexpr Integer WSAEMFILE = 10024;
constexpr Integer WSAEWOULDBLOCK = 10035;
constexpr Integer WSAEINPROGRESS = 10036;
constexpr Integer WSAEALREADY = 10037;
constexpr Integer WSAENOTSOCK = 10038;
constexpr Integer WSAEMSGSIZE = 10040;
constexpr Integer WSAEPROTONOSUPPORT = 10043;
constexpr Integer WSAEAFNOSUPPORT = 10047;
constexpr Integer WSAEADDRINUSE = 10048;
constexpr Integer WSAEADDRNOTAVAIL = 10049;
constexpr Integer WSAENETDOWN = 10050;
constexpr Integer WSAENETUNREACH = 10051;
constexpr Integer WSAENETRESET = 10052;
constexpr Integer WSAECONNABORTED = 10053;
constexpr Integer WSAECONNRESET = 10054;
constexpr Integer WSAENOBUFS = 10055;
constexpr Integer WSAEISCONN = 10056;
constexpr Integer WSAENOTCONN = 10057;
constexpr Integer WSAESHUTDOWN = 10058;
constexpr Integer WSAETIMEDOUT = 10060;
constexpr Integer WSAECONNREFUSED = 10061;
constexpr Integer WSAEHOSTDOWN = 10064;
constexpr Integer WSAEHOSTUNREACH = 10065;
constexpr Integer WSAHOST_NOT_FOUND = 11001;
constexpr Integer WSATRY_AGAIN = 11002;
constexpr Integer WSANO_RECOVERY = 11003;
constexpr Integer WSANO_DATA = 11004;

// Socket options of the socket level, with their Windows values.
constexpr Integer SOL_SOCKET_WIN = 0xFFFF;
constexpr Integer SO_SNDTIMEO_WIN = 0x1005;
constexpr Integer SO_RCVTIMEO_WIN = 0x1006;
// The TCP level's option that sends each write at once instead of holding a small one back
// until the peer acknowledges what went before.
constexpr Integer IPPROTO_TCP_WIN = 6;
constexpr Integer TCP_NODELAY_WIN = 0x0001;

// The Windows socket code for an errno value; a value without a Windows counterpart is
// answered unchanged. EPIPE is a connection the peer reset.
Integer SocketErrorFromErrno(int errnoValue);
// The Windows socket code for a name-resolution failure (a getaddrinfo result); EAI_SYSTEM
// takes the code of errnoValue.
Integer SocketErrorFromResolver(int resolverError, int errnoValue);

// The host's socket error. ErrorCode() is the Windows socket code (0 when the failure has
// none), OSError() the errno or resolver code behind it (0 when none).
class ESocketError : public Exception {
public:
    explicit ESocketError(String message, Integer errorCode = 0, int osError = 0)
        : Exception(std::move(message)), errorCode_(errorCode), osError_(osError) {}
    Integer ErrorCode() const { return errorCode_; }
    int OSError() const { return osError_; }
    String ClassName() const override { return u"ESocketError"; }

private:
    Integer errorCode_;
    int osError_;
};

// "Windows socket error: <text> (<code>), on API '<api>'".
String SocketErrorMessage(const String& text, Integer code, std::string_view api);
// The socket error of an errno value: its Windows code and the system's text.
ESocketError SocketErrorFromOS(int errnoValue, std::string_view api);
[[noreturn]] void RaiseSocketError(int errnoValue, std::string_view api);

// ---- The blocking hook: a thread that waits in a blocking call (a connect, send or receive
// of a socket, or a wait written above them with TBlockingCall) may keep its user interface
// alive and let the user cancel the call. The hook belongs to the thread that sets it.

// Milliseconds between two calls of the hook while a blocking call waits.
constexpr Integer BlockingHookInterval = 50;

using TBlockingHook = std::function<void()>;
// Sets the calling thread's hook and answers the previous one; an empty hook waits without
// calling anything. The hook may pump the thread's messages; it must not close a socket that
// the waiting call uses, which WSACancelBlockingCall does in its place.
TBlockingHook WSASetBlockingHook(TBlockingHook Hook);
// Whether a blocking call of the calling thread is in progress (true inside its hook).
bool WSAIsBlocking();
// Ends the blocking call in progress on the calling thread, as soon as its hook returns, with
// WSAEINTR (the socket is closed, as after any failure); answers 0, or WSAEINVAL when no
// blocking call is in progress.
Integer WSACancelBlockingCall();

// Marks a blocking call of the calling thread for its lifetime; nested marks are one call.
class TBlockingCall {
public:
    TBlockingCall();
    ~TBlockingCall();
    TBlockingCall(const TBlockingCall&) = delete;
    TBlockingCall& operator=(const TBlockingCall&) = delete;
    // Whether the thread has a hook: the call then waits in steps of BlockingHookInterval.
    bool HasHook() const;
    // Runs the hook; true when the call was cancelled (once: the cancel is then taken).
    bool Pump();
};

// A blocking TCP client socket. It has no descriptor until Open; Close and the destructor
// release it. One thread at a time sends and receives; any thread may Close.
class TClientWinSocket {
public:
    TClientWinSocket();
    ~TClientWinSocket();
    TClientWinSocket(const TClientWinSocket&) = delete;
    TClientWinSocket& operator=(const TClientWinSocket&) = delete;

    // Connects to port on host (a name to resolve, each of its addresses tried in turn) or,
    // when host is empty, on address (a dotted IPv4 address). A connection still open is
    // closed first. Raises ESocketError: the resolver's code for a name that does not
    // resolve, WSAEADDRNOTAVAIL for a malformed address or a port outside 1..65535,
    // WSAEINTR when Close released the connect from another thread, else the connect's own
    // failure (the last address's). The socket is closed after any failure.
    void Open(const AnsiString& host, const AnsiString& address, Integer port);
    // Releases a connect, send or receive waiting in another thread, waits until it has let
    // go, and closes the descriptor. Does nothing on a closed socket.
    void Close();
    bool Connected() const;
    // The descriptor, -1 while closed.
    int SocketHandle() const;

    // Milliseconds one send or receive may wait for the peer; 0 waits as long as it takes.
    // Negative values count as 0. They stay set across Open and Close.
    Integer SendTimeout() const { return sendTimeout_.load(); }
    void SetSendTimeout(Integer milliseconds);
    Integer ReceiveTimeout() const { return receiveTimeout_.load(); }
    void SetReceiveTimeout(Integer milliseconds);
    // Whether every write goes out at once (TCP_NODELAY). It stays set across Open and Close.
    bool NoDelay() const { return noDelay_.load(); }
    void SetNoDelay(bool on);
    // The Windows form of the options above (SOL_SOCKET_WIN with SO_SNDTIMEO_WIN or
    // SO_RCVTIMEO_WIN, IPPROTO_TCP_WIN with TCP_NODELAY_WIN); answers 0, or WSAEINVAL
    // (SOCKET_ERROR's cause) for any other option.
    Integer SetSockOpt(Integer level, Integer option, Integer value);

    // Sends all count bytes, waiting while the peer is slow; answers count, or 0 when the
    // socket is not connected (also when Close released the wait). A failure or a time-out
    // (WSAETIMEDOUT) closes the socket and raises ESocketError with the API name "send".
    Integer SendBuf(const void* buffer, Integer count);
    // One receive: waits until at least one byte has arrived and answers how many were
    // taken (at most count); 0 when the peer has closed the connection or the socket is not
    // connected. A failure or a time-out closes the socket and raises ESocketError with the
    // API name "recv".
    Integer ReceiveBuf(void* buffer, Integer count);
    // One send attempt that raises nothing: answers the count sent, 0 when not connected, or
    // -1 with the errno in osError (ETIMEDOUT when the send time-out expired). The caller
    // decides what a failure means; the socket stays as it is.
    Integer RawSend(const void* buffer, Integer count, int& osError);

private:
    enum class TWait { Ready, TimedOut, Released, Failed };
    // Waits until the descriptor is ready for events, the wake-up event fires or timeout
    // (milliseconds, 0 for none) passes. Failed leaves the errno in osError.
    static TWait WaitReady(int fd, int wake, short events, Integer timeout, int& osError);
    // Marks the start and end of a system call on the descriptor; Enter answers false when
    // the socket is not connected.
    bool Enter(int& fd, int& wake);
    void Leave();
    // Whether Close released the calls in progress: their failures are its doing.
    bool Released() const;
    // Sends all bytes under the caller's Enter: count, or -1 with the errno (ECANCELED when
    // Close released the wait).
    Integer SendAll(int fd, int wake, const Byte* p, Integer count, int& osError);
    // One connect attempt under the caller's Enter; true when the socket stands.
    bool ConnectOne(int wake, const void* address, unsigned addressLength, int& osError);

    mutable std::mutex lock_;
    std::condition_variable idle_;
    int fd_ = -1;
    int wake_ = -1;          // eventfd that Close writes to release a waiting call
    bool connected_ = false;
    bool released_ = false;  // Close was called while a call was using the descriptor
    Integer busy_ = 0;       // system calls in progress on the descriptor
    std::atomic<Integer> sendTimeout_ = 0;
    std::atomic<Integer> receiveTimeout_ = 0;
    std::atomic<bool> noDelay_ = false;
    // Set by a send: the next receive waits before it reads (when it waits through poll).
    std::atomic<bool> replyAwaited_ = false;
};
