// What the user sees is what the editor holds: each editor kind on a form, changed by the user
// and then acted on in each way a user changes or abandons a value (keys, the wheel, paste, cut,
// undo, Esc, Enter, Tab, a click elsewhere, another window activated, a property changed while
// editing). After the action, and again once the focus has left, the text the platform shows
// in the editor's window reads as the editor's value: the one it reports and the one it stores.

#include "controls/editors/cxButtonEdit.h"
#include "controls/editors/cxCurrencyEdit.h"
#include "controls/editors/cxDropDownEdit.h"
#include "controls/editors/cxMaskEdit.h"
#include "controls/editors/cxSpinEdit.h"
#include "tests/controls/editors/TextEditTestSupport.h"
#include "tests/support/ScopedFormatSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>

namespace {

// A number as an es-ES user reads it on the screen: "." groups thousands, "," marks the
// decimals, brackets or a minus sign make it negative. Nothing else is a number.
std::optional<double> NumberAsRead(const String& AText) {
    std::string digits;
    bool negative = false;
    for (Char c : AText) {
        if (c == u'.' || c == u' ') continue;
        if (c == u'(' || c == u')' || c == u'-') {
            negative = true;
            continue;
        }
        if (c == u',') {
            digits += '.';
            continue;
        }
        if (c < u'0' || c > u'9') return std::nullopt;
        digits += char(c);
    }
    if (digits.empty() || digits == ".") return std::nullopt;
    const double value = std::stod(digits);
    return negative ? -value : value;
}

std::string Utf8(const String& AText) { return StringToUtf8(AText); }

// An editor kind: how it is made, what the user types into it, and whether a text on the
// screen reads as its value.
struct TKind {
    const char* name;
    std::function<TcxCustomEdit*(TForm*)> make;
    String typed;  // keys typed to change it, as characters
    // Empty when the text reads as the value; else what differs.
    std::function<std::string(const String& AShown, TcxCustomEdit* AEdit)> disagreement;
};

template <typename T>
T* Placed(TForm* AForm) {
    auto* edit = new T(AForm);
    edit->SetBounds(10, 10, 200, 21);
    edit->SetParent(AForm);
    return edit;
}

// While the editor has the focus its value is the one it is editing; once the focus has left,
// the one it stored.
std::string TextDisagreement(const String& AShown, TcxCustomEdit* AEdit) {
    const String value = VarToStr(AEdit->Focused() ? AEdit->EditingValue() : AEdit->EditValue());
    if (value == AShown) return {};
    return "the screen shows \"" + Utf8(AShown) + "\", the value is \"" + Utf8(value) + "\"";
}

// An editor emptied while it has the focus shows no number to compare; it takes one on leaving.
std::string NumberDisagreement(const String& AShown, double AValue) {
    if (AShown.empty()) return {};
    const std::optional<double> shown = NumberAsRead(AShown);
    if (shown && std::fabs(*shown - AValue) < 0.005) return {};
    return "the screen shows \"" + Utf8(AShown) + "\", the value is " + std::to_string(AValue);
}

const TKind kinds[] = {
    {"text", [](TForm* f) -> TcxCustomEdit* {
         auto* e = Placed<TcxTextEdit>(f);
         e->SetText(u"alfa");
         return e;
     },
     u"xy", TextDisagreement},
    {"masked", [](TForm* f) -> TcxCustomEdit* {
         auto* e = Placed<TcxMaskEdit>(f);
         e->Properties()->SetMaskKind(emkRegExprEx);
         e->Properties()->SetEditMask(u"\\d{1,6}");
         e->SetText(u"4711");
         return e;
     },
     u"12", TextDisagreement},
    {"button", [](TForm* f) -> TcxCustomEdit* {
         auto* e = Placed<TcxButtonEdit>(f);
         e->SetText(u"C:\\datos");
         return e;
     },
     u"xy", TextDisagreement},
    {"combo", [](TForm* f) -> TcxCustomEdit* {
         auto* e = Placed<TcxComboBox>(f);
         for (const Char* item : {u"uno", u"dos", u"tres"}) e->Properties()->Items()->Add(item);
         e->SetText(u"dos");
         return e;
     },
     u"xy", TextDisagreement},
    {"spin", [](TForm* f) -> TcxCustomEdit* {
         auto* e = Placed<TcxSpinEdit>(f);
         e->Properties()->SetMinValue(1);
         e->Properties()->SetMaxValue(12);
         e->Properties()->Alignment()->SetHorz(taRightJustify);
         e->SetValue(12);
         return e;
     },
     u"3",
     [](const String& AShown, TcxCustomEdit* AEdit) {
         auto* spin = static_cast<TcxSpinEdit*>(AEdit);
         const std::string value = NumberDisagreement(AShown, spin->Value().AsDouble());
         if (!value.empty() || spin->Focused()) return value;
         return NumberDisagreement(AShown, spin->EditValue().AsDouble());
     }},
    {"currency", [](TForm* f) -> TcxCustomEdit* {
         auto* e = Placed<TcxCurrencyEdit>(f);
         e->Properties()->SetDisplayFormat(u",0.##;(,0.##)");
         e->Properties()->SetNullable(false);
         e->SetValue(3005.06);
         return e;
     },
     u"7",
     [](const String& AShown, TcxCustomEdit* AEdit) {
         auto* currency = static_cast<TcxCurrencyEdit*>(AEdit);
         const std::string value = NumberDisagreement(AShown, currency->Value());
         if (!value.empty() || currency->Focused()) return value;
         return NumberDisagreement(AShown, currency->EditValue().AsDouble());
     }},
};

// What the user does once the editor has the focus and the typed keys in it.
enum class TAction {
    Esc, Enter, Tab, ClickElsewhere, Deactivated, Paste, Cut, Undo, Wheel, Up, Down, PropertyChanged,
    EnterThenEsc, StepThenEsc, WheelThenEsc, ReadOnlyWhileEditing,
};

struct TActionRow {
    const char* name;
    TAction action;
    bool typesFirst = true;  // the user types into the editor before the action
};

const TActionRow actions[] = {
    {"Esc", TAction::Esc},
    {"Enter", TAction::Enter},
    {"Tab", TAction::Tab},
    {"ClickElsewhere", TAction::ClickElsewhere},
    {"AnotherWindowActivated", TAction::Deactivated},
    {"Paste", TAction::Paste},
    {"Cut", TAction::Cut},
    {"CtrlZ", TAction::Undo},
    {"Wheel", TAction::Wheel},
    {"Up", TAction::Up},
    {"Down", TAction::Down},
    {"PropertyChangedWhileEditing", TAction::PropertyChanged},
    {"EnterThenEsc", TAction::EnterThenEsc},
    {"StepThenEsc", TAction::StepThenEsc},
    {"StepOnlyThenEsc", TAction::StepThenEsc, false},
    {"WheelOnlyThenEsc", TAction::WheelThenEsc, false},
    {"MadeReadOnlyWhileEditing", TAction::ReadOnlyWhileEditing},
};

struct TRow {
    const TKind* kind;
    const TActionRow* action;
};

std::ostream& operator<<(std::ostream& AStream, const TRow& ARow) {
    return AStream << ARow.kind->name << " " << ARow.action->name;
}

std::vector<TRow> Rows() {
    std::vector<TRow> rows;
    for (const TKind& k : kinds)
        for (const TActionRow& a : actions) rows.push_back({&k, &a});
    return rows;
}

class cxEditShownValueTest : public TTextEditFormTest, public ::testing::WithParamInterface<TRow> {
protected:
    // The text of the window under the editor's text, as the platform shows it.
    static String ShownText(TcxCustomEdit* AEdit) {
        const HWND shown = WindowFromPoint(AEdit->ClientToScreen(TPoint{12, AEdit->Height() / 2}));
        Char buffer[128] = {};
        const int length = GetWindowText(shown, buffer, 128);
        return String(buffer, std::size_t(std::max(length, 0)));
    }
    void ClickOn(TControl* AControl) {
        const TPoint p{12, AControl->Height() / 2};
        MoveTo(AControl, p);
        Press(AControl, p);
        Release(AControl, p);
    }
    void Act(TAction AAction, TcxCustomEdit* AEdit) {
        switch (AAction) {
            case TAction::Esc: Stroke(VK_ESCAPE); break;
            case TAction::Enter: Stroke(VK_RETURN); break;
            case TAction::Tab: Stroke(VK_TAB); break;
            case TAction::ClickElsewhere: ClickOn(other); break;
            case TAction::Deactivated: {
                auto* window = new TForm(nullptr);
                window->SetBounds(500, 400, 200, 100);
                window->Show();
                SetActiveWindow(window->Handle());
                Pump();
                window->Free();
                Pump();
                break;
            }
            case TAction::Paste:
                PutClipboard(u"9");
                Stroke('V', {ssCtrl});
                break;
            case TAction::Cut:
                Stroke(VK_HOME, {ssShift});
                Stroke('X', {ssCtrl});
                break;
            case TAction::Undo: Stroke('Z', {ssCtrl}); break;
            case TAction::Wheel:
                InjectMouseWheel(-WHEEL_DELTA, AEdit->ClientToScreen(TPoint{12, AEdit->Height() / 2}));
                Pump();
                break;
            case TAction::Up: Stroke(VK_UP); break;
            case TAction::Down: Stroke(VK_DOWN); break;
            case TAction::PropertyChanged:
                AEdit->ActiveProperties()->Alignment()->SetHorz(taCenter);
                Pump();
                break;
            case TAction::EnterThenEsc:
                Stroke(VK_RETURN);
                Type(GetParam().kind->typed);
                Stroke(VK_ESCAPE);
                break;
            case TAction::StepThenEsc:
                Stroke(VK_DOWN);
                Stroke(VK_ESCAPE);
                break;
            case TAction::WheelThenEsc:
                InjectMouseWheel(-WHEEL_DELTA, AEdit->ClientToScreen(TPoint{12, AEdit->Height() / 2}));
                Pump();
                Stroke(VK_ESCAPE);
                break;
            case TAction::ReadOnlyWhileEditing:
                AEdit->ActiveProperties()->SetReadOnly(true);
                Pump();
                break;
        }
    }
    void ExpectAgree(TcxCustomEdit* AEdit, const char* AWhen) {
        const std::string disagreement = GetParam().kind->disagreement(ShownText(AEdit), AEdit);
        EXPECT_TRUE(disagreement.empty()) << AWhen << ": " << disagreement;
    }

    TScopedFormatSettings locale{u"es-ES"};
    TcxTextEdit* other = nullptr;
};

TEST_P(cxEditShownValueTest, TheScreenShowsTheValueAfterTheActionAndAfterLeaving) {
    const TRow& row = GetParam();
    TcxCustomEdit* edit = row.kind->make(form);
    other = AddEdit(60);
    ShowForm();
    ClickOn(edit);
    ASSERT_TRUE(edit->Focused());
    if (row.action->typesFirst) {
        Stroke(VK_END);
        Type(row.kind->typed);
        ExpectAgree(edit, "typed");
    }
    Act(row.action->action, edit);
    ExpectAgree(edit, "after the action");
    if (edit->Focused()) ClickOn(other);
    ASSERT_FALSE(edit->Focused());
    ExpectAgree(edit, "once the focus left");
}

// An editor made read-only while the user edits it, with the text the user typed taken back by
// hand: the user's Ctrl+Z then changes nothing on the screen, as the user may change nothing in
// it.
class cxEditReadOnlyUndoTest : public cxEditShownValueTest {};

TEST_P(cxEditReadOnlyUndoTest, CtrlZLeavesTheScreenOfAnEditorMadeReadOnly) {
    const TRow& row = GetParam();
    TcxCustomEdit* edit = row.kind->make(form);
    other = AddEdit(60);
    ShowForm();
    ClickOn(edit);
    ASSERT_TRUE(edit->Focused());
    const String entry = ShownText(edit);
    Stroke(VK_HOME);
    Type(row.kind->typed);
    for (std::size_t i = 0; i < row.kind->typed.size(); ++i) Stroke(VK_BACK);
    ASSERT_EQ(ShownText(edit), entry);
    edit->ActiveProperties()->SetReadOnly(true);
    Pump();
    Stroke('Z', {ssCtrl});
    EXPECT_EQ(ShownText(edit), entry);
    ExpectAgree(edit, "after Ctrl+Z");
    ClickOn(other);
    ExpectAgree(edit, "once the focus left");
}

std::vector<TRow> KindRows() {
    static const TActionRow undo{"CtrlZ", TAction::Undo};
    std::vector<TRow> rows;
    for (const TKind& k : kinds) rows.push_back({&k, &undo});
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Kinds, cxEditReadOnlyUndoTest, ::testing::ValuesIn(KindRows()),
                         [](const auto& AInfo) { return std::string(AInfo.param.kind->name); });

INSTANTIATE_TEST_SUITE_P(KindsAndActions, cxEditShownValueTest, ::testing::ValuesIn(Rows()),
                         [](const auto& AInfo) {
                             return std::string(AInfo.param.kind->name) + "_" + AInfo.param.action->name;
                         });

}  // namespace
