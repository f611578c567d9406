#pragma once
// The emulated handles and descriptors of the direct client. The value an entry point hands
// out as a handle is the object's own address; entry points turn it back into the object
// without a lookup table, and refuse (status -2) anything that does not carry the tag every
// handle is born with.
//
// Text at the interface: in a UTF-16 environment text arrives as UTF-16 and is kept UTF-8 in
// the 8-bit fields; otherwise it is 8-bit text of the system code page, kept as it is.

#include "dataaccess/oranet/NetDateTime.h"
#include "dataaccess/oranet/NetInterval.h"

#include "platform/rtl/Types.h"

#include <memory>
#include <type_traits>
#include <typeinfo>

class TNetErrorHandle;
class TNetEnvHandle;

// Base of every emulated handle and descriptor: five attribute slots, each answering a
// client-library status; the base answers -2 (invalid handle) for all.
class TNetHandle {
public:
    explicit TNetHandle(TNetHandle* parent = nullptr) : parent_(parent) {}
    virtual ~TNetHandle();
    TNetHandle(const TNetHandle&) = delete;
    TNetHandle& operator=(const TNetHandle&) = delete;

    TNetHandle* Parent() const { return parent_; }

    virtual Integer GetAttrBuffer(void* buffer, Cardinal* size, TNetErrorHandle* error, Integer attribute);
    virtual Integer GetAttr(Cardinal& value, Cardinal* size, TNetErrorHandle* error, Integer attribute);
    virtual Integer SetAttrBuffer(void* buffer, Cardinal size, TNetErrorHandle* error, Integer attribute);
    virtual Integer SetAttr(Cardinal value, Cardinal size, TNetErrorHandle* error, Integer attribute);
    virtual Integer GetParam(TNetHandle*& param, TNetErrorHandle* error, Integer position);

    // The object behind a handle value, or null when the value is null or carries no tag.
    static TNetHandle* FromHandle(const void* handle);
    void* AsHandle() { return this; }

    // The UTF-16 flag of the environment this handle descends from (false without one).
    bool UTF16() const;

private:
    // This handle as an environment, or null: found without a cast on every call that asks.
    virtual const TNetEnvHandle* AsEnvironment() const { return nullptr; }

    static constexpr Cardinal LiveTag = 0x4E455448;  // "NETH"
    Cardinal tag_ = LiveTag;
    TNetHandle* parent_;
};

// The object behind a handle value as a given kind; null for anything else. Entry points are
// nearly always handed exactly the kind they ask for: that is answered by comparing the type
// alone, and only other kinds go through the full cast.
template <typename T>
T* NetHandleAs(const void* handle) {
    TNetHandle* object = TNetHandle::FromHandle(handle);
    if constexpr (std::is_same_v<T, TNetHandle>) {
        return object;
    } else {
        if (object && typeid(*object) == typeid(T)) return static_cast<T*>(object);
        return dynamic_cast<T*>(object);
    }
}

class TNetEnvHandle : public TNetHandle {
public:
    // The flag is copied from the server-access layer's process-wide UTF-16 setting.
    TNetEnvHandle();
    bool UTF16Env() const { return utf16_; }
    Integer GetAttrBuffer(void* buffer, Cardinal* size, TNetErrorHandle* error, Integer attribute) override;
    Integer SetAttrBuffer(void* buffer, Cardinal size, TNetErrorHandle* error, Integer attribute) override;

private:
    const TNetEnvHandle* AsEnvironment() const override { return this; }

    bool utf16_;
};

class TNetServerHandle : public TNetHandle {
public:
    using TNetHandle::TNetHandle;
    AnsiString ConnectText;
};

class TNetSessionHandle : public TNetHandle {
public:
    using TNetHandle::TNetHandle;
    AnsiString UserName;
    AnsiString Password;
    // 22 user name, 23 password.
    Integer SetAttrBuffer(void* buffer, Cardinal size, TNetErrorHandle* error, Integer attribute) override;
};

class TNetDescriptor : public TNetHandle {
public:
    using TNetHandle::TNetHandle;
};

// A TIMESTAMP descriptor (types 68, 69, 70).
class TNetDateTimeDescriptor : public TNetDescriptor {
public:
    explicit TNetDateTimeDescriptor(Integer descriptorType) : Value(descriptorType) {}
    TNetDateTime Value;
};

// An INTERVAL descriptor (types 62, 63).
class TNetIntervalDescriptor : public TNetDescriptor {
public:
    explicit TNetIntervalDescriptor(Integer descriptorType);
    TNetInterval& Value() { return *value_; }

private:
    std::unique_ptr<TNetInterval> value_;
};

// The text a caller passed: UTF-16 in a UTF-16 environment (kept as UTF-8), else 8-bit bytes.
// byteLength counts the bytes; text stops at a zero character before it. A null pointer is
// empty text.
AnsiString NetTextIn(const void* text, Cardinal byteLength, bool utf16);
// As NetTextIn for zero-terminated text of unknown length.
AnsiString NetTextInZ(const void* text, bool utf16);
// The caller's text as NetTextIn reads it, as the host's string.
String NetText(const void* text, std::size_t byteLength, bool utf16);
