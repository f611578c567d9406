/*
 * Gives the program the UxTheme functions without linking to the library. dxUxThemeInitialization
 * loads it and looks up an address for each name in the table; the wrappers then find their
 * function by name through UxThemeFunction and call it with its real signature. If the library or
 * the single function is absent, a wrapper answers E_NOTIMPL, null or false instead. The module
 * handle and the addresses sit in one shared record, so calls made before the initialization or
 * after the finalization get these same answers.
 */
#include "controls/core/dxUxTheme.h"

#include "platform/rtl/CodePage.h"
#include "platform/win/CommonControls.h"

#include <array>
#include <cstring>

// The position of a name is also the position of its address in the binding record, and
// UxThemeFunction looks for an exact, case-sensitive match. A name missing here is thus never
// bound. With fewer names than UxThemeFunctionCount the remaining entries would be null, which
// strcmp cannot take, so count and list have to change together.
const char* const UxThemeFunctionNames[UxThemeFunctionCount] = {
    "CloseThemeData", "DrawThemeBackground", "DrawThemeEdge", "DrawThemeIcon", "DrawThemeParentBackground",
    "DrawThemeText", "DrawThemeTextEx", "EnableThemeDialogTexture", "GetCurrentThemeName", "GetThemeAppProperties",
    "GetThemeBackgroundContentRect", "GetThemeBackgroundRegion", "GetThemeBackgroundExtent", "GetThemeBool",
    "GetThemeColor", "GetThemeDocumentationProperty", "GetThemeEnumValue", "GetThemeFilename", "GetThemeFont",
    "GetThemeInt", "GetThemeIntList", "GetThemeMargins", "GetThemeMetric", "GetThemePartSize", "GetThemePosition",
    "GetThemePropertyOrigin", "GetThemeRect", "GetThemeString", "GetThemeSysBool", "GetThemeSysColor",
    "GetThemeSysColorBrush", "GetThemeSysFont", "GetThemeSysInt", "GetThemeSysSize", "GetThemeSysString",
    "GetThemeTextExtent", "GetThemeTextMetrics", "GetWindowTheme", "HitTestThemeBackground", "IsAppThemed",
    "IsThemeActive", "IsThemePartDefined", "IsThemeBackgroundPartiallyTransparent", "IsThemeDialogTextureEnabled",
    "OpenThemeData", "SetThemeAppProperties", "SetWindowTheme", "BeginBufferedPaint", "BufferedPaintClear",
    "BufferedPaintInit", "BufferedPaintSetAlpha", "BufferedPaintUnInit", "EndBufferedPaint", "BeginPanningFeedback",
    "UpdatePanningFeedback", "EndPanningFeedback",
};

namespace {

struct TUxThemeBinding {
    HMODULE module = nullptr;
    std::array<FARPROC, UxThemeFunctionCount> procs{};
};

// The record is created at first use, so it exists even for code that runs during static
// initialization.
TUxThemeBinding& UxThemeBinding() {
    static TUxThemeBinding binding;
    return binding;
}

// The bound entry point of a name as its real type; nil when unbound.
template <typename F>
F* Bound(const char* name) {
    // The cast is unchecked: F has to match the exported function's signature exactly, because
    // nothing would report a difference before the call.
    return reinterpret_cast<F*>(UxThemeFunction(name));
}

// Calls a bound entry point, or answers `missing` when the library lacks it.
template <typename F, typename R, typename... A>
R CallBound(const char* name, R missing, A... args) {
    // F is given by the caller, while the answer and argument types are deduced. Arguments go by
    // value, so the wrappers pass addresses where the library expects pointers to rectangles or
    // results.
    F* proc = Bound<F>(name);
    return proc ? proc(args...) : missing;
}

// A failure code, so callers that test with FAILED treat a missing function like a failed call.
// Output parameters are left untouched in that case and must not be read without checking the
// result.
constexpr HRESULT Unbound = E_NOTIMPL;

}  // namespace

HMODULE UxThemeModule() { return UxThemeBinding().module; }

bool IsVisualStylesLibraryLoaded() { return UxThemeBinding().module != nullptr; }

FARPROC UxThemeFunction(const char* AName) {
    // The search runs on each wrapper call and compares the names one by one. An unknown name and
    // a known but unbound one both give null.
    for (int i = 0; i < UxThemeFunctionCount; ++i)
        if (std::strcmp(UxThemeFunctionNames[i], AName) == 0) return UxThemeBinding().procs[static_cast<std::size_t>(i)];
    return nullptr;
}

// A null handle comes back when the function is unbound as well as when the library finds no match
// for the class list.
HTHEME OpenThemeData(HWND AWindow, LPCWSTR AClassList) {
    return CallBound<HTHEME(HWND, LPCWSTR)>("OpenThemeData", HTHEME(nullptr), AWindow, AClassList);
}

HRESULT CloseThemeData(HTHEME ATheme) { return CallBound<HRESULT(HTHEME)>("CloseThemeData", Unbound, ATheme); }

HRESULT DrawThemeBackground(HTHEME ATheme, HDC DC, Integer APartId, Integer AStateId, const RECT& ARect) {
    return DrawThemeBackground(ATheme, DC, APartId, AStateId, ARect, nullptr);
}

HRESULT DrawThemeBackground(HTHEME ATheme, HDC DC, Integer APartId, Integer AStateId, const RECT& ARect, const RECT* AClipRect) {
    return CallBound<HRESULT(HTHEME, HDC, Integer, Integer, const RECT*, const RECT*)>("DrawThemeBackground", Unbound, ATheme, DC,
                                                                                        APartId, AStateId, &ARect, AClipRect);
}

HRESULT DrawThemeEdge(HTHEME ATheme, HDC DC, Integer APartId, Integer AStateId, const RECT& ADestRect, UINT AEdge, UINT AFlags,
                      RECT* AContentRect) {
    return CallBound<HRESULT(HTHEME, HDC, Integer, Integer, const RECT*, UINT, UINT, RECT*)>(
        "DrawThemeEdge", Unbound, ATheme, DC, APartId, AStateId, &ADestRect, AEdge, AFlags, AContentRect);
}

HRESULT DrawThemeText(HTHEME ATheme, HDC DC, Integer APartId, Integer AStateId, LPCWSTR AText, Integer ACharCount, DWORD ATextFlags,
                      DWORD ATextFlags2, const RECT& ARect) {
    return CallBound<HRESULT(HTHEME, HDC, Integer, Integer, LPCWSTR, Integer, DWORD, DWORD, const RECT*)>(
        "DrawThemeText", Unbound, ATheme, DC, APartId, AStateId, AText, ACharCount, ATextFlags, ATextFlags2, &ARect);
}

HRESULT DrawThemeText(HTHEME ATheme, HDC DC, Integer APartId, Integer AStateId, const AnsiString& AText, Integer ACharCount,
                      DWORD ATextFlags, DWORD ATextFlags2, const RECT& ARect) {
    String text = AnsiToString(AText);
    return DrawThemeText(ATheme, DC, APartId, AStateId, text.c_str(), ACharCount, ATextFlags, ATextFlags2, ARect);
}

HRESULT DrawThemeTextEx(HTHEME ATheme, HDC DC, Integer APartId, Integer AStateId, const String& AText, Integer ACharCount,
                        DWORD ATextFlags, RECT* ARect, const DTTOPTS& AOptions) {
    // The platform may write into the text (an ellipsis that modifies it), so it gets a copy.
    String text = AText;
    return CallBound<HRESULT(HTHEME, HDC, Integer, Integer, LPWSTR, Integer, DWORD, RECT*, const DTTOPTS*)>(
        "DrawThemeTextEx", Unbound, ATheme, DC, APartId, AStateId, text.data(), ACharCount, ATextFlags, ARect, &AOptions);
}

HRESULT GetThemeBackgroundContentRect(HTHEME ATheme, HDC DC, Integer APartId, Integer AStateId, const RECT& ABoundingRect,
                                      RECT& AContentRect) {
    return CallBound<HRESULT(HTHEME, HDC, Integer, Integer, const RECT*, RECT*)>("GetThemeBackgroundContentRect", Unbound, ATheme, DC,
                                                                                  APartId, AStateId, &ABoundingRect, &AContentRect);
}

HRESULT GetThemeBackgroundRegion(HTHEME ATheme, HDC DC, Integer APartId, Integer AStateId, const RECT& ARect, HRGN& ARegion) {
    // On success the library has created the region, and the caller owns it and has to delete it.
    // Without the function ARegion keeps its earlier value.
    return CallBound<HRESULT(HTHEME, HDC, Integer, Integer, const RECT*, HRGN*)>("GetThemeBackgroundRegion", Unbound, ATheme, DC,
                                                                                  APartId, AStateId, &ARect, &ARegion);
}

HRESULT GetThemePartSize(HTHEME ATheme, HDC DC, Integer APartId, Integer AStateId, const RECT* ARect, THEMESIZE ASize, SIZE& APartSize) {
    return CallBound<HRESULT(HTHEME, HDC, Integer, Integer, const RECT*, THEMESIZE, SIZE*)>("GetThemePartSize", Unbound, ATheme, DC,
                                                                                             APartId, AStateId, ARect, ASize, &APartSize);
}

HRESULT GetThemePartSize(HTHEME ATheme, HDC DC, Integer APartId, Integer AStateId, const RECT& ARect, THEMESIZE ASize, SIZE& APartSize) {
    return GetThemePartSize(ATheme, DC, APartId, AStateId, &ARect, ASize, APartSize);
}

HRESULT GetThemePartSize(HTHEME ATheme, HDC DC, Integer APartId, Integer AStateId, THEMESIZE ASize, SIZE& APartSize) {
    return GetThemePartSize(ATheme, DC, APartId, AStateId, nullptr, ASize, APartSize);
}

HRESULT GetThemeColor(HTHEME ATheme, Integer APartId, Integer AStateId, Integer APropId, COLORREF& AColor) {
    return CallBound<HRESULT(HTHEME, Integer, Integer, Integer, COLORREF*)>("GetThemeColor", Unbound, ATheme, APartId, AStateId,
                                                                             APropId, &AColor);
}

HRESULT GetThemeMargins(HTHEME ATheme, HDC DC, Integer APartId, Integer AStateId, Integer APropId, const RECT* ARect,
                        MARGINS& AMargins) {
    return CallBound<HRESULT(HTHEME, HDC, Integer, Integer, Integer, const RECT*, MARGINS*)>("GetThemeMargins", Unbound, ATheme, DC,
                                                                                              APartId, AStateId, APropId, ARect, &AMargins);
}

BOOL IsThemeBackgroundPartiallyTransparent(HTHEME ATheme, Integer APartId, Integer AStateId) {
    // FALSE for a missing function means opaque, so a caller that asks before painting the
    // parent's background skips that step.
    return CallBound<BOOL(HTHEME, Integer, Integer)>("IsThemeBackgroundPartiallyTransparent", FALSE, ATheme, APartId, AStateId);
}

HRESULT GetCurrentThemeName(LPWSTR AThemeFileName, Integer AMaxNameChars, LPWSTR AColorBuff, Integer AMaxColorChars,
                            LPWSTR ASizeBuff, Integer AMaxSizeChars) {
    return CallBound<HRESULT(LPWSTR, Integer, LPWSTR, Integer, LPWSTR, Integer)>(
        "GetCurrentThemeName", Unbound, AThemeFileName, AMaxNameChars, AColorBuff, AMaxColorChars, ASizeBuff, AMaxSizeChars);
}

HPAINTBUFFER BeginBufferedPaint(HDC ATargetDC, const RECT& ATargetRect, BP_BUFFERFORMAT AFormat, BP_PAINTPARAMS* APaintParams,
                                HDC& APaintDC) {
    // A null buffer means that buffering did not start; APaintDC is then not usable, and the
    // caller has to paint directly. A buffer that was obtained has to be given to
    // EndBufferedPaint.
    return CallBound<HPAINTBUFFER(HDC, const RECT*, BP_BUFFERFORMAT, BP_PAINTPARAMS*, HDC*)>(
        "BeginBufferedPaint", HPAINTBUFFER(nullptr), ATargetDC, &ATargetRect, AFormat, APaintParams, &APaintDC);
}

HRESULT EndBufferedPaint(HPAINTBUFFER ABuffer, BOOL AUpdateTarget) {
    return CallBound<HRESULT(HPAINTBUFFER, BOOL)>("EndBufferedPaint", Unbound, ABuffer, AUpdateTarget);
}

HRESULT BufferedPaintClear(HPAINTBUFFER ABuffer, const RECT* ARect) {
    return CallBound<HRESULT(HPAINTBUFFER, const RECT*)>("BufferedPaintClear", Unbound, ABuffer, ARect);
}

HRESULT BufferedPaintSetAlpha(HPAINTBUFFER ABuffer, const RECT* ARect, Byte AAlpha) {
    return CallBound<HRESULT(HPAINTBUFFER, const RECT*, Byte)>("BufferedPaintSetAlpha", Unbound, ABuffer, ARect, AAlpha);
}

// Buffered painting is set up per thread; each successful call needs a matching
// BufferedPaintUnInit on the same thread.
HRESULT BufferedPaintInit() { return CallBound<HRESULT()>("BufferedPaintInit", Unbound); }

HRESULT BufferedPaintUnInit() { return CallBound<HRESULT()>("BufferedPaintUnInit", Unbound); }

bool IsThemeActive() { return CallBound<BOOL()>("IsThemeActive", FALSE) != FALSE; }

// dxTouch.cpp does not go through the three feedback wrappers: it binds the same functions on its
// own, so a change here does not alter its panning.
bool BeginPanningFeedback(HWND AWindow) { return CallBound<BOOL(HWND)>("BeginPanningFeedback", FALSE, AWindow) != FALSE; }

bool UpdatePanningFeedback(HWND AWindow, Integer ATotalOverpanOffsetX, Integer ATotalOverpanOffsetY, bool AInInertia) {
    return CallBound<BOOL(HWND, Integer, Integer, BOOL)>("UpdatePanningFeedback", FALSE, AWindow, ATotalOverpanOffsetX,
                                                         ATotalOverpanOffsetY, BOOL(AInInertia)) != FALSE;
}

bool EndPanningFeedback(HWND AWindow, bool AAnimateBack) {
    return CallBound<BOOL(HWND, BOOL)>("EndPanningFeedback", FALSE, AWindow, BOOL(AAnimateBack)) != FALSE;
}

HRESULT DrawThemeParentBackground(HWND AWindow, HDC DC, const RECT* ARect) {
    // The parent's painting may leave another font selected; the caller's text keeps its own.
    HGDIOBJ font = GetCurrentObject(DC, OBJ_FONT);
    HRESULT result = CallBound<HRESULT(HWND, HDC, const RECT*)>("DrawThemeParentBackground", Unbound, AWindow, DC, ARect);
    // Put back whatever the call returned, as painting may have begun before a failure. A null
    // font means that none could be read, and there is nothing to restore.
    if (font) SelectObject(DC, font);
    return result;
}

void dxUxThemeInitialization() {
    InitCommonControls();
    auto& binding = UxThemeBinding();
    // Cleared before the load, so the early return leaves null addresses and the wrappers give
    // their fallback answers.
    binding.procs.fill(nullptr);
    binding.module = LoadLibrary(u"UxTheme.dll");
    if (!binding.module) return;
    // A function that this system's library lacks gets a null address, which disables just that
    // wrapper and not the rest.
    for (int i = 0; i < UxThemeFunctionCount; ++i)
        binding.procs[static_cast<std::size_t>(i)] = GetProcAddress(binding.module, UxThemeFunctionNames[i]);
}

void dxUxThemeFinalization() {
    auto& binding = UxThemeBinding();
    // Gives back the reference taken by LoadLibrary; dxTouch.cpp takes its own, so the library may
    // stay in memory. The addresses are cleared all the same, and later calls get the fallback
    // answers.
    if (binding.module) FreeLibrary(binding.module);
    binding.module = nullptr;
    binding.procs.fill(nullptr);
}
