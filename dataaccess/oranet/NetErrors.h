#pragma once
// The exceptions of the direct client. Packet and connection failures carry an ENetError
// code, protocol content the client does not expect an ENetUnknownError code; the status
// layer turns both into client-library statuses and texts.

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Types.h"

#include <string_view>

// "Net error <code>": a packet or connection failure.
class ENetError : public Exception {
public:
    explicit ENetError(Integer code);
    Integer Code() const { return code_; }
    String ClassName() const override { return u"ENetError"; }

private:
    Integer code_;
};

// "Unknown error <code>": a message, byte or length form the client does not expect.
class ENetUnknownError : public Exception {
public:
    explicit ENetUnknownError(Integer code);
    Integer Code() const { return code_; }
    String ClassName() const override { return u"ENetUnknownError"; }

private:
    Integer code_;
};

// Empty message: the server answered a break or reset with an error status, which waits
// for the caller at read position 11 of the current packet.
class EInternalError : public Exception {
public:
    EInternalError() : Exception(String()) {}
    String ClassName() const override { return u"EInternalError"; }
};

[[noreturn]] void RaiseNetError(Integer code);
[[noreturn]] void RaiseNetUnknownError(Integer code);
// A plain Exception with an 8-bit text of the system code page.
[[noreturn]] void RaiseNetMessage(std::string_view text);
