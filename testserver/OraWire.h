#pragma once
// The stand-in server's side of the network protocol's byte layers: TNS packets over a
// byte channel, the pull reader that takes the two-task (TTC) stream out of DATA packets,
// and the writer that builds replies and cuts them into DATA packets of at most the agreed
// packet size.
//
// This is written apart from the direct client's connection on purpose: were both sides to
// share one codec, a mistake in it would pass every round-trip test. Only the value codecs
// (NUMBER, dates, character sets, the logon cipher) are shared.
//
// TTC messages carry no length, so the reader pulls exactly what each message's grammar
// asks for, across packet boundaries, and raises EOraProtocolError for anything that cannot
// be read: a packet whose header lies about its length, a length byte out of range, a value
// longer than the reader allows. Nothing read from the peer is trusted before it is checked.

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Types.h"

#include <array>
#include <cstddef>
#include <deque>
#include <functional>
#include <span>
#include <string>
#include <vector>

constexpr Byte kTnsConnect = 1;
constexpr Byte kTnsAccept = 2;
constexpr Byte kTnsRefuse = 4;
constexpr Byte kTnsRedirect = 5;
constexpr Byte kTnsData = 6;
constexpr Byte kTnsResend = 11;
constexpr Byte kTnsMarker = 12;
constexpr Byte kTnsMarkerBreak = 1;
constexpr Byte kTnsMarkerReset = 2;
constexpr Word kTnsDataEof = 0x0040;

constexpr size_t kTnsHeaderSize = 8;
constexpr size_t kTnsDataHeaderSize = 10;
// The longest packet the server takes: the client's CONNECT may fill its 4,096-byte buffer.
constexpr size_t kTnsMaxPacket = 4096;
// Most bytes one TTC value may have once its chunks are joined.
constexpr size_t kTtcMaxValue = 1 << 20;

// The peer closed the connection, or said goodbye with an end-of-file DATA packet.
class EOraWireClosed : public Exception {
public:
    EOraWireClosed() : Exception(u"connection closed") {}
    String ClassName() const override { return u"EOraWireClosed"; }
};

// The stream cannot be parsed any further.
class EOraProtocolError : public Exception {
public:
    explicit EOraProtocolError(const std::string& what);
    String ClassName() const override { return u"EOraProtocolError"; }
};

// The client sent a break marker while the server was reading.
class EOraBreak : public Exception {
public:
    EOraBreak() : Exception(u"break") {}
    String ClassName() const override { return u"EOraBreak"; }
};

// The bytes under the packet layer.
class OraChannel {
public:
    virtual ~OraChannel() = default;
    // Up to count bytes, waiting for at least one; 0 at the end of the stream.
    virtual size_t Receive(Byte* buffer, size_t count) = 0;
    // Sends all bytes; raises EOraWireClosed when the peer is gone.
    virtual void Send(const Byte* bytes, size_t count) = 0;
    // Whether input is waiting, after at most timeoutMs milliseconds.
    virtual bool WaitReadable(int timeoutMs) = 0;
};

// A connected TCP socket. The channel does not own the descriptor. Reads take whatever has
// arrived, up to a buffer's worth, so a packet's header and body cost one call between them.
class OraSocketChannel : public OraChannel {
public:
    explicit OraSocketChannel(int fd) : fd_(fd) {}
    size_t Receive(Byte* buffer, size_t count) override;
    void Send(const Byte* bytes, size_t count) override;
    bool WaitReadable(int timeoutMs) override;

private:
    size_t ReceiveFromSocket(Byte* buffer, size_t count);

    int fd_;
    std::array<Byte, 8192> input_{};
    size_t inputStart_ = 0;
    size_t inputEnd_ = 0;
};

// Scripted input and collected output, for tests and fuzzing.
class OraMemoryChannel : public OraChannel {
public:
    explicit OraMemoryChannel(std::span<const Byte> input) : input_(input.begin(), input.end()) {}
    size_t Receive(Byte* buffer, size_t count) override;
    void Send(const Byte* bytes, size_t count) override;
    bool WaitReadable(int) override { return pos_ < input_.size(); }
    const std::vector<Byte>& Output() const { return output_; }

private:
    std::vector<Byte> input_;
    size_t pos_ = 0;
    std::vector<Byte> output_;
};

struct OraTnsPacket {
    Byte type = 0;
    Byte flags = 0;
    std::vector<Byte> bytes;  // the whole packet, header included

    size_t Length() const { return bytes.size(); }
    Word Word16(size_t at) const;  // big-endian; 0 beyond the packet
};

// Packets over a channel.
class OraTnsLink {
public:
    explicit OraTnsLink(OraChannel& channel) : channel_(channel) {}

    OraChannel& Channel() { return channel_; }
    // The longest packet accepted from the peer.
    size_t ReceiveLimit() const { return receiveLimit_; }
    void SetReceiveLimit(size_t value) { receiveLimit_ = value; }

    // Reads one whole packet. A header shorter than 8 bytes, a length below 8 or above the
    // receive limit raises EOraProtocolError; a stream that ends raises EOraWireClosed.
    OraTnsPacket ReceivePacket();
    void SendPacket(Byte type, std::span<const Byte> body, Byte flags = 0);
    // A DATA packet without data flags carrying part of the TTC stream.
    void SendData(std::span<const Byte> part);
    // A packet whose header the caller wrote; sent as it stands.
    void SendRaw(std::span<const Byte> bytes);
    void SendMarker(Byte kind);

private:
    void ReceiveExact(Byte* buffer, size_t count);
    void SendAssembled(Byte type, Byte flags, std::span<const Byte> lead, std::span<const Byte> body);

    OraChannel& channel_;
    size_t receiveLimit_ = kTnsMaxPacket;
    // Every packet is put together here: sending one needs no allocation of its own.
    std::vector<Byte> sendBuffer_;
};

// Pulls the TTC stream out of DATA packets. A MARKER with a break raises EOraBreak; a DATA
// packet with the end-of-file flag and no payload, or the end of the channel, raises
// EOraWireClosed; any other packet type is a protocol error.
class OraTtcReader {
public:
    explicit OraTtcReader(OraTnsLink& link) : link_(link) {}

    // Inline: every number of a call header is read a byte at a time.
    Byte ReadUB1() {
        if (PacketExhausted()) NextDataPacket();
        return packet_.bytes[pos_++];
    }
    // The client's 16-bit form after the negotiation: a length byte 0..2 and that many
    // bytes, high byte first.
    Word ReadUB2() {
        const Byte n = ReadUB1();
        if (n > 2) RaiseWideNumber(16, n);
        Word value = 0;
        for (Byte k = 0; k < n; ++k) value = Word((value << 8) | ReadUB1());
        return value;
    }
    // Two bytes low byte first, whatever they hold (the data-type message's charset ids).
    Word ReadFixedUB2();
    // The client's 32-bit form: a length byte 0..4 and that many bytes, high byte first.
    Cardinal ReadUB4() {
        const Byte n = ReadUB1();
        if (n > 4) RaiseWideNumber(32, n);
        Cardinal value = 0;
        for (Byte k = 0; k < n; ++k) value = (value << 8) | ReadUB1();
        return value;
    }
    std::vector<Byte> ReadRaw(size_t count);
    // A counted value: a length byte 0..252 and the bytes, or 254 and chunks each with its
    // length byte up to a zero byte. Null, 253 and 255 are not the client's.
    std::vector<Byte> ReadValue(size_t limit = kTtcMaxValue);
    // A value announced in a header with its length: the bytes must match it.
    std::string ReadText(size_t announcedLength);
    // Bytes up to and without a zero byte, at most max before it.
    std::string ReadNulText(size_t max);

    // Forgets what is left of the current packet (after a break).
    void Discard() { pos_ = packet_.bytes.size(); }
    // Packets that came while a break was served, read before any from the link.
    void Requeue(std::vector<OraTnsPacket> packets);
    bool PacketExhausted() const { return pos_ >= packet_.bytes.size(); }

private:
    void NextDataPacket();
    // A bits-bit value announced with more bytes than it has.
    [[noreturn]] static void RaiseWideNumber(int bits, Byte bytes);

    OraTnsLink& link_;
    OraTnsPacket packet_;
    size_t pos_ = 0;
    std::deque<OraTnsPacket> queued_;
};

// Builds the TTC bytes of a reply; the session sends them as DATA packets.
class OraTtcWriter {
public:
    void UB1(Byte value) { bytes_.push_back(value); }
    // The form the client reads after the data-type negotiation: a length byte (bit 7 for a
    // negative value) and the significant bytes high byte first; 0 is one zero byte.
    // Zero, the value of most fields of a status, is written inline.
    void UB2(Integer value) { value == 0 ? UB1(0) : Universal(value); }
    void UB4(Integer value) { value == 0 ? UB1(0) : Universal(value); }
    void Universal(Int64 value);
    // Fixed 16-bit forms of the negotiation.
    void FixedUB2LE(Word value);
    void FixedUB2BE(Word value);
    void Raw(std::span<const Byte> bytes) { bytes_.insert(bytes_.end(), bytes.begin(), bytes.end()); }
    void Raw(const std::string& text) { bytes_.insert(bytes_.end(), text.begin(), text.end()); }
    // A counted value: up to 64 bytes behind a length byte, longer ones as 254, chunks of 64
    // bytes each behind its length, and a zero byte. Empty: the single byte 0.
    void Value(std::span<const Byte> bytes);
    void Value(const std::string& text) { Value(std::span<const Byte>(reinterpret_cast<const Byte*>(text.data()), text.size())); }

    std::vector<Byte>& Bytes() { return bytes_; }
    size_t Size() const { return bytes_.size(); }

private:
    std::vector<Byte> bytes_;
};
