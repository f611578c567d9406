/*
 * Turns monitor messages into a flat run of bytes and back, and keeps the parent links of
 * call-stack trees. Write puts out the type byte and process id, then the virtual WriteFields adds
 * each class's values, base class first. ReadMonitorMessage goes the other way: it reads the type
 * byte, builds the matching class and lets Read and ReadFields fill it. Nothing in the stream
 * names a field, so each WriteFields and its ReadFields must list the same values in the same
 * order. Malformed input ends in EMonitorMessageError.
 */
#include "dataaccess/framework/DBMonitorMessages.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Threads.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>

void TMessagePacker::WriteParams(const TMsgSQLParams& params) {
    WriteInteger(Integer(params.size()));
    for (const TMsgSQLParam& p : params) {
        WriteString(p.Name);
        WriteString(p.DataType);
        WriteString(p.ParamType);
        WriteString(p.Value);
    }
}

void TMessagePacker::WriteStrings(const std::vector<String>& items) {
    WriteInteger(Integer(items.size()));
    for (const String& s : items)
        WriteString(s);
}

TMsgSQLParams TMessageUnPacker::ReadParams() {
    Integer count = ReadInteger();
    if (count < 0)
        throw EMonitorMessageError(u"Invalid parameter count");
    TMsgSQLParams params;
    // The count comes from the input, so no space is reserved for it: the list grows only as items
    // are really read, and an inflated count fails at the end of the data.
    for (Integer i = 0; i < count; ++i) {
        TMsgSQLParam p;
        p.Name = ReadString();
        p.DataType = ReadString();
        p.ParamType = ReadString();
        p.Value = ReadString();
        params.push_back(std::move(p));
    }
    return params;
}

std::vector<String> TMessageUnPacker::ReadStrings() {
    Integer count = ReadInteger();
    if (count < 0)
        throw EMonitorMessageError(u"Invalid list count");
    std::vector<String> items;
    for (Integer i = 0; i < count; ++i)
        items.push_back(ReadString());
    return items;
}

void TBytesMessagePacker::WriteByte(Byte value) { bytes_.push_back(value); }

void TBytesMessagePacker::WriteInteger(Integer value) {
    // Going through the unsigned type keeps the bits of a negative value: -2 becomes FF FF FF FE,
    // and 258 becomes 00 00 01 02.
    Cardinal v = static_cast<Cardinal>(value);
    bytes_.push_back(Byte(v >> 24));
    bytes_.push_back(Byte(v >> 16));
    bytes_.push_back(Byte(v >> 8));
    bytes_.push_back(Byte(v));
}

void TBytesMessagePacker::WriteString(const String& value) {
    UTF8String utf8 = StringToUtf8(value);
    // The length is taken after conversion because it counts UTF-8 bytes, not characters: a lone
    // "é" is written as 00 00 00 02 C3 A9.
    WriteInteger(Integer(utf8.size()));
    bytes_.insert(bytes_.end(), utf8.begin(), utf8.end());
}

void TBytesMessageUnPacker::Need(std::size_t count) const {
    // Each advance of pos_ follows a successful Need, so pos_ never passes size_ and the
    // subtraction cannot wrap, whereas pos_ + count could. With size 10 and position 8, asking for
    // 4 leaves 2 < 4 and raises.
    if (size_ - pos_ < count)
        throw EMonitorMessageError(u"Monitor message is truncated");
}

Byte TBytesMessageUnPacker::ReadByte() {
    Need(1);
    return data_[pos_++];
}

Integer TBytesMessageUnPacker::ReadInteger() {
    Need(4);
    // Each byte is widened to Cardinal before the shift; as a plain int, a first byte of 80 hex or
    // more would be shifted into the sign bit.
    Cardinal v = (Cardinal(data_[pos_]) << 24) | (Cardinal(data_[pos_ + 1]) << 16) |
                 (Cardinal(data_[pos_ + 2]) << 8) | Cardinal(data_[pos_ + 3]);
    pos_ += 4;
    return static_cast<Integer>(v);
}

String TBytesMessageUnPacker::ReadString() {
    Integer length = ReadInteger();
    // Checked while still signed, since converting -1 to size_t would give a huge count.
    if (length < 0)
        throw EMonitorMessageError(u"Invalid string length");
    Need(std::size_t(length));
    String s = Utf8ToString(std::string_view(reinterpret_cast<const char*>(data_ + pos_), std::size_t(length)));
    pos_ += std::size_t(length);
    return s;
}

namespace {

// Messages are built on the traced threads: the process id is asked of the system once, and
// again in a child after a fork.
std::atomic<Cardinal> cachedProcessId{0};

Cardinal CurrentProcessId() {
    // Relaxed order is enough: the id publishes no other data, and threads that both find 0 fetch
    // and store the same value.
    Cardinal id = cachedProcessId.load(std::memory_order_relaxed);
    if (id == 0) {
        // The static initializer registers the handler once, even with several threads here, and
        // before the id is cached, so a fork cannot copy a cached id that nothing resets.
        static const bool forkHandler = [] {
            ::pthread_atfork(nullptr, nullptr, [] { cachedProcessId.store(0, std::memory_order_relaxed); });
            return true;
        }();
        (void)forkHandler;
        id = GetCurrentProcessId();
        cachedProcessId.store(id, std::memory_order_relaxed);
    }
    return id;
}

}  // namespace

TMonitorMessage::TMonitorMessage(Byte messageType)
    : ProcessId(CurrentProcessId()), messageType_(messageType) {}

void TMonitorMessage::Write(TMessagePacker& packer) const {
    packer.WriteByte(messageType_);
    packer.WriteCardinal(ProcessId);
    WriteFields(packer);
}

void TMonitorMessage::Read(TMessageUnPacker& unpacker) {
    // Replaces the reader's own id, set by the constructor, with the sender's.
    ProcessId = unpacker.ReadCardinal();
    ReadFields(unpacker);
}

// Leaves out the process id as well, which is why this class also overrides Read to consume
// nothing.
void TConnectionCheckMessage::Write(TMessagePacker& packer) const { packer.WriteByte(MessageType()); }

void TEventMessage::WriteFields(TMessagePacker& packer) const {
    packer.WriteInteger(EventType);
    packer.WriteString(Description);
}

void TEventMessage::ReadFields(TMessageUnPacker& unpacker) {
    EventType = unpacker.ReadInteger();
    Description = unpacker.ReadString();
}

void TStartupMessage::WriteFields(TMessagePacker& packer) const {
    TEventMessage::WriteFields(packer);
    packer.WriteString(ExeName);
}

void TStartupMessage::ReadFields(TMessageUnPacker& unpacker) {
    TEventMessage::ReadFields(unpacker);
    ExeName = unpacker.ReadString();
}

// Copies the event into a temporary and hands that to the moving constructor, so the field list
// stands in one place.
TEventStartMessage::TEventStartMessage(const TMonitorEvent& event, Cardinal startTime)
    : TEventStartMessage(TMonitorEvent(event), startTime) {}

TEventStartMessage::TEventStartMessage(TMonitorEvent&& event, Cardinal startTime) : TEventMessage(mtEventStart) {
    EventType = event.EventType;
    Description = std::move(event.Description);
    EventID = event.EventID;
    StartTime = startTime;
    ObjectID = event.ObjectID;
    ObjectName = std::move(event.ObjectName);
    ObjectType = event.ObjectType;
    ObjectTypeName = std::move(event.ObjectTypeName);
    ParentID = event.ParentID;
    ParentName = std::move(event.ParentName);
    ParentType = event.ParentType;
    ParentTypeName = std::move(event.ParentTypeName);
    SQL = std::move(event.SQL);
    Params = std::move(event.Params);
    CallStack = std::move(event.CallStack);
}

void TEventStartMessage::WriteFields(TMessagePacker& packer) const {
    TEventMessage::WriteFields(packer);
    packer.WriteCardinal(EventID);
    packer.WriteCardinal(StartTime);
    packer.WriteCardinal(ObjectID);
    packer.WriteString(ObjectName);
    packer.WriteInteger(ObjectType);
    packer.WriteString(ObjectTypeName);
    packer.WriteCardinal(ParentID);
    packer.WriteString(ParentName);
    packer.WriteInteger(ParentType);
    packer.WriteString(ParentTypeName);
    packer.WriteString(SQL);
    packer.WriteParams(Params);
    packer.WriteStrings(CallStack);
}

void TEventStartMessage::ReadFields(TMessageUnPacker& unpacker) {
    TEventMessage::ReadFields(unpacker);
    EventID = unpacker.ReadCardinal();
    StartTime = unpacker.ReadCardinal();
    ObjectID = unpacker.ReadCardinal();
    ObjectName = unpacker.ReadString();
    ObjectType = unpacker.ReadInteger();
    ObjectTypeName = unpacker.ReadString();
    ParentID = unpacker.ReadCardinal();
    ParentName = unpacker.ReadString();
    ParentType = unpacker.ReadInteger();
    ParentTypeName = unpacker.ReadString();
    SQL = unpacker.ReadString();
    Params = unpacker.ReadParams();
    CallStack = unpacker.ReadStrings();
}

// The id comes from the argument; event.EventID is not looked at.
TEventEndMessage::TEventEndMessage(const TMonitorEvent& event, Cardinal eventID, Cardinal endTime)
    : TEventMessage(mtEventEnd) {
    EventType = event.EventType;
    Description = event.Description;
    EventID = eventID;
    EndTime = endTime;
    Failed = event.Failed;
    ErrorText = event.ErrorText;
    Params = event.Params;
    RowsAffected = event.RowsAffected;
}

// Repeats the field list of the copying constructor instead of sharing it, so a field added to one
// must be added to the other.
TEventEndMessage::TEventEndMessage(TMonitorEvent&& event, Cardinal eventID, Cardinal endTime)
    : TEventMessage(mtEventEnd) {
    EventType = event.EventType;
    Description = std::move(event.Description);
    EventID = eventID;
    EndTime = endTime;
    Failed = event.Failed;
    ErrorText = std::move(event.ErrorText);
    Params = std::move(event.Params);
    RowsAffected = event.RowsAffected;
}

void TEventEndMessage::WriteFields(TMessagePacker& packer) const {
    TEventMessage::WriteFields(packer);
    packer.WriteCardinal(EventID);
    packer.WriteCardinal(EndTime);
    packer.WriteInteger(Failed ? 1 : 0);
    packer.WriteString(ErrorText);
    packer.WriteParams(Params);
    packer.WriteInteger(RowsAffected);
}

void TEventEndMessage::ReadFields(TMessageUnPacker& unpacker) {
    TEventMessage::ReadFields(unpacker);
    EventID = unpacker.ReadCardinal();
    EndTime = unpacker.ReadCardinal();
    Integer failed = unpacker.ReadInteger();
    // Only the two values WriteFields produces are accepted; a 2, for instance, raises instead of
    // counting as true.
    if (failed != 0 && failed != 1)
        throw EMonitorMessageError(u"Invalid failure flag");
    Failed = failed == 1;
    ErrorText = unpacker.ReadString();
    Params = unpacker.ReadParams();
    RowsAffected = unpacker.ReadInteger();
}

// Reads exactly one message and leaves the unpacker just behind it, so messages can be read back
// to back. If reading fails midway, the half-filled object is freed and the unpacker stays where
// it stopped.
std::unique_ptr<TMonitorMessage> ReadMonitorMessage(TMessageUnPacker& unpacker) {
    std::unique_ptr<TMonitorMessage> message;
    switch (unpacker.ReadByte()) {
    case mtEvent: message = std::make_unique<TEventMessage>(); break;
    case mtStartup: message = std::make_unique<TStartupMessage>(); break;
    case mtEventStart: message = std::make_unique<TEventStartMessage>(); break;
    case mtEventEnd: message = std::make_unique<TEventEndMessage>(); break;
    case mtConnectionCheck: message = std::make_unique<TConnectionCheckMessage>(); break;
    // A message carries no total length, so one of unknown type cannot be skipped to reach the
    // next.
    default: throw EMonitorMessageError(u"Unknown monitor message type");
    }
    message->Read(unpacker);
    return message;
}

// Deletes the whole subtree, so a node given a parent must have been created with new.
TCallStackItem::~TCallStackItem() {
    for (TCallStackItem* child : children_) {
        child->parent_ = nullptr;
        delete child;
    }
}

void TCallStackItem::SetParent(TCallStackItem* value) {
    if (value == parent_)
        return;
    // Null is refused here too when a parent is set, so a node cannot be detached.
    Assert(parent_ == nullptr, u"Call stack item already has a parent");
    // Walks from the new parent up to the root. If B is under A, A.SetParent(B) visits B, then A,
    // and raises; such a loop would make the ancestor searches below run forever.
    for (TCallStackItem* p = value; p; p = p->parent_)
        Assert(p != this, u"Call stack item cannot descend from itself");
    parent_ = value;
    if (value)
        value->children_.push_back(this);
}

// The search starts at the parent, so the node's own flag plays no part.
TCallStackItem* TCallStackItem::ParentNotExcluded() const {
    TCallStackItem* p = parent_;
    while (p && p->Excluded)
        p = p->parent_;
    return p;
}

// Also passes over shortened nodes: a parent that is Shortened but not Excluded is returned by
// ParentNotExcluded and skipped here.
TCallStackItem* TCallStackItem::ParentNotExcludedFromTree() const {
    TCallStackItem* p = parent_;
    while (p && p->ExcludedFromTree())
        p = p->parent_;
    return p;
}
