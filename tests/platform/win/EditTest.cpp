/*
 * Drives edit controls with window messages and played key sequences, and checks text, selection,
 * notifications, clipboard and pixel positions. Single-line key handling runs from a table, one
 * row per test. Multi-line tests use a fixture that sizes the window in whole characters and
 * lines, so that wraps and scroll positions can be worked out by hand. Other tests send messages
 * directly, among them ones with out-of-range numbers, null pointers and short buffers. The
 * control handle and the recorded notification codes are shared through the fixture, so a test
 * that switches styles midway destroys its control before making the next.
 */
#include "EditTestSupport.h"

#include "platform/rtl/CodePage.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace {

// One key sequence with the state it starts from and the state it must leave behind. The counts
// are exact, so a notification sent twice fails a row just as a lost one does.
struct TKeyCase {
    const char* name;
    DWORD style;
    const Char* initial;
    int limit;  // 0: the default
    // Plain characters are typed as they stand; a name in angle brackets is a single key, with C-
    // for Ctrl and S- for Shift.
    const char* keys;
    const Char* text;
    // The end of the selection that stays put while Shift moves the other: "abc<S-Home>" leaves
    // the anchor at 3 and the caret at 0.
    int anchor;
    int caret;
    int changes;          // EN_CHANGE
    const Char* clipIn;   // the clipboard before the keys
    const Char* clipOut;  // and after them
    int maxText;          // EN_MAXTEXT
    int beeps;
};

std::ostream& operator<<(std::ostream& os, const TKeyCase& c) { return os << c.name; }

constexpr DWORD Single = ES_AUTOHSCROLL;

// Rows that must leave the clipboard alone have this text before and after, so a stray copy or cut
// shows up as a difference.
constexpr const Char* B = u"before";

// Counts follow from the keys. "abcdef<S-Left><S-Left>X" gives 7 changes: six letters and one for
// the replacement. Undoing a typing run is one change, so "abc<C-z>" gives 4. With a limit of 5,
// "abcdefg" reports EN_MAXTEXT twice, for f and g, without a beep. In the read-only row x, BS,
// C-x, C-v, C-z and Del beep once each, which makes 6, while moving, selecting and copying stay
// silent.
const TKeyCase SingleLineCases[] = {
    // name, style, initial text, limit, keys, text, anchor, caret, EN_CHANGE, clipboard before and after,
    // EN_MAXTEXT, beeps
    {"typing", Single, u"", 0, "hello world", u"hello world", 11, 11, 11, B, B, 0, 0},
    {"word left", Single, u"", 0, "hello world<C-Left>", u"hello world", 6, 6, 11, B, B, 0, 0},
    {"two words left", Single, u"", 0, "hello world<C-Left><C-Left>", u"hello world", 0, 0, 11, B, B, 0, 0},
    {"word right", Single, u"hello  big world", 0, "<C-Right>", u"hello  big world", 7, 7, 0, B, B, 0, 0},
    {"words right to the end", Single, u"hello world", 0, "<C-Right><C-Right><C-Right>", u"hello world", 11, 11, 0, B, B,
     0, 0},
    {"shift extends left", Single, u"", 0, "abcdef<Left><Left><S-Left><S-Left>", u"abcdef", 4, 2, 6, B, B, 0, 0},
    {"shift crosses the anchor", Single, u"abcdef", 0, "<Right><Right><S-Right><S-Right><S-Left><S-Left><S-Left>",
     u"abcdef", 2, 1, 0, B, B, 0, 0},
    {"shift home", Single, u"", 0, "abc<S-Home>", u"abc", 3, 0, 3, B, B, 0, 0},
    {"shift word right", Single, u"one two", 0, "<C-S-Right>", u"one two", 0, 4, 0, B, B, 0, 0},
    {"left collapses a selection", Single, u"abcdef", 0, "<End><S-Left><S-Left><Left>", u"abcdef", 4, 4, 0, B, B, 0, 0},
    {"typing replaces the selection", Single, u"", 0, "abcdef<S-Left><S-Left>X", u"abcdX", 5, 5, 7, B, B, 0, 0},
    {"undo a typing run", Single, u"", 0, "abc<C-z>", u"", 0, 0, 4, B, B, 0, 0},
    {"undo twice redoes", Single, u"", 0, "abc<C-z><C-z>", u"abc", 3, 3, 5, B, B, 0, 0},
    {"a move ends the run", Single, u"", 0, "abc<Left>d<C-z>", u"abc", 2, 2, 5, B, B, 0, 0},
    {"backspaces are one step", Single, u"", 0, "abcd<BS><BS><C-z>", u"abcd", 4, 4, 7, B, B, 0, 0},
    {"delete forward", Single, u"abcd", 0, "<Del><Del>", u"cd", 0, 0, 2, B, B, 0, 0},
    {"ctrl backspace deletes a word", Single, u"", 0, "hello world<C-BS>", u"hello ", 6, 6, 12, B, B, 0, 0},
    {"copy and paste", Single, u"", 0, "hello<S-Home><C-c><End> <C-v>", u"hello hello", 11, 11, 7, B, u"hello", 0, 0},
    {"cut", Single, u"hello", 0, "<End><S-Home><C-x>", u"", 0, 0, 1, B, u"hello", 0, 0},
    {"undo a paste", Single, u"ab", 0, "<End><C-v><C-z>", u"ab", 2, 2, 2, u"xyz", u"xyz", 0, 0},
    {"shift delete and shift insert", Single, u"ab", 0, "<End><S-Left><S-Del><S-Ins><S-Ins>", u"abb", 3, 3, 3, B, u"b",
     0, 0},
    {"ctrl insert copies", Single, u"ab", 0, "<S-End><C-Ins>", u"ab", 0, 2, 0, B, u"ab", 0, 0},
    {"select all", Single, u"abc", 0, "<C-a>", u"abc", 0, 3, 0, B, B, 0, 0},
    {"up and down step sideways", Single, u"abc", 0, "<End><Up><Up><Down>", u"abc", 2, 2, 0, B, B, 0, 0},
    {"enter and tab are not text", Single, u"", 0, "a<Enter>\tb", u"ab", 2, 2, 2, B, B, 0, 0},
    {"the limit cuts typing", Single, u"", 5, "abcdefg", u"abcde", 5, 5, 5, B, B, 2, 0},
    {"the limit cuts a paste", Single, u"ab", 5, "<End><C-v>", u"ab123", 5, 5, 1, u"123456", u"123456", 1, 0},
    {"the limit keeps longer text", Single, u"abcdefgh", 5, "<End>x<BS>", u"abcdefg", 7, 7, 1, B, B, 1, 0},
    {"upper case", Single | ES_UPPERCASE, u"", 0, "abc", u"ABC", 3, 3, 3, B, B, 0, 0},
    {"upper case paste", Single | ES_UPPERCASE, u"", 0, "<C-v>", u"\u00d1AND\u00da", 5, 5, 1, u"\u00f1and\u00fa",
     u"\u00f1and\u00fa", 0, 0},
    {"lower case", Single | ES_LOWERCASE, u"", 0, "ABc", u"abc", 3, 3, 3, B, B, 0, 0},
    {"numbers only", Single | ES_NUMBER, u"", 0, "1a2.3", u"123", 3, 3, 3, B, B, 0, 2},
    {"read-only selects and copies", Single | ES_READONLY, u"fixed", 0, "<End>x<BS><S-Home><C-c><C-x><C-v><C-z><Del>",
     u"fixed", 5, 0, 0, B, u"fixed", 0, 6},
    {"password hides from the clipboard", Single | ES_PASSWORD, u"", 0, "secret<S-Home><C-c><C-x>", u"secret", 6, 0, 6,
     B, B, 0, 0},
    {"single line paste stops at a break", Single, u"", 0, "<C-v>", u"one", 3, 3, 1, u"one\r\ntwo", u"one\r\ntwo", 0,
     0},
};

class EditKeys : public EditTest, public ::testing::WithParamInterface<TKeyCase> {};

// Sets up clipboard, control, limit and caret, plays the keys with a check after each step, then
// compares the final state with the row.
TEST_P(EditKeys, KeySequenceGivesTextSelectionNotificationsAndClipboard) {
    const TKeyCase& c = GetParam();
    PutClipboard(c.clipIn);
    MakeEdit(c.style, c.initial);
    // Set once the initial text is in place, so a row may start above its limit: "abcdefgh" with
    // limit 5 keeps its eight characters, refuses x and still lets BS shorten it to seven.
    if (c.limit) SendMessage(edit_, EM_LIMITTEXT, static_cast<WPARAM>(c.limit), 0);
    // Rows start with the caret before the first character, which is why those that work from the
    // end of their initial text press End first.
    SendMessage(edit_, EM_SETSEL, 0, 0);
    // After every step the caret is drawn at one end of the selection.
    Play(c.keys, [&](const std::string& step) {
        DWORD start = 0, end = 0;
        // EM_GETSEL reports the lower index first and does not tell which end is the caret, so the
        // check below accepts either.
        SendMessage(edit_, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        TPoint p;
        GetCaretPos(&p);
        // Turns the drawn caret's pixel position back into a character index. The extra pixel
        // downwards puts the point inside the line instead of on its top edge.
        auto at = static_cast<DWORD>(LOWORD(SendMessage(edit_, EM_CHARFROMPOS, 0, MAKELPARAM(p.X, p.Y + 1))));
        EXPECT_TRUE(at == start || at == end) << "after " << step << ": caret at " << at << ", selection " << start
                                              << ".." << end;
    });
    EXPECT_EQ(Text(), String(c.text));
    // Starting from -1, which no row expects, makes outputs that were left unwritten fail the
    // comparison.
    int anchor = -1, caret = -1;
    Selection(anchor, caret);
    EXPECT_EQ(anchor, c.anchor);
    EXPECT_EQ(caret, c.caret);
    EXPECT_EQ(Count(EN_CHANGE), c.changes);
    EXPECT_EQ(Count(EN_MAXTEXT), c.maxText);
    EXPECT_EQ(Beeps, c.beeps);
    EXPECT_EQ(ClipboardText(), String(c.clipOut));
    // The caret is drawn where the active end is.
    TPoint p;
    GetCaretPos(&p);
    LRESULT pos = SendMessage(edit_, EM_POSFROMCHAR, static_cast<WPARAM>(caret), 0);
    // The index behind the last character has no position and gives -1, so pixels are compared
    // just where a character follows the caret.
    if (pos != -1) {
        // Coordinates are signed 16-bit halves; without the cast, a character scrolled off to the
        // left would come out as a large positive number.
        EXPECT_EQ(p.X, static_cast<SHORT>(LOWORD(pos)));
        EXPECT_EQ(p.Y, static_cast<SHORT>(HIWORD(pos)));
    }
}

INSTANTIATE_TEST_SUITE_P(SingleLine, EditKeys, ::testing::ValuesIn(SingleLineCases),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             // Names may hold letters, digits and underscores, so "word left"
                             // becomes "word_left". Two rows that differ in punctuation alone
                             // would clash.
                             for (auto& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

// ---- Multi-line

class MemoEdit : public EditTest {
protected:
    // A memo exactly `columns` characters of the monospaced font wide (no margins).
    HWND MakeMemo(DWORD style, const Char* text, int columns, int rows) {
        // Measuring in characters and lines makes the wrap points independent of the pixel size of
        // the font.
        int cw = CharWidth();
        MakeEdit(ES_MULTILINE | style, text, columns * cw, rows * LineHeight());
        TRect r;
        GetClientRect(edit_, &r);
        // Scroll bars take their room from the client area: widen to keep the columns.
        int missing = columns * cw - r.Width();
        int missingRows = rows * LineHeight() - r.Height();
        // The window grows by exactly what the client area lacks: if a bar takes 16 pixels of the
        // width, the window becomes 16 pixels wider. A client area that is already large enough is
        // left as it is.
        if (missing > 0 || missingRows > 0)
            SetWindowPos(edit_, nullptr, 0, 0, columns * cw + std::max(missing, 0), rows * LineHeight() + std::max(missingRows, 0),
                         SWP_NOMOVE | SWP_NOZORDER);
        SendMessage(edit_, EM_SETSEL, 0, 0);
        // Drops what creating and resizing reported, so that counts in a test start at zero.
        Codes.clear();
        return edit_;
    }
    // Reads the height of the fixture's font through a memory device context. The tests rely on
    // lines being spaced by exactly this, without external leading: line n below the first visible
    // one starts at n times this value.
    int LineHeight() {
        HDC dc = CreateCompatibleDC(nullptr);
        SelectObject(dc, font_);
        TEXTMETRIC tm{};
        GetTextMetrics(dc, &tm);
        DeleteDC(dc);
        return tm.tmHeight;
    }
    // Asks the control for its lines as laid out, so a wrapped paragraph gives several entries.
    // Line breaks are not part of the strings.
    std::vector<String> Lines() {
        std::vector<String> out;
        auto count = static_cast<int>(SendMessage(edit_, EM_GETLINECOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            Char buffer[128] = {};
            // EM_GETLINE reads the capacity from the first element of the buffer; 127 leaves one
            // of the 128 places free.
            buffer[0] = 127;
            auto n = SendMessage(edit_, EM_GETLINE, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buffer));
            // The copied line has no terminator of its own, so the returned count sets the length
            // of the string.
            out.emplace_back(buffer, static_cast<std::size_t>(n));
        }
        return out;
    }
    // The moving end of the selection, which can lie before or after the anchor.
    int Caret() {
        int anchor = 0, caret = 0;
        Selection(anchor, caret);
        return caret;
    }
};

TEST_F(MemoEdit, WrapsAtBlanksKeepingThemAtTheLineEnd) {
    MakeMemo(ES_AUTOVSCROLL, u"aaaa bbbb cccc", 10, 5);
    EXPECT_EQ(Lines(), (std::vector<String>{u"aaaa bbbb ", u"cccc"}));
    // "aaaa bbbb " fills the ten columns including its blank at index 9, so the second line starts
    // at 10.
    EXPECT_EQ(SendMessage(edit_, EM_LINEINDEX, 1, 0), 10);
    // A word longer than the line is cut where the line ends.
    SetWindowText(edit_, u"abcdefghijklmnopqrstuvwxyz\r\nend");
    // The 26 letters split into 10, 10 and 6, and the hard break then starts a new line although
    // four columns are still free.
    EXPECT_EQ(Lines(), (std::vector<String>{u"abcdefghij", u"klmnopqrst", u"uvwxyz", u"end"}));
    // Typing in the first paragraph wraps again only what moved.
    SendMessage(edit_, EM_SETSEL, 0, 0);
    Play("12345 ");
    // After "12345 " four columns are left, too few for the long word, so it moves down whole and
    // is cut only from the start of its own line.
    EXPECT_EQ(Lines(), (std::vector<String>{u"12345 ", u"abcdefghij", u"klmnopqrst", u"uvwxyz", u"end"}));
    // Sideways scrolling styles do not wrap.
    DestroyWindow(edit_);
    MakeMemo(ES_AUTOHSCROLL, u"aaaa bbbb cccc\r\nx", 10, 5);
    // The first line has 14 characters in a window of 10 columns and still stays in one piece.
    EXPECT_EQ(Lines(), (std::vector<String>{u"aaaa bbbb cccc", u"x"}));
}

// Applies 300 pseudo-random edits to one control, which has to rewrap as it goes. After each step
// a second control gets the whole text afresh, and both must show the same lines.
TEST_F(MemoEdit, RewrappingOnlyTheTouchedParagraphsMatchesAFreshLayout) {
    // Needs the same wrapping width and font as the edited control, or the lists would differ for
    // reasons that have nothing to do with rewrapping.
    HWND fresh = CreateWindowEx(0, u"Edit", u"", WS_CHILD | ES_MULTILINE | ES_AUTOVSCROLL, 0, 0, 12 * CharWidth(),
                                5 * LineHeight(), parent_, nullptr, nullptr, nullptr);
    SendMessage(fresh, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    MakeMemo(ES_AUTOVSCROLL, u"", 12, 5);
    // Zero asks for the largest limit, not for an empty control.
    SendMessage(edit_, EM_LIMITTEXT, 0, 0);
    // Chosen to hit the wrapping rules: runs of blanks, a full break and a lone line feed, and a
    // word of 15 characters that cannot fit into 12 columns.
    const Char* pieces[] = {u"word ", u"x", u"  ", u"\r\n", u"longerthanaline", u"a b c ", u"\n", u"tail"};
    unsigned seed = 12345;
    auto next = [&](unsigned n) {
        // A linear congruential generator with a fixed seed, so a failing step comes back on the
        // next run. The result uses the upper half because the low bits of such a generator repeat
        // after short periods. Unsigned overflow wraps and is intended.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    // Works like Lines, but for a given window and with room for longer lines.
    auto linesOf = [&](HWND h) {
        std::vector<String> out;
        auto count = static_cast<int>(SendMessage(h, EM_GETLINECOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            Char buffer[256] = {};
            buffer[0] = 255;
            auto n = SendMessage(h, EM_GETLINE, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buffer));
            out.emplace_back(buffer, static_cast<std::size_t>(n));
        }
        return out;
    };
    for (int step = 0; step < 300; ++step) {
        int length = GetWindowTextLength(edit_);
        String before = Text();
        unsigned action = next(10);
        // Of ten outcomes six insert, three delete and one undoes. An empty text always gets an
        // insertion, since next(0) in the delete branch would divide by zero.
        if (action < 6 || length == 0) {
            auto at = static_cast<WPARAM>(next(static_cast<unsigned>(length) + 1));
            SendMessage(edit_, EM_SETSEL, at, static_cast<LPARAM>(at));
            SendMessage(edit_, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(pieces[next(8)]));
        } else if (action < 9) {
            auto from = static_cast<WPARAM>(next(static_cast<unsigned>(length)));
            // Selects up to seven characters. The end may pass the end of the text, where
            // EM_SETSEL clamps it, and a length of 0 makes the deletion a step that has nothing
            // selected.
            auto to = static_cast<LPARAM>(from + next(8));
            SendMessage(edit_, EM_SETSEL, from, to);
            SendMessage(edit_, WM_CLEAR, 0, 0);
        } else {
            SendMessage(edit_, EM_UNDO, 0, 0);
        }
        String text = Text();
        SetWindowText(fresh, text.c_str());
        // Spells out the break characters, so that the failure message shows the text on one line.
        std::string shown;
        for (Char c : text) shown += c == u'\r' ? std::string("\\r") : c == u'\n' ? std::string("\\n") : StringToUtf8(String(1, c));
        std::string was;
        for (Char c : before) was += c == u'\r' ? std::string("\\r") : c == u'\n' ? std::string("\\n") : StringToUtf8(String(1, c));
        // Stops at the first difference, because later steps would build on a layout that is
        // already wrong.
        ASSERT_EQ(linesOf(edit_), linesOf(fresh)) << "step " << step << " (action " << action << "): " << was << " -> " << shown;
    }
}

TEST_F(MemoEdit, UpAndDownKeepTheColumn) {
    // A break counts as two characters, so the lines start at 0, 8 and 12 and the text ends at 18.
    MakeMemo(ES_AUTOVSCROLL, u"abcdef\r\nab\r\nabcdef", 20, 5);
    Play("<Right><Right><Right><Right><Right>");
    EXPECT_EQ(Caret(), 5);
    Play("<Down>");
    EXPECT_EQ(Caret(), 10);  // the end of "ab"
    Play("<Down>");
    EXPECT_EQ(Caret(), 17);  // column 5 again
    // Going up from column 5 lands at the end of "ab" again, while the anchor stays at 17.
    Play("<S-Up>");
    int anchor = 0, caret = 0;
    Selection(anchor, caret);
    EXPECT_EQ(anchor, 17);
    EXPECT_EQ(caret, 10);
    Play("<C-End><C-S-Home>");
    Selection(anchor, caret);
    EXPECT_EQ(anchor, 18);
    EXPECT_EQ(caret, 0);
}

TEST_F(MemoEdit, LineBreaksAreOneStepForKeys) {
    MakeMemo(ES_AUTOVSCROLL, u"", 20, 5);
    Play("ab<Enter>cd");
    EXPECT_EQ(Text(), u"ab\r\ncd");
    EXPECT_EQ(Caret(), 6);
    // From 6 to 5 to 4, then over both characters of the break to 2.
    Play("<Left><Left><Left>");
    EXPECT_EQ(Caret(), 2);
    Play("<Right>");
    EXPECT_EQ(Caret(), 4);
    // At 4 the caret stands right behind the break, and one Backspace takes out both of its
    // characters.
    Play("<BS>");
    EXPECT_EQ(Text(), u"abcd");
    Play("<C-z>");
    EXPECT_EQ(Text(), u"ab\r\ncd");
    // A multi-line control wants every key of a dialog.
    EXPECT_EQ(SendMessage(edit_, WM_GETDLGCODE, 0, 0), DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS | DLGC_WANTALLKEYS);
}

TEST_F(MemoEdit, TypingBelowTheBottomScrollsWithAutoVScrollAndStopsWithout) {
    MakeMemo(ES_AUTOVSCROLL, u"", 20, 3);
    Play("1<Enter>2<Enter>3<Enter>4<Enter>5");
    EXPECT_EQ(SendMessage(edit_, EM_GETLINECOUNT, 0, 0), 5);
    EXPECT_EQ(SendMessage(edit_, EM_GETFIRSTVISIBLELINE, 0, 0), 2);
    TPoint p;
    GetCaretPos(&p);
    EXPECT_EQ(p.Y, 2 * LineHeight());
    Play("<C-Home>");
    EXPECT_EQ(SendMessage(edit_, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    EXPECT_EQ(Count(EN_VSCROLL), 0);  // scrolling for the caret is no scroll-bar request

    DestroyWindow(edit_);
    MakeMemo(0, u"", 20, 3);
    // The first two Enters use up the three rows. The other two are refused, with one EN_MAXTEXT
    // each, and leave the text as it was.
    Play("1<Enter>2<Enter>3<Enter><Enter>");
    EXPECT_EQ(Text(), u"1\r\n2\r\n3");
    EXPECT_EQ(Count(EN_MAXTEXT), 2);
}

TEST_F(MemoEdit, ScrollMessagesMoveTheViewAndReportIt) {
    String text;
    // Each line takes 8 characters with its break. The last break opens an empty line, so there
    // are 21 lines, numbered 0 to 20.
    for (int i = 0; i < 20; ++i) text += u"line " + String(1, static_cast<Char>(u'a' + i)) + u"\r\n";
    MakeMemo(ES_AUTOVSCROLL | WS_VSCROLL, text.c_str(), 20, 5);
    SendMessage(edit_, WM_VSCROLL, SB_PAGEDOWN, 0);
    EXPECT_EQ(SendMessage(edit_, EM_GETFIRSTVISIBLELINE, 0, 0), 5);
    EXPECT_EQ(GetScrollPos(edit_, SB_VERT), 5);
    SendMessage(edit_, WM_VSCROLL, SB_LINEUP, 0);
    EXPECT_EQ(SendMessage(edit_, EM_GETFIRSTVISIBLELINE, 0, 0), 4);
    // One report for each of the two WM_VSCROLL messages above.
    EXPECT_EQ(Count(EN_VSCROLL), 2);
    // The low word is the number of lines moved, the high word tells that the message was handled.
    EXPECT_EQ(SendMessage(edit_, EM_SCROLL, SB_LINEDOWN, 0), MAKELRESULT(1, TRUE));
    SendMessage(edit_, EM_LINESCROLL, 0, 100);
    // The last line may stand at the top of the view, so the scroll stops at 20 and not at 16,
    // where the five rows would still be full.
    EXPECT_EQ(SendMessage(edit_, EM_GETFIRSTVISIBLELINE, 0, 0), 20);
    SendMessage(edit_, EM_LINESCROLL, 0, -100);
    EXPECT_EQ(SendMessage(edit_, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    // The caret scrolled out of view comes back with EM_SCROLLCARET.
    SendMessage(edit_, EM_SETSEL, 60, 60);
    SendMessage(edit_, EM_SCROLLCARET, 0, 0);
    auto first = static_cast<int>(SendMessage(edit_, EM_GETFIRSTVISIBLELINE, 0, 0));
    auto line = static_cast<int>(SendMessage(edit_, EM_LINEFROMCHAR, 60, 0));
    EXPECT_GE(line, first);
    EXPECT_LT(line, first + 5);
    // Page down moves the caret with the view.
    Play("<C-Home><PgDn>");
    EXPECT_EQ(SendMessage(edit_, EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0), 5);
}

// Scroll counts at the ends of an int move the view to the text's first or last line, and its
// left or right reach, and no further.
TEST_F(MemoEdit, LineScrollCountsAtTheEndsOfAnIntStopAtTheText) {
    String text;
    for (int i = 0; i < 20; ++i) text += u"a long line of text " + String(1, static_cast<Char>(u'a' + i)) + u"\r\n";
    MakeMemo(ES_AUTOHSCROLL | ES_AUTOVSCROLL | WS_VSCROLL | WS_HSCROLL, text.c_str(), 8, 5);
    // Starts away from every edge, so that a scroll in either direction has some way to go.
    SendMessage(edit_, EM_LINESCROLL, 3, 5);
    ASSERT_EQ(SendMessage(edit_, EM_GETFIRSTVISIBLELINE, 0, 0), 5);
    // Where the first character stands after a scroll of three columns; the end of the test
    // compares with it.
    const LRESULT shifted = SendMessage(edit_, EM_POSFROMCHAR, 0, 0);
    struct Case {
        // Columns travel in WPARAM and lines in LPARAM; first is the line expected at the top
        // afterwards. The mixed rows push the two directions towards opposite ends at once.
        WPARAM columns;
        LPARAM lines;
        LRESULT first;
    } const cases[] = {
        {static_cast<WPARAM>(INT_MAX), INT_MAX, 20},
        {static_cast<WPARAM>(INT_MIN), INT_MIN, 0},
        {static_cast<WPARAM>(INT_MAX), INT_MIN, 0},
        {static_cast<WPARAM>(INT_MIN), INT_MAX, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.columns << " columns, " << c.lines << " lines");
        // The message succeeds even when the count is cut down to what the text allows.
        EXPECT_TRUE(SendMessage(edit_, EM_LINESCROLL, c.columns, c.lines));
        EXPECT_EQ(SendMessage(edit_, EM_GETFIRSTVISIBLELINE, 0, 0), c.first);
    }
    // Back at the left: the first character stands where it stood before any sideways scroll.
    SendMessage(edit_, EM_LINESCROLL, static_cast<WPARAM>(INT_MIN), INT_MIN);
    SendMessage(edit_, EM_LINESCROLL, 3, 5);
    // Repeating the first scroll must give the same position. An offset left over from the extreme
    // counts would shift it.
    EXPECT_EQ(SendMessage(edit_, EM_POSFROMCHAR, 0, 0), shifted);
}

TEST_F(EditTest, WithoutAutoHScrollTypingStopsAtTheRightEdge) {
    int cw = CharWidth();
    MakeEdit(0, u"", 10 * cw, 24);
    // Ten characters fill the width exactly; a, b and c are then refused, with one EN_MAXTEXT
    // each.
    Play("0123456789abc");
    EXPECT_EQ(Text(), u"0123456789");
    EXPECT_EQ(Count(EN_MAXTEXT), 3);
    EXPECT_EQ(Count(EN_CHANGE), 10);
    // For a single-line control this message gives the first visible character instead of a line.
    EXPECT_EQ(SendMessage(edit_, EM_GETFIRSTVISIBLELINE, 0, 0), 0) << "the view never scrolls";
    // A paste takes what fits.
    PutClipboard(u"wxyz");
    // Deleting 0 and 1 leaves room for two characters, so the paste is cut to "wx".
    Play("<Home><Del><Del><C-v>");
    EXPECT_EQ(Text(), u"wx23456789");
}

// ---- Positions

TEST_F(EditTest, PositionsRoundTripWithMarginsAndScrolling) {
    MakeEdit(ES_AUTOHSCROLL, u"", 100, 24);
    SendMessage(edit_, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(5, 7));
    EXPECT_EQ(SendMessage(edit_, EM_GETMARGINS, 0, 0), MAKELRESULT(5, 7));
    TRect format;
    SendMessage(edit_, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
    EXPECT_EQ(format.Left, 5);
    // The right margin is taken off the client width of 100, which leaves 93.
    EXPECT_EQ(format.Right, 100 - 7);
    int cw = CharWidth();
    Play("0123456789012345678901234567890123456789");
    // The view followed the caret: the first characters are off to the left.
    LRESULT first = SendMessage(edit_, EM_POSFROMCHAR, 0, 0);
    EXPECT_LT(static_cast<SHORT>(LOWORD(first)), 5);
    int visible = 0;
    for (int i = 0; i < 40; ++i) {
        LRESULT pos = SendMessage(edit_, EM_POSFROMCHAR, static_cast<WPARAM>(i), 0);
        int x = static_cast<SHORT>(LOWORD(pos)), y = static_cast<SHORT>(HIWORD(pos));
        // Characters that are cut off by either margin are passed over, since a point inside them
        // need not lie in the visible text.
        if (x < format.Left || x + cw > format.Right) continue;
        ++visible;
        // The point lies just inside the character's left edge, so the hit must give this
        // character and not its neighbour.
        EXPECT_EQ(LOWORD(SendMessage(edit_, EM_CHARFROMPOS, 0, MAKELPARAM(x + 1, y + 2))), i) << i;
    }
    EXPECT_GT(visible, 5);
    // The caret sits after the last character, inside the format rectangle.
    TPoint caret;
    GetCaretPos(&caret);
    EXPECT_LE(caret.X, format.Right);
    // 40 is the length of the text, the index behind the last character.
    EXPECT_EQ(LOWORD(SendMessage(edit_, EM_CHARFROMPOS, 0, MAKELPARAM(caret.X, caret.Y + 1))), 40);
    // Home brings the text back to the margin.
    Play("<Home>");
    EXPECT_EQ(static_cast<SHORT>(LOWORD(SendMessage(edit_, EM_POSFROMCHAR, 0, 0))), 5);
    GetCaretPos(&caret);
    EXPECT_EQ(caret.X, 5);
    // With margins from the font, the text moves in by half a character.
    SendMessage(edit_, EM_SETMARGINS, EC_USEFONTINFO, 0);
    // Compares the two sides with each other, as the width itself depends on the font.
    EXPECT_EQ(LOWORD(SendMessage(edit_, EM_GETMARGINS, 0, 0)), HIWORD(SendMessage(edit_, EM_GETMARGINS, 0, 0)));
}

TEST_F(MemoEdit, CharFromPosGivesTheLineInTheHighWord) {
    MakeMemo(ES_AUTOVSCROLL | WS_VSCROLL, u"ab\r\ncd\r\nef\r\ngh\r\nij", 10, 2);
    SendMessage(edit_, EM_LINESCROLL, 0, 2);
    int lh = LineHeight(), cw = CharWidth();
    LRESULT r = SendMessage(edit_, EM_CHARFROMPOS, 0, MAKELPARAM(cw + 1, lh + 1));
    EXPECT_EQ(LOWORD(r), 13);  // 'h', one line below the first visible ("ef")
    EXPECT_EQ(HIWORD(r), 3);
    LRESULT pos = SendMessage(edit_, EM_POSFROMCHAR, 13, 0);
    EXPECT_EQ(static_cast<SHORT>(HIWORD(pos)), lh);
    EXPECT_EQ(static_cast<SHORT>(HIWORD(SendMessage(edit_, EM_POSFROMCHAR, 0, 0))), -2 * lh);
}

// ---- Messages from outside

TEST_F(EditTest, SetTextReportsAChangeOnlyForSingleLines) {
    MakeEdit(ES_AUTOHSCROLL, u"abc");
    Play("x");
    EXPECT_TRUE(SendMessage(edit_, EM_CANUNDO, 0, 0));
    EXPECT_TRUE(SendMessage(edit_, EM_GETMODIFY, 0, 0));
    // Forgets what typing x reported, so that the count below belongs to SetWindowText alone.
    Codes.clear();
    SetWindowText(edit_, u"new text");
    EXPECT_EQ(Count(EN_CHANGE), 1);
    EXPECT_FALSE(SendMessage(edit_, EM_CANUNDO, 0, 0));  // set text empties the undo
    EXPECT_FALSE(SendMessage(edit_, EM_GETMODIFY, 0, 0));
    // The limit does not apply to text set from outside.
    SendMessage(edit_, EM_LIMITTEXT, 3, 0);
    SetWindowText(edit_, u"longer than three");
    EXPECT_EQ(Text(), u"longer than three");

    DestroyWindow(edit_);
    MakeEdit(ES_MULTILINE, u"abc", 200, 100);
    SetWindowText(edit_, u"new\r\ntext");
    // The multi-line control takes the new text without sending EN_CHANGE.
    EXPECT_EQ(Count(EN_CHANGE), 0);
}

TEST_F(EditTest, ReplaceSelUndoesAsOneStepOrNotAtAll) {
    MakeEdit(ES_AUTOHSCROLL, u"hello world");
    SendMessage(edit_, EM_SETSEL, 6, 11);
    SendMessage(edit_, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(u"there"));
    EXPECT_EQ(Text(), u"hello there");
    EXPECT_EQ(Count(EN_CHANGE), 1);
    SendMessage(edit_, EM_UNDO, 0, 0);
    EXPECT_EQ(Text(), u"hello world");
    SendMessage(edit_, EM_SETSEL, 0, 5);
    // FALSE makes the replacement permanent. It also discards the step that the EM_UNDO before it
    // had left to redo, so there is nothing to undo afterwards.
    SendMessage(edit_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(u"HELLO"));
    EXPECT_FALSE(SendMessage(edit_, EM_CANUNDO, 0, 0));
    EXPECT_FALSE(SendMessage(edit_, EM_UNDO, 0, 0));
    EXPECT_EQ(Text(), u"HELLO world");
    // Programs may change read-only text; users may not.
    SendMessage(edit_, EM_SETREADONLY, TRUE, 0);
    EXPECT_TRUE(GetWindowLong(edit_, GWL_STYLE) & ES_READONLY);
    // From 0 to -1 selects the whole text, so the single x replaces all of it.
    SendMessage(edit_, EM_SETSEL, 0, -1);
    SendMessage(edit_, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(u"x"));
    EXPECT_EQ(Text(), u"x");
}

TEST_F(EditTest, PasswordCharacterMasksButTextStaysReal) {
    MakeEdit(ES_AUTOHSCROLL, u"");
    SendMessage(edit_, EM_SETPASSWORDCHAR, u'#', 0);
    // Setting a character turns the password style on, and setting zero turns it off again; the
    // style bit and the character have to agree.
    EXPECT_TRUE(GetWindowLong(edit_, GWL_STYLE) & ES_PASSWORD);
    EXPECT_EQ(SendMessage(edit_, EM_GETPASSWORDCHAR, 0, 0), u'#');
    Play("pw");
    EXPECT_EQ(Text(), u"pw");
    SendMessage(edit_, EM_SETPASSWORDCHAR, 0, 0);
    EXPECT_FALSE(GetWindowLong(edit_, GWL_STYLE) & ES_PASSWORD);
    EXPECT_EQ(SendMessage(edit_, EM_GETPASSWORDCHAR, 0, 0), 0);
}

TEST_F(EditTest, FocusAndCueBanner) {
    MakeEdit(ES_AUTOHSCROLL, u"", 200, 24, false);
    EXPECT_TRUE(SendMessage(edit_, EM_SETCUEBANNER, FALSE, reinterpret_cast<LPARAM>(u"Search")));
    Char cue[4];
    EXPECT_TRUE(SendMessage(edit_, EM_GETCUEBANNER, reinterpret_cast<WPARAM>(cue), 4));
    // A capacity of 4 includes the terminator, so three characters of "Search" arrive.
    EXPECT_EQ(String(cue), u"Sea");
    SetFocus(edit_);
    SetFocus(parent_);
    // Comparing the whole list checks the order too, and that no other notification came in
    // between.
    EXPECT_EQ(Codes, (std::vector<WORD>{EN_SETFOCUS, EN_KILLFOCUS}));
    // Unlike the multi-line control, this one does not ask for DLGC_WANTALLKEYS, so a dialog can
    // keep keys such as Enter for itself.
    EXPECT_EQ(SendMessage(edit_, WM_GETDLGCODE, 0, 0), DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS);
}

TEST_F(EditTest, MouseSelectsClicksDoubleClicksAndDragsWithAutoScroll) {
    MakeEdit(ES_AUTOHSCROLL, u"alpha beta gamma delta epsilon zeta eta theta", 120, 24);
    int cw = CharWidth();
    // A point one pixel inside the given character. It holds as long as the view is not scrolled,
    // so it serves only the clicks before the drag.
    auto at = [&](int index) { return MAKELPARAM(index * cw + 1, 5); };
    SendMessage(edit_, WM_LBUTTONDOWN, MK_LBUTTON, at(2));
    SendMessage(edit_, WM_LBUTTONUP, 0, at(2));
    int anchor = 0, caret = 0;
    Selection(anchor, caret);
    EXPECT_EQ(caret, 2);
    // Shift keeps the anchor of the earlier click at 2 and moves the caret alone.
    SendMessage(edit_, WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, at(8));
    SendMessage(edit_, WM_LBUTTONUP, 0, at(8));
    Selection(anchor, caret);
    EXPECT_EQ(anchor, 2);
    EXPECT_EQ(caret, 8);
    SendMessage(edit_, WM_LBUTTONDBLCLK, MK_LBUTTON, at(7));
    Selection(anchor, caret);
    EXPECT_EQ(anchor, 6);   // "beta " with its blank
    EXPECT_EQ(caret, 11);
    // A drag past the right edge keeps selecting as the view scrolls on the timer.
    SendMessage(edit_, WM_LBUTTONDOWN, MK_LBUTTON, at(0));
    // The capture lets the control go on receiving mouse messages once the pointer has left it.
    EXPECT_EQ(GetCapture(), edit_);
    // 200 lies beyond the control's width of 120.
    SendMessage(edit_, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(200, 5));
    Selection(anchor, caret);
    int before = caret;
    for (int i = 0; i < 5; ++i) {
        // Moves the test clock on by hand and lets the due timer messages run, so the test needs
        // no real waiting.
        AdvanceTestClock(100);
        Pump();
    }
    Selection(anchor, caret);
    EXPECT_EQ(anchor, 0);
    EXPECT_GT(caret, before);
    // The first visible character is no longer 0, which shows that the view moved and not just the
    // selection.
    EXPECT_GT(SendMessage(edit_, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    SendMessage(edit_, WM_LBUTTONUP, 0, MAKELPARAM(200, 5));
    EXPECT_EQ(GetCapture(), nullptr);
}

// ---- Bad input: clamped or refused, never past a buffer

TEST_F(EditTest, SetSelClampsAndMinusOneMeansDeselectOrTheEnd) {
    MakeEdit(ES_AUTOHSCROLL, u"abcdef");
    // The rows run in order on one control with six characters. Indexes below 0 become 0 and those
    // above 6 become 6, while a caret of -1 means the end. The last two rows depend on the row
    // before them, which leaves the caret at 6; the final one shows that a 32-bit -1 without sign
    // extension deselects as well.
    struct {
        WPARAM anchor;
        LPARAM caret;
        int wantAnchor, wantCaret;
    } cases[] = {
        {2, 4, 2, 4},
        {4, 2, 4, 2},
        {static_cast<WPARAM>(-5), 1000, 0, 6},
        {1000, 2, 6, 2},
        {1, -1, 1, 6},
        {static_cast<WPARAM>(-1), 3, 6, 6},  // deselects, keeping the caret
        {0xFFFFFFFFu, 0, 6, 6},
    };
    for (auto& c : cases) {
        SendMessage(edit_, EM_SETSEL, c.anchor, c.caret);
        int anchor = 0, caret = 0;
        Selection(anchor, caret);
        EXPECT_EQ(anchor, c.wantAnchor) << c.anchor << "," << c.caret;
        EXPECT_EQ(caret, c.wantCaret) << c.anchor << "," << c.caret;
    }
    // Both pointers may be null; the selection then comes back packed into the result.
    EXPECT_EQ(SendMessage(edit_, EM_GETSEL, 0, 0), MAKELRESULT(6, 6));
}

TEST_F(EditTest, ShortBuffersAndBadIndexesStayInsideTheBuffer) {
    MakeEdit(ES_MULTILINE, u"first line\r\nsecond", 200, 100);
    // Heap buffers of exactly the size announced, so an overrun is caught.
    auto line = std::make_unique<Char[]>(3);
    // Announces room for three characters, which are then filled without a terminator.
    line[0] = 3;
    EXPECT_EQ(SendMessage(edit_, EM_GETLINE, 0, reinterpret_cast<LPARAM>(line.get())), 3);
    EXPECT_EQ(String(line.get(), 3), u"fir");
    auto one = std::make_unique<Char[]>(1);
    // With an announced size of zero nothing may be copied.
    one[0] = 0;
    EXPECT_EQ(SendMessage(edit_, EM_GETLINE, 1, reinterpret_cast<LPARAM>(one.get())), 0);
    for (WPARAM bad : {WPARAM(2), WPARAM(99), static_cast<WPARAM>(-5)}) {
        // Has to be set again before each call, because a copied line overwrites it: after "fir"
        // the first element would announce 102 characters, the code of f.
        line[0] = 3;
        EXPECT_EQ(SendMessage(edit_, EM_GETLINE, bad, reinterpret_cast<LPARAM>(line.get())), 0);
        EXPECT_EQ(SendMessage(edit_, EM_LINEINDEX, bad, 0), -1);
    }
    EXPECT_EQ(SendMessage(edit_, EM_GETLINE, 0, 0), 0);

    auto text = std::make_unique<Char[]>(4);
    // Here the size includes the terminator, so 4 gives three characters, unlike EM_GETLINE above.
    EXPECT_EQ(SendMessage(edit_, WM_GETTEXT, 4, reinterpret_cast<LPARAM>(text.get())), 3);
    EXPECT_EQ(String(text.get()), u"fir");
    EXPECT_EQ(SendMessage(edit_, WM_GETTEXT, 0, reinterpret_cast<LPARAM>(text.get())), 0);
    EXPECT_EQ(SendMessage(edit_, WM_GETTEXT, 10, 0), 0);
    // Room for one character holds just the terminator.
    EXPECT_EQ(GetWindowText(edit_, text.get(), 1), 0);
    EXPECT_EQ(text[0], 0);

    EXPECT_EQ(SendMessage(edit_, EM_LINELENGTH, 9999, 0), 0);
    // The argument is a character index and not a line number: character 3 lies in "first line",
    // which has 10 characters.
    EXPECT_EQ(SendMessage(edit_, EM_LINELENGTH, 3, 0), 10);
    // Indexes past the end give the last line, while an index of -7 gives the first.
    EXPECT_EQ(SendMessage(edit_, EM_LINEFROMCHAR, 9999, 0), 1);
    EXPECT_EQ(SendMessage(edit_, EM_LINEFROMCHAR, static_cast<WPARAM>(-7), 0), 0);
    // 18 is the length of the text: 10, 2 for the break and 6. The first index without a character
    // is already refused.
    EXPECT_EQ(SendMessage(edit_, EM_POSFROMCHAR, 18, 0), -1);
    EXPECT_EQ(SendMessage(edit_, EM_POSFROMCHAR, 500, 0), -1);
    EXPECT_EQ(SendMessage(edit_, EM_POSFROMCHAR, static_cast<WPARAM>(-3), 0), -1);
    // None of the queries above may have moved the selection.
    EXPECT_EQ(SendMessage(edit_, EM_GETSEL, 0, 0), MAKELRESULT(0, 0));
    EXPECT_FALSE(SendMessage(edit_, EM_GETCUEBANNER, 0, 5));
    SendMessage(edit_, EM_SETSEL, 0, 0);
    SendMessage(edit_, EM_REPLACESEL, TRUE, 0);  // a null text inserts nothing
    EXPECT_EQ(GetWindowTextLength(edit_), 18);
}

// Tab stops come from the caller in dialog units; stops at the ends of an int, alone or in
// pairs, still lay the tabbed line out as one line with its first character at the margin.
TEST_F(EditTest, TabStopsAtTheEndsOfAnIntKeepTheLayoutInRange) {
    const std::vector<std::vector<int>> stopSets = {
        {INT_MAX}, {INT_MIN}, {INT_MAX, INT_MAX}, {1, INT_MAX}, {INT_MAX / 2}, {INT_MIN, INT_MAX}};
    for (const std::vector<int>& stops : stopSets) {
        SCOPED_TRACE(::testing::PrintToString(stops));
        // A new control for each set, so that stops from the previous one cannot carry over. The
        // text has five letters and four tabs, 9 characters.
        MakeEdit(ES_MULTILINE | ES_AUTOHSCROLL, u"a\tb\tc\td\te", 400, 100);
        // Taken before the stops are set, as the position that the first character has to keep.
        const LRESULT first = SendMessage(edit_, EM_POSFROMCHAR, 0, 0);
        EXPECT_TRUE(SendMessage(edit_, EM_SETTABSTOPS, stops.size(), reinterpret_cast<LPARAM>(stops.data())));
        // Puts the caret behind all four tabs, at the far end of the line.
        SendMessage(edit_, EM_SETSEL, 9, 9);
        EXPECT_EQ(SendMessage(edit_, EM_POSFROMCHAR, 0, 0), first);
        EXPECT_EQ(SendMessage(edit_, EM_GETLINECOUNT, 0, 0), 1);
        EXPECT_EQ(SendMessage(edit_, EM_LINELENGTH, 0, 0), 9);
        DestroyWindow(edit_);
    }
}

TEST_F(EditTest, ClassIsFoundByNameInAnyCase) {
    for (const Char* name : {u"Edit", u"EDIT", u"edit", u"eDiT"}) {
        WNDCLASSEX wc;
        EXPECT_TRUE(GetClassInfoEx(nullptr, name, &wc));
        // Whatever the spelling, the lookup has to end at the same window procedure.
        EXPECT_EQ(wc.lpfnWndProc, EditWndProc);
    }
    HWND h = CreateWindowEx(0, u"EdIt", u"x", WS_CHILD, 0, 0, 10, 10, parent_, nullptr, nullptr, nullptr);
    Char cls[16];
    GetClassName(h, cls, 16);
    // The name comes back as it was registered, not as the caller spelled it.
    EXPECT_EQ(String(cls), u"Edit");
    // An unknown class gives no window at all.
    EXPECT_EQ(CreateWindowEx(0, u"NoSuchClass", u"", WS_CHILD, 0, 0, 1, 1, parent_, nullptr, nullptr, nullptr), nullptr);
}

}  // namespace
