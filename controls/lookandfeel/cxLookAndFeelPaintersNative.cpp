// The native painter: every element through the visual-styles handle of its kind of themed
// object, the Standard painter's drawing wherever no handle opens.
#include "controls/core/dxCore.h"
#include "controls/core/dxThemeManager.h"
#include "controls/lookandfeel/cxLookAndFeelPainters.h"
#include "controls/lookandfeel/dxOffice11.h"

#include <algorithm>

namespace {

// Theme property numbers.
constexpr Integer NativePropFillColor = 3802;
constexpr Integer NativePropBorderColor = 3801;
constexpr Integer NativePropTextColor = 3803;
constexpr Integer NativePropEdgeLightColor = 3804;
constexpr Integer NativePropEdgeHighlightColor = 3805;
constexpr Integer NativePropButtonFaceColor = 204;
constexpr Integer NativePropSizingMargins = 3601;
constexpr Integer NativePropContentMargins = 3602;

// Push-button states of the Button class, by TcxButtonState.
constexpr Integer NativePushButtonStates[] = {5, 1, 2, 3, 4};
// An element's own normal, hot, pressed and disabled, the default drawn as normal.
constexpr Integer NativeElementStates[] = {1, 1, 2, 3, 4};

// The enum value is the index, with no range check, so the table must follow the enum's order:
// cxbsDefault gives 5, cxbsNormal 1, cxbsHot 2.
Integer NativePushButtonState(TcxButtonState AState) { return NativePushButtonStates[AState]; }
// For parts without a default look: cxbsDefault and cxbsNormal both give 1, and cxbsDisabled gives
// 4.
Integer NativeElementState(TcxButtonState AState) { return NativeElementStates[AState]; }

// A null handle is the signal to fall back to the Standard painter, so callers test it before
// drawing or measuring. None of them closes the handle.
HTHEME NativeTheme(TdxThemedObjectType AType) { return OpenThemedObject(AType); }

// True means that a handle opened, not that the drawing succeeded: the result of
// DrawThemeBackground is not looked at. Callers use a false to run the Standard drawing instead.
bool NativeDrawPart(TdxThemedObjectType AType, TcxCanvas* ACanvas, Integer APart, Integer AState, const TRect& R) {
    HTHEME theme = NativeTheme(AType);
    if (!theme) return false;
    DrawThemeBackground(theme, ACanvas->Handle(), APart, AState, R);
    return true;
}

// AColor is written only on success. DrawDropDownListBoxBackground depends on this: it sets its
// default colours first and ignores the result.
bool NativeColor(TdxThemedObjectType AType, Integer APart, Integer AState, Integer AProp, TColor& AColor) {
    HTHEME theme = NativeTheme(AType);
    COLORREF color = 0;
    if (!theme || GetThemeColor(theme, APart, AState, AProp, color) != S_OK) return false;
    AColor = TColor(color);
    return true;
}

// Measures without a device context. ASize is written only on success, so a caller must either
// test the result or give ASize a value beforehand.
bool NativePartSize(TdxThemedObjectType AType, Integer APart, Integer AState, THEMESIZE AKind, TSize& ASize) {
    HTHEME theme = NativeTheme(AType);
    SIZE size{};
    if (!theme || GetThemePartSize(theme, nullptr, APart, AState, AKind, size) != S_OK) return false;
    ASize = TSize{size.cx, size.cy};
    return true;
}

// The left inset of a part's content within a 100 x 100 background.
bool NativeContentInset(TdxThemedObjectType AType, Integer APart, Integer AState, TRect& AInsets) {
    HTHEME theme = NativeTheme(AType);
    if (!theme) return false;
    const TRect bounds{0, 0, 100, 100};
    TRect content{};
    if (GetThemeBackgroundContentRect(theme, nullptr, APart, AState, bounds, content) != S_OK) return false;
    // All four sides are returned as widths, with right and bottom counted from the far edges of
    // the sample: content {3, 3, 97, 96} gives insets {3, 3, 3, 4}.
    AInsets = TRect{content.Left, content.Top, 100 - content.Right, 100 - content.Bottom};
    return true;
}

// The rectangle returned holds four side widths, not coordinates. Without a handle all four are
// zero, so callers that want the Standard margins must test the handle themselves.
TRect NativeMargins(TdxThemedObjectType AType, Integer APart, Integer AState, Integer AProp) {
    MARGINS margins{};
    if (HTHEME theme = NativeTheme(AType))
        GetThemeMargins(theme, nullptr, APart, AState, AProp, nullptr, margins);
    return TRect{margins.cxLeftWidth, margins.cyTopHeight, margins.cxRightWidth, margins.cyBottomHeight};
}

// Breadcrumb button states; 0 where nothing is drawn.
Integer NativeBreadcrumbButtonState(TdxBreadcrumbEditButtonState AState) {
    // A focused button is drawn with state 1, the one NativePushButtonState gives for normal. A
    // state not listed gives 0, on which the drawing methods stop.
    switch (AState) {
        case dxbcbsFocused: return 1;
        case dxbcbsHot: return 2;
        case dxbcbsPressed: return 3;
        default: return 0;
    }
}

// CorrectThumbRect and DrawTrackBarThumb both choose the part here, so the thumb measured is the
// thumb drawn. An alignment other than up or down takes part 3 when horizontal and 6 when
// vertical.
Integer NativeThumbPart(bool AHorizontal, TcxTrackBarTicksAlign ATicks) {
    switch (ATicks) {
        case tbtaUp: return AHorizontal ? 5 : 7;
        case tbtaDown: return AHorizontal ? 4 : 8;
        default: return AHorizontal ? 3 : 6;
    }
}

// Default and normal share state 1. The number serves the thumb, its gripper and the page areas
// alike.
Integer NativeScrollThumbState(TcxButtonState AState) {
    switch (AState) {
        case cxbsHot: return 2;
        case cxbsPressed: return 3;
        case cxbsDisabled: return 4;
        default: return 1;
    }
}

// Looked up on each call instead of being kept, so a flat painter that has since been unregistered
// is not used. Null when there is no manager or no painter of that style; callers then use the
// Standard drawing.
TcxCustomLookAndFeelPainter* NativeFlatPainter() {
    return cxLookAndFeelPaintersManager ? cxLookAndFeelPaintersManager->GetPainter(lfsFlat) : nullptr;
}

// The resource is a plain bitmap; the glyph keeps it in 32 bits.
std::unique_ptr<TcxBitmap32> NativeLoadGlyph(const char16_t* AName) {
    // Created before the resource is looked for, so the result is never null. If the resource is
    // missing the bitmap comes back without a size set, and the code that draws and measures needs
    // no null test.
    auto glyph = std::make_unique<TcxBitmap32>();
    if (!FindResourceBytes(AName, RT_BITMAP)) return glyph;
    TBitmap scratch;
    scratch.LoadFromResourceName(0, AName);
    glyph->SetSize(scratch.Width(), scratch.Height());
    // Copies the pixels into the 32-bit bitmap, which was first given the size of the scratch one;
    // the scratch bitmap can then go.
    BitBltRect(glyph->Canvas()->Handle(), glyph->ClientRect(), scratch.Canvas()->Handle(), TPoint{0, 0});
    return glyph;
}

}  // namespace

// Both glyphs are loaded once here and kept for the painter's life. The zoom methods use them
// without a null test, which holds because NativeLoadGlyph hands back a bitmap even when the
// resource is absent.
TcxWinXPLookAndFeelPainter::TcxWinXPLookAndFeelPainter()
    : FZoomInButtonGlyph(NativeLoadGlyph(u"CX_ZOOMINBUTTONGLYPH")),
      FZoomOutButtonGlyph(NativeLoadGlyph(u"CX_ZOOMOUTBUTTONGLYPH")) {}

TcxWinXPLookAndFeelPainter::~TcxWinXPLookAndFeelPainter() {
    FZoomOutButtonGlyph.reset();
    FZoomInButtonGlyph.reset();
}

// The name under which the manager files this painter and refuses a second one.
String TcxWinXPLookAndFeelPainter::LookAndFeelName() { return u"Native"; }
TcxLookAndFeelStyle TcxWinXPLookAndFeelPainter::LookAndFeelStyle() { return lfsNative; }
bool TcxWinXPLookAndFeelPainter::NeedRedrawOnResize() { return AreVisualStylesAvailable(); }

// ---- Themed text and tabs

void TcxWinXPLookAndFeelPainter::DrawThemedText(TcxCanvas* ACanvas, HTHEME ATheme, TColor /*ABkColor*/,
                                                TColor ATextColor, TFont* AFont, const String& AText,
                                                bool AShowPrefix, bool AShowEndEllipsis, bool AMultiLine,
                                                TcxAlignmentVert AAlignmentVert, TAlignment AAlignmentHorz,
                                                const TRect& ATextRect, const TRect& /*AClipRect*/,
                                                Integer AStateId, Integer APartId) {
    // Leaves before the font is touched. For any other text the canvas keeps the font and colour
    // set below, since they are not put back afterwards.
    if (AText.empty()) return;
    if (AFont) ACanvas->Font()->Assign(AFont);
    ACanvas->Font()->SetColor(ATextColor);
    // A copy, because the vertical alignment of multi-line text moves the rectangle. The
    // background colour and clip rectangle passed in have no effect here.
    TRect textRect = ATextRect;
    // The platform aligns only single lines vertically.
    if (AMultiLine) ACanvas->AlignMultiLineTextRectVertically(textRect, AText, AAlignmentVert, true, AShowPrefix);
    // Indexed by TAlignment, whose order is left, right, centre; the flag values therefore do not
    // run in sequence.
    static constexpr DWORD horz[] = {0, 2, 1};  // left, right, centre
    static constexpr DWORD vert[] = {0, 8, 4};  // top, bottom, centre
    // Single-line text centred both ways gives 1 | 4 | 0x20 | 0x2000 = 0x2025. Multi-line text
    // carries 0x10 in place of 0x20.
    DWORD flags = horz[AAlignmentHorz] | vert[AAlignmentVert] | (AMultiLine ? 0x10 : 0x20) | 0x2000;
    if (AShowEndEllipsis) flags |= 0x8000;
    // Set when prefixes are not wanted, so an ampersand in the text is drawn as it stands and does
    // not underline the next letter.
    if (!AShowPrefix) flags |= 0x800;
    // The length of -1 tells the platform that the text ends at its terminating null.
    DrawThemeText(ATheme, ACanvas->Handle(), APartId, AStateId, reinterpret_cast<LPCWSTR>(AText.c_str()), -1,
                  flags, 0, textRect);
}

// Draws the tab's background as a horizontal tab, turning it for a vertical one, then writes the
// text over it. The theme handle must not be null: callers test it first.
void TcxWinXPLookAndFeelPainter::DrawThemedTab(TcxCanvas* ACanvas, HTHEME ATheme, TRect R, TcxBorders ABorders,
                                               const String& AText, Integer AStateId, bool AVertical, TFont* AFont,
                                               TColor ATextColor, bool AShowPrefix) {
    // State 3 is what a pressed button state maps to in both DrawTab and
    // LayoutViewDrawRecordCaption, so a pressed tab counts as the selected one.
    const bool selected = AStateId == 3;
    // A vertical tab is drawn turned onto a bitmap: its top and bottom borders play left and right.
    const TcxBorder before = AVertical ? bTop : bLeft;
    const TcxBorder after = AVertical ? bBottom : bRight;
    // For a vertical tab width and height change places: a tab 20 wide and 100 high is laid out as
    // 100 by 20.
    TRect drawRect = AVertical ? TRect{0, 0, R.Height(), R.Width()} : R;
    TRect background = drawRect;
    // A side without a border has its background pushed 2 pixels beyond the clip, so the edge the
    // theme draws there is cut off. A tab from 0 to 60 without its left border is drawn from -2.
    if (!ABorders.Contains(before)) background.Left -= 2;
    if (!ABorders.Contains(after)) background.Right += 2;
    TRect clip = drawRect;
    // A selected tab is drawn one pixel taller than its clip, which cuts off its bottom row. For
    // the others the clip stops one pixel short and the last row of the tab is left unpainted.
    if (selected)
        ++background.Bottom;
    else
        --clip.Bottom;
    if (AVertical) {
        // A quarter turn flipped top to bottom exchanges x and y, so it turns back the same way.
        TcxBitmap32 bitmap(R.Width(), R.Height(), true);
        // The canvas content is copied in first, so wherever the theme paints nothing or only
        // partly covers, what lay beneath the tab is still there after the copy back.
        BitBltRect(bitmap.Canvas()->Handle(), bitmap.ClientRect(), ACanvas->Handle(), R.TopLeft());
        TcxCanvas::RotateBitmap(&bitmap, raPlus90, true);
        DrawThemeBackground(ATheme, bitmap.cxCanvas()->Handle(), 1, AStateId, background, &clip);
        TcxCanvas::RotateBitmap(&bitmap, raPlus90, true);
        BitBltRect(ACanvas->Handle(), R, bitmap.Canvas()->Handle(), TPoint{0, 0});
        if (selected) background.Bottom -= 2;
        // Exchanges x and y to bring the rectangle back to canvas coordinates for the text. With R
        // at 5, 10 a background of {0, 0, 100, 20} becomes {5, 10, 25, 110}.
        background = TRect{R.Left + background.Top, R.Top + background.Left, R.Left + background.Bottom,
                           R.Top + background.Right};
    } else {
        DrawThemeBackground(ATheme, ACanvas->Handle(), 1, AStateId, background, &clip);
        // After the extra row added above this leaves the text area one pixel shorter than the
        // tab.
        if (selected) background.Bottom -= 2;
    }
    // The text goes straight onto the canvas after the background is finished, so for a vertical
    // tab it is not turned with the bitmap. Empty text draws nothing.
    DrawThemedText(ACanvas, ATheme, clNone, ATextColor, AFont, AText, AShowPrefix, false, false, vaCenter, taCenter,
                   background, R, AStateId, 1);
}

// ---- Arrows, borders, separators

void TcxWinXPLookAndFeelPainter::DrawArrow(TcxCanvas* ACanvas, const TRect& R, TcxButtonState AState,
                                           TcxArrowDirection AArrowDirection, bool ADrawBorder) {
    // Part 1 holds four states for each direction, so a direction of value 1 that is hot gives 1 *
    // 4 + 2 = 6. The order of TcxArrowDirection matters for this sum. ADrawBorder counts only in
    // the Standard drawing.
    if (!NativeDrawPart(totScrollBar, ACanvas, 1, AArrowDirection * 4 + NativeElementState(AState), R))
        TcxStandardLookAndFeelPainter::DrawArrow(ACanvas, R, AState, AArrowDirection, ADrawBorder);
}

// The border of an arrow is drawn as a push button without a caption.
void TcxWinXPLookAndFeelPainter::DrawArrowBorder(TcxCanvas* ACanvas, const TRect& R, TcxButtonState AState) {
    if (!NativeDrawPart(totButton, ACanvas, 1, NativePushButtonState(AState), R))
        TcxStandardLookAndFeelPainter::DrawArrowBorder(ACanvas, R, AState);
}

// Must agree with DrawBorder, which tests the same handle and paints a frame one pixel wide.
Integer TcxWinXPLookAndFeelPainter::BorderSize() {
    return NativeTheme(totListView) ? 1 : TcxStandardLookAndFeelPainter::BorderSize();
}

void TcxWinXPLookAndFeelPainter::DrawBorder(TcxCanvas* ACanvas, TRect R) {
    HTHEME theme = NativeTheme(totListView);
    if (!theme) return TcxStandardLookAndFeelPainter::DrawBorder(ACanvas, R);
    ACanvas->SaveDC();
    TRect inner = R;
    InflateRect(&inner, -1, -1);
    // With the inside excluded only a frame of one pixel can be painted: for R {0, 0, 50, 20} the
    // area {1, 1, 49, 19} keeps its content. RestoreDC afterwards lifts the exclusion.
    ACanvas->ExcludeClipRect(inner);
    DrawThemeBackground(theme, ACanvas->Handle(), 5, 0, R);
    ACanvas->RestoreDC();
}

// Fixed at 6, whether or not the toolbar theme opens.
Integer TcxWinXPLookAndFeelPainter::SeparatorSize() { return 6; }

void TcxWinXPLookAndFeelPainter::DoDrawSeparator(TcxCanvas* ACanvas, TRect R, bool AIsVertical) {
    if (!NativeDrawPart(totToolBar, ACanvas, AIsVertical ? 5 : 6, 1, R))
        TcxStandardLookAndFeelPainter::DoDrawSeparator(ACanvas, R, AIsVertical);
}

// ---- Buttons and expand buttons

Integer TcxWinXPLookAndFeelPainter::ButtonBorderSize(TcxButtonState AState) {
    TRect insets;
    if (NativeContentInset(totButton, 1, NativePushButtonState(AState), insets)) return insets.Left;
    return TcxStandardLookAndFeelPainter::ButtonBorderSize(cxbsNormal);
}

TColor TcxWinXPLookAndFeelPainter::ButtonColor(TcxButtonState AState) {
    TColor color;
    if (NativeColor(totButton, 1, NativePushButtonState(AState), NativePropButtonFaceColor, color)) return color;
    return TcxStandardLookAndFeelPainter::ButtonColor(AState);
}

// Uses the content area of state 1 for any state, so the focus rectangle stays in place while the
// button changes its look.
TRect TcxWinXPLookAndFeelPainter::ButtonFocusRect(TcxCanvas* ACanvas, TRect R) {
    HTHEME theme = NativeTheme(totButton);
    if (!theme) return TcxStandardLookAndFeelPainter::ButtonFocusRect(ACanvas, R);
    TRect content = R;
    GetThemeBackgroundContentRect(theme, ACanvas->Handle(), 1, 1, R, content);
    return content;
}

// ADefaultColor matters only when the theme gives no text colour for the state.
TColor TcxWinXPLookAndFeelPainter::ButtonSymbolColor(TcxButtonState AState, TColor ADefaultColor) {
    TColor color;
    if (NativeColor(totButton, 1, NativePushButtonState(AState), NativePropTextColor, color)) return color;
    return TcxStandardLookAndFeelPainter::ButtonSymbolColor(AState, ADefaultColor);
}

Integer TcxWinXPLookAndFeelPainter::ButtonTextOffset() { return 2; }
Integer TcxWinXPLookAndFeelPainter::ButtonTextShift() { return 0; }

// With a theme only the state, the caption and the choice between toolbar and button count: the
// colours, the border flag and word wrap reach the Standard drawing alone.
void TcxWinXPLookAndFeelPainter::DrawButton(TcxCanvas* ACanvas, TRect R, const String& ACaption,
                                            TcxButtonState AState, bool ADrawBorder, TColor AColor,
                                            TColor ATextColor, bool AWordWrap, bool AIsToolButton) {
    HTHEME theme = NativeTheme(AIsToolButton ? totToolBar : totButton);
    if (!theme)
        return TcxStandardLookAndFeelPainter::DrawButton(ACanvas, R, ACaption, AState, ADrawBorder, AColor, ATextColor,
                                                         AWordWrap, AIsToolButton);
    const Integer state = NativePushButtonState(AState);
    DrawThemeBackground(theme, ACanvas->Handle(), 1, state, R);
    // The flags 37 are 32 + 4 + 1, which DrawThemedText builds for a single line centred both
    // ways. An empty caption leaves just the background, as DrawSmallButton needs.
    if (!ACaption.empty())
        DrawThemeText(theme, ACanvas->Handle(), 1, state, reinterpret_cast<LPCWSTR>(ACaption.c_str()), -1, 37, 0, R);
}

// The theme is asked for part 6 from Windows Vista on; earlier systems go straight to the Standard
// colour.
TColor TcxWinXPLookAndFeelPainter::DefaultCommandLinkTextColor(TcxButtonState AState, TColor ADefaultColor) {
    TColor color;
    if (IsWinVistaOrLater && NativeColor(totButton, 6, NativePushButtonState(AState), NativePropTextColor, color))
        return color;
    return TcxStandardLookAndFeelPainter::DefaultCommandLinkTextColor(AState, ADefaultColor);
}

// Tries the themed part, then the flat painter's button, and the Standard drawing last, when no
// flat painter is registered.
void TcxWinXPLookAndFeelPainter::DrawCommandLinkBackground(TcxCanvas* ACanvas, const TRect& R,
                                                           TcxButtonState AState, TColor AColor) {
    if (IsWinVistaOrLater && NativeDrawPart(totButton, ACanvas, 6, NativePushButtonState(AState), R)) return;
    TcxCustomLookAndFeelPainter* flat = NativeFlatPainter();
    if (!flat) return TcxStandardLookAndFeelPainter::DrawCommandLinkBackground(ACanvas, R, AState, AColor);
    // The border is drawn only while the link is hot or pressed, so at rest it shows none.
    flat->DrawButton(ACanvas, R, String(), AState, AState == cxbsHot || AState == cxbsPressed, AColor);
}

// AGlyphPos is the top left corner and the size comes from GetCommandLinkGlyphSize: at 10, 20 with
// a glyph of 20 by 20 the part fills {10, 20, 30, 40}.
void TcxWinXPLookAndFeelPainter::DrawCommandLinkGlyph(TcxCanvas* ACanvas, const TPoint& AGlyphPos,
                                                      TcxButtonState AState) {
    if (IsWinVistaOrLater && NativeTheme(totButton)) {
        const TSize size = GetCommandLinkGlyphSize();
        const TRect R{AGlyphPos.X, AGlyphPos.Y, AGlyphPos.X + size.cx, AGlyphPos.Y + size.cy};
        NativeDrawPart(totButton, ACanvas, 7, NativePushButtonState(AState), R);
        return;
    }
    TcxStandardLookAndFeelPainter::DrawCommandLinkGlyph(ACanvas, AGlyphPos, AState);
}

// Measured once for state 0 and used by DrawCommandLinkGlyph in all states, so the glyph keeps its
// size as the state changes.
TSize TcxWinXPLookAndFeelPainter::GetCommandLinkGlyphSize() {
    TSize size;
    if (IsWinVistaOrLater && NativePartSize(totButton, 7, 0, TS_TRUE, size)) return size;
    return TcxStandardLookAndFeelPainter::GetCommandLinkGlyphSize();
}

// The handle is tested before NativeMargins is called, because that returns zeroes without a theme
// and the Standard margins would be lost.
TRect TcxWinXPLookAndFeelPainter::GetCommandLinkMargins() {
    if (IsWinVistaOrLater && NativeTheme(totButton)) return NativeMargins(totButton, 6, 1, NativePropContentMargins);
    return TcxStandardLookAndFeelPainter::GetCommandLinkMargins();
}

void TcxWinXPLookAndFeelPainter::DrawExpandButton(TcxCanvas* ACanvas, const TRect& R, bool AExpanded, TColor AColor) {
    if (!NativeDrawPart(totTreeview, ACanvas, 2, AExpanded ? 2 : 1, R))
        return TcxStandardLookAndFeelPainter::DrawExpandButton(ACanvas, R, AExpanded, AColor);
    // Taking the button out of the clip keeps later painting on this canvas, such as a row
    // background, from covering it. The clip is not restored here; that is left to the caller.
    ACanvas->ExcludeClipRect(R);
}

bool TcxWinXPLookAndFeelPainter::DrawExpandButtonFirst() { return false; }

// Expanded and collapsed are separate parts, 6 and 7, rather than states of one part, so a hot
// collapsed button is part 7 with state 2.
void TcxWinXPLookAndFeelPainter::DrawGroupExpandButton(TcxCanvas* ACanvas, const TRect& R, bool AExpanded,
                                                       TcxButtonState AState) {
    // The theme has no default or disabled look for this part: those show as normal.
    const Integer state = AState == cxbsHot ? 2 : AState == cxbsPressed ? 3 : 1;
    if (!NativeDrawPart(totExplorerBar, ACanvas, AExpanded ? 6 : 7, state, R))
        TcxStandardLookAndFeelPainter::DrawGroupExpandButton(ACanvas, R, AExpanded, AState);
}

// Goes through DrawButton, so it has the same choice between themed and Standard drawing as a full
// button.
void TcxWinXPLookAndFeelPainter::DrawSmallButton(TcxCanvas* ACanvas, TRect R, TcxButtonState AState) {
    DrawButton(ACanvas, R, String(), AState, true);
}

// With a theme the small button is the ordinary expand button and the two colours are dropped. As
// DrawExpandButton does the work, R also leaves the clip. SmallExpandButtonSize makes the same
// choice and must stay in step.
void TcxWinXPLookAndFeelPainter::DrawSmallExpandButton(TcxCanvas* ACanvas, TRect R, bool AExpanded,
                                                       TColor ABorderColor, TColor AColor) {
    if (NativeTheme(totTreeview))
        DrawExpandButton(ACanvas, R, AExpanded);
    else
        TcxStandardLookAndFeelPainter::DrawSmallExpandButton(ACanvas, R, AExpanded, ABorderColor, AColor);
}

// Only the width is returned, so the button is treated as square. It is measured in the expanded
// state and used for both.
Integer TcxWinXPLookAndFeelPainter::ExpandButtonSize() {
    TSize size;
    if (NativePartSize(totTreeview, 2, 2, TS_TRUE, size)) return size.cx;
    return TcxStandardLookAndFeelPainter::ExpandButtonSize();
}

// The collapsed part is measured, and its width serves for the expanded part too.
Integer TcxWinXPLookAndFeelPainter::GroupExpandButtonSize() {
    TSize size;
    if (NativePartSize(totExplorerBar, 7, 1, TS_TRUE, size)) return size.cx;
    return TcxStandardLookAndFeelPainter::GroupExpandButtonSize();
}

Integer TcxWinXPLookAndFeelPainter::SmallExpandButtonSize() {
    return NativeTheme(totTreeview) ? ExpandButtonSize() : TcxStandardLookAndFeelPainter::SmallExpandButtonSize();
}

bool TcxWinXPLookAndFeelPainter::IsButtonHotTrack() { return true; }

// Tests the shape of the themed button instead of its rectangle, so a point in a corner the shape
// leaves out is not over it. R and P must be in the same coordinates. The collapsed part is used
// for both looks of the button.
bool TcxWinXPLookAndFeelPainter::IsPointOverGroupExpandButton(const TRect& R, const TPoint& P) {
    HTHEME theme = NativeTheme(totExplorerBar);
    if (!theme) return TcxStandardLookAndFeelPainter::IsPointOverGroupExpandButton(R, P);
    HRGN region = nullptr;
    // No region means no hit: the result is false and not the Standard answer, since the theme
    // itself is there.
    if (GetThemeBackgroundRegion(theme, nullptr, 7, 2, R, region) != S_OK || !region) return false;
    const bool over = PtInRegion(region, P.X, P.Y);
    // The region belongs to the caller once the theme has returned it, and hit tests may run on
    // each mouse move, so it must be deleted here.
    DeleteObject(region);
    return over;
}

// ---- Check boxes and radio buttons

Integer TcxWinXPLookAndFeelPainter::CheckBorderSize() {
    return NativeTheme(totButton) ? 0 : TcxStandardLookAndFeelPainter::CheckBorderSize();
}

// Measured in a single state and used for all of them, so a check box does not change size when it
// is checked or pressed.
TSize TcxWinXPLookAndFeelPainter::CheckButtonSize() {
    TSize size;
    if (NativePartSize(totButton, 3, 5, TS_TRUE, size)) return size;
    return TcxStandardLookAndFeelPainter::CheckButtonSize();
}

void TcxWinXPLookAndFeelPainter::DrawCheck(TcxCanvas* ACanvas, const TRect& R, TcxButtonState AState,
                                           TcxCheckBoxState ACheckState, TColor AColor) {
    // Each check state takes a block of four button states: a check state of value 1 that is
    // pressed gives 1 * 4 + 3 = 7. The order of TcxCheckBoxState must therefore match the theme's
    // blocks.
    if (!NativeDrawPart(totButton, ACanvas, 3, ACheckState * 4 + NativeElementState(AState), R))
        TcxStandardLookAndFeelPainter::DrawCheck(ACanvas, R, AState, ACheckState, AColor);
}

void TcxWinXPLookAndFeelPainter::DrawCheckBorder(TcxCanvas* ACanvas, TRect R, TcxButtonState AState) {
    // The themed check part carries its own frame.
    if (!NativeTheme(totButton)) TcxStandardLookAndFeelPainter::DrawCheckBorder(ACanvas, R, AState);
}

// X and Y give the top left corner and the theme gives the size. Focus, brush colour and design
// mode reach the Standard drawing only.
void TcxWinXPLookAndFeelPainter::DrawRadioButton(TcxCanvas* ACanvas, Integer X, Integer Y,
                                                 TcxButtonState AButtonState, bool AChecked, bool AFocused,
                                                 TColor ABrushColor, bool AIsDesigning) {
    if (!NativeTheme(totButton))
        return TcxStandardLookAndFeelPainter::DrawRadioButton(ACanvas, X, Y, AButtonState, AChecked, AFocused,
                                                              ABrushColor, AIsDesigning);
    const TSize size = RadioButtonSize();
    // The checked looks follow the four unchecked ones, so a checked hot button is 4 + 2 = 6 and
    // an unchecked one 2.
    NativeDrawPart(totButton, ACanvas, 2, (AChecked ? 4 : 0) + NativeElementState(AButtonState),
                   TRect{X, Y, X + size.cx, Y + size.cy});
}

TSize TcxWinXPLookAndFeelPainter::RadioButtonSize() {
    TSize size;
    if (NativePartSize(totButton, 2, 1, TS_TRUE, size)) return size;
    return TcxStandardLookAndFeelPainter::RadioButtonSize();
}

// ---- Headers, footers, filter, indicator

void TcxWinXPLookAndFeelPainter::DrawHeader(TcxCanvas* ACanvas, const TRect& ABounds, const TRect& ATextAreaBounds,
                                            TcxNeighbors ANeighbors, TcxBorders ABorders, TcxButtonState AState,
                                            TAlignment AAlignmentHorz, TcxAlignmentVert AAlignmentVert,
                                            bool AMultiLine, bool AShowEndEllipsis, const String& AText,
                                            TFont* AFont, TColor ATextColor, TColor ABkColor,
                                            const TcxDrawBackgroundEvent& AOnDrawBackground, bool AIsLast,
                                            bool AIsGroup) {
    // With a theme the neighbours, borders, group flag and background event are not used: the
    // themed part brings its own edges, and the event is not called.
    HTHEME theme = NativeTheme(totHeader);
    if (!theme)
        return TcxStandardLookAndFeelPainter::DrawHeader(ACanvas, ABounds, ATextAreaBounds, ANeighbors, ABorders,
                                                         AState, AAlignmentHorz, AAlignmentVert, AMultiLine,
                                                         AShowEndEllipsis, AText, AFont, ATextColor, ABkColor,
                                                         AOnDrawBackground, AIsLast, AIsGroup);
    // A disabled header is drawn as normal, the last entry being 1 and not 4.
    static constexpr Integer headerStates[] = {1, 1, 2, 3, 1};
    const Integer state = headerStates[AState];
    const Byte scheme = CurrentOffice11Scheme();
    const bool plain = AState == cxbsNormal || AState == cxbsDefault;
    // Part 3 is used for the last header only at rest and only under the blue and olive schemes.
    // Once it is hot or pressed it goes back to part 1, like its neighbours.
    const Integer part = AIsLast && plain && (scheme == osBlue || scheme == osOlive) ? 3 : 1;
    DrawThemeBackground(theme, ACanvas->Handle(), part, state, ABounds);
    TRect textRect = ATextAreaBounds;
    // Moves the text one pixel right and down with the press; the background stays where it is.
    if (AState == cxbsPressed) OffsetRect(&textRect, 1, 1);
    DrawThemedText(ACanvas, theme, ABkColor, ATextColor, AFont, AText, false, AShowEndEllipsis, AMultiLine,
                   AAlignmentVert, AAlignmentHorz, textRect, ABounds, state, part);
}

// Empty because DrawHeader already shows the press, through state 3 and the moved text.
void TcxWinXPLookAndFeelPainter::DrawHeaderPressed(TcxCanvas* /*ACanvas*/, const TRect& /*ABounds*/) {}

void TcxWinXPLookAndFeelPainter::DrawHeaderControlSection(TcxCanvas* ACanvas, const TRect& ABounds,
                                                          const TRect& ATextAreaBounds, TcxNeighbors ANeighbors,
                                                          TcxBorders ABorders, TcxButtonState AState,
                                                          TAlignment AAlignmentHorz, TcxAlignmentVert AAlignmentVert,
                                                          bool AMultiLine, bool AShowEndEllipsis, const String& AText,
                                                          TFont* AFont, TColor ATextColor, TColor ABkColor) {
    // Fills the section first, so that button face colour shows wherever the themed header does
    // not cover it.
    ACanvas->FillRect(ABounds, clBtnFace);
    // The last-header flag is passed as false, so a control section keeps part 1 under every
    // colour scheme.
    DrawHeader(ACanvas, ABounds, ATextAreaBounds, ANeighbors, ABorders, AState, AAlignmentHorz, AAlignmentVert,
               AMultiLine, AShowEndEllipsis, AText, AFont, ATextColor, ABkColor, nullptr, false, false);
}

// Both edge colours are the same shadow colour, so the mark looks flat instead of raised.
void TcxWinXPLookAndFeelPainter::DrawSortingMark(TcxCanvas* ACanvas, const TRect& R, bool AAscendingSorting) {
    DrawSortingMarkShape(ACanvas, R, AAscendingSorting, clBtnShadow, clBtnShadow);
}

void TcxWinXPLookAndFeelPainter::DrawSummarySortingMark(TcxCanvas* ACanvas, const TRect& R, bool AAscendingSorting) {
    DrawSummarySortingMarkShape(ACanvas, R, AAscendingSorting, clBtnShadow, clBtnShadow);
}

Integer TcxWinXPLookAndFeelPainter::HeaderBorderSize() {
    TRect insets;
    // The mean of the left and top insets, rounded down but at least 1: insets of 5 and 4 give 4,
    // and insets of 0 still give 1, so content does not touch the header's edge.
    if (NativeContentInset(totHeader, 1, 1, insets)) return std::max<Integer>(1, (insets.Left + insets.Top) / 2);
    return TcxStandardLookAndFeelPainter::HeaderBorderSize();
}

// The state is ignored, so the content of a section does not shift when the border would differ
// between states.
Integer TcxWinXPLookAndFeelPainter::HeaderControlSectionBorderSize(TcxButtonState /*AState*/) {
    return HeaderBorderSize();
}

// Takes the same border off each side: with a border of 3, bounds of 100 by 20 leave 94 by 14.
TRect TcxWinXPLookAndFeelPainter::HeaderControlSectionContentBounds(const TRect& ABounds, TcxButtonState AState) {
    if (!NativeTheme(totHeader))
        return TcxStandardLookAndFeelPainter::HeaderControlSectionContentBounds(ABounds, AState);
    TRect R = ABounds;
    InflateRect(&R, -HeaderBorderSize(), -HeaderBorderSize());
    return R;
}

bool TcxWinXPLookAndFeelPainter::IsHeaderHotTrack() { return true; }
TPoint TcxWinXPLookAndFeelPainter::SortingMarkSize() { return TPoint{7, 8}; }

void TcxWinXPLookAndFeelPainter::DrawFooterBorder(TcxCanvas* ACanvas, const TRect& R) {
    HTHEME theme = NativeTheme(totEdit);
    if (!theme) return TcxStandardLookAndFeelPainter::DrawFooterBorder(ACanvas, R);
    DrawThemeEdge(theme, ACanvas->Handle(), 0, 0, R, 4, 15, nullptr);
}

// The cell is drawn with part 1 of the track bar theme. FooterCellBorderSize measures that same
// part and FooterCellOffset tests the same handle, so the three must change together.
// AOnDrawBackground is called by the Standard drawing at most.
void TcxWinXPLookAndFeelPainter::DrawFooterCell(TcxCanvas* ACanvas, const TRect& ABounds, TAlignment AAlignmentHorz,
                                                TcxAlignmentVert AAlignmentVert, bool AMultiLine, const String& AText,
                                                TFont* AFont, TColor ATextColor, TColor ABkColor,
                                                const TcxDrawBackgroundEvent& AOnDrawBackground) {
    HTHEME theme = NativeTheme(totTrackBar);
    if (!theme)
        return TcxStandardLookAndFeelPainter::DrawFooterCell(ACanvas, ABounds, AAlignmentHorz, AAlignmentVert,
                                                             AMultiLine, AText, AFont, ATextColor, ABkColor,
                                                             AOnDrawBackground);
    DrawThemeBackground(theme, ACanvas->Handle(), 1, 1, ABounds);
    // The text is kept inside FooterCellTextBounds, with neither prefix nor ellipsis handling, so
    // text that is too long is simply cut.
    DrawThemedText(ACanvas, theme, ABkColor, ATextColor, AFont, AText, false, false, AMultiLine, AAlignmentVert,
                   AAlignmentHorz, FooterCellTextBounds(ABounds), ABounds, 1, 1);
}

Integer TcxWinXPLookAndFeelPainter::FooterBorderSize() {
    return NativeTheme(totEdit) ? 1 : TcxStandardLookAndFeelPainter::FooterBorderSize();
}

// The left inset serves for all sides of the cell.
Integer TcxWinXPLookAndFeelPainter::FooterCellBorderSize() {
    TRect insets;
    if (NativeContentInset(totTrackBar, 1, 1, insets)) return insets.Left;
    return TcxStandardLookAndFeelPainter::FooterCellBorderSize();
}

Integer TcxWinXPLookAndFeelPainter::FooterCellOffset() {
    return NativeTheme(totTrackBar) ? 1 : TcxStandardLookAndFeelPainter::FooterCellOffset();
}

bool TcxWinXPLookAndFeelPainter::FooterDrawCellsFirst() { return false; }

void TcxWinXPLookAndFeelPainter::DrawFilterCloseButton(TcxCanvas* ACanvas, TRect R, TcxButtonState AState) {
    if (!NativeDrawPart(totWindow, ACanvas, 19, NativeElementState(AState), R))
        TcxStandardLookAndFeelPainter::DrawFilterCloseButton(ACanvas, R, AState);
}

// A theme has one look for this button, so AIsFilterActive makes a difference only in the Standard
// drawing.
void TcxWinXPLookAndFeelPainter::DrawFilterDropDownButton(TcxCanvas* ACanvas, TRect R, TcxButtonState AState,
                                                          bool AIsFilterActive) {
    if (!NativeDrawPart(totComboBox, ACanvas, 1, NativeElementState(AState), R))
        TcxStandardLookAndFeelPainter::DrawFilterDropDownButton(ACanvas, R, AState, AIsFilterActive);
}

// Asks for the same part and state as CheckButtonSize, so the filter's check box is as large as
// any other.
TPoint TcxWinXPLookAndFeelPainter::FilterActivateButtonSize() {
    TSize size;
    if (NativePartSize(totButton, 3, 5, TS_TRUE, size)) return TPoint{size.cx, size.cy};
    return TcxStandardLookAndFeelPainter::FilterActivateButtonSize();
}

// Adds 4 to each dimension of the small close button: 13 by 13 gives 17 by 17. The window theme is
// tested first, so that without it the Standard size is returned unchanged.
TPoint TcxWinXPLookAndFeelPainter::FilterCloseButtonSize() {
    if (!NativeTheme(totWindow)) return TcxStandardLookAndFeelPainter::FilterCloseButtonSize();
    const TSize size = SmallCloseButtonSize();
    return TPoint{size.cx + 4, size.cy + 4};
}

// No theme part is used for the indicator: the flat painter draws it if one is registered,
// otherwise the Standard drawing runs.
void TcxWinXPLookAndFeelPainter::DrawIndicatorItem(TcxCanvas* ACanvas, const TRect& R, TcxIndicatorKind AKind,
                                                   TColor AColor, const TcxDrawBackgroundEvent& AOnDrawBackground) {
    if (TcxCustomLookAndFeelPainter* flat = NativeFlatPainter())
        flat->DrawIndicatorItem(ACanvas, R, AKind, AColor, AOnDrawBackground);
    else
        TcxStandardLookAndFeelPainter::DrawIndicatorItem(ACanvas, R, AKind, AColor, AOnDrawBackground);
}

// ---- Layout view

TColor TcxWinXPLookAndFeelPainter::DefaultLayoutViewContentTextColor(TcxButtonState AState) {
    if (NativeTheme(totTab)) return clWindowText;
    return TcxStandardLookAndFeelPainter::DefaultLayoutViewContentTextColor(AState);
}

// With a theme the caption is drawn as a tab, so its text takes the tab's colour whatever the
// state or position.
TColor TcxWinXPLookAndFeelPainter::DefaultLayoutViewCaptionTextColor(TcxGroupBoxCaptionPosition ACaptionPosition,
                                                                     TcxButtonState AState) {
    if (NativeTheme(totTab)) return DefaultTabTextColor();
    return TcxStandardLookAndFeelPainter::DefaultLayoutViewCaptionTextColor(ACaptionPosition, AState);
}

void TcxWinXPLookAndFeelPainter::LayoutViewDrawRecordCaption(TcxCanvas* ACanvas, const TRect& ABounds,
                                                             const TRect& /*ATextRect*/,
                                                             TcxGroupBoxCaptionPosition APosition,
                                                             TcxButtonState AState) {
    // The record border goes down first, so the caption lies on top of it.
    LayoutViewDrawRecordBorder(ACanvas, ABounds, AState, cxBordersAll);
    HTHEME theme = NativeTheme(totTab);
    // Only a caption at the top is drawn as a horizontal tab; any other position counts as
    // vertical.
    const bool vertical = APosition != cxgpTop;
    // The qualified call reaches the base painter's DrawTab directly and passes by the override in
    // this class.
    if (!theme)
        return TcxCustomLookAndFeelPainter::DrawTab(ACanvas, ABounds, cxBordersAll, String(), AState, vertical,
                                                    nullptr, clDefault, clDefault);
    // Differs from NativeElementStates in the last entry: a disabled caption takes state 5, not 4.
    static constexpr Integer captionStates[] = {1, 1, 2, 3, 5};
    // An empty border set pushes both side edges outside the clip, so the caption has none. With
    // no text passed, the null font and default colour are not used.
    DrawThemedTab(ACanvas, theme, ABounds, TcxBorders{}, String(), captionStates[AState], vertical, nullptr, clDefault,
                  false);
}

void TcxWinXPLookAndFeelPainter::LayoutViewDrawItem(TcxCanvas* ACanvas, const TRect& ABounds, TcxButtonState AState,
                                                    TcxBorders ABorders) {
    if (!NativeTheme(totMenu))
        return TcxStandardLookAndFeelPainter::LayoutViewDrawItem(ACanvas, ABounds, AState, ABorders);
    // An item at rest draws nothing and leaves the background visible. Hot and pressed share state
    // 2, and disabled takes 4.
    if (AState == cxbsHot || AState == cxbsPressed || AState == cxbsDisabled)
        NativeDrawPart(totMenu, ACanvas, 14, AState == cxbsDisabled ? 4 : 2, ABounds);
}

// ---- Tabs and splitter

void TcxWinXPLookAndFeelPainter::DrawTab(TcxCanvas* ACanvas, TRect R, TcxBorders ABorders, const String& AText,
                                         TcxButtonState AState, bool AVertical, TFont* AFont, TColor ATextColor,
                                         TColor ABkColor, bool AShowPrefix) {
    HTHEME theme = NativeTheme(totTab);
    if (!theme)
        return TcxStandardLookAndFeelPainter::DrawTab(ACanvas, R, ABorders, AText, AState, AVertical, AFont, ATextColor,
                                                      ABkColor, AShowPrefix);
    // A pressed button state becomes 3, which DrawThemedTab treats as the selected tab. ABkColor
    // is not passed on, since the theme supplies the background.
    DrawThemedTab(ACanvas, theme, R, ABorders, AText, NativeElementState(AState), AVertical, AFont, ATextColor,
                  AShowPrefix);
}

// Nothing to do with a theme, because the edges are part of the tab background that DrawThemedTab
// draws.
void TcxWinXPLookAndFeelPainter::DrawTabBorder(TcxCanvas* ACanvas, TRect R, TcxBorder ABorder, TcxBorders ABorders,
                                               bool AVertical) {
    if (!NativeTheme(totTab)) TcxStandardLookAndFeelPainter::DrawTabBorder(ACanvas, R, ABorder, ABorders, AVertical);
}

void TcxWinXPLookAndFeelPainter::DrawTabsRoot(TcxCanvas* ACanvas, const TRect& R, TcxBorders ABorders, bool AVertical) {
    HTHEME theme = NativeTheme(totTab);
    if (!theme) return TcxStandardLookAndFeelPainter::DrawTabsRoot(ACanvas, R, ABorders, AVertical);
    TRect content = R;
    GetThemeBackgroundContentRect(theme, ACanvas->Handle(), 9, 0, R, content);
    // Measures how wide the theme's frame is on each side of the pane; the two pairs may differ,
    // for instance where the theme has a shadow at the right or bottom.
    const Integer left = content.Left - R.Left, right = R.Right - content.Right;
    const Integer top = content.Top - R.Top, bottom = R.Bottom - content.Bottom;
    // On one axis the pane runs 10 pixels beyond R, so its far edge is clipped away. On the other
    // it grows by the difference of the insets: with 2 at the left and 4 at the right it is 2
    // wider, and after clipping 2 remain on both sides.
    const TRect pane = AVertical ? TRect{R.Left, R.Top, R.Right + 10, R.Bottom + (bottom - top)}
                                 : TRect{R.Left, R.Top, R.Right + (right - left), R.Bottom + 10};
    DrawThemeBackground(theme, ACanvas->Handle(), 9, 0, pane, &R);
}

// With a theme both directions are supported, because DrawThemedTab turns a horizontal tab to make
// a vertical one.
bool TcxWinXPLookAndFeelPainter::IsDrawTabImplemented(bool AVertical) {
    return NativeTheme(totTab) ? true : TcxStandardLookAndFeelPainter::IsDrawTabImplemented(AVertical);
}

bool TcxWinXPLookAndFeelPainter::IsTabHotTrack(bool AVertical) {
    return NativeTheme(totTab) ? true : TcxStandardLookAndFeelPainter::IsTabHotTrack(AVertical);
}

Integer TcxWinXPLookAndFeelPainter::TabBorderSize(bool AVertical) {
    return NativeTheme(totTab) ? 1 : TcxStandardLookAndFeelPainter::TabBorderSize(AVertical);
}

// Draws nothing, so the splitter shows whatever background its owner has painted.
void TcxWinXPLookAndFeelPainter::DrawSplitter(TcxCanvas* /*ACanvas*/, const TRect& /*ARect*/, bool /*AHighlighted*/,
                                              bool /*AClicked*/, bool /*AHorizontal*/) {}

// ---- Scroll bars and size grip

Integer TcxWinXPLookAndFeelPainter::ScrollBarMinimalThumbSize(bool AVertical) {
    const Integer part = AVertical ? 3 : 2;
    TSize size;
    if (!NativePartSize(totScrollBar, part, 1, TS_MIN, size))
        return TcxStandardLookAndFeelPainter::ScrollBarMinimalThumbSize(AVertical);
    Integer result = AVertical ? size.cy : size.cx;
    if (IsWinVistaOrLater) {
        const TRect margins = NativeMargins(totScrollBar, part, 1, NativePropContentMargins);
        // From Windows Vista on the content margins are added to the minimum: a minimum of 8 with
        // margins of 3 and 3 gives 14.
        result += AVertical ? margins.Top + margins.Bottom : margins.Left + margins.Right;
    }
    return result;
}

void TcxWinXPLookAndFeelPainter::DrawScrollBarPart(TcxCanvas* ACanvas, bool AHorizontal, TRect R,
                                                   TcxScrollBarPart APart, TcxButtonState AState) {
    // An empty rectangle is normal for a part that has no room at the moment, for example a page
    // area with the thumb at the end of its travel.
    if (IsRectEmpty(&R)) return;
    HTHEME theme = NativeTheme(totScrollBar);
    if (!theme) return TcxStandardLookAndFeelPainter::DrawScrollBarPart(ACanvas, AHorizontal, R, APart, AState);
    const Integer state = NativeScrollThumbState(AState);
    switch (APart) {
        // The line buttons go through DrawArrow, which turns the direction into a state by itself;
        // that is why it gets AState and not the converted number.
        case sbpLineUp: DrawArrow(ACanvas, R, AState, AHorizontal ? adLeft : adUp); break;
        case sbpLineDown: DrawArrow(ACanvas, R, AState, AHorizontal ? adRight : adDown); break;
        case sbpThumbnail: {
            DrawThemeBackground(theme, ACanvas->Handle(), AHorizontal ? 2 : 3, state, R);
            const Integer gripper = AHorizontal ? 8 : 9;
            SIZE size{};
            // If the gripper's size cannot be read it counts as fitting and is drawn.
            const bool fits = GetThemePartSize(theme, nullptr, gripper, state, TS_TRUE, size) != S_OK ||
                              (AHorizontal ? R.Width() > size.cy : R.Height() > size.cx);
            if (fits) DrawThemeBackground(theme, ACanvas->Handle(), gripper, state, R);
            break;
        }
        case sbpPageUp: DrawThemeBackground(theme, ACanvas->Handle(), AHorizontal ? 4 : 6, state, R); break;
        case sbpPageDown: DrawThemeBackground(theme, ACanvas->Handle(), AHorizontal ? 5 : 7, state, R); break;
        // Other parts draw nothing.
        default: break;
    }
}

// Measures the same part and state that DoDrawSizeGrip draws.
TSize TcxWinXPLookAndFeelPainter::SizeGripSize() {
    TSize size;
    if (NativePartSize(totScrollBar, 10, 1, TS_TRUE, size)) return size;
    return TcxStandardLookAndFeelPainter::SizeGripSize();
}

void TcxWinXPLookAndFeelPainter::DoDrawSizeGrip(TcxCanvas* ACanvas, const TRect& ARect) {
    if (!NativeDrawPart(totScrollBar, ACanvas, 10, 1, ARect))
        TcxStandardLookAndFeelPainter::DoDrawSizeGrip(ACanvas, ARect);
}

// ---- Scheduler and month header

TColor TcxWinXPLookAndFeelPainter::DefaultSchedulerBorderColor() {
    TColor color;
    if (NativeColor(totComboBox, 1, 1, NativePropBorderColor, color)) return color;
    return TcxStandardLookAndFeelPainter::DefaultSchedulerBorderColor();
}

// A TColor keeps blue in the high byte and red in the low one, so this is red FF, green FF and
// blue D5, a pale yellow.
TColor TcxWinXPLookAndFeelPainter::DefaultSchedulerViewContentColor() { return TColor(0xD5FFFF); }

// Shows a tab lying on its side: the canvas area is copied to a bitmap, turned, painted with an
// ordinary upright tab and turned back.
void TcxWinXPLookAndFeelPainter::DrawSchedulerNavigationButtonContent(TcxCanvas* ACanvas, const TRect& ARect,
                                                                      TcxButtonState AState, bool AIsNextButton,
                                                                      const TRect& AArrowRect) {
    HTHEME theme = NativeTheme(totTab);
    if (!theme)
        return TcxStandardLookAndFeelPainter::DrawSchedulerNavigationButtonContent(ACanvas, ARect, AState,
                                                                                  AIsNextButton, AArrowRect);
    TcxBitmap32 bitmap(ARect.Width(), ARect.Height(), true);
    BitBltRect(bitmap.Canvas()->Handle(), bitmap.ClientRect(), ACanvas->Handle(), ARect.TopLeft());
    // The turn exchanges the bitmap's width and height, so 20 by 60 becomes 60 by 20. The client
    // rectangle for the theme must therefore be read after this step.
    TcxCanvas::RotateBitmap(&bitmap, AIsNextButton ? raMinus90 : raPlus90);
    DrawThemeBackground(theme, bitmap.cxCanvas()->Handle(), 1, NativeElementState(AState), bitmap.ClientRect());
    // The opposite turn to the one above, so the copied background returns to its own place. The
    // next and previous buttons turn opposite ways and so mirror each other.
    TcxCanvas::RotateBitmap(&bitmap, AIsNextButton ? raPlus90 : raMinus90);
    BitBltRect(ACanvas->Handle(), ARect, bitmap.Canvas()->Handle(), TPoint{0, 0});
    // Drawn on the canvas after the copy, so the arrow is neither turned nor covered.
    DrawSchedulerNavigationButtonArrow(ACanvas, AArrowRect, AIsNextButton, ButtonSymbolColor(AState));
}

void TcxWinXPLookAndFeelPainter::DrawMonthHeader(TcxCanvas* ACanvas, const TRect& ABounds, const String& AText,
                                                 TcxNeighbors ANeighbors, const TcxViewParams& AViewParams,
                                                 TcxArrowDirections AArrows, Integer /*ASideWidth*/,
                                                 const TcxDrawBackgroundEvent& AOnDrawBackground) {
    // The month is drawn as a header at rest, centred on one line. It counts as the last header
    // when it has no neighbour at the right, which can select the theme's other part in
    // DrawHeader.
    DrawHeader(ACanvas, ABounds, ABounds, ANeighbors, cxBordersAll, cxbsNormal, taCenter, vaCenter, false, false, AText,
               AViewParams.Font, AViewParams.TextColor, AViewParams.Color, AOnDrawBackground,
               !ANeighbors.Contains(nRight));
    // The arrows come after the header, whose background would otherwise cover them.
    DrawMonthHeaderArrows(ACanvas, ABounds, AArrows);
}

void TcxWinXPLookAndFeelPainter::DrawSchedulerEventProgress(TcxCanvas* ACanvas, const TRect& ABounds,
                                                            const TRect& AProgress, const TcxViewParams& AViewParams,
                                                            bool ATransparent) {
    HTHEME theme = NativeTheme(totProgress);
    if (!theme)
        return TcxStandardLookAndFeelPainter::DrawSchedulerEventProgress(ACanvas, ABounds, AProgress, AViewParams,
                                                                         ATransparent);
    // The bar is painted over the full bounds first and the progress on top; the other way round
    // the progress would vanish. The view colours and ATransparent play no part with a theme.
    DrawThemeBackground(theme, ACanvas->Handle(), 1, 0, ABounds);
    DrawThemeBackground(theme, ACanvas->Handle(), 3, 0, AProgress);
}

TRect TcxWinXPLookAndFeelPainter::SchedulerEventProgressOffsets() { return TRect{3, 3, 3, 3}; }

void TcxWinXPLookAndFeelPainter::DrawSchedulerNavigatorButton(TcxCanvas* ACanvas, TRect R, TcxButtonState AState) {
    // At rest the button takes state 2, the number a toolbar button gets in DrawButton when hot,
    // so it stands out from its background. Hot then moves on to 5.
    static constexpr Integer navigatorStates[] = {2, 2, 5, 3, 4};
    if (!NativeDrawPart(totToolBar, ACanvas, 1, navigatorStates[AState], R))
        TcxStandardLookAndFeelPainter::DrawSchedulerNavigatorButton(ACanvas, R, AState);
}

void TcxWinXPLookAndFeelPainter::DrawSchedulerSplitterBorder(TcxCanvas* ACanvas, TRect R,
                                                             const TcxViewParams& AViewParams, bool AIsHorizontal) {
    TColor border;
    // Needs both the list view theme and a border colour from the combo box theme; if either is
    // missing the Standard drawing does the whole job.
    if (!NativeTheme(totListView) || !NativeColor(totComboBox, 1, 1, NativePropBorderColor, border))
        return TcxStandardLookAndFeelPainter::DrawSchedulerSplitterBorder(ACanvas, R, AViewParams, AIsHorizontal);
    // Draws one line along each long side, then widens R by a pixel at the ends and narrows it by
    // one between the lines. For R {0, 0, 100, 6} the lines are at 0 and 5 and the fill covers
    // {-1, 1, 101, 5}.
    if (AIsHorizontal) {
        ACanvas->FillRect(TRect{R.Left, R.Top, R.Right, R.Top + 1}, border);
        ACanvas->FillRect(TRect{R.Left, R.Bottom - 1, R.Right, R.Bottom}, border);
        InflateRect(&R, 1, -1);
    } else {
        ACanvas->FillRect(TRect{R.Left, R.Top, R.Left + 1, R.Bottom}, border);
        ACanvas->FillRect(TRect{R.Right - 1, R.Top, R.Right, R.Bottom}, border);
        InflateRect(&R, -1, 1);
    }
    // Filled after R has been adjusted, so the two lines are not painted over.
    ACanvas->FillRect(R, AViewParams);
}

// ---- Windows, popups, hints

void TcxWinXPLookAndFeelPainter::DrawEditPopupWindowBorder(TcxCanvas* ACanvas, TRect& R,
                                                           TcxEditPopupBorderStyle ABorderStyle, bool AClientEdge) {
    if (!IsWinVistaOrLater)
        ACanvas->FrameRect(R, clBtnText);
    else if (!NativeDrawPart(totListBox, ACanvas, 3, 3, R))
        return TcxStandardLookAndFeelPainter::DrawEditPopupWindowBorder(ACanvas, R, ABorderStyle, AClientEdge);
    InflateRect(&R, -1, -1);
}

Integer TcxWinXPLookAndFeelPainter::GetEditPopupWindowBorderWidth(TcxEditPopupBorderStyle /*AStyle*/) { return 1; }
Integer TcxWinXPLookAndFeelPainter::GetEditPopupWindowClientEdgeWidth(TcxEditPopupBorderStyle /*AStyle*/) { return 2; }

TColor TcxWinXPLookAndFeelPainter::GetHintBorderColor() {
    return NativeTheme(totToolTip) ? clWindowFrame : TcxStandardLookAndFeelPainter::GetHintBorderColor();
}

// The part is drawn 4 pixels larger on each side, which puts its outer edge outside ARect: {0, 0,
// 80, 20} is drawn as {-4, -4, 84, 24}. The Standard drawing gets the rectangle as it came.
void TcxWinXPLookAndFeelPainter::DrawHintBackground(TcxCanvas* ACanvas, const TRect& ARect, TColor AColor) {
    TRect R = ARect;
    InflateRect(&R, 4, 4);
    if (!NativeDrawPart(totToolTip, ACanvas, 1, 1, R))
        TcxStandardLookAndFeelPainter::DrawHintBackground(ACanvas, ARect, AColor);
}

TColor TcxWinXPLookAndFeelPainter::ScreenTipGetDescriptionTextColor() {
    TColor color;
    if (NativeColor(totToolTip, 1, 1, NativePropTextColor, color)) return color;
    return TcxStandardLookAndFeelPainter::ScreenTipGetDescriptionTextColor();
}

// Title and description share one colour, themed or not.
TColor TcxWinXPLookAndFeelPainter::ScreenTipGetTitleTextColor() { return ScreenTipGetDescriptionTextColor(); }

TSize TcxWinXPLookAndFeelPainter::SmallCloseButtonSize() {
    TSize size;
    if (!NativePartSize(totWindow, 19, 1, TS_TRUE, size)) return TcxStandardLookAndFeelPainter::SmallCloseButtonSize();
    // From Windows 8 on a reported size below 10 in either direction is replaced by 13 by 13, so
    // the button stays large enough to see and click. FilterCloseButtonSize builds on this result.
    if (IsWin8OrLater && (size.cx < 10 || size.cy < 10)) return TSize{13, 13};
    return size;
}

// ---- Zoom, back button, navigator, date navigator

TSize TcxWinXPLookAndFeelPainter::GetZoomInButtonSize() {
    if (!NativeTheme(totButton)) return TcxStandardLookAndFeelPainter::GetZoomInButtonSize();
    const TRect margins = NativeMargins(totButton, 1, 1, NativePropContentMargins);
    return TSize{FZoomInButtonGlyph->Width() + margins.Left + margins.Right,
                 FZoomInButtonGlyph->Height() + margins.Top + margins.Bottom};
}

// Worked out like the zoom-in size but from its own glyph, so the two buttons can differ if their
// glyphs do.
TSize TcxWinXPLookAndFeelPainter::GetZoomOutButtonSize() {
    if (!NativeTheme(totButton)) return TcxStandardLookAndFeelPainter::GetZoomOutButtonSize();
    const TRect margins = NativeMargins(totButton, 1, 1, NativePropContentMargins);
    return TSize{FZoomOutButtonGlyph->Width() + margins.Left + margins.Right,
                 FZoomOutButtonGlyph->Height() + margins.Top + margins.Bottom};
}

void TcxWinXPLookAndFeelPainter::DrawZoomInButton(TcxCanvas* ACanvas, TRect R, TcxButtonState AState) {
    if (!NativeDrawPart(totButton, ACanvas, 1, NativePushButtonState(AState), R))
        return TcxStandardLookAndFeelPainter::DrawZoomInButton(ACanvas, R, AState);
    // The glyph is fitted into R over the finished background. It is reached only when the theme
    // drew the button, as the Standard method brings its own glyph.
    DrawGlyphOrImageFitted(ACanvas, R, FZoomInButtonGlyph.get(), ifmFit);
}

void TcxWinXPLookAndFeelPainter::DrawZoomOutButton(TcxCanvas* ACanvas, TRect R, TcxButtonState AState) {
    if (!NativeDrawPart(totButton, ACanvas, 1, NativePushButtonState(AState), R))
        return TcxStandardLookAndFeelPainter::DrawZoomOutButton(ACanvas, R, AState);
    DrawGlyphOrImageFitted(ACanvas, R, FZoomOutButtonGlyph.get(), ifmFit);
}

// Measured in state 0, one size for all states that DrawBackButton draws.
TSize TcxWinXPLookAndFeelPainter::GetBackButtonSize() {
    TSize size;
    if (NativePartSize(totNavigation, 1, 0, TS_TRUE, size)) return size;
    return TcxStandardLookAndFeelPainter::GetBackButtonSize();
}

void TcxWinXPLookAndFeelPainter::DrawBackButton(TcxCanvas* ACanvas, const TRect& R, TcxButtonState AState) {
    if (!NativeDrawPart(totNavigation, ACanvas, 1, NativeElementState(AState), R))
        TcxStandardLookAndFeelPainter::DrawBackButton(ACanvas, R, AState);
}

// No offset, so the glyph stays still when a navigator button is pressed.
TPoint TcxWinXPLookAndFeelPainter::NavigatorButtonPressedGlyphOffset() { return TPoint{0, 0}; }
TSize TcxWinXPLookAndFeelPainter::NavigatorButtonMinSize() { return TSize{18, 19}; }

// R is passed by reference for the Standard drawing; the themed path leaves it as it was.
void TcxWinXPLookAndFeelPainter::DrawDateNavigatorDateHeader(TcxCanvas* ACanvas, TRect& R) {
    if (!NativeDrawPart(totHeader, ACanvas, 2, 1, R))
        TcxStandardLookAndFeelPainter::DrawDateNavigatorDateHeader(ACanvas, R);
}

// ---- Track bar

void TcxWinXPLookAndFeelPainter::CorrectThumbRect(TcxCanvas* ACanvas, TRect& ARect, bool AHorizontal,
                                                  TcxTrackBarTicksAlign ATicks) {
    HTHEME theme = NativeTheme(totTrackBar);
    if (!theme) return TcxStandardLookAndFeelPainter::CorrectThumbRect(ACanvas, ARect, AHorizontal, ATicks);
    SIZE size{};
    // TS_DRAW asks for the size the theme would use in this rectangle, which is why ARect is
    // passed along.
    GetThemePartSize(theme, ACanvas->Handle(), NativeThumbPart(AHorizontal, ATicks), 1, ARect, TS_DRAW, size);
    const Integer left = ARect.Left + (ARect.Width() - size.cx) / 2;
    const Integer top = ARect.Top + (ARect.Height() - size.cy) / 2;
    ARect = TRect{left, top, left + size.cx, top + size.cy};
}

// The themed track shows neither the selection nor the disabled look: those arguments and the
// colour count only in the Standard drawing.
void TcxWinXPLookAndFeelPainter::DrawTrackBarTrack(TcxCanvas* ACanvas, const TRect& ARect, const TRect& ASelection,
                                                   bool AShowSelection, bool AEnabled, bool AHorizontal,
                                                   TColor ATrackColor) {
    if (!NativeDrawPart(totTrackBar, ACanvas, AHorizontal ? 1 : 2, 1, ARect))
        TcxStandardLookAndFeelPainter::DrawTrackBarTrack(ACanvas, ARect, ASelection, AShowSelection, AEnabled,
                                                         AHorizontal, ATrackColor);
}

void TcxWinXPLookAndFeelPainter::DrawTrackBarThumb(TcxCanvas* ACanvas, const TRect& ARect, TcxButtonState AState,
                                                   bool AHorizontal, TcxTrackBarTicksAlign ATicks, TColor AThumbColor) {
    // A default thumb looks like a hot one, both taking state 2, and a disabled one takes 5, so
    // neither of the shared state tables fits here.
    static constexpr Integer thumbStates[] = {2, 1, 2, 3, 5};
    if (!NativeDrawPart(totTrackBar, ACanvas, NativeThumbPart(AHorizontal, ATicks), thumbStates[AState], ARect))
        TcxStandardLookAndFeelPainter::DrawTrackBarThumb(ACanvas, ARect, AState, AHorizontal, ATicks, AThumbColor);
}

// ---- Group box, panel, bevel, alert window

void TcxWinXPLookAndFeelPainter::DrawGroupBoxFrame(TcxCanvas* ACanvas, TRect R, bool AEnabled,
                                                   TcxGroupBoxCaptionPosition ACaptionPosition, TcxBorders ABorders) {
    // State 1 stands for enabled and 2 for disabled; GroupBoxTextColor reads the caption colour
    // from the same part and states.
    if (!NativeDrawPart(totButton, ACanvas, 4, AEnabled ? 1 : 2, R))
        TcxStandardLookAndFeelPainter::DrawGroupBoxFrame(ACanvas, R, AEnabled, ACaptionPosition, ABorders);
}

TColor TcxWinXPLookAndFeelPainter::GroupBoxTextColor(bool AEnabled, TcxGroupBoxCaptionPosition ACaptionPosition) {
    TColor color;
    if (NativeColor(totButton, 4, AEnabled ? 1 : 2, NativePropTextColor, color)) return color;
    return TcxStandardLookAndFeelPainter::GroupBoxTextColor(AEnabled, ACaptionPosition);
}

// With clDefault the panel shows its parent's image, and without a control it paints nothing at
// all. Any other colour is a plain fill: the second colour is ignored, so there is no gradient.
void TcxWinXPLookAndFeelPainter::DrawPanelBackground(TcxCanvas* ACanvas, TWinControl* AControl, TRect ABounds,
                                                     TColor AColorFrom, TColor /*AColorTo*/) {
    if (AColorFrom == clDefault) {
        if (AControl) PaintParentImage(AControl, ACanvas->Canvas(), ABounds, true);
    } else {
        ACanvas->FillRect(ABounds, AColorFrom);
    }
}

TSize TcxWinXPLookAndFeelPainter::GetBevelMinimalShapeSize(TdxBevelShape /*AShape*/) { return TSize{6, 6}; }

// Reuses the group box frame in its enabled state, so both colours and ABoxStyle are without
// effect under a theme.
void TcxWinXPLookAndFeelPainter::DrawBevelFrame(TcxCanvas* ACanvas, const TRect& R, TColor AColor1, TColor AColor2,
                                                bool ABoxStyle) {
    if (!NativeDrawPart(totButton, ACanvas, 4, 1, R))
        TcxStandardLookAndFeelPainter::DrawBevelFrame(ACanvas, R, AColor1, AColor2, ABoxStyle);
}

// Uses the toolbar parts that DoDrawSeparator uses, 5 for a vertical line and 6 for a horizontal
// one.
void TcxWinXPLookAndFeelPainter::DrawBevelLine(TcxCanvas* ACanvas, const TRect& R, TColor AColor1, TColor AColor2,
                                               bool AIsVertical) {
    if (!NativeDrawPart(totToolBar, ACanvas, AIsVertical ? 5 : 6, 1, R))
        TcxStandardLookAndFeelPainter::DrawBevelLine(ACanvas, R, AColor1, AColor2, AIsVertical);
}

Integer TcxWinXPLookAndFeelPainter::AlertWindowCornerRadius() { return 5; }

// ---- Drop-down list box

TColor TcxWinXPLookAndFeelPainter::DropDownListBoxItemTextColor(bool ASelected) {
    TColor color;
    if (NativeColor(totMenu, 14, 1, NativePropTextColor, color)) return color;
    return TcxStandardLookAndFeelPainter::DropDownListBoxItemTextColor(ASelected);
}

Integer TcxWinXPLookAndFeelPainter::DropDownListBoxSeparatorSize() {
    TSize size;
    if (NativePartSize(totMenu, 15, 0, TS_TRUE, size)) return size.cy;
    return TcxStandardLookAndFeelPainter::DropDownListBoxSeparatorSize();
}

void TcxWinXPLookAndFeelPainter::DrawDropDownListBoxBackground(TcxCanvas* ACanvas, const TRect& ARect,
                                                               bool AHasBorders) {
    // Tests for visual styles in general and not for the menu handle, so the code below must cope
    // with a menu theme that does not open.
    if (!AreVisualStylesAvailable())
        return TcxStandardLookAndFeelPainter::DrawDropDownListBoxBackground(ACanvas, ARect, AHasBorders);
    TRect R = ARect;
    if (AHasBorders) {
        // These system colours stand in when the theme has no edge colours, since NativeColor
        // leaves its argument alone on failure.
        TColor outer = clBtnShadow, inner = clBtnHighlight;
        NativeColor(totMenu, 9, 0, NativePropEdgeLightColor, outer);
        NativeColor(totMenu, 9, 0, NativePropEdgeHighlightColor, inner);
        ACanvas->FrameRect(R, outer);
        InflateRect(&R, -1, -1);
        // The second frame lies inside the first, so the borders take 2 pixels from each side: a
        // list of 100 by 50 leaves 96 by 46 for the background.
        ACanvas->FrameRect(R, inner);
        InflateRect(&R, -1, -1);
    }
    // Without the menu theme the inside is filled with the window colour rather than handed to the
    // Standard painter, which could draw borders a second time.
    if (!NativeDrawPart(totMenu, ACanvas, 9, 0, R)) ACanvas->FillRect(R, clWindow);
}

void TcxWinXPLookAndFeelPainter::DrawDropDownListBoxGutterBackground(TcxCanvas* ACanvas, const TRect& ARect) {
    if (!NativeDrawPart(totMenu, ACanvas, 13, 0, ARect))
        TcxStandardLookAndFeelPainter::DrawDropDownListBoxGutterBackground(ACanvas, ARect);
}

// Selected items take part 14 with state 2, the same look LayoutViewDrawItem gives a hot item. The
// gutter is not treated apart when themed.
void TcxWinXPLookAndFeelPainter::DrawDropDownListBoxSelection(TcxCanvas* ACanvas, const TRect& ARect,
                                                              const TRect& AGutterRect) {
    if (!NativeDrawPart(totMenu, ACanvas, 14, 2, ARect))
        TcxStandardLookAndFeelPainter::DrawDropDownListBoxSelection(ACanvas, ARect, AGutterRect);
}

void TcxWinXPLookAndFeelPainter::DrawDropDownListBoxSeparator(TcxCanvas* ACanvas, const TRect& ARect,
                                                              const TRect& AGutterRect) {
    if (!NativeTheme(totMenu))
        return TcxStandardLookAndFeelPainter::DrawDropDownListBoxSeparator(ACanvas, ARect, AGutterRect);
    // Set to zero first because the result of the measuring is not tested: if it fails the
    // separator has no height.
    TSize size{0, 0};
    NativePartSize(totMenu, 15, 0, TS_TRUE, size);
    // Centres the line in the item: between 10 and 20 a separator 4 high starts at (30 - 4) / 2 =
    // 13 and ends at 17. It begins 2 pixels to the right of the gutter.
    const Integer top = (ARect.Top + ARect.Bottom - size.cy) / 2;
    NativeDrawPart(totMenu, ACanvas, 15, 0, TRect{AGutterRect.Right + 2, top, ARect.Right, top + size.cy});
}

// ---- Breadcrumb edit

TColor TcxWinXPLookAndFeelPainter::BreadcrumbEditBackgroundColor(TdxBreadcrumbEditState /*AState*/) {
    return DefaultContentColor();
}

bool TcxWinXPLookAndFeelPainter::BreadcrumbEditIsFadingSupports() { return true; }
TRect TcxWinXPLookAndFeelPainter::BreadcrumbEditBordersSize() { return TRect{1, 1, 1, 1}; }

// The first and last flags matter only without a theme. The drawing methods below use these
// margins to decide how far a button's edges are pushed out of sight.
TRect TcxWinXPLookAndFeelPainter::BreadcrumbEditButtonContentOffsets(bool AIsFirst, bool AIsLast) {
    if (!NativeTheme(totButton))
        return TcxStandardLookAndFeelPainter::BreadcrumbEditButtonContentOffsets(AIsFirst, AIsLast);
    return NativeMargins(totButton, 1, 1, NativePropContentMargins);
}

TRect TcxWinXPLookAndFeelPainter::BreadcrumbEditProgressChunkPadding() { return TRect{0, 0, 0, 0}; }

// Measures part 8, the one DrawBreadcrumbEditProgressChunkOverlay draws, under the same condition
// on the Windows version.
TSize TcxWinXPLookAndFeelPainter::BreadcrumbEditProgressChunkOverlaySize() {
    TSize size;
    if (IsWinVistaOrLater && NativePartSize(totProgress, 8, 0, TS_TRUE, size)) return size;
    return TcxStandardLookAndFeelPainter::BreadcrumbEditProgressChunkOverlaySize();
}

void TcxWinXPLookAndFeelPainter::DrawBreadcrumbEditBorders(TcxCanvas* ACanvas, const TRect& ARect,
                                                           TcxBorders ABorders, TdxBreadcrumbEditState AState) {
    HTHEME theme = NativeTheme(totEdit);
    if (!theme) return TcxStandardLookAndFeelPainter::DrawBreadcrumbEditBorders(ACanvas, ARect, ABorders, AState);
    // Indexed by TdxBreadcrumbEditState without a range check, so the four entries must keep to
    // that enum's order.
    static constexpr Integer editStates[] = {1, 5, 2, 4};
    const Integer part = IsWinVistaOrLater ? 6 : 1;
    const Integer state = editStates[AState];
    // With all sides present nothing needs hiding, so the part is drawn straight into ARect
    // without touching the clip.
    if (ABorders == cxBordersAll) {
        DrawThemeBackground(theme, ACanvas->Handle(), part, state, ARect);
        return;
    }
    // The absent sides are pushed out past the clip by the part's sizing margins.
    const TRect margins = NativeMargins(totEdit, part, state, NativePropSizingMargins);
    TRect R = ARect;
    // If the left side is absent and its margin is 2, a rectangle starting at 10 is drawn from 8
    // and the clip removes the edge.
    if (!ABorders.Contains(bLeft)) R.Left -= margins.Left;
    if (!ABorders.Contains(bTop)) R.Top -= margins.Top;
    if (!ABorders.Contains(bRight)) R.Right += margins.Right;
    if (!ABorders.Contains(bBottom)) R.Bottom += margins.Bottom;
    ACanvas->SaveClipRegion();
    ACanvas->IntersectClipRect(ARect);
    DrawThemeBackground(theme, ACanvas->Handle(), part, state, R);
    ACanvas->RestoreClipRegion();
}

// Draws nothing, so the button area has no line of its own beside the edit.
void TcxWinXPLookAndFeelPainter::DrawBreadcrumbEditButtonAreaSeparator(TcxCanvas* /*ACanvas*/, const TRect& /*ARect*/,
                                                                       TdxBreadcrumbEditState /*AState*/) {}

void TcxWinXPLookAndFeelPainter::DrawBreadcrumbEditButton(TcxCanvas* ACanvas, const TRect& ARect,
                                                          TdxBreadcrumbEditButtonState AState, bool AIsFirst,
                                                          bool AIsLast) {
    HTHEME theme = NativeTheme(totButton);
    if (!theme)
        return TcxStandardLookAndFeelPainter::DrawBreadcrumbEditButton(ACanvas, ARect, AState, AIsFirst, AIsLast);
    const Integer state = NativeBreadcrumbButtonState(AState);
    // Only focused, hot and pressed buttons have a background; otherwise what is already on the
    // canvas stays visible.
    if (state == 0) return;
    const TRect offsets = BreadcrumbEditButtonContentOffsets(AIsFirst, AIsLast);
    // The button is drawn larger than its area and clipped back, which hides the top and bottom
    // edges. With margins of 3, {10, 0, 30, 20} is drawn as {9, -3, 31, 23}.
    const TRect R{ARect.Left - 1, ARect.Top - offsets.Top, ARect.Right + 1, ARect.Bottom + offsets.Bottom};
    ACanvas->SaveClipRegion();
    ACanvas->IntersectClipRect(ARect);
    DrawThemeBackground(theme, ACanvas->Handle(), 1, state, R);
    ACanvas->RestoreClipRegion();
}

// Drawn as a button that is both first and last, so it looks the same inside and outside the
// editor.
void TcxWinXPLookAndFeelPainter::DrawBreadcrumbEditDropDownButton(TcxCanvas* ACanvas, const TRect& ARect,
                                                                  TdxBreadcrumbEditButtonState AState,
                                                                  bool /*AIsInEditor*/) {
    DrawBreadcrumbEditButton(ACanvas, ARect, AState, true, true);
}

void TcxWinXPLookAndFeelPainter::DrawBreadcrumbEditNode(TcxCanvas* ACanvas, const TRect& R,
                                                        TdxBreadcrumbEditButtonState AState, bool AHasDelimiter) {
    if (!NativeTheme(totButton))
        return TcxStandardLookAndFeelPainter::DrawBreadcrumbEditNode(ACanvas, R, AState, AHasDelimiter);
    // A node followed by a delimiter leaves out its right border, because the delimiter draws a
    // left one at the same place and the line would be doubled.
    DrawBreadcrumbEditPart(ACanvas, R, AHasDelimiter ? TcxBorders{bLeft} : TcxBorders{bLeft, bRight}, AState);
}

void TcxWinXPLookAndFeelPainter::DrawBreadcrumbEditNodeDelimiter(TcxCanvas* ACanvas, const TRect& R,
                                                                 TdxBreadcrumbEditButtonState AState) {
    if (!NativeTheme(totButton))
        return TcxStandardLookAndFeelPainter::DrawBreadcrumbEditNodeDelimiter(ACanvas, R, AState);
    DrawBreadcrumbEditPart(ACanvas, R, TcxBorders{bLeft, bRight}, AState);
}

void TcxWinXPLookAndFeelPainter::DrawBreadcrumbEditNodeDelimiterGlyph(TcxCanvas* ACanvas, const TRect& R,
                                                                      TdxBreadcrumbEditButtonState AState) {
    TRect arrow = R;
    InflateRect(&arrow, -1, -1);
    // The arrow points down while the button is pressed and to the right otherwise. This overload
    // takes a colour and is not the themed DrawArrow of this class, so the arrow follows the
    // node's text colour.
    DrawArrow(ACanvas, arrow, AState == dxbcbsPressed ? adDown : adRight, BreadcrumbEditNodeTextColor(AState));
}

void TcxWinXPLookAndFeelPainter::DrawBreadcrumbEditNodeMoreButtonGlyph(TcxCanvas* ACanvas, const TRect& R,
                                                                       TdxBreadcrumbEditButtonState AState) {
    // Scales the 2-pixel measure with the screen: 2 at 96 DPI, 3 at 144 and 4 at 192.
    DrawCollapseArrow(ACanvas, R, BreadcrumbEditNodeTextColor(AState), MulDiv(2, GetScreenDPI(), 96));
}

void TcxWinXPLookAndFeelPainter::DrawBreadcrumbEditProgressChunk(TcxCanvas* ACanvas, const TRect& R) {
    if (!NativeDrawPart(totProgress, ACanvas, 3, 1, R))
        TcxStandardLookAndFeelPainter::DrawBreadcrumbEditProgressChunk(ACanvas, R);
}

// The version is tested first, so before Windows Vista the theme is not asked for this part at
// all.
void TcxWinXPLookAndFeelPainter::DrawBreadcrumbEditProgressChunkOverlay(TcxCanvas* ACanvas, const TRect& R) {
    if (!IsWinVistaOrLater || !NativeDrawPart(totProgress, ACanvas, 8, 0, R))
        TcxStandardLookAndFeelPainter::DrawBreadcrumbEditProgressChunkOverlay(ACanvas, R);
}

// Draws a piece of a push button whose absent borders are hidden, so that a node and its delimiter
// can join into one button.
void TcxWinXPLookAndFeelPainter::DrawBreadcrumbEditPart(TcxCanvas* ACanvas, const TRect& R, TcxBorders ABorders,
                                                        TdxBreadcrumbEditButtonState AState) {
    const Integer state = NativeBreadcrumbButtonState(AState);
    HTHEME theme = NativeTheme(totButton);
    // Returns without any Standard drawing when the theme is missing; the callers have tested the
    // handle and made that choice already.
    if (state == 0 || IsRectEmpty(&R) || !theme) return;
    TRect offsets = BreadcrumbEditButtonContentOffsets(true, true);
    // A side that is present moves out by only 1 pixel, while an absent one keeps the full margin
    // and falls outside the clip. For R {10, 0, 50, 20}, margins of 3 and just the left border,
    // the part is drawn at {9, -3, 53, 23}.
    if (ABorders.Contains(bLeft)) offsets.Left = 1;
    if (ABorders.Contains(bTop)) offsets.Top = 1;
    if (ABorders.Contains(bRight)) offsets.Right = 1;
    if (ABorders.Contains(bBottom)) offsets.Bottom = 1;
    const TRect drawn{R.Left - offsets.Left, R.Top - offsets.Top, R.Right + offsets.Right, R.Bottom + offsets.Bottom};
    ACanvas->SaveClipRegion();
    ACanvas->IntersectClipRect(R);
    DrawThemeBackground(theme, ACanvas->Handle(), 1, state, drawn);
    // Puts back the clip saved above, so painting after this call is not confined to R.
    ACanvas->RestoreClipRegion();
}
