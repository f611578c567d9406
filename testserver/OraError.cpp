/*
 * Builds, reads and throws the server's numbered errors. A raise call picks or assembles a text
 * and throws EOraServerError, which keeps code and text apart and hands its base class the joined
 * form. That joined form can be split into code and text again, so the formatter and the parser
 * must agree on its layout: "ORA-", five digits, a colon and a blank, 11 characters in all. Codes
 * outside 0 to 99999 can be formatted but not read back.
 */
#include "testserver/OraError.h"

#include "platform/rtl/CodePage.h"

#include <cstdio>

namespace {

// Holds only texts that are complete without an argument. A code with no case here, such as
// kOraInvalidIdentifier, comes out as "internal error code", so it has to be raised with a text of
// its own. A new code needs a case here before the one-argument RaiseOra can be used for it.
const char* StandardText(int code) {
    switch (code) {
        case kOraInvalidSql: return "invalid SQL statement";
        case kOraInvalidLobLocator: return "invalid LOB locator specified";
        case kOraLobRowNotLocked: return "row containing the LOB value is not locked";
        case kOraNonexistentLob: return "nonexistent LOB value";
        case kOraTrimPastEnd: return "specified trim length is greater than current LOB value's length";
        case kOraInvalidTableName: return "invalid table name";
        case kOraMissingRightParenthesis: return "missing right parenthesis";
        case kOraInvalidCharacter: return "invalid character";
        case kOraColumnAmbiguous: return "column ambiguously defined";
        case kOraFromNotFound: return "FROM keyword not found where expected";
        case kOraNotProperlyEnded: return "SQL command not properly ended";
        case kOraGroupFunctionNotAllowed: return "group function is not allowed here";
        case kOraGroupFunctionNestedTooDeeply: return "group function is nested too deeply";
        case kOraMissingExpression: return "missing expression";
        case kOraNotSingleGroup: return "not a single-group group function";
        case kOraNotEnoughArguments: return "not enough arguments for function";
        case kOraTooManyArguments: return "too many arguments for function";
        case kOraTableNotFound: return "table or view does not exist";
        case kOraNotGroupByExpression: return "not a GROUP BY expression";
        case kOraNotAllVariablesBound: return "not all variables bound";
        case kOraNotLoggedOn: return "not logged on";
        case kOraInvalidLogon: return "invalid username/password; logon denied";
        case kOraIllegalVariableName: return "illegal variable name/number";
        case kOraTwoTablesOuterJoined: return "two tables cannot be outer-joined to each other";
        case kOraNumericOverflow: return "numeric overflow";
        case kOraOneOuterJoinedTable: return "a predicate may reference only one outer-joined table";
        case kOraDivisorZero: return "divisor is equal to zero";
        case kOraInvalidNumberFormat: return "invalid number format model";
        case kOraOuterJoinInOr: return "outer join operator (+) not allowed in operand of OR or IN";
        case kOraInvalidNumber: return "invalid number";
        case kOraInvalidHexNumber: return "invalid hex number";
        case kOraNotSelectedExpression: return "not a SELECTed expression";
        case kOraDateFormatNotRecognized: return "date format not recognized";
        case kOraDateLiteralMismatch: return "literal does not match format string";
        case kOraInvalidDate: return "date not valid for month specified";
        case kOraYearOutOfRange: return "(full) year must be between -4713 and +9999, and not be 0";
        case kOraQuotedStringNotTerminated: return "quoted string not properly terminated";
        case kOraUnimplementedFeature: return "unimplemented feature";
        case kOraOuterJoinNotAllowedHere: return "outer join operator (+) is not allowed here";
        case kOraResourceBusy: return "resource busy and acquire with NOWAIT specified or timeout expired";
        case kOraNameInUse: return "name is already used by an existing object";
        case kOraInvalidRowid: return "invalid ROWID";
        case kOraNotEnoughValues: return "not enough values";
        case kOraTooManyValues: return "too many values";
        case kOraSequenceNotFound: return "sequence does not exist";
        case kOraSetTransactionNotFirst: return "SET TRANSACTION must be first statement of transaction";
        case kOraIndexNotFound: return "specified index does not exist";
        case kOraMissingLeftParenthesis: return "missing left parenthesis";
        case kOraInvalidDatatype: return "invalid datatype";
        case kOraMissingKeyword: return "missing keyword";
        case kOraInsufficientPrivileges: return "insufficient privileges";
        default: return "internal error code";
    }
}

}  // namespace

std::string FormatOraMessage(int code, const std::string& text) {
    // The digit loop further down has room for five digits: a sixth would overwrite the hyphen at
    // index 3. Larger and negative codes take the slower print, whose longest prefix, 17
    // characters for the lowest int, fits the buffer.
    if (code < 0 || code > 99999) {
        char prefix[24];
        std::snprintf(prefix, sizeof prefix, "ORA-%05d: ", code);
        return prefix + text;
    }
    // Every status of a fetch that reaches the end carries a message: five digits written
    // by hand cost far less than a formatted print.
    std::string message;
    // 11 is the length of the prefix, so both appends fit in one allocation.
    message.reserve(11 + text.size());
    message.append("ORA-00000: ");
    // Overwrites the zeros from the right, starting at index 8, the last of the five. For 942 it
    // writes 2 at index 8, 4 at 7 and 9 at 6, which gives ORA-00942; code 0 writes nothing.
    for (int at = 8, rest = code; rest > 0; --at, rest /= 10) message[size_t(at)] = char('0' + rest % 10);
    return message.append(text);
}

bool ParseOraMessage(const std::string& message, int& code, std::string& text) {
    // The length test must come first, because compare throws when its start lies past the end. A
    // colon required at index 9 rejects six-digit numbers. A bare prefix passes and yields an
    // empty text.
    if (message.size() < 11 || message.compare(0, 4, "ORA-") != 0 || message.compare(9, 2, ": ") != 0)
        return false;
    int value = 0;
    for (int i = 4; i < 9; ++i) {
        char c = message[i];
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    // Both results are written only after the checks have passed, so the caller's values stay
    // untouched when this returns false.
    code = value;
    text = message.substr(11);
    return true;
}

// The base class gets the joined message as a String; code_ and text_ are kept as passed, so
// FullText can rebuild the UTF-8 form without converting back.
EOraServerError::EOraServerError(int code, const std::string& text)
    : Exception(Utf8ToString(FormatOraMessage(code, text))), code_(code), text_(text) {}

std::string EOraServerError::FullText() const { return FormatOraMessage(code_, text_); }

void RaiseOra(int code, const std::string& text) { throw EOraServerError(code, text); }

void RaiseOra(int code) { throw EOraServerError(code, StandardText(code)); }

// The name must arrive already quoted, since only the tail of the message is added here.
void RaiseInvalidIdentifier(const std::string& quotedName) {
    throw EOraServerError(kOraInvalidIdentifier, quotedName + ": invalid identifier");
}

void RaiseUnimplemented(const std::string& what) {
    // The server's own text is just "unimplemented feature"; the construct is named after
    // it so that a test author sees at once what the stand-in lacks.
    throw EOraServerError(kOraUnimplementedFeature, std::string("unimplemented feature: ") + what);
}
