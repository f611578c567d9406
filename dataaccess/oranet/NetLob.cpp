#include "dataaccess/oranet/NetLob.h"

#include <cstring>

namespace {

const char RowidDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// value as digits base-64 digits, most significant first.
void AppendBase64(AnsiString& text, Cardinal value, Integer digits) {
    for (Integer k = digits - 1; k >= 0; --k)
        text.push_back(RowidDigits[(k * 6 >= 32 ? 0 : (value >> (k * 6))) & 63]);
}

void AppendHex(AnsiString& text, Cardinal value, Integer digits) {
    static const char hex[] = "0123456789ABCDEF";
    for (Integer k = digits - 1; k >= 0; --k)
        text.push_back(hex[(value >> (k * 4)) & 15]);
}

}  // namespace

AnsiString TNetRowidDescriptor::ToString() const {
    AnsiString text;
    if (ObjectNumber != 0) {
        AppendBase64(text, ObjectNumber, 6);
        AppendBase64(text, FileNumber, 3);
        AppendBase64(text, BlockNumber, 6);
        AppendBase64(text, RowNumber, 3);
        return text;
    }
    AppendHex(text, BlockNumber, 8);
    text.push_back('.');
    AppendHex(text, RowNumber, 4);
    text.push_back('.');
    AppendHex(text, FileNumber, 4);
    return text;
}

Integer TNetLobLocator::SetAttrBuffer(void* buffer, Cardinal size, TNetErrorHandle* error, Integer attribute) {
    if (attribute != 45)
        return TNetDescriptor::SetAttrBuffer(buffer, size, error, attribute);
    EmptyLobValue = 0;
    if (buffer)
        std::memcpy(&EmptyLobValue, buffer, sizeof EmptyLobValue);
    return 0;
}

Integer TNetLobLocator::SetAttr(Cardinal value, Cardinal size, TNetErrorHandle* error, Integer attribute) {
    if (attribute != 45)
        return TNetDescriptor::SetAttr(value, size, error, attribute);
    EmptyLobValue = value;
    return 0;
}
