// The Office 2003 colour set and its drawing routines.

#include "controls/lookandfeel/dxOffice11.h"

#include "controls/core/dxCore.h"
#include "controls/core/dxThemeManager.h"
#include "controls/core/dxUxTheme.h"

#include "platform/rtl/Streams.h"
#include "platform/rtl/Strings.h"
#include "platform/win/GdiBlt.h"
#include "platform/win/GdiBrush.h"
#include "platform/win/Modules.h"
#include "platform/win/Paint.h"
#include "platform/win/SysColors.h"
#include "platform/win/SystemInfo.h"

#include <algorithm>
#include <array>
#include <memory>

namespace {

// #RRGGBB as written in the scheme tables.
constexpr TColor Hex(Cardinal ARgb) {
    // A TColor keeps red in its low byte, so red and blue change places: 0x9EBEF5 becomes
    // 0xF5BE9E.
    return TColor(((ARgb >> 16) & 0xFF) | (ARgb & 0xFF00) | ((ARgb & 0xFF) << 16));
}

// One colour in the blue, olive and silver schemes.
using TSchemeColor = std::array<TColor, 3>;

// The fixed colours of the three schemes, one row for each element. ComputeOffice11Colors reads a
// single column, so the order blue, olive, silver must be the same in each row.
struct TSchemeTable {
    TSchemeColor Background{Hex(0x9EBEF5), Hex(0xD9D9A7), Hex(0xD7D7E5)};
    TSchemeColor Tab{Hex(0xC3DAF9), Hex(0xF2F0E4), Hex(0xF3F3F7)};
    TSchemeColor GradientColor1{Hex(0xDDECFE), Hex(0xF4F7DE), Hex(0xF3F4FA)};
    TSchemeColor GradientColor2{Hex(0x81A9E2), Hex(0xB7C691), Hex(0x9997B5)};
    TSchemeColor Shadow{Hex(0x003591), Hex(0x60776B), Hex(0x767492)};
    TSchemeColor Face{Hex(0x7BA4E0), Hex(0xB5C48F), Hex(0x9391B0)};
    TSchemeColor GripDark{Hex(0x274176), Hex(0x515E33), Hex(0x545475)};
    TSchemeColor GripLight{Hex(0xFFFFFF), Hex(0xFFFFFF), Hex(0xFFFFFF)};
    TSchemeColor SeparatorDark{Hex(0x6A8CCB), Hex(0x608058), Hex(0x6E6D8F)};
    TSchemeColor SeparatorLight{Hex(0xF1F9FF), Hex(0xF4F7DE), Hex(0xFFFFFF)};
    TSchemeColor FilterBox{Hex(0x2A66C9), Hex(0x74865E), Hex(0x7A7999)};
    TSchemeColor FilterBoxText{Hex(0xFFFFFF), Hex(0xFFFFFF), Hex(0xFFFFFF)};
    TSchemeColor Border{Hex(0x002D96), Hex(0x758D5E), Hex(0x7C7C94)};
    TSchemeColor Menu{Hex(0xF6F6F6), Hex(0xF4F4EE), Hex(0xFDFAFF)};
    TSchemeColor HighlightBorder{Hex(0x000080), Hex(0x3F5D38), Hex(0x4B4B6F)};
    TSchemeColor Group{Hex(0xBEDAFB), Hex(0xAFBA91), Hex(0xE5E5EB)};
    TSchemeColor SchedulerControl{Hex(0xC4DAFA), Hex(0xF2F1E4), Hex(0xF3F3F7)};
    TSchemeColor SchedulerBorder{Hex(0x002D96), Hex(0x608058), Hex(0x7C7C94)};
    TSchemeColor GroupRowText{Hex(0x3768B9), Hex(0x738954), Hex(0x706F91)};
    // In 200ths of the way from the first gradient colour to the second: 41 puts the middle colour
    // 20.5% along, 125 puts it 62.5% along, and 100 would be the exact midpoint.
    std::array<Integer, 3> GradientMidWeight{41, 125, 40};
};

// The same scale as in the scheme table, used when no scheme is active: 75 of 200, or 37.5% of the
// way.
constexpr Integer ClassicGradientMidWeight = 75;

// Shared by the whole process. The colours are worked out on demand and stay valid without a
// reference; the brushes and bitmaps exist only while references is above zero.
struct TOffice11State {
    TdxOffice11Colors colors{};
    Byte scheme = osNone;
    bool schemeActive = false;
    // Set by the first computation and not cleared afterwards; later changes of the system colours
    // come in through RefreshOffice11Colors or a new first reference.
    bool computed = false;
    Integer references = 0;
    // Owned here and deleted by DestroyOffice11Objects; code that gets one from the accessors must
    // not delete it.
    HBRUSH gripDark = nullptr, gripLight = nullptr, highlightBorder = nullptr;
    std::unique_ptr<TBitmap> minus, plus;
};

// The local static is built on the first call, so the state is ready whichever function asks
// first.
TOffice11State& State() {
    static TOffice11State state;
    return state;
}

using TGradientFill = BOOL (*)(HDC, const TRIVERTEX*, ULONG, const void*, ULONG, ULONG);
HMODULE imageLibrary = nullptr;
// Null when the library or its export is absent; FillGradientRect then draws the blend in bands.
TGradientFill gradientFill = nullptr;

// Resolves system colour constants such as clBtnFace to real RGB values, which the component
// functions below need, since they only cut out bytes.
TColor Rgb(TColor AColor) { return TColor(ColorToRGB(AColor)); }
Integer Red(TColor AColor) { return AColor & 0xFF; }
Integer Green(TColor AColor) { return (AColor >> 8) & 0xFF; }
Integer Blue(TColor AColor) { return (AColor >> 16) & 0xFF; }
// Each part is cut to eight bits, so 256 would wrap to 0; sums have to be limited before they get
// here.
TColor FromParts(Integer r, Integer g, Integer b) { return TColor(RGB(Byte(r), Byte(g), Byte(b))); }

// The scheme of the running system's visual style.
Byte DetectCurrentScheme() {
    // osNone leads ComputeOffice11Colors to derive the set from the system colours instead of the
    // table.
    if (!AreVisualStylesAvailable()) return osNone;
    Char fileName[1024] = {}, colorName[1024] = {}, sizeName[1024] = {};
    if (GetCurrentThemeName(fileName, 1024, colorName, 1024, sizeName, 1024) != S_OK) return osNone;
    OSVERSIONINFO version;
    GetVersionEx(&version);
    return DetectOffice11Scheme(true, fileName, colorName, version.dwMajorVersion);
}

// Rebuilds the whole set in place. It must not call Office11Colors, which would come back here
// while computed is still false. Brushes made from the earlier colours are not touched, so the
// callers recreate them afterwards.
void ComputeOffice11Colors() {
    TOffice11State& state = State();
    TdxOffice11Colors& c = state.colors;
    state.scheme = DetectCurrentScheme();
    state.schemeActive = AreVisualStylesAvailable() && state.scheme != osNone;
    if (state.schemeActive) {
        static const TSchemeTable table;
        // Scheme values count from one in the table's column order, with osNone kept out by the
        // test above; the subtraction turns them into an index.
        const std::size_t s = std::size_t(state.scheme - 1);
        c.Background = table.Background[s];
        c.Tab = table.Tab[s];
        c.GradientColor1 = table.GradientColor1[s];
        c.GradientColor2 = table.GradientColor2[s];
        c.Shadow = table.Shadow[s];
        c.Face = table.Face[s];
        c.GripDark = table.GripDark[s];
        c.GripLight = table.GripLight[s];
        c.SeparatorDark = table.SeparatorDark[s];
        c.SeparatorLight = table.SeparatorLight[s];
        c.FilterBox = table.FilterBox[s];
        c.FilterBoxText = table.FilterBoxText[s];
        c.Border = table.Border[s];
        c.Menu = table.Menu[s];
        c.HighlightBorder = table.HighlightBorder[s];
        c.HotColor1 = Hex(0xFFF4CC);
        c.HotColor2 = Hex(0xFFD091);
        c.PressedColor1 = Hex(0xFFD38E);
        c.PressedColor2 = Hex(0xFE914E);
        c.Checked = Hex(0xFFC06F);
        c.Symbol = Hex(0x000000);
        c.DisabledSymbol = Hex(0x8D8D8D);
        c.Group = table.Group[s];
        c.DateNavigatorSelection = Hex(0xFBE694);
        c.SchedulerControl = table.SchedulerControl[s];
        c.SchedulerBorder = table.SchedulerBorder[s];
        c.GroupRowContent = Hex(0xFDEEC9);
        c.GroupRowText = table.GroupRowText[s];
        // Copies a field set above, so Face has to be assigned first.
        c.GroupRowSeparator = c.Face;
        c.GradientMidWeight = table.GradientMidWeight[s];
    } else {
        c.Background = Rgb(clBtnFace);
        // The percentage belongs to the first colour: 20 means 20% button face and 80% window.
        c.Tab = Office11BlendColors(clBtnFace, clWindow, 20);
        c.GradientColor1 = Office11BlendColors(clBtnFace, clWindow, 22);
        c.GradientColor2 = Office11BlendColors(clBtnFace, clWindow, 96);
        c.Shadow = Rgb(clBtnShadow);
        c.Face = Rgb(clBtnFace);
        c.GripDark = Office11BlendColors(clBtnShadow, clWindow, 76);
        c.GripLight = Rgb(clWindow);
        c.SeparatorDark = Office11BlendColors(clBtnShadow, clWindow, 70);
        c.SeparatorLight = Rgb(clWhite);
        c.FilterBox = Rgb(clBtnShadow);
        c.FilterBoxText = Rgb(clBtnHighlight);
        c.Border = Rgb(clBtnShadow);
        c.Menu = Rgb(clWindow);
        c.HighlightBorder = Rgb(clHighlight);
        // The weights are for face, highlight and window. The negative face weight darkens the mix
        // slightly, and MixSystemColors limits the result.
        c.HotColor1 = NearestScreenColor(MixSystemColors(-2, 30, 72));
        // With both stops equal, the gradient routines take their plain fill branch.
        c.HotColor2 = c.HotColor1;
        c.PressedColor1 = NearestScreenColor(MixSystemColors(14, 44, 40));
        c.PressedColor2 = c.PressedColor1;
        c.Checked = MixSystemColors(41, 11, 48);
        c.Symbol = Rgb(clBtnText);
        c.DisabledSymbol = Rgb(clGrayText);
        c.Group = Rgb(clBtnFace);
        c.DateNavigatorSelection = c.Checked;
        c.SchedulerControl = c.Background;
        c.SchedulerBorder = c.Border;
        c.GroupRowContent = Rgb(clBtnFace);
        c.GroupRowText = Rgb(clBtnShadow);
        c.GroupRowSeparator = Rgb(clBtnShadow);
        c.GradientMidWeight = ClassicGradientMidWeight;
    }
    // These fields follow from others in either case, so they are set after both branches have
    // filled their sources.
    c.GutterColor1 = c.GradientColor1;
    c.GutterColor2 = c.GradientColor2;
    c.MenuInnerBorder = c.Menu;
    c.ControlBorder = c.Border;
    c.GroupByBox = Office11BlendColors(c.Shadow, c.Face, 50);
    state.computed = true;
}

// Lets the colour getters work before AddOffice11ColorsRef has been called; it makes no brushes or
// bitmaps.
void EnsureComputed() {
    if (!State().computed) ComputeOffice11Colors();
}

// An 11 x 11 box with a minus or plus in it (the painters write its corner pixels), as a bitmap resource (no file header), so that the
// bitmaps come from the program's resources by name like any other.
TBytes ExpandButtonResource(bool APlus) {
    // A row has 11 * 3 = 33 bytes and bitmap rows must end on a 4-byte boundary, hence 36. The
    // whole resource is 40 + 36 * 11 = 436 bytes.
    constexpr int side = 11, stride = 36;  // 11 pixels of 3 bytes, padded to 4
    TBytes bytes(40 + stride * side, 0);
    // Writes the low byte first, the byte order of the bitmap header.
    auto put32 = [&](std::size_t at, Cardinal v) {
        for (int i = 0; i < 4; ++i) bytes[at + std::size_t(i)] = Byte(v >> (8 * i));
    };
    // The header starts with its own size, 40, which tells the reader its layout and where the
    // pixels begin.
    put32(0, 40);
    put32(4, side);
    put32(8, side);  // bottom-up rows
    // One plane and 24 bits per pixel. The header fields left at zero mean uncompressed pixels
    // without a palette.
    bytes[12] = 1;
    bytes[14] = 24;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const bool frame = x == 0 || y == 0 || x == side - 1 || y == side - 1;
            const bool bar = y == 5 && x >= 3 && x <= 7;
            const bool stem = APlus && x == 5 && y >= 3 && y <= 7;
            const Byte value = frame || bar || stem ? 0 : 255;
            // Rows are stored from the bottom up, so the top row, y = 0, goes last, at 40 + 10 *
            // 36 = 400.
            const std::size_t at = 40 + std::size_t(side - 1 - y) * stride + std::size_t(x) * 3;
            bytes[at] = bytes[at + 1] = bytes[at + 2] = value;
        }
    return bytes;
}

// The generated picture is registered only if the name is not found, so a bitmap already in the
// resources takes precedence and a second call does not register it again.
std::unique_ptr<TBitmap> LoadExpandButton(const String& AName, bool APlus) {
    if (!FindResourceBytes(AName, RT_BITMAP)) RegisterResource(AName, RT_BITMAP, ExpandButtonResource(APlus));
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->LoadFromResourceName(0, AName);
    return bitmap;
}

// Needs computed colours and empty handles: it overwrites the brush fields without deleting what
// they held, so DestroyOffice11Objects must run before a second call.
void CreateOffice11Objects() {
    TOffice11State& state = State();
    state.gripDark = CreateSolidBrush(COLORREF(state.colors.GripDark));
    state.gripLight = CreateSolidBrush(COLORREF(state.colors.GripLight));
    state.highlightBorder = CreateSolidBrush(COLORREF(state.colors.HighlightBorder));
    state.minus = LoadExpandButton(u"DXEXPANDBUTTON_MINUS", false);
    state.plus = LoadExpandButton(u"DXEXPANDBUTTON_PLUS", true);
}

void DestroyOffice11Objects() {
    TOffice11State& state = State();
    for (HBRUSH* brush : {&state.gripDark, &state.gripLight, &state.highlightBorder}) {
        // The handles are cleared after deletion, so a repeated call does nothing and the
        // accessors return null instead of a dead brush.
        if (*brush) DeleteObject(*brush);
        *brush = nullptr;
    }
    state.minus.reset();
    state.plus.reset();
}

// Takes a plain RGB value, not a system colour constant. Empty or inverted bands are skipped
// before a brush is made.
void FillBand(HDC DC, const TRect& ABand, TColor AColor) {
    if (ABand.Right <= ABand.Left || ABand.Bottom <= ABand.Top) return;
    HBRUSH brush = CreateSolidBrush(COLORREF(AColor));
    FillRect(DC, &ABand, brush);
    DeleteObject(brush);
}

// The one-pixel-thick (or band-thick) slice of the rect from AFrom to ATo along the gradient.
TRect Slice(const TRect& ARect, bool AHorizontal, Integer AFrom, Integer ATo) {
    return AHorizontal ? TRect{AFrom, ARect.Top, ATo, ARect.Bottom} : TRect{ARect.Left, AFrom, ARect.Right, ATo};
}

// Dots of a size grip along one row: 4 x 4 cells, a light 2 x 2 square below-right of a dark one.
void DrawGripRow(HDC DC, const TRect& ARow, HBRUSH ADark, HBRUSH ALight) {
    // Centres the cells when the width is no multiple of 4: a width of 14 leaves 2 and starts 1
    // pixel in. Cells that would pass the right edge are not drawn.
    const Integer remainder = ARow.Width() % 4;
    const Integer shift = remainder >= 2 ? remainder / 2 : remainder;
    for (Integer x = ARow.Left + shift; x + 4 <= ARow.Right; x += 4) {
        const TRect light{x + 1, ARow.Top + 1, x + 3, ARow.Top + 3};
        const TRect dark{x, ARow.Top, x + 2, ARow.Top + 2};
        // The two squares share the pixel at x + 1, Top + 1. Light goes first so that the dark
        // square covers it.
        FillRect(DC, &light, ALight);
        FillRect(DC, &dark, ADark);
    }
}

}  // namespace

// ---- The colour set

const TdxOffice11Colors& Office11Colors() {
    EnsureComputed();
    // The reference stays valid, but RefreshOffice11Colors changes the values behind it; copy a
    // colour that must not change.
    return State().colors;
}

Byte CurrentOffice11Scheme() {
    EnsureComputed();
    return State().scheme;
}

bool IsOffice11SchemeActive() {
    EnsureComputed();
    return State().schemeActive;
}

// This accessor and the four below return null while nobody holds a reference. What they return
// belongs to the shared state and dies on the last release or on a refresh, so fetch it again for
// each use.
HBRUSH Office11GripDarkBrush() { return State().gripDark; }
HBRUSH Office11GripLightBrush() { return State().gripLight; }
HBRUSH Office11HighlightBorderBrush() { return State().highlightBorder; }
TBitmap* Office11ExpandButtonMinusBitmap() { return State().minus.get(); }
TBitmap* Office11ExpandButtonPlusBitmap() { return State().plus.get(); }

// Pair each call with ReleaseOffice11ColorsRef. Only the first reference does any work: it
// recomputes the colours even if they were known, then builds the brushes from them.
void AddOffice11ColorsRef() {
    TOffice11State& state = State();
    if (state.references++ == 0) {
        ComputeOffice11Colors();
        CreateOffice11Objects();
    }
}

void ReleaseOffice11ColorsRef() {
    TOffice11State& state = State();
    // A surplus release is ignored, so the count cannot go below zero and block the next first
    // reference.
    if (state.references == 0) return;
    // Only the drawing objects go; the colours remain usable.
    if (--state.references == 0) DestroyOffice11Objects();
}

Integer Office11ColorsRefCount() { return State().references; }

// Call after the system colours or the theme change. Colours come first because the new brushes
// are made from them, and without references there is nothing to rebuild. Brush handles and bitmap
// pointers fetched earlier are invalid afterwards.
void RefreshOffice11Colors() {
    ComputeOffice11Colors();
    if (State().references > 0) {
        DestroyOffice11Objects();
        CreateOffice11Objects();
    }
}

Byte DetectOffice11Scheme(bool AStylesAvailable, std::u16string_view AThemeFileName, std::u16string_view AColorName,
                          DWORD AMajorVersion) {
    if (!AStylesAvailable) return osNone;
    // Only the file name counts: a path ending in \Luna\Luna.msstyles gives LUNA.MSSTYLES. A name
    // without a slash is taken whole.
    const std::size_t slash = AThemeFileName.find_last_of(u"\\/");
    const String fileName = UpperCase(String(slash == std::u16string_view::npos ? AThemeFileName : AThemeFileName.substr(slash + 1)));
    // Up to major version 5 only the Luna theme file qualifies. From version 6 the file name no
    // longer matters and the colour name alone decides, so another theme file with NormalColor
    // gives osBlue.
    if (fileName != u"LUNA.MSSTYLES" && AMajorVersion <= 5) return osNone;
    const String color = UpperCase(String(AColorName));
    if (color == u"NORMALCOLOR") return osBlue;
    if (color == u"HOMESTEAD") return osOlive;
    if (color == u"METALLIC") return osSilver;
    return osNone;
}

// ---- Colour arithmetic

TColor Office11BlendColors(TColor AColor1, TColor AColor2, Integer APercent) {
    const TColor c1 = Rgb(AColor1), c2 = Rgb(AColor2);
    auto part = [&](Integer (*component)(TColor)) {
        // Both products are rounded separately and can pass the limit together: two parts of 255
        // at 50 percent give 128 + 128 = 256, cut to 255.
        return std::min(255, MulDiv(component(c2), 100 - APercent, 100) + MulDiv(component(c1), APercent, 100));
    };
    return NearestScreenColor(FromParts(part(Red), part(Green), part(Blue)));
}

// A, B and C are percentages of button face, highlight and window. They may be negative and need
// not add up to 100.
TColor MixSystemColors(Integer A, Integer B, Integer C) {
    const TColor face = TColor(GetSysColor(COLOR_BTNFACE)), highlight = TColor(GetSysColor(COLOR_HIGHLIGHT)),
                 window = TColor(GetSysColor(COLOR_WINDOW));
    // With a black or white button face the mix is dropped and the plain highlight colour is
    // returned.
    if (face == 0 || face == 0xFFFFFF) return highlight;
    auto part = [&](Integer (*component)(TColor)) {
        // The lower limit matters for negative weights: face 240 at -2 percent with the other
        // parts 0 gives -5, which becomes 0.
        return std::clamp(MulDiv(component(face), A, 100) + MulDiv(component(highlight), B, 100) +
                              MulDiv(component(window), C, 100),
                          0, 255);
    };
    return FromParts(part(Red), part(Green), part(Blue));
}

// Asks the screen's device context, so the answer depends on the current display mode; on a
// palette display it may differ from the colour passed in.
TColor NearestScreenColor(TColor AColor) {
    HDC dc = GetDC(nullptr);
    const COLORREF result = GetNearestColor(dc, COLORREF(Rgb(AColor)));
    ReleaseDC(nullptr, dc);
    return TColor(result);
}

// ---- Drawing

void FillRectWithColor(HDC DC, const TRect& ARect, TColor AColor) {
    // clNone means draw nothing, and has to be caught before it is resolved as a colour.
    if (AColor == clNone) return;
    HBRUSH brush = CreateSolidBrush(COLORREF(Rgb(AColor)));
    FillRect(DC, &ARect, brush);
    DeleteObject(brush);
}

void FrameRectWithColor(HDC DC, const TRect& ARect, TColor AColor) {
    if (AColor == clNone) return;
    HBRUSH brush = CreateSolidBrush(COLORREF(Rgb(AColor)));
    FrameRect(DC, &ARect, brush);
    DeleteObject(brush);
}

void FrameOffice11Selection(HDC DC, const TRect& ARect) {
    // With a black button face, the frame takes the highlight text colour instead of the set's
    // border colour.
    if (GetSysColor(COLOR_BTNFACE) == 0) {
        FrameRectWithColor(DC, ARect, clHighlightText);
        return;
    }
    // The shared brush exists only while a reference is held; otherwise a temporary one is made
    // from the computed colour.
    if (HBRUSH brush = Office11HighlightBorderBrush())
        FrameRect(DC, &ARect, brush);
    else
        FrameRectWithColor(DC, ARect, Office11Colors().HighlightBorder);
}

// A straight blend from AColor1 at the left or top to AColor2 at the right or bottom. It uses the
// system's GradientFill when it was found, and otherwise paints up to 256 solid bands.
void FillGradientRect(HDC DC, const TRect& ARect, TColor AColor1, bool AHorizontal, TColor AColor2) {
    const TColor c1 = Rgb(AColor1), c2 = Rgb(AColor2);
    if (c1 == c2) {
        FillRectWithColor(DC, ARect, c1);
        return;
    }
    if (gradientFill) {
        TRIVERTEX vertices[2];
        // Vertex colours have 16 bits for each part, so the 8-bit values move to the high byte:
        // 0x81 becomes 0x8100.
        vertices[0] = TRIVERTEX{ARect.Left, ARect.Top, COLOR16(Red(c1) << 8), COLOR16(Green(c1) << 8),
                                COLOR16(Blue(c1) << 8), 0};
        vertices[1] = TRIVERTEX{ARect.Right, ARect.Bottom, COLOR16(Red(c2) << 8), COLOR16(Green(c2) << 8),
                                COLOR16(Blue(c2) << 8), 0};
        // The rectangle is given by the indices of its upper-left and lower-right vertices in the
        // array above.
        GRADIENT_RECT mesh{0, 1};
        gradientFill(DC, vertices, 2, &mesh, 1, AHorizontal ? GRADIENT_FILL_RECT_H : GRADIENT_FILL_RECT_V);
        return;
    }
    const Integer start = AHorizontal ? ARect.Left : ARect.Top, end = AHorizontal ? ARect.Right : ARect.Bottom;
    const Integer size = end - start;
    if (size <= 0) return;
    const Integer bands = std::min(256, size);
    Integer from = start;
    for (Integer i = 0; i < bands && from < end; ++i) {
        // Edges are computed from the whole size, so rounding does not add up: for 600 pixels the
        // first bands end at 2 and 5, and the last ends exactly at 600. Each band starts where the
        // one before ended, which leaves no gaps.
        const Integer to = std::min(end, start + MulDiv(i + 1, size, bands));
        // A single band has the first colour (there is no step between two bands).
        auto part = [&](Integer (*component)(TColor)) {
            return bands == 1 ? component(c1) : component(c1) + MulDiv(i, component(c2) - component(c1), bands - 1);
        };
        FillBand(DC, Slice(ARect, AHorizontal, from, to), FromParts(part(Red), part(Green), part(Blue)));
        from = to;
    }
}

// A blend in two segments that meet at the middle pixel in a colour set by GradientMidWeight,
// painted one pixel line at a time. Unlike FillGradientRect, it does not use GradientFill.
void FillOffice11GradientRect(HDC DC, const TRect& ARect, TColor AColor1, bool AHorizontal, TColor AColor2) {
    const TColor c1 = Rgb(AColor1), c2 = Rgb(AColor2);
    if (c1 == c2) {
        FillRectWithColor(DC, ARect, c1);
        return;
    }
    const Integer start = AHorizontal ? ARect.Left : ARect.Top, end = AHorizontal ? ARect.Right : ARect.Bottom;
    const Integer size = end - start;
    if (size <= 0) return;
    const Integer half = size / 2;
    const Integer weight = Office11Colors().GradientMidWeight;
    using TComponent = Integer (*)(TColor);
    const TComponent components[3] = {Red, Green, Blue};
    Integer m[3], e[3], s[3] = {0, 0, 0};
    for (int k = 0; k < 3; ++k) {
        const Integer a = components[k](c1), b = components[k](c2);
        // For parts 221 and 129 with weight 41, m is 221 - 19 = 202, nearer to the first colour
        // than the average of 175.
        m[k] = a - MulDiv(a - b, weight, 200);
        // With fewer than two pixels there is no first segment to end (its length would be 0).
        e[k] = half > 0 ? a - MulDiv(a - m[k], size, half) : m[k];
    }
    // Below, e and s are the ends each segment would have if stretched over the full size, so both
    // can share the divisor size - 1. With size 20 and the parts above, e is 183 and s is 275:
    // pixel 9 gets 203, pixel 10 gets 202, and pixel 19 gets 129. s may exceed 255, but the values
    // taken from it do not.
    for (Integer i = 0; i < size && start + i < end; ++i) {
        Integer value[3];
        for (int k = 0; k < 3; ++k) {
            const Integer a = components[k](c1), b = components[k](c2);
            if (i < half) {
                // Reached only when half is above zero, so size is at least 2 and the divisor is
                // not zero. A size of 1 goes straight to the middle branch.
                value[k] = a + MulDiv(i, e[k] - a, size - 1);
            } else if (i == half) {
                value[k] = m[k];
                // Pixels run in ascending order, so s is ready here before the last branch needs
                // it.
                s[k] = MulDiv(m[k] - b, size, half > 0 ? half : 1) + b;
            } else {
                value[k] = s[k] + MulDiv(i, b - s[k], size - 1);
            }
        }
        FillBand(DC, Slice(ARect, AHorizontal, start + i, start + i + 1), FromParts(value[0], value[1], value[2]));
    }
}

// Draws a triangle of dots in the lower-right corner of the rectangle. clDefault selects the
// shared grip brushes; other colours get temporary ones.
void DrawOffice11SizeGrip(HDC DC, const TRect& ARect, TColor AColor1, TColor AColor2) {
    HBRUSH dark = AColor1 == clDefault ? Office11GripDarkBrush() : CreateSolidBrush(COLORREF(Rgb(AColor1)));
    HBRUSH light = AColor2 == clDefault ? Office11GripLightBrush() : CreateSolidBrush(COLORREF(Rgb(AColor2)));
    // Without a reference there are no grip brushes; the grip colours stand in for them.
    const bool darkOwned = AColor1 != clDefault || !dark, lightOwned = AColor2 != clDefault || !light;
    if (!dark) dark = CreateSolidBrush(COLORREF(Office11Colors().GripDark));
    if (!light) light = CreateSolidBrush(COLORREF(Office11Colors().GripLight));
    // Three pixels high because a dot, with its light square one pixel lower, covers three lines.
    TRect row{ARect.Right - 12, ARect.Bottom - 3, ARect.Right, ARect.Bottom};
    for (int i = 0; i < 3; ++i) {
        DrawGripRow(DC, row, dark, light);
        // The right edge stays while the left moves in, so the rows are 12, 8 and 4 pixels wide
        // and hold 3, 2 and 1 dots from the bottom up.
        row.Left += 4;
        OffsetRect(&row, 0, -4);
    }
    // Only brushes made in this call are deleted; the shared ones stay with the colour state.
    if (darkOwned) DeleteObject(dark);
    if (lightOwned) DeleteObject(light);
}

// ---- Unit

void dxOffice11Initialization() {
    // Looked up at run time, so a missing library or export costs only the system gradient, not
    // the program's start.
    imageLibrary = LoadLibrary(u"msimg32.dll");
    gradientFill = imageLibrary ? reinterpret_cast<TGradientFill>(GetProcAddress(imageLibrary, "GradientFill")) : nullptr;
}

void dxOffice11Finalization() {
    // Cleared before the library is unloaded, so a gradient drawn later falls back to bands
    // instead of calling into unloaded code.
    gradientFill = nullptr;
    if (imageLibrary) FreeLibrary(imageLibrary);
    imageLibrary = nullptr;
}
