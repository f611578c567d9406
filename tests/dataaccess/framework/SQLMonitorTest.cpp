// The SQL monitor component's outputs: the texts each event produces for the outside tool and
// for OnSQL (with and without handles), the parameter lines, trace-flag filtering, the debug
// window with and without an active instance, the outside tool's client over the process-
// local class table, and the external monitor end to end over a loopback listener.
#include "dataaccess/framework/DASQLMonitor.h"
#include "dataaccess/framework/DBMonitorClient.h"
#include "dataaccess/framework/DBMonitorMessages.h"
#include "dataaccess/framework/REZevivo.h"
#include "dataaccess/framework/REZevivoMonitor.h"
#include "dataaccess/framework/REZevivoParams.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Strings.h"
#include "platform/win/ComBase.h"
#include "tests/platform/net/LoopbackListener.h"
#include "tests/support/TestDAComponents.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// A monitor whose first instance is its class's active one, with the base's outputs.
class TOutputsMonitor : public TCustomDASQLMonitor {
    QV_CLASS(TOutputsMonitor, TCustomDASQLMonitor)

    explicit TOutputsMonitor(TComponent* Owner) : TCustomDASQLMonitor(Owner) {
        // Takes the slot of its class when that is free, because the static entry points are given
        // a class and reach its active instance. A second monitor built while the first holds the
        // slot stays unreached by them.
        if (!ActiveMonitor(StaticClass())) SetActiveMonitor(StaticClass(), this);
    }
    // The caption comes back on the wire as the beginning of the startup message: "Quilvaro test
    // monitoring is started".
    String GetCaption() override { return u"Quilvaro test"; }
};

// A monitor class of which no instance exists.
class TIdleMonitor : public TCustomDASQLMonitor {
    // The tests pass just the class reference. The constructor leaves the active slot alone, so
    // even an instance would not make HasMonitor true by being built.
    QV_CLASS(TIdleMonitor, TCustomDASQLMonitor)
    explicit TIdleMonitor(TComponent* Owner) : TCustomDASQLMonitor(Owner) {}
};

// The outside tool's client as a test sees it: what it was registered with and told.
struct TSMClientLog {
    // Names and Components grow together, one entry for each registration, so equal indexes belong
    // to the same call.
    std::vector<AnsiString> Names;
    std::vector<TComponent*> Components;
    std::vector<String> Statements;
    // Holds the callback of the latest registration and is empty before the first one. A test must
    // see the monitor registered before it calls this.
    TSMSetTraceFlagsFunc SetTraceFlags;
};

// Both bases bring the reference-counting methods, so the three overrides send them to
// TInterfacedObject. That keeps one count per object, whichever base pointer the caller holds.
class TFakeSMClient : public TInterfacedObject, public ISMClient {
    QV_CLASS(TFakeSMClient, TInterfacedObject)

    explicit TFakeSMClient(TSMClientLog* Log) : FLog(Log) {}
    HRESULT QueryInterface(const TGUID& IID, void** Obj) override { return TInterfacedObject::QueryInterface(IID, Obj); }
    Integer _AddRef() override { return TInterfacedObject::_AddRef(); }
    Integer _Release() override { return TInterfacedObject::_Release(); }
    HRESULT RegisterClient(const AnsiString& Name, TComponent* Component, TSMSetTraceFlagsFunc SetTraceFlags) override {
        FLog->Names.push_back(Name);
        FLog->Components.push_back(Component);
        FLog->SetTraceFlags = std::move(SetTraceFlags);
        return S_OK;
    }
    // The text is cut by Len and not by a terminating zero, then converted so that tests can
    // compare it with String literals.
    HRESULT AddStatement(const char* Statement, Integer Len) override {
        FLog->Statements.push_back(AnsiToString(AnsiString(Statement, static_cast<std::size_t>(Len))));
        return S_OK;
    }

private:
    // Borrowed, not owned: the log has to outlive each client that was created with it.
    TSMClientLog* FLog;
};

// Registers the fake tool for the life of the guard.
struct TFakeToolRegistration {
    // The factory makes a new client for each creation and copies the Log pointer, so declare the
    // log before this guard. The cast settles that the IUnknown handed out is the one under
    // ISMClient, the interface the monitor talks to.
    explicit TFakeToolRegistration(TSMClientLog* Log) {
        RegisterComClass(CLASS_SMClient, [Log]() -> IUnknown* { return static_cast<ISMClient*>(new TFakeSMClient(Log)); });
    }
    // Once this has run, creating the tool fails, which the second half of
    // OutsideToolIsRegisteredAndSetsTraceFlags depends on.
    ~TFakeToolRegistration() { UnregisterComClass(CLASS_SMClient); }
};

struct TOnSQLCall {
    String Text;
    TDATraceFlag Flag;
};

// Writes an address the way the monitor shows it after the $ of a handle, with 8 as the digit
// count: an object at 0x12AB40 gives 0012AB40.
String Hex(const void* Obj) { return IntToHex(static_cast<Int64>(reinterpret_cast<uintptr_t>(Obj)), 8); }

// Makes the 32-bit id under which the external monitor's messages report an object, by mixing the
// upper half of the address into the lower. For 0x00007FFF12345678 the upper half is 0x7FFF and
// the result 0x12342987. An address that fits 32 bits comes out unchanged.
Cardinal Folded(const void* Obj) {
    const auto value = static_cast<UInt64>(reinterpret_cast<uintptr_t>(Obj));
    return static_cast<Cardinal>(value ^ (value >> 32));
}

// Owner frees the connection, the transaction and the dataset, so the raw pointers to them are
// plain references. Monitor stands apart from Owner, which lets a test drop and rebuild it while
// the components live on.
class SQLMonitorTest : public ::testing::Test {
public:
    void SetUp() override {
        Owner = std::make_unique<TComponent>(nullptr);
        Connection = new TTestDAConnection(Owner.get());
        // The names, the user and the server set here reappear in the expected texts, as in
        // "scott@srv" and "Conn$...". Changing one of them breaks the tables below.
        Connection->SetName(u"Conn");
        Connection->SetUsername(u"scott");
        Connection->SetServer(u"srv");
        // No connection is given to the transaction, so its events read "Start: " with nothing
        // after the colon and its handle stands alone. ObjectTypesAndConnections sets a default
        // connection itself.
        Transaction = new TTestDATransaction(Owner.get());
        Transaction->SetName(u"Trans");
        DataSet = new TTestDADataSet(Owner.get());
        DataSet->SetName(u"Qry");
        // This link is what makes the monitor name the connection beside the dataset, both in
        // handles and as the parent in messages.
        DataSet->SetConnection(Connection);
    }
    void TearDown() override {
        // The monitor goes first, while the components it reports on still exist.
        Monitor.reset();
        Owner.reset();
        // The hook is global and the tests store lambdas in it that refer to their own locals, so
        // one left behind would reach into a dead stack frame during the next test.
        ShowDebugProc = nullptr;
    }
    // A monitor reporting to OnSQL (and to the tool when it is registered), without the
    // external monitor, which the end-to-end test alone uses.
    void CreateMonitor(TMonitorOptions Options) {
        // The new monitor is built before the assignment destroys the old one. With an old one
        // still alive the constructor would find the slot taken and the new monitor would hear
        // nothing, so call Monitor.reset() before creating a second one.
        Monitor = std::make_unique<TOutputsMonitor>(nullptr);
        Monitor->SetOptions(Options);
        // Calls keeps growing until a test clears it. The sender is dropped here, so no test that
        // reads Calls can check it.
        Monitor->SetOnSQL([this](TObject*, const String& Text, TDATraceFlag Flag) { Calls.push_back({Text, Flag}); });
    }
    std::vector<String> CallTexts() const {
        std::vector<String> texts;
        for (const auto& call : Calls) texts.push_back(call.Text);
        return texts;
    }

    std::unique_ptr<TComponent> Owner;
    TTestDAConnection* Connection = nullptr;
    TTestDATransaction* Transaction = nullptr;
    TTestDADataSet* DataSet = nullptr;
    std::unique_ptr<TOutputsMonitor> Monitor;
    std::vector<TOnSQLCall> Calls;
    // The trace calls take the id by reference: the call before an operation fills it in and the
    // call after it passes it back, which pairs the end message with its start.
    Integer ID = 0;
};

TEST_F(SQLMonitorTest, DefaultsAreTheDocumentedValues) {
    TOutputsMonitor monitor(nullptr);
    // The sets are compared as bits, so this also notices a flag that moved to another position:
    // 1643 is 1024+512+64+32+8+2+1, and the 15 below is the four lowest bits.
    EXPECT_EQ(monitor.TraceFlags().Bits(), 1643u);
    EXPECT_EQ(monitor.Options().Bits(), 15u);
    EXPECT_EQ(monitor.DBMonitorOptions()->Port(), 1000);
    EXPECT_EQ(monitor.DBMonitorOptions()->ReconnectTimeout(), 5000);
    EXPECT_EQ(monitor.DBMonitorOptions()->SendTimeout(), 1000);
    EXPECT_EQ(monitor.DBMonitorOptions()->Host(), u"");
    EXPECT_EQ(monitor.GetCaption(), u"Quilvaro test");
    // The source is changed before the copy is made. With the defaults still in place, an Assign
    // that did nothing would pass as well.
    TDBMonitorOptions copy;
    monitor.DBMonitorOptions()->SetHost(u"monitorhost");
    monitor.DBMonitorOptions()->SetPort(1234);
    copy.Assign(monitor.DBMonitorOptions());
    EXPECT_EQ(copy.Host(), u"monitorhost");
    EXPECT_EQ(copy.Port(), 1234);
}

// Each entry point with the text the outside tool receives and the one OnSQL receives (empty:
// that output is not called for this call).
struct TEventCase {
    const char* Name;
    // Gets the fixture as an argument, so the table can be written without captures and each call
    // still uses that test's components and ID.
    std::function<void(SQLMonitorTest&)> Call;
    String ToolText;
    String OnSQLText;
    // Compared just when OnSQLText is not empty. In the silent cases it merely documents the
    // event's kind.
    TDATraceFlag Flag;
};

class SQLMonitorEventTest : public SQLMonitorTest {
public:
    // Plays each case against one monitor with both outputs on and compares what arrived at each.
    // Handled adds the option that puts component handles into the texts, and nothing else differs
    // between the two runs.
    void Run(const std::vector<TEventCase>& Cases, bool Handled) {
        // The order matters: the log comes before the registration that points to it, and both
        // come before the monitor that will create the client.
        TSMClientLog log;
        TFakeToolRegistration tool(&log);
        TMonitorOptions options{moSQLMonitor, moCustom};
        if (Handled) options += TMonitorOptions{moHandled};
        CreateMonitor(options);
        // These two flags are not in the default set. Without them the destroyed-object and pool
        // cases would produce no text.
        Monitor->SetTraceFlags(Monitor->TraceFlags() + TDATraceFlags{tfObjDestroy, tfPool});
        for (const auto& c : Cases) {
            SCOPED_TRACE(c.Name);
            // Both records start empty for each case, so the comparisons below also catch a text
            // that arrives twice.
            log.Statements.clear();
            Calls.clear();
            c.Call(*this);
            // An empty ToolText stands for no statement at all, so it is compared with an empty
            // list and not with a list holding one empty string.
            EXPECT_EQ(log.Statements, c.ToolText.empty() ? std::vector<String>{} : std::vector<String>{c.ToolText});
            if (c.OnSQLText.empty()) {
                EXPECT_TRUE(Calls.empty());
            } else {
                // ASSERT and not EXPECT, because the next two lines index the first element.
                ASSERT_EQ(Calls.size(), 1u);
                EXPECT_EQ(Calls[0].Text, c.OnSQLText);
                EXPECT_EQ(Calls[0].Flag, c.Flag);
            }
        }
        // The client held by the monitor writes to the local log, so the monitor has to go before
        // this function returns. TearDown would be too late.
        Monitor.reset();
    }
};

// The static entry points use this class reference to find the active TOutputsMonitor.
TClass Cls() { return TOutputsMonitor::StaticClass(); }

TEST_F(SQLMonitorEventTest, EventsWithoutHandles) {
    EDAError error(1017, u"ORA-01017: invalid username/password");
    // Nothing is destroyed in the two destroyed-object cases; the monitor is merely told so. An
    // object without a name is reported by its class name and address, even though handles are
    // switched off in this test.
    auto* unnamed = new TComponent(Owner.get());
    // Prepare, unprepare and execute reach the tool with an "SQL " prefix that OnSQL does not get,
    // while the other events send both outputs the same text. The blank at the end of texts such
    // as "Savepoint SP1 " is part of the expected value. The retaining variant expects no user and
    // server even for a connection, unlike the plain commit.
    const std::vector<TEventCase> cases = {
        {"prepare before", [](auto& t) { TCustomDASQLMonitor::SQLPrepare(Cls(), t.DataSet, u"SELECT 1", nullptr, t.ID, true); },
         u"SQL Prepare: SELECT 1", u"Prepare: SELECT 1", tfQPrepare},
        {"prepare after", [](auto& t) { TCustomDASQLMonitor::SQLPrepare(Cls(), t.DataSet, u"SELECT 1", nullptr, t.ID, false); },
         u"", u"", tfQPrepare},
        {"unprepare before", [](auto& t) { TCustomDASQLMonitor::SQLUnprepare(Cls(), t.DataSet, u"SELECT 1", nullptr, t.ID, true); },
         u"SQL Unprepare: SELECT 1", u"Unprepare: SELECT 1", tfQPrepare},
        {"unprepare after reaches the tool again",
         [](auto& t) { TCustomDASQLMonitor::SQLUnprepare(Cls(), t.DataSet, u"SELECT 1", nullptr, t.ID, false); },
         u"SQL Unprepare: SELECT 1", u"", tfQPrepare},
        {"execute before", [](auto& t) { TCustomDASQLMonitor::SQLExecute(Cls(), t.DataSet, u"DELETE FROM T", nullptr, u"Open", t.ID, true); },
         u"SQL Execute [Open]: DELETE FROM T", u"DELETE FROM T", tfQExecute},
        {"execute after", [](auto& t) { TCustomDASQLMonitor::SQLExecute(Cls(), t.DataSet, u"DELETE FROM T", nullptr, u"Open", t.ID, false); },
         u"", u"", tfQExecute},
        {"connect", [](auto& t) { TCustomDASQLMonitor::DBConnect(Cls(), t.Connection, t.ID, true); },
         u"Connect: scott@srv", u"Connect: scott@srv", tfConnect},
        {"disconnect", [](auto& t) { TCustomDASQLMonitor::DBDisconnect(Cls(), t.Connection, t.ID, true); },
         u"Disconnect: scott@srv", u"Disconnect: scott@srv", tfConnect},
        {"connect after", [](auto& t) { TCustomDASQLMonitor::DBConnect(Cls(), t.Connection, t.ID, false); }, u"", u"", tfConnect},
        {"start of a transaction component", [](auto& t) { TCustomDASQLMonitor::TRStart(Cls(), t.Transaction, t.ID, true); },
         u"Start: ", u"Start: ", tfTransact},
        {"commit of a connection", [](auto& t) { TCustomDASQLMonitor::TRCommit(Cls(), t.Connection, t.ID, true); },
         u"Commit: scott@srv", u"Commit: scott@srv", tfTransact},
        {"rollback", [](auto& t) { TCustomDASQLMonitor::TRRollback(Cls(), t.Transaction, t.ID, true); },
         u"Rollback: ", u"Rollback: ", tfTransact},
        {"commit retaining", [](auto& t) { TCustomDASQLMonitor::TRCommitRetaining(Cls(), t.Transaction, t.ID, true); },
         u"CommitRetaining: ", u"CommitRetaining: ", tfTransact},
        {"rollback retaining", [](auto& t) { TCustomDASQLMonitor::TRRollbackRetaining(Cls(), t.Connection, t.ID, true); },
         u"RollbackRetaining: ", u"RollbackRetaining: ", tfTransact},
        {"savepoint after is reported too", [](auto& t) { TCustomDASQLMonitor::TRSavepoint(Cls(), t.Transaction, u"SP1", false, t.ID); },
         u"Savepoint SP1 ", u"Savepoint SP1 ", tfTransact},
        {"rollback to savepoint", [](auto& t) { TCustomDASQLMonitor::TRRollbackToSavepoint(Cls(), t.Transaction, u"SP1", true, t.ID); },
         u"Rollback to savepoint SP1 ", u"Rollback to savepoint SP1 ", tfTransact},
        {"release savepoint", [](auto& t) { TCustomDASQLMonitor::TRReleaseSavepoint(Cls(), t.Transaction, u"SP1", true, t.ID); },
         u"Release savepoint SP1 ", u"Release savepoint SP1 ", tfTransact},
        {"error", [&](auto&) { TCustomDASQLMonitor::DBError(Cls(), error); },
         u"Error: ORA-01017: invalid username/password", u"Error: ORA-01017: invalid username/password", tfError},
        {"custom", [](auto& t) { TCustomDASQLMonitor::CustomMessage(Cls(), t.Connection, u"hello"); }, u"hello", u"hello", tfMisc},
        {"named object destroyed", [](auto& t) { TCustomDASQLMonitor::ObjectDestroyed(Cls(), t.DataSet); },
         u"Object destroyed: Qry", u"Object destroyed: Qry", tfObjDestroy},
        {"unnamed object destroyed", [&](auto&) { TCustomDASQLMonitor::ObjectDestroyed(Cls(), unnamed); },
         u"Object destroyed: TComponent ($" + Hex(unnamed) + u")", u"Object destroyed: TComponent ($" + Hex(unnamed) + u")",
         tfObjDestroy},
        {"pool", [](auto&) { TCustomDASQLMonitor::PoolMessage(Cls(), nullptr, u"Pool is cleared", false, false); },
         u"Pool is cleared", u"Pool is cleared", tfPool},
    };
    // The lambdas that capture by reference use error and unnamed from this function, which is
    // fine because Run finishes before they go out of scope.
    Run(cases, false);
}

TEST_F(SQLMonitorEventTest, HandlesNameTheComponentAndItsConnection) {
    // A handle is the component's name, a $ and its address, so the expected texts have to be put
    // together at run time.
    const String conn = u"Conn$" + Hex(Connection);
    const String qry = u"Qry$" + Hex(DataSet);
    const String trans = u"Trans$" + Hex(Transaction);
    // For statements the handles stand between the caption and the SQL, and OnSQL gets none. For
    // the other events they follow the text in both outputs and end with a blank. "Savepoint SP1
    // [" has two blanks: one closes the plain text, the other leads in the bracket.
    const std::vector<TEventCase> cases = {
        {"prepare", [](auto& t) { TCustomDASQLMonitor::SQLPrepare(Cls(), t.DataSet, u"SELECT 1", nullptr, t.ID, true); },
         u"SQL Prepare [" + qry + u"; " + conn + u"] : SELECT 1", u"Prepare: SELECT 1", tfQPrepare},
        {"execute", [](auto& t) { TCustomDASQLMonitor::SQLExecute(Cls(), t.DataSet, u"SELECT 1", nullptr, u"Open", t.ID, true); },
         u"SQL Execute [Open] [" + qry + u"; " + conn + u"] : SELECT 1", u"SELECT 1", tfQExecute},
        {"connect", [](auto& t) { TCustomDASQLMonitor::DBConnect(Cls(), t.Connection, t.ID, true); },
         u"Connect: scott@srv [" + conn + u"] ", u"Connect: scott@srv [" + conn + u"] ", tfConnect},
        {"savepoint", [](auto& t) { TCustomDASQLMonitor::TRSavepoint(Cls(), t.Transaction, u"SP1", true, t.ID); },
         u"Savepoint SP1  [" + trans + u"] ", u"Savepoint SP1  [" + trans + u"] ", tfTransact},
        {"custom", [](auto& t) { TCustomDASQLMonitor::CustomMessage(Cls(), t.DataSet, u"hello"); },
         u"hello [" + qry + u"; " + conn + u"] ", u"hello [" + qry + u"; " + conn + u"] ", tfMisc},
    };
    Run(cases, true);
}

// The type code and the connection the monitor reports an object under, asked again after more
// classes than a thread remembers were asked in between: each answer stays its class's own.
TEST_F(SQLMonitorTest, ObjectTypesAndConnections) {
    // Without this the transaction would have no connection to report and its expected parent
    // would be null.
    Transaction->SetDefaultConnection(Connection);
    // The command is held here and not by Owner, so it is gone before TearDown frees the
    // connection it was made from.
    std::unique_ptr<TCustomDASQL> command(Connection->CreateSQL());
    // No output is needed: the monitor serves just to be asked, and to be one of the objects asked
    // about.
    CreateMonitor({});
    struct TObjectCase {
        const char* What;
        TObject* Obj;
        Integer Type;
        TComponent* Parent;
    };
    const std::vector<TObjectCase> cases = {
        {"connection", Connection, motConnection, nullptr},
        {"transaction", Transaction, motTransaction, Connection},
        {"command", command.get(), motSQL, Connection},
        {"dataset", DataSet, motDataSet, Connection},
        {"plain component", Owner.get(), motOther, nullptr},
        {"monitor", Monitor.get(), motOther, nullptr},
        {"none", nullptr, motOther, nullptr},
    };
    // The seven objects are asked in the same order twice, so in the second round each answer
    // comes after six other questions.
    for (int round = 0; round < 2; ++round)
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.What) + ", round " + std::to_string(round));
            EXPECT_EQ(Monitor->GetObjectType(c.Obj), c.Type);
            EXPECT_EQ(Monitor->GetObjectConnection(c.Obj), c.Parent);
        }
}

TEST_F(SQLMonitorTest, ParameterTexts) {
    TDAParams params;
    struct TParamCase {
        const Char* Name;
        std::function<void(TDAParam*)> Fill;
        TParamType Direction;
        String Line;
    };
    // The string types show the length of the value and a blob shows its size in place of its
    // bytes. A parameter without a value gives <NULL>, and ptUnknown leaves out the direction with
    // its comma, as in ":C(Cursor)=<NULL>". In the first case SetDataType comes last because
    // SetAsString picks the wide type itself.
    const std::vector<TParamCase> cases = {
        {u"NAME", [](TDAParam* p) { p->SetAsString(u"abc"); p->SetDataType(ftString); }, ptInput, u":NAME(String[3],IN)='abc'"},
        {u"N", [](TDAParam* p) { p->SetAsInteger(42); }, ptOutput, u":N(Integer,OUT)=42"},
        {u"R", [](TDAParam* p) { p->SetDataType(ftFloat); }, ptResult, u":R(Float,RESULT)=<NULL>"},
        {u"IO", [](TDAParam* p) { p->SetAsWideString(u"xy"); }, ptInputOutput, u":IO(WideString[2],IN/OUT)='xy'"},
        {u"B", [](TDAParam* p) { p->SetAsBlob(AnsiString("\x01\x02\x03\x04", 4)); }, ptInput, u":B(Blob,IN)=<BLOB:4>"},
        {u"C", [](TDAParam* p) { p->SetDataType(ftCursor); }, ptUnknown, u":C(Cursor)=<NULL>"},
    };
    for (const auto& c : cases) {
        // The type starts as unknown, so the one in the expected line has to come from Fill.
        TDAParam* param = params.CreateParam(ftUnknown, c.Name, c.Direction);
        c.Fill(param);
    }
    CreateMonitor({});
    String expected;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(std::string(StringToAnsi(cases[i].Line)));
        TDAParams single;
        // Each parameter is copied into a list of its own so that GetParams returns a single line.
        // The placeholder name X is overwritten by Assign, which the name check below confirms.
        single.CreateParam(ftUnknown, u"X", ptUnknown)->Assign(params.Items(static_cast<Integer>(i)));
        TMsgSQLParams message;
        EXPECT_EQ(Monitor->GetParams(&single, message), cases[i].Line);
        ASSERT_EQ(message.size(), 1u);
        EXPECT_EQ(message[0].Name, cases[i].Name);
        // Lines are joined by a blank and a line break, with nothing before the first:
        // ":NAME(...)='abc' \r\n:N(Integer,OUT)=42" and so on.
        expected += (i ? u" \r\n" : u"") + cases[i].Line;
    }
    EXPECT_EQ(Monitor->GetParams(&params), expected);
}

TEST_F(SQLMonitorTest, StatementParametersFollowTheSQLOnlyWithTfParams) {
    TSMClientLog log;
    TFakeToolRegistration tool(&log);
    TDAParams params;
    params.CreateParam(ftString, u"NAME", ptInput)->SetAsAnsiString("abc");
    CreateMonitor({moSQLMonitor, moCustom});
    Integer id = 0;
    TCustomDASQLMonitor::SQLExecute(TOutputsMonitor::StaticClass(), DataSet, u"SELECT :NAME", &params, u"Execute", id, true);
    // The same trace takes two shapes: OnSQL gets one text with the parameters below the
    // statement, while the tool gets the parameters as a second statement.
    EXPECT_EQ(CallTexts(), std::vector<String>{u"SELECT :NAME\r\n:NAME(String[3],IN)='abc'"});
    EXPECT_EQ(log.Statements,
              (std::vector<String>{u"SQL Execute [Execute]: SELECT :NAME", u":NAME(String[3],IN)='abc'"}));

    Calls.clear();
    log.Statements.clear();
    // Takes out one flag and keeps the rest, so the missing parameter lines cannot be due to the
    // execute event being filtered.
    Monitor->SetTraceFlags(Monitor->TraceFlags() - TDATraceFlags{tfParams});
    TCustomDASQLMonitor::SQLExecute(TOutputsMonitor::StaticClass(), DataSet, u"SELECT :NAME", &params, u"Execute", id, true);
    EXPECT_EQ(CallTexts(), std::vector<String>{u"SELECT :NAME"});
    EXPECT_EQ(log.Statements, std::vector<String>{u"SQL Execute [Execute]: SELECT :NAME"});
}

TEST_F(SQLMonitorTest, TraceFlagsFilterEvents) {
    CreateMonitor({moCustom});
    // Of the four events that follow, this lets through the connect alone, although it comes last.
    Monitor->SetTraceFlags({tfConnect});
    Integer id = 0;
    const TClass cls = TOutputsMonitor::StaticClass();
    TCustomDASQLMonitor::SQLPrepare(cls, DataSet, u"SELECT 1", nullptr, id, true);
    TCustomDASQLMonitor::TRCommit(cls, Connection, id, true);
    TCustomDASQLMonitor::CustomMessage(cls, Connection, u"hello");
    TCustomDASQLMonitor::DBConnect(cls, Connection, id, true);
    EXPECT_EQ(CallTexts(), std::vector<String>{u"Connect: scott@srv"});
    // Destroyed objects and pool messages are off by default.
    Calls.clear();
    // The default set has to be put back first. With tfConnect alone the two events below would be
    // silent whatever the defaults are.
    Monitor->SetTraceFlags(TDATraceFlags::FromBits(TCustomDASQLMonitor::DefaultTraceFlags));
    TCustomDASQLMonitor::ObjectDestroyed(cls, DataSet);
    TCustomDASQLMonitor::PoolMessage(cls, nullptr, u"Pool", false, false);
    EXPECT_TRUE(Calls.empty());
}

TEST_F(SQLMonitorTest, InactiveMonitorTracesNothing) {
    CreateMonitor({moCustom});
    // A new monitor is inactive too, but it starts at its first trace. The explicit call is what
    // makes it stay silent.
    Monitor->SetActive(false);
    Integer id = 0;
    TCustomDASQLMonitor::DBConnect(TOutputsMonitor::StaticClass(), Connection, id, true);
    EXPECT_TRUE(Calls.empty());
    Monitor->SetActive(true);
    TCustomDASQLMonitor::DBConnect(TOutputsMonitor::StaticClass(), Connection, id, true);
    // One call and not two: the connect traced while the monitor was off is not delivered
    // afterwards.
    EXPECT_EQ(Calls.size(), 1u);
}

// A monitor created in code stays inactive, its outputs unstarted, until the first trace
// reaches it; that trace already gets through.
TEST_F(SQLMonitorTest, AMonitorCreatedInCodeStartsAtItsFirstTrace) {
    CreateMonitor({moCustom});
    // Has to be read before the trace below, since that trace is what starts the monitor.
    EXPECT_FALSE(Monitor->Active());
    Integer id = 0;
    TCustomDASQLMonitor::DBConnect(TOutputsMonitor::StaticClass(), Connection, id, true);
    EXPECT_TRUE(Monitor->Active());
    EXPECT_EQ(Calls.size(), 1u);
}

TEST_F(SQLMonitorTest, WithoutAnActiveInstanceOnlyTheDebugHookIsCalled) {
    std::vector<String> shown;
    ShowDebugProc = [&](TObject* Obj, const String& SQL, const String& Caption, TParams*) {
        EXPECT_EQ(Obj, DataSet);
        shown.push_back(Caption + u": " + SQL);
    };
    CreateMonitor({moCustom});  // of another class: it must hear nothing
    Integer id = 0;
    const TClass idle = TIdleMonitor::StaticClass();
    // An instance of another class exists at this point, so this also shows that the lookup goes
    // by class.
    EXPECT_FALSE(TCustomDASQLMonitor::HasMonitor(idle));
    // Of these three traces the hook hears the first: the call after the statement adds no second
    // window, and a connect has no statement to show.
    TCustomDASQLMonitor::SQLExecute(idle, DataSet, u"UPDATE T SET A = 1", nullptr, u"Execute", id, true);
    TCustomDASQLMonitor::SQLExecute(idle, DataSet, u"UPDATE T SET A = 1", nullptr, u"Execute", id, false);
    TCustomDASQLMonitor::DBConnect(idle, Connection, id, true);
    EXPECT_EQ(shown, std::vector<String>{u"Execute: UPDATE T SET A = 1"});
    EXPECT_TRUE(Calls.empty());
}

TEST_F(SQLMonitorTest, DebugWindowWithAnActiveInstance) {
    std::vector<TObject*> shown;
    ShowDebugProc = [&](TObject* Obj, const String&, const String&, TParams*) { shown.push_back(Obj); };
    // Has neither Debug nor a connection, so it is shown when moCustom is absent and skipped when
    // it is present.
    auto* other = new TTestDADataSet(Owner.get());
    // The dataset's inner command is expected in the window as well, although the test sets Debug
    // on the dataset alone.
    DataSet->SetDebug(true);
    // Stand-alone commands, one with Debug of its own.
    auto* command = new TCustomDASQL(Owner.get());
    command->SetConnection(Connection);
    command->SetDebug(true);
    auto* quiet = new TCustomDASQL(Owner.get());
    quiet->SetConnection(Connection);
    Integer id = 0;
    const TClass cls = TOutputsMonitor::StaticClass();
    struct TDialogCase {
        TMonitorOptions Options;
        std::vector<TObject*> Shown;
    };
    // With moCustom only components with Debug get the window; without it every component
    // not being designed does; without moDialog none.
    const std::vector<TDialogCase> cases = {
        {{moDialog, moCustom}, {DataSet, command, DataSet->Command()}},
        {{moDialog}, {DataSet, other, command, quiet, DataSet->Command()}},
        {{moCustom}, {}},
    };
    // Of the five objects traced, the three option sets show three, five and none.
    for (const auto& c : cases) {
        CreateMonitor(c.Options);
        shown.clear();
        // The objects are traced in the order in which the Shown lists name them, because the
        // lists are compared element by element.
        for (TObject* obj : std::initializer_list<TObject*>{DataSet, other, command, quiet, DataSet->Command()}) {
            TCustomDASQLMonitor::SQLPrepare(cls, obj, u"SELECT 1", nullptr, id, true);
            // The call after the statement must not open the window again. If it did, each object
            // would appear twice in shown.
            TCustomDASQLMonitor::SQLPrepare(cls, obj, u"SELECT 1", nullptr, id, false);
        }
        EXPECT_EQ(shown, c.Shown);
        // Frees the active slot for the monitor of the next round, since CreateMonitor would
        // otherwise build the new one while this one still holds it.
        Monitor.reset();
    }
}

TEST_F(SQLMonitorTest, OutsideToolIsRegisteredAndSetsTraceFlags) {
    TSMClientLog log;
    {
        TFakeToolRegistration tool(&log);
        CreateMonitor({moSQLMonitor});
        // Choosing the output is not enough: the monitor turns to the tool when it becomes active.
        EXPECT_FALSE(Monitor->SQLMonitorRegistered());
        Monitor->SetActive(true);
        ASSERT_TRUE(Monitor->SQLMonitorRegistered());
        // The tool knows the monitor by the file name of the running program, without its path.
        EXPECT_EQ(log.Names, std::vector<AnsiString>{StringToAnsi(ExtractFileName(ParamStr(0)))});
        EXPECT_EQ(log.Components, std::vector<TComponent*>{Monitor.get()});
        // COM is initialised once for as long as the client is held, and the count has to return
        // to 0 each time the client is let go.
        EXPECT_EQ(CoInitializeCount(), 1);
        // Acts as the tool does when its user picks flags. The bits replace the monitor's whole
        // set; they are not added to it.
        log.SetTraceFlags(TDATraceFlags{tfError}.Bits());
        EXPECT_EQ(Monitor->TraceFlags(), TDATraceFlags{tfError});
        // Switching the output off lets go of the tool.
        Monitor->SetOptions({});
        EXPECT_FALSE(Monitor->SQLMonitorRegistered());
        EXPECT_EQ(CoInitializeCount(), 0);
        // The monitor is still active, so switching the output on again registers at once, without
        // another SetActive.
        Monitor->SetOptions({moSQLMonitor});
        EXPECT_TRUE(Monitor->SQLMonitorRegistered());
        // Destroying a registered monitor has to let go of the tool too, which the count below
        // shows.
        Monitor.reset();
        EXPECT_EQ(CoInitializeCount(), 0);
    }
    // Not registered: creation fails quietly and OnSQL still works.
    CreateMonitor({moSQLMonitor, moCustom});
    Integer id = 0;
    // The trace starts the monitor, and that start is where it looks for the tool and does not
    // find it.
    TCustomDASQLMonitor::DBConnect(TOutputsMonitor::StaticClass(), Connection, id, true);
    EXPECT_FALSE(Monitor->SQLMonitorRegistered());
    // The failed attempt must leave no COM initialisation behind.
    EXPECT_EQ(CoInitializeCount(), 0);
    EXPECT_EQ(CallTexts(), std::vector<String>{u"Connect: scott@srv"});
}

// ---- the external monitor over loopback ----

class TPeerUnPacker : public TMessageUnPacker {
public:
    explicit TPeerUnPacker(loopback::Peer& peer) : peer_(peer) {}
    Byte ReadByte() override { return peer_.Receive(1)[0]; }
    // Four bytes, highest first: 00 00 04 D2 gives 1234. Each byte that is shifted is widened to
    // Cardinal first, since shifting a high bit into the sign of an int would be wrong.
    Integer ReadInteger() override {
        auto b = peer_.Receive(4);
        return Integer((Cardinal(b[0]) << 24) | (Cardinal(b[1]) << 16) | (Cardinal(b[2]) << 8) | b[3]);
    }
    // The length in front counts UTF-8 bytes, not characters. An empty string is just the four
    // length bytes, so nothing more is requested from the peer for it.
    String ReadString() override {
        Integer n = ReadInteger();
        auto b = n ? peer_.Receive(std::size_t(n)) : std::vector<uint8_t>();
        return Utf8ToString(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
    }

private:
    loopback::Peer& peer_;
};

// The next message that is not a connection check.
std::unique_ptr<TMonitorMessage> NextMessage(loopback::Peer& peer) {
    // Reading takes the message off the connection, so the checks skipped here are gone for the
    // caller.
    TPeerUnPacker unpacker(peer);
    // The limit ends the test with an error when twenty checks come in a row, where an open loop
    // would go on for as long as they keep arriving.
    for (int i = 0; i < 20; ++i) {
        auto message = ReadMonitorMessage(unpacker);
        if (message->MessageType() != mtConnectionCheck) return message;
    }
    throw std::runtime_error("only connection checks");
}

template <typename T>
T& As(const std::unique_ptr<TMonitorMessage>& m) {
    // The reference points into the message m owns. Callers that read several fields keep the
    // message in a variable; a temporary is good for one field within the same expression.
    auto* p = dynamic_cast<T*>(m.get());
    if (!p) throw std::runtime_error("unexpected message type " + std::to_string(m->MessageType()));
    return *p;
}

TEST_F(SQLMonitorTest, ExternalMonitorEndToEnd) {
    loopback::Listener listener;
    CreateMonitor({moDBMonitor});
    Monitor->DBMonitorOptions()->SetHost(u"127.0.0.1");
    Monitor->DBMonitorOptions()->SetPort(listener.Port());
    Monitor->DBMonitorOptions()->SetReconnectTimeout(0);
    TDAParams params;
    params.CreateParam(ftInteger, u"A", ptInput)->SetAsInteger(1);
    EDAError error(1, u"ORA-00001: unique constraint violated");
    // Gives the error its source, so that it can be attributed to the dataset whose statement is
    // running.
    error.SetComponent(DataSet);

    const TClass cls = TOutputsMonitor::StaticClass();
    // Both start at 0 and are filled in by the first call that gets them. The checks below expect
    // a connect id other than 0 and an execute id that differs from it.
    Integer connectID = 0, executeID = 0;
    // The messages are expected in exactly the order of these five calls, with the error falling
    // between the start and the end of the execute.
    TCustomDASQLMonitor::DBConnect(cls, Connection, connectID, true);
    TCustomDASQLMonitor::DBConnect(cls, Connection, connectID, false);
    TCustomDASQLMonitor::SQLExecute(cls, DataSet, u"UPDATE T SET A = :A", &params, u"Execute", executeID, true);
    TCustomDASQLMonitor::DBError(cls, error);
    TCustomDASQLMonitor::SQLExecute(cls, DataSet, u"UPDATE T SET A = :A", &params, u"Execute", executeID, false);
    EXPECT_NE(connectID, 0);
    EXPECT_NE(executeID, connectID);

    // The connection is accepted after the last trace, so the traced calls are shown to return
    // without anyone reading at the other end.
    loopback::Peer peer = listener.Accept();
    ASSERT_TRUE(peer.Valid());
    auto startup = NextMessage(peer);
    EXPECT_EQ(As<TStartupMessage>(startup).Description, u"Quilvaro test monitoring is started");

    auto connectStart = NextMessage(peer);
    auto& cs = As<TEventStartMessage>(connectStart);
    EXPECT_EQ(cs.EventID, static_cast<Cardinal>(connectID));
    EXPECT_EQ(cs.EventType, metConnect);
    EXPECT_EQ(cs.Description, u"Connect: scott@srv");
    // A connect has no statement, so this field carries the connection's user and server, one per
    // line.
    EXPECT_EQ(cs.SQL, u"Username=scott\r\nServer=srv");
    EXPECT_EQ(cs.ObjectID, Folded(Connection));
    EXPECT_EQ(cs.ObjectName, u"Conn");
    // The type is compared as the bare number that travels, here and for the dataset below, so
    // renumbering the constants would be noticed.
    EXPECT_EQ(cs.ObjectType, 1);
    EXPECT_EQ(cs.ObjectTypeName, u"TTestDAConnection");
    // A connection is under no other object, and a missing parent is sent as 0.
    EXPECT_EQ(cs.ParentID, 0u);
    EXPECT_EQ(As<TEventEndMessage>(NextMessage(peer)).EventID, static_cast<Cardinal>(connectID));

    auto executeStart = NextMessage(peer);
    auto& es = As<TEventStartMessage>(executeStart);
    EXPECT_EQ(es.EventID, static_cast<Cardinal>(executeID));
    EXPECT_EQ(es.EventType, metExecute);
    // Unlike the text for the outside tool, this one does not name the "Execute" caption in
    // brackets, and it carries the parameter lines itself.
    EXPECT_EQ(es.Description, u"SQL Execute: UPDATE T SET A = :A\r\n:A(Integer,IN)=1");
    EXPECT_EQ(es.SQL, u"UPDATE T SET A = :A");
    EXPECT_EQ(es.Params, (TMsgSQLParams{{u"A", u"Integer", u"IN", u"1"}}));
    EXPECT_EQ(es.ObjectType, 4);
    EXPECT_EQ(es.ParentID, Folded(Connection));
    EXPECT_EQ(es.ParentName, u"Conn");
    EXPECT_EQ(es.ParentType, 1);

    // The error carries no id of its own: it lands on the execute it interrupted.
    auto errorEnd = NextMessage(peer);
    auto& ee = As<TEventEndMessage>(errorEnd);
    EXPECT_EQ(ee.EventID, static_cast<Cardinal>(executeID));
    EXPECT_TRUE(ee.Failed);
    EXPECT_EQ(ee.ErrorText, u"ORA-00001: unique constraint violated");
    // The failed execute is ended twice: once by the error and once by its own call after the
    // statement, both under the same id.
    EXPECT_EQ(As<TEventEndMessage>(NextMessage(peer)).EventID, static_cast<Cardinal>(executeID));

    // Switching the monitor off is what sends the finish event. It comes after the messages of the
    // traces above.
    Monitor->SetActive(false);
    auto finish = NextMessage(peer);
    EXPECT_EQ(As<TEventMessage>(finish).EventType, metFinish);
    // Waits until everything is sent, while peer is still open. The time limit turns a stuck
    // sender into a failed check.
    EXPECT_TRUE(GetDBMonitor().WaitIdle(Cardinal(qv::test::HangLimitMs()))) << "HANG: the monitor never sent everything";
}

}  // namespace

namespace {

// The sender thread makes a message's texts after the traced statement went on: a statement's
// messages still show its parameters as they stood at each trace, every kind with the texts the
// monitor makes for it, although the parameters change right after the start and are freed
// right after the end.
TEST_F(SQLMonitorTest, ExternalMonitorShowsTheParametersAsTheyStoodWhenTraced) {
    loopback::Listener listener;
    CreateMonitor({moDBMonitor});
    Monitor->DBMonitorOptions()->SetHost(u"127.0.0.1");
    Monitor->DBMonitorOptions()->SetPort(listener.Port());
    Monitor->DBMonitorOptions()->SetReconnectTimeout(0);
    // A whole day number, so there is no time part, and the expected text comes from DateToStr, so
    // the date format in use does not matter.
    const TDateTime day = 46000.0;
    struct TParamCase {
        const Char* Name;
        std::function<void(TDAParam*)> Fill;
        TParamType Direction;
        TMsgSQLParam Item;
    };
    const std::vector<TParamCase> cases = {
        {u"NAME", [](TDAParam* p) { p->SetAsString(u"abc"); p->SetDataType(ftString); }, ptInput,
         {u"NAME", u"String[3]", u"IN", u"'abc'"}},
        {u"N", [](TDAParam* p) { p->SetAsInteger(42); }, ptOutput, {u"N", u"Integer", u"OUT", u"42"}},
        {u"R", [](TDAParam* p) { p->SetDataType(ftFloat); }, ptResult, {u"R", u"Float", u"RESULT", u"<NULL>"}},
        {u"IO", [](TDAParam* p) { p->SetAsWideString(u"xy"); }, ptInputOutput,
         {u"IO", u"WideString[2]", u"IN/OUT", u"'xy'"}},
        {u"B", [](TDAParam* p) { p->SetAsBlob(AnsiString("\x01\x02\x03\x04", 4)); }, ptInput,
         {u"B", u"Blob", u"IN", u"<BLOB:4>"}},
        {u"C", [](TDAParam* p) { p->SetDataType(ftCursor); }, ptUnknown, {u"C", u"Cursor", u"", u"<NULL>"}},
        {u"D", [day](TDAParam* p) { p->SetAsDate(day); }, ptInput, {u"D", u"Date", u"IN", DateToStr(day)}},
    };
    // On the heap so that the list can be freed in the middle of the test.
    auto params = std::make_unique<TDAParams>();
    TMsgSQLParams traced;
    for (const auto& c : cases) {
        c.Fill(params->CreateParam(ftUnknown, c.Name, c.Direction));
        traced.push_back(c.Item);
    }
    const String sql = u"CALL P(:NAME, :N, :R, :IO, :B, :C, :D)";
    const TClass cls = TOutputsMonitor::StaticClass();
    TCustomDASQLMonitor::SQLExecute(cls, DataSet, sql, params.get(), u"Execute", ID, true);
    // Replaces each value right after the start was traced. A start message that read the live
    // parameters would show "later 0" where 'abc' is expected.
    for (Integer i = 0; i < params->Count(); ++i) params->Items(i)->SetAsString(u"later " + IntToStr(i));
    TMsgSQLParams later;
    // Records what the end message has to show, at the last moment the parameters exist unchanged.
    Monitor->GetMsgParams(params.get(), later);
    TCustomDASQLMonitor::SQLExecute(cls, DataSet, sql, params.get(), u"Execute", ID, false);
    // Freed before the connection is accepted and a message is read, so the expected texts have to
    // come from what the monitor kept for itself.
    params.reset();

    loopback::Peer peer = listener.Accept();
    ASSERT_TRUE(peer.Valid());
    EXPECT_EQ(NextMessage(peer)->MessageType(), mtStartup);
    auto start = NextMessage(peer);
    auto& s = As<TEventStartMessage>(start);
    EXPECT_EQ(s.EventID, static_cast<Cardinal>(ID));
    EXPECT_EQ(s.SQL, sql);
    EXPECT_EQ(s.Params, traced);
    EXPECT_EQ(s.Description, u"SQL Execute: " + sql + u"\r\n" + TCustomDASQLMonitor::ParamsText(traced));
    EXPECT_EQ(s.ObjectTypeName, u"TTestDADataSet");
    EXPECT_EQ(s.ParentTypeName, u"TTestDAConnection");
    auto end = NextMessage(peer);
    auto& e = As<TEventEndMessage>(end);
    EXPECT_EQ(e.EventID, static_cast<Cardinal>(ID));
    // Checked before the first element is used. It also rules out that the comparison of e.Params
    // succeeds on two empty lists.
    ASSERT_EQ(later.size(), cases.size());
    EXPECT_EQ(later[0].Value, u"'later 0'");
    EXPECT_EQ(e.Params, later);
    EXPECT_EQ(e.Description, u"SQL Execute: " + sql + u"\r\n" + TCustomDASQLMonitor::ParamsText(later));

    Monitor->SetActive(false);
    EXPECT_EQ(As<TEventMessage>(NextMessage(peer)).EventType, metFinish);
    EXPECT_TRUE(GetDBMonitor().WaitIdle(Cardinal(qv::test::HangLimitMs()))) << "HANG: the monitor never sent everything";
}

}  // namespace

namespace {

// A monitor that hides a password parameter behind texts of its own.
class TMaskingMonitor : public TCustomDASQLMonitor {
    QV_CLASS(TMaskingMonitor, TCustomDASQLMonitor)

    explicit TMaskingMonitor(TComponent* Owner) : TCustomDASQLMonitor(Owner) {
        // The slot belongs to this class, apart from that of TOutputsMonitor.
        if (!ActiveMonitor(StaticClass())) SetActiveMonitor(StaticClass(), this);
    }
    // The type has to be masked along with the value, because it carries the length: for
    // "s3cret-tiger" it would read WideString[12].
    String GetParamDataType(TParam* Param) override {
        return Hidden(Param) ? u"Secret" : TCustomDASQLMonitor::GetParamDataType(Param);
    }
    String GetParamParamType(TParam* Param) override {
        return Hidden(Param) ? u"HIDDEN" : TCustomDASQLMonitor::GetParamParamType(Param);
    }
    String GetParamValue(TParam* Param) override {
        return Hidden(Param) ? u"'***'" : TCustomDASQLMonitor::GetParamValue(Param);
    }

private:
    // The name is compared exactly, so a parameter spelled "Password" would be shown in full.
    static bool Hidden(TParam* Param) { return Param->Name() == u"PASSWORD"; }
};

// Reads messages from the peer and keeps every byte it read.
class TRecordingUnPacker : public TPeerUnPacker {
public:
    explicit TRecordingUnPacker(loopback::Peer& peer) : TPeerUnPacker(peer), peer_(peer) {}
    // Each read is repeated here instead of calling the base, which takes its bytes straight from
    // the peer and would leave the body of a string unrecorded.
    Byte ReadByte() override { return Keep(peer_.Receive(1))[0]; }
    Integer ReadInteger() override {
        auto b = Keep(peer_.Receive(4));
        return Integer((Cardinal(b[0]) << 24) | (Cardinal(b[1]) << 16) | (Cardinal(b[2]) << 8) | b[3]);
    }
    String ReadString() override {
        // Goes through the override above, so the length bytes are recorded as well.
        Integer n = ReadInteger();
        auto b = n ? Keep(peer_.Receive(std::size_t(n))) : std::vector<uint8_t>();
        return Utf8ToString(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
    }
    const std::string& Bytes() const { return bytes_; }

private:
    // Appends the bytes in the order they arrived and hands them on, so a read can be wrapped
    // without changing what it returns.
    std::vector<uint8_t> Keep(std::vector<uint8_t> b) {
        bytes_.append(b.begin(), b.end());
        return b;
    }
    // The base keeps its own reference private, hence a second one to the same peer.
    loopback::Peer& peer_;
    std::string bytes_;
};

// The texts a monitor makes of its parameters are the ones every output shows: a password that
// OnSQL sees masked never travels to the external monitor, neither in a message's parameters
// nor in its description, before or after the statement.
TEST_F(SQLMonitorTest, ExternalMonitorGetsTheParameterTextsTheMonitorMakes) {
    loopback::Listener listener;
    // The fixture's Monitor can hold just a TOutputsMonitor, so this one is a local and is set up
    // by hand.
    TMaskingMonitor monitor(nullptr);
    monitor.SetOptions({moDBMonitor, moCustom});
    monitor.DBMonitorOptions()->SetHost(u"127.0.0.1");
    monitor.DBMonitorOptions()->SetPort(listener.Port());
    monitor.DBMonitorOptions()->SetReconnectTimeout(0);
    std::vector<String> onSQL;
    monitor.SetOnSQL([&](TObject*, const String& Text, TDATraceFlag) { onSQL.push_back(Text); });
    TDAParams params;
    params.CreateParam(ftString, u"USERNAME", ptInput)->SetAsString(u"scott");
    params.CreateParam(ftString, u"PASSWORD", ptInput)->SetAsString(u"s3cret-tiger");
    const String sql = u"BEGIN LOGIN(:USERNAME, :PASSWORD); END;";
    // The user name was created as ftString but is expected as WideString[5], because SetAsString
    // sets the type along with the value.
    const TMsgSQLParams shown = {{u"USERNAME", u"WideString[5]", u"IN", u"'scott'"},
                                 {u"PASSWORD", u"Secret", u"HIDDEN", u"'***'"}};
    const TClass cls = TMaskingMonitor::StaticClass();
    TCustomDASQLMonitor::SQLPrepare(cls, DataSet, sql, &params, ID, true);
    TCustomDASQLMonitor::SQLPrepare(cls, DataSet, sql, &params, ID, false);
    TCustomDASQLMonitor::SQLExecute(cls, DataSet, sql, &params, u"Execute", ID, true);
    TCustomDASQLMonitor::SQLExecute(cls, DataSet, sql, &params, u"Execute", ID, false);
    TCustomDASQLMonitor::SQLUnprepare(cls, DataSet, sql, &params, ID, true);
    const String lines = TCustomDASQLMonitor::ParamsText(shown);
    // Three texts for five traces: the calls after prepare and execute add nothing for OnSQL.
    EXPECT_EQ(onSQL, (std::vector<String>{u"Prepare: " + sql + u"\r\n" + lines, sql + u"\r\n" + lines,
                                          u"Unprepare: " + sql + u"\r\n" + lines}));

    loopback::Peer peer = listener.Accept();
    ASSERT_TRUE(peer.Valid());
    TRecordingUnPacker unpacker(peer);
    std::vector<std::unique_ptr<TMonitorMessage>> messages;
    // Switched off before anything is read, so that the finish event is on its way and the loop
    // below has an end.
    monitor.SetActive(false);
    for (;;) {
        // Reads directly and not through NextMessage, so connection checks and the startup message
        // are recorded and searched too.
        messages.push_back(ReadMonitorMessage(unpacker));
        auto* event = dynamic_cast<TEventMessage*>(messages.back().get());
        // The cast would also accept a class derived from TEventMessage, so the message type is
        // checked besides.
        if (event && messages.back()->MessageType() == mtEvent && event->EventType == metFinish) break;
    }
    // Searches the raw bytes, which covers fields the checks below do not look at. The password is
    // plain ASCII, so in UTF-8 it would appear byte for byte.
    EXPECT_EQ(unpacker.Bytes().find("s3cret"), std::string::npos);
    std::size_t statements = 0;
    for (const auto& message : messages) {
        if (auto* start = dynamic_cast<TEventStartMessage*>(message.get())) {
            ++statements;
            EXPECT_EQ(start->Params, shown);
            EXPECT_EQ(start->Description.find(u"s3cret"), String::npos);
        }
        // The end messages carry the parameters again, so masking them at the start alone would
        // not be enough.
        if (auto* end = dynamic_cast<TEventEndMessage*>(message.get())) EXPECT_EQ(end->Params, shown);
    }
    // One start each for prepare, execute and unprepare. Without the count, the checks in the loop
    // would pass when no statement had arrived.
    EXPECT_EQ(statements, 3u);
    EXPECT_TRUE(GetDBMonitor().WaitIdle(Cardinal(qv::test::HangLimitMs())))
        << "HANG: the monitor never sent everything";
}

}  // namespace
