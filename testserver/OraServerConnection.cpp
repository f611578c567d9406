/*
 * Serves one client connection of an Oracle-style wire protocol: Run takes it through the connect
 * handshake, the negotiation and then a loop of calls, which ends only by an exception. Replies
 * collect in writer_ and leave through SendReply, cut into packets that respect the agreed sdu_.
 * HoldReply draws the fault and delay planned for a reply, and SendReply then spends them. A
 * client's break travels as EOraBreak and is answered by an exchange of markers followed by a
 * status, while Abort and EOraWireClosed end the connection quietly. The session and its cursors
 * belong to the engine and are touched inside WithEngine.
 */
#include "testserver/OraServerConnection.h"

#include "testserver/OraWireCharset.h"
#include "testserver/OraWireCrypt.h"
#include "testserver/OraLexer.h"

#include "platform/rtl/CodePage.h"

#include <algorithm>
#include <chrono>
#include <random>
#include <utility>

namespace {

constexpr int kOraFatalProtocol = 3106;
constexpr int kOraUserCancel = 1013;
constexpr int kOraPasswordWillExpire = 28002;
// Each resend uses up one round of the handshake, so 63 resends still leave a round for the answer
// and 64 do not.
constexpr int kMaxConnectRounds = 64;
// A break is answered once the client's reset arrives; a client that keeps sending
// anything else is given up on.
constexpr int kMaxPacketsBeforeReset = 1024;

// The value of "(KEY=value)" in a connect descriptor, without regard to letter case.
std::string ConnectValue(const std::string& descriptor, const std::string& key) {
    // The search runs on an upper-case copy, so the key has to be given in capitals, while the
    // value is cut from the original text and keeps its case. For "(sid=orcl)" and SID the match
    // is at 0, the value starts at 0 + 3 + 2 = 5 and ends before the parenthesis at 9. The first
    // match wins.
    std::string upper = UpperAscii(descriptor);
    size_t at = upper.find("(" + key + "=");
    if (at == std::string::npos) return {};
    at += key.size() + 2;
    size_t end = descriptor.find(')', at);
    // Without a closing parenthesis the value runs to the end of the descriptor.
    return descriptor.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

std::string OraText(int code, const std::string& text) { return FormatOraMessage(code, text); }

}  // namespace

OraServerConnection::OraServerConnection(OraServerHost& host, OraChannel& channel, int sessionId)
    : host_(host), channel_(channel), link_(channel), reader_(link_), sessionId_(sessionId) {
    const OraServerOptions& o = host_.Options();
    // The TTC version is held between 4 and 6, and the server version number follows from it, not
    // from the version text.
    ttc_ = std::clamp(o.ttcVersion, 4, 6);
    serverVersion_ = ttc_ == 4 ? 7230 : ttc_ == 5 ? 8030 : 8100;
    int part = 0;
    // Each dot appends the number before it as a further decimal place, and the number after the
    // last dot is left out: 8.1.7.0.0 gives 8, 81, 817 and then 8170. The two limits keep the
    // result near one billion at most, within 32 bits.
    for (char c : o.versionText) {
        if (c == '.' && queriedVersion_ < 100000000) {
            queriedVersion_ = queriedVersion_ * 10 + part;
            part = 0;
        } else if (c >= '0' && c <= '9' && part < 100000) {
            part = part * 10 + (c - '0');
        }
    }
}

// Run has normally released everything by now, and the second call then returns at once. This one
// covers a connection destroyed without a finished Run.
OraServerConnection::~OraServerConnection() { ReleaseSession(); }

void OraServerConnection::ReleaseSession() {
    // Result cursors hold engine statements: they go under the engine's lock.
    if (cursors_.empty() && !session_) return;
    // Failures are swallowed because the destructor comes through here, and an exception leaving a
    // destructor would terminate the program.
    try {
        host_.WithEngine([this](OraEngine&) {
            cursors_.clear();
            session_.reset();
        });
    } catch (...) {
    }
}

void OraServerConnection::Run() {
    bool accepted = false;
    try {
        // A false result means the client was already answered or has nothing more to get: no
        // status is sent and the connection just ends.
        accepted = Handshake();
        if (accepted) {
            NegotiateOrServeBreak();
            Serve();
        }
    } catch (const EOraWireClosed&) {
    } catch (const Abort&) {
    } catch (const std::exception&) {
        // An unparsable stream, a break in the negotiation or an internal failure: the
        // client gets the fatal protocol status when it still can, then the close.
        if (accepted) {
            // Sending can fail again on a broken channel, and that must not keep the session from
            // being released and recorded as ended below.
            try {
                // A half-built reply may still be in the buffer; the status must not be appended
                // to it.
                writer_.Bytes().clear();
                Status fatal;
                fatal.code = kOraFatalProtocol;
                fatal.text = "fatal two-task communication protocol error";
                WriteStatus(fatal);
                SendPacketsOf(writer_.Bytes(), false);
            } catch (...) {
            }
        }
    }
    // Before the session counts as ended, so that whoever awaits the end finds its work undone.
    ReleaseSession();
    try {
        host_.Record(sessionId_, [](OraSessionRecord& r) { r.ended = true; });
    } catch (...) {
    }
}

// ---- connect ----------------------------------------------------------------------------

bool OraServerConnection::Handshake() {
    // Each round takes one connect packet and either asks for it again or gives the final answer.
    // Only the accept packet yields true; a redirect or a refusal ends this connection.
    const OraServerOptions& o = host_.Options();
    int resendsDone = 0;
    for (int round = 0; round < kMaxConnectRounds; ++round) {
        OraTnsPacket p = link_.ReceivePacket();
        // The words read next, at 14, 24 and 26, all lie inside the first 34 bytes.
        if (p.type != kTnsConnect || p.Length() < 34) return false;
        size_t clientSdu = p.Word16(14), length = p.Word16(24), offset = p.Word16(26);
        // Offset and length come from the client, so the range is checked before iterators are
        // built from it. Both are 16-bit values held in size_t, and their sum cannot wrap.
        if (offset < 34 || offset + length > p.Length()) return false;
        std::string descriptor(p.bytes.begin() + long(offset), p.bytes.begin() + long(offset + length));
        host_.Record(sessionId_, [](OraSessionRecord& r) { ++r.connectPackets; });

        if (host_.TakeFault(&OraFaults::silenceAfterConnect)) {
            Byte sink[256];
            // Input is read and dropped until the client leaves, so it waits for an answer that is
            // not sent.
            while (channel_.Receive(sink, sizeof sink) > 0) {
            }
            return false;
        }
        // The packet just read is dropped, and the next round expects the client to send its
        // connect packet anew.
        if (resendsDone < o.resends) {
            ++resendsDone;
            link_.SendPacket(kTnsResend, {});
            continue;
        }
        std::string sid = UpperAscii(ConnectValue(descriptor, "SID"));
        // SERVICE_NAME counts only when SID is absent or empty. The name is in capitals from here
        // on, for the redirect lookup as well as for the comparison with the server's own.
        if (sid.empty()) sid = UpperAscii(ConnectValue(descriptor, "SERVICE_NAME"));
        auto redirect = o.redirects.find(sid);
        if (redirect != o.redirects.end()) {
            const OraRedirect& r = redirect->second;
            std::string text = "(DESCRIPTION=(ADDRESS=(PROTOCOL=tcp)(HOST=" + r.host + ")(PORT=" + std::to_string(r.port) +
                               "))(CONNECT_DATA=(SERVICE_NAME=" + r.serviceName + "))";
            // The text follows its 16-bit length, high byte first: 300 characters are announced as
            // 1, 44.
            std::vector<Byte> body{Byte(text.size() >> 8), Byte(text.size())};
            body.insert(body.end(), text.begin(), text.end());
            link_.SendPacket(kTnsRedirect, body);
            return false;
        }
        if (sid != UpperAscii(o.sid)) {
            std::string text = "(DESCRIPTION=(ERR=12505)(VSNNUM=0)(ERROR_STACK=(ERROR=(CODE=12505)(EMFI=4))))";
            // Unlike the redirect, a refusal has two bytes in front of the text's length.
            std::vector<Byte> body{0x22, 0, Byte(text.size() >> 8), Byte(text.size())};
            body.insert(body.end(), text.begin(), text.end());
            link_.SendPacket(kTnsRefuse, body);
            return false;
        }
        // The server never sends a packet longer than what both sides allow.
        sdu_ = std::clamp<size_t>(std::min<size_t>(clientSdu, size_t(o.sdu)), 64, kTnsMaxPacket);
        // The accepted size is the smaller of both offers, but never under 64, so that a packet
        // keeps room for data behind its header. A client offering 2048 to a server set to 8192
        // gets 2048, sent as 8, 0.
        const Byte sduHigh = Byte(sdu_ >> 8), sduLow = Byte(sdu_);
        std::vector<Byte> body{0x01, 0x34, 0, 0, sduHigh, sduLow, 0x7F, 0xFF, 0x01, 0x00, 0, 0, 0, 0, 0x04, 0x04};
        link_.SendPacket(kTnsAccept, body);
        return true;
    }
    return false;
}

// ---- negotiation ------------------------------------------------------------------------

void OraServerConnection::NegotiateOrServeBreak() {
    try {
        Negotiate();
    } catch (const EOraBreak&) {
        // A break stops the negotiation as it stops a call: the marker exchange, then the
        // cancel, in the negotiation's fixed form. The session was never set up: what the client
        // sends afterwards is taken until it leaves.
        writer_.Bytes().clear();
        ExchangeBreakMarkers();
        // The fault drawn for the interrupted reply goes with it, and the status below is sent
        // without faults.
        replyHeld_ = false;
        heldFault_ = OraServerHost::ReplyFault::None;
        WriteNegotiationStatus(kOraUserCancel, "user requested cancel of current operation");
        SendPacketsOf(writer_.Bytes(), false);
        writer_.Bytes().clear();
        // This does not return: it throws Abort once the client has left, so Run never goes on to
        // Serve.
        FallSilent();
    }
}

// Two exchanges in fixed order: the client's version list is answered with the chosen version,
// banner and character sets, then its data-type message with a fixed reply. A message out of order
// is a protocol error, which ends the connection.
void OraServerConnection::Negotiate() {
    const OraServerOptions& o = host_.Options();
    if (reader_.ReadUB1() != 1) throw EOraProtocolError("protocol message expected");
    bool offered = false;
    for (int k = 0;; ++k) {
        Byte v = reader_.ReadUB1();
        // The terminator is tested before the limit, so 16 versions and their closing 0 pass,
        // while a 17th version is refused.
        if (v == 0) break;
        if (k >= 16) throw EOraProtocolError("version list without its end");
        offered = offered || v == ttc_;
    }
    // The text is read only to bring the reader to the end of the message.
    reader_.ReadNulText(64);
    if (!offered) throw EOraProtocolError("the client does not speak TTC " + std::to_string(ttc_));

    writer_.UB1(1);
    writer_.UB1(Byte(ttc_));
    writer_.UB1(0);
    // The client reads at most 50 banner bytes, its terminator included.
    writer_.Raw(("Quilvaro stand-in " + o.versionText).substr(0, 49));
    writer_.UB1(0);
    writer_.FixedUB2LE(Word(o.charsetId));
    writer_.UB1(0);
    writer_.FixedUB2LE(0);
    if (ttc_ > 4) {
        // The national character set sits at byte 5 + byte 6 + 9 of this block.
        std::vector<Byte> block(20, 0);
        // With 4 and 2 in these places the position works out as 4 + 2 + 9 = 15, which is where
        // the high byte goes, the low byte after it. Changing either means moving the character
        // set too.
        block[5] = 4;
        block[6] = 2;
        block[15] = Byte(o.ncharsetId >> 8);
        block[16] = Byte(o.ncharsetId);
        // Cut to 12 bytes, the block ends before position 15 and lacks the character set, while
        // the length written below matches the shortened block.
        if (host_.TakeFault(&OraFaults::shortNCharsetBlock)) block.resize(12);
        writer_.FixedUB2BE(Word(block.size()));
        writer_.Raw(block);
    }
    if (ttc_ > 5) {
        const Byte capabilities[] = {2, 6, 1, 1, 2};
        writer_.Raw(capabilities);
    }
    SendReply();

    if (reader_.ReadUB1() != 2) throw EOraProtocolError("data-type message expected");
    // From here on EncodeText and DecodeText work in the client's character set, and so do the
    // messages in status replies.
    clientCharset_ = reader_.ReadFixedUB2();
    reader_.ReadFixedUB2();
    reader_.ReadUB1();
    if (ttc_ > 5) {
        // Two blocks, each behind its own length byte, are read past and not kept.
        for (int k = 0; k < 2; ++k) {
            Byte n = reader_.ReadUB1();
            if (n > 64) throw EOraProtocolError("capability block too long");
            reader_.ReadRaw(n);
        }
    }
    ReadTypeTable();
    const Byte reply[] = {2, 1, 1, 1, 0, 2, 2, 10, 0, 0};
    writer_.Raw(reply);
    SendReply();
}

// The table is consumed without keeping it, since the reply is the same whatever the client lists.
// Entries differ in length, so they must be walked one by one to find the end: in 1 1 1 0 2 0 0
// the first four bytes are one entry, 2 0 is the next, and only the last 0 ends the table.
void OraServerConnection::ReadTypeTable() {
    // Entries are a type and 0, or a type, its conversion type, a representation and a
    // fourth byte; a type 0 ends the table.
    size_t bytes = 0;
    for (;;) {
        // The limit stops a client that never sends the end. It is tested between entries, so the
        // last one may run slightly past it.
        if (bytes > 4096) throw EOraProtocolError("type table without its end");
        Byte type = reader_.ReadUB1();
        ++bytes;
        if (type == 0) return;
        Byte conversion = reader_.ReadUB1();
        ++bytes;
        if (conversion == 0) continue;
        reader_.ReadUB1();
        reader_.ReadUB1();
        bytes += 2;
    }
}

// ---- calls ------------------------------------------------------------------------------

void OraServerConnection::Serve() {
    for (;;) {
        // A break can surface at whatever depth a call reads or waits. Catching it here abandons
        // that call and keeps the connection; other exceptions leave the loop and end it.
        try {
            ServeCall();
        } catch (const EOraBreak&) {
            ServeBreak();
        }
    }
}

void OraServerConnection::ServeCall() {
    // State of the previous call is reset before reading, so that a break in the new call is not
    // answered as the end of an old fetch.
    inFetch_ = false;
    replyHeld_ = false;
    heldFault_ = OraServerHost::ReplyFault::None;
    Byte message = ReadCallStart();
    if (message != 3) throw EOraProtocolError("message " + std::to_string(message) + " where a call belongs");
    Byte function = reader_.ReadUB1();
    reader_.ReadUB1();  // sequence number
    switch (function) {
        case 0x52: LogonFirst(); break;
        case 0x51: LogonSecond(); break;
        case 2: OpenCursor(); break;
        case 8: CloseCursor(); break;
        case 9:
            loggedOff_ = true;
            SimpleCall([this](OraServerSession& session) {
                // The cursors are dropped before the logoff, within the same stay under the
                // engine's lock.
                ForgetAllCursors();
                session.Logoff();
            });
            break;
        case 14: SimpleCall([](OraServerSession& session) { session.Commit(); }); break;
        case 15: SimpleCall([](OraServerSession& session) { session.Rollback(); }); break;
        case 71: CallAll(); break;
        case 98: Describe(); break;
        case 43: DescribeRange(); break;
        case 96: LobOperation(); break;
        // This gets no ordinary error reply: the exception reaches Run, which sends the fatal
        // protocol status and ends the connection.
        default: throw EOraProtocolError("unknown function " + std::to_string(function));
    }
}

// Serves calls that return no data. The reply is held before the work starts, so a break that
// arrives during the hold stops a commit or rollback from being carried out at all. SendReply then
// finds the reply already held and does not wait twice.
void OraServerConnection::SimpleCall(const std::function<void(OraServerSession&)>& work) {
    HoldReply();
    try {
        host_.WithEngine([&](OraEngine&) {
            // Without a session there is nothing to do, and the call is answered as a success.
            if (session_) work(*session_);
        });
    } catch (const Exception& e) {
        Status status;
        WriteStatusOf(e, status);
        WriteStatus(status);
        SendReply();
        return;
    }
    // Success is the single message byte 9 with no status behind it.
    writer_.UB1(9);
    SendReply();
}

// A break that arrives while no call is running is dealt with here and the wait goes on, so Serve
// does not answer it as an interrupted call.
Byte OraServerConnection::ReadCallStart() {
    for (;;) {
        try {
            return reader_.ReadUB1();
        } catch (const EOraBreak&) {
            ServeBreakBetweenCalls();
        }
    }
}

// The client's break and its next request can cross on the wire. Data arriving before the reset is
// kept and put back for the reader, since the break came ahead of it. Only a further break after
// such data cancels the request: data, reset leads to a normal call, whereas data, break, reset
// leads to the cancel status.
void OraServerConnection::ServeBreakBetweenCalls() {
    host_.Record(sessionId_, [](OraSessionRecord& r) { ++r.breaks; });
    link_.SendMarker(kTnsMarkerBreak);
    std::vector<OraTnsPacket> request;
    bool requestBroken = false;
    for (int k = 0;; ++k) {
        if (k >= kMaxPacketsBeforeReset) throw EOraProtocolError("no reset after a break");
        OraTnsPacket p = link_.ReceivePacket();
        if (p.type == kTnsMarker) {
            // The length is tested first because the marker's kind is read from byte 10.
            if (p.Length() >= 11 && p.bytes[8] == 1 && p.bytes[10] == kTnsMarkerReset) break;
            // A second break before any request belongs to this exchange.
            requestBroken = requestBroken || !request.empty();
            continue;
        }
        if (p.type != kTnsData) throw EOraProtocolError("packet type " + std::to_string(p.type) + " before the reset");
        // The end-of-file flag in the data flags means the client is closing, so no reset will
        // follow.
        if (p.Word16(8) & kTnsDataEof) throw EOraWireClosed();
        request.push_back(std::move(p));
    }
    link_.SendMarker(kTnsMarkerReset);
    if (!requestBroken) {
        // The kept packets are read as the next call, and no status is sent, because that call's
        // own reply is the answer.
        reader_.Requeue(std::move(request));
        return;
    }
    Status status;
    status.code = kOraUserCancel;
    status.text = "user requested cancel of current operation";
    WriteStatus(status);
    SendPacketsOf(writer_.Bytes(), false);
    writer_.Bytes().clear();
}

// The exchange for a break inside a call or the negotiation: unread input and the data packets
// that arrive before the reset are thrown away, as they belong to the abandoned work. The caller
// may send its status only after this returns, when both sides have sent their reset.
void OraServerConnection::ExchangeBreakMarkers() {
    reader_.Discard();
    host_.Record(sessionId_, [](OraSessionRecord& r) { ++r.breaks; });
    link_.SendMarker(kTnsMarkerBreak);
    bool reset = false;
    for (int k = 0; k < kMaxPacketsBeforeReset && !reset; ++k) {
        OraTnsPacket p = link_.ReceivePacket();
        if (p.type == kTnsMarker && p.Length() >= 11 && p.bytes[8] == 1 && p.bytes[10] == kTnsMarkerReset) reset = true;
        else if (p.type == kTnsData && (p.Word16(8) & kTnsDataEof))
            throw EOraWireClosed();
    }
    if (!reset) throw EOraProtocolError("no reset after a break");
    link_.SendMarker(kTnsMarkerReset);
}

// Carries the same fields in the same order as WriteStatus, but in fixed widths, so a change to
// one layout has to be matched in the other. The code 1013, 0x03F5, goes out as F5 03, whereas a
// 32-bit 1 would go out as 0 0 0 1.
void OraServerConnection::WriteNegotiationStatus(int code, const std::string& text) {
    // The integers of the negotiation's fixed form: 16 bits little-endian, 32 bits big-endian.
    auto ub2 = [this](Word v) { writer_.FixedUB2LE(v); };
    auto ub4 = [this](Cardinal v) {
        const Byte b[] = {Byte(v >> 24), Byte(v >> 16), Byte(v >> 8), Byte(v)};
        writer_.Raw(b);
    };
    writer_.UB1(4);
    ub4(0);  // rows
    ub2(Word(code));
    ub2(0);
    ub2(0);
    ub2(0);  // cursor
    ub2(0);  // error position
    writer_.UB1(0);
    writer_.UB1(0);
    ub2(0);
    ub2(0);
    writer_.UB1(0);
    writer_.UB1(0);
    ub4(0);  // ROWID: data object, file, kind, block, row
    ub2(0);
    writer_.UB1(0);
    ub4(0);
    ub2(0);
    ub4(0);
    writer_.UB1(0);
    writer_.UB1(0);
    ub2(0);
    ub4(0);  // iterations
    writer_.Value(StatusMessageBytes(code, text));
}

void OraServerConnection::ServeBreak() {
    // The rows counted in the fetch's status all reach the client, and the last of them whole:
    // the status must not land in the middle of a row the client is still reading.
    if (inFetch_ && fetchRowsEnd_ > 0)
        SendPacketsOf(std::span<const Byte>(writer_.Bytes()).first(std::min(fetchRowsEnd_, writer_.Size())), false);
    // Whatever lies behind fetchRowsEnd_ is a row not yet counted, and it is dropped: of 900
    // buffered bytes with the mark at 700, the client gets 700.
    writer_.Bytes().clear();
    ExchangeBreakMarkers();
    // The break's status is the call's reply: whatever was held for it is spent.
    replyHeld_ = false;
    heldFault_ = OraServerHost::ReplyFault::None;
    Status status;
    if (inFetch_) {
        // A broken fetch ends like one that ran out of rows, with the count of rows delivered, so
        // the status agrees with what the client has received.
        status.code = 1403;
        status.text = "no data found";
        status.rowCount = fetchRowCount_;
        status.commandType = 3;
    } else {
        status.code = kOraUserCancel;
        status.text = "user requested cancel of current operation";
    }
    inFetch_ = false;
    WriteStatus(status);
    SendPacketsOf(writer_.Bytes(), false);
    writer_.Bytes().clear();
}

// ---- logon ------------------------------------------------------------------------------

void OraServerConnection::ReadLogonBody(std::string& user, std::string& passwordData) {
    // Both logon calls share this layout: first the presence flags and lengths, then the texts in
    // the same order. Fields that are not used still have to be read, or the texts would be taken
    // from the wrong place.
    Byte userPresent = reader_.ReadUB1();
    Cardinal userLength = reader_.ReadUB4();
    Byte passwordPresent = reader_.ReadUB1();
    Cardinal passwordLength = reader_.ReadUB4();
    reader_.ReadUB4();
    reader_.ReadUB4();  // mode
    reader_.ReadUB4();
    reader_.ReadUB1();
    Byte present[5];
    Cardinal lengths[5];
    for (int k = 0; k < 3; ++k) {
        present[k] = reader_.ReadUB1();
        lengths[k] = reader_.ReadUB4();
    }
    reader_.ReadUB4();
    for (int k = 3; k < 5; ++k) {
        present[k] = reader_.ReadUB1();
        lengths[k] = reader_.ReadUB4();
    }
    reader_.ReadUB2();
    reader_.ReadUB4();
    reader_.ReadUB1();
    reader_.ReadUB4();
    reader_.ReadUB1();
    reader_.ReadUB4();
    reader_.ReadUB1();
    user = userPresent ? reader_.ReadText(userLength) : std::string();
    passwordData = passwordPresent ? reader_.ReadText(passwordLength) : std::string();
    // A length may be given for an absent item, so the flag decides whether there is text to skip.
    for (int k = 0; k < 5; ++k)
        if (present[k]) reader_.ReadText(lengths[k]);
}

// First half of the logon: a session key of 8 bytes is encrypted under the hash of the user's
// password and sent as hex digits. Key and user name are kept for LogonSecond, which can succeed
// only after this call.
void OraServerConnection::LogonFirst() {
    std::string user, passwordData;
    ReadLogonBody(user, passwordData);
    std::string password;
    bool known = false;
    host_.WithEngine([&](OraEngine& engine) { known = engine.FindPassword(user, password); });
    // Cleared before the user is checked, so that after an unknown name no earlier key remains for
    // LogonSecond to accept.
    sessionKey_.clear();
    pendingUser_.clear();
    if (!known) {
        host_.Record(sessionId_, [&](OraSessionRecord& r) { r.logons.push_back({UpperAscii(user), false}); });
        Status status;
        status.code = kOraInvalidLogon;
        status.text = "invalid username/password; logon denied";
        WriteStatus(status);
        SendReply();
        return;
    }
    const OraServerOptions& o = host_.Options();
    // A configured key is used only if it has exactly 8 bytes; otherwise each logon draws a random
    // one.
    if (o.fixedSessionKey.size() == 8) {
        sessionKey_ = o.fixedSessionKey;
    } else {
        std::random_device random;
        for (int k = 0; k < 8; ++k) sessionKey_.push_back(Byte(random()));
    }
    pendingUser_ = user;
    const OraWireBlock hash = OraWirePasswordHash(user, password);
    OraWireBlock block;
    std::copy_n(sessionKey_.begin(), 8, block.begin());
    const std::string hex = OraWireHex(OraWireDesEncrypt(hash, block));
    writer_.UB1(8);
    writer_.UB2(1);
    writer_.UB1(Byte(hex.size()));
    writer_.Raw(hex);
    WriteStatus(Status{});
    SendReply();
}

// Second half of the logon. The password arrives as hex digits of whole 8-byte blocks, encrypted
// with the session key, plus one digit that counts the padding bytes. A password of 10 characters
// takes 16 bytes, so 32 hex digits and a final 6, 33 characters in all. Whatever fails the checks
// is answered as an invalid logon, without saying which check it was.
void OraServerConnection::LogonSecond() {
    std::string user, passwordData;
    ReadLogonBody(user, passwordData);
    bool accepted = false;
    // One block is the least: 16 hex digits and the padding digit make 17, and the total is always
    // odd. The user must be the one the session key was made for.
    if (sessionKey_.size() == 8 && UpperAscii(user) == UpperAscii(pendingUser_) && passwordData.size() >= 17 &&
        passwordData.size() % 2 == 1 && passwordData.back() >= '0' && passwordData.back() <= '7') {
        try {
            const std::vector<Byte> cipher = OraWireUnhex(passwordData.substr(0, passwordData.size() - 1));
            // Chained decryption works on whole blocks only; 18 hex digits, for example, make 9
            // bytes and are turned down here.
            if (cipher.size() % 8 == 0) {
                OraWireBlock key;
                std::copy_n(sessionKey_.begin(), 8, key.begin());
                std::vector<Byte> plain(cipher.size());
                std::array<Byte, 8> chain{};
                for (size_t at = 0; at < cipher.size(); at += 8) {
                    std::array<Byte, 8> block;
                    std::copy_n(cipher.begin() + long(at), 8, block.begin());
                    // The encrypted block is saved before decryption overwrites it, because the
                    // next block is combined with it.
                    std::array<Byte, 8> next = block;
                    block = OraWireDesDecrypt(key, block);
                    for (int k = 0; k < 8; ++k) plain[at + size_t(k)] = Byte(block[size_t(k)] ^ chain[size_t(k)]);
                    chain = next;
                }
                size_t pad = size_t(passwordData.back() - '0');
                // At most 7 bytes are cut from at least 8, so the range stays valid.
                std::string password(plain.begin(), plain.end() - long(pad));
                host_.WithEngine([&](OraEngine& engine) {
                    if (!engine.CheckLogon(user, password)) return;
                    // The new session is logged on completely before it replaces the old one, and
                    // the old session's cursors go before it does. If the logon throws, the
                    // existing session is left as it was.
                    auto session = std::make_unique<OraServerSession>(engine);
                    session->Logon(user, password);
                    ForgetAllCursors();
                    session_ = std::move(session);
                    accepted = true;
                });
            }
        } catch (const std::invalid_argument&) {
        }
    }
    // A session key serves one attempt, successful or not; the next one has to start again with
    // LogonFirst.
    sessionKey_.clear();
    host_.Record(sessionId_, [&](OraSessionRecord& r) { r.logons.push_back({UpperAscii(user), accepted}); });
    if (!accepted) {
        Status status;
        status.code = kOraInvalidLogon;
        status.text = "invalid username/password; logon denied";
        WriteStatus(status);
    } else if (host_.Options().expiringUsers.count(UpperAscii(user))) {
        // The warning is the last thing in its packet: the client skips the rest.
        writer_.UB1(15);
        // The warning takes the place of the status, but the logon has succeeded and the session
        // is in use.
        writer_.UB2(kOraPasswordWillExpire);
        writer_.UB2(0);
        writer_.UB2(0);
        writer_.Value(EncodeText(OraText(kOraPasswordWillExpire, "the password will expire within 7 days")));
    } else {
        WriteStatus(Status{});
    }
    SendReply();
}

// Fills in the status but sends nothing; on false the caller still has to write the reply.
bool OraServerConnection::RequireLogon(Status& status) {
    if (session_ && session_->LoggedOn()) return true;
    status.code = kOraNotLoggedOn;
    status.text = "not logged on";
    return false;
}

// ---- status and sending -----------------------------------------------------------------

void OraServerConnection::WriteStatus(const Status& s) {
    // The client reads these fields by position, so the zeros hold places and cannot be left out.
    writer_.UB1(4);
    writer_.UB4(Integer(std::clamp<Int64>(s.rowCount, 0, 0x7FFFFFFF)));
    writer_.UB2(s.code);
    writer_.UB2(0);
    writer_.UB2(0);
    writer_.UB2(s.cursor);
    writer_.UB2(s.errorPosition);
    writer_.UB1(Byte(s.commandType));
    writer_.UB1(0);
    writer_.UB2(0);
    writer_.UB2(0);
    writer_.UB1(0);
    writer_.UB1(0);
    // ROWID: data object, file, kind, block, row.
    writer_.UB4(Integer(s.rowid.objectId));
    writer_.UB2(s.rowid.file);
    writer_.UB1(0);
    writer_.UB4(Integer(s.rowid.block));
    writer_.UB2(s.rowid.row);
    writer_.UB4(0);
    writer_.UB1(0);
    writer_.UB1(0);
    writer_.UB2(0);
    // Where no iteration count is set, success reports 1 and an error 0.
    writer_.UB4(s.iterations ? Integer(s.iterations) : s.code == 0 ? 1 : 0);
    // The message follows only a code other than 0, so a plain success ends with the field above.
    if (s.code != 0) writer_.Value(StatusMessageBytes(s.code, s.text));
}

// Keeps the last encoded message, so a repeated status costs no new formatting or encoding. The
// character set is part of the comparison because the same text encodes to other bytes in another
// set. The returned reference shows new contents after a call with a different message.
const std::vector<Byte>& OraServerConnection::StatusMessageBytes(int code, const std::string& text) {
    if (code != statusMessageCode_ || clientCharset_ != statusMessageCharset_ || text != statusMessageText_) {
        statusMessageBytes_ = EncodeText(OraText(code, text));
        statusMessageCode_ = code;
        statusMessageCharset_ = clientCharset_;
        statusMessageText_ = text;
    }
    return statusMessageBytes_;
}

// Translates an exception into the status and writes nothing to the wire; callers follow it with
// WriteStatus. Errors that are not the server's own are reported as an internal error with their
// text as argument, and a negative position becomes 0.
void OraServerConnection::WriteStatusOf(const Exception& e, Status& status) {
    if (const auto* ora = dynamic_cast<const EOraServerError*>(&e)) {
        status.code = ora->Code();
        status.text = ora->Text();
        status.errorPosition = std::max(ora->Position(), 0);
    } else {
        status.code = kOraInternalError;
        status.text = "internal error code, arguments: [" + std::string(e.what()) + "]";
    }
}

// Waits in slices of at most 50 ms, so a delay of 120 ms is taken as about 50, 50 and 20. A break
// that arrives meanwhile is raised by PollBreak and ends the delay early.
void OraServerConnection::WaitReplyDelay() {
    int delay = host_.ReplyDelayMs();
    if (delay <= 0) return;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(delay);
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return;
        if (channel_.WaitReadable(int(std::min<Int64>(left.count(), 50)))) PollBreak();
    }
}

// Looks for a break without blocking when nothing is waiting. A reset marker is passed over, and
// other markers count as a break. Data is a protocol error here, because the client should be
// waiting for its reply.
void OraServerConnection::PollBreak() {
    if (!channel_.WaitReadable(0)) return;
    OraTnsPacket p = link_.ReceivePacket();
    if (p.type == kTnsMarker) {
        if (p.Length() >= 11 && p.bytes[8] == 1 && p.bytes[10] == kTnsMarkerReset) return;
        throw EOraBreak();
    }
    if (p.type == kTnsData && (p.Word16(8) & kTnsDataEof)) throw EOraWireClosed();
    throw EOraProtocolError("packet type " + std::to_string(p.type) + " while a reply is running");
}

// Runs once per reply however often it is called, so a call can hold before its work and SendReply
// can call it again. The flag is set before the waits, and the break handlers clear it when a wait
// ends in EOraBreak.
void OraServerConnection::HoldReply() {
    if (replyHeld_) return;
    replyHeld_ = true;
    heldFault_ = host_.TakeReplyFault();
    // A stall does not come back here: it ends with an exception, from the break, the hold limit
    // or the client leaving.
    if (heldFault_ == OraServerHost::ReplyFault::Stall) StallUntilBreak();
    // What the client sends meanwhile (its break) is left unread until the answer is out.
    if (heldFault_ == OraServerHost::ReplyFault::Cross) AwaitClientWithinHoldLimit("crossAtReply");
    WaitReplyDelay();
}

// The reply goes out from the writer's own buffer, which keeps its room for the next one.
void OraServerConnection::SendReply() {
    HoldReply();
    const OraServerHost::ReplyFault fault = std::exchange(heldFault_, OraServerHost::ReplyFault::None);
    replyHeld_ = false;
    switch (fault) {
        case OraServerHost::ReplyFault::None: break;
        // This case and the next have no break statement because both calls throw, so control does
        // not fall through.
        case OraServerHost::ReplyFault::Close: AbortConnection(false);
        case OraServerHost::ReplyFault::Silent: FallSilent();
        // Served by HoldReply.
        case OraServerHost::ReplyFault::Stall:
        case OraServerHost::ReplyFault::Cross: break;
    }
    std::vector<Byte>& payload = writer_.Bytes();
    // The rewriter gets the payload before it is cut into packets, and the fault after it replaces
    // the whole reply with a single byte.
    if (auto rewrite = host_.TakeRewriter()) rewrite(payload);
    if (host_.TakeFault(&OraFaults::unknownMessage)) payload = {0x7E};
    try {
        SendPacketsOf(payload, true);
    } catch (...) {
        // The buffer is emptied on failure too, since a later status is built in the same buffer
        // and must not follow the remains of this reply.
        payload.clear();
        throw;
    }
    payload.clear();
    fetchRowsEnd_ = 0;
}

// Cuts the payload into data packets of at most sdu_ bytes. With faults set, one armed packet
// fault may replace the normal sending; break answers, early packets and fatal statuses pass
// false, which leaves armed faults for an ordinary reply.
void OraServerConnection::SendPacketsOf(std::span<const Byte> payload, bool faults) {
    const size_t room = sdu_ - kTnsDataHeaderSize;
    auto dataBody = [](std::span<const Byte> part) {
        // Two bytes of data flags, none set, then the part.
        std::vector<Byte> body(2 + part.size(), 0);
        std::copy(part.begin(), part.end(), body.begin() + 2);
        return body;
    };
    if (faults && host_.TakeFault(&OraFaults::oversizedPacket)) {
        std::vector<Byte> body = dataBody(payload);
        // A payload that would fit is padded until the packet is sdu_ + 1 bytes long, so the fault
        // exceeds the agreed size whatever the reply's length.
        if (body.size() + kTnsHeaderSize <= sdu_) body.resize(sdu_ + 1 - kTnsHeaderSize, 0);
        link_.SendPacket(kTnsData, body);
        return;
    }
    if (faults && host_.TakeFault(&OraFaults::packetType20)) {
        link_.SendPacket(20, dataBody(std::span<const Byte>(payload).first(std::min(payload.size(), room))));
        return;
    }
    if (faults && host_.TakeFault(&OraFaults::truncatedPacket)) {
        std::vector<Byte> body = dataBody(std::span<const Byte>(payload).first(std::min(payload.size(), room)));
        // The header announces 16 bytes more than are sent. It is built by hand and sent raw for
        // that reason, and the connection then ends while the client still waits for the rest.
        size_t promised = kTnsHeaderSize + body.size() + 16;
        std::vector<Byte> packet{Byte(promised >> 8), Byte(promised), 0, 0, kTnsData, 0, 0, 0};
        packet.insert(packet.end(), body.begin(), body.end());
        link_.SendRaw(packet);
        AbortConnection(false);
    }
    // With room for 100 bytes, a payload of 250 goes out as 100, 100 and 50. An empty payload
    // sends nothing.
    for (size_t at = 0; at < payload.size(); at += room)
        link_.SendData(payload.subspan(at, std::min(room, payload.size() - at)));
}

// Sends the full packets of a long reply while it is still being built and keeps the remainder for
// later, which bounds the buffer. An armed rewriter needs the payload in one piece, so nothing is
// sent early then.
void OraServerConnection::StreamFullPackets() {
    const size_t room = sdu_ - kTnsDataHeaderSize;
    if (writer_.Size() < room || host_.RewriterArmed()) return;
    std::vector<Byte>& bytes = writer_.Bytes();
    size_t sent = 0;
    for (; bytes.size() - sent >= room; sent += room) SendPacketsOf(std::span<const Byte>(bytes).subspan(sent, room), false);
    bytes.erase(bytes.begin(), bytes.begin() + std::ptrdiff_t(sent));
    // The mark is an offset into the buffer and moves with its contents: after 200 bytes are sent,
    // 250 becomes 50, and 150 becomes 0 rather than wrapping below zero.
    fetchRowsEnd_ -= std::min(fetchRowsEnd_, sent);
}

// Reads and drops input until the channel gives no more, then ends the connection by throwing; it
// never returns to its caller.
void OraServerConnection::FallSilent() {
    Byte sink[256];
    while (channel_.Receive(sink, sizeof sink) > 0) {
    }
    throw Abort();
}

// The break's marker ends the wait by raising EOraBreak; a client that leaves ends it too.
void OraServerConnection::StallUntilBreak() {
    // A reset marker does not end the stall: PollBreak takes it and the wait starts over with a
    // full hold limit.
    for (;;) {
        AwaitClientWithinHoldLimit("stallAtReply");
        PollBreak();
    }
}

// Returns as soon as input is waiting and leaves it unread for the caller. When the limit passes
// first, FailHeldReply throws, so returning means the client has sent something or closed.
void OraServerConnection::AwaitClientWithinHoldLimit(const char* hold) {
    const std::chrono::milliseconds limit = host_.HoldLimit();
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // Rounded up, so a remaining fraction of a millisecond still counts as 1 and the wait does
        // not end before the limit.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) FailHeldReply(hold, limit);
        if (channel_.WaitReadable(int(std::min<long long>(left.count(), 50)))) return;
    }
}

// Replaces the held reply with an internal error that names the hold and the time waited, so the
// cause shows up at the client. Abort then ends the connection without the fatal protocol status
// that Run sends for other failures.
void OraServerConnection::FailHeldReply(const char* hold, std::chrono::milliseconds limit) {
    Status status;
    status.code = kOraInternalError;
    status.text = std::string("stand-in: the reply ") + hold + " held waited " + std::to_string(limit.count()) +
                  " ms for the client's break, which never came";
    writer_.Bytes().clear();
    WriteStatus(status);
    SendPacketsOf(writer_.Bytes(), false);
    writer_.Bytes().clear();
    throw Abort();
}

void OraServerConnection::AbortConnection(bool reset) {
    // Set before the throw, so the choice is on record when the exception has unwound the call.
    wantsReset_ = reset;
    throw Abort();
}

// ---- character data ---------------------------------------------------------------------

std::vector<Byte> OraServerConnection::EncodeIn(int charset, const std::string& utf8) {
    return OraWireEncode(charset, utf8);
}

std::string OraServerConnection::DecodeIn(int charset, const std::vector<Byte>& bytes) {
    return OraWireDecode(charset, bytes);
}

// Uses the character set the client announced in the negotiation; EncodeIn is for text that needs
// another one.
std::vector<Byte> OraServerConnection::EncodeText(const std::string& utf8) {
    return OraWireEncode(clientCharset_, utf8);
}

std::string OraServerConnection::DecodeText(const std::vector<Byte>& bytes) {
    return OraWireDecode(clientCharset_, bytes);
}
