#pragma once
// The exception hierarchy of the run-time library. Every failure the system raises derives
// from Exception, is thrown by value and caught by reference; Message() is the text shown
// to the user.

#include "platform/rtl/Types.h"

#include <exception>
#include <type_traits>
#include <version>

// Where Assert was called from. libstdc++ 12 offers std::source_location only to compilers
// with __builtin_source_location (clang 14 has not), so those get a minimal stand-in with
// the same members built on the older builtins.
#if defined(__cpp_lib_source_location)
#include <source_location>
using SourceLocation = std::source_location;
#else
struct SourceLocation {
    static constexpr SourceLocation current(const char* file = __builtin_FILE(),
                                            const char* function = __builtin_FUNCTION(),
                                            unsigned line = __builtin_LINE()) noexcept {
        SourceLocation where;
        where.file_ = file;
        where.function_ = function;
        where.line_ = line;
        return where;
    }
    constexpr const char* file_name() const noexcept { return file_; }
    constexpr const char* function_name() const noexcept { return function_; }
    constexpr unsigned line() const noexcept { return line_; }
    constexpr unsigned column() const noexcept { return 0; }

private:
    const char* file_ = "";
    const char* function_ = "";
    unsigned line_ = 0;
};
#endif

class Exception : public std::exception {
public:
    explicit Exception(String message) : message_(std::move(message)), what_(ToUtf8(message_)) {}

    const String& Message() const { return message_; }
    void SetMessage(String message);
    Integer HelpContext() const { return helpContext_; }
    void SetHelpContext(Integer context) { helpContext_ = context; }

    virtual String ClassName() const { return u"Exception"; }
    const char* what() const noexcept override { return what_.c_str(); }

private:
    static std::string ToUtf8(const String& s);
    String message_;
    std::string what_;
    Integer helpContext_ = 0;
};

// Declares an exception class that adds nothing but its name to its parent.
#define QV_DECLARE_EXCEPTION(Name, Parent)                         \
    class Name : public Parent {                                   \
    public:                                                        \
        using Parent::Parent;                                      \
        String ClassName() const override { return u## #Name; }    \
    }

// Silent abort: unwinds without an error box.
class EAbort : public Exception {
public:
    EAbort() : Exception(u"Operation aborted") {}
    using Exception::Exception;
    String ClassName() const override { return u"EAbort"; }
};

// A failure of the operating system or of a file operation, with its error code.
class EOSError : public Exception {
public:
    EOSError(String message, Cardinal errorCode) : Exception(std::move(message)), errorCode_(errorCode) {}
    explicit EOSError(String message) : EOSError(std::move(message), 0) {}
    Cardinal ErrorCode() const { return errorCode_; }
    String ClassName() const override { return u"EOSError"; }

private:
    Cardinal errorCode_;
};

class EInOutError : public Exception {
public:
    EInOutError(String message, Integer errorCode) : Exception(std::move(message)), errorCode_(errorCode) {}
    explicit EInOutError(String message) : EInOutError(std::move(message), 0) {}
    Integer ErrorCode() const { return errorCode_; }
    String ClassName() const override { return u"EInOutError"; }

private:
    Integer errorCode_;
};

QV_DECLARE_EXCEPTION(EConvertError, Exception);
QV_DECLARE_EXCEPTION(EExternal, Exception);
QV_DECLARE_EXCEPTION(EIntError, EExternal);
QV_DECLARE_EXCEPTION(ERangeError, EIntError);
QV_DECLARE_EXCEPTION(EIntOverflow, EIntError);
QV_DECLARE_EXCEPTION(EDivByZero, EIntError);
QV_DECLARE_EXCEPTION(EMathError, EExternal);
QV_DECLARE_EXCEPTION(EZeroDivide, EMathError);
QV_DECLARE_EXCEPTION(EInvalidOp, EMathError);
QV_DECLARE_EXCEPTION(EOverflow, EMathError);
QV_DECLARE_EXCEPTION(EUnderflow, EMathError);
QV_DECLARE_EXCEPTION(EAccessViolation, EExternal);
QV_DECLARE_EXCEPTION(EOutOfMemory, Exception);
QV_DECLARE_EXCEPTION(EInvalidPointer, Exception);
QV_DECLARE_EXCEPTION(EInvalidCast, Exception);
QV_DECLARE_EXCEPTION(EInvalidOperation, Exception);
QV_DECLARE_EXCEPTION(EAssertionFailed, Exception);
QV_DECLARE_EXCEPTION(ENotImplemented, Exception);
QV_DECLARE_EXCEPTION(ENotSupportedException, Exception);
QV_DECLARE_EXCEPTION(EArgumentException, Exception);
QV_DECLARE_EXCEPTION(EArgumentOutOfRangeException, EArgumentException);
QV_DECLARE_EXCEPTION(EListError, Exception);
QV_DECLARE_EXCEPTION(EStringListError, Exception);
QV_DECLARE_EXCEPTION(EBitsError, Exception);
QV_DECLARE_EXCEPTION(EStreamError, Exception);
QV_DECLARE_EXCEPTION(EFCreateError, EStreamError);
QV_DECLARE_EXCEPTION(EFOpenError, EStreamError);
QV_DECLARE_EXCEPTION(EFilerError, EStreamError);
QV_DECLARE_EXCEPTION(EReadError, EFilerError);
QV_DECLARE_EXCEPTION(EWriteError, EFilerError);
QV_DECLARE_EXCEPTION(EClassNotFound, EFilerError);
QV_DECLARE_EXCEPTION(EMethodNotFound, EFilerError);
QV_DECLARE_EXCEPTION(EInvalidImage, EFilerError);
QV_DECLARE_EXCEPTION(EResNotFound, Exception);
QV_DECLARE_EXCEPTION(EComponentError, Exception);
QV_DECLARE_EXCEPTION(EPropertyError, Exception);
QV_DECLARE_EXCEPTION(EParserError, Exception);
QV_DECLARE_EXCEPTION(EThread, Exception);
QV_DECLARE_EXCEPTION(ESyncObjectException, Exception);
QV_DECLARE_EXCEPTION(ERegistryException, Exception);
QV_DECLARE_EXCEPTION(EIniFileException, Exception);
QV_DECLARE_EXCEPTION(EVariantError, Exception);
QV_DECLARE_EXCEPTION(EVariantTypeCastError, EVariantError);
QV_DECLARE_EXCEPTION(EVariantOverflowError, EVariantError);
QV_DECLARE_EXCEPTION(EVariantInvalidArgError, EVariantError);
QV_DECLARE_EXCEPTION(EVariantBadVarTypeError, EVariantError);
QV_DECLARE_EXCEPTION(EVariantBadIndexError, EVariantError);
QV_DECLARE_EXCEPTION(EVariantArrayLockedError, EVariantError);
QV_DECLARE_EXCEPTION(EVariantArrayCreateError, EVariantError);
QV_DECLARE_EXCEPTION(EVariantInvalidOpError, EVariantError);
QV_DECLARE_EXCEPTION(EBcdException, Exception);
QV_DECLARE_EXCEPTION(EBcdOverflowException, EBcdException);
QV_DECLARE_EXCEPTION(ESQLTimeStampException, Exception);

// Raises EAbort: the silent way to end an operation.
[[noreturn]] void Abort();

// Raises EAssertionFailed with the host's message form "message (file, line n)" when the
// condition is false. The message is a view: checks on hot paths make no string unless
// they fail.
[[noreturn]] void AssertionFailed(std::u16string_view message, SourceLocation where);
inline void Assert(bool condition, std::u16string_view message = u"Assertion failed",
                   SourceLocation where = SourceLocation::current()) {
    if (!condition) [[unlikely]]
        AssertionFailed(message, where);
}
// The message made only when the check fails: for messages built from names and numbers, which
// would otherwise cost a string on every pass.
template <class MakeMessage>
    requires std::is_invocable_r_v<String, MakeMessage>
inline void Assert(bool condition, MakeMessage&& makeMessage, SourceLocation where = SourceLocation::current()) {
    if (!condition) [[unlikely]]
        AssertionFailed(makeMessage(), where);
}

// Raises EOSError for an errno value, with the system's text for it.
[[noreturn]] void RaiseLastOSError(int errnoValue);
String SysErrorMessage(int errnoValue);
QV_DECLARE_EXCEPTION(EVariantUnexpectedError, EVariantError);
