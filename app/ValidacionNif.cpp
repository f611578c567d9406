#include "app/ValidacionNif.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Strings.h"

#include <algorithm>

namespace {

const String NifLetters = u"TRWAGMYFPDXBNJZSQVHLCKE";
// Company ids by the kind of their control character.
const String CifLetterControlKinds = u"NPQRSW";
const String CifDigitControlKinds = u"ABEH";
const String CifEitherControlKinds = u"CDFGJUV";
// K, L and M open personal ids (minors, residents abroad, foreigners without an NIE): their
// control is the NIF letter of the seven digits.
const String CifPersonalKinds = u"KLM";

String UpperAsciiLetters(String s) {
    for (Char& c : s)
        if (c >= u'a' && c <= u'z') c = static_cast<Char>(c - u'a' + u'A');
    return s;
}

bool IsDigit(Char c) { return c >= u'0' && c <= u'9'; }

bool AllDigits(std::u16string_view s) { return !s.empty() && std::all_of(s.begin(), s.end(), IsDigit); }

// The digits as a number; the caller has checked that there are at most nine of them.
Integer DecimalValue(std::u16string_view digits) {
    Integer value = 0;
    for (Char c : digits) value = value * 10 + (c - u'0');
    return value;
}

// The digit at a 1-based position; anything else is a conversion failure.
Integer DigitAt(const String& s, std::size_t position) {
    const Char c = s[position - 1];
    if (!IsDigit(c)) throw EConvertError(u"'" + String(1, c) + u"' is not a valid integer value");
    return c - u'0';
}

}  // namespace

bool ValidaNifCif(const String& s) {
    if (s.empty()) return false;
    String id = UpperAsciiLetters(s);
    const Char first = id[0];
    if (IsDigit(first) || first == u'X' || first == u'Y' || first == u'Z') {
        if (first == u'X') id[0] = u'0';
        if (first == u'Y') id[0] = u'1';
        if (first == u'Z') id[0] = u'2';
        return ValidaNif(id);
    }
    return ValidaCif(id);
}

bool ValidaNif(const String& s) {
    if (s.size() != 9) return false;
    const std::u16string_view number(s.data(), 8);
    if (!AllDigits(number)) return false;
    return s[8] == NifLetters[static_cast<std::size_t>(DecimalValue(number) % 23)];
}

bool ValidaCif(const String& s) {
    if (s.size() != 9) return false;
    Integer sum = DigitAt(s, 3) + DigitAt(s, 5) + DigitAt(s, 7);
    Integer sevenDigits = DigitAt(s, 2);
    for (std::size_t position : {2u, 4u, 6u, 8u}) {
        Integer doubled = DigitAt(s, position) * 2;
        sum += doubled % 10 + doubled / 10;
    }
    for (std::size_t position = 3; position <= 8; ++position) sevenDigits = sevenDigits * 10 + DigitAt(s, position);
    const Char kind = s[0], check = s[8];
    if (CifPersonalKinds.find(kind) != String::npos) return check == NifLetters[static_cast<std::size_t>(sevenDigits % 23)];
    const Integer control = 10 - sum % 10;
    const bool letterMatches = check == static_cast<Char>(u'A' + control - 1);  // "A" for 1 up to "J" for 10
    const bool digitMatches = check == static_cast<Char>(u'0' + control % 10);
    if (CifLetterControlKinds.find(kind) != String::npos) return letterMatches;
    if (CifDigitControlKinds.find(kind) != String::npos) return digitMatches;
    if (CifEitherControlKinds.find(kind) != String::npos) return letterMatches || digitMatches;
    return false;
}

bool ValidaCodigoPostal(const String& cp) {
    const String postcode = Trim(cp);
    if (postcode.size() != 5 || !AllDigits(postcode)) return false;
    // 51 and 52 are Ceuta and Melilla.
    const Integer province = DecimalValue(std::u16string_view(postcode.data(), 2));
    return province >= 1 && province <= 52;
}

bool ValidaTelefono(const String& telefono) { return telefono.size() == 9 && AllDigits(telefono); }
