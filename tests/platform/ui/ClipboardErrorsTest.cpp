// The clipboard object shares text with the clipboard of other programs: closing offers the
// text put on it there, opening takes the text offered there. Either may fail; the error
// reaches the caller, the clipboard is not left held, and the data put on it stays its own.
#include "platform/ui/Clipbrd.h"

#include "platform/win/Clipboard.h"
#include "platform/win/GlobalMemory.h"
#include "platform/win/Windows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

struct Refused {};

// The other programs' clipboard: it refuses to take or to give text while told to.
class RefusingBridge : public TClipboardBridge {
public:
    bool RefuseOffer = false;
    bool RefuseTake = false;
    String Offered;

    void OfferText(const String& text) override {
        if (RefuseOffer) throw Refused{};
        Offered = text;
    }
    bool TakeText(String&) override {
        if (RefuseTake) throw Refused{};
        return false;
    }
};

class ClipboardErrors : public ::testing::Test {
protected:
    void SetUp() override {
        ResetWindowSystem();
        SetClipboardBridge(&bridge);
    }
    void TearDown() override {
        SetClipboardBridge(nullptr);
        EXPECT_EQ(WindowCount(), 0u);  // no owner window left behind
        ResetWindowSystem();
    }
    // Nobody holds the clipboard: another opener gets it.
    static bool Free() {
        if (GetOpenClipboardWindow() || !OpenClipboard(nullptr)) return false;
        CloseClipboard();
        return true;
    }
    static HGLOBAL TextBlock(const String& text) {
        std::size_t size = (text.size() + 1) * sizeof(Char);
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
        std::memcpy(GlobalLock(block), text.c_str(), size);
        GlobalUnlock(block);
        return block;
    }
    RefusingBridge bridge;
};

TEST_F(ClipboardErrors, TextRefusedByTheOtherProgramsStaysOnTheClipboardAndItIsClosed) {
    struct Op {
        const char* name;
        std::function<void(TClipboard&)> run;
    };
    const Op ops[] = {
        {"SetAsText", [](TClipboard& cb) { cb.SetAsText(u"347"); }},
        {"SetAsHandle", [](TClipboard& cb) { cb.SetAsHandle(CF_UNICODETEXT, TextBlock(u"347")); }},
        {"Close after Open and SetAsText",
         [](TClipboard& cb) {
             cb.Open();
             cb.SetAsText(u"347");
             cb.Close();
         }},
    };
    for (const Op& op : ops) {
        SCOPED_TRACE(op.name);
        TClipboard cb;
        bridge.RefuseOffer = true;
        EXPECT_THROW(op.run(cb), Refused);
        EXPECT_TRUE(Free());
        bridge.RefuseOffer = false;
        EXPECT_EQ(cb.AsText(), u"347");  // the block handed over is the clipboard's, not freed
        cb.SetAsText(u"next");
        EXPECT_EQ(bridge.Offered, u"next");
        cb.Clear();
    }
}

// A clipboard object freed while it still holds the clipboard gives it up, though the offer
// of its text is refused then: there is nobody left to tell, and the program goes on.
TEST_F(ClipboardErrors, AClipboardFreedWhileOpenGivesItUpThoughTheOfferIsRefused) {
    {
        TClipboard cb;
        cb.Open();
        cb.Open();
        cb.SetAsText(u"347");
        bridge.RefuseOffer = true;
    }
    bridge.RefuseOffer = false;
    EXPECT_TRUE(Free());
}

TEST_F(ClipboardErrors, TextTheOtherProgramsCannotGiveFailsTheOpeningAndLeavesTheClipboardFree) {
    TClipboard cb;
    bridge.RefuseTake = true;
    EXPECT_THROW(cb.Open(), Refused);
    EXPECT_THROW(cb.AsText(), Refused);
    bridge.RefuseTake = false;
    EXPECT_TRUE(Free());
    cb.SetAsText(u"347");
    EXPECT_EQ(cb.AsText(), u"347");
}

}  // namespace
