// The Oracle statement component's own versions of the command component's virtual operations,
// reached through the base's slots in direct mode against the stand-in: the connection it
// uses, the described arguments of a procedure, the descriptors it writes, the values it reads
// back, its result parameter, and a prepare after which the driver reports no described
// parameters.
#include "dataaccess/oracle/OraDataSet.h"
#include "dataaccess/oracle/OraFields.h"
#include "dataaccess/oracle/OraSQL.h"

#include "OraQuerySupport.h"

#include "platform/rtl/Strings.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

// Records each overridden operation the base reaches through its slot.
class TRecordingOraSQL : public TOraSQL {
    QV_CLASS(TRecordingOraSQL, TOraSQL)

    explicit TRecordingOraSQL(TComponent* Owner) : TOraSQL(Owner) {}

    // A set, so an operation reached several times leaves one entry: it tells whether a slot was
    // used, not how often.
    std::set<std::string> Calls;

    // The comma makes the note first and then returns the base's result. Each override has to pass
    // the call on, or the operation it records would not take place and the checks on results
    // would fail.
    TCustomDAConnection* UsedConnection() override { return Note("UsedConnection"), TOraSQL::UsedConnection(); }
    void BeginConnection(bool Internal) override { Note("BeginConnection"), TOraSQL::BeginConnection(Internal); }
    void ReadParamDesc(TDAParam* Param, TParamDesc* Desc) override {
        Note("ReadParamDesc"), TOraSQL::ReadParamDesc(Param, Desc);
    }
    void WriteParams(bool WithValues) override { Note("WriteParams"), TOraSQL::WriteParams(WithValues); }
    void WriteParamDesc(TParamDesc* Desc, TDAParam* Param) override {
        Note("WriteParamDesc"), TOraSQL::WriteParamDesc(Desc, Param);
    }
    void WriteParamValue(TParamDesc* Desc, TDAParam* Param) override {
        Note("WriteParamValue"), TOraSQL::WriteParamValue(Desc, Param);
    }
    void ReadParamValue(TDAParam* Param, TParamDesc* Desc) override {
        Note("ReadParamValue"), TOraSQL::ReadParamValue(Param, Desc);
    }
    void ReadOutParams() override { Note("ReadOutParams"), TOraSQL::ReadOutParams(); }
    TDAParam* FindResultParam() override { return Note("FindResultParam"), TOraSQL::FindResultParam(); }
    // Declaring this overload hides the base's others. The using-declaration below brings them
    // back, so the cases can call Execute without arguments and reach this one through the slot.
    void Execute(Integer Iters) override { Note("Execute"), TOraSQL::Execute(Iters); }
    using TOraSQL::Execute;
    TDAParams* CreateParamsObject() override { return Note("CreateParamsObject"), TOraSQL::CreateParamsObject(); }
    bool NeedRecreateProcCall() override { return Note("NeedRecreateProcCall"), TOraSQL::NeedRecreateProcCall(); }
    using TOraSQL::GetDataTypesMap;

private:
    int Note(const char* Name) {
        Calls.insert(Name);
        return 0;
    }
};

class OraSQLOperationsTest : public OraQueryTest {
protected:
    // The base comes first because the procedures are created in the engine it sets up.
    static void SetUpTestSuite() {
        OraQueryTest::SetUpTestSuite();
        CreateSampleProcedures(*engine, "SCOTT");
    }
};

// Operation must be spelled exactly as the override passes it to Note, since it is looked up in
// Calls. Action makes the base reach the slot, and Check looks at the effect, to show that the
// operation did its work as well.
struct TOraOperationCase {
    const char* Operation;
    std::function<void(TRecordingOraSQL*)> Action;
    std::function<void(TRecordingOraSQL*)> Check;
};

// Each case uses the component from outside, without calling the recorded operation directly where
// the base does so itself. Most cases share two actions, a procedure call and a block, because one
// run passes through many of the slots.
TEST_F(OraSQLOperationsTest, OverridesRunThroughTheBaseSlots) {
    // CreateProcCall makes the parameters from the procedure's description, so P_VALUE is there
    // without being declared. P_VALUE goes in as 41 and comes back as 42, while P_STEP is left to
    // its default.
    auto bump = [](TRecordingOraSQL* S) {
        S->CreateProcCall(u"BUMP");
        S->ParamByName(u"P_VALUE")->SetAsFloat(41);
        S->Execute();
    };
    auto bumped = [](TRecordingOraSQL* S) { EXPECT_EQ(S->ParamByName(u"P_VALUE")->AsInteger(), 42); };
    // A block has no description to take parameters from, so the output's direction and type are
    // set by hand before the run. With N = 7 the result is 7 * 6 = 42.
    auto block = [](TRecordingOraSQL* S) {
        S->SetText(u"begin :Result := :N * 6; end;");
        S->ParamByName(u"N")->SetAsInteger(7);
        S->ParamByName(u"Result")->SetParamType(ptOutput);
        S->ParamByName(u"Result")->SetDataType(ftInteger);
        S->Execute();
    };
    const std::vector<TOraOperationCase> cases = {
        {"UsedConnection", bump, bumped},
        {"BeginConnection", bump, bumped},
        {"ReadParamDesc", [](TRecordingOraSQL* S) { S->CreateProcCall(u"BUMP"); },
         [](TRecordingOraSQL* S) {
             // Neither the direction nor the default is set by the case, so both can only come
             // from the described arguments.
             EXPECT_EQ(int(S->ParamByName(u"P_VALUE")->ParamType()), int(ptInputOutput));
             EXPECT_TRUE(S->ParamByName(u"P_STEP")->HasDefault());
         }},
        {"WriteParams", bump, bumped},
        {"ReadOutParams", block, [](TRecordingOraSQL* S) { EXPECT_EQ(S->ParamByName(u"Result")->AsInteger(), 42); }},
        {"ReadParamValue", block, [](TRecordingOraSQL* S) { EXPECT_EQ(S->ParamByName(u"Result")->AsInteger(), 42); }},
        {"WriteParamValue", bump, bumped},
        // A prepare writes the descriptors without values: a PL/SQL table's flag and length,
        // and the default and result flags, reach the driver's descriptor.
        {"WriteParamDesc",
         [](TRecordingOraSQL* S) {
             // This block is prepared but not run, so the parameters need no values.
             S->SetText(u"begin :R := :A(1); end;");
             TOraParam* a = S->ParamByName(u"A");
             a->SetDataType(ftInteger);
             a->SetTable(true);
             a->SetLength(4);
             a->SetHasDefault(true);
             TOraParam* r = S->ParamByName(u"R");
             r->SetDataType(ftInteger);
             r->SetParamType(ptOutput);
             r->SetIsResult(true);
             S->Prepare();
         },
         [](TRecordingOraSQL* S) {
             // Looks below the component, at the driver's own command, because the settings have
             // to be seen where the driver reads them.
             auto* command = dynamic_cast<TOCICommand*>(S->ICommand());
             ASSERT_NE(command, nullptr);
             auto* a = dynamic_cast<TOraParamDesc*>(command->FindParam(u"A"));
             auto* r = dynamic_cast<TOraParamDesc*>(command->FindParam(u"R"));
             // A failed ASSERT leaves this lambda only; the loop then goes on with the cleanup and
             // the next case.
             ASSERT_TRUE(a && r);
             EXPECT_TRUE(a->GetTable());
             EXPECT_EQ(a->GetLength(), 4);
             EXPECT_TRUE(a->GetHasDefault());
             EXPECT_TRUE(r->GetIsResult());
             EXPECT_EQ(int(r->GetParamType()), int(pdOutput));
         }},
        {"FindResultParam", [block](TRecordingOraSQL* S) { block(S), S->FindResultParam(); },
         [](TRecordingOraSQL* S) { EXPECT_EQ(S->FindResultParam(), S->ParamByName(u"Result")); }},
        {"Execute", bump, bumped},
        // The procedure's call is rebuilt from the descriptors before the run, and still runs.
        {"NeedRecreateProcCall", bump, bumped},
        // A changed text rescans the parameters: the copy the values survive in is an Oracle
        // one, so a PL/SQL table keeps its flag, its elements and its default.
        {"CreateParamsObject",
         [](TRecordingOraSQL* S) {
             S->SetText(u"begin :A := :A; end;");
             TOraParam* a = S->ParamByName(u"A");
             a->SetDataType(ftInteger);
             a->SetTable(true);
             a->SetLength(3);
             // Elements are numbered from 1, and the values 10, 20 and 30 let the check tell them
             // apart.
             for (Integer i = 1; i <= 3; ++i) a->SetItemValue(i, i * 10);
             a->SetHasDefault(true);
             // The new text keeps A and adds B. The rescan builds the list anew, so what was set
             // on A survives only if it is carried over.
             S->SetText(u"begin :A := :A + :B; end;");
         },
         [](TRecordingOraSQL* S) {
             // A stands twice in the text but is one parameter, so A and B make two.
             ASSERT_EQ(S->ParamCount(), 2);
             TOraParam* a = S->ParamByName(u"A");
             EXPECT_TRUE(a->Table());
             EXPECT_TRUE(a->HasDefault());
             ASSERT_EQ(a->Length(), 3);
             for (Integer i = 1; i <= 3; ++i) EXPECT_EQ(a->ElementValue(i).AsInteger(), i * 10) << i;
             // B is new in the second text and must not pick up the table flag from A.
             EXPECT_FALSE(S->ParamByName(u"B")->Table());
         }},
        // The Oracle driver does not report described parameters: a prepare keeps the list.
        {"WriteParams",
         [](TRecordingOraSQL* S) {
             S->SetText(u"begin :A := :B; end;");
             // EXTRA has no place in the text, so it would vanish if the prepare replaced the list
             // with parameters found elsewhere. A, B and EXTRA make the three expected.
             S->Params()->CreateParam(ftInteger, u"EXTRA", ptInput);
             S->Prepare();
         },
         [](TRecordingOraSQL* S) {
             ASSERT_EQ(S->ParamCount(), 3);
             EXPECT_EQ(S->Params()->Items(2)->Name(), u"EXTRA");
         }},
    };
    for (const TOraOperationCase& c : cases) {
        SCOPED_TRACE(c.Operation);
        // A new component for each case, so Calls starts empty and no case profits from another's
        // calls.
        TRecordingOraSQL sql(nullptr);
        sql.SetSession(session);
        c.Action(&sql);
        // Looked up before Check runs, because a check may call the operation itself, as the one
        // for FindResultParam does.
        EXPECT_TRUE(sql.Calls.count(c.Operation)) << "not reached through its slot";
        c.Check(&sql);
        sql.UnPrepare();
    }
    // The cases share one session, so whatever their runs changed is undone together at the end.
    session->Rollback();
}

// What the Oracle versions of the descriptor operations write, each called on its own.
TEST_F(OraSQLOperationsTest, DescriptorOperationsWriteTheOracleSettings) {
    // Setup prepares the component's parameter and Check reads the driver's descriptor. WithValue
    // tells whether the value is written as well or the settings alone.
    struct TDescCase {
        const char* Name;
        std::function<void(TOraParam*)> Setup;
        bool WithValue;
        std::function<void(TOraParamDesc&)> Check;
    };
    const std::vector<TDescCase> cases = {
        {"table with a default",
         [](TOraParam* P) {
             P->SetDataType(ftInteger);
             P->SetTable(true);
             P->SetLength(3);
             P->SetHasDefault(true);
         },
         false,
         [](TOraParamDesc& D) {
             EXPECT_TRUE(D.GetTable());
             EXPECT_EQ(D.GetLength(), 3);
             EXPECT_TRUE(D.GetHasDefault());
         }},
        {"function result",
         [](TOraParam* P) {
             P->SetDataType(ftInteger);
             P->SetParamType(ptResult);
             P->SetIsResult(true);
         },
         false,
         [](TOraParamDesc& D) {
             EXPECT_TRUE(D.GetIsResult());
             // The expected code is taken from the type map, so the test holds the descriptor to
             // the map and not to a fixed number.
             EXPECT_EQ(D.GetDataType(), Word(TOraDataTypesMap().GetDataType(ftInteger)));
         }},
        {"national text",
         [](TOraParam* P) {
             P->SetAsString(u"abc");
             P->SetNational(true);
         },
         true,
         [](TOraParamDesc& D) {
             EXPECT_TRUE(D.GetNational());
             // Three characters give a size of 3, so the size of a national text is not a count of
             // bytes in a wider encoding.
             EXPECT_EQ(D.GetSize(), 3);
             // A single value is read as item 1, by the same numbering from 1 as the elements of a
             // table.
             EXPECT_EQ(D.GetItemAsWideString(1), u"abc");
         }},
        {"table values",
         [](TOraParam* P) {
             P->SetDataType(ftInteger);
             P->SetTable(true);
             P->SetLength(3);
             for (Integer i = 1; i <= 3; ++i) P->SetItemValue(i, i * 10);
         },
         true,
         [](TOraParamDesc& D) {
             ASSERT_EQ(D.GetLength(), 3);
             for (Integer i = 1; i <= 3; ++i) EXPECT_EQ(D.GetItemAsInteger(i), i * 10) << i;
         }},
    };
    for (const TDescCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // No session is set: writing a descriptor is tried here without preparing or running
        // anything.
        TOraSQL sql(nullptr);
        // The parameter starts with an unknown type, so that the type reaching the descriptor
        // comes from Setup.
        auto* param = static_cast<TOraParam*>(sql.Params()->CreateParam(ftUnknown, u"P", ptInput));
        c.Setup(param);
        TOraParamDesc desc;
        desc.SetName(u"P");
        // The settings go before the value, since the descriptor has to know its type and length
        // when the value or the table's elements are stored.
        sql.WriteParamDesc(&desc, param);
        if (c.WithValue) sql.WriteParamValue(&desc, param);
        c.Check(desc);
    }
}

// The classes the base makes its parameter copies and type mapping from are the Oracle ones.
TEST_F(OraSQLOperationsTest, ParametersAndTypesMapAreTheOracleOnes) {
    TRecordingOraSQL sql(nullptr);
    // The caller owns the collection it gets from this call, hence the smart pointer.
    std::unique_ptr<TDAParams> params(sql.CreateParamsObject());
    EXPECT_TRUE(params->InheritsFrom(TOraParams::StaticClass()));
    // The collection decides the class of a new item, so an Oracle collection has to produce
    // Oracle parameters.
    EXPECT_TRUE(params->Add()->InheritsFrom(TOraParam::StaticClass()));
    // GetDataTypesMap gives a class and not an object; an instance is created from it to ask for
    // the mapping.
    std::unique_ptr<TDataTypesMap> map(sql.GetDataTypesMap()->Create<TDataTypesMap>());
    struct TTypeCase {
        Word DataType;
        TFieldType FieldType;
    };
    // Each pair is checked in both directions, from the driver's type to the field type and back,
    // so a one-way entry would fail.
    for (TTypeCase c : {TTypeCase{dcOraBlob, ftOraBlob}, TTypeCase{dcOraClob, ftOraClob}}) {
        EXPECT_EQ(int(map->GetFieldType(c.DataType)), int(c.FieldType)) << c.DataType;
        EXPECT_EQ(map->GetDataType(c.FieldType), Integer(c.DataType)) << c.DataType;
    }
}

}  // namespace
