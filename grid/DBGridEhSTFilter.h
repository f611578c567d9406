#pragma once
// Filter-row expressions: what a user types into a cell of the filter row («> 100», «In (1,2,3)»,
// «~ abc», «>= 01.01.2015 AND < NOW») read into at most two conditions joined by AND or OR.

#include "platform/db/DB.h"
#include "platform/rtl/ResStrings.h"
#include "platform/rtl/Variant.h"

enum TSTOperandTypeEh { botNon, botString, botNumber, botDateTime, botBoolean };
enum TSTFilterOperatorEh {
    foNon, foEqual, foNotEqual, foGreaterThan, foLessThan, foGreaterOrEqual, foLessOrEqual, foLike, foNotLike,
    foIn, foNotIn, foNull, foNotNull, foAND, foOR, foValue
};

struct TSTFilterExpressionEh {
    TSTOperandTypeEh ExpressionType = botNon;
    TSTFilterOperatorEh Operator1 = foNon;
    Variant Operand1;
    TSTFilterOperatorEh Relation = foNon;
    TSTFilterOperatorEh Operator2 = foNon;
    Variant Operand2;
};

// Both conditions and the relation to foNon, both operands Null; the type stays.
void ClearSTFilterExpression(TSTFilterExpressionEh& Expression);
// Reads Text into Expression, whose ExpressionType the caller sets first. Numbers and
// dates convert by FormatSettings(); "NOW" stays text to be evaluated when filtering.
// True when the text holds a second condition. Malformed text raises Exception with
// its message followed by the trimmed text; on an error Expression keeps what was read.
bool ParseSTFilterExpression(const String& Text, TSTFilterExpressionEh& Expression);
// The text that writes an operator back into a filter cell ("" for foNon and foValue).
String STFilterOperatorText(TSTFilterOperatorEh Operator);
// The kind of operand a column of that field type compares.
TSTOperandTypeEh STOperandTypeOfField(TFieldType FieldType);
// The keywords a localisation may add to NOT, AND, OR, IN and NULL.
extern const TResStringRec SNotSTFilterOperatorEh;
extern const TResStringRec SAndSTFilterOperatorEh;
extern const TResStringRec SOrSTFilterOperatorEh;
extern const TResStringRec SInSTFilterOperatorEh;
extern const TResStringRec SNullSTFilterOperatorEh;
