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
// each order a program may take: the shut-down step early, late, twice or never, the form or
// the application freed first. Each child must exit cleanly: a read of freed memory in a
// table the platform keeps fails it under the sanitizers.
TEST(cxEditorsStartUp, EveryOrderOfEndingTheProgramIsClean) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Order {
        const char* name;
        bool freeForm, freeApplication, shutDown, shutDownTwice;
    };
    const Order orders[] = {
        {"nothing freed, no shut-down", false, false, false, false},
        {"form freed, no shut-down", true, false, false, false},
        {"application freed, no shut-down", false, true, false, false},
        {"shut down with the form alive", false, false, true, false},
        {"form freed, then shut down", true, false, true, false},
        {"application freed, then shut down", false, true, true, false},
        {"shut down twice", false, false, true, true},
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
                if (order.freeForm) form->Free();
                if (order.freeApplication) {
                    delete Application;
                    Application = nullptr;
                }
                if (order.shutDown) cxEditorsShutDown();
                if (order.shutDownTwice) cxEditorsShutDown();
                std::exit(0);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

}  // namespace
