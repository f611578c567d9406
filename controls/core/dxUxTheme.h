#pragma once
// The visual-styles library, bound by name when the unit starts, so that the library starts and
// draws where it is missing: every entry point stays nil then, and the callers take their
// classic paths. The wrappers take the platform's arguments and answer its results.

#include "platform/rtl/Interfaces.h"
#include "platform/win/Gdi.h"
#include "platform/win/Messages.h"
#include "platform/win/Modules.h"

struct HTHEME__ {};
using HTHEME = HTHEME__*;
struct HPAINTBUFFER__ {};
using HPAINTBUFFER = HPAINTBUFFER__*;

enum THEMESIZE { TS_MIN, TS_TRUE, TS_DRAW };
enum BP_BUFFERFORMAT { BPBF_COMPATIBLEBITMAP, BPBF_DIB, BPBF_TOPDOWNDIB, BPBF_TOPDOWNMONODIB };

struct MARGINS {
    Integer cxLeftWidth = 0;
    Integer cxRightWidth = 0;
    Integer cyTopHeight = 0;
    Integer cyBottomHeight = 0;
};

struct BLENDFUNCTION;

struct BP_PAINTPARAMS {
    DWORD cbSize = sizeof(BP_PAINTPARAMS);
    DWORD dwFlags = 0;
    const RECT* prcExclude = nullptr;
    const BLENDFUNCTION* pBlendFunction = nullptr;
};

using DTT_CALLBACK_PROC = Integer (*)(HDC dc, LPWSTR text, Integer textLen, RECT* rc, UINT flags, LPARAM lParam);

struct DTTOPTS {
    DWORD dwSize = sizeof(DTTOPTS);
    DWORD dwFlags = 0;
    COLORREF crText = 0;
    COLORREF crBorder = 0;
    COLORREF crShadow = 0;
    Integer iTextShadowType = 0;
    POINT ptShadowOffset;
    Integer iBorderSize = 0;
    Integer iFontPropId = 0;
    Integer iColorPropId = 0;
    Integer iStateId = 0;
    BOOL fApplyOverlay = FALSE;
    Integer iGlowSize = 0;
    DTT_CALLBACK_PROC pfnDrawTextCallback = nullptr;
    LPARAM lParam = 0;
};

// The names bound, in binding order.
inline constexpr int UxThemeFunctionCount = 56;
extern const char* const UxThemeFunctionNames[UxThemeFunctionCount];

// ---- Binding

// The module handle, 0 when the library did not load.
HMODULE UxThemeModule();
bool IsVisualStylesLibraryLoaded();
// A bound entry point by name, nil when the library lacks it (or the name is not one of ours).
FARPROC UxThemeFunction(const char* AName);

// ---- Wrappers

HTHEME OpenThemeData(HWND AWindow, LPCWSTR AClassList);
HRESULT CloseThemeData(HTHEME ATheme);
HRESULT DrawThemeBackground(HTHEME ATheme, HDC DC, Integer APartId, Integer AStateId, const RECT& ARect);
HRESULT DrawThemeBackground(HTHEME ATheme, HDC DC, Integer APartId, Integer AStateId, const RECT& ARect, const RECT* AClipRect);
HRESULT DrawThemeEdge(HTHEME ATheme, HDC DC, Integer APartId, Integer AStateId, const RECT& ADestRect, UINT AEdge, UINT AFlags,
                      RECT* AContentRect);
HRESULT DrawThemeText(HTHEME ATheme, HDC DC, Integer APartId, Integer AStateId, LPCWSTR AText, Integer ACharCount, DWORD ATextFlags,
                      DWORD ATextFlags2, const RECT& ARect);
// The 8-bit text goes through the process's code page first.
HRESULT DrawThemeText(HTHEME ATheme, HDC DC, Integer APartId, Integer AStateId, const AnsiString& AText, Integer ACharCount,
                      DWORD ATextFlags, DWORD ATextFlags2, const RECT& ARect);
HRESULT DrawThemeTextEx(HTHEME ATheme, HDC DC, Integer APartId, Integer AStateId, const String& AText, Integer ACharCount,
                        DWORD ATextFlags, RECT* ARect, const DTTOPTS& AOptions);
HRESULT GetThemeBackgroundContentRect(HTHEME ATheme, HDC DC, Integer APartId, Integer AStateId, const RECT& ABoundingRect,
                                      RECT& AContentRect);
HRESULT GetThemeBackgroundRegion(HTHEME ATheme, HDC DC, Integer APartId, Integer AStateId, const RECT& ARect, HRGN& ARegion);
HRESULT GetThemePartSize(HTHEME ATheme, HDC DC, Integer APartId, Integer AStateId, const RECT* ARect, THEMESIZE ASize, SIZE& APartSize);
HRESULT GetThemePartSize(HTHEME ATheme, HDC DC, Integer APartId, Integer AStateId, const RECT& ARect, THEMESIZE ASize, SIZE& APartSize);
// Without a bounding rectangle.
HRESULT GetThemePartSize(HTHEME ATheme, HDC DC, Integer APartId, Integer AStateId, THEMESIZE ASize, SIZE& APartSize);
HRESULT GetThemeColor(HTHEME ATheme, Integer APartId, Integer AStateId, Integer APropId, COLORREF& AColor);
HRESULT GetThemeMargins(HTHEME ATheme, HDC DC, Integer APartId, Integer AStateId, Integer APropId, const RECT* ARect,
                        MARGINS& AMargins);
BOOL IsThemeBackgroundPartiallyTransparent(HTHEME ATheme, Integer APartId, Integer AStateId);
HRESULT GetCurrentThemeName(LPWSTR AThemeFileName, Integer AMaxNameChars, LPWSTR AColorBuff, Integer AMaxColorChars,
                            LPWSTR ASizeBuff, Integer AMaxSizeChars);
HPAINTBUFFER BeginBufferedPaint(HDC ATargetDC, const RECT& ATargetRect, BP_BUFFERFORMAT AFormat, BP_PAINTPARAMS* APaintParams,
                                HDC& APaintDC);
HRESULT EndBufferedPaint(HPAINTBUFFER ABuffer, BOOL AUpdateTarget);
HRESULT BufferedPaintClear(HPAINTBUFFER ABuffer, const RECT* ARect);
HRESULT BufferedPaintSetAlpha(HPAINTBUFFER ABuffer, const RECT* ARect, Byte AAlpha);
HRESULT BufferedPaintInit();
HRESULT BufferedPaintUnInit();
// False when the library lacks it.
bool IsThemeActive();
bool BeginPanningFeedback(HWND AWindow);
bool UpdatePanningFeedback(HWND AWindow, Integer ATotalOverpanOffsetX, Integer ATotalOverpanOffsetY, bool AInInertia);
bool EndPanningFeedback(HWND AWindow, bool AAnimateBack);
// The font selected into the DC before the call is selected again afterwards.
HRESULT DrawThemeParentBackground(HWND AWindow, HDC DC, const RECT* ARect);

// Start-up: the common-controls initialisation, then the library is loaded and bound.
// Shut-down frees it.
void dxUxThemeInitialization();
void dxUxThemeFinalization();
