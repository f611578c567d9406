/*
 * Turns the common SQL lexer into one for Oracle text by setting its keyword table, comment marks,
 * quoting and clause list when a parser is built. While lexemes are read, GetNext keeps one flag
 * that tells whether the reader is inside a wrapped unit; IsMacroAllowed reads that flag and
 * ToBegin clears it.
 */
#include "dataaccess/oracle/OraParser.h"

const TLexemList& TOraParser::OraKeywordLexems() {
    // Built on the first call and kept until the program ends, so the pointer InitParser hands
    // over stays valid for every parser.
    static const TLexemList table = [] {
        TLexemList t;
        t.AddList(SQLKeywordLexems());
        const std::pair<const char16_t*, Integer> oracle[] = {
            {u"ALTER", lxALTER},         {u"BODY", lxBODY},         {u"CONNECT", lxCONNECT},
            {u"CREATE", lxCREATE},       {u"DECLARE", lxDECLARE},   {u"DEFINE", lxDEFINE},
            {u"DISCONNECT", lxDISCONNECT}, {u"END", lxOraEND},      {u"EXIT", lxEXIT},
            {u"EXPLAIN", lxEXPLAIN},     {u"FUNCTION", lxFUNCTION}, {u"JAVA", lxJAVA},
            {u"PACKAGE", lxPACKAGE},     {u"PARTITION", lxPARTITION}, {u"PAUSE", lxPAUSE},
            {u"PROCEDURE", lxPROCEDURE}, {u"PROMPT", lxPROMPT},     {u"QUIT", lxQUIT},
            {u"REM", lxREM},             {u"REMARK", lxREMARK},     {u"REPLACE", lxREPLACE},
            {u"START", lxSTART},         {u"TRIGGER", lxTRIGGER},   {u"TYPE", lxTYPE},
            {u"UNDEFINE", lxUNDEFINE},   {u"WITH", lxWITH},         {u"WRAPPED", lxWRAPPED},
        };
        for (const auto& [word, code] : oracle) t.Add(word, code);
        // Stable: the common END, added first, is the one found.
        t.Sort();
        return t;
    }();
    return table;
}

// Virtual calls made while a base constructor runs do not reach this class, so each constructor
// here calls InitParser itself.
TOraParser::TOraParser() { InitParser(); }

TOraParser::TOraParser(const String& Text) : TSQLParser(Text) { InitParser(); }

TOraParser::TOraParser(TStream* Stream, Encoding* AEncoding) : TSQLParser(Stream, AEncoding) { InitParser(); }

void TOraParser::InitParser() {
    inherited::InitParser();
    SetKeywordLexems(&OraKeywordLexems());
    SetCommentBegin(u"/*");
    SetCommentEnd(u"*/");
    SetAlternativeQuoting(true);
    FClauses = {lxWHERE, lxSTART, lxCONNECT, lxGROUP, lxHAVING, lxUNION, 118, lxMINUS, lxORDER, lxFOR};
}

void TOraParser::ToBegin() {
    inherited::ToBegin();
    FInWrapped = false;
}

Integer TOraParser::GetNext(String& Lexem) {
    const Integer code = inherited::GetNext(Lexem);
    // Only a "/" in column 0 ends the unit; one in column 3, say, leaves the flag set and macros
    // off.
    if (code == lxWRAPPED)
        FInWrapped = true;
    else if (FInWrapped && Lexem == u"/" && LexemCol() == 0)
        FInWrapped = false;
    return code;
}

bool TOraParser::IsMacroAllowed(Integer Code) { return !FInWrapped && inherited::IsMacroAllowed(Code); }

bool TOraParser::IsNumericMacroNameAllowed() { return true; }

// The added names are compared exactly, so the caller must pass upper case: "sysdate" would match
// none of them.
bool TOraParser::IsFunctionOrConst(const String& UpperedName) {
    return inherited::IsFunctionOrConst(UpperedName) || UpperedName == u"SYSDATE" || UpperedName == u"USER" ||
           UpperedName == u"UID";
}

bool TOraParser::IsQuasiColumn(const String& UpperedName) { return UpperedName == u"ROWID"; }
