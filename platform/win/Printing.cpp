// Printer DCs: memory DCs (so selecting objects, colours, mapping modes and text metrics work
// as anywhere) whose drawing calls are recorded into the pages of the job instead of being
// painted. The recorded coordinates are device pixels of the page.

#include "platform/win/PrintingInternal.h"

#include "platform/win/FontEngine.h"
#include "platform/win/Text.h"

#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <numbers>

using namespace GdiInternal;

namespace PrintingInternal {
// Raised by CreateDC and lowered when FindPrinterDC drops a dead entry, so a deleted printer DC
// still counts until a lookup notices it. Being atomic, it can be read without the registry lock.
std::atomic<int> LivePrinterDCs{0};
}

using namespace PrintingInternal;

namespace {

constexpr int Dpi = 600;
// A4 at 600 dots per inch: 210 mm x 297 mm.
constexpr int A4Width = 4961;
// 297 / 25.4 * 600 is 7015.7 and 210 / 25.4 * 600 is 4960.6, both rounded to the nearest pixel.
constexpr int A4Height = 7016;
// The one name CreateDC accepts; the comparison is exact, including case.
const Char* const PrinterName = u"PDF";

// The job state of one printer DC. inPage is set only while inJob is, and while it is set the last
// entry of pages is the page being drawn. The DC is held weakly, so this record does not keep a
// deleted DC alive and can tell that it is gone.
struct TPrinterDC {
    std::weak_ptr<TDeviceContext> dc;
    DEVMODE mode;
    bool inJob = false;
    bool inPage = false;
    int jobNumber = 0;
    String title;
    String output;
    std::vector<TPrintPage> pages;
    // Set when Deliver fails in EndDoc and kept until the next StartDoc, so it can be asked for
    // after the job has ended.
    String error;

    // The paper is stored upright; landscape swaps the two sides.
    int Width() const { return mode.dmOrientation == DMORIENT_LANDSCAPE ? A4Height : A4Width; }
    int Height() const { return mode.dmOrientation == DMORIENT_LANDSCAPE ? A4Width : A4Height; }
};

// The lock covers the map and the job counter. Records are used after it is released, so one
// printer DC is to be used by one thread at a time.
struct TRegistry {
    std::recursive_mutex lock;
    std::map<HDC, std::shared_ptr<TPrinterDC>> printers;
    int nextJob = 1;
};

TRegistry& Registry() {
    static auto& registry = *new TRegistry;  // never destroyed: exit handlers may still use it
    return registry;
}

// The printer of a handle that is still the DC it was made as (a deleted DC's handle may be
// reused by another).
std::shared_ptr<TPrinterDC> FindPrinterDC(HDC handle) {
    auto& r = Registry();
    std::lock_guard guard(r.lock);
    auto it = r.printers.find(handle);
    if (it == r.printers.end()) return nullptr;
    auto live = it->second->dc.lock();
    // Either the DC has been destroyed, or its handle now names another one. Dead entries are
    // removed here, on the first lookup that meets them.
    if (!live || live != FindDC(handle)) {
        r.printers.erase(it);
        --LivePrinterDCs;
        return nullptr;
    }
    return it->second;
}

// The factor from logical lengths to device pixels, for widths and advances that have no position.
// It is taken as absolute, so a flipped axis still gives a positive length: a viewport extent of
// -6000 over a window extent of 1000 gives 6.
double Scale(const TDeviceContext& dc, bool vertical) {
    const TMapping& m = dc.State.mapping;
    if (!m.Scaled()) return 1;
    return vertical ? std::abs(double(m.viewportExt.cy) / m.windowExt.cy) : std::abs(double(m.viewportExt.cx) / m.windowExt.cx);
}

TPointF DevicePoint(const TDeviceContext& dc, TPoint p) {
    TPoint d = dc.State.mapping.ToDevice(p);
    return {double(d.X), double(d.Y)};
}

// Null outside a page. The pointer goes into the pages vector, so it must not be kept across
// StartPage, EndDoc or AbortDoc.
TPrintPage* OpenPage(const std::shared_ptr<TPrinterDC>& printer) {
    if (!printer || !printer->inPage || printer->pages.empty()) return nullptr;
    return &printer->pages.back();
}

struct TPaint {
    bool fill = false, stroke = false;
    COLORREF fillColor = 0, penColor = 0;
    double penWidth = 1;
};

// Reads the brush and pen selected at the moment of the call, so selecting others later does not
// change shapes already recorded. A null or missing object leaves its half of the paint switched
// off.
TPaint CurrentPaint(const TDeviceContext& dc) {
    TPaint p;
    if (auto brush = GdiFind<TGdiBrush>(dc.State.brush); brush && brush->Style != BS_NULL) {
        p.fill = true;
        p.fillColor = brush->Color;
    }
    if (auto pen = GdiFind<TGdiPen>(dc.State.pen); pen && pen->Style != PS_NULL) {
        p.stroke = true;
        p.penColor = pen->Color;
        // Lines are at least one device pixel wide: a pen of width 0, or one of width 3 at a scale
        // of 0.2, becomes 1.
        p.penWidth = std::max(1.0, pen->Width * Scale(dc, false));
    }
    return p;
}

// Open lines pass allowFill as false, so a selected brush does not fill them. A shape with neither
// fill nor stroke would be invisible and is not recorded.
void AddShape(TPrintPage& page, std::vector<TFigure> figures, const TPaint& paint, bool allowFill) {
    TPrintShape shape;
    shape.figures = std::move(figures);
    shape.fill = allowFill && paint.fill;
    shape.fillColor = paint.fillColor;
    shape.stroke = paint.stroke;
    shape.penColor = paint.penColor;
    shape.penWidth = paint.penWidth;
    if (shape.fill || shape.stroke) page.items.emplace_back(std::move(shape));
}

// The figure of a box whose outline runs through the centres of its edge pixels.
std::vector<TPointF> BoxOutline(const TRect& r) {
    // Right and bottom are exclusive. A box from 0 to 10 gives a line from 0.5 to 9.5, and a
    // stroke one pixel wide then covers exactly 0 to 10.
    double l = r.Left + 0.5, t = r.Top + 0.5, rr = r.Right - 0.5, b = r.Bottom - 0.5;
    return {{l, t}, {rr, t}, {rr, b}, {l, b}};
}

// Sorts the corners after mapping, because a flipped axis swaps them: if top 0 and bottom 100 map
// to 0 and -100, the result runs from -100 to 0. The hooks rely on Left <= Right and Top <=
// Bottom.
TRect DeviceBox(const TDeviceContext& dc, int left, int top, int right, int bottom) {
    TPointF a = DevicePoint(dc, {left, top}), b = DevicePoint(dc, {right, bottom});
    return Rect(LONG(std::min(a.X, b.X)), LONG(std::min(a.Y, b.Y)), LONG(std::max(a.X, b.X)), LONG(std::max(a.Y, b.Y)));
}

}  // namespace

std::vector<String> EnumPrinterNames() { return {PrinterName}; }
String DefaultPrinterName() { return PrinterName; }

// Only the device name and the mode count; the other two arguments are ignored. An unknown or null
// name answers null and sets the last error.
HDC CreateDC(LPCWSTR, LPCWSTR device, LPCWSTR, const DEVMODE* devMode) {
    if (!device || String(device) != PrinterName) {
        SetLastError(static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));
        return nullptr;
    }
    HDC handle = CreateCompatibleDC(nullptr);
    auto printer = std::make_shared<TPrinterDC>();
    printer->dc = FindDC(handle);
    if (devMode) printer->mode = *devMode;
    // A mode that leaves the copies at 0 or below still prints one.
    printer->mode.dmCopies = std::max<short>(printer->mode.dmCopies, 1);
    auto& r = Registry();
    std::lock_guard guard(r.lock);
    r.printers[handle] = printer;
    ++LivePrinterDCs;
    return handle;
}

// Refused while a page is open, since that page already has its size. Between pages it is allowed,
// even inside a job: later pages take the new orientation, and the copy count in force at EndDoc
// applies to the whole job.
HDC ResetDC(HDC dc, const DEVMODE* devMode) {
    auto printer = FindPrinterDC(dc);
    if (!printer || !devMode || printer->inPage) return nullptr;
    printer->mode = *devMode;
    printer->mode.dmCopies = std::max<short>(printer->mode.dmCopies, 1);
    return dc;
}

bool IsPrinterDC(HDC dc) { return FindPrinterDC(dc) != nullptr; }

// Starts a job with no pages and clears the error of the previous one. The strings are copied, so
// info may go away after the call. Job numbers start at 1 and are shared by all printer DCs.
int StartDoc(HDC dc, const DOCINFO* info) {
    auto printer = FindPrinterDC(dc);
    if (!printer || !info || printer->inJob) return SP_ERROR;
    printer->inJob = true;
    printer->inPage = false;
    printer->pages.clear();
    printer->error.clear();
    printer->title = info->lpszDocName ? String(info->lpszDocName) : String();
    printer->output = info->lpszOutput ? String(info->lpszOutput) : String();
    std::lock_guard guard(Registry().lock);
    printer->jobNumber = Registry().nextJob++;
    return printer->jobNumber;
}

int StartPage(HDC dc) {
    auto printer = FindPrinterDC(dc);
    if (!printer || !printer->inJob || printer->inPage) return SP_ERROR;
    TPrintPage page;
    // The size is fixed here, so pages of one job may differ in orientation if ResetDC is called
    // between them.
    page.width = printer->Width();
    page.height = printer->Height();
    printer->pages.push_back(std::move(page));
    printer->inPage = true;
    return 1;
}

// Only closes the page to further drawing; it stays in pages until EndDoc delivers it.
int EndPage(HDC dc) {
    auto printer = FindPrinterDC(dc);
    if (!printer || !printer->inPage) return SP_ERROR;
    printer->inPage = false;
    return 1;
}

// Delivers the recorded pages, including one that was not ended. The job is closed and its pages
// are moved out before Deliver runs, so the DC can start another job even when delivery fails; a
// failed job cannot be retried from here.
int EndDoc(HDC dc) {
    auto printer = FindPrinterDC(dc);
    if (!printer || !printer->inJob) return SP_ERROR;
    printer->inPage = false;
    printer->inJob = false;
    std::vector<TPrintPage> pages = std::move(printer->pages);
    printer->pages.clear();
    try {
        Deliver(pages, printer->title, printer->mode.dmCopies, printer->output);
    } catch (const std::exception& e) {
        // The exception stops here: callers get SP_ERROR and find the reason through
        // GetPrintJobError.
        printer->error = Utf8ToString(e.what());
        return SP_ERROR;
    }
    return 1;
}

// Drops the recorded pages without calling Deliver, so nothing of the job is put out.
int AbortDoc(HDC dc) {
    auto printer = FindPrinterDC(dc);
    if (!printer || !printer->inJob) return SP_ERROR;
    printer->inJob = false;
    printer->inPage = false;
    printer->pages.clear();
    return 1;
}

String GetPrintJobError(HDC dc) {
    auto printer = FindPrinterDC(dc);
    return printer ? printer->error : String();
}

// ---- The hooks

namespace PrintingInternal {

// Answers true with result set, or false with result untouched when the DC is not a printer or the
// index is not handled here.
bool HookDeviceCaps(HDC dc, int index, int& result) {
    if (!MaybePrinter()) return false;
    auto printer = FindPrinterDC(dc);
    if (!printer) return false;
    switch (index) {
    case TECHNOLOGY: result = DT_RASPRINTER; break;
    case HORZRES:
    case PHYSICALWIDTH: result = printer->Width(); break;
    case VERTRES:
    case PHYSICALHEIGHT: result = printer->Height(); break;
    // No margin is kept back, which is why the printable size above equals the physical one.
    case PHYSICALOFFSETX:
    case PHYSICALOFFSETY: result = 0; break;
    // Millimetres from pixels: 4961 * 25.4 / 600 is 210.02, rounded to 210.
    case HORZSIZE: result = static_cast<int>(std::lround(printer->Width() * 25.4 / Dpi)); break;
    case VERTSIZE: result = static_cast<int>(std::lround(printer->Height() * 25.4 / Dpi)); break;
    case LOGPIXELSX:
    case LOGPIXELSY: result = Dpi; break;
    case BITSPIXEL: result = 24; break;
    case PLANES: result = 1; break;
    // Windows reports -1 for devices with more than 8 bits per pixel.
    case NUMCOLORS: result = -1; break;
    case RASTERCAPS: result = RC_BITBLT | RC_DI_BITMAP | RC_STRETCHBLT; break;
    default: return false;
    }
    return true;
}

// Records a run of text with its baseline origin, advances and background, all in device pixels.
// Like the other drawing hooks it answers false only for a DC that is no printer; true means the
// call is dealt with, even if nothing was recorded because no page is open.
bool HookText(HDC handle, int x, int y, UINT options, const TRect* rect, const Char* text, UINT count, const int* dx) {
    if (!MaybePrinter()) return false;
    auto printer = FindPrinterDC(handle);
    if (!printer) return false;
    auto dc = FindDC(handle);
    TPrintPage* page = OpenPage(printer);
    if (!page || (!text && count > 0)) return true;
    auto font = FontInternal::FontOrSystem(dc->State.font);
    // The font is made at the scale of the page, so its metrics and advances are already device
    // pixels.
    auto instance = font->Instance(Scale(*dc, false), Scale(*dc, true));
    if (!instance) return true;
    const TEXTMETRIC& tm = instance->Metrics();
    TPrintText t;
    t.text.assign(text, count);
    double width = 0;
    for (UINT i = 0; i < count; ++i) {
        // Advances given by the caller are logical and need scaling; the font's own do not.
        double advance = dx ? dx[i] * Scale(*dc, false) : instance->Advance(static_cast<char32_t>(text[i]));
        t.advances.push_back(advance);
        width += advance;
    }
    UINT align = dc->State.textAlign;
    // With TA_UPDATECP the text starts at the current position and x and y are ignored.
    TPointF origin = DevicePoint(*dc, (align & TA_UPDATECP) ? dc->State.position : TPoint{x, y});
    // TA_CENTER contains the bit of TA_RIGHT, so it is compared whole and first; otherwise centred
    // text would move by its full width. Text 200 wide at 1000 starts at 900 when centred and at
    // 800 when right-aligned.
    if ((align & TA_CENTER) == TA_CENTER) origin.X -= width / 2;
    else if (align & TA_RIGHT) origin.X -= width;
    // TA_BASELINE likewise contains TA_BOTTOM. The result is the baseline: for y 100, ascent 80
    // and descent 20 it is 100 for baseline, 80 for bottom and 180 for top alignment.
    if ((align & TA_BASELINE) == TA_BASELINE) {
    } else if (align & TA_BOTTOM) {
        origin.Y -= tm.tmDescent;
    } else {
        origin.Y += tm.tmAscent;
    }
    // The current position is logical, so the device width is scaled back: 600 pixels at a scale
    // of 6 move it by 100.
    if (align & TA_UPDATECP) dc->State.position.X += static_cast<LONG>(std::lround(width / Scale(*dc, false)));
    t.x = origin.X;
    t.y = origin.Y;
    t.faceFile = instance->FaceFile();
    t.faceIndex = instance->FaceIndex();
    t.emPixels = instance->PixelsPerEm();
    t.color = dc->State.textColor;
    t.underline = instance->Underlined();
    t.strikeOut = instance->StruckOut();
    t.underlinePos = instance->UnderlinePosition();
    t.underlineThickness = instance->UnderlineThickness();
    t.strikePos = instance->StrikeoutPosition();
    // Escapement counts tenths of a degree: 900 becomes 90 degrees, or pi / 2.
    t.angle = instance->Rotated() ? instance->Escapement() / 10.0 * std::numbers::pi / 180 : 0;
    t.backColor = dc->State.bkColor;
    // An explicit opaque rectangle takes precedence over the box behind the characters that the
    // background mode asks for.
    if ((options & ETO_OPAQUE) && rect) {
        TRect r = DeviceBox(*dc, rect->Left, rect->Top, rect->Right, rect->Bottom);
        t.opaque = true;
        t.background = {double(r.Left), double(r.Top), double(r.Right), double(r.Bottom)};
    } else if (dc->State.bkMode == OPAQUE && count > 0) {
        t.opaque = true;
        t.background = {origin.X, origin.Y - tm.tmAscent, origin.X + width, origin.Y + tm.tmDescent};
    }
    // Empty text with an opaque rectangle is kept, because it still paints that rectangle.
    if (count > 0 || t.opaque) page->items.emplace_back(std::move(t));
    return true;
}

bool HookLineTo(HDC handle, int x, int y) {
    if (!MaybePrinter()) return false;
    auto printer = FindPrinterDC(handle);
    if (!printer) return false;
    auto dc = FindDC(handle);
    if (TPrintPage* page = OpenPage(printer)) {
        TFigure line{{DevicePoint(*dc, dc->State.position), DevicePoint(*dc, {x, y})}, false};
        AddShape(*page, {line}, CurrentPaint(*dc), false);
    }
    // The position moves even when no page is open, so the next line starts where the program
    // expects.
    dc->State.position = {x, y};
    return true;
}

// Fewer than two points draw nothing. The current position is neither used nor moved.
bool HookPolyline(HDC handle, const TPoint* points, int count) {
    if (!MaybePrinter()) return false;
    auto printer = FindPrinterDC(handle);
    if (!printer) return false;
    auto dc = FindDC(handle);
    TPrintPage* page = OpenPage(printer);
    if (!page || !points || count < 2) return true;
    TFigure figure;
    for (int i = 0; i < count; ++i) figure.points.push_back(DevicePoint(*dc, points[i]));
    AddShape(*page, {figure}, CurrentPaint(*dc), false);
    return true;
}

// points is one flat array that counts cuts into polygons: with counts 4 and 3 the second polygon
// starts at index 4. All of them go into one shape, so the fill rule works across them and an
// inner polygon can be a hole.
bool HookPolyPolygon(HDC handle, const TPoint* points, const int* counts, int polygons) {
    if (!MaybePrinter()) return false;
    auto printer = FindPrinterDC(handle);
    if (!printer) return false;
    auto dc = FindDC(handle);
    TPrintPage* page = OpenPage(printer);
    if (!page || !points || !counts || polygons <= 0) return true;
    std::vector<TFigure> figures;
    const TPoint* p = points;
    for (int i = 0; i < polygons; ++i) {
        // One polygon that is too short drops the whole call, before anything has been added to
        // the page.
        if (counts[i] < 2) return true;
        TFigure figure;
        figure.closed = true;
        for (int k = 0; k < counts[i]; ++k) figure.points.push_back(DevicePoint(*dc, p[k]));
        p += counts[i];
        figures.push_back(std::move(figure));
    }
    TPaint paint = CurrentPaint(*dc);
    AddShape(*page, std::move(figures), paint, true);
    if (auto* added = page->items.empty() ? nullptr : std::get_if<TPrintShape>(&page->items.back()))
        added->winding = dc->State.polyFillMode == 2;  // WINDING
    return true;
}

bool HookRectangle(HDC handle, int left, int top, int right, int bottom) {
    if (!MaybePrinter()) return false;
    auto printer = FindPrinterDC(handle);
    if (!printer) return false;
    auto dc = FindDC(handle);
    if (TPrintPage* page = OpenPage(printer)) {
        TRect r = DeviceBox(*dc, left, top, right, bottom);
        AddShape(*page, {TFigure{BoxOutline(r), true}}, CurrentPaint(*dc), true);
    }
    return true;
}

bool HookEllipse(HDC handle, int left, int top, int right, int bottom) {
    if (!MaybePrinter()) return false;
    auto printer = FindPrinterDC(handle);
    if (!printer) return false;
    auto dc = FindDC(handle);
    if (TPrintPage* page = OpenPage(printer)) {
        TRect r = DeviceBox(*dc, left, top, right, bottom);
        double cx = (r.Left + r.Right) / 2.0, cy = (r.Top + r.Bottom) / 2.0;
        // Half a pixel less than half the box keeps the outline on the centres of the edge pixels:
        // a width of 100 gives 49.5. The lower bound stops a tiny box from giving a negative
        // radius.
        double rx = std::max(r.Width() / 2.0 - 0.5, 0.0), ry = std::max(r.Height() / 2.0 - 0.5, 0.0);
        TFigure figure;
        figure.closed = true;
        // The ellipse is recorded as a polygon of 96 points, 3.75 degrees apart.
        constexpr int steps = 96;
        for (int i = 0; i < steps; ++i) {
            double a = 2 * std::numbers::pi * i / steps;
            figure.points.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
        }
        AddShape(*page, {figure}, CurrentPaint(*dc), true);
    }
    return true;
}

bool HookRoundRect(HDC handle, int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight) {
    if (!MaybePrinter()) return false;
    auto printer = FindPrinterDC(handle);
    if (!printer) return false;
    auto dc = FindDC(handle);
    if (TPrintPage* page = OpenPage(printer)) {
        TRect r = DeviceBox(*dc, left, top, right, bottom);
        double l = r.Left + 0.5, t = r.Top + 0.5, rr = r.Right - 0.5, b = r.Bottom - 0.5;
        // The ellipse size is a full width, so half of it is the radius. It is limited to half the
        // outline so that opposite corners cannot overlap: 40 gives 20, but only 14.5 in a box 30
        // wide.
        double rx = std::min(std::abs(ellipseWidth * Scale(*dc, false)) / 2, (rr - l) / 2);
        double ry = std::min(std::abs(ellipseHeight * Scale(*dc, true)) / 2, (b - t) / 2);
        TFigure figure;
        figure.closed = true;
        // A quarter of an ellipse at each corner, clockwise from the top right.
        const double corners[4][2] = {{rr - rx, t + ry}, {rr - rx, b - ry}, {l + rx, b - ry}, {l + rx, t + ry}};
        constexpr int steps = 16;
        for (int c = 0; c < 4; ++c) {
            // Corner c starts at -90 degrees plus c quarter turns. As y grows downwards, rising
            // angles run clockwise, from the top edge to the right edge for the first corner.
            double from = -std::numbers::pi / 2 + c * std::numbers::pi / 2;
            // Both ends are included, 17 points a corner; the straight sides come from joining one
            // corner's last point to the next corner's first.
            for (int i = 0; i <= steps; ++i) {
                double a = from + (std::numbers::pi / 2) * i / steps;
                figure.points.push_back({corners[c][0] + rx * std::cos(a), corners[c][1] + ry * std::sin(a)});
            }
        }
        AddShape(*page, {figure}, CurrentPaint(*dc), true);
    }
    return true;
}

// Kind 0 is an open arc, 1 a pie with its centre, and other values are closed by the chord. The
// start and end points need not lie on the ellipse, because only their direction from the centre
// is used.
bool HookArc(HDC handle, int kind, int left, int top, int right, int bottom, int xs, int ys, int xe, int ye) {
    if (!MaybePrinter()) return false;
    auto printer = FindPrinterDC(handle);
    if (!printer) return false;
    auto dc = FindDC(handle);
    TPrintPage* page = OpenPage(printer);
    if (!page) return true;
    TRect r = DeviceBox(*dc, left, top, right, bottom);
    double cx = (r.Left + r.Right) / 2.0, cy = (r.Top + r.Bottom) / 2.0;
    double rx = std::max(r.Width() / 2.0 - 0.5, 0.0), ry = std::max(r.Height() / 2.0 - 0.5, 0.0);
    TPointF start = DevicePoint(*dc, {xs, ys}), end = DevicePoint(*dc, {xe, ye});
    // Angles as seen on the page (y grows downwards, so they are taken with y turned up);
    // the arc runs counter-clockwise from the start ray to the end ray, or clockwise.
    double a0 = std::atan2(cy - start.Y, start.X - cx), a1 = std::atan2(cy - end.Y, end.X - cx);
    bool clockwise = dc->State.arcDirection == 2;
    // From 90 to 0 degrees the sweep is 90 clockwise, but -90 counter-clockwise, which the loop
    // turns into 270. Equal angles give a full turn.
    double sweep = clockwise ? a0 - a1 : a1 - a0;
    while (sweep <= 0) sweep += 2 * std::numbers::pi;
    TFigure figure;
    figure.closed = kind != 0;
    // With the centre as first point, closing the figure draws both radii.
    if (kind == 1) figure.points.push_back({cx, cy});
    constexpr int steps = 96;
    // Pieces in proportion to the sweep, at least two: a quarter turn gives 96 / 4 + 1 = 25.
    int count = std::max(2, static_cast<int>(steps * sweep / (2 * std::numbers::pi)) + 1);
    for (int i = 0; i <= count; ++i) {
        double a = a0 + (clockwise ? -sweep : sweep) * i / count;
        figure.points.push_back({cx + rx * std::cos(a), cy - ry * std::sin(a)});
    }
    AddShape(*page, {figure}, CurrentPaint(*dc), kind != 0);
    return true;
}

// Uses the brush passed in, not the selected one, and no pen. With no outline to centre on pixels,
// the corners are the edges of the box itself, so adjoining rectangles meet without a gap.
bool HookFillRect(HDC handle, const TRect* r, HBRUSH brush) {
    if (!MaybePrinter()) return false;
    auto printer = FindPrinterDC(handle);
    if (!printer) return false;
    auto dc = FindDC(handle);
    auto b = GdiFind<TGdiBrush>(brush);
    TPrintPage* page = OpenPage(printer);
    if (!page || !r || !b || b->Style == BS_NULL) return true;
    TRect box = DeviceBox(*dc, r->Left, r->Top, r->Right, r->Bottom);
    TPaint paint;
    paint.fill = true;
    paint.fillColor = b->Color;
    TFigure figure{{{double(box.Left), double(box.Top)}, {double(box.Right), double(box.Top)},
                    {double(box.Right), double(box.Bottom)}, {double(box.Left), double(box.Bottom)}},
                   true};
    AddShape(*page, {figure}, paint, true);
    return true;
}

// Copies the source pixels at the time of the call, so later drawing on the source does not alter
// the page. They are kept at source resolution, and any stretching is left to the dest box.
bool HookBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth, int srcHeight) {
    if (!MaybePrinter()) return false;
    auto printer = FindPrinterDC(dst);
    if (!printer) return false;
    auto dc = FindDC(dst);
    TPrintPage* page = OpenPage(printer);
    if (!page || !src || srcWidth <= 0 || srcHeight <= 0) return true;
    TTarget source = Resolve(src);
    if (!source) return true;
    source.dc->PrepareRead(Rect(0, 0, source.surface->Width(), source.surface->Height()));
    TPoint origin = source.Device(TPoint{srcX, srcY});
    TPrintImage image;
    image.width = srcWidth;
    image.height = srcHeight;
    image.pixels.reserve(static_cast<std::size_t>(srcWidth) * static_cast<std::size_t>(srcHeight));
    for (int row = 0; row < srcHeight; ++row)
        for (int col = 0; col < srcWidth; ++col) {
            LONG sx = origin.X + col, sy = origin.Y + row;
            bool inside = sx >= 0 && sy >= 0 && sx < source.surface->Width() && sy < source.surface->Height();
            // Pixels outside the source surface become white, the colour of blank paper; for those
            // inside, the top byte is masked off so that only the colour remains.
            image.pixels.push_back(inside ? (source.surface->Pixel(sx, sy) & 0x00FFFFFF) : 0x00FFFFFF);
        }
    TRect box = DeviceBox(*dc, x, y, x + width, y + height);
    image.dest = {double(box.Left), double(box.Top), double(box.Right), double(box.Bottom)};
    page->items.emplace_back(std::move(image));
    return true;
}

}  // namespace PrintingInternal
