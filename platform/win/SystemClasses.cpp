/*
 * Finds the registering function of a predefined window class by name and calls it, so a class is
 * set up only when it is asked for.
 */
#include "platform/win/SystemClasses.h"

#include "platform/win/Button.h"
#include "platform/win/ComboBox.h"
#include "platform/win/Edit.h"
#include "platform/win/Header.h"
#include "platform/win/ListBox.h"
#include "platform/win/ListView.h"
#include "platform/win/RichEdit.h"
#include "platform/win/Static.h"
#include "platform/win/TreeView.h"

#include <iterator>

namespace {

struct TSystemClass {
    const Char* name;  // upper case
    void (*registerClass)();
};

const TSystemClass SystemClasses[] = {
    {u"BUTTON", RegisterButtonClass},
    {u"COMBOBOX", RegisterComboBoxClass},
    {u"COMBOLBOX", RegisterComboLBoxClass},
    {u"EDIT", RegisterEditClass},
    {u"LISTBOX", RegisterListBoxClass},
    {u"RICHEDIT20W", RegisterRichEditClass},
    {u"STATIC", RegisterStaticClass},
    {u"SYSHEADER32", RegisterHeaderClass},
    {u"SYSLISTVIEW32", RegisterListViewClass},
    {u"SYSTREEVIEW32", RegisterTreeViewClass},
};

// Folds only a to z, and only in name (98, b, becomes 66, B), so a table entry with a lower-case
// letter could not match.
bool SameName(const Char* upper, LPCWSTR name) {
    for (; *upper && *name; ++upper, ++name) {
        Char c = *name;
        if (c >= u'a' && c <= u'z') c = static_cast<Char>(c - 32);
        if (c != *upper) return false;
    }
    // Both strings must end together, or EDIT would also match EDITOR.
    return *upper == 0 && *name == 0;
}

}  // namespace

bool RegisterSystemClass(LPCWSTR className) {
    // className is read at the first comparison, so it must not be null.
    for (const auto& cls : SystemClasses) {
        if (!SameName(cls.name, className)) continue;
        cls.registerClass();
        return true;
    }
    return false;
}
