// Icons: the icon file format (a directory of entries, each a BMP-style image with its AND mask
// or a PNG image), the choice of entry by size, and drawing by alpha or by mask.

#include "platform/ui/Graphics.h"
#include "platform/win/GdiBlt.h"
#include "platform/win/Png.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <tuple>

namespace {

constexpr Integer DirectorySize = 6;
constexpr Integer EntrySize = 16;
constexpr Integer IconInfoHeaderSize = 40;
constexpr Word IconType = 1;
// The largest side an entry may have. PNG entries are checked before decoding: a few bytes of
// compressed data could otherwise claim an image of a gigabyte.
constexpr Int64 MaxSide = 1024;

[[noreturn]] void InvalidIcon() { throw EInvalidGraphic(u"Icon image is not valid"); }

// Little-endian fields of a byte block; the caller has checked the block holds them.
Word U16(const Byte* p) { return Word(p[0] | (p[1] << 8)); }
Cardinal U32(const Byte* p) {
    return Cardinal(p[0]) | (Cardinal(p[1]) << 8) | (Cardinal(p[2]) << 16) | (Cardinal(p[3]) << 24);
}
Integer I32(const Byte* p) { return static_cast<Integer>(U32(p)); }

void PutWord(std::vector<Byte>& out, Word v) {
    out.push_back(Byte(v));
    out.push_back(Byte(v >> 8));
}
void PutDWord(std::vector<Byte>& out, Cardinal v) {
    for (int i = 0; i < 4; ++i) out.push_back(Byte(v >> (8 * i)));
}

struct TIconDirEntry {
    Integer width, height;  // as the directory gives them, 0 read as 256
    Word bitCount;
    Cardinal size, offset;
};

// The directory of a whole icon file, every entry checked to lie inside the file after the
// directory.
std::vector<TIconDirEntry> ReadDirectory(const std::vector<Byte>& file) {
    if (file.size() < std::size_t(DirectorySize)) InvalidIcon();
    if (U16(&file[0]) != 0 || U16(&file[2]) != IconType) InvalidIcon();
    std::size_t count = U16(&file[4]);
    std::size_t directoryEnd = DirectorySize + count * EntrySize;
    if (directoryEnd > file.size()) InvalidIcon();
    std::vector<TIconDirEntry> entries;
    for (std::size_t i = 0; i < count; ++i) {
        const Byte* e = &file[DirectorySize + i * EntrySize];
        TIconDirEntry entry;
        entry.width = e[0] ? e[0] : 256;
        entry.height = e[1] ? e[1] : 256;
        // Old files leave the depth out and give the number of colours instead.
        entry.bitCount = U16(e + 6);
        if (!entry.bitCount && e[2]) {
            while ((1u << entry.bitCount) < e[2]) ++entry.bitCount;
        }
        entry.size = U32(e + 8);
        entry.offset = U32(e + 12);
        if (entry.size == 0 || entry.offset < directoryEnd || Int64(entry.offset) + entry.size > Int64(file.size()))
            InvalidIcon();
        entries.push_back(entry);
    }
    return entries;
}

// The entry for a requested size: the largest for (0, 0), else the nearest in width plus
// height, then the larger, then the deeper.
std::size_t Choose(const std::vector<TIconDirEntry>& entries, TSize want) {
    auto key = [&](const TIconDirEntry& e) {
        Int64 dx = Int64(e.width) - want.cx, dy = Int64(e.height) - want.cy;
        Int64 distance = want.cx == 0 && want.cy == 0 ? 0 : (dx < 0 ? -dx : dx) + (dy < 0 ? -dy : dy);
        return std::make_tuple(-distance, Int64(e.width) * e.height, e.bitCount);
    };
    std::size_t best = 0;
    for (std::size_t i = 1; i < entries.size(); ++i)
        if (key(entries[i]) > key(entries[best])) best = i;
    return best;
}

struct TImage {
    Integer width = 0, height = 0;
    std::vector<Cardinal> pixels;
    std::vector<Byte> mask;
    bool alpha = false;
};

bool IsPng(const Byte* p, std::size_t n) {
    static constexpr Byte signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    return n >= 8 && std::equal(signature, signature + 8, p);
}

TImage DecodePng(const Byte* p, std::size_t n) {
    // The header chunk comes first: its length and name, then width and height, big-endian.
    auto be32 = [&](std::size_t at) {
        return (Cardinal(p[at]) << 24) | (Cardinal(p[at + 1]) << 16) | (Cardinal(p[at + 2]) << 8) | p[at + 3];
    };
    if (n < 24 || std::memcmp(p + 12, "IHDR", 4) != 0) InvalidIcon();
    if (be32(16) > MaxSide || be32(20) > MaxSide) InvalidIcon();
    HBITMAP handle;
    try {
        handle = LoadPngFromMemory(p, n);
    } catch (const EPngError&) {
        InvalidIcon();
    }
    TImage image;
    if (auto surface = GdiFind<TGdiBitmap>(handle)) {
        image.width = surface->Width();
        image.height = surface->Height();
        image.alpha = true;
        std::size_t count = std::size_t(image.width) * std::size_t(image.height);
        image.pixels.resize(count);
        image.mask.resize(count);
        for (Integer y = 0; y < image.height; ++y)
            for (Integer x = 0; x < image.width; ++x) {
                std::size_t i = std::size_t(y) * image.width + x;
                image.pixels[i] = surface->Pixel(x, y);
                image.mask[i] = (image.pixels[i] >> 24) == 0;
            }
    }
    DeleteObject(handle);
    if (image.width == 0 || image.height == 0) InvalidIcon();
    return image;
}

// A BMP-style entry: an info header whose height counts the colour rows and the mask rows,
// the palette of 1, 4 and 8-bit images, the colour rows and the mask rows, both bottom-up.
TImage DecodeDib(const Byte* p, std::size_t n) {
    if (n < std::size_t(IconInfoHeaderSize)) InvalidIcon();
    Cardinal headerSize = U32(p);
    if (headerSize < Cardinal(IconInfoHeaderSize) || headerSize > n) InvalidIcon();
    Int64 width = I32(p + 4), doubledHeight = I32(p + 8);
    Word bits = U16(p + 14);
    Cardinal compression = U32(p + 16), colorsUsed = U32(p + 32);
    Int64 height = doubledHeight / 2;
    if (width <= 0 || height <= 0 || width > MaxSide || height > MaxSide) InvalidIcon();
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) InvalidIcon();
    if (compression != BI_RGB) InvalidIcon();

    Int64 paletteCount = 0;
    if (bits <= 8) {
        paletteCount = colorsUsed ? colorsUsed : 1u << bits;
        if (paletteCount > (1 << bits)) InvalidIcon();
    }
    Int64 colorStride = ((width * bits + 31) / 32) * 4, maskStride = ((width + 31) / 32) * 4;
    Int64 paletteAt = headerSize, colorsAt = paletteAt + paletteCount * 4;
    Int64 maskAt = colorsAt + colorStride * height, end = maskAt + maskStride * height;
    // A 32-bit image may come without its mask: its alpha says it all.
    bool hasMask = end <= Int64(n);
    if (!hasMask && !(bits == 32 && maskAt <= Int64(n))) InvalidIcon();

    TImage image;
    image.width = static_cast<Integer>(width);
    image.height = static_cast<Integer>(height);
    std::size_t count = std::size_t(width) * std::size_t(height);
    image.pixels.resize(count);
    image.mask.assign(count, 0);
    const Byte* palette = p + paletteAt;
    Cardinal alphaSeen = 0;
    for (Int64 y = 0; y < height; ++y) {
        const Byte* row = p + colorsAt + (height - 1 - y) * colorStride;
        const Byte* maskRow = p + maskAt + (height - 1 - y) * maskStride;
        for (Int64 x = 0; x < width; ++x) {
            Cardinal pixel;
            if (bits <= 8) {
                unsigned index = (row[(x * bits) / 8] >> (8 - bits - (x * bits) % 8)) & ((1u << bits) - 1);
                // An index past the palette reads as black, never past the table.
                pixel = 0;
                if (index < paletteCount) {
                    const Byte* c = palette + std::size_t(index) * 4;
                    pixel = (Cardinal(c[2]) << 16) | (Cardinal(c[1]) << 8) | c[0];
                }
            } else {
                const Byte* c = row + x * (bits / 8);
                pixel = (Cardinal(c[2]) << 16) | (Cardinal(c[1]) << 8) | c[0];
                if (bits == 32) pixel |= Cardinal(c[3]) << 24;
            }
            std::size_t i = std::size_t(y) * image.width + std::size_t(x);
            alphaSeen |= pixel >> 24;
            image.pixels[i] = pixel;
            if (hasMask) image.mask[i] = (maskRow[x / 8] >> (7 - x % 8)) & 1;
        }
    }
    image.alpha = bits == 32 && alphaSeen != 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (image.alpha) {
            if (!hasMask) image.mask[i] = (image.pixels[i] >> 24) == 0;
        } else {
            // Without alpha the mask decides what shows: opaque where it is clear.
            image.pixels[i] = (image.pixels[i] & 0x00FFFFFF) | (image.mask[i] ? 0 : 0xFF000000u);
        }
    }
    return image;
}

// A 32-bit bitmap of the image's pixels, through fn(pixel, mask) -> 0xAARRGGBB.
template <typename F>
void FillBitmap(TBitmap& bitmap, Integer width, Integer height, const std::vector<Cardinal>& pixels,
                const std::vector<Byte>& mask, F fn) {
    bitmap.SetPixelFormat(pf32bit);
    bitmap.SetSize(width, height);
    for (Integer y = 0; y < height; ++y) {
        auto* row = static_cast<Byte*>(bitmap.ScanLine(y));
        for (Integer x = 0; x < width; ++x) {
            std::size_t i = std::size_t(y) * width + x;
            Cardinal v = fn(pixels[i], mask[i]);
            for (int b = 0; b < 4; ++b) row[4 * x + b] = Byte(v >> (8 * b));  // blue, green, red, alpha
        }
    }
}

Cardinal Premultiplied(Cardinal pixel) {
    Cardinal a = pixel >> 24;
    auto channel = [&](int shift) { return ((((pixel >> shift) & 0xFF) * a + 127) / 255) << shift; };
    return (a << 24) | channel(16) | channel(8) | channel(0);
}

}  // namespace

TIcon::TIcon() = default;

TIcon::~TIcon() = default;

void TIcon::Assign(TPersistent* Source) {
    if (!Source) {
        width_ = height_ = 0;
        pixels_.clear();
        mask_.clear();
        hasAlpha_ = false;
        file_.clear();
        entryCount_ = 0;
        Changed(this);
        return;
    }
    if (auto* src = dynamic_cast<TIcon*>(Source)) {
        if (src == this) return;
        width_ = src->width_;
        height_ = src->height_;
        pixels_ = src->pixels_;
        mask_ = src->mask_;
        hasAlpha_ = src->hasAlpha_;
        requested_ = src->requested_;
        file_ = src->file_;
        entryCount_ = src->entryCount_;
        SetTransparent(src->Transparent());
        Changed(this);
        return;
    }
    inherited::Assign(Source);
}

void TIcon::SetSize(Integer AWidth, Integer AHeight) {
    if (AWidth < 0 || AHeight < 0) throw EInvalidGraphic(u"Invalid image size");
    if (AWidth == requested_.cx && AHeight == requested_.cy) return;
    TSize previous = requested_;
    requested_ = {AWidth, AHeight};
    try {
        if (!file_.empty()) Pick(file_);
    } catch (...) {
        requested_ = previous;
        throw;
    }
}

Cardinal TIcon::ImagePixel(Integer X, Integer Y) const {
    if (X < 0 || Y < 0 || X >= width_ || Y >= height_) throw ERangeError(u"Pixel outside the icon");
    return pixels_[std::size_t(Y) * width_ + X];
}

bool TIcon::MaskBit(Integer X, Integer Y) const {
    if (X < 0 || Y < 0 || X >= width_ || Y >= height_) throw ERangeError(u"Pixel outside the icon");
    return mask_[std::size_t(Y) * width_ + X] != 0;
}

void TIcon::LoadFromStream(TStream* Stream) {
    Int64 start = Stream->Position();
    Int64 available = Stream->Size() - start;
    if (available < DirectorySize) InvalidIcon();
    std::vector<Byte> file(DirectorySize);
    Stream->ReadBuffer(file.data(), DirectorySize);
    if (U16(&file[0]) != 0 || U16(&file[2]) != IconType) InvalidIcon();
    Int64 directoryEnd = DirectorySize + Int64(U16(&file[4])) * EntrySize;
    if (directoryEnd > available) InvalidIcon();
    file.resize(static_cast<std::size_t>(directoryEnd));
    Stream->ReadBuffer(file.data() + DirectorySize, static_cast<Integer>(directoryEnd - DirectorySize));
    // Every entry is checked against the stream before any image bytes are read.
    Int64 end = directoryEnd;
    for (Int64 at = DirectorySize; at < directoryEnd; at += EntrySize) {
        Int64 size = U32(&file[at + 8]), offset = U32(&file[at + 12]);
        if (size == 0 || offset < directoryEnd || offset + size > available) InvalidIcon();
        end = std::max(end, offset + size);
    }
    if (end > INT_MAX) InvalidIcon();
    file.resize(static_cast<std::size_t>(end));
    Stream->ReadBuffer(file.data() + directoryEnd, static_cast<Integer>(end - directoryEnd));
    Pick(std::move(file));
}

void TIcon::Pick(std::vector<Byte> data) {
    auto entries = ReadDirectory(data);
    TImage image;
    if (!entries.empty()) {
        const TIconDirEntry& entry = entries[Choose(entries, requested_)];
        const Byte* p = data.data() + entry.offset;
        image = IsPng(p, entry.size) ? DecodePng(p, entry.size) : DecodeDib(p, entry.size);
    }
    width_ = image.width;
    height_ = image.height;
    pixels_ = std::move(image.pixels);
    mask_ = std::move(image.mask);
    hasAlpha_ = image.alpha;
    entryCount_ = static_cast<Integer>(entries.size());
    file_ = std::move(data);
    Changed(this);
}

void TIcon::SaveToStream(TStream* Stream) {
    std::vector<Byte> out;
    bool one = !Empty();
    PutWord(out, 0);
    PutWord(out, IconType);
    PutWord(out, one ? 1 : 0);
    if (one) {
        Cardinal maskStride = ((Cardinal(width_) + 31) / 32) * 4;
        Cardinal imageSize = Cardinal(width_) * Cardinal(height_) * 4 + maskStride * Cardinal(height_);
        // A directory size of 0 stands for 256 and more; the header has the real size.
        out.push_back(width_ < 256 ? Byte(width_) : 0);
        out.push_back(height_ < 256 ? Byte(height_) : 0);
        out.push_back(0);
        out.push_back(0);
        PutWord(out, 1);
        PutWord(out, 32);
        PutDWord(out, IconInfoHeaderSize + imageSize);
        PutDWord(out, DirectorySize + EntrySize);
        PutDWord(out, IconInfoHeaderSize);
        PutDWord(out, Cardinal(width_));
        PutDWord(out, Cardinal(height_) * 2);
        PutWord(out, 1);
        PutWord(out, 32);
        PutDWord(out, BI_RGB);
        PutDWord(out, imageSize);
        for (int i = 0; i < 4; ++i) PutDWord(out, 0);
        for (Integer y = height_ - 1; y >= 0; --y)
            for (Integer x = 0; x < width_; ++x) PutDWord(out, pixels_[std::size_t(y) * width_ + x]);
        for (Integer y = height_ - 1; y >= 0; --y) {
            std::vector<Byte> row(maskStride, 0);
            for (Integer x = 0; x < width_; ++x)
                if (mask_[std::size_t(y) * width_ + x]) row[x / 8] |= Byte(0x80 >> (x % 8));
            out.insert(out.end(), row.begin(), row.end());
        }
    }
    Stream->WriteBuffer(out.data(), static_cast<Integer>(out.size()));
}

void TIcon::Draw(TCanvas* ACanvas, const TRect& Rect) {
    if (Empty()) return;
    if (hasAlpha_) {
        DrawTransparent(ACanvas, Rect, 255);
        return;
    }
    // The mask clears what it does not keep (white keeps, black clears), then the colours go
    // over by XOR: black leaves the destination alone, a colour under a set mask inverts it.
    TBitmap mask, colors;
    FillBitmap(mask, width_, height_, pixels_, mask_, [](Cardinal, Byte m) { return m ? 0x00FFFFFFu : 0u; });
    FillBitmap(colors, width_, height_, pixels_, mask_, [](Cardinal p, Byte) { return p & 0x00FFFFFF; });
    HDC target = ACanvas->Handle();
    StretchBlt(target, Rect.Left, Rect.Top, Rect.Width(), Rect.Height(), mask.Canvas()->Handle(), 0, 0, width_,
               height_, SRCAND);
    StretchBlt(target, Rect.Left, Rect.Top, Rect.Width(), Rect.Height(), colors.Canvas()->Handle(), 0, 0, width_,
               height_, SRCINVERT);
}

void TIcon::DrawTransparent(TCanvas* ACanvas, const TRect& Rect, Byte Opacity) {
    if (Empty() || Opacity == 0) return;
    if (Opacity == 255 && !hasAlpha_) {
        Draw(ACanvas, Rect);
        return;
    }
    TBitmap image;
    FillBitmap(image, width_, height_, pixels_, mask_, [](Cardinal p, Byte) { return Premultiplied(p); });
    BLENDFUNCTION blend;
    blend.SourceConstantAlpha = Opacity;
    blend.AlphaFormat = AC_SRC_ALPHA;
    AlphaBlend(ACanvas->Handle(), Rect.Left, Rect.Top, Rect.Width(), Rect.Height(), image.Canvas()->Handle(), 0, 0,
               width_, height_, blend);
}
