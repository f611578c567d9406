// Bitmaps over DIB sections: size and pixel format, scan lines, the bitmap's canvas, drawing
// and the bitmap file format.

#include "platform/ui/Graphics.h"
#include "platform/win/Clipboard.h"
#include "platform/win/GdiBlt.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// Keeps an image in a DIB section and converts it to and from the bitmap file format, whether the
// bytes come from a stream, the clipboard, a resource or a counted value. The loaders end in
// ReadDIB, which decodes into a fresh section. A new image, size or depth goes through Replace,
// which detaches the canvas context, deletes the old handle and reports the change. The canvas is
// made on first use and its context selects the current handle, so that context must be freed
// before the handle is deleted or given away.
constexpr DWORD BI_RLE8 = 1;
constexpr DWORD BI_RLE4 = 2;
constexpr DWORD BI_BITFIELDS = 3;
constexpr Word BitmapSignature = 0x4D42;  // "BM"
constexpr Integer FileHeaderSize = 14;
constexpr Integer InfoHeaderSize = 40;

[[noreturn]] void InvalidBitmap() { throw EInvalidGraphic(u"Bitmap image is not valid"); }

// The widest bitmap whose 32-bit rows still have a byte count that fits the format's signed
// 32-bit fields; a wider one could be read but never written back.
constexpr Int64 MaxBitmapWidth = (INT_MAX - 31) / 32;

// Bytes in one row of pixels, padded to four bytes as the format stores it.
Int64 RowStride(Int64 width, Int64 bits) { return ((width * bits + 31) / 32) * 4; }

// pfDevice shares the 32-bit layout with pf32bit, so switching between those two needs no new
// pixels.
WORD StorageBits(TPixelFormat format) { return format == pf32bit || format == pfDevice ? 32 : 24; }

// Formats without a surface of their own are kept as 24-bit pixels.
TPixelFormat Mapped(TPixelFormat format) {
    return format == pf32bit || format == pfDevice ? format : pf24bit;
}

// Both sizes must be above zero; callers deal with empty bitmaps before coming here. The caller
// owns the returned handle until Replace takes it over.
HBITMAP NewDIB(Integer width, Integer height, WORD bitsPerPixel) {
    BITMAPINFO info;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;  // bottom-up, as the host lays out its bitmaps
    info.bmiHeader.biBitCount = bitsPerPixel;
    HBITMAP handle = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, nullptr, nullptr, 0);
    if (!handle) throw EOutOfResources(u"Out of system resources");
    return handle;
}

// Finds the pixel object behind a handle. The result can be null, which callers use as the test
// for a bitmap without pixels.
std::shared_ptr<TGdiBitmap> Surface(HBITMAP handle) { return GdiFind<TGdiBitmap>(handle); }

// Copies the pixels both bitmaps have (top-left aligned), converting between 24 and 32 bits;
// alpha is kept between 32-bit bitmaps and zero otherwise.
void CopyPixels(TGdiBitmap& dst, TGdiBitmap& src) {
    // Sizes may differ, as when SetSize grows or shrinks a bitmap; pixels of dst outside the
    // shared area stay as they were.
    LONG w = std::min(dst.Width(), src.Width()), h = std::min(dst.Height(), src.Height());
    int db = dst.BitsPerPixel() / 8, sb = src.BitsPerPixel() / 8;
    for (LONG y = 0; y < h; ++y) {
        Byte* d = dst.Row(y);
        const Byte* s = src.Row(y);
        if (db == sb) {
            std::memcpy(d, s, static_cast<std::size_t>(w) * db);
            continue;
        }
        // Three bytes are the blue, green and red that both depths store first; the fourth byte of
        // a 32-bit target is left untouched.
        for (LONG x = 0; x < w; ++x, d += db, s += sb) std::memcpy(d, s, 3);
    }
}

void FillPixels(TGdiBitmap& bitmap, COLORREF color) {
    if (bitmap.Height() == 0) return;
    // COLORREF keeps red in the low byte while a pixel keeps blue there, so the ends are swapped:
    // pure red 0x000000FF becomes 0x00FF0000.
    DWORD pixel = (DWORD(GetRValue(color)) << 16) | (DWORD(GetGValue(color)) << 8) | GetBValue(color);
    for (LONG x = 0; x < bitmap.Width(); ++x) bitmap.SetPixel(x, 0, pixel);
    // The first row is the pattern for the others; copying whole strides is cheaper than setting
    // each pixel.
    for (LONG y = 1; y < bitmap.Height(); ++y) std::memcpy(bitmap.Row(y), bitmap.Row(0), bitmap.Stride());
}

// ---- Little-endian reading and writing of the file's records.
struct TReaderBytes {
    const std::vector<Byte>& b;
    std::size_t Size() const { return b.size(); }
    Word U16(std::size_t at) const { return Word(b[at] | (b[at + 1] << 8)); }
    Cardinal U32(std::size_t at) const {
        // Each byte is widened before its shift; a plain int would overflow when the top byte is
        // 0x80 or more.
        return Cardinal(b[at]) | (Cardinal(b[at + 1]) << 8) | (Cardinal(b[at + 2]) << 16) | (Cardinal(b[at + 3]) << 24);
    }
    Integer I32(std::size_t at) const { return static_cast<Integer>(U32(at)); }
};

void Put16(std::vector<Byte>& out, Word v) {
    out.push_back(Byte(v));
    out.push_back(Byte(v >> 8));
}
void Put32(std::vector<Byte>& out, Cardinal v) {
    for (int i = 0; i < 4; ++i) out.push_back(Byte(v >> (8 * i)));
}

// Reads exactly count bytes or reports a corrupt file.
std::vector<Byte> ReadExactly(TStream* stream, Int64 count, Int64& available) {
    // The available argument is a budget shared by successive reads, so a size taken from the
    // header is checked before memory is allocated for it. INT_MAX is the limit because the stream
    // takes its count as an Integer.
    if (count < 0 || count > available || count > INT_MAX) InvalidBitmap();
    std::vector<Byte> bytes(static_cast<std::size_t>(count));
    if (count && stream->Read(bytes.data(), static_cast<Integer>(count)) != count) InvalidBitmap();
    available -= count;
    return bytes;
}

// One colour channel under a bit-field mask, scaled to eight bits.
struct TChannel {
    Cardinal mask = 0;
    int shift = 0, bits = 0;
    // Finds the lowest set bit and the length of the run above it: 0x03E0 gives shift 5 and bits
    // 5. The bound 32 - shift stops the second loop from shifting by 32 when a mask reaches the
    // top bit, as 0xFF000000 does.
    explicit TChannel(Cardinal m = 0) : mask(m) {
        if (!m) return;
        while (!((m >> shift) & 1)) ++shift;
        while (bits < 32 - shift && ((m >> (shift + bits)) & 1)) ++bits;
    }
    Byte Of(Cardinal value) const {
        if (!bits) return 0;
        Cardinal v = (value & mask) >> shift;
        // Wide channels keep their top eight bits, so a 10-bit 1023 becomes 255. Narrow ones are
        // scaled with rounding so that their maximum also reaches 255: a 5-bit 16 gives (16 * 255
        // + 15) / 31 = 132.
        if (bits >= 8) return Byte(v >> (bits - 8));
        Cardinal max = (1u << bits) - 1;
        return Byte((v * 255 + max / 2) / max);
    }
};

}  // namespace

// ---- The bitmap's canvas: its own memory context with the bitmap selected.
class TBitmapCanvas : public TCanvas {
public:
    explicit TBitmapCanvas(TBitmap* bitmap) : bitmap_(bitmap) {}
    ~TBitmapCanvas() override { FreeContext(); }

    // The context is detached with SetHandle first, because that step still uses it to put the
    // stock objects back and to save the pen position for the next context. DeleteDC may follow
    // only then.
    void FreeContext() {
        if (!HandleAllocated()) return;
        Lock();
        HDC dc = Handle();
        SetHandle(nullptr);
        DeleteDC(dc);
        Unlock();
    }

protected:
    // Called by RequiredState when a context is first needed. An empty bitmap has no handle to
    // select, so its context keeps the default bitmap that GDI gives a new memory context.
    void CreateHandle() override {
        HDC dc = CreateCompatibleDC(nullptr);
        if (!dc) throw EOutOfResources(u"Out of system resources");
        if (bitmap_->handle_) SelectObject(dc, bitmap_->handle_);
        SetHandle(dc);
    }

private:
    TBitmap* bitmap_;
};

TBitmap::TBitmap() = default;

TBitmap::TBitmap(Integer AWidth, Integer AHeight) { SetSize(AWidth, AHeight); }

TBitmap::~TBitmap() {
    // The canvas goes first, since GDI does not delete a bitmap that is still selected into a
    // context.
    canvas_.reset();
    if (handle_) DeleteObject(handle_);
}

void TBitmap::FreeContext() {
    if (canvas_) static_cast<TBitmapCanvas*>(canvas_.get())->FreeContext();
}

// Gives up the context but keeps the pixels; the next use of the canvas handle builds a new one. A
// locked canvas is skipped because its holder may be using the context.
void TBitmap::Dormant() {
    if (canvas_ && canvas_->LockCount() == 0) FreeContext();
}

// Takes ownership of the handle. The canvas object survives with its font, pen and brush; just its
// context is dropped, so the next one selects the new bitmap.
void TBitmap::Replace(HBITMAP handle, Integer width, Integer height, TPixelFormat format) {
    FreeContext();
    // The comparison protects a handle that is passed back in from being deleted and then stored
    // again.
    if (handle_ && handle_ != handle) DeleteObject(handle_);
    handle_ = handle;
    width_ = width;
    height_ = height;
    pixelFormat_ = format;
    Changed(this);
}

void TBitmap::Changed(TObject* Sender) { inherited::Changed(Sender); }

TCanvas* TBitmap::Canvas() {
    if (!canvas_) {
        canvas_ = std::make_unique<TBitmapCanvas>(this);
        // Drawing on the canvas ends in its Changed, which this passes on as a change of the
        // bitmap.
        canvas_->SetOnChange([this](TObject*) { Changed(this); });
    }
    return canvas_.get();
}

void TBitmap::SetSize(Integer AWidth, Integer AHeight) {
    if (AWidth < 0 || AHeight < 0) throw EInvalidGraphic(u"Invalid image size");
    if (AWidth == width_ && AHeight == height_) return;
    // Both numbers are kept even when one is zero: a bitmap of 0 by 10 remembers height 10 but has
    // no surface.
    if (AWidth == 0 || AHeight == 0) {
        Replace(nullptr, AWidth, AHeight, pixelFormat_);
        return;
    }
    HBITMAP handle = NewDIB(AWidth, AHeight, StorageBits(pixelFormat_));
    auto surface = Surface(handle);
    // What the old image does not cover takes the brush colour, as a fill would give it.
    FillPixels(*surface, static_cast<COLORREF>(ColorToRGB(canvas_ ? canvas_->Brush()->Color() : clWhite)));
    // Copied after the fill, so the overlapping part of the old image replaces the fill colour. An
    // empty bitmap has no old surface and stays filled.
    if (auto old = Surface(handle_)) CopyPixels(*surface, *old);
    Replace(handle, AWidth, AHeight, pixelFormat_);
}

void TBitmap::SetPixelFormat(TPixelFormat Value) {
    TPixelFormat format = Mapped(Value);
    if (format == pixelFormat_) return;
    // With no pixels, or the same storage depth, just the format tag changes and scan line
    // pointers stay valid.
    if (!handle_ || StorageBits(format) == StorageBits(pixelFormat_)) {
        pixelFormat_ = format;
        Changed(this);
        return;
    }
    HBITMAP handle = NewDIB(width_, height_, StorageBits(format));
    // Going from 32 to 24 bits drops alpha; going the other way leaves it zero, since a new
    // section starts cleared.
    CopyPixels(*Surface(handle), *Surface(handle_));
    Replace(handle, width_, height_, format);
}

// Row 0 is the top line. The pointer leads straight into the pixels, so writing through it reports
// no change, and it must not be used after the handle is replaced.
void* TBitmap::ScanLine(Integer Row) {
    auto surface = Surface(handle_);
    if (!surface || Row < 0 || Row >= surface->Height()) throw ERangeError(u"Scan line index out of range");
    return surface->Row(Row);
}

// The bitmap takes ownership of the handle and deletes it later. Size and format are read from the
// surface, so a handle without one is refused before the old image is touched.
void TBitmap::SetHandle(HBITMAP Value) {
    if (Value == handle_) return;
    if (!Value) {
        Replace(nullptr, 0, 0, pixelFormat_);
        return;
    }
    auto surface = Surface(Value);
    if (!surface) throw EInvalidGraphic(u"Invalid bitmap handle");
    Replace(Value, surface->Width(), surface->Height(), surface->BitsPerPixel() == 32 ? pf32bit : pf24bit);
}

// The caller owns the returned handle and must delete it. The context is freed first, so the
// handle is not still selected into the canvas when it changes hands.
HBITMAP TBitmap::ReleaseHandle() {
    FreeContext();
    HBITMAP handle = handle_;
    handle_ = nullptr;
    // The bitmap keeps its size and format with fresh pixels, as one whose handle is made anew.
    if (handle) handle_ = NewDIB(width_, height_, StorageBits(pixelFormat_));
    Changed(this);
    return handle;
}

TColor TBitmap::TransparentColor() {
    if (transparentMode_ == tmFixed) return transparentColor_;
    auto surface = Surface(handle_);
    if (!surface) return clDefault;
    // In automatic mode the key is the bottom-left pixel, read afresh on each call, so drawing
    // over that corner changes the transparent colour.
    DWORD pixel = surface->Pixel(0, surface->Height() - 1);
    return static_cast<TColor>(RGB(Byte(pixel >> 16), Byte(pixel >> 8), Byte(pixel)));
}

// clDefault stands for automatic mode, so colour and mode are set together. The early return needs
// both to match already; comparing the colour alone could leave the mode wrong.
void TBitmap::SetTransparentColor(TColor Value) {
    if (Value == transparentColor_ && (Value == clDefault) == (transparentMode_ == tmAuto)) return;
    transparentColor_ = Value;
    transparentMode_ = Value == clDefault ? tmAuto : tmFixed;
    Changed(this);
}

void TBitmap::SetTransparentMode(TTransparentMode Value) {
    if (Value == transparentMode_) return;
    // Switching to fixed mode pins the colour that automatic mode yields at this moment, so later
    // changes to the corner pixel no longer matter.
    SetTransparentColor(Value == tmAuto ? clDefault : TransparentColor());
}

void TBitmap::Assign(TPersistent* Source) {
    if (!Source) {
        Replace(nullptr, 0, 0, pixelFormat_);
        return;
    }
    if (auto* src = dynamic_cast<TBitmap*>(Source)) {
        if (src == this) return;
        HBITMAP handle = nullptr;
        if (auto surface = Surface(src->handle_)) {
            // The copy has its own pixels, at the depth of the source surface, so rows are copied
            // whole and 32-bit alpha survives. It is made before this bitmap's state changes.
            handle = NewDIB(src->width_, src->height_, surface->BitsPerPixel());
            CopyPixels(*Surface(handle), *surface);
        }
        SetTransparent(src->Transparent());
        // The two fields are set directly, without the notices their setters would send; the
        // Replace below reports the finished state.
        transparentColor_ = src->transparentColor_;
        transparentMode_ = src->transparentMode_;
        Replace(handle, src->width_, src->height_, src->pixelFormat_);
        return;
    }
    if (auto* graphic = dynamic_cast<TGraphic*>(Source)) {
        // Another kind of graphic is drawn onto a white bitmap of its size.
        SetSize(0, 0);
        SetSize(graphic->Width(), graphic->Height());
        if (!Empty()) {
            // The canvas is fetched after the size is set, and Handle inside FillRect then makes a
            // context with the new bitmap selected.
            TCanvas* canvas = Canvas();
            canvas->Brush()->SetColor(clWhite);
            canvas->FillRect(Rect(0, 0, width_, height_));
            canvas->Draw(0, 0, graphic);
        }
        return;
    }
    inherited::Assign(Source);
}

void TBitmap::Draw(TCanvas* ACanvas, const TRect& Rect) {
    HDC source = Canvas()->Handle();
    HDC target = ACanvas->Handle();
    if (Transparent()) {
        // TransparentBlt skips source pixels equal to the key. The copy mode of the target applies
        // just to the opaque branch below.
        COLORREF key = static_cast<COLORREF>(ColorToRGB(TransparentColor())) & 0x00FFFFFF;
        TransparentBlt(target, Rect.Left, Rect.Top, Rect.Width(), Rect.Height(), source, 0, 0, width_, height_, key);
    } else {
        StretchBlt(target, Rect.Left, Rect.Top, Rect.Width(), Rect.Height(), source, 0, 0, width_, height_,
                   static_cast<DWORD>(ACanvas->CopyMode()));
    }
}

// The bitmap must not be empty at partial opacity, as its surface is read without a test; the
// canvas methods filter out empty graphics before calling. Full opacity is an ordinary Draw.
void TBitmap::DrawTransparent(TCanvas* ACanvas, const TRect& Rect, Byte Opacity) {
    if (Opacity == 255) {
        Draw(ACanvas, Rect);
        return;
    }
    if (Opacity == 0) return;
    // A premultiplied copy whose alpha is 0 at the transparent colour and 255 elsewhere, so one
    // blend both leaves the key out and applies the opacity.
    TBitmap blend;
    // The format is set while the bitmap is still empty, so SetSize makes 32-bit storage at once
    // and nothing has to be converted.
    blend.SetPixelFormat(pf32bit);
    blend.SetSize(width_, height_);
    auto src = Surface(handle_);
    auto dst = Surface(blend.handle_);
    bool keyed = Transparent();
    DWORD key = 0;
    if (keyed) {
        COLORREF c = static_cast<COLORREF>(ColorToRGB(TransparentColor()));
        key = (DWORD(GetRValue(c)) << 16) | (DWORD(GetGValue(c)) << 8) | GetBValue(c);
    }
    for (LONG y = 0; y < height_; ++y)
        for (LONG x = 0; x < width_; ++x) {
            DWORD pixel = src->Pixel(x, y) & 0x00FFFFFF;
            // Premultiplied colours at alpha 255 are unchanged, and at alpha 0 they must be 0, so
            // no scaling is needed. Alpha stored in the source is masked off above and plays no
            // part.
            dst->SetPixel(x, y, keyed && pixel == key ? 0 : pixel | 0xFF000000);
        }
    BLENDFUNCTION blendFunction;
    blendFunction.SourceConstantAlpha = Opacity;
    blendFunction.AlphaFormat = AC_SRC_ALPHA;
    AlphaBlend(ACanvas->Handle(), Rect.Left, Rect.Top, Rect.Width(), Rect.Height(), blend.Canvas()->Handle(), 0, 0,
               width_, height_, blendFunction);
}

// ---- The bitmap file format

void TBitmap::LoadFromStream(TStream* Stream) {
    // The budget is what remains from the current position, so a bitmap may start partway through
    // a stream.
    ReadDIB(Stream, Stream->Size() - Stream->Position(), true);
}

void TBitmap::LoadFromClipboardFormat(Word AFormat, HGLOBAL AData, HPALETTE) {
    // The clipboard format is a bitmap without the 14-byte file header, hence the false passed to
    // ReadDIB. The memory block is copied and stays the caller's.
    if (AFormat != CF_DIB || !AData) throw EInvalidGraphic(u"Unsupported clipboard format");
    TMemoryStream stream;
    const std::size_t size = GlobalSize(AData);
    if (const void* bytes = GlobalLock(AData)) {
        // GlobalSize may be larger than was asked for; ReadDIB stops after the pixels, so extra
        // bytes at the end do no harm.
        stream.WriteBuffer(bytes, static_cast<Integer>(size));
        GlobalUnlock(AData);
    }
    stream.SetPosition(0);
    ReadDIB(&stream, stream.Size(), false);
}

void TBitmap::SaveToClipboardFormat(Word& AFormat, HGLOBAL& AData, HPALETTE& APalette) {
    TMemoryStream stream;
    SaveToStream(&stream);
    // SaveToStream writes a complete file, and leaving out its first 14 bytes gives the layout the
    // clipboard expects.
    const auto size = static_cast<std::size_t>(stream.Size() - FileHeaderSize);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!block) throw EOutOfMemory(u"Out of memory");
    void* bytes = GlobalLock(block);
    std::memcpy(bytes, static_cast<const Byte*>(stream.Memory()) + FileHeaderSize, size);
    GlobalUnlock(block);
    AFormat = static_cast<Word>(CF_DIB);
    AData = block;
    APalette = nullptr;
}

void TBitmap::LoadFromResourceName(NativeUInt Instance, const String& ResName) {
    // Bitmap resources are stored without the file header, so the pixel position has to be worked
    // out from the info header.
    TResourceStream stream(Instance, ResName, RT_BITMAP);
    ReadDIB(&stream, stream.Size(), false);
}

void TBitmap::LoadFromResourceID(NativeUInt Instance, Integer ResID) {
    TResourceStream stream(Instance, ResID, RT_BITMAP);
    ReadDIB(&stream, stream.Size(), false);
}

// Reads headers, masks, palette and pixels in file order and calls Replace at the very end, so
// input rejected on the way leaves the current image as it was. Here consumed counts bytes from
// the start of the file, for comparison with offBits.
void TBitmap::ReadDIB(TStream* Stream, Int64 available, bool fileHeader) {
    Int64 offBits = -1;
    Int64 consumed = 0;
    if (fileHeader) {
        auto fh = ReadExactly(Stream, FileHeaderSize, available);
        TReaderBytes r{fh};
        if (r.U16(0) != BitmapSignature) InvalidBitmap();
        offBits = r.U32(10);
        consumed = FileHeaderSize;
    }
    auto sizeBytes = ReadExactly(Stream, 4, available);
    Cardinal headerSize = TReaderBytes{sizeBytes}.U32(0);
    bool core = headerSize == 12;
    // A 12-byte core header has 16-bit sizes and 3-byte palette entries; the others begin with the
    // 40-byte layout. The upper limit keeps a bad size field from asking for a huge header.
    if (!core && (headerSize < InfoHeaderSize || headerSize > 1024)) InvalidBitmap();
    std::vector<Byte> header = sizeBytes;
    auto rest = ReadExactly(Stream, headerSize - 4, available);
    header.insert(header.end(), rest.begin(), rest.end());
    consumed += headerSize;
    TReaderBytes h{header};

    Int64 width, height;
    Word planes, bits;
    Cardinal compression = 0, colorsUsed = 0;
    if (core) {
        width = h.U16(4);
        height = h.U16(6);
        planes = h.U16(8);
        bits = h.U16(10);
    } else {
        width = h.I32(4);
        height = h.I32(8);
        planes = h.U16(12);
        bits = h.U16(14);
        compression = h.U32(16);
        colorsUsed = h.U32(32);
    }
    // INT_MIN is refused because its positive counterpart does not fit the Integer that the height
    // is stored in.
    if (planes != 1 || width < 0 || width > MaxBitmapWidth || height == INT_MIN) InvalidBitmap();
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) InvalidBitmap();
    if (compression == BI_RLE8 || compression == BI_RLE4) InvalidBitmap();  // not produced by this system
    if (compression != BI_RGB && !(compression == BI_BITFIELDS && (bits == 16 || bits == 32))) InvalidBitmap();
    // A negative height marks rows stored from the top down; from here on height is positive.
    bool topDown = height < 0;
    if (topDown) height = -height;

    // Channel masks: stated for bit fields (in the header from its version 2 on, after it
    // otherwise), fixed for plain 16 and 32-bit pixels.
    Cardinal masks[4] = {0, 0, 0, 0};
    if (compression == BI_BITFIELDS) {
        if (headerSize >= 52) {
            for (int i = 0; i < 3; ++i) masks[i] = h.U32(40 + 4 * i);
            if (headerSize >= 56) masks[3] = h.U32(52);
        } else {
            auto m = ReadExactly(Stream, 12, available);
            for (int i = 0; i < 3; ++i) masks[i] = TReaderBytes{m}.U32(4 * i);
            consumed += 12;
        }
    } else if (bits == 16) {
        masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
    }

    std::vector<DWORD> palette;
    if (bits > 8 && colorsUsed && !fileHeader) {
        // A colour table of a deep bitmap only advises; without a file header nothing else says
        // where the pixels start, so it is stepped over.
        Int64 table = Int64(colorsUsed) * (core ? 3 : 4);
        ReadExactly(Stream, table, available);
        consumed += table;
    }
    if (bits <= 8) {
        // A count of zero means the full table for the depth, such as 16 entries at 4 bits.
        Cardinal count = colorsUsed ? colorsUsed : 1u << bits;
        if (count > 256) InvalidBitmap();
        int entry = core ? 3 : 4;
        auto p = ReadExactly(Stream, Int64(count) * entry, available);
        consumed += Int64(count) * entry;
        for (Cardinal i = 0; i < count; ++i) {
            const Byte* e = p.data() + i * entry;
            palette.push_back((DWORD(e[2]) << 16) | (DWORD(e[1]) << 8) | e[0]);
        }
    }
    if (fileHeader) {
        if (offBits < consumed) InvalidBitmap();
        // Skips whatever lies between the parts read so far and the pixels, including a colour
        // table in a deep bitmap.
        ReadExactly(Stream, offBits - consumed, available);
    }

    Int64 stride = RowStride(width, bits);
    // Compared by division: the product of two header values may not fit even 64 bits.
    if (height != 0 && stride > available / height) InvalidBitmap();
    auto data = ReadExactly(Stream, stride * height, available);
    TPixelFormat format = bits == 32 ? pf32bit : pf24bit;
    if (width == 0 || height == 0) {
        Replace(nullptr, static_cast<Integer>(width), static_cast<Integer>(height), format);
        return;
    }

    HBITMAP handle = NewDIB(static_cast<Integer>(width), static_cast<Integer>(height), StorageBits(format));
    auto surface = Surface(handle);
    TChannel red(masks[0]), green(masks[1]), blue(masks[2]), alpha(masks[3]);
    for (Int64 y = 0; y < height; ++y) {
        // Surface row 0 is the top one. In a bottom-up file of three rows, it comes from stored
        // row 2.
        const Byte* src = data.data() + (topDown ? y : height - 1 - y) * stride;
        LONG row = static_cast<LONG>(y);
        // These layouts match the surface byte for byte, so rows are copied whole; for 32 bits
        // that includes the fourth byte.
        if (bits == 24 || (bits == 32 && compression == BI_RGB)) {
            std::memcpy(surface->Row(row), src, static_cast<std::size_t>(width) * (bits / 8));
            continue;
        }
        for (LONG x = 0; x < width; ++x) {
            DWORD pixel;
            if (bits <= 8) {
                // Pixels are packed from the high bits down. At 4 bits, x = 3 starts at bit 12:
                // byte 1, shift 8 - 4 - 4 = 0, the low half.
                unsigned index = (src[(x * bits) / 8] >> (8 - bits - (x * bits) % 8)) & ((1u << bits) - 1);
                // An index past the palette reads as black, never past the table.
                pixel = index < palette.size() ? palette[index] : 0;
            } else {
                const Byte* p = src + x * (bits / 8);
                Cardinal v = Cardinal(p[0]) | (Cardinal(p[1]) << 8);
                if (bits == 32) v |= (Cardinal(p[2]) << 16) | (Cardinal(p[3]) << 24);
                pixel = (DWORD(red.Of(v)) << 16) | (DWORD(green.Of(v)) << 8) | blue.Of(v);
                // Without an alpha mask the channel has no bits and yields 0.
                if (bits == 32) pixel |= DWORD(alpha.Of(v)) << 24;
            }
            surface->SetPixel(x, row, pixel);
        }
    }
    Replace(handle, static_cast<Integer>(width), static_cast<Integer>(height), format);
}

void TBitmap::SaveToStream(TStream* Stream) {
    auto surface = Surface(handle_);
    // pfDevice is stored with 32 bits but saved with 24, which is why the row loop below may have
    // to convert.
    WORD bits = pixelFormat_ == pf32bit ? 32 : 24;
    Int64 stride = RowStride(width_, bits);
    // An empty bitmap is written as headers alone, with its width and height kept.
    Int64 pixelBytes = surface ? stride * height_ : 0;
    if (pixelBytes > UINT32_MAX - FileHeaderSize - InfoHeaderSize)
        throw EInvalidGraphic(u"Bitmap image is too large to save");
    Cardinal imageSize = static_cast<Cardinal>(pixelBytes);
    std::vector<Byte> out;
    out.reserve(FileHeaderSize + InfoHeaderSize + imageSize);
    Put16(out, BitmapSignature);
    // The total file size; a 2 by 2 bitmap of 24 bits has rows of 8 bytes, so 54 + 16 = 70.
    Put32(out, FileHeaderSize + InfoHeaderSize + imageSize);
    Put32(out, 0);
    Put32(out, FileHeaderSize + InfoHeaderSize);
    Put32(out, InfoHeaderSize);
    Put32(out, Cardinal(width_));
    Put32(out, Cardinal(height_));
    Put16(out, 1);
    Put16(out, bits);
    Put32(out, BI_RGB);
    Put32(out, imageSize);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 0);
    if (surface) {
        // One buffer serves for each row. It starts zeroed and pixels do not reach the padding, so
        // the padding bytes stay zero.
        std::vector<Byte> row(static_cast<std::size_t>(stride), 0);
        int sb = surface->BitsPerPixel() / 8, db = bits / 8;
        // The positive height written above declares bottom-up rows, so the last row goes out
        // first.
        for (LONG y = height_ - 1; y >= 0; --y) {
            const Byte* s = surface->Row(y);
            if (sb == db) {
                std::memcpy(row.data(), s, static_cast<std::size_t>(width_) * db);
            } else {
                for (LONG x = 0; x < width_; ++x) {
                    std::memcpy(row.data() + x * db, s + x * sb, 3);
                    if (db == 4) row[x * db + 3] = 0;
                }
            }
            out.insert(out.end(), row.begin(), row.end());
        }
    }
    Stream->WriteBuffer(out.data(), static_cast<Integer>(out.size()));
}

// Reads what WriteData wrote: a byte count, then a complete bitmap file. The count is also the
// budget for ReadDIB, so a damaged bitmap cannot read into the values after it.
void TBitmap::ReadData(TStream* Stream) {
    Integer size = 0;
    Stream->ReadBuffer(&size, sizeof size);
    Int64 left = Stream->Size() - Stream->Position();
    if (size < 0 || size > left) InvalidBitmap();
    Int64 start = Stream->Position();
    ReadDIB(Stream, size, true);
    // The value ends where its count says, whatever the bitmap used of it.
    Stream->SetPosition(start + size);
}

void TBitmap::WriteData(TStream* Stream) {
    // The image is built in memory first because its size has to be written ahead of it.
    TMemoryStream image;
    SaveToStream(&image);
    Integer size = static_cast<Integer>(image.Size());
    Stream->WriteBuffer(&size, sizeof size);
    Stream->WriteBuffer(image.Memory(), size);
}
