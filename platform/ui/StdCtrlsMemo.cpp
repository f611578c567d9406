// TCustomMemo, a multi-line edit, and its Lines, which read and write the window's text line
// by line with CR LF between lines.

#include "platform/ui/StdCtrls.h"

namespace {

LRESULT Send(TCustomMemo* memo, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) {
    return SendMessage(memo->Handle(), msg, wParam, lParam);
}

}  // namespace

// ---- TMemoStrings

Integer TMemoStrings::Count() const {
    auto count = static_cast<Integer>(Send(memo_, EM_GETLINECOUNT));
    // The empty line after a final line break is no line of the list.
    if (count > 0 && Send(memo_, EM_LINELENGTH, static_cast<WPARAM>(Send(memo_, EM_LINEINDEX, count - 1))) == 0) --count;
    return count;
}

String TMemoStrings::Get(Integer Index) const {
    auto start = Send(memo_, EM_LINEINDEX, static_cast<WPARAM>(Index));
    if (Index < 0 || start < 0) return String();
    auto length = Send(memo_, EM_LINELENGTH, static_cast<WPARAM>(start));
    // EM_GETLINE takes the buffer's size in its first character.
    String line(static_cast<std::size_t>(std::max<LRESULT>(length, 1)), u'\0');
    line[0] = static_cast<Char>(std::min<LRESULT>(length, 0xFFFF));
    auto got = Send(memo_, EM_GETLINE, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(line.data()));
    line.resize(static_cast<std::size_t>(std::clamp<LRESULT>(got, 0, length)));
    return line;
}

void TMemoStrings::Put(Integer Index, const String& S) {
    auto start = Send(memo_, EM_LINEINDEX, static_cast<WPARAM>(Index));
    if (Index < 0 || start < 0) return;
    auto length = Send(memo_, EM_LINELENGTH, static_cast<WPARAM>(start));
    Send(memo_, EM_SETSEL, static_cast<WPARAM>(start), start + length);
    Send(memo_, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(S.c_str()));
}

void TMemoStrings::Insert(Integer Index, const String& S) {
    if (Index < 0) return;
    auto start = Send(memo_, EM_LINEINDEX, static_cast<WPARAM>(Index));
    String line;
    if (start >= 0) {
        line = S + u"\r\n";
    } else {
        // After the last line: a break first, unless the text already ends with one.
        start = Send(memo_, EM_LINEINDEX, static_cast<WPARAM>(Index - 1));
        if (start < 0) return;
        auto length = Send(memo_, EM_LINELENGTH, static_cast<WPARAM>(start));
        start += length;
        line = u"\r\n" + S;
    }
    Send(memo_, EM_SETSEL, static_cast<WPARAM>(start), start);
    Send(memo_, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(line.c_str()));
}

void TMemoStrings::Delete(Integer Index) {
    auto start = Send(memo_, EM_LINEINDEX, static_cast<WPARAM>(Index));
    if (Index < 0 || start < 0) return;
    auto end = Send(memo_, EM_LINEINDEX, static_cast<WPARAM>(Index + 1));
    if (end < 0) end = start + Send(memo_, EM_LINELENGTH, static_cast<WPARAM>(start));
    Send(memo_, EM_SETSEL, static_cast<WPARAM>(start), end);
    Send(memo_, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(u""));
}

void TMemoStrings::Clear() { memo_->Clear(); }

String TMemoStrings::Text() const { return memo_->Text(); }

void TMemoStrings::SetText(const String& Value) {
    // Any line break the caller used becomes the control's CR LF.
    String text;
    text.reserve(Value.size());
    for (std::size_t i = 0; i < Value.size(); ++i) {
        Char c = Value[i];
        if (c == u'\r') {
            if (i + 1 < Value.size() && Value[i + 1] == u'\n') ++i;
            text += u"\r\n";
        } else if (c == u'\n') {
            text += u"\r\n";
        } else {
            text.push_back(c);
        }
    }
    memo_->SetText(text);
}

void TMemoStrings::SetUpdateState(bool Updating) {
    if (!memo_->HandleAllocated()) return;
    SendMessage(memo_->Handle(), WM_SETREDRAW, Updating ? FALSE : TRUE, 0);
    if (!Updating) memo_->Refresh();
}

// ---- TCustomMemo

TCustomMemo::TCustomMemo(TComponent* AOwner) : TCustomEdit(AOwner), lines_(std::make_unique<TMemoStrings>(this)) {
    SetBounds(Left(), Top(), 185, 89);
    SetAutoSize(false);
    controlStyle_.Exclude(csFixedHeight);
}

TCustomMemo::~TCustomMemo() = default;

void TCustomMemo::CreateParams(TCreateParams& Params) {
    inherited::CreateParams(Params);
    static constexpr DWORD scrollBars[] = {0, WS_HSCROLL, WS_VSCROLL, WS_HSCROLL | WS_VSCROLL};
    Params.Style |= ES_MULTILINE | scrollBars[scrollBars_];
    // Wrapping means no sideways scrolling.
    if (wordWrap_) Params.Style &= ~ES_AUTOHSCROLL;
}

void TCustomMemo::SetScrollBars(TScrollStyle Value) {
    if (scrollBars_ == Value) return;
    scrollBars_ = Value;
    RecreateWnd();
}

void TCustomMemo::SetWordWrap(bool Value) {
    if (wordWrap_ == Value) return;
    wordWrap_ = Value;
    RecreateWnd();
}

TPoint TCustomMemo::CaretPos() {
    DWORD start = 0, end = 0;
    SendMessage(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    // The active end of the selection is where the caret is: ask the window for the line
    // of the caret, not of the selection's start.
    auto line = static_cast<Integer>(SendMessage(Handle(), EM_LINEFROMCHAR, end, 0));
    auto lineStart = static_cast<Integer>(SendMessage(Handle(), EM_LINEINDEX, static_cast<WPARAM>(line), 0));
    return {static_cast<Integer>(end) - lineStart, line};
}

void TCustomMemo::Dispatch(TMessage& Message) {
    if (Message.Msg == WM_GETDLGCODE) {
        inherited::Dispatch(Message);
        if (!wantTabs_) Message.Result &= ~DLGC_WANTTAB;
        if (!wantReturns_) Message.Result &= ~DLGC_WANTALLKEYS;
        return;
    }
    inherited::Dispatch(Message);
}

void TCustomMemo::KeyPress(Char& Key) {
    inherited::KeyPress(Key);
    if ((Key == u'\r' && !wantReturns_) || (Key == u'\t' && !wantTabs_)) Key = 0;
}
