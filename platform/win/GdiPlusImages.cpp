// Images: made from pixels, bitmaps and streams, turned back into bitmaps, and the codecs that
// read and write PNG, BMP and JPEG (GIF and TIFF have units of their own). Every length read from encoded data is checked against the
// data before anything is allocated for it.
#include "platform/win/GdiPlusInternal.h"
#include "platform/win/Png.h"

#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>

using namespace GdiPlusInternal;

namespace {

// The largest image made: as large as a surface may be, and no larger than its encoded data
// could plausibly hold (compressed formats shrink pixels by no more than MaxRatio).
constexpr long long MaxImagePixels = 1LL << 26;
constexpr long long MaxImageSide = 1 << 16;
constexpr long long MaxRatio = 1100;
// Streams longer than this are not read to their end.
constexpr std::size_t MaxStreamBytes = std::size_t(1) << 30;

// Bytes are assembled by shifts, so neither the host's byte order nor the alignment of p matters.
// The caller must have checked that the bytes exist. BMP fields use the little-endian pair, the
// PNG header the big-endian one.
Cardinal ReadU16(const Byte* p) { return p[0] | (Cardinal(p[1]) << 8); }
Cardinal ReadU32(const Byte* p) { return p[0] | (Cardinal(p[1]) << 8) | (Cardinal(p[2]) << 16) | (Cardinal(p[3]) << 24); }
Cardinal ReadU32BE(const Byte* p) { return (Cardinal(p[0]) << 24) | (Cardinal(p[1]) << 16) | (Cardinal(p[2]) << 8) | p[3]; }

// ---- PNG

constexpr Byte PngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Relies on DecodeImage having matched the signature. Width and height sit at offsets 16 and 20
// because IHDR is the first chunk, after 8 bytes of signature, 4 of length and 4 of type. With its
// 13 bytes of data and 4 of checksum that makes the 33 bytes required.
std::unique_ptr<GpBitmap> DecodePng(const std::vector<Byte>& data, GpStatus& status) {
    // The size is checked from the header before the decoder allocates the pixels.
    if (data.size() < 33 || std::memcmp(data.data() + 12, "IHDR", 4) != 0 ||
        !PlausibleSize(ReadU32BE(data.data() + 16), ReadU32BE(data.data() + 20), data.size())) {
        status = data.size() < 33 ? UnknownImageFormat : OutOfMemory;
        return nullptr;
    }
    HBITMAP handle = nullptr;
    try {
        handle = LoadPngFromMemory(data.data(), data.size());
    } catch (const EPngError&) {
        status = UnknownImageFormat;
        return nullptr;
    }
    auto bitmap = GdiFind<TGdiBitmap>(handle);
    if (!bitmap) {
        status = OutOfMemory;
        return nullptr;
    }
    auto image = std::make_unique<GpBitmap>(bitmap->Width(), bitmap->Height());
    for (LONG y = 0; y < bitmap->Height(); ++y)
        for (LONG x = 0; x < bitmap->Width(); ++x)
            image->Pixels[std::size_t(y) * std::size_t(image->Width) + std::size_t(x)] = Premultiply(bitmap->Pixel(x, y));
    // The pixels have been copied into the image, and the handle goes no further than this
    // function.
    DeleteObject(handle);
    image->RawFormat = ImageFormatPNG;
    return image;
}

GpStatus EncodePng(const GpImage& image, std::vector<Byte>& out) {
    BITMAPINFO info;
    info.bmiHeader.biWidth = image.Width;
    // A negative height asks for rows from the top down, so pixel i of the section is pixel i of
    // the image and one flat loop can fill it.
    info.bmiHeader.biHeight = -image.Height;
    void* bits = nullptr;
    HBITMAP handle = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!handle) return OutOfMemory;
    auto* pixels = static_cast<Cardinal*>(bits);
    // PNG stores colours that are not multiplied by alpha, so the multiplication is undone here;
    // DecodePng applies it again when reading.
    for (std::size_t i = 0; i < image.Pixels.size(); ++i) pixels[i] = Unpremultiply(image.Pixels[i]);
    GpStatus status = Ok;
    // The exception becomes a status here, so that the handle is still deleted below.
    try {
        out = SavePngToMemory(handle, true);
    } catch (const Exception&) {
        status = GenericError;
    }
    DeleteObject(handle);
    return status;
}

// ---- BMP

// The pixel value of a bit field scaled to a byte.
Cardinal FieldValue(Cardinal pixel, Cardinal mask) {
    // __builtin_ctz is undefined for 0, so a field that is absent reads as 0 without reaching it.
    if (!mask) return 0;
    int shift = __builtin_ctz(mask);
    Cardinal max = mask >> shift;
    // Dividing by the field's own maximum makes a full field 255. Mask 0x7C00 gives a shift of 10
    // and a max of 31, so a field value of 16 becomes 16 * 255 / 31 = 131.
    return ((pixel & mask) >> shift) * 255 / max;
}

// Checks the header and the extent of the pixel data first, then decodes the rows into a bitmap,
// and settles alpha in a second pass over it. The status turns to OutOfMemory for a size out of
// range and to Ok only at the end.
std::unique_ptr<GpBitmap> DecodeBmp(const std::vector<Byte>& data, GpStatus& status) {
    status = UnknownImageFormat;
    const std::size_t size = data.size();
    const Byte* d = data.data();
    // The file header of 14 bytes and the shortest info header of 12 must be there before any
    // field is read.
    if (size < 26) return nullptr;
    Cardinal offBits = ReadU32(d + 10), headerSize = ReadU32(d + 14);
    long long width, height;
    Cardinal planes, bpp, compression = 0, colorsUsed = 0;
    Cardinal masks[4] = {0, 0, 0, 0};
    std::size_t paletteEntry = 4;
    // This header has unsigned 16-bit sizes, so it cannot ask for top-down rows, and its palette
    // entries are three bytes without a filler.
    if (headerSize == 12) {
        width = ReadU16(d + 18);
        height = ReadU16(d + 20);
        planes = ReadU16(d + 22);
        bpp = ReadU16(d + 24);
        paletteEntry = 3;
    } else if (headerSize >= 40 && headerSize <= 1024 && 14 + std::size_t(headerSize) <= size) {
        // Read as signed, because a negative height marks rows stored from the top down. The
        // 64-bit variables let even the most negative height be negated.
        width = static_cast<Integer>(ReadU32(d + 18));
        height = static_cast<Integer>(ReadU32(d + 22));
        planes = ReadU16(d + 26);
        bpp = ReadU16(d + 28);
        compression = ReadU32(d + 30);
        colorsUsed = ReadU32(d + 46);
        if (compression == 3) {
            // The masks follow a short header, or are part of a longer one.
            std::size_t at = 14 + 40;
            if (at + 12 > size) return nullptr;
            masks[0] = ReadU32(d + at), masks[1] = ReadU32(d + at + 4), masks[2] = ReadU32(d + at + 8);
            // From 56 bytes on, the header itself contains the alpha mask, and its length was
            // checked above. Otherwise the mask stays 0 and the pixels come out opaque.
            if (headerSize >= 56) masks[3] = ReadU32(d + at + 12);
        }
    } else {
        return nullptr;
    }
    bool topDown = height < 0;
    height = height < 0 ? -height : height;
    // Compression 0 means plain pixels and 3 means bit masks; run-length and embedded formats are
    // refused.
    if (planes != 1 || (compression != 0 && !(compression == 3 && (bpp == 16 || bpp == 32)))) return nullptr;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return nullptr;
    if (width <= 0 || height <= 0 || width > MaxImageSide || height > MaxImageSide || width * height > MaxImagePixels) {
        status = OutOfMemory;
        return nullptr;
    }
    // Every row must be there before the image is made.
    long long stride = ((width * bpp + 31) / 32) * 4;
    // Rows are padded to four bytes: 3 pixels at 24 bits are 72 bits, rounded up to 96, a stride
    // of 12. The offset is tested first, since size - offBits would wrap if it were larger.
    if (offBits > size || stride * height > static_cast<long long>(size - offBits)) return nullptr;
    std::size_t paletteCount = 0;
    std::size_t paletteAt = 14 + headerSize + (compression == 3 && headerSize == 40 ? 12 : 0);
    if (bpp <= 8) {
        // A count of zero, or one too large, means the full table, such as 16 entries at 4 bits.
        // It is then cut to the entries the data really holds, which keeps the lookup below inside
        // the data.
        paletteCount = colorsUsed && colorsUsed < (1u << bpp) ? colorsUsed : (1u << bpp);
        if (paletteAt > size) return nullptr;
        paletteCount = std::min(paletteCount, (size - paletteAt) / paletteEntry);
    }
    // Plain 16-bit pixels come without masks; the format's default is five bits a channel with the
    // top bit unused.
    if (compression == 0 && bpp == 16) masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;

    auto image = std::make_unique<GpBitmap>(static_cast<Integer>(width), static_cast<Integer>(height));
    // Whether the alpha bytes mean anything is known only after the last pixel, which is why the
    // adjustment below is a loop of its own.
    bool anyAlpha = false;
    for (long long row = 0; row < height; ++row) {
        // The image's rows run from the top. In a bottom-up file of height 3, row 0 is therefore
        // read from stored row 2.
        const Byte* src = d + offBits + std::size_t((topDown ? row : height - 1 - row) * stride);
        Cardinal* dst = &image->Pixels[std::size_t(row * width)];
        for (long long x = 0; x < width; ++x) {
            Cardinal argb = 0xFF000000;
            if (bpp <= 8) {
                // Pixels are packed from the high bits of a byte down. At 4 bits, x = 0 gives a
                // shift of 4 and x = 1 a shift of 0, both in byte 0.
                Cardinal index = (src[x * bpp / 8] >> (8 - bpp - (x * bpp) % 8)) & ((1u << bpp) - 1);
                // An index past the palette leaves the pixel opaque black.
                if (index < paletteCount) {
                    const Byte* entry = d + paletteAt + index * paletteEntry;
                    argb |= (Cardinal(entry[2]) << 16) | (Cardinal(entry[1]) << 8) | entry[0];
                }
            } else if (bpp == 24) {
                const Byte* p = src + x * 3;
                argb |= (Cardinal(p[2]) << 16) | (Cardinal(p[1]) << 8) | p[0];
            } else {
                Cardinal pixel = bpp == 16 ? ReadU16(src + x * 2) : ReadU32(src + x * 4);
                if (bpp == 32 && compression == 0) {
                    argb = pixel;
                    anyAlpha = anyAlpha || (pixel >> 24) != 0;
                } else {
                    argb = (FieldValue(pixel, masks[0]) << 16) | (FieldValue(pixel, masks[1]) << 8) | FieldValue(pixel, masks[2]);
                    argb |= masks[3] ? FieldValue(pixel, masks[3]) << 24 : 0xFF000000;
                }
            }
            dst[x] = argb;
        }
    }
    // 32-bit pixels with alpha are premultiplied, as the platform's 32-bit bitmaps are (a
    // colour above its alpha is cut down to it); all alpha bytes zero mean an opaque image.
    bool premultiplied = bpp == 32 && compression == 0;
    for (Cardinal& p : image->Pixels) {
        if (premultiplied && !anyAlpha) {
            p |= 0xFF000000;
        } else if (premultiplied) {
            Cardinal a = p >> 24;
            // With an alpha of 0x80, the pixel 0x80FF4020 becomes 0x80804020: only red was above
            // the alpha.
            p = (a << 24) | (std::min((p >> 16) & 0xFF, a) << 16) | (std::min((p >> 8) & 0xFF, a) << 8) | std::min(p & 0xFF, a);
        } else {
            p = Premultiply(p);
        }
    }
    image->RawFormat = ImageFormatBMP;
    status = Ok;
    return image;
}

void PutU16(std::vector<Byte>& out, Cardinal v) {
    out.push_back(Byte(v));
    out.push_back(Byte(v >> 8));
}
void PutU32(std::vector<Byte>& out, Cardinal v) {
    PutU16(out, v & 0xFFFF);
    PutU16(out, v >> 16);
}

// 32 bits a pixel, premultiplied like the platform's 32-bit bitmaps, rows from the bottom.
GpStatus EncodeBmp(const GpImage& image, std::vector<Byte>& out) {
    Cardinal pixelBytes = static_cast<Cardinal>(image.Pixels.size() * 4);
    out.clear();
    // 54 is the file header of 14 bytes plus the info header of 40; the pixels follow directly, so
    // it is also the data offset written below.
    out.reserve(54 + pixelBytes);
    out.push_back('B');
    out.push_back('M');
    PutU32(out, 54 + pixelBytes);
    PutU32(out, 0);
    PutU32(out, 54);
    PutU32(out, 40);
    PutU32(out, static_cast<Cardinal>(image.Width));
    // A positive height declares the bottom-up order in which the loop below writes the rows. At
    // 32 bits a pixel each row is already a multiple of four bytes and needs no padding.
    PutU32(out, static_cast<Cardinal>(image.Height));
    PutU16(out, 1);
    PutU16(out, 32);
    PutU32(out, 0);
    PutU32(out, pixelBytes);
    PutU32(out, 3780);  // 96 dpi
    PutU32(out, 3780);
    PutU32(out, 0);
    PutU32(out, 0);
    for (Integer row = image.Height - 1; row >= 0; --row)
        for (Integer x = 0; x < image.Width; ++x) PutU32(out, image.Pixels[std::size_t(row) * std::size_t(image.Width) + std::size_t(x)]);
    return Ok;
}

// ---- JPEG: the library reports errors by jumping back; warnings (a truncated file) count too.

struct TJpegErrors {
    // Has to stay the first member: libjpeg holds a pointer to the manager alone, and the handlers
    // cast it back to the whole struct to reach jump.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// libjpeg requires that this handler does not return, so it jumps to the setjmp of the running
// job.
[[noreturn]] void OnJpegError(j_common_ptr info) { std::longjmp(reinterpret_cast<TJpegErrors*>(info->err)->jump, 1); }

void OnJpegMessage(j_common_ptr info, int level) {
    // Warnings have level -1. Trace messages have levels from 0 up and are dropped.
    if (level < 0) std::longjmp(reinterpret_cast<TJpegErrors*>(info->err)->jump, 1);
}

// Everything the decoder touches exists before setjmp, so a jump back skips no destructor.
struct TJpegDecode {
    jpeg_decompress_struct info{};
    TJpegErrors errors{};
    std::vector<Byte> row;
    std::unique_ptr<GpBitmap> image;
    // What a jump back leaves in place, so a damaged file is reported as an unknown format.
    GpStatus status = UnknownImageFormat;
};

void RunJpegDecode(TJpegDecode& job, const std::vector<Byte>& data) {
    // The create call clears the struct but keeps err, and it needs the handlers for its own
    // errors, so they are installed first.
    job.info.err = jpeg_std_error(&job.errors.manager);
    job.errors.manager.error_exit = OnJpegError;
    job.errors.manager.emit_message = OnJpegMessage;
    jpeg_create_decompress(&job.info);
    // A jump arrives here with a nonzero value. The partly decoded image is dropped, so a file
    // that fails halfway yields no bitmap.
    if (setjmp(job.errors.jump)) {
        jpeg_destroy_decompress(&job.info);
        job.image.reset();
        return;
    }
    jpeg_mem_src(&job.info, data.data(), static_cast<unsigned long>(data.size()));
    jpeg_read_header(&job.info, TRUE);
    if (!PlausibleSize(job.info.image_width, job.info.image_height, data.size())) {
        job.status = OutOfMemory;
        jpeg_destroy_decompress(&job.info);
        return;
    }
    // Set after the header is read, which fills in default output settings, and before
    // decompression starts. Grey files are expanded to three bytes a pixel; a colour space that
    // libjpeg cannot convert raises an error and ends in the jump.
    job.info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&job.info);
    job.image = std::make_unique<GpBitmap>(static_cast<Integer>(job.info.output_width), static_cast<Integer>(job.info.output_height));
    job.row.resize(std::size_t(job.info.output_width) * 3);
    while (job.info.output_scanline < job.info.output_height) {
        JSAMPROW rows[1] = {job.row.data()};
        // Taken before the read, because jpeg_read_scanlines advances output_scanline.
        Cardinal y = job.info.output_scanline;
        if (jpeg_read_scanlines(&job.info, rows, 1) != 1) break;
        Cardinal* dst = &job.image->Pixels[std::size_t(y) * job.info.output_width];
        for (std::size_t x = 0; x < job.info.output_width; ++x)
            dst[x] = 0xFF000000 | (Cardinal(job.row[x * 3]) << 16) | (Cardinal(job.row[x * 3 + 1]) << 8) | job.row[x * 3 + 2];
    }
    jpeg_finish_decompress(&job.info);
    jpeg_destroy_decompress(&job.info);
    job.image->RawFormat = ImageFormatJPEG;
    // Set last, because the finishing call can still jump back.
    job.status = Ok;
}

std::unique_ptr<GpBitmap> DecodeJpeg(const std::vector<Byte>& data, GpStatus& status) {
    auto job = std::make_unique<TJpegDecode>();
    RunJpegDecode(*job, data);
    status = job->status;
    return status == Ok ? std::move(job->image) : nullptr;
}

struct TJpegEncode {
    jpeg_compress_struct info{};
    TJpegErrors errors{};
    // Null makes jpeg_mem_dest allocate the output itself; EncodeJpeg copies it out and frees it.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    std::vector<Byte> row;
    GpStatus status = GenericError;
};

void RunJpegEncode(TJpegEncode& job, const GpImage& image) {
    job.info.err = jpeg_std_error(&job.errors.manager);
    job.errors.manager.error_exit = OnJpegError;
    job.errors.manager.emit_message = OnJpegMessage;
    jpeg_create_compress(&job.info);
    if (setjmp(job.errors.jump)) {
        jpeg_destroy_compress(&job.info);
        return;
    }
    jpeg_mem_dest(&job.info, &job.buffer, &job.size);
    job.info.image_width = static_cast<JDIMENSION>(image.Width);
    job.info.image_height = static_cast<JDIMENSION>(image.Height);
    job.info.input_components = 3;
    job.info.in_color_space = JCS_RGB;
    // Picks defaults from in_color_space, so that must be set before, and resets the quality, so
    // that is set after.
    jpeg_set_defaults(&job.info);
    // TRUE keeps the quantisation values within the 8 bits of baseline JPEG.
    jpeg_set_quality(&job.info, 75, TRUE);
    jpeg_start_compress(&job.info, TRUE);
    job.row.resize(std::size_t(image.Width) * 3);
    while (job.info.next_scanline < job.info.image_height) {
        // Transparent pixels come out as they would over black.
        const Cardinal* src = &image.Pixels[std::size_t(job.info.next_scanline) * std::size_t(image.Width)];
        for (std::size_t x = 0; x < std::size_t(image.Width); ++x) {
            // Dropping the alpha byte is enough: the colours are already multiplied by it, and
            // black would add nothing.
            job.row[x * 3] = Byte(src[x] >> 16);
            job.row[x * 3 + 1] = Byte(src[x] >> 8);
            job.row[x * 3 + 2] = Byte(src[x]);
        }
        JSAMPROW rows[1] = {job.row.data()};
        jpeg_write_scanlines(&job.info, rows, 1);
    }
    jpeg_finish_compress(&job.info);
    jpeg_destroy_compress(&job.info);
    job.status = Ok;
}

GpStatus EncodeJpeg(const GpImage& image, std::vector<Byte>& out) {
    auto job = std::make_unique<TJpegEncode>();
    RunJpegEncode(*job, image);
    if (job->status == Ok) out.assign(job->buffer, job->buffer + job->size);
    std::free(job->buffer);
    return job->status;
}

// ---- Streams

GpStatus ReadWholeStream(IStream* stream, std::vector<Byte>& data) {
    Byte chunk[0x10000];
    // Reads from the stream's current position until a read brings no bytes. S_FALSE is accepted
    // because a stream may return it with a short last piece; the count alone decides when to
    // stop.
    for (;;) {
        Cardinal read = 0;
        HRESULT result = stream->Read(chunk, sizeof chunk, &read);
        if (result != S_OK && result != S_FALSE) return Win32Error;
        if (read == 0) return Ok;
        // A stream over the limit fails as a whole instead of being cut short.
        if (data.size() + read > MaxStreamBytes) return OutOfMemory;
        // The count comes from the stream's implementation, so it is capped at the size of chunk
        // before it is used as a range.
        data.insert(data.end(), chunk, chunk + std::min<Cardinal>(read, sizeof chunk));
    }
}

// Passes ownership to the caller, who ends it with GdipDisposeImage. Tracking comes before the
// release, so that the unique_ptr still owns the image if Track throws.
GpStatus HandBitmap(std::unique_ptr<GpBitmap> image, GpBitmap** out) {
    Track(image.get());
    *out = image.release();
    return Ok;
}

// For bitmaps not made from encoded data: the limits of PlausibleSize without the comparison to a
// data size.
bool ValidImageSize(Integer width, Integer height) {
    return width > 0 && height > 0 && width <= MaxImageSide && height <= MaxImageSide && static_cast<long long>(width) * height <= MaxImagePixels;
}

}  // namespace

namespace GdiPlusInternal {

// The sides are bounded before they are multiplied, so the product is at most 2^32 and fits. The
// last test ties pixels to data: 1000 bytes allow 1,100,000 pixels, so 1000 x 1000 passes and 1200
// x 1000 does not.
bool PlausibleSize(long long width, long long height, std::size_t dataSize) {
    return width > 0 && height > 0 && width <= MaxImageSide && height <= MaxImageSide && width * height <= MaxImagePixels &&
           width * height <= static_cast<long long>(dataSize) * MaxRatio;
}

// Chooses by the leading bytes, each length test guarding the reads after it. Once a signature
// matches, no other decoder is tried. Two letters are enough to select BMP, so DecodeBmp has to
// judge the rest of the header itself.
std::unique_ptr<GpBitmap> DecodeImage(const std::vector<Byte>& data, GpStatus& status) {
    if (data.size() >= 8 && std::memcmp(data.data(), PngSignature, 8) == 0) return DecodePng(data, status);
    if (data.size() >= 2 && data[0] == 'B' && data[1] == 'M') return DecodeBmp(data, status);
    if (data.size() >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return DecodeJpeg(data, status);
    if (IsGif(data)) return DecodeGif(data, status);
    if (IsTiff(data)) return DecodeTiff(data, status);
    status = UnknownImageFormat;
    return nullptr;
}

GpStatus EncodeImage(const GpImage& image, const CLSID& encoder, std::vector<Byte>& out) {
    if (encoder == EncoderPNG) return EncodePng(image, out);
    if (encoder == EncoderBMP) return EncodeBmp(image, out);
    if (encoder == EncoderJPEG) return EncodeJpeg(image, out);
    if (encoder == EncoderGIF) return EncodeGif(image, out);
    if (encoder == EncoderTIFF) return EncodeTiff(image, out);
    return UnknownImageFormat;
}

}  // namespace GdiPlusInternal

GpStatus GdipLoadImageFromStream(IStream* stream, GpImage** image) {
    QV_GDIP_STARTED;
    if (!stream || !image) return InvalidParameter;
    std::vector<Byte> data;
    if (GpStatus status = ReadWholeStream(stream, data); status != Ok) return status;
    GpStatus status = Ok;
    auto decoded = DecodeImage(data, status);
    if (!decoded) return status;
    // A GpBitmap** does not convert to GpImage**, hence the separate variable. The caller's
    // pointer is written only on success.
    GpBitmap* bitmap = nullptr;
    HandBitmap(std::move(decoded), &bitmap);
    *image = bitmap;
    return Ok;
}

// The encoder parameters are ignored; JPEG, for one, uses its fixed quality of 75.
GpStatus GdipSaveImageToStream(GpImage* image, IStream* stream, const CLSID* clsidEncoder, const EncoderParameters*) {
    QV_GDIP_STARTED;
    if (!Live(image) || !stream || !clsidEncoder) return InvalidParameter;
    std::vector<Byte> bytes;
    // Encoding is finished in memory first, so an encoder's failure leaves the stream untouched. A
    // failed write further down can leave earlier pieces in it.
    if (GpStatus status = EncodeImage(*image, *clsidEncoder, bytes); status != Ok) return status;
    std::size_t at = 0;
    while (at < bytes.size()) {
        Cardinal written = 0;
        // A write may take fewer bytes than offered, so the loop advances by what was written. The
        // cap makes the narrowing to 32 bits lossless, and a write of zero bytes counts as an
        // error because the loop would otherwise not end.
        Cardinal count = static_cast<Cardinal>(std::min<std::size_t>(bytes.size() - at, 0x10000000));
        if (stream->Write(bytes.data() + at, count, &written) != S_OK || written == 0) return Win32Error;
        at += written;
    }
    return Ok;
}

GpStatus GdipGetImageRawFormat(GpImage* image, GUID* format) {
    QV_GDIP_STARTED;
    if (!Live(image) || !format) return InvalidParameter;
    *format = image->RawFormat;
    return Ok;
}

GpStatus GdipGetImageDimension(GpImage* image, REAL* width, REAL* height) {
    QV_GDIP_STARTED;
    if (!Live(image) || !width || !height) return InvalidParameter;
    *width = static_cast<REAL>(image->Width);
    *height = static_cast<REAL>(image->Height);
    return Ok;
}

GpStatus GdipDisposeImage(GpImage* image) {
    QV_GDIP_STARTED;
    if (!Live(image)) return InvalidParameter;
    // Done before the delete, while the pointer still refers to a living image.
    Untrack(image);
    delete image;
    return Ok;
}

// Copies the caller's pixels and converts them to opaque or premultiplied ones, so scan0 is not
// needed after the return and later changes to it do not show in the bitmap.
GpStatus GdipCreateBitmapFromScan0(Integer width, Integer height, Integer stride, PixelFormat format, Byte* scan0, GpBitmap** bitmap) {
    QV_GDIP_STARTED;
    if (!bitmap || !ValidImageSize(width, height)) return InvalidParameter;
    int bytes = format == PixelFormat24bppRGB ? 3 : 4;
    if (format != PixelFormat24bppRGB && format != PixelFormat32bppRGB && format != PixelFormat32bppARGB &&
        format != PixelFormat32bppPARGB)
        return NotImplemented;
    // A negative stride is allowed: scan0 is then the top row and the following rows lie at lower
    // addresses. Its magnitude must cover a row, so 3 pixels at 24 bits need at least 9.
    if (scan0 && std::abs(static_cast<long long>(stride)) < static_cast<long long>(width) * bytes) return InvalidParameter;
    auto image = std::make_unique<GpBitmap>(width, height);
    if (scan0) {
        for (Integer y = 0; y < height; ++y) {
            const Byte* row = scan0 + static_cast<std::ptrdiff_t>(y) * stride;
            Cardinal* dst = &image->Pixels[std::size_t(y) * std::size_t(width)];
            for (Integer x = 0; x < width; ++x) {
                const Byte* p = row + x * bytes;
                Cardinal value = p[0] | (Cardinal(p[1]) << 8) | (Cardinal(p[2]) << 16);
                // The fourth byte is read only for the two formats with alpha. At 24 bits it would
                // belong to the next pixel, and in 32bppRGB it is filler.
                if (format == PixelFormat32bppPARGB)
                    value |= Cardinal(p[3]) << 24;
                else if (format == PixelFormat32bppARGB)
                    value = Premultiply(value | (Cardinal(p[3]) << 24));
                else
                    value |= 0xFF000000;
                dst[x] = value;
            }
        }
    } else if (format == PixelFormat24bppRGB || format == PixelFormat32bppRGB) {
        // Without source pixels, the formats that have no alpha start out opaque black; the other
        // two keep what the constructor made.
        std::fill(image->Pixels.begin(), image->Pixels.end(), 0xFF000000);
    }
    return HandBitmap(std::move(image), bitmap);
}

// The source's alpha byte is overridden by the OR with 0xFF000000, so the bitmap is opaque and
// needs no premultiplying. The palette argument is not used.
GpStatus GdipCreateBitmapFromHBITMAP(HBITMAP hbm, HPALETTE, GpBitmap** bitmap) {
    QV_GDIP_STARTED;
    auto source = GdiFind<TGdiBitmap>(hbm);
    if (!source || !bitmap || !ValidImageSize(source->Width(), source->Height())) return InvalidParameter;
    auto image = std::make_unique<GpBitmap>(source->Width(), source->Height());
    for (LONG y = 0; y < source->Height(); ++y)
        for (LONG x = 0; x < source->Width(); ++x)
            image->Pixels[std::size_t(y) * std::size_t(image->Width) + std::size_t(x)] = 0xFF000000 | source->Pixel(x, y);
    return HandBitmap(std::move(image), bitmap);
}

// Lays the bitmap over the background colour in a new top-down section. On success the handle
// belongs to the caller.
GpStatus GdipCreateHBITMAPFromBitmap(GpBitmap* bitmap, HBITMAP* hbmReturn, ARGB background) {
    QV_GDIP_STARTED;
    if (!Live(bitmap) || !hbmReturn) return InvalidParameter;
    BITMAPINFO info;
    info.bmiHeader.biWidth = bitmap->Width;
    info.bmiHeader.biHeight = -bitmap->Height;
    void* bits = nullptr;
    HBITMAP handle = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!handle) return OutOfMemory;
    Cardinal back = Premultiply(background);
    auto* out = static_cast<Cardinal*>(bits);
    for (std::size_t i = 0; i < bitmap->Pixels.size(); ++i) {
        // keep is the share of the background that shows through. For 0x80800000 over opaque white
        // it is 127: red becomes 128 + 127 = 255, green and blue 127, alpha 255, giving
        // 0xFFFF7F7F.
        Cardinal p = bitmap->Pixels[i], keep = 255 - (p >> 24), result = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            Cardinal channel = ((p >> shift) & 0xFF) + (((back >> shift) & 0xFF) * keep + 127) / 255;
            // A colour above its alpha, possible because 32bppPARGB input is taken as it comes,
            // could pass 255 and spill into the next channel without the limit.
            result |= std::min<Cardinal>(channel, 255) << shift;
        }
        out[i] = result;
    }
    *hbmReturn = handle;
    return Ok;
}
