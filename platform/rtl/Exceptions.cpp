/*
 * Turns failed assertions and errno values into thrown exceptions with composed texts, and keeps
 * an exception's UTF-8 copy in step with its message.
 */
#include "platform/rtl/Exceptions.h"

#include "platform/rtl/CodePage.h"

#include <cstring>

std::string Exception::ToUtf8(const String& s) { return StringToUtf8(s); }

void Exception::SetMessage(String message) {
    message_ = std::move(message);
    // what() returns a pointer into this copy, so it must be rebuilt with the message; pointers
    // obtained earlier may dangle.
    what_ = ToUtf8(message_);
}

void Abort() { throw EAbort(); }

void AssertionFailed(std::u16string_view message, SourceLocation where) {
    String text = String(message) + u" (" + Utf8ToString(where.file_name()) + u", line " +
                  Utf8ToString(std::to_string(where.line())) + u")";
    throw EAssertionFailed(text);
}

String SysErrorMessage(int errnoValue) {
    char buffer[256];
    // The GNU variant may return a static string rather than fill the buffer.
    const char* text = strerror_r(errnoValue, buffer, sizeof buffer);
    return Utf8ToString(text);
}

void RaiseLastOSError(int errnoValue) {
    // Value 2 gives "System Error.  Code: 2." and, on a second line, the system's text.
    throw EOSError(u"System Error.  Code: " + Utf8ToString(std::to_string(errnoValue)) + u".\n" +
                       SysErrorMessage(errnoValue),
                   static_cast<Cardinal>(errnoValue));
}
