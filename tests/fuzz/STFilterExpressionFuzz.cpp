// Texts that users type into the data grid's filter row (ParseSTFilterExpression), for
// every operand kind under both pinned locales. The first byte picks the kind and the
// locale. A text either reads into an expression that holds together or ends in the
// parser's or the conversion's exception.
#include "tests/fuzz/FuzzSupport.h"

#include "grid/DBGridEhSTFilter.h"
#include "platform/rtl/FormatSettings.h"

namespace {

bool TakesOperandEh(TSTFilterOperatorEh Operator) { return Operator >= foEqual && Operator <= foNotIn; }

void CheckConditionEh(TSTFilterOperatorEh Operator, const Variant& Operand) {
    FuzzCheck(TakesOperandEh(Operator) != VarIsNull(Operand), "an operand that does not fit its operator");
}

}  // namespace

void FuzzOne(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return;
    static const TFormatSettings spanish = TFormatSettings::Create(u"es-ES");
    static const TFormatSettings english = TFormatSettings::Create(u"en-US");
    FormatSettings() = (data[0] & 8) ? spanish : english;
    TSTFilterExpressionEh expression;
    expression.ExpressionType = static_cast<TSTOperandTypeEh>(data[0] % 5);
    bool second = false;
    try {
        second = ParseSTFilterExpression(FuzzText(data + 1, size - 1), expression);
    } catch (const Exception&) {
        return;
    }
    FuzzCheck(expression.Relation == foNon || expression.Relation == foAND || expression.Relation == foOR,
              "a relation that is neither AND nor OR");
    FuzzCheck(second == (expression.Operator2 != foNon), "the answer does not tell of the second condition");
    FuzzCheck(expression.Operator2 == foNon || expression.Relation != foNon, "a second condition without relation");
    CheckConditionEh(expression.Operator1, expression.Operand1);
    CheckConditionEh(expression.Operator2, expression.Operand2);
}

std::vector<FuzzInput> FuzzSeeds() {
    auto seed = [](Byte kind, std::string_view text) {
        FuzzInput s = {kind};
        s.insert(s.end(), text.begin(), text.end());
        return s;
    };
    return {
        seed(botNumber, "> 5 AND < 10"),
        seed(botNumber | 8, "In (1,5, 2)"),
        seed(botString, "not in ('a', 'b') OR ~ New York"),
        seed(botString, "<> Null"),
        seed(botDateTime, ">= 01/02/2015 AND < NOW"),
        seed(botDateTime | 8, "!= null | <= 31/12/2020"),
        seed(botBoolean, "= true"),
    };
}
