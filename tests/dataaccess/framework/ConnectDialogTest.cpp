// The connect dialog base: label sets, stored login and server history, Execute, and the
// server list a driver's enumerator supplies.
#include "dataaccess/core/MemData.h"
#include "dataaccess/framework/CRServerEnumerator.h"
#include "dataaccess/framework/REZevivoConnectDialog.h"
#include "dataaccess/framework/REZevivoConnection.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Registry.h"
#include "platform/rtl/ResStrings.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Strings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// No case of this suite may write the user's own registry store: every dialog that confirms
// a login stores it.
class TemporaryRegistryEnvironment : public ::testing::Environment {
public:
    // Runs once, before the first test. The process id in the directory name keeps test programs
    // that run at the same time from sharing one store file.
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("qv_daframework_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        SetRegistryStoreFile(HKEY_CURRENT_USER, Utf8ToString((dir_ / "user.reg").string()));
    }
    void TearDown() override {
        SetRegistryStoreFile(HKEY_CURRENT_USER, u"");
        fs::remove_all(dir_);
    }

private:
    fs::path dir_;
};

// GoogleTest owns a registered environment and deletes it, so the new here has no matching delete.
// The variable exists only for its initialiser, which registers the environment during static
// initialisation, before main runs the tests.
[[maybe_unused]] ::testing::Environment* const registryEnvironment =
    ::testing::AddGlobalTestEnvironment(new TemporaryRegistryEnvironment);

// Lists what it was told to list and remembers the settings the dialog passed to it.
class TFakeServerEnumerator : public TCRServerEnumerator {
    QV_CLASS(TFakeServerEnumerator, TCRServerEnumerator)

    TFakeServerEnumerator() { ++Created; }
    void GetServerList(TStrings* List) override {
        List->Clear();
        for (const String& name : Names) List->Add(name);
    }
    // Static because the dialog creates the enumerator itself from a class reference: a test sets
    // Names before any instance exists and reads Created afterwards. Both outlive a test, so the
    // fixture resets them in SetUp.
    static inline Integer Created = 0;
    static inline std::vector<String> Names;
    bool Direct = false;
};

// Differs from its base in class identity alone, which is enough for the dialog to replace its
// enumerator. Its construction runs the base constructor, so Created counts it too.
class TOtherServerEnumerator : public TFakeServerEnumerator {
    QV_CLASS(TOtherServerEnumerator, TFakeServerEnumerator)
};

// A driver's dialog in miniature: its own registry root and enumerator class.
class TFakeDriverDialog : public TCustomConnectDialog {
    QV_CLASS(TFakeDriverDialog, TCustomConnectDialog)

    explicit TFakeDriverDialog(TComponent* Owner) : TCustomConnectDialog(Owner) {}
    TClass GetServerEnumeratorClass() override { return EnumeratorClass; }
    // The dialog calls this for a kept enumerator as well as for a new one, so Changes can run
    // ahead of Created. The cast needs every class put into EnumeratorClass to derive from
    // TFakeServerEnumerator.
    void ChangeServerEnumerator(TCRServerEnumerator* Enumerator) override {
        TCustomConnectDialog::ChangeServerEnumerator(Enumerator);
        static_cast<TFakeServerEnumerator*>(Enumerator)->Direct = Direct;
        ++Changes;
    }
    String GetKeyPath() override { return u"\\SOFTWARE\\Duvazu\\RODO\\"; }
    // Prefix of the numbered history values: with Direct set the dialog reads NServer 1, NServer 2
    // and so on, otherwise Server 1, Server 2.
    String GetServerStoreName() override { return Direct ? u"NServer" : u"Server"; }

    TClass EnumeratorClass = TFakeServerEnumerator::StaticClass();
    bool Direct = false;
    Integer Changes = 0;
};

// The key path of TFakeDriverDialog, then Connect, then the application title. Demo is the
// fixture's initial Title, so a test that changes Title has its login under another sub-key of
// HistoryKey.
const String LoginKey = u"\\SOFTWARE\\Duvazu\\RODO\\Connect\\Demo";
const String HistoryKey = u"\\SOFTWARE\\Duvazu\\RODO\\Connect";

class ConnectDialogTest : public ::testing::Test {
protected:
    // The two hooks are globals, so their values are kept for TearDown. The title hook reads Title
    // on each call, which lets a test switch applications by assigning the member.
    void SetUp() override {
        RegistryReload();
        savedTitle_ = ApplicationTitleProc;
        savedShow_ = ShowConnectDialog;
        ApplicationTitleProc = [this] { return Title; };
        Connection.SetConnectDialog(&Dialog);
        TFakeServerEnumerator::Created = 0;
        TFakeServerEnumerator::Names.clear();
    }
    // The hooks may capture the fixture, so they are put back before it is destroyed. The keys go
    // with everything below them, since the registry store is shared by all tests of the program.
    void TearDown() override {
        Connection.SetConnectDialog(nullptr);
        ApplicationTitleProc = savedTitle_;
        ShowConnectDialog = savedShow_;
        DeleteKey(u"\\SOFTWARE\\Duvazu");
        DeleteKey(u"\\SOFTWARE\\Lotrama");
    }
    // With its sub-keys.
    static void DeleteKey(const String& Key) {
        TRegistry registry;
        // The sub-key names are copied and the key closed before the recursion, so no level holds
        // a key open while it is deleted. Children go first, then the key itself; a key that does
        // not exist only skips the recursion.
        if (registry.OpenKey(Key, false)) {
            TStringList names;
            registry.GetKeyNames(&names);
            registry.CloseKey();
            for (Integer i = 0; i < names.Count(); ++i) DeleteKey(Key + u"\\" + names.Strings(i));
        }
        registry.DeleteKey(Key);
    }
    static void WriteValues(const String& Key, std::initializer_list<std::pair<const Char*, const Char*>> Values) {
        TRegistry registry;
        // Creates the key when it is missing and leaves other values in it alone. A failed
        // assertion here returns from this helper only, so the calling test goes on, marked as
        // failed.
        ASSERT_TRUE(registry.OpenKey(Key, true));
        for (const auto& [name, value] : Values) registry.WriteString(name, value);
    }
    static std::vector<String> History(const String& Key = HistoryKey, const String& Store = u"Server") {
        std::vector<String> result;
        TRegistry registry(KEY_READ);
        if (!registry.OpenKeyReadOnly(Key)) return result;
        // Counts up from 1 and stops at the first missing number: Server 1, Server 2 and Server 4
        // give two entries. A stale value left directly behind a shortened list is read as one
        // more entry and so shows up.
        for (Integer n = 1; registry.ValueExists(Store + u" " + IntToStr(n)); ++n)
            result.push_back(registry.ReadString(Store + u" " + IntToStr(n)));
        return result;
    }
    void Login(const String& User, const String& Password, const String& Server) {
        Connection.SetUsername(User);
        Connection.SetPassword(Password);
        Connection.SetServer(Server);
    }
    // The dialog "shows": records what the connection held, types Typed and answers Answer.
    void Answer(bool Answer, std::function<void(TCustomDAConnection*)> Typed = nullptr) {
        ShowConnectDialog = [this, Answer, Typed](TCustomConnectDialog* dialog) {
            // Recorded before Typed runs, so Shown holds what Execute put into the connection and
            // not what the user typed.
            Shown = {dialog->Connection()->Username(), dialog->Connection()->Password(),
                     dialog->Connection()->Server()};
            if (Typed) Typed(dialog->Connection());
            return Answer;
        };
    }

    String Title = u"Demo";
    TCustomDAConnection Connection{nullptr};
    TFakeDriverDialog Dialog{nullptr};
    std::vector<String> Shown;

private:
    TApplicationTitleProc savedTitle_;
    TShowConnectDialogFunc savedShow_;
};

// --- Labels ------------------------------------------------------------------------------------

TEST(ConnectDialogLabels, EachSetLoadsItsSixTexts) {
    struct Row {
        TLabelSet set;
        const Char* texts[6];
    };
    const Row rows[] = {
        {lsEnglish, {u"Connect", u"User Name", u"Password", u"Server", u"Connect", u"Cancel"}},
        {lsFrench, {u"Ouverture de session", u"Nom utilisateur", u"Mot de passe", u"Serveur", u"Ok", u"Annuler"}},
        {lsGerman, {u"Anmeldung", u"Benutzername", u"Kennwort", u"Host-Zeichenfolge", u"Ok", u"Abbrechen"}},
        {lsItalian, {u"Connessione", u"Nome Utente", u"Parola d'ordine", u"Stringa Conn.Host", u"Ok", u"Elimina"}},
        {lsPolish, {u"Rejestracja", u"Użytkownik", u"Hasło", u"Opis hosta", u"Ok", u"Anuluj"}},
        {lsPortuguese, {u"Iniciar Sessão", u"Nome do Usuário", u"Senha", u"Servidor", u"Ok", u"Cancelar"}},
        {lsRussian, {u"Соединение", u"Имя", u"Пароль", u"Сервер", u"Соединить", u"Отмена"}},
        {lsSpanish, {u"Conectar", u"Usuario", u"Clave", u"Cadena Conexión", u"Ok", u"Cancelar"}},
    };
    // One dialog goes through all the sets, so each set has to replace all six texts of the set
    // before it.
    TCustomConnectDialog dialog(nullptr);
    for (const Row& row : rows) {
        dialog.SetLabelSet(row.set);
        SCOPED_TRACE(StringToUtf8(row.texts[0]));
        EXPECT_EQ(dialog.LabelSet(), row.set);
        const String shown[] = {dialog.Caption(),      dialog.UsernameLabel(), dialog.PasswordLabel(),
                                dialog.ServerLabel(),  dialog.ConnectButton(), dialog.CancelButton()};
        for (int i = 0; i < 6; ++i) EXPECT_EQ(shown[i], String(row.texts[i])) << i;
    }
}

TEST(ConnectDialogLabels, DefaultsAndTheCustomSet) {
    TCustomConnectDialog dialog(nullptr);
    EXPECT_EQ(dialog.LabelSet(), lsEnglish);
    EXPECT_EQ(dialog.Caption(), u"Connect");
    EXPECT_EQ(dialog.Retries(), 3);
    EXPECT_TRUE(dialog.StoreLogInfo());
    EXPECT_TRUE(dialog.UseServerHistory());
    EXPECT_TRUE(dialog.NeedConnect());
    EXPECT_FALSE(dialog.SavePassword());
    EXPECT_TRUE(dialog.DialogClass().empty());

    // The text already shown changes nothing; another one makes the set custom, and the
    // custom set loads nothing over the user's texts.
    dialog.SetServerLabel(u"Server");
    EXPECT_EQ(dialog.LabelSet(), lsEnglish);
    dialog.SetServerLabel(u"Database");
    EXPECT_EQ(dialog.LabelSet(), lsCustom);
    // Leaving the custom set loads all six German texts. The cancel text then changes alone, so
    // the set is custom again while the caption stays German.
    dialog.SetLabelSet(lsGerman);
    dialog.SetCancelButton(u"Zurück");
    EXPECT_EQ(dialog.LabelSet(), lsCustom);
    EXPECT_EQ(dialog.Caption(), u"Anmeldung");
    EXPECT_EQ(dialog.CancelButton(), u"Zurück");
}

TEST(ConnectDialogLabels, ATranslatedTextIsCutToTheBuffer) {
    // Sixty characters go in and 49 come out. The translation is global, so the guard below
    // removes it however the test ends.
    SetResStringTranslation(101, String(60, u'x'));
    auto restore = Finally([] { RemoveResStringTranslation(101); });
    TCustomConnectDialog dialog(nullptr);
    EXPECT_EQ(dialog.UsernameLabel(), String(49, u'x'));
}

// --- Execute and the stored login -----------------------------------------------------------

TEST_F(ConnectDialogTest, ConfirmedLoginPutsTheServerFirstInTheHistory) {
    WriteValues(HistoryKey, {{u"Server 1", u"S1"}, {u"Server 2", u"S2"}, {u"Server 3", u"S3"}});
    Login(u"scott", u"tiger", u"S2");
    Answer(true);
    ASSERT_TRUE(Dialog.Execute());
    EXPECT_EQ(History(), (std::vector<String>{u"S2", u"S1", u"S3"}));

    TRegistry registry(KEY_READ);
    ASSERT_TRUE(registry.OpenKeyReadOnly(LoginKey));
    EXPECT_EQ(registry.ReadString(u"Username"), u"scott");
    EXPECT_EQ(registry.ReadString(u"Server"), u"S2");
    // The password is never stored.
    std::unique_ptr<TStringList> names = std::make_unique<TStringList>();
    registry.GetValueNames(names.get());
    EXPECT_EQ(names->Count(), 2);
}

TEST_F(ConnectDialogTest, HistoryEntriesDifferingOnlyInCaseAndDuplicatesDoNotSurvive) {
    // A hand-edited history may hold the server twice: the shorter list must not revive the
    // entry behind it.
    WriteValues(HistoryKey, {{u"Server 1", u"s2"}, {u"Server 2", u"S1"}, {u"Server 3", u"S2"}});
    Login(u"u", u"p", u"S2");
    Answer(true);
    ASSERT_TRUE(Dialog.Execute());
    // Both s2 and S2 match the login without regard to case and are dropped, then S2 goes in front
    // of S1. Three entries become two, so the old Server 3 has to be deleted or it would be read
    // as a third.
    EXPECT_EQ(History(), (std::vector<String>{u"S2", u"S1"}));

    // A new server goes first and nothing is dropped; an empty server leaves the history.
    Answer(true, [](TCustomDAConnection* c) { c->SetServer(u"S9"); });
    // The history takes the server the connection holds after the dialog was confirmed, so the
    // typed S9 counts and not the S2 loaded from the store.
    ASSERT_TRUE(Dialog.Execute());
    EXPECT_EQ(History(), (std::vector<String>{u"S9", u"S2", u"S1"}));
    Answer(true, [](TCustomDAConnection* c) { c->SetServer(u""); });
    ASSERT_TRUE(Dialog.Execute());
    EXPECT_EQ(History(), (std::vector<String>{u"S9", u"S2", u"S1"}));
}

TEST_F(ConnectDialogTest, CancelledDialogPutsTheLoginBack) {
    WriteValues(LoginKey, {{u"Username", u"stored"}, {u"Server", u"StoredServer"}});
    Login(u"scott", u"tiger", u"S1");
    Answer(false, [](TCustomDAConnection* c) {
        c->SetUsername(u"typed");
        c->SetPassword(u"typed");
        c->SetServer(u"typed");
    });
    EXPECT_FALSE(Dialog.Execute());
    // The dialog saw the stored login without the password ...
    EXPECT_EQ(Shown, (std::vector<String>{u"stored", u"", u"StoredServer"}));
    // ... and the refusal restores what the connection held before.
    EXPECT_EQ(Connection.Username(), u"scott");
    EXPECT_EQ(Connection.Password(), u"tiger");
    EXPECT_EQ(Connection.Server(), u"S1");
    EXPECT_TRUE(History().empty());

    // A failing dialog restores too.
    ShowConnectDialog = [](TCustomConnectDialog* dialog) -> bool {
        dialog->Connection()->SetServer(u"half typed");
        throw Exception(u"form failed");
    };
    EXPECT_THROW(Dialog.Execute(), Exception);
    EXPECT_EQ(Connection.Server(), u"S1");
}

TEST_F(ConnectDialogTest, PasswordRulesAsATable) {
    struct Row {
        const Char* title;
        bool savePassword;
        bool storedLogin;
        const Char* user;
        std::vector<String> shown;  // user, password, server the dialog sees
    };
    // The password given is tiger in every row, so an empty one in shown means the dialog dropped
    // it. In the second row the user Stored matches the stored name without regard to case and
    // keeps tiger; in the third, scott does not match and loses it.
    const Row rows[] = {
        // Outside a design environment the stored login replaces the given one; the password
        // stays only with SavePassword and the same user.
        {u"Demo", false, true, u"scott", {u"stored", u"", u"StoredServer"}},
        {u"Demo", true, true, u"Stored", {u"stored", u"tiger", u"StoredServer"}},
        {u"Demo", true, true, u"scott", {u"stored", u"", u"StoredServer"}},
        {u"Demo", false, false, u"scott", {u"scott", u"", u"S1"}},
        {u"Demo", true, false, u"scott", {u"scott", u"tiger", u"S1"}},
        // A design environment keeps a given user and its password, whatever SavePassword.
        {u"Quilvaro Designer - project", false, true, u"scott", {u"scott", u"tiger", u"S1"}},
        {u"Quilvaro Workbench", false, true, u"", {u"stored", u"", u"StoredServer"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(StringToUtf8(String(row.title) + u" " + row.user));
        // Also removes the login keys below it, for every title, so a row without a stored login
        // does not see one from an earlier row.
        DeleteKey(HistoryKey);
        // The login is kept per application title.
        if (row.storedLogin)
            WriteValues(HistoryKey + u"\\" + row.title, {{u"Username", u"stored"}, {u"Server", u"StoredServer"}});
        Title = row.title;
        Dialog.SetSavePassword(row.savePassword);
        Login(row.user, u"tiger", u"S1");
        Answer(false);
        Dialog.Execute();
        EXPECT_EQ(Shown, row.shown);
    }
}

TEST_F(ConnectDialogTest, WithoutStoreLogInfoTheRegistryIsLeftAlone) {
    WriteValues(LoginKey, {{u"Username", u"stored"}, {u"Server", u"StoredServer"}});
    // Turns off reading and writing alike: the stored login is not loaded, and the confirmed one
    // adds nothing to the history. The given password reaches the dialog too, although
    // SavePassword is off by default.
    Dialog.SetStoreLogInfo(false);
    Login(u"scott", u"tiger", u"S1");
    Answer(true);
    EXPECT_TRUE(Dialog.Execute());
    EXPECT_EQ(Shown, (std::vector<String>{u"scott", u"tiger", u"S1"}));
    EXPECT_TRUE(History().empty());
}

TEST_F(ConnectDialogTest, KeysOfTheFormerCompanyNameAreReadWhenTheCurrentOnesAreMissing) {
    WriteValues(u"\\SOFTWARE\\Lotrama\\RODO\\Connect\\Demo", {{u"Username", u"old"}, {u"Server", u"OldServer"}});
    WriteValues(u"\\SOFTWARE\\Lotrama\\RODO\\Connect", {{u"Server 1", u"Old1"}, {u"Server 2", u"Old2"}});
    Login(u"", u"", u"");
    Answer(true);
    ASSERT_TRUE(Dialog.Execute());
    EXPECT_EQ(Shown, (std::vector<String>{u"old", u"", u"OldServer"}));
    // What is written goes under the current name, the old history carried over.
    EXPECT_EQ(History(), (std::vector<String>{u"OldServer", u"Old1", u"Old2"}));

    // Once the current key exists it alone counts.
    WriteValues(u"\\SOFTWARE\\Lotrama\\RODO\\Connect", {{u"Server 1", u"Ignored"}});
    TStringList list;
    Dialog.LoadServerListFromRegistry(&list);
    // Text ends each line with CR LF, so this is three entries. Ignored is absent because the
    // current history key was created by the confirmed login above.
    EXPECT_EQ(list.Text(), u"OldServer\r\nOld1\r\nOld2\r\n");
}

TEST_F(ConnectDialogTest, HistoryReadingStopsAtAGapAndAMissingKeyLeavesTheList) {
    TStringList list;
    // Tells a list left alone from one that was cleared: with no history key the entry stays, and
    // with a key the loaded entries replace it.
    list.Add(u"kept");
    Dialog.LoadServerListFromRegistry(&list);
    EXPECT_EQ(list.Text(), u"kept\r\n");

    // Server 3 is missing, so reading stops after B and D is never reached. NServer 1 belongs to
    // the other store name and is read only once Direct is set.
    WriteValues(HistoryKey, {{u"Server 1", u"A"}, {u"Server 2", u"B"}, {u"Server 4", u"D"}, {u"NServer 1", u"N"}});
    Dialog.LoadServerListFromRegistry(&list);
    EXPECT_EQ(list.Text(), u"A\r\nB\r\n");
    // The store name follows the driver's protocol.
    Dialog.Direct = true;
    Dialog.LoadServerListFromRegistry(&list);
    EXPECT_EQ(list.Text(), u"N\r\n");
}

// A list whose change handler raises when the history is in: the error reaches the caller and
// the list, out of its update, tells the next change.
TEST_F(ConnectDialogTest, HistoryListWhoseHandlerRaisesTellsTheCallerAndTheNextChange) {
    WriteValues(HistoryKey, {{u"Server 1", u"A"}, {u"Server 2", u"B"}});
    TStringList list;
    Integer changes = 0;
    bool armed = true;
    list.SetOnChange([&](TObject*) {
        ++changes;
        if (!armed) return;
        armed = false;
        throw Exception(u"listener failed");
    });
    EXPECT_THROW(Dialog.LoadServerListFromRegistry(&list), Exception);
    EXPECT_EQ(list.Text(), u"A\r\nB\r\n");
    changes = 0;
    list.Add(u"C");
    // A list still inside an update would hold its notification back and leave the count at 0.
    EXPECT_EQ(changes, 1);
}

// --- The server list -----------------------------------------------------------------------------

TEST_F(ConnectDialogTest, ServerHistoryAloneWhileInUse) {
    WriteValues(HistoryKey, {{u"Server 1", u"H1"}});
    TFakeServerEnumerator::Names = {u"ALIAS1", u"ALIAS2"};
    TStringList list;
    Dialog.GetServerList(&list);
    EXPECT_EQ(list.Text(), u"H1\r\n");
    // With the history in use, which is the default, the enumerator is not even created, so the
    // two aliases stay unseen.
    EXPECT_EQ(TFakeServerEnumerator::Created, 0);
}

TEST_F(ConnectDialogTest, TheDriversEnumeratorListsWithoutHistoryAndFallsBackToIt) {
    WriteValues(HistoryKey, {{u"Server 1", u"H1"}});
    Dialog.SetUseServerHistory(false);
    Dialog.Direct = true;
    TFakeServerEnumerator::Names = {u"ALIAS1", u"ALIAS2"};
    TStringList list;
    Dialog.GetServerList(&list);
    EXPECT_EQ(list.Text(), u"ALIAS1\r\nALIAS2\r\n");
    ASSERT_NE(Dialog.ServerEnumerator(), nullptr);
    EXPECT_TRUE(static_cast<TFakeServerEnumerator*>(Dialog.ServerEnumerator())->Direct);

    // The same class is kept and told the settings again; no alias gives the history.
    TFakeServerEnumerator::Names.clear();
    // Goes back to false also because the fallback reads the history under the store name: with
    // Direct still set it would look for NServer 1 and find nothing.
    Dialog.Direct = false;
    Dialog.GetServerList(&list);
    EXPECT_EQ(TFakeServerEnumerator::Created, 1);
    EXPECT_EQ(Dialog.Changes, 2);
    EXPECT_FALSE(static_cast<TFakeServerEnumerator*>(Dialog.ServerEnumerator())->Direct);
    EXPECT_EQ(list.Text(), u"H1\r\n");

    // Another class replaces the enumerator.
    Dialog.EnumeratorClass = TOtherServerEnumerator::StaticClass();
    TFakeServerEnumerator::Names = {u"OTHER"};
    Dialog.GetServerList(&list);
    EXPECT_EQ(TFakeServerEnumerator::Created, 2);
    EXPECT_EQ(Dialog.ServerEnumerator()->ClassType(), TOtherServerEnumerator::StaticClass());
    EXPECT_EQ(list.Text(), u"OTHER\r\n");
}

TEST(ConnectDialogBase, TheBaseNeedsADriver) {
    TCustomConnectDialog dialog(nullptr);
    // The base supplies no enumerator class, so with the history off there is nothing to list from
    // and the call asserts.
    dialog.SetUseServerHistory(false);
    TStringList list;
    EXPECT_THROW(dialog.GetServerList(&list), EAssertionFailed);
    EXPECT_EQ(dialog.DefDialogClass(), nullptr);
    EXPECT_EQ(dialog.GetServerListKeyPath(), u"Connect");

    TCRServerEnumerator enumerator;
    Variant value;
    try {
        enumerator.SetProp(1043, true);
        ADD_FAILURE() << "no error";
    } catch (const EAssertionFailed& e) {
        EXPECT_NE(e.Message().find(u"1043"), String::npos);
    }
    EXPECT_THROW(enumerator.GetProp(1042, value), EAssertionFailed);
    // An entry put in beforehand shows that the base enumerator clears the list rather than
    // leaving it as it was.
    list.Add(u"x");
    enumerator.GetServerList(&list);
    EXPECT_EQ(list.Count(), 0);
}

}  // namespace
