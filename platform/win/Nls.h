#pragma once
// National-language support: conversions between the code pages of the run-time library and
// UTF-16 with the platform's calling conventions, and character classes.

#include "platform/win/Messages.h"

constexpr DWORD MB_PRECOMPOSED = 0x00000001;
constexpr DWORD MB_COMPOSITE = 0x00000002;
constexpr DWORD MB_USEGLYPHCHARS = 0x00000004;
constexpr DWORD MB_ERR_INVALID_CHARS = 0x00000008;
constexpr DWORD WC_COMPOSITECHECK = 0x00000200;
constexpr DWORD WC_NO_BEST_FIT_CHARS = 0x00000400;

constexpr LONG ERROR_NO_UNICODE_TRANSLATION = 1113;

// A length of -1 converts up to and including the terminating zero (which is counted). A
// target size of 0 answers the size needed without writing. Failures answer 0 with the last
// error: ERROR_INVALID_PARAMETER (no text, a zero length, an unknown code page),
// ERROR_INVALID_FLAGS (any flag but MB_ERR_INVALID_CHARS for UTF-8, 65001),
// ERROR_INSUFFICIENT_BUFFER (the target is too small; nothing useful is written),
// ERROR_NO_UNICODE_TRANSLATION (MB_ERR_INVALID_CHARS and a malformed UTF-8 sequence).
int MultiByteToWideChar(UINT codePage, DWORD flags, const char* text, int length, LPWSTR target, int size);
// Characters a page cannot hold become '?' (*usedDefaultChar tells whether any did). UTF-8
// takes no flags, default character nor used-default flag (ERROR_INVALID_PARAMETER).
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR text, int length, char* target, int size,
                        const char* defaultChar, BOOL* usedDefaultChar);

// Character types of category 1.
constexpr DWORD CT_CTYPE1 = 0x00000001;
constexpr WORD C1_UPPER = 0x0001;
constexpr WORD C1_LOWER = 0x0002;
constexpr WORD C1_DIGIT = 0x0004;
constexpr WORD C1_SPACE = 0x0008;
constexpr WORD C1_PUNCT = 0x0010;
constexpr WORD C1_CNTRL = 0x0020;
constexpr WORD C1_BLANK = 0x0040;
constexpr WORD C1_XDIGIT = 0x0080;
constexpr WORD C1_ALPHA = 0x0100;
constexpr WORD C1_DEFINED = 0x0200;

// One word of flags per UTF-16 unit of the text (length -1: up to the terminating zero, which
// gets its flags too). Only CT_CTYPE1 is known (ERROR_INVALID_FLAGS otherwise).
BOOL GetStringTypeW(DWORD infoType, LPCWSTR text, int length, WORD* types);
