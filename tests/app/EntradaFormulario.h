#pragma once
// A user's input on the application's forms, injected as the platform's keys and clicks:
// typing, clicking a control by name, emptying an editor, and which control has the focus.
// Only platform headers: the form tests include the data-access ones.

#include "platform/rtl/Types.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Forms.h"
#include "platform/win/Input.h"

#include <string>

struct EntradaFormulario {
    // The form's control that has the focus (an editor's inner edit counts as the editor).
    static String Focused() {
        TWinControl* c = FindControl(GetFocus());
        while (c && c->Parent() && !dynamic_cast<TCustomForm*>(c->Parent())) c = c->Parent();
        return c ? c->Name() : String();
    }
    // Letters, digits, space and "_-/." on the keyboard's keys.
    static void Type(const std::string& text) {
        for (char c : text) {
            const bool upper = (c >= 'A' && c <= 'Z') || c == '_';
            const WORD key = c == '_' || c == '-'      ? WORD(VK_OEM_MINUS)
                             : c == '/'                ? WORD(VK_OEM_2)
                             : c == '.'                ? WORD(VK_OEM_PERIOD)
                             : c >= 'a' && c <= 'z'    ? WORD(c - 'a' + 'A')
                                                       : WORD(c);
            if (upper) InjectKey(VK_SHIFT, true);
            InjectKeyStroke(key);
            if (upper) InjectKey(VK_SHIFT, false);
        }
    }
    static TControl* Control(TComponent* form, const Char* name) {
        return dynamic_cast<TControl*>(form->FindComponent(name));
    }
    static void ClickAt(TControl* control, Integer x, Integer y) {
        const TPoint at = control->ClientToScreen(TPoint{x, y});
        InjectMouseMove(at);
        InjectMouseButton(VK_LBUTTON, true, at);
        InjectMouseButton(VK_LBUTTON, false, at);
    }
    static void Click(TControl* control) { ClickAt(control, control->Width() / 2, control->Height() / 2); }
    static void Click(TComponent* form, const Char* name) { Click(Control(form, name)); }
    // Empties an editor from the keyboard: Home, Shift+End, Delete.
    static void Clear(TComponent* form, const Char* name) {
        Application->ProcessMessages();  // the input before it goes where the focus was
        dynamic_cast<TWinControl*>(Control(form, name))->SetFocus();
        InjectKeyStroke(VK_HOME);
        InjectKey(VK_SHIFT, true);
        InjectKeyStroke(VK_END);
        InjectKey(VK_SHIFT, false);
        InjectKeyStroke(VK_DELETE);
    }
    static void TypeInto(TComponent* form, const Char* name, const std::string& text) {
        Clear(form, name);
        Type(text);
    }
};
