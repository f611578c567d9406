/*
 * Exercises name splitting and path building on literal names, then file and folder calls on a
 * real disk, then what the process reports about itself and its time zone. Name cases sit in
 * tables, so a new case is one more row. The disk test works inside a fresh temporary folder whose
 * name is kept with its trailing delimiter, so names are built by plain concatenation. The process
 * tests change environment variables and undo that before they end.
 */
#include "platform/rtl/Files.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

TEST(FileNameTest, SplittingTable) {
    struct Case {
        const char16_t* name;
        const char16_t* path;
        const char16_t* dir;
        const char16_t* file;
        const char16_t* ext;
    };
    // The root keeps its slash in both the path and dir columns, because stripping it from "/a"
    // would leave an empty name. Only a dot in the last component starts an extension, so
    // "dir.d/noext" has none, while ".profile" is extension from its first character.
    const Case cases[] = {
        {u"/usr/lib/libz.so.1", u"/usr/lib/", u"/usr/lib", u"libz.so.1", u".1"},
        {u"/etc/", u"/etc/", u"/etc", u"", u""},
        {u"/a", u"/", u"/", u"a", u""},
        {u"/", u"/", u"/", u"", u""},
        {u"report.txt", u"", u"", u"report.txt", u".txt"},
        {u"dir.d/noext", u"dir.d/", u"dir.d", u"noext", u""},
        {u".profile", u"", u"", u".profile", u".profile"},
        {u"", u"", u"", u"", u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(StringToUtf8(c.name));
        EXPECT_EQ(ExtractFilePath(c.name), c.path);
        EXPECT_EQ(ExtractFileDir(c.name), c.dir);
        EXPECT_EQ(ExtractFileName(c.name), c.file);
        EXPECT_EQ(ExtractFileExt(c.name), c.ext);
    }
}

TEST(FileNameTest, ChangingAndDelimitersTable) {
    struct Case {
        const char16_t* name;
        const char16_t* ext;
        const char16_t* changed;
    };
    // An empty new extension removes just the last one: "a.b.c" becomes "a.b".
    const Case changes[] = {
        {u"/tmp/a.txt", u".csv", u"/tmp/a.csv"},
        {u"/tmp/a", u".csv", u"/tmp/a.csv"},
        {u"/tmp.d/a", u".x", u"/tmp.d/a.x"},
        {u"a.b.c", u"", u"a.b"},
    };
    for (const auto& c : changes) EXPECT_EQ(ChangeFileExt(c.name, c.ext), c.changed) << StringToUtf8(c.name);

    // An empty name turns into the root here, so a caller with an optional folder must test for
    // empty first.
    const std::pair<const char16_t*, const char16_t*> include[] = {{u"/x", u"/x/"}, {u"/x/", u"/x/"}, {u"", u"/"}};
    for (auto [in, out] : include) EXPECT_EQ(IncludeTrailingPathDelimiter(in), out);
    const std::pair<const char16_t*, const char16_t*> exclude[] = {{u"/x/", u"/x"}, {u"/x", u"/x"}, {u"/", u"/"}, {u"", u""}};
    for (auto [in, out] : exclude) EXPECT_EQ(ExcludeTrailingPathDelimiter(in), out);
}

TEST(FileNameTest, ExpandResolvesDotsAndRelativeNames) {
    String cwd = GetCurrentDir();
    // An empty folder would turn the expected "x/y" row into "/x/y", so the test stops here.
    ASSERT_FALSE(cwd.empty());
    // In the first row "." and the doubled slash vanish and ".." takes "c" away, giving "/a/b/d".
    // Going above the root stays at the root, a trailing delimiter survives, and an empty name
    // does not become the current folder.
    const std::pair<String, String> cases[] = {
        {u"/a/./b//c/../d", u"/a/b/d"},
        {u"/../..", u"/"},
        {u"/a/b/", u"/a/b/"},
        {u"x/y", IncludeTrailingPathDelimiter(cwd) + u"x/y"},
        {u".", cwd},
        {u"", u""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(ExpandFileName(in), out) << StringToUtf8(in);
}

class FileSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string templ = (std::filesystem::temp_directory_path() / "qvfilesXXXXXX").string();
        // mkdtemp writes the chosen name over the X characters, so it needs the string's own
        // writable buffer.
        ASSERT_NE(::mkdtemp(templ.data()), nullptr);
        dir_ = IncludeTrailingPathDelimiter(Utf8ToString(templ));
    }
    void TearDown() override { std::filesystem::remove_all(StringToUtf8(dir_)); }
    // The temporary stream closes at the end of the statement, so the file is complete on disk
    // when Touch returns.
    void Touch(const String& name) { std::ofstream(StringToUtf8(name)) << "x"; }

    String dir_;
};

TEST_F(FileSystemTest, CreateRenameDelete) {
    String deep = dir_ + u"a/b/c";
    EXPECT_FALSE(CreateDir(deep));  // parents missing
    EXPECT_TRUE(ForceDirectories(deep + u"/"));
    EXPECT_TRUE(DirectoryExists(deep));
    EXPECT_FALSE(FileExists(deep));
    EXPECT_TRUE(ForceDirectories(deep));  // already there
    EXPECT_THROW(ForceDirectories(u""), EInOutError);

    String f = dir_ + u"a/one.txt";
    Touch(f);
    EXPECT_TRUE(FileExists(f));
    EXPECT_FALSE(DirectoryExists(f));
    EXPECT_FALSE(ForceDirectories(f + u"/sub"));  // a file stands in the way

    String g = dir_ + u"a/two.txt";
    Touch(g);
    // The refused rename must leave both files alone; once g is deleted, the same call succeeds.
    EXPECT_FALSE(RenameFile(f, g));  // never replaces
    EXPECT_TRUE(FileExists(f));
    EXPECT_TRUE(DeleteFile(g));
    EXPECT_TRUE(RenameFile(f, g));
    EXPECT_FALSE(FileExists(f));
    EXPECT_FALSE(DeleteFile(f));
    EXPECT_FALSE(DeleteFile(deep));  // folders are not deleted as files
    // At this point "a" still holds two.txt and the folder "b".
    EXPECT_FALSE(RemoveDir(dir_ + u"a"));  // not empty
    EXPECT_TRUE(RemoveDir(deep));
    EXPECT_FALSE(DirectoryExists(deep));
}

TEST(ProcessInfoTest, ExecutableArgumentsEnvironmentAndZone) {
    String exe = ParamStr(0);
    ASSERT_FALSE(exe.empty());
    EXPECT_EQ(exe.front(), PathDelim);
    EXPECT_TRUE(FileExists(exe));
    // ParamCount leaves out the program name, so this is the first index past the end.
    // Out-of-range indexes give empty text, not an error.
    EXPECT_EQ(ParamStr(ParamCount() + 1), u"");
    EXPECT_EQ(ParamStr(-1), u"");

    ::setenv("QV_FILES_TEST_VAR", "valor ñ", 1);
    EXPECT_EQ(GetEnvironmentVariable(u"QV_FILES_TEST_VAR"), u"valor ñ");
    ::unsetenv("QV_FILES_TEST_VAR");
    EXPECT_EQ(GetEnvironmentVariable(u"QV_FILES_TEST_VAR"), u"");
    EXPECT_FALSE(GetComputerName().empty());
    EXPECT_FALSE(GetUserName().empty());
    EXPECT_EQ(GetTempPath().back(), PathDelim);
}

TEST(ProcessInfoTest, TimeZoneBiasFollowsTz) {
    const char* saved = std::getenv("TZ");
    // The text is copied because setenv may invalidate the pointer from getenv. Later the pointer
    // serves only to tell an unset TZ from an empty one.
    std::string savedValue = saved ? saved : "";
    auto restore = Finally([&] {
        if (saved) ::setenv("TZ", savedValue.c_str(), 1); else ::unsetenv("TZ");
        ::tzset();
    });
    struct Case {
        const char* tz;
        // Minutes to add to local time to reach UTC, so west is positive: 3:30 gives 3 * 60 + 30 =
        // 210.
        Integer bias;
        Integer daylightBias;
        bool hasDaylight;
    };
    const Case cases[] = {
        {"UTC0", 0, 0, false},
        {"<-0330>3:30", 210, 0, false},           // 3 h 30 min west
        {"CET-1CEST,M3.5.0,M10.5.0/3", -60, -60, true},  // one hour east, daylight in summer
        {"<+10>-10<+11>,M10.1.0,M4.1.0/3", -600, -60, true},  // southern hemisphere
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tz);
        ::setenv("TZ", c.tz, 1);
        TLocalTimeZone zone = GetLocalTimeZone();
        EXPECT_EQ(zone.Bias, c.bias);
        EXPECT_EQ(zone.DaylightBias, c.daylightBias);
        EXPECT_EQ(zone.HasDaylight, c.hasDaylight);
        // Holds on whatever date the test runs: the CET row gives -60 in winter and -60 + -60 =
        // -120 in summer.
        EXPECT_EQ(CurrentTimeZoneBias(), zone.Bias + (zone.DaylightNow ? zone.DaylightBias : 0));
    }
}
