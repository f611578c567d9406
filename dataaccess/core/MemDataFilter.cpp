// Filter expressions: the filter lexer, parsing a filter text into a node tree, evaluating the
// tree for a record, and the LIKE test.
#include "dataaccess/core/MemData.h"

#include "platform/rtl/DateTime.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Strings.h"

#include <cmath>
#include <cstring>

// Turns a filter text into a tree of nodes and decides with that tree whether a record passes.
// ParseFilter drives a recursive descent with one lexeme of lookahead, held in Code and StrLexem,
// from OR down through AND, NOT and comparisons to single operands. The nodes are owned by the
// chain that starts at FFirstAlloc, while FFilterExpression names the root. EvaluateFilter walks
// the tree against the record in FFilterRecBuf, which has to be set beforehand, and its
// comparisons try two direct routes before they fall back to variants.
Double FilterFloatTolerance = 0;

// --- TBoolParser ------------------------------------------------------------------------------

const TLexemList& TBoolParser::BoolSymbolLexems() {
    // Static, because InitParser hands out its address and the parser goes on reading it after
    // this call returns.
    static const TLexemList table{
        {u"=", lxBoolEqual},       {u">", lxBoolMore},          {u"<", lxBoolLess},
        {u">=", lxBoolMoreEqual},  {u"<=", lxBoolLessEqual},    {u"<>", lxBoolNoEqual},
        {u"(", lxBoolLeftParen},   {u")", lxBoolRightParen},    {u"-", lxBoolMinus},
        {u"+", lxBoolPlus},        {u"[", lxBoolLeftBracket},   {u"]", lxBoolRightBracket},
    };
    return table;
}

const TLexemList& TBoolParser::BoolKeywordLexems() {
    // These words get codes of their own instead of lcIdent, so a field that bears such a name has
    // to be written in brackets, as in [IS].
    static const TLexemList table{
        {u"AND", lxBoolAND}, {u"FALSE", lxBoolFALSE}, {u"IS", lxBoolIS},   {u"LIKE", lxBoolLIKE},
        {u"NOT", lxBoolNOT}, {u"NULL", lxBoolNULL},   {u"OR", lxBoolOR},   {u"TRUE", lxBoolTRUE},
    };
    return table;
}

TBoolParser::TBoolParser() { InitParser(); }

TBoolParser::TBoolParser(const String& Text) : TParser(Text) { InitParser(); }

void TBoolParser::InitParser() {
    // The base sets itself up first, so the two tables given after it are the ones in force.
    inherited::InitParser();
    SetSymbolLexems(&BoolSymbolLexems());
    SetKeywordLexems(&BoolKeywordLexems());
}

// Two single quotes in a row are one quote of the text, so 'O''Brien' is one string.
void TBoolParser::ToRightQuote(Char Quote) {
    for (;;) {
        inherited::ToRightQuote(Quote);
        // A doubled single quote is stepped over whole and the search goes on; with another quote
        // character the first match ends the string. The pair stays doubled in the lexeme until
        // ParseOperand reduces it to one.
        if (Quote != u'\'' || !HasChar(Pos) || !HasChar(Pos + 1) || CharAt(Pos + 1) != Quote) return;
        Pos += 2;
    }
}

// Reads characters straight from the text and not lexemes, so a name may hold blanks, symbols or
// keywords: after "[", the rest "Unit Price] > 5" gives "Unit Price" and Pos lands behind the
// bracket. Without a closing bracket it returns false and leaves Pos and Text as they were.
bool TBoolParser::ReadToRightBracket(String& Text) {
    Int64 p = Pos;
    while (HasChar(p) && CharAt(p) != u']') ++p;
    if (!HasChar(p)) return false;
    Text.clear();
    for (Int64 i = Pos; i < p; ++i) Text += CharAt(i);
    Pos = p + 1;
    return true;
}

// --- LIKE -------------------------------------------------------------------------------------

// A run wildcard remembers where it stood; on a mismatch the run grows by one character and
// matching resumes behind it. That decides the same as trying every split recursively, in
// time proportional to text x pattern at worst.
bool MatchLikePattern(const String& text, const String& pattern) {
    auto isRun = [](Char c) { return c == u'%' || c == u'*'; };
    std::size_t t = 0, p = 0;
    std::size_t starP = String::npos, starT = 0;
    while (t < text.size()) {
        // Tested before the literal comparison, so % and * in the pattern are wildcards even where
        // the text holds the same character.
        if (p < pattern.size() && isRun(pattern[p])) {
            starP = p++;
            starT = t;
        } else if (p < pattern.size() && (pattern[p] == u'_' || pattern[p] == text[t])) {
            ++p;
            ++t;
        } else if (starP != String::npos) {
            // Only the latest run has to be retried. Text "abcb" against "%b": the b at index 1
            // matches, c then finds the pattern used up, the run grows to "ab" and then to "abc",
            // and the last b completes the match.
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && isRun(pattern[p])) ++p;
    // Whatever remains of the pattern after trailing runs must be nothing, so "ab" matches "ab%"
    // but not "ab_", and an empty pattern matches just an empty text.
    return p == pattern.size();
}

// --- Parsing ------------------------------------------------------------------------------------

void TData::WriteFilterText(const String& value) {
    // While the data is closed the text is merely stored, and Open parses it. While it is open the
    // new text is parsed at once, and FFilterText changes last, so an error leaves both the old
    // text and the old tree.
    if (value == FFilterText) return;
    if (FActive) {
        // The text in force stays in force when the new one does not parse.
        TExpressionNode* oldRoot = FFilterExpression;
        TExpressionNode* oldFirst = FFirstAlloc;
        // ParseFilter begins by freeing the current tree, so the old one is detached first;
        // otherwise there would be nothing to restore.
        FFilterExpression = nullptr;
        FFirstAlloc = nullptr;
        try {
            ParseFilter(value);
        } catch (...) {
            // ParseFilter has already freed the nodes of the failed attempt, so these pointers can
            // be overwritten without losing a node.
            FFilterExpression = oldRoot;
            FFirstAlloc = oldFirst;
            throw;
        }
        while (oldFirst) {
            TExpressionNode* next = oldFirst->NextAlloc;
            delete oldFirst;
            oldFirst = next;
        }
    }
    FFilterText = value;
}

// Follows the allocation chain and not the tree, so it also reaches nodes of an unfinished parse
// that were not yet joined to a parent.
void TData::FreeFilterExpression() {
    while (FFirstAlloc) {
        TExpressionNode* next = FFirstAlloc->NextAlloc;
        delete FFirstAlloc;
        FFirstAlloc = next;
    }
    FFilterExpression = nullptr;
}

TExpressionNode* TData::AllocNode(TExpressionType nodeType, TExpressionNode* left, TExpressionNode* right) {
    auto* node = new TExpressionNode;
    node->NodeType = nodeType;
    node->LeftOperand = left;
    node->RightOperand = right;
    // The node is put on the chain before the caller sees it, so an exception later in the parse
    // cannot lose it. Operands are plain references and are not deleted through their parent.
    node->NextAlloc = FFirstAlloc;
    FFirstAlloc = node;
    return node;
}

// Each parsing method expects its first lexeme in Code on entry and leaves the first lexeme it did
// not use there on return.
void TData::NextLexem() { Code = Parser->GetNext(StrLexem); }

// Does not return, and callers rely on that: the NULL case of ParseFactor has no break, and
// ParseComparison would go on with an unset type.
void TData::IllegalFilter() const { throw Exception(u"Illegal filter expression"); }

// Names are resolved while parsing and the descriptor is kept in the node, so the tree must not
// outlive the field list.
TFieldDesc* TData::FilterField(const String& name) const {
    TFieldDesc* field = FindField(name);
    if (!field) throw Exception(Format(u"Field %s not found", {name}));
    return field;
}

void TData::ParseFilter(const String& text) {
    FreeFilterExpression();
    // A blank text is valid and leaves no tree.
    if (Trim(text).empty()) return;
    Parser = std::make_unique<TBoolParser>(text);
    // Runs on success and on error alike; the parser and the lexeme state live just as long as one
    // parse.
    auto dropParser = Finally([this] {
        Parser.reset();
        StrLexem.clear();
        Code = 0;
    });
    try {
        NextLexem();
        TExpressionNode* root = ParseExpression();
        // The grammar stops at the first lexeme it cannot use, so leftovers are an error here: "A
        // = 1 B" ends at B.
        if (Code != lcEnd) IllegalFilter();
        FFilterExpression = root;
    } catch (...) {
        FreeFilterExpression();
        throw;
    }
}

// OR binds weakest because its operands are whole AND terms: "A=1 OR B=2 AND C=3" becomes Or(A=1,
// And(B=2, C=3)). Repeated operators group from the left.
TExpressionNode* TData::ParseExpression() {
    TExpressionNode* node = ParseTerm();
    while (Code == lxBoolOR) {
        NextLexem();
        TExpressionNode* right = ParseTerm();
        node = AllocNode(ntOr, node, right);
    }
    return node;
}

TExpressionNode* TData::ParseTerm() {
    TExpressionNode* node = ParseFactor();
    while (Code == lxBoolAND) {
        NextLexem();
        TExpressionNode* right = ParseFactor();
        node = AllocNode(ntAnd, node, right);
    }
    return node;
}

TExpressionNode* TData::ParseFactor() {
    switch (Code) {
        case lxBoolLeftParen: {
            NextLexem();
            // Parentheses add no node; they just start again at the weakest operator.
            TExpressionNode* node = ParseExpression();
            if (Code != lxBoolRightParen) IllegalFilter();
            NextLexem();
            return node;
        }
        case lxBoolNOT: {
            NextLexem();
            // NOT takes a single factor and so binds tighter than AND: "NOT A=1 AND B=2" is
            // And(Not(A=1), B=2). The recursion allows NOT NOT.
            TExpressionNode* operand = ParseFactor();
            return AllocNode(ntNot, operand);
        }
        // TRUE and FALSE at the start of a factor are complete conditions, not left operands; as
        // the right side of a comparison they are read by ParseOperand.
        case lxBoolTRUE:
            NextLexem();
            return AllocNode(ntTrue);
        case lxBoolFALSE:
            NextLexem();
            return AllocNode(ntFalse);
        case lxBoolNULL:
            IllegalFilter();
        default:
            return ParseComparison();
    }
}

TExpressionNode* TData::ParseComparison() {
    TExpressionNode* left = ParseOperand();
    TExpressionType type;
    switch (Code) {
        case lxBoolEqual: type = ntEqual; break;
        case lxBoolMore: type = ntMore; break;
        case lxBoolLess: type = ntLess; break;
        case lxBoolMoreEqual: type = ntMoreEqual; break;
        case lxBoolLessEqual: type = ntLessEqual; break;
        case lxBoolNoEqual: type = ntNoEqual; break;
        case lxBoolLIKE: type = ntLike; break;
        case lxBoolNOT:
            NextLexem();
            // After an operand NOT can only begin NOT LIKE. Code stays on LIKE, which is skipped
            // below like any one-word operator.
            if (Code != lxBoolLIKE) IllegalFilter();
            type = ntNotLike;
            break;
        case lxBoolIS: {
            NextLexem();
            // IS NULL and IS NOT NULL become an equality or inequality with a null constant, so
            // evaluation needs no node kind of its own. The branch returns early because its right
            // operand has already been consumed.
            type = ntEqual;
            if (Code == lxBoolNOT) {
                NextLexem();
                type = ntNoEqual;
            }
            if (Code != lxBoolNULL) IllegalFilter();
            NextLexem();
            TExpressionNode* right = AllocNode(ntValue);
            right->Value = Null();
            return AllocNode(type, left, right);
        }
        default:
            IllegalFilter();
    }
    NextLexem();
    TExpressionNode* right = ParseOperand();
    return AllocNode(type, left, right);
}

// Joins "A.B.C" into one name. It reads one lexeme too far to see whether a dot follows and gives
// it back with Back, so the NextLexem at the end of ParseOperand fetches it again.
String TData::ReadDottedName() {
    String name = StrLexem;
    for (;;) {
        String dot;
        const Integer code = Parser->GetNext(dot);
        if (code != lcSymbol || dot != u".") {
            Parser->Back();
            break;
        }
        String part;
        if (Parser->GetNext(part) != lcIdent) IllegalFilter();
        name += u"." + part;
    }
    return name;
}

TExpressionNode* TData::ParseOperand() {
    TExpressionNode* node = nullptr;
    switch (Code) {
        case lcIdent: {
            const String name = ReadDottedName();
            node = AllocNode(ntField);
            node->FieldDesc = FilterField(name);
            break;
        }
        case lxBoolLeftBracket: {
            String name;
            if (!Parser->ReadToRightBracket(name)) IllegalFilter();
            node = AllocNode(ntField);
            node->FieldDesc = FilterField(name);
            break;
        }
        case lcString:
            node = AllocNode(ntValue);
            node->Value = StringReplace(StrLexem, u"''", u"'", TReplaceFlags{rfReplaceAll});
            break;
        case lcNumber: {
            node = AllocNode(ntValue);
            Int64 i = 0;
            // Whole numbers stay 64-bit integers and the rest become doubles: 10 is an Int64, 1.5
            // a Double. CompareNumberDirectly picks its arithmetic by this type.
            if (TryStrToInt64(StrLexem, i))
                node->Value = static_cast<long long>(i);
            else
                node->Value = static_cast<Double>(StrToFloat(StrLexem));
            break;
        }
        case lxBoolMinus:
        case lxBoolPlus: {
            // The sign is noted before NextLexem replaces Code. A signed number is stored as a
            // double even when it is whole, so -5 becomes -5.0.
            const bool negative = Code == lxBoolMinus;
            NextLexem();
            if (Code != lcNumber) IllegalFilter();
            const Double v = static_cast<Double>(StrToFloat(StrLexem));
            node = AllocNode(ntValue);
            node->Value = negative ? -v : v;
            break;
        }
        case lxBoolTRUE:
        case lxBoolFALSE:
            node = AllocNode(ntValue);
            node->Value = Code == lxBoolTRUE;
            break;
        case lxBoolNULL:
            node = AllocNode(ntValue);
            node->Value = Null();
            break;
        default:
            IllegalFilter();
    }
    // Each branch leaves Code on the last lexeme of its operand, and this single step moves past
    // it.
    NextLexem();
    return node;
}

// --- Evaluation ---------------------------------------------------------------------------------

namespace {

bool IsDateType(Word type) { return type == dcDate || type == dcTime || type == dcDateTime; }

bool IsDateField(const TExpressionNode* node) {
    return node->NodeType == ntField && IsDateType(node->FieldDesc->DataType());
}

bool IsFloatField(const TExpressionNode* node) {
    return node->NodeType == ntField &&
           (node->FieldDesc->DataType() == dcFloat || node->FieldDesc->DataType() == dcCurrency);
}

// Date text in the user's form first, then in the year-first form people write in filters
// ('2001-01-01', '2001-01-01 10:30:00'); otherwise the variant conversion decides, raising
// its conversion error.
Variant TextToDateTime(const Variant& text) {
    const String s = text.AsString();
    TDateTime d = 0;
    if (TryStrToDateTime(s, d)) return Variant::FromDate(d);
    TFormatSettings iso = FormatSettings();
    iso.DateSeparator = u'-';
    iso.ShortDateFormat = u"yyyy-mm-dd";
    iso.TimeSeparator = u':';
    if (TryStrToDateTime(s, d, iso)) return Variant::FromDate(d);
    return Variant::FromDate(VarToDateTime(text));
}

}  // namespace

// A field is read afresh from the record being tested; a constant was fixed when the text was
// parsed.
void TData::OperandValue(TExpressionNode* node, Variant& value) {
    if (node->NodeType == ntField)
        GetFieldAsVariant(node->FieldDesc->FieldNo(), FFilterRecBuf, value);
    else
        value = node->Value;
}

bool TData::EvaluateFilter(TExpressionNode* node) {
    switch (node->NodeType) {
        // The right side is not evaluated when the left one decides, so a conversion error there
        // shows up only for records that reach it.
        case ntAnd: return EvaluateFilter(node->LeftOperand) && EvaluateFilter(node->RightOperand);
        case ntOr: return EvaluateFilter(node->LeftOperand) || EvaluateFilter(node->RightOperand);
        case ntNot: return !EvaluateFilter(node->LeftOperand);
        case ntTrue: return true;
        case ntFalse: return false;
        case ntEqual:
        case ntMore:
        case ntLess:
        case ntMoreEqual:
        case ntLessEqual:
        case ntNoEqual:
        case ntLike:
        case ntNotLike: return EvaluateComparison(node);
        // Field and value nodes are operands, not conditions, and must not arrive here.
        default: Assert(false, u"Invalid filter node type " + IntToStr(Integer(node->NodeType)));
    }
    return false;
}

// An ordering of a float, currency or 32-bit integer field against a number: the field's
// variant would hold a double (or an integer) and the comparison of two numbers would decide,
// so the stored value is compared directly, with the same rules (a null field is never
// ordered; a double on either side compares as doubles).
bool TData::CompareNumberDirectly(TExpressionNode* node, bool& result) {
    // Returning false means "not decided here" and leaves result alone; true means that result
    // holds the answer. The caller passes just the four ordering kinds, which is why the last
    // switch treats its default as less-or-equal.
    const TExpressionNode* fieldNode = node->LeftOperand;
    const TExpressionNode* valueNode = node->RightOperand;
    if (fieldNode->NodeType != ntField || valueNode->NodeType != ntValue) return false;
    const TFieldDesc* field = fieldNode->FieldDesc;
    const Word type = field->DataType();
    // A child field's offset belongs to its parent's object and not to this buffer, so it cannot
    // be read directly.
    if ((type != dcFloat && type != dcCurrency && type != dcInt32) || field->HasParent()) return false;
    const TVarType valueType = valueNode->Value.VType();
    if (valueType != varDouble && valueType != varInt64 && valueType != varInteger) return false;
    if (GetNull(field->FieldNo(), FFilterRecBuf)) {
        result = false;
        return true;
    }
    const Byte* at = static_cast<const Byte*>(FFilterRecBuf) + field->Offset();
    Integer c;
    if (type == dcInt32 && valueType != varDouble) {
        Integer stored;
        std::memcpy(&stored, at, sizeof stored);
        // Both sides are widened to 64 bits, so a stored 2147483647 compares correctly with a
        // constant of 3000000000.
        const Int64 a = stored, b = valueNode->Value.AsInt64();
        c = a < b ? -1 : (a > b ? 1 : 0);
    } else {
        Double a;
        if (type == dcInt32) {
            Integer stored;
            std::memcpy(&stored, at, sizeof stored);
            a = stored;
        } else {
            std::memcpy(&a, at, sizeof a);
        }
        const Double b = valueNode->Value.AsDouble();
        c = a < b ? -1 : (a > b ? 1 : 0);
    }
    switch (node->NodeType) {
        case ntMore: result = c > 0; break;
        case ntLess: result = c < 0; break;
        case ntMoreEqual: result = c >= 0; break;
        default: result = c <= 0; break;
    }
    return true;
}

// The base knows no order of its own; false sends the comparison on to the variants.
bool TData::CompareFieldWithVariant(TFieldDesc*, void*, const Variant&, Integer&) { return false; }

// A field against a constant, for the kinds whose store knows their order better than their
// variant does (a server's own numbers, timestamps and intervals).
bool TData::CompareByStoreOrder(TExpressionNode* node, bool& result) {
    const TExpressionType kind = node->NodeType;
    if (kind != ntEqual && kind != ntNoEqual && kind != ntMore && kind != ntLess && kind != ntMoreEqual &&
        kind != ntLessEqual)
        return false;
    const bool fieldLeft = node->LeftOperand->NodeType == ntField && node->RightOperand->NodeType == ntValue;
    const bool fieldRight = node->RightOperand->NodeType == ntField && node->LeftOperand->NodeType == ntValue;
    if (!fieldLeft && !fieldRight) return false;
    TFieldDesc* field = (fieldLeft ? node->LeftOperand : node->RightOperand)->FieldDesc;
    const Variant& value = (fieldLeft ? node->RightOperand : node->LeftOperand)->Value;
    // Null on either side is left to the variant comparison, which also answers IS NULL.
    if (field->HasParent() || VarIsNullOrEmpty(value)) return false;
    if (GetNull(field->FieldNo(), FFilterRecBuf)) return false;
    Integer order = 0;
    if (!CompareFieldWithVariant(field, FFilterRecBuf, value, order)) return false;
    // For "5 < F" with 7 in F the field compares as 1 against 5; negated to -1 it makes the
    // less-than true.
    if (fieldRight) order = -order;  // the order of the left operand against the right
    switch (kind) {
        case ntEqual: result = order == 0; break;
        case ntNoEqual: result = order != 0; break;
        case ntMore: result = order > 0; break;
        case ntLess: result = order < 0; break;
        case ntMoreEqual: result = order >= 0; break;
        default: result = order <= 0; break;
    }
    return true;
}

bool TData::EvaluateComparison(TExpressionNode* node) {
    const TExpressionType kind = node->NodeType;
    // Equality is kept out of the direct route because it may have to apply FilterFloatTolerance.
    if (kind == ntMore || kind == ntLess || kind == ntMoreEqual || kind == ntLessEqual) {
        bool result = false;
        if (CompareNumberDirectly(node, result)) return result;
    }
    {
        bool result = false;
        if (CompareByStoreOrder(node, result)) return result;
    }
    Variant left, right;
    OperandValue(node->LeftOperand, left);
    OperandValue(node->RightOperand, right);

    // Done before the comparison so that a date field meets a date and not a text; text that
    // cannot be read as a date raises an error here.
    if (IsDateField(node->LeftOperand) && VarIsStr(right)) right = TextToDateTime(right);
    if (IsDateField(node->RightOperand) && VarIsStr(left)) left = TextToDateTime(left);
    if (FFilterCaseInsensitive) {
        if (VarIsStr(left)) left = AnsiUpperCase(left.AsString());
        if (VarIsStr(right)) right = AnsiUpperCase(right.AsString());
    }
    const bool anyNull = VarIsNull(left) || VarIsNull(right);

    // A text on the left matches by pattern; a missing right side counts as empty text, so
    // IS NULL holds for an empty text as for a null one.
    const bool byPattern = VarIsStr(left) && !FFilterNoPartialCompare;
    auto likeTest = [&] { return MatchLikePattern(left.AsString(), VarIsNull(right) ? String() : right.AsString()); };

    switch (node->NodeType) {
        case ntEqual:
        case ntLike:
            if (byPattern) return likeTest();
            // The tolerance applies just when it is above zero and a float or currency field takes
            // part: at 0.01, values 1.001 and 1.002 are equal, while a difference of exactly the
            // tolerance is not.
            if ((IsFloatField(node->LeftOperand) || IsFloatField(node->RightOperand)) && FilterFloatTolerance > 0 &&
                VarIsNumeric(left) && VarIsNumeric(right))
                return std::fabs(left.AsDouble() - right.AsDouble()) < FilterFloatTolerance;
            return left == right;
        case ntNoEqual:
        case ntNotLike:
            if (byPattern) return !likeTest();
            return left != right;
        // A null on either side makes all four orderings false.
        case ntMore: return !anyNull && left > right;
        case ntLess: return !anyNull && left < right;
        case ntMoreEqual: return !anyNull && left >= right;
        case ntLessEqual: return !anyNull && left <= right;
        default: Assert(false, u"Invalid comparison node type " + IntToStr(Integer(node->NodeType)));
    }
    return false;
}
