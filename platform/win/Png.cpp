/*
 * Turns PNG data into 32-bit bitmaps and bitmaps into PNG data, with libpng doing the coding. A
 * load goes from a file or memory block through Decode into a TPngState and is then copied into a
 * new DIB section; a save copies the pixels into such a state, and Encode collects the compressed
 * bytes in its output. Each decode or encode has a state of its own, which the libpng callbacks
 * reach through the pointers given to libpng. An error in libpng jumps back into Decode or Encode,
 * which answers false, and the calling function turns that into EPngError.
 */
#include "platform/win/Png.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

namespace {

String ToString(const std::string& s) { return String(s.begin(), s.end()); }

// Everything a decode or encode changes lives here, on the heap, and none of it is created
// after setjmp: when libpng jumps back on an error nothing is skipped and the owner frees it.
struct TPngState {
    // Borrowed from the caller of LoadPngFromMemory, so the block has to stay valid until that
    // call returns.
    const Byte* data = nullptr;
    // at stays within size, because ReadData checks the length before it advances.
    std::size_t size = 0, at = 0;
    std::vector<Byte> pixels;
    // One pointer per image row, into pixels; resizing pixels after these are set would leave them
    // dangling.
    std::vector<png_bytep> rows;
    std::vector<Byte> output;
    char message[256] = "";
};

TPngState& StateOf(png_structp png) { return *static_cast<TPngState*>(png_get_error_ptr(png)); }

// libpng requires an error handler that does not return. The text is copied first, cut to 255
// characters, because it has to outlive the jump; the 1 is what setjmp then answers in Decode or
// Encode.
[[noreturn]] void OnError(png_structp png, png_const_charp message) {
    TPngState& state = StateOf(png);
    std::snprintf(state.message, sizeof state.message, "%s", message ? message : "unknown error");
    png_longjmp(png, 1);
}

// libpng would print warnings to stderr by default; here they are dropped and the work goes on.
void OnWarning(png_structp, png_const_charp) {}

void ReadData(png_structp png, png_bytep out, png_size_t length) {
    auto* state = static_cast<TPngState*>(png_get_io_ptr(png));
    // Comparing with what is left cannot wrap round, as at + length could. With size 100 and at
    // 96, a request for 8 bytes exceeds the 4 left and ends the decode.
    if (length > state->size - state->at) png_error(png, "the data ends too early");
    std::memcpy(out, state->data + state->at, length);
    state->at += length;
}

void WriteData(png_structp png, png_bytep in, png_size_t length) {
    auto* state = static_cast<TPngState*>(png_get_io_ptr(png));
    state->output.insert(state->output.end(), in, in + length);
}

void FlushData(png_structp) {}

// The largest image accepted: the bitmap limit of the surfaces.
constexpr png_uint_32 MaxSide = 1 << 16;
// Caps the decoded pixels at 2^28 * 4 bytes, 1 GiB. The side limit alone would admit 65536 x
// 65536; 65536 x 4096 is just allowed.
constexpr unsigned long long MaxPixels = 1ULL << 28;

// Decodes into state.pixels (BGRA rows, top-down); answers false with state.message set.
bool Decode(TPngState& state, png_uint_32& width, png_uint_32& height) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, OnError, OnWarning);
    if (!png) {
        std::snprintf(state.message, sizeof state.message, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        std::snprintf(state.message, sizeof state.message, "out of memory");
        return false;
    }
    // setjmp answers 0 at first and 1 when OnError jumps back. png and info are set before it and
    // not changed in between, so they still hold good values after the jump.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &state, ReadData);
    png_set_user_limits(png, MaxSide, MaxSide);
    png_read_info(png, info);
    width = png_get_image_width(png, info);
    height = png_get_image_height(png, info);
    if (static_cast<unsigned long long>(width) * height > MaxPixels) png_error(png, "the image is too large");
    int colorType = png_get_color_type(png, info);
    // Every kind of PNG becomes 8-bit blue, green, red and alpha.
    png_set_expand(png);
    png_set_strip_16(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    // With a tRNS chunk png_set_expand already makes an alpha channel, so the opaque filler is
    // added only to files with no transparency at all.
    if (!(colorType & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_bgr(png);
    png_set_interlace_handling(png);
    // Applies the transformations to info, so the size checked next is that of the output rows:
    // 400 bytes for a width of 100.
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<std::size_t>(width) * 4) png_error(png, "unsupported pixel format");
    state.pixels.resize(static_cast<std::size_t>(width) * height * 4);
    state.rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y) state.rows[y] = state.pixels.data() + static_cast<std::size_t>(y) * width * 4;
    png_read_image(png, state.rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// Writes the rows SavePngToMemory laid out, 4 bytes a pixel with alpha and 3 without. libpng gets
// only row pointers, so alpha has to match that layout.
bool Encode(TPngState& state, png_uint_32 width, png_uint_32 height, bool alpha) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, OnError, OnWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &state, WriteData, FlushData);
    png_set_IHDR(png, info, width, height, 8, alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_set_bgr(png);
    png_write_image(png, state.rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

std::vector<Byte> ReadFile(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    if (!in) throw EPngError(u"Cannot open the PNG file " + ToString(fileName));
    std::vector<Byte> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw EPngError(u"Cannot read the PNG file " + ToString(fileName));
    return data;
}

}  // namespace

HBITMAP LoadPngFromMemory(const void* data, std::size_t size) {
    if (!data || size == 0) throw EPngError(u"The PNG data is empty");
    auto state = std::make_unique<TPngState>();
    state->data = static_cast<const Byte*>(data);
    state->size = size;
    png_uint_32 width = 0, height = 0;
    // The size is tested first, so the signature check cannot read past a shorter block.
    if (size < 8 || png_sig_cmp(static_cast<png_const_bytep>(data), 0, 8) != 0)
        throw EPngError(u"The data is not a PNG image");
    if (!Decode(*state, width, height)) throw EPngError(u"The PNG image is damaged: " + ToString(std::string(state->message)));
    BITMAPINFO bi{};
    bi.bmiHeader.biWidth = static_cast<LONG>(width);
    // A negative height makes the DIB top-down, the order in which Decode lays out its rows.
    bi.bmiHeader.biHeight = -static_cast<LONG>(height);
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap) throw EPngError(u"The PNG image is too large");
    // Rows of 32-bit pixels need no padding, so one copy covers the whole image.
    std::memcpy(bits, state->pixels.data(), state->pixels.size());
    return bitmap;
}

HBITMAP LoadPngFromFile(const std::string& fileName) {
    std::vector<Byte> data = ReadFile(fileName);
    try {
        return LoadPngFromMemory(data.data(), data.size());
    } catch (const EPngError& e) {
        // Adds the file name to reasons that lack it; ReadFile stays outside the try because its
        // messages already carry the name.
        throw EPngError(e.Message() + u" (" + ToString(fileName) + u")");
    }
}

std::vector<Byte> SavePngToMemory(HBITMAP handle, bool withAlpha) {
    auto bitmap = GdiFind<TGdiBitmap>(handle);
    if (!bitmap) throw EPngError(u"There is no bitmap to save as PNG");
    auto state = std::make_unique<TPngState>();
    LONG width = bitmap->Width(), height = bitmap->Height();
    std::size_t channels = withAlpha ? 4 : 3;
    state->pixels.resize(static_cast<std::size_t>(width) * height * channels);
    state->rows.resize(static_cast<std::size_t>(height));
    for (LONG y = 0; y < height; ++y) {
        Byte* row = state->pixels.data() + static_cast<std::size_t>(y) * width * channels;
        state->rows[static_cast<std::size_t>(y)] = row;
        for (LONG x = 0; x < width; ++x) {
            DWORD v = bitmap->Pixel(x, y);
            Byte* p = row + static_cast<std::size_t>(x) * channels;
            // The lowest byte goes first: 0x00112233 is stored as 33 22 11, the order png_set_bgr
            // announces in Encode.
            p[0] = Byte(v), p[1] = Byte(v >> 8), p[2] = Byte(v >> 16);
            if (withAlpha) p[3] = bitmap->BitsPerPixel() == 32 ? Byte(v >> 24) : 0xFF;
        }
    }
    if (!Encode(*state, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), withAlpha))
        throw EPngError(u"The PNG image could not be written: " + ToString(std::string(state->message)));
    return std::move(state->output);
}

void SavePngToFile(HBITMAP bitmap, const std::string& fileName, bool withAlpha) {
    // Encoding comes before the file is opened, so a bitmap that cannot be encoded leaves an
    // existing file untouched.
    std::vector<Byte> data = SavePngToMemory(bitmap, withAlpha);
    std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
    if (!out) throw EPngError(u"Cannot create the PNG file " + ToString(fileName));
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    // Closing flushes the buffered bytes, so a write that fails only then still shows in the check
    // below.
    out.close();
    if (!out) throw EPngError(u"Cannot write the PNG file " + ToString(fileName));
}

void SaveDCToPngFile(HDC dc, const std::string& fileName, bool withAlpha) {
    HGDIOBJ bitmap = GetCurrentObject(dc, OBJ_BITMAP);
    if (!bitmap) throw EPngError(u"There is no device context to save as PNG");
    SavePngToFile(GdiHandleAs<HBITMAP>(bitmap), fileName, withAlpha);
}
