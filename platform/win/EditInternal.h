#pragma once
// The state of one edit window and the steps the edit's message handlers are made of:
// text changes and undo (EditText.cpp), line layout, positions and scrolling
// (EditLayout.cpp), painting (EditPaint.cpp).

#include "platform/win/Edit.h"

#include <map>
#include <memory>
#include <tuple>
#include <vector>

namespace EditInternal {

// A displayed line: characters [start, end); the next line starts at next (past a hard
// break's CR LF, or at end after a soft wrap).
struct TEditLine {
    int start = 0;
    int end = 0;
    int next = 0;
    int width = 0;
};

// The character format of a rich edit's text.
struct TCharFormat {
    String face = u"MS Sans Serif";
    int heightTwips = 165;
    bool bold = false, italic = false, underline = false, strikeOut = false;
    bool autoColor = true;  // the system's window-text colour
    COLORREF color = 0;
    Byte charset = 1;
    bool operator==(const TCharFormat&) const = default;
};

// A run of text from start up to the next run's start in one format.
struct TFormatRun {
    int start = 0;
    TCharFormat format;
};

// The widest a laid-out line gets, in pixels: far enough for any text one reads, near enough
// that positions, margins and the scroll range built on it stay within an int.
constexpr int MaxLinePixels = 1 << 23;
// The largest character height a rich edit takes, 1638 points, in twips: heights from callers
// (a format's, a font's) are kept within it.
constexpr int MaxHeightTwips = 1638 * 20;

// What the last change was, so that a run of typing (or of deleting) is one undo step.
enum class TEditRun { None, Typing, Deleting };

struct TEditState {
    HWND hwnd = nullptr;
    DWORD style = 0;
    String text;
    int anchor = 0;
    int caret = 0;
    int limit = 32767;
    Char passwordChar = 0;
    bool modified = false;

    bool canUndo = false;
    String undoText;
    int undoAnchor = 0;
    int undoCaret = 0;
    TEditRun run = TEditRun::None;
    int runPos = -1;

    HFONT font = nullptr;
    HDC measureDC = nullptr;
    int lineHeight = 16;
    int aveCharWidth = 7;
    int leftMargin = 0;
    int rightMargin = 0;
    TRect format;
    bool fixedFormat = false;
    std::vector<TEditLine> lines{TEditLine{}};
    int firstLine = 0;
    int xOffset = 0;
    int goalX = -1;  // the column Up and Down keep, in pixels
    std::vector<int> tabStops;  // pixels; empty: every 32 dialog units

    bool redraw = true;  // WM_SETREDRAW
    // Rich edits: runs sorted by start, the first at 0 (empty in a plain edit).
    bool rich = false;
    std::vector<TFormatRun> runs;
    std::vector<TFormatRun> undoRuns;
    TCharFormat defaultFormat;
    TCharFormat insertFormat;  // what typed text gets
    DWORD eventMask = 0;
    bool systemBackground = true;
    COLORREF background = 0;
    std::map<std::tuple<String, int, int, bool, bool, bool, bool, int>, HFONT> fonts;

    bool focused = false;
    bool selecting = false;
    TPoint lastMouse;
    String cueBanner;
    bool cueWhenFocused = false;
    EDITWORDBREAKPROC wordBreakProc = nullptr;

    bool MultiLine() const { return (style & ES_MULTILINE) != 0; }
    bool ReadOnly() const { return (style & ES_READONLY) != 0; }
    bool Password() const { return !MultiLine() && (style & ES_PASSWORD) && passwordChar != 0; }
    // Multi-line text wraps at words unless the control scrolls sideways.
    bool Wraps() const { return MultiLine() && !(style & (ES_AUTOHSCROLL | WS_HSCROLL)); }
    int Length() const { return static_cast<int>(text.size()); }
    int SelStart() const { return std::min(anchor, caret); }
    int SelEnd() const { return std::max(anchor, caret); }
};
using PEditState = std::shared_ptr<TEditState>;

// The state of an edit window (null for other windows), made at WM_NCCREATE.
PEditState EditStateOf(HWND hwnd);
LRESULT CreateEditState(HWND hwnd, const CREATESTRUCT* cs, bool rich);

// ---- Text (EditText.cpp)
bool IsBlank(Char c);
// The positions one character before / after pos, stepping over a CR LF pair as one.
int PrevPos(const TEditState& e, int pos);
int NextPos(const TEditState& e, int pos);
// Keeps pos inside the text and off the middle of a CR LF pair.
int ClampPos(const TEditState& e, int pos);
int PrevWord(TEditState& e, int pos);
int NextWord(TEditState& e, int pos);
// The word under pos with the blanks after it (double-click).
void WordAt(const TEditState& e, int pos, int& start, int& end);
// Case styles, and a single-line control's cut at the first line break.
String FilterText(const TEditState& e, const String& text);
// Replaces the selection with text, limited to the room the limit leaves (EN_MAXTEXT when
// cut); answers whether the text changed. run merges consecutive typing or deleting into
// one undo step; canUndo false leaves nothing to undo.
bool ReplaceSelection(TEditState& e, const String& text, TEditRun run, bool canUndo);
// The same for a range that is not selected (the selection's ends are remembered for undo).
bool ReplaceRange(TEditState& e, int start, int end, const String& text, TEditRun run, bool canUndo);
bool Undo(TEditState& e);
void EmptyUndo(TEditState& e);
void SetText(TEditState& e, const String& text);
void Notify(TEditState& e, WORD code);

// ---- Rich text (EditRich.cpp)
const TCharFormat& FormatAt(const TEditState& e, int pos);
// The font of a format at a resolution (dots per inch), made once and kept by the edit.
HFONT FontOf(TEditState& e, const TCharFormat& format, int dpi);
void FreeFonts(TEditState& e);
// The runs follow a replacement of [start, end) by `inserted` characters of `format`.
void SpliceRuns(TEditState& e, int start, int end, int inserted, const TCharFormat& format);
// Characters [start, end) take the fields of `format` that mask selects (CFM_*).
void ApplyFormat(TEditState& e, int start, int end, const TCharFormat& format, DWORD mask);
void MergeFormat(TCharFormat& target, const TCharFormat& source, DWORD mask);
// Where the next run starts after pos (the text's length after the last).
int RunEnd(const TEditState& e, int pos);
COLORREF TextColorOf(const TCharFormat& format);

// ---- Layout (EditLayout.cpp)
void UpdateMetrics(TEditState& e);
void UpdateFormatRect(TEditState& e);
void LayoutAll(TEditState& e);
// Where the paragraph starting at pos ends, and how long its break is (0 at the end).
int ParagraphEnd(const TEditState& e, int pos, int& breakLength);
// Lays out one paragraph [start, end) followed by a break, wrapping at width with the given
// character extents (cumulative x after each character, from the paragraph's start).
void WrapParagraph(const TEditState& e, int start, int end, int breakLength, int width, bool wrap,
                   const std::vector<int>& extents, std::vector<TEditLine>& out);
// After [from, oldEnd) of the old text became [from, newEnd): only the paragraphs touched
// are wrapped again.
void LayoutChange(TEditState& e, int from, int oldEnd, int newEnd);
int LineCount(const TEditState& e);
int LineOf(const TEditState& e, int pos);
// x of every character boundary of a line from its start, in pixels (size = length + 1).
std::vector<int> LineExtents(const TEditState& e, int line);
// The pixel shift of a line's text for centred and right-aligned controls.
int AlignShift(const TEditState& e, int line);
int VisibleLines(const TEditState& e);
// Where the character boundary pos is drawn, in client coordinates.
TPoint ClientPosOf(const TEditState& e, int pos);
// The character boundary nearest a client point (lines above or below count as the first
// or last visible line's neighbours).
int PosFromPoint(const TEditState& e, TPoint p);
int PosFromLineX(const TEditState& e, int line, int x);
// Whether the text fits where the control cannot scroll to show more.
bool TextFits(const TEditState& e);
// Scrolling: the caret into view, to a first line, sideways to a pixel offset.
void ScrollCaret(TEditState& e);
bool ScrollToLine(TEditState& e, int line);
bool ScrollToX(TEditState& e, int x);
int MaxLineWidth(const TEditState& e);
void UpdateScrollBars(TEditState& e);
// The caret follows the active end when the control has the focus.
void UpdateCaret(TEditState& e);
void Redraw(TEditState& e);

// ---- Painting (EditPaint.cpp)
void Paint(TEditState& e, HDC dc);

}  // namespace EditInternal
