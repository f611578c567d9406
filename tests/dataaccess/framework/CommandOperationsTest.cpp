// The command component's virtual operations over a driver fixture: every operation is reached
// through its slot, the descriptors it writes (type, sub-type, national, direction, bound flag,
// size rules, word rounding, bytes), parameters the driver described at prepare, the rebuilt
// call of a stored procedure, memo line ends in both directions, and the settings a form
// stream keeps.
#include "tests/dataaccess/framework/ComponentSuite.h"

#include "dataaccess/framework/REZevivo.h"
#include "dataaccess/framework/REZevivoCommand.h"
#include "dataaccess/framework/REZevivoConnection.h"
#include "dataaccess/framework/REZevivoDataSet.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Filer.h"
#include "platform/rtl/Streams.h"
#include "tests/support/SQLiteDriver.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// Records each virtual operation that runs through its slot, then does the base's work. The
// switches answer the yes/no operations differently from the base.
class TRecordingSQL : public TCustomDASQL {
    // Each override notes its own name and then passes the call on with the same arguments, so a
    // command of this type still does real work against the driver. A name gets into Calls only if
    // the caller went through the virtual table; a base-qualified or inlined call would leave it
    // out and fail the test.
    QV_CLASS(TRecordingSQL, TCustomDASQL)

    explicit TRecordingSQL(TComponent* Owner) : TCustomDASQL(Owner) {}

    // Names noted since the object was created. A set is enough because the test asks whether an
    // operation was reached, not how often or in what order.
    std::set<std::string> Calls;
    // The answer given by NeedRecreateProcCall. Set it before the procedure call is created and
    // executed, as the rebuild test does.
    bool RecreateProcCall = false;
    // The answer given by IsUnknownParamOutput; true lets a parameter without a stated direction
    // be read back after a call.
    bool UnknownIsOutput = true;
    bool BlobEOL = false;

    // The comma runs Note first and drops its result. In the overrides that return a value, the
    // expression's value is therefore that of the base call on the right.
    void CreateICommand() override { Note("CreateICommand"), TCustomDASQL::CreateICommand(); }
    void SetICommand(TCRCommand* Value) override { Note("SetICommand"), TCustomDASQL::SetICommand(Value); }
    TDAParams* CreateParamsObject() override { return Note("CreateParamsObject"), TCustomDASQL::CreateParamsObject(); }
    TClass GetDataTypesMap() override { return Note("GetDataTypesMap"), TCustomDASQL::GetDataTypesMap(); }
    TCustomDAConnection* UsedConnection() override { return Note("UsedConnection"), TCustomDASQL::UsedConnection(); }
    void CheckConnection() override { Note("CheckConnection"), TCustomDASQL::CheckConnection(); }
    void BeginConnection(bool Internal) override { Note("BeginConnection"), TCustomDASQL::BeginConnection(Internal); }
    void EndConnection() override { Note("EndConnection"), TCustomDASQL::EndConnection(); }
    void Disconnected() override { Note("Disconnected"), TCustomDASQL::Disconnected(); }
    void ConnectionChanged(TObject* Sender, bool Connecting) override {
        Note("ConnectionChanged"), TCustomDASQL::ConnectionChanged(Sender, Connecting);
    }
    TDATransaction* GetTransaction() override { return Note("GetTransaction"), TCustomDASQL::GetTransaction(); }
    TDATransaction* UsedTransaction() override { return Note("UsedTransaction"), TCustomDASQL::UsedTransaction(); }
    void InternalPrepare() override { Note("InternalPrepare"), TCustomDASQL::InternalPrepare(); }
    void InternalUnPrepare() override { Note("InternalUnPrepare"), TCustomDASQL::InternalUnPrepare(); }
    void ExecuteWithRetry(Integer Iters) override { Note("ExecuteWithRetry"), TCustomDASQL::ExecuteWithRetry(Iters); }
    void InternalCreateProcCall(const String& Name, bool NeedDescribe, bool IsQuery) override {
        Note("InternalCreateProcCall"), TCustomDASQL::InternalCreateProcCall(Name, NeedDescribe, IsQuery);
    }
    void DoBeforeExecute() override { Note("DoBeforeExecute"), TCustomDASQL::DoBeforeExecute(); }
    void DoAfterExecute(bool Result) override { Note("DoAfterExecute"), TCustomDASQL::DoAfterExecute(Result); }
    void ParseSQLParams(const String& SQL, TDAParams* Params, String& NewSQL, const String& RenamePrefix) override {
        Note("ParseSQLParams"), TCustomDASQL::ParseSQLParams(SQL, Params, NewSQL, RenamePrefix);
    }
    void ScanMacros() override { Note("ScanMacros"), TCustomDASQL::ScanMacros(); }
    String ReadFinalSQL() override { return Note("ReadFinalSQL"), TCustomDASQL::ReadFinalSQL(); }
    void ScanParams() override { Note("ScanParams"), TCustomDASQL::ScanParams(); }
    // This operation, IsUnknownParamOutput and ConvertEOLForBlobParams return their switch and do
    // not ask the base, so a test can force either answer.
    bool NeedRecreateProcCall() override { return Note("NeedRecreateProcCall"), RecreateProcCall; }
    void CheckSQL(Integer Iters) override { Note("CheckSQL"), TCustomDASQL::CheckSQL(Iters); }
    bool IsUnknownParamOutput() override { return Note("IsUnknownParamOutput"), UnknownIsOutput; }
    bool ConvertEOLForBlobParams() override { return Note("ConvertEOLForBlobParams"), BlobEOL; }
    void WriteParamDesc(TParamDesc* Desc, TDAParam* Param) override {
        Note("WriteParamDesc"), TCustomDASQL::WriteParamDesc(Desc, Param);
    }
    void WriteParamValue(TParamDesc* Desc, TDAParam* Param) override {
        Note("WriteParamValue"), TCustomDASQL::WriteParamValue(Desc, Param);
    }
    void ReadParamDesc(TDAParam* Param, TParamDesc* Desc) override {
        Note("ReadParamDesc"), TCustomDASQL::ReadParamDesc(Param, Desc);
    }
    void ReadParamValue(TDAParam* Param, TParamDesc* Desc) override {
        Note("ReadParamValue"), TCustomDASQL::ReadParamValue(Param, Desc);
    }
    void ReadParamsFromCommand() override { Note("ReadParamsFromCommand"), TCustomDASQL::ReadParamsFromCommand(); }
    void CreateParams(TDAParams* Params, TParamDescs* Descs) override {
        Note("CreateParams"), TCustomDASQL::CreateParams(Params, Descs);
    }
    void WriteParams(bool WithValues) override { Note("WriteParams"), TCustomDASQL::WriteParams(WithValues); }
    void ReadOutParams() override { Note("ReadOutParams"), TCustomDASQL::ReadOutParams(); }
    TDAParam* FindResultParam() override { return Note("FindResultParam"), TCustomDASQL::FindResultParam(); }
    void Prepare() override { Note("Prepare"), TCustomDASQL::Prepare(); }
    void UnPrepare() override { Note("UnPrepare"), TCustomDASQL::UnPrepare(); }
    // Declaring this overload hides the other Execute overloads of the base. The using declaration
    // after it brings them back, which the tests need for their calls to Execute() without
    // arguments.
    void Execute(Integer Iters) override { Note("Execute"), TCustomDASQL::Execute(Iters); }
    using TCustomDASQL::Execute;

private:
    // Adding a name twice changes nothing. The returned 0 carries no meaning; it is the left
    // operand that the comma in each override discards.
    int Note(const char* Name) {
        Calls.insert(Name);
        return 0;
    }
};

// Every test gets a freshly filled set of tables and one connection. The raw SQL goes through the
// fixture F, so both the setup and the later checks bypass the command under test.
class CommandOperations : public TComponentSuite {
protected:
    void SetUp() override {
        TComponentSuite::SetUp();
        F->ExecRaw(u"CREATE TABLE T (ID INTEGER, NAME VARCHAR(20), TXT TEXT, BIN BLOB)");
        // TXT and BIN stay NULL in both rows. Row 1 is the one most tests write to; row 2 serves
        // those that must find or change a different row.
        F->ExecRaw(u"INSERT INTO T (ID, NAME) VALUES (1, 'one'), (2, 'two')");
        // SQLite has no stored procedures of its own, so procedures are described by rows: this
        // table holds a body per name, and QV_PROC_PARAMS holds the parameters with their
        // positions and directions.
        F->ExecRaw(u"CREATE TABLE QV_PROCS (PROC_NAME VARCHAR(30), BODY VARCHAR(200))");
        F->ExecRaw(u"CREATE TABLE QV_PROC_PARAMS (PROC_NAME VARCHAR(30), POSITION INTEGER, PARAM_NAME VARCHAR(30), "
                   u"DIRECTION VARCHAR(10))");
        // Each body is a SELECT whose column aliases match the names of the output parameters.
        // ADD_MUL with A = 6 and B = 7 gives RESULT 13 and PRODUCT 42; TWO_LINES gives x and y
        // joined by a bare line feed.
        F->ExecRaw(u"INSERT INTO QV_PROCS VALUES ('ADD_MUL', 'SELECT :A + :B AS RESULT, :A * :B AS PRODUCT'), "
                   u"('TWO_LINES', 'SELECT ''x'' || char(10) || ''y'' AS LINES')");
        // RESULT has position 0 and its own direction. It becomes a parameter of the command but
        // not an argument in the CALL text, which lists only A, B and PRODUCT.
        F->ExecRaw(u"INSERT INTO QV_PROC_PARAMS VALUES ('ADD_MUL', 0, 'RESULT', 'RESULT'), ('ADD_MUL', 1, 'A', 'IN'), "
                   u"('ADD_MUL', 2, 'B', 'IN'), ('ADD_MUL', 3, 'PRODUCT', 'OUT'), ('TWO_LINES', 1, 'LINES', 'OUT')");
        Connection = NewConnection();
    }
    // Builds a command that is connected and has its text. Parameters can be looked up right after
    // this, without Prepare, because setting the text already scans it for them.
    template <typename T = TCustomDASQL>
    T* NewCommand(const String& SQL) {
        // The command is created with Owner as its owner, yet tests that loop over cases delete it
        // themselves so that commands do not pile up on the shared connection.
        auto* command = new T(Owner.get());
        command->SetConnection(Connection);
        command->SQL()->SetText(SQL);
        return command;
    }

    // Set by SetUp and shared by all commands of one test, so an option changed on it, such as
    // ConvertEOL, stays in force for the commands that follow.
    TCustomDAConnection* Connection = nullptr;
};

// One row for each operation. Action drives the command until the operation should have run; Check
// then looks at the effect and may be null.
struct TOperationCase {
    // Must be spelled exactly as the string the override passes to Note, since the two are
    // compared as text.
    const char* Operation;
    String SQL;
    std::function<void(TRecordingSQL*, TCustomDAConnection*)> Action;
    // What the operation left behind that the driver or the server shows; empty: nothing.
    std::function<void(TRecordingSQL*, TDAComponentFixture*)> Check;
};

// Runs one fresh recording command per operation. Reaching the slot is the main claim; the checks
// add that the operation still had its normal effect with the override in between.
TEST_P(CommandOperations, EveryOperationRunsThroughItsSlot) {
    const String update = u"UPDATE T SET NAME = :NAME WHERE ID = :ID";
    // Gives row 1 the name 'new', which is what the check named updated looks for. Both parameters
    // exist already, as the text was set before the action runs.
    auto execute = [](TRecordingSQL* C, TCustomDAConnection*) {
        C->ParamByName(u"NAME")->SetAsString(u"new");
        C->ParamByName(u"ID")->SetAsInteger(1);
        C->Execute();
    };
    auto prepare = [](TRecordingSQL* C, TCustomDAConnection*) { C->Prepare(); };
    // The command starts with an empty text here, and CreateProcCall supplies both the text and
    // the parameters. That is why A and B can be looked up only after it.
    auto procedure = [](TRecordingSQL* C, TCustomDAConnection*) {
        C->CreateProcCall(u"ADD_MUL");
        C->ParamByName(u"A")->SetAsInteger(6);
        C->ParamByName(u"B")->SetAsInteger(7);
        C->Execute();
    };
    // Reads the row through the fixture, so the result does not depend on the command's own way of
    // reading.
    auto updated = [](TRecordingSQL*, TDAComponentFixture* S) {
        EXPECT_EQ(S->QueryRaw(u"SELECT NAME FROM T WHERE ID = 1").AsString(), u"new");
    };
    // 6 + 7 = 13 comes back through the result parameter and 6 * 7 = 42 through the output
    // parameter, so both kinds are covered by one call.
    auto computed = [](TRecordingSQL* C, TDAComponentFixture*) {
        EXPECT_EQ(C->ParamByName(u"RESULT")->AsInteger(), 13);
        EXPECT_EQ(C->ParamByName(u"PRODUCT")->AsInteger(), 42);
    };
    auto described = [](TRecordingSQL* C, TDAComponentFixture*) {
        // A failed ASSERT leaves only this lambda, not the test. It still protects the lines below
        // from using a null driver command or a missing descriptor.
        ASSERT_NE(C->ICommand(), nullptr);
        ASSERT_EQ(C->ICommand()->GetParamCount(), 2);
        EXPECT_EQ(C->ICommand()->GetParam(0)->GetName(), u"NAME");
        EXPECT_TRUE(C->Prepared());
    };
    // Prepares first, so that the disconnect finds a prepared command to undo. The shared
    // connection is closed afterwards, and later cases rely on their own Prepare or Execute to
    // open it again.
    auto disconnect = [](TRecordingSQL* C, TCustomDAConnection* Conn) {
        C->Prepare();
        Conn->Disconnect();
    };
    const std::vector<TOperationCase> cases = {
        {"CreateICommand", update, prepare, described},
        {"SetICommand", update, prepare,
         [](TRecordingSQL* C, TDAComponentFixture*) {
             // The driver command must point back to its component and must have received the
             // final text, the one left after macros are expanded, not the text as typed.
             EXPECT_EQ(C->ICommand()->Component(), C);
             EXPECT_EQ(C->ICommand()->UserSQL(), C->FinalSQL());
         }},
        {"CreateParamsObject", update, [](TRecordingSQL* C, TCustomDAConnection*) { C->ScanParams(); }, nullptr},
        {"GetDataTypesMap", update, prepare,
         [](TRecordingSQL* C, TDAComponentFixture*) { EXPECT_EQ(C->ICommand()->GetParam(0)->GetDataType(), dcUnknown); }},
        {"UsedConnection", update, prepare, nullptr},
        {"CheckConnection", update, [](TRecordingSQL* C, TCustomDAConnection*) { C->CheckConnection(); },
         [](TRecordingSQL* C, TDAComponentFixture*) { EXPECT_TRUE(C->Connection()->Connected()); }},
        {"BeginConnection", update, execute, updated},
        {"EndConnection", update, execute, updated},
        {"Disconnected", update, disconnect,
         [](TRecordingSQL* C, TDAComponentFixture*) { EXPECT_FALSE(C->Prepared()); }},
        {"ConnectionChanged", update, disconnect, nullptr},
        {"GetTransaction", update, [](TRecordingSQL* C, TCustomDAConnection*) { C->GetTransaction(); }, nullptr},
        {"UsedTransaction", update, execute, updated},
        {"InternalPrepare", update, prepare, described},
        {"InternalUnPrepare", update,
         [](TRecordingSQL* C, TCustomDAConnection*) {
             // Without the Prepare there would be nothing for UnPrepare to release, and
             // InternalUnPrepare might not be reached.
             C->Prepare();
             C->UnPrepare();
         },
         [](TRecordingSQL* C, TDAComponentFixture*) { EXPECT_FALSE(C->Prepared()); }},
        {"ExecuteWithRetry", update, execute, updated},
        {"InternalCreateProcCall", u"", procedure, computed},
        {"DoBeforeExecute", update, execute, updated},
        {"DoAfterExecute", update, execute, updated},
        {"ParseSQLParams", update,
         [](TRecordingSQL* C, TCustomDAConnection*) {
             C->Prepare();
             // A separate local list, so that parsing this other statement leaves the command's
             // own parameters alone.
             TDAParams params(nullptr);
             String renamed;
             C->ParseSQLParams(u"DELETE FROM T WHERE ID = :ID OR NAME = :NAME", &params, renamed, String());
             // Two different names give two parameters in the order of the text, ID and then NAME,
             // the reverse of their order in the command's own statement.
             ASSERT_EQ(params.Count(), 2);
             EXPECT_EQ(params.Items(1)->Name(), u"NAME");
         },
         nullptr},
        {"ScanMacros", u"SELECT * FROM &TAB", [](TRecordingSQL*, TCustomDAConnection*) {},
         [](TRecordingSQL* C, TDAComponentFixture*) { EXPECT_NE(C->FindMacro(u"TAB"), nullptr); }},
        {"ReadFinalSQL", update + u"  \r\n", execute, updated},
        {"ScanParams", update, [](TRecordingSQL*, TCustomDAConnection*) {},
         [](TRecordingSQL* C, TDAComponentFixture*) { EXPECT_EQ(C->ParamCount(), 2); }},
        {"NeedRecreateProcCall", u"", procedure, computed},
        {"CheckSQL", u"", procedure, computed},
        {"IsUnknownParamOutput", u"CALL ADD_MUL(:A, :B, :PRODUCT)",
         [](TRecordingSQL* C, TCustomDAConnection*) {
             // This CALL is typed as text, not made by CreateProcCall, so no direction was given
             // to its parameters. With UnknownIsOutput left true, PRODUCT is read back after
             // execution as 2 * 3 = 6.
             C->ParamByName(u"A")->SetAsInteger(2);
             C->ParamByName(u"B")->SetAsInteger(3);
             C->Execute();
         },
         [](TRecordingSQL* C, TDAComponentFixture*) { EXPECT_EQ(C->ParamByName(u"PRODUCT")->AsInteger(), 6); }},
        {"ConvertEOLForBlobParams", u"UPDATE T SET BIN = :BIN WHERE ID = 1",
         [](TRecordingSQL* C, TCustomDAConnection* Conn) {
             // Turns conversion on for the connection while BlobEOL stays false. The four bytes a,
             // CR, LF, b must then arrive as four; a converted blob would have a length of 3.
             Conn->SetConvertEOL(true);
             C->ParamByName(u"BIN")->SetAsBlob("a\r\nb");
             C->Execute();
         },
         [](TRecordingSQL*, TDAComponentFixture* S) {
             // Blobs keep their line ends unless the command says otherwise.
             EXPECT_EQ(S->QueryRaw(u"SELECT length(BIN) FROM T WHERE ID = 1").AsInteger(), 4);
         }},
        {"WriteParamDesc", update, execute, updated},
        {"WriteParamValue", update, execute, updated},
        {"ReadParamDesc", u"", procedure, computed},
        {"ReadParamValue", u"", procedure, computed},
        {"ReadParamsFromCommand", u"", procedure, computed},
        {"CreateParams", u"", procedure, computed},
        {"WriteParams", update, execute, updated},
        {"ReadOutParams", u"", procedure, computed},
        {"FindResultParam", u"",
         [](TRecordingSQL* C, TCustomDAConnection*) {
             // No execution is needed: the direction from the procedure's description is enough to
             // tell the result parameter from the others.
             C->CreateProcCall(u"ADD_MUL");
             EXPECT_EQ(C->FindResultParam(), C->ParamByName(u"RESULT"));
         },
         nullptr},
        {"Prepare", update, prepare, described},
        {"UnPrepare", update, disconnect, nullptr},
        {"Execute", update, execute, updated},
    };
    for (const TOperationCase& c : cases) {
        SCOPED_TRACE(c.Operation);
        // Undoes what earlier cases wrote to row 1. Without it, the check for 'new' could pass on
        // the value left by a previous case even if the present command wrote nothing.
        F->ExecRaw(u"UPDATE T SET NAME = 'one', BIN = NULL WHERE ID = 1");
        // The connection outlives each command, so the option switched on by the blob case has to
        // be put back here.
        Connection->SetConvertEOL(false);
        auto* command = new TRecordingSQL(Owner.get());
        command->SetConnection(Connection);
        // For ScanMacros and ScanParams this assignment alone must reach the operation, as their
        // actions are empty.
        command->SQL()->SetText(c.SQL);
        c.Action(command, Connection);
        // Tested before Check runs, so nothing that Check calls on the command can add the missing
        // name.
        EXPECT_TRUE(command->Calls.count(c.Operation)) << "not reached through its slot";
        if (c.Check) c.Check(command, F.get());
        // Removes the command before the next case resets or closes the shared connection.
        delete command;
    }
}

// One row for each descriptor rule: how to set up the parameter P and what the driver's descriptor
// must then hold.
struct TParamDescCase {
    const char* Name;
    // Called after Prepare and before WriteParams, so the settings reach the descriptor only
    // through WriteParams.
    std::function<void(TDAParam*)> Setup;
    Word DataType;
    Word SubDataType;
    bool National;
    TParamDirection Direction;
    int Bound;  // -1: not checked
    // The expected size: characters for wide text, bytes for 8-bit text and byte arrays, and 0 for
    // the integer types.
    Integer Size;
    // The value the descriptor binds; Empty: not checked.
    Variant Value;
};

// Calls WriteParams directly and inspects the descriptor, with no execution in between. The
// statement has a single marker, so index 0 is always P.
TEST_P(CommandOperations, DescriptorsTakeTypeFlagsSizeAndValue) {
    // The direction decides how text is sized. With input, "abc" gives a size of 3; the same text
    // with an unknown direction gets SQLiteMaxStringSize, because a longer value might come back.
    auto input = [](TDAParam* P) { P->SetParamType(ptInput); };
    // For text the rules apply in this order: a declared size wins (10 for "abc"), then input text
    // with content takes its own length, and all other text, the empty string included, takes the
    // default room. A word value is rounded to a whole number, so 2.6 is bound as 3.
    const std::vector<TParamDescCase> cases = {
        {"wide input text sized by its value", [&](TDAParam* P) { input(P), P->SetAsString(u"abc"); }, dcWideString, 0,
         false, pdInput, 1, 3, Variant(String(u"abc"))},
        {"8-bit input text sized by its bytes", [&](TDAParam* P) { input(P), P->SetAsAnsiString("abcd"); }, dcAnsiString,
         0, false, pdInput, 1, 4, Variant()},
        {"declared size wins", [&](TDAParam* P) { input(P), P->SetAsString(u"abc"), P->SetSize(10); }, dcWideString, 0,
         false, pdInput, 1, 10, Variant()},
        {"text of unknown direction may come back: the default room", [](TDAParam* P) { P->SetAsString(u"abc"); },
         dcWideString, 0, false, pdUnknown, 1, SQLiteMaxStringSize, Variant(String(u"abc"))},
        {"output text gets the default room", [](TDAParam* P) { P->SetDataType(ftString), P->SetParamType(ptOutput); },
         dcAnsiString, 0, false, pdOutput, -1, SQLiteMaxStringSize, Variant()},
        {"empty input text gets the default room", [&](TDAParam* P) { input(P), P->SetAsString(u""); }, dcWideString, 0,
         false, pdInput, 1, SQLiteMaxStringSize, Variant()},
        {"national and sub-type",
         [&](TDAParam* P) { input(P), P->SetAsString(u"x"), P->SetNational(true), P->SetSubDataType(7); },
         dcWideString, 7, true, pdInput, 1, 1, Variant()},
        {"integer input", [&](TDAParam* P) { input(P), P->SetAsInteger(5); }, dcInt32, 0, false, pdInput, 1, 0,
         Variant(5)},
        {"word value rounded", [](TDAParam* P) { P->SetDataType(ftWord), P->SetValue(Variant(2.6)); }, dcUInt16, 0,
         false, pdUnknown, 1, 0, Variant(3)},
        {"text to bytes", [&](TDAParam* P) { input(P), P->SetDataType(ftVarBytes), P->SetValue(Variant(String(u"AB"))); },
         dcVarBytes, 0, false, pdInput, 1, 2, Variant()},
        {"unbound null", [](TDAParam* P) { P->SetDataType(ftInteger), P->SetBound(false); }, dcInt32, 0, false, pdUnknown, 0, 0, Variant()},
    };
    for (const TParamDescCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TCustomDASQL* command = NewCommand(u"SELECT :P AS V");
        // Prepare comes before the setup, so the types and values set afterwards must be carried
        // over by WriteParams and cannot have been picked up during the prepare.
        command->Prepare();
        c.Setup(command->ParamByName(u"P"));
        // The argument asks for the values as well as the descriptions; the checks on the bound
        // value below depend on it.
        command->WriteParams(true);
        ASSERT_EQ(command->ICommand()->GetParamCount(), 1);
        TParamDesc* desc = command->ICommand()->GetParam(0);
        EXPECT_EQ(desc->GetName(), u"P");
        EXPECT_EQ(desc->GetDataType(), c.DataType);
        EXPECT_EQ(desc->GetSubDataType(), c.SubDataType);
        EXPECT_EQ(desc->GetNational(), c.National);
        EXPECT_EQ(desc->GetParamType(), c.Direction);
        // A case with -1 makes no claim about the flag; 1 expects it set and 0 expects it clear.
        if (c.Bound >= 0) EXPECT_EQ(desc->GetIsBound(), c.Bound == 1);
        EXPECT_EQ(desc->GetSize(), c.Size);
        if (!VarIsEmpty(c.Value)) EXPECT_TRUE(VarSameValue(desc->GetValue(), c.Value)) << StringToUtf8(VarToStr(desc->GetValue()));
        // A byte array cannot be given in the table's Value column as simply as a scalar, so that
        // case leaves Value empty and its content is compared here: "AB" becomes the bytes 0x41
        // and 0x42.
        if (c.DataType == dcVarBytes) EXPECT_EQ(VarArrayToBytes(desc->GetValue()), (TBytes{0x41, 0x42}));
        delete command;
    }
}

// ID occurs twice in the text but is one parameter of the component, so the number of markers and
// the number of parameters differ.
TEST_P(CommandOperations, DescriptorsFollowTheParametersByPosition) {
    TCustomDASQL* command = NewCommand(u"UPDATE T SET NAME = :NAME WHERE ID = :ID OR ID = :ID");
    command->Prepare();
    // The driver parsed three markers; the component has two parameters.
    command->ParamByName(u"NAME")->SetAsString(u"both");
    // One assignment has to serve both ID markers. Both conditions then compare with 2, and only
    // the second row is renamed.
    command->ParamByName(u"ID")->SetAsInteger(2);
    command->Execute();
    // After execution the descriptors match the component's two parameters in order; the third
    // one, made for the repeated marker, is gone.
    ASSERT_EQ(command->ICommand()->GetParamCount(), 2);
    EXPECT_EQ(command->ICommand()->GetParam(0)->GetName(), u"NAME");
    EXPECT_EQ(command->ICommand()->GetParam(1)->GetName(), u"ID");
    EXPECT_EQ(F->QueryRaw(u"SELECT NAME FROM T WHERE ID = 2").AsString(), u"both");
}

TEST_P(CommandOperations, ParametersTheDriverDescribedReplaceTheGivenOnes) {
    // A command of its own: the parameters are reused by position, renamed, and the surplus freed.
    TCustomDASQL* command = NewCommand(u"");
    // Must come before the text is set. Otherwise the assignment would create NAME and ID by
    // itself, and the test would not show what the prepare does.
    command->SetParamCheck(false);
    command->SQL()->SetText(u"UPDATE T SET NAME = :NAME WHERE ID = :ID");
    // Three parameters with wrong names stand against two markers. X and Y should be renamed to
    // NAME and ID, and Z should be dropped; the pointer is kept to show that the first object is
    // reused and not replaced.
    TDAParam* first = command->Params()->CreateParam(ftUnknown, u"X", ptUnknown);
    command->Params()->CreateParam(ftUnknown, u"Y", ptUnknown);
    command->Params()->CreateParam(ftUnknown, u"Z", ptUnknown);
    command->Prepare();
    ASSERT_EQ(command->ParamCount(), 2);
    EXPECT_EQ(command->Params()->Items(0), first);
    EXPECT_EQ(command->Params()->Items(0)->Name(), u"NAME");
    EXPECT_EQ(command->Params()->Items(1)->Name(), u"ID");
    // Looked up by the new names, which proves that the renamed parameters are the ones sent to
    // the server.
    command->ParamByName(u"NAME")->SetAsString(u"described");
    command->ParamByName(u"ID")->SetAsInteger(1);
    command->Execute();
    EXPECT_EQ(F->QueryRaw(u"SELECT NAME FROM T WHERE ID = 1").AsString(), u"described");

    // A dataset's prepare takes them the same way.
    TCustomDADataSet* dataSet = F->CreateDataSet(Owner.get());
    dataSet->SetConnection(Connection);
    // Again set before the text, so the count of 0 checked below shows that the one parameter
    // found later comes from the prepare.
    dataSet->SetParamCheck(false);
    dataSet->SQL()->SetText(u"SELECT NAME FROM T WHERE ID = :ID");
    EXPECT_EQ(dataSet->ParamCount(), 0);
    dataSet->Prepare();
    ASSERT_EQ(dataSet->ParamCount(), 1);
    dataSet->ParamByName(u"ID")->SetAsInteger(2);
    dataSet->Open();
    EXPECT_EQ(dataSet->FieldByName(u"NAME")->AsString(), u"two");
}

// Makes the parameters disagree with the CALL text by deleting one, then executes. Whether the
// text changes depends only on what NeedRecreateProcCall answers.
TEST_P(CommandOperations, AProcedureCallIsRebuiltWhereTheCommandAsks) {
    struct TCase {
        const char* Name;
        bool Recreate;
        String Text;
    };
    // With the answer false the text keeps its :PRODUCT marker although the parameter is gone;
    // with true it is written again from the remaining parameters and lists A and B only. The line
    // end comes from reading the text as a list of lines.
    for (const TCase& c : {TCase{"kept", false, u"CALL ADD_MUL(:A, :B, :PRODUCT)\r\n"},
                           TCase{"rebuilt from the parameters", true, u"CALL ADD_MUL(:A, :B)\r\n"}}) {
        SCOPED_TRACE(c.Name);
        auto* command = NewCommand<TRecordingSQL>(u"");
        // Set before the call is created, so the same answer holds for every step of the case.
        command->RecreateProcCall = c.Recreate;
        command->CreateProcCall(u"ADD_MUL");
        command->Prepare();
        // PRODUCT is removed only after Prepare, so the mismatch first shows at execution.
        command->Params()->Delete(command->ParamByName(u"PRODUCT")->Index());
        command->ParamByName(u"A")->SetAsInteger(6);
        command->ParamByName(u"B")->SetAsInteger(7);
        command->Execute();
        EXPECT_EQ(command->SQL()->Text(), c.Text);
        // The sum 6 + 7 = 13 must come back in both cases, so neither the leftover marker nor the
        // rebuild may disturb the result parameter.
        EXPECT_EQ(command->ParamByName(u"RESULT")->AsInteger(), 13);
        // A rebuild assigns a new text, and the command must not forget which procedure that text
        // calls.
        EXPECT_EQ(command->StoredProcName(), u"ADD_MUL");
        delete command;
    }
}

// Writing and reading are tested with separate commands: CR LF becomes LF on the way to the
// server, and LF becomes CR LF on the way back.
TEST_P(CommandOperations, MemoLineEndsUnderConvertEOL) {
    struct TCase {
        const char* Name;
        bool ConvertEOL;
        bool BlobEOL;
        String Stored;     // what the server holds after writing "a" CR LF "b"
        Integer BlobSize;  // the blob written with the same text
        String ReadBack;   // the procedure's "x" LF "y" as the output parameter reads it
    };
    // The text written has 4 bytes with CR LF and 3 with LF alone. The last case shows that the
    // command's answer for blobs counts only while the connection converts: BlobEOL is true there,
    // yet the size stays 4.
    const std::vector<TCase> cases = {
        {"converted", true, false, u"a\nb", 4, u"x\r\ny"},
        {"blobs too where the command says so", true, true, u"a\nb", 3, u"x\r\ny"},
        {"left alone", false, true, u"a\r\nb", 4, u"x\ny"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Set before either command is created, since both take the option from this connection.
        Connection->SetConvertEOL(c.ConvertEOL);
        auto* write = NewCommand<TRecordingSQL>(u"UPDATE T SET TXT = :TXT, BIN = :BIN WHERE ID = 1");
        write->BlobEOL = c.BlobEOL;
        // The same characters go in once as a memo and once as a blob, so any difference in what
        // is stored comes from the type of the parameter.
        write->ParamByName(u"TXT")->SetAsMemo(u"a\r\nb");
        write->ParamByName(u"BIN")->SetAsBlob("a\r\nb");
        write->Execute();
        EXPECT_EQ(F->QueryRaw(u"SELECT TXT FROM T WHERE ID = 1").AsString(), c.Stored);
        EXPECT_EQ(F->QueryRaw(u"SELECT length(BIN) FROM T WHERE ID = 1").AsInteger(), c.BlobSize);
        // The value the user set stays as it was.
        EXPECT_EQ(write->ParamByName(u"TXT")->AsMemo(), u"a\r\nb");

        TCustomDASQL* read = NewCommand(u"");
        read->CreateProcCall(u"TWO_LINES");
        // Retyped after CreateProcCall, which is what creates the parameter. As a memo, the value
        // x LF y falls under the line end conversion when it is read.
        read->ParamByName(u"LINES")->SetDataType(ftMemo);
        read->Execute();
        EXPECT_EQ(read->ParamByName(u"LINES")->AsMemo(), c.ReadBack);
        delete write;
        delete read;
    }
}

// The dataset passes the work to its inner command, so the text, the parameters and the
// procedure's name must be visible from both.
TEST_P(CommandOperations, DataSetBuildsAProcedureCall) {
    TCustomDADataSet* dataSet = F->CreateDataSet(Owner.get());
    dataSet->SetConnection(Connection);
    dataSet->BuildProcCall(u"ADD_MUL");
    EXPECT_EQ(dataSet->SQL()->Text(), u"CALL ADD_MUL(:A, :B, :PRODUCT)\r\n");
    // Four parameters against three markers: the result parameter is in the list but has no place
    // in the CALL text.
    ASSERT_EQ(dataSet->ParamCount(), 4);
    EXPECT_EQ(dataSet->ParamByName(u"RESULT")->ParamType(), ptResult);
    EXPECT_EQ(dataSet->Command()->StoredProcName(), u"ADD_MUL");
    EXPECT_FALSE(dataSet->Command()->StoredProcIsQuery());
    dataSet->ParamByName(u"A")->SetAsInteger(2);
    dataSet->ParamByName(u"B")->SetAsInteger(9);
    dataSet->Execute();
    // 2 + 9 = 11 and 2 * 9 = 18, different numbers from the other procedure tests and from each
    // other, so swapped outputs would show.
    EXPECT_EQ(dataSet->ParamByName(u"RESULT")->AsInteger(), 11);
    EXPECT_EQ(dataSet->ParamByName(u"PRODUCT")->AsInteger(), 18);
}

// Settings a form stream must give back: parameters with their types and values, macros, and
// the stored procedure of the text.
void ExpectSettingsKept(TCustomDASQL* Command) {
    // The macro must come back unexpanded as &COND, with its value kept apart from the text.
    EXPECT_EQ(Command->SQL()->Text(), u"SELECT NAME FROM T WHERE ID = :ID AND &COND\r\n");
    ASSERT_EQ(Command->ParamCount(), 1);
    // GiveSettings never sets this type itself; it follows from SetAsInteger and has to survive
    // the stream together with the value.
    EXPECT_EQ(Command->ParamByName(u"ID")->DataType(), ftInteger);
    EXPECT_EQ(Command->ParamByName(u"ID")->ParamType(), ptInput);
    EXPECT_EQ(Command->ParamByName(u"ID")->AsInteger(), 2);
    ASSERT_EQ(Command->Macros()->Count(), 1);
    EXPECT_EQ(Command->MacroByName(u"COND")->Value(), u"NAME = 'two'");
    EXPECT_EQ(Command->StoredProcName(), u"PICK");
    EXPECT_TRUE(Command->StoredProcIsQuery());
}

void GiveSettings(TCustomDASQL* Command) {
    // The text goes first because scanning it creates the parameter ID and the macro COND, which
    // the next lines look up by name.
    Command->SQL()->SetText(u"SELECT NAME FROM T WHERE ID = :ID AND &COND");
    Command->ParamByName(u"ID")->SetParamType(ptInput);
    Command->ParamByName(u"ID")->SetAsInteger(2);
    Command->MacroByName(u"COND")->SetValue(u"NAME = 'two'");
    Command->SetStoredProcName(u"PICK");
    Command->SetStoredProcIsQuery(true);
}

// Does the round trip twice, once for a command inside a dataset and once for a command that
// stands alone, as each writes the settings through its own component.
TEST_P(CommandOperations, FormStreamKeepsParametersMacrosAndStoredProcedure) {
    TMemoryStream stream;
    TCustomDADataSet* source = F->CreateDataSet(Owner.get());
    source->SetName(u"Query1");
    GiveSettings(source->Command());
    WriteComponentToStream(stream, source);
    // Writing leaves the position at the end, so reading without this step would find no data.
    stream.SetPosition(0);
    // A second owner, so that the source and the copy, which both carry the name Query1, do not
    // meet under the same one.
    TComponent otherOwner(nullptr);
    TCustomDADataSet* copy = F->CreateDataSet(&otherOwner);
    ReadComponentFromStream(stream, copy);
    ExpectSettingsKept(copy->Command());
    // The source had no connection when it was written, so the copy needs one before it can open.
    copy->SetConnection(Connection);
    // Opening proves that the settings work and do not merely compare equal: the condition becomes
    // ID = 2 AND NAME = 'two', which matches the second row.
    copy->Open();
    EXPECT_EQ(copy->FieldByName(u"NAME")->AsString(), u"two");
    copy->Close();

    TMemoryStream commandStream;
    auto* command = new TCustomDASQL(Owner.get());
    command->SetName(u"SQL1");
    GiveSettings(command);
    WriteComponentToStream(commandStream, command);
    commandStream.SetPosition(0);
    // Has no owner and lives on the stack, so it is destroyed at the end of the test.
    TCustomDASQL commandCopy(nullptr);
    ReadComponentFromStream(commandStream, &commandCopy);
    ExpectSettingsKept(&commandCopy);
}

}  // namespace

// The tests run once for each factory listed here. Another driver's fixture can be added to the
// list, provided it understands the raw SQL used in SetUp.
INSTANTIATE_TEST_SUITE_P(SQLite, CommandOperations, ::testing::Values(TDAComponentFixtureFactory(MakeSQLiteFixture)));
