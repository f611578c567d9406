// A program that starts the editor units and ends without stopping them: the units stop at
// exit all the same, in the reverse of their start, before what they stand on is destroyed.

#include "controls/editors/cxEditorsStartUp.h"
#include "controls/editors/cxTextEdit.h"
#include "platform/ui/Forms.h"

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

}  // namespace
