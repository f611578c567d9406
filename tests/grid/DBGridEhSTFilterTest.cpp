// Filter-row texts read into expressions: operators, operands and their conversion
// under both pinned locales, the errors with the text they quote, and the field-type
// and operator-text tables the column filters use.
#include "grid/DBGridEhSTFilter.h"

#include "platform/rtl/DateTime.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Strings.h"

#include <gtest/gtest.h>

namespace {

// Operands as text: 'text', numbers in invariant form, dates as yyyy-mm-dd, [a;b] arrays.
std::string DescribeOperand(const Variant& Value) {
    // Null is tested first and spelled without quotes, so the value Null stays distinct from the
    // text 'Null', which would come out quoted.
    if (VarIsNull(Value)) return "Null";
    if (VarIsArray(Value)) {
        std::string out = "[";
        // The bounds come from the array itself, and each element goes back through this function.
        // Numbers in a list therefore stay bare, as in [1;2;3], while texts keep their quotes, as
        // in ['a';'b'].
        for (Integer i = VarArrayLowBound(Value, 1); i <= VarArrayHighBound(Value, 1); ++i)
            out += (i > VarArrayLowBound(Value, 1) ? ";" : "") + DescribeOperand(Value[i]);
        return out + "]";
    }
    // The quotes go around the text as it is, with no escaping: an element holding a space and
    // then 'b' in quotes comes out as ' 'b'', which one row of the table below relies on.
    if (VarIsStr(Value)) return "'" + StringToUtf8(Value.AsString()) + "'";
    // A date Variant also holds a floating-point value, so it must be caught before the numeric
    // line; otherwise it would print as a day count.
    if (Value.VType() == varDate)
        return StringToUtf8(FormatDateTime(u"yyyy-mm-dd", Value.AsDateTime(), TFormatSettings::Invariant()));
    // What is left is read as a number. Invariant settings keep the decimal point even while a
    // test has es-ES in force, so 2,5 typed there is still expected as 2.5.
    return StringToUtf8(FloatToStr(Value.AsDouble(), TFormatSettings::Invariant()));
}

// Swaps the process's current format settings for those of a named locale and puts the old ones
// back at the end of the scope, also when a fatal assertion returns early or an exception passes
// through.
class ScopedLocaleEh {
public:
    // The initialiser copies the current settings before the body overwrites them; saving them
    // after the assignment would save the new locale.
    explicit ScopedLocaleEh(const String& Name) : saved_(FormatSettings()) {
        FormatSettings() = TFormatSettings::Create(Name);
    }
    ~ScopedLocaleEh() { FormatSettings() = saved_; }

private:
    // Held by value: a reference to FormatSettings() would change together with the settings it is
    // meant to preserve.
    TFormatSettings saved_;
};

// One text with the whole result expected from it. Operands are written in the spelling of
// DescribeOperand, and a side that was not read is foNon with "Null". The answer is the parser's
// return value, true in the rows where a second condition was read in full: "> 5 AND" has the
// relation foAND but still expects false.
struct ParseCase {
    const char* text;
    TSTOperandTypeEh type;
    const char* locale;
    TSTFilterOperatorEh op1;
    const char* operand1;
    TSTFilterOperatorEh relation;
    TSTFilterOperatorEh op2;
    const char* operand2;
    bool answer;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ParseCase. Without it a failing row would be shown as raw bytes.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << "«" << c.text << "» " << c.locale; }

class ParseSTFilterExpressionTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseSTFilterExpressionTest, ReadsOperatorsAndOperands) {
    const ParseCase& c = GetParam();
    // The locale has to be in force before the parser runs, since it decides what a comma means in
    // a number.
    ScopedLocaleEh locale(Utf8ToString(c.locale));
    TSTFilterExpressionEh e;
    e.ExpressionType = c.type;
    const bool answer = ParseSTFilterExpression(Utf8ToString(c.text), e);
    // The type is an input that steers the conversion: "12" is a number only because the caller
    // asked for botNumber. The parser must hand it back unchanged.
    EXPECT_EQ(e.ExpressionType, c.type) << "the caller's operand type stays";
    EXPECT_EQ(e.Operator1, c.op1);
    EXPECT_EQ(DescribeOperand(e.Operand1), c.operand1);
    EXPECT_EQ(e.Relation, c.relation);
    EXPECT_EQ(e.Operator2, c.op2);
    EXPECT_EQ(DescribeOperand(e.Operand2), c.operand2);
    EXPECT_EQ(answer, c.answer);
}

// Without an operator, text is read as foLike and a number as foEqual. A bare comma depends on the
// locale: "1,5" is the single number 1.5 under es-ES, while "1,2,3" under en-US becomes a foIn
// list. Inside In (...) the comma separates under both, so "In (1,5)" gives [1;5] even in es-ES. A
// list of one, "In (3)", yields the plain value 3, not an array. Relation words count only as
// whole words, which is why "Android" and "New York" stay single operands.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseSTFilterExpressionTest,
    ::testing::Values(
        ParseCase{"", botString, "en-US", foNon, "Null", foNon, foNon, "Null", false},
        ParseCase{"   ", botNumber, "en-US", foNon, "Null", foNon, foNon, "Null", false},
        ParseCase{"abc", botString, "en-US", foLike, "'abc'", foNon, foNon, "Null", false},
        ParseCase{"New York", botString, "en-US", foLike, "'New York'", foNon, foNon, "Null", false},
        ParseCase{"Android", botString, "en-US", foLike, "'Android'", foNon, foNon, "Null", false},
        ParseCase{"12", botNumber, "en-US", foEqual, "12", foNon, foNon, "Null", false},
        ParseCase{"1,2,3", botNumber, "en-US", foIn, "[1;2;3]", foNon, foNon, "Null", false},
        ParseCase{"1,5", botNumber, "es-ES", foEqual, "1.5", foNon, foNon, "Null", false},
        ParseCase{"a,b", botString, "es-ES", foIn, "['a';'b']", foNon, foNon, "Null", false},
        ParseCase{"> 100", botNumber, "en-US", foGreaterThan, "100", foNon, foNon, "Null", false},
        ParseCase{"<= 2.5", botNumber, "en-US", foLessOrEqual, "2.5", foNon, foNon, "Null", false},
        ParseCase{"<= 2,5", botNumber, "es-ES", foLessOrEqual, "2.5", foNon, foNon, "Null", false},
        ParseCase{">=7", botNumber, "en-US", foGreaterOrEqual, "7", foNon, foNon, "Null", false},
        ParseCase{"<>7", botNumber, "en-US", foNotEqual, "7", foNon, foNon, "Null", false},
        ParseCase{"~ abc", botString, "en-US", foLike, "'abc'", foNon, foNon, "Null", false},
        ParseCase{"= 'a b'", botString, "en-US", foEqual, "'a b'", foNon, foNon, "Null", false},
        ParseCase{"= ''", botString, "en-US", foEqual, "''", foNon, foNon, "Null", false},
        ParseCase{"= Null", botString, "en-US", foNull, "Null", foNon, foNon, "Null", false},
        ParseCase{"<> null", botNumber, "en-US", foNotNull, "Null", foNon, foNon, "Null", false},
        ParseCase{"!= NULL", botDateTime, "en-US", foNotNull, "Null", foNon, foNon, "Null", false},
        ParseCase{"!~ x", botString, "en-US", foNotLike, "'x'", foNon, foNon, "Null", false},
        ParseCase{"not like x", botString, "en-US", foNotLike, "'x'", foNon, foNon, "Null", false},
        ParseCase{"NOT LIKE x", botString, "en-US", foNotLike, "'x'", foNon, foNon, "Null", false},
        ParseCase{"!In (a,b)", botString, "en-US", foNotIn, "['a';'b']", foNon, foNon, "Null", false},
        ParseCase{"not in (a,b)", botString, "en-US", foNotIn, "['a';'b']", foNon, foNon, "Null", false},
        ParseCase{"In (1, 2)", botNumber, "en-US", foIn, "[1;2]", foNon, foNon, "Null", false},
        ParseCase{"In (1,5)", botNumber, "es-ES", foIn, "[1;5]", foNon, foNon, "Null", false},
        ParseCase{"In (3)", botNumber, "es-ES", foIn, "3", foNon, foNon, "Null", false},
        ParseCase{"In ('a', 'b')", botString, "en-US", foIn, "['a';' 'b'']", foNon, foNon, "Null", false},
        ParseCase{"In ('a','b')", botString, "en-US", foIn, "['a';'b']", foNon, foNon, "Null", false},
        ParseCase{"> 5 AND < 10", botNumber, "en-US", foGreaterThan, "5", foAND, foLessThan, "10", true},
        ParseCase{"> 5 & < 10", botNumber, "en-US", foGreaterThan, "5", foAND, foLessThan, "10", true},
        ParseCase{"a OR b", botString, "en-US", foLike, "'a'", foOR, foLike, "'b'", true},
        ParseCase{"1 | In (2,3)", botNumber, "en-US", foEqual, "1", foOR, foIn, "[2;3]", true},
        ParseCase{"= Null or > 3", botNumber, "en-US", foNull, "Null", foOR, foGreaterThan, "3", true},
        ParseCase{"> 5 AND", botNumber, "en-US", foGreaterThan, "5", foAND, foNon, "Null", false},
        ParseCase{">= 01/02/2015 AND < NOW", botDateTime, "en-US", foGreaterOrEqual, "2015-01-02", foAND,
                  foLessThan, "'NOW'", true},
        ParseCase{">= 01/02/2015 AND < now", botDateTime, "es-ES", foGreaterOrEqual, "2015-02-01", foAND,
                  foLessThan, "'now'", true},
        ParseCase{"= true", botBoolean, "en-US", foEqual, "'true'", foNon, foNon, "Null", false}));

// The message is compared in full, so each row fixes both the wording and the quoted text. The row
// "  =  " shows that the text is quoted without its outer spaces.
struct ErrorCase {
    const char* text;
    TSTOperandTypeEh type;
    const char* message;
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << "«" << c.text << "»"; }

class ParseSTFilterErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ParseSTFilterErrorTest, RaisesTheMessageFollowedByTheText) {
    const ErrorCase& c = GetParam();
    ScopedLocaleEh locale(u"en-US");
    TSTFilterExpressionEh e;
    e.ExpressionType = c.type;
    // The narrower EConvertError handler has to stand before the one for Exception; in the other
    // order a conversion failure would be compared as if it were the parser's message.
    try {
        ParseSTFilterExpression(Utf8ToString(c.text), e);
        // FAIL records the failure and returns from the test, so it does not end up in the
        // handlers below.
        FAIL() << "no error";
    } catch (const EConvertError&) {
        FAIL() << "a conversion error instead of the parser's message";
    } catch (const Exception& ex) {
        EXPECT_EQ(StringToUtf8(ex.Message()), c.message);
    }
}

// The rows separate errors that look alike. Null needs an operator in front, and "> Null" fails
// because only equality and inequality accept it. "a = b" has a second operator with no AND or OR
// between the conditions, whereas a third condition after a complete pair is an incorrect
// expression.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseSTFilterErrorTest,
    ::testing::Values(ErrorCase{"'a b", botString, "Quote is absent: 'a b"},
                      ErrorCase{"In 1,2", botNumber, "'(' expected: In 1,2"},
                      ErrorCase{"not in x", botString, "'(' expected: not in x"},
                      ErrorCase{"In (1,2", botNumber, "')' expected: In (1,2"},
                      ErrorCase{"(1)", botNumber, "Error in expression: (1)"},
                      ErrorCase{"Not abc", botString, "Error in expression: Not abc"},
                      ErrorCase{"> Null", botNumber, "Unexpected expression before Null: > Null"},
                      ErrorCase{"Null", botString, "Unexpected expression after operator: Null"},
                      ErrorCase{"Not Null", botString, "Unexpected expression after operator: Not Null"},
                      ErrorCase{"> < 3", botNumber, "Unexpected expression after operator: > < 3"},
                      ErrorCase{"  =  ", botString, "Unexpected expression after operator: ="},
                      ErrorCase{"= 5 (", botNumber, "Incorrect expression: = 5 ("},
                      ErrorCase{"'a' b", botString, "Incorrect expression: 'a' b"},
                      ErrorCase{"> 5 AND < 10 OR > 20", botNumber, "Incorrect expression: > 5 AND < 10 OR > 20"},
                      ErrorCase{"> 5 AND (", botNumber, "Incorrect expression: > 5 AND ("},
                      ErrorCase{"a = b", botString, "Unexpected AND or OR: a = b"},
                      ErrorCase{"> 1 > 2", botNumber, "Unexpected AND or OR: > 1 > 2"}));

TEST(ParseSTFilterExpression, UnconvertibleOperandsRaiseTheConversionError) {
    ScopedLocaleEh locale(u"en-US");
    // XOR is no relation word, so it ends up in an operand that is no number; the second text has
    // an empty list element, and the third a word that is no date. The pairs hold pointers, so
    // texts of different lengths share one type.
    for (auto [text, type] : {std::pair{u"> 5 XOR 3", botNumber}, std::pair{u"In (1,,2)", botNumber}, std::pair{u"< yesterday", botDateTime}}) {
        TSTFilterExpressionEh e;
        e.ExpressionType = type;
        EXPECT_THROW(ParseSTFilterExpression(text, e), EConvertError) << StringToUtf8(text);
    }
}

TEST(ParseSTFilterExpression, AnErrorLeavesWhatWasReadAndClearsTheRest) {
    ScopedLocaleEh locale(u"en-US");
    TSTFilterExpressionEh e;
    e.ExpressionType = botNumber;
    // Stale values are planted in the second condition so that the test can tell a cleared field
    // from one that was never touched.
    e.Operator2 = foLike;
    e.Operand2 = u"left over";
    // Reading goes left to right: 5 and its operator, then OR, then the second operator are stored
    // before Null after > raises the error. Operand2 was never reached, so it must be Null and not
    // the planted text.
    EXPECT_THROW(ParseSTFilterExpression(u"> 5 OR > Null", e), Exception);
    EXPECT_EQ(e.Operator1, foGreaterThan);
    EXPECT_EQ(e.Relation, foOR);
    EXPECT_EQ(e.Operator2, foGreaterThan);
    EXPECT_TRUE(VarIsNull(e.Operand2)) << "the earlier operand is gone";
}

TEST(ParseSTFilterExpression, LocalisedKeywordsAreReadBesideTheBuiltInOnes) {
    ScopedLocaleEh locale(u"es-ES");
    // The translations are given as Y and Nulo but typed as y and nulo, so the match must ignore
    // case.
    SetResStringTranslation(SAndSTFilterOperatorEh.Identifier, u"Y");
    SetResStringTranslation(SNullSTFilterOperatorEh.Identifier, u"Nulo");
    // An empty translation is the edge case: it must neither match anything nor displace the
    // built-in OR, which the second parse checks.
    SetResStringTranslation(SOrSTFilterOperatorEh.Identifier, u"");
    TSTFilterExpressionEh e;
    e.ExpressionType = botString;
    const bool second = ParseSTFilterExpression(u"<> nulo y a", e);
    TSTFilterExpressionEh builtIn;
    builtIn.ExpressionType = botString;
    ParseSTFilterExpression(u"a OR b", builtIn);
    // The translations are not tied to this scope, so they are dropped once both texts are read
    // and before the checks, and later tests see the built-in words alone.
    ClearResStringTranslations();
    EXPECT_TRUE(second);
    EXPECT_EQ(e.Operator1, foNotNull);
    EXPECT_EQ(e.Relation, foAND);
    EXPECT_EQ(DescribeOperand(e.Operand2), "'a'");
    EXPECT_EQ(builtIn.Relation, foOR) << "an empty translation takes nothing away";
}

TEST(ClearSTFilterExpression, KeepsTheOperandType) {
    // Each field starts with a value other than its cleared one, so a field the function forgot
    // would show.
    TSTFilterExpressionEh e{botDateTime, foLike, Variant(u"x"), foOR, foIn, Variant(1.0)};
    ClearSTFilterExpression(e);
    EXPECT_EQ(e.ExpressionType, botDateTime);
    EXPECT_EQ(e.Operator1, foNon);
    EXPECT_EQ(e.Relation, foNon);
    EXPECT_EQ(e.Operator2, foNon);
    EXPECT_TRUE(VarIsNull(e.Operand1));
    EXPECT_TRUE(VarIsNull(e.Operand2));
}

TEST(STFilterTables, OperandKindsByFieldType) {
    // The rows include near neighbours that differ: ftExtended is a number but ftSingle has no
    // operand kind, and ftTimeStamp is a date while ftTimeStampOffset and ftOraTimeStamp are not.
    const std::pair<TFieldType, TSTOperandTypeEh> rows[] = {
        {ftString, botString},     {ftWideMemo, botString},     {ftOraInterval, botString},
        {ftGuid, botString},       {ftInteger, botNumber},      {ftFMTBcd, botNumber},
        {ftExtended, botNumber},   {ftLargeint, botNumber},     {ftDate, botDateTime},
        {ftTimeStamp, botDateTime}, {ftBoolean, botBoolean},    {ftSingle, botNon},
        {ftOraTimeStamp, botNon},  {ftTimeStampOffset, botNon}, {ftBlob, botNon},
        {ftBytes, botNon},         {ftUnknown, botNon}};
    for (auto [fieldType, kind] : rows) EXPECT_EQ(STOperandTypeOfField(fieldType), kind) << Integer(fieldType);
}

TEST(STFilterTables, OperatorTextsReadBackAsTheirOperator) {
    ScopedLocaleEh locale(u"en-US");
    // A round trip: the operator's text with an operand after it must parse to the same operator.
    // String operands are used because x needs no conversion.
    for (TSTFilterOperatorEh op : {foEqual, foNotEqual, foGreaterThan, foLessThan, foGreaterOrEqual, foLessOrEqual,
                                   foLike, foNotLike}) {
        TSTFilterExpressionEh e;
        e.ExpressionType = botString;
        ParseSTFilterExpression(STFilterOperatorText(op) + u" x", e);
        EXPECT_EQ(e.Operator1, op) << StringToUtf8(STFilterOperatorText(op));
    }
    // The list operators are tried apart because the parser demands a bracket after them; " x"
    // would raise "'(' expected".
    for (TSTFilterOperatorEh op : {foIn, foNotIn}) {
        TSTFilterExpressionEh e;
        e.ExpressionType = botString;
        ParseSTFilterExpression(STFilterOperatorText(op) + u" (x,y)", e);
        EXPECT_EQ(e.Operator1, op) << StringToUtf8(STFilterOperatorText(op));
    }
    // Both null operators share the text Null, which the parser refuses on its own, so these texts
    // are compared directly instead of being read back.
    EXPECT_EQ(STFilterOperatorText(foNull), u"Null");
    EXPECT_EQ(STFilterOperatorText(foNotNull), u"Null");
    EXPECT_EQ(STFilterOperatorText(foAND), u"AND");
    EXPECT_EQ(STFilterOperatorText(foOR), u"OR");
    EXPECT_EQ(STFilterOperatorText(foNon), u"");
    EXPECT_EQ(STFilterOperatorText(foValue), u"");
}

}  // namespace
