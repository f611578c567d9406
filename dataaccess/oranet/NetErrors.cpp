#include "dataaccess/oranet/NetErrors.h"

#include "platform/rtl/CodePage.h"

#include <string>

namespace {

String WithCode(std::u16string_view prefix, Integer code) {
    String text(prefix);
    for (char c : std::to_string(code))
        text.push_back(static_cast<Char>(c));
    return text;
}

}  // namespace

ENetError::ENetError(Integer code) : Exception(WithCode(u"Net error ", code)), code_(code) {}

ENetUnknownError::ENetUnknownError(Integer code) : Exception(WithCode(u"Unknown error ", code)), code_(code) {}

void RaiseNetError(Integer code) { throw ENetError(code); }

void RaiseNetUnknownError(Integer code) { throw ENetUnknownError(code); }

void RaiseNetMessage(std::string_view text) { throw Exception(AnsiToString(text)); }
