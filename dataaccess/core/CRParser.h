#pragma once
// The table-driven lexer under every text scanner of the data-access layers: TParser splits a
// string, or a stream read block by block, into lexems with numeric codes; TSQLParser adds the
// SQL quoting and comment rules, the SQL tables and the clause order the SQL tools compare.
//
// Codes: negative ones for lexem kinds (the lc* constants), positive ones for entries of the
// symbol and keyword tables. Later layers (macros, parameter scan, clause rewriting, statement
// typing in the direct client) test these numbers, so they never change.
//
// Descendants set their tables and switches in InitParser. Every constructor of a descendant
// calls InitParser itself, so that the most derived override has run once the object stands
// (a base constructor cannot reach an override).

#include "platform/rtl/Object.h"
#include "platform/rtl/Types.h"

#include <string_view>
#include <vector>

class TStream;
class Encoding;

// Lexem kinds.
constexpr Integer lcEnd = 0;
constexpr Integer lcSymbol = -102;   // a symbol character outside the symbol table
constexpr Integer lcIdent = -103;    // an identifier, or a quoted identifier with its quotes
constexpr Integer lcNumber = -105;
constexpr Integer lcString = -106;
constexpr Integer lcBlank = -107;    // only with OmitBlank off
constexpr Integer lcComment = -108;  // only with OmitComment off

// Codes of the SQL keyword table. 107, 118 and 129 are left for dialects that assign them.
constexpr Integer lxALL = 100;
constexpr Integer lxAND = 101;
constexpr Integer lxAS = 102;
constexpr Integer lxBEGIN = 103;
constexpr Integer lxBY = 104;
constexpr Integer lxCOMMIT = 105;
constexpr Integer lxDELETE = 106;
constexpr Integer lxEND = 108;
constexpr Integer lxEXECUTE = 109;
constexpr Integer lxFETCH = 110;
constexpr Integer lxFOR = 111;
constexpr Integer lxFROM = 112;
constexpr Integer lxFULL = 113;
constexpr Integer lxGROUP = 114;
constexpr Integer lxHAVING = 115;
constexpr Integer lxINNER = 116;
constexpr Integer lxINSERT = 117;
constexpr Integer lxINTO = 119;
constexpr Integer lxIS = 120;
constexpr Integer lxJOIN = 121;
constexpr Integer lxLEFT = 122;
constexpr Integer lxLIMIT = 123;
constexpr Integer lxLOCK = 124;
constexpr Integer lxMINUS = 125;
constexpr Integer lxNOT = 126;
constexpr Integer lxOFFSET = 127;
constexpr Integer lxON = 128;
constexpr Integer lxOR = 130;
constexpr Integer lxORDER = 131;
constexpr Integer lxOUTER = 132;
constexpr Integer lxRELEASE = 133;
constexpr Integer lxRETURNING = 134;
constexpr Integer lxRIGHT = 135;
constexpr Integer lxROLLBACK = 136;
constexpr Integer lxSAVEPOINT = 137;
constexpr Integer lxSELECT = 138;
constexpr Integer lxSET = 139;
constexpr Integer lxTO = 140;
constexpr Integer lxTRANSACTION = 141;
constexpr Integer lxUNION = 142;
constexpr Integer lxUPDATE = 143;
constexpr Integer lxWHERE = 144;

// A lexem table: texts with their codes, looked up by binary search once sorted. Entries
// are compared ordinally; a candidate's a-z are upper-cased for the lookup, so keyword
// entries are written in upper case. Tables are built once per process and shared by the
// lexers that point at them.
class TLexemList {
public:
    TLexemList() = default;
    TLexemList(std::initializer_list<std::pair<const char16_t*, Integer>> entries);

    void Add(const String& Lexem, Integer Code);
    void AddList(const TLexemList& Source);
    // Ordinal, stable: of two equal texts the one added first is found.
    void Sort();

    Integer Count() const { return static_cast<Integer>(items_.size()); }
    // Index must lie in 0..Count-1 (EListError "List index out of bounds (%d)" otherwise).
    const String& Strings(Integer Index) const;
    Integer Codes(Integer Index) const;
    // The lowest index whose text equals Candidate (its a-z taken as A-Z); -1 when none.
    Integer IndexOf(std::u16string_view Candidate) const;
    // The code of Candidate, or 0 when it is not in the table.
    Integer CodeOf(std::u16string_view Candidate) const;

private:
    struct Item {
        String Text;
        Integer Code;
    };
    std::vector<Item> items_;
};

class TParser : public TObject {
    QV_CLASS(TParser, TObject)

    // Empty text; SetText gives one later.
    TParser();
    explicit TParser(const String& Text);
    // Reads Stream from its current position in blocks of 64 KB, decoding with AEncoding (the
    // default ANSI encoding when null). The stream is not owned and must outlive the lexer.
    TParser(TStream* Stream, Encoding* AEncoding = nullptr);
    ~TParser() override;

    // New string input, read from its start.
    void SetText(const String& Text);
    // Back to the start of the input (a stream is read again from where it stood at creation).
    virtual void ToBegin();

    // The next lexem's code; Lexem receives its text. 0 (and "") at the end.
    virtual Integer GetNext(String& Lexem);
    Integer GetNextCode();
    // The next GetNext reads the last lexem again, with the blanks before it.
    void Back();
    // Reads lexems up to one with Code, or the end; answers the code reached.
    Integer ToLexem(Integer Code);
    // Reads lexems up to one whose text is Lexem, its a-z taken as A-Z: a symbol or keyword by
    // its table text, an identifier or number by its characters (strings never match).
    // Answers whether one was found.
    bool ToLexem(const String& Lexem);

    // 0-based offset of the next character, and where the last and the one-before-last
    // GetNext began (before the blanks and comments it skipped).
    Int64 CurrPos() const { return Pos - 1; }
    Int64 PrevPos() const { return OldPos - 1; }
    Int64 PrevPrevPos() const { return OldOldPos - 1; }
    // 0-based line counters, now and when the last GetNext began.
    Int64 CurrLine() const { return FCurrLine; }
    Int64 PrevLine() const { return FPrevLine; }
    // 0-based columns of the next character and of where the last GetNext began.
    Int64 CurrCol() const { return Pos - FCurrBegLine; }
    Int64 PrevCol() const { return OldPos - FPrevBegLine; }
    // 0-based offset and column of the last lexem's own first character (after skipped blanks
    // and comments); -1 before the first lexem and at the end.
    Int64 LexemPos() const { return FLexemPos < 0 ? -1 : FLexemPos - 1; }
    Int64 LexemCol() const { return FLexemPos < 0 ? -1 : FLexemPos - FLexemBegLine; }

    bool OmitBlank() const { return FOmitBlank; }
    void SetOmitBlank(bool Value) { FOmitBlank = Value; }
    bool OmitComment() const { return FOmitComment; }
    void SetOmitComment(bool Value) { FOmitComment = Value; }
    // Keywords come back upper-cased.
    bool Uppered() const { return FUppered; }
    void SetUppered(bool Value) { FUppered = Value; }
    // Strings come back with their quotes.
    bool QuotedString() const { return FQuotedString; }
    void SetQuotedString(bool Value) { FQuotedString = Value; }
    // Count line breaks inside strings (always done for stream input).
    bool AdvancedStringParsing() const { return FAdvancedStringParsing; }
    void SetAdvancedStringParsing(bool Value) { FAdvancedStringParsing = Value; }
    // Identifiers are not looked up in the keyword table.
    bool OmitKeywords() const { return FOmitKeywords; }
    void SetOmitKeywords(bool Value) { FOmitKeywords = Value; }
    // q'<...>' quote-operator strings.
    bool AlternativeQuoting() const { return FAlternativeQuoting; }
    void SetAlternativeQuoting(bool Value) { FAlternativeQuoting = Value; }
    // $tag$...$tag$ strings.
    bool DollarQuoting() const { return FDollarQuoting; }
    void SetDollarQuoting(bool Value) { FDollarQuoting = Value; }
    const String& DecSeparator() const { return FDecSeparator; }
    void SetDecSeparator(const String& Value) { FDecSeparator = Value; }
    const String& CommentBegin() const { return FCommentBegin; }
    void SetCommentBegin(const String& Value) { FCommentBegin = Value; }
    const String& CommentEnd() const { return FCommentEnd; }
    void SetCommentEnd(const String& Value) { FCommentEnd = Value; }

    // The tables in use (shared, never owned; null means an empty table).
    const TLexemList* SymbolLexems() const { return FSymbolLexems; }
    void SetSymbolLexems(const TLexemList* Value) { FSymbolLexems = Value; }
    const TLexemList* KeywordLexems() const { return FKeywordLexems; }
    void SetKeywordLexems(const TLexemList* Value) { FKeywordLexems = Value; }

    // The process-wide tables of the base lexer.
    static const TLexemList& BaseSymbolLexems();
    static const TLexemList& BaseKeywordLexems();

protected:
    // Tables and switches of the class; the descendant's override calls the inherited one
    // first. Ends with ToBegin.
    virtual void InitParser();
    virtual bool IsBlank(Char Ch);
    virtual bool IsSymbol(Char Ch);
    virtual bool IsAlpha(Char Ch);
    virtual bool IsNumber(Char Ch);
    virtual bool IsStringQuote(Char Ch);
    // Both start with Pos just after an opening quote and leave it on the closing Quote, or
    // just past the end of the text when there is none.
    virtual void ToRightQuoteCountingLines(Char Quote);
    virtual void ToRightQuote(Char Quote);
    virtual bool IsIdentQuote(Char Ch);
    // Whether an inline comment (running to the end of the line) starts at APos.
    virtual bool IsInlineComment(Int64 APos);

    // Character access for the scanning rules of descendants: HasChar tells whether position
    // P (1-based) holds a character, reading further blocks of a stream as needed; CharAt may
    // only be asked for a position HasChar has accepted.
    bool HasChar(Int64 P) {
        return P >= FBufStart && P - FBufStart < static_cast<Int64>(FText.size()) ? true : LoadUpTo(P);
    }
    Char CharAt(Int64 P) const { return FText[static_cast<std::size_t>(P - FBufStart)]; }
    // Whether the text at P starts with S.
    bool TextAt(Int64 P, std::u16string_view S);
    // Passes the line break at Pos (CR LF, CR or LF) and counts it; nothing elsewhere.
    void SkipLineBreak();
    bool StreamInput() const { return FStream != nullptr; }

    // 1-based position of the next character, and where the last two GetNext began.
    Int64 Pos = 1;
    Int64 OldPos = 1;
    Int64 OldOldPos = 1;

private:
    String Slice(Int64 From, Int64 To) const;
    bool LoadUpTo(Int64 P);
    bool LoadBlock();
    void DropPassedText();
    Integer ScanSymbol(String& Lexem);
    Integer ScanQuoted(Char Quote, bool KeepQuotes, Integer Code, String& Lexem);
    Integer ScanDollarString(String& Lexem);
    Integer ScanAlternativeString(Int64 Start, String& Lexem);
    bool SkipComment();

    bool FOmitBlank = true;
    bool FOmitComment = false;
    bool FUppered = true;
    bool FQuotedString = false;
    bool FAdvancedStringParsing = false;
    bool FOmitKeywords = false;
    bool FAlternativeQuoting = false;
    bool FDollarQuoting = false;
    String FDecSeparator;
    String FCommentBegin;
    String FCommentEnd;
    const TLexemList* FSymbolLexems = nullptr;
    const TLexemList* FKeywordLexems = nullptr;

    Int64 FCurrLine = 0;
    Int64 FPrevLine = 0;
    Int64 FCurrBegLine = 1;
    Int64 FPrevBegLine = 1;
    Int64 FLexemPos = -1;
    Int64 FLexemBegLine = 1;
    // The table entry of the last symbol or keyword (-1 for other lexems).
    Integer FLexemIndex = -1;
    bool FLexemFromSymbols = false;

    // The text, or for stream input the part still needed: FText[0] is position FBufStart.
    String FText;
    Int64 FBufStart = 1;

    TStream* FStream = nullptr;
    Encoding* FEncoding = nullptr;
    Int64 FStartOffset = 0;
    bool FStreamEnd = false;
    // Bytes read but not yet decoded: the odd byte of UTF-16, an unfinished UTF-8 sequence.
    TBytes FPending;
};

class TSQLParser : public TParser {
    QV_CLASS(TSQLParser, TParser)

    TSQLParser();
    explicit TSQLParser(const String& Text);
    TSQLParser(TStream* Stream, Encoding* AEncoding = nullptr);

    // Whether a macro reference may follow a lexem of this code: not after a string.
    virtual bool IsMacroAllowed(Integer Code);
    // Whether a macro name may begin with a digit.
    virtual bool IsNumericMacroNameAllowed();
    // ALL and the code 107 a dialect may give to DISTINCT.
    virtual bool IsSelectModifier(Integer Code);
    virtual bool IsFunctionOrConst(const String& UpperedName);
    // Names that act as a column of every table.
    virtual bool IsQuasiColumn(const String& UpperedName);

    // The clause keywords in clause order.
    bool IsClauseLexem(Integer Code) const;
    // Index of Code in the clause list, -1 when it is not a clause.
    Integer PosClauseLexem(Integer Code) const;
    // -2 when either code is not a clause; otherwise -1, 0 or 1 by clause order.
    Integer CompareClauseLexems(Integer Code1, Integer Code2) const;
    const std::vector<Integer>& Clauses() const { return FClauses; }

    static const TLexemList& SQLSymbolLexems();
    static const TLexemList& SQLKeywordLexems();

protected:
    void InitParser() override;
    bool IsAlpha(Char Ch) override;
    bool IsStringQuote(Char Ch) override;
    bool IsIdentQuote(Char Ch) override;
    bool IsInlineComment(Int64 APos) override;

    std::vector<Integer> FClauses;
};
