#pragma once
// The byte transport of the direct client over a blocking TCP client socket, and the thread
// that bounds a connect in time.
//
// A bounded connect runs the blocking connect on a short-lived TNetConnectThread while the
// calling thread sleeps in steps of 100 ms and looks whether the thread has finished. When
// the time is up, the caller closes the socket, which releases the connect in the thread,
// waits for the thread and raises the socket error "(10060)". The wait is a blocking call of
// the calling thread: with a blocking hook (WinSocket.h) the hook runs between the looks, and
// a cancel from it ends the connect in the same way with "(10004)". The connect thread is the
// only other thread that touches the socket, and only during that wait.

#include "dataaccess/oranet/NetTransport.h"

#include "platform/net/WinSocket.h"
#include "platform/rtl/Threads.h"
#include "platform/rtl/Types.h"

#include <array>
#include <chrono>
#include <memory>

// Milliseconds between two looks of the connect time-out's wait at the connect thread.
constexpr Integer NetConnectPollInterval = 100;

class TNetSocketTransport : public TNetTransport {
public:
    TNetSocketTransport();
    ~TNetSocketTransport() override;

    // A dotted IPv4 address is connected to as it is; anything else is a host name resolved
    // by the system. Raises ESocketError on failure.
    void ConnectTo(const AnsiString& host, Integer port) override;
    // connectTimeout > 0: ConnectWithTimeout, else ConnectTo (a negative time-out bounds
    // nothing, like 0). ioTimeout > 0 then becomes the send and the receive time-out in
    // milliseconds; otherwise the socket's time-outs are left as they are.
    void Open(const AnsiString& host, Integer port, Integer ioTimeout, Integer connectTimeout) override;
    void Close() override;
    void ClearTimeouts() override;
    void SetDeadline(Integer milliseconds) override;
    bool Connected() const override;
    // Sends the whole buffer and answers count; 0 when not connected. A failure or an
    // expired send time-out closes the socket and raises ESocketError ("send").
    Integer Send(const Byte* buffer, Integer count) override;
    // 0 when not connected; -1 when the send would block (the socket stays open), or when
    // it failed without a code (the socket is closed); any other failure closes the socket
    // and raises ESocketError ("send").
    Integer SendRaw(const Byte* buffer, Integer count) override;
    // Answers count once count bytes stand at buffer + offset; -1 as soon as a receive
    // delivers nothing (the peer closed, or the socket is closed). A failing receive, or
    // one whose time-out expired (10060), raises ESocketError ("recv") and closes the socket.
    // A receive takes whatever has arrived, up to a buffer's worth, and later calls are
    // served from it first: a packet's header and body cost one receive between them.
    Integer ReceiveExact(Byte* buffer, Integer offset, Integer count) override;

    // Connects on a TNetConnectThread and waits for it in steps of NetConnectPollInterval.
    // Raises ESocketError "(10060)" (code 10060) when the thread has not finished within
    // timeout milliseconds, the thread's socket error when the connect failed, and whatever
    // else escaped the thread.
    void ConnectWithTimeout(const AnsiString& host, Integer port, Integer timeout);

    TClientWinSocket& Socket() { return *socket_; }

private:
    // Bytes received and not yet asked for; a new connection starts without them. Only the
    // reading thread and the connect touch them.
    void DropInput() { inputStart_ = inputEnd_ = 0; }
    // Milliseconds left before the deadline (at least 1), or 0 when there is none; raises the
    // time-out and closes once it has passed.
    Integer TimeLeft();

    std::unique_ptr<TClientWinSocket> socket_;
    std::array<Byte, 8192> input_{};
    Integer inputStart_ = 0;
    Integer inputEnd_ = 0;
    bool hasDeadline_ = false;
    std::chrono::steady_clock::time_point deadline_{};
};

// Runs ConnectTo of a transport. A socket error, or any other failure of the run-time
// library's exception family, is kept as ErrorText; anything else escapes Execute and is
// kept by the thread as its FatalException. Execute ends by setting the thread's terminated
// flag, which the waiting caller watches.
class TNetConnectThread : public TThread {
    QV_CLASS(TNetConnectThread, TThread)

    // Created suspended; Start runs it.
    TNetConnectThread(TNetTransport* transport, AnsiString host, Integer port);

    TNetTransport* Transport() const { return transport_; }
    const AnsiString& Host() const { return host_; }
    Integer Port() const { return port_; }
    // Empty unless the connect failed. Read it only after the thread has ended (WaitFor).
    const AnsiString& ErrorText() const { return errorText_; }
    // The Windows socket code of the failure when it was a socket error, else 0.
    Integer ErrorCode() const { return errorCode_; }

protected:
    void Execute() override;

private:
    TNetTransport* transport_;
    AnsiString host_;
    Integer port_;
    AnsiString errorText_;
    Integer errorCode_ = 0;
};
