// The TIFF codec of the GDI+ module over an in-memory file: the first page read through the
// reader's RGBA interface (every photometric layout, bit depth and compression it knows),
// and images written as premultiplied 8-bit RGBA. The page's size is checked against the
// data before any pixels are allocated; the reader's messages go nowhere.
#include "platform/win/GdiPlusInternal.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace GdiPlusInternal {

namespace {

// The file in memory: a view of the data read, or the bytes being written.
struct TTiffFile {
    // One of the two pointers is set per file: `input` for decoding, `output` for encoding.
    // Neither buffer is owned, so both must outlive the open handle.
    const std::vector<Byte>* input = nullptr;
    std::vector<Byte>* output = nullptr;
    std::size_t at = 0;

    std::size_t Size() const { return input ? input->size() : output->size(); }
};

TTiffFile& TiffFileOf(thandle_t handle) { return *static_cast<TTiffFile*>(handle); }

// Hands out at most what is left after `at`, so a read across the end comes back short and one at
// the end returns 0.
tmsize_t ReadTiff(thandle_t handle, void* into, tmsize_t count) {
    TTiffFile& file = TiffFileOf(handle);
    if (!file.input || count <= 0 || file.at >= file.input->size()) return 0;
    const std::size_t n = std::min<std::size_t>(file.input->size() - file.at, static_cast<std::size_t>(count));
    std::memcpy(into, file.input->data() + file.at, n);
    file.at += n;
    return static_cast<tmsize_t>(n);
}

// Grows the output only when the write runs past its end. After a seek back the bytes are
// overwritten in place, which lets offsets be patched into earlier data.
tmsize_t WriteTiff(thandle_t handle, void* from, tmsize_t count) {
    TTiffFile& file = TiffFileOf(handle);
    if (!file.output || count < 0) return -1;
    const std::size_t n = static_cast<std::size_t>(count);
    if (file.output->size() < file.at + n) file.output->resize(file.at + n);
    std::memcpy(file.output->data() + file.at, from, n);
    file.at += n;
    return count;
}

toff_t SeekTiff(thandle_t handle, toff_t offset, int whence) {
    TTiffFile& file = TiffFileOf(handle);
    // The sum is formed in floating point so that it cannot wrap. The offset type is unsigned, so
    // a step back arrives as a huge number and is made signed again first.
    long double base = whence == SEEK_CUR ? file.at : whence == SEEK_END ? file.Size() : 0;
    const long double target = base + static_cast<long double>(static_cast<std::int64_t>(offset));
    // Reading never goes past the end; writing may leave a gap that the next write fills.
    if (target < 0 || target > (1ULL << 32) || (file.input && target > file.input->size())) return static_cast<toff_t>(-1);
    file.at = static_cast<std::size_t>(target);
    return file.at;
}

// Nothing to release: the buffers belong to the caller, who still needs the written bytes after
// closing.
int CloseTiff(thandle_t) { return 0; }
toff_t SizeOfTiff(thandle_t handle) { return TiffFileOf(handle).Size(); }
// Returning 0 says the file cannot be mapped, which leaves ReadTiff as the way to the data.
int MapTiff(thandle_t, void**, toff_t*) { return 0; }
void UnmapTiff(thandle_t, void*, toff_t) {}

// A non-zero result marks the message as handled, so the library does not pass it on to its global
// handler.
int QuietTiff(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// Closes the handle on every early return. It must be declared after the TTiffFile and its buffer,
// because closing can still call back into them.
struct TTiff {
    TIFF* tiff = nullptr;
    ~TTiff() {
        if (tiff) TIFFClose(tiff);
    }
};

// No single allocation the reader makes may exceed what the largest image needs.
constexpr tmsize_t MaxTiffAllocation = tmsize_t(1) << 28;

// The address of `file` becomes the client handle, so it has to stay put until the TIFF is closed.
// The options are only needed during the open call and are freed whether or not it succeeded.
TIFF* OpenTiff(TTiffFile& file, const char* mode) {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options) return nullptr;
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, MaxTiffAllocation);
    TIFFOpenOptionsSetErrorHandlerExtR(options, QuietTiff, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, QuietTiff, nullptr);
    TIFF* tiff = TIFFClientOpenExt("memory", mode, &file, ReadTiff, WriteTiff, SeekTiff, CloseTiff, SizeOfTiff, MapTiff,
                                   UnmapTiff, options);
    TIFFOpenOptionsFree(options);
    return tiff;
}

// The reader's packed pixel (red in the low byte, alpha premultiplied) as 0xAARRGGBB.
Cardinal FromRgba(uint32_t packed) {
    // For example, packed 0x80402010 has alpha 80, blue 40, green 20 and red 10, and becomes
    // 0x80102040.
    return (Cardinal(TIFFGetA(packed)) << 24) | (Cardinal(TIFFGetR(packed)) << 16) | (Cardinal(TIFFGetG(packed)) << 8) |
           TIFFGetB(packed);
}

}  // namespace

bool IsTiff(const std::vector<Byte>& data) {
    // Both byte orders are accepted, each in classic form (`*`) and BigTIFF form (`+`). The marks
    // contain zero bytes, hence memcmp with a length.
    return data.size() >= 4 &&
           (std::memcmp(data.data(), "II*\0", 4) == 0 || std::memcmp(data.data(), "MM\0*", 4) == 0 ||
            std::memcmp(data.data(), "II+\0", 4) == 0 || std::memcmp(data.data(), "MM\0+", 4) == 0);
}

std::unique_ptr<GpBitmap> DecodeTiff(const std::vector<Byte>& data, GpStatus& status) {
    // Preset so that every early return below reports an unreadable image, except the size check,
    // which sets its own status.
    status = UnknownImageFormat;
    TTiffFile file{&data};
    TTiff tiff{OpenTiff(file, "rm")};
    if (!tiff.tiff) return nullptr;
    uint32_t width = 0, height = 0;
    if (!TIFFGetField(tiff.tiff, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tiff.tiff, TIFFTAG_IMAGELENGTH, &height))
        return nullptr;
    if (!PlausibleSize(width, height, data.size())) {
        status = OutOfMemory;
        return nullptr;
    }
    char message[1024] = {};
    if (!TIFFRGBAImageOK(tiff.tiff, message)) return nullptr;
    std::vector<uint32_t> raster(std::size_t(width) * height);
    // Top-left orientation is asked for because the plain call delivers the bottom row first. The
    // final 0 tells the reader to carry on after a decoding error and keep what it can.
    if (!TIFFReadRGBAImageOriented(tiff.tiff, width, height, raster.data(), ORIENTATION_TOPLEFT, 0)) return nullptr;
    auto image = std::make_unique<GpBitmap>(static_cast<Integer>(width), static_cast<Integer>(height));
    std::transform(raster.begin(), raster.end(), image->Pixels.begin(), FromRgba);
    image->RawFormat = ImageFormatTIFF;
    status = Ok;
    return image;
}

// `out` is assigned only after everything has been written, so a failed save leaves the caller's
// vector as it was.
GpStatus EncodeTiff(const GpImage& image, std::vector<Byte>& out) {
    std::vector<Byte> bytes;
    TTiffFile file;
    file.output = &bytes;
    TTiff tiff{OpenTiff(file, "w")};
    if (!tiff.tiff) return OutOfMemory;
    TIFF* t = tiff.tiff;
    const uint16_t extra[] = {EXTRASAMPLE_ASSOCALPHA};
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(image.Width));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(image.Height));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, extra);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    // The default strip size is worked out from the bytes in a row, so width, depth, sample count
    // and planar layout must be set before this.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
    std::vector<Byte> row(std::size_t(image.Width) * 4);
    for (Integer y = 0; y < image.Height; ++y) {
        const Cardinal* pixels = &image.Pixels[std::size_t(y) * std::size_t(image.Width)];
        for (Integer x = 0; x < image.Width; ++x) {
            const Cardinal p = pixels[x];
            Byte* rgba = &row[std::size_t(x) * 4];
            // Writes the samples in file order: 0x80102040 becomes the bytes 10 20 40 80.
            rgba[0] = Byte(p >> 16), rgba[1] = Byte(p >> 8), rgba[2] = Byte(p), rgba[3] = Byte(p >> 24);
        }
        if (TIFFWriteScanline(t, row.data(), static_cast<uint32_t>(y), 0) < 0) return GenericError;
    }
    // The handle is taken away from the guard so that it is closed once only, here. Flushing comes
    // first because TIFFClose returns no result that could report a failed write.
    TIFF* closing = tiff.tiff;
    tiff.tiff = nullptr;
    if (!TIFFFlush(closing)) {
        TIFFClose(closing);
        return GenericError;
    }
    // Closing must precede the move, since it may still write into `bytes`.
    TIFFClose(closing);
    out = std::move(bytes);
    return Ok;
}

}  // namespace GdiPlusInternal
