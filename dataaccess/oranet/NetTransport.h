#pragma once
// The byte transport under the TNS packet layer. The packet code reaches the network only
// through this interface, so the socket implementation and the in-memory transports of the
// tests are interchangeable.

#include "platform/rtl/Types.h"

class TNetTransport {
public:
    virtual ~TNetTransport() = default;

    // A plain blocking connect to a host name or dotted address.
    virtual void ConnectTo(const AnsiString& host, Integer port) = 0;
    // Connects (with a bounded wait when connectTimeout is not 0) and applies the send and
    // receive time-out in milliseconds when ioTimeout is not 0.
    virtual void Open(const AnsiString& host, Integer port, Integer ioTimeout, Integer connectTimeout) = 0;
    virtual void Close() = 0;
    // Sets the send and receive time-outs back to none and drops the deadline: once a session
    // stands, a slow call must not fail because the connect was bounded.
    virtual void ClearTimeouts() = 0;
    // Every later send and receive must end within milliseconds from now, however the peer
    // spreads its bytes: each wait gets the time that remains, and once none remains the
    // transport closes and raises the time-out (10060). 0 or less drops the deadline.
    virtual void SetDeadline(Integer milliseconds) = 0;
    virtual bool Connected() const = 0;
    // Sends the whole buffer; answers the count sent.
    virtual Integer Send(const Byte* buffer, Integer count) = 0;
    // One send attempt: 0 when not connected, -1 when the send would block; any other
    // failure closes the connection and raises.
    virtual Integer SendRaw(const Byte* buffer, Integer count) = 0;
    // Fills count bytes at buffer + offset, looping over partial receives; answers count,
    // or -1 as soon as a receive fails or the peer has closed the connection.
    virtual Integer ReceiveExact(Byte* buffer, Integer offset, Integer count) = 0;

    Integer Receive(Byte* buffer, Integer count) { return ReceiveExact(buffer, 0, count); }
};
