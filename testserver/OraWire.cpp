/*
 * Carries TNS packets over a byte channel and codes the TTC fields inside them. The link cuts the
 * incoming stream into packets by the length in their header, and the reader joins the bodies of
 * successive DATA packets, so a field may start in one packet and end in another. The writer only
 * gathers encoded fields in its own buffer. A stream that ends early surfaces as EOraWireClosed,
 * malformed input as EOraProtocolError and a break as EOraBreak.
 */
#include "testserver/OraWire.h"

#include "platform/rtl/CodePage.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>

EOraProtocolError::EOraProtocolError(const std::string& what) : Exception(Utf8ToString("protocol error: " + what)) {}

// ---- channels ---------------------------------------------------------------------------

size_t OraSocketChannel::ReceiveFromSocket(Byte* buffer, size_t count) {
    for (;;) {
        ssize_t n = ::recv(fd_, buffer, count, 0);
        if (n >= 0) return size_t(n);
        if (errno == EINTR) continue;
        return 0;  // a reset or a shut-down socket ends the stream like a close
    }
}

// May return fewer bytes than asked, so a caller needing an exact count must loop as ReceiveExact
// does; 0 for a nonzero count means the stream ended.
size_t OraSocketChannel::Receive(Byte* buffer, size_t count) {
    if (inputStart_ == inputEnd_) {
        // A request at least as large as the buffer skips the extra copy. This is right only while
        // the buffer is empty, or newer bytes would overtake the buffered ones.
        if (count >= input_.size()) return ReceiveFromSocket(buffer, count);
        inputStart_ = 0;
        inputEnd_ = ReceiveFromSocket(input_.data(), input_.size());
    }
    const size_t n = std::min(count, inputEnd_ - inputStart_);
    std::memcpy(buffer, input_.data() + inputStart_, n);
    inputStart_ += n;
    return n;
}

void OraSocketChannel::Send(const Byte* bytes, size_t count) {
    while (count > 0) {
        // MSG_NOSIGNAL makes a closed peer show up as an error here instead of a SIGPIPE that
        // would end the process. A partial send goes round the loop with the rest.
        ssize_t n = ::send(fd_, bytes, count, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw EOraWireClosed();
        bytes += n;
        count -= size_t(n);
    }
}

bool OraSocketChannel::WaitReadable(int timeoutMs) {
    // Bytes already taken into the buffer are invisible to poll, which could wait out the timeout
    // although input is ready.
    if (inputStart_ < inputEnd_) return true;
    pollfd p{fd_, POLLIN, 0};
    for (;;) {
        int rc = ::poll(&p, 1, timeoutMs);
        if (rc < 0 && errno == EINTR) continue;
        return rc > 0;
    }
}

size_t OraMemoryChannel::Receive(Byte* buffer, size_t count) {
    size_t n = std::min(count, input_.size() - pos_);
    if (n) std::memcpy(buffer, input_.data() + pos_, n);
    pos_ += n;
    return n;
}

void OraMemoryChannel::Send(const Byte* bytes, size_t count) { output_.insert(output_.end(), bytes, bytes + count); }

// ---- packets ----------------------------------------------------------------------------

Word OraTnsPacket::Word16(size_t at) const {
    // Reads past the end answer 0, so a short packet needs no length check before its fields are
    // tested.
    if (at + 2 > bytes.size()) return 0;
    return Word((bytes[at] << 8) | bytes[at + 1]);
}

void OraTnsLink::ReceiveExact(Byte* buffer, size_t count) {
    while (count > 0) {
        size_t n = channel_.Receive(buffer, count);
        if (n == 0) throw EOraWireClosed();
        buffer += n;
        count -= n;
    }
}

OraTnsPacket OraTnsLink::ReceivePacket() {
    OraTnsPacket packet;
    packet.bytes.resize(kTnsHeaderSize);
    ReceiveExact(packet.bytes.data(), kTnsHeaderSize);
    size_t length = packet.Word16(0);
    // The length counts the header too: bytes 01 0A announce 266 in all. A smaller length than the
    // header would make the subtraction for the body wrap around.
    if (length < kTnsHeaderSize) throw EOraProtocolError("packet length " + std::to_string(length) + " below the header");
    if (length > receiveLimit_) throw EOraProtocolError("packet length " + std::to_string(length) + " over the limit");
    packet.type = packet.bytes[4];
    packet.flags = packet.bytes[5];
    // Growing keeps the header in place, so offsets into bytes always count from the start of the
    // packet.
    packet.bytes.resize(length);
    ReceiveExact(packet.bytes.data() + kTnsHeaderSize, length - kTnsHeaderSize);
    return packet;
}

void OraTnsLink::SendPacket(Byte type, std::span<const Byte> body, Byte flags) { SendAssembled(type, flags, {}, body); }

void OraTnsLink::SendData(std::span<const Byte> part) {
    // A DATA body opens with two flag bytes, which NextDataPacket tests for the end of the stream
    // on the receiving side.
    const Byte noDataFlags[2] = {0, 0};
    SendAssembled(kTnsData, 0, noDataFlags, part);
}

void OraTnsLink::SendAssembled(Byte type, Byte flags, std::span<const Byte> lead, std::span<const Byte> body) {
    const size_t length = kTnsHeaderSize + lead.size() + body.size();
    if (length > 0xFFFF) throw EOraProtocolError("packet too long to send");
    // Zeroes the header bytes not set below, which would otherwise keep values of the previous
    // packet, while reusing the buffer's room.
    sendBuffer_.assign(kTnsHeaderSize, 0);
    sendBuffer_[0] = Byte(length >> 8);
    sendBuffer_[1] = Byte(length);
    sendBuffer_[4] = type;
    sendBuffer_[5] = flags;
    sendBuffer_.insert(sendBuffer_.end(), lead.begin(), lead.end());
    sendBuffer_.insert(sendBuffer_.end(), body.begin(), body.end());
    channel_.Send(sendBuffer_.data(), sendBuffer_.size());
}

void OraTnsLink::SendRaw(std::span<const Byte> bytes) { channel_.Send(bytes.data(), bytes.size()); }

void OraTnsLink::SendMarker(Byte kind) {
    const Byte body[3] = {1, 0, kind};
    SendPacket(kTnsMarker, body);
}

// ---- TTC reader -------------------------------------------------------------------------

void OraTtcReader::Requeue(std::vector<OraTnsPacket> packets) {
    for (OraTnsPacket& p : packets) queued_.push_back(std::move(p));
}

void OraTtcReader::NextDataPacket() {
    for (;;) {
        OraTnsPacket packet;
        // Requeued packets go first, in the order they were handed back, before anything new is
        // read from the link.
        if (queued_.empty()) {
            packet = link_.ReceivePacket();
        } else {
            packet = std::move(queued_.front());
            queued_.pop_front();
        }
        if (packet.type == kTnsMarker) {
            // A reset on its own answers nothing; a break interrupts what is being read.
            if (packet.Length() >= 11 && packet.bytes[8] == 1 && packet.bytes[10] == kTnsMarkerReset) continue;
            throw EOraBreak();
        }
        if (packet.type != kTnsData) throw EOraProtocolError("packet type " + std::to_string(packet.type) + " in the data stream");
        if (packet.Length() < kTnsDataHeaderSize) throw EOraProtocolError("DATA packet without its data flags");
        if (packet.Word16(8) & kTnsDataEof) throw EOraWireClosed();
        // Replaced only after all checks, so an exception above leaves the current packet and
        // position as they were.
        packet_ = std::move(packet);
        pos_ = kTnsDataHeaderSize;
        // A DATA packet with nothing after its flags is skipped, so on return at least one byte
        // can be read.
        if (!PacketExhausted()) return;
    }
}

Word OraTtcReader::ReadFixedUB2() {
    // Read in its own statement because the low byte comes first on the wire: 34 12 gives 0x1234.
    Byte low = ReadUB1();
    return Word(low | (ReadUB1() << 8));
}

void OraTtcReader::RaiseWideNumber(int bits, Byte bytes) {
    throw EOraProtocolError(std::to_string(bits) + "-bit value with " + std::to_string(bytes) + " bytes");
}

std::vector<Byte> OraTtcReader::ReadRaw(size_t count) {
    // Checked before the reserve, so a huge count fails without allocating memory for it.
    if (count > kTtcMaxValue) throw EOraProtocolError("raw run too long");
    std::vector<Byte> bytes;
    bytes.reserve(count);
    while (bytes.size() < count) {
        if (PacketExhausted()) NextDataPacket();
        size_t n = std::min(count - bytes.size(), packet_.bytes.size() - pos_);
        bytes.insert(bytes.end(), packet_.bytes.begin() + long(pos_), packet_.bytes.begin() + long(pos_ + n));
        pos_ += n;
    }
    return bytes;
}

std::vector<Byte> OraTtcReader::ReadValue(size_t limit) {
    // The first byte selects the form: 0 is an empty value, 1 to 252 is the length itself, and 254
    // starts chunks, each led by its own length, up to a zero length.
    Byte first = ReadUB1();
    if (first == 0) return {};
    if (first <= 252) {
        if (first > limit) throw EOraProtocolError("value longer than allowed");
        return ReadRaw(first);
    }
    if (first != 254) throw EOraProtocolError("value length byte " + std::to_string(first));
    std::vector<Byte> value;
    for (;;) {
        Byte chunk = ReadUB1();
        if (chunk == 0) return value;
        if (chunk > 252) throw EOraProtocolError("chunk length byte " + std::to_string(chunk));
        // Tested before the chunk is read, so the collected value never grows past the limit.
        if (value.size() + chunk > limit) throw EOraProtocolError("value longer than allowed");
        std::vector<Byte> part = ReadRaw(chunk);
        value.insert(value.end(), part.begin(), part.end());
    }
}

std::string OraTtcReader::ReadText(size_t announcedLength) {
    std::vector<Byte> bytes = ReadValue(std::min(announcedLength, kTtcMaxValue));
    // ReadValue enforces only the upper bound; this catches text shorter than announced.
    if (bytes.size() != announcedLength)
        throw EOraProtocolError("text of " + std::to_string(bytes.size()) + " bytes announced as " +
                                std::to_string(announcedLength));
    return std::string(bytes.begin(), bytes.end());
}

std::string OraTtcReader::ReadNulText(size_t max) {
    std::string text;
    for (;;) {
        Byte b = ReadUB1();
        if (b == 0) return text;
        // The terminator does not count: with max 3, three characters and a zero byte pass, a
        // fourth character raises.
        if (text.size() >= max) throw EOraProtocolError("unterminated text");
        text += char(b);
    }
}

// ---- TTC writer -------------------------------------------------------------------------

void OraTtcWriter::Universal(Int64 value) {
    if (value == 0) {
        UB1(0);
        return;
    }
    bool negative = value < 0;
    UInt64 magnitude = negative ? UInt64(-value) : UInt64(value);
    magnitude &= 0xFFFFFFFFu;
    Byte n = 4;
    while (n > 1 && (magnitude >> ((n - 1) * 8)) == 0) --n;
    // The count byte carries the sign in its top bit, and the magnitude follows high byte first
    // without leading zeros: -300 becomes 82 01 2C.
    UB1(Byte(n | (negative ? 0x80 : 0)));
    for (int k = n - 1; k >= 0; --k) UB1(Byte(magnitude >> (k * 8)));
}

void OraTtcWriter::FixedUB2LE(Word value) {
    UB1(Byte(value));
    UB1(Byte(value >> 8));
}

void OraTtcWriter::FixedUB2BE(Word value) {
    UB1(Byte(value >> 8));
    UB1(Byte(value));
}

void OraTtcWriter::Value(std::span<const Byte> bytes) {
    // Up to 64 bytes go out behind one length byte, so an empty value is a single 0. Longer ones
    // go in chunks: 130 bytes become 254, then chunks of 64, 64 and 2, then 0, the layout
    // ReadValue takes apart.
    if (bytes.size() <= 64) {
        UB1(Byte(bytes.size()));
        Raw(bytes);
        return;
    }
    // Room for the chunks and their length bytes at once: a long value grows the buffer once.
    bytes_.reserve(bytes_.size() + bytes.size() + bytes.size() / 64 + 3);
    UB1(254);
    for (size_t at = 0; at < bytes.size(); at += 64) {
        size_t n = std::min<size_t>(64, bytes.size() - at);
        UB1(Byte(n));
        Raw(bytes.subspan(at, n));
    }
    UB1(0);
}

