#pragma once
// An in-memory transport for the packet-layer tests: it feeds scripted server bytes and
// records every packet the client sends and every open and close.

#include "dataaccess/oranet/NetTransport.h"
#include "dataaccess/oranet/TNSConnection.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <utility>
#include <string>
#include <vector>

class TMemoryTransport : public TNetTransport {
public:
    struct TOpen {
        AnsiString Host;
        Integer Port;
        Integer IoTimeout;
        Integer ConnectTimeout;
    };

    std::vector<TOpen> Opens;
    std::vector<TBytes> Sent;     // one entry per Send or SendRaw call
    std::vector<bool> SentRaw;    // whether that entry went through SendRaw
    TBytes Incoming;
    std::size_t IncomingPos = 0;
    Integer Closes = 0;
    Integer TimeoutClears = 0;
    std::vector<Integer> Deadlines;  // every SetDeadline, in order
    // Read by a break from another thread while the test closes the transport under it.
    std::atomic<bool> IsConnected{false};
    // Most bytes one ReceiveExact call hands over (0: all asked), to exercise partial receives.
    Integer ReceiveStep = 0;
    // Count Send answers instead of the real one, once (to test short sends).
    Integer ShortSend = -1;
    // Run once a Send's bytes are out: what another thread does while the caller is still
    // between its request and its receive.
    std::function<void()> AfterSend;
    // Run once, as the client first waits for the server's bytes: what another thread does while
    // the call waits for its answer.
    std::function<void()> BeforeReceive;
    // SendRaw calls so far, readable from any thread.
    std::atomic<Integer> RawSends{0};

    void Feed(const TBytes& bytes) { Incoming.insert(Incoming.end(), bytes.begin(), bytes.end()); }

    void ConnectTo(const AnsiString& host, Integer port) override { Open(host, port, 0, 0); }
    void Open(const AnsiString& host, Integer port, Integer ioTimeout, Integer connectTimeout) override {
        Opens.push_back({host, port, ioTimeout, connectTimeout});
        IsConnected = true;
    }
    void Close() override {
        ++Closes;
        IsConnected = false;
    }
    void ClearTimeouts() override { ++TimeoutClears; }
    void SetDeadline(Integer milliseconds) override { Deadlines.push_back(milliseconds); }
    bool Connected() const override { return IsConnected; }
    Integer Send(const Byte* buffer, Integer count) override {
        if (!IsConnected)
            return 0;
        Sent.emplace_back(buffer, buffer + count);
        SentRaw.push_back(false);
        if (AfterSend)
            std::exchange(AfterSend, nullptr)();
        if (ShortSend >= 0) {
            Integer r = ShortSend;
            ShortSend = -1;
            return r;
        }
        return count;
    }
    Integer SendRaw(const Byte* buffer, Integer count) override {
        if (!IsConnected)
            return 0;
        Sent.emplace_back(buffer, buffer + count);
        SentRaw.push_back(true);
        ++RawSends;
        return count;
    }
    Integer ReceiveExact(Byte* buffer, Integer offset, Integer count) override {
        if (BeforeReceive)
            std::exchange(BeforeReceive, nullptr)();
        if (!IsConnected)
            return -1;
        std::size_t left = Incoming.size() - IncomingPos;
        std::size_t n = std::size_t(count);
        if (ReceiveStep > 0)
            n = std::min(n, std::size_t(ReceiveStep));
        if (left == 0)
            return -1;
        n = std::min(n, left);
        std::memcpy(buffer + offset, Incoming.data() + IncomingPos, n);
        IncomingPos += n;
        return Integer(n);
    }
};

// Packets as a server sends them.
inline TBytes TnsPacket(Byte type, const TBytes& body, Integer length = -1) {
    Integer len = length >= 0 ? length : Integer(8 + body.size());
    TBytes p = {Byte(len >> 8), Byte(len & 0xFF), 0, 0, type, 0, 0, 0};
    p.insert(p.end(), body.begin(), body.end());
    return p;
}

inline TBytes TnsData(const TBytes& payload, Word dataFlags = 0) {
    TBytes body = {Byte(dataFlags >> 8), Byte(dataFlags & 0xFF)};
    body.insert(body.end(), payload.begin(), payload.end());
    return TnsPacket(TNS_DATA, body);
}

inline TBytes TnsMarker(Byte kind, Byte type = 1) { return TnsPacket(TNS_MARKER, {type, 0, kind}); }

inline TBytes TnsText(const std::string& s) { return TBytes(s.begin(), s.end()); }

// A connection over a memory transport, already past the CONNECT exchange.
struct TConnectedFixture {
    TMemoryTransport* T;
    std::unique_ptr<TTNSConnection> C;

    TConnectedFixture() {
        auto t = std::make_unique<TMemoryTransport>();
        T = t.get();
        C = std::make_unique<TTNSConnection>(std::move(t));
        T->Feed(TnsPacket(TNS_ACCEPT, {1, 0x34, 0, 0}));
        C->Connect("db", 1521, 0, "orcl");
        T->Sent.clear();
        T->SentRaw.clear();
    }
    // The payloads of the DATA packets sent so far, concatenated.
    TBytes SentPayload() const {
        TBytes out;
        for (const TBytes& p : T->Sent)
            if (p.size() >= 10 && p[4] == TNS_DATA)
                out.insert(out.end(), p.begin() + 10, p.end());
        return out;
    }
    TBytes Flushed() {
        C->FlushData(0);
        TBytes out = SentPayload();
        T->Sent.clear();
        T->SentRaw.clear();
        return out;
    }
};
