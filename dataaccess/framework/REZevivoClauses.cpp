// Clause rewriting: WHERE and ORDER BY spliced into a SELECT at lexem positions.
//
// Every routine walks the first SELECT at the top level (parentheses raise the depth, so the
// clauses of subqueries are passed over) and stops at the clause keyword that ends the clause
// it edits. A statement terminator ";" at the end is a stop as well: text spliced after it
// would leave the statement.

#include "dataaccess/framework/REZevivoClauses.h"

#include "dataaccess/core/CRParser.h"
#include "dataaccess/framework/REZevivoMacros.h"
#include "platform/rtl/Strings.h"

namespace {

class TClauseScanner {
public:
    TClauseScanner(const String& SQL, TClass ParserClass, bool OmitBlank, bool OmitComment) : FSQL(SQL) {
        Assert(ParserClass && ParserClass->InheritsFrom(TSQLParser::StaticClass()), u"Clause parser class must be a SQL lexer");
        FParser.reset(ParserClass->Create<TSQLParser>());
        FParser->SetText(SQL);
        FParser->SetOmitBlank(OmitBlank);
        FParser->SetOmitComment(OmitComment);
    }

    TSQLParser& Parser() { return *FParser; }

    // Positions the scan just after the first SELECT; false when there is none.
    bool ToSelect() {
        for (;;) {
            String lexem;
            const Integer code = FParser->GetNext(lexem);
            if (code == lcEnd) return false;
            if (code == lxSELECT) {
                End = FParser->CurrPos();
                return true;
            }
        }
    }

    // Reads one lexem; Depth counts the parentheses open after it.
    Integer Next() {
        PrevEnd = End;
        PrevWasMacroChar = Code != lcEnd && Lexem.size() == 1 && Lexem[0] == MacroChar;
        Code = FParser->GetNext(Lexem);
        Start = Code == lcEnd ? static_cast<Int64>(FSQL.size()) : FParser->LexemPos();
        End = Code == lcEnd ? static_cast<Int64>(FSQL.size()) : FParser->CurrPos();
        DepthBefore = Depth;
        if (Code == lcSymbol && Lexem == u"(")
            ++Depth;
        else if (Code == lcSymbol && Lexem == u")" && Depth > 0)
            --Depth;
        return Code;
    }

    // A keyword at the top level that is not the name of a macro reference ("&WHERE").
    bool TopLevelKeyword() const {
        return DepthBefore == 0 && Code >= 100 && !(PrevWasMacroChar && PrevEnd == Start);
    }
    bool IsClause() const { return TopLevelKeyword() && FParser->IsClauseLexem(Code); }
    bool IsTopLevelSemicolon() const { return DepthBefore == 0 && Lexem == u";" && Code != lcString && Code != lcIdent; }

    Integer Code = lcEnd;
    String Lexem;
    Int64 Start = 0;
    Int64 End = 0;
    Int64 PrevEnd = 0;
    Integer Depth = 0;
    Integer DepthBefore = 0;
    bool PrevWasMacroChar = false;

private:
    const String& FSQL;
    std::unique_ptr<TSQLParser> FParser;
};

std::size_t Idx(Int64 Pos) { return static_cast<std::size_t>(Pos); }

// The bounds SetWhereCondition and SetOrderByClause need around the clause they edit.
struct TClauseBounds {
    Int64 ClauseStart = -1;       // the first keyword of the clause
    Int64 BlankBeforeClause = -1; // the run of blanks before it, when there is one
    Int64 KeywordEnd = -1;        // the end of the clause's last keyword (WHERE, BY)
    Int64 EndPos = 0;             // where the clause's text ends: the blanks before the stop
    Int64 InsertAfter = 0;        // the end of the last text before the stop
};

// Scans with blanks as lexems. IsClauseStart(Reread, KeywordEnd) answers whether the current
// lexem opens the clause, setting KeywordEnd to the end of its last keyword; when it read on
// and the lexem now current must be looked at afresh, it sets Reread. IsStop answers whether
// the current lexem ends the scan.
template <typename TStartTest, typename TStopTest>
TClauseBounds FindClause(TClauseScanner& S, TStartTest IsClauseStart, TStopTest IsStop) {
    TClauseBounds b;
    Int64 blankStart = -1;
    Int64 lastNonBlankEnd = S.End;
    // A trailing ";": where the clause text would end and be inserted if nothing follows it.
    bool semicolonLast = false;
    Int64 semiEndPos = 0;
    Int64 semiInsertAfter = 0;

    Integer code = S.Next();
    while (code != lcEnd) {
        if (code == lcBlank) {
            if (blankStart < 0) blankStart = S.Start;
            code = S.Next();
            continue;
        }
        if (b.ClauseStart < 0 && S.TopLevelKeyword()) {
            const Int64 start = S.Start;
            const Int64 end = S.End;
            const Int64 blankBefore = blankStart;
            bool reread = false;
            if (IsClauseStart(reread, b.KeywordEnd)) {
                b.ClauseStart = start;
                b.BlankBeforeClause = blankBefore;
                blankStart = -1;
                lastNonBlankEnd = b.KeywordEnd;
                semicolonLast = false;
                code = S.Next();
                continue;
            }
            if (reread) {
                // The look-ahead read past blanks to a lexem that must be handled afresh.
                blankStart = -1;
                lastNonBlankEnd = end;
                code = S.Code;
                continue;
            }
        }
        if (S.TopLevelKeyword() && IsStop()) {
            b.EndPos = blankStart >= 0 ? blankStart : S.Start;
            b.InsertAfter = lastNonBlankEnd;
            return b;
        }
        if (S.IsTopLevelSemicolon()) {
            semicolonLast = true;
            semiEndPos = blankStart >= 0 ? blankStart : S.Start;
            semiInsertAfter = lastNonBlankEnd;
        } else {
            semicolonLast = false;
        }
        blankStart = -1;
        lastNonBlankEnd = S.End;
        code = S.Next();
    }
    if (semicolonLast) {
        b.EndPos = semiEndPos;
        b.InsertAfter = semiInsertAfter;
    } else {
        b.EndPos = blankStart >= 0 ? blankStart : S.End;
        b.InsertAfter = lastNonBlankEnd;
    }
    return b;
}

// Reads past blanks; answers whether the next lexem is BY (KeywordEnd is then its end).
bool FollowedByBy(TClauseScanner& S, Int64& KeywordEnd) {
    Integer code = S.Next();
    while (code == lcBlank) code = S.Next();
    if (code == lxBY) {
        KeywordEnd = S.End;
        return true;
    }
    return false;
}

// Replaces or removes the clause found, or inserts Keyword + Text before the stop.
String ReplaceClause(const String& SQL, const TClauseBounds& b, const String& Keyword, const String& Text) {
    if (b.ClauseStart >= 0) {
        const Int64 from = !Text.empty() ? b.KeywordEnd : (b.BlankBeforeClause >= 0 ? b.BlankBeforeClause : b.ClauseStart);
        const Int64 to = std::max(b.EndPos, from);
        return SQL.substr(0, Idx(from)) + (Text.empty() ? String() : u" " + Text) + SQL.substr(Idx(to));
    }
    if (Text.empty()) return SQL;
    // A statement laid out on several lines gets the new clause on a line of its own.
    const bool multiline = SQL.find(u'\r', 0) < Idx(b.InsertAfter);
    String insert = (multiline ? u"\r" : u" ") + Keyword + u" " + Text;
    String result = SQL;
    result.insert(Idx(b.InsertAfter), insert);
    return result;
}

}  // namespace

String AddWhereCondition(const String& SQL, const String& Condition, TClass ParserClass, bool OmitComment) {
    if (Trim(Condition).empty()) return SQL;
    TClauseScanner s(SQL, ParserClass, true, OmitComment);
    if (!s.ToSelect()) return SQL;

    bool hasWhere = false;
    bool wantOpen = false;
    Int64 whereEnd = 0;
    Int64 openPos = -1;
    Int64 lastEnd = s.End, beforeLastEnd = s.End;
    bool lastIsComment = false, beforeLastIsComment = false;
    bool lastIsSemicolon = false;
    bool stopped = false;

    while (s.Next() != lcEnd) {
        if (wantOpen) {
            openPos = s.Start;
            wantOpen = false;
        }
        if (s.IsClause()) {
            if (s.Code != lxWHERE) {
                stopped = true;
                break;
            }
            if (!hasWhere) {
                hasWhere = true;
                wantOpen = true;
                whereEnd = s.End;
            }
        }
        beforeLastEnd = lastEnd;
        beforeLastIsComment = lastIsComment;
        lastEnd = s.End;
        lastIsComment = s.Code == lcComment;
        lastIsSemicolon = s.IsTopLevelSemicolon();
    }

    Int64 insertAt = lastEnd;
    bool afterComment = lastIsComment;
    if (!stopped && lastIsSemicolon) {
        insertAt = beforeLastEnd;
        afterComment = beforeLastIsComment;
    }
    String result = SQL;
    if (hasWhere && openPos >= 0 && openPos < insertAt) {
        // The closing parenthesis goes on a new line after a comment, which may run to the
        // end of its line.
        result.insert(Idx(insertAt), (afterComment ? u"\r)" : u")") + String(u" AND ") + Condition);
        result.insert(Idx(openPos), u"(");
    } else if (hasWhere) {
        // A WHERE without a condition takes the new one alone.
        result.insert(Idx(whereEnd), u" " + Condition);
    } else {
        result.insert(Idx(insertAt), u"\rWHERE " + Condition);
    }
    return result;
}

String SetWhereCondition(const String& SQL, const String& Condition, TClass ParserClass) {
    TClauseScanner s(SQL, ParserClass, false, true);
    if (!s.ToSelect()) return SQL;
    TClauseBounds b = FindClause(
        s,
        [&](bool&, Int64& KeywordEnd) {
            if (!s.IsClause() || s.Code != lxWHERE) return false;
            KeywordEnd = s.End;
            return true;
        },
        [&] { return s.IsClause() && s.Code != lxWHERE; });
    return ReplaceClause(SQL, b, u"WHERE", Trim(Condition));
}

String SetOrderByClause(const String& SQL, const String& Fields, TClass ParserClass) {
    const String fields = Trim(StringReplace(Fields, u";", u",", {rfReplaceAll}));
    TClauseScanner s(SQL, ParserClass, false, true);
    if (!s.ToSelect()) return SQL;
    TClauseBounds b = FindClause(
        s,
        [&](bool& reread, Int64& KeywordEnd) {
            if (s.Code != lxORDER) return false;
            if (FollowedByBy(s, KeywordEnd)) return true;
            reread = s.Code != lcEnd;
            return false;
        },
        [&] { return s.IsClause() && s.Parser().CompareClauseLexems(s.Code, lxORDER) > 0; });
    return ReplaceClause(SQL, b, u"ORDER BY", fields);
}

String GetOrderByClause(const String& SQL, TClass ParserClass) {
    TClauseScanner s(SQL, ParserClass, true, true);
    if (!s.ToSelect()) return String();
    Int64 from = -1;
    while (s.Next() != lcEnd) {
        if (s.TopLevelKeyword() && s.Code == lxORDER) {
            if (s.Next() == lxBY) {
                from = s.End;
                break;
            }
        }
    }
    if (from < 0) return String();
    Int64 to = static_cast<Int64>(SQL.size());
    Int64 lastEnd = from;
    bool lastIsSemicolon = false;
    Int64 beforeLastEnd = from;
    while (s.Next() != lcEnd) {
        if (s.IsClause()) {
            to = s.Start;
            lastIsSemicolon = false;
            break;
        }
        beforeLastEnd = lastEnd;
        lastEnd = s.End;
        lastIsSemicolon = s.IsTopLevelSemicolon();
    }
    if (lastIsSemicolon) to = beforeLastEnd;
    return Trim(SQL.substr(Idx(from), Idx(to - from)));
}

namespace {

// The text after the top-level keyword Opening up to the next top-level clause, or to a ";"
// that ends the statement. Comments are not lexems here, so the text ends with the last
// lexem read before the stop.
String ClauseAfter(const String& SQL, TClass ParserClass, Integer Opening) {
    TClauseScanner s(SQL, ParserClass, true, true);
    if (!s.ToSelect()) return String();
    Int64 from = -1;
    while (s.Next() != lcEnd) {
        if (s.TopLevelKeyword() && s.Code == Opening) {
            from = s.End;
            break;
        }
        // Past the clause's place, or past the statement: it has none.
        if (s.IsClause() && (Opening == lxFROM || s.Parser().CompareClauseLexems(s.Code, Opening) > 0))
            return String();
        if (s.IsTopLevelSemicolon()) return String();
    }
    if (from < 0) return String();
    Int64 to = from;
    while (s.Next() != lcEnd) {
        if (s.IsClause() || s.IsTopLevelSemicolon()) break;
        to = s.End;
    }
    return Trim(SQL.substr(Idx(from), Idx(to - from)));
}

}  // namespace

String GetFromClause(const String& SQL, TClass ParserClass) { return ClauseAfter(SQL, ParserClass, lxFROM); }

String GetWhereClause(const String& SQL, TClass ParserClass) { return ClauseAfter(SQL, ParserClass, lxWHERE); }

bool RowsComeFromFromAndWhere(const String& SQL, TClass ParserClass) {
    TClauseScanner s(SQL, ParserClass, true, true);
    if (s.Next() != lxSELECT) return false;
    // Words the lexers do not know as keywords.
    const auto isWord = [&s](const char16_t* Word) { return s.Code == lcIdent && AnsiSameText(s.Lexem, Word); };
    s.Next();
    if (isWord(u"DISTINCT") || isWord(u"UNIQUE")) return false;
    for (; s.Code != lcEnd; s.Next()) {
        if (s.DepthBefore != 0) continue;
        if (s.IsTopLevelSemicolon()) break;
        if (s.IsClause() && s.Code != lxWHERE && s.Code != lxORDER && s.Code != lxFOR) return false;
        if (s.TopLevelKeyword() &&
            (s.Code == lxUNION || s.Code == lxMINUS || s.Code == lxFETCH || s.Code == lxOFFSET || s.Code == lxLIMIT))
            return false;
        if (isWord(u"INTERSECT") || isWord(u"EXCEPT")) return false;
    }
    return true;
}

TStatementType UpdateKindToStatementType(TUpdateKind UpdateKind) {
    switch (UpdateKind) {
        case ukModify:
            return stUpdate;
        case ukInsert:
            return stInsert;
        case ukDelete:
            return stDelete;
    }
    Assert(false, u"Unknown update kind");
    return stQuery;
}
