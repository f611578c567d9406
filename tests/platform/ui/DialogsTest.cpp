// Dialogs: the message dialog's picture and wrapped text, file filters and masks, and the
// save dialog driven by keys over a folder of test files (filter index, default extension,
// overwrite prompt, typed paths, cancel) or answered by a function.

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/StdCtrls.h"
#include "platform/win/Input.h"
#include "platform/win/Timers.h"

#include "../../support/ReferenceImage.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>

namespace {

// Runs the dialogs for real and plays the user from inside their own modal loop. A test queues
// closures in steps and then calls Execute or MessageDlg, which blocks; the idle handler takes one
// closure each time the loop runs out of messages with a form active, so the keys of one step are
// handled before the next begins. Message boxes raised meanwhile go to a hook that records their
// text in asked and returns messageAnswer. The script must be queued before the blocking call, and
// SetUp builds a fresh folder of files for each test.
class DialogsTest : public ::testing::Test {
public:
    void SetUp() override {
        ResetWindowSystem();
        UseTestClock(1000);
        // The hook reads messageAnswer when a box is asked for, so a test can change the answer
        // between dialogs without installing the hook again.
        SetMessageBoxAnswer([this](const TMessageBoxRequest& r) {
            asked.push_back(r.Text);
            return messageAnswer;
        });
        Application->SetOnIdle([this](TObject*, bool&) {
            // One step each time the loop waits with a dialog up.
            if (!steps.empty() && Screen->ActiveForm()) {
                // Copied and popped before it runs: the copy keeps the closure alive once its
                // queue entry is gone, and an idle call nested inside the step finds the next
                // step, not this one again.
                auto step = steps.front();
                steps.pop_front();
                step();
            }
        });
        // The process id keeps test processes running at the same time out of each other's folder;
        // remove_all clears what an earlier process with the same id may have left.
        folder = std::filesystem::temp_directory_path() / ("qv-save-" + std::to_string(getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder / "sub");
        // B.TXT shows that masks ignore case, and .oculto.txt is a dot file that the expected
        // lists leave out.
        for (const char* name : {"datos.txt", "B.TXT", "nota.csv", ".oculto.txt", "sub/dentro.txt"})
            std::ofstream(folder / name) << "x";
        dir = Utf8ToString(folder.string());
    }
    void TearDown() override {
        // The idle handler and the message hook hold a pointer to this fixture, so both are
        // removed before it is destroyed.
        Application->SetOnIdle(nullptr);
        SetMessageBoxAnswer(nullptr);
        SetSaveDialogAnswer(nullptr);
        std::filesystem::remove_all(folder);
        ResetWindowSystem();
        UseSystemClock();
    }
    static std::function<void()> Keys(std::initializer_list<WORD> keys) {
        // The closure runs long after this call returns, when the array behind the initializer
        // list is gone, so it needs its own copy.
        std::vector<WORD> all(keys);
        return [all] {
            for (WORD k : all) InjectKeyStroke(k);
        };
    }
    // Alt stays down around the stroke, which makes the key an accelerator: in the scripts Alt+T
    // comes before choosing a filter with Down, and Alt+N before typing the name.
    static std::function<void()> Alt(WORD key) {
        return [key] {
            InjectKey(VK_MENU, true);
            InjectKeyStroke(key);
            InjectKey(VK_MENU, false);
        };
    }
    // Letters, digits, '*', '.' and '/'.
    static std::function<void()> Type(const char* text) {
        std::string s(text);
        return [s] {
            for (char c : s) {
                // Letters go out as virtual keys, which have the codes of the capitals: 'i' (105)
                // becomes 73. Punctuation uses the numeric keypad keys because its character codes
                // are other keys; '.' is 46, which is VK_DELETE.
                WORD vk = c == '*' ? VK_MULTIPLY : c == '.' ? VK_DECIMAL : c == '/' ? VK_DIVIDE
                        : static_cast<WORD>(c >= 'a' && c <= 'z' ? c - 32 : c);
                InjectKeyStroke(vk);
            }
        };
    }
    std::function<void()> ListIs(const Char* expected) {
        return [expected] {
            auto* list = dynamic_cast<TListBox*>(Screen->ActiveForm()->FindComponent(u"FileList"));
            ASSERT_NE(list, nullptr);
            String all;
            // Joined into one string so that a single comparison checks both content and order,
            // folders in brackets first.
            for (Integer i = 0; i < list->Items()->Count(); ++i) all += (i ? u"," : u"") + list->Items()->Get(i);
            EXPECT_EQ(all, expected);
            // The step's check is done: the loop must get input to go on.
            PostMessage(Screen->ActiveForm()->Handle(), WM_NULL, 0, 0);
        };
    }
    // The dialog has no owner, so the caller must free it. Filter indexes count from 1: text, CSV,
    // all files.
    TSaveDialog* MakeDialog() {
        auto* d = new TSaveDialog(nullptr);
        d->SetFilter(u"Texto (*.txt)|*.txt|CSV (*.csv)|*.csv|Todos|*.*");
        d->SetDefaultExt(u"txt");
        d->SetInitialDir(dir);
        return d;
    }

    std::filesystem::path folder;
    String dir;
    std::deque<std::function<void()>> steps;
    std::vector<String> asked;
    Integer messageAnswer = mrYes;
};

TEST_F(DialogsTest, FiltersAndMasks) {
    // Five parts make two pairs; the last description has no masks after it and is dropped. The
    // blank after the semicolon is not part of the second mask.
    auto filters = ParseFileFilter(u"Texto (*.txt)|*.txt; *.log|Todos|*|Sin máscaras");
    ASSERT_EQ(filters.size(), 2u);
    EXPECT_EQ(filters[0].Description, u"Texto (*.txt)");
    EXPECT_EQ(filters[0].Masks, (std::vector<String>{u"*.txt", u"*.log"}));
    EXPECT_EQ(filters[1].Masks, std::vector<String>{u"*"});
    EXPECT_TRUE(ParseFileFilter(u"").empty());
    EXPECT_TRUE(ParseFileFilter(u"||").empty());
    struct Case {
        const Char* name;
        const Char* mask;
        bool matches;
    };
    // As a class, [x] stands for the single character x, so that mask fits x.txt and not a name
    // with the brackets in it. The mask *.* also takes a name without a dot.
    const Case cases[] = {
        {u"B.TXT", u"*.txt", true}, {u"datos.txt", u"*.TXT", true}, {u"datos.txt.bak", u"*.txt", false},
        {u"sinpunto", u"*.*", true}, {u"a1.csv", u"a?.csv", true}, {u"ab1.csv", u"a?.csv", false},
        {u"[x].txt", u"[x].txt", false},  // brackets are a class, as in the shell
    };
    for (const auto& c : cases) EXPECT_EQ(MatchesFileMask(c.name, c.mask), c.matches) << StringToUtf8(c.name);
}

TEST_F(DialogsTest, SaveDialogDrivenByKeys) {
    struct Case {
        const char* name;
        Integer filterIndex;
        TOpenOptions options;
        std::vector<std::function<void()>> script;
        bool result;
        const Char* fileName;  // relative to the folder; "" for unchanged
        Integer chosenIndex;
        // Counts every message box, not just the overwrite prompt: a missing file or folder is
        // also told in one.
        size_t questions;
    };
    // Typing "informe" gives informe.csv under filter 2, but informe.txt under filter 3, whose *.*
    // offers no extension, so the default one is used. "datos" under filter 1 becomes datos.txt,
    // which exists and brings up the prompt. A refused name leaves the dialog open, hence the
    // Escape that ends those scripts.
    const Case cases[] = {
        {"the filter chosen by keys gives the extension", 1, {},
         {ListIs(u"[..],[sub],B.TXT,datos.txt"), Alt(u'T'), Keys({VK_DOWN}), ListIs(u"[..],[sub],nota.csv"), Alt(u'N'),
          Type("informe"), Keys({VK_RETURN})},
         true, u"informe.csv", 2, 0},
        {"all files: the default extension", 3, {}, {Type("informe"), Keys({VK_RETURN})}, true, u"informe.txt", 3, 0},
        {"a typed extension stays", 3, {}, {Type("informe.dat"), Keys({VK_RETURN})}, true, u"informe.dat", 3, 0},
        {"overwrite refused, then cancel", 1, {ofOverwritePrompt}, {Type("datos"), Keys({VK_RETURN}), Keys({VK_ESCAPE})},
         false, u"", 1, 1},
        {"overwrite confirmed", 1, {ofOverwritePrompt}, {Type("datos"), Keys({VK_RETURN})}, true, u"datos.txt", 1, 1},
        {"a typed folder opens it", 1, {},
         {Type("sub"), Keys({VK_RETURN}), ListIs(u"[..],dentro.txt"), Type("dentro"), Keys({VK_RETURN})}, true,
         u"sub/dentro.txt", 1, 0},
        {"a typed pattern filters", 1, {}, {Type("*.csv"), Keys({VK_RETURN}), ListIs(u"[..],[sub],nota.csv"), Keys({VK_ESCAPE})},
         false, u"", 1, 0},
        {"a file that must exist", 1, {ofFileMustExist}, {Type("nuevo"), Keys({VK_RETURN}), Keys({VK_ESCAPE})}, false, u"",
         1, 1},
        {"a folder that does not exist", 1, {}, {Type("falta/x"), Keys({VK_RETURN}), Keys({VK_ESCAPE})}, false, u"", 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TSaveDialog* d = MakeDialog();
        d->SetFilterIndex(c.filterIndex);
        d->SetOptions(c.options);
        // A name no script types, so a cancelled dialog can be seen to have left FileName alone.
        d->SetFileName(u"previo");
        steps.assign(c.script.begin(), c.script.end());
        // Select all of the name before typing over it.
        steps.push_front([] {
            InjectKey(VK_CONTROL, true);
            InjectKeyStroke(u'A');
            InjectKey(VK_CONTROL, false);
        });
        // Yes is given only where the case expects a question and success; the refused overwrite
        // and the error messages get No.
        messageAnswer = c.questions && c.result ? mrYes : mrNo;
        asked.clear();
        EXPECT_EQ(d->Execute(), c.result);
        EXPECT_EQ(d->FileName(), c.fileName[0] ? dir + u"/" + c.fileName : String(u"previo"));
        if (c.result) {
            EXPECT_EQ(d->FilterIndex(), c.chosenIndex);
        }
        EXPECT_EQ(asked.size(), c.questions);
        // Steps left over mean that the dialog closed before its script was through.
        EXPECT_TRUE(steps.empty());
        steps.clear();
        d->Free();
        EXPECT_EQ(Screen->FormCount(), 0);
    }
}

TEST_F(DialogsTest, AnsweringFunctionStandsInForTheUser) {
    // No steps are queued here, so nothing would press a key in a real dialog; Execute has to take
    // its result, name and filter index from this function.
    SetSaveDialogAnswer([](TSaveDialog& d) {
        d.SetFileName(u"/tmp/elegido.csv");
        d.SetFilterIndex(2);
        return true;
    });
    TSaveDialog* d = MakeDialog();
    EXPECT_TRUE(d->Execute());
    EXPECT_EQ(d->FileName(), u"/tmp/elegido.csv");
    EXPECT_EQ(d->FilterIndex(), 2);
    EXPECT_EQ(Screen->FormCount(), 0);
    d->Free();
}

TEST_F(DialogsTest, MessageDialogShowsItsPictureAndWrapsLongText) {
    // Removes the fixture's hook so that MessageDlg builds a real dialog, which the queued step
    // then answers.
    SetMessageBoxAnswer(nullptr);
    HBITMAP shot = nullptr;
    steps.push_back([&] {
        TCustomForm* box = Screen->ActiveForm();
        // Paints the window and its children at once, so the capture does not depend on paint
        // messages still waiting.
        RedrawWindow(box->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        shot = CaptureWindow(box->Handle());
        InjectKeyStroke(VK_ESCAPE);
    });
    String text = u"El fichero de la declaración no se ha podido guardar porque la carpeta de destino está llena "
                  u"o protegida contra escritura. Elija otra carpeta y vuelva a intentarlo. Si el problema continúa, "
                  u"compruebe los permisos de la carpeta y el espacio libre del disco antes de repetir la operación. "
                  u"Los datos introducidos siguen en la ventana principal y no se pierden al cerrar este aviso; puede "
                  u"exportarlos también a otro formato desde el menú de la tabla de declarados.";
    EXPECT_EQ(MessageDlg(text, mtWarning, mbOKCancel, 0), mrCancel);
    // Stops here if the step never ran, since the calls below need a bitmap.
    ASSERT_NE(shot, nullptr);
    BITMAP info;
    GetObject(shot, sizeof(info), &info);
    // On a screen 1920 pixels wide the limit is 1060.
    EXPECT_LE(info.bmWidth, Screen->Width() / 2 + 100);  // wrapped at half the screen
    EXPECT_GT(info.bmHeight, 130);                       // onto lines that outgrow the picture
    EXPECT_TRUE(MatchesReference(shot, "platform/ui/references/message-dialog-warning.png"));
    DeleteObject(shot);
    for (TMsgDlgType kind : {mtError, mtInformation, mtConfirmation}) {
        // Queued before MessageDlg, which does not return until this step has pressed Return on
        // the only button.
        steps.push_back([&] {
            TCustomForm* box = Screen->ActiveForm();
            RedrawWindow(box->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
            shot = CaptureWindow(box->Handle());
            InjectKeyStroke(VK_RETURN);
        });
        EXPECT_EQ(MessageDlg(u"Hecho.", kind, TMsgDlgButtons{mbOK}, 0), mrOk);
        std::string name = kind == mtError ? "error" : kind == mtInformation ? "information" : "confirmation";
        EXPECT_TRUE(MatchesReference(shot, "platform/ui/references/message-dialog-" + name + ".png"));
        DeleteObject(shot);
    }
}

}  // namespace
