#pragma once
// Masked editors on a form for the tests, driven with real key strokes and mouse clicks under
// the es-ES locale (date "/", time ":", decimal ","), with beeps counted; and the row of a
// table of typing cases: a kind, a mask, the keys, and the text, validity and beeps expected.
//
// Keys are written as a string: every character is typed as it is, and a name in braces is a
// key or an action: {Home} {End} {Left} {Right} {Back} {Delete} {Shift+Left} {Shift+Right}
// {Shift+Home} {Shift+End} {Shift+Delete} {Ctrl+Left} {Ctrl+Right} {Click:N} (a left click on
// the left edge of character N of the inner edit) and {{} for a brace typed.

#include "controls/editors/cxMaskEdit.h"
#include "platform/win/Edit.h"
#include "tests/controls/editors/TextEditTestSupport.h"
#include "tests/support/ScopedFormatSettings.h"

#include <gtest/gtest.h>

#include <string>

struct TMaskEditRow {
    const char* name;
    TcxEditMaskKind kind;
    const char16_t* mask;
    const char16_t* keys;
    const char16_t* text;
    bool valid;
    Integer beeps;
    bool ignoreMaskBlank = false;
    bool caseInsensitive = true;
};

inline std::ostream& operator<<(std::ostream& AStream, const TMaskEditRow& ARow) { return AStream << ARow.name; }

class TMaskEditFormTest : public TTextEditFormTest {
protected:
    // A masked editor on the form with a mask of AKind, refused input beeping.
    TcxMaskEdit* AddMaskEdit(TcxEditMaskKind AKind, const String& AMask, Integer ATop = 10) {
        auto* edit = AddEdit<TcxMaskEdit>(ATop);
        TcxMaskEditProperties* properties = edit->Properties();
        properties->BeginUpdate();
        properties->SetBeepOnError(true);
        properties->SetMaskKind(AKind);
        properties->SetEditMask(AMask);
        properties->EndUpdate();
        return edit;
    }

    // The inner edit's client point at the left edge of character AIndex.
    static TPoint CharPoint(TcxCustomTextEdit* AEdit, Integer AIndex) {
        TcxCustomInnerTextEdit* inner = AEdit->InnerEditControl();
        const LRESULT position = SendMessage(inner->Handle(), EM_POSFROMCHAR, WPARAM(AIndex), 0);
        return TPoint{Integer(SHORT(LOWORD(position))) + 1, inner->ClientHeight() / 2};
    }
    void ClickAt(TcxCustomTextEdit* AEdit, Integer AIndex) {
        TcxCustomInnerTextEdit* inner = AEdit->InnerEditControl();
        const TPoint p = CharPoint(AEdit, AIndex);
        Press(inner, p);
        Release(inner, p);
    }

    // Plays AKeys (see the header comment) into the focused editor AEdit.
    void Keys(TcxCustomTextEdit* AEdit, const String& AKeys) {
        std::size_t i = 0;
        while (i < AKeys.size()) {
            const Char c = AKeys[i];
            if (c != u'{') {
                Type(String(1, c));
                ++i;
                continue;
            }
            const std::size_t close = AKeys.find(u'}', i + 2);
            ASSERT_NE(close, String::npos) << "an unclosed key name";
            const String name = AKeys.substr(i + 1, close - i - 1);
            i = close + 1;
            TShiftState shift;
            String key = name;
            if (key.rfind(u"Shift+", 0) == 0) {
                shift = TShiftState{ssShift};
                key = key.substr(6);
            } else if (key.rfind(u"Ctrl+", 0) == 0) {
                shift = TShiftState{ssCtrl};
                key = key.substr(5);
            }
            if (key == u"{") Type(u"{");
            else if (key == u"Home") Stroke(VK_HOME, shift);
            else if (key == u"End") Stroke(VK_END, shift);
            else if (key == u"Left") Stroke(VK_LEFT, shift);
            else if (key == u"Right") Stroke(VK_RIGHT, shift);
            else if (key == u"Back") Stroke(VK_BACK, shift);
            else if (key == u"Delete") Stroke(VK_DELETE, shift);
            else if (key.rfind(u"Click:", 0) == 0) ClickAt(AEdit, std::stoi(std::string(key.begin() + 6, key.end())));
            else ADD_FAILURE() << "an unknown key name";
        }
    }

    // Builds the row's editor, focuses it, plays the keys and checks the text, its validity
    // for the mode and the beeps.
    void RunRow(const TMaskEditRow& ARow) {
        SCOPED_TRACE(ARow.name);
        TcxMaskEdit* edit = AddMaskEdit(ARow.kind, ARow.mask);
        edit->Properties()->SetIgnoreMaskBlank(ARow.ignoreMaskBlank);
        edit->Properties()->SetCaseInsensitive(ARow.caseInsensitive);
        ShowForm();
        Focus(edit);
        TextEditTesting::beeps = 0;
        Keys(edit, ARow.keys);
        EXPECT_EQ(edit->Text(), String(ARow.text));
        ASSERT_NE(edit->Mode(), nullptr);
        EXPECT_EQ(edit->Mode()->IsFullValidText(edit->Text()), ARow.valid);
        EXPECT_EQ(TextEditTesting::beeps, ARow.beeps);
        lastEdit = edit;
    }

    TScopedFormatSettings locale{u"es-ES"};
    TcxMaskEdit* lastEdit = nullptr;
};
