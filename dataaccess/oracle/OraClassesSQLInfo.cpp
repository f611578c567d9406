// TOCISQLInfo: Oracle's casing, quoting and splitting of object names, and the table list of
// a SELECT.
#include "dataaccess/oracle/OraClasses.h"

#include "dataaccess/oracle/OraParser.h"
#include "platform/rtl/Strings.h"

namespace {

// The lexer's keyword codes follow the symbol codes (1-28).
bool IsNameCode(Integer code) { return code == lcIdent || code > 28; }

// The join words also have codes above 28, so IsNameCode accepts them. ParseTablesInfo asks here
// so that in "emp LEFT JOIN dept" the word LEFT is not taken for an alias of emp.
bool IsJoinKeyword(Integer code) {
    return code == lxJOIN || code == lxINNER || code == lxLEFT || code == lxRIGHT || code == lxFULL;
}

}  // namespace

String TOCISQLInfo::NormalizeName(const String& Value, bool QuoteNames, bool UnQuoteNames) {
    return NormalizeName(Value, LeftQuote(), RightQuote(), QuoteNames, UnQuoteNames);
}

// Works part by part: the name is cut at its first separator, each half goes through the same
// rules, and the halves are joined again. An unquoted part is upper-cased unless QuoteNames asks
// for the text as written; a quoted part keeps its case.
String TOCISQLInfo::NormalizeName(const String& Value, Char LeftQ, Char RightQ, bool QuoteNames, bool UnQuoteNames) {
    if (Value.empty()) return Value;
    std::size_t dot = String::npos, at = String::npos;
    const bool wholeQuoted = Value.size() > 1 && Value.front() == LeftQ && Value.back() == RightQ;
    if (wholeQuoted) {
        // In a value that starts and ends with quotes, a separator counts only right after a
        // closing quote. "A"."B" is cut at the dot, while "A.B" has no dot following a quote and
        // stays one name.
        for (std::size_t k = 1; k < Value.size(); ++k) {
            if (Value[k - 1] != RightQ) continue;
            if (Value[k] == u'.' && dot == String::npos) dot = k;
            if (Value[k] == u'@' && at == String::npos) at = k;
        }
    } else {
        dot = Value.find(u'.');
        at = Value.find(u'@');
    }
    // The dot is tried before the at sign; an at sign in either half is dealt with by the
    // recursive call.
    if (dot != String::npos)
        return NormalizeName(Value.substr(0, dot), LeftQ, RightQ, QuoteNames, UnQuoteNames) + u"." +
               NormalizeName(Value.substr(dot + 1), LeftQ, RightQ, QuoteNames, UnQuoteNames);
    if (at != String::npos)
        return NormalizeName(Value.substr(0, at), LeftQ, RightQ, QuoteNames, UnQuoteNames) + u"@" +
               NormalizeName(Value.substr(at + 1), LeftQ, RightQ, QuoteNames, UnQuoteNames);
    const bool quoted = Value.size() > 1 && Value.front() == LeftQ && Value.back() == RightQ;
    String name = quoted || QuoteNames ? Value : AnsiUpperCase(Value);
    const String bare = quoted ? name.substr(1, name.size() - 2) : name;
    // UnQuoteNames wins over QuoteNames. With neither set, quotes stay or are added only where
    // QuotesNeeded asks for them.
    if (UnQuoteNames || (!QuoteNames && !QuotesNeeded(bare))) return bare;
    return String(1, LeftQ) + bare + String(1, RightQ);
}

void TOCISQLInfo::SplitObjectName(const String& Name, TExtTableInfo& Info) {
    Info = TExtTableInfo();
    String part;
    bool inQuotes = false;
    // Each finished part becomes the table, and the one before it moves up to schema. The schema
    // is therefore known only once a second part ends.
    auto endPart = [&] {
        if (!Info.Table.empty()) Info.Schema = Info.Table;
        Info.Table = part;
        part.clear();
    };
    for (std::size_t k = 0; k < Name.size(); ++k) {
        const Char c = Name[k];
        if (c == u'"') inQuotes = !inQuotes;
        if (!inQuotes && c == u'.') {
            endPart();
            continue;
        }
        if (!inQuotes && c == u'@') {
            endPart();
            // Everything after the at sign belongs to the link, dots included, so the scan stops
            // here.
            Info.DBLink = Name.substr(k + 1);
            return;
        }
        part += c;
    }
    endPart();
}

void TOCISQLInfo::ParseTablesInfo(const String& SQL, TCRTablesInfo* TablesInfo) {
    TablesInfo->Clear();
    TablesInfo->BeginUpdate();
    auto endUpdate = Finally([TablesInfo] { TablesInfo->EndUpdate(); });
    std::unique_ptr<TSQLParser> parser = CommandParser(SQL);
    String lexem;
    // Any other statement leaves the list empty, as it was cleared above.
    if (parser->ToLexem(lxSELECT) != lxSELECT) return;
    Integer depth = 0;
    Integer code;
    for (;;) {
        code = parser->GetNext(lexem);
        if (code == lcEnd) return;
        // Only a FROM outside parentheses starts the table list; the one in EXTRACT(YEAR FROM d)
        // or in a subquery of the select list is passed over at depth 1 or more.
        if (lexem == u"(") ++depth;
        else if (lexem == u")") --depth;
        else if (code == lxFROM && depth == 0) break;
    }
    // Called with the opening parenthesis already read, hence the level of 1. On true the current
    // lexeme is the matching closing one; false means the text ended first.
    auto skipParenthesis = [&]() -> bool {
        Integer level = 1;
        while (level > 0) {
            code = parser->GetNext(lexem);
            if (code == lcEnd) return false;
            if (lexem == u"(") ++level;
            else if (lexem == u")") --level;
        }
        return true;
    };
    code = parser->GetNext(lexem);
    // On each pass the current lexeme is the first of a table entry. Only a comma leads to another
    // pass; tables found before a return stay in the list.
    for (;;) {
        if (IsNameCode(code)) {
            String name = lexem;
            code = parser->GetNext(lexem);
            if (lexem == u".") {
                code = parser->GetNext(lexem);
                if (!IsNameCode(code)) return;
                name += u"." + lexem;
                code = parser->GetNext(lexem);
            }
            if (lexem == u"@") {
                code = parser->GetNext(lexem);
                if (IsNameCode(code)) {
                    name += u"@" + lexem;
                    code = parser->GetNext(lexem);
                    while (lexem == u".") {
                        code = parser->GetNext(lexem);
                        if (!IsNameCode(code)) break;
                        name += u"." + lexem;
                        code = parser->GetNext(lexem);
                    }
                }
            }
            if (code == lxPARTITION) {
                code = parser->GetNext(lexem);
                if (lexem == u"(") {
                    if (!skipParenthesis()) return;
                    code = parser->GetNext(lexem);
                }
            }
            String alias;
            // A word is an alias unless it is a join word, ON or the start of a clause, so in "emp
            // WHERE" the alias stays empty.
            if (code == lcIdent ||
                (code > 28 && !IsJoinKeyword(code) && !parser->IsClauseLexem(code) && code != lxON)) {
                alias = lexem;
                code = parser->GetNext(lexem);
            }
            TCRTableInfo* info = TablesInfo->Add();
            info->SetTableName(NormalizeName(name, false, false));
            info->SetTableAlias(NormalizeName(alias, false, false));
        } else if (lexem == u"(") {
            if (!skipParenthesis()) return;
            code = parser->GetNext(lexem);
            // An inline view adds no entry; its alias is stepped over to reach the comma.
            if (lexem != u",") code = parser->GetNext(lexem);
        } else {
            return;
        }
        if (lexem != u",") return;
        code = parser->GetNext(lexem);
    }
}

bool TOCIFieldDesc::IsNational() {
    const Word sub = SubDataType();
    return sub == dcOraNChar || sub == dcOraNWideChar || sub == dcOraNClob;
}
