/*
 * Answers metric, parameter and monitor queries from fixed tables plus one changeable set of
 * non-client metrics. GetSystemMetrics tries the values derived from that set first and then the
 * fixed table, while SystemParametersInfo tries the integer table, the switch table and then the
 * actions with a structure of their own. Setting the non-client metrics therefore shows in the
 * caption, menu, scroll bar and frame sizes answered afterwards. That set is read and written
 * under a lock. The monitor functions know a single monitor and use the same screen and work-area
 * rectangles as the metrics.
 */
#include "platform/win/SysMetrics.h"

#include "platform/win/WindowsInternal.h"

#include <cstring>
#include <map>
#include <mutex>

namespace {

constexpr int ScreenWidth = 1920;
constexpr int ScreenHeight = 1080;
constexpr int TaskBarHeight = 30;
const TRect ScreenArea = Rect(0, 0, ScreenWidth, ScreenHeight);
// The bottom edge is 1080 - 30 = 1050; the full-screen and maximised sizes below follow from this
// rectangle.
const TRect WorkArea = Rect(0, 0, ScreenWidth, ScreenHeight - TaskBarHeight);

// The metrics that do not depend on the non-client metrics in force.
const std::map<int, int>& Metrics() {
    // Built on the first call and const from then on, so readers need no lock. An index without an
    // entry, such as SM_SWAPBUTTON, makes GetSystemMetrics answer 0.
    static const std::map<int, int> metrics = {
        {SM_CXSCREEN, ScreenWidth},   {SM_CYSCREEN, ScreenHeight},    {SM_CXBORDER, 1},       {SM_CYBORDER, 1},
        {SM_CXDLGFRAME, 3},           {SM_CYDLGFRAME, 3},             {SM_CXICON, 32},        {SM_CYICON, 32},
        {SM_CXCURSOR, 32},            {SM_CYCURSOR, 32},              {SM_CXFULLSCREEN, ScreenWidth},
        {SM_CXMIN, 112},              {SM_CXMINTRACK, 112},           {SM_CXDOUBLECLK, 4},    {SM_CYDOUBLECLK, 4},
        {SM_CXICONSPACING, 75},       {SM_CYICONSPACING, 75},         {SM_CMOUSEBUTTONS, 3},  {SM_CXEDGE, 2},
        {SM_CYEDGE, 2},               {SM_CXSMICON, 16},              {SM_CYSMICON, 16},      {SM_NETWORK, 3},
        {SM_CXDRAG, 4},               {SM_CYDRAG, 4},                 {SM_CXMENUCHECK, 13},   {SM_CYMENUCHECK, 13},
        {SM_MOUSEWHEELPRESENT, 1},    {SM_XVIRTUALSCREEN, 0},         {SM_YVIRTUALSCREEN, 0},
        {SM_CXVIRTUALSCREEN, ScreenWidth}, {SM_CYVIRTUALSCREEN, ScreenHeight}, {SM_CMONITORS, 1},
        {SM_SAMEDISPLAYFORMAT, 1},    {SM_CXFOCUSBORDER, 1},          {SM_CYFOCUSBORDER, 1},
    };
    return metrics;
}

// Settings answered through a UINT or int.
const std::map<UINT, int>& Counts() {
    // SystemParametersInfo looks here before Switches, so an action listed in both tables would be
    // answered from this one.
    static const std::map<UINT, int> counts = {
        {SPI_GETBORDER, 1},          {SPI_GETKEYBOARDSPEED, 31},     {SPI_ICONHORIZONTALSPACING, 75},
        {SPI_GETSCREENSAVETIMEOUT, 0}, {SPI_GETKEYBOARDDELAY, 1},    {SPI_ICONVERTICALSPACING, 75},
        {SPI_GETMOUSEHOVERWIDTH, 4}, {SPI_GETMOUSEHOVERHEIGHT, 4},   {SPI_GETMOUSEHOVERTIME, 400},
        {SPI_GETWHEELSCROLLLINES, 3}, {SPI_GETWHEELSCROLLCHARS, 3},  {SPI_GETMENUSHOWDELAY, 400},
        {SPI_GETMOUSESPEED, 10},     {SPI_GETFOCUSBORDERWIDTH, 1},   {SPI_GETFOCUSBORDERHEIGHT, 1},
        {SPI_GETFONTSMOOTHINGTYPE, 1}, {SPI_GETCARETWIDTH, 1},
    };
    return counts;
}

// Switches answered through a BOOL: the classic look without animations, fades or shadows.
std::map<UINT, BOOL>& Switches() {
    // Not const, because the two tooltip setters overwrite their entries; the other entries keep
    // these values.
    static std::map<UINT, BOOL> switches = {
        {SPI_GETBEEP, TRUE},          {SPI_GETSCREENSAVEACTIVE, FALSE}, {SPI_GETICONTITLEWRAP, TRUE},
        {SPI_GETMENUDROPALIGNMENT, FALSE}, {SPI_GETFASTTASKSWITCH, TRUE}, {SPI_GETDRAGFULLWINDOWS, TRUE},
        {SPI_GETKEYBOARDPREF, FALSE}, {SPI_GETSCREENREADER, FALSE},    {SPI_GETFONTSMOOTHING, FALSE},
        {SPI_GETSHOWSOUNDS, FALSE},   {SPI_GETSNAPTODEFBUTTON, FALSE}, {SPI_GETSHOWIMEUI, FALSE},
        {SPI_GETSCREENSAVERRUNNING, FALSE}, {SPI_GETACTIVEWINDOWTRACKING, FALSE},
        {SPI_GETMENUANIMATION, FALSE}, {SPI_GETCOMBOBOXANIMATION, FALSE}, {SPI_GETLISTBOXSMOOTHSCROLLING, FALSE},
        {SPI_GETGRADIENTCAPTIONS, FALSE}, {SPI_GETKEYBOARDCUES, FALSE}, {SPI_GETHOTTRACKING, FALSE},
        {SPI_GETMENUFADE, FALSE},     {SPI_GETSELECTIONFADE, FALSE},   {SPI_GETTOOLTIPANIMATION, FALSE},
        {SPI_GETTOOLTIPFADE, FALSE},  {SPI_GETCURSORSHADOW, FALSE},    {SPI_GETUIEFFECTS, FALSE},
        {SPI_GETDROPSHADOW, FALSE},   {SPI_GETFLATMENU, FALSE},        {SPI_GETCLIENTAREAANIMATION, FALSE},
    };
    return switches;
}

LOGFONT ClassicFont(LONG weight) {
    LOGFONT lf;
    // A negative height asks for the character height rather than the cell height: 8 * 96 / 72 is
    // 10.67, rounded to 11.
    lf.lfHeight = -11;  // 8 points at 96 dpi
    lf.lfWeight = weight;
    lf.lfCharSet = 1;  // DEFAULT_CHARSET
    const char16_t face[] = u"Tahoma";
    // sizeof face includes the terminating zero: 7 units of 2 bytes, so 14 bytes are copied.
    std::memcpy(lf.lfFaceName, face, sizeof face);
    return lf;
}

// This holds because iPaddedBorderWidth is an int and the last field; a field added behind it
// would break this size and the partial copies that use it.
constexpr UINT NonClientMetricsOldSize = sizeof(NONCLIENTMETRICS) - sizeof(int);

// Fills every field but cbSize, which the structure's own initialiser sets. The two caption fonts
// are bold (700), the others regular (400).
NONCLIENTMETRICS ClassicNonClientMetrics() {
    NONCLIENTMETRICS m;
    m.iBorderWidth = 1;
    m.iScrollWidth = 16;
    m.iScrollHeight = 16;
    m.iCaptionWidth = 18;
    m.iCaptionHeight = 18;
    m.lfCaptionFont = ClassicFont(700);
    m.iSmCaptionWidth = 12;
    m.iSmCaptionHeight = 15;
    m.lfSmCaptionFont = ClassicFont(700);
    m.iMenuWidth = 18;
    m.iMenuHeight = 18;
    m.lfMenuFont = ClassicFont(400);
    m.lfStatusFont = ClassicFont(400);
    m.lfMessageFont = ClassicFont(400);
    m.iPaddedBorderWidth = 0;
    return m;
}

// The non-client metrics as last set; painting threads read them while a settings change
// may write them.
struct TNonClientSetting {
    // Held only while metrics is copied in or out; the arithmetic on a copy runs without it.
    std::mutex lock;
    NONCLIENTMETRICS metrics = ClassicNonClientMetrics();
};

// The first caller, on whichever thread, builds the one object; later calls answer the same one.
TNonClientSetting& NonClientSetting() {
    static auto& setting = *new TNonClientSetting;  // never destroyed: exit handlers may still use it
    return setting;
}

// Callers written for older systems pass the structure without its last field.
bool KnownNonClientSize(UINT size) { return size == sizeof(NONCLIENTMETRICS) || size == NonClientMetricsOldSize; }

// Copies the whole structure under the lock, so that a caller deriving several values works from
// one consistent set. The mutex is not recursive, so a caller must not hold the lock already.
NONCLIENTMETRICS CurrentNonClientMetrics() {
    std::lock_guard guard(NonClientSetting().lock);
    return NonClientSetting().metrics;
}

// The metrics the non-client metrics decide: a caption or menu bar is one pixel taller than
// its buttons, a sizing frame is the border plus the fixed frame, and the limits of a window
// grow with its frame. False for the other indexes.
bool NonClientMetric(int index, int& value) {
    // This switch only filters, so that other indexes leave before the lock is taken and the
    // structure copied. A new derived index has to go into both switches: listed only here, it
    // would answer true with value unchanged.
    switch (index) {
    case SM_CXVSCROLL: case SM_CXHSCROLL: case SM_CYVSCROLL: case SM_CYHSCROLL: case SM_CXHTHUMB: case SM_CYVTHUMB:
    case SM_CXSIZE: case SM_CYSIZE: case SM_CYCAPTION: case SM_CXSMSIZE: case SM_CYSMSIZE: case SM_CYSMCAPTION:
    case SM_CXMENUSIZE: case SM_CYMENUSIZE: case SM_CYMENU: case SM_CXFRAME: case SM_CYFRAME: case SM_CYFULLSCREEN:
    case SM_CYMIN: case SM_CYMINTRACK: case SM_CXMAXIMIZED: case SM_CYMAXIMIZED: case SM_CXMAXTRACK:
    case SM_CYMAXTRACK: break;
    default: return false;
    }
    NONCLIENTMETRICS m = CurrentNonClientMetrics();
    // With the initial border this is 1 + 3 = 4, and it serves both axes. at() throws if the table
    // ever loses this entry.
    const int frame = m.iBorderWidth + Metrics().at(SM_CXDLGFRAME);
    const int caption = m.iCaptionHeight + 1;
    switch (index) {
    case SM_CXVSCROLL: case SM_CXHSCROLL: case SM_CXHTHUMB: value = m.iScrollWidth; break;
    case SM_CYHSCROLL: case SM_CYVSCROLL: case SM_CYVTHUMB: value = m.iScrollHeight; break;
    case SM_CXSIZE: value = m.iCaptionWidth; break;
    case SM_CYSIZE: value = m.iCaptionHeight; break;
    case SM_CYCAPTION: value = caption; break;
    case SM_CXSMSIZE: value = m.iSmCaptionWidth; break;
    case SM_CYSMSIZE: value = m.iSmCaptionHeight; break;
    case SM_CYSMCAPTION: value = m.iSmCaptionHeight + 1; break;
    case SM_CXMENUSIZE: value = m.iMenuWidth; break;
    case SM_CYMENUSIZE: value = m.iMenuHeight; break;
    case SM_CYMENU: value = m.iMenuHeight + 1; break;
    case SM_CXFRAME: case SM_CYFRAME: value = frame; break;
    // The work area less the caption: 1050 - 19 = 1031 with the initial metrics.
    case SM_CYFULLSCREEN: value = WorkArea.Bottom - WorkArea.Top - caption; break;
    // A caption between two frames: 19 + 2 * 4 = 27 with the initial metrics.
    case SM_CYMIN: case SM_CYMINTRACK: value = caption + 2 * frame; break;
    // A maximised window hangs its frame over the work area on both sides, so the width is 1920 +
    // 8 = 1928 at first.
    case SM_CXMAXIMIZED: value = WorkArea.Right - WorkArea.Left + 2 * frame; break;
    case SM_CYMAXIMIZED: value = WorkArea.Bottom - WorkArea.Top + 2 * frame; break;
    // The largest size a window can be dragged to is 4 pixels and two frames more than the screen:
    // 1932 x 1092 at first.
    case SM_CXMAXTRACK: value = ScreenWidth + 4 + 2 * frame; break;
    case SM_CYMAXTRACK: value = ScreenHeight + 4 + 2 * frame; break;
    }
    return true;
}

void FailInvalidParameter() { SetLastError(static_cast<DWORD>(ERROR_INVALID_PARAMETER)); }

// A made-up non-null value that is only compared, not dereferenced; it is the one handle
// GetMonitorInfo accepts.
HMONITOR PrimaryMonitor() { return reinterpret_cast<HMONITOR>(NativeUInt(0x60000)); }

// PtInRect leaves out the right and bottom edges: x = 1919 is on the screen, x = 1920 is not.
bool OnScreen(TPoint p) { return PtInRect(&ScreenArea, p); }

}  // namespace

int GetSystemMetrics(int index) {
    // value counts only when NonClientMetric answers true; otherwise the index goes on to the
    // fixed table.
    if (int value = 0; NonClientMetric(index, value)) return value;
    auto& m = Metrics();
    auto it = m.find(index);
    return it == m.end() ? 0 : it->second;
}

// The second and fourth arguments are ignored: structure sizes are taken from cbSize. Both tables
// are asked before the switch, which handles only the actions that fill or read something larger
// than one number.
BOOL SystemParametersInfo(UINT action, UINT, void* value, UINT) {
    // The tooltip effects can be switched, as the desktop's settings can; the value travels in
    // the pointer argument.
    if (action == SPI_SETTOOLTIPANIMATION || action == SPI_SETTOOLTIPFADE) {
        // Each of these setters is its getter plus one (0x1017 and 0x1016), so action - 1 is the
        // key that later queries look up.
        Switches()[action - 1] = value != nullptr;
        return TRUE;
    }
    // This check must come after the tooltip setters, for which a null pointer is the value FALSE
    // and not an error.
    if (!value) {
        FailInvalidParameter();
        return FALSE;
    }
    if (auto it = Counts().find(action); it != Counts().end()) {
        *static_cast<int*>(value) = it->second;
        return TRUE;
    }
    if (auto it = Switches().find(action); it != Switches().end()) {
        *static_cast<BOOL*>(value) = it->second;
        return TRUE;
    }
    switch (action) {
    case SPI_GETWORKAREA: *static_cast<TRect*>(value) = WorkArea; return TRUE;
    case SPI_GETICONTITLELOGFONT: *static_cast<LOGFONT*>(value) = ClassicFont(400); return TRUE;
    case SPI_GETMOUSE: {
        auto v = static_cast<int*>(value);
        // The caller's buffer must hold three ints: the two mouse thresholds and the acceleration.
        v[0] = 6;
        v[1] = 10;
        v[2] = 1;
        return TRUE;
    }
    case SPI_GETHIGHCONTRAST: {
        auto hc = static_cast<HIGHCONTRAST*>(value);
        // Leaving the switch leads to the common failure exit below, with the caller's structure
        // untouched.
        if (hc->cbSize < sizeof(HIGHCONTRAST)) break;
        hc->dwFlags = 0;
        hc->lpszDefaultScheme = nullptr;
        return TRUE;
    }
    case SPI_GETNONCLIENTMETRICS: {
        auto ncm = static_cast<NONCLIENTMETRICS*>(value);
        UINT size = ncm->cbSize;
        if (!KnownNonClientSize(size)) break;
        NONCLIENTMETRICS m = CurrentNonClientMetrics();
        m.cbSize = size;
        // Copies just the size the caller declared and hands that size back in cbSize, so nothing
        // is written past the end of an older, shorter structure.
        std::memcpy(static_cast<void*>(ncm), &m, size);
        return TRUE;
    }
    case SPI_SETNONCLIENTMETRICS: {
        const auto* ncm = static_cast<const NONCLIENTMETRICS*>(value);
        UINT size = ncm->cbSize;
        if (!KnownNonClientSize(size)) break;
        // Held over both the copy and the cbSize repair, so that no reader sees a half-written
        // set.
        std::lock_guard guard(NonClientSetting().lock);
        // An older caller's structure leaves the padded border as it was.
        std::memcpy(static_cast<void*>(&NonClientSetting().metrics), ncm, size);
        // The copy brought the caller's cbSize along, which may be the shorter one, while the
        // stored structure is a full one.
        NonClientSetting().metrics.cbSize = sizeof(NONCLIENTMETRICS);
        return TRUE;
    }
    default: break;
    }
    // Unknown actions and structures of the wrong size end here.
    FailInvalidParameter();
    return FALSE;
}

HMONITOR MonitorFromPoint(TPoint point, DWORD flags) {
    // With one monitor the nearest and the primary are the same, so only an off-screen point with
    // MONITOR_DEFAULTTONULL gives null.
    if (OnScreen(point) || flags != MONITOR_DEFAULTTONULL) return PrimaryMonitor();
    return nullptr;
}

HMONITOR MonitorFromRect(const TRect* rect, DWORD flags) {
    TRect common;
    // IntersectRect is false for an empty overlap, so a rectangle that merely touches the screen's
    // edge is decided by the flags, as is a null one.
    if (rect && IntersectRect(&common, rect, &ScreenArea)) return PrimaryMonitor();
    return flags == MONITOR_DEFAULTTONULL ? nullptr : PrimaryMonitor();
}

HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags) {
    TRect r;
    // A window whose rectangle cannot be read is treated like one that lies off the screen.
    if (!GetWindowRect(hwnd, &r)) return flags == MONITOR_DEFAULTTONULL ? nullptr : PrimaryMonitor();
    return MonitorFromRect(&r, flags);
}

BOOL GetMonitorInfo(HMONITOR monitor, MONITORINFO* info) {
    // The caller has to set cbSize beforehand; a larger value is accepted, and only the fields
    // known here are written.
    if (monitor != PrimaryMonitor() || !info || info->cbSize < sizeof(MONITORINFO)) {
        FailInvalidParameter();
        return FALSE;
    }
    info->rcMonitor = ScreenArea;
    info->rcWork = WorkArea;
    info->dwFlags = MONITORINFOF_PRIMARY;
    return TRUE;
}
