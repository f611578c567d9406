// A program that starts the editor units and ends without stopping them: the units stop at
// exit all the same, in the reverse of their start, before what they stand on is destroyed.

#include "controls/editors/cxEditorsStartUp.h"
#include "controls/editors/cxTextEdit.h"
#include "platform/ui/Forms.h"
#include "platform/win/Timers.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Runs in a child process of its own: its exit runs the static destructors, and a use after
// free in them fails the child under the sanitizers.
TEST(cxEditorsStartUp, AProgramThatNeverShutsTheUnitsDownStillEndsCleanly) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            cxEditorsStartUp();
            auto* form = new TForm(nullptr);
            auto* edit = new TcxTextEdit(form);
            edit->SetParent(form);
            edit->SetText(u"left open");
            form->Show();
            Application->ProcessMessages();
            form->Free();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// A form owned by the application, with an editor that has run a timer, ends the program in
// each order a program may take: the shut-down step before or after the form or the
// application is freed, twice or never. Each child must exit cleanly: a read of freed memory
// (a style the editor listens to, a table the platform keeps) fails it under the sanitizers.
TEST(cxEditorsStartUp, EveryOrderOfEndingTheProgramIsClean) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The steps in order: S shuts the units down, F frees the form, A frees the application.
    const struct {
        const char* name;
        const char* steps;
    } orders[] = {
        {"nothing freed, no shut-down", ""},
        {"form freed, no shut-down", "F"},
        {"application freed, no shut-down", "A"},
        {"shut down with the form alive", "S"},
        {"form freed, then shut down", "FS"},
        {"application freed, then shut down", "AS"},
        {"shut down twice", "SS"},
        {"shut down, then the form freed", "SF"},
        {"shut down, then the application freed", "SA"},
        {"shut down, the form freed, shut down again", "SFS"},
    };
    for (const auto& order : orders) {
        SCOPED_TRACE(order.name);
        EXPECT_EXIT(
            {
                cxEditorsStartUp();
                TForm* form = nullptr;
                Application->CreateForm(form);
                auto* edit = new TcxTextEdit(form);
                edit->SetParent(form);
                edit->SetText(u"left open");
                form->Show();
                edit->SetFocus();
                // The caret blinks and the hint waits on timers of the platform's table.
                SetTimer(edit->Handle(), 1, 100, nullptr);
                SetTimer(nullptr, 0, 100, nullptr);
                Application->ProcessMessages();
                for (const char* step = order.steps; *step; ++step) {
                    if (*step == 'S') cxEditorsShutDown();
                    if (*step == 'F') form->Free();
                    if (*step == 'A') {
                        delete Application;
                        Application = nullptr;
                    }
                }
                std::exit(0);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

}  // namespace
