// The Oracle connection in direct mode against the stand-in: logon, session settings, schema,
// versions, validity, and the process-wide count of connected sessions.
#include "OraDirectSupport.h"

TEST_F(OraDirectTest, ConnectsAndReadsTheServerVersion) {
    StartListener();
    TOCIConnection* c = Connected();
    EXPECT_TRUE(c->GetConnected());
    EXPECT_EQ(ActiveConnectionCount.load(), 1);
    EXPECT_EQ(c->GetServerVersion(), u"9.2.0.1.0");
    EXPECT_EQ(c->GetOracleVersion(), 9201);
    EXPECT_EQ(c->GetMaxStringSize(), 4000);
    c->Disconnect();
    EXPECT_FALSE(c->GetConnected());
    EXPECT_EQ(ActiveConnectionCount.load(), 0);
}

TEST_F(OraDirectTest, WrongPasswordLeavesNothingCounted) {
    StartListener();
    TOCIConnection* c = NewConnection(u"SCOTT", u"wrong");
    try {
        c->Connect(String());
        FAIL() << "logon accepted";
    } catch (const EOraError& e) {
        EXPECT_EQ(e.ErrorCode(), 1017);
    }
    EXPECT_FALSE(c->GetConnected());
    EXPECT_EQ(ActiveConnectionCount.load(), 0);
}

// The optimizer modes of the 9i names fall back to FIRST_ROWS on an older server.
TEST_F(OraDirectTest, OptimizerModeByServerVersion) {
    struct Case {
        const char* version;
        TOptimizerMode mode;
        const char* sent;
    } cases[] = {
        {"8.1.7.0.0", omFirstRows10, "ALTER SESSION SET OPTIMIZER_MODE = FIRST_ROWS"},
        {"8.1.7.0.0", omFirstRows1000, "ALTER SESSION SET OPTIMIZER_MODE = FIRST_ROWS"},
        {"8.1.7.0.0", omAllRows, "ALTER SESSION SET OPTIMIZER_MODE = ALL_ROWS"},
        {"9.2.0.1.0", omFirstRows10, "ALTER SESSION SET OPTIMIZER_MODE = FIRST_ROWS_10"},
        {"9.2.0.1.0", omRule, "ALTER SESSION SET OPTIMIZER_MODE = RULE"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.version) + " " + k.sent);
        OraServerOptions options;
        options.versionText = k.version;
        StartListener(options);
        TOCIConnection* c = NewConnection();
        c->SetProp(prOptimizerMode, Integer(k.mode));
        c->Connect(String());
        EXPECT_TRUE(Sent(k.sent));
        c->Disconnect();
        listener.reset();
    }
}

// A quote inside a session setting would end the literal early and change the statement.
TEST_F(OraDirectTest, NlsValueWithQuoteReachesTheServerIntact) {
    StartListener();
    const String format = u"DD.MM.YYYY \"it's\" HH24:MI";
    TOCIConnection* c = NewConnection();
    c->SetProp(prTimeStampFormat, format);
    c->Connect(String());
    EXPECT_EQ(QueryTexts(c, u"SELECT value FROM nls_session_parameters WHERE parameter = 'NLS_TIMESTAMP_FORMAT'"),
              std::vector<String>{format});
    // Changing it on the open session goes the same way.
    c->SetProp(prTimeStampFormat, u"YYYY 'Q'");
    EXPECT_EQ(QueryTexts(c, u"SELECT value FROM nls_session_parameters WHERE parameter = 'NLS_TIMESTAMP_FORMAT'"),
              std::vector<String>{u"YYYY 'Q'"});
}

TEST_F(OraDirectTest, NlsSettingSentOnlyWhenItChanges) {
    StartListener();
    TOCIConnection* c = Connected();
    c->SetProp(prDateFormat, u"YYYY-MM-DD");
    const auto sent = Statements().size();
    c->SetProp(prDateFormat, u"YYYY-MM-DD");
    c->SetProp(prDateFormat, u"");
    EXPECT_EQ(Statements().size(), sent);
    EXPECT_FALSE(c->NlsParam(nlsDateFormat).IsUserDefined);
}

TEST_F(OraDirectTest, SessionParametersAreReadFromTheServer) {
    StartListener();
    TOCIConnection* c = Connected();
    c->SetProp(prCharLength, 0);
    Variant value;
    c->GetProp(prCharLength, value);
    EXPECT_EQ(value.AsInteger(), 0);
    EXPECT_EQ(c->CharLength(), 1);  // WE8MSWIN1252: one byte per character
    c->GetProp(prNumericCharacters, value);
    EXPECT_EQ(value.AsString(), u".,");
    c->GetProp(prDateLanguage, value);
    EXPECT_EQ(value.AsString(), u"AMERICAN");
}

TEST_F(OraDirectTest, CurrentSchema) {
    StartListener();
    TOCIConnection* c = Connected();
    EXPECT_EQ(c->GetCurrentSchema(), u"SCOTT");
    c->SetCurrentSchema(u"HR");
    EXPECT_EQ(c->GetCurrentSchema(), u"HR");
    EXPECT_EQ(c->GetCachedSchema(), u"HR");
    try {
        c->SetCurrentSchema(u"NOBODY");
        FAIL() << "unknown schema accepted";
    } catch (const EOraError& e) {
        EXPECT_EQ(e.ErrorCode(), 1435);
        EXPECT_EQ(e.Message(), u"Schema does not exist\n");
    }
    EXPECT_EQ(c->GetCurrentSchema(), u"HR");
}

// A schema name that is not a plain identifier goes quoted; the quote in it cannot end the name.
TEST_F(OraDirectTest, SchemaNameIsQuotedWhenNotPlain) {
    StartListener();
    TOCIConnection* c = Connected();
    EXPECT_THROW(c->SetCurrentSchema(u"HR\" x"), EOraError);
    EXPECT_TRUE(Sent("ALTER SESSION SET CURRENT_SCHEMA = \"HR\"\" x\""));
    c->SetCurrentSchema(u"HR");
    EXPECT_TRUE(Sent("ALTER SESSION SET CURRENT_SCHEMA = HR"));
}

TEST_F(OraDirectTest, SchemaSetBeforeConnectIsApplied) {
    StartListener();
    TOCIConnection* c = NewConnection();
    c->SetProp(prSchema, u"HR");
    c->Connect(String());
    EXPECT_EQ(c->GetCurrentSchema(), u"HR");
    TOCIConnection* bad = NewConnection();
    bad->SetProp(prSchema, u"NOBODY");
    EXPECT_THROW(bad->Connect(String()), EOraError);
    EXPECT_FALSE(bad->GetConnected());
    EXPECT_EQ(ActiveConnectionCount.load(), 1);
}

TEST_F(OraDirectTest, LogonWarningReachesOnInfoMessage) {
    OraServerOptions options;
    options.expiringUsers = {"SCOTT"};
    StartListener(options);
    TOCIConnection* c = NewConnection();
    std::vector<Integer> warnings;
    c->SetOnInfoMessage([&](EOraError& e) { warnings.push_back(e.ErrorCode()); });
    c->Connect(String());
    EXPECT_TRUE(c->GetConnected());
    EXPECT_EQ(warnings, std::vector<Integer>{28002});
}

TEST_F(OraDirectTest, CheckIsValidAfterTheServerDropsTheSession) {
    StartListener();
    TOCIConnection* c = Connected();
    bool fatal = false;
    c->SetOnError([&](Exception& e, bool&, bool&, bool&, Integer, TConnLostCause&) {
        if (auto* o = dynamic_cast<EOraError*>(&e)) fatal = o->IsFatalError();
    });
    EXPECT_TRUE(c->CheckIsValid());
    listener->Stop();
    EXPECT_FALSE(c->CheckIsValid());
    EXPECT_TRUE(fatal);
    EXPECT_FALSE(c->IsValid());
    // The fixture disconnects after this body has gone, and that logoff fails too.
    c->SetOnError(nullptr);
}

TEST_F(OraDirectTest, ClientIdentifier) {
    StartListener();
    TOCIConnection* c = Connected();
    c->SetProp(prClientIdentifier, u"app'one");
    EXPECT_EQ(QueryTexts(c, u"SELECT SYS_CONTEXT('USERENV', 'CLIENT_IDENTIFIER') FROM dual"),
              std::vector<String>{u"app'one"});
    try {
        c->SetProp(prClientIdentifier, u"  :x");
        FAIL() << "identifier accepted";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"The first character of the ClientIdentifier should not be ':'");
    }
}

// The direct client takes the connect time-out in milliseconds.
TEST_F(OraDirectTest, ConnectionTimeoutGoesInMilliseconds) {
    OraServerOptions options;
    StartListener(options);
    OraFaults faults;
    faults.silenceAfterConnect = true;
    listener->SetFaults(faults);
    TOCIConnection* c = NewConnection();
    c->SetProp(prConnectionTimeout, 1);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(c->Connect(String()), EOraError);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(900)) << "a second, not a millisecond";
    // A second taken for a thousand would wait far longer; a loaded machine only adds to the
    // second, so the bound is the safety net's, not a guess of the machine's speed.
    EXPECT_LT(waited, qv::test::HangLimit()) << "a second, not a thousand";
    EXPECT_EQ(ActiveConnectionCount.load(), 0);
}
