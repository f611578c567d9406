// The Oracle SQL monitor: the type and value texts of Oracle parameters, the process's Oracle
// monitor, and the application's statements over the stand-in reported to OnSQL and to an
// external monitor listening on loopback.
#include "OraSessionSupport.h"

#include "dataaccess/framework/DBMonitorClient.h"
#include "dataaccess/framework/DBMonitorMessages.h"
#include "dataaccess/framework/REZevivoMonitor.h"
#include "dataaccess/oracle/OraDataSet.h"
#include "dataaccess/oracle/OraSQLMonitor.h"
#include "platform/rtl/DateTime.h"
#include "tests/platform/net/LoopbackListener.h"
#include "testserver/ApplicationStatements.h"
#include "testserver/SampleErp.h"

#include <functional>

namespace {

using TMonitorPtr = std::unique_ptr<TOraSQLMonitor, TFreeDeleter>;

// A row of the two tables below. Each table fills just the expected text it tests and leaves the
// other one null, and an empty fill leaves the parameter without a value.
struct TParamCase {
    const char* what;
    TFieldType type;
    std::function<void(TOraParam*)> fill;
    const char16_t* dataType;
    const char16_t* value;
};

// A parameter of a fresh collection, typed and filled by the case.
class OraSQLMonitorTextTest : public ::testing::Test {
protected:
    // Replaces the whole collection, so a parameter from an earlier call is gone once this is
    // called again. The cast relies on TOraParams creating its items as TOraParam.
    TOraParam* NewParam(TFieldType type, const std::function<void(TOraParam*)>& fill) {
        params = std::make_unique<TOraParams>();
        auto* param = static_cast<TOraParam*>(params->CreateParam(type, u"NAME", ptInput));
        if (fill) fill(param);
        return param;
    }
    std::unique_ptr<TOraParams> params;
    // Lives as long as the fixture, which is one test. The instance test below starts by requiring
    // that no monitor is left over, so it must not outlive that.
    TMonitorPtr monitor{new TOraSQLMonitor(nullptr)};
};

// Character types carry a length in brackets, taken from the value: "ABC" gives VARCHAR[3] and a
// null string VARCHAR[0]. Other types give a fixed word, the object kinds add their type name or
// "unknown", and a type the monitor has no word for gives an empty text rather than an error.
TEST_F(OraSQLMonitorTextTest, TypeTextOfEveryKind) {
    // The inner lambda keeps just the pointer, which stays valid because each row passes a string
    // literal.
    auto text = [](const char16_t* value) { return [value](TOraParam* p) { p->SetAsString(value); }; };
    const TParamCase cases[] = {
        {"string counts characters", ftString, text(u"ABC"), u"VARCHAR[3]", nullptr},
        {"wide string counts characters", ftWideString, text(u"año"), u"VARCHAR[3]", nullptr},
        {"null string", ftString, nullptr, u"VARCHAR[0]", nullptr},
        {"fixed char", ftFixedChar, text(u"AB"), u"CHAR[2]", nullptr},
        {"fixed wide char", ftFixedWideChar, text(u"ABCD"), u"CHAR[4]", nullptr},
        {"string array with a size", ftString,
         [](TOraParam* p) {
             // Length is the number of elements and size the width of one: 3 elements of size 10
             // give VARCHAR[10], not VARCHAR[3]. Without a size the brackets are left out, as the
             // next row shows.
             p->SetLength(3);
             p->SetSize(10);
         },
         u"VARCHAR[10]", nullptr},
        {"string array without a size", ftString, [](TOraParam* p) { p->SetLength(3); }, u"VARCHAR", nullptr},
        {"blob", ftBlob, nullptr, u"BLOB", nullptr},
        {"LOB blob", ftOraBlob, nullptr, u"BLOB", nullptr},
        {"LOB clob", ftOraClob, nullptr, u"CLOB", nullptr},
        {"memo", ftMemo, nullptr, u"LONG", nullptr},
        {"wide memo", ftWideMemo, nullptr, u"LONG", nullptr},
        {"cursor", ftCursor, nullptr, u"CURSOR", nullptr},
        {"object without type", ftADT, nullptr, u"OBJECT:unknown", nullptr},
        {"varray without type", ftArray, nullptr, u"ARRAY:unknown", nullptr},
        {"REF without type", ftReference, nullptr, u"Ref:unknown", nullptr},
        {"nested table without type", ftDataSet, nullptr, u"TABLE:unknown", nullptr},
        {"timestamp", ftTimeStamp, nullptr, u"TIMESTAMP", nullptr},
        {"bfile", ftBFile, nullptr, u"BFILE", nullptr},
        {"label", ftLabel, nullptr, u"LABEL", nullptr},
        {"interval year to month", ftIntervalYM, nullptr, u"INTERVAL_YM", nullptr},
        {"interval day to second", ftIntervalDS, nullptr, u"INTERVAL_DS", nullptr},
        {"timestamp with time zone", ftTimeStampTZ, nullptr, u"TIMESTAMP_TZ", nullptr},
        {"timestamp with local time zone", ftTimeStampLTZ, nullptr, u"TIMESTAMP_LTZ", nullptr},
        {"number", ftNumber, nullptr, u"NUMBER", nullptr},
        {"xmltype", ftXML, nullptr, u"XMLTYPE", nullptr},
        {"unknown", ftUnknown, nullptr, u"Unknown", nullptr},
        {"integer", ftInteger, nullptr, u"INTEGER", nullptr},
        {"large integer", ftLargeint, nullptr, u"INTEGER", nullptr},
        {"boolean", ftBoolean, nullptr, u"BOOLEAN", nullptr},
        {"float", ftFloat, nullptr, u"FLOAT", nullptr},
        {"date", ftDate, nullptr, u"DATE", nullptr},
        {"date and time", ftDateTime, nullptr, u"DATE", nullptr},
        {"time", ftTime, nullptr, u"TIME", nullptr},
        {"variant", ftVariant, nullptr, u"VARIANT", nullptr},
        {"interface", ftInterface, nullptr, u"INTERFACE", nullptr},
        {"dispatch", ftIDispatch, nullptr, u"DISPATCH", nullptr},
        {"small integer has no name", ftSmallint, nullptr, u"", nullptr},
        {"BCD has no name", ftBCD, nullptr, u"", nullptr},
        {"formatted BCD has no name", ftFMTBcd, nullptr, u"", nullptr},
        {"host type past formatted BCD", ftLongWord, nullptr, u"", nullptr},
    };
    // Both sides are turned into UTF-8 so that a mismatch prints as readable text, followed by the
    // name of the row.
    for (const TParamCase& c : cases) {
        TOraParam* param = NewParam(c.type, c.fill);
        EXPECT_EQ(StringToUtf8(monitor->GetParamDataType(param)), StringToUtf8(c.dataType)) << c.what;
    }
}

// A value's text depends on its kind: strings stand between apostrophes with their trailing blanks
// kept, arrays and LOBs show a count in place of their contents, and a null of any type listed
// here is <NULL>.
TEST_F(OraSQLMonitorTextTest, ValueTextOfEveryKind) {
    // The time part is deliberately not midnight, so that a text with the date alone differs from
    // one with date and time.
    const TDateTime moment = EncodeDate(2026, 3, 4) + EncodeTime(13, 45, 10, 0);
    const TParamCase cases[] = {
        {"string between apostrophes", ftString, [](TOraParam* p) { p->SetAsString(u"ABC"); }, nullptr, u"'ABC'"},
        {"fixed char", ftFixedChar, [](TOraParam* p) { p->SetAsString(u"AB "); }, nullptr, u"'AB '"},
        {"wide string", ftWideString, [](TOraParam* p) { p->SetAsString(u"año"); }, nullptr, u"'año'"},
        {"PL/SQL table", ftInteger,
         [](TOraParam* p) {
             // The table flag chooses the wording. An array without it, as in the next row, is
             // reported as <ARRAY[n]>.
             p->SetTable(true);
             p->SetLength(3);
         },
         nullptr, u"<PL/SQL TABLE[3]>"},
        {"array", ftString, [](TOraParam* p) { p->SetLength(2); }, nullptr, u"<ARRAY[2]>"},
        {"null string", ftString, nullptr, nullptr, u"<NULL>"},
        {"null integer", ftInteger, nullptr, nullptr, u"<NULL>"},
        {"null date", ftDate, nullptr, nullptr, u"<NULL>"},
        {"null LOB", ftOraClob, nullptr, nullptr, u"<NULL>"},
        {"null object", ftADT, nullptr, nullptr, u"<NULL>"},
        {"blob counts bytes", ftBlob, [](TOraParam* p) { p->SetAsBlob("12345"); }, nullptr, u"<BLOB:5>"},
        {"memo counts bytes", ftMemo, [](TOraParam* p) { p->SetAsMemo(u"abc"); }, nullptr, u"<BLOB:3>"},
        {"integer as the framework writes it", ftInteger, [](TOraParam* p) { p->SetAsInteger(42); }, nullptr, u"42"},
    };
    for (const TParamCase& c : cases) {
        TOraParam* param = NewParam(c.type, c.fill);
        EXPECT_EQ(StringToUtf8(monitor->GetParamValue(param)), StringToUtf8(c.value)) << c.what;
    }
    // A date shows its time too; a date and time is quoted.
    TOraParam* date = NewParam(ftDate, [&](TOraParam* p) { p->SetAsDate(moment); });
    EXPECT_EQ(monitor->GetParamValue(date), DateTimeToStr(moment));
    // Proves that the check above means something: if the two formats gave the same text here, a
    // lost time would go unseen.
    EXPECT_NE(monitor->GetParamValue(date), DateToStr(moment));
    // This call replaces the collection that owns the date parameter, so the checks on date have
    // to come before it.
    TOraParam* stamp = NewParam(ftDateTime, [&](TOraParam* p) { p->SetAsDateTime(moment); });
    // The expected text is built from the parameter's own string, so the test does not depend on
    // the date format in force.
    EXPECT_EQ(monitor->GetParamValue(stamp), u"'" + stamp->AsString() + u"'");
}

// The line joins the texts tested above: a colon and the name, then the type text and the
// direction in parentheses, then the value text after an equals sign.
TEST_F(OraSQLMonitorTextTest, ParameterLineOfAString) {
    NewParam(ftString, [](TOraParam* p) { p->SetAsString(u"ABC"); });
    EXPECT_EQ(monitor->GetParams(params.get()), u":NAME(VARCHAR[3],IN)='ABC'");
    EXPECT_EQ(monitor->GetCaption(), u"RODO");
    // Defaults: every output but the handled form, and the usual trace flags.
    EXPECT_EQ(monitor->Options().Bits(), 15u);
    // As a sum of bits, 1643 is 1024 + 512 + 64 + 32 + 8 + 2 + 1, so seven flags are on by
    // default. A change to the defaults has to change this number too.
    EXPECT_EQ(monitor->TraceFlags().Bits(), 1643u);
}

// The place of the process's monitor is taken by the first one created while it is empty. Freeing
// that monitor empties the place even if another one is alive, and a monitor created afterwards
// can take it.
TEST(OraSQLMonitorInstanceTest, TheFirstMonitorIsTheOracleMonitorUntilItGoes) {
    // Fails if an earlier test in the process left its monitor alive, in which case the rest would
    // prove nothing.
    ASSERT_EQ(TOraSQLMonitor::GetMonitor(), nullptr);
    TMonitorPtr first(new TOraSQLMonitor(nullptr));
    TMonitorPtr second(new TOraSQLMonitor(nullptr));
    EXPECT_EQ(TOraSQLMonitor::GetMonitor(), first.get());
    std::vector<String> seenBySecond;
    second->SetOnSQL([&](TObject*, const String& Text, TDATraceFlag) { seenBySecond.push_back(Text); });
    first.reset();
    EXPECT_EQ(TOraSQLMonitor::GetMonitor(), nullptr);
    // The second does not take over: nothing is reported to it.
    TCustomDASQLMonitor::CustomMessage(TOraSQLMonitor::StaticClass(), nullptr, u"hello");
    EXPECT_TRUE(seenBySecond.empty());
    // Freed before the third is created, so that the third takes an empty place with no other
    // monitor around.
    second.reset();
    TMonitorPtr third(new TOraSQLMonitor(nullptr));
    EXPECT_EQ(TOraSQLMonitor::GetMonitor(), third.get());
}

// The application's statements on the BELMIRA sample, through a session in direct mode.
class OraSQLMonitorTest : public OraSessionTest {
protected:
    // The base goes first because the sample is generated into its engine. The data is made once
    // for the suite, and the tests here just read it.
    static void SetUpTestSuite() {
        OraSessionTest::SetUpTestSuite();
        GenerateSampleErp(*engine, {1, 20});
    }
    // The queries refer to a session, so they go before the base's teardown, and so does the
    // monitor.
    void TearDown() override {
        queries.clear();
        monitor.reset();
        OraSessionTest::TearDown();
    }
    // The monitor is a member of the fixture and exists before any session does, so a handler set
    // before this call sees the connect as its first event.
    TOraSession* BelmiraSession() {
        TOraSession* session = NewSession(u"BELMIRA", u"belmira");
        session->Connect();
        return session;
    }
    // The expanded text serves twice: it is what the query is given and what the server is
    // expected to have received, so both must come from here.
    static std::string CompaniesSQL() {
        return application_sql::ExpandMacros(application_sql::kCompaniesBelmira, {{"PREF", "BELMIRA"}});
    }
    // The company list of a period, as the application asks for it.
    TOraQuery* CompaniesOf(TOraSession* session, const String& period) {
        // The list takes ownership at once, so the query is freed even if a later step throws.
        // Callers only borrow the pointer returned.
        queries.emplace_back(new TOraQuery(nullptr));
        TOraQuery* q = queries.back().get();
        // The external monitor reports this name as the ObjectName of the statement, and a test
        // compares it.
        q->SetName(u"qrEmpresas");
        q->SetSession(session);
        q->SQL()->SetText(Utf8ToString(CompaniesSQL()));
        // PERIODO exists only once the text has been set. Its direction appears as IN in the
        // reported parameter line, and a four-character period makes its type VARCHAR[4].
        q->ParamByName(u"PERIODO")->SetParamType(ptInput);
        q->ParamByName(u"PERIODO")->SetAsString(period);
        q->Open();
        return q;
    }

    TMonitorPtr monitor{new TOraSQLMonitor(nullptr)};
    std::vector<std::unique_ptr<TOraQuery>> queries;
};

TEST_F(OraSQLMonitorTest, ApplicationStatementsReachOnSQL) {
    monitor->SetOptions({moCustom});
    std::vector<std::pair<TDATraceFlag, String>> seen;
    monitor->SetOnSQL([&](TObject*, const String& Text, TDATraceFlag Flag) { seen.emplace_back(Flag, Text); });
    TOraSession* session = BelmiraSession();
    TOraQuery* q = CompaniesOf(session, u"2015");
    EXPECT_GT(q->RecordCount(), 0);
    // Done before the events are examined, so that the disconnect is the last of them.
    session->Disconnect();

    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front().first, tfConnect);
    EXPECT_EQ(seen.front().second, u"Connect: BELMIRA@" + Here());
    // The expected report is the final statement, a line break and one line for the parameter.
    // "2015" has four characters, hence VARCHAR[4].
    const String executed = q->FinalSQL() + u"\r\n:PERIODO(VARCHAR[4],IN)='2015'";
    // Looks for the first execution, since the connect and possibly other events come before it.
    auto execute = std::find_if(seen.begin(), seen.end(), [](const auto& e) { return e.first == tfQExecute; });
    ASSERT_NE(execute, seen.end());
    EXPECT_EQ(StringToUtf8(execute->second), StringToUtf8(executed));
    EXPECT_EQ(seen.back().first, tfConnect);
    EXPECT_EQ(seen.back().second, u"Disconnect: BELMIRA@" + Here());
    // The server received the application's text (its line ends as written).
    EXPECT_TRUE(Sent(CompaniesSQL())) << ::testing::PrintToString(Statements());
}

// A prepared query closed and opened again per period, as the application does per
// counterpart: every open reaches OnSQL, and the debug window of a query in debug mode, with
// the statement's text and that open's value; a monitor no output listens to shows nothing.
TEST_F(OraSQLMonitorTest, EveryOpenOfAPreparedQueryReachesTheOutputsWithItsText) {
    std::vector<String> onSQL, debugWindow;
    // No external monitor: its endpoint is the process's, shared with the other tests.
    monitor->SetOptions({moCustom});
    TOraSession* session = BelmiraSession();
    TOraQuery* q = CompaniesOf(session, u"2015");
    // Closing and preparing explicitly makes each later open run on a statement that is already
    // prepared, which is the case under test.
    q->Close();
    q->Prepare();
    const String sql = q->FinalSQL();
    // Changes the value while the query is closed but leaves it prepared. The text stays the same,
    // so a report can differ in the parameter line alone.
    const auto reopen = [&](const Char* period) {
        q->Close();
        q->ParamByName(u"PERIODO")->SetAsString(period);
        q->Open();
    };
    reopen(u"2014");  // nothing listens yet
    monitor->SetOnSQL([&](TObject*, const String& Text, TDATraceFlag Flag) {
        // Other events of an open are left out, so the size of the list is the number of
        // executions reported.
        if (Flag == tfQExecute) onSQL.push_back(Text);
    });
    const TShowDebugProc oldDebug = ShowDebugProc;
    // The hook is global to the process and the new one refers to locals of this test. It is put
    // back on every way out, including a failed ASSERT.
    auto restore = Finally([&] { ShowDebugProc = oldDebug; });
    ShowDebugProc = [&](TObject*, const String& SQL, const String&, TParams*) { debugWindow.push_back(SQL); };
    q->SetDebug(true);
    monitor->SetOptions({moDialog, moCustom});
    // The last value repeats the first, to show that an open with a value seen before is still
    // reported. The earlier open with 2014 must add nothing, so three entries are expected.
    for (const Char* period : {u"2015", u"2016", u"2015"}) reopen(period);
    q->Close();
    ASSERT_EQ(onSQL.size(), 3u);
    EXPECT_EQ(onSQL[0], sql + u"\r\n:PERIODO(VARCHAR[4],IN)='2015'");
    EXPECT_EQ(onSQL[1], sql + u"\r\n:PERIODO(VARCHAR[4],IN)='2016'");
    EXPECT_EQ(onSQL[2], onSQL[0]);
    // The debug window gets the statement without the parameter line, because its parameters
    // arrive as a separate argument. All three entries are therefore equal.
    EXPECT_EQ(debugWindow, (std::vector<String>(3, sql)));
}

// Every byte a client sent until it closed the connection.
std::vector<Byte> ReceiveUntilClosed(loopback::Peer& peer) {
    std::vector<Byte> bytes;
    for (;;) {
        pollfd p{peer.Handle(), POLLIN, 0};
        // The wait has a limit, so a client that neither sends nor closes ends the loop instead of
        // hanging the test. A timeout and a poll error both return what has arrived so far.
        if (::poll(&p, 1, qv::test::HangLimitMs()) <= 0) break;
        Byte chunk[4096];
        const ssize_t n = ::recv(peer.Handle(), chunk, sizeof chunk, 0);
        // Zero means the client has closed the connection and a negative result is an error; both
        // end the reading.
        if (n <= 0) break;
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    return bytes;
}

TEST_F(OraSQLMonitorTest, ApplicationStatementsReachTheExternalMonitor) {
    loopback::Listener listenerOfMonitor;
    // The monitor is switched off while its endpoint is set, so that the host and port are in
    // place when it becomes active again.
    monitor->SetActive(false);
    monitor->SetOptions({moDBMonitor});
    monitor->DBMonitorOptions()->SetHost(u"127.0.0.1");
    monitor->DBMonitorOptions()->SetPort(listenerOfMonitor.Port());
    monitor->SetActive(true);
    TOraSession* session = BelmiraSession();
    TOraQuery* q = CompaniesOf(session, u"2015");
    const String sql = q->FinalSQL();
    session->Disconnect();
    // Switching off ends the monitoring, and the finish message expected last depends on it. The
    // wait below then lets the queued messages leave before they are read.
    monitor->SetActive(false);
    ASSERT_TRUE(GetDBMonitor().WaitIdle(Cardinal(qv::test::HangLimitMs()))) << "HANG: the monitor never sent everything";

    // Accepting this late is fine: a TCP connection waits in the listener's queue, and what the
    // client sent is kept until it is read.
    loopback::Peer peer = listenerOfMonitor.Accept();
    ASSERT_TRUE(peer.Valid());
    const std::vector<Byte> bytes = ReceiveUntilClosed(peer);
    // The bytes are one run of messages with no other framing, so they are unpacked one after
    // another to the end.
    TBytesMessageUnPacker reader(bytes);
    std::vector<std::unique_ptr<TMonitorMessage>> messages;
    while (!reader.Eof()) messages.push_back(ReadMonitorMessage(reader));

    ASSERT_FALSE(messages.empty());
    auto* startup = dynamic_cast<TStartupMessage*>(messages.front().get());
    ASSERT_NE(startup, nullptr);
    EXPECT_EQ(startup->Description, u"RODO monitoring is started");
    // Keeps the first execute event only, which is taken to be the company list.
    const TEventStartMessage* execute = nullptr;
    for (const auto& m : messages)
        if (auto* start = dynamic_cast<TEventStartMessage*>(m.get()))
            if (start->EventType == metExecute && !execute) execute = start;
    ASSERT_NE(execute, nullptr);
    EXPECT_EQ(execute->SQL, sql);
    // The description carries the statement with its parameter line, while the SQL field above
    // holds the statement alone.
    EXPECT_EQ(execute->Description, u"SQL Execute: " + sql + u"\r\n:PERIODO(VARCHAR[4],IN)='2015'");
    EXPECT_EQ(execute->ObjectName, u"qrEmpresas");
    EXPECT_EQ(execute->ObjectTypeName, u"TOraQuery");
    // Must stop the test on failure, because the checks below index the list.
    ASSERT_EQ(execute->Params.size(), 1u);
    EXPECT_EQ(execute->Params[0].Name, u"PERIODO");
    EXPECT_EQ(execute->Params[0].DataType, u"VARCHAR[4]");
    EXPECT_EQ(execute->Params[0].ParamType, u"IN");
    EXPECT_EQ(execute->Params[0].Value, u"'2015'");
    auto* finish = dynamic_cast<TEventMessage*>(messages.back().get());
    ASSERT_NE(finish, nullptr);
    EXPECT_EQ(finish->Description, u"RODO monitoring is finished");
}

}  // namespace
