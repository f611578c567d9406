#pragma once
// The colour set of the Office 2003 look: blue, olive or silver under the matching visual
// style, derived from the classic system colours otherwise; its brushes and expand-button
// bitmaps, and the gradient, frame and size-grip routines the painters draw with.

#include "platform/ui/Graphics.h"
#include "platform/win/Gdi.h"

#include <string_view>

// 0 none, 1 blue, 2 olive, 3 silver.
constexpr Byte osNone = 0, osBlue = 1, osOlive = 2, osSilver = 3;

struct TdxOffice11Colors {
    TColor Background, Tab, GradientColor1, GradientColor2, Shadow, Face, GripDark, GripLight, SeparatorDark,
        SeparatorLight, FilterBox, FilterBoxText, Border, Menu, HighlightBorder, HotColor1, HotColor2, PressedColor1,
        PressedColor2, Checked, Symbol, DisabledSymbol, Group, DateNavigatorSelection, SchedulerControl,
        SchedulerBorder, GroupRowContent, GroupRowText, GroupRowSeparator;
    // Of every scheme alike.
    TColor GutterColor1, GutterColor2, MenuInnerBorder, ControlBorder, GroupByBox;
    // How far the middle of the two-segment gradient moves towards its second colour, in 1/200.
    Integer GradientMidWeight;
};

// The current colours, valid from the first reference on and after the last release.
const TdxOffice11Colors& Office11Colors();
Byte CurrentOffice11Scheme();
bool IsOffice11SchemeActive();
// Shared while referenced: brushes of the grip and highlight-border colours, the two
// expand-button bitmaps (program resources "DXEXPANDBUTTON_MINUS" and "DXEXPANDBUTTON_PLUS").
HBRUSH Office11GripDarkBrush();
HBRUSH Office11GripLightBrush();
HBRUSH Office11HighlightBorderBrush();
TBitmap* Office11ExpandButtonMinusBitmap();
TBitmap* Office11ExpandButtonPlusBitmap();
inline constexpr TColor Office11ExpandButtonColor1 = TColor(0xBFAE9E);  // #9EAEBF
inline constexpr TColor Office11ExpandButtonColor2 = TColor(0x5F462E);  // #2E465F

void AddOffice11ColorsRef();
void ReleaseOffice11ColorsRef();
Integer Office11ColorsRefCount();
// Recomputes the colours and, while referenced, makes the brushes and bitmaps again.
void RefreshOffice11Colors();

// The scheme of a visual-styles state: the theme file's name (its folder ignored), the colour
// scheme's name and the system's major version.
Byte DetectOffice11Scheme(bool AStylesAvailable, std::u16string_view AThemeFileName, std::u16string_view AColorName,
                          DWORD AMajorVersion);

// APercent is the weight of AColor1.
TColor Office11BlendColors(TColor AColor1, TColor AColor2, Integer APercent);
// Weighted percentages of the button face, highlight and window colours; the highlight colour
// when the face is black or white.
TColor MixSystemColors(Integer A, Integer B, Integer C);
TColor NearestScreenColor(TColor AColor);

void FillGradientRect(HDC DC, const TRect& ARect, TColor AColor1, bool AHorizontal, TColor AColor2);
// From AColor1 through a middle colour to AColor2, linear in each half.
void FillOffice11GradientRect(HDC DC, const TRect& ARect, TColor AColor1, bool AHorizontal, TColor AColor2);
void FillRectWithColor(HDC DC, const TRect& ARect, TColor AColor);
void FrameRectWithColor(HDC DC, const TRect& ARect, TColor AColor);
void FrameOffice11Selection(HDC DC, const TRect& ARect);
// A triangle of six dots in the bottom-right corner; clDefault takes the grip brushes.
void DrawOffice11SizeGrip(HDC DC, const TRect& ARect, TColor AColor1 = clDefault, TColor AColor2 = clDefault);

// Start-up binds the system's gradient routine; shut-down lets it go.
void dxOffice11Initialization();
void dxOffice11Finalization();
