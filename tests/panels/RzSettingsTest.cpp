// The settings store over INI files and the registry, and the frame controller.

#include "panels/RzPanel.h"

#include "platform/rtl/Files.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/Forms.h"
#include "platform/win/Modules.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>

namespace {

// The folder is made on the first call and kept in a static, so every test and the cleanup share
// one path. The result ends in a slash, which lets callers append a file name directly.
String TempFolder() {
    static String folder = [] {
        std::string t = "/tmp/qv_panels_XXXXXX";
        // mkdtemp writes the chosen letters over the six X's in the text it is given, so it needs
        // the string's own writable buffer and not a literal.
        char* made = mkdtemp(t.data());
        String r;
        // The name is plain ASCII, so widening it one character at a time gives the same text in
        // UTF-16.
        for (char ch : std::string(made ? made : "/tmp")) r += char16_t(ch);
        return r + u"/";
    }();
    return folder;
}

// Removes the temporary folder when the suite ends.
struct TempFolderCleanup : ::testing::Environment {
    void TearDown() override {
        std::string path;
        for (Char ch : TempFolder()) path += char(ch);
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};
// Registering happens during static initialisation, before the tests run. The test framework takes
// ownership of the object, so nothing here deletes it.
[[maybe_unused]] ::testing::Environment* const cleanup = ::testing::AddGlobalTestEnvironment(new TempFolderCleanup);

String SpecialRoot() { return TempFolder() + u"roaming"; }

// Stands in for the shell's call and answers for folder 26 alone, the number the test below
// reaches through sfUserAppDataRoaming; others get FALSE, as when a folder is unknown. The
// signature has no buffer length, so the caller's buffer must hold the path and its closing zero.
BOOL FakeSpecialFolderPath(HWND, Char* buffer, int folder, BOOL) {
    if (folder != 26) return FALSE;
    String p = SpecialRoot();
    std::copy(p.begin(), p.end(), buffer);
    buffer[p.size()] = 0;
    return TRUE;
}

class RzSettingsTest : public ::testing::Test {
protected:
    // Sends the current user's registry to a file in the temporary folder, so the tests leave the
    // real one alone. The reload comes second because it has to work on the new file. The file
    // name is the same for every test, so tests that count values should use section names of
    // their own, as "Frame" and "Listed" do.
    void SetUp() override {
        SetRegistryStoreFile(HKEY_CURRENT_USER, TempFolder() + u"user.reg");
        RegistryReload();
    }
    // The registry file and the title belong to the whole process. A title left behind would turn
    // up in the registry path of the next test's store.
    void TearDown() override {
        SetRegistryStoreFile(HKEY_CURRENT_USER, u"");
        Application->SetTitle(u"");
    }
};

TEST_F(RzSettingsTest, IniBackendWritesEveryChangeAtOnce) {
    String file = TempFolder() + u"store/values.cfg";
    ForceDirectories(ExtractFilePath(file));
    auto store = std::make_unique<TRzRegIniFile>(nullptr);
    store->SetPath(file);
    store->SetFileEncoding(feUTF8);
    // The ñ makes the encoding matter: UTF-8 stores it in two bytes, so a reader with another
    // encoding would not get the same text back.
    store->WriteString(u"Main", u"Name", u"Añadido");
    store->WriteInteger(u"Main", u"Count", -42);
    store->WriteBool(u"Main", u"On", true);
    store->WriteFloat(u"Main", u"Ratio", 2.5);
    EXPECT_EQ(store->Path(), file) << "a path with a folder is used as it stands";
    ASSERT_TRUE(FileExists(file)) << "written without any final flush";

    // Reads the file through another class while the first store is still open, so the value must
    // come from the disk and not from the store's memory.
    TMemIniFile disk(file, CP_UTF8);
    EXPECT_EQ(disk.ReadString(u"Main", u"Count", u""), u"-42");

    auto again = std::make_unique<TRzRegIniFile>(nullptr);
    again->SetPath(file);
    again->SetFileEncoding(feUTF8);
    EXPECT_EQ(again->ReadString(u"Main", u"Name", u""), u"Añadido");
    EXPECT_EQ(again->ReadInteger(u"Main", u"Count", 0), -42);
    EXPECT_TRUE(again->ReadBool(u"Main", u"On", false));
    EXPECT_DOUBLE_EQ(again->ReadFloat(u"Main", u"Ratio", 0), 2.5);
    EXPECT_TRUE(again->ValueExists(u"Main", u"On"));
    again->DeleteKey(u"Main", u"On");
    again->EraseSection(u"Gone");
    TStringList names;
    again->ReadSection(u"Main", &names);
    // Name, Count, On and Ratio were written and On was deleted, which leaves 3. Erasing "Gone", a
    // section that was never written, must neither fail nor disturb the others.
    EXPECT_EQ(names.Count(), 3);
    // A new reader is needed: the one above loaded the file when it was constructed and would
    // still show the deleted key.
    TMemIniFile reread(file, CP_UTF8);
    EXPECT_FALSE(reread.ValueExists(u"Main", u"On")) << "deletions reach the file at once too";
}

// For a program /bin/tests, an empty path becomes /bin/tests.ini and "settings.cfg" becomes
// /bin/settings.ini: without a folder the extension is replaced, whereas the test above keeps its
// .cfg because the path has one.
TEST_F(RzSettingsTest, IniPathsResolveBesideTheExecutable) {
    String exe = ParamStr(0);
    struct Case {
        String path;
        String expected;
    } cases[] = {
        {u"", ChangeFileExt(exe, u".ini")},
        {u"settings.cfg", ExtractFilePath(exe) + u"settings.ini"},
    };
    for (const auto& c : cases) {
        TRzRegIniFile store(nullptr);
        store.SetPath(c.path);
        store.SectionExists(u"x");  // opens the store
        EXPECT_EQ(store.Path(), c.expected);
    }
}

TEST_F(RzSettingsTest, SpecialFolderGetsTheFileAndItsSubFolder) {
    RegisterModuleFunction(u"Shell32", "SHGetSpecialFolderPathW", &FakeSpecialFolderPath);
    TRzRegIniFile store(nullptr);
    store.SetPath(u"Sub/app.cfg");
    store.SetSpecialFolder(sfUserAppDataRoaming);
    store.WriteString(u"S", u"K", u"v");
    // With a special folder the path's own folder becomes a subfolder of it and the extension
    // changes: "Sub/app.cfg" ends as "/Sub/app.ini" under the special root. The test makes none of
    // these folders, so the store has to create them.
    EXPECT_EQ(store.Path(), SpecialRoot() + u"/Sub/app.ini");
    EXPECT_TRUE(DirectoryExists(SpecialRoot() + u"/Sub"));
    EXPECT_TRUE(FileExists(store.Path()));
    // A folder the shell does not know falls back to the executable's folder.
    TRzRegIniFile other(nullptr);
    other.SetPath(u"x.cfg");
    other.SetSpecialFolder(sfProgramData);
    other.SectionExists(u"S");
    EXPECT_EQ(other.Path(), ExtractFilePath(ParamStr(0)) + u"x.ini");
}

TEST_F(RzSettingsTest, RegistryBackendRoundTripsAndListsSectionValues) {
    // The title has to be set before the store is opened, because with no path given the registry
    // key is built from it: "Demo" ends up as the last part of the path checked below.
    Application->SetTitle(u"Demo");
    TRzRegIniFile store(nullptr);
    store.SetPathType(ptRegistry);
    store.WriteInteger(u"Frame", u"Color", clWindow);
    store.WriteString(u"Frame", u"Text", u"hola");
    EXPECT_EQ(store.Path(), u"\\Software\\Temp\\Demo");
    EXPECT_EQ(store.ReadInteger(u"Frame", u"Color", 0), clWindow);
    EXPECT_EQ(store.ReadString(u"Frame", u"Text", u""), u"hola");

    {
        TRegistry reg;
        // The second argument forbids creating the key, so this succeeds only because the store
        // has already made it. TRegistry is used directly to put a binary value beside the store's
        // own two.
        ASSERT_TRUE(reg.OpenKey(u"\\Software\\Temp\\Demo\\Frame", false));
        const Byte bytes[] = {0x0A, 0xFF};
        reg.WriteBinaryData(u"bin", bytes, 2);
    }
    TStringList lines;
    lines.Add(u"stale");
    // The list is replaced, not added to: with "stale" kept there would be four lines. Bytes come
    // out as two hex digits and a space each, so 0A and FF give "0A FF " with the space at the
    // end. "bin" was written last but is listed first, ahead of "Color", so the order ignores
    // case.
    store.ReadSectionValues(u"Frame", &lines);
    ASSERT_EQ(lines.Count(), 3);
    EXPECT_EQ(lines.Strings(0), u"bin=0A FF ");
    EXPECT_EQ(lines.Strings(1), u"Color=" + IntToStr(Integer(clWindow)));
    EXPECT_EQ(lines.Strings(2), u"Text=hola");
    store.ReadSectionValues(u"Missing", &lines);
    EXPECT_EQ(lines.Count(), 0);

    // Access rights are combined bit by bit: read is 0x20019 and write 0x20006, which together
    // give 0x2001F.
    EXPECT_EQ(RegAccessMask({keyRead, keyWrite}), REGSAM(0x2001F));
    EXPECT_EQ(RegAccessMask({keyAllAccess}), REGSAM(0xF003F));
}

// A client that counts the controller's pushes.
class TCountingClient : public TControl, public IRzFrameControllerClient {
    QV_CLASS(TCountingClient, TControl)
    explicit TCountingClient(TComponent* AOwner) : TControl(AOwner) {}
    void ApplyFrameController() override { ++applied; }
    int applied = 0;
};

TEST_F(RzSettingsTest, FrameControllerPushesOncePerUpdateAndFollowsColourRules) {
    TRzFrameController fc(nullptr);
    auto* client = new TCountingClient(nullptr);
    fc.AddControl(client);
    EXPECT_EQ(client->applied, 1) << "joining pushes everything";
    fc.AddControl(client);
    EXPECT_EQ(client->applied, 1) << "a client joins once";
    // The three changes up to EndUpdate cost one push between them, so the count goes from 1 to 2
    // and not to 4.
    fc.BeginUpdate();
    fc.SetFrameStyle(fsGroove);
    fc.SetFrameColor(clRed);
    fc.SetFrameVisible(true);
    EXPECT_EQ(client->applied, 1);
    fc.EndUpdate();
    EXPECT_EQ(client->applied, 2);
    fc.SetFrameColor(clRed);
    EXPECT_EQ(client->applied, 2) << "an unchanged value pushes nothing";

    // The focus colour moves with Color as long as the two are equal. Yellow is followed; once the
    // focus colour is aqua it differs from Color, so the change to lime leaves it alone.
    EXPECT_EQ(fc.FocusColor(), fc.Color());
    fc.SetColor(clYellow);
    EXPECT_EQ(fc.FocusColor(), clYellow) << "focus colour followed the old colour";
    fc.SetFocusColor(clAqua);
    fc.SetColor(clLime);
    EXPECT_EQ(fc.FocusColor(), clAqua);

    fc.SetFrameHotTrack(true);
    EXPECT_TRUE(fc.FrameVisible());
    // A client freed without leaving is forgotten.
    client->Free();
    EXPECT_EQ(fc.ClientCount(), 0);
    // Must not reach the freed client; a controller still holding the pointer would call into
    // released memory here.
    fc.SetFrameStyle(fsBump);
}

// A client that refuses the controller's push once it is armed.
class TRefusingClient : public TControl, public IRzFrameControllerClient {
    QV_CLASS(TRefusingClient, TControl)
    explicit TRefusingClient(TComponent* AOwner) : TControl(AOwner) {}
    // Disarms itself before throwing, so it refuses one push and takes the next. The count goes up
    // first, so a refused push is counted too.
    void ApplyFrameController() override {
        ++applied;
        if (!armed) return;
        armed = false;
        throw Exception(u"refused by the client");
    }
    int applied = 0;
    bool armed = false;
};

// The push that ends an update runs after the update's work, not in a destructor: a client
// that refuses it reaches the caller, the work is kept and the next change is pushed again.
TEST_F(RzSettingsTest, AClientRefusingThePushAtAnUpdatesEndReachesTheCaller) {
    TRzRegIniFile store(nullptr);
    store.SetPath(TempFolder() + u"refused.ini");
    // The stored style and the source's style are the same, so both cases end on fsGroove and can
    // share the checks below. It differs from the default fsFlat, which makes it a real change.
    store.WriteInteger(u"Frame", u"FrameStyle", fsGroove);
    TRzFrameController source(nullptr);
    source.SetFrameStyle(fsGroove);
    struct Case {
        const char* name;
        std::function<void(TRzFrameController&)> update;
    } cases[] = {
        {"assign", [&](TRzFrameController& fc) { fc.Assign(&source); }},
        {"load", [&](TRzFrameController& fc) { fc.Load(u"Frame"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRzFrameController fc(nullptr);
        fc.SetRegIniFile(&store);
        auto* client = new TRefusingClient(nullptr);
        // Joining pushes at once, so the client is armed only afterwards; armed earlier, it would
        // throw here and the update would never be tried. This push is the first of the 2 expected
        // below.
        fc.AddControl(client);
        client->armed = true;
        try {
            c.update(fc);
            // ADD_FAILURE records the failure and goes on, so the checks after the catch still run
            // and show what state the update left.
            ADD_FAILURE() << "the refusal did not reach the caller";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), u"refused by the client");
        }
        EXPECT_EQ(client->applied, 2) << "pushed once, as the update ended";
        EXPECT_EQ(fc.FrameStyle(), fsGroove) << "the update's work is kept";
        fc.SetFrameColor(clRed);
        EXPECT_EQ(client->applied, 3) << "the update is over: a change is pushed at once";
        client->Free();
    }
}

// Reading a registry section into a list ends the list's update after the reading: a list
// handler that refuses the change reaches the caller, with the values read and the list's
// update over.
TEST_F(RzSettingsTest, AListHandlerRefusingTheSectionsValuesReachesTheCaller) {
    Application->SetTitle(u"Demo");
    TRzRegIniFile store(nullptr);
    store.SetPathType(ptRegistry);
    store.WriteString(u"Listed", u"Text", u"hola");
    TStringList lines;
    Integer changes = 0;
    // Refuses the first change only and counts it before throwing. The reading tells the list's
    // change once, as the update ends, so the exception comes when the values are already in.
    lines.SetOnChange([&](TObject*) {
        if (++changes == 1) throw Exception(u"refused by the list's owner");
    });
    try {
        store.ReadSectionValues(u"Listed", &lines);
        ADD_FAILURE() << "the refusal did not reach the caller";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"refused by the list's owner");
    }
    EXPECT_EQ(lines.Count(), 1);
    EXPECT_EQ(lines.Strings(0), u"Text=hola");
    EXPECT_EQ(lines.UpdateCount(), 0);
    // Shows from the outside that the update is closed: with one still open, this change would be
    // held back and the count would stay at 1.
    lines.Add(u"more");
    EXPECT_EQ(changes, 2) << "the list tells its changes again";
}

TEST_F(RzSettingsTest, FrameControllerLoadAndSaveNeedAStore) {
    TRzFrameController fc(nullptr);
    // Not the default style, so a failed load that reset the controller would be noticed.
    fc.SetFrameStyle(fsBump);
    try {
        fc.Load(u"Frame");
        FAIL() << "no store";
    } catch (const ENoRegIniFile& e) {
        EXPECT_EQ(e.Message(), u"Cannot load Custom Framing settings--No TRzRegIniFile component specified");
    }
    EXPECT_THROW(fc.Save(u"Frame"), ENoRegIniFile);
    EXPECT_EQ(fc.FrameStyle(), fsBump) << "a failed load changes nothing";

    String file = TempFolder() + u"frame.ini";
    TRzRegIniFile store(nullptr);
    store.SetPath(file);
    fc.SetRegIniFile(&store);
    fc.SetColor(clYellow);
    fc.SetFrameSides({sdLeft, sdRight});
    fc.SetFrameHotStyle(fsLowered);
    fc.Save(u"Frame");
    // Each side has a key of its own. The fallback is true, the opposite of what is expected, so a
    // key that was never written fails the check.
    EXPECT_EQ(store.ReadBool(u"Frame", u"FrameSides_Top", true), false);
    EXPECT_EQ(store.ReadInteger(u"Frame", u"Color", 0), clYellow);

    TRzFrameController loaded(nullptr);
    loaded.SetRegIniFile(&store);
    auto* panel = new TRzPanel(nullptr);
    loaded.AddControl(panel);
    loaded.Load(u"Frame");
    EXPECT_EQ(loaded.FrameStyle(), fsBump);
    EXPECT_EQ(loaded.FrameHotStyle(), fsLowered);
    EXPECT_EQ(loaded.FrameSides(), (TSides{sdLeft, sdRight}));
    EXPECT_EQ(loaded.Color(), clYellow);
    // Missing keys take the documented defaults.
    loaded.Load(u"Nothing");
    // Load has its own values for missing keys, which are not always those of a fresh controller:
    // DisabledColor ends as clWindow here, while the published table in RzPublishedTest.cpp starts
    // it at clBtnFace.
    EXPECT_EQ(loaded.FrameStyle(), fsFlat);
    EXPECT_EQ(loaded.DisabledColor(), clWindow);
    EXPECT_EQ(loaded.FrameSides(), sdAllSides);
    panel->Free();
    // The store going away is noticed.
    TRzFrameController other(nullptr);
    {
        TRzRegIniFile temp(nullptr);
        other.SetRegIniFile(&temp);
    }
    // The store was destroyed at the end of the block while the controller still pointed to it, so
    // the reference has to be cleared from the store's side.
    EXPECT_EQ(other.RegIniFile(), nullptr);
}

TEST_F(RzSettingsTest, FrameControllerDrivesPanelsThatJoinIt) {
    auto* fc = new TRzFrameController(nullptr);
    auto* panel = new TRzPanel(nullptr);
    panel->SetFrameController(fc);
    EXPECT_EQ(panel->BorderOuter(), fsRaised) << "nothing applies while the frame is not visible";
    fc->BeginUpdate();
    fc->SetFrameVisible(true);
    fc->SetFrameStyle(fsGroove);
    fc->SetFrameColor(clRed);
    fc->SetColor(clYellow);
    fc->EndUpdate();
    EXPECT_EQ(panel->BorderOuter(), fsGroove);
    EXPECT_EQ(panel->FlatColor(), clRed);
    // A panel's own adjustment starts at 30. It becomes 0 along with the controller's frame
    // colour.
    EXPECT_EQ(panel->FlatColorAdjustment(), 0);
    EXPECT_EQ(panel->Color(), clYellow);
    EXPECT_EQ(panel->BorderHighlight(), LighterColor(clYellow, 100));
    // Notifications narrow what a client takes.
    panel->SetFrameControllerNotifications({fcpFrameColor});
    fc->SetFrameStyle(fsBump);
    EXPECT_EQ(panel->BorderOuter(), fsGroove);
    // The controller goes first, while the panel is still joined, which is why both are made with
    // new and freed by hand.
    fc->Free();
    EXPECT_EQ(panel->FrameController(), nullptr);
    panel->Free();
}

}  // namespace
