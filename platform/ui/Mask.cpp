/*
 * Parses edit masks into positions and keeps an edit control's text laid out along them.
 * TEditMaskEh is the control-free half: Parse builds the positions, Format lays a text into them,
 * Strip turns edit text back into plain text and FirstMissing looks for an unfilled required
 * position. TCustomMaskEdit applies these to the window: WM_SETTEXT from outside goes through
 * Format, reading the text goes through Strip, and keys overwrite or blank positions instead of
 * inserting or removing characters. The control's own writes set settingEditText_ first, so that
 * Dispatch does not format text that is already laid out.
 */
#include "platform/ui/Mask.h"

#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Strings.h"
#include "platform/win/Edit.h"
#include "platform/win/Input.h"
#include "platform/win/Windows.h"

#include <algorithm>
#include <cwctype>

namespace {

// Units from 0xD800 up, surrogate halves among them, are not letters here: one half alone cannot
// be classified.
bool IsLetter(Char c) { return c < 0xD800 && std::iswalpha(static_cast<wint_t>(c)); }
bool IsDigit(Char c) { return c >= u'0' && c <= u'9'; }

Char ToCase(Char c, TEditMaskEh::TCase mode) {
    if (mode == TEditMaskEh::caseNone || c >= 0xD800) return c;
    const wint_t w = static_cast<wint_t>(c);
    return static_cast<Char>(mode == TEditMaskEh::caseUpper ? std::towupper(w) : std::towlower(w));
}

// The characters '!', '<', '>' and '\' are absent because Parse consumes them before it asks here.
bool IsMaskChar(Char c) {
    return c == u'L' || c == u'l' || c == u'A' || c == u'a' || c == u'C' || c == u'c' || c == u'0' || c == u'9' ||
           c == u'#';
}

}  // namespace

// ---- Mask

TEditMaskEh TEditMaskEh::Parse(const String& Mask) {
    TEditMaskEh result;
    // The parts after the characters: the last ';' fields, read from the end.
    String chars = Mask;
    std::size_t last = chars.rfind(u';');
    // The last ';' counts as a separator only with exactly one character after it, something
    // before it and no '\' in front. For "00/00;0;_" the blank becomes '_', then the same test on
    // "00/00;0" turns SaveLiterals off, and "00/00" is left as the characters.
    if (last != String::npos && last + 2 == chars.size() && last > 0 && chars[last - 1] != u'\\') {
        result.Blank = chars[last + 1];
        chars.resize(last);
        std::size_t save = chars.rfind(u';');
        if (save != String::npos && save + 2 == chars.size() && (chars[save + 1] == u'0' || chars[save + 1] == u'1')) {
            result.SaveLiterals = chars[save + 1] == u'1';
            chars.resize(save);
        }
    }
    TCase mode = caseNone;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        const Char c = chars[i];
        TPosition p;
        p.Case = mode;
        // '!' sets a flag for the whole mask wherever it stands and takes up no position.
        if (c == u'!') {
            result.LeadingBlanks = true;
            continue;
        }
        // Tested before the single '<', or the pair would be read as lower case followed by upper
        // case.
        if (c == u'<' && i + 1 < chars.size() && chars[i + 1] == u'>') {
            mode = caseNone;
            ++i;
            continue;
        }
        if (c == u'>' || c == u'<') {
            mode = c == u'>' ? caseUpper : caseLower;
            continue;
        }
        if (c == u'\\') {
            // A '\' at the very end has nothing to escape and adds no position.
            if (++i >= chars.size()) break;
            p.Literal = true;
            p.Value = chars[i];
        } else if (IsMaskChar(c)) {
            p.Value = c;
        } else {
            p.Literal = true;
            // The separators are read while parsing, so a mask keeps those in force at that moment
            // until it is parsed again.
            p.Value = c == u':' ? FormatSettings().TimeSeparator : c == u'/' ? FormatSettings().DateSeparator : c == u'_' ? u' ' : c;
        }
        result.Positions.push_back(p);
    }
    return result;
}

// Ch is converted in place before the test and stays converted even when the answer is false, so
// callers pass a copy. Literals and indexes past the end accept nothing, which lets KeyPress ask
// without a range check.
bool TEditMaskEh::Accepts(std::size_t Index, Char& Ch) const {
    if (Index >= Positions.size() || Positions[Index].Literal) return false;
    Ch = ToCase(Ch, Positions[Index].Case);
    switch (Positions[Index].Value) {
    case u'L':
    case u'l': return IsLetter(Ch);
    case u'A':
    case u'a': return IsLetter(Ch) || IsDigit(Ch);
    case u'C':
    case u'c': return Ch >= u' ';
    case u'0':
    case u'9': return IsDigit(Ch);
    case u'#': return IsDigit(Ch) || Ch == u'+' || Ch == u'-' || Ch == u' ';
    default: return false;
    }
}

bool TEditMaskEh::Required(std::size_t Index) const {
    if (Index >= Positions.size() || Positions[Index].Literal) return false;
    const Char c = Positions[Index].Value;
    return c == u'L' || c == u'A' || c == u'C' || c == u'0';
}

// The result has one character per position, whatever the length of Text; characters a position
// refuses leave it blank.
String TEditMaskEh::Format(const String& Text) const {
    String edit(Positions.size(), Blank);
    for (std::size_t i = 0; i < Positions.size(); ++i)
        if (Positions[i].Literal) edit[i] = Positions[i].Value;
    // Text index and position are the same here. With the mask "00/00", "12/34" fits, while "1234"
    // gives "12/4_", because the '3' falls on the literal.
    if (SaveLiterals) {
        for (std::size_t i = 0; i < Positions.size() && i < Text.size(); ++i) {
            Char c = Text[i];
            if (!Positions[i].Literal && c != u' ' && Accepts(i, c)) edit[i] = c;
        }
        return edit;
    }
    // Here literals use up no text, so "1234" gives "12/34". A space or a refused character is
    // still used up by its position: "1 34" gives "1_/34", the counterpart of the spaces Strip
    // writes.
    std::size_t next = 0;
    for (std::size_t i = 0; i < Positions.size() && next < Text.size(); ++i) {
        if (Positions[i].Literal) continue;
        Char c = Text[next++];
        if (c != u' ' && Accepts(i, c)) edit[i] = c;
    }
    return edit;
}

String TEditMaskEh::Strip(const String& EditText) const {
    String text;
    for (std::size_t i = 0; i < Positions.size() && i < EditText.size(); ++i) {
        if (Positions[i].Literal) {
            if (SaveLiterals) text += Positions[i].Value;
            continue;
        }
        // An empty position becomes a space to hold its place, so that later characters do not
        // slide forward: "1_/34" gives "1 34" without literals.
        text += EditText[i] == Blank ? u' ' : EditText[i];
    }
    // Empty optional positions are not part of the text, at whichever end they show.
    return LeadingBlanks ? Trim(text) : TrimRight(text);
}

// Edit text that ends before a required position counts as missing it. Only emptiness is tested,
// not whether the character there fits the mask.
std::size_t TEditMaskEh::FirstMissing(const String& EditText) const {
    for (std::size_t i = 0; i < Positions.size(); ++i)
        if (Required(i) && (i >= EditText.size() || EditText[i] == Blank)) return i;
    return String::npos;
}

// ---- Control

void TCustomMaskEdit::SetEditMask(const String& Value) {
    if (editMask_ == Value) return;
    // Read before mask_ changes: GetText strips by the current mask, and the new one would cut the
    // old edit text at the wrong positions.
    const String text = GetText();
    editMask_ = Value;
    mask_ = TEditMaskEh::Parse(Value);
    SetEditText(IsMasked() ? mask_.Format(text) : text);
}

// Calls the inherited getter directly, since the virtual GetText of this class would strip the
// mask.
String TCustomMaskEdit::EditText() { return inherited::GetText(); }

void TCustomMaskEdit::SetEditText(const String& Value) {
    settingEditText_ = true;
    // Clears the flag on leaving, also by an exception; left set, it would let later outside texts
    // in unformatted.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{settingEditText_};
    // Straight to the window: the text it shows is not what Text() compares with.
    if (HandleAllocated())
        Perform(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Value.c_str()));
    else
        SetText(Value);
}

bool TCustomMaskEdit::IsInputComplete() { return !IsMasked() || mask_.Complete(EditText()); }

void TCustomMaskEdit::ValidateEdit() {
    // Texts set by the program without a user change are let through, even if incomplete.
    if (!IsMasked() || !HandleAllocated() || !Modified()) return;
    const std::size_t missing = mask_.FirstMissing(EditText());
    if (missing == String::npos) return;
    // Back into the control first: entering it may select its text, the caret goes after.
    if (!ComponentState().Contains(csDesigning) && GetFocus() != Handle() && IsWindowVisible(Handle()) && CanFocus())
        ::SetFocus(Handle());
    SetCaret(missing);
    throw EDBEditError(SMaskEditErr);
}

void TCustomMaskEdit::CMExit(TMessage& Message) {
    // When ValidateEdit throws, the inherited exit handling is not reached.
    if (IsMasked() && !ComponentState().Contains(csDesigning)) ValidateEdit();
    inherited::CMExit(Message);
}

String TCustomMaskEdit::GetText() {
    const String raw = inherited::GetText();
    return IsMasked() ? mask_.Strip(raw) : raw;
}

void TCustomMaskEdit::Dispatch(TMessage& Message) {
    if (Message.Msg == WM_SETTEXT && IsMasked() && !settingEditText_) {
        // Any text set from outside is laid into the mask's positions.
        const auto* text = reinterpret_cast<const Char*>(Message.LParam);
        // Must live until the inherited handler returns, because LParam points into its buffer. A
        // null text counts as empty.
        String formatted = mask_.Format(text ? String(text) : String());
        settingEditText_ = true;
        struct Reset {
            bool& flag;
            ~Reset() { flag = false; }
        } reset{settingEditText_};
        Message.LParam = reinterpret_cast<LPARAM>(formatted.c_str());
        inherited::Dispatch(Message);
        return;
    }
    inherited::Dispatch(Message);
}

// Answers the number of positions when no editable one is left; Accepts refuses that index.
std::size_t TCustomMaskEdit::NextEditable(std::size_t From) const {
    while (From < mask_.Positions.size() && mask_.Positions[From].Literal) ++From;
    return From;
}

void TCustomMaskEdit::SetCaret(std::size_t Pos) {
    SendMessage(Handle(), EM_SETSEL, static_cast<WPARAM>(Pos), static_cast<LPARAM>(Pos));
}

// Selects as many characters as Text has, so the replacement keeps the length and later positions
// stay put.
void TCustomMaskEdit::ReplaceRange(std::size_t From, const String& Text) {
    // Through the edit's own replacement, so the change is notified and can be undone.
    SendMessage(Handle(), EM_SETSEL, static_cast<WPARAM>(From), static_cast<LPARAM>(From + Text.size()));
    settingEditText_ = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{settingEditText_};
    SendMessage(Handle(), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(Text.c_str()));
}

// Literals inside the range are copied back as they stand: blanking 1 to 4 of "12/34" gives
// "1_/_4". To is cut to the text and the mask, and an empty range does nothing.
void TCustomMaskEdit::BlankRange(std::size_t From, std::size_t To) {
    const String edit = EditText();
    To = std::min({To, edit.size(), mask_.Positions.size()});
    if (From >= To) return;
    String blanks = edit.substr(From, To - From);
    for (std::size_t i = From; i < To; ++i)
        if (!mask_.Positions[i].Literal) blanks[i - From] = mask_.Blank;
    ReplaceRange(From, blanks);
}

void TCustomMaskEdit::KeyDown(Word& Key, TShiftState Shift) {
    inherited::KeyDown(Key, Shift);
    if (!IsMasked() || Key != VK_DELETE || !HandleAllocated()) return;
    if (!EditCanModify()) {
        Key = 0;
        return;
    }
    DWORD start = 0, end = 0;
    SendMessage(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    // Without a selection the one position at the caret is blanked; on a literal nothing changes.
    BlankRange(start, end > start ? end : start + 1);
    SetCaret(start);
    // Uses up the key: the edit's own deletion would shorten the text and shift the positions
    // behind it.
    Key = 0;
}

void TCustomMaskEdit::KeyPress(Char& Key) {
    inherited::KeyPress(Key);
    if (!IsMasked() || Key == 0 || !HandleAllocated()) return;
    // Enter, Esc, Tab and the control characters other than Backspace keep their normal handling.
    if (Key == VK_RETURN || Key == VK_ESCAPE || Key == VK_TAB || (Key < u' ' && Key != VK_BACK)) return;
    DWORD start = 0, end = 0;
    SendMessage(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    if (!EditCanModify()) {
        Key = 0;
        return;
    }
    if (Key == VK_BACK) {
        if (end > start) {
            BlankRange(start, end);
            SetCaret(start);
        } else {
            // Steps left over literals to the nearest editable position. In "12/__" with the caret
            // at 3 it passes the '/', blanks the '2' and leaves the caret at 1.
            std::size_t pos = start;
            while (pos > 0 && mask_.Positions[pos - 1].Literal) --pos;
            if (pos > 0) {
                BlankRange(pos - 1, pos);
                SetCaret(pos - 1);
            }
        }
        Key = 0;
        return;
    }
    const std::size_t pos = NextEditable(start);
    Char ch = Key;
    // Cleared before the test, so that neither an accepted nor a refused character is also
    // inserted by the edit itself.
    Key = 0;
    if (!mask_.Accepts(pos, ch)) {
        MessageBeep(0);
        return;
    }
    // A single selected character needs no blanking first, as typing overwrites a position anyway.
    if (end > start + 1) BlankRange(start, end);
    if (pos < EditText().size()) ReplaceRange(pos, String(1, ch));
    // Jumps over literals: after typing at position 1 of "00/00" the caret stands at 3.
    SetCaret(NextEditable(pos + 1));
}
