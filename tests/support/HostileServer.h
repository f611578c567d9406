#pragma once
// A misbehaving peer for the direct client: a loopback TCP server that plays a script on its
// own thread. A script is a list of steps (accept, read the client's next packet, send bytes,
// drip them one at a time, close, relay to a real server until armed, stay silent, redirect
// to itself); a Forever step makes the steps after it repeat until the client goes away or
// the server is destroyed. Every wait of the script thread is cut into short polls that also
// watch the stop flag, so destroying the server always ends the thread.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class THostileServer {
public:
    using TBytes = std::vector<uint8_t>;

    struct TStep {
        enum class TKind {
            Accept,        // take the next connection (the previous one is closed)
            ReadPacket,    // wait for one whole TNS packet from the client
            Send,          // Bytes at once
            Drip,          // Bytes one by one, Milliseconds apart
            Pause,         // Milliseconds of nothing
            Close,         // an orderly close of the client's connection
            Silent,        // read and drop whatever the client sends, answer nothing
            Forever,       // the steps after this one repeat
            Relay,         // relay to a server on Port until Arm (or the client's Count-th packet), then end at
                           // the client's next packet
            PassReply,     // relay Count bytes of the real server's answer to the client
            PassPacket,    // relay one whole packet of the real server's answer to the client
            RedirectSelf,  // a REDIRECT packet naming this server's own address, or the RedirectTarget
            Hold,          // read nothing from the client until Release
        };
        TKind Kind;
        TBytes Bytes;
        int Milliseconds = 0;
        std::size_t Count = 0;
        uint16_t Port = 0;
        bool Forward = true;  // Relay: whether the client's packet that ends it is passed on
    };

    static TStep Accept() { return {TStep::TKind::Accept, {}}; }
    static TStep ReadPacket() { return {TStep::TKind::ReadPacket, {}}; }
    static TStep Send(TBytes bytes) { return {TStep::TKind::Send, std::move(bytes)}; }
    static TStep Drip(TBytes bytes, int milliseconds) { return {TStep::TKind::Drip, std::move(bytes), milliseconds}; }
    static TStep Pause(int milliseconds) { return {TStep::TKind::Pause, {}, milliseconds}; }
    static TStep Close() { return {TStep::TKind::Close, {}}; }
    static TStep Silent() { return {TStep::TKind::Silent, {}}; }
    static TStep Forever() { return {TStep::TKind::Forever, {}}; }
    static TStep Relay(uint16_t port, bool forward) {
        TStep s{TStep::TKind::Relay, {}};
        s.Port = port;
        s.Forward = forward;
        return s;
    }
    // A relay that ends at the client's packet-th packet (counting from 1, the CONNECT
    // included) instead of waiting for Arm: a point inside one call of the client, such as
    // the second logon step.
    static TStep RelayUntilPacket(uint16_t port, std::size_t packet, bool forward) {
        TStep s = Relay(port, forward);
        s.Count = packet;
        return s;
    }
    static TStep PassReply(std::size_t count) {
        TStep s{TStep::TKind::PassReply, {}};
        s.Count = count;
        return s;
    }
    static TStep PassPacket() { return {TStep::TKind::PassPacket, {}}; }
    static TStep RedirectSelf() { return {TStep::TKind::RedirectSelf, {}}; }
    static TStep Hold() { return {TStep::TKind::Hold, {}}; }

    // TNS packets as a server sends them.
    static TBytes Packet(uint8_t type, const TBytes& body, int length = -1);
    static TBytes Data(const TBytes& payload);
    static TBytes Marker(uint8_t kind);
    // An ACCEPT whose body announces sdu.
    static TBytes AcceptPacket(int sdu);
    static TBytes Join(std::initializer_list<TBytes> parts);

    explicit THostileServer(std::vector<TStep> script);
    ~THostileServer();
    THostileServer(const THostileServer&) = delete;
    THostileServer& operator=(const THostileServer&) = delete;

    uint16_t Port() const { return port_; }
    std::string ConnectText() const { return "127.0.0.1:" + std::to_string(port_) + ":ORCL"; }

    // Ends the script: the client's connection is closed and the thread ends.
    void Stop() {
        {
            std::lock_guard<std::mutex> guard(lock_);
            stop_ = true;
        }
        changed_.notify_all();
    }
    // A Relay step ends at the client's next packet after this.
    void Arm() { armed_ = true; }
    // A Hold step, now or later, goes on to the next step.
    void Release() { Signal(released_); }
    // The port RedirectSelf steps name from now on instead of this server's own: two servers
    // that name each other send the client back and forth.
    void SetRedirectTarget(uint16_t port) { redirectTarget_ = port; }
    // Waits until the script has passed an armed Relay step; false after timeoutMs.
    bool WaitTriggered(int timeoutMs);
    // Bytes the script has sent to the client so far.
    std::size_t BytesSent() const { return sent_; }
    // The first RecordLimit bytes the script has sent to the client, in order.
    TBytes Recorded() const;
    static constexpr std::size_t RecordLimit = 1 << 20;
    // Connections accepted so far.
    int Accepted() const { return accepted_; }
    // Waits until the script has ended (the client went away or a step failed).
    bool WaitFinished(int timeoutMs);

private:
    void Run();
    bool RunStep(const TStep& step);
    bool AcceptNext();
    bool ReadPacketFromClient();
    bool SendToClient(const uint8_t* bytes, std::size_t count);
    bool RelayUntilArmed(const TStep& step);
    bool PassReplyBytes(std::size_t count);
    bool PassReplyPacket();
    bool DrainUntilClosed();
    // The script's own delay (a slow or pausing peer), cut short by Stop: false when stopped.
    bool PauseFor(int Milliseconds);
    // Waits until fd is readable: true when it is, false when the server stops.
    bool WaitReadable(int fd);
    void CloseClient();
    void Signal(bool& flag);

    std::vector<TStep> script_;
    int listener_ = -1;
    uint16_t port_ = 0;
    int client_ = -1;
    int upstream_ = -1;
    TBytes pending_;  // bytes of the client's stream read ahead of a packet boundary
    std::atomic<bool> stop_{false};
    std::atomic<bool> armed_{false};
    std::atomic<std::size_t> sent_{0};
    std::atomic<int> accepted_{0};
    std::atomic<uint16_t> redirectTarget_{0};
    std::size_t relayed_ = 0;  // packets of the client the relay has seen
    mutable std::mutex lock_;
    std::condition_variable changed_;
    TBytes recorded_;
    bool triggered_ = false;
    bool released_ = false;
    bool finished_ = false;
    std::thread thread_;
};
