// TCustomEdit over the system's edit window: the settings become ES_* styles and EM_*
// messages, the selection and clipboard operations are messages to the window, and the
// window's EN_CHANGE (reflected as CN_COMMAND) raises OnChange.

#include "platform/ui/StdCtrls.h"

#include "platform/win/Font.h"
#include "platform/win/SysMetrics.h"

// Keeps each setting in a field and passes it on to a system EDIT window when there is one.
// Setters either send a message to the live window or recreate it, and CreateParams and CreateWnd
// then apply the stored fields to the new window, so a setting made earlier is not lost. Edits
// come back as EN_CHANGE through Dispatch and CNCommand to Change. The modified flag survives a
// recreation because DestroyWnd saves it and CreateWnd puts it back.
TCustomEdit::TCustomEdit(TComponent* AOwner) : TWinControl(AOwner) {
    controlStyle_ = {csClickEvents, csSetCaption, csDoubleClicks, csFixedHeight};
    SetBounds(Left(), Top(), 121, 21);
    SetTabStop(true);
    color_ = clWindow;
    parentColor_ = false;
}

void TCustomEdit::CreateParams(TCreateParams& Params) {
    inherited::CreateParams(Params);
    CreateSubClass(Params, u"EDIT");
    // Both tables are indexed by the ordinal of the setting, so their order must match the enums:
    // an alignment of 1 picks ES_RIGHT.
    static constexpr DWORD alignments[] = {ES_LEFT, ES_RIGHT, ES_CENTER};
    static constexpr DWORD cases[] = {0, ES_UPPERCASE, ES_LOWERCASE};
    // Without ES_AUTOHSCROLL, typing would stop at the text that fits the width of the window.
    Params.Style |= ES_AUTOHSCROLL | ES_AUTOVSCROLL | alignments[BiDiAlignment(alignment_)] | cases[charCase_];
    if (borderStyle_ == bsSingle) Params.ExStyle |= WS_EX_CLIENTEDGE;
    if (passwordChar_) Params.Style |= ES_PASSWORD;
    if (readOnly_) Params.Style |= ES_READONLY;
    // The sense is inverted: the system hides the selection on losing focus unless this bit is
    // set.
    if (!hideSelection_) Params.Style |= ES_NOHIDESEL;
    if (oemConvert_) Params.Style |= ES_OEMCONVERT;
    if (numbersOnly_) Params.Style |= ES_NUMBER;
}

void TCustomEdit::CMBiDiModeChanged(TMessage& Message) {
    inherited::CMBiDiModeChanged(Message);
    // CreateParams passes the alignment through BiDiAlignment, so a new reading direction can need
    // another ES_* style and thus a new window.
    if (HandleAllocated()) RecreateWnd();
}

void TCustomEdit::CreateWnd() {
    // The window's own EN_CHANGE for the text it is created with is no change of the user's.
    creating_ = true;
    // Runs on every way out, so an exception from the inherited call cannot leave OnChange
    // silenced for good.
    auto done = Finally([this] { creating_ = false; });
    inherited::CreateWnd();
    // A limit of 0 means the largest the system allows, not an edit that takes no text.
    SendMessage(handle_, EM_LIMITTEXT, static_cast<WPARAM>(maxLength_), 0);
    if (passwordChar_) SendMessage(handle_, EM_SETPASSWORDCHAR, passwordChar_, 0);
    // The 1 keeps the hint showing in an empty edit even while it has the focus.
    if (!textHint_.empty()) SendMessage(handle_, EM_SETCUEBANNER, 1, reinterpret_cast<LPARAM>(textHint_.c_str()));
    SendMessage(handle_, EM_SETMODIFY, savedModified_ ? TRUE : FALSE, 0);
}

void TCustomEdit::DestroyWnd() {
    // Read before the inherited call, because Modified() asks the window for as long as handle_ is
    // set.
    savedModified_ = Modified();
    inherited::DestroyWnd();
}

void TCustomEdit::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case CN_COMMAND: CNCommand(Message); break;
    case WM_SETFONT: WMSetFont(Message); break;
    default: inherited::Dispatch(Message); break;
    }
}

void TCustomEdit::Change() {
    if (onChange_) onChange_(this);
}

void TCustomEdit::CNCommand(TMessage& Message) {
    // The notification code is in the high word of WParam; codes other than EN_CHANGE are dropped
    // here.
    if (HIWORD(Message.WParam) == EN_CHANGE && !creating_) Change();
}

void TCustomEdit::WMSetFont(TMessage& Message) {
    // The window takes the font first, as it may work out margins of its own from it; the zero
    // margins sent afterwards then stand.
    DefaultHandler(Message);
    // The control's own look: text from the left edge of the client area.
    if (handle_) SendMessage(handle_, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
}

void TCustomEdit::CMEnter(TMessage& Message) {
    // Entering with the mouse leaves the selection alone, since the click is about to place the
    // caret. Multi-line edits are left out too, so tabbing into one does not select its whole
    // text.
    if (autoSelect_ && !controlState_.Contains(csLButtonDown) && handle_ &&
        !(GetWindowLong(handle_, GWL_STYLE) & ES_MULTILINE))
        SelectAll();
    inherited::CMEnter(Message);
}

void TCustomEdit::CMFontChanged(TMessage& Message) {
    inherited::CMFontChanged(Message);
    AdjustHeight();
}

// A single-line window reports new text by EN_CHANGE, which already reaches Change; calling it
// here as well would raise OnChange twice.
void TCustomEdit::CMTextChanged(TMessage& Message) {
    inherited::CMTextChanged(Message);
    // Without a window (or for a memo, whose window does not report it) setting Text is a
    // change all the same.
    if (!handle_ || (GetWindowLong(handle_, GWL_STYLE) & ES_MULTILINE)) Change();
}

void TCustomEdit::AdjustHeight() {
    if (!autoSize_ || !controlStyle_.Contains(csFixedHeight)) return;
    // The screen's DC serves for measuring, so the height can be worked out before the control has
    // a window.
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, Font()->Handle());
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    // The font must be out of the DC before the DC is released.
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    // Room for the client edge and a pixel and a half of air above and below the text.
    int extra = borderStyle_ == bsSingle ? GetSystemMetrics(SM_CYEDGE) * 4 : 2;
    // With a text height of 13 and SM_CYEDGE at 2, a bordered edit becomes 13 + 8 = 21 high and a
    // borderless one 15.
    SetHeight(tm.tmHeight + extra);
}

void TCustomEdit::SetAutoSize(bool Value) {
    if (autoSize_ == Value) return;
    autoSize_ = Value;
    // Turning the setting off leaves the height as it is, because AdjustHeight then returns at
    // once.
    AdjustHeight();
}

void TCustomEdit::SetBorderStyle(TBorderStyle Value) {
    if (borderStyle_ == Value) return;
    borderStyle_ = Value;
    // The border is part of the height, so the height is settled before the window is made again.
    AdjustHeight();
    RecreateWnd();
}

void TCustomEdit::SetAlignment(TAlignment Value) {
    if (alignment_ == Value) return;
    alignment_ = Value;
    RecreateWnd();
}

void TCustomEdit::SetCharCase(TEditCharCase Value) {
    if (charCase_ == Value) return;
    charCase_ = Value;
    RecreateWnd();
}

void TCustomEdit::SetHideSelection(bool Value) {
    if (hideSelection_ == Value) return;
    hideSelection_ = Value;
    RecreateWnd();
}

void TCustomEdit::SetMaxLength(Integer Value) {
    if (maxLength_ == Value) return;
    maxLength_ = Value;
    // A negative value is sent as 0; cast directly, -1 would become a huge count. The limit holds
    // for what is typed and does not shorten text already there.
    if (handle_) SendMessage(handle_, EM_LIMITTEXT, static_cast<WPARAM>(std::max(Value, 0)), 0);
}

void TCustomEdit::SetNumbersOnly(bool Value) {
    if (numbersOnly_ == Value) return;
    numbersOnly_ = Value;
    // The system lets ES_NUMBER change on a live edit, so the window, with its selection and undo
    // state, is kept.
    if (handle_) {
        DWORD style = static_cast<DWORD>(GetWindowLong(handle_, GWL_STYLE));
        SetWindowLong(handle_, GWL_STYLE, static_cast<LONG>(Value ? style | ES_NUMBER : style & ~ES_NUMBER));
    }
}

void TCustomEdit::SetOEMConvert(bool Value) {
    if (oemConvert_ == Value) return;
    oemConvert_ = Value;
    RecreateWnd();
}

void TCustomEdit::SetPasswordChar(Char Value) {
    if (passwordChar_ == Value) return;
    passwordChar_ = Value;
    if (handle_) {
        SendMessage(handle_, EM_SETPASSWORDCHAR, passwordChar_, 0);
        // The new mask, or the plain text when the character is 0, shows once the window is
        // repainted.
        Invalidate();
    }
}

void TCustomEdit::SetReadOnly(bool Value) {
    if (readOnly_ == Value) return;
    readOnly_ = Value;
    if (handle_) SendMessage(handle_, EM_SETREADONLY, Value ? TRUE : FALSE, 0);
}

void TCustomEdit::SetTextHint(const String& Value) {
    if (textHint_ == Value) return;
    textHint_ = Value;
    if (handle_) SendMessage(handle_, EM_SETCUEBANNER, 1, reinterpret_cast<LPARAM>(textHint_.c_str()));
}

bool TCustomEdit::Modified() { return handle_ ? SendMessage(handle_, EM_GETMODIFY, 0, 0) != 0 : savedModified_; }

void TCustomEdit::SetModified(bool Value) {
    // Without a window the flag waits in savedModified_, from which CreateWnd sends it.
    if (handle_) SendMessage(handle_, EM_SETMODIFY, Value ? TRUE : FALSE, 0);
    else savedModified_ = Value;
}

bool TCustomEdit::CanUndo() { return handle_ && SendMessage(handle_, EM_CANUNDO, 0, 0) != 0; }

// The two ends are fetched through pointers because the message's return value packs them into 16
// bits each, too few for long texts.
Integer TCustomEdit::SelStart() {
    DWORD start = 0, end = 0;
    SendMessage(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return static_cast<Integer>(start);
}

// Equal start and end leave no selection, just the caret at Value.
void TCustomEdit::SetSelStart(Integer Value) { SendMessage(Handle(), EM_SETSEL, static_cast<WPARAM>(Value), Value); }

Integer TCustomEdit::SelLength() {
    DWORD start = 0, end = 0;
    SendMessage(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return static_cast<Integer>(end - start);
}

void TCustomEdit::SetSelLength(Integer Value) {
    Integer start = SelStart();
    // The start stays and the end moves: start 3 with Value 4 selects 3 to 7, and a negative Value
    // empties the selection.
    SendMessage(Handle(), EM_SETSEL, static_cast<WPARAM>(start), start + std::max(Value, 0));
    SendMessage(Handle(), EM_SCROLLCARET, 0, 0);
}

String TCustomEdit::SelText() {
    DWORD start = 0, end = 0;
    SendMessage(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    String text = Text();
    // Both ends are held within the text, the start first because it is the lower bound for the
    // end; substr throws for a start past the end. Ends 5 and 9 in a text of 7 give the last two
    // characters.
    start = std::min<DWORD>(start, static_cast<DWORD>(text.size()));
    end = std::clamp<DWORD>(end, start, static_cast<DWORD>(text.size()));
    return text.substr(start, end - start);
}

void TCustomEdit::SetSelText(const String& Value) {
    // TRUE makes the replacement undoable. With nothing selected, the text goes in at the caret.
    SendMessage(Handle(), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(Value.c_str()));
}

void TCustomEdit::Clear() { SetText(String()); }
void TCustomEdit::ClearSelection() { SendMessage(Handle(), WM_CLEAR, 0, 0); }
void TCustomEdit::CopyToClipboard() { SendMessage(Handle(), WM_COPY, 0, 0); }
void TCustomEdit::CutToClipboard() { SendMessage(Handle(), WM_CUT, 0, 0); }
void TCustomEdit::PasteFromClipboard() { SendMessage(Handle(), WM_PASTE, 0, 0); }
// A start of 0 with an end of -1 is the system's way to say the whole text.
void TCustomEdit::SelectAll() { SendMessage(Handle(), EM_SETSEL, 0, -1); }
void TCustomEdit::Undo() { SendMessage(Handle(), WM_UNDO, 0, 0); }
void TCustomEdit::ClearUndo() { SendMessage(Handle(), EM_EMPTYUNDOBUFFER, 0, 0); }
