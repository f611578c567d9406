// Text an input method composed, delivered through the window system's composition messages
// to the focused text editor: it is typed into the inner edit as keys would be, subject to the
// editor's read-only state and the characters its source accepts, and the editor's ImeMode
// decides the input method's state while the inner edit has the focus.

#include "controls/editors/cxTextEdit.h"
#include "platform/win/Imm.h"
#include "tests/controls/editors/TextEditTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

class cxTextEditImeTest : public TTextEditFormTest {};

TEST_F(cxTextEditImeTest, ComposedTextReachesTheInnerEditAsTyping) {
    struct TCase {
        const char* name;
        std::function<TcxTextEdit*()> make;
        String composed;
        String text;
        std::vector<std::string> events;
    };
    const std::vector<TCase> cases{
        {"a plain editor", [&] { return AddEdit(10); }, u"\u00F1\u00E9", u"ab\u00F1\u00E9", {"change", "change"}},
        {"a read-only editor",
         [&] {
             auto* e = AddEdit(10);
             e->Properties()->SetReadOnly(true);
             return e;
         },
         u"\u00F1", u"ab", {}},
        {"an editor whose source takes digits", [&] { return AddEdit<TDigitsEdit>(10); }, u"1\u00E92", u"ab12",
         {"change", "change"}},
    };
    ShowForm();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TcxTextEdit* edit = c.make();
        edit->SetText(u"ab");
        Focus(edit);
        edit->SetSelStart(2);
        Watch(edit);
        InjectImeResult(c.composed);
        Pump();
        EXPECT_EQ(edit->Text(), c.text);
        EXPECT_EQ(TakeEvents(), c.events);
        edit->Free();
        Pump();
    }
}

TEST_F(cxTextEditImeTest, ImeModeSetsTheInputMethodOfTheFocusedInnerEdit) {
    auto* edit = AddEdit(10);
    auto* other = AddEdit(40);
    ShowForm();
    struct TCase {
        TImeMode mode;
        bool hasContext;
        bool open;
    };
    const std::vector<TCase> cases{
        {imDisable, false, false},
        {imClose, true, false},
        {imOpen, true, true},
        {imHira, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        Focus(other);
        edit->Properties()->SetImeMode(c.mode);
        Focus(edit);
        HIMC himc = ImmGetContext(GetFocus());
        EXPECT_EQ(himc != nullptr, c.hasContext);
        EXPECT_EQ(ImmGetOpenStatus(himc) != FALSE, c.open);
        // A disabled input method types the composed text all the same, as plain characters.
        edit->SetText(u"");
        InjectImeResult(u"\u00E9");
        Pump();
        EXPECT_EQ(edit->Text(), u"\u00E9");
    }
    // Leaving the editor gives the other controls the thread's input method back.
    edit->Properties()->SetImeMode(imDisable);
    Focus(edit);
    Focus(other);
    EXPECT_NE(ImmGetContext(GetFocus()), nullptr);
}

}  // namespace
