#include "dataaccess/framework/DBMonitorClient.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Strings.h"

#include <arpa/inet.h>
#include <time.h>
#include <sys/socket.h>

#include <cerrno>

#include <algorithm>
#include <cstring>
#include <utility>

// ---- TSocketMessagePacker ----

TSocketMessagePacker::TSocketMessagePacker(TMonitorClock clock)
    : clock_(clock ? std::move(clock) : TMonitorClock([] { return GetTickCount64(); })),
      buffer_(InitialBufferSize) {}

TSocketMessagePacker::~TSocketMessagePacker() { Close(); }

void TSocketMessagePacker::RaiseSocketError(Integer code) {
    throw ESocketError(u"Socket error " + IntToStr(code), code);
}

void TSocketMessagePacker::Connect() {
    String host = host_.empty() ? String(u"localhost") : host_;
    Integer port = port_ == 0 ? DBMonitorDefaultPort : port_;
    AnsiString name = StringToUtf8(host);
    in_addr dotted{};
    try {
        if (::inet_pton(AF_INET, name.c_str(), &dotted) == 1)
            socket_.Open("", name, port);
        else
            socket_.Open(name, "", port);
    } catch (const ESocketError& e) {
        RaiseSocketError(e.ErrorCode());
    }
    socket_.SetSendTimeout(sendTimeout_);
}

bool TSocketMessagePacker::Open() {
    if (socket_.Connected())
        return true;
    if (connectFailed_ && clock_() - failTime_ < UInt64(std::max<Integer>(reconnectTimeout_, 0)))
        return false;
    // Abort from another thread looks at connecting_ after setting aborted_, and this looks
    // at aborted_ after setting connecting_: one of the two sees the other.
    connecting_.store(true);
    if (aborted_.load()) {
        connecting_.store(false);
        return false;
    }
    ++connectAttempts_;
    try {
        Connect();
        connecting_.store(false);
        connectFailed_ = false;
        newConnection_ = true;
        return true;
    } catch (const ESocketError&) {
        connecting_.store(false);
        socket_.Close();
        connectFailed_ = true;
        failTime_ = clock_();
        return false;
    }
}

void TSocketMessagePacker::Close() { socket_.Close(); }

void TSocketMessagePacker::Abort() {
    aborted_.store(true);
    if (connecting_.load())
        socket_.Close();
}

bool TSocketMessagePacker::TakeNewConnection() {
    const bool opened = newConnection_ && socket_.Connected();
    newConnection_ = false;
    return opened;
}

bool TSocketMessagePacker::PeerClosed() {
    // The monitor never writes to us, so anything readable is its end of the stream or an
    // error: a closed end still accepts our next write, which would then be lost.
    Byte probe;
    const ssize_t n = ::recv(socket_.SocketHandle(), &probe, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n == 0)
        return true;
    return n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
}

bool TSocketMessagePacker::CheckConnection() {
    if (socket_.Connected() && PeerClosed())
        socket_.Close();
    if (socket_.Connected())
        Send(TConnectionCheckMessage());
    return socket_.Connected();
}

bool TSocketMessagePacker::Send(const TMonitorMessage& message) {
    if (!socket_.Connected())
        return false;
    used_ = 0;
    return Add(message) && FlushBatch();
}

bool TSocketMessagePacker::BeginBatch() {
    used_ = 0;
    if (socket_.Connected() && PeerClosed())
        socket_.Close();
    if (!socket_.Connected())
        return false;
    return Add(TConnectionCheckMessage());
}

bool TSocketMessagePacker::Add(const TMonitorMessage& message) {
    if (!socket_.Connected())
        return false;
    try {
        message.Write(*this);
        return true;
    } catch (const ESocketError&) {
        used_ = 0;
        socket_.Close();
        return false;
    }
}

bool TSocketMessagePacker::FlushBatch() {
    if (!socket_.Connected()) {
        used_ = 0;
        return false;
    }
    try {
        Flush();
        return true;
    } catch (const ESocketError&) {
        used_ = 0;
        socket_.Close();
        return false;
    }
}

void TSocketMessagePacker::Flush() {
    std::size_t done = 0;
    while (done < used_) {
        Integer sent = 0;
        try {
            sent = socket_.SendBuf(buffer_.data() + done, Integer(used_ - done));
        } catch (const ESocketError& e) {
            RaiseSocketError(e.ErrorCode());
        }
        if (sent <= 0)
            RaiseSocketError(WSAENOTCONN);
        done += std::size_t(sent);
    }
    used_ = 0;
}

void TSocketMessagePacker::Append(const Byte* data, std::size_t count) {
    std::size_t free = buffer_.size() - used_;
    if (free < count && buffer_.size() < std::size_t(MaxBufferSize)) {
        std::size_t grown = std::min(std::max(used_ + count, 2 * buffer_.size()), std::size_t(MaxBufferSize));
        buffer_.resize(grown);
        free = buffer_.size() - used_;
    }
    if (free < count)
        Flush();
    // Whatever still does not fit goes in buffer-sized pieces.
    while (count > 0) {
        if (used_ == buffer_.size())
            Flush();
        std::size_t piece = std::min(count, buffer_.size() - used_);
        std::memcpy(buffer_.data() + used_, data, piece);
        used_ += piece;
        data += piece;
        count -= piece;
    }
}

void TSocketMessagePacker::WriteByte(Byte value) { Append(&value, 1); }

void TSocketMessagePacker::WriteInteger(Integer value) {
    Cardinal v = static_cast<Cardinal>(value);
    Byte bytes[4] = {Byte(v >> 24), Byte(v >> 16), Byte(v >> 8), Byte(v)};
    Append(bytes, 4);
}

void TSocketMessagePacker::WriteString(const String& value) {
    UTF8String utf8 = StringToUtf8(value);
    WriteInteger(Integer(utf8.size()));
    Append(reinterpret_cast<const Byte*>(utf8.data()), utf8.size());
}

// ---- TDBMonitor ----

class TDBMonitor::TSenderThread : public TThread {
    QV_CLASS(TSenderThread, TThread)

    explicit TSenderThread(TDBMonitor* owner) : TThread(true), owner_(owner) {}

protected:
    void Execute() override {
        for (;;) {
            // The first message after a pause (or the end) wakes the sender.
            owner_->messageEvent_.WaitFor(INFINITE);
            // Then batches follow one another while messages keep coming.
            for (;;) {
                if (!Terminated())
                    owner_->batchEvent_.WaitFor(TDBMonitor::BatchDelay);
                // Read before draining: every message queued before termination is then seen.
                const bool stop = Terminated();
                owner_->ProcessRing();
                if (stop)
                    return;
                if (owner_->RingEmpty())
                    break;
            }
        }
    }

private:
    TDBMonitor* owner_;
};

TDBMonitor::TDBMonitor(TMonitorClock clock)
    : defaultClock_(!clock),
      clock_(clock ? std::move(clock) : TMonitorClock([] { return GetTickCount64(); })),
      ring_(std::size_t(RingSize)),
      packer_(std::make_unique<TSocketMessagePacker>(clock_)) {}

TDBMonitor::~TDBMonitor() {
    TSenderThread* thread = nullptr;
    {
        std::lock_guard<std::mutex> guard(lock_);
        thread = thread_;
    }
    if (thread) {
        packer_->Abort();
        thread->Terminate();
        messageEvent_.SetEvent();
        batchEvent_.SetEvent();
        // A connect that began just before Abort may not have reached the socket yet when
        // Abort closed it, so keep releasing until the thread is gone.
        while (!thread->Finished()) {
            packer_->Abort();
            std::unique_lock<std::mutex> guard(idleLock_);
            idle_.wait_for(guard, std::chrono::milliseconds(10));
        }
        thread->WaitFor();
        thread->Free();
    }
}

UInt64 TDBMonitor::Now() const { return clock_(); }

String TDBMonitor::Caption() const {
    std::lock_guard<std::mutex> guard(settingsLock_);
    return caption_;
}
void TDBMonitor::SetCaption(const String& value) {
    std::lock_guard<std::mutex> guard(settingsLock_);
    caption_ = value;
}
String TDBMonitor::Host() const {
    std::lock_guard<std::mutex> guard(settingsLock_);
    return host_;
}
void TDBMonitor::SetHost(const String& value) {
    std::lock_guard<std::mutex> guard(settingsLock_);
    host_ = value;
}
Integer TDBMonitor::Port() const {
    std::lock_guard<std::mutex> guard(settingsLock_);
    return port_;
}
void TDBMonitor::SetPort(Integer value) {
    std::lock_guard<std::mutex> guard(settingsLock_);
    port_ = value;
}
Integer TDBMonitor::ReconnectTimeout() const {
    std::lock_guard<std::mutex> guard(settingsLock_);
    return reconnectTimeout_;
}
void TDBMonitor::SetReconnectTimeout(Integer value) {
    std::lock_guard<std::mutex> guard(settingsLock_);
    reconnectTimeout_ = value;
}
Integer TDBMonitor::SendTimeout() const {
    std::lock_guard<std::mutex> guard(settingsLock_);
    return sendTimeout_;
}
void TDBMonitor::SetSendTimeout(Integer value) {
    std::lock_guard<std::mutex> guard(settingsLock_);
    sendTimeout_ = value;
}

std::shared_ptr<TStartupMessage> TDBMonitor::StartupMessage() {
    std::lock_guard<std::mutex> guard(startupLock_);
    if (!startup_) {
        auto message = std::make_shared<TStartupMessage>();
        message->Description = Caption() + u" monitoring is started";
        message->ExeName = ParamStr(0);
        startup_ = std::move(message);
    }
    return startup_;
}

void TDBMonitor::Queue(std::shared_ptr<TMonitorMessage> message) {
    // The message sent from the slot before is freed once the lock is let go.
    std::shared_ptr<TMonitorMessage> previous;
    std::lock_guard<std::mutex> guard(lock_);
    Integer tail = tail_.load(std::memory_order_relaxed);
    Integer next = tail + 1 == RingSize ? 0 : tail + 1;
    if (next == head_.load(std::memory_order_acquire)) {
        ++dropped_;
        return;
    }
    previous = std::exchange(ring_[std::size_t(tail)], std::move(message));
    accepted_.fetch_add(1, std::memory_order_relaxed);
    tail_.store(next, std::memory_order_seq_cst);
    // The sender is woken only when it has caught up and may be waiting: otherwise it sees the
    // new tail before it waits. Storing the tail before reading the head, as the sender stores
    // the head before reading the tail, lets one of the two see the other.
    const Integer head = head_.load(std::memory_order_seq_cst);
    if (head == tail)
        messageEvent_.SetEvent();
    else if ((next - head + RingSize) % RingSize == BatchWake)
        batchEvent_.SetEvent();
    if (!thread_) {
        thread_ = new TSenderThread(this);
        thread_->Start();
    }
}

void TDBMonitor::Startup() { Queue(StartupMessage()); }

void TDBMonitor::Finish() {
    auto message = std::make_shared<TEventMessage>();
    message->EventType = metFinish;
    message->Description = Caption() + u" monitoring is finished";
    Queue(std::move(message));
}

void TDBMonitor::SendEventStart(TMonitorEvent& event) {
    event.EventID = ++lastEventId_;
    Queue(std::make_shared<TEventStartMessage>(event, Cardinal(Now())));
}

void TDBMonitor::SendEventEnd(const TMonitorEvent& event) {
    Cardinal id = event.EventID != 0 ? event.EventID : lastEventId_.load();
    Queue(std::make_shared<TEventEndMessage>(event, id, Cardinal(Now())));
}

void TDBMonitor::SendEvent(TMonitorEvent& event) {
    SendEventStart(event);
    SendEventEnd(event);
}

Cardinal TDBMonitor::SendEventStart(TMonitorEvent&& event) {
    const Cardinal id = event.EventID = ++lastEventId_;
    Queue(std::make_shared<TEventStartMessage>(std::move(event), Cardinal(Now())));
    return id;
}

void TDBMonitor::SendEventEnd(TMonitorEvent&& event) {
    const Cardinal id = event.EventID != 0 ? event.EventID : lastEventId_.load();
    Queue(std::make_shared<TEventEndMessage>(std::move(event), id, Cardinal(Now())));
}

void TDBMonitor::SendEvent(TMonitorEvent&& event) {
    SendEventStart(event);
    SendEventEnd(std::move(event));
}

Cardinal TDBMonitor::QueueEventStart(std::shared_ptr<TEventStartMessage> message) {
    const Cardinal id = message->EventID = ++lastEventId_;
    message->StartTime = Cardinal(Now());
    Queue(std::move(message));
    return id;
}

void TDBMonitor::QueueEventEnd(std::shared_ptr<TEventEndMessage> message, Cardinal eventID) {
    message->EventID = eventID != 0 ? eventID : lastEventId_.load();
    message->EndTime = Cardinal(Now());
    Queue(std::move(message));
}

bool TDBMonitor::IsMonitorActive() {
    std::lock_guard<std::mutex> guard(packerLock_);
    return MonitorActive();
}

bool TDBMonitor::MonitorActive() {
    if (packer_->CheckConnection())
        return true;
    return OpenConnection();
}

bool TDBMonitor::OpenConnection() {
    if (packer_->Connected())
        return true;
    {
        std::lock_guard<std::mutex> guard(settingsLock_);
        packer_->SetHost(host_);
        packer_->SetPort(port_);
        packer_->SetReconnectTimeout(reconnectTimeout_);
        packer_->SetSendTimeout(sendTimeout_);
    }
    const bool open = packer_->Open();
    if (!open && packer_->ConnectFailed()) {
        // When the next connect is due, by the clock the traced threads read.
        const UInt64 retryAt = packer_->FailTime() + UInt64(std::max<Integer>(packer_->ReconnectTimeout(), 0));
        const UInt64 now = Now();
        retryAt_.store(AcceptClockNow() + (retryAt > now ? retryAt - now : 0));
    }
    unreachable_.store(!open && packer_->ConnectFailed());
    return open;
}

UInt64 TDBMonitor::AcceptClockNow() const {
    if (!defaultClock_) return clock_();
    // The coarse clock costs a traced statement next to nothing; it may run a tick behind, which
    // only skips events a little longer after the waiting time ends.
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return UInt64(ts.tv_sec) * 1000u + UInt64(ts.tv_nsec) / 1000000u;
}

bool TDBMonitor::AcceptsEvents() const {
    if (!unreachable_.load(std::memory_order_acquire)) return true;
    return AcceptClockNow() >= retryAt_.load(std::memory_order_relaxed);
}

Integer TDBMonitor::PackerBufferSize() const {
    std::lock_guard<std::mutex> guard(const_cast<std::mutex&>(packerLock_));
    return packer_->BufferSize();
}

void TDBMonitor::DeliverBatch(Integer first, Integer last) {
    std::lock_guard<std::mutex> guard(packerLock_);
    // Only a connection that stands when the batch begins takes the finish message.
    bool open = packer_->BeginBatch();
    for (Integer i = first; i != last; i = i + 1 == RingSize ? 0 : i + 1) {
        TMonitorMessage& message = *ring_[std::size_t(i)];
        const auto* event = dynamic_cast<const TEventMessage*>(&message);
        const bool finish = message.MessageType() == mtEvent && event && event->EventType == metFinish;
        if (finish) {
            if (open && packer_->Add(message))
                packer_->FlushBatch();
            packer_->Close();
            open = false;
            continue;
        }
        if (!packer_->Connected()) {
            // What was added before a failure is lost with its connection; this message goes
            // over a new one.
            if (!OpenConnection())
                continue;
            open = true;
        }
        // A connection opened since the last message begins with the start-up message.
        if (packer_->TakeNewConnection() && !(event && event->EventType == metStartup))
            packer_->Add(*StartupMessage());
        Complete(message);
        packer_->Add(message);
        message.Sent();
    }
    packer_->FlushBatch();
}

void TDBMonitor::Complete(TMonitorMessage& message) {
    // Making a text may raise (a value that does not convert); the message then goes with what
    // was made, and the sender goes on.
    try {
        message.Complete();
    } catch (...) {
    }
}

void TDBMonitor::ProcessRing() {
    for (;;) {
        const Integer head = head_.load(std::memory_order_relaxed);
        const Integer tail = tail_.load(std::memory_order_seq_cst);
        if (head == tail)
            break;
        DeliverBatch(head, tail);
        // A sent message stays in its slot until a producer puts a new one there and so frees
        // it: memory is then given back by the thread that took it, and the sender does not
        // contend for the producers' allocator.
        head_.store(tail, std::memory_order_seq_cst);
        std::lock_guard<std::mutex> guard(idleLock_);
        processed_ += UInt64((tail - head + RingSize) % RingSize);
        idle_.notify_all();
    }
}

bool TDBMonitor::RingEmpty() const {
    return head_.load(std::memory_order_relaxed) == tail_.load(std::memory_order_seq_cst);
}

bool TDBMonitor::WaitIdle(Cardinal timeout) {
    std::unique_lock<std::mutex> guard(idleLock_);
    return idle_.wait_for(guard, std::chrono::milliseconds(timeout),
                          [this] { return processed_ == accepted_.load(std::memory_order_relaxed); });
}

TDBMonitor& GetDBMonitor() {
    static TDBMonitor monitor;
    return monitor;
}
