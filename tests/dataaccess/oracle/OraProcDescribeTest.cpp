// Stored procedures described by the stand-in's dbms_describe package in direct mode: the
// parameter lists built from its rows, and the call blocks built from them executed there. The
// same procedures described through the client library's object describe, on its double.
#include "OCIDoubleSupport.h"
#include "OraDirectSupport.h"

#include "platform/rtl/DateTime.h"

#include <algorithm>
#include <functional>

namespace {

// Describes each sample procedure into the command's parameters and checks them.
void CheckSampleDescriptions(TOCICommand* command) {
    struct Expect {
        const char16_t* name;
        TParamDirection direction;
        Word type;
        Integer size;
        bool table, hasDefault;
    };
    struct Case {
        const char16_t* procedure;
        Integer overload;
        std::vector<Expect> params;
    } cases[] = {
        {u"RATES_SET",
         0,
         {{u"P_CODE", pdInput, dcAnsiString, 0, false, false},
          {u"P_RATE", pdInput, dcFloat, 0, false, true},
          {u"P_OLD", pdOutput, dcFloat, 0, false, false}}},
        {u"scott.rate_of", 0, {{u"RESULT", pdResult, dcFloat, 0, false, false}, {u"P_CODE", pdInput, dcAnsiString, 0, false, false}}},
        {u"BUMP", 0, {{u"P_VALUE", pdInputOutput, dcFloat, 0, false, false}, {u"P_STEP", pdInput, dcFloat, 0, false, true}}},
        {u"FLAG_CHECK", 0, {{u"P_FLAG", pdInput, dcBoolean, 0, false, false}, {u"P_SEEN", pdOutput, dcBoolean, 0, false, false}}},
        {u"NEXT_DAY_OF", 0, {{u"RESULT", pdResult, dcDateTime, 0, false, false}, {u"P_DAY", pdInput, dcDateTime, 0, false, false}}},
        {u"TOUCH", 0, {}},
        // Overloads: none asked for gives the first.
        {u"EMP_API.FIND", 0, {{u"P_ID", pdInput, dcFloat, 0, false, false}, {u"P_NAME", pdOutput, dcAnsiString, 0, false, false}}},
        {u"EMP_API.FIND", 1, {{u"P_ID", pdInput, dcFloat, 0, false, false}, {u"P_NAME", pdOutput, dcAnsiString, 0, false, false}}},
        {u"EMP_API.FIND", 2, {{u"P_NAME", pdInput, dcAnsiString, 0, false, false}, {u"P_ID", pdOutput, dcFloat, 0, false, false}}},
        // Through the public synonym: a PL/SQL table takes its element's type and size.
        {u"EMPLOYEES.CODES", 0, {{u"P_CODES", pdOutput, dcAnsiString, 10, true, false}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(StringToUtf8(k.procedure) + ":" + std::to_string(k.overload));
        try {
            command->InitProcParams(k.procedure, k.overload);
        } catch (const Exception& e) {
            ADD_FAILURE() << StringToUtf8(e.Message());
            continue;
        }
        ASSERT_EQ(command->GetParamCount(), Integer(k.params.size()));
        for (Integer n = 0; n < command->GetParamCount(); ++n) {
            const Expect& e = k.params[std::size_t(n)];
            TOraParamDesc* p = command->GetParam(n);
            SCOPED_TRACE(StringToUtf8(e.name));
            EXPECT_EQ(p->GetName(), String(e.name));
            EXPECT_EQ(p->GetParamType(), e.direction);
            EXPECT_EQ(p->GetDataType(), e.type);
            EXPECT_EQ(p->GetSize(), e.size);
            EXPECT_EQ(p->GetTable(), e.table);
            EXPECT_EQ(p->GetHasDefault(), e.hasDefault);
        }
    }
}

}  // namespace

class OraProcDescribeTest : public OraSampleProceduresTest {};

TEST_F(OraProcDescribeTest, ParametersFromTheServersDescription) {
    TCommandPtr command(c->CreateCommand());
    CheckSampleDescriptions(command.get());
}

TEST_F(OraProcDescribeTest, UnknownProcedureIsTheServersError) {
    TCommandPtr command(c->CreateCommand());
    try {
        command->InitProcParams(u"NO_SUCH_PROC", 0);
        FAIL() << "described";
    } catch (const EOraError& e) {
        EXPECT_EQ(e.ErrorCode(), 6564);
    }
}

// Each call block built from the server's description runs on the server: defaults left out
// (named notation), a function's result, BOOLEANs through local variables, an overload by its
// number, a call through the public synonym and one without arguments.
TEST_F(OraProcDescribeTest, CallBlocksRunOnTheServer) {
    struct Case {
        const char16_t* name;
        const char16_t* text;
        std::function<void(TOCICommand*)> set;
        std::function<void(TOCICommand*)> check;
    };
    const TDateTime day = EncodeDate(2011, 12, 31);
    const Case cases[] = {
        {u"RATES_SET", u"begin\r  RATES_SET(P_CODE => :P_CODE, P_OLD => :P_OLD);\rend;",
         [](TOCICommand* k) {
             k->FindParam(u"P_CODE")->SetSize(10);
             k->FindParam(u"P_CODE")->SetItemAsAnsiString(1, "IVA");
         },
         [](TOCICommand* k) { EXPECT_DOUBLE_EQ(k->FindParam(u"P_OLD")->GetItemAsFloat(1), 21); }},
        {u"RATES_SET", u"begin\r  RATES_SET(:P_CODE, :P_RATE, :P_OLD);\rend;",
         [](TOCICommand* k) {
             k->FindParam(u"P_CODE")->SetSize(10);
             k->FindParam(u"P_CODE")->SetItemAsAnsiString(1, "RE");
             k->FindParam(u"P_RATE")->SetItemAsFloat(1, 5.2);
         },
         [](TOCICommand* k) { EXPECT_DOUBLE_EQ(k->FindParam(u"P_OLD")->GetItemAsFloat(1), 5.2); }},
        {u"BUMP", u"begin\r  BUMP(:P_VALUE);\rend;",
         [](TOCICommand* k) { k->FindParam(u"P_VALUE")->SetItemAsFloat(1, 41); },
         [](TOCICommand* k) { EXPECT_DOUBLE_EQ(k->FindParam(u"P_VALUE")->GetItemAsFloat(1), 42); }},
        {u"RATE_OF", u"begin\r  :RESULT := RATE_OF(:P_CODE);\rend;",
         [](TOCICommand* k) {
             k->FindParam(u"P_CODE")->SetSize(10);
             k->FindParam(u"P_CODE")->SetItemAsAnsiString(1, "IVA");
         },
         [](TOCICommand* k) {
             TOraParamDesc* result = k->FindParam(u"RESULT");
             EXPECT_EQ(result->GetParamType(), pdOutput);
             EXPECT_TRUE(result->GetIsResult());
             EXPECT_DOUBLE_EQ(result->GetItemAsFloat(1), 21);
         }},
        {u"NEXT_DAY_OF", u"begin\r  :RESULT := NEXT_DAY_OF(:P_DAY);\rend;",
         [day](TOCICommand* k) { k->FindParam(u"P_DAY")->SetItemAsDateTime(1, day); },
         [day](TOCICommand* k) { EXPECT_DOUBLE_EQ(k->FindParam(u"RESULT")->GetItemAsDateTime(1), day + 1); }},
        {u"FLAG_CHECK",
         u"declare\r"
         u"  v_P_FLAG boolean := sys.DIUTIL.INT_TO_BOOL(:P_FLAG);\r"
         u"  v_P_SEEN boolean;\r"
         u"begin\r  FLAG_CHECK(v_P_FLAG, v_P_SEEN);\r"
         u"  :P_SEEN := sys.DIUTIL.BOOL_TO_INT(v_P_SEEN);\r"
         u"end;",
         [](TOCICommand* k) { k->FindParam(u"P_FLAG")->SetItemAsBoolean(1, true); },
         [](TOCICommand* k) {
             EXPECT_FALSE(k->FindParam(u"P_SEEN")->GetNull());
             EXPECT_FALSE(k->FindParam(u"P_SEEN")->GetItemAsBoolean(1));
         }},
        {u"EMP_API.FIND:2", u"begin\r  EMP_API.FIND(:P_NAME, :P_ID);\rend;",
         [](TOCICommand* k) {
             k->FindParam(u"P_NAME")->SetSize(20);
             k->FindParam(u"P_NAME")->SetItemAsAnsiString(1, "EMP 7");
         },
         [](TOCICommand* k) { EXPECT_DOUBLE_EQ(k->FindParam(u"P_ID")->GetItemAsFloat(1), 7); }},
        {u"EMPLOYEES.FIND", u"begin\r  EMPLOYEES.FIND(:P_ID, :P_NAME);\rend;",
         [](TOCICommand* k) {
             k->FindParam(u"P_ID")->SetItemAsFloat(1, 3);
             k->FindParam(u"P_NAME")->SetSize(20);
         },
         [](TOCICommand* k) { EXPECT_EQ(k->FindParam(u"P_NAME")->GetItemAsAnsiString(1), "EMP 3"); }},
        {u"EMPLOYEES.CODES", u"begin\r  EMPLOYEES.CODES(:P_CODES);\rend;",
         [](TOCICommand* k) { k->FindParam(u"P_CODES")->SetLength(5); },
         [](TOCICommand* k) {
             TOraParamDesc* codes = k->FindParam(u"P_CODES");
             ASSERT_EQ(*codes->ActualLengthPtr(), 3u);
             EXPECT_EQ(codes->GetItemAsAnsiString(1), "IVA");
             EXPECT_EQ(codes->GetItemAsAnsiString(2), "IRPF");
             EXPECT_EQ(codes->GetItemAsAnsiString(3), "RE");
         }},
        {u"TOUCH", u"begin\r  TOUCH;\rend;", [](TOCICommand*) {}, [](TOCICommand*) {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(StringToUtf8(k.name));
        TCommandPtr command(c->CreateCommand());
        try {
            command->CreateProcCall(k.name, true, false);
        } catch (const Exception& e) {
            ADD_FAILURE() << StringToUtf8(e.Message());
            continue;
        }
        // Built again once the caller has set the values: defaults left out change the form.
        k.set(command.get());
        EXPECT_EQ(command->CreateProcCall(k.name, false, false), k.text);
        try {
            command->Execute(1);
        } catch (const Exception& e) {
            ADD_FAILURE() << StringToUtf8(e.Message());
            continue;
        }
        k.check(command.get());
        // Line breaks reach the server as LF.
        std::string sent = StringToUtf8(k.text);
        std::replace(sent.begin(), sent.end(), '\r', '\n');
        EXPECT_TRUE(Sent(sent)) << sent;
    }
}

// --- Object describe on the client-library double --------------------------------------------

class OraProcObjectDescribeTest : public OraDoubleSessionTest {
protected:
    void SetUp() override {
        OraDoubleSessionTest::SetUp();
        ConnectSession(false);
    }
};

// The same parameter lists as the server's package gives: members of a package found by name
// and overload, a function's result at position 0, a PL/SQL table through its element list, a
// package reached through a public synonym.
TEST_F(OraProcObjectDescribeTest, SampleProceduresThroughTheObjectDescribe) {
    TCommandPtr command(connection->CreateCommand());
    CheckSampleDescriptions(command.get());
    EXPECT_TRUE(TOCIDouble::Instance().LogHasInOrder(
        {"OCIDescribeAny EMPLOYEES.CODES", "OCIDescribeAny EMPLOYEES", "OCIDescribeAny SCOTT.EMP_API"}))
        << TOCIDouble::Instance().CallLog();
    // The array describe when asked for: the OCI 7 entry on the session's data area.
    UseArrayProcDescribe = true;
    TOCIDouble::Instance().ClearCallLog();
    command->InitProcParams(u"RATES_SET", 0);
    UseArrayProcDescribe = false;
    EXPECT_TRUE(TOCIDouble::Instance().LogHasInOrder({"OCISvcCtxToLda", "odessp RATES_SET"}))
        << TOCIDouble::Instance().CallLog();
    EXPECT_EQ(TOCIDouble::Instance().CallLog().find("OCIDescribeAny"), std::string::npos);
    EXPECT_EQ(command->GetParamCount(), 3);
}

// On an OCI 7 session the rows come from the OCI 7 describe entry: the same lists again.
TEST_F(OraProcObjectDescribeTest, SampleProceduresThroughTheOCI7Describe) {
    ConnectSession(true);
    TCommandPtr command(connection->CreateCommand());
    CheckSampleDescriptions(command.get());
    EXPECT_TRUE(TOCIDouble::Instance().LogHasInOrder({"odessp RATES_SET", "odessp EMPLOYEES.CODES"}))
        << TOCIDouble::Instance().CallLog();
    EXPECT_EQ(TOCIDouble::Instance().CallLog().find("OCIDescribeAny"), std::string::npos);
    try {
        command->InitProcParams(u"NO_SUCH_PROC", 0);
        FAIL() << "described";
    } catch (const EOraError& e) {
        EXPECT_EQ(e.ErrorCode(), 4043);
    }
}

// A type's method is found among its methods; what cannot be found is "does not exist" with
// code 4043, named as asked.
TEST_F(OraProcObjectDescribeTest, TypeMethodsAndMissingObjects) {
    TCommandPtr command(connection->CreateCommand());
    command->InitProcParams(u"point_t.dist", 0);
    ASSERT_EQ(command->GetParamCount(), 2);
    EXPECT_EQ(command->GetParam(0)->GetName(), u"RESULT");
    EXPECT_EQ(command->GetParam(0)->GetParamType(), pdResult);
    EXPECT_EQ(command->GetParam(1)->GetName(), u"P_OTHER");
    struct Case {
        const char16_t* name;
        const char16_t* message;
    } cases[] = {
        {u"EMP_API.NOPE", u"Object EMP_API.NOPE does not exist"},
        {u"EMP_API.FIND:3", nullptr},
        {u"NO_SUCH_PROC", nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(StringToUtf8(k.name));
        try {
            command->CreateProcCall(k.name, true, false);
            FAIL() << "described";
        } catch (const EOraError& e) {
            EXPECT_EQ(e.ErrorCode(), 4043);
            if (k.message) { EXPECT_EQ(e.Message(), k.message); }
        }
    }
}
