#pragma once
// Text editors on a form for the tests: typing with real key strokes, the clipboard, beeps
// counted, change and click events logged in order, and a list editor of the tests' own that
// takes its editing style from its properties and steps through its items with keys and the
// wheel, as the combo box will.

#include "controls/editors/cxTextEdit.h"
#include "platform/ui/Clipbrd.h"
#include "tests/controls/lookandfeel/ControlsTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

class TListEditProperties : public TcxTextEditProperties {
    QV_CLASS(TListEditProperties, TcxTextEditProperties)
    explicit TListEditProperties(TPersistent* AOwner) : TcxTextEditProperties(AOwner) {}
    TcxEditEditingStyle ResolveEditingStyle() override {
        return HideCursor() ? esNoEdit : style;
    }
    void SetStyle(TcxEditEditingStyle AStyle) {
        style = AStyle;
        Changed();
    }
    TcxEditEditingStyle style = esEdit;
};

// Accepts only digits, as a numeric field of a data source would.
class TDigitsOnlyProvider : public TcxCustomEditDefaultValuesProvider {
    QV_CLASS(TDigitsOnlyProvider, TcxCustomEditDefaultValuesProvider)
    explicit TDigitsOnlyProvider(TPersistent* AOwner) : TcxCustomEditDefaultValuesProvider(AOwner) {}
    bool IsValidChar(Char AChar) override { return AChar >= u'0' && AChar <= u'9'; }
};

class TDigitsOnlyBinding : public TcxEditDataBinding {
    QV_CLASS(TDigitsOnlyBinding, TcxEditDataBinding)
    explicit TDigitsOnlyBinding(TcxCustomEdit* AEdit) : TcxEditDataBinding(AEdit) {}
    TClass GetDefaultValuesProviderClass() override { return TDigitsOnlyProvider::StaticClass(); }
};

// A text editor whose style and navigation a test chooses; the combo box publishes the same
// list members.
class TListEdit : public TcxCustomTextEdit {
    QV_CLASS(TListEdit, TcxCustomTextEdit)
    explicit TListEdit(TComponent* AOwner) : TcxCustomTextEdit(AOwner) { InitializeEdit(); }

    TClass GetPropertiesClass() override { return TListEditProperties::StaticClass(); }
    TListEditProperties* ListProperties() const { return static_cast<TListEditProperties*>(Properties()); }
    using TcxCustomTextEdit::ItemIndex;
    using TcxCustomTextEdit::SetItemIndex;
    using TcxCustomTextEdit::ItemObject;
    using TcxCustomTextEdit::SetItemObject;

    bool navigates = true;

protected:
    bool CanNavigateLookupItems(bool) override { return navigates; }
};

// A text editor bound to a source that takes digits only.
class TDigitsEdit : public TcxTextEdit {
    QV_CLASS(TDigitsEdit, TcxTextEdit)
    explicit TDigitsEdit(TComponent* AOwner) : TcxTextEdit(AOwner) { InitializeEdit(); }

protected:
    TClass GetDataBindingClass() override { return TDigitsOnlyBinding::StaticClass(); }
};

namespace TextEditTesting {
inline Integer beeps = 0;
inline void CountBeep(UINT) { ++beeps; }
}  // namespace TextEditTesting

class TTextEditFormTest : public TControlsFormTest {
protected:
    void SetUp() override {
        TControlsFormTest::SetUp();
        TextEditTesting::beeps = 0;
        previousBeep = SetBeepHandler(TextEditTesting::CountBeep);
        Application->SetOnException([this](TObject*, const std::exception& E) {
            const auto* error = dynamic_cast<const Exception*>(&E);
            reported.push_back(error ? error->Message() : String(u"?"));
        });
    }
    void TearDown() override {
        Application->SetOnException(nullptr);
        SetBeepHandler(previousBeep);
        TControlsFormTest::TearDown();
    }

    template <typename T = TcxTextEdit>
    T* AddEdit(Integer ATop, Integer AMaxLength = 0) {
        auto* edit = new T(form);
        edit->SetBounds(10, ATop, 200, 21);
        edit->SetParent(form);
        if (AMaxLength > 0) edit->ActiveProperties()->SetMaxLength(AMaxLength);
        return edit;
    }
    // Logs OnChange, OnEditValueChanged and OnClick of the editor, in order.
    void Watch(TcxCustomTextEdit* AEdit, const std::string& APrefix = std::string()) {
        AEdit->Properties()->SetOnChange([this, APrefix](TObject*) { events.push_back(APrefix + "change"); });
        AEdit->Properties()->SetOnEditValueChanged([this, APrefix](TObject*) { events.push_back(APrefix + "value"); });
        AEdit->SetOnClick([this, APrefix](TObject*) { events.push_back(APrefix + "click"); });
    }
    std::vector<std::string> TakeEvents() {
        std::vector<std::string> result;
        result.swap(events);
        return result;
    }
    Integer Count(const std::string& AEvent) const {
        return Integer(std::count(events.begin(), events.end(), AEvent));
    }
    void Focus(TcxCustomTextEdit* AEdit) {
        AEdit->SetFocus();
        Pump();
    }
    void Stroke(WORD AKey, TShiftState AShift = {}) {
        if (AShift.Contains(ssShift)) InjectKey(VK_SHIFT, true);
        if (AShift.Contains(ssCtrl)) InjectKey(VK_CONTROL, true);
        InjectKeyStroke(AKey);
        if (AShift.Contains(ssCtrl)) InjectKey(VK_CONTROL, false);
        if (AShift.Contains(ssShift)) InjectKey(VK_SHIFT, false);
        Pump();
    }
    // Types each character as the keyboard gives it: letters, digits and the blank with key
    // strokes (capitals with Shift), anything else as the character message a keyboard layout
    // would send.
    void Type(const String& AText) {
        for (Char c : AText) {
            if (c >= u'a' && c <= u'z')
                Stroke(WORD(c - u'a' + u'A'));
            else if (c >= u'A' && c <= u'Z')
                Stroke(WORD(c), {ssShift});
            else if ((c >= u'0' && c <= u'9') || c == u' ')
                Stroke(WORD(c));
            else {
                PostMessage(GetFocus(), WM_CHAR, WPARAM(c), 1);
                Pump();
            }
        }
    }
    static void PutClipboard(const String& AText) { Clipboard()->SetAsText(AText); }
    static String ClipboardText() { return Clipboard()->AsText(); }

    std::vector<std::string> events;
    std::vector<String> reported;
    TBeepHandler previousBeep = nullptr;
};
