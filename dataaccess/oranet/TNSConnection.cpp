#include "dataaccess/oranet/TNSConnection.h"

#include "platform/net/WinSocket.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/Threads.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <utility>

namespace {

// The connection whose call the calling thread waits on, if any.
TTNSConnection*& WaitingOnThisThread() {
    thread_local TTNSConnection* waiting = nullptr;
    return waiting;
}

std::atomic<Integer> defaultSDU{2048};

// The test hook of SetTNSBeforeRequestOutForTest: armed tells, without the lock, whether one
// waits, so that a request costs one atomic load when none does.
std::atomic<bool> beforeRequestOutArmed{false};
std::mutex beforeRequestOutLock;
std::function<void(TTNSConnection&)>& BeforeRequestOutHook() {
    static std::function<void(TTNSConnection&)> hook;
    return hook;
}
std::atomic<Integer> defaultTDU{32767};

void PutBE16(Byte* p, Integer v) {
    p[0] = static_cast<Byte>((v >> 8) & 0xFF);
    p[1] = static_cast<Byte>(v & 0xFF);
}

Integer GetBE16(const Byte* p) { return (Integer(p[0]) << 8) | p[1]; }

// The value of a key of a connect-data text: what follows "KEY=" up to the next ")".
AnsiString KeyValue(const AnsiString& text, const char* key) {
    std::size_t at = text.find(key);
    if (at == AnsiString::npos)
        return {};
    at += std::strlen(key);
    if (at >= text.size() || text[at] != '=')
        return {};
    ++at;
    std::size_t end = text.find(')', at);
    return text.substr(at, end == AnsiString::npos ? AnsiString::npos : end - at);
}

}  // namespace

Integer TNSDefaultSDU() { return defaultSDU; }

void SetTNSBeforeRequestOutForTest(std::function<void(TTNSConnection&)> hook) {
    std::lock_guard guard(beforeRequestOutLock);
    beforeRequestOutArmed = bool(hook);
    BeforeRequestOutHook() = std::move(hook);
}

void TTNSConnection::RunBeforeRequestOutHook() {
    if (!beforeRequestOutArmed.load(std::memory_order_acquire))
        return;
    std::function<void(TTNSConnection&)> hook;
    {
        std::lock_guard guard(beforeRequestOutLock);
        hook = std::exchange(BeforeRequestOutHook(), nullptr);
        beforeRequestOutArmed = false;
    }
    if (hook)
        hook(*this);
}

void SetTNSDefaultSDU(Integer value) {
    if (value < 512 || value > TNSPacketBufferSize)
        throw ERangeError(u"SDU out of range");
    defaultSDU = value;
}

Integer TNSDefaultTDU() { return defaultTDU; }

void SetTNSDefaultTDU(Integer value) {
    if (value < 512 || value > 65535)
        throw ERangeError(u"TDU out of range");
    defaultTDU = value;
}

TTNSConnection::TTNSConnection(std::unique_ptr<TNetTransport> transport)
    : transport_(std::move(transport)), sdu_(defaultSDU), tdu_(defaultTDU), sendPacketSize_(sdu_) {
    if (!transport_)
        throw EArgumentException(u"TTNSConnection needs a transport");
}

Byte TTNSConnection::RepresentationFlag(Integer index) const {
    if (index < 0 || index >= Integer(FlagCount))
        throw ERangeError(u"Representation flag index out of range");
    return flags_[static_cast<std::size_t>(index)];
}

void TTNSConnection::SetRepresentationFlag(Integer index, Byte value) {
    if (index < 0 || index >= Integer(FlagCount))
        throw ERangeError(u"Representation flag index out of range");
    flags_[static_cast<std::size_t>(index)] = value;
}

void TTNSConnection::ResetRepresentationFlags() {
    flags_[0] = 0;
    flags_[1] = 2;
    flags_[2] = 1;
    flags_[3] = 1;
}

void TTNSConnection::ResetBuffers() {
    writePos_ = TNSDataHeaderSize;
    packetLength_ = 0;
    readPos_ = 0;
    {
        std::lock_guard guard(wireLock_);
        requestUnsent_ = false;
    }
    wireFree_.notify_all();
    requestPartSent_ = false;
    requestInsideCall_ = false;
    StartCall();
    EndCall();
    brokenHere_ = false;
    gaveUpHere_ = false;
    markerOwed_ = false;
    breakSent_ = false;
}

void TTNSConnection::StartCall() {
    markersThisCall_ = 0;
    emptyPacketsThisCall_ = 0;
}

void TTNSConnection::EndCall() { waitingCall_ = 0; }

void TTNSConnection::StartMessage() {
    CheckNoInputPending();
    if (requestUnsent_)
        return;
    // A new request: the call before has ended, whether or not its reader said so, unless
    // the server asked for this request in the middle of its answer.
    requestInsideCall_ = waitingCall_ != 0;
    EndCall();
    ++callNumber_;
    brokenHere_ = false;
    gaveUpHere_ = false;
    markerOwed_ = false;
    breakSent_ = false;
    requestPartSent_ = false;
    // The call is under way from here: a break from another thread waits for its request to
    // go out and then stops it, where it would have found no call and let it run.
    std::lock_guard guard(wireLock_);
    requestUnsent_ = true;
}

bool TTNSConnection::AbandonRequest() {
    if (!requestUnsent_)
        return false;
    const bool partlyOut = requestPartSent_ || requestInsideCall_;
    writePos_ = TNSDataHeaderSize;
    {
        std::lock_guard guard(wireLock_);
        requestUnsent_ = false;
        // The server holds part of the request: the call is stopped here, and a break from
        // another thread, which waited for the request, sends no second marker.
        if (partlyOut)
            breakSent_ = true;
    }
    wireFree_.notify_all();
    if (!partlyOut)
        return false;
    // The server's answer to the break is this call's own.
    StartCall();
    try {
        SendMarker(TNS_MARKER_BREAK);
    } catch (...) {
        DropConnection();
        return false;
    }
    return true;
}

namespace {

// Server sessions are numbered across every connection of the process, so that no cursor of one
// connection's session passes for a cursor of another's.
std::atomic<Cardinal> LastSessionNumber{0};

}  // namespace

void TTNSConnection::OweCursorClose(Integer cursor, Cardinal session) {
    std::lock_guard guard(owedLock_);
    if (session != sessionNumber_.load())
        return;
    owedCursors_.push_back(cursor);
}

bool TTNSConnection::TakeOwedCursorClose(Integer& cursor) {
    std::lock_guard guard(owedLock_);
    if (owedCursors_.empty())
        return false;
    cursor = owedCursors_.back();
    owedCursors_.pop_back();
    return true;
}

void TTNSConnection::TakeWire() {
    std::unique_lock guard(wireLock_);
    wireFree_.wait(guard, [this] { return !sending_; });
    sending_ = true;
}

void TTNSConnection::ReleaseWire(std::optional<TRequestPart> part) {
    {
        std::lock_guard guard(wireLock_);
        sending_ = false;
        if (part) {
            requestUnsent_ = *part == TRequestPart::Middle;
            // The request is out whole: from here the call waits for its answer, and a break
            // from another thread, which can only take the wire after this, finds it.
            if (*part == TRequestPart::Last)
                waitingCall_ = callNumber_;
        }
    }
    wireFree_.notify_all();
}

// --- Packet layer ------------------------------------------------------------------------

AnsiString TTNSConnection::BuildConnectDescriptor() const {
    return "(DESCRIPTION=(ADDRESS=(PROTOCOL=tcp)(HOST=" + host_ + ")(PORT=" + std::to_string(port_) +
           "))(CONNECT_DATA=(SID=" + sid_ + ")))";
}

void TTNSConnection::ApplyRedirect(const AnsiString& text) {
    if (text.empty())
        return;
    AnsiString host = KeyValue(text, "HOST");
    AnsiString portText = KeyValue(text, "PORT");
    // The host's conversion error for a port that is no integer, an absent one included.
    Integer port = StrToInt(AnsiToString(portText));
    AnsiString sid = KeyValue(text, "SID");
    if (sid.empty())
        sid = KeyValue(text, "SERVICE_NAME");
    host_ = host;
    port_ = port;
    if (!sid.empty())
        sid_ = sid;
}

void TTNSConnection::SendConnectPacket() {
    const AnsiString descriptor = BuildConnectDescriptor();
    if (descriptor.size() > std::size_t(TNSMaxConnectDescriptor))
        RaiseNetMessage("NET: connect descriptor is longer than " + std::to_string(TNSMaxConnectDescriptor) +
                        " bytes");
    const Integer length = Integer(descriptor.size());
    Byte* p = buffer_.data();
    std::fill(p + TNSHeaderSize, p + TNSConnectHeaderSize, Byte(0));
    PutBE16(p + 8, TNSVersion);
    PutBE16(p + 10, TNSLowestVersion);
    PutBE16(p + 12, 0);
    PutBE16(p + 14, sdu_);
    PutBE16(p + 16, tdu_);
    PutBE16(p + 18, TNSProtocolCharacteristics);
    PutBE16(p + 20, 0);
    PutBE16(p + 22, 1);
    PutBE16(p + 24, length);
    PutBE16(p + 26, TNSConnectHeaderSize);
    p[32] = 4;
    p[33] = 4;
    std::memcpy(p + TNSConnectHeaderSize, descriptor.data(), descriptor.size());
    SendPacket(TNSConnectHeaderSize + length, TNS_CONNECT, 0);
}

void TTNSConnection::Connect(const AnsiString& host, Integer port, Integer timeout, const AnsiString& sid) {
    host_ = host;
    port_ = port;
    sid_ = sid;
    ResetBuffers();
    {
        std::lock_guard guard(owedLock_);
        owedCursors_.clear();
        sessionNumber_ = ++LastSessionNumber;
    }
    hasDeadline_ = timeout > 0;
    deadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout);
    transport_->Open(host_, port_, timeout, timeout);
    if (hasDeadline_)
        transport_->SetDeadline(timeout);
    try {
        ConnectRounds();
    } catch (...) {
        // A refused or malformed exchange must not leave a socket that still reads as
        // connected.
        transport_->Close();
        ResetBuffers();
        throw;
    }
}

void TTNSConnection::OpenWithinDeadline() {
    if (!hasDeadline_) {
        transport_->Open(host_, port_, 0, 0);
        return;
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now()).count();
    if (left <= 0)
        RaiseNetError(12170);
    const Integer ms = Integer(std::min<long long>(left, 0x7FFFFFFF));
    transport_->Open(host_, port_, ms, ms);
    transport_->SetDeadline(ms);
}

void TTNSConnection::CheckAccept(Integer length) const {
    // The SDU the server announces, when its ACCEPT says one: a value too small to carry a
    // packet is no agreement.
    if (length >= 14 && GetBE16(buffer_.data() + 12) < TNSMinAcceptedSDU)
        RaiseNetError(3106);
}

void TTNSConnection::ConnectRounds() {
    for (Integer round = 0;; ++round) {
        if (round >= TNSMaxConnectRounds)
            RaiseNetError(205);
        SendConnectPacket();
        Integer length = 0;
        Byte type = 0, flags = 0;
        ReceivePacket(length, type, flags);
        switch (type) {
            case TNS_ACCEPT:
                CheckAccept(length);
                // The rest of the ACCEPT is the server's business; the DATA stream starts empty.
                ResetBuffers();
                return;
            case TNS_REFUSE: RaiseNetError(206);
            case TNS_REDIRECT: {
                transport_->Close();
                if (length < TNSDataHeaderSize)
                    RaiseNetError(207);
                AnsiString text(reinterpret_cast<const char*>(buffer_.data()) + TNSDataHeaderSize,
                                std::size_t(length - TNSDataHeaderSize));
                // A redirect that names no address would send the client back where it is.
                if (text.find_first_not_of(std::string_view("\0 ", 2)) == AnsiString::npos)
                    RaiseNetError(3106);
                ApplyRedirect(text);
                if (host_.empty())
                    RaiseNetError(3106);
                ResetBuffers();
                OpenWithinDeadline();
                break;
            }
            case TNS_RESEND: break;
            default: RaiseNetError(205);
        }
    }
}

void TTNSConnection::Disconnect() {
    // The socket goes even when the goodbye cannot be sent.
    auto close = Finally([this] {
        transport_->Close();
        ResetBuffers();
    });
    FlushData(TNS_DATA_EOF);
}

void TTNSConnection::CheckConnected() const {
    if (!transport_->Connected())
        RaiseNetError(200);
}

void TTNSConnection::Send(const Byte* buffer, Integer count) {
    if (transport_->Send(buffer, count) != count)
        RaiseNetError(0);
}

void TTNSConnection::SendUnbuffered(const Byte* buffer, Integer count) {
    if (transport_->SendRaw(buffer, count) != count)
        RaiseNetError(0);
}

void TTNSConnection::Receive(Byte* buffer, Integer offset, Integer count) {
    while (count > 0) {
        Integer got = transport_->ReceiveExact(buffer, offset, count);
        if (got <= 0 || got > count) {
            // The stream lost its place: what would follow could not be read as packets.
            transport_->Close();
            RaiseNetError(0);
        }
        offset += got;
        count -= got;
    }
}

void TTNSConnection::SendPacket(Integer length, Byte type, Byte flags) {
    SendPacketOf(length, type, flags, TRequestPart::None);
}

void TTNSConnection::ReceivePacket(Integer& length, Byte& type, Byte& flags) {
    // Whatever was in the buffer is gone from here on.
    packetLength_ = 0;
    readPos_ = 0;
    Receive(buffer_.data(), 0, TNSHeaderSize);
    length = GetBE16(buffer_.data());
    type = buffer_[4];
    flags = buffer_[5];
    if (length < TNSHeaderSize)
        FailStream(207);
    if (length > TNSMaxIncomingPacket || length > sdu_)
        FailStream(203);
    if (type >= 20)
        FailStream(204);
    if (length > TNSHeaderSize)
        Receive(buffer_.data(), TNSHeaderSize, length - TNSHeaderSize);
    packetLength_ = length;
    readPos_ = TNSHeaderSize;
}

void TTNSConnection::FlushData(Word dataFlags) { Flush(dataFlags, TRequestPart::None); }

void TTNSConnection::Flush(Word dataFlags, TRequestPart part) {
    PutBE16(buffer_.data() + 8, dataFlags);
    const Integer length = writePos_;
    writePos_ = TNSDataHeaderSize;
    SendPacketOf(length, TNS_DATA, 0, part);
}

void TTNSConnection::CheckNoInputPending() const {
    if (readPos_ < packetLength_ && buffer_[4] == TNS_DATA)
        RaiseNetUnknownError(1);
}

void TTNSConnection::Write(const Byte* bytes, Integer offset, Integer count) {
    // Most writes are a few bytes into a packet already begun.
    if (count > 0 && writePos_ > TNSDataHeaderSize && count <= sendPacketSize_ - writePos_) {
        std::memcpy(buffer_.data() + writePos_, bytes + offset, std::size_t(count));
        writePos_ += count;
        return;
    }
    if (count < 0)
        throw ERangeError(u"Negative write count");
    if (count > 0 && writePos_ == TNSDataHeaderSize)
        StartMessage();
    // A full packet goes out with more of its request to come.
    while (count > 0) {
        if (writePos_ >= sendPacketSize_)
            Flush(0, TRequestPart::Middle);
        const Integer n = std::min(sendPacketSize_ - writePos_, count);
        std::memcpy(buffer_.data() + writePos_, bytes + offset, std::size_t(n));
        writePos_ += n;
        offset += n;
        count -= n;
        if (count > 0)
            Flush(0, TRequestPart::Middle);
    }
}

bool TTNSConnection::PeekStatusCode(Integer& code) const {
    // A UB4 (the row count) and then a UB2 (the error code), in the current encodings, taken
    // from this packet alone. False when they do not fit in it.
    Integer pos = TNSDataHeaderSize + 1;
    auto take = [&](Integer size, Integer& value) {
        Integer n = size;
        bool negative = false;
        if (flags_[1] & 1) {
            if (pos >= packetLength_)
                return false;
            const Byte l = buffer_[std::size_t(pos++)];
            negative = (l & 0x80) != 0;
            n = l & 0x7F;
        }
        if (n > 4 || pos + n > packetLength_)
            return false;
        const bool little = size == 2 ? (flags_[1] & 2) != 0 : (flags_[2] & 2) != 0;
        Cardinal v = 0;
        for (Integer i = 0; i < n; ++i) {
            const Byte b = buffer_[std::size_t(pos + (little ? n - 1 - i : i))];
            v = (v << 8) | b;
        }
        pos += n;
        value = static_cast<Integer>(negative ? 0u - v : v);
        return true;
    };
    Integer rows = 0;
    if (!take(4, rows) || !take(2, code))
        return false;
    code &= 0xFFFF;
    return true;
}

// The calling thread's wait for the answer to its call. While it lasts, the thread's blocking
// hook may break the call (BreakWaitHere); a break the server leaves unanswered past its time
// ends the wait, and the connection is given up.
class TTNSConnection::TWaitHere {
public:
    explicit TWaitHere(TTNSConnection& connection) : connection_(connection), outer_(WaitingOnThisThread()) {
        WaitingOnThisThread() = &connection;
        hook_ = WSASetBlockingHook(nullptr);
        if (hook_)
            WSASetBlockingHook([this] { Pump(); });
    }
    ~TWaitHere() {
        WSASetBlockingHook(std::move(hook_));
        WaitingOnThisThread() = outer_;
    }
    TWaitHere(const TWaitHere&) = delete;
    TWaitHere& operator=(const TWaitHere&) = delete;

    // Called from the handler of the wait's failure: a wait given up after an unanswered break
    // ends as a lost connection; any other failure goes on as it is.
    [[noreturn]] void FailedWait() {
        if (!connection_.gaveUpHere_)
            throw;
        connection_.transport_->Close();
        RaiseNetError(0);
    }

private:
    void Pump() {
        // A copy: the hook may set another one while it runs.
        const TBlockingHook hook = hook_;
        hook();
        TTNSConnection& c = connection_;
        if (c.brokenHere_ && !c.gaveUpHere_ && std::chrono::steady_clock::now() >= c.giveUpAt_) {
            c.gaveUpHere_ = true;
            WSACancelBlockingCall();
        }
    }

    TTNSConnection& connection_;
    TTNSConnection* outer_;
    TBlockingHook hook_;
};

void TTNSConnection::SendPacketOf(Integer length, Byte type, Byte flags, TRequestPart part) {
    if (length < TNSHeaderSize || length > TNSPacketBufferSize)
        throw ERangeError(u"Packet length out of range");
    Byte* p = buffer_.data();
    PutBE16(p, length);
    // The buffer also receives the server's packets: clear the checksum words it left.
    PutBE16(p + 2, 0);
    p[4] = type;
    p[5] = flags;
    PutBE16(p + 6, 0);
    // A server that takes no more of the request holds the send: the user may stop the call
    // from the thread's hook meanwhile.
    TWaitHere here(*this);
    TakeWire();
    packetOut_ = true;
    try {
        Send(p, length);
    } catch (...) {
        packetOut_ = false;
        ReleaseWire(TRequestPart::None);
        here.FailedWait();
    }
    packetOut_ = false;
    if (part == TRequestPart::Middle)
        requestPartSent_ = true;
    ReleaseWire(part);
}

Integer TTNSConnection::Read(Byte* buffer, Integer offset, Integer count) {
    if (count < 0)
        throw ERangeError(u"Negative read count");
    const Integer asked = count;
    while (count > 0) {
        Integer available = packetLength_ - readPos_;
        if (available <= 0) {
            // The call waits for its answer once its request's last packet frees the wire
            // (ReleaseWire marks it under the wire's lock): a break from another thread, sent
            // once the server has the request, finds it however late this thread gets to its
            // receive, and one that came before waited for the request. It stays under way
            // between the packets of its answer, until its reader has read the answer's end
            // (EndCall).
            if (writePos_ > TNSDataHeaderSize) {
                RunBeforeRequestOutHook();
                Flush(0, TRequestPart::Last);
                // The request is out: what comes from here on answers this call.
                StartCall();
            } else {
                waitingCall_ = callNumber_;
            }
            TWaitHere here(*this);
            bool markerSeen = false;
            try {
                // The user stopped the call while its request went out: the server has it whole
                // now, and the break can reach it.
                if (std::exchange(markerOwed_, false))
                    SendMarker(TNS_MARKER_BREAK);
                for (;;) {
                    Integer length = 0;
                    Byte type = 0, flags = 0;
                    ReceivePacket(length, type, flags);
                    if (type == TNS_DATA) {
                        if (length < TNSDataHeaderSize)
                            FailStream(207);
                        if (length > TNSDataHeaderSize)
                            break;
                        if (++emptyPacketsThisCall_ > TNSMaxEmptyPacketsPerCall)
                            FailProtocol();
                        continue;
                    }
                    if (type != TNS_MARKER)
                        FailStream(205);
                    if (length < TNSDataHeaderSize + 1)
                        FailStream(207);
                    if (++markersThisCall_ > TNSMaxMarkersPerCall)
                        FailProtocol();
                    const Byte kind = buffer_[8];
                    const Byte marker = buffer_[10];
                    flags_[FlagResetPending] = (kind == 0 || (kind == 1 && marker != TNS_MARKER_RESET)) ? 1 : 0;
                    ResetAfterMarker();
                    markerSeen = true;
                }
            } catch (...) {
                here.FailedWait();
            }
            readPos_ = TNSDataHeaderSize;
            available = packetLength_ - TNSDataHeaderSize;
            if (markerSeen && buffer_[TNSDataHeaderSize] == 4) {
                Integer code = 0;
                // A server answers the break of a fetch with "no data", the end of the data only
                // when the break was not ours: after our own stop the data did not end, and the
                // caller tells the cancel from the status. A status without error is the call's
                // own answer: a break that reached the server between two calls stopped
                // nothing, and the server serves the next call after the marker exchange.
                const bool known = PeekStatusCode(code);
                if (!known || (code != 0 && (StoppedThisCall() || code != 1403))) {
                    // The caller reads the server's status from just after its message code.
                    readPos_ = TNSDataHeaderSize + 1;
                    throw EInternalError();
                }
            }
            continue;
        }
        const Integer n = std::min(count, available);
        if (n == 1)
            buffer[offset] = buffer_[std::size_t(readPos_)];
        else
            std::memcpy(buffer + offset, buffer_.data() + readPos_, std::size_t(n));
        readPos_ += n;
        offset += n;
        count -= n;
    }
    return asked;
}

void TTNSConnection::DropConnection() {
    transport_->Close();
    EndCall();
    packetLength_ = 0;
    readPos_ = 0;
    writePos_ = TNSDataHeaderSize;
    requestPartSent_ = false;
    requestInsideCall_ = false;
    {
        std::lock_guard guard(wireLock_);
        requestUnsent_ = false;
    }
    wireFree_.notify_all();
}

void TTNSConnection::FailStream(Integer code) {
    DropConnection();
    RaiseNetError(code);
}

void TTNSConnection::RefuseReply(Integer code) {
    DropConnection();
    RaiseNetUnknownError(code);
}

void TTNSConnection::SendMarker(Byte kind) {
    // Built apart from the packet buffer, which may hold output or input in progress.
    Byte packet[11] = {0, 11, 0, 0, TNS_MARKER, 0, 0, 0, 1, 0, kind};
    TakeWire();
    try {
        SendUnbuffered(packet, 11);
    } catch (...) {
        ReleaseWire();
        throw;
    }
    ReleaseWire();
}

void TTNSConnection::SendBreak() {
    CheckConnected();
    SendMarker(TNS_MARKER_BREAK);
}

void TTNSConnection::SendBreakAndWait(Integer waitMs) {
    // A connection closed since the caller looked (its last call answered, its session logged
    // off) holds no call to break, as one closed before: the break stops nothing.
    if (!transport_->Connected())
        return;
    const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max<Integer>(waitMs, 0));
    // Only giving the connection up releases a call the server holds, which then ends as a
    // lost connection: the session is gone, whoever asked for the break.
    std::uint64_t stopped = 0;
    switch (SendBreakMarkerBy(giveUpAt, stopped)) {
    case TBreakMarker::NoCall:
        return;
    case TBreakMarker::TimedOut:
        transport_->Close();
        return;
    case TBreakMarker::Sent:
        break;
    }
    // A sound server ends the call it breaks at once; the server's marker alone does not end
    // it, since a server may answer the marker and then keep the call waiting for ever. Only
    // the call stopped is waited for: the thread's next call, which may start as soon as the
    // stopped one ended, is none of this break's business, however long it lasts.
    constexpr Integer step = 10;
    // A connection closed under the call holds it no longer, whether or not its reader has
    // told the call's end yet: there is nothing left to wait for, nor to give up.
    while (waitingCall_ == stopped && transport_->Connected()) {
        if (std::chrono::steady_clock::now() >= giveUpAt) {
            transport_->Close();
            return;
        }
        Sleep(step);
    }
}

TTNSConnection::TBreakMarker TTNSConnection::SendBreakMarkerBy(std::chrono::steady_clock::time_point giveUpAt,
                                                                std::uint64_t& stopped) {
    {
        std::unique_lock guard(wireLock_);
        const auto wireFree = [this] { return !sending_ && !requestUnsent_; };
        if (!wireFree()) {
            // A request in progress goes out whole first: the marker follows it.
            ++breaksAwaitingRequest_;
            const bool freed = wireFree_.wait_until(guard, giveUpAt, wireFree);
            --breaksAwaitingRequest_;
            if (!freed)
                return TBreakMarker::TimedOut;
        }
        // A call counts as waiting once its request's last packet has freed the wire, under
        // this lock: a call under way is seen here, and no call means the stop came after the
        // answer, or before the next request began.
        stopped = waitingCall_;
        if (stopped == 0 || breakSent_.exchange(true))
            return TBreakMarker::NoCall;
        sending_ = true;
    }
    const Byte packet[11] = {0, 11, 0, 0, TNS_MARKER, 0, 0, 0, 1, 0, TNS_MARKER_BREAK};
    Integer sent = 0;
    try {
        // A server that takes no more bytes would hold the marker's send as well: this thread's
        // blocking calls end at the time given.
        TBlockingHook previous = WSASetBlockingHook([giveUpAt] {
            if (std::chrono::steady_clock::now() >= giveUpAt)
                WSACancelBlockingCall();
        });
        ThenClosing([&] { sent = transport_->SendRaw(packet, 11); },
                    [&] { WSASetBlockingHook(std::move(previous)); });
    } catch (...) {
        ReleaseWire();
        if (std::chrono::steady_clock::now() >= giveUpAt)
            return TBreakMarker::TimedOut;
        throw;
    }
    ReleaseWire();
    if (sent != 11)
        RaiseNetError(0);
    return TBreakMarker::Sent;
}

bool TTNSConnection::BreakAwaitsRequest() {
    std::lock_guard guard(wireLock_);
    return breaksAwaitingRequest_ > 0;
}

bool TNSBreakAwaitsRequest(TTNSConnection& connection) { return connection.BreakAwaitsRequest(); }

bool TTNSConnection::BreakWaitHere(Integer giveUpMs) {
    if (WaitingOnThisThread() != this)
        return false;
    // Stopped already, from here or from another thread: that break ends the call.
    if (brokenHere_ || breakSent_.exchange(true))
        return true;
    const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max<Integer>(giveUpMs, 0));
    // Inside a request the marker would be read as part of it: it waits for the request's end.
    if (packetOut_ || requestUnsent_)
        markerOwed_ = true;
    else
        SendMarker(TNS_MARKER_BREAK);
    brokenHere_ = true;
    giveUpAt_ = giveUpAt;
    return true;
}

void TTNSConnection::ResetAfterMarker() {
    CheckConnected();
    SendMarker(TNS_MARKER_RESET);
    for (Integer seen = 0; flags_[FlagResetPending]; ++seen) {
        if (seen >= TNSMaxResetWait)
            FailProtocol();
        Integer length = 0;
        Byte type = 0, flags = 0;
        ReceivePacket(length, type, flags);
        if (type == TNS_MARKER && length >= TNSDataHeaderSize + 1 && buffer_[8] == 1 &&
            buffer_[10] == TNS_MARKER_RESET)
            flags_[FlagResetPending] = 0;
    }
    packetLength_ = 0;
    readPos_ = 0;
}

// --- TTC writers -------------------------------------------------------------------------

void TTNSConnection::WriteUB1(Byte value) {
    if (writePos_ == TNSDataHeaderSize)
        StartMessage();
    if (writePos_ < sendPacketSize_)
        buffer_[std::size_t(writePos_++)] = value;
    else
        Write(&value, 0, 1);
}

void TTNSConnection::WriteUB2(Word value) {
    if (flags_[FlagIntegers] & 1) {
        if (value == 0) {
            WriteUB1(0);
            return;
        }
        const Byte n = value > 0xFF ? 2 : 1;
        const Byte b[3] = {n, Byte(n == 2 ? value >> 8 : value), Byte(value)};
        Write(b, 0, 1 + n);
        return;
    }
    const bool little = (flags_[FlagIntegers] & 2) != 0;
    const Byte b[2] = {Byte(little ? value : value >> 8), Byte(little ? value >> 8 : value)};
    Write(b, 0, 2);
}

Byte* TTNSConnection::PutUB4(Byte* p, Cardinal value) {
    if (value == 0) {
        *p = 0;
        return p + 1;
    }
    Byte n = 4;
    while (n > 1 && (value >> ((n - 1) * 8)) == 0)
        --n;
    *p++ = n;
    for (Byte i = 0; i < n; ++i)
        *p++ = Byte(value >> ((n - 1 - i) * 8));
    return p;
}

void TTNSConnection::WriteUB4(Cardinal value) {
    // Most numbers go into a packet already begun that has room for them, as in Write.
    if (Byte* at = RoomInPacket(5)) {
        WroteInPacket(Integer(PutUB4(at, value) - at));
        return;
    }
    Byte b[5];
    Write(b, 0, Integer(PutUB4(b, value) - b));
}

void TTNSConnection::WriteBool(bool value) { WriteUB1(value ? 1 : 0); }

void TTNSConnection::WritePointer(bool present) { WriteUB1(present ? 1 : 0); }

void TTNSConnection::WriteChunked(const Byte* bytes, Integer offset, Integer count) {
    if (count < 0)
        throw ERangeError(u"Negative write count");
    if (count <= 64) {
        if (flags_[FlagCounted] == 2)
            WriteUB1(Byte(count));
        Write(bytes, offset, count);
        return;
    }
    WriteUB1(254);
    while (count > 0) {
        const Integer n = std::min(count, 64);
        WriteUB1(Byte(n));
        Write(bytes, offset, n);
        offset += n;
        count -= n;
    }
    WriteUB1(0);
}

void TTNSConnection::WriteChunked(std::span<const Byte> bytes) {
    if (!bytes.empty())
        WriteChunked(bytes.data(), 0, Integer(bytes.size()));
}

void TTNSConnection::WriteText(const AnsiString& text) {
    WriteChunked(std::span<const Byte>(reinterpret_cast<const Byte*>(text.data()), text.size()));
}

void TTNSConnection::WriteRaw(std::span<const Byte> bytes) {
    if (!bytes.empty())
        Write(bytes.data(), 0, Integer(bytes.size()));
}

void TTNSConnection::WriteUB4Array(std::span<const Cardinal> values) {
    for (Cardinal v : values)
        WriteUB4(v);
}

void TTNSConnection::WriteArrayLength(std::size_t length) {
    if (length > 0xFFFFFFFFu)
        throw ERangeError(u"Array too long");
    WriteUB4(Cardinal(length));
}

// --- TTC readers -------------------------------------------------------------------------

Byte TTNSConnection::ReadUB1() {
    if (readPos_ < packetLength_)
        return buffer_[std::size_t(readPos_++)];
    Byte b = 0;
    Read(&b, 0, 1);
    return b;
}

Integer TTNSConnection::ReadUniversal(Integer size) {
    if (size != 2 && size != 4)
        RaiseNetUnknownError(1);
    Integer n = size;
    bool negative = false;
    if (flags_[1] & 1) {
        const Byte l = ReadUB1();
        negative = (l & 0x80) != 0;
        n = l & 0x7F;
    }
    if (n == 0)
        return 0;
    if (n > 4)
        RefuseReply(1);
    // Read in place when the packet holds the whole number, as it mostly does.
    Byte copy[4];
    const Byte* b = copy;
    if (packetLength_ - readPos_ >= n) {
        b = buffer_.data() + readPos_;
        readPos_ += n;
    } else {
        Read(copy, 0, n);
    }
    const bool little = size == 2 ? (flags_[1] & 2) != 0 : (flags_[2] & 2) != 0;
    Cardinal v = 0;
    for (Integer i = 0; i < n; ++i)
        v = (v << 8) | b[little ? n - 1 - i : i];
    return static_cast<Integer>(negative ? 0u - v : v);
}

Int64 TTNSConnection::ReadVarInt() {
    const Byte first = ReadUB1();
    if (first == 0)
        return 0;
    Integer n = 0;
    bool negative = false;
    if (first >= 1 && first <= 4)
        n = first;
    else if (first >= 129 && first <= 132) {
        n = first - 128;
        negative = true;
    } else
        RefuseReply(1);
    Byte b[4];
    Read(b, 0, n);
    Int64 v = 0;
    for (Integer i = 0; i < n; ++i)
        v = (v << 8) | b[i];
    return negative ? -v : v;
}

TBytes TTNSConnection::ReadRaw(Integer count) {
    if (count < 0)
        RefuseReply(1);
    TBytes result(std::size_t(count), 0);
    if (count > 0)
        Read(result.data(), 0, count);
    return result;
}

TBytes TTNSConnection::ReadShortText(Integer count) {
    if (flags_[FlagCounted] == 2)
        count = ReadUB1();
    return ReadRaw(count);
}

AnsiString TTNSConnection::ReadNulText(Integer max) {
    AnsiString text;
    for (Integer i = 0; i < max; ++i) {
        const Byte b = ReadUB1();
        if (b == 0)
            break;
        text.push_back(static_cast<char>(b));
    }
    return text;
}

bool TTNSConnection::ReadsNextChunkLength(Integer& length, bool clrRule, bool& shortSeen) {
    // False at the zero byte that ends the value. A chunk length 254 that the chunk rule
    // ignores comes back as 0 with true.
    const Byte l = ReadUB1();
    if (l == 0)
        return false;
    if (l == 254 && flags_[FlagChunkRule] && (clrRule || shortSeen)) {
        length = 0;
        return true;
    }
    if (l < 254)
        shortSeen = true;
    length = l;
    return true;
}

void TTNSConnection::ReadChunks(TBytes& value, bool clrRule, Integer max) {
    bool shortSeen = false;
    Integer length = 0;
    while (ReadsNextChunkLength(length, clrRule, shortSeen)) {
        if (length == 0)
            continue;
        if (Integer(value.size()) > max - length)
            FailProtocol();
        const std::size_t at = value.size();
        value.resize(at + std::size_t(length));
        Read(value.data(), Integer(at), length);
    }
}

TBytes TTNSConnection::ReadCLR() {
    const Byte first = ReadUB1();
    if (first == 0 || first == 255)
        return {};
    if (first == 253)
        RefuseReply(1);
    TBytes value;
    if (first == 254)
        ReadChunks(value, true, NetMaxServerText);
    else
        value = ReadRaw(first);
    return value;
}

TBytes TTNSConnection::ReadCountedChunked(Integer& count, Integer max) {
    TBytes value;
    ReadCountedChunkedInto(value, max);
    count = Integer(value.size());
    return value;
}

void TTNSConnection::ReadCountedChunkedInto(TBytes& value, Integer max) {
    const Byte first = ReadUB1();
    value.clear();
    if (first == 253)
        RefuseReply(1);
    if (first == 254)
        ReadChunks(value, false, max);
    else if (first != 0 && first != 255) {
        // Mostly the packet holds the whole value: copied straight, with no zeroing first.
        if (packetLength_ - readPos_ >= first) {
            const Byte* at = buffer_.data() + readPos_;
            value.assign(at, at + first);
            readPos_ += first;
            return;
        }
        value.resize(first);
        Read(value.data(), 0, first);
    }
}

TBytes TTNSConnection::ReadChunked() {
    Integer count = 0;
    return ReadCountedChunked(count);
}

Integer TTNSConnection::ReadChunkedInto(Byte* buffer, Integer offset, Integer capacity, Integer max) {
    if (capacity < 0)
        throw ERangeError(u"Negative capacity");
    Integer stored = 0;
    Integer total = 0;
    auto take = [&](Integer length) {
        if (total > max - length)
            FailProtocol();
        total += length;
        while (length > 0) {
            const Integer room = capacity - stored;
            if (room > 0) {
                const Integer n = std::min(room, length);
                Read(buffer, offset + stored, n);
                stored += n;
                length -= n;
            } else {
                Byte drop[64];
                const Integer n = std::min<Integer>(length, sizeof drop);
                Read(drop, 0, n);
                length -= n;
            }
        }
    };
    const Byte first = ReadUB1();
    if (first == 0 || first == 255)
        return 0;
    if (first == 253)
        RefuseReply(1);
    if (first != 254) {
        take(first);
        return stored;
    }
    bool shortSeen = false;
    Integer length = 0;
    while (ReadsNextChunkLength(length, true, shortSeen))
        take(length);
    return stored;
}

TBytes TTNSConnection::ReadLengthAndChunked(Integer max) {
    const Integer length = ReadUB4();
    if (length <= 0)
        return {};
    if (length > max)
        FailProtocol();
    Integer count = 0;
    return ReadCountedChunked(count, max);
}

// --- Shared connection -------------------------------------------------------------------

TTNSConnectionRef* TTNSConnectionRef::Create(std::unique_ptr<TTNSConnection> connection) {
    return new TTNSConnectionRef(std::move(connection));
}

void TTNSConnectionRef::Release() {
    if (refCount_ <= 0)
        return;
    if (--refCount_ == 0)
        delete this;
}

void TTNSConnectionRef::Drop() {
    if (refCount_ <= 0)
        return;
    connection_.reset();
    if (--refCount_ == 0)
        delete this;
}
