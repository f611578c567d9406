#pragma once
// Formatted text in a rectangle: alignment, line breaking, tabs, ellipses and keyboard
// prefixes, with the DC's font, colours and background mode.

#include "platform/win/Text.h"

constexpr UINT DT_TOP = 0x00000000;
constexpr UINT DT_LEFT = 0x00000000;
constexpr UINT DT_CENTER = 0x00000001;
constexpr UINT DT_RIGHT = 0x00000002;
constexpr UINT DT_VCENTER = 0x00000004;  // single line only
constexpr UINT DT_BOTTOM = 0x00000008;   // single line only
constexpr UINT DT_WORDBREAK = 0x00000010;
constexpr UINT DT_SINGLELINE = 0x00000020;
constexpr UINT DT_EXPANDTABS = 0x00000040;
constexpr UINT DT_TABSTOP = 0x00000080;  // bits 8..15 then hold the tab size in characters
constexpr UINT DT_NOCLIP = 0x00000100;
constexpr UINT DT_EXTERNALLEADING = 0x00000200;
constexpr UINT DT_CALCRECT = 0x00000400;
constexpr UINT DT_NOPREFIX = 0x00000800;
constexpr UINT DT_INTERNAL = 0x00001000;
constexpr UINT DT_EDITCONTROL = 0x00002000;
constexpr UINT DT_PATH_ELLIPSIS = 0x00004000;
constexpr UINT DT_END_ELLIPSIS = 0x00008000;
constexpr UINT DT_MODIFYSTRING = 0x00010000;
constexpr UINT DT_RTLREADING = 0x00020000;
constexpr UINT DT_WORD_ELLIPSIS = 0x00040000;
constexpr UINT DT_NOFULLWIDTHCHARBREAK = 0x00080000;
constexpr UINT DT_HIDEPREFIX = 0x00100000;
constexpr UINT DT_PREFIXONLY = 0x00200000;

struct DRAWTEXTPARAMS {
    UINT cbSize = sizeof(DRAWTEXTPARAMS);
    int iTabLength = 0;    // tab size in average character widths; 0 keeps the default
    int iLeftMargin = 0;   // logical units
    int iRightMargin = 0;
    UINT uiLengthDrawn = 0;  // out: the characters processed
};

// Draws (or with DT_CALCRECT measures, setting the rectangle's right and bottom) count units
// of text, -1 meaning up to the terminator. Answers the text's height, or with DT_VCENTER or
// DT_BOTTOM the offset from the rectangle's top to the text's bottom; 0 on failure.
int DrawText(HDC dc, const Char* text, int count, TRect* rect, UINT format);
// As DrawText with margins and tab length. With DT_MODIFYSTRING and an ellipsis flag the
// shortened line is written back into text, never past the count units given.
int DrawTextEx(HDC dc, Char* text, int count, TRect* rect, UINT format, DRAWTEXTPARAMS* params);
