// The grid's clipboard commands with another program on a private X server: text that
// program copies (lines ended by LF alone, as X programs end them) pastes one line a row,
// and what the grid copies reaches that program with LF line ends.
#include "tests/grid/DBGridEhImpExpTestSupport.h"

#include "platform/display/Display.h"
#include "tests/platform/display/OtherClientClipboard.h"
#include "tests/platform/display/XvfbServer.h"
#include "tests/support/AwaitMessage.h"

namespace {

// Each test has its own X server and its own link to it. The application gets only a raw pointer
// to the link, so TearDown detaches it there before destroying it. TearDown also runs after a
// skip, and returns at once when the server is not ready because the base fixture was then never
// set up.
class XClipboardTest : public ImpExpGridFixture {
protected:
    void SetUp() override {
        if (!server.Ready()) GTEST_SKIP() << "Xvfb is not available";
        ImpExpGridFixture::SetUp();
        display = OpenDisplay(server.Name());
        ASSERT_NE(display, nullptr);
        Application->SetDisplay(display.get());
    }
    void TearDown() override {
        if (!server.Ready()) return;
        Application->SetDisplay(nullptr);
        display.reset();
        ImpExpGridFixture::TearDown();
    }
    ::testing::AssertionResult PumpUntil(std::string What, const std::function<bool()>& Done) {
        // An X clipboard owner hands its data over when asked, so this program has to keep
        // handling messages while the other client reads. Merely waiting would leave the request
        // unanswered.
        return qv::test::AwaitCondition(std::move(What), Done, [] {
            Application->ProcessMessages();
            qv::test::AwaitNextMessage();
        });
    }

    XvfbServer server;
    std::unique_ptr<TDisplayLink> display;
};

TEST_F(XClipboardTest, TextAnotherProgramCopiedPastesOneLineARow) {
    const struct {
        const char* name;
        const char* copied;
    } cases[] = {
        {"LF", "x\t7.5\ny\t8.5"},
        {"LF at the end", "x\t7.5\ny\t8.5\n"},
        {"CR LF", "x\t7.5\r\ny\t8.5"},
    };
    Open(3);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before pasted over rows 1 and 2, so all three are written afresh.
        for (Integer n = 1; n <= 3; ++n) {
            GoTo(n);
            table->Edit();
            table->FieldByName(u"NAME")->SetAsString(u"row" + IntToStr(n));
            table->FieldByName(u"AMOUNT")->SetAsFloat(n * 1.5);
            table->Post();
        }
        SelectRect(1, 1, 2, 2);
        // Has to outlive the paste, since X leaves the copied data with the program that owns the
        // clipboard.
        OtherClientCopy other(server.Name(), c.copied);
        ASSERT_TRUE(other.Owns());
        PasteGridFromClipboard(grid, false);
        EXPECT_EQ(Cell(1, u"NAME"), u"x");
        EXPECT_EQ(Cell(1, u"AMOUNT"), u"7.5");
        EXPECT_EQ(Cell(2, u"NAME"), u"y");
        EXPECT_EQ(Cell(2, u"AMOUNT"), u"8.5");
        EXPECT_EQ(Cell(3, u"NAME"), u"row3") << "a row beyond the copied lines stays";
    }
}

TEST_F(XClipboardTest, WhatTheGridCopiesReachesAnotherProgramWithLfLineEnds) {
    Open(2);
    SelectRect(1, 1, 2, 2);
    CopyGridSelectionToClipboard(grid, false);
    OtherClientPaste other(server.Name());
    ASSERT_TRUE(PumpUntil("the other client to read the grid's copy", [&] { return other.Done(); }));
    // The field names form the first line, and no line end follows the last row.
    EXPECT_EQ(other.Text(), "NAME\tAMOUNT\nrow1\t1.5\nrow2\t3");
}

}  // namespace
