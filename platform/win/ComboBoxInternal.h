#pragma once
// The state of one combo box and the steps its message handlers share: creation, the CB_*
// messages and notifications (ComboBox.cpp), opening and closing the list, keys and the
// mouse (ComboBoxInput.cpp), layout and painting (ComboBoxPaint.cpp).

#include "platform/win/ComboBox.h"

#include <memory>

namespace ComboBoxInternal {

struct TComboState {
    HWND hwnd = nullptr;
    DWORD style = 0;
    HWND edit = nullptr;  // the editable styles only
    HWND list = nullptr;
    WNDPROC editProc = nullptr;  // the edit's own procedure under our subclass
    HFONT font = nullptr;
    int fieldHeight = 0;     // the selection field's height inside the frame
    int minVisible = 30;     // rows the open list shows at most
    int droppedWidth = 0;    // 0: the box's width
    bool extendedUI = false;  // Down opens the list; F4 does not
    bool dropped = false;
    bool focused = false;        // the box, its edit or its list has the focus
    bool buttonPressed = false;  // drawn pressed while the mouse that opened the list is down
    bool trackingFromBox = false;  // the press that opened the list is still held
    bool listTracking = false;     // a press inside the open list is held
    bool closing = false;
    bool scrolling = false;       // a press on the open list's scroll bar is held
    bool settingText = false;     // the box itself writes the edit (no CBN_EDIT*)
    int selectionBeforeDrop = -1;
    String textBeforeDrop;

    DWORD Kind() const { return style & 0x3; }
    bool Simple() const { return Kind() == CBS_SIMPLE; }
    bool DropList() const { return Kind() == CBS_DROPDOWNLIST; }
    bool HasEdit() const { return !DropList(); }
    bool OwnerDraw() const { return (style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0; }
    bool HasStrings() const { return !OwnerDraw() || (style & CBS_HASSTRINGS); }
};
using PComboState = std::shared_ptr<TComboState>;

PComboState ComboStateOf(HWND hwnd);
// The box a list or an edit belongs to (null for other windows).
PComboState ComboOfChild(HWND child);

// ---- Items, text and notifications (ComboBox.cpp)
void Notify(TComboState& s, WORD code);
LRESULT ListSend(const TComboState& s, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
int CurSel(const TComboState& s);
String ItemText(const TComboState& s, int index);
// The edit shows the item's text (empty for -1) without CBN_EDIT* notifications.
void SetEditText(TComboState& s, const String& text);
String EditText(const TComboState& s);
// The user chose an item: the field follows, CBN_SELCHANGE.
void SelectionChangedByUser(TComboState& s, int index);

// ---- Opening, closing, keys and mouse (ComboBoxInput.cpp)
void DropDown(TComboState& s);
// Why the list closes: the user picked the highlighted item (CBN_SELENDOK, CBN_SELCHANGE),
// cancelled (CBN_SELENDCANCEL; the selection and text return to what they were), or a caller
// hid it (the highlighted item stays selected, no choice is reported). CBN_CLOSEUP follows.
enum class TCloseReason { Pick, Cancel, Hide };
void CloseUp(TComboState& s, TCloseReason reason);
// The list's screen rectangle when open.
TRect DroppedRect(const TComboState& s);
// Answers whether the key was the box's (not to go on to the edit).
bool OnKeyDown(TComboState& s, WORD key, bool alt);
void OnChar(TComboState& s, Char c);
void OnButtonDown(TComboState& s, TPoint p);
void OnButtonUp(TComboState& s, TPoint p);
void OnEditChanged(TComboState& s);
void FocusArrived(TComboState& s);
// The focus went to hwnd: when it left the box and its parts, the list closes.
void FocusLeft(TComboState& s, HWND newFocus);
// The list's own handling of the mouse while it belongs to the box.
LRESULT ListMouse(TComboState& s, UINT msg, WPARAM wParam, LPARAM lParam, bool& handled);

// ---- Layout and painting (ComboBoxPaint.cpp)
TRect FieldRect(const TComboState& s);
TRect ButtonRect(const TComboState& s);
// Font height plus the field's margins.
void UpdateFieldHeight(TComboState& s);
// The height the box keeps in the drop-down styles.
int BoxHeight(const TComboState& s);
void Layout(TComboState& s);
void Paint(TComboState& s, HDC dc);

}  // namespace ComboBoxInternal
