/*
 * Tests how an Oracle client library is found, loaded, initialized and released, using a double in
 * place of the real client. The Homes tests write registry text, search paths and files, then read
 * back the globals that the search leaves behind. The Load tests give the double a version, load
 * it and look at call styles, table entries and environment modes. Because the code under test
 * keeps its state in globals, settings are assigned before the call that reads them, and loops
 * call FreeOCILibrary between cases. The last tests cover the switch to direct mode and the
 * transaction-server library.
 */
#include "dataaccess/oracle/OraCall.h"

#include "OCIDoubleSupport.h"

#include "dataaccess/oracle/OraError.h"
#include "platform/win/Modules.h"

#include <gmock/gmock.h>

#include <algorithm>

namespace {

// Both helpers paste their arguments into the store text unescaped, so a caller has to double
// backslashes itself.
std::string RegKey(const std::string& path) { return "key \"" + path + "\"\n"; }
std::string RegValue(const std::string& name, const std::string& text) {
    return "value \"" + name + "\" 1 \"" + text + "\"\n";
}
// Registry paths are written with doubled backslashes inside quoted store text.
const std::string Homes = "SOFTWARE\\\\ORACLE\\\\ORACLE_HOMES\\\\";
const std::string Oracle = "SOFTWARE\\\\ORACLE";

// Turns a raised Exception into its text, so a test can compare message and failure in one line. A
// call that raises nothing yields a placeholder that matches no expected message; exceptions of
// other types pass through and fail the test.
template <typename F>
String MessageOf(F f) {
    try {
        f();
    } catch (const Exception& e) {
        return e.Message();
    }
    return u"<no exception>";
}

// An unknown name is reported as a failure as well as returning false. Otherwise a misspelt name
// would satisfy the tests that expect an entry not to be linked.
bool Linked(const char* name) {
    for (const auto& e : OCIEntries())
        if (std::string_view(e.Name) == name) return e.IsLinked();
    ADD_FAILURE() << "no entry " << name;
    return false;
}

// The first four parts become decimal digits of one number: 9.2.0.1.0 gives 9*1000 + 2*100 + 0*10
// + 1 = 9201, and the fifth part is dropped. Missing parts count as zero (8.1.7 gives 8170), a
// first part above 9 just makes the number longer (10204), and a part that is not a number counts
// as zero, so x.2.0.0 gives 200.
TEST(OraCallVersion, FoldsFourPartsDigitByDigit) {
    const struct {
        const char16_t* text;
        Word version;
    } cases[] = {{u"9.2.0.1.0", 9201}, {u"8.1.7", 8170},  {u"10.2.0.4", 10204},
                 {u" 11.2.0.1 ", 11201}, {u"x.2.0.0", 200}, {u"", 0}};
    for (const auto& c : cases) EXPECT_EQ(VersionStrToWord(c.text), c.version) << StringToUtf8(c.text);
}

TEST(OraCallTable, EverySlotStartsAsTheStub) {
    const auto entries = OCIEntries();
    // The exact size is pinned, so adding or removing a table entry means changing this number
    // too.
    EXPECT_EQ(entries.size(), 237u);
    EXPECT_TRUE(std::none_of(entries.begin(), entries.end(), [](const TOCIEntry& e) { return e.IsLinked(); }));
    // Entries that used to start empty: calling them must raise, not jump to null.
    EXPECT_EQ(MessageOf([] { sqllda(nullptr); }), u"OCI function is not linked");
    EXPECT_EQ(MessageOf([] { OCIDateTimeCheck(nullptr, nullptr, nullptr, nullptr); }), u"OCI function is not linked");
    EXPECT_EQ(MessageOf([] { OCIPStreamClose(nullptr, nullptr); }), u"OCI function is not linked");
}

using OraCallHomes = OraClientTest;

// Five keys are written but two homes survive. HOME0 repeats OraHome1 in different case, KEY_x
// repeats OraHome2, and HOME9 has a path but no ORACLE_HOME_NAME. The first key with a given name
// wins, so the /opt/other paths must not replace the earlier ones.
TEST_F(OraCallHomes, RegistryHomesSkipDuplicateNamesAndStopAtTen) {
    std::string body = RegKey(Homes + "OraHome1") + RegValue("ORACLE_HOME", "/opt/ora1") +
                       RegKey(Homes + "OraHome2") + RegValue("ORACLE_HOME", "/opt/ora2") +
                       RegKey(Oracle + "\\\\HOME0") + RegValue("ORACLE_HOME_NAME", "orahome1") +
                       RegValue("ORACLE_HOME", "/opt/other") + RegKey(Oracle + "\\\\KEY_x") +
                       RegValue("ORACLE_HOME_NAME", "OraHome2") + RegValue("ORACLE_HOME", "/opt/other") +
                       RegKey(Oracle + "\\\\HOME9") + RegValue("ORACLE_HOME", "/opt/nameless");
    WriteMachineRegistry(body);
    // The /opt homes are only text here. Naming the library up front lets the call succeed without
    // a client installed in one of them.
    OCIDLLPath = PathText(TOCIDouble::File());
    FindOCIClientLibrary();
    ASSERT_EQ(OracleHomeCount, 2);
    EXPECT_EQ(OracleHomes[0].Name, u"OraHome1");
    EXPECT_EQ(OracleHomes[0].Path, u"/opt/ora1");
    EXPECT_EQ(OracleHomes[1].Key, u"OraHome2");
    EXPECT_EQ(DefaultOracleHome, -1);

    // Eleven more distinct names on top of the two above give thirteen candidates, so it is the
    // limit and not the duplicate rule that cuts the list.
    for (int i = 0; i < 11; ++i)
        body += RegKey(Homes + "Extra" + std::to_string(10 + i)) + RegValue("ORACLE_HOME", "/opt/x");
    WriteMachineRegistry(body);
    OCIDLLPath = PathText(TOCIDouble::File());
    FindOCIClientLibrary();
    EXPECT_EQ(OracleHomeCount, MaxOracleHomes);
}

TEST_F(OraCallHomes, PathEntryWithoutFinalDelimiterMakesTheDefaultHome) {
    const fs::path home1 = dir / "ora1", home2 = dir / "ora2";
    LinkDouble("ora1/lib/libclntsh.so");
    LinkDouble("ora2/lib/libclntsh.so");
    fs::create_directories(home2 / "bin");
    WriteMachineRegistry(RegKey(Homes + "One") + RegValue("ORACLE_HOME", home1.string()) + RegKey(Homes + "Two") +
                         RegValue("ORACLE_HOME", home2.string()));
    // Home Two comes first in the search path although the registry lists it second, so index 1
    // shows that path order decides. The double colon adds an empty element that must not match a
    // home, and home Two is recognized through its bin directory.
    path.Set("/usr/bin::" + (home2 / "bin").string() + ":" + home1.string());
    FindOCIClientLibrary();
    EXPECT_EQ(DefaultOracleHome, 1);
    EXPECT_EQ(OracleHomePath, PathText(home2));
    EXPECT_EQ(OCIDLLPath, PathText(home2 / "lib/libclntsh.so"));
}

// The order of preference is the plain name in lib, then the plain name in the home itself, then
// the highest numbered file in lib.
TEST_F(OraCallHomes, LibraryChoiceInAHome) {
    const struct {
        std::vector<std::string> files;
        std::string chosen;
    } cases[] = {
        {{"lib/libclntsh.so", "libclntsh.so"}, "lib/libclntsh.so"},
        {{"libclntsh.so", "lib/libclntsh.so.11.1"}, "libclntsh.so"},
        // Numeric order: 11.1 is above 9.2 although it sorts below it as text.
        {{"lib/libclntsh.so.9.2", "lib/libclntsh.so.11.1", "lib/libclntsh.so.10.2"}, "lib/libclntsh.so.11.1"},
    };
    // A fresh directory for each case keeps the files of one case from being candidates in the
    // next.
    int n = 0;
    for (const auto& c : cases) {
        const fs::path home = dir / ("home" + std::to_string(n++));
        for (const auto& f : c.files) LinkDouble(home.lexically_relative(dir) / f);
        oracleHome.Set(home.string());
        FindOCIClientLibrary();
        EXPECT_EQ(OCIDLLPath, PathText(home / c.chosen));
        EXPECT_EQ(OracleHomePath, PathText(home));
        // Freeing also clears OCIDLLPath; a path left over from this case could otherwise stand in
        // for the next search.
        FreeOCILibrary();
    }
}

// With no version from the client, the suffix of the file name is used: 11.1 folds to 11*1000 +
// 1*100 = 11100, the two missing parts counting as zero.
TEST_F(OraCallHomes, VersionFromTheFileNameWhenTheClientCannotTell) {
    TOCIDouble::Instance().SetVersion(0, 0, 0, 0, 0, -1);
    const fs::path lib = LinkDouble("ora/lib/libclntsh.so.11.1");
    oracleHome.Set((dir / "ora").string());
    FindOCIClientLibrary();
    EXPECT_EQ(OCIDLLPath, PathText(lib));
    EXPECT_EQ(OCIVersionText, u"11.1");
    EXPECT_EQ(OCIVersion, 11100);
}

TEST_F(OraCallHomes, RegistryLibraryValueAndLiteFlag) {
    const fs::path lib = LinkDouble("ora/lib/libclntsh.so");
    // The blanks around the OCIDLL value must be trimmed before it is used as a path. The home is
    // then derived from the library path by going up past lib.
    WriteMachineRegistry(RegKey(Oracle) + RegValue("OCIDLL", " " + lib.string() + " ") + RegValue("OLITE", "yes"));
    FindOCIClientLibrary();
    EXPECT_EQ(OCIDLLPath, PathText(lib));
    EXPECT_EQ(OracleHomePath, PathText(dir / "ora"));
    EXPECT_TRUE(OCILiteServer);
}

// The two failures read differently: a name that is not in the registry is reported as such, while
// a known home without a library reports the file pattern that was looked for. Neither may leave a
// path behind in OCIDLLPath.
TEST_F(OraCallHomes, RequestedHomesThatCannotServe) {
    fs::create_directories(dir / "empty");
    WriteMachineRegistry(RegKey(Homes + "Empty") + RegValue("ORACLE_HOME", (dir / "empty").string()));
    OracleHomeName = u"Missing";
    EXPECT_EQ(MessageOf(FindOCIClientLibrary), u"Cannot find OCI DLL: in Missing");
    OracleHomeName = u"Empty";
    EXPECT_EQ(MessageOf(FindOCIClientLibrary), u"Cannot find OCI DLL: " + PathText(dir / "empty") + u"/lib/libclntsh.so*");
    EXPECT_TRUE(OCIDLLPath.empty());
}

using OraCallLoad = OraClientTest;

// The thresholds lie at 8.0 for the OCI80 style, 8.1 for the 8i group, and 9 for both the 9 group
// and the second module. When both styles are possible, OCI80 is the one selected, while the OCI 7
// entries such as opinit stay linked for every version listed.
TEST_F(OraCallLoad, VersionDecidesStylesGroupsAndSecondModule) {
    const struct {
        int v[5];
        Word version;
        TOCICallStyleSet styles;
        bool secondModule, group8i, group9;
    } cases[] = {
        {{9, 2, 0, 1, 0}, 9201, {OCI73, OCI80}, true, true, true},
        {{10, 2, 0, 1, 0}, 10201, {OCI73, OCI80}, true, true, true},
        {{8, 1, 7, 0, 0}, 8170, {OCI73, OCI80}, false, true, false},
        {{8, 0, 5, 0, 0}, 8050, {OCI73, OCI80}, false, false, false},
        {{7, 3, 4, 0, 0}, 7340, {OCI73}, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        LoadDouble(c.v[0], c.v[1], c.v[2], c.v[3], c.v[4]);
        EXPECT_EQ(OCIVersion, c.version);
        EXPECT_TRUE(PossibleOCICallStyles == c.styles);
        EXPECT_EQ(OCICallStyle, c.styles.Contains(OCI80) ? OCI80 : OCI73);
        EXPECT_EQ(OCIClientModulePath, c.secondModule ? OCIDLLPath : String());
        EXPECT_EQ(Linked("OCIEnvCreate"), c.group8i);
        EXPECT_EQ(Linked("OCIDateTimeConstruct"), c.group9);
        EXPECT_EQ(Linked("OCIHandleAlloc"), c.styles.Contains(OCI80));
        EXPECT_TRUE(Linked("opinit"));
        EXPECT_TRUE(IsOCILoaded());
        FreeOCILibrary();
    }
}

TEST_F(OraCallLoad, OldAndOCI7OnlyClients) {
    TOCIDouble::Instance().SetVersion(7, 2, 0, 0, 0);
    OCIDLLPath = PathText(TOCIDouble::File());
    EXPECT_EQ(MessageOf(LoadOCILibrary), u"OCI version 7.2.0.0.0 is not supported");
    EXPECT_FALSE(IsOCILoaded());

    // An OCI 7 library keeps that call style whatever version it reports.
    TOCIDouble::Instance().SetVersion(10, 2, 0, 1, 0);
    // The double reports 10.2 here, so the limit to OCI73 can only come from the file name.
    OCIDLLPath = PathText(LinkDouble("ociw32.so"));
    LoadOCILibrary();
    EXPECT_TRUE(PossibleOCICallStyles == TOCICallStyleSet{OCI73});
    EXPECT_EQ(OCICallStyle, OCI73);
    EXPECT_FALSE(Linked("OCIAttrGet"));
}

TEST_F(OraCallLoad, MissingExportRaisesAndFreeResetsEverySlot) {
    LoadDouble(10, 2, 0, 1, 0);
    EXPECT_TRUE(Linked("OCIAttrGet"));
    // The double does not export this function. Loading still succeeds, and the entry raises only
    // when it is called.
    EXPECT_EQ(MessageOf([] { OCIDefineDynamic(nullptr, nullptr, nullptr, nullptr); }),
              u"OCI function is not linked");
    FreeOCILibrary();
    const auto entries = OCIEntries();
    EXPECT_TRUE(std::none_of(entries.begin(), entries.end(), [](const TOCIEntry& e) { return e.IsLinked(); }));
    EXPECT_FALSE(IsOCILoaded());
    EXPECT_TRUE(OCIDLLPath.empty());
    EXPECT_EQ(OCIVersion, 0);
    EXPECT_EQ(OCICallStyle, None);
    EXPECT_TRUE(PossibleOCICallStyles.Empty());
}

TEST_F(OraCallLoad, FilesThatCannotBeLoaded) {
    const fs::path bogus = dir / "libclntsh.so";
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // the load is tried.
    std::ofstream(bogus) << "not a library";
    OCIDLLPath = PathText(bogus);
    EXPECT_EQ(MessageOf(LoadOCILibrary), u"Cannot load OCI DLL: " + PathText(bogus));
    EXPECT_TRUE(OCIDLLPath.empty());
    // The failed load cleared the path, so it has to be set again. A file that is absent gets a
    // different message from one that exists but cannot be loaded.
    OCIDLLPath = PathText(dir / "absent.so");
    EXPECT_EQ(MessageOf(LoadOCILibrary), u"Cannot find OCI DLL: " + PathText(dir / "absent.so"));
    EXPECT_FALSE(IsOCILoaded());
}

// Each row makes a different step fail, and the status of that step must appear in the message.
TEST_F(OraCallLoad, EnvironmentFailuresRaiseInitError) {
    const struct {
        int envStatus, errorStatus;
        const char16_t* message;
    } cases[] = {{-1, 0, u"Can't initialize OCI. Error -1"}, {0, -2, u"Can't initialize OCI. Error -2"}};
    for (const auto& c : cases) {
        TOCIDouble::Instance().FailEnvironment(c.envStatus, c.errorStatus);
        // MessageOf would accept any Exception; catching EOCIInitError here checks the type as
        // well.
        try {
            InitDouble(10, 2, 0, 1, 0);
            ADD_FAILURE() << "no error";
        } catch (const EOCIInitError& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
        EXPECT_FALSE(OCIEnvironmentReady);
        FreeOCILibrary();
        // The double is a single shared instance, so forced failures last until they are taken
        // back.
        TOCIDouble::Instance().FailEnvironment(0, 0);
    }
}

// The value ~0u means the double did not see that call: clients from 8.1 on go through the single
// create call, 8.0 clients through the initialize and init pair. Comparing rows shows the version
// rules: with equal settings 10.2 gets 0x07 where 10.1 gets 0x03, and 8.1.7 gets no 0x4000 bit
// although Unicode is requested.
TEST_F(OraCallLoad, EnvironmentModesFollowVersionAndSettings) {
    const struct {
        int v[3];
        bool unicode, threaded, mutex, shared;
        unsigned envCreate, initialize, envInit;
    } cases[] = {
        {{10, 2, 0}, false, true, true, false, 0x07, ~0u, ~0u},
        {{10, 2, 0}, true, true, false, true, 0x4000 | 0x02 | 0x01 | 0x10 | 0x04 | 0x80, ~0u, ~0u},
        {{10, 1, 0}, false, true, true, false, 0x03, ~0u, ~0u},
        {{9, 2, 0}, true, false, true, false, 0x4002, ~0u, ~0u},
        {{8, 1, 7}, true, true, true, true, 0x13, ~0u, ~0u},
        {{8, 0, 5}, false, true, true, false, ~0u, 0x03, 0x08},
        {{8, 0, 4}, false, false, true, false, ~0u, 0x02, 0x00},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.envCreate);
        // Drops what the double recorded for the previous row. The checks for ~0u and for exactly
        // one opinit call depend on it.
        TOCIDouble::Instance().Reset();
        // These settings are read while the environment is created, so they must be in place
        // before InitDouble.
        OCIUnicode = c.unicode;
        OCIThreadedMode = c.threaded;
        OCIEnvironmentMutex = c.mutex;
        OCISharedMode = c.shared;
        InitDouble(c.v[0], c.v[1], c.v[2]);
        EXPECT_TRUE(OCIEnvironmentReady);
        EXPECT_NE(GlobalOCIEnv, nullptr);
        EXPECT_NE(GlobalOCIError, nullptr);
        EXPECT_EQ(TOCIDouble::Instance().EnvCreateMode(), c.envCreate);
        EXPECT_EQ(TOCIDouble::Instance().InitializeMode(), c.initialize);
        EXPECT_EQ(TOCIDouble::Instance().EnvInitMode(), c.envInit);
        EXPECT_EQ(TOCIDouble::Instance().OpinitCalls(), 1);
        EXPECT_EQ(GetOCI7Threaded(), c.threaded);
        EXPECT_EQ(IsUnicodeEnv(GlobalOCIEnv), c.unicode && c.v[0] >= 9);
        FreeOCILibrary();
    }
}

TEST_F(OraCallLoad, SubscriptionPortFromSettingOrEnvironment) {
    EXPECT_EQ(GetOCISubscriptionPort(), 0);
    OCISubscriptionPort = 5001;
    InitDouble(10, 2, 0, 1, 0);
    EXPECT_EQ(GetOCISubscriptionPort(), 5001);
    // With the setting at zero the getter falls back to the port held by the environment, which
    // shows what was really passed on.
    OCISubscriptionPort = 0;
    EXPECT_EQ(GetOCISubscriptionPort(), 5001);  // what the environment was given
    FreeOCILibrary();

    // Clients before 10.2 are not given the port.
    OCISubscriptionPort = 5001;
    InitDouble(10, 1, 0, 2, 0);
    OCISubscriptionPort = 0;
    EXPECT_EQ(GetOCISubscriptionPort(), 0);
}

// Loading is enough to satisfy the guards; no environment is created here. The bare calls are
// checks too, since an exception escaping from them fails the test.
TEST_F(OraCallLoad, GuardsNameTheMissingInterface) {
    EXPECT_EQ(MessageOf(CheckOCI), u"OCI is not inizialized");
    EXPECT_EQ(MessageOf(CheckOCI80), u"Need Oracle 8 Call Interface");
    LoadDouble(8, 0, 5);
    CheckOCI();
    CheckOCI80();
    EXPECT_EQ(MessageOf(CheckOCI81), u"Need Oracle 8i Call Interface");
    EXPECT_EQ(MessageOf(CheckOCI90), u"Need Oracle 9 Call Interface");
    FreeOCILibrary();
    LoadDouble(9, 0, 1);
    CheckOCI81();
    CheckOCI90();
}

// --- direct mode and home switch ---------------------------------------------------------------

struct TDirectCalls {
    // The members are static because RegisterDirectOCI takes plain functions, so the counters
    // outlive a test and have to be zeroed before use.
    static inline int installs = 0, uninstalls = 0;
    static void Install() {
        ++installs;
        OCIModeFlags = OCIModeDirect;
        OCIVersion = 9200;
        OCICallStyle = OCI80;
        PossibleOCICallStyles = {OCI80};
    }
    static void Uninstall() {
        ++uninstalls;
        OCIModeFlags = 0;
        OCIVersion = 0;
        OCICallStyle = None;
        PossibleOCICallStyles = {};
    }
};

using OraCallDirectMode = OraClientTest;

TEST_F(OraCallDirectMode, SwitchCallsTheRegisteredInstaller) {
    TOCICallStyle style = OCI73;
    // This check must come before RegisterDirectOCI, because it expects the installer entry to
    // still be the raising stub.
    EXPECT_EQ(MessageOf([&] { ApplyDirectMode(true, u"", style); }), u"OCI function is not linked");

    TDirectCalls::installs = TDirectCalls::uninstalls = 0;
    RegisterDirectOCI(&TDirectCalls::Install, &TDirectCalls::Uninstall);
    LoadDouble(10, 2, 0, 1, 0);
    ApplyDirectMode(true, u"", style);
    EXPECT_EQ(style, OCI80);
    EXPECT_EQ(TDirectCalls::installs, 1);
    EXPECT_FALSE(IsOCILoaded());  // the client library went before the table was refilled
    EXPECT_TRUE(IsDirectMode());

    // Direct mode is already on, so the installer must not run again, and the home name is dropped
    // because direct mode uses no client home.
    ApplyDirectMode(true, u"Ignored", style);
    EXPECT_EQ(TDirectCalls::installs, 1);
    EXPECT_TRUE(OracleHomeName.empty());

    ApplyDirectMode(false, u"", style);
    EXPECT_EQ(TDirectCalls::uninstalls, 1);
    EXPECT_FALSE(IsDirectMode());
}

TEST_F(OraCallDirectMode, AnotherHomeFreesTheLibrary) {
    TOCICallStyle style = OCI80;
    LoadDouble(10, 2, 0, 1, 0);
    // The requested home equals the current, empty one, so the loaded library is kept. Only the
    // different name in the next call releases it, and that call loads nothing in its place.
    ApplyDirectMode(false, u"", style);
    EXPECT_TRUE(IsOCILoaded());
    ApplyDirectMode(false, u"OraHome2", style);
    EXPECT_FALSE(IsOCILoaded());
    EXPECT_EQ(OracleHomeName, u"OraHome2");
}

// --- transaction-server support ----------------------------------------------------------------

struct TFakeMTS {
    static inline int releases = 0;
    static ub4 SvcRel(pOCISvcCtx) {
        ++releases;
        return 0;
    }
    static HRESULT DtcGet(char*, char*, const TGUID&, DWORD, void*, void**) { return 0; }
};

TEST_F(OraCallLoad, TransactionServerLibraryThroughTheModuleTable) {
    LoadDouble(10, 2, 0, 1, 0);
    // The library is expected in the directory of the loaded client, so the error message carries
    // that full path.
    const String expected = PathText(TOCIDouble::File().parent_path()) + u"/oramts.dll";
    EXPECT_EQ(MessageOf(LoadOraMTS), u"Can not find " + expected);

    TModuleExportScope fakeModules;
    // The fakes are registered under bare module names, and the load finds them although no such
    // file exists beside the client. OraMTSSvcEnlist is left out on purpose for the check below.
    fakeModules.RegisterFunction(u"oramts.dll", "OraMTSSvcRel", &TFakeMTS::SvcRel);
    fakeModules.RegisterFunction(u"xolehlp.dll", "DtcGetTransactionManagerEx", &TFakeMTS::DtcGet);
    LoadOraMTS();
    EXPECT_EQ(OraMTSSvcRel(nullptr), 0u);
    EXPECT_EQ(TFakeMTS::releases, 1);
    // Absent exports raise instead of leaving an empty entry.
    EXPECT_EQ(MessageOf([] { OraMTSSvcEnlist(nullptr, nullptr, nullptr, 0); }), u"OCI function is not linked");
    // Freeing the client must also reset the entries filled from the transaction-server module, or
    // they would go on calling into it.
    FreeOCILibrary();
    EXPECT_EQ(MessageOf([] { OraMTSSvcRel(nullptr); }), u"OCI function is not linked");
}

}  // namespace
