#pragma once
// The inside of printing: the pages a printer DC records, the hooks through which the GDI
// entry points hand their calls to a printer DC, the PDF writer and the delivery of a job.

#include "platform/win/GdiInternal.h"
#include "platform/win/Printing.h"

#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace PrintingInternal {

// Everything is in device pixels of the page (600 per inch), y downwards.
struct TPrintText {
    double x = 0, y = 0;  // the baseline origin
    String text;
    std::vector<double> advances;  // one per character
    std::string faceFile;
    int faceIndex = 0;
    double emPixels = 0;
    COLORREF color = 0;
    bool underline = false, strikeOut = false;
    double underlinePos = 0, underlineThickness = 0, strikePos = 0;
    double angle = 0;  // radians, counter-clockwise
    bool opaque = false;
    GdiInternal::TRectF background;
    COLORREF backColor = 0;
};

struct TPrintShape {
    std::vector<GdiInternal::TFigure> figures;
    bool fill = false;
    COLORREF fillColor = 0;
    bool winding = false;
    bool stroke = false;
    COLORREF penColor = 0;
    double penWidth = 1;
};

struct TPrintImage {
    GdiInternal::TRectF dest;
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, rows top-down
};

using TPrintItem = std::variant<TPrintText, TPrintShape, TPrintImage>;

struct TPrintPage {
    int width = 0, height = 0;  // device pixels
    std::vector<TPrintItem> items;
};

// How many printer DCs exist: while none does, the hooks cost one load.
extern std::atomic<int> LivePrinterDCs;

// The hooks. Each answers true when dc is a printer DC and the call was recorded (or, outside
// a page, dropped); result then holds the call's answer.
bool HookText(HDC dc, int x, int y, UINT options, const TRect* rect, const Char* text, UINT count, const int* dx);
bool HookLineTo(HDC dc, int x, int y);
bool HookPolyline(HDC dc, const TPoint* points, int count);
bool HookPolyPolygon(HDC dc, const TPoint* points, const int* counts, int polygons);
bool HookRectangle(HDC dc, int left, int top, int right, int bottom);
bool HookEllipse(HDC dc, int left, int top, int right, int bottom);
bool HookRoundRect(HDC dc, int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight);
// kind: 0 an open arc, 1 a pie, 2 a chord.
bool HookArc(HDC dc, int kind, int left, int top, int right, int bottom, int xs, int ys, int xe, int ye);
bool HookFillRect(HDC dc, const TRect* r, HBRUSH brush);
bool HookBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth, int srcHeight);
bool HookDeviceCaps(HDC dc, int index, int& result);

inline bool MaybePrinter() { return LivePrinterDCs.load(std::memory_order_relaxed) > 0; }

// Writes the pages as a PDF file; throws std::runtime_error with the reason.
void WritePdf(const std::vector<TPrintPage>& pages, const String& title, const std::string& path);

// Hands a finished PDF (a temporary file, removed afterwards) to lp or saves it as
// "<title> <date time>.pdf"; throws std::runtime_error with the reason, leaving no file.
// outputFile, when given, is where the PDF goes instead.
void Deliver(const std::vector<TPrintPage>& pages, const String& title, int copies, const String& outputFile);

}  // namespace PrintingInternal
