#include "dataaccess/oracle/OraError.h"

#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

bool EOraError::IsFatalError() const {
    static constexpr Integer Fatal[] = {28, 1012, 3113, 3114, 12152, 12203, 12514, 12571};
    return std::find(std::begin(Fatal), std::end(Fatal), FErrorCode) != std::end(Fatal);
}

bool EOraError::IsKeyViolation() const { return FErrorCode == 1; }

namespace {

// The number after "ORA-" at the start of the text, when there is one.
void ReadCodeFromText(const String& text, sb4& code) {
    const String head = text.substr(0, 1024);
    if (!StartsStr(u"ORA-", head)) return;
    const String digits = head.substr(4, 5);
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](Char c) { return c >= u'0' && c <= u'9'; }))
        return;
    code = StrToIntDef(digits, code);
}

Integer ErrorRecordText(bool UnicodeEnv, String& Message, pOCIError ErrorHandle, sb4& code) {
    const Integer charSize = OCICharSize(UnicodeEnv);
    const Integer chars = std::max<Integer>(OCIErrorMessageSize, 1);
    std::vector<Byte> buffer(std::size_t(chars + 1) * charSize, 0);  // room for a terminator the client may omit
    const sword result = OCIErrorGet(ErrorHandle, 1, nullptr, &code, buffer.data(), ub4(chars * charSize), OCI_HTYPE_ERROR);
    Message = OCITextToString(buffer.data(), UnicodeEnv);
    switch (result) {
        case OCI_SUCCESS:
            if (code == -1) {
                // The direct client's own failure: it carries an Oracle number only in an
                // "ORA-" text, and without one it has none, where the absolute value would
                // read as ORA-00001, a key violation.
                code = 0;
                ReadCodeFromText(Message, code);
            } else if (Message.empty()) {
                Message = u"ORA-" + IntToStr(Integer(code));
            }
            break;
        case OCI_ERROR: ReadCodeFromText(Message, code); break;
        case OCI_SUCCESS_WITH_INFO: Message = u"OCI_SUCCESS_WITH_INFO"; break;
        case OCI_NO_DATA: Message = u"OCI_NO_DATA"; break;
        default: break;
    }
    return code;
}

}  // namespace

Integer GetOCIErrorText(sword Status, bool UnicodeEnv, String& Message, pOCIError ErrorHandle) {
    CheckOCI80();
    if (!ErrorHandle) ErrorHandle = GlobalOCIError;
    sb4 code = Status;
    switch (Status) {
        case OCI_SUCCESS: return 0;
        case OCI_SUCCESS_WITH_INFO:
        case OCI_NO_DATA:
        case OCI_ERROR: ErrorRecordText(UnicodeEnv, Message, ErrorHandle, code); break;
        case OCI_NEED_DATA: Message = u"OCI_NEED_DATA"; break;
        case OCI_INVALID_HANDLE: Message = u"OCI_INVALID_HANDLE"; break;
        default: Message = u"Unknown error: ORA-" + IntToStr(Integer(Status)); break;
    }
    return std::abs(code);
}

Integer GetOCIErrorCode(sword Status, bool UnicodeEnv, pOCIError ErrorHandle) {
    String message;
    return GetOCIErrorText(Status, UnicodeEnv, message, ErrorHandle);
}

Integer GetOCIHandleErrorText(bool UnicodeEnv, String& Message, pOCIError ErrorHandle) {
    return GetOCIErrorText(OCI_ERROR, UnicodeEnv, Message, ErrorHandle);
}

void RaiseOCIError(sword Status, bool UnicodeEnv, pOCIError ErrorHandle) {
    String message;
    const Integer code = GetOCIErrorText(Status, UnicodeEnv, message, ErrorHandle);
    if (Status == OCI_SUCCESS_WITH_INFO) return;
    // Blanks and line ends the client leaves behind its text are not part of the message.
    throw EOraError(code, TrimRight(message));
}

void CheckOCIStatusEx(sword Status, bool UnicodeEnv, pOCIError ErrorHandle) {
    if (Status != OCI_SUCCESS) RaiseOCIError(Status, UnicodeEnv, ErrorHandle);
}

void CheckOCIStatus(sword Status, pOCIError ErrorHandle) { CheckOCIStatusEx(Status, OCIUnicode, ErrorHandle); }

void RaiseOraMessage(const String& Msg) { throw Exception(Msg); }

void RaiseOraError(Integer ErrorCode, const String& Msg) { throw EOraError(ErrorCode, Msg); }
