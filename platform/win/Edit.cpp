// The edit control's window procedure: messages, keys, the mouse and the clipboard. The
// state of each edit window lives in a table keyed by its handle from WM_NCCREATE to
// WM_NCDESTROY.

#include "platform/win/EditInternal.h"

#include "platform/win/Caret.h"
#include "platform/win/Clipboard.h"
#include "platform/win/ControlsInternal.h"
#include "platform/win/Cursors.h"
#include "platform/win/Focus.h"
#include "platform/win/Font.h"
#include "platform/win/Input.h"
#include "platform/win/Paint.h"
#include "platform/win/ScrollInfo.h"
#include "platform/win/Timers.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <unordered_map>

using namespace EditInternal;

namespace {

// The timer runs from the button press until EndDrag. WM_TIMER compares wParam with this id and
// leaves other timers to the default procedure.
constexpr UINT_PTR DragTimer = 1;
constexpr UINT DragInterval = 100;
// One below INT_MAX, so that a text at the limit plus one unit for a terminator still counts
// within an int. EM_LIMITTEXT with zero or a negative number also selects this limit.
constexpr int MaxLimit = INT_MAX - 1;

std::unordered_map<HWND, PEditState>& EditStates() {
    static auto& states = *new std::unordered_map<HWND, PEditState>;  // never destroyed: exit handlers may still use it
    return states;
}

}  // namespace

// Answers a shared pointer, so a caller that keeps it can go on using the state after the table
// entry is erased. It is null before WM_NCCREATE has been handled and after WM_NCDESTROY.
PEditState EditInternal::EditStateOf(HWND hwnd) {
    auto it = EditStates().find(hwnd);
    return it == EditStates().end() ? nullptr : it->second;
}

namespace {


// A message's wParam or lParam read as the signed 32-bit number callers pass (-1 as either
// a 32- or a 64-bit all-ones value).
using ControlsInternal::Signed;

using ControlsInternal::KeyDown;

void Beep() { MessageBeep(0); }

// ---- Selection

void SetSelection(TEditState& e, int anchor, int caret, bool scroll) {
    anchor = ClampPos(e, anchor);
    caret = ClampPos(e, caret);
    if (anchor == e.anchor && caret == e.caret) {
        if (scroll) ScrollCaret(e);
        return;
    }
    e.anchor = anchor;
    e.caret = caret;
    // A real move ends the current run, which keeps typing after the move apart from the typing
    // before it.
    e.run = TEditRun::None;
    // Typing continues the format of the character before the caret.
    if (e.rich) e.insertFormat = FormatAt(e, std::max(std::min(anchor, caret) - (anchor == caret ? 1 : 0), 0));
    if (scroll) ScrollCaret(e);
    Redraw(e);
    UpdateCaret(e);
}

// Moves the active end; with Shift the anchor stays, so the selection grows or shrinks from it.
void MoveTo(TEditState& e, int pos, bool extend) { SetSelection(e, extend ? e.anchor : pos, pos, true); }

// The column that vertical movement aims for, in pixels with the line's alignment shift included.
// A negative goalX means not yet known: it is then measured from the caret and kept until a
// horizontal key or a click resets it to -1.
int GoalX(TEditState& e) {
    if (e.goalX < 0) {
        int line = LineOf(e, e.caret);
        std::vector<int> ext = LineExtents(e, line);
        const TEditLine& l = e.lines[static_cast<std::size_t>(line)];
        e.goalX = ext[static_cast<std::size_t>(std::clamp(e.caret, l.start, l.end) - l.start)] + AlignShift(e, line);
    }
    return e.goalX;
}

// The goal is read before the move and stored again after it, so passing through a short line does
// not lose the column. With the goal at 80, a line only 30 wide puts the caret near its end, and
// the next longer line is again searched at 80. The target line is clamped, so a page step past
// either end lands on the first or last line.
void MoveLines(TEditState& e, int delta, bool extend) {
    int x = GoalX(e);
    int line = std::clamp(LineOf(e, e.caret) + delta, 0, LineCount(e) - 1);
    int pos = PosFromLineX(e, line, x - AlignShift(e, line));
    MoveTo(e, pos, extend);
    e.goalX = x;
}

// ---- Editing as the user does it

bool UserMayChange(TEditState& e) {
    if (!e.ReadOnly()) return true;
    Beep();
    return false;
}

// An empty range, such as PrevPos giving back the caret's own position, must not reach
// ReplaceRange, or a key press that deletes nothing would count as an edit.
void DeleteRange(TEditState& e, int from, int to) {
    if (from != to) ReplaceRange(e, from, to, String(), TEditRun::Deleting, true);
}

// Password text and an empty selection leave the clipboard as it was, because both are turned away
// before EmptyClipboard.
void Copy(TEditState& e) {
    if (e.Password() || e.anchor == e.caret) return;
    String s = e.text.substr(static_cast<std::size_t>(e.SelStart()), static_cast<std::size_t>(e.SelEnd() - e.SelStart()));
    if (!OpenClipboard(e.hwnd)) return;
    EmptyClipboard();
    // The block needs one unit more than the text for the terminator, and it must be movable for
    // the clipboard to accept it.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (s.size() + 1) * sizeof(Char));
    if (block) {
        auto* p = static_cast<Char*>(GlobalLock(block));
        std::copy(s.begin(), s.end(), p);
        p[s.size()] = 0;
        GlobalUnlock(block);
        // Once SetClipboardData succeeds the system owns the block and it must not be freed here;
        // on failure it is still ours to free.
        if (!SetClipboardData(CF_UNICODETEXT, block)) GlobalFree(block);
    }
    CloseClipboard();
}

// Answers an empty string when the clipboard cannot be opened or holds no text, which Paste takes
// as nothing to do. The block belongs to the clipboard, so it is unlocked but not freed.
String ClipboardText(HWND owner) {
    String s;
    if (!OpenClipboard(owner)) return s;
    if (HGLOBAL block = GetClipboardData(CF_UNICODETEXT)) {
        std::size_t units = GlobalSize(block) / sizeof(Char);
        if (auto* p = static_cast<const Char*>(GlobalLock(block))) {
            // The block may be larger than its text: it ends at the first terminator.
            std::size_t n = 0;
            while (n < units && p[n]) ++n;
            s.assign(p, n);
            GlobalUnlock(block);
        }
    }
    CloseClipboard();
    return s;
}

void Cut(TEditState& e) {
    // The order of the tests matters: UserMayChange comes last because it beeps, so a cut with
    // nothing selected stays silent even in a read-only control.
    if (e.Password() || e.anchor == e.caret || !UserMayChange(e)) return;
    Copy(e);
    ReplaceSelection(e, String(), TEditRun::None, true);
}

void Paste(TEditState& e) {
    if (!UserMayChange(e)) return;
    String s = ClipboardText(e.hwnd);
    if (!s.empty()) ReplaceSelection(e, s, TEditRun::None, true);
}

void Clear(TEditState& e) {
    if (e.anchor == e.caret || !UserMayChange(e)) return;
    ReplaceSelection(e, String(), TEditRun::None, true);
}

void UndoByUser(TEditState& e) {
    if (UserMayChange(e)) Undo(e);
}

// The digit test applies to single typed characters, tabs included; Paste calls ReplaceSelection
// directly and does not pass through here.
void TypeChar(TEditState& e, Char c) {
    if (!UserMayChange(e)) return;
    if ((e.style & ES_NUMBER) && (c < u'0' || c > u'9')) {
        Beep();
        return;
    }
    ReplaceSelection(e, String(1, c), TEditRun::Typing, true);
}

// A selection is deleted whole, whatever word says. Otherwise the range runs from the previous
// position or word start up to the caret.
void Backspace(TEditState& e, bool word) {
    if (!UserMayChange(e)) return;
    if (e.anchor != e.caret) {
        ReplaceSelection(e, String(), TEditRun::Deleting, true);
        return;
    }
    DeleteRange(e, word ? PrevWord(e, e.caret) : PrevPos(e, e.caret), e.caret);
}

void DeleteForward(TEditState& e) {
    if (!UserMayChange(e)) return;
    if (e.anchor != e.caret) {
        ReplaceSelection(e, String(), TEditRun::Deleting, true);
        return;
    }
    DeleteRange(e, e.caret, NextPos(e, e.caret));
}

// Takes characters after keyboard translation, where Ctrl with a letter arrives as the letter's
// place in the alphabet: C is the 3rd, so 0x03, and X the 24th, so 0x18. Control codes without a
// case of their own are dropped, so they never enter the text.
void OnEditChar(TEditState& e, Char c) {
    bool multi = e.MultiLine();
    switch (c) {
    case 0x01: SetSelection(e, 0, e.Length(), true); return;  // Ctrl+A
    case 0x03: Copy(e); return;                               // Ctrl+C
    case 0x16: Paste(e); return;                              // Ctrl+V
    case 0x18: Cut(e); return;                                // Ctrl+X
    case 0x1A: UndoByUser(e); return;                         // Ctrl+Z
    case 0x08: Backspace(e, false); return;
    case 0x7F: Backspace(e, true); return;  // Ctrl+Backspace
    case u'\r':
    case u'\n':
        // Enter stores two units, whichever of the two codes arrived. A single-line control
        // ignores the key without a beep.
        if (multi && UserMayChange(e)) ReplaceSelection(e, u"\r\n", TEditRun::Typing, true);
        return;
    case u'\t':
        if (multi) TypeChar(e, c);
        return;
    default:
        if (c < 0x20) return;
        TypeChar(e, c);
        return;
    }
}

// Handles the keys that yield no character of their own. Horizontal moves set goalX to -1 so that
// the next Up or Down measures a new column; multi-line vertical moves keep it.
void OnEditKeyDown(TEditState& e, WORD vk) {
    bool shift = KeyDown(VK_SHIFT), ctrl = KeyDown(VK_CONTROL);
    bool multi = e.MultiLine();
    // Without Shift or Ctrl, Left and Right on a selection drop it at its near edge rather than
    // stepping from the caret: with 3 to 7 selected, Left goes to 3 and Right to 7.
    bool collapse = !shift && e.anchor != e.caret;
    switch (vk) {
    case VK_LEFT:
        e.goalX = -1;
        if (collapse && !ctrl) MoveTo(e, e.SelStart(), false);
        else MoveTo(e, ctrl ? PrevWord(e, e.caret) : PrevPos(e, e.caret), shift);
        break;
    case VK_RIGHT:
        e.goalX = -1;
        if (collapse && !ctrl) MoveTo(e, e.SelEnd(), false);
        else MoveTo(e, ctrl ? NextWord(e, e.caret) : NextPos(e, e.caret), shift);
        break;
    case VK_UP:
    case VK_DOWN:
        if (multi) {
            MoveLines(e, vk == VK_UP ? -1 : 1, shift);
        } else {
            e.goalX = -1;
            MoveTo(e, vk == VK_UP ? PrevPos(e, e.caret) : NextPos(e, e.caret), shift);
        }
        break;
    case VK_PRIOR:
    case VK_NEXT:
        if (multi) {
            int page = VisibleLines(e);
            int delta = vk == VK_PRIOR ? -page : page;
            // The view moves by a page before the caret does, so the caret keeps about the same
            // height in the window. The scroll bars are updated afterwards without a test, since
            // either call may have scrolled.
            ScrollToLine(e, e.firstLine + delta);
            MoveLines(e, delta, shift);
            UpdateScrollBars(e);
        }
        break;
    case VK_HOME:
        e.goalX = -1;
        MoveTo(e, ctrl || !multi ? 0 : e.lines[static_cast<std::size_t>(LineOf(e, e.caret))].start, shift);
        break;
    case VK_END: {
        e.goalX = -1;
        // next equal to end means no line break characters lie between this line and the following
        // one, so the line was wrapped. A wrapped line from 0 to 10 stops at 9, because position
        // 10 already belongs to the next line. The last line is exempt, as nothing follows it.
        const TEditLine& l = e.lines[static_cast<std::size_t>(LineOf(e, e.caret))];
        // The end of a wrapped line is the start of the next: stop before its last blank.
        int end = l.next == l.end && l.end > l.start && &l != &e.lines.back() ? l.end - 1 : l.end;
        MoveTo(e, ctrl || !multi ? e.Length() : end, shift);
        break;
    }
    case VK_DELETE:
        if (shift) Cut(e);
        else DeleteForward(e);
        break;
    case VK_INSERT:
        if (ctrl) Copy(e);
        else if (shift) Paste(e);
        break;
    default: break;
    }
}

// ---- Mouse

void DragTo(TEditState& e, TPoint p) {
    // The point is pulled inside the format rectangle, whose right and bottom edges are exclusive.
    // The inner max covers an empty rectangle, where Right - 1 would be less than Left and
    // std::clamp needs ordered bounds.
    TPoint inside{std::clamp<LONG>(p.X, e.format.Left, std::max<LONG>(e.format.Right - 1, e.format.Left)),
                  std::clamp<LONG>(p.Y, e.format.Top, std::max<LONG>(e.format.Bottom - 1, e.format.Top))};
    // The anchor stays where the drag began. The view is not scrolled to the caret here, because
    // DragScroll moves it at the timer's pace.
    SetSelection(e, e.anchor, PosFromPoint(e, inside), false);
}

// While the pointer is outside the text during a drag the view moves towards it.
void DragScroll(TEditState& e) {
    bool moved = false;
    if (e.MultiLine()) {
        if (e.lastMouse.Y < e.format.Top) moved |= ScrollToLine(e, e.firstLine - 1);
        else if (e.lastMouse.Y >= e.format.Bottom) moved |= ScrollToLine(e, std::min(e.firstLine + 1, LineCount(e) - VisibleLines(e)));
    }
    if (!e.Wraps()) {
        int step = e.aveCharWidth;
        int maxX = std::max(MaxLineWidth(e) - e.format.Width() + 1, 0);
        if (e.lastMouse.X < e.format.Left) moved |= ScrollToX(e, e.xOffset - step);
        else if (e.lastMouse.X >= e.format.Right) moved |= ScrollToX(e, std::min(e.xOffset + step, maxX));
    }
    if (moved) {
        UpdateScrollBars(e);
        Redraw(e);
    }
    // Needed even when the mouse has not moved: after scrolling, the same point lies over
    // different text.
    DragTo(e, e.lastMouse);
}

void EndDrag(TEditState& e) {
    if (!e.selecting) return;
    // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED back to this window and so
    // calls EndDrag again; that nested call then returns at once.
    e.selecting = false;
    KillTimer(e.hwnd, DragTimer);
    if (GetCapture() == e.hwnd) ReleaseCapture();
}

// ---- Scroll messages

void ScrollEditVertically(TEditState& e, int request, int thumb) {
    if (!e.MultiLine()) return;
    int line = e.firstLine;
    int page = VisibleLines(e);
    switch (request) {
    case SB_LINEUP: --line; break;
    case SB_LINEDOWN: ++line; break;
    case SB_PAGEUP: line -= page; break;
    case SB_PAGEDOWN: line += page; break;
    case SB_TOP: line = 0; break;
    case SB_BOTTOM: line = LineCount(e) - 1; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: line = thumb; break;
    default: return;
    }
    if (ScrollToLine(e, line)) {
        UpdateScrollBars(e);
        Redraw(e);
        UpdateCaret(e);
        Notify(e, EN_VSCROLL);
    }
}

void ScrollEditHorizontally(TEditState& e, int request, int thumb) {
    int x = e.xOffset;
    int page = std::max<int>(e.format.Width(), 1);
    // Leaves one average character free past the longest line. With a 500-pixel line, 8-pixel
    // characters and a 300-pixel rectangle the limit is 208. A text that fits gives 0, so nothing
    // scrolls.
    int maxX = std::max(MaxLineWidth(e) + e.aveCharWidth - page, 0);
    switch (request) {
    case SB_LINELEFT: x -= e.aveCharWidth; break;
    case SB_LINERIGHT: x += e.aveCharWidth; break;
    case SB_PAGELEFT: x -= page; break;
    case SB_PAGERIGHT: x += page; break;
    case SB_LEFT: x = 0; break;
    case SB_RIGHT: x = maxX; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: x = thumb; break;
    default: return;
    }
    if (ScrollToX(e, std::clamp(x, 0, maxX))) {
        UpdateScrollBars(e);
        Redraw(e);
        UpdateCaret(e);
        Notify(e, EN_HSCROLL);
    }
}

// ---- Messages

LRESULT GetLine(TEditState& e, int line, Char* buffer) {
    if (!buffer) return 0;
    WORD size = 0;
    std::memcpy(&size, buffer, sizeof(WORD));
    if (!e.MultiLine()) line = 0;
    if (line < 0 || line >= LineCount(e)) return 0;
    const TEditLine& l = e.lines[static_cast<std::size_t>(line)];
    int n = std::min<int>(l.end - l.start, size);
    std::copy_n(e.text.data() + l.start, n, buffer);
    return n;
}

// index is a character position, not a line number; the answer is the length of the line that
// holds it, without its line break.
LRESULT LineLength(TEditState& e, int index) {
    if (index == -1) {
        // The characters of the selection's lines that are not selected.
        const TEditLine& first = e.lines[static_cast<std::size_t>(LineOf(e, e.SelStart()))];
        const TEditLine& last = e.lines[static_cast<std::size_t>(LineOf(e, e.SelEnd()))];
        // On a line from 0 to 10 with 3 to 7 selected this gives 3 + 3 = 6. The max covers a
        // selection ending within the line break, past last.end, which would otherwise count
        // negative.
        return (e.SelStart() - first.start) + std::max(last.end - e.SelEnd(), 0);
    }
    if (index < 0 || index > e.Length()) return 0;
    const TEditLine& l = e.lines[static_cast<std::size_t>(LineOf(e, index))];
    return l.end - l.start;
}

void SetMargins(TEditState& e, WPARAM flags, LPARAM value) {
    // Compared as a whole before the single bits are tested, because EC_USEFONTINFO has both
    // margin bits set and value would then be read as widths.
    if (flags == EC_USEFONTINFO) {
        // Half an average character on each side keeps text off the border.
        e.leftMargin = e.rightMargin = e.aveCharWidth / 2;
    } else {
        if (flags & EC_LEFTMARGIN) e.leftMargin = LOWORD(static_cast<NativeUInt>(value));
        if (flags & EC_RIGHTMARGIN) e.rightMargin = HIWORD(static_cast<NativeUInt>(value));
    }
}

// Brings everything derived from size, font, style or margins up to date. The rectangle comes
// first because the layout is made for it, and the first line is clamped after the layout because
// that may have fewer lines than before. The clamp needs at least one line, even for an empty
// text.
void Reformat(TEditState& e) {
    UpdateFormatRect(e);
    LayoutAll(e);
    e.firstLine = std::clamp(e.firstLine, 0, LineCount(e) - 1);
    ScrollCaret(e);
    UpdateScrollBars(e);
    Redraw(e);
    UpdateCaret(e);
}

// A rectangle given by the caller is marked as fixed; null goes back to the computed one. The flag
// must be set before Reformat, whose first step is UpdateFormatRect.
void SetFormatRect(TEditState& e, const TRect* r) {
    if (r) {
        e.format = *r;
        e.fixedFormat = true;
    } else {
        e.fixedFormat = false;
    }
    Reformat(e);
}

void SetTabStops(TEditState& e, int count, const int* stops) {
    e.tabStops.clear();
    // Stops come in dialog units, a quarter of the average character width; one beyond the
    // longest line lies at its end.
    auto toPixels = [&](int du) {
        // The product is taken in 64 bits because a caller's stop times the character width can
        // exceed an int. With an 8-pixel average width, 16 units become 16 * 8 / 4 = 32 pixels.
        return static_cast<int>(
            std::clamp<long long>(static_cast<long long>(du) * e.aveCharWidth / 4, -MaxLinePixels, MaxLinePixels));
    };
    if (count == 0 || !stops) return;
    for (int i = 0; i < count; ++i) e.tabStops.push_back(toPixels(stops[i]));
    LayoutAll(e);
}

// The system has one caret per thread, so it is created on gaining focus and destroyed on losing
// it. A new caret is hidden, which lets UpdateCaret place it before it is shown. Losing focus also
// ends a drag, releasing the timer and the mouse capture.
void SetEditFocused(TEditState& e, bool focused) {
    e.focused = focused;
    if (focused) {
        CreateCaret(e.hwnd, nullptr, 1, e.lineHeight);
        UpdateCaret(e);
        ShowCaret(e.hwnd);
    } else {
        EndDrag(e);
        DestroyCaret();
    }
    Redraw(e);
    Notify(e, focused ? EN_SETFOCUS : EN_KILLFOCUS);
}

}  // namespace

// Builds the state and enters it in the table before measuring and setting the text, so messages
// arriving meanwhile can find it. The style has to be read first, since the steps after it depend
// on it. A rich control starts with one format run at position 0, so even an empty text has a
// format. TRUE lets window creation go on.
LRESULT EditInternal::CreateEditState(HWND hwnd, const CREATESTRUCT* cs, bool rich) {
    auto e = std::make_shared<TEditState>();
    e->hwnd = hwnd;
    e->rich = rich;
    if (rich) {
        e->limit = MaxLimit;
        e->runs = {TFormatRun{0, e->defaultFormat}};
        e->insertFormat = e->defaultFormat;
    }
    e->style = static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
    if (e->style & ES_PASSWORD) e->passwordChar = u'*';
    EditStates()[hwnd] = e;
    UpdateMetrics(*e);
    UpdateFormatRect(*e);
    SetText(*e, cs && cs->lpszName ? String(cs->lpszName) : String());
    return TRUE;
}

namespace {

// Fonts and the measuring DC are released here explicitly. The state itself lives on while another
// holder has a pointer to it, which is why measureDC is cleared and not left pointing at a deleted
// DC.
void OnEditDestroy(HWND hwnd) {
    auto e = EditStateOf(hwnd);
    if (!e) return;
    FreeFonts(*e);
    if (e->measureDC) DeleteDC(e->measureDC);
    e->measureDC = nullptr;
    EditStates().erase(hwnd);
}

LRESULT HandleEditMessage(TEditState& e, UINT msg, WPARAM wParam, LPARAM lParam, bool& handled);

}  // namespace

// Creation and destruction are handled apart, because the state does not exist before the one or
// after the other. Messages that arrive without a state, such as those sent ahead of WM_NCCREATE,
// go to the default procedure, as do those HandleEditMessage marks as not handled.
LRESULT EditWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
        DefWindowProc(hwnd, msg, wParam, lParam);
        return CreateEditState(hwnd, reinterpret_cast<const CREATESTRUCT*>(lParam), false);
    }
    if (msg == WM_NCDESTROY) {
        OnEditDestroy(hwnd);
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    PEditState e = EditStateOf(hwnd);  // kept alive while a notification runs
    if (!e) return DefWindowProc(hwnd, msg, wParam, lParam);
    bool handled = true;
    LRESULT result = HandleEditMessage(*e, msg, wParam, lParam, handled);
    return handled ? result : DefWindowProc(hwnd, msg, wParam, lParam);
}

void RegisterEditClass() {
    WNDCLASSEX wc;
    // Without CS_DBLCLKS the system would send no WM_LBUTTONDBLCLK, and selecting a word by double
    // click would not work.
    wc.style = CS_DBLCLKS | CS_GLOBALCLASS;
    wc.lpfnWndProc = EditWndProc;
    wc.hCursor = LoadCursor(nullptr, IDC_IBEAM);
    wc.lpszClassName = u"Edit";
    RegisterClassEx(&wc);
}

namespace {

// Cases that return have dealt with the message. A case that breaks, like the wheel on a
// single-line control or a foreign timer, reaches the end, where handled becomes false and the
// default procedure takes over.
LRESULT HandleEditMessage(TEditState& e, UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) {
    switch (msg) {
    case WM_CREATE: return 0;
    case WM_SETTEXT: {
        auto* text = reinterpret_cast<const Char*>(lParam);
        SetText(e, text ? String(text) : String());
        ScrollCaret(e);
        // A multi-line control does not report text set from outside; a single line does.
        if (!e.MultiLine()) {
            Notify(e, EN_UPDATE);
            Notify(e, EN_CHANGE);
        }
        return TRUE;
    }
    case WM_GETTEXT: {
        auto* buffer = reinterpret_cast<Char*>(lParam);
        if (!buffer || wParam == 0) return 0;
        // wParam counts the terminator: with wParam 5 and a text of 8 units, 4 are copied, a zero
        // follows and the answer is 4.
        std::size_t n = std::min<std::size_t>(e.text.size(), static_cast<std::size_t>(wParam) - 1);
        std::copy_n(e.text.data(), n, buffer);
        buffer[n] = 0;
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: return e.Length();
    case WM_SETFONT:
        e.font = reinterpret_cast<HFONT>(wParam);
        UpdateMetrics(e);
        // The caret's height is fixed when it is created, so a new line height needs a new caret;
        // CreateCaret replaces the old one.
        if (e.focused) {
            CreateCaret(e.hwnd, nullptr, 1, e.lineHeight);
            ShowCaret(e.hwnd);
        }
        Reformat(e);
        // A zero low word means the caller wants no repaint, so the invalidation made by Reformat
        // is taken back.
        if (!LOWORD(static_cast<NativeUInt>(lParam))) ValidateRect(e.hwnd, nullptr);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(e.font);
    case WM_SIZE: Reformat(e); return 0;
    case WM_STYLECHANGED:
        if (wParam == static_cast<WPARAM>(GWL_STYLE)) {
            DWORD old = e.style;
            // e.style is a copy of the window's style and is refreshed here, also when
            // EM_SETREADONLY or EM_SETPASSWORDCHAR changes it through SetWindowLong. A password
            // character already chosen is kept; the asterisk is just the default.
            e.style = reinterpret_cast<const STYLESTRUCT*>(lParam)->styleNew;
            if ((e.style & ES_PASSWORD) && !(old & ES_PASSWORD) && !e.passwordChar) e.passwordChar = u'*';
            Reformat(e);
        }
        return 0;
    case WM_ENABLE: Redraw(e); return 0;
    case WM_SETREDRAW:
        e.redraw = wParam != 0;
        Redraw(e);
        return 0;
    case WM_GETDLGCODE: {
        LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        // In a dialog, Enter and Tab would otherwise go to the default button and to focus
        // movement; a multi-line control needs them as text.
        if (e.MultiLine()) code |= DLGC_WANTALLKEYS;
        return code;
    }
    case WM_SETFOCUS: SetEditFocused(e, true); return 0;
    case WM_KILLFOCUS: SetEditFocused(e, false); return 0;
    // Reports the background as done, so the system does not erase it; painting it is left to
    // Paint.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        // A DC in wParam comes from a caller that wants the control drawn there. BeginPaint is
        // skipped, so the window's own update region stays as it is.
        if (wParam) {
            Paint(e, reinterpret_cast<HDC>(wParam));
            return 0;
        }
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(e.hwnd, &ps);
        if (dc) Paint(e, dc);
        EndPaint(e.hwnd, &ps);
        return 0;
    }
    case WM_CHAR: OnEditChar(e, static_cast<Char>(wParam)); return 0;
    case WM_KEYDOWN: OnEditKeyDown(e, static_cast<WORD>(wParam)); return 0;
    case WM_LBUTTONDOWN: {
        // Focus is taken before the selection changes, so the caret already exists when
        // SetSelection updates it. With Shift held the old anchor stays and the click extends the
        // selection.
        if (GetFocus() != e.hwnd) SetFocus(e.hwnd);
        TPoint p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        int pos = PosFromPoint(e, p);
        e.goalX = -1;
        SetSelection(e, (wParam & MK_SHIFT) ? e.anchor : pos, pos, true);
        e.selecting = true;
        e.lastMouse = p;
        SetCapture(e.hwnd);
        SetTimer(e.hwnd, DragTimer, DragInterval, nullptr);
        return 0;
    }
    case WM_LBUTTONDBLCLK: {
        int start = 0, end = 0;
        WordAt(e, PosFromPoint(e, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}), start, end);
        SetSelection(e, start, end, true);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (e.selecting) {
            e.lastMouse = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            DragTo(e, e.lastMouse);
        }
        return 0;
    case WM_LBUTTONUP: EndDrag(e); return 0;
    case WM_CAPTURECHANGED:
        // lParam names the window gaining the capture. If another one takes it, the button release
        // may never arrive here, so the drag ends now.
        if (reinterpret_cast<HWND>(lParam) != e.hwnd) EndDrag(e);
        return 0;
    case WM_TIMER:
        if (wParam == DragTimer) {
            if (e.selecting) DragScroll(e);
            else KillTimer(e.hwnd, DragTimer);
            return 0;
        }
        break;
    case WM_MOUSEWHEEL:
        if (e.MultiLine()) {
            // One notch is 120 units and scrolls three lines: a delta of 240 gives two notches, so
            // six steps up.
            int notches = GET_WHEEL_DELTA_WPARAM(wParam) / 120;
            for (int i = 0; i < std::abs(notches) * 3; ++i) ScrollEditVertically(e, notches > 0 ? SB_LINEUP : SB_LINEDOWN, 0);
            return 0;
        }
        break;
    case WM_VSCROLL: ScrollEditVertically(e, LOWORD(wParam), static_cast<SHORT>(HIWORD(wParam))); return 0;
    case WM_HSCROLL: ScrollEditHorizontally(e, LOWORD(wParam), static_cast<SHORT>(HIWORD(wParam))); return 0;
    case WM_COPY: Copy(e); return 0;
    case WM_CUT: Cut(e); return 0;
    case WM_PASTE: Paste(e); return 0;
    case WM_CLEAR: Clear(e); return 0;
    case WM_UNDO:
    case EM_UNDO: return Undo(e) ? TRUE : FALSE;

    case EM_GETSEL: {
        auto start = static_cast<DWORD>(e.SelStart()), end = static_cast<DWORD>(e.SelEnd());
        if (wParam) *reinterpret_cast<DWORD*>(wParam) = start;
        if (lParam) *reinterpret_cast<DWORD*>(lParam) = end;
        // Each half of the result has 16 bits, so a position such as 70000 cannot be returned that
        // way and the answer is -1. The pointers receive the full values in either case.
        return (start > 0xFFFF || end > 0xFFFF) ? -1 : MAKELRESULT(static_cast<int>(start), static_cast<int>(end));
    }
    case EM_SETSEL: {
        int anchor = Signed(wParam), caret = Signed(static_cast<NativeUInt>(lParam));
        // An anchor of -1 drops the selection at the caret. Otherwise a negative caret means the
        // end of the text, so 0 and -1 select everything. The ends are not sorted: 5 and 2 leave
        // the caret at 2.
        if (anchor == -1) {
            SetSelection(e, e.caret, e.caret, !e.MultiLine());
            return 0;
        }
        if (caret < 0) caret = e.Length();
        SetSelection(e, std::max(anchor, 0), caret, !e.MultiLine());
        return 0;
    }
    case EM_GETRECT:
        if (lParam) *reinterpret_cast<TRect*>(lParam) = e.format;
        return 0;
    case EM_SETRECT:
    case EM_SETRECTNP:
        SetFormatRect(e, reinterpret_cast<const TRect*>(lParam));
        if (msg == EM_SETRECTNP) ValidateRect(e.hwnd, nullptr);
        return 0;
    case EM_SCROLL: {
        if (!e.MultiLine()) return FALSE;
        // Only the line and page requests, values 0 to 3, are accepted. The low word of the answer
        // is the number of lines really scrolled, which is smaller near an end and negative
        // upwards.
        if (wParam > SB_PAGEDOWN) return FALSE;
        int before = e.firstLine;
        ScrollEditVertically(e, static_cast<int>(wParam), 0);
        return MAKELRESULT(e.firstLine - before, TRUE);
    }
    case EM_LINESCROLL: {
        if (!e.MultiLine()) return FALSE;
        // Both directions scroll whatever the other did.
        // The counts come from the caller: added in 64 bits and kept within the text's reach.
        const long long line = static_cast<long long>(e.firstLine) + Signed(static_cast<NativeUInt>(lParam));
        const long long x = static_cast<long long>(e.xOffset) + static_cast<long long>(Signed(wParam)) * e.aveCharWidth;
        const bool scrolledLines = ScrollToLine(e, static_cast<int>(std::clamp<long long>(line, 0, INT_MAX)));
        const bool scrolledColumns =
            !e.Wraps() && ScrollToX(e, static_cast<int>(std::clamp<long long>(x, 0, MaxLinePixels)));
        if (scrolledLines || scrolledColumns) {
            UpdateScrollBars(e);
            Redraw(e);
            UpdateCaret(e);
        }
        return TRUE;
    }
    case EM_SCROLLCARET: ScrollCaret(e); UpdateCaret(e); return TRUE;
    case EM_GETMODIFY: return e.modified ? TRUE : FALSE;
    case EM_SETMODIFY: e.modified = wParam != 0; return 0;
    case EM_GETLINECOUNT: return LineCount(e);
    case EM_LINEINDEX: {
        int line = Signed(wParam);
        if (line == -1) line = LineOf(e, e.caret);
        if (line < 0 || line >= LineCount(e)) return -1;
        return e.lines[static_cast<std::size_t>(line)].start;
    }
    case EM_SETHANDLE:
    case EM_GETHANDLE: return 0;  // the text is not kept in a local memory block
    case EM_GETTHUMB: return e.MultiLine() ? e.firstLine : 0;
    case EM_LINELENGTH: return LineLength(e, Signed(wParam));
    case EM_REPLACESEL: {
        auto* text = reinterpret_cast<const Char*>(lParam);
        ReplaceSelection(e, text ? String(text) : String(), TEditRun::None, wParam != 0);
        return 0;
    }
    case EM_GETLINE: return GetLine(e, Signed(wParam), reinterpret_cast<Char*>(lParam));
    case EM_LIMITTEXT: {
        int limit = Signed(wParam);
        e.limit = limit <= 0 ? MaxLimit : limit;
        return 0;
    }
    case EM_GETLIMITTEXT: return e.limit;
    case EM_CANUNDO: return e.canUndo ? TRUE : FALSE;
    case EM_FMTLINES: return wParam != 0;
    case EM_LINEFROMCHAR: {
        int index = Signed(wParam);
        if (index == -1) return LineOf(e, e.SelStart());
        return LineOf(e, std::clamp(index, 0, e.Length()));
    }
    case EM_SETTABSTOPS:
        if (!e.MultiLine()) return FALSE;
        SetTabStops(e, Signed(wParam), reinterpret_cast<const int*>(lParam));
        Redraw(e);
        return TRUE;
    case EM_SETPASSWORDCHAR: {
        auto c = static_cast<Char>(wParam);
        // Set before SetWindowLong, because the WM_STYLECHANGED that call sends puts in an
        // asterisk when it finds no character yet.
        e.passwordChar = c;
        DWORD style = static_cast<DWORD>(GetWindowLong(e.hwnd, GWL_STYLE));
        DWORD wanted = c ? (style | ES_PASSWORD) : (style & ~ES_PASSWORD);
        if (wanted != style) SetWindowLong(e.hwnd, GWL_STYLE, static_cast<LONG>(wanted));
        Reformat(e);
        return 0;
    }
    case EM_GETPASSWORDCHAR: return (e.style & ES_PASSWORD) ? e.passwordChar : 0;
    case EM_EMPTYUNDOBUFFER: EmptyUndo(e); return 0;
    case EM_GETFIRSTVISIBLELINE:
        if (e.MultiLine()) return e.firstLine;
        // For a single line the answer is not a line but the position of the first visible
        // character, found at the current horizontal offset.
        return PosFromLineX(e, 0, e.xOffset);
    case EM_SETREADONLY: {
        DWORD style = static_cast<DWORD>(GetWindowLong(e.hwnd, GWL_STYLE));
        DWORD wanted = wParam ? (style | ES_READONLY) : (style & ~ES_READONLY);
        if (wanted != style) SetWindowLong(e.hwnd, GWL_STYLE, static_cast<LONG>(wanted));
        Redraw(e);
        return TRUE;
    }
    case EM_SETWORDBREAKPROC: e.wordBreakProc = reinterpret_cast<EDITWORDBREAKPROC>(lParam); return 0;
    case EM_GETWORDBREAKPROC: return reinterpret_cast<LRESULT>(e.wordBreakProc);
    case EM_SETMARGINS: SetMargins(e, wParam, lParam); Reformat(e); return 0;
    case EM_GETMARGINS: return MAKELRESULT(e.leftMargin, e.rightMargin);
    case EM_POSFROMCHAR: {
        int index = Signed(wParam);
        // The position just past the last character is refused too, so an empty text answers -1
        // for any index.
        if (index < 0 || index >= e.Length()) return -1;
        TPoint p = ClientPosOf(e, index);
        return MAKELRESULT(p.X, p.Y);
    }
    case EM_CHARFROMPOS: {
        TPoint p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        int pos = PosFromPoint(e, p);
        return MAKELRESULT(pos, LineOf(e, pos));
    }
    case EM_SETCUEBANNER: {
        if (e.MultiLine()) return FALSE;
        auto* text = reinterpret_cast<const Char*>(lParam);
        e.cueBanner = text ? String(text) : String();
        e.cueWhenFocused = wParam != 0;
        Redraw(e);
        return TRUE;
    }
    case EM_GETCUEBANNER: {
        auto* buffer = reinterpret_cast<Char*>(wParam);
        int size = Signed(static_cast<NativeUInt>(lParam));
        if (!buffer || size <= 0) return FALSE;
        // size includes the terminator, so at most size - 1 units are copied. A shortened banner
        // still answers TRUE.
        std::size_t n = std::min<std::size_t>(e.cueBanner.size(), static_cast<std::size_t>(size) - 1);
        std::copy_n(e.cueBanner.data(), n, buffer);
        buffer[n] = 0;
        return TRUE;
    }
    default: break;
    }
    handled = false;
    return 0;
}

}  // namespace
