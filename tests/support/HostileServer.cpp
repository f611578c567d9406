/*
 * Plays a script of steps against one loopback client at a time, on a thread the constructor
 * starts. Run takes the steps in order and hands them to RunStep; a step that returns false ends
 * the script. Client bytes gather in pending_ and are cut into packets by the two-byte big-endian
 * length at their head, while SendToClient writes, counts and records what goes to the client. The
 * test's thread steers the script through atomics and through flags guarded by lock_ and announced
 * on changed_.
 */
#include "tests/support/HostileServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace {

// Every wait looks at the stop flag this often.
constexpr int PollSlice = 20;

sockaddr_in LoopbackAddress(uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// Leaves -1 behind, so closing the same member again, as the destructor does after Run, does
// nothing.
void CloseFd(int& fd) {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

}  // namespace

// --- Packets --------------------------------------------------------------------------------

THostileServer::TBytes THostileServer::Packet(uint8_t type, const TBytes& body, int length) {
    // A length of 0 or more goes into the header as given, so a test can announce a size the body
    // does not have. By default a 3-byte body gives 11, written as 0, 11.
    const int len = length >= 0 ? length : int(8 + body.size());
    TBytes p = {uint8_t(len >> 8), uint8_t(len & 0xFF), 0, 0, type, 0, 0, 0};
    p.insert(p.end(), body.begin(), body.end());
    return p;
}

THostileServer::TBytes THostileServer::Data(const TBytes& payload) {
    // Two zero bytes stand before the payload, so 5 bytes of payload make a packet of 15.
    TBytes body = {0, 0};
    body.insert(body.end(), payload.begin(), payload.end());
    return Packet(6, body);
}

THostileServer::TBytes THostileServer::Marker(uint8_t kind) { return Packet(12, {1, 0, kind}); }

THostileServer::TBytes THostileServer::AcceptPacket(int sdu) {
    // Version, service options, SDU, TDU, then the rest of an ACCEPT body as zeros.
    TBytes body = {0x01, 0x34, 0, 0, uint8_t(sdu >> 8), uint8_t(sdu & 0xFF), 0x7F, 0xFF};
    // The body is always 24 bytes and the packet 32; an sdu of 8192 puts 0x20, 0x00 at body
    // offsets 4 and 5.
    body.resize(24, 0);
    return Packet(2, body);
}

THostileServer::TBytes THostileServer::Join(std::initializer_list<TBytes> parts) {
    TBytes out;
    for (const TBytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// --- Life ------------------------------------------------------------------------------------

THostileServer::THostileServer(std::vector<TStep> script) : script_(std::move(script)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0)
        throw std::runtime_error("hostile server: socket");
    int one = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // Port 0 lets the kernel pick a free port, which getsockname reads back below.
    sockaddr_in a = LoopbackAddress(0);
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listener_, 16) != 0)
        throw std::runtime_error("hostile server: bind/listen");
    socklen_t len = sizeof a;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    // Started last, because Run uses the listener and the port at once.
    thread_ = std::thread([this] { Run(); });
}

THostileServer::~THostileServer() {
    // The script thread uses these descriptors, so it must have ended before they are closed.
    Stop();
    thread_.join();
    CloseFd(client_);
    CloseFd(upstream_);
    CloseFd(listener_);
}

bool THostileServer::WaitTriggered(int timeoutMs) {
    std::unique_lock<std::mutex> guard(lock_);
    // triggered_ is never cleared, so after the first relay has ended this returns true at once,
    // for later relays too.
    return changed_.wait_for(guard, std::chrono::milliseconds(timeoutMs), [this] { return triggered_; });
}

bool THostileServer::WaitFinished(int timeoutMs) {
    std::unique_lock<std::mutex> guard(lock_);
    return changed_.wait_for(guard, std::chrono::milliseconds(timeoutMs), [this] { return finished_; });
}

THostileServer::TBytes THostileServer::Recorded() const {
    std::lock_guard<std::mutex> guard(lock_);
    return recorded_;
}

void THostileServer::Signal(bool& flag) {
    {
        // Set under the lock, so a waiter that has just found the flag false cannot miss the
        // notification.
        std::lock_guard<std::mutex> guard(lock_);
        flag = true;
    }
    changed_.notify_all();
}

void THostileServer::Run() {
    // The script's size here means that no Forever step has been met, and the script then ends
    // after its last step.
    std::size_t loopStart = script_.size();
    for (std::size_t i = 0; !stop_;) {
        if (i == script_.size()) {
            if (loopStart == script_.size())
                break;
            i = loopStart;
        }
        const TStep& step = script_[i++];
        if (step.Kind == TStep::TKind::Forever) {
            // i already points past the Forever step. In Accept, Forever, Send it is 2, so after
            // Send, when i reaches 3, Run goes back to 2.
            loopStart = i;
            continue;
        }
        if (!RunStep(step))
            break;
    }
    // The script is over: the client sees the end of the connection.
    CloseClient();
    CloseFd(upstream_);
    // Signalled after the closes, so once WaitFinished returns true the client's connection is
    // closed.
    Signal(finished_);
}

bool THostileServer::PauseFor(int Milliseconds) {
    std::unique_lock<std::mutex> guard(lock_);
    // The predicate looks only at stop_, so a notification for another flag does not shorten the
    // pause.
    return !changed_.wait_for(guard, std::chrono::milliseconds(Milliseconds), [this] { return stop_.load(); });
}

bool THostileServer::RunStep(const TStep& step) {
    using K = TStep::TKind;
    switch (step.Kind) {
        case K::Accept: return AcceptNext();
        case K::ReadPacket: return ReadPacketFromClient();
        case K::Send: return SendToClient(step.Bytes.data(), step.Bytes.size());
        case K::Drip:
            for (uint8_t b : step.Bytes) {
                if (!SendToClient(&b, 1))
                    return false;
                // The pause follows the last byte too: 3 bytes at 10 ms take about 30 ms.
                if (!PauseFor(step.Milliseconds))
                    return false;
            }
            return !stop_;
        case K::Pause:
            return PauseFor(step.Milliseconds);
        case K::Close: CloseClient(); return true;
        // Draining only ever returns false, so steps after a Silent one are not reached.
        case K::Silent: return DrainUntilClosed();
        case K::Forever: return true;
        case K::Relay: return RelayUntilArmed(step);
        case K::PassReply: return PassReplyBytes(step.Count);
        case K::PassPacket: return PassReplyPacket();
        case K::Hold: {
            std::unique_lock<std::mutex> guard(lock_);
            // released_ stays set, so one Release lets every later Hold pass as well.
            changed_.wait(guard, [this] { return released_ || stop_.load(); });
            return !stop_;
        }
        case K::RedirectSelf: {
            // Zero means that no other target was set.
            const uint16_t target = redirectTarget_ ? redirectTarget_.load() : port_;
            const std::string text = "(DESCRIPTION=(ADDRESS=(PROTOCOL=tcp)(HOST=127.0.0.1)(PORT=" +
                                     std::to_string(target) + "))(CONNECT_DATA=(SID=ORCL)))";
            // The text's length goes before it in two bytes, high byte first.
            TBytes body = {uint8_t(text.size() >> 8), uint8_t(text.size() & 0xFF)};
            body.insert(body.end(), text.begin(), text.end());
            const TBytes packet = Packet(5, body);
            return SendToClient(packet.data(), packet.size());
        }
    }
    return false;
}

bool THostileServer::WaitReadable(int fd) {
    while (!stop_) {
        pollfd p{fd, POLLIN, 0};
        const int r = ::poll(&p, 1, PollSlice);
        // A hangup or an error also counts as readable; the caller's recv then reports it.
        if (r > 0)
            return true;
        if (r < 0)
            return false;
    }
    return false;
}

void THostileServer::CloseClient() {
    CloseFd(client_);
    // Leftover bytes of the old connection would otherwise be read as the start of the next
    // client's first packet.
    pending_.clear();
}

bool THostileServer::AcceptNext() {
    CloseClient();
    if (!WaitReadable(listener_))
        return false;
    client_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client_ < 0)
        return false;
    ++accepted_;
    // Packet counts for Relay start anew with each connection.
    relayed_ = 0;
    return true;
}

bool THostileServer::ReadPacketFromClient() {
    if (client_ < 0)
        return false;
    for (;;) {
        if (pending_.size() >= 8) {
            // A length below 8 is raised to the header's size, so each packet removes at least its
            // header. Bytes 0x01, 0x2C give 300; whatever follows those 300 bytes stays in
            // pending_ for the next step.
            const std::size_t length = std::max<std::size_t>((std::size_t(pending_[0]) << 8) | pending_[1], 8);
            if (pending_.size() >= length) {
                pending_.erase(pending_.begin(), pending_.begin() + std::ptrdiff_t(length));
                return true;
            }
        }
        if (!WaitReadable(client_))
            return false;
        uint8_t buffer[4096];
        const ssize_t n = ::recv(client_, buffer, sizeof buffer, 0);
        if (n <= 0)
            return false;
        pending_.insert(pending_.end(), buffer, buffer + n);
    }
}

bool THostileServer::SendToClient(const uint8_t* bytes, std::size_t count) {
    if (client_ < 0)
        return false;
    std::size_t done = 0;
    while (done < count && !stop_) {
        pollfd p{client_, POLLOUT, 0};
        const int r = ::poll(&p, 1, PollSlice);
        if (r < 0)
            return false;
        if (r == 0)
            continue;
        // MSG_NOSIGNAL turns a send to a closed connection into an error instead of a SIGPIPE that
        // would end the test program. A short send is continued from done.
        const ssize_t n = ::send(client_, bytes + done, count - done, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        {
            std::lock_guard<std::mutex> guard(lock_);
            // Records only up to RecordLimit: with 6 bytes of room left and 100 sent, 6 are kept.
            // The inner min keeps the unsigned subtraction from wrapping.
            const std::size_t keep = std::min(std::size_t(n), RecordLimit - std::min(RecordLimit, recorded_.size()));
            recorded_.insert(recorded_.end(), bytes + done, bytes + done + keep);
        }
        done += std::size_t(n);
        sent_ += std::size_t(n);
    }
    return done == count;
}

bool THostileServer::DrainUntilClosed() {
    for (;;) {
        if (client_ < 0 || !WaitReadable(client_))
            return false;
        uint8_t buffer[4096];
        if (::recv(client_, buffer, sizeof buffer, 0) <= 0)
            return false;
    }
}

bool THostileServer::RelayUntilArmed(const TStep& step) {
    if (client_ < 0)
        return false;
    // The upstream connection outlives the step, so PassReply and PassPacket can read the answer
    // from it and a later Relay can go on with it.
    if (upstream_ < 0) {
        upstream_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in to = LoopbackAddress(step.Port);
        if (::connect(upstream_, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0)
            return false;
    }
    uint8_t buffer[4096];
    while (!stop_) {
        // The client's stream goes on packet by packet, so that an armed relay stops at the
        // start of a packet.
        while (pending_.size() >= 8) {
            const std::size_t length = std::max<std::size_t>((std::size_t(pending_[0]) << 8) | pending_[1], 8);
            if (pending_.size() < length)
                break;
            ++relayed_;
            // With a Count the relay ends at that packet and ignores Arm. Otherwise the exchange
            // uses up the Arm, so one Arm ends one relay.
            const bool last = step.Count ? relayed_ == step.Count : armed_.exchange(false);
            if (!last || step.Forward) {
                if (::send(upstream_, pending_.data(), length, MSG_NOSIGNAL) != ssize_t(length))
                    return false;
            }
            // Bytes after the ending packet remain in pending_ for the next step.
            pending_.erase(pending_.begin(), pending_.begin() + std::ptrdiff_t(length));
            if (last) {
                Signal(triggered_);
                return true;
            }
        }
        pollfd fds[2] = {{client_, POLLIN, 0}, {upstream_, POLLIN, 0}};
        // A time-out leads back to the check of stop_.
        if (::poll(fds, 2, PollSlice) <= 0)
            continue;
        if (fds[0].revents) {
            const ssize_t n = ::recv(client_, buffer, sizeof buffer, 0);
            if (n <= 0)
                return false;
            pending_.insert(pending_.end(), buffer, buffer + n);
        }
        if (fds[1].revents) {
            // Answers pass through as they come, without regard to packet bounds.
            const ssize_t n = ::recv(upstream_, buffer, sizeof buffer, 0);
            if (n <= 0 || !SendToClient(buffer, std::size_t(n)))
                return false;
        }
    }
    return false;
}

bool THostileServer::PassReplyBytes(std::size_t count) {
    if (upstream_ < 0)
        return false;
    uint8_t buffer[4096];
    while (count > 0) {
        if (!WaitReadable(upstream_))
            return false;
        // Never reads more than is still to be passed, so the rest of the answer waits in the
        // socket for the next step.
        const ssize_t n = ::recv(upstream_, buffer, std::min(count, sizeof buffer), 0);
        if (n <= 0 || !SendToClient(buffer, std::size_t(n)))
            return false;
        count -= std::size_t(n);
    }
    return true;
}

bool THostileServer::PassReplyPacket() {
    if (upstream_ < 0)
        return false;
    // The length is the first two bytes of the header; the rest follows it.
    uint8_t head[2];
    std::size_t got = 0;
    while (got < sizeof head) {
        if (!WaitReadable(upstream_))
            return false;
        const ssize_t n = ::recv(upstream_, head + got, sizeof head - got, 0);
        if (n <= 0)
            return false;
        got += std::size_t(n);
    }
    // The length counts the two bytes already read: 11 leaves 9 to pass. The lower bound of 2
    // keeps the subtraction below from wrapping.
    const std::size_t length = std::max<std::size_t>((std::size_t(head[0]) << 8) | head[1], sizeof head);
    return SendToClient(head, sizeof head) && PassReplyBytes(length - sizeof head);
}
