#pragma once
// The SQL lexer for Oracle texts: the common SQL lexer with quote-operator strings, the
// keywords that open PL/SQL units and command-line tool commands, Oracle's clause order, and
// Oracle's rules for macros, functions and pseudo-columns. Statement typing, the macro
// expander and the clause editors test the codes below.

#include "dataaccess/core/CRParser.h"

// Oracle keyword codes, added to the common SQL keywords. 1025 belongs to no word. END also
// keeps its common code (lxEND), which is the one a lookup answers.
constexpr Integer lxALTER = 1000;
constexpr Integer lxBODY = 1001;
constexpr Integer lxCONNECT = 1002;
constexpr Integer lxCREATE = 1003;
constexpr Integer lxDECLARE = 1004;
constexpr Integer lxDEFINE = 1005;
constexpr Integer lxDISCONNECT = 1006;
constexpr Integer lxOraEND = 1007;
constexpr Integer lxEXIT = 1008;
constexpr Integer lxEXPLAIN = 1009;
constexpr Integer lxFUNCTION = 1010;
constexpr Integer lxJAVA = 1011;
constexpr Integer lxPACKAGE = 1012;
constexpr Integer lxPARTITION = 1013;
constexpr Integer lxPAUSE = 1014;
constexpr Integer lxPROCEDURE = 1015;
constexpr Integer lxPROMPT = 1016;
constexpr Integer lxQUIT = 1017;
constexpr Integer lxREM = 1018;
constexpr Integer lxREMARK = 1019;
constexpr Integer lxREPLACE = 1020;
constexpr Integer lxSTART = 1021;
constexpr Integer lxTRIGGER = 1022;
constexpr Integer lxTYPE = 1023;
constexpr Integer lxUNDEFINE = 1024;
constexpr Integer lxWITH = 1026;
constexpr Integer lxWRAPPED = 1027;

class TOraParser : public TSQLParser {
    QV_CLASS(TOraParser, TSQLParser)

    TOraParser();
    explicit TOraParser(const String& Text);
    TOraParser(TStream* Stream, Encoding* AEncoding = nullptr);

    // Rewinding leaves any wrapped unit, whose start is read again.
    void ToBegin() override;
    // After WRAPPED the rest of the unit is encoded source, up to a "/" at the start of a line.
    Integer GetNext(String& Lexem) override;

    // No macros inside a wrapped unit.
    bool IsMacroAllowed(Integer Code) override;
    // "&1" names the macro "1".
    bool IsNumericMacroNameAllowed() override;
    bool IsFunctionOrConst(const String& UpperedName) override;
    bool IsQuasiColumn(const String& UpperedName) override;

    bool InWrapped() const { return FInWrapped; }

    // The common SQL keywords and the Oracle ones, shared by every Oracle lexer.
    static const TLexemList& OraKeywordLexems();

protected:
    void InitParser() override;

private:
    bool FInWrapped = false;
};
