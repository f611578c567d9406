#pragma once
// The messages the data-access layer sends to the external monitor application, and their
// byte form on the wire. Both sides use these classes: the client writes them through a
// packer, the receiving side reads them back through an unpacker in the same order.
//
// Wire form: a message starts with its type byte and (except the connection check) the
// 4-byte process id; integers are 32-bit two's complement, most significant byte first;
// a string is its 4-byte length in bytes followed by its UTF-8 text without terminator; a
// list is its 4-byte count followed by the items.

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Types.h"

#include <memory>
#include <vector>

// Event types as the monitor application understands them.
constexpr Integer metStartup = 0;
constexpr Integer metFinish = 1;
constexpr Integer metConnect = 2;
constexpr Integer metDisconnect = 3;
constexpr Integer metTransactionStart = 4;
constexpr Integer metCommit = 5;
constexpr Integer metRollback = 6;
constexpr Integer metSavepoint = 7;
constexpr Integer metPrepare = 8;
constexpr Integer metUnprepare = 9;
constexpr Integer metExecute = 10;
constexpr Integer metObjectDestroyed = 14;
constexpr Integer metPool = 15;
constexpr Integer metMessage = 16;

// Object and parent type codes.
constexpr Integer motOther = 0;
constexpr Integer motConnection = 1;
constexpr Integer motTransaction = 2;
constexpr Integer motSQL = 3;
constexpr Integer motDataSet = 4;
constexpr Integer motPool = 5;

// Message type bytes.
constexpr Byte mtEvent = 1;
constexpr Byte mtStartup = 2;
constexpr Byte mtEventStart = 4;
constexpr Byte mtEventEnd = 5;
constexpr Byte mtConnectionCheck = 6;

// A message that cannot be read back: unknown type byte, truncated or malformed input.
QV_DECLARE_EXCEPTION(EMonitorMessageError, Exception);

struct TMsgSQLParam {
    String Name;
    String DataType;
    String ParamType;
    String Value;
    bool operator==(const TMsgSQLParam&) const = default;
};
using TMsgSQLParams = std::vector<TMsgSQLParam>;

// What the monitor component hands over for one traced event.
struct TMonitorEvent {
    Cardinal EventID = 0;
    Integer EventType = 0;
    Cardinal ObjectID = 0;
    String ObjectName;
    Integer ObjectType = 0;
    String ObjectTypeName;
    Cardinal ParentID = 0;
    String ParentName;
    Integer ParentType = 0;
    String ParentTypeName;
    String Description;
    String SQL;
    TMsgSQLParams Params;
    bool Failed = false;
    String ErrorText;
    Integer RowsAffected = 0;
    std::vector<String> CallStack;
};

// The writer of the wire form.
class TMessagePacker {
public:
    virtual ~TMessagePacker() = default;
    virtual void WriteByte(Byte value) = 0;
    virtual void WriteInteger(Integer value) = 0;
    virtual void WriteString(const String& value) = 0;
    // Writes an unsigned 32-bit value with the same bits as an integer.
    void WriteCardinal(Cardinal value) { WriteInteger(static_cast<Integer>(value)); }
    void WriteParams(const TMsgSQLParams& params);
    void WriteStrings(const std::vector<String>& items);
};

// The reader of the wire form. Reading past the end of the input raises
// EMonitorMessageError.
class TMessageUnPacker {
public:
    virtual ~TMessageUnPacker() = default;
    virtual Byte ReadByte() = 0;
    virtual Integer ReadInteger() = 0;
    virtual String ReadString() = 0;
    Cardinal ReadCardinal() { return static_cast<Cardinal>(ReadInteger()); }
    TMsgSQLParams ReadParams();
    std::vector<String> ReadStrings();
};

// A packer that collects the bytes in memory.
class TBytesMessagePacker : public TMessagePacker {
public:
    void WriteByte(Byte value) override;
    void WriteInteger(Integer value) override;
    void WriteString(const String& value) override;
    const std::vector<Byte>& Bytes() const { return bytes_; }
    void Clear() { bytes_.clear(); }

private:
    std::vector<Byte> bytes_;
};

// An unpacker over bytes in memory (which must outlive it).
class TBytesMessageUnPacker : public TMessageUnPacker {
public:
    TBytesMessageUnPacker(const Byte* data, std::size_t size) : data_(data), size_(size) {}
    explicit TBytesMessageUnPacker(const std::vector<Byte>& bytes)
        : TBytesMessageUnPacker(bytes.data(), bytes.size()) {}
    Byte ReadByte() override;
    Integer ReadInteger() override;
    String ReadString() override;
    std::size_t Position() const { return pos_; }
    bool Eof() const { return pos_ >= size_; }

private:
    void Need(std::size_t count) const;
    const Byte* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

class TMonitorMessage {
public:
    explicit TMonitorMessage(Byte messageType);
    virtual ~TMonitorMessage() = default;

    Byte MessageType() const { return messageType_; }
    // The operating-system process id; set to the current process when built.
    Cardinal ProcessId = 0;

    // Makes the fields a traced thread left to the sender thread (their texts from what the
    // traced thread took): the sender calls it once, before it writes the message. A message
    // built whole does nothing.
    virtual void Complete() {}
    // Called by the sender once it has written the message: a message lets go of what Complete
    // made, so that the thread that allocated it frees it (a traced thread freeing the sender's
    // texts would contend for the sender's allocator).
    virtual void Sent() {}
    // Type byte, process id, then the fields.
    virtual void Write(TMessagePacker& packer) const;
    // Everything after the type byte, which the caller has read to choose the class.
    virtual void Read(TMessageUnPacker& unpacker);

protected:
    virtual void WriteFields(TMessagePacker&) const {}
    virtual void ReadFields(TMessageUnPacker&) {}

private:
    Byte messageType_;
};

// The probe sent before messages to learn whether the connection still stands: the type
// byte alone.
class TConnectionCheckMessage : public TMonitorMessage {
public:
    TConnectionCheckMessage() : TMonitorMessage(mtConnectionCheck) {}
    void Write(TMessagePacker& packer) const override;
    void Read(TMessageUnPacker&) override {}
};

class TEventMessage : public TMonitorMessage {
public:
    TEventMessage() : TEventMessage(mtEvent) {}
    Integer EventType = 0;
    String Description;
    // Kept by the receiving side; never sent.
    TDateTime TimeStamp = 0;
    Integer Index = 0;

protected:
    explicit TEventMessage(Byte messageType) : TMonitorMessage(messageType) {}
    void WriteFields(TMessagePacker& packer) const override;
    void ReadFields(TMessageUnPacker& unpacker) override;
};

class TStartupMessage : public TEventMessage {
public:
    TStartupMessage() : TEventMessage(mtStartup) { EventType = metStartup; }
    String ExeName;

protected:
    void WriteFields(TMessagePacker& packer) const override;
    void ReadFields(TMessageUnPacker& unpacker) override;
};

class TEventStartMessage : public TEventMessage {
public:
    TEventStartMessage() : TEventMessage(mtEventStart) {}
    // The fields of event, with startTime; the second form takes over event's texts and lists.
    TEventStartMessage(const TMonitorEvent& event, Cardinal startTime);
    TEventStartMessage(TMonitorEvent&& event, Cardinal startTime);
    Cardinal EventID = 0;
    Cardinal StartTime = 0;
    Cardinal ObjectID = 0;
    String ObjectName;
    Integer ObjectType = 0;
    String ObjectTypeName;
    Cardinal ParentID = 0;
    String ParentName;
    Integer ParentType = 0;
    String ParentTypeName;
    String SQL;
    TMsgSQLParams Params;
    std::vector<String> CallStack;

protected:
    void WriteFields(TMessagePacker& packer) const override;
    void ReadFields(TMessageUnPacker& unpacker) override;
};

class TEventEndMessage : public TEventMessage {
public:
    TEventEndMessage() : TEventMessage(mtEventEnd) {}
    // The fields of event, with endTime and eventID (the id the end belongs to); the second
    // form takes over event's texts and parameters.
    TEventEndMessage(const TMonitorEvent& event, Cardinal eventID, Cardinal endTime);
    TEventEndMessage(TMonitorEvent&& event, Cardinal eventID, Cardinal endTime);
    Cardinal EventID = 0;
    Cardinal EndTime = 0;
    bool Failed = false;
    String ErrorText;
    TMsgSQLParams Params;
    Integer RowsAffected = 0;

protected:
    void WriteFields(TMessagePacker& packer) const override;
    void ReadFields(TMessageUnPacker& unpacker) override;
};

// Reads one whole message: the type byte chooses the class. Raises EMonitorMessageError for
// an unknown type byte.
std::unique_ptr<TMonitorMessage> ReadMonitorMessage(TMessageUnPacker& unpacker);

// A node of a call-stack tree on the receiving side. A node owns its children.
class TCallStackItem {
public:
    explicit TCallStackItem(String name = String()) : Name(std::move(name)) {}
    ~TCallStackItem();
    TCallStackItem(const TCallStackItem&) = delete;
    TCallStackItem& operator=(const TCallStackItem&) = delete;

    String Name;
    bool Excluded = false;
    bool Shortened = false;
    bool Highlighted = false;

    TCallStackItem* Parent() const { return parent_; }
    // Appends this node to value's children. A node that already has another parent
    // cannot move: EAssertionFailed. Setting the same parent again does nothing.
    void SetParent(TCallStackItem* value);
    Integer Count() const { return Integer(children_.size()); }
    TCallStackItem* Items(Integer index) const { return children_.at(std::size_t(index)); }

    bool ExcludedFromTree() const { return Excluded || Shortened; }
    // The nearest ancestor that is not excluded (not excluded from the tree); null when
    // there is none.
    TCallStackItem* ParentNotExcluded() const;
    TCallStackItem* ParentNotExcludedFromTree() const;

private:
    TCallStackItem* parent_ = nullptr;
    std::vector<TCallStackItem*> children_;
};
