// The SQL-dialect helper: quoting and case rules for names, splitting qualified names, and
// the light parse of a SELECT into the tables of its FROM clause and its select list.
#include "dataaccess/framework/CRAccess.h"

#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"

#include <algorithm>

namespace {

bool IsUpperAscii(Char c) { return c >= u'A' && c <= u'Z'; }
bool IsLowerAscii(Char c) { return c >= u'a' && c <= u'z'; }
bool IsDigitAscii(Char c) { return c >= u'0' && c <= u'9'; }

// A keyword of the lexer's table (symbols also have positive codes).
bool IsKeyword(TSQLParser* parser, Integer code, const String& lexem) {
    const TLexemList* keywords = parser->KeywordLexems();
    return code > 0 && keywords && keywords->IndexOf(lexem) >= 0;
}

bool IsJoinWord(Integer code) {
    return code == lxFULL || code == lxINNER || code == lxJOIN || code == lxLEFT || code == lxRIGHT;
}

}  // namespace

// --- TCRTableInfo --------------------------------------------------------------------------------

TCRTableInfo::TCRTableInfo(TCRTablesInfo* Owner) : FOwner(Owner) {}

void TCRTableInfo::SetTableName(const String& Value) {
    FTableName = Value;
    if (FOwner) FOwner->TableNameChanged();
}

void TCRTableInfo::SetTableAlias(const String& Value) {
    FTableAlias = Value;
    if (FOwner) FOwner->TableAliasChanged();
}

// --- TCRTablesInfo -------------------------------------------------------------------------------

TCRTablesInfo::TCRTablesInfo(TClass TableInfoClass) : FTableInfoClass(TableInfoClass) {}

TCRTablesInfo::~TCRTablesInfo() {
    for (TCRTableInfo* info : FList) delete info;
}

void TCRTablesInfo::SetTableInfoClass(TClass Value) {
    Assert(Value && Value->InheritsFrom(TCRTableInfo::StaticClass()), u"Invalid table info class");
    FTableInfoClass = Value;
}

void TCRTablesInfo::EndUpdate() {
    if (FUpdateCount > 0) --FUpdateCount;
    RebuildIndexes();
}

TCRTableInfo* TCRTablesInfo::Add() {
    std::unique_ptr<TCRTableInfo> info(FTableInfoClass->Create<TCRTableInfo>(this));
    info->FOwner = this;
    info->FIndex = static_cast<Integer>(FList.size());
    FList.push_back(info.get());
    RebuildIndexes();
    return info.release();
}

void TCRTablesInfo::Clear() {
    for (TCRTableInfo* info : FList) delete info;
    FList.clear();
    RebuildIndexes();
}

TCRTableInfo* TCRTablesInfo::Items(Integer Index) const {
    if (Index < 0 || Index >= Count()) throw Exception(Format(u"List index out of bounds (%d)", {Index}));
    return FList[static_cast<std::size_t>(Index)];
}

Integer TCRTablesInfo::IndexOf(TCRTableInfo* TableInfo) const {
    const auto it = std::find(FList.begin(), FList.end(), TableInfo);
    return it == FList.end() ? -1 : static_cast<Integer>(it - FList.begin());
}

void TCRTablesInfo::SetCaseSensitive(bool Value) {
    if (Value == FCaseSensitive) return;
    FCaseSensitive = Value;
    RebuildIndexes();
}

Integer TCRTablesInfo::CompareNames(const String& a, const String& b) const {
    return FCaseSensitive ? AnsiCompareStr(a, b) : AnsiCompareText(a, b);
}

void TCRTablesInfo::RebuildIndexes() {
    FTableNameList.clear();
    FTableAliasList.clear();
    if (FUpdateCount > 0) return;
    for (TCRTableInfo* info : FList) {
        FTableNameList.emplace_back(info->TableName(), info);
        if (!info->TableAlias().empty()) FTableAliasList.emplace_back(info->TableAlias(), info);
    }
    auto less = [this](const auto& x, const auto& y) { return CompareNames(x.first, y.first) < 0; };
    std::stable_sort(FTableNameList.begin(), FTableNameList.end(), less);
    std::stable_sort(FTableAliasList.begin(), FTableAliasList.end(), less);
}

TCRTableInfo* TCRTablesInfo::FindInIndex(const TIndex& List, const String& Value) const {
    const auto it = std::lower_bound(List.begin(), List.end(), Value,
                                     [this](const auto& x, const String& v) { return CompareNames(x.first, v) < 0; });
    return it != List.end() && CompareNames(it->first, Value) == 0 ? it->second : nullptr;
}

TCRTableInfo* TCRTablesInfo::ScanBy(const String& Value, bool ByAlias) const {
    for (TCRTableInfo* info : FList)
        if (CompareNames(ByAlias ? info->TableAlias() : info->TableName(), Value) == 0) return info;
    return nullptr;
}

TCRTableInfo* TCRTablesInfo::FindByName(const String& TableName) const {
    return FUpdateCount > 0 ? ScanBy(TableName, false) : FindInIndex(FTableNameList, TableName);
}

TCRTableInfo* TCRTablesInfo::FindByAlias(const String& TableAlias) const {
    return FUpdateCount > 0 ? ScanBy(TableAlias, true) : FindInIndex(FTableAliasList, TableAlias);
}

// --- TColumnsInfo --------------------------------------------------------------------------------

TColumnsInfo::~TColumnsInfo() { TColumnsInfo::Clear(); }

void TColumnsInfo::Clear() {
    for (Integer i = 0; i < Count(); ++i) delete Items(i);
    TList::Clear();
}

// --- TSQLInfo ------------------------------------------------------------------------------------

void TSQLInfo::ParseExtColumnName(TSQLParser*, Integer&, String&) {}

bool TSQLInfo::IsQuoted(const String& Value) {
    return Value.size() > 1 && Value.front() == LeftQuote() && Value.back() == RightQuote();
}

String TSQLInfo::Quote(const String& Value, Char LeftQ, Char RightQ) {
    if (IsQuoted(Value)) return Value;
    return String(1, LeftQ) + Value + String(1, RightQ);
}

String TSQLInfo::UnQuote(const String& Value) {
    return IsQuoted(Value) ? Value.substr(1, Value.size() - 2) : Value;
}

bool TSQLInfo::QuotesNeeded(const String& Value) {
    if (Value.empty()) return false;
    bool (*first)(Char) = nullptr;
    bool (*next)(Char) = nullptr;
    switch (IdentCase()) {
        case icUpper:
            first = IsUpperAscii;
            next = [](Char c) { return IsUpperAscii(c) || IsDigitAscii(c) || c == u'_' || c == u'$'; };
            break;
        case icLower:
            first = IsLowerAscii;
            next = [](Char c) { return IsLowerAscii(c) || IsDigitAscii(c) || c == u'_' || c == u'$'; };
            break;
        default:
            first = [](Char c) { return IsUpperAscii(c) || IsLowerAscii(c); };
            next = [](Char c) {
                return IsUpperAscii(c) || IsLowerAscii(c) || IsDigitAscii(c) || c == u'_' || c == u'$';
            };
            break;
    }
    if (!first(Value[0])) return true;
    for (std::size_t i = 1; i < Value.size(); ++i)
        if (!next(Value[i])) return true;
    return false;
}

String TSQLInfo::NormalizeName(const String& Value, bool QuoteNames, bool UnQuoteNames) {
    return NormalizeName(Value, LeftQuote(), RightQuote(), QuoteNames, UnQuoteNames);
}

String TSQLInfo::NormalizeName(const String& Value, Char LeftQ, Char RightQ, bool QuoteNames, bool UnQuoteNames) {
    if (Value.empty()) return String();
    std::size_t sep = String::npos;
    if (Value[0] == LeftQ) {
        const String closing = String(1, RightQ) + u".";
        const std::size_t at = Value.find(closing, 1);
        if (at != String::npos) sep = at + 1;
    } else {
        sep = Value.find(u'.');
    }
    if (sep != String::npos)
        return NormalizeName(Value.substr(0, sep), LeftQ, RightQ, QuoteNames, UnQuoteNames) + u"." +
               NormalizeName(Value.substr(sep + 1), LeftQ, RightQ, QuoteNames, UnQuoteNames);

    String name = Value;
    if (!QuoteNames && !IsQuoted(name)) {
        if (IdentCase() == icUpper)
            name = AnsiUpperCase(name);
        else if (IdentCase() == icLower)
            name = AnsiLowerCase(name);
    }
    if (UnQuoteNames || (!QuoteNames && !QuotesNeeded(name))) return UnQuote(name);
    return Quote(name, LeftQ, RightQ);
}

void TSQLInfo::SplitObjectName(const String& Name, TExtTableInfo& Info) {
    Info = TExtTableInfo();
    String* parts[] = {&Info.Table, &Info.Schema, &Info.Catalog};
    std::size_t found = 0;
    std::size_t cut = Name.size();
    bool inQuotes = false;
    auto take = [&](std::size_t from) {
        if (found < 3) *parts[found] = Name.substr(from, cut - from);
        ++found;
    };
    for (std::size_t i = Name.size(); i-- > 0;) {
        const Char c = Name[i];
        if (!inQuotes && c == RightQuote())
            inQuotes = true;
        else if (inQuotes && c == LeftQuote())
            inQuotes = false;
        if (c == u'.' && !inQuotes) {
            take(i + 1);
            cut = i;
        }
    }
    take(0);
}

std::unique_ptr<TSQLParser> TSQLInfo::CommandParser(const String& SQL) {
    Assert(FCommand != nullptr, u"SQL info has no command");
    std::unique_ptr<TSQLParser> parser = FCommand->CreateParser(SQL);
    parser->SetOmitBlank(true);
    parser->SetOmitComment(true);
    parser->ToBegin();
    return parser;
}

void TSQLInfo::ParseTablesInfo(const String& SQL, TCRTablesInfo* TablesInfo) {
    TablesInfo->Clear();
    TablesInfo->BeginUpdate();
    auto endUpdate = Finally([TablesInfo] { TablesInfo->EndUpdate(); });

    std::unique_ptr<TSQLParser> parser = CommandParser(SQL);
    String lexem;
    if (parser->ToLexem(lxSELECT) != lxSELECT) return;

    Integer depth = 0;
    Integer code;
    for (;;) {
        code = parser->GetNext(lexem);
        if (code == lcEnd) return;
        if (lexem == u"(")
            ++depth;
        else if (lexem == u")")
            --depth;
        else if (code == lxFROM && depth == 0)
            break;
    }

    code = parser->GetNext(lexem);
    for (;;) {
        String name;
        while (code == lcIdent || IsKeyword(parser.get(), code, lexem) || lexem == u".") {
            if (code == 129) {
                code = parser->GetNext(lexem);
                continue;
            }
            name += lexem;
            code = parser->GetNext(lexem);
            if (lexem != u".") break;
            name += lexem;
            code = parser->GetNext(lexem);
        }
        if (!name.empty()) {
            String alias;
            if (code == lxAS) code = parser->GetNext(lexem);
            if (code == lcIdent) {
                alias = lexem;
                code = parser->GetNext(lexem);
            } else if (IsKeyword(parser.get(), code, lexem) && !IsJoinWord(code) && code != lxON &&
                       !parser->IsClauseLexem(code)) {
                alias = lexem;
                code = parser->GetNext(lexem);
            }
            if (lexem != u"(") {
                TCRTableInfo* info = TablesInfo->Add();
                info->SetTableName(NormalizeName(name, false, false));
                info->SetTableAlias(NormalizeName(alias, false, false));
            }
        }
        if (code == lcEnd) return;

        depth = 0;
        while (code != lcEnd) {
            if (depth == 0 && (IsJoinWord(code) || lexem == u"," || parser->IsClauseLexem(code))) break;
            if (lexem == u"(")
                ++depth;
            else if (lexem == u")")
                --depth;
            code = parser->GetNext(lexem);
        }
        if (code == lcEnd || parser->IsClauseLexem(code)) return;
        while (IsJoinWord(code) || code == lxOUTER || lexem == u",") code = parser->GetNext(lexem);
    }
}

void TSQLInfo::ParseColumnsInfo(const String& SQL, TColumnsInfo* ColumnsInfo) {
    ColumnsInfo->Clear();
    std::unique_ptr<TSQLParser> parser = CommandParser(SQL);
    String lexem;
    if (parser->ToLexem(lxSELECT) != lxSELECT) return;
    TSQLParser* p = parser.get();
    auto isName = [p](Integer c, const String& l) { return c == lcIdent || (IsKeyword(p, c, l) && c != lxFROM); };
    auto isSymbol = [p](Integer c, const String& l) { return c == lcSymbol || (c > 0 && !IsKeyword(p, c, l)); };

    Integer code = parser->GetNext(lexem);
    while (code != lcEnd && code != lxFROM) {
        while (parser->IsSelectModifier(code)) code = parser->GetNext(lexem);

        String name, table, alias, expr;
        bool isExpr = false;
        if (!isName(code, lexem) && lexem != u"*") {
            isExpr = true;
        } else {
            std::vector<String> parts{lexem};
            code = parser->GetNext(lexem);
            while (lexem == u"." && parts.size() < 4) {
                code = parser->GetNext(lexem);
                if (!isName(code, lexem) && lexem != u"*") break;
                parts.push_back(lexem);
                code = parser->GetNext(lexem);
            }
            name = parts.back();
            for (std::size_t i = 0; i + 1 < parts.size(); ++i) table += (i ? u"." : u"") + parts[i];
            ParseExtColumnName(p, code, lexem);
            if (code == lxAS) {
                code = parser->GetNext(lexem);
                alias = lexem;
                if (code != lcEnd) code = parser->GetNext(lexem);
            } else if (isName(code, lexem)) {
                alias = lexem;
                code = parser->GetNext(lexem);
            }
            isExpr = !(code == lcEnd || code == lxFROM || lexem == u",");
        }

        if (isExpr) {
            Integer depth = 0;
            bool first = true;
            bool aliasNext = false;
            String pending;
            Integer prevCode = lcEnd;
            String prevLexem;
            while (code != lcEnd && !(depth == 0 && (lexem == u"," || code == lxFROM))) {
                if (first) {
                    expr = table.empty() ? name : table + u"." + name;
                    alias.clear();
                    first = false;
                } else if (!pending.empty()) {
                    expr += pending;
                    pending.clear();
                }
                if (lexem == u"(")
                    ++depth;
                else if (lexem == u")")
                    --depth;
                if (depth == 0) {
                    const bool named = code == lcIdent || IsKeyword(p, code, lexem);
                    if (code == lxAS) {
                        aliasNext = true;
                    } else if (aliasNext) {
                        pending = lexem;
                        aliasNext = false;
                    } else if (!named || (isSymbol(prevCode, prevLexem) && prevLexem != u")")) {
                        expr += lexem;
                    } else {
                        pending = lexem;
                    }
                }
                prevCode = code;
                prevLexem = lexem;
                code = parser->GetNext(lexem);
            }
            alias = pending;
        } else if (table.empty() && parser->IsFunctionOrConst(UpperCase(name))) {
            isExpr = true;
            expr = name;
        }

        auto* column = new TColumnInfo;
        if (isExpr) {
            column->Expr = expr;
        } else {
            column->Name = NormalizeName(name, false, true);
            column->Table = NormalizeName(table, false, true);
        }
        column->TableIndex = -1;
        column->Alias = NormalizeName(alias, false, true);
        ColumnsInfo->Add(column);

        if (lexem == u",") code = parser->GetNext(lexem);
    }
}
