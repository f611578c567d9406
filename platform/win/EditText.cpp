// The edit's text changes: character and word steps, the filters of the case styles, the
// limit, one level of undo and the change notifications.

#include "platform/win/EditInternal.h"

#include <algorithm>

namespace EditInternal {

// Line ends count as blanks, so word steps cross from one line to the next.
bool IsBlank(Char c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

namespace {

// True when pos lies between the CR and LF of one line break. The position functions use it to
// treat the pair as a single step.
bool IsPairMiddle(const TEditState& e, int pos) {
    return pos > 0 && pos < e.Length() && e.text[static_cast<std::size_t>(pos - 1)] == u'\r' &&
           e.text[static_cast<std::size_t>(pos)] == u'\n';
}

Char ToUpper(Char c) {
    if (c >= u'a' && c <= u'z') return static_cast<Char>(c - 32);
    // The Latin-1 letters also lie 32 apart: 0xE9 becomes 0xC9. 0xF7 is the division sign, and
    // 0xFF has its capital outside Latin-1, so both stay as they are.
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return static_cast<Char>(c - 32);
    return c;
}

Char ToLower(Char c) {
    if (c >= u'A' && c <= u'Z') return static_cast<Char>(c + 32);
    // 0xD7 is the multiplication sign. 0xDF, the sharp s, has no partner 32 higher and falls
    // outside the range.
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) return static_cast<Char>(c + 32);
    return c;
}

}  // namespace

int PrevPos(const TEditState& e, int pos) {
    if (pos <= 0) return 0;
    pos = std::min(pos, e.Length());
    // In "ab\r\nc", position 4 goes back to 2, over the whole line break.
    return IsPairMiddle(e, pos - 1) ? pos - 2 : pos - 1;
}

int NextPos(const TEditState& e, int pos) {
    if (pos >= e.Length()) return e.Length();
    pos = std::max(pos, 0);
    return IsPairMiddle(e, pos + 1) ? pos + 2 : pos + 1;
}

// Brings any number into the text. A position inside a CR LF pair moves to before the CR.
int ClampPos(const TEditState& e, int pos) {
    pos = std::clamp(pos, 0, e.Length());
    return IsPairMiddle(e, pos) ? pos - 1 : pos;
}

// Skips blanks to the left, then the word before them: in "one two", 7 goes to 4 and 4 goes to 0.
// Without a callback, pos must already lie within the text.
int PrevWord(TEditState& e, int pos) {
    // The callback may answer any number, so its result is clamped before use.
    if (e.wordBreakProc) return ClampPos(e, e.wordBreakProc(e.text.data(), pos, e.Length(), WB_LEFT));
    while (pos > 0 && IsBlank(e.text[static_cast<std::size_t>(pos - 1)])) --pos;
    while (pos > 0 && !IsBlank(e.text[static_cast<std::size_t>(pos - 1)])) --pos;
    return pos;
}

// Skips the rest of the word first and then the blanks, so it lands on the start of the next word:
// in "one two", 0 goes to 4.
int NextWord(TEditState& e, int pos) {
    if (e.wordBreakProc) return ClampPos(e, e.wordBreakProc(e.text.data(), pos, e.Length(), WB_RIGHT));
    int n = e.Length();
    while (pos < n && !IsBlank(e.text[static_cast<std::size_t>(pos)])) ++pos;
    while (pos < n && IsBlank(e.text[static_cast<std::size_t>(pos)])) ++pos;
    return pos;
}

// A word takes its trailing spaces and tabs with it: in "one two", position 1 gives 0..4. Line
// ends are never included, so a position at a line break with no space or tab before it gives an
// empty range.
void WordAt(const TEditState& e, int pos, int& start, int& end) {
    int n = e.Length();
    pos = std::clamp(pos, 0, n);
    auto at = [&](int i) { return e.text[static_cast<std::size_t>(i)]; };
    auto spaceOrTab = [](Char c) { return c == u' ' || c == u'\t'; };
    start = end = pos;
    if (pos < n && IsBlank(at(pos))) {
        // On blanks: the blanks themselves.
        while (start > 0 && spaceOrTab(at(start - 1))) --start;
        while (end < n && spaceOrTab(at(end))) ++end;
        return;
    }
    while (start > 0 && !IsBlank(at(start - 1))) --start;
    while (end < n && !IsBlank(at(end))) ++end;
    while (end < n && spaceOrTab(at(end))) ++end;
}

// Cuts a single-line edit's text at the first line break, then changes case one character for one,
// so case never alters the length. Uppercase wins if both styles are set.
String FilterText(const TEditState& e, const String& text) {
    String out = text;
    if (!e.MultiLine()) {
        auto cut = out.find_first_of(u"\r\n");
        if (cut != String::npos) out.resize(cut);
    }
    if (e.style & ES_UPPERCASE)
        for (auto& c : out) c = ToUpper(c);
    else if (e.style & ES_LOWERCASE)
        for (auto& c : out) c = ToLower(c);
    return out;
}

void Notify(TEditState& e, WORD code) {
    if (!(GetWindowLong(e.hwnd, GWL_STYLE) & WS_CHILD)) return;
    // A rich edit reports changes only when its event mask asks for them.
    if (e.rich && ((code == EN_CHANGE && !(e.eventMask & 0x1)) || (code == EN_UPDATE && !(e.eventMask & 0x2)) ||
                   ((code == EN_HSCROLL || code == EN_VSCROLL) && !(e.eventMask & 0x4))))
        return;
    HWND parent = GetParent(e.hwnd);
    if (!parent) return;
    // The message is sent, not posted: the parent's handler has run, and may have called back into
    // the edit, by the time this returns.
    SendMessage(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(e.hwnd), code), reinterpret_cast<LPARAM>(e.hwnd));
}

namespace {

// Tells whether a change belongs to the same undo step as the last one. If so, ReplaceRange keeps
// the older snapshot, and one undo takes back the whole run.
bool ContinuesRun(const TEditState& e, TEditRun run, int start, int end) {
    if (run == TEditRun::None || run != e.run || !e.canUndo) return false;
    if (run == TEditRun::Typing) return start == end && start == e.runPos;
    // Backspace removes text ending at runPos, forward delete removes text starting there, and
    // both continue a deletion.
    return start == e.runPos || end == e.runPos;
}

// Puts [start, end) := text, and lays the touched lines out again.
void Splice(TEditState& e, int start, int end, const String& text) {
    // The text must change first: SpliceRuns works out the old length from the new one.
    e.text.replace(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start), text);
    if (e.rich) {
        // A copy, because SpliceRuns replaces the vector of runs.
        TCharFormat before = e.runs.empty() ? e.defaultFormat : FormatAt(e, 0);
        SpliceRuns(e, start, end, static_cast<int>(text.size()), e.insertFormat);
        if (!(FormatAt(e, 0) == before) || e.runs.size() > 1) UpdateMetrics(e);
    }
    LayoutChange(e, start, end, start + static_cast<int>(text.size()));
}

// The common end of every edit and undo. The parent is told last, so its handlers find the
// scrolling and the caret already up to date.
void AfterChange(TEditState& e) {
    e.modified = true;
    e.goalX = -1;
    ScrollCaret(e);
    UpdateScrollBars(e);
    Redraw(e);
    UpdateCaret(e);
    Notify(e, EN_UPDATE);
    Notify(e, EN_CHANGE);
}

}  // namespace

bool ReplaceSelection(TEditState& e, const String& text, TEditRun run, bool canUndo) {
    return ReplaceRange(e, e.SelStart(), e.SelEnd(), text, run, canUndo);
}

// Answers false when nothing was changed in the end. In that case the undo state stays as it was
// and at most EN_MAXTEXT is sent.
bool ReplaceRange(TEditState& e, int start, int end, const String& text, TEditRun run, bool canUndo) {
    String insert = FilterText(e, text);
    bool maxed = false;
    // The limit only stops what comes in: text already there is never cut.
    Int64 room = static_cast<Int64>(e.limit) - (e.Length() - (end - start));
    // The replaced text makes room: with limit 10, length 9 and 2 characters replaced, 10 - 7 = 3
    // may come in. Text already over the limit makes room negative, which counts as 0.
    if (static_cast<Int64>(insert.size()) > std::max<Int64>(room, 0)) {
        insert.resize(static_cast<std::size_t>(std::max<Int64>(room, 0)));
        // The cut may have split a CR LF pair, so a CR left at the end goes too.
        if (!insert.empty() && insert.back() == u'\r') insert.pop_back();
        // Nor is a character cut in two: a surrogate pair goes in whole or not at all.
        if (!insert.empty() && insert.back() >= 0xD800 && insert.back() <= 0xDBFF) insert.pop_back();
        maxed = true;
    }
    if (insert.empty() && start == end) {
        if (maxed) Notify(e, EN_MAXTEXT);
        return false;
    }
    // Decided before the text changes. A continued run also saves copying the whole text on each
    // keystroke.
    bool continues = ContinuesRun(e, run, start, end);
    String before;
    std::vector<TFormatRun> beforeRuns;
    int beforeAnchor = e.anchor, beforeCaret = e.caret;
    if (!continues) {
        before = e.text;
        beforeRuns = e.runs;
    }
    Splice(e, start, end, insert);
    // Where the control cannot scroll, what does not fit is taken back character by
    // character.
    int inserted = static_cast<int>(insert.size());
    while (inserted > 0 && !TextFits(e)) {
        int last = start + inserted;
        int cut = IsPairMiddle(e, last - 1) ? 2 : 1;
        Splice(e, last - cut, last, String());
        inserted -= cut;
        maxed = true;
    }
    if (inserted == 0 && start == end) {
        if (maxed) Notify(e, EN_MAXTEXT);
        return false;
    }
    if (!continues) {
        e.undoRuns = std::move(beforeRuns);
        e.undoText = std::move(before);
        e.undoAnchor = beforeAnchor;
        e.undoCaret = beforeCaret;
        e.canUndo = canUndo;
        // A change that cannot be undone also drops the older snapshot, which no longer matches
        // the text.
        if (!canUndo) e.undoText.clear();
    }
    e.run = canUndo ? run : TEditRun::None;
    e.anchor = e.caret = start + inserted;
    e.runPos = e.caret;
    // Backspacing at 5 removes [4, 5) and leaves runPos at 4, so the next one, [3, 4), ends there
    // and continues the run.
    if (run == TEditRun::Deleting) e.runPos = start;
    AfterChange(e);
    if (maxed) Notify(e, EN_MAXTEXT);
    return true;
}

bool Undo(TEditState& e) {
    if (!e.canUndo) return false;
    std::swap(e.text, e.undoText);
    // Runs hold positions in the text, so the two are swapped together.
    std::swap(e.runs, e.undoRuns);
    if (e.rich) UpdateMetrics(e);
    std::swap(e.anchor, e.undoAnchor);
    std::swap(e.caret, e.undoCaret);
    // The undone state is kept, so a second undo redoes.
    e.run = TEditRun::None;
    e.anchor = ClampPos(e, e.anchor);
    e.caret = ClampPos(e, e.caret);
    // The two texts may differ anywhere, so everything is laid out again instead of one changed
    // range.
    LayoutAll(e);
    AfterChange(e);
    return true;
}

void EmptyUndo(TEditState& e) {
    e.canUndo = false;
    e.undoText.clear();
    e.undoRuns.clear();
    e.run = TEditRun::None;
}

// Replaces everything without applying the limit, recording undo or notifying the parent.
void SetText(TEditState& e, const String& text) {
    e.text = text;
    if (e.style & (ES_UPPERCASE | ES_LOWERCASE)) {
        TEditState filter;
        // The multi-line style on this temporary state keeps FilterText from cutting at a line
        // break, so only the case changes.
        filter.style = e.style | ES_MULTILINE;
        e.text = FilterText(filter, text);
    }
    e.anchor = e.caret = 0;
    e.firstLine = 0;
    e.xOffset = 0;
    e.goalX = -1;
    e.modified = false;
    if (e.rich) {
        e.runs = {TFormatRun{0, e.defaultFormat}};
        e.insertFormat = e.defaultFormat;
        UpdateMetrics(e);
    }
    // The old snapshot belongs to the text just replaced.
    EmptyUndo(e);
    LayoutAll(e);
    UpdateScrollBars(e);
    Redraw(e);
    UpdateCaret(e);
}

}  // namespace EditInternal
