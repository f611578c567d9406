/*
 * Exercises three stores with the same section and key interface: TMemIniFile, which keeps changes
 * in memory until UpdateFile, TIniFile, which writes each change at once, and TRegistryIniFile,
 * which keeps values in the registry. The fixture gives each test a new folder, and the tests put
 * any starting text there themselves. Several tests then open a second object on the same store,
 * which shows that a value really went through storage and not just through the first object's
 * memory.
 */
#include "platform/rtl/IniFiles.h"

#include "TestFiles.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/StringList.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

class IniFilesTest : public ::testing::Test {
protected:
    // Only the path is prepared. The file does not exist until a test or the class writes it,
    // which the tests of writing rely on.
    void SetUp() override {
        dir = FreshTestFolder("qv_ini_");
        file = dir / "settings.ini";
        name = Utf8ToString(file.string());
    }
    void TearDown() override {
        // The ANSI code page is process-wide and one test switches it to 1251, so it goes back to
        // 1252, the page in which the \xF1 of the first test reads as ñ.
        SetACP(1252);
        fs::remove_all(dir);
    }
    fs::path dir, file;
    String name;
};

TEST_F(IniFilesTest, ReadsSectionsKeysAndTypedValues) {
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // ini object reads it.
    std::ofstream(file) << "; comment\r\nstray=1\r\n[Grid]\r\n Width = 80 \r\nHex=$1F\r\nQuoted=\"  a b  \"\r\n"
                           "Flag=1\r\nBad=x\r\n[Otra]\r\nA\xF1o=2024\r\n";
    TMemIniFile ini(name);
    // Lookups ignore case, and blanks around key and value are dropped. $1F reads as hexadecimal
    // 31, and text that is no number gives the caller's default.
    EXPECT_EQ(ini.ReadInteger(u"grid", u"WIDTH", 0), 80);
    EXPECT_EQ(ini.ReadInteger(u"Grid", u"Hex", 0), 31);
    EXPECT_EQ(ini.ReadInteger(u"Grid", u"Bad", -1), -1);
    // One pair of surrounding quotes is removed on reading, which is how a value keeps its outer
    // blanks.
    EXPECT_EQ(ini.ReadString(u"Grid", u"Quoted", u""), u"  a b  ");
    EXPECT_TRUE(ini.ReadBool(u"Grid", u"Flag", false));
    EXPECT_EQ(ini.ReadString(u"Otra", u"Año", u""), u"2024");  // ANSI file, 1252
    EXPECT_EQ(ini.ReadString(u"None", u"x", u"def"), u"def");
    TStringList list;
    ini.ReadSections(&list);
    EXPECT_EQ(list.CommaText(), u"Grid,Otra");
    ini.ReadSection(u"Grid", &list);
    // Keys are listed in file order with the case they have in the file. The stray line stands
    // before the first header and so belongs to no section.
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
    // The exact layout is part of the check: CRLF line ends, a blank line after each section, and
    // false stored as 0.
    EXPECT_EQ(ReadFile(file), "[S]\r\nk=v\r\nn=-5\r\n\r\n[T]\r\nb=0\r\n\r\n");
    // Erasing and deleting ignore case too. S survives the loss of k because n is still in it.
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

// Reading strips one pair of quotes, so a value with outer blanks or quotes of its own must be
// written in a way that survives that. The file's ""x"" shows the rule: it reads as "x", with one
// pair left.
TEST_F(IniFilesTest, WrittenLinesReadBackTheSame) {
    std::ofstream(file) << "[S]\r\n=a=b\r\nq=\"\"x\"\"\r\n";
    TMemIniFile ini(name);
    ini.WriteString(u"S", u"pad", u"  two blanks  ");
    ini.WriteString(u"S", u"quotes", u"'x'");
    ini.WriteString(u"S", u"plain", u"a \"b\" c");
    // Key and value together give the line [bracket=closed], which starts and ends like a section
    // header.
    ini.WriteString(u"S", u"[bracket", u"closed]");  // must not come back as a section
    ini.UpdateFile();
    TMemIniFile back(name);
    TStringList keys;
    back.ReadSection(u"S", &keys);
    EXPECT_EQ(keys.CommaText(), u"q,pad,quotes,plain,[bracket") << "a line without a key stays one";
    EXPECT_EQ(back.ReadString(u"S", u"a", u"none"), u"none");
    // The two defaults differ on purpose: a key lost on both sides would give "" against "?" and
    // fail instead of comparing equal.
    for (const char16_t* key : {u"q", u"pad", u"quotes", u"plain", u"[bracket"})
        EXPECT_EQ(back.ReadString(u"S", key, u""), ini.ReadString(u"S", key, u"?")) << StringToUtf8(key);
    EXPECT_EQ(back.ReadString(u"S", u"q", u""), u"\"x\"");
    TStringList first, second;
    ini.GetStrings(&first);
    back.GetStrings(&second);
    EXPECT_EQ(first.Text(), second.Text());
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
    // This object was opened without naming an encoding, so the UTF-8 mark after the rewrite must
    // come from what it found in the file.
    again.WriteString(u"Sección", u"Otra", u"x");
    EXPECT_EQ(ReadFile(file).substr(0, 3), "\xEF\xBB\xBF");
}

TEST_F(IniFilesTest, BadKeysAndUnwritableFilesFailClearly) {
    TMemIniFile ini(name);
    // An equals sign in a key or a line break in a value would read back as something else. Both
    // are refused before anything is stored, so not even the section S appears.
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
    // The new text goes to the temporary file first, so a failed write leaves the old contents
    // whole.
    EXPECT_EQ(ReadFile(file), "[S]\r\nk=old\r\n");
}

}  // namespace

#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Registry.h"
#include "platform/rtl/Streams.h"

namespace {

// Dates and floats are stored as text in the process-wide format settings, so the test switches
// those to Spanish and puts them back on leaving. Text that does not parse, or a missing key,
// gives the caller's default.
TEST_F(IniFilesTest, DatesFloatsAndBinaryStreamsAsText) {
    TFormatSettings saved = FormatSettings();
    FormatSettings() = TFormatSettings::Create(u"es-ES");
    auto restore = Finally([&] { FormatSettings() = saved; });
    TMemIniFile ini(Utf8ToString(file.string()));
    TDateTime day = EncodeDate(2015, 12, 31);
    ini.WriteDate(u"S", u"Day", day);
    ini.WriteFloat(u"S", u"Rate", 3005.06);
    ini.WriteString(u"S", u"Bad", u"not a value");
    EXPECT_EQ(ini.ReadString(u"S", u"Day", u""), u"31/12/2015");
    EXPECT_EQ(ini.ReadDate(u"S", u"Day", 0), day);
    EXPECT_EQ(ini.ReadFloat(u"S", u"Rate", 0), 3005.06);
    EXPECT_EQ(ini.ReadFloat(u"S", u"Bad", -1), -1);
    EXPECT_EQ(ini.ReadDateTime(u"S", u"Bad", 7), 7);
    EXPECT_EQ(ini.ReadTime(u"S", u"Missing", 0.5), 0.5);

    TMemoryStream bytes;
    const Byte data[] = {0x00, 0x0A, 0xFF, 0x7F};
    bytes.WriteBuffer(data, sizeof data);
    ini.WriteBinaryStream(u"S", u"Blob", &bytes);
    // Each byte becomes two hex digits, so the four bytes give eight characters.
    EXPECT_EQ(ini.ReadString(u"S", u"Blob", u""), u"000AFF7F");
    TMemoryStream back;
    EXPECT_EQ(ini.ReadBinaryStream(u"S", u"Blob", &back), 4);
    ASSERT_EQ(back.Size(), 4);
    EXPECT_EQ(static_cast<const Byte*>(back.Memory())[2], 0xFF);
    // An odd number of digits (ABC) and a character that is not hex (0G) both count as no data:
    // the result is 0 and the stream stays empty.
    for (const Char* text : {u"ABC", u"0G"}) {
        ini.WriteString(u"S", u"Blob", text);
        TMemoryStream none;
        EXPECT_EQ(ini.ReadBinaryStream(u"S", u"Blob", &none), 0) << StringToUtf8(text);
        EXPECT_EQ(none.Size(), 0);
    }
}

TEST_F(IniFilesTest, RegistryIniFileStoresNativeTypes) {
    // Points the current user's registry root at a file in the test folder. The restore runs when
    // the test body ends, before TearDown removes that folder.
    SetRegistryStoreFile(HKEY_CURRENT_USER, Utf8ToString((dir / "user.reg").string()));
    auto restore = Finally([] { SetRegistryStoreFile(HKEY_CURRENT_USER, u""); });
    {
        TRegistryIniFile ini(u"Software\\Test\\Panels");
        ini.WriteInteger(u"Window", u"Width", 640);
        ini.WriteBool(u"Window", u"Maximized", true);
        ini.WriteFloat(u"Window", u"Ratio", 0.75);
        ini.WriteString(u"Window", u"Title", u"Año");
        TMemoryStream bytes;
        const Byte data[] = {1, 2, 3};
        bytes.WriteBuffer(data, sizeof data);
        ini.WriteBinaryStream(u"Window", u"State", &bytes);
    }
    TRegistryIniFile ini(u"Software\\Test\\Panels");
    EXPECT_EQ(ini.ReadInteger(u"Window", u"Width", 0), 640);
    EXPECT_TRUE(ini.ReadBool(u"Window", u"Maximized", false));
    EXPECT_EQ(ini.ReadFloat(u"Window", u"Ratio", 0), 0.75);
    EXPECT_EQ(ini.ReadString(u"Window", u"Title", u""), u"Año");
    EXPECT_EQ(ini.ReadInteger(u"Window", u"Title", -1), -1);  // a string is not an integer here
    EXPECT_EQ(ini.ReadFloat(u"Window", u"Width", -1), -1);    // nor an integer a float
    TMemoryStream back;
    EXPECT_EQ(ini.ReadBinaryStream(u"Window", u"State", &back), 3);
    EXPECT_EQ(ini.ReadInteger(u"Missing", u"Width", 5), 5);

    // Looks at the same data through plain TRegistry: a section is a subkey below the ini path,
    // integers keep their own type, and a float is stored as binary, which is why reading one kind
    // as another gives the default.
    TRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    ASSERT_TRUE(reg.OpenKey(u"Software\\Test\\Panels\\Window", false));
    EXPECT_EQ(reg.GetDataType(u"Width"), rdInteger);
    EXPECT_EQ(reg.GetDataType(u"Ratio"), rdBinary);
    EXPECT_EQ(reg.GetDataType(u"State"), rdBinary);
}

}  // namespace
