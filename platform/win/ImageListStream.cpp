// Image lists in streams, in a format of our own: "QVIL", a version, the cell size, flags,
// growth, background colour, image count and the fifteen overlays (little-endian 32-bit
// values), then per image an alpha flag, its pixels and its mask packed eight pixels a byte.

#include "platform/win/ImageListInternal.h"

#include <cstring>

using namespace ImageListInternal;

namespace {

constexpr Byte Magic[4] = {'Q', 'V', 'I', 'L'};
constexpr DWORD FormatVersion = 1;

// Writes to a stream and remembers the first failure: later writes do nothing, so a caller may
// write everything and ask Ok once at the end.
class TWriter {
public:
    explicit TWriter(IStream* stream) : stream_(stream) {}
    void U32(DWORD v) {
        // Shifting fixes the byte order whatever the processor uses: 0x01020304 is written as 04
        // 03 02 01.
        Byte b[4] = {Byte(v), Byte(v >> 8), Byte(v >> 16), Byte(v >> 24)};
        Bytes(b, 4);
    }
    void Bytes(const void* data, std::size_t size) {
        if (!ok_ || size == 0) return;
        Cardinal written = 0;
        // A stream may report S_OK and still take fewer bytes, so the count is checked as well.
        ok_ = stream_->Write(data, static_cast<Cardinal>(size), &written) == S_OK && written == size;
    }
    bool Ok() const { return ok_; }

private:
    IStream* stream_;
    bool ok_ = true;
};

// The counterpart of TWriter, with the same lasting failure. U32 answers 0 once reading has
// failed, so values mean nothing until Ok has been asked.
class TReader {
public:
    explicit TReader(IStream* stream) : stream_(stream) {}
    DWORD U32() {
        Byte b[4] = {};
        Bytes(b, 4);
        return DWORD(b[0]) | DWORD(b[1]) << 8 | DWORD(b[2]) << 16 | DWORD(b[3]) << 24;
    }
    void Bytes(void* data, std::size_t size) {
        if (!ok_ || size == 0) return;
        Cardinal read = 0;
        ok_ = stream_->Read(data, static_cast<Cardinal>(size), &read) == S_OK && read == size;
    }
    bool Ok() const { return ok_; }
    void Fail() { ok_ = false; }

private:
    IStream* stream_;
    bool ok_ = true;
};

// Writes no sizes: the reader must work them out from the cell size and flags in the header.
void WriteImage(TWriter& w, const TImage& image) {
    Byte alpha = image.hasAlpha ? 1 : 0;
    w.Bytes(&alpha, 1);
    std::vector<Byte> pixels(image.pixels.size() * 4);
    for (std::size_t k = 0; k < image.pixels.size(); ++k)
        for (int b = 0; b < 4; ++b) pixels[k * 4 + b] = Byte(image.pixels[k] >> (8 * b));
    w.Bytes(pixels.data(), pixels.size());
    // Rounds up to whole bytes, so 9 mask entries take 2 bytes. Rows are not padded; the bits run
    // on from one to the next.
    std::vector<Byte> mask((image.mask.size() + 7) / 8, 0);
    // The lowest bit comes first: entry 10 is bit 2 of byte 1, value 0x04.
    for (std::size_t k = 0; k < image.mask.size(); ++k)
        if (image.mask[k]) mask[k / 8] |= Byte(1u << (k % 8));
    w.Bytes(mask.data(), mask.size());
}

// The image must come from Blank of the list being read, since the sizes of its vectors decide how
// many bytes are taken.
bool ReadImage(TReader& r, TImage& image) {
    Byte alpha = 0;
    r.Bytes(&alpha, 1);
    if (alpha > 1) return false;
    image.hasAlpha = alpha == 1;
    std::vector<Byte> pixels(image.pixels.size() * 4);
    r.Bytes(pixels.data(), pixels.size());
    std::vector<Byte> mask((image.mask.size() + 7) / 8);
    r.Bytes(mask.data(), mask.size());
    // One check covers the three reads above, and nothing is decoded from buffers that were only
    // partly filled.
    if (!r.Ok()) return false;
    for (std::size_t k = 0; k < image.pixels.size(); ++k)
        image.pixels[k] = DWORD(pixels[k * 4]) | DWORD(pixels[k * 4 + 1]) << 8 | DWORD(pixels[k * 4 + 2]) << 16 |
                          DWORD(pixels[k * 4 + 3]) << 24;
    for (std::size_t k = 0; k < image.mask.size(); ++k) image.mask[k] = (mask[k / 8] >> (k % 8)) & 1;
    return true;
}

}  // namespace

BOOL ImageList_Write(HIMAGELIST himl, IStream* stream) {
    auto list = Find(himl);
    if (!list || !stream) return FALSE;
    TWriter w(stream);
    w.Bytes(Magic, sizeof Magic);
    w.U32(FormatVersion);
    w.U32(static_cast<DWORD>(list->cx));
    w.U32(static_cast<DWORD>(list->cy));
    w.U32(list->flags);
    w.U32(static_cast<DWORD>(list->grow));
    w.U32(list->bkColor);
    w.U32(static_cast<DWORD>(list->images.size()));
    // Overlay 0 means none and is not stored. An unset one goes out as 0xFFFFFFFF and is read back
    // as -1.
    for (int o = 1; o <= 15; ++o) w.U32(static_cast<DWORD>(list->overlays[static_cast<std::size_t>(o)]));
    for (auto& image : list->images) WriteImage(w, image);
    return w.Ok() ? TRUE : FALSE;
}

// Rebuilds a list written by ImageList_Write and answers a new handle, or null if anything is
// wrong. The list gets its handle only at the very end, so a failed read just frees it.
HIMAGELIST ImageList_Read(IStream* stream) {
    if (!stream) return nullptr;
    TReader r(stream);
    Byte magic[4] = {};
    r.Bytes(magic, sizeof magic);
    if (!r.Ok() || std::memcmp(magic, Magic, sizeof Magic) != 0 || r.U32() != FormatVersion) return nullptr;
    auto list = std::make_shared<TImageList>();
    list->cx = static_cast<int>(r.U32());
    list->cy = static_cast<int>(r.U32());
    list->flags = r.U32();
    list->grow = static_cast<int>(r.U32());
    list->bkColor = r.U32();
    DWORD count = r.U32();
    for (int o = 1; o <= 15; ++o) list->overlays[static_cast<std::size_t>(o)] = static_cast<int>(r.U32());
    // Values above the int range turn negative in the casts and fail here too. The sides are
    // checked before the product, which keeps it within 64 bits. A count of 0 passes; with cells
    // of 32 by 32 the limit is 65536 images.
    if (!r.Ok() || list->cx <= 0 || list->cy <= 0 || list->cx > MaxCellSide || list->cy > MaxCellSide ||
        list->grow <= 0 || static_cast<long long>(count) * list->cx * list->cy > MaxListPixels)
        return nullptr;
    for (int o = 1; o <= 15; ++o) {
        int& index = list->overlays[static_cast<std::size_t>(o)];
        // With 10 images, -1 to 9 are accepted and 10 is refused.
        if (index < -1 || index >= static_cast<long long>(count)) return nullptr;
    }
    // Images are read one by one, so a stream that claims many but ends early costs no more
    // memory than the images it really holds.
    for (DWORD n = 0; n < count; ++n) {
        TImage image = list->Blank();
        if (!ReadImage(r, image)) return nullptr;
        list->images.push_back(std::move(image));
    }
    return Add(std::move(list));
}
