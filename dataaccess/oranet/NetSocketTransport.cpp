#include "dataaccess/oranet/NetSocketTransport.h"

#include "platform/rtl/CodePage.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>

// ---------------------------------------------------------------------------------------
// TNetConnectThread

TNetConnectThread::TNetConnectThread(TNetTransport* transport, AnsiString host, Integer port)
    : TThread(true), transport_(transport), host_(std::move(host)), port_(port) {}

void TNetConnectThread::Execute() {
    try {
        transport_->ConnectTo(host_, port_);
    } catch (const ESocketError& e) {
        errorText_ = StringToAnsi(e.Message());
        errorCode_ = e.ErrorCode();
        // A failure must never read as success, even with an empty text.
        if (errorText_.empty())
            errorText_ = "(" + std::to_string(e.ErrorCode()) + ")";
    } catch (const Exception& e) {
        errorText_ = StringToAnsi(e.Message());
        if (errorText_.empty())
            errorText_ = StringToAnsi(e.ClassName());
    }
    Terminate();
}

// ---------------------------------------------------------------------------------------
// TNetSocketTransport

TNetSocketTransport::TNetSocketTransport() : socket_(std::make_unique<TClientWinSocket>()) {}

TNetSocketTransport::~TNetSocketTransport() = default;

void TNetSocketTransport::ConnectTo(const AnsiString& host, Integer port) {
    DropInput();
    in_addr ip{};
    if (host.find('\0') == AnsiString::npos && inet_pton(AF_INET, host.c_str(), &ip) == 1)
        socket_->Open(AnsiString(), host, port);
    else
        socket_->Open(host, AnsiString(), port);
}

void TNetSocketTransport::ConnectWithTimeout(const AnsiString& host, Integer port, Integer timeout) {
    auto* thread = new TNetConnectThread(this, host, port);
    auto freeThread = Finally([thread] { thread->Free(); });
    thread->Start();
    auto ended = [thread] { return thread->Terminated() || thread->Finished(); };

    // The wait is a blocking call of this thread: its hook runs between the looks.
    TBlockingCall call;
    const Integer step =
        call.HasHook() ? std::min(NetConnectPollInterval, BlockingHookInterval) : NetConnectPollInterval;
    bool cancelled = false;
    Integer remaining = timeout;
    while (remaining > step) {
        Sleep(static_cast<Cardinal>(step));
        remaining -= step;
        if (ended()) {
            remaining = 0;
            break;
        }
        if (call.HasHook() && call.Pump()) {
            cancelled = true;
            break;
        }
    }
    if (remaining > 0 && !cancelled)
        Sleep(static_cast<Cardinal>(remaining));

    // A cancelled connect fails even when it has just come through.
    if (cancelled || !ended()) {
        thread->Terminate();
        // Releases the connect the thread is blocked in; the thread is waited for before the
        // error leaves, so nothing touches the socket afterwards.
        socket_->Close();
        thread->WaitFor();
        const Integer code = cancelled ? WSAEINTR : WSAETIMEDOUT;
        throw ESocketError(u"(" + AnsiToString(std::to_string(code)) + u")", code);
    }
    thread->WaitFor();
    // A failure outside the run-time library's exceptions would otherwise leave the
    // transport unconnected while the open reports success.
    if (std::exception_ptr fatal = thread->FatalException()) {
        socket_->Close();
        std::rethrow_exception(fatal);
    }
    if (!thread->ErrorText().empty()) {
        socket_->Close();
        throw ESocketError(AnsiToString(thread->ErrorText()), thread->ErrorCode());
    }
}

void TNetSocketTransport::Open(const AnsiString& host, Integer port, Integer ioTimeout, Integer connectTimeout) {
    if (connectTimeout > 0)
        ConnectWithTimeout(host, port, connectTimeout);
    else
        ConnectTo(host, port);
    // A request or reply goes as whole packets and then waits for the other side: held back
    // by the kernel, the last packet of a request longer than one would wait for the server
    // to acknowledge the first, which it delays (tens of milliseconds) as it has nothing to
    // answer yet.
    socket_->SetSockOpt(IPPROTO_TCP_WIN, TCP_NODELAY_WIN, 1);
    if (ioTimeout > 0) {
        socket_->SetSockOpt(SOL_SOCKET_WIN, SO_SNDTIMEO_WIN, ioTimeout);
        socket_->SetSockOpt(SOL_SOCKET_WIN, SO_RCVTIMEO_WIN, ioTimeout);
    }
}

void TNetSocketTransport::Close() { socket_->Close(); }

void TNetSocketTransport::ClearTimeouts() {
    hasDeadline_ = false;
    socket_->SetSockOpt(SOL_SOCKET_WIN, SO_SNDTIMEO_WIN, 0);
    socket_->SetSockOpt(SOL_SOCKET_WIN, SO_RCVTIMEO_WIN, 0);
}

void TNetSocketTransport::SetDeadline(Integer milliseconds) {
    hasDeadline_ = milliseconds > 0;
    deadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
}

Integer TNetSocketTransport::TimeLeft() {
    if (!hasDeadline_)
        return 0;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now()).count();
    if (left <= 0) {
        socket_->Close();
        throw ESocketError(u"(" + AnsiToString(std::to_string(WSAETIMEDOUT)) + u")", WSAETIMEDOUT);
    }
    return Integer(std::min<long long>(left, 0x7FFFFFFF));
}

bool TNetSocketTransport::Connected() const { return socket_->Connected(); }

Integer TNetSocketTransport::Send(const Byte* buffer, Integer count) {
    if (const Integer left = TimeLeft())
        socket_->SetSendTimeout(left);
    return socket_->SendBuf(buffer, count);
}

Integer TNetSocketTransport::SendRaw(const Byte* buffer, Integer count) {
    if (!socket_->Connected())
        return 0;
    int osError = 0;
    const Integer sent = socket_->RawSend(buffer, count, osError);
    if (sent >= 0)
        return sent;
    const Integer code = SocketErrorFromErrno(osError);
    if (code == WSAEWOULDBLOCK)
        return -1;
    socket_->Close();
    if (code == 0)
        return -1;
    RaiseSocketError(osError, "send");
}

Integer TNetSocketTransport::ReceiveExact(Byte* buffer, Integer offset, Integer count) {
    if (count == 0)
        return 0;
    if (count < 0 || offset < 0)
        return -1;
    // Close may come from another thread; what was received before it is not served after.
    if (inputStart_ < inputEnd_ && !socket_->Connected()) {
        DropInput();
        return -1;
    }
    Integer done = 0;
    while (done < count) {
        if (inputStart_ < inputEnd_) {
            const Integer n = std::min(count - done, inputEnd_ - inputStart_);
            std::memcpy(buffer + offset + done, input_.data() + inputStart_, std::size_t(n));
            inputStart_ += n;
            done += n;
            continue;
        }
        // Each wait gets only what remains of the deadline, so a peer that sends one byte at
        // a time cannot stretch it.
        if (const Integer left = TimeLeft())
            socket_->SetReceiveTimeout(left);
        const Integer capacity = Integer(input_.size());
        // What does not fit the buffer goes straight to the caller.
        const bool direct = count - done >= capacity;
        const Integer got = direct ? socket_->ReceiveBuf(buffer + offset + done, count - done)
                                   : socket_->ReceiveBuf(input_.data(), capacity);
        if (got <= 0)
            return -1;
        if (direct) {
            done += got;
        } else {
            inputStart_ = 0;
            inputEnd_ = got;
        }
    }
    return count;
}
