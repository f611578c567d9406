// File searches and file times over a temporary folder.
#include "platform/shell/FileFind.h"

#include "platform/rtl/CodePage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

// Runs the file search calls and the file time conversions on known input and compares the
// results. Each search test gets a new temporary folder holding plain, hidden, read-only,
// directory and link entries, which is removed again afterwards. Find walks a whole search and
// returns what it found keyed by name, so the checks don't depend on the order in which entries
// arrive. The time conversion test needs no folder and works from fixed Unix seconds at the edges
// of the DOS date range.
class FileFindTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the six X characters in place, so it needs this writable string,
        // which then holds the real path.
        std::string templ = (std::filesystem::temp_directory_path() / "qv-filefind-XXXXXX").string();
        ASSERT_NE(::mkdtemp(templ.data()), nullptr);
        dir_ = templ;
        std::ofstream(dir_ + "/a.txt") << "12345";
        std::ofstream(dir_ + "/b.txt") << "";
        std::ofstream(dir_ + "/.hidden.txt") << "h";
        std::ofstream(dir_ + "/readonly.dat") << "r";
        ::chmod((dir_ + "/readonly.dat").c_str(), 0444);
        std::filesystem::create_directory(dir_ + "/folder.txt");
        ASSERT_EQ(0, ::symlink("a.txt", (dir_ + "/link.txt").c_str()));
        struct timeval times[2] = {{1600000000, 0}, {1600000000, 0}};
        ::utimes((dir_ + "/a.txt").c_str(), times);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Every entry a pattern finds, with its attributes.
    std::map<std::string, WIN32_FIND_DATAW> Find(const std::string& pattern) {
        std::map<std::string, WIN32_FIND_DATAW> found;
        WIN32_FIND_DATAW data;
        String path = Utf8ToString(dir_ + "/" + pattern);
        HANDLE search = FindFirstFileW(path.c_str(), &data);
        if (search == INVALID_HANDLE_VALUE) return found;
        // The successful first call has already filled data, so the entry is stored before the
        // next one is asked for.
        do found[StringToUtf8(data.cFileName)] = data;
        while (FindNextFileW(search, &data));
        EXPECT_TRUE(FindClose(search));
        return found;
    }

    std::string dir_;
};

TEST_F(FileFindTest, PatternsFindEntriesWithTheirAttributes) {
    auto txt = Find("*.txt");
    // The map sorts by name and '.' comes before the letters, which puts .hidden.txt first.
    EXPECT_EQ((std::vector<std::string>{".hidden.txt", "a.txt", "b.txt", "folder.txt", "link.txt"}), [&] {
        std::vector<std::string> names;
        for (auto& [name, data] : txt) names.push_back(name);
        return names;
    }());
    struct Case {
        const char* name;
        DWORD attributes;
    } cases[] = {{"a.txt", FILE_ATTRIBUTE_NORMAL},
                 {".hidden.txt", FILE_ATTRIBUTE_HIDDEN},
                 {"folder.txt", FILE_ATTRIBUTE_DIRECTORY},
                 {"link.txt", FILE_ATTRIBUTE_REPARSE_POINT}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The link reports its own attribute rather than those of a.txt, the file it points to.
        EXPECT_EQ(c.attributes, txt[c.name].dwFileAttributes);
    }
    EXPECT_EQ(5u, txt["a.txt"].nFileSizeLow);
    EXPECT_EQ(0u, txt["folder.txt"].nFileSizeLow);
    EXPECT_EQ(1600000000, FileTimeToUnixTime(txt["a.txt"].ftLastWriteTime));
    auto all = Find("*.*");
    EXPECT_EQ(8u, all.size());  // "." and ".." too
    EXPECT_EQ(FILE_ATTRIBUTE_READONLY, all["readonly.dat"].dwFileAttributes);
    EXPECT_EQ(1u, Find("?.txt").count("a.txt"));
    EXPECT_TRUE(Find("*.none").empty());
}

TEST_F(FileFindTest, ANameWithoutWildcardsFindsThatEntryOnly) {
    auto one = Find("a.txt");
    ASSERT_EQ(1u, one.size());
    EXPECT_EQ(5u, one["a.txt"].nFileSizeLow);
    EXPECT_TRUE(Find("missing.txt").empty());
    WIN32_FIND_DATAW data;
    EXPECT_EQ(INVALID_HANDLE_VALUE, FindFirstFileW(Utf8ToString(dir_ + "/nofolder/*.*").c_str(), &data));
    EXPECT_EQ(INVALID_HANDLE_VALUE, FindFirstFileW(nullptr, &data));
    EXPECT_FALSE(FindNextFileW(INVALID_HANDLE_VALUE, &data));
    EXPECT_FALSE(FindClose(INVALID_HANDLE_VALUE));
}

TEST(FileTimeTest, DosTimesCoverTheirRangeOnly) {
    WORD date = 0, time = 0;
    FILETIME y1980 = UnixTimeToFileTime(315532800);  // 1980-01-01 00:00:00 UTC
    ASSERT_TRUE(FileTimeToDosDateTime(&y1980, &date, &time));
    // Years count from 1980 in the bits from 9 up, the month starts at bit 5 and the day at bit 0,
    // so this date is 0 + 32 + 1 = 33.
    EXPECT_EQ((0 << 9) | (1 << 5) | 1, date);
    EXPECT_EQ(0, time);
    FILETIME y1979 = UnixTimeToFileTime(315532799);
    EXPECT_FALSE(FileTimeToDosDateTime(&y1979, &date, &time));
    // Seven bits of year reach 1980 + 127 = 2107, so this is the first moment past the range.
    FILETIME y2108 = UnixTimeToFileTime(4354819200LL);  // 2108-01-01
    EXPECT_FALSE(FileTimeToDosDateTime(&y2108, &date, &time));
    FILETIME local;
    ASSERT_TRUE(FileTimeToLocalFileTime(&y1980, &local));
    struct tm parts {};
    time_t t = 315532800;
    localtime_r(&t, &parts);
    // The local time is the same instant shifted by the zone's offset on that date, which is 0
    // where the zone is UTC.
    EXPECT_EQ(315532800 + parts.tm_gmtoff, FileTimeToUnixTime(local));
}

}  // namespace
