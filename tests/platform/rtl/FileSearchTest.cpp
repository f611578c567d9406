/*
 * Runs searches over a small folder of real files and checks which entries come back, with what
 * attributes, sizes, times and end codes. The fixture makes a fresh folder for each test and
 * removes it afterwards, so a test can rely on its exact contents. A search goes through one
 * record: FindFirst fills it, FindNext moves it on while the result is 0, and FindClose ends it.
 * Find gathers a whole search into a map for the tests that compare sets of names.
 */
#include "platform/rtl/FileSearch.h"

#include "platform/rtl/CodePage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sys/stat.h>

namespace {

class FileSearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string templ = (std::filesystem::temp_directory_path() / "qv-search-XXXXXX").string();
        // mkdtemp writes the final name over the X's in templ itself, so dir_ can take it only
        // after the call.
        ASSERT_NE(::mkdtemp(templ.data()), nullptr);
        dir_ = templ;
        Write("a.txt", 5);
        Write("b.log", 0);
        Write(".hidden", 1);
        Write("locked.txt", 2);
        ::chmod((dir_ + "/locked.txt").c_str(), 0444);
        std::filesystem::create_directory(dir_ + "/sub");
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    void Write(const std::string& name, int size) { std::ofstream(dir_ + "/" + name) << std::string(static_cast<std::size_t>(size), 'x'); }
    String Path(const std::string& pattern) { return Utf8ToString(dir_ + "/" + pattern); }
    // Every name found with its attributes.
    std::map<std::string, Integer> Find(const std::string& pattern, Integer attr) {
        // Any non-zero code ends the loop, so a search that finds nothing gives an empty map
        // rather than an error.
        std::map<std::string, Integer> found;
        TSearchRec rec;
        for (Integer r = FindFirst(Path(pattern), attr, rec); r == 0; r = FindNext(rec))
            found[std::string(StringToUtf8(rec.Name))] = rec.Attr;
        FindClose(rec);
        return found;
    }
    std::string dir_;
};

TEST_F(FileSearchTest, AttributesAskedForDecideWhatIsFound) {
    struct TCase {
        const char* pattern;
        Integer attr;
        std::set<std::string> names;
    } cases[] = {
        {"*", faNormal, {"a.txt", "b.log", "locked.txt"}},
        {"*.*", faNormal | faDirectory, {"a.txt", "b.log", "locked.txt", "sub"}},
        {"*", faAnyFile, {".", "..", ".hidden", "a.txt", "b.log", "locked.txt", "sub"}},
        {"*.txt", faAnyFile, {"a.txt", "locked.txt"}},
        {"?.*", faNormal, {"a.txt", "b.log"}},
    };
    // Pattern and attributes both filter: "*" with faNormal leaves out .hidden and sub although
    // their names match, while the read-only locked.txt is found without asking for faReadOnly.
    for (auto& c : cases) {
        std::set<std::string> names;
        for (auto& [name, attr] : Find(c.pattern, c.attr)) names.insert(name);
        EXPECT_EQ(c.names, names) << c.pattern;
    }
    auto all = Find("*", faAnyFile);
    EXPECT_EQ(faReadOnly, all["locked.txt"] & faReadOnly);
    EXPECT_EQ(0, all["a.txt"] & faReadOnly);
    EXPECT_EQ(faHidden, all[".hidden"] & faHidden);
    EXPECT_EQ(faDirectory, all["sub"] & faDirectory);
}

TEST_F(FileSearchTest, SizeAndTimeOfTheEntryAndTheErrorCodes) {
    TSearchRec rec;
    ASSERT_EQ(0, FindFirst(Path("a.txt"), faAnyFile, rec));
    EXPECT_EQ(u"a.txt", rec.Name);
    EXPECT_EQ(5, rec.Size);
    EXPECT_GT(rec.TimeStamp, 40000.0);
    EXPECT_NE(0, rec.Time);
    EXPECT_EQ(SearchNoMoreFiles, FindNext(rec));
    FindClose(rec);
    EXPECT_EQ(SearchFileNotFound, FindFirst(Path("*.none"), faAnyFile, rec));
    EXPECT_EQ(SearchPathNotFound, FindFirst(Path("missing/*"), faAnyFile, rec));
    EXPECT_EQ(SearchNoMoreFiles, FindNext(rec));  // a failed search finds nothing more
}

}  // namespace
