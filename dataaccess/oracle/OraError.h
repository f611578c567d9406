#pragma once
// Oracle errors: the one exception class every Oracle failure reaches the application as, and
// the routines that turn a client-library status into a message and an error number.

#include "dataaccess/framework/REZevivo.h"
#include "dataaccess/oracle/OraCall.h"

class EOraError : public EDAError {
public:
    EOraError(Integer ErrorCode, TComponent* Component, const String& Msg) : EDAError(ErrorCode, Msg) {
        FComponent = Component;
    }
    EOraError(Integer ErrorCode, const String& Msg) : EOraError(ErrorCode, nullptr, Msg) {}
    String ClassName() const override { return u"EOraError"; }

    // The codes that mean the session is lost.
    bool IsFatalError() const override;
    // A unique constraint was violated.
    bool IsKeyViolation() const override;

    TComponent* Sender() const { return FSender; }
    void SetSender(TComponent* Value) { FSender = Value; }

private:
    TComponent* FSender = nullptr;
};

// The text and number for a status; an empty error handle means GlobalOCIError. The result is
// the absolute value of the code.
Integer GetOCIErrorText(sword Status, bool UnicodeEnv, String& Message, pOCIError ErrorHandle = nullptr);
Integer GetOCIErrorCode(sword Status, bool UnicodeEnv, pOCIError ErrorHandle = nullptr);
// The error kept in an error handle.
Integer GetOCIHandleErrorText(bool UnicodeEnv, String& Message, pOCIError ErrorHandle = nullptr);
// Raises EOraError for every status but success with information.
void RaiseOCIError(sword Status, bool UnicodeEnv, pOCIError ErrorHandle = nullptr);
// Nothing for success; RaiseOCIError otherwise.
void CheckOCIStatusEx(sword Status, bool UnicodeEnv, pOCIError ErrorHandle = nullptr);
// CheckOCIStatusEx in the process's environment form, for calls that have no connection at hand.
void CheckOCIStatus(sword Status, pOCIError ErrorHandle = nullptr);
// Client-side conditions: the plain exception with the message.
[[noreturn]] void RaiseOraMessage(const String& Msg);
[[noreturn]] void RaiseOraError(Integer ErrorCode, const String& Msg);
