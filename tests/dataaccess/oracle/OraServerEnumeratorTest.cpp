// The alias file: the aliases a text defines, include lines (and those that would never end),
// where the file is looked for, and the enumerator's list.
#include "dataaccess/oracle/OraServerEnumerator.h"

#include "OCIDoubleSupport.h"

#include "dataaccess/oracle/OraClasses.h"
#include "platform/rtl/StringList.h"

#include <map>

namespace {

// The path goes between the quotes exactly as given, so callers pass backslashes already doubled,
// the way OracleKey holds them.
std::string RegKey(const std::string& path) { return "key \"" + path + "\"\n"; }
// Values belong to the key line written before them, so a RegValue always has to follow its RegKey
// in the joined text.
std::string RegValue(const std::string& name, const std::string& text) {
    return "value \"" + name + "\" 1 \"" + text + "\"\n";
}
// Each separator is two backslashes in the string itself, and the trailing pair lets a home's key
// be appended directly: OracleKey + "HOME0".
const std::string OracleKey = "SOFTWARE\\\\ORACLE\\\\";

// A balanced value with names and equal signs nested inside it (HOST, PORT, SID), so each entry
// built from it also checks that only the outermost name counts as an alias.
const char* const Descriptor =
    "(DESCRIPTION = (ADDRESS = (PROTOCOL = TCP)(HOST = h)(PORT = 1521))(CONNECT_DATA = (SID = ORCL)))";

// Files held in memory, by full name.
struct TMemoryFiles {
    std::map<String, String> files;
    // Holds every name asked for, in order, whether or not the file exists. The tests use it to
    // see how a relative name was resolved and how many opens were tried.
    std::vector<String> opened;
    // The returned function captures this object by pointer, so the TMemoryFiles must outlive the
    // read that uses it.
    TTNSFileOpener Opener() {
        return [this](const String& name, String& text) {
            // Recorded before the lookup, so that failed opens count too.
            opened.push_back(name);
            auto found = files.find(name);
            // A missing file is reported by the result alone; text is left untouched.
            if (found == files.end()) return false;
            text = found->second;
            return true;
        };
    }
};

// Reads the text as the root file with an opener that finds nothing, so an include line in it can
// only fail.
std::vector<String> Aliases(const std::string& text, Word version = 10200) {
    TMemoryFiles none;
    return ReadTNSAliases(u"/etc/tnsnames.ora", Utf8ToString(text), none.Opener(), version);
}

// Ends with a line break because the tests join entries and IFILE lines by plain concatenation,
// and an include has to stand on its own line.
std::string Entry(const std::string& alias) { return alias + " = " + Descriptor + "\n"; }

}  // namespace

// The client version decides only what happens to the WORLD domain: 8100 (release 8.1) and 8050
// drop it, while 10200 and the unknown version 0 keep it.
TEST(OraTNSAliases, TextsGiveTheirAliasesInFileOrder) {
    const struct {
        const char* what;
        std::string text;
        Word version;
        std::vector<String> aliases;
    } cases[] = {
        {"domain kept by a modern client", Entry("PROD.WORLD"), 10200, {u"PROD.WORLD"}},
        {"WORLD dropped by an 8.1 client", Entry("PROD.WORLD"), 8100, {u"PROD"}},
        {"WORLD dropped in any case", Entry("prod.world"), 8050, {u"prod"}},
        {"other domains kept by an old client", Entry("PROD.ACME"), 8100, {u"PROD.ACME"}},
        {"unknown client keeps WORLD", Entry("PROD.WORLD"), 0, {u"PROD.WORLD"}},
        {"two names for one descriptor", "A, B = (DESCRIPTION = (ADDRESS = (HOST = h)))\n", 10200, {u"A", u"B"}},
        {"comment line", "# OLD = (DESCRIPTION = (ADDRESS = (HOST = h)))\n" + Entry("NEW"), 10200, {u"NEW"}},
        {"comment after a descriptor", Entry("A") + "  # B = x\n" + Entry("C"), 10200, {u"A", u"C"}},
        {"hyphens, digits and underscores", Entry("ERP-2024_TEST") + Entry("DB2"), 10200,
         {u"ERP-2024_TEST", u"DB2"}},
        {"names inside descriptors are no aliases", Entry("X") + Entry("Y"), 10200, {u"X", u"Y"}},
        {"duplicates kept", Entry("A") + Entry("A"), 10200, {u"A", u"A"}},
        {"a name that is a lexer keyword", Entry("OR"), 10200, {u"OR"}},
        {"empty text", "", 10200, {}},
        {"unbalanced parenthesis swallows the rest", "A = (DESCRIPTION = (X)\n" + Entry("B"), 10200, {u"A"}},
    };
    // Whole vectors are compared, so a changed order, a lost duplicate or an extra name from
    // inside a descriptor fails the case.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(Aliases(k.text, k.version), k.aliases);
    }
}

// The aliases come out as if the included text stood in the root: A, then B and C from more.ora,
// D, then next.ora, whose own first line brings E before its F, and finally G.
TEST(OraTNSAliases, IncludedFilesTakeTheIncludeLinesPlace) {
    TMemoryFiles files;
    // The map matches names exactly, so a file is found only if the reader asks for this full
    // name.
    files.files[u"/etc/ora/more.ora"] = Utf8ToString(Entry("B") + Entry("C"));
    files.files[u"/etc/ora/sub/deep.ora"] = Utf8ToString(Entry("E"));
    // deep.ora is named from a file in /etc/ora/sub and has to resolve there; resolved against the
    // root file's folder it would be /etc/ora/deep.ora, which does not exist, and E would be
    // missing.
    files.files[u"/etc/ora/sub/next.ora"] = Utf8ToString("IFILE = deep.ora\n" + Entry("F"));
    // The second include is in lower case, has blanks on both sides and none around the equal
    // sign, and must be recognised all the same.
    const String root = Utf8ToString(Entry("A") + "IFILE = /etc/ora/more.ora\n" + Entry("D") +
                                     "  ifile=sub/next.ora  \n" + Entry("G"));
    EXPECT_EQ(ReadTNSAliases(u"/etc/ora/tnsnames.ora", root, files.Opener(), 10200),
              (std::vector<String>{u"A", u"B", u"C", u"D", u"E", u"F", u"G"}));
    // A relative name is found next to the file that names it, not in the current folder.
    EXPECT_NE(std::find(files.opened.begin(), files.opened.end(), u"/etc/ora/sub/deep.ora"), files.opened.end());
}

// Only a file that is still being read is skipped when it is named again, and reading goes on
// after that line, which is why B2 and PROD still appear. A file already finished may be read
// again: the last case gives A twice, the second time through a path that must be reduced to
// /t/a.ora to be found.
TEST(OraTNSAliases, IncludesThatComeBackToAnOpenFileEnd) {
    const struct {
        const char* what;
        std::map<String, String> files;
        std::string root;
        std::vector<String> aliases;
    } cases[] = {
        {"the alias file including itself", {}, "IFILE = tnsnames.ora\n", {u"PROD"}},
        {"an included file including itself",
         {{u"/t/a.ora", Utf8ToString(Entry("A1") + "IFILE = a.ora\n")}},
         "IFILE = /t/a.ora\n",
         {u"A1", u"PROD"}},
        {"A includes B includes A",
         {{u"/t/a.ora", Utf8ToString(Entry("A1") + "IFILE = /t/b.ora\n")},
          {u"/t/b.ora", Utf8ToString(Entry("B1") + "IFILE = ./a.ora\n" + Entry("B2"))}},
         "IFILE = /t/a.ora\n",
         {u"A1", u"B1", u"B2", u"PROD"}},
        {"the same file twice in a row is no loop",
         {{u"/t/a.ora", Utf8ToString(Entry("A"))}},
         "IFILE = /t/a.ora\nIFILE = /t/sub/../a.ora\n",
         {u"A", u"A", u"PROD"}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        TMemoryFiles files;
        files.files = k.files;
        // The root is held in the map as well, so that the include naming it could really be
        // opened. Without this the first case would pass just because the file is missing.
        files.files[u"/t/tnsnames.ora"] = Utf8ToString(k.root + Entry("PROD"));
        EXPECT_EQ(ReadTNSAliases(u"/t/tnsnames.ora", files.files[u"/t/tnsnames.ora"], files.Opener(), 10200),
                  k.aliases);
    }
}

// An include line is removed whole even when it yields nothing, so that neither the word nor its
// file name runs into the alias after it.
TEST(OraTNSAliases, MissingIncludeLeavesTheNextAliasIntact) {
    EXPECT_EQ(Aliases("IFILE = /etc/x.ora\n" + Entry("PROD")), (std::vector<String>{u"PROD"}));
    // The value ends with its line. Read on across the line break, PROD would be taken as the file
    // name and lost as an alias.
    EXPECT_EQ(Aliases("IFILE =\n" + Entry("PROD")), (std::vector<String>{u"PROD"}));
    // A line that merely holds the word is no include and stays.
    EXPECT_EQ(Aliases("MY_IFILE_DB = (DESCRIPTION = (ADDRESS = (HOST = ifilehost)))\n" + Entry("PROD")),
              (std::vector<String>{u"MY_IFILE_DB", u"PROD"}));
}

TEST(OraTNSAliases, DeepFanOfIncludesIsBounded) {
    // Every level includes the next twice: without a bound this doubles with each level.
    TMemoryFiles files;
    // Each level has a name of its own, so the check for files still open never applies. Level 0
    // is opened once, level 1 twice, level 2 four times, and level 39 would be opened 2^39 times.
    for (int level = 0; level < 40; ++level)
        files.files[Utf8ToString("/f/" + std::to_string(level) + ".ora")] =
            Utf8ToString("IFILE = " + std::to_string(level + 1) + ".ora\nIFILE = " + std::to_string(level + 1) +
                         ".ora\n");
    const std::vector<String> aliases =
        ReadTNSAliases(u"/f/tnsnames.ora", Utf8ToString("IFILE = 0.ora\n" + Entry("LAST")), files.Opener(), 10200);
    // The levels define no aliases, so LAST alone is expected; it also shows that reaching the
    // bound does not stop the reading of the root.
    EXPECT_EQ(aliases, (std::vector<String>{u"LAST"}));
    // Failed opens are counted too, so the limit covers every attempt and not just the files read.
    EXPECT_LE(files.opened.size(), 300u);
}

// --- Where the file is ------------------------------------------------------------------------------

class OraTNSPlaces : public OraClientTest {
protected:
    void SetUp() override {
        OraClientTest::SetUp();
        // A TNS_ADMIN set on the machine running the tests would otherwise decide where the file
        // is found.
        tnsAdmin.Unset();
        // With a count of zero the homes are listed anew from the registry a test writes.
        OracleHomeCount = 0;
        OracleHomeName.clear();
    }
    // The list of homes is process-wide, so it is reset here lest a later test see homes from this
    // one's registry.
    void TearDown() override {
        OracleHomeCount = 0;
        DefaultOracleHome = -1;
        OraClientTest::TearDown();
    }
    // A tnsnames.ora in the folder (made with it) defining one alias.
    String Place(const std::string& folder, const std::string& alias) {
        const fs::path p = dir / folder;
        fs::create_directories(p);
        // The stream is a temporary and closes at the end of this statement, so the file is
        // complete on disk before its name is returned.
        std::ofstream(p / "tnsnames.ora") << Entry(alias);
        return PathText(p / "tnsnames.ora");
    }
    // Only builds the path and creates nothing, so it can also name a folder that does not exist.
    std::string Folder(const std::string& folder) { return (dir / folder).string(); }
    std::vector<String> ServerList(TOraServerEnumerator& e) {
        TStringList list;
        // This entry must be gone afterwards: GetServerList replaces what the list held instead of
        // adding to it.
        list.Add(u"stale");
        e.GetServerList(&list);
        std::vector<String> names;
        for (Integer i = 0; i < list.Count(); ++i) names.push_back(list.Strings(i));
        return names;
    }

    TEnvironmentVariable tnsAdmin{"TNS_ADMIN"};
};

// The cases fix the search order. A folder given by prTNSPath is the only place looked at;
// otherwise come the TNS_ADMIN variable, the home's TNS_ADMIN in the registry, its network/admin
// and its net80/admin. ORACLE_HOME counts only when no home is registered.
TEST_F(OraTNSPlaces, TheFirstPlaceThatHoldsTheFileWins) {
    struct Case {
        const char* what;
        // Runs after dir has been moved to the case's own folder. For the same reason the paths
        // below are kept relative and are joined to dir only at run time.
        std::function<void()> arrange;
        std::string homeName;
        std::string tnsPath;
        std::string expectedFolder;  // empty: no file
    };
    const std::string homeKey = OracleKey + "HOME0";
    // Registers one home, named OraDb. The extra lines end up under the HOME0 key because they
    // follow its key line.
    auto home = [&](const std::string& extra) {
        WriteMachineRegistry(RegKey(homeKey) + RegValue("ORACLE_HOME_NAME", "OraDb") +
                               RegValue("ORACLE_HOME", Folder("home")) + extra);
    };
    const Case cases[] = {
        {"alias-file folder", [this] { Place("own", "A"); }, "", "own", "own"},
        {"alias-file folder without the file ignores TNS_ADMIN",
         [this] {
             // TNS_ADMIN would lead to a file here, yet the result is empty: a given folder
             // without the file ends the search.
             Place("admin", "A");
             tnsAdmin.Set(Folder("admin"));
             fs::create_directories(dir / "empty");
         },
         "", "empty", ""},
        {"TNS_ADMIN",
         [&] {
             // Both places hold the file, so the result shows which one is asked first.
             Place("admin", "A");
             Place("home/network/admin", "B");
             tnsAdmin.Set(Folder("admin"));
             home("");
         },
         "OraDb", "", "admin"},
        {"TNS_ADMIN without the file falls through to the home",
         [&] {
             tnsAdmin.Set(Folder("nothing"));
             Place("home/network/admin", "B");
             home("");
         },
         "OraDb", "", "home/network/admin"},
        {"TNS_ADMIN of the home in the machine registry",
         [&] {
             // The home is chosen as "oradb" though it is registered as "OraDb", so this case also
             // needs the name to match in any case.
             Place("regadmin", "A");
             Place("home/network/admin", "B");
             home(RegValue("TNS_ADMIN", Folder("regadmin")));
         },
         "oradb", "", "regadmin"},
        {"the home's network/admin",
         [&] {
             Place("home/network/admin", "B");
             Place("home/net80/admin", "C");
             home("");
         },
         "OraDb", "", "home/network/admin"},
        {"the home's net80/admin",
         [&] {
             Place("home/net80/admin", "C");
             home("");
         },
         "OraDb", "", "home/net80/admin"},
        {"another home's files are not looked at",
         [&] {
             // The chosen name matches no registered home, and the search must not fall back to
             // the one home there is.
             Place("home/network/admin", "B");
             home("");
         },
         "Other", "", ""},
        {"ORACLE_HOME when no home is registered",
         [this] {
             Place("env/network/admin", "D");
             oracleHome.Set(Folder("env"));
         },
         "", "", "env/network/admin"},
        {"ORACLE_HOME is not used beside registered homes",
         [&] {
             // The registered home has no alias file, and still the file under ORACLE_HOME is not
             // taken.
             Place("env/network/admin", "D");
             oracleHome.Set(Folder("env"));
             home("");
         },
         "OraDb", "", ""},
        {"nowhere", [] {}, "", "", ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        fs::remove_all(dir / "case");
        fs::create_directories(dir / "case");
        // Place and Folder build on dir, so it is redirected for the case and put back at the end;
        // otherwise the next case would nest its folder inside this one.
        const fs::path saved = dir;
        dir = dir / "case";
        tnsAdmin.Unset();
        oracleHome.Unset();
        // Registry, home count and both variables are cleared before arrange runs, so nothing a
        // case set up reaches the next one.
        WriteMachineRegistry("");
        OracleHomeCount = 0;
        k.arrange();
        TOraServerEnumerator e;
        e.SetProp(prHomeName, Utf8ToString(k.homeName));
        if (!k.tnsPath.empty()) e.SetProp(prTNSPath, Utf8ToString(Folder(k.tnsPath)));
        const String expected =
            k.expectedFolder.empty() ? String() : PathText(dir / k.expectedFolder / "tnsnames.ora");
        EXPECT_EQ(e.GetTNSFileName(), expected);
        dir = saved;
    }
}

TEST_F(OraTNSPlaces, ServerListReadsTheFileUnlessDirect) {
    fs::create_directories(dir / "admin/more");
    // The include is relative and resolves against the admin folder; its TEST and DEV take its
    // place between PROD and LAST.
    std::ofstream(dir / "admin/tnsnames.ora") << Entry("PROD") << "IFILE = more/extra.ora\n" << Entry("LAST");
    std::ofstream(dir / "admin/more/extra.ora") << Entry("TEST") << Entry("DEV");
    tnsAdmin.Set(Folder("admin"));
    TOraServerEnumerator e;
    EXPECT_EQ(ServerList(e), (std::vector<String>{u"PROD", u"TEST", u"DEV", u"LAST"}));
    Variant home;
    e.SetProp(prHomeName, u"OraDb");
    ASSERT_TRUE(e.GetProp(prHomeName, home));
    EXPECT_EQ(home.AsString(), u"OraDb");

    // TNS_ADMIN still leads to the file, so the empty list comes from direct mode alone.
    e.SetProp(prDirect, true);
    EXPECT_TRUE(ServerList(e).empty());
}

// A folder that does not exist is no error: the call returns normally and the old entry is
// cleared.
TEST_F(OraTNSPlaces, NoFileGivesAnEmptyList) {
    TOraServerEnumerator e;
    e.SetProp(prTNSPath, Utf8ToString(Folder("none")));
    TStringList list;
    list.Add(u"stale");
    e.GetServerList(&list);
    EXPECT_EQ(list.Count(), 0);
}

TEST(OraTNSParser, HashStartsACommentToTheEndOfTheLine) {
    // The mark swallows B and C but not the line break's other side, so D is still read as a
    // lexeme.
    TTNSParser parser(u"A # B C\nD");
    String lexem;
    std::vector<String> lexems;
    while (parser.GetNext(lexem) != lcEnd) lexems.push_back(lexem);
    EXPECT_EQ(lexems, (std::vector<String>{u"A", u"D"}));
}
