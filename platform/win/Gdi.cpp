/*
 * Implements a Windows-style drawing interface in software: bitmaps kept as byte arrays, device
 * contexts that hold the selected objects, and the lines, fills, blits, clipping and coordinate
 * mapping that work on them. Handles lead to shared objects in a table, and most drawing calls
 * first go through Resolve, which joins a context to its selected bitmap and the rectangles that
 * may be painted. Logical coordinates are then mapped to device pixels, and colours pass through a
 * raster operation before they are stored. Clips are kept in device pixels, while the current
 * position is kept in logical units. Some calls offer their work to a printing hook first and stop
 * there if it accepts.
 */
#include "platform/win/Gdi.h"

#include "platform/win/Font.h"
#include "platform/win/GdiInternal.h"
#include "platform/win/PrintingInternal.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <array>
#include <bit>
#include <cstring>
#include <cstdlib>
#include <cstddef>
#include <cstring>

using namespace GdiInternal;

// ---------------------------------------------------------------------------------------------
// Bitmaps

namespace {

// Bitmaps larger than this are refused: far beyond any screen, and their byte count could
// not be computed without overflow.
constexpr long long MaxBitmapPixels = 1LL << 28;

// Rows are rounded up to whole 32-bit words. Five pixels at 24 bits are 120 bits; (120 + 31) / 32
// gives 4 words, so the stride is 16 bytes.
LONG RowStride(LONG width, WORD bitsPerPixel) { return ((width * bitsPerPixel + 31) / 32) * 4; }

// The bytes of a monochrome row as CreateBitmap takes and GetBitmapBits gives it.
LONG MonochromeRowBytes(LONG width) { return ((width + 15) / 16) * 2; }

// The sizes come in as 64-bit values, so the product of two 32-bit sides is exact when it is
// compared with the limit. Zero and negative sides are refused as well.
bool ValidBitmapSize(long long width, long long height, WORD bitsPerPixel) {
    return width > 0 && height > 0 && width * height <= MaxBitmapPixels &&
           (bitsPerPixel == 1 || bitsPerPixel == 24 || bitsPerPixel == 32);
}

}  // namespace

// The buffer is sized from stride_, and members are initialised in the order of their declaration,
// so the class must declare stride_ before bits_. The zero fill makes a new bitmap black.
TGdiBitmap::TGdiBitmap(LONG width, LONG height, WORD bitsPerPixel, bool topDown)
    : width_(width), height_(height), bitsPerPixel_(bitsPerPixel), topDown_(topDown),
      stride_(RowStride(width, bitsPerPixel)),
      bits_(static_cast<std::size_t>(stride_) * static_cast<std::size_t>(height), 0) {}

// Keeps the depth and the row order, and leaves the bitmap untouched when the new size is refused.
bool TGdiBitmap::Reshape(LONG width, LONG height) {
    if (!ValidBitmapSize(width, height, bitsPerPixel_)) return false;
    width_ = width;
    height_ = height;
    stride_ = RowStride(width, bitsPerPixel_);
    // Bytes keep their old offsets, so after a change of stride or height the former picture no
    // longer lines up and has to be redrawn. The storage may also move, which ends the life of
    // pointers taken from Row earlier.
    bits_.resize(static_cast<std::size_t>(stride_) * static_cast<std::size_t>(height));
    return true;
}

// Takes y counted from the top of the picture whatever the order in memory: in a bottom-up bitmap
// 10 rows high, y = 0 is the tenth stored row. There is no range check, so callers must clip
// first.
Byte* TGdiBitmap::Row(LONG y) { return bits_.data() + static_cast<std::size_t>(topDown_ ? y : height_ - 1 - y) * stride_; }

// Answers 0x00RRGGBB at each depth, so raster operations need not know the format. The coordinates
// must lie inside the bitmap.
DWORD TGdiBitmap::Pixel(LONG x, LONG y) const {
    if (bitsPerPixel_ == 1) {
        const Byte* row = const_cast<TGdiBitmap*>(this)->Row(y);
        // The leftmost pixel is the highest bit of its byte: x = 10 reads byte 1 with the mask
        // 0x80 >> 2 = 0x20.
        return (row[x / 8] & (0x80 >> (x % 8))) ? 0x00FFFFFF : 0;
    }
    const Byte* p = const_cast<TGdiBitmap*>(this)->Row(y) + x * (bitsPerPixel_ / 8);
    DWORD value = p[0] | (DWORD(p[1]) << 8) | (DWORD(p[2]) << 16);
    // The fourth byte is passed on as stored, so code that compares or combines colours has to
    // mask it off, as BitBlt does for its source.
    if (bitsPerPixel_ == 32) value |= DWORD(p[3]) << 24;
    return value;
}

void TGdiBitmap::SetPixel(LONG x, LONG y, DWORD value) {
    if (bitsPerPixel_ == 1) {
        // Monochrome: the lighter half of the colours sets the bit.
        const unsigned sum = (value & 0xFF) + ((value >> 8) & 0xFF) + ((value >> 16) & 0xFF);
        Byte& bits = Row(y)[x / 8];
        const Byte bit = Byte(0x80 >> (x % 8));
        // The threshold is a channel sum of 384. Grey (128, 128, 128) just reaches it and sets the
        // bit, while pure red, with a sum of 255, clears it.
        bits = sum >= 3 * 128 ? Byte(bits | bit) : Byte(bits & ~bit);
        return;
    }
    Byte* p = Row(y) + x * (bitsPerPixel_ / 8);
    p[0] = Byte(value);
    p[1] = Byte(value >> 8);
    p[2] = Byte(value >> 16);
    if (bitsPerPixel_ == 32) p[3] = Byte(value >> 24);
}

namespace GdiInternal {

// The common way to a bitmap handle; a null answer means the size or depth was refused and nothing
// was added to the table.
HBITMAP NewBitmap(LONG width, LONG height, WORD bitsPerPixel, bool topDown) {
    if (!ValidBitmapSize(width, height, bitsPerPixel)) return nullptr;
    return GdiHandleAs<HBITMAP>(GdiAddObject(std::make_shared<TGdiBitmap>(width, height, bitsPerPixel, topDown)));
}

// Pixels hold 0x00RRGGBB; colour references hold 0x00BBGGRR.
DWORD ToPixel(COLORREF c) { return (DWORD(GetRValue(c)) << 16) | (DWORD(GetGValue(c)) << 8) | GetBValue(c); }
// Swaps red and blue back and drops the top byte: the pixel 0x00FF8000 becomes the colour
// reference 0x000080FF.
COLORREF ToColorRef(DWORD pixel) { return RGB(Byte(pixel >> 16), Byte(pixel >> 8), Byte(pixel)); }

// Mixes the three colour channels separately with one alpha for the whole pixel; the top byte of
// the result is zero.
DWORD BlendPixel(DWORD source, DWORD destination, BYTE alpha) {
    DWORD result = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const DWORD s = (source >> shift) & 0xFF, d = (destination >> shift) & 0xFF;
        // Adding 127 before dividing rounds to the nearest value. With source 200, destination 100
        // and alpha 64 this is (12800 + 19100 + 127) / 255 = 125. Alpha 255 gives exactly the
        // source and alpha 0 exactly the destination.
        const DWORD mixed = (s * alpha + d * (255u - alpha) + 127u) / 255u;
        result |= mixed << shift;
    }
    return result;
}

}  // namespace GdiInternal

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
    if (planes != 1 || (bitsPerPixel != 1 && bitsPerPixel != 24 && bitsPerPixel != 32)) return nullptr;
    // Created top-down, so the rows in memory follow the order of the caller's rows and can be
    // copied without turning them over.
    HBITMAP handle = NewBitmap(width, height, static_cast<WORD>(bitsPerPixel), true);
    if (handle && bits) {
        auto bitmap = GdiFind<TGdiBitmap>(handle);
        if (bitsPerPixel == 1) {
            // Monochrome rows come padded to 16 bits, as the system takes them.
            const auto rowBytes = static_cast<std::size_t>(MonochromeRowBytes(width));
            // Source and stored rows differ in padding, so each row is copied on its own: 10
            // pixels take 2 bytes from the caller but sit in a stride of 4.
            for (LONG y = 0; y < bitmap->Height(); ++y)
                std::memcpy(bitmap->Row(y), static_cast<const Byte*>(bits) + std::size_t(y) * rowBytes, rowBytes);
        } else {
            // The block is taken in one piece, so the caller's rows must already have the stored
            // stride: three pixels at 24 bits occupy 12 bytes, not 9.
            std::memcpy(bitmap->Bits(), bits, bitmap->BitsSize());
        }
    }
    return handle;
}

// Answers the number of bytes written, or 0 when there is no bitmap, no buffer or no room.
LONG GetBitmapBits(HBITMAP handle, LONG count, void* bits) {
    auto bitmap = GdiFind<TGdiBitmap>(handle);
    if (!bitmap || count <= 0 || !bits) return 0;
    // Rows top-down, whatever the order in memory; monochrome ones padded to 16 bits.
    const auto stride = static_cast<std::size_t>(bitmap->BitsPerPixel() == 1 ? MonochromeRowBytes(bitmap->Width())
                                                                             : bitmap->Stride());
    std::size_t copied = 0;
    for (LONG y = 0; y < bitmap->Height() && copied < static_cast<std::size_t>(count); ++y) {
        // The last row may be cut short. With a stride of 4 and a count of 10, three rows give 4,
        // 4 and 2 bytes.
        const std::size_t n = std::min(stride, static_cast<std::size_t>(count) - copied);
        std::memcpy(static_cast<Byte*>(bits) + copied, bitmap->Row(y), n);
        copied += n;
    }
    return static_cast<LONG>(copied);
}

// The context is not consulted: compatible bitmaps are 32-bit and top-down, the format for which
// the fills and blits have whole-row paths.
HBITMAP CreateCompatibleBitmap(HDC, int width, int height) { return NewBitmap(width, height, 32, true); }

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, void* section, DWORD) {
    // Cleared before any check, so a refused call leaves the caller with a null pointer and not an
    // old one.
    if (bits) *bits = nullptr;
    if (!info || usage != DIB_RGB_COLORS || section || info->bmiHeader.biCompression != BI_RGB ||
        info->bmiHeader.biPlanes != 1)
        return nullptr;
    const auto& h = info->bmiHeader;
    // Monochrome bitmaps come from CreateBitmap only: a section would need a colour table.
    if (h.biBitCount != 24 && h.biBitCount != 32) return nullptr;
    // Widened so that the absolute value exists even for the lowest 32-bit height; cast back, that
    // one turns negative and NewBitmap refuses it. The sign gives the row order: 100 is bottom-up,
    // -100 is top-down with the same 100 rows.
    long long height = h.biHeight;
    HBITMAP handle = NewBitmap(h.biWidth, static_cast<LONG>(std::llabs(height)), h.biBitCount, height < 0);
    // The caller draws directly into the bitmap's memory through this pointer, so it must not be
    // used once the bitmap is gone.
    if (handle && bits) *bits = GdiFind<TGdiBitmap>(handle)->Bits();
    return handle;
}

// With a null buffer the answer is the size needed; with a buffer that is too small it is 0 and
// nothing is written. Each record is filled locally and copied out bytewise, so the caller's
// buffer needs no particular alignment. Kinds without a record here, such as device contexts,
// answer 0.
int GetObject(HGDIOBJ handle, int size, void* out) {
    auto object = GdiFindObject(handle);
    if (!object) return 0;
    if (object->ObjectType() == OBJ_FONT) return GetFontObject(handle, size, out);
    if (auto bitmap = std::dynamic_pointer_cast<TGdiBitmap>(object)) {
        if (!out) return sizeof(BITMAP);
        if (size < static_cast<int>(sizeof(BITMAP))) return 0;
        BITMAP info;
        info.bmWidth = bitmap->Width();
        info.bmHeight = bitmap->Height();
        info.bmWidthBytes = bitmap->Stride();
        info.bmBitsPixel = bitmap->BitsPerPixel();
        info.bmBits = bitmap->Bits();
        std::memcpy(out, &info, sizeof info);
        return sizeof(BITMAP);
    }
    if (auto pen = std::dynamic_pointer_cast<TGdiPen>(object)) {
        if (pen->Extended) {
            EXTLOGPEN info;
            info.elpPenStyle = static_cast<DWORD>(pen->Style) | (pen->Geometric ? PS_GEOMETRIC : PS_COSMETIC) |
                               pen->EndCap | pen->Join;
            info.elpWidth = static_cast<DWORD>(pen->Width);
            info.elpBrushStyle = pen->Style == PS_NULL ? BS_NULL : BS_SOLID;
            info.elpColor = pen->Color;
            info.elpNumEntries = static_cast<DWORD>(pen->UserStyle.size());
            // The style entries follow the record; the caller's size says how many fit.
            int needed = static_cast<int>(offsetof(EXTLOGPEN, elpStyleEntry) +
                                          std::max<std::size_t>(1, pen->UserStyle.size()) * sizeof(DWORD));
            // Room for at least one style entry is always asked for: a pen with no entries needs
            // the header and 4 bytes, one with three entries the header and 12.
            if (!out) return needed;
            if (size < needed) return 0;
            std::memcpy(out, &info, offsetof(EXTLOGPEN, elpStyleEntry));
            auto* entries = static_cast<Byte*>(out) + offsetof(EXTLOGPEN, elpStyleEntry);
            // The obligatory entry is zeroed, so all the bytes counted in the answer have been
            // written.
            if (pen->UserStyle.empty()) std::memset(entries, 0, sizeof(DWORD));
            else std::memcpy(entries, pen->UserStyle.data(), pen->UserStyle.size() * sizeof(DWORD));
            return needed;
        }
        if (!out) return sizeof(LOGPEN);
        if (size < static_cast<int>(sizeof(LOGPEN))) return 0;
        LOGPEN info;
        info.lopnStyle = static_cast<UINT>(pen->Style);
        info.lopnWidth = {pen->Width, 0};
        info.lopnColor = pen->Color;
        std::memcpy(out, &info, sizeof info);
        return sizeof(LOGPEN);
    }
    if (auto brush = std::dynamic_pointer_cast<TGdiBrush>(object)) {
        if (!out) return sizeof(LOGBRUSH);
        if (size < static_cast<int>(sizeof(LOGBRUSH))) return 0;
        LOGBRUSH info;
        info.lbStyle = brush->Style;
        info.lbColor = brush->Color;
        // The hatch field has a meaning only for hatched brushes; for the others it is set to 0.
        info.lbHatch = brush->Style == BS_HATCHED ? static_cast<UINT_PTR>(brush->Hatch) : 0;
        std::memcpy(out, &info, sizeof info);
        return sizeof(LOGBRUSH);
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Device contexts

namespace GdiInternal {

// The flag is set before the object enters the table, so no handle to it exists while it still
// looks like an ordinary object.
HGDIOBJ MakeStock(std::shared_ptr<TGdiObject> object) {
    object->Stock = true;
    return GdiAddObject(std::move(object));
}

// The position in the array is the stock index (WHITE_BRUSH is 0, BLACK_PEN is 7, NULL_PEN is 8),
// so entries must not be reordered. They are made on first use and the same handles serve the
// whole process.
const std::array<HGDIOBJ, 9>& StockObjects() {
    static const std::array<HGDIOBJ, 9> stock = {
        MakeStock(std::make_shared<TGdiBrush>(BS_SOLID, RGB(255, 255, 255))),
        MakeStock(std::make_shared<TGdiBrush>(BS_SOLID, RGB(192, 192, 192))),
        MakeStock(std::make_shared<TGdiBrush>(BS_SOLID, RGB(128, 128, 128))),
        MakeStock(std::make_shared<TGdiBrush>(BS_SOLID, RGB(64, 64, 64))),
        MakeStock(std::make_shared<TGdiBrush>(BS_SOLID, RGB(0, 0, 0))),
        MakeStock(std::make_shared<TGdiBrush>(BS_NULL, 0)),
        MakeStock(std::make_shared<TGdiPen>(PS_SOLID, 0, RGB(255, 255, 255))),
        MakeStock(std::make_shared<TGdiPen>(PS_SOLID, 0, RGB(0, 0, 0))),
        MakeStock(std::make_shared<TGdiPen>(PS_NULL, 0, 0)),
    };
    return stock;
}

// The one-pixel bitmap a new memory DC starts with.
HGDIOBJ DefaultBitmap() {
    // One bitmap serves all new contexts, so whatever is drawn before another bitmap is selected
    // lands on the same shared pixel.
    static const HGDIOBJ bitmap = MakeStock(std::make_shared<TGdiBitmap>(1, 1, 32, true));
    return bitmap;
}

std::shared_ptr<TDeviceContext> FindDC(HDC dc) {
    return GdiFind<TDeviceContext>(reinterpret_cast<HGDIOBJ>(dc));
}

// Gathers what a drawing call needs. When the handle is not a context, or its bitmap no longer
// exists, the result comes back without a surface and callers give up on it.
TTarget Resolve(HDC handle) {
    TTarget t;
    t.dc = FindDC(handle);
    if (!t.dc) return t;
    t.surface = GdiFind<TGdiBitmap>(t.dc->State.bitmap);
    if (!t.surface) return t;
    TRegionRects area(Rect(0, 0, t.surface->Width(), t.surface->Height()));
    // The stored clip may reach beyond the bitmap; cutting it to the surface keeps row and pixel
    // access within the buffer. On a 100 by 50 surface a clip of (80, -10, 200, 20) leaves (80, 0,
    // 100, 20).
    if (t.dc->State.clipped) area = area.Combined(t.dc->State.clip, RGN_AND);
    t.clipRects = area.Rects();
    return t;
}

DWORD ApplyRop2(int rop2, DWORD pen, DWORD dst) {
    // Operation numbers start at 1, so one is taken off to get the truth table. R2_COPYPEN is 13,
    // code 1100 in binary, which keeps just the two terms with pen set and so yields the pen;
    // R2_NOT is 6, code 0101, which yields the inverted destination.
    unsigned code = static_cast<unsigned>(rop2 - 1) & 0xF;
    DWORD result = 0;
    // Bit (pen << 1 | dst) of the code gives the result for that combination of input bits.
    if (code & 1) result |= ~pen & ~dst;
    if (code & 2) result |= ~pen & dst;
    if (code & 4) result |= pen & ~dst;
    if (code & 8) result |= pen & dst;
    return result & 0x00FFFFFF;
}

DWORD ApplyRop3(DWORD rop, DWORD pattern, DWORD source, DWORD dst) {
    // The truth table is the third byte of the operation. PATCOPY carries 0xF0, bits 4 to 7, where
    // the pattern is set, so the result is the pattern; SRCCOPY carries 0xCC, bits 2, 3, 6 and 7,
    // where the source is set.
    unsigned code = (rop >> 16) & 0xFF;
    DWORD result = 0;
    // Bit (pattern << 2 | source << 1 | dst) of the code gives the result for those input bits.
    for (unsigned bit = 0; bit < 8; ++bit) {
        if (!(code & (1u << bit))) continue;
        DWORD p = (bit & 4) ? pattern : ~pattern;
        DWORD s = (bit & 2) ? source : ~source;
        DWORD d = (bit & 1) ? dst : ~dst;
        result |= p & s & d;
    }
    return result & 0x00FFFFFF;
}


std::shared_ptr<TGdiBrush> SelectedBrush(const TTarget& t) { return GdiFind<TGdiBrush>(t.dc->State.brush); }
std::shared_ptr<TGdiPen> SelectedPen(const TTarget& t) { return GdiFind<TGdiPen>(t.dc->State.pen); }

// Values beyond the 32-bit range stop at its ends and do not wrap round to the other side of the
// surface.
LONG Clamp(long long v) {
    return static_cast<LONG>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
}

// A rectangle from coordinates that may be reversed or overflow when added up.
TRect Normalised(long long left, long long top, long long right, long long bottom) {
    return Rect(Clamp(std::min(left, right)), Clamp(std::min(top, bottom)), Clamp(std::max(left, right)),
                Clamp(std::max(top, bottom)));
}

// Cuts the segment to the box (Liang-Barsky), so a line with far-away ends costs only the
// pixels that can show. Answers false when nothing of it is inside.
bool ClipSegment(double& x0, double& y0, double& x1, double& y1, const TRect& box) {
    // The segment is the range t0 to t1 of a parameter running from 0 at the first end to 1 at the
    // second; each of the four box edges may narrow that range.
    double t0 = 0, t1 = 1, dx = x1 - x0, dy = y1 - y0;
    // For a line from x = -50 to 150 and a box from 0 to 100, dx is 200: the left edge gives -50 /
    // -200 = 0.25 and the right edge 150 / 200 = 0.75, so the cut ends are at 0 and 100.
    const double p[] = {-dx, dx, -dy, dy};
    const double q[] = {x0 - box.Left, box.Right - x0, y0 - box.Top, box.Bottom - y0};
    for (int i = 0; i < 4; ++i) {
        // Parallel to this edge: the segment is wholly on one side of it, and dividing by zero
        // must be avoided.
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        double r = q[i] / p[i];
        if (p[i] < 0) t0 = std::max(t0, r);
        else t1 = std::min(t1, r);
    }
    if (t0 > t1) return false;
    // The arguments are references, so all four results are worked out from the old ends before
    // any of them is overwritten.
    double nx0 = x0 + t0 * dx, ny0 = y0 + t0 * dy, nx1 = x0 + t1 * dx, ny1 = y0 + t1 * dy;
    x0 = nx0, y0 = ny0, x1 = nx1, y1 = ny1;
    return true;
}

// Dash patterns of one-pixel pens, in pixels on and off.
std::vector<int> DashPattern(const TGdiPen& pen) {
    // Even positions are drawn and odd ones are gaps. An empty list stands for a solid line.
    switch (pen.Style) {
    case PS_DASH: return {18, 6};
    case PS_DOT: return {3, 3};
    case PS_DASHDOT: return {9, 6, 3, 6};
    case PS_DASHDOTDOT: return {9, 3, 3, 3, 3, 3};
    case PS_ALTERNATE: return {1, 1};
    case PS_USERSTYLE: {
        std::vector<int> lengths;
        for (DWORD v : pen.UserStyle) lengths.push_back(static_cast<int>(v));
        return lengths;
    }
    default: return {};
    }
}

// Where a styled one-pixel pen is in its pattern; it carries on from one segment to the next.
struct TDashState {
    std::vector<int> dashes;
    // The current entry of the pattern; its parity tells a dash from a gap.
    std::size_t index = 0;
    // Pixels still to go in the current entry.
    int left = 0;

    explicit TDashState(std::vector<int> pattern) : dashes(std::move(pattern)) {
        // Zero-length entries are skipped so the pattern always advances.
        if (!dashes.empty()) left = dashes[0];
        Settle();
    }
    bool On() const { return dashes.empty() || index % 2 == 0; }
    void Step() {
        if (dashes.empty()) return;
        --left;
        Settle();
    }
    void Settle() {
        // Moves on past used-up and empty entries: with {3, 0, 2, 4}, after three pixels the empty
        // gap is skipped and the two-pixel dash follows directly. The guard ends the search when
        // all the entries are zero, which would otherwise loop for ever.
        for (std::size_t guard = 0; !dashes.empty() && left <= 0 && guard <= dashes.size(); ++guard) {
            index = (index + 1) % dashes.size();
            left = dashes[index];
        }
    }
};

// Steps a one-pixel line from pixel to pixel, leaving out the end pixel; dash gaps take the
// background colour when the background mode is opaque.
void StepLine(const TTarget& t, const TGdiPen& pen, TPoint from, TPoint to, TDashState& dash) {
    DWORD color = ToPixel(pen.Color), back = ToPixel(t.dc->State.bkColor);
    bool opaqueGaps = t.dc->State.bkMode == 2;  // OPAQUE
    // One pixel larger than the surface on each side, so the places where a long line is cut lie
    // just outside the visible part.
    TRect reach = Rect(-1, -1, t.surface->Width() + 1, t.surface->Height() + 1);
    if (!PtInRect(&reach, from) || !PtInRect(&reach, to)) {
        double x0 = from.X, y0 = from.Y, x1 = to.X, y1 = to.Y;
        if (!ClipSegment(x0, y0, x1, y1, reach)) return;
        from = {Clamp(std::llround(x0)), Clamp(std::llround(y0))};
        // A clipped end lies outside what can show, so drawing through it loses nothing.
        bool endInside = PtInRect(&reach, to);
        to = {Clamp(std::llround(x1)), Clamp(std::llround(y1))};
        // StepLine leaves out its last pixel, so a cut end is pushed one step further. On a
        // surface 100 pixels wide, a level line from 10 to 500 is cut at 101, moved to 102 and
        // stepped 92 times, and column 99 is still reached.
        if (!endInside) to = {to.X + (to.X > from.X) - (to.X < from.X), to.Y + (to.Y > from.Y) - (to.Y < from.Y)};
    }
    long long dx = std::llabs(static_cast<long long>(to.X) - from.X), sx = from.X < to.X ? 1 : -1;
    long long dy = -std::llabs(static_cast<long long>(to.Y) - from.Y), sy = from.Y < to.Y ? 1 : -1;
    // Bresenham's method, with dy kept negative so that one error term serves both axes. From (0,
    // 0) to (4, 2) the error starts at 4 - 2 = 2 and the pixels are (0, 0), (1, 1), (2, 1) and (3,
    // 2); the end (4, 2) is left for the next segment.
    long long err = dx + dy;
    long long x = from.X, y = from.Y;
    // Steps are bounded by the longer axis; the end pixel itself is left out.
    for (long long steps = std::max(dx, -dy); steps > 0; --steps) {
        if (dash.On() || opaqueGaps) {
            LONG px = static_cast<LONG>(x), py = static_cast<LONG>(y);
            if (t.Visible(px, py))
                t.surface->SetPixel(px, py, ApplyRop2(t.dc->State.rop2, dash.On() ? color : back, t.surface->Pixel(px, py)));
        }
        // The pattern advances on hidden pixels too, so clip rectangles do not shift the dashes.
        dash.Step();
        // Taken once for both tests, since the first step changes err; when both succeed the line
        // moves diagonally.
        long long e2 = 2 * err;
        if (e2 >= dy) err += dy, x += sx;
        if (e2 <= dx) err += dx, y += sy;
    }
}

void DrawLine(const TTarget& t, TPoint from, TPoint to) {
    StrokeFigures(t, {TFigure{{ToF(from), ToF(to)}, false}});
}

// The smallest box around all clip rectangles, used to limit the work of building wide strokes. It
// starts from the first rectangle so that the origin is not drawn into the box by mistake.
TRect ClipBounds(const TTarget& t) {
    if (t.clipRects.empty()) return {};
    TRect box = t.clipRects.front();
    for (auto& r : t.clipRects) UnionRect(&box, &box, &r);
    return box;
}

int PenDeviceWidth(const TTarget& t, const TGdiPen& pen) {
    double width = pen.Width;
    const TMapping& m = t.dc->State.mapping;
    // Only the horizontal scale counts: a pen 3 units wide with a window extent of 100 and a
    // viewport extent of -200 is 6 pixels wide.
    if (m.Scaled()) width = width * std::abs(double(m.viewportExt.cx) / m.windowExt.cx);
    // Zero, the usual request for the thinnest line, becomes one pixel, and the upper limit bounds
    // the size of strokes.
    return static_cast<int>(std::clamp(std::lround(width), 1L, 0x10000L));
}

// Decides between the two ways of stroking: wide pens are filled as regions, the others are
// stepped pixel by pixel.
bool WidePen(const TTarget& t, const TGdiPen& pen) { return pen.Style != PS_NULL && PenDeviceWidth(t, pen) > 1; }

// Draws figures given in device coordinates with the selected pen; a missing or null pen draws
// nothing.
void StrokeFigures(const TTarget& t, const std::vector<TFigure>& figures) {
    auto pen = SelectedPen(t);
    if (!pen || pen->Style == PS_NULL) return;
    if (WidePen(t, *pen)) {
        // All figures go into one region that is filled once, so places where strokes cross get
        // the raster operation a single time.
        FillRegionColor(t, StrokeRegion(t, *pen, figures, ClipBounds(t)), ToPixel(pen->Color), t.dc->State.rop2);
        return;
    }
    for (auto& figure : figures) {
        // The pattern starts anew for each figure but runs on through the corners within it.
        TDashState dash(DashPattern(*pen));
        std::size_t n = figure.points.size();
        auto pixel = [&](std::size_t i) {
            return TPoint{Clamp(std::llround(figure.points[i].X)), Clamp(std::llround(figure.points[i].Y))};
        };
        // Each segment omits its end pixel and the next one begins there, so a joint is drawn
        // once; drawn twice with an inverting operation it would vanish. An open figure therefore
        // ends one pixel short of its last point.
        for (std::size_t i = 0; i + 1 < n; ++i) StepLine(t, *pen, pixel(i), pixel(i + 1), dash);
        // Closing needs at least three points: with two it would run back over the same line.
        if (figure.closed && n > 2) StepLine(t, *pen, pixel(n - 1), pixel(0), dash);
    }
}

// Fills a device rectangle with one colour, going through the clip rectangles one by one; the
// slower branches are for other operations and depths.
void FillArea(const TTarget& t, const TRect& area, DWORD color, int rop2) {
    for (auto& clip : t.clipRects) {
        TRect r;
        if (!IntersectRect(&r, &clip, &area)) continue;
        if (rop2 == R2_COPYPEN && t.surface->BitsPerPixel() == 32) {
            // The common case, a plain fill, writes whole rows at once.
            for (LONG y = r.Top; y < r.Bottom; ++y) {
                auto* row = reinterpret_cast<DWORD*>(t.surface->Row(y)) + r.Left;
                std::fill(row, row + r.Width(), color & 0x00FFFFFF);
            }
            continue;
        }
        if (t.surface->BitsPerPixel() == 32) {
            // With a fixed colour, each result bit depends only on the same bit of the
            // destination, so the operation can be reduced to masks once and then applied to whole
            // rows.
            const TRopMasks op([&](DWORD d) { return ApplyRop2(rop2, color, d); });
            // The row routine works with a pattern of eight cells; a single colour uses the same
            // masks in all of them.
            const TRopMasks cells[8] = {op, op, op, op, op, op, op, op};
            for (LONG y = r.Top; y < r.Bottom; ++y)
                ApplyCellMasks(reinterpret_cast<DWORD*>(t.surface->Row(y)) + r.Left, r.Width(), cells, 0);
            continue;
        }
        for (LONG y = r.Top; y < r.Bottom; ++y)
            for (LONG x = r.Left; x < r.Right; ++x)
                t.surface->SetPixel(x, y, ApplyRop2(rop2, color, t.surface->Pixel(x, y)));
    }
}

}  // namespace GdiInternal

// The argument is not used. The new context gets a white brush, a black pen, the system font and
// the one-pixel bitmap, so the caller has to select a bitmap of its own before drawing anything
// useful.
HDC CreateCompatibleDC(HDC) {
    auto dc = std::make_shared<TDeviceContext>();
    const auto& stock = StockObjects();
    dc->State.brush = stock[WHITE_BRUSH];
    dc->State.pen = stock[BLACK_PEN];
    dc->State.bitmap = DefaultBitmap();
    dc->State.font = GetStockFont(SYSTEM_FONT);
    return reinterpret_cast<HDC>(GdiAddObject(dc));
}

BOOL DeleteDC(HDC dc) {
    // Keeps a handle of another kind, such as a pen, from being deleted through this call.
    if (!FindDC(dc)) return FALSE;
    return DeleteObject(reinterpret_cast<HGDIOBJ>(dc));
}

HGDIOBJ GetStockObject(int index) {
    // Fonts are asked for first because their indices have no place in the array of brushes and
    // pens.
    if (HFONT font = GetStockFont(index)) return font;
    const auto& stock = StockObjects();
    return index >= 0 && index < static_cast<int>(stock.size()) ? stock[static_cast<std::size_t>(index)] : nullptr;
}

// Puts the object in the slot for its kind and answers the one it replaces, which callers keep in
// order to put it back. An unknown handle changes nothing and answers null.
HGDIOBJ SelectObject(HDC handle, HGDIOBJ object) {
    auto dc = FindDC(handle);
    auto found = GdiFindObject(object);
    if (!dc || !found) return nullptr;
    HGDIOBJ* slot = nullptr;
    switch (found->ObjectType()) {
    case OBJ_PEN:
    // Plain and extended pens share one slot, so selecting either replaces the other.
    case OBJ_EXTPEN: slot = &dc->State.pen; break;
    case OBJ_BRUSH: slot = &dc->State.brush; break;
    case OBJ_BITMAP: slot = &dc->State.bitmap; break;
    case OBJ_FONT: slot = &dc->State.font; break;
    case OBJ_REGION: {
        // Selecting a region sets the clip to a copy of it and answers its complexity.
        int kind = SelectClipRgn(handle, GdiHandleAs<HRGN>(object));
        return reinterpret_cast<HGDIOBJ>(static_cast<NativeUInt>(kind));
    }
    default: return nullptr;
    }
    HGDIOBJ previous = *slot;
    *slot = object;
    return previous;
}

HGDIOBJ GetCurrentObject(HDC handle, UINT objectType) {
    auto dc = FindDC(handle);
    if (!dc) return nullptr;
    switch (objectType) {
    case OBJ_PEN: return dc->State.pen;
    // The slot may hold either kind of pen, so this question is answered only if the pen is an
    // extended one, whereas OBJ_PEN answers whichever is selected.
    case OBJ_EXTPEN: return GetObjectType(dc->State.pen) == OBJ_EXTPEN ? dc->State.pen : nullptr;
    case OBJ_BRUSH: return dc->State.brush;
    case OBJ_BITMAP:
        // Whoever takes the bitmap may read any of it.
        dc->PrepareRead(Rect(0, 0, INT_MAX, INT_MAX));
        return dc->State.bitmap;
    case OBJ_FONT: return dc->State.font;
    default: return nullptr;
    }
}

// The answer is the depth of the stack after the push, which is also the level RestoreDC takes to
// return to this state; 0 means failure.
int SaveDC(HDC handle) {
    auto dc = FindDC(handle);
    if (!dc) return 0;
    dc->Saved.push_back(dc->State);
    return static_cast<int>(dc->Saved.size());
}

BOOL RestoreDC(HDC handle, int savedDC) {
    auto dc = FindDC(handle);
    if (!dc) return FALSE;
    int count = static_cast<int>(dc->Saved.size());
    // A negative number counts back from the latest save.
    int level = savedDC < 0 ? count + savedDC + 1 : savedDC;
    // After three saves, -1 gives level 3 and -3 gives level 1, while 0, 4 and -4 fall outside and
    // leave the context as it is.
    if (level < 1 || level > count) return FALSE;
    dc->State = dc->Saved[static_cast<std::size_t>(level - 1)];
    // The restored level and all later ones are dropped: restoring level 2 of 3 leaves one saved
    // state.
    dc->Saved.resize(static_cast<std::size_t>(level - 1));
    return TRUE;
}

HPEN CreatePen(int style, int width, COLORREF color) {
    if (style < PS_SOLID || style > PS_INSIDEFRAME) return nullptr;
    // Negative widths become 0, which PenDeviceWidth later turns into one pixel.
    return GdiHandleAs<HPEN>(GdiAddObject(std::make_shared<TGdiPen>(style, std::max(width, 0), color)));
}

HBRUSH CreateSolidBrush(COLORREF color) {
    return GdiHandleAs<HBRUSH>(GdiAddObject(std::make_shared<TGdiBrush>(BS_SOLID, color)));
}

int SetROP2(HDC handle, int rop2) {
    auto dc = FindDC(handle);
    // Only the sixteen defined operations are let in, since ApplyRop2 would fold any other number
    // onto one of them.
    if (!dc || rop2 < R2_BLACK || rop2 > R2_WHITE) return 0;
    int previous = dc->State.rop2;
    dc->State.rop2 = rop2;
    return previous;
}

int GetROP2(HDC handle) {
    auto dc = FindDC(handle);
    return dc ? dc->State.rop2 : 0;
}

// Writes the colour directly, without the raster operation of the context. A point outside the
// clip is left alone and answers CLR_INVALID.
COLORREF SetPixel(HDC dc, int x, int y, COLORREF color) {
    TTarget t = Resolve(dc);
    if (!t) return CLR_INVALID;
    TPoint p = t.Device(TPoint{x, y});
    if (!t.Visible(p.X, p.Y)) return CLR_INVALID;
    t.surface->SetPixel(p.X, p.Y, ToPixel(color));
    // The answer is the colour asked for, which on a monochrome surface can differ from the one
    // stored.
    return color & 0x00FFFFFF;
}

COLORREF GetPixel(HDC dc, int x, int y) {
    TTarget t = Resolve(dc);
    if (!t) return CLR_INVALID;
    TPoint p = t.Device(TPoint{x, y});
    if (!t.Visible(p.X, p.Y)) return CLR_INVALID;
    return ToColorRef(t.surface->Pixel(p.X, p.Y));
}

BOOL MoveToEx(HDC handle, int x, int y, TPoint* previous) {
    auto dc = FindDC(handle);
    if (!dc) return FALSE;
    if (previous) *previous = dc->State.position;
    dc->State.position = {x, y};
    // The position stays in logical units, but paths record device points, so the point is mapped
    // here with the mapping now in force.
    if (dc->State.path.state == TPathData::Open) PathMoveTo(*dc, ToF(dc->State.mapping.ToDevice({x, y})));
    return TRUE;
}

BOOL LineTo(HDC dc, int x, int y) {
    if (PrintingInternal::HookLineTo(dc, x, y)) return TRUE;
    TTarget t = Resolve(dc);
    if (!t) return FALSE;
    // While a path is being recorded the line goes into it and no pixels change.
    if (RecordingPath(t)) PathLineTo(*t.dc, ToF(t.Device(TPoint{x, y})));
    else DrawLine(t, t.Device(t.dc->State.position), t.Device(TPoint{x, y}));
    // Set only after drawing, because the line starts from the old position. It is kept in logical
    // units, so a later change of mapping also moves where the next line starts.
    t.dc->State.position = {x, y};
    return TRUE;
}

// Neither uses nor moves the current position, unlike LineTo.
BOOL Polyline(HDC dc, const TPoint* points, int count) {
    if (PrintingInternal::HookPolyline(dc, points, count)) return TRUE;
    TTarget t = Resolve(dc);
    if (!t || !points || count < 2) return FALSE;
    TFigure figure;
    for (int i = 0; i < count; ++i) figure.points.push_back(ToF(t.Device(points[i])));
    if (RecordingPath(t)) PathAddFigure(*t.dc, std::move(figure.points), false);
    else StrokeFigures(t, {figure});
    return TRUE;
}

int FillRect(HDC dc, const TRect* r, HBRUSH brush) {
    if (PrintingInternal::HookFillRect(dc, r, brush)) return 1;
    TTarget t = Resolve(dc);
    auto b = GdiFind<TGdiBrush>(brush);
    if (!t || !r || !b) return 0;
    // The brush overwrites what is there, whatever raster operation the context has selected.
    PaintArea(t, t.Device(*r), BrushPixels(t, b), R2_COPYPEN);
    return 1;
}

int FrameRect(HDC dc, const TRect* r, HBRUSH brush) {
    TTarget t = Resolve(dc);
    auto b = GdiFind<TGdiBrush>(brush);
    if (!t || !r || !b) return 0;
    // Mapped before the sides are formed, so the frame is one device pixel thick at any scale.
    TRect device = t.Device(*r);
    r = &device;
    if (b->Style == BS_NULL || IsRectEmpty(r)) return 1;
    TBrushPixels paint = BrushPixels(t, b);
    // The top and bottom sides take the corners and the upright ones leave them out. For (0, 0,
    // 10, 5) rows 0 and 4 are painted in full, and rows 1 to 3 only in columns 0 and 9.
    const TRect sides[] = {{r->Left, r->Top, r->Right, r->Top + 1},
                           {r->Left, r->Bottom - 1, r->Right, r->Bottom},
                           {r->Left, r->Top + 1, r->Left + 1, r->Bottom - 1},
                           {r->Right - 1, r->Top + 1, r->Right, r->Bottom - 1}};
    for (auto& side : sides) PaintArea(t, side, paint, R2_COPYPEN);
    return 1;
}

BOOL InvertRect(HDC dc, const TRect* r) {
    TTarget t = Resolve(dc);
    if (!t || !r) return FALSE;
    // R2_NOT ignores the colour, hence the 0. Inverting the same area twice brings back its
    // colours.
    FillArea(t, t.Device(*r), 0, R2_NOT);
    return TRUE;
}

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) {
    if (PrintingInternal::HookRectangle(dc, left, top, right, bottom)) return TRUE;
    TTarget t = Resolve(dc);
    if (!t) return FALSE;
    TRect r = t.Device(Normalised(left, top, right, bottom));
    if (RecordingPath(t)) {
        PathAddFigure(*t.dc, {ToF(r.TopLeft()), {double(r.Right), double(r.Top)}, ToF(r.BottomRight()),
                              {double(r.Left), double(r.Bottom)}}, true);
        return TRUE;
    }
    auto pen = SelectedPen(t);
    TBrushPixels brush = BrushPixels(t, SelectedBrush(t));
    bool outlined = pen && pen->Style != PS_NULL;
    // A wide pen covers more than the border pixels, so the shape is given as a function that
    // returns the four corners of whatever box it is handed.
    if (outlined && WidePen(t, *pen)) {
        PaintBoxShape(t, r, [](const TRectF& box) {
            return std::vector<TPointF>{{box.Left, box.Top}, {box.Right, box.Top}, {box.Right, box.Bottom},
                                        {box.Left, box.Bottom}};
        });
        return TRUE;
    }
    // Without an outline the shape loses its last row and column as well.
    TRect inside = outlined ? Rect(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1)
                            : Rect(r.Left, r.Top, r.Right - 1, r.Bottom - 1);
    // The inside leaves out the border, so a raster operation touches each pixel once. For a box
    // (0, 0, 10, 10) the fill covers columns 1 to 8 and the outline runs through columns 0 and 9.
    PaintArea(t, inside, brush, t.dc->State.rop2);
    if (outlined && !IsRectEmpty(&r)) {
        TFigure outline{{{double(r.Left), double(r.Top)}, {double(r.Right - 1), double(r.Top)},
                         {double(r.Right - 1), double(r.Bottom - 1)}, {double(r.Left), double(r.Bottom - 1)}},
                        true};
        // A box one pixel thin is a single line; stepping back over it would undo raster operations.
        if (r.Width() == 1 || r.Height() == 1) {
            // The open line stops one pixel short, so the fill below adds the last one: a box 1
            // wide and 5 high gets rows 0 to 3 from the line and row 4 from the fill. A box of a
            // single pixel comes from the fill alone.
            outline.closed = false;
            outline.points = {ToF(r.TopLeft()), {double(r.Right - 1), double(r.Bottom - 1)}};
            StrokeFigures(t, {outline});
            FillArea(t, Rect(r.Right - 1, r.Bottom - 1, r.Right, r.Bottom), ToPixel(pen->Color), t.dc->State.rop2);
        } else {
            StrokeFigures(t, {outline});
        }
    }
    return TRUE;
}

namespace {

// Solid and hatched patterns take two colours only, so on 32-bit surfaces the operation reduces
// to two pairs of masks applied a row at a time.
void PatRows(const TTarget& t, const TRect& area, const TBrushPixels& brush, DWORD rop) {
    // There is no source in a pattern blit, so it counts as 0. What remains depends only on the
    // destination, which is what lets it be turned into masks.
    const TRopMasks fore([&](DWORD d) { return ApplyRop3(rop, brush.fore, 0, d); });
    const TRopMasks back([&](DWORD d) { return ApplyRop3(rop, brush.back, 0, d); });
    bool lines[8] = {true, true, true, true, true, true, true, true};
    TRopMasks cells[8];
    for (auto& clip : t.clipRects) {
        TRect r;
        if (!IntersectRect(&r, &clip, &area)) continue;
        for (LONG y = r.Top; y < r.Bottom; ++y) {
            // The eight flags tell for this row which columns show the hatch line and which the
            // background. For a solid brush they all stay true, so the background masks are not
            // used.
            if (brush.Hatched()) brush.HatchRow(y, lines);
            for (int i = 0; i < 8; ++i) cells[i] = lines[i] ? fore : back;
            ApplyCellMasks(reinterpret_cast<DWORD*>(t.surface->Row(y)) + r.Left, r.Width(), cells,
                           brush.Hatched() ? brush.HatchColumn(r.Left) : 0);
        }
    }
}

}  // namespace

BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop) {
    TTarget t = Resolve(dc);
    if (!t) return FALSE;
    TBrushPixels brush = BrushPixels(t, SelectedBrush(t));
    // The far corner is added up in 64 bits, and a negative width or height means the area extends
    // to the left or upwards.
    TRect area = t.Device(Normalised(x, y, static_cast<long long>(x) + width, static_cast<long long>(y) + height));
    if (rop == PATCOPY && brush.Solid()) {
        FillArea(t, area, brush.fore, R2_COPYPEN);
        return TRUE;
    }
    // Other brushes, and surfaces that are not 32-bit, take the general route below, where the
    // pattern is looked up for each pixel.
    if ((brush.Solid() || brush.Hatched()) && t.surface->BitsPerPixel() == 32) {
        PatRows(t, area, brush, rop);
        return TRUE;
    }
    ForEachVisiblePixel(t, area, [&](LONG px, LONG py) {
        t.surface->SetPixel(px, py, ApplyRop3(rop, brush.Pattern(px, py), 0, t.surface->Pixel(px, py)));
    });
    return TRUE;
}

// Combines source, brush and destination in three stages: cut the area to the surface, copy the
// needed source pixels aside, then write them through the clip.
BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop) {
    if (PrintingInternal::HookBlt(dst, x, y, width, height, src, srcX, srcY, width, height)) return TRUE;
    TTarget t = Resolve(dst);
    if (!t) return FALSE;
    TTarget s = src ? Resolve(src) : TTarget{};
    // A null source is allowed, for operations that use only the brush and the destination, but a
    // source that is given must be usable.
    if (src && !s) return FALSE;
    // An empty or negative size counts as done, with nothing drawn; unlike PatBlt, the area is not
    // turned round.
    if (width <= 0 || height <= 0) return TRUE;
    TBrushPixels brush = BrushPixels(t, SelectedBrush(t));
    // Blits copy pixels one to one: only the origins are mapped.
    TPoint origin = t.Device(TPoint{x, y});
    x = origin.X, y = origin.Y;
    if (s) {
        TPoint sourceOrigin = s.Device(TPoint{srcX, srcY});
        srcX = sourceOrigin.X, srcY = sourceOrigin.Y;
    }
    TRect area = Normalised(x, y, static_cast<long long>(x) + width, static_cast<long long>(y) + height);
    TRect visible;
    TRect bounds = Rect(0, 0, t.surface->Width(), t.surface->Height());
    if (!IntersectRect(&visible, &area, &bounds)) return TRUE;
    // Only the part that can land on the surface is read; the offsets keep source and
    // destination aligned.
    srcX = Clamp(static_cast<long long>(srcX) + (visible.Left - x));
    // If y is -20 and srcY is 5, the first visible row is 0, so reading starts at 5 + 20 = 25.
    srcY = Clamp(static_cast<long long>(srcY) + (visible.Top - y));
    // Must come after the two source offsets, which still need the old x and y.
    x = visible.Left, y = visible.Top, width = visible.Width(), height = visible.Height();
    area = visible;
    // Copy the source block first, so a blit within one surface reads unchanged pixels. The part
    // of the block that lies on the source is a rectangle: columns [firstCol, lastCol) of rows
    // [firstRow, lastRow); the rest of the destination is left as it was.
    std::vector<DWORD> source;
    int firstCol = 0, lastCol = width, firstRow = 0, lastRow = height;
    if (s) {
        const LONG sw = s.surface->Width(), sh = s.surface->Height();
        // With srcX = -5, a width of 20 and a source 10 wide, the first column is 5 and the last
        // is clamped to 10 + 5 = 15, so columns 5 to 14 have source pixels. The lower bound of the
        // second clamp keeps the range from running backwards.
        firstCol = static_cast<int>(std::clamp<long long>(-static_cast<long long>(srcX), 0, width));
        lastCol = static_cast<int>(std::clamp<long long>(static_cast<long long>(sw) - srcX, firstCol, width));
        firstRow = static_cast<int>(std::clamp<long long>(-static_cast<long long>(srcY), 0, height));
        lastRow = static_cast<int>(std::clamp<long long>(static_cast<long long>(sh) - srcY, firstRow, height));
        if (firstCol >= lastCol || firstRow >= lastRow) return TRUE;
        // Has to precede the copying, so that the context can bring these pixels up to date; the
        // rectangle is in the source's device coordinates.
        s.dc->PrepareRead(Rect(srcX + firstCol, srcY + firstRow, srcX + lastCol, srcY + lastRow));
        // Sized for the whole block and not just the part on the source, so that a pixel is found
        // at row * width + column without a further offset.
        source.resize(static_cast<std::size_t>(width) * height);
        const bool wholeWords = s.surface->BitsPerPixel() == 32;
        for (int row = firstRow; row < lastRow; ++row) {
            DWORD* into = source.data() + static_cast<std::size_t>(row) * width;
            const LONG sy = srcY + row;
            if (wholeWords) {
                const Byte* from = s.surface->Row(sy) + static_cast<std::size_t>(srcX + firstCol) * 4;
                std::memcpy(into + firstCol, from, static_cast<std::size_t>(lastCol - firstCol) * 4);
                for (int col = firstCol; col < lastCol; ++col) into[col] &= 0x00FFFFFF;
            } else {
                for (int col = firstCol; col < lastCol; ++col) into[col] = s.surface->Pixel(srcX + col, sy) & 0x00FFFFFF;
            }
        }
    }
    // The covered part of the block, moved into destination coordinates so it can be intersected
    // with the clip.
    const TRect onSource = Rect(x + firstCol, y + firstRow, x + lastCol, y + lastRow);
    // A plain copy into a 32-bit surface writes whole rows: its pixels are stored as the words
    // Pixel reads, low byte first.
    static_assert(std::endian::native == std::endian::little);
    if (s && rop == SRCCOPY && t.surface->BitsPerPixel() == 32) {
        for (auto& clip : t.clipRects) {
            TRect part, r;
            // What is written lies in the clip, in the area and on the source at once, so the copy
            // below stays inside both buffers.
            if (!IntersectRect(&part, &clip, &area) || !IntersectRect(&r, &part, &onSource)) continue;
            for (LONG py = r.Top; py < r.Bottom; ++py)
                std::memcpy(t.surface->Row(py) + static_cast<std::size_t>(r.Left) * 4,
                            source.data() + static_cast<std::size_t>(py - y) * width + (r.Left - x),
                            static_cast<std::size_t>(r.Width()) * 4);
        }
        return TRUE;
    }
    // Handles the remaining operations and depths, and also calls without a source, for which the
    // source pixel counts as 0.
    ForEachVisiblePixel(t, area, [&](LONG px, LONG py) {
        DWORD sourcePixel = 0;
        if (s) {
            if (!PtInRect(&onSource, {px, py})) return;  // outside the source: left as it was
            sourcePixel = source[static_cast<std::size_t>(py - y) * width + (px - x)];
        }
        t.surface->SetPixel(px, py, ApplyRop3(rop, brush.Pattern(px, py), sourcePixel, t.surface->Pixel(px, py)));
    });
    return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Clipping

namespace {

// A context without a clip is reported as a simple region, since the whole surface is one
// rectangle.
int ClipComplexity(const TDeviceContext& dc) {
    return dc.State.clipped ? dc.State.clip.Complexity() : SIMPLEREGION;
}

// The clip as a region, the whole surface when none is set.
TRegionRects CurrentClip(const TTarget& t) { return TRegionRects::FromRects(t.clipRects); }

}  // namespace

// A null region removes the clip. Otherwise the rectangles are taken as device pixels, without
// mapping, and a handle that is not a region leaves the old clip in place.
int SelectClipRgn(HDC handle, HRGN rgn) {
    auto dc = FindDC(handle);
    if (!dc) return ERROR;
    if (!rgn) {
        dc->State.clipped = false;
        dc->State.clip = TRegionRects();
        return SIMPLEREGION;
    }
    auto region = GdiFind<TGdiRegion>(rgn);
    if (!region) return ERROR;
    dc->State.clipped = true;
    dc->State.clip = region->Rects;
    return ClipComplexity(*dc);
}

int ExtSelectClipRgn(HDC handle, HRGN rgn, int mode) {
    // Only this mode accepts a null region; the others need one to combine with.
    if (mode == RGN_COPY) return SelectClipRgn(handle, rgn);
    TTarget t = Resolve(handle);
    auto region = GdiFind<TGdiRegion>(rgn);
    if (!t || !region || mode < RGN_AND || mode > RGN_DIFF) return ERROR;
    // When no clip is set, the combination starts from the whole surface, so RGN_DIFF on a fresh
    // context gives the surface less the region. From then on a clip is set.
    t.dc->State.clip = CurrentClip(t).Combined(region->Rects, mode);
    t.dc->State.clipped = true;
    return ClipComplexity(*t.dc);
}

// Answers 1 with the clip copied into the region, 0 when no clip is set, in which case the region
// keeps its contents, and -1 for an invalid handle.
int GetClipRgn(HDC handle, HRGN rgn) {
    auto dc = FindDC(handle);
    auto region = GdiFind<TGdiRegion>(rgn);
    if (!dc || !region) return -1;
    if (!dc->State.clipped) return 0;
    region->Rects = dc->State.clip;
    return 1;
}

int OffsetClipRgn(HDC handle, int dx, int dy) {
    auto dc = FindDC(handle);
    if (!dc) return ERROR;
    // The shift is in device pixels. Without a clip there is nothing to move, and none is created.
    if (dc->State.clipped) dc->State.clip.Offset(dx, dy);
    return ClipComplexity(*dc);
}

// Can only make the clip smaller. The rectangle is logical and is mapped here, in contrast to the
// regions given to SelectClipRgn.
int IntersectClipRect(HDC handle, int left, int top, int right, int bottom) {
    TTarget t = Resolve(handle);
    if (!t) return ERROR;
    t.dc->State.clip = CurrentClip(t).Combined(TRegionRects(t.Device(Normalised(left, top, right, bottom))), RGN_AND);
    t.dc->State.clipped = true;
    return ClipComplexity(*t.dc);
}

// Works like IntersectClipRect but takes the rectangle out of the clip, which can leave several
// rectangles.
int ExcludeClipRect(HDC handle, int left, int top, int right, int bottom) {
    TTarget t = Resolve(handle);
    if (!t) return ERROR;
    t.dc->State.clip = CurrentClip(t).Combined(TRegionRects(t.Device(Normalised(left, top, right, bottom))), RGN_DIFF);
    t.dc->State.clipped = true;
    return ClipComplexity(*t.dc);
}

// The box is given in logical units, so it can be compared directly with the coordinates used for
// drawing.
int GetClipBox(HDC handle, TRect* box) {
    TTarget t = Resolve(handle);
    if (!t || !box) return ERROR;
    TRegionRects clip = CurrentClip(t);
    *box = clip.Empty() ? TRect{} : t.Logical(clip.Box());
    return clip.Complexity();
}

// True as soon as any part of the rectangle meets the clip, which is already cut to the surface.
BOOL RectVisible(HDC handle, const TRect* r) {
    TTarget t = Resolve(handle);
    return t && r && CurrentClip(t).Intersects(t.Device(*r));
}

BOOL PtVisible(HDC handle, int x, int y) {
    TTarget t = Resolve(handle);
    if (!t) return FALSE;
    TPoint p = t.Device(TPoint{x, y});
    return t.Visible(p.X, p.Y);
}

// ---------------------------------------------------------------------------------------------
// Coordinate mapping

namespace {

// Runs f on the live mapping of the context, so its changes take effect at once. A dead handle
// answers FALSE without calling f, and otherwise the bool from f becomes the result.
template <typename F>
BOOL WithMapping(HDC handle, F f) {
    auto dc = FindDC(handle);
    if (!dc) return FALSE;
    return f(dc->State.mapping) ? TRUE : FALSE;
}

// Lets callers pass null for an old value they do not need.
template <typename T>
void Report(T* out, const T& value) {
    if (out) *out = value;
}

}  // namespace

int SetMapMode(HDC handle, int mode) {
    auto dc = FindDC(handle);
    if (!dc || (mode != MM_TEXT && mode != MM_ISOTROPIC && mode != MM_ANISOTROPIC)) return 0;
    int previous = dc->State.mapping.mode;
    dc->State.mapping.mode = mode;
    // Text mode means one unit per pixel, so the extents are reset here; the origins stay as they
    // were.
    if (mode == MM_TEXT) dc->State.mapping.windowExt = dc->State.mapping.viewportExt = {1, 1};
    return previous;
}

int GetMapMode(HDC handle) {
    auto dc = FindDC(handle);
    return dc ? dc->State.mapping.mode : 0;
}

BOOL SetWindowOrgEx(HDC dc, int x, int y, TPoint* previous) {
    // The old origin is reported before it is replaced; the other setters of origins and extents
    // keep the same order.
    return WithMapping(dc, [&](TMapping& m) { Report(previous, m.windowOrg); m.windowOrg = {x, y}; return true; });
}

BOOL SetViewportOrgEx(HDC dc, int x, int y, TPoint* previous) {
    return WithMapping(dc, [&](TMapping& m) { Report(previous, m.viewportOrg); m.viewportOrg = {x, y}; return true; });
}

BOOL OffsetWindowOrgEx(HDC dc, int dx, int dy, TPoint* previous) {
    return WithMapping(dc, [&](TMapping& m) {
        Report(previous, m.windowOrg);
        // Added in 64 bits and then limited, so repeated offsets stop at the end of the range and
        // do not wrap.
        m.windowOrg = {TMapping::ClampCoord(static_cast<long long>(m.windowOrg.X) + dx),
                       TMapping::ClampCoord(static_cast<long long>(m.windowOrg.Y) + dy)};
        return true;
    });
}

BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, TPoint* previous) {
    return WithMapping(dc, [&](TMapping& m) {
        Report(previous, m.viewportOrg);
        m.viewportOrg = {TMapping::ClampCoord(static_cast<long long>(m.viewportOrg.X) + dx),
                         TMapping::ClampCoord(static_cast<long long>(m.viewportOrg.Y) + dy)};
        return true;
    });
}

BOOL GetWindowOrgEx(HDC dc, TPoint* origin) {
    // Here the pointer is the whole purpose of the call, so null is a failure, whereas the setters
    // accept it.
    return WithMapping(dc, [&](TMapping& m) { Report(origin, m.windowOrg); return origin != nullptr; });
}

BOOL GetViewportOrgEx(HDC dc, TPoint* origin) {
    return WithMapping(dc, [&](TMapping& m) { Report(origin, m.viewportOrg); return origin != nullptr; });
}

BOOL SetWindowExtEx(HDC dc, int x, int y, TSize* previous) {
    return WithMapping(dc, [&](TMapping& m) {
        // The old extent is reported even when the new one is then ignored or refused.
        Report(previous, m.windowExt);
        if (!m.Scaled()) return true;  // fixed in the text mode, as the platform does
        // Extents serve as divisors when scales are worked out, as in PenDeviceWidth, so zero must
        // not get in.
        if (x == 0 || y == 0) return false;
        m.windowExt = {x, y};
        return true;
    });
}

BOOL SetViewportExtEx(HDC dc, int x, int y, TSize* previous) {
    return WithMapping(dc, [&](TMapping& m) {
        Report(previous, m.viewportExt);
        if (!m.Scaled()) return true;
        if (x == 0 || y == 0) return false;
        // The scale is taken from the window extents as they are now, so in this mode the window
        // has to be set before the viewport. With a window of 100 by 200 and a request for 300 by
        // 300, the scales are 3 and 1.5; the smaller gives a viewport of 150 by 300.
        if (m.mode == MM_ISOTROPIC) {
            // Equal units on both axes: the smaller scale wins, signs are kept.
            double scale = std::min(std::abs(double(x) / m.windowExt.cx), std::abs(double(y) / m.windowExt.cy));
            // At least 1 remains after rounding, since a tiny scale would otherwise produce a zero
            // extent.
            x = (x < 0 ? -1 : 1) * std::max(1, static_cast<int>(std::lround(scale * std::abs(m.windowExt.cx))));
            y = (y < 0 ? -1 : 1) * std::max(1, static_cast<int>(std::lround(scale * std::abs(m.windowExt.cy))));
        }
        m.viewportExt = {x, y};
        return true;
    });
}

BOOL GetWindowExtEx(HDC dc, TSize* extent) {
    return WithMapping(dc, [&](TMapping& m) { Report(extent, m.windowExt); return extent != nullptr; });
}

BOOL GetViewportExtEx(HDC dc, TSize* extent) {
    return WithMapping(dc, [&](TMapping& m) { Report(extent, m.viewportExt); return extent != nullptr; });
}

BOOL LPtoDP(HDC dc, TPoint* points, int count) {
    return WithMapping(dc, [&](TMapping& m) {
        // A count of zero succeeds and changes nothing. The points are converted in place.
        if (!points || count < 0) return false;
        for (int i = 0; i < count; ++i) points[i] = m.ToDevice(points[i]);
        return true;
    });
}

BOOL DPtoLP(HDC dc, TPoint* points, int count) {
    // The reverse of LPtoDP with the same rules; where several pixels make up one logical unit,
    // going there and back need not give the same point.
    return WithMapping(dc, [&](TMapping& m) {
        if (!points || count < 0) return false;
        for (int i = 0; i < count; ++i) points[i] = m.ToLogical(points[i]);
        return true;
    });
}
