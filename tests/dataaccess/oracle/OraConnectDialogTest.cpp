// The Oracle components' user-interface side: the busy cursors on the test clock, the connect
// dialog and its form over the stand-in and the client-library double, the debug window and
// its stored place, the regional-settings hook, and the drawn forms against reference PNGs.
#include "OCIDoubleSupport.h"
#include "OraDirectSupport.h"

#include "dataaccess/framework/DASQLMonitor.h"
#include "dataaccess/framework/REZevivo.h"
#include "dataaccess/framework/REZevivoConnectDialog.h"
#include "dataaccess/oracle/OraConnectDialog.h"
#include "dataaccess/oracle/OraDataSet.h"
#include "dataaccess/oracle/OraServerEnumerator.h"
#include "dataaccess/oracle/OraSession.h"
#include "platform/rtl/Registry.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/TypeInfo.h"
#include "platform/win/Cursors.h"
#include "platform/win/Input.h"
#include "platform/win/Timers.h"
#include "platform/win/Windows.h"
#include "tests/support/ReferenceImage.h"

#include <deque>
#include <fstream>
#include <functional>
#include <thread>

// A login form of the application's own, chosen by its registered name.
class TPlainLoginForm : public TForm {
    // The last form test registers this class and then asks for it by the text of its name, so a
    // rename has to be made in those strings too.
    QV_CLASS(TPlainLoginForm, TForm)
    explicit TPlainLoginForm(TComponent* Owner) : TForm(Owner) {
        SetBorderStyle(bsDialog);
        SetBounds(0, 0, 200, 100);
    }
};

namespace {

// Steps run one at a time whenever the application's loop waits with a form up, as a user
// would act once the window shows.
class TUserSteps {
public:
    // The handler sits on the application's idle event and captures this, so the object must stay
    // where it was built for as long as it lives.
    TUserSteps() {
        Application->SetOnIdle([this](TObject*, bool&) {
            // Steps wait in the queue until a form is active. That lets a test add them before it
            // calls something that blocks in a modal loop.
            if (steps_.empty() || !Screen->ActiveForm()) return;
            // The step is copied before pop_front destroys the stored one, and taken out before it
            // runs. If the step makes the loop go idle again, the next step comes up and not the
            // same one, and Done() already holds inside the last step.
            auto step = steps_.front();
            steps_.pop_front();
            step();
        });
    }
    ~TUserSteps() { Application->SetOnIdle(nullptr); }
    void Add(std::function<void()> Step) { steps_.push_back(std::move(Step)); }
    // True once every step has been taken from the queue. It tells nothing about whether a step's
    // own checks held.
    bool Done() const { return steps_.empty(); }

private:
    std::deque<std::function<void()>> steps_;
};

// Every case starts with the hooks installed and an empty registry of its own.
class OraConnectDialogTest : public OraClientTest {
protected:
    void SetUp() override {
        OraClientTest::SetUp();
        // The registry is pointed at a file in the test's directory and reloaded before the hooks
        // go in, so histories and window places written by a case stay out of the real user's
        // registry.
        SetRegistryStoreFile(HKEY_CURRENT_USER, PathText(dir / "user.reg"));
        RegistryReload();
        OraConnectDialogInitialization();
        Application->SetTitle(u"Quilvaro");
        // Errors that reach the application are noted by their code, or as -1 when they are not an
        // EDAError. onError runs after the noting, while the form that caused the error can still
        // be examined.
        Application->SetOnException([this](TObject*, const std::exception& E) {
            const auto* error = dynamic_cast<const EDAError*>(&E);
            shownErrors.push_back(error ? error->ErrorCode() : -1);
            if (onError) onError();
        });
    }
    void TearDown() override {
        Application->SetOnException(nullptr);
        Application->SetTitle(String());
        OraConnectDialogFinalization();
        // Sessions go first, while the server they may be connected to still stands. The listener
        // is built over the engine, so it goes before the engine does.
        sessions.clear();
        listener.reset();
        engine.reset();
        if (IsDirectMode()) UninstallDirectOCI();
        SetRegistryStoreFile(HKEY_CURRENT_USER, u"");
        RegistryReload();
        // A form that a case leaves behind fails here, for every test of this fixture.
        EXPECT_EQ(Screen->FormCount(), 0);
        OraClientTest::TearDown();
    }
    TOCIDouble& Double() { return TOCIDouble::Instance(); }
    // A session of the client library (the double), or of direct mode against the stand-in.
    TOraSession* LibrarySession() {
        InitDouble(10, 2, 0, 1);
        auto* session = new TOraSession(nullptr);
        sessions.emplace_back(session);
        // Name, user and server are set but no password, so the connect form has something left to
        // ask for. The sessions list owns the object, and the returned pointer ends with
        // sessions.clear().
        session->SetName(u"OraSession1");
        session->SetUsername(u"SCOTT");
        session->SetServer(u"srv");
        return session;
    }
    TOraSession* DirectSession() {
        // Starts a server of its own and switches the process to direct mode. A case that goes on
        // to a library session afterwards has to undo both itself, since TearDown runs only once
        // at the end.
        engine = std::make_unique<OraEngine>();
        engine->CreateSchema("SCOTT", "tiger");
        listener = std::make_unique<OraListener>(*engine);
        listener->Start();
        RegisterDirectOCIClient();
        auto* session = new TOraSession(nullptr);
        sessions.emplace_back(session);
        session->Options()->SetDirect(true);
        session->SetUsername(u"SCOTT");
        session->SetServer(Utf8ToString("127.0.0.1:" + std::to_string(listener->Port()) + ":ORCL"));
        return session;
    }
    static std::vector<String> History(const String& Store) {
        std::vector<String> result;
        TRegistry registry(KEY_READ);
        if (!registry.OpenKeyReadOnly(u"\\SOFTWARE\\Duvazu\\RODO\\Connect")) return result;
        // Entries are numbered from 1 without gaps and the first missing number ends the list:
        // with "Server 1" and "Server 3" stored, only the first is returned. A key that does not
        // exist gives an empty list.
        for (Integer n = 1; registry.ValueExists(Store + u" " + IntToStr(n)); ++n)
            result.push_back(registry.ReadString(Store + u" " + IntToStr(n)));
        return result;
    }
    // Answers null both when no form is active and when the active one is of another class.
    static TConnectForm* ActiveConnectForm() { return dynamic_cast<TConnectForm*>(Screen->ActiveForm()); }
    // Types the password into the form showing and presses Enter.
    void TypePasswordAndEnter(const Char* Password) {
        // Only the pointer is captured, and the step runs later, when the form is up. The text
        // must live that long, as a string literal does.
        steps.Add([Password] {
            TConnectForm* form = ActiveConnectForm();
            ASSERT_NE(form, nullptr);
            form->edPassword->SetText(Password);
            // The key stroke goes to whichever control has the focus, so the focus is set before
            // Enter is sent.
            form->edPassword->SetFocus();
            InjectKeyStroke(VK_RETURN);
        });
    }

    std::vector<std::unique_ptr<TOraSession, TFreeDeleter>> sessions;
    std::unique_ptr<OraEngine> engine;
    std::unique_ptr<OraListener> listener;
    std::vector<Integer> shownErrors;
    // A case that sets this to a lambda over its own locals has to clear it before they go out of
    // scope.
    std::function<void()> onError;
    TUserSteps steps;
};

// --- The busy cursors ------------------------------------------------------------------------

class OraSQLCursorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The clock is switched before the hooks are installed, so a wait started in a case is
        // timed on the test clock from the beginning.
        UseTestClock(1000);
        OraConnectDialogInitialization();
        Screen->SetCursor(crDefault);
    }
    void TearDown() override {
        // Any wait still pending is ended before the system clock comes back. The enabling switch
        // and the cursor are shared by the whole process, so they are put back whatever the case
        // did.
        OraConnectDialogFinalization();
        ChangeCursorEnabled = true;
        Screen->SetCursor(crDefault);
        UseSystemClock();
    }
    static void Pass(UInt64 Ms) {
        // Moving the clock only makes a timer due; its message is delivered when the application
        // processes messages.
        AdvanceTestClock(Ms);
        Application->ProcessMessages();
    }
    // The clock moves in steps of 10 ms until Done holds; answers the time that took.
    static UInt64 MillisecondsUntil(const std::function<bool()>& Done) {
        UInt64 passed = 0;
        // A condition that holds at once gives 0. One that never holds gives 1000, so the caller's
        // upper limit fails and the test does not hang.
        while (!Done() && passed < 1000) {
            Pass(10);
            passed += 10;
        }
        return passed;
    }
};

TEST_F(OraSQLCursorTest, TwoStartsAndOneStopGiveTheDefaultCursorAndTheTimerEndsSoonAfter) {
    CallStartWaitHook();
    EXPECT_EQ(Screen->Cursor(), crSQLWait);
    EXPECT_TRUE(SQLWaitTimerRunning());
    Pass(10);
    CallStartWaitHook();
    CallStopWaitHook();
    // One stop is enough for two starts: waits are not counted. The stop gives the cursor back at
    // once but leaves the timer to run out by itself.
    EXPECT_EQ(Screen->Cursor(), crDefault);
    EXPECT_TRUE(SQLWaitTimerRunning());
    // No time has passed since the second start, so the count runs from there. It moves in tens,
    // so the accepted answers are 40, 50, 60 and 70.
    const UInt64 gone = MillisecondsUntil([] { return !SQLWaitTimerRunning(); });
    EXPECT_GT(gone, 30u) << "not before 30 ms have passed since the last start";
    EXPECT_LE(gone, 70u);
    EXPECT_EQ(Screen->Cursor(), crDefault);
}

TEST_F(OraSQLCursorTest, AWaitNobodyStopsEndsThirtyMillisecondsAfterItsLastStart) {
    CallStartWaitHook();
    Pass(20);
    CallStartWaitHook();  // a second statement begins: the wait runs on from here
    // The count begins at the second start, 20 ms after the first. Were the wait measured from the
    // first, 30 ms would be past after 20 more, and a cursor restored then would fail the lower
    // limit.
    const UInt64 restored = MillisecondsUntil([] { return Screen->Cursor() == crDefault; });
    EXPECT_GT(restored, 30u);
    EXPECT_LE(restored, 70u);
    EXPECT_FALSE(SQLWaitTimerRunning());
}

TEST_F(OraSQLCursorTest, TheArrowNestsAndAWaitInsideItDoesNotUnwindIt) {
    HCURSOR arrow = Screen->Cursors(crSQLArrow);
    ICONINFO info;
    ASSERT_TRUE(GetIconInfo(arrow, &info)) << "the SQL arrow is a cursor of its own";
    // GetIconInfo creates both bitmaps for the caller, who has to delete them.
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    EXPECT_NE(arrow, LoadCursor(nullptr, IDC_ARROW));

    // The rows are one running sequence and not separate cases: each expects the state the rows
    // before it left. Two arrows need two crDefault calls to unwind, and the one that ends the
    // wait in between does not count towards them. A further crDefault with nothing open changes
    // nothing.
    struct Step {
        Integer cursor;
        TCursor shown;
    } steps[] = {
        {crSQLArrow, crSQLArrow},  // two non-blocking statements run
        {crSQLArrow, crSQLArrow},
        {crSQLWait, crSQLWait},    // a blocking one starts meanwhile
        {crDefault, crSQLArrow},   // its stop leaves both arrows: the wait cursor was showing
        {crDefault, crSQLArrow},   // the first non-blocking statement ends
        {crDefault, crDefault},    // the second
        {crDefault, crDefault},
        {-11, crDefault},          // codes of no meaning here are ignored
    };
    for (const Step& s : steps) {
        ChangeCursorProc(s.cursor);
        EXPECT_EQ(Screen->Cursor(), s.shown) << s.cursor;
    }
}

TEST_F(OraSQLCursorTest, OtherThreadsAndTheSwitchOffChangeNothing) {
    // The thread is joined at once, so the checks below see whatever its call did. A start from
    // another thread neither changes the cursor nor starts the timer.
    std::thread([] { CallStartWaitHook(); }).join();
    EXPECT_EQ(Screen->Cursor(), crDefault);
    EXPECT_FALSE(SQLWaitTimerRunning());
    // The switch holds for both ways in, the start hook and a direct call of ChangeCursorProc.
    ChangeCursorEnabled = false;
    CallStartWaitHook();
    ChangeCursorProc(crSQLArrow);
    EXPECT_EQ(Screen->Cursor(), crDefault);
    ChangeCursorEnabled = true;
}

TEST_F(OraSQLCursorTest, FinalizationEndsAPendingWaitAndFreesTheArrow) {
    // Counted while the hooks are installed, so the SQL arrow is included. Finalization must lower
    // the count by exactly one, and a new initialization must bring it back.
    const std::size_t icons = IconCount();
    CallStartWaitHook();
    OraConnectDialogFinalization();
    EXPECT_FALSE(SQLWaitTimerRunning());
    EXPECT_EQ(Screen->Cursor(), crDefault);
    EXPECT_EQ(IconCount(), icons - 1);
    EXPECT_FALSE(StartWaitProc);
    EXPECT_FALSE(ShowConnectDialog);
    // Installed again to compare the icon count, and so that TearDown finds the state it expects
    // to finalize.
    OraConnectDialogInitialization();
    EXPECT_EQ(IconCount(), icons);
}

// --- The connect dialog component ------------------------------------------------------------

TEST_F(OraConnectDialogTest, TheSessionOffersTheDialogOnlyWhileTheHooksAreInstalled) {
    TOraSession* session = LibrarySession();
    EXPECT_EQ(session->ConnectDialogClass(), TConnectDialog::StaticClass());
    // The session existed before the hooks went away and still answers null afterwards, so the
    // class has to be looked up at each call and not kept from the first.
    OraConnectDialogFinalization();
    EXPECT_EQ(session->ConnectDialogClass(), nullptr);
    OraConnectDialogInitialization();
}

TEST_F(OraConnectDialogTest, PublishedDefaults) {
    TConnectDialog dialog(nullptr);
    struct Row {
        const Char* name;
        Int64 value;
    } rows[] = {{u"ReadAliases", 0}, {u"Retries", 3}, {u"SavePassword", 0}, {u"StoreLogInfo", 1}, {u"LabelSet", 1}};
    // Each property is checked twice: the value a new dialog has, and the default its type
    // information declares. The two must agree, so a change to one needs the same change to the
    // other and to this table.
    for (const Row& row : rows) {
        const TPropInfo* info = GetPropInfo(&dialog, row.name);
        ASSERT_NE(info, nullptr) << StringToUtf8(row.name);
        EXPECT_EQ(info->GetOrd(&dialog), row.value) << StringToUtf8(row.name);
        EXPECT_EQ(info->DefaultValue, row.value) << StringToUtf8(row.name);
    }
    EXPECT_EQ(GetPropInfo(&dialog, u"Caption")->GetStr(&dialog), u"Connect");
    EXPECT_EQ(dialog.GetKeyPath(), u"\\SOFTWARE\\Duvazu\\RODO\\");
    EXPECT_EQ(dialog.DefDialogClass(), TConnectForm::StaticClass());
    dialog.SetReadAliases(true);
    EXPECT_FALSE(dialog.UseServerHistory());
}

// The aliases of the client's file for a library session; none in direct mode, where the
// history is all there is.
TEST_F(OraConnectDialogTest, TheEnumeratorGetsTheSessionsModeAndHome) {
    // The stream is a temporary, so the file is written out and closed at the end of this
    // statement, before a dialog reads it.
    std::ofstream(dir / "tnsnames.ora") << "PROD = (DESCRIPTION = (ADDRESS = (HOST = db1)))\n"
                                           "TEST = (DESCRIPTION = (ADDRESS = (HOST = db2)))\n";
    TEnvironmentVariable tnsAdmin("TNS_ADMIN");
    tnsAdmin.Set(dir.string());
    {
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKey(u"\\SOFTWARE\\Duvazu\\RODO\\Connect", true));
        registry.WriteString(u"NServer 1", u"db9:1521:ORCL");
    }
    struct Case {
        bool direct;
        std::vector<String> servers;
    } cases[] = {{false, {u"PROD", u"TEST"}}, {true, {u"db9:1521:ORCL"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.direct);
        TOraSession* session = c.direct ? DirectSession() : LibrarySession();
        session->SetHomeName(u"OraHome92");
        TConnectDialog dialog(nullptr);
        session->SetConnectDialog(&dialog);
        // Both cases ask for aliases. The direct session still lists the stored NServer entry,
        // because there are no aliases for it to read.
        dialog.SetReadAliases(true);
        TStringList servers;
        dialog.GetServerList(&servers);
        std::vector<String> listed;
        for (Integer i = 0; i < servers.Count(); ++i) listed.push_back(servers.Strings(i));
        EXPECT_EQ(listed, c.servers);
        Variant home;
        ASSERT_NE(dialog.ServerEnumerator(), nullptr);
        dialog.ServerEnumerator()->GetProp(prHomeName, home);
        EXPECT_EQ(home.AsString(), u"OraHome92");
        // The dialog is local to the loop while the session belongs to the fixture, so the session
        // lets go of it while both still exist.
        session->SetConnectDialog(nullptr);
        sessions.clear();
    }
}

// Each mode keeps a history of its own: host:port:SID texts are no aliases.
TEST_F(OraConnectDialogTest, DirectAndLibrarySessionsKeepSeparateHistories) {
    struct Case {
        bool direct;
        const Char* store;
    } cases[] = {{true, u"NServer"}, {false, u"Server"}};
    std::vector<String> servers;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.direct);
        TOraSession* session = c.direct ? DirectSession() : LibrarySession();
        TConnectDialog dialog(nullptr);
        session->SetConnectDialog(&dialog);
        // The login prompt makes Connect go through the dialog. Connect does not return until the
        // form closes, which is why the password step is queued before the call.
        session->SetLoginPrompt(true);
        TypePasswordAndEnter(u"tiger");
        session->Connect();
        EXPECT_TRUE(session->Connected());
        // Kept as text because the session is destroyed before the final checks compare both
        // histories.
        servers.push_back(session->Server());
        EXPECT_EQ(History(c.store), std::vector<String>{session->Server()});
        TRegistry login(KEY_READ);
        // The last login is stored under a key named after the application's title, which SetUp
        // sets. The server value there carries the same name as the mode's history, without a
        // number.
        ASSERT_TRUE(login.OpenKeyReadOnly(u"\\SOFTWARE\\Duvazu\\RODO\\Connect\\Quilvaro"));
        EXPECT_EQ(login.ReadString(c.store), session->Server());
        EXPECT_EQ(login.ReadString(u"Username"), u"SCOTT");
        session->Disconnect();
        session->SetConnectDialog(nullptr);
        sessions.clear();
        // Returns the process from direct mode to the client library for the next case. This comes
        // after the session is gone, so nothing is connected to the listener when it stops.
        if (IsDirectMode()) UninstallDirectOCI();
        listener.reset();
        FreeOCILibrary();
    }
    EXPECT_EQ(History(u"NServer"), std::vector<String>{servers[0]}) << "the library session's server is no alias";
    EXPECT_EQ(History(u"Server"), std::vector<String>{servers[1]});
}

// --- The connect form ------------------------------------------------------------------------

TEST_F(OraConnectDialogTest, TheFormTakesItsTextsServersAndLoginFromTheDialog) {
    TOraSession* session = LibrarySession();
    TConnectDialog dialog(nullptr);
    session->SetConnectDialog(&dialog);
    dialog.SetLabelSet(lsPolish);
    dialog.SetRetries(5);
    {
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKey(u"\\SOFTWARE\\Duvazu\\RODO\\Connect", true));
        registry.WriteString(u"Server 1", u"PROD");
        registry.WriteString(u"Server 2", u"TEST");
    }
    std::unique_ptr<TConnectForm, TFreeDeleter> form(new TConnectForm(nullptr));
    EXPECT_EQ(form->ClientWidth(), 291);
    EXPECT_EQ(form->ClientHeight(), 175);
    // This call is where the form takes its captions, server list, login and retry count. The
    // label set, retries and registry entries therefore have to be in place before it.
    form->SetConnectDialog(&dialog);
    EXPECT_EQ(form->Caption(), u"Rejestracja");
    EXPECT_EQ(form->lbUsername->Caption(), u"Użytkownik");
    EXPECT_EQ(form->lbPassword->Caption(), u"Hasło");
    EXPECT_EQ(form->lbServer->Caption(), u"Opis hosta");
    EXPECT_EQ(form->btConnect->Caption(), u"Ok");
    EXPECT_EQ(form->btCancel->Caption(), u"Anuluj");
    ASSERT_EQ(form->edServer->Items()->Count(), 2);
    EXPECT_EQ(form->edServer->Items()->Strings(1), u"TEST");
    EXPECT_EQ(form->edUsername->Text(), u"SCOTT");
    EXPECT_EQ(form->edServer->Text(), u"srv");
    EXPECT_EQ(form->edPassword->PasswordChar(), u'*');
    EXPECT_EQ(form->edPassword->MaxLength(), 32767);
    EXPECT_EQ(form->RetryCount(), 5);
    EXPECT_FALSE(form->Retry());
    // The first control to get the focus is checked once the form is shown. With the user name
    // filled in, it is the password edit.
    form->Show();
    EXPECT_EQ(form->ActiveControl(), form->edPassword) << "the user name is known, the password is not";
    form->Hide();
    session->SetConnectDialog(nullptr);
}

TEST_F(OraConnectDialogTest, ThreeFailedConnectsCloseTheFormEachShowingItsError) {
    TOraSession* session = LibrarySession();
    session->SetPassword(u"before");
    TConnectDialog dialog(nullptr);
    session->SetConnectDialog(&dialog);
    // With saving on, the typed password would be the one to keep after a successful login. That
    // makes the unchanged "before" below a real check of the cancelled case.
    dialog.SetSavePassword(true);
    Double().SetLogonAnswer(-1, 1017);
    // Three steps match the three retries a dialog has by default. Were the form to stay up after
    // the third failure, no step would be left to close it and Execute would not return.
    for (int i = 0; i < 3; ++i) TypePasswordAndEnter(u"wrong");
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(shownErrors, (std::vector<Integer>{1017, 1017, 1017}));
    EXPECT_TRUE(steps.Done());
    EXPECT_FALSE(session->Connected());
    EXPECT_EQ(session->Password(), u"before") << "a cancelled dialog leaves the login as it was";
    EXPECT_TRUE(History(u"Server").empty());
    session->SetConnectDialog(nullptr);
}

TEST_F(OraConnectDialogTest, AFailedConnectMovesTheFocusToTheEditItPointsAt) {
    enum TStart { stUsername, stPassword };
    // The two rows for 1017 differ only in where the focus starts, and it stays there, as it does
    // for 1034. 1005 moves it to the password, and 12154 and 12203 move it to the server from
    // either edit.
    struct Case {
        Integer code;
        TStart start;
        const char* expected;  // the edit focused once the error shows
    } cases[] = {
        {1005, stUsername, "password"}, {1017, stPassword, "password"}, {1017, stUsername, "username"},
        {12154, stUsername, "server"},  {12203, stPassword, "server"},  {1034, stUsername, "username"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        TOraSession* session = LibrarySession();
        TConnectDialog dialog(nullptr);
        session->SetConnectDialog(&dialog);
        Double().SetLogonAnswer(-1, c.code);
        std::string focused;
        // The lambdas here capture locals by reference. That holds because both run inside
        // Execute, before the iteration ends.
        steps.Add([&] {
            TConnectForm* form = ActiveConnectForm();
            ASSERT_NE(form, nullptr);
            (c.start == stUsername ? form->edUsername : form->edPassword)->SetFocus();
            InjectKeyStroke(VK_RETURN);
        });
        onError = [&] {
            TConnectForm* form = ActiveConnectForm();
            TWinControl* active = form ? form->ActiveControl() : nullptr;
            focused = active == form->edUsername   ? "username"
                      : active == form->edPassword ? "password"
                      : active == form->edServer   ? "server"
                                                   : "other";
            // Escape ends the dialog after one failure although retries are left, so each case
            // records exactly one error.
            InjectKeyStroke(VK_ESCAPE);
        };
        EXPECT_FALSE(dialog.Execute());
        EXPECT_EQ(shownErrors, std::vector<Integer>{c.code});
        EXPECT_EQ(focused, c.expected);
        // The error list grows across cases, and onError refers to locals of this iteration, so
        // both are cleared before the next one.
        shownErrors.clear();
        onError = nullptr;
        session->SetConnectDialog(nullptr);
        sessions.clear();
    }
}

TEST_F(OraConnectDialogTest, AnotherFormClassIsShownByItsRegisteredName) {
    // The registration lasts for the whole process, so a repeated run of the test finds the class
    // already there.
    if (!GetClass(u"TPlainLoginForm")) RegisterClass(TPlainLoginForm::StaticClass());
    TOraSession* session = LibrarySession();
    TConnectDialog dialog(nullptr);
    session->SetConnectDialog(&dialog);
    dialog.SetDialogClass(u"TPlainLoginForm");
    String shownClass;
    steps.Add([&] {
        shownClass = Screen->ActiveForm()->ClassName();
        // The close is posted and not sent: it is handled by the form's own loop after this step
        // has returned.
        PostMessage(Screen->ActiveForm()->Handle(), WM_CLOSE, 0, 0);
    });
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(shownClass, u"TPlainLoginForm") << "a form without a ConnectDialog property is shown as it is";
    dialog.SetDialogClass(u"TNoSuchLoginForm");
    // An unknown name raises, and the count below checks that no form is left over from the
    // attempt.
    EXPECT_THROW(dialog.Execute(), EClassNotFound);
    EXPECT_EQ(Screen->FormCount(), 0);
    session->SetConnectDialog(nullptr);
}

// --- The debug window ------------------------------------------------------------------------

class OraDebugFormTest : public OraConnectDialogTest {
protected:
    void SetUp() override {
        OraConnectDialogTest::SetUp();
        owner = std::make_unique<TComponent>(nullptr);
        owner->SetName(u"dmEsquema");
        // The query belongs to the owner and is freed with it. The caption of the debug window is
        // made of both names, owner first.
        query = new TOraQuery(owner.get());
        query->SetName(u"qyTerceros");
        params = std::make_unique<TParams>(nullptr);
        TParam* name = params->CreateParam(ftString, u"NAME", ptInput);
        name->SetAsString(u"ABC");
    }
    void TearDown() override {
        params.reset();
        owner.reset();
        OraConnectDialogTest::TearDown();
    }
    // What the window showed, taken when it is up; Escape closes it.
    struct TShown {
        String caption;
        String text;
        TRect bounds;
        bool memoFocused = false;
        Integer caret = -1;
        bool readOnly = false;
    };
    TShown ShowAndClose(const String& Note, WORD CloseKey = VK_ESCAPE,
                        const std::function<void(TDebugForm*)>& Act = nullptr) {
        TShown shown;
        steps.Add([&, CloseKey] {
            auto* form = dynamic_cast<TDebugForm*>(Screen->ActiveForm());
            ASSERT_NE(form, nullptr);
            // The record is taken before Act runs, so changes Act makes to the window do not
            // appear in the result. It is a copy because the form is closed by the time the caller
            // looks at it.
            shown = {form->Caption(), form->meSQL->Text(), form->BoundsRect(), form->meSQL->Focused(),
                     form->meSQL->SelStart(), form->meSQL->ReadOnly()};
            if (Act) Act(form);
            InjectKeyStroke(CloseKey);
        });
        // Returns only when the window has been closed, so the step above must already be queued.
        ShowDebugProc(query, u"SELECT * FROM terceros WHERE nombre = :NAME", Note, params.get());
        EXPECT_TRUE(steps.Done());
        return shown;
    }
    static void WriteGeometry(std::initializer_list<std::pair<const Char*, Integer>> Values) {
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKey(DebugFormKeyPath, true));
        for (const auto& [name, value] : Values) registry.WriteInteger(name, value);
    }
    static TRect DefaultPlace() {
        // Half the screen wide, 400 high and centred. On a screen of 1024 by 768 that is a width
        // of 512 with left 256 and top 184.
        const Integer width = Screen->Width() / 2;
        return Bounds((Screen->Width() - width) / 2, (Screen->Height() - 400) / 2, width, 400);
    }

    std::unique_ptr<TComponent> owner;
    TOraQuery* query = nullptr;
    std::unique_ptr<TParams> params;
};

TEST_F(OraDebugFormTest, ShowsTheStatementAndItsParametersUnderTheComponentsName) {
    const TShown shown = ShowAndClose(u"Execute");
    EXPECT_EQ(shown.caption, u"DataAccess Debug: dmEsquema.qyTerceros  [Execute]");
    // The statement is followed by an empty line and then the parameter with its type, length,
    // direction and value; the 3 is the length of ABC.
    EXPECT_EQ(shown.text, u"SELECT * FROM terceros WHERE nombre = :NAME\r\n\r\n:NAME(String[3],IN)='ABC'");
    EXPECT_TRUE(shown.memoFocused);
    EXPECT_EQ(shown.caret, 0);
    EXPECT_TRUE(shown.readOnly);
    // Enter closes it too; no note, no brackets.
    EXPECT_EQ(ShowAndClose(String(), VK_RETURN).caption, u"DataAccess Debug: dmEsquema.qyTerceros");
}

TEST_F(OraDebugFormTest, WithoutAStoredPlaceItOpensCentredAndNextTimeWhereItWasLeft) {
    EXPECT_EQ(ShowAndClose(u"Open").bounds, DefaultPlace());
    // This showing still opens at the default place. The window is moved while it is up and its
    // place is stored on closing, so only the next showing has the new bounds.
    ShowAndClose(u"Open", VK_ESCAPE, [](TDebugForm* form) { form->SetBounds(30, 40, 500, 300); });
    EXPECT_EQ(ShowAndClose(u"Open").bounds, Bounds(30, 40, 500, 300));
}

TEST_F(OraDebugFormTest, AnUnusableStoredPlaceGivesTheDefault) {
    struct Case {
        const char* what;
        Integer left, top, width, height;
    } cases[] = {
        {"no width", 10, 10, 0, 300},         {"negative height", 10, 10, 500, -20},
        {"right of every screen", 5000, 10, 500, 300}, {"above every screen", 10, -900, 500, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All four values are written anew for each case, because closing the window in the case
        // before has stored a place of its own.
        WriteGeometry({{u"Left", c.left}, {u"Top", c.top}, {u"Width", c.width}, {u"Height", c.height}});
        EXPECT_EQ(ShowAndClose(u"Open").bounds, DefaultPlace());
    }
    // A value of another type under one of the names leaves that one at its default.
    WriteGeometry({{u"Left", 30}, {u"Top", 40}, {u"Width", 500}, {u"Height", 300}});
    {
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKey(DebugFormKeyPath, false));
        registry.WriteString(u"Height", u"tall");
    }
    // Left, Top and Width are still taken from the store; only Height falls back, to 400.
    EXPECT_EQ(ShowAndClose(u"Open").bounds, Bounds(30, 40, 500, 400));
}

// --- Regional settings -----------------------------------------------------------------------

TEST_F(OraConnectDialogTest, ARegionalSettingsChangeReloadsTheTimeFormatAndPassesTheMessageOn) {
    TForm* main = nullptr;
    // The broadcast goes to top-level windows, so a form is made and its handle is asked for to
    // have the window exist.
    Application->CreateForm(main);
    (void)main->Handle();
    // Loading first makes sure that current is what a reload must bring back.
    LoadLocaleTimeFormat();
    const String current = LocaleTimeFormat();
    // The Oracle hook is the most recent: one installed before it still sees the message.
    Integer seenLater = 0;
    OraConnectDialogFinalization();
    const Integer earlier = Application->HookMainWindow([&](TMessage& m) {
        if (m.Msg == WM_WININICHANGE) ++seenLater;
        // False marks the message as not handled, so it goes on to the others.
        return false;
    });
    OraConnectDialogInitialization();
    // A reload needs both the application's update setting and the installed hook; the second and
    // third cases take away one each.
    struct Case {
        bool update;
        bool hooked;
        bool reloaded;
    } cases[] = {{true, true, true}, {false, true, false}, {true, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.update << c.hooked);
        if (!c.hooked) OraConnectDialogFinalization();
        Application->SetUpdateFormatSettings(c.update);
        // A marker format: if it is still there after the broadcast, nothing was reloaded.
        SetLocaleTimeFormat(u"hh.mm");
        SendMessage(HWND_BROADCAST, WM_WININICHANGE, 0, 0);
        EXPECT_EQ(LocaleTimeFormat(), c.reloaded ? current : String(u"hh.mm"));
        if (!c.hooked) OraConnectDialogInitialization();
    }
    // One for each case, including the one in which the Oracle hook did the reload: handling the
    // message does not stop it.
    EXPECT_EQ(seenLater, 3);
    Application->SetUpdateFormatSettings(true);
    // The hook captures seenLater by reference, so it has to be removed before the test returns.
    Application->UnhookMainWindow(earlier);
    SetLocaleTimeFormat(current);
    main->Free();
}

// --- Drawn forms -----------------------------------------------------------------------------

TEST_F(OraConnectDialogTest, TheConnectFormDrawsAsItsReference) {
    TOraSession* session = LibrarySession();
    TConnectDialog dialog(nullptr);
    session->SetConnectDialog(&dialog);
    std::unique_ptr<TConnectForm, TFreeDeleter> form(new TConnectForm(nullptr));
    form->SetConnectDialog(&dialog);
    // The form keeps the Left and Top set below and is not placed by the screen's size.
    form->SetPosition(poDesigned);
    form->SetLeft(20);
    form->SetTop(20);
    form->Show();
    // RDW_UPDATENOW paints the form and its children before the call returns, so the capture does
    // not meet a half-drawn window.
    RedrawWindow(form->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    HBITMAP shot = CaptureWindow(form->Handle());
    EXPECT_TRUE(MatchesReference(shot, "dataaccess/oracle/references/connect-form.png"));
    DeleteObject(shot);
    // The form goes before the dialog it was given is detached and destroyed.
    form.reset();
    session->SetConnectDialog(nullptr);
}

TEST_F(OraDebugFormTest, TheDebugWindowDrawsAsItsReference) {
    // A stored place gives the window a fixed size. The default width depends on the screen and
    // would not match the reference everywhere.
    WriteGeometry({{u"Left", 10}, {u"Top", 10}, {u"Width", 520}, {u"Height", 220}});
    HBITMAP shot = nullptr;
    ShowAndClose(u"Execute", VK_ESCAPE, [&](TDebugForm* form) {
        RedrawWindow(form->Handle(), nullptr, nullptr,
                     RDW_INVALIDATE | RDW_FRAME | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        // Taken inside the step because the window is gone once ShowAndClose returns; the bitmap
        // outlives it and is deleted below.
        shot = CaptureWindow(form->Handle());
    });
    ASSERT_NE(shot, nullptr);
    EXPECT_TRUE(MatchesReference(shot, "dataaccess/oracle/references/debug-window.png"));
    DeleteObject(shot);
}

}  // namespace
