// Text the keyboard makes beyond the virtual keys, typed on a real X server: characters of
// keys of their own and compose sequences reach a focused edit through the input-method
// messages, also when the input method the environment names is not running.

#include "platform/display/Display.h"
#include "platform/display/X11Link.h"
#include "platform/ui/StdCtrls.h"
#include "platform/win/Imm.h"
#include "tests/platform/display/FormOnX.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Key symbols (the X protocol's numbers).
constexpr unsigned long KsApostrophe = 0x27, KsNTilde = 0xF1, KsMultiKey = 0xFF20;

class ImeOnX : public FormOnX {
protected:
    void SetUp() override {
        FormOnX::SetUp();
        if (!display) return;
        edit = new TEdit(form);
        edit->SetBounds(10, 10, 200, 24);
        edit->SetParent(form);
        ASSERT_TRUE(RunUntil([&] { return DisplayWindowOf(display.get(), form->Handle()) != 0; }));
        ASSERT_TRUE(X11Link::SendClick(probe, 40 + 20, 40 + 20));
        ASSERT_TRUE(RunUntil([&] { return edit->Focused(); }, "the click to focus the edit"));
    }
    void TearDown() override {
        const bool shown = display != nullptr;
        FormOnX::TearDown();
        if (shown) ResetWindowSystem();
    }
    void Type(const std::vector<unsigned long>& keys) {
        for (unsigned long k : keys) ASSERT_TRUE(X11Link::SendKey(probe, k, false)) << "key symbol " << k;
    }
    TEdit* edit = nullptr;
};

struct TTyped {
    const char* name;
    std::vector<unsigned long> keys;
    String text;
};

TEST_F(ImeOnX, CharactersBeyondTheVirtualKeysReachTheFocusedEdit) {
    EXPECT_TRUE(ImmIsIME(nullptr));  // the locale's own input method serves on a bare server
    // Opening it left the process's character type (which the masks' letter tests follow) alone.
    EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C");
    const std::vector<TTyped> cases{
        {"a key of its own character", {'a', KsNTilde, 'b'}, u"a\u00F1b"},
        {"a compose sequence", {'a', KsMultiKey, 'e', KsApostrophe, 'b'}, u"a\u00E9b"},
        {"two compose sequences in a row", {KsMultiKey, 'e', KsApostrophe, KsMultiKey, 'a', KsApostrophe},
         u"\u00E9\u00E1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        edit->SetText(u"");
        Type(c.keys);
        EXPECT_TRUE(RunUntil([&] { return edit->Text() == c.text; }, "the typed text to reach the edit"))
            << StringToUtf8(edit->Text());
    }
}

// The environment names an input method that is not running: the locale's own takes over.
class ImeOnXWithAbsentServer : public ImeOnX {
protected:
    void SetUp() override {
        const char* before = std::getenv("XMODIFIERS");
        if (before) saved_ = before;
        hadModifiers_ = before != nullptr;
        setenv("XMODIFIERS", "@im=nobody-runs-this", 1);
        ImeOnX::SetUp();
    }
    void TearDown() override {
        ImeOnX::TearDown();
        if (hadModifiers_)
            setenv("XMODIFIERS", saved_.c_str(), 1);
        else
            unsetenv("XMODIFIERS");
    }
    std::string saved_;
    bool hadModifiers_ = false;
};

TEST_F(ImeOnXWithAbsentServer, KeysAndComposedTextStillArrive) {
    Type({'x', KsMultiKey, 'e', KsApostrophe, KsNTilde});
    EXPECT_TRUE(RunUntil([&] { return edit->Text() == u"x\u00E9\u00F1"; }, "the typed text to reach the edit"))
        << StringToUtf8(edit->Text());
}

}  // namespace
