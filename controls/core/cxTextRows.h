#pragma once
// The library's own multi-line text engine: it measures a text with the font selected in a
// device context, breaks it into rows (at words, inside over-long words, at CR/LF, with the
// East Asian rule that some characters never begin a line), places the rows by horizontal and
// vertical alignment, shortens the last one with an ellipsis and draws them, optionally with a
// highlighted part, or as grey bars when the font is too small to read.

#include "controls/core/cxGraphics.h"
#include "platform/win/Locale.h"

#include <array>
#include <vector>

enum TcxTextAlignX : Byte { taLeft, taCenterX, taRight, taJustifyX, taDistributeX };
enum TcxTextAlignY : Byte { taTop, taCenterY, taBottom, taDistributeY };

struct TcxTextParams {
    Integer RowHeight = 0;
    Integer tmExternalLeading = 0;
    Integer FullRowHeight = 0;
    Integer EndEllipsisWidth = 0;
    bool Bold = false;
    Char BreakChar = 0;
    TcxTextAlignX TextAlignX = taLeft;
    TcxTextAlignY TextAlignY = taTop;
    bool WordBreak = false;
    bool SingleLine = false;
    bool ExpandTabs = false;
    bool EndEllipsis = false;
    bool ExternalLeading = false;
    bool EditControl = false;
    bool ExcelStyle = false;
    bool NoClip = false;
    bool AutoIndents = false;
    bool PatternedText = false;
    bool PreventLeftExceed = false;
    bool PreventTopExceed = false;
    bool CharBreak = false;
    bool CalcRowCount = false;
    bool CalcRect = false;
    Integer MaxCharWidth = 0;
    Byte CharSet = 0;
    Integer OnePixel = 0;
    bool HidePrefix = false;
};

// Format flags of the text engine.
constexpr Cardinal cxAlignXMask = 0x0007;
constexpr Cardinal cxAlignYMask = 0x0030;
constexpr Cardinal cxWordBreak = 0x0100;
constexpr Cardinal cxSingleLine = 0x0200;
constexpr Cardinal cxExpandTabs = 0x0400;
constexpr Cardinal cxEndEllipsis = 0x0800;
constexpr Cardinal cxPatternedText = 0x1000;
constexpr Cardinal cxExternalLeading = 0x2000;
constexpr Cardinal cxEditControl = 0x4000;
constexpr Cardinal cxNoClip = 0x8000;
constexpr Cardinal cxAutoIndents = 0x10000;
constexpr Cardinal cxCharBreak = 0x20000;
constexpr Cardinal cxPreventLeftExceed = 0x40000;
constexpr Cardinal cxPreventTopExceed = 0x80000;
constexpr Cardinal cxCalcRect = 0x100000;
constexpr Cardinal cxCalcRowCount = 0x200000;
constexpr Cardinal cxHidePrefix = 0x1000000;
constexpr Cardinal cxExcelStyle = 0x2000000;

struct TcxTextRow {
    const Char* Text = nullptr;  // into the text the rows were made from
    Integer TextLength = 0;
    TSize TextExtents;
    Integer BreakCount = 0;  // blanks and tabs, for justification
    Integer TextOriginX = 0;
    Integer TextOriginY = 0;
    Integer StartOffset = 0;  // characters from the start of the whole text
};

constexpr Integer cxStaticTextRowCount = 32;

struct TcxTextRows {
    Integer Count = 0;
    String Text;
    std::array<TcxTextRow, cxStaticTextRowCount> StaticRows{};
    std::vector<TcxTextRow> DynamicRows;  // rows 33 and beyond
};

// Row i of the rows (0 .. Count - 1).
TcxTextRow& cxGetTextRow(TcxTextRows& ATextRows, Integer AIndex);
const TcxTextRow& cxGetTextRow(const TcxTextRows& ATextRows, Integer AIndex);
// Makes room for ACount rows and clears the last of them.
void cxSetTextRowCount(TcxTextRows& ATextRows, Integer ACount);

// Measures ALength characters of a piece of text into ASize.
using TcxTextMeasureProc = void (*)(HDC ADC, const Char* AText, Integer ALength, TSize& ASize, Pointer AUserData,
                                    bool AExpandTabs);

void ReadTextParamsFromDC(HDC ADC, Cardinal AFormat, TcxTextParams& AParams, Double ALineSpacing = 1.0);
void PrepareTextParams(TcxCanvas* ACanvas, Cardinal AFormat, TcxTextParams& AParams, Double ALineSpacing = 1.0);

// True when the whole text fits R.
bool BreakTextIntoRows(HDC ADC, const Char* AText, Integer ATextLength, TcxTextMeasureProc AMeasureProc,
                       Pointer AUserData, Integer AMaxLineCount, Integer& ACount, TcxTextRows& ATextRows,
                       const TcxTextParams& AParams, const TRect& R);
// Sets each row's origin; answers the row count.
Integer PlaceTextRows(HDC ADC, const TRect& R, const TcxTextParams& AParams, Integer ACount, TcxTextRows& ATextRows);
void DrawTextRowsHighlighted(HDC ADC, const TRect& R, const TcxTextParams& AParams, bool AEllipsisOnLastRow,
                             TColor AHighlightTextColor, TColor AHighlightBkColor, Integer AHighlightLength,
                             Integer AHighlightStart, Integer ACount, TcxTextRows& ATextRows);
// The whole pipeline: with cxCalcRect R receives the rectangle the text needs. Answers the row
// count with cxCalcRowCount, else the height used.
Integer DrawTextRows(HDC ADC, const String& AText, TRect& R, Cardinal AFormat, Integer AHighlightStart = -1,
                     Integer AHighlightLength = 0, TFont* AFont = nullptr, TColor AHighlightBkColor = clDefault,
                     TColor AHighlightTextColor = clDefault, Integer AMaxLineCount = 0, Integer ALeftIndent = 0,
                     Integer ARightIndent = 0, TColor ATextColor = clDefault, Double ALineSpacing = 1.0);

Integer GetLongestTextRowWidth(const TcxTextRows& ATextRows, Integer ACount);
void PrepareTextRect(TRect& R, const TcxTextParams& AParams, Integer ALeftIndent, Integer ARightIndent);
void UnprepareTextRect(TRect& R, const TcxTextParams& AParams, Integer ALeftIndent, Integer ARightIndent);
void PrepareEndEllipsis(HDC ADC, TcxTextRow& ARow, const TcxTextParams& AParams, Pointer AUserData, Integer& AWidth,
                        TcxTextMeasureProc AMeasureProc);

void MeasureTextExtent(HDC ADC, const Char* AText, Integer ALength, TSize& ASize, bool AExpandTabs);
// The standard measuring procedure.
void MeasureTextExtentEx(HDC ADC, const Char* AText, Integer ALength, TSize& ASize, Pointer AUserData,
                         bool AExpandTabs);

// The device functions as the engine calls them (the wide ones on every supported system).
Integer DrawTextAnsiAware(HDC ADC, const Char* AText, Integer ALength, TRect& R, UINT AFormat);
bool GetTextExtentPoint32AnsiAware(HDC ADC, const Char* AText, Integer ALength, TSize& ASize);
bool GetTextExtentExPointAnsiAware(HDC ADC, const Char* AText, Integer ALength, Integer AMaxExtent, Integer& AFit,
                                   TSize& ASize);
// Height in the high 16 bits and width in the low 16; a text that could be wider than 0xFFFF
// gets the lost multiples of 0xFFFF back through ASize.
DWORD GetTabbedTextExtentAnsiAware(HDC ADC, const Char* AText, Integer ALength, TSize* ASize = nullptr);
// At most 4096 characters.
void TabbedTextOutAnsiAware(HDC ADC, Integer X, Integer Y, const Char* AText, Integer ALength, Integer ATabOrigin);
void TextOutAnsiAware(HDC ADC, Integer X, Integer Y, const Char* AText, Integer ALength);

// A copy of the clip region (none when the DC has none), after intersecting the clip with R.
HRGN SaveClipIntersect(HDC ADC, const TRect& R);
// Selects the copy back (none removes clipping) and deletes it.
void RestoreSavedClip(HDC ADC, HRGN& ARegion);

bool IsWideGlyphChar(Char AChar);
// Characters that must not begin a line.
bool IsEastAsianBreakChar(Char AChar);
// Chinese, Japanese or Korean.
bool IsEastAsianLanguage(LANGID ALanguage);

void cxTextRowsInitialization();
void cxTextRowsFinalization();
