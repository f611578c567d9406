#pragma once
// The client of the external monitor application: a process-wide TDBMonitor queues the
// messages of traced events in a fixed ring and a sender thread of its own writes them to
// the monitor's TCP port.
//
// Tracing must never block or fail the traced work, so the traced thread only inserts a
// message under a lock; a message may leave its texts to the sender thread (Complete), which
// makes them before it writes the message; a full ring drops the new message, socket failures
// close the connection silently, and after a failed connect nothing is tried again before
// ReconnectTimeout milliseconds have passed.
//
// Every new connection begins with a start-up message, so the monitor always knows which
// process speaks. The sender takes every message waiting in the ring as one batch: it probes a
// live connection (a monitor that went away is noticed and reconnected), then writes a
// connection-check message and the batch's messages, in order, in one write. A message per
// write would cost the sender several system calls per traced event, time the traced threads
// would lose on a busy machine. For the same reason the sender, woken by the first message
// after a pause, lets a batch gather for BatchDelay milliseconds, or until a quarter of the
// ring waits, before it writes: a busy traced thread then wakes it rarely.

#include "dataaccess/framework/DBMonitorMessages.h"
#include "platform/net/WinSocket.h"
#include "platform/rtl/Threads.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

// Milliseconds from a monotonic clock; the default is GetTickCount64. Tests hand in a clock
// of their own to cover the reconnect waiting without sleeping.
using TMonitorClock = std::function<UInt64()>;

constexpr Integer DBMonitorDefaultPort = 1000;
constexpr Integer DBMonitorDefaultReconnectTimeout = 5000;
constexpr Integer DBMonitorDefaultSendTimeout = 1000;

// Writes messages straight to the monitor's socket through a buffer that starts at 1024
// bytes and never grows beyond 32768: longer content is sent in pieces.
class TSocketMessagePacker : public TMessagePacker {
public:
    static constexpr Integer InitialBufferSize = 1024;
    static constexpr Integer MaxBufferSize = 32768;

    explicit TSocketMessagePacker(TMonitorClock clock = {});
    ~TSocketMessagePacker() override;
    TSocketMessagePacker(const TSocketMessagePacker&) = delete;
    TSocketMessagePacker& operator=(const TSocketMessagePacker&) = delete;

    // The monitor's host (empty: localhost; a dotted address or a name to resolve) and
    // port (0: 1000); read at each connect.
    const String& Host() const { return host_; }
    void SetHost(const String& value) { host_ = value; }
    Integer Port() const { return port_; }
    void SetPort(Integer value) { port_ = value; }
    Integer ReconnectTimeout() const { return reconnectTimeout_; }
    void SetReconnectTimeout(Integer value) { reconnectTimeout_ = value; }
    Integer SendTimeout() const { return sendTimeout_; }
    void SetSendTimeout(Integer value) { sendTimeout_ = value; }

    // Connects unless a connect failed less than ReconnectTimeout milliseconds ago; answers
    // whether the socket is open. Failures are recorded, never raised. After Abort it
    // answers false without trying.
    bool Open();
    void Close();
    bool Connected() const { return socket_.Connected(); }
    // When a socket is open, sends a connection check (a failure closes the socket, and so
    // does a monitor that closed its end); answers whether the socket is still open.
    bool CheckConnection();
    // Whether Open made a connection that no message has been sent over since this was last
    // asked; asking clears it.
    bool TakeNewConnection();
    // Writes message and flushes it; a socket failure closes the socket and answers false
    // (the message is lost). False also when no socket is open.
    bool Send(const TMonitorMessage& message);
    // A batch: the monitor's end of an open socket is looked at (a closed end or an error
    // closes the socket), and a connection check is put first in the output. Answers whether
    // the socket is open.
    bool BeginBatch();
    // Adds message to the output without writing it; only a full buffer is written. A socket
    // failure closes the socket and answers false (what was not written is lost).
    bool Add(const TMonitorMessage& message);
    // Writes what was added; a socket failure closes the socket and answers false.
    bool FlushBatch();
    // From another thread: refuses further connects and releases a connect in progress.
    // A connection already open stays usable, so what is queued can still go out.
    void Abort();

    // Connect attempts made so far (each real try, not the refusals while waiting).
    Integer ConnectAttempts() const { return connectAttempts_.load(); }
    // Whether the last connect failed, and when (by the clock).
    bool ConnectFailed() const { return connectFailed_; }
    UInt64 FailTime() const { return failTime_; }
    // The current size of the output buffer.
    Integer BufferSize() const { return Integer(buffer_.size()); }

    void WriteByte(Byte value) override;
    void WriteInteger(Integer value) override;
    void WriteString(const String& value) override;

private:
    // Raises ESocketError "Socket error %d".
    [[noreturn]] static void RaiseSocketError(Integer code);
    void Connect();
    // The monitor closed its end of the open socket, or the socket reports an error.
    bool PeerClosed();
    void Append(const Byte* data, std::size_t count);
    void Flush();

    TMonitorClock clock_;
    String host_;
    Integer port_ = DBMonitorDefaultPort;
    Integer reconnectTimeout_ = DBMonitorDefaultReconnectTimeout;
    Integer sendTimeout_ = DBMonitorDefaultSendTimeout;
    TClientWinSocket socket_;
    std::vector<Byte> buffer_;
    std::size_t used_ = 0;
    UInt64 failTime_ = 0;
    bool connectFailed_ = false;
    bool newConnection_ = false;
    std::atomic<bool> connecting_ = false;
    std::atomic<bool> aborted_ = false;
    std::atomic<Integer> connectAttempts_ = 0;
};

class TDBMonitor {
public:
    // Ring slots; one always stays free, so at most RingSize - 1 messages wait.
    static constexpr Integer RingSize = 1001;
    // How long the sender lets a batch gather, and how many waiting messages end that early.
    static constexpr Cardinal BatchDelay = 2;
    static constexpr Integer BatchWake = RingSize / 4;

    explicit TDBMonitor(TMonitorClock clock = {});
    // Stops the sender thread. What is queued still goes out over a connection that is
    // open; no new connect is made, and a connect in progress is released, so this never
    // waits on an unreachable monitor (a send waits at most SendTimeout).
    ~TDBMonitor();
    TDBMonitor(const TDBMonitor&) = delete;
    TDBMonitor& operator=(const TDBMonitor&) = delete;

    String Caption() const;
    void SetCaption(const String& value);
    String Host() const;
    void SetHost(const String& value);
    Integer Port() const;
    void SetPort(Integer value);
    Integer ReconnectTimeout() const;
    void SetReconnectTimeout(Integer value);
    Integer SendTimeout() const;
    void SetSendTimeout(Integer value);

    // Queues the start-up message (built once, with the caption of that moment).
    void Startup();
    // Queues "<Caption> monitoring is finished"; it goes out only over an open connection,
    // which is then closed.
    void Finish();
    // Gives event the next event id and queues its start.
    void SendEventStart(TMonitorEvent& event);
    // Queues the end of event; an event id of 0 stands for the most recent start.
    void SendEventEnd(const TMonitorEvent& event);
    void SendEvent(TMonitorEvent& event);
    // The same, taking over event's texts and lists (event is left empty): what a traced
    // statement hands over is not copied again. The start answers the id it gave.
    Cardinal SendEventStart(TMonitorEvent&& event);
    void SendEventEnd(TMonitorEvent&& event);
    void SendEvent(TMonitorEvent&& event);
    // The same for a message already made (one that may leave its texts to Complete on the
    // sender thread): the start takes the next event id and the start time and answers the id;
    // the end takes eventID (0: the most recent start) and the end time.
    Cardinal QueueEventStart(std::shared_ptr<TEventStartMessage> message);
    void QueueEventEnd(std::shared_ptr<TEventEndMessage> message, Cardinal eventID);
    // True when the connection stands (checked with a connection check) or a new connect
    // succeeds now.
    bool IsMonitorActive();
    // False while nothing listens and no new connect will be tried yet: an event queued now
    // would only be dropped, so a caller may skip building it. Looks at no socket and takes
    // no lock.
    bool AcceptsEvents() const;
    // The id an event start would have taken, for an event that is not sent.
    Cardinal SkipEventStart() { return ++lastEventId_; }

    // Messages dropped because the ring was full.
    Integer DroppedCount() const { return dropped_.load(); }
    Integer ConnectAttempts() const { return packer_->ConnectAttempts(); }
    Integer PackerBufferSize() const;
    // Waits until the sender has dealt with every queued message; false after timeout
    // milliseconds.
    bool WaitIdle(Cardinal timeout);

private:
    class TSenderThread;
    friend class TSenderThread;

    UInt64 Now() const;
    // The clock AcceptsEvents reads: the test's clock when one was given, else a coarse
    // monotonic millisecond clock that needs no lock.
    UInt64 AcceptClockNow() const;
    void Queue(std::shared_ptr<TMonitorMessage> message);
    std::shared_ptr<TStartupMessage> StartupMessage();
    void ProcessRing();
    bool RingEmpty() const;
    // IsMonitorActive under the packer's lock.
    bool MonitorActive();
    // Connects when no socket is open (the settings copied first) and records when the next
    // connect is due after a failure; answers whether the socket is open.
    bool OpenConnection();
    // Makes the texts message left to the sender; never raises.
    static void Complete(TMonitorMessage& message);
    // Sends the messages of ring slots first to last - 1 as one batch, under the packer's lock.
    void DeliverBatch(Integer first, Integer last);

    bool defaultClock_;
    TMonitorClock clock_;
    mutable std::mutex settingsLock_;
    String caption_;
    String host_;
    Integer port_ = DBMonitorDefaultPort;
    Integer reconnectTimeout_ = DBMonitorDefaultReconnectTimeout;
    Integer sendTimeout_ = DBMonitorDefaultSendTimeout;

    // The ring: producers insert under lock_; the sender alone reads slots and advances
    // head_, so the indices are atomics that publish the slot contents.
    std::mutex lock_;
    TEvent messageEvent_{false, false};
    // Set when BatchWake messages wait, and on termination: the gathering ends early.
    TEvent batchEvent_{false, false};
    std::vector<std::shared_ptr<TMonitorMessage>> ring_;
    std::atomic<Integer> head_ = 0;
    std::atomic<Integer> tail_ = 0;
    std::atomic<Integer> dropped_ = 0;
    std::atomic<Cardinal> lastEventId_ = 0;
    // Published by the sender after each delivery attempt: the monitor was unreachable and no
    // connect is tried before retryAt_ by AcceptClockNow.
    std::atomic<bool> unreachable_ = false;
    std::atomic<UInt64> retryAt_ = 0;
    std::mutex startupLock_;
    std::shared_ptr<TStartupMessage> startup_;

    std::mutex packerLock_;
    std::unique_ptr<TSocketMessagePacker> packer_;
    TSenderThread* thread_ = nullptr;

    std::mutex idleLock_;
    std::condition_variable idle_;
    // Counted by producers under lock_ and read without it, so that queueing takes no other
    // lock.
    std::atomic<UInt64> accepted_ = 0;
    UInt64 processed_ = 0;  // under idleLock_
};

// The process-wide client, created on first use and freed when the program ends.
TDBMonitor& GetDBMonitor();
