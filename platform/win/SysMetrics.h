/*
 * Declares the index and action numbers, the structures and the functions through which a program
 * asks for sizes, settings and the monitor. A metric or parameter is picked by its number; a
 * parameter's answer goes through an untyped pointer, so the caller must pass the type that
 * belongs to the action. The structures carry their own size in cbSize, which is checked before
 * they are filled; their initialisers already set it. New non-client metrics set through
 * SystemParametersInfo also change the GetSystemMetrics answers derived from them.
 */
#pragma once
// System metrics, parameters and monitors of a pinned classic desktop: one 1920 x 1080
// monitor at 96 dpi with a 30-pixel task bar at the bottom (work area 0, 0, 1920, 1050) and
// the classic look's sizes, so that layouts and pixels are reproducible.

#include "platform/win/Font.h"
#include "platform/win/Messages.h"

// The numbers are those of the Windows API and leave gaps, so a new index takes its number from
// there and not from the next free one.
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXVSCROLL = 2;
constexpr int SM_CYHSCROLL = 3;
constexpr int SM_CYCAPTION = 4;
constexpr int SM_CXBORDER = 5;
constexpr int SM_CYBORDER = 6;
constexpr int SM_CXDLGFRAME = 7;
// An alias is the same number as the name it stands for, so only one of the two can be a case
// label or a table key.
constexpr int SM_CXFIXEDFRAME = SM_CXDLGFRAME;
constexpr int SM_CYDLGFRAME = 8;
constexpr int SM_CYFIXEDFRAME = SM_CYDLGFRAME;
constexpr int SM_CYVTHUMB = 9;
constexpr int SM_CXHTHUMB = 10;
constexpr int SM_CXICON = 11;
constexpr int SM_CYICON = 12;
constexpr int SM_CXCURSOR = 13;
constexpr int SM_CYCURSOR = 14;
constexpr int SM_CYMENU = 15;
constexpr int SM_CXFULLSCREEN = 16;
constexpr int SM_CYFULLSCREEN = 17;
// The height of a vertical scroll bar's arrow button, answered from iScrollHeight; the width of
// the bar, SM_CXVSCROLL, comes from iScrollWidth.
constexpr int SM_CYVSCROLL = 20;
constexpr int SM_CXHSCROLL = 21;
// This index and SM_SWAPBUTTON have no entry in the tables and so answer 0, which callers read as
// no.
constexpr int SM_DEBUG = 22;
constexpr int SM_SWAPBUTTON = 23;
// The minimum width is a fixed 112, whereas the minimum height SM_CYMIN is computed from the
// caption and the frame in force.
constexpr int SM_CXMIN = 28;
constexpr int SM_CYMIN = 29;
constexpr int SM_CXSIZE = 30;
constexpr int SM_CYSIZE = 31;
constexpr int SM_CXFRAME = 32;
constexpr int SM_CXSIZEFRAME = SM_CXFRAME;
constexpr int SM_CYFRAME = 33;
constexpr int SM_CYSIZEFRAME = SM_CYFRAME;
constexpr int SM_CXMINTRACK = 34;
constexpr int SM_CYMINTRACK = 35;
constexpr int SM_CXDOUBLECLK = 36;
constexpr int SM_CYDOUBLECLK = 37;
constexpr int SM_CXICONSPACING = 38;
constexpr int SM_CYICONSPACING = 39;
constexpr int SM_MENUDROPALIGNMENT = 40;
constexpr int SM_DBCSENABLED = 42;
constexpr int SM_CMOUSEBUTTONS = 43;
constexpr int SM_CXEDGE = 45;
constexpr int SM_CYEDGE = 46;
constexpr int SM_CXSMICON = 49;
constexpr int SM_CYSMICON = 50;
constexpr int SM_CYSMCAPTION = 51;
constexpr int SM_CXSMSIZE = 52;
constexpr int SM_CYSMSIZE = 53;
constexpr int SM_CXMENUSIZE = 54;
constexpr int SM_CYMENUSIZE = 55;
constexpr int SM_CXMAXTRACK = 59;
constexpr int SM_CYMAXTRACK = 60;
constexpr int SM_CXMAXIMIZED = 61;
constexpr int SM_CYMAXIMIZED = 62;
constexpr int SM_NETWORK = 63;
constexpr int SM_CLEANBOOT = 67;
constexpr int SM_CXDRAG = 68;
constexpr int SM_CYDRAG = 69;
constexpr int SM_SHOWSOUNDS = 70;
constexpr int SM_CXMENUCHECK = 71;
constexpr int SM_CYMENUCHECK = 72;
constexpr int SM_MIDEASTENABLED = 74;
constexpr int SM_MOUSEWHEELPRESENT = 75;
constexpr int SM_XVIRTUALSCREEN = 76;
constexpr int SM_YVIRTUALSCREEN = 77;
constexpr int SM_CXVIRTUALSCREEN = 78;
constexpr int SM_CYVIRTUALSCREEN = 79;
constexpr int SM_CMONITORS = 80;
constexpr int SM_SAMEDISPLAYFORMAT = 81;
constexpr int SM_CXFOCUSBORDER = 83;
constexpr int SM_CYFOCUSBORDER = 84;
constexpr int SM_TABLETPC = 86;
constexpr int SM_MEDIACENTER = 87;
// Far outside the run of the other indexes; without an entry it answers 0, which means a local
// session.
constexpr int SM_REMOTESESSION = 0x1000;

// Unknown indexes answer 0, as the platform does.
int GetSystemMetrics(int index);

constexpr UINT SPI_GETBEEP = 0x0001;
constexpr UINT SPI_GETMOUSE = 0x0003;
constexpr UINT SPI_GETBORDER = 0x0005;
constexpr UINT SPI_GETKEYBOARDSPEED = 0x000A;
// Serves as a query here, despite a name without GET: the spacing is written through the pointer.
constexpr UINT SPI_ICONHORIZONTALSPACING = 0x000D;
constexpr UINT SPI_GETSCREENSAVETIMEOUT = 0x000E;
constexpr UINT SPI_GETSCREENSAVEACTIVE = 0x0010;
constexpr UINT SPI_GETKEYBOARDDELAY = 0x0016;
constexpr UINT SPI_ICONVERTICALSPACING = 0x0018;
constexpr UINT SPI_GETICONTITLEWRAP = 0x0019;
constexpr UINT SPI_GETMENUDROPALIGNMENT = 0x001B;
constexpr UINT SPI_GETICONTITLELOGFONT = 0x001F;
constexpr UINT SPI_GETFASTTASKSWITCH = 0x0023;
constexpr UINT SPI_GETDRAGFULLWINDOWS = 0x0026;
constexpr UINT SPI_GETNONCLIENTMETRICS = 0x0029;
constexpr UINT SPI_SETNONCLIENTMETRICS = 0x002A;
constexpr UINT SPI_GETWORKAREA = 0x0030;
constexpr UINT SPI_GETHIGHCONTRAST = 0x0042;
constexpr UINT SPI_GETKEYBOARDPREF = 0x0044;
constexpr UINT SPI_GETSCREENREADER = 0x0046;
constexpr UINT SPI_GETFONTSMOOTHING = 0x004A;
constexpr UINT SPI_GETSHOWSOUNDS = 0x0038;
constexpr UINT SPI_GETSNAPTODEFBUTTON = 0x005F;
constexpr UINT SPI_GETMOUSEHOVERWIDTH = 0x0062;
constexpr UINT SPI_GETMOUSEHOVERHEIGHT = 0x0064;
constexpr UINT SPI_GETMOUSEHOVERTIME = 0x0066;
constexpr UINT SPI_GETWHEELSCROLLLINES = 0x0068;
constexpr UINT SPI_GETMENUSHOWDELAY = 0x006A;
constexpr UINT SPI_GETSHOWIMEUI = 0x006E;
constexpr UINT SPI_GETMOUSESPEED = 0x0070;
constexpr UINT SPI_GETSCREENSAVERRUNNING = 0x0072;
constexpr UINT SPI_GETACTIVEWINDOWTRACKING = 0x1000;
constexpr UINT SPI_GETMENUANIMATION = 0x1002;
constexpr UINT SPI_GETCOMBOBOXANIMATION = 0x1004;
constexpr UINT SPI_GETLISTBOXSMOOTHSCROLLING = 0x1006;
constexpr UINT SPI_GETGRADIENTCAPTIONS = 0x1008;
constexpr UINT SPI_GETKEYBOARDCUES = 0x100A;
constexpr UINT SPI_GETMENUUNDERLINES = SPI_GETKEYBOARDCUES;
constexpr UINT SPI_GETHOTTRACKING = 0x100E;
constexpr UINT SPI_GETMENUFADE = 0x1012;
constexpr UINT SPI_GETSELECTIONFADE = 0x1014;
constexpr UINT SPI_GETTOOLTIPANIMATION = 0x1016;
// The new value is the pointer argument itself: null switches the effect off and anything else on,
// and the pointer is not read. The setter must stay the getter plus one, because the
// implementation finds the entry by subtracting 1.
constexpr UINT SPI_SETTOOLTIPANIMATION = 0x1017;
constexpr UINT SPI_GETTOOLTIPFADE = 0x1018;
constexpr UINT SPI_SETTOOLTIPFADE = 0x1019;
constexpr UINT SPI_GETCURSORSHADOW = 0x101A;
constexpr UINT SPI_GETUIEFFECTS = 0x103E;
constexpr UINT SPI_GETDROPSHADOW = 0x1024;
// Not kept, unlike the tooltip setters: the call fails with ERROR_INVALID_PARAMETER.
constexpr UINT SPI_SETDROPSHADOW = 0x1025;
constexpr UINT SPI_GETFLATMENU = 0x1022;
constexpr UINT SPI_GETCLIENTAREAANIMATION = 0x1042;
constexpr UINT SPI_GETFOCUSBORDERWIDTH = 0x200E;
constexpr UINT SPI_GETFOCUSBORDERHEIGHT = 0x2010;
constexpr UINT SPI_GETFONTSMOOTHINGTYPE = 0x200A;
constexpr UINT SPI_GETCARETWIDTH = 0x2006;
constexpr UINT SPI_GETWHEELSCROLLCHARS = 0x006C;

// Copied as raw bytes in both directions, so it has to stay trivially copyable, and its field
// order is part of the contract with callers.
struct NONCLIENTMETRICS {
    // Must be the full size or the full size less one int; with any other value both the query and
    // the change fail.
    UINT cbSize = sizeof(NONCLIENTMETRICS);
    int iBorderWidth = 0;
    int iScrollWidth = 0;
    int iScrollHeight = 0;
    int iCaptionWidth = 0;
    // The height of the caption's buttons; the caption is one pixel taller, so 18 here gives an
    // SM_CYCAPTION of 19.
    int iCaptionHeight = 0;
    LOGFONT lfCaptionFont;
    int iSmCaptionWidth = 0;
    int iSmCaptionHeight = 0;
    LOGFONT lfSmCaptionFont;
    int iMenuWidth = 0;
    int iMenuHeight = 0;
    LOGFONT lfMenuFont;
    LOGFONT lfStatusFont;
    LOGFONT lfMessageFont;
    // Has to stay the last field, since the older size is the structure without it. A change made
    // with that size keeps the value set before.
    int iPaddedBorderWidth = 0;
};
using NONCLIENTMETRICSW = NONCLIENTMETRICS;

// The query answers flags of 0 and a null scheme, which means high contrast is off and there is no
// string to read.
struct HIGHCONTRAST {
    UINT cbSize = sizeof(HIGHCONTRAST);
    DWORD dwFlags = 0;
    LPWSTR lpszDefaultScheme = nullptr;
};

// Answers the pinned value of each SPI_GET* action above (Booleans through a BOOL*, counts
// through a UINT* or int*, the work area through a TRECT*, fonts through a LOGFONT*, the
// non-client metrics through a NONCLIENTMETRICS whose cbSize is at least the size without
// iPaddedBorderWidth). FALSE with ERROR_INVALID_PARAMETER for a null or too small buffer,
// and for actions it does not know or settings it does not keep. SPI_SETNONCLIENTMETRICS
// takes new non-client metrics (the caption, menu, status and message fonts and sizes) that
// SPI_GETNONCLIENTMETRICS answers from then on.
BOOL SystemParametersInfo(UINT action, UINT param, void* value, UINT winIni);

// An empty type that makes HMONITOR a pointer type of its own, so that other kinds of handle do
// not convert to it unnoticed.
struct HMONITOR__ {};
using HMONITOR = HMONITOR__*;
// These flags decide the answer when nothing lies on the screen: null for 0 and the one monitor
// otherwise, so the other two values behave alike.
constexpr DWORD MONITOR_DEFAULTTONULL = 0;
constexpr DWORD MONITOR_DEFAULTTOPRIMARY = 1;
constexpr DWORD MONITOR_DEFAULTTONEAREST = 2;
constexpr DWORD MONITORINFOF_PRIMARY = 1;

// rcWork is rcMonitor without the task bar, so its bottom is 1050 instead of 1080.
struct MONITORINFO {
    DWORD cbSize = sizeof(MONITORINFO);
    TRect rcMonitor;
    TRect rcWork;
    DWORD dwFlags = 0;
};

HMONITOR MonitorFromPoint(TPoint point, DWORD flags);
HMONITOR MonitorFromRect(const TRect* rect, DWORD flags);
// Goes by the window's rectangle, so a window that overlaps the screen by a single pixel already
// gets the monitor.
HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags);
// For a handle other than the primary monitor's it fails with ERROR_INVALID_PARAMETER and leaves
// info as it was.
BOOL GetMonitorInfo(HMONITOR monitor, MONITORINFO* info);
