// The reader of filter-row texts: a small hand-written scanner over the trimmed text
// with one position, a list mode that decides whether "," separates values, and the
// two-condition grammar on top of it.
#include "grid/DBGridEhSTFilter.h"

#include "platform/rtl/DateTime.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Strings.h"

#include <optional>
#include <vector>

// Turns a text such as ">=5 AND <10" into two operator and operand pairs joined by a relation.
// ParseSTFilterExpression clears the result, then pulls tokens from the scanner;
// ReadSTFilterCondition takes as many as one condition needs, and the operands are converted to
// the field's type at the end, once the whole text has been accepted. Position and list mode live
// in the scanner, so the order of its calls decides how the same characters are read. Errors leave
// as exceptions whose message ends with the text. The resource strings here are translated
// keywords, accepted beside the English ones.
const TResStringRec SNotSTFilterOperatorEh = {65130, u"Not"};
const TResStringRec SAndSTFilterOperatorEh = {65131, u"AND"};
const TResStringRec SOrSTFilterOperatorEh = {65132, u"OR"};
const TResStringRec SInSTFilterOperatorEh = {65133, u"In"};
const TResStringRec SNullSTFilterOperatorEh = {65134, u"Null"};

namespace {

// What the scanner found at the position: nothing it can use, an operator, or a value.
struct TSTFilterTokenEh {
    // tkNone stands for the end of the text as well as for something unusable, such as a stray
    // ")"; AtEnd tells the two apart.
    enum TKind { tkNone, tkOperator, tkValue } Kind = tkNone;
    TSTFilterOperatorEh Operator = foNon;
    Variant Value;
};

// Characters that end a keyword besides the control characters.
bool IsSTFilterWordStop(Char C) {
    if (C < 32) return true;
    // Letters and digits are not in the set, so ANDY is one word and not the keyword AND, while
    // "AND(" ends the word after the D.
    for (Char stop : std::u16string_view(u" !\"&'()+,-.<=>|~"))
        if (C == stop) return true;
    return false;
}

bool SameKeywordEh(const String& Word, const Char* Keyword, const TResStringRec& Localised) {
    // Word must come in upper case, as WordAt delivers it. The translated keyword is raised to
    // upper case below to match, and an empty translation matches nothing.
    if (Word == Keyword) return true;
    const String local = UpperCase(LoadResString(&Localised));
    return !local.empty() && Word == local;
}

class TSTFilterScannerEh {
public:
    // Where the comma is the decimal separator, a number field starts with list mode off, so "1,5"
    // is one number. With other types or separators "1,5" is a list of two values.
    TSTFilterScannerEh(const String& Text, TSTOperandTypeEh OperandType)
        : FText(Text), FDefaultListMode(OperandType != botNumber || FormatSettings().DecimalSeparator != u',') {
        FListMode = FDefaultListMode;
    }

    [[noreturn]] void Fail(const Char* Message) const { throw Exception(String(Message) + FText); }

    bool AtEnd() {
        SkipBlanks();
        return FPos >= FText.size();
    }

    // Leaving a list goes back to the default mode, which may itself have the comma as a
    // separator.
    void SetListMode(bool InList) { FListMode = InList || FDefaultListMode; }

    // Consumes Expected after blanks, else raises Message.
    void Expect(Char Expected, const Char* Message) {
        SkipBlanks();
        if (FPos >= FText.size() || FText[FPos] != Expected) Fail(Message);
        ++FPos;
    }

    TSTFilterTokenEh Next() {
        SkipBlanks();
        TSTFilterTokenEh token;
        if (FPos >= FText.size()) return token;
        std::size_t after = FPos;
        if (auto op = OperatorAt(FPos, after)) {
            // The position stays in front of the NOT, so AtEnd is false afterwards and the parser
            // reports an error instead of taking it for the end.
            if (*op == foNon) return token;  // a NOT that negates nothing
            FPos = after;
            // The opening bracket is taken together with In; ReadSTFilterCondition asks for the
            // closing one after the values.
            if (*op == foIn || *op == foNotIn) Expect(u'(', u"'(' expected: ");
            token.Kind = TSTFilterTokenEh::tkOperator;
            token.Operator = *op;
            return token;
        }
        if (ReadValue(token.Value)) token.Kind = TSTFilterTokenEh::tkValue;
        return token;
    }

private:
    void SkipBlanks() {
        while (FPos < FText.size() && FText[FPos] == u' ') ++FPos;
    }

    std::size_t SkipBlanksFrom(std::size_t At) const {
        while (At < FText.size() && FText[At] == u' ') ++At;
        return At;
    }

    String WordAt(std::size_t At) const {
        // Looks ahead without moving FPos. A stop character at At gives an empty word, which
        // OperatorAt takes as no operator.
        std::size_t end = At;
        while (end < FText.size() && !IsSTFilterWordStop(FText[end])) ++end;
        return UpperCase(std::u16string_view(FText).substr(At, end - At));
    }

    // The operator that starts at At (After: just behind it), foNon for a NOT that is
    // followed by no LIKE, IN or NULL, nothing when At holds no operator.
    std::optional<TSTFilterOperatorEh> OperatorAt(std::size_t At, std::size_t& After, bool MayNegate = true) const {
        // At must lie inside the text; the callers check that before they ask.
        const Char c = FText[At];
        const Char n = At + 1 < FText.size() ? FText[At + 1] : 0;
        After = At + 1;
        switch (c) {
        case u'=': return foEqual;
        case u'~': return foLike;
        case u'&': return foAND;
        case u'|': return foOR;
        case u'<':
            // Two-character operators are tried first, or "<>" would be read as "<" with the value
            // ">". The comma expression moves After past both characters and returns the operator.
            if (n == u'>') return After = At + 2, foNotEqual;
            if (n == u'=') return After = At + 2, foLessOrEqual;
            return foLessThan;
        case u'>':
            if (n == u'=') return After = At + 2, foGreaterOrEqual;
            return foGreaterThan;
        case u'!':
            if (n == u'=') return After = At + 2, foNotEqual;
            // Reached after "!=" is ruled out, so "!" behaves like the word NOT. MayNegate is
            // false when already behind a NOT, so a double negation ends as foNon.
            return MayNegate ? NegatedOperatorAt(At + 1, After) : foNon;
        default: break;
        }
        const String word = WordAt(At);
        if (word.empty()) return std::nullopt;
        After = At + word.size();
        // After serves as start and as result here; the start is passed by value, so writing the
        // result does not disturb it.
        if (SameKeywordEh(word, u"NOT", SNotSTFilterOperatorEh)) return MayNegate ? NegatedOperatorAt(After, After) : foNon;
        if (SameKeywordEh(word, u"AND", SAndSTFilterOperatorEh)) return foAND;
        if (SameKeywordEh(word, u"OR", SOrSTFilterOperatorEh)) return foOR;
        if (word == u"LIKE") return foLike;
        if (SameKeywordEh(word, u"IN", SInSTFilterOperatorEh)) return foIn;
        if (SameKeywordEh(word, u"NULL", SNullSTFilterOperatorEh)) return foNull;
        return std::nullopt;
    }

    TSTFilterOperatorEh NegatedOperatorAt(std::size_t At, std::size_t& After) const {
        At = SkipBlanksFrom(At);
        if (At >= FText.size()) return foNon;
        std::size_t behind = At;
        // "!~" and "Not Like" both arrive here with the second operator at At, giving foNotLike.
        // An operator with no negated form, as in "Not =", gives foNon.
        const std::optional<TSTFilterOperatorEh> next = OperatorAt(At, behind, false);
        if (!next) return foNon;
        After = behind;
        switch (*next) {
        case foLike: return foNotLike;
        case foIn: return foNotIn;
        case foNull: return foNotNull;
        default: return foNon;
        }
    }

    bool OperatorStartsAt(std::size_t At) const {
        if (At >= FText.size()) return false;
        std::size_t after = At;
        const std::optional<TSTFilterOperatorEh> op = OperatorAt(At, after);
        // Relies on the enumeration keeping the operators from foEqual to foOR in one unbroken
        // run.
        return op && *op >= foEqual && *op <= foOR;
    }

    // Up to a "(" or ")", a list comma, or the blanks in front of an operator or keyword;
    // blanks in front of anything else belong to the value.
    String ReadUnquoted() {
        const std::size_t start = FPos;
        while (FPos < FText.size()) {
            const Char c = FText[FPos];
            if (c == u'(' || c == u')' || (FListMode && c == u',')) break;
            // Operators are looked for behind blanks alone, so "A=B" stays one value.
            if (c != u' ') {
                ++FPos;
                continue;
            }
            // In "New York AND ~B" the blank before York is kept and the one before AND ends the
            // value, giving "New York". A blank before ")" or a list comma has no operator behind
            // it and stays in the value.
            const std::size_t next = SkipBlanksFrom(FPos);
            if (OperatorStartsAt(next)) break;
            FPos = next;
        }
        return FText.substr(start, FPos - start);
    }

    String ReadQuoted() {
        // The next quote closes the value; there is no way to write a quote inside one. Blanks,
        // commas and keywords between the quotes are plain text.
        const std::size_t close = FText.find(u'\'', FPos + 1);
        if (close == String::npos) Fail(u"Quote is absent: ");
        String value = FText.substr(FPos + 1, close - FPos - 1);
        FPos = close + 1;
        return value;
    }

    // One value or, in list mode, values parted by commas; false when none is there.
    // Behind a comma the next value begins at once: a blank there is part of it, and
    // a quote behind that blank is text.
    bool ReadValue(Variant& Value) {
        std::vector<Variant> values;
        bool quoted = false;
        for (;;) {
            // Set anew for each item, so after a single value it tells whether that one was
            // quoted.
            quoted = FPos < FText.size() && FText[FPos] == u'\'';
            values.emplace_back(quoted ? ReadQuoted() : ReadUnquoted());
            if (!FListMode || FPos >= FText.size() || FText[FPos] != u',') break;
            ++FPos;
        }
        // More than one item makes an array, which ReadSTFilterCondition recognises as a list.
        // Empty items count too: "a,,b" gives three.
        if (values.size() > 1) {
            Value = VarArrayOf(values);
            return true;
        }
        Value = values[0];
        // A quoted empty text is a real value, while reading nothing unquoted means that no value
        // stands here, as directly before ")".
        return quoted || !values[0].AsString().empty();
    }

    String FText;
    // Index of the next unread character. It moves forward only; the methods that look ahead work
    // on their own At.
    std::size_t FPos = 0;
    bool FDefaultListMode;
    bool FListMode = true;
};

bool IsListOperatorEh(TSTFilterOperatorEh Operator) { return Operator == foIn || Operator == foNotIn; }

// One condition after its first token was read: the operator and the operand.
void ReadSTFilterCondition(TSTFilterScannerEh& Scanner, const TSTFilterTokenEh& First, TSTOperandTypeEh Type,
                           TSTFilterOperatorEh& Operator, Variant& Operand) {
    if (First.Kind == TSTFilterTokenEh::tkValue) {
        // A bare value gets its operator from its shape and type: "a,b" becomes In, a single text
        // becomes Like, and a single number or date becomes Equal.
        Operator = VarIsArray(First.Value) ? foIn : Type == botString ? foLike : foEqual;
        Operand = First.Value;
        return;
    }
    Operator = First.Operator;
    const bool list = IsListOperatorEh(Operator);
    // Has to happen before the operand is read. With a decimal comma, "In (1,5)" would otherwise
    // yield one number instead of 1 and 5.
    if (list) Scanner.SetListMode(true);
    const TSTFilterTokenEh operand = Scanner.Next();
    if (operand.Kind == TSTFilterTokenEh::tkOperator && operand.Operator == foNull) {
        // Null is written behind a comparison: "=Null" turns into foNull and "<>Null" into
        // foNotNull. The operator then says everything and the operand stays Null.
        if (Operator == foEqual)
            Operator = foNull;
        else if (Operator == foNotEqual)
            Operator = foNotNull;
        else
            Scanner.Fail(u"Unexpected expression before Null: ");
        Operand = Null();
    } else if (operand.Kind == TSTFilterTokenEh::tkValue) {
        Operand = operand.Value;
    } else {
        Scanner.Fail(u"Unexpected expression after operator: ");
    }
    if (list) {
        // The bracket is taken first and the default mode comes back after it, so a second
        // condition is read by the usual comma rule. "In (5)" keeps foIn with a plain value, not
        // an array.
        Scanner.Expect(u')', u"')' expected: ");
        Scanner.SetListMode(false);
    }
}

Variant ConvertSTFilterValue(const Variant& Value, TSTOperandTypeEh Type) {
    const String text = Value.AsString();
    // Numbers and dates are read with the user's format settings, and a text that does not convert
    // raises an exception.
    if (Type == botNumber) return Variant(Double(StrToFloat(text, FormatSettings())));
    // NOW in either case stays a text instead of being fixed to the moment of parsing. String and
    // boolean operands stay texts as well.
    if (Type == botDateTime && !SameText(text, u"NOW")) return VarFromDateTime(StrToDateTime(text, FormatSettings()));
    return Value;
}

void ConvertSTFilterOperand(TSTFilterOperatorEh Operator, Variant& Operand, TSTOperandTypeEh Type) {
    // Operators outside this run take no operand. That covers foNull and foNotNull as well as the
    // foNon of a missing second condition, so the parser can pass both conditions through here.
    if (Operator < foEqual || Operator > foNotIn) {
        Operand = Null();
        return;
    }
    if (!VarIsArray(Operand)) {
        Operand = ConvertSTFilterValue(Operand, Type);
        return;
    }
    std::vector<Variant> items;
    // The array's own bounds are used, and the converted items go into a new array in the same
    // order.
    for (Integer i = VarArrayLowBound(Operand, 1); i <= VarArrayHighBound(Operand, 1); ++i)
        items.push_back(ConvertSTFilterValue(Operand[i], Type));
    Operand = VarArrayOf(items);
}

}  // namespace

void ClearSTFilterExpression(TSTFilterExpressionEh& Expression) {
    // ExpressionType is left alone, since the parser reads it right after clearing.
    Expression.Operator1 = foNon;
    Expression.Operand1 = Null();
    Expression.Relation = foNon;
    Expression.Operator2 = foNon;
    Expression.Operand2 = Null();
}

bool ParseSTFilterExpression(const String& Text, TSTFilterExpressionEh& Expression) {
    // Clearing comes first, so a blank text leaves an empty expression and no remains of the
    // previous filter.
    ClearSTFilterExpression(Expression);
    const TSTOperandTypeEh type = Expression.ExpressionType;
    TSTFilterScannerEh scanner(Trim(Text), type);
    // False means that no second condition was read, not that parsing failed; failures raise.
    if (scanner.AtEnd()) return false;

    const TSTFilterTokenEh first = scanner.Next();
    if (first.Kind == TSTFilterTokenEh::tkNone) scanner.Fail(u"Error in expression: ");
    ReadSTFilterCondition(scanner, first, type, Expression.Operator1, Expression.Operand1);

    bool second = false;
    const TSTFilterTokenEh relation = scanner.Next();
    if (relation.Kind == TSTFilterTokenEh::tkOperator && (relation.Operator == foAND || relation.Operator == foOR)) {
        // For a number field, ">=5 AND <10" gives foGreaterOrEqual with 5, foAND, then foLessThan
        // with 10, and the answer is true. A text ending right after AND is accepted: the relation
        // is kept, the second operator stays foNon and the answer is false.
        Expression.Relation = relation.Operator;
        const TSTFilterTokenEh next = scanner.Next();
        if (next.Kind != TSTFilterTokenEh::tkNone) {
            ReadSTFilterCondition(scanner, next, type, Expression.Operator2, Expression.Operand2);
            second = true;
        }
        // Nothing may follow the second condition either: a third one would be lost.
        if (!scanner.AtEnd()) scanner.Fail(u"Incorrect expression: ");
    } else if (relation.Kind == TSTFilterTokenEh::tkOperator) {
        scanner.Fail(u"Unexpected AND or OR: ");
    } else if (relation.Kind == TSTFilterTokenEh::tkValue || !scanner.AtEnd()) {
        scanner.Fail(u"Incorrect expression: ");
    }

    // Conversion waits until the grammar has accepted the text, so a misplaced word is reported
    // before a badly written number.
    ConvertSTFilterOperand(Expression.Operator1, Expression.Operand1, type);
    ConvertSTFilterOperand(Expression.Operator2, Expression.Operand2, type);
    return second;
}

String STFilterOperatorText(TSTFilterOperatorEh Operator) {
    // The signs and words read back through OperatorAt: "!In" is seen as "!" followed by In. Both
    // Null operators give the bare keyword, without the "=" or "<>" that tells them apart when
    // parsed.
    switch (Operator) {
    case foEqual: return u"=";
    case foNotEqual: return u"<>";
    case foGreaterThan: return u">";
    case foLessThan: return u"<";
    case foGreaterOrEqual: return u">=";
    case foLessOrEqual: return u"<=";
    case foLike: return u"~";
    case foNotLike: return u"!~";
    case foIn: return u"In";
    case foNotIn: return u"!In";
    case foNull:
    case foNotNull: return u"Null";
    case foAND: return u"AND";
    case foOR: return u"OR";
    default: return String();
    }
}

TSTOperandTypeEh STOperandTypeOfField(TFieldType FieldType) {
    // The result decides how operands are converted and whether a bare value means Like, which is
    // for botString alone.
    switch (FieldType) {
    case ftString: case ftMemo: case ftFmtMemo: case ftFixedChar: case ftWideString: case ftGuid:
    case ftFixedWideChar: case ftWideMemo: case ftOraInterval:
        return botString;
    case ftSmallint: case ftInteger: case ftWord: case ftFloat: case ftCurrency: case ftBCD: case ftAutoInc:
    case ftLargeint: case ftFMTBcd: case ftLongWord: case ftShortint: case ftByte: case ftExtended:
        return botNumber;
    case ftDate: case ftTime: case ftDateTime: case ftTimeStamp:
        return botDateTime;
    case ftBoolean:
        return botBoolean;
    default:
        // Field types not listed get botNon: their operands stay texts and a bare single value
        // means Equal.
        return botNon;
    }
}
