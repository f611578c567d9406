// Stored-procedure calls: the parameter list built from the server's description rows and the
// anonymous block that calls the procedure.
#include "dataaccess/oracle/OraClasses.h"

#include "platform/rtl/CodePage.h"

#include <gtest/gtest.h>

namespace {

// The cast relies on the command creating its parameters as TOraParamDesc. The pointer is returned
// for chaining a value onto it, and the tests do not free it. Without such a call the parameter
// has no value, which matters for arguments with a default.
TOraParamDesc* AddArgument(TOCICommand& c, const String& name, Word type, TParamDirection direction, bool hasDefault = false) {
    auto* p = static_cast<TOraParamDesc*>(c.AddParam());
    p->SetName(name);
    p->SetDataType(type);
    p->SetParamType(direction);
    p->SetHasDefault(hasDefault);
    return p;
}

// One description row. As the expectations below show, mode 0 is input, 1 output and 2 both;
// position 0 is a function's result; a row at level 1 describes the element of the table argument
// before it.
TProcArgumentRow Row(Word overload, Word position, Word level, const char16_t* name, Word type, Byte mode = 0,
                     Byte hasDefault = 0, Integer length = 0, SmallInt precision = 0, SmallInt scale = 0) {
    TProcArgumentRow r;
    r.Overload = overload;
    r.Position = position;
    r.Level = level;
    r.Name = name;
    r.DataType = type;
    r.Mode = mode;
    r.Default = hasDefault;
    r.Length = length;
    r.Precision = precision;
    r.Scale = scale;
    return r;
}

}  // namespace

TEST(OraProcCall, WithoutArguments) {
    TOCICommand c;
    // With the first flag false the block is built from the parameters already in the command, so
    // no session is needed. A call without arguments gets no parentheses.
    EXPECT_EQ(c.CreateProcCall(u"scott.refresh", false, false), u"begin\r  scott.refresh;\rend;");
    // The block is not just returned but also becomes the command's statement.
    EXPECT_EQ(c.SQL(), u"begin\r  scott.refresh;\rend;");
}

TEST(OraProcCall, PositionalArguments) {
    TOCICommand c;
    AddArgument(c, u"A", dcInt32, pdInput)->SetItemAsInteger(1, 1);
    // B has no value but no default either, so it stays in the call.
    AddArgument(c, u"B", dcAnsiString, pdOutput);
    EXPECT_EQ(c.CreateProcCall(u"p", false, false), u"begin\r  p(:A, :B);\rend;");
}

// Arguments left out before a given one force named notation.
TEST(OraProcCall, NamedNotationWhenEarlierArgumentsAreLeftOut) {
    TOCICommand c;
    // A and B have a default and no value, so both are dropped. Passed by position, :C would then
    // land in A.
    AddArgument(c, u"A", dcInt32, pdInput, true);
    AddArgument(c, u"B", dcInt32, pdInput, true);
    AddArgument(c, u"C", dcInt32, pdInput)->SetItemAsInteger(1, 3);
    EXPECT_EQ(c.CreateProcCall(u"p", false, false), u"begin\r  p(C => :C);\rend;");
}

TEST(OraProcCall, BooleanArgumentsGoThroughLocalVariables) {
    TOCICommand c;
    AddArgument(c, u"FLAG", dcBoolean, pdInput)->SetItemAsBoolean(1, true);
    AddArgument(c, u"DONE", dcBoolean, pdOutput);
    // The binds travel as integers. An input is converted in the declaration, before the call; an
    // output is declared bare and copied to its bind after the call, once the procedure has filled
    // it.
    EXPECT_EQ(c.CreateProcCall(u"p", false, false),
              u"declare\r"
              u"  v_FLAG boolean := sys.DIUTIL.INT_TO_BOOL(:FLAG);\r"
              u"  v_DONE boolean;\r"
              u"begin\r  p(v_FLAG, v_DONE);\r"
              u"  :DONE := sys.DIUTIL.BOOL_TO_INT(v_DONE);\r"
              u"end;");
}

TEST(OraProcCall, FunctionResultFirst) {
    TOCICommand c;
    TOraParamDesc* result = AddArgument(c, u"RESULT", dcInt32, pdResult);
    AddArgument(c, u"X", dcInt32, pdInput)->SetItemAsInteger(1, 2);
    EXPECT_EQ(c.CreateProcCall(u"f", false, false), u"begin\r  :RESULT := f(:X);\rend;");
    // Building rewrites the direction from result to plain output, so from here on only the flag
    // marks this parameter as the function's result.
    EXPECT_EQ(result->GetParamType(), pdOutput);
    EXPECT_TRUE(result->GetIsResult());
    // Built again, the flag keeps it the result.
    EXPECT_EQ(c.CreateProcCall(u"f", false, false), u"begin\r  :RESULT := f(:X);\rend;");
}

TEST(OraProcCall, ResultKeptAsResultParameterOnRequest) {
    TOCICommand c;
    // Must be set before the block is built, because building is what rewrites the direction.
    c.SetProp(prUseResultParams, true);
    TOraParamDesc* result = AddArgument(c, u"RESULT", dcInt32, pdResult);
    c.CreateProcCall(u"f", false, false);
    EXPECT_EQ(result->GetParamType(), pdResult);
}

TEST(OraProcCall, OverloadSuffixIsCutFromTheName) {
    TOCICommand c;
    // Only a numeric suffix counts as an overload number: ":2" is cut, while ":x" stays part of
    // the name.
    EXPECT_EQ(c.CreateProcCall(u"pkg.p:2", false, false), u"begin\r  pkg.p;\rend;");
    EXPECT_EQ(c.CreateProcCall(u"pkg.p:x", false, false), u"begin\r  pkg.p:x;\rend;");
}

TEST(OraProcCall, ParametersFromDescriptionRows) {
    // Overload 2 has eight rows but yields seven parameters, since the level 1 row only gives IDS
    // its element type. Numbers become dcInt32 or dcFloat by precision and scale: 5,0 fits an
    // integer, while 12,0 is too wide for 32 bits and 10,2 has decimals. Character types keep
    // their length as size; numbers drop their 22 to 0.
    const std::vector<TProcArgumentRow> rows = {
        Row(1, 1, 0, u"A", 2, 0, 0, 22, 5, 0),
        Row(2, 0, 0, u"", 1, 1, 0, 30),
        Row(2, 1, 0, u"NAME", 96, 0, 1, 10),
        Row(2, 2, 0, u"IDS", 251, 2),
        Row(2, 1, 1, u"", 2, 2, 0, 22, 0, 0),
        Row(2, 3, 0, u"WHEN", 12, 1),
        Row(2, 4, 0, u"OK", 252, 2),
        Row(2, 5, 0, u"BIG", 2, 0, 0, 22, 12, 0),
        Row(2, 6, 0, u"AMOUNT", 2, 0, 0, 22, 10, 2),
    };
    TOCICommand c;
    c.LoadProcParams(rows, 2);
    struct Expect {
        const char16_t* name;
        TParamDirection direction;
        Word type;
        Integer size;
        bool table, hasDefault;
    } expected[] = {
        {u"RESULT", pdResult, dcAnsiString, 30, false, false},
        {u"NAME", pdInput, dcFixedChar, 10, false, true},
        {u"IDS", pdInputOutput, dcFloat, 0, true, false},
        {u"WHEN", pdOutput, dcDateTime, 0, false, false},
        {u"OK", pdInputOutput, dcBoolean, 0, false, false},
        {u"BIG", pdInput, dcFloat, 0, false, false},
        {u"AMOUNT", pdInput, dcFloat, 0, false, false},
    };
    // Stops the test on a mismatch, because the loop indexes expected by the command's own count
    // and would run past its end.
    ASSERT_EQ(c.GetParamCount(), Integer(std::size(expected)));
    for (Integer k = 0; k < c.GetParamCount(); ++k) {
        const Expect& e = expected[k];
        TOraParamDesc* p = c.GetParam(k);
        SCOPED_TRACE(StringToUtf8(e.name));
        EXPECT_EQ(p->GetName(), String(e.name));
        EXPECT_EQ(p->GetParamType(), e.direction);
        EXPECT_EQ(p->GetDataType(), e.type);
        EXPECT_EQ(p->GetSize(), e.size);
        EXPECT_EQ(p->GetTable(), e.table);
        EXPECT_EQ(p->GetHasDefault(), e.hasDefault);
    }
    // Without an overload asked for, an overloaded procedure gives its first.
    c.LoadProcParams(rows, 0);
    // Loading replaces the earlier list: one parameter is left, not eight.
    ASSERT_EQ(c.GetParamCount(), 1);
    EXPECT_EQ(c.GetParam(0)->GetName(), u"A");
    // Precision 5 with scale 0 selects the integer type here.
    EXPECT_EQ(c.GetParam(0)->GetDataType(), dcInt32);
}

TEST(OraProcCall, UnsupportedArgumentType) {
    TOCICommand c;
    try {
        // The type is refused while the rows are being loaded, and the message carries the row's
        // raw type number.
        c.LoadProcParams({Row(0, 1, 0, u"X", 100)}, 0);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"Unsupported data type [100]");
    }
}
