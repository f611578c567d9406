// Shared drawing and input routines of the grid library.

#include "grid/GridRoutinesEh.h"

#include "platform/win/GdiShapes.h"
#include "platform/win/Input.h"
#include "platform/win/Modules.h"
#include "platform/win/SysMetrics.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

// Places check boxes, draws tree outlines and gradients, and takes pending mouse clicks out of the
// message queue. The check-box size is the only state kept here: start-up code fills it and the
// placement routine reads it. The tree and gradient routines set the pen of the canvas they are
// given and leave it changed. The colour routines first resolve system colours to plain values,
// then mix red, green and blue separately. The click routines look at the queue without touching
// it and remove a message only after the hit test has succeeded.
Integer CheckBoxWidth = 0;
Integer CheckBoxHeight = 0;

namespace {

// The host's rounding: halves go to the even neighbour.
Integer RoundHalfEven(double v) { return static_cast<Integer>(std::nearbyint(v)); }

Integer Trunc(double v) { return static_cast<Integer>(std::trunc(v)); }

Byte R(Integer c) { return Byte(c & 0xFF); }
Byte G(Integer c) { return Byte((c >> 8) & 0xFF); }
Byte B(Integer c) { return Byte((c >> 16) & 0xFF); }
// Clamping comes before the shifts because a channel above 255 or below 0 would spill into its
// neighbours' bits. Red sits in the lowest byte, as R, G and B expect.
TColor RGBColor(Integer r, Integer g, Integer b) {
    auto clamp = [](Integer v) { return std::clamp(v, 0, 255); };
    return TColor(clamp(r) | (clamp(g) << 8) | (clamp(b) << 16));
}

// The constructor of this object fills the two sizes during static initialization. Both start from
// the constant 0, which is set before any constructor runs, so their own initializers cannot wipe
// the measured values later.
struct TCheckBoxSizeInit {
    TCheckBoxSizeInit() { InitCheckBoxSize(); }
} checkBoxSizeInit;

}  // namespace

void InitCheckBoxSize() {
    // The system's check-box strip holds four glyphs across and three down, each the size of
    // the system check mark; this platform has no stock bitmaps, so the strip's size comes
    // from that metric.
    Integer stripWidth = GetSystemMetrics(SM_CXMENUCHECK) * 4;
    Integer stripHeight = GetSystemMetrics(SM_CYMENUCHECK) * 3;
    CheckBoxWidth = stripWidth / 4;
    CheckBoxHeight = stripHeight / 3;
}

// The glyph shrinks to fit a small cell, and an inverted cell counts as size 0. Alignment matters
// only on an axis with room to spare. Result is written last, from locals, so a caller may pass
// the same rectangle as CellRect and Result.
void PlaceCheckBoxRect(const TRect& CellRect, TAlignment HorzAlign, TTextLayout VertAlign, TRect& Result) {
    Integer cw = CellRect.Width(), ch = CellRect.Height();
    Integer gw = std::min(CheckBoxWidth, std::max(cw, 0));
    Integer gh = std::min(CheckBoxHeight, std::max(ch, 0));
    Integer left = CellRect.Left, top = CellRect.Top;
    if (cw > gw) {
        if (HorzAlign == taRightJustify)
            left = CellRect.Right - gw;
        else if (HorzAlign == taCenter)
            left = CellRect.Left + cw / 2 - gw / 2;
    }
    if (ch > gh) {
        if (VertAlign == tlCenter)
            top = CellRect.Top + ch / 2 - gh / 2;
        else if (VertAlign == tlBottom)
            top = CellRect.Bottom - gh;
    }
    Result = {left, top, left + gw, top + gh};
}

void DrawDottedLine(TCanvas* Canvas, TPoint Start, Integer Length, bool Horizontal, bool Parity) {
    // The parity of X xor Y names the checkerboard colour of a pixel. If the start lies on the
    // other colour, the line begins one pixel later and loses that pixel from its length, so the
    // far end stays put.
    bool startParity = ((Start.X ^ Start.Y) & 1) != 0;
    if (Parity != startParity) {
        if (Horizontal)
            ++Start.X;
        else
            ++Start.Y;
        --Length;
    }
    if (Length <= 0) return;
    Integer step = 2 * std::max(1, Canvas->Pen()->Width());
    // With a one-pixel pen the step is 2, so an odd length gets a closing dot: length 5 gives 2 +
    // 1 = 3 dots at 0, 2 and 4, while length 4 gives 2.
    Integer count = Length / step + (Length % 2 != 0 ? 1 : 0);
    if (count <= 0) return;
    std::vector<TPoint> points;
    std::vector<DWORD> strokes(static_cast<std::size_t>(count), 2);
    points.reserve(static_cast<std::size_t>(count) * 2);
    for (Integer i = 0; i < count; ++i) {
        TPoint p = Horizontal ? TPoint{Start.X + i * step, Start.Y} : TPoint{Start.X, Start.Y + i * step};
        points.push_back(p);
        // GDI leaves out the end point of a line, so a segment to the next pixel paints just one
        // dot.
        points.push_back(Horizontal ? TPoint{p.X + 1, p.Y} : TPoint{p.X, p.Y + 1});
    }
    Canvas->Polyline({});  // puts the canvas pen into the context
    PolyPolyline(Canvas->Handle(), points.data(), strokes.data(), static_cast<DWORD>(count));
}

// Kinds 0 to 5 draw a box with its sign and return early; kinds 6 to 9 draw lines only. At scale 1
// the box reaches from 4 pixels before the centre to 4 after it, 9 in all.
void DrawTreeLineAndButton(TCanvas* Canvas, const TRect& CellRect, Integer Kind, bool VertLineParity, double HorzScale,
                           double VertScale, bool Shift) {
    Integer cx = CellRect.Left + CellRect.Width() / 2, cy = CellRect.Top + CellRect.Height() / 2;
    Integer h1 = Trunc(HorzScale), v1 = Trunc(VertScale);
    Integer h2 = Trunc(2 * HorzScale), v2 = Trunc(2 * VertScale);
    TRect box{cx - Trunc(4 * HorzScale), cy - Trunc(4 * VertScale), cx + Trunc(4 * HorzScale) + 1,
              cy + Trunc(4 * VertScale) + 1};
    Canvas->Pen()->SetWidth(1);
    Canvas->Pen()->SetStyle(psSolid);
    if (Kind >= 0 && Kind <= 5) {
        Canvas->Brush()->SetColor(clWindow);
        Canvas->Pen()->SetColor(clBtnShadow);
        TRect outline = box;
        // Only the outline moves left by a pixel; the sign and the dotted lines keep using the
        // unshifted box.
        if (Shift) {
            --outline.Left;
            --outline.Right;
        }
        Canvas->Rectangle(outline);
        Canvas->Pen()->SetColor(clWindowText);
        Canvas->MoveTo(box.Left + h2, cy);
        Canvas->LineTo(box.Right - h2, cy);
        // The upright stroke turns the minus into a plus, which marks the collapsed kinds.
        if (Kind >= 3) {
            Canvas->MoveTo(cx, box.Top + v2);
            Canvas->LineTo(cx, box.Bottom - v2);
        }
        Canvas->Pen()->SetColor(clBtnShadow);
        DrawDottedLine(Canvas, {box.Right + h1, cy}, CellRect.Right - box.Right, true, false);
        if (Kind == 0 || Kind == 1 || Kind == 3 || Kind == 4)
            DrawDottedLine(Canvas, {cx, CellRect.Top}, box.Top - CellRect.Top, false, VertLineParity);
        if (Kind == 0 || Kind == 2 || Kind == 3 || Kind == 5)
            DrawDottedLine(Canvas, {cx, box.Bottom + v1}, CellRect.Bottom - box.Bottom, false, VertLineParity);
        return;
    }
    Canvas->Pen()->SetColor(clBtnShadow);
    // The remaining kinds are put together from up to two lines through the cell centre, so kind 6
    // draws the full height here and its branch to the right below.
    if (Kind == 6 || Kind == 9)
        DrawDottedLine(Canvas, {cx, CellRect.Top}, CellRect.Height(), false, VertLineParity);
    if (Kind >= 6 && Kind <= 8) DrawDottedLine(Canvas, {cx, cy}, CellRect.Right - cx, true, false);
    if (Kind == 8) DrawDottedLine(Canvas, {cx, cy}, CellRect.Bottom - cy, false, VertLineParity);
    if (Kind == 7) DrawDottedLine(Canvas, {cx, CellRect.Top}, cy - CellRect.Top, false, VertLineParity);
}

// Each row is a line of its own colour. The first row gets exactly TopColor and the last exactly
// BottomColor, because the step is divided by h - 1: a channel going from 0 to 255 over three rows
// takes 0, 128 and 255.
void FillGradientVertical(TCanvas* Canvas, const TRect& Rect, TColor TopColor, TColor BottomColor) {
    Integer h = Rect.Height();
    if (h <= 0) return;
    Integer top = ColorToRGB(TopColor), bottom = ColorToRGB(BottomColor);
    Canvas->Pen()->SetWidth(1);
    for (Integer i = 0; i < h; ++i) {
        // A one-row gradient has nowhere to go: it takes the top colour.
        auto ch = [&](Integer t, Integer b) {
            return h == 1 ? t : RoundHalfEven(t - double(i) * (t - b) / (h - 1));
        };
        Canvas->Pen()->SetColor(RGBColor(ch(R(top), R(bottom)), ch(G(top), G(bottom)), ch(B(top), B(bottom))));
        Canvas->MoveTo(Rect.Left, Rect.Top + i);
        Canvas->LineTo(Rect.Right, Rect.Top + i);
    }
}

void DrawGradientPolyline(TCanvas* Canvas, TPoint Origin, const std::vector<TPoint>& Points, TColor FirstColor,
                          TColor LastColor) {
    // Integer division drops an unpaired last point. A single segment takes the first colour,
    // which also avoids dividing by n - 1 = 0.
    Integer n = static_cast<Integer>(Points.size() / 2);
    if (n == 0) return;
    Integer first = ColorToRGB(FirstColor), last = ColorToRGB(LastColor);
    for (Integer i = 0; i < n; ++i) {
        auto ch = [&](Integer f, Integer l) { return n == 1 ? f : RoundHalfEven(f - double(f - l) / (n - 1) * i); };
        Canvas->Pen()->SetColor(RGBColor(ch(R(first), R(last)), ch(G(first), G(last)), ch(B(first), B(last))));
        TPoint a = Points[2 * i], b = Points[2 * i + 1];
        Canvas->MoveTo(Origin.X + a.X, Origin.Y + a.Y);
        Canvas->LineTo(Origin.X + b.X, Origin.Y + b.Y);
    }
}

// Percent is the share of Color2: 0 gives Color1, 100 gives Color2, and a channel going from 100
// to 200 at 25 becomes 125. Results beyond a channel's range are clamped by RGBColor.
TColor BlendColors(TColor Color1, TColor Color2, Integer Percent) {
    Integer c1 = ColorToRGB(Color1), c2 = ColorToRGB(Color2);
    auto ch = [&](Integer a, Integer b) { return RoundHalfEven(a + (b - a) * double(Percent) / 100.0); };
    return RGBColor(ch(R(c1), R(c2)), ch(G(c1), G(c2)), ch(B(c1), B(c2)));
}

// The limits are inclusive, and the distance is tested on each axis separately against the
// system's double-click metrics.
bool IsDoubleClickPair(TPoint FirstPos, TPoint SecondPos, Cardinal IntervalMs) {
    return IntervalMs <= GetDoubleClickTime() && std::abs(FirstPos.X - SecondPos.X) <= GetSystemMetrics(SM_CXDOUBLECLK) &&
           std::abs(FirstPos.Y - SecondPos.Y) <= GetSystemMetrics(SM_CYDOUBLECLK);
}

namespace {

// The window whose queue holds the control's clicks: its own, or its parent's.
HWND ClickWindow(TControl* Control) {
    // HandleAllocated is asked first so that a mere look at the queue never requests the handle of
    // a control that has no window yet.
    if (auto* w = dynamic_cast<TWinControl*>(Control)) return w->HandleAllocated() ? w->Handle() : nullptr;
    TWinControl* p = Control->Parent();
    return p && p->HandleAllocated() ? p->Handle() : nullptr;
}

// The first pending left press or double click; a release found first means none.
bool PeekLeftPress(HWND Wnd, MSG& Msg) {
    // The filter range also covers the button release, which lies between the two press messages;
    // that is why the message kind is tested again afterwards. PM_NOREMOVE leaves the queue as it
    // was.
    if (!PeekMessage(&Msg, Wnd, WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, PM_NOREMOVE)) return false;
    return Msg.message == WM_LBUTTONDOWN || Msg.message == WM_LBUTTONDBLCLK;
}

void RemoveMessage(HWND Wnd, const MSG& Msg) {
    MSG taken;
    // Filtering on the one message kind takes the first of that kind, which is the one
    // PeekLeftPress has just reported.
    PeekMessage(&taken, Wnd, Msg.message, Msg.message, PM_REMOVE);
}

}  // namespace

bool PeekMouseClickInClient(TControl* Control) {
    HWND wnd = ClickWindow(Control);
    MSG msg;
    if (!wnd || !PeekLeftPress(wnd, msg)) return false;
    TPoint pos{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
    if (!dynamic_cast<TWinControl*>(Control)) {
        if (Control->Parent()->ControlAtPos(pos, false) != Control) return false;
        // The message carries coordinates of the parent's window, while the client rectangle
        // tested next belongs to the control, so the position is moved into the control's own
        // system.
        pos = {pos.X - Control->Left(), pos.Y - Control->Top()};
    }
    TRect client = Control->ClientRect();
    if (!PtInRect(&client, pos)) return false;
    RemoveMessage(wnd, msg);
    return true;
}

// Unlike PeekMouseClickInClient, this does not test the client rectangle: for a windowed control
// any pending press in its queue counts, and for others the parent's hit test decides.
bool PeekMouseClickOnControl(TControl* Control) {
    HWND wnd = ClickWindow(Control);
    MSG msg;
    if (!wnd || !PeekLeftPress(wnd, msg)) return false;
    TPoint pos{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
    if (!dynamic_cast<TWinControl*>(Control) && Control->Parent()->ControlAtPos(pos, true) != Control) return false;
    RemoveMessage(wnd, msg);
    return true;
}

bool ThemesEnabledEh() {
    // GetModuleHandle only finds a library that is already loaded and takes no reference to it, so
    // nothing has to be released; without the library the answer is false.
    HMODULE theme = GetModuleHandle(u"uxtheme.dll");
    if (!theme) return false;
    using TIsThemeActive = BOOL (*)();
    auto active = reinterpret_cast<TIsThemeActive>(GetProcAddress(theme, "IsThemeActive"));
    return active && active();
}
