#pragma once
// The emulated service context of the direct client: it owns the TNS connection that its
// statements share, parses the connect text host:port:SID, negotiates the two-task protocol
// and the data-type representation, logs on in two steps with the DES-based password
// exchange, sets the session time zone, and carries commit, rollback, break, logoff and the
// server-version requests. Every failure inside becomes a client-library status through
// ReportError, with the error handle filled.

#include "dataaccess/oranet/NetErrors.h"
#include "dataaccess/oranet/NetHandles.h"
#include "dataaccess/oranet/NetValues.h"
#include "dataaccess/oranet/TNSConnection.h"

#include "platform/rtl/Types.h"

#include <exception>
#include <memory>
#include <vector>

// TTC function codes of the session's calls.
constexpr Byte TTC_OPEN_CURSOR = 2;
constexpr Byte TTC_CLOSE_CURSOR = 8;
constexpr Byte TTC_LOGOFF = 9;
constexpr Byte TTC_COMMIT = 14;
constexpr Byte TTC_ROLLBACK = 15;
constexpr Byte TTC_ALL = 71;
constexpr Byte TTC_LOGON_SECOND = 0x51;
constexpr Byte TTC_LOGON_FIRST = 0x52;

// The closes owed by the statements freed on the connection, and by statement handles that
// took a new cursor in place of the one they held (TTNSConnection::OweCursorClose): each goes
// out as a call of its own ahead of the call about to start, whatever call that is, so that a
// session whose calls open no cursor (a prepared statement executed again, a commit, a LOB
// read) never piles cursors up to the server's limit. A cursor the server will not close is
// one it no longer holds: its status fails nothing. A stop or a loss met there ends the call
// that was to follow, which then never goes out.
void CloseOwedCursors(TTNSConnection& n, Integer clientCharsetId);

// The 693-byte type representation table of the data-type message.
std::span<const Byte> NetTypeRepresentationTable();

// The parts of a connect text: host:port:SID with the defaults "local", 1521 and "orcl".
// A port text that is no integer raises Exception "Invalid port".
void SplitConnectText(const AnsiString& text, AnsiString& host, Integer& port, AnsiString& sid);

// The session time-zone text for an offset in minutes east of UTC: "+1:00", "-3:30".
AnsiString SessionTimeZoneText(Integer offsetMinutes);
// The machine's offset east of UTC from the system's zone information, with the daylight or
// standard bias in force; false when the zone cannot be read.
bool MachineTimeZoneOffset(Integer& offsetMinutes);

// The computer name, or the workgroup and computer name as the workstation information gives
// them; kept for the life of the process.
AnsiString MachineName();

class TNetSvcCtxHandle : public TNetHandle {
public:
    explicit TNetSvcCtxHandle(TNetHandle* parent);
    ~TNetSvcCtxHandle() override;

    // 5: the environment (pointer-sized, through the buffer).
    Integer GetAttrBuffer(void* buffer, Cardinal* size, TNetErrorHandle* error, Integer attribute) override;
    Integer GetAttr(Cardinal& value, Cardinal* size, TNetErrorHandle* error, Integer attribute) override;
    // 6 server, 7 session (handle values in the buffer), 20 character-set name, 10001 the
    // connect time-out in milliseconds.
    Integer SetAttrBuffer(void* buffer, Cardinal size, TNetErrorHandle* error, Integer attribute) override;
    // 10001 connect time-out, 31 character-set id (1000 makes the client UTF8, 871).
    Integer SetAttr(Cardinal value, Cardinal size, TNetErrorHandle* error, Integer attribute) override;

    Integer Connect(TNetErrorHandle* error, Cardinal credentials, Cardinal mode);
    Integer Logoff(TNetErrorHandle* error);
    Integer Commit(TNetErrorHandle* error);
    Integer Rollback(TNetErrorHandle* error);
    Integer Break(TNetErrorHandle* error);
    // "Oracle7" or "Oracle8" into an 8-bit buffer of bufferSize bytes: at most bufferSize - 1
    // characters and the zero.
    Integer ServerVersionText(TNetErrorHandle* error, void* buffer, Cardinal bufferSize);
    // The server's version folded to a number (9.2.0.1.0 gives 9201), asked once.
    Integer ServerVersion();

    // Puts a connection over transport in place of the one the context has, before it connects:
    // the way to speak to a peer that is no socket. Statements still holding the old
    // connection find it gone.
    void UseTransport(std::unique_ptr<TNetTransport> transport);
    // The shared connection; ENetError 12571 once the holder no longer has one.
    TTNSConnection& Connection();
    TTNSConnectionRef* ConnectionRef() const { return connectionRef_; }
    // Expires when this context is freed: a statement kept after its context learns through
    // it that the context is gone instead of reading freed memory.
    std::weak_ptr<const void> Lifetime() const { return alive_; }

    // Turns a failure into a status, filling the error handle with the text the user sees:
    // -1, or 100 for a break not of ours the server answered with "no data" (after a stop of
    // ours that answer is the cancel, ORA-01013). The server's answer to a break is read into
    // status when one is given. A failure that ended the connection of a connected session
    // (a reply refused half-read, a stream out of step) is told as the lost connection it
    // now is, with what ended it. The failed call has ended: a break from another thread no
    // longer waits for it, and what it built of its request never goes out
    // (TTNSConnection::AbandonRequest).
    Integer ReportError(const std::exception& failure, TNetErrorHandle* error, TNetCallStatus* status = nullptr);

    // Starts a call of the session's own; the closes owed go out first, except ahead of the
    // logoff, whose session takes its cursors with it.
    void SendCall(Byte code);
    Integer ReadCallReply(TNetErrorHandle* error);
    // A commit or rollback: with a call time-out set, a server that does not answer within it
    // has the connection given up, told as lost, as a logoff that meets one is.
    Integer TransactionCall(Byte code, TNetErrorHandle* error);

    TNetServerHandle* Server() const { return server_; }
    TNetSessionHandle* Session() const { return session_; }
    void SetSession(TNetSessionHandle* session) { session_ = session; }
    bool Connected() const { return connected_; }
    Integer ConnectTimeout() const { return connectTimeout_; }
    Word ServerVersionNumber() const { return serverVersionNumber_; }
    Byte ServerTTCVersion() const { return serverTTCVersion_; }
    Word ServerCharsetId() const { return serverCharsetId_; }
    Word ServerNCharsetId() const { return serverNCharsetId_; }
    Word ClientCharsetId() const { return clientCharsetId_; }
    Word SecondCharsetId() const { return secondCharsetId_; }
    Integer MaxStringSize() const { return maxStringSize_; }
    const TBytes& SessionKey() const { return sessionKey_; }

private:
    void SendProtocol();
    // Reads a negotiation reply's message code: a status in its place is the server's answer
    // (to a break, or a refusal), read as a call's failure; any other is an unknown reply.
    void ReadNegotiationMessage(Byte expected);
    void ReadProtocol();
    void SendDataTypes();
    void ReadDataTypes();
    void SendLogon(Cardinal mode, bool first);
    Integer ReadLogonReply(TNetErrorHandle* error, bool first);
    AnsiString PasswordData() const;
    // 0, or -1 with the statement's error in the handle.
    Integer SetSessionTimeZone(TNetErrorHandle* error);
    // The status and text of the failure itself, before ReportError tells a connection the
    // failure ended as lost.
    Integer ReportFailure(const std::exception& failure, TNetErrorHandle* error, TNetCallStatus* status);
    // The server's answer to the break that ended a request it held part of (the marker
    // exchange and the cancel's status), read within the break's wait; a server that gives no
    // sound answer by then is given up.
    void ReadAbandonedRequestAnswer(TTNSConnection& n);
    // ReportError without ending the call: a break's own failure, on a thread other than the
    // call's, leaves the call it meant to stop under way.
    Integer ReportFailureTold(const std::exception& failure, TNetErrorHandle* error, TNetCallStatus* status);

    TNetServerHandle* server_ = nullptr;
    TNetSessionHandle* session_ = nullptr;
    TTNSConnectionRef* connectionRef_ = nullptr;
    std::shared_ptr<const void> alive_ = std::make_shared<char>(0);
    TBytes sessionKey_;
    Word serverVersionNumber_ = 0;
    Byte serverTTCVersion_ = 0;
    Word serverCharsetId_ = 0;
    Word clientCharsetId_ = 0;
    Word secondCharsetId_ = 0;
    Word serverNCharsetId_ = 0;
    bool connected_ = false;
    Integer maxStringSize_ = 2000;
    Integer connectTimeout_ = 0;
    // OCI_ATTR_CALL_TIMEOUT, in milliseconds; 0: the calls wait as long as the server takes.
    Integer callTimeout_ = 0;
    Integer queriedServerVersion_ = 0;
};
