/*
 * Moves Oracle numbers between the client library's OCINumber form and integers, doubles, decimals
 * and text. The value and its null indicator sit in two separate heap cells, where -1 marks null
 * and 0 a value. The reading conversions ask IsNull first and answer null with a neutral result;
 * the writing ones set the indicator to 0 only after CheckOCIStatus has returned. Text conversions
 * also need a format mask and a separator setting, which the two free functions build from the
 * text and the separators in FormatSettings.
 */
#include "dataaccess/oracle/OraClasses.h"

#include "dataaccess/oracle/OraError.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Strings.h"

#include <cstring>
#include <limits>
#include <vector>

namespace {

// One digit, the decimal, 41 digits and the exponent.
String ExponentMask(bool isSigned) { return String(isSigned ? u"S" : u"") + u"9D" + String(41, u'9') + u"EEEE"; }

constexpr Integer TextBufferChars = 128;

String QuoteDoubled(Char c) { return c == u'\'' ? String(u"''") : String(1, c); }

}  // namespace

// Gives each character of the text its own mask character. With '.' and ',' as separators,
// "-1,234.5" becomes "S9G999D9". Characters that are no digits also keep their 9, so this is no
// validation.
String NumberTextMask(const String& Text, Char DecimalSeparator, Char ThousandSeparator) {
    String mask(Text.size(), u'9');
    const bool isSigned = !Text.empty() && (Text[0] == u'+' || Text[0] == u'-');
    if (isSigned) mask[0] = u'S';
    bool seenDigit = false, seenDecimal = false;
    for (std::size_t i = isSigned ? 1 : 0; i < Text.size(); ++i) {
        const Char c = Text[i];
        // The position-by-position mask is dropped here, because an exponent needs the fixed EEEE
        // form.
        if (c == u'e' || c == u'E') return ExponentMask(isSigned);
        if (c == DecimalSeparator && !seenDecimal) {
            mask[i] = u'D';
            seenDecimal = true;
        } else if (c == ThousandSeparator && seenDigit && !seenDecimal) {
            mask[i] = u'G';
        } else {
            seenDigit = true;
        }
    }
    // Long masks are cut to 63 positions, plus one for the sign: 70 unsigned characters leave 63
    // nines.
    if (mask.size() >= 64) mask.resize(isSigned ? 64 : 63);
    return mask;
}

// The decimal separator must come first and the group separator second; '.' and ',' give
// NLS_NUMERIC_CHARACTERS='.,'.
String NumericCharactersParam(Char DecimalSeparator, Char ThousandSeparator) {
    // A quote among the separators would end the quoted text early.
    return u"NLS_NUMERIC_CHARACTERS='" + QuoteDoubled(DecimalSeparator) + QuoteDoubled(ThousandSeparator) + u"'";
}

TOraNumber::TOraNumber() : phOCINumber(new ::OCINumber{}), FIndicator(new sb2(-1)) {}

TOraNumber::~TOraNumber() {
    delete FIndicator;
    // FNativeHandle tells whether the number storage belongs to this object or was lent through
    // SetOCINumberPtr.
    if (FNativeHandle) delete phOCINumber;
}

void TOraNumber::SetOCINumber(const ::OCINumber& Value) {
    *phOCINumber = Value;
    *FIndicator = 0;
}

// Points the object at foreign storage without copying. The caller keeps that memory alive for as
// long as this object uses it.
void TOraNumber::SetOCINumberPtr(::OCINumber* Value) {
    // Without this return the object would free its own storage and then go on pointing at it.
    if (Value == phOCINumber) return;
    if (FNativeHandle) delete phOCINumber;
    FNativeHandle = false;
    phOCINumber = Value;
    *FIndicator = 0;
}

void TOraNumber::AssignTo(TOraNumber* Dest) {
    *Dest->FIndicator = *FIndicator;
    // For a null source the indicator alone is enough, so the number bytes in Dest stay as they
    // were.
    if (IsNull()) return;
    const TOCICallErrorHandle error;
    CheckOCIStatus(OCINumberAssign(error, phOCINumber, Dest->phOCINumber), error);
}

// The sign of the result gives the order. Indicators play no part, so nulls have to be sorted out
// before the call.
Integer TOraNumber::Compare(TOraNumber* Dest) {
    sword result = 0;
    const TOCICallErrorHandle error;
    CheckOCIStatus(OCINumberCmp(error, phOCINumber, Dest->phOCINumber, &result), error);
    return result;
}

Int64 TOraNumber::AsLargeInt() {
    if (IsNull()) return 0;
    Int64 result = 0;
    const TOCICallErrorHandle error;
    CheckOCIStatus(OCINumberToInt(error, phOCINumber, sizeof(result), OCI_NUMBER_SIGNED, &result), error);
    return result;
}

void TOraNumber::SetAsLargeInt(Int64 Value) {
    const TOCICallErrorHandle error;
    CheckOCIStatus(OCINumberFromInt(error, &Value, sizeof(Value), OCI_NUMBER_SIGNED, phOCINumber), error);
    *FIndicator = 0;
}

// Null gives 0, as in AsLargeInt, and the range check runs on the full 64-bit value.
Integer TOraNumber::AsInteger() {
    const Int64 value = AsLargeInt();
    // Keeping the low 32 bits would turn 2^32 + 5 into 5 without a word.
    if (value < std::numeric_limits<Integer>::min() || value > std::numeric_limits<Integer>::max())
        RaiseOraError(1455, u"ORA-01455: converting column overflows integer datatype");
    return Integer(value);
}

Double TOraNumber::AsFloat() {
    if (IsNull()) return 0;
    Double result = 0;
    const TOCICallErrorHandle error;
    CheckOCIStatus(OCINumberToReal(error, phOCINumber, sizeof(result), &result), error);
    return result;
}

void TOraNumber::SetAsFloat(Double Value) {
    const TOCICallErrorHandle error;
    CheckOCIStatus(OCINumberFromReal(error, &Value, sizeof(Value), phOCINumber), error);
    *FIndicator = 0;
}

TBcd TOraNumber::AsBCD() {
    if (IsNull()) return NullBcd;
    return OraNumberVarToBcd(phOCINumber->OCINumberPart);
}

// The text goes through SetAsString, so it has to carry the separators that FormatSettings holds.
void TOraNumber::SetAsBCD(const TBcd& Value) { SetAsString(BcdToStr(Value)); }

String TOraNumber::AsString() {
    if (IsNull()) return {};
    const Char decimal = FormatSettings().DecimalSeparator;
    // Old clients have no text conversion with separators; the host writes the double instead,
    // with up to 15 significant digits.
    if (OCIVersion < 8100) return FloatToStr(AsFloat());
    const Integer charSize = OCICharSize(OCIUnicode);
    // Room for the longest text the conversion gives (64 characters) and its terminator.
    std::vector<Byte> buffer(std::size_t(TextBufferChars * charSize), 0);
    // Goes in as the capacity in bytes and comes back as the length of the text.
    ub4 size = ub4(buffer.size());
    const TOCICallErrorHandle error;
    sword status;
    {
        // TM9 asks for the shortest decimal text, so 0.5 arrives as ".5" and leaves this method as
        // "0.5".
        TOCIText mask(u"TM9", OCIUnicode);
        TOCIText params(NumericCharactersParam(decimal, FormatSettings().ThousandSeparator), OCIUnicode);
        status = OCINumberToText(error, phOCINumber, mask.Data(), ub4(mask.Length()), params.Data(),
                                 ub4(params.Length()), &size, buffer.data());
    }
    CheckOCIStatus(status, error);
    String text = OCITextToStringLen(buffer.data(), Integer(std::min<std::size_t>(size, buffer.size())), OCIUnicode);
    // The client writes no zero before the decimal separator.
    if (!text.empty() && text[0] == decimal) text.insert(0, 1, u'0');
    else if (text.size() > 1 && text[0] == u'-' && text[1] == decimal) text.insert(1, 1, u'0');
    return text;
}

// Empty text means null, as it does in Oracle itself.
void TOraNumber::SetAsString(const String& Value) {
    if (Value.empty()) {
        *FIndicator = -1;
        return;
    }
    const Char decimal = FormatSettings().DecimalSeparator;
    const Char thousand = FormatSettings().ThousandSeparator;
    // The text converts into a value of its own: a refused text leaves the old value as it was.
    ::OCINumber converted{};
    const TOCICallErrorHandle error;
    sword status;
    {
        TOCIText text(Value, OCIUnicode);
        // Mask and parameters must be built from the same two separators, or D and G would stand
        // for other characters than those in the text.
        TOCIText mask(NumberTextMask(Value, decimal, thousand), OCIUnicode);
        TOCIText params(NumericCharactersParam(decimal, thousand), OCIUnicode);
        status = OCINumberFromText(error, text.Data(), ub4(text.Length()), mask.Data(), ub4(mask.Length()),
                                   params.Data(), ub4(params.Length()), &converted);
    }
    CheckOCIStatus(status, error);
    *phOCINumber = converted;
    *FIndicator = 0;
}
