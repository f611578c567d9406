#pragma once
// The failure a statement meets on the server, with the numbered message the server gives.

#include "platform/rtl/Exceptions.h"

#include <string>

// Codes of the messages the stand-in raises.
enum OraErrorCode : int {
    kOraInvalidSql = 900,
    kOraInvalidTableName = 903,
    kOraInvalidIdentifier = 904,
    kOraMissingRightParenthesis = 907,
    kOraInvalidCharacter = 911,
    kOraColumnAmbiguous = 918,
    kOraFromNotFound = 923,
    kOraNotProperlyEnded = 933,
    kOraGroupFunctionNotAllowed = 934,
    kOraGroupFunctionNestedTooDeeply = 935,
    kOraMissingExpression = 936,
    kOraNotSingleGroup = 937,
    kOraNotEnoughArguments = 938,
    kOraTooManyArguments = 939,
    kOraTableNotFound = 942,
    kOraInconsistentTypes = 932,
    kOraNotGroupByExpression = 979,
    kOraNotAllVariablesBound = 1008,
    kOraNotLoggedOn = 1012,
    kOraInvalidLogon = 1017,
    kOraIllegalVariableName = 1036,
    kOraTwoTablesOuterJoined = 1416,
    kOraNumericOverflow = 1426,
    kOraOneOuterJoinedTable = 1468,
    kOraDivisorZero = 1476,
    kOraInvalidNumberFormat = 1481,
    kOraOuterJoinInOr = 1719,
    kOraInvalidNumber = 1722,
    kOraInvalidHexNumber = 1465,
    kOraNotSelectedExpression = 1791,
    kOraDateFormatNotRecognized = 1821,
    kOraDateLiteralMismatch = 1861,
    kOraInvalidDate = 1839,
    kOraYearOutOfRange = 1841,
    kOraQuotedStringNotTerminated = 1756,
    kOraUnimplementedFeature = 3001,
    kOraValueTooLarge = 12899,
    kOraOuterJoinNotAllowedHere = 30563,
    kOraInternalError = 600,
    kOraUniqueViolated = 1,
    kOraResourceBusy = 54,
    kOraNameInUse = 955,
    kOraCannotInsertNull = 1400,
    kOraCannotUpdateToNull = 1407,
    kOraInvalidRowid = 1410,
    kOraNotEnoughValues = 947,
    kOraTooManyValues = 913,
    kOraSequenceNotFound = 2289,
    kOraCurrvalNotDefined = 8002,
    kOraSetTransactionNotFirst = 1453,
    kOraSavepointNeverEstablished = 1086,
    kOraIndexNotFound = 1418,
    kOraMissingLeftParenthesis = 906,
    kOraInvalidDatatype = 902,
    kOraMissingKeyword = 905,
    kOraInsufficientPrivileges = 1031,
    kOraArgumentOutOfRange = 21560,
    kOraInvalidLobLocator = 22275,
    kOraLobRowNotLocked = 22920,
    kOraNonexistentLob = 22922,
    kOraTrimPastEnd = 22926,
};

class EOraServerError : public Exception {
public:
    // text is the message after "ORA-nnnnn: ", in UTF-8.
    EOraServerError(int code, const std::string& text);

    int Code() const { return code_; }
    const std::string& Text() const { return text_; }
    // "ORA-00942: table or view does not exist"
    std::string FullText() const;
    // Byte offset in the statement text of the token the error is about; -1 when unknown.
    // The first place that knows it sets it.
    int Position() const { return position_; }
    void SetPosition(size_t position) {
        if (position_ < 0) position_ = int(position);
    }
    String ClassName() const override { return u"EOraServerError"; }

private:
    int code_;
    std::string text_;
    int position_ = -1;
};

[[noreturn]] void RaiseOra(int code, const std::string& text);
// The standard text of a code that takes no arguments.
[[noreturn]] void RaiseOra(int code);
// ORA-00904 for a name as the server quotes it: "FIVA"."XYZ".
[[noreturn]] void RaiseInvalidIdentifier(const std::string& quotedName);
[[noreturn]] void RaiseUnimplemented(const std::string& what);

// Formats "ORA-nnnnn: text" and reads it back, so errors can travel through SQLite's
// function error messages.
std::string FormatOraMessage(int code, const std::string& text);
bool ParseOraMessage(const std::string& message, int& code, std::string& text);
