// The Oracle session component and its options: connect strings, what the driver connection
// receives and in which order, the session list and the process-wide mode, and the session's
// services against the stand-in over TCP.
#include "OraSessionSupport.h"

#include "dataaccess/core/VirtualTable.h"
#include "platform/net/WinSocket.h"
#include "platform/rtl/Strings.h"
#include "tests/support/ServerAnswerWait.h"
#include "tests/support/ServerSafetyNet.h"

#include <atomic>
#include <functional>
#include <thread>

namespace {

// One row holds the parts of a connect string and its text, and is used in both directions: the
// reading test sets the parts and compares the text, the writing test sets the text and compares
// the parts. The rows fill the fields by position, so a change of their order has to be carried
// into both tables.
struct ConnectStringCase {
    const char* what;
    String user, password, server;
    TConnectMode mode;
    String text;
};

}  // namespace

// The rows fix the composing rules. Empty parts drop out together with their separator, and "/"
// stands for missing credentials only when a mode follows. A part containing a separator or a
// blank is quoted and put in upper case, so ti@ger becomes "TI@GER", while a part that already has
// its quotes is left as it is.
TEST_F(OraSessionTest, ConnectStringReadsCredentialsServerAndMode) {
    const ConnectStringCase cases[] = {
        {"all parts", u"scott", u"tiger", u"prod", cmNormal, u"scott/tiger@prod"},
        {"all parts as SYSDBA", u"scott", u"tiger", u"prod", cmSysDBA, u"scott/tiger@prod AS SYSDBA"},
        {"nothing as SYSOPER", u"", u"", u"", cmSysOper, u"/ AS SYSOPER"},
        {"nothing as SYSASM", u"", u"", u"", cmSysASM, u"/ AS SYSASM"},
        {"nothing, normal mode", u"", u"", u"", cmNormal, u""},
        {"no password", u"scott", u"", u"prod", cmNormal, u"scott@prod"},
        {"no server", u"scott", u"tiger", u"", cmNormal, u"scott/tiger"},
        {"password with @", u"scott", u"ti@ger", u"prod", cmNormal, u"scott/\"TI@GER\"@prod"},
        {"user with a blank", u"my user", u"pw", u"", cmNormal, u"\"MY USER\"/pw"},
        {"password with /", u"u", u"a/b", u"", cmNormal, u"u/\"A/B\""},
        {"quoted password kept", u"u", u"\"a b\"", u"", cmNormal, u"u/\"a b\""},
        {"server with a blank", u"u", u"", u"my db", cmNormal, u"u@\"my db\""},
    };
    // One session serves all rows, so each row has to set all four parts; a part left out would
    // carry over from the row before.
    TOraSession* session = NewSession();
    for (const ConnectStringCase& k : cases) {
        SCOPED_TRACE(k.what);
        session->SetUsername(k.user);
        session->SetPassword(k.password);
        session->SetServer(k.server);
        session->SetConnectMode(k.mode);
        EXPECT_EQ(session->ConnectString(), k.text);
    }
}

// The opposite direction, with the parsing rules: the mode is recognised in either case, the
// quotes around a password are removed and its letters stay as written, and "/" yields an empty
// user and password.
TEST_F(OraSessionTest, ConnectStringWritesCredentialsServerAndMode) {
    const ConnectStringCase cases[] = {
        {"all parts", u"scott", u"tiger", u"prod", cmNormal, u"scott/tiger@prod"},
        {"SYSDBA", u"sys", u"pw", u"prod", cmSysDBA, u"sys/pw@prod as sysdba"},
        {"SYSOPER without credentials", u"", u"", u"", cmSysOper, u"/ AS SYSOPER"},
        {"quoted password", u"scott", u"ti@ger", u"prod", cmNormal, u"scott/\"ti@ger\"@prod"},
        {"user only", u"scott", u"", u"", cmNormal, u"scott"},
    };
    for (const ConnectStringCase& k : cases) {
        SCOPED_TRACE(k.what);
        // A new session starts with a user, a password and a server already set, so an empty
        // expected part proves that the text cleared it. The text "scott" alone must remove the
        // password tiger and the server address.
        TOraSession* session = NewSession();
        session->SetConnectString(k.text);
        EXPECT_EQ(session->Username(), k.user);
        EXPECT_EQ(session->Password(), k.password);
        EXPECT_EQ(session->Server(), k.server);
        EXPECT_EQ(session->ConnectMode(), k.mode);
    }
}

// A refused text must be refused as a whole, with none of its parts taken over.
TEST_F(OraSessionTest, ConnectStringWithUnknownModeIsRefusedAndChangesNothing) {
    TOraSession* session = NewSession();
    session->SetConnectString(u"scott/tiger@prod");
    try {
        // User, password and server are well formed here and only the mode is unknown. Parsing
        // that assigned each part as it was read would leave sys/pw@other behind, which the last
        // check of the test would show.
        session->SetConnectString(u"sys/pw@other AS SYSBOSS");
        FAIL() << "accepted";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"Invalid connect string");
    }
    EXPECT_EQ(session->ConnectString(), u"scott/tiger@prod");
}

// The setter compares before it acts: the text the session itself reports is no change and leaves
// the connection open, while another user closes it, so that a session never reports HR while
// still logged on as SCOTT.
TEST_F(OraSessionTest, WritingTheSameConnectStringKeepsTheSessionOpen) {
    TOraSession* session = ConnectedSession();
    session->SetConnectString(session->ConnectString());
    EXPECT_TRUE(session->Connected());
    session->SetConnectString(u"HR/hr@" + Here());
    EXPECT_FALSE(session->Connected());
    EXPECT_EQ(session->Username(), u"HR");
}

// The order is part of the contract between session and driver connection. The log is empty after
// SetUp, and CreateIConnection alone fills it, without a connect. FirstCodes keeps the first
// position of each code, so a value handed over a second time does not disturb the comparison.
TEST_F(OraSessionTest, NewDriverConnectionReceivesItsValuesInOrder) {
    auto* session = NewSession<TRecordingSession>();
    session->CreateIConnection();
    const std::vector<Integer> expected = {
        prConnectMode,      prDirect,         prHomeName,          prStatementCache,  prStatementCacheSize,
        prConnectionTimeout, prOptimizerMode, prClientIdentifier,  prSchema,          prUseUnicode,
        prThreadSafety,     prInternalName,   prCharLength,        prCharset,         prDateFormat,
        prDateLanguage,     prEnableIntegers, prEnableLargeint,    prEnableNumbers,   prEnableBCD,
        prEnableFMTBCD,     prEnableSQLTimeStamp, prDisconnectedMode, prAutoCommit,   prConvertEOL,
        prDefaultSortType};
    EXPECT_EQ(TRecordingOCIConnection::FirstCodes(), expected);
    // The driver keeps "Oracle timestamps" as its opposite.
    for (const auto& [code, value] : TRecordingOCIConnection::Log()) {
        // EnableOraTimestamp is true by default, so the negated value to expect is false, at every
        // place where the code was logged.
        if (code == prEnableSQLTimeStamp) {
            EXPECT_FALSE(value.AsBoolean());
        }
    }
}

// Each row changes one setting of a session whose driver connection exists already, and expects
// the value to be passed on at once. Values with a known default differ from it, such as 2 for a
// CharLength of 1 or 5 for a cache size of 20, because a setter may ignore a value it already has.
TEST_F(OraSessionTest, EverySettingReachesAnExistingDriverUnderItsCode) {
    struct Case {
        const char* what;
        std::function<void(TOraSession*)> set;
        Integer code;
        Variant value;
    } cases[] = {
        {"CharLength", [](TOraSession* s) { s->Options()->SetCharLength(2); }, prCharLength, Variant(2)},
        {"Charset trimmed", [](TOraSession* s) { s->Options()->SetCharset(u" UTF8 "); }, prCharset, Variant(u"UTF8")},
        {"UseUnicode", [](TOraSession* s) { s->Options()->SetUseUnicode(true); }, prUseUnicode, Variant(true)},
        {"ConvertEOL", [](TOraSession* s) { s->Options()->SetConvertEOL(true); }, prConvertEOL, Variant(true)},
        {"DateFormat", [](TOraSession* s) { s->Options()->SetDateFormat(u"DD.MM.YYYY"); }, prDateFormat,
         Variant(u"DD.MM.YYYY")},
        {"DateLanguage", [](TOraSession* s) { s->Options()->SetDateLanguage(u"SPANISH"); }, prDateLanguage,
         Variant(u"SPANISH")},
        {"EnableIntegers", [](TOraSession* s) { s->Options()->SetEnableIntegers(false); }, prEnableIntegers,
         Variant(false)},
        {"EnableLargeint", [](TOraSession* s) { s->Options()->SetEnableLargeint(true); }, prEnableLargeint,
         Variant(true)},
        {"EnableNumbers", [](TOraSession* s) { s->Options()->SetEnableNumbers(true); }, prEnableNumbers,
         Variant(true)},
        {"EnableOraTimestamp negated", [](TOraSession* s) { s->Options()->SetEnableOraTimestamp(false); },
         prEnableSQLTimeStamp, Variant(true)},
        {"OptimizerMode", [](TOraSession* s) { s->Options()->SetOptimizerMode(omFirstRows10); }, prOptimizerMode,
         Variant(Integer(omFirstRows10))},
        {"ConnectionTimeout", [](TOraSession* s) { s->Options()->SetConnectionTimeout(7); }, prConnectionTimeout,
         Variant(7)},
        {"StatementCache", [](TOraSession* s) { s->Options()->SetStatementCache(true); }, prStatementCache,
         Variant(true)},
        {"StatementCacheSize", [](TOraSession* s) { s->Options()->SetStatementCacheSize(5); }, prStatementCacheSize,
         Variant(5)},
        {"ClientIdentifier", [](TOraSession* s) { s->Options()->SetClientIdentifier(u"pay"); }, prClientIdentifier,
         Variant(u"pay")},
        {"Direct off", [](TOraSession* s) { s->Options()->SetDirect(false); }, prDirect, Variant(false)},
        {"DisconnectedMode", [](TOraSession* s) { s->Options()->SetDisconnectedMode(true); }, prDisconnectedMode,
         Variant(true)},
        {"DefaultSortType", [](TOraSession* s) { s->Options()->SetDefaultSortType(stCaseInsensitive); },
         prDefaultSortType, Variant(Integer(stCaseInsensitive))},
        {"EnableBCD", [](TOraSession* s) { s->Options()->SetEnableBCD(true); }, prEnableBCD, Variant(true)},
        {"EnableFMTBCD", [](TOraSession* s) { s->Options()->SetEnableFMTBCD(true); }, prEnableFMTBCD, Variant(true)},
        {"ThreadSafety", [](TOraSession* s) { s->SetThreadSafety(false); }, prThreadSafety, Variant(false)},
        {"InternalName", [](TOraSession* s) { s->SetInternalName(u"erp"); }, prInternalName, Variant(u"erp")},
        {"ConnectMode", [](TOraSession* s) { s->SetConnectMode(cmSysDBA); }, prConnectMode,
         Variant(Integer(cmSysDBA))},
        {"Schema", [](TOraSession* s) { s->SetSchema(u"HR"); }, prSchema, Variant(u"HR")},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        auto* session = NewSession<TRecordingSession>();
        // The driver connection has to exist before the setter runs, and the log is emptied after
        // its creation; otherwise the values of the creation would count as the setter's.
        session->CreateIConnection();
        TRecordingOCIConnection::Log().clear();
        k.set(session);
        ASSERT_FALSE(TRecordingOCIConnection::Log().empty());
        // Only the last entry is compared, so a setter may hand over other values before its own.
        EXPECT_EQ(TRecordingOCIConnection::Log().back().first, k.code);
        EXPECT_TRUE(TRecordingOCIConnection::Log().back().second == k.value);
    }
}

// Twins are two names for one setting: Net reads and writes the same value as Direct, and
// NeverConnect is the negation of KeepDesignConnected.
TEST_F(OraSessionTest, OptionDefaultsAndTheirTwins) {
    TOraSession* session = NewSession();
    TOraSessionOptions* o = session->Options();
    EXPECT_EQ(o->CharLength(), 1);
    EXPECT_TRUE(o->EnableIntegers());
    EXPECT_TRUE(o->EnableOraTimestamp());
    EXPECT_EQ(o->StatementCacheSize(), 20);
    EXPECT_EQ(o->DefaultSortType(), stBinary);
    EXPECT_EQ(o->OptimizerMode(), omDefault);
    EXPECT_EQ(session->PoolingOptions()->PoolType(), optLocal);
    EXPECT_EQ(session->PoolingOptions()->MaxPoolSize, 100);
    // The values false, true, false make each pair change in both directions, whatever it started
    // with.
    for (bool v : {false, true, false}) {
        o->SetNet(v);
        EXPECT_EQ(o->Direct(), v);
        EXPECT_EQ(o->Net(), v);
        o->SetNeverConnect(v);
        EXPECT_EQ(o->KeepDesignConnected(), !v);
    }
}

// The process-wide mode follows driver connections, not options: without a connect, switching
// Direct off and on creates no driver connection and leaves the process out of direct mode. The
// last check relies on the preceding test having released its sessions and pools in TearDown.
TEST_F(OraSessionTest, SettingDirectOnANeverConnectedSessionOnlyStoresIt) {
    TOraSession* session = NewSession();
    session->Options()->SetDirect(false);
    session->Options()->SetDirect(true);
    EXPECT_TRUE(session->Options()->Direct());
    EXPECT_EQ(session->IConnection(), nullptr);
    EXPECT_FALSE(IsDirectMode());
}

// Option and process agree after the connect, so the repeated value is no change of mode and must
// not close the connection.
TEST_F(OraSessionTest, SettingDirectAgainInTheSameModeKeepsTheSession) {
    TOraSession* session = ConnectedSession();
    session->Options()->SetDirect(true);
    EXPECT_TRUE(session->Connected());
}

// While connected, DateFormat reports the format of the server's session even if nobody set one.
// Assign must not turn such a reported value into a setting of the target, so it copies the format
// only when it is stored.
TEST_F(OraSessionTest, AssignedOptionsTakeOnlyStoredDateSettings) {
    TOraSession* source = ConnectedSession();
    ASSERT_FALSE(source->Options()->DateFormat().empty());  // the server's session format
    TOraSession* target = NewSession();
    target->Options()->Assign(source->Options());
    EXPECT_TRUE(target->Options()->DateFormat().empty());
    EXPECT_FALSE(target->Options()->DateFormatStored());

    // Setting the format explicitly makes it a stored one, and the same Assign now carries it
    // over, together with the ordinary options.
    source->Options()->SetDateFormat(u"YYYY-MM-DD");
    source->Options()->SetClientIdentifier(u"pay");
    source->Options()->SetStatementCacheSize(7);
    target->Options()->Assign(source->Options());
    EXPECT_EQ(target->Options()->DateFormat(), u"YYYY-MM-DD");
    EXPECT_EQ(target->Options()->ClientIdentifier(), u"pay");
    EXPECT_EQ(target->Options()->StatementCacheSize(), 7);
}

// The server decides about the name only when it is set on an open session. After the refusal the
// option must again agree with the driver connection, so it is compared with the driver's own
// value instead of a fixed name.
TEST_F(OraSessionTest, CharsetRejectedByTheServerKeepsTheDriversName) {
    TOraSession* session = ConnectedSession();
    EXPECT_ANY_THROW(session->Options()->SetCharset(u"NO_SUCH_CHARSET"));
    Variant current;
    session->OCIConnection()->GetProp(prCharset, current);
    EXPECT_EQ(session->Options()->Charset(), current.AsString());
}

// --- Session list and mode -------------------------------------------------------------------------

TEST_F(OraSessionTest, SecondSessionCopiesHomeAndDirectFromTheFirst) {
    for (bool connectFirst : {false, true}) {
        SCOPED_TRACE(connectFirst ? "first connected" : "first not connected");
        // The session of the previous round has to go first, or it would still be the default
        // session and the count below would be 3 instead of 2.
        sessions.clear();
        TOraSession* first = NewSession();
        if (connectFirst) first->Connect();
        // Made with the plain constructor on purpose: NewSession would set Direct itself and hide
        // whether the value was copied from the first session.
        auto* second = new TOraSession(nullptr);
        sessions.emplace_back(second);
        EXPECT_TRUE(second->Options()->Direct());
        EXPECT_EQ(second->HomeName(), first->HomeName());
        EXPECT_EQ(DefaultSession, first);
        EXPECT_EQ(OraSessions()->Count(), 2);
    }
}

// The default session is a global pointer into the session list. Destroying its session must move
// it to the next one still listed, and to null once the list is empty, so that it never points to
// a freed session.
TEST_F(OraSessionTest, DefaultSessionPassesToTheNextListedOne) {
    TOraSession* first = NewSession();
    TOraSession* second = NewSession();
    ASSERT_EQ(DefaultSession, first);
    sessions.erase(sessions.begin());
    EXPECT_EQ(DefaultSession, second);
    sessions.clear();
    EXPECT_EQ(DefaultSession, nullptr);
    EXPECT_EQ(OraSessions()->Count(), 0);
}

// Direct mode belongs to the process and is entered by the connect. It has to end with the last
// session using it, or it would be carried into the next test.
TEST_F(OraSessionTest, DestroyingTheLastDirectSessionLeavesDirectMode) {
    ConnectedSession();
    ASSERT_TRUE(IsDirectMode());
    sessions.clear();
    EXPECT_FALSE(IsDirectMode());
}

TEST_F(OraSessionTest, ConnectAndDisconnectAreReported) {
    TOraSession* session = NewSession();
    std::vector<bool> changes;
    // The handler refers to locals of the test, while the session lives on until TearDown, so the
    // disconnect it reports has to happen inside the test body.
    session->SetOnConnectChange([&](TObject* sender, bool connected) {
        EXPECT_EQ(sender, session);
        changes.push_back(connected);
    });
    session->Connect();
    EXPECT_FALSE(session->OracleVersion().empty());
    EXPECT_EQ(session->LDA(), nullptr);  // no login data area in direct mode
    session->Disconnect();
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
    // One logon in the listener's records shows that reading the version and the disconnect did
    // not open a second connection.
    EXPECT_EQ(Logons(), 1u);
}

// A connect the network refuses is told with the client's text and no Oracle number: not a key
// violation, not ORA-00001.
TEST_F(OraSessionTest, AConnectTheNetworkRefusesIsNoKeyViolation) {
    // A listener is started only to learn a free port and is stopped again, which leaves a port
    // number where nobody answers. A fixed number might belong to some running service.
    int closedPort = 0;
    {
        OraListener gone(*engine);
        gone.Start();
        closedPort = gone.Port();
        gone.Stop();
    }
    TOraSession* session = NewSession();
    session->SetServer(u"127.0.0.1:" + IntToStr(closedPort) + u":ORCL");
    try {
        session->Connect();
        ADD_FAILURE() << "connected";
    } catch (const EOraError& e) {
        EXPECT_EQ(e.Message(), u"NET: Service unavailable");
        EXPECT_FALSE(e.IsKeyViolation());
        // ORA-00001, the unique constraint violation, has the number 1, so a client-side failure
        // must keep 0 here for callers that tell errors apart by number.
        EXPECT_EQ(e.ErrorCode(), 0);
    }
    EXPECT_FALSE(session->Connected());
}

// --- Services ----------------------------------------------------------------------------------------

TEST_F(OraSessionTest, PingInDirectModeRunsAnEmptyBlock) {
    TOraSession* session = ConnectedSession();
    // The connect sends statements of its own. The mark remembers how many there were, and
    // SentSince returns only those after it.
    const std::size_t mark = Statements().size();
    session->Ping();
    EXPECT_EQ(SentSince(mark), (std::vector<std::string>{"Begin Null; End;"}));
    EXPECT_TRUE(session->Connected());
}

// The cache is emptied through the driver's size setting: the size goes to 0, which drops the
// statements, and then back to the configured 20. Without the second value the cache would stay
// off.
TEST_F(OraSessionTest, ClearStatementCacheNeedsAnOpenSession) {
    auto* session = NewSession<TRecordingSession>();
    try {
        session->ClearStatementCache();
        FAIL() << "cleared while closed";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), u"Operation is not allowed when the connection is closed");
    }
    session->Connect();
    // The connect may log values as well, so the log is emptied here to leave exactly the two
    // entries of the call.
    TRecordingOCIConnection::Log().clear();
    session->ClearStatementCache();
    const auto& log = TRecordingOCIConnection::Log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], std::make_pair(prStatementCacheSize, Variant(0)));
    EXPECT_EQ(log[1], std::make_pair(prStatementCacheSize, Variant(20)));
}

// The driver reports failover states and types as single bits, and the mapping accepts only exact
// values: 3, which is 1 and 2 together, and 0 both become the unknown state, and 16 is no known
// type.
TEST_F(OraSessionTest, FailoverCodesAreMappedAndRetryGoesBack) {
    const std::pair<Cardinal, TFailoverState> states[] = {
        {1, fsEnd}, {2, fsAbort}, {4, fsReauth}, {8, fsBegin}, {16, fsError}, {3, fsUnknownState}, {0, fsUnknownState}};
    for (const auto& [code, state] : states) EXPECT_EQ(FailoverStateOf(code), state) << code;
    const std::pair<Cardinal, TFailoverType> types[] = {
        {1, ftNone}, {2, ftSession}, {4, ftSelect}, {8, ftTransaction}, {16, ftUnknownType}};
    for (const auto& [code, type] : types) EXPECT_EQ(FailoverTypeOf(code), type) << code;

    auto* session = NewSession<TRecordingSession>();
    session->CreateIConnection();
    std::vector<std::pair<TFailoverState, TFailoverType>> seen;
    session->SetOnFailover([&](TObject*, TFailoverState s, TFailoverType t, bool& retry) {
        seen.emplace_back(s, t);
        retry = true;
    });
    bool retry = false;
    // The driver's event is called directly with raw codes, 8 for begin and 2 for session, so no
    // real failover is needed. The handler's answer has to come back through the reference
    // parameter, since the driver reads it there.
    session->OCIConnection()->OnFailover()(8, 2, retry);
    EXPECT_TRUE(retry);
    EXPECT_EQ(seen, (std::vector<std::pair<TFailoverState, TFailoverType>>{{fsBegin, ftSession}}));
}

// The two refusals come at different moments: direct mode is checked by Connect, after the proxy
// was accepted, while pooling is checked as soon as the proxy is set.
TEST_F(OraSessionTest, ProxySessionIsRefusedInDirectModeAndWithPooling) {
    TOraSession* proxy = ConnectedSession();
    TOraSession* session = NewSession();
    session->SetProxySession(proxy);
    try {
        session->Connect();
        FAIL() << "connected through a proxy in direct mode";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"The ProxySession feature not supported in Direct mode");
    }
    EXPECT_FALSE(session->Connected());
    // The proxy is taken off before pooling is switched on, so that the second refusal can only
    // come from setting it again.
    session->SetProxySession(nullptr);
    session->SetPooling(true);
    try {
        session->SetProxySession(proxy);
        FAIL() << "pooling session took a proxy";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"Operation is not allowed when Pooling is True");
    }
}

// A session refers to its proxy without owning it, so it must drop the reference when the proxy is
// destroyed; otherwise the next connect would use a freed object.
TEST_F(OraSessionTest, ProxySessionIsForgottenWhenFreed) {
    TOraSession* session = NewSession();
    TOraSession* proxy = NewSession();
    session->SetProxySession(proxy);
    // The proxy was created last and is therefore the last entry; removing it from the vector
    // destroys it.
    sessions.pop_back();
    EXPECT_EQ(session->ProxySession(), nullptr);
}

// Covers the three situations of the property: set and read while closed, carried to the server by
// the connect, and changed on the open session without a reconnect.
TEST_F(OraSessionTest, SchemaReadsTheServersCurrentSchemaWhileConnected) {
    TOraSession* session = NewSession();
    session->SetSchema(u"HR");
    EXPECT_EQ(session->Schema(), u"HR");
    session->Connect();
    EXPECT_EQ(session->Schema(), u"HR");
    session->SetSchema(u"SCOTT");
    EXPECT_EQ(session->Schema(), u"SCOTT");
}

TEST_F(OraSessionTest, ClientIdentifierReachesTheServerInDirectMode) {
    TOraSession* session = NewSession();
    session->Options()->SetClientIdentifier(u"payroll");
    session->Connect();
    // The server is asked for the identifier, because reading the option would only show that the
    // session stored it.
    EXPECT_EQ(QueryTexts(session->OCIConnection(), u"SELECT SYS_CONTEXT('USERENV', 'CLIENT_IDENTIFIER') FROM DUAL"),
              (std::vector<String>{u"payroll"}));
}

TEST_F(OraSessionTest, AssigningASessionCopiesItsSettings) {
    TOraSession* source = NewSession();
    source->SetSchema(u"HR");
    source->SetConnectMode(cmSysOper);
    source->SetInternalName(u"erp");
    source->SetThreadSafety(false);
    source->SetAutoCommit(false);
    source->Options()->SetStatementCacheSize(3);
    source->PoolingOptions()->SetPoolType(optMTS);
    // The plain constructor leaves the target without the login values NewSession would give it,
    // so the equal connect strings below can only come from Assign.
    auto* target = new TOraSession(nullptr);
    sessions.emplace_back(target);
    target->Assign(source);
    EXPECT_EQ(target->ConnectString(), source->ConnectString());
    EXPECT_EQ(target->Schema(), u"HR");
    EXPECT_EQ(target->ConnectMode(), cmSysOper);
    EXPECT_EQ(target->InternalName(), u"erp");
    EXPECT_FALSE(target->ThreadSafety());
    EXPECT_FALSE(target->AutoCommit());
    EXPECT_TRUE(target->Options()->Direct());
    EXPECT_EQ(target->Options()->StatementCacheSize(), 3);
    EXPECT_EQ(target->PoolingOptions()->PoolType(), optMTS);
}

// These options decide which field types a column is mapped to, so the field definitions of
// registered data sets become outdated. The session only clears their Updated mark and does not
// close the data sets, which keeps the rows in use available.
TEST_F(OraSessionTest, TypeMappingChangesLeaveDataSetsOpenToBeDescribedAgain) {
    TOraSession* session = NewSession();
    TVirtualTable table;
    table.AddField(u"N", ftInteger);
    table.Open();
    session->RegisterClient(&table);
    const std::function<void(TOraSessionOptions*)> changes[] = {
        [](TOraSessionOptions* o) { o->SetEnableNumbers(true); },
        [](TOraSessionOptions* o) { o->SetEnableIntegers(false); },
        [](TOraSessionOptions* o) { o->SetEnableLargeint(true); },
        [](TOraSessionOptions* o) { o->SetEnableOraTimestamp(false); },
    };
    for (const auto& change : changes) {
        // The previous change cleared the mark, so it is set again in each round; without this the
        // later options would pass without doing anything.
        table.FieldDefs()->SetUpdated(true);
        change(session->Options());
        EXPECT_TRUE(table.Active());
        EXPECT_FALSE(table.FieldDefs()->Updated());
    }
    // Setting the value it has already is no change.
    table.FieldDefs()->SetUpdated(true);
    session->Options()->SetEnableNumbers(true);
    EXPECT_TRUE(table.FieldDefs()->Updated());
    // The table is a local and is destroyed before the session, which lives until TearDown. It has
    // to leave the session's client list first.
    session->UnRegisterClient(&table);
}

// Setting Direct compares the new value with the option and with the mode of the process. Here the
// option is already false while the process is in direct mode, so false is passed to the driver
// again; once option and process are both true, setting true does nothing.
TEST_F(OraSessionTest, DirectSetToItsValueActsOnlyWhileTheProcessIsInTheOtherMode) {
    ConnectedSession();  // the process is in direct mode now
    auto* session = NewSession<TRecordingSession>();
    session->Options()->SetDirect(false);
    session->CreateIConnection();
    TRecordingOCIConnection::Log().clear();
    session->Options()->SetDirect(false);
    ASSERT_EQ(TRecordingOCIConnection::Log().size(), 1u);
    EXPECT_EQ(TRecordingOCIConnection::Log()[0], std::make_pair(prDirect, Variant(false)));

    session->Options()->SetDirect(true);
    TRecordingOCIConnection::Log().clear();
    session->Options()->SetDirect(true);  // agrees with the process
    EXPECT_TRUE(TRecordingOCIConnection::Log().empty());
}

// Rules shown by the rows: a schema prefix is dropped, unquoted names become upper case and quoted
// ones keep their letters, and a leading comment and FORCE are skipped. BODY counts only as a
// whole word, so body_pkg is a package and not a package body. Tables and queries are not compiled
// units.
TEST(OraCompiledObject, StatementsNameTheUnitTheyCompile) {
    const struct {
        const char* what;
        String sql;
        bool found;
        String name, type;
    } cases[] = {
        {"package body of a schema", u"CREATE OR REPLACE PACKAGE BODY S.P AS BEGIN NULL; END;", true, u"P",
         u"PACKAGE BODY"},
        {"procedure", u"create procedure pay_run is begin null; end;", true, u"PAY_RUN", u"PROCEDURE"},
        {"forced view", u"CREATE FORCE VIEW v AS SELECT 1 FROM dual", true, u"V", u"VIEW"},
        {"replaced forced view", u"create or replace force view s.v as select 1 from dual", true, u"V", u"VIEW"},
        {"altered trigger", u"ALTER TRIGGER audit_trg COMPILE", true, u"AUDIT_TRG", u"TRIGGER"},
        {"quoted type name", u"create type \"MyType\" as object (n number)", true, u"MyType", u"TYPE"},
        {"comment first", u"/* unit */ CREATE FUNCTION f RETURN NUMBER IS BEGIN RETURN 1; END;", true, u"F",
         u"FUNCTION"},
        {"package named like a body", u"CREATE PACKAGE body_pkg AS END;", true, u"BODY_PKG", u"PACKAGE"},
        {"OR without REPLACE", u"CREATE OR FOO PACKAGE p AS END;", false, u"", u""},
        {"table", u"CREATE TABLE t (n NUMBER)", false, u"", u""},
        {"query", u"SELECT 1 FROM dual", false, u"", u""},
        {"empty", u"", false, u"", u""},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        // Both results start with leftovers, so the rows that find nothing also prove that the
        // outputs are emptied and not merely left alone.
        String name = u"stale", type = u"stale";
        EXPECT_EQ(CompiledObjectOf(k.sql, name, type), k.found);
        EXPECT_EQ(name, k.name);
        EXPECT_EQ(type, k.type);
    }
}

// An INSERT names no compiled unit, so there is nothing to look up: the result is empty and no
// statement goes to the server.
TEST_F(OraSessionTest, CompileErrorsOfAStatementWithoutAUnitAreEmpty) {
    TOraSession* session = ConnectedSession();
    const std::size_t mark = Statements().size();
    EXPECT_TRUE(session->GetCompileErrors(u"INSERT INTO PAYMENTS (N) VALUES (1)").empty());
    EXPECT_TRUE(SentSince(mark).empty());
}

// The sequence names come from the server's dictionary: the session's own schema by default,
// every schema the user sees, qualified by it, with All.
TEST_F(OraSessionTest, SequenceNamesFromTheDictionary) {
    engine->CreateSequence("SCOTT", "ORDERS_SEQ");
    engine->CreateSequence("SCOTT", "LINES_SEQ");
    engine->CreateSequence("HR", "EMP_SEQ");
    // The engine is shared by the tests of the suite, so the sequences are dropped on every way
    // out of the test, including a failed assertion or an exception.
    auto drop = Finally([] {
        engine->DropSequence("SCOTT", "ORDERS_SEQ");
        engine->DropSequence("SCOTT", "LINES_SEQ");
        engine->DropSequence("HR", "EMP_SEQ");
    });
    TOraSession* session = ConnectedSession();
    const struct Case {
        bool all;
        std::vector<String> names;
    } cases[] = {
        {false, {u"LINES_SEQ", u"ORDERS_SEQ"}},
        {true, {u"HR.EMP_SEQ", u"SCOTT.LINES_SEQ", u"SCOTT.ORDERS_SEQ"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.all);
        TStringList list;
        // An entry from before the call shows that the list is replaced and not appended to.
        list.Add(u"left from before");
        session->GetSequenceNames(&list, k.all);
        std::vector<String> names;
        for (Integer i = 0; i < list.Count(); ++i) names.push_back(list.Strings(i));
        // The comparison includes the order: the names come back sorted, LINES_SEQ before
        // ORDERS_SEQ, although they were created the other way round.
        EXPECT_EQ(names, k.names);
    }
}

// The server goes away under a connected session: the statement that meets it raises the lost
// connection, and the session disconnects with its notification, although its logoff cannot
// reach the server either.
TEST_F(OraSessionTest, ASessionTheServerDroppedDisconnectsWithItsNotification) {
    TOraSession* session = ConnectedSession();
    Integer afterDisconnect = 0;
    session->SetAfterDisconnect([&](TObject*) { ++afterDisconnect; });
    listener->Stop();
    try {
        // The first statement after the stop is what discovers the loss; until then the session
        // still counts as connected. The update leaves the data unchanged even if it were to run.
        session->ExecSQL(u"UPDATE DEPT SET LOC = LOC WHERE DEPTNO = 10");
        ADD_FAILURE() << "the statement reached a server that is gone";
    } catch (const EOraError& e) {
        EXPECT_TRUE(e.IsFatalError()) << StringToUtf8(e.Message());
    }
    EXPECT_FALSE(session->Connected());
    // Exactly one notification: the handling of the lost connection and the failing logoff must
    // not each report the same disconnect.
    EXPECT_EQ(afterDisconnect, 1);
}

// The server falls silent at the logoff. However the wait for its answer ends (the connect's
// time-out, the thread's own wait cancelled from its blocking hook, as a form's bounded wait
// does, or the user's stop: the session's break, from the hook or from another thread, which
// reaches the logoff as it reaches any other call), the socket goes with it: the session is
// disconnected, with its notification, and no error other than the lost connection's may reach
// the caller.
TEST_F(OraSessionTest, ALogoffLeftUnansweredEndsTheSession) {
    enum class Ends { TimeOut, CancelFromTheHook, BreakFromTheHook, BreakFromAnotherThread };
    const struct {
        const char* name;
        Ends ends;
    } rows[] = {{"given up after the connect's time-out", Ends::TimeOut},
                {"cancelled from the blocking hook", Ends::CancelFromTheHook},
                {"stopped by a break from the blocking hook", Ends::BreakFromTheHook},
                {"stopped by a break from another thread", Ends::BreakFromAnotherThread}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TOraSession* session = NewSession();
        session->Options()->SetConnectionTimeout(qv::test::NoConnectTimeout);
        session->Connect();
        // The logoff left unanswered is given up after a short wait; in the other rows the
        // logoff has no time-out, and the stop ends it.
        if (row.ends == Ends::TimeOut) qv::test::SetServerAnswerWait(*session, qv::test::SilentServerWaitMs);
        // Fetched while the session is connected, since the hook and the second thread need it in
        // the middle of the logoff, when asking the session for it would be too late.
        TOCIConnection* connection = session->OCIConnection();
        Integer afterDisconnect = 0;
        session->SetAfterDisconnect([&](TObject*) { ++afterDisconnect; });
        OraFaults faults;
        // The fault is set after the connect, so the first reply it counts is the answer to the
        // logoff.
        faults.silentAtReply = 1;
        listener->SetFaults(faults);
        // The stops wait for this condition. A break or cancel sent before the server has fallen
        // silent would not meet the wait that the row is about.
        const auto struck = [this] { return listener->Replies() >= 1; };
        bool stopped = false;
        TBlockingHook before = WSASetBlockingHook([&] {
            if (stopped || !struck()) return;
            if (row.ends == Ends::CancelFromTheHook) {
                WSACancelBlockingCall();
            } else if (row.ends == Ends::BreakFromTheHook) {
                // Set before the break, so that a further call of the hook, even one from within
                // BreakExec, returns at once and does not send a second break.
                stopped = true;
                connection->BreakExec();
            }
        });
        // The hook refers to locals of this row, so the previous one is put back however the row
        // is left.
        auto restore = Finally([&] { WSASetBlockingHook(std::move(before)); });
        // Written by the test and read by the second thread, hence atomic. It lets that thread
        // stop waiting when the logoff ends without its help, and keeps it from breaking a call
        // that is already over.
        std::atomic<bool> ended{false};
        std::thread user;
        if (row.ends == Ends::BreakFromAnotherThread)
            user = std::thread([&] {
                if (qv::test::AwaitCondition("the server to fall silent", [&] { return struck() || ended.load(); }) &&
                    !ended)
                    connection->BreakExec();
            });
        {
            // Takes the server away if the logoff hangs, so that a failure shows as an expired net
            // and not as a test run that never ends.
            TServerSafetyNet net(*listener);
            try {
                session->Disconnect();
            } catch (const EOraError& e) {
                // An error is allowed here but not required. If the disconnect does raise one, it
                // has to be that of the lost connection.
                EXPECT_TRUE(e.IsFatalError()) << StringToUtf8(e.Message());
            } catch (const Exception& e) {
                ADD_FAILURE() << StringToUtf8(e.Message());
            }
            ended = true;
            // The thread is joined before the assertion below, which may leave the test:
            // destroying a std::thread that is still joinable would terminate the whole process.
            if (user.joinable()) user.join();
            // The rows after it would find no server.
            ASSERT_FALSE(net.Expired()) << "the logoff waited until the server was taken away";
        }
        EXPECT_FALSE(session->Connected());
        EXPECT_EQ(afterDisconnect, 1);
        // With the fault removed, the same session must be able to connect again, which shows that
        // nothing of the abandoned connection was kept.
        listener->SetFaults({});
        session->Connect();
        EXPECT_TRUE(session->Connected());
        session->Disconnect();
    }
}

// The server drops the connection at each reply of the connect in turn: the connect fails with
// the lost connection's error, never with another one that would have the user look for a
// wrong password or server, and the next connect works.
TEST_F(OraSessionTest, EveryReplyOfTheConnectLost) {
    TOraSession* session = NewSession();
    listener->SetFaults({});
    session->Connect();
    // An undisturbed connect gives the number of replies to go through. It is read before the
    // disconnect, whose own reply would otherwise be counted too.
    const int replies = listener->Replies();
    session->Disconnect();
    // With a count of 0 the loop below would not run and the test would pass without checking
    // anything.
    ASSERT_GT(replies, 0);
    for (int n = 1; n <= replies; ++n) {
        SCOPED_TRACE("closed at reply " + std::to_string(n));
        OraFaults faults;
        // Replies are counted from 1, so the rounds run from the first reply of the connect to its
        // last one inclusive.
        faults.closeAtReply = n;
        listener->SetFaults(faults);
        try {
            session->Connect();
            ADD_FAILURE() << "the connect went through a closed connection";
        } catch (const EOraError& e) {
            EXPECT_TRUE(e.IsFatalError()) << e.ErrorCode() << " " << StringToUtf8(e.Message());
        } catch (const Exception& e) {
            ADD_FAILURE() << StringToUtf8(e.Message());
        }
        EXPECT_FALSE(session->Connected());
        // The same session is used in every round. Connecting it again after each loss proves that
        // a connect broken off at that reply leaves no half-open state, and it gives the next
        // round a clean start.
        listener->SetFaults({});
        session->Connect();
        EXPECT_TRUE(session->Connected());
        session->Disconnect();
    }
}
