/*
 * Tests a registry kept in text files, through the TRegistry and TRegIniFile classes and through
 * the raw Reg functions. The fixture points the user and machine roots at files in a fresh folder.
 * A write reaches the file at once, while reads are served from memory, so a test that changes a
 * file by hand must call RegistryReload before the change is seen. The tests cover types and
 * sizes, key handling, damaged files, failed writes, and how the classes root merges its three
 * sources.
 */
#include "platform/rtl/Registry.h"

#include "TestFiles.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/StringList.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// The store locations are settings of the whole process, so they are set before and changed back
// after each test.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = FreshTestFolder("qv_reg_");
        // Set-up does not create the cfg folder, so the first write to the user store has to make
        // it.
        user = dir / "cfg" / "user.reg";
        machine = dir / "machine.reg";
        SetRegistryStoreFile(HKEY_CURRENT_USER, Utf8ToString(user.string()));
        SetRegistryStoreFile(HKEY_LOCAL_MACHINE, Utf8ToString(machine.string()));
    }
    void TearDown() override {
        // Both roots are pointed away before the folder goes, so later code does not use files in
        // a deleted folder.
        SetRegistryStoreFile(HKEY_CURRENT_USER, u"");
        SetRegistryStoreFile(HKEY_LOCAL_MACHINE, u"");
        fs::remove_all(dir);
    }
    fs::path dir, user, machine;
};

TEST_F(RegistryTest, ValuesSurviveAReopenWithTheirTypes) {
    {
        TRegistry reg;
        // The true asks for missing keys to be created along the way.
        ASSERT_TRUE(reg.OpenKey(u"Software\\Torvenca\\Quilvaro", true));
        EXPECT_EQ(reg.CurrentPath(), u"Software\\Torvenca\\Quilvaro");
        // Quotes, a letter outside ASCII and a tab: characters that a quoted line in a text file
        // could easily lose.
        reg.WriteString(u"Servidor", u"ora1 \"año\"\tx");
        reg.WriteInteger(u"Puerto", -1521);
        reg.WriteBool(u"Directa", true);
        // Ends in a zero byte, which would go missing if the data were handled as terminated text.
        const Byte bytes[] = {0x0A, 0xFF, 0x00};
        reg.WriteBinaryData(u"Bin", bytes, 3);
        reg.WriteString(u"", u"por defecto");
    }
    RegistryReload();  // forget everything read: the next access reads the file
    TRegistry reg;
    // Written in another case and with a leading backslash: key names ignore case, and the
    // backslash makes the path start at the root.
    ASSERT_TRUE(reg.OpenKeyReadOnly(u"\\SOFTWARE\\torvenca\\QUILVARO"));
    EXPECT_EQ(reg.ReadString(u"servidor"), u"ora1 \"año\"\tx");
    EXPECT_EQ(reg.ReadInteger(u"Puerto"), -1521);
    EXPECT_TRUE(reg.ReadBool(u"Directa"));
    EXPECT_EQ(reg.ReadBinary(u"Bin"), (TBytes{0x0A, 0xFF, 0x00}));
    EXPECT_EQ(reg.ReadString(u""), u"por defecto");
    // A missing string reads as empty, unlike a missing integer, which throws.
    EXPECT_EQ(reg.ReadString(u"missing"), u"");
    EXPECT_EQ(reg.GetDataType(u"Puerto"), rdInteger);
    // The size of a missing value is -1, which cannot be confused with a value of zero length.
    EXPECT_EQ(reg.GetDataSize(u"missing"), -1);
    // Opened read-only: writes are refused with the host's text.
    try {
        reg.WriteString(u"Servidor", u"x");
        FAIL();
    } catch (const ERegistryException& e) {
        EXPECT_EQ(e.Message(), u"Failed to set data for 'Servidor'");
    }
}

TEST_F(RegistryTest, TypeAndSizeErrors) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(u"Software\\T", true));
    reg.WriteInteger(u"N", 5);
    reg.WriteString(u"S", u"text");
    const Byte big[8] = {};
    reg.WriteBinaryData(u"B", big, 8);
    struct Case { const char* what; std::function<void()> run; String message; };
    // Half the size of the stored 8-byte value, so reading into it has to be refused and not cut
    // short.
    Byte small[4];
    const Case cases[] = {
        {"string as integer", [&] { reg.ReadInteger(u"S"); }, u"Invalid data type for 'S'"},
        {"integer as string", [&] { reg.ReadString(u"N"); }, u"Invalid data type for 'N'"},
        {"missing integer", [&] { reg.ReadInteger(u"none"); }, u"Failed to get data for 'none'"},
        {"binary into a small buffer", [&] { reg.ReadBinaryData(u"B", small, 4); }, u"Invalid data type for 'B'"},
    };
    // The description goes with the check, so a failure says which case broke.
    for (const auto& c : cases) {
        try {
            c.run();
            ADD_FAILURE() << c.what;
        } catch (const ERegistryException& e) {
            EXPECT_EQ(e.Message(), c.message) << c.what;
        }
    }
    // A missing binary value gives 0 bytes and no exception.
    EXPECT_EQ(reg.ReadBinaryData(u"none", small, 4), 0);
}

TEST_F(RegistryTest, KeysEnumerateDeleteAndExist) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(u"Software\\App", true));
    // The names are relative to the open key, and creating the sub-key also creates its parent, so
    // one call makes both levels.
    for (auto name : {u"Zeta", u"alfa", u"Beta"}) reg.CreateKey(String(name) + u"\\Sub");
    reg.WriteString(u"b", u"1");
    reg.WriteString(u"a", u"2");
    TStringList names;
    reg.GetKeyNames(&names);
    // Keys come back sorted without regard to case. They were made as Zeta, alfa, Beta; a plain
    // comparison by character code would put alfa last.
    EXPECT_EQ(names.CommaText(), u"alfa,Beta,Zeta");
    // The same list is used again: the call replaces its content, so no key names are left in it.
    reg.GetValueNames(&names);
    EXPECT_EQ(names.CommaText(), u"b,a");  // values keep their creation order
    EXPECT_TRUE(reg.HasSubKeys());
    // Without a leading backslash the path is looked up below the open key; with one, from the
    // root.
    EXPECT_TRUE(reg.KeyExists(u"BETA\\sub"));
    EXPECT_TRUE(reg.KeyExists(u"\\Software\\App\\Zeta"));
    EXPECT_TRUE(reg.DeleteKey(u"Beta"));  // with its sub-keys
    EXPECT_FALSE(reg.KeyExists(u"Beta"));
    EXPECT_FALSE(reg.DeleteKey(u"Beta"));
    EXPECT_TRUE(reg.DeleteValue(u"a"));
    EXPECT_FALSE(reg.ValueExists(u"a"));
    EXPECT_FALSE(reg.OpenKey(u"Nope", false));
    EXPECT_EQ(reg.CurrentPath(), u"Software\\App");  // a failed open keeps the current key

    // The raw functions: a deleted key's handle answers ERROR_KEY_DELETED, never stale data.
    HKEY key = 0;
    // This handle is kept open on purpose while the key is deleted through another route.
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\App\\Zeta", 0, KEY_READ, &key), ERROR_SUCCESS);
    // The raw function refuses a key that has sub-keys, whereas TRegistry::DeleteKey removes the
    // whole branch.
    EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, u"Software\\App\\Zeta"), ERROR_ACCESS_DENIED);  // has a sub-key
    ASSERT_TRUE(reg.DeleteKey(u"Zeta"));
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueEx(key, u"x", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
    // The handle to a deleted key still has to be closed, and that works once; the second close
    // finds no such handle.
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
}

TEST_F(RegistryTest, RawQueryReportsSizesAndShortBuffers) {
    HKEY key = 0;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, u"K", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, DWORD(REG_CREATED_NEW_KEY));
    const Byte data[] = {1, 2, 3, 4, 5};
    ASSERT_EQ(RegSetValueEx(key, u"v", 0, REG_BINARY, data, 5), ERROR_SUCCESS);
    // Two bytes short of the stored five. The 9s would show any partial copy.
    Byte buffer[3] = {9, 9, 9};
    DWORD type = 0, size = 3;
    EXPECT_EQ(RegQueryValueEx(key, u"v", nullptr, &type, buffer, &size), ERROR_MORE_DATA);
    // The size comes back as what the value needs, so a caller can allocate that much and ask
    // again.
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(buffer[0], 9);  // nothing written into a short buffer
    // Room for the one-letter name and its terminator, which the count passed in includes.
    Char name[2];
    DWORD chars = 2;
    EXPECT_EQ(RegEnumValue(key, 0, name, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    // The key has one value, so index 1 is already past the end; this is how a caller's loop knows
    // to stop.
    EXPECT_EQ(RegEnumValue(key, 1, name, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
    // A null pointer with a length of 4 is refused before anything is read from it.
    EXPECT_EQ(RegSetValueEx(key, u"v", 0, REG_BINARY, nullptr, 4), ERROR_INVALID_PARAMETER);
    RegCloseKey(key);
}

TEST_F(RegistryTest, StoreFileIsPrivateAndWrittenAtomically) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(u"Software\\Q", true));
    reg.WriteString(u"Clave", u"secreta");
    struct stat st;
    ASSERT_EQ(stat(user.c_str(), &st), 0);
    // The mask drops the file type and leaves the permission bits: read and write for the user,
    // nothing for others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Kept to prove, byte for byte, that the failed write below leaves the store as it was.
    std::string before = ReadFile(user);
    EXPECT_NE(before.find("value \"Clave\" 1 \"secreta\""), std::string::npos);

    // Something in the way of the temporary file: the write fails before the rename, the
    // store keeps its previous content and memory agrees with it.
    fs::create_directory(user.string() + ".tmp");
    EXPECT_THROW(reg.WriteString(u"Clave", u"nueva"), ERegistryException);
    EXPECT_EQ(ReadFile(user), before);
    EXPECT_EQ(reg.ReadString(u"Clave"), u"secreta");
    // The folder has to go before a regular file can take its name in the next step.
    fs::remove(user.string() + ".tmp");

    // A temporary file left by a crash before the rename is ignored on reading.
    std::ofstream(user.string() + ".tmp") << "QVREG 1\nkey \"Software\\\\Q\"\nvalue \"Clave\" 1 \"half\"\n";
    RegistryReload();
    EXPECT_EQ(reg.ReadString(u"Clave"), u"secreta");
    // The leftover file must not block later writes either; the reload then proves the new value
    // reached the store.
    reg.WriteString(u"Clave", u"nueva");
    RegistryReload();
    EXPECT_EQ(reg.ReadString(u"Clave"), u"nueva");
}

TEST_F(RegistryTest, CorruptStoreIsReportedAndNotOverwritten) {
    // The test writes the store file itself here, so it also has to make the folder that the first
    // write would otherwise create.
    fs::create_directories(user.parent_path());
    const std::string corrupt = "QVREG 1\nkey \"Software\"\nvalue \"x\" 1 \"unterminated\n";
    std::ofstream(user) << corrupt;
    RegistryReload();
    TRegistry reg;
    try {
        reg.OpenKey(u"Software", true);
        FAIL();
    } catch (const ERegistryException& e) {
        // The message has to name both the line and the file, so a user can find the damage. The
        // open quote is on the third line of the text above.
        EXPECT_NE(e.Message().find(u"is corrupt (line 3: unterminated quoted text)"), String::npos);
        EXPECT_NE(e.Message().find(Utf8ToString(user.string())), String::npos);
    }
    HKEY key = 0;
    // The raw function reports the same damage as a code, since it does not throw.
    EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, u"Other", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_BADDB);
    // Both refused calls asked to create a key. Had either written its view of the store, the
    // damaged but perhaps recoverable content would be gone.
    EXPECT_EQ(ReadFile(user), corrupt);

    // In order: no header, a value before any key, a hex byte with one digit, a number too large
    // for 32 bits, and extra text after a key name.
    for (const char* bad : {"not a store\n", "QVREG 1\nvalue \"x\" 1 \"y\"\n", "QVREG 1\nkey \"K\"\nvalue \"x\" 3 hex:0\n",
                            "QVREG 1\nkey \"K\"\nvalue \"x\" 4 dword:99999999999\n", "QVREG 1\nkey \"K\" extra\n"}) {
        std::ofstream(user, std::ios::trunc) << bad;
        // Drops the result of the previous round, so the error that is checked belongs to the text
        // just written.
        RegistryReload();
        EXPECT_FALSE(RegistryStoreError(HKEY_CURRENT_USER).empty()) << bad;
    }
}

TEST_F(RegistryTest, LocalMachineIsReadOnlyFromItsFile) {
    // Written by hand because this root cannot be written through the registry functions.
    std::ofstream(machine) << "QVREG 1\nkey \"SOFTWARE\\\\ORACLE\\\\KEY_Home1\"\n"
                              "value \"ORACLE_HOME\" 1 \"/opt/oracle\"\n";
    RegistryReload();
    TRegistry reg(KEY_READ);
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    // Opened in two steps: the second name has no leading backslash, so it continues from this
    // key, as the full path below shows.
    ASSERT_TRUE(reg.OpenKey(u"SOFTWARE\\ORACLE", false));
    TStringList keys;
    reg.GetKeyNames(&keys);
    EXPECT_EQ(keys.CommaText(), u"KEY_Home1");
    ASSERT_TRUE(reg.OpenKey(u"KEY_Home1", false));
    EXPECT_EQ(reg.CurrentPath(), u"SOFTWARE\\ORACLE\\KEY_Home1");
    EXPECT_EQ(reg.ReadString(u"ORACLE_HOME"), u"/opt/oracle");
    EXPECT_THROW(reg.WriteString(u"ORACLE_HOME", u"x"), ERegistryException);
    HKEY key = 0;
    // Asking for full access makes no difference; the root itself refuses changes.
    EXPECT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, u"New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_ACCESS_DENIED);
    // No temporary file either, so the refused writes did not get as far as the disk.
    EXPECT_FALSE(fs::exists(machine.string() + ".tmp"));
}

TEST_F(RegistryTest, ClassesRootTakesTheUsersClassesThenTheMachinesThenTheProvidersView) {
    std::ofstream(machine) << "QVREG 1\nkey \"Software\\\\Classes\\\\.both\"\nvalue \"\" 1 \"machine\"\n"
                              "key \"Software\\\\Classes\\\\.machine\"\nvalue \"\" 1 \"machine only\"\n";
    // The entries give key, value name and text. The key .both exists in all three sources and
    // shows which one wins; .machine and .provided exist in one each, so they show that the lookup
    // falls through.
    SetRegistryStoreProvider(HKEY_CLASSES_ROOT, [] {
        return std::vector<TRegistryTextValue>{{u".both", u"", u"provider"}, {u".provided", u"", u"provider only"},
                                               {u"", u"", u"root"}};
    });
    RegistryReload();
    TRegistry current(KEY_ALL_ACCESS);
    // The user's classes are ordinary keys under Software\Classes of the current user, which is
    // the root a new TRegistry starts with.
    ASSERT_TRUE(current.OpenKey(u"\\Software\\Classes\\.both", true));
    current.WriteString(u"", u"user");
    TRegistry classes(KEY_READ);
    classes.SetRootKey(HKEY_CLASSES_ROOT);
    struct Case {
        const Char* key;
        const Char* value;
    } cases[] = {{u"\\.both", u"user"}, {u"\\.machine", u"machine only"}, {u"\\.provided", u"provider only"}};
    // The leading backslash in the keys matters: the object still has the previous key open, and a
    // relative name would be looked up below it.
    for (const auto& c : cases) {
        SCOPED_TRACE(StringToUtf8(c.key));
        ASSERT_TRUE(classes.OpenKeyReadOnly(c.key));
        EXPECT_EQ(c.value, classes.ReadString(u""));
    }
    EXPECT_FALSE(classes.OpenKeyReadOnly(u"\\.none"));
    // The root itself stays the provider's.
    HKEY root = 0;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyEx(HKEY_CLASSES_ROOT, u"", 0, KEY_READ, &root));
    // Zeroed, so the text ends in a terminator however many bytes are copied. The size passed with
    // it is in bytes, not characters.
    Char data[16] = {};
    DWORD size = sizeof data;
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueEx(root, nullptr, nullptr, nullptr, reinterpret_cast<Byte*>(data), &size));
    EXPECT_EQ(String(u"root"), String(data));
    RegCloseKey(root);
    // The provider is a setting of the whole process and is not reset by TearDown, so it is
    // removed here; the reload drops what was read through it.
    SetRegistryStoreProvider(HKEY_CLASSES_ROOT, nullptr);
    RegistryReload();
}

TEST_F(RegistryTest, DefaultLocationFollowsTheConfigFolder) {
    // The fixture's own location would take precedence over the environment, so it is cleared
    // first.
    SetRegistryStoreFile(HKEY_CURRENT_USER, u"");
    const char* savedXdg = std::getenv("XDG_CONFIG_HOME");
    const char* savedFile = std::getenv("QV_HKCU_FILE");
    // Copied because the pointers from getenv may no longer be valid once the variables change.
    // After this the pointers only tell whether a variable was set.
    std::string keepXdg = savedXdg ? savedXdg : "", keepFile = savedFile ? savedFile : "";
    unsetenv("QV_HKCU_FILE");
    setenv("XDG_CONFIG_HOME", (dir / "xdg").c_str(), 1);
    EXPECT_EQ(RegistryStoreFile(HKEY_CURRENT_USER), Utf8ToString((dir / "xdg/quilvaro/registry/user.reg").string()));
    // Both variables are set now, so the result shows that the one naming the file wins over the
    // one naming the folder.
    setenv("QV_HKCU_FILE", (dir / "env.reg").c_str(), 1);
    EXPECT_EQ(RegistryStoreFile(HKEY_CURRENT_USER), Utf8ToString((dir / "env.reg").string()));
    // Put back as found, with an unset variable unset again and not left empty, because the
    // environment is shared with the tests that follow.
    if (savedXdg) setenv("XDG_CONFIG_HOME", keepXdg.c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
    if (savedFile) setenv("QV_HKCU_FILE", keepFile.c_str(), 1);
    else unsetenv("QV_HKCU_FILE");
}

TEST_F(RegistryTest, RegIniFileKeepsSectionsAsSubKeys) {
    {
        // The path is the base key; a section is a sub-key of it, and its entries are the values
        // of that sub-key.
        TRegIniFile ini(u"Software\\Grid");
        ini.WriteString(u"Columns", u"Name", u"Width=80");
        ini.WriteInteger(u"Columns", u"Count", 3);
        ini.WriteBool(u"Options", u"Visible", true);
        const Byte bytes[] = {0x0A, 0xFF};
        // Moves the open key into the section, so the binary value, which takes no section name,
        // is written there.
        ASSERT_TRUE(ini.OpenKey(u"Options", false));
        ini.WriteBinaryData(u"Raw", bytes, 2);
    }
    // A new object starts at the base key again, unaffected by the move made by the first.
    TRegIniFile ini(u"Software\\Grid");
    EXPECT_EQ(ini.ReadString(u"Columns", u"Name", u"?"), u"Width=80");
    // The default is returned when the value is missing, and also when the whole section is.
    EXPECT_EQ(ini.ReadString(u"Columns", u"None", u"?"), u"?");
    EXPECT_EQ(ini.ReadString(u"NoSection", u"Name", u"d"), u"d");
    EXPECT_EQ(ini.ReadInteger(u"Columns", u"Count", 0), 3);
    EXPECT_TRUE(ini.ReadBool(u"Options", u"Visible", false));
    TStringList list;
    ini.ReadSections(&list);
    EXPECT_EQ(list.CommaText(), u"Columns,Options");
    ini.ReadSection(u"Columns", &list);
    EXPECT_EQ(list.CommaText(), u"Name,Count");
    ini.ReadSectionValues(u"Options", &list);
    // Index 1 because Visible was written first. Binary data is listed as hex pairs with a space
    // after each, the last included, hence the space at the end.
    EXPECT_EQ(list.Get(1), u"Raw=0A FF ");
    EXPECT_EQ(ini.CurrentPath(), u"Software\\Grid");  // sections never move the open key
    ini.DeleteKey(u"Columns", u"Count");
    // The default is a number that was not stored, so reading it back shows the value is gone.
    EXPECT_EQ(ini.ReadInteger(u"Columns", u"Count", -7), -7);
    // Erasing a section removes its sub-key with the values still in it; the other section stays.
    ini.EraseSection(u"Columns");
    ini.ReadSections(&list);
    EXPECT_EQ(list.CommaText(), u"Options");
}

}  // namespace
