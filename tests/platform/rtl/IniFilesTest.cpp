#include "platform/rtl/IniFiles.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/StringList.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class IniFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("qv_ini_" + std::to_string(getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
        file = dir / "settings.ini";
        name = Utf8ToString(file.string());
    }
    void TearDown() override {
        SetACP(1252);
        fs::remove_all(dir);
    }
    fs::path dir, file;
    String name;
};

TEST_F(IniFilesTest, ReadsSectionsKeysAndTypedValues) {
    std::ofstream(file) << "; comment\r\nstray=1\r\n[Grid]\r\n Width = 80 \r\nHex=$1F\r\nQuoted=\"  a b  \"\r\n"
                           "Flag=1\r\nBad=x\r\n[Otra]\r\nA\xF1o=2024\r\n";
    TMemIniFile ini(name);
    EXPECT_EQ(ini.ReadInteger(u"grid", u"WIDTH", 0), 80);
    EXPECT_EQ(ini.ReadInteger(u"Grid", u"Hex", 0), 31);
    EXPECT_EQ(ini.ReadInteger(u"Grid", u"Bad", -1), -1);
    EXPECT_EQ(ini.ReadString(u"Grid", u"Quoted", u""), u"  a b  ");
    EXPECT_TRUE(ini.ReadBool(u"Grid", u"Flag", false));
    EXPECT_EQ(ini.ReadString(u"Otra", u"Año", u""), u"2024");  // ANSI file, 1252
    EXPECT_EQ(ini.ReadString(u"None", u"x", u"def"), u"def");
    TStringList list;
    ini.ReadSections(&list);
    EXPECT_EQ(list.CommaText(), u"Grid,Otra");
    ini.ReadSection(u"Grid", &list);
    EXPECT_EQ(list.CommaText(), u"Width,Hex,Quoted,Flag,Bad");
    ini.ReadSectionValues(u"Otra", &list);
    EXPECT_EQ(list.Get(0), u"Año=2024");
    EXPECT_TRUE(ini.SectionExists(u"OTRA"));
    EXPECT_TRUE(ini.ValueExists(u"Grid", u"flag"));
    EXPECT_FALSE(ini.ValueExists(u"Grid", u"stray"));
}

TEST_F(IniFilesTest, MemIniFileWritesOnlyOnUpdate) {
    TMemIniFile ini(name);
    ini.WriteString(u"S", u"k", u"v");
    ini.WriteInteger(u"S", u"n", -5);
    ini.WriteBool(u"T", u"b", false);
    EXPECT_FALSE(fs::exists(file));
    ini.UpdateFile();
    EXPECT_EQ(ReadFile(file), "[S]\r\nk=v\r\nn=-5\r\n\r\n[T]\r\nb=0\r\n\r\n");
    ini.EraseSection(u"t");
    ini.DeleteKey(u"S", u"K");
    ini.UpdateFile();
    TMemIniFile back(name);
    TStringList list;
    back.ReadSections(&list);
    EXPECT_EQ(list.CommaText(), u"S");
    EXPECT_EQ(back.ReadString(u"S", u"k", u"gone"), u"gone");
    EXPECT_EQ(back.ReadInteger(u"S", u"n", 0), -5);
}

TEST_F(IniFilesTest, IniFileWritesEveryChangeAndKeepsItsEncoding) {
    {
        TIniFile ini(name, CP_UTF8);
        ini.WriteString(u"Sección", u"Clave", u"€ y ñ");
    }
    EXPECT_EQ(ReadFile(file).substr(0, 3), "\xEF\xBB\xBF");
    SetACP(1251);  // the mark decides, not the ANSI page
    TIniFile again(name);
    EXPECT_EQ(again.ReadString(u"sección", u"clave", u""), u"€ y ñ");
    again.WriteString(u"Sección", u"Otra", u"x");
    EXPECT_EQ(ReadFile(file).substr(0, 3), "\xEF\xBB\xBF");
}

TEST_F(IniFilesTest, BadKeysAndUnwritableFilesFailClearly) {
    TMemIniFile ini(name);
    EXPECT_THROW(ini.WriteString(u"S", u"a=b", u"v"), EIniFileException);
    EXPECT_THROW(ini.WriteString(u"S", u"k", u"two\r\nlines"), EIniFileException);
    EXPECT_FALSE(ini.SectionExists(u"S"));

    std::ofstream(file) << "[S]\r\nk=old\r\n";
    TIniFile blocked(name);
    fs::create_directory(file.string() + ".tmp");  // the temporary file cannot be made
    try {
        blocked.WriteString(u"S", u"k", u"new");
        FAIL();
    } catch (const EIniFileException& e) {
        EXPECT_EQ(e.Message(), u"Unable to write to " + name);
    }
    EXPECT_EQ(ReadFile(file), "[S]\r\nk=old\r\n");
}

}  // namespace
