#pragma once
// One connection of the direct client in the Oracle network protocol's packet layer (TNS):
// the CONNECT exchange with REDIRECT and RESEND, DATA packets that carry the two-task (TTC)
// byte stream, and break/reset MARKER packets; on top of that the typed TTC read and write
// primitives, whose integer and string encodings follow the representation flags agreed
// during the session's negotiation.
//
// Packet header (8 bytes, big-endian): length including the header, 0, type, flags 0, 0.
// A DATA packet adds a 16-bit data-flags word and then the payload from byte 10.
//
// One fixed buffer serves both directions: the protocol alternates strictly, every read that
// needs a new packet first flushes pending output, and a packet is built only after the
// previous answer has been consumed. Every length read from the network is checked before a
// byte is copied, so a truncated, oversized or malformed packet raises and never reads or
// writes outside the buffer.

#include "dataaccess/oranet/NetErrors.h"
#include "dataaccess/oranet/NetTransport.h"
#include "dataaccess/oranet/TNSConnectionHooks.h"

#include "platform/rtl/Types.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

constexpr Byte TNS_CONNECT = 1;
constexpr Byte TNS_ACCEPT = 2;
constexpr Byte TNS_REFUSE = 4;
constexpr Byte TNS_REDIRECT = 5;
constexpr Byte TNS_DATA = 6;
constexpr Byte TNS_RESEND = 11;
constexpr Byte TNS_MARKER = 12;

constexpr Word TNS_DATA_EOF = 0x0040;  // data flags of the last packet before disconnecting
constexpr Byte TNS_MARKER_BREAK = 1;
constexpr Byte TNS_MARKER_RESET = 2;

constexpr Integer TNSPacketBufferSize = 4096;
constexpr Integer TNSHeaderSize = 8;
constexpr Integer TNSDataHeaderSize = 10;
constexpr Integer TNSConnectHeaderSize = 34;
// No incoming packet may be longer than this, whatever SDU was agreed.
constexpr Integer TNSMaxIncomingPacket = 4086;
constexpr Integer TNSMaxConnectDescriptor = TNSPacketBufferSize - TNSConnectHeaderSize;
// A server that keeps answering RESEND or REDIRECT is given up on after this many answers.
constexpr Integer TNSMaxConnectRounds = 32;
// The smallest SDU an ACCEPT may announce; less cannot carry a DATA packet worth the name.
constexpr Integer TNSMinAcceptedSDU = 512;
// A sound server answers a break with one break/reset exchange and sends its answer in DATA
// packets that carry bytes. A call (from its request to the next request) that meets more
// marker exchanges than TNSMaxMarkersPerCall or more DATA packets without payload than
// TNSMaxEmptyPacketsPerCall, or a reset wait that sees more packets than TNSMaxResetWait
// without the reset, faces a server that will never answer: ORA-03106. The counts belong to
// the call, not to one read, so that no pattern of markers and empty packets starts them
// again.
constexpr Integer TNSMaxMarkersPerCall = 4;
constexpr Integer TNSMaxEmptyPacketsPerCall = 8;
constexpr Integer TNSMaxResetWait = 16;
// Milliseconds a break gives the call it breaks to end, when the session sets no connect
// time-out of its own. A call still waiting on the server after that loses the connection,
// which ends it as a lost connection (the session is gone): a server that answers the
// break's marker but never the call holds the client no longer.
constexpr Integer TNSBreakAnswerWait = 3000;

constexpr Word TNSVersion = 308;
constexpr Word TNSLowestVersion = 300;
constexpr Word TNSProtocolCharacteristics = 0x4F98;

// Process-wide packet sizes that new connections start with and announce in CONNECT.
// The SDU must lie in 512..4096 (the packet buffer), the TDU in 512..65535.
Integer TNSDefaultSDU();
void SetTNSDefaultSDU(Integer value);
Integer TNSDefaultTDU();
void SetTNSDefaultTDU(Integer value);

class TTNSConnection {
public:
    static constexpr std::size_t FlagCount = 7;
    // Indexes of the representation flags.
    static constexpr Integer FlagIntegers = 1;   // bit 0: variable integer form; bit 1: UB2 little-endian
    static constexpr Integer FlagUB4Order = 2;   // bit 1: UB4 little-endian
    static constexpr Integer FlagCounted = 4;    // 2: counted strings of up to 64 bytes carry a length byte
    static constexpr Integer FlagChunkRule = 5;  // set when the server's character set id is 830
    static constexpr Integer FlagResetPending = 6;

    explicit TTNSConnection(std::unique_ptr<TNetTransport> transport);
    TTNSConnection(const TTNSConnection&) = delete;
    TTNSConnection& operator=(const TTNSConnection&) = delete;

    TNetTransport& Transport() { return *transport_; }
    const AnsiString& Host() const { return host_; }
    Integer Port() const { return port_; }
    const AnsiString& SID() const { return sid_; }
    Integer SDU() const { return sdu_; }
    Integer TDU() const { return tdu_; }
    Integer SendPacketSize() const { return sendPacketSize_; }
    bool UTF16() const { return utf16_; }
    void SetUTF16(bool value) { utf16_ = value; }

    Byte RepresentationFlag(Integer index) const;
    void SetRepresentationFlag(Integer index, Byte value);
    // The state at connect: flags 0-3 become 0, 2, 1, 1; the others keep their values.
    void ResetRepresentationFlags();

    // --- Packet layer ------------------------------------------------------------------

    // timeout (milliseconds, 0 for none) is one deadline for the whole exchange up to the
    // logon: every connect, send and receive, also after redirects, gets only the time that
    // remains of it, and the time-out raises once it has passed; the session clears it once
    // it stands (ClearTimeouts). Whatever fails, the transport is closed before the error
    // leaves.
    void Connect(const AnsiString& host, Integer port, Integer timeout, const AnsiString& sid);
    void ClearTimeouts() { transport_->ClearTimeouts(); }
    // Sends the pending DATA packet (possibly empty) with the end-of-file flag and closes.
    void Disconnect();
    bool Connected() const { return transport_->Connected(); }
    void CheckConnected() const;

    AnsiString BuildConnectDescriptor() const;
    void ApplyRedirect(const AnsiString& text);

    void Send(const Byte* buffer, Integer count);
    void SendUnbuffered(const Byte* buffer, Integer count);
    void Receive(Byte* buffer, Integer offset, Integer count);
    void SendPacket(Integer length, Byte type, Byte flags);
    // Reads one packet into the buffer and checks its header.
    void ReceivePacket(Integer& length, Byte& type, Byte& flags);
    void FlushData(Word dataFlags);

    // A new outgoing message may only start once the last answer has been read to its end:
    // the buffer it is built in still holds that answer. Starting one earlier raises
    // ENetUnknownError 1 and leaves the unread bytes alone.
    void Write(const Byte* bytes, Integer offset, Integer count);
    // Takes count bytes of the incoming DATA stream; answers count.
    Integer Read(Byte* buffer, Integer offset, Integer count);

    // The server broke the protocol in a way that leaves the stream out of step (or would
    // keep the client busy for ever): nothing that follows can be read as its answers, no
    // later call's either. The transport is closed, so that no call waits on it again, what
    // was received and not read is dropped, and ENetError code raised; FailProtocol raises
    // 3106.
    [[noreturn]] void FailStream(Integer code);
    [[noreturn]] void FailProtocol() { FailStream(3106); }
    // The reply holds what the client does not take (ENetUnknownError code): the rest of it
    // stays unread, where the next call would take it for its own answer. The connection
    // ends as in FailStream.
    [[noreturn]] void RefuseReply(Integer code);

    // A marker never goes out while a packet is part-way out: it waits for the packet.
    void SendMarker(Byte kind);
    void SendBreak();
    // A break from another thread than the one whose call uses the connection. A call counts
    // from its request's first byte: a break that comes while the request is built or sent
    // waits for it to go out whole, and its marker then follows it, never before it (where
    // the server would meet a break between calls and run the call as sent) nor inside it
    // (where the server would read it as part of the request). A call still sending its
    // request waitMs after the break, or still waiting for its answer then, answer to the
    // marker or not, loses the connection, which ends it with ENetError 0, as a break from the
    // call's own thread does. With no call under way there is nothing to stop, and nothing
    // goes out: the server would end the next call with the break. Only the call stopped is
    // waited for: once it has ended, or the connection has closed, the thread's next call is
    // left alone, however long it lasts.
    void SendBreakAndWait(Integer waitMs);
    // Whether a break from another thread is waiting for the request in progress to go out
    // whole before it sends its marker (for tests that must see it wait).
    bool BreakAwaitsRequest();
    // A break from the blocking hook of the thread whose call sends or waits on this
    // connection (the user stopping the call): answers true, and the marker goes once per
    // call, at once when the request is out, else as soon as it is. The call goes on for the
    // server's answer to the break; still sending its request or waiting giveUpMs after the
    // break, it loses the connection (ENetError 0). False, with nothing sent, when no call of
    // this thread uses the connection.
    bool BreakWaitHere(Integer giveUpMs);
    void ResetAfterMarker();
    // The reader of the call's answer has read its end (the status or the end of the call, or
    // the call failed): a break from another thread no longer waits for it.
    void EndCall();
    // The call failed while its request was still being built: none of it may go out as the
    // start of the next call's. Bytes that never left are dropped. A request the server has
    // part of, or that answers a call whose answer is under way, is ended as a stop ends a
    // call: the break's marker goes out (the call counts as stopped, and no other break sends
    // one), and the caller reads the server's answer to it, true; the connection is given up
    // (DropConnection) only when the marker cannot go. False when no request is in progress
    // or none of it went out.
    bool AbandonRequest();
    // Whether the call in progress was stopped by this client, from its thread's hook or from
    // another thread (the marker sent, or owed until the request is out). Its thread asks.
    bool StoppedThisCall() const { return brokenHere_ || breakSent_; }

    // The cursor of a statement freed while it was open, or of a handle that took another
    // cursor in its place: freeing waits on nothing, so the close goes out ahead of the
    // session's next call of any kind (CloseOwedCursors), and a session that ends first takes
    // its cursors with it. session is what SessionNumber answered when the cursor was had: a
    // cursor of an earlier session is owed nothing, as its number may name a cursor of the
    // session now held. A new connect forgets the old session's.
    void OweCursorClose(Integer cursor, Cardinal session);
    // One cursor owed a close, taken off the list; false when none is owed.
    bool TakeOwedCursorClose(Integer& cursor);
    // The server session the connection holds: each connect starts a new one, numbered apart
    // from every other connection's. A cursor number names a cursor of one session only, and
    // the server hands the same numbers out again.
    Cardinal SessionNumber() const { return sessionNumber_.load(); }

    // Drops what is left of the current incoming packet.
    void SkipRestOfPacket() { readPos_ = packetLength_; }
    bool InputPending() const { return readPos_ < packetLength_; }

    Integer WritePosition() const { return writePos_; }
    // Room for up to count bytes in a packet already begun, for a caller that writes a short
    // part of a message in place, exactly as the writers would, and then tells how many bytes
    // it wrote; null when the writers must do it (no packet begun, or too little room).
    Byte* RoomInPacket(Integer count) {
        if (writePos_ <= TNSDataHeaderSize || count > sendPacketSize_ - writePos_)
            return nullptr;
        return buffer_.data() + writePos_;
    }
    void WroteInPacket(Integer count) { writePos_ += count; }
    // Whether UB2 numbers take the variable form (flag 1, bit 0).
    bool VariableIntegers() const { return (flags_[FlagIntegers] & 1) != 0; }
    Integer PacketLength() const { return packetLength_; }
    Integer ReadPosition() const { return readPos_; }
    // The bytes of the current packet, header included.
    std::span<const Byte> Packet() const { return {buffer_.data(), static_cast<std::size_t>(packetLength_)}; }

    // --- TTC writers ---------------------------------------------------------------------

    void WriteUB1(Byte value);
    // In the form ReadUB2 takes under the same flags, so that every value reads back as
    // itself: the variable form (a length byte, then the significant bytes high byte first;
    // 0 is the single byte 0) once the negotiation agreed on it, before that two bytes in the
    // byte order of flag 1.
    void WriteUB2(Word value);
    // 0 as one zero byte, else a length byte and the significant bytes high byte first;
    // the value is taken as unsigned 32-bit.
    void WriteUB4(Cardinal value);
    // WriteUB4's bytes (at most 5) put at p; answers where they end.
    static Byte* PutUB4(Byte* p, Cardinal value);
    void WriteBool(bool value);
    // Tells whether a value follows later in the message.
    void WritePointer(bool present);
    // The counted form: up to 64 bytes with a length byte (when flag 4 is 2), longer values
    // as 254, chunks of at most 64 bytes each with its length, and a zero byte. An empty
    // value is the single length byte 0.
    void WriteChunked(const Byte* bytes, Integer offset, Integer count);
    // The whole-array form: nothing for an empty array, else as above.
    void WriteChunked(std::span<const Byte> bytes);
    // Nothing for an empty text, else its bytes (system code page) through WriteChunked.
    void WriteText(const AnsiString& text);
    void WriteRaw(std::span<const Byte> bytes);
    void WriteUB4Array(std::span<const Cardinal> values);
    // A zero byte for an empty array, else WriteUB4 of its length.
    void WriteArrayLength(std::size_t length);

    // --- TTC readers ---------------------------------------------------------------------

    Byte ReadUB1();
    // size 2 or 4. Variable form: a length byte (bit 7 negative, low bits the count, at most
    // 4); fixed form: size bytes. Byte order by flags 1 and 2. Any other size or count
    // raises ENetUnknownError 1.
    Integer ReadUniversal(Integer size);
    Word ReadUB2() {
        Integer value;
        return static_cast<Word>(ReadsSmallInPlace(value) ? value : ReadUniversal(2));
    }
    Integer ReadUB4() {
        Integer value;
        return ReadsSmallInPlace(value) ? value : ReadUniversal(4);
    }
    // 0; 1-4 bytes high first; 129-132: the negative of 1-4 following bytes.
    Int64 ReadVarInt();
    TBytes ReadRaw(Integer count);
    // The count from a length byte when flag 4 is 2, else count.
    TBytes ReadShortText(Integer count);
    // Up to max bytes, stopping after a zero byte; the text before it.
    AnsiString ReadNulText(Integer max);
    // A server text: more than NetMaxServerText bytes raise ENetError 3106.
    TBytes ReadCLR();
    // A value of at most max bytes; a longer one raises ENetError 3106.
    TBytes ReadCountedChunked(Integer& count, Integer max = 0x7FFFFFFF);
    // The same into Value, which is emptied first and keeps the room it had.
    void ReadCountedChunkedInto(TBytes& value, Integer max = 0x7FFFFFFF);
    TBytes ReadChunked();
    // As ReadCLR, storing at most capacity bytes at buffer + offset and dropping the rest
    // of the value; answers the number stored. A value longer than max raises ENetError 3106.
    Integer ReadChunkedInto(Byte* buffer, Integer offset, Integer capacity, Integer max = 0x7FFFFFFF);
    // A value whose length comes first as a UB4: at most max bytes, by its length and by its
    // bytes, else ENetError 3106.
    TBytes ReadLengthAndChunked(Integer max = NetMaxServerText);
    // A value of at most 252 bytes in the counted form (empty as 0 or 255) followed by a UB2
    // of at most one byte in the variable form, both whole in the packet: both are read, the
    // value's bytes answered where the packet holds them (good until the next read). False,
    // with nothing read, for any other form or when the packet does not hold them whole.
    bool ReadsShortValueAndUB2InPlace(std::span<const Byte>& value, Word& number) {
        if (!(flags_[FlagIntegers] & 1) || readPos_ >= packetLength_)
            return false;
        const Integer start = readPos_;
        const Byte first = buffer_[std::size_t(start)];
        if (first == 253 || first == 254)
            return false;
        const Integer length = first == 255 ? 0 : first;
        if (packetLength_ - start - 1 < length)
            return false;
        readPos_ = start + 1 + length;
        Integer small = 0;
        if (!ReadsSmallInPlace(small)) {
            readPos_ = start;
            return false;
        }
        value = {buffer_.data() + start + 1, std::size_t(length)};
        number = Word(small);
        return true;
    }

private:
    // A number of at most one byte in the variable form (the length byte 0, or 1 and the byte),
    // taken from the packet in place; false, with nothing read, for any other form or when the
    // packet does not hold it whole.
    bool ReadsSmallInPlace(Integer& value) {
        if (!(flags_[FlagIntegers] & 1) || readPos_ >= packetLength_)
            return false;
        const Byte length = buffer_[std::size_t(readPos_)];
        if (length == 0) {
            ++readPos_;
            value = 0;
            return true;
        }
        if (length != 1 || packetLength_ - readPos_ < 2)
            return false;
        value = buffer_[std::size_t(readPos_) + 1];
        readPos_ += 2;
        return true;
    }
    void ResetBuffers();
    // Closes the transport and forgets what was received and not read, and what was written
    // and not sent.
    void DropConnection();
    // A new call: its marker and empty-packet counts start from nothing.
    void StartCall();
    // The first bytes of a message: the last answer must have been read; a new request also
    // starts without a break of the call before.
    void StartMessage();
    // What a packet that goes out is to the request in progress: a part with more to come,
    // its last packet (the call then waits for its answer), or no part of a request.
    enum class TRequestPart { Middle, Last, None };
    void SendPacketOf(Integer length, Byte type, Byte flags, TRequestPart part);
    void Flush(Word dataFlags, TRequestPart part);
    // One packet or marker on the wire at a time: TakeWire waits while another goes out;
    // ReleaseWire ends it and, for a packet, tells what it was to its request: the request's
    // last packet marks the call waiting under the same lock, so that a break from another
    // thread finds the call under way exactly once its request is out.
    void TakeWire();
    void ReleaseWire(std::optional<TRequestPart> part = std::nullopt);
    // The hook SetTNSBeforeRequestOutForTest armed, when one is.
    void RunBeforeRequestOutHook();
    // The break's marker from another thread, once the request in progress is out whole and
    // the wire free: Sent; NoCall, with nothing sent, when no call then waits for its answer
    // or its break has gone already;
    // TimedOut, with nothing sent, when that did not come, or the marker could not go out, by
    // giveUpAt.
    // stopped: the number of the call the marker stops.
    enum class TBreakMarker { Sent, NoCall, TimedOut };
    TBreakMarker SendBreakMarkerBy(std::chrono::steady_clock::time_point giveUpAt, std::uint64_t& stopped);
    void CheckNoInputPending() const;
    void ConnectRounds();
    // Opens the transport within what remains of the connect deadline.
    void OpenWithinDeadline();
    void CheckAccept(Integer length) const;
    void SendConnectPacket();
    void ReadChunks(TBytes& value, bool clrRule, Integer max);
    bool ReadsNextChunkLength(Integer& length, bool clrRule, bool& shortSeen);
    bool PeekStatusCode(Integer& code) const;

    std::unique_ptr<TNetTransport> transport_;
    AnsiString host_ = "local";
    Integer port_ = 1521;
    AnsiString sid_ = "orcl";
    Integer sdu_;
    Integer tdu_;
    Integer sendPacketSize_;
    std::array<Byte, TNSPacketBufferSize> buffer_{};
    Integer writePos_ = TNSDataHeaderSize;
    Integer packetLength_ = 0;
    Integer readPos_ = 0;
    std::array<Byte, FlagCount> flags_{0, 2, 1, 1, 0, 0, 0};
    bool utf16_ = false;
    bool hasDeadline_ = false;
    std::chrono::steady_clock::time_point deadline_{};
    // Markers and empty DATA packets met since the current call's request went out.
    Integer markersThisCall_ = 0;
    Integer emptyPacketsThisCall_ = 0;
    // Every request starts a call of its own number (callNumber_, the call's thread's alone).
    // Shared with a thread that breaks the call in progress: waitingCall_, the number of the
    // call whose answer is under way, from the moment its request's last packet frees the
    // wire to its answer's end (0 while none is), so that a break waits for the whole of the call it stopped, between the packets of
    // its answer too, and never for a later one; breakSent_: the call's break has gone (or
    // is owed), from whichever thread; a second stop sends no second marker, which the server
    // would answer once the first one's exchange had ended the call, cancelling the session's
    // next call.
    std::uint64_t callNumber_ = 1;
    std::atomic<std::uint64_t> waitingCall_{0};
    std::atomic<bool> breakSent_{false};
    class TWaitHere;
    // A break sent from the waiting thread's own hook, and when its call gives the server up;
    // read and written by that thread alone. markerOwed_: the break came while the request was
    // part-way out, and its marker goes once the request is out.
    bool brokenHere_ = false;
    bool gaveUpHere_ = false;
    bool markerOwed_ = false;
    std::chrono::steady_clock::time_point giveUpAt_{};
    // The wire, shared with a thread that breaks the call: sending_ while a packet or a marker
    // is part-way out, requestUnsent_ while a request is in progress (from its first byte
    // until its last packet has gone), breaksAwaitingRequest_ the breaks from other threads
    // that wait for it. All change under wireLock_. The call's thread's alone: packetOut_ (a
    // packet of the call part-way out), requestPartSent_ (a packet of the request in progress
    // has gone), requestInsideCall_ (the request answers a call whose answer is under way, as
    // the values a server asks for in the middle of its answer).
    std::mutex wireLock_;
    std::condition_variable wireFree_;
    // Statements are freed on whichever thread lets them go.
    std::mutex owedLock_;
    std::vector<Integer> owedCursors_;
    // Changed with owedCursors_ cleared, under owedLock_.
    std::atomic<Cardinal> sessionNumber_{0};
    bool sending_ = false;
    bool requestUnsent_ = false;
    Integer breaksAwaitingRequest_ = 0;
    bool packetOut_ = false;
    bool requestPartSent_ = false;
    bool requestInsideCall_ = false;
};

// Shares one connection between a service context and its statements.
class TTNSConnectionRef {
public:
    // Created on the heap with a count of 1; it frees itself when the last reference goes.
    static TTNSConnectionRef* Create(std::unique_ptr<TTNSConnection> connection);

    Integer RefCount() const { return refCount_; }
    TTNSConnection* Connection() const { return connection_.get(); }
    bool HasConnection() const { return connection_ != nullptr; }

    void AddRef() { ++refCount_; }
    // Nothing when the count is 0 or less; the last release frees the connection and the
    // holder.
    void Release();
    // Frees the connection at once (other holders then see none), then releases.
    void Drop();

private:
    explicit TTNSConnectionRef(std::unique_ptr<TTNSConnection> connection) : connection_(std::move(connection)) {}
    ~TTNSConnectionRef() = default;

    Integer refCount_ = 1;
    std::unique_ptr<TTNSConnection> connection_;
};
